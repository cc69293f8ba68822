// How an image draws itself, and others draw it as an icon, through the control drawing
// context.
#include <algorithm>
#include <cmath>

#include "engine/controls/image.h"
#include "engine/exec/rectangles.h"
#include "engine/images/context.h"
#include "engine/images/image_rep.h"
#include "engine/objects/input_state.h"
#include "graphics/drawing.h"
#include "graphics/paint.h"

namespace {

// The library filter of each resize quality: normal, good, best.
constexpr int32_t kQualityFilters[3] = {kQVGImageFilterNone, kQVGImageFilterMedium,
                                        kQVGImageFilterHigh};

// The rectangle at -32768, -32768 with sides of 65535 stands for no centre. Any other value counts
// as one, an empty rectangle included.
bool HasCentre(const QVRectangle& centre) {
    return !(centre.x == -32768 && centre.y == -32768 && centre.width == 65535 &&
             centre.height == 65535);
}

// The blend level counts towards transparent: 0 gives 255, 50 gives 127 and 100 gives 0. The cap
// at 100 keeps the unsigned subtraction from wrapping for larger levels.
uint8_t OpacityByte(uint8_t blend_level) {
    return uint8_t((100u - std::min<uint32_t>(blend_level, 100)) * 255u / 100u);
}

}  // namespace

// Draws from the inside out: pixels, border, focus ring, then the selection and the magnifier's
// frame on top. With isolated set, the caller keeps charge of ink, opacity and layer, and the
// drawing stops after the focus ring. With sprite set, only the ink and opacity are left as the
// caller set them.
void QVImage::Draw(QVContext& context, const QVRectangle& dirty, bool isolated, bool sprite) {
    if (!isolated && !sprite) {
        context.SetFunction(GetInk());
        context.SetOpacity(OpacityByte(GetBlendLevel()));
    }
    bool border = (flags_ & kQVObjectFlagShowBorder) != 0 && GetBorderWidth() != 0;
    bool focused = (state_ & kQVObjectStateFocused) != 0;
    // The border and the focus ring blend with the pixels as one layer, the effects around all;
    // a drawing's many shapes blend as one too.
    bool drawing = m_rep != nullptr && m_rep->GetType() == kQVImageRepDrawing;
    bool layer = !isolated && (border || focused || drawing || GetEffects() != nullptr);
    if (layer) {
        if (GetEffects() != nullptr) {
            // No layer is open when this fails, so returning without End keeps Begin and End
            // paired.
            if (!context.BeginWithEffects(*GetEffects(), rect_)) return;
        } else {
            context.Begin(false);
        }
    }
    // A crop resize shows the pixels unscaled where the edges not dragged keep them.
    QVRectangle at = rect_;
    // The source point sx, sy is the pixel that lands on the corner of the placement. It stays 0,
    // 0 unless a crop resize runs.
    int32_t sx = 0, sy = 0;
    if (IsCropResizing()) GetCropPlacement(at, sx, sy);
    QVRectangle area = QVRectIntersect(dirty, at);
    if (area.width != 0 && area.height != 0) {
        // Narrower than the pixels, the rest of them must not show.
        if (IsCropResizing()) {
            context.Save();
            context.ClipToRect(area);
        }
        // Only the dirty part is drawn, so the source point moves as far as the clipped corner
        // did: with at.x 100, area.x 130 and sx 5, drawing starts at pixel column 35. Source and
        // destination have the same size here, so this call adds no scaling of its own.
        DrawIntoContext(context, sx + area.x - at.x, sy + area.y - at.y, area.width, area.height,
                        area.x, area.y, area.width, area.height);
        if (IsCropResizing()) context.Restore();
    }
    if (border) {
        if ((flags_ & kQVObjectFlagThreeD) != 0)
            Draw3DBorder(context, rect_, 0, GetBorderWidth());
        else
            DrawBorder(context, rect_, GetBorderWidth());
    }
    if (focused) DrawFocusBorder(context, dirty);
    // An isolated draw opened no layer, so it may leave before End.
    if (isolated) return;
    // The layer closes before the selection and the magnifier's frame are drawn, which keeps the
    // image's effects and layer blending off these editing aids.
    if (layer) context.End();
    // A scripted drag shows neither the floating pixels nor the frame on its way.
    if (QVImageRepMutable* editable = Editable();
        editable != nullptr && editable->HasSelection() && !gQVHideSelectionHandles)
        editable->Draw(context, rect_.x, rect_.y, uint16_t(QVImageGetMagnifySettings().dash_phase));
    if (IsMagnified()) DrawMagnifyFrame(context);
}

