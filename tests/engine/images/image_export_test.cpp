/*
 * Exports small bitmaps built in memory and checks the bytes, or the pixels read back from them,
 * against expected values; it also covers pixel masks, import with a mask stream and metadata
 * parsing. The fixture starts both libraries, owns the bitmaps a test makes and destroys them
 * before shutting the libraries down. Export turns a failure into a one-byte marker, so success
 * and failure are both checked by comparing byte vectors. Pixels are 0xAARRGGBB words throughout.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/images/codecs/image_export.h"
#include "engine/images/codecs/image_loader.h"
#include "engine/platform/io_handle.h"
#include "engine/script/exec_context.h"
#include "foundation/array.h"
#include "foundation/foundation.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/string.h"
#include "graphics/library.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Contents(QVMemoryIOHandle& stream) {
    const auto* bytes = static_cast<const uint8_t*>(stream.GetBuffer());
    return Bytes(bytes, bytes + stream.GetLength());
}

Bytes Text(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

Bytes Join(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class ImageExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QVInitialize());
        ASSERT_TRUE(QVGInitialize());
    }
    void TearDown() override {
        for (QVImageBitmap* b : m_bitmaps)
            QVImageBitmapDestroy(b);
        QVGFinalize();
        QVFinalize();
    }
    // The fixture takes over the bitmap, so a test must not destroy it. pixels must hold at least
    // width * height entries, row after row, since the loop indexes it unchecked.
    QVImageBitmap* Make(uint32_t width, uint32_t height, const std::vector<uint32_t>& pixels) {
        QVImageBitmap* bitmap = nullptr;
        EXPECT_TRUE(QVImageBitmapCreate(width, height, bitmap));
        for (uint32_t i = 0; i < width * height; ++i)
            bitmap->data[i] = pixels[i];
        QVImageBitmapCheckTransparency(bitmap);
        m_bitmaps.push_back(bitmap);
        return bitmap;
    }
    // The export's bytes, or "!" when it fails.
    Bytes Export(const QVImageBitmap* bitmap, uint32_t format,
                 const QVImagePaletteSettings* palette = nullptr, Bytes* mask = nullptr) {
        QVMemoryIOHandle stream, mask_stream;
        QVImageExportMetadata metadata = {0, 0};
        if (!QVImageExport(bitmap, format, palette, false, metadata, &stream,
                           mask != nullptr ? &mask_stream : nullptr))
            return {'!'};
        // Reached on success alone, so a caller's mask keeps its earlier bytes when the export
        // fails.
        if (mask != nullptr) *mask = Contents(mask_stream);
        return Contents(stream);
    }

    std::vector<QVImageBitmap*> m_bitmaps;
};

TEST_F(ImageExportTest, FormatCodesPickTheirWriters) {
    QVImageBitmap* b = Make(2, 1, {0xFF102030, 0x80405060});
    // The header takes 11 bytes (3 + 4 + 4) and the two pixels 3 each, 17 in all. PPM has no place
    // for opacity, so 0x80405060 goes out as plain 40 50 60.
    Bytes ppm = Join(Text("P6\n2 1\n255\n"), {0x10, 0x20, 0x30, 0x40, 0x50, 0x60});
    // start is compared as a prefix. In the BMP row the 62 after "BM" is the file size stored in
    // the header, so it has to agree with size. The four raw orders differ in where the channels
    // land: 0xFF102030 gives FF 10 20 30 as ARGB and 30 20 10 FF as BGRA.
    struct Case {
        uint32_t format;
        Bytes start;  // the first bytes
        size_t size;  // 0: any
    } cases[] = {
        {kQVExportFormatPaint, ppm, ppm.size()},
        {kQVExportFormatRaw, ppm, ppm.size()},
        {1, ppm, ppm.size()},
        {kQVExportFormatBMP, {'B', 'M', 62, 0, 0, 0}, 62},
        {kQVExportFormatPNG, {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, 0},
        {kQVExportFormatARGB, {0xFF, 0x10, 0x20, 0x30, 0x80}, 8},
        {kQVExportFormatABGR, {0xFF, 0x30, 0x20, 0x10, 0x80}, 8},
        {kQVExportFormatRGBA, {0x10, 0x20, 0x30, 0xFF, 0x40}, 8},
        {kQVExportFormatBGRA, {0x30, 0x20, 0x10, 0xFF, 0x60}, 8},
        // A partial alpha has no palette form.
        {kQVExportFormatIndexes, {'!'}, 1},
    };
    for (const Case& c : cases) {
        Bytes out = Export(b, c.format);
        // Fatal, because the next line would run past the end of out if it were shorter than
        // start, as the single '!' of a failure is.
        ASSERT_GE(out.size(), c.start.size()) << c.format;
        EXPECT_EQ(Bytes(out.begin(), out.begin() + long(c.start.size())), c.start) << c.format;
        if (c.size != 0) {
            EXPECT_EQ(out.size(), c.size) << c.format;
        }
    }
    // Two opaque colours fit in one bit a pixel, packed from the high bit: black, white, black
    // gives 0 1 0, and with five zero bits after them the byte is 0x40.
    QVImageBitmap* two = Make(3, 1, {0xFF000000, 0xFFFFFFFF, 0xFF000000});
    EXPECT_EQ(Export(two, kQVExportFormatIndexes), Bytes{0x40});

    for (uint32_t format : {2u, 5u, 6u, 7u, 17u, 18u, 19u, 20u, 21u, 26u, 27u, 28u})
        EXPECT_EQ(QVImageFormatIsRawPixels(format), (format >= 17 && format <= 21) || format == 26)
            << format;
}

TEST_F(ImageExportTest, PNGReadsBackAsItsPixels) {
    // The pixels cover full, partial and no opacity, so a writer that dropped or premultiplied the
    // alpha would change at least one: 0x80405060 would come back opaque or darker.
    QVImageBitmap* b = Make(2, 2, {0xFF102030, 0x80405060, 0x00000000, 0xFFFFFFFF});
    Bytes png = Export(b, kQVExportFormatPNG);
    QVImageFrame* frames = nullptr;
    uint32_t count = 0;
    ASSERT_TRUE(QVImageDecodeFramesFromData(png.data(), uint32_t(png.size()), frames, count));
    ASSERT_EQ(count, 1u);
    std::vector<uint32_t> pixels(frames[0].bitmap->data, frames[0].bitmap->data + 4);
    QVImageFramesFree(frames, count);
    EXPECT_EQ(pixels, std::vector<uint32_t>({0xFF102030, 0x80405060, 0x00000000, 0xFFFFFFFF}));
}

TEST_F(ImageExportTest, TheMaskStreamGetsTheOpacity) {
    // Opacities FF, 00 and 01 become the bits 1, 0, 1, padded to 1010 0000 = 0xA0: one step above
    // zero already counts as opaque in the mask.
    QVImageBitmap* b = Make(3, 1, {0xFF102030, 0x00405060, 0x01708090});
    Bytes mask;
    EXPECT_EQ(Export(b, kQVExportFormatPaint, nullptr, &mask).size(), 11u + 9);
    EXPECT_EQ(mask, Join(Text("P4\n3 1\n"), {0xA0}));
    // A failed export writes no mask.
    mask = {'x'};
    EXPECT_EQ(Export(b, kQVExportFormatIndexes, nullptr, &mask), Bytes{'!'});
    EXPECT_EQ(mask, Bytes{'x'});
}

TEST_F(ImageExportTest, PalettesReduceThePixelsFirst) {
    QVImageBitmap* b = Make(3, 1, {0xFF0A0B0C, 0xFFF0E0D0, 0x00123456});
    // Palette channels are 16 bits wide and come out as 8, so 0x2020 is written as 0x20. 0A0B0C is
    // closest to the dark entry 20 10 00 and F0E0D0 to white.
    QVPaletteColor colours[] = {{0xFFFF, 0xFFFF, 0xFFFF}, {0x2020, 0x1010, 0x0000}};
    QVImagePaletteSettings custom = {};
    custom.kind = kQVImagePaletteCustom;
    custom.colors = colours;
    custom.color_count = 2;
    // PPM keeps no transparency: the transparent pixel is flattened to black first.
    EXPECT_EQ(Export(b, kQVExportFormatPaint, &custom),
              Join(Text("P6\n3 1\n255\n"), {0x20, 0x10, 0, 0xFF, 0xFF, 0xFF, 0x20, 0x10, 0}));
    // Web palette channels step through 00, 33, 66, 99, CC and FF. F0 (240) lies nearer FF, while
    // E0 (224) and D0 (208) lie nearer CC (204), so F0E0D0 becomes FF CC CC.
    QVImagePaletteSettings web = {};
    web.kind = kQVImagePaletteWeb;
    EXPECT_EQ(Export(b, kQVExportFormatPaint, &web),
              Join(Text("P6\n3 1\n255\n"), {0, 0, 0, 0xFF, 0xCC, 0xCC, 0, 0, 0}));
    // A kind of none writes the pixels as they are.
    QVImagePaletteSettings none = {};
    EXPECT_EQ(Export(b, kQVExportFormatPaint, &none), Export(b, kQVExportFormatPaint));
}

// The mask pixel FFFEFFFF, one step short of white in red, clears its pixel just as black does.
// Clearing zeroes the alpha and keeps the colour: 0xFF708090 becomes 0x00708090.
TEST_F(ImageExportTest, PixelMasksKeepOnlyWhite) {
    QVImageBitmap* b = Make(4, 1, {0xFF102030, 0xFF405060, 0xFF708090, 0xFFA0B0C0});
    QVImageBitmap* mask = Make(4, 1, {0xFFFFFFFF, 0xFF000000, 0xFFFEFFFF, 0xFFFFFFFF});
    ASSERT_TRUE(QVImageBitmapApplyPixelMask(b, mask));
    EXPECT_EQ(std::vector<uint32_t>(b->data, b->data + 4),
              std::vector<uint32_t>({0xFF102030, 0x00405060, 0x00708090, 0xFFA0B0C0}));
    // The pixels are now either fully opaque or fully clear. The clear ones set has_transparency,
    // while has_alpha stands for partial opacity and stays false.
    EXPECT_TRUE(b->has_transparency);
    EXPECT_FALSE(b->has_alpha);
    EXPECT_FALSE(QVImageBitmapApplyPixelMask(b, Make(4, 2, std::vector<uint32_t>(8, 0))));
    EXPECT_FALSE(QVImageBitmapApplyPixelMask(b, Make(3, 1, std::vector<uint32_t>(3, 0))));
}

TEST_F(ImageExportTest, ImportedNetPBMTakesItsMaskFile) {
    // An exported mask read back as an import mask makes the opaque pixels transparent.
    Bytes picture = Join(Text("P6\n3 1\n255\n"), {1, 2, 3, 4, 5, 6, 7, 8, 9});
    // The bits are 1 0 1 for the three pixels; a 1 bit takes the alpha from its pixel and leaves
    // the colour.
    Bytes mask = Join(Text("P4\n3 1\n"), {0xA0});
    struct Case {
        const char* what;
        Bytes mask;
        bool decodes;
        std::vector<uint32_t> pixels;
    } cases[] = {
        {"a mask", mask, true, {0x00010203, 0xFF040506, 0x00070809}},
        {"a plain mask", Text("P1 3 1 0 0 1"), true, {0xFF010203, 0xFF040506, 0x00070809}},
        {"a mask of another size", Join(Text("P4\n2 1\n"), {0xA0}), false, {}},
        {"a mask that is no picture", Text("hello"), false, {}},
    };
    for (const Case& c : cases) {
        QVMemoryIOHandle stream(picture.data(), picture.size());
        QVMemoryIOHandle mask_stream(c.mask.data(), c.mask.size());
        int32_t hot_x = 1, hot_y = 1;
        QVStringRef name = nullptr;
        QVImageCompressedBitmap* record = nullptr;
        QVImageBitmap* bitmap = nullptr;
        bool decoded =
            QVImageDecodeStream(&stream, &mask_stream, hot_x, hot_y, name, record, bitmap);
        EXPECT_EQ(decoded, c.decodes) << c.what;
        // A mask that doesn't fit fails the whole decode instead of yielding the picture unmasked,
        // and then there is no name or bitmap to release.
        if (!decoded) continue;
        QVValueRelease(name);
        ASSERT_NE(bitmap, nullptr);
        EXPECT_EQ(std::vector<uint32_t>(bitmap->data, bitmap->data + 3), c.pixels) << c.what;
        QVImageBitmapDestroy(bitmap);
    }
}

// The density arrives as text. The key matches whatever its letter case, and text that is no
// number counts as having no density.
TEST_F(ImageExportTest, MetadataTakesADensityThatIsANumber) {
    QVExecContext context;
    struct Case {
        const char* key;
        QVValueRef value;
        bool has_density;
        double density;
    } cases[] = {
        {"density", QVSTR("144"), true, 144},
        {"DENSITY", QVSTR("72.5"), true, 72.5},
        {"density", QVSTR("dense"), false, 0},
        {"width", QVSTR("144"), false, 0},
    };
    for (const Case& c : cases) {
        QVArrayRef array = nullptr;
        ASSERT_TRUE(QVArrayCreateMutable(array));
        ASSERT_TRUE(QVArrayStoreValue(array, false, QVNAME(c.key), c.value));
        // The flag starts out set, so the cases without a density pass only if the parser clears
        // it. Lacking a density is no error: the parse still returns true.
        QVImageExportMetadata metadata = {kQVImageExportHasDensity, 9};
        EXPECT_TRUE(QVImageExportMetadataParse(context, array, metadata));
        EXPECT_EQ((metadata.flags & kQVImageExportHasDensity) != 0, c.has_density) << c.key;
        if (c.has_density) {
            EXPECT_EQ(metadata.density, c.density) << c.key;
        }
        QVValueRelease(array);
    }
}

}  // namespace
