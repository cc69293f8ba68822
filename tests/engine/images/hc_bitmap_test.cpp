#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/images/codecs/hc_bitmap.h"
#include "foundation/foundation.h"
#include "foundation/name.h"
#include "graphics/library.h"

namespace {

using Bytes = std::vector<uint8_t>;

class Lines : public QVHcReportSink {
public:
    void Report(const char* line) override { lines.emplace_back(line); }
    std::vector<std::string> lines;
};

class HcBitmapTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QVInitialize());
        ASSERT_TRUE(QVGInitialize());
    }
    void TearDown() override {
        QVGFinalize();
        QVFinalize();
    }

    // The decoded image rows (without what a plane may hold beyond them).
    Bytes Decode(const Bytes& data, uint32_t width, uint32_t height) {
        QVHcPlane plane;
        EXPECT_TRUE(QVHcDecodeBitmap(data.data(), uint32_t(data.size()), width, height, state,
                                     &lines, plane));
        Bytes rows(plane.bits, plane.bits + size_t{plane.row_bytes} * height);
        std::free(plane.bits);
        return rows;
    }

    QVHcBitmapState state;
    Lines lines;
};

struct DecodeCase {
    const char* what;
    uint32_t width;
    uint32_t height;
    Bytes data;
    Bytes rows;
    std::vector<std::string> lines;
};

