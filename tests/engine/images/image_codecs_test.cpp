// The GIF and JPEG decoders behind the frame decoder, over the files of codec_vectors.py: the
// frames of GIF disposals, JPEG pixels by their EXIF orientation and from CMYK, the orientation
// and ICC readers over malformed markers, and the clipboard DIB of either format.
#include "engine/images/image_codecs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/images/clipboard_dib.h"
#include "engine/platform/io_handle.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/foundation.h"
#include "graphics/library.h"
#include "tests/graphics/graphics_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A file that cannot be opened gives an empty vector and no error, so a test that edits or cuts
// the bytes first asserts on their size. Binary mode keeps line-end bytes from being translated on
// platforms that do so.
Bytes ReadTestImage(const std::string& name) {
    std::ifstream in(std::string(ZQ_TEST_DATA_DIR) + "/images/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Pixels are alpha, red, green, blue from the highest byte down. A clear pixel is expected as 0 in
// full, not merely with alpha 0.
constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF,
                   kBlack = 0xFF000000, kOrange = 0xFFC86432, kClear = 0;

// The frames of encoded bytes through the frame decoder; none when it fails.
class Frames {
public:
    // The reader is closed before the constructor ends, so the bytes may be a temporary, as they
    // are when a test passes the result of ReadTestImage directly. If the reader cannot be made,
    // decoded_ stays false.
    explicit Frames(const Bytes& bytes) {
        QVIOHandle* reader = QVIOCreateMemoryReader(bytes.data(), uint32_t(bytes.size()));
        if (reader == nullptr) return;
        decoded_ = QVImageDecodeFrames(reader, frames_, count_);
        QVIOClose(reader);
    }
    ~Frames() {
        // Frames are freed only after a successful decode; a failed one leaves nothing for this
        // object to release.
        if (decoded_) QVImageFramesFree(frames_, count_);
    }
    // A copy would hold the same frame pointer, and the two destructors would free it twice.
    Frames(const Frames&) = delete;
    Frames& operator=(const Frames&) = delete;

    bool decoded() const { return decoded_; }
    uint32_t count() const { return decoded_ ? count_ : 0; }
    // Not checked against the count. A caller has to assert that decoding succeeded and how many
    // frames came before it indexes.
    const QVImageFrame& operator[](uint32_t i) const { return frames_[i]; }
    // The pixels of a frame row by row.
    std::vector<uint32_t> Pixels(uint32_t i) const {
        // The stride is in bytes and the data in 32-bit pixels, hence the division by 4. Widening
        // y to size_t first keeps the product from overflowing 32 bits.
        const QVImageBitmap* bitmap = frames_[i].bitmap;
        std::vector<uint32_t> pixels;
        for (uint32_t y = 0; y < bitmap->height; ++y)
            for (uint32_t x = 0; x < bitmap->width; ++x)
                pixels.push_back(bitmap->data[size_t{y} * bitmap->stride / 4 + x]);
        return pixels;
    }
    // Reads the first frame only, which is enough for a JPEG, and checks neither coordinate.
    uint32_t At(uint32_t x, uint32_t y) const {
        const QVImageBitmap* bitmap = frames_[0].bitmap;
        return bitmap->data[size_t{y} * bitmap->stride / 4 + x];
    }

private:
    QVImageFrame* frames_ = nullptr;
    uint32_t count_ = 0;
    bool decoded_ = false;
};

// Whether two opaque pixels differ by at most the tolerance in each channel.
::testing::AssertionResult Near(uint32_t got, uint32_t want, int tolerance) {
    // The loop covers the alpha byte as well, so an opaque pixel cannot pass for a clear one. The
    // tolerance is there because JPEG is lossy and a flat colour may come back a few steps off.
    for (int shift = 0; shift < 32; shift += 8) {
        int a = int(got >> shift & 0xFF), b = int(want >> shift & 0xFF);
        if (std::abs(a - b) > tolerance)
            return ::testing::AssertionFailure()
                   << std::hex << "0x" << got << " is not near 0x" << want;
    }
    return ::testing::AssertionSuccess();
}

using ImageCodecsTest = GraphicsTest;

using Pixels = std::vector<uint32_t>;

TEST_F(ImageCodecsTest, GIFFramesFollowEachImagesDisposal) {
    // Each frame is expected as the whole canvas after its image is drawn, not as the image alone.
    // In the second frame of overlay-3x1.gif, for example, the blue pixel on the right is still
    // that of the first.
    struct Frame {
        uint32_t duration;
        Pixels pixels;
    };
    const struct Case {
        const char* file;
        std::vector<Frame> frames;
    } cases[] = {
        // An index beyond the colour table is transparent.
        {"still-2x2.gif", {{0, {kRed, kGreen, kClear, kWhite}}}},
        // Kept, then drawn over; without a disposal transparent pixels stay transparent.
        {"overlay-3x1.gif",
         {{50, {kRed, kGreen, kBlue}}, {0, {kRed, kRed, kBlue}}, {70, {kClear, kClear, kGreen}}}},
        // Cleared where the last image was, put back where it was drawn, and an image partly
        // off the canvas not drawn at all.
        {"disposal-3x1.gif",
         {{0, {kRed, kGreen, kBlue}},
          {0, {kRed, kWhite, kBlue}},
          {0, {kGreen, kClear, kBlue}},
          {0, {kRed, kClear, kRed}},
          {0, {kRed, kClear, kRed}}}},
    };
    for (const Case& c : cases) {
        Frames frames(ReadTestImage(c.file));
        ASSERT_TRUE(frames.decoded()) << c.file;
        // Has to stop the test on a mismatch, because the loop below indexes the expected frames
        // by the decoded count.
        ASSERT_EQ(frames.count(), c.frames.size()) << c.file;
        for (uint32_t i = 0; i < frames.count(); ++i) {
            EXPECT_EQ(frames[i].duration, c.frames[i].duration) << c.file << " frame " << i;
            EXPECT_EQ(frames.Pixels(i), c.frames[i].pixels) << c.file << " frame " << i;
            // The expected flag is derived from the expected pixels: one clear pixel is enough to
            // set it. It must follow each frame separately, since frames of the same file can be
            // opaque or not.
            bool clear = false;
            for (uint32_t pixel : c.frames[i].pixels)
                clear = clear || pixel == kClear;
            EXPECT_EQ(frames[i].bitmap->has_transparency, clear) << c.file << " frame " << i;
        }
    }
}

TEST_F(ImageCodecsTest, BrokenOrShortDataDecodesToNothing) {
    Bytes gif = ReadTestImage("overlay-3x1.gif");
    Bytes still = ReadTestImage("still-2x2.gif");
    Bytes jpeg = ReadTestImage("blocks-24x16.jpg");
    ASSERT_FALSE(gif.empty());
    // The last GIF case overwrites bytes 30 to 33, so the file has to reach beyond them.
    ASSERT_GT(still.size(), 34u);
    ASSERT_FALSE(jpeg.empty());
    const struct Case {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"a GIF cut inside its second image", Bytes(gif.begin(), gif.begin() + 60)},
        {"a GIF of its header only", Bytes(gif.begin(), gif.begin() + 13)},
        {"a GIF whose screen is empty",
         [&] {
             Bytes b = gif;
             // Bytes 6 and 7 are the width of the GIF screen, low byte first, and 8 and 9 its
             // height. A width of 0 alone makes the canvas empty.
             b[6] = b[7] = 0;
             return b;
         }()},
        // 30000 by 30000 would be 3.6 GB of canvas before any pixel is read.
        {"a GIF whose screen declares more pixels than an image may make",
         [&] {
             Bytes b = gif;
             // Low bytes 0x30 and high bytes 0x75 make 0x7530, which is 30000, for both width and
             // height.
             b[6] = b[8] = 0x30;
             b[7] = b[9] = 0x75;
             return b;
         }()},
        // An image of 65535 by 65535 on a 2 by 2 screen: giflib would take 4 GB for its raster
        // before reading a pixel.
        {"a GIF whose image declares more pixels than an image may make",
         [&] {
             Bytes b = still;
             // These four bytes are the width and height of the image itself, behind the colour
             // table. The screen size stays valid, so a check of the canvas alone would let this
             // file through.
             b[30] = b[31] = b[32] = b[33] = 0xFF;
             return b;
         }()},
        {"a JPEG cut inside its header", Bytes(jpeg.begin(), jpeg.begin() + 40)},
        {"a JPEG start and nothing else", {0xFF, 0xD8, 0xFF, 0xE0, 0, 0, 0, 0, 0, 0}},
        {"seven bytes", {'G', 'I', 'F', '8', '9', 'a', 0}},
    };
    for (const Case& c : cases) {
        // A failed decode also has to leave the object in a state its destructor can handle, which
        // every case exercises at the end of the loop body.
        Frames frames(c.bytes);
        EXPECT_FALSE(frames.decoded()) << c.what;
    }
}

TEST_F(ImageCodecsTest, JPEGPixelsAreTurnedByTheirOrientation) {
    // The blocks from the top left, row by row, as each orientation shows them.
    const struct Case {
        const char* file;
        uint32_t columns, rows;
        Pixels blocks;
    } cases[] = {
        {"blocks-24x16.jpg", 3, 2, {kRed, kGreen, kBlue, kWhite, kBlack, kOrange}},
        {"blocks-exif1.jpg", 3, 2, {kRed, kGreen, kBlue, kWhite, kBlack, kOrange}},
        {"blocks-exif3.jpg", 3, 2, {kOrange, kBlack, kWhite, kBlue, kGreen, kRed}},
        {"blocks-exif6-le.jpg", 2, 3, {kWhite, kRed, kBlack, kGreen, kOrange, kBlue}},
        {"blocks-exif6-be.jpg", 2, 3, {kWhite, kRed, kBlack, kGreen, kOrange, kBlue}},
        {"blocks-exif8.jpg", 2, 3, {kBlue, kOrange, kGreen, kBlack, kRed, kWhite}},
        // Only the first APP1 marker is read: XMP there hides the orientation.
        {"blocks-xmp-exif6.jpg", 3, 2, {kRed, kGreen, kBlue, kWhite, kBlack, kOrange}},
        // Adobe's inverted CMYK converted to RGB.
        {"blocks-cmyk.jpg", 3, 2, {kRed, kGreen, kBlue, kWhite, kBlack, kOrange}},
    };
    for (const Case& c : cases) {
        Frames frames(ReadTestImage(c.file));
        ASSERT_TRUE(frames.decoded()) << c.file;
        ASSERT_EQ(frames.count(), 1u) << c.file;
        const QVImageBitmap* bitmap = frames[0].bitmap;
        // Blocks are 8 by 8 pixels. The sizes are asserted before any pixel is read, because At
        // does not check its coordinates.
        ASSERT_EQ(bitmap->width, c.columns * 8) << c.file;
        ASSERT_EQ(bitmap->height, c.rows * 8) << c.file;
        EXPECT_EQ(bitmap->stride, bitmap->width * 4) << c.file;
        EXPECT_FALSE(bitmap->has_transparency) << c.file;
        EXPECT_EQ(frames[0].duration, 0u) << c.file;
        // Samples the middle of each block, 4 pixels in from its edges, where compression blurs
        // neighbouring colours least.
        for (uint32_t row = 0; row < c.rows; ++row)
            for (uint32_t column = 0; column < c.columns; ++column)
                EXPECT_TRUE(Near(frames.At(column * 8 + 4, row * 8 + 4),
                                 c.blocks[row * c.columns + column], 8))
                    << c.file << " block " << column << "," << row;
    }
}

// An APP1 marker of "Exif", two zero bytes and a TIFF header with one directory.
Bytes Exif(bool big, uint32_t directory, uint16_t entries, uint16_t tag, uint16_t value) {
    auto put16 = [big](Bytes& b, uint16_t v) {
        b.push_back(uint8_t(big ? v >> 8 : v));
        b.push_back(uint8_t(big ? v : v >> 8));
    };
    // Writes the two halves in the chosen order and leaves the bytes within each to put16, so the
    // value 8 is 8, 0, 0, 0 in little-endian and 0, 0, 0, 8 in big-endian.
    auto put32 = [&](Bytes& b, uint32_t v) {
        put16(b, uint16_t(big ? v >> 16 : v));
        put16(b, uint16_t(big ? v : v >> 16));
    };
    Bytes b = {'E', 'x', 'i', 'f', 0, 0};
    b.push_back(big ? 'M' : 'I');
    b.push_back(big ? 'M' : 'I');
    put16(b, 42);
    // The offset counts from the byte order mark, not from the start of the marker. 8 points just
    // past the TIFF header, where the directory really is.
    put32(b, directory);
    put16(b, entries);
    // Puts the tag under test second, so a reader has to step over a whole 12-byte entry to find
    // it.
    put16(b, 282);  // another tag first
    put16(b, 5);
    put32(b, 1);
    put32(b, 0);
    put16(b, tag);
    put16(b, 3);
    put32(b, 1);
    // A type 3 value takes two bytes and sits at the front of the four-byte value field in either
    // byte order; the two zero bytes after it are padding. Reading the field as one 32-bit number
    // would go wrong for big-endian.
    put16(b, value);
    put16(b, 0);
    return b;
}

// Tag 274 is the orientation. In the case with a count of 1 the tag is present in the bytes but
// lies past the declared entries, so it must not be found.
TEST_F(ImageCodecsTest, TheOrientationIsReadOnlyFromAWellFormedDirectory) {
    const struct Case {
        const char* what;
        Bytes marker;
        bool found;
        uint16_t orientation;
    } cases[] = {
        {"little-endian", Exif(false, 8, 2, 274, 6), true, 6},
        {"big-endian", Exif(true, 8, 2, 274, 6), true, 6},
        {"another orientation", Exif(true, 8, 2, 274, 8), true, 8},
        {"no orientation tag", Exif(false, 8, 2, 275, 6), false, 0},
        {"the directory beyond the marker", Exif(false, 400, 2, 274, 6), false, 0},
        {"more entries than the marker holds", Exif(false, 8, 3, 274, 6), false, 0},
        {"the tag in an entry beyond the count", Exif(false, 8, 1, 274, 6), false, 0},
        {"no byte order",
         [] {
             Bytes b = Exif(false, 8, 2, 274, 6);
             // Byte 6, after the prefix, is the first of the two byte order letters.
             b[6] = 'X';
             return b;
         }(),
         false, 0},
        {"not 42",
         [] {
             Bytes b = Exif(false, 8, 2, 274, 6);
             // In little-endian the low byte of 42 comes first, at offset 8.
             b[8] = 43;
             return b;
         }(),
         false, 0},
        {"XMP", Bytes{'h', 't', 't', 'p', ':', '/', '/', 'n', 's', '.', 'a', 'd', 'o', 'b', 'e'},
         false, 0},
        {"thirteen bytes",
         [] {
             Bytes b = Exif(false, 8, 2, 274, 6);
             // One byte short of the 14 that the prefix and the TIFF header take together.
             b.resize(13);
             return b;
         }(),
         false, 0},
    };
    for (const Case& c : cases) {
        uint16_t orientation = 0;
        EXPECT_EQ(QVJPEGExifOrientation(c.marker.data(), uint32_t(c.marker.size()), orientation),
                  c.found)
            << c.what;
        // The value is compared only when the tag was found; what a failed read leaves in the
        // variable is not tested.
        if (c.found) {
            EXPECT_EQ(orientation, c.orientation) << c.what;
        }
    }
}

// An APP2 marker holding one chunk of a profile.
Bytes Chunk(uint8_t sequence, uint8_t count, const std::string& data) {
    Bytes b = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0, sequence, count};
    for (char c : data)
        b.push_back(uint8_t(c));
    return b;
}

