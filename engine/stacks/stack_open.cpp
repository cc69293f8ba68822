// Opening and closing stacks, going from card to card, the window record and the title.
#include <cstdio>

#include "engine/exec/engine_settings.h"
#include "engine/images/image.h"
#include "engine/objects/card.h"
#include "engine/objects/control.h"
#include "engine/objects/dispatcher.h"
#include "engine/objects/execution_globals.h"
#include "engine/objects/field_base.h"
#include "engine/objects/globals.h"
#include "engine/objects/message_path.h"
#include "engine/objects/screen_lock.h"
#include "engine/objects/visual_effects.h"
#include "engine/platform/display.h"
#include "engine/platform/io_handle.h"
#include "engine/script/error_list.h"
#include "engine/script/exec_context.h"
#include "engine/script/layer_calls.h"
#include "engine/script/static_names.h"
#include "engine/stacks/stack.h"
#include "engine/stacks/stack_list.h"
#include "foundation/auto_ref.h"
#include "foundation/string.h"

extern "C" {
// The engine's count of iconic stacks.
uint32_t gQVIconicStacks = 0;
// Called with false before the pre-open messages and with true after them, so that the players'
// views are away while handlers lay out the card. May be null, so each call tests it.
void (*gQVStackPlayerViews)(QVObject* stack, bool attach) = nullptr;
void (*gQVStackPlayerSync)(QVObject* stack, QVContext* context) = nullptr;
}

namespace {

// Leaves null behind, so releasing again does nothing and a later test sees that there is no
// string.
void ReleaseIfAny(QVStringRef& x_string) {
    if (x_string != nullptr) QVValueRelease(x_string);
    x_string = nullptr;
}

// The order of the modes matters, not just their values: those below kModeModeless keep the
// running execution's globals, and those from kModePulldown up are shown as menus and never given
// the focus.
constexpr uint32_t kModeEditable = 1;
constexpr uint32_t kModeLocked = 2;
constexpr uint32_t kModeModeless = 3;
constexpr uint32_t kModePalette = 4;
constexpr uint32_t kModeModal = 5;
constexpr uint32_t kModeSheet = 6;
constexpr uint32_t kModePulldown = 7;
constexpr uint32_t kModePopup = 8;
constexpr uint32_t kModeOption = 9;
constexpr uint32_t kModeCascade = 10;
constexpr uint32_t kModeComboBox = 11;
constexpr uint32_t kModeDrawer = 13;
constexpr uint32_t kModeTooltip = 14;
constexpr uint32_t kModeCentred = 15;
// Kept free between a menu and each edge of the screen.
constexpr int32_t kMenuMargin = 8;
constexpr uint32_t kAbortedModalWait = 624;
constexpr uint32_t kAbortedShowCards = 488;

// A message that nobody handled, or that was passed on, is no failure. Only an error stops an
// opening or a change of card.
bool Failed(uint32_t status) {
    return status == kQVExecStatusError;
}

QVWindow* WindowOf(void* window) {
    return static_cast<QVWindow*>(window);
}

// The first coordinate past the rectangle, summed in 32 bits so that a large x and width do not
// overflow.
int32_t Right(const QVRectangle& r) {
    return r.x + int32_t(r.width);
}
int32_t Bottom(const QVRectangle& r) {
    return r.y + int32_t(r.height);
}

// Places the rectangle against the reference by the horizontal (1-5) and vertical (6-10)
// codes.
QVRectangle PlaceRelative(QVRectangle rect, const QVRectangle& to, uint32_t h, uint32_t v) {
    // Worked out in 32 bits and narrowed at the end. A code outside its range leaves that
    // coordinate alone.
    int32_t x = rect.x;
    int32_t y = rect.y;
    switch (h) {
        case 1:
            x = to.x - int32_t(rect.width);
            break;
        case 2:
            x = to.x;
            break;
        case 3:
            // A width of 200 in a reference at 100 that is 300 wide gives 100 + 50 = 150. A wider
            // rectangle sticks out equally on both sides: a width of 400 gives 50.
            x = to.x + (int32_t(to.width) - int32_t(rect.width)) / 2;
            break;
        case 4:
            x = Right(to) - int32_t(rect.width);
            break;
        case 5:
            x = Right(to);
            break;
        default:
            break;
    }
    switch (v) {
        case 6:
            y = to.y - int32_t(rect.height);
            break;
        case 7:
            y = to.y;
            break;
        case 8:
            y = to.y + (int32_t(to.height) - int32_t(rect.height)) / 2;
            break;
        case 9:
            y = Bottom(to) - int32_t(rect.height);
            break;
        case 10:
            y = Bottom(to);
            break;
        default:
            break;
    }
    rect.x = int16_t(x);
    rect.y = int16_t(y);
    return rect;
}

bool IsMenuMode(uint32_t mode) {
    // The option menu counts as a menu only under the looks for which PlaceForMode lines it up by
    // its item.
    return mode == kModePulldown || mode == kModePopup || mode == kModeCascade ||
           mode == kModeComboBox || (mode == kModeOption && gQVLookAndFeel != 5);
}

// Sends to the card while it is the stack's current card; false when the send failed.
template <typename Send>
bool WhileCurrent(QVStack* stack, QVCard* card, bool& x_going, Send send) {
    // Once the sequence has stopped, later calls do nothing and answer true. A caller thus tells a
    // failure, which is false, from a handler that went to another card, which is true with
    // x_going cleared.
    if (!x_going) return true;
    if (stack->GetCurrentCard() != card) {
        x_going = false;
        return true;
    }
    if (!send()) {
        x_going = false;
        return false;
    }
    return true;
}

}  // namespace

// ---- Window record ------------------------------------------------------------------------

