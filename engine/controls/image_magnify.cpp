// Magnify mode: an area of one image shown enlarged by whole pixels in the "Magnify" stack, with
// marching ants around that area on the image.
#include <algorithm>
#include <memory>

#include "engine/controls/image.h"
#include "engine/exec/rectangles.h"
#include "engine/images/context.h"
#include "engine/images/image_bitmap.h"
#include "engine/objects/card.h"
#include "engine/objects/stack_base.h"
#include "engine/platform/display.h"
#include "engine/script/navigation_calls.h"
#include "engine/script/object_handle.h"
#include "engine/script/object_kinds.h"
#include "engine/script/static_names.h"
#include "engine/stacks/stack.h"
#include "foundation/assert.h"
#include "graphics/context.h"

namespace {

// The magnifier shows at most this many pixels of the image across and down when it opens.
constexpr uint32_t kOpeningPixels = 32;

// A null handle and a handle with no object behind it look the same to callers, so they need just
// one test for null.
QVObject* Live(QVObjectHandle* handle) {
    return handle != nullptr ? handle->Get() : nullptr;
}

// GetStackHandle hands over a reference, released here once the object is looked up. The returned
// pointer is therefore borrowed and should be used at once, not stored.
QVObject* StackOf(QVObject* object) {
    QVObjectHandle* handle = object->GetStackHandle();
    QVObject* stack = Live(handle);
    if (handle != nullptr) handle->Release();
    return stack;
}

// The search starts from the image's own stack, so an image outside any stack finds nothing. The
// kind is checked before the cast because the search returns the base type.
QVStack* FindMagnifyStack(QVObject* image) {
    QVStackBase* own = QVAsStack(StackOf(image));
    QVStackBase* found = own != nullptr ? own->FindStackByName(QVNAME("Magnify")) : nullptr;
    if (found == nullptr || found->GetType() != kQVObjectKindStack) return nullptr;
    return static_cast<QVStack*>(found);
}

// Enlarged sides can exceed what a rectangle's 16-bit fields hold. An image 9000 wide at factor 8
// needs 72000, which becomes 65535 here instead of wrapping to 6464.
uint16_t Clamp16(uint32_t value) {
    return uint16_t(std::min<uint32_t>(value, 65535));
}

// Kinds numbered from kQVObjectKindGroup upward are taken to be controls; that test is what
// justifies the cast.
QVControl* Magnifier() {
    QVObject* object = Live(QVImageGetMagnifySettings().magnifier);
    if (object == nullptr || object->GetType() < kQVObjectKindGroup) return nullptr;
    return static_cast<QVControl*>(object);
}

// EndMagnify cancels by this same message name, so the two must stay in step or the ticks would
// outlive the mode.
void PostRefresh(QVObject* image) {
    if (gQVDisplay != nullptr)
        (void)gQVDisplay->ReplacePendingMessage(image, gQVNameInternal2, double(gQVMoveSpeed));
}

}  // namespace

// One settings object serves all images, so at most one image is recorded as magnified at a time.
QVImageMagnifySettings& QVImageGetMagnifySettings() {
    static QVImageMagnifySettings settings;
    return settings;
}

QVImage* QVImageGetMagnified() {
    QVObject* object = Live(QVImageGetMagnifySettings().image);
    if (object == nullptr || object->GetType() != kQVObjectKindImage) return nullptr;
    return static_cast<QVImage*>(object);
}

// The kind is not checked here; Magnifier() does that at each use.
void QVImageSetMagnifier(QVObject* magnifier) {
    QVObjectHandleAssign(QVImageGetMagnifySettings().magnifier, magnifier);
}

// EndMagnify runs while the image handle still resolves, and both handles are cleared before the
// defaults overwrite the fields that hold them.
void QVImageResetMagnify() {
    if (QVImage* image = QVImageGetMagnified()) image->EndMagnify(false);
    QVImageMagnifySettings& settings = QVImageGetMagnifySettings();
    QVObjectHandleClear(settings.image);
    QVObjectHandleClear(settings.magnifier);
    settings = QVImageMagnifySettings{};
}

