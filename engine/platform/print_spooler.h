// The system's printers as a printer object drives them: named printers with their driver
// settings (a DEVMODEW's bytes), the capabilities and metrics a driver answers, the print and
// page-setup dialogs, and device contexts that print documents. Windows answers through the
// spooler and GDI; tests hand the printer object a spooler of their own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Offsets and flags of a DEVMODEW's fields, read and written as little-endian bytes.
enum : uint32_t {
    kQVDevModeFields = 72,
    kQVDevModeOrientation = 76,
    kQVDevModePaperSize = 78,
    kQVDevModePaperLength = 80,
    kQVDevModePaperWidth = 82,
    kQVDevModeScale = 84,
    kQVDevModeCopies = 86,
    kQVDevModeColor = 92,
    kQVDevModeDuplex = 94,
    kQVDevModeCollate = 100,
    // The fields up to dmCollate, the least a driver's settings hold.
    kQVDevModeKnownSize = 102,
};
enum : uint32_t {
    kQVDevModeHasOrientation = 0x1,
    kQVDevModeHasPaperSize = 0x2,
    kQVDevModeHasPaperLength = 0x4,
    kQVDevModeHasPaperWidth = 0x8,
    kQVDevModeHasScale = 0x10,
    kQVDevModeHasCopies = 0x100,
    kQVDevModeHasColor = 0x800,
    kQVDevModeHasDuplex = 0x1000,
    kQVDevModeHasCollate = 0x8000,
};

// A paper a printer lists: its number and its size in tenths of a millimetre.
struct QVSpoolerPaper {
    int16_t number;
    int32_t width;
    int32_t length;
};

// What a device context reports of the page, in device pixels.
struct QVSpoolerMetrics {
    int32_t offset_x, offset_y;
    int32_t width, height;
    int32_t dpi_x, dpi_y;
};

// The print dialog's question and answer. Ranges are {from, to} pairs.
struct QVSpoolerPrintDialog {
    void* owner = nullptr;  // the QVWindow of the stack that owns the dialog, or none
    std::vector<uint8_t> device_mode;
    std::vector<char16_t> device_names;  // the DEVNAMES block
    bool selection = false;
    bool current_page = false;
    bool page_numbers = false;
    std::vector<uint32_t> ranges;  // at most 64 pairs; the dialog fills as many as it holds
    uint32_t range_count = 0;
    // The answer: 0 print, 1 cancel, 2 apply; false from the call when the dialog failed.
    uint32_t outcome = 1;
};

struct QVSpoolerPageSetupDialog {
    void* owner = nullptr;  // as the print dialog's
    std::vector<uint8_t> device_mode;
    std::vector<char16_t> device_names;
    // Thousandths of an inch.
    int32_t paper_width = 0, paper_height = 0;
    int32_t margin_left = 0, margin_top = 0, margin_right = 0, margin_bottom = 0;
};

// How a card's area lands on the page: window in card units, viewport in device pixels.
struct QVSpoolerMapping {
    int32_t window_x, window_y, window_width, window_height;
    int32_t viewport_x, viewport_y, viewport_width, viewport_height;
};

// A stroke or fill as the device context takes it. Colours are 8-bit red, green, blue.
struct QVSpoolerPen {
    uint32_t width = 1;
    uint32_t join = 0;  // 0 round, 1 miter, 2 bevel
    uint32_t cap = 0;   // 0 round, 1 flat, 2 square
    bool inside_frame = false;
    std::vector<uint32_t> dashes;  // the style array, empty for a solid pen
    uint8_t red = 0, green = 0, blue = 0;
    bool stipple = false;
};
struct QVSpoolerBrush {
    bool none = true;
    uint8_t red = 0, green = 0, blue = 0;
    // The 50% stipple in the colour over the background colour.
    bool stipple = false;
    uint8_t back_red = 0, back_green = 0, back_blue = 0;
    int32_t origin_x = 0, origin_y = 0;  // logical units
};

// One path command: 0 move, 1 line, 2 cubic (three points), 3 close.
struct QVSpoolerPathStep {
    uint32_t command;
    double x[3], y[3];
};

// A printer device context. Drawing is in the mapped logical units.
class QVSpoolerDC {
public:
    QVSpoolerDC() = default;
    virtual ~QVSpoolerDC() = default;
    QVSpoolerDC(const QVSpoolerDC&) = delete;
    QVSpoolerDC& operator=(const QVSpoolerDC&) = delete;

