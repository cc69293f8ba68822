// The execution context: the record every run-time operation of the script language receives.
// It says in which object and handler a script runs, carries the text settings of the run
// (delimiters, number format, century cutoff, compare options and four flags), the position of
// the statement being run and the run status. Errors are raised through it, and it evaluates
// expressions to a wanted kind and converts values between forms.
#pragma once

#include <cmath>
#include <cstdint>

#include "engine/script/exec_value.h"
#include "engine/script/expression.h"
#include "engine/script/geometry.h"
#include "engine/script/object_handle.h"
#include "engine/script/variable.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "foundation/value.h"

class QVObject;
class QVObjectHandle;
class QVParameter;
class QVParentScriptUse;
class QVHandlerList;
class QVHandler;
class QVExpression;
class QVVariable;
class QVVariableReference;
class QVStatement;
class QVTextChunkIterator;
struct QVMarkedText;
struct QVChunkPart;
struct QVVariableChunk;
struct QVObjectChunk;

enum QVExecStatus : uint32_t {
    kQVExecStatusError = 0,
    kQVExecStatusNormal = 1,
    kQVExecStatusNextRepeat = 2,
    kQVExecStatusExitRepeat = 3,
    kQVExecStatusExitHandler = 4,
    kQVExecStatusExitSwitch = 5,
    kQVExecStatusExitAll = 6,
    kQVExecStatusReturnHandler = 7,
    kQVExecStatusPass = 8,
    kQVExecStatusPassAll = 9,
    kQVExecStatusNotHandled = 10,
    kQVExecStatusNotFound = 11,
};

// Bits of the compare options and of the flags.
enum : uint32_t {
    kQVExecCompareNormalizedBit = 0x01,
    kQVExecCompareCaselessBit = 0x02,
};
enum : uint8_t {
    kQVExecFlagConvertOctals = 0x01,
    kQVExecFlagWholeMatches = 0x02,
    kQVExecFlagUseSystemDate = 0x04,
    kQVExecFlagUseUnicode = 0x08,
    kQVExecFlagsDefined = 0x0F,
};

// The secure-mode categories: bit numbers of the set "Engine.SecurityCategories".
enum : uint32_t {
    kQVSecurityDisk = 1u << 0,
    kQVSecurityNetwork = 1u << 1,
    kQVSecurityProcess = 1u << 2,
    kQVSecurityRegistryRead = 1u << 3,
    kQVSecurityRegistryWrite = 1u << 4,
    kQVSecurityPrinting = 1u << 5,
    kQVSecurityPrivacy = 1u << 6,
    kQVSecurityAppleScript = 1u << 7,
    kQVSecurityDoAlternate = 1u << 8,
    kQVSecurityExternal = 1u << 9,
    kQVSecurityExtension = 1u << 10,
    kQVSecurityAll = 0x7FF,
};

// Execution errors raised here.
enum : uint32_t {
    kQVExecErrorBadPrintSetting = 438,
    kQVExecErrorBadKey = 620,
    kQVExecErrorDiskForbidden = 679,
    kQVExecErrorNetworkForbidden = 680,
    kQVExecErrorProcessForbidden = 681,
    kQVExecErrorPrintingForbidden = 684,
    kQVExecErrorPrivacyForbidden = 685,
    kQVExecErrorAppleScriptForbidden = 696,
    kQVExecErrorDoAlternateForbidden = 697,
    kQVExecErrorBadEnumValue = 855,
};

// A set or enumeration: its tags with a bit number (sets) or a value (enumerations).
struct QVExecEnumEntry {
    const char* tag;
    uint32_t value;
    uint8_t hidden;
};
struct QVExecEnumDescriptor {
    const char* name;
    uint32_t count;
    const QVExecEnumEntry* entries;
};

// The result modes of gQVResultMode.
enum : uint32_t {
    kQVResultModePlain = 0,
    kQVResultModeReturnValue = 1,  // handed to the caller as the called handler's value
    kQVResultModeReturnError = 2,  // the caller's value becomes empty, the result keeps it
};

// A number as an integer: half away from zero; out-of-range values saturate and a NaN gives 0,
// as numbers do.
inline int32_t QVExecRealToInteger(double real) {
    if (std::isnan(real)) return 0;
    double rounded = real < 0 ? std::trunc(real - 0.5) : std::trunc(real + 0.5);
    if (rounded <= double(INT32_MIN)) return INT32_MIN;
    if (rounded >= double(INT32_MAX)) return INT32_MAX;
    return int32_t(rounded);
}

class QVExecContext {
public:
    // The defaults: delimiters ",", tab, line feed and line feed (retained), number format 8, 6
    // and 0, century cutoff 35, compare options 3, no flags, status normal.
    QVExecContext();
    // The defaults for a handler of the object, as InitWithHandler on a new context leaves it.
    QVExecContext(QVObject* object, QVHandlerList* handler_list, QVHandler* handler);
    // The same for another handler of the caller's object, which takes the caller's handle.
    QVExecContext(const QVExecContext& caller, QVHandlerList* handler_list, QVHandler* handler);
    // A derived context: every field copied, the delimiters retained once more, the flags in
    // their four defined bits. Its status never flows back to the other on its own.
    QVExecContext(const QVExecContext& other);
    // Derived for another object: the object tag and the behaviour use are cleared.
    QVExecContext(const QVExecContext& other, QVObject* object);
    // Releases the delimiters.
    ~QVExecContext();
    QVExecContext& operator=(const QVExecContext&) = delete;

    // Back to the defaults, for a handler of the object.
    void InitWithHandler(QVObject* object, QVHandlerList* handler_list, QVHandler* handler);

    // ---- Fields -----------------------------------------------------------------------------

