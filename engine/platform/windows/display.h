// The display services of the Windows program: window classes and the hidden window, the
// message wait with its saved input, and the window procedure of stack windows.
#pragma once

#include <windows.h>
// The display's own CreateWindow is no Windows call.
#undef CreateWindow

#include <cstdint>

#include <string>
#include <vector>

#include "engine/platform/display.h"
#include "engine/platform/fonts.h"
#include "engine/platform/status_icon_menu.h"
#include "engine/platform/window_input.h"

// One message taken off the thread's queue and kept for a later dispatching wait.
struct QVSavedInput {
    virtual ~QVSavedInput() = default;
    QVSavedInput* next = nullptr;
    HWND window = nullptr;
    uint32_t message = 0;
    uint64_t first = 0;
    uint64_t second = 0;
    uint16_t modifiers = 0;
    uint32_t time = 0;
    uint32_t key_code = 0;
};

// What one HandleOneMessage knows of the message it handles.
struct QVMessageContext {
    bool dispatch = false;
    bool abort = false;
    bool input_handled = false;
    bool handled = false;
    bool live = true;
    // 0 a key press, 1 a key release, 2 anything else.
    uint32_t key_transition = 2;
    uint32_t key_code = 0;
};

// The class names, in the order Open registers them.
constexpr const char* kQVWindowClassNames[] = {
    "QVWinClassW",     "QVWinClass",         "QVPopupWinClass",   "QVMenuWinClass",
    "QVVideoWinClass", "QVSnapshotWinClass", "QVBackdropWinClass"};

class QVWindowsDisplay : public QVDisplay {
public:
    QVWindowsDisplay();
    ~QVWindowsDisplay() override;

    // The one Windows display, none before it is made.
    static QVWindowsDisplay* Get() { return sCurrent; }

    [[nodiscard]] bool HasPlatformFeature(uint32_t feature) override;
    void Reserved0() override {}
    [[nodiscard]] bool Open() override;
    [[nodiscard]] bool Close() override;
    QVNameRef GetDisplayName() override;
    uint16_t GetWidthMM() override;
    uint16_t GetHeightMM() override;
    // The primary screen in logical pixels.
    uint16_t DeviceGetWidth() override;
    uint16_t DeviceGetHeight() override;
    uint16_t GetMaxPoints() override { return 3500; }
    uint16_t GetVisualClass() override { return 5; }
    uint16_t GetDepth() override { return 32; }
    void PrepareStackWindow(QVObject*) override {}
    void Flush(QVWindow* window) override;
    void PlayBeep() override;
    // The tone is played for the beep sound "internal" and in a remote session.
    [[nodiscard]] static bool BeepPlaysTone(QVStringRef sound, bool remote);
    void Reserved2(int32_t value) override { scroll_invalidates_ = value != 0; }
    uintptr_t GetWindowId(QVWindow* window) override;
    QVWindow* MakeWindowFromId(uintptr_t id) override;
    void* GetNativeWindowHandle(QVWindow* window) override;
    int32_t GetBeepAttribute(uint32_t property) override;
    void SetBeepAttribute(uint32_t property, int32_t value) override;
    QVNameRef GetVendorName() override;
    uint16_t GetImageDepth() override { return 32; }
    QVWindow* GetRootWindow() override;
    void NoteWindowId(uintptr_t, QVWindow*) override {}
    void ProcessPendingPaints() override;
    [[nodiscard]] bool AbortKeyPressed() override;
    [[nodiscard]] bool AddPendingMessage(QVObject* object, QVNameRef message, double fire_time,
                                         QVValueRef first, QVValueRef second) override;
    [[nodiscard]] bool Wait(double seconds, bool dispatch, bool any_event) override;
    void FlushEvents(uint32_t kind) override;
    [[nodiscard]] bool WasDoubleClick() override { return was_double_click_; }
    QVStringRef GetKeysDown() override;
    void Reserved3() override {}
    void SetTextInputActive(bool) override {}
    void Reserved4() override {}
    void SetApplicationIcon(QVValueRef) override {}
    void SetIconMenu(QVValueRef) override {}
    void SetRaiseWindows(bool) override {}
    QVStringRef ListPrinters() override;
    // The printer over the system's printers (print_spooler.cpp).
    QVPrinter* CreatePrinter() override;
    uint32_t Reserved5() override { return 0; }
    void Reserved6() override {}
    void Reserved7() override {}
    void Reserved8() override {}
    // Through OLE, with the drag board's data object (ole_drag_drop.cpp).
    uint32_t RunDragDrop(QVWindow* window, uint32_t allowed, QVObject* image,
                         QVPoint offset) override;
    // The common dialogs (common_dialogs.cpp).
    [[nodiscard]] bool AnswerFileDialog(QVStringRef title, QVStringRef prompt, QVStringRef filter,
                                        QVStringRef initial, uint32_t options, QVStringRef& r_paths,
                                        QVStringRef& r_result) override;
    [[nodiscard]] bool AnswerFileWithTypesDialog(QVStringRef title, QVStringRef prompt,
                                                 const QVStringRef* types, uint32_t type_count,
                                                 QVStringRef initial, uint32_t options,
                                                 QVStringRef& r_paths,
                                                 QVStringRef& r_result) override;
    [[nodiscard]] bool AskFileDialog(QVStringRef title, QVStringRef prompt, QVStringRef filter,
                                     QVStringRef initial, uint32_t options, QVStringRef& r_path,
                                     QVStringRef& r_result) override;
    [[nodiscard]] bool AskFileWithTypesDialog(QVStringRef title, QVStringRef prompt,
                                              const QVStringRef* types, uint32_t type_count,
                                              QVStringRef initial, uint32_t options,
                                              QVStringRef& r_path, QVStringRef& r_result) override;
    [[nodiscard]] bool AnswerFolderDialog(QVStringRef title, QVStringRef prompt,
                                          QVStringRef initial, uint32_t options,
                                          QVStringRef& r_paths, QVStringRef& r_result) override;
    [[nodiscard]] bool AnswerColorDialog(QVStringRef title, const QVColor& initial, bool as_sheet,
                                         bool& r_chosen, QVColor& r_color) override;
    [[nodiscard]] bool LoadFont(QVStringRef path, bool globally) override;
    [[nodiscard]] bool UnloadFont(QVStringRef path, bool globally) override;
    uint8_t GetFontLanguage(QVStringRef face) override { return QVFontGetLanguage(face); }

