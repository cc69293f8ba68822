/*
 * Stores a vector path as a flat list of verbs beside arrays of points and conic weights, and
 * reads it back by walking the verbs in order. Calls that append geometry run through Change,
 * which guards validity and mutability and then checks the new points, while small helpers do the
 * appending. Readers keep a cursor into the points and move it by PointCount per verb, so what a
 * helper appends must match that count. Conics are turned into cubics by one walk and end the
 * other. Once a path becomes invalid it stays so, because nothing sets the flag back.
 */
#include "graphics/path.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>
#include <vector>

#include "graphics/backend.h"

namespace {

// A verb says how many points to take next: one for a move or line, two for a quadratic or conic,
// three for a cubic, none for a close. A segment's start is not stored with it, since it is where
// the previous one ended.
enum class Verb : uint8_t { kMove, kLine, kQuadratic, kConic, kCubic, kClose };

constexpr float kTwoPi = 6.2831855f;           // 2π in single precision
constexpr float kHalfPi = 1.5707964f;          // π/2 in single precision
constexpr float kQuarterWeight = 0.70710677f;  // the weight of a quarter-ellipse conic

// How the first arc piece reaches its start point.
enum class LeadIn { kMove, kLine, kNone };

}  // namespace

// A path that holds anything begins with a move, because each segment helper calls EnsureContour
// first and Close adds nothing to an empty path. Current and the walks rely on that.
struct QVGPath {
    std::vector<Verb> verbs;
    std::vector<QVGPoint> points;
    std::vector<float> weights;  // one per conic
    QVGFillRule fill_rule = kQVGFillRuleNonZero;
    int32_t references = 1;
    bool valid = true;
    // When false, QVGPathCopy may share the object by reference instead of duplicating it.
    bool is_mutable = true;
    size_t contour_start = 0;  // the point index of the last move
};