    uint32_t GetStatus() const { return status_; }
    void SetStatus(uint32_t status) { status_ = status; }
    // True for statuses 0, 10 and 11.
    [[nodiscard]] bool HasError() const {
        return status_ == kQVExecStatusError || status_ == kQVExecStatusNotHandled ||
               status_ == kQVExecStatusNotFound;
    }
    void IgnoreErrors() { status_ = kQVExecStatusNormal; }

    // The context holds a handle of its object: once the object is deleted (while a handler of
    // it still runs) the context has none.
    QVObject* GetObject() const { return object_ != nullptr ? object_->Get() : nullptr; }
    void SetObject(QVObject* object);
    // The object's live owner ("the owner of"), or none.
    static QVObject* GetOwnerObject(QVObject* object);
    // Not retained; none without an object.
    QVObjectHandle* GetObjectHandle() const { return object_; }
    uint32_t GetObjectTag() const { return object_tag_; }
    void SetObjectTag(uint32_t tag) { object_tag_ = tag; }
    QVParentScriptUse* GetBehaviourUse() const { return behaviour_use_; }
    void SetBehaviourUse(QVParentScriptUse* use) { behaviour_use_ = use; }
    QVHandlerList* GetHandlerList() const { return handler_list_; }
    void SetHandlerList(QVHandlerList* handler_list) { handler_list_ = handler_list; }
    QVHandler* GetHandler() const { return handler_; }
    void SetHandler(QVHandler* handler) { handler_ = handler; }

    // The delimiters belong to the context; the setters retain the new and release the old.
    QVStringRef GetItemDelimiter() const { return item_delimiter_; }
    QVStringRef GetColumnDelimiter() const { return column_delimiter_; }
    QVStringRef GetLineDelimiter() const { return line_delimiter_; }
    QVStringRef GetRowDelimiter() const { return row_delimiter_; }
    void SetItemDelimiter(QVStringRef delimiter);
    void SetColumnDelimiter(QVStringRef delimiter);
    void SetLineDelimiter(QVStringRef delimiter);
    void SetRowDelimiter(QVStringRef delimiter);

    int16_t GetNumberFormatWidth() const { return number_format_width_; }
    int16_t GetNumberFormatDecimals() const { return number_format_decimals_; }
    int16_t GetNumberFormatForcedDecimals() const { return number_format_forced_decimals_; }
    void SetNumberFormat(int16_t width, int16_t decimals, int16_t forced_decimals) {
        number_format_width_ = width;
        number_format_decimals_ = decimals;
        number_format_forced_decimals_ = forced_decimals;
    }
    uint16_t GetCenturyCutoff() const { return century_cutoff_; }
    void SetCenturyCutoff(uint16_t cutoff) { century_cutoff_ = cutoff; }

    uint16_t GetLine() const { return line_; }
    uint16_t GetColumn() const { return column_; }
    void SetLineAndColumn(uint16_t line, uint16_t column) {
        line_ = line;
        column_ = column;
    }

    QVStringCompareOption GetCompareOptions() const { return compare_options_; }
    void SetCompareOptions(QVStringCompareOption options) { compare_options_ = options; }
    // Keys of arrays match case-sensitively while the caseless bit is clear.
    [[nodiscard]] bool IsCaseSensitive() const {
        return (uint32_t(compare_options_) & kQVExecCompareCaselessBit) == 0;
    }
    uint8_t GetFlags() const { return flags_; }
    void SetFlags(uint8_t flags) { flags_ = flags & kQVExecFlagsDefined; }
    [[nodiscard]] bool GetConvertOctals() const { return (flags_ & kQVExecFlagConvertOctals) != 0; }

    // ---- Errors -----------------------------------------------------------------------------

    // Adds the code at the context's line and column (with the hint, which may be none) to
    // gQVExecErrors and sets status error.
    void Throw(uint32_t code, QVValueRef hint = nullptr);
    // Releases what a failed evaluation left and raises the code.
    void EvalExprFailed(uint32_t code, QVExecValue& x_value);
    void ThrowWithNumber(uint32_t code, uint32_t number);
    // Tab stops from a list of numbers: each a stop (one smaller than the stop before is a
    // width added to it), or with widths each added to the stop before, from 0. A number or
    // a stop past 65535 throws 453 and gives nothing. r_stops (QVMemoryAllocate, none for an
    // empty list) is the caller's.
    [[nodiscard]] bool ConvertTabList(const uint32_t* numbers, uint32_t count, bool widths,
                                      uint16_t*& r_stops, uint16_t& r_count);
    // Replaces the whole execution error text and freezes the list; status error.
    void ThrowText(QVStringRef text);
    // The statement boundary of the foundation's pending error: after a statement that failed
    // it becomes an entry at the statement's line and column (1 for running out of memory,
    // 241 with its message as hint for any other); after one that did not fail it is stale
    // and dropped. Either way none is pending afterwards.
    void SettlePendingError(uint32_t line, uint32_t column) {
        if (gQVPendingError != nullptr) SettleTheError(line, column);
    }

    // Each answers true when the category is allowed; otherwise it adds its error at line 0,
    // column 0, sets status error and answers false.
    [[nodiscard]] bool EnsureDiskAccessIsAllowed();
    [[nodiscard]] bool EnsureNetworkAccessIsAllowed();
    [[nodiscard]] bool EnsureProcessAccessIsAllowed();
    [[nodiscard]] bool EnsurePrintingIsAllowed();
    [[nodiscard]] bool EnsurePrivacyIsAllowed();
    [[nodiscard]] bool EnsureAppleScriptIsAllowed();
    // The content of a url, or the write into one. The engine serves "file:", "binfile:" and
    // "resfile:" (679 in secure mode), failures of the file going into "the result"; another
    // url goes to the scripts as "getURL" or "putURL", the value being the url result then;
    // a text that is no url leaves "invalid URL: ..." in the result. The value is always set
    // (empty when nothing was read); false when the context failed.
    [[nodiscard]] bool GetUrl(QVStringRef url, QVValueRef& r_value);
    [[nodiscard]] bool PutUrl(QVStringRef url, QVValueRef value);
    [[nodiscard]] bool EnsureDoAlternateIsAllowed();

