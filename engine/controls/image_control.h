// An image on a card: a control that shows an image of the images layer, whose stored form and
// pixels scripts read and set through its properties.
#pragma once

#include <cstdint>

#include "engine/images/image.h"
#include "engine/objects/image_base.h"
#include "engine/platform/io_handle.h"

class QVImageControl : public QVImageBase {
public:
    QVImageControl() : image_(0) {}
    // The copy holds no image data yet.
    QVImageControl(const QVImageControl& source) : QVImageBase(source), image_(0) {}

    uint32_t GetType() const override;
    const char* GetTypeName() const override;
    bool VisitSelf(QVObjectVisitor& visitor) override;
    QVControl* Clone(QVObject* owner) override;

    // Takes the picture of a stream (a NetPBM picture's mask file beside it): its pixels,
    // hot spot and size, and when the image has no name the picture's or the path's last part.
    // Status 2 when the stream holds no picture, the image then unchanged.
    [[nodiscard]] QVIOStatus Import(QVStringRef path, QVIOHandle* stream, QVIOHandle* mask_stream);
    // Takes the encoded bytes (one reference) and decodes the first frame; false when they hold
    // no image.
    [[nodiscard]] bool SetImageData(QVDataRef data);
    // The stored encoded bytes, or the bitmap as PNG.
    [[nodiscard]] bool GetImageData(QVDataRef& r_data) override {
        return image_.GetImageData(r_data);
    }
    [[nodiscard]] bool MakePattern(QVPatternRef& r_pattern) override {
        return image_.MakePattern(rect_.width, rect_.height, 0, r_pattern);
    }

    QVImage& GetImage() override { return image_; }
    const QVPropertyTable* GetPropertyTable() const override;
    // The rectangle takes the picture's size about its centre.
    void ApplyRepGeometry();

    // The paint tools edit this image's own bitmap from now on; false when it shows nothing.
    [[nodiscard]] bool StartEditing();
    // A change of pixels redraws it.
    [[nodiscard]] bool EditSelection(uint32_t command) override;
    // STAND-IN(image-object): pasted data does not go into the edited image yet.
    [[nodiscard]] bool Paste(QVDataRef) override { return false; }
    void EndSelection() override { image_.EndSelection(); }

private:
    friend struct QVImageControlPropertyAccess;
    QVImage image_;
};

// The image the paint tools edit, none when none is.
QVImageControl* QVImageControlGetEdited();
