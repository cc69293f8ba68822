// Handler calls: the statement form, the function form and the call part they share.
#include "engine/script/handler_call.h"

#include "engine/script/handler_call_record.h"

#include <new>

#include "engine/script/container.h"
#include "engine/script/debug_state.h"
#include "engine/script/error_list.h"
#include "engine/script/exec_context.h"
#include "engine/script/frame_arena.h"
#include "engine/script/handler.h"
#include "engine/script/keywords.h"
#include "engine/script/layer_calls.h"
#include "engine/script/parameter.h"
#include "engine/script/tokenizer.h"
#include "engine/script/variable.h"
#include "foundation/string.h"

namespace {

// None, a literal or a variable named without keys.
bool IsPlainOperand(QVExpression* expression) {
    if (expression == nullptr || dynamic_cast<QVLiteral*>(expression) != nullptr) return true;
    auto reference = dynamic_cast<QVVariableReference*>(expression);
    return reference != nullptr && reference->GetKeyCount() == 0;
}

// Whether evaluating the expression surely runs no handler: a plain operand, or an operator (a
// node binding looser than an operand) over plain operands.
bool RunsNoCall(QVExpression* expression) {
    return IsPlainOperand(expression) ||
           (expression->rank < 14 && IsPlainOperand(expression->left) &&
            IsPlainOperand(expression->right));
}

// One that designates a container is bound to the next free record of containers (passed by
// reference), any other gets its value (error 220 for a function call, 572 for a message).
// Inlined into the call's begin, which evaluates them on nearly every call.
[[gnu::always_inline]] inline bool EvaluateParameters(QVExecContext& context,
                                                      QVParameter* parameters,
                                                      QVContainer* containers, bool is_function) {
    uint32_t code = is_function ? kQVExecErrorFunctionParameter : kQVExecErrorMessageParameter;
    uint32_t next = 0;
    for (QVParameter* p = parameters; p != nullptr; p = p->next) {
        QVExpression* expression = p->GetExpression();
        // A call with no parameter rooted in a variable has no containers: no need to ask.
        if (containers != nullptr && expression != nullptr &&
            expression->GetRootVariable() != nullptr) {
            QVContainer& container = containers[next];
            if (expression->EvalContainer(context, container)) {
                p->Clear();
                p->SetContainer(&container);
                ++next;
                continue;
            }
            if (context.HasError()) {
                context.Throw(code);
                return false;
            }
        }
        QVExecValue value = QVExecValueEmpty();
        if (expression == nullptr) {
            value = QVExecValueEmptyText();
        } else if (!context.EvalExpr(expression, code, value)) {
            return false;
        }
        // What the parameter held goes as it takes the value.
        p->SetContainer(nullptr);
        p->SetExecValue(value);
    }
    return true;
}

}  // namespace

void QVHandlerCall::MarkHookCommand() {
    // A built-in command set reads the parameters after the handlers ran: every run of the
    // call keeps those of an earlier one.
    if (QVHost().CommandHookHandles(name_)) {
        flags_ |= kHookCommand;
        holding_ = 1;
    }
}

QVHandlerCall::QVHandlerCall(QVNameRef name) : name_(static_cast<QVNameRef>(QVValueRetain(name))) {}

QVHandlerCall::~QVHandlerCall() {
    QVParameterListDelete(parameters_);
    QVValueRelease(name_);
}

void QVHandlerCall::Prepare() {
    uint32_t count = QVParameterListCountVariables(parameters_);
    variable_count_ = count > UINT16_MAX ? UINT16_MAX : uint16_t(count);
    count = 0;
    for (QVParameter* p = parameters_; p != nullptr; p = p->next) {
        ++count;
        if (!RunsNoCall(p->GetExpression())) flags_ |= kArgumentsMayCall;
    }
    parameter_count_ = count > UINT16_MAX ? UINT16_MAX : uint16_t(count);
    // A name a provider answers is never taken for a private handler.
    if (QVHost().ProviderAnswers(name_)) flags_ |= kLookedUp | kProvided;
}