    // ---- "it" and variables -----------------------------------------------------------------

    // The running handler's reference to its "it", or none without a handler.
    QVVariableReference* GetItVariable();
    // Replace the value of "it" (with the change notification); false without a handler.
    bool SetItToEmpty();
    bool SetItToValue(QVValueRef value);
    // Consumes the execution value.
    bool SetItToExecValue(QVExecValue& x_value);
    // A new variable-reference expression for the name, from the running handler or, without
    // one, the handler list; false when neither knows it. The caller owns the expression.
    [[nodiscard]] bool FindVariableReference(QVNameRef name, QVVariableReference*& r_reference);

    // ---- The result (each sets gQVResultMode to 0 unless said otherwise) --------------------

    void SetTheResultToEmpty();
    void SetTheResultToValue(QVValueRef value);
    void SetTheResultToCString(const char* text);
    void SetTheResultToStaticCString(const char* text);
    // The text was made with new char[]; it is freed.
    void SetTheResultToCStringAndFree(char* text);
    void SetTheResultToReal(double number);
    void SetTheResultToBool(bool flag);
    // Mode 1.
    void SetReturnValue(QVValueRef value);
    // Mode 2.
    void SetReturnError(QVValueRef value);

    // ---- Formatting with the context's settings ---------------------------------------------

    [[nodiscard]] bool FormatReal(double number, QVStringRef& r_string);
    // The text FormatReal gives a whole number, written into `text` with its terminator; -1 for
    // other numbers and when it does not fit in `room`.
    int FormatWholeInto(double number, char* text, size_t room) const;
    [[nodiscard]] bool FormatUnsignedInteger(uint32_t number, QVStringRef& r_string);
    [[nodiscard]] bool FormatInteger(int32_t number, QVStringRef& r_string);
    [[nodiscard]] bool FormatColor(const QVColor& color, QVStringRef& r_string);

    // ---- Evaluating expressions to a kind ---------------------------------------------------
    // Each evaluates, converts to the kind and, when either failed, raises the code on top of
    // the entries the nested operations added, answering false.

    // The execution value as evaluated. Inline, so that nested expressions take no frame of
    // their own on the native stack.
    [[nodiscard]] bool EvalExpr(QVExpression* expression, uint32_t code, QVExecValue& r_value) {
        r_value = QVExecValueEmpty();
        expression->Eval(*this, r_value);
        if (!HasError()) return true;
        EvalExprFailed(code, r_value);
        return false;
    }
    // r_storage is the storage of the wanted kind (a reference for kinds 1 to 7).
    [[nodiscard]] bool EvalExprAsKind(QVExpression* expression, uint32_t code, uint32_t kind,
                                      void* r_storage);
    // Also fails with the code when the value evaluated is a reference to an empty value.
    [[nodiscard]] bool EvalExprAsNonEmptyKind(QVExpression* expression, uint32_t code,
                                              uint32_t kind, void* r_storage);

    [[nodiscard]] bool EvalExprAsValueRef(QVExpression* expression, uint32_t code,
                                          QVValueRef& r_value);
    [[nodiscard]] bool EvalExprAsBooleanRef(QVExpression* expression, uint32_t code,
                                            QVBooleanRef& r_value);
    [[nodiscard]] bool EvalExprAsStringRef(QVExpression* expression, uint32_t code,
                                           QVStringRef& r_value);
    [[nodiscard]] bool EvalExprAsMutableStringRef(QVExpression* expression, uint32_t code,
                                                  QVStringRef& r_value);
    [[nodiscard]] bool EvalExprAsNameRef(QVExpression* expression, uint32_t code,
                                         QVNameRef& r_value);
    [[nodiscard]] bool EvalExprAsDataRef(QVExpression* expression, uint32_t code,
                                         QVDataRef& r_value);
    [[nodiscard]] bool EvalExprAsArrayRef(QVExpression* expression, uint32_t code,
                                          QVArrayRef& r_value);
    // Never fails: a failure adds no entry of its own, sets the status back to normal and
    // gives kQVEmptyArray.
    [[nodiscard]] bool EvalExprAsArrayRefOrEmpty(QVExpression* expression, uint32_t code,
                                                 QVArrayRef& r_value);
    [[nodiscard]] bool EvalExprAsNumberRef(QVExpression* expression, uint32_t code,
                                           QVNumberRef& r_value);
    [[nodiscard]] bool EvalExprAsUInt(QVExpression* expression, uint32_t code, uint32_t& r_value);
    [[nodiscard]] bool EvalExprAsNonEmptyUInt(QVExpression* expression, uint32_t code,
                                              uint32_t& r_value);
    [[nodiscard]] bool EvalExprAsInt(QVExpression* expression, uint32_t code, int32_t& r_value);
    [[nodiscard]] bool EvalExprAsNonEmptyInt(QVExpression* expression, uint32_t code,
                                             int32_t& r_value);
    [[nodiscard]] bool EvalExprAsBool(QVExpression* expression, uint32_t code, bool& r_value);
    // True exactly for the text "true" under compare option 3; any other text is false.
    [[nodiscard]] bool EvalExprAsBoolNonStrict(QVExpression* expression, uint32_t code,
                                               bool& r_value);
    [[nodiscard]] bool EvalExprAsDouble(QVExpression* expression, uint32_t code, double& r_value);
    [[nodiscard]] bool EvalExprAsChar(QVExpression* expression, uint32_t code, char& r_value);
    [[nodiscard]] bool EvalExprAsPoint(QVExpression* expression, uint32_t code, QVPoint& r_value);
    [[nodiscard]] bool EvalExprAsColor(QVExpression* expression, uint32_t code, QVColor& r_value);
    [[nodiscard]] bool EvalExprAsRectangle(QVExpression* expression, uint32_t code,
                                           QVRectangle& r_value);