    // ---- Stack windows (stack_window.cpp) ----
    QVWindow* CreateStackWindow(const QVStackWindowRequest& request) override;
    void PlaceWindow(QVWindow* window, const QVRectangle& rectangle) override;
    void SetWindowAlpha(QVWindow* window, uint8_t alpha) override;
    void SetWindowOwner(QVWindow* window, QVWindow* owner) override;
    void SetWindowIgnoresMouse(QVWindow* window, bool ignore) override;
    void SetWindowMode(QVWindow* window, uint32_t mode) override;
    void SetWindowMask(QVWindow* window, const uint8_t* mask, uint32_t width, uint32_t height,
                       uint32_t stride) override;
    void* CreateRegionFromImage(const QVGRaster& image) override;
    void DestroyRegion(void* region) override;
    void SetWindowRegion(QVWindow* window, void* region) override;
    void OpenWindow(QVWindow* window, bool do_not_activate) override;
    void HideWindow(QVWindow* window) override;
    void DeleteWindow(QVWindow*& x_window) override;
    void RaiseWindow(QVWindow* window) override;
    void IconifyWindow(QVWindow* window) override;
    void UniconifyWindow(QVWindow* window) override;
    void SetWindowTitle(QVWindow* window, QVStringRef title) override;
    // The size limits of a stack window; false for any other window.
    [[nodiscard]] bool FillSizeLimits(HWND window, MINMAXINFO* r_limits);
    // A stack window moved or sized: its record follows. False while the display moves it.
    [[nodiscard]] bool NoteWindowMoved(HWND window);

    // ---- Monitors and pixel scaling (monitors.cpp) ----
    QVPoint LogicalToScreenPoint(QVPoint point) override;
    QVPoint ScreenToLogicalPoint(QVPoint point) override;
    QVRectangle LogicalToScreenRect(QVRectangle rectangle) override;
    QVRectangle ScreenToLogicalRect(QVRectangle rectangle) override;
    [[nodiscard]] bool DeviceCanCacheDisplays() override { return true; }
    [[nodiscard]] bool DeviceListDisplays(bool effective, QVDisplayInfo*& r_displays,
                                          uint32_t& r_count) override;
    [[nodiscard]] bool GetWindowGeometry(QVWindow* window, QVRectangle& r_rectangle) override;
    void BoundRect(QVRectangle& x_rectangle, uint32_t title_margin, uint32_t window_mode,
                   bool resizable) override;
    QVObject* DeviceGetStackAtPoint(int16_t x, int16_t y) override;
    // The larger screen DPI over 96 while pixel scaling is on, else 1.
    float GetScreenPixelScale() const;
    // The screen's DPI as if read from the system (the next read replaces it).
    void SetScreenDpi(int32_t x, int32_t y) {
        dpi_x_ = x;
        dpi_y_ = y;
    }
    // The screen changed: metrics and monitors read again, "desktopChanged" when asked and the
    // monitors changed.
    void HandleDisplayChange(bool send_desktop_changed, bool recompute_fonts);

