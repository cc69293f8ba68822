// A button's menu as a stack: the stack named by menuName, or one built from the menu text of
// item buttons in a column, with a stack of its own for each cascade.
#include <new>
#include <vector>

#include "engine/controls/button.h"
#include "engine/controls/group.h"
#include "engine/controls/menu_text.h"
#include "engine/exec/engine_settings.h"
#include "engine/objects/card.h"
#include "engine/objects/dispatcher.h"
#include "engine/objects/globals.h"
#include "engine/objects/input_state.h"
#include "engine/objects/look.h"
#include "engine/objects/object_pointer.h"
#include "engine/platform/display.h"
#include "engine/platform/system.h"
#include "engine/script/exec_context.h"
#include "engine/script/object_handle.h"
#include "engine/script/property_value.h"
#include "engine/script/static_names.h"
#include "engine/stacks/stack.h"
#include "engine/stacks/stack_list.h"
#include "engine/text/field.h"
#include "foundation/auto_ref.h"
#include "foundation/string.h"

namespace {

// This is both the size of the builder's level array and, plus one, the limit on the climb through
// owners in SendMenuPick.
constexpr uint32_t kLevels = 30;
using QVLook::kLookMacintosh;
constexpr uint32_t kSeparatorFlags = 0x1927;
constexpr uint16_t kSeparatorHeight = 2;
// What a check box item adds beside the menu button's left margin: the mark's room.
constexpr int32_t kCheckRoom = 13;

QVStack* StackOfButton(QVObject* object) {
    QVObjectHandle* handle = object->GetStackHandle();
    QVObject* stack = handle != nullptr ? handle->Get() : nullptr;
    if (handle != nullptr) handle->Release();
    return stack != nullptr && stack->GetType() == kQVObjectKindStack ? static_cast<QVStack*>(stack)
                                                                      : nullptr;
}

// Whether any line of the text starts with a mark, or a parenthesis and a mark.
bool AnyLineMarked(QVStringRef text) {
    // Only the start of a line counts: a line "(!Grid" makes the result true, while "Stop!" does
    // not. On an empty line the inner loop doesn't move, and the step after it passes the line
    // end.
    uint32_t length = QVStringGetLength(text);
    char16_t line_end = QVStringGetCharAtIndex(kQVLineEndString, 0);
    for (uint32_t start = 0; start < length;) {
        char16_t first = QVStringGetCharAtIndex(text, start);
        if (first == u'!' || (first == u'(' && start + 1 < length &&
                              QVStringGetCharAtIndex(text, start + 1) == u'!'))
            return true;
        while (start < length && QVStringGetCharAtIndex(text, start) != line_end)
            ++start;
        ++start;
    }
    return false;
}

// The character of a key as the accelerator text shows it: a tagged Unicode key gives its
// character, any other key above 126 the character 0.
char16_t KeyCharacter(uint32_t key) {
    if (key <= 126) return char16_t(key);
    // The tag is the top byte: 0x1000416 passes the test, and the mask leaves the character 0x416.
    if ((key & 0xFF000000) == 0x1000000) return char16_t(key & 0x1FFFFF);
    return 0;
}

// The current menu button (one reference), engine-wide as the menu depth is.
QVObjectHandle* gCurrentMenuButton = nullptr;

}  // namespace

QVButton* QVButtonGetCurrentMenuButton() {
    QVObject* button = gCurrentMenuButton != nullptr ? gCurrentMenuButton->Get() : nullptr;
    return button != nullptr && button->GetType() == kQVObjectKindButton
               ? static_cast<QVButton*>(button)
               : nullptr;
}

void QVButton::ForgetAsCurrentMenuButton() {
    if (gCurrentMenuButton != nullptr) QVObjectHandleClearIfGoneOrObject(gCurrentMenuButton, this);
}

// Builds the item buttons level by level; a level is laid out and made a stack when the text
// goes back above it, or at the end.
class QVButtonMenuBuilder : public QVMenuBuilder {
public:
    QVButtonMenuBuilder(QVButton& button, uint32_t item_flags)
        : button_(button), item_flags_(item_flags), stack_(StackOfButton(&button)) {
        // The outermost level has the menu button itself as parent, so its stack ends up in that
        // button's menu_.
        levels_[0].parent = &button;
        item_height_ = uint16_t(button.GetEffectiveTextHeight() + 4);
    }
    ~QVButtonMenuBuilder() override {
        // A level left open after a failure still owns its buttons.
        for (Level& level : levels_)
            while (level.ring != nullptr) {
                QVControl* item = level.ring;
                QVRingListRemove(item, level.ring);
                delete item;
            }
    }

