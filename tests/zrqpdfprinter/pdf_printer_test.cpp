// The PDF printer library loaded as the engine loads it, driven through its back-end table, and
// the files it writes read back with poppler's tools.
#include <cairo.h>
#include <dlfcn.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/media/printing/custom_printer_backend.h"

// After <cstdio>, which it needs.
#include <jpeglib.h>

namespace {

// Text-drawing tests need this font installed. Its glyphs must cover the accented letters used
// below, such as ü and ß.
const char kFontFile[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Runs a shell command and collects its standard output. Error text is included if the command
// itself redirects it with 2>&1, and the exit status is dropped. A pipe that can't open gives an
// empty string, so callers judge a command by the text it printed.
std::string Output(const std::string& command) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return output;
    char buffer[4096];
    size_t count;
    while ((count = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, count);
    pclose(pipe);
    return output;
}

// A file that can't be opened gives an empty string, which later shows up as a failed search or as
// an image of width 0. Binary mode keeps the bytes of PDF and PPM data unchanged.
std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// Holds one loaded library, one back end and one temporary folder per test. A test calls Begin,
// brackets its drawing in BeginPage and EndPage, then calls EndDocument before it reads the file
// at path_. After a fatal failure in SetUp the test body is skipped but TearDown still runs, so
// members start out null or empty and TearDown checks them.
class PdfPrinterTest : public ::testing::Test {
protected:
    void SetUp() override {
        // RTLD_NOW makes an unresolved symbol fail here, where dlerror can name it, instead of at
        // a later call. RTLD_LOCAL keeps the library's symbols from satisfying libraries loaded
        // afterwards.
        library_ = dlopen(ZQ_PDF_PRINTER_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library_, nullptr) << dlerror();
        auto create = reinterpret_cast<QVCustomPrinterCreateFunction>(
            dlsym(library_, "QVCustomPrinterCreate"));
        ASSERT_NE(create, nullptr);
        backend_ = create();
        ASSERT_NE(backend_, nullptr);
        // mkdtemp writes the chosen name over the six X characters, so this must be a writable
        // array and not a pointer to a literal.
        char folder[] = "/tmp/zrqpdfprinter-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        // Set after mkdtemp has succeeded, so a non-empty folder_ means there is a folder for
        // TearDown to remove.
        folder_ = folder;
        path_ = folder_ + "/out.pdf";
    }
    void TearDown() override {
        // The back end's code lives in the library, so it must be destroyed before dlclose unmaps
        // that code. The font face is let go in between, once the back end is done with it.
        if (backend_ != nullptr) backend_->Destroy();
        if (face_ != nullptr) FT_Done_Face(face_);
        if (!folder_.empty()) Output("rm -rf '" + folder_ + "'");
        if (library_ != nullptr) dlclose(library_);
    }

    // keys and values are parallel arrays. The count comes from keys, so values needs at least as
    // many entries. Both vectors end with this call, and the pointers put in the document must not
    // be used after it.
    bool Begin(const char* title, std::vector<const char*> keys = {},
               std::vector<const char*> values = {}, const char* path = nullptr) {
        QVCustomPrinterDocument document{title, path != nullptr ? path : path_.c_str(),
                                         uint32_t(keys.size()), keys.data(), values.data()};
        return backend_->BeginDocument(document);
    }

    // A fresh back end in place of the current one.
    void Renew() {
        // The library and folder stay as they are, so the next document is written to the same
        // path_ and replaces the previous file.
        backend_->Destroy();
        backend_ = reinterpret_cast<QVCustomPrinterCreateFunction>(
            dlsym(library_, "QVCustomPrinterCreate"))();
        ASSERT_NE(backend_, nullptr);
    }

    // Opens the face on first use and keeps it for the rest of the test. The size is set again on
    // every call, so glyph advances read afterwards are always measured at 256 pixels to the em.
    FT_Face Face() {
        if (face_ == nullptr) {
            // One FreeType for the process, as the engine has: cairo may release the library's
            // reference to a face after the test.
            static FT_Library freetype = nullptr;
            if (freetype == nullptr) {
                EXPECT_EQ(FT_Init_FreeType(&freetype), 0);
            }
            EXPECT_EQ(FT_New_Face(freetype, kFontFile, 0, &face_), 0);
        }
        // Cairo sizes the face as it draws: the engine's layout sets its size before each use.
        FT_Set_Char_Size(face_, 256 * 64, 256 * 64, 72, 72);
        return face_;
    }

    // A left-to-right run of the characters' own glyphs, advancing by their widths.
    bool Text(const std::u32string& characters, const std::string& utf8,
              const std::vector<uint32_t>& clusters, double size,
              const QVCustomPrinterTransform& at) {
        FT_Face face = Face();
        std::vector<QVCustomPrinterGlyph> glyphs;
        double x = 0;
        for (char32_t c : characters) {
            // A character the font lacks gives index 0, the missing-glyph shape, and not an error.
            uint32_t index = FT_Get_Char_Index(face, c);
            // The glyph is placed before its own advance is added, so the first one sits at x = 0.
            glyphs.push_back({index, x, 0});
            // Without hinting the advance isn't rounded to whole pixels, so it scales cleanly to
            // other sizes.
            FT_Load_Glyph(face, index, FT_LOAD_NO_HINTING);
            // Advances are in 1/64 pixel at 256 pixels to the em. For example, 8192 is 128 pixels,
            // half an em, which at size 18 becomes 128 * 18 / 256 = 9 points.
            x += face->glyph->advance.x / 64.0 * size / 256.0;
        }
        QVCustomPrinterFont font{size, face};
        // No count goes with the clusters: there must be one entry for each byte of utf8, holding
        // the index of the glyph that byte belongs to.
        return backend_->DrawGlyphs(glyphs.data(), uint32_t(glyphs.size()), utf8.data(),
                                    uint32_t(utf8.size()), clusters.data(), font, Solid(0, 0, 0),
                                    at, kPageClip);
    }

    // The braces zero the paint first, so the fields for gradients and patterns hold no stray
    // values.
    static QVCustomPrinterPaint Solid(double red, double green, double blue) {
        QVCustomPrinterPaint paint{};
        paint.kind = kQVCustomPrinterPaintSolid;
        paint.solid = {red, green, blue};
        return paint;
    }

    static constexpr QVCustomPrinterTransform kIdentity{1, 0, 0, 1, 0, 0};
    // Rectangles are left, top, right and bottom, not width and height. This one spans a 612 by
    // 792 point page.
    static constexpr QVCustomPrinterRectangle kPageClip{0, 0, 612, 792};

    void* library_ = nullptr;
    QVCustomPrinterBackend* backend_ = nullptr;
    FT_Face face_ = nullptr;
    std::string folder_, path_;
};

TEST_F(PdfPrinterTest, WritesADocumentReadersOpenWithItsTextLinksAndOutline) {
    ASSERT_TRUE(Begin("Quarterly report", {"author", "colour"}, {"Ann Example", "blue"}));

    ASSERT_TRUE(backend_->BeginPage({612, 792, 1}));
    // Neither array's length is passed with a path, so the command list has to mark its own end
    // and the points must suffice for its commands.
    const int32_t rectangle[] = {2, 3, 3, 3, 1, 0};
    const QVCustomPrinterPoint corners[] = {{72, 72}, {272, 72}, {272, 172}, {72, 172}};
    EXPECT_TRUE(
        backend_->FillPath({rectangle, corners}, false, Solid(1, 0, 0), kIdentity, kPageClip));
    // Every command kind, stroked dashed in card units twice the page's.
    const int32_t curve[] = {2, 3, 4, 5, 1, 0};
    const QVCustomPrinterPoint points[] = {{10, 100}, {50, 100}, {60, 120}, {70, 80},
                                           {80, 100}, {90, 110}, {100, 100}};
    const double dashes[] = {4, 2};
    QVCustomPrinterStroke stroke{
        2, kQVCustomPrinterCapRound, kQVCustomPrinterJoinMiter, 2, 1, dashes, 10};
    EXPECT_TRUE(backend_->StrokePath({curve, points}, stroke, Solid(0, 0, 1), {2, 0, 0, 2, 0, 0},
                                     kPageClip));
    // The last number in a stop is its place along the gradient, so these run from red at 0 to
    // blue at 1.
    const QVCustomPrinterGradientStop stops[] = {{1, 0, 0, 1, 0}, {0, 0, 1, 0.5, 1}};
    for (uint32_t kind : {kQVCustomPrinterGradientLinear, kQVCustomPrinterGradientRadial}) {
        QVCustomPrinterPaint gradient{};
        gradient.kind = kQVCustomPrinterPaintGradient;
        gradient.gradient = {kind, 1, 0, 2, 2, stops, {100, 0, 0, 50, 300, 300}};
        EXPECT_TRUE(backend_->FillPath({rectangle, corners}, true, gradient, {1, 0, 0, 1, 0, 300},
                                       kPageClip));
    }
    // Two-byte characters give two cluster entries each.
    EXPECT_TRUE(Text(U"Grüße aus Köln", "Grüße aus Köln",
                     {0, 1, 2, 2, 3, 3, 4, 5, 6, 7, 8, 9, 10, 11, 11, 12, 13}, 18,
                     {1, 0, 0, 1, 72, 500}));
    // Made on the first page and used as a link target on the second, so the name has to resolve
    // across pages.
    EXPECT_TRUE(backend_->MakeAnchor({72, 72}, "top"));
    EXPECT_TRUE(backend_->MakeBookmark({72, 72}, "Chapter", 1, 0));
    EXPECT_TRUE(backend_->MakeBookmark({72, 400}, "Section", 2, 1));
    ASSERT_TRUE(backend_->EndPage());

    // Width and height are swapped from the first page, which shows that a page's size is its own
    // and not the document's.
    ASSERT_TRUE(backend_->BeginPage({792, 612, 1}));
    // A web address and an anchor's name go through the same call and differ in the last argument,
    // 2 here and 1 for the anchor.
    EXPECT_TRUE(backend_->MakeLink({72, 72, 272, 172}, "https://example.org/", 2));
    EXPECT_TRUE(backend_->MakeLink({72, 200, 272, 300}, "top", 1));
    ASSERT_TRUE(backend_->BeginGroup({12, 0.5, {0, 0, 792, 612}}));
    // A pixel is one 32-bit number with alpha in the top byte, then red, green and blue. The 16
    // passed below is the size in bytes: 2 x 2 pixels of 4 bytes.
    const uint32_t pixels[] = {0xFFFF0000, 0xFF00FF00, 0x80000080, 0x00000000};
    EXPECT_TRUE(backend_->DrawImage({kQVCustomPrinterImageAlpha, 1, 2, 2, pixels, 16},
                                    {50, 0, 0, 50, 400, 300}, {0, 0, 792, 612}));
    ASSERT_TRUE(backend_->EndGroup());
    ASSERT_TRUE(backend_->EndPage());
    // The file is read back after this call, when the document has been completed. A null error
    // afterwards means that nothing failed along the way.
    ASSERT_TRUE(backend_->EndDocument()) << backend_->GetError();
    EXPECT_EQ(backend_->GetError(), nullptr);

    // The page range makes pdfinfo print a size for each page. The searches below include its
    // column spacing, so they depend on that layout.
    std::string info = Output("pdfinfo -f 1 -l 2 '" + path_ + "' 2>&1");
    EXPECT_NE(info.find("Title:           Quarterly report"), std::string::npos) << info;
    EXPECT_NE(info.find("Author:          Ann Example"), std::string::npos) << info;
    EXPECT_NE(info.find("Pages:           2"), std::string::npos) << info;
    EXPECT_NE(info.find("Page    1 size:  612 x 792"), std::string::npos) << info;
    EXPECT_NE(info.find("Page    2 size:  792 x 612"), std::string::npos) << info;
    std::string text = Output("pdftotext -f 1 -l 1 '" + path_ + "' - 2>&1");
    EXPECT_NE(text.find("Grüße aus Köln"), std::string::npos) << text;

    // The searches below run on the raw bytes, so they need the anchor, link and outline objects
    // to be stored uncompressed in the file.
    std::string file = ReadFile(path_);
    // The anchor at (72, 72) from the top of the page; PDF counts from the bottom.
    EXPECT_TRUE(std::regex_search(file, std::regex(R"(\(top\) \[\d+ 0 R /XYZ 72 720 0\])")));
    EXPECT_NE(file.find("/URI (https://example.org/)"), std::string::npos);
    // The depth-2 entry lies under the last depth-1 one.
    std::smatch chapter, section;
    ASSERT_TRUE(
        std::regex_search(file, chapter, std::regex(R"((\d+) 0 obj\s*<< /Title \(Chapter\))")));
    ASSERT_TRUE(
        std::regex_search(file, section, std::regex(R"(/Title \(Section\)\s*/Parent (\d+) 0 R)")));
    // Chapter's own object number must equal the number Section names as its parent.
    EXPECT_EQ(chapter[1], section[1]);
}

// The file's text comes from the clusters: right-to-left runs give their glyphs in visual order
// with the clusters counting down; clusters that fit no order still draw the glyphs, whose text
// then comes from the font.
TEST_F(PdfPrinterTest, TakesTheTextOfGlyphsFromTheirClusters) {
    struct Case {
        std::u32string glyphs;
        std::string text;
        std::vector<uint32_t> clusters;
        std::string found;
    };
    // In the second case byte 0, 'x', belongs to glyph 2, the rightmost, and the page reads "zyx"
    // from left to right. In the third the clusters neither rise nor fall throughout, and in the
    // fourth 5 is past the last of three glyphs. Both of those must still come back as "abc".
    const Case cases[] = {
        {U"abc", "abc", {0, 1, 2}, "abc"},
        {U"zyx", "xyz", {2, 1, 0}, "zyx"},
        {U"abc", "abc", {1, 0, 2}, "abc"},
        {U"abc", "abc", {0, 5, 1}, "abc"},
    };
    for (const Case& c : cases) {
        Renew();
        ASSERT_TRUE(Begin("Runs"));
        ASSERT_TRUE(backend_->BeginPage({612, 792, 1}));
        EXPECT_TRUE(Text(c.glyphs, c.text, c.clusters, 24, {1, 0, 0, 1, 72, 100}))
            << backend_->GetError();
        ASSERT_TRUE(backend_->EndPage());
        ASSERT_TRUE(backend_->EndDocument()) << backend_->GetError();
        std::string text = Output("pdftotext '" + path_ + "' - 2>&1");
        // Only the start is compared, because pdftotext adds line and page breaks after the text.
        EXPECT_EQ(text.substr(0, c.found.size()), c.found) << c.text << ": " << text;
    }
}

// The page rendered at one pixel a point.
class PageImage {
public:
    explicit PageImage(const std::string& ppm) {
        std::istringstream in(ppm);
        std::string magic;
        int depth = 0;
        in >> magic >> width_ >> height_ >> depth;
        // Exactly one whitespace byte separates the header from the pixels. Left in place, it
        // would shift every colour by one byte.
        in.get();
        // Anything but a binary PPM with 8-bit channels, including an empty string from a missing
        // file, gets width 0, which a caller can check before reading pixels.
        if (magic != "P6" || depth != 255) width_ = height_ = 0;
        pixels_.assign(std::istreambuf_iterator<char>(in), {});
    }
    int Width() const { return width_; }
    // Red, green and blue as one number, 0xRRGGBB.
    uint32_t At(int x, int y) const {
        // Three bytes a pixel, row by row from the top: in an image 250 wide, (25, 25) starts at
        // (25 * 250 + 25) * 3 = 18825. Past the end, the result has its top byte set, which no
        // real colour has.
        size_t at = (size_t(y) * width_ + x) * 3;
        if (at + 2 >= pixels_.size()) return 0xFFFFFFFF;
        auto byte = [&](size_t i) { return uint32_t(uint8_t(pixels_[at + i])); };
        return byte(0) << 16 | byte(1) << 8 | byte(2);
    }

private:
    int width_ = 0, height_ = 0;
    std::string pixels_;
};

// Cairo hands over the PNG in pieces, so each call appends to the string behind closure. Any
// status but success would stop the writing.
cairo_status_t AppendPng(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// A JPEG file of one colour.
std::string Jpeg(uint32_t width, uint32_t height, uint8_t red, uint8_t green, uint8_t blue) {
    jpeg_compress_struct compress;
    jpeg_error_mgr errors;
    // The error handler must be in place before the compressor is created, since creation can
    // already report errors. The standard handler ends the process on a fatal one.
    compress.err = jpeg_std_error(&errors);
    jpeg_create_compress(&compress);
    unsigned char* bytes = nullptr;
    unsigned long size = 0;
    // With a null buffer and size 0 the library allocates the memory itself and grows it as
    // needed. The caller owns the result and releases it with free.
    jpeg_mem_dest(&compress, &bytes, &size);
    compress.image_width = width;
    compress.image_height = height;
    compress.input_components = 3;
    compress.in_color_space = JCS_RGB;
    // The defaults are chosen from the input colour space, so that has to be set first.
    jpeg_set_defaults(&compress);
    jpeg_set_quality(&compress, 95, TRUE);
    jpeg_start_compress(&compress, TRUE);
    std::vector<unsigned char> row;
    for (uint32_t x = 0; x < width; ++x)
        row.insert(row.end(), {red, green, blue});
    // The library advances next_scanline as it takes rows, which ends the loop. The same row
    // serves for the whole height.
    while (compress.next_scanline < compress.image_height) {
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&compress, rows, 1);
    }
    // Finishing flushes the last bytes and sets the final pointer and size, so the copy has to
    // come after it.
    jpeg_finish_compress(&compress);
    std::string file(reinterpret_cast<const char*>(bytes), size);
    std::free(bytes);
    jpeg_destroy_compress(&compress);
    return file;
}

// Each paint and image kind where the page puts it: pixels, PNG and JPEG bytes, a linear
// gradient, a repeated pattern, and a group at half opacity over another colour.
TEST_F(PdfPrinterTest, PaintsEachKindWhereThePagePutsIt) {
    const QVCustomPrinterRectangle clip{0, 0, 250, 100};
    ASSERT_TRUE(Begin("Paints"));
    ASSERT_TRUE(backend_->BeginPage({250, 100, 1}));
    const uint32_t red = 0xFFFF0000;
    // The transform maps image pixels to page points: one pixel scaled by 50 covers the square
    // from (0, 0) to (50, 50).
    EXPECT_TRUE(backend_->DrawImage({kQVCustomPrinterImageOpaque, 1, 1, 1, &red, 4},
                                    {50, 0, 0, 50, 0, 0}, clip));
    cairo_surface_t* green = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 2, 2);
    cairo_t* cr = cairo_create(green);
    cairo_set_source_rgb(cr, 0, 1, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    std::string png;
    ASSERT_EQ(cairo_surface_write_to_png_stream(green, AppendPng, &png), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(green);
    EXPECT_TRUE(
        backend_->DrawImage({kQVCustomPrinterImagePng, 2, 2, 2, png.data(), uint32_t(png.size())},
                            {25, 0, 0, 25, 50, 0}, clip))
        << backend_->GetError();

    // The file holds the JPEG bytes themselves.
    std::string jpeg = Jpeg(8, 8, 0, 0, 255);
    // Eight pixels at 50 / 8 = 6.25 points each fill x = 200 to 250, up to the page's right edge.
    EXPECT_TRUE(backend_->DrawImage(
        {kQVCustomPrinterImageJpeg, 3, 8, 8, jpeg.data(), uint32_t(jpeg.size())},
        {50.0 / 8, 0, 0, 50.0 / 8, 200, 0}, clip))
        << backend_->GetError();

    const int32_t square[] = {2, 3, 3, 3, 1, 0};
    // A unit square lets each fill's transform state its place directly: {100, 0, 0, 50, 100, 0}
    // covers x 100 to 200 and y 0 to 50.
    const QVCustomPrinterPoint unit[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const QVCustomPrinterGradientStop stops[] = {{1, 0, 0, 1, 0}, {0, 0, 1, 1, 1}};
    QVCustomPrinterPaint gradient{};
    gradient.kind = kQVCustomPrinterPaintGradient;
    gradient.gradient = {kQVCustomPrinterGradientLinear, 0, 0, 1, 2, stops, {1, 0, 0, 1, 0, 0}};
    EXPECT_TRUE(backend_->FillPath({square, unit}, false, gradient, {100, 0, 0, 50, 100, 0}, clip));

    const uint32_t checker[] = {0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF000000};
    QVCustomPrinterPaint pattern{};
    pattern.kind = kQVCustomPrinterPaintPattern;
    // The pattern is measured in the path's own units. A pattern pixel is 0.2 by 0.4, which the
    // fill's transform of 100 by 50 turns into 20 by 20 points, so the 2 x 2 tile repeats every 40
    // points.
    pattern.pattern = {{kQVCustomPrinterImageAlpha, 3, 2, 2, checker, 16}, {0.2, 0, 0, 0.4, 0, 0}};
    EXPECT_TRUE(backend_->FillPath({square, unit}, false, pattern, {100, 0, 0, 50, 0, 50}, clip));

    const QVCustomPrinterRectangle right{100, 50, 200, 100};
    EXPECT_TRUE(
        backend_->FillPath({square, unit}, false, Solid(0, 0, 1), {100, 0, 0, 50, 100, 50}, clip));
    // The red fill inside the group covers x 0 to 200 and y 0 to 100, but the group's rectangle
    // must hold it to the lower right part. Otherwise it would tint the image, gradient and
    // pattern spots checked below.
    ASSERT_TRUE(backend_->BeginGroup({2, 0.5, right}));
    EXPECT_TRUE(
        backend_->FillPath({square, unit}, false, Solid(1, 0, 0), {200, 0, 0, 100, 0, 0}, clip));
    ASSERT_TRUE(backend_->EndGroup());
    ASSERT_TRUE(backend_->EndPage());
    ASSERT_TRUE(backend_->EndDocument()) << backend_->GetError();

    // At 72 dots an inch a point is one pixel, so page coordinates serve directly as pixel
    // coordinates.
    Output("pdftoppm -r 72 '" + path_ + "' '" + folder_ + "/page'");
    PageImage page(ReadFile(folder_ + "/page-1.ppm"));
    ASSERT_EQ(page.Width(), 250);
    struct Spot {
        int x, y;
        uint32_t colour;
    };
    // At (50, 60) the pattern has started its second tile and is black again, while (10, 80) lies
    // in the tile's second row and is white. At (150, 75) half red over blue gives 0x800080. The
    // gradient is sampled at 101 and 199, just inside its ends.
    const Spot spots[] = {
        {25, 25, 0xFF0000},  {75, 25, 0x00FF00},  {101, 25, 0xFF0000}, {199, 25, 0x0000FF},
        {10, 60, 0x000000},  {30, 60, 0xFFFFFF},  {50, 60, 0x000000},  {10, 80, 0xFFFFFF},
        {150, 75, 0x800080}, {225, 25, 0x0000FF},
    };
    for (const Spot& spot : spots) {
        uint32_t found = page.At(spot.x, spot.y);
        // Channels are compared one by one with a tolerance of 12, which leaves room for JPEG
        // loss, blending and the gradient's slight change at its ends.
        for (int shift : {16, 8, 0})
            EXPECT_NEAR(int(found >> shift & 0xFF), int(spot.colour >> shift & 0xFF), 12)
                << spot.x << "," << spot.y << ": " << std::hex << found;
    }
    // DCTDecode is PDF's filter for JPEG data, so finding it shows that the image was not unpacked
    // and stored in another form.
    EXPECT_NE(ReadFile(path_).find("/DCTDecode"), std::string::npos);
}

TEST_F(PdfPrinterTest, RefusesWhatTheEngineMustDrawThroughPixels) {
    // The other gradient fields stay zero, without any stops, so the answer has to rest on the
    // kind alone. Kinds 1 and 2 are accepted and 3 to 7 refused.
    for (uint32_t kind = 1; kind <= 7; ++kind) {
        QVCustomPrinterPaint paint{};
        paint.kind = kQVCustomPrinterPaintGradient;
        paint.gradient.kind = kind;
        EXPECT_EQ(backend_->CanPaint(paint), kind <= 2) << kind;
    }
    QVCustomPrinterPaint pattern{};
    pattern.kind = kQVCustomPrinterPaintPattern;
    pattern.pattern.image.kind = kQVCustomPrinterImageAlpha;
    EXPECT_TRUE(backend_->CanPaint(pattern));
    EXPECT_TRUE(backend_->CanPaint(Solid(0, 0, 0)));
    // Size and data are zero and null: whether an image can be drawn must be answered from its
    // kind, before any pixels exist.
    for (uint32_t kind = 1; kind <= 6; ++kind)
        EXPECT_EQ(backend_->CanDrawImage({kind, 0, 0, 0, nullptr, 0}),
                  kind != kQVCustomPrinterImageGif)
            << kind;
    struct GroupCase {
        uint32_t blend_mode;
        double opacity;
        bool taken;
    };
    // The cases sit at the limits: blend mode 22 is taken and 23 refused, and opacity 0 is taken
    // and 1.5 refused. Mode 2 appears with both 0.5 and 1.5, so there the opacity alone decides.
    for (const GroupCase& c :
         {GroupCase{0, 1.0, true}, GroupCase{2, 0.5, true}, GroupCase{22, 0.0, true},
          GroupCase{23, 1.0, false}, GroupCase{2, 1.5, false}})
        EXPECT_EQ(backend_->CanGroup({c.blend_mode, c.opacity, {}}), c.taken) << c.blend_mode;
}

TEST_F(PdfPrinterTest, AnUnwritablePathFailsTheDocumentAtOnce) {
    // The folder "missing" is never created, so the file can't be opened, and BeginDocument itself
    // must report that.
    std::string path = folder_ + "/missing/out.pdf";
    EXPECT_FALSE(Begin("Report", {}, {}, path.c_str()));
    ASSERT_NE(backend_->GetError(), nullptr);
    EXPECT_STRNE(backend_->GetError(), "");
    // Nothing further is drawn, and the first failure's text stays.
    std::string first = backend_->GetError();
    EXPECT_FALSE(backend_->BeginPage({612, 792, 1}));
    EXPECT_EQ(first, backend_->GetError());
}

TEST_F(PdfPrinterTest, RefusesOptionsAndTitlesThatAreNotText) {
    struct Case {
        const char* title;
        const char* key;
        const char* value;
    };
    // Besides a null value and a null key, these are malformed UTF-8: bytes that can't occur in
    // it, a lead byte with nothing after it, and an encoded surrogate, U+D800.
    const Case cases[] = {
        {"Report", "author", nullptr},     {"Report", nullptr, "Ann"},
        {"Report", "author", "\xFF\xFE"},  {"Report", "subject", "\xC3"},
        {"\xED\xA0\x80", "author", "Ann"},
    };
    for (const Case& c : cases) {
        // An error stays with its back end once set, so without a fresh one the later cases would
        // fail because of the first.
        Renew();
        EXPECT_FALSE(Begin(c.title, {c.key}, {c.value})) << c.key << " " << c.value;
        EXPECT_NE(backend_->GetError(), nullptr);
    }
}

// Begin is never called here, so a page, an anchor and the document's end must each be refused,
// with an error text set even though no document exists.
TEST_F(PdfPrinterTest, DrawingWithoutADocumentFails) {
    EXPECT_FALSE(backend_->BeginPage({612, 792, 1}));
    EXPECT_FALSE(backend_->MakeAnchor({0, 0}, "top"));
    EXPECT_FALSE(backend_->EndDocument());
    EXPECT_NE(backend_->GetError(), nullptr);
}

}  // namespace
