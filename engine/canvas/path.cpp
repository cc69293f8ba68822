// Path values: shapes, pen operations and transforms on copies of an immutable graphics path,
// and SVG path data read into and written from them.
#include <string>
#include <vector>

#include "engine/canvas/canvas_private.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/number.h"
#include "graphics/svg_path.h"

namespace {

// The payload's own path pointer is handed out with no new reference, so it is good only while the
// value lives. The callers here read or copy from it and leave the releasing to the value.
QVGPathRef PathOf(QVValueRef value) {
    return QVCanvasPayloadOf<QVCanvasPathPayload>(value).path;
}

QVGPoint PointOf(QVValueRef value) {
    return QVCanvasPointGetPoint(value);
}

// Hands out a value of the path when it is still valid; nothing otherwise. Releases the path.
void GivePath(QVGPathRef path, QVValueRef* r_path) {
    QVValueRef value = nullptr;
    // The validity test comes first, so a path that went bad while it was built makes no value.
    // The output is written only after both steps succeed; otherwise the caller's variable keeps
    // what it held.
    if (QVGPathIsValid(path) && QVCanvasPathCreate(path, value)) *r_path = value;
    // This gives up the caller's reference on success and failure alike. The new value does not
    // need it, because QVCanvasPathCreate put a copy of the path into the payload.
    QVGPathRelease(path);
}

// Builds a shape into a new path and hands out its value.
template <typename Build>
void MakeShape(QVValueRef* r_path, Build build) {
    QVGPathRef path = nullptr;
    if (!QVGPathCreateMutable(path)) return;
    // The results of the drawing calls are not looked at here. A shape that could not be added
    // shows up in the validity test of GivePath.
    build(path);
    GivePath(path, r_path);
}

// Changes a mutable copy; the variable takes the result only while the copy stays valid.
template <typename Change>
void ChangePath(QVValueRef* x_path, Change change) {
    QVGPathRef copy = nullptr;
    // The change goes to a mutable copy, since the path inside the old value may be shared by
    // other holders of that value. If the change fails, dropping the copy is enough to undo it.
    QVGPathMutableCopy(PathOf(*x_path), copy);
    if (copy == nullptr) return;
    change(copy);
    QVValueRef value = nullptr;
    if (QVGPathIsValid(copy) && QVCanvasPathCreate(copy, value))
        QVCanvasValueReplace(x_path, value);
    // QVCanvasPathCreate copied the path once more for the new value, so this working copy is
    // released whether or not the variable was replaced.
    QVGPathRelease(copy);
}

void TransformPath(QVValueRef* x_path, QVGAffineTransform transform) {
    QVGPathRef copy = nullptr;
    QVGPathMutableCopy(PathOf(*x_path), copy);
    if (copy == nullptr) return;
    QVValueRef value = nullptr;
    // Unlike ChangePath, success is taken from the result of the transform call itself. When it
    // reports failure the variable keeps its old path and the copy is dropped.
    if (QVGPathTransform(copy, transform) && QVCanvasPathCreate(copy, value))
        QVCanvasValueReplace(x_path, value);
    QVGPathRelease(copy);
}

bool RadiiFromList(QVProperListRef list, QVGSize& r_radii) {
    float radii[2];
    // The list must yield two floats, x radius first: 20 and 10 become a size of width 20 and
    // height 10. Otherwise an error is thrown, its result is passed on and r_radii stays as it
    // was.
    if (!QVCanvasProperListFetchFloats(list, 2, radii))
        return QVCanvasThrowError(kQVCanvasRadiiListFormatErrorTypeInfo);
    r_radii = QVGSize{radii[0], radii[1]};
    return true;
}

// What follows the curve depends on the shape. An arc is left open, a sector gets a line to the
// centre and is closed, and a segment is closed at once, so that a chord joins its two ends.
enum class ArcShape { kArc, kSector, kSegment };

void MakeArc(QVValueRef centre, QVGSize radii, float start, float end, ArcShape shape,
             QVValueRef* r_path) {
    QVGPoint c = PointOf(centre);
    MakeShape(r_path, [&](QVGPathRef path) {
        QVGPathAddArc(path, c, radii, 0, start, end);
        // The line to the centre has to come before the close. Closing then draws the second
        // straight edge, from the centre back to where the arc began; without the line a sector
        // would turn into a segment.
        if (shape == ArcShape::kSector) QVGPathLineTo(path, c);
        if (shape != ArcShape::kArc) QVGPathCloseSubpath(path);
    });
}

// ---- Writing path data ----

struct Writer {
    QVStringRef text;
    // The last instruction written, so that a repeated one can go without its letter. It starts at
    // 0, the slot without a letter in kLetters, and so the first real instruction gets its letter.
    QVGPathInstruction previous = 0;
    // Set beside a false return, so that QVCanvasPathGetInstructionsAsString can tell a failed
    // append even apart from what the iteration itself returns.
    bool failed = false;
};

// A blank is put in front only of a number that is not negative. After 10, the number -5 needs
// none, because its minus sign already ends the number before it.
bool AppendNumber(Writer& writer, float value, bool blank) {
    return QVStringAppendFormat(writer.text, blank && value >= 0 ? " %f" : "%f", double(value));
}

// QVGPathIterate calls this with the points of an instruction. It appends the letter where one is
// needed, then the coordinates as x and y pairs, and keeps its memory of the last instruction in
// the Writer passed as context.
bool WriteInstruction(void* context, QVGPathInstruction instruction, const QVGPoint* points,
                      uint32_t count) {
    Writer& writer = *static_cast<Writer*>(context);
    if (instruction == kQVGPathInstructionEnd) return true;
    // Indexed by the instruction's value, so the order of the letters must match the numbering of
    // the instructions: move, line, cubic, quadratic, close. A new instruction needs an entry here
    // before it can reach the lookup below.
    static const char kLetters[] = {0, 'M', 'L', 'C', 'Q', 'Z'};
    // A second move written without its letter would read back as a line.
    bool lettered = instruction != writer.previous || instruction == kQVGPathInstructionMoveTo;
    writer.previous = instruction;
    if (lettered && !QVStringAppendNativeChars(writer.text, &kLetters[instruction], 1)) {
        writer.failed = true;
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        // The first x needs a blank only when no letter stands before it. A move to 0,0 and lines
        // to 10,5 and 20,-5 give, with the numbers shortened, "M0 0L10 5 20-5".
        if (!AppendNumber(writer, points[i].x, !lettered || i > 0) ||
            !AppendNumber(writer, points[i].y, true)) {
            writer.failed = true;
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" {

bool QVCanvasPathCreate(QVGPathRef path, QVCanvasValueRef& r_path) {
    QVGPathRef copy = nullptr;
    // The value gets a copy of its own, so a caller may go on changing or release the path it
    // passed in. GivePath and ChangePath rely on this when they release theirs right after.
    QVGPathCopy(path, copy);
    if (copy == nullptr) return false;
    return QVCanvasValueMake(kQVCanvasPathTypeInfo, QVCanvasPathPayload{copy}, r_path);
}

// Borrowed from the value: a caller that keeps the path longer than the value must take its own
// reference.
QVGPathRef QVCanvasPathGetPath(QVCanvasValueRef path) {
    return PathOf(path);
}

void QVCanvasPathMakeEmpty(QVCanvasValueRef* r_path) {
    *r_path = QVValueRetain(QVCanvasEmptyPath());
}

void QVCanvasPathMakeWithInstructionsAsString(QVStringRef text, QVCanvasValueRef* r_path) {
    uint32_t length = QVStringGetLength(text);
    // One byte for a character of the text, filled with zeros beforehand. The parser is given the
    // length as well and does not depend on a terminator.
    std::string native(length, '\0');
    QVStringGetNativeChars(text, QVRange{0, length}, native.data());
    QVGPathRef path = nullptr;
    QVGSvgPathError error;
    if (!QVGPathCreateWithSvgData(native.data(), length, path, error)) {
        // A failure without a reason is not a fault in the path data, so no parse error is thrown
        // for it and the output is left alone. With a reason, the error carries that text and the
        // position where parsing stopped.
        if (error.reason == nullptr) return;
        QVAutoStringRef reason;
        QVAutoRef<QVNumberRef> position;
        if (!QVStringCreateWithCString(error.reason, reason.Out()) ||
            !QVNumberCreateWithInteger(int32_t(error.position), position.Out()))
            return;
        QVErrorCreateAndThrow(kQVCanvasSVGPathParseErrorTypeInfo, "reason", reason.Get(),
                              "position", position.Get(), nullptr);
        return;
    }
    GivePath(path, r_path);
}

void QVCanvasPathMakeWithRectangle(QVCanvasValueRef rect, QVCanvasValueRef* r_path) {
    QVGRectangle r = QVCanvasRectangleGetRect(rect);
    // The closure holds references to locals and parameters. That works because MakeShape runs it
    // before returning; it must not be stored for later.
    MakeShape(r_path, [&](QVGPathRef path) { QVGPathAddRectangle(path, r); });
}

void QVCanvasPathMakeWithRoundedRectangle(QVCanvasValueRef rect, float radius,
                                          QVCanvasValueRef* r_path) {
    QVCanvasPathMakeWithRoundedRectangleWithRadii(rect, radius, radius, r_path);
}

void QVCanvasPathMakeWithRoundedRectangleWithRadii(QVCanvasValueRef rect, float x_radius,
                                                   float y_radius, QVCanvasValueRef* r_path) {
    QVGRectangle r = QVCanvasRectangleGetRect(rect);
    MakeShape(r_path, [&](QVGPathRef path) {
        QVGPathAddRoundedRectangle(path, r, QVGSize{x_radius, y_radius});
    });
}

void QVCanvasPathMakeWithRoundedRectangleWithRadiiAsList(QVCanvasValueRef rect,
                                                         QVProperListRef radii,
                                                         QVCanvasValueRef* r_path) {
    QVGSize size = {0, 0};
    if (RadiiFromList(radii, size))
        QVCanvasPathMakeWithRoundedRectangleWithRadii(rect, size.width, size.height, r_path);
}

void QVCanvasPathMakeWithEllipse(QVCanvasValueRef centre, float x_radius, float y_radius,
                                 QVCanvasValueRef* r_path) {
    QVGPoint c = PointOf(centre);
    MakeShape(r_path, [&](QVGPathRef path) {
        QVGPathAddEllipse(path, c, QVGSize{x_radius, y_radius}, 0);
    });
}

void QVCanvasPathMakeWithEllipseWithRadiiAsList(QVCanvasValueRef centre, QVProperListRef radii,
                                                QVCanvasValueRef* r_path) {
    QVGSize size = {0, 0};
    if (RadiiFromList(radii, size))
        QVCanvasPathMakeWithEllipse(centre, size.width, size.height, r_path);
}

void QVCanvasPathMakeWithCircle(QVCanvasValueRef centre, float radius, QVCanvasValueRef* r_path) {
    QVCanvasPathMakeWithEllipse(centre, radius, radius, r_path);
}

void QVCanvasPathMakeWithLine(QVCanvasValueRef from, QVCanvasValueRef to,
                              QVCanvasValueRef* r_path) {
    QVGPoint a = PointOf(from), b = PointOf(to);
    MakeShape(r_path, [&](QVGPathRef path) { QVGPathAddLine(path, a, b); });
}

void QVCanvasPathMakeWithPoints(bool closed, QVProperListRef points, QVCanvasValueRef* r_path) {
    uint32_t count = QVProperListGetLength(points);
    std::vector<QVGPoint> corners;
    corners.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        QVValueRef element = QVProperListFetchElementAtIndex(points, i);
        // The point type itself: a conforming type is no point here.
        if (QVValueGetTypeInfo(element) != kQVCanvasPointTypeInfo) {
            // The first element of another type ends the whole call with an error. Nothing is
            // built from the points collected before it.
            QVCanvasThrowError(kQVCanvasPathPointListFormatErrorTypeInfo);
            return;
        }
        corners.push_back(PointOf(element));
    }
    MakeShape(r_path, [&](QVGPathRef path) {
        // An empty list gives an empty path rather than an error, and the library is not called
        // with zero points.
        if (count == 0) return;
        if (closed)
            QVGPathAddPolygon(path, corners.data(), count);
        else
            QVGPathAddPolyline(path, corners.data(), count);
    });
}

void QVCanvasPathMakeWithArcWithRadius(QVCanvasValueRef centre, float radius, float start,
                                       float end, QVCanvasValueRef* r_path) {
    MakeArc(centre, QVGSize{radius, radius}, start, end, ArcShape::kArc, r_path);
}

void QVCanvasPathMakeWithArcWithRadiiAsList(QVCanvasValueRef centre, QVProperListRef radii,
                                            float start, float end, QVCanvasValueRef* r_path) {
    QVGSize size = {0, 0};
    // On a bad list RadiiFromList has already thrown, so no arc is made and the output stays as it
    // was. The sector and segment forms work the same way.
    if (RadiiFromList(radii, size)) MakeArc(centre, size, start, end, ArcShape::kArc, r_path);
}

void QVCanvasPathMakeWithSectorWithRadius(QVCanvasValueRef centre, float radius, float start,
                                          float end, QVCanvasValueRef* r_path) {
    MakeArc(centre, QVGSize{radius, radius}, start, end, ArcShape::kSector, r_path);
}

void QVCanvasPathMakeWithSectorWithRadiiAsList(QVCanvasValueRef centre, QVProperListRef radii,
                                               float start, float end, QVCanvasValueRef* r_path) {
    QVGSize size = {0, 0};
    if (RadiiFromList(radii, size)) MakeArc(centre, size, start, end, ArcShape::kSector, r_path);
}

void QVCanvasPathMakeWithSegmentWithRadius(QVCanvasValueRef centre, float radius, float start,
                                           float end, QVCanvasValueRef* r_path) {
    MakeArc(centre, QVGSize{radius, radius}, start, end, ArcShape::kSegment, r_path);
}

void QVCanvasPathMakeWithSegmentWithRadiiAsList(QVCanvasValueRef centre, QVProperListRef radii,
                                                float start, float end, QVCanvasValueRef* r_path) {
    QVGSize size = {0, 0};
    if (RadiiFromList(radii, size)) MakeArc(centre, size, start, end, ArcShape::kSegment, r_path);
}

void QVCanvasPathGetSubpaths(int32_t first, int32_t last, QVCanvasValueRef path,
                             QVCanvasValueRef* r_path) {
    // Negative numbers are turned away before the casts below, where -1 would become 4294967295
    // and pass for a very large index.
    if (first < 0 || last < 0) return;
    QVGPathRef copy = nullptr;
    if (!QVGPathCopySubpaths(PathOf(path), uint32_t(first), uint32_t(last), copy)) return;
    GivePath(copy, r_path);
}

void QVCanvasPathGetSubpath(int32_t index, QVCanvasValueRef path, QVCanvasValueRef* r_path) {
    // The range includes both its ends, so the same number twice picks out a single subpath.
    QVCanvasPathGetSubpaths(index, index, path, r_path);
}

void QVCanvasPathGetBoundingBox(QVCanvasValueRef path, QVCanvasValueRef* r_rect) {
    QVGRectangle bounds;
    // A path for which the library reports no bounds answers with a rectangle of zeros at the
    // origin instead of no value.
    if (!QVGPathGetBounds(PathOf(path), bounds)) bounds = QVGRectangle{0, 0, 0, 0};
    QVValueRef value = nullptr;
    if (QVCanvasRectangleCreate(bounds, value)) *r_rect = value;
}

void QVCanvasPathGetInstructionsAsString(QVCanvasValueRef path, QVStringRef* r_text) {
    Writer writer;
    if (!QVStringCreateMutable(0, writer.text)) return;
    // Takes over the mutable string, so the early return below releases it too. The writer keeps
    // using the same string through its plain pointer.
    QVAutoStringRef text(writer.text);
    // An empty path skips the iteration and gives an empty text. For the others both the result of
    // the iteration and the writer's own flag must be good, so no half-written data is handed out.
    if (!QVGPathIsEmpty(PathOf(path)) &&
        (!QVGPathIterate(PathOf(path), WriteInstruction, &writer) || writer.failed))
        return;
    QVStringRef result = nullptr;
    if (QVStringCopy(text, result)) *r_text = result;
}

void QVCanvasPathTransform(QVCanvasValueRef* x_path, QVCanvasValueRef transform) {
    TransformPath(x_path, QVCanvasTransformGetTransform(transform));
}

void QVCanvasPathScale(QVCanvasValueRef* x_path, float sx, float sy) {
    TransformPath(x_path, QVGAffineTransformMakeScale(sx, sy));
}

void QVCanvasPathScaleWithList(QVCanvasValueRef* x_path, QVProperListRef list) {
    // A factor of 1 leaves an axis unchanged. The factors are used only when the list could be
    // read; otherwise the path is not touched.
    float sx = 1, sy = 1;
    if (QVCanvasScaleFromList(list, sx, sy)) QVCanvasPathScale(x_path, sx, sy);
}

void QVCanvasPathRotate(QVCanvasValueRef* x_path, float angle) {
    TransformPath(x_path, QVGAffineTransformMakeRotation(angle));
}

void QVCanvasPathTranslate(QVCanvasValueRef* x_path, float dx, float dy) {
    TransformPath(x_path, QVGAffineTransformMakeTranslation(dx, dy));
}

void QVCanvasPathTranslateWithList(QVCanvasValueRef* x_path, QVProperListRef list) {
    float dx = 0, dy = 0;
    if (QVCanvasTranslationFromList(list, dx, dy)) QVCanvasPathTranslate(x_path, dx, dy);
}

void QVCanvasPathAddPath(QVCanvasValueRef other, QVCanvasValueRef* x_path) {
    // Adding a path to itself works: the closure changes the copy, while PathOf still reads the
    // path in the old value, which is not replaced until the closure is done.
    ChangePath(x_path, [&](QVGPathRef path) { QVGPathAddPath(path, PathOf(other)); });
}

void QVCanvasPathMoveTo(QVCanvasValueRef point, QVCanvasValueRef* x_path) {
    ChangePath(x_path, [&](QVGPathRef path) { QVGPathMoveTo(path, PointOf(point)); });
}

void QVCanvasPathLineTo(QVCanvasValueRef point, QVCanvasValueRef* x_path) {
    ChangePath(x_path, [&](QVGPathRef path) { QVGPathLineTo(path, PointOf(point)); });
}

void QVCanvasPathCurveThroughPoint(QVCanvasValueRef control, QVCanvasValueRef end,
                                   QVCanvasValueRef* x_path) {
    ChangePath(x_path,
               [&](QVGPathRef path) { QVGPathQuadraticTo(path, PointOf(control), PointOf(end)); });
}

void QVCanvasPathCurveThroughPoints(QVCanvasValueRef control_1, QVCanvasValueRef control_2,
                                    QVCanvasValueRef end, QVCanvasValueRef* x_path) {
    ChangePath(x_path, [&](QVGPathRef path) {
        QVGPathCubicTo(path, PointOf(control_1), PointOf(control_2), PointOf(end));
    });
}

void QVCanvasPathClosePath(QVCanvasValueRef* x_path) {
    ChangePath(x_path, [](QVGPathRef path) { QVGPathCloseSubpath(path); });
}

void QVCanvasPathArcTo(QVCanvasValueRef tangent, QVCanvasValueRef end, float radius,
                       QVCanvasValueRef* x_path) {
    ChangePath(x_path, [&](QVGPathRef path) {
        QVGPathArcTo(path, PointOf(tangent), PointOf(end), radius);
    });
}

void QVCanvasPathEllipticArcToWithFlagsWithRadiiAsList(QVCanvasValueRef end, QVProperListRef radii,
                                                       float rotation, bool large_arc, bool sweep,
                                                       QVCanvasValueRef* x_path) {
    QVGSize size = {0, 0};
    // The radii are checked before ChangePath is entered, so a bad list costs no copy and leaves
    // the variable as it was.
    if (!RadiiFromList(radii, size)) return;
    ChangePath(x_path, [&](QVGPathRef path) {
        QVGPathEllipticArcTo(path, size, rotation, large_arc, sweep, PointOf(end));
    });
}

void QVCanvasPathEllipticArcToWithRadiiAsList(QVCanvasValueRef end, QVProperListRef radii,
                                              float rotation, QVCanvasValueRef* x_path) {
    QVGSize size = {0, 0};
    if (!RadiiFromList(radii, size)) return;
    ChangePath(x_path, [&](QVGPathRef path) {
        // This form has no flags for the large arc and the sweep; which arc joins the points is
        // left to the library's smooth variant.
        QVGPathSmoothEllipticArcTo(path, size, rotation, PointOf(end));
    });
}

}  // extern "C"
