// The commands that wait and send messages: wait, send and call, cancel, dispatch, log, reply
// and request, and the script forms of insert and remove.
#pragma once

#include <cstdint>

#include "engine/script/statement.h"

class QVChunk;
class QVExpression;
class QVParameter;

// Parse and execution errors of these commands.
enum : uint32_t {
    kQVParseErrorCancelId = 30,
    kQVParseErrorInsertObject = 198,
    kQVParseErrorInsertInto = 199,
    kQVParseErrorInsertLayer = 200,
    kQVParseErrorInsertScript = 201,
    kQVParseErrorSendMessage = 369,
    kQVParseErrorSendEventType = 370,
    kQVParseErrorSendTarget = 371,
    kQVParseErrorLogParameters = 395,
    kQVParseErrorWaitExpression = 449,
    kQVParseErrorWaitNothing = 450,
    kQVParseErrorDispatchMessage = 478,
    kQVParseErrorDispatchParameters = 479,
    kQVParseErrorDispatchTarget = 480,
    kQVExecErrorCancelId = 58,
    kQVExecErrorInsertObject = 265,
    kQVExecErrorSendProgramMessage = 529,
    kQVExecErrorSendDelay = 530,
    kQVExecErrorSendProgram = 531,
    kQVExecErrorSendTarget = 532,
};

// Parse and execution errors of reply and request.
enum : uint32_t {
    kParseErrorReply = 343,
    kParseErrorReplyKeyword = 344,
    kParseErrorRequestEvent = 345,
    kParseErrorRequestProgram = 346,
    kParseErrorRequestNothing = 347,
    kParseErrorRequestWord = 348,
    kExecErrorReplyKeyword = 503,
    kExecErrorReply = 504,
    kExecErrorRequestKeyword = 505,
    kExecErrorRequestExpression = 506,
    kExecErrorRequestProgram = 507,
};

// "wait" [for | until | while] <time [unit] | condition> [with [messages]], or "wait" [with]
// "messages".
class QVWait final : public QVStatement {
public:
    ~QVWait() override;
    uint32_t Parse(QVTokenizer& tokenizer) override;
    void Exec(QVExecContext& context) override;

private:
    QVExpression* expression_ = nullptr;
    uint32_t form_ = 2;
    uint16_t unit_ = kQVDelayUnitTicks;
    bool with_messages_ = false;
};

// "send" and "call": a message to an object now or after a delay, "send script", and the
// message to another program.
class QVSend final : public QVStatement {
public:
    explicit QVSend(bool is_send) : is_send_(is_send) {}
    ~QVSend() override;
    uint32_t Parse(QVTokenizer& tokenizer) override;
    void Exec(QVExecContext& context) override;

private:
    void ExecToProgram(QVExecContext& context);

    QVExpression* message_ = nullptr;
    QVChunk* target_ = nullptr;
    QVExpression* program_ = nullptr;
    QVExpression* event_type_ = nullptr;
    QVExpression* delay_ = nullptr;
    uint16_t unit_ = kQVDelayUnitTicks;
    bool is_send_;
    bool script_ = false;
    bool reply_ = true;
};

// "cancel" <id>: a pending timed message.
class QVCancel final : public QVStatement {
public:
    ~QVCancel() override;
    uint32_t Parse(QVTokenizer& tokenizer) override;
    void Exec(QVExecContext& context) override;

private:
    QVExpression* id_ = nullptr;
    bool printing_ = false;
};

// "dispatch" [function | command] <message> [to <object>] [with <parameters>].
class QVDispatch final : public QVStatement {
public:
    ~QVDispatch() override;
    uint32_t Parse(QVTokenizer& tokenizer) override;
    void Exec(QVExecContext& context) override;

private:
    QVExpression* message_ = nullptr;
    QVChunk* target_ = nullptr;
    QVParameter* parameters_ = nullptr;
    bool is_function_ = false;
};

// "log" <parameters>: the message named by logMessage, sent to the running object.
class QVLog final : public QVStatement {
public:
    ~QVLog() override;
    uint32_t Parse(QVTokenizer& tokenizer) override;
    void Exec(QVExecContext& context) override;

private:
    QVParameter* parameters_ = nullptr;
};

// "insert" [the] script of <object> into (front | back); "remove" [the] script of <object>
// from (front | back), or "remove" all [scripts] from (front | back).
class QVScriptLayerStatement final : public QVStatement {
public:
    explicit QVScriptLayerStatement(bool insert) : insert_(insert) {}
    ~QVScriptLayerStatement() override;
    uint32_t Parse(QVTokenizer& tokenizer) override;
    void Exec(QVExecContext& context) override;

private:
    QVChunk* object_ = nullptr;
    // The card a group is removed from.
    QVChunk* card_ = nullptr;
    bool insert_;
    bool all_ = false;
    bool back_ = false;
};

// "reply" [error] <text> [with <keyword>]: the answer to another program's message.
class QVReply final : public QVStatement {
public:
    ~QVReply() override;
    uint32_t Parse(QVTokenizer& tokenizer) override;
    void Exec(QVExecContext& context) override;

private:
    QVExpression* reply_ = nullptr;
    QVExpression* keyword_ = nullptr;
    bool error_ = false;
};

// "request" appleEvent <word> [with <keyword>], or "request" <expression> [from] [of]
// [program] <program>: what another program's message holds, or asks it.
class QVRequest final : public QVStatement {
public:
    ~QVRequest() override;
    uint32_t Parse(QVTokenizer& tokenizer) override;
    void Exec(QVExecContext& context) override;

private:
    QVExpression* expression_ = nullptr;
    QVExpression* program_ = nullptr;
    QVExpression* keyword_ = nullptr;
    uint16_t word_ = 0;
};
