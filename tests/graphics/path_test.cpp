#include "graphics/path.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "graphics/backend.h"
#include "graphics_fixture.h"

namespace {

using GraphicsPathTest = GraphicsTest;

struct Step {
    QVGPathInstruction instruction;
    std::vector<QVGPoint> points;
};

struct Walk {
    std::vector<Step> steps;
    bool result = false;
    size_t stop_after = SIZE_MAX;
};

bool Record(void* context, QVGPathInstruction instruction, const QVGPoint* points, uint32_t count) {
    Walk& walk = *static_cast<Walk*>(context);
    walk.steps.push_back({instruction, std::vector<QVGPoint>(points, points + count)});
    return walk.steps.size() < walk.stop_after;
}

Walk Iterate(QVGPathRef path, size_t stop_after = SIZE_MAX) {
    Walk walk;
    walk.stop_after = stop_after;
    walk.result = QVGPathIterate(path, Record, &walk);
    return walk;
}

std::vector<QVGPathInstruction> Codes(const Walk& walk) {
    std::vector<QVGPathInstruction> codes;
    for (const Step& step : walk.steps)
        codes.push_back(step.instruction);
    return codes;
}

struct OwnedPath {
    QVGPathRef path = nullptr;
    OwnedPath() { EXPECT_TRUE(QVGPathCreateMutable(path)); }
    explicit OwnedPath(QVGPathRef adopted) : path(adopted) {}
    ~OwnedPath() { QVGPathRelease(path); }
    operator QVGPathRef() const { return path; }
};

QVGRectangle Bounds(QVGPathRef path) {
    QVGRectangle bounds{-1, -1, -1, -1};
    EXPECT_TRUE(QVGPathGetBounds(path, bounds));
    return bounds;
}

void ExpectPoint(QVGPoint p, float x, float y, float tolerance = 1e-4f) {
    EXPECT_NEAR(p.x, x, tolerance);
    EXPECT_NEAR(p.y, y, tolerance);
}

QVGPoint CubicAt(QVGPoint p0, QVGPoint c1, QVGPoint c2, QVGPoint p3, double t) {
    double u = 1 - t;
    return {static_cast<float>(u * u * u * p0.x + 3 * u * u * t * c1.x + 3 * u * t * t * c2.x +
                               t * t * t * p3.x),
            static_cast<float>(u * u * u * p0.y + 3 * u * u * t * c1.y + 3 * u * t * t * c2.y +
                               t * t * t * p3.y)};
}

struct Ellipse {
    double cx, cy, rx, ry, rotation;  // radians
    // The point in the ellipse's unit frame.
    void Unit(QVGPoint p, double& x, double& y) const {
        double dx = p.x - cx, dy = p.y - cy;
        x = (std::cos(rotation) * dx + std::sin(rotation) * dy) / rx;
        y = (-std::sin(rotation) * dx + std::cos(rotation) * dy) / ry;
    }
    double Radius(QVGPoint p) const {
        double x, y;
        Unit(p, x, y);
        return std::hypot(x, y);
    }
    double AngleOf(QVGPoint p) const {
        double x, y;
        Unit(p, x, y);
        return std::atan2(y, x);
    }
};

// Checks that the walk's cubics lie on the ellipse (sampled, within 0.03% of its radius) and
// returns the angle they sweep, end to end.
double ExpectCubicsOnEllipse(const Walk& walk, const Ellipse& e, QVGPoint start) {
    QVGPoint pen = start;
    double swept = 0;
    for (const Step& step : walk.steps) {
        if (step.instruction == kQVGPathInstructionMoveTo ||
            step.instruction == kQVGPathInstructionLineTo) {
            pen = step.points[0];
            continue;
        }
        if (step.instruction != kQVGPathInstructionCubicTo) continue;
        for (int i = 0; i <= 16; ++i) {
            QVGPoint p = CubicAt(pen, step.points[0], step.points[1], step.points[2], i / 16.0);
            EXPECT_NEAR(e.Radius(p), 1.0, 3e-4) << "t " << i / 16.0;
        }
        double delta = e.AngleOf(step.points[2]) - e.AngleOf(pen);
        while (delta > std::numbers::pi)
            delta -= 2 * std::numbers::pi;
        while (delta < -std::numbers::pi)
            delta += 2 * std::numbers::pi;
        EXPECT_LE(std::fabs(delta), std::numbers::pi / 2 + 1e-5);
        swept += delta;
        pen = step.points[2];
    }
    return swept;
}

TEST_F(GraphicsPathTest, RecordRules) {
    OwnedPath path;
    EXPECT_TRUE(QVGPathIsValid(path));
    EXPECT_TRUE(QVGPathIsEmpty(path));
    QVGRectangle bounds;
    ASSERT_TRUE(QVGPathGetBounds(path, bounds));
    EXPECT_EQ(bounds.width, 0);

    QVGPathAddRectangle(path, {1, 2, 3, 4});
    EXPECT_FALSE(QVGPathIsEmpty(path));

    // An immutable copy of a mutable path is a new record; a copy of that shares it.
    QVGPathRef frozen = nullptr;
    QVGPathCopy(path, frozen);
    ASSERT_NE(frozen, nullptr);
    EXPECT_NE(frozen, path.path);
    EXPECT_TRUE(QVGPathIsEqualTo(frozen, path));
    QVGPathRef shared = nullptr;
    QVGPathCopy(frozen, shared);
    EXPECT_EQ(shared, frozen);
    QVGPathRelease(shared);

    // Changing the immutable copy changes nothing and makes it invalid for good.
    EXPECT_FALSE(QVGPathTransform(frozen, QVGAffineTransformMakeScale(2, 2)));
    EXPECT_TRUE(QVGPathIsValid(frozen));
    QVGPathArcTo(frozen, {5, 5}, {9, 0}, 2);
    EXPECT_TRUE(QVGPathIsValid(frozen)) << "the tangent arc leaves validity alone";
    QVGPathAddRectangle(frozen, {10, 10, 5, 5});
    EXPECT_FALSE(QVGPathIsValid(frozen));
    QVGPathMoveTo(frozen, {0, 0});
    EXPECT_FALSE(QVGPathIsValid(frozen));
    EXPECT_FALSE(QVGPathGetBounds(frozen, bounds));
    QVGPathCopy(frozen, shared);
    EXPECT_EQ(shared, nullptr);
    QVGPathMutableCopy(frozen, shared);
    EXPECT_EQ(shared, nullptr);
    EXPECT_FALSE(Iterate(frozen).result);
    EXPECT_TRUE(Iterate(frozen).steps.empty());
    QVGPathRelease(frozen);

    // A mutable copy can change without touching the source.
    QVGPathRef mutable_copy = nullptr;
    QVGPathMutableCopy(path, mutable_copy);
    ASSERT_NE(mutable_copy, nullptr);
    QVGPathLineTo(mutable_copy, {9, 9});
    EXPECT_TRUE(QVGPathIsValid(mutable_copy));
    EXPECT_FALSE(QVGPathIsEqualTo(mutable_copy, path));
    QVGPathRelease(mutable_copy);

    // Appending a missing or invalid path invalidates the receiver.
    OwnedPath receiver;
    QVGPathAddPath(receiver, nullptr);
    EXPECT_FALSE(QVGPathIsValid(receiver));

    // Missing paths: nothing happens.
    QVGPathAddRectangle(nullptr, {0, 0, 1, 1});
    QVGPathRelease(nullptr);
    EXPECT_FALSE(QVGPathIsValid(nullptr));
    EXPECT_FALSE(QVGPathIsEmpty(nullptr));
    EXPECT_FALSE(QVGPathIsEqualTo(nullptr, nullptr));
    EXPECT_FALSE(QVGPathGetBounds(nullptr, bounds));
}

TEST_F(GraphicsPathTest, Equality) {
    OwnedPath a, b;
    for (QVGPathRef p : {a.path, b.path}) {
        QVGPathMoveTo(p, {0, 0});
        QVGPathCubicTo(p, {1, 2}, {3, 4}, {5, 6});
    }
    EXPECT_TRUE(QVGPathIsEqualTo(a, b));
    QVGPathSetFillRule(b, kQVGFillRuleEvenOdd);
    EXPECT_FALSE(QVGPathIsEqualTo(a, b)) << "the fill rule counts";
    QVGPathSetFillRule(b, kQVGFillRuleNonZero);
    QVGPathCloseSubpath(a);
    EXPECT_FALSE(QVGPathIsEqualTo(a, b));

    // Conics of the same points differ by their weights: quarter ellipses against a rectangle's
    // rounded corners with the same control points are the same path only if the weights are.
    OwnedPath oval, same_oval;
    QVGPathAddEllipse(oval, {10, 10}, {5, 3}, 0);
    QVGPathAddEllipse(same_oval, {10, 10}, {5, 3}, 0);
    EXPECT_TRUE(QVGPathIsEqualTo(oval, same_oval));
    OwnedPath rounded;
    QVGPathAddRoundedRectangle(rounded, {5, 7, 10, 6}, {5, 3});
    EXPECT_TRUE(QVGPathIsEqualTo(oval, rounded)) << "radii of half the sides make an oval";
}

TEST_F(GraphicsPathTest, IterationSequences) {
    OwnedPath polygon;
    QVGPoint triangle[3] = {{0, 0}, {10, 0}, {5, 8}};
    QVGPathAddPolygon(polygon, triangle, 3);
    Walk walk = Iterate(polygon);
    EXPECT_TRUE(walk.result);
    EXPECT_EQ(Codes(walk), (std::vector<QVGPathInstruction>{1, 2, 2, 5, 0}));
    ExpectPoint(walk.steps[2].points[0], 5, 8);

    // The callback's false stops the walk.
    walk = Iterate(polygon, 2);
    EXPECT_FALSE(walk.result);
    EXPECT_EQ(walk.steps.size(), 2u);

    // An unrotated ellipse is made of conics: the walk stops at the first.
    OwnedPath ellipse;
    QVGPathAddEllipse(ellipse, {0, 0}, {10, 5}, 0);
    walk = Iterate(ellipse);
    EXPECT_FALSE(walk.result);
    EXPECT_EQ(Codes(walk), (std::vector<QVGPathInstruction>{1}));
    ExpectPoint(walk.steps[0].points[0], 10, 0);

    // Every instruction with its points; a polyline stays open.
    OwnedPath mixed;
    QVGPathMoveTo(mixed, {1, 1});
    QVGPathQuadraticTo(mixed, {2, 0}, {3, 1});
    QVGPathCubicTo(mixed, {4, 2}, {5, 2}, {6, 1});
    QVGPathCloseSubpath(mixed);
    QVGPathLineTo(mixed, {7, 7});  // after a close: from the closed contour's start
    QVGPoint line[2] = {{20, 20}, {30, 25}};
    QVGPathAddPolyline(mixed, line, 2);
    walk = Iterate(mixed);
    EXPECT_TRUE(walk.result);
    EXPECT_EQ(Codes(walk), (std::vector<QVGPathInstruction>{1, 4, 3, 5, 1, 2, 1, 2, 0}));
    EXPECT_EQ(walk.steps[1].points.size(), 2u);
    EXPECT_EQ(walk.steps[2].points.size(), 3u);
    EXPECT_TRUE(walk.steps[3].points.empty());
    ExpectPoint(walk.steps[4].points[0], 1, 1);

    // A rectangle: clockwise from its top-left corner, closed.
    OwnedPath rectangle;
    QVGPathAddRectangle(rectangle, {1, 2, 3, 4});
    walk = Iterate(rectangle);
    EXPECT_EQ(Codes(walk), (std::vector<QVGPathInstruction>{1, 2, 2, 2, 5, 0}));
    ExpectPoint(walk.steps[0].points[0], 1, 2);
    ExpectPoint(walk.steps[1].points[0], 4, 2);
    ExpectPoint(walk.steps[2].points[0], 4, 6);
    ExpectPoint(walk.steps[3].points[0], 1, 6);

    // Pen operations on an empty path start at (0, 0).
    OwnedPath pen;
    QVGPathLineTo(pen, {3, 4});
    walk = Iterate(pen);
    EXPECT_EQ(Codes(walk), (std::vector<QVGPathInstruction>{1, 2, 0}));
    ExpectPoint(walk.steps[0].points[0], 0, 0);
}

TEST_F(GraphicsPathTest, SubpathCopies) {
    OwnedPath path;
    for (int i = 0; i < 4; ++i) {
        float x = 10.0f * i;
        QVGPathAddRectangle(path, {x, 0, 5, 5});
    }
    struct Case {
        uint32_t first, last;
        size_t rectangles;
        float first_x;
    } cases[] = {{0, 0, 1, 0}, {1, 2, 2, 10}, {2, 9, 2, 20}, {5, 6, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << ".." << c.last);
        QVGPathRef copy = nullptr;
        ASSERT_TRUE(QVGPathCopySubpaths(path, c.first, c.last, copy));
        OwnedPath owned(copy);
        Walk walk = Iterate(copy);
        EXPECT_TRUE(walk.result);
        EXPECT_EQ(walk.steps.size(), c.rectangles * 5 + 1);
        if (c.rectangles > 0) ExpectPoint(walk.steps[0].points[0], c.first_x, 0);
        EXPECT_TRUE(QVGPathIsValid(copy));
    }
    QVGPathRef copy = nullptr;
    EXPECT_FALSE(QVGPathCopySubpaths(nullptr, 0, 1, copy));
    // Conics cannot be replayed.
    OwnedPath ellipse;
    QVGPathAddEllipse(ellipse, {0, 0}, {3, 3}, 0);
    EXPECT_FALSE(QVGPathCopySubpaths(ellipse, 0, 0, copy));
}

TEST_F(GraphicsPathTest, BoundsAndTransform) {
    OwnedPath path;
    QVGPathMoveTo(path, {0, 0});
    QVGPathCubicTo(path, {10, -20}, {30, 40}, {20, 0});
    QVGRectangle b = Bounds(path);
    EXPECT_FLOAT_EQ(b.x, 0);
    EXPECT_FLOAT_EQ(b.y, -20);
    EXPECT_FLOAT_EQ(b.width, 30);
    EXPECT_FLOAT_EQ(b.height, 60);

    ASSERT_TRUE(QVGPathTransform(path, {2, 0, 0, 1, 5, 1}));
    b = Bounds(path);
    EXPECT_FLOAT_EQ(b.x, 5);
    EXPECT_FLOAT_EQ(b.y, -19);
    EXPECT_FLOAT_EQ(b.width, 60);

    // An oval's bounds hold its conics' control points: the whole rectangle.
    OwnedPath oval;
    QVGPathAddEllipse(oval, {50, 50}, {50, 25}, 0);
    b = Bounds(oval);
    EXPECT_FLOAT_EQ(b.x, 0);
    EXPECT_FLOAT_EQ(b.y, 25);
    EXPECT_FLOAT_EQ(b.width, 100);
    EXPECT_FLOAT_EQ(b.height, 50);
}

// The points of a path as it is drawn (conics as cubics), the close's none.
std::vector<QVGPoint> RasterPoints(QVGPathRef path) {
    Walk walk;
    EXPECT_TRUE(QVGPathIterateAsCubics(path, Record, &walk));
    std::vector<QVGPoint> points;
    for (const Step& step : walk.steps)
        points.insert(points.end(), step.points.begin(), step.points.end());
    return points;
}

TEST_F(GraphicsPathTest, EllipsesAndArcsLieOnTheirEllipses) {
    struct Case {
        float cx, cy, rx, ry, rotation, start, end;
    } cases[] = {
        {0, 0, 10, 10, 30, 0, 360},   {50, 50, 50, 25, 0.001f, 0, 90},
        {5, -5, 80, 20, 45, 10, 300}, {0, 0, 30, 60, -70, 200, -45},
        {1, 2, 3, 4, 180, -90, 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rotation << " " << c.start << ".." << c.end);
        Ellipse e{c.cx, c.cy, c.rx, c.ry, c.rotation * std::numbers::pi / 180};
        OwnedPath arc;
        QVGPathAddArc(arc, {c.cx, c.cy}, {c.rx, c.ry}, c.rotation, c.start, c.end);
        Walk walk = Iterate(arc);
        ASSERT_TRUE(walk.result);
        ASSERT_EQ(walk.steps[0].instruction, kQVGPathInstructionMoveTo);
        EXPECT_NEAR(e.AngleOf(walk.steps[0].points[0]),
                    std::remainder(c.start * std::numbers::pi / 180, 2 * std::numbers::pi), 1e-4);
        double swept = ExpectCubicsOnEllipse(walk, e, walk.steps[0].points[0]);
        EXPECT_NEAR(swept, (c.end - c.start) * std::numbers::pi / 180, 1e-4);

        OwnedPath ellipse;
        QVGPathAddEllipse(ellipse, {c.cx, c.cy}, {c.rx, c.ry}, c.rotation);
        walk = Iterate(ellipse);
        ASSERT_TRUE(walk.result);
        EXPECT_EQ(Codes(walk), (std::vector<QVGPathInstruction>{1, 3, 3, 3, 3, 5, 0}));
        EXPECT_NEAR(ExpectCubicsOnEllipse(walk, e, walk.steps[0].points[0]), 2 * std::numbers::pi,
                    1e-4);

        // The unrotated form's conics, drawn as cubics, lie on the same ellipse.
        Ellipse upright{c.cx, c.cy, c.rx, c.ry, 0};
        OwnedPath conics;
        QVGPathAddArc(conics, {c.cx, c.cy}, {c.rx, c.ry}, 0, c.start, c.end);
        std::vector<QVGPoint> points = RasterPoints(conics);
        ASSERT_EQ((points.size() - 1) % 3, 0u);
        for (size_t i = 1; i + 2 < points.size(); i += 3)
            for (int k = 0; k <= 8; ++k)
                EXPECT_NEAR(upright.Radius(CubicAt(points[i - 1], points[i], points[i + 1],
                                                   points[i + 2], k / 8.0)),
                            1.0, 3e-4);
        ExpectPoint(points.back(),
                    static_cast<float>(c.cx + c.rx * std::cos(c.end * std::numbers::pi / 180)),
                    static_cast<float>(c.cy + c.ry * std::sin(c.end * std::numbers::pi / 180)),
                    1e-3f);
    }
}

TEST_F(GraphicsPathTest, Sectors) {
    // Centre (50, 50), radii (50, 25), 0 to 90 degrees: the oval in (0, 25)-(100, 75), from
    // (100, 50) to (50, 75).
    OwnedPath upright;
    QVGPathAddSector(upright, {50, 50}, {50, 25}, 0, 0, 90);
    std::vector<QVGPoint> points = RasterPoints(upright);
    ASSERT_EQ(points.size(), 5u);  // move, line, one cubic
    ExpectPoint(points[0], 50, 50);
    ExpectPoint(points[1], 100, 50);
    ExpectPoint(points[4], 50, 75);

    OwnedPath tilted;
    QVGPathAddSector(tilted, {50, 50}, {50, 25}, 0.001f, 0, 90);
    Walk walk = Iterate(tilted);
    ASSERT_TRUE(walk.result);
    EXPECT_EQ(Codes(walk), (std::vector<QVGPathInstruction>{1, 2, 3, 5, 0}));
    ExpectPoint(walk.steps[1].points[0], 100, 50, 1e-3f);
    ExpectPoint(walk.steps[2].points[2], 50, 75, 1e-3f);
    // Practically the same arc: the cubics of the two agree closely.
    for (int i = 0; i < 3; ++i)
        ExpectPoint(walk.steps[2].points[i], points[2 + i].x, points[2 + i].y, 0.01f);

    // A zero sweep: the centre and a line to the start.
    OwnedPath empty_sweep;
    QVGPathAddSector(empty_sweep, {0, 0}, {10, 10}, 0, 45, 45);
    points = RasterPoints(empty_sweep);
    EXPECT_EQ(points.size(), 2u);
}

TEST_F(GraphicsPathTest, RoundedRectangles) {
    OwnedPath rounded;
    QVGPathAddRoundedRectangle(rounded, {0, 0, 100, 50}, {10, 5});
    std::vector<QVGPoint> points = RasterPoints(rounded);
    // Four lines and four corner cubics, clockwise from the lower end of the left side.
    ExpectPoint(points[0], 0, 45);
    ExpectPoint(points[1], 0, 5);
    ExpectPoint(points[4], 10, 0);
    ExpectPoint(points[5], 90, 0);
    ExpectPoint(points[8], 100, 5);
    QVGRectangle b = Bounds(rounded);
    EXPECT_FLOAT_EQ(b.width, 100);
    EXPECT_FLOAT_EQ(b.height, 50);

    // Radii too large shrink together; none make a rectangle.
    OwnedPath shrunk;
    QVGPathAddRoundedRectangle(shrunk, {0, 0, 100, 20}, {20, 40});
    points = RasterPoints(shrunk);
    // Scaled by 1/4 to (5, 10): the left side has no length left.
    ExpectPoint(points[0], 0, 10, 1e-3f);
    ExpectPoint(points[1], 0, 10, 1e-3f);
    ExpectPoint(points[4], 5, 0, 1e-3f);
    OwnedPath square;
    QVGPathAddRoundedRectangle(square, {0, 0, 4, 4}, {0, 3});
    Walk walk = Iterate(square);
    EXPECT_EQ(Codes(walk), (std::vector<QVGPathInstruction>{1, 2, 2, 2, 5, 0}));
}

// Reads svg_arcs.txt, beside this file: each line an arc and svgelements' centre, radii and
// sweep.
std::vector<std::vector<double>> ReadArcs() {
    std::string here = __FILE__;
    std::ifstream file(here.substr(0, here.find_last_of("/\\") + 1) + "svg_arcs.txt");
    std::vector<std::vector<double>> rows;
    std::string line;
    while (std::getline(file, line)) {
        std::istringstream fields(line);
        std::vector<double> row;
        double value;
        while (fields >> value)
            row.push_back(value);
        if (row.size() == 14) rows.push_back(row);
    }
    return rows;
}

TEST_F(GraphicsPathTest, EllipticArcsAgreeWithAnOutsideReference) {
    std::vector<std::vector<double>> arcs = ReadArcs();
    ASSERT_GE(arcs.size(), 10u);
    for (const std::vector<double>& a : arcs) {
        SCOPED_TRACE(testing::Message()
                     << a[0] << " " << a[1] << " A " << a[2] << " " << a[3] << " " << a[4] << " "
                     << a[5] << " " << a[6] << " " << a[7] << " " << a[8]);
        QVGPoint start{static_cast<float>(a[0]), static_cast<float>(a[1])};
        OwnedPath path;
        QVGPathMoveTo(path, start);
        QVGPathEllipticArcTo(path, {static_cast<float>(a[2]), static_cast<float>(a[3])},
                             static_cast<float>(a[4]), a[5] != 0, a[6] != 0,
                             {static_cast<float>(a[7]), static_cast<float>(a[8])});
        Walk walk = Iterate(path);
        ASSERT_TRUE(walk.result);
        Ellipse e{a[9], a[10], a[11], a[12], a[4] * std::numbers::pi / 180};
        double swept = ExpectCubicsOnEllipse(walk, e, start);
        EXPECT_NEAR(swept, a[13], 1e-4);
        ExpectPoint(walk.steps[walk.steps.size() - 2].points.back(), static_cast<float>(a[7]),
                    static_cast<float>(a[8]), 2e-3f);
    }
}

TEST_F(GraphicsPathTest, EllipticArcEdgeCases) {
    // Radius 0 is a line; the same end point adds nothing.
    OwnedPath line;
    QVGPathMoveTo(line, {0, 0});
    QVGPathEllipticArcTo(line, {0, 10}, 0, false, true, {5, 5});
    QVGPathEllipticArcTo(line, {10, 10}, 0, false, true, {5, 5});
    EXPECT_EQ(Codes(Iterate(line)), (std::vector<QVGPathInstruction>{1, 2, 0}));

    // Radii too small for the chord: scaled up so that the chord is a diameter.
    OwnedPath small;
    QVGPathMoveTo(small, {0, 0});
    QVGPathEllipticArcTo(small, {1, 1}, 0, false, true, {100, 0});
    Walk walk = Iterate(small);
    EXPECT_NEAR(ExpectCubicsOnEllipse(walk, {50, 0, 50, 50, 0}, {0, 0}), std::numbers::pi, 1e-4);
    EXPECT_GT(Bounds(small).height, 49) << "a half circle below the chord (y down)";
}

TEST_F(GraphicsPathTest, SmoothEllipticArcContinuesTheIncomingDirection) {
    // Each end lies on a circle of radius 20 through (0, 0) tangent to the incoming line.
    struct Case {
        QVGPoint before;  // the incoming line starts here and ends at (0, 0)
        QVGPoint end;
    } cases[] = {
        {{-10, 0}, {20, 20}},   // heading right, turning down
        {{-10, 0}, {20, -20}},  // heading right, turning up
        {{0, -10}, {20, 20}},   // heading down, turning left on screen
        {{10, 0}, {-20, 20}},   // heading left, turning down
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.before.x << "," << c.before.y);
        OwnedPath path;
        QVGPathMoveTo(path, c.before);
        QVGPathLineTo(path, {0, 0});
        QVGPathSmoothEllipticArcTo(path, {20, 20}, 0, c.end);
        Walk walk = Iterate(path);
        ASSERT_TRUE(walk.result);
        ASSERT_EQ(walk.steps[2].instruction, kQVGPathInstructionCubicTo);
        // The first control point leaves (0, 0) along the incoming direction.
        QVGPoint first = walk.steps[2].points[0];
        double incoming_x = -c.before.x, incoming_y = -c.before.y;
        double along = first.x * incoming_x + first.y * incoming_y;
        double across = first.x * incoming_y - first.y * incoming_x;
        EXPECT_GT(along, 0);
        EXPECT_NEAR(across, 0, 1e-3);
        // The direction of the turn.
        QVGPoint last = walk.steps.back().instruction == kQVGPathInstructionEnd
                            ? walk.steps[walk.steps.size() - 2].points.back()
                            : QVGPoint{};
        ExpectPoint(last, c.end.x, c.end.y, 2e-3f);
    }
}

