// Buttons: their hilite on each card and their record, so far without their menus.
#include "engine/controls/button.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>

#include "engine/controls/button_look.h"
#include "engine/controls/control_copy.h"
#include "engine/controls/group.h"
#include "engine/controls/menu_text.h"
#include "engine/objects/card.h"
#include "engine/objects/dispatcher.h"
#include "engine/objects/globals.h"
#include "engine/objects/image_base.h"
#include "engine/objects/input_state.h"
#include "engine/objects/object_pointer.h"
#include "engine/objects/object_record.h"
#include "engine/objects/object_stream.h"
#include "engine/objects/property_access.h"
#include "engine/objects/property_types.h"
#include "engine/objects/record_state.h"
#include "engine/objects/screen_lock.h"
#include "engine/objects/visitor.h"
#include "engine/platform/display.h"
#include "engine/platform/system.h"
#include "engine/script/exec_context.h"
#include "engine/script/number_scan.h"
#include "engine/script/property_ids.h"
#include "engine/script/script_host.h"
#include "engine/script/static_names.h"
#include "engine/stacks/stack.h"
#include "engine/stacks/stack_list.h"
#include "engine/text/field.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/string.h"
#include "foundation/string_convert.h"

namespace {

// Records of this version and later hold their texts as Unicode. Save and Load compare in the same
// way, and must, since the form of a string is not marked in the record.
constexpr uint32_t kUnicodeVersion = 7000;
// Up to and including this version, Load expects one icon id that is present in the record
// whatever the flags say, and a second one only under the icons flag. Later records hold five ids
// or none.
constexpr uint32_t kOldIconsVersion = 2300;
constexpr uint32_t kOldLayoutVersion = 2000;
constexpr int16_t kOldFocusBorder = 2;
// Margins of 4 on all four sides are left out of the record and marked by a flag instead. Save and
// Load both rest on this value, so changing it would alter the margins of buttons already stored.
constexpr int16_t kDefaultMargin = 4;
constexpr uint8_t kMenuModeTabbed = kQVMenuModeTabbed;
constexpr uint8_t kMenuModeOption = kQVMenuModeOption;
constexpr uint32_t kMenuHistoryProperty = 482;
constexpr uint32_t kHiliteChangedProperty = 470;
// Pressed: a mouse button went down in the button and is not released yet.
constexpr uint32_t kStatePressed = 0x20;
// The bits SetStyle clears before it adds those of the new style. A bit outside this mask keeps
// its value unless StyleBits turns it on.
constexpr uint32_t kStyleBitsCleared = 0x6E7;
// How long an activated push button shows its flash.
constexpr double kFlashSeconds = 0.2;

// Null stays null; anything else gains a reference that the button being copied owns and gives
// back in its destructor.
template <typename T>
T* RetainIfAny(T* value) {
    return value != nullptr ? static_cast<T*>(QVValueRetain(value)) : nullptr;
}

void ReleaseIfAny(QVValueRef value) {
    if (value != nullptr) QVValueRelease(value);
}

// The object's stack, or none.
QVStack* StackOf(const QVObject* object) {
    // GetStackHandle is not const, hence the cast. The handle comes with a reference that is given
    // back below, so the stack returned is a plain pointer that does not keep the stack alive.
    QVObjectHandle* handle = const_cast<QVObject*>(object)->GetStackHandle();
    QVObject* stack = handle != nullptr ? handle->Get() : nullptr;
    if (handle != nullptr) handle->Release();
    return stack != nullptr && stack->GetType() == kQVObjectKindStack ? static_cast<QVStack*>(stack)
                                                                      : nullptr;
}

// The card the object's stack shows, or none.
QVObject* CurrentCardOf(QVObject* object) {
    QVStack* stack = StackOf(object);
    return stack != nullptr ? stack->GetCurrentCard() : nullptr;
}

// The range of line `number` (from 1) of the text; false when it has fewer lines. A line end
// at the very end starts no further line, as menus read it.
bool LineRange(QVStringRef text, uint32_t number, QVRange& r_range) {
    uint32_t length = QVStringGetLength(text);
    char16_t line_end = QVStringGetCharAtIndex(kQVLineEndString, 0);
    uint32_t line = 1;
    uint32_t start = 0;
    while (start < length) {
        uint32_t end = start;
        while (end < length && QVStringGetCharAtIndex(text, end) != line_end)
            ++end;
        if (line == number) {
            r_range = QVRange{start, end - start};
            return true;
        }
        ++line;
        start = end + 1;
    }
    return false;
}

// What each settable style sets after the style bits were cleared.
uint32_t StyleBits(uint32_t style) {
    // The results are added to the flags with an or, after kStyleBitsCleared was taken out. Menu
    // and popup share one set of bits, so the two cannot be told apart from the flags; GetStyle
    // does it by asking the stack. An unknown style is treated as the standard one.
    switch (style) {
        case kQVButtonStyleStandard:
            return 0xE0000260;
        case kQVButtonStyleRoundRect:
            return 0x40000261;
        case kQVButtonStyleCheckBox:
            return 0x3;
        case kQVButtonStyleRadioButton:
            return 0x4;
        case kQVButtonStyleMenu:
        case kQVButtonStylePopup:
            return 0x20000265;
        case kQVButtonStyleOval:
            return 0x40000006;
        case kQVButtonStyleRectangle:
            return 0xE0000267;
        case kQVButtonStyleTransparent:
            return 0x200;
        case kQVButtonStyleShadow:
            return 0xE00002E0;
        case kQVButtonStyleOpaque:
            return 0x60000240;
        default:
            return 0xE0000260;
    }
}

// An icon as a script gives it: kind 0 an id, 1 a name (one reference).
struct QVButtonIconValue {
    uint32_t kind;
    uint32_t id;
    QVStringRef name;
};

bool ParseButtonIcon(QVExecContext&, QVStringRef text, void* r_value) {
    QVButtonIconValue value{0, 0, nullptr};
    int32_t id;
    // Text that converts to an integer is taken as an id, everything else as a name: "1024" gives
    // kind 0 with id 1024, while "logo" gives kind 1. An image whose name is a number therefore
    // cannot be given by name.
    if (QVStringToInt32(text, id)) {
        value.id = uint32_t(id);
    } else {
        value.kind = 1;
        // The name is kept beyond this call, so the value owns a reference. FreeButtonIcon gives
        // it back; an id needs no cleaning up.
        value.name = QVValueRetain(text);
    }
    // The storage is plain bytes to the property code. Copying in and out avoids relying on its
    // alignment, here and in the other functions that handle this type.
    std::memcpy(r_value, &value, sizeof value);
    return true;
}

bool FormatButtonIcon(QVExecContext&, const void* storage, QVStringRef& r_text) {
    QVButtonIconValue value;
    std::memcpy(&value, storage, sizeof value);
    if (value.kind == 1) return QVStringCopy(value.name, r_text);
    return QVStringFormat(r_text, "%u", unsigned(value.id));
}

void FreeButtonIcon(QVExecContext&, void* storage) {
    QVButtonIconValue value;
    std::memcpy(&value, storage, sizeof value);
    if (value.kind == 1 && value.name != nullptr) QVValueRelease(value.name);
}

const QVPropertyCustomDescriptor kButtonIconType = {"Interface.ButtonIcon",
                                                    sizeof(QVButtonIconValue), ParseButtonIcon,
                                                    FormatButtonIcon, FreeButtonIcon};

const QVExecEnumEntry kGravities[] = {{"", 0, 0},
                                      {"left", 1, 0},
                                      {"top", 2, 0},
                                      {"right", 3, 0},
                                      {"bottom", 4, 0},
                                      {"topLeft", 5, 0},
                                      {"topRight", 6, 0},
                                      {"bottomLeft", 7, 0},
                                      {"bottomRight", 8, 0},
                                      {"center", 9, 0},
                                      {"resize", 10, 0},
                                      {"resizeAspect", 11, 0},
                                      {"resizeAspectFill", 12, 0}};
const QVExecEnumDescriptor kButtonGravityType = {"Interface.ButtonGravity",
                                                 uint32_t(std::size(kGravities)), kGravities};

// Counts the items of a menu text down to the wanted one and keeps the tag of each level on
// the way, for the path of a pulldown's history.
class HistoryPath : public QVMenuBuilder {
public:
    // The number of the wanted item, counted from 1 over all levels in the order the parser
    // delivers them.
    explicit HistoryPath(uint32_t wanted) : wanted_(wanted) {}
    ~HistoryPath() override {
        for (QVStringRef& tag : tags_)
            if (tag != nullptr) QVValueRelease(tag);
    }
    bool AddItem(const QVMenuItem& item) override {
        // Items past the wanted one are skipped but still reported as taken, so the parser runs to
        // the end and a found item does not look like a failed parse.
        if (count_ >= wanted_) return true;
        ++count_;
        // Levels deeper than the array share its last slot, so a deep menu text cannot write
        // outside tags_.
        uint32_t depth = item.depth < kLevels ? item.depth : kLevels - 1;
        // A new item at a level replaces the tag of the one before. Tags left over in deeper
        // levels do no harm, because Path stops at depth_.
        if (tags_[depth] != nullptr) QVValueRelease(tags_[depth]);
        tags_[depth] = QVValueRetain(item.GetTag());
        depth_ = depth;
        return true;
    }
    void End(bool) override {}
    uint32_t Count() const { return count_; }
    // The tags from the top down to the last item counted, joined by "|".
    [[nodiscard]] bool Path(QVStringRef& r_path) const {
        if (count_ == 0) return QVStringCopy(kQVEmptyString, r_path);
        // Enough for 31 tags and the 30 bars between them, which makes 61 of the 62 places.
        QVStringPiece pieces[2 * kLevels];
        uint32_t count = 0;
        // With the items File at the top and Open and Save below it, the third item gives
        // "File|Save": Save replaced Open at level 1. A level that had no item puts an empty tag
        // between its bars.
        for (uint32_t depth = 0; depth <= depth_; ++depth) {
            if (depth != 0) pieces[count++] = QVStringPiece{nullptr, "|", 1};
            QVStringRef tag = tags_[depth] != nullptr ? tags_[depth] : kQVEmptyString;
            pieces[count++] = QVStringPiece{tag, nullptr, 0};
        }
        return QVStringCreateWithPieces(pieces, count, r_path);
    }

private:
    static constexpr uint32_t kLevels = 31;
    uint32_t wanted_;
    uint32_t count_ = 0;
    uint32_t depth_ = 0;
    QVStringRef tags_[kLevels] = {};
};

}  // namespace

QVButton::QVButton() {
    flags_ |= kQVButtonDefaultFlags;
}

// The texts are shared with the source by taking references; the hilites are not shared but copied
// record by record, so the two buttons can later differ on the same card.
QVButton::QVButton(const QVButton& source)
    : QVButtonBase(source),
      menu_text_(RetainIfAny(source.menu_text_)),
      label_(RetainIfAny(source.label_)),
      menu_name_(RetainIfAny(source.menu_name_)),
      accelerator_text_(RetainIfAny(source.accelerator_text_)),
      family_(source.family_),
      label_width_(source.label_width_),
      menu_history_(source.menu_history_),
      menu_lines_(source.menu_lines_),
      accelerator_key_(source.accelerator_key_),
      menu_item_kind_(source.menu_item_kind_),
      names_for_picks_(source.names_for_picks_),
      menu_mode_(source.menu_mode_),
      menu_mouse_button_(source.menu_mouse_button_),
      accelerator_modifiers_(source.accelerator_modifiers_),
      mnemonic_(source.mnemonic_),
      gravity_(source.gravity_) {
    // The copy shows no image until it opens.
    if (source.icons_ != nullptr && EnsureIcons() != nullptr)
        std::memcpy(icons_->ids, source.icons_->ids, sizeof icons_->ids);
    (void)QVRingListEach(source.card_data_, [&](QVCardData* node) {
        QVCardData* copy = QVCardData::Copy(*node, nullptr);
        // Appending keeps the order of the source. If a record cannot be made, the false below
        // ends the walk and the copy keeps those it has so far.
        if (copy != nullptr) QVRingListAppend(copy, card_data_);
        return copy != nullptr;
    });
}

// First the button is taken out of the places that still point to it, then its texts and card
// records go. The open stacks list may be gone by now, so it is tested before each use.
QVButton::~QVButton() {
    ForgetAsCurrentMenuButton();
    DeleteEntryField();
    FreeIcons();
    FreeMenu(true);
    if (gQVOpenStacks != nullptr && accelerator_key_ != 0)
        gQVOpenStacks->RemoveAccelerators(this, nullptr);
    // The list keeps plain pointers.
    if (gQVOpenStacks != nullptr) gQVOpenStacks->RemoveMenuMnemonic(this);
    ReleaseIfAny(menu_text_);
    ReleaseIfAny(label_);
    ReleaseIfAny(menu_name_);
    ReleaseIfAny(accelerator_text_);
    FreeCardData();
}

uint32_t QVButton::GetType() const {
    return kQVObjectKindButton;
}

const char* QVButton::GetTypeName() const {
    return "button";
}

bool QVButton::VisitSelf(QVObjectVisitor& visitor) {
    return visitor.OnButton(this);
}

QVControl* QVButton::Clone(QVObject* owner) {
    return QVControlCopyFor(*this, owner);
}

// Does from the keyboard what a click does. A button with a menu first looks for an item that
// answers to the key; failing that, the button hilites as its style asks, becomes visited and gets
// a mouseUp message. The result is false for a disabled button, when the menu search fails, or
// when the message ends in an error.
bool QVButton::Activate(QVStringRef key) {
    if ((flags_ & kQVObjectFlagDisabled) != 0) return false;
    // Messages and the pause below can let scripts run, and a script may delete this button. The
    // handle tells whether it is still there before members are touched again.
    QVHeldObjectHandle self(GetHandle());
    QVObject* menu = EnsureMenu(false) ? GetMenuStack() : nullptr;
    if (menu != nullptr && menu->GetType() == kQVObjectKindStack) {
        // Just the first character of the key counts, in lower case, so the search does not depend
        // on Shift. Without a key the code is 0.
        int32_t code = key != nullptr && !QVStringIsEmpty(key)
                           ? int32_t(QVKeyCodeToLower(QVStringGetCharAtIndex(key, 0)))
                           : 0;
        QVAutoStringRef pick;
        bool hilited = false;
        if (!static_cast<QVStack*>(menu)->FindMenuItemForKey(code, pick.Out(), hilited))
            return false;
        // A pick settles the matter: the menu item is reported, and the button neither flashes nor
        // gets its mouseUp.
        if (!QVStringIsEmpty(pick)) {
            static_cast<void>(NotifyMenuPick(pick, nullptr));
            return true;
        }
        // No item answered, but Alt was held: the button gets a mouseDown with its menu button's
        // number, and the steps for a plain push button are skipped.
        if ((gQVModifierState & kQVMenuModifierAlt) != 0) {
            SendMessageWithNumber(gQVNameMouseDown, menu_mouse_button_);
            return true;
        }
    }
    if ((flags_ & kQVButtonFlagAutoHilite) != 0) {
        uint32_t style = flags_ & kQVButtonFlagStyle;
        if (style == kQVButtonStyleRadioButton) {
            // The hilite is stored first, because TellGroupOfHilite does nothing for a radio
            // button that is off.
            StoreHilite(true);
            TellGroupOfHilite(0);
        } else if (style == kQVButtonStyleCheckBox) {
            StoreHilite(!IsHilited(0));
        } else {
            // A flash: on and drawn pressed, off again, the screen updated, then a pause.
            StoreHilite(true);
            // The drawing is asked for while the hilite is on. The second StoreHilite only then
            // takes it off, and the screen is brought up to date before the pause.
            if (GetOpenCount() != 0) RedrawAll();
            StoreHilite(false);
            QVRedrawUpdateStacks();
            // Quitting in the pause changes nothing here.
            if (gQVDisplay != nullptr)
                static_cast<void>(gQVDisplay->Wait(kFlashSeconds, false, false));
            // The button went away during the pause. The key was still used, hence true, but there
            // is nothing left to mark or to send to.
            if (!self.IsLive()) return true;
        }
    }
    SetVisited(true);
    if (!self.IsLive()) return true;
    bool sent = SendMessageWithNumber(gQVNameMouseUp, 1) != kQVExecStatusError;
    // A pop-up menu that was open to reach the button closes.
    if (QVDispatcher* dispatcher = QVDispatcherGet())
        if (QVObject* owner = dispatcher->GetMenuOwner()) owner->CloseMenu(false, true);
    return sent;
}

