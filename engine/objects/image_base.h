// What the object model and the stacks ask of an image object, whose class lives above them in
// engine/controls: its encoded data, its fill pattern, a window's shape and the paint tools'
// selection; and the maker of new image objects, which the engine installs on its dispatcher.
#pragma once

#include <cstdint>

#include "engine/images/pattern.h"
#include "engine/objects/control.h"
#include "engine/objects/globals.h"
#include "engine/script/object_kinds.h"
#include "foundation/assert.h"
#include "foundation/data.h"
#include "foundation/string.h"

class QVDisplay;
struct QVWindowShape;

// What the edited image does with its selection.
enum : uint32_t {
    kQVImageEditCopy = 0,
    kQVImageEditCut = 1,
    kQVImageEditClear = 2,
};

class QVImageBase : public QVControl {
public:
    QVImageBase() = default;
    QVImageBase(const QVImageBase& source) = default;

    // The shape of a window from the pixels scaled to the size (the representation opened
    // meanwhile); none for an opaque image, a size of 0 or when it cannot be made.
    virtual QVWindowShape* CreateWindowShape(QVDisplay& display, uint32_t width,
                                             uint32_t height) = 0;
    // The encoded image data (the stored bytes, or the pixels as PNG); false when there is none.
    [[nodiscard]] virtual bool GetImageData(QVDataRef& r_data) = 0;
    // The fill pattern objects draw with when a pattern names this image.
    [[nodiscard]] virtual bool MakePattern(QVPatternRef& r_pattern) = 0;
    // The selection (the whole image without one) to the clipboard, cut or cleared; false when
    // nothing was done.
    [[nodiscard]] virtual bool EditSelection(uint32_t command) = 0;
    // Encoded image data pasted into the image: false when it holds no image.
    [[nodiscard]] virtual bool Paste(QVDataRef data) = 0;
    // The floating selection is dropped.
    virtual void EndSelection() = 0;
    // A paint action in progress ends (the tool changes).
    virtual void EndPaintAction() {}
    // The object hears of changes to the image and of its going (ImageSourceChanged) until it
    // answers that it no longer shows it.
    virtual void AddReferrer(QVObject* object) = 0;
    // Frame 0 and the hot spot become the paint image and cursor of "brush" (277), "eraser"
    // (282) or "spray" (295).
    virtual void SetAsPaintCursor(uint32_t) {}
    // The stored kind of what the image shows (kQVImageCompression*), 0 when it shows nothing:
    // layering keeps a vector drawing from being drawn unadorned.
    virtual uint32_t GetRepKind() const { return 0; }
};

// The object as an image, or none when it is none or of another kind.
inline QVImageBase* QVAsImage(QVObject* object) {
    return object != nullptr && object->GetType() == kQVObjectKindImage
               ? static_cast<QVImageBase*>(object)
               : nullptr;
}

// For callers that tested the kind already.
inline QVImageBase* QVToImage(QVObject* object) {
    QV_ASSERT(object != nullptr && object->GetType() == kQVObjectKindImage);
    return static_cast<QVImageBase*>(object);
}

// The image whose pixels the paint tools edit, or none.
inline QVImageBase* QVGetEditedImage() {
    return QVAsImage(gQVEditedImage != nullptr ? gQVEditedImage->Get() : nullptr);
}

// Makes the image objects the object model needs (a pasted picture, an image fetched by url).
class QVImageMaker {
public:
    virtual ~QVImageMaker() = default;
    // A new image object named by the name, holding the encoded bytes (taken); none when
    // memory runs out or the bytes hold no image.
    virtual QVImageBase* NewWithData(QVDataRef data, QVStringRef name) = 0;
    // At start-up, once the stacks are open: the paint tools take their images from them.
    virtual void LoadPaintImages() {}
};
