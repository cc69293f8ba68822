// The platform-neutral display: construction, the base behaviour of the virtual operations, the
// monitor cache, the mouse and click stacks and key codes.
#include "engine/platform/display.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "engine/platform/fonts_native.h"
#include "engine/platform/notify.h"
#include "engine/platform/platform_clients.h"
#include "engine/platform/script_environment.h"
#include "engine/platform/system.h"
#include "engine/platform/system_text.h"
#include "engine/platform/window_input.h"
#include "foundation/name.h"
#include "foundation/string.h"

// The base display client: no objects.

QVObjectHandle* QVDisplayClient::HandleOf(QVObject*) {
    // The base client's operations call QVPlatformClientMissing first and then give back a neutral
    // answer, such as null, false or an empty rectangle. Output arguments are left unwritten, so a
    // caller must look at the result before using them.
    QVPlatformClientMissing();
    return nullptr;
}

void QVDisplayClient::Retain(QVObjectHandle*) {
    QVPlatformClientMissing();
}

void QVDisplayClient::Release(QVObjectHandle*) {
    QVPlatformClientMissing();
}

QVObject* QVDisplayClient::ObjectOf(QVObjectHandle*) {
    QVPlatformClientMissing();
    return nullptr;
}

void QVDisplayClient::Deliver(QVObject*, QVNameRef, QVValueRef, QVValueRef) {
    QVPlatformClientMissing();
}

void QVDisplayClient::PushDeletionPool(bool) {
    QVPlatformClientMissing();
}

void QVDisplayClient::PopDeletionPool(bool) {
    QVPlatformClientMissing();
}

bool QVDisplayClient::CopyLongId(QVObject*, QVStringRef&) {
    QVPlatformClientMissing();
    return false;
}

bool QVDisplayClient::FormatNumber(QVExecContext*, double, QVStringRef&) {
    QVPlatformClientMissing();
    return false;
}

// Not handled.
uint32_t QVDisplayClient::Send(QVObject*, QVNameRef, QVValueRef) {
    QVPlatformClientMissing();
    return 10;
}

QVObject* QVDisplayClient::GetCurrentCard() {
    QVPlatformClientMissing();
    return nullptr;
}

bool QVDisplayClient::MessagesLocked() {
    QVPlatformClientMissing();
    return false;
}

bool QVDisplayClient::DispatchNextEvent() {
    QVPlatformClientMissing();
    return false;
}

bool QVDisplayClient::IsStack(QVObject*) {
    QVPlatformClientMissing();
    return false;
}

QVRectangle QVDisplayClient::GetRect(QVObject*) {
    QVPlatformClientMissing();
    return QVRectangle{0, 0, 0, 0};
}

void QVDisplayClient::ApplyRect(QVObject*, const QVRectangle&) {
    QVPlatformClientMissing();
}

void QVDisplayClient::RunDeferredRedraw() {
    QVPlatformClientMissing();
}

// The point comes back unconverted, as if the window and the stack shared one origin.
QVPoint QVDisplayClient::WindowToStack(QVObject*, QVPoint point) {
    QVPlatformClientMissing();
    return point;
}

QVPoint QVDisplayClient::StackToWindow(QVObject*, QVPoint point) {
    QVPlatformClientMissing();
    return point;
}

void QVDisplayClient::UpdateMenubar() {
    QVPlatformClientMissing();
}

bool QVDisplayClient::TakeClick(uint16_t) {
    QVPlatformClientMissing();
    return false;
}

void QVDisplayClient::ResetStackCursors() {
    QVPlatformClientMissing();
}

bool QVDisplayClient::WithImageRaster(uint32_t, void (*)(const QVGRaster&, int32_t, int32_t, void*),
                                      void*) {
    QVPlatformClientMissing();
    return false;
}

bool QVDisplayClient::CopyDragImage(QVObject*, uint32_t, QVDataRef&) {
    QVPlatformClientMissing();
    return false;
}

QVCursor* QVDisplayClient::MakeImageCursor(uint32_t) {
    QVPlatformClientMissing();
    return nullptr;
}

// An entry in the display's singly linked list of observers. BreakWaits runs the callback with its
// context and then sets broken. Entries still listed when the display goes are deleted by its
// destructor, so no pointer to one may be used after that.
struct QVDisplay::WaitBreakObserver {
    void (*callback)(void* context);
    void* context;
    WaitBreakObserver* next;
    bool broken;
};

extern "C" {

QVDisplayMessageNames gQVDisplayMessageNames;

uint32_t gQVQuitting = 0;
// The bit of value 2 sends a picked colour to the brush instead of the pen; see StorePickedColor.
uint32_t gQVModifierState = 0;
uint32_t gQVIdleRate = 200;
uint16_t gQVMoveSpeed = 200;
QVColor gQVPenColor = {0, 0, 0};
QVColor gQVBrushColor = {65535, 65535, 65535};
QVColor gQVSelectionHandleColor = {0, 0, 0};
// Colour channels run from 0 to 65535: 32896 is 128 * 257, the 8-bit value 128 widened to 16 bits.
QVColor gQVHiliteColor = {0, 0, 32896};
QVColor gQVAccentColor = {0, 0, 32896};
std::atomic<uint32_t> gQVPendingSignals[2] = {0, 0};
bool gQVInterruptPending = false;
// One bit for each button, button n in bit n - 1: with buttons 1 and 3 down the value is 5.
uint16_t gQVButtonsDown = 0;

// Lowers ASCII letters only: 65 ('A') becomes 97 and 0x1000041 becomes 0x1000061, while 200 comes
// back as it is.
uint32_t QVKeyCodeToLower(uint32_t code) {
    auto lower = [](uint32_t byte) { return byte >= 'A' && byte <= 'Z' ? byte + 32 : byte; };
    // A tagged character key is lowered only when the tag is all it carries besides the letter;
    // the other bits are dropped either way.
    if (code >= 0x1000000 && code <= 0x1FFFFFF) return 0x1000000 + (lower(code - 0x1000000) & 0xFF);
    if (code >= 128) return code;
    return lower(code);
}

}  // extern "C"