namespace {

QVGPoint Add(QVGPoint p, QVGPoint q) {
    return {p.x + q.x, p.y + q.y};
}
QVGPoint Subtract(QVGPoint p, QVGPoint q) {
    return {p.x - q.x, p.y - q.y};
}
// Exact comparison with no tolerance: points one rounding step apart count as different.
bool Same(QVGPoint p, QVGPoint q) {
    return p.x == q.x && p.y == q.y;
}

// The angle from u to v in (−π, π].
double Angle(double ux, double uy, double vx, double vy) {
    // A zero-length vector makes this 0/0, and the NaN passes through the clamp to the result, so
    // callers have to mind coinciding points.
    double cosine = (ux * vx + uy * vy) / (std::hypot(ux, uy) * std::hypot(vx, vy));
    // Rounding can push the cosine of parallel vectors slightly past 1, where acos would give NaN.
    double angle = std::acos(std::clamp(cosine, -1.0, 1.0));
    // The cross product gives the sign acos loses: from (1, 0) to (0, 1) it is 1 and the angle
    // π/2, to (0, −1) it is −1 and the angle −π/2. Opposite vectors give +π.
    return ux * vy - uy * vx < 0 ? -angle : angle;
}

// Runs a change on a path that may take it: a missing or invalid one is left alone, an
// immutable one made invalid, and running out of memory or a point that is not finite makes
// the path invalid.
template <typename F>
void Change(QVGPathRef path, F change) {
    if (path == nullptr || !path->valid) return;
    if (!path->is_mutable) {
        path->valid = false;
        return;
    }
    // Only points added by this change are checked afterwards, so a long path does not pay for a
    // full scan on each call.
    size_t before = path->points.size();
    try {
        change(*path);
    } catch (const std::bad_alloc&) {
        // The arrays may be half extended here, for example a verb without its points. Marking the
        // path invalid keeps the walks from reading them out of step.
        path->valid = false;
        return;
    }
    // A point beyond the float range is no point a path can hold: the path is bad data then.
    for (size_t i = before; i < path->points.size(); ++i)
        if (!std::isfinite(path->points[i].x) || !std::isfinite(path->points[i].y)) {
            path->valid = false;
            return;
        }
}

void Move(QVGPath& p, QVGPoint point) {
    // Taken before the push, so it is the index the new point is about to get.
    p.contour_start = p.points.size();
    p.verbs.push_back(Verb::kMove);
    p.points.push_back(point);
}

// Where the pen is: the end of the last segment, or the start of a closed contour.
QVGPoint Current(const QVGPath& p) {
    if (p.verbs.empty()) return {0, 0};
    // A close stores no point, so the last stored point is the end of the last segment and not the
    // pen's position; the contour's first point is.
    if (p.verbs.back() == Verb::kClose) return p.points[p.contour_start];
    return p.points.back();
}

// A segment after a close, or on an empty path, starts from where the pen is.
void EnsureContour(QVGPath& p) {
    // Current is evaluated before Move changes contour_start. After move (1, 1), line (5, 1),
    // close, a line to (9, 9) is stored as move (1, 1), line (9, 9).
    if (p.verbs.empty() || p.verbs.back() == Verb::kClose) Move(p, Current(p));
}

void Line(QVGPath& p, QVGPoint point) {
    EnsureContour(p);
    p.verbs.push_back(Verb::kLine);
    p.points.push_back(point);
}

void Quadratic(QVGPath& p, QVGPoint control, QVGPoint end) {
    EnsureContour(p);
    p.verbs.push_back(Verb::kQuadratic);
    p.points.insert(p.points.end(), {control, end});
}

void Conic(QVGPath& p, QVGPoint control, QVGPoint end, float weight) {
    EnsureContour(p);
    p.verbs.push_back(Verb::kConic);
    p.points.insert(p.points.end(), {control, end});
    p.weights.push_back(weight);
}

void Cubic(QVGPath& p, QVGPoint c1, QVGPoint c2, QVGPoint end) {
    EnsureContour(p);
    p.verbs.push_back(Verb::kCubic);
    p.points.insert(p.points.end(), {c1, c2, end});
}

void Close(QVGPath& p) {
    // Closing an empty path or closing twice adds nothing, so a close has a contour before it.
    if (!p.verbs.empty() && p.verbs.back() != Verb::kClose) p.verbs.push_back(Verb::kClose);
}

// With kNone the pen already stands at the arc's start, and a lead-in would add a needless
// segment.
void Lead(QVGPath& p, LeadIn lead, QVGPoint point) {
    if (lead == LeadIn::kMove) Move(p, point);
    if (lead == LeadIn::kLine) Line(p, point);
}

// The pieces one arc may cost: a sweep is one turn at most, four quarters and what rounding
// leaves, so the bound only stops a sweep that no subtraction brings to 0.
constexpr int kMaxArcPieces = 8;

// Cubic pieces of at most a quarter turn along an ellipse rotated by `rotation` (radians). An
// arc whose angles or frame are no finite numbers (radii scaled beyond the float range) would
// have points beyond it too: the path is bad data then, as with any such point.
void ArcPieces(QVGPath& p, QVGPoint centre, QVGSize radii, float start, float sweep, float rotation,
               LeadIn lead) {
    if (!std::isfinite(start) || !std::isfinite(sweep) || !std::isfinite(radii.width) ||
        !std::isfinite(radii.height) || !std::isfinite(centre.x) || !std::isfinite(centre.y)) {
        p.valid = false;
        return;
    }
    // Reducing the start angle keeps float precision for large angles; the sign of the start is
    // kept.
    float theta = std::fmod(start, kTwoPi);
    float cos_r = std::cos(rotation), sin_r = std::sin(rotation);
    // Rotates a point of the axis-aligned ellipse, then shifts it to the centre. Points are worked
    // out around the origin first, so the tangent formulas below stay those of an unrotated
    // ellipse.
    auto place = [&](float x, float y) {
        return QVGPoint{x * cos_r - y * sin_r + centre.x, x * sin_r + y * cos_r + centre.y};
    };
    float rest = sweep;
    bool first = true;
    // A sweep of 0 never enters the loop, so not even the lead-in is added.
    for (int piece = 0; rest != 0 && piece < kMaxArcPieces; ++piece) {
        // A sweep of 3π/4 gives one piece of π/2 and one of π/4. The last piece takes the rest
        // exactly, so the subtraction below lands on 0 and ends the loop.
        float delta = std::fabs(rest) < kHalfPi ? rest : std::copysign(kHalfPi, rest);
        float next = theta + delta;
        // The handle length for a cubic that follows a circular arc: a quarter turn gives 4/3 ·
        // tan(π/8), about 0.5523 of the radius. A negative delta makes k negative, which turns
        // both handles round for the other direction.
        float k = 4.0f / 3.0f * std::tan(delta / 4);
        float c0 = std::cos(theta), s0 = std::sin(theta), c1 = std::cos(next), s1 = std::sin(next);
        QVGPoint p0{radii.width * c0, radii.height * s0};
        QVGPoint p3{radii.width * c1, radii.height * s1};
        // The ellipse's tangent at theta is (−rx · sin, ry · cos). The first handle goes forward
        // along it from p0, the second backward from p3, so neighbouring pieces join smoothly.
        QVGPoint control_1{p0.x - k * radii.width * s0, p0.y + k * radii.height * c0};
        QVGPoint control_2{p3.x + k * radii.width * s1, p3.y - k * radii.height * c1};
        if (first) Lead(p, lead, place(p0.x, p0.y));
        first = false;
        Cubic(p, place(control_1.x, control_1.y), place(control_2.x, control_2.y),
              place(p3.x, p3.y));
        theta = next;
        rest -= delta;
    }
}

// Quarter-ellipse conics of an unrotated ellipse from `start` by `sweep` (radians), the last
// piece shorter; angles in double for exact quadrant points.
void ConicArc(QVGPath& p, QVGPoint centre, QVGSize radii, double start, double sweep, LeadIn lead) {
    // A scale of 1 lies on the ellipse; a larger one lies outside it, where the conic control
    // points are.
    auto at = [&](double angle, double scale) {
        return QVGPoint{static_cast<float>(centre.x + radii.width * std::cos(angle) * scale),
                        static_cast<float>(centre.y + radii.height * std::sin(angle) * scale)};
    };
    // Added even when the sweep is 0, so a caller that wants nothing drawn then must return before
    // calling.
    Lead(p, lead, at(start, 1));
    double rest = sweep, theta = start;
    const double quarter = std::numbers::pi / 2;
    // The sweep came in single precision: what is left below its rounding is no piece.
    while (std::fabs(rest) > 1e-6) {
        // The slack keeps a quarter turn in one piece: π/2 in single precision is about 4e-8 above
        // the double value, and would otherwise leave a tiny rest.
        double delta = std::fabs(rest) <= quarter + 1e-6 ? rest : std::copysign(quarter, rest);
        double half_cos = std::cos(delta / 2);
        // The end tangents meet at the half angle, 1/cos(delta/2) out from the centre, and that
        // cosine is also the weight that makes the conic an exact elliptic arc. For a quarter from
        // angle 0 the control is the corner (cx + rx, cy + ry) and the weight 0.7071.
        Conic(p, at(theta + delta / 2, 1 / half_cos), at(theta + delta, 1),
              static_cast<float>(half_cos));
        theta += delta;
        rest -= delta;
    }
}

// An unrotated ellipse: four quarter conics clockwise from angle 0, closed.
void Oval(QVGPath& p, float left, float top, float right, float bottom) {
    float cx = left + (right - left) / 2, cy = top + (bottom - top) / 2;
    // The start is the rightmost point, and each conic's control is a corner of the bounding box,
    // where the tangents at its two ends meet.
    Move(p, {right, cy});
    Conic(p, {right, bottom}, {cx, bottom}, kQuarterWeight);
    Conic(p, {left, bottom}, {left, cy}, kQuarterWeight);
    Conic(p, {left, top}, {cx, top}, kQuarterWeight);
    Conic(p, {right, top}, {right, cy}, kQuarterWeight);
    Close(p);
}

void Rectangle(QVGPath& p, float left, float top, float right, float bottom) {
    Move(p, {left, top});
    Line(p, {right, top});
    Line(p, {right, bottom});
    Line(p, {left, bottom});
    Close(p);
}

// Sweeps beyond one turn draw the same ellipse again: one turn is kept (and a sweep that is
// not a number draws nothing), so no sweep makes an endless path.
float OneTurnAtMost(float sweep) {
    if (!std::isfinite(sweep)) return 0;
    return std::clamp(sweep, -kTwoPi, kTwoPi);
}

// The centre of an SVG arc in the frame rotated by −φ about the chord's midpoint, with the
// radii enlarged when they are too small for the chord.
struct ArcFrame {
    double x1, y1;  // the start point in that frame
    double rx, ry;
    double cx, cy;  // the centre in that frame
    double cos_r, sin_r;
    double mx, my;  // the chord's midpoint
};

// Needs radii other than 0 and two different points: both are divided by, and the callers return
// early otherwise. `negate` picks which of the two possible centres is used.
ArcFrame MakeArcFrame(QVGPoint from, QVGPoint to, QVGSize radii, double phi, bool negate) {
    ArcFrame f;
    f.cos_r = std::cos(phi);
    f.sin_r = std::sin(phi);
    f.mx = (double{from.x} + to.x) / 2;
    f.my = (double{from.y} + to.y) / 2;
    double dx = (double{from.x} - to.x) / 2, dy = (double{from.y} - to.y) / 2;
    // This is half the chord, seen from its midpoint and turned into the ellipse's axes, so the
    // end point in this frame is simply (−x1, −y1).
    f.x1 = f.cos_r * dx + f.sin_r * dy;
    f.y1 = -f.sin_r * dx + f.cos_r * dy;
    f.rx = std::fabs(radii.width);
    f.ry = std::fabs(radii.height);
    // Above 1 the ellipse cannot span the chord. From (0, 0) to (10, 0) with radii 3 it is 25/9,
    // so the radii grow by 5/3 to 5 and the centre falls on the chord's midpoint.
    double lambda = f.x1 * f.x1 / (f.rx * f.rx) + f.y1 * f.y1 / (f.ry * f.ry);
    if (lambda > 1) {
        f.rx *= std::sqrt(lambda);
        f.ry *= std::sqrt(lambda);
        f.cx = f.cy = 0;
        return f;
    }
    double rx2 = f.rx * f.rx, ry2 = f.ry * f.ry;
    double numerator = rx2 * ry2 - rx2 * f.y1 * f.y1 - ry2 * f.x1 * f.x1;
    // Rounding can make the numerator slightly negative when the ellipse only just fits, hence the
    // floor at 0. From (0, 0) to (8, 0) with radii 5, x1 is −4, s is √(225/400) = 0.75 and the
    // centre is (0, 3), or (0, −3) when negated.
    double s = std::sqrt(std::max(0.0, numerator / (rx2 * f.y1 * f.y1 + ry2 * f.x1 * f.x1)));
    if (negate) s = -s;
    f.cx = s * f.rx * f.y1 / f.ry;
    f.cy = -s * f.ry * f.x1 / f.rx;
    return f;
}

// Adds the arc of a frame around the (rotated-frame) centre c, in the sweep's direction.
void FrameArc(QVGPath& p, const ArcFrame& f, double cx, double cy, bool positive, float phi) {
    // Dividing by the radii maps the ellipse to a unit circle, so the angles of these vectors are
    // the ellipse's own parameter angles, as ArcPieces expects.
    double ux = (f.x1 - cx) / f.rx, uy = (f.y1 - cy) / f.ry;
    double vx = (-f.x1 - cx) / f.rx, vy = (-f.y1 - cy) / f.ry;
    double theta = Angle(1, 0, ux, uy);
    double delta = std::fmod(Angle(ux, uy, vx, vy), 2 * std::numbers::pi);
    // Angle gives the shorter way round. Adding or taking a full turn forces the wanted direction:
    // −π/2 asked to go positive becomes 3π/2 and ends at the same point.
    if (positive && delta < 0) delta += 2 * std::numbers::pi;
    if (!positive && delta > 0) delta -= 2 * std::numbers::pi;
    // Undoes the frame: rotate back by the angle, then add the chord's midpoint.
    QVGPoint centre{static_cast<float>(f.cos_r * cx - f.sin_r * cy + f.mx),
                    static_cast<float>(f.sin_r * cx + f.cos_r * cy + f.my)};
    ArcPieces(p, centre, {static_cast<float>(f.rx), static_cast<float>(f.ry)},
              static_cast<float>(theta), static_cast<float>(delta), phi, LeadIn::kNone);
}

void EllipticArc(QVGPath& p, QVGSize radii, float rotation, bool large_arc, bool sweep,
                 QVGPoint end) {
    // A flat ellipse is drawn as a straight line, which also keeps the divisions in MakeArcFrame
    // away from 0.
    if (radii.width == 0 || radii.height == 0) {
        Line(p, end);
        return;
    }
    QVGPoint from = Current(p);
    // With equal ends there is no chord to fix an ellipse. The return comes before EnsureContour,
    // so not even a move is added.
    if (Same(from, end)) return;
    float phi = QVGDegreesToRadians(rotation);
    // Equal flags select the negated centre, differing flags the other; the sweep flag then
    // decides the direction in FrameArc.
    ArcFrame f = MakeArcFrame(from, end, radii, phi, large_arc == sweep);
    EnsureContour(p);
    FrameArc(p, f, f.cx, f.cy, sweep, phi);
}

void SmoothEllipticArc(QVGPath& p, QVGSize radii, float rotation, QVGPoint end) {
    if (radii.width == 0 || radii.height == 0) {
        Line(p, end);
        return;
    }
    QVGPoint from = Current(p);
    if (Same(from, end)) return;
    float phi = QVGDegreesToRadians(rotation);
    // Nothing is negated here: the two possible centres are c and −c in this frame, and the code
    // below chooses between them.
    ArcFrame f = MakeArcFrame(from, end, radii, phi, false);
    double cx = f.cx, cy = f.cy;
    bool positive = true;
    size_t count = p.points.size();
    // Without an earlier, different point there is no incoming direction, so the first centre and
    // the positive direction stay. After a curve the second last point is its last control point,
    // and the difference is the curve's end tangent.
    if (count >= 2 && !Same(p.points[count - 2], from)) {
        double dx = double{from.x} - p.points[count - 2].x;
        double dy = double{from.y} - p.points[count - 2].y;
        // Turned into the frame of the ellipse, because the tangents it is compared with are
        // expressed there.
        double d_x = f.cos_r * dx + f.sin_r * dy, d_y = -f.sin_r * dx + f.cos_r * dy;
        // The candidate whose start tangent is closer to the incoming direction, either way.
        auto turn = [&](double ccx, double ccy) {
            double nx = (f.x1 - ccx) / f.rx, ny = (f.y1 - ccy) / f.ry;
            // The vector compared is the tangent for travel at decreasing angle, so a small result
            // means the incoming direction fits a negative sweep and one near π a positive sweep.
            return std::fabs(Angle(d_x, d_y, ny * f.rx, -nx * f.ry));
        };
        double a1 = turn(f.cx, f.cy), a2 = turn(-f.cx, -f.cy);
        double a = a1;
        // Closeness is measured to the tangent line, whichever way it is travelled: 170° counts as
        // 10° off. The way itself is settled after the centre is chosen.
        if (std::min(a2, std::numbers::pi - a2) < std::min(a1, std::numbers::pi - a1)) {
            cx = -f.cx;
            cy = -f.cy;
            a = a2;
        }
        positive = a > std::numbers::pi / 2;
    }
    EnsureContour(p);
    FrameArc(p, f, cx, cy, positive, phi);
}

// `other` must not be p itself, since inserting a vector's own range into it is undefined. Running
// out of memory can leave p partly extended, and the callers then discard it or mark it invalid.
void Append(QVGPath& p, const QVGPath& other) {
    size_t base = p.points.size();
    p.verbs.insert(p.verbs.end(), other.verbs.begin(), other.verbs.end());
    p.points.insert(p.points.end(), other.points.begin(), other.points.end());
    p.weights.insert(p.weights.end(), other.weights.begin(), other.weights.end());
    // The appended contour's start moves with its points: with 4 points already here and a start
    // of 2 in the other path, it becomes 6. If the other path has no move, the old start still
    // holds.
    if (std::find(other.verbs.begin(), other.verbs.end(), Verb::kMove) != other.verbs.end())
        p.contour_start = base + other.contour_start;
}

// Writes the result only on success; the new path is mutable and carries one reference.
bool NewPath(QVGPathRef& r_path) {
    QVGPath* path = new (std::nothrow) QVGPath();
    if (path == nullptr) return false;
    r_path = path;
    return true;
}

// A new path with the same geometry, or none.
QVGPathRef Duplicate(const QVGPath& source, bool is_mutable) {
    QVGPathRef copy = nullptr;
    if (!NewPath(copy)) return nullptr;
    try {
        Append(*copy, source);
        copy->fill_rule = source.fill_rule;
    } catch (const std::bad_alloc&) {
        delete copy;
        return nullptr;
    }
    copy->is_mutable = is_mutable;
    return copy;
}

// The instruction an iteration reports for a verb; a conic has none of its own.
QVGPathInstruction InstructionOf(Verb verb) {
    switch (verb) {
        case Verb::kMove:
            return kQVGPathInstructionMoveTo;
        case Verb::kLine:
            return kQVGPathInstructionLineTo;
        case Verb::kQuadratic:
            return kQVGPathInstructionQuadraticTo;
        case Verb::kCubic:
            return kQVGPathInstructionCubicTo;
        case Verb::kClose:
            return kQVGPathInstructionCloseSubpath;
        default:
            return kQVGPathInstructionEnd;
    }
}

// How many stored points belong to a verb. A conic counts 2 here although it is handed out as a
// cubic of 3.
size_t PointCount(Verb verb) {
    switch (verb) {
        case Verb::kMove:
        case Verb::kLine:
            return 1;
        case Verb::kQuadratic:
        case Verb::kConic:
            return 2;
        case Verb::kCubic:
            return 3;
        default:
            return 0;
    }
}

// State of one subpath copy while the path is walked. `counter` is the index of the current
// contour and starts at −1, so the first move makes it 0. `done` tells a stop after the last
// wanted contour from a failure, as both end the walk with false.
struct SubpathCopy {
    QVGPathRef target;
    int64_t counter;
    int64_t first;
    int64_t last;
    bool done;
};

bool ReplaySubpath(void* context, QVGPathInstruction instruction, const QVGPoint* points,
                   uint32_t) {
    SubpathCopy& copy = *static_cast<SubpathCopy*>(context);
    // The counter goes up on moves alone, since the second half runs only for them. With first and
    // last both 1 and three contours, contour 0 is skipped, 1 is copied, and the third move makes
    // the counter 2 and ends the walk.
    if (instruction == kQVGPathInstructionMoveTo && ++copy.counter > copy.last) {
        copy.done = true;
        return false;
    }
    if (copy.counter < copy.first || instruction == kQVGPathInstructionEnd) return true;
    switch (instruction) {
        case kQVGPathInstructionMoveTo:
            QVGPathMoveTo(copy.target, points[0]);
            break;
        case kQVGPathInstructionLineTo:
            QVGPathLineTo(copy.target, points[0]);
            break;
        case kQVGPathInstructionQuadraticTo:
            QVGPathQuadraticTo(copy.target, points[0], points[1]);
            break;
        case kQVGPathInstructionCubicTo:
            QVGPathCubicTo(copy.target, points[0], points[1], points[2]);
            break;
        case kQVGPathInstructionCloseSubpath:
            QVGPathCloseSubpath(copy.target);
            break;
    }
    // A target that became invalid, for example for lack of memory, stops the walk with `done`
    // still false, so the copy is reported as failed.
    return QVGPathIsValid(copy.target);
}

}  // namespace