    bool AddItem(const QVMenuItem& item) override {
        // An item nested deeper than the array allows goes to the last level: depth 35 becomes 29.
        uint32_t depth = item.depth < kLevels ? item.depth : kLevels - 1;
        // A jump in the text from depth 0 to depth 2 lands on level 1. An indented item with no
        // item before it on the current level stays on that level, as there is no button to hang a
        // submenu on.
        if (depth > depth_ && levels_[depth_].last != nullptr) {
            // One level deeper at most, under the level's last item.
            levels_[depth_ + 1].parent = levels_[depth_].last;
            depth_ += 1;
        }
        // Each CloseLevel goes up by one, so going from level 3 back to 1 closes level 3 and then
        // level 2, and each finished stack goes to the item it hangs from.
        while (depth < depth_)
            if (!CloseLevel()) return false;
        auto made = new (std::nothrow) QVButton;
        if (made == nullptr) return false;
        Level& level = levels_[depth_];
        // The button joins the ring as soon as it is made, so that on any later failure in this
        // method the destructor finds and deletes it.
        QVRingListAppend<QVControl>(made, level.ring);
        level.last = made;
        // The tag, where there is one, becomes the button's name. Picks report that name in place
        // of the label when names_for_picks_ is set.
        QVStringRef name = !QVStringIsEmpty(item.GetTag()) ? item.GetTag() : item.GetLabel();
        QVAutoNameRef item_name;
        if (!QVNameCreate(name, item_name.Out())) return false;
        made->SetName(item_name);
        made->menu_mouse_button_ = button_.menu_mouse_button_;
        // Kind 1 is an item and 2 a separator; a button that is no menu item has 0. CloseLevel
        // spaces the separators by this, and FreeMenu and SendMenuPick tell items from menu
        // buttons by it.
        made->menu_item_kind_ = 1;
        bool separator = QVStringGetLength(name) != 0 && QVStringGetCharAtIndex(name, 0) == u'-';
        QVRectangle rect = made->GetRect();
        if (separator) {
            made->flags_ = kSeparatorFlags;
            made->menu_item_kind_ = 2;
            rect.height = kSeparatorHeight;
            // A separator also ends a radio group: radio items above the first one get family 1,
            // those below it family 2.
            level.radio_group += 1;
        } else {
            made->flags_ = item_flags_;
            rect.height = item_height_;
            if ((item.flags & kQVMenuItemDisabled) != 0) made->flags_ |= kQVObjectFlagDisabled;
            // The style first: a radio button's hilite is no longer shared.
            if ((item.flags & kQVMenuItemRadio) != 0) {
                made->family_ = level.radio_group;
                made->SetStyle(kQVButtonStyleRadioButton);
            }
            if ((item.flags & kQVMenuItemHilited) != 0) made->SetHilite(0, 1);
            // Items of an option menu get no mnemonic.
            if (button_.menu_mode_ != kQVMenuModeOption) made->mnemonic_ = uint8_t(item.mnemonic);
            if (!Accelerator(item, *made)) return false;
        }
        // Only the height is final here. Position and width wait for CloseLevel, when the widest
        // label of the level is known.
        made->ApplyRect(rect);
        // Tabs in a label show as spaces.
        QVAutoStringRef label;
        // The tabs are replaced in a copy, which leaves the parsed item alone. One character
        // replaces one, so the length read before the loop stays right.
        if (!QVStringMutableCopy(item.GetLabel(), label.Out())) return false;
        uint32_t length = QVStringGetLength(label);
        for (uint32_t i = 0; i < length; ++i)
            if (QVStringGetCharAtIndex(label, i) == u'\t')
                if (!QVStringReplace(label, QVRange{i, 1}, QVSTR(" "))) return false;
        made->SetLabel(label);
        uint32_t width = uint32_t(button_.MeasureText(label).width);
        if (width > level.widest_label) level.widest_label = width;
        if (made->accelerator_text_ != nullptr) {
            uint32_t accelerator = uint32_t(button_.MeasureText(made->accelerator_text_).width);
            if (accelerator > level.widest_accelerator) level.widest_accelerator = accelerator;
        }
        return true;
    }

    // The flag for names in picks is set before the levels still open are closed, since CloseLevel
    // copies it into their items. Level 0 is closed outside the loop because closing it does not
    // lower depth_. As End returns nothing, a failure is kept in failed_ for EnsureMenu to ask
    // about.
    void End(bool any_tagged) override {
        button_.names_for_picks_ = any_tagged;
        while (!failed_ && depth_ > 0)
            failed_ = !CloseLevel();
        if (!failed_) failed_ = !CloseLevel();
    }

    bool Failed() const { return failed_; }

private:
    // One open level of the text. The ring owns its buttons until CloseLevel hands them to a
    // stack, last is the item a deeper level would hang from, and parent is the button that
    // receives the finished stack. The two widths are measured apart and added up in CloseLevel.
    struct Level {
        QVControl* ring = nullptr;
        QVButton* last = nullptr;
        QVButton* parent = nullptr;
        uint32_t widest_label = 0;
        uint32_t widest_accelerator = 0;
        uint16_t radio_group = 1;
    };

    // A pulldown's item with a key and control, alt or a key name registers the key for the
    // menu button, and shows it as text.
    bool Accelerator(const QVMenuItem& item, QVButton& made) {
        // Shift alone does not make an accelerator: without control or alt the key needs a name.
        // An item that doesn't qualify is a success with nothing registered, so the result is
        // false only on a real failure.
        bool named = !QVStringIsEmpty(item.GetAcceleratorName());
        if (button_.menu_mode_ != kQVMenuModePulldown || item.accelerator_key == 0 ||
            ((item.modifiers & (kQVMenuModifierControl | kQVMenuModifierAlt)) == 0 && !named))
            return true;
        // The key is registered in lower case, but the text below is made from the key as written:
        // control with S registers s and shows "Ctrl+S". The modifiers appear in the order Ctrl,
        // Alt, Shift.
        uint32_t key = QVKeyCodeToLower(item.accelerator_key);
        if (gQVOpenStacks != nullptr && stack_ != nullptr &&
            !gQVOpenStacks->AddAccelerator(&button_, stack_, int32_t(key), item.modifiers))
            return false;
        made.accelerator_key_ = uint16_t(key);
        made.accelerator_modifiers_ = item.modifiers;
        QVAutoStringRef text;
        if (!QVStringCreateMutable(0, text.Out())) return false;
        if ((item.modifiers & kQVMenuModifierControl) != 0 && !QVStringAppend(text, QVSTR("Ctrl+")))
            return false;
        if ((item.modifiers & kQVMenuModifierAlt) != 0 && !QVStringAppend(text, QVSTR("Alt+")))
            return false;
        if ((item.modifiers & kQVMenuModifierShift) != 0 && !QVStringAppend(text, QVSTR("Shift+")))
            return false;
        if (named) {
            if (!QVStringAppend(text, item.GetAcceleratorName())) return false;
        } else {
            char16_t character = KeyCharacter(item.accelerator_key);
            QVAutoStringRef one;
            if (!QVStringCreateWithChars(&character, 1, one.Out()) || !QVStringAppend(text, one))
                return false;
        }
        return QVStringCopy(text, made.accelerator_text_);
    }