// The result is in the image's own coordinates. An image 100 wide at x -20 on a stack 300 wide
// shows card columns 0 to 80, which gives x 20 and width 80.
QVRectangle QVImage::GetVisibleArea() {
    QVObject* stack = StackOf(this);
    QVRectangle card = stack != nullptr
                           ? QVRectangle{0, 0, stack->GetRect().width, stack->GetRect().height}
                           : rect_;
    return QVRectOffset(QVRectIntersect(rect_, card), -rect_.x, -rect_.y);
}

void QVImage::RedrawMagnifier() {
    if (QVControl* magnifier = Magnifier()) magnifier->RedrawAll();
}

// The base class changes the selection first, so the magnifier repaints with the new state.
void QVImage::Select() {
    QVImageBase::Select();
    if (IsMagnified()) RedrawMagnifier();
}

void QVImage::Deselect() {
    QVImageBase::Deselect();
    if (IsMagnified()) RedrawMagnifier();
}

// The point is in image coordinates and becomes the centre of the area. Without a "Magnify" stack
// the method returns before it has changed anything.
void QVImage::StartMagnify(int32_t x, int32_t y) {
    QVStack* magnify = FindMagnifyStack(this);
    if (magnify == nullptr) return;
    QVImageMagnifySettings& settings = QVImageGetMagnifySettings();
    QVImage* other = QVImageGetMagnified();
    // The previous image leaves the mode with its stack kept open for this one. This has to come
    // before the handle is assigned, since EndMagnify clears the handle of the image it ends.
    if (other != nullptr && other != this) other->EndMagnify(false);
    QVObjectHandleAssign(settings.image, this);
    state_ |= kQVImageStateMagnify;

    uint32_t factor = settings.factor;
    magnify->SetMaximumSize(Clamp16(rect_.width * factor), Clamp16(rect_.height * factor));
    QVRectangle window = magnify->GetRect();
    // At factor 8 an image of 100 by 20 pixels opens a window of 256 by 160: 32 pixels across, but
    // only the 20 there are down.
    window.width = Clamp16(std::min<uint32_t>(rect_.width, kOpeningPixels) * factor);
    window.height = Clamp16(std::min<uint32_t>(rect_.height, kOpeningPixels) * factor);
    magnify->SetRect(window);

    uint32_t width = window.width / factor, height = window.height / factor;
    // With x 50 and a width of 32 the area starts at 34. With x 5 it would start at -11, so the
    // next step moves it back inside the visible part.
    QVRectangle area = QVRectSet(x - int32_t(width / 2), y - int32_t(height / 2), width, height);
    settings.area = QVRectMoveInside(area, GetVisibleArea());

    QVObject* own = StackOf(this);
    QVRectangle at = own != nullptr ? own->GetRect() : window;
    (void)magnify->OpenInMode(at, kQVWindowModePalette, nullptr, 0, 0);
    PostRefresh(this);
}

// The state bits go first, so the redraw that follows paints the image without its frame. Callers
// pass false when the stack is to stay as it is, as when another image takes over.
void QVImage::EndMagnify(bool close_stack) {
    state_ &= ~uint32_t(kQVImageStateMagnify | kQVImageStateDraggingArea);
    if (gQVDisplay != nullptr) gQVDisplay->CancelPendingMessages(this, gQVNameInternal2);
    RedrawIfOpen();
    QVImageMagnifySettings& settings = QVImageGetMagnifySettings();
    // Another image may already be recorded; its handle must survive this call.
    if (Live(settings.image) == this) QVObjectHandleClear(settings.image);
    if (!close_stack) return;
    QVStack* magnify = FindMagnifyStack(this);
    if (magnify != nullptr && magnify->GetOpenCount() != 0) magnify->Close();
}

