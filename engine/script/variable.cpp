// Script variables: reading, the storing operations with and without the change notification,
// the forms made sure of before in-place edits, and the engine-wide list of globals.
#include "engine/script/variable.h"

#include <cassert>
#include <cstring>
#include <new>

#include "engine/platform/environment.h"
#include "engine/platform/system.h"
#include "engine/script/container.h"
#include "engine/script/debugger.h"
#include "engine/script/exec_context.h"
#include "engine/script/handler.h"
#include "engine/script/object_handle.h"
#include "foundation/array.h"
#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/string.h"

extern "C" {
// These pointers have C linkage and start null, so code that can run before they are assigned must
// allow for null.
QVVariable* gQVMessageBoxVariable = nullptr;
QVVariable* gQVEachVariable = nullptr;
QVVariable* gQVUrlResultVariable = nullptr;
QVVariable* gQVDialogDataVariable = nullptr;
}

namespace {

// Newest first.
QVVariable* s_globals = nullptr;

// A path of length zero stands for the whole value; the methods below test this first and treat
// the variable as an array only for a longer path.
bool IsEmptyPath(QVSpan path) {
    return path.length == 0;
}

// Text that is not native cannot take bytes without losing characters.
bool ValueTakesData(QVValueRef value) {
    switch (QVValueGetTypeCode(value)) {
        case kQVValueTypeCodeString:
            return QVStringIsNative(static_cast<QVStringRef>(value));
        case kQVValueTypeCodeName:
            return QVStringIsNative(QVNameGetString(static_cast<QVNameRef>(value)));
        default:
            return true;
    }
}

// The argument globals ("$" and a digit, and "$#") and "$" alone are never environment
// variables.
bool NamesEnvironmentVariable(QVNameRef name) {
    // Only the first two characters are looked at: "$PATH" passes, while "$", "$#", "$1" and also
    // "$1abc" do not. The length test comes first so that index 1 is known to exist.
    QVStringRef text = QVNameGetString(name);
    if (QVStringGetLength(text) < 2 || QVStringGetCharAtIndex(text, 0) != u'$') return false;
    char16_t second = QVStringGetCharAtIndex(text, 1);
    return !(second >= u'0' && second <= u'9') && second != u'#';
}

// The environment variable's name: the global's name without its "$".
bool EnvironmentName(QVNameRef name, QVStringRef& r_name) {
    // The name must have at least one character, or the length below would wrap round. For
    // "$PATH", five characters long, the range is {1, 4} and gives "PATH". The new string belongs
    // to the caller, who releases it.
    QVStringRef text = QVNameGetString(name);
    return QVStringCopySubstring(text, QVRange{1, QVStringGetLength(text) - 1}, r_name);
}

// QVValueCopy; a number is never mutable, so its copy is the number itself.
bool CopyOf(QVValueRef value, QVValueRef& r_copy) {
    if (QVValueGetTypeCode(value) != kQVValueTypeCodeNumber) return QVValueCopy(value, r_copy);
    r_copy = QVValueRetain(value);
    return true;
}

// A count of 1 means that the variable's own reference is the only one. Only then may a mutable
// value be edited in place, since another holder would see the change too.
bool IsSoleHolder(QVValueRef value) {
    return QVValueGetRetainCount(value) == 1;
}

}  // namespace

// Takes over the caller's reference, so the caller must not release the value afterwards. The old
// value is released first: a value borrowed from this variable has to be copied or retained before
// it comes here, as StoreValueOnPath does.
void QVVariable::Adopt(QVValueRef value) {
    QVExecValueRelease(value_);
    QVExecValueAdoptValueRef(value_, value);
}

// ---- Reading ------------------------------------------------------------------------------

QVValueRef QVVariable::GetValueRef() {
    // The result is borrowed: callers do not release it, and it may go away with the next store or
    // edit. A caller that needs it longer takes a copy, as CopyValue does.
    if (is_unquoted_literal_) return name_ != nullptr ? name_ : kQVEmptyName;
    if (QVExecValueKindIsReference(value_.kind)) return value_.valueref_value;
    if (value_.kind == kQVExecValueKindNone) {
        // Only the field is filled in and the kind stays none, so later tests of the kind still
        // see a variable without a value.
        if (value_.valueref_value == nullptr) value_.valueref_value = QVValueRetain(kQVNull);
        return value_.valueref_value;
    }
    // An inline value becomes a value once, with the default settings.
    QVExecContext context;
    // The conversion works on a copy of the fields, so if it fails value_ is unchanged and the
    // caller reads an empty string.
    QVExecValue inline_value = value_;
    QVValueRef value;
    if (!context.ConvertExecValue(inline_value, kQVExecValueKindValueRef, &value)) {
        return kQVEmptyString;
    }
    // From here on the variable owns the converted value. The next read finds a reference kind and
    // returns the same pointer without converting again.
    value_.bits = 0;
    value_.valueref_value = value;
    value_.kind = kQVExecValueKindValueRef;
    return value;
}

