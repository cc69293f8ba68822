// The colour picker's model: the values it shows for a starting colour, and the hexadecimal
// texts it reads.
#include <gtest/gtest.h>

#include <string>

#include "externals/device/tambAnswerColor/color_model.h"

namespace {

TEST(ColorModelTest, StartingColoursShowTheirHsv) {
    struct Case {
        const char* hex;
        int32_t hue, saturation, brightness;
    } cases[] = {
        {"FF0000", 0, 100, 100},
        // Green the maximum: 128/255 × 60 + 120 = 150.12.
        {"00FF80", 150, 100, 100},
        // Red the maximum and blue above green: 360 plus the negative angle.
        {"FF0080", 330, 100, 100},
        {"000000", 0, 0, 0},
        {"FFFFFF", 0, 0, 100},
        // Missing digit pairs read as 0.
        {"F", 0, 100, 6},
        {"", 0, 0, 0},
        {"zz00FF", 240, 100, 100},
    };
    for (const Case& c : cases) {
        double components[3];
        AnswerColorComponentsFromHex(c.hex, components);
        AnswerColorRgb rgb =
            AnswerColorRgbFromComponents(components[0], components[1], components[2]);
        AnswerColorHsv hsv = AnswerColorHsvFromRgb(rgb);
        EXPECT_EQ(hsv.hueValue, c.hue) << c.hex;
        EXPECT_EQ(hsv.saturationValue, c.saturation) << c.hex;
        EXPECT_EQ(hsv.brightnessValue, c.brightness) << c.hex;
    }
}

TEST(ColorModelTest, HexRoundTripsAndValidity) {
    for (const char* hex : {"FF0000", "00FF80", "336699", "0F0000", "FFFFFF", "010203"}) {
        double c[3];
        AnswerColorComponentsFromHex(hex, c);
        EXPECT_EQ(AnswerColorHexFromRgb(AnswerColorRgbFromComponents(c[0], c[1], c[2])), hex);
    }
    struct Case {
        const char* text;
        bool valid;
    } cases[] = {{"00FF80", true},   {" 00FF80\n", true}, {"00ff80", false}, {"12", false},
                 {"00FF800", false}, {"", false},         {"00 F80", false}};
    for (const Case& c : cases)
        EXPECT_EQ(AnswerColorIsValidHex(c.text), c.valid) << "[" << c.text << "]";
}

}  // namespace