// Inlined into Begin.
[[gnu::always_inline]] inline bool QVHandlerCall::PrepareFrame(QVExecContext& context,
                                                               Record* record, bool is_function) {
    QVHandler* handler = direct_handler_;
    uint16_t declared = handler->GetDeclaredParameterCount();
    uint16_t count = declared > parameter_count_ ? declared : parameter_count_;
    // The frame, its slots, then the variables, as the handler lays them out.
    auto place = reinterpret_cast<unsigned char*>(record + 1);
    auto variables = reinterpret_cast<QVVariable*>(place + sizeof(QVHandlerFrame) +
                                                   count * sizeof(QVHandlerFrame::Slot));
    record->frame_place = place;
    record->prepared_variables = variables;
    record->bind_failed = false;
    uint32_t code = is_function ? kQVExecErrorFunctionParameter : kQVExecErrorMessageParameter;
    QVParameter* p = parameters_;
    for (uint16_t i = 0; i < count; ++i) {
        QVNameRef name = i < declared ? handler->GetDeclaredParameterName(i) : kQVEmptyName;
        QVVariable* variable = new (&variables[i]) QVVariable(name, QVVariable::BorrowedName{});
        record->prepared = uint16_t(i + 1);
        if (p == nullptr) continue;
        QVExpression* expression = p->GetExpression();
        p = p->next;
        QVExecValue value = QVExecValueEmpty();
        if (expression == nullptr) {
            value = QVExecValueEmptyText();
        } else if (!context.EvalExpr(expression, code, value)) {
            for (uint16_t j = 0; j < record->prepared; ++j)
                variables[j].~QVVariable();
            record->prepared = 0;
            return false;
        }
        if (!variable->TakeParameterValue(context, value)) record->bind_failed = true;
    }
    return true;
}

QVHandlerCallRecord* QVHandlerCall::Begin(QVExecContext& context, QVExecValue* r_returned,
                                          QVHandlerCallStatement* statement) {
    uint16_t line = uint16_t(position_);
    uint16_t column = uint16_t(position_ >> 16);
    bool is_function = statement == nullptr;
    if ((flags_ & kLookedUp) == 0) {
        handler_ = QVHost().FindHandler(context, name_, is_function);
        flags_ |= kLookedUp;
    }
    // A plain call whose handler the object ran directly from here before, with nothing to do
    // after it, binds the handler's parameters itself: they are evaluated into the variables of
    // the handler's frame, which the record's block holds, not through the parameter list.
    size_t frame_size = 0;
    if ((flags_ & kPlainSite) != 0 && holding_ == 0 && gQVWatchedVariableCount == 0 &&
        direct_generation_ == gQVScriptGeneration && context.GetObject() == direct_object_)
        frame_size = direct_handler_->GetPlainFrameSize(parameter_count_);
    QVFrameArena::Mark mark = gQVFrameArena.GetMark();
    // Room for the arguments, and behind them for the parameters of an earlier run.
    void* block = gQVFrameArena.Take(
        frame_size != 0 ? sizeof(Record) + frame_size
                        : sizeof(Record) + size_t(variable_count_) * sizeof(QVContainer) +
                              size_t(parameter_count_) * 2 * sizeof(QVHandlerCallArgument));
    if (block == nullptr) {
        context.Throw(kQVExecErrorNoMemory);
        return nullptr;
    }
    auto record = static_cast<Record*>(block);
    record->mark = mark;
    record->containers = nullptr;
    record->direct = nullptr;
    record->callee = nullptr;
    record->call = this;
    record->context = &context;
    record->line = line;
    record->column = column;
    record->is_function = is_function;
    record->returned = r_returned;
    record->statement = statement;
    record->sent = false;
    record->finish = 0;
    record->hold = 0;
    record->due = nullptr;
    record->frame_place = nullptr;
    record->prepared = 0;
    if (frame_size != 0) {
        if (PrepareFrame(context, record, is_function)) {
            record->direct = direct_handler_;
            MakeCall(record);
        }
        return record;
    }
    auto containers = reinterpret_cast<QVContainer*>(record + 1);
    if (holding_ != 0) SaveParameters(record);
    if (variable_count_ > 0) {
        record->containers = containers;
        for (uint16_t i = 0; i < variable_count_; ++i)
            new (&record->containers[i]) QVContainer;
    }
    // Parameters that run no handler are evaluated straight into the parameters.
    if ((flags_ & kArgumentsMayCall) == 0) {
        if (EvaluateParameters(context, parameters_, record->containers, is_function))
            MakeCall(record);
        return record;
    }
    record->failed = false;
    record->index = 0;
    record->bound = 0;
    record->parameter = parameters_;
    record->arguments = reinterpret_cast<QVHandlerCallArgument*>(containers + variable_count_);
    for (uint16_t i = 0; i < parameter_count_; ++i)
        record->arguments[i] = QVHandlerCallArgument{QVExecValueEmpty(), nullptr};
    NextArgument(record);
    return record;
}

