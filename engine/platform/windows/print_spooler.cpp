// The Windows printers through the spooler, the common dialogs and GDI printer contexts.
#include "engine/platform/windows/print_spooler.h"

#include <commdlg.h>
#include <winspool.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>

#include "engine/platform/windows/bitmap_convert.h"
#include "engine/platform/windows/display.h"

// Printer settings pass through this code as byte vectors holding a DEVMODEW: WindowsSpooler has
// the driver make or validate them, lets the dialogs edit them, and opens a PrinterDC with them.
// The PrinterDC then carries the job, its document, page and drawing calls acting on the one HDC
// it owns. Mapping, clip, pen, brush and text colours stay in that HDC from one call to the next,
// so the order of drawing calls matters. The dialogs are reached through sDialogs, which can be
// replaced while the program runs.
static_assert(offsetof(DEVMODEW, dmFields) == kQVDevModeFields);
static_assert(offsetof(DEVMODEW, dmOrientation) == kQVDevModeOrientation);
static_assert(offsetof(DEVMODEW, dmPaperSize) == kQVDevModePaperSize);
static_assert(offsetof(DEVMODEW, dmPaperLength) == kQVDevModePaperLength);
static_assert(offsetof(DEVMODEW, dmPaperWidth) == kQVDevModePaperWidth);
static_assert(offsetof(DEVMODEW, dmScale) == kQVDevModeScale);
static_assert(offsetof(DEVMODEW, dmCopies) == kQVDevModeCopies);
static_assert(offsetof(DEVMODEW, dmColor) == kQVDevModeColor);
static_assert(offsetof(DEVMODEW, dmDuplex) == kQVDevModeDuplex);
static_assert(offsetof(DEVMODEW, dmCollate) == kQVDevModeCollate);
// The settings are plain bytes to whoever holds them, so the offsets above and these field masks
// must equal the SDK's own; a difference stops the build instead of misreading a driver's
// settings.
static_assert(DM_ORIENTATION == kQVDevModeHasOrientation &&
              DM_PAPERSIZE == kQVDevModeHasPaperSize &&
              DM_PAPERLENGTH == kQVDevModeHasPaperLength &&
              DM_PAPERWIDTH == kQVDevModeHasPaperWidth && DM_SCALE == kQVDevModeHasScale &&
              DM_COPIES == kQVDevModeHasCopies && DM_COLOR == kQVDevModeHasColor &&
              DM_DUPLEX == kQVDevModeHasDuplex && DM_COLLATE == kQVDevModeHasCollate);