namespace {
// The display constructed last, not owned here. It becomes null when that display is destroyed and
// does not fall back to an earlier one.
QVDisplay* sCurrentDisplay = nullptr;
}  // namespace

QVDisplay* QVDisplay::GetCurrent() {
    return sCurrentDisplay;
}

QVDisplay::QVDisplay() {
    // Set first, so code reached from the calls below already finds this display through
    // GetCurrent, though a derived class's own part is not constructed yet.
    sCurrentDisplay = this;
    for (uint32_t i = 0; i < kQVStandardCursorCount; ++i)
        standard_cursors_[i] = {i, true};
    (void)QVNotifyInitialize();  // without the queue, posts fail and say so
    QVSignalsInstall();
    SetUpEngineColors();
}

// Overwrites whatever an earlier display left in the global colours, so each new display starts
// from the same set.
void QVDisplay::SetUpEngineColors() {
    gQVPenColor = black_;
    gQVBrushColor = white_;
    gQVSelectionHandleColor = black_;
    gQVHiliteColor = QVColor{0, 0, 32896};
    gQVAccentColor = QVColor{0, 0, 32896};
}

QVDisplay::~QVDisplay() {
    // Another display may have been constructed since; it must stay the current one.
    if (sCurrentDisplay == this) sCurrentDisplay = nullptr;
    delete[] neutral_screens_;
    QVNotifyFinalize();
    {
        // The queue is emptied with the lock held, so RemoveAt must not lock pending_lock_ itself.
        // The loop ends only because RemoveAt lowers count_.
        std::lock_guard<std::mutex> guard(pending_lock_);
        while (count_ != 0)
            RemoveAt(count_ - 1);
        delete[] pending_;
        pending_ = nullptr;
        capacity_ = 0;
    }
    while (movers_ != nullptr) {
        QVMover* mover = movers_;
        // Unlinking takes the mover off movers_, which both moves the loop on and keeps the list
        // from pointing at a deleted mover.
        UnlinkMover(mover);
        DeleteMover(mover);
    }
    while (runloop_actions_ != nullptr)
        RemoveRunloopAction(runloop_actions_);
    while (WaitBreakObserver* observer = wait_break_observers_) {
        // The next entry is read before this one is deleted.
        wait_break_observers_ = observer->next;
        delete observer;
    }
    ClearDisplays();
    // These handles were retained by SetStack, so the display client has to be still in place when
    // the display is destroyed.
    for (QVObjectHandle* handle : {mouse_stack_, click_stack_})
        if (handle != nullptr) gQVPlatformClients.display->Release(handle);
}

// ---- Base behaviour of the virtual operations ------------------------------------------------

bool QVDisplay::SetBeepSound(QVStringRef sound) {
    // beep_sound_ is pointed at one of these literals, not at the caller's text, so it needs no
    // copy and no release. A null or unknown name gives false and keeps the former choice.
    for (const char* name : {"internal", "system"}) {
        if (sound != nullptr && QVStringIsEqualToCString(sound, name, kQVStringCompareCaseless)) {
            beep_sound_ = name;
            return true;
        }
    }
    return false;
}

QVStringRef QVDisplay::GetBeepSound() {
    // Until a sound has been chosen the answer is "system".
    return QVSTR(beep_sound_ != nullptr ? beep_sound_ : "system");
}