void QVGPathSetFillRule(QVGPathRef path, QVGFillRule rule) {
    // A rule other than nonzero is stored as even-odd, so the field holds one of the two.
    if (path != nullptr) path->fill_rule = rule == kQVGFillRuleNonZero ? rule : kQVGFillRuleEvenOdd;
}

QVGFillRule QVGPathGetFillRule(QVGPathRef path) {
    return path == nullptr ? kQVGFillRuleNonZero : path->fill_rule;
}

// The points handed to the callback are valid only during the call: they lie in the path's own
// storage or in a local array. The callback must not add to the path, as that could move the
// storage being walked.
bool QVGPathIterateAsCubics(QVGPathRef path, QVGPathIterateCallback callback, void* context) {
    if (!QVGPathIsValid(path) || callback == nullptr) return false;
    const QVGPoint* pts = path->points.data();
    const float* weight = path->weights.data();
    // The end of the previous segment, which a conic needs as its start. It is not reset at a
    // close, which is harmless because the next verb after a close is a move.
    QVGPoint last{0, 0};
    for (Verb verb : path->verbs) {
        QVGPathInstruction instruction = InstructionOf(verb);
        QVGPoint cubic[3];
        const QVGPoint* given = pts;
        uint32_t count = static_cast<uint32_t>(PointCount(verb));
        if (verb == Verb::kConic) {
            // The cubic that matches an elliptic conic's end tangents and midpoint.
            float k = 4 * *weight / (3 * (1 + *weight));
            ++weight;
            // Both handles go the fraction k from an end towards the control point. The quarter
            // weight 0.7071 gives k = 2.828 / 5.121, about 0.5523, the same handle length
            // ArcPieces uses for a quarter turn.
            cubic[0] = {last.x + k * (pts[0].x - last.x), last.y + k * (pts[0].y - last.y)};
            cubic[1] = {pts[1].x + k * (pts[0].x - pts[1].x), pts[1].y + k * (pts[0].y - pts[1].y)};
            cubic[2] = pts[1];
            instruction = kQVGPathInstructionCubicTo;
            given = cubic;
        }
        uint32_t given_count = verb == Verb::kConic ? 3 : count;
        if (!callback(context, instruction, given_count == 0 ? nullptr : given, given_count))
            return false;
        // Uses the stored count and not the count handed out: a conic takes 2 points from the
        // array even though 3 were passed on.
        if (count > 0) last = pts[count - 1];
        pts += count;
    }
    // The end is reported only after each verb was accepted, and the callback's answer to it
    // becomes the result.
    return callback(context, kQVGPathInstructionEnd, nullptr, 0);
}

