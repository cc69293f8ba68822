// The printer that stands for an outside printer library (the "pdf" one) while a job to a file
// is open. The library hands out a back end with a fixed table of virtual operations; the
// records passed to it are laid out as the library expects (64-bit pointers, natural alignment).
#pragma once

#include <cstdint>

#include "engine/media/printing/printer.h"
#include "foundation/value.h"

struct QVCustomPrinterDocument {
    const char* title;
    const char* output_file;  // UTF-8, or null
    uint32_t option_count;
    const char* const* option_keys;
    const char* const* option_values;
};

// Width and height in points, swapped for the landscape orientations.
struct QVCustomPrinterPage {
    double width, height, scale;
};

struct QVCustomPrinterPoint {
    double x, y;
};

struct QVCustomPrinterRectangle {
    double left, top, right, bottom;
};

// The drawing records belong to the context that turns a card's marks into them.
struct QVCustomPrinterPaint;
struct QVCustomPrinterImage;
struct QVCustomPrinterGroup;
struct QVCustomPrinterPath;
struct QVCustomPrinterStroke;
struct QVCustomPrinterTransform;
struct QVCustomPrinterGlyph;
struct QVCustomPrinterFont;

// The library's printer object; a true answer means success (or yes).
class QVCustomPrinterBackend {
public:
    virtual void Destroy() = 0;
    virtual bool CanPaint(const QVCustomPrinterPaint& paint) = 0;
    virtual bool CanDrawImage(const QVCustomPrinterImage& image) = 0;
    virtual bool CanGroup(const QVCustomPrinterGroup& group) = 0;
    // Null while no error occurred.
    virtual const char* GetError() = 0;
    virtual bool BeginDocument(const QVCustomPrinterDocument& document) = 0;
    virtual void AbandonDocument() = 0;
    virtual bool EndDocument() = 0;
    virtual bool BeginPage(const QVCustomPrinterPage& page) = 0;
    virtual bool EndPage() = 0;
    virtual bool BeginGroup(const QVCustomPrinterGroup& group) = 0;
    virtual bool EndGroup() = 0;
    virtual bool FillPath(const QVCustomPrinterPath& path, bool even_odd,
                          const QVCustomPrinterPaint& paint,
                          const QVCustomPrinterTransform& transform,
                          const QVCustomPrinterRectangle& clip) = 0;
    virtual bool StrokePath(const QVCustomPrinterPath& path, const QVCustomPrinterStroke& stroke,
                            const QVCustomPrinterPaint& paint,
                            const QVCustomPrinterTransform& transform,
                            const QVCustomPrinterRectangle& clip) = 0;
    virtual bool DrawImage(const QVCustomPrinterImage& image,
                           const QVCustomPrinterTransform& transform,
                           const QVCustomPrinterRectangle& clip) = 0;
    virtual bool DrawGlyphs(const QVCustomPrinterGlyph* glyphs, uint32_t glyph_count,
                            const char* text, uint32_t text_length, const uint32_t* clusters,
                            const QVCustomPrinterFont& font, const QVCustomPrinterPaint& paint,
                            const QVCustomPrinterTransform& transform,
                            const QVCustomPrinterRectangle& clip) = 0;
    virtual bool MakeAnchor(const QVCustomPrinterPoint& point, const char* name) = 0;
    // kind 0 none given, 1 anchor, 2 url.
    virtual bool MakeLink(const QVCustomPrinterRectangle& area, const char* target,
                          uint32_t kind) = 0;
    virtual bool MakeBookmark(const QVCustomPrinterPoint& point, const char* title, uint32_t depth,
                              uint8_t closed) = 0;

protected:
    // Only Destroy ends a back end: the library frees what it made.
    ~QVCustomPrinterBackend() = default;
};

// Where the back ends come from: the printer library beside the program, bound once.
class QVCustomPrinterLibrary {
public:
    virtual ~QVCustomPrinterLibrary() = default;
    // A new back end, or null when the library or its entry point is missing or refuses.
    virtual QVCustomPrinterBackend* CreateBackend() = 0;
};

class QVCustomPrinter : public QVPrinter {
public:
    // Takes the back end; the name and options are retained.
    QVCustomPrinter(QVStringRef name, QVCustomPrinterBackend* backend, QVArrayRef options);
    ~QVCustomPrinter() override;

    QVCustomPrinterBackend& GetBackend() { return *backend_; }

    void DeviceInitialize() override {}
    void DeviceFinalize() override {}
    bool ChooseDevice(const char* name) override;
    bool LoadDeviceSettings(const uint8_t*, uint32_t length) override { return length == 0; }
    char* DeviceName() override;
    void SaveDeviceSettings(uint8_t*& r_bytes, uint32_t& r_length) override;
    void SyncFromDevice() override {}
    int32_t RunPrintDialog(bool, void*) override { return 2; }
    int32_t RunPageSetupDialog(bool, void*) override { return 2; }
    int32_t StartDocument(const char* title, QVPrintingDevice*& r_device) override;
    int32_t FinishDocument(QVPrintingDevice* device) override;

    // The page settings of another printer: paper, orientation, margins, paper scale, borders,
    // gutters, rows first and card scale; the device's area becomes the page.
    void CopyPageSettings(const QVPrinter& from);

private:
    QVStringRef name_;
    QVCustomPrinterBackend* backend_;
    QVArrayRef options_;
};

// A custom printer for the name ("pdf", caselessly) writing to the path, with the options;
// false when the name is another or the library gives no back end.
[[nodiscard]] bool QVCustomPrinterFindAndCreate(QVCustomPrinterLibrary* library, QVStringRef name,
                                                QVStringRef path, QVArrayRef options,
                                                QVCustomPrinter*& r_printer);