TEST_F(ImageCodecsTest, ProfileChunksJoinInSequenceOrOnlyWhenComplete) {
    // Sequence numbers run from 1 to the count, each must occur exactly once, and all chunks must
    // state the same count. The order of the markers does not matter, and markers that are not
    // profile chunks are passed over. A chunk may be empty as long as the whole profile is not.
    const struct Case {
        const char* what;
        std::vector<Bytes> markers;
        const char* profile;  // none when the join fails
    } cases[] = {
        {"three chunks out of order",
         {Chunk(2, 3, "def"), Chunk(3, 3, "gh"), Chunk(1, 3, "abc")},
         "abcdefgh"},
        {"one chunk among other markers",
         {Bytes{'A', 'd', 'o', 'b', 'e'}, Chunk(1, 1, "profile")},
         "profile"},
        {"a missing chunk", {Chunk(1, 3, "abc"), Chunk(3, 3, "gh")}, nullptr},
        {"a chunk twice", {Chunk(1, 2, "abc"), Chunk(1, 2, "abc")}, nullptr},
        {"counts that disagree", {Chunk(1, 2, "abc"), Chunk(2, 3, "def")}, nullptr},
        {"sequence number 0", {Chunk(0, 1, "abc")}, nullptr},
        {"a sequence number above the count", {Chunk(2, 1, "abc")}, nullptr},
        {"an empty chunk among others", {Chunk(1, 2, "a"), Chunk(2, 2, "")}, "a"},
        {"no bytes at all", {Chunk(1, 1, "")}, nullptr},
        {"no profile", {}, nullptr},
    };
    for (const Case& c : cases) {
        std::vector<QVJPEGMarker> markers;
        // The marker entries only point into the vectors of the case, which outlive the call.
        for (const Bytes& marker : c.markers)
            markers.push_back({marker.data(), uint32_t(marker.size())});
        uint8_t* profile = nullptr;
        uint32_t length = 0;
        bool joined =
            QVJPEGJoinICCProfile(markers.data(), uint32_t(markers.size()), profile, length);
        EXPECT_EQ(joined, c.profile != nullptr) << c.what;
        // If a join succeeded where none was expected, the null profile must not be compared as a
        // string; the check above has already reported the failure.
        if (joined && c.profile != nullptr) {
            EXPECT_EQ(std::string(reinterpret_cast<char*>(profile), length), c.profile) << c.what;
        }
        // A joined profile belongs to the caller, who frees it. After a failed join there is
        // nothing to free.
        if (joined) QVMemoryDeallocate(profile);
    }
}

