// The platform-neutral display services: timed messages and run-loop actions, movers, the
// monitor cache, the mouse and click stacks, and every virtual operation a windowing display
// overrides. The messages' objects are opaque here; the engine's display client lets the display
// hold their handles and deliver to them.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "engine/platform/color_space.h"
#include "engine/platform/cursors.h"
#include "engine/platform/geometry.h"
#include "engine/platform/pixel_bitmap.h"
#include "engine/platform/stack_window.h"
#include "foundation/value.h"
#include "graphics/geometry.h"
#include "graphics/image.h"
#include "graphics/raster.h"
#include "graphics/region.h"

class QVDisplay;
class QVExecContext;
class QVObject;
class QVObjectHandle;
class QVPrinter;

// What the display asks of the objects it holds and delivers to; the object model's client
// answers (the stacks and controls add theirs). The base answers as if there were no objects:
// no handles, nothing delivered, no stacks and no images.
class QVDisplayClient {
public:
    constexpr QVDisplayClient() = default;
    virtual ~QVDisplayClient() = default;
    // The object's own handle, no new reference; none when it has none.
    virtual QVObjectHandle* HandleOf(QVObject* object);
    virtual void Retain(QVObjectHandle* handle);
    virtual void Release(QVObjectHandle* handle);
    // The handle's object, none once it is gone.
    virtual QVObject* ObjectOf(QVObjectHandle* handle);
    // Hands a due message with its parameters (either may be none) to the object's Timer, the
    // execution globals saved, reset and restored around it.
    virtual void Deliver(QVObject* object, QVNameRef message, QVValueRef first, QVValueRef second);
    // A wait that dispatches brackets itself in a deletion pool.
    virtual void PushDeletionPool(bool enabled);
    virtual void PopDeletionPool(bool enabled);
    // The object's long id, and a number in the context's number format.
    [[nodiscard]] virtual bool CopyLongId(QVObject* object, QVStringRef& r_id);
    [[nodiscard]] virtual bool FormatNumber(QVExecContext* context, double number,
                                            QVStringRef& r_text);
    // Sends the message to the object (a value: its one parameter); the handling status.
    [[nodiscard]] virtual uint32_t Send(QVObject* object, QVNameRef message, QVValueRef value);
    // The current card of the default stack, none without one.
    virtual QVObject* GetCurrentCard();
    [[nodiscard]] virtual bool MessagesLocked();
    // Delivers one queued engine event; false when none is queued.
    [[nodiscard]] virtual bool DispatchNextEvent();
    // A stack (kind below 48) takes the rectangle at once; a control redraws it later.
    [[nodiscard]] virtual bool IsStack(QVObject* object);
    virtual QVRectangle GetRect(QVObject* object);
    virtual void ApplyRect(QVObject* object, const QVRectangle& rectangle);
    // Runs the deferred redraw when it is pending.
    virtual void RunDeferredRedraw();
    // Points between a stack's window and the stack.
    virtual QVPoint WindowToStack(QVObject* stack, QVPoint point);
    virtual QVPoint StackToWindow(QVObject* stack, QVPoint point);
    // Makes the menus of the menubar group ready.
    virtual void UpdateMenubar();
    // Takes a press and its release of the button (1 to 3, 0 any) out of the engine's queue.
    [[nodiscard]] virtual bool TakeClick(uint16_t button);
    // The standard cursors are made again: nothing may keep pointing into the old ones, and
    // every open stack resolves its cursor again.
    virtual void ResetStackCursors();
    // Calls `use` with the bitmap and hot spot of the image of the id in the open main stacks
    // while its bitmap is locked; false when there is no such image or bitmap.
    [[nodiscard]] virtual bool WithImageRaster(uint32_t image_id,
                                               void (*use)(const QVGRaster& raster, int32_t hot_x,
                                                           int32_t hot_y, void* context),
                                               void* context);
    // The bitmap of an image object as the DIB of a drag image for the system version (major
    // 65536 + minor 256); false without one.
    [[nodiscard]] virtual bool CopyDragImage(QVObject* image, uint32_t system_version,
                                             QVDataRef& r_dib);
    // A new cursor (the display's MakeCursor) from the image of the id in the open main stacks,
    // made as the cursor settings want it; none without such an image or bitmap.
    virtual QVCursor* MakeImageCursor(uint32_t image_id);
};

// A callback run on every wait turn.
typedef void (*QVRunloopCallback)(void* context);
struct QVRunloopAction;

