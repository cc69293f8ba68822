// Script variables: parameters and locals of running handlers, script locals, globals,
// environment globals and the engine's own variables ("the result", the message box). A
// variable holds an execution value, so it can keep an inline number without making a value;
// key paths reach into the array it may hold.
#pragma once

#include <cstdint>

#include "engine/script/debugger.h"
#include "engine/script/exec_value.h"
#include "foundation/string.h"
#include "foundation/value.h"

class QVExecContext;
class QVVariable;
class QVVariableReference;

extern "C" {
[[nodiscard]] bool QVVariableCreateWithName(QVNameRef name, QVVariable*& r_variable);
[[nodiscard]] bool QVVariableAddGlobalWithValue(QVNameRef name, QVValueRef value,
                                                QVVariable*& r_variable);
}

// The put command's prepositions.
enum QVPutMode : uint32_t {
    kQVPutModeReplace = 0,  // "into"
    kQVPutModeAppend = 1,   // "after"
    kQVPutModePrepend = 2,  // "before"
};

// A path of keys into nested arrays: a span of QVNameRefs. The empty path is the whole value.
inline QVSpan QVKeyPath(const QVNameRef* keys, uint32_t count) {
    return QVSpan{keys, count};
}
inline constexpr QVSpan kQVEmptyKeyPath = {nullptr, 0};

class QVVariable {
public:
    QVVariable() = default;
    // Retains the name (or none).
    explicit QVVariable(QVNameRef name)
        : name_(name != nullptr ? static_cast<QVNameRef>(QVValueRetain(name)) : nullptr) {}
    // Takes no reference to the name, which must outlive the variable: a handler call's own
    // variables, named by the handler the call keeps alive, save a retain and a release.
    struct BorrowedName {};
    QVVariable(QVNameRef name, BorrowedName) : name_(name), borrows_name_(true) {}
    // Releases the value and the name (unless borrowed); the owner frees the record.
    ~QVVariable() {
        QVExecValueRelease(value_);
        if (!borrows_name_) QVValueRelease(name_);
    }
    QVVariable(const QVVariable&) = delete;
    QVVariable& operator=(const QVVariable&) = delete;

    QVNameRef GetName() const { return name_; }

    // ---- Reading ----------------------------------------------------------------------------

    // No new reference: the name of an unquoted literal, the reference held, or the inline
    // value converted once to a value and kept so (no value reads as kQVNull).
    QVValueRef GetValueRef();
    [[nodiscard]] bool CopyValue(QVValueRef& r_value);
    [[nodiscard]] bool CopyValueNoContext(QVValueRef& r_value) { return CopyValue(r_value); }
    // The execution value's bytes, no new reference.
    const QVExecValue& GetExecValue() const { return value_; }
    [[nodiscard]] bool CopyExecValue(QVExecValue& r_value) const;
    // The element on the path when the variable holds an array and the element exists, else
    // kQVEmptyString; the whole value for the empty path.
    QVValueRef GetValueRefOnPath(QVSpan path, bool case_sensitive);
    [[nodiscard]] bool CopyValueOnPath(QVSpan path, bool case_sensitive, QVValueRef& r_value);
    [[nodiscard]] bool CopyValueOnPathWithContext(QVExecContext& context, QVSpan path,
                                                  QVValueRef& r_value);
    // Empty path: a copy of the execution value; otherwise the element (or empty) as kind 1.
    [[nodiscard]] bool EvalOnPath(QVStringCompareOption options, QVSpan path, QVExecValue& r_value);

    [[nodiscard]] bool HasNoValue() const { return value_.kind == kQVExecValueKindNone; }
    // An inline number, which SetInlineNumber replaces in place.
    [[nodiscard]] bool HoldsInlineNumber() const { return value_.kind == kQVExecValueKindDouble; }
    [[nodiscard]] bool IsArray() const { return value_.kind == kQVExecValueKindArrayRef; }
    [[nodiscard]] bool IsEmpty() const;
    [[nodiscard]] bool IsUnquotedLiteral() const { return is_unquoted_literal_; }
    // Whether appending data to the target (the element on the path, or the whole value)
    // appends bytes rather than text.
    [[nodiscard]] bool CanAppendAsData(QVSpan path);

    // ---- Storing without notification -------------------------------------------------------

