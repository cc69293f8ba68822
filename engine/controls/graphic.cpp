// Graphics: their settings, point geometry, rescaling and record.
#include "engine/controls/graphic.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <numbers>
#include <utility>

#include "engine/controls/control_copy.h"
#include "engine/exec/outlines.h"
#include "engine/objects/object_record.h"
#include "engine/objects/object_stream.h"
#include "engine/objects/record_state.h"
#include "engine/objects/visitor.h"
#include "engine/script/exec_context.h"
#include "engine/script/object_kinds.h"
#include "foundation/auto_ref.h"

namespace {

// Save and Load branch on these. Below 2700 the antialias flag is left out of the record and
// cleared on load. Below 7000 the label uses the legacy string form. The two arrow tests differ: a
// record at exactly 1400 still gets the fixed arrow size, but its dash count already depends on
// the flag.
constexpr uint32_t kAntialiasedVersion = 2700;
constexpr uint32_t kUnicodeVersion = 7000;
constexpr uint32_t kOldArrowsVersion = 1400;
// The extended block leaves out a miter limit or margins equal to these, and a reader then keeps
// what the object already holds. Changing a default therefore changes what existing records mean.
constexpr float kDefaultMiterLimit = 10.0f;
constexpr int16_t kDefaultMargin = 4;
constexpr QVPoint kSeparator = {-32768, -32768};

// The extended block's parts.
enum : uint32_t {
    // The parts follow the tag in this order, and LoadExtendedData reads them in the same order. A
    // new part needs its own bit and must come after these.
    kExtendedMiterLimit = 1,
    kExtendedFillGradient = 2,
    kExtendedStrokeGradient = 4,
    kExtendedMargins = 8,
};

// The argument is 64 bits wide so that sums and scaled products can be formed first and narrowed
// last. 40000 becomes 32767 instead of wrapping to a negative coordinate.
int16_t Clamp16(int64_t value) {
    return int16_t(std::clamp<int64_t>(value, INT16_MIN, INT16_MAX));
}

// Extents are unsigned, so a width driven below zero by insets becomes 0 and one of 70000 becomes
// 65535.
uint16_t ClampExtent(int64_t value) {
    return uint16_t(std::clamp<int64_t>(value, 0, UINT16_MAX));
}

// The four values are clamped one by one, so a corner pulled in at the limit does not adjust the
// width or height.
QVRectangle MakeRect(int64_t x, int64_t y, int64_t width, int64_t height) {
    return QVRectangle{Clamp16(x), Clamp16(y), ClampExtent(width), ClampExtent(height)};
}

}  // namespace

// ---- Point lists ------------------------------------------------------------------------------

bool QVGraphicPoints::Reserve(uint32_t wanted) {
    // Grows to exactly the wanted size, with no spare room, and keeps the items and count. When
    // memory runs out the old array is still in place.
    if (wanted <= capacity) return true;
    auto grown = new (std::nothrow) QVPoint[wanted];
    if (grown == nullptr) return false;
    if (count != 0) std::memcpy(grown, items, count * sizeof(QVPoint));
    delete[] items;
    items = grown;
    capacity = wanted;
    return true;
}

// The new array is filled before the old one is deleted, so a failure leaves the list as it was
// and points may even lie within items. With n of 0 points is not read.
bool QVGraphicPoints::Assign(const QVPoint* points, uint32_t n) {
    if (n == 0) {
        Clear();
        return true;
    }
    auto copy = new (std::nothrow) QVPoint[n];
    if (copy == nullptr) return false;
    std::memcpy(copy, points, n * sizeof(QVPoint));
    delete[] items;
    items = copy;
    count = capacity = n;
    return true;
}

void QVGraphicPoints::Clear() {
    delete[] items;
    items = nullptr;
    count = capacity = 0;
}

// A run is a stretch of points between separators, and closing one repeats its first point at its
// end. A B C | D E | (7 entries, the last a trailing separator) becomes A B C A | D E D | with 9.
// False means too many points or no memory, with the list unchanged.
bool QVGraphicPoints::CloseRuns(bool& r_closed) {
    r_closed = false;
    uint32_t used = count;
    bool trailing = used != 0 && QVPointIsSeparator(items[used - 1]);
    // The trailing separator is set aside so that it ends no run, and is put back after the copy.
    if (trailing) --used;
    // One more point for each open run.
    uint32_t added = 0;
    // The first pass counts the extra points, so the limit can be checked and the array allocated
    // once at its final size. A run of a single point has equal ends and counts as closed.
    for (uint32_t start = 0; start < used;) {
        uint32_t end = start;
        while (end < used && !QVPointIsSeparator(items[end]))
            ++end;
        if (end > start) {
            const QVPoint& first = items[start];
            const QVPoint& last = items[end - 1];
            if (first.x != last.x || first.y != last.y) ++added;
        }
        start = end + 1;
    }
    // Success with r_closed false tells the caller that the array and its indices are the same as
    // before.
    if (added == 0) return true;
    if (count + added > kQVGraphicMaximumPoints) return false;
    auto closed = new (std::nothrow) QVPoint[count + added];
    if (closed == nullptr) return false;
    uint32_t out = 0;
    for (uint32_t start = 0; start < used;) {
        uint32_t end = start;
        while (end < used && !QVPointIsSeparator(items[end]))
            closed[out++] = items[end++];
        if (end > start) {
            const QVPoint& first = items[start];
            const QVPoint& last = items[end - 1];
            if (first.x != last.x || first.y != last.y) closed[out++] = first;
        }
        // Separators between runs are copied even when a run is empty, so two in a row stay two.
        if (end < used) closed[out++] = kSeparator;
        start = end + 1;
    }
    if (trailing) closed[out++] = kSeparator;
    delete[] items;
    items = closed;
    count = capacity = out;
    // Callers that keep data matched to the points by index must drop it when this is true, as
    // ClosePolygons does with the scale source.
    r_closed = true;
    return true;
}

// ---- The object ------------------------------------------------------------------------------

QVGraphic::QVGraphic() {
    // The base constructor has already set flags of its own, so whole bit groups are cleared
    // before single codes are put in. Without that, an old bit of the alignment or fill rule would
    // combine with the new code into another one.
    flags_ &= ~(kQVObjectFlagShowBorder | kQVObjectFlagOpaque | kQVObjectFlagTraversalOn |
                kQVObjectFlagTextAlign | kQVGraphicFlagStyle | kQVGraphicFlagFillRule);
    // 0x200 of the text alignment centres the label.
    flags_ |=
        kQVGraphicFlagAntialiased | kQVGraphicFlagRoundEnds | 0x200 | kQVGraphicFlagFillRuleNone;
}

// The scale source, the vertex cache and the edit tool are not in this list and start empty in the
// copy, so its first resize captures its own points. dash_count_ starts at 0 and takes the
// source's count once the bytes exist, so the count never promises a missing array.
QVGraphic::QVGraphic(const QVGraphic& source)
    : QVControl(source),
      line_size_(source.line_size_),
      angle_(source.angle_),
      start_angle_(source.start_angle_),
      arc_angle_(source.arc_angle_),
      round_radius_(source.round_radius_),
      arrow_size_(source.arrow_size_),
      poly_sides_(source.poly_sides_),
      dash_count_(0),
      marker_line_size_(source.marker_line_size_),
      label_(source.label_ != nullptr ? QVValueRetain(source.label_) : nullptr),
      miter_limit_(source.miter_limit_) {
    // A copy that runs out of memory loses the lists rather than failing the copy.
    if (source.dash_count_ != 0) {
        dashes_ = new (std::nothrow) uint8_t[source.dash_count_];
        if (dashes_ != nullptr) {
            std::memcpy(dashes_, source.dashes_, source.dash_count_);
            dash_count_ = source.dash_count_;
        }
    }
    // The flag decides whether a dash list is in the record, so it has to agree with dash_count_
    // when the copy of the list failed.
    if (dash_count_ == 0) flags_ &= ~kQVGraphicFlagDashes;
    if (!points_.Assign(source.points_.items, source.points_.count)) points_.Clear();
    if (!markers_.Assign(source.markers_.items, source.markers_.count)) markers_.Clear();
    fill_gradient_ = QVGradientCopy(source.fill_gradient_);
    stroke_gradient_ = QVGradientCopy(source.stroke_gradient_);
    // The copy is a finished graphic even when its source is still being drawn by the user.
    state_ &= ~(kQVGraphicStateCreating | kQVGraphicStateCreatingPoints);
}

