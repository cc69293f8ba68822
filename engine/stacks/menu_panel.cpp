// Scrolling menu panels: a menu stack whose items do not fit on the screen opens shorter than
// them, draws arrows in zones at its top and bottom and scrolls its items while the mouse rests
// on a zone.
#include <algorithm>

#include "engine/exec/engine_settings.h"
#include "engine/exec/rectangles.h"
#include "engine/images/context.h"
#include "engine/objects/card.h"
#include "engine/objects/control.h"
#include "engine/objects/globals.h"
#include "engine/platform/display.h"
#include "engine/platform/theme.h"
#include "engine/script/static_names.h"
#include "engine/stacks/stack.h"

namespace {

// The height of each scroll zone, and of the strip painted behind its arrow.
constexpr int32_t kZone = 16;
constexpr int32_t kStrip = 14;
// The horizontal scroll bar of the control is being tracked (a press on it is held).
constexpr uint32_t kHScrollbarTracked = 0x4000;

enum : uint8_t {
    kNone = 0,
    kUp = 3,
    kDown = 4,
    kUpFast = 5,
    kDownFast = 6,
};

// A native theme that draws menus draws the panel's frame with the card's background, paints
// the zones, and the zones' strips are inset by one point.
bool NativeMenuLook() {
    return QVThemeDrawsMenus();
}

int32_t Bottom(const QVRectangle& r) {
    return int32_t(r.y) + int32_t(r.height);
}

bool Reaches(const QVRectangle& dirty, int32_t top, int32_t bottom) {
    return dirty.width != 0 && dirty.height != 0 && int32_t(dirty.y) < bottom &&
           Bottom(dirty) > top;
}

}  // namespace

bool QVStack::MenuPanelScrolls() const {
    return menu_full_height_ != 0 &&
           (rect_.height != menu_full_height_ || menu_scroll_offset_ != 0);
}

void QVStack::TakeMenuPanelHeight() {
    if (menu_full_height_ == 0) menu_full_height_ = rect_.height;
    menu_scroll_direction_ = kNone;
}

void QVStack::RestoreMenuPanel() {
    menu_scroll_direction_ = kNone;
    if (menu_scroll_offset_ != 0) ScrollMenuContents(-int32_t(menu_scroll_offset_), false);
    if (menu_full_height_ == 0) return;
    rect_.height = menu_full_height_;
    min_height_ = max_height_ = menu_full_height_;
}

void QVStack::ScrollMenuContents(int32_t distance, bool redraw) {
    if (distance == 0) return;
    QVRingListEach(controls_, [&](QVControl* control) {
        QVRectangle r = control->GetRect();
        r.y = int16_t(int32_t(r.y) + distance);
        control->ApplyRect(r);
        return true;
    });
    menu_scroll_offset_ = int16_t(int32_t(menu_scroll_offset_) + distance);
    if (redraw) DirtyAll();
}

void QVStack::ScrollMenuToFocus() {
    QVControl* focused = current_card_ != nullptr ? current_card_->GetFocusedControl() : nullptr;
    if (focused == nullptr) return;
    int32_t height = rect_.height;
    int32_t full = menu_full_height_;
    QVRectangle r = focused->GetRect();
    if (height < menu_scroll_offset_ + full && Bottom(r) > height - kZone) {
        ScrollMenuContents(
            std::max(height - Bottom(r) - kZone, height - menu_scroll_offset_ - full), true);
        r = focused->GetRect();
    }
    if (menu_scroll_offset_ < 0 && r.y < kZone)
        ScrollMenuContents(std::min(kZone - int32_t(r.y), -int32_t(menu_scroll_offset_)), true);
}