bool QVDisplay::HasPlatformFeature(uint32_t) {
    return false;
}
void QVDisplay::Reserved0() {}
bool QVDisplay::Open() {
    return true;
}
bool QVDisplay::Close() {
    return true;
}
QVNameRef QVDisplay::GetDisplayName() {
    return kQVEmptyName;
}
void QVDisplay::ResetCursors() {}
// The window only borrows the cursor, so a made cursor must not be freed while a window still uses
// it. The count shows that a cursor was applied again even when it is the same one.
void QVDisplay::ApplyCursor(QVWindow* window, QVCursor* cursor) {
    if (window == nullptr) return;
    window->cursor = cursor;
    window->cursor_applications += 1;
}
// Without a screen the grab changes nothing but is kept, so that its end can be seen.
void QVDisplay::GrabPointer(QVWindow* window) {
    pointer_grab_ = window;
    if (window != nullptr) window->grabs += 1;
}
void QVDisplay::UngrabPointer() {
    pointer_grab_ = nullptr;
}
// Without a screen there is no physical size.
uint16_t QVDisplay::GetWidthMM() {
    return 0;
}
uint16_t QVDisplay::GetHeightMM() {
    return 0;
}
// The most points of a polygon, as the Windows display answers.
uint16_t QVDisplay::GetMaxPoints() {
    return 3500;
}
uint16_t QVDisplay::GetVisualClass() {
    return 1;
}
uint16_t QVDisplay::GetDepth() {
    return 0;
}
uint16_t QVDisplay::Reserved1() {
    return 0;
}
// Logical and screen coordinates are one and the same here, so these four conversions return their
// argument.
QVPoint QVDisplay::LogicalToScreenPoint(QVPoint point) {
    return point;
}
QVPoint QVDisplay::ScreenToLogicalPoint(QVPoint point) {
    return point;
}
QVRectangle QVDisplay::LogicalToScreenRect(QVRectangle rectangle) {
    return rectangle;
}
QVRectangle QVDisplay::ScreenToLogicalRect(QVRectangle rectangle) {
    return rectangle;
}
// False makes GetDisplays list the monitors afresh on each call, which also frees the list that
// the call before returned.
bool QVDisplay::DeviceCanCacheDisplays() {
    return false;
}
uint16_t QVDisplay::DeviceGetWidth() {
    return 1;
}
uint16_t QVDisplay::DeviceGetHeight() {
    return 1;
}
// Hands out a new array because GetDisplays takes ownership and frees it with delete[]; passing
// neutral_screens_ itself would lead to a double deletion. When memory runs out the outputs stay
// unwritten.
bool QVDisplay::DeviceListDisplays(bool, QVDisplayInfo*& r_displays, uint32_t& r_count) {
    const QVDisplayInfo* source =
        neutral_screens_ != nullptr ? neutral_screens_ : &kQVNeutralScreen;
    uint32_t count = neutral_screens_ != nullptr ? neutral_screen_count_ : 1;
    auto copy = new (std::nothrow) QVDisplayInfo[count];
    if (copy == nullptr) return false;
    std::copy(source, source + count, copy);
    r_displays = copy;
    r_count = count;
    return true;
}
// A fixed answer at the origin, whatever the window, so PickScreenColor adds nothing to its point
// here.
bool QVDisplay::GetWindowGeometry(QVWindow*, QVRectangle& r_rectangle) {
    r_rectangle = QVRectangle{0, 0, 32, 32};
    return true;
}
void QVDisplay::BoundRect(QVRectangle& x_rectangle, uint32_t title_margin, uint32_t, bool) {
    // Onto the screen, leaving room for a title bar when there is one.
    QVRectangle screen = GetScreenRectAt(int16_t(x_rectangle.x + x_rectangle.width / 2),
                                         int16_t(x_rectangle.y + x_rectangle.height / 2));
    int32_t top = screen.y + int32_t(title_margin);
    int32_t right = screen.x + screen.width;
    int32_t bottom = screen.y + screen.height;
    int32_t x = x_rectangle.x;
    int32_t y = x_rectangle.y;
    // Right and bottom are applied before left and top, so a rectangle too large for the screen
    // keeps its top left corner on it. On a 1000 by 800 screen at 0, 0 with a title margin of 20,
    // one at 900, 700 of 300 by 200 moves to 700, 600; one 1200 wide goes to -200 and then back to
    // 0. The size is not changed.
    if (x + x_rectangle.width > right) x = right - x_rectangle.width;
    if (y + x_rectangle.height > bottom) y = bottom - x_rectangle.height;
    if (x < screen.x) x = screen.x;
    if (y < top) y = top;
    x_rectangle.x = int16_t(x);
    x_rectangle.y = int16_t(y);
}
// False says that the 0, 0 written here is not a reading of the pointer.
bool QVDisplay::DeviceQueryMouse(int16_t& r_x, int16_t& r_y) {
    r_x = r_y = 0;
    return false;
}
void QVDisplay::DeviceSetMouse(int16_t, int16_t) {}
QVObject* QVDisplay::DeviceGetStackAtPoint(int16_t, int16_t) {
    return nullptr;
}
bool QVDisplay::GetNativeDisplay(void*&) {
    return false;
}
bool QVDisplay::IsFullScreenForced() {
    return false;
}
QVRectangle QVDisplay::GetDisplayViewport(const QVDisplayInfo& display) {
    return display.viewport;
}
// Activation is noted on the window alone; focused_window_ waits for SetInputFocus.
void QVDisplay::OpenWindow(QVWindow* window, bool do_not_activate) {
    if (window == nullptr) return;
    window->shown = true;
    window->activated = !do_not_activate;
}
void QVDisplay::HideWindow(QVWindow* window) {
    if (window == nullptr) return;
    window->shown = false;
    window->activated = false;
    // A hidden window must not go on counting as the one with the input focus.
    if (focused_window_ == window) focused_window_ = nullptr;
}
// Clears the caller's pointer along with the display's focus and grab pointers, which would
// otherwise go on naming a deleted window. The window's reference to its title is given up first.
void QVDisplay::DeleteWindow(QVWindow*& x_window) {
    if (x_window == nullptr) return;
    if (focused_window_ == x_window) focused_window_ = nullptr;
    if (pointer_grab_ == x_window) pointer_grab_ = nullptr;
    if (x_window->title != nullptr) QVValueRelease(x_window->title);
    delete x_window;
    x_window = nullptr;
}
void QVDisplay::RaiseWindow(QVWindow* window) {
    if (window != nullptr) window->raise_count += 1;
}
void QVDisplay::IconifyWindow(QVWindow* window) {
    if (window != nullptr) window->iconic = true;
}
void QVDisplay::UniconifyWindow(QVWindow* window) {
    if (window != nullptr) window->iconic = false;
}
void QVDisplay::SetWindowTitle(QVWindow* window, QVStringRef title) {
    if (window == nullptr) return;
    // The copy is made before the old title is released, so a failed copy leaves the old one in
    // place, and passing the window's own title works too. A null title leaves the window without
    // one.
    QVStringRef copy = nullptr;
    if (title != nullptr && !QVStringCopy(title, copy)) return;
    if (window->title != nullptr) QVValueRelease(window->title);
    window->title = copy;
}
void QVDisplay::PrepareStackWindow(QVObject*) {}
void QVDisplay::Flush(QVWindow*) {}
void QVDisplay::NoteMessageWindow(QVWindow*) {}
void QVDisplay::PlayBeep() {}
void QVDisplay::SetInputFocus(QVWindow* window) {
    focused_window_ = window;
}
void QVDisplay::Reserved2(int32_t) {}
void QVDisplay::CopyArea(QVWindow*, QVWindow*, const QVRectangle&, int16_t, int16_t, uint32_t) {}
QVColorTransform* QVDisplay::CreateColorTransform(const QVColorSpaceInfo*) {
    return nullptr;
}
void QVDisplay::DestroyColorTransform(QVColorTransform*) {}
bool QVDisplay::TransformImageColors(QVColorTransform*, const QVGRaster*) {
    return false;
}
QVCursor* QVDisplay::MakeCursor(const QVGRaster*, int16_t, int16_t) {
    return nullptr;
}
// The standard cursors belong to the display; a made one is the caller's to free here.
void QVDisplay::FreeCursor(QVCursor* cursor) {
    if (cursor != nullptr && !IsStandardCursor(cursor)) delete cursor;
}