QVGraphic::~QVGraphic() {
    // The tool goes first, while the gradients it may be editing still exist.
    delete edit_tool_;
    QVGradientFree(fill_gradient_);
    QVGradientFree(stroke_gradient_);
    delete[] dashes_;
    if (label_ != nullptr) QVValueRelease(label_);
}

uint32_t QVGraphic::GetType() const {
    return kQVObjectKindGraphic;
}

const char* QVGraphic::GetTypeName() const {
    return "graphic";
}

bool QVGraphic::VisitSelf(QVObjectVisitor& visitor) {
    return visitor.OnGraphic(this);
}

QVControl* QVGraphic::Clone(QVObject* owner) {
    return QVControlCopyFor(*this, owner);
}

// ---- Codes in the flags ----------------------------------------------------------------------

bool QVGraphic::HasPointStyle() const {
    // These are the styles whose shape is points_. For the others the rectangle is the source of
    // the outline, and ComputeRectFromPoints leaves it alone.
    uint32_t style = GetStyle();
    return style == kQVGraphicStylePolygon || style == kQVGraphicStyleCurve ||
           style == kQVGraphicStyleLine;
}

uint32_t QVGraphic::GetCapStyle() const {
    // The round bit is tested first and wins when both bits are set. With neither set the cap is
    // butt.
    if ((flags_ & kQVGraphicFlagRoundEnds) != 0) return kQVGraphicCapRound;
    if ((flags_ & kQVGraphicFlagSquareCap) != 0) return kQVGraphicCapSquare;
    return kQVGraphicCapButt;
}

// The drawn rectangle is taken before the flags change, because FinishGeometryChange needs the
// area the graphic used to cover. A square cap widens the stroke outset, so the rectangle is
// computed again from the points.
void QVGraphic::SetCapStyle(uint32_t code) {
    if (code < kQVGraphicCapButt || code > kQVGraphicCapSquare || code == GetCapStyle()) return;
    QVRectangle old = GetDrawnRect();
    flags_ &= ~(kQVGraphicFlagRoundEnds | kQVGraphicFlagSquareCap);
    if (code == kQVGraphicCapRound) flags_ |= kQVGraphicFlagRoundEnds;
    if (code == kQVGraphicCapSquare) flags_ |= kQVGraphicFlagSquareCap;
    ComputeRectFromPoints();
    FinishGeometryChange(old);
}

uint32_t QVGraphic::GetJoinStyle() const {
    // Two bits hold three joins: miter alone is miter, both together are bevel, and everything
    // else, including no bit at all, reads as round.
    uint32_t bits = flags_ & (kQVGraphicFlagJoinRound | kQVGraphicFlagJoinMiter);
    if (bits == kQVGraphicFlagJoinMiter) return kQVGraphicJoinMiter;
    if (bits == (kQVGraphicFlagJoinRound | kQVGraphicFlagJoinMiter)) return kQVGraphicJoinBevel;
    return kQVGraphicJoinRound;
}

void QVGraphic::SetJoinStyle(uint32_t code) {
    if (code > kQVGraphicJoinBevel || code == GetJoinStyle()) return;
    // A miter join can reach far past the points, so a change of join can move the rectangle and
    // needs the old area for the redraw.
    QVRectangle old = GetDrawnRect();
    flags_ &= ~(kQVGraphicFlagJoinRound | kQVGraphicFlagJoinMiter);
    if (code == kQVGraphicJoinRound) flags_ |= kQVGraphicFlagJoinRound;
    if (code == kQVGraphicJoinMiter) flags_ |= kQVGraphicFlagJoinMiter;
    if (code == kQVGraphicJoinBevel) flags_ |= kQVGraphicFlagJoinRound | kQVGraphicFlagJoinMiter;
    ComputeRectFromPoints();
    FinishGeometryChange(old);
}

uint32_t QVGraphic::GetFillRule() const {
    // The even-odd rule is the whole mask set, so it has to be compared with the full mask. A test
    // for a single bit would confuse it with another rule.
    uint32_t bits = flags_ & kQVGraphicFlagFillRule;
    if (bits == kQVGraphicFlagFillRuleNonZero) return kQVGraphicFillRuleNonZero;
    if (bits == kQVGraphicFlagFillRule) return kQVGraphicFillRuleEvenOdd;
    return kQVGraphicFillRuleNone;
}

void QVGraphic::SetFillRule(uint32_t code) {
    if (code > kQVGraphicFillRuleEvenOdd || code == GetFillRule()) return;
    flags_ &= ~kQVGraphicFlagFillRule;
    flags_ |= code == kQVGraphicFillRuleNone      ? kQVGraphicFlagFillRuleNone
              : code == kQVGraphicFillRuleNonZero ? kQVGraphicFlagFillRuleNonZero
                                                  : kQVGraphicFlagFillRule;
    // The fill rule changes what is painted inside the outline but not its extent, so no rectangle
    // is computed.
    FinishChange();
}

int32_t QVGraphic::GetArrowExtent() const {
    // The product is formed before the shift. Arrow size 3 with line size 2 gives 3 + (11 * 2 >>
    // 3) + 2 = 3 + 2 + 2 = 7.
    return int32_t(arrow_size_) + ((int32_t(arrow_size_) + 8) * int32_t(line_size_) >> 3) + 2;
}

// ---- Points box and rectangle ----------------------------------------------------------------

int32_t QVGraphic::GetStrokeOutset() const {
    // How far the rectangle reaches beyond the points box on each side. A line size of 0 needs no
    // room even with arrows set, and with an arrow flag the arrow extent replaces the joins and
    // caps in the reckoning.
    if (line_size_ == 0) return 0;
    if ((flags_ & (kQVGraphicFlagStartArrow | kQVGraphicFlagEndArrow)) != 0)
        return GetArrowExtent();
    uint32_t style = GetStyle();
    double width = line_size_;
    bool polygon_or_curve = style == kQVGraphicStylePolygon || style == kQVGraphicStyleCurve;
    // A miter tip can reach the line size times the limit. A polygon with line size 4 and limit 10
    // gets a width of 40 and an outset of 40 / 2 + 1 = 21.
    if (polygon_or_curve && GetJoinStyle() == kQVGraphicJoinMiter && miter_limit_ > 1)
        width = std::ceil(double(line_size_) * double(miter_limit_));
    // The corner of a square cap lies the square root of 2 further out. Line size 4 without a
    // miter gives ceil(5.66) = 6 and an outset of 4. This applies on top of the miter width when
    // both hold.
    if (HasPointStyle() && GetCapStyle() == kQVGraphicCapSquare)
        width = std::max(width, std::ceil(width * 1.414213562));
    // A miter limit far out cannot grow the rectangle past 16 bits.
    int64_t whole = int64_t(std::min(width, 131072.0));
    // The added 1 makes up for the half lost in the integer division of an odd width.
    return int32_t(whole / 2 + 1);
}

bool QVGraphic::HasDrawnMarkers() const {
    // Markers are kept when the style changes, so the list alone does not tell whether they count.
    // They take room when the graphic is a polygon and the flag is on.
    return GetStyle() == kQVGraphicStylePolygon && (flags_ & kQVGraphicFlagMarkerDrawn) != 0 &&
           markers_.count != 0;
}

