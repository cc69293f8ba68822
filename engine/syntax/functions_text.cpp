// The nodes of the text functions that evaluate their own parameters.
#include <cstdio>
#include <memory>
#include <vector>

#include "engine/exec/strings.h"
#include "engine/exec/transfer_data.h"
#include "engine/script/container.h"
#include "engine/script/exec_context.h"
#include "engine/script/expression.h"
#include "engine/script/parameter.h"
#include "engine/syntax/function_arguments.h"
#include "engine/syntax/functions.h"
#include "foundation/auto_ref.h"

// Parameters run text, pattern, then any number of containers that receive the pieces of a match.
// The first two are followed without a null check, so the node must hold at least two parameters
// before this runs.
void QVMatchFunction::Eval(QVExecContext& context, QVExecValue& r_value) {
    QVParameter* text_parameter = parameters_;
    QVParameter* pattern_parameter = text_parameter->next;
    QVAutoStringRef text, pattern;
    if (!context.EvalExprAsStringRef(text_parameter->GetExpression(), row_.arguments[0].code,
                                     text.Out()) ||
        !context.EvalExprAsStringRef(pattern_parameter->GetExpression(), row_.arguments[1].code,
                                     pattern.Out()))
        return;
    std::vector<std::unique_ptr<QVContainer>> containers;
    if (!QVEvalArgumentContainers(context, pattern_parameter->next, row_.arguments[2].code,
                                  containers))
        return;
    // One output slot per container, all null to begin with. With no containers the count is 0 and
    // the call only answers whether the text matched.
    uint32_t count = static_cast<uint32_t>(containers.size());
    std::vector<QVStringRef> outputs(count, nullptr);
    bool matched = false;
    // The row's mode chooses the form of the answer, chunk or text; both calls fill the same slots
    // and the same flag.
    bool ok = row_.mode != 0
                  ? QVStringsEvalMatchChunk(context, text, pattern, outputs.data(), count, matched)
                  : QVStringsEvalMatchText(context, text, pattern, outputs.data(), count, matched);
    if (!ok) return;
    bool stored = true;
    // The loop goes on after a failed store because each output still has to be released. With
    // three outputs and a failure at the second, the first container keeps its new value, and the
    // third output is released without being stored.
    for (uint32_t i = 0; i < count; ++i) {
        if (stored && !containers[i]->SetValue(outputs[i])) stored = false;
        QVValueRelease(outputs[i]);
    }
    if (!stored) {
        context.Throw(kQVExecErrorNoMemory);
        return;
    }
    r_value.bits = 0;
    r_value.bool_value = matched;
    r_value.kind = kQVExecValueKindBool;
}

void QVFormatFunction::Eval(QVExecContext& context, QVExecValue& r_value) {
    QVAutoStringRef format;
    // A call without parameters raises the same code as a format that does not evaluate.
    if (parameters_ == nullptr) {
        context.Throw(row_.arguments[0].code);
        return;
    }
    if (!context.EvalExprAsStringRef(parameters_->GetExpression(), row_.arguments[0].code,
                                     format.Out()))
        return;
    QVArgumentValues arguments;
    if (!arguments.Eval(context, parameters_->next, row_.arguments[1].code)) return;
    // A plain reference, not an auto one: the adopt call below hands it to r_value, so releasing
    // it here as well would be one release too many.
    QVStringRef result;
    if (!QVStringsEvalFormat(context, format, arguments.Get(), arguments.GetCount(), result))
        return;
    QVExecValueAdoptValueRef(r_value, result);
}

void QVKeysFunction::Eval(QVExecContext& context, QVExecValue& r_value) {
    if (data_property_ != 0) {
        // The data properties by their property ids, as the key tests name them.
        static const struct {
            uint16_t property;
            uint32_t data;
        } kData[] = {{118, 9}, {123, 11}, {736, 13}, {737, 15}, {738, 17}, {739, 19}};
        // Property 736, for example, gives data 13. The number stays 0 when no row matches, and
        // the call below is made with that 0.
        uint32_t data = 0;
        for (const auto& row : kData)
            if (row.property == data_property_) data = row.data;
        QVStringRef keys;
        if (!QVExecTransferDataKeys(context, data, keys)) {
            // An error that is already pending is kept, since it says more than the out-of-memory
            // code raised in its place.
            if (!context.HasError()) context.Throw(kQVExecErrorNoMemory);
            return;
        }
        QVExecValueAdoptValueRef(r_value, keys);
        return;
    }
    QVFunction::Eval(context, r_value);
}