    bool SetValue(QVValueRef value);
    // Stores a copy. A non-empty path turns the value into a mutable array first (anything
    // else is lost) and makes the missing levels.
    [[nodiscard]] bool StoreValueOnPath(QVSpan path, bool case_sensitive, QVValueRef value);
    void ClearValue() { QVExecValueRelease(value_); }
    // When the string cannot be made the value is left as it was.
    bool SetNativeChars(const char* chars, uint32_t length);
    [[nodiscard]] bool AssignNativeChars(const char* chars, uint32_t length) {
        return SetNativeChars(chars, length);
    }
    // The text was made with new char[]; it is freed.
    [[nodiscard]] bool SetNativeCharsAndFree(char* chars);
    void SetReal(double number) {
        QVExecValueRelease(value_);
        value_.double_value = number;
        value_.kind = kQVExecValueKindDouble;
    }
    // Sets the value to the variable's own name and marks it an unquoted literal.
    bool SetUnquotedLiteral();
    // Clears the mark; a value still equal (caselessly) to the own name is dropped.
    void ClearLiteralMark();

    // ---- Storing with notification ----------------------------------------------------------
    // Keys match case-sensitively when the context's caseless bit is clear. False when a
    // conversion or an allocation failed; the variable then keeps a valid value.

    [[nodiscard]] bool PutValue(QVExecContext& context, QVValueRef value, uint32_t mode);
    [[nodiscard]] bool PutValueOnPath(QVExecContext& context, QVValueRef value, QVSpan path,
                                      uint32_t mode);
    // The execution value is consumed.
    [[nodiscard]] bool PutExecValueOnPath(QVExecContext& context, QVExecValue& x_value, QVSpan path,
                                          uint32_t mode);
    [[nodiscard]] bool SetExecValue(QVExecContext& context, QVExecValue& x_value, uint32_t mode);
    // SetExecValue of a number into a variable that holds an inline number.
    void SetInlineNumber(QVExecContext& context, double number) {
        value_.double_value = number;
        NotifyChanged(context, true);
    }
    [[nodiscard]] bool AppendOrPrependValue(QVExecContext& context, QVValueRef value, QVSpan path,
                                            uint32_t mode);
    // Text appended or prepended to the whole value, made text first if it is not.
    [[nodiscard]] bool EditWholeText(QVExecContext& context, QVStringRef text, uint32_t mode);
    [[nodiscard]] bool AppendOrPrependExecValue(QVExecContext& context, QVExecValue& x_value,
                                                QVSpan path, uint32_t mode);
    // The pieces of a join appended to the whole value as text, as appending the joined string
    // would add it.
    [[nodiscard]] bool AppendTextPieces(QVExecContext& context, const QVStringPiece* pieces,
                                        uint32_t count);
    // The range counts code units of the current text, or bytes of current data.
    [[nodiscard]] bool ReplaceRangeOnPath(QVExecContext& context, QVValueRef value, QVRange range,
                                          QVSpan path);
    [[nodiscard]] bool DeleteRangeOnPath(QVExecContext& context, QVRange range, QVSpan path);
    [[nodiscard]] bool DeleteRange(QVExecContext& context, QVRange range) {
        return DeleteRangeOnPath(context, range, kQVEmptyKeyPath);
    }
    // Removes the element, or the whole value (and an environment global's variable).
    [[nodiscard]] bool RemoveOnPath(QVExecContext& context, QVSpan path);
    [[nodiscard]] bool Remove(QVExecContext& context) {
        return RemoveOnPath(context, kQVEmptyKeyPath);
    }
    // A parameter's variable takes the value it is passed: a number as it is, with no copy to
    // make. False, the value released, when the store fails.
    [[nodiscard]] bool TakeParameterValue(QVExecContext& context, QVExecValue& x_value) {
        if (x_value.kind == kQVExecValueKindDouble) {
            SetReal(x_value.double_value);
            NotifyChanged(context, true);
            return true;
        }
        if (SetExecValue(context, x_value, kQVPutModeReplace)) return true;
        QVExecValueRelease(x_value);
        return false;
    }

    // Writes an environment global to the environment, shows the message box's text, and
    // reports to the first watch that applies.
    void NotifyChanged(QVExecContext& context, bool with_watches) {
        // Most stores have no one to tell: this much is inlined into every store.
        if (is_environment_ || is_message_box_ || (with_watches && gQVWatchedVariableCount != 0))
            NotifyListeners(context, with_watches);
    }

    // ---- Making sure of a form before in-place edits (false only when memory runs out) -----