    // Lays out the deepest level and hands its buttons to a new menu stack.
    bool CloseLevel() {
        Level& level = levels_[depth_];
        bool boxes = (item_flags_ & kQVButtonFlagStyle) == kQVButtonStyleCheckBox;
        int32_t x = gQVLookAndFeel == kLookMacintosh ? 1 : 2;
        // With a widest label of 60, a widest accelerator of 40 and margins of 4 each, the items
        // are 60 + 40 + 12 + 8 = 120 wide; check boxes add 4 + 13 and make it 137. All items of a
        // level share this width.
        int32_t width = int32_t(level.widest_accelerator + level.widest_label + 12) +
                        button_.GetLeftMargin() + button_.GetRightMargin();
        if (boxes) width += button_.GetLeftMargin() + kCheckRoom;
        if (gQVLookAndFeel == kLookMacintosh && button_.menu_mode_ == kQVMenuModeOption) {
            // In the Macintosh look an option menu is at least as wide as the button less its
            // height and 12 more: a button of 150 by 20 gives 118.
            int32_t least = button_.GetRect().width - button_.GetRect().height - 12;
            if (width < least) width = least;
        }
        // The frame's width is also the first item's y. With a frame of 2 and items 18 high, two
        // items lie at 2 and 20, a separator after them at 40 and the next item at 44, as a
        // separator has 2 free above and below it.
        int32_t y = x;
        QVRingListEach(level.ring, [&](QVControl* control) {
            QVRectangle rect = control->GetRect();
            bool separator = static_cast<QVButton*>(control)->menu_item_kind_ == 2;
            if (separator) y += 2;
            control->ApplyRect(QVRectangle{int16_t(x), int16_t(y), uint16_t(width), rect.height});
            y += rect.height + (separator ? 2 : 0);
            return true;
        });
        QVStack* stack = nullptr;
        if (!QVStackCreate(stack)) return false;
        QVControl* ring = level.ring;
        // The level lets go of its ring before the stack takes the buttons, or the destructor
        // would delete buttons the stack holds. Had creating the stack failed above, the ring
        // would still be in the level for the destructor to free.
        level.ring = nullptr;
        level.last = nullptr;
        QVButton* parent = level.parent;
        // The owner is the link SendMenuPick climbs from an item's stack to the button that opened
        // it.
        stack->SetOwner(parent);
        stack->SetupAsMenu(ring, uint16_t(width + 2 * x), uint16_t(y + x));
        if (QVDispatcher* dispatcher = QVDispatcherGet()) dispatcher->AppendMenuStack(stack);
        QVObjectHandleAssignObject(parent->menu_, stack);
        if (parent != &button_) {
            // An item that gets a submenu turns into a cascade and takes the menu style. Among
            // check boxes it thus loses the room for the mark, and the wider left margin brings
            // its label back in line with the others.
            parent->menu_mode_ = kQVMenuModeCascade;
            parent->SetStyle(kQVButtonStyleMenu);
            if (boxes)
                parent->left_margin_ =
                    int16_t(parent->left_margin_ + button_.GetLeftMargin() + kCheckRoom);
        }
        QVRingListEach(ring, [&](QVControl* control) {
            static_cast<QVButton*>(control)->names_for_picks_ = button_.names_for_picks_;
            return true;
        });
        // Level 0 has nothing above it, and lowering the unsigned depth would wrap.
        if (depth_ == 0) return true;
        depth_ -= 1;
        Level& above = levels_[depth_];
        // The item that opens this submenu lies in the level above, whose width must allow for it:
        // a widest label of 80 here asks for at least 96 there.
        uint32_t room = level.widest_label + 16;
        if (room > above.widest_label) above.widest_label = room;
        // The reset clears the widths and sets the radio group back to 1, so that the next submenu
        // at this depth starts afresh. AddItem sets its parent anew on the way down.
        level = Level{};
        return true;
    }

    QVButton& button_;
    uint32_t item_flags_;
    QVStack* stack_;
    uint16_t item_height_;
    Level levels_[kLevels];
    uint32_t depth_ = 0;
    bool failed_ = false;
};

// Does nothing unless the stack is this button's present menu. The menu name is dropped with the
// handle, so EnsureMenu won't look the same stack up again by name.
void QVButton::ForgetMenuStack(QVObject* stack) {
    if (stack == nullptr || GetMenuStack() != stack) return;
    ForgetAsCurrentMenuButton();
    if (menu_name_ != nullptr) QVValueRelease(menu_name_);
    menu_name_ = nullptr;
    QVObjectHandleClear(menu_);
}

QVObject* QVButton::GetMenuStack() const {
    return menu_ != nullptr ? menu_->Get() : nullptr;
}

// Makes sure menu_ leads to a stack, trying in turn the menu already there, the stack of the menu
// name and the menu text. A non-empty name rules out the text: if no stack of that name is found
// the result is false, even when there is menu text. With force the menu already there is not
// taken as it is.
bool QVButton::EnsureMenu(bool force) {
    if (GetMenuStack() != nullptr && !force) return true;
    if (menu_name_ != nullptr && !QVNameIsEmpty(menu_name_)) {
        QVStack* own = StackOfButton(this);
        QVObject* named = own != nullptr ? own->FindStackByName(menu_name_) : nullptr;
        if (named == nullptr) return false;
        QVObjectHandleAssignObject(menu_, named);
        // The button is entered as one of the named stack's menu owners; FreeMenu takes it off
        // again with RemoveMenuOwner.
        if (named->GetType() == kQVObjectKindStack)
            static_cast<QVStack*>(named)->AddMenuOwner(this);
        return true;
    }
    if ((flags_ & kQVButtonFlagStyle) != kQVButtonStyleMenu || QVStringIsEmpty(GetMenuText()) ||
        menu_mode_ == kQVMenuModeTabbed)
        return false;
    FreeMenu(true);
    if (UsesListMenu()) {
        if (BuildListMenu()) return true;
        // Building may fail after parts of the menu were made, so they are freed again and the
        // button is left without half a menu.
        FreeMenu(true);
        return false;
    }
    uint32_t item_flags = kQVButtonMenuItemFlags;
    // A disabled button disables all its items, whatever their own marks say.
    if ((flags_ & kQVObjectFlagDisabled) != 0) item_flags |= kQVObjectFlagDisabled;
    // Items of a text with marks are check boxes (the rectangle style less 4), to show them.
    if (AnyLineMarked(GetMenuText())) item_flags &= ~uint32_t(0x4);
    QVButtonMenuBuilder builder(*this, item_flags);
    // Two results need a test: the parser's own, and Failed for the levels that were closed in
    // End.
    if (!QVMenuParse(GetMenuText(), builder, menu_mode_) || builder.Failed()) {
        FreeMenu(true);
        return false;
    }
    return GetMenuStack() != nullptr;
}

