// The execution context: construction and derived copies, errors, secure-mode checks, "it",
// the result, formatting with the context's settings and the evaluating members.
#include "engine/script/exec_context.h"

#include "engine/script/security.h"

#include <cstring>
#include <new>

#include "engine/platform/environment.h"
#include "engine/platform/system.h"
#include "engine/script/container.h"
#include "engine/script/debugger.h"
#include "engine/script/error_list.h"
#include "engine/script/expression.h"
#include "engine/script/handler.h"
#include "engine/script/layer_calls.h"
#include "engine/script/number_format.h"
#include "engine/script/object_handle.h"
#include "engine/script/parameter.h"
#include "engine/script/services.h"
#include "engine/script/variable.h"
#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/list.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/string.h"
#include "foundation/string_split.h"

extern "C" {
// May be null, in which case the setters below store no value but still set the mode.
QVVariable* gQVResultVariable = nullptr;
// Tells how the value in the result variable came about. The plain setters put it back to plain,
// so it describes the latest value only.
uint32_t gQVResultMode = kQVResultModePlain;
QVExecContext* gQVCurrentExecContext = nullptr;
}

namespace {

// Lets the copy constructor take its reference inside the initializer list, where a null handle
// has to be passed over first.
QVObjectHandle* RetainedHandle(QVObjectHandle* handle) {
    handle->Retain();
    return handle;
}

}  // namespace

// Null and the null value count as empty, and so do strings, names, data, arrays and lists without
// content. Booleans, numbers and other kinds are not empty, whatever their value: the number 0 is
// a value.
bool QVExecValueRefIsEmpty(QVValueRef value) {
    if (value == nullptr) return true;
    switch (QVValueGetTypeCode(value)) {
        case kQVValueTypeCodeNull:
            return true;
        case kQVValueTypeCodeString:
            return QVStringIsEmpty(static_cast<QVStringRef>(value));
        case kQVValueTypeCodeName:
            return QVNameIsEmpty(static_cast<QVNameRef>(value));
        case kQVValueTypeCodeData:
            return QVDataIsEmpty(static_cast<QVDataRef>(value));
        case kQVValueTypeCodeArray:
            return QVArrayIsEmpty(static_cast<QVArrayRef>(value));
        case kQVValueTypeCodeList:
            return QVListIsEmpty(static_cast<QVListRef>(value));
        default:
            return false;
    }
}

// ---- Construction -------------------------------------------------------------------------

QVExecContext::QVExecContext() : object_(nullptr) {
    SetDefaults();
}

QVExecContext::QVExecContext(QVObject* object, QVHandlerList* handler_list, QVHandler* handler)
    : object_(nullptr) {
    // The defaults go in first, so that the object, handler list and handler given here are not
    // overwritten by them.
    SetDefaults();
    SetObject(object);
    handler_list_ = handler_list;
    handler_ = handler;
}

QVExecContext::QVExecContext(const QVExecContext& other)
    : status_(other.status_),
      object_(other.object_ != nullptr ? RetainedHandle(other.object_) : nullptr),
      object_tag_(other.object_tag_),
      behaviour_use_(other.behaviour_use_),
      handler_list_(other.handler_list_),
      handler_(other.handler_),
      item_delimiter_(other.item_delimiter_),
      column_delimiter_(other.column_delimiter_),
      line_delimiter_(other.line_delimiter_),
      row_delimiter_(other.row_delimiter_),
      number_format_width_(other.number_format_width_),
      number_format_decimals_(other.number_format_decimals_),
      number_format_forced_decimals_(other.number_format_forced_decimals_),
      century_cutoff_(other.century_cutoff_),
      line_(other.line_),
      column_(other.column_),
      compare_options_(other.compare_options_),
      flags_(uint8_t(other.flags_ & kQVExecFlagsDefined)),
      own_delimiters_(other.own_delimiters_) {
    // The initializers copied bare delimiter pointers. Each context drops its own delimiters, so
    // the copy needs references of its own, or the same string would be released twice.
    RetainDelimiters();
}

QVExecContext::QVExecContext(const QVExecContext& other, QVObject* object) : QVExecContext(other) {
    // The copy above took over the old object's handle, tag and behaviour use. The handle is
    // replaced, and the other two are cleared because they belong with the object that was left
    // behind.
    SetObject(object);
    object_tag_ = 0;
    behaviour_use_ = nullptr;
}

void QVExecContext::SetObject(QVObject* object) {
    QVObjectHandle::AssignFromObject(object_, object);
}

namespace {

// A delimiter that is its default is held without a reference: the defaults live as long as
// the foundation, and every handler call starts with them.
void HoldDelimiter(QVStringRef delimiter, QVStringRef default_delimiter) {
    // The test is on the pointer, not the text: a separate string that also reads "," is counted
    // like any other.
    if (delimiter != default_delimiter) QVValueRetain(delimiter);
}

// Must be given the same default as the matching HoldDelimiter, or a reference is released that
// was not taken, or one is leaked.
void DropDelimiter(QVStringRef delimiter, QVStringRef default_delimiter) {
    if (delimiter != default_delimiter) QVValueRelease(delimiter);
}

}  // namespace

void QVExecContext::RetainDelimiters() {
    // The pairing of slot and default here has to stay the same in ReleaseDelimiters and in the
    // four setters: comma for items, tab for columns, the line end for both lines and rows.
    HoldDelimiter(item_delimiter_, kQVCommaString);
    HoldDelimiter(column_delimiter_, kQVTabString);
    HoldDelimiter(line_delimiter_, kQVLineEndString);
    HoldDelimiter(row_delimiter_, kQVLineEndString);
}

void QVExecContext::ReleaseDelimiters() {
    DropDelimiter(item_delimiter_, kQVCommaString);
    DropDelimiter(column_delimiter_, kQVTabString);
    DropDelimiter(line_delimiter_, kQVLineEndString);
    DropDelimiter(row_delimiter_, kQVLineEndString);
    // The slots hold no usable string after this, so a context that goes on being used needs
    // SetDefaults next, as InitWithHandler does.
    item_delimiter_ = column_delimiter_ = line_delimiter_ = row_delimiter_ = nullptr;
}

void QVExecContext::InitWithHandler(QVObject* object, QVHandlerList* handler_list,
                                    QVHandler* handler) {
    // Makes an existing context ready for another handler. The old delimiters are dropped while
    // the slots still point to them; once the defaults are in, their references could no longer be
    // found.
    ReleaseDelimiters();
    SetDefaults();
    SetObject(object);
    handler_list_ = handler_list;
    handler_ = handler;
}

