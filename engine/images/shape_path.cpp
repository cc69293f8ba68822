/*
 * Turns points, lines, rectangles and arcs into finished paths, each a single heap block. A shape
 * builder reserves a block for its worst-case counts of commands and points, appends through a
 * Writer, which checks no bounds, and sets the end mark last. Lists of points and segments get a
 * new block per call, while shapes of bounded size reuse a block kept in a static Scratch as long
 * as no caller still holds it. Curved shapes are computed in half pixels and multiplied by 128 to
 * reach 1/256 pixel. The statics and the plain reference counts have no locking.
 */
#include "engine/images/shape_path.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Larger paths than this are refused rather than risk the size arithmetic.
constexpr uint32_t kMaxCapacity = 1u << 26;

// The cubic handle of a quarter circle, as a fraction of 65536.
constexpr int64_t kQuarterHandle = 36195;

constexpr double kPi = 3.14159265358979323846;

// Rounds up to a multiple of four with at least one byte to spare: 3 commands take 4 bytes, 4 take
// 8. The spare byte holds the end mark, so callers leave it out of their capacity, and the
// rounding keeps the coordinates that follow aligned for int32_t.
uint32_t CommandBytes(uint32_t commands) {
    return (commands + 4) & ~3u;
}

// Appends commands and pairs to a path made with room for them.
struct Writer {
    QVPath* path;
    uint32_t command = 0;
    uint32_t point = 0;

    void Command(uint8_t code) { path->commands[command++] = code; }
    void Point(int32_t x, int32_t y) {
        path->coordinates[2 * point] = x;
        path->coordinates[2 * point + 1] = y;
        point += 1;
    }
    void Move(int32_t x, int32_t y) {
        Command(kQVPathMoveTo);
        Point(x, y);
    }
    void Line(int32_t x, int32_t y) {
        Command(kQVPathLineTo);
        Point(x, y);
    }
    void Cubic(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x, int32_t y) {
        Command(kQVPathCubicTo);
        Point(x1, y1);
        Point(x2, y2);
        Point(x, y);
    }
    // Does not advance the command index, since the end mark lies in the spare byte and not in the
    // counted capacity.
    void End() { path->commands[command] = kQVPathEnd; }
};

// One builder's path, reused while only the builder holds it.
struct Scratch {
    QVPath* path = nullptr;
    ~Scratch() { QVPathRelease(path); }
};

// Hands out the builder's block with one reference for the caller on top of the scratch's own. A
// count of 2 or more means that an earlier caller still holds the path, so the scratch gives up
// its share and makes a new block instead of overwriting that caller's shape. A reused block is
// not measured again: a scratch must be asked for the same capacities on every call.
bool TakeScratch(Scratch& scratch, uint32_t commands, uint32_t points, QVPath*& r_path) {
    if (scratch.path == nullptr || scratch.path->references >= 2) {
        QVPathRelease(scratch.path);
        scratch.path = nullptr;
        if (!QVPathCreateStorage(commands, points, scratch.path)) return false;
    }
    scratch.path->references += 1;
    r_path = scratch.path;
    return true;
}

// Pixel to 24.8 fixed point: 10 becomes 2560, or 2688 when centred.
int32_t Fixed(int32_t pixel, bool centre) {
    return pixel * 256 + (centre ? 128 : 0);
}

// Exact at the quarter turns, where a rounding error would move a truncated coordinate.
double CosDegrees(double degrees) {
    double turns = degrees / 90.0;
    if (turns == std::floor(turns)) {
        static const double kValues[4] = {1, 0, -1, 0};
        // The double modulo brings negative turns into 0 to 3: -90 degrees is turn -1, which picks
        // entry 3, a cosine of 0.
        return kValues[((int64_t(turns) % 4) + 4) % 4];
    }
    return std::cos(degrees * kPi / 180.0);
}

double SinDegrees(double degrees) {
    return CosDegrees(degrees - 90.0);
}