// Rows of 4 bytes (32 pixels) unless a case is wider.
const DecodeCase kDecodeCases[] = {
    {"a literal row, then a repeat of three copies of the row above; 0x81 after it writes one "
     "white row, the count back to 1",
     32,
     6,
     {0x80, 0xDE, 0xAD, 0xBE, 0xEF, 0xA3, 0x85, 0x81, 0x80, 0x11, 0x22, 0x33, 0x44},
     {0xDE, 0xAD, 0xBE, 0xEF, 0xDE, 0xAD, 0xBE, 0xEF, 0xDE, 0xAD, 0xBE, 0xEF,
      0xDE, 0xAD, 0xBE, 0xEF, 0,    0,    0,    0,    0x11, 0x22, 0x33, 0x44},
     {}},
    {"0x82 writes black rows; 0x86 copies the row two above; a zero byte before an opcode is "
     "skipped",
     32,
     4,
     {0x82, 0x00, 0x80, 1, 2, 3, 4, 0xA2, 0x86},
     {0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3, 4, 0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3, 4},
     {}},
    {"a count of 0 makes the next row opcode write nothing",
     32,
     1,
     {0xA0, 0x82, 0x80, 1, 2, 3, 4},
     {1, 2, 3, 4},
     {}},
    {"a copy from above on the first row gives white", 32, 1, {0x85}, {0, 0, 0, 0}, {}},
    {"byte opcodes: z zeros then d bytes, 8-byte copies, 16-byte zero runs",
     64,
     5,
     {0x21, 0xAA, 0xBB, 0x52, 1, 2, 3, 4, 5, 0xC1, 1, 2, 3, 4, 5, 6, 7, 8, 0xE1, 0x06},
     {0, 0xAA, 0xBB, 0, 0, 1, 2, 3, 4, 5, 1, 2, 3, 4, 5, 6, 7, 8, 0, 0,
      0, 0,    0,    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
     {}},
    {"mode 0x8C on a row starting 0x80: every pixel from the first black one on is black",
     32,
     1,
     {0x8C, 0x40, 0x80, 0, 0, 0},
     {0xFF, 0xFF, 0xFF, 0xFF},
     {}},
    {"mode 0x88 XORs bytes two apart, from the second row",
     32,
     2,
     {0x88, 0x40, 0x10, 0x20, 0x30, 0x40, 0x40, 0x10, 0x20, 0x30, 0x40},
     {0x10, 0x20, 0x30, 0x40, 0x10, 0x20, 0x20, 0x60},
     {}},
    {"mode 0x8A XORs the row above; a row opcode's row is not transformed",
     32,
     2,
     {0x80, 1, 2, 3, 4, 0x8A, 0x40, 0x10, 0x20, 0x30, 0x40},
     {1, 2, 3, 4, 0x11, 0x22, 0x33, 0x44},
     {}},
    {"mode 0x8B XORs the row two above, white above the first",
     32,
     3,
     {0x80, 1, 2, 3, 4, 0x8B, 0x40, 0x10, 0x20, 0x30, 0x40, 0x40, 5, 6, 7, 8},
     {1, 2, 3, 4, 0x10, 0x20, 0x30, 0x40, 4, 4, 4, 0x0C},
     {}},
    {"mode 0x8D: the running XOR a pixel apart, then the row above",
     32,
     2,
     {0x8D, 0x40, 0x80, 0, 0, 0, 0x40, 0x40, 0, 0, 0},
     {0xFF, 0xFF, 0xFF, 0xFF, 0x80, 0, 0, 0},
     {}},
    {"mode 0x8E: the running XOR two pixels apart, then the row two above",
     32,
     3,
     {0x8E, 0x40, 0x80, 0, 0, 0, 0x40, 0x40, 0, 0, 0, 0x40, 0, 0, 0, 0},
     {0xAA, 0xAA, 0xAA, 0xAA, 0x55, 0x55, 0x55, 0x55, 0xAA, 0xAA, 0xAA, 0xAA},
     {}},
    {"mode 0x8F XORs each byte with the one before, from the second row",
     32,
     2,
     {0x80, 1, 2, 3, 4, 0x8F, 0x40, 0x10, 0x20, 0x30, 0x40},
     {1, 2, 3, 4, 0x10, 0x30, 0x00, 0x40},
     {}},
    {"a row is transformed once it is complete, and 0x89 transforms nothing",
     32,
     2,
     {0x8C, 0x20, 0x80, 0, 0x20, 0, 0, 0x89, 0x40, 0x80, 0, 0, 0},
     {0xFF, 0xFF, 0xFF, 0xFF, 0x80, 0, 0, 0},
     {}},
    {"a byte opcode that writes nothing at a row start leaves the row above as it was",
     32,
     2,
     {0x8C, 0x40, 0x80, 0, 0, 0, 0xE0, 0xC0, 0x00, 0x00, 0x40, 0x80, 0, 0, 0},
     {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
     {}},
    {"opcode 0x87 is reported and keeps the rows before it",
     32,
     2,
     {0x80, 1, 2, 3, 4, 0x87, 0x82},
     {1, 2, 3, 4, 0, 0, 0, 0},
     {"Unknown BMAP opcode 87 at offset 6, line 1"}},
    {"opcodes 0x90 to 0x9F are unknown too",
     32,
     1,
     {0x00, 0x9F},
     {0, 0, 0, 0},
     {"Unknown BMAP opcode 9f at offset 2, line 0"}},
    {"data that end inside a copy keep what they held",
     32,
     2,
     {0x82, 0x40, 0x11, 0x22},
     {0xFF, 0xFF, 0xFF, 0xFF, 0x11, 0x22, 0, 0},
     {"Error: ran off end of image at offset 4 line 1"}},
    {"data that end before the image",
     32,
     2,
     {0x82},
     {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0},
     {"Error: ran off end of image at offset 1 line 1"}},
    {"a pattern opcode without its byte",
     32,
     1,
     {0x83},
     {0, 0, 0, 0},
     {"Error: ran off end of image at offset 1 line 0"}},
    {"a copy past the image end is reported and cut at the image",
     32,
     1,
     {0xC1, 1, 2, 3, 4, 5, 6, 7, 8},
     {1, 2, 3, 4},
     {"Error: ran off end of image at offset 9 line 0"}},
    // 496 zero bytes from one opcode: past the 64 spare rows the original kept for overruns.
    {"a run far beyond the plane stays inside it",
     32,
     1,
     {0xFF},
     {0, 0, 0, 0},
     {"Error: ran off end of image at offset 1 line 0"}},
    {"rows past the image from a repeat",
     32,
     1,
     {0xBF, 0x82},
     {0xFF, 0xFF, 0xFF, 0xFF},
     {"Error: ran off end of image at offset 2 line 0"}},
};

TEST_F(HcBitmapTest, OpcodesAndRowModes) {
    for (const DecodeCase& c : kDecodeCases) {
        SCOPED_TRACE(c.what);
        state = {};
        lines.lines.clear();
        EXPECT_EQ(Decode(c.data, c.width, c.height), c.rows);
        EXPECT_EQ(lines.lines, c.lines);
    }
}

// The table outlives the bitmap: a later one (of any import) fills with what was stored.
TEST_F(HcBitmapTest, PatternTableCarriesOver) {
    EXPECT_EQ(Decode({0x84, 0x84}, 32, 2), (Bytes{0xAA, 0xAA, 0xAA, 0xAA, 0x55, 0x55, 0x55, 0x55}));
    EXPECT_EQ(Decode({0x83, 0xF0}, 32, 1), (Bytes{0xF0, 0xF0, 0xF0, 0xF0}));
    EXPECT_EQ(state.pattern[0], 0xF0);
    EXPECT_EQ(Decode({0xA2, 0x84, 0x83, 0x0F}, 32, 3),
              (Bytes{0xF0, 0xF0, 0xF0, 0xF0, 0x55, 0x55, 0x55, 0x55, 0x0F, 0x0F, 0x0F, 0x0F}));
    EXPECT_EQ(state.pattern[2], 0x0F);
    EXPECT_TRUE(lines.lines.empty());
}

TEST_F(HcBitmapTest, RowsAreWholeWords) {
    EXPECT_EQ(Decode({0x82}, 33, 1).size(), 8u);
    EXPECT_EQ(Decode({0x82}, 1, 1).size(), 4u);
    QVHcPlane plane;
    ASSERT_TRUE(QVHcDecodeBitmap(nullptr, 0, 0, 5, state, &lines, plane));
    EXPECT_EQ(plane.row_bytes, 0u);
    std::free(plane.bits);
    EXPECT_TRUE(lines.lines.empty());
}

// A version-2 BMAP block: mask and image rectangles {top, left, bottom, right}, then the data.
Bytes BmapBlock(const int16_t (&mask)[4], const int16_t (&image)[4], const Bytes& mask_data,
                const Bytes& image_data, uint32_t version = 2) {
    uint32_t shift = version == 1 ? 4 : 0;
    Bytes block(64 - shift, 0);
    auto put16 = [&](uint32_t at, int16_t v) {
        block[at] = uint8_t(uint16_t(v) >> 8);
        block[at + 1] = uint8_t(v);
    };
    auto put32 = [&](uint32_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            block[at + i] = uint8_t(v >> (24 - 8 * i));
    };
    block.insert(block.end(), mask_data.begin(), mask_data.end());
    block.insert(block.end(), image_data.begin(), image_data.end());
    put32(0, uint32_t(block.size()));
    std::copy_n("BMAP", 4, block.begin() + 4);
    put32(8, 4321);
    for (int i = 0; i < 4; ++i) {
        put16(32 - shift + 2 * i, mask[i]);
        put16(40 - shift + 2 * i, image[i]);
    }
    put32(56 - shift, uint32_t(mask_data.size()));
    return block;
}

struct RectCase {
    const char* what;
    int16_t edges[4];  // top, left, bottom, right
    QVRectangle rect;
    bool plane;
};

const RectCase kRectCases[] = {
    {"left 37 and right 100 give x 32 and width 96", {5, 37, 9, 100}, {32, 5, 96, 4}, true},
    {"edges on boundaries stay", {0, 0, 342, 512}, {0, 0, 512, 342}, true},
    {"a right edge left of the left one gives no plane", {0, 40, 10, 39}, {32, 0, 0, 0}, false},
    {"a bottom above the top gives no plane", {10, 0, 9, 32}, {0, 10, 0, 0}, false},
    {"an empty rectangle gives no plane", {0, 0, 0, 0}, {0, 0, 0, 0}, false},
};

TEST_F(HcBitmapTest, BmapRectanglesOnWordBoundaries) {
    for (uint32_t version : {1u, 2u})
        for (const RectCase& c : kRectCases) {
            SCOPED_TRACE(c.what);
            SCOPED_TRACE(version);
            Bytes block = BmapBlock({0, 0, 0, 0}, c.edges, {}, {0x81}, version);
            QVHcBitmap bitmap;
            ASSERT_TRUE(
                bitmap.ParseBmap(block.data(), uint32_t(block.size()), version, state, &lines));
            EXPECT_EQ(bitmap.id, 4321u);
            EXPECT_EQ(bitmap.image_rect.x, c.rect.x);
            EXPECT_EQ(bitmap.image_rect.y, c.rect.y);
            EXPECT_EQ(bitmap.image_rect.width, c.rect.width);
            EXPECT_EQ(bitmap.image_rect.height, c.rect.height);
            EXPECT_EQ(bitmap.image.bits != nullptr, c.plane);
            EXPECT_EQ(bitmap.mask.bits, nullptr);
        }
}

TEST_F(HcBitmapTest, DamagedBmapBlocksAreRefused) {
    Bytes block = BmapBlock({0, 0, 1, 32}, {0, 0, 1, 32}, {0x82}, {0x82});
    QVHcBitmap bitmap;
    EXPECT_FALSE(bitmap.ParseBmap(block.data(), 63, 2, state, &lines));
    EXPECT_TRUE(bitmap.ParseBmap(block.data(), 60, 1, state, &lines));
    // Mask data running past the block.
    block[59] = 3;
    EXPECT_FALSE(bitmap.ParseBmap(block.data(), uint32_t(block.size()), 2, state, &lines));
    EXPECT_EQ(bitmap.image.bits, nullptr);
}

uint32_t Pixel(const QVImageBitmap* bitmap, uint32_t x, uint32_t y) {
    return QVImageBitmapGetPixel(bitmap, x, y);
}

constexpr uint32_t kBlack = 0xFF000000;
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kClear = 0;

// With a mask larger than the image, the image lies at its offset inside the mask's rectangle,
// black on opaque white.
TEST_F(HcBitmapTest, MaskLargerThanImage) {
    Bytes block = BmapBlock({0, 0, 4, 64}, {1, 32, 2, 64}, {0xA3, 0x82, 0x81},
                            {0x80, 0xF0, 0x00, 0x00, 0x01});
    QVHcBitmap bitmap;
    ASSERT_TRUE(bitmap.ParseBmap(block.data(), uint32_t(block.size()), 2, state, &lines));
    QVImageBitmap* pixels = nullptr;
    ASSERT_TRUE(bitmap.BuildBitmap(pixels));
    EXPECT_EQ(bitmap.image.bits, nullptr);
    EXPECT_EQ(bitmap.image_rect.x, 0);
    EXPECT_EQ(bitmap.image_rect.y, 0);
    ASSERT_EQ(pixels->width, 64u);
    ASSERT_EQ(pixels->height, 4u);
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 64; ++x) {
            bool black = y == 1 && ((x >= 32 && x < 36) || x == 63);
            uint32_t expected = y == 3 ? kClear : black ? kBlack : kWhite;
            ASSERT_EQ(Pixel(pixels, x, y), expected) << x << "," << y;
        }
    EXPECT_TRUE(pixels->has_transparency);
    QVImageBitmapDestroy(pixels);
    EXPECT_TRUE(lines.lines.empty());
}

// Rectangles at opposite corners of the coordinate range: no bitmap holds their union, and the
// planes are not placed into one.
TEST_F(HcBitmapTest, UnionTooLargeGivesNoImage) {
    Bytes block =
        BmapBlock({-32000, -32000, -31999, -31968}, {32000, 32000, 32001, 32032}, {0x82}, {0x82});
    QVHcBitmap bitmap;
    ASSERT_TRUE(bitmap.ParseBmap(block.data(), uint32_t(block.size()), 2, state, &lines));
    ASSERT_NE(bitmap.mask.bits, nullptr);
    ASSERT_NE(bitmap.image.bits, nullptr);
    QVImageBitmap* pixels = nullptr;
    EXPECT_FALSE(bitmap.BuildBitmap(pixels));
    EXPECT_EQ(pixels, nullptr);
    EXPECT_EQ(bitmap.image.bits, nullptr);
    EXPECT_EQ(bitmap.mask.bits, nullptr);
}

QVNameRef Name(const char* text) {
    QVNameRef name = nullptr;
    EXPECT_TRUE(QVNameCreateWithNativeChars(text, std::char_traits<char>::length(text), name));
    return name;
}

TEST_F(HcBitmapTest, IconsSixteenToARow) {
    Bytes icon(128, 0);
    icon[0] = 0x80;
    icon[127] = 0x01;
    QVHcBitmap icons[17];
    for (QVHcBitmap& i : icons)
        ASSERT_TRUE(i.ParseIcon(uint32_t(&i - icons), nullptr, icon.data(), 128, state));
    EXPECT_EQ(icons[15].image_rect.x, 480);
    EXPECT_EQ(icons[15].image_rect.y, 0);
    EXPECT_EQ(icons[16].image_rect.x, 0);
    EXPECT_EQ(icons[16].image_rect.y, 32);
    EXPECT_EQ(icons[16].image_rect.width, 32);
    EXPECT_EQ(icons[16].image_rect.height, 32);
    EXPECT_EQ(icons[16].id, 16u);
    EXPECT_EQ(icons[16].name, kQVEmptyName);

    // Without a mask: black where set, transparent elsewhere.
    QVImageBitmap* pixels = nullptr;
    ASSERT_TRUE(icons[16].BuildBitmap(pixels));
    EXPECT_EQ(Pixel(pixels, 0, 0), kBlack);
    EXPECT_EQ(Pixel(pixels, 1, 0), kClear);
    EXPECT_EQ(Pixel(pixels, 31, 31), kBlack);
    EXPECT_EQ(Pixel(pixels, 30, 31), kClear);
    QVImageBitmapDestroy(pixels);

    QVHcBitmap short_icon;
    EXPECT_FALSE(short_icon.ParseIcon(1, nullptr, icon.data(), 127, state));
    EXPECT_EQ(state.icon_x, 32);
    EXPECT_EQ(state.icon_y, 32);
}

TEST_F(HcBitmapTest, CursorsWithMaskAndHotSpot) {
    Bytes cursor(68, 0);
    cursor[0] = 0xC0;        // image: two black pixels at the top left
    cursor[32] = 0xE0;       // mask: three pixels inside
    cursor[65] = 3;          // vertical
    cursor[67] = 10;         // horizontal
    cursor[32 + 31] = 0x01;  // the last pixel inside, not black
    QVNameRef name = Name("hand");
    QVHcBitmap cursors[33];
    for (QVHcBitmap& c : cursors)
        ASSERT_TRUE(c.ParseCursor(7, name, cursor.data(), 68, state));
    QVValueRelease(name);
    EXPECT_EQ(cursors[31].image_rect.x, 496);
    EXPECT_EQ(cursors[32].image_rect.x, 0);
    EXPECT_EQ(cursors[32].image_rect.y, 16);
    EXPECT_EQ(cursors[32].mask_rect.y, 16);
    EXPECT_EQ(cursors[32].x_hot, 10);
    EXPECT_EQ(cursors[32].y_hot, 3);
    EXPECT_EQ(cursors[32].image.row_bytes, 4u);  // rows of whole words

    QVImageBitmap* pixels = nullptr;
    ASSERT_TRUE(cursors[0].BuildBitmap(pixels));
    ASSERT_EQ(pixels->width, 16u);
    ASSERT_EQ(pixels->height, 16u);
    EXPECT_EQ(Pixel(pixels, 0, 0), kBlack);
    EXPECT_EQ(Pixel(pixels, 1, 0), kBlack);
    EXPECT_EQ(Pixel(pixels, 2, 0), kWhite);
    EXPECT_EQ(Pixel(pixels, 3, 0), kClear);
    EXPECT_EQ(Pixel(pixels, 15, 15), kWhite);
    EXPECT_EQ(Pixel(pixels, 14, 15), kClear);
    QVImageBitmapDestroy(pixels);

    QVHcBitmap short_cursor;
    EXPECT_FALSE(short_cursor.ParseCursor(1, nullptr, cursor.data(), 67, state));
}

TEST_F(HcBitmapTest, ImageContentCarriesTheRecord) {
    Bytes cursor(68, 0);
    cursor[0] = 0x80;
    cursor[32] = 0x80;
    cursor[65] = 3;
    cursor[67] = 10;
    state.cursor_x = 48;
    QVNameRef name = Name("arrow");
    QVHcBitmap bitmap;
    ASSERT_TRUE(bitmap.ParseCursor(128, name, cursor.data(), 68, state));
    bitmap.visible = 0;
    QVHcImageContent content;
    ASSERT_TRUE(bitmap.BuildImage(true, content));
    EXPECT_EQ(content.id, 128u);
    EXPECT_EQ(content.rectangle.x, 48);
    EXPECT_EQ(content.rectangle.width, 16);
    EXPECT_FALSE(content.visible);
    EXPECT_EQ(content.name, name);
    EXPECT_EQ(content.x_hot, 10);
    EXPECT_EQ(content.y_hot, 3);
    ASSERT_NE(content.record, nullptr);
    EXPECT_EQ(content.record->width, 16u);
    EXPECT_EQ(content.record->height, 16u);
    QVValueRelease(name);
    // The planes went with the build: a second one gives nothing.
    QVHcImageContent again;
    EXPECT_FALSE(bitmap.BuildImage(true, again));
    EXPECT_EQ(again.record, nullptr);
}

TEST_F(HcBitmapTest, NoImagePlaneNoImage) {
    Bytes block = BmapBlock({0, 0, 1, 32}, {0, 0, 0, 0}, {0x82}, {});
    QVHcBitmap bitmap;
    ASSERT_TRUE(bitmap.ParseBmap(block.data(), uint32_t(block.size()), 2, state, &lines));
    EXPECT_NE(bitmap.mask.bits, nullptr);
    QVImageBitmap* pixels = nullptr;
    EXPECT_FALSE(bitmap.BuildBitmap(pixels));
    EXPECT_EQ(bitmap.mask.bits, nullptr);
}

Bytes ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), {});
}

