// Dash patterns re-phased, the runs of an image's alpha and native runs of UTF-16 text.
#include "engine/platform/draw_conversions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Runs the drawing conversions on small literal inputs and compares whole outputs with results
// worked out by hand. Most of the functions write into a buffer the caller sizes and report how
// much they wrote, so the tests preset some buffers and counts to values that an untouched output
// would still show. The alpha walk instead hands its runs to a callback, whose false answer ends
// it early.
TEST(DrawConversionsTest, DashPatternsStartAtThePhase) {
    struct Case {
        std::vector<uint8_t> lengths;
        uint16_t phase;
        std::vector<uint8_t> expected;
    };
    // Even places are dashes, odd ones gaps. Phase 5 in {4, 2} skips the 4 and one unit of the
    // gap, so the result opens with a dash of 0, then the remaining gap of 1, the 4, and the 1 cut
    // off before. Phase 65535 is 3 modulo 6, which gives {1, 2, 3}.
    const Case cases[] = {
        {{4, 2}, 5, {0, 1, 4, 1}},
        {{4, 2}, 0, {4, 2}},
        {{4, 2}, 1, {3, 2, 1}},
        {{4, 2}, 4, {0, 2, 4}},
        {{4, 2}, 6, {4, 2}},
        {{4, 2}, 65535, {1, 2, 3}},
        {{1, 2, 3}, 4, {2, 1, 2, 1}},
        {{0, 3}, 1, {0, 2, 0, 1}},
        // Nothing but zeros would never end the walk: the pattern stays as it is.
        {{0, 0}, 3, {0, 0}},
        {{0}, 0, {0}},
    };
    for (const Case& c : cases) {
        // Splitting an entry adds one and a leading zero dash adds another, hence room for two
        // more than the input.
        std::vector<uint8_t> out(c.lengths.size() + 2, 0xEE);
        uint32_t count = QVDashPatternApplyPhase(c.phase, c.lengths.data(),
                                                 uint32_t(c.lengths.size()), out.data());
        out.resize(count);
        EXPECT_EQ(out, c.expected) << "phase " << c.phase;
    }
}

struct AlphaRun {
    uint32_t x, y, width;
    bool operator==(const AlphaRun& other) const {
        return x == other.x && y == other.y && width == other.width;
    }
};

bool Collect(void* context, uint32_t x, uint32_t y, uint32_t width) {
    auto* runs = static_cast<std::vector<AlphaRun>*>(context);
    runs->push_back({x, y, width});
    return runs->size() < 3;
}

TEST(DrawConversionsTest, AlphaRunsRowByRow) {
    // 3 by 2 with a transparent middle column.
    uint32_t pixels[6] = {0xFF000000, 0x00FFFFFF, 0x01000000, 0x80FFFFFF, 0, 0xFF000000};
    // The stride is 3 pixels of 4 bytes. Alpha alone decides: 0x00FFFFFF is skipped despite its
    // colour, 0x01000000 counts.
    QVGRaster raster = {kQVGRasterFormatPremultiplied, 3, 2, 12, pixels};
    std::vector<AlphaRun> runs;
    // The callback stops after three.
    EXPECT_FALSE(QVRasterForEachAlphaRun(raster, Collect, &runs));
    // The fourth run, {2, 1, 1}, is not reported because Collect answers false on the third.
    EXPECT_EQ(runs, (std::vector<AlphaRun>{{0, 0, 1}, {2, 0, 1}, {0, 1, 1}}));
    uint32_t row[5] = {0, 0xFF000000, 0xFF000000, 0, 0xFF000000};
    runs.clear();
    EXPECT_TRUE(
        QVRasterForEachAlphaRun({kQVGRasterFormatPremultiplied, 5, 1, 20, row}, Collect, &runs));
    EXPECT_EQ(runs, (std::vector<AlphaRun>{{1, 0, 2}, {4, 0, 1}}));
}

TEST(DrawConversionsTest, NativeRuns) {
    struct Case {
        std::u16string text;
        size_t consumed;
        std::string bytes;
    };
    // A run is either text with native bytes or text without any, and the latter is consumed with
    // no output. "e" and U+0301 compose to the one byte 0xE9, while "x" with the same accent has
    // no byte, so both units go together.
    const Case cases[] = {
        {u"abc", 3, "abc"},        {u"e\u0301x", 3, "\xE9x"},
        {u"x\u0301e", 2, ""},      {u"ab\u4E00c", 2, "ab"},
        {u"\u4E00\u4E01a", 2, ""}, {u"\u20AC\u00E9\u00A0", 3, "\x80\xE9\xA0"},
        {u"\U0001F600a", 2, ""},   {u"a\u0301\u0301", 3, ""},
        {u"\u0080", 1, ""},        {u"", 0, ""},
    };
    for (const Case& c : cases) {
        std::string out(c.text.size() + 1, '\0');
        size_t produced = 99;
        size_t consumed = QVTextTakeNativeRun(c.text.data(), c.text.size(), out.data(), produced);
        out.resize(produced);
        EXPECT_EQ(consumed, c.consumed) << c.text.size();
        EXPECT_EQ(out, c.bytes);
    }
}

}  // namespace

namespace {

TEST(DrawConversionsTest, TextToUnicodeOfTheFixedSets) {
    const uint8_t bytes[] = {'a', 0xE9, 0x80};
    uint8_t out[8] = {};
    uint32_t written = 99;
    EXPECT_TRUE(QVTextToUnicode(0, bytes, 3, out, sizeof out, written));
    EXPECT_EQ(written, 0u);
    // Each byte is widened to two, low byte first, so 0x80 becomes U+0080 and not the euro sign.
    EXPECT_TRUE(QVTextToUnicode(1, bytes, 3, out, sizeof out, written));
    EXPECT_EQ(written, 6u);
    const uint8_t expected[6] = {'a', 0, 0xE9, 0, 0x80, 0};
    EXPECT_EQ(std::memcmp(out, expected, 6), 0);
    // Two bytes a byte must fit.
    EXPECT_FALSE(QVTextToUnicode(1, bytes, 3, out, 5, written));
}

}  // namespace