// ---- Keys and the default look -----------------------------------------------------------

namespace {

constexpr uint32_t kKeySpace = 0x20;
constexpr uint32_t kKeyReturn = 0xFF0D;
constexpr uint32_t kKeyEnter = 0xFF8D;
using QVButtonLook::kLookWindows;
constexpr uint16_t kMotifFocusBorder = 2;

}  // namespace

// Climbs through nested groups to the card that holds them. If the climb ends at something other
// than a card, the card now shown by the stack stands in; the result is null when there is none
// either.
QVCard* QVButton::CardOfButton() {
    QVObject* at = GetOwner();
    while (at != nullptr && at->GetType() == kQVObjectKindGroup)
        at = at->GetOwner();
    if (at == nullptr || at->GetType() != kQVObjectKindCard) at = CurrentCardOf(this);
    return at != nullptr && at->GetType() == kQVObjectKindCard ? static_cast<QVCard*>(at) : nullptr;
}

// Keeps the card's note of its default button and the button's own state bit in step. It works
// without a card too, in which case only the state changes. The default flag, which is the lasting
// property, is not touched here.
void QVButton::BecomeDefault(bool becomes) {
    QVCard* card = CardOfButton();
    if (becomes) {
        if (card != nullptr) card->SetDefaultButton(this);
        SetDefaultState(true);
        return;
    }
    if (card != nullptr) card->ForgetDefaultButton(this);
    SetDefaultState(false);
}

void QVButton::SetDefault(bool value) {
    if (((flags_ & kQVButtonFlagDefault) != 0) == value) return;
    SetFlags(value, kQVButtonFlagDefault);
    // The flag is what gets remembered, the state bit is what shows. A closed button takes just
    // the flag; Open makes it the card's default later.
    if (GetOpenCount() != 0 && ((state_ & kQVButtonStateDefault) != 0) != value)
        BecomeDefault(value);
}

void QVButton::SetDefaultState(bool shown) {
    if (((state_ & kQVButtonStateDefault) != 0) == shown) return;
    // Taken before the state changes, because the border may shrink. When the default look goes
    // and the width falls from 4 to 0, the larger of the two, 4, is what has to be redrawn to wipe
    // the old border.
    uint16_t margin = GetFocusBorderWidth();
    SetStateFlags(shown, kQVButtonStateDefault);
    // The default look draws outside the rectangle.
    if (GetOpenCount() != 0) RedrawWithMargin(std::max(margin, GetFocusBorderWidth()));
}

uint16_t QVButton::GetFocusBorderWidth() const {
    uint16_t width = 0;
    // The default look takes 1 in the Windows look and 4 in the others.
    if ((state_ & kQVButtonStateDefault) != 0) width = gQVLookAndFeel == kLookWindows ? 1 : 4;
    bool tabbed =
        menu_mode_ == kQVMenuModeTabbed && (flags_ & kQVButtonFlagStyle) == kQVButtonStyleMenu;
    // A focus border is added on top, so both can count at once: 4 and 2 make 6. A tabbed button
    // has none, nor has an auto-arming button without a border or one told to hide it.
    if (gQVLookAndFeel == 2 && (state_ & kQVObjectStateFocused) != 0 && !tabbed &&
        ((flags_ & kQVObjectFlagShowBorder) != 0 || (flags_ & kQVButtonFlagAutoArm) == 0) &&
        (extra_flags_ & kQVObjectExtraHideFocusBorder) == 0)
        width += kMotifFocusBorder;
    return width;
}

bool QVButton::KeyDown(QVStringRef text, uint32_t key) {
    // While a combo box's menu is closed, typing belongs to its entry field. Once the menu is
    // open, the keys go on to the menu below.
    if (entry_ != nullptr && (state_ & kQVButtonStateMenuOpen) == 0) return EntryKeyDown(text, key);
    QVHeldObjectHandle self(GetHandle());
    // The base gets the key first and may run a script, so the button may be gone afterwards even
    // when the key was not taken.
    if (QVObject::KeyDown(text, key)) return true;
    if (!self.IsLive()) return false;
    if ((state_ & kQVButtonStateMenuOpen) != 0) return MenuKeyDown(text, key);
    if ((flags_ & kQVButtonFlagStyle) == kQVButtonStyleMenu &&
        (state_ & kQVObjectStateFocused) != 0 && menu_mode_ != kQVMenuModeTabbed) {
        // A focused menu button opens from the keyboard: down, or for option and cascade
        // buttons space, Return, Enter and right.
        bool opener = menu_mode_ == kQVMenuModeOption || menu_mode_ == kQVMenuModeCascade;
        // What opens the menu depends on its mode. Pulldown and pop-up buttons take just the down
        // key, option buttons take down and the opener keys, and cascade buttons take the opener
        // keys without down.
        bool opens = (key == 0xFF54 && menu_mode_ != kQVMenuModeCascade) ||
                     (opener &&
                      (key == kKeySpace || key == kKeyReturn || key == kKeyEnter || key == 0xFF53));
        if (opens) {
            OpenMenu(false);
            return true;
        }
    }
    if ((gQVModifierState & kQVMenuModifierAlt) != 0) return false;
    // Space works whenever the key gets this far, but Return and Enter only for a button that is
    // armed or shown as the default. Focus arms a button, so a focused one answers to all three.
    bool ready = (state_ & (kQVButtonStateArmed | kQVButtonStateDefault)) != 0;
    if (key != kKeySpace && !((key == kKeyReturn || key == kKeyEnter) && ready)) return false;
    // The key counts as used even if the button was disabled and did nothing, so it is not offered
    // elsewhere.
    static_cast<void>(Activate(text));
    return true;
}

// Both tests are needed: SetStyle leaves the menu mode alone, so a button turned from a tabbed
// menu into a check box still has the tabbed mode.
bool QVButton::IsTabbed() const {
    return menu_mode_ == kQVMenuModeTabbed && (flags_ & kQVButtonFlagStyle) == kQVButtonStyleMenu;
}

// In look 4 a plain button is passed over when the focus moves from one control to the next; a
// default button, an auto-arming one and a combo box still take it. The other looks let the button
// have it.
bool QVButton::TakesFocusInLook() const {
    return gQVLookAndFeel != 4 || (state_ & kQVButtonStateDefault) != 0 ||
           (flags_ & kQVButtonFlagAutoArm) != 0 || menu_mode_ == kQVMenuModeComboBox;
}

bool QVButton::FocusNext(bool restart) {
    return TakesFocusInLook() && QVObject::FocusNext(restart);
}

bool QVButton::FocusPrevious(bool restart) {
    return TakesFocusInLook() && QVObject::FocusPrevious(restart);
}

void QVButton::KeyFocusIn() {
    if (!TakesFocusInLook() || (flags_ & kQVObjectFlagTraversalOn) == 0 ||
        (state_ & kQVObjectStateFocused) != 0)
        return;
    // Focus arms the button as well, which is what lets Return and Enter press it in KeyDown. The
    // icon follows, since an armed button may have an icon of its own.
    state_ |= uint32_t(kQVObjectStateFocused) | kQVButtonStateArmed;
    UpdateIcon();
    // The entry field has the focus with the button; it sends no focus messages of its own,
    // which would reach the button's script a second time.
    if (entry_ != nullptr) entry_->SetStateFlags(true, kQVObjectStateFocused);
    QVObject* card = CurrentCardOf(this);
    if (GetStyle() == kQVButtonStyleStandard && card != nullptr &&
        card->GetType() == kQVObjectKindCard) {
        // The card's default button gives its look to the focused one for the time.
        auto as_card = static_cast<QVCard*>(card);
        // Just a card that remembers a default button has a look to lend. The state bit is set
        // without the flag, and KeyFocusOut recognises the borrowed look by exactly that pair.
        if (as_card->GetRememberedDefaultButton() != nullptr) {
            as_card->SetDefaultButton(this);
            SetStateFlags(true, kQVButtonStateDefault);
        }
    }
    if (!IsTabbed() && GetOpenCount() != 0) RedrawWithMargin(GetFocusBorderWidth());
    SendMessage(gQVNameFocusIn, nullptr);
}

void QVButton::KeyFocusOut() {
    // A submenu opened from this item closes with the focus, before the test below can end the
    // function.
    if ((state_ & kQVObjectStateMenuOpen) != 0 && menu_mode_ == kQVMenuModeCascade)
        CloseMenu(false, true);
    if ((state_ & kQVObjectStateFocused) == 0) return;
    if ((flags_ & kQVButtonFlagAutoArm) != 0 && (state_ & kQVButtonStateArmed) != 0 &&
        (state_ & kQVObjectStateMenuOpen) == 0)
        state_ &= ~kStatePressed;
    // Measured while the focus and default bits are still set. Afterwards the width would be too
    // small, and the redraw would leave the old border on the screen.
    uint16_t margin = GetFocusBorderWidth();
    state_ &= ~(uint32_t(kQVObjectStateFocused) | kQVButtonStateArmed);
    UpdateIcon();
    if (entry_ != nullptr) {
        entry_->SetStateFlags(false, kQVObjectStateFocused);
        entry_->Unselect();
    }
    if (!IsTabbed()) {
        // State set but flag clear means the default look was borrowed when the focus came. It is
        // given up, and the card's note is cleared only if it still names this button, as another
        // one may have taken over.
        if ((flags_ & kQVButtonFlagDefault) == 0 && (state_ & kQVButtonStateDefault) != 0) {
            SetStateFlags(false, kQVButtonStateDefault);
            QVObject* card = CurrentCardOf(this);
            if (card != nullptr && card->GetType() == kQVObjectKindCard &&
                static_cast<QVCard*>(card)->GetDefaultButton() == this)
                static_cast<QVCard*>(card)->SetDefaultButton(nullptr);
        }
        if (GetOpenCount() != 0) RedrawWithMargin(margin);
    }
    SendMessage(gQVNameFocusOut, nullptr);
}

void QVButton::FontsChanged() {
    UpdateIcon();
    // A menu that does not exist yet needs no renewal, and one that is open now must not be freed
    // under the user.
    bool prepared = GetMenuStack() != nullptr && (state_ & kQVButtonStateMenuOpen) == 0;
    // Only a menu built from the button's own text is made again.
    if (!prepared || QVStringIsEmpty(GetMenuText()) ||
        (menu_name_ != nullptr && !QVNameIsEmpty(menu_name_)))
        return;
    // The old menu has to go first, since EnsureMenu is there to make one where it is missing.
    FreeMenu(false);
    // A menu that cannot be made again leaves the button without one.
    static_cast<void>(EnsureMenu(false));
}

void QVButton::SetRect(const QVRectangle& rectangle) {
    // The base stores the new rectangle first; the entry field is then placed by it. A prepared
    // menu is made again just as after a change of font.
    QVButtonBase::SetRect(rectangle);
    PlaceEntryField();
    FontsChanged();
}

// This and the three setters after it follow one pattern: the base checks and stores, an error
// stops everything there, and the same value goes to the entry field before the menu is renewed. A
// refused value thus leaves the button, its field and its menu in agreement.
void QVButton::SetTextHeight(QVExecContext& context, const uint16_t* value) {
    QVButtonBase::SetTextHeight(context, value);
    if (context.HasError()) return;
    if (entry_ != nullptr) entry_->SetTextHeight(context, value);
    FontsChanged();
}

void QVButton::SetTextFont(QVExecContext& context, const QVStringRef* value) {
    QVButtonBase::SetTextFont(context, value);
    if (context.HasError()) return;
    if (entry_ != nullptr) entry_->SetTextFont(context, value);
    FontsChanged();
}

void QVButton::SetTextSize(QVExecContext& context, const uint16_t* value) {
    QVButtonBase::SetTextSize(context, value);
    if (context.HasError()) return;
    if (entry_ != nullptr) entry_->SetTextSize(context, value);
    FontsChanged();
}

void QVButton::SetTextStyle(QVExecContext& context, uint16_t value) {
    QVButtonBase::SetTextStyle(context, value);
    if (context.HasError()) return;
    if (entry_ != nullptr) entry_->SetTextStyle(context, value);
    FontsChanged();
}

void QVButton::SetEnabled(QVExecContext& context, bool value) {
    SetDisabled(context, !value);
}

void QVButton::SetDisabled(QVExecContext& context, bool value) {
    QVButtonBase::SetDisabled(context, value);
    if (entry_ != nullptr && !context.HasError()) entry_->SetDisabled(context, value);
    // Only an enabled button answers to its mnemonic.
    UnregisterMnemonic();
    // RegisterMnemonic itself turns away a disabled button, so the pair leaves an entry only for
    // an enabled one and no special case is needed here.
    RegisterMnemonic();
    UpdateIcon();
}

void QVButton::SetCantSelect(QVExecContext& context, bool value) {
    QVButtonBase::SetCantSelect(context, value);
    if (entry_ != nullptr && !context.HasError()) entry_->SetCantSelect(context, value);
}

void QVButton::SetMargins(QVExecContext& context, const QVMarginsValue& value) {
    QVButtonBase::SetMargins(context, value);
    if (entry_ != nullptr && !context.HasError()) entry_->SetMargins(context, value);
}

uint32_t QVButton::GetThemeControlType() const {
    // A type the base names goes before the one worked out from the style.
    if (uint32_t own = QVButtonBase::GetThemeControlType(); own != 0) return own;
    uint32_t style = flags_ & kQVButtonFlagStyle;
    if (style == kQVButtonStyleCheckBox) return 2;
    if (style == kQVButtonStyleRadioButton) return 3;
    // A button that has neither the menu style nor the role of a menu item is a plain push button.
    // For the rest the menu mode decides.
    if (style != kQVButtonStyleMenu && menu_item_kind_ == 0) return 1;
    switch (menu_mode_) {
        case kQVMenuModeTabbed:
            return 5;
        case kQVMenuModePulldown:
            return 12;
        case kQVMenuModePopup:
            return 14;
        case kQVMenuModeOption:
            return 11;
        case kQVMenuModeComboBox:
            return 13;
        default:
            return 9;
    }
}

uint32_t QVButton::GetThemeState() const {
    uint32_t state = QVButtonBase::GetThemeState();
    if ((flags_ & kQVButtonFlagDefault) != 0) state |= 0x40;
    // The pressed look needs three things at once: the press began here, mouse button 1 is still
    // down, and the pointer is inside. The control's own hit test is called by name, so that the
    // whole rectangle counts and not just the row of tabs.
    if ((state_ & kStatePressed) != 0 && QVMouseButtonIsDown(1) &&
        const_cast<QVButton*>(this)->QVControl::HitTest(QVRectangle{mouse_x_, mouse_y_, 1, 1}))
        state |= 0x20;
    return state;
}