extern "C" {

// The abort key was pressed while aborting was not allowed; the interrupt function reads it
// and every top-level run clears it.
extern bool gQVInterruptPending;

// The names of the messages the display sends by itself. Engine open hands down the engine's
// static names and engine close takes them back; without them the display makes each from its
// text.
struct QVDisplayMessageNames {
    QVNameRef idle = nullptr;
    QVNameRef signal = nullptr;
    QVNameRef move_stopped = nullptr;
};
extern QVDisplayMessageNames gQVDisplayMessageNames;

// Set when the engine is to stop; a wait then returns.
extern uint32_t gQVQuitting;
// The modifier keys at the last input event: shift 1, control 2, alt 4, caps lock 128.
extern uint32_t gQVModifierState;
// "idlerate" (milliseconds) and "movespeed" (pixels a second, 0 counting as 1).
extern uint32_t gQVIdleRate;
extern uint16_t gQVMoveSpeed;
// The engine colours the display sets up.
extern QVColor gQVPenColor;
extern QVColor gQVBrushColor;
extern QVColor gQVSelectionHandleColor;
extern QVColor gQVHiliteColor;
extern QVColor gQVAccentColor;
// Operating-system signals of kind 1 and 2 not yet passed on as "signal" messages.
extern std::atomic<uint32_t> gQVPendingSignals[2];

// The display of a program with a user interface: the windowing display where there is one,
// else the neutral display. None when memory runs out.
QVDisplay* QVPlatformCreateDisplay(void);

// Counts SIGUSR1 and SIGUSR2 into the pending signals; nothing where no such signals exist.
void QVSignalsInstall(void);

// The engine key code lowered for shortcut matching.
uint32_t QVKeyCodeToLower(uint32_t code);

}  // extern "C"

// One timed message.
struct QVPendingMessage {
    double due;
    QVObjectHandle* object;
    QVNameRef message;
    QVValueRef first;
    QVValueRef second;
    // What scripts see; 0 for engine-internal messages.
    uint32_t id;
};

// One object being moved along a path.
struct QVMover {
    QVMover* next = nullptr;
    QVObjectHandle* target = nullptr;
    QVPoint* points = nullptr;
    uint16_t last_index = 0;
    uint16_t segment = 0;
    int16_t target_left = 0;
    int16_t target_top = 0;
    double dx = 0;
    double dy = 0;
    double start_time = 0;
    double segment_duration = 0;
    double speed = 0;
    bool silent = false;
};

// One monitor.
struct QVDisplayInfo {
    uint32_t index;
    QVRectangle viewport;
    QVRectangle work_area;
    float pixel_scale;
};

// The neutral platform's window: a record of what was asked of it, without pixels, so that
// opening and closing stacks can be followed without a screen.
struct QVWindow {
    // A windowing display keeps more in a record of its own.
    virtual ~QVWindow() = default;
    // A windowing display's own window, none for a record only.
    void* native = nullptr;
    QVRectangle rect = {0, 0, 0, 0};
    QVStringRef title = nullptr;
    QVWindow* owner = nullptr;
    uint32_t mode = 0;
    uint32_t raise_count = 0;
    uint8_t alpha = 255;
    bool shown = false;
    bool activated = false;
    bool iconic = false;
    bool enabled = true;
    // Mouse events pass through to what is below.
    bool ignores_mouse = false;
    // The size of the mask shape given last, 0 by 0 for none.
    uint32_t mask_width = 0;
    uint32_t mask_height = 0;
    // A region shape was given last.
    bool region_shaped = false;
    // The cursor applied last and how often one was applied.
    QVCursor* cursor = nullptr;
    uint32_t cursor_applications = 0;
    // The bounds of what was marked invalid (device pixels), and how often.
    QVRectangle invalid = {0, 0, 0, 0};
    uint32_t invalidations = 0;
    // How often the pointer was grabbed for the window.
    uint32_t grabs = 0;
    // The window's picture in memory (window coordinates, premultiplied), which a colour pick
    // reads; not owned, none when nothing painted one.
    const QVImageBitmap* surface = nullptr;
    // The window's own pixels (opaque 32-bit, device size) while the display keeps them.
    std::vector<uint32_t> pixels;
    uint32_t pixel_width = 0;
    uint32_t pixel_height = 0;
};

// The one screen of the neutral platform unless others are set.
constexpr QVRectangle kQVNeutralScreenRect = {0, 0, 1024, 768};
constexpr QVDisplayInfo kQVNeutralScreen = {0, kQVNeutralScreenRect, kQVNeutralScreenRect, 1.0f};

// Opaque platform records.
struct QVColorTransform;
struct QVScriptEnvironment;