namespace {

// The dialogs' owner: the stack window the printer names, else the desktop, since the print
// dialog refuses to open without one.
HWND OwnerWindow(void* owner) {
    // The owner must really be a QVWindow, as the cast from void* checks nothing. IsWindow turns
    // away a handle whose window has already been destroyed.
    auto* window = static_cast<QVWindow*>(owner);
    HWND handle = window != nullptr ? static_cast<HWND>(window->native) : nullptr;
    return handle != nullptr && IsWindow(handle) ? handle : GetDesktopWindow();
}

const wchar_t* Wide(const std::u16string& text) {
    return reinterpret_cast<const wchar_t*>(text.c_str());
}

// The settings as the driver reads them: the bytes with room for what their header announces.
const DEVMODEW* AsDevMode(const std::vector<uint8_t>& settings) {
    // The least length accepted reaches past dmSize and dmDriverExtra, which are read next; empty
    // settings end here with null.
    if (settings.size() < sizeof(DEVMODEW) - sizeof(DEVMODEW::dmDeviceName)) return nullptr;
    auto* mode = reinterpret_cast<const DEVMODEW*>(settings.data());
    // The driver's private data follows the public part, so both lengths count: a dmSize of 220
    // with 1000 extra bytes needs at least 1220. The pointer returned borrows the vector's storage
    // and lasts only as long as that does.
    if (size_t(mode->dmSize) + mode->dmDriverExtra > settings.size()) return nullptr;
    return mode;
}

// A movable global block holding a copy of the bytes.
HGLOBAL GlobalCopy(const void* bytes, size_t length) {
    // With a length of zero a movable block comes back already discarded and cannot be locked, so
    // empty input gives null. Both dialogs take that as a failure to prepare.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, length);
    if (block == nullptr) return nullptr;
    void* locked = GlobalLock(block);
    if (locked == nullptr) {
        GlobalFree(block);
        return nullptr;
    }
    std::memcpy(locked, bytes, length);
    GlobalUnlock(block);
    return block;
}

// The block's bytes, then the block freed.
template <typename Unit>
std::vector<Unit> GlobalTake(HGLOBAL block) {
    std::vector<Unit> bytes;
    if (block == nullptr) return bytes;
    // GlobalSize may report more than was asked for at allocation, so the vector can come back
    // longer than the data that went in. A remainder too small for a whole Unit is dropped.
    size_t size = GlobalSize(block);
    if (const void* locked = GlobalLock(block)) {
        bytes.resize(size / sizeof(Unit));
        std::memcpy(bytes.data(), locked, bytes.size() * sizeof(Unit));
        GlobalUnlock(block);
    }
    // Freed even when the lock failed, so the caller gives up the handle whatever the result; a
    // null handle gave an empty vector earlier.
    GlobalFree(block);
    return bytes;
}

// Passes straight to the common dialog library. Calling through this interface lets
// QVWindowsUsePrintDialogs put other answers in its place.
class RealDialogs final : public QVWindowsPrintDialogCalls {
public:
    HRESULT PrintDialog(PRINTDLGEXW& x_dialog) override { return PrintDlgExW(&x_dialog); }
    bool PageSetupDialog(PAGESETUPDLGW& x_dialog) override {
        return PageSetupDlgW(&x_dialog) != FALSE;
    }
    DWORD ExtendedError() override { return CommDlgExtendedError(); }
};

RealDialogs sRealDialogs;
// Borrowed, never deleted here, and never null: QVWindowsUsePrintDialogs puts the real dialogs
// back when handed null.
QVWindowsPrintDialogCalls* sDialogs = &sRealDialogs;

// The 50% checkerboard, made once for the pens and once for the brushes.
HBITMAP StippleBitmap(HBITMAP& x_kept) {
    if (x_kept == nullptr) {
        // Each row is 32 one-bit pixels, or 4 bytes. 0xAA is 10101010 and 0x55 is 01010101, so set
        // bits alternate along a row and from one row to the next.
        uint8_t rows[8 * 4];
        for (int row = 0; row < 8; ++row)
            std::memset(rows + 4 * row, row % 2 == 0 ? 0xAA : 0x55, 4);
        x_kept = CreateBitmap(32, 8, 1, 1, rows);
    }
    return x_kept;
}

// Filled on first use and shared by every PrinterDC from then on. Deleting a pen or brush made
// from one leaves the bitmap alone, so SetPen and SetBrush can drop theirs freely.
HBITMAP sPenStipple = nullptr;
HBITMAP sBrushStipple = nullptr;

// Owns the HDC given to it, along with the pen and brush it makes, and deletes the HDC when
// destroyed.
class PrinterDC final : public QVSpoolerDC {
public:
    explicit PrinterDC(HDC dc) : dc_(dc) {}
    ~PrinterDC() override {
        // Pen and brush are let go while the HDC still exists, since both calls select into it.
        SetPen(nullptr);
        SetBrush(QVSpoolerBrush{});
        DeleteDC(dc_);
    }

    QVSpoolerMetrics GetMetrics() override {
        return {GetDeviceCaps(dc_, PHYSICALOFFSETX), GetDeviceCaps(dc_, PHYSICALOFFSETY),
                GetDeviceCaps(dc_, HORZRES),         GetDeviceCaps(dc_, VERTRES),
                GetDeviceCaps(dc_, LOGPIXELSX),      GetDeviceCaps(dc_, LOGPIXELSY)};
    }
    int32_t StartDocument(const std::u16string& title, const std::u16string& output) override {
        DOCINFOW info{};
        info.cbSize = sizeof(info);
        info.lpszDocName = Wide(title);
        // A null output lets the job go to the printer's own port; a name sends it to that file
        // instead.
        info.lpszOutput = output.empty() ? nullptr : Wide(output);
        return StartDocW(dc_, &info);
    }
    // The method hides the GDI function of the same name, so the global prefix is needed here and
    // in the other calls that share a name.
    int32_t StartPage() override { return ::StartPage(dc_); }
    int32_t EndPage() override { return ::EndPage(dc_); }
    int32_t EndDocument() override { return EndDoc(dc_); }
    void AbortDocument() override { AbortDoc(dc_); }

