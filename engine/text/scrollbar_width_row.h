// The scrollbarWidth row of a control with its own scroll bars (fields and groups).
#pragma once

#include <cstdint>

#include "engine/objects/control.h"
#include "engine/objects/property_access.h"
#include "engine/script/exec_context.h"

// Slot names the control's member that keeps the width; Settle the member run after a change
// (a field lays its text out anew, a group redraws). Named by the control's own property access,
// which may reach its private members.
template <typename Control, auto Slot, auto Settle>
struct QVScrollbarWidthRow {
    static Control* Of(void* target) {
        return static_cast<Control*>(static_cast<QVPropertyTarget*>(target)->object);
    }
    static void Get(QVExecContext&, void* target, uint16_t& r_value) {
        r_value = Of(target)->*Slot;
    }
    static void Set(QVExecContext&, void* target, uint16_t value) {
        Control* control = Of(target);
        uint16_t& slot = control->*Slot;
        if (value == slot) return;
        uint32_t status = 1;
        control->QVControl::SetScrollbarWidth(status, slot, value);
        (control->*Settle)();
    }
};