TEST_F(ImageCodecsTest, EachOrientationMovesTheCornersWhereItSays) {
    // A 3 × 2 bitmap of pixels 1 to 6 row by row; what each orientation makes of it.
    const struct Case {
        uint32_t orientation;
        uint32_t width, height;
        Pixels pixels;
    } cases[] = {
        {1, 3, 2, {1, 2, 3, 4, 5, 6}}, {2, 3, 2, {3, 2, 1, 6, 5, 4}}, {3, 3, 2, {6, 5, 4, 3, 2, 1}},
        {4, 3, 2, {4, 5, 6, 1, 2, 3}}, {5, 2, 3, {1, 4, 2, 5, 3, 6}}, {6, 2, 3, {4, 1, 5, 2, 6, 3}},
        {7, 2, 3, {6, 3, 5, 2, 4, 1}}, {8, 2, 3, {3, 6, 2, 5, 1, 4}}, {9, 3, 2, {1, 2, 3, 4, 5, 6}},
        {0, 3, 2, {1, 2, 3, 4, 5, 6}},
    };
    for (const Case& c : cases) {
        QVImageBitmap* bitmap = nullptr;
        ASSERT_TRUE(QVImageBitmapCreate(3, 2, bitmap));
        // Every pixel gets its own number, so each position can be traced. Their alpha is 0, so
        // the move also has to carry the colour of clear pixels.
        for (uint32_t i = 0; i < 6; ++i)
            bitmap->data[i] = i + 1;
        EXPECT_TRUE(QVImageBitmapApplyExifOrientation(c.orientation, bitmap)) << c.orientation;
        EXPECT_EQ(bitmap->width, c.width) << c.orientation;
        EXPECT_EQ(bitmap->height, c.height) << c.orientation;
        EXPECT_EQ(bitmap->stride, c.width * 4) << c.orientation;
        // Six pixels can be read in one run for either shape, because 3 by 2 and 2 by 3 hold the
        // same number and the stride check above rules out padding.
        EXPECT_EQ(Pixels(bitmap->data, bitmap->data + 6), c.pixels) << c.orientation;
        QVImageBitmapDestroy(bitmap);
    }
}

