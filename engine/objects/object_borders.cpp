// The borders, shadows and outlines every control draws, in the object's colours.
#include <algorithm>

#include "engine/images/context.h"
#include "engine/objects/globals.h"
#include "engine/objects/look.h"
#include "engine/objects/object.h"
#include "foundation/string_index.h"

namespace {

using namespace QVLook;

// Edges are worked out in 32 bits and narrowed only here, so a coordinate outside -32768 to 32767
// does not survive the cast.
QVPoint P(int32_t x, int32_t y) {
    return QVPoint{int16_t(x), int16_t(y)};
}

// Negative sizes become 0 and sizes above 65535 are capped; a plain cast would turn -4 into 65532.
uint16_t Extent(int32_t value) {
    return uint16_t(std::clamp<int32_t>(value, 0, 65535));
}

}  // namespace

void QVObject::Draw3DBorder(QVContext& context, const QVRectangle& rectangle, uint32_t style,
                            uint32_t width) const {
    // Half the height alone limits the border: a rectangle 7 high takes at most 3, and a height of
    // 0 or 1 draws nothing.
    uint32_t w = std::min<uint32_t>(width, rectangle.height / 2u);
    if (w == 0) return;
    bool sunken = style == 2 || style == 3;
    int32_t l = rectangle.x, t = rectangle.y;
    int32_t r = l + rectangle.width, b = t + rectangle.height;
    uint32_t look = gQVLookAndFeel;
    if ((look == 1 || look == 4 || look == 5) && w == 2) {
        // Each strip's colour by style: a drawing index, or black (-1) and gray (-2) of the
        // context; a field's inner bottom-right strip takes its owner's back colour.
        const QVPoint strips[4][6] = {
            {P(l + 1, t + 1), P(r, t + 1), P(r, t + 2), P(l + 2, t + 2), P(l + 2, b), P(l + 1, b)},
            {P(l + 2, t + 2), P(r - 1, t + 2), P(r - 1, t + 3), P(l + 3, t + 3), P(l + 3, b - 1),
             P(l + 2, b - 1)},
            {P(r - 1, b - 1), P(l + 1, b - 1), P(l + 2, b - 2), P(r - 2, b - 2), P(r - 2, t + 2),
             P(r - 1, t + 1)},
            {P(r, b), P(l, b), P(l + 1, b - 1), P(r - 1, b - 1), P(r - 1, t + 1), P(r, t)},
        };
        // The markers are negative so that they cannot collide with drawing indices, which reach
        // SetForeground as unsigned numbers.
        constexpr int32_t kBlack = -1, kGray = -2, kOwnerBack = -3, kUnchanged = -4;
        bool opaque = (flags_ & kQVObjectFlagOpaque) != 0;
        uint32_t s = std::min<uint32_t>(style, 3);
        // Rows are the strips in paint order, columns the styles 0 to 3. Style 2 under look 1
        // reads down its column as the bottom colour, black, unchanged (so black again), then the
        // top colour.
        const int32_t colours[4][4] = {
            {kTop, opaque ? kGray : int32_t(kBack), kBottom, kBlack},
            {kBack, kTop, kBlack, kBottom},
            {kBottom, kBottom, look == 5 ? kOwnerBack : kUnchanged, kOwnerBack},
            {kBlack, kBlack, kTop, kTop},
        };
        for (uint32_t i = 0; i < 4; ++i) {
            switch (int32_t colour = colours[i][s]) {
                case kBlack:
                    context.SetForeground(QVContext::GetBlackColor());
                    break;
                case kGray:
                    context.SetForeground(QVContext::GetGrayColor());
                    break;
                // The strip keeps the foreground set for the one before it, so the strips must be
                // painted in table order.
                case kUnchanged:
                    break;
                case kOwnerBack: {
                    const QVObject* owner = GetOwner();
                    const QVObject* source =
                        GetType() == kQVObjectKindField && owner != nullptr ? owner : this;
                    source->SetForeground(context, kBack, false, false, false);
                    break;
                }
                default:
                    SetForeground(context, uint32_t(colour), false, false, false);
                    break;
            }
            context.FillPolygon(strips[i], 6);
        }
        return;
    }
    if (look != 1 && look != 2 && look != 4 && look != 5) return;
    int32_t d = int32_t(w);
    // Two L-shaped polygons frame the rectangle. At 0,0 with size 100 by 40 and d = 3, the second
    // runs diagonally from (0,40) to (3,37) and from (97,3) to (100,0). It is filled last, so it
    // covers the square ends of the first and leaves mitred corners.
    const QVPoint top_left[6] = {P(l, t),         P(r, t),     P(r, t + d),
                                 P(l + d, t + d), P(l + d, b), P(l, b)};
    const QVPoint bottom_right[6] = {P(r, b),         P(l, b),         P(l + d, b - d),
                                     P(r - d, b - d), P(r - d, t + d), P(r, t)};
    // The polygons stay the same for a sunken border; passing sunken as the swap argument
    // exchanges their colours instead.
    SetForeground(context, kTop, sunken, false, false);
    context.FillPolygon(top_left, 6);
    SetForeground(context, kBottom, sunken, false, false);
    context.FillPolygon(bottom_right, 6);
}

