// The sine table and outlines against outline_vectors.txt (made by outline_vectors.py beside this
// file), and the rectangle and point-list routines.
#include "engine/exec/outlines.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "engine/exec/rectangles.h"
#include "foundation/value.h"

namespace {

struct Vectors {
    std::map<int, std::pair<int, int>> sines;
    std::map<std::string, std::string> outlines;
};

const Vectors& OutlineVectors() {
    static const Vectors vectors = [] {
        Vectors table;
        std::string here = __FILE__;
        std::ifstream file(here.substr(0, here.find_last_of("/\\") + 1) + "outline_vectors.txt");
        std::string line;
        while (std::getline(file, line)) {
            std::istringstream words(line);
            std::string kind;
            words >> kind;
            if (kind == "sine") {
                int d, s, c;
                words >> d >> s >> c;
                table.sines[d] = {s, c};
            } else {
                std::string name, rest;
                words >> name;
                std::getline(words, rest);
                table.outlines[name] = rest.empty() ? rest : rest.substr(1);
            }
        }
        return table;
    }();
    return vectors;
}

std::string Points(const QVPoint* points, uint32_t count) {
    std::string out;
    for (uint32_t i = 0; i < count; ++i) {
        if (i > 0) out += " ";
        out += std::to_string(points[i].x) + "," + std::to_string(points[i].y);
    }
    return out;
}

TEST(OutlinesTest, SineTableMatchesMath) {
    ASSERT_EQ(OutlineVectors().sines.size(), 91u);
    for (const auto& [degree, entry] : OutlineVectors().sines) {
        EXPECT_EQ(QVSineTable[degree].sine, entry.first) << degree;
        EXPECT_EQ(QVSineTable[degree].cosine, entry.second) << degree;
    }
}

TEST(OutlinesTest, OvalsRoundRectanglesAndArcs) {
    struct Case {
        const char* name;
        QVRectangle rectangle;
        uint32_t radius;
        int32_t start, arc;
        bool opaque;
    } cases[] = {
        {"oval", {0, 0, 100, 60}, 100, 0, 0, false},
        {"round-rect", {10, 20, 80, 40}, 8, 0, 0, false},
        {"lower-half", {-20, 5, 61, 41}, 100, 180, 180, false},
        {"pie-300-120", {0, 0, 50, 50}, 100, 300, 120, true},
        {"arc-300-120", {0, 0, 50, 50}, 100, 300, 120, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QVPoint* points = nullptr;
        uint32_t count = 0;
        ASSERT_TRUE(
            QVRoundRectPoints(c.rectangle, c.radius, c.start, c.arc, c.opaque, points, count));
        EXPECT_LE(count, 360u);
        auto expected = OutlineVectors().outlines.find(c.name);
        ASSERT_NE(expected, OutlineVectors().outlines.end());
        EXPECT_EQ(Points(points, count), expected->second);
        QVMemoryDeallocate(points);
    }
}

TEST(OutlinesTest, RectangleTests) {
    struct Case {
        const char* what;
        bool got, want;
    } cases[] = {
        {"inside", QVRectIsInside({2, 2, 3, 3}, {0, 0, 5, 5}), true},
        {"touching the far edges", QVRectIsInside({2, 2, 3, 3}, {0, 0, 5, 4}), false},
        {"before the origin", QVRectIsInside({-1, 0, 2, 2}, {0, 0, 5, 5}), false},
        {"overlap", QVRectOverlapsWidened({4, 4, 3, 3}, {0, 0, 5, 5}), true},
        {"apart", QVRectOverlapsWidened({5, 0, 3, 3}, {0, 0, 5, 5}), false},
        // A line of width 0 on the left edge still meets: it counts as 1 wide.
        {"zero width", QVRectOverlapsWidened({3, 1, 0, 2}, {0, 0, 5, 5}), true},
        // Starting left of the second, it is moved back one pixel: one pixel over the origin
        // is then no overlap, two are.
        {"one pixel over", QVRectOverlapsWidened({-3, 0, 4, 3}, {0, 0, 5, 5}), false},
        {"two pixels over", QVRectOverlapsWidened({-3, 0, 5, 3}, {0, 0, 5, 5}), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.want) << c.what;

    auto same = [](QVRectangle a, QVRectangle b) {
        return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
    };
    EXPECT_TRUE(same(QVRectClipTo({-5, 5, 20, 20}, 0, 0, 10, 10), {0, 5, 10, 5}));
    // The sides that do not meet the bounds get extent 0.
    EXPECT_TRUE(same(QVRectClipTo({20, 2, 5, 5}, 0, 0, 10, 10), {20, 2, 0, 5}));
    // A rectangle of width 0 holds no point.
    EXPECT_FALSE(QVRectContainsPoint({10, 10, 0, 20}, {10, 10}));
    EXPECT_TRUE(same(QVRectOffset({1, 2, 3, 4}, -10, 32767), {-9, 32767, 3, 4}));
    // Intersect keeps the overlap of an axis that meets beside one that does not.
    EXPECT_TRUE(same(QVRectIntersect({0, 0, 10, 10}, {20, 5, 10, 10}), {20, 5, 0, 5}));
}

TEST(OutlinesTest, PointLists) {
    const QVPoint kBreak{-32768, -32768};
    QVPoint moved[] = {{1, 2}, kBreak, {3, 4}};
    QVPointsOffset(moved, 3, 10, -10);
    EXPECT_EQ(Points(moved, 3), "11,-8 -32768,-32768 13,-6");

    // A segment along the x axis: squared distance 19 is near for width 4 ((4/2)^2 + 16 = 20),
    // 20 is not; beyond the ends the distance is to the end point.
    QVPoint line[] = {{0, 0}, {100, 0}};
    struct Near {
        int32_t x, y;
        uint32_t width;
        bool near;
    } near[] = {
        {50, 4, 4, true}, {50, 5, 4, false}, {103, 3, 4, true}, {103, 4, 4, false},
        {-1, 4, 4, true}, {-2, 4, 4, false}, {50, 5, 10, true},
    };
    for (const Near& n : near)
        EXPECT_EQ(QVPointNearPolyline(line, 2, n.x, n.y, n.width), n.near) << n.x << "," << n.y;
    QVPoint single[] = {{5, 5}, {5, 5}};
    EXPECT_TRUE(QVPointNearPolyline(single, 2, 7, 7, 0));
    EXPECT_FALSE(QVPointNearPolyline(single, 1, 5, 5, 0));

    // A closed square and a point list too short to be a polygon.
    QVPoint square[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
    struct Inside {
        int32_t x, y;
        bool inside;
    } inside[] = {{5, 5, true}, {15, 5, false}, {-1, 5, false}, {5, 11, false}, {1, 9, true}};
    for (const Inside& i : inside)
        EXPECT_EQ(QVPolygonContainsPoint(square, 5, i.x, i.y), i.inside) << i.x << "," << i.y;
    EXPECT_FALSE(QVPolygonContainsPoint(square, 1, 0, 0));
}

}  // namespace