bool QVVariable::CopyValue(QVValueRef& r_value) {
    return QVValueCopy(GetValueRef(), r_value);
}

// Copies the stored form as it is. Unlike CopyValue, which goes through GetValueRef, it leaves an
// inline value inline and does not touch the variable.
bool QVVariable::CopyExecValue(QVExecValue& r_value) const {
    return QVExecValueCopy(value_, r_value);
}

// Never fails: a variable that is not an array, an unquoted literal and a missing key all read as
// the empty string. The element is borrowed from the array, so it must be used or copied before
// the array is changed.
QVValueRef QVVariable::GetValueRefOnPath(QVSpan path, bool case_sensitive) {
    if (IsEmptyPath(path)) return GetValueRef();
    QVValueRef element;
    if (IsArray() && !is_unquoted_literal_ &&
        QVArrayFetchValueOnPathSpan(value_.arrayref_value, case_sensitive, path, element))
        return element;
    return kQVEmptyString;
}

bool QVVariable::CopyValueOnPath(QVSpan path, bool case_sensitive, QVValueRef& r_value) {
    return QVValueCopy(GetValueRefOnPath(path, case_sensitive), r_value);
}

bool QVVariable::CopyValueOnPathWithContext(QVExecContext& context, QVSpan path,
                                            QVValueRef& r_value) {
    return CopyValueOnPath(path, context.IsCaseSensitive(), r_value);
}

// Gives the caller a value of its own to release. With an empty path the stored kind is kept, so
// an inline number stays inline; with a longer path the element comes back as a general value
// reference. If copying the element fails, r_value is left empty.
bool QVVariable::EvalOnPath(QVStringCompareOption options, QVSpan path, QVExecValue& r_value) {
    if (IsEmptyPath(path)) {
        // A literal is answered from name_ through GetValueRef, with a reference added because
        // r_value will be released by its owner.
        if (is_unquoted_literal_) {
            r_value = QVExecValueEmpty();
            r_value.valueref_value = QVValueRetain(GetValueRef());
            r_value.kind = kQVExecValueKindNameRef;
            return true;
        }
        return QVExecValueCopy(value_, r_value);
    }
    // The option bit means "ignore case", the opposite of what the path lookup takes, hence the
    // test for zero.
    bool case_sensitive = (uint32_t(options) & kQVExecCompareCaselessBit) == 0;
    QVValueRef copy;
    if (!CopyOf(GetValueRefOnPath(path, case_sensitive), copy)) {
        r_value = QVExecValueEmpty();
        return false;
    }
    r_value = QVExecValueEmpty();
    r_value.valueref_value = copy;
    r_value.kind = kQVExecValueKindValueRef;
    return true;
}

// True only for the empty name and an empty string. A variable with no value, or one holding a
// number, data or an array, is not empty by this test.
bool QVVariable::IsEmpty() const {
    if (value_.kind == kQVExecValueKindNameRef) return value_.nameref_value == kQVEmptyName;
    return value_.kind == kQVExecValueKindStringRef && QVStringIsEmpty(value_.stringref_value);
}

bool QVVariable::CanAppendAsData(QVSpan path) {
    // A path is looked up without regard to case here. The callers that have a context therefore
    // do their own lookup for a path, with the context's case setting, and come here only for the
    // whole value.
    if (!IsEmptyPath(path)) return ValueTakesData(GetValueRefOnPath(path, false));
    if (is_unquoted_literal_) return ValueTakesData(GetValueRef());
    switch (value_.kind) {
        case kQVExecValueKindValueRef:
        case kQVExecValueKindStringRef:
        case kQVExecValueKindNameRef:
            return ValueTakesData(value_.valueref_value);
        default:
            // Data, the inline kinds and everything else.
            return true;
    }
}

// ---- Storing without notification ---------------------------------------------------------

bool QVVariable::SetValue(QVValueRef value) {
    return StoreValueOnPath(kQVEmptyKeyPath, false, value);
}