void QVStack::CreateWindow() {
    if (window_ != nullptr || gQVDisplay == nullptr) return;
    // The window is made with the shape of its image at the current scale.
    LoadWindowShape();
    QVStackWindowRequest request;
    request.rect = rect_;
    request.mode = mode_;
    request.name = QVNameGetString(name_);
    request.title = title_;
    request.decorations = decorations_;
    request.decorations_set = (flags_ & kQVStackFlagDecorationsSet) != 0;
    request.resizable = (flags_ & kQVStackFlagResizable) != 0;
    // Only a stack nobody moved since it was loaded lets the system place it.
    request.system_places =
        (flags_ & kQVStackFlagWindowManagerPlace) != 0 && (state_ & kQVStackStateRectChanged) == 0;
    request.ignore_mouse_events = (flags2_ & kQVStackFlags2IgnoreMouseEvents) != 0;
    // The mask is lent to the request and not copied here, so the shape record has to stay until
    // the window is made.
    request.has_mask = window_shape_record_ != nullptr && window_shape_record_->mask != nullptr;
    if (request.has_mask) {
        request.mask = window_shape_record_->mask;
        request.mask_width = window_shape_record_->width;
        request.mask_height = window_shape_record_->height;
        request.mask_stride = window_shape_record_->stride;
    } else if (window_shape_record_ != nullptr) {
        request.region = window_shape_record_->region;
    }
    // The request takes a percentage: a blend level of 30 gives 70. ApplyUpdates later sends an
    // alpha value instead.
    request.opacity = uint8_t(100 - GetBlendLevel());
    request.min_width = min_width_;
    request.min_height = min_height_;
    request.max_width = max_width_;
    request.max_height = max_height_;
    window_ = gQVDisplay->CreateStackWindow(request);
    if (window_ == nullptr) return;
    // Where the system put the window is where the stack is from now on.
    if (request.system_places) {
        QVRectangle placed = StackRectFromWindow(WindowOf(window_)->rect);
        rect_.x = placed.x;
        rect_.y = placed.y;
        // rect_ has moved, so the window's rectangle is derived from it again to keep the two in
        // step.
        window_rect_ = TakeView(ComputeView(rect_));
    }
    // As DestroyWindow detaches: the observers learn of it and the externals load.
    WindowAttached();
}

void QVStack::ApplyIgnoreMouseEvents() {
    QVWindow* window = WindowOf(window_);
    if (window != nullptr && gQVDisplay != nullptr)
        gQVDisplay->SetWindowIgnoresMouse(window, (flags2_ & kQVStackFlags2IgnoreMouseEvents) != 0);
}

bool QVStack::EnsureWindow() {
    if (window_ != nullptr) return true;
    CreateWindow();
    if (window_ == nullptr) return false;
    // Only a window made by this call is announced, so calling again has no effect.
    StackWindowCreated();
    return true;
}

void QVStack::DestroyWindow() {
    if (window_ == nullptr) return;
    // Both notices go out while window_ is still set, so whoever is told can still reach the
    // window before it is deleted.
    StackWindowDestroyed();
    WindowDetached();
    QVWindow* window = WindowOf(window_);
    if (gQVDisplay != nullptr) gQVDisplay->DeleteWindow(window);
    window_ = nullptr;
    FreeWindowShape();
    cursor_ = nullptr;
    // The next window starts without a title. If the old text were kept, UpdateWindowTitle would
    // take it as already shown and never set it.
    ReleaseIfAny(shown_title_);
}

void QVStack::ApplyRectToWindow() {
    // rect_ is in the stack's own coordinates, and the view turns it into the window's. Changing
    // rect_ alone moves nothing on the screen until this runs.
    requested_rect_ = rect_;
    window_rect_ = TakeView(ComputeView(rect_));
    QVWindow* window = WindowOf(window_);
    if (window != nullptr && gQVDisplay != nullptr) gQVDisplay->PlaceWindow(window, window_rect_);
}

void QVStack::SetOwnerWindowLink() {
    QVWindow* window = WindowOf(window_);
    if (window == nullptr) return;
    QVObject* owner = gQVDefaultStack != nullptr ? gQVDefaultStack->Get() : nullptr;
    // A stack cannot own its own window. If it is the default stack itself, the persistent default
    // stack is tried, and if that is this stack too, the window gets no owner.
    if (owner == this && gQVPersistentDefaultStack != nullptr)
        owner = gQVPersistentDefaultStack->Get();
    QVWindow* link = owner != nullptr && owner != this && owner->GetType() == kQVObjectKindStack
                         ? WindowOf(static_cast<QVStack*>(owner)->window_)
                         : nullptr;
    if (gQVDisplay != nullptr)
        gQVDisplay->SetWindowOwner(window, link);
    else
        window->owner = link;
}

void QVStack::SetWindowEnabled(bool enabled) {
    // Remembered even without a window; an existing window is told at once.
    window_disabled_ = !enabled;
    if (QVWindow* window = WindowOf(window_)) window->enabled = enabled;
}

void QVStack::ApplyWindowOpacity(uint8_t alpha) {
    QVWindow* window = WindowOf(window_);
    if (window != nullptr && gQVDisplay != nullptr) gQVDisplay->SetWindowAlpha(window, alpha);
}

void QVStack::ShowWindow() {
    // Menus and the other modes from pulldown up are opened with the second argument true.
    if (window_ != nullptr && gQVDisplay != nullptr)
        gQVDisplay->OpenWindow(WindowOf(window_), mode_ >= kModePulldown);
    if (gQVOpenStacks != nullptr) gQVOpenStacks->UpdateWindowsEnabled(nullptr, false);
}

QVRectangle QVStack::GetCardRect() const {
    // The scrolled part counts as card: a height of 300 with scroll_ at 40 gives a card 340 high.
    return {0, 0, rect_.width, uint16_t(rect_.height + scroll_)};
}

void QVStack::ApplyCardRect() {
    if (current_card_ == nullptr) return;
    QVRectangle rect = GetCardRect();
    // Cards do not follow the stack's size by themselves, so this has to run after the size or the
    // current card changes.
    current_card_->SetSize(rect.width, rect.height);
}

// ---- Parent stack -------------------------------------------------------------------------

void QVStack::SetParentStack(QVStack* parent) {
    QVObjectHandleAssign(parent_stack_, parent);
}

QVStack* QVStack::GetParentStack() {
    if (parent_stack_ == nullptr) return nullptr;
    // The parent may have been deleted while the handle stayed. The dead handle is dropped here,
    // and later calls return at the first test.
    if (parent_stack_->Get() == nullptr) {
        QVObjectHandleClear(parent_stack_);
        return nullptr;
    }
    return static_cast<QVStack*>(parent_stack_->Get());
}

void* QVStack::GetWindow() const {
    // Answers null for a closed or iconic stack although window_ may still exist. Code that
    // manages the window itself uses window_.
    return open_count_ != 0 && (state_ & kQVStackStateIconic) == 0 ? window_ : nullptr;
}