void QVHandlerCall::NextArgument(Record* record) {
    QVExecContext& context = *record->context;
    for (; record->parameter != nullptr; record->parameter = record->parameter->next) {
        QVHandlerCallArgument& argument = record->arguments[record->index];
        QVExpression* expression = record->parameter->GetExpression();
        if (expression == nullptr) {
            argument.value = QVExecValueEmptyText();
            ++record->index;
            continue;
        }
        // A parameter rooted in a variable is bound to its container, which the handler may
        // change when it takes the parameter by reference.
        if (record->containers != nullptr && expression->GetRootVariable() != nullptr) {
            QVContainer& container = record->containers[record->bound];
            if (expression->EvalContainer(context, container)) {
                argument.container = &container;
                ++record->bound;
                ++record->index;
                continue;
            }
            if (context.HasError()) {
                context.Throw(record->is_function ? kQVExecErrorFunctionParameter
                                                  : kQVExecErrorMessageParameter);
                return ArgumentsFailed(record);
            }
        }
        record->due = expression;
        return;
    }
    record->due = nullptr;
    record->call->SendArguments(record);
}

void QVHandlerCall::ArgumentEvaluated(Record* record) {
    QVExecContext& context = *record->context;
    if (context.HasError()) {
        context.EvalExprFailed(
            record->is_function ? kQVExecErrorFunctionParameter : kQVExecErrorMessageParameter,
            record->arguments[record->index].value);
        return ArgumentsFailed(record);
    }
    ++record->index;
    record->parameter = record->parameter->next;
    NextArgument(record);
}

void QVHandlerCall::ArgumentsFailed(Record* record) {
    for (uint16_t i = 0; i < record->index; ++i)
        QVExecValueRelease(record->arguments[i].value);
    record->failed = true;
    record->due = nullptr;
}

// The parameters of an earlier run go behind the arguments.
QVHandlerCallArgument* QVHandlerCall::SavedParameters(Record* record) const {
    return reinterpret_cast<QVHandlerCallArgument*>(reinterpret_cast<QVContainer*>(record + 1) +
                                                    variable_count_) +
           parameter_count_;
}

void QVHandlerCall::SaveParameters(Record* record) {
    QVHandlerCallArgument* entry = SavedParameters(record);
    QVParameter* p = parameters_;
    for (uint16_t i = 0; i < parameter_count_ && p != nullptr; ++i, p = p->next, ++entry) {
        entry->value = p->GetValue();
        if (entry->value.kind <= kQVExecValueKindNumberRef &&
            entry->value.valueref_value != nullptr)
            QVValueRetain(entry->value.valueref_value);
        entry->container = p->GetContainer();
    }
    record->hold |= kRestores;
}