// Stores a copy, so the caller keeps its own reference to the value. With a path, a variable that
// is not an array loses what it held: if it holds 5 and a value is stored under key "a", it
// becomes an array with that one key.
bool QVVariable::StoreValueOnPath(QVSpan path, bool case_sensitive, QVValueRef value) {
    // Copy first: the value may be borrowed from this variable's own storage.
    QVValueRef copy;
    if (!CopyOf(value, copy)) return false;
    if (IsEmptyPath(path)) {
        Adopt(copy);
        return true;
    }
    bool ok = EnsureMutableArray() &&
              QVArrayStoreValueOnPathSpan(value_.arrayref_value, case_sensitive, path, copy);
    // The array holds its own reference after a successful store, so this one is given up whether
    // or not the store worked.
    QVValueRelease(copy);
    return ok;
}

// The string is created before anything is replaced, so a failure leaves the old value in place.
bool QVVariable::SetNativeChars(const char* chars, uint32_t length) {
    QVStringRef text;
    if (!QVStringCreateWithNativeChars(chars, length, text)) return false;
    Adopt(text);
    return true;
}

// Takes ownership of the characters, which must come from new[] and end with a zero unless the
// pointer is null. They are freed even when the store fails; null counts as length 0.
bool QVVariable::SetNativeCharsAndFree(char* chars) {
    bool ok = SetNativeChars(chars, chars != nullptr ? uint32_t(std::strlen(chars)) : 0);
    delete[] chars;
    return ok;
}

// Needs a named variable. The old value can be released before the name is retained, because name_
// holds a reference of its own and keeps the name alive even if the old value was that same name.
bool QVVariable::SetUnquotedLiteral() {
    if (name_ == nullptr) return false;
    // Every call makes its "it" so: the name's kind is known without asking.
    QVExecValueRelease(value_);
    value_.nameref_value = static_cast<QVNameRef>(QVValueRetain(name_));
    value_.kind = kQVExecValueKindNameRef;
    is_unquoted_literal_ = true;
    return true;
}

// Drops the value only if it is still the variable's own name, compared without regard to case. A
// value stored since the variable was marked is kept, and only the mark goes.
void QVVariable::ClearLiteralMark() {
    is_unquoted_literal_ = false;
    if (value_.kind == kQVExecValueKindNameRef && name_ != nullptr &&
        QVNameIsEqualToCaseless(value_.nameref_value, name_))
        ClearValue();
}

// ---- Storing with notification ------------------------------------------------------------

bool QVVariable::PutValue(QVExecContext& context, QVValueRef value, uint32_t mode) {
    return PutValueOnPath(context, value, kQVEmptyKeyPath, mode);
}

// Append and prepend go to the editing code, which sends its own notification; every other mode
// replaces the value. The notification follows only a store that worked, so listeners read the new
// value.
bool QVVariable::PutValueOnPath(QVExecContext& context, QVValueRef value, QVSpan path,
                                uint32_t mode) {
    if (mode == kQVPutModeAppend || mode == kQVPutModePrepend)
        return AppendOrPrependValue(context, value, path, mode);
    if (!StoreValueOnPath(path, context.IsCaseSensitive(), value)) return false;
    NotifyChanged(context, true);
    return true;
}

// Uses up x_value, which the caller must not use or release afterwards. With an empty path the
// value can be taken over in its present form; an array element has to be a value reference, so it
// is converted first.
bool QVVariable::PutExecValueOnPath(QVExecContext& context, QVExecValue& x_value, QVSpan path,
                                    uint32_t mode) {
    if (mode == kQVPutModeAppend || mode == kQVPutModePrepend)
        return AppendOrPrependExecValue(context, x_value, path, mode);
    if (IsEmptyPath(path)) return SetExecValue(context, x_value, mode);
    QVValueRef value;
    if (x_value.kind == kQVExecValueKindDouble) {
        // An inline number is boxed straight away, as the conversion would box it.
        if (!context.ExecValueToValueRef(x_value, value)) return false;
        // The call can return true and still leave an error in the context, so the error is
        // checked separately and the boxed number released.
        if (context.HasError()) {
            QVValueRelease(value);
            return false;
        }
    } else if (!context.ConvertExecValue(x_value, kQVExecValueKindValueRef, &value)) {
        return false;
    }
    bool ok = StoreValueOnPath(path, context.IsCaseSensitive(), value);
    QVValueRelease(value);
    if (ok) NotifyChanged(context, true);
    return ok;
}