// A stack built from text belongs to the button and is deleted; a named one is only let go, since
// it exists apart from this button. While the stack is marked as an open menu nothing is changed,
// not even the handle.
void QVButton::FreeMenu(bool force) {
    QVObject* stack = GetMenuStack();
    bool named = menu_name_ != nullptr && !QVNameIsEmpty(menu_name_);
    if (stack != nullptr && (stack->GetState() & kQVObjectStateMenuOpen) != 0) return;
    // A cascade item's submenu, built for it, stays until the item goes.
    if (stack != nullptr && !named && !force && QVStringIsEmpty(GetMenuText())) return;
    if (stack != nullptr && !named && (force || !QVStringIsEmpty(GetMenuText()))) {
        if (QVDispatcher* dispatcher = QVDispatcherGet()) dispatcher->RemoveMenuStack(stack);
        // The items' keys go; the button's own key stays.
        if (gQVOpenStacks != nullptr && menu_item_kind_ == 0) {
            gQVOpenStacks->RemoveAccelerators(this, nullptr);
            UpdateAccelerator();
        }
        // The owner link is cut before the deletion is scheduled, so that a stack still waiting to
        // go does not lead back to this button.
        stack->SetOwner(nullptr);
        stack->ScheduleDelete(false);
    } else if (stack != nullptr && named && stack->GetType() == kQVObjectKindStack) {
        static_cast<QVStack*>(stack)->RemoveMenuOwner(this);
    }
    QVObjectHandleClear(menu_);
}

// ---- The open menu ------------------------------------------------------------------------

namespace {

using QVLook::kLookMotif;
using QVLook::kLookWindows;
constexpr int32_t kOptionArrowWidth = 12;
// Option menus and combo boxes released this soon after the press that opened them stay open.
constexpr double kStayOpenSeconds = 0.25;

QVStack* AsStack(QVObject* object) {
    return object != nullptr && object->GetType() == kQVObjectKindStack
               ? static_cast<QVStack*>(object)
               : nullptr;
}

bool IsButton(QVObject* object) {
    return object != nullptr && object->GetType() == kQVObjectKindButton;
}

}  // namespace

bool QVButton::HasOpenMenuStack() const {
    QVObject* menu = GetMenuStack();
    return menu != nullptr && menu->GetOpenCount() != 0;
}

// The handle in self is asked again after each step that may run scripts, since a script can
// delete the button; no member may be touched once it is no longer live. A call while the menu is
// open, or while the button or its stack is not, does nothing.
void QVButton::OpenMenu(bool by_press) {
    QVStack* own = StackOfButton(this);
    if (GetOpenCount() == 0 || own == nullptr || (state_ & kQVButtonStateMenuOpen) != 0) return;
    QVHeldObjectHandle self(GetHandle());
    if ((flags_ & kQVObjectFlagTraversalOn) != 0 && (state_ & kQVObjectStateFocused) == 0 &&
        !own->IsMenuStack()) {
        own->FocusObject(this);
        if (!self.IsLive()) return;
    }
    if (!EnsureMenu(false)) return;
    QVStack* menu = AsStack(GetMenuStack());
    if (menu == nullptr) return;
    // The open bit is set before the stack opens, so a second call from a script on the way
    // returns at the top.
    state_ |= uint32_t(kQVButtonStateMenuOpen) | kQVButtonStateArmed;
    UpdateIcon();
    // Only the first button of a chain becomes the current one. Cascades opened from its menu find
    // it set and leave it.
    if (QVButtonGetCurrentMenuButton() == nullptr)
        QVObjectHandleAssignObject(gCurrentMenuButton, this);
    gQVMenuDepth = uint8_t(gQVMenuDepth + 1);
    menu_depth_ = gQVMenuDepth;
    // A cascade that arms by itself opens while a menu above it already has the pointer, so it
    // takes no grab. CloseMenu makes the same test, and the two must agree, or closing a submenu
    // would release the grab of the menu above.
    bool cascade_armed = menu_mode_ == kQVMenuModeCascade && (flags_ & kQVButtonFlagAutoArm) != 0;
    if (by_press && !cascade_armed) {
        if (gQVDisplay != nullptr) gQVDisplay->GrabPointer(own->GetInputWindow());
        if (QVDispatcher* dispatcher = QVDispatcherGet()) dispatcher->SetMenuOwner(this);
    }
    QVRectangle rect = own->StackToScreenRect(rect_);
    if (menu_mode_ == kQVMenuModeOption && gQVLookAndFeel != kLookWindows) {
        // The menu covers the label part: the arrow's room and the label width are left out.
        if (gQVLookAndFeel == kLookMotif) {
            // Take a button 150 wide with a label width of 40. Motif leaves 150 - 24 = 126, then
            // 86 after the label. In the Macintosh look, with a height of 20, it is 130 and then
            // 90, moved 2 to the right.
            if (rect.width > 2 * kOptionArrowWidth)
                rect.width = uint16_t(rect.width - 2 * kOptionArrowWidth);
        } else {
            if (rect.width > rect.height) rect.width = uint16_t(rect.width - rect.height);
            rect.x = int16_t(rect.x + 2);
        }
        // The label width is limited to what is left, so the subtraction below can't go under
        // zero.
        uint16_t label = label_width_ < rect.width ? label_width_ : rect.width;
        rect.x = int16_t(rect.x + label);
        rect.width = uint16_t(rect.width - label);
        menu->PlaceMenuItem(menu_history_, int16_t(rect_.height / 2));
    }
    QVHeldObjectHandle held_menu(menu->GetHandle());
    if (menu->OpenInMode(rect, menu_mode_ != 0 ? menu_mode_ : uint32_t(kQVMenuModePulldown),
                         nullptr, 0, 0) == 0 ||
        !self.IsLive() || !held_menu.IsLive()) {
        // CloseMenu undoes what was done before the failure: the open and armed bits, the grab and
        // the menu depth.
        if (self.IsLive()) CloseMenu(false, true);
        return;
    }
    // The item under the pointer arms at once; from the keyboard the first item has the focus.
    QVPoint at = own->MapPointToStack(menu, QVPoint{mouse_x_, mouse_y_});
    if (QVField* list = GetListMenuField()) {
        // An option list shows its current line.
        uint32_t line = menu_history_;
        if (menu_mode_ == kQVMenuModeOption) list->SetHilitedLines(&line, 1);
    } else if (QVObject* card = menu->GetCurrentCard()) {
        if (!by_press)
            static_cast<void>(card->FocusNext(true));
        else
            static_cast<void>(card->MouseMove(at.x, at.y));
    }
    if (!self.IsLive()) return;
    // MenuMouseUp measures from this point whether the pointer moved far enough for a popup's
    // release to count as a choice.
    menu_press_point_ = QVMousePosition();
    if (GetOpenCount() != 0) RedrawAll();
}