namespace {

void Replace(QVStringRef& x_slot, QVStringRef delimiter, QVStringRef default_delimiter,
             bool& x_own) {
    // The new delimiter is held before the old one is dropped, so setting the string a slot
    // already holds cannot free it in between.
    HoldDelimiter(delimiter, default_delimiter);
    DropDelimiter(x_slot, default_delimiter);
    x_slot = delimiter;
    // Only ever switched on here: going back to the default delimiter leaves the mark set.
    if (delimiter != default_delimiter) x_own = true;
}

}  // namespace

void QVExecContext::SetItemDelimiter(QVStringRef delimiter) {
    Replace(item_delimiter_, delimiter, kQVCommaString, own_delimiters_);
}

void QVExecContext::SetColumnDelimiter(QVStringRef delimiter) {
    Replace(column_delimiter_, delimiter, kQVTabString, own_delimiters_);
}

void QVExecContext::SetLineDelimiter(QVStringRef delimiter) {
    Replace(line_delimiter_, delimiter, kQVLineEndString, own_delimiters_);
}

void QVExecContext::SetRowDelimiter(QVStringRef delimiter) {
    Replace(row_delimiter_, delimiter, kQVLineEndString, own_delimiters_);
}

// ---- Errors -------------------------------------------------------------------------------

bool QVExecContext::ConvertTabList(const uint32_t* numbers, uint32_t count, bool widths,
                                   uint16_t*& r_stops, uint16_t& r_count) {
    // Turns numbers into rising tab stops, either as widths, each added to the stop before, or as
    // positions. Widths 50,60,70 give 50,110,180. Among positions, a number below the stop before
    // it is taken as a distance from that stop: 100,200,50 gives 100,200,250.
    constexpr uint32_t kTabStopTooLarge = 453;
    r_stops = nullptr;
    r_count = 0;
    // No numbers is a success with a null block. Otherwise the block passes to the caller, who
    // frees it with QVMemoryDeallocate.
    if (count == 0) return true;
    // The count is handed back in 16 bits, so a longer list is refused with the same code as a
    // stop that is too large.
    if (count > 65535) {
        Throw(kTabStopTooLarge);
        return false;
    }
    void* block = nullptr;
    // Running out of memory returns false without raising a code here, unlike the two range
    // failures.
    if (!QVMemoryAllocate(sizeof(uint16_t) * count, block)) return false;
    auto stops = static_cast<uint16_t*>(block);
    uint32_t previous = 0;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t stop = numbers[i];
        // Only a number within 16 bits is added, so the sum stays at or below 131070 and cannot
        // wrap round to a small stop that would pass the next test.
        if (stop <= 65535 && (widths || (i > 0 && stop < previous))) stop += previous;
        // Both are tested: the number itself, which was not added when too large, and the sum.
        // Widths 40000,40000 fail at the second with 80000.
        if (numbers[i] > 65535 || stop > 65535) {
            QVMemoryDeallocate(stops);
            Throw(kTabStopTooLarge);
            return false;
        }
        stops[i] = uint16_t(stop);
        previous = stop;
    }
    r_stops = stops;
    r_count = uint16_t(count);
    return true;
}

void QVExecContext::Throw(uint32_t code, QVValueRef hint) {
    // The entry may be held back by suppression or a frozen list, or there may be no list yet. The
    // status is set regardless, so the statement fails even when nothing is written.
    if (gQVExecErrors != nullptr) gQVExecErrors->AddWithHint(code, line_, column_, hint);
    status_ = kQVExecStatusError;
}

void QVExecContext::ThrowWithNumber(uint32_t code, uint32_t number) {
    if (gQVExecErrors != nullptr) gQVExecErrors->AddWithNumber(code, line_, column_, number);
    status_ = kQVExecStatusError;
}

void QVExecContext::ThrowText(QVStringRef text) {
    // The text replaces every entry and freezes the list, so codes raised while the error travels
    // outwards are not added to it until the list is cleared or set again.
    if (gQVExecErrors != nullptr) gQVExecErrors->SetText(text, true);
    status_ = kQVExecStatusError;
}

void QVExecContext::SettleTheError(uint32_t line, uint32_t column) {
    QVAutoErrorRef error;
    // The catch comes first in the condition, so a pending foundation error is taken away even
    // when the context is not in error. It is then dropped without an entry.
    if (!QVErrorCatch(error.Out()) || !HasError() || gQVExecErrors == nullptr) return;
    // Running out of memory gets its own code. Other foundation errors go under the general
    // statement code with their message as the hint.
    if (QVValueGetTypeInfo(error) == kQVOutOfMemoryErrorTypeInfo) {
        // The statement may have said so itself.
        if (gQVExecErrors->GetLastCode() != kQVExecErrorNoMemory)
            gQVExecErrors->Add(kQVExecErrorNoMemory, line, column);
        return;
    }
    gQVExecErrors->AddWithHint(kQVExecErrorStatement, line, column, QVErrorGetMessage(error));
}

// Only the status is set on a refusal. The check gets the context's position so that it can report
// the refusal itself; no code is thrown here.
bool QVExecContext::EnsureAllowed(bool (*check)(uint16_t line, uint16_t column)) {
    if (check(line_, column_)) return true;
    status_ = kQVExecStatusError;
    return false;
}

bool QVExecContext::EnsureDiskAccessIsAllowed() {
    return EnsureAllowed(QVSecurityEnsureDisk);
}

bool QVExecContext::EnsureNetworkAccessIsAllowed() {
    return EnsureAllowed(QVSecurityEnsureNetwork);
}

bool QVExecContext::EnsureProcessAccessIsAllowed() {
    return EnsureAllowed(QVSecurityEnsureProcess);
}

bool QVExecContext::EnsurePrintingIsAllowed() {
    return EnsureAllowed(QVSecurityEnsurePrinting);
}

bool QVExecContext::EnsurePrivacyIsAllowed() {
    return EnsureAllowed(QVSecurityEnsurePrivacy);
}

bool QVExecContext::EnsureAppleScriptIsAllowed() {
    return EnsureAllowed(QVSecurityEnsureAppleScript);
}

bool QVExecContext::EnsureDoAlternateIsAllowed() {
    return EnsureAllowed(QVSecurityEnsureDoAlternate);
}

// ---- "it" and variables -------------------------------------------------------------------