bool QVGraphic::GetMarkerExtent(int32_t& r_min_x, int32_t& r_min_y, int32_t& r_max_x,
                                int32_t& r_max_y) const {
    // Marker points are offsets around a vertex, so the results are signed distances from it and
    // not positions. An empty list, or one of separators alone, gives false and four zeros.
    bool any = false;
    r_min_x = r_min_y = r_max_x = r_max_y = 0;
    for (uint32_t i = 0; i < markers_.count; ++i) {
        const QVPoint& p = markers_.items[i];
        if (QVPointIsSeparator(p)) continue;
        if (!any) {
            r_min_x = r_max_x = p.x;
            r_min_y = r_max_y = p.y;
            any = true;
            continue;
        }
        r_min_x = std::min<int32_t>(r_min_x, p.x);
        r_min_y = std::min<int32_t>(r_min_y, p.y);
        r_max_x = std::max<int32_t>(r_max_x, p.x);
        r_max_y = std::max<int32_t>(r_max_y, p.y);
    }
    return any;
}

QVRectangle QVGraphic::GetRectForPoints(const QVRectangle& box) const {
    // With this flag the points do not drive the rectangle, so the current one is returned
    // whatever the box.
    if ((flags_ & kQVGraphicFlagDontResize) != 0) return rect_;
    int64_t outset = GetStrokeOutset();
    // Box to rectangle; GetPointsBox goes the other way, and a change here must be made there too.
    // A box at x 10, 100 wide, with outset 2 becomes x 8, width 104.
    int64_t x = box.x - outset, y = box.y - outset;
    int64_t width = box.width + 2 * outset, height = box.height + 2 * outset;
    int32_t min_x, min_y, max_x, max_y;
    if (HasDrawnMarkers() && GetMarkerExtent(min_x, min_y, max_x, max_y)) {
        // The rectangle grows on the side the marker sticks out to. Offsets from -3 to 5 take x 8,
        // width 104 to x 5, width 112, and a marker line of 1 then adds 1 on both sides: x 4,
        // width 114.
        if (min_x < 0) x += min_x, width -= min_x;
        if (min_y < 0) y += min_y, height -= min_y;
        if (max_x > 0) width += max_x;
        if (max_y > 0) height += max_y;
        int64_t grow = marker_line_size_ / 2 + 1;
        x -= grow, y -= grow, width += 2 * grow, height += 2 * grow;
    } else if (GetStyle() == kQVGraphicStylePolygon) {
        // A thin polygon is widened to 8 about its middle: width 2 moves x left by 3. This step is
        // not undone by GetPointsBox, which cannot tell a widened rectangle from a real one.
        if (width < 8) x -= (8 - width) / 2, width = 8;
        if (height < 8) y -= (8 - height) / 2, height = 8;
    }
    return MakeRect(x, y, width, height);
}

QVRectangle QVGraphic::GetPointsBox(const QVRectangle& rectangle) const {
    if ((flags_ & kQVGraphicFlagDontResize) != 0) return rectangle;
    // Takes the same amounts off again. Continuing the example, x 4, width 114 loses the outset to
    // give 6 and 110, the marker line to give 7 and 108, and the marker offsets to give 10 and
    // 100, the box it started from.
    int64_t outset = GetStrokeOutset();
    int64_t x = rectangle.x + outset, y = rectangle.y + outset;
    int64_t width = rectangle.width - 2 * outset, height = rectangle.height - 2 * outset;
    int32_t min_x, min_y, max_x, max_y;
    if (HasDrawnMarkers() && GetMarkerExtent(min_x, min_y, max_x, max_y)) {
        int64_t grow = marker_line_size_ / 2 + 1;
        x += grow, y += grow, width -= 2 * grow, height -= 2 * grow;
        if (min_x < 0) x -= min_x, width += min_x;
        if (min_y < 0) y -= min_y, height += min_y;
        if (max_x > 0) width -= max_x;
        if (max_y > 0) height -= max_y;
        // With markers, a rectangle too small to hold them still leaves a box of 1, so points
        // scaled into it keep some extent.
        if (width <= 0) width = 1;
        if (height <= 0) height = 1;
    }
    return MakeRect(x, y, std::max<int64_t>(width, 0), std::max<int64_t>(height, 0));
}

void QVGraphic::ComputeRectFromPoints() {
    // Writes rect_ directly and not through SetRect, which would rescale the very points the
    // rectangle is being derived from. The caller takes the old drawn rectangle first and redraws
    // afterwards.
    if (!HasPointStyle() || (flags_ & kQVGraphicFlagDontResize) != 0 || points_.count == 0) return;
    bool any = false;
    int32_t min_x = 0, min_y = 0, max_x = 0, max_y = 0;
    for (uint32_t i = 0; i < points_.count; ++i) {
        const QVPoint& p = points_.items[i];
        // A separator's coordinates are a mark and not a place. Counting one would stretch the
        // rectangle to the far negative corner.
        if (QVPointIsSeparator(p)) continue;
        if (!any) {
            min_x = max_x = p.x;
            min_y = max_y = p.y;
            any = true;
            continue;
        }
        min_x = std::min<int32_t>(min_x, p.x);
        min_y = std::min<int32_t>(min_y, p.y);
        max_x = std::max<int32_t>(max_x, p.x);
        max_y = std::max<int32_t>(max_y, p.y);
    }
    // A list of nothing but separators has no extent, so the rectangle stays as it was.
    if (!any) return;
    rect_ = GetRectForPoints(MakeRect(min_x, min_y, max_x - min_x, max_y - min_y));
}

void QVGraphic::ClearVertexCache() {
    // The cached vertices of a regular polygon depend on the rectangle, border, angle and number
    // of sides. An empty cache means they are to be built at the next request.
    vertices_.Clear();
}

bool QVGraphic::ClosePolygons() {
    if (GetStyle() != kQVGraphicStylePolygon) return true;
    bool closed;
    if (!points_.CloseRuns(closed)) return false;
    // The scale source matches points_ by index, and the inserted closing points have shifted
    // those indices.
    if (closed) scale_source_.Clear();
    return true;
}

void QVGraphic::SetPoint(uint32_t index, int16_t x, int16_t y, bool recompute) {
    // An index past the end is ignored, and an unchanged point causes no redraw.
    if (index >= points_.count) return;
    QVPoint& point = points_.items[index];
    if (point.x == x && point.y == y) return;
    QVRectangle old = GetDrawnRect();
    // Stored before ClosePolygons, which may replace the array this reference points into. The
    // reference must not be used after that call.
    point = QVPoint{x, y};
    scale_source_.Clear();
    // With recompute false, the rectangle and the gradients' captured offsets stay as they are,
    // though the old area is still redrawn.
    if (recompute) {
        if ((flags_ & kQVObjectFlagOpaque) != 0 && !ClosePolygons()) return;
        QVRectangle before = rect_;
        ComputeRectFromPoints();
        // The gradients take their relative points anew from the new rectangle.
        if (before.x != rect_.x || before.y != rect_.y || before.width != rect_.width ||
            before.height != rect_.height)
            for (QVGradient* gradient : {fill_gradient_, stroke_gradient_})
                if (gradient != nullptr)
                    gradient->relative[0] = gradient->relative[1] = kQVGradientNotCaptured;
    }
    FinishGeometryChange(old);
}

// ---- Outline points ---------------------------------------------------------------------------

const QVPoint* QVGraphic::GetRegularVertices(uint32_t& r_count) {
    // Builds the vertices on first use and afterwards returns the cache. The array belongs to the
    // graphic and lasts until the cache is cleared. When memory runs out the count is 0 and the
    // next call tries again.
    if (vertices_.count == 0) {
        QVRectangle shape = rect_;
        if ((flags_ & kQVObjectFlagShowBorder) != 0) {
            int32_t inset = border_width_;
            // The outline sits inside the border, and a border wider than the shape leaves an
            // extent of 0.
            shape = MakeRect(int64_t(shape.x) + inset, int64_t(shape.y) + inset,
                             std::max<int64_t>(int64_t(shape.width) - 2 * inset, 0),
                             std::max<int64_t>(int64_t(shape.height) - 2 * inset, 0));
        }
        // The setter keeps the sides at 3 or more, but Load stores the number as read, so the
        // minimum is applied here as well.
        uint32_t n = std::max<uint32_t>(poly_sides_, 3);
        if (vertices_.Reserve(n + 1)) {
            // The halves are integer divisions, so the centre falls on a whole coordinate. A 100
            // by 100 shape at the origin has centre 50 and radius 49, and four sides at angle 0
            // give (99,50), (50,99), (1,50), (50,1).
            double cx = shape.x + shape.width / 2, cy = shape.y + shape.height / 2;
            double rx = double(shape.width / 2) - 1, ry = double(shape.height / 2) - 1;
            double turn = double(angle_) * std::numbers::pi / 180;
            for (uint32_t k = 0; k < n; ++k) {
                double t = double(k) * 2 * std::numbers::pi / double(n) + turn;
                vertices_.items[k] = QVPoint{Clamp16(int64_t(cx) + int64_t(std::cos(t) * rx)),
                                             Clamp16(int64_t(cy) + int64_t(std::sin(t) * ry))};
            }
            // The first vertex is repeated so that the outline closes, which is why n + 1 were
            // reserved.
            vertices_.items[n] = vertices_.items[0];
            vertices_.count = n + 1;
        }
    }
    r_count = vertices_.count;
    return vertices_.items;
}