// What a windowing display read from the system when it opened, for engine open to copy into
// the engine's settings.
struct QVDisplaySystemSettings {
    bool read = false;
    uint32_t caret_blink_ms = 0;
    uint32_t double_click_ms = 0;
    uint16_t drag_threshold = 0;
};

class QVDisplay {
public:
    // The most messages pending at once.
    static constexpr uint32_t kPendingLimit = 65535;
    // Movers are stepped at most this often (seconds).
    static constexpr double kMoverPeriod = 0.020;

    QVDisplay();
    virtual ~QVDisplay();
    QVDisplay(const QVDisplay&) = delete;
    QVDisplay& operator=(const QVDisplay&) = delete;

    // The display made last and not yet deleted: where the platform's own services (the
    // sockets) queue their messages and wait. None without one.
    static QVDisplay* GetCurrent();

    // ---- Virtual operations, in slot order ----
    [[nodiscard]] virtual bool SetBeepSound(QVStringRef sound);
    virtual QVStringRef GetBeepSound();
    [[nodiscard]] virtual bool HasPlatformFeature(uint32_t feature);
    virtual void Reserved0();
    [[nodiscard]] virtual bool Open();
    [[nodiscard]] virtual bool Close();
    virtual QVNameRef GetDisplayName();
    virtual void ResetCursors();
    virtual void ApplyCursor(QVWindow* window, QVCursor* cursor);
    virtual void GrabPointer(QVWindow* window);
    virtual void UngrabPointer();
    virtual uint16_t GetWidthMM();
    virtual uint16_t GetHeightMM();
    virtual uint16_t GetMaxPoints();
    virtual uint16_t GetVisualClass();
    virtual uint16_t GetDepth();
    virtual uint16_t Reserved1();
    virtual QVPoint LogicalToScreenPoint(QVPoint point);
    virtual QVPoint ScreenToLogicalPoint(QVPoint point);
    virtual QVRectangle LogicalToScreenRect(QVRectangle rectangle);
    virtual QVRectangle ScreenToLogicalRect(QVRectangle rectangle);
    [[nodiscard]] virtual bool DeviceCanCacheDisplays();
    virtual uint16_t DeviceGetWidth();
    virtual uint16_t DeviceGetHeight();
    // The monitors, in a new[] array the caller owns.
    [[nodiscard]] virtual bool DeviceListDisplays(bool effective, QVDisplayInfo*& r_displays,
                                                  uint32_t& r_count);
    [[nodiscard]] virtual bool GetWindowGeometry(QVWindow* window, QVRectangle& r_rectangle);
    virtual void BoundRect(QVRectangle& x_rectangle, uint32_t title_margin, uint32_t window_mode,
                           bool resizable);
    [[nodiscard]] virtual bool DeviceQueryMouse(int16_t& r_x, int16_t& r_y);
    virtual void DeviceSetMouse(int16_t x, int16_t y);
    virtual QVObject* DeviceGetStackAtPoint(int16_t x, int16_t y);
    [[nodiscard]] virtual bool GetNativeDisplay(void*& r_handle);
    [[nodiscard]] virtual bool IsFullScreenForced();
    virtual QVRectangle GetDisplayViewport(const QVDisplayInfo& display);
    virtual void OpenWindow(QVWindow* window, bool do_not_activate);
    virtual void HideWindow(QVWindow* window);
    virtual void DeleteWindow(QVWindow*& x_window);
    virtual void RaiseWindow(QVWindow* window);
    virtual void IconifyWindow(QVWindow* window);
    virtual void UniconifyWindow(QVWindow* window);
    virtual void SetWindowTitle(QVWindow* window, QVStringRef title);
    virtual void PrepareStackWindow(QVObject* stack);
    virtual void Flush(QVWindow* window);
    virtual void NoteMessageWindow(QVWindow* window);
    virtual void PlayBeep();
    virtual void SetInputFocus(QVWindow* window);
    virtual void Reserved2(int32_t value);
    virtual void CopyArea(QVWindow* source, QVWindow* destination, const QVRectangle& rectangle,
                          int16_t x, int16_t y, uint32_t ink);
    // A transform from the colour space a decoder described to the screen's; none when it
    // cannot be made.
    virtual QVColorTransform* CreateColorTransform(const QVColorSpaceInfo* description);
    virtual void DestroyColorTransform(QVColorTransform* transform);
    [[nodiscard]] virtual bool TransformImageColors(QVColorTransform* transform,
                                                    const QVGRaster* raster);
    // A cursor of the bitmap's own size; none for no bitmap.
    virtual QVCursor* MakeCursor(const QVGRaster* image, int16_t hot_x, int16_t hot_y);
    virtual void FreeCursor(QVCursor* cursor);
    virtual uintptr_t GetWindowId(QVWindow* window);
    virtual QVWindow* MakeWindowFromId(uintptr_t id);
    virtual void* GetNativeWindowHandle(QVWindow* window);
    virtual int32_t GetBeepAttribute(uint32_t property);
    virtual void SetBeepAttribute(uint32_t property, int32_t value);
    virtual QVNameRef GetVendorName();
    virtual uint16_t GetImageDepth();
    virtual QVWindow* GetRootWindow();
    // A snapshot as a raster of 0xAARRGGBB words the caller frees with delete[]: the size
    // asked (none when its width or height is 0), else the area's. The rectangle comes back as
    // the area taken.
    virtual uint32_t* Snapshot(QVRectangle& x_rectangle, QVWindow* window, QVStringRef display_name,
                               QVPoint size);
    // The backdrop shown for presentation or by a script: one window for both.
    virtual void EnableBackdrop(bool for_presentation);
    virtual void DisableBackdrop(bool for_presentation);
    // The colour, else the pattern tiled through its transform, and for presentation the image
    // (each may be none).
    virtual void ConfigureBackdrop(const QVColor& color, QVGImageRef pattern,
                                   const QVGAffineTransform& pattern_transform, QVGImageRef image);
    virtual void NoteWindowId(uintptr_t id, QVWindow* window);
    virtual void HideMenubar();
    virtual void HideTaskbar();
    virtual void ShowMenubar();
    virtual void ShowTaskbar();
    virtual const QVColor* GetFocusColor();
    virtual void ProcessPendingPaints();
    // The abort key (Control-Break or Control-period) was pressed; here only a simulated one.
    [[nodiscard]] virtual bool AbortKeyPressed();
    virtual void NoteWindowRaised(QVWindow* window);
    virtual void NoteWindowShown(QVWindow* window);
    virtual void NoteWindowActivated();
    virtual uint16_t QueryModifiers();
    // Buttons: 0 any, 1 left, 2 middle, 3 right. r_aborted tells that a wait on the way ended
    // for an abort (the answer is then false).
    [[nodiscard]] virtual bool GetMouseButtonState(uint16_t button, bool& r_aborted);
    // Whether the engine's input (replayed or simulated presses) holds the button down; 0 any.
    [[nodiscard]] static bool HeldButtonDown(uint16_t button);
    // Takes a queued click of the button.
    [[nodiscard]] virtual bool GetMouseClick(uint16_t button, bool& r_aborted);
    // Inserts the message with the next id.
    [[nodiscard]] virtual bool AddPendingMessage(QVObject* object, QVNameRef message,
                                                 double fire_time, QVValueRef first,
                                                 QVValueRef second);
    // Queues the message due now with the next id (the second value only with a first).
    [[nodiscard]] virtual bool QueueMessage(QVObject* object, QVNameRef message, QVValueRef first,
                                            QVValueRef second);
    // Runs the event loop for the seconds. True when the engine is quitting.
    [[nodiscard]] virtual bool Wait(double seconds, bool dispatch, bool any_event);
    // Ends a wait that sleeps.
    virtual void PingWait();
    virtual void FlushEvents(uint32_t kind);
    virtual void UpdateMenubar();
    [[nodiscard]] virtual bool WasDoubleClick();
    // A new window record for a stack opened in the mode, or none when memory runs out.
    virtual QVWindow* CreateWindow(const QVRectangle& rectangle, uint32_t mode);
    // The keys held down, comma-separated; the caller owns the text.
    virtual QVStringRef GetKeysDown();
    virtual uint8_t GetFontLanguage(QVStringRef font_name);
    virtual void CancelComposition(QVWindow* window);
    virtual void EndCompositionForAll(QVValueRef first, QVValueRef second);
    virtual void Reserved3();
    virtual void SetTextInputActive(bool active);
    // Typing hides the pointer where the system does so; nothing on the platforms here.
    virtual void HidePointerWhileTyping();
    virtual void Reserved4();
    virtual void SetApplicationIcon(QVValueRef value);
    virtual void SetIconMenu(QVValueRef value);
    virtual void ConfigureStatusIcon(uint32_t icon_id, QVStringRef menu, QVStringRef tool_tip);
    virtual void SetRaiseWindows(bool raise);
    virtual QVPrinter* CreatePrinter();
    virtual QVStringRef ListPrinters();
    virtual uint32_t Reserved5();
    virtual void Reserved6();
    virtual void Reserved7();
    virtual void Reserved8();
    // Drags the drag board's data from the window with the allowed actions (move 1, copy 2,
    // link 4) and the image object (none for none) at the offset; the action performed, none
    // without a drag.
    virtual uint32_t RunDragDrop(QVWindow* window, uint32_t allowed, QVObject* image,
                                 QVPoint offset);
    virtual QVScriptEnvironment* CreateScriptEnvironment(QVStringRef language);
    virtual uint32_t Reserved9();
    [[nodiscard]] virtual bool Reserved10();
    [[nodiscard]] virtual bool LoadFont(QVStringRef path, bool globally);
    [[nodiscard]] virtual bool UnloadFont(QVStringRef path, bool globally);
    virtual void NoteFocusIn(QVObject* control, uint32_t card_id);
    virtual void NoteFocusOut(QVObject* control, uint32_t card_id);
    virtual void NoteFieldTyping(QVValueRef value);
    virtual void GetSystemAppearance(int32_t& r_appearance);

