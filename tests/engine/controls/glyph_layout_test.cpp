// Glyph runs for the printer library against hb-shape on the same font file: the glyphs and
// positions of Latin, Arabic and mixed texts, the fonts chosen for characters the requested
// font lacks.
#include "engine/media/printing/glyph_layout.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "engine/objects/font.h"
#include "foundation/name.h"
#include "tests/engine/objects/card_fixture.h"

#ifndef _WIN32
#include <ft2build.h>
#include FT_FREETYPE_H

namespace {

constexpr char kDejaVu[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

struct Glyph {
    uint32_t index;
    int32_t x;  // in 256ths of an em
    bool operator==(const Glyph&) const = default;
};

struct LaidRun {
    std::vector<Glyph> glyphs;
    std::vector<uint16_t> clusters;
    std::u16string characters;
    std::string family;
};

std::ostream& operator<<(std::ostream& out, const Glyph& glyph) {
    return out << glyph.index << "@" << glyph.x;
}

// hb-shape's glyphs with their pen positions, from one em of 256 units.
std::vector<Glyph> Reference(const std::string& text) {
    std::string command = "hb-shape --font-size=256 --no-glyph-names --no-clusters " +
                          std::string(kDejaVu) + " '" + text + "'";
    FILE* pipe = popen(command.c_str(), "r");
    std::vector<Glyph> glyphs;
    if (pipe == nullptr) return glyphs;
    char line[4096] = {};
    if (std::fgets(line, sizeof line, pipe) == nullptr) line[0] = 0;
    pclose(pipe);
    // [43+193|72@3,0+158|...]: index, offset, advance.
    int32_t pen = 0;
    for (char* at = line; *at != 0 && *at != '\n';) {
        if (*at == '[' || *at == '|') ++at;
        if (*at == ']') break;
        uint32_t index = uint32_t(std::strtoul(at, &at, 10));
        int32_t dx = 0;
        if (*at == '@') {
            dx = int32_t(std::strtol(at + 1, &at, 10));
            if (*at == ',') (void)std::strtol(at + 1, &at, 10);
        }
        int32_t advance = 0;
        if (*at == '+') advance = int32_t(std::strtol(at + 1, &at, 10));
        glyphs.push_back({index, pen + dx});
        pen += advance;
    }
    return glyphs;
}

bool Collect(void* user_data, const QVGlyphRun& run) {
    auto& runs = *static_cast<std::vector<LaidRun>*>(user_data);
    LaidRun copy;
    for (uint32_t i = 0; i < run.glyph_count; ++i)
        copy.glyphs.push_back({run.glyphs[i].index, int32_t(std::lround(run.glyphs[i].x))});
    copy.clusters.assign(run.clusters, run.clusters + run.character_count);
    copy.characters.assign(run.characters, run.character_count);
    auto face = static_cast<FT_Face>(run.font);
    copy.family = face != nullptr && face->family_name != nullptr ? face->family_name : "";
    runs.push_back(copy);
    return true;
}

class GlyphLayoutTest : public CardTest {
protected:
    void SetUp() override {
        CardTest::SetUp();
        if (HasFatalFailure()) return;
        QVAutoNameRef name;
        ASSERT_TRUE(QVNameCreateWithNativeChars("DejaVu Sans", 11, name.Out()));
        // At 256 points the positions are in the em's 256 units.
        ASSERT_TRUE(QVFontCreate(name, 0, 256, font_));
        QVFontLinksLoad();
    }
    void TearDown() override {
        QVFontLinksRelease();
        QVFontRelease(font_);
        CardTest::TearDown();
    }
    std::vector<LaidRun> Layout(const std::u16string& text) {
        std::vector<LaidRun> runs;
        EXPECT_TRUE(
            QVTextLayoutGlyphRuns(text.data(), uint32_t(text.size()), font_, Collect, &runs));
        return runs;
    }
    QVFont* font_ = nullptr;
};

TEST_F(GlyphLayoutTest, OneScriptTextsShapeAsHarfBuzzDoes) {
    struct Case {
        const char* name;
        std::u16string text;
        std::string utf8;
        std::vector<uint16_t> clusters;
    };
    const Case cases[] = {
        {"Latin", u"Hello", "Hello", {0, 1, 2, 3, 4}},
        {"Latin with an accent", u"caf\u00e9", "caf\xc3\xa9", {0, 1, 2, 3}},
        // Right to left: the glyphs in visual order, the clusters counting down; lam and alef
        // join into one glyph.
        {"Arabic", u"\u0633\u0644\u0627\u0645", "\xd8\xb3\xd9\x84\xd8\xa7\xd9\x85", {2, 1, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<LaidRun> runs = Layout(c.text);
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs[0].glyphs, Reference(c.utf8));
        EXPECT_EQ(runs[0].clusters, c.clusters);
        EXPECT_EQ(runs[0].characters, c.text);
        EXPECT_EQ(runs[0].family, "DejaVu Sans");
    }
}

TEST_F(GlyphLayoutTest, MixedDirectionsComeInVisualOrder) {
    // Latin, then Hebrew: two runs left to right on the page, positions running on.
    std::vector<LaidRun> runs = Layout(u"ab \u05e9\u05dc\u05d5\u05dd");
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].characters, u"ab ");
    EXPECT_EQ(runs[1].characters, u"\u05e9\u05dc\u05d5\u05dd");
    EXPECT_EQ(runs[1].clusters, (std::vector<uint16_t>{3, 2, 1, 0}));
    std::vector<Glyph> latin = Reference("ab ");
    EXPECT_EQ(runs[0].glyphs, latin);
    std::vector<Glyph> hebrew = Reference("\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d");
    ASSERT_EQ(runs[1].glyphs.size(), hebrew.size());
    int32_t start = runs[1].glyphs[0].x;
    EXPECT_GT(start, latin.back().x);
    for (size_t i = 0; i < hebrew.size(); ++i) {
        EXPECT_EQ(runs[1].glyphs[i].index, hebrew[i].index);
        EXPECT_EQ(runs[1].glyphs[i].x - start, hebrew[i].x);
    }
    // A right-to-left paragraph puts its Latin word to the left of the Hebrew before it.
    runs = Layout(u"\u05e9\u05dc\u05d5\u05dd ab");
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].characters, u"ab");
    EXPECT_EQ(runs[1].characters, u"\u05e9\u05dc\u05d5\u05dd ");
}