// Draws the source rectangle, given in the image's own coordinates, into the destination
// rectangle, scaling where their sizes differ. Draw, DrawCentered and DrawAligned all end here. It
// sets no ink or opacity, so callers do that first.
void QVImage::DrawIntoContext(QVContext& context, int32_t sx, int32_t sy, uint32_t sw, uint32_t sh,
                              int32_t dx, int32_t dy, uint32_t dw, uint32_t dh) {
    QVRectangle destination = {int16_t(dx), int16_t(dy), uint16_t(dw), uint16_t(dh)};
    if (m_rep == nullptr) {
        if (!QVStringIsEmpty(GetFileName())) DrawMissing(context, destination);
        return;
    }
    // The pixels keep their size while a crop resize runs.
    if (!IsCropResizing()) UpdateTransform();
    // A drawing is rendered from its encoded bytes, so it leaves here before a frame is chosen and
    // locked.
    if (m_rep->GetType() == kQVImageRepDrawing) {
        DrawDrawing(context, sx, sy, sw, sh, dx, dy, dw, dh);
        StartPendingAnimation();
        return;
    }
    QVImageRepRef rep = nullptr;
    bool has_transform = false;
    QVGAffineTransform transform;
    // A printer gets the stored pixels as they are, never a resampled copy of them.
    bool printing = context.GetKind() == kQVContextKindPrinting;
    if (printing) {
        rep = m_rep;
        has_transform = HasTransform();
        transform = has_transform ? GetTransform() : QVGAffineTransformMakeIdentity();
    } else {
        GetRepAndTransform(rep, has_transform, transform);
    }
    // The test for an empty source also guards the two divisions below. Drawing 50 wide into 100
    // gives a scale of 2.
    if (sw != 0 && sh != 0 && (sw != dw || sh != dh)) {
        transform = QVGAffineTransformConcat(
            transform, QVGAffineTransformMakeScale(float(dw) / sw, float(dh) / sh));
        has_transform = true;
    }
    QVGAffineTransform device = context.GetDeviceTransform();
    if (has_transform) device = QVGAffineTransformConcat(transform, device);
    // The larger sum of absolute matrix terms estimates how many device pixels one image pixel
    // covers: 1 for an identity matrix, 2 for an even doubling. A rotation by 90 degrees still
    // gives 1, because the off-diagonal terms count too.
    float density = std::max(std::fabs(device.a) + std::fabs(device.c),
                             std::fabs(device.b) + std::fabs(device.d));
    QVGImageFrame frame{};
    if (rep == nullptr || !QVImageRepLockImageFrame(rep, m_frame, density, frame)) {
        DrawMissing(context, destination);
        return;
    }
    QVImageDescriptor descriptor;
    if (has_transform) {
        descriptor.flags |= kQVImageDescriptorTransform;
        descriptor.transform = transform;
    }
    // A quality above 2 falls back to the normal filter, so the table is never read past its end.
    descriptor.filter = kQualityFilters[m_resize_quality <= 2 ? m_resize_quality : 0];
    descriptor.x_scale = frame.x_scale;
    descriptor.y_scale = frame.y_scale;
    descriptor.image = frame.image;
    // When printing, rep is the stored representation itself, so its encoded data belongs to the
    // same picture as the locked frame.
    if (printing) QVImageDescriptorSetEncodedData(descriptor, rep);
    if (HasCentre(m_center)) {
        descriptor.flags |= kQVImageDescriptorCentre;
        descriptor.centre = {float(m_center.x), float(m_center.y), float(m_center.width),
                             float(m_center.height)};
    }
    context.DrawImage(descriptor, int16_t(sx), int16_t(sy), uint16_t(sw), uint16_t(sh), int16_t(dx),
                      int16_t(dy));
    // The descriptor borrows the image of the locked frame, so the unlock has to follow DrawImage.
    QVImageRepUnlockImageFrame(rep, m_frame, frame);
    // Drawn once, an armed animation starts.
    StartPendingAnimation();
}

void QVImage::DrawDrawing(QVContext& context, int32_t sx, int32_t sy, uint32_t sw, uint32_t sh,
                          int32_t dx, int32_t dy, uint32_t dw, uint32_t dh) {
    const uint8_t* bytes = nullptr;
    uint32_t length = 0;
    QVGDrawingHeader header{};
    if (!m_rep->GetEncodedBytes(bytes, length) ||
        QVGDrawingReadHeader(bytes, length, header) != kQVGDrawingStatusNone)
        return;
    // Drawing units to the image's rectangle, scaled to the destination, with the source point
    // landing on the destination point.
    QVGAffineTransform transform =
        HasTransform() ? GetTransform() : QVGAffineTransformMakeIdentity();
    // Moves the source point to the origin first, so that the scaling below keeps it fixed and the
    // last translation can put it on dx, dy.
    transform = QVGAffineTransformConcat(QVGAffineTransformMakeTranslation(-float(sx), -float(sy)),
                                         transform);
    if (sw != 0 && sh != 0 && (sw != dw || sh != dh))
        transform = QVGAffineTransformConcat(
            QVGAffineTransformMakeScale(float(dw) / float(sw), float(dh) / float(sh)), transform);
    transform = QVGAffineTransformConcat(QVGAffineTransformMakeTranslation(float(dx), float(dy)),
                                         transform);
    QVColor back = {0, 0, 0};
    QVPatternRef pattern = nullptr;
    int32_t origin_x = 0, origin_y = 0;
    // A back pattern leaves black.
    (void)GetColorOrPattern(1, false, back, pattern, origin_x, origin_y, this, false);
    QVGPaintRef paint = nullptr;
    // Colour parts of 16 bits become fractions from 0 to 1: 65535 gives 1. If the paint cannot be
    // made, the drawing is rendered with a null paint.
    if (!QVGSolidPaintCreateWithRGBA(float(back.red / 65535.0), float(back.green / 65535.0),
                                     float(back.blue / 65535.0), 1, paint))
        paint = nullptr;
    bool clipped = sx != 0 && sy != 0;
    if (clipped) {
        context.Save();
        context.ClipToRect({int16_t(dx), int16_t(dy), uint16_t(sw), uint16_t(sh)});
    }
    QVGContextRef graphics = nullptr;
    if (context.LockGContext(graphics) && graphics != nullptr) {
        QVGContextConcatCTM(graphics, transform);
        // The same rectangle serves as source and destination, so the render call adds no scaling
        // and the matrix alone places the drawing.
        QVGRectangle whole = {0, 0, header.width, header.height};
        QVGDrawingRender(graphics, bytes, length, whole, whole, paint);
    }
    context.UnlockGContext(graphics);
    if (clipped) context.Restore();
    if (paint != nullptr) QVGPaintRelease(paint);
}