    // ---- Stack windows ----
    // The window a stack asks for (hidden), none when it cannot be made; the neutral display
    // makes a record of its rectangle and mode.
    virtual QVWindow* CreateStackWindow(const QVStackWindowRequest& request);
    // Moves and sizes the window so that its content covers the logical rectangle.
    virtual void PlaceWindow(QVWindow* window, const QVRectangle& rectangle);
    // The window's alpha, 255 opaque.
    virtual void SetWindowAlpha(QVWindow* window, uint8_t alpha);
    // Whether mouse events pass through the window to what is below it.
    virtual void SetWindowIgnoresMouse(QVWindow* window, bool ignore);
    // The stack's new mode for a window that keeps its styles (a top-level stack locked or
    // unlocked by cantModify).
    virtual void SetWindowMode(QVWindow* window, uint32_t mode);
    // The window the stack's window belongs with (the default or top stack's), none for none.
    virtual void SetWindowOwner(QVWindow* window, QVWindow* owner);
    // A mask shape given to a window after it was made (lent alpha bytes, one a device pixel in
    // rows of the stride); none takes the mask away.
    virtual void SetWindowMask(QVWindow* window, const uint8_t* mask, uint32_t width,
                               uint32_t height, uint32_t stride);
    // The region (device pixels of the window) is drawn again at once.
    virtual void UpdateWindowRegion(QVWindow* window, QVGRegionRef region);
    // Windows get pixels of their own in memory, which each update paints as a windowing
    // display paints its windows; off by default, so windows are records without pixels.
    void SetKeepsWindowPixels(bool keeps) { keeps_window_pixels_ = keeps; }
    [[nodiscard]] bool KeepsWindowPixels() const { return keeps_window_pixels_; }
    // The window's pixels at the device size, made (cleared to black) when the size changes;
    // false when windows keep none or memory runs out.
    [[nodiscard]] bool GetWindowPixels(QVWindow* window, uint32_t width, uint32_t height,
                                       QVGRaster& r_raster);
    // A platform region of the pixels whose alpha is not 0, none when the display has no
    // regions (the neutral one) or it cannot be made; freed with DestroyRegion.
    virtual void* CreateRegionFromImage(const QVGRaster& image);
    virtual void DestroyRegion(void* region);
    // A region shape (device pixels of the content area, lent) given to a window after it was
    // made; none takes the shape away.
    virtual void SetWindowRegion(QVWindow* window, void* region);