// ---- Title --------------------------------------------------------------------------------

void QVStack::UpdateWindowTitle() {
    // Cleared even if the title cannot be set now. For a closed stack OpenInMode invalidates the
    // title again.
    state_ &= ~kQVStackStateTitleInvalid;
    if (open_count_ == 0 || window_ == nullptr || QVNameIsEmpty(name_)) return;
    QVAutoStringRef text;
    if (!TitleText(text.Out())) return;
    // The text last shown is kept so that an unchanged title costs no call to the display.
    if (shown_title_ != nullptr && QVStringIsEqualTo(shown_title_, text, kQVStringCompareExact))
        return;
    ReleaseIfAny(shown_title_);
    shown_title_ = QVValueRetain(text.Get());
    if (gQVDisplay != nullptr) gQVDisplay->SetWindowTitle(WindowOf(window_), shown_title_);
}

bool QVStack::TitleText(QVStringRef& r_text) {
    QVStringRef name = QVNameGetString(name_);
    bool titled = !QVStringIsEmpty(title_);
    QVStringRef base = titled ? title_ : name;
    uint32_t count = 0;
    QVRingListEach(cards_, [&](QVCard*) { return ++count, true; });
    uint32_t number = 1;
    // Counts from the first card up to the current one. The test for coming back to the first card
    // ends the walk if the current card is not in the ring.
    for (QVCard* card = cards_; card != nullptr && card != current_card_;) {
        card = static_cast<QVCard*>(card->next);
        if (card == cards_) break;
        number += 1;
    }
    // Editing a group outranks all other forms, even for a stack with a title of its own.
    if (edited_background_ != nullptr) {
        QVAutoStringRef group;
        if (!edited_background_->FormatNameOrId(kQVNameFormShortName, group.Out())) return false;
        return QVStringFormat(r_text, "%@ (%s \"%@\")", base, "background", group.Get());
    }
    // An untitled editable stack shows its name with a star. On the second of three cards, Notes
    // reads "Notes (2) *"; with a single card the number is left out.
    if (!titled && mode_ == kModeEditable)
        return count == 1 ? QVStringFormat(r_text, "%@ *", base)
                          : QVStringFormat(r_text, "%@ (%d) *", base, number);
    if (titled) return QVStringCopy(title_, r_text);
    if (mode_ == kModeLocked && count != 1) return QVStringFormat(r_text, "%@ (%d)", name, number);
    return QVStringCopy(name, r_text);
}

void QVStack::InvalidateTitle() {
    state_ |= kQVStackStateTitleInvalid;
    // Dropping the shown text makes the next update set the title even if it comes out the same.
    ReleaseIfAny(shown_title_);
    // Without an update nothing would recompute it.
    QVRedrawRequestUpdate();
}

void QVStack::ApplyUpdates() {
    if ((state_ & kQVStackStateTitleInvalid) != 0) UpdateWindowTitle();
    // Compared with the level last applied, so the display is called only when the blend level has
    // really changed.
    if (window_ != nullptr && GetBlendLevel() != applied_opacity_) {
        // The blend level is what the opacity leaves out.
        ApplyWindowOpacity(QVOpacityToAlpha(100u - GetBlendLevel()));
        applied_opacity_ = GetBlendLevel();
    }
    ApplyPendingViewUpdates();
}

// ---- Opening ------------------------------------------------------------------------------

uint32_t QVStack::ResolveMode(uint32_t mode) const {
    if (mode == kQVStackModeOwn) {
        // A stack already open as a window keeps its mode. Otherwise the style bits of the flags
        // decide, moved up by 2: a style of 3 gives 5, the modal mode. No style means editable.
        if (open_count_ != 0 && mode_ != 0)
            mode = mode_;
        else
            mode = (flags_ & kQVStackFlagWindowStyle) != 0 ? (flags_ & kQVStackFlagWindowStyle) + 2
                                                           : kModeEditable;
    }
    // Applied last, so that a stack that cannot be modified is locked even when editable was asked
    // for by name.
    if (mode == kModeEditable && (flags_ & kQVStackFlagCantModify) != 0) mode = kModeLocked;
    return mode;
}

// Changes rect_ only; OpenInMode moves the window later, after the pre-open handlers have had
// their chance to alter the rectangle.
void QVStack::PlaceForMode(uint32_t mode, const QVRectangle& given, uint32_t position_kind) {
    switch (mode) {
        case kModeEditable:
        case kModeLocked:
            // Editable and locked stacks stay where they are and become the persistent default
            // stack.
            QVObjectHandleAssign(gQVPersistentDefaultStack, this);
            break;
        case kModeModal:
        case kModeSheet:
        case kModeCentred:
            rect_ = PlaceRelative(rect_, given, 3, 8);
            break;
        case kModePopup:
            if (position_kind == 1) {
                rect_ = given;
            } else {
                int16_t x = 0;
                int16_t y = 0;
                // Without a pointer to ask the stack is placed by the origin.
                if (gQVDisplay != nullptr) (void)gQVDisplay->DeviceQueryMouse(x, y);
                // The pointer is treated as a rectangle of one pixel, and the menu's top left
                // corner is put on it.
                rect_ = PlaceRelative(rect_, {x, y, 1, 1}, 2, 7);
            }
            break;
        case kModeOption:
            if (gQVLookAndFeel != 5) {
                QVRectangle to = given;
                // Puts the chosen item over the button. With the button at y 200 and 24 high and
                // an offset of 50, the menu's top goes to 200 + 12 - 50 = 162.
                to.y = int16_t(given.y + int32_t(given.height) / 2 - option_menu_offset_);
                rect_ = PlaceRelative(rect_, to, 3, 7);
                break;
            }
            [[fallthrough]];
        case kModePulldown:
        case kModeComboBox:
        case kModeTooltip: {
            QVRectangle screen = gQVDisplay != nullptr ? gQVDisplay->GetScreenRectAt(
                                                             int16_t(given.x + given.width / 2),
                                                             int16_t(given.y + given.height / 2))
                                                       : kQVNeutralScreenRect;
            bool fits_below = Bottom(given) + int32_t(rect_.height) <= Bottom(screen) - kMenuMargin;
            bool room_above = given.y - int32_t(rect_.height) >= screen.y;
            // Below is the rule, above the exception. On a screen from 0 to 900, a menu 300 high
            // under a button from 680 to 700 would end at 1000, past 892; above it starts at 380,
            // so it goes there. If neither side has room it goes below, and KeepMenuOnScreen
            // shortens it.
            rect_ = PlaceRelative(rect_, given, 2, !fits_below && room_above ? 6 : 10);
            break;
        }
        case kModeCascade: {
            QVRectangle to = given;
            // The submenu overlaps its parent by 4: an item at x 100 that is 80 wide puts the
            // submenu's left edge at 176 instead of 180.
            to.x = int16_t(to.x - 4);
            to.y = int16_t(to.y - 4);
            rect_ = PlaceRelative(rect_, to, 5, 7);
            break;
        }
        case kModeDrawer: {
            QVStack* parent = GetParentStack();
            // Without a living parent a drawer has nothing to hang on and keeps its own rectangle.
            if (parent == nullptr) break;
            QVRectangle to = given;
            QVRectangle limit = parent->GetRect();
            switch (position_kind) {
                case 5:
                    // Widening the reference moves the drawer outwards: a right edge at 500 puts
                    // it at 518. The other sides shift or grow the reference in the same way.
                    to.width = uint16_t(to.width + 18);
                    // A drawer is never longer than the side of the parent it sits on.
                    if (rect_.height > limit.height) rect_.height = limit.height;
                    rect_ = PlaceRelative(rect_, to, 5, 8);
                    break;
                case 7:
                    to.y = int16_t(to.y - 25);
                    if (rect_.width > limit.width) rect_.width = limit.width;
                    rect_ = PlaceRelative(rect_, to, 3, 6);
                    break;
                case 8:
                    to.height = uint16_t(to.height + 25);
                    if (rect_.width > limit.width) rect_.width = limit.width;
                    rect_ = PlaceRelative(rect_, to, 3, 10);
                    break;
                default:
                    to.x = int16_t(to.x - 18);
                    if (rect_.height > limit.height) rect_.height = limit.height;
                    rect_ = PlaceRelative(rect_, to, 1, 8);
                    break;
            }
            break;
        }
        default:
            break;
    }
}

