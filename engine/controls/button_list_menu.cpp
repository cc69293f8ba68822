// The list menus of combo boxes and of option menus in the Windows 95 look, and the entry field
// a combo box edits its label in.
#include <new>
#include <vector>

#include "engine/controls/button.h"
#include "engine/controls/menu_text.h"
#include "engine/controls/theme/theme.h"
#include "engine/objects/dispatcher.h"
#include "engine/objects/globals.h"
#include "engine/objects/input_state.h"
#include "engine/objects/look.h"
#include "engine/objects/templates.h"
#include "engine/script/object_handle.h"
#include "engine/stacks/stack.h"
#include "engine/text/field.h"
#include "foundation/auto_ref.h"
#include "foundation/string.h"

namespace {

using QVLook::kLookMacintosh;
using QVLook::kLookMotif;
using QVLook::kLookWindows;
constexpr int32_t kWholeText = 0x7FFFFFFF;

QVStack* MenuStackOf(QVObject* object) {
    return object != nullptr && object->GetType() == kQVObjectKindStack
               ? static_cast<QVStack*>(object)
               : nullptr;
}

// The handle's reference is given back before the stack is returned, so the pointer is borrowed:
// it is good for use at once, not for keeping.
QVStack* OwnStackOf(QVObject* object) {
    QVObjectHandle* handle = object->GetStackHandle();
    QVObject* stack = handle != nullptr ? handle->Get() : nullptr;
    if (handle != nullptr) handle->Release();
    return MenuStackOf(stack);
}

// The left and top edges count as inside, the right and bottom ones do not: x 10 with width 5
// takes 10 to 14, and an empty rectangle takes no point. The sums are made in 32 bits, so a
// rectangle near the coordinate limit does not wrap.
bool Inside(const QVRectangle& rect, QVPoint at) {
    return at.x >= rect.x && at.y >= rect.y && at.x < int32_t(rect.x) + int32_t(rect.width) &&
           at.y < int32_t(rect.y) + int32_t(rect.height);
}

}  // namespace

bool QVButton::UsesListMenu() const {
    return menu_mode_ == kQVMenuModeComboBox ||
           (menu_mode_ == kQVMenuModeOption && gQVLookAndFeel == kLookWindows);
}

// A menu counts as a list menu when the first control of its stack is a field. Null therefore
// means either no menu or a menu of item buttons, and callers use the result to tell the two kinds
// apart.
QVField* QVButton::GetListMenuField() const {
    QVStack* menu = MenuStackOf(GetMenuStack());
    QVControl* first = menu != nullptr ? menu->GetControls() : nullptr;
    return first != nullptr && first->GetType() == kQVObjectKindField ? static_cast<QVField*>(first)
                                                                      : nullptr;
}

bool QVButton::BuildListMenu() {
    auto list = new (std::nothrow) QVField;
    if (list == nullptr) return false;
    uint16_t line = GetEffectiveTextHeight();
    uint32_t lines = CountMenuLines();
    bool scrolls = lines > menu_lines_;
    SetStateFlags(scrolls, kQVButtonStateListScrolls);
    // Three lines of 14 with room for five give 3 * 14 + 4 = 46; twenty lines give 5 * 14 + 4 = 74
    // and a list that scrolls. The limit below keeps the height within a signed 16-bit coordinate.
    int32_t height = int32_t(scrolls ? menu_lines_ : lines) * line + 4;
    if (height > 0x7FFF) height = 0x7FFF;
    int32_t inset = gQVLookAndFeel == kLookMotif ? 2 : 1;
    int32_t width = rect_.width;
    list->SetupAsMenuList(GetMenuText(), line, scrolls);
    list->SetRect(QVRectangle{int16_t(inset), int16_t(inset),
                              uint16_t(width > 2 * inset ? width - 2 * inset : 0),
                              uint16_t(height > 2 * inset ? height - 2 * inset : 0)});
    QVStack* stack = nullptr;
    if (!QVStackCreate(stack)) {
        // No stack has taken the list yet, so it must be deleted here.
        delete list;
        return false;
    }
    QVControl* ring = nullptr;
    QVRingListAppend<QVControl>(list, ring);
    stack->SetOwner(this);
    stack->SetupAsMenu(ring, uint16_t(width), uint16_t(height));
    if (QVDispatcher* dispatcher = QVDispatcherGet()) dispatcher->AppendMenuStack(stack);
    QVObjectHandleAssignObject(menu_, stack);
    return GetMenuStack() != nullptr;
}