QVVariableReference* QVExecContext::GetItVariable() {
    // Without a handler there is no "it", and the setters below then return false without raising
    // a code.
    return handler_ != nullptr ? handler_->GetItReference() : nullptr;
}

bool QVExecContext::SetItToEmpty() {
    return SetItToValue(kQVEmptyString);
}

bool QVExecContext::SetItToValue(QVValueRef value) {
    QVVariableReference* it = GetItVariable();
    if (it == nullptr) return false;
    // "it" holds its own name until something is stored into it.
    it->ClearLiteralMark();
    return it->SetContainerValue(*this, value, kQVPutModeReplace);
}

// Takes over x_value in either case: it is released here when there is no "it", and handed to the
// container otherwise. The caller must not release it again.
bool QVExecContext::SetItToExecValue(QVExecValue& x_value) {
    QVVariableReference* it = GetItVariable();
    if (it == nullptr) {
        QVExecValueRelease(x_value);
        return false;
    }
    return it->SetContainerExecValue(*this, x_value, kQVPutModeReplace);
}

bool QVExecContext::FindVariableReference(QVNameRef name, QVVariableReference*& r_reference) {
    // A handler answers alone: the handler list is asked here only when the context has no
    // handler. Of the answers only 1 counts as found.
    if (handler_ != nullptr) return handler_->FindVariable(name, r_reference) == 1;
    if (handler_list_ != nullptr) return handler_list_->FindVariable(name, false, r_reference) == 1;
    return false;
}

extern "C" QVObjectHandle* QVExecGetCurrentObjectHandle(void) {
    // The handle returned carries a reference that the caller has to release. Null stands both for
    // no running context and for a context without an object.
    if (gQVCurrentExecContext == nullptr || gQVCurrentExecContext->GetObject() == nullptr)
        return nullptr;
    QVObjectHandle* handle = gQVCurrentExecContext->GetObjectHandle();
    handle->Retain();
    return handle;
}

// ---- The result ---------------------------------------------------------------------------

void QVExecContext::SetTheResultToValue(QVValueRef value) {
    // The mode is set even when there is no variable to store into, so it cannot keep a return
    // mode from an earlier call.
    gQVResultMode = kQVResultModePlain;
    if (gQVResultVariable != nullptr) gQVResultVariable->SetValue(value);
}

void QVExecContext::SetTheResultToCString(const char* text) {
    gQVResultMode = kQVResultModePlain;
    if (gQVResultVariable != nullptr)
        gQVResultVariable->SetNativeChars(text, text != nullptr ? uint32_t(std::strlen(text)) : 0);
}

void QVExecContext::SetTheResultToStaticCString(const char* text) {
    SetTheResultToCString(text);
}

// The text must come from new char[], since it ends in delete[]. Null is allowed: it stores an
// empty result and deleting it does nothing.
void QVExecContext::SetTheResultToCStringAndFree(char* text) {
    SetTheResultToCString(text);
    delete[] text;
}

void QVExecContext::SetTheResultToBool(bool flag) {
    // Stores the strings and not the boolean values, so the result holds text.
    SetTheResultToValue(flag ? kQVTrueString : kQVFalseString);
}

void QVExecContext::SetReturnValue(QVValueRef value) {
    // The order matters: SetTheResultToValue sets the plain mode, so the return mode has to be
    // written after it or it would be lost.
    SetTheResultToValue(value);
    gQVResultMode = kQVResultModeReturnValue;
}

void QVExecContext::SetReturnError(QVValueRef value) {
    // The same order as in SetReturnValue, and for the same reason.
    SetTheResultToValue(value);
    gQVResultMode = kQVResultModeReturnError;
}

// ---- Formatting ---------------------------------------------------------------------------

bool QVExecContext::FormatReal(double number, QVStringRef& r_string) {
    // Uses the context's own number format, so the same number can give different text in two
    // contexts. The two integer forms below ignore that format.
    return QVNumberFormatAsString(number, number_format_width_, number_format_decimals_,
                                  number_format_forced_decimals_, r_string);
}

int QVExecContext::FormatWholeInto(double number, char* text, size_t room) const {
    return QVNumberFormatWholeIntoChars(number, number_format_width_, number_format_decimals_,
                                        number_format_forced_decimals_, text, room);
}

bool QVExecContext::FormatUnsignedInteger(uint32_t number, QVStringRef& r_string) {
    return QVStringFormat(r_string, "%u", unsigned(number));
}

bool QVExecContext::FormatInteger(int32_t number, QVStringRef& r_string) {
    return QVStringFormat(r_string, "%d", int(number));
}

bool QVExecContext::FormatColor(const QVColor& color, QVStringRef& r_string) {
    return QVColorFormat(color, r_string);
}

// ---- C-text conveniences ------------------------------------------------------------------

namespace {

// The native text of a string in a new char[] block.
char* NewCString(QVStringRef string) {
    uint32_t length = QVStringGetLength(string);
    // The length is widened before 1 is added for the terminator, so the sum cannot wrap in 32
    // bits. The caller frees the block with delete[].
    char* text = new (std::nothrow) char[size_t(length) + 1];
    if (text == nullptr) return nullptr;
    QVStringGetNativeChars(string, QVRange{0, length}, text);
    text[length] = '\0';
    return text;
}

// The one block behind QVTempFileNameCString, which owns it between calls.
char* s_temp_file_name = nullptr;

}  // namespace

extern "C" {

char* QVFolderGetCurrentCString(void) {
    QVStringRef folder;
    if (!QVFolderGetCurrent(folder)) return nullptr;
    // An empty folder gives null, just as a failure does, so callers have a single case to test.
    // Any other result is theirs to delete[].
    char* text = QVStringIsEmpty(folder) ? nullptr : NewCString(folder);
    QVValueRelease(folder);
    return text;
}

char* QVPathResolveCString(const char* path) {
    QVStringRef string, resolved;
    // A null path is resolved as the empty path. Null comes back when any step fails, and
    // otherwise a block the caller deletes with delete[].
    if (!QVStringCreateWithCString(path != nullptr ? path : "", string)) return nullptr;
    bool ok = QVPathResolve(string, resolved);
    QVValueRelease(string);
    if (!ok) return nullptr;
    char* text = NewCString(resolved);
    QVValueRelease(resolved);
    return text;
}

bool QVPathExistsCString(const char* path, bool is_file) {
    QVStringRef string;
    // A path that cannot be turned into a string is answered like one that does not exist.
    if (!QVStringCreateWithCString(path != nullptr ? path : "", string)) return false;
    bool exists = QVPathExists(string, is_file);
    QVValueRelease(string);
    return exists;
}

const char* QVTempFileNameCString(void) {
    // The name returned stays valid only until the next call, which frees it here; callers must
    // copy it to keep it and must not free it. Clearing the pointer at once keeps a failure below
    // from leaving it dangling.
    delete[] s_temp_file_name;
    s_temp_file_name = nullptr;
    QVStringRef name;
    if (!QVSystemGetTempFileName(name)) return nullptr;
    s_temp_file_name = NewCString(name);
    QVValueRelease(name);
    return s_temp_file_name;
}

}  // extern "C"