// Drops the fraction toward zero before scaling, so the results lie on half pixels: 21.7 becomes
// 21 * 128 = 2688, which is pixel 10.5.
int32_t HalfPixels(double value) {
    return int32_t(value) * 128;
}

// One piece of an ellipse of at most a quarter turn, in half-pixel units.
void AppendArcPiece(Writer& writer, double cx, double cy, double rx, double ry, double a0,
                    double a1, bool first) {
    // Handle lengths of the cubic. A full quarter uses the integer fraction and truncates, so a
    // radius of 20 gives 11, the same arithmetic as the rounded rectangle's corners; a shorter
    // piece uses the usual 4/3 * tan(angle / 4).
    double hx, hy;
    if (a1 - a0 == 90.0) {
        hx = double(int64_t(rx) * kQuarterHandle / 65536);
        hy = double(int64_t(ry) * kQuarterHandle / 65536);
    } else {
        double k = 4.0 / 3.0 * std::tan((a1 - a0) * kPi / 180.0 / 4.0);
        hx = rx * k;
        hy = ry * k;
    }
    // The sine is subtracted because y grows downwards while angles run counter-clockwise. The
    // handles below follow the tangent, forwards from the start point and backwards from the end
    // point.
    double x0 = cx + rx * CosDegrees(a0), y0 = cy - ry * SinDegrees(a0);
    double x1 = cx + rx * CosDegrees(a1), y1 = cy - ry * SinDegrees(a1);
    // Only the first piece moves; a later one continues from the current point, which is the end
    // of the piece before it.
    if (first) writer.Move(HalfPixels(x0), HalfPixels(y0));
    writer.Cubic(HalfPixels(x0 - hx * SinDegrees(a0)), HalfPixels(y0 - hy * CosDegrees(a0)),
                 HalfPixels(x1 + hx * SinDegrees(a1)), HalfPixels(y1 + hy * CosDegrees(a1)),
                 HalfPixels(x1), HalfPixels(y1));
}

// The pieces of an arc cut at the quarter turns.
void AppendArc(Writer& writer, const QVRectangle& rectangle, int32_t start, uint32_t angle,
               bool centre) {
    int32_t c = centre ? 1 : 0;
    // In half pixels the centre is 2 * x + width and the radius is the width itself: x 10 and
    // width 20 give centre 40 and radius 20, that is pixel 20 and 10 pixels. Centring shortens
    // each radius by one half pixel.
    double cx = 2.0 * rectangle.x + rectangle.width;
    double cy = 2.0 * rectangle.y + rectangle.height;
    double rx = double(int32_t(rectangle.width) - c);
    double ry = double(int32_t(rectangle.height) - c);
    int32_t from = ((start % 360) + 360) % 360;
    int32_t remaining = angle > 360 ? 360 : int32_t(angle);
    bool first = true;
    while (remaining > 0) {
        // Runs to the next quarter turn at most. Start 30 with angle 100 gives pieces of 60 and 40
        // degrees. A full turn from 45 gives 45, 90, 90, 90 and 45, and these five pieces are the
        // most there can be; the capacities of the arc and pie builders depend on that.
        int32_t piece = 90 - from % 90;
        if (piece > remaining) piece = remaining;
        AppendArcPiece(writer, cx, cy, rx, ry, from, from + piece, first);
        first = false;
        from += piece;
        remaining -= piece;
    }
}

bool IsEmpty(const QVRectangle& rectangle) {
    return rectangle.width == 0 || rectangle.height == 0;
}

// Shared by polyline and polygon: one command per point, and one more for the close. No points, or
// a null list, give the empty path and not a failure; r_path is set only once the path is
// complete.
bool CreatePoints(const QVPoint* points, uint32_t count, bool centre, bool closed,
                  QVPath*& r_path) {
    if (count == 0 || points == nullptr) return QVPathCreateEmpty(r_path);
    QVPath* path;
    if (!QVPathCreateStorage(count + (closed ? 1 : 0), count, path)) return false;
    Writer writer{path};
    for (uint32_t i = 0; i < count; ++i) {
        if (i == 0)
            writer.Move(Fixed(points[i].x, centre), Fixed(points[i].y, centre));
        else
            writer.Line(Fixed(points[i].x, centre), Fixed(points[i].y, centre));
    }
    if (closed) writer.Command(kQVPathClose);
    writer.End();
    r_path = path;
    return true;
}

}  // namespace