void QVStack::KeepMenuOnScreen(uint32_t mode, const QVRectangle& given) {
    QVRectangle s = rect_;
    QVRectangle w = gQVDisplay != nullptr ? gQVDisplay->GetScreenRectAt(int16_t(s.x + s.width / 2),
                                                                        int16_t(s.y + s.height / 2))
                                          : kQVNeutralScreenRect;
    int32_t top = w.y + kMenuMargin;
    int32_t bottom = Bottom(w) - kMenuMargin;
    int32_t middle = w.y + int32_t(w.height) / 2;
    int32_t x = s.x;
    int32_t y = s.y;
    int32_t height = s.height;
    bool moved_vertically = false;
    bool shortened = false;
    // Runs before the bottom is tested, because moving a menu down to the top margin can push its
    // end off the screen.
    if (y < top) y = top;
    if (y + height > bottom) {
        moved_vertically = true;
        // On a screen 600 high, 584 are usable. A menu 700 high is cut to 584 and starts at the
        // margin, while one of 500 is only moved up.
        if (height > int32_t(w.height) - 2 * kMenuMargin) {
            // Shortened to the screen, it stays there rather than against the rectangle.
            shortened = true;
            y = top;
            height = int32_t(w.height) - 2 * kMenuMargin;
        } else {
            y = bottom - height;
        }
    }
    // Kept to tell below whether a cascade had to move sideways.
    int32_t old_left = x;
    if (x < w.x + kMenuMargin) x = w.x + kMenuMargin;
    // Tested after the left edge, so the right margin wins if the menu is too wide for both.
    if (x + int32_t(s.width) > Right(w) - kMenuMargin) x = Right(w) - kMenuMargin - s.width;
    if (moved_vertically && !shortened && mode != kModePopup && mode != kModeCascade) {
        // Moving the menu up would cover the button, so it goes back beside it and is cut instead.
        // On a screen 600 high with a button from 280 to 300, a menu 400 high moved up to 192 goes
        // back to 300 and loses 108, ending at 592.
        if (given.y < middle) {
            int32_t start = Bottom(given);
            if (start > y) height -= start - y;
            y = start;
        } else {
            y = given.y - height;
            // There is not enough room above either, so the menu fills the space between the top
            // margin and the button.
            if (y < top) {
                y = top;
                height = given.y - top;
            }
        }
    }
    if (mode == kModeCascade) {
        if (x != old_left) {
            QVRectangle to = given;
            // The submenu flips to the other side of its parent with the same overlap: a parent at
            // x 700 and a submenu 120 wide give 704 - 120 = 584.
            to.x = int16_t(to.x + 4);
            to.y = int16_t(to.y + 4);
            QVRectangle placed =
                PlaceRelative({int16_t(x), int16_t(y), s.width, uint16_t(height)}, to, 1, 7);
            x = placed.x;
        }
        if (moved_vertically) y = given.y < middle ? given.y - 2 : y + int32_t(given.height) + 2;
    }
    // Must not stay negative, since the cast to 16 bits unsigned would turn it into a huge height.
    if (height < 0) height = 0;
    rect_ = {int16_t(x), int16_t(y), s.width, uint16_t(height)};
}

bool QVStack::SendOpenMessages(QVCard* card, bool pre) {
    // Shared by the four steps: stack, backgrounds, card, control groups. False means a handler
    // failed. True also covers a card that was deleted or left by a handler, in which case the
    // remaining messages are not sent.
    bool going = true;
    // A handler can delete the card, so its handle is checked before the card is used again.
    QVHeldObjectHandle held(card->GetHandle());
    auto alive = [&] { return held.IsLive(); };
    if (!WhileCurrent(this, card, going, [&] {
            return !Failed(
                card->SendMessage((pre ? gQVNamePreOpenStack : gQVNameOpenStack), nullptr));
        }))
        return false;
    if (!going || !alive()) return true;
    if (!WhileCurrent(this, card, going, [&] { return card->OpenBackgrounds(pre, nullptr); }))
        return false;
    if (!going || !alive()) return true;
    if (!WhileCurrent(this, card, going, [&] {
            return !Failed(
                card->SendMessage((pre ? gQVNamePreOpenCard : gQVNameOpenCard), nullptr));
        }))
        return false;
    if (!going || !alive()) return true;
    return WhileCurrent(this, card, going, [&] { return card->OpenControlGroups(pre); });
}