bool QVVariable::SetExecValue(QVExecContext& context, QVExecValue& x_value, uint32_t mode) {
    if (mode == kQVPutModeAppend || mode == kQVPutModePrepend)
        return AppendOrPrependExecValue(context, x_value, kQVEmptyKeyPath, mode);
    // The range test relies on the order of the kind constants: the kinds from value reference to
    // number reference all hold a counted reference, which valueref_value can read.
    if (x_value.kind >= kQVExecValueKindValueRef && x_value.kind <= kQVExecValueKindNumberRef) {
        QVValueRef copy;
        bool ok = QVValueCopy(x_value.valueref_value, copy);
        // The incoming value is used up whether or not the copy worked. Adopt comes after the
        // copy, so a failed copy leaves the variable's old value as it was.
        QVExecValueRelease(x_value);
        if (!ok) return false;
        Adopt(copy);
    } else {
        // Inline kinds (and no value) are taken over as they are; an inline number replaced
        // by another holds nothing to release.
        if (value_.kind <= kQVExecValueKindNumberRef) QVExecValueRelease(value_);
        value_ = x_value;
        // Ownership has moved to the variable. Emptying x_value keeps a later release by the
        // caller from touching the same contents.
        x_value = QVExecValueEmpty();
    }
    NotifyChanged(context, true);
    return true;
}

bool QVVariable::AppendOrPrependValue(QVExecContext& context, QVValueRef value, QVSpan path,
                                      uint32_t mode) {
    // Bytes are added as bytes only if the addition is data and the target can take them. Data
    // appended to the native text "ab" turns the variable into data; appended to text that is not
    // native, it is converted to text and the variable stays a string.
    bool as_data =
        QVValueGetTypeCode(value) == kQVValueTypeCodeData &&
        (IsEmptyPath(path) ? CanAppendAsData(path)
                           : ValueTakesData(GetValueRefOnPath(path, context.IsCaseSensitive())));
    if (!StoreTextOrData(context, value, path, mode, as_data)) return false;
    NotifyChanged(context, true);
    return true;
}

namespace {

// The edit itself, on a mutable string or mutable data: a range replaced, or the addition
// appended (mode 1) or prepended (mode 2).
bool EditText(QVStringRef text, QVStringRef addition, uint32_t mode, const QVRange* range) {
    // A range takes precedence and the mode is then ignored. Without one, every mode other than
    // prepend appends.
    if (range != nullptr) return QVStringReplace(text, *range, addition);
    return mode == kQVPutModePrepend ? QVStringPrepend(text, addition)
                                     : QVStringAppend(text, addition);
}

bool EditData(QVDataRef data, QVDataRef addition, uint32_t mode, const QVRange* range) {
    if (range != nullptr) return QVDataReplace(data, *range, addition);
    return mode == kQVPutModePrepend ? QVDataPrepend(data, addition) : QVDataAppend(data, addition);
}

}  // namespace

// The caller must hold a reference to text. If text is the variable's own string, that reference
// makes the variable no longer the sole holder, so EnsureMutableString edits a copy and the
// addition is not changed while it is being read.
bool QVVariable::EditWholeText(QVExecContext& context, QVStringRef text, uint32_t mode) {
    if (!EnsureMutableString(context) || !EditText(value_.stringref_value, text, mode, nullptr))
        return false;
    NotifyChanged(context, true);
    return true;
}

// Uses up x_value in every branch. Text for the whole value goes straight to EditWholeText; data
// and additions to an array element go on to AppendOrPrependValue, which chooses between bytes and
// text.
bool QVVariable::AppendOrPrependExecValue(QVExecContext& context, QVExecValue& x_value, QVSpan path,
                                          uint32_t mode) {
    // Text or a name added to the whole value is edited in as it is: nothing to convert.
    if (IsEmptyPath(path) && x_value.kind >= kQVExecValueKindValueRef &&
        x_value.kind <= kQVExecValueKindNumberRef) {
        QVValueRef held = x_value.valueref_value;
        uint32_t code = QVValueGetTypeCode(held);
        if (code == kQVValueTypeCodeString || code == kQVValueTypeCodeName) {
            QVStringRef text = code == kQVValueTypeCodeName
                                   ? QVNameGetString(static_cast<QVNameRef>(held))
                                   : static_cast<QVStringRef>(held);
            bool ok = EditWholeText(context, text, mode);
            // Released only now, because text is borrowed from x_value, directly or through its
            // name, during the edit.
            QVExecValueRelease(x_value);
            return ok;
        }
    }
    QVValueRef value;
    if (!context.ExecValueToValueRef(x_value, value)) {
        context.IgnoreErrors();
        return false;
    }
    // Data is left unconverted, since whether it can be added as bytes depends on the target.
    // Everything else can only be added as text.
    if (QVValueGetTypeCode(value) != kQVValueTypeCodeData) {
        QVStringRef text;
        bool ok = context.ConvertToString(value, text);
        QVValueRelease(value);
        if (!ok) {
            context.IgnoreErrors();
            return false;
        }
        // Text added to the whole value is edited in at once, converted only the once.
        if (IsEmptyPath(path)) {
            ok = EditWholeText(context, text, mode);
            QVValueRelease(text);
            return ok;
        }
        // The converted text takes the place of the released value, and its reference is the one
        // given up at the end.
        value = text;
    }
    bool ok = AppendOrPrependValue(context, value, path, mode);
    QVValueRelease(value);
    return ok;
}

