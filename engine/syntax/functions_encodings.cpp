// The nodes of binaryEncode and binaryDecode, which evaluate their own parameters.
#include <memory>
#include <vector>

#include "engine/exec/encodings.h"
#include "engine/script/container.h"
#include "engine/script/exec_context.h"
#include "engine/script/expression.h"
#include "engine/script/parameter.h"
#include "engine/syntax/functions.h"
#include "foundation/auto_ref.h"

void QVBinaryEncodeFunction::Eval(QVExecContext& context, QVExecValue& r_value) {
    QVAutoStringRef format;
    if (!context.EvalExprAsStringRef(parameters_->GetExpression(), row_.arguments[0].code,
                                     format.Out()))
        return;
    std::vector<QVAutoValueRef> values;
    for (QVParameter* p = parameters_->next; p != nullptr; p = p->next) {
        QVAutoValueRef value;
        if (!p->EvalExpressionToValueRef(context, value.Out())) {
            context.Throw(row_.arguments[1].code);
            return;
        }
        values.push_back(std::move(value));
    }
    std::vector<QVValueRef> arguments;
    for (const QVAutoValueRef& value : values)
        arguments.push_back(value.Get());
    QVDataRef data;
    if (!QVStringsEvalBinaryEncode(context, format, arguments.data(),
                                   static_cast<uint32_t>(arguments.size()), data))
        return;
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
    std::vector<std::unique_ptr<QVContainer>> containers;
    for (QVParameter* p = data_parameter->next; p != nullptr; p = p->next) {
        QVContainer* container = nullptr;
        if (!p->EvalContainer(context, container)) {
            context.Throw(row_.arguments[2].code);
            return;
        }
        containers.emplace_back(container);
    }
    uint32_t count = static_cast<uint32_t>(containers.size());
    std::vector<QVValueRef> slots(count, nullptr);
    uint32_t produced = 0, skipped = 0;
    if (!QVStringsEvalBinaryDecode(context, format, data, slots.data(), count, produced, skipped))
        return;
    bool stored = true;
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
    r_value.int_value = int32_t(produced - skipped);
    r_value.kind = kQVExecValueKindInt;
}
