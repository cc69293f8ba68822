// The text-style words.
#include "engine/objects/text_style.h"

#include <cstring>

#include "engine/objects/font.h"
#include "engine/script/exec_context.h"
#include "engine/script/exec_errors.h"
#include "foundation/auto_ref.h"
#include "foundation/unicode.h"

namespace {

// The index is the weight as stored in the low four bits of a style, so the order of the words
// must not change.
const char* const kWeightWords[10] = {"undefined", "ultralight", "extralight", "light",
                                      "semilight", "medium",     "demibold",   "bold",
                                      "extrabold", "ultrabold"};
// The index is the width as stored in bits 4 to 7 of a style.
const char* const kWidthWords[10] = {
    "undefined", "ultracondensed", "extracondensed", "condensed",     "semicondensed",
    "normal",    "semiexpanded",   "expanded",       "extraexpanded", "ultraexpanded"};
const char* const kAlignWords[4] = {"left", "center", "right", "justify"};

// The same number serves both tables: weight 5 is "medium" and width 5 is "normal".
constexpr uint32_t kNormal = 5;
constexpr uint32_t kBold = 7;
constexpr uint32_t kCondensed = 3;
constexpr uint32_t kExpanded = 7;
// The alignment takes two bits from bit 9 on, so 0x400 gives 2, "right".
constexpr uint32_t kAlignShift = 9;

bool Is(QVStringRef word, const char* text) {
    return QVStringIsEqualToCString(word, text, kQVStringCompareCaseless);
}

// Gives the index of the word, which is also the value to store, or -1 if the table does not have
// it.
int32_t FindWord(QVStringRef word, const char* const (&words)[10]) {
    for (int32_t i = 0; i < 10; ++i)
        if (Is(word, words[i])) return i;
    return -1;
}

void SetWeight(uint16_t& x_style, uint32_t weight) {
    x_style = uint16_t((x_style & ~0xFu) | (weight & 0xFu));
}

// Replaces bits 4 to 7 and keeps the rest: width 7 turns 0x55 into 0x75.
void SetWidth(uint16_t& x_style, uint32_t width) {
    x_style = uint16_t((x_style & ~0xF0u) | ((width & 0xFu) << 4));
}

// The bit of codes 4 to 10.
uint16_t BitOf(uint32_t code) {
    // The style bits must follow each other in the order of the codes, as each bit is reached by
    // shifting the italic one. Any other code, such as bold, has no single bit and gives 0.
    return code >= kQVTextStyleWordItalic && code <= kQVTextStyleWordLink
               ? uint16_t(kQVTextStyleItalic << (code - kQVTextStyleWordItalic))
               : 0;
}

// "group" and "link" share one code, so a style set with either is written back as "link".
uint32_t CodeOfWord(QVStringRef word) {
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

bool IsWhiteSpace(char16_t unit) {
    return QVUnicodeHasBinaryProperty(unit, kQVUnicodePropertyWhiteSpace);
}

// One item of a textStyle list applied to the style; false for a word that is none.
bool ApplyItem(QVStringRef item, uint16_t& x_style) {
    // Bold, condensed, expanded and the slants are settled here and do not reach the codes below.
    // "undefined" stands in both tables; the weight is asked first, so it clears the weight and
    // not the width.
    if (QVTextStyleSetWeightByName(x_style, item) || QVTextStyleSetWidthByName(x_style, item) ||
        QVTextStyleSetSlantByName(x_style, item))
        return true;
    // These words discard what the items before them set: "bold,plain,italic" ends up italic only.
    if (Is(item, "plain") || Is(item, "mixed")) {
        x_style = kQVTextStylePlain;
        return true;
    }
    uint32_t code = CodeOfWord(item);
    if (code == kQVTextStyleWordBox) {
        // The two kinds of box exclude each other, and the later item wins.
        x_style = uint16_t((x_style | kQVTextStyleBox) & ~kQVTextStyleThreeDBox);
    } else if (code == kQVTextStyleWordThreeDBox) {
        x_style = uint16_t((x_style | kQVTextStyleThreeDBox) & ~kQVTextStyleBox);
    } else if (code >= kQVTextStyleWordUnderline) {
        x_style = uint16_t(x_style | BitOf(code));
    } else {
        return false;
    }
    return true;
}

// Names only what differs from normal, in a fixed order whatever order was parsed: weight 7,
// italic, underline and width 3 give "bold,italic,underline,condensed".
bool FormatStyle(uint16_t style, QVStringRef& r_text) {
    if (style == kQVTextStylePlain) return QVStringCreateWithCString("plain", r_text);
    const char* words[8];
    uint32_t count = 0;
    if (QVTextStyleGetWeight(style) != kNormal) words[count++] = QVTextStyleGetWeightName(style);
    if (*QVTextStyleGetSlantName(style) != 0) words[count++] = QVTextStyleGetSlantName(style);
    if ((style & kQVTextStyleBox) != 0) words[count++] = "box";
    if ((style & kQVTextStyleThreeDBox) != 0) words[count++] = "threedbox";
    if ((style & kQVTextStyleUnderline) != 0) words[count++] = "underline";
    if ((style & kQVTextStyleStrikeout) != 0) words[count++] = "strikeout";
    if ((style & kQVTextStyleLink) != 0) words[count++] = "link";
    if (QVTextStyleGetWidth(style) != kNormal) words[count++] = QVTextStyleGetWidthName(style);
    // Eight words of at most 14 letters each, with their commas.
    char buffer[128] = "";
    for (uint32_t i = 0; i < count; ++i) {
        if (i != 0) std::strcat(buffer, ",");
        std::strcat(buffer, words[i]);
    }
    return QVStringCreateWithCString(buffer, r_text);
}

}  // namespace

extern "C" {

uint32_t QVTextStyleCodeOfWord(QVStringRef word) {
    return word != nullptr ? CodeOfWord(word) : kQVTextStyleWordNone;
}

// An unknown or null word throws and leaves r_code untouched.
bool QVTextStyleParseWord(QVExecContext& context, QVStringRef word, uint32_t& r_code) {
    uint32_t code = QVTextStyleCodeOfWord(word);
    if (code == kQVTextStyleWordNone) {
        context.Throw(kQVExecErrorTextStyleWord, word != nullptr ? word : kQVEmptyString);
        return false;
    }
    r_code = code;
    return true;
}

void QVTextStyleSetCode(uint16_t& x_style, uint32_t code, bool on) {
    switch (code) {
        case kQVTextStyleWordBold:
            // Switching off goes to normal whatever the weight was, so taking bold from a light
            // style gives 5 and not the earlier value. The widths below behave the same way.
            SetWeight(x_style, on ? kBold : kNormal);
            return;
        case kQVTextStyleWordCondensed:
            SetWidth(x_style, on ? kCondensed : kNormal);
            return;
        case kQVTextStyleWordExpanded:
            SetWidth(x_style, on ? kExpanded : kNormal);
            return;
        default:
            // A code without a bit leaves the style as it is, since BitOf gives 0.
            x_style = uint16_t(on ? x_style | BitOf(code) : x_style & ~BitOf(code));
            return;
    }
}

bool QVTextStyleHasCode(uint16_t style, uint32_t code) {
    switch (code) {
        case kQVTextStyleWordBold:
            // Only the exact weight counts: "extrabold", 8, is not bold here, though
            // QVFontFlagsFromTextStyle does choose a bold font for it.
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

const char* QVTextStyleGetWeightName(uint16_t style) {
    uint32_t weight = QVTextStyleGetWeight(style);
    // Four bits can hold 10 to 15, for which there is no word; they read as "undefined".
    return weight < 10 ? kWeightWords[weight] : kWeightWords[0];
}

const char* QVTextStyleGetWidthName(uint16_t style) {
    uint32_t width = QVTextStyleGetWidth(style);
    return width < 10 ? kWidthWords[width] : kWidthWords[0];
}

// False means that the word is no weight and the style is unchanged, so a caller can go on to the
// width and the slant.
bool QVTextStyleSetWeightByName(uint16_t& x_style, QVStringRef word) {
    int32_t weight = FindWord(word, kWeightWords);
    if (weight < 0) return false;
    SetWeight(x_style, uint32_t(weight));
    return true;
}

bool QVTextStyleSetWidthByName(uint16_t& x_style, QVStringRef word) {
    int32_t width = FindWord(word, kWidthWords);
    if (width < 0) return false;
    SetWidth(x_style, uint32_t(width));
    return true;
}

// Italic wins when both bits are set, as only one slant can be named.
const char* QVTextStyleGetSlantName(uint16_t style) {
    if ((style & kQVTextStyleItalic) != 0) return "italic";
    if ((style & kQVTextStyleOblique) != 0) return "oblique";
    return "";
}

// Adds a bit without clearing the other slant, so "oblique,italic" leaves both set.
bool QVTextStyleSetSlantByName(uint16_t& x_style, QVStringRef word) {
    if (Is(word, "oblique"))
        x_style |= kQVTextStyleOblique;
    else if (Is(word, "italic"))
        x_style |= kQVTextStyleItalic;
    else
        return false;
    return true;
}

// Reduces the ten steps of weight and width to the few flags a font knows: weights from 6 up are
// bold, widths from 6 up expanded and those below 5 condensed.
uint32_t QVFontFlagsFromTextStyle(uint16_t style) {
    uint32_t flags = 0;
    if (QVTextStyleGetWeight(style) > kNormal) flags |= kQVFontFlagBold;
    if ((style & kQVTextStyleItalic) != 0) flags |= kQVFontFlagItalic;
    if ((style & kQVTextStyleOblique) != 0) flags |= kQVFontFlagOblique;
    uint32_t width = QVTextStyleGetWidth(style);
    if (width >= 6) flags |= kQVFontFlagExpanded;
    if (width < kNormal) flags |= kQVFontFlagCondensed;
    return flags;
}

bool QVTextAttributeParse(QVExecContext& context, uint32_t property, QVStringRef text,
                          uint16_t& r_value) {
    // Only the style can be parsed; for another property the answer is false without an error in
    // the context.
    if (property != kQVTextAttributeStyle) return false;
    uint32_t length = text != nullptr ? QVStringGetLength(text) : 0;
    if (length == 0) {
        // An empty text gives 0, not plain: SetTextStyle takes 0 as no own style, and the object
        // inherits again.
        r_value = 0;
        return true;
    }
    uint16_t style = kQVTextStylePlain;
    for (uint32_t start = 0; start < length;) {
        // Skips the space after a comma: in "bold, underline" the second item starts at 6, not at
        // 5.
        while (start < length && IsWhiteSpace(QVStringGetCharAtIndex(text, start)))
            start += 1;
        uint32_t end;
        if (!QVStringFirstIndexOfChar(text, ',', start, kQVStringCompareExact, end)) end = length;
        QVAutoStringRef item;
        if (!QVStringCopySubstring(text, QVRange{start, end - start}, item.Out())) {
            context.SetStatus(kQVExecStatusError);
            return false;
        }
        if (!ApplyItem(item, style)) {
            // The error carries the whole list and not just the item that was refused.
            context.Throw(kQVExecErrorTextStyleWord, text);
            return false;
        }
        // A comma at the very end ends the list.
        start = end + 1;
    }
    // Written only when every item was accepted, so a bad list changes nothing for the caller.
    r_value = style;
    return true;
}

// The alignment is cut out of the full value by shift and mask, so other bits may be set in it. An
// unknown property gives false and no text.
bool QVTextAttributeFormat(uint32_t property, uint32_t value, QVStringRef& r_text) {
    if (property == kQVTextAttributeAlign)
        return QVStringCreateWithCString(kAlignWords[(value >> kAlignShift) & 3], r_text);
    if (property == kQVTextAttributeStyle) return FormatStyle(uint16_t(value), r_text);
    return false;
}

}  // extern "C"