bool QVStack::WaitWhileModal() {
    bool ok = true;
    QVHeldObjectHandle self(GetHandle());
    // Any handler run by the wait may close the stack, change its mode or delete it, and each of
    // these ends the loop.
    while (self.IsLive() && open_count_ != 0 && (mode_ == kModeModal || mode_ == kModeSheet) &&
           gQVQuitting == 0 && !gQVAbortRequested.load()) {
        // Each turn handles events as a fresh execution, with no leftovers from the one before.
        QVExecutionGlobalsReset(false);
        if (gQVDisplay == nullptr) break;
        if (gQVDisplay->AbortKeyPressed()) {
            if (gQVExecErrors != nullptr) gQVExecErrors->Add(kAbortedModalWait, 0, 0);
            ok = false;
            break;
        }
        if (gQVDisplay->Wait(10.0, true, true)) break;
    }
    if (gQVQuitting != 0) gQVAbortRequested.store(false);
    // From here on members are used, which a deleted stack no longer has.
    if (!self.IsLive()) return ok;
    if (ok) {
        // Mode 0 means not open as a window, so a later opening does not take the stack for one
        // that is still showing.
        mode_ = 0;
        return true;
    }
    Close();
    QVStackQueueDestroyIfClosed(this);
    return false;
}

uint32_t QVStack::OpenInMode(QVRectangle given, uint32_t mode, QVStack* parent,
                             uint32_t position_kind, uint32_t position_value) {
    // An opening asked for by the stack's own open or close handlers counts as done, which keeps
    // the two from running inside each other.
    if ((state_ & (kQVStackStateOpening | kQVStackStateClosing | kQVStackStateDeleted)) != 0)
        return 1;
    // A stack waiting to be destroyed after the event is wanted again, so it leaves the queue.
    if (gQVStacksToDestroy != nullptr) gQVStacksToDestroy->Remove(this);
    mode = ResolveMode(mode);

    // Every way out puts back what the reopen and the per-execution reset changed.
    bool restore_lock_messages = false;
    bool old_lock_messages = gQVLockMessages;
    bool saved_globals = false;
    QVExecutionGlobals globals;
    uint16_t saved_lock_count = 0;
    // All returns after the state has been changed go through here. A plain return would leave
    // messages locked or the caller's globals replaced.
    auto finish = [&](uint32_t result) {
        if (saved_globals) {
            globals.Restore();
            // Saved while this open held its lock, which the restored count still counts.
            gQVScreenLockCount = saved_lock_count;
            QVRedrawUnlockScreen();
        }
        if (restore_lock_messages) gQVLockMessages = old_lock_messages;
        return result;
    };

    if (open_count_ != 0 && mode_ != 0) {
        // Already open as asked: the window is only restored or brought to the front, and no open
        // messages are sent.
        if (window_ != nullptr && mode == mode_ && parent == nullptr) {
            if ((state_ & kQVStackStateIconic) != 0) {
                if (gQVDisplay != nullptr) gQVDisplay->UniconifyWindow(WindowOf(window_));
                SetIconic(false);
                if (gQVOpenStacks != nullptr) gQVOpenStacks->BringToFront(this);
            } else if (QVRedrawIsScreenLocked()) {
                // While the screen is locked the window is not raised now; the flag records that
                // it is still to be done.
                state_ |= kQVStackStateReplaceWindow;
                if (gQVOpenStacks != nullptr) gQVOpenStacks->BringToFront(this);
            } else {
                if (gQVOpenStacks != nullptr) gQVOpenStacks->BringToFront(this);
                if (gQVDisplay != nullptr) {
                    gQVDisplay->RaiseWindow(WindowOf(window_));
                    // Menus, palettes, hidden stacks and those that already have the focus do not
                    // get it.
                    if (mode_ < kModePulldown && mode_ != kModePalette &&
                        (flags_ & kQVObjectFlagVisible) != 0 &&
                        (state_ & (kQVStackStateKeyFocus | kQVStackStateIconic |
                                   kQVStackStateOpening | kQVStackStateClosing)) == 0)
                        gQVDisplay->SetInputFocus(WindowOf(window_));
                }
            }
            if ((flags_ & kQVStackFlagDynamicPaths) != 0)
                QVObjectHandleAssign(gQVDynamicPathCard, current_card_);
            return 1;
        }
        if (window_ == nullptr && !((mode == kModeModal || mode == kModeSheet) && mode != mode_) &&
            gQVDisplay == nullptr)
            return 1;
        restore_lock_messages = true;
        // Changing the mode is a close and a new opening, but the scripts should not see it, so
        // messages are locked until the function returns.
        gQVLockMessages = true;
        Close();
    }
    // A window is made for one mode and one parent, so a change of either needs a new one.
    if ((mode != mode_ || parent != nullptr) && window_ != nullptr) DestroyWindow();
    position_kind_ = position_kind;
    position_value_ = position_value;
    mode_ = mode;
    if (parent != nullptr) SetParentStack(parent);
    bool had_window = window_ != nullptr;
    if (!had_window) {
        CreateWindow();
        if (window_ != nullptr) StackWindowCreated();
    }
    // Such a stack is counted by hand instead of through the object's Open. Close makes the same
    // choice, and the two must agree or the count goes wrong.
    if ((flags2_ & kQVStackFlags2PreparedAsMain) != 0)
        open_count_ += 1;
    else
        QVObject::Open();
    PlaceForMode(mode, given, position_kind);
    if (!EnsureCard()) return finish(0);
    if (current_card_ == nullptr) current_card_ = cards_;

    QVRedrawLockScreen();
    SetOwnerWindowLink();
    // Without memory the stack is only missing from the open stacks' order.
    if (gQVOpenStacks != nullptr) (void)gQVOpenStacks->Add(this);
    QVCard* card = current_card_;
    card->Open();
    ApplyCardRect();
    globals.Save();
    saved_globals = true;
    saved_lock_count = gQVScreenLockCount;
    // Editable and locked stacks open within the running execution, so its globals stay in force.
    // The others start with fresh globals, which finish swaps back.
    if (mode < kModeModeless) {
        saved_globals = false;
    } else {
        QVExecutionGlobalsReset(true);
        // The reset must not undo the lock taken above, or the half-opened stack would be drawn.
        gQVScreenLockCount = saved_lock_count;
    }
    // A stack whose rectangle was changed on purpose stays where it was put, even if that is off
    // the screen.
    if ((state_ & kQVStackStateRectChanged) == 0 && gQVDisplay != nullptr) {
        bool titled = (flags_ & kQVStackFlagDecorationsSet) == 0 || (decorations_ & 1) != 0;
        gQVDisplay->BoundRect(rect_, titled ? 16 : 0, mode, (flags_ & kQVStackFlagResizable) != 0);
    }
    state_ |= kQVStackStateOpening;
    if ((flags_ & kQVStackFlagDynamicPaths) != 0) QVObjectHandleAssign(gQVDynamicPathCard, card);

    QVHeldObjectHandle self(GetHandle());
    if (gQVStackPlayerViews != nullptr) gQVStackPlayerViews(this, false);
    bool pre_ok = SendOpenMessages(card, true);
    if (!self.IsLive()) return finish(0);
    // A failed pre-open gives the views back as well: no player stays without its view.
    if (gQVStackPlayerViews != nullptr) gQVStackPlayerViews(this, true);
    // A failed handler does not hide the stack: it stays open and its window is shown, but the
    // answer is 0 and the open messages are not sent.
    if (!pre_ok && current_card_ == card) {
        ApplyRectToWindow();
        state_ &= ~(kQVStackStateKeyFocus | kQVStackStateOpening);
        QVRedrawUnlockScreen();
        ShowWindow();
        return finish(0);
    }
    // A pre-open handler may have gone to another card, and the rest of the opening concerns the
    // card that is current now.
    card = current_card_;

    // The panel's height has to be settled before the menu is fitted to the screen.
    if (menu_stack_) TakeMenuPanelHeight();
    if (IsMenuMode(mode)) KeepMenuOnScreen(mode, given);
    // The screen fit may have shortened the panel, which then scrolls.
    if (menu_stack_) min_height_ = max_height_ = rect_.height;
    // Set just around the call, so that code reached from it can tell the stack's own move from
    // one made by the user.
    state_ |= kQVStackStateApplyingRect;
    ApplyRectToWindow();
    state_ &= ~kQVStackStateApplyingRect;
    QVRedrawUnlockScreen();
    if (current_card_ == card) {
        if ((mode == kModeEditable || mode == kModeLocked) && gQVRecentCards != nullptr)
            gQVRecentCards->Record(card);
        InvalidateTitle();
    }
    if ((flags_ & kQVObjectFlagVisible) != 0) ShowWindow();
    bool open_ok = SendOpenMessages(card, false);
    if (!self.IsLive()) return finish(0);
    // Cleared only after the open messages, so an opening asked for by their handlers returns at
    // once.
    state_ &= ~kQVStackStateOpening;
    if (!open_ok && current_card_ == card) return finish(0);
    if (state_ & kQVStackStateTitleInvalid) UpdateWindowTitle();

    uint32_t result = 1;
    // Modal stacks and sheets hold the caller here until they are closed, and 0 then tells it that
    // the wait was aborted.
    if (mode == kModeModal || mode == kModeSheet) result = WaitWhileModal() ? 1 : 0;
    return finish(result);
}