    // ---- System dialogs (platform features 1 and 2) ----
    // The file, save and folder dialogs with the options of file_dialogs.h (sheet, several):
    // the chosen paths in engine form, several joined by line feeds, empty when none was chosen,
    // and the result text (the chosen type's description for the types forms, "Cancel" when
    // nothing was chosen), each a new reference or none. False, with nothing given, when the
    // display has no such dialog or could not show it.
    [[nodiscard]] virtual bool AnswerFileDialog(QVStringRef title, QVStringRef prompt,
                                                QVStringRef filter, QVStringRef initial,
                                                uint32_t options, QVStringRef& r_paths,
                                                QVStringRef& r_result);
    [[nodiscard]] virtual bool AnswerFileWithTypesDialog(QVStringRef title, QVStringRef prompt,
                                                         const QVStringRef* types,
                                                         uint32_t type_count, QVStringRef initial,
                                                         uint32_t options, QVStringRef& r_paths,
                                                         QVStringRef& r_result);
    [[nodiscard]] virtual bool AskFileDialog(QVStringRef title, QVStringRef prompt,
                                             QVStringRef filter, QVStringRef initial,
                                             uint32_t options, QVStringRef& r_path,
                                             QVStringRef& r_result);
    [[nodiscard]] virtual bool AskFileWithTypesDialog(QVStringRef title, QVStringRef prompt,
                                                      const QVStringRef* types, uint32_t type_count,
                                                      QVStringRef initial, uint32_t options,
                                                      QVStringRef& r_path, QVStringRef& r_result);
    [[nodiscard]] virtual bool AnswerFolderDialog(QVStringRef title, QVStringRef prompt,
                                                  QVStringRef initial, uint32_t options,
                                                  QVStringRef& r_paths, QVStringRef& r_result);
    // The colour dialog from the colour (16-bit components): whether one was chosen, and which.
    // False when the display has none.
    [[nodiscard]] virtual bool AnswerColorDialog(QVStringRef title, const QVColor& initial,
                                                 bool as_sheet, bool& r_chosen, QVColor& r_color);

