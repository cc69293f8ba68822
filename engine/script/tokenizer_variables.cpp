// The tokenizer bound to an execution context, and the variable questions it passes on to the
// handler being parsed or to the handler list.
#include "engine/platform/environment.h"
#include "engine/platform/system.h"
#include "engine/script/exec_context.h"
#include "engine/script/handler.h"
#include "engine/script/tokenizer.h"

bool QVTokenizer::InitForContext(const QVExecContext& context, QVStringRef string) {
    if (!InitWithString(string)) return false;
    object_ = context.GetObject();
    handler_list_ = context.GetHandlerList();
    handler_ = context.GetHandler();
    return true;
}

void QVTokenizer::InitEmptyForContext(const QVExecContext& context) {
    Reset();
    object_ = context.GetObject();
    handler_list_ = context.GetHandlerList();
    handler_ = context.GetHandler();
}

uint32_t QVTokenizer::FindVariableReference(QVNameRef name, QVVariableReference*& r_reference) {
    if (handler_ != nullptr) return handler_->FindVariable(name, r_reference);
    // At script level unquoted script locals are found too.
    if (handler_list_ != nullptr) return handler_list_->FindVariable(name, false, r_reference);
    return kQVTokenStatusNoMatch;
}

namespace {

// A script local declared while a script is reparsed takes over a preserved value unless it
// must hold its own name.
uint32_t Declare(QVHandler* handler, QVHandlerList* handler_list, QVNameRef name,
                 QVValueRef initial_value, bool unquoted, QVVariableReference*& r_reference) {
    if (handler != nullptr) return handler->NewLocal(name, initial_value, r_reference);
    if (handler_list != nullptr)
        return handler_list->NewScriptLocal(name, initial_value, r_reference, unquoted);
    return kQVTokenStatusError;
}

}  // namespace

uint32_t QVTokenizer::FindOrCreateVariable(QVNameRef name, QVValueRef initial_value,
                                           QVVariableReference*& r_reference) {
    if (FindVariableReference(name, r_reference) == kQVTokenStatusToken) return kQVTokenStatusToken;
    return Declare(handler_, handler_list_, name, initial_value, false, r_reference);
}

uint32_t QVTokenizer::FindOrCreateUnquotedVariable(QVNameRef name,
                                                   QVVariableReference*& r_reference) {
    if (FindVariableReference(name, r_reference) == kQVTokenStatusToken) return kQVTokenStatusToken;
    // No initial value: the new variable holds its own name, marked as an unquoted literal.
    return Declare(handler_, handler_list_, name, nullptr, true, r_reference);
}