// ---- Evaluating expressions ---------------------------------------------------------------

// Evaluates and converts without raising a code of its own.
bool QVExecContext::EvalAndConvert(QVExpression* expression, uint32_t kind, void* r_storage) {
    // The storage is untyped, so the kind has to match the variable behind r_storage; the compiler
    // cannot check it. The typed wrappers below exist to fix that pairing.
    QVExecValue value = QVExecValueEmpty();
    expression->Eval(*this, value);
    if (HasError()) {
        QVExecValueRelease(value);
        return false;
    }
    // The conversion takes over the value, so neither path after it releases it. The status is set
    // here because a failed conversion need not have raised anything.
    if (!ConvertExecValue(value, kind, r_storage)) {
        status_ = kQVExecStatusError;
        return false;
    }
    return !HasError();
}

// The shared way out for a caller that holds a value when its evaluation fails: the value is
// released and then the caller's code is raised.
void QVExecContext::EvalExprFailed(uint32_t code, QVExecValue& x_value) {
    QVExecValueRelease(x_value);
    Throw(code);
}

bool QVExecContext::EvalExprAsKind(QVExpression* expression, uint32_t code, uint32_t kind,
                                   void* r_storage) {
    // The code is added after those the expression raised inside, so the list runs from the
    // innermost cause out to the statement.
    if (EvalAndConvert(expression, kind, r_storage)) return true;
    Throw(code);
    return false;
}

bool QVExecContext::EvalExprAsNonEmptyKind(QVExpression* expression, uint32_t code, uint32_t kind,
                                           void* r_storage) {
    QVExecValue value = QVExecValueEmpty();
    expression->Eval(*this, value);
    // Reads the value as a reference only for kinds up to kQVExecValueKindNumberRef, so the
    // reference kinds must stay together at the low end of the enumeration. Plain numbers,
    // booleans and the like are past it and are not tested for emptiness.
    bool empty = !HasError() && value.kind <= kQVExecValueKindNumberRef &&
                 QVExecValueRefIsEmpty(value.valueref_value);
    // An empty value fails with the same code as a failed evaluation, before the converter gets a
    // chance to accept it. It is still owned here, so it is released first.
    if (HasError() || empty) {
        QVExecValueRelease(value);
        Throw(code);
        return false;
    }
    if (ConvertExecValue(value, kind, r_storage) && !HasError()) return true;
    Throw(code);
    return false;
}

bool QVExecContext::EvalExprAsValueRef(QVExpression* expression, uint32_t code,
                                       QVValueRef& r_value) {
    // On success the caller owns a reference and releases it. This holds for the other reference
    // forms below as well.
    return EvalExprAsKind(expression, code, kQVExecValueKindValueRef, &r_value);
}

bool QVExecContext::EvalExprAsBooleanRef(QVExpression* expression, uint32_t code,
                                         QVBooleanRef& r_value) {
    return EvalExprAsKind(expression, code, kQVExecValueKindBooleanRef, &r_value);
}

bool QVExecContext::EvalExprAsStringRef(QVExpression* expression, uint32_t code,
                                        QVStringRef& r_value) {
    return EvalExprAsKind(expression, code, kQVExecValueKindStringRef, &r_value);
}

bool QVExecContext::EvalExprAsMutableStringRef(QVExpression* expression, uint32_t code,
                                               QVStringRef& r_value) {
    QVStringRef string;
    if (!EvalExprAsStringRef(expression, code, string)) return false;
    // The string is used up only when the copy succeeds. On failure it is still held here and has
    // to be released before the code is raised.
    if (QVStringMutableCopyAndRelease(string, r_value)) return true;
    QVValueRelease(string);
    Throw(code);
    return false;
}

bool QVExecContext::EvalExprAsNameRef(QVExpression* expression, uint32_t code, QVNameRef& r_value) {
    return EvalExprAsKind(expression, code, kQVExecValueKindNameRef, &r_value);
}

bool QVExecContext::EvalExprAsDataRef(QVExpression* expression, uint32_t code, QVDataRef& r_value) {
    return EvalExprAsKind(expression, code, kQVExecValueKindDataRef, &r_value);
}

bool QVExecContext::EvalExprAsArrayRef(QVExpression* expression, uint32_t code,
                                       QVArrayRef& r_value) {
    return EvalExprAsKind(expression, code, kQVExecValueKindArrayRef, &r_value);
}

// Always returns true. A failed evaluation or conversion gives the empty array, and the status
// goes back to normal so that the statement continues. Entries the expression already wrote to the
// error list are not removed.
bool QVExecContext::EvalExprAsArrayRefOrEmpty(QVExpression* expression, uint32_t,
                                              QVArrayRef& r_value) {
    if (EvalAndConvert(expression, kQVExecValueKindArrayRef, &r_value)) return true;
    status_ = kQVExecStatusNormal;
    // Retained so that the caller releases the result the same way whether it is a real array or
    // the shared empty one.
    r_value = QVValueRetain(kQVEmptyArray);
    return true;
}

bool QVExecContext::EvalExprAsNumberRef(QVExpression* expression, uint32_t code,
                                        QVNumberRef& r_value) {
    return EvalExprAsKind(expression, code, kQVExecValueKindNumberRef, &r_value);
}

bool QVExecContext::EvalExprAsUInt(QVExpression* expression, uint32_t code, uint32_t& r_value) {
    return EvalExprAsKind(expression, code, kQVExecValueKindUInt, &r_value);
}

bool QVExecContext::EvalExprAsNonEmptyUInt(QVExpression* expression, uint32_t code,
                                           uint32_t& r_value) {
    // Unlike EvalExprAsUInt, an empty value raises the code here and is not passed to the
    // conversion.
    return EvalExprAsNonEmptyKind(expression, code, kQVExecValueKindUInt, &r_value);
}