void QVButton::CloseMenu(bool from_choice, bool disarm) {
    // This is another bit than kQVButtonStateMenuOpen, which stands for the menu this button
    // opened; the base class deals with it.
    if ((state_ & kQVObjectStateMenuOpen) != 0) return QVButtonBase::CloseMenu(from_choice, disarm);
    if ((state_ & kQVButtonStateMenuOpen) == 0) return;
    QVHeldObjectHandle self(GetHandle());
    bool cascade_armed = menu_mode_ == kQVMenuModeCascade && (flags_ & kQVButtonFlagAutoArm) != 0;
    if (!cascade_armed) {
        if (gQVDisplay != nullptr) gQVDisplay->UngrabPointer();
        if (QVDispatcher* dispatcher = QVDispatcherGet()) dispatcher->ClearMenuOwner();
    }
    if (disarm) {
        state_ &= ~kQVButtonStateArmed;
        hover_ = false;
        UpdateIcon();
    }
    // The bit goes before the stack closes, so a call that comes back here from closing finds
    // nothing left to do. The depth is lowered only above zero, as the 8-bit count would wrap to
    // 255.
    state_ &= ~(uint32_t(kQVButtonStateMenuOpen) | kQVButtonStateKeptOpen);
    if (gQVMenuDepth > 0) gQVMenuDepth = uint8_t(gQVMenuDepth - 1);
    // A menu closed from the keyboard or by a script no longer makes its button current.
    ForgetAsCurrentMenuButton();
    if (QVStack* menu = AsStack(GetMenuStack())) {
        QVHeldObjectHandle held(menu->GetHandle());
        QVObject* card = menu->GetCurrentCard();
        // MenuMouseUp clears the pressed bit before it takes a choice, so choices by mouse pass
        // here as well as those by key.
        if (from_choice && (state_ & kQVControlStatePressed) == 0 && card != nullptr)
            card->KeyFocusOut();
        // A cascade opened from this menu closes first.
        if (card != nullptr && held.IsLive())
            QVRingListEach(menu->GetControls(), [&](QVControl* control) {
                if (IsButton(control) && (control->GetState() & kQVButtonStateMenuOpen) != 0)
                    static_cast<QVButton*>(control)->CloseMenu(false, true);
                return true;
            });
        // Closing the cascades can run scripts that delete this stack, hence the second test of
        // its handle.
        if (held.IsLive() && menu->GetOpenCount() != 0) menu->Close();
    }
    if (self.IsLive() && GetOpenCount() != 0) RedrawAll();
}

// An observer that takes the pick keeps it from the scripts. The status is then normal, so
// SendMenuPick sends no mouseUp after it. A previous pick that is not null goes along as a second
// value.
uint32_t QVButton::NotifyMenuPick(QVStringRef pick, QVStringRef previous) {
    if (pick_observer_ != nullptr && pick_observer_->MenuPicked(*this, pick, previous))
        return kQVExecStatusNormal;
    if (previous != nullptr) return SendMessageWithTwoValues(gQVNameMenuPick, pick, previous);
    return SendMessageWithValue(gQVNameMenuPick, pick);
}

// An item without a menu of its own text or name reports to the button at the top of its chain.
// Any other button sends the pick itself, followed by mouseUp when no handler took the pick or one
// passed it on.
bool QVButton::SendMenuPick(QVStringRef pick) {
    bool own_menu =
        !QVStringIsEmpty(GetMenuText()) || (menu_name_ != nullptr && !QVNameIsEmpty(menu_name_));
    if (menu_item_kind_ != 0 && !own_menu) {
        // The path grows upwards through the buttons that own the stacks on the way.
        QVAutoStringRef path;
        if (!QVStringMutableCopy(pick, path.Out())) return false;
        QVButton* top = this;
        // A pick "Red" in the submenu of item "Color", opened from button "Format", starts as
        // "Red" at "Color". One step makes it "Color|Red" and reaches "Format", whose stack has no
        // button as owner, and the climb ends. The limit on steps also ends it if owners form a
        // loop.
        for (uint32_t depth = 0; depth < kLevels + 1; ++depth) {
            QVStack* stack = StackOfButton(top);
            QVObject* owner = stack != nullptr ? stack->GetOwner() : nullptr;
            if (!IsButton(owner)) break;
            QVAutoStringRef label;
            if (top->names_for_picks_ && !QVNameIsEmpty(top->GetName())) {
                if (!QVStringCopy(QVNameGetString(top->GetName()), label.Out())) return false;
            } else if (!top->GetLabel(label.Out())) {
                return false;
            }
            if (!QVStringPrepend(path, QVSTR("|")) || !QVStringPrepend(path, label)) return false;
            top = static_cast<QVButton*>(owner);
            // The bit tells each button passed on the way that the choice is already reported, so
            // its MenuMouseUp just closes the menu and sends no pick of its own.
            top->state_ |= kQVButtonStateCascadeReport;
        }
        if (top == this) return true;
        if (top->pick_observer_ != nullptr && top->pick_observer_->MenuPicked(*top, path, nullptr))
            return true;
        // The message is queued and not sent at once, so the result tells whether queuing worked
        // and nothing about a handler. Without a display there is nothing to queue, which counts
        // as success.
        return gQVDisplay == nullptr ||
               gQVDisplay->QueueMessage(top, gQVNameMenuPick, path, nullptr);
    }
    QVHeldObjectHandle self(GetHandle());
    uint32_t status = NotifyMenuPick(pick, nullptr);
    if (self.IsLive() && (status == kQVExecStatusPass || status == kQVExecStatusNotHandled))
        SendMessageWithNumber(gQVNameMouseUp, menu_mouse_button_);
    return true;
}

bool QVButton::TakeMenuChoice(QVStringRef pick, uint16_t number, uint16_t mouse_button) {
    QVHeldObjectHandle self(GetHandle());
    // An empty pick means the menu was left without a choice: the button gets mouseRelease, and
    // history and label stay as they are.
    if (QVStringIsEmpty(pick)) {
        SendMessageWithNumber(gQVNameMouseRelease, mouse_button);
        if (self.IsLive()) CloseMenu(false, true);
        return true;
    }
    CloseMenu(true, true);
    if (!self.IsLive()) return true;
    // Number 0 stands for a choice whose line isn't known, as with a mnemonic, and leaves the
    // history alone.
    if (number != 0 && number != menu_history_) {
        menu_history_ = number;
        SignalChanged(482);
    }
    if (menu_mode_ == kQVMenuModeOption || menu_mode_ == kQVMenuModeComboBox) SetLabel(pick);
    return SendMenuPick(pick);
}