void QVHandlerCall::RestoreParameters(Record* record) {
    if ((record->hold & kHolds) != 0) --holding_;
    for (QVParameter* p = parameters_; p != nullptr; p = p->next)
        p->Clear();
    if ((record->hold & kRestores) == 0) return;
    QVHandlerCallArgument* entry = SavedParameters(record);
    QVParameter* p = parameters_;
    for (uint16_t i = 0; i < parameter_count_ && p != nullptr; ++i, p = p->next, ++entry) {
        p->SetExecValue(entry->value);
        p->SetContainer(entry->container);
    }
}

void QVHandlerCall::SendArguments(Record* record) {
    // The parameters take what they were given.
    QVHandlerCallArgument* argument = record->arguments;
    for (QVParameter* p = parameters_; p != nullptr; p = p->next, ++argument) {
        p->Clear();
        if (argument->container != nullptr)
            p->SetContainer(argument->container);
        else
            p->SetExecValue(argument->value);
    }
    MakeCall(record);
}

// Inlined into Begin and SendArguments.
[[gnu::always_inline]] inline void QVHandlerCall::MakeCall(Record* record) {
    QVExecContext& context = *record->context;
    uint16_t line = record->line;
    uint16_t column = record->column;
    bool is_function = record->is_function;
    record->sent = true;
    QVObject* object = context.GetObject();
    if (record->direct == nullptr && handler_ == nullptr && (flags_ & kProvided) == 0 &&
        object != nullptr) {
        // A handler found with nothing to finish depends only on what the generation follows:
        // the call asks again only after that moved, or for another object.
        if (object == direct_object_ && direct_generation_ == gQVScriptGeneration) {
            record->direct = direct_handler_;
        } else {
            uint64_t generation = gQVScriptGeneration;
            record->direct =
                QVHost().DirectHandler(is_function ? kQVHandlerKindFunction : kQVHandlerKindMessage,
                                       name_, record->finish, object);
            bool keep = record->direct != nullptr && record->finish == 0 &&
                        generation == gQVScriptGeneration;
            direct_object_ = keep ? object : nullptr;
            direct_handler_ = keep ? record->direct : nullptr;
            direct_generation_ = generation;
            flags_ = uint8_t(flags_ & ~kPlainSite);
            if (keep && (flags_ & (kArgumentsMayCall | kHookCommand)) == 0 && variable_count_ == 0)
                flags_ |= kPlainSite;
        }
    }
    // Along the path and to the object that ends the call, the parameters are given again
    // after the handler ran: a run of the call made meanwhile keeps them.
    if (record->direct == nullptr) {
        record->hold |= kHolds;
        ++holding_;
        QVHost().SendMessage(context, handler_, parameters_, name_, line, column,
                             (flags_ & kProvided) != 0, is_function);
        return;
    }
    // What the send does around a handler the path runs: the caller's context recorded for
    // the debugger, the callee's in the frame arena and current while it runs.
    if (is_function) gQVExitAll = false;
    new (record->recorded) QVExecContextStackScope(context);
    record->outer_current = gQVCurrentExecContext;
    if (record->finish != 0) {
        record->hold |= kHolds;
        ++holding_;
        record->object = object;
        if ((record->finish & kQVDirectCallRefused) != 0) return;
    }
    record->callee = new (record->callee_place)
        QVExecContext(context, record->direct->GetHandlerList(), record->direct);
    gQVCurrentExecContext = record->callee;
}

// What the path does after a handler the object ran directly, with the caller's context current
// as it is along the path.
uint32_t QVHandlerCallFinishOnPath(QVHandlerCallRecord* record, QVNameRef name,
                                   QVParameter* parameters, uint32_t result) {
    // The object stays whole while its script is in use, even when its handler ended its
    // references, as along the path.
    QVExecContext* saved = gQVCurrentExecContext;
    gQVCurrentExecContext = record->context;
    result = QVHost().FinishDirectCall(record->object, record->direct, name, parameters, result,
                                       record->finish);
    gQVCurrentExecContext = saved;
    return result;
}