namespace {

bool AddToRaster(void* context, QVGPathInstruction instruction, const QVGPoint* p, uint32_t) {
    cairo_t* cr = static_cast<cairo_t*>(context);
    double x, y;
    switch (instruction) {
        case kQVGPathInstructionMoveTo:
            cairo_move_to(cr, p[0].x, p[0].y);
            break;
        case kQVGPathInstructionLineTo:
            cairo_line_to(cr, p[0].x, p[0].y);
            break;
        case kQVGPathInstructionQuadraticTo:
            cairo_get_current_point(cr, &x, &y);
            // Cairo has no quadratic curve, so it is raised to the equal cubic: each handle lies
            // two thirds of the way from an end to the single control point. The start comes from
            // cairo, as the callback is not given it.
            cairo_curve_to(cr, x + 2.0 / 3 * (p[0].x - x), y + 2.0 / 3 * (p[0].y - y),
                           p[1].x + 2.0 / 3 * (p[0].x - p[1].x),
                           p[1].y + 2.0 / 3 * (p[0].y - p[1].y), p[1].x, p[1].y);
            break;
        case kQVGPathInstructionCubicTo:
            cairo_curve_to(cr, p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y);
            break;
        case kQVGPathInstructionCloseSubpath:
            cairo_close_path(cr);
            break;
    }
    // The walk is never stopped from here; the end instruction matches no case and does nothing.
    return true;
}

}  // namespace

