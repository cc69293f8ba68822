#include "engine/images/context.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/images/pattern.h"
#include "foundation/foundation.h"
#include "graphics/library.h"

namespace {

void Record(void* user_data, const char* line) {
    static_cast<std::vector<std::string>*>(user_data)->push_back(line);
}

class ContextTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QVInitialize());
        ASSERT_TRUE(QVGInitialize());
    }
    void TearDown() override {
        QVGFinalize();
        QVFinalize();
    }
};

TEST_F(ContextTest, RecordsEachCallAndRestoresWhatASaveKept) {
    std::vector<std::string> lines;
    QVContext context(Record, &lines);
    EXPECT_EQ(context.GetGraphicsContext(), nullptr);
    EXPECT_EQ(context.GetDepth(), 32u);
    context.SetFunction(3);
    context.SetForeground({1, 2, 3});
    context.Save();
    context.SetFunction(29);
    context.SetOpacity(128);
    context.SetForeground({4, 5, 6});
    context.SetLineAttributes(2, 1, 0, 0);
    const uint8_t dashes[2] = {4, 2};
    context.SetDashes(1, dashes, 2);
    context.ClipToRect({1, 2, 3, 4});
    context.FillRect({0, 0, 10, 10});
    context.DrawRect({-5, 0, 10, 10}, true);
    context.Restore();
    EXPECT_EQ(context.GetFunction(), 3u);
    EXPECT_EQ(context.GetOpacity(), 255);
    EXPECT_EQ(context.GetForeground().blue, 3);
    uint16_t width;
    uint32_t style, cap, join;
    context.GetLineAttributes(width, style, cap, join);
    EXPECT_EQ(width, 0);
    // A restore without a save changes nothing.
    context.Restore();
    EXPECT_EQ(context.GetFunction(), 3u);
    std::vector<std::string> expected = {"SetFunction 3",
                                         "SetForeground 1,2,3",
                                         "Save",
                                         "SetFunction 29",
                                         "SetOpacity 128",
                                         "SetForeground 4,5,6",
                                         "SetLineAttributes 2,1,0,0",
                                         "SetDashes 1 4,2",
                                         "ClipToRect 1,2,3,4",
                                         "FillRect 0,0,10,10",
                                         "DrawRect -5,0,10,10 inset",
                                         "Restore",
                                         "Restore"};
    EXPECT_EQ(lines, expected);
}

TEST_F(ContextTest, DrawsIntoAGraphicsContextWithinTheClip) {
    QVGContextRef graphics = nullptr;
    ASSERT_TRUE(QVGContextCreate(8, 8, true, graphics));
    {
        QVContext context(graphics);
        context.SetForeground({0xFFFF, 0, 0});
        context.Save();
        context.ClipToRect({0, 0, 4, 8});
        context.FillRect({0, 0, 8, 2});
        context.Restore();
        // The origin moves what is drawn; the restored clip lets it reach the right half.
        context.SetOrigin(4, 4);
        context.FillRect({2, 2, 1, 1});
    }
    auto pixels = static_cast<const uint32_t*>(QVGContextGetPixels(graphics));
    uint32_t stride = 8;
    EXPECT_EQ(pixels[0] & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(pixels[3] & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(pixels[4], 0u);
    EXPECT_EQ(pixels[6 * stride + 6] & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(pixels[5 * stride + 5], 0u);
    QVGContextRelease(graphics);
}

// A tiled fill repeats the pattern from its origin; the context holds the pattern while the style
// (or a saved state) keeps it, and gives it back after.
TEST_F(ContextTest, TiledFillsRepeatThePatternFromItsOrigin) {
    // Two pixels: green then blue.
    uint32_t tile[2] = {0xFF00FF00u, 0xFF0000FFu};
    QVGRaster raster{kQVGRasterFormatOpaque, 2, 1, 8, tile};
    QVPatternRef pattern = nullptr;
    ASSERT_TRUE(QVPatternCreateWithRaster(raster, 1, 0, pattern));
    QVGContextRef graphics = nullptr;
    ASSERT_TRUE(QVGContextCreate(6, 1, true, graphics));
    {
        QVContext context(graphics);
        context.Save();
        context.SetFillStyle(kQVFillStyleTiled, pattern, 1, 0);
        EXPECT_EQ(pattern->references, 2);
        context.Save();
        EXPECT_EQ(pattern->references, 3);
        context.FillRect({0, 0, 6, 1});
        context.Restore();
        context.Restore();
        EXPECT_EQ(pattern->references, 1);
        context.SetFillStyle(kQVFillStyleTiled, pattern, 0, 0);
    }
    EXPECT_EQ(pattern->references, 1);
    auto pixels = static_cast<const uint32_t*>(QVGContextGetPixels(graphics));
    std::vector<uint32_t> row(pixels, pixels + 6);
    for (uint32_t& pixel : row)
        pixel &= 0xFFFFFF;
    EXPECT_EQ(row, (std::vector<uint32_t>{0xFF, 0xFF00, 0xFF, 0xFF00, 0xFF, 0xFF00}));
    QVGContextRelease(graphics);
    QVPatternRelease(pattern);
}

}  // namespace