bool QVGraphic::GetEffectivePoints(QVPoint*& r_points, uint32_t& r_count) {
    // Gives the caller a new array to free with delete[], whatever the outline came from. True
    // with a count of 0 means there is nothing to outline, as for an oval with an arc of 0.
    r_points = nullptr;
    r_count = 0;
    const QVPoint* source = nullptr;
    uint32_t count = 0;
    QVPoint corners[4];
    QVPoint* arc = nullptr;
    const QVRectangle& r = rect_;
    switch (GetStyle()) {
        case kQVGraphicStyleRectangle:
            // Four corners without a repeat of the first, unlike the regular polygon's vertices.
            // The far edges are summed in 32 bits and clamped.
            corners[0] = QVPoint{r.x, r.y};
            corners[1] = QVPoint{Clamp16(int32_t(r.x) + r.width), r.y};
            corners[2] = QVPoint{Clamp16(int32_t(r.x) + r.width), Clamp16(int32_t(r.y) + r.height)};
            corners[3] = QVPoint{r.x, Clamp16(int32_t(r.y) + r.height)};
            source = corners;
            count = 4;
            break;
        case kQVGraphicStyleRoundRect:
            if (!QVRoundRectPoints(r, round_radius_, 0, 0, false, arc, count)) return false;
            source = arc;
            break;
        case kQVGraphicStyleOval: {
            if (arc_angle_ == 0) return true;
            // Half the longer side as corner radius turns the round rectangle into an oval. A full
            // turn is passed as arc 0, the same value the plain round rectangle passes.
            uint32_t radius = std::max(r.width, r.height) / 2;
            if (!QVRoundRectPoints(r, radius, start_angle_, arc_angle_ >= 360 ? 0 : arc_angle_,
                                   (flags_ & kQVObjectFlagOpaque) != 0, arc, count))
                return false;
            source = arc;
            break;
        }
        case kQVGraphicStyleRegular:
            source = GetRegularVertices(count);
            break;
        default:
            // The stored points go out as they are, separators included, so the receiver has to
            // split the runs.
            source = points_.items;
            count = points_.count;
            break;
    }
    bool ok = true;
    if (count != 0) {
        r_points = new (std::nothrow) QVPoint[count];
        ok = r_points != nullptr;
        if (ok) {
            std::memcpy(r_points, source, count * sizeof(QVPoint));
            r_count = count;
        }
    }
    // The arc comes from another allocator than new[], so it is copied above and freed here
    // instead of being handed to the caller. For the other styles it is null.
    QVMemoryDeallocate(arc);
    return ok;
}

QVStringRef QVGraphic::GetLabelOrName() const {
    // Both branches retain the string, so the caller has one reference to release in either case.
    // An empty label counts as none.
    if (label_ != nullptr && !QVStringIsEmpty(label_)) return QVValueRetain(label_);
    return QVValueRetain(QVNameGetString(GetName()));
}

// ---- Moving, resizing and mirroring ------------------------------------------------------------

void QVGraphic::RescalePoints(const QVRectangle& old_rect, const QVRectangle& new_rect) {
    // Scales from a copy of the points taken at the first resize and not from the current ones, so
    // rounding does not build up and a shape squashed flat can be stretched out again. An empty
    // source means not captured, so code that changes points_ has to clear it.
    if (scale_source_.count == 0) {
        QVRectangle box = GetPointsBox(old_rect);
        // Without memory for the copy the points stay where they are.
        if (!scale_source_.Assign(points_.items, points_.count)) return;
        scale_box_ = box;
        for (uint32_t i = 0; i < scale_source_.count; ++i) {
            QVPoint& p = scale_source_.items[i];
            if (QVPointIsSeparator(p)) continue;
            // Stored relative to the corner of the box, so a plain move leaves the source valid.
            p = QVPoint{Clamp16(int32_t(p.x) - box.x), Clamp16(int32_t(p.y) - box.y)};
        }
        // Two points on one line still scale along it.
        if (scale_source_.count == 2 && !QVPointIsSeparator(scale_source_.items[0]) &&
            !QVPointIsSeparator(scale_source_.items[1])) {
            QVPoint& second = scale_source_.items[1];
            // A vertical line has no width to scale. Its second point is moved by 1 and the box
            // widened by 1, so offsets 0 and 1 over a width of 1 put the ends 40 apart in a new
            // box 40 wide. The shift is in the source and not in points_.
            if (scale_source_.items[0].x == second.x) {
                second.x = Clamp16(int32_t(second.x) + 1);
                scale_box_.width = ClampExtent(int32_t(scale_box_.width) + 1);
            }
            if (scale_source_.items[0].y == second.y) {
                second.y = Clamp16(int32_t(second.y) + 1);
                scale_box_.height = ClampExtent(int32_t(scale_box_.height) + 1);
            }
        }
    }
    QVRectangle box = GetPointsBox(new_rect);
    uint32_t count = std::min(points_.count, scale_source_.count);
    for (uint32_t i = 0; i < count; ++i) {
        const QVPoint& source = scale_source_.items[i];
        QVPoint& point = points_.items[i];
        if (QVPointIsSeparator(source)) {
            point = source;
            continue;
        }
        // A box without width leaves x alone instead of dividing by zero. Otherwise, offset 100 in
        // a box 100 wide, scaled into one at x 20 and 50 wide, gives 20 + 100 * 50 / 100 = 70.
        if (scale_box_.width != 0)
            point.x = Clamp16(box.x + int64_t(source.x) * box.width / scale_box_.width);
        if (scale_box_.height != 0)
            point.y = Clamp16(box.y + int64_t(source.y) * box.height / scale_box_.height);
    }
}

void QVGraphic::RescaleGradient(QVGradient* gradient, const QVRectangle& old_rect,
                                const QVRectangle& new_rect) {
    if (gradient == nullptr) return;
    QVPoint* points[] = {&gradient->from, &gradient->to, &gradient->via};
    // A pure move shifts the axis points and leaves the captured offsets, which are relative to
    // the box corner and so still hold.
    if (new_rect.width == old_rect.width && new_rect.height == old_rect.height) {
        for (QVPoint* point : points)
            *point = QVPoint{Clamp16(int32_t(point->x) + new_rect.x - old_rect.x),
                             Clamp16(int32_t(point->y) + new_rect.y - old_rect.y)};
        return;
    }
    int16_t* relative = gradient->relative;
    if (relative[0] == kQVGradientNotCaptured && relative[1] == kQVGradientNotCaptured) {
        // Taken once, so that repeated resizes scale from the same points without drift.
        QVRectangle box = GetPointsBox(old_rect);
        // The reference box is stored with the offsets because later calls divide by its size. By
        // then old_rect is the result of an earlier resize and no longer fits them.
        gradient->reference = box;
        for (uint32_t i = 0; i < 3; ++i) {
            relative[2 * i] = Clamp16(int32_t(points[i]->x) - box.x);
            relative[2 * i + 1] = Clamp16(int32_t(points[i]->y) - box.y);
        }
    }
    QVRectangle box = GetPointsBox(new_rect);
    const QVRectangle& reference = gradient->reference;
    // The axis points are computed from the offsets and not from their last values. A reference
    // without width or height leaves that coordinate unchanged.
    for (uint32_t i = 0; i < 3; ++i) {
        if (reference.width != 0)
            points[i]->x = Clamp16(box.x + int64_t(relative[2 * i]) * box.width / reference.width);
        if (reference.height != 0)
            points[i]->y =
                Clamp16(box.y + int64_t(relative[2 * i + 1]) * box.height / reference.height);
    }
}