// An index out of range gives null, which TakeMadeCursor relies on.
QVCursor* QVDisplay::GetStandardCursor(uint32_t index) {
    return index < kQVStandardCursorCount ? &standard_cursors_[index] : nullptr;
}

// Moves the value of a made cursor into a standard entry, whose address stays the same for windows
// already using it. The made record is used up on success and on refusal alike, except when it is
// null or is the standard entry itself.
bool QVDisplay::TakeMadeCursor(uint32_t index, QVCursor* made) {
    QVCursor* record = GetStandardCursor(index);
    if (made == nullptr || made == record) return false;
    // An index out of range, a cursor of another kind or one with a zero value is refused.
    bool taken = record != nullptr && made->kind == kQVCursorKindMade && made->value != 0;
    // The made record leaves with the entry's old cursor, which freeing it destroys.
    if (taken) {
        std::swap(record->kind, made->kind);
        std::swap(record->value, made->value);
    }
    FreeCursor(made);
    return taken;
}

// Decides by address within the array, so FreeCursor does not delete a cursor that is part of the
// display.
bool QVDisplay::IsStandardCursor(const QVCursor* cursor) const {
    return cursor >= standard_cursors_ && cursor < standard_cursors_ + kQVStandardCursorCount;
}

void QVDisplay::InvalidateWindowArea(QVWindow* window, const QVRectangle& area) {
    // An empty area neither grows the pending area nor counts as an invalidation.
    if (window == nullptr || area.width == 0 || area.height == 0) return;
    QVRectangle& invalid = window->invalid;
    if (invalid.width == 0 || invalid.height == 0) {
        invalid = area;
    } else {
        // The edges are worked out in 32 bits because x plus width can pass the 16-bit range.
        // Joining {10, 10, 20, 20} with {40, 0, 10, 10} gives edges 10, 0, 50 and 30, hence {10,
        // 0, 40, 30}, the gap between them included.
        int32_t left = std::min<int32_t>(invalid.x, area.x);
        int32_t top = std::min<int32_t>(invalid.y, area.y);
        int32_t right = std::max<int32_t>(invalid.x + invalid.width, area.x + area.width);
        int32_t bottom = std::max<int32_t>(invalid.y + invalid.height, area.y + area.height);
        invalid = {int16_t(left), int16_t(top), uint16_t(std::min(right - left, 65535)),
                   uint16_t(std::min(bottom - top, 65535))};
    }
    window->invalidations += 1;
}
// The address itself is the identifier, so it is unique only while the window exists.
uintptr_t QVDisplay::GetWindowId(QVWindow* window) {
    return reinterpret_cast<uintptr_t>(window);
}

// The new window is the caller's, to be given back through DeleteWindow. Null means that there was
// no memory for it.
QVWindow* QVDisplay::CreateWindow(const QVRectangle& rectangle, uint32_t mode) {
    auto window = new (std::nothrow) QVWindow;
    if (window == nullptr) return nullptr;
    window->rect = rectangle;
    window->mode = mode;
    return window;
}

QVWindow* QVDisplay::CreateStackWindow(const QVStackWindowRequest& request) {
    QVWindow* window = CreateWindow(request.rect, request.mode);
    if (window == nullptr) return nullptr;
    window->ignores_mouse = request.ignore_mouse_events;
    // A mask wins over a region: with both in the request the window counts as masked and not as
    // region-shaped. The flag without mask data counts as no mask.
    bool masked = request.has_mask && request.mask != nullptr;
    window->mask_width = masked ? request.mask_width : 0;
    window->mask_height = masked ? request.mask_height : 0;
    window->region_shaped = !masked && request.region != nullptr;
    return window;
}

void QVDisplay::PlaceWindow(QVWindow* window, const QVRectangle& rectangle) {
    if (window != nullptr) window->rect = rectangle;
}

void QVDisplay::SetWindowAlpha(QVWindow* window, uint8_t alpha) {
    if (window != nullptr) window->alpha = alpha;
}

void QVDisplay::SetWindowIgnoresMouse(QVWindow* window, bool ignore) {
    if (window != nullptr) window->ignores_mouse = ignore;
}

void QVDisplay::SetWindowMode(QVWindow* window, uint32_t mode) {
    if (window != nullptr) window->mode = mode;
}

void QVDisplay::SetWindowOwner(QVWindow* window, QVWindow* owner) {
    if (window != nullptr) window->owner = owner;
}

