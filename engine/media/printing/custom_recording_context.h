// The recording context of a printer library: marks become the library's paths, paints,
// images, glyph runs, groups and links; what it refuses is drawn at four times the point
// resolution and sent as an image.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/media/printing/custom_printer_backend.h"
#include "engine/media/printing/recording_context.h"

// The identities of the images sent within one document: one per distinct image, counting from
// 1. The images are held until the document ends, so that no other image can take their place
// in memory and be taken for them.
class QVCustomImageIdentities {
public:
    QVCustomImageIdentities() = default;
    ~QVCustomImageIdentities();
    QVCustomImageIdentities(const QVCustomImageIdentities&) = delete;
    QVCustomImageIdentities& operator=(const QVCustomImageIdentities&) = delete;

    // The identity of the image's pixels, or of its encoded bytes; 0 when memory runs out.
    uint32_t Of(QVGImageRef image, bool encoded);
    // An identity no other image has, for an image made only for one drawing.
    uint32_t Fresh() { return ++last_; }

private:
    struct Entry {
        QVGImageRef image;
        bool encoded;
        uint32_t identity;
    };
    std::vector<Entry> entries_;
    uint32_t last_ = 0;
};

class QVCustomRecordingContext : public QVRecordingContext {
public:
    QVCustomRecordingContext(const QVRectangle& area, QVCustomPrinterBackend& backend,
                             QVCustomImageIdentities& identities)
        : QVRecordingContext(area), backend_(backend), identities_(identities) {}
    ~QVCustomRecordingContext() override;

    // Page x = card x × scale x + offset x, likewise for y; the page clip bounds every area.
    void SetMapping(double scale_x, double scale_y, double offset_x, double offset_y,
                    const QVCustomPrinterRectangle& page_clip) {
        sx_ = scale_x;
        sy_ = scale_y;
        ox_ = offset_x;
        oy_ = offset_y;
        page_clip_ = page_clip;
    }
    [[nodiscard]] bool InError() const { return error_; }

    [[nodiscard]] bool RendersMark(const QVMark& mark) override;
    void RenderMark(const QVMark& mark) override;
    [[nodiscard]] bool BeginRasterFallback(const QVRectangle& area,
                                           QVGContextRef& r_context) override;
    void EndRasterFallback(void* region) override;

    // A card rectangle on the page, clamped to the page clip.
    QVCustomPrinterRectangle Map(const QVRectangle& rectangle) const;

private:
    bool ShapePath(const QVMark& mark, QVPath*& r_path) const;
    void SendPath(const QVMark& mark, const QVPath& path, bool even_odd);
    void SendText(const QVTextMark& mark);
    void SendImage(const QVImageMark& mark);
    void SendGroup(const QVGroupMark& mark);
    QVCustomPrinterTransform CardToPage() const { return {sx_, 0, 0, sy_, ox_, oy_}; }
    void Check(bool done) {
        if (!done) error_ = true;
    }

    QVCustomPrinterBackend& backend_;
    QVCustomImageIdentities& identities_;
    double sx_ = 1, sy_ = 1, ox_ = 0, oy_ = 0;
    QVCustomPrinterRectangle page_clip_ = {0, 0, 0, 0};
    bool error_ = false;
    QVRectangle fallback_area_ = {0, 0, 0, 0};
    uint32_t fallback_factor_ = 4;
    QVGContextRef fallback_ = nullptr;
};

// The library's blend mode for an ink; false for an ink that has none.
[[nodiscard]] bool QVCustomPrinterBlendMode(uint32_t ink, uint32_t& r_mode);
