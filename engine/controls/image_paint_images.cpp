// The three images the paint tools draw with ("brush", "eraser", "spray"): frame 0 of an image
// and its hot spot, kept from start-up until engine close, and the cursor table's entry of each
// tool made from the same image.
#include <iterator>

#include "engine/controls/image.h"
#include "engine/objects/dispatcher.h"
#include "engine/objects/globals.h"
#include "engine/objects/templates.h"
#include "graphics/image.h"

namespace {

constexpr uint32_t kBrushProperty = 277;
constexpr uint32_t kEraserProperty = 282;
constexpr uint32_t kSprayProperty = 295;
constexpr uint32_t kBrushTool = 2;
constexpr uint32_t kEraserTool = 7;
constexpr uint32_t kSprayTool = 25;

// By slot: brush, eraser, spray.
struct PaintSlot {
    uint32_t property_id;
    uint32_t tool;
    uint32_t default_image;
    uint32_t cursor;
};
constexpr PaintSlot kSlots[] = {{kBrushProperty, kBrushTool, 108, 2},
                                {kEraserProperty, kEraserTool, 102, 4},
                                {kSprayProperty, kSprayTool, 134, 3}};

struct PaintImages {
    QVImagePaintImage slots[std::size(kSlots)] = {};
};

PaintImages& Images() {
    static PaintImages images;
    return images;
}

void ClearSlot(QVImagePaintImage& x_slot) {
    QVGImageRelease(x_slot.image);
    x_slot = {nullptr, 0, 0};
}

}  // namespace

bool QVImage::GetFrameZeroImage(QVGImageRef& r_image) {
    // A drawing has no pixels of its own at scale 1.
    if (m_rep == nullptr || m_rep->GetType() == kQVImageRepDrawing) return false;
    QVGImageFrame frame{};
    if (!m_rep->LockImageFrame(0, 1, frame)) return false;
    r_image = QVGImageRetain(frame.image);
    m_rep->UnlockImageFrame(0, frame);
    return true;
}

void QVImage::SetAsPaintCursor(uint32_t property_id) {
    for (uint32_t i = 0; i < std::size(kSlots); ++i) {
        if (kSlots[i].property_id != property_id) continue;
        QVGImageRef image = nullptr;
        (void)OpenRep();  // counted either way; no frame leaves the slot without an image
        if (!GetFrameZeroImage(image)) image = nullptr;
        CloseRep();
        QVImagePaintImage& slot = Images().slots[i];
        ClearSlot(slot);
        slot = {image, m_hot_x, m_hot_y};
        // A cursor that cannot be made leaves the tool's old one.
        if (image != nullptr && gQVDisplay != nullptr)
            (void)gQVDisplay->TakeMadeCursor(kSlots[i].cursor, CreateCursor(*gQVDisplay));
        return;
    }
}

const QVImagePaintImage* QVImageGetPaintImage(uint32_t tool) {
    for (uint32_t i = 0; i < std::size(kSlots); ++i)
        if (kSlots[i].tool == tool) return &Images().slots[i];
    return nullptr;
}

void QVImageLoadPaintImages() {
    QVImageReleasePaintImages();
    QVDispatcher* dispatcher = QVDispatcherGet();
    for (const PaintSlot& slot : kSlots) {
        QVObject* found = dispatcher != nullptr
                              ? dispatcher->FindObjectById(kQVObjectKindImage, slot.default_image)
                              : nullptr;
        if (found == nullptr) found = QVTemplateGet(kQVTemplateImage);
        if (found == nullptr || found->GetType() != kQVObjectKindImage) continue;
        static_cast<QVImage*>(found)->SetAsPaintCursor(slot.property_id);
    }
}

void QVImageReleasePaintImages() {
    for (QVImagePaintImage& slot : Images().slots)
        ClearSlot(slot);
    QVImageResetMagnify();
}
