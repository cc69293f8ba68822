// The record a handler call keeps while the handler it runs directly runs, and the end of such
// a call: shared by the call and by the handler, whose run ends the call in place.
#pragma once

#include <new>

#include "engine/script/container.h"
#include "engine/script/debug_state.h"
#include "engine/script/error_list.h"
#include "engine/script/exec_context.h"
#include "engine/script/frame_arena.h"
#include "engine/script/handler.h"
#include "engine/script/handler_call.h"
#include "engine/script/layer_calls.h"
#include "engine/script/parameter.h"
#include "engine/script/variable.h"

// What a call keeps while its handler runs, in the frame arena: the native frame of the call
// then holds little more than a pointer to it.
struct QVHandlerCallRecord {
    QVFrameArena::Mark mark;
    // The containers of the parameters passed by reference.
    QVContainer* containers;
    // The handler the object runs directly and its context, or none.
    QVHandler* direct;
    // The object that ends the direct call, when it does (the finish bits).
    QVObject* object;
    QVExecContext* callee;
    QVExecContext* outer_current;
    // The call, where it is made and its form, for Finish: the value a function gives, or the
    // statement of a command.
    QVHandlerCall* call;
    QVExecContext* context;
    QVExecValue* returned;
    QVHandlerCallStatement* statement;
    uint16_t line;
    uint16_t column;
    bool is_function;
    // Whether the parameters were evaluated and the call made.
    bool sent;
    // Nonzero when the object ends the direct call as the path would.
    uint8_t finish;
    // Whether the call counts among the runs holding its parameters (kHolds), and whether it
    // keeps those of an earlier run behind its arguments (kRestores).
    uint8_t hold;
    // Whether evaluating a parameter failed.
    bool failed;
    // Where the parameters stand while they are evaluated: the one due next, its index, the
    // containers bound so far and the expression being evaluated (none once all are ready).
    uint16_t index;
    uint16_t bound;
    QVParameter* parameter;
    QVExpression* due;
    // What each parameter is given, until the call is made: a parameter node takes its value
    // only then, since a call made while the others are evaluated may run this call again.
    QVHandlerCallArgument* arguments;
    // A call that binds its handler's parameters by value itself: the handler's frame block,
    // taken with the record, and the parameters' variables made there, of which `prepared` are
    // not yet the frame's. bind_failed when a value could not be stored.
    unsigned char* frame_place;
    QVVariable* prepared_variables;
    uint16_t prepared;
    bool bind_failed;
    alignas(QVExecContextStackScope) unsigned char recorded[sizeof(QVExecContextStackScope)];
    // Where the context of a handler run directly is made, taken with the record.
    alignas(QVExecContext) unsigned char callee_place[sizeof(QVExecContext)];
};

inline size_t QVHandler::GetPlainFrameSize(uint16_t passed) const {
    if (by_reference_count_ != 0 || is_property_handler_) return 0;
    size_t count = parameter_count_ > passed ? parameter_count_ : passed;
    return sizeof(QVHandlerFrame) + count * (sizeof(QVHandlerFrame::Slot) + sizeof(QVVariable)) +
           local_count_ * (sizeof(QVVariable*) + sizeof(QVVariable));
}

// A parameter's value or the container it is bound to.
struct QVHandlerCallArgument {
    QVExecValue value;
    QVContainer* container;
};

// What the path does after a handler the object ran directly, with the caller's context current
// as it is along the path: its status.
[[gnu::noinline]] uint32_t QVHandlerCallFinishOnPath(QVHandlerCallRecord* record, QVNameRef name,
                                                     QVParameter* parameters, uint32_t result);

namespace qv_handler_call {

inline bool IsHandled(uint32_t status) {
    return status == kQVExecStatusNormal || status == kQVExecStatusExitHandler ||
           status == kQVExecStatusPass;
}

// The value the function returned; part of the end of the call, whose frame nests no further.
[[gnu::always_inline]] inline void TakeReturnedValue(QVExecContext& context, QVExecValue& r_value) {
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

}  // namespace qv_handler_call

inline void QVHandlerCall::FinishCall(Record* record, uint32_t result) {
    QVExecContext& context = *record->context;
    uint16_t line = record->line;
    uint16_t column = record->column;
    bool is_function = record->is_function;
    if (record->direct != nullptr) {
        if (record->callee != nullptr) {
            record->callee->~QVExecContext();
            gQVCurrentExecContext = record->outer_current;
        }
        if (record->finish != 0)
            result = QVHandlerCallFinishOnPath(record, name_, parameters_, result);
        // The status the send leaves: a function that nothing handled, or a failing call,
        // adds its line naming the handler.
        if (is_function) {
            if (!qv_handler_call::IsHandled(result)) {
                gQVExecErrors->AddWithHint(kQVExecErrorFunctionFailed, line, column, name_);
                result = kQVExecStatusError;
            }
        } else if (result == kQVExecStatusError) {
            gQVExecErrors->AddWithHint(kQVExecErrorMessageFailed, line, column, name_);
        }
        context.SetStatus(qv_handler_call::IsHandled(result) ? uint32_t(kQVExecStatusNormal)
                                                             : result);
        std::launder(reinterpret_cast<QVExecContextStackScope*>(record->recorded))
            ->~QVExecContextStackScope();
    }
    // A built-in command set takes only what no handler on the path took, not even one that
    // passed.
    uint32_t status = context.GetStatus();
    uint32_t hook_status;
    if (record->sent && (flags_ & kHookCommand) != 0 &&
        (status == kQVExecStatusNotHandled || status == kQVExecStatusNotFound) &&
        QVHost().CommandHookExecute(name_, parameters_, hook_status))
        context.SetStatus(hook_status == kQVExecStatusPass ||
                                  hook_status == kQVExecStatusExitHandler
                              ? uint32_t(kQVExecStatusNormal)
                              : hook_status);
    if (record->hold != 0) {
        RestoreParameters(record);
    } else if (record->frame_place == nullptr) {
        for (QVParameter* p = parameters_; p != nullptr; p = p->next)
            p->Clear();
    } else {
        // Variables the frame never took.
        for (uint16_t i = 0; i < record->prepared; ++i)
            record->prepared_variables[i].~QVVariable();
    }
    for (uint16_t i = 0; i < variable_count_ && record->containers != nullptr; ++i)
        record->containers[i].~QVContainer();
    QVFrameArena::Mark mark = record->mark;
    gQVFrameArena.Release(mark);
}

inline void QVHandlerCall::End(Record* record, uint32_t result) {
    QVExecContext& context = *record->context;
    QVExecValue* returned = record->returned;
    QVHandlerCallStatement* statement = record->statement;
    record->call->FinishCall(record, result);
    if (statement != nullptr)
        statement->Settle(context);
    else if (!context.HasError())
        qv_handler_call::TakeReturnedValue(context, *returned);
}