bool QVButton::MenuMouseDown(uint16_t button) {
    QVStack* menu = AsStack(GetMenuStack());
    // A press of another mouse button is swallowed without effect. A menu_mouse_button_ of 0 lets
    // any button work the menu.
    if (menu == nullptr || (menu_mouse_button_ != 0 && button != menu_mouse_button_)) return true;
    state_ |= kQVControlStatePressed;
    int32_t right = int32_t(rect_.x) + int32_t(rect_.width);
    if ((state_ & kQVButtonStateListScrolls) != 0 && GetListMenuField() != nullptr &&
        mouse_x_ < right && mouse_x_ >= right - int32_t(gQVScrollbarWidth)) {
        // The list's scroll bar runs along the right edge: the menu stack takes the press.
        state_ |= kQVButtonStatePressInMenu;
        if (QVObject* card = menu->GetCurrentCard()) static_cast<void>(card->MouseDown(button));
        return true;
    }
    // The press counts as a move over the menu, which loses the keyboard focus.
    if (QVObject* card = menu->GetCurrentCard()) card->KeyFocusOut();
    return MenuMouseMove(mouse_x_, mouse_y_);
}

// Finds the open item of this menu whose submenu, or one further down, holds the point. The point
// comes in coordinates of this button's stack; r_at gives it in those of the menu, which is the
// found item's own stack. The result can thus be passed straight to the item's methods, as the
// recursion below does. Use r_at only when the result is not null.
QVButton* QVButton::GetOpenCascade(int16_t x, int16_t y, QVPoint& r_at) const {
    QVStack* own = StackOfButton(const_cast<QVButton*>(this));
    QVStack* menu = AsStack(GetMenuStack());
    if (own == nullptr || menu == nullptr) return nullptr;
    QVButton* cascade = nullptr;
    QVRingListEach(menu->GetControls(), [&](QVControl* control) {
        if (IsButton(control) && (control->GetState() & kQVButtonStateMenuOpen) != 0)
            cascade = static_cast<QVButton*>(control);
        // Returning false ends the walk at the first open item.
        return cascade == nullptr;
    });
    QVStack* submenu = cascade != nullptr ? AsStack(cascade->GetMenuStack()) : nullptr;
    if (submenu == nullptr || submenu->GetOpenCount() == 0) return nullptr;
    // Inside the submenu, or inside a submenu of its own.
    r_at = own->MapPointToStack(menu, QVPoint{x, y});
    QVPoint inside = own->MapPointToStack(submenu, QVPoint{x, y});
    QVRectangle area = submenu->GetRect();
    QVPoint deeper;
    if ((inside.x >= 0 && inside.y >= 0 && inside.x < area.width && inside.y < area.height) ||
        cascade->GetOpenCascade(r_at.x, r_at.y, deeper) != nullptr)
        return cascade;
    return nullptr;
}

bool QVButton::MenuMouseMove(int16_t x, int16_t y) {
    // The position is stored before anything else, as TrackListMenu, the hit tests and MenuMouseUp
    // read it from the members.
    mouse_x_ = x;
    mouse_y_ = y;
    QVStack* own = StackOfButton(this);
    QVStack* menu = AsStack(GetMenuStack());
    bool taken = false;
    QVPoint in_menu;
    // A submenu under the pointer tracks it through the item that opened it.
    if (QVButton* cascade = GetOpenCascade(x, y, in_menu))
        return cascade->MenuMouseMove(in_menu.x, in_menu.y);
    if (menu_mode_ == kQVMenuModeCascade && (flags_ & kQVButtonFlagAutoArm) != 0 &&
        !QVButtonBase::HitTest(QVRectangle{x, y, 1, 1})) {
        QVRectangle area = menu != nullptr ? menu->GetRect() : QVRectangle{};
        // If either stack is gone, the point -1, -1 fails the test below and counts as outside.
        QVPoint inside = own != nullptr && menu != nullptr
                             ? own->MapPointToStack(menu, QVPoint{x, y})
                             : QVPoint{-1, -1};
        if (inside.x < 0 || inside.y < 0 || inside.x >= area.width || inside.y >= area.height) {
            // Neither on the item nor on its submenu: the submenu closes, the item disarms.
            CloseMenu(false, true);
            state_ &= ~kQVControlStatePressed;
            if (GetOpenCount() != 0) RedrawAll();
            return false;
        }
    }
    // The open item is noted before the card sees the move, because the move may open another item
    // or run a script that deletes this one. It gets the pointer afterwards only if it still lives
    // and its submenu is still open.
    QVButton* open_item = nullptr;
    if (own != nullptr && menu != nullptr) {
        QVRingListEach(menu->GetControls(), [&](QVControl* control) {
            if (IsButton(control) && (control->GetState() & kQVButtonStateMenuOpen) != 0)
                open_item = static_cast<QVButton*>(control);
            return open_item == nullptr;
        });
        QVHeldObjectHandle held(open_item != nullptr ? open_item->GetHandle() : nullptr);
        QVPoint at = own->MapPointToStack(menu, QVPoint{x, y});
        if (QVObject* card = menu->GetCurrentCard()) taken = card->MouseMove(at.x, at.y);
        if (QVField* list = GetListMenuField()) TrackListMenu(*list, at);
        // Off the menu the card tells no item: the open submenu's item still sees the pointer.
        if (!taken && open_item != nullptr && held.IsLive() &&
            (open_item->GetState() & kQVButtonStateMenuOpen) != 0)
            static_cast<void>(open_item->MenuMouseMove(at.x, at.y));
    }
    QVHeldObjectHandle self(GetHandle());
    // When the menu has moved to another pulldown this one is closed already, so it sends no
    // mouseMove.
    if (!taken && menu_mode_ == kQVMenuModePulldown && SwitchPulldownAt(x, y)) return true;
    if (self.IsLive()) SendMessageWithTwoNumbers(gQVNameMouseMove, x, y);
    return true;
}