bool QVExecContext::EvalExprAsInt(QVExpression* expression, uint32_t code, int32_t& r_value) {
    // EvalExprAsKind, written out for the most common index.
    QVExecValue value = QVExecValueEmpty();
    expression->Eval(*this, value);
    // The failing branches do not return: they fall through to the single Throw at the end. A
    // change to EvalExprAsKind's behaviour has to be repeated in this copy.
    if (HasError()) {
        QVExecValueRelease(value);
    } else if (value.kind == kQVExecValueKindDouble) {
        // A real holds no reference, so there is nothing to release, and the general converter is
        // skipped.
        r_value = QVExecRealToInteger(value.double_value);
        return true;
    } else if (!ConvertExecValue(value, kQVExecValueKindInt, &r_value)) {
        status_ = kQVExecStatusError;
    } else if (!HasError()) {
        return true;
    }
    Throw(code);
    return false;
}

bool QVExecContext::EvalExprAsNonEmptyInt(QVExpression* expression, uint32_t code,
                                          int32_t& r_value) {
    return EvalExprAsNonEmptyKind(expression, code, kQVExecValueKindInt, &r_value);
}

bool QVExecContext::EvalExprAsBool(QVExpression* expression, uint32_t code, bool& r_value) {
    return EvalExprAsKind(expression, code, kQVExecValueKindBool, &r_value);
}

namespace {

// Whether an evaluated value is the text "true" under compare option 3, consuming it; a value
// without text is not "true", which is no error. Booleans, what conditions mostly give, answer
// without their text.
bool NonStrictTruth(QVExecContext& context, QVExecValue& x_value) {
    // A boolean needs no release here, while a boolean reference below does. Everything else is
    // compared as text without regard to case: "TRUE" is true, while "1", "yes" and empty are
    // false.
    if (x_value.kind == kQVExecValueKindBool) return x_value.bool_value;
    if (x_value.kind == kQVExecValueKindBooleanRef) {
        bool truth = x_value.booleanref_value == kQVTrue;
        QVExecValueRelease(x_value);
        return truth;
    }
    QVStringRef text;
    if (!context.ConvertExecValue(x_value, kQVExecValueKindStringRef, &text)) {
        // The failed conversion may have put the context in error. That is undone, because a
        // condition that has no text is simply false.
        context.SetStatus(kQVExecStatusNormal);
        return false;
    }
    bool truth = QVStringIsEqualTo(text, kQVTrueString, kQVStringCompareCaselessNormalized);
    QVValueRelease(text);
    return truth;
}

}  // namespace

// For a caller that has already evaluated the condition. The value is used up and must not be
// released afterwards.
bool QVExecContext::TruthOfCondition(QVExecValue& x_value) {
    return NonStrictTruth(*this, x_value);
}

bool QVExecContext::EvalExprAsBoolNonStrict(QVExpression* expression, uint32_t code,
                                            bool& r_value) {
    QVExecValue value;
    // Only the evaluation can fail with the code. Once there is a value, the truth test gives an
    // answer for any kind.
    if (!EvalExpr(expression, code, value)) return false;
    r_value = NonStrictTruth(*this, value);
    return true;
}

bool QVExecContext::EvalExprAsDouble(QVExpression* expression, uint32_t code, double& r_value) {
    return EvalExprAsKind(expression, code, kQVExecValueKindDouble, &r_value);
}

bool QVExecContext::EvalExprAsChar(QVExpression* expression, uint32_t code, char& r_value) {
    return EvalExprAsKind(expression, code, kQVExecValueKindChar, &r_value);
}

bool QVExecContext::EvalExprAsPoint(QVExpression* expression, uint32_t code, QVPoint& r_value) {
    return EvalExprAsKind(expression, code, kQVExecValueKindPoint, &r_value);
}

bool QVExecContext::EvalExprAsColor(QVExpression* expression, uint32_t code, QVColor& r_value) {
    return EvalExprAsKind(expression, code, kQVExecValueKindColor, &r_value);
}

bool QVExecContext::EvalExprAsRectangle(QVExpression* expression, uint32_t code,
                                        QVRectangle& r_value) {
    return EvalExprAsKind(expression, code, kQVExecValueKindRectangle, &r_value);
}

// ---- Optional and nullable forms ----------------------------------------------------------

bool QVExecContext::EvalOptionalReference(QVExpression* expression, QVValueRef default_value,
                                          uint32_t code, uint32_t kind, void* r_storage) {
    // Without an expression the default is handed out with a reference of its own, so the caller
    // releases the result in both cases. A null default stays null and still counts as success.
    if (expression != nullptr) return EvalExprAsKind(expression, code, kind, r_storage);
    QVValueRef value = default_value != nullptr ? QVValueRetain(default_value) : nullptr;
    // The storage is one of several reference types behind an untyped pointer, so the pointer is
    // copied as bytes and not assigned through a cast. It follows that the kind must be a
    // reference kind.
    std::memcpy(r_storage, &value, sizeof value);
    return true;
}

bool QVExecContext::EvalOptionalExprAsValueRef(QVExpression* expression, QVValueRef default_value,
                                               uint32_t code, QVValueRef& r_value) {
    return EvalOptionalReference(expression, default_value, code, kQVExecValueKindValueRef,
                                 &r_value);
}

bool QVExecContext::EvalOptionalExprAsBooleanRef(QVExpression* expression,
                                                 QVBooleanRef default_value, uint32_t code,
                                                 QVBooleanRef& r_value) {
    return EvalOptionalReference(expression, default_value, code, kQVExecValueKindBooleanRef,
                                 &r_value);
}

bool QVExecContext::EvalOptionalExprAsStringRef(QVExpression* expression, QVStringRef default_value,
                                                uint32_t code, QVStringRef& r_value) {
    return EvalOptionalReference(expression, default_value, code, kQVExecValueKindStringRef,
                                 &r_value);
}

bool QVExecContext::EvalOptionalExprAsNullableStringRef(QVExpression* expression, uint32_t code,
                                                        QVStringRef& r_value) {
    // A null result with true means that the expression was left out; a failed evaluation returns
    // false. The other nullable forms follow the same rule.
    return EvalOptionalReference(expression, nullptr, code, kQVExecValueKindStringRef, &r_value);
}

bool QVExecContext::EvalOptionalExprAsNameRef(QVExpression* expression, QVNameRef default_value,
                                              uint32_t code, QVNameRef& r_value) {
    return EvalOptionalReference(expression, default_value, code, kQVExecValueKindNameRef,
                                 &r_value);
}

