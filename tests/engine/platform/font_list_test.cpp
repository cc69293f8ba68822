// The font list: its rules (heights, weights, substitutions, metrics, character sets), its
// lookups and removals, and the font lists scripts ask for; under Wine the native GDI fonts.
#include "engine/platform/font_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/platform/fonts.h"
#include "engine/platform/system.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "graphics/library.h"
#include "tests/engine/platform/system_fixture.h"

#ifdef _WIN32
#include "engine/platform/theme.h"
#include "engine/platform/windows/display.h"
#endif

namespace {

std::string Narrow(QVStringRef text) {
    std::string out;
    for (uint32_t i = 0; text != nullptr && i < QVStringGetLength(text); ++i)
        out += char(QVStringGetCharAtIndex(text, i));
    return out;
}

std::string Narrow(const std::u16string& text) {
    return std::string(text.begin(), text.end());
}

QVStringRef Text(const char* text) {
    return QVSTR(text);
}

class FontListTest : public SystemTest {
protected:
    void SetUp() override {
        SystemTest::SetUp();
        QVFontListInit(list_);
        saved_no_ui_ = gQVNoUserInterface;
    }
    void TearDown() override {
        QVFontListClear(list_);
        gQVNoUserInterface = saved_no_ui_;
        SystemTest::TearDown();
    }
    QVPlatformFont* Find(const char* name, uint16_t size, uint16_t style = 0x55,
                         bool printer = false) {
        return QVFontListFind(list_, QVNAME(name), size, style, printer);
    }
    size_t Count() const {
        size_t count = 0;
        if (const QVFontListEntry* at = list_.first) {
            do {
                ++count;
                at = at->next;
            } while (at != list_.first);
        }
        return count;
    }