    virtual QVSpoolerMetrics GetMetrics() = 0;
    // The calls' own answers: above 0 is success.
    virtual int32_t StartDocument(const std::u16string& title, const std::u16string& output) = 0;
    virtual int32_t StartPage() = 0;
    virtual int32_t EndPage() = 0;
    virtual int32_t EndDocument() = 0;
    virtual void AbortDocument() = 0;

    virtual void SetMapping(const QVSpoolerMapping& mapping) = 0;
    // Logical units, mapped to device units for the clip region.
    virtual void SetClip(int32_t x, int32_t y, int32_t width, int32_t height) = 0;
    virtual void ClearClip() = 0;
    virtual void SetPen(const QVSpoolerPen* pen) = 0;  // none: the null pen
    virtual void SetBrush(const QVSpoolerBrush& brush) = 0;
    virtual void Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2) = 0;
    virtual void Polyline(const int32_t* points, uint32_t count, bool filled) = 0;
    // At the baseline in the native font at the size in points (0: the font's own), in the
    // colour, over the background colour when there is one.
    virtual void Text(int32_t x, int32_t y, const char16_t* text, uint32_t length, void* font,
                      int32_t size, const uint8_t* colour, const uint8_t* background) = 0;
    virtual void Rectangle(int32_t x, int32_t y, int32_t width, int32_t height) = 0;
    virtual void RoundRectangle(int32_t x, int32_t y, int32_t width, int32_t height,
                                int32_t radius) = 0;
    // Degrees counter-clockwise from three o'clock; a pie closes through the centre.
    virtual void Arc(int32_t x, int32_t y, int32_t width, int32_t height, int32_t start,
                     int32_t angle, bool pie) = 0;
    virtual void Path(const QVSpoolerPathStep* steps, uint32_t count, bool fill, bool even_odd) = 0;
    // Top-down 32-bit pixels (blue, green, red, unused) of the given size stretched into the
    // destination; JPEG bytes go as they are when the device takes them.
    virtual void Image(const uint32_t* pixels, int32_t width, int32_t height, int32_t dx,
                       int32_t dy, int32_t dw, int32_t dh, const uint8_t* jpeg,
                       uint32_t jpeg_length) = 0;
    // A Windows metafile played into the destination.
    virtual void Metafile(const uint8_t* data, uint32_t length, int32_t x, int32_t y, int32_t width,
                          int32_t height) = 0;
    // The shapes drawn from here to the tiles form a path instead of being drawn.
    virtual void BeginShapePath() = 0;
    // The path (widened when stroked) narrows the clip, and the tile of top-down 32-bit pixels,
    // one per logical unit, is copied over the clip's box from the origin on.
    virtual void FillShapeWithTiles(bool stroked, const uint32_t* tile, int32_t width,
                                    int32_t height, int32_t origin_x, int32_t origin_y) = 0;
    // Pixels at four times the logical resolution copied to four times the area's origin.
    virtual void Raster(const uint32_t* pixels, int32_t width, int32_t height, int32_t x,
                        int32_t y) = 0;
};

class QVPrintSpooler {
public:
    QVPrintSpooler() = default;
    virtual ~QVPrintSpooler() = default;
    QVPrintSpooler(const QVPrintSpooler&) = delete;
    QVPrintSpooler& operator=(const QVPrintSpooler&) = delete;

    // Empty when there is none.
    virtual std::u16string DefaultPrinter() = 0;
    // The driver's settings for the printer, combined with the given ones when there are some;
    // false when the printer does not open or the driver refuses.
    [[nodiscard]] virtual bool MakeDeviceSettings(const std::u16string& name,
                                                  const std::vector<uint8_t>* input,
                                                  std::vector<uint8_t>& r_output) = 0;
    virtual std::vector<QVSpoolerPaper> ListPapers(const std::u16string& name) = 0;
    // Bit 0 collate, 1 copies, 2 colour, 3 duplex.
    virtual int32_t DeviceFeatures(const std::u16string& name) = 0;
    // From an information context; false when none can be made.
    [[nodiscard]] virtual bool DeviceMetrics(const std::u16string& name,
                                             const std::vector<uint8_t>& settings,
                                             QVSpoolerMetrics& r_metrics) = 0;
    // Null when no context can be made.
    virtual QVSpoolerDC* CreateDC(const std::u16string& name,
                                  const std::vector<uint8_t>& settings) = 0;
    [[nodiscard]] virtual bool RunPrintDialog(QVSpoolerPrintDialog& x_dialog) = 0;
    // 0 done, 1 cancelled, 2 failed.
    virtual int32_t RunPageSetupDialog(QVSpoolerPageSetupDialog& x_dialog) = 0;
};
