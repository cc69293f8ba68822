// The shared font records: finding and sharing them, their counts, the style words they ask the
// dispatcher's font list for, and measuring and drawing with them.
#include "engine/objects/font.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/objects/dispatcher.h"
#include "engine/platform/font_list.h"
#include "graphics/context.h"
#include "tests/engine/objects/card_fixture.h"

namespace {

class FontRecordTest : public CardTest {
protected:
    void TearDown() override {
        for (QVFont* font : held_)
            QVFontRelease(font);
        CardTest::TearDown();
    }
    // A reference the test gives back at its end.
    QVFont* Create(const char* name, uint32_t flags, uint32_t size) {
        QVFont* font = nullptr;
        Made(QVFontCreate(MadeName(name), flags, size, font));
        held_.push_back(font);
        return font;
    }
    QVFont* CreateWithNone(const char* name) {
        QVFont* font = nullptr;
        Made(QVFontCreateWithPlatformFont(MadeName(name), 0, 12, nullptr, font));
        held_.push_back(font);
        return font;
    }
    // What the record's native font was asked for.
    static uint16_t StyleAsked(const QVFont* font, bool* r_printer = nullptr) {
        QVNameRef name = nullptr;
        uint16_t size = 0, style = 0;
        bool printer = false;
        EXPECT_TRUE(QVFontListDescribe(QVDispatcherGet()->GetFonts(), QVFontGetHandle(font), name,
                                       size, style, printer));
        if (r_printer != nullptr) *r_printer = printer;
        return style;
    }

    std::vector<QVFont*> held_;
};

TEST(FontFlags, StyleWordsAndFlags) {
    struct Case {
        uint32_t flags;
        uint16_t style;
    };
    const Case to_style[] = {
        {0, 0x55},
        {kQVFontFlagBold, 0x57},
        {kQVFontFlagItalic, 0x155},
        {kQVFontFlagOblique, 0x255},
        {kQVFontFlagExpanded, 0x75},
        // Condensed wins over expanded.
        {kQVFontFlagExpanded | kQVFontFlagCondensed, 0x35},
        {kQVFontFlagBold | kQVFontFlagItalic | kQVFontFlagPrinter, 0x157},
    };
    for (const Case& c : to_style)
        EXPECT_EQ(QVFontFlagsToTextStyle(c.flags), c.style) << c.flags;
    const Case from_style[] = {
        {0, 0x55},
        {kQVFontFlagBold, 0x56},  // demibold and heavier are bold
        {0, 0x54},
        {kQVFontFlagBold | kQVFontFlagItalic, 0x157},
        {kQVFontFlagOblique, 0x255},
        {kQVFontFlagExpanded, 0x65},
        {kQVFontFlagCondensed, 0x45},
        {kQVFontFlagCondensed, 0x05},  // no width at all
        {0, 0x1055},                   // underline reaches no font
    };
    for (const Case& c : from_style)
        EXPECT_EQ(QVFontFlagsFromTextStyle(c.style), c.flags) << c.style;
}

TEST_F(FontRecordTest, RecordsAreSharedAndCounted) {
    QVFont* plain = Create("Helvetica", 0, 12);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->references, 1u);
    EXPECT_EQ(Create("Helvetica", 0, 12), plain);
    EXPECT_EQ(plain->references, 2u);

    QVFont* bold = Create("Helvetica", kQVFontFlagBold, 12);
    QVFont* larger = Create("Helvetica", 0, 14);
    EXPECT_NE(bold, plain);
    EXPECT_NE(larger, plain);
    EXPECT_EQ(QVFontGetStyle(bold), kQVFontFlagBold);
    EXPECT_EQ(QVFontGetSize(larger), 14u);
    EXPECT_EQ(StyleAsked(bold), 0x57);
    EXPECT_EQ(StyleAsked(larger), 0x55);
    // Flags that ask for the same native font share its record.
    QVFont* demibold = Create("Helvetica", kQVFontFlagBold | 0x40, 12);
    EXPECT_EQ(demibold, bold);
    EXPECT_EQ(bold->references, 2u);
    EXPECT_EQ(plain->references, 2u);

    bool printer = false;
    QVFont* printed = Create("Helvetica", kQVFontFlagPrinter, 12);
    EXPECT_EQ(StyleAsked(printed, &printer), 0x55);
    EXPECT_TRUE(printer);
    EXPECT_TRUE(QVFontIsPrinterFont(printed));
    EXPECT_FALSE(QVFontIsPrinterFont(plain));

    // After the font list is made again every record finds its native font anew.
    QVFontRecreateAll();
    for (QVFont* font : {plain, bold, larger, printed})
        EXPECT_NE(QVFontGetHandle(font), nullptr);
    EXPECT_EQ(StyleAsked(bold), 0x57);
    QVDispatcherGet()->RemovePrinterFonts();
    EXPECT_TRUE(StyleAsked(printed, &printer) == 0x55 && printer);

    QVFontRelease(nullptr);
    EXPECT_EQ(QVFontRetain(nullptr), nullptr);
}

TEST_F(FontRecordTest, WithoutANativeFontTextMeasuresAndDrawsNothing) {
    QVFont* font = CreateWithNone("Nothing");
    QVGAffineTransform identity = QVGAffineTransformMakeIdentity();
    EXPECT_EQ(QVFontGetAscent(font), 0);
    EXPECT_EQ(QVFontGetDescent(font), 0);
    EXPECT_EQ(QVFontGetLeading(font), 0);
    EXPECT_EQ(QVFontMeasureTextFloat(font, QVSTR("text"), identity), 0);
    EXPECT_EQ(QVFontMeasureText(nullptr, QVSTR("text"), identity), 0u);
    QVGRectangle bounds{1, 2, 3, 4};
    EXPECT_TRUE(QVFontMeasureTextImageBounds(font, QVSTR("text"), identity, bounds));
    EXPECT_EQ(bounds.width, 0);
    EXPECT_EQ(bounds.height, 0);
    QVGContextRef context = nullptr;
    Made(QVGContextCreate(8, 8, true, context));
    QVFontDrawText(context, 1, 6, QVSTR("text"), font, false, false);
    const auto* pixels = static_cast<const uint32_t*>(QVGContextGetPixels(context));
    for (uint32_t i = 0; i < 64; ++i)
        EXPECT_EQ(pixels[i], 0u) << i;
    QVGContextRelease(context);
    // A record of no native font is never shared by another name.
    EXPECT_NE(CreateWithNone("Other"), font);
}

}  // namespace