void QVHandlerCall::Finish(Record* record, uint32_t result) {
    End(record, result);
}

// Inlined into both forms. A handler run directly ends the call itself (QVHandler::ExecCall):
// the call's own frame is gone by then, so a call nests through no native frame of its own.
[[gnu::always_inline]] inline void QVHandlerCall::Run(QVExecContext& context, uint16_t line,
                                                      uint16_t column, QVExecValue* r_returned,
                                                      QVHandlerCallStatement* statement) {
    // The position goes by the call, which keeps Begin's arguments in registers on every host.
    position_ = line | uint32_t(column) << 16;
    Record* record = Begin(context, r_returned, statement);
    if (record == nullptr) return;
    // The parameters are evaluated here, so that a call in one nests through a frame that
    // holds only the record.
    while (record->due != nullptr) {
        record->due->Eval(*record->context, record->arguments[record->index].value);
        ArgumentEvaluated(record);
    }
    if (record->callee == nullptr) return Finish(record, kQVExecStatusError);
    record->direct->ExecCall(*record->callee, record->call->parameters_, record);
}

// ---- The statement form ---------------------------------------------------------------------

uint32_t QVHandlerCallStatement::Parse(QVTokenizer& tokenizer) {
    SetPosition(tokenizer);
    if (ParseParameterList(tokenizer, call_.Parameters()) != 1) {
        gQVParseErrors->AddAtToken(kQVParseErrorBadCommandParameters, tokenizer);
        return 0;
    }
    call_.Prepare();
    call_.MarkHookCommand();
    return 1;
}

void QVHandlerCallStatement::Exec(QVExecContext& context) {
    call_.Run(context, line, column, nullptr, this);
}

void QVHandlerCallStatement::Settle(QVExecContext& context) {
    // A command that no handler took fails here, named, instead of ending the handler that
    // called it as if that handler had not been found.
    uint32_t status = context.GetStatus();
    if (status == kQVExecStatusNotHandled || status == kQVExecStatusNotFound) {
        gQVExecErrors->AddWithHint(kQVExecErrorMessageFailed, line, column, call_.GetName());
        context.SetStatus(kQVExecStatusError);
        return;
    }
    if (context.HasError() || gQVResultVariable == nullptr) return;
    // "it" holds its own name until something is stored into it.
    QVVariableReference* it = context.GetItVariable();
    if (gQVResultMode != kQVResultModePlain && it != nullptr) it->ClearLiteralMark();
    switch (gQVResultMode) {
        case kQVResultModeReturnValue: {
            QVValueRef value;
            if (!gQVResultVariable->CopyValue(value)) {
                context.SetStatus(kQVExecStatusError);
                return;
            }
            context.SetItToValue(value);
            QVValueRelease(value);
            context.SetTheResultToEmpty();
            break;
        }
        case kQVResultModeReturnError:
            context.SetItToEmpty();
            gQVResultMode = kQVResultModePlain;
            break;
        default:
            break;
    }
}

// ---- The function form ----------------------------------------------------------------------

uint32_t QVFunctionCall::Parse(QVTokenizer& tokenizer, bool the) {
    SetPosition(tokenizer);
    // "the" and a handler's name call it without parameters.
    if (the && tokenizer.SkipToken(kQVKeywordTableFactor, kQVKeywordClassOpenParenthesis, 0) !=
                   kQVTokenStatusToken) {
        call_.Prepare();
        return 1;
    }
    if (the) tokenizer.Backup();
    if (ParseParameterList(tokenizer, call_.Parameters()) != 1) {
        gQVParseErrors->AddAtToken(kQVParseErrorBadFunctionParameters, tokenizer);
        return 0;
    }
    call_.Prepare();
    return 1;
}

void QVFunctionCall::Eval(QVExecContext& context, QVExecValue& r_value) {
    call_.Run(context, line, column, &r_value, nullptr);
}
