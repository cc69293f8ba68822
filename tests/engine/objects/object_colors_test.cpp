// Colours, pixels and patterns of objects: own and effective values, the eight-line forms, the
// theme state, the colours drawings take and the shared borders drawn with them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/images/context.h"
#include "engine/objects/globals.h"
#include "engine/platform/display.h"
#include "tests/engine/objects/card_fixture.h"

namespace {

enum : uint32_t {
    kForePixel = 231,
    kBackPixel = 232,
    kForeColor = 239,
    kBackColor = 240,
    kHiliteColor = 241,
    kBorderColor = 242,
    kColors = 247,
    kForePattern = 248,
    kBackPattern = 249,
    kPatterns = 256,
    kTheme = 740,
};

class ObjectColorsTest : public CardTest {
protected:
    void SetUp() override {
        CardTest::SetUp();
        if (HasFatalFailure()) return;
        card = AddCard(stack, "one");
        button = Place(card, new QVButton, "b1");
        gQVExecErrors->Clear();
    }

    static std::string Effective(QVObject* object, uint32_t property) {
        return Get(object, property, 0, true);
    }

    QVCard* card = nullptr;
    QVButton* button = nullptr;
};

TEST_F(ObjectColorsTest, OwnAndEffectiveValues) {
    EXPECT_EQ(Get(button, kForePixel), "0");
    EXPECT_EQ(Get(button, kForeColor), "");
    // The theme's colours where the platform has them.
    EXPECT_EQ(Effective(button, kForeColor), ThemeColorTextOr(button, kForeColor, "black"));
    EXPECT_EQ(Effective(button, kBackColor), ThemeColorTextOr(button, kBackColor, "white"));
    QVColor back = ThemeColorOr(button, kBackColor, false, QVColor{0, 0, 0});
    EXPECT_EQ(Effective(button, kBackPixel),
              std::to_string((back.red >> 8) << 16 | (back.green >> 8) << 8 | back.blue >> 8));
    EXPECT_EQ(Get(button, kForePattern), "");

    // The card's colour reaches the button's effective form only.
    EXPECT_EQ(Set(card, kBackColor, "red"), "");
    EXPECT_EQ(Get(button, kBackColor), "");
    EXPECT_EQ(Effective(button, kBackColor), "red");
    EXPECT_EQ(Effective(button, kBackPixel), "16711680");
    EXPECT_EQ(Set(card, kBackColor, ""), "");
    EXPECT_EQ(Get(card, kBackColor), "");

    // Numbers read back as numbers, a pixel as the high bytes.
    EXPECT_EQ(Set(button, kForeColor, "10,20,30"), "");
    EXPECT_EQ(Get(button, kForeColor), "10,20,30");
    EXPECT_EQ(Get(button, kForePixel), std::to_string(10 << 16 | 20 << 8 | 30));
    EXPECT_EQ(Set(button, kForeColor, "nocolour"), "error 415");
    EXPECT_EQ(Get(button, kForeColor), "10,20,30");

    // The effective pattern comes from the card.
    EXPECT_EQ(Set(card, kForePattern, "7"), "");
    EXPECT_EQ(Get(button, kForePattern), "");
    EXPECT_EQ(Effective(button, kForePattern), "7");
}

TEST_F(ObjectColorsTest, ColoursAndPatternsReplaceEachOther) {
    uint32_t stored = 0;
    // Built-in patterns are stored after 136; image ids above them as they are.
    EXPECT_EQ(Set(button, kBackPattern, "12"), "");
    EXPECT_TRUE(button->GetPatternId(1, stored));
    EXPECT_EQ(stored, 148u);
    EXPECT_EQ(Get(button, kBackPattern), "12");
    EXPECT_EQ(Set(button, kBackPattern, "400"), "");
    EXPECT_EQ(Get(button, kBackPattern), "400");

    EXPECT_EQ(Set(button, kBackColor, "blue"), "");
    EXPECT_EQ(Get(button, kBackPattern), "");
    EXPECT_EQ(Set(button, kBackPattern, "5"), "");
    EXPECT_EQ(Get(button, kBackColor), "");

    // A pixel keeps the pattern and drops the name.
    EXPECT_EQ(Set(button, kBackColor, "blue"), "");
    EXPECT_EQ(Set(button, kBackPattern, "5"), "");
    EXPECT_EQ(Set(button, kBackPixel, "255"), "");
    EXPECT_EQ(Get(button, kBackPattern), "5");
    EXPECT_EQ(Get(button, kBackColor), "0,0,255");

    EXPECT_EQ(Set(button, kBackPattern, "0"), "");
    EXPECT_EQ(Get(button, kBackPattern), "");
    EXPECT_EQ(button->GetColorMask(), 0x2u);
}

TEST_F(ObjectColorsTest, EightLineForms) {
    EXPECT_EQ(Set(button, kBackColor, "green"), "");
    EXPECT_EQ(Set(button, kColors, "red\n\nblue\n1,2,3"), "");
    EXPECT_EQ(Get(button, kColors), "red\n\nblue\n1,2,3\n\n\n\n");
    std::string effective =
        "red\n" + ThemeColorTextOr(button, kBackColor, "white") + "\nblue\n1,2,3";
    for (uint32_t property = 243; property <= 246; ++property)
        effective += "\n" + ThemeColorTextOr(button, property, "black");
    EXPECT_EQ(Effective(button, kColors), effective);

    // The lines before one that is no colour stay applied, the later ones are not.
    EXPECT_EQ(Set(button, kColors, "yellow\nnocolour\ngray"), "error 415");
    EXPECT_EQ(Get(button, kColors), "yellow\n\nblue\n1,2,3\n\n\n\n");

    // Patterns: words and empty lines leave theirs alone, only a last word fails.
    EXPECT_EQ(Set(button, kForePattern, "3"), "");
    EXPECT_EQ(Set(button, kPatterns, "word\n5"), "");
    EXPECT_EQ(Get(button, kPatterns), "3\n5\n\n\n\n\n\n");
    EXPECT_EQ(Set(button, kPatterns, "9 \n0\n\n12\nword"), "error ");
    EXPECT_EQ(Get(button, kPatterns), "9\n\n\n12\n\n\n\n");
    // The patterns took the place of the fore and border colours.
    EXPECT_EQ(Get(button, kColors), "\n\nblue\n\n\n\n\n");
}

TEST_F(ObjectColorsTest, ThemeState) {
    EXPECT_EQ(button->GetEffectiveTheme(), kQVThemeNative);
    EXPECT_EQ(button->GetThemeState(), 0u);
    EXPECT_EQ(Set(stack, kTheme, "legacy"), "");
    EXPECT_EQ(Effective(button, kTheme), "legacy");
    EXPECT_EQ(button->GetThemeState(), uint32_t(kQVThemeStateLegacy));
    EXPECT_EQ(Set(button, kTheme, "native"), "");
    button->SetFlags(true, kQVObjectFlagDisabled);
    EXPECT_EQ(button->GetThemeState(), uint32_t(kQVThemeStateDisabled));

    QVThemePropertyInfo info;
    ASSERT_TRUE(button->GetThemePropertyInfo(kHiliteColor, info));
    EXPECT_EQ(info.property_kind, 1u);
    EXPECT_EQ(info.property_index, 3u);
    EXPECT_EQ(info.state, kQVThemeStateDisabled | kQVThemeStateHilited);
    ASSERT_TRUE(button->GetThemePropertyInfo(300, info));
    EXPECT_EQ(info.property_kind, 2u);
    EXPECT_FALSE(button->GetThemePropertyInfo(kBorderColor + 100, info));
}

// ---- Drawing ----

class Recorder {
public:
    Recorder() : context(&Recorder::Line, this) {}
    static void Line(void* self, const char* line) {
        static_cast<Recorder*>(self)->lines.push_back(line);
    }
    // The recorded lines that start with the prefix, joined by "; ".
    std::string Only(const std::string& prefix) const {
        std::string out;
        for (const std::string& line : lines) {
            if (line.rfind(prefix, 0) != 0) continue;
            if (!out.empty()) out += "; ";
            out += line;
        }
        return out;
    }
    std::string All() const { return Only(""); }