    // ---- Drawing (stack_render.cpp) ----
    void UpdateWindowRegion(QVWindow* window, QVGRegionRef region) override;
    // Answers the system's paint request of a stack window.
    void PaintStackWindow(HWND window, QVObject* stack);
    // A stack window with a mask shape: the region drawn into its layered bitmap, the mask
    // applied, and the bitmap put on the screen with the window's alpha.
    void UpdateLayeredWindowRegion(QVWindow* window, QVGRegionRef region);
    void PushLayeredBitmap(QVWindow* window);
    void CopyArea(QVWindow* source, QVWindow* destination, const QVRectangle& rectangle, int16_t x,
                  int16_t y, uint32_t ink) override;
    // ---- Cursors, the mouse and the keyboard ----
    void ResetCursors() override;
    void ApplyCursor(QVWindow* window, QVCursor* cursor) override;
    QVCursor* MakeCursor(const QVGRaster* image, int16_t hot_x, int16_t hot_y) override;
    void FreeCursor(QVCursor* cursor) override;
    void GrabPointer(QVWindow* window) override;
    void UngrabPointer() override;
    [[nodiscard]] bool DeviceQueryMouse(int16_t& r_x, int16_t& r_y) override;
    void DeviceSetMouse(int16_t x, int16_t y) override;
    uint16_t QueryModifiers() override;
    [[nodiscard]] bool GetMouseButtonState(uint16_t button, bool& r_aborted) override;
    [[nodiscard]] bool GetMouseClick(uint16_t button, bool& r_aborted) override;
    void SetInputFocus(QVWindow* window) override;
    void CancelComposition(QVWindow* window) override;
    // A cursor (with the hot spot) or an icon of the size from a bitmap; none when any step
    // fails.
    HICON MakeCursorOrIcon(const QVGRaster& raster, int32_t width, int32_t height, bool cursor,
                           int32_t hot_x, int32_t hot_y);
    [[nodiscard]] bool IsPointerGrabbed() const { return pointer_grabbed_; }
    // The screen's bits per pixel as the cursors see it; 0 reads the screen (tests set others).
    void SetScreenBitsForCursors(int32_t bits) { cursor_screen_bits_ = bits; }

    // ---- The backdrop and the taskbar ----
    void EnableBackdrop(bool for_presentation) override;
    void DisableBackdrop(bool for_presentation) override;
    void ConfigureBackdrop(const QVColor& color, QVGImageRef pattern,
                           const QVGAffineTransform& pattern_transform, QVGImageRef image) override;
    void HideTaskbar() override;
    void ShowTaskbar() override;
    void SetTaskbarVisible(bool visible);
    // The backdrop window's erase request, and a press in it (1 left, others 2).
    void PaintBackdrop(HWND window, HDC target);
    // Raises again, in their order, the engine's visible windows above the shown backdrop.
    void RaiseWindowsAboveBackdrop();
    void HandleBackdropPress(uint16_t button);
    [[nodiscard]] bool IsBackdropShownByScript() const { return backdrop_by_script_; }
    [[nodiscard]] bool IsBackdropShownForPresentation() const { return backdrop_for_presentation_; }

    // ---- Colour management ----
    QVColorTransform* CreateColorTransform(const QVColorSpaceInfo* description) override;
    void DestroyColorTransform(QVColorTransform* transform) override;
    [[nodiscard]] bool TransformImageColors(QVColorTransform* transform,
                                            const QVGRaster* raster) override;
    // The screen's sRGB profile, opened at the first need; none when it cannot be opened.
    HANDLE GetScreenProfile();

    // ---- Snapshots ----
    uint32_t* Snapshot(QVRectangle& x_rectangle, QVWindow* window, QVStringRef display_name,
                       QVPoint size) override;