TEST_F(GraphicsPathTest, TangentArcs) {
    // From (0, 0) along x to the corner (10, 0), then down to (10, 10), radius 5: a line to
    // (5, 0), a quarter circle centred (5, 5) to (10, 5), a line to (10, 10).
    OwnedPath path;
    QVGPathMoveTo(path, {0, 0});
    QVGPathArcTo(path, {10, 0}, {10, 10}, 5);
    Walk walk = Iterate(path);
    ASSERT_TRUE(walk.result);
    EXPECT_EQ(Codes(walk), (std::vector<QVGPathInstruction>{1, 2, 3, 2, 0}));
    ExpectPoint(walk.steps[1].points[0], 5, 0);
    ExpectPoint(walk.steps[2].points[2], 10, 5);
    EXPECT_NEAR(ExpectCubicsOnEllipse(walk, {5, 5, 5, 5, 0}, {5, 0}), std::numbers::pi / 2, 1e-4);

    // A radius larger than the distance to the tangent point starts at the current point.
    OwnedPath large;
    QVGPathMoveTo(large, {8, 0});
    QVGPathArcTo(large, {10, 0}, {10, 10}, 5);
    walk = Iterate(large);
    ExpectPoint(walk.steps[1].points[0], 8, 0);
    EXPECT_EQ(walk.steps[2].instruction, kQVGPathInstructionCubicTo);
}

}  // namespace