// Adds all the pieces to the end of the whole value with a single notification, where separate
// puts would send one for each piece.
bool QVVariable::AppendTextPieces(QVExecContext& context, const QVStringPiece* pieces,
                                  uint32_t count) {
    bool ok =
        EnsureMutableString(context) && QVStringAppendPieces(value_.stringref_value, pieces, count);
    if (ok) NotifyChanged(context, true);
    return ok;
}

bool QVVariable::StoreTextOrData(QVExecContext& context, QVValueRef value, QVSpan path,
                                 uint32_t mode, bool as_data) {
    if (IsEmptyPath(path)) return EditWhole(context, value, mode, nullptr, as_data);
    return EditElement(context, value, path, mode, nullptr, as_data);
}

bool QVVariable::EditWhole(QVExecContext& context, QVValueRef value, uint32_t mode,
                           const QVRange* range, bool as_data) {
    if (as_data) {
        QVDataRef addition;
        // The addition is converted before the variable is touched: value may be borrowed from the
        // variable, and making the variable mutable can release what it held. The converted
        // addition has its own reference and outlives that.
        if (!context.ConvertToData(value, addition)) return false;
        bool ok =
            EnsureMutableData(context) && EditData(value_.dataref_value, addition, mode, range);
        QVValueRelease(addition);
        return ok;
    }
    QVStringRef addition;
    if (!context.ConvertToString(value, addition)) return false;
    bool ok =
        EnsureMutableString(context) && EditText(value_.stringref_value, addition, mode, range);
    QVValueRelease(addition);
    return ok;
}

// Edits a mutable copy of the element and then stores it back, so until the last step a failure
// leaves the array as it was. With element "ab" and "c" appended, the copy becomes "abc" and
// replaces "ab". A missing element starts as the empty string.
bool QVVariable::EditElement(QVExecContext& context, QVValueRef value, QVSpan path, uint32_t mode,
                             const QVRange* range, bool as_data) {
    bool case_sensitive = context.IsCaseSensitive();
    QVValueRef element = GetValueRefOnPath(path, case_sensitive);
    QVValueRef edited = nullptr;
    bool ok;
    if (as_data) {
        QVDataRef target, addition;
        ok = context.ConvertToData(element, target);
        // The same variable is both source and result. On success the source is used up and target
        // is the mutable copy; on failure the source still belongs to this method and is released
        // here.
        if (ok && !QVDataMutableCopyAndRelease(target, target)) {
            QVValueRelease(target);
            ok = false;
        }
        if (ok) {
            // Setting edited hands the release of target to the end of the method, which then
            // covers a failed conversion of the addition as well.
            edited = target;
            ok = context.ConvertToData(value, addition);
            if (ok) {
                ok = EditData(target, addition, mode, range);
                QVValueRelease(addition);
            }
        }
    } else {
        QVStringRef target, addition;
        ok = context.ConvertToString(element, target);
        if (ok && !QVStringMutableCopyAndRelease(target, target)) {
            QVValueRelease(target);
            ok = false;
        }
        if (ok) {
            edited = target;
            ok = context.ConvertToString(value, addition);
            if (ok) {
                ok = EditText(target, addition, mode, range);
                QVValueRelease(addition);
            }
        }
    }
    // StoreValueOnPath makes its own copy, so edited is still released here afterwards.
    if (ok) ok = StoreValueOnPath(path, case_sensitive, edited);
    QVValueRelease(edited);
    return ok;
}

// A null value means delete, which is carried out as a replacement by nothing: the range {1, 2} of
// "abcd" leaves "ad". The form is chosen before the edit, because the edit changes the variable to
// that form.
bool QVVariable::ReplaceOrDeleteRange(QVExecContext& context, QVValueRef value, QVRange range,
                                      QVSpan path) {
    bool as_data;
    if (value == nullptr) {
        // Deleting: data stays data, anything else becomes text.
        QVValueRef target =
            IsEmptyPath(path) ? nullptr : GetValueRefOnPath(path, context.IsCaseSensitive());
        as_data = target != nullptr ? QVValueGetTypeCode(target) == kQVValueTypeCodeData
                                    : value_.kind == kQVExecValueKindDataRef;
        // The empty replacement has the same form as the target, so cutting bytes out of data does
        // not turn it into text.
        value = as_data ? static_cast<QVValueRef>(kQVEmptyData) : kQVEmptyString;
    } else {
        as_data = QVValueGetTypeCode(value) == kQVValueTypeCodeData &&
                  (IsEmptyPath(path)
                       ? CanAppendAsData(path)
                       : ValueTakesData(GetValueRefOnPath(path, context.IsCaseSensitive())));
    }
    bool ok = IsEmptyPath(path)
                  ? EditWhole(context, value, kQVPutModeReplace, &range, as_data)
                  : EditElement(context, value, path, kQVPutModeReplace, &range, as_data);
    if (ok) NotifyChanged(context, true);
    return ok;
}