// Only the size is kept, not the mask bytes, so the caller's buffer is not needed after the call.
// A null mask sets both sizes to 0.
void QVDisplay::SetWindowMask(QVWindow* window, const uint8_t* mask, uint32_t width,
                              uint32_t height, uint32_t) {
    if (window == nullptr) return;
    window->mask_width = mask != nullptr ? width : 0;
    window->mask_height = mask != nullptr ? height : 0;
}

void* QVDisplay::CreateRegionFromImage(const QVGRaster&) {
    return nullptr;
}

void QVDisplay::DestroyRegion(void*) {}

// Notes only whether there is a region; the pointer itself is not kept.
void QVDisplay::SetWindowRegion(QVWindow* window, void* region) {
    if (window != nullptr) window->region_shaped = region != nullptr;
}

void QVDisplay::UpdateWindowRegion(QVWindow* window, QVGRegionRef region) {
    if (window == nullptr || QVGRegionIsEmpty(region)) return;
    // The region is reduced to its bounding box, so parts outside the region can be invalidated as
    // well. The bounds are clamped because a plain cast to 16 bits would wrap: an x of 40000
    // becomes 32767 and not a negative number.
    QVGIntegerRectangle bounds = QVGRegionGetBounds(region);
    InvalidateWindowArea(window, {int16_t(std::clamp<int32_t>(bounds.x, -32768, 32767)),
                                  int16_t(std::clamp<int32_t>(bounds.y, -32768, 32767)),
                                  uint16_t(std::min<uint32_t>(bounds.width, 65535)),
                                  uint16_t(std::min<uint32_t>(bounds.height, 65535))});
}

bool QVDisplay::GetWindowPixels(QVWindow* window, uint32_t width, uint32_t height,
                                QVGRaster& r_raster) {
    if (!keeps_window_pixels_ || window == nullptr || width == 0 || height == 0) return false;
    // The same size hands back the same buffer with its picture; another size fills it all with
    // opaque black. The raster points into window->pixels, so it is good only until the size
    // changes or the window is deleted.
    if (window->pixel_width != width || window->pixel_height != height) {
        if (!qv_system::Guarded([&] {
                window->pixels.assign(size_t(width) * height, 0xFF000000);
                return true;
            })) {
            // With the sizes back at 0, the next call allocates again instead of matching a buffer
            // that is not there.
            window->pixels.clear();
            window->pixel_width = window->pixel_height = 0;
            return false;
        }
        window->pixel_width = width;
        window->pixel_height = height;
    }
    // The stride is in bytes, four to a pixel: a width of 640 gives 2560.
    r_raster = {kQVGRasterFormatOpaque, width, height, width * 4, window->pixels.data()};
    return true;
}

QVRectangle QVDisplay::GetScreenRectAt(int16_t x, int16_t y) {
    const QVDisplayInfo* displays = nullptr;
    uint32_t count = GetDisplays(displays, true);
    for (uint32_t i = 0; i < count; ++i) {
        // The right and bottom edges lie outside, so adjoining work areas do not share a point:
        // with one from 0 to 1000 and the next starting at 1000, an x of 1000 belongs to the
        // second.
        const QVRectangle& area = displays[i].work_area;
        if (x >= area.x && y >= area.y && x < area.x + area.width && y < area.y + area.height)
            return area;
    }
    // A point on no display gets the first display's work area, and the neutral rectangle stands
    // in when nothing could be listed.
    return count != 0 ? displays[0].work_area : kQVNeutralScreenRect;
}
// Identifiers from GetWindowId are not turned back into windows here.
QVWindow* QVDisplay::MakeWindowFromId(uintptr_t) {
    return nullptr;
}
void* QVDisplay::GetNativeWindowHandle(QVWindow*) {
    return nullptr;
}
int32_t QVDisplay::GetBeepAttribute(uint32_t) {
    return 0;
}
void QVDisplay::SetBeepAttribute(uint32_t, int32_t) {}
QVNameRef QVDisplay::GetVendorName() {
    return kQVEmptyName;
}
uint16_t QVDisplay::GetImageDepth() {
    return 32;
}
QVWindow* QVDisplay::GetRootWindow() {
    return nullptr;
}
// Null makes PickScreenColor settle on black. An override must allocate its pixels with new[],
// since PickScreenColor frees them with delete[].
uint32_t* QVDisplay::Snapshot(QVRectangle&, QVWindow*, QVStringRef, QVPoint) {
    return nullptr;
}
void QVDisplay::EnableBackdrop(bool) {}
void QVDisplay::DisableBackdrop(bool) {}
void QVDisplay::ConfigureBackdrop(const QVColor&, QVGImageRef, const QVGAffineTransform&,
                                  QVGImageRef) {}