// Walks to the end mark, so the path must have one. The end mark counts as a command and a close
// uses no point: a rectangle path gives 6 commands and 4 points.
void QVPath::GetLengths(uint32_t& r_commands, uint32_t& r_points) const {
    uint32_t command = 0, points = 0;
    for (;; ++command) {
        uint8_t code = commands[command];
        if (code == kQVPathEnd) break;
        if (code == kQVPathMoveTo || code == kQVPathLineTo) points += 1;
        if (code == kQVPathCubicTo) points += 3;
        if (code == kQVPathQuadraticTo) points += 2;
    }
    r_commands = command + 1;
    r_points = points;
}

QVPath* QVPathRetain(QVPath* path) {
    if (path != nullptr) path->references += 1;
    return path;
}

void QVPathRelease(QVPath* path) {
    if (path == nullptr) return;
    // One free is enough, as both lists lie in the same block as the header.
    if (--path->references == 0) std::free(path);
}

bool QVPathCreateStorage(uint32_t command_capacity, uint32_t point_capacity, QVPath*& r_path) {
    if (command_capacity > kMaxCapacity || point_capacity > kMaxCapacity) return false;
    size_t command_bytes = CommandBytes(command_capacity);
    size_t size = sizeof(QVPath) + command_bytes + size_t(point_capacity) * 2 * sizeof(int32_t);
    auto path = static_cast<QVPath*>(std::malloc(size));
    if (path == nullptr) return false;
    auto bytes = reinterpret_cast<uint8_t*>(path + 1);
    path->references = 1;
    path->commands = bytes;
    path->coordinates = reinterpret_cast<int32_t*>(bytes + command_bytes);
    // A new path is already a valid empty one, before any builder writes to it.
    path->commands[0] = kQVPathEnd;
    r_path = path;
    return true;
}

bool QVPathCreateFromLists(const uint8_t* commands, uint32_t command_count,
                           const int32_t* coordinates, uint32_t pair_count, QVPath*& r_path) {
    QVPath* path;
    if (!QVPathCreateStorage(command_count, pair_count, path)) return false;
    // Zero counts skip the copy, so a list may be null when its count is 0.
    if (command_count > 0) std::memcpy(path->commands, commands, command_count);
    path->commands[command_count] = kQVPathEnd;
    if (pair_count > 0)
        std::memcpy(path->coordinates, coordinates, size_t(pair_count) * 2 * sizeof(int32_t));
    r_path = path;
    return true;
}

bool QVPathCreateEmpty(QVPath*& r_path) {
    // The static keeps a reference of its own, so callers' releases do not free the block. All
    // callers share it, and nobody may write commands into it.
    static Scratch s_empty;
    if (s_empty.path == nullptr && !QVPathCreateStorage(0, 0, s_empty.path)) return false;
    r_path = QVPathRetain(s_empty.path);
    return true;
}

bool QVPathCreateLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, bool centre,
                      QVPath*& r_path) {
    static Scratch s_line;
    QVPath* path;
    if (!TakeScratch(s_line, 2, 2, path)) return false;
    Writer writer{path};
    writer.Move(Fixed(x1, centre), Fixed(y1, centre));
    writer.Line(Fixed(x2, centre), Fixed(y2, centre));
    writer.End();
    r_path = path;
    return true;
}

bool QVPathCreatePolyline(const QVPoint* points, uint32_t count, bool centre, QVPath*& r_path) {
    return CreatePoints(points, count, centre, false, r_path);
}

bool QVPathCreatePolygon(const QVPoint* points, uint32_t count, bool centre, QVPath*& r_path) {
    return CreatePoints(points, count, centre, true, r_path);
}

