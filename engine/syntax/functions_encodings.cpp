// The nodes of binaryEncode and binaryDecode, which evaluate their own parameters.
#include <memory>
#include <vector>

#include "engine/exec/encodings.h"
#include "engine/script/container.h"
#include "engine/script/exec_context.h"
#include "engine/script/expression.h"
#include "engine/script/parameter.h"
#include "engine/syntax/function_arguments.h"
#include "engine/syntax/functions.h"
#include "foundation/auto_ref.h"

// Expects at least one parameter, since the format is read from parameters_ without a null test,
// while the rest of the list may be empty as far as this method checks. Each stage returns at once
// on failure and leaves r_value untouched.
void QVBinaryEncodeFunction::Eval(QVExecContext& context, QVExecValue& r_value) {
    QVAutoStringRef format;
    if (!context.EvalExprAsStringRef(parameters_->GetExpression(), row_.arguments[0].code,
                                     format.Out()))
        return;
    QVArgumentValues arguments;
    if (!arguments.Eval(context, parameters_->next, row_.arguments[1].code)) return;
    QVDataRef data;
    if (!QVStringsEvalBinaryEncode(context, format, arguments.Get(), arguments.GetCount(), data))
        return;
    // The encoded data sits in a plain reference, not an auto one, so nothing releases it on
    // return and it leaves with r_value.
    r_value.bits = 0;
    r_value.dataref_value = data;
    r_value.kind = kQVExecValueKindDataRef;
}

void QVBinaryDecodeFunction::Eval(QVExecContext& context, QVExecValue& r_value) {
    QVAutoStringRef format;
    QVAutoDataRef data;
    if (!context.EvalExprAsStringRef(parameters_->GetExpression(), row_.arguments[0].code,
                                     format.Out()))
        return;
    QVParameter* data_parameter = parameters_->next;
    if (data_parameter == nullptr) {
        context.Throw(row_.arguments[1].code);
        return;
    }
    if (!context.EvalExprAsDataRef(data_parameter->GetExpression(), row_.arguments[1].code,
                                   data.Out()))
        return;
    // The target containers are resolved before any decoding, so a bad target ends the call while
    // every variable still has its old value.
    std::vector<std::unique_ptr<QVContainer>> containers;
    if (!QVEvalArgumentContainers(context, data_parameter->next, row_.arguments[2].code,
                                  containers))
        return;
    uint32_t count = static_cast<uint32_t>(containers.size());
    // Slots start as null and run parallel to containers: slot i is what container i will receive.
    std::vector<QVValueRef> slots(count, nullptr);
    uint32_t produced = 0, skipped = 0;
    if (!QVStringsEvalBinaryDecode(context, format, data, slots.data(), count, produced, skipped))
        return;
    bool stored = true;
    // A null slot leaves its container as it was. After the first store that fails, later values
    // are no longer stored, yet the loop runs on because each remaining slot still has to be
    // released.
    for (uint32_t i = 0; i < count; ++i) {
        if (slots[i] == nullptr) continue;
        if (stored && !containers[i]->SetValue(slots[i])) stored = false;
        QVValueRelease(slots[i]);
    }
    if (!stored) {
        context.Throw(row_.arguments[2].code);
        return;
    }
    r_value.bits = 0;
    // Skipped items are counted in produced too, so 3 produced with 1 skipped reports 2.
    r_value.int_value = int32_t(produced - skipped);
    r_value.kind = kQVExecValueKindInt;
}