void QVButton::TrackListMenu(QVField& list, QVPoint at) {
    // The list, an armed one, hilites the line under the pointer itself.
    const int32_t line_height = GetEffectiveTextHeight();
    if (CountMenuLines() == 0 || line_height == 0 || Inside(list.GetRect(), at)) return;
    // A press held beside the list scrolls it a line a move: up above the button's bottom.
    if ((state_ & kQVControlStatePressed) != 0 && (state_ & kQVButtonStateListScrolls) != 0) {
        // The button's bottom is compared with mouse_y_ and not with the point passed in, because
        // that point is in the menu stack's coordinates and rect_ is in those of the button's own
        // stack.
        int32_t bottom = int32_t(rect_.y) + int32_t(rect_.height);
        static_cast<void>(
            list.ScrollVertically(mouse_y_ < bottom ? -line_height : line_height, true));
    }
}

// No hilited line, or one that can't be copied, is no failure: the pick comes back empty with
// number 0, which the callers take as a menu left without a choice. The result is false only if
// copying the empty string fails.
bool QVButton::ListMenuChoice(QVStringRef& r_pick, uint16_t& r_number) const {
    QVField* list = GetListMenuField();
    std::vector<uint32_t> hilited =
        list != nullptr ? list->GetHilitedLines() : std::vector<uint32_t>{};
    if (hilited.empty() || !CopyMenuLine(hilited[0], r_pick)) {
        r_number = 0;
        return QVStringCopy(kQVEmptyString, r_pick);
    }
    r_number = uint16_t(hilited[0]);
    return true;
}

// ---- The entry field of a combo box ---------------------------------------------------------

void QVButton::MakeEntryField() {
    if (entry_ != nullptr || menu_mode_ != kQVMenuModeComboBox) return;
    // A copy of the template field, so that scripts can give entry fields their looks.
    QVObject* model = QVTemplateGet(kQVTemplateField);
    auto field = model != nullptr && model->GetType() == kQVObjectKindField
                     ? new (std::nothrow) QVField(*static_cast<QVField*>(model))
                     : new (std::nothrow) QVField;
    // Without memory the combo box has no entry field.
    if (field == nullptr) return;
    // The member is set before the field is placed, as PlaceEntryField does nothing while entry_
    // is null.
    entry_ = field;
    entry_->SetupAsComboEntry(*this, GetOwnLabel());
    if (GetOpenCount() != 0) entry_->Open();
    PlaceEntryField();
}

// The order matters. The edited text is taken while entry_ still leads to the field, then the
// member is cleared so that nothing reached from Close finds a field about to go. Close is
// repeated until the open count is zero, and only then is the field deleted.
void QVButton::DeleteEntryField() {
    if (entry_ == nullptr) return;
    TakeLabelFromEntry();
    QVField* field = entry_;
    entry_ = nullptr;
    while (field->GetOpenCount() != 0)
        field->Close();
    delete field;
}

void QVButton::PlaceEntryField() {
    if (entry_ == nullptr) return;
    if (gQVTheme != nullptr && gQVTheme->IsWidgetSupported(kQVThemeTypeComboBox)) {
        // The theme's text area, centred in the button's height.
        QVThemeDrawInfo info = {};
        FillThemeInfo(info);
        info.type = kQVThemeTypeComboText;
        info.part = kQVThemePartComboText;
        QVRectangle area = {rect_.x, rect_.y, 0, 0};
        gQVTheme->GetWidgetRect(info, kQVThemeRectContent, rect_, area);
        area.y = int16_t(rect_.y + (int32_t(rect_.height) - int32_t(area.height)) / 2);
        entry_->SetRect(area);
        return;
    }
    // The field fills the button within its border, less the arrow's square at the right.
    int32_t border = GetBorderWidth();
    // A button of 120 by 24 with a border of 2 gives a field 20 high and 120 - 4 - 24 = 92 wide,
    // or 87 in the Macintosh look. A button too small for this gets an empty field, not a negative
    // size wrapped to a huge one.
    int32_t height = int32_t(rect_.height) - 2 * border;
    int32_t width = int32_t(rect_.width) - 2 * border - int32_t(rect_.height);
    if (gQVLookAndFeel == kLookMacintosh) width -= 5;
    entry_->SetRect(QVRectangle{int16_t(rect_.x + border), int16_t(rect_.y + border),
                                uint16_t(width > 0 ? width : 0),
                                uint16_t(height > 0 ? height : 0)});
}

