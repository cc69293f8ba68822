// Stacks that show a button's menu: building one from a ring of controls and reading the item
// picked by the mouse or by a key.
#include "engine/objects/button_base.h"
#include "engine/objects/card.h"
#include "engine/objects/control.h"
#include "engine/objects/field_base.h"
#include "engine/objects/globals.h"
#include "engine/objects/look.h"
#include "engine/objects/native_theme.h"
#include "engine/objects/object_pointer.h"
#include "engine/platform/display.h"
#include "engine/script/error_list.h"
#include "engine/script/layer_calls.h"
#include "engine/stacks/stack.h"
#include "foundation/auto_ref.h"
#include "foundation/string.h"

namespace {

// Sets up a stack as a button's menu and reads back the item the user picks from it. SetupAsMenu
// takes a ring of controls, fixes the stack's size and hangs the controls on its card. MenuMouseUp
// and MenuKeyDown take the picked text and number from the card before they pass the event on to
// it. The accelerator search walks the ring itself and descends into cascading menus, and
// PlaceMenuItem leaves the offset by which an option menu is later lined up with its button.
constexpr uint32_t kModeCascade = 10;
using QVLook::kLookMacintosh;
using QVLook::kLookMotif;
// The kind of theme the visual styles make.
constexpr uint16_t kThemeKindStyles = 6;
// A cascade of menus is searched no deeper than this.
constexpr uint32_t kMenuDepthLimit = 32;

enum : uint32_t {
    kPropertyForegroundColor = 239,
    kPropertyBackgroundColor = 240,
    kPropertyHiliteColor = 241,
    kPropertyBorderColor = 242,
    kPropertyColors = 247,
    kPropertyShowBorder = 227,
    kPropertyThreeD = 268,
    kPropertyBorderWidth = 275,
};

// The record type the theme gives a field's list colours for.
constexpr uint32_t kThemeRecordField = 60;

// Sets a property from its text; a row the object has not is no error of the menu.
void SetQuietly(QVObject* object, uint32_t property, const char* text) {
    // A counter rather than a flag, so that quiet calls can nest. Every increment needs its
    // decrement, or later errors stay suppressed.
    ++gQVSuppressErrors;
    (void)object->SetPropertyInNewContext(0, property, false, QVSTR(text));
    --gQVSuppressErrors;
}

// A menu of buttons takes the colours the theme gives a field's list, each where the stack's
// owner sets neither that colour nor its pattern.
void TakeThemeMenuColors(QVObject* stack) {
    // Needs a theme: gQVTheme is used unchecked, and the only caller gets here when the theme is
    // of the styles' kind.
    struct Taken {
        uint32_t owner_index;
        uint32_t property;
        uint32_t which;
    };
    // The owner's colour slots and the theme's numbers run in different orders, so each row pairs
    // them: the background is slot 1 of the owner but colour 2 of the theme.
    static constexpr Taken kTaken[] = {
        {1, kPropertyBackgroundColor, 2},
        {3, kPropertyBorderColor, 3},
        {0, kPropertyForegroundColor, 0},
        {2, kPropertyHiliteColor, 1},
    };
    QVObject* owner = stack->GetOwner();
    QVThemeDrawInfo info = {};
    info.type = kThemeRecordField;
    info.control = owner;
    for (const Taken& taken : kTaken) {
        uint32_t slot = 0;
        // A stack without an owner takes all the theme's colours. The slot found is not used, only
        // whether there is one.
        if (owner != nullptr && (owner->FindColor(taken.owner_index, slot) ||
                                 owner->FindPattern(taken.owner_index, slot)))
            continue;
        QVAutoStringRef color;
        if (!gQVTheme->GetPopupListColor(info, taken.which, color.Out()) ||
            color.Get() == nullptr || QVStringIsEmpty(color))
            continue;
        ++gQVSuppressErrors;
        (void)stack->SetPropertyInNewContext(0, taken.property, false, color);
        --gQVSuppressErrors;
    }
}

// The label and facts of a button; false for anything else.
struct MenuItem {
    // Holds a reference to the label, which stays valid until this object goes. Text that must
    // outlive it is copied.
    QVButtonMenuItem facts;
    bool known = false;
    explicit MenuItem(QVObject* object) {
        QVButtonBase* button = QVAsButton(object);
        known = button != nullptr && button->GetMenuItem(facts);
    }
    // The label is released whenever it is set, whatever known says.
    ~MenuItem() {
        if (facts.label != nullptr) QVValueRelease(facts.label);
    }
    // Two copies would release the same label twice.
    MenuItem(const MenuItem&) = delete;
    MenuItem& operator=(const MenuItem&) = delete;
};

// On success the caller owns the string in r_text and must release it.
bool CopyName(QVObject* object, QVStringRef& r_text) {
    return QVStringCopy(QVNameGetString(object->GetName()), r_text);
}

// The control's number among all the controls of the card, counted through groups.
uint16_t PositionOnCard(QVCard* card, QVObject* control) {
    uint32_t count = 0;
    card->CountObjects(kQVObjectKindAnyControl, kQVCardLayerBoth, control, count, false);
    // The number is cut to 16 bits to fit the callers' r_number.
    return uint16_t(count);
}

QVObject* PointerTarget(QVObjectPointer* pointer) {
    return pointer != nullptr ? pointer->Get() : nullptr;
}

}  // namespace