bool QVPathCreatePolygonWithBreaks(const QVPoint* points, uint32_t count, bool centre,
                                   QVPath*& r_path) {
    if (count == 0 || points == nullptr) return QVPathCreateEmpty(r_path);
    QVPath* path;
    // An upper bound: a break uses up a point of the list but writes nothing.
    if (!QVPathCreateStorage(count + 1, count, path)) return false;
    Writer writer{path};
    bool move = true;
    for (uint32_t i = 0; i < count; ++i) {
        // The break's y is ignored, and several breaks in a row act as one. If the list holds
        // nothing but breaks, no command is written and the close below is left out too.
        if (points[i].x == kQVPathBreakX) {
            move = true;
            continue;
        }
        if (move)
            writer.Move(Fixed(points[i].x, centre), Fixed(points[i].y, centre));
        else
            writer.Line(Fixed(points[i].x, centre), Fixed(points[i].y, centre));
        move = false;
    }
    if (writer.command > 0) writer.Command(kQVPathClose);
    writer.End();
    r_path = path;
    return true;
}

bool QVPathCreateSegments(const QVLineSegment* segments, uint32_t count, bool centre,
                          QVPath*& r_path) {
    if (count == 0 || segments == nullptr) return QVPathCreateEmpty(r_path);
    // Checked before doubling, so that 2 * count cannot wrap round to a small capacity.
    if (count > kMaxCapacity / 2) return false;
    QVPath* path;
    if (!QVPathCreateStorage(2 * count, 2 * count, path)) return false;
    Writer writer{path};
    for (uint32_t i = 0; i < count; ++i) {
        writer.Move(Fixed(segments[i].x1, centre), Fixed(segments[i].y1, centre));
        writer.Line(Fixed(segments[i].x2, centre), Fixed(segments[i].y2, centre));
    }
    writer.End();
    r_path = path;
    return true;
}

bool QVPathCreateDot(int16_t x, int16_t y, QVPath*& r_path) {
    static Scratch s_dot;
    QVPath* path;
    if (!TakeScratch(s_dot, 2, 2, path)) return false;
    Writer writer{path};
    // The two ends differ by 2/256 so that the line has a length and a direction: pixel 10 runs
    // from 2687 to 2689.
    writer.Move(x * 256 + 127, y * 256 + 128);
    writer.Line(x * 256 + 129, y * 256 + 128);
    writer.End();
    r_path = path;
    return true;
}

bool QVRectToPath(const QVRectangle& rectangle, bool centre, QVPath*& r_path) {
    if (IsEmpty(rectangle)) return QVPathCreateEmpty(r_path);
    static Scratch s_rectangle;
    QVPath* path;
    if (!TakeScratch(s_rectangle, 5, 4, path)) return false;
    int32_t inset = centre ? 128 : 0;
    int32_t left = rectangle.x * 256 + inset;
    int32_t top = rectangle.y * 256 + inset;
    // The sum is made in int before scaling. With x 10 and width 20 the edges are 2560 and 7680,
    // or 2688 and 7552 when centred.
    int32_t right = (rectangle.x + rectangle.width) * 256 - inset;
    int32_t bottom = (rectangle.y + rectangle.height) * 256 - inset;
    Writer writer{path};
    writer.Move(left, top);
    writer.Line(right, top);
    writer.Line(right, bottom);
    writer.Line(left, bottom);
    writer.Command(kQVPathClose);
    writer.End();
    r_path = path;
    return true;
}