// ---- Closing ------------------------------------------------------------------------------

void QVStack::Close() {
    if (open_count_ == 0) return;
    // Opened as an object only, never as a window.
    if (mode_ == 0) {
        QVObject::Close();
        return;
    }
    QVRedrawLockScreen();
    // A close from within the close messages ends here. It gives back its own lock and leaves the
    // work to the outer call.
    if ((state_ & kQVStackStateClosing) != 0) {
        state_ &= ~kQVStackStateClosing;
        QVRedrawUnlockScreen();
        return;
    }
    state_ |= kQVStackStateClosing;
    QVHeldObjectHandle self(GetHandle());
    StopEditingBackground();
    if (QVCard* card = current_card_) {
        // Each message can delete the card, so the handle is asked before every one of them.
        QVHeldObjectHandle held(card->GetHandle());
        // The stack closes whatever the close messages answer.
        (void)card->CloseControlGroups();
        if (held.IsLive()) card->SendMessage(gQVNameCloseCard, nullptr);
        if (held.IsLive()) (void)card->CloseBackgrounds(nullptr);
        if (held.IsLive()) card->SendMessage(gQVNameCloseStack, nullptr);
    }
    if (!self.IsLive()) {
        QVRedrawUnlockScreen();
        return;
    }
    state_ &= ~kQVStackStateSuspended;
    if (current_card_ != nullptr) current_card_->Close();
    if (menu_stack_) RestoreMenuPanel();
    // Takes the stack out of the count of iconic stacks, which would otherwise keep a closed one.
    SetIconic(false);
    state_ &= ~kQVStackStateKeyFocus;
    if (gQVOpenStacks != nullptr) gQVOpenStacks->Remove(this);
    if (window_ != nullptr) {
        if (gQVDisplay != nullptr) gQVDisplay->HideWindow(WindowOf(window_));
        if (gQVOpenStacks != nullptr) gQVOpenStacks->UpdateWindowsEnabled(this, true);
        QVDispatcher* dispatcher = QVDispatcherGet();
        bool first_main = dispatcher != nullptr && dispatcher->GetStacks() == this;
        // The first main stack keeps its window even with the flag set; it is then only hidden.
        if ((flags_ & kQVStackFlagDestroyWindow) != 0 && !first_main) {
            DestroyWindow();
            // With the window gone, the system may again choose the place of the next one, which
            // CreateWindow allows only while this flag is clear.
            state_ &= ~kQVStackStateRectChanged;
        }
    }
    if ((flags2_ & kQVStackFlags2PreparedAsMain) != 0) {
        if (open_count_ != 0) open_count_ -= 1;
    } else {
        QVObject::Close();
    }
    state_ &= ~(kQVStackStateKeyFocus | kQVStackStateClosing | kQVStackStateApplyingRect);
    QVRedrawUnlockScreen();
}

void QVStack::SetIconic(bool iconic) {
    bool was = (state_ & kQVStackStateIconic) != 0;
    // Returning when nothing changes keeps the count right: each stack is added and removed once,
    // however often this is called.
    if (was == iconic) return;
    if (iconic) {
        state_ |= kQVStackStateIconic;
        gQVIconicStacks += 1;
    } else {
        state_ &= ~kQVStackStateIconic;
        if (gQVIconicStacks != 0) gQVIconicStacks -= 1;
    }
}