void QVObject::DrawBorder(QVContext& context, const QVRectangle& rectangle, uint32_t width) const {
    if (width == 0) return;
    SetForeground(context, kBorder, false, false, false);
    uint16_t line_width;
    uint32_t line_style, cap, join;
    // The line attributes and miter limit are read before they are changed, and put back after the
    // rectangle is drawn. The foreground set above is not restored.
    context.GetLineAttributes(line_width, line_style, cap, join);
    float miter = context.GetMiterLimit();
    context.SetLineAttributes(Extent(int32_t(width)), line_style, cap, 1);
    context.SetMiterLimit(2.0f);
    context.DrawRect(rectangle, true);
    context.SetLineAttributes(line_width, line_style, cap, join);
    context.SetMiterLimit(miter);
}

void QVObject::DrawDropShadow(QVContext& context, const QVRectangle& rectangle,
                              int32_t depth) const {
    SetForeground(context, kShadow, false, false, false);
    int32_t x = rectangle.x, y = rectangle.y, w = rectangle.width, h = rectangle.height;
    auto fill = [&](int32_t fx, int32_t fy, int32_t fw, int32_t fh) {
        context.FillRect(QVRectangle{int16_t(fx), int16_t(fy), Extent(fw), Extent(fh)});
    };
    // Both strips lie inside the rectangle. For 0,0 with size 100 by 50 and depth 4 they are
    // (4,46) sized 96 by 4 and (96,4) sized 4 by 46, overlapping in the bottom-right corner.
    if (depth >= 0) {
        fill(x + depth, y + h - depth, w - depth, depth);
        fill(x + w - depth, y + depth, depth, h - depth);
    } else {
        // A negative depth puts the shadow at the top left. With the same rectangle and depth -4,
        // the top strip is 96 by 4 and the left strip 4 by 42, starting below it, so they do not
        // overlap.
        int32_t e = -depth;
        fill(x, y, w - e, e);
        fill(x, y + e, e, h - 2 * e);
    }
}

void QVObject::DrawMarqueeRect(QVContext& context, const QVRectangle& rectangle) {
    static const uint8_t kDashes[] = {4, 4};
    context.SetLineAttributes(0, 1, 1, 0);
    context.SetForeground(QVContext::GetBlackColor());
    context.SetDashes(0, kDashes, 2);
    context.DrawRect(rectangle, false);
    // The second pass starts 4 units into the same 4-on, 4-off pattern, so white dashes land in
    // the gaps of the black ones and the outline shows on both light and dark content.
    context.SetForeground(QVContext::GetWhiteColor());
    context.SetDashes(4, kDashes, 2);
    context.DrawRect(rectangle, false);
    // These are fixed values, not the caller's earlier ones as in DrawBorder; a caller that relies
    // on its own line attributes must set them again.
    context.SetLineAttributes(0, 0, 1, 2);
}

void QVObject::DrawTextRun(QVContext& context, int32_t x, int32_t y, QVStringRef text,
                           const QVFont* font) {
    context.DrawText(x, y, text, font, !QVStringResolvesLeftToRight(text));
}
