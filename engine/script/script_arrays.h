// Growing the small arrays of handlers and handler lists: plain records whose counts are
// 16-bit or 32-bit, grown one element at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/value.h"

// Makes room for one more element after count; false when memory runs out.
template <typename T>
[[nodiscard]] bool QVScriptArrayGrow(T*& x_items, size_t count) {
    void* block = x_items;
    if (!QVMemoryReallocate(block, (count + 1) * sizeof(T), block)) return false;
    x_items = static_cast<T*>(block);
    return true;
}

template <typename T>
void QVScriptArrayFree(T*& x_items) {
    QVMemoryDeallocate(x_items);
    x_items = nullptr;
}