    // Without an expression: the default (retained), or none for the Nullable forms.
    [[nodiscard]] bool EvalOptionalExprAsValueRef(QVExpression* expression,
                                                  QVValueRef default_value, uint32_t code,
                                                  QVValueRef& r_value);
    [[nodiscard]] bool EvalOptionalExprAsBooleanRef(QVExpression* expression,
                                                    QVBooleanRef default_value, uint32_t code,
                                                    QVBooleanRef& r_value);
    [[nodiscard]] bool EvalOptionalExprAsStringRef(QVExpression* expression,
                                                   QVStringRef default_value, uint32_t code,
                                                   QVStringRef& r_value);
    [[nodiscard]] bool EvalOptionalExprAsNullableStringRef(QVExpression* expression, uint32_t code,
                                                           QVStringRef& r_value);
    [[nodiscard]] bool EvalOptionalExprAsNameRef(QVExpression* expression, QVNameRef default_value,
                                                 uint32_t code, QVNameRef& r_value);
    [[nodiscard]] bool EvalOptionalExprAsNullableNameRef(QVExpression* expression, uint32_t code,
                                                         QVNameRef& r_value);
    [[nodiscard]] bool EvalOptionalExprAsDataRef(QVExpression* expression, QVDataRef default_value,
                                                 uint32_t code, QVDataRef& r_value);
    [[nodiscard]] bool EvalOptionalExprAsNullableDataRef(QVExpression* expression, uint32_t code,
                                                         QVDataRef& r_value);
    [[nodiscard]] bool EvalOptionalExprAsArrayRef(QVExpression* expression,
                                                  QVArrayRef default_value, uint32_t code,
                                                  QVArrayRef& r_value);
    [[nodiscard]] bool EvalOptionalExprAsNullableArrayRef(QVExpression* expression, uint32_t code,
                                                          QVArrayRef& r_value);
    [[nodiscard]] bool EvalOptionalExprAsNumberRef(QVExpression* expression,
                                                   QVNumberRef default_value, uint32_t code,
                                                   QVNumberRef& r_value);
    [[nodiscard]] bool EvalOptionalExprAsUInt(QVExpression* expression, uint32_t default_value,
                                              uint32_t code, uint32_t& r_value);
    [[nodiscard]] bool EvalOptionalExprAsInt(QVExpression* expression, int32_t default_value,
                                             uint32_t code, int32_t& r_value);
    [[nodiscard]] bool EvalOptionalExprAsBool(QVExpression* expression, bool default_value,
                                              uint32_t code, bool& r_value);
    [[nodiscard]] bool EvalOptionalExprAsDouble(QVExpression* expression, double default_value,
                                                uint32_t code, double& r_value);
    [[nodiscard]] bool EvalOptionalExprAsChar(QVExpression* expression, char default_value,
                                              uint32_t code, char& r_value);
    // With an expression the value goes to r_storage and r_value points at it; without one
    // r_value points at the default (which may be none).
    [[nodiscard]] bool EvalOptionalExprAsPoint(QVExpression* expression, QVPoint* default_value,
                                               uint32_t code, QVPoint& r_storage,
                                               QVPoint*& r_value);
    [[nodiscard]] bool EvalOptionalExprAsColorStrict(QVExpression* expression,
                                                     QVColor* default_value, uint32_t code,
                                                     QVColor& r_storage, QVColor*& r_value);
    // A failure sets the status back to normal and r_value to none.
    [[nodiscard]] bool EvalOptionalExprAsColor(QVExpression* expression, QVColor* default_value,
                                               uint32_t code, QVColor& r_storage,
                                               QVColor*& r_value);
    [[nodiscard]] bool EvalOptionalExprAsRectangle(QVExpression* expression,
                                                   QVRectangle* default_value, uint32_t code,
                                                   QVRectangle& r_storage, QVRectangle*& r_value);

    // With the debugger's second chance: a failure is offered to the debugger (when it takes
    // errors) at the statement's line and column and the operation runs again while the
    // debugger handles it; the code is raised when trying stops.
    [[nodiscard]] bool EvalExprAsValueRefWithDebugRetry(QVExpression* expression, uint16_t line,
                                                        uint16_t column, uint32_t code,
                                                        QVValueRef& r_value);
    [[nodiscard]] bool EvalParameterWithDebugRetry(QVParameter* parameter, uint16_t line,
                                                   uint16_t column, uint32_t code,
                                                   QVExecValue& r_value);
    [[nodiscard]] bool EvalExprAsDoubleWithDebugRetry(QVExpression* expression, uint16_t line,
                                                      uint16_t column, uint32_t code,
                                                      double& r_value);
    [[nodiscard]] bool EvalExprAsBoolNonStrictWithDebugRetry(QVExpression* expression,
                                                             uint16_t line, uint16_t column,
                                                             uint32_t code, bool& r_value);
    // Puts the execution value (consumed) into the container the expression designates.
    [[nodiscard]] bool PutIntoContainerWithDebugRetry(QVExpression* expression,
                                                      QVExecValue& x_value, uint16_t line,
                                                      uint16_t column, uint32_t code);

    // ---- Typed fetch of array elements (no error entries, except the enumeration's) ---------