bool QVExecContext::EvalOptionalExprAsNullableNameRef(QVExpression* expression, uint32_t code,
                                                      QVNameRef& r_value) {
    return EvalOptionalReference(expression, nullptr, code, kQVExecValueKindNameRef, &r_value);
}

bool QVExecContext::EvalOptionalExprAsDataRef(QVExpression* expression, QVDataRef default_value,
                                              uint32_t code, QVDataRef& r_value) {
    return EvalOptionalReference(expression, default_value, code, kQVExecValueKindDataRef,
                                 &r_value);
}

bool QVExecContext::EvalOptionalExprAsNullableDataRef(QVExpression* expression, uint32_t code,
                                                      QVDataRef& r_value) {
    return EvalOptionalReference(expression, nullptr, code, kQVExecValueKindDataRef, &r_value);
}

bool QVExecContext::EvalOptionalExprAsArrayRef(QVExpression* expression, QVArrayRef default_value,
                                               uint32_t code, QVArrayRef& r_value) {
    return EvalOptionalReference(expression, default_value, code, kQVExecValueKindArrayRef,
                                 &r_value);
}

bool QVExecContext::EvalOptionalExprAsNullableArrayRef(QVExpression* expression, uint32_t code,
                                                       QVArrayRef& r_value) {
    return EvalOptionalReference(expression, nullptr, code, kQVExecValueKindArrayRef, &r_value);
}

bool QVExecContext::EvalOptionalExprAsNumberRef(QVExpression* expression, QVNumberRef default_value,
                                                uint32_t code, QVNumberRef& r_value) {
    return EvalOptionalReference(expression, default_value, code, kQVExecValueKindNumberRef,
                                 &r_value);
}

bool QVExecContext::EvalOptionalExprAsUInt(QVExpression* expression, uint32_t default_value,
                                           uint32_t code, uint32_t& r_value) {
    // The default is used only when the expression was left out. One that is present but fails
    // raises the code and does not fall back to the default. The other plain-value forms below
    // work alike.
    if (expression != nullptr) return EvalExprAsUInt(expression, code, r_value);
    r_value = default_value;
    return true;
}

bool QVExecContext::EvalOptionalExprAsInt(QVExpression* expression, int32_t default_value,
                                          uint32_t code, int32_t& r_value) {
    if (expression != nullptr) return EvalExprAsInt(expression, code, r_value);
    r_value = default_value;
    return true;
}

bool QVExecContext::EvalOptionalExprAsBool(QVExpression* expression, bool default_value,
                                           uint32_t code, bool& r_value) {
    if (expression != nullptr) return EvalExprAsBool(expression, code, r_value);
    r_value = default_value;
    return true;
}

bool QVExecContext::EvalOptionalExprAsDouble(QVExpression* expression, double default_value,
                                             uint32_t code, double& r_value) {
    if (expression != nullptr) return EvalExprAsDouble(expression, code, r_value);
    r_value = default_value;
    return true;
}

bool QVExecContext::EvalOptionalExprAsChar(QVExpression* expression, char default_value,
                                           uint32_t code, char& r_value) {
    if (expression != nullptr) return EvalExprAsChar(expression, code, r_value);
    r_value = default_value;
    return true;
}

bool QVExecContext::EvalOptionalExprAsPoint(QVExpression* expression, QVPoint* default_value,
                                            uint32_t code, QVPoint& r_storage, QVPoint*& r_value) {
    // The result is a pointer, either to the caller's default, which may be null, or to r_storage.
    // So r_storage has to live as long as r_value is used.
    r_value = default_value;
    if (expression == nullptr) return true;
    // Cleared before evaluating, so that a failure leaves null and not the default, which could
    // pass for an answer.
    r_value = nullptr;
    if (!EvalExprAsPoint(expression, code, r_storage)) return false;
    r_value = &r_storage;
    return true;
}

bool QVExecContext::EvalOptionalExprAsColorStrict(QVExpression* expression, QVColor* default_value,
                                                  uint32_t code, QVColor& r_storage,
                                                  QVColor*& r_value) {
    r_value = default_value;
    if (expression == nullptr) return true;
    r_value = nullptr;
    // Here a value that is no colour raises the code, unlike in EvalOptionalExprAsColor below.
    if (!EvalExprAsColor(expression, code, r_storage)) return false;
    r_value = &r_storage;
    return true;
}

bool QVExecContext::EvalOptionalExprAsColor(QVExpression* expression, QVColor* default_value,
                                            uint32_t, QVColor& r_storage, QVColor*& r_value) {
    r_value = default_value;
    if (expression == nullptr) return true;
    r_value = nullptr;
    // A failed evaluation or a value that is no colour is forgiven: the status returns to normal
    // and the result is null with true. A null therefore does not tell a bad colour from a missing
    // one with a null default. The code parameter goes unused.
    if (!EvalAndConvert(expression, kQVExecValueKindColor, &r_storage)) {
        status_ = kQVExecStatusNormal;
        return true;
    }
    r_value = &r_storage;
    return true;
}

bool QVExecContext::EvalOptionalExprAsRectangle(QVExpression* expression,
                                                QVRectangle* default_value, uint32_t code,
                                                QVRectangle& r_storage, QVRectangle*& r_value) {
    r_value = default_value;
    if (expression == nullptr) return true;
    // The same pattern as for a point: null on failure, r_storage on success, the default only
    // without an expression.
    r_value = nullptr;
    if (!EvalExprAsRectangle(expression, code, r_storage)) return false;
    r_value = &r_storage;
    return true;
}

// ---- With the debugger's second chance ----------------------------------------------------

namespace {

// Runs the attempt until it succeeds or the debugger no longer takes the failure; then raises
// the code at the context's own position.
template <typename Attempt>
bool WithDebugRetry(QVExecContext& context, uint16_t line, uint16_t column, uint32_t code,
                    Attempt attempt) {
    // The attempt can run many times, so each failing run has to release what it made. A script's
    // side effects happen again with each run.
    for (;;) {
        if (attempt()) return true;
        // Without a debugger that takes errors the first failure goes straight to the Throw below.
        if (!QVDebuggerTakesErrors()) break;
        // The line and column given serve this report only. True means that the debugger dealt
        // with the error and the attempt should run again.
        bool handled = context.ReportErrorToDebugger(line, column, code);
        // The status must be normal before another run, since the attempts test HasError and would
        // otherwise fail every time. When the report was not handled, the Throw below sets the
        // error again.
        context.SetStatus(kQVExecStatusNormal);
        if (!handled) break;
    }
    context.Throw(code);
    return false;
}

}  // namespace