// A pulldown button plays two parts: it is found and counted as a menu as well as a button. The
// searches below all ask here, so they agree on what matches.
bool QVButton::AnswersForKind(uint32_t kind) const {
    if (kind == kQVObjectKindMenu)
        return menu_mode_ == kQVMenuModePulldown &&
               (flags_ & kQVButtonFlagStyle) == kQVButtonStyleMenu;
    return kind == kQVObjectKindButton || kind == kQVObjectKindAnyControl;
}

QVControl* QVButton::FindByNumber(uint32_t kind, uint32_t& x_counter) {
    if (!AnswersForKind(kind)) return nullptr;
    // The counter tells how many matches are still to be passed. With 2 the first match lowers it
    // to 1, the second to 0, and the third finds 0 and is the answer.
    return x_counter-- == 0 ? this : nullptr;
}

QVControl* QVButton::FindByName(uint32_t kind, QVStringRef name) {
    if (!AnswersForKind(kind)) return nullptr;
    // The base is asked for a button even when a menu was wanted, because a button is what this
    // object's own type says; the kind was settled by the test above.
    return QVButtonBase::FindByName(kQVObjectKindButton, name);
}

bool QVButton::CountOfType(uint32_t kind, QVObject* stop, uint32_t& x_counter) {
    // The button counts itself before it says whether to stop, so the total includes the object
    // the count runs up to. That total is its number.
    if (AnswersForKind(kind)) x_counter += 1;
    return stop == this;
}

bool QVButton::HitTest(const QVRectangle& rectangle) {
    if (!QVButtonBase::HitTest(rectangle)) return false;
    if (!IsTabbed() || GetEffectiveTool() == kQVToolPointer) return true;
    // Only the row of tabs: the font's ascent and 8.
    int32_t row = rect_.y - MeasureText(kQVEmptyString).y + 8;
    // With the rectangle at y 100 and an ascent of 12, the row ends at 120. A point lower down
    // falls through to whatever lies under the button's page. With the pointer tool the whole
    // rectangle answers.
    return rectangle.y < row;
}

// ---- Opening and closing -------------------------------------------------------------------

uint32_t QVButton::Open() {
    uint32_t count = QVControl::Open();
    // Mixed lasts only until the button opens again.
    uint32_t before = state_;
    // The state bits copy the hilite of the card shown now. A button that is opened again for
    // another card therefore takes on that card's hilite, which is why this runs at each opening
    // and not just at the first.
    SetStateFlags(IsHilited(0), kQVButtonStateHilited);
    SetStateFlags(false, kQVButtonStateMixed);
    if (count == 1 || state_ != before) UpdateIcon();
    // What follows belongs to the first opening. A repeated one, with the button already open,
    // must not register or build these things a second time.
    if (count != 1) return count;
    // A default button is the card's default from its first opening on.
    if ((flags_ & kQVButtonFlagDefault) != 0) BecomeDefault(true);
    // The registering functions do nothing for a closed button, so they can run only after the
    // base has raised the open count.
    RegisterMnemonic();
    UpdateAccelerator();
    // Just these two modes get their menu ahead of time here; the code for the others asks for it
    // when it is needed.
    if ((flags_ & kQVButtonFlagStyle) == kQVButtonStyleMenu &&
        (menu_mode_ == kQVMenuModeNone || menu_mode_ == kQVMenuModePulldown))
        // A menu that cannot be made leaves the button without one.
        static_cast<void>(EnsureMenu(false));
    if ((flags_ & kQVButtonFlagStyle) == kQVButtonStyleMenu && menu_mode_ == kQVMenuModeComboBox) {
        if (entry_ == nullptr) {
            MakeEntryField();
        } else {
            entry_->Open();
            PlaceEntryField();
        }
    }
    return count;
}

void QVButton::Close() {
    // Read before the base lowers the count. While other openings remain, the menu, entry field
    // and registrations have to stay.
    bool last = GetOpenCount() == 1;
    QVControl::Close();
    if (!last) return;
    CloseShownIcon();
    hover_ = false;
    // Takes the default look and the card's note away but leaves the flag, so the next opening can
    // make the button the default again.
    BecomeDefault(false);
    UnregisterMnemonic();
    // An open menu is closed before its stack is freed.
    CloseMenu(false, true);
    FreeMenu(false);
    DeleteEntryField();
    if (gQVOpenStacks != nullptr) gQVOpenStacks->RemoveAccelerators(this, nullptr);
    // Nothing is lost by clearing the hilite here: it is kept per card in card_data_, and Open
    // sets the bit from there.
    SetStateFlags(false, kQVButtonStateArmed | kQVButtonStateHilited | kQVButtonStateMixed);
}

// ---- Mouse -------------------------------------------------------------------------------

namespace {

using QVButtonLook::kLookMacintosh;
using QVButtonLook::kLookMotif;

}  // namespace

bool QVButton::IsBox() const {
    uint32_t style = flags_ & kQVButtonFlagStyle;
    return style == kQVButtonStyleCheckBox || style == kQVButtonStyleRadioButton;
}

// A check box or radio button without an icon waits for the release to switch, except in the Motif
// look. In the meantime press_hilite_ holds how the press is to look, and the stored hilite stays
// as it was.
bool QVButton::HilitesOnPress() const {
    return gQVLookAndFeel == kLookMotif || (flags_ & kQVButtonFlagShowIcon) != 0 || !IsBox();
}

void QVButton::StoreHilite(bool hilited) {
    SetHilite(0, hilited ? 1 : 0);
}

// A press is passed on while a menu is open or another tool is chosen. Otherwise the order is: a
// second press on a pressed button, the entry field, a menu button, and last the hilite, the focus
// and the message of a plain button.
bool QVButton::MouseDown(uint16_t button) {
    if ((state_ & kQVObjectStateMenuOpen) != 0) return QVControl::MouseDown(button);
    if ((state_ & kQVButtonStateMenuOpen) != 0) return MenuMouseDown(button);
    uint32_t tool = GetEffectiveTool();
    if (tool != kQVToolBrowse) return QVControl::MouseDown(button);
    // Already pressed, by another mouse button or by auto-arming. Nothing is armed anew; an
    // auto-arming button still sends the message, since arming had set this bit without one.
    if ((state_ & kQVControlStatePressed) != 0) {
        RedrawState();
        if ((flags_ & kQVButtonFlagAutoArm) != 0) SendMessageWithNumber(gQVNameMouseDown, button);
        return false;
    }
    state_ |= kQVControlStatePressed;
    // A named menu stack makes a button act as a menu button whatever its style.
    bool menu_button = (flags_ & kQVButtonFlagStyle) == kQVButtonStyleMenu ||
                       (menu_name_ != nullptr && !QVNameIsEmpty(menu_name_));
    if (entry_ != nullptr && button == 1 &&
        entry_->QVControl::HitTest(QVRectangle{mouse_x_, mouse_y_, 1, 1})) {
        // A press on the entry field is the field's; the button takes the focus for it.
        state_ |= kQVButtonStatePressInMenu;
        QVHeldObjectHandle self(GetHandle());
        if ((flags_ & kQVObjectFlagTraversalOn) != 0 && (state_ & kQVObjectStateFocused) == 0)
            if (QVStack* stack = StackOf(this)) stack->FocusObject(this);
        // Giving the focus may run scripts that delete the button or its entry field, so both are
        // tested again before the press is handed on.
        if (self.IsLive() && entry_ != nullptr) {
            entry_->SetMousePosition(mouse_x_, mouse_y_);
            static_cast<void>(entry_->MouseDown(button));
        }
        return true;
    }
    // A menu mouse button of 0 stands for any mouse button. A press with a different one falls
    // through and is treated as on a plain button.
    if (menu_button && (menu_mouse_button_ == 0 || menu_mouse_button_ == button)) {
        QVHeldObjectHandle self(GetHandle());
        // Sent before the menu opens, so a script can still fill or change the menu that is about
        // to be shown.
        SendMessageWithNumber(gQVNameMouseDown, button);
        if (!self.IsLive()) return true;
        if (menu_mode_ == kQVMenuModeTabbed) {
            uint32_t tab = TabAtPoint(mouse_x_, mouse_y_);
            press_tab_ = tab == 0xFFFF ? -1 : int32_t(tab);
            // Tabs switch on the press, except in the Macintosh look where the release does it.
            if (gQVLookAndFeel != kLookMacintosh)
                static_cast<void>(SwitchTabAt(mouse_x_, mouse_y_));
        } else {
            menu_press_time_ = QVSystemGetCurrentTime();
            OpenMenu(true);
        }
        return true;
    }
    // A button in a family hilites on the press even without auto-hilite.
    if (button == 1 && ((flags_ & kQVButtonFlagAutoHilite) != 0 || family_ != 0)) {
        bool hilited = IsHilited(0);
        // press_hilite_ holds what the hilite should be while the pointer is inside. For an
        // ordinary button that is off it becomes true and is stored at once; MouseMove stores the
        // opposite outside and so restores the former state.
        if (!HilitesOnPress()) {
            press_hilite_ = true;
        } else if ((flags_ & kQVButtonFlagStyle) == kQVButtonStyleRadioButton && hilited) {
            // A radio button that is on stays on.
            press_hilite_ = false;
        } else {
            press_hilite_ = !hilited;
            StoreHilite(press_hilite_);
        }
        RedrawState();
    }
    // A click gives the focus, but in the Macintosh look.
    if (button == 1 && gQVLookAndFeel != kLookMacintosh &&
        (flags_ & kQVObjectFlagTraversalOn) != 0 && (state_ & kQVObjectStateFocused) == 0) {
        QVHeldObjectHandle self(GetHandle());
        if (QVStack* stack = StackOf(this)) stack->FocusObject(this);
        if (!self.IsLive()) return true;
    }
    // The button is already hilited and focused when its script hears of the press. Nothing is
    // touched after the message, so no test for a deleted button is needed.
    SendMessageWithNumber(gQVNameMouseDown, button);
    return true;
}

bool QVButton::MouseMove(int16_t x, int16_t y) {
    if ((state_ & kQVButtonStateMenuOpen) != 0 && (state_ & kQVObjectStateMenuOpen) == 0)
        return MenuMouseMove(x, y);
    uint32_t tool = GetEffectiveTool();
    // A hidden button reacts to the pointer only where the stack shows hidden objects.
    bool live = (flags_ & kQVObjectFlagVisible) != 0 || QVStackShowsInvisibleObjects(this);
    bool browsing = tool == kQVToolBrowse || tool == kQVToolHelp;
    if (live && browsing && (flags_ & kQVObjectFlagDisabled) == 0 &&
        (state_ & kQVObjectStateMenuOpen) == 0 && !losing_mouse_) {
        bool inside = HitTest(QVRectangle{x, y, 1, 1});
        if ((flags_ & kQVButtonFlagAutoArm) != 0) {
            QVObject* card = CurrentCardOf(this);
            if (inside && (state_ & kQVButtonStateArmed) == 0) {
                // An item of a menu that opens a submenu opens it by a press.
                if (menu_mode_ == kQVMenuModeCascade && GetMenuStack() != nullptr &&
                    (state_ & kQVControlStatePressed) == 0) {
                    QVHeldObjectHandle self(GetHandle());
                    static_cast<void>(MouseDown(menu_mouse_button_));
                    if (!self.IsLive()) return true;
                }
                // Arming sets the pressed bit too, so a release over the button goes the way of a
                // normal click although no press began there.
                state_ |= uint32_t(kQVButtonStateArmed) | kQVControlStatePressed;
                UpdateIcon();
                if (card != nullptr) static_cast<QVCard*>(card)->SetFocus(this);
                RedrawState();
            } else if (!inside && (state_ & kQVButtonStateArmed) != 0) {
                // Measured before the focus bit is cleared below; the border that was on screen
                // has to be covered by the redraw.
                uint16_t margin = GetFocusBorderWidth();
                state_ &= ~(uint32_t(kQVButtonStateArmed) | kQVControlStatePressed |
                            kQVObjectStateFocused);
                hover_ = false;
                UpdateIcon();
                if (card != nullptr) static_cast<QVCard*>(card)->SetFocus(nullptr);
                if (GetOpenCount() != 0) RedrawWithMargin(margin);
            }
        } else if (inside && !hover_ && GetIcon(kQVButtonIconHover) != 0 &&
                   (state_ & kQVControlStatePressed) == 0) {
            // No native theme draws hover states here: only a hover icon shows it.
            hover_ = true;
            UpdateIcon();
            RedrawState();
        }
    }
    bool taken = QVControl::MouseMove(x, y);
    // While the press lasts the hilite follows the pointer in and out.
    if ((state_ & kQVControlStatePressed) == 0 || (flags_ & kQVButtonFlagAutoHilite) == 0 ||
        menu_mode_ == kQVMenuModeTabbed || tool != kQVToolBrowse || losing_mouse_)
        return taken;
    bool inside = HitTest(QVRectangle{x, y, 1, 1});
    if (!HilitesOnPress()) {
        // Redrawn only when the pointer crosses the edge, not at each move.
        if (press_hilite_ != inside) {
            press_hilite_ = inside;
            RedrawState();
        }
        return taken;
    }
    // When the press found the radio button already on, MouseDown left press_hilite_ false. The
    // hilite then has to stay on wherever the pointer goes.
    bool radio_on = (flags_ & kQVButtonFlagStyle) == kQVButtonStyleRadioButton && !press_hilite_;
    // Example: a button that was off was pressed, so press_hilite_ is true. Inside it is on,
    // outside it is off again, and coming back turns it on once more.
    if (!radio_on) StoreHilite(inside ? press_hilite_ : !press_hilite_);
    return taken;
}

void QVButton::LoseMouseFocus() {
    // A submenu closes with the pointer leaving its item.
    if ((state_ & kQVButtonStateMenuOpen) != 0 && menu_mode_ == kQVMenuModeCascade)
        CloseMenu(false, true);
    // An auto-arming button shows the pointer by being armed, others by the hover icon. Each kind
    // clears its own mark.
    if ((flags_ & kQVButtonFlagAutoArm) != 0) {
        if ((state_ & kQVButtonStateArmed) != 0) {
            state_ &= ~kQVButtonStateArmed;
            UpdateIcon();
            RedrawState();
        }
    } else if (hover_) {
        hover_ = false;
        UpdateIcon();
        RedrawState();
    }
    if ((state_ & kStatePressed) != 0 && (state_ & kQVObjectStateMenuOpen) == 0) {
        // The press ends without a release inside: the hilite it made goes, and the base
        // still reports "mouseRelease".
        if ((flags_ & kQVButtonFlagAutoHilite) != 0 &&
            ((state_ & kQVButtonStateHilited) == 0 || press_hilite_))
            StoreHilite(false);
        press_hilite_ = false;
    }
    // While this is set, MouseMove does no arming, hovering or hiliting. The base call can then
    // report the pointer without undoing what was just cleared.
    losing_mouse_ = true;
    QVControl::LoseMouseFocus();
    losing_mouse_ = false;
}