    [[nodiscard]] bool CopyElementAsBoolean(QVArrayRef array, QVNameRef key, bool case_sensitive,
                                            QVBooleanRef& r_value);
    [[nodiscard]] bool CopyElementAsString(QVArrayRef array, QVNameRef key, bool case_sensitive,
                                           QVStringRef& r_value);
    [[nodiscard]] bool CopyElementAsNumber(QVArrayRef array, QVNameRef key, bool case_sensitive,
                                           QVNumberRef& r_value);
    [[nodiscard]] bool CopyElementAsInteger(QVArrayRef array, QVNameRef key, bool case_sensitive,
                                            int32_t& r_value);
    [[nodiscard]] bool CopyElementAsUnsignedInteger(QVArrayRef array, QVNameRef key,
                                                    bool case_sensitive, uint32_t& r_value);
    [[nodiscard]] bool CopyElementAsReal(QVArrayRef array, QVNameRef key, bool case_sensitive,
                                         double& r_value);
    [[nodiscard]] bool CopyElementAsArray(QVArrayRef array, QVNameRef key, bool case_sensitive,
                                          QVArrayRef& r_value);
    // The text split at line feeds into the keys 1, 2, ...
    [[nodiscard]] bool CopyElementAsLines(QVArrayRef array, QVNameRef key, bool case_sensitive,
                                          QVArrayRef& r_value);
    [[nodiscard]] bool CopyElementAsResolvedPath(QVArrayRef array, QVNameRef key,
                                                 bool case_sensitive, QVStringRef& r_value);
    [[nodiscard]] bool CopyElementAsResolvedPathLines(QVArrayRef array, QVNameRef key,
                                                      bool case_sensitive, QVArrayRef& r_value);
    [[nodiscard]] bool CopyElementAsEnum(QVArrayRef array, QVNameRef key, bool case_sensitive,
                                         const QVExecEnumDescriptor& descriptor, uint32_t& r_value);
    // An absent key gives kQVFalse, kQVEmptyString or kQVEmptyArray.
    [[nodiscard]] bool CopyOptionalElementAsBoolean(QVArrayRef array, QVNameRef key,
                                                    bool case_sensitive, QVBooleanRef& r_value);
    [[nodiscard]] bool CopyOptionalElementAsString(QVArrayRef array, QVNameRef key,
                                                   bool case_sensitive, QVStringRef& r_value);
    [[nodiscard]] bool CopyOptionalElementAsLines(QVArrayRef array, QVNameRef key,
                                                  bool case_sensitive, QVArrayRef& r_value);
    [[nodiscard]] bool CopyOptionalElementAsResolvedPath(QVArrayRef array, QVNameRef key,
                                                         bool case_sensitive, QVStringRef& r_value);
    [[nodiscard]] bool CopyOptionalElementAsResolvedPathLines(QVArrayRef array, QVNameRef key,
                                                              bool case_sensitive,
                                                              QVArrayRef& r_value);
    [[nodiscard]] bool CopyOptionalElementAsArray(QVArrayRef array, QVNameRef key,
                                                  bool case_sensitive, QVArrayRef& r_value);

    // ---- Conversions of a value (the input is not consumed; no error entries) ---------------

    [[nodiscard]] bool ConvertToBoolean(QVValueRef value, QVBooleanRef& r_boolean);
    [[nodiscard]] bool ConvertToString(QVValueRef value, QVStringRef& r_string);
    [[nodiscard]] bool ConvertToStringAlias(QVValueRef value, QVStringRef& r_string) {
        return ConvertToString(value, r_string);
    }
    [[nodiscard]] bool ConvertToData(QVValueRef value, QVDataRef& r_data);
    [[nodiscard]] bool ConvertToName(QVValueRef value, QVNameRef& r_name);
    [[nodiscard]] bool ConvertToNumber(QVValueRef value, QVNumberRef& r_number);
    [[nodiscard]] bool ConvertToArray(QVValueRef value, bool strict, QVArrayRef& r_array);
    [[nodiscard]] bool ConvertToBool(QVValueRef value, bool& r_bool);
    [[nodiscard]] bool ConvertToInteger(QVValueRef value, int32_t& r_integer);
    [[nodiscard]] bool ConvertToUnsignedInteger(QVValueRef value, uint32_t& r_integer);
    [[nodiscard]] bool ConvertToReal(QVValueRef value, double& r_real);
    [[nodiscard]] bool ConvertToChar(QVValueRef value, char& r_char);
    [[nodiscard]] bool ConvertToPoint(QVValueRef value, QVPoint& r_point);
    [[nodiscard]] bool ConvertToRectangle(QVValueRef value, QVRectangle& r_rectangle);
    [[nodiscard]] bool ConvertToColor(QVValueRef value, QVColor& r_color);
    [[nodiscard]] bool ConvertToMutableString(QVValueRef value, QVStringRef& r_string);

    // Always true; r_converted tells whether the conversion worked. The rectangle keeps
    // differences below 1.
    [[nodiscard]] bool TryToConvertToUnsignedInteger(QVValueRef value, bool& r_converted,
                                                     uint32_t& r_integer);
    [[nodiscard]] bool TryToConvertToReal(QVValueRef value, bool& r_converted, double& r_real);
    [[nodiscard]] bool TryToConvertToPoint(QVValueRef value, bool& r_converted, QVPoint& r_point);
    [[nodiscard]] bool TryToConvertToColor(QVValueRef value, bool& r_converted, QVColor& r_color);
    [[nodiscard]] bool TryToConvertToRectangle(QVValueRef value, bool& r_converted,
                                               QVRectangle& r_rectangle);

    // ---- Conversions of execution values (status error on failure, no entry) ----------------
    // Each consumes its source: afterwards the source is empty.

    // In place, for arithmetic that also works on arrays: a double (kind 11) or an array.
    [[nodiscard]] bool ConvertToNumberOrArray(QVExecValue& x_value) {
        // Nearly every operand is a number or an array already.
        if (x_value.kind == kQVExecValueKindDouble || x_value.kind == kQVExecValueKindArrayRef)
            return true;
        return ConvertOtherToNumberOrArray(x_value);
    }
    [[nodiscard]] bool ConvertOtherToNumberOrArray(QVExecValue& x_value);
    [[nodiscard]] bool ExecValueToValueRef(QVExecValue& x_source, QVValueRef& r_value);
    // Consumes the value reference.
    [[nodiscard]] bool ValueRefToExecValue(QVValueRef value, uint32_t kind, void* r_storage);
    [[nodiscard]] bool ConvertExecValue(QVExecValue& x_source, uint32_t kind, void* r_storage);
    // Between kinds 8, 9, 11 and 12.
    [[nodiscard]] bool ConvertNumericExecValue(const QVExecValue& source, uint32_t kind,
                                               void* r_storage);
    [[nodiscard]] bool ConvertStringToNumericExecValue(QVStringRef string, uint32_t kind,
                                                       void* r_storage);