    // ---- Colours ----
    // The pen, brush, selection-handle, hilite and accent colours of the engine from the
    // display's own (as it is made, and again when engine open keeps an existing display).
    void SetUpEngineColors();
    // The display's white, black, grey and background colours (index 0 to 3).
    const QVColor& GetStandardColor(uint32_t index) const {
        const QVColor* colors[] = {&white_, &black_, &grey_, &light_grey_};
        return *colors[index < 4 ? index : 0];
    }

    // ---- Cursors ----
    // The standard cursor of the index (0 to 28), none past the table.
    QVCursor* GetStandardCursor(uint32_t index);
    [[nodiscard]] bool IsStandardCursor(const QVCursor* cursor) const;
    // Entry `index` of the table frees what it held and takes the made cursor's handle; the made
    // record is freed either way. False, and the entry as it was, when nothing was made.
    bool TakeMadeCursor(uint32_t index, QVCursor* made);
    // Marks the area (device pixels) of the window invalid for the next paint.
    void InvalidateWindowArea(QVWindow* window, const QVRectangle& area);

    // ---- Forwarders ----
    uint16_t GetWidth() { return DeviceGetWidth(); }
    uint16_t GetHeight() { return DeviceGetHeight(); }
    [[nodiscard]] bool QueryMouse(int16_t& r_x, int16_t& r_y) { return DeviceQueryMouse(r_x, r_y); }
    void SetMouse(int16_t x, int16_t y) { DeviceSetMouse(x, y); }
    QVObject* GetStackAtPoint(int16_t x, int16_t y) { return DeviceGetStackAtPoint(x, y); }

    // ---- Monitors ----
    // The cached list (the display keeps it), listed again when needed; 0 when there is none.
    uint32_t GetDisplays(const QVDisplayInfo*& r_displays, bool effective);
    // Lists again for the cached layout: whether the list differs.
    void DisplaysChanged(bool& r_changed);
    void ClearDisplays();
    [[nodiscard]] bool GetMaxPixelScale(float& r_scale);
    // The monitor overlapping the rectangle most, else the one whose centre is nearest.
    QVDisplayInfo GetNearestDisplay(const QVRectangle& rectangle);
    // The same among the screens, the neutral screen when there are none.
    QVDisplayInfo FindScreenForRect(const QVRectangle& rectangle);
    // The screens the neutral display lists (a copy is kept; none or an empty list restores
    // the one neutral screen); false when memory runs out. Windowing displays list their own.
    [[nodiscard]] bool SetNeutralScreens(const QVDisplayInfo* screens, uint32_t count);

    // ---- Mouse and click stacks (points in window coordinates) ----
    void SetMouseStackAndLocation(QVObject* stack, QVPoint window_point);
    QVObject* GetMouseStackAndLocation(QVPoint& r_window_point);
    void SetClickStackAndLocation(QVObject* stack, QVPoint window_point);
    QVObject* GetClickStackAndLocation(QVPoint& r_window_point);
    // The stored points in stack coordinates.
    QVPoint GetMousePosition() const { return mouse_position_; }
    void SetMousePosition(QVPoint point) { mouse_position_ = point; }
    QVPoint GetClickPosition() const { return click_position_; }
    void SetClickPosition(QVPoint point) { click_position_ = point; }
    // The press being delivered is the third click of a triple click (WasDoubleClick).
    void NoteThirdClick(bool third) { third_click_ = third; }

    // ---- Wait-break observers ----
    void BreakWaits();

