// A button.
#pragma once

#include <cstdint>

#include "engine/objects/control.h"
#include "engine/script/layer_calls.h"

class QVButton : public QVControl {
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

    // Acts as when clicked from the keyboard with the key; false when it does nothing.
    bool Activate(QVStringRef key);
    uint16_t GetFamily() const { return family_; }
    // Whether the button is hilited on the card.
    bool IsHilited(uint32_t card_id) const;
    // The menu label when one is set, else the name; false when memory runs out.
    bool GetLabel(QVStringRef& r_label) const;
    // The stack the button's menu shows, or none.
    QVObject* GetMenuStack() const;
    // What a menu stack asks of its items.
    bool GetMenuItem(QVButtonMenuItem& r_item) const;

    // The menu text, one item a line: the button's text as a container. Lent.
    QVStringRef GetMenuText() const { return menu_text_ != nullptr ? menu_text_ : kQVEmptyString; }
    // Keeps the text when it differs and redraws the open button.
    void SetMenuText(QVStringRef text);

private:
    friend struct QVButtonPropertyAccess;

    uint16_t family_ = 0;
    QVStringRef menu_text_ = nullptr;  // none until set
};

extern "C" {

extern const QVPropertyTable kQVButtonPropertyTable;

}  // extern "C"
