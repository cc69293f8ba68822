// Handler calls: the statement form, the function form and the call part they share.
#include "engine/script/handler_call.h"

#include <new>

#include "engine/script/container.h"
#include "engine/script/error_list.h"
#include "engine/script/exec_context.h"
#include "engine/script/frame_arena.h"
#include "engine/script/keywords.h"
#include "engine/script/layer_calls.h"
#include "engine/script/parameter.h"
#include "engine/script/tokenizer.h"
#include "engine/script/variable.h"
#include "foundation/string.h"

void QVHandlerCall::MarkHookCommand() {
    if (gQVObjectCalls.command_hook_handles(name_)) flags_ |= kHookCommand;
}

QVHandlerCall::QVHandlerCall(QVNameRef name) : name_(static_cast<QVNameRef>(QVValueRetain(name))) {}

QVHandlerCall::~QVHandlerCall() {
    QVParameterListDelete(parameters_);
    QVValueRelease(name_);
}

void QVHandlerCall::Prepare() {
    uint32_t count = QVParameterListCountVariables(parameters_);
    variable_count_ = count > UINT16_MAX ? UINT16_MAX : uint16_t(count);
    // A name a provider answers is never taken for a private handler.
    if (gQVExecCalls.provider_answers(name_)) flags_ |= kLookedUp | kProvided;
}

void QVHandlerCall::Run(QVExecContext& context, uint16_t line, uint16_t column, bool is_function) {
    if ((flags_ & kLookedUp) == 0) {
        handler_ = gQVExecCalls.find_handler(context, name_, is_function);
        flags_ |= kLookedUp;
    }
    // The containers of the parameters passed by reference live as long as the call.
    QVFrameArenaScope storage;
    QVContainer* containers = nullptr;
    if (variable_count_ > 0) {
        void* block = gQVFrameArena.Take(variable_count_ * sizeof(QVContainer));
        if (block == nullptr) {
            context.Throw(kQVExecErrorNoMemory);
            return;
        }
        containers = static_cast<QVContainer*>(block);
        for (uint16_t i = 0; i < variable_count_; ++i)
            new (&containers[i]) QVContainer;
    }
    if (gQVExecCalls.evaluate_parameters(context, parameters_, containers, line, column,
                                         is_function)) {
        gQVExecCalls.send_message(context, handler_, parameters_, name_, line, column,
                                  (flags_ & kProvided) != 0, is_function);
        // A built-in command set takes only what no handler on the path took, not even one
        // that passed.
        uint32_t status = context.GetStatus();
        uint32_t hook_status;
        if ((flags_ & kHookCommand) != 0 &&
            (status == kQVExecStatusNotHandled || status == kQVExecStatusNotFound) &&
            gQVObjectCalls.command_hook_execute(name_, parameters_, hook_status))
            context.SetStatus(hook_status == kQVExecStatusPass ||
                                      hook_status == kQVExecStatusExitHandler
                                  ? uint32_t(kQVExecStatusNormal)
                                  : hook_status);
    }
    QVParameterListClearValues(parameters_);
    for (uint16_t i = 0; i < variable_count_ && containers != nullptr; ++i)
        containers[i].~QVContainer();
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
    call_.Run(context, line, column, false);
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
    call_.Run(context, line, column, true);
    if (context.HasError()) return;
    QVValueRef value;
    if (gQVResultMode == kQVResultModeReturnError || gQVResultVariable == nullptr) {
        gQVResultMode = kQVResultModePlain;
        value = QVValueRetain(kQVEmptyString);
    } else if (gQVResultVariable->GetExecValue().kind == kQVExecValueKindDouble) {
        // A returned number stays inline.
        r_value = gQVResultVariable->GetExecValue();
        if (gQVResultMode == kQVResultModeReturnValue) context.SetTheResultToEmpty();
        return;
    } else {
        if (!gQVResultVariable->CopyValue(value)) {
            context.SetStatus(kQVExecStatusError);
            return;
        }
        if (gQVResultMode == kQVResultModeReturnValue) context.SetTheResultToEmpty();
    }
    r_value.bits = 0;
    r_value.valueref_value = value;
    r_value.kind = kQVExecValueKindValueRef;
}