bool QVButton::MouseUp(uint16_t button, bool release) {
    if ((state_ & kQVObjectStateMenuOpen) != 0) return QVControl::MouseUp(button, release);
    if ((state_ & kQVButtonStateMenuOpen) != 0) return MenuMouseUp(button);
    uint32_t tool = GetEffectiveTool();
    if (tool != kQVToolBrowse) return QVControl::MouseUp(button, release);
    // A release without a press here. The hilite and drawing are put right, and only an unarmed
    // item that a menu is releasing on gets a mouseUp.
    if ((state_ & kQVControlStatePressed) == 0) {
        if ((flags_ & kQVButtonFlagAutoHilite) != 0) StoreHilite(false);
        RedrawState();
        // The item under the pointer in a menu stack gets its release this way.
        if (!gQVMenuReleasing || (state_ & kQVButtonStateArmed) != 0) return false;
        SendMessageWithNumber(gQVNameMouseUp, button);
        return true;
    }
    // Cleared before any message goes out, so a script that runs now finds the button released.
    state_ &= ~kQVControlStatePressed;
    press_tab_ = -1;
    if ((state_ & kQVButtonStatePressInMenu) != 0) {
        // The release goes where the press went.
        state_ &= ~kQVButtonStatePressInMenu;
        if (entry_ != nullptr) static_cast<void>(entry_->MouseUp(button, release));
        return true;
    }
    // The caller may declare the release to be outside; otherwise the last mouse position decides.
    // This choice picks mouseRelease or mouseUp further down.
    bool outside = release || !HitTest(QVRectangle{mouse_x_, mouse_y_, 1, 1});
    bool menu_button = (flags_ & kQVButtonFlagStyle) == kQVButtonStyleMenu ||
                       (menu_name_ != nullptr && !QVNameIsEmpty(menu_name_));
    if (menu_button && (menu_mouse_button_ == 0 || menu_mouse_button_ == button)) {
        // The Macintosh look switches tabs here and not on the press, so moving off the tabs
        // before letting go leaves the tab as it was.
        if (!outside && menu_mode_ == kQVMenuModeTabbed && gQVLookAndFeel == kLookMacintosh)
            static_cast<void>(SwitchTabAt(mouse_x_, mouse_y_));
        SendMessageWithNumber(outside ? gQVNameMouseRelease : gQVNameMouseUp, button);
        return true;
    }
    if (button == 1) {
        uint32_t style = flags_ & kQVButtonFlagStyle;
        // Just these three flags are compared. If auto-hilite is the only one set on a check box
        // or radio button, and the look is not Motif, the button still has to switch now; in the
        // other cases the press has dealt with the hilite.
        uint32_t looks =
            flags_ & (kQVButtonFlagAutoArm | kQVButtonFlagAutoHilite | kQVButtonFlagShowIcon);
        bool armed = (state_ & kQVButtonStateArmed) != 0;
        bool auto_arm = (flags_ & kQVButtonFlagAutoArm) != 0;
        bool auto_hilite = (flags_ & kQVButtonFlagAutoHilite) != 0;
        bool hilited = IsHilited(0);
        if (gQVLookAndFeel == kLookMotif || looks != kQVButtonFlagAutoHilite || !IsBox()) {
            // A standard button was turned on by the press and goes off here. A check box that
            // switched on the press and is not armed keeps what the press stored.
            if ((hilited && (auto_hilite || family_ != 0)) || (armed && auto_arm)) {
                if (style == kQVButtonStyleCheckBox) {
                    if (armed && auto_arm && auto_hilite) hilited = !hilited;
                } else if (style == kQVButtonStyleRadioButton) {
                    if (auto_arm && auto_hilite) hilited = armed;
                } else {
                    hilited = false;
                }
            }
            SetStateFlags(false, kQVButtonStateArmed);
        } else if (!outside) {
            // The delayed switch: a check box that was off goes on, a radio button goes on in
            // either case. A release outside keeps the former hilite.
            hilited = style == kQVButtonStyleCheckBox ? !hilited : true;
        }
        press_hilite_ = false;
        StoreHilite(hilited);
        RedrawState();
    }
    QVHeldObjectHandle self(GetHandle());
    if (outside) {
        SendMessageWithNumber(gQVNameMouseRelease, button);
    } else {
        // Visited is set only for a completed click, and before the message, so the script already
        // sees it.
        SetVisited(true);
        SendMessageWithNumber(gQVNameMouseUp, button);
    }
    // The release ends what focus or the pointer armed.
    if (self.IsLive() && (state_ & kQVButtonStateArmed) != 0) {
        state_ &= ~kQVButtonStateArmed;
        UpdateIcon();
        RedrawState();
    }
    return true;
}

// ---- Hilite on each card ------------------------------------------------------------------

uint32_t QVButton::HiliteCardId(uint32_t card_id) const {
    // Turns a card id into the id under which the hilite is filed. A shared hilite is filed under
    // 0; an id of 0 from a caller means the card shown now. With no card the answer is 0 as well.
    if ((flags_ & kQVButtonFlagSharedHilite) != 0) return 0;
    if (card_id != 0) return card_id;
    QVObject* card = CurrentCardOf(const_cast<QVButton*>(this));
    return card != nullptr ? card->GetId() : 0;
}

QVCardData* QVButton::FindCardData(uint32_t card_id) const {
    return QVCardDataFind(card_data_, card_id);
}

void QVButton::FreeCardData() {
    QVRingListDeleteAll(card_data_);
}

// A card without a record reads as off, so records are needed only for cards where the button was
// on at some time.
bool QVButton::IsHilited(uint32_t card_id) const {
    QVCardData* node = FindCardData(HiliteCardId(card_id));
    return node != nullptr && node->GetState();
}

// The value is 0 for off, 1 for on and 2 for mixed. The per-card record knows just on and off, the
// state bits show all three, and just a change of the record is signalled.
void QVButton::SetHilite(uint32_t card_id, uint8_t value) {
    // Mixed is filed as on. After the button is opened again it therefore shows as hilited and no
    // longer as mixed.
    uint8_t stored = value != 0 ? 1 : 0;
    uint32_t id = HiliteCardId(card_id);
    QVCardData* node = FindCardData(id);
    if (node == nullptr && stored != 0) {
        node = new (std::nothrow) QVCardData(id);
        // Without memory for the record nothing has been changed yet, neither the state bits nor
        // the other buttons of the family.
        if (node == nullptr) return;
        QVRingListAppend(node, card_data_);
    }
    // Only the card shown has the state bits; mixed lasts until the button opens again.
    QVObject* current = CurrentCardOf(this);
    // Id 0 is the shared hilite and holds for whatever card is shown. A change for a card in the
    // background touches its record but not the button on screen.
    if (GetOpenCount() != 0 && (id == 0 || (current != nullptr && current->GetId() == id))) {
        SetStateFlags(value == 1, kQVButtonStateHilited);
        SetStateFlags(value == 2, kQVButtonStateMixed);
        UpdateIcon();
    }
    // Off is what a card without a node reads already.
    if (node == nullptr || node->GetState() == (stored != 0)) return;
    node->SetState(stored != 0);
    SignalChanged(kHiliteChangedProperty);
    // This calls SetHilite with 0 on the others. Since stored is 0 there, they do not come back to
    // their own families, and the calls end.
    if (stored != 0) UnhiliteFamily();
    if (GetOpenCount() != 0) RedrawAll();
}

void QVButton::TellGroupOfHilite(uint32_t card_id) {
    QVObject* owner = GetOwner();
    // Only a radio button that is inside a group and is on has something to tell. Callers
    // therefore store the hilite first.
    if ((flags_ & kQVButtonFlagStyle) != kQVButtonStyleRadioButton || owner == nullptr ||
        owner->GetType() != kQVObjectKindGroup || !IsHilited(card_id))
        return;
    static_cast<QVGroup*>(owner)->UpdateRadioHilites(card_id, this);
}

void QVButton::UnhiliteFamily() {
    if (family_ == 0) return;
    QVObject* owner = GetOwner();
    // Applied to each neighbour: only buttons of the same family number are turned off, and not
    // this one. The true at the end keeps the walk going.
    auto unhilite = [&](QVControl* control) {
        if (control != this && control->GetType() == kQVObjectKindButton &&
            static_cast<QVButton*>(control)->family_ == family_)
            static_cast<QVButton*>(control)->SetHilite(0, 0);
        return true;
    };
    // A group holds its controls directly, while a card holds pointers to them, so the two owners
    // are walked in different ways. Buttons in other groups are not reached, even with the same
    // family number.
    if (owner != nullptr && owner->GetType() == kQVObjectKindGroup) {
        QVRingListEach(static_cast<QVGroup*>(owner)->GetControls(), unhilite);
    } else if (owner != nullptr && owner->GetType() == kQVObjectKindCard) {
        QVObjectPointer* head = static_cast<QVCard*>(owner)->GetObjectPointers();
        for (QVObjectPointer* pointer = head; pointer != nullptr;) {
            // A pointer may have no control behind it; it is passed over.
            if (QVControl* control = pointer->Get()) unhilite(control);
            // The pointers form a ring, so the walk ends when it meets the head again and not at a
            // null.
            pointer = pointer->Next();
            if (pointer == head) break;
        }
    }
}

void* QVButton::GetCardData(uint32_t card_id, bool take) {
    uint32_t id = (flags_ & kQVButtonFlagSharedHilite) != 0 ? 0 : card_id;
    QVCardData* node = FindCardData(id);
    // The caller gets a record to own in either case. Taking removes the stored one from the list;
    // otherwise, or when there is none to take, a new record with the same state is made, which is
    // off for a card without one.
    if (node != nullptr && take) return QVRingListRemove(node, card_data_);
    auto copy = new (std::nothrow) QVCardData(id);
    if (copy != nullptr) copy->SetState(node != nullptr && node->GetState());
    return copy;
}

void QVButton::SetCardData(uint32_t card_id, void* data) {
    auto node = static_cast<QVCardData*>(data);
    // The function takes over the record. It either copies the state into the one already there
    // and deletes the new one, or puts the new one into the list; the caller must not use it
    // afterwards.
    if (node == nullptr) return;
    uint32_t id = (flags_ & kQVButtonFlagSharedHilite) != 0 ? 0 : card_id;
    if (QVCardData* old = FindCardData(id)) {
        old->SetState(node->GetState());
        delete node;
    } else {
        // Taken out of a ring it may still be in and made into a ring of one, as its old
        // neighbours must not come along into this button's list.
        QVRingListUnlink(node);
        node->next = node->prev = node;
        node->SetId(id);
        QVRingListInsertAtFront(node, card_data_);
    }
    if (GetOpenCount() != 0) RedrawAll();
}

void QVButton::PurgeCardData() {
    // A card that no longer shows the button's outermost group keeps no hilite for it.
    QVObject* outer = this;
    while (outer->GetOwner() != nullptr && outer->GetOwner()->GetType() == kQVObjectKindGroup)
        outer = outer->GetOwner();
    // The handle is released at once; only the stack's plain pointer is used in the loop, and it
    // may be null.
    QVObjectHandle* handle = GetStackHandle();
    QVObject* stack = handle != nullptr ? handle->Get() : nullptr;
    if (handle != nullptr) handle->Release();
    bool shared = (flags_ & kQVButtonFlagSharedHilite) != 0;
    QVCardData* kept = nullptr;
    while (card_data_ != nullptr) {
        // The head is taken out again and again until the list is empty, so deleting cannot upset
        // a walk. Appending to the second list keeps the order.
        QVCardData* node = QVRingListRemove(card_data_, card_data_);
        // With a shared hilite only record 0 has a meaning, so those of single cards go. Otherwise
        // a record stays while its card still holds the outermost object; without a stack none can
        // be shown to, and all of them go.
        bool keep =
            shared ? node->GetId() == 0
                   : stack != nullptr && stack->GetType() == kQVObjectKindStack &&
                         static_cast<QVStack*>(stack)->CardHasObject(node->GetId(), outer->GetId());
        if (keep)
            QVRingListAppend(node, kept);
        else
            delete node;
    }
    card_data_ = kept;
}

void QVButton::CollapseCardData() {
    if (card_data_ == nullptr) return;
    // In a ring of one the node is its own neighbour, which ends the loop. The head is what
    // survives.
    while (card_data_->next != card_data_) {
        auto node = static_cast<QVCardData*>(card_data_->next);
        (void)QVRingListRemove(node, card_data_);
        delete node;
    }
    // The remaining state is filed under the card shown now, or under 0 when the hilite is shared.
    card_data_->SetId(HiliteCardId(0));
}

bool QVButton::GetLabel(QVStringRef& r_label) const {
    // A combo box's label is what its entry field holds.
    if (entry_ != nullptr) return entry_->GetTextOfRange(0, 0, 0x7FFFFFFF, r_label);
    if ((flags_ & kQVButtonFlagHasLabel) != 0 && label_ != nullptr)
        return QVStringCopy(label_, r_label);
    // Without a label of its own the button goes by its name. The caller gets a reference either
    // way.
    return QVStringCopy(QVNameGetString(GetName()), r_label);
}

void QVButton::SetLabel(QVStringRef label) {
    // What the user typed into a combo box comes into label_ first. Otherwise the comparison below
    // would be made with an old text, and a needed change could be skipped.
    TakeLabelFromEntry();
    if (QVStringIsEqualTo(GetOwnLabel(), label, kQVStringCompareExact)) return;
    // The new text is retained before the old one is released, so this also works if the old one
    // held the last reference to it.
    QVValueRetain(label);
    ReleaseIfAny(label_);
    label_ = label;
    // Setting an empty label clears the flag, and GetLabel falls back to the name.
    SetFlags(!QVStringIsEmpty(label), kQVButtonFlagHasLabel);
    if (entry_ != nullptr) entry_->SetTextForMenu(label);
    // The mnemonic is a position in the label, so the same position may now stand for another
    // letter and has to be registered anew.
    UnregisterMnemonic();
    RegisterMnemonic();
    if (GetOpenCount() != 0) RedrawAll();
}

bool QVButton::GetMenuItem(QVButtonMenuItem& r_item) const {
    QVStringRef label = nullptr;
    if (!GetLabel(label)) return false;
    r_item = QVButtonMenuItem{};
    // The reference that GetLabel returned passes to the item, and whoever receives the item has
    // to release it. When GetLabel fails, r_item has not been touched.
    r_item.label = label;
    r_item.menu_stack = GetMenuStack();
    r_item.menu_mode = menu_mode_;
    r_item.accelerator_key = accelerator_key_;
    r_item.accelerator_modifiers = accelerator_modifiers_;
    r_item.hilited = IsHilited(0);
    r_item.pick_is_name = names_for_picks_;
    return true;
}

void QVButton::SetMenuText(QVStringRef text) {
    if (QVStringIsEqualTo(GetMenuText(), text, kQVStringCompareExact)) {
        // The text is the same, but the label may have drifted from the chosen line, so that alone
        // is brought back.
        if (UpdateLabelFromHistory() && GetOpenCount() != 0) RedrawAll();
        return;
    }
    // The menu was built from the old text and must not outlive it.
    FreeMenu(false);
    QVValueRetain(text);
    if (menu_text_ != nullptr) QVValueRelease(menu_text_);
    menu_text_ = text;
    SetFlags(!QVStringIsEmpty(text), kQVButtonFlagHasMenuText);
    // A line number in the old text means nothing in the new one, so the choice starts over at the
    // first line. This comes before the label is taken from that line.
    menu_history_ = 1;
    UpdateLabelFromHistory();
    // Whether the open-stacks list knows the mnemonic depends on the menu.
    UnregisterMnemonic();
    RegisterMnemonic();
    if (GetOpenCount() != 0) RedrawAll();
}