uint32_t Big32(const Bytes& d, size_t at) {
    return (uint32_t{d[at]} << 24) | (uint32_t{d[at + 1]} << 16) | (uint32_t{d[at + 2]} << 8) |
           d[at + 3];
}

// A stack's BMAP blocks in file order, as the importer reads them: the pattern table runs
// through them. The pictures are laid on white at their rectangles, each alone and all together.
struct StackPictures {
    std::vector<uint32_t> ids;
    std::vector<std::vector<uint32_t>> alone;  // 512 × 342, white where transparent
    std::vector<uint32_t> together;
};

void ReadPictures(const Bytes& stack, QVHcBitmapState& state, Lines& lines,
                  StackPictures& r_pictures) {
    uint32_t version = stack[108] == 0 ? 1 : stack[108];
    r_pictures.together.assign(512 * 342, kWhite);
    for (size_t at = 0; at + 12 <= stack.size();) {
        uint32_t size = Big32(stack, at);
        ASSERT_GE(size, 12u);
        ASSERT_LE(size, stack.size() - at);
        std::string type(stack.begin() + at + 4, stack.begin() + at + 8);
        if (type == "TAIL") break;
        if (type == "BMAP") {
            QVHcBitmap bitmap;
            ASSERT_TRUE(bitmap.ParseBmap(stack.data() + at, size, version, state, &lines));
            QVImageBitmap* pixels = nullptr;
            ASSERT_TRUE(bitmap.BuildBitmap(pixels));
            std::vector<uint32_t> alone(512 * 342, kWhite);
            for (uint32_t y = 0; y < pixels->height; ++y)
                for (uint32_t x = 0; x < pixels->width; ++x) {
                    uint32_t p = Pixel(pixels, x, y);
                    uint32_t cx = bitmap.image_rect.x + x, cy = bitmap.image_rect.y + y;
                    if ((p >> 24) == 0 || cx >= 512 || cy >= 342) continue;
                    alone[cy * 512 + cx] = p;
                    r_pictures.together[cy * 512 + cx] = p;
                }
            QVImageBitmapDestroy(pixels);
            r_pictures.ids.push_back(bitmap.id);
            r_pictures.alone.push_back(std::move(alone));
        }
        at += size;
    }
}

