// Calls of handlers the script defines (or that a provider answers): a line that starts with a
// word that is no command is a handler call statement, and a word followed by a parenthesised
// list inside an expression is a function call. Both share the call part.
#pragma once

#include <cstdint>

#include "engine/script/expression.h"
#include "engine/script/statement.h"
#include "foundation/value.h"

class QVHandler;
class QVObject;
class QVParameter;
class QVHandlerCallStatement;
// What a call keeps while the handler it runs directly runs, in the frame arena.
struct QVHandlerCallRecord;
struct QVHandlerCallArgument;

// Parse and execution errors of calls.
enum : uint32_t {
    kQVParseErrorBadFunctionParameters = 143,
    kQVParseErrorBadCommandParameters = 395,
    kQVExecErrorFunctionParameter = 220,
    kQVExecErrorMessageParameter = 572,
    // A call that fails, or that no handler takes (the hint names it).
    kQVExecErrorFunctionFailed = 219,
    kQVExecErrorMessageFailed = 573,
};

class QVHandlerCall {
public:
    // Retains the name.
    explicit QVHandlerCall(QVNameRef name);
    // Deletes the parameters and releases the name.
    ~QVHandlerCall();
    QVHandlerCall(const QVHandlerCall&) = delete;
    QVHandlerCall& operator=(const QVHandlerCall&) = delete;

    // Counts the parameters that refer to variables and asks the loaded providers whether
    // they answer the name.
    void Prepare();
    // Remembers whether a built-in command set answers the name (asked once, when parsed).
    void MarkHookCommand();
    // Finds the handler (once), evaluates the parameters and sends the call; the status is
    // left in the context, and the value a function gives in r_returned (the function form,
    // without a statement). The statement of a command then settles its status.
    void Run(QVExecContext& context, uint16_t line, uint16_t column, QVExecValue* r_returned,
             QVHandlerCallStatement* statement);
    // Ends a call whose handler ran directly, with the handler's status.
    [[gnu::noinline]] static void Finish(QVHandlerCallRecord* record, uint32_t result);
    // The same, inlined where the handler's run ends (handler_call_record.h).
    [[gnu::always_inline]] static inline void End(QVHandlerCallRecord* record, uint32_t result);

    QVNameRef GetName() const { return name_; }
    QVParameter*& Parameters() { return parameters_; }
    uint16_t GetVariableParameterCount() const { return variable_count_; }
    // The parameters the call passes, at most UINT16_MAX.
    uint16_t GetParameterCount() const { return parameter_count_; }

private:
    using Record = QVHandlerCallRecord;
    // Finds the handler (once) and makes the record of the call: none when memory ran out (the
    // error thrown). Parameters that run no handler are evaluated and the call made at once;
    // otherwise the first parameter that needs evaluating is due in the record, for Run to
    // evaluate. The call is made at position_.
    [[gnu::noinline]] Record* Begin(QVExecContext& context, QVExecValue* r_returned,
                                    QVHandlerCallStatement* statement);
    // For a call that binds by value the parameters of the handler the object runs directly:
    // evaluates them into the variables of the handler's frame at the record's frame place.
    // False when one failed (the error thrown, the variables gone).
    [[nodiscard, gnu::always_inline]] inline bool PrepareFrame(QVExecContext& context,
                                                               Record* record, bool is_function);
    // Binds the parameters up to the next one to evaluate, which becomes due; after the last,
    // makes the call.
    [[gnu::noinline]] static void NextArgument(Record* record);
    // After the due parameter was evaluated: the next one, or the failure.
    [[gnu::noinline]] static void ArgumentEvaluated(Record* record);
    static void ArgumentsFailed(Record* record);
    // Gives the parameters what they were given, then makes the call.
    [[gnu::noinline]] void SendArguments(Record* record);
    // Sends the call along the path, or makes the context of the handler the object runs
    // directly.
    void MakeCall(Record* record);
    // A call made again while an earlier run of it still has its parameters to give (along the
    // path, or to the object that ends it) keeps their values in its record behind its
    // arguments; as it ends it clears its own and gives those back.
    [[gnu::noinline]] void SaveParameters(Record* record);
    [[gnu::noinline]] void RestoreParameters(Record* record);
    QVHandlerCallArgument* SavedParameters(Record* record) const;
    // Settles the status of a direct call, lets a built-in command set take a call no handler
    // took, and releases what the call kept. Part of End, inlined there.
    [[gnu::always_inline]] inline void FinishCall(Record* record, uint32_t result);

    enum : uint8_t {
        kLookedUp = 1,
        kProvided = 2,
        kHookCommand = 4,
        // A parameter may run a handler: the parameters are evaluated one by one from Run.
        kArgumentsMayCall = 8,
        // The handler kept for the site binds its parameters by value from here: none may
        // run a handler or name a container, none is provided or hooked.
        kPlainSite = 16,
    };
    // The bits of a record's hold.
    enum : uint8_t {
        kHolds = 1,
        kRestores = 2,
    };

    QVNameRef name_;
    QVParameter* parameters_ = nullptr;
    QVHandler* handler_ = nullptr;
    // Where the call is made: the line, and the column in the upper half.
    uint32_t position_ = 0;
    uint16_t variable_count_ = 0;
    uint16_t parameter_count_ = 0;
    uint8_t flags_ = 0;
    // The runs of the call whose parameters are still read after their handler ran.
    uint16_t holding_ = 0;
    // The handler the object last ran directly for the call with nothing to finish after it,
    // good while gQVScriptGeneration stays where it was then.
    QVObject* direct_object_ = nullptr;
    QVHandler* direct_handler_ = nullptr;
    uint64_t direct_generation_ = 0;
};

class QVHandlerCallStatement : public QVStatement {
public:
    explicit QVHandlerCallStatement(QVNameRef name) : call_(name) {}

    // Parameters up to the end of the line (or "else"); parse error 395 when they fail.
    [[nodiscard]] uint32_t Parse(QVTokenizer& tokenizer) override;
    // Runs the call as a command; a returned value goes into "it".
    void Exec(QVExecContext& context) override;

    QVHandlerCall& Call() { return call_; }

private:
    friend class QVHandlerCall;
    // After the call: a command no handler took fails, a returned value goes into "it".
    void Settle(QVExecContext& context);

    QVHandlerCall call_;
};

class QVFunctionCall : public QVExpression {
public:
    explicit QVFunctionCall(QVNameRef name) : call_(name) {}

    // A parenthesised parameter list (parse error 143 when it fails); after "the" the list
    // may be left out.
    [[nodiscard]] uint32_t Parse(QVTokenizer& tokenizer, bool the) override;
    // Runs the call as a function; its value is what the handler returned (kind 1).
    void Eval(QVExecContext& context, QVExecValue& r_value) override;

    QVHandlerCall& Call() { return call_; }

private:
    QVHandlerCall call_;
};
