// Prints the picker's colour model for every 8th value of each 8-bit component (and 255), one
// line per colour: "R G B -> H S V" as the picker shows them, then the HSB-to-RGB rule's
// components of that hue, saturation and brightness; tests/scripts/color-model-test checks
// them against Python's colorsys.
#include <cstdio>
#include <vector>

#include "externals/device/tambAnswerColor/color_model.h"
#include "externals/sdk/platform/views.h"

int main() {
    std::vector<int> values;
    for (int v = 0; v < 256; v += 8)
        values.push_back(v);
    values.push_back(255);
    for (int r : values) {
        for (int g : values) {
            for (int b : values) {
                AnswerColorRgb rgb = AnswerColorRgbFromComponents(r / 255.0, g / 255.0, b / 255.0);
                AnswerColorHsv hsv = AnswerColorHsvFromRgb(rgb);
                double back[3];
                ZPColor::HsbToRgb(r / 255.0, g / 255.0, b / 255.0, back[0], back[1], back[2]);
                printf("%d %d %d -> %d %d %d | %.12f %.12f %.12f\n", r, g, b, hsv.hueValue,
                       hsv.saturationValue, hsv.brightnessValue, back[0], back[1], back[2]);
            }
        }
    }
    return 0;
}
