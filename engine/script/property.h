// Property references: the expression node of *the itemDelimiter*, *the textFont of field 1*,
// *the long name of me*, *the number of lines of x*, *the uCount of this stack* and *the long
// date*. One node covers a global property, a property of an object or text chunk (through a
// target chunk), a custom property, a count of chunks or objects, and a built-in function
// modified by an adjective. Unlike other expressions it can also be assigned.
#pragma once

#include <cstdint>

#include "engine/script/expression.h"
#include "foundation/value.h"

class QVChunk;
class QVTokenizer;
class QVExecContext;
class QVVariableReference;
struct QVExecValue;

// Property ids the node gives a meaning of its own.
enum : uint32_t {
    kQVPropertyShort = 1,
    kQVPropertyAbbreviated = 2,
    kQVPropertyLong = 3,
    kQVPropertyInternet = 4,
    kQVPropertyEffective = 5,
    kQVPropertyEnglish = 6,
    kQVPropertySystem = 7,
    kQVPropertyWorking = 8,
    kQVPropertyFolder = 43,
    kQVPropertyName = 217,
    kQVPropertyId = 221,
    kQVPropertyNumber = 226,
    kQVPropertyOwner = 357,
    kQVPropertyCustom = 361,
    kQVPropertyNamedByVariable = 362,
    kQVPropertyMark = 403,
    kQVPropertyEngineFolder = 625,
    kQVPropertyHomeFolder = 629,
    kQVPropertyUrl = 662,
    // Added to an adjective by "english" or "working", and by "system".
    kQVPropertyEnglishOffset = 1000,
    kQVPropertySystemOffset = 2000,
    // "the working screenRects".
    kQVPropertyScreenRects = 1003,
};

// Parse errors of property references.
enum : uint32_t {
    kQVParseErrorPropertyBadAdjective = 122,
    kQVParseErrorPropertyFunctionAdjective = 144,
    kQVParseErrorPropertyNoFunction = 145,
    kQVParseErrorPropertyNothingAfterAdjective = 146,
    kQVParseErrorPropertyBadTarget = 290,
    kQVParseErrorPropertyBadKey = 291,
    kQVParseErrorPropertyNoAdjective = 292,
    kQVParseErrorPropertyCountNoTarget = 293,
    kQVParseErrorPropertyCountNoPlural = 294,
    kQVParseErrorPropertyNoToken = 295,
    kQVParseErrorPropertyNotProperty = 296,
    kQVParseErrorPropertyNoVariable = 297,
    kQVParseErrorPropertyCountTextWithoutOf = 298,
};

// Execution errors of property references.
enum : uint32_t {
    kQVExecErrorPropertyName = 422,
    kQVExecErrorPropertyNoSetter = 448,
    kQVExecErrorPropertySet = 449,
    kQVExecErrorPropertyGet = 456,
};

class QVProperty : public QVExpression {
public:
    QVProperty() = default;
    // Frees the key, the custom name, the variable and the target.
    ~QVProperty() override;

    // With `the` set, "the" was read before (or the statement reads the reference as if it
    // had been): a custom property and the chunk word url are allowed then. 1 or 0; the
    // errors go to the parse-error list (a custom name without "of" fails adding none).
    [[nodiscard]] uint32_t Parse(QVTokenizer& tokenizer, bool the) override;
    void Eval(QVExecContext& context, QVExecValue& r_value) override;
    // Assigns the value (consumed). A failure leaves the status at error or not handled.
    void Set(QVExecContext& context, QVExecValue& x_value);
    // A property word with no "of" after it stands for the variable of that name, which
    // is then also the node's container (so it can be passed by reference).
    [[nodiscard]] bool EvalContainer(QVExecContext& context, QVContainer& r_container) override;
    QVVariableReference* GetRootVariable() override;

    // The property id, the custom name (retained, or none) and the key name (retained, or
    // none) the node names when it runs: a custom property, or a property named by the text
    // of a variable ("textFont", "uSet[uKey]"). Raises 422 when a key or name fails.
    [[nodiscard]] bool ResolveName(QVExecContext& context, uint32_t& r_property_id,
                                   QVNameRef& r_custom_name, QVNameRef& r_key);

    // The cases of reading and assigning.
    void GetGlobal(QVExecContext& context, QVExecValue& r_value);
    void SetGlobal(QVExecContext& context, QVExecValue& x_value);
    void GetOfChunk(QVExecContext& context, QVExecValue& r_value);
    void SetOfChunk(QVExecContext& context, QVExecValue& x_value);
    void EvalCount(QVExecContext& context, QVExecValue& r_value);
    void EvalModifiedFunction(QVExecContext& context, QVExecValue& r_value);

    uint32_t GetPropertyId() const { return property_id_; }
    uint32_t GetCountKind() const { return count_kind_; }
    uint32_t GetCountOuterKind() const { return count_outer_kind_; }
    uint16_t GetFunctionId() const { return function_id_; }
    [[nodiscard]] bool IsEffective() const { return effective_ != 0; }
    QVChunk* GetTarget() const;
    QVVariableReference* GetVariable() const { return variable_; }
    QVNameRef GetCustomName() const { return custom_name_; }
    QVExpression* GetKey() const { return key_; }

private:
    friend class QVPropertyParser;

    // Raises 422 for a key that is no name; none when there is no key.
    [[nodiscard]] bool EvalKey(QVExecContext& context, QVNameRef& r_key);

    uint32_t count_kind_ = 0;
    uint32_t count_outer_kind_ = 0;  // 45 background or 46 card
    uint32_t property_id_ = 0;
    QVExpression* target_ = nullptr;  // a QVChunk, or none for a global property
    uint16_t function_id_ = 0;
    QVVariableReference* variable_ = nullptr;
    uint8_t effective_ = 0;
    QVNameRef custom_name_ = nullptr;
    QVExpression* key_ = nullptr;
};

// A chunk word that stands for a property where one is expected after "the".
struct QVPropertyChunkWord {
    const char* name;
    uint32_t token_class;
    uint16_t token_id;
    uint32_t property_id;
};

extern "C" {

// The chunk words that stand for properties: one row, {"url", 13, 30, 662}.
extern const QVPropertyChunkWord kQVPropertyChunkWordTable[];
extern const uint32_t kQVPropertyChunkWordTableCount;

// The property id the token of that keyword class and id stands for, or 0.
uint32_t QVPropertyMatchChunkWord(uint32_t token_class, uint16_t token_id);
// The chunk word of a property id ("url" for 662), or none.
const char* QVPropertyChunkWordName(uint32_t property_id);

// Deletes the expression the slot holds and stores the other (which may be none).
void QVExpressionReplace(QVExpression*& x_slot, QVExpression* expression);

}  // extern "C"