bool QVVariable::ReplaceRangeOnPath(QVExecContext& context, QVValueRef value, QVRange range,
                                    QVSpan path) {
    // Null becomes the empty string so that ReplaceOrDeleteRange does not take it for a delete.
    // The two differ for data: a delete keeps it data, while replacing with an empty string makes
    // it text.
    return ReplaceOrDeleteRange(context, value != nullptr ? value : kQVEmptyString, range, path);
}

bool QVVariable::DeleteRangeOnPath(QVExecContext& context, QVRange range, QVSpan path) {
    return ReplaceOrDeleteRange(context, nullptr, range, path);
}

// The flag alone is not enough: it is set for every global whose name starts with "$", which
// includes "$1" and "$#". The name test rules those out.
bool QVVariable::IsWrittenToEnvironment() const {
    return is_environment_ && name_ != nullptr && NamesEnvironmentVariable(name_);
}

bool QVVariable::RemoveOnPath(QVExecContext& context, QVSpan path) {
    if (IsEmptyPath(path)) {
        ClearValue();
        // Removal does not go through NotifyChanged, so the environment has to be brought up to
        // date here.
        if (IsWrittenToEnvironment()) {
            QVStringRef variable;
            if (!EnvironmentName(name_, variable)) return false;
            // Best effort: the process environment is a copy of the variable.
            (void)QVSystemSetEnvironmentVariable(variable, nullptr);
            QVValueRelease(variable);
        }
        return true;
    }
    // Without an array there is no element to remove, which counts as success. Returning here also
    // keeps EnsureMutableArray from replacing a plain value with an empty array.
    if (!IsArray() || is_unquoted_literal_) return true;
    return EnsureMutableArray() &&
           QVArrayRemoveValueOnPathSpan(value_.arrayref_value, context.IsCaseSensitive(), path);
}

// ---- The change notification --------------------------------------------------------------

void QVVariable::NotifyListeners(QVExecContext& context, bool with_watches) {
    // The conversion to text is made only for variables that need it. A variable written to the
    // environment is not also reported as the message box.
    if (IsWrittenToEnvironment() || is_message_box_) {
        // The text of a copy of the value; a failed conversion does not fail the store.
        uint32_t status = context.GetStatus();
        QVExecValue copy;
        QVStringRef text = nullptr;
        if (CopyExecValue(copy) &&
            !context.ConvertExecValue(copy, kQVExecValueKindStringRef, &text))
            text = nullptr;
        // The conversion may have changed the context's status, so the status from before it is
        // put back and the script carries on as the store left it.
        context.SetStatus(status);
        if (text != nullptr) {
            if (IsWrittenToEnvironment()) {
                QVStringRef variable;
                if (EnvironmentName(name_, variable)) {
                    (void)QVSystemSetEnvironmentVariable(variable, text);  // best effort
                    QVValueRelease(variable);
                }
            } else {
                context.ReportMessageBoxChange(text);
            }
            QVValueRelease(text);
        }
    }
    if (with_watches) ReportToWatches(context);
}