void QVImage::DrawMagnifyFrame(QVContext& context) {
    const QVImageMagnifySettings& settings = QVImageGetMagnifySettings();
    // The area is stored relative to the image, so it is moved to card coordinates, then grown by
    // one pixel on each side.
    QVRectangle frame = QVRectInset(QVRectOffset(settings.area, rect_.x, rect_.y), -1);
    context.SetLineAttributes(0, 0, 0, 0);
    // The outermost first; a phase step shifts every colour one rectangle along.
    for (uint32_t n = 8; n >= 1; --n) {
        // Bit 2 gives pairs of equal colour: at phase 0, n 1 and 2 are white, 3 and 4 black, 5 and
        // 6 white, 7 and 8 black. The pattern repeats every four steps, so the phase can wrap at 8
        // without a jump.
        bool black = ((settings.dash_phase + n - 1) & 2) != 0;
        context.SetForeground(black ? QVContext::GetBlackColor() : QVContext::GetWhiteColor());
        context.DrawRect(QVRectInset(frame, -int32_t(n - 1)), false);
    }
}

// Takes card coordinates. With the image at x 100 and the area at 10, a change at 115 lies at 5 in
// the area and at 40 in the magnifier at factor 8. Changes outside the area cost no redraw.
void QVImage::RedrawMagnified(const QVRectangle& rectangle) {
    QVControl* magnifier = Magnifier();
    if (magnifier == nullptr) return;
    const QVImageMagnifySettings& settings = QVImageGetMagnifySettings();
    QVRectangle relative =
        QVRectOffset(rectangle, -(rect_.x + settings.area.x), -(rect_.y + settings.area.y));
    relative = QVRectIntersect(relative, {0, 0, settings.area.width, settings.area.height});
    if (relative.width == 0 || relative.height == 0) return;
    magnifier->RedrawRect(QVRectScaleInteger(relative, int32_t(settings.factor)));
}

void QVImage::RedrawArea(const QVRectangle& rectangle) {
    RedrawRect(rectangle);
    if (IsMagnified()) RedrawMagnified(rectangle);
}

// Works in two stages: the card is drawn at normal size into a bitmap as large as the area, then
// each of its rows is enlarged and drawn. Drawing the card, not just the image, also shows what
// else lies there.
void QVImage::DrawMagnified(QVContext& context, const QVRectangle& dirty) {
    if (Magnifier() == nullptr) {
        EndMagnify(false);
        return;
    }
    const QVImageMagnifySettings& settings = QVImageGetMagnifySettings();
    uint32_t factor = settings.factor;
    uint32_t width = settings.area.width, height = settings.area.height;
    if (width == 0 || height == 0) return;
    QVRectangle on_card = QVRectOffset(settings.area, rect_.x, rect_.y);

    QVImageBitmap* source = nullptr;
    if (!QVImageBitmapCreate(width, height, source)) return;
    std::unique_ptr<QVImageBitmap, void (*)(QVImageBitmap*)> held(source, QVImageBitmapDestroy);
    QVGContextRef graphics = nullptr;
    if (!QVGContextCreateWithPixels(width, height, source->stride, source->data, true, graphics))
        return;
    // Shifts the card so that the area's corner falls on the bitmap's first pixel.
    QVGContextTranslateCTM(graphics, -float(on_card.x), -float(on_card.y));
    QVGContextClipToRect(graphics, {float(on_card.x), float(on_card.y), float(on_card.width),
                                    float(on_card.height)});
    {
        // The wrapper lives in its own block so that it is gone before the graphics context is
        // released.
        QVContext card_context(graphics);
        QVStackBase* stack = QVAsStack(StackOf(this));
        QVObject* card = stack != nullptr ? stack->GetCurrentCard() : nullptr;
        if (card != nullptr && card->GetType() == kQVObjectKindCard)
            static_cast<QVCard*>(card)->Draw(card_context, on_card);
    }
    QVGContextRelease(graphics);

    QVImageBitmap* band = nullptr;
    // The band holds one enlarged row and is reused for each, so the whole enlarged picture is
    // never in memory.
    if (!QVImageBitmapCreate(width * factor, factor, band)) return;
    std::unique_ptr<QVImageBitmap, void (*)(QVImageBitmap*)> held_band(band, QVImageBitmapDestroy);
    int32_t bottom = dirty.y + int32_t(dirty.height);
    // Starts on a whole enlarged row: at factor 8 a dirty top of 21 becomes 16, which is row 2.
    for (int32_t top = std::max<int32_t>(dirty.y, 0) / int32_t(factor) * int32_t(factor);
         top < bottom; top += int32_t(factor)) {
        uint32_t row = uint32_t(top) / factor;
        if (row >= height) break;
        const uint32_t* from = reinterpret_cast<const uint32_t*>(
            reinterpret_cast<const uint8_t*>(source->data) + size_t(row) * source->stride);
        uint32_t* first = band->data;
        // Only the first line is built pixel by pixel; the others are copies of it, placed by the
        // band's stride.
        for (uint32_t x = 0; x < width; ++x)
            std::fill_n(first + size_t(x) * factor, factor, from[x]);
        for (uint32_t copy = 1; copy < factor; ++copy)
            std::copy_n(first, width * factor,
                        reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(band->data) +
                                                    size_t(copy) * band->stride));
        QVImageBitmapCheckTransparency(band);
        QVGImageRef image = nullptr;
        if (!QVImageBitmapCopyToImage(band, true, image)) return;
        QVImageDescriptor descriptor;
        descriptor.filter = kQVGImageFilterNone;
        descriptor.image = image;
        context.DrawImage(descriptor, 0, 0, uint16_t(width * factor), uint16_t(factor), 0,
                          int16_t(top));
        QVGImageRelease(image);
    }
}