void QVGPathAddToRaster(QVGPathRef path, cairo_t* cr) {
    // Clears what an earlier drawing left, so an invalid path leaves cairo with an empty path and
    // not with the previous one.
    cairo_new_path(cr);
    (void)QVGPathIterateAsCubics(path, AddToRaster, cr);  // an invalid path adds nothing
}

extern "C" {

bool QVGPathCreateMutable(QVGPathRef& r_path) {
    r_path = nullptr;
    return NewPath(r_path);
}

void QVGPathRelease(QVGPathRef path) {
    // A plain decrement without atomics, so references to one path must not be changed from
    // several threads at once.
    if (path != nullptr && --path->references == 0) delete path;
}

bool QVGPathIsValid(QVGPathRef path) {
    return path != nullptr && path->valid;
}

bool QVGPathIsEmpty(QVGPathRef path) {
    // A missing path is not reported as empty; the answer is false for it.
    return path != nullptr && path->points.empty();
}

// Compares how the paths were built and not the shape they cover: the same rectangle begun at
// another corner is unequal. Mutability is ignored.
bool QVGPathIsEqualTo(QVGPathRef path, QVGPathRef other) {
    if (path == nullptr || other == nullptr) return false;
    return path->fill_rule == other->fill_rule && path->verbs == other->verbs &&
           path->weights == other->weights &&
           std::equal(path->points.begin(), path->points.end(), other->points.begin(),
                      other->points.end(), Same);
}

void QVGPathCopy(QVGPathRef path, QVGPathRef& r_copy) {
    r_copy = nullptr;
    if (!QVGPathIsValid(path)) return;
    // An immutable path can be shared, so the copy is the same object with one more reference, to
    // be released like any other.
    if (!path->is_mutable) {
        ++path->references;
        r_copy = path;
        return;
    }
    // A mutable source needs its own arrays, or later changes to it would show in the copy. This
    // gives null when memory runs out.
    r_copy = Duplicate(*path, false);
}

void QVGPathMutableCopy(QVGPathRef path, QVGPathRef& r_copy) {
    r_copy = QVGPathIsValid(path) ? Duplicate(*path, true) : nullptr;
}

bool QVGPathCopySubpaths(QVGPathRef path, uint32_t first, uint32_t last, QVGPathRef& r_copy) {
    if (!QVGPathIsValid(path)) return false;
    QVGPathRef target = nullptr;
    if (!QVGPathCreateMutable(target)) return false;
    // The bounds are widened to 64 bits so that the counter can start at −1 and still be compared
    // with the largest unsigned index.
    SubpathCopy copy{target, -1, first, last, false};
    // A conic met before the walk has passed `last` ends it with `done` false, so the copy fails
    // and r_copy is left untouched. A range beyond the last contour gives an empty path and
    // succeeds.
    if (!QVGPathIterate(path, ReplaySubpath, &copy) && !copy.done) {
        QVGPathRelease(target);
        return false;
    }
    r_copy = target;
    return true;
}

void QVGPathAddRectangle(QVGPathRef path, QVGRectangle r) {
    // The rectangle is not put in order first: a negative width or height runs the corners the
    // other way round, which matters for nonzero winding.
    Change(path, [&](QVGPath& p) { Rectangle(p, r.x, r.y, r.x + r.width, r.y + r.height); });
}

void QVGPathAddRoundedRectangle(QVGPathRef path, QVGRectangle r, QVGSize radii) {
    Change(path, [&](QVGPath& p) {
        // Negative sizes are put in order first, because the corner steps below need left ≤ right
        // and top ≤ bottom.
        float left = std::min(r.x, r.x + r.width), right = std::max(r.x, r.x + r.width);
        float top = std::min(r.y, r.y + r.height), bottom = std::max(r.y, r.y + r.height);
        float width = right - left, height = bottom - top;
        float rx = std::isfinite(radii.width) ? radii.width : 0;
        float ry = std::isfinite(radii.height) ? radii.height : 0;
        // Radii too large for the sides shrink together.
        if (rx > 0 && ry > 0 && (width < rx + rx || height < ry + ry)) {
            // One factor for both radii keeps the corner's proportions. A 100 × 20 rectangle with
            // radii 15 gives min(100/30, 20/30) = 2/3, so both become 10.
            float scale = std::min(width / (rx + rx), height / (ry + ry));
            rx *= scale;
            ry *= scale;
        }
        // Written as a negated test so that a radius of 0, a negative one or a NaN all lead to
        // plain corners.
        if (!(rx > 0 && ry > 0) || width == 0 || height == 0) {
            Rectangle(p, left, top, right, bottom);
            return;
        }
        // When the corners use up both sides no straight parts are left, as for 40 × 20 with radii
        // 20 and 10, and four conics do without zero-length lines.
        if (rx >= width / 2 && ry >= height / 2) {
            Oval(p, left, top, right, bottom);
            return;
        }
        // Clockwise from the lower end of the left side, each corner a quarter conic.
        Move(p, {left, bottom - ry});
        Line(p, {left, top + ry});
        Conic(p, {left, top}, {left + rx, top}, kQuarterWeight);
        Line(p, {right - rx, top});
        Conic(p, {right, top}, {right, top + ry}, kQuarterWeight);
        Line(p, {right, bottom - ry});
        Conic(p, {right, bottom}, {right - rx, bottom}, kQuarterWeight);
        Line(p, {left + rx, bottom});
        Conic(p, {left, bottom}, {left, bottom - ry}, kQuarterWeight);
        Close(p);
    });
}

void QVGPathAddEllipse(QVGPathRef path, QVGPoint centre, QVGSize radii, float rotation) {
    Change(path, [&](QVGPath& p) {
        // Without rotation the ellipse is made of exact conics, otherwise of cubics that
        // approximate it. QVGPathIterate therefore stops at the first kind and walks the second.
        if (rotation == 0) {
            Oval(p, centre.x - radii.width, centre.y - radii.height, centre.x + radii.width,
                 centre.y + radii.height);
            return;
        }
        ArcPieces(p, centre, radii, 0, kTwoPi, QVGDegreesToRadians(rotation), LeadIn::kMove);
        Close(p);
    });
}

void QVGPathAddArc(QVGPathRef path, QVGPoint centre, QVGSize radii, float rotation, float start,
                   float end) {
    Change(path, [&](QVGPath& p) {
        float theta = QVGDegreesToRadians(start);
        float sweep = OneTurnAtMost(QVGDegreesToRadians(end - start));
        if (rotation != 0) {
            ArcPieces(p, centre, radii, theta, sweep, QVGDegreesToRadians(rotation), LeadIn::kMove);
            return;
        }
        // ConicArc would still add its lead-in move for an empty sweep, so returning here keeps
        // the path unchanged.
        if (sweep == 0 || radii.width == 0 || radii.height == 0) return;
        // The start is reduced in degrees and in double, before π brings in rounding: 450° becomes
        // exactly 90°, and the arc starts on the quadrant point.
        ConicArc(p, centre, radii, std::fmod(double{start}, 360.0) * std::numbers::pi / 180,
                 double{sweep}, LeadIn::kMove);
        // A longer sweep was limited to exactly kTwoPi, so this comparison catches it.
        if (std::fabs(sweep) >= kTwoPi) Close(p);
    });
}

void QVGPathAddSector(QVGPathRef path, QVGPoint centre, QVGSize radii, float rotation, float start,
                      float end) {
    Change(path, [&](QVGPath& p) {
        float theta = QVGDegreesToRadians(start);
        float sweep = OneTurnAtMost(QVGDegreesToRadians(end - start));
        // The contour starts at the centre, a line leads out to the arc's start, and the final
        // close draws the line back.
        Move(p, centre);
        if (rotation != 0)
            ArcPieces(p, centre, radii, theta, sweep, QVGDegreesToRadians(rotation), LeadIn::kLine);
        else
            ConicArc(p, centre, radii, std::fmod(double{start}, 360.0) * std::numbers::pi / 180,
                     double{sweep}, LeadIn::kLine);
        Close(p);
    });
}

void QVGPathAddLine(QVGPathRef path, QVGPoint from, QVGPoint to) {
    Change(path, [&](QVGPath& p) {
        Move(p, from);
        Line(p, to);
    });
}

void QVGPathAddPolygon(QVGPathRef path, const QVGPoint* points, uint32_t count) {
    Change(path, [&](QVGPath& p) {
        if (count == 0 || points == nullptr) return;
        // Room for one move, count − 1 lines and one close, which is count + 1 verbs, so the loop
        // does not reallocate. A single point gives a move and a close.
        p.verbs.reserve(p.verbs.size() + count + 1);
        p.points.reserve(p.points.size() + count);
        Move(p, points[0]);
        for (uint32_t i = 1; i < count; ++i)
            Line(p, points[i]);
        Close(p);
    });
}

void QVGPathAddPolyline(QVGPathRef path, const QVGPoint* points, uint32_t count) {
    Change(path, [&](QVGPath& p) {
        if (count == 0 || points == nullptr) return;
        // One verb fewer than a polygon needs, as the line stays open.
        p.verbs.reserve(p.verbs.size() + count);
        p.points.reserve(p.points.size() + count);
        Move(p, points[0]);
        for (uint32_t i = 1; i < count; ++i)
            Line(p, points[i]);
    });
}

void QVGPathAddPath(QVGPathRef path, QVGPathRef other) {
    // Adding a missing or invalid path spoils the target, so the bad data is not silently dropped.
    if (QVGPathIsValid(path) && !QVGPathIsValid(other)) {
        path->valid = false;
        return;
    }
    Change(path, [&](QVGPath& p) {
        if (&p == other) {
            // A path added to itself is copied first, because Append inserts from arrays it is
            // growing.
            QVGPath copy = p;
            Append(p, copy);
        } else {
            Append(p, *other);
        }
    });
}

void QVGPathMoveTo(QVGPathRef path, QVGPoint point) {
    Change(path, [&](QVGPath& p) { Move(p, point); });
}

void QVGPathLineTo(QVGPathRef path, QVGPoint point) {
    Change(path, [&](QVGPath& p) { Line(p, point); });
}

void QVGPathQuadraticTo(QVGPathRef path, QVGPoint control, QVGPoint end) {
    Change(path, [&](QVGPath& p) { Quadratic(p, control, end); });
}

void QVGPathCubicTo(QVGPathRef path, QVGPoint control_1, QVGPoint control_2, QVGPoint end) {
    Change(path, [&](QVGPath& p) { Cubic(p, control_1, control_2, end); });
}

void QVGPathEllipticArcTo(QVGPathRef path, QVGSize radii, float rotation, bool large_arc,
                          bool sweep, QVGPoint end) {
    Change(path, [&](QVGPath& p) { EllipticArc(p, radii, rotation, large_arc, sweep, end); });
}

void QVGPathSmoothEllipticArcTo(QVGPathRef path, QVGSize radii, float rotation, QVGPoint end) {
    Change(path, [&](QVGPath& p) { SmoothEllipticArc(p, radii, rotation, end); });
}

void QVGPathArcTo(QVGPathRef path, QVGPoint tangent, QVGPoint end, float radius) {
    // Unlike the other operations, an immutable path is left valid.
    if (!QVGPathIsValid(path) || !path->is_mutable) return;
    Change(path, [&](QVGPath& p) {
        QVGPoint from = Current(p);
        QVGPoint dp = Subtract(from, tangent), de = Subtract(end, tangent);
        double alpha = Angle(dp.x, dp.y, de.x, de.y);
        // The distance from the corner to where a circle of this radius touches both legs. From
        // (0, 0) with corner (10, 0), end (10, 10) and radius 4, alpha is −π/2 and m is 4, so the
        // arc runs from (6, 0) to (10, 4).
        double m = std::fabs(radius / std::tan(alpha / 2));
        double dp_length = std::hypot(dp.x, dp.y), de_length = std::hypot(de.x, de.y);
        QVGPoint a = from, b = end;
        // A leg no longer than m has no touching point on it, so its own end is used instead.
        if (dp_length > m)
            a = Add(tangent, {static_cast<float>(dp.x * m / dp_length),
                              static_cast<float>(dp.y * m / dp_length)});
        if (de_length > m)
            b = Add(tangent, {static_cast<float>(de.x * m / de_length),
                              static_cast<float>(de.y * m / de_length)});
        Line(p, a);
        // The sign of the corner's angle tells which way the path turns, and the arc must bend the
        // same way; it is the shorter arc, hence no large-arc flag.
        EllipticArc(p, {radius, radius}, 0, false, alpha < 0, b);
        Line(p, end);
    });
}

void QVGPathCloseSubpath(QVGPathRef path) {
    Change(path, [&](QVGPath& p) { Close(p); });
}

bool QVGPathGetBounds(QVGPathRef path, QVGRectangle& r_bounds) {
    if (!QVGPathIsValid(path)) return false;
    if (path->points.empty()) {
        r_bounds = {0, 0, 0, 0};
        return true;
    }
    // Starting from the first point and not from 0 keeps the origin out of the box. Control points
    // are included, so the box can be larger than the curve itself.
    float left = path->points[0].x, right = left, top = path->points[0].y, bottom = top;
    for (const QVGPoint& point : path->points) {
        left = std::min(left, point.x);
        right = std::max(right, point.x);
        top = std::min(top, point.y);
        bottom = std::max(bottom, point.y);
    }
    r_bounds = {left, top, right - left, bottom - top};
    return true;
}

// Control points are moved like the others and weights stay as they are, since an affine map
// carries a conic to one with the same weights. An immutable path is refused but stays valid.
bool QVGPathTransform(QVGPathRef path, QVGAffineTransform transform) {
    if (!QVGPathIsValid(path) || !path->is_mutable) return false;
    for (QVGPoint& point : path->points)
        point = QVGPointApplyAffineTransform(point, transform);
    return true;
}

bool QVGPathIterate(QVGPathRef path, QVGPathIterateCallback callback, void* context) {
    if (!QVGPathIsValid(path) || callback == nullptr) return false;
    const QVGPoint* points = path->points.data();
    for (Verb verb : path->verbs) {
        // The walk stops at a conic: it has no instruction of its own.
        if (verb == Verb::kConic) return false;
        QVGPathInstruction instruction = InstructionOf(verb);
        uint32_t count = static_cast<uint32_t>(PointCount(verb));
        // The callback gets a pointer straight into the path's storage, or null for a close, and
        // must not add to the path while the walk runs.
        if (!callback(context, instruction, count == 0 ? nullptr : points, count)) return false;
        points += count;
    }
    return callback(context, kQVGPathInstructionEnd, nullptr, 0);
}

}  // extern "C"