    QVContext context;
    std::vector<std::string> lines;
};

std::string ColorText(const QVColor& color) {
    return std::to_string(color.red) + "," + std::to_string(color.green) + "," +
           std::to_string(color.blue);
}

TEST_F(ObjectColorsTest, DrawingColours) {
    QVColor color = {1, 1, 1};
    QVPatternRef pattern = nullptr;
    int32_t x = 0, y = 0;
    // A disabled button draws its text grey, even under a card with a fore colour, unless it
    // has its own.
    EXPECT_EQ(Set(card, kForeColor, "red"), "");
    button->SetFlags(true, kQVObjectFlagDisabled);
    EXPECT_TRUE(button->GetColorOrPattern(0, false, color, pattern, x, y, button, false));
    EXPECT_EQ(ColorText(color), "32896,32896,32896");
    EXPECT_EQ(Set(button, kForeColor, "blue"), "");
    EXPECT_TRUE(button->GetColorOrPattern(0, false, color, pattern, x, y, button, false));
    EXPECT_EQ(ColorText(color), "0,0,65535");
    button->SetFlags(false, kQVObjectFlagDisabled);

    // Stock colours where nobody has one; the variant index 14 is a back colour.
    struct Case {
        uint32_t index;
        std::string color;
    };
    const QVColor white{0xFFFF, 0xFFFF, 0xFFFF}, black{0, 0, 0};
    for (const Case& c : std::vector<Case>{
             {4, ColorText(ThemeColorOr(button, 243, false, white))},
             {6, ColorText(ThemeColorOr(button, 245, false, black))},
             {14, ColorText(ThemeColorOr(button, 239, true, gQVDisplay->GetStandardColor(3)))}}) {
        EXPECT_TRUE(button->GetColorOrPattern(c.index, false, color, pattern, x, y, button, false))
            << c.index;
        EXPECT_EQ(ColorText(color), c.color) << c.index;
    }

    // An unresolved pattern of the card: no colour and no pattern, anchored at the card.
    button->SetRect(QVRectangle{30, 40, 10, 10});
    EXPECT_EQ(Set(card, kBackPattern, "3"), "");
    color = {1, 1, 1};
    EXPECT_FALSE(button->GetColorOrPattern(1, false, color, pattern, x, y, button, false));
    EXPECT_EQ(pattern, nullptr);
    EXPECT_EQ(x, card->GetRect().x);
    Recorder recorder;
    button->SetForeground(recorder.context, 1, false, false, false);
    EXPECT_EQ(recorder.All(), "SetFillStyle 2");
}

TEST_F(ObjectColorsTest, OneBitContextInvertsColoursEqualToTheBackground) {
    Recorder recorder;
    recorder.context.SetDepth(1);
    EXPECT_EQ(Set(button, kForeColor, "black"), "");
    EXPECT_EQ(Set(button, kBackColor, "black"), "");
    button->SetForeground(recorder.context, 0, false, false, false);
    EXPECT_EQ(recorder.Only("SetForeground"), "SetForeground 65535,65535,65535");
    // The background itself is never inverted.
    button->SetForeground(recorder.context, 1, false, false, false);
    EXPECT_EQ(recorder.Only("SetForeground"),
              "SetForeground 65535,65535,65535; SetForeground 0,0,0");
}

TEST_F(ObjectColorsTest, Borders) {
    EXPECT_EQ(Set(button, 243, "1,1,1"), "");  // top
    EXPECT_EQ(Set(button, 244, "2,2,2"), "");  // bottom
    EXPECT_EQ(Set(button, kBackColor, "3,3,3"), "");
    const std::string top = "SetForeground 257,257,257", bottom = "SetForeground 514,514,514";

    // Any width but 2, or Motif: two mitred bands, no wider than half the height.
    uint32_t saved = gQVLookAndFeel;
    gQVLookAndFeel = 2;
    Recorder bands;
    button->Draw3DBorder(bands.context, QVRectangle{0, 0, 20, 6}, 0, 5);
    EXPECT_EQ(bands.Only("FillPolygon"),
              "FillPolygon 0,0 20,0 20,3 3,3 3,6 0,6; FillPolygon 20,6 0,6 3,3 17,3 17,3 20,0");
    EXPECT_EQ(bands.Only("SetForeground"), top + "; " + bottom);
    Recorder sunken;
    button->Draw3DBorder(sunken.context, QVRectangle{0, 0, 20, 6}, 2, 2);
    EXPECT_EQ(sunken.Only("SetForeground"), bottom + "; " + top);
    Recorder none;
    button->Draw3DBorder(none.context, QVRectangle{0, 0, 20, 1}, 0, 2);
    EXPECT_EQ(none.All(), "");

    // Windows 95 with width 2: four strips, their colours by style.
    gQVLookAndFeel = 5;
    struct Case {
        uint32_t style;
        std::vector<std::string> colours;
    };
    const std::string black = "SetForeground 0,0,0", gray = "SetForeground 32896,32896,32896",
                      back = "SetForeground 771,771,771";
    for (const Case& c : std::vector<Case>{{0, {top, back, bottom, black}},
                                           {1, {gray, top, bottom, black}},
                                           {2, {bottom, black, back, top}},
                                           {3, {black, bottom, back, top}}}) {
        Recorder strips;
        button->Draw3DBorder(strips.context, QVRectangle{10, 10, 20, 20}, c.style, 2);
        std::vector<std::string> colours;
        for (const std::string& line : strips.lines)
            if (line.rfind("SetForeground", 0) == 0) colours.push_back(line);
        EXPECT_EQ(colours, c.colours) << c.style;
        EXPECT_EQ(strips.Only("FillPolygon").substr(0, 47),
                  "FillPolygon 11,11 30,11 30,12 12,12 12,30 11,30")
            << c.style;
    }
    // The outer strip of style 1 is the context's grey only for an opaque control.
    button->SetFlags(false, kQVObjectFlagOpaque);
    Recorder transparent;
    button->Draw3DBorder(transparent.context, QVRectangle{10, 10, 20, 20}, 1, 2);
    EXPECT_EQ(transparent.lines[0], back);
    gQVLookAndFeel = saved;
}

TEST_F(ObjectColorsTest, ShadowsOutlinesAndPlainBorders) {
    struct Case {
        int32_t depth;
        std::string fills;
    };
    for (const Case& c : std::vector<Case>{{3, "FillRect 3,7,7,3; FillRect 7,3,3,7"},
                                           {-3, "FillRect 0,0,7,3; FillRect 0,3,3,4"}}) {
        Recorder shadow;
        button->DrawDropShadow(shadow.context, QVRectangle{0, 0, 10, 10}, c.depth);
        EXPECT_EQ(shadow.Only("FillRect"), c.fills) << c.depth;
    }

    Recorder marquee;
    QVObject::DrawMarqueeRect(marquee.context, QVRectangle{1, 2, 3, 4});
    EXPECT_EQ(marquee.All(),
              "SetLineAttributes 0,1,1,0; SetForeground 0,0,0; SetDashes 0 4,4; "
              "DrawRect 1,2,3,4; SetForeground 65535,65535,65535; SetDashes 4 4,4; "
              "DrawRect 1,2,3,4; SetLineAttributes 0,0,1,2");

    Recorder border;
    button->DrawBorder(border.context, QVRectangle{0, 0, 8, 8}, 0);
    EXPECT_EQ(border.All(), "");
    button->DrawBorder(border.context, QVRectangle{0, 0, 8, 8}, 3);
    EXPECT_EQ(border.All(),
              "SetForeground 0,0,0; SetFillStyle 0; SetLineAttributes 3,0,1,1; SetMiterLimit 2; "
              "DrawRect 0,0,8,8 inset; SetLineAttributes 0,0,1,2; SetMiterLimit 0");
}

TEST_F(ObjectColorsTest, ArrowGlyphs) {
    uint32_t saved = gQVLookAndFeel;
    QVScopeExit restored([&] { gQVLookAndFeel = saved; });
    struct Case {
        uint32_t look;
        uint32_t size;
        uint32_t direction;
        std::string glyph;
    };
    // Windows 95, down: the base f = 12 / 2 - 2 = 4 long, the apex 2 below it.
    for (const Case& c : std::vector<Case>{{5, 12, 1, "FillPolygon 3,4 7,4 5,6"},
                                           // The Macintosh look draws a larger glyph.
                                           {4, 12, 0, "FillPolygon 3,7 9,7 6,4"},
                                           // An odd base gives a two-pixel apex.
                                           {5, 14, 3, "FillPolygon 5,3 5,8 7,6 7,5"},
                                           {5, 14, 2, "FillPolygon 7,3 7,8 5,6 5,5"}}) {
        gQVLookAndFeel = c.look;
        Recorder arrow;
        button->DrawArrow(arrow.context, 0, 0, c.size, c.direction, false, false);
        EXPECT_EQ(arrow.Only("FillPolygon"), c.glyph) << c.look << " " << c.direction;
        EXPECT_EQ(arrow.Only("SetForeground"), "SetForeground 0,0,0");
    }

    // Pressed in a box: the glyph moves down and right by one and the box gets a plain border.
    gQVLookAndFeel = 5;
    Recorder pressed;
    button->DrawArrow(pressed.context, 0, 0, 12, 1, true, true);
    EXPECT_EQ(pressed.Only("FillPolygon"), "FillPolygon 4,5 8,5 6,7");
    EXPECT_EQ(pressed.Only("FillRect"), "FillRect 0,0,12,12");
    EXPECT_EQ(pressed.Only("DrawRect"), "DrawRect 0,0,12,12 inset");

    // Disabled draws grey, a transparent control its fore colour.
    button->SetFlags(true, kQVObjectFlagDisabled);
    Recorder disabled;
    button->DrawArrow(disabled.context, 0, 0, 12, 1, false, false);
    EXPECT_EQ(disabled.Only("SetForeground"), "SetForeground 32896,32896,32896");
    button->SetFlags(false, kQVObjectFlagOpaque);
    EXPECT_EQ(Set(button, kForeColor, "0,0,255"), "");
    Recorder transparent;
    button->DrawArrow(transparent.context, 0, 0, 12, 1, false, false);
    EXPECT_EQ(transparent.Only("SetForeground"), "SetForeground 0,0,65535");

    // Motif: a filled three-dimensional triangle first, stroked twice.
    gQVLookAndFeel = 2;
    Recorder motif;
    button->DrawArrow(motif.context, 0, 0, 12, 0, false, false);
    EXPECT_EQ(motif.Only("FillPolygon").substr(0, 28), "FillPolygon 6,1 11,10 1,10; ");
    EXPECT_EQ(motif.Only("DrawLines").substr(0, 33), "DrawLines 6,1 11,10 1,10; DrawLin");
}

}  // namespace