// ---- Going from card to card --------------------------------------------------------------

bool QVStack::SetCurrentCard(QVCard* card, bool record_recent, bool dynamic_path) {
    if ((state_ & kQVStackStateDeleted) != 0 || card == nullptr) return true;
    // Editing a background ends before the card changes. If it refuses to stop, the change is
    // refused as well.
    if (edited_background_ != nullptr && card != current_card_) {
        StopEditingBackground();
        if (edited_background_ != nullptr) return false;
    }
    // A closed stack only notes the card; no messages are sent and nothing is drawn.
    if (open_count_ == 0) {
        current_card_ = card;
        return true;
    }
    // Taken before the screen is locked and the card changes, since the visual effect needs the
    // old picture to start from.
    if (!QVRedrawIsScreenLocked() && QVVisualEffectsPending() && current_card_ != nullptr)
        TakeSnapshot(current_card_->GetRect());
    QVRedrawLockScreen();
    QVCard* old = current_card_;
    bool old_lock_messages = gQVLockMessages;
    bool give_focus_back = false;
    QVHeldObjectHandle self(GetHandle());
    QVHeldObjectHandle new_held(card->GetHandle());
    auto open = [&] { return self.IsLive() && open_count_ != 0; };

    if (card != old && old != nullptr) {
        QVHeldObjectHandle old_held(old->GetHandle());
        auto on_old = [&] { return open() && old_held.IsLive() && current_card_ == old; };
        // A failed step while still on the old card refuses the switch; a handler that went
        // elsewhere ends it.
        auto leave = [&](bool ok) {
            if (ok && on_old()) return true;
            QVRedrawUnlockScreen();
            return false;
        };
        if (QVFieldBase* found =
                QVAsField(gQVFoundField != nullptr ? gQVFoundField->Get() : nullptr))
            found->ClearFound();
        if (IsMouseStack()) old->LoseMouseFocus();
        if ((state_ & kQVStackStateKeyFocus) != 0) {
            old->KeyFocusOut();
            give_focus_back = true;
        }
        // When a step stops the switch, the answer depends on where the stack is now. Still on the
        // old card means refused, so false. Elsewhere means a handler took over, so true.
        if (!leave(old->CloseControlGroups())) return !on_old();
        if (!leave(!Failed(old->SendMessage(gQVNameCloseCard, nullptr)))) return !on_old();
        if (!leave(old->CloseBackgrounds(card))) return !on_old();
        if (dynamic_path && (flags_ & kQVStackFlagDynamicPaths) != 0)
            QVObjectHandleAssign(gQVDynamicPathCard, card);
        // The old card would otherwise still get an idle message queued before it was left.
        if (gQVDisplay != nullptr) gQVDisplay->CancelPendingMessages(old, gQVNameIdle);
    }
    if (card != old) {
        current_card_ = card;
        card->Open();
        if (old != nullptr) old->Close();
        ApplyCardRect();
        auto on_new = [&] { return open() && new_held.IsLive() && current_card_ == card; };
        auto enter = [&](bool ok) {
            if (ok && on_new()) return true;
            QVRedrawUnlockScreen();
            if (on_new()) InvalidateTitle();
            return false;
        };
        if (!enter(card->OpenBackgrounds(true, old))) return !on_new();
        // The players' views come back even when a pre-open handler failed.
        if (gQVStackPlayerViews != nullptr) gQVStackPlayerViews(this, false);
        // The result is kept instead of acted on at once, because the players' views have to be
        // given back before any return.
        bool card_opened = !Failed(card->SendMessage(gQVNamePreOpenCard, nullptr));
        bool groups_opened = card_opened && on_new() && card->OpenControlGroups(true);
        if (gQVStackPlayerViews != nullptr && self.IsLive()) gQVStackPlayerViews(this, true);
        if (!enter(card_opened)) return !on_new();
        if (!enter(groups_opened)) return !on_new();
        // Holds messages back while the screen is unlocked and the effects play. The old value
        // returns before the open messages go out.
        gQVLockMessages = true;
        if (mode_ == kModeEditable || mode_ == kModeLocked) {
            InvalidateTitle();
            if (record_recent && gQVRecentCards != nullptr) gQVRecentCards->Record(card);
        }
    }
    QVRedrawUnlockScreen();
    // An outer lock drops the effects unplayed.
    bool interrupted = false;
    if (QVRedrawIsScreenLocked())
        QVVisualEffectsClear();
    else if (QVVisualEffectsPending() && self.IsLive() && current_card_ != nullptr)
        interrupted = !PlayVisualEffects(current_card_->GetRect());
    gQVLockMessages = old_lock_messages;
    if (card == old || old == nullptr) return true;
    // Defined again because the first one ends with its block. The screen is unlocked by now, so
    // the steps below can return without undoing a lock.
    auto on_new = [&] { return open() && new_held.IsLive() && current_card_ == card; };
    if (interrupted) return !on_new();
    if (!card->OpenBackgrounds(false, old)) return !on_new();
    if (!on_new()) return true;
    if (Failed(card->SendMessage(gQVNameOpenCard, nullptr))) return !on_new();
    if (!on_new()) return true;
    if (!card->OpenControlGroups(false)) return !on_new();
    if (!on_new()) return true;
    if (give_focus_back) KeyFocusIn();
    if (self.IsLive() && IsMouseStack() && current_card_ != nullptr) {
        // The display needs no test here, since IsMouseStack is false without one.
        QVPoint at = gQVDisplay->GetMousePosition();
        if (!MouseMove(at.x, at.y) && current_card_ != nullptr)
            current_card_->SendMessage(gQVNameMouseEnter, nullptr);
    }
    return true;
}

bool QVStack::IsMouseStack() const {
    QVPoint point;
    return gQVDisplay != nullptr && gQVDisplay->GetMouseStackAndLocation(point) == this;
}

// ---- Card walks ---------------------------------------------------------------------------