void QVButton::TakeLabelFromEntry() {
    if (entry_ == nullptr) return;
    QVAutoStringRef text;
    if (!entry_->GetTextOfRange(0, 0, kWholeText, text.Out())) return;
    if (QVStringIsEqualTo(GetOwnLabel(), text, kQVStringCompareExact)) return;
    // Emptiness is read before Take moves the string's reference into label_, after which text no
    // longer holds it.
    bool empty = QVStringIsEmpty(text);
    if (label_ != nullptr) QVValueRelease(label_);
    label_ = text.Take();
    SetFlags(!empty, kQVButtonFlagHasLabel);
}

// Needs an entry field: entry_ is used without a test for null. The key counts as handled whatever
// the field answers.
bool QVButton::EntryKeyDown(QVStringRef text, uint32_t key) {
    // The field edits only while it holds the text selection, which the button's focus gives.
    const QVObject* active = gQVActiveField != nullptr ? gQVActiveField->Get() : nullptr;
    if (active != entry_ && (entry_->GetState() & kQVObjectStateFocused) != 0) {
        int32_t start = 0, end = 0;
        entry_->GetSelectedRange(start, end);
        // Selecting the range the field already has changes no text; it makes the field the active
        // one before the key arrives.
        entry_->SelectRange(start, end);
    }
    static_cast<void>(entry_->KeyDown(text, key));
    return true;
}

bool QVButton::GetSelectedText(QVStringRef& r_text) const {
    if (entry_ != nullptr) return entry_->GetTextOfRange(0, 0, kWholeText, r_text);
    return CopyMenuLine(menu_history_, r_text);
}

bool QVButton::DoubleDown(uint16_t button) {
    if (GetEffectiveTool() == kQVToolBrowse) {
        QVStack* menu = MenuStackOf(GetMenuStack());
        QVStack* own = OwnStackOf(this);
        if ((state_ & kQVButtonStateMenuOpen) != 0 && menu != nullptr && own != nullptr) {
            // The pointer is mapped into the menu's coordinates, so the area tested starts at 0,
            // 0. With the menu open, a press outside it goes to the base class and not to the
            // entry field.
            QVPoint at = own->MapPointToStack(menu, QVPoint{mouse_x_, mouse_y_});
            QVRectangle area = menu->GetRect();
            QVObject* card = menu->GetCurrentCard();
            if (card != nullptr && Inside(QVRectangle{0, 0, area.width, area.height}, at)) {
                state_ |= kQVButtonStatePressInMenu;
                static_cast<void>(card->DoubleDown(button));
                return true;
            }
        } else if (entry_ != nullptr && Inside(entry_->GetRect(), QVPoint{mouse_x_, mouse_y_})) {
            state_ |= kQVButtonStatePressInMenu;
            static_cast<void>(entry_->DoubleDown(button));
            return true;
        }
    }
    return QVButtonBase::DoubleDown(button);
}

// DoubleDown leaves the press-in-menu bit when it passes a press on. The bit is cleared first
// here, and the release goes to the open menu's card or, with no menu open, to the entry field.
bool QVButton::DoubleUp(uint16_t button) {
    if ((state_ & kQVButtonStatePressInMenu) == 0) return QVButtonBase::DoubleUp(button);
    state_ &= ~kQVButtonStatePressInMenu;
    QVStack* menu = MenuStackOf(GetMenuStack());
    if ((state_ & kQVButtonStateMenuOpen) != 0 && menu != nullptr) {
        if (QVObject* card = menu->GetCurrentCard()) static_cast<void>(card->DoubleUp(button));
    } else if (entry_ != nullptr) {
        static_cast<void>(entry_->DoubleUp(button));
    }
    return true;
}