bool QVRectToRoundRectPath(const QVRectangle& rectangle, uint32_t radius, bool centre,
                           QVPath*& r_path) {
    // Centring takes one pixel off each side's length, so a side of 1 would leave nothing to
    // round.
    if (IsEmpty(rectangle) || (centre && (rectangle.width <= 1 || rectangle.height <= 1)))
        return QVPathCreateEmpty(r_path);
    if (radius == 0) return QVRectToPath(rectangle, centre, r_path);
    // Half-pixel units throughout.
    int32_t e = centre ? 1 : 0;
    int64_t left = 2 * rectangle.x + e;
    int64_t top = 2 * rectangle.y + e;
    int64_t width = 2 * int64_t(rectangle.width) - 2 * e;
    int64_t height = 2 * int64_t(rectangle.height) - 2 * e;
    int64_t right = left + width, bottom = top + height;
    int64_t doubled = 2 * int64_t(radius);
    // The radius comes in pixels and is doubled into half pixels, then held to half the side so
    // that opposite corners cannot overlap. Centred, x 10 and width 20 give left 21 and width 38;
    // radius 5 becomes 10, below the limit of 19, with a handle of 5.
    int64_t rx = doubled < width / 2 ? doubled : width / 2;
    int64_t ry = doubled < height / 2 ? doubled : height / 2;
    int64_t kx = rx * kQuarterHandle / 65536;
    int64_t ky = ry * kQuarterHandle / 65536;
    // Radii of at most one half pixel truncate to handles of 0, which would cut the corners
    // straight; the plain rectangle is used instead.
    if (kx == 0 && ky == 0) return QVRectToPath(rectangle, centre, r_path);
    static Scratch s_round;
    QVPath* path;
    if (!TakeScratch(s_round, 9, 16, path)) return false;
    auto h = [](int64_t value) { return int32_t(value * 128); };
    Writer writer{path};
    // Clockwise from the right end of the top edge; the close draws the top edge itself. One move,
    // four cubics, three lines and the close make the 9 commands and 16 points reserved.
    writer.Move(h(right - rx), h(top));
    writer.Cubic(h(right - rx + kx), h(top), h(right), h(top + ry - ky), h(right), h(top + ry));
    writer.Line(h(right), h(bottom - ry));
    writer.Cubic(h(right), h(bottom - ry + ky), h(right - rx + kx), h(bottom), h(right - rx),
                 h(bottom));
    writer.Line(h(left + rx), h(bottom));
    writer.Cubic(h(left + rx - kx), h(bottom), h(left), h(bottom - ry + ky), h(left),
                 h(bottom - ry));
    writer.Line(h(left), h(top + ry));
    writer.Cubic(h(left), h(top + ry - ky), h(left + rx - kx), h(top), h(left + rx), h(top));
    writer.Command(kQVPathClose);
    writer.End();
    r_path = path;
    return true;
}

bool QVRectToArcPath(const QVRectangle& rectangle, int32_t start, uint32_t angle, bool centre,
                     QVPath*& r_path) {
    if (IsEmpty(rectangle) || angle == 0) return QVPathCreateEmpty(r_path);
    static Scratch s_arc;
    QVPath* path;
    // One move, five cubics and the close: 7 commands and 1 + 5 * 3 = 16 points.
    if (!TakeScratch(s_arc, 7, 16, path)) return false;
    Writer writer{path};
    AppendArc(writer, rectangle, start, angle, centre);
    // A full turn is closed so that its ends join; a shorter arc stays open.
    if (angle >= 360) writer.Command(kQVPathClose);
    writer.End();
    r_path = path;
    return true;
}

bool QVRectToSegmentPath(const QVRectangle& rectangle, int32_t start, uint32_t angle, bool centre,
                         QVPath*& r_path) {
    if (IsEmpty(rectangle) || angle == 0) return QVPathCreateEmpty(r_path);
    static Scratch s_segment;
    QVPath* path;
    if (!TakeScratch(s_segment, 8, 17, path)) return false;
    Writer writer{path};
    AppendArc(writer, rectangle, start, angle, centre);
    // The centre in half pixels, times 128. It is the same with and without centring, which
    // changes only the radii. The close then draws the second straight side, back to the start of
    // the arc.
    writer.Line((2 * rectangle.x + rectangle.width) * 128,
                (2 * rectangle.y + rectangle.height) * 128);
    writer.Command(kQVPathClose);
    writer.End();
    r_path = path;
    return true;
}
