// A button.
#pragma once

#include <cstdint>

#include "engine/objects/button_base.h"
#include "engine/objects/io_primitives.h"

// The button's flags: one hilite for every card, and which parts its record holds.
enum : uint32_t {
    kQVButtonFlagSharedHilite = 0x10000,
    kQVButtonFlagHasLabel = 0x200000,
    kQVButtonFlagDefaultMargins = 0x400000,
    kQVButtonFlagHasMenuText = 0x800000,
    kQVButtonFlagHasLabelWidth = 0x1000000,
    kQVButtonFlagHasIcons = 0x2000000,
    kQVButtonFlagHasMenuLines = 0x4000000,
};

// The hilite of a button on one card (card id 0: every card, with sharedHilite).
struct QVButtonCardData {
    QVButtonCardData* next;
    uint32_t card_id;
    uint8_t hilite;
};

class QVButton : public QVButtonBase {
public:
    QVButton() = default;
    QVButton(const QVButton& source);
    ~QVButton() override;
    QVButton& operator=(const QVButton&) = delete;

    uint32_t GetType() const override;
    const char* GetTypeName() const override;
    bool VisitSelf(QVObjectVisitor& visitor) override;
    QVControl* Clone(QVObject* owner) override;
    const QVPropertyTable* GetPropertyTable() const override;
    // Tag 8, the common record with the button's own block, its parts, the property sets and
    // a hilite record per card (with a card id only that card's, as card 0).
    [[nodiscard]] QVIOStatus Save(QVIOHandle* stream, uint32_t part_id, bool force_extended,
                                  uint32_t version, QVStackWriteState& x_state) override;
    [[nodiscard]] QVIOStatus SaveExtendedData(QVObjectOutputStream& stream, uint32_t part_id,
                                              uint32_t version) override;
    [[nodiscard]] QVIOStatus Load(QVIOHandle* stream, uint32_t version,
                                  QVStackReadState& x_state) override;
    [[nodiscard]] QVIOStatus LoadExtendedData(QVObjectInputStream& stream, uint32_t version,
                                              uint32_t length) override;
    // The node of the card (0 with sharedHilite) as a new node the caller owns: the node
    // itself, unlinked, when taking; a fresh one when there is none. None when memory runs out.
    void* GetCardData(uint32_t card_id, bool take) override;
    // The node takes the place of the card's, keyed to that card.
    void SetCardData(uint32_t card_id, void* data) override;
    void PurgeCardData() override;
    void CollapseCardData() override;

    [[nodiscard]] bool Activate(QVStringRef key) override;
    bool IsHilitedInFamily(uint16_t family, uint32_t card_id) const override {
        return family_ == family && IsHilited(card_id);
    }
    // STAND-IN(buttons): the default look is not drawn yet.
    void SetDefaultState(bool) override {}
    uint16_t GetFamily() const { return family_; }
    // Whether the button is hilited on the card (0: the current card).
    bool IsHilited(uint32_t card_id) const;
    // 0 off, 1 on, 2 mixed (kept as on) on the card (0: the current card); with a family the
    // other buttons of the family on the current card go off.
    void SetHilite(uint32_t card_id, uint8_t value);
    // The menu label when one is set, else the name; false when memory runs out.
    [[nodiscard]] bool GetLabel(QVStringRef& r_label) const;
    // The stack the button's menu shows, or none.
    QVObject* GetMenuStack() const;
    // What a menu stack asks of its items.
    [[nodiscard]] bool GetMenuItem(QVButtonMenuItem& r_item) const override;

    // The menu text, one item a line: the button's text as a container. Lent.
    QVStringRef GetMenuText() const { return menu_text_ != nullptr ? menu_text_ : kQVEmptyString; }
    // Keeps the text when it differs and redraws the open button.
    void SetMenuText(QVStringRef text);

private:
    friend struct QVButtonPropertyAccess;

    // The card the hilite of the card id is kept for.
    uint32_t HiliteCardId(uint32_t card_id) const;
    QVButtonCardData* FindCardData(uint32_t card_id) const;
    void UnhiliteFamily();
    void FreeCardData();

    uint16_t family_ = 0;
    QVStringRef menu_text_ = nullptr;  // none until set
    QVButtonCardData* card_data_ = nullptr;
    // What the record holds beyond the menu text, kept so that a button read is written the
    // same: icon ids (armed, disabled, hilited, icon, visited, hover), label, menu and
    // accelerator settings.
    uint32_t icons_[6] = {};
    QVStringRef label_ = nullptr;
    uint16_t label_width_ = 0;
    QVNameRef menu_name_ = nullptr;
    uint8_t menu_mode_ = 0;
    uint8_t menu_mouse_button_ = 1;
    uint16_t menu_history_ = 1;
    uint16_t menu_lines_ = 5;
    QVStringRef accelerator_text_ = nullptr;
    uint16_t accelerator_key_ = 0;
    uint8_t accelerator_modifiers_ = 0;
    uint8_t mnemonic_ = 0;
    uint8_t gravity_ = 0;
};

// The button class in the registry of record classes.
void QVButtonRegisterRecordClass();

extern "C" {

extern const QVPropertyTable kQVButtonPropertyTable;

}  // extern "C"