void QVGraphic::SetRect(const QVRectangle& rectangle) {
    // STAND-IN(graphic-objects): no edit tool follows the rectangle until graphics have them.
    RescaleGradient(fill_gradient_, rect_, rectangle);
    // Gradients and points are handled before the base class stores the new rectangle, since they
    // measure against the old rect_. After QVControl::SetRect the difference would be gone.
    RescaleGradient(stroke_gradient_, rect_, rectangle);
    // An equal size is a plain shift, which loses nothing to rounding and needs no scale source.
    if (points_.count != 0) {
        if (rectangle.width == rect_.width && rectangle.height == rect_.height)
            QVPointsOffset(points_.items, points_.count, int32_t(rectangle.x) - rect_.x,
                           int32_t(rectangle.y) - rect_.y);
        else
            RescalePoints(rect_, rectangle);
    }
    QVControl::SetRect(rectangle);
    ClearVertexCache();
}

void QVGraphic::FlipHorizontally() {
    // Mirrors the stored offsets and the scale source, not the live points or axis. Without this
    // the next resize would compute from the old offsets and undo the mirroring. In a reference
    // 100 wide, offset 30 becomes 70.
    for (QVGradient* gradient : {fill_gradient_, stroke_gradient_}) {
        if (gradient == nullptr || (gradient->relative[0] == kQVGradientNotCaptured &&
                                    gradient->relative[1] == kQVGradientNotCaptured))
            continue;
        // The even entries are the x offsets of from, to and via. Offsets not captured yet are
        // skipped, because mirroring would destroy their mark.
        for (uint32_t i = 0; i < 6; i += 2)
            gradient->relative[i] =
                Clamp16(int32_t(gradient->reference.width) - gradient->relative[i]);
    }
    for (uint32_t i = 0; i < scale_source_.count; ++i) {
        QVPoint& p = scale_source_.items[i];
        if (!QVPointIsSeparator(p)) p.x = Clamp16(int32_t(scale_box_.width) - p.x);
    }
}

void QVGraphic::FlipVertically() {
    for (QVGradient* gradient : {fill_gradient_, stroke_gradient_}) {
        if (gradient == nullptr || (gradient->relative[0] == kQVGradientNotCaptured &&
                                    gradient->relative[1] == kQVGradientNotCaptured))
            continue;
        // The odd entries are the y offsets.
        for (uint32_t i = 1; i < 6; i += 2)
            gradient->relative[i] =
                Clamp16(int32_t(gradient->reference.height) - gradient->relative[i]);
    }
    for (uint32_t i = 0; i < scale_source_.count; ++i) {
        QVPoint& p = scale_source_.items[i];
        if (!QVPointIsSeparator(p)) p.y = Clamp16(int32_t(scale_box_.height) - p.y);
    }
}

// ---- Setters --------------------------------------------------------------------------------

void QVGraphic::FinishGeometryChange(const QVRectangle& old_drawn) {
    // Common end of a change that may alter the extent. It takes the drawn rectangle from before
    // the change, and rect_ must already be up to date.
    ClearVertexCache();
    RedrawOldRect(old_drawn);
    ResizeParentGroup();
}

void QVGraphic::FinishChange() {
    // For changes within the same extent. A graphic that is not open has nothing on screen to
    // redraw.
    if (GetOpenCount() != 0) RedrawAll();
}

void QVGraphic::SetStyleCode(uint32_t code) {
    QVRectangle old = GetDrawnRect();
    // Text and arc are requests and not stored styles. Text becomes a rectangle with its name
    // shown and no line, and arc an oval with an arc angle of 90, so GetStyle afterwards reports
    // rectangle or oval.
    if (code == kQVGraphicStyleText) {
        flags_ =
            (flags_ & ~kQVGraphicFlagStyle) | kQVGraphicStyleRectangle | kQVGraphicFlagShowName;
        line_size_ = 0;
    } else if (code == kQVGraphicStyleArc) {
        flags_ = (flags_ & ~kQVGraphicFlagStyle) | kQVGraphicStyleOval;
        arc_angle_ = 90;
    } else if (code <= kQVGraphicStyleLine) {
        // The code goes into the flags unshifted, so the style codes have to fit the bits of the
        // style mask. An unknown code changes nothing.
        flags_ = (flags_ & ~kQVGraphicFlagStyle) | code;
        ComputeRectFromPoints();
    } else {
        return;
    }
    FinishGeometryChange(old);
}

void QVGraphic::SetLineSize(uint16_t size) {
    // The stroke outset depends on the line size, so for a point style the points stay in place
    // and the rectangle grows or shrinks around them.
    QVRectangle old = GetDrawnRect();
    line_size_ = size;
    ComputeRectFromPoints();
    FinishGeometryChange(old);
}

void QVGraphic::SetPolySides(int32_t sides) {
    poly_sides_ = uint16_t(std::clamp<int32_t>(sides, 3, UINT16_MAX));
    ClearVertexCache();
    FinishChange();
}

void QVGraphic::SetAngleValue(int32_t angle) {
    // The remainder of a negative angle is negative in C++, so -90 needs 360 added to become 270.
    // For an oval the angle is the start of its arc.
    int32_t reduced = angle % 360;
    if (reduced < 0) reduced += 360;
    if (GetStyle() == kQVGraphicStyleOval)
        start_angle_ = uint16_t(reduced);
    else
        angle_ = uint16_t(reduced);
    ClearVertexCache();
    FinishChange();
}

void QVGraphic::SetStartAngle(int32_t angle) {
    int32_t reduced = angle % 360;
    if (reduced < 0) reduced += 360;
    start_angle_ = uint16_t(reduced);
    FinishChange();
}

void QVGraphic::SetArcAngle(int32_t angle) {
    // Clamped and not wrapped: 360 has to stay a full turn, and wrapping would make it 0, which
    // draws no outline.
    arc_angle_ = uint16_t(std::clamp<int32_t>(angle, 0, 360));
    FinishChange();
}

void QVGraphic::SetRoundRadius(uint16_t radius) {
    round_radius_ = radius;
    ClearVertexCache();
    FinishChange();
}

void QVGraphic::SetArrowSize(uint16_t size) {
    QVRectangle old = GetDrawnRect();
    arrow_size_ = size;
    ComputeRectFromPoints();
    FinishGeometryChange(old);
}

void QVGraphic::SetMarkerLineSize(uint16_t size) {
    QVRectangle old = GetDrawnRect();
    marker_line_size_ = size;
    ComputeRectFromPoints();
    FinishGeometryChange(old);
}

void QVGraphic::SetMiterLimit(double limit) {
    // NaN and limits below 1 become 1. The cap keeps the value within the range of a float, and
    // the comparison follows the narrowing, so setting the same limit again is no change.
    float stored = float(std::isnan(limit) || limit < 1 ? 1 : std::min(limit, 1e30));
    if (stored == miter_limit_) return;
    QVRectangle old = GetDrawnRect();
    miter_limit_ = stored;
    ComputeRectFromPoints();
    FinishGeometryChange(old);
}

void QVGraphic::ChangeFlag(uint32_t bit, bool value) {
    if (((flags_ & bit) != 0) == value) return;
    QVRectangle old = GetDrawnRect();
    SetFlags(value, bit);
    // Arrows and drawn markers take room around the points, so these bits need a new rectangle.
    // Other flags just repaint.
    if ((bit & (kQVGraphicFlagStartArrow | kQVGraphicFlagEndArrow | kQVGraphicFlagMarkerDrawn)) !=
        0) {
        ComputeRectFromPoints();
        FinishGeometryChange(old);
        return;
    }
    FinishChange();
}