// Each tick posts the next one, so returning early is what stops the chain. The tool is looked up
// again every time, so choosing one that does not suit the mode closes the stack at the next tick.
void QVImage::MagnifyTimer() {
    if (!IsMagnified()) return;
    uint32_t tool = QVStackEffectiveTool(StackOf(this), this);
    switch (tool) {
        case kQVToolButton:
        case kQVToolField:
        case kQVToolGraphic:
        case kQVToolHelp:
        case kQVToolScrollbar:
        case kQVToolPlayer:
        case kQVToolPlayer + 1:  // browser
            EndMagnify(true);
            return;
        default:
            if (tool < 1 || tool > 26) {
                EndMagnify(true);
                return;
            }
    }
    QVImageMagnifySettings& settings = QVImageGetMagnifySettings();
    // A paint selection's own timer already moves the ants.
    if ((state_ & kQVImageStatePaintSelection) == 0)
        settings.dash_phase = (settings.dash_phase + 1) % 8;
    // The frame's outermost rectangle lies 1 + 7 = 8 pixels outside the area, so a smaller margin
    // would leave old ants behind.
    RedrawRect(QVRectInset(QVRectOffset(settings.area, rect_.x, rect_.y), -8));
    PostRefresh(this);
}

// The colour is read from the screen under the mouse in the magnifier. The message goes to the
// current card of the image's stack, not the magnifier's, and is sent even when no colour could be
// picked.
void QVImage::PickMagnifiedColor() {
    QVControl* magnifier = Magnifier();
    if (gQVDisplay != nullptr && magnifier != nullptr) {
        QVStackBase* stack = QVAsStack(StackOf(magnifier));
        QVWindow* window = stack != nullptr ? stack->GetInputWindow() : nullptr;
        gQVDisplay->PickScreenColor(window, magnifier->GetMouseX(), magnifier->GetMouseY(),
                                    &gQVBrushColor);
    }
    QVObject* stack = StackOf(this);
    QVObject* card = stack != nullptr ? QVStackCurrentCard(stack) : nullptr;
    if (card != nullptr) (void)card->SendMessage(gQVNameColorChanged, nullptr);
}
