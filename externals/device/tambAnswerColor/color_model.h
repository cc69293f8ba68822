// The picker's colour model: colours as RGB and HSV records and as six hexadecimal digits, with
// the rounding the picker shows its values in.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

struct AnswerColorHsv {
    int32_t hueValue = 0;
    int32_t saturationValue = 0;
    int32_t brightnessValue = 0;
    double hue = 0;
    double saturation = 0;
    double brightness = 0;
};

struct AnswerColorRgb {
    int32_t red = 0, green = 0, blue = 0;
    double redComponent = 0, greenComponent = 0, blueComponent = 0;
};

// The nearest whole number of the value in single precision, halves away from zero.
inline int32_t AnswerColorRound(double x) {
    return static_cast<int32_t>(std::lround(static_cast<float>(x)));
}

// Components 0 to 1; each integer is the component × 255 truncated toward zero.
inline AnswerColorRgb AnswerColorRgbFromComponents(double r, double g, double b) {
    return {static_cast<int32_t>(r * 255),
            static_cast<int32_t>(g * 255),
            static_cast<int32_t>(b * 255),
            r,
            g,
            b};
}

inline AnswerColorHsv AnswerColorHsvFromRgb(const AnswerColorRgb& rgb) {
    double r = rgb.redComponent, g = rgb.greenComponent, b = rgb.blueComponent;
    double max = std::fmax(r, std::fmax(g, b));
    double min = std::fmin(r, std::fmin(g, b));
    AnswerColorHsv hsv;
    if (max != min) {
        double d = max - min;
        if (r == max) {
            hsv.hueValue = AnswerColorRound((g - b) * 60 / d);
            if (hsv.hueValue < 0) hsv.hueValue += 360;
        } else if (g == max) {
            hsv.hueValue = AnswerColorRound((b - r) * 60 / d + 120);
        } else {
            hsv.hueValue = AnswerColorRound((r - g) * 60 / d + 240);
        }
    }
    if (max != 0) hsv.saturationValue = AnswerColorRound((1 - min / max) * 100);
    hsv.brightnessValue = AnswerColorRound(max * 100);
    hsv.hue = static_cast<float>(hsv.hueValue) / 360.0f;
    hsv.saturation = static_cast<float>(hsv.saturationValue) / 100.0f;
    hsv.brightness = static_cast<float>(hsv.brightnessValue) / 100.0f;
    return hsv;
}

inline std::string AnswerColorHexFromRgb(const AnswerColorRgb& rgb) {
    char text[16];
    snprintf(text, sizeof text, "%02X%02X%02X", static_cast<unsigned>(rgb.red) & 0xFF,
             static_cast<unsigned>(rgb.green) & 0xFF, static_cast<unsigned>(rgb.blue) & 0xFF);
    return text;
}

// Characters 1-2, 3-4 and 5-6 each read as hexadecimal up to the first other character; a
// missing or unreadable pair reads as 0. The components are the numbers / 255 in single
// precision.
inline void AnswerColorComponentsFromHex(const std::string& text, double components[3]) {
    for (size_t pair = 0; pair < 3; ++pair) {
        unsigned value = 0;
        for (size_t i = pair * 2; i < pair * 2 + 2 && i < text.size(); ++i) {
            char c = text[i];
            int digit = c >= '0' && c <= '9'   ? c - '0'
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                               : -1;
            if (digit < 0) break;
            value = value * 16 + static_cast<unsigned>(digit);
        }
        components[pair] = static_cast<float>(value) / 255.0f;
    }
}

// Six of "0123456789ABCDEF" once blanks and line ends around them are trimmed.
inline bool AnswerColorIsValidHex(const std::string& text) {
    size_t start = text.find_first_not_of(" \t\r\n");
    size_t end = text.find_last_not_of(" \t\r\n");
    if (start == std::string::npos) return false;
    std::string trimmed = text.substr(start, end - start + 1);
    return trimmed.size() == 6 &&
           trimmed.find_first_not_of("0123456789ABCDEF") == std::string::npos;
}