    // ---- Colours ----
    // The screen area under the point: the display's monitors, else the neutral screen.
    QVRectangle GetScreenRectAt(int16_t x, int16_t y);
    // The window given the input focus last.
    QVWindow* GetFocusedWindow() const { return focused_window_; }
    // The window the neutral display holds the pointer for, none when it holds none.
    QVWindow* GetPointerGrab() const { return pointer_grab_; }
    // The pixel of the window's picture in memory when it has one, else a 1 x 1 snapshot's
    // colour (black without one); none: into the brush colour with Control down, else the pen
    // colour.
    void PickScreenColor(QVWindow* window, int16_t x, int16_t y, QVColor* r_color);

    // ---- Timed messages ----
    // Refused when the list is full; else the new id goes into the result.
    [[nodiscard]] bool AddTimedMessage(QVObject* object, QVNameRef message, double fire_time,
                                       QVValueRef first, QVValueRef second);
    [[nodiscard]] bool InsertPendingMessage(QVObject* object, QVNameRef message, double fire_time,
                                            uint32_t id, QVValueRef first, QVValueRef second);
    uint32_t RepositionPendingMessage(uint32_t index, double fire_time);
    void CancelPendingMessageById(uint32_t id);
    // The object's messages (of that name, with that very first value when given), and every
    // message whose object is gone.
    void CancelPendingMessages(QVObject* object, QVNameRef message, QVValueRef value = nullptr);
    [[nodiscard]] bool ReplacePendingMessage(QVObject* object, QVNameRef message, double delay_ms);
    [[nodiscard]] bool ReplacePendingMessageWithValue(QVObject* object, QVValueRef value,
                                                      QVNameRef message, double delay_ms);
    // "id,time,message,long id" lines for the script messages whose objects exist.
    [[nodiscard]] bool ListPendingMessages(QVExecContext* context, QVStringRef& r_list);
    [[nodiscard]] bool IsFirstMessageDue();
    // One due message delivered (or, not dispatching, engine-internal ones), then movers and
    // time-outs stepped; next comes in as the latest wake-up and goes out lowered.
    [[nodiscard]] bool DeliverDueMessage(double& x_now, double& x_next, bool dispatch);
    uint32_t GetPendingCount();
    QVPendingMessage GetPending(uint32_t index);

    // ---- Run-loop actions ----
    QVRunloopAction* AddRunloopAction(QVRunloopCallback callback, void* context);
    void RemoveRunloopAction(QVRunloopAction* action);
    void RunRunloopActions();
    [[nodiscard]] bool HasRunloopActions() const { return runloop_actions_ != nullptr; }
    QVRunloopAction* FindRunloopAction(QVRunloopCallback callback, void* context);
    // The wait sleeps no later than the time (of QVSystemGetCurrentTime): a run-loop action
    // that polls, such as a playing movie's tick, asks for its next turn.
    void WakeRunloopBy(double time) {
        if (runloop_wake_ == 0 || time < runloop_wake_) runloop_wake_ = time;
    }

    void DeliverPendingSignals();

    // ---- Movers ----
    // Takes over the points (new[]); a duration of 0 runs at "movespeed" and is written back.
    // False, with the points freed, for an empty list or when memory runs out.
    [[nodiscard]] bool StartMove(QVObject* object, QVPoint* points, uint32_t count,
                                 double& x_duration, bool silent);
    void StepMovers(double now, double& r_next);
    void StopMove(QVObject* object, bool finish);
    [[nodiscard]] bool ListMovingObjects(QVStringRef& r_list);
    [[nodiscard]] bool GetMovesPaused() const { return moves_paused_; }
    void SetMovesPaused(bool paused);
    [[nodiscard]] bool HasMovers() const { return movers_ != nullptr; }

    // ---- Simulated input ----
    // While a script simulates input (the click and drag commands), the modifiers of its event
    // are what QueryModifiers answers.
    void SetSimulatedInput(bool active, uint16_t modifiers) {
        simulating_input_ = active;
        simulated_modifiers_ = active ? modifiers : 0;
    }
    [[nodiscard]] bool IsSimulatingInput() const { return simulating_input_; }
    uint16_t GetSimulatedModifiers() const { return simulated_modifiers_; }
    // A press of the abort key that a program replaying input made (stackrun's events): the
    // next check of the key takes it, as a press the window procedure saved is taken.
    void SimulateAbortKeyPress() { simulated_abort_press_ = true; }
    [[nodiscard]] bool TakeSimulatedAbortKeyPress() {
        bool pressed = simulated_abort_press_;
        simulated_abort_press_ = false;
        return pressed;
    }