TEST_F(GlyphLayoutTest, CharactersTheFontLacksComeFromAnotherFont) {
    // Hiragana is not in DejaVu: the second run is in a font that has it.
    std::vector<LaidRun> runs = Layout(u"Ab\u3042\u3044");
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].family, "DejaVu Sans");
    EXPECT_NE(runs[1].family, "DejaVu Sans");
    EXPECT_EQ(runs[1].characters, u"\u3042\u3044");
    ASSERT_EQ(runs[1].glyphs.size(), 2u);
    EXPECT_NE(runs[1].glyphs[0].index, 0u);
    // A character no font has is still reported, with the requested font's missing glyph.
    runs = Layout(u"A\u0378");
    ASSERT_FALSE(runs.empty());
    EXPECT_EQ(runs.back().family, "DejaVu Sans");
    EXPECT_EQ(runs.back().glyphs.back().index, 0u);
    // No text, no runs.
    EXPECT_TRUE(Layout(u"").empty());
}

TEST_F(GlyphLayoutTest, ACallbackThatRefusesStopsTheLayout) {
    int calls = 0;
    auto refuse = [](void* user_data, const QVGlyphRun&) {
        ++*static_cast<int*>(user_data);
        return false;
    };
    const std::u16string text = u"ab \u05e9\u05dc";
    EXPECT_FALSE(QVTextLayoutGlyphRuns(text.data(), uint32_t(text.size()), font_, refuse, &calls));
    EXPECT_EQ(calls, 1);
}

}  // namespace

#else
#include <windows.h>

#include <cmath>