// The controls must not be on a card yet: the ring becomes the stack's own, and each control gets
// a new id and is appended to the card.
void QVStack::SetupAsMenu(QVControl* controls, uint16_t width, uint16_t height) {
    menu_stack_ = true;
    SetStateFlags(true, kQVObjectStateNoMessages);
    flags_ &= ~kQVStackFlagResizable;
    // Equal minimum and maximum sizes pin the menu to the size given. OpenInMode sets the heights
    // again once the menu has been fitted to the screen.
    min_width_ = max_width_ = rect_.width = width;
    min_height_ = max_height_ = rect_.height = height;
    controls_ = controls;
    if (!EnsureCard()) return;
    QVCard* card = current_card_;
    card->SetStateFlags(true, kQVObjectStateNoMessages);
    SetQuietly(card, kPropertyShowBorder, "true");
    // Has to come before the theme's colours are taken, since clearing the colours afterwards
    // would wipe them out.
    SetQuietly(this, kPropertyColors, "");
    auto first_is_field = [&] {
        return controls_ != nullptr && controls_->GetType() == kQVObjectKindField;
    };
    // A theme of the visual styles' kind, or one drawing the Macintosh look, frames the menu
    // thinly and flat.
    const bool styles = gQVTheme != nullptr && gQVTheme->GetId() == kThemeKindStyles;
    const bool mac = gQVLookAndFeel == kLookMacintosh ||
                     (gQVTheme != nullptr && gQVTheme->GetLookAndFeel() == kLookMacintosh);
    // A button menu under neither the Macintosh look nor the styles keeps the card's border as it
    // is, and so does a field menu under Motif.
    if ((first_is_field() && gQVLookAndFeel != kLookMotif) || mac || styles) {
        SetQuietly(card, kPropertyBorderWidth, "1");
        if (mac || first_is_field() || styles) SetQuietly(card, kPropertyThreeD, "false");
    }
    if (!first_is_field() && styles) TakeThemeMenuColors(this);
    card->SetOwner(this);
    ApplyCardRect();
    QVRingListEach(controls_, [&](QVControl* control) {
        control->SetId(AllocateObjectId());
        control->SetStateFlags(true, kQVObjectStateNoMessages);
        card->AppendControl(control);
        return true;
    });
}

// Answers false only when the text could not be made. No item under the mouse or in focus is no
// failure: r_text is then the empty string and r_number 0. The caller releases r_text either way.
bool QVStack::MenuMouseUp(uint16_t button, QVStringRef& r_text, uint16_t& r_number) {
    r_text = QVValueRetain(kQVEmptyString);
    r_number = 0;
    QVCard* card = current_card_;
    if (card == nullptr) return true;
    QVObject* item = PointerTarget(card->GetMousePointer());
    if (item == nullptr) item = PointerTarget(card->GetFocusedPointer());
    bool ok = true;
    if (item != nullptr) {
        MenuItem facts(item);
        bool field = item->GetType() == kQVObjectKindField;
        // A button that opens a cascade is not a choice in itself, so releasing over it yields no
        // text.
        if (field || (facts.known && facts.facts.menu_mode != kModeCascade)) {
            QVAutoStringRef text;
            ok = field ? QVToField(item)->CopySelectedText(text.Out())
                       : QVStringCopy(facts.facts.label, text.Out());
            if (ok && facts.known && facts.facts.pick_is_name && !QVNameIsEmpty(item->GetName()))
                ok = CopyName(item, text.Out());
            if (ok) {
                // The empty string set at the start is given up only once the new text is
                // complete, so r_text holds a valid reference on every path.
                QVValueRelease(r_text);
                r_text = text.Take();
                // A field answers with its first highlighted line, a button with its place among
                // the card's controls.
                r_number = field ? uint16_t(QVToField(item)->GetFirstHilitedLine())
                                 : PositionOnCard(card, item);
            }
        }
    }
    // Passed on last, so the answer does not depend on what the card changes when it handles the
    // release.
    card->MouseUp(button, false);
    return ok;
}