bool QVButton::CopyMenuLine(uint32_t number, QVStringRef& r_line) const {
    QVRange range{0, 0};
    // A line that does not exist is copied as an empty text; false is left for a copy that failed.
    if (!LineRange(GetMenuText(), number, range)) range = QVRange{0, 0};
    return QVStringCopySubstring(GetMenuText(), range, r_line);
}

uint32_t QVButton::CountMenuLines() const {
    uint32_t count = 0;
    QVRange range;
    // Asks for one line after another until there is none. An empty text has 0 lines, and a break
    // at the very end does not add one.
    while (LineRange(GetMenuText(), count + 1, range))
        ++count;
    return count;
}

bool QVButton::UpdateLabelFromHistory() {
    // Just these two modes show the chosen line as their label. In the others the label stays the
    // script's own.
    if (menu_mode_ != kQVMenuModeOption && menu_mode_ != kQVMenuModeComboBox) return false;
    QVRange range{0, 0};
    if (!LineRange(GetMenuText(), menu_history_, range)) {
        if (!QVStringIsEmpty(GetMenuText())) menu_history_ = 1;
        range = QVRange{0, 0};
    }
    QVAutoStringRef line;
    if (!QVStringCopySubstring(GetMenuText(), range, line.Out())) return false;
    // Compared before SetLabel, which would make the two equal. The result tells the caller
    // whether a redraw is worth it.
    bool changed = !QVStringIsEqualTo(GetOwnLabel(), line, kQVStringCompareExact);
    SetLabel(line);
    return changed;
}

// Chooses an item by number as if the user had picked it. Menus that can have levels count the
// items of all levels, while the other modes count lines. An empty menu text changes nothing and
// still succeeds.
bool QVButton::SetMenuHistory(uint32_t number) {
    QVStringRef text = GetMenuText();
    if (QVStringIsEmpty(text)) return true;
    uint16_t old = menu_history_;
    if (menu_mode_ == kQVMenuModePulldown || menu_mode_ == kQVMenuModePopup ||
        menu_mode_ == kQVMenuModeCascade) {
        HistoryPath path(number < 1 ? 1 : number);
        if (!QVMenuParse(text, path, menu_mode_)) return false;
        // Count stops at the last item there is, so asking for item 9 of a menu with 4 gives 4. It
        // is at least 1, even if the parser delivered no item.
        menu_history_ = uint16_t(path.Count() < 1 ? 1 : path.Count());
        if (menu_history_ != old) SignalChanged(kMenuHistoryProperty);
        QVAutoStringRef pick;
        if (!path.Path(pick.Out())) return false;
        // Reported even when the number is the old one, unlike in the line modes below, where an
        // unchanged choice is not reported.
        static_cast<void>(NotifyMenuPick(pick, nullptr));
        UpdateLabelFromHistory();
        return true;
    }
    uint32_t count = CountMenuLines();
    // In a text of 3 lines, 0 becomes 1 and 7 becomes 3.
    uint32_t limited = number < 2 ? 1 : number > count ? count : number;
    if (limited < 1) limited = 1;
    bool changed = limited != old;
    if (changed) {
        menu_history_ = uint16_t(limited);
        SignalChanged(kMenuHistoryProperty);
        // No pick is reported for a named menu stack, nor while the button is pressed; the history
        // itself has changed in both cases.
        if ((menu_name_ == nullptr || QVNameIsEmpty(menu_name_)) && (state_ & kStatePressed) == 0 &&
            count != 0) {
            QVRange range{0, 0}, old_range{0, 0};
            // The old number may lie past the text. The previous choice is then reported as empty.
            if (!LineRange(text, old, old_range)) old_range = QVRange{0, 0};
            QVAutoStringRef pick, previous;
            if (!LineRange(text, menu_history_, range) ||
                !QVStringCopySubstring(text, range, pick.Out()) ||
                !QVStringCopySubstring(text, old_range, previous.Out()))
                return false;
            static_cast<void>(NotifyMenuPick(pick, previous));
        }
    }
    UpdateLabelFromHistory();
    if (changed && GetOpenCount() != 0) RedrawAll();
    return true;
}

namespace {

constexpr int32_t kCheckSize = 13;
constexpr int32_t kOptionArrowWidth = 12;

}  // namespace

int32_t QVButton::TabWidth(uint32_t line) {
    QVStringRef text = GetMenuText();
    QVRange range;
    if (!LineRange(text, line, range)) return 0;
    // A disabled tab is measured without its parenthesis.
    if (range.length != 0 && QVStringGetCharAtIndex(text, range.offset) == u'(')
        range = QVRange{range.offset + 1, range.length - 1};
    QVAutoStringRef tab;
    if (!QVStringCopySubstring(text, range, tab.Out())) return 0;
    QVRectangle32 measured = MeasureText(tab);
    // In the Macintosh look the padding grows with the font: a text height of 14 gives 2 * 24 / 3
    // + 7, which is 23. Elsewhere it is 12. TabAtPoint adds up these widths, so they have to match
    // what is drawn.
    int32_t padding = gQVLookAndFeel == kLookMacintosh ? 2 * (measured.height + 10) / 3 + 7 : 12;
    return measured.width + padding;
}

int32_t QVButton::GetTabsWidth() {
    int32_t total = 0;
    for (uint32_t line = 1, count = CountMenuLines(); line <= count; ++line)
        total += TabWidth(line);
    return total;
}

uint32_t QVButton::TabAtPoint(int16_t x, int16_t y) {
    // 0xFFFF says that the point is not in the row of tabs at all, which differs from a point in
    // the row but past the last tab.
    if (!HitTest(QVRectangle{x, y, 1, 1})) return 0xFFFF;
    uint32_t count = CountMenuLines();
    // The tabs begin 2 to the right of the edge. With x at 10 and tabs 40 and 50 wide, 12 to 51 is
    // tab 0, 52 to 101 is tab 1, and from 102 on the answer is the count, 2. Points further left
    // fall to tab 0.
    int32_t left = rect_.x + 2;
    for (uint32_t tab = 0; tab < count; ++tab) {
        left += TabWidth(tab + 1);
        if (x < left) return tab;
    }
    return count;
}

bool QVButton::SwitchTabAt(int16_t x, int16_t y) {
    uint32_t tab = TabAtPoint(x, y);
    QVStringRef text = GetMenuText();
    QVRange range, old_range;
    // Tabs count from 0 and the history from 1, hence the added 1. A point past the last tab asks
    // for a line that does not exist and ends here. True means that nothing went wrong, not that
    // the tab changed.
    if (tab == 0xFFFF || tab + 1 == menu_history_ || !LineRange(text, tab + 1, range)) return true;
    // A line that begins with a parenthesis is a disabled tab and cannot be chosen.
    if (range.length != 0 && QVStringGetCharAtIndex(text, range.offset) == u'(') return true;
    if (!LineRange(text, menu_history_, old_range)) old_range = QVRange{0, 0};
    // Both texts are copied before the history moves and before a script can change the menu text
    // they come from.
    QVAutoStringRef pick, previous;
    if (!QVStringCopySubstring(text, range, pick.Out()) ||
        !QVStringCopySubstring(text, old_range, previous.Out()))
        return false;
    menu_history_ = uint16_t(tab + 1);
    SignalChanged(kMenuHistoryProperty);
    if (GetOpenCount() != 0) RedrawAll();
    // Comes last, when the new tab is stored and its redraw asked for. The script sees the new
    // state, and no member is used after it in case the button is deleted.
    static_cast<void>(NotifyMenuPick(pick, previous));
    return true;
}

int16_t QVButton::GetFormattedWidth() {
    // Text is measured only while the button is open; a closed one answers 0.
    if (GetOpenCount() == 0) return 0;
    if (menu_mode_ == kQVMenuModeTabbed && (flags_ & kQVButtonFlagStyle) == kQVButtonStyleMenu)
        return int16_t(GetTabsWidth());
    QVAutoStringRef label;
    if (!GetLabel(label.Out())) return 0;
    int32_t width = 0;
    QVRange range;
    // The widest line of the label counts. One 60 wide with margins of 4 gives 68; a check box
    // adds 13 and the left margin and comes to 85.
    for (uint32_t line = 1; LineRange(label, line, range); ++line) {
        QVAutoStringRef piece;
        if (!QVStringCopySubstring(label, range, piece.Out())) return 0;
        int32_t measured = MeasureText(piece).width;
        if (measured > width) width = measured;
    }
    if (!QVStringIsEmpty(label)) width += left_margin_ + right_margin_;
    if (IsBox()) width += kCheckSize + left_margin_;
    // The room for an option button's arrow: one and a half times 12, which is 18.
    if (menu_mode_ == kQVMenuModeOption) width += 3 * kOptionArrowWidth / 2;
    if (menu_mode_ == kQVMenuModeCascade) width += rect_.height;
    return int16_t(width);
}

int16_t QVButton::GetFormattedHeight() {
    if (GetOpenCount() == 0) return 0;
    int32_t height = MeasureText(kQVEmptyString).height + top_margin_ + bottom_margin_;
    if (IsBox() && height < kCheckSize) height = kCheckSize;
    // The same 8 that HitTest adds to the ascent for the row of tabs.
    if (menu_mode_ == kQVMenuModeTabbed) height += 8;
    return int16_t(height);
}

QVRange QVButton::GetMenuHistoryRange() const {
    QVRange range{0, 0};
    if (!LineRange(GetMenuText(), menu_history_, range)) range = QVRange{0, 0};
    return range;
}

bool QVButton::DescribeSelectedChunk(uint32_t number, QVStringRef& r_text) const {
    QVRange range = GetMenuHistoryRange();
    // Ranges count from 0, chunks from 1 with the last character included. In the lines "One" and
    // "Two" with history 2 the range is {4, 3}, which gives "char 5 to 7".
    return QVStringFormat(r_text, "char %u to %u of button %u", unsigned(range.offset + 1),
                          unsigned(range.offset + range.length), unsigned(number));
}

bool QVButton::DescribeSelectedLine(uint32_t number, QVStringRef& r_text) const {
    return QVStringFormat(r_text, "line %u of button %u", unsigned(menu_history_),
                          unsigned(number));
}

void QVButton::SetMenuMode(uint8_t mode) {
    if (menu_mode_ == mode) return;
    // The field and the menu were made for the old mode, so both go before the mode changes; the
    // new label and field are then made under the new one.
    DeleteEntryField();
    FreeMenu(false);
    menu_mode_ = mode;
    UpdateLabelFromHistory();
    if ((flags_ & kQVButtonFlagStyle) == kQVButtonStyleMenu) MakeEntryField();
    if (GetOpenCount() != 0) RedrawAll();
}

uint32_t QVButton::GetStyle() const {
    uint32_t style = flags_ & kQVButtonFlagStyle;
    // The standard style is refined by the look flags, in a fixed order: a button that is not
    // opaque is transparent whatever its shadow, and the border is looked at last.
    if (style == kQVButtonStyleStandard) {
        if ((flags_ & kQVObjectFlagOpaque) == 0) return kQVButtonStyleTransparent;
        if ((flags_ & kQVObjectFlagShadow) != 0) return kQVButtonStyleShadow;
        if ((flags_ & kQVObjectFlagShowBorder) == 0) return kQVButtonStyleOpaque;
        return kQVButtonStyleStandard;
    }
    // Menu and popup are stored alike; in a stack with HyperCard addressing the style is reported
    // as popup.
    if (style == kQVButtonStyleMenu) {
        QVStack* stack = StackOf(this);
        if (stack != nullptr && stack->GetHcAddressing()) return kQVButtonStylePopup;
    }
    return style;
}

void QVButton::SetStyle(uint32_t style) {
    flags_ = (flags_ & ~kStyleBitsCleared) | StyleBits(style);
    if (style == kQVButtonStyleRadioButton) flags_ &= ~kQVButtonFlagSharedHilite;
    // The stored bits are tested and not the argument, as popup is stored with the same bits as
    // menu.
    if ((flags_ & kQVButtonFlagStyle) == kQVButtonStyleMenu)
        MakeEntryField();
    else
        DeleteEntryField();
    if (GetOpenCount() != 0) RedrawAll();
}

QVButtonIcons* QVButton::EnsureIcons() {
    // A button without icons has no record, which saves memory and also tells Save to write no
    // ids. The result is null when memory runs out.
    if (icons_ == nullptr) icons_ = new (std::nothrow) QVButtonIcons;
    return icons_;
}

void QVButton::CloseShownIcon() {
    if (icons_ == nullptr || icons_->shown == nullptr) return;
    // The image may have been deleted meanwhile; the handle then gives null, and only the handle
    // itself is left to release.
    if (QVObject* image = icons_->shown->Get()) image->Close();
    icons_->shown->Release();
    icons_->shown = nullptr;
    icons_->shown_id = 0;
}

void QVButton::FreeIcons() {
    // The shown image is closed first, because the handle to it lives in the record that is
    // deleted next.
    CloseShownIcon();
    delete icons_;
    icons_ = nullptr;
}

void QVButton::SetIcon(uint32_t index, uint32_t id) {
    QV_ASSERT(index < kQVButtonIconCount);
    // Clearing an icon does not create a record; setting one has to have it.
    if (id != 0 && EnsureIcons() == nullptr) return;
    if (icons_ != nullptr) icons_->ids[index] = id;
    bool any = false;
    if (icons_ != nullptr)
        for (uint32_t icon : icons_->ids)
            any = any || icon != 0;
    // The two flags follow the ids together. The first icon switches the showing of icons on, and
    // taking away the last one switches it off and frees the record.
    SetFlags(any, kQVButtonFlagHasIcons | kQVButtonFlagShowIcon);
    if (any)
        UpdateIcon();
    else
        FreeIcons();
    if (GetOpenCount() != 0) RedrawAll();
}

// Which icon the state asks for; icons_ must exist. Disabled goes before everything, then armed,
// hilited, hover and visited, and the ordinary icon is the rest. An id of 0 is possible and is
// dealt with by UpdateIcon.
uint32_t QVButton::WantedIconIndex() const {
    bool hover = hover_ && icons_->ids[kQVButtonIconHover] != 0;
    if ((flags_ & kQVObjectFlagDisabled) != 0) return kQVButtonIconDisabled;
    if ((state_ & kQVButtonStateArmed) != 0) {
        bool down = false;
        // Armed alone has its own icon, but with a mouse button held down the hilited one is used.
        // The mouse is asked directly, since arming sets the pressed bit without a press.
        for (uint16_t button = 1; button <= 3 && !down; ++button)
            down = QVMouseButtonIsDown(button);
        return down ? kQVButtonIconHilited : hover ? kQVButtonIconHover : kQVButtonIconArmed;
    }
    if ((state_ & kQVButtonStateHilited) != 0) return kQVButtonIconHilited;
    if (hover) return kQVButtonIconHover;
    if ((state_ & kQVButtonStateVisited) != 0) return kQVButtonIconVisited;
    return kQVButtonIconIcon;
}