std::vector<QVButton*> QVButton::PulldownsBeside() {
    // The buttons of this one's group, else of its card, in layer order.
    std::vector<QVControl*> beside;
    QVObject* owner = GetOwner();
    if (owner != nullptr && owner->GetType() == kQVObjectKindGroup) {
        QVRingListEach(static_cast<QVGroup*>(owner)->GetControls(), [&](QVControl* control) {
            beside.push_back(control);
            return true;
        });
    } else if (QVCard* card = CardOfButton()) {
        QVObjectPointer* head = card->GetObjectPointers();
        // The pointers form a ring, so the walk ends when it is back at the head. A pointer
        // without a control is left out.
        for (QVObjectPointer* at = head; at != nullptr;) {
            if (QVControl* control = at->Get()) beside.push_back(control);
            at = at->Next();
            if (at == head) break;
        }
    }
    std::vector<QVButton*> pulldowns;
    for (QVControl* control : beside) {
        if (!IsButton(control)) continue;
        auto other = static_cast<QVButton*>(control);
        uint32_t flags = other->GetFlags();
        // This button is in the result even if it fails the tests the others must pass:
        // MenuKeyDown looks for its place in the row to find the neighbours.
        if (other == this ||
            (other->GetOwner() == owner && other->menu_mode_ == kQVMenuModePulldown &&
             (flags & kQVButtonFlagStyle) == kQVButtonStyleMenu &&
             (flags & kQVObjectFlagVisible) != 0 && (flags & kQVObjectFlagDisabled) == 0 &&
             other->menu_mouse_button_ == menu_mouse_button_))
            pulldowns.push_back(other);
    }
    return pulldowns;
}

bool QVButton::MoveMenuTo(QVButton* other, bool by_press) {
    // The other menu is made ready before this one closes. If the other button has none, the
    // result is false and this menu stays open.
    if (other == nullptr || other == this || !other->EnsureMenu(false)) return false;
    QVHeldObjectHandle held(other->GetHandle());
    CloseMenu(false, true);
    state_ &= ~kQVControlStatePressed;
    // From here on this menu is closed, so the answer is true even if the other button is gone.
    if (!held.IsLive()) return true;
    if (by_press) other->state_ |= kQVControlStatePressed;
    // The other button gets mouseDown as if it had been pressed itself. Its handler may delete it,
    // so the handle is tested again before the menu opens.
    other->SendMessageWithNumber(gQVNameMouseDown, menu_mouse_button_);
    if (!held.IsLive()) return true;
    other->menu_press_time_ = QVSystemGetCurrentTime();
    other->OpenMenu(by_press);
    return true;
}

bool QVButton::SwitchPulldownAt(int16_t x, int16_t y) {
    std::vector<QVButton*> pulldowns = PulldownsBeside();
    QVButton* found = nullptr;
    // Searched from the last, the one drawn on top.
    for (auto at = pulldowns.rbegin(); at != pulldowns.rend() && found == nullptr; ++at)
        if (*at != this && (*at)->QVButtonBase::HitTest(QVRectangle{x, y, 1, 1})) found = *at;
    if (found == nullptr) return false;
    // The position can be copied as it is, since the buttons beside this one lie on the same stack
    // and share its coordinates.
    found->mouse_x_ = x;
    found->mouse_y_ = y;
    return MoveMenuTo(found, true);
}

bool QVButton::MenuMouseUp(uint16_t button) {
    state_ &= ~kQVControlStatePressed;
    QVStack* menu = AsStack(GetMenuStack());
    if (menu == nullptr) return true;
    QVHeldObjectHandle self(GetHandle());
    if ((state_ & kQVButtonStatePressInMenu) != 0) {
        // The release goes where the press went; the menu stays open.
        state_ &= ~kQVButtonStatePressInMenu;
        if (QVObject* card = menu->GetCurrentCard())
            static_cast<void>(card->MouseUp(button, false));
        return true;
    }
    QVPoint in_menu;
    if (QVButton* cascade = GetOpenCascade(mouse_x_, mouse_y_, in_menu)) {
        // The submenu's item is chosen and reported to the top; this menu just closes.
        if (!cascade->MenuMouseUp(button)) return false;
        if (self.IsLive()) CloseMenu(true, true);
        if (self.IsLive()) state_ &= ~kQVButtonStateCascadeReport;
        return true;
    }
    double held = QVSystemGetCurrentTime() - menu_press_time_;
    // A quick click, released 0.1 seconds after the press, leaves the menu open for a second click
    // to choose; after 0.4 seconds the release counts as the choice.
    if ((menu_mode_ == kQVMenuModeOption || menu_mode_ == kQVMenuModeComboBox) &&
        held < kStayOpenSeconds)
        return true;
    bool inside = QVButtonBase::HitTest(QVRectangle{mouse_x_, mouse_y_, 1, 1});
    if (menu_mode_ == kQVMenuModePulldown && inside) {
        // The first release on the button itself keeps the pulldown open, and the kept-open bit
        // records that. The next release there closes it and sends mouseUp.
        if ((state_ & kQVButtonStateKeptOpen) == 0) {
            state_ |= kQVButtonStateKeptOpen;
            return true;
        }
        CloseMenu(false, true);
        SetVisited(true);
        if (self.IsLive()) SendMessageWithNumber(gQVNameMouseUp, button);
        return true;
    }
    if (menu_mode_ == kQVMenuModePopup) {
        QVPoint at = QVMousePosition();
        int32_t dx = at.x - menu_press_point_.x, dy = at.y - menu_press_point_.y;
        // With a drag delta of 4, a release 3 across and 2 down from the opening point leaves the
        // popup open, while one 5 across goes on to the choice. Both distances must be below the
        // delta.
        if ((dx < 0 ? -dx : dx) < gQVDragDelta && (dy < 0 ? -dy : dy) < gQVDragDelta) return true;
    }
    QVAutoStringRef pick;
    uint16_t number = 0;
    bool chosen = true;
    if (GetListMenuField() != nullptr) {
        // Over the list its hilited line is chosen; anywhere else nothing is.
        QVStack* own = StackOfButton(this);
        QVPoint at = own != nullptr ? own->MapPointToStack(menu, QVPoint{mouse_x_, mouse_y_})
                                    : QVPoint{-1, -1};
        QVRectangle area = GetListMenuField()->GetRect();
        bool over = at.x >= area.x && at.y >= area.y && at.x < area.x + int32_t(area.width) &&
                    at.y < area.y + int32_t(area.height);
        chosen =
            over ? ListMenuChoice(pick.Out(), number) : QVStringCopy(kQVEmptyString, pick.Out());
    } else {
        // The old value is put back rather than false, so that a release handled inside another
        // one does not end the outer one's state.
        bool releasing = gQVMenuReleasing;
        gQVMenuReleasing = true;
        chosen = menu->MenuMouseUp(button, pick.Out(), number);
        gQVMenuReleasing = releasing;
    }
    if (!chosen) return false;
    if (!self.IsLive()) return true;
    // The item has sent its pick to the top already, so taking a choice here too would report it
    // twice.
    if ((state_ & kQVButtonStateCascadeReport) != 0) {
        CloseMenu(true, true);
    } else if (!TakeMenuChoice(pick, number, button)) {
        return false;
    }
    if (!self.IsLive()) return true;
    state_ &= ~kQVButtonStateCascadeReport;
    ForgetAsCurrentMenuButton();
    if (GetOpenCount() != 0) RedrawAll();
    return true;
}

