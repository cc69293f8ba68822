// The native theme: the visual-styles library bound by name, the menu parts it draws into
// graphics contexts, and the fonts and colours of each control type from the system's
// non-client metrics and system colours.
#include "engine/platform/windows/theme.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

#include "engine/platform/fonts.h"
#include "engine/platform/system_text.h"
#include "engine/platform/windows/bitmap_convert.h"
#include "engine/platform/windows/display.h"
#include "graphics/context.h"

namespace {

// Draws Windows visual-style parts into graphics contexts and answers font and colour questions
// from system settings. One shared record holds the bound entry points and the open class handles;
// loading fills it, unloading empties it, and the drawing and measuring functions reach the
// library through it. A draw request passes from a menu, widget or class function to one routine
// that maps rectangles to pixels, has GDI paint a bitmap and puts that bitmap into the context.
// The styles have to be loaded before class handles can be had, and an unload ends the handles
// given out earlier. Font and colour lookups do not depend on that load.
constexpr uint32_t kStateDisabled = 0x1;
constexpr uint32_t kStateHilited = 0x100;

bool AtLeastVersion6() {
    // The low byte of the low word is the major version, so 5.1 gives 5 and fails while 6.1 gives
    // 6 and passes.
    return LOBYTE(LOWORD(GetVersion())) >= 6;
}

// The system's font for a control type: the menu font for menus, the status font for tool
// tips, the message font for the rest; none when the metrics are not known.
const LOGFONTW* ThemeLogicalFont(uint32_t control_type) {
    // The result points into the display's metrics, so callers read it at once and do not free it.
    QVWindowsDisplay* display = QVWindowsDisplay::Get();
    if (display == nullptr) return nullptr;
    const NONCLIENTMETRICSW& metrics = display->GetNonClientMetrics();
    if (metrics.cbSize == 0) return nullptr;
    // This range is not the one IsMenuType uses: type 13 takes the message font here yet counts as
    // a menu for colours, and type 14 is the other way round.
    if ((control_type >= 9 && control_type <= 12) || control_type == 14) return &metrics.lfMenuFont;
    if (control_type == 20) return &metrics.lfStatusFont;
    return &metrics.lfMessageFont;
}

// Points at 96 dots per inch of the font's height at the screen's scale.
uint16_t ThemeSize(const LOGFONTW& font) {
    // The display is not tested here; callers come with a font from ThemeLogicalFont, which
    // returns one only when a display exists.
    QVWindowsDisplay* display = QVWindowsDisplay::Get();
    int32_t dpi = std::max(display->GetScreenDpiX(), display->GetScreenDpiY());
    double scale = dpi > 0 ? dpi / 96.0 : 1.0;
    // A negative lfHeight is a character height in pixels, hence the sign change. At 144 dots per
    // inch the scale is 1.5, so a height of -18 gives 12; the fraction is cut off, not rounded.
    return uint16_t(int32_t(-font.lfHeight / scale));
}

QVColor SystemColor(int index) {
    COLORREF color = GetSysColor(index);
    // Multiplying by 257 repeats the byte in both halves of the 16-bit channel, so 0x80 becomes
    // 0x8080 and 0xFF becomes exactly 0xFFFF.
    return QVColor{uint16_t(GetRValue(color) * 257), uint16_t(GetGValue(color) * 257),
                   uint16_t(GetBValue(color) * 257)};
}

bool IsMenuType(uint32_t control_type) {
    return control_type >= 9 && control_type <= 13;
}

// The loaded styles: the library (none for a stand-in), its entries and the classes opened.
struct Styles {
    bool loaded = false;
    bool use_stand_in = false;
    QVWindowsThemeLibrary stand_in = {};
    HMODULE module = nullptr;
    QVWindowsThemeLibrary calls = {};
    void* button = nullptr;
    void* menu = nullptr;
    // The other classes, opened on first use; the button and menu handles are kept above.
    void* classes[kQVThemeClassCount] = {};
    // Tells a class that failed to open from one not yet asked for, since both have a null handle.
    bool tried[kQVThemeClassCount] = {};
};

Styles sStyles;

template <typename F>
void Bind(HMODULE module, const char* name, F& r_entry) {
    // A name the library does not export leaves the entry null, so each entry is tested before a
    // call is made through it.
    r_entry = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

void* OpenClass(const wchar_t* name) {
    return sStyles.calls.open != nullptr ? sStyles.calls.open(nullptr, name) : nullptr;
}

// Takes the handle by reference and clears it, so closing the same slot twice reaches the library
// once.
void CloseClass(void*& x_theme) {
    if (x_theme != nullptr && sStyles.calls.close != nullptr) sStyles.calls.close(x_theme);
    x_theme = nullptr;
}

RECT ToRect(const QVGIntegerRectangle& r) {
    // RECT holds edges rather than sizes, with right and bottom just outside the area: x 4 and
    // width 10 give left 4 and right 14.
    return {LONG(r.x), LONG(r.y), LONG(r.x + int32_t(r.width)), LONG(r.y + int32_t(r.height))};
}

// The device pixels a rectangle of user space covers.
QVGIntegerRectangle Covering(const QVRectangle& r, QVGAffineTransform transform) {
    QVGRectangle mapped = QVGRectangleApplyAffineTransform(
        {float(r.x), float(r.y), float(r.width), float(r.height)}, transform);
    // Rounding outward keeps partly covered pixels: x 1 and width 3 at scale 1.5 map to 1.5
    // through 6, which becomes left 1 and width 5.
    auto left = int32_t(std::floor(mapped.x));
    auto top = int32_t(std::floor(mapped.y));
    auto right = int32_t(std::ceil(mapped.x + mapped.width));
    auto bottom = int32_t(std::ceil(mapped.y + mapped.height));
    return {left, top, uint32_t(std::max(0, right - left)), uint32_t(std::max(0, bottom - top))};
}

QVGIntegerRectangle Intersect(const QVGIntegerRectangle& a, const QVGIntegerRectangle& b) {
    // Edges are worked out in 64 bits because a 32-bit position plus an unsigned 32-bit width may
    // not fit in 32 bits.
    int64_t left = std::max<int64_t>(a.x, b.x);
    int64_t top = std::max<int64_t>(a.y, b.y);
    int64_t right = std::min<int64_t>(int64_t(a.x) + a.width, int64_t(b.x) + b.width);
    int64_t bottom = std::min<int64_t>(int64_t(a.y) + a.height, int64_t(b.y) + b.height);
    // Rectangles that merely touch count as apart, and the result is then all zeros, so callers
    // need to test just the sizes.
    if (right <= left || bottom <= top) return {0, 0, 0, 0};
    return {int32_t(left), int32_t(top), uint32_t(right - left), uint32_t(bottom - top)};
}

// What QVWindowsThemeDrawPart hands through the untyped pointer to PaintPart. The three rectangles
// share one pixel space, and the clip lies within the part's rectangle and is not empty.
struct PartPainting {
    void* theme;
    int32_t part;
    int32_t state;
    QVGIntegerRectangle rect;
    QVGIntegerRectangle clip;
    // Device pixels left unpainted; empty for none.
    QVGIntegerRectangle excluded;
};

// Paints the part with the clip's corner at the bitmap's origin, nothing outside its rectangle.
void PaintPart(HDC context, void* data) {
    const auto& painting = *static_cast<const PartPainting*>(data);
    POINT old_origin = {};
    // With a clip at 10, 10 the origin moves to -10, -10, so the part can be drawn at its own
    // coordinates and the clip's corner lands on bitmap pixel 0, 0.
    SetViewportOrgEx(context, -painting.clip.x, -painting.clip.y, &old_origin);
    // Clip regions are in device pixels, which the origin does not move.
    QVGIntegerRectangle limit = painting.rect;
    // The region needs the shift done by hand: a part at x 4 under a clip at x 10 starts at -6 in
    // the bitmap.
    limit.x -= painting.clip.x;
    limit.y -= painting.clip.y;
    RECT device = ToRect(limit);
    HRGN region = CreateRectRgnIndirect(&device);
    if (region != nullptr && painting.excluded.width != 0 && painting.excluded.height != 0) {
        QVGIntegerRectangle hole = painting.excluded;
        hole.x -= painting.clip.x;
        hole.y -= painting.clip.y;
        RECT out = ToRect(hole);
        HRGN cut = CreateRectRgnIndirect(&out);
        if (cut != nullptr) {
            // Cutting the hole out of the region keeps the library from touching those pixels, so
            // they stay as the bitmap began.
            CombineRgn(region, region, cut, RGN_DIFF);
            DeleteObject(cut);
        }
    }
    // Selecting a clip region makes GDI copy it, so the region is still ours and is deleted after
    // the drawing.
    if (region != nullptr) SelectClipRgn(context, region);
    // These two stay unshifted because the library's drawing goes through the viewport origin;
    // shifting them too would move the part twice.
    RECT rect = ToRect(painting.rect);
    RECT clip = ToRect(painting.clip);
    sStyles.calls.draw_background(painting.theme, context, painting.part, painting.state, &rect,
                                  &clip);
    SelectClipRgn(context, nullptr);
    if (region != nullptr) DeleteObject(region);
    SetViewportOrgEx(context, old_origin.x, old_origin.y, nullptr);
}

}  // namespace

void QVWindowsThemeUseLibrary(const QVWindowsThemeLibrary* stand_in) {
    // Open handles have to be closed through the entries that opened them, so this comes before
    // any new binding. Nothing is loaded again until QVThemeLoad is called.
    QVThemeUnload();
    sStyles.use_stand_in = stand_in != nullptr;
    sStyles.stand_in = stand_in != nullptr ? *stand_in : QVWindowsThemeLibrary{};
}

const QVWindowsThemeLibrary* QVWindowsThemeLoadedCalls() {
    // The pointer leads to the shared record, whose entries an unload clears, so ask again instead
    // of keeping it.
    return sStyles.loaded ? &sStyles.calls : nullptr;
}

bool QVWindowsThemeDrawPart(QVGContextRef context, void* theme, const QVThemePart& part) {
    if (context == nullptr || theme == nullptr || sStyles.calls.draw_background == nullptr)
        return false;
    QVGAffineTransform transform = QVGContextGetDeviceTransform(context);
    QVGIntegerRectangle rect, clip, excluded = {0, 0, 0, 0};
    QVGRectangle destination;
    // With no turning or skewing terms, an upright rectangle stays upright in device pixels, so
    // the part can be rendered at its final size and stay sharp.
    if (transform.b == 0 && transform.c == 0) {
        rect = Covering(part.rect, transform);
        // An empty rectangle must not reach Covering, which could round it up: zero width at 1.5
        // spans floor 1 to ceiling 2 and would cut out a one-pixel strip.
        if (part.excluded.width != 0 && part.excluded.height != 0)
            excluded = Covering(part.excluded, transform);
        clip = Intersect(Covering(part.clip, transform), rect);
        // Mapping the whole-pixel clip back to user space makes the bitmap land pixel for pixel.
        // At scale 2 a clip of 10, 10, 20, 20 gives a 40 by 40 bitmap, drawn back into 10, 10, 20,
        // 20.
        destination = QVGRectangleApplyAffineTransform(
            {float(clip.x), float(clip.y), float(clip.width), float(clip.height)},
            QVGAffineTransformInvert(transform));
    } else {
        // Turned or skewed: the part is drawn upright over its own rectangle.
        QVGAffineTransform none = {1, 0, 0, 1, 0, 0};
        rect = Covering(part.rect, none);
        if (part.excluded.width != 0 && part.excluded.height != 0)
            excluded = Covering(part.excluded, none);
        clip = Intersect(Covering(part.clip, none), rect);
        destination = {float(clip.x), float(clip.y), float(clip.width), float(clip.height)};
    }
    // Nothing visible counts as success, and no bitmap of zero size is asked for.
    if (clip.width == 0 || clip.height == 0) return true;
    PartPainting painting = {theme, part.part, part.state, rect, clip, excluded};
    std::unique_ptr<QVWinImageBitmap> bitmap(
        QVRenderGDIDrawingToBitmap(clip.width, clip.height, PaintPart, &painting));
    if (bitmap == nullptr) return false;
    // The raster borrows the bitmap's pixels, so the bitmap has to live until the draw call
    // returns.
    QVGRaster raster = {kQVGRasterFormatPremultiplied, bitmap->width, bitmap->height,
                        bitmap->stride, bitmap->pixels};
    QVGContextDrawPixels(context, raster, destination, kQVGImageFilterMedium);
    return true;
}

extern "C" {

bool QVThemeLoad(void) {
    if (sStyles.loaded) return true;
    sStyles.calls = {};
    sStyles.button = sStyles.menu = nullptr;
    if (sStyles.use_stand_in) {
        sStyles.calls = sStyles.stand_in;
    } else {
        sStyles.module = LoadLibraryA("UxTheme.dll");
        // The loaded flag is still false here, so a later call tries again.
        if (sStyles.module == nullptr) return false;
        Bind(sStyles.module, "OpenThemeData", sStyles.calls.open);
        Bind(sStyles.module, "CloseThemeData", sStyles.calls.close);
        Bind(sStyles.module, "DrawThemeBackground", sStyles.calls.draw_background);
        Bind(sStyles.module, "GetThemeBackgroundContentRect", sStyles.calls.content_rect);
        Bind(sStyles.module, "GetThemePartSize", sStyles.calls.part_size);
        Bind(sStyles.module, "GetThemeBackgroundRegion", sStyles.calls.background_region);
    }
    sStyles.loaded = true;
    // Without this class the menu handle stays null and QVThemeDrawsMenus answers false, while the
    // other parts can still be drawn.
    if (AtLeastVersion6()) sStyles.menu = OpenClass(L"Menu");
    // Visual styles are on when the button class opens.
    sStyles.button = OpenClass(L"Button");
    if (sStyles.button == nullptr) {
        // Unloading also closes the menu class opened just above and frees the library, so a
        // failed load leaves nothing behind.
        QVThemeUnload();
        return false;
    }
    return true;
}

void QVThemeUnload(void) {
    // Handles go first, while the close entry is still bound and the library still in memory;
    // freeing the library earlier would leave the entry pointing at unmapped code. With nothing
    // loaded the null handles are skipped.
    for (uint32_t i = 0; i < kQVThemeClassCount; ++i) {
        CloseClass(sStyles.classes[i]);
        sStyles.tried[i] = false;
    }
    CloseClass(sStyles.menu);
    CloseClass(sStyles.button);
    if (sStyles.module != nullptr) FreeLibrary(sStyles.module);
    sStyles.module = nullptr;
    sStyles.calls = {};
    sStyles.loaded = false;
}

bool QVThemeReload(void) {
    // Styles that were not loaded stay so. After a reload the old class handles are dead, and if
    // the new load fails the styles remain unloaded.
    if (!sStyles.loaded) return false;
    QVThemeUnload();
    return QVThemeLoad();
}

bool QVThemeIsActive(void) {
    return sStyles.loaded && sStyles.button != nullptr;
}

bool QVThemeDrawsMenus(void) {
    return sStyles.loaded && sStyles.menu != nullptr && sStyles.calls.draw_background != nullptr;
}

bool QVThemeDrawMenuBackground(QVGContextRef context, const QVRectangle& clip,
                               const QVRectangle& rect, bool gutter) {
    if (!QVThemeDrawsMenus() || context == nullptr) return false;
    QVThemePart parts[3];
    // The parts come in drawing order, later ones over earlier ones. The result is true even when
    // a part fails, so it says that the styles took the menu on, not that all of it appeared.
    uint32_t count = QVThemeMenuBackgroundParts(clip, rect, gutter, parts);
    for (uint32_t i = 0; i < count; ++i)
        (void)QVWindowsThemeDrawPart(context, sStyles.menu, parts[i]);  // a part is left out
    return true;
}

bool QVThemeDrawMenubarBackground(QVGContextRef context, const QVRectangle& clip,
                                  const QVRectangle& rect, bool active) {
    if (!QVThemeDrawsMenus() || context == nullptr) return false;
    // A bar that cannot be rendered is left out, as the menus' parts are.
    (void)QVWindowsThemeDrawPart(context, sStyles.menu, QVThemeMenubarPart(clip, rect, active));
    return true;
}

bool QVThemeIsSupported(uint32_t widget_kind) {
    QVThemePart part;
    // The empty rectangles are placeholders: the call is made just to learn whether this kind has
    // a part, and the part itself is dropped.
    return QVThemeIsActive() && sStyles.calls.draw_background != nullptr &&
           QVThemeWidgetPart(widget_kind, false, {}, {}, {}, part);
}

bool QVThemeDrawWidget(QVGContextRef context, uint32_t widget_kind, bool disabled,
                       const QVRectangle& clip, const QVRectangle& rect,
                       const QVRectangle& excluded) {
    QVThemePart part;
    // The support test also guarantees an open button class and a bound draw entry, which the
    // drawing below relies on.
    if (context == nullptr || !QVThemeIsSupported(widget_kind) ||
        !QVThemeWidgetPart(widget_kind, disabled, clip, rect, excluded, part))
        return false;
    (void)QVWindowsThemeDrawPart(context, sStyles.button, part);  // the part is left out
    return true;
}

void* QVThemeGetClass(uint32_t theme_class) {
    if (!QVThemeIsActive() || theme_class >= kQVThemeClassCount) return nullptr;
    // Button and menu are answered from their own fields, so their slots in the class array stay
    // null and unloading does not close them twice.
    if (theme_class == kQVThemeClassButton) return sStyles.button;
    if (theme_class == kQVThemeClassMenu) return sStyles.menu;
    // Indexed by class number, so the order has to follow the class constants. "Spin" stands at
    // both 4 and 11, and each slot opens a handle of its own.
    static const wchar_t* const kNames[kQVThemeClassCount] = {
        L"Button",   L"Combobox", L"Edit",     L"Tab",     L"Spin", L"Scrollbar", L"Header",
        L"Listview", L"Progress", L"Trackbar", L"Tooltip", L"Spin", L"Menu"};
    if (!sStyles.tried[theme_class]) {
        // Marked before the attempt, so a class that fails to open is not tried again on each
        // draw; its null answer holds until the styles are unloaded.
        sStyles.tried[theme_class] = true;
        sStyles.classes[theme_class] = OpenClass(kNames[theme_class]);
    }
    return sStyles.classes[theme_class];
}

bool QVThemeDrawClassPart(QVGContextRef context, void* theme, const QVThemePart& part) {
    return QVWindowsThemeDrawPart(context, theme, part);
}

bool QVThemeGetPartSize(void* theme, int32_t part, int32_t state, const QVRectangle& rect,
                        int32_t size_kind, QVRectangle& x_size) {
    if (theme == nullptr || sStyles.calls.part_size == nullptr) return false;
    HDC screen = GetDC(nullptr);
    if (screen == nullptr) return false;
    RECT bounds = {rect.x, rect.y, rect.x + rect.width, rect.y + rect.height};
    SIZE size = {};
    HRESULT result = sStyles.calls.part_size(theme, screen, part, state, &bounds, size_kind, &size);
    // Released before the result is looked at, so a failed call does not leak the screen's
    // context.
    ReleaseDC(nullptr, screen);
    if (FAILED(result)) return false;
    // The position is the caller's own and just the size comes from the library, with negative
    // values raised to 0. On failure the output is left as it was.
    x_size = {rect.x, rect.y, uint16_t(std::max<LONG>(0, size.cx)),
              uint16_t(std::max<LONG>(0, size.cy))};
    return true;
}

bool QVThemeGetContentRect(void* theme, int32_t part, int32_t state, const QVRectangle& rect,
                           QVRectangle& x_content) {
    if (theme == nullptr || sStyles.calls.content_rect == nullptr) return false;
    HDC screen = GetDC(nullptr);
    if (screen == nullptr) return false;
    RECT bounds = {rect.x, rect.y, rect.x + rect.width, rect.y + rect.height};
    RECT content = {};
    HRESULT result = sStyles.calls.content_rect(theme, screen, part, state, &bounds, &content);
    ReleaseDC(nullptr, screen);
    if (FAILED(result)) return false;
    // Turns edges back into sizes: left 3 and right 97 give width 94. Crossed edges would give a
    // negative size, which becomes 0 instead of wrapping to a huge unsigned one.
    x_content = {int16_t(content.left), int16_t(content.top),
                 uint16_t(std::max<LONG>(0, content.right - content.left)),
                 uint16_t(std::max<LONG>(0, content.bottom - content.top))};
    return true;
}

bool QVThemeShapeTooltipWindow(void* window, const QVRectangle& rect) {
    void* tooltip = QVThemeGetClass(kQVThemeClassTooltip);
    if (window == nullptr || tooltip == nullptr || sStyles.calls.background_region == nullptr)
        return false;
    // Without a display the screen is not scaled.
    QVWindowsDisplay* display = QVWindowsDisplay::Get();
    QVRectangle device = display != nullptr ? display->LogicalToScreenRect(rect) : rect;
    // A window region is measured from the window's own corner, so the rectangle's position is
    // dropped and just its scaled size is used.
    RECT bounds = {0, 0, device.width, device.height};
    HDC screen = GetDC(nullptr);
    if (screen == nullptr) return false;
    HRGN region = nullptr;
    HRESULT result = sStyles.calls.background_region(tooltip, screen, 1, 1, &bounds, &region);
    ReleaseDC(nullptr, screen);
    if (FAILED(result) || region == nullptr) return false;
    // The window owns the region from here on.
    if (SetWindowRgn(static_cast<HWND>(window), region, TRUE) == 0) {
        // The system takes the region over only when the call succeeds, so after a failure it is
        // still ours to delete.
        DeleteObject(region);
        return false;
    }
    return true;
}

bool QVThemeIsRecentPlatform(void) {
    return AtLeastVersion6();
}

bool QVWindowsGetThemeFont(uint32_t control_type, uint32_t part, uint32_t, uint32_t use_default,
                           QVStringRef& r_name, uint16_t& r_size) {
    if (use_default != 0) return false;
    // A part with its top bit set, such as 0xFFFFFFFF, reads as negative and skips the system's
    // fonts for the fixed ones below.
    const LOGFONTW* font = int32_t(part) >= 0 ? ThemeLogicalFont(control_type) : nullptr;
    if (font == nullptr) {
        bool recent = AtLeastVersion6();
        if (!QVStringCreateWithCString(recent ? "Segoe UI" : "Tahoma", r_name)) return false;
        // QVWindowsGetThemeFontSize falls back to the same 12 and 11; change them together, or the
        // size reported alone will differ from the one given with the name.
        r_size = recent ? 12 : 11;
        return true;
    }
    if (!qv_system::FromUnits(reinterpret_cast<const char16_t*>(font->lfFaceName), r_name))
        return false;
    r_size = ThemeSize(*font);
    return true;
}

bool QVWindowsGetThemeFontSize(uint32_t control_type, uint32_t, int32_t part, uint32_t which,
                               uint16_t& r_size) {
    // Other values are refused with the output untouched.
    if (which != 2) return false;
    const LOGFONTW* font = part >= 0 ? ThemeLogicalFont(control_type) : nullptr;
    r_size = font != nullptr ? ThemeSize(*font) : AtLeastVersion6() ? 12 : 11;
    return true;
}

bool QVWindowsGetThemeColor(uint32_t control_type, uint32_t, uint32_t state, uint32_t color_part,
                            QVColor& r_color) {
    bool hilited = (state & kStateHilited) != 0;
    switch (color_part) {
        case 1:
            // Disabled wins over highlighted: state 0x101 has both bits and gives grey text.
            if ((state & kStateDisabled) != 0)
                r_color = SystemColor(COLOR_GRAYTEXT);
            else if (hilited)
                r_color = SystemColor(COLOR_HIGHLIGHTTEXT);
            else if (control_type == 1)
                r_color = SystemColor(COLOR_BTNTEXT);
            else if (IsMenuType(control_type))
                r_color = SystemColor(COLOR_MENUTEXT);
            else
                r_color = SystemColor(COLOR_WINDOWTEXT);
            return true;
        case 3:
            // The disabled bit plays no part here, so state 0x101 still gets a highlight
            // background under its grey text.
            if (hilited)
                r_color =
                    SystemColor(IsMenuType(control_type) ? COLOR_MENUHILIGHT : COLOR_HIGHLIGHT);
            else if (control_type == 7 || control_type == 8 || control_type == 11 ||
                     control_type == 13)
                r_color = QVColor{0xFFFF, 0xFFFF, 0xFFFF};
            else if (control_type == 10)
                r_color = SystemColor(COLOR_MENU);
            else
                r_color = SystemColor(COLOR_BTNFACE);
            return true;
        case 8:
        case 10:
            r_color = SystemColor(COLOR_BTNHIGHLIGHT);
            return true;
        case 9:
        case 11:
            r_color = SystemColor(COLOR_BTNSHADOW);
            return true;
        default:
            return false;
    }
}

}  // extern "C"
