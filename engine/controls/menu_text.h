// Menu text: one item a line, with marks before the label ("(" disabled, "!c" checked, "!r" a
// chosen radio item), a mnemonic after "&", and after "/" an accelerator and a tag after "|".
// The parser hands each line to a builder; the key names are those accelerators and the
// acceleratorkey property use.
#pragma once

#include <cstdint>

#include "foundation/string.h"
#include "foundation/value.h"

// The menu modes a text is parsed for; only tabbed and pulldown menus read accelerator keys,
// and option and combo box menus keep marks and tabs as text.
enum : uint8_t {
    kQVMenuModeNone = 0,
    kQVMenuModeTabbed = 1,
    kQVMenuModePulldown = 7,
    kQVMenuModePopup = 8,
    kQVMenuModeOption = 9,
    kQVMenuModeCascade = 10,
    kQVMenuModeComboBox = 11,
};

enum : uint8_t {
    kQVMenuItemDisabled = 1,
    kQVMenuItemRadio = 2,
    kQVMenuItemHilited = 4,
};

enum : uint8_t {
    kQVMenuModifierShift = 1,
    kQVMenuModifierControl = 2,
    kQVMenuModifierAlt = 4,
};

// One parsed line. It owns one reference to each of its strings (none until set).
struct QVMenuItem {
    uint32_t depth = 0;  // leading tabs
    QVStringRef label = nullptr;
    uint8_t flags = 0;
    uint32_t accelerator_key = 0;  // a code unit, or the low 16 bits of a named key's code
    QVStringRef accelerator_name = nullptr;  // the key name as written, for a named key
    uint8_t modifiers = 0;
    uint32_t mnemonic = 0;  // from 1, in the label
    QVStringRef tag = nullptr;
    uint8_t menu_mode = 0;

    QVMenuItem() = default;
    explicit QVMenuItem(uint8_t mode) : menu_mode(mode) {}
    QVMenuItem(const QVMenuItem&) = delete;
    QVMenuItem& operator=(const QVMenuItem&) = delete;
    ~QVMenuItem() { Reset(menu_mode); }

    // Every field of the other item, its strings retained.
    void Assign(const QVMenuItem& other);
    // A fresh item for the mode.
    void Reset(uint8_t mode);
    // The label, or the empty string while it has none. Lent.
    QVStringRef GetLabel() const { return label != nullptr ? label : kQVEmptyString; }
    QVStringRef GetTag() const { return tag != nullptr ? tag : kQVEmptyString; }
    QVStringRef GetAcceleratorName() const {
        return accelerator_name != nullptr ? accelerator_name : kQVEmptyString;
    }
};

// Where the parsed lines go: Start, then AddItem for every line in order, then End.
class QVMenuBuilder {
public:
    virtual ~QVMenuBuilder() = default;
    virtual void Start() {}
    // False stops the parse (the builder failed, out of memory).
    [[nodiscard]] virtual bool AddItem(const QVMenuItem& item) = 0;
    // Whether any item had a tag; tags default to labels, so false means every line was empty.
    virtual void End(bool any_tagged) = 0;
};

// Runs the builder over the lines of the text for the menu mode. False when memory ran out
// (the builder then gets no End).
[[nodiscard]] bool QVMenuParse(QVStringRef text, QVMenuBuilder& builder, uint8_t menu_mode);
// One line into a fresh item of the item's mode. False when memory ran out.
[[nodiscard]] bool QVMenuParseLine(QVStringRef line, QVMenuItem& r_item);
// Whether the character at the index of the line starts an escape (the next one is literal).
[[nodiscard]] bool QVMenuIsEscapedAt(QVStringRef line, uint32_t index, uint8_t menu_mode);

// The code of a key name, ignoring case ("f1" 0xFFBE), or 0.
uint32_t QVLookupKeyName(QVStringRef name);
// The first name of the code, or none.
const char* QVLookupKeyCode(uint32_t code);