void QVDisplay::NoteWindowId(uintptr_t, QVWindow*) {}
void QVDisplay::HideMenubar() {}
void QVDisplay::HideTaskbar() {}
void QVDisplay::ShowMenubar() {}
void QVDisplay::ShowTaskbar() {}
const QVColor* QVDisplay::GetFocusColor() {
    return nullptr;
}
void QVDisplay::ProcessPendingPaints() {}
bool QVDisplay::AbortKeyPressed() {
    return TakeSimulatedAbortKeyPress();
}
void QVDisplay::NoteWindowRaised(QVWindow*) {}
void QVDisplay::NoteWindowShown(QVWindow*) {}
void QVDisplay::NoteWindowActivated() {}
uint16_t QVDisplay::QueryModifiers() {
    // Without windows there are no live keys: only a simulated event's modifiers.
    return simulated_modifiers_;
}
bool QVDisplay::GetMouseButtonState(uint16_t button, bool& r_aborted) {
    r_aborted = false;
    // Without windows the buttons down are those the engine's input holds.
    return HeldButtonDown(button);
}
bool QVDisplay::HeldButtonDown(uint16_t button) {
    // Button 0 asks for any of the first three, mask 7. Button 2 tests bit 1, mask 2. Numbers
    // above 16 answer false, as gQVButtonsDown has only 16 bits.
    if (button == 0) return (gQVButtonsDown & 0x7) != 0;
    return button <= 16 && (gQVButtonsDown & (1u << (button - 1))) != 0;
}
bool QVDisplay::GetMouseClick(uint16_t button, bool& r_aborted) {
    // Without windows the clicks are the engine queue's, filled by whatever plays the input.
    r_aborted = Wait(0, false, false);
    // After an aborted wait TakeClick is not called, so this call takes no click from the queue.
    return !r_aborted && gQVPlatformClients.display->TakeClick(button);
}
void QVDisplay::PingWait() {
    QVNotifyWake();
}
void QVDisplay::FlushEvents(uint32_t) {}
void QVDisplay::UpdateMenubar() {
    gQVPlatformClients.display->UpdateMenubar();
}
bool QVDisplay::WasDoubleClick() {
    return third_click_;
}
QVStringRef QVDisplay::GetKeysDown() {
    // The caller owns the list, as the Windows display's.
    return static_cast<QVStringRef>(QVValueRetain(kQVEmptyString));
}
uint8_t QVDisplay::GetFontLanguage(QVStringRef) {
    return 0;
}
void QVDisplay::CancelComposition(QVWindow*) {}
void QVDisplay::EndCompositionForAll(QVValueRef, QVValueRef) {}
void QVDisplay::Reserved3() {}
void QVDisplay::SetTextInputActive(bool) {}
void QVDisplay::HidePointerWhileTyping() {}
void QVDisplay::Reserved4() {}
void QVDisplay::SetApplicationIcon(QVValueRef) {}
void QVDisplay::SetIconMenu(QVValueRef) {}
void QVDisplay::ConfigureStatusIcon(uint32_t, QVStringRef, QVStringRef) {}
void QVDisplay::SetRaiseWindows(bool) {}
// The printer comes from the printer client, which therefore has to be in place before the first
// call.
QVPrinter* QVDisplay::CreatePrinter() {
    return gQVPlatformClients.printer->CreateNeutralPrinter();
}
QVStringRef QVDisplay::ListPrinters() {
    return kQVEmptyString;
}
uint32_t QVDisplay::Reserved5() {
    return 0;
}
void QVDisplay::Reserved6() {}
void QVDisplay::Reserved7() {}
void QVDisplay::Reserved8() {}
// The neutral display has no dialogs of its own: the dialog stacks answer.
bool QVDisplay::AnswerFileDialog(QVStringRef, QVStringRef, QVStringRef, QVStringRef, uint32_t,
                                 QVStringRef&, QVStringRef&) {
    return false;
}
bool QVDisplay::AnswerFileWithTypesDialog(QVStringRef, QVStringRef, const QVStringRef*, uint32_t,
                                          QVStringRef, uint32_t, QVStringRef&, QVStringRef&) {
    return false;
}
bool QVDisplay::AskFileDialog(QVStringRef, QVStringRef, QVStringRef, QVStringRef, uint32_t,
                              QVStringRef&, QVStringRef&) {
    return false;
}
bool QVDisplay::AskFileWithTypesDialog(QVStringRef, QVStringRef, const QVStringRef*, uint32_t,
                                       QVStringRef, uint32_t, QVStringRef&, QVStringRef&) {
    return false;
}
bool QVDisplay::AnswerFolderDialog(QVStringRef, QVStringRef, QVStringRef, uint32_t, QVStringRef&,
                                   QVStringRef&) {
    return false;
}
// As with the file and folder dialogs above, false comes back with the outputs untouched, so the
// caller must not read them.
bool QVDisplay::AnswerColorDialog(QVStringRef, const QVColor&, bool, bool&, QVColor&) {
    return false;
}

uint32_t QVDisplay::RunDragDrop(QVWindow*, uint32_t, QVObject*, QVPoint) {
    return 0;
}
QVScriptEnvironment* QVDisplay::CreateScriptEnvironment(QVStringRef language) {
    return QVPlatformCreateScriptEnvironment(language);
}
uint32_t QVDisplay::Reserved9() {
    return 0;
}
bool QVDisplay::Reserved10() {
    return false;
}
// Files for every program are files for this process here: nothing is installed for others.
bool QVDisplay::LoadFont(QVStringRef path, bool) {
    return qv_fonts::LoadFile(path);
}
bool QVDisplay::UnloadFont(QVStringRef path, bool) {
    return qv_fonts::UnloadFile(path);
}
void QVDisplay::NoteFocusIn(QVObject*, uint32_t) {}
void QVDisplay::NoteFocusOut(QVObject*, uint32_t) {}
void QVDisplay::NoteFieldTyping(QVValueRef) {}
void QVDisplay::GetSystemAppearance(int32_t& r_appearance) {
    r_appearance = 0;
}

// ---- Monitors ---------------------------------------------------------------------------------

uint32_t QVDisplay::GetDisplays(const QVDisplayInfo*& r_displays, bool effective) {
    // The list is reused only when the same kind of area is asked for and the device allows
    // caching. Otherwise it is freed and listed again, so a pointer from an earlier call must not
    // be used after this one.
    if (displays_ == nullptr || displays_effective_ != effective || !DeviceCanCacheDisplays()) {
        ClearDisplays();
        QVDisplayInfo* listed = nullptr;
        uint32_t count = 0;
        // After a failed or empty listing displays_ stays null and the count 0, as ClearDisplays
        // left them. An array that came with a count of 0 is still freed.
        if (DeviceListDisplays(effective, listed, count) && listed != nullptr && count != 0) {
            displays_ = listed;
            display_count_ = count;
            displays_effective_ = effective;
        } else {
            delete[] listed;
        }
    }
    r_displays = displays_;
    return display_count_;
}