    void SetMapping(const QVSpoolerMapping& m) override {
        // The mode comes first because GDI ignores window and viewport extents in the fixed
        // mapping modes.
        SetMapMode(dc_, MM_ANISOTROPIC);
        // From here on the y given to Text is the baseline, not the top of the characters.
        SetTextAlign(dc_, TA_BASELINE);
        SetWindowOrgEx(dc_, m.window_x, m.window_y, nullptr);
        SetWindowExtEx(dc_, m.window_width, m.window_height, nullptr);
        SetViewportOrgEx(dc_, m.viewport_x, m.viewport_y, nullptr);
        SetViewportExtEx(dc_, m.viewport_width, m.viewport_height, nullptr);
    }
    void SetClip(int32_t x, int32_t y, int32_t width, int32_t height) override {
        // A negative width or height counts as zero, which leaves an empty region and so clips
        // everything away.
        POINT corners[2] = {{x, y}, {x + std::max(width, 0), y + std::max(height, 0)}};
        // Clip regions are measured in device units, unlike the drawing calls, so the corners are
        // converted first. A mapping can flip an axis, hence the minimum and maximum taken below.
        LPtoDP(dc_, corners, 2);
        HRGN region = CreateRectRgn(
            std::min(corners[0].x, corners[1].x), std::min(corners[0].y, corners[1].y),
            std::max(corners[0].x, corners[1].x), std::max(corners[0].y, corners[1].y));
        SelectClipRgn(dc_, region);
        // SelectClipRgn keeps a copy, so the region made here is still ours to delete.
        if (region != nullptr) DeleteObject(region);
    }
    void ClearClip() override { SelectClipRgn(dc_, nullptr); }
    void SetPen(const QVSpoolerPen* pen) override {
        // Stays null when no pen is wanted or when creation fails. The stock null pen is then
        // selected, so outlines vanish instead of being drawn with the earlier pen.
        HPEN made = nullptr;
        if (pen != nullptr) {
            DWORD style = PS_GEOMETRIC;
            style |= pen->join == 1   ? PS_JOIN_MITER
                     : pen->join == 2 ? PS_JOIN_BEVEL
                                      : PS_JOIN_ROUND;
            style |= pen->cap == 1   ? PS_ENDCAP_FLAT
                     : pen->cap == 2 ? PS_ENDCAP_SQUARE
                                     : PS_ENDCAP_ROUND;
            if (pen->inside_frame) style |= PS_INSIDEFRAME;
            std::vector<DWORD> dashes(pen->dashes.begin(), pen->dashes.end());
            // PS_INSIDEFRAME is 6 and PS_USERSTYLE is 7 in the same style field, so with dashes
            // the combined value is 7 and the dash pattern decides.
            if (!dashes.empty()) style |= PS_USERSTYLE;
            LOGBRUSH brush{};
            brush.lbColor = RGB(pen->red, pen->green, pen->blue);
            if (pen->stipple) {
                brush.lbStyle = BS_PATTERN;
                brush.lbHatch = reinterpret_cast<ULONG_PTR>(StippleBitmap(sPenStipple));
                // A one-bit pattern has no colour of its own: GDI paints its 0 bits in the DC's
                // text colour and its 1 bits in the background colour. Stippled pens, stippled
                // brushes and Text share that one text colour, so the last one set counts.
                SetTextColor(dc_, brush.lbColor);
            } else {
                brush.lbStyle = BS_SOLID;
            }
            // GDI demands a count of zero and a null array unless the style is PS_USERSTYLE, so an
            // empty vector's data pointer is not passed. Width and dash lengths of a geometric pen
            // are in logical units and scale with the mapping.
            made = ExtCreatePen(style, pen->width, &brush, DWORD(dashes.size()),
                                dashes.empty() ? nullptr : dashes.data());
        }
        HGDIOBJ previous =
            SelectObject(dc_, made != nullptr ? HGDIOBJ(made) : GetStockObject(NULL_PEN));
        // Only after the new pen is selected, because GDI does not delete a pen that is still
        // selected into a DC.
        if (pen_ != nullptr) DeleteObject(pen_);
        (void)previous;
        pen_ = made;
    }
    void SetBrush(const QVSpoolerBrush& brush) override {
        HBRUSH made = nullptr;
        if (!brush.none) {
            if (brush.stipple) {
                made = CreatePatternBrush(StippleBitmap(sBrushStipple));
                SetTextColor(dc_, RGB(brush.red, brush.green, brush.blue));
                // Set bits of the pattern take this background colour, so a stippled brush paints
                // two colours, where a solid brush uses only the first.
                SetBkColor(dc_, RGB(brush.back_red, brush.back_green, brush.back_blue));
            } else {
                made = CreateSolidBrush(RGB(brush.red, brush.green, brush.blue));
            }
            POINT origin{brush.origin_x, brush.origin_y};
            // The brush origin is kept in device units, so the point is converted under the
            // mapping in force now. A later SetMapping does not move it.
            LPtoDP(dc_, &origin, 1);
            SetBrushOrgEx(dc_, origin.x, origin.y, nullptr);
        }
        // Same order as for the pen: the replacement, or the null brush, goes in before the old
        // brush is deleted.
        SelectObject(dc_, made != nullptr ? HGDIOBJ(made) : GetStockObject(NULL_BRUSH));
        if (brush_ != nullptr) DeleteObject(brush_);
        brush_ = made;
    }
    void Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2) override {
        MoveToEx(dc_, x1, y1, nullptr);
        LineTo(dc_, x2, y2);
    }
    void Polyline(const int32_t* points, uint32_t count, bool filled) override {
        // The input is x and y in turn, so count points take 2 * count integers. Filled, GDI
        // closes the shape and uses both brush and pen; otherwise only the pen draws.
        std::vector<POINT> list(count);
        for (uint32_t i = 0; i < count; ++i)
            list[i] = {points[2 * i], points[2 * i + 1]};
        if (filled)
            Polygon(dc_, list.data(), int(count));
        else
            ::Polyline(dc_, list.data(), int(count));
    }
    void Text(int32_t x, int32_t y, const char16_t* text, uint32_t length, void* font, int32_t size,
              const uint8_t* colour, const uint8_t* background) override {
        HFONT made = nullptr;
        if (font != nullptr) {
            LOGFONTW record{};
            // A positive size remakes the caller's font at that height. Without one, or if the
            // remake fails, the font is used as it stands; a null font leaves the DC's current
            // one.
            if (GetObjectW(HFONT(font), sizeof(record), &record) != 0 && size > 0) {
                // A negative height asks for the character height without internal leading; a
                // positive one would mean the whole cell and give smaller letters.
                record.lfHeight = -size;
                made = CreateFontIndirectW(&record);
            }
        }
        HGDIOBJ previous = nullptr;
        if (made != nullptr || font != nullptr)
            previous = SelectObject(dc_, made != nullptr ? HGDIOBJ(made) : HGDIOBJ(font));
        SetTextColor(dc_, RGB(colour[0], colour[1], colour[2]));
        if (background != nullptr) {
            SetBkColor(dc_, RGB(background[0], background[1], background[2]));
            SetBkMode(dc_, OPAQUE);
        } else {
            SetBkMode(dc_, TRANSPARENT);
        }
        TextOutW(dc_, x, y, reinterpret_cast<const wchar_t*>(text), int(length));
        // The earlier font goes back before the temporary one is deleted, since a selected font
        // cannot be. The caller's own font is never deleted.
        if (previous != nullptr) SelectObject(dc_, previous);
        if (made != nullptr) DeleteObject(made);
    }
    void Rectangle(int32_t x, int32_t y, int32_t width, int32_t height) override {
        ::Rectangle(dc_, x, y, x + width, y + height);
    }
    void RoundRectangle(int32_t x, int32_t y, int32_t width, int32_t height,
                        int32_t radius) override {
        // GDI takes the full width and height of the corner ellipse here, so a value of 10 rounds
        // each corner over 5 units.
        RoundRect(dc_, x, y, x + width, y + height, radius, radius);
    }
    void Arc(int32_t x, int32_t y, int32_t width, int32_t height, int32_t start, int32_t angle,
             bool pie) override {
        // A full turn ignores the start angle. Ellipse fills with the brush and outlines with the
        // pen; Arc, given the same point for both ends, draws the whole outline without filling.
        if (angle >= 360) {
            if (pie)
                Ellipse(dc_, x, y, x + width, y + height);
            else
                ::Arc(dc_, x, y, x + width, y + height, x + width, y + height / 2, x + width,
                      y + height / 2);
            return;
        }
        // The helper takes an end angle, not a sweep: a start of 30 with an angle of 90 is passed
        // as 30 and 120.
        QVDrawArcOrPie(dc_, nullptr, pie, x, y, x + width, y + height, start, start + angle);
    }
    void Path(const QVSpoolerPathStep* steps, uint32_t count, bool fill, bool even_odd) override {
        // Rounds to the nearest unit, halves away from zero: 2.5 becomes 3 and -2.5 becomes -3.
        // The cast alone would truncate toward zero.
        auto at = [](double v) { return LONG(v < 0 ? v - 0.5 : v + 0.5); };
        BeginPath(dc_);
        for (uint32_t i = 0; i < count; ++i) {
            const QVSpoolerPathStep& s = steps[i];
            // Command 0 moves, 1 draws a line, 2 draws a cubic curve through two control points to
            // an end point, and any other value closes the figure.
            if (s.command == 0) {
                MoveToEx(dc_, at(s.x[0]), at(s.y[0]), nullptr);
            } else if (s.command == 1) {
                LineTo(dc_, at(s.x[0]), at(s.y[0]));
            } else if (s.command == 2) {
                POINT points[3];
                for (int k = 0; k < 3; ++k)
                    points[k] = {at(s.x[k]), at(s.y[k])};
                PolyBezierTo(dc_, points, 3);
            } else {
                CloseFigure(dc_);
            }
        }
        EndPath(dc_);
        // A path is either filled or stroked, not both, since each call uses up the path in the
        // DC. Doing both takes two calls with the same steps.
        if (fill) {
            SetPolyFillMode(dc_, even_odd ? ALTERNATE : WINDING);
            FillPath(dc_);
        } else {
            StrokePath(dc_);
        }
    }
    void Image(const uint32_t* pixels, int32_t width, int32_t height, int32_t dx, int32_t dy,
               int32_t dw, int32_t dh, const uint8_t* jpeg, uint32_t jpeg_length) override {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = width;
        // A negative height means the rows run from the top down.
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        // The JPEG bytes go to the printer undecoded only if the driver supports the query and
        // answers 1 for this very image. Otherwise, or when StretchDIBits returns GDI_ERROR, the
        // pixels below are used, so they must be valid even when a JPEG is given.
        if (jpeg != nullptr && jpeg_length > 0) {
            DWORD escape = CHECKJPEGFORMAT;
            DWORD answer = 0;
            if (ExtEscape(dc_, QUERYESCSUPPORT, sizeof(escape), reinterpret_cast<LPCSTR>(&escape),
                          0, nullptr) > 0 &&
                ExtEscape(dc_, CHECKJPEGFORMAT, int(jpeg_length), reinterpret_cast<LPCSTR>(jpeg),
                          sizeof(answer), reinterpret_cast<LPSTR>(&answer)) > 0 &&
                answer == 1) {
                info.bmiHeader.biCompression = BI_JPEG;
                info.bmiHeader.biSizeImage = jpeg_length;
                if (StretchDIBits(dc_, dx, dy, dw, dh, 0, 0, width, height, jpeg, &info,
                                  DIB_RGB_COLORS, SRCCOPY) != int(GDI_ERROR))
                    return;
            }
        }
        // The header may still describe the JPEG from a failed attempt, so these fields are set
        // afresh.
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        info.bmiHeader.biSizeImage = 0;
        HDC memory = CreateCompatibleDC(nullptr);
        void* bits = nullptr;
        HBITMAP section = memory != nullptr
                              ? CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0)
                              : nullptr;
        if (section != nullptr) {
            // The pixels must hold width * height values of 4 bytes each with no padding between
            // rows; 32-bit rows need none.
            std::memcpy(bits, pixels, size_t(width) * size_t(height) * 4);
            HGDIOBJ previous = SelectObject(memory, section);
            SetStretchBltMode(dc_, HALFTONE);
            StretchBlt(dc_, dx, dy, dw, dh, memory, 0, 0, width, height, SRCCOPY);
            // The section has to leave the memory DC before it can be deleted.
            SelectObject(memory, previous);
            DeleteObject(section);
        }
        if (memory != nullptr) DeleteDC(memory);
    }
    void Metafile(const uint8_t* data, uint32_t length, int32_t x, int32_t y, int32_t width,
                  int32_t height) override {
        // The rectangle has 16-bit fields, so the position must lie within -32768 to 32767 and the
        // size within 65535: an x of 40000 would become -25536.
        QVRectangle area{int16_t(x), int16_t(y), uint16_t(std::max(width, 0)),
                         uint16_t(std::max(height, 0))};
        QVMetafilePlay(dc_, nullptr, data, length, area);
    }
    // Opens a path that the following shape calls add to instead of drawing; FillShapeWithTiles
    // must come next to end and use it.
    void BeginShapePath() override { BeginPath(dc_); }
    void FillShapeWithTiles(bool stroked, const uint32_t* tile, int32_t width, int32_t height,
                            int32_t origin_x, int32_t origin_y) override {
        EndPath(dc_);
        // Replaces the path with the area the current pen would cover, so the tiles fill the
        // outline; the pen must be set beforehand.
        if (stroked) WidenPath(dc_);
        // The shape is intersected with the clip already there and stays in force after this call,
        // until SetClip or ClearClip replaces it.
        SelectClipPath(dc_, RGN_AND);
        RECT box{};
        if (width <= 0 || height <= 0 || GetClipBox(dc_, &box) == ERROR) return;
        // From the first tile that reaches the box, whole tiles back from the origin.
        auto first = [](int32_t origin, int32_t side, int32_t edge) {
            // With an origin of 10 and a side of 8, an edge of 27 gives 17 / 8 = 2 steps and a
            // start at 26. An edge of 3 gives an offset of -7, rounded outward to -1 step and a
            // start at 2. Plain division would give 0 there and leave a gap. The 64-bit difference
            // cannot overflow.
            int64_t offset = int64_t(edge) - origin;
            int64_t steps = offset >= 0 ? offset / side : -((-offset + side - 1) / side);
            return int32_t(origin + steps * side);
        };
        for (int32_t y = first(origin_y, height, box.top); y < box.bottom; y += height)
            for (int32_t x = first(origin_x, width, box.left); x < box.right; x += width)
                Image(tile, width, height, x, y, width, height, nullptr, 0);
    }
    void Raster(const uint32_t* pixels, int32_t width, int32_t height, int32_t x,
                int32_t y) override {
        // Four device units of the scaled window for each point.
        POINT origin{}, extent{};
        SIZE size{};
        GetWindowOrgEx(dc_, &origin);
        GetWindowExtEx(dc_, &size);
        (void)extent;
        // Enlarging the window makes each unit a quarter as large, so positions are multiplied by
        // 4 while the pixel size is used as it is: 400 pixels at x 10 go to 40 and cover 100 of
        // the former units.
        SetWindowOrgEx(dc_, origin.x * 4, origin.y * 4, nullptr);
        SetWindowExtEx(dc_, size.cx * 4, size.cy * 4, nullptr);
        Image(pixels, width, height, x * 4, y * 4, width, height, nullptr, 0);
        // The saved origin and extent go back, or later drawing would come out at a quarter of its
        // size.
        SetWindowOrgEx(dc_, origin.x, origin.y, nullptr);
        SetWindowExtEx(dc_, size.cx, size.cy, nullptr);
    }

