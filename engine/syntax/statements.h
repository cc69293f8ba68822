// The core statements put, get, set and return, the arithmetic commands add, subtract,
// multiply and divide, and the handler keywords that may not start a statement.
#pragma once

#include <cstdint>

#include "engine/script/container.h"
#include "engine/script/expression.h"
#include "engine/script/statement.h"

class QVExpression;
class QVProperty;
class QVVariableReference;

// Parse and execution errors of these statements.
enum : uint32_t {
    kQVParseErrorPutDestination = 300,
    kQVParseErrorPutValue = 301,
    kQVParseErrorPutWord = 302,
    kQVParseErrorGetValue = 147,
    kQVParseErrorReturnValue = 351,
    kQVParseErrorReturnForm = 573,
    kQVParseErrorReturnFor = 574,
    kQVParseErrorSetValue = 372,
    kQVParseErrorSetProperty = 373,
    kQVParseErrorSetNoToken = 374,
    kQVParseErrorSetNoTo = 375,
    kQVExecErrorPutValue = 465,
    kQVExecErrorGetValue = 223,
    kQVExecErrorReturnValue = 511,
    kQVExecErrorSetValue = 534,
    kQVExecErrorSetProperty = 535,
};

// Output kinds of put.
enum QVPutKind : uint8_t {
    kQVPutKindNone = 0,
    kQVPutKindAfter = 1,
    kQVPutKindBefore = 4,
    kQVPutKindInto = 7,
    kQVPutKindHeader = 15,
    kQVPutKindNewHeader = 16,
    kQVPutKindContent = 17,
    kQVPutKindMarkup = 18,
    kQVPutKindBinary = 19,
    kQVPutKindCookie = 20,
};

class QVPut : public QVStatement {
public:
    ~QVPut() override;
    uint32_t Parse(QVTokenizer& tokenizer) override;
    void Exec(QVExecContext& context) override;

    uint8_t GetKind() const { return kind_; }
    QVExpression* GetDestination() const { return destination_; }

private:
    uint32_t ParseCookie(QVTokenizer& tokenizer);
    // Exec of a "&" put after a chunk: a variable named alone takes the pieces.
    void ExecJoinAfter(QVExecContext& context);
    // Exec with the value in this frame, for statements nested past the shared store.
    [[gnu::noinline]] void ExecOnStack(QVExecContext& context);
    // Puts the evaluated value where the statement says, out of line, so that a call in the
    // value nests through a small frame here.
    [[gnu::noinline]] void Deliver(QVExecContext& context, QVExecValue& value);

    QVExpression* value_ = nullptr;
    // The chunk written (a QVChunk made as a destination), or none for the message box and
    // for no destination.
    QVExpression* destination_ = nullptr;
    // The destination's variable when the destination is that variable named alone, which
    // takes the value without the chunk's other cases; none otherwise. The chunk owns it.
    QVVariableReference* whole_variable_ = nullptr;
    // Text written in the script (the literal's own) when it is put after whole_variable_.
    QVStringRef append_text_ = nullptr;
    // Whether the value is a "&" put after a chunk, which may take its pieces.
    bool join_after_ = false;
    // How the value goes into the whole variable: replaced, appended or prepended.
    uint8_t put_mode_ = 0;
    uint8_t kind_ = kQVPutKindNone;
    uint8_t flags_ = 0;  // bit 0: "unicode"
    uint8_t secure_ = 0;
    uint8_t httponly_ = 0;
    QVExpression* cookie_name_ = nullptr;
    QVExpression* cookie_for_ = nullptr;
    QVExpression* cookie_on_ = nullptr;
    QVExpression* cookie_until_ = nullptr;
};

// The text outside the script tags: written to the message box as it stands.
class QVLiteralText final : public QVStatement {
public:
    ~QVLiteralText() override;
    uint32_t Parse(QVTokenizer& tokenizer) override;
    void Exec(QVExecContext& context) override;

private:
    QVStringRef text_ = nullptr;
};