void QVGraphic::SetLabel(QVStringRef label) {
    // Null is the same as empty, and an equal label is kept without a redraw. The new string is
    // retained before the old one is released.
    if (label == nullptr) label = kQVEmptyString;
    QVStringRef current = label_ != nullptr ? label_ : kQVEmptyString;
    if (QVStringIsEqualTo(current, label, kQVStringCompareExact)) return;
    QVStringRef kept = QVValueRetain(label);
    if (label_ != nullptr) QVValueRelease(label_);
    label_ = kept;
    FinishChange();
}

QVGraphicListResult QVGraphic::SetDashes(const int32_t* lengths, uint32_t count) {
    // Lengths are checked before anything is changed, since one is stored in a byte. A list of
    // zeros means a solid line and is stored as no dashes.
    bool any = false;
    for (uint32_t i = 0; i < count; ++i) {
        if (lengths[i] < 0 || lengths[i] > 255) return QVGraphicListResult::kRefused;
        any = any || lengths[i] != 0;
    }
    if (!any || count > UINT16_MAX) {
        delete[] dashes_;
        dashes_ = nullptr;
        dash_count_ = 0;
    } else {
        auto bytes = new (std::nothrow) uint8_t[count];
        if (bytes == nullptr) return QVGraphicListResult::kNoMemory;
        for (uint32_t i = 0; i < count; ++i)
            bytes[i] = uint8_t(lengths[i]);
        delete[] dashes_;
        dashes_ = bytes;
        dash_count_ = uint16_t(count);
    }
    // The flag follows the count, because it decides whether the list goes into the record.
    SetFlags(dash_count_ != 0, kQVGraphicFlagDashes);
    FinishChange();
    return QVGraphicListResult::kDone;
}

QVGraphicListResult QVGraphic::SetPoints(const QVPoint* points, uint32_t count, bool relative) {
    if (count > kQVGraphicMaximumPoints) return QVGraphicListResult::kRefused;
    // The new list is prepared on the side and swapped in at the end, so a refusal or lack of
    // memory leaves the graphic as it was.
    QVGraphicPoints made;
    if (!made.Assign(points, count)) return QVGraphicListResult::kNoMemory;
    if (relative) {
        // Relative points count from the corner of the current points box and not of the
        // rectangle, so the stroke's outset is already allowed for.
        QVRectangle box = GetPointsBox(rect_);
        QVPointsOffset(made.items, made.count, box.x, box.y);
    }
    // A filled polygon keeps its runs closed, so this must be done before the list goes in.
    if (GetStyle() == kQVGraphicStylePolygon && (flags_ & kQVObjectFlagOpaque) != 0) {
        bool closed;
        if (!made.CloseRuns(closed)) return QVGraphicListResult::kRefused;
    }
    QVRectangle old = GetDrawnRect();
    std::swap(points_.items, made.items);
    std::swap(points_.count, made.count);
    std::swap(points_.capacity, made.capacity);
    scale_source_.Clear();
    ComputeRectFromPoints();
    FinishGeometryChange(old);
    return QVGraphicListResult::kDone;
}

QVGraphicListResult QVGraphic::SetMarkerPoints(const QVPoint* points, uint32_t count) {
    if (count > kQVGraphicMaximumPoints) return QVGraphicListResult::kRefused;
    QVGraphicPoints made;
    if (!made.Assign(points, count)) return QVGraphicListResult::kNoMemory;
    // Filled markers need closed runs, as filled polygons do.
    if (count != 0 && (flags_ & kQVGraphicFlagMarkerFilled) != 0) {
        bool closed;
        if (!made.CloseRuns(closed)) return QVGraphicListResult::kRefused;
    }
    QVRectangle old = GetDrawnRect();
    std::swap(markers_.items, made.items);
    std::swap(markers_.count, made.count);
    std::swap(markers_.capacity, made.capacity);
    // Setting markers turns their drawing on and an empty list turns it off. The flag must be set
    // before the rectangle is computed, since HasDrawnMarkers reads it.
    SetFlags(count != 0, kQVGraphicFlagMarkerDrawn);
    ComputeRectFromPoints();
    FinishGeometryChange(old);
    return QVGraphicListResult::kDone;
}

bool QVGraphic::SetMarkerFilled(bool value) {
    if (((flags_ & kQVGraphicFlagMarkerFilled) != 0) == value) return true;
    // Runs are closed before the flag is set, so a failure leaves the markers unfilled. Turning
    // the fill off keeps the added points.
    if (value) {
        bool closed;
        if (!markers_.CloseRuns(closed)) return false;
    }
    SetFlags(value, kQVGraphicFlagMarkerFilled);
    FinishChange();
    return true;
}

void QVGraphic::SetOpaque(QVExecContext& context, bool value) {
    // The runs are closed first. If that fails the error is raised and the graphic stays unfilled,
    // so an opaque polygon with open runs does not come about this way.
    if (value && (flags_ & kQVObjectFlagOpaque) == 0 && !ClosePolygons()) {
        context.Throw(kQVExecErrorGraphicPoints);
        return;
    }
    QVControl::SetOpaque(context, value);
}

// ---- The record -------------------------------------------------------------------------------

namespace {

QVIOStatus WritePoints(QVIOHandle* stream, const QVGraphicPoints& points, int32_t dx, int32_t dy) {
    QV_TRY_IO(QVIOWriteInt16(int16_t(points.count), stream));
    for (uint32_t i = 0; i < points.count; ++i) {
        const QVPoint& p = points.items[i];
        // A separator stays one; a coordinate the offsets carry out of 16 bits is clamped
        // rather than wrapped to the far side.
        bool separator = QVPointIsSeparator(p);
        QV_TRY_IO(QVIOWriteUInt16(uint16_t(separator ? p.x : Clamp16(int32_t(p.x) + dx)), stream));
        QV_TRY_IO(QVIOWriteUInt16(uint16_t(separator ? p.y : Clamp16(int32_t(p.y) + dy)), stream));
    }
    return kQVIOStatusOk;
}

// A count the rest of the record cannot hold fails before anything is allocated.
QVIOStatus ReadPoints(QVIOHandle* stream, QVGraphicPoints& r_points) {
    int16_t count;
    QV_TRY_IO(QVIOReadInt16(count, stream));
    // A point takes 4 bytes. The points go into a list of their own and replace r_points once the
    // last one is read, so a broken record does not leave half a list there.
    if (count < 0 || !QVIOHolds(stream, uint64_t(count) * 4)) return kQVIOStatusError;
    QVGraphicPoints read;
    if (!read.Reserve(uint32_t(count))) return kQVIOStatusError;
    for (int32_t i = 0; i < count; ++i) {
        int16_t x, y;
        QV_TRY_IO(QVIOReadInt16(x, stream));
        QV_TRY_IO(QVIOReadInt16(y, stream));
        read.items[i] = QVPoint{x, y};
    }
    read.count = uint32_t(count);
    std::swap(r_points.items, read.items);
    std::swap(r_points.count, read.count);
    std::swap(r_points.capacity, read.capacity);
    return kQVIOStatusOk;
}

}  // namespace