void QVDisplay::DisplaysChanged(bool& r_changed) {
    // The old list is detached rather than cleared: GetDisplays then has to list again, and the
    // old one is still there to compare with. It is freed at the end, so pointers callers kept
    // from before are no longer valid.
    QVDisplayInfo* old = std::exchange(displays_, nullptr);
    uint32_t old_count = std::exchange(display_count_, 0);
    const QVDisplayInfo* listed = nullptr;
    uint32_t count = GetDisplays(listed, displays_effective_);
    // The counts are compared first, so memcmp only meets two lists of the same non-zero length.
    // If there was no list before, a first successful listing counts as a change.
    r_changed = count != old_count ||
                (count != 0 && std::memcmp(listed, old, count * sizeof(QVDisplayInfo)) != 0);
    delete[] old;
}

void QVDisplay::ClearDisplays() {
    delete[] displays_;
    displays_ = nullptr;
    display_count_ = 0;
}

bool QVDisplay::GetMaxPixelScale(float& r_scale) {
    const QVDisplayInfo* displays = nullptr;
    uint32_t count = GetDisplays(displays, false);
    // Starting from the first display and not from 1 keeps scales below 1: displays at 0.5 and
    // 0.75 give 0.75. With no display the answer is 1.
    float scale = count != 0 ? displays[0].pixel_scale : 1.0f;
    for (uint32_t i = 1; i < count; ++i)
        scale = std::max(scale, displays[i].pixel_scale);
    r_scale = scale;
    return true;
}

// Picks the display with the largest overlap, or, when none overlaps, the one whose centre is
// closest. With two 1000 by 800 work areas side by side from 0, 0, a rectangle at 900, 100 of 300
// by 200 covers 100 * 200 = 20000 of the first and 200 * 200 = 40000 of the second, so the second
// is returned. The result is a copy and outlives the list.
QVDisplayInfo QVDisplay::GetNearestDisplay(const QVRectangle& rectangle) {
    const QVDisplayInfo* displays = nullptr;
    uint32_t count = GetDisplays(displays, false);
    if (count == 0) return QVDisplayInfo{0, {0, 0, 0, 0}, {0, 0, 0, 0}, 1.0f};
    auto centre = [](const QVRectangle& r) {
        return std::pair<int64_t, int64_t>(r.x + r.width / 2, r.y + r.height / 2);
    };
    uint32_t best_overlap = 0, best_distance = 0;
    int64_t largest_overlap = 0, smallest_distance = -1;
    for (uint32_t i = 0; i < count; ++i) {
        const QVRectangle& area = displays[i].work_area;
        int64_t left = std::max<int64_t>(area.x, rectangle.x);
        int64_t top = std::max<int64_t>(area.y, rectangle.y);
        int64_t right = std::min<int64_t>(area.x + area.width, rectangle.x + rectangle.width);
        int64_t bottom = std::min<int64_t>(area.y + area.height, rectangle.y + rectangle.height);
        int64_t overlap = right > left && bottom > top ? (right - left) * (bottom - top) : 0;
        // The strict comparison leaves a tie with the display listed first; the distance test
        // below does the same.
        if (overlap > largest_overlap) {
            largest_overlap = overlap;
            best_overlap = i;
        }
        auto [ax, ay] = centre(area);
        auto [rx, ry] = centre(rectangle);
        // Squared distances order the displays as well as true ones would. They need 64 bits:
        // 60000 squared is 3600000000, beyond a signed 32-bit integer.
        int64_t distance = (ax - rx) * (ax - rx) + (ay - ry) * (ay - ry);
        if (smallest_distance < 0 || distance < smallest_distance) {
            smallest_distance = distance;
            best_distance = i;
        }
    }
    return displays[largest_overlap > 0 ? best_overlap : best_distance];
}

QVDisplayInfo QVDisplay::FindScreenForRect(const QVRectangle& rectangle) {
    const QVDisplayInfo* displays = nullptr;
    // With no displays listed this gives the neutral screen, where GetNearestDisplay would answer
    // with empty rectangles.
    if (GetDisplays(displays, false) == 0) return kQVNeutralScreen;
    return GetNearestDisplay(rectangle);
}

// Replaces the screens that the base DeviceListDisplays reports; null or a count of 0 goes back to
// the single built-in one. The copy is made before the old list is freed, so running out of memory
// changes nothing.
bool QVDisplay::SetNeutralScreens(const QVDisplayInfo* screens, uint32_t count) {
    QVDisplayInfo* copy = nullptr;
    if (screens != nullptr && count != 0) {
        copy = new (std::nothrow) QVDisplayInfo[count];
        if (copy == nullptr) return false;
        std::copy(screens, screens + count, copy);
    }
    delete[] neutral_screens_;
    neutral_screens_ = copy;
    neutral_screen_count_ = copy != nullptr ? count : 0;
    // The cached list may describe the former screens, so it is dropped and pointers into it end
    // here.
    ClearDisplays();
    return true;
}

// ---- Mouse and click stacks -------------------------------------------------------------------