private:
    HDC dc_;
    HPEN pen_ = nullptr;
    HBRUSH brush_ = nullptr;
};

class WindowsSpooler final : public QVPrintSpooler {
public:
    std::u16string DefaultPrinter() override {
        DWORD size = 0;
        // Asks only for the length, counted with the terminator; it stays 0 when there is no
        // default printer.
        GetDefaultPrinterW(nullptr, &size);
        if (size == 0) return {};
        std::u16string name(size, u'\0');
        if (!GetDefaultPrinterW(reinterpret_cast<wchar_t*>(name.data()), &size)) return {};
        // Drops the terminator: a name of 6 characters was reported as 7.
        name.resize(std::char_traits<char16_t>::length(name.c_str()));
        return name;
    }
    bool MakeDeviceSettings(const std::u16string& name, const std::vector<uint8_t>* input,
                            std::vector<uint8_t>& r_output) override {
        HANDLE printer = nullptr;
        PRINTER_DEFAULTSW access{nullptr, nullptr, PRINTER_ACCESS_USE};
        if (!OpenPrinterW(const_cast<wchar_t*>(Wide(name)), &printer, &access)) return false;
        auto* device = const_cast<wchar_t*>(Wide(name));
        // A mode of zero asks the driver how many bytes its settings take, private data included.
        LONG size = DocumentPropertiesW(nullptr, printer, device, nullptr, nullptr, 0);
        bool made = false;
        if (size > 0) {
            std::vector<uint8_t> output(static_cast<size_t>(size));
            const DEVMODEW* in = input != nullptr ? AsDevMode(*input) : nullptr;
            DWORD mode = in != nullptr ? DM_IN_BUFFER | DM_OUT_BUFFER : DM_OUT_BUFFER;
            // Null input means the driver's defaults, but input that AsDevMode rejects fails the
            // call instead of quietly turning into defaults.
            made = (input == nullptr || in != nullptr) &&
                   DocumentPropertiesW(nullptr, printer, device,
                                       reinterpret_cast<DEVMODEW*>(output.data()),
                                       const_cast<DEVMODEW*>(in), mode) == IDOK;
            if (made) {
                auto* out = reinterpret_cast<DEVMODEW*>(output.data());
                size_t used = size_t(out->dmSize) + out->dmDriverExtra;
                // The driver may ask for more room than it uses. The excess is cut off so the
                // vector ends where its header says.
                if (used < output.size()) output.resize(used);
                // Written only on success and after the driver has read the input, so input may
                // point to the same vector as r_output.
                r_output = std::move(output);
            }
        }
        ClosePrinter(printer);
        return made;
    }
    std::vector<QVSpoolerPaper> ListPapers(const std::u16string& name) override {
        std::vector<QVSpoolerPaper> papers;
        int count = DeviceCapabilitiesW(Wide(name), nullptr, DC_PAPERS, nullptr, nullptr);
        int sizes = DeviceCapabilitiesW(Wide(name), nullptr, DC_PAPERSIZE, nullptr, nullptr);
        // Numbers and sizes are parallel lists matched by index, so differing counts give no
        // papers at all. A failed query returns -1 and ends here too.
        if (count <= 0 || sizes != count || count > 4096) return papers;
        std::vector<WORD> numbers(static_cast<size_t>(count));
        std::vector<POINT> extents(static_cast<size_t>(count));
        // These calls take no buffer length, so the vectors are sized from the first answers, and
        // a different count now discards the list. The extents come in tenths of a millimetre: A4
        // is 2100 by 2970.
        if (DeviceCapabilitiesW(Wide(name), nullptr, DC_PAPERS,
                                reinterpret_cast<wchar_t*>(numbers.data()), nullptr) != count ||
            DeviceCapabilitiesW(Wide(name), nullptr, DC_PAPERSIZE,
                                reinterpret_cast<wchar_t*>(extents.data()), nullptr) != count)
            return papers;
        for (int i = 0; i < count; ++i)
            papers.push_back({int16_t(numbers[size_t(i)]), int32_t(extents[size_t(i)].x),
                              int32_t(extents[size_t(i)].y)});
        return papers;
    }
    int32_t DeviceFeatures(const std::u16string& name) override {
        auto ask = [&](WORD capability) {
            return DeviceCapabilitiesW(Wide(name), nullptr, capability, nullptr, nullptr);
        };
        int32_t features = 0;
        // The bits are 1 for collating, 2 for several copies, 4 for colour and 8 for duplex, so a
        // colour duplex printer without the first two gives 12. A query that fails returns -1 and
        // sets nothing.
        if (ask(DC_COLLATE) > 0) features |= 1;
        // The answer is the largest number of copies, so 1 means the printer cannot repeat pages
        // itself.
        if (ask(DC_COPIES) > 1) features |= 2;
        if (ask(DC_COLORDEVICE) > 0) features |= 4;
        if (ask(DC_DUPLEX) > 0) features |= 8;
        return features;
    }
    bool DeviceMetrics(const std::u16string& name, const std::vector<uint8_t>& settings,
                       QVSpoolerMetrics& r_metrics) override {
        // An information context answers queries but cannot draw. Settings that AsDevMode rejects
        // become null, which selects the driver's defaults.
        HDC context = CreateICW(nullptr, Wide(name), nullptr, AsDevMode(settings));
        if (context == nullptr) return false;
        r_metrics = {
            GetDeviceCaps(context, PHYSICALOFFSETX), GetDeviceCaps(context, PHYSICALOFFSETY),
            GetDeviceCaps(context, HORZRES),         GetDeviceCaps(context, VERTRES),
            GetDeviceCaps(context, LOGPIXELSX),      GetDeviceCaps(context, LOGPIXELSY)};
        DeleteDC(context);
        return true;
    }
    QVSpoolerDC* CreateDC(const std::u16string& name,
                          const std::vector<uint8_t>& settings) override {
        HDC context = CreateDCW(nullptr, Wide(name), nullptr, AsDevMode(settings));
        if (context == nullptr) return nullptr;
        // One unit is one point.
        SetMapMode(context, MM_ANISOTROPIC);
        // 72 units span one inch: at 600 dots per inch, 72 units cover 600 device pixels. This
        // holds until SetMapping replaces it.
        SetWindowExtEx(context, 72, 72, nullptr);
        SetViewportExtEx(context, GetDeviceCaps(context, LOGPIXELSX),
                         GetDeviceCaps(context, LOGPIXELSY), nullptr);
        auto* dc = new (std::nothrow) PrinterDC(context);
        // Until a PrinterDC exists nobody owns the context, so a failed allocation must delete it
        // here.
        if (dc == nullptr) DeleteDC(context);
        return dc;
    }
    bool RunPrintDialog(QVSpoolerPrintDialog& x_dialog) override {
        PRINTDLGEXW dialog{};
        dialog.lStructSize = sizeof(dialog);
        dialog.hwndOwner = OwnerWindow(x_dialog.owner);
        dialog.hDevMode = GlobalCopy(x_dialog.device_mode.data(), x_dialog.device_mode.size());
        dialog.hDevNames = GlobalCopy(x_dialog.device_names.data(),
                                      x_dialog.device_names.size() * sizeof(char16_t));
        bool blocks = dialog.hDevMode != nullptr && dialog.hDevNames != nullptr;
        // Copies and collation are exchanged through the DEVMODEW, so the caller finds the user's
        // choice in device_mode.
        dialog.Flags = PD_USEDEVMODECOPIESANDCOLLATE;
        if (x_dialog.selection) dialog.Flags |= PD_SELECTION;
        if (x_dialog.current_page) dialog.Flags |= PD_CURRENTPAGE;
        if (x_dialog.page_numbers) dialog.Flags |= PD_PAGENUMS;
        PRINTPAGERANGE ranges[64]{};
        // Pairs of first and last page: 2, 5, 9, 9 become the ranges 2 to 5 and 9 to 9. A last
        // page number without a partner is ignored, as is anything beyond 64 pairs.
        for (uint32_t i = 0; i < 64 && 2 * i + 1 < x_dialog.ranges.size(); ++i)
            ranges[i] = {x_dialog.ranges[2 * i], x_dialog.ranges[2 * i + 1]};
        dialog.nPageRanges = std::min<DWORD>(x_dialog.range_count, 64);
        dialog.nMaxPageRanges = 64;
        dialog.lpPageRanges = ranges;
        dialog.nMinPage = 0;
        dialog.nMaxPage = 65535;
        dialog.nStartPage = START_PAGE_GENERAL;
        bool shown = blocks && SUCCEEDED(sDialogs->PrintDialog(dialog));
        // The dialog may replace either block, so the handles are read back from the structure.
        // This also runs after a failure, to free whatever was allocated, so both vectors are
        // overwritten even when false is returned.
        x_dialog.device_mode = GlobalTake<uint8_t>(dialog.hDevMode);
        x_dialog.device_names = GlobalTake<char16_t>(dialog.hDevNames);
        if (!shown) return false;
        // 0 is print, 2 is apply without printing, 1 is cancel. Cancelling still returns true;
        // false means the dialog could not be shown.
        x_dialog.outcome = dialog.dwResultAction == PD_RESULT_PRINT   ? 0
                           : dialog.dwResultAction == PD_RESULT_APPLY ? 2
                                                                      : 1;
        x_dialog.selection = (dialog.Flags & PD_SELECTION) != 0;
        x_dialog.current_page = (dialog.Flags & PD_CURRENTPAGE) != 0;
        x_dialog.page_numbers = (dialog.Flags & PD_PAGENUMS) != 0;
        // The list always comes back as 64 pairs, padded with zeros; range_count says how many of
        // them count.
        x_dialog.ranges.assign(128, 0);
        for (uint32_t i = 0; i < 64; ++i) {
            x_dialog.ranges[2 * i] = ranges[i].nFromPage;
            x_dialog.ranges[2 * i + 1] = ranges[i].nToPage;
        }
        x_dialog.range_count = std::min<DWORD>(dialog.nPageRanges, 64);
        return true;
    }
    int32_t RunPageSetupDialog(QVSpoolerPageSetupDialog& x_dialog) override {
        PAGESETUPDLGW dialog{};
        dialog.lStructSize = sizeof(dialog);
        dialog.hwndOwner = OwnerWindow(x_dialog.owner);
        dialog.hDevMode = GlobalCopy(x_dialog.device_mode.data(), x_dialog.device_mode.size());
        dialog.hDevNames = GlobalCopy(x_dialog.device_names.data(),
                                      x_dialog.device_names.size() * sizeof(char16_t));
        bool blocks = dialog.hDevMode != nullptr && dialog.hDevNames != nullptr;
        // Sizes and margins are in thousandths of an inch both ways, so Letter paper is 8500 by
        // 11000. The zero minimum set below lets the user choose margins down to nothing.
        dialog.Flags = PSD_MINMARGINS | PSD_MARGINS | PSD_INTHOUSANDTHSOFINCHES;
        dialog.ptPaperSize = {x_dialog.paper_width, x_dialog.paper_height};
        dialog.rtMargin = {x_dialog.margin_left, x_dialog.margin_top, x_dialog.margin_right,
                           x_dialog.margin_bottom};
        dialog.rtMinMargin = {0, 0, 0, 0};
        bool done = blocks && sDialogs->PageSetupDialog(dialog);
        // The dialog returns false for both cancel and failure; only the extended error, zero
        // after a cancel, tells them apart.
        DWORD error = done || !blocks ? 0 : sDialogs->ExtendedError();
        x_dialog.device_mode = GlobalTake<uint8_t>(dialog.hDevMode);
        x_dialog.device_names = GlobalTake<char16_t>(dialog.hDevNames);
        // 0 is accepted, 1 cancelled and 2 failed. Paper size and margins change only on 0, while
        // the two device vectors have already been replaced.
        if (!blocks) return 2;
        if (!done) return error == 0 ? 1 : 2;
        x_dialog.paper_width = dialog.ptPaperSize.x;
        x_dialog.paper_height = dialog.ptPaperSize.y;
        x_dialog.margin_left = dialog.rtMargin.left;
        x_dialog.margin_top = dialog.rtMargin.top;
        x_dialog.margin_right = dialog.rtMargin.right;
        x_dialog.margin_bottom = dialog.rtMargin.bottom;
        return 0;
    }
};

}  // namespace

QVPrintSpooler* QVWindowsPrintSpoolerCreate() {
    // The caller owns the spooler; null when memory runs out.
    return new (std::nothrow) WindowsSpooler;
}

QVWindowsPrintDialogCalls* QVWindowsUsePrintDialogs(QVWindowsPrintDialogCalls* calls) {
    QVWindowsPrintDialogCalls* previous = sDialogs;
    // The object is borrowed and must outlive its use here. Passing the returned pointer back
    // later restores the earlier choice.
    sDialogs = calls != nullptr ? calls : &sRealDialogs;
    return previous;
}