QVIOStatus QVGraphic::Save(QVIOHandle* stream, uint32_t part_id, bool force_extended,
                           uint32_t version, QVStackWriteState& x_state) {
    // The label and dash flags are brought up to date before the common part writes the flags.
    // Load decides from them which optional parts follow, so a stale flag would shift the rest of
    // the record.
    bool has_label = label_ != nullptr && !QVStringIsEmpty(label_);
    SetFlags(has_label, kQVGraphicFlagHasLabel);
    if (has_label && !QVStringCanBeNative(label_)) text_bits_ |= kQVObjectTextWriteUnicode;
    SetFlags(dash_count_ != 0, kQVGraphicFlagDashes);
    QV_TRY_IO(QVIOWriteUInt8(kQVRecordTagGraphic, stream));
    bool extended = miter_limit_ != kDefaultMiterLimit || left_margin_ != kDefaultMargin ||
                    top_margin_ != kDefaultMargin || right_margin_ != kDefaultMargin ||
                    bottom_margin_ != kDefaultMargin || force_extended;
    uint32_t antialiased = flags_ & kQVGraphicFlagAntialiased;
    if (version < kAntialiasedVersion) flags_ &= ~kQVGraphicFlagAntialiased;
    QVIOStatus common = QVObject::Save(stream, part_id, extended, version, x_state);
    // The flag is put back before the status is checked, so a failed write does not cost the live
    // graphic its antialiasing.
    flags_ |= antialiased;
    QV_TRY_IO(common);
    QV_TRY_IO(QVIOWriteInt16(int16_t(angle_), stream));
    QV_TRY_IO(QVIOWriteInt16(int16_t(line_size_), stream));
    // The fields depend on the style, which Load knows from the flags by then. The order and
    // widths here have to match its switch.
    switch (GetStyle()) {
        case kQVGraphicStyleRoundRect:
            QV_TRY_IO(QVIOWriteInt16(int16_t(round_radius_), stream));
            break;
        case kQVGraphicStyleRegular:
            QV_TRY_IO(QVIOWriteInt16(int16_t(poly_sides_), stream));
            break;
        case kQVGraphicStyleOval:
            QV_TRY_IO(QVIOWriteInt16(int16_t(start_angle_), stream));
            QV_TRY_IO(QVIOWriteInt16(int16_t(arc_angle_), stream));
            break;
        case kQVGraphicStylePolygon:
            QV_TRY_IO(QVIOWriteInt16(int16_t(marker_line_size_), stream));
            // Marker points are relative to the vertices, so they take no offset, while the
            // polygon's own points are shifted by the one in x_state.
            QV_TRY_IO(WritePoints(stream, markers_, 0, 0));
            [[fallthrough]];
        case kQVGraphicStyleCurve:
        case kQVGraphicStyleLine:
            QV_TRY_IO(QVIOWriteInt16(int16_t(arrow_size_), stream));
            QV_TRY_IO(WritePoints(stream, points_, x_state.offset_x, x_state.offset_y));
            break;
        default:
            break;
    }
    if ((flags_ & kQVGraphicFlagDashes) != 0) {
        QV_TRY_IO(QVIOWriteInt16(int16_t(dash_count_), stream));
        for (uint32_t i = 0; i < dash_count_; ++i)
            QV_TRY_IO(QVIOWriteInt8(int8_t(dashes_[i]), stream));
    }
    if (has_label) {
        if (version >= kUnicodeVersion)
            QV_TRY_IO(QVIOWriteString(label_, stream, true, 2));
        else
            QV_TRY_IO(QVIOWriteLegacyString(label_, stream,
                                            (text_bits_ & kQVObjectTextWriteUnicode) != 0, 2));
    }
    return SavePropertySets(stream, version);
}

QVIOStatus QVGraphic::SaveExtendedData(QVObjectOutputStream& stream, uint32_t part_id,
                                       uint32_t version) {
    // The tag holds the length and comes first, so the sizes are added up beforehand and must
    // equal the bytes written below. A changed miter limit with changed margins gives kinds 1 | 8
    // = 9 and length 4 + 8 = 12.
    uint32_t kinds = 0, length = 0;
    if (miter_limit_ != kDefaultMiterLimit) kinds |= kExtendedMiterLimit, length += 4;
    if (fill_gradient_ != nullptr)
        kinds |= kExtendedFillGradient, length += QVGradientStreamSize(fill_gradient_);
    if (stroke_gradient_ != nullptr)
        kinds |= kExtendedStrokeGradient, length += QVGradientStreamSize(stroke_gradient_);
    if (left_margin_ != kDefaultMargin || top_margin_ != kDefaultMargin ||
        right_margin_ != kDefaultMargin || bottom_margin_ != kDefaultMargin)
        kinds |= kExtendedMargins, length += 8;
    QV_TRY_IO(stream.WriteTag(kinds, length));
    if ((kinds & kExtendedMiterLimit) != 0) QV_TRY_IO(stream.WriteFloat32(miter_limit_));
    if ((kinds & kExtendedFillGradient) != 0) QV_TRY_IO(QVGradientWrite(fill_gradient_, stream));
    if ((kinds & kExtendedStrokeGradient) != 0)
        QV_TRY_IO(QVGradientWrite(stroke_gradient_, stream));
    if ((kinds & kExtendedMargins) != 0)
        for (int16_t margin : {left_margin_, top_margin_, right_margin_, bottom_margin_})
            QV_TRY_IO(stream.WriteUInt16(uint16_t(margin)));
    return QVObject::SaveExtendedData(stream, part_id, version);
}

QVIOStatus QVGraphic::LoadExtendedData(QVObjectInputStream& stream, uint32_t version,
                                       uint32_t length) {
    if (length == 0) return kQVIOStatusOk;
    uint32_t kinds, size, header;
    QV_TRY_IO(stream.ReadTag(kinds, size, header));
    // The sum is formed in 64 bits, so a huge size in a damaged record cannot wrap round and pass
    // the test.
    if (uint64_t(header) + size > length) return kQVIOStatusError;
    stream.Mark();
    uint32_t used = 0;
    if ((kinds & kExtendedMiterLimit) != 0) {
        float limit;
        QV_TRY_IO(stream.ReadFloat32(limit));
        // The same lower limit as in SetMiterLimit, since the stream may hold any float.
        miter_limit_ = std::isnan(limit) || limit < 1 ? 1.0f : limit;
        used += 4;
    }
    for (auto [bit, slot] : {std::pair{uint32_t(kExtendedFillGradient), &fill_gradient_},
                             std::pair{uint32_t(kExtendedStrokeGradient), &stroke_gradient_}}) {
        if ((kinds & bit) == 0) continue;
        // Read into a gradient of its own that replaces the slot's once complete, so a failed read
        // frees it and leaves the old one in place.
        QVGradient* gradient = new (std::nothrow) QVGradient;
        if (gradient == nullptr) return kQVIOStatusError;
        QVIOStatus status = QVGradientRead(gradient, stream);
        if (status != kQVIOStatusOk) {
            QVGradientFree(gradient);
            return status;
        }
        used += QVGradientStreamSize(gradient);
        QVGradientFree(*slot);
        *slot = gradient;
    }
    if ((kinds & kExtendedMargins) != 0) {
        for (int16_t* margin : {&left_margin_, &top_margin_, &right_margin_, &bottom_margin_}) {
            uint16_t value;
            QV_TRY_IO(stream.ReadUInt16(value));
            *margin = int16_t(value);
        }
        used += 8;
    }
    // A tag without a size gets the sum of the parts read, 4 for a lone miter limit. It is checked
    // against the length again, because the subtraction below must not go under zero.
    if (size == 0) size = used;
    if (uint64_t(header) + size > length) return kQVIOStatusError;
    QV_TRY_IO(stream.SkipToRecordEnd(size));
    return QVObject::LoadExtendedData(stream, version, length - header - size);
}