// Finds the first watch that fits this variable and reports at most once. Names are compared
// without regard to case, and a variable without a name is not reported.
void QVVariable::ReportToWatches(QVExecContext& context) {
    if (name_ == nullptr) return;
    for (uint16_t i = 0; i < gQVWatchedVariableCount; ++i) {
        const QVWatchedVariable& watch = gQVWatchedVariables[i];
        if (watch.object != nullptr && watch.object->IsValid() &&
            watch.object->Get() != context.GetObject())
            continue;
        if (watch.handler_name != nullptr &&
            (context.GetHandler() == nullptr ||
             !QVNameIsEqualToCaseless(watch.handler_name, context.GetHandler()->GetName())))
            continue;
        if (watch.variable_name == nullptr || !QVNameIsEqualToCaseless(watch.variable_name, name_))
            continue;
        // A watch with neither object nor handler name is about a global.
        if (watch.object == nullptr && watch.handler_name == nullptr && !is_global_) continue;
        bool report = true;
        if (watch.condition != nullptr && !QVStringIsEmpty(watch.condition)) {
            // The condition runs in a context of its own: its failure is not the script's.
            QVExecContext condition_context(context);
            QVValueRef result;
            // Assumed false until the condition has been evaluated, converted to a boolean and
            // found true, so a condition that fails at any step reports nothing.
            report = false;
            if (condition_context.EvalExpressionText(watch.condition, result)) {
                QVBooleanRef boolean;
                if (condition_context.ConvertToBoolean(result, boolean)) {
                    report = boolean == kQVTrue;
                    QVValueRelease(boolean);
                }
                QVValueRelease(result);
            }
        }
        if (report) {
            QVValueRef copy;
            if (CopyValue(copy)) {
                context.ReportWatchedVariable(name_, copy);
                QVValueRelease(copy);
            }
        }
        // The first watch that fits ends the search, even if its condition was false; later
        // watches on the same variable are not tried.
        return;
    }
}

// ---- Making sure of a form ----------------------------------------------------------------

bool QVVariable::EnsureMutableString(QVExecContext& context) {
    if (value_.kind == kQVExecValueKindStringRef) {
        QVStringRef text = value_.stringref_value;
        if (QVStringIsMutable(text) && IsSoleHolder(text)) return true;
        QVStringRef copy;
        if (!QVStringMutableCopy(text, copy)) return false;
        QVValueRelease(text);
        value_.stringref_value = copy;
        return true;
    }
    QVStringRef text = nullptr;
    if (value_.kind != kQVExecValueKindNone) {
        // The conversion uses up the value it is given, so it is first moved out of value_;
        // otherwise the variable would be left with a reference it no longer owns.
        QVExecValue old = value_;
        value_ = QVExecValueEmpty();
        if (!context.ConvertExecValue(old, kQVExecValueKindStringRef, &text)) {
            context.IgnoreErrors();
            text = nullptr;
        }
    }
    QVStringRef mutable_text;
    if (text != nullptr) {
        bool ok = QVStringMutableCopyAndRelease(text, mutable_text);
        if (!ok) {
            // The failed call did not release its source, so that is done here.
            QVValueRelease(text);
            return false;
        }
    } else if (!QVStringCreateMutable(0, mutable_text)) {
        return false;
    }
    QVExecValueRelease(value_);
    value_.stringref_value = mutable_text;
    value_.kind = kQVExecValueKindStringRef;
    return true;
}

// Works like EnsureMutableString, but a value that is not yet data goes through text first: its
// text form is what gets turned into bytes. If either conversion fails, the variable starts from
// empty data.
bool QVVariable::EnsureMutableData(QVExecContext& context) {
    if (value_.kind == kQVExecValueKindDataRef) {
        QVDataRef data = value_.dataref_value;
        if (QVDataIsMutable(data) && IsSoleHolder(data)) return true;
        QVDataRef copy;
        if (!QVDataMutableCopy(data, copy)) return false;
        QVValueRelease(data);
        value_.dataref_value = copy;
        return true;
    }
    QVDataRef data = nullptr;
    if (value_.kind != kQVExecValueKindNone) {
        QVExecValue old = value_;
        value_ = QVExecValueEmpty();
        QVStringRef text;
        if (context.ConvertExecValue(old, kQVExecValueKindStringRef, &text)) {
            if (!context.ConvertToData(text, data)) data = nullptr;
            QVValueRelease(text);
        } else {
            context.IgnoreErrors();
        }
    }
    QVDataRef mutable_data;
    if (data != nullptr) {
        if (!QVDataMutableCopyAndRelease(data, mutable_data)) {
            QVValueRelease(data);
            return false;
        }
    } else if (!QVDataCreateMutable(0, mutable_data)) {
        return false;
    }
    QVExecValueRelease(value_);
    value_.dataref_value = mutable_data;
    value_.kind = kQVExecValueKindDataRef;
    return true;
}

// Unlike the string and data forms, nothing is converted: a value that is not an array is
// discarded for an empty one. The new array is created before the old value is released, so a
// failure to create it loses nothing.
bool QVVariable::EnsureMutableArray() {
    if (value_.kind == kQVExecValueKindArrayRef) {
        QVArrayRef array = value_.arrayref_value;
        if (QVArrayIsMutable(array) && IsSoleHolder(array)) return true;
        QVArrayRef copy;
        if (!QVArrayMutableCopy(array, copy)) return false;
        QVValueRelease(array);
        value_.arrayref_value = copy;
        return true;
    }
    QVArrayRef array;
    if (!QVArrayCreateMutable(array)) return false;
    QVExecValueRelease(value_);
    value_.arrayref_value = array;
    value_.kind = kQVExecValueKindArrayRef;
    return true;
}