    // ---- The status icon ----
    void ConfigureStatusIcon(uint32_t icon_id, QVStringRef menu, QVStringRef tool_tip) override;
    // The hidden window's status-icon notification, by the mouse message it carries.
    void HandleStatusIconMessage(HWND window, UINT message);
    // Sends "statusIconMenuPick" with the path of the item of the id.
    void SendStatusIconMenuPick(int32_t id);
    [[nodiscard]] bool IsStatusIconShown() const { return status_icon_shown_; }
    // Whether the notification area took the last add, change or removal of the icon.
    [[nodiscard]] bool GetStatusIconAnswer() const { return status_icon_answer_; }
    const std::u16string& GetStatusIconTooltip() const { return status_icon_tip_; }
    const std::vector<QVStatusIconMenuItem>& GetStatusIconMenu() const { return status_menu_; }
    // The message to the current card of the default stack, when there is one.
    void SendToCurrentCard(const char* message, QVValueRef value);
    void SendButtonToCurrentCard(const char* message, int32_t button);

    // ---- The message wait ----
    // Handles one message of the thread (or the oldest saved input when dispatching), waiting
    // up to the seconds for one; whether an engine-relevant message was handled.
    [[nodiscard]] bool HandleOneMessage(double seconds, bool dispatch, bool any_event,
                                        bool& r_abort, bool& r_input);
    // The context of the message being handled, the default one outside any.
    static QVMessageContext& CurrentContext();
    // Appends the message to the saved input with the modifiers of now.
    void SaveInput(HWND window, uint32_t message, uint64_t first, uint64_t second,
                   uint32_t key_code);
    QVSavedInput* GetSavedInput() const { return saved_input_; }
    uint32_t GetSavedInputCount() const;
    void ClearSavedInput();

    // ---- The window procedure's parts ----
    void HandleWindowPosChanging(HWND window, WINDOWPOS* position);
    void ShowBackdropForActivation(bool deactivating);
    HWND GetHiddenWindow() const { return hidden_window_; }
    UINT GetInputCodePage() const { return keyboard_code_page_; }
    void SetInputCodePage(UINT code_page) { keyboard_code_page_ = code_page; }
    void ReadCodePages();
    [[nodiscard]] bool IsTracking() const { return tracking_; }
    void SetTracking(bool tracking) { tracking_ = tracking; }
    [[nodiscard]] bool IsTaskbarHidden() const { return taskbar_hidden_; }
    void SetWasDoubleClick(bool value) { was_double_click_ = value; }
    UINT GetMouseLeaveTimer() const { return mouse_leave_timer_; }
    void SetMouseLeaveTimer(UINT id) { mouse_leave_timer_ = id; }
    const RECT& GetPrimaryWorkArea() const { return primary_work_area_; }
    const QVColor& GetMenuColor() const { return menu_color_; }
    int32_t GetScreenDpiX() const { return dpi_x_; }
    int32_t GetScreenDpiY() const { return dpi_y_; }
    // The system's non-client metrics, all zero when it did not report them.
    const NONCLIENTMETRICSW& GetNonClientMetrics() const { return metrics_; }
    uint32_t GetOpenCount() const { return open_count_; }
    HANDLE GetColorProfile() const { return color_profile_; }
    [[nodiscard]] bool IsBackdropVisible() const;
    HWND GetBackdropWindow() const { return backdrop_window_; }

private:
    void ReadScreenMetrics();
    void RemoveSavedInput(QVSavedInput* entry);
    // The screen area (its context's pixel 0, 0 at the origin) stretched into opaque pixels of
    // the size; none when nothing could be made.
    uint32_t* CopyScreenArea(HDC screen, const RECT& area, POINT origin, int32_t width,
                             int32_t height);
    // The first display's area the backdrop covers (logical pixels); sets its pixel scale.
    QVRectangle BackdropArea(bool taskbar_was_hidden);
    void ReleaseBackdropImages();
    void CloseScreenProfile();
    // The menu shown at the point; the id of the item chosen, 0 for none.
    uint32_t TrackStatusIconMenu(int32_t x, int32_t y);
    [[nodiscard]] bool PopSaved(MSG& r_message);
    uint32_t ConvertMessageTime(uint32_t tick, double& x_time);

    static QVWindowsDisplay* sCurrent;

