/*
 * Checks the run-length packets and the compressed records built from them, in both directions.
 * Small word and byte streams are compared with streams worked out by hand; whole bitmaps are
 * compressed, decoded and compared pixel for pixel. A packet starts with a count byte: with the
 * high bit set one value is repeated, otherwise that many values follow. Damaged streams must make
 * the decoders fail without a write past the room they were given. The last test goes through the
 * global paint compression setting to see which form of storage it picks.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "engine/exec/engine_settings.h"
#include "engine/images/codecs/legacy_storage.h"
#include "engine/images/image_rep.h"
#include "foundation/foundation.h"
#include "graphics/library.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes EncodeWords(const std::vector<uint32_t>& words) {
    uint8_t* stream = nullptr;
    uint32_t length = 0;
    // The encoder allocates the stream; it is copied and freed here, so callers have nothing to
    // release.
    EXPECT_TRUE(QVRunLengthEncodeWords(words.data(), uint32_t(words.size()), stream, length));
    Bytes bytes(stream, stream + length);
    QVMemoryDeallocate(stream);
    return bytes;
}

Bytes EncodeBytes(const Bytes& input) {
    uint8_t* stream = nullptr;
    uint32_t length = 0;
    EXPECT_TRUE(QVRunLengthEncodeBytes(input.data(), uint32_t(input.size()), stream, length));
    Bytes bytes(stream, stream + length);
    QVMemoryDeallocate(stream);
    return bytes;
}

class LegacyStorageTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QVInitialize());
        ASSERT_TRUE(QVGInitialize());
    }
    void TearDown() override {
        // StoringFollowsThePaintCompression changes this global; putting it back keeps the tests
        // independent of their order.
        gQVPaintCompression = 6;
        QVGFinalize();
        QVFinalize();
    }
};

TEST_F(LegacyStorageTest, WordStreamsAsWorked) {
    const uint32_t a = 0xFF102030, b = 0x11223344, c = 0x55667788, d = 0x99AABBCC;
    // 0x84 is the run bit 0x80 plus a count of 4. Words are stored high byte first, so 0xFF102030
    // reads FF 10 20 30.
    EXPECT_EQ(EncodeWords({a, a, a, a, b, c, d}),
              (Bytes{0x84, 0xFF, 0x10, 0x20, 0x30,                          // a run of 4
                     0x02, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88,  // b, c
                     0x01, 0x99, 0xAA, 0xBB, 0xCC}));                       // d on its own
    EXPECT_EQ(EncodeWords({a, b, b}),
              (Bytes{0x01, 0xFF, 0x10, 0x20, 0x30, 0x82, 0x11, 0x22, 0x33, 0x44}));
    EXPECT_EQ(EncodeWords({}), Bytes{});
    // The last word is a packet of its own: more bytes than the words had.
    EXPECT_EQ(EncodeWords({a, b}),
              (Bytes{0x01, 0xFF, 0x10, 0x20, 0x30, 0x01, 0x11, 0x22, 0x33, 0x44}));
    EXPECT_EQ(EncodeWords({b}), (Bytes{0x01, 0x11, 0x22, 0x33, 0x44}));
    std::vector<uint32_t> long_run(300, a);
    // A count has 7 bits, so 300 equal words split into runs of 127, 127 and 46: three packets of
    // 5 bytes.
    Bytes runs = EncodeWords(long_run);
    ASSERT_EQ(runs.size(), 15u);
    EXPECT_EQ(runs[0], 0xFF);
    EXPECT_EQ(runs[5], 0xFF);
    EXPECT_EQ(runs[10], 0x80 | 46);
}

TEST_F(LegacyStorageTest, ByteStreamsAsWorked) {
    // Here, unlike with words, the last value joins the literal before it: 1, 2, 3 is one packet
    // of three. Two equal bytes already make a run, which ends the literal in front of it.
    struct Case {
        Bytes input;
        Bytes stream;
    } cases[] = {
        {{1, 2, 3}, {3, 1, 2, 3}}, {{1, 2, 2}, {1, 1, 0x82, 2}},          {{7}, {1, 7}},
        {{5, 5}, {0x82, 5}},       {{1, 2, 2, 3}, {1, 1, 0x82, 2, 1, 3}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EncodeBytes(c.input), c.stream);
    EXPECT_EQ(EncodeBytes(Bytes(300, 9)), (Bytes{0xFF, 9, 0xFF, 9, 0x80 | 46, 9}));
    // A literal stops at 127.
    Bytes ramp;
    for (uint32_t i = 0; i < 130; ++i)
        ramp.push_back(uint8_t(i));
    // 130 different bytes become a packet of 127 and one of 3, so the second count byte sits at 1
    // + 127 = 128.
    Bytes stream = EncodeBytes(ramp);
    ASSERT_EQ(stream.size(), 1u + 127 + 1 + 3);
    EXPECT_EQ(stream[0], 127);
    EXPECT_EQ(stream[128], 3);
}

TEST_F(LegacyStorageTest, DecodersStayInsideTheirDestination) {
    // The capacity is the room in bytes that the decoder may fill. Too much output or a packet
    // without all its bytes is a failure; a stream that ends early between packets is not.
    struct Case {
        const char* what;
        Bytes stream;
        uint32_t capacity;
        bool decoded;
    } cases[] = {
        {"exact", {0x82, 9, 1, 8}, 3, true},
        {"a run longer than the room", {0x84, 9}, 3, false},
        {"a literal longer than the room", {4, 1, 2, 3, 4}, 3, false},
        {"a packet after the room is full", {0x83, 9, 1, 1}, 3, false},
        {"a run without its byte", {0x82}, 3, false},
        {"a literal cut short", {3, 1, 2}, 3, false},
        {"short streams leave the rest", {0x82, 9}, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes out(c.capacity + 1, 0xEE);  // one guard byte past the room
        EXPECT_EQ(QVRunLengthDecodeBytes(c.stream.data(), uint32_t(c.stream.size()), out.data(),
                                         c.capacity),
                  c.decoded);
        EXPECT_EQ(out[c.capacity], 0xEE);
    }
    // Three words stand behind a room of two, so the third shows a write past the end.
    std::vector<uint32_t> words(3, 0xEEEEEEEE);
    const Bytes run = {0x83, 1, 2, 3, 4};
    EXPECT_FALSE(QVRunLengthDecodeWords(run.data(), uint32_t(run.size()), words.data(), 2));
    EXPECT_EQ(words[2], 0xEEEEEEEEu);
    const Bytes cut = {0x02, 1, 2, 3, 4, 5, 6, 7};
    EXPECT_FALSE(QVRunLengthDecodeWords(cut.data(), uint32_t(cut.size()), words.data(), 3));
    ASSERT_TRUE(QVRunLengthDecodeWords(run.data(), uint32_t(run.size()), words.data(), 3));
    EXPECT_EQ(words[2], 0x01020304u);
}

TEST_F(LegacyStorageTest, RowsArePaddedToFourBytes) {
    const Bytes rows = {0xAB, 0xCD, 0xEF, 0x01, 0x23, 0x45};  // two rows of 3
    uint8_t* stream = nullptr;
    uint32_t length = 0;
    // The rows are widened to 4 bytes with zeros and then packed as one stream, so a packet can
    // cross from one row to the next. Decoding drops the zeros again.
    ASSERT_TRUE(QVRunLengthEncodeRows(rows.data(), 3, 2, stream, length));
    EXPECT_EQ(Bytes(stream, stream + length),
              EncodeBytes({0xAB, 0xCD, 0xEF, 0, 0x01, 0x23, 0x45, 0}));
    Bytes back(6);
    ASSERT_TRUE(QVRunLengthDecodeRows(stream, length, back.data(), 3, 2));
    EXPECT_EQ(back, rows);
    QVMemoryDeallocate(stream);
}

// An image of the colours, drawn at random, some pixels transparent when asked.
QVImageBitmap* RandomImage(uint32_t colours, bool transparent, uint32_t width, uint32_t height,
                           uint32_t seed) {
    QVImageBitmap* bitmap = nullptr;
    if (!QVImageBitmapCreate(width, height, bitmap)) return nullptr;
    // The same seed gives the same picture in each run, as the standard fixes the output of
    // mt19937.
    std::mt19937 random(seed);
    std::vector<uint32_t> palette;
    // The low byte is 7 * i + 0x40 modulo 256, so entries less than 256 apart differ in it, and
    // beyond that the higher bytes tell them apart.
    for (uint32_t i = 0; i < colours; ++i)
        palette.push_back(0xFF000000 | (i * 0x010307 + 0x203040));
    for (uint32_t i = 0; i < width * height; ++i) {
        // Every colour appears at least once.
        uint32_t pick = i < colours ? i : random() % colours;
        bitmap->data[i] = palette[pick];
        // The first pixels are left alone, or a colour could vanish from the picture and throw its
        // count off.
        if (transparent && i >= colours && random() % 5 == 0) bitmap->data[i] = 0;
    }
    QVImageBitmapCheckTransparency(bitmap);
    return bitmap;
}

TEST_F(LegacyStorageTest, RandomImagesComeBackPixelForPixel) {
    // The counts sit on both sides of 8, 16 and 256. 23 × 19 is 437 pixels, enough for 257 colours
    // to appear.
    for (uint32_t colours : {1u, 2u, 8u, 9u, 16u, 17u, 256u, 257u})
        for (bool transparent : {false, true}) {
            SCOPED_TRACE(testing::Message() << colours << " colours, transparent " << transparent);
            QVImageBitmap* bitmap = RandomImage(colours, transparent, 23, 19, colours);
            ASSERT_NE(bitmap, nullptr);
            QVImageCompressedBitmap* record = nullptr;
            ASSERT_TRUE(QVImageBitmapCompressRunLength(bitmap, record));
            EXPECT_EQ(record->kind, kQVImageCompressionRunLength);
            EXPECT_EQ(record->mask_size != 0, transparent);
            // Up to 256 colours (the transparent one counted) the palette forms are used.
            uint32_t palette = colours + (transparent ? 1 : 0);
            if (palette > 256)
                EXPECT_EQ(record->color_count, 0u);
            else
                EXPECT_EQ(record->color_count, colours);
            QVImageCompressedBitmap* copy = nullptr;
            ASSERT_TRUE(QVImageCompressedBitmapCopy(record, copy));
            // Destroyed before the copy is decoded, so the copy must hold data of its own.
            QVImageCompressedBitmapDestroy(record);
            QVImageBitmap* back = nullptr;
            ASSERT_TRUE(QVImageCompressedBitmapDecodeRunLength(copy, back));
            ASSERT_EQ(back->width, 23u);
            ASSERT_EQ(back->height, 19u);
            EXPECT_EQ(std::vector<uint32_t>(back->data, back->data + 23 * 19),
                      std::vector<uint32_t>(bitmap->data, bitmap->data + 23 * 19));
            EXPECT_EQ(back->has_transparency, transparent);
            QVImageBitmapDestroy(back);
            QVImageCompressedBitmapDestroy(copy);
            QVImageBitmapDestroy(bitmap);
        }
}

TEST_F(LegacyStorageTest, StoredLayoutsByColourCount) {
    // Nine pixels take 5 bytes at 4 bits and 9 bytes at 8. The 18 pixels show 18 of the 20
    // colours, still more than 16.
    struct Case {
        uint32_t colours;
        bool planes;
        uint32_t row_bytes;  // of the packed index rows
    } cases[] = {{3, true, 0}, {12, false, 5}, {20, false, 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.colours);
        QVImageBitmap* bitmap = RandomImage(c.colours, false, 9, 2, 7);
        QVImageCompressedBitmap* record = nullptr;
        ASSERT_TRUE(QVImageBitmapCompressRunLength(bitmap, record));
        EXPECT_EQ(record->mask_size, 0u);
        EXPECT_EQ(record->planes != nullptr, c.planes);
        if (!c.planes) {
            // The rows have no padding here: widened to 4-byte steps the 5 bytes would become 8,
            // and the decoder would fail for lack of room.
            Bytes rows(c.row_bytes * 2);
            ASSERT_TRUE(QVRunLengthDecodeBytes(record->data, record->size, rows.data(),
                                               uint32_t(rows.size())));
            // Colours are numbered by first appearance: pixel 1 is colour 1.
            if (c.colours <= 16)
                EXPECT_EQ(rows[0], 0x10);  // the first pixel in the low nibble
            else
                EXPECT_EQ(rows[1], 1);
        }
        QVImageBitmap* back = nullptr;
        ASSERT_TRUE(QVImageCompressedBitmapDecodeRunLength(record, back));
        EXPECT_FALSE(back->has_transparency);
        QVImageBitmapDestroy(back);
        QVImageCompressedBitmapDestroy(record);
        QVImageBitmapDestroy(bitmap);
    }
}

// Pictures without pixels still name one colour, which must be in their table.
TEST_F(LegacyStorageTest, EmptyPicturesComeBackEmpty) {
    for (auto [width, height] : {std::pair{0u, 0u}, {0u, 3u}, {4u, 0u}}) {
        QVImageBitmap* bitmap = nullptr;
        ASSERT_TRUE(QVImageBitmapCreate(width, height, bitmap));
        QVImageCompressedBitmap* record = nullptr;
        ASSERT_TRUE(QVImageBitmapCompressRunLength(bitmap, record));
        QVImageBitmap* back = nullptr;
        ASSERT_TRUE(QVImageCompressedBitmapDecodeRunLength(record, back));
        EXPECT_EQ(back->width, width);
        EXPECT_EQ(back->height, height);
        QVImageBitmapDestroy(back);
        QVImageCompressedBitmapDestroy(record);
        QVImageBitmapDestroy(bitmap);
    }
}

TEST_F(LegacyStorageTest, AFullyTransparentImage) {
    QVImageBitmap* bitmap = nullptr;
    // No pixel is ever set: the test counts on a new bitmap being all zero.
    ASSERT_TRUE(QVImageBitmapCreate(5, 3, bitmap));
    QVImageBitmapCheckTransparency(bitmap);
    QVImageCompressedBitmap* record = nullptr;
    ASSERT_TRUE(QVImageBitmapCompressRunLength(bitmap, record));
    EXPECT_EQ(record->color_count, 1u);
    // Five pixels fill one byte, padded to 4, and three rows make 12: 0x80 + 12 = 0x8C.
    ASSERT_NE(record->planes, nullptr);
    // Rows of 4 zero bytes: one run of 12 zeros, the plane the same.
    EXPECT_EQ(Bytes(record->mask, record->mask + record->mask_size), (Bytes{0x8C, 0}));
    EXPECT_EQ(Bytes(record->planes[0], record->planes[0] + record->plane_sizes[0]),
              (Bytes{0x8C, 0}));
    QVImageBitmap* back = nullptr;
    ASSERT_TRUE(QVImageCompressedBitmapDecodeRunLength(record, back));
    EXPECT_EQ(std::vector<uint32_t>(back->data, back->data + 15), std::vector<uint32_t>(15, 0));
    QVImageBitmapDestroy(back);
    QVImageCompressedBitmapDestroy(record);
    QVImageBitmapDestroy(bitmap);
}

TEST_F(LegacyStorageTest, DamagedRecordsFailWithoutWritingPastTheBitmap) {
    // 300 colours rule out a palette, so the record holds one stream of whole pixels, 4 bytes
    // each.
    QVImageBitmap* bitmap = RandomImage(300, false, 20, 20, 3);
    QVImageCompressedBitmap* record = nullptr;
    ASSERT_TRUE(QVImageBitmapCompressRunLength(bitmap, record));
    ASSERT_EQ(record->color_count, 0u);
    QVImageBitmap* back = nullptr;
    // Cut short in a payload, then one packet too many.
    uint32_t size = record->size;
    // Whether the last packet is a run or a literal, it ends in a 4-byte word, so two bytes less
    // cut into it.
    record->size = size - 2;
    EXPECT_FALSE(QVImageCompressedBitmapDecodeRunLength(record, back));
    uint8_t* longer = nullptr;
    void* block = nullptr;
    ASSERT_TRUE(QVMemoryAllocate(size + 5, block));
    longer = static_cast<uint8_t*>(block);
    std::copy(record->data, record->data + size, longer);
    // A run of one word: the stream now gives 401 pixels for a bitmap of 400.
    const uint8_t extra[5] = {0x81, 1, 2, 3, 4};
    std::copy(extra, extra + 5, longer + size);
    // The record owns its data: the old block is freed by hand, and the new one, taken from
    // QVMemoryAllocate, goes with the record.
    QVMemoryDeallocate(record->data);
    record->data = longer;
    record->size = size + 5;
    EXPECT_FALSE(QVImageCompressedBitmapDecodeRunLength(record, back));
    QVImageCompressedBitmapDestroy(record);
    QVImageBitmapDestroy(bitmap);
}

// "paint" keeps the run-length form only while no alpha is partial; "gif" and "jpeg" store their
// formats, anything else PNG. Either way a representation over the record shows the pixels.
TEST_F(LegacyStorageTest, StoringFollowsThePaintCompression) {
    struct Case {
        uint32_t setting;
        uint32_t alpha;
        uint32_t kind;
    } cases[] = {
        {6, 0, kQVImageCompressionRunLength}, {6, 255, kQVImageCompressionRunLength},
        {6, 128, kQVImageCompressionPNG},     {7, 255, kQVImageCompressionPNG},
        {4, 0, kQVImageCompressionGIF},       {4, 255, kQVImageCompressionGIF},
        {5, 255, kQVImageCompressionJPEG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.setting << " " << c.alpha);
        gQVPaintCompression = c.setting;
        QVImageBitmap* bitmap = nullptr;
        ASSERT_TRUE(QVImageBitmapCreate(3, 2, bitmap));
        QVImageBitmapFill(bitmap, 0xFF102030);
        // Pixel 4, the middle of the lower row, alone carries the alpha under test; the rest are
        // opaque.
        bitmap->data[4] = c.alpha << 24 | 0x405060;
        QVImageBitmapCheckTransparency(bitmap);
        QVImageCompressedBitmap* record = nullptr;
        ASSERT_TRUE(QVImageBitmapCompress(bitmap, false, record));
        EXPECT_EQ(record->kind, c.kind);
        QVImageRepRef rep = nullptr;
        if (record->kind == kQVImageCompressionRunLength)
            ASSERT_TRUE(QVImageRepCreateWithLegacy(record, rep));
        else
            ASSERT_TRUE(QVImageRepCreateWithBytes(record->data, record->size, rep));
        // Kept aside because the record is destroyed next; from then on the representation must
        // stand on its own.
        uint32_t kind = record->kind;
        QVImageCompressedBitmapDestroy(record);
        EXPECT_EQ(rep->GetCompression(), kind);
        QVImageBitmap* back = nullptr;
        ASSERT_TRUE(QVImageRepLockBitmap(rep, 0, 1, back));
        // Neither the run-length form nor a palette keeps a colour under alpha 0; JPEG keeps
        // colours only nearly.
        auto near = [](uint32_t got, uint32_t want) {
            // Compares alpha, red, green and blue apart, each with a slack of 8: 0x40 against 0x48
            // passes, against 0x49 it does not.
            for (uint32_t shift = 0; shift < 32; shift += 8) {
                int32_t d = int32_t(got >> shift & 0xFF) - int32_t(want >> shift & 0xFF);
                if (d < -8 || d > 8) return false;
            }
            return true;
        };
        if (c.alpha == 0)
            EXPECT_EQ(back->data[4] >> 24, 0u);
        else if (kind == kQVImageCompressionJPEG)
            EXPECT_TRUE(near(back->data[4], c.alpha << 24 | 0x405060)) << std::hex << back->data[4];
        else
            EXPECT_EQ(back->data[4], c.alpha << 24 | 0x405060);
        if (kind == kQVImageCompressionJPEG)
            EXPECT_TRUE(near(back->data[0], 0xFF102030u)) << std::hex << back->data[0];
        else
            EXPECT_EQ(back->data[0], 0xFF102030u);
        // The bitmap came from a lock, so it is given back by unlocking and not destroyed, and
        // that comes before the release.
        QVImageRepUnlockBitmap(rep, 0, back);
        QVImageRepRelease(rep);
        QVImageBitmapDestroy(bitmap);
    }
}

}  // namespace