bool QVStack::ShowCards(uint32_t count) {
    // Nothing to show is a success.
    if (count == 0 || cards_ == nullptr) return true;
    bool marked_only = (state_ & kQVStackStateMarkedCardsOnly) != 0;
    // The filter is lifted so that the walk sees all cards and tests the marks itself; it is set
    // again at the end.
    state_ &= ~kQVStackStateMarkedCardsOnly;
    QVHeldObjectHandle self(GetHandle());
    bool ok = true;
    // The walk keeps its own place, so handlers that change the card do not change its order.
    QVCard* at = current_card_ != nullptr ? current_card_ : cards_;
    QVObjectHandle* place = at->GetHandle();
    if (place != nullptr) place->Retain();
    uint32_t passed = 0;
    while (count != 0 && self.IsLive() && place != nullptr && place->IsValid()) {
        // The ring has no end, so a count above the number of cards goes round again: 5 in a stack
        // of three shows two of them twice.
        at = static_cast<QVCard*>(static_cast<QVCard*>(place->Get())->next);
        QVObjectHandle* next = at->GetHandle();
        // The next handle is retained before the old one is released, so the walk always holds its
        // place.
        if (next != nullptr) next->Retain();
        place->Release();
        place = next;
        if (!marked_only || at->HasObjectId(0, true)) {
            // A card change refused still counts as a card shown, so the walk ends.
            (void)SetCurrentCard(at, true, false);
            count -= 1;
            // Starts again at each card shown, so only an unbroken run of unmarked cards can end
            // the walk.
            passed = 0;
        } else if (++passed > 65536) {
            break;  // no marked card to show
        }
        if (gQVDisplay != nullptr && gQVDisplay->AbortKeyPressed()) {
            if (gQVExecErrors != nullptr) gQVExecErrors->Add(kAbortedShowCards, 0, 0);
            ok = false;
            break;
        }
    }
    if (place != nullptr) place->Release();
    // Put back only if the stack has outlived the handlers.
    if (self.IsLive() && marked_only) state_ |= kQVStackStateMarkedCardsOnly;
    return ok;
}

// ---- Activation ---------------------------------------------------------------------------

void QVStack::KeyFocusIn() {
    if (open_count_ == 0 || mode_ == 0 || (state_ & kQVStackStateClosing) != 0) return;
    if (gQVOpenStacks != nullptr) gQVOpenStacks->BringToFront(this);
    QVObjectHandleAssign(gQVFocusedStack, this);
    if ((mode_ == kModeEditable || mode_ == kModeLocked) && edited_background_ == nullptr &&
        gQVRecentCards != nullptr)
        gQVRecentCards->Record(current_card_);
    QVHeldObjectHandle self(GetHandle());
    if ((state_ & kQVStackStateSuspended) != 0 && current_card_ != nullptr) {
        current_card_->SendMessage(gQVNameResumeStack, nullptr);
        // The resume handler may have deleted the stack or given the focus to another. The
        // suspended flag then stays, and the message is sent again next time.
        if (!self.IsLive() || gQVFocusedStack == nullptr || gQVFocusedStack->Get() != this) return;
        state_ &= ~kQVStackStateSuspended;
    }
    // Focus arriving twice does the work above again but sends nothing more to the card.
    if ((state_ & kQVStackStateKeyFocus) != 0) return;
    state_ |= kQVStackStateKeyFocus;
    if (current_card_ != nullptr && gQVCurrentTool == 1) current_card_->KeyFocusIn();
    if (!self.IsLive()) return;
    UpdateMenubar();
    if (gQVDisplay == nullptr) return;
    QVNameRef idle = gQVNameIdle;
    // Idle messages are queued only for a stack or card with a handler for them, so others cost
    // nothing. Replacing a pending message keeps just one per object.
    for (QVObject* idler : {static_cast<QVObject*>(this), static_cast<QVObject*>(current_card_)})
        if (idler != nullptr && idle != nullptr && idler->HasMessageHandler(idle))
            // A message that cannot be queued is dropped.
            (void)gQVDisplay->ReplacePendingMessage(idler, idle, double(gQVIdleRate));
}

void QVStack::KeyFocusOut() {
    if ((state_ & kQVStackStateKeyFocus) == 0) return;
    QVObjectHandleClearIfGoneOrObject(gQVFocusedStack, this);
    // Cleared before the message goes out, so that a handler that causes the focus to be lost
    // again returns at the first test.
    state_ &= ~kQVStackStateKeyFocus;
    QVHeldObjectHandle self(GetHandle());
    if (open_count_ != 0 && current_card_ != nullptr)
        current_card_->SendMessage(gQVNameSuspendStack, nullptr);
    if (!self.IsLive()) return;
    // The suspend handler brought the focus back, so the stack does not count as suspended.
    if (gQVFocusedStack != nullptr && gQVFocusedStack->Get() == this) return;
    // This is what makes the next KeyFocusIn send the resume message.
    state_ |= kQVStackStateSuspended;
    if (current_card_ != nullptr) current_card_->KeyFocusOut();
}

// ---- Destruction after the event ----------------------------------------------------------

extern "C" void QVStackQueueDestroyIfClosed(QVStack* stack) {
    if (stack == nullptr || gQVStacksToDestroy == nullptr) return;
    QVDispatcher* dispatcher = QVDispatcherGet();
    QVStack* main = stack;
    // Climbs from a substack to its main stack, which is what gets destroyed. The limit ends the
    // walk even if the owners form a loop.
    for (uint32_t depth = 0; depth < 1024; ++depth) {
        if (dispatcher != nullptr &&
            (dispatcher->IsMainStack(main) || dispatcher->IsInternalStack(main)))
            break;
        QVObject* owner = main->GetOwner();
        if (owner == nullptr || owner->GetType() != kQVObjectKindStack) break;
        main = static_cast<QVStack*>(owner);
    }
    // A main stack open as a window stays, and so does one with such a substack, which would be
    // destroyed along with it. Being open with mode 0, as an object only, does not hold it.
    if (main->GetOpenCount() != 0 && main->GetMode() != 0) return;
    // The first main stack is never queued, whatever its flags say.
    if (dispatcher != nullptr && dispatcher->GetStacks() == main) return;
    if ((main->GetFlags() & kQVStackFlagDestroyStack) == 0) return;
    bool substack_open = false;
    QVRingListEach(main->GetSubstacks(), [&](QVStack* substack) {
        substack_open = substack->GetOpenCount() != 0 && substack->GetMode() != 0;
        return !substack_open;
    });
    if (substack_open) return;
    // Without memory the main stack is not destroyed later, only kept.
    gQVStacksToDestroy->Remove(main);
    (void)gQVStacksToDestroy->Add(main);
}