// Returns null when memory runs out, without throwing an error as QVVariableCreate does, so the
// caller has to check the result.
QVVariableReference* QVVariable::CreateReference() {
    return new (std::nothrow) QVVariableReference(this);
}

// ---- Creation and globals -----------------------------------------------------------------

extern "C" {

bool QVVariableCreate(QVVariable*& r_variable) {
    QVVariable* variable = new (std::nothrow) QVVariable;
    if (variable == nullptr) return QVErrorThrowOutOfMemory();
    r_variable = variable;
    return true;
}

// The variable retains the name for itself; null makes a variable without a name, which the global
// lookup and the watches pass over. r_variable is written only on success.
bool QVVariableCreateWithName(QVNameRef name, QVVariable*& r_variable) {
    QVVariable* variable = nullptr;
    if (!QVVariableCreate(variable)) return false;
    variable->name_ = name != nullptr ? QVValueRetain(name) : nullptr;
    r_variable = variable;
    return true;
}

// Walks the whole list comparing names without regard to case, so the cost grows with the number
// of globals. Null means there is none; the result stays owned by the list.
QVVariable* QVVariableFindGlobal(QVNameRef name) {
    for (QVVariable* variable = s_globals; variable != nullptr; variable = variable->next)
        if (variable->GetName() != nullptr && QVNameIsEqualToCaseless(variable->GetName(), name))
            return variable;
    return nullptr;
}

QVVariable* QVVariableFindGlobalByCString(const char* text) {
    QVStringRef string;
    if (!QVStringCreateWithCString(text, string)) return nullptr;
    // Only names that exist: a text never used as a name names no global.
    QVNameRef name = QVNameLookupCaseless(string);
    QVValueRelease(string);
    return name != nullptr ? QVVariableFindGlobal(name) : nullptr;
}

bool QVVariableEnsureGlobal(QVNameRef name, QVVariable*& r_variable) {
    return QVVariableEnsureGlobalWithValue(name, nullptr, r_variable);
}

// The caller must have checked that no global has this name, because the assertion is absent from
// builds with NDEBUG and a second entry would hide the older one. QVVariableEnsureGlobalWithValue
// does that check.
bool QVVariableAddGlobalWithValue(QVNameRef name, QVValueRef value, QVVariable*& r_variable) {
    assert(QVVariableFindGlobal(name) == nullptr);
    QVVariable* variable;
    if (!QVVariableCreateWithName(name, variable)) return false;
    QVStringRef text = QVNameGetString(name);
    if (QVStringGetLength(text) != 0 && QVStringGetCharAtIndex(text, 0) == u'$') {
        variable->is_environment_ = true;
        QVStringRef environment_name, environment_value;
        // The environment is read only when no value was given. SetValue stores without
        // notification, so the text just read is not written straight back.
        if (value == nullptr && NamesEnvironmentVariable(name) &&
            EnvironmentName(name, environment_name)) {
            if (QVSystemGetEnvironmentVariable(environment_name, environment_value)) {
                variable->SetValue(environment_value);
                QVValueRelease(environment_value);
            }
            QVValueRelease(environment_name);
        }
    }
    variable->is_global_ = true;
    // The variable joins the list before its value is stored. If that store fails, the call
    // returns false but the global exists, stays owned by the list and is found by the next
    // lookup.
    variable->next = s_globals;
    s_globals = variable;
    if (value != nullptr && !variable->SetValue(value)) return false;
    r_variable = variable;
    return true;
}

// For a global that already exists, a value overwrites what it holds and null leaves it alone, so
// calling this again without a value is harmless to its contents.
bool QVVariableEnsureGlobalWithValue(QVNameRef name, QVValueRef value, QVVariable*& r_variable) {
    QVVariable* variable = QVVariableFindGlobal(name);
    if (variable == nullptr) return QVVariableAddGlobalWithValue(name, value, r_variable);
    if (value != nullptr && !variable->SetValue(value)) return false;
    r_variable = variable;
    return true;
}

QVVariable* QVVariableGetFirstGlobal(void) {
    return s_globals;
}

void QVVariableDeleteGlobals(void) {
    while (s_globals != nullptr) {
        QVVariable* variable = s_globals;
        // The head moves on before the delete, since next cannot be read from a deleted variable.
        // Pointers obtained from the global lookups are invalid once this has run.
        s_globals = variable->next;
        delete variable;
    }
}

}  // extern "C"
