// Handler calls with evaluated parameters, and the message box.
#include "engine/exec/messages.h"

#include "engine/exec/exec_host.h"
#include "engine/exec/message_send.h"

#include "engine/script/container.h"
#include "engine/script/debug_state.h"
#include "engine/script/error_list.h"
#include "engine/script/exec_context.h"
#include "engine/script/expression.h"
#include "engine/script/handler.h"
#include "engine/script/handler_call.h"
#include "engine/script/parameter.h"
#include "engine/script/variable.h"
#include "foundation/string.h"

namespace {

bool IsHandled(uint32_t status) {
    return status == kQVExecStatusNormal || status == kQVExecStatusExitHandler ||
           status == kQVExecStatusPass;
}

// A handler run on its own, in a context of its own. Kept out of line: the context would
// otherwise take room on the native stack in every send.
[[gnu::noinline]] uint32_t RunHandlerAlone(QVHandler* handler, QVParameter* parameters) {
    QVExecContext callee(nullptr, handler->GetHandlerList(), handler);
    QVCurrentExecContextScope current(&callee);
    return handler->Exec(callee, parameters);
}

// A handler run directly: in the context's object, or on its own when there is none.
uint32_t RunHandler(QVExecContext& context, QVHandler* handler, QVParameter* parameters) {
    QVObject* object = context.GetObject();
    if (object != nullptr) return QVHost().RunHandler(object, handler, parameters);
    return RunHandlerAlone(handler, parameters);
}

// The bodies below are inlined into both the host's members (every handler call) and the
// functions of the same name that the send statements call.
[[gnu::always_inline]] inline QVHandler* FindPrivateHandler(QVExecContext& context, QVNameRef name,
                                                            bool is_function) {
    QVHandlerList* handler_list = context.GetHandlerList();
    if (handler_list == nullptr) return nullptr;
    QVHandler* handler;
    uint32_t kind = is_function ? kQVHandlerKindFunction : kQVHandlerKindMessage;
    if (handler_list->FindHandler(kind, name, handler) != kQVExecStatusNormal) return nullptr;
    return handler->IsPrivate() ? handler : nullptr;
}

[[gnu::always_inline]] inline void SendCall(QVExecContext& context, QVHandler* handler,
                                            QVParameter* parameters, QVNameRef name, uint16_t line,
                                            uint16_t column, bool use_providers, bool is_function) {
    if (QVHost().AbortKeyPressed()) {
        context.SetLineAndColumn(line, column);
        context.Throw(kQVExecErrorDispatchAborted);
        return;
    }
    if (is_function) gQVExitAll = false;
    QVCurrentExecContextScope current(&context);
    QVExecContextStackScope recorded(context);
    uint32_t failure = is_function ? kQVExecErrorFunctionFailed : kQVExecErrorMessageFailed;
    uint32_t result;
    if (handler != nullptr) {
        result = RunHandler(context, handler, parameters);
        if (result == kQVExecStatusError || result == kQVExecStatusPass) {
            gQVExecErrors->AddWithHint(failure, line, column, handler->GetName());
            result = kQVExecStatusError;
        } else if (result == kQVExecStatusExitHandler) {
            result = kQVExecStatusNormal;
        }
    } else {
        QVObject* object = context.GetObject();
        uint32_t kind = is_function ? kQVHandlerKindFunction : kQVHandlerKindMessage;
        // The front scripts first, then the path of the running object ("me").
        result = object != nullptr ? QVHost().SendHandlerCall(object, kind, name, parameters)
                                   : uint32_t(kQVExecStatusNotHandled);
        // No provider answers yet (see QVExecProviderAnswers): asked, it handles nothing.
        if (use_providers && (result == kQVExecStatusNotHandled || result == kQVExecStatusNotFound))
            result = kQVExecStatusNotHandled;
        if (is_function) {
            if (!IsHandled(result)) {
                gQVExecErrors->AddWithHint(failure, line, column, name);
                result = kQVExecStatusError;
            }
        } else if (result == kQVExecStatusError && !use_providers) {
            gQVExecErrors->AddWithHint(failure, line, column, name);
        } else if (result == kQVExecStatusExitHandler) {
            result = kQVExecStatusNormal;
        }
    }
    context.SetStatus(IsHandled(result) ? uint32_t(kQVExecStatusNormal) : result);
}

}  // namespace

QVHandler* QVExecScriptHost::FindHandler(QVExecContext& context, QVNameRef name, bool is_function) {
    return FindPrivateHandler(context, name, is_function);
}

void QVExecScriptHost::SendMessage(QVExecContext& context, QVHandler* handler,
                                   QVParameter* parameters, QVNameRef name, uint16_t line,
                                   uint16_t column, bool use_providers, bool is_function) {
    SendCall(context, handler, parameters, name, line, column, use_providers, is_function);
}

bool QVExecScriptHost::ProviderAnswers(QVNameRef name) {
    return QVExecProviderAnswers(name);
}

extern "C" {

QVHandler* QVExecFindHandler(QVExecContext& context, QVNameRef name, bool is_function) {
    return FindPrivateHandler(context, name, is_function);
}

void QVExecSendMessage(QVExecContext& context, QVHandler* handler, QVParameter* parameters,
                       QVNameRef name, uint16_t line, uint16_t column, bool use_providers,
                       bool is_function) {
    SendCall(context, handler, parameters, name, line, column, use_providers, is_function);
}

// STAND-IN(externals): no external or extension is loaded, so no provider answers a name.
bool QVExecProviderAnswers(QVNameRef) {
    return false;
}

bool QVExecPutIntoMessageBox(QVExecContext& context, uint32_t kind, QVValueRef value) {
    if (gQVMessageBoxVariable == nullptr) return false;
    switch (kind) {
        case kQVMessageBoxInto:
        case kQVMessageBoxPut:
            return gQVMessageBoxVariable->PutValue(context, value, kQVPutModeReplace);
        case kQVMessageBoxAfter:
            return gQVMessageBoxVariable->PutValue(context, value, kQVPutModeAppend);
        case kQVMessageBoxBefore:
            return gQVMessageBoxVariable->PutValue(context, value, kQVPutModePrepend);
        default:
            return false;
    }
}

}  // extern "C"