    // Another kind becomes its text; no value, or one without text, becomes a new empty
    // mutable string (the status set back to normal).
    [[nodiscard]] bool EnsureMutableString(QVExecContext& context);
    [[nodiscard]] bool EnsureMutableData(QVExecContext& context);
    // Any value but an array is replaced by a new empty mutable array.
    [[nodiscard]] bool EnsureMutableArray();

    // ---- Flags ------------------------------------------------------------------------------

    [[nodiscard]] bool IsMessageBox() const { return is_message_box_; }
    void SetMessageBox(bool flag) { is_message_box_ = flag; }
    [[nodiscard]] bool IsEnvironment() const { return is_environment_; }
    [[nodiscard]] bool IsGlobal() const { return is_global_; }
    // Holds no value at all (not even empty).
    [[nodiscard]] bool IsCleared() const {
        return value_.kind == kQVExecValueKindNone && value_.valueref_value == nullptr;
    }

    // A new reference expression bound to this variable; null when memory runs out.
    QVVariableReference* CreateReference();

    QVVariable* next = nullptr;

private:
    friend bool QVVariableCreateWithName(QVNameRef name, QVVariable*& r_variable);
    friend bool QVVariableAddGlobalWithValue(QVNameRef name, QVValueRef value,
                                             QVVariable*& r_variable);

    void Adopt(QVValueRef value);
    [[nodiscard]] bool IsWrittenToEnvironment() const;
    [[nodiscard]] bool StoreTextOrData(QVExecContext& context, QVValueRef value, QVSpan path,
                                       uint32_t mode, bool as_data);
    [[nodiscard]] bool EditElement(QVExecContext& context, QVValueRef value, QVSpan path,
                                   uint32_t mode, const QVRange* range, bool as_data);
    [[nodiscard]] bool EditWhole(QVExecContext& context, QVValueRef value, uint32_t mode,
                                 const QVRange* range, bool as_data);
    [[nodiscard]] bool ReplaceOrDeleteRange(QVExecContext& context, QVValueRef value, QVRange range,
                                            QVSpan path);
    void ReportToWatches(QVExecContext& context);
    // NotifyChanged for a variable that someone listens to.
    [[gnu::noinline]] void NotifyListeners(QVExecContext& context, bool with_watches);

    QVNameRef name_ = nullptr;
    QVExecValue value_ = QVExecValueEmpty();
    bool is_message_box_ = false;
    bool is_environment_ = false;
    bool is_global_ = false;
    bool is_unquoted_literal_ = false;
    bool borrows_name_ = false;
};

extern "C" {

// The engine's variables made when it opens.
extern QVVariable* gQVMessageBoxVariable;  // the global "msg"
extern QVVariable* gQVEachVariable;        // the global "each"
extern QVVariable* gQVUrlResultVariable;   // "QVurlresult"
extern QVVariable* gQVDialogDataVariable;  // "QVdialogdata"

// A new variable with no name, no value and no flags; false when memory runs out.
[[nodiscard]] bool QVVariableCreate(QVVariable*& r_variable);
// The same with the name retained.
[[nodiscard]] bool QVVariableCreateWithName(QVNameRef name, QVVariable*& r_variable);

// The first global whose name equals the name caselessly, or none.
QVVariable* QVVariableFindGlobal(QVNameRef name);
// The same for a native C text, without making a name for it.
QVVariable* QVVariableFindGlobalByCString(const char* text);
// Finds the global or makes it (newest first). A name beginning with "$" is an environment
// global and starts with the environment variable's text when there is one.
[[nodiscard]] bool QVVariableEnsureGlobal(QVNameRef name, QVVariable*& r_variable);
// The same, and the global then holds the value when one is given: a "$" global made here
// takes it instead of reading the environment (engine open already has every value).
[[nodiscard]] bool QVVariableEnsureGlobalWithValue(QVNameRef name, QVValueRef value,
                                                   QVVariable*& r_variable);
// Makes the global as the function above does, without looking for it first: for a caller
// that knows no global has the name caselessly.
[[nodiscard]] bool QVVariableAddGlobalWithValue(QVNameRef name, QVValueRef value,
                                                QVVariable*& r_variable);
// Deletes every global (engine close).
void QVVariableDeleteGlobals(void);
// The newest global; the others follow through next.
QVVariable* QVVariableGetFirstGlobal(void);

}  // extern "C"