    uint16_t beep_pitch_ = 440;
    uint16_t beep_duration_ = 100;
    bool pointer_grabbed_ = false;
    bool scroll_invalidates_ = false;
    HANDLE mutex_ = nullptr;
    uint32_t timer_id_ = 0;
    bool backdrop_by_script_ = false;
    bool backdrop_for_presentation_ = false;
    HWND backdrop_window_ = nullptr;
    HANDLE color_profile_ = INVALID_HANDLE_VALUE;
    int32_t dpi_x_ = 96;
    int32_t dpi_y_ = 96;
    NONCLIENTMETRICSW metrics_ = {};
    uint16_t open_count_ = 0;
    bool status_icon_shown_ = false;
    UINT ansi_code_page_ = 1252;
    UINT keyboard_code_page_ = 1252;
    HKL keyboard_layout_ = nullptr;
    bool taskbar_hidden_ = false;
    // While the backdrop's neighbours are raised, their changes go as they come.
    bool restacking_ = false;
    // A paint holds its bitmap from lock to unlock.
    bool paint_bitmap_held_ = false;
    HDC draw_context_ = nullptr;
    HDC source_context_ = nullptr;
    HWND hidden_window_ = nullptr;
    QVColor menu_color_{0xC0C0, 0xC0C0, 0xC0C0};
    RECT primary_work_area_ = {0, 0, 0, 0};

    // The saved input, oldest first.
    QVSavedInput* saved_input_ = nullptr;
    QVSavedInput** saved_input_end_ = &saved_input_;
    // The tick count and engine time message times are measured from.
    uint32_t reference_tick_ = 0xFFFFFFFF;
    double reference_time_ = 0;
    bool was_double_click_ = false;
    bool tracking_ = false;
    UINT mouse_leave_timer_ = 0;
    double last_button_poll_ = 0;
    int32_t cursor_screen_bits_ = 0;
    QVColor backdrop_color_{0, 0, 0};
    QVRectangle backdrop_rect_ = {0, 0, 0, 0};
    float backdrop_scale_ = 1;
    QVGImageRef backdrop_pattern_ = nullptr;
    QVGAffineTransform backdrop_pattern_transform_ = {1, 0, 0, 1, 0, 0};
    QVGImageRef backdrop_image_ = nullptr;
    HANDLE screen_profile_ = nullptr;
    bool screen_profile_tried_ = false;
    HICON status_icon_ = nullptr;
    std::u16string status_icon_tip_;
    std::vector<QVStatusIconMenuItem> status_menu_;
    bool status_icon_double_click_ = false;
    bool status_icon_answer_ = false;
};

// The window procedure of stack windows and the hidden window (the video window's is in
// video_window.h).
LRESULT CALLBACK QVWindowsWindowProc(HWND window, UINT message, WPARAM first, LPARAM second);
// The selection window of a snapshot and the backdrop window.
LRESULT CALLBACK QVWindowsSnapshotWindowProc(HWND window, UINT message, WPARAM first,
                                             LPARAM second);
LRESULT CALLBACK QVWindowsBackdropWindowProc(HWND window, UINT message, WPARAM first,
                                             LPARAM second);
// The engine key code of a key message; refreshes gQVModifierState when the message is live.
uint32_t QVWindowsKeyTranslate(uint32_t virtual_key, LPARAM second);
// The window procedure forgets the mouse, clicks and keys it followed (the display closed).
void QVWindowsWindowProcReset(void);
// The modifier keys down now: shift 1, control 2, alt 4, caps lock (toggled on) 128.
uint32_t QVWindowsReadModifiers(void);
// The engine's mouse buttons held, as the window procedure follows them: bit 0 left, 1 middle,
// 2 right.
uint16_t& QVWindowsButtonsDown(void);
// The header of a top-down bitmap of 32-bit pixels.
inline BITMAPINFO QVWindowsTopDownHeader(int32_t width, int32_t height) {
    BITMAPINFO header = {};
    header.bmiHeader.biSize = sizeof header.bmiHeader;
    header.bmiHeader.biWidth = width;
    header.bmiHeader.biHeight = -height;
    header.bmiHeader.biPlanes = 1;
    header.bmiHeader.biBitCount = 32;
    header.bmiHeader.biCompression = BI_RGB;
    return header;
}
// The system version, major × 65536 + minor × 256.
uint32_t QVWindowsSystemVersion(void);
// The tick count of the message being handled.
extern uint32_t gQVWindowsMessageTime;
// The one-shot mouse-leave timer's callback: clears the timer and posts WM_APP.
void CALLBACK QVWindowsMouseLeaveTimerFired(UINT id, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR);
// The open display's screen pixel scale; 1 with no display open.
float QVWindowsGetScreenPixelScale(void);