void QVStack::DrawMenuPanelFrame(QVContext* context, QVRectangle& x_dirty) {
    int32_t width = rect_.width;
    int32_t height = rect_.height;
    QVRectangle panel = {0, 0, rect_.width, rect_.height};
    bool native = NativeMenuLook();
    if (!native) {
        if (context != nullptr) Draw3DBorder(*context, panel, 0, border_width_);
        x_dirty = QVRectIntersect(x_dirty, QVRectInset(panel, 2));
    }
    int32_t inset = native ? 1 : 2;
    auto strip = [&](int32_t top, const QVPoint(&arrow)[3]) {
        if (context == nullptr) return;
        if (native) {
            QVRectangle zone = {0, int16_t(top - inset), uint16_t(width), uint16_t(kZone)};
            // Native: the styles draw menus.
            (void)QVThemeDrawMenuBackground(context->GetGraphicsContext(), zone, panel, false);
        }
        SetForeground(*context, 1, false, false, false);
        context->FillRect({int16_t(inset), int16_t(top), uint16_t(std::max(0, width - 2 * inset)),
                           uint16_t(kStrip)});
        if (context->GetFillStyle() != kQVFillStyleSolid)
            context->SetFillStyle(kQVFillStyleSolid, nullptr, 0, 0);
        context->SetForeground(gQVDisplay != nullptr ? gQVDisplay->GetStandardColor(1)
                                                     : QVContext::GetBlackColor());
        context->FillPolygon(arrow, 3);
    };
    int16_t middle = int16_t(width / 2);
    if (menu_scroll_offset_ < 0 && Reaches(x_dirty, 0, kZone)) {
        int32_t cut = std::max<int32_t>(x_dirty.y, kZone);
        int32_t bottom = Bottom(x_dirty);
        x_dirty.y = int16_t(cut);
        x_dirty.height = uint16_t(std::max(0, bottom - cut));
        const QVPoint up[3] = {{middle, 4}, {int16_t(middle + 5), 9}, {int16_t(middle - 5), 9}};
        strip(inset, up);
    }
    if (height < menu_scroll_offset_ + int32_t(menu_full_height_) &&
        Reaches(x_dirty, height - kZone, height)) {
        int32_t bottom = std::min(Bottom(x_dirty), height - kZone);
        x_dirty.height = uint16_t(std::max(0, bottom - int32_t(x_dirty.y)));
        const QVPoint down[3] = {{middle, int16_t(height - 4)},
                                 {int16_t(middle + 5), int16_t(height - 9)},
                                 {int16_t(middle - 5), int16_t(height - 9)}};
        strip(height - inset - kStrip, down);
    }
}

bool QVStack::TrackMenuPanelMouse(int16_t x, int16_t y) {
    if (x >= int32_t(rect_.width)) {
        QVControl* under = current_card_ != nullptr ? current_card_->GetMouseControl() : nullptr;
        if (under == nullptr || (under->GetState() & kHScrollbarTracked) != 0) return false;
    }
    int32_t height = rect_.height;
    uint8_t wanted = kNone;
    if (menu_scroll_offset_ < 0 && y < 8)
        wanted = y < 0 ? kUpFast : kUp;
    else if (height < menu_scroll_offset_ + int32_t(menu_full_height_) && y > height - kZone)
        wanted = y > height ? kDownFast : kDown;
    if (wanted == kNone) {
        // The next tick finds nothing to do.
        menu_scroll_direction_ = kNone;
        return false;
    }
    bool running = menu_scroll_direction_ != kNone;
    menu_scroll_direction_ = wanted;
    if (!running) StepMenuPanelScroll();
    return true;
}

void QVStack::StepMenuPanelScroll() {
    uint8_t direction = menu_scroll_direction_;
    if (direction == kNone || open_count_ == 0) return;
    // The item height is the first item's; a panel without items has nothing to scroll by.
    int32_t item = controls_ != nullptr ? int32_t(controls_->GetRect().height) : 0;
    if (item == 0) {
        menu_scroll_direction_ = kNone;
        return;
    }
    int32_t offset = menu_scroll_offset_;
    int32_t height = rect_.height;
    int32_t full = menu_full_height_;
    if (direction == kUp || direction == kUpFast) {
        if (offset > -item) {
            ScrollMenuContents(-offset, true);
            menu_scroll_direction_ = kNone;
        } else {
            ScrollMenuContents(item, true);
        }
    } else if (offset + full - item < height) {
        ScrollMenuContents(height - offset - full, true);
        menu_scroll_direction_ = kNone;
    } else {
        ScrollMenuContents(-item, true);
    }
    if (menu_scroll_direction_ == kNone || gQVDisplay == nullptr) return;
    bool fast = menu_scroll_direction_ == kUpFast || menu_scroll_direction_ == kDownFast;
    // A message that cannot be queued is dropped.
    (void)gQVDisplay->ReplacePendingMessage(this, gQVNameInternal,
                                            fast ? gQVSyncRate : gQVRepeatRate);
}