bool QVExecContext::EvalExprAsValueRefWithDebugRetry(QVExpression* expression, uint16_t line,
                                                     uint16_t column, uint32_t code,
                                                     QVValueRef& r_value) {
    return WithDebugRetry(*this, line, column, code, [&] {
        // Calls EvalAndConvert and not EvalExprAsValueRef, which would raise the code on each
        // failed run; this way it is raised once, after the retries have ended.
        return EvalAndConvert(expression, kQVExecValueKindValueRef, &r_value);
    });
}

bool QVExecContext::EvalParameterWithDebugRetry(QVParameter* parameter, uint16_t line,
                                                uint16_t column, uint32_t code,
                                                QVExecValue& r_value) {
    r_value = QVExecValueEmpty();
    return WithDebugRetry(*this, line, column, code, [&] {
        // A parameter can report success and still leave the context in error, so both are tested.
        // The value of a failed run is released before the next run writes to r_value.
        if (parameter->EvalExpression(*this, r_value) && !HasError()) return true;
        QVExecValueRelease(r_value);
        return false;
    });
}

bool QVExecContext::EvalExprAsDoubleWithDebugRetry(QVExpression* expression, uint16_t line,
                                                   uint16_t column, uint32_t code,
                                                   double& r_value) {
    // Numeric kinds convert directly and text through its cached number.
    return WithDebugRetry(*this, line, column, code, [&] {
        return EvalAndConvert(expression, kQVExecValueKindDouble, &r_value);
    });
}

bool QVExecContext::EvalExprAsBoolNonStrictWithDebugRetry(QVExpression* expression, uint16_t line,
                                                          uint16_t column, uint32_t code,
                                                          bool& r_value) {
    return WithDebugRetry(*this, line, column, code, [&] {
        QVExecValue value = QVExecValueEmpty();
        expression->Eval(*this, value);
        // Only a failed evaluation sends the condition back for another run. A value that merely
        // is not "true" gives false and ends the loop.
        if (HasError()) {
            QVExecValueRelease(value);
            return false;
        }
        r_value = NonStrictTruth(*this, value);
        return true;
    });
}

bool QVExecContext::PutIntoContainerWithDebugRetry(QVExpression* expression, QVExecValue& x_value,
                                                   uint16_t line, uint16_t column, uint32_t code) {
    bool done = WithDebugRetry(*this, line, column, code, [&] {
        QVExecValue copy;
        // Storing uses up the value it is given, so each run gets a copy and x_value stays whole
        // for the next one. A copy that cannot be made counts as a failed run.
        if (!QVExecValueCopy(x_value, copy)) return false;
        return expression->SetContainerExecValue(*this, copy, kQVPutModeReplace) && !HasError();
    });
    // Released once, after the last run, whether or not the store succeeded; the caller gives the
    // value up in every case.
    QVExecValueRelease(x_value);
    return done;
}

// ---- Typed fetch of array elements --------------------------------------------------------

bool QVExecContext::FetchElement(QVArrayRef array, QVNameRef key, bool case_sensitive,
                                 QVValueRef& r_value) {
    // The element stays the array's: it comes without a reference, so the callers convert or
    // retain it and do not release it. A null array is treated like one without the key.
    return array != nullptr && QVArrayFetchValue(array, case_sensitive, key, r_value);
}

bool QVExecContext::ConvertElementToLines(QVValueRef element, QVArrayRef& r_lines) {
    QVStringRef text;
    if (!ConvertToString(element, text)) return false;
    // Gives an array indexed from 1, one element for each line, which
    // ConvertElementToResolvedPathLines depends on. The text "a", line end, "b" gives element 1
    // "a" and element 2 "b".
    bool ok = QVStringSplit(text, kQVLineEndString, nullptr, kQVStringCompareExact, r_lines);
    QVValueRelease(text);
    return ok;
}

bool QVExecContext::ConvertElementToResolvedPath(QVValueRef element, QVStringRef& r_path) {
    QVStringRef text;
    if (!ConvertToString(element, text)) return false;
    // The converted text is only needed for the resolving, so it is released before the outcome is
    // returned.
    bool ok = QVPathResolve(text, r_path);
    QVValueRelease(text);
    return ok;
}

bool QVExecContext::ConvertElementToResolvedPathLines(QVValueRef element, QVArrayRef& r_lines) {
    QVArrayRef lines;
    if (!ConvertElementToLines(element, lines)) return false;
    QVArrayRef resolved;
    if (!QVArrayCreateMutable(resolved)) {
        QVValueRelease(lines);
        return false;
    }
    bool ok = true;
    uint32_t count = QVArrayGetCount(lines);
    // Stops at the first line that cannot be fetched, resolved or stored, so one bad path fails
    // the whole list and no partial list is returned.
    for (uint32_t i = 1; ok && i <= count; ++i) {
        QVValueRef line;
        QVStringRef path;
        // The cast relies on the elements being strings, which they are because they come from
        // splitting a text.
        ok = QVArrayFetchValueAtIndex(lines, int32_t(i), line) &&
             QVPathResolve(static_cast<QVStringRef>(line), path);
        if (ok) {
            ok = QVArrayStoreValueAtIndex(resolved, int32_t(i), path);
            // The array keeps what it needs from the store, so this function's own reference is
            // dropped whether or not the store worked.
            QVValueRelease(path);
        }
    }
    QVValueRelease(lines);
    // The final copy uses up the mutable array only when it succeeds. When a line failed, or the
    // copy did, the array is still held here and is released below.
    if (ok && QVArrayCopyAndRelease(resolved, r_lines)) return true;
    QVValueRelease(resolved);
    return false;
}

bool QVExecContext::CopyElementAsBoolean(QVArrayRef array, QVNameRef key, bool case_sensitive,
                                         QVBooleanRef& r_value) {
    QVValueRef element;
    // False covers both a missing element and one that will not convert. The CopyElement forms
    // raise no code of their own, so a caller that needs to tell the two apart has to look for
    // itself.
    return FetchElement(array, key, case_sensitive, element) && ConvertToBoolean(element, r_value);
}

bool QVExecContext::CopyElementAsString(QVArrayRef array, QVNameRef key, bool case_sensitive,
                                        QVStringRef& r_value) {
    QVValueRef element;
    return FetchElement(array, key, case_sensitive, element) && ConvertToString(element, r_value);
}