QVIOStatus QVGraphic::Load(QVIOHandle* stream, uint32_t version, QVStackReadState& x_state) {
    // The common part comes first because it brings the flags and text bits that decide what
    // follows.
    QV_TRY_IO(QVObject::Load(stream, version, x_state));
    if (version < kAntialiasedVersion) flags_ &= ~kQVGraphicFlagAntialiased;
    if ((text_bits_ & kQVObjectTextReadUnicode) != 0) text_bits_ |= kQVObjectTextWriteUnicode;
    int16_t value;
    // Unsigned fields pass through a signed 16-bit value and back without loss: 65535 is stored as
    // -1 and read as 65535.
    QV_TRY_IO(QVIOReadInt16(value, stream));
    angle_ = uint16_t(value);
    QV_TRY_IO(QVIOReadInt16(value, stream));
    line_size_ = uint16_t(value);
    uint32_t style = GetStyle();
    switch (style) {
        case kQVGraphicStyleRoundRect:
            QV_TRY_IO(QVIOReadInt16(value, stream));
            round_radius_ = uint16_t(value);
            break;
        case kQVGraphicStyleRegular:
            QV_TRY_IO(QVIOReadInt16(value, stream));
            poly_sides_ = uint16_t(value);
            break;
        case kQVGraphicStyleOval:
            QV_TRY_IO(QVIOReadInt16(value, stream));
            start_angle_ = uint16_t(value);
            QV_TRY_IO(QVIOReadInt16(value, stream));
            arc_angle_ = uint16_t(value);
            break;
        case kQVGraphicStylePolygon:
            QV_TRY_IO(QVIOReadInt16(value, stream));
            marker_line_size_ = uint16_t(value);
            QV_TRY_IO(ReadPoints(stream, markers_));
            [[fallthrough]];
        case kQVGraphicStyleCurve:
        case kQVGraphicStyleLine:
            QV_TRY_IO(QVIOReadInt16(value, stream));
            // The value is read in old records too, to keep the position in the stream, but 3 is
            // used in its place.
            arrow_size_ = version <= kOldArrowsVersion ? 3 : uint16_t(value);
            QV_TRY_IO(ReadPoints(stream, points_));
            break;
        default:
            break;
    }
    // The points were replaced directly, so whatever was derived from earlier ones is dropped.
    scale_source_.Clear();
    ClearVertexCache();
    bool point_style = HasPointStyle();
    // Below version 1400 a point style has a dash count in its record whatever the flag says, so
    // it has to be read to reach the label.
    if ((flags_ & kQVGraphicFlagDashes) != 0 || (version < kOldArrowsVersion && point_style)) {
        int16_t count;
        QV_TRY_IO(QVIOReadInt16(count, stream));
        if (count < 0 || !QVIOHolds(stream, uint64_t(count))) return kQVIOStatusError;
        auto bytes = count != 0 ? new (std::nothrow) uint8_t[uint32_t(count)] : nullptr;
        if (count != 0 && bytes == nullptr) return kQVIOStatusError;
        bool any = false;
        QVIOStatus status = kQVIOStatusOk;
        for (int32_t i = 0; i < count && status == kQVIOStatusOk; ++i) {
            int8_t dash = 0;
            status = QVIOReadInt8(dash, stream);
            // Lengths above 127 come back negative and the cast restores them: -56 is 200.
            bytes[i] = uint8_t(dash);
            any = any || dash != 0;
        }
        if (status != kQVIOStatusOk) {
            delete[] bytes;
            return status;
        }
        delete[] dashes_;
        dashes_ = nullptr;
        dash_count_ = 0;
        // As in SetDashes, zeros alone mean a solid line, so the array is freed and the flag
        // cleared below.
        if (any) {
            dashes_ = bytes;
            dash_count_ = uint16_t(count);
        } else {
            delete[] bytes;
        }
        SetFlags(dash_count_ != 0, kQVGraphicFlagDashes);
    }
    if ((flags_ & kQVGraphicFlagHasLabel) != 0) {
        QVAutoStringRef label;
        if (version >= kUnicodeVersion)
            QV_TRY_IO(QVIOReadString(label.Out(), stream, true, 2, x_state.translate_from_mac));
        else
            QV_TRY_IO(QVIOReadLegacyString(label.Out(), stream,
                                           (text_bits_ & kQVObjectTextWriteUnicode) != 0, 2,
                                           x_state.translate_from_mac));
        // The old label is released after the new one has been read, so a failed read keeps it.
        if (label_ != nullptr) QVValueRelease(label_);
        label_ = label.Take();
    }
    return LoadPropertySets(stream, version, x_state);
}

void QVGraphicRegisterRecordClass() {
    QVObjectRecordRegisterClass(QVObjectRecordClass{
        kQVRecordTagGraphic, []() -> QVControl* { return new (std::nothrow) QVGraphic; }, nullptr,
        0});
}

bool QVGraphic::SetGradient(QVExecContext& context, bool fill, QVNameRef key,
                            const QVExecValue& value) {
    QVGradient*& slot = fill ? fill_gradient_ : stroke_gradient_;
    uint32_t own_mode = fill ? kQVGraphicEditFillGradient : kQVGraphicEditStrokeGradient;
    bool editing = GetEditMode() == own_mode;
    // The handles are redrawn before and after the change, because the gradient's points may move
    // and both places need repainting.
    if (editing) RedrawEditHandles();
    bool changed = false;
    bool set = QVGradientSetProperty(context, slot, key, value, rect_, changed);
    // A gradient removed takes its editor with it.
    if (editing && slot == nullptr) {
        // The tool is deleted directly, its handles having been redrawn already. The redraw that
        // follows finds no tool and does nothing.
        delete edit_tool_;
        edit_tool_ = nullptr;
    }
    if (editing) RedrawEditHandles();
    if (!set) {
        // A set that failed can still have changed the slot, so the graphic is redrawn in that
        // case too.
        if (changed && open_count_ != 0) RedrawAll();
        return false;
    }
    if (slot != nullptr) {
        // The gradient takes the place of the colour and pattern it paints instead of.
        uint32_t index = fill ? 1 : 0, found;
        // Index 1 is the fill and 0 the stroke. This runs when a gradient is in the slot, so
        // removing one does not touch the colour or pattern.
        if (FindColor(index, found)) RemoveColor(index, found);
        if (FindPattern(index, found)) RemovePattern(index, found);
    }
    if (changed && open_count_ != 0) RedrawAll();
    return true;
}

void QVGraphic::DropGradient(QVGradient*& x_slot) {
    // x_slot has to be one of the two gradient members, since the comparison with fill_gradient_
    // tells which editor belongs to it. A polygon editor, or the other gradient's, stays open.
    if (x_slot == nullptr) return;
    // A gradient editor must not outlive its gradient.
    if (edit_tool_ != nullptr && edit_tool_->GetMode() != kQVGraphicEditPolygon &&
        (edit_tool_->GetMode() == kQVGraphicEditFillGradient) == (x_slot == fill_gradient_))
        SetEditMode(kQVGraphicEditNone);
    QVGradientFree(x_slot);
    x_slot = nullptr;
}

void QVGraphic::RedrawEditHandles() {
    if (edit_tool_ == nullptr || GetOpenCount() == 0) return;
    QVRectangle area = edit_tool_->GetHandlesRect();
    if (area.width != 0 && area.height != 0) RedrawRect(area);
}

uint32_t QVGraphic::GetEditMode() const {
    return edit_tool_ != nullptr ? edit_tool_->GetMode() : kQVGraphicEditNone;
}

void QVGraphic::SetEditMode(uint32_t mode) {
    if (mode == GetEditMode()) return;
    // The first redraw uses the old tool and must come before its deletion; the second covers the
    // handles of the new one.
    RedrawEditHandles();
    delete edit_tool_;
    edit_tool_ = QVGraphicEditToolCreate(*this, mode);
    RedrawEditHandles();
}

void QVGraphic::SetForeColor(QVExecContext& context, const void* value) {
    // The counterpart of SetGradient: setting the colour or pattern removes the gradient, so the
    // two do not compete for the same paint. Fore goes with the stroke and back with the fill.
    DropGradient(stroke_gradient_);
    QVControl::SetForeColor(context, value);
}

void QVGraphic::SetBackColor(QVExecContext& context, const void* value) {
    DropGradient(fill_gradient_);
    QVControl::SetBackColor(context, value);
}

void QVGraphic::SetForePattern(QVExecContext& context, const uint32_t* value) {
    DropGradient(stroke_gradient_);
    QVControl::SetForePattern(context, value);
}

void QVGraphic::SetBackPattern(QVExecContext& context, const uint32_t* value) {
    DropGradient(fill_gradient_);
    QVControl::SetBackPattern(context, value);
}

QVGraphicListResult QVGraphic::SetPointsForScript(const QVPoint* points, uint32_t count,
                                                  bool relative) {
    bool polygon_tool = GetEditMode() == kQVGraphicEditPolygon;
    // The polygon editor's handles are redrawn around the call, since the points they belong to
    // are replaced. A refused list repaints them in place.
    if (polygon_tool) RedrawEditHandles();
    QVGraphicListResult result = SetPoints(points, count, relative);
    if (polygon_tool) RedrawEditHandles();
    return result;
}