    uint32_t GetWaitDepth() const { return wait_depth_; }
    // While held, the waits run the ordinary notification queue only: an external's wait that
    // did not ask for safe points must not run scripts under it.
    void HoldSafePoints() { safe_point_holds_ += 1; }
    void ReleaseSafePoints() { safe_point_holds_ -= 1; }
    // Whether a wait that dispatches may run the safe-point queue now.
    [[nodiscard]] bool AllowsSafePoints(bool dispatch) const {
        return dispatch && safe_point_holds_ == 0;
    }
    const QVDisplaySystemSettings& GetSystemSettings() const { return system_settings_; }

protected:
    // The wait's depth, which a windowing display's own wait keeps too.
    void EnterWait() { wait_depth_ += 1; }
    void LeaveWait() { wait_depth_ -= 1; }

    QVDisplaySystemSettings system_settings_;
    QVColor white_{65535, 65535, 65535};
    QVColor black_{0, 0, 0};
    QVColor grey_{32896, 32896, 32896};
    QVColor light_grey_{49344, 49344, 49344};
    // How a 32-bit screen pixel holds its channels: {shift, bits}.
    struct PixelChannel {
        uint16_t shift;
        uint16_t bits;
    };
    PixelChannel red_channel_{16, 8};
    PixelChannel blue_channel_{0, 8};
    PixelChannel green_channel_{8, 8};

private:
    // Where a pick puts its colour.
    static void StorePickedColor(const QVColor& color, QVColor* r_color);
    bool keeps_window_pixels_ = false;

    void RemoveAt(uint32_t index);
    // The entry at the index taken out, its references handed to the caller.
    QVPendingMessage TakeAt(uint32_t index);
    [[nodiscard]] bool InsertLocked(const QVPendingMessage& message);
    void FreeEntry(const QVPendingMessage& entry);
    [[nodiscard]] bool Deliver(uint32_t index);

    void UnlinkMover(QVMover* mover);
    void DeleteMover(QVMover* mover);
    QVMover* FindMover(QVObject* object);
    void PlaceCentre(QVObject* object, QVPoint point);
    void AdvanceSegment(QVMover& mover, QVObject* object, double leftover);

    // Guards the pending list, so a thread-safe adder can rely on it.
    std::mutex pending_lock_;
    // Sorted by due time, the earliest first; equal times in the order added.
    QVPendingMessage* pending_ = nullptr;
    uint32_t count_ = 0;
    uint32_t capacity_ = 0;
    uint32_t next_id_ = 0;

    QVMover* movers_ = nullptr;
    bool moves_paused_ = false;
    double pause_time_ = 0;

    QVRunloopAction* runloop_actions_ = nullptr;
    double runloop_wake_ = 0;  // 0: no run-loop action asked for a turn
    QVWindow* focused_window_ = nullptr;
    QVWindow* pointer_grab_ = nullptr;
    struct WaitBreakObserver;
    WaitBreakObserver* wait_break_observers_ = nullptr;
    const char* beep_sound_ = nullptr;
    uint32_t wait_depth_ = 0;
    uint32_t safe_point_holds_ = 0;
    bool simulating_input_ = false;
    uint16_t simulated_modifiers_ = 0;
    bool simulated_abort_press_ = false;

    QVDisplayInfo* displays_ = nullptr;
    uint32_t display_count_ = 0;
    QVDisplayInfo* neutral_screens_ = nullptr;
    uint32_t neutral_screen_count_ = 0;
    bool displays_effective_ = false;

    QVObjectHandle* mouse_stack_ = nullptr;
    QVPoint mouse_position_{0, 0};
    QVObjectHandle* click_stack_ = nullptr;
    QVPoint click_position_{0, 0};
    bool third_click_ = false;

    QVCursor standard_cursors_[kQVStandardCursorCount];
};

// Simulated input for the length of a scope (a click or drag command's event): its modifiers are
// answered, then whatever was simulated before comes back. Nothing without a display.
class QVSimulatedInputScope {
public:
    QVSimulatedInputScope(QVDisplay* display, uint16_t modifiers)
        : display_(display),
          was_active_(display != nullptr && display->IsSimulatingInput()),
          was_modifiers_(display != nullptr ? display->GetSimulatedModifiers() : 0) {
        if (display_ != nullptr) display_->SetSimulatedInput(true, modifiers);
    }
    ~QVSimulatedInputScope() {
        if (display_ != nullptr) display_->SetSimulatedInput(was_active_, was_modifiers_);
    }
    QVSimulatedInputScope(const QVSimulatedInputScope&) = delete;
    QVSimulatedInputScope& operator=(const QVSimulatedInputScope&) = delete;

private:
    QVDisplay* display_;
    bool was_active_;
    uint16_t was_modifiers_;
};