namespace {

// Under Uniscribe: the same texts in the same font file, whose glyphs and 256ths of an em
// hb-shape gives (Wine's Uniscribe shapes Arabic with other final forms, so there only the
// ligature, the count and the clusters are compared).
struct Glyph {
    uint32_t index;
    int32_t x;
    bool operator==(const Glyph&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Glyph& glyph) {
    return out << glyph.index << "@" << glyph.x;
}

struct LaidRun {
    std::vector<Glyph> glyphs;
    std::vector<uint16_t> clusters;
    std::u16string characters;
    std::string face;
};

bool Collect(void* user_data, const QVGlyphRun& run) {
    auto& runs = *static_cast<std::vector<LaidRun>*>(user_data);
    LaidRun copy;
    for (uint32_t i = 0; i < run.glyph_count; ++i)
        copy.glyphs.push_back({run.glyphs[i].index, int32_t(std::lround(run.glyphs[i].x))});
    copy.clusters.assign(run.clusters, run.clusters + run.character_count);
    copy.characters.assign(run.characters, run.character_count);
    LOGFONTA logical{};
    if (run.font != nullptr && GetObjectA(static_cast<HGDIOBJ>(run.font), sizeof logical, &logical))
        copy.face = logical.lfFaceName;
    EXPECT_EQ(logical.lfHeight, -256);
    runs.push_back(copy);
    return true;
}

constexpr char kSystemLinks[] =
    "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\FontLink\\SystemLink";

class GlyphLayoutTest : public CardTest {
protected:
    void SetUp() override {
        CardTest::SetUp();
        if (HasFatalFailure()) return;
        QVFontLinksLoad();
    }
    void TearDown() override {
        QVFontLinksRelease();
        for (QVFont* font : fonts_)
            QVFontRelease(font);
        CardTest::TearDown();
    }
    // The font at 256 points, whose positions are the em's 256 units; none when the system
    // has no such face (Wine sees the host's fonts only where they are installed).
    QVFont* Font(const char* face) {
        QVAutoNameRef name;
        QVFont* font = nullptr;
        if (!QVNameCreateWithNativeChars(face, uint32_t(std::strlen(face)), name.Out()) ||
            !QVFontCreate(name, 0, 256, font))
            return nullptr;
        fonts_.push_back(font);
        HDC context = CreateCompatibleDC(nullptr);
        auto handle = static_cast<HFONT>(QVFontGetNativeHandle(font));
        char chosen[LF_FACESIZE] = {};
        if (context != nullptr && handle != nullptr) {
            HGDIOBJ old = SelectObject(context, handle);
            GetTextFaceA(context, LF_FACESIZE, chosen);
            SelectObject(context, old);
        }
        if (context != nullptr) DeleteDC(context);
        return lstrcmpiA(chosen, face) == 0 ? font : nullptr;
    }
    std::vector<LaidRun> Layout(QVFont* font, const std::u16string& text) {
        std::vector<LaidRun> runs;
        EXPECT_TRUE(
            QVTextLayoutGlyphRuns(text.data(), uint32_t(text.size()), font, Collect, &runs));
        return runs;
    }
    std::vector<QVFont*> fonts_;
};

TEST_F(GlyphLayoutTest, OneScriptTextsShapeAsHarfBuzzDoes) {
    QVFont* font = Font("DejaVu Sans");
    if (font == nullptr) GTEST_SKIP() << "no DejaVu Sans";
    struct Case {
        const char* name;
        std::u16string text;
        std::vector<Glyph> glyphs;
        std::vector<uint16_t> clusters;
    };
    const Case cases[] = {
        {"Latin", u"Hello", {{43, 0}, {72, 193}, {79, 351}, {79, 422}, {82, 493}}, {0, 1, 2, 3, 4}},
        {"Latin with an accent",
         u"caf\u00e9",
         {{70, 0}, {68, 141}, {73, 298}, {171, 388}},
         {0, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<LaidRun> runs = Layout(font, c.text);
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs[0].glyphs, c.glyphs);
        EXPECT_EQ(runs[0].clusters, c.clusters);
        EXPECT_EQ(runs[0].characters, c.text);
        EXPECT_EQ(runs[0].face, "DejaVu Sans");
    }
    // Right to left: the glyphs in visual order, the clusters counting down; lam and alef join
    // into one glyph.
    std::vector<LaidRun> runs = Layout(font, u"\u0633\u0644\u0627\u0645");
    ASSERT_EQ(runs.size(), 1u);
    ASSERT_EQ(runs[0].glyphs.size(), 3u);
    EXPECT_EQ(runs[0].glyphs[1], (Glyph{5366, runs[0].glyphs[1].x}));
    EXPECT_EQ(runs[0].clusters, (std::vector<uint16_t>{2, 1, 1, 0}));
}

TEST_F(GlyphLayoutTest, MixedDirectionsComeInVisualOrder) {
    QVFont* font = Font("DejaVu Sans");
    if (font == nullptr) GTEST_SKIP() << "no DejaVu Sans";
    // Latin, then Hebrew: two runs left to right on the page, positions running on.
    std::vector<LaidRun> runs = Layout(font, u"ab \u05e9\u05dc\u05d5\u05dd");
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].characters, u"ab ");
    EXPECT_EQ(runs[0].glyphs, (std::vector<Glyph>{{68, 0}, {69, 157}, {3, 320}}));
    EXPECT_EQ(runs[1].characters, u"\u05e9\u05dc\u05d5\u05dd");
    EXPECT_EQ(runs[1].clusters, (std::vector<uint16_t>{3, 2, 1, 0}));
    EXPECT_EQ(runs[1].glyphs,
              (std::vector<Glyph>{{1332, 401}, {1324, 571}, {1331, 641}, {1344, 787}}));
}

TEST_F(GlyphLayoutTest, CharactersTheFontLacksComeFromALinkedFont) {
    QVFont* font = Font("Liberation Sans");
    if (font == nullptr || Font("DejaVu Sans") == nullptr)
        GTEST_SKIP() << "no Liberation Sans or DejaVu Sans";
    // The snowman is in DejaVu Sans only; a link of the registry's table names it.
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kSystemLinks, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        &key, nullptr) != ERROR_SUCCESS)
        GTEST_SKIP() << "the font links cannot be written";
    char saved[4096];
    DWORD saved_size = sizeof saved, saved_type = 0;
    bool had = RegQueryValueExA(key, "Liberation Sans", nullptr, &saved_type,
                                reinterpret_cast<BYTE*>(saved), &saved_size) == ERROR_SUCCESS;
    // An empty string and one without a face are passed over.
    const char links[] = "\0NOFACE.TTF\0DejaVuSans.ttf,DejaVu Sans,128,96\0";
    ASSERT_EQ(RegSetValueExA(key, "Liberation Sans", 0, REG_MULTI_SZ,
                             reinterpret_cast<const BYTE*>(links), sizeof links),
              ERROR_SUCCESS);
    QVFontLinksLoad();
    std::vector<LaidRun> runs = Layout(font, u"Ab\u2603\u2603");
    std::vector<LaidRun> unknown = Layout(font, u"A\u0378");
    if (had)
        (void)RegSetValueExA(key, "Liberation Sans", 0, saved_type,
                             reinterpret_cast<const BYTE*>(saved), saved_size);
    else
        (void)RegDeleteValueA(key, "Liberation Sans");
    RegCloseKey(key);

    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].face, "Liberation Sans");
    EXPECT_EQ(runs[0].characters, u"Ab");
    EXPECT_EQ(runs[1].face, "DejaVu Sans");
    EXPECT_EQ(runs[1].characters, u"\u2603\u2603");
    ASSERT_EQ(runs[1].glyphs.size(), 2u);
    EXPECT_NE(runs[1].glyphs[0].index, 0u);
    EXPECT_GT(runs[1].glyphs[0].x, runs[0].glyphs.back().x);
    // A character no font has is still reported, with the requested font's missing glyph.
    ASSERT_FALSE(unknown.empty());
    EXPECT_EQ(unknown.back().face, "Liberation Sans");
    EXPECT_EQ(unknown.back().glyphs.back().index, 0u);
}

TEST_F(GlyphLayoutTest, EmptyTextsAndRefusingCallbacks) {
    QVFont* font = Font("DejaVu Sans");
    if (font == nullptr) GTEST_SKIP() << "no DejaVu Sans";
    EXPECT_TRUE(Layout(font, u"").empty());
    int calls = 0;
    auto refuse = [](void* user_data, const QVGlyphRun&) {
        ++*static_cast<int*>(user_data);
        return false;
    };
    const std::u16string text = u"ab \u05e9\u05dc";
    EXPECT_FALSE(QVTextLayoutGlyphRuns(text.data(), uint32_t(text.size()), font, refuse, &calls));
    EXPECT_EQ(calls, 1);
}

}  // namespace

#endif