// Clears the bits in place and keeps no copy. A caller must save flags_ and state_ before and put
// them back after, as DrawCentered and DrawAligned do.
void QVImage::HideOverlays() {
    flags_ &= ~uint32_t(kQVObjectFlagShowBorder);
    state_ &=
        ~(uint32_t(kQVObjectStateSelected) | kQVImageStateMagnify | kQVImageStatePaintSelection);
}

// Leaves the context with a black background and solid fill, whatever was set before, and with the
// foreground changed.
void QVImage::DrawMissing(QVContext& context, const QVRectangle& destination) {
    SetForeground(context, 1, false, false, false);
    context.SetBackground(QVContext::GetWhiteColor());
    context.SetFillStyle(kQVFillStyleOpaqueStippled);
    context.FillRect(destination);
    context.SetBackground(QVContext::GetBlackColor());
    context.SetFillStyle(kQVFillStyleSolid);
}

// Draws the whole image around the point x, y, without border, selection or magnifier. Halves
// round down, so an image 33 wide starts 16 to the left of x. The image's bits and the context's
// ink and opacity are put back at the end, so an early return added here would have to restore
// them too.
void QVImage::DrawCentered(QVContext& context, int32_t x, int32_t y, bool icon) {
    uint32_t flags = flags_;
    uint32_t state = state_;
    HideOverlays();
    if (icon) state_ |= kQVImageStateIcon;
    uint32_t ink = context.GetFunction();
    uint8_t opacity = context.GetOpacity();
    context.SetFunction(GetInk());
    context.SetOpacity(OpacityByte(GetBlendLevel()));
    uint32_t width = rect_.width, height = rect_.height;
    DrawIntoContext(context, 0, 0, width, height, x - int32_t(width / 2), y - int32_t(height / 2),
                    width, height);
    context.SetFunction(ink);
    context.SetOpacity(opacity);
    flags_ = flags;
    state_ = state;
}

void QVImage::DrawAligned(QVContext& context, const QVRectangle& r, uint32_t alignment) {
    // The sizes are held signed so that an image larger than r gets a position left of or above it
    // instead of a wrapped one. With r.x 10, r.width 100 and an image 40 wide, left is 10,
    // centred_x 40 and right 70.
    int32_t width = rect_.width, height = rect_.height;
    int32_t left = r.x, centred_x = r.x + r.width / 2 - width / 2, right = r.x + r.width - width;
    int32_t top = r.y, centred_y = r.y + r.height / 2 - height / 2,
            bottom = r.y + r.height - height;
    int32_t x = 0, y = 0, w = width, h = height;
    switch (alignment) {
        case 1:
            x = left, y = centred_y;
            break;
        case 2:
            x = centred_x, y = top;
            break;
        case 3:
            x = right, y = centred_y;
            break;
        case 4:
            x = centred_x, y = bottom;
            break;
        case 5:
            x = left, y = top;
            break;
        case 6:
            x = right, y = top;
            break;
        case 7:
            x = left, y = bottom;
            break;
        case 8:
            x = right, y = bottom;
            break;
        case 9:
            x = centred_x, y = centred_y;
            break;
        // These three stretch the image over the whole of r: DrawIntoContext scales because w and
        // h then differ from the image's size.
        case 10:
        case 11:
        case 12:
            x = r.x, y = r.y, w = r.width, h = r.height;
            break;
        // An unknown alignment draws nothing. It leaves before any state is changed, so there is
        // nothing to restore.
        default:
            return;
    }
    uint32_t flags = flags_;
    uint32_t state = state_;
    HideOverlays();
    uint32_t ink = context.GetFunction();
    uint8_t opacity = context.GetOpacity();
    context.SetFunction(GetInk());
    context.SetOpacity(OpacityByte(GetBlendLevel()));
    DrawIntoContext(context, 0, 0, width, height, x, y, w, h);
    context.SetFunction(ink);
    context.SetOpacity(opacity);
    flags_ = flags;
    state_ = state;
}
