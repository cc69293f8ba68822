/*
 * Runs the engine's image code from the lowest layer up: signature checks and decoding first, then
 * bitmaps and their masks, then representations made from pixels, encoded data, file paths,
 * resource names and urls. The first fixture works on bytes in memory, with the foundation and
 * graphics libraries started around each test. The second writes picture files into a temporary
 * folder and swaps in a script host, whose answers come from two shared static strings that a test
 * sets before it resolves a name. Representations are counted references, so a test releases one
 * for each successful create, even when two creates return the same pointer. Density is covered
 * both as the resolution stored in a PNG and as the suffix in a file name that picks one variant
 * of a set.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/images/image_bitmap.h"
#include "engine/images/image_rep.h"
#include "engine/images/image_sources.h"
#include "engine/platform/io_handle.h"
#include "engine/script/absent_host.h"
#include "engine/script/security.h"
#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/foundation.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "graphics/library.h"
#include "tests/engine/platform/system_fixture.h"

namespace {

// A file that cannot be opened gives an empty vector rather than an error, because the stream
// iterator is then at its end from the start. Callers notice through a size check or a decode that
// fails.
std::vector<uint8_t> ReadTestImage(const std::string& name) {
    std::ifstream in(std::string(ZQ_TEST_DATA_DIR) + "/images/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Graphics starts after the foundation and is finalised before it. A failed assertion in SetUp
// skips the test body, but googletest still runs TearDown.
class ImagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QVInitialize());
        ASSERT_TRUE(QVGInitialize());
    }
    void TearDown() override {
        QVGFinalize();
        QVFinalize();
    }
    // The caller owns the returned reference and must release it. EXPECT is used because ASSERT
    // returns without a value and so does not compile in a function that returns one.
    QVDataRef Data(const std::vector<uint8_t>& bytes) {
        QVDataRef data = nullptr;
        EXPECT_TRUE(QVDataCreateWithBytes(bytes.data(), uint32_t(bytes.size()), data));
        return data;
    }
};

// Each signature is offered whole and then with a length one byte short, over the same array, so
// the length argument alone must cause the refusal. JPEG needs nine bytes although the bytes set
// here end at the fourth.
TEST_F(ImagesTest, SignaturesNeedTheirLengthAndBytes) {
    const uint8_t png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    EXPECT_TRUE(QVImageDataIsPNG(png, 8));
    EXPECT_FALSE(QVImageDataIsPNG(png, 7));
    const uint8_t gif[6] = {'G', 'I', 'F', '8', '9', 'a'};
    EXPECT_TRUE(QVImageDataIsGIF(gif, 6));
    EXPECT_FALSE(QVImageDataIsGIF(gif, 5));
    const uint8_t jpeg[9] = {0xFF, 0xD8, 0xFF, 0xE0, 0, 0, 0, 0, 0};
    EXPECT_TRUE(QVImageDataIsJPEG(jpeg, 9));
    EXPECT_FALSE(QVImageDataIsJPEG(jpeg, 8));
    EXPECT_TRUE(QVImageDataIsBMP(reinterpret_cast<const uint8_t*>("BM"), 2));
    EXPECT_FALSE(QVImageDataIsBMP(reinterpret_cast<const uint8_t*>("BM"), 1));
}

// Files written by ImageMagick, beside its own reading of them as RGBA bytes.
TEST_F(ImagesTest, PNGFramesHoldTheWrittenPixels) {
    for (const char* name : {"rgba8", "rgba16", "palette", "grey-alpha", "interlaced"}) {
        SCOPED_TRACE(name);
        std::vector<uint8_t> png = ReadTestImage(std::string(name) + ".png");
        std::vector<uint8_t> expected = ReadTestImage(std::string(name) + ".rgba");
        // 5 by 4 pixels at 4 bytes each. This also catches a missing file, which would read as 0
        // bytes.
        ASSERT_EQ(expected.size(), 80u);
        QVMemoryIOHandle stream(png.data(), png.size());
        QVImageFrame* frames = nullptr;
        uint32_t count = 0;
        ASSERT_TRUE(QVImageDecodeFrames(&stream, frames, count));
        ASSERT_EQ(count, 1u);
        const QVImageBitmap* bitmap = frames[0].bitmap;
        ASSERT_EQ(bitmap->width, 5u);
        ASSERT_EQ(bitmap->height, 4u);
        for (uint32_t i = 0; i < 20; ++i) {
            const uint8_t* e = &expected[4 * i];
            // Packs R, G, B, A bytes into one word with alpha on top: 11 22 33 FF becomes
            // 0xFF112233. The bytes are widened to unsigned before the shift, since an alpha of
            // 0x80 or more would otherwise be shifted into the sign bit of an int.
            uint32_t pixel =
                (uint32_t{e[3]} << 24) | (uint32_t{e[0]} << 16) | (uint32_t{e[1]} << 8) | e[2];
            // The flat index runs over all 20 pixels, so it also checks that rows follow one
            // another without padding: pixel 5 is the first of the second row.
            ASSERT_EQ(bitmap->data[i], pixel) << i;  // straight
        }
        QVImageFramesFree(frames, count);
    }
    // The signature is right and what follows is not a chunk, so the decoder has to fail after the
    // point where the format was recognised.
    const uint8_t junk[12] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 1, 2, 3, 4};
    QVMemoryIOHandle stream(junk, sizeof junk);
    QVImageFrame* frames = nullptr;
    uint32_t count = 0;
    EXPECT_FALSE(QVImageDecodeFrames(&stream, frames, count));
}

// Nine pixels across is one more than a mask byte holds, so each mask row takes two bytes and the
// ninth pixel tests the step into the second.
TEST_F(ImagesTest, BitmapFlagsAndMasks) {
    QVImageBitmap* bitmap = nullptr;
    ASSERT_TRUE(QVImageBitmapCreate(9, 2, bitmap));
    QVImageBitmapSetAlpha(bitmap, 255);
    QVImageBitmapCheckTransparency(bitmap);
    // Starts as true so that the check below proves the call wrote false.
    bool has_alpha = true;
    EXPECT_FALSE(QVImageBitmapHasMask(bitmap, has_alpha));
    EXPECT_FALSE(has_alpha);
    // Alpha 0x80 is partly transparent and lies under the 0x90 threshold used below. Index 8 is
    // the last pixel of the first row.
    bitmap->data[1] = 0x80000000;
    bitmap->data[8] = 0;
    // The pixels were changed directly through data, so the transparency check is run again before
    // the mask and alpha answers are asked for.
    QVImageBitmapCheckTransparency(bitmap);
    EXPECT_TRUE(QVImageBitmapHasMask(bitmap, has_alpha));
    EXPECT_TRUE(has_alpha);
    QVGRaster raster;
    QVImageBitmapGetRaster(bitmap, true, raster);
    EXPECT_EQ(raster.format, kQVGRasterFormatPremultiplied);
    uint8_t mask[4] = {};
    // The stride is 2 bytes. A pixel's bit is set when its alpha reaches the threshold, with the
    // leftmost pixel in the highest bit: clearing pixel 1 of 0xFF leaves 0xBF.
    QVImageBitmapToMask(bitmap, mask, 2, 0x90);
    EXPECT_EQ(mask[0], 0xBF);  // pixel 1 is below the threshold
    EXPECT_EQ(mask[1], 0x00);  // pixel 8 is transparent
    EXPECT_EQ(mask[2], 0xFF);
    // The ninth pixel of the second row is opaque and takes the top bit; the seven bits past the
    // row's end stay 0.
    EXPECT_EQ(mask[3], 0x80);
    QVImageBitmapDestroy(bitmap);
}

TEST_F(ImagesTest, PixelRepresentationsConvertEachByteOrder) {
    const uint8_t bytes[4] = {0x11, 0x22, 0x33, 0xFF};
    // The same four bytes read in different channel orders, as words with alpha on top. Format 0
    // takes them as B, G, R, A, format 1 as R, G, B, A, format 2 as A, B, G, R and format 3 as A,
    // R, G, B. Format 4 still creates and locks, but its pixel comes out as 0.
    const uint32_t expected[5] = {0xFF332211, 0xFF112233, 0x11FF3322, 0x11223300 | 0xFF, 0};
    for (int32_t format = 0; format < 5; ++format) {
        SCOPED_TRACE(format);
        QVDataRef data = Data(std::vector<uint8_t>(bytes, bytes + 4));
        QVImageRepRef rep = nullptr;
        // Two pixels would need 8 bytes and the data has 4. Creation must still succeed, and the
        // second pixel gets a fixed value instead of a read past the end.
        ASSERT_TRUE(QVImageRepCreateWithPixels(data, 2, 1, format, false, rep));
        // The test's own reference goes before the lock, so the representation has to keep the
        // bytes available by itself.
        QVValueRelease(data);
        QVImageBitmap* bitmap = nullptr;
        ASSERT_TRUE(QVImageRepLockBitmap(rep, 0, 72, bitmap));
        EXPECT_EQ(bitmap->data[0], expected[format]);
        EXPECT_EQ(bitmap->data[1], 0x01000000u);  // beyond the data
        QVImageRepUnlockBitmap(rep, 0, bitmap);
        QVImageRepRelease(rep);
    }
}

TEST_F(ImagesTest, PixelRepresentationsRefuseBadSizes) {
    QVDataRef data = Data({1, 2, 3, 4});
    QVImageRepRef rep = nullptr;
    // The last two pairs defeat a check on the product alone: -3 times -3 is a positive 9, and
    // 65536 times 65536 is 2^32, which wraps to 0 in 32 bits.
    for (auto [width, height] : {std::pair{0, 4}, {4, -1}, {-3, -3}, {65536, 65536}})
        EXPECT_FALSE(QVImageRepCreateWithPixels(data, width, height, 0, true, rep))
            << width << " " << height;
    QVValueRelease(data);
}

TEST_F(ImagesTest, EncodedRepresentationsRenderIntoContexts) {
    QVDataRef data = Data(ReadTestImage("rgba8.png"));
    QVImageRepRef rep = nullptr;
    ASSERT_TRUE(QVImageRepCreateWithData(data, rep));
    QVValueRelease(data);
    uint32_t width = 0, height = 0;
    ASSERT_TRUE(QVImageRepGetGeometry(rep, width, height));
    EXPECT_EQ(width, 5u);
    float density = 0;
    EXPECT_TRUE(QVImageRepGetDensity(rep, density));
    EXPECT_EQ(density, 72);
    QVGContextRef context = nullptr;
    ASSERT_TRUE(QVGContextCreate(8, 8, true, context));
    // The 5 by 4 source is drawn at offset 1, 1, so source pixel (x, y) lands at (x + 1, y + 1) in
    // the context.
    ASSERT_TRUE(QVImageRepRender(rep, context, 0, {0, 0, 5, 4}, {1, 1, 5, 4}, 0, nullptr));
    QVImageBitmap* bitmap = nullptr;
    ASSERT_TRUE(QVImageRepLockBitmap(rep, 0, 72, bitmap));
    const uint32_t* pixels = static_cast<const uint32_t*>(QVGContextGetPixels(context));
    // The bitmap is straight, the context premultiplied.
    EXPECT_EQ(pixels[8 + 1], QVGPremultiplyPixel(bitmap->data[0]));
    // Row 2, column 3 of the 8 wide context is row 1, column 2 of the 5 wide bitmap, which is
    // index 5 + 2.
    EXPECT_EQ(pixels[8 * 2 + 3], QVGPremultiplyPixel(bitmap->data[5 + 2]));
    QVImageRepUnlockBitmap(rep, 0, bitmap);
    // The picture has a single frame, so frame index 1 must be refused.
    EXPECT_FALSE(QVImageRepLockBitmap(rep, 1, 72, bitmap));
    QVGContextRelease(context);
    QVImageRepRelease(rep);

    // A drawing reports a size, 10 by 5, but has no bitmap to lock, so geometry succeeds where the
    // lock fails.
    const uint8_t drawing[12] = {'X', 'J', 'D', 0, 0, 0, 0x20, 0x41, 0, 0, 0xA0, 0x40};
    data = Data(std::vector<uint8_t>(drawing, drawing + 12));
    ASSERT_TRUE(QVImageRepCreateWithData(data, rep));
    QVValueRelease(data);
    ASSERT_TRUE(QVImageRepGetGeometry(rep, width, height));
    EXPECT_EQ(width, 10u);
    EXPECT_EQ(height, 5u);
    EXPECT_FALSE(QVImageRepLockBitmap(rep, 0, 72, bitmap));
    QVImageRepRelease(rep);
}

// The density a PNG's pHYs chunk gives, through the metadata array as well.
TEST_F(ImagesTest, DensityComesFromThePNGPhysicalSize) {
    // Pixels per metre times 0.0254 gives pixels per inch. 2835 gives 72.009 and 5906 gives
    // 150.012, yet the test wants 72 and 150 within 0.001, so the result has to be rounded. Unit 0
    // or a count of 0 means that no density is given.
    struct Case {
        uint32_t per_metre;
        uint8_t unit;
        bool truncated;
        float density;  // 0: none given
    } cases[] = {
        {2835, 1, false, 72}, {5906, 1, false, 150}, {2835, 0, false, 0},
        {0, 1, false, 0},     {5906, 1, true, 0},
    };
    std::vector<uint8_t> png = ReadTestImage("rgba8.png");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.per_metre);
        // A PNG chunk starts with its data length, highest byte first, and its type. The 9 bytes
        // of data are two 4-byte counts, one per axis, and the unit byte.
        std::vector<uint8_t> chunk = {0, 0, 0, 9, 'p', 'H', 'Y', 's'};
        for (int i = 0; i < 2; ++i)
            for (int shift = 24; shift >= 0; shift -= 8)
                chunk.push_back(uint8_t(c.per_metre >> shift));
        chunk.push_back(c.unit);
        chunk.insert(chunk.end(), 4, 0);  // the reader does not check the CRC
        // After the signature and the IHDR chunk; a truncated chunk ends the data.
        std::vector<uint8_t> bytes(png.begin(), png.begin() + 33);
        // The first 33 bytes are the 8-byte signature and the 25-byte IHDR chunk. The new chunk is
        // 21 bytes long; without its last 6 it stops after 7 of its 9 data bytes, inside the
        // second axis count and before the unit.
        bytes.insert(bytes.end(), chunk.begin(), chunk.end() - (c.truncated ? 6 : 0));
        if (!c.truncated) bytes.insert(bytes.end(), png.begin() + 33, png.end());
        QVDataRef data = Data(bytes);
        QVImageRepRef rep = nullptr;
        // Creation succeeds even for the truncated data; the damage shows later, when the metadata
        // is asked for.
        ASSERT_TRUE(QVImageRepCreateWithData(data, rep));
        QVValueRelease(data);
        float density = 0;
        EXPECT_TRUE(QVImageRepGetDensity(rep, density));
        // Without a usable density in the file the call still succeeds and answers 72.
        EXPECT_NEAR(density, c.density != 0 ? c.density : 72, 0.001);
        QVAutoRef<QVArrayRef> metadata;
        // A picture that cannot be read has no metadata to read either.
        ASSERT_EQ(QVImageRepGetMetadataArray(rep, metadata.Out()), !c.truncated);
        if (c.truncated) {
            QVImageRepRelease(rep);
            continue;
        }
        QVAutoRef<QVNameRef> key;
        ASSERT_TRUE(QVNameCreateWithNativeChars("density", 7, key.Out()));
        QVValueRef value = nullptr;
        // The metadata keeps the distinction that the density call hides: when the file gives no
        // density the key is absent, not present with 72.
        bool found = QVArrayFetchValue(metadata, false, key, value);
        EXPECT_EQ(found, c.density != 0);
        if (found) {
            EXPECT_NEAR(QVNumberFetchAsReal(QVNumberRef(value)), c.density, 0.001);
        }
        QVImageRepRelease(rep);
    }
}

class ImageFilesTest : public SystemTest {
protected:
    void SetUp() override {
        SystemTest::SetUp();
        ASSERT_TRUE(QVGInitialize());
        // The previous host is kept so that TearDown can put it back while host_, a member of this
        // fixture, still exists.
        replaced_host_ = QVScriptHostSwap(&host_);
        std::filesystem::create_directories(folder_ / "stack");
        std::filesystem::create_directories(folder_ / "other");
    }
    void TearDown() override {
        QVScriptHostSwap(replaced_host_);
        // These strings are static and outlive the fixture. Left set, they would give the next
        // test a stack file or a module folder it did not ask for.
        stack_file_.clear();
        module_folder_.clear();
        QVGFinalize();
        SystemTest::TearDown();
    }
    // The string is built from a range, not from a C string, so the zero bytes inside a PNG
    // survive.
    void Put(const std::filesystem::path& path, const char* name) {
        std::vector<uint8_t> png = ReadTestImage(name);
        WriteFile(path, std::string(png.begin(), png.end()));
    }
    // The image's width, or 0 when it cannot be read.
    static uint32_t WidthOf(const std::string& path, QVObject* stack) {
        QVAutoStringRef text(Str(path));
        QVImageRepRef rep = nullptr;
        // UINT32_MAX means that no representation could be made at all, while 0 means that one was
        // made but could not be read. The tests rely on the difference.
        if (!QVImageRepCreateWithStackPath(text, stack, rep)) return UINT32_MAX;
        uint32_t width = 0, height = 0;
        if (!QVImageRepGetGeometry(rep, width, height)) width = 0;
        QVImageRepRelease(rep);
        return width;
    }
    // Uses "/" as the separator on every platform, so the results can be joined and compared as
    // text.
    std::string Engine(const std::filesystem::path& path) { return path.generic_string(); }

    // The stack's file, when it has one, is the test's file name.
    class StackFileHost final : public QVAbsentScriptHost {
    public:
        // The object argument is ignored, which lets the tests pass any non-null address as a
        // stack.
        bool CopyFileName(QVObject*, QVStringRef& r_name) override {
            if (stack_file_.empty()) return false;
            r_name = Str(stack_file_);
            return r_name != nullptr;
        }
        // A url is fetched for no stack.
        QVObject* GetDefaultStack() override { return nullptr; }
        bool GetRunningModuleResourceFolder(QVStringRef& r_folder) override {
            if (module_folder_.empty()) return false;
            r_folder = Str(module_folder_);
            return r_folder != nullptr;
        }
    };

    // Static because the nested host class has no pointer to the fixture and needs to reach them.
    // An empty string stands for no file or no folder.
    static inline std::string stack_file_;
    static inline std::string module_folder_;
    StackFileHost host_;
    QVScriptHost* replaced_host_ = nullptr;
};

// Only the first decoded frame's size matters here: every test image is 5 by 4.
TEST_F(ImageFilesTest, PathsResolveBesideTheStackThenFromTheCurrentFolder) {
    QVObject* stack = reinterpret_cast<QVObject*>(&stack_file_);  // never dereferenced
    Put(folder_ / "stack" / "beside.png", "rgba8.png");
    Put(folder_ / "current.png", "palette.png");
    stack_file_ = Engine(folder_ / "stack" / "the stack.zq");

    EXPECT_EQ(WidthOf(Engine(folder_ / "stack" / "beside.png"), nullptr), 5u);  // absolute
    EXPECT_EQ(WidthOf("beside.png", stack), 5u);
    EXPECT_EQ(WidthOf("beside.png", nullptr), 0u);  // not in the current folder
    EXPECT_EQ(WidthOf("current.png", stack), 5u);   // not beside the stack
    EXPECT_EQ(WidthOf("missing.png", stack), 0u);
    stack_file_.clear();
    EXPECT_EQ(WidthOf("beside.png", stack), 0u);  // a stack without a file

    // A path from the current folder is fixed when the representation is made.
    QVAutoStringRef name(Str("current.png"));
    QVImageRepRef rep = nullptr;
    ASSERT_TRUE(QVImageRepCreateWithStackPath(name, nullptr, rep));
    // Geometry is first asked for after the move. A path still kept relative would now be looked
    // up in "other", which has no such file.
    std::filesystem::current_path(folder_ / "other");
    uint32_t width = 0, height = 0;
    EXPECT_TRUE(QVImageRepGetGeometry(rep, width, height));
    QVImageRepRelease(rep);
}

// A resource path names a file in the program's folder, where the resources are.
TEST_F(ImageFilesTest, ResourcePathsResolveInTheResourcesFolder) {
    QVAutoStringRef special(Str("resources")), folder;
    ASSERT_TRUE(QVSystemResolveAndQuery(special, folder.Out()));
    std::string resources;
    for (uint32_t i = 0; i < QVStringGetLength(folder); ++i)
        resources += char(QVStringGetCharAtIndex(folder, i));
    // An empty folder would turn the path below into a bare file name in the current folder.
    ASSERT_FALSE(resources.empty());
    const std::string leaf = "zq-resource-image-test.png";
    const std::filesystem::path file = std::filesystem::path(resources) / leaf;
    // This writes into the real resources folder, not the temporary one, hence the distinctive
    // name and the removal further down.
    Put(file, "rgba8.png");
    QVAutoStringRef name(Str(leaf));
    QVImageRepRef rep = nullptr;
    ASSERT_TRUE(QVImageRepCreateWithResourcePath(name, rep));
    uint32_t width = 0, height = 0;
    EXPECT_TRUE(QVImageRepGetGeometry(rep, width, height));
    EXPECT_EQ(width, 5u);
    QVImageRepRelease(rep);
    // The removal cleans up and also sets up the next check, which makes a new representation for
    // the same name.
    std::filesystem::remove(file);
    // A file that is not there makes a representation that reads nothing.
    ASSERT_TRUE(QVImageRepCreateWithResourcePath(name, rep));
    EXPECT_FALSE(QVImageRepGetGeometry(rep, width, height));
    QVImageRepRelease(rep);
    // A null path is refused at creation, unlike the name of a missing file.
    EXPECT_FALSE(QVImageRepCreateWithResourcePath(nullptr, rep));
}

// Text of a representation's string, empty for none.
std::string Text(QVStringRef string) {
    // Each character is narrowed to one char, so the copy is exact only for text whose characters
    // fit in one.
    std::string text;
    for (uint32_t i = 0; string != nullptr && i < QVStringGetLength(string); ++i)
        text += char(QVStringGetCharAtIndex(string, i));
    return text;
}

std::string KeyOf(QVImageRepRef rep) {
    // The cast is not checked at run time, so the argument must be a purgeable representation.
    return Text(static_cast<QVPurgeableImageRep*>(rep)->GetSearchKey());
}

std::string PathOf(QVImageRepRef rep) {
    // The string is used as borrowed and not released here. A representation without a path and
    // one with an empty path both give "".
    QVStringRef path = nullptr;
    return QVImageRepGetPath(rep, path) ? Text(path) : std::string();
}

// A builder module that runs with a resource folder finds its resources there, before the
// program's; its paths join the folder with one "/".
TEST_F(ImageFilesTest, ResourcePathsOfTheRunningModule) {
    struct Case {
        const char* folder;
        const char* path;
        const char* joined;
    };
    // Leading slashes of the path are dropped, and one "/" is added unless the folder already ends
    // in "/" or ":". So "C:" joins directly while "C:x" gets a slash. An empty path leaves the
    // folder without a trailing slash, and an empty folder leaves the path without a leading one.
    const Case joins[] = {
        {"/res", "a.png", "/res/a.png"},   {"/res/", "a.png", "/res/a.png"},
        {"/res", "//a.png", "/res/a.png"}, {"C:", "a.png", "C:a.png"},
        {"C:x", "a.png", "C:x/a.png"},     {"/res", "", "/res"},
        {"", "/a.png", "a.png"},           {"", "", ""},
    };
    for (const Case& c : joins) {
        SCOPED_TRACE(std::string(c.folder) + " + " + c.path);
        QVAutoStringRef folder(Str(c.folder)), path(Str(c.path)), joined;
        ASSERT_TRUE(QVWidgetResolveResourcePath(folder, path, joined.Out()));
        EXPECT_EQ(Text(joined), c.joined);
    }

    module_folder_ = Engine(folder_ / "other");
    Put(folder_ / "other" / "icon.png", "rgba8.png");
    // The leading "/" does not make the name absolute; it still resolves inside the module's
    // folder.
    QVAutoStringRef name(Str("/icon.png")), resolved;
    ASSERT_TRUE(QVImageRepResolveResourcePath(name, resolved.Out()));
    EXPECT_EQ(Text(resolved), Engine(folder_ / "other" / "icon.png"));
    QVImageRepRef rep = nullptr;
    ASSERT_TRUE(QVImageRepFromResourcePath(name, rep));
    uint32_t width = 0, height = 0;
    EXPECT_TRUE(QVImageRepGetGeometry(rep, width, height));
    EXPECT_EQ(width, 5u);
    QVImageRepRelease(rep);
    QVAutoStringRef missing(Str("missing.png"));
    // Unlike QVImageRepCreateWithResourcePath, this call fails for a missing file. rep still held
    // the released pointer, so the null check shows that the call overwrote it.
    EXPECT_FALSE(QVImageRepFromResourcePath(missing, rep));
    EXPECT_EQ(rep, nullptr);
}

// Every suffix of the table alone beside a plain name: the set of the plain name holds it as
// its one variant, at the row's scale, keyed by the row's first suffix.
TEST_F(ImageFilesTest, EverySuffixGivesItsRowsVariant) {
    // suffix goes into the name of the file on disk, key_suffix into the key that is expected.
    // They differ where a scale has a second spelling: "" for "@medium" and "@2x" for
    // "@extra-high".
    struct Case {
        const char* suffix;
        float scale;
        const char* key_suffix;
    };
    const Case kCases[] = {
        {"@ultra-low", 0.25f, "@ultra-low"},
        {"@extra-low", 0.5f, "@extra-low"},
        {"@low", 0.75f, "@low"},
        {"@medium", 1.0f, "@medium"},
        {"", 1.0f, "@medium"},
        {"@high", 1.5f, "@high"},
        {"@extra-high", 2.0f, "@extra-high"},
        {"@2x", 2.0f, "@extra-high"},
        {"@ultra-high", 4.0f, "@ultra-high"},
    };
    int serial = 0;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.suffix);
        // A new folder for each row keeps the files of earlier rows out of the set, and a new path
        // keeps an earlier set from being returned.
        std::filesystem::path folder = folder_ / ("set" + std::to_string(++serial));
        std::filesystem::create_directories(folder);
        Put(folder / (std::string("pic") + c.suffix + ".png"), "rgba8.png");
        std::string base = Engine(folder / "pic");
        QVAutoStringRef plain(Str(base + ".png"));
        QVImageRepRef set = nullptr;
        ASSERT_TRUE(QVImageRepCreateWithResolvedPath(plain, set));
        ASSERT_NE(set, nullptr);
        EXPECT_EQ(KeyOf(set), base + ".png");
        const QVImageRepRef* variants = nullptr;
        const float* scales = nullptr;
        uint32_t count = 0;
        // The two arrays run in parallel and are read while the set is held; the test does not
        // free them.
        ASSERT_TRUE(QVImageRepGetVariants(set, variants, scales, count));
        ASSERT_EQ(count, 1u);
        EXPECT_EQ(scales[0], c.scale);
        EXPECT_EQ(KeyOf(variants[0]), base + c.key_suffix + ".png");
        EXPECT_EQ(PathOf(variants[0]), base + c.suffix + ".png");
        float scale = 0;
        if (*c.suffix != '\0') {
            QVAutoStringRef suffix(Str(c.suffix));
            EXPECT_TRUE(QVImageDensityScaleForSuffix(suffix, scale));
            EXPECT_EQ(scale, c.scale);
        }
        // The same path again is the same set.
        QVImageRepRef again = nullptr;
        // The second create returns the same pointer with a reference of its own, so both are
        // released.
        ASSERT_TRUE(QVImageRepCreateWithResolvedPath(plain, again));
        EXPECT_EQ(again, set);
        QVImageRepRelease(again);
        QVImageRepRelease(set);
    }
    QVAutoStringRef other(Str("@3x"));
    float scale = 0;
    EXPECT_FALSE(QVImageDensityScaleForSuffix(other, scale));
    const char* const* suffixes = nullptr;
    uint32_t count = 0;
    ASSERT_TRUE(QVImageDensitySuffixesForScale(2.0f, suffixes, count));
    // Both spellings of scale 2.0 are listed, with the one used in keys first. A scale outside the
    // table, such as 3.0, has no list.
    ASSERT_EQ(count, 2u);
    EXPECT_STREQ(suffixes[1], "@2x");
    EXPECT_FALSE(QVImageDensitySuffixesForScale(3.0f, suffixes, count));
}

TEST_F(ImageFilesTest, TheVariantForADensity) {
    // The choice is the smallest scale that is at least the wanted one, or the largest if none is.
    // From {1, 2}, 1.5 takes 2, 3 also takes 2, and 0.5 takes 1. Scales are given in ascending
    // order.
    struct Case {
        std::vector<float> scales;
        float wanted;
        uint32_t chosen;
    };
    const Case kCases[] = {
        {{1, 2}, 1.5f, 1}, {{1, 2}, 3, 1},           {{1, 2}, 0.5f, 0}, {{1, 2}, 1, 0},
        {{1, 2}, 2, 1},    {{0.5f, 1, 2}, 0.75f, 1}, {{2}, 0.5f, 0},    {{0.25f, 4}, 1, 1},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(QVImageDensityChooseVariant(c.scales.data(), uint32_t(c.scales.size()), c.wanted),
                  c.chosen)
            << c.wanted;
}

// A set of 1.0 and 2.0 measures as its 1.0 variant; with only a 2.0 variant, half of that
// file's size. A path naming "@2x" shares the set's 2.0 variant.
TEST_F(ImageFilesTest, DensitySetsMeasureAndShareTheirVariants) {
    Put(folder_ / "both.png", "rgba8.png");          // 5 x 4
    // Deliberately not twice the size of the plain file, so the frame's scales below must come
    // from the real sizes and not from the 2.0 in the name.
    Put(folder_ / "both@2x.png", "opaque-2x3.png");  // 2 x 3
    Put(folder_ / "only@extra-high.png", "rgba8.png");
    QVAutoStringRef both(Str(Engine(folder_ / "both.png")));
    QVImageRepRef set = nullptr;
    ASSERT_TRUE(QVImageRepCreateWithResolvedPath(both, set));
    uint32_t width = 0, height = 0;
    ASSERT_TRUE(QVImageRepGetGeometry(set, width, height));
    EXPECT_EQ(width, 5u);
    EXPECT_EQ(height, 4u);
    const QVImageRepRef* variants = nullptr;
    const float* scales = nullptr;
    uint32_t count = 0;
    ASSERT_TRUE(QVImageRepGetVariants(set, variants, scales, count));
    ASSERT_EQ(count, 2u);
    // A frame at density 1.5 comes from the 2.0 variant, scaled to the set's size.
    QVGImageFrame frame{};
    ASSERT_TRUE(QVImageRepLockImageFrame(set, 0, 1.5f, frame));
    EXPECT_EQ(QVGImageGetWidth(frame.image), 2u);
    // The scale is the frame's pixels over the set's size: 2 / 5 = 0.4 across and 3 / 4 = 0.75
    // down.
    EXPECT_FLOAT_EQ(frame.x_scale, 2.0f / 5);
    EXPECT_FLOAT_EQ(frame.y_scale, 3.0f / 4);
    QVImageRepUnlockImageFrame(set, 0, frame);

    for (const char* name : {"both@2x.png", "both@extra-high.png"}) {
        QVAutoStringRef named(Str(Engine(folder_ / name)));
        QVImageRepRef variant = nullptr;
        ASSERT_TRUE(QVImageRepCreateWithResolvedPath(named, variant));
        // No file is called both@extra-high.png. The name still finds the variant, because "@2x"
        // and "@extra-high" share one scale and so one key.
        EXPECT_EQ(variant, variants[1]) << name;
        QVImageRepRelease(variant);
    }
    QVAutoStringRef missing(Str(Engine(folder_ / "both@high.png")));
    // Starts non-null, as a plain copy without a reference, so the null afterwards must have been
    // written. The call succeeds with no image here, whereas nowhere.png below, which has no file
    // at any scale, makes it fail.
    QVImageRepRef none = set;
    EXPECT_TRUE(QVImageRepCreateWithResolvedPath(missing, none));
    EXPECT_EQ(none, nullptr);
    QVImageRepRelease(set);

    QVAutoStringRef only(Str(Engine(folder_ / "only.png")));
    ASSERT_TRUE(QVImageRepCreateWithResolvedPath(only, set));
    ASSERT_TRUE(QVImageRepGetGeometry(set, width, height));
    // Half of 5 by 4 is 2.5 by 2, and the width is cut down to 2.
    EXPECT_EQ(width, 2u);
    EXPECT_EQ(height, 2u);
    QVImageRepRelease(set);

    QVAutoStringRef nowhere(Str(Engine(folder_ / "nowhere.png")));
    EXPECT_FALSE(QVImageRepCreateWithResolvedPath(nowhere, set));
    EXPECT_EQ(set, nullptr);
    QVAutoStringRef empty(Str(""));
    EXPECT_FALSE(QVImageRepCreateWithResolvedPath(empty, set));
}

// The extension starts at the first dot of the file name, not of the folders.
TEST_F(ImageFilesTest, APlainPathIsOneVariantKeyedAsMedium) {
    std::filesystem::create_directories(folder_ / "a.b");
    Put(folder_ / "a.b" / "photo.old.png", "rgba8.png");
    std::string folder = Engine(folder_ / "a.b");
    QVAutoStringRef path(Str(folder + "/photo.old.png"));
    QVImageRepRef set = nullptr;
    ASSERT_TRUE(QVImageRepCreateWithResolvedPath(path, set));
    const QVImageRepRef* variants = nullptr;
    const float* scales = nullptr;
    uint32_t count = 0;
    ASSERT_TRUE(QVImageRepGetVariants(set, variants, scales, count));
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(scales[0], 1.0f);
    EXPECT_EQ(PathOf(variants[0]), folder + "/photo.old.png");
    // The suffix goes before the first dot of the file name, so "photo.old.png" is split into
    // "photo" and ".old.png". The path keeps the name the file really has; the key carries
    // "@medium".
    EXPECT_EQ(KeyOf(variants[0]), folder + "/photo@medium.old.png");
    QVImageRepRelease(set);
}

// "file:" and "binfile:" in any case name the file; urls by a caseless scheme are shared by
// their exact text; relative paths resolve beside the stack, then from the current folder, and
// give nothing for a stack without a file.
TEST_F(ImageFilesTest, SourcesByPrefixUrlAndPath) {
    QVObject* stack = reinterpret_cast<QVObject*>(&stack_file_);  // never dereferenced
    Put(folder_ / "stack" / "beside.png", "rgba8.png");
    Put(folder_ / "current.png", "opaque-2x3.png");
    stack_file_ = Engine(folder_ / "stack" / "the stack.zq");
    auto width_of = [stack](const std::string& text) -> uint32_t {
        QVAutoStringRef source(Str(text));
        QVImageRepRef rep = nullptr;
        // Here 0 means that the source gave no representation, and UINT32_MAX that one was made
        // but could not be read, the reverse of WidthOf.
        if (!QVImageRepFromSource(source, stack, rep) || rep == nullptr) return 0;
        uint32_t width = 0, height = 0;
        if (!QVImageRepGetGeometry(rep, width, height)) width = UINT32_MAX;
        QVImageRepRelease(rep);
        return width;
    };
    std::string absolute = Engine(folder_ / "stack" / "beside.png");
    EXPECT_EQ(width_of(absolute), 5u);
    EXPECT_EQ(width_of("FILE:" + absolute), 5u);
    EXPECT_EQ(width_of("binFile:" + absolute), 5u);
    EXPECT_EQ(width_of("beside.png"), 5u);
    EXPECT_EQ(width_of("file:beside.png"), 5u);
    // The two files differ in width, 5 against 2, so the number also tells which one was found.
    EXPECT_EQ(width_of("current.png"), 2u);
    EXPECT_EQ(width_of("missing.png"), 0u);
    stack_file_.clear();
    // The file is still in the current folder, but a stack without a file gives relative paths
    // nothing to start from.
    EXPECT_EQ(width_of("current.png"), 0u);

    QVAutoStringRef url(Str("HTTP://example.invalid/p.png"));
    QVAutoStringRef other(Str("HTTP://example.invalid/P.png"));
    QVImageRepRef first = nullptr, second = nullptr, third = nullptr;
    // Geometry is not asked for, so these checks compare pointers and paths alone. The third url
    // differs in the case of one letter of its path, which is enough for a separate
    // representation.
    ASSERT_TRUE(QVImageRepFromSource(url, nullptr, first));
    ASSERT_TRUE(QVImageRepFromSource(url, nullptr, second));
    ASSERT_TRUE(QVImageRepFromSource(other, nullptr, third));
    EXPECT_EQ(first, second);
    EXPECT_NE(first, third);
    EXPECT_EQ(PathOf(first), "HTTP://example.invalid/p.png");
    for (QVImageRepRef rep : {first, second, third})
        QVImageRepRelease(rep);
}

// A file url is fetched once through the url machinery when no file opens by the path; without
// disk access neither the file nor a file url is read, so "-f" holds for images too.
TEST_F(ImageFilesTest, FileUrlsAreFetchedOnlyWithDiskAccess) {
    Put(folder_ / "fetched.png", "rgba8.png");
    std::string file = Engine(folder_ / "fetched.png");
    auto width_of = [](const std::string& path) -> uint32_t {
        QVAutoStringRef text(Str(path));
        QVImageRepRef rep = nullptr;
        // The same text serves as path and as key. The representation is released before the
        // lambda returns, so the calls do not hold on to one another's result.
        if (!QVImageRepCreateWithPathAndKey(text, text, rep)) return UINT32_MAX;
        uint32_t width = 0, height = 0;
        if (!QVImageRepGetGeometry(rep, width, height)) width = 0;
        QVImageRepRelease(rep);
        return width;
    };
    EXPECT_EQ(width_of(file), 5u);
    EXPECT_EQ(width_of("binfile:" + file), 5u);
    // The mask is global, so it is saved and restored for later tests. The checks in between are
    // EXPECTs, which carry on after a failure and so still reach the restore.
    uint32_t saved = gQVSecureModeMask;
    gQVSecureModeMask |= kQVSecurityDisk;
    // The same file was read a moment ago with access allowed, and that must not satisfy this
    // call. The 0 shows that the representation is still made and that the reading is what fails.
    EXPECT_EQ(width_of(file), 0u);
    EXPECT_EQ(width_of("binfile:" + file), 0u);
    EXPECT_EQ(width_of("BINFILE:" + file), 0u);
    gQVSecureModeMask = saved;
}

}  // namespace