void QVButton::UpdateIcon() {
    if (GetOpenCount() == 0 || icons_ == nullptr) return;
    uint32_t id = icons_->ids[WantedIconIndex()];
    // A state without an icon of its own shows the ordinary one.
    if (id == 0) id = icons_->ids[kQVButtonIconIcon];
    bool shown = icons_->shown != nullptr && icons_->shown->IsValid();
    // The right image is already open, or none is wanted and none is shown. Closing and opening it
    // again would be wasted, as this runs at each change of state.
    if (id == icons_->shown_id && (shown || id == 0)) return;
    CloseShownIcon();
    QVStack* stack = StackOf(this);
    QVObject* image = id != 0 && stack != nullptr ? stack->ResolveImageById(id) : nullptr;
    QVImageBase* as_image = QVAsImage(image);
    // An id that leads to no image leaves nothing shown and shown_id at 0, so the next call looks
    // again and finds an image that was added later.
    if (as_image == nullptr) return;
    as_image->Open();
    // The image has to know the button, so that a change of its picture or its deletion reaches
    // ImageSourceChanged.
    as_image->AddReferrer(this);
    QVObjectHandle::AssignFromObject(icons_->shown, as_image);
    icons_->shown_id = id;
}

bool QVButton::ImageSourceChanged(QVObject* image, bool going_away) {
    if (icons_ == nullptr || icons_->shown == nullptr || icons_->shown->Get() != image)
        return false;
    // The image is closed and its handle released before it disappears. After a mere change of the
    // picture it stays open, and the redraw is enough.
    if (going_away) CloseShownIcon();
    if (GetOpenCount() != 0) RedrawAll();
    return true;
}

void QVButton::SetVisited(bool visited) {
    if (((state_ & kQVButtonStateVisited) != 0) == visited) return;
    SetStateFlags(visited, kQVButtonStateVisited);
    UpdateIcon();
    if (GetOpenCount() != 0) RedrawAll();
}

void QVButton::RegisterMnemonic() {
    // A closed or disabled button takes no mnemonic, and position 0 means there is none.
    if (GetOpenCount() == 0 || mnemonic_ == 0 || (flags_ & kQVObjectFlagDisabled) != 0) return;
    QVAutoStringRef label;
    // The position counts from 1: with the label "Open", 2 stands for "p". If the label is shorter
    // than the position, nothing is registered.
    if (!GetLabel(label.Out()) || QVStringGetLength(label) < mnemonic_) return;
    QVStack* stack = StackOf(this);
    if (stack == nullptr) return;
    uint32_t key = QVStringGetCharAtIndex(label, mnemonic_ - 1u);
    stack->RegisterMnemonic(this, key);
    bool has_menu =
        !QVStringIsEmpty(GetMenuText()) || (menu_name_ != nullptr && !QVNameIsEmpty(menu_name_));
    // Without room for it the mnemonic only picks the button inside its own stack.
    if (has_menu && gQVOpenStacks != nullptr)
        static_cast<void>(gQVOpenStacks->AddMenuMnemonic(this, int32_t(QVKeyCodeToLower(key))));
}

void QVButton::UnregisterMnemonic() {
    if (QVStack* stack = StackOf(this)) stack->UnregisterMnemonic(this);
    if (gQVOpenStacks != nullptr) gQVOpenStacks->RemoveMenuMnemonic(this);
}

void QVButton::SetMnemonic(uint8_t position) {
    // Taken out under the old position before it changes, then registered under the new one.
    UnregisterMnemonic();
    mnemonic_ = position;
    RegisterMnemonic();
    if (GetOpenCount() != 0) RedrawAll();
}

void QVButton::SetNameProperty(QVExecContext& context, QVStringRef value) {
    QVNameRef before = GetName();
    QVButtonBase::SetNameProperty(context, value);
    // Names are compared by their reference: when the base refused the name or it is the same,
    // nothing needs registering. The name matters because it serves as the label where there is
    // none.
    if (GetName() == before) return;
    UnregisterMnemonic();
    RegisterMnemonic();
}

void QVButton::UpdateAccelerator() {
    if (GetOpenCount() == 0 || gQVOpenStacks == nullptr) return;
    QVStack* stack = StackOf(this);
    // The old entry goes in any case, so a changed key does not leave the former one working and a
    // key of 0 just removes it.
    gQVOpenStacks->RemoveAccelerators(this, nullptr);
    if (accelerator_key_ != 0 && stack != nullptr)
        static_cast<void>(
            gQVOpenStacks->AddAccelerator(this, stack, accelerator_key_, accelerator_modifiers_));
}

void QVButton::SetAcceleratorKey(QVStringRef key) {
    uint32_t code = 0;
    if (key != nullptr && !QVStringIsEmpty(key)) {
        code = QVStringGetCharAtIndex(key, 0);
        // A longer text is looked up as the name of a key, and the low 16 bits of its code are
        // kept. If it names no key, its first character stands.
        if (QVStringGetLength(key) > 1)
            if (uint32_t named = QVLookupKeyName(key); (named & 0xFFFF) != 0) code = named & 0xFFFF;
    }
    accelerator_key_ = uint16_t(code);
    UpdateAccelerator();
}

void QVButton::SetAcceleratorModifiers(uint32_t bits) {
    constexpr uint32_t kCommand = 0x10, kOption = 0x20;
    // Only the three modifiers that menus know are kept. Command is folded into Control and Option
    // into Alt, so setting Command and Control together stores Control once.
    uint32_t stored = bits & (kQVMenuModifierShift | kQVMenuModifierControl | kQVMenuModifierAlt);
    if ((bits & kCommand) != 0) stored |= kQVMenuModifierControl;
    if ((bits & kOption) != 0) stored |= kQVMenuModifierAlt;
    accelerator_modifiers_ = uint8_t(stored);
    UpdateAccelerator();
}

// ---- Properties -------------------------------------------------------------------------------

namespace {

constexpr uint32_t kHiliteProperty = 470;

// A row of a line chunk of the menu text.
constexpr QVPropertyEntry LineRow(uint32_t id, QVPropertySetterOf<kQVPropertyTypeBool> setter) {
    return QVPropertyRow<kQVPropertyTypeBool>(id, nullptr, setter, nullptr,
                                              {.chunk_kind = kQVPropertyChunkLines});
}

}  // namespace

struct QVButtonPropertyAccess {
    // Property code hands over an untyped target; this turns it back into the button. It holds
    // only for the targets of this table, whose object is a button.
    static QVButton* Of(void* target) {
        return static_cast<QVButton*>(static_cast<QVPropertyTarget*>(target)->object);
    }
    // The lines of the menu text the chunk touches take the mark or the "(" one by one, the
    // last first so that the earlier lines keep their places; lines past the text are none.
    static void SetLines(QVExecContext& context, void* target, uint32_t property, bool value) {
        const auto* chunk = static_cast<const QVChunkTarget*>(target);
        auto* button = static_cast<QVButton*>(chunk->object);
        // A reference of its own: setting a mark below may give the button a new menu text, while
        // the line starts were found in this one.
        QVAutoStringRef text(QVValueRetain(button->GetMenuText()));
        uint32_t length = QVStringGetLength(text);
        if (chunk->start >= length) return;
        uint32_t first = chunk->start;
        // An empty chunk counts as one character, so it still touches the line it stands in, and
        // the end is cut to the text.
        uint32_t last = std::min(std::max(chunk->finish, chunk->start + 1), length);
        while (first > 0 && QVStringGetCharAtIndex(text, first - 1) != '\n')
            --first;
        std::vector<uint32_t> starts;
        // In "One", "Two", "Three" on lines of their own, a chunk from 5 to 9 first moves back to
        // 4. The starts found are 4 and 8, and 8 is handled before 4.
        for (uint32_t at = first; at < last; ++at) {
            if (at == first || QVStringGetCharAtIndex(text, at - 1) == '\n') starts.push_back(at);
        }
        for (auto at = starts.rbegin(); at != starts.rend() && !context.HasError(); ++at) {
            QVEditTextRange item;
            item.object = button;
            item.part_id = chunk->part_id;
            item.start = *at;
            // Start and finish are the same: the place where the line begins is what names it.
            item.finish = *at;
            QVHost().SetMenuItemFlag(context, item, property, value);
        }
    }
    static void SetLinesDisabled(QVExecContext& context, void* target, bool value) {
        SetLines(context, target, kQVPropertyDisabled, value);
    }
    static void SetLinesEnabled(QVExecContext& context, void* target, bool value) {
        // Enabled is the opposite of disabled and is stored under that one property.
        SetLines(context, target, kQVPropertyDisabled, !value);
    }
    static void SetLinesHilite(QVExecContext& context, void* target, bool value) {
        SetLines(context, target, kHiliteProperty, value);
    }
    static void GetText(QVExecContext&, void* target, QVStringRef& r_value) {
        r_value = QVValueRetain(Of(target)->GetMenuText());
    }
    static void SetText(QVExecContext&, void* target, QVStringRef value) {
        Of(target)->SetMenuText(value);
    }
    static void GetUnicodeText(QVExecContext& context, void* target, QVDataRef& r_value) {
        if (!QVStringEncode(Of(target)->GetMenuText(), kQVStringEncodingUTF16, false, r_value)) {
            // The output is cleared, as its content is not to be relied on after a failed
            // conversion, and an error already noted is not overwritten.
            r_value = nullptr;
            if (!context.HasError()) context.SetStatus(kQVExecStatusError);
        }
    }
    static void SetUnicodeText(QVExecContext& context, void* target, QVDataRef value) {
        QVAutoStringRef text;
        if (!QVStringDecode(value, kQVStringEncodingUTF16, false, text.Out())) {
            if (!context.HasError()) context.SetStatus(kQVExecStatusError);
            return;
        }
        Of(target)->SetMenuText(text);
    }
    static void GetFamily(QVExecContext&, void* target, uint16_t& r_value) {
        r_value = Of(target)->family_;
    }
    static void SetFamily(QVExecContext&, void* target, uint16_t value) {
        Of(target)->family_ = value;
    }
    static void GetSharedHilite(QVExecContext&, void* target, bool& r_value) {
        r_value = (Of(target)->GetFlags() & kQVButtonFlagSharedHilite) != 0;
    }
    static void SetSharedHilite(QVExecContext&, void* target, bool value) {
        QVButton* button = Of(target);
        button->SetFlags(value, kQVButtonFlagSharedHilite);
        if (button->GetOpenCount() != 0) button->RedrawAll();
    }
    // For a button the part id of the target is the id of the card whose hilite is meant; 0 leads
    // to the card shown now.
    static uint32_t PartOf(void* target) { return static_cast<QVPropertyTarget*>(target)->part_id; }
    static void GetHilite(QVExecContext&, void* target, void* r_storage) {
        // The property's type knows three states, but reading gives just off or on, as mixed is
        // not kept in the card's record.
        int32_t state = Of(target)->IsHilited(PartOf(target)) ? 1 : 0;
        std::memcpy(r_storage, &state, sizeof state);
    }
    static void SetHilite(QVExecContext&, void* target, const void* storage) {
        int32_t state;
        std::memcpy(&state, storage, sizeof state);
        QVButton* button = Of(target);
        // The group is told only when the button goes from off to on. Setting a hilite that is
        // already on does not disturb the other radio buttons again.
        bool was = button->IsHilited(PartOf(target));
        button->SetHilite(PartOf(target), uint8_t(state));
        if (!was && button->IsHilited(PartOf(target))) button->TellGroupOfHilite(PartOf(target));
    }

    // A flag of the flags word, redrawn when set.
    template <uint32_t kBit>
    static void GetFlag(QVExecContext&, void* target, bool& r_value) {
        r_value = (Of(target)->GetFlags() & kBit) != 0;
    }
    template <uint32_t kBit>
    static void SetFlag(QVExecContext&, void* target, bool value) {
        QVButton* button = Of(target);
        // Setting a flag to the value it has causes no redraw.
        if (((button->GetFlags() & kBit) != 0) == value) return;
        button->SetFlags(value, kBit);
        if (button->GetOpenCount() != 0) button->RedrawAll();
    }
    static void SetDefault(QVExecContext&, void* target, bool value) {
        Of(target)->SetDefault(value);
    }
    static void GetArmed(QVExecContext&, void* target, bool& r_value) {
        r_value = (Of(target)->GetState() & kQVButtonStateArmed) != 0;
    }
    static void SetArmed(QVExecContext&, void* target, bool value) {
        QVButton* button = Of(target);
        button->SetStateFlags(value, kQVButtonStateArmed);
        button->UpdateIcon();
        if (button->GetOpenCount() != 0) button->RedrawAll();
    }
    static void GetVisited(QVExecContext&, void* target, bool& r_value) {
        r_value = (Of(target)->GetState() & kQVButtonStateVisited) != 0;
    }
    static void SetVisited(QVExecContext&, void* target, bool value) {
        Of(target)->SetVisited(value);
    }
    static void GetStyle(QVExecContext&, void* target, uint32_t& r_value) {
        r_value = Of(target)->GetStyle();
    }
    static void SetStyle(QVExecContext&, void* target, uint32_t value) {
        Of(target)->SetStyle(value);
    }

