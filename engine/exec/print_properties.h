// The accessors of the printer's global property rows: each asks the printing host by its
// property id, so a row reads as empty where nothing prints.
#pragma once

#include <cstdint>

#include "engine/script/exec_context.h"
#include "engine/script/printing_host.h"
#include "foundation/value.h"

namespace qv_print_properties {

// The property id is a template argument, so each property gets its own function with the plain
// accessor signature; the unnamed pointer is not used. A host that does not answer reads as 0.
template <uint32_t kId>
void GetNumber(QVExecContext&, void*, double& r_value) {
    if (!QVPrinting().GetPrintNumber(kId, r_value)) r_value = 0;
}
// Setters pass the value straight on with the context and look at no answer themselves.
template <uint32_t kId>
void SetNumber(QVExecContext& context, void*, double value) {
    QVPrinting().SetPrintNumber(context, kId, value);
}
// An unanswered flag reads as false, so a script cannot tell it from one that is off.
template <uint32_t kId>
void GetFlag(QVExecContext&, void*, bool& r_value) {
    if (!QVPrinting().GetPrintFlag(kId, r_value)) r_value = false;
}
template <uint32_t kId>
void SetFlag(QVExecContext& context, void*, bool value) {
    QVPrinting().SetPrintFlag(context, kId, value);
}
template <uint32_t kId>
void GetIntegers(QVExecContext& context, void*, uint32_t& r_count, int32_t*& r_array) {
    // Set first, so that both early returns leave an empty list. Having no answer is not an error,
    // whereas running out of memory sets the error status.
    r_count = 0;
    r_array = nullptr;
    // Room for four integers, the most a host may store for one property.
    int32_t values[4];
    uint32_t count = 0;
    if (!QVPrinting().GetPrintIntegers(kId, values, count) || count == 0) return;
    void* block;
    if (!QVMemoryAllocate(sizeof(int32_t) * count, block)) {
        context.SetStatus(kQVExecStatusError);
        return;
    }
    // The values move from the stack to a heap block that goes out to the caller; the count is set
    // last, once the block is filled.
    r_array = static_cast<int32_t*>(block);
    for (uint32_t i = 0; i < count; ++i)
        r_array[i] = values[i];
    r_count = count;
}
template <uint32_t kId>
void SetIntegers(QVExecContext& context, void*, uint32_t count, int32_t* values) {
    QVPrinting().SetPrintIntegers(context, kId, values, count);
}
template <uint32_t kId>
void GetRectangle(QVExecContext&, void*, QVRectangle& r_value) {
    // The fallback is an empty rectangle at the origin, assigned whole whatever the host may have
    // left there.
    if (!QVPrinting().GetPrintRectangle(kId, r_value)) r_value = {0, 0, 0, 0};
}
template <uint32_t kId>
void GetText(QVExecContext& context, void*, QVStringRef& r_value) {
    // The shared constant is retained before it is handed out, so the caller gets a reference of
    // its own.
    if (!QVPrinting().GetPrintText(context, kId, r_value))
        r_value = static_cast<QVStringRef>(QVValueRetain(kQVEmptyString));
}
template <uint32_t kId>
void SetText(QVExecContext& context, void*, QVStringRef value) {
    QVPrinting().SetPrintText(context, kId, value);
}

template <uint32_t kId>
void GetData(QVExecContext&, void*, QVDataRef& r_value) {
    // Works as for text: the empty data constant goes out with a reference added.
    if (!QVPrinting().GetPrintData(kId, r_value))
        r_value = static_cast<QVDataRef>(QVValueRetain(kQVEmptyData));
}
template <uint32_t kId>
void SetData(QVExecContext& context, void*, QVDataRef value) {
    QVPrinting().SetPrintData(context, kId, value);
}

}  // namespace qv_print_properties
