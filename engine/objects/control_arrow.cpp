// The arrow glyph of scroll bar arrows, option menus and combo boxes, in every look and feel.
#include <cstdlib>

#include "engine/images/context.h"
#include "engine/objects/control.h"
#include "engine/objects/globals.h"
#include "engine/objects/look.h"
#include "engine/platform/theme.h"

namespace {

using namespace QVLook;

// Narrows both coordinates to the 16 bits a QVPoint holds, so the glyph arithmetic can stay in 32
// bits until a point is made.
QVPoint P(int32_t x, int32_t y) {
    return QVPoint{int16_t(x), int16_t(y)};
}

// One pixel nearer to the target, or unchanged once there, so repeated steps never overshoot.
int32_t Toward(int32_t from, int32_t to) {
    return from < to ? from + 1 : from > to ? from - 1 : from;
}

}  // namespace

// Paints from back to front: the Motif bevel, the box fill, the glyph and then the box border. A
// direction above 2 counts as right throughout.
void QVControl::DrawArrow(QVContext& context, int32_t x, int32_t y, uint32_t size,
                          uint32_t direction, bool boxed, bool pressed) {
    uint32_t look = gQVLookAndFeel;
    bool macintosh = look == kLookMacintosh;
    int32_t s = int32_t(size);
    // The glyph sits one pixel up and left of its computed place. A pressed Windows arrow drops
    // that offset, so it appears to move down and right.
    int32_t o = pressed && look == kLookWindows ? 0 : -1;
    // A native theme that draws arrows would draw this one; none does on this platform.
    bool three_d = (flags_ & kQVObjectFlagThreeD) != 0;
    bool opaque = (flags_ & kQVObjectFlagOpaque) != 0;
    bool vertical = direction <= 1;

    if (look == kLookMotif) {
        QVPoint apex, first, second;
        // The order of first and second matters to the bevel below: apex to second must be the
        // right side for down, the left side for up, the lower side for right and the upper side
        // for left.
        switch (direction) {
            case 0:
                apex = P(x + s / 2, y + 1), first = P(x + s - 1, y + s - 2),
                second = P(x + 1, y + s - 2);
                break;
            case 1:
                apex = P(x + s / 2, y + s - 1), first = P(x + 1, y + 1),
                second = P(x + s - 1, y + 1);
                break;
            case 2:
                apex = P(x, y + s / 2), first = P(x + s - 2, y + s - 1),
                second = P(x + s - 2, y + 1);
                break;
            default:
                apex = P(x + s - 1, y + s / 2), first = P(x + 1, y + 1),
                second = P(x + 1, y + s - 1);
                break;
        }
        SetForeground(context, kBack, false, false, false);
        const QVPoint triangle[3] = {apex, first, second};
        context.FillPolygon(triangle, 3);
        bool up_or_left = direction == 0 || direction == 2;
        // Two passes give a bevel two pixels thick, lit from the top left. The second pass uses
        // corners already pulled one pixel towards the centroid.
        for (int pass = 0; pass < 2; ++pass) {
            const QVPoint polyline[3] = {apex, first, second};
            const QVPoint edge[2] = {apex, second};
            SetForeground(context, three_d ? kBottom : kBorder, false, false, false);
            if (up_or_left)
                context.DrawLines(polyline, 3, false);
            else
                context.DrawLines(edge, 2, false);
            SetForeground(context, three_d ? kTop : kBorder, false, false, false);
            if (up_or_left)
                context.DrawLines(edge, 2, false);
            else
                context.DrawLines(polyline, 3, false);
            int32_t cx = (apex.x + first.x + second.x) / 3, cy = (apex.y + first.y + second.y) / 3;
            for (QVPoint* corner : {&apex, &first, &second})
                *corner = P(Toward(corner->x, cx), Toward(corner->y, cy));
        }
    }

    const QVRectangle box = {int16_t(x), int16_t(y), uint16_t(s), uint16_t(s)};
    if (boxed) {
        if (opaque && pressed && macintosh) {
            SetForeground(context, kHilite, false, false, false);
        } else {
            // A field's own scroll bar stands on what the field stands on.
            const QVObject* owner = GetOwner();
            const QVObject* filler = this;
            if (GetType() == kQVObjectKindScrollbar && owner != nullptr &&
                owner->GetType() == kQVObjectKindField && owner->GetOwner() != nullptr)
                filler = owner->GetOwner();
            filler->SetForeground(context, kBack, false, false, false);
        }
        context.FillRect(box);
    }

    int32_t span = macintosh ? s + 2 : s;
    int32_t f = macintosh ? span / 2 - 1 : span / 2 - 2;
    // Half the base equals the height m, so the sides slope at 45 degrees. With s 16 outside
    // Macintosh, f is 6, g 5, m 3 and t 6; an unpressed up arrow at 0, 0 then has its base from 4
    // to 10 on row 8 and its apex at 7 on row 5.
    int32_t g = (span - f) / 2, m = f / 2, t = (span - m) / 2;
    // Along the base and across it, in the box's own terms.
    int32_t along = vertical ? x : y, across = vertical ? y : x;
    int32_t base_start = along + g + o, base_end = along + g + f + o,
            apex_along = along + g + m + o;
    bool toward_start = direction == 0 || direction == 2;
    int32_t base_row = toward_start ? across + t + o + m : across + t + o;
    int32_t apex_row = toward_start ? across + t + o : across + t + o + m;
    // Swaps the axes for left and right, so one set of sums serves all four directions.
    auto point = [&](int32_t a, int32_t c) { return vertical ? P(a, c) : P(c, a); };
    QVPoint glyph[4] = {point(base_start, base_row), point(base_end, base_row),
                        point(apex_along, apex_row), point(apex_along, apex_row)};
    uint32_t count = 3;
    // An odd base has no middle pixel, so the tip becomes two pixels wide. With s 14 outside
    // Macintosh, f is 5: the base runs from 3 to 8 and the tip covers 5 and 6. The higher one
    // comes first to keep the outline from crossing itself.
    if (f % 2 != 0) {
        glyph[2] = point(apex_along + 1, apex_row);
        glyph[3] = point(apex_along, apex_row);
        count = 4;
    }
    // Without opaque the control's own foreground wins, even when disabled or pressed. A boxed
    // pressed Macintosh arrow passes the second test and ends up gray or black on the hilite fill.
    if (!opaque)
        SetForeground(context, kFore, false, false, false);
    else if (pressed && !boxed && macintosh)
        SetForeground(context, kBack, false, false, false);
    else if ((flags_ & kQVObjectFlagDisabled) != 0 && look != kLookMotif)
        context.SetForeground(QVContext::GetGrayColor());
    else
        context.SetForeground(QVContext::GetBlackColor());
    context.FillPolygon(glyph, count);
    context.DrawLines(glyph, count, true);

    // The border comes last, so the box fill cannot cover it.
    if (!boxed) return;
    if (macintosh)
        Draw3DBorder(context, box, pressed ? 2 : 0, 1);
    else if (pressed)
        DrawBorder(context, box, 1);
    else
        Draw3DBorder(context, box, 0, 2);
}
