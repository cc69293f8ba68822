// The native fonts where the engine brings its own font system: the metrics GDI would give the
// DejaVu faces, checked against their own tables; the lists; private font files; and the
// headless answers when the font libraries cannot be loaded.
#include <gtest/gtest.h>

#ifndef _WIN32

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/platform/display.h"
#include "engine/platform/font_files.h"
#include "engine/platform/font_list.h"
#include "engine/platform/fonts.h"
#include "engine/platform/platform_clients.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "graphics/font.h"
#include "graphics/library.h"
#include "graphics/posix/font_face.h"
#include "tests/engine/platform/system_fixture.h"

namespace {

struct FaceTables {
    const char* family;
    int32_t units_per_em;
    int32_t win_ascent;
    int32_t win_descent;
    int32_t line_gap;
    int32_t average_width;
    int32_t first_advance;
};
struct FaceShape {
    const char* family;
    const char16_t* text;
    const char* advances;
};

#include "tests/graphics/face_references.h"

std::string Narrow(QVStringRef text) {
    std::string out;
    for (uint32_t i = 0; text != nullptr && i < QVStringGetLength(text); ++i)
        out += char(QVStringGetCharAtIndex(text, i));
    return out;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (!text.empty() && start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

std::string FontNames() {
    QVAutoStringRef names;
    EXPECT_TRUE(QVFontListGetFontNames(names.Out()));
    return Narrow(names);
}

bool Has(const std::vector<std::string>& lines, const char* line) {
    for (const std::string& at : lines)
        if (at == line) return true;
    return false;
}

int32_t Round(double value) {
    return int32_t(std::floor(value + 0.5));
}

class NativeFontTest : public SystemTest {
protected:
    void SetUp() override {
        SystemTest::SetUp();
        QVFontListInit(list_);
    }
    void TearDown() override {
        QVFontListClear(list_);
        QVGFontLibrariesFailForTesting(nullptr);
        SystemTest::TearDown();
    }
    QVPlatformFont* Find(const char* name, uint16_t size, uint16_t style = 0x55) {
        return QVFontListFind(list_, QVNAME(name), size, style, false);
    }
    static float Width(const QVPlatformFont* font, const char16_t* text) {
        QVGFont graphics{font->handle, font->serial, font->size, 0, 0, 0, 0, false};
        return QVGMeasureTextUncached(text, uint32_t(std::char_traits<char16_t>::length(text) * 2),
                                      graphics);
    }

    QVFontList list_;
};

// The text metrics GDI makes of a face's tables at a cell height, worked out here from the
// tables python read, then shared out as the font list shares them.
TEST_F(NativeFontTest, MetricsAreGdisOfTheFacesOwnTables) {
    for (const FaceTables& face : kFaceTables) {
        SCOPED_TRACE(face.family);
        QVPlatformFont* font = Find(face.family, 12);
        ASSERT_NE(font->handle, nullptr);
        const int32_t cell = 15;  // 12 points: 10.5 rounds to 11, then 14.67 to 15
        double s = double(cell) / (face.win_ascent + face.win_descent);
        int32_t ascent = Round(face.win_ascent * s);
        int32_t descent = cell - ascent;
        int32_t internal = cell - Round(face.units_per_em * s);
        int32_t external = std::max(0, Round(face.line_gap * s));
        EXPECT_EQ(font->ascent, float(ascent + (internal + 1) / 2));
        EXPECT_EQ(font->descent, float(descent + internal / 2));
        EXPECT_EQ(font->leading, float(external));
        EXPECT_EQ(font->average_width, float(Round(face.average_width * s)));
    }
}

// Every character of the monospaced face advances by its one hmtx advance at the size in pixels
// per em (the cell fixes only the metrics).
TEST_F(NativeFontTest, TheMonospacedAdvanceIsTheHmtxAdvanceScaled) {
    const FaceTables& mono = kFaceTables[1];
    ASSERT_EQ(std::string(mono.family), "DejaVu Sans Mono");
    ASSERT_EQ(mono.first_advance, 1233);
    // Measuring needs no raster back end.
    bool raster = QVGRasterBackEndIsLoaded();
    for (uint16_t points : {uint16_t(10), uint16_t(12), uint16_t(24)}) {
        QVPlatformFont* font = Find("DejaVu Sans Mono", points);
        double advance = mono.first_advance * double(points) / mono.units_per_em;
        for (const char16_t* text : {u"i", u"m", u" ", u"W", u"iiii mmmm"})
            EXPECT_NEAR(Width(font, text), advance * std::char_traits<char16_t>::length(text), 0.01)
                << points;
    }
    EXPECT_EQ(QVGRasterBackEndIsLoaded(), raster);
}

TEST_F(NativeFontTest, NamesAreMatchedAndSpecialNamesAreTheSansSerifFace) {
    std::u16string sans;
    ASSERT_TRUE(QVGFaceMatchFamily(u"sans-serif", sans));
    QVPlatformFont* text = Find("(Text)", 12);
    QVPlatformFont* message = Find("(Message)", 12);
    QVPlatformFont* named = Find(std::string(sans.begin(), sans.end()).c_str(), 12);
    ASSERT_NE(text->handle, nullptr);
    EXPECT_EQ(Width(text, u"Special"), Width(named, u"Special"));
    EXPECT_EQ(Width(message, u"Special"), Width(named, u"Special"));
    // The face before a comma; a face nobody has still gets fontconfig's best match; bold is
    // wider.
    QVPlatformFont* comma = Find("DejaVu Sans,Bold", 12);
    QVPlatformFont* plain = Find("DejaVu Sans", 12);
    EXPECT_EQ(Width(comma, u"Wide text"), Width(plain, u"Wide text"));
    EXPECT_NE(Find("No Such Face At All", 12)->handle, nullptr);
    EXPECT_GT(Width(Find("DejaVu Sans", 12, 0x57), u"Wide text"), Width(plain, u"Wide text"));
}

TEST_F(NativeFontTest, ListsAreTheSystemsFamiliesSortedOnceEach) {
    std::vector<std::string> names = Lines(FontNames());
    ASSERT_TRUE(Has(names, "DejaVu Sans"));
    ASSERT_TRUE(Has(names, "DejaVu Sans Mono"));
    for (size_t i = 1; i < names.size(); ++i)
        EXPECT_LT(names[i - 1], names[i]);
    QVAutoStringRef sizes, styles;
    ASSERT_TRUE(QVFontListGetFontSizes(sizes.Out()));
    ASSERT_TRUE(QVFontListGetFontStyles(styles.Out()));
    EXPECT_EQ(Narrow(sizes), "0");
    EXPECT_EQ(Narrow(styles), "plain\nbold\nitalic\nbold-italic");
}

// Without a user interface the fonts are real all the same: the rule of no handles is the
// Windows one.
TEST_F(NativeFontTest, FontsNeedNoUserInterface) {
    bool saved = gQVNoUserInterface;
    gQVNoUserInterface = true;
    QVPlatformFont* font = Find("DejaVu Sans", 12);
    EXPECT_NE(font->handle, nullptr);
    EXPECT_GT(Width(font, u"text"), 0);
    EXPECT_FALSE(FontNames().empty());
    gQVNoUserInterface = saved;
}

TEST_F(NativeFontTest, WithoutTheFontLibrariesFontsHaveNoHandleAndListsAreEmpty) {
    QVPlatformFont* before = Find("DejaVu Sans", 12);
    ASSERT_GT(Width(before, u"text"), 0);
    testing::internal::CaptureStderr();
    QVGFontLibrariesFailForTesting("the test hook");
    QVPlatformFont* font = Find("DejaVu Sans", 14);
    EXPECT_EQ(font->handle, nullptr);
    EXPECT_EQ(font->ascent, 0);
    EXPECT_EQ(Width(before, u"text"), 0);
    EXPECT_FALSE(QVFontSystemIsAvailable());
    using Lister = bool (*)(QVStringRef&);
    for (Lister list : {QVFontListGetFontNames, QVFontListGetFontSizes, QVFontListGetFontStyles}) {
        QVAutoStringRef text;
        ASSERT_TRUE(list(text.Out()));
        EXPECT_TRUE(QVStringIsEmpty(text));
    }
    QVDisplay display;
    QVAutoStringRef path;
    ASSERT_TRUE(QVStringCreateWithCString(ZQ_TEST_FONT_SANS, path.Out()));
    EXPECT_FALSE(display.LoadFont(path, false));
    QVGFontLibrariesFailForTesting(nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "graphics: cannot load the font libraries (the test hook): text measures nothing\n");
}

// Run by CTest with a library of HarfBuzz's file name that holds none of its entries first on
// the loader's path: the first font request finds it wanting, none of the three is used, and one
// line says why.
TEST_F(NativeFontTest, WithoutAFontLibraryFontsHaveNoHandleAndOneLineSaysWhy) {
    if (std::getenv("ZQ_EXPECT_NO_FONT_LIBRARY") == nullptr)
        GTEST_SKIP() << "runs with a library that lacks HarfBuzz's entries";
    testing::internal::CaptureStderr();
    QVPlatformFont* font = Find("DejaVu Sans", 12);
    EXPECT_EQ(font->handle, nullptr);
    EXPECT_EQ(font->ascent, 0);
    EXPECT_EQ(Find("DejaVu Sans Mono", 12)->handle, nullptr);
    QVAutoStringRef names;
    ASSERT_TRUE(QVFontListGetFontNames(names.Out()));
    EXPECT_TRUE(QVStringIsEmpty(names));
    EXPECT_FALSE(QVGFontLibrariesAreLoaded());
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "graphics: cannot load libharfbuzz.so.0 (an entry point is missing): text measures "
              "nothing\n");
}

class CountingEngine final : public QVEngineClient {
public:
    void FontFilesChanged() override { changes += 1; }
    int changes = 0;
};

// Run by CTest with a fontconfig configuration that lists no fonts (FONTCONFIG_FILE), so that
// only the private files are there.
TEST_F(NativeFontTest, PrivateFontFilesAddTheirFamilies) {
    if (std::getenv("ZQ_EXPECT_NO_SYSTEM_FONTS") == nullptr)
        GTEST_SKIP() << "run with a configuration without fonts";
    CountingEngine engine;
    QVPlatformClientScope<QVEngineClient> scope(gQVPlatformClients.engine, &engine);
    QVFontFilesReset();
    EXPECT_EQ(FontNames(), "");
    QVDisplay display;
    QVAutoStringRef sans, mono, no_font;
    ASSERT_TRUE(QVStringCreateWithCString(ZQ_TEST_FONT_SANS, sans.Out()));
    ASSERT_TRUE(QVStringCreateWithCString(ZQ_TEST_FONT_MONO, mono.Out()));
    WriteFile(folder_ / "not-a-font.ttf", "plain text");
    ASSERT_TRUE(QVStringCreateWithCString((folder_ / "not-a-font.ttf").c_str(), no_font.Out()));
    // "globally" is private here too: nothing is installed for other programs.
    ASSERT_TRUE(QVFontLoadFile(display, mono, true));
    ASSERT_TRUE(QVFontLoadFile(display, sans, false));
    EXPECT_EQ(FontNames(), "DejaVu Sans Mono\nDejaVu Sans");
    EXPECT_FALSE(QVFontLoadFile(display, no_font, false));
    EXPECT_EQ(FontNames(), "DejaVu Sans Mono\nDejaVu Sans");
    QVPlatformFont* font = Find("DejaVu Sans Mono", 12);
    ASSERT_NE(font->handle, nullptr);
    EXPECT_NEAR(Width(font, u"mm"), 2 * 1233 * 12.0 / 2048, 0.01);
    ASSERT_TRUE(QVFontUnloadFile(display, mono, false));
    EXPECT_EQ(FontNames(), "DejaVu Sans");
    EXPECT_EQ(engine.changes, 3);
    QVFontUnloadAllFiles(display);
    EXPECT_EQ(FontNames(), "");
}

}  // namespace

#endif