    QVFontList list_;
    bool saved_no_ui_ = false;
};

TEST(FontListRules, CellHeightsRoundEachStep) {
    struct Case {
        uint16_t size;
        int32_t height;
    };
    // 12: 10.5 rounds to 11, 14.67 to 15; 9: 7.875 to 8, 10.67 to 11.
    const Case cases[] = {{0, 0}, {1, 1}, {9, 11}, {10, 12}, {12, 15}, {24, 28}, {65535, 76457}};
    for (const Case& c : cases)
        EXPECT_EQ(QVFontListCellHeight(c.size), c.height) << c.size;
}

TEST(FontListRules, WeightsOfTheNibble) {
    const int32_t weights[16] = {0, 100, 200, 300, 400, 500, 600, 700, 800, 900, 0, 0, 0, 0, 0, 0};
    for (uint32_t nibble = 0; nibble < 16; ++nibble)
        EXPECT_EQ(QVFontListWeight(nibble), weights[nibble]) << nibble;
}

TEST(FontListRules, SubstitutionsForScreenAndPrinter) {
    struct Case {
        const char16_t* face;
        const char* screen;
        const char* printer;
    };
    const Case cases[] = {
        {u"Helvetica", "Arial", "Arial"},
        {u"HELVETICA", "Arial", "Arial"},
        {u"Times", "Times New Roman", "Times New Roman"},
        {u"Courier", "Courier New", "Courier New"},
        {u"Geneva", "MS Sans Serif", "MS Sans Serif"},
        {u"Chicago", "MS Sans Serif", "MS Sans Serif"},
        {u"terminal", "Courier New", "Courier New"},
        {u"LucidaTypewriter", "Lucida Console", "Lucida Console"},
        {u"New Century Schoolbook", "Times New Roman", "Times New Roman"},
        // Only whole faces are in the table.
        {u"Helvetica Neue", "Helvetica Neue", "Arial"},
        {u"Futura", "Futura", "Arial"},
        {u"", "", "Arial"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Narrow(QVFontListSubstituteFace(c.face, false)), c.screen) << Narrow(c.face);
        EXPECT_EQ(Narrow(QVFontListSubstituteFace(c.face, true)), c.printer) << Narrow(c.face);
    }
}

TEST_F(FontListTest, FacesAndSystemFontNames) {
    struct Case {
        const char* name;
        QVSystemFontKind kind;
        const char* face;
    };
    const Case cases[] = {
        {"(Styled Text)", QVSystemFontKind::kMessage, "(Styled Text)"},
        {"(text)", QVSystemFontKind::kMessage, "(text)"},
        {"(Message)", QVSystemFontKind::kMessage, "(Message)"},
        {"(SYSTEM)", QVSystemFontKind::kMessage, "(SYSTEM)"},
        {"(Menu)", QVSystemFontKind::kMenu, "(Menu)"},
        {"(Tooltip)", QVSystemFontKind::kStatus, "(Tooltip)"},
        {"(Default)", QVSystemFontKind::kNone, "(Default)"},
        {"Arial", QVSystemFontKind::kNone, "Arial"},
        {"Arial,Bold", QVSystemFontKind::kNone, "Arial"},
        {",Bold", QVSystemFontKind::kNone, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QVFontListSystemFontKind(Text(c.name)), c.kind) << c.name;
        std::u16string face;
        ASSERT_TRUE(QVFontListFaceOfName(Text(c.name), face));
        EXPECT_EQ(Narrow(face), c.face) << c.name;
    }
}

TEST(FontListRules, MetricsShareTheInternalLeading) {
    struct Case {
        int32_t ascent, descent, internal, external, average;
        float r_ascent, r_descent;
    };
    const Case cases[] = {
        {12, 3, 0, 1, 6, 12, 3},
        {12, 3, 1, 0, 6, 13, 3},
        {12, 3, 3, 1, 6, 14, 4},
        {11, 3, 4, 0, 5, 13, 5},
    };
    for (const Case& c : cases) {
        QVPlatformFont font{};
        QVFontListSetMetrics(font, c.ascent, c.descent, c.internal, c.external, c.average);
        EXPECT_EQ(font.ascent, c.r_ascent) << c.internal;
        EXPECT_EQ(font.descent, c.r_descent) << c.internal;
        EXPECT_EQ(font.leading, float(c.external));
        EXPECT_EQ(font.average_width, float(c.average));
    }
}

TEST(FontListRules, CharacterSetsAsEngineNumbers) {
    struct Case {
        uint32_t native;
        uint8_t engine;
    };
    const Case cases[] = {{0, 0},    {1, 0},    {2, 0},    {128, 2}, {136, 3}, {129, 4},
                          {178, 5},  {179, 5},  {180, 5},  {177, 6}, {176, 6}, {204, 7},
                          {161, 12}, {134, 13}, {222, 14}, {162, 0}, {238, 0}, {255, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(QVFontListEngineCharset(c.native), c.engine) << c.native;
}

TEST_F(FontListTest, FindsTheFirstMatchingEntry) {
    QVPlatformFont* helvetica = Find("Helvetica", 12);
    ASSERT_NE(helvetica, nullptr);
    EXPECT_EQ(helvetica->size, 12);
    EXPECT_FALSE(helvetica->printer);
    EXPECT_EQ(Find("HELVETICA", 12), helvetica);
    QVPlatformFont* bold = Find("Helvetica", 12, 0x57);
    QVPlatformFont* larger = Find("Helvetica", 14);
    QVPlatformFont* printer = Find("Helvetica", 12, 0x55, true);
    EXPECT_NE(bold, helvetica);
    EXPECT_NE(larger, helvetica);
    EXPECT_NE(printer, helvetica);
    EXPECT_EQ(Count(), 4u);
    // Size 0 takes the first entry of the name and target, whatever its size and style.
    EXPECT_EQ(Find("helvetica", 0, 0x1234), helvetica);
    EXPECT_EQ(Find("helvetica", 0, 0, true), printer);
    // Every font has an identity of its own.
    EXPECT_NE(helvetica->serial, bold->serial);
    EXPECT_NE(helvetica->serial, 0u);

    QVNameRef name = nullptr;
    uint16_t size = 0, style = 0;
    bool is_printer = false;
    ASSERT_TRUE(QVFontListDescribe(list_, bold, name, size, style, is_printer));
    EXPECT_EQ(Narrow(QVNameGetString(name)), "Helvetica");
    EXPECT_EQ(size, 12);
    EXPECT_EQ(style, 0x57);
    EXPECT_FALSE(is_printer);
    QVPlatformFont stranger{};
    EXPECT_FALSE(QVFontListDescribe(list_, &stranger, name, size, style, is_printer));
    EXPECT_EQ(QVFontListFind(list_, nullptr, 12, 0x55, false), nullptr);
}

TEST_F(FontListTest, RemovesPrinterFontsAndClears) {
    struct Request {
        const char* name;
        bool printer;
    };
    // Printer fonts first, last and side by side, so the ring's head goes too.
    const Request requests[] = {{"Times", true},  {"Arial", false}, {"Courier", true},
                                {"Geneva", true}, {"Times", false}, {"Charter", true}};
    for (const Request& r : requests)
        ASSERT_NE(Find(r.name, 10, 0x55, r.printer), nullptr);
    QVPlatformFont* arial = Find("Arial", 10);
    QVFontListRemovePrinterFonts(list_);
    EXPECT_EQ(Count(), 2u);
    for (const QVFontListEntry* at = list_.first; Count() != 0;) {
        EXPECT_FALSE(at->printer);
        at = at->next;
        if (at == list_.first) break;
    }
    EXPECT_EQ(Find("Arial", 10), arial);
    QVFontListRemovePrinterFonts(list_);
    EXPECT_EQ(Count(), 2u);
    QVFontListClear(list_);
    EXPECT_EQ(list_.first, nullptr);
    QVFontListRemovePrinterFonts(list_);
    EXPECT_NE(Find("Arial", 10), nullptr);
}

// Windows' rule: elsewhere fonts are real without a user interface too (native_fonts_test.cpp).
#ifdef _WIN32
TEST_F(FontListTest, WithoutAUserInterfaceFontsHaveNoHandleAndListsAreEmpty) {
    gQVNoUserInterface = true;
    QVPlatformFont* font = Find("Helvetica", 12);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->handle, nullptr);
    EXPECT_EQ(font->ascent, 0);
    using Lister = bool (*)(QVStringRef&);
    for (Lister list : {QVFontListGetFontNames, QVFontListGetFontSizes, QVFontListGetFontStyles}) {
        QVAutoStringRef text;
        ASSERT_TRUE(list(text.Out()));
        EXPECT_TRUE(QVStringIsEmpty(text));
    }
    gQVNoUserInterface = false;
#else
TEST_F(FontListTest, ListsOfSizesAndStyles) {
#endif
    QVAutoStringRef sizes, styles;
    ASSERT_TRUE(QVFontListGetFontSizes(sizes.Out()));
    ASSERT_TRUE(QVFontListGetFontStyles(styles.Out()));
    EXPECT_EQ(Narrow(sizes), "0");
    EXPECT_EQ(Narrow(styles), "plain\nbold\nitalic\nbold-italic");
}

#ifdef _WIN32

struct ReadFont {
    LOGFONTW logical = {};
    TEXTMETRICW metrics = {};
    std::u16string chosen;
};

ReadFont Read(const QVPlatformFont* font) {
    ReadFont read;
    HFONT handle = static_cast<HFONT>(font->handle);
    GetObjectW(handle, sizeof read.logical, &read.logical);
    HDC context = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(context, handle);
    GetTextMetricsW(context, &read.metrics);
    wchar_t face[LF_FACESIZE] = {};
    int count = GetTextFaceW(context, LF_FACESIZE, face);
    read.chosen.assign(reinterpret_cast<const char16_t*>(face), count > 0 ? count - 1 : 0);
    SelectObject(context, old);
    DeleteDC(context);
    return read;
}

std::u16string FaceOf(const LOGFONTW& font) {
    return reinterpret_cast<const char16_t*>(font.lfFaceName);
}

TEST_F(FontListTest, NativeFontsSubstituteFacesAndKeepTheirMetrics) {
    QVPlatformFont* helvetica = Find("Helvetica", 12);
    ASSERT_NE(helvetica->handle, nullptr);
    ReadFont read = Read(helvetica);
    EXPECT_EQ(read.metrics.tmHeight, 15);
    EXPECT_EQ(Narrow(FaceOf(read.logical)), "Arial");
    EXPECT_EQ(read.logical.lfCharSet, ANSI_CHARSET);
    EXPECT_EQ(read.logical.lfOutPrecision, OUT_TT_ONLY_PRECIS);
    EXPECT_TRUE(Narrow(read.chosen) == "Arial" || Narrow(read.chosen) == "Liberation Sans")
        << Narrow(read.chosen);
    EXPECT_EQ(helvetica->ascent,
              float(read.metrics.tmAscent + (read.metrics.tmInternalLeading + 1) / 2));
    EXPECT_EQ(helvetica->descent,
              float(read.metrics.tmDescent + read.metrics.tmInternalLeading / 2));
    EXPECT_EQ(helvetica->leading, float(read.metrics.tmExternalLeading));
    EXPECT_EQ(helvetica->average_width, float(read.metrics.tmAveCharWidth));

    // Weight, italic and oblique reach the native font.
    ReadFont styled = Read(Find("Helvetica", 12, 0x0107 | 0x0200));
    EXPECT_EQ(styled.logical.lfWeight, 700);
    EXPECT_EQ(styled.logical.lfItalic, 1);
    EXPECT_EQ(styled.logical.lfOrientation, 3450);

    // An unknown face stays for the screen and becomes Arial for a printer.
    EXPECT_EQ(Narrow(FaceOf(Read(Find("No Such Face Here", 10)).logical)), "No Such Face Here");
    EXPECT_EQ(Narrow(FaceOf(Read(Find("No Such Face Here", 10, 0x55, true)).logical)), "Arial");
    // A face of 32 units or more makes no font.
    EXPECT_EQ(Find("A face name that is far too long for GDI", 10)->handle, nullptr);
}

TEST_F(FontListTest, SystemFontNamesFollowTheNonClientMetrics) {
    NONCLIENTMETRICSW metrics = {};
    metrics.cbSize = sizeof metrics;
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0));
    struct Case {
        const char* name;
        const LOGFONTW* font;
    };
    const Case cases[] = {{"(Menu)", &metrics.lfMenuFont},
                          {"(Tooltip)", &metrics.lfStatusFont},
                          {"(Text)", &metrics.lfMessageFont}};
    for (const Case& c : cases) {
        QVPlatformFont* font = Find(c.name, 12);
        ASSERT_NE(font->handle, nullptr) << c.name;
        std::u16string expected = FaceOf(*c.font);
        ReadFont read = Read(font);
        EXPECT_EQ(Narrow(FaceOf(read.logical)), Narrow(QVFontListSubstituteFace(expected, false)))
            << c.name;
    }
}

TEST_F(FontListTest, LanguagesAndListsOfTheSystem) {
    EXPECT_EQ(QVFontGetLanguage(Text("Arial")), 0);
    EXPECT_EQ(QVFontGetLanguage(Text("Times New Roman")), 0);
    ASSERT_TRUE(QVGInitialize());
    QVAutoStringRef names;
    ASSERT_TRUE(QVFontListGetFontNames(names.Out()));
    QVGFinalize();
    std::u16string text;
    for (uint32_t i = 0; i < QVStringGetLength(names); ++i)
        text += QVStringGetCharAtIndex(names, i);
    EXPECT_FALSE(text.empty());
    // Sorted by exact comparison of the units.
    std::u16string previous;
    for (size_t start = 0; start <= text.size();) {
        size_t end = text.find(u'\n', start);
        if (end == std::u16string::npos) end = text.size();
        std::u16string line = text.substr(start, end - start);
        EXPECT_LE(previous, line) << Narrow(line);
        previous = line;
        start = end + 1;
    }
}

TEST_F(FontListTest, ThemeColorsAreTheSystemColors) {
    auto system = [](int index) {
        COLORREF color = GetSysColor(index);
        return QVColor{uint16_t(GetRValue(color) * 257), uint16_t(GetGValue(color) * 257),
                       uint16_t(GetBValue(color) * 257)};
    };
    const QVColor white{0xFFFF, 0xFFFF, 0xFFFF};
    struct Case {
        uint32_t type, state, part;
        QVColor color;
    };
    const Case cases[] = {
        {1, 0x1, 1, system(COLOR_GRAYTEXT)},
        {1, 0x100, 1, system(COLOR_HIGHLIGHTTEXT)},
        {1, 0, 1, system(COLOR_BTNTEXT)},
        {9, 0, 1, system(COLOR_MENUTEXT)},
        {13, 0, 1, system(COLOR_MENUTEXT)},
        {14, 0, 1, system(COLOR_WINDOWTEXT)},
        {10, 0x100, 3, system(COLOR_MENUHILIGHT)},
        {2, 0x100, 3, system(COLOR_HIGHLIGHT)},
        {7, 0, 3, white},
        {8, 0, 3, white},
        {11, 0, 3, white},
        {13, 0, 3, white},
        {10, 0, 3, system(COLOR_MENU)},
        {1, 0, 3, system(COLOR_BTNFACE)},
        {1, 0, 8, system(COLOR_BTNHIGHLIGHT)},
        {1, 0, 10, system(COLOR_BTNHIGHLIGHT)},
        {1, 0, 9, system(COLOR_BTNSHADOW)},
        {1, 0, 11, system(COLOR_BTNSHADOW)},
    };
    for (const Case& c : cases) {
        QVColor color{1, 2, 3};
        ASSERT_TRUE(QVWindowsGetThemeColor(c.type, 0, c.state, c.part, color)) << c.type;
        EXPECT_TRUE(color.red == c.color.red && color.green == c.color.green &&
                    color.blue == c.color.blue)
            << c.type << " " << c.state << " " << c.part;
    }
    QVColor color;
    for (uint32_t part : {0u, 2u, 4u, 12u})
        EXPECT_FALSE(QVWindowsGetThemeColor(1, 0, 0, part, color)) << part;
}

TEST_F(FontListTest, ThemeFontsFollowTheDisplaysMetrics) {
    QVWindowsDisplay display;
    ASSERT_TRUE(display.Open());
    const NONCLIENTMETRICSW& metrics = display.GetNonClientMetrics();
    ASSERT_NE(metrics.cbSize, 0u);
    double scale = std::max(display.GetScreenDpiX(), display.GetScreenDpiY()) / 96.0;
    struct Case {
        uint32_t type;
        const LOGFONTW* font;
    };
    const Case cases[] = {{0, &metrics.lfMessageFont},  {1, &metrics.lfMessageFont},
                          {9, &metrics.lfMenuFont},     {14, &metrics.lfMenuFont},
                          {13, &metrics.lfMessageFont}, {20, &metrics.lfStatusFont}};
    for (const Case& c : cases) {
        QVAutoStringRef face;
        uint16_t size = 0, only_size = 0;
        ASSERT_TRUE(QVWindowsGetThemeFont(c.type, 0, 0, 0, face.Out(), size));
        EXPECT_EQ(Narrow(face), Narrow(FaceOf(*c.font))) << c.type;
        EXPECT_EQ(size, uint16_t(int32_t(-c.font->lfHeight / scale))) << c.type;
        ASSERT_TRUE(QVWindowsGetThemeFontSize(c.type, 0, 0, 2, only_size));
        EXPECT_EQ(only_size, size);
    }
    uint16_t size = 0;
    EXPECT_FALSE(QVWindowsGetThemeFontSize(0, 0, 0, 1, size));
    QVAutoStringRef face;
    EXPECT_FALSE(QVWindowsGetThemeFont(0, 0, 0, 1, face.Out(), size));
    // A part below 0 takes the system's default.
    ASSERT_TRUE(QVWindowsGetThemeFont(0, uint32_t(-1), 0, 0, face.Out(), size));
    EXPECT_EQ(Narrow(face), "Segoe UI");
    EXPECT_EQ(size, 12);
    EXPECT_EQ(display.GetFontLanguage(Text("Arial")), 0);
    (void)display.Close();  // only letting the display go
}

#endif

}  // namespace