namespace {

// Keeps a retained handle, not the object, together with the point in the stack's own coordinates.
// With no stack the handle becomes null and the point is kept in window coordinates.
void SetStack(QVObjectHandle*& x_handle, QVPoint& r_point, QVObject* stack, QVPoint window_point) {
    QVObjectHandle* handle =
        stack != nullptr ? gQVPlatformClients.display->HandleOf(stack) : nullptr;
    // The new handle is retained before the old one is released: when both are the same, the
    // reverse order could give up the last reference in between.
    if (handle != nullptr) gQVPlatformClients.display->Retain(handle);
    if (x_handle != nullptr) gQVPlatformClients.display->Release(x_handle);
    x_handle = handle;
    r_point = stack != nullptr ? gQVPlatformClients.display->WindowToStack(stack, window_point)
                               : window_point;
}

// Undoes SetStack's conversion at the time of asking, so the answer follows the stack's present
// geometry and not that of the moment when the point was stored. Without a stack the stored point
// is returned as it is.
QVObject* GetStack(QVObjectHandle* handle, QVPoint point, QVPoint& r_window_point) {
    QVObject* stack = handle != nullptr ? gQVPlatformClients.display->ObjectOf(handle) : nullptr;
    r_window_point =
        stack != nullptr ? gQVPlatformClients.display->StackToWindow(stack, point) : point;
    return stack;
}

}  // namespace

void QVDisplay::SetMouseStackAndLocation(QVObject* stack, QVPoint window_point) {
    SetStack(mouse_stack_, mouse_position_, stack, window_point);
}

QVObject* QVDisplay::GetMouseStackAndLocation(QVPoint& r_window_point) {
    return GetStack(mouse_stack_, mouse_position_, r_window_point);
}

void QVDisplay::SetClickStackAndLocation(QVObject* stack, QVPoint window_point) {
    SetStack(click_stack_, click_position_, stack, window_point);
}

QVObject* QVDisplay::GetClickStackAndLocation(QVPoint& r_window_point) {
    return GetStack(click_stack_, click_position_, r_window_point);
}

void QVDisplay::BreakWaits() {
    for (WaitBreakObserver* observer = wait_break_observers_; observer != nullptr;
         observer = observer->next) {
        // The entry is still used after its callback, for broken and for next, so a callback must
        // not delete its own observer. The flag is set only when the callback has returned.
        observer->callback(observer->context);
        observer->broken = true;
    }
}

// ---- Colours ----------------------------------------------------------------------------------

void QVDisplay::PickScreenColor(QVWindow* window, int16_t x, int16_t y, QVColor* r_color) {
    // Three sources are tried in order: the window's drawing surface, the pixels kept for it, then
    // a snapshot of one pixel. The first that exists decides, even when the point lies outside it.
    // Black remains when none yields a pixel.
    QVColor color{0, 0, 0};
    const QVImageBitmap* surface = window != nullptr ? window->surface : nullptr;
    if (surface != nullptr) {
        // A point off the picture is black, as the screen beyond a window would be unknown.
        if (x >= 0 && y >= 0 && uint32_t(x) < surface->width && uint32_t(y) < surface->height) {
            // The stride counts bytes, so the row is found through a byte pointer and only then
            // indexed in pixels. Red sits in bits 16 to 23, green in 8 to 15 and blue in the low
            // byte. Multiplying by 257 widens a channel to the full 16-bit range: 255 becomes
            // 65535 and 128 becomes 32896.
            uint32_t pixel = reinterpret_cast<const uint32_t*>(
                reinterpret_cast<const uint8_t*>(surface->data) + size_t(y) * surface->stride)[x];
            color = QVColor{uint16_t(((pixel >> 16) & 0xFF) * 257),
                            uint16_t(((pixel >> 8) & 0xFF) * 257), uint16_t((pixel & 0xFF) * 257)};
        }
        StorePickedColor(color, r_color);
        return;
    }
    // A window whose pixels the display keeps is read there, black off its edges.
    if (window != nullptr && !window->pixels.empty()) {
        if (x >= 0 && y >= 0 && uint32_t(x) < window->pixel_width &&
            uint32_t(y) < window->pixel_height) {
            uint32_t pixel = window->pixels[size_t(y) * window->pixel_width + uint32_t(x)];
            color = QVColor{uint16_t(((pixel >> 16) & 0xFF) * 257),
                            uint16_t(((pixel >> 8) & 0xFF) * 257), uint16_t((pixel & 0xFF) * 257)};
        }
        StorePickedColor(color, r_color);
        return;
    }
    QVRectangle area{x, y, 1, 1};
    if (window != nullptr) {
        QVRectangle frame;
        if (GetWindowGeometry(window, frame)) {
            // The point counts from the window's corner, so the frame's origin is added: an x of 5
            // in a window at 100 becomes 105. If the geometry cannot be had, the point is used as
            // given.
            area.x = int16_t(area.x + frame.x);
            area.y = int16_t(area.y + frame.y);
        }
    }
    if (uint32_t* pixels = Snapshot(area, window, nullptr, QVPoint{1, 1})) {
        uint32_t pixel = pixels[0];
        color = QVColor{uint16_t(((pixel >> 16) & 0xFF) * 257),
                        uint16_t(((pixel >> 8) & 0xFF) * 257), uint16_t((pixel & 0xFF) * 257)};
        delete[] pixels;
    }
    StorePickedColor(color, r_color);
}

// A caller that passes r_color gets the colour there and the globals stay as they are. With null
// the colour becomes the engine's brush or pen colour, chosen by the modifier bit of value 2 at
// the moment of storing.
void QVDisplay::StorePickedColor(const QVColor& color, QVColor* r_color) {
    if (r_color != nullptr)
        *r_color = color;
    else if ((gQVModifierState & 2) != 0)
        gQVBrushColor = color;
    else
        gQVPenColor = color;
}