bool QVButton::MenuKeyDown(QVStringRef text, uint32_t key) {
    constexpr uint32_t kSpace = 0x20, kReturn = 0xFF0D, kEnter = 0xFF8D, kEscape = 0xFF1B;
    QVStack* menu = AsStack(GetMenuStack());
    if (menu == nullptr) return false;
    QVHeldObjectHandle self(GetHandle());
    if (key == kEscape) {
        CloseMenu(false, true);
        return true;
    }
    constexpr uint32_t kUpKey = 0xFF52, kDownKey = 0xFF54;
    if (QVField* list = GetListMenuField()) {
        // The list keys move its hilite; space, Return and Enter choose the hilited line.
        if (key == kUpKey || key == kDownKey) {
            std::vector<uint32_t> hilited = list->GetHilitedLines();
            uint32_t line = hilited.empty() ? 0 : hilited[0];
            uint32_t count = CountMenuLines();
            line = key == kDownKey ? (line < count ? line + 1 : count) : (line > 1 ? line - 1 : 1);
            list->SetHilitedLines(&line, 1);
            return true;
        }
        if (key != kSpace && key != kReturn && key != kEnter) return false;
        QVAutoStringRef pick;
        uint16_t number = 0;
        if (!ListMenuChoice(pick.Out(), number)) return true;
        if (QVStringIsEmpty(pick)) {
            SendMessageWithNumber(gQVNameMouseRelease, menu_mouse_button_);
            if (self.IsLive()) CloseMenu(false, true);
            return true;
        }
        static_cast<void>(TakeMenuChoice(pick, number, menu_mouse_button_));
        return true;
    }
    if (key == kSpace || key == kReturn || key == kEnter) {
        QVAutoStringRef pick;
        uint16_t number = 0;
        if (!menu->MenuKeyDown(text, key, pick.Out(), number)) return true;
        if (!self.IsLive()) return true;
        if (QVStringIsEmpty(pick)) {
            SendMessageWithNumber(gQVNameMouseRelease, menu_mouse_button_);
            if (self.IsLive()) CloseMenu(false, true);
            return true;
        }
        static_cast<void>(TakeMenuChoice(pick, number, menu_mouse_button_));
        return true;
    }
    constexpr uint32_t kLeft = 0xFF51, kUp = 0xFF52, kRight = 0xFF53, kDown = 0xFF54;
    QVObject* card = menu->GetCurrentCard();
    if (card == nullptr) return false;
    QVHeldObjectHandle held_card(card->GetHandle());
    // The card sees the key first, and through it an open submenu; only a key it leaves unused
    // works this menu.
    if (card->KeyDown(text, key)) return true;
    if (!self.IsLive() || !held_card.IsLive()) return true;
    if (key == kLeft || key == kRight) {
        if (menu_mode_ == kQVMenuModeCascade) {
            CloseMenu(false, true);
            // Left closes just the submenu and stops there. Right closes it too but counts as
            // unused, so the menu above can handle the key and move to the next pulldown.
            return key == kLeft;
        }
        if (menu_mode_ != kQVMenuModePulldown) return false;
        // The previous or the next pulldown of the bar, around the ends.
        std::vector<QVButton*> pulldowns = PulldownsBeside();
        size_t count = pulldowns.size(), at = 0;
        while (at < count && pulldowns[at] != this)
            ++at;
        if (count < 2 || at == count) return false;
        // Of three pulldowns, Left from the first gives (0 + 3 - 1) % 3 = 2, the last, and Right
        // from the last gives 0. Adding the count before taking 1 off keeps the unsigned index
        // from wrapping.
        size_t next = key == kRight ? (at + 1) % count : (at + count - 1) % count;
        return MoveMenuTo(pulldowns[next], false);
    }
    if (key == kUp || key == kDown) {
        static_cast<void>(key == kDown ? card->FocusNext(false) : card->FocusPrevious(false));
        return true;
    }
    // A mnemonic of an item closes the menu and reports the item; an item of a named menu
    // stack is activated instead. With alt a menu button's mnemonic opens that menu.
    if (QVStringIsEmpty(text)) return false;
    uint32_t character = QVKeyCodeToLower(QVStringGetCharAtIndex(text, 0));
    if ((gQVModifierState & kQVMenuModifierAlt) != 0 && gQVOpenStacks != nullptr) {
        QVObject* other = gQVOpenStacks->FindMenuMnemonic(int32_t(character));
        if (IsButton(other) && other != this) {
            auto target = static_cast<QVButton*>(other);
            // A menu button worked by another mouse button is passed over, and the character is
            // then looked up among this menu's own items.
            if (target->menu_mouse_button_ == menu_mouse_button_) return MoveMenuTo(target, false);
        }
    }
    QVObject* item = menu->FindMnemonicButton(character);
    if (!IsButton(item)) return false;
    auto chosen = static_cast<QVButton*>(item);
    QVHeldObjectHandle held_item(chosen->GetHandle());
    if (menu_name_ != nullptr && !QVNameIsEmpty(menu_name_)) {
        CloseMenu(false, true);
        // Closing the menu can run scripts that delete the item, so its handle is tested before
        // the item is activated.
        if (held_item.IsLive()) static_cast<void>(chosen->Activate(text));
        return true;
    }
    QVAutoStringRef pick;
    // The choice follows the same rule as in SendMenuPick: the name if the menu reports names and
    // the item has one, else the label.
    bool made = chosen->names_for_picks_ && !QVNameIsEmpty(chosen->GetName())
                    ? QVStringCopy(QVNameGetString(chosen->GetName()), pick.Out())
                    : chosen->GetLabel(pick.Out());
    if (!made) return true;
    static_cast<void>(TakeMenuChoice(pick, 0, menu_mouse_button_));
    return true;
}