TEST_F(ImageCodecsTest, TheClipboardDIBIsOfTheFirstFrame) {
    // The first file is an animation whose second frame starts red, red, so red, green, blue shows
    // that the first was taken. An empty bottom_row marks the JPEG, whose lossy pixels are
    // compared by tolerance instead.
    const struct Case {
        const char* file;
        uint32_t width, height;
        Pixels bottom_row;
    } cases[] = {
        {"overlay-3x1.gif", 3, 1, {kRed, kGreen, kBlue}},
        {"blocks-24x16.jpg", 24, 16, {}},
    };
    for (const Case& c : cases) {
        Bytes bytes = ReadTestImage(c.file);
        QVAutoDataRef encoded, dib;
        ASSERT_TRUE(QVDataCreateWithBytes(bytes.data(), uint32_t(bytes.size()), encoded.Out()));
        ASSERT_TRUE(QVImageDataCopyDIB(encoded, dib.Out())) << c.file;
        const uint8_t* data = QVDataGetBytePtr(dib);
        // A 124-byte header followed directly by 32-bit pixels: 124 + 3 * 4 * 1 = 136 bytes for
        // the GIF and 124 + 24 * 4 * 16 = 1660 for the JPEG.
        ASSERT_EQ(QVDataGetLength(dib), 124 + c.width * 4 * c.height) << c.file;
        uint32_t width, height;
        // The width is at offset 4 of the header and the height at 8. The fields are copied out,
        // which needs no alignment of the byte pointer. A positive height means that the rows run
        // from the bottom up.
        std::memcpy(&width, data + 4, 4);
        std::memcpy(&height, data + 8, 4);
        EXPECT_EQ(width, c.width) << c.file;
        EXPECT_EQ(height, c.height) << c.file;
        if (!c.bottom_row.empty()) {
            Pixels row(c.width);
            std::memcpy(row.data(), data + 124, c.width * 4);
            EXPECT_EQ(row, c.bottom_row) << c.file;
        } else {
            // The bottom left block of the blocks is white.
            uint32_t pixel;
            // Row 4 from the bottom and column 4 is pixel 4 * 24 + 4 = 100, the middle of the
            // first block stored. Were the rows stored from the top down, it would be red.
            std::memcpy(&pixel, data + 124 + 4 * (4 * 24 + 4), 4);
            EXPECT_TRUE(Near(pixel, kWhite, 8)) << c.file;
        }
    }
}

}  // namespace