bool QVExecContext::CopyElementAsNumber(QVArrayRef array, QVNameRef key, bool case_sensitive,
                                        QVNumberRef& r_value) {
    QVValueRef element;
    return FetchElement(array, key, case_sensitive, element) && ConvertToNumber(element, r_value);
}

bool QVExecContext::CopyElementAsInteger(QVArrayRef array, QVNameRef key, bool case_sensitive,
                                         int32_t& r_value) {
    QVNumberRef number;
    if (!CopyElementAsNumber(array, key, case_sensitive, number)) return false;
    // Goes through a number reference, which is fetched from and then released, so the caller gets
    // a plain value with nothing to free. The unsigned and real forms do the same.
    r_value = QVNumberFetchAsInteger(number);
    QVValueRelease(number);
    return true;
}

bool QVExecContext::CopyElementAsUnsignedInteger(QVArrayRef array, QVNameRef key,
                                                 bool case_sensitive, uint32_t& r_value) {
    QVNumberRef number;
    if (!CopyElementAsNumber(array, key, case_sensitive, number)) return false;
    r_value = QVNumberFetchAsUnsignedInteger(number);
    QVValueRelease(number);
    return true;
}

bool QVExecContext::CopyElementAsReal(QVArrayRef array, QVNameRef key, bool case_sensitive,
                                      double& r_value) {
    QVNumberRef number;
    if (!CopyElementAsNumber(array, key, case_sensitive, number)) return false;
    r_value = QVNumberFetchAsReal(number);
    QVValueRelease(number);
    return true;
}

bool QVExecContext::CopyElementAsArray(QVArrayRef array, QVNameRef key, bool case_sensitive,
                                       QVArrayRef& r_value) {
    QVValueRef element;
    // Needs the element itself to convert to an array, whereas CopyElementAsLines builds one from
    // the element's text.
    return FetchElement(array, key, case_sensitive, element) &&
           ConvertToArray(element, false, r_value);
}

bool QVExecContext::CopyElementAsLines(QVArrayRef array, QVNameRef key, bool case_sensitive,
                                       QVArrayRef& r_value) {
    QVValueRef element;
    return FetchElement(array, key, case_sensitive, element) &&
           ConvertElementToLines(element, r_value);
}

bool QVExecContext::CopyElementAsResolvedPath(QVArrayRef array, QVNameRef key, bool case_sensitive,
                                              QVStringRef& r_value) {
    QVValueRef element;
    return FetchElement(array, key, case_sensitive, element) &&
           ConvertElementToResolvedPath(element, r_value);
}

bool QVExecContext::CopyElementAsResolvedPathLines(QVArrayRef array, QVNameRef key,
                                                   bool case_sensitive, QVArrayRef& r_value) {
    QVValueRef element;
    return FetchElement(array, key, case_sensitive, element) &&
           ConvertElementToResolvedPathLines(element, r_value);
}

bool QVExecContext::CopyElementAsEnum(QVArrayRef array, QVNameRef key, bool case_sensitive,
                                      const QVExecEnumDescriptor& descriptor, uint32_t& r_value) {
    QVValueRef element;
    if (!FetchElement(array, key, case_sensitive, element)) return false;
    QVExecValue value = QVExecValueEmpty();
    // The element still belongs to the array, so the value takes a reference of its own before it
    // is handed to the parser.
    value.valueref_value = QVValueRetain(element);
    value.kind = kQVExecValueKindValueRef;
    return ParseEnumValue(descriptor, value, r_value);
}

bool QVExecContext::CopyOptionalElementAsBoolean(QVArrayRef array, QVNameRef key,
                                                 bool case_sensitive, QVBooleanRef& r_value) {
    QVValueRef element;
    // Only a missing element, or a null array, gives the default of false. An element that is
    // present but does not convert still fails, and so it is in the other optional forms.
    if (!FetchElement(array, key, case_sensitive, element)) {
        r_value = QVValueRetain(kQVFalse);
        return true;
    }
    return ConvertToBoolean(element, r_value);
}

bool QVExecContext::CopyOptionalElementAsString(QVArrayRef array, QVNameRef key,
                                                bool case_sensitive, QVStringRef& r_value) {
    QVValueRef element;
    if (!FetchElement(array, key, case_sensitive, element)) {
        // Retained like a converted string, so the caller releases either in the same way.
        r_value = QVValueRetain(kQVEmptyString);
        return true;
    }
    return ConvertToString(element, r_value);
}

bool QVExecContext::CopyOptionalElementAsLines(QVArrayRef array, QVNameRef key, bool case_sensitive,
                                               QVArrayRef& r_value) {
    QVValueRef element;
    if (!FetchElement(array, key, case_sensitive, element)) {
        // A missing element gives no lines at all, and the caller can loop over the result without
        // a test.
        r_value = QVValueRetain(kQVEmptyArray);
        return true;
    }
    return ConvertElementToLines(element, r_value);
}

bool QVExecContext::CopyOptionalElementAsResolvedPath(QVArrayRef array, QVNameRef key,
                                                      bool case_sensitive, QVStringRef& r_value) {
    QVValueRef element;
    if (!FetchElement(array, key, case_sensitive, element)) {
        // The empty string is returned as it is and not resolved, so a missing path does not turn
        // into some folder.
        r_value = QVValueRetain(kQVEmptyString);
        return true;
    }
    return ConvertElementToResolvedPath(element, r_value);
}

bool QVExecContext::CopyOptionalElementAsResolvedPathLines(QVArrayRef array, QVNameRef key,
                                                           bool case_sensitive,
                                                           QVArrayRef& r_value) {
    QVValueRef element;
    if (!FetchElement(array, key, case_sensitive, element)) {
        // Returned before any resolving, so a missing element cannot fail on a path.
        r_value = QVValueRetain(kQVEmptyArray);
        return true;
    }
    return ConvertElementToResolvedPathLines(element, r_value);
}

bool QVExecContext::CopyOptionalElementAsArray(QVArrayRef array, QVNameRef key, bool case_sensitive,
                                               QVArrayRef& r_value) {
    QVValueRef element;
    if (!FetchElement(array, key, case_sensitive, element)) {
        // The shared empty array is lent with a reference and belongs to others as well, so a
        // caller that wants to change the result needs its own mutable copy.
        r_value = QVValueRetain(kQVEmptyArray);
        return true;
    }
    return ConvertToArray(element, false, r_value);
}

QVObject* QVExecContext::GetOwnerObject(QVObject* object) {
    // Null in gives null out, so calls can be chained up the owners without a test at each step.
    return object != nullptr ? QVHost().GetOwner(object) : nullptr;
}