    // Sets and enumerations.
    [[nodiscard]] bool ParseSetValue(const QVExecEnumDescriptor& descriptor, QVExecValue& x_value,
                                     uint32_t& r_bits);
    // Raises error 855 when no entry matches.
    [[nodiscard]] bool ParseEnumValue(const QVExecEnumDescriptor& descriptor, QVExecValue& x_value,
                                      uint32_t& r_value);

    // ---- Statement runners and control structures (engine/exec/statement_runner.cpp) -------
    // Each leaves its outcome in the context's status.

    // Runs the statements in order, each at its own position, and answers the first status
    // other than normal; a failing statement adds the code at its position and answers 0 (1
    // when the exit-all flag is set). The context's status is left normal.
    [[nodiscard]] uint32_t RunStatementList(QVStatement* list, uint32_t code);
    void ExecIf(QVExpression* condition, QVStatement* then_list, QVStatement* else_list,
                uint16_t line, uint16_t column);
    // The block an if chose, run as RunStatementList runs it with the status left in the
    // context: ExecIf ends in it, so a handler call in the block nests only through its frame.
    [[gnu::noinline]] void RunIfBlock(QVStatement* list);
    // The condition of an if, retried with the debugger: 1 true, 0 false, -1 failed.
    [[gnu::noinline]] int32_t IfCondition(QVExpression* condition, uint16_t line, uint16_t column);
    // IfCondition after a first evaluation of the condition failed (its value released).
    [[gnu::noinline]] int32_t IfConditionFailed(QVExpression* condition, uint16_t line,
                                                uint16_t column);
    // The truth of an if's evaluated condition, which it consumes: true exactly for true and
    // for the text "true".
    [[nodiscard]] bool TruthOfCondition(QVExecValue& x_value);
    // One pass of a loop body and the checks after it; r_stop tells the loop to end with the
    // status left in the context.
    void RunLoopBody(QVStatement* body, uint16_t line, uint16_t column, bool& r_stop);
    void ExecRepeatCount(QVExpression* count, QVStatement* body, uint16_t line, uint16_t column);
    void ExecRepeatForever(QVStatement* body, uint16_t line, uint16_t column);
    void ExecRepeatUntil(QVExpression* condition, QVStatement* body, uint16_t line,
                         uint16_t column);
    void ExecRepeatWhile(QVExpression* condition, QVStatement* body, uint16_t line,
                         uint16_t column);
    // The step is 1.0 or -1.0 unless a step expression is given.
    void ExecRepeatWith(QVVariableReference* variable, QVExpression* start, QVExpression* finish,
                        QVExpression* step_expression, double step, QVStatement* body,
                        uint16_t line, uint16_t column);
    // The each-kind is an id of the repeat-for-each unit table.
    void ExecRepeatForEach(uint32_t each_kind, QVVariableReference* variable,
                           QVExpression* collection, QVStatement* body, uint16_t line,
                           uint16_t column);
    // The case at index i starts at statement case_indices[i]; a default index of -1 is none.
    void ExecSwitch(QVExpression* switch_expression, QVExpression* const* cases,
                    uint16_t case_count, int16_t default_index, const uint16_t* case_indices,
                    QVStatement* statements, uint16_t line, uint16_t column);
    void ExecTry(QVStatement* try_list, QVStatement* catch_list, QVStatement* finally_list,
                 QVVariableReference* catch_variable, uint16_t line, uint16_t column);

    // ---- Waiting and libraries (engine/exec/message_sending.cpp) ------------------------------
    // The duration in the unit (129 milliseconds, 192 seconds, 237 ticks; 0: none was given, a
    // bare wait for the first event of at most 60 seconds). 624 when the engine quits or aborts.
    void WaitFor(double duration, uint16_t unit, bool with_messages);
    // Until the condition is true, or while it is, tested every quarter second and after each
    // event; 625 when it does not evaluate.
    void WaitUntil(QVExpression* condition, bool with_messages);
    void WaitWhile(QVExpression* condition, bool with_messages);
    // The stack goes to the end of the library stacks and receives "libraryStack".
    void StartUsingStack(QVObject* stack);

    // ---- The tool (engine/objects/dispatcher_input.cpp) --------------------------------------
    // The tool of the number, or with 0 of the name's first three letters; 61 when none
    // matches. A new tool is announced to the stacks and with "newTool" to the object.
    void ChooseTool(QVStringRef name, uint32_t number);

    // ---- Text chunk ranges (engine/script/chunk_range.cpp) ----------------------------------
    // Chunk kinds 61 line to 71 byte; ordinals 11 to 21, 24 and 25. Each reads the context's
    // line and item delimiters and compare options. Marks hold absolute offsets into their
    // text; each call narrows the mark to the chunk inside it.

