// The text-style words.
#include "engine/objects/text_style.h"

#include <cstring>

namespace {

const char* const kWeightWords[10] = {"undefined", "ultralight", "extralight", "light",
                                      "semilight", "medium",     "demibold",   "bold",
                                      "extrabold", "ultrabold"};
const char* const kWidthWords[10] = {
    "undefined", "ultracondensed", "extracondensed", "condensed",     "semicondensed",
    "normal",    "semiexpanded",   "expanded",       "extraexpanded", "ultraexpanded"};

constexpr uint32_t kNormal = 5;
constexpr uint32_t kBold = 7;
constexpr uint32_t kCondensed = 3;
constexpr uint32_t kExpanded = 7;

bool Is(QVStringRef word, const char* text) {
    return QVStringIsEqualToCString(word, text, kQVStringCompareCaseless);
}

int32_t FindWord(QVStringRef word, const char* const (&words)[10]) {
    for (int32_t i = 0; i < 10; ++i)
        if (Is(word, words[i])) return i;
    return -1;
}

void SetWeight(uint16_t& x_style, uint32_t weight) {
    x_style = uint16_t((x_style & ~0xFu) | (weight & 0xFu));
}

void SetWidth(uint16_t& x_style, uint32_t width) {
    x_style = uint16_t((x_style & ~0xF0u) | ((width & 0xFu) << 4));
}

// The bit of codes 4 to 10.
uint16_t BitOf(uint32_t code) {
    return code >= kQVTextStyleWordItalic && code <= kQVTextStyleWordLink
               ? uint16_t(kQVTextStyleItalic << (code - kQVTextStyleWordItalic))
               : 0;
}

}  // namespace

extern "C" {

uint32_t QVTextStyleParseWord(QVStringRef word) {
    static const struct {
        const char* word;
        uint32_t code;
    } kWords[] = {
        {"bold", kQVTextStyleWordBold},           {"condensed", kQVTextStyleWordCondensed},
        {"expanded", kQVTextStyleWordExpanded},   {"italic", kQVTextStyleWordItalic},
        {"oblique", kQVTextStyleWordOblique},     {"box", kQVTextStyleWordBox},
        {"threedbox", kQVTextStyleWordThreeDBox}, {"underline", kQVTextStyleWordUnderline},
        {"strikeout", kQVTextStyleWordStrikeout}, {"group", kQVTextStyleWordLink},
        {"link", kQVTextStyleWordLink},
    };
    for (const auto& entry : kWords)
        if (Is(word, entry.word)) return entry.code;
    return kQVTextStyleWordNone;
}

void QVTextStyleSetWord(uint16_t& x_style, uint32_t code, bool on) {
    switch (code) {
        case kQVTextStyleWordBold:
            SetWeight(x_style, on ? kBold : kNormal);
            return;
        case kQVTextStyleWordCondensed:
            SetWidth(x_style, on ? kCondensed : kNormal);
            return;
        case kQVTextStyleWordExpanded:
            SetWidth(x_style, on ? kExpanded : kNormal);
            return;
        default:
            x_style = uint16_t(on ? x_style | BitOf(code) : x_style & ~BitOf(code));
            return;
    }
}

bool QVTextStyleHasWord(uint16_t style, uint32_t code) {
    switch (code) {
        case kQVTextStyleWordBold:
            return QVTextStyleGetWeight(style) == kBold;
        case kQVTextStyleWordCondensed:
            return QVTextStyleGetWidth(style) == kCondensed;
        case kQVTextStyleWordExpanded:
            return QVTextStyleGetWidth(style) == kExpanded;
        default:
            return BitOf(code) != 0 && (style & BitOf(code)) != 0;
    }
}

uint32_t QVTextStyleGetWeight(uint16_t style) {
    return style & 0xFu;
}

uint32_t QVTextStyleGetWidth(uint16_t style) {
    return (style >> 4) & 0xFu;
}

bool QVTextStyleSetWeightWord(uint16_t& x_style, QVStringRef word) {
    int32_t weight = FindWord(word, kWeightWords);
    if (weight < 0) return false;
    SetWeight(x_style, uint32_t(weight));
    return true;
}

bool QVTextStyleSetWidthWord(uint16_t& x_style, QVStringRef word) {
    int32_t width = FindWord(word, kWidthWords);
    if (width < 0) return false;
    SetWidth(x_style, uint32_t(width));
    return true;
}

const char* QVTextStyleWeightWord(uint32_t weight) {
    return weight < 10 ? kWeightWords[weight] : kWeightWords[0];
}

const char* QVTextStyleWidthWord(uint32_t width) {
    return width < 10 ? kWidthWords[width] : kWidthWords[0];
}

const char* QVTextStyleSlantWord(uint16_t style) {
    if ((style & kQVTextStyleItalic) != 0) return "italic";
    if ((style & kQVTextStyleOblique) != 0) return "oblique";
    return nullptr;
}

}  // extern "C"