    static void Fail(QVExecContext& context) {
        // The first error stays: a later failure does not replace its status.
        if (!context.HasError()) context.SetStatus(kQVExecStatusError);
    }
    static void GetLabel(QVExecContext&, void* target, QVStringRef& r_value) {
        // A combo box's label follows its entry field whenever it is read.
        Of(target)->TakeLabelFromEntry();
        // The button's own label, which may be empty. The effective label goes through the
        // button's GetLabel instead and falls back to the name.
        r_value = QVValueRetain(Of(target)->GetOwnLabel());
    }
    static void GetEffectiveLabel(QVExecContext& context, void* target, QVStringRef& r_value) {
        if (!Of(target)->GetLabel(r_value)) {
            r_value = nullptr;
            Fail(context);
        }
    }
    static void SetLabel(QVExecContext&, void* target, QVStringRef value) {
        Of(target)->SetLabel(value);
    }
    static void Encode(QVExecContext& context, QVStringRef text, QVDataRef& r_value) {
        if (!QVStringEncode(text, kQVStringEncodingUTF16, false, r_value)) {
            r_value = nullptr;
            Fail(context);
        }
    }
    static void GetUnicodeLabel(QVExecContext& context, void* target, QVDataRef& r_value) {
        Of(target)->TakeLabelFromEntry();
        Encode(context, Of(target)->GetOwnLabel(), r_value);
    }
    static void GetEffectiveUnicodeLabel(QVExecContext& context, void* target, QVDataRef& r_value) {
        QVAutoStringRef label;
        if (!Of(target)->GetLabel(label.Out())) {
            r_value = nullptr;
            Fail(context);
            return;
        }
        Encode(context, label, r_value);
    }
    static void SetUnicodeLabel(QVExecContext& context, void* target, QVDataRef value) {
        QVAutoStringRef text;
        if (!QVStringDecode(value, kQVStringEncodingUTF16, false, text.Out())) {
            Fail(context);
            return;
        }
        Of(target)->SetLabel(text);
    }
    static void GetLabelWidth(QVExecContext&, void* target, uint16_t& r_value) {
        r_value = Of(target)->label_width_;
    }
    static void SetLabelWidth(QVExecContext&, void* target, uint16_t value) {
        QVButton* button = Of(target);
        button->label_width_ = value;
        // A width of 0 means that none is set, and Save leaves it out of the record by the same
        // rule.
        button->SetFlags(value != 0, kQVButtonFlagHasLabelWidth);
        if (button->GetOpenCount() != 0) button->RedrawAll();
    }
    static void GetMenuHistory(QVExecContext&, void* target, uint16_t& r_value) {
        r_value = Of(target)->menu_history_;
    }
    static void SetMenuHistory(QVExecContext& context, void* target, uint16_t value) {
        if (!Of(target)->SetMenuHistory(value)) Fail(context);
    }
    static void GetMenuLines(QVExecContext&, void* target, uint16_t*& x_value) {
        *x_value = Of(target)->menu_lines_;
    }
    static void SetMenuLines(QVExecContext&, void* target, uint16_t* value) {
        QVButton* button = Of(target);
        // The number of lines is part of how the menu is built, so a built one is dropped and made
        // again when next needed.
        button->FreeMenu(false);
        // An absent value goes back to 5 lines and clears the flag, so Save writes no number for
        // it.
        button->menu_lines_ = value != nullptr ? *value : 5;
        button->SetFlags(value != nullptr, kQVButtonFlagHasMenuLines);
    }
    static void GetMenuMouseButton(QVExecContext&, void* target, uint16_t& r_value) {
        r_value = Of(target)->menu_mouse_button_;
    }
    static void SetMenuMouseButton(QVExecContext&, void* target, uint16_t value) {
        Of(target)->menu_mouse_button_ = uint8_t(value);
    }
    static void GetMenuName(QVExecContext&, void* target, QVNameRef& r_value) {
        QVNameRef name = Of(target)->menu_name_;
        // No name is reported as the empty name and not as null, with a reference for the caller.
        r_value = static_cast<QVNameRef>(QVValueRetain(name != nullptr ? name : kQVEmptyName));
    }
    static void SetMenuName(QVExecContext&, void* target, QVNameRef value) {
        QVButton* button = Of(target);
        // Runs while the old name is still in place, since the menu in use may be the stack it
        // names.
        button->FreeMenu(true);
        QVValueRetain(value);
        ReleaseIfAny(button->menu_name_);
        button->menu_name_ = value;
        // Having a named menu decides whether the mnemonic also goes into the open stacks list, so
        // it is registered anew.
        button->UnregisterMnemonic();
        button->RegisterMnemonic();
    }
    static void GetMenuMode(QVExecContext&, void* target, uint32_t& r_value) {
        r_value = Of(target)->menu_mode_;
    }
    static void SetMenuMode(QVExecContext&, void* target, uint32_t value) {
        Of(target)->SetMenuMode(uint8_t(value));
    }
    static QVStringRef AcceleratorText(void* target) {
        QVStringRef text = Of(target)->accelerator_text_;
        return text != nullptr ? text : kQVEmptyString;
    }
    static void GetAcceleratorText(QVExecContext&, void* target, QVStringRef& r_value) {
        r_value = QVValueRetain(AcceleratorText(target));
    }
    static void SetAcceleratorText(QVExecContext&, void* target, QVStringRef value) {
        QVButton* button = Of(target);
        if (QVStringIsEqualTo(AcceleratorText(target), value, kQVStringCompareExact)) return;
        // Retain first and release after, in case the old text is all that keeps the new one
        // alive.
        QVValueRetain(value);
        ReleaseIfAny(button->accelerator_text_);
        button->accelerator_text_ = value;
        if (button->GetOpenCount() != 0) button->RedrawAll();
    }
    static void GetUnicodeAcceleratorText(QVExecContext& context, void* target,
                                          QVDataRef& r_value) {
        Encode(context, AcceleratorText(target), r_value);
    }
    static void GetAcceleratorKey(QVExecContext& context, void* target, QVStringRef*& x_value) {
        uint16_t key = Of(target)->accelerator_key_;
        bool made;
        if (key == 0) {
            // Null in the pointer itself means that no key is set, which is different from an
            // empty text.
            x_value = nullptr;
            return;
        }
        // A code below 256 is a character and is returned as such; a higher one belongs to a named
        // key and is turned back into its name.
        if (key < 256) {
            char16_t unit = key;
            made = QVStringCreateWithChars(&unit, 1, *x_value);
        } else {
            // A named key keeps only the low half of its code, as "help" does.
            const char* name = QVLookupKeyCode(key);
            if (name == nullptr) name = QVLookupKeyCode(0x10040000 | key);
            made = QVStringCreateWithCString(name != nullptr ? name : "", *x_value);
        }
        if (!made) {
            x_value = nullptr;
            Fail(context);
        }
    }
    static void SetAcceleratorKey(QVExecContext&, void* target, QVStringRef* value) {
        Of(target)->SetAcceleratorKey(value != nullptr ? *value : nullptr);
    }
    static void GetAcceleratorModifiers(QVExecContext&, void* target, uint32_t& r_value) {
        r_value = Of(target)->accelerator_modifiers_;
    }
    static void SetAcceleratorModifiers(QVExecContext&, void* target, uint32_t value) {
        Of(target)->SetAcceleratorModifiers(value);
    }
    static void GetMnemonic(QVExecContext&, void* target, uint16_t& r_value) {
        r_value = Of(target)->mnemonic_;
    }
    static void SetMnemonic(QVExecContext&, void* target, uint16_t value) {
        Of(target)->SetMnemonic(uint8_t(value));
    }
    static void GetFormattedWidth(QVExecContext&, void* target, int16_t& r_value) {
        r_value = Of(target)->GetFormattedWidth();
    }
    static void GetFormattedHeight(QVExecContext&, void* target, int16_t& r_value) {
        r_value = Of(target)->GetFormattedHeight();
    }
    static void GetIconGravity(QVExecContext&, void* target, uint32_t& r_value) {
        r_value = Of(target)->gravity_;
    }
    static void SetIconGravity(QVExecContext&, void* target, uint32_t value) {
        QVButton* button = Of(target);
        // The five low bits hold the values of the gravity list, which run from 0 to 12. Load cuts
        // to the same bits.
        button->gravity_ = uint8_t(value & 0x1F);
        if (button->GetOpenCount() != 0) button->RedrawAll();
    }
    template <uint32_t kIndex>
    static void GetIcon(QVExecContext&, void* target, void* r_storage) {
        // Read as an id even if a name was used to set it, so the value holds no reference to
        // free.
        QVButtonIconValue value{0, Of(target)->GetIcon(kIndex), nullptr};
        std::memcpy(r_storage, &value, sizeof value);
    }
    template <uint32_t kIndex>
    static void SetIcon(QVExecContext&, void* target, const void* storage) {
        QVButtonIconValue value;
        std::memcpy(&value, storage, sizeof value);
        QVButton* button = Of(target);
        uint32_t id = value.id;
        if (value.kind == 1) {
            // A name is the image's; a name that names no image gives 0.
            QVStack* stack = StackOf(button);
            QVObject* image = stack != nullptr
                                  ? stack->FindObjectByNameInFamily(kQVObjectKindImage, value.name)
                                  : nullptr;
            // The name is looked up once, at the time of setting. A later change of the image's
            // name does not affect the button, and the reference to the name stays with the
            // storage it came in.
            id = image != nullptr ? image->GetId() : 0;
        }
        button->SetIcon(kIndex, id);
    }
};

namespace {

using A = QVButtonPropertyAccess;
using namespace QVPropertyRows;

constexpr uint32_t kSharedHiliteProperty = 477;
constexpr uint32_t kFamilyProperty = 499;

// The ids of the button's own rows.
enum : uint32_t {
    kUnicodeLabelProperty = 399,
    kAutoArmProperty = 463,
    kAutoHiliteProperty = 464,
    kArmBorderProperty = 465,
    kArmFillProperty = 466,
    kHiliteBorderProperty = 467,
    kHiliteFillProperty = 468,
    kArmedProperty = 469,
    kArmedIconProperty = 471,
    kDisabledIconProperty = 472,
    kHilitedIconProperty = 473,
    kIconProperty = 474,
    kVisitedIconProperty = 475,
    kHoverIconProperty = 476,
    kShowHiliteProperty = 478,
    kShowIconProperty = 479,
    kShowNameProperty = 480,
    kMenuMouseButtonProperty = 481,
    kMenuLinesProperty = 483,
    kMenuModeProperty = 484,
    kMenuNameProperty = 485,
    kAcceleratorTextProperty = 486,
    kUnicodeAcceleratorTextProperty = 487,
    kAcceleratorKeyProperty = 488,
    kAcceleratorModifiersProperty = 489,
    kMnemonicProperty = 490,
    kDefaultProperty = 496,
    kLabelProperty = 497,
    kLabelWidthProperty = 498,
    kVisitedProperty = 500,
    kFormattedWidthProperty = 561,
    kFormattedHeightProperty = 562,
    kIconGravityProperty = 647,
};

// Ties property ids to the functions above. The label has two rows, one for the plain property and
// one for the effective one. A null setter makes a row read-only. The line rows at the end reuse
// ids of the whole button, but are marked for line chunks, so both can stand in one table.
const QVPropertyEntry kButtonEntries[] = {
    Row<kQVPropertyTypeEnum>(kQVPropertyStyle, A::GetStyle, A::SetStyle, &kQVButtonStyleType),
    Row<kQVPropertyTypeBool>(kAutoArmProperty, A::GetFlag<kQVButtonFlagAutoArm>,
                             A::SetFlag<kQVButtonFlagAutoArm>),
    Row<kQVPropertyTypeBool>(kAutoHiliteProperty, A::GetFlag<kQVButtonFlagAutoHilite>,
                             A::SetFlag<kQVButtonFlagAutoHilite>),
    Row<kQVPropertyTypeBool>(kArmBorderProperty, A::GetFlag<kQVButtonFlagArmBorder>,
                             A::SetFlag<kQVButtonFlagArmBorder>),
    Row<kQVPropertyTypeBool>(kArmFillProperty, A::GetFlag<kQVButtonFlagArmFill>,
                             A::SetFlag<kQVButtonFlagArmFill>),
    Row<kQVPropertyTypeBool>(kHiliteBorderProperty, A::GetFlag<kQVButtonFlagHiliteBorder>,
                             A::SetFlag<kQVButtonFlagHiliteBorder>),
    Row<kQVPropertyTypeBool>(kHiliteFillProperty, A::GetFlag<kQVButtonFlagHiliteFill>,
                             A::SetFlag<kQVButtonFlagHiliteFill>),
    Row<kQVPropertyTypeBool>(kShowHiliteProperty, A::GetFlag<kQVButtonFlagShowHilite>,
                             A::SetFlag<kQVButtonFlagShowHilite>),
    Row<kQVPropertyTypeBool>(kArmedProperty, A::GetArmed, A::SetArmed),
    Row<kQVPropertyTypeBool>(kSharedHiliteProperty, A::GetSharedHilite, A::SetSharedHilite),
    Row<kQVPropertyTypeBool>(kShowIconProperty, A::GetFlag<kQVButtonFlagShowIcon>,
                             A::SetFlag<kQVButtonFlagShowIcon>),
    Row<kQVPropertyTypeBool>(kShowNameProperty, A::GetFlag<kQVButtonFlagShowName>,
                             A::SetFlag<kQVButtonFlagShowName>),
    Plain<kQVPropertyTypeString>(kLabelProperty, A::GetLabel, A::SetLabel),
    Effective<kQVPropertyTypeString>(kLabelProperty, A::GetEffectiveLabel),
    Plain<kQVPropertyTypeData>(kUnicodeLabelProperty, A::GetUnicodeLabel, A::SetUnicodeLabel),
    Effective<kQVPropertyTypeData>(kUnicodeLabelProperty, A::GetEffectiveUnicodeLabel),
    Row<kQVPropertyTypeUInt16>(kLabelWidthProperty, A::GetLabelWidth, A::SetLabelWidth),
    Row<kQVPropertyTypeUInt16>(kFamilyProperty, A::GetFamily, A::SetFamily),
    Row<kQVPropertyTypeBool>(kVisitedProperty, A::GetVisited, A::SetVisited),
    Row<kQVPropertyTypeUInt16>(kMenuHistoryProperty, A::GetMenuHistory, A::SetMenuHistory),
    Row<kQVPropertyTypeOptionalUInt16>(kMenuLinesProperty, A::GetMenuLines, A::SetMenuLines),
    Row<kQVPropertyTypeUInt16>(kMenuMouseButtonProperty, A::GetMenuMouseButton,
                               A::SetMenuMouseButton),
    Row<kQVPropertyTypeName>(kMenuNameProperty, A::GetMenuName, A::SetMenuName),
    Row<kQVPropertyTypeString>(kAcceleratorTextProperty, A::GetAcceleratorText,
                               A::SetAcceleratorText),
    Row<kQVPropertyTypeData>(kUnicodeAcceleratorTextProperty, A::GetUnicodeAcceleratorText,
                             nullptr),
    Row<kQVPropertyTypeOptionalString>(kAcceleratorKeyProperty, A::GetAcceleratorKey,
                                       A::SetAcceleratorKey),
    Row<kQVPropertyTypeSet>(kAcceleratorModifiersProperty, A::GetAcceleratorModifiers,
                            A::SetAcceleratorModifiers, &kQVAcceleratorModifiersType),
    Row<kQVPropertyTypeUInt16>(kMnemonicProperty, A::GetMnemonic, A::SetMnemonic),
    Row<kQVPropertyTypeInt16>(kFormattedWidthProperty, A::GetFormattedWidth, nullptr),
    Row<kQVPropertyTypeInt16>(kFormattedHeightProperty, A::GetFormattedHeight, nullptr),
    Row<kQVPropertyTypeBool>(kDefaultProperty, A::GetFlag<kQVButtonFlagDefault>, A::SetDefault),
    Row<kQVPropertyTypeString>(kQVPropertyText, A::GetText, A::SetText),
    Row<kQVPropertyTypeData>(kQVPropertyUnicodeText, A::GetUnicodeText, A::SetUnicodeText),
    Row<kQVPropertyTypeEnum>(kIconGravityProperty, A::GetIconGravity, A::SetIconGravity,
                             &kButtonGravityType),
    Row<kQVPropertyTypeCustom>(kIconProperty, A::GetIcon<kQVButtonIconIcon>,
                               A::SetIcon<kQVButtonIconIcon>, &kButtonIconType),
    Row<kQVPropertyTypeCustom>(kArmedIconProperty, A::GetIcon<kQVButtonIconArmed>,
                               A::SetIcon<kQVButtonIconArmed>, &kButtonIconType),
    Row<kQVPropertyTypeCustom>(kDisabledIconProperty, A::GetIcon<kQVButtonIconDisabled>,
                               A::SetIcon<kQVButtonIconDisabled>, &kButtonIconType),
    Row<kQVPropertyTypeCustom>(kHilitedIconProperty, A::GetIcon<kQVButtonIconHilited>,
                               A::SetIcon<kQVButtonIconHilited>, &kButtonIconType),
    Row<kQVPropertyTypeCustom>(kVisitedIconProperty, A::GetIcon<kQVButtonIconVisited>,
                               A::SetIcon<kQVButtonIconVisited>, &kButtonIconType),
    Row<kQVPropertyTypeCustom>(kHoverIconProperty, A::GetIcon<kQVButtonIconHover>,
                               A::SetIcon<kQVButtonIconHover>, &kButtonIconType),
    Row<kQVPropertyTypeCustom>(kHiliteProperty, A::GetHilite, A::SetHilite, &kQVTriStateType),
    Row<kQVPropertyTypeEnum>(kMenuModeProperty, A::GetMenuMode, A::SetMenuMode,
                             &kQVButtonMenuModeType),
    // A line of the menu text: set only.
    LineRow(kHiliteProperty, A::SetLinesHilite),
    LineRow(kQVPropertyDisabled, A::SetLinesDisabled),
    LineRow(kQVPropertyEnabled, A::SetLinesEnabled),
};

}  // namespace

extern "C" {

// Properties without a row here are left to the control's table, which this one names as its
// parent.
const QVPropertyTable kQVButtonPropertyTable = {
    &kQVControlPropertyTable, uint32_t(std::size(kButtonEntries)), kButtonEntries};

}  // extern "C"

