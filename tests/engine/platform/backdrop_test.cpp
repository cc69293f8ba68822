// The backdrop's rules: the area of the first display it covers and the place of the
// presentation image.
#include "engine/platform/backdrop.h"

#include <gtest/gtest.h>

namespace {

TEST(BackdropTest, CoveredArea) {
    struct Case {
        const char* name;
        QVRectangle work_area;
        QVRectangle viewport;
        bool taskbar_was_hidden;
        QVRectangle covered;
    };
    const Case cases[] = {
        {"a work area as tall as the screen leaves 2 rows",
         {0, 0, 1024, 768},
         {0, 0, 1024, 768},
         false,
         {0, 0, 1024, 766}},
        {"a taskbar at the bottom", {0, 0, 1024, 728}, {0, 0, 1024, 768}, false, {0, 0, 1024, 728}},
        {"a taskbar at the top", {0, 40, 1024, 728}, {0, 0, 1024, 768}, false, {0, 40, 1024, 728}},
        {"a taskbar at the left, full height",
         {60, 0, 964, 768},
         {0, 0, 1024, 768},
         false,
         {60, 0, 964, 766}},
        {"the taskbar was hidden", {0, 0, 1024, 728}, {0, 0, 1024, 768}, true, {0, 0, 1024, 768}},
        {"hidden on a screen whose work area is whole",
         {0, 0, 800, 600},
         {0, 0, 800, 600},
         true,
         {0, 0, 800, 600}},
        {"a screen of 2 rows keeps them", {0, 0, 10, 2}, {0, 0, 10, 2}, false, {0, 0, 10, 2}},
        {"a first display away from the origin",
         {-1280, 0, 1280, 1024},
         {-1280, 0, 1280, 1024},
         false,
         {-1280, 0, 1280, 1022}},
    };
    for (const Case& c : cases) {
        QVRectangle got = QVBackdropCoveredArea(c.work_area, c.viewport, c.taskbar_was_hidden);
        EXPECT_EQ(got.x, c.covered.x) << c.name;
        EXPECT_EQ(got.y, c.covered.y) << c.name;
        EXPECT_EQ(got.width, c.covered.width) << c.name;
        EXPECT_EQ(got.height, c.covered.height) << c.name;
    }
}

TEST(BackdropTest, ImagePlace) {
    struct Case {
        QVRectangle backdrop;
        uint32_t width, height;
        QVGRectangle place;
    };
    const Case cases[] = {
        {{0, 0, 1024, 766}, 100, 50, {32, 684, 100, 50}},
        {{0, 0, 1024, 766}, 1, 1, {32, 733, 1, 1}},
        // Taller than the backdrop: it reaches up beyond the top edge.
        {{0, 0, 200, 100}, 20, 300, {32, -232, 20, 300}},
        {{0, 0, 200, 100}, 0, 0, {32, 68, 0, 0}},
        {{-100, 50, 300, 200}, 10, 10, {-68, 208, 10, 10}},
        {{0, 0, 65535, 65535}, 65535, 65535, {32, -32, 65535, 65535}},
    };
    for (const Case& c : cases) {
        QVGRectangle got = QVBackdropImageRect(c.backdrop, c.width, c.height);
        EXPECT_EQ(got.x, c.place.x) << c.width << "x" << c.height;
        EXPECT_EQ(got.y, c.place.y) << c.width << "x" << c.height;
        EXPECT_EQ(got.width, c.place.width) << c.width << "x" << c.height;
        EXPECT_EQ(got.height, c.place.height) << c.width << "x" << c.height;
    }
}

}  // namespace