bool QVStack::MenuKeyDown(QVStringRef text, uint32_t key, QVStringRef& r_text, uint16_t& r_number) {
    r_text = QVValueRetain(kQVEmptyString);
    r_number = 0;
    QVCard* card = current_card_;
    if (card == nullptr) return true;
    // An ordinary stack only forwards the key, and the answer stays empty.
    if (!menu_stack_) {
        card->KeyDown(text, key);
        return true;
    }
    bool ok = true;
    if (QVObject* item = PointerTarget(card->GetFocusedPointer())) {
        MenuItem facts(item);
        QVAutoStringRef picked;
        ok = facts.known && !facts.facts.pick_is_name
                 ? QVStringCopy(facts.facts.label, picked.Out())
                 : CopyName(item, picked.Out());
        if (ok) {
            QVValueRelease(r_text);
            r_text = picked.Take();
            r_number = PositionOnCard(card, item);
        }
    }
    // Handling the key can delete the card or move the stack to another one, so the handle is
    // checked and current_card_ read afresh before the focus is taken away.
    QVHeldObjectHandle held(card->GetHandle());
    card->KeyDown(text, key);
    if (held.IsLive() && current_card_ != nullptr) current_card_->KeyFocusOut();
    return ok;
}

// True with an empty r_text means that no item takes the key. False means the text could not be
// made, and r_text is then not set.
bool QVStack::FindMenuItemForKey(int32_t key, QVStringRef& r_text, bool& r_hilite) {
    return FindMenuItemByKeyAt(key, r_text, r_hilite, 0);
}

bool QVStack::FindMenuItemByKeyAt(int32_t key, QVStringRef& r_text, bool& r_hilite,
                                  uint32_t depth) {
    r_hilite = false;
    MenuItem first(controls_);
    // The first control decides for the whole ring whether items answer with their name or their
    // label.
    bool by_name = first.known && first.facts.pick_is_name;
    QVStringRef found = nullptr;
    bool ok = true;
    QVRingListEach(controls_, [&](QVControl* control) {
        MenuItem item(control);
        if (!item.known) return true;
        auto text_of = [&](QVStringRef& r_item) {
            return by_name ? CopyName(control, r_item) : QVStringCopy(item.facts.label, r_item);
        };
        // The modifiers must match exactly: an item with one modifier is not taken while a second
        // is held. A key of 0 matches nothing.
        if (key != 0 && item.facts.accelerator_key == key &&
            item.facts.accelerator_modifiers == uint16_t(gQVModifierState)) {
            ok = text_of(found);
            r_hilite = item.facts.hilited;
            return false;
        }
        if (item.facts.menu_mode == kModeCascade && item.facts.menu_stack != nullptr &&
            item.facts.menu_stack->GetType() == kQVObjectKindStack && depth < kMenuDepthLimit) {
            QVAutoStringRef sub;
            bool hilite = false;
            ok = static_cast<QVStack*>(item.facts.menu_stack)
                     ->FindMenuItemByKeyAt(key, sub.Out(), hilite, depth + 1);
            if (!ok) return false;
            // Nothing found in the submenu, so the walk goes on with the next control.
            if (QVStringIsEmpty(sub)) return true;
            QVAutoStringRef own;
            // The path is built from the inside out: Open in a submenu File gives "File|Open", and
            // each further level puts its own text in front.
            ok = text_of(own.Out()) && QVStringFormat(found, "%@|%@", own.Get(), sub.Get());
            r_hilite = hilite;
            return false;
        }
        return true;
    });
    // A failure may leave a half-made path, which is released here because r_text is not set.
    if (!ok) {
        if (found != nullptr) QVValueRelease(found);
        return false;
    }
    r_text = found != nullptr ? found : QVValueRetain(kQVEmptyString);
    return true;
}

void QVStack::PlaceMenuItem(uint16_t number, int16_t fallback) {
    QVControl* button = current_card_ != nullptr
                            ? current_card_->FindControlByNumber(number, kQVObjectKindButton, 0)
                            : nullptr;
    if (button == nullptr) {
        option_menu_offset_ = fallback;
        return;
    }
    QVRectangle rect = button->GetRect();
    // The middle of the button within the card: y 40 and height 21 give 40 + 10 = 50. PlaceForMode
    // subtracts this from the middle of the rectangle it is given, so that the two middles meet.
    option_menu_offset_ = int16_t(rect.y + int32_t(uint32_t(rect.height) / 2));
}
