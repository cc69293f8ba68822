// What the object model and the stacks ask of a button before the button class
// (engine/controls) exists: activation from the keyboard, its hilite in a family, its menu
// facts and its default look.
#pragma once

#include <cstdint>

#include "engine/objects/control.h"
#include "engine/script/object_kinds.h"
#include "foundation/assert.h"
#include "foundation/string.h"

// What a menu stack asks of one of its buttons.
struct QVButtonMenuItem {
    QVStringRef label = nullptr;  // the effective label, owned by the asker once answered
    QVObject* menu_stack = nullptr;
    uint32_t menu_mode = 0;
    int32_t accelerator_key = 0;
    uint16_t accelerator_modifiers = 0;
    bool pick_is_name = false;
    bool hilited = false;
};

class QVButtonBase : public QVControl {
public:
    QVButtonBase() = default;
    QVButtonBase(const QVButtonBase& source) = default;

    // Acts as when clicked from the keyboard with the key; false when it does nothing.
    [[nodiscard]] virtual bool Activate(QVStringRef key) = 0;
    // Whether the button is of the family and hilited on the card.
    [[nodiscard]] virtual bool IsHilitedInFamily(uint16_t family, uint32_t card_id) const = 0;
    // The menu facts; false when memory runs out.
    [[nodiscard]] virtual bool GetMenuItem(QVButtonMenuItem& r_item) const = 0;
    // The button shows the default look or not.
    virtual void SetDefaultState(bool shown) = 0;
    // The stack is going: a button whose menu it is keeps neither its name nor its handle.
    virtual void ForgetMenuStack(QVObject* stack) = 0;
    // Prepares the menu when there is none (or again when forced); whether one is there.
    [[nodiscard]] virtual bool EnsureMenu(bool force) = 0;
};

// The object as a button, or none when it is none or of another kind.
inline QVButtonBase* QVAsButton(QVObject* object) {
    return object != nullptr && object->GetType() == kQVObjectKindButton
               ? static_cast<QVButtonBase*>(object)
               : nullptr;
}

// For callers that tested the kind already.
inline QVButtonBase* QVToButton(QVObject* object) {
    QV_ASSERT(object != nullptr && object->GetType() == kQVObjectKindButton);
    return static_cast<QVButtonBase*>(object);
}