class QVGet : public QVStatement {
public:
    ~QVGet() override;
    uint32_t Parse(QVTokenizer& tokenizer) override;
    void Exec(QVExecContext& context) override;

private:
    // Exec with the value in this frame, for statements nested past the shared store.
    [[gnu::noinline]] void ExecOnStack(QVExecContext& context);

    QVExpression* value_ = nullptr;
};

// "set [the] <property> to <value>" ("rel" and "relative" stand for "to").
class QVSet : public QVStatement {
public:
    ~QVSet() override;
    uint32_t Parse(QVTokenizer& tokenizer) override;
    // Clears "the result", then assigns the value to the property.
    void Exec(QVExecContext& context) override;

    QVProperty* GetProperty() const { return property_; }

private:
    QVProperty* property_ = nullptr;
    QVExpression* value_ = nullptr;
};

class QVReturn : public QVStatement {
public:
    enum Form : uint32_t {
        kPlain = 0,
        kForValue = 1,
        kForError = 2,
        kWithUrlResult = 3,
    };

    ~QVReturn() override;
    uint32_t Parse(QVTokenizer& tokenizer) override;
    void Exec(QVExecContext& context) override;

    uint32_t GetForm() const { return form_; }

private:
    // What the handler returns, once the value is evaluated: out of line, so that a call in
    // the value nests through a small frame here.
    [[gnu::noinline]] void Deliver(QVExecContext& context, QVExecValue& returned);
    // A plain return of a variable holding a number, or false; out of line, so that finding
    // and storing it take no room in Exec's frame (unoptimised builds keep every local).
    [[gnu::noinline]] bool ReturnHeldNumber(QVExecContext& context);
    // Exec with the value in this frame, for statements nested past the shared store.
    [[gnu::noinline]] void ExecOnStack(QVExecContext& context);

    QVExpression* value_ = nullptr;
    QVExpression* url_result_ = nullptr;
    uint32_t form_ = kPlain;
    QVNumberVariableOperand value_variable_;
};

// "add", "subtract", "multiply" and "divide": a source evaluated, combined with the value of a
// destination container, and the result stored back.
class QVArithmeticStatement : public QVStatement {
public:
    ~QVArithmeticStatement() override;
    uint32_t Parse(QVTokenizer& tokenizer) override;
    void Exec(QVExecContext& context) override;

protected:
    struct Codes {
        uint32_t parse_source, parse_preposition, parse_destination;
        uint32_t source, destination, mixed, store;
    };
    // Operator, the preposition's keyword class, and whether the destination comes first.
    QVArithmeticStatement(uint32_t op, uint32_t preposition, bool destination_first,
                          const Codes& codes)
        : op_(op),
          preposition_(preposition),
          destination_first_(destination_first),
          codes_(codes) {}

private:
    uint32_t ParseSource(QVTokenizer& tokenizer);
    uint32_t ParseDestination(QVTokenizer& tokenizer);

    QVExpression* source_ = nullptr;
    QVExpression* destination_ = nullptr;
    // The destination when it is a chunk, found once at parse time.
    QVChunk* chunk_destination_ = nullptr;
    QVNumberLiteralOperand source_number_;
    uint32_t op_;
    uint32_t preposition_;
    bool destination_first_;
    Codes codes_;
};

class QVAddStatement : public QVArithmeticStatement {
public:
    QVAddStatement();
};

class QVSubtractStatement : public QVArithmeticStatement {
public:
    QVSubtractStatement();
};

class QVMultiplyStatement : public QVArithmeticStatement {
public:
    QVMultiplyStatement();
};

class QVDivideStatement : public QVArithmeticStatement {
public:
    QVDivideStatement();
};

// "on", "function", "command", "getprop", "setprop" and "private" inside a handler: never a
// statement.
class QVHandlerKeyword : public QVStatement {
public:
    uint32_t Parse(QVTokenizer& tokenizer) override;
};

// A destination of the arithmetic commands: a word naming a visible variable (with its keys),
// or else a chunk in its destination form that names a variable or a chunk of one. 1, or 0
// with no error of its own.
uint32_t QVParseContainerDestination(QVTokenizer& tokenizer, QVExpression*& r_destination);