const QVPropertyTable* QVButton::GetPropertyTable() const {
    return &kQVButtonPropertyTable;
}

// ---- The record --------------------------------------------------------------------------

QVIOStatus QVButton::Save(QVIOHandle* stream, uint32_t part_id, bool force_extended,
                          uint32_t version, QVStackWriteState& x_state) {
    bool unicode = version >= kUnicodeVersion;
    QV_TRY_IO(QVIOWriteUInt8(kQVRecordTagButton, stream));
    // The entry field may hold newer text than label_, and the label flag below is worked out from
    // label_.
    TakeLabelFromEntry();
    if (left_margin_ != kDefaultMargin || right_margin_ != kDefaultMargin ||
        top_margin_ != kDefaultMargin || bottom_margin_ != kDefaultMargin)
        flags_ &= ~kQVButtonFlagDefaultMargins;
    bool icons = icons_ != nullptr;
    // The flags say which optional fields follow, and Load trusts them. They are set from the
    // actual content here, before the common record writes them; a flag that did not match its
    // field would shift everything read after it.
    SetFlags(icons, kQVButtonFlagHasIcons);
    SetFlags(!QVStringIsEmpty(GetMenuText()), kQVButtonFlagHasMenuText);
    SetFlags(label_ != nullptr && !QVStringIsEmpty(label_), kQVButtonFlagHasLabel);
    SetFlags(label_width_ != 0, kQVButtonFlagHasLabelWidth);
    // The extended part is written only when something needs it: a gravity, a hover icon, or a
    // caller that demands it.
    bool extended = gravity_ != 0 || GetIcon(kQVButtonIconHover) != 0 || force_extended;
    QV_TRY_IO(QVObject::Save(stream, part_id, extended, version, x_state));
    // The first five ids go here. The hover icon is the one beyond them and travels in the
    // extended data.
    if (icons)
        for (uint32_t i = 0; i < 5; ++i)
            QV_TRY_IO(QVIOWriteUInt32(icons_->ids[i], stream));
    if ((flags_ & kQVButtonFlagHasLabel) != 0)
        QV_TRY_IO(QVIOWriteString(label_, stream, unicode, 2));
    if ((flags_ & kQVButtonFlagHasLabelWidth) != 0)
        QV_TRY_IO(QVIOWriteUInt16(label_width_, stream));
    if ((flags_ & kQVButtonFlagDefaultMargins) == 0) {
        const uint16_t margins[4] = {uint16_t(left_margin_), uint16_t(right_margin_),
                                     uint16_t(top_margin_), uint16_t(bottom_margin_)};
        // Left, right, top, bottom: Load reads them back in this order.
        QV_TRY_IO(QVIOWriteUInt16Run(margins, 4, stream));
    }
    QV_TRY_IO(QVIOWriteName(menu_name_ != nullptr ? menu_name_ : kQVEmptyName, stream, unicode, 2));
    if ((flags_ & kQVButtonFlagHasMenuText) != 0)
        QV_TRY_IO(QVIOWriteString(GetMenuText(), stream, unicode, 2));
    // The numbers between the texts go a run at a time.
    QVIOFieldRun fields;
    // Two numbers share a byte, four bits each: family 3 and mouse button 1 give 0x31.
    fields.PutUInt8(uint8_t((family_ & 0xF) << 4 | (menu_mouse_button_ & 0xF)));
    // Modes above 5 are stored one lower: 7 is written as 6, and Load adds the 1 again.
    fields.PutUInt8(menu_mode_ > 5 ? uint8_t(menu_mode_ - 1) : menu_mode_);
    bool has_menu =
        (menu_name_ != nullptr && !QVNameIsEmpty(menu_name_)) || !QVStringIsEmpty(GetMenuText());
    // Load repeats this test to know whether the number is there. It can, because the menu name,
    // the menu text and the mode are all read before it.
    if ((menu_mode_ == kMenuModeTabbed || menu_mode_ == kMenuModeOption) && has_menu)
        fields.PutUInt16(menu_history_);
    if ((flags_ & kQVButtonFlagHasMenuLines) != 0) fields.PutUInt16(menu_lines_);
    QV_TRY_IO(fields.Write(stream));
    QV_TRY_IO(QVIOWriteString(accelerator_text_ != nullptr ? accelerator_text_ : kQVEmptyString,
                              stream, unicode, 2));
    fields.PutUInt16(accelerator_key_);
    fields.PutUInt8(accelerator_modifiers_);
    fields.PutUInt8(mnemonic_);
    QV_TRY_IO(fields.Write(stream));
    QV_TRY_IO(SavePropertySets(stream, version));
    // A part id asks for the button as it is on one card. Just that card's hilite is written, with
    // 0 in place of the card's id; a shared hilite writes none.
    if (part_id != 0) {
        if ((flags_ & kQVButtonFlagSharedHilite) != 0) return kQVIOStatusOk;
        QVCardData* node = FindCardData(part_id);
        const uint32_t card_zero = 0;
        return node != nullptr ? node->Save(stream, nullptr, true, &card_zero, version, x_state)
                               : kQVIOStatusOk;
    }
    QVIOStatus status = kQVIOStatusOk;
    (void)QVRingListEach(card_data_, [&](QVCardData* node) {
        // A failed write ends the walk, and its status is what the caller gets.
        status = node->Save(stream, nullptr, true, nullptr, version, x_state);
        return status == kQVIOStatusOk;
    });
    return status;
}

QVIOStatus QVButton::SaveExtendedData(QVObjectOutputStream& stream, uint32_t part_id,
                                      uint32_t version) {
    // Written even when it is 0, because the gravity part follows at a fixed distance and Load
    // expects these four bytes first.
    QV_TRY_IO(stream.WriteUInt32(GetIcon(kQVButtonIconHover)));
    if (gravity_ != 0) {
        // Kind 1 with a size of 4 announces the gravity. Without one an empty tag is written, so
        // Load finds a tag in either case.
        QV_TRY_IO(stream.WriteTag(1, 4));
        QV_TRY_IO(stream.WriteUInt32(gravity_));
    } else {
        QV_TRY_IO(stream.WriteTag(0, 0));
    }
    return QVObject::SaveExtendedData(stream, part_id, version);
}

QVIOStatus QVButton::LoadExtendedData(QVObjectInputStream& stream, uint32_t version,
                                      uint32_t length) {
    // Too short to hold a hover icon, so it has nothing of the button's and goes whole to the
    // base.
    if (length < 4) return QVObject::LoadExtendedData(stream, version, length);
    uint32_t hover;
    QV_TRY_IO(stream.ReadUInt32(hover));
    // A hover icon of 0 makes no record: a record would add the other ids to the next save.
    if (hover != 0) {
        if (EnsureIcons() == nullptr) return kQVIOStatusError;
        icons_->ids[kQVButtonIconHover] = hover;
    }
    length -= 4;
    // Data may end right after the hover icon; gravity then keeps the value it has.
    if (length == 0) return kQVIOStatusOk;
    uint32_t kind, size, header;
    QV_TRY_IO(stream.ReadTag(kind, size, header));
    // Added in 64 bits, so that a huge size from the file cannot wrap around and pass the test. It
    // also keeps the subtraction at the end from going below zero.
    if (uint64_t(header) + size > length) return kQVIOStatusError;
    // Marks where the tagged part begins. After the known fields are read, SkipToRecordEnd passes
    // over whatever else lies within its size.
    stream.Mark();
    if ((kind & 1) != 0 && size >= 4) {
        uint32_t gravity;
        QV_TRY_IO(stream.ReadUInt32(gravity));
        gravity_ = uint8_t(gravity & 0x1F);
    }
    QV_TRY_IO(stream.SkipToRecordEnd(size));
    // The base gets what is left. With 20 in all, the hover icon leaves 16; a header of 1 and a
    // size of 4 then leave 11.
    return QVObject::LoadExtendedData(stream, version, length - header - size);
}

void QVButton::UpgradeOldLayout() {
    // Such files drew the default and the focus border outside the rectangle.
    int16_t inset = (flags_ & kQVButtonFlagDefault) != 0 ? 4
                    : (flags_ & (uint32_t(kQVObjectFlagTraversalOn) | kQVButtonFlagAutoArm)) ==
                            kQVObjectFlagTraversalOn
                        ? kOldFocusBorder
                        : 0;
    // A default button of 100 by 20 moves in by 4 on each side and becomes 92 by 12. One that is 8
    // high or less stays as it is, since the subtraction would leave nothing.
    if (inset != 0 && rect_.width > 2 * inset && rect_.height > 2 * inset)
        rect_ = QVRectangle{int16_t(rect_.x + inset), int16_t(rect_.y + inset),
                            uint16_t(rect_.width - 2 * inset), uint16_t(rect_.height - 2 * inset)};
    // A button that names a menu stack becomes an opaque menu button whatever style it had.
    // Auto-arming stays only for items that open a submenu.
    if (menu_name_ != nullptr && !QVNameIsEmpty(menu_name_)) {
        flags_ =
            (flags_ & ~kQVButtonFlagStyle) | kQVButtonStyleMenu | uint32_t(kQVObjectFlagOpaque);
        if (menu_mode_ != kQVMenuModeCascade) flags_ &= ~kQVButtonFlagAutoArm;
    }
    if ((flags_ & kQVButtonFlagAutoArm) != 0)
        flags_ |= kQVObjectFlagTraversalOn | kQVObjectFlagOpaque;
}

QVIOStatus QVButton::Load(QVIOHandle* stream, uint32_t version, QVStackReadState& x_state) {
    bool unicode = version >= kUnicodeVersion;
    bool from_mac = x_state.translate_from_mac;
    // One reader across the common record and the button's own fields.
    QVIORecordReader record(stream);
    // Brings the flags and the rectangle, on which the steps below depend, so it has to be first.
    QV_TRY_IO(LoadRecord(record, version, x_state));
    if (version <= kOldIconsVersion) {
        uint32_t icon, hilited = 0;
        QV_TRY_IO(record.Read(icon));
        if ((flags_ & kQVButtonFlagHasIcons) != 0) QV_TRY_IO(record.Read(hilited));
        // The record of icons is made only when one of the ids is set, so an old button without
        // icons does not write ids at its next save.
        if ((icon != 0 || hilited != 0) && EnsureIcons() == nullptr) return kQVIOStatusError;
        if (icons_ != nullptr) {
            icons_->ids[kQVButtonIconIcon] = icon;
            icons_->ids[kQVButtonIconHilited] = hilited;
        }
        SetFlags(icons_ != nullptr, kQVButtonFlagHasIcons);
    } else if ((flags_ & kQVButtonFlagHasIcons) != 0) {
        if (EnsureIcons() == nullptr) return kQVIOStatusError;
        // An image already shown belongs to the ids that are about to be replaced.
        CloseShownIcon();
        for (uint32_t i = 0; i < 5; ++i)
            QV_TRY_IO(record.Read(icons_->ids[i]));
    }
    if ((flags_ & kQVButtonFlagHasLabel) != 0) {
        ReleaseIfAny(label_);
        // Cleared before the read, so that a read that fails does not leave a pointer to a text
        // already released. The menu name and the accelerator text are treated the same way.
        label_ = nullptr;
        QV_TRY_IO(record.ReadString(label_, unicode, 2, from_mac));
    }
    if ((flags_ & kQVButtonFlagHasLabelWidth) != 0) QV_TRY_IO(record.Read(label_width_));
    if ((flags_ & kQVButtonFlagDefaultMargins) == 0) {
        for (int16_t* margin : {&left_margin_, &right_margin_, &top_margin_, &bottom_margin_}) {
            uint16_t value;
            QV_TRY_IO(record.Read(value));
            *margin = int16_t(value);
        }
        // Old records may spell out margins that are the usual ones. They get the flag back and
        // are left out at the next save.
        if (left_margin_ == kDefaultMargin && right_margin_ == kDefaultMargin &&
            top_margin_ == kDefaultMargin && bottom_margin_ == kDefaultMargin)
            flags_ |= kQVButtonFlagDefaultMargins;
    }
    ReleaseIfAny(menu_name_);
    menu_name_ = nullptr;
    QV_TRY_IO(record.ReadName(menu_name_, unicode, 2, from_mac));
    if ((flags_ & kQVButtonFlagHasMenuText) != 0) {
        QVAutoStringRef text;
        QV_TRY_IO(record.ReadString(text.Out(), unicode, 2, from_mac));
        ReleaseIfAny(menu_text_);
        // The old text is released only after the new one was read in full, and Take moves the
        // reference into the member.
        menu_text_ = text.Take();
    }
    uint8_t byte;
    QV_TRY_IO(record.Read(byte));
    family_ = byte >> 4;
    menu_mouse_button_ = byte & 0xF;
    QV_TRY_IO(record.Read(byte));
    // The reverse of the shift in Save: 6 and above go up by 1.
    menu_mode_ = byte > 5 ? uint8_t(byte + 1) : byte;
    bool has_menu =
        (menu_name_ != nullptr && !QVNameIsEmpty(menu_name_)) || !QVStringIsEmpty(GetMenuText());
    // The same test as in Save, made with the name, text and mode just read; if the two differ,
    // the fields after it are read from the wrong place.
    if ((menu_mode_ == kMenuModeTabbed || menu_mode_ == kMenuModeOption) && has_menu)
        QV_TRY_IO(record.Read(menu_history_));
    if ((flags_ & kQVButtonFlagHasMenuLines) != 0) QV_TRY_IO(record.Read(menu_lines_));
    ReleaseIfAny(accelerator_text_);
    accelerator_text_ = nullptr;
    QV_TRY_IO(record.ReadString(accelerator_text_, unicode, 2, from_mac));
    QV_TRY_IO(record.Read(accelerator_key_));
    // Codes from 1 to 255 are characters and go through the Macintosh table. Higher ones stand for
    // named keys and are kept.
    if (accelerator_key_ != 0 && accelerator_key_ < 256 && from_mac)
        accelerator_key_ = QVMacToNativeTable[accelerator_key_];
    QV_TRY_IO(record.Read(accelerator_modifiers_));
    QV_TRY_IO(record.Read(mnemonic_));
    // Runs once the flags, the menu name and the menu mode are known, as it decides by them.
    if (version <= kOldLayoutVersion) UpgradeOldLayout();
    QV_TRY_IO(LoadPropertySets(record, version, x_state));
    // The records from the file replace those the button had and are not added to them.
    FreeCardData();
    for (;;) {
        QV_TRY_IO(record.Read(byte));
        // No count is stored: records follow as long as their tag does. The first other tag
        // belongs to whatever comes next and is put back for its reader.
        if (byte != kQVRecordTagButtonCardData) return record.PutBack(byte);
        auto node = new (std::nothrow) QVCardData;
        if (node == nullptr) return kQVIOStatusError;
        // Put into the list before it is loaded, so that after a failed read the button still owns
        // it and frees it with the rest.
        QVRingListAppend(node, card_data_);
        QV_TRY_IO(node->Load(record.Handle(), nullptr, true, version, x_state));
    }
}

void QVButtonRegisterRecordClass() {
    // Ties the button's record tag to a function that makes an empty button for Load to fill. It
    // yields null when there is no memory.
    QVObjectRecordRegisterClass(QVObjectRecordClass{
        kQVRecordTagButton, []() -> QVControl* { return new (std::nothrow) QVButton; }, nullptr,
        0});
}