    // The chunks skip .. skip + count - 1 (from 0) of the range: start and finish, and the
    // number of line or item delimiters missing before them. With take_delimiter (and no
    // more_follows) the range takes the chunk's delimiter too, as a delete does.
    void MarkTextChunkInRange(QVStringRef text, QVRange range, uint32_t kind, uint32_t skip,
                              uint32_t count, bool take_delimiter, bool more_follows,
                              uint32_t& r_start, uint32_t& r_finish, uint32_t& r_missing);
    // Chunks first .. last (from 1; negative ones count from the end).
    [[nodiscard]] bool MarkTextChunkByRange(uint32_t kind, int32_t first, int32_t last,
                                            bool add_delimiters, bool take_delimiter,
                                            bool more_follows, QVMarkedText& x_mark);
    [[nodiscard]] bool MarkTextChunkByOrdinal(uint32_t kind, uint32_t ordinal, bool add_delimiters,
                                              bool take_delimiter, bool more_follows,
                                              QVMarkedText& x_mark);
    // A string mark is first turned into data.
    [[nodiscard]] bool MarkBytesByRange(int32_t first, int32_t last, QVMarkedText& x_mark);
    [[nodiscard]] bool MarkBytesByOrdinal(uint32_t ordinal, QVMarkedText& x_mark);
    // Lines and items with bounds of 0 or more, by the delimited region of the string layer.
    [[nodiscard]] bool MarkDelimitedRange(uint32_t kind, int32_t first, int32_t last,
                                          QVMarkedText& x_mark);
    // The part's range (forms 28 and 29) or ordinal, with both flags off, as evaluating does.
    [[nodiscard]] bool MarkTextChunkForEval(const QVChunkPart& part, QVMarkedText& x_mark);
    // The 0-based index and the count (0 or 1) an ordinal names among the chunks of the text
    // (a string or data) inside the range, or the whole text. Other ordinals raise 810.
    [[nodiscard]] bool ResolveTextOrdinal(uint32_t kind, uint32_t ordinal, QVValueRef text,
                                          const QVRange* range, uint32_t& r_index,
                                          uint32_t& r_count);
    // Lines and items: count delimiters inserted at the mark's finish.
    [[nodiscard]] bool InsertMissingDelimiters(uint32_t kind, uint32_t count, QVMarkedText& x_mark);
    uint32_t CountTextChunks(uint32_t kind, QVStringRef string);
    uint32_t CountTextChunksInRange(uint32_t kind, QVStringRef string, QVRange range);
    [[nodiscard]] bool CopyMarkedString(const QVMarkedText& mark, QVStringRef& r_string);
    [[nodiscard]] bool CopyMarkedData(const QVMarkedText& mark, QVDataRef& r_data);
    // Iterators with the context's settings (delete them when done); none when memory runs
    // out or for a kind without text chunks.
    QVTextChunkIterator* CreateTextChunkIterator(QVStringRef string, uint32_t kind);
    QVTextChunkIterator* CreateTextChunkIteratorInRange(QVStringRef string, QVRange range,
                                                        uint32_t kind);
    // Gives the iterator the context's current compare options and line or item delimiter,
    // then advances it.
    [[nodiscard]] bool TextChunkIteratorNext(QVTextChunkIterator& iterator);

    // ---- Chunks of variables (engine/script/chunk_variables.cpp) -----------------------------

    // The variable's current text (or data), marked whole.
    [[nodiscard]] bool FetchVariableText(QVVariableReference* variable, bool as_data,
                                         QVMarkedText& r_mark);
    // Preposition 7 replaces the marked range, 1 inserts at its finish, 4 at its start; the
    // delimiters marking added go in first. The value is consumed.
    bool PutIntoVariableChunk(QVExecValue& x_value, uint32_t preposition, QVVariableChunk& x_chunk);
    // Removes the marked range from the variable.
    [[nodiscard]] bool DeleteVariableChunk(QVVariableChunk& x_chunk);
    // A button, image or clip: "into" the whole object sets its text; otherwise its text (the
    // mark's, delimiters added included) gets the marked range replaced or the value inserted
    // and is stored back. The value is consumed; 85 when the text cannot be stored.
    [[nodiscard]] bool PutIntoObjectText(QVExecValue& x_value, uint32_t preposition,
                                         QVObjectChunk& x_chunk);
    // A field: "into" the whole field sets its text (its unicodetext for data); otherwise the
    // range is replaced in the field's text in place, after the delimiters the mark added, so
    // the styles around it stay. Data is UTF-16 in host order. 85 when the field refuses.
    [[nodiscard]] bool PutIntoFieldChunk(QVExecValue& x_value, uint32_t preposition, bool as_data,
                                         QVObjectChunk& x_chunk);

    // ---- Evaluating script text -------------------------------------------------------------

    [[nodiscard]] bool EvalExpressionText(QVStringRef text, QVValueRef& r_value);
    [[nodiscard]] bool EvalExpressionTextToExecValue(QVStringRef text, QVExecValue& r_value);
    // Parses the text as statements and runs them; the errors it adds itself carry the line
    // and column of the statement that asked.
    void DoStatementsText(QVStringRef text, uint16_t line, uint16_t column);

    // ---- Debugger reports -------------------------------------------------------------------

    // The debugger's side lives in engine/script/debugger.cpp.
    // Sends the message to the context's object and, when it was handled, waits until the
    // debugger lets the script go on; the send status.
    [[nodiscard]] uint32_t SendDebuggerMessage(QVNameRef message, QVParameter* parameters);
    // The handler's name, line, column and info (with an error code: the error list's text)
    // as parameters, the context recorded on the debug context stack for the send.
    [[nodiscard]] uint32_t SendTraceMessage(QVNameRef message, uint16_t line, uint16_t column,
                                            uint32_t code, QVStringRef info);
    // "traceBreak" now (the breakpoint command).
    void BreakToDebugger(uint16_t line, uint16_t column);
    // True when the debugger handled the error.
    [[nodiscard]] bool ReportErrorToDebugger(uint16_t line, uint16_t column, uint32_t code);
    // The debugger's check before a statement: "trace" while tracing, "traceBreak" at a
    // breakpoint of the line.
    void CheckTraceAndBreakpoints(uint16_t line, uint16_t column);
    void ReportWatchedVariable(QVNameRef name, QVValueRef value);
    void ReportMessageBoxChange(QVStringRef text);
    // Replace the lists from their text forms; false only when memory runs out.
    [[nodiscard]] bool SetBreakpoints(QVStringRef text);
    [[nodiscard]] bool SetWatchedVariables(QVStringRef text);

private:
    void SettleTheError(uint32_t line, uint32_t column);
    void SetDefaults();
    void RetainDelimiters();
    void ReleaseDelimiters();
    [[nodiscard]] bool EnsureAllowed(bool (*check)(uint16_t line, uint16_t column));
    [[nodiscard]] bool EvalAndConvert(QVExpression* expression, uint32_t kind, void* r_storage);
    [[nodiscard]] bool FetchElement(QVArrayRef array, QVNameRef key, bool case_sensitive,
                                    QVValueRef& r_value);
    [[nodiscard]] bool ConvertElementToLines(QVValueRef element, QVArrayRef& r_lines);
    [[nodiscard]] bool ConvertElementToResolvedPathLines(QVValueRef element, QVArrayRef& r_lines);
    [[nodiscard]] bool ConvertElementToResolvedPath(QVValueRef element, QVStringRef& r_path);
    [[nodiscard]] bool ConvertTextToNumber(QVStringRef text, QVNumberRef& r_number);
    [[nodiscard]] bool ConvertTextToReal(QVStringRef text, double& r_real);
    [[nodiscard]] bool EvalOptionalReference(QVExpression* expression, QVValueRef default_value,
                                             uint32_t code, uint32_t kind, void* r_storage);