// TestBitmap's card picture equals the card as the other reader renders it, pixel for pixel.
// Its background picture (342 pattern rows) comes first in the file; with the table's first
// contents it is a 50% grey. The rendering is white there because the background hides its
// picture (the importer's test checks that); laid together, the two are the OR of both.
TEST_F(HcBitmapTest, TestBitmapStackMatchesItsRendering) {
    std::string dir = ZQ_HYPERCARD_DATA_DIR;
    Bytes stack = ReadFile(dir + "/TestBitmap.stack");
    if (stack.size() < 2048) GTEST_SKIP() << "no TestBitmap.stack";
    if (std::system("command -v giftopnm >/dev/null 2>&1") != 0) GTEST_SKIP() << "no netpbm";
    std::string pbm = ::testing::TempDir() + "hc_bitmap_test_card.pbm";
    std::string command = "giftopnm '" + dir + "/TestBitmap 1.gif' > " + pbm + " 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    Bytes reference = ReadFile(pbm);
    std::remove(pbm.c_str());
    std::string head = "P4\n512 342\n";
    ASSERT_GE(reference.size(), head.size() + 64 * 342);
    ASSERT_EQ(std::string(reference.begin(), reference.begin() + head.size()), head);
    auto black = [&](uint32_t x, uint32_t y) {
        return (reference[head.size() + y * 64 + x / 8] & (0x80 >> (x % 8))) != 0;
    };

    StackPictures pictures;
    ASSERT_NO_FATAL_FAILURE(ReadPictures(stack, state, lines, pictures));
    ASSERT_EQ(pictures.ids, (std::vector<uint32_t>{3920, 3701}));  // background, card
    EXPECT_TRUE(lines.lines.empty());
    uint32_t card_differs = 0, background_differs = 0, together_differs = 0;
    for (uint32_t y = 0; y < 342; ++y)
        for (uint32_t x = 0; x < 512; ++x) {
            uint32_t i = y * 512 + x;
            card_differs += (pictures.alone[1][i] == kBlack) != black(x, y);
            bool grey = ((y % 2 == 0 ? 0xAA : 0x55) & (0x80 >> (x % 8))) != 0;
            background_differs += (pictures.alone[0][i] == kBlack) != grey;
            together_differs += (pictures.together[i] == kBlack) != (black(x, y) || grey);
        }
    EXPECT_EQ(card_differs, 0u);
    EXPECT_EQ(background_differs, 0u);
    EXPECT_EQ(together_differs, 0u);
}

}  // namespace
