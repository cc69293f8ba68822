/*
 * Evaluates a linked list of parameters in order and stops at the first failure, either into
 * values that QVArgumentValues releases when it goes or into containers that the caller's vector
 * owns.
 */
#include "engine/syntax/function_arguments.h"

#include <iterator>

#include "engine/script/exec_context.h"
#include "engine/script/expression.h"
#include "engine/script/parameter.h"
#include "foundation/value.h"

QVArgumentValues::~QVArgumentValues() {
    for (uint32_t i = 0; i < evaluated_; ++i)
        QVValueRelease(values_[i]);
    if (values_ != few_) QVMemoryDeallocate(values_);
}

bool QVArgumentValues::Eval(QVExecContext& context, QVParameter* first, uint32_t code) {
    uint32_t count = 0;
    for (QVParameter* p = first; p != nullptr; p = p->next)
        ++count;
    // Up to 8 values fit the built-in array; a ninth moves the whole list to the heap.
    if (count > std::size(few_)) {
        void* block;
        if (!QVMemoryAllocate(count * sizeof(QVValueRef), block)) {
            context.Throw(kQVExecErrorNoMemory);
            return false;
        }
        values_ = static_cast<QVValueRef*>(block);
    }
    for (QVParameter* p = first; p != nullptr; p = p->next) {
        if (!p->EvalExpressionToValueRef(context, values_[evaluated_])) {
            context.Throw(code);
            return false;
        }
        // Counted only after success, so the destructor releases just the filled slots: two, if
        // the third fails.
        ++evaluated_;
    }
    return true;
}

bool QVEvalArgumentContainers(QVExecContext& context, QVParameter* first, uint32_t code,
                              std::vector<std::unique_ptr<QVContainer>>& r_containers) {
    for (QVParameter* p = first; p != nullptr; p = p->next) {
        QVContainer* container = nullptr;
        if (!p->EvalContainer(context, container)) {
            context.Throw(code);
            return false;
        }
        // Containers taken before a later failure stay in the vector.
        r_containers.emplace_back(container);
    }
    return true;
}