    uint32_t status_;
    QVObjectHandle* object_;  // retained
    uint32_t object_tag_;
    QVParentScriptUse* behaviour_use_;
    QVHandlerList* handler_list_;
    QVHandler* handler_;
    QVStringRef item_delimiter_;
    QVStringRef column_delimiter_;
    QVStringRef line_delimiter_;
    QVStringRef row_delimiter_;
    int16_t number_format_width_;
    int16_t number_format_decimals_;
    int16_t number_format_forced_decimals_;
    uint16_t century_cutoff_;
    uint16_t line_;
    uint16_t column_;
    QVStringCompareOption compare_options_;
    uint8_t flags_;
    // Set once a delimiter may be other than its default, which holds no reference: nearly
    // every context ends with none to release.
    bool own_delimiters_;
};

// Inline: every handler call makes a context with these and takes it down.

inline void QVExecContext::SetDefaults() {
    status_ = kQVExecStatusNormal;
    object_tag_ = 0;
    behaviour_use_ = nullptr;
    handler_list_ = nullptr;
    handler_ = nullptr;
    // The defaults are held without a reference.
    item_delimiter_ = kQVCommaString;
    column_delimiter_ = kQVTabString;
    line_delimiter_ = kQVLineEndString;
    row_delimiter_ = kQVLineEndString;
    number_format_width_ = 8;
    number_format_decimals_ = 6;
    number_format_forced_decimals_ = 0;
    century_cutoff_ = 35;
    line_ = 0;
    column_ = 0;
    compare_options_ = kQVStringCompareCaselessNormalized;
    flags_ = 0;
    own_delimiters_ = false;
}

inline QVExecContext::QVExecContext(const QVExecContext& caller, QVHandlerList* handler_list,
                                    QVHandler* handler)
    : object_(caller.object_) {
    if (object_ != nullptr) object_->Retain();
    SetDefaults();
    handler_list_ = handler_list;
    handler_ = handler;
}

inline QVExecContext::~QVExecContext() {
    if (own_delimiters_) ReleaseDelimiters();
    if (object_ != nullptr) object_->Release();
}

// A value that is null, or an empty string, name, data, array or string list.
[[nodiscard]] bool QVExecValueRefIsEmpty(QVValueRef value);

extern "C" {

// The variable that holds "the result", made when the engine opens, and its mode.
extern QVVariable* gQVResultVariable;
extern uint32_t gQVResultMode;
// The context of the innermost running handler; message sending saves, sets and restores it.
extern QVExecContext* gQVCurrentExecContext;

extern const QVExecEnumDescriptor kQVSecurityCategoriesDescriptor;

// A retained handle of the current context's object, or none (also once it was deleted).
QVObjectHandle* QVExecGetCurrentObjectHandle(void);

// C-text conveniences over the path services. The first three hand over a new char[] text.
char* QVFolderGetCurrentCString(void);
char* QVPathResolveCString(const char* path);
[[nodiscard]] bool QVPathExistsCString(const char* path, bool is_file);
// Kept in one engine-wide buffer that the next call replaces; none on failure.
const char* QVTempFileNameCString(void);

// A string of the tags whose bits are set, joined by commas in descriptor order (kind 3).
[[nodiscard]] bool QVExecFormatSetValue(const QVExecEnumDescriptor& descriptor, uint32_t bits,
                                        QVExecValue& r_value);
// The tag of the first entry with the value (kind 3); false, leaving r_value, when none has it.
[[nodiscard]] bool QVExecFormatEnumValue(const QVExecEnumDescriptor& descriptor, uint32_t value,
                                         QVExecValue& r_value);

}  // extern "C"

// Every call clears the result and every return of a number sets it: both stay inline.
inline void QVExecContext::SetTheResultToEmpty() {
    gQVResultMode = kQVResultModePlain;
    if (gQVResultVariable != nullptr) gQVResultVariable->ClearValue();
}

inline void QVExecContext::SetTheResultToReal(double number) {
    gQVResultMode = kQVResultModePlain;
    if (gQVResultVariable != nullptr) gQVResultVariable->SetReal(number);
}

// Makes a context the current one for a scope and puts the outer one back when the scope ends,
// however it ends.
class QVCurrentExecContextScope {
public:
    explicit QVCurrentExecContextScope(QVExecContext* context) : m_outer(gQVCurrentExecContext) {
        gQVCurrentExecContext = context;
    }
    QVCurrentExecContextScope(const QVCurrentExecContextScope&) = delete;
    QVCurrentExecContextScope& operator=(const QVCurrentExecContextScope&) = delete;
    ~QVCurrentExecContextScope() { gQVCurrentExecContext = m_outer; }

private:
    QVExecContext* m_outer;
};
