/*
 * Answers questions about the system's fonts with newline-separated texts and character-set codes
 * or names. The three list functions check first that native fonts are available and otherwise
 * succeed with the empty string, so callers need not treat a missing font system as an error.
 * Family names come from the graphics layer and are ordered by qv_fonts, while sizes and styles
 * are fixed texts.
 */
#include "engine/platform/fonts.h"

#include <string>
#include <vector>

#include "engine/platform/fonts_native.h"
#include "engine/platform/system.h"
#include "engine/platform/system_text.h"
#include "foundation/auto_ref.h"
#include "foundation/proper_list.h"
#include "foundation/string.h"
#include "graphics/font.h"

namespace {

struct CharsetName {
    const char* name;
    uint32_t code;
};

// The language words of the character sets; a code takes the first row that has it.
const CharsetName kCharsetNames[] = {
    {"ansi", 0},    {"arabic", 5},     {"bulgarian", 9}, {"chinese", 3},        {"english", 0},
    {"greek", 12},  {"hebrew", 6},     {"japanese", 2},  {"korean", 4},         {"lithuanian", 16},
    {"polish", 11}, {"roman", 1},      {"russian", 7},   {"simpleChinese", 13}, {"thai", 14},
    {"turkish", 8}, {"ukrainian", 10}, {"unicode", 17},  {"utf8", 18},          {"vietnamese", 15},
    {"w", 17},      {"*", 0},
};

// Retains the shared empty string, so the caller owns a reference just as it does with a newly
// created result.
bool Empty(QVStringRef& r_text) {
    r_text = static_cast<QVStringRef>(QVValueRetain(kQVEmptyString));
    return true;
}

}  // namespace

extern "C" {

bool QVFontSystemIsAvailable(void) {
    return qv_fonts::Available();
}

bool QVFontListGetFontNames(QVStringRef& r_names) {
    if (!qv_fonts::Available()) return Empty(r_names);
    QVAutoProperListRef list;
    if (!QVGFontListFamilies(list.Out())) return false;
    return qv_system::Guarded([&] {
        std::vector<std::u16string> families;
        uint32_t count = QVProperListGetLength(list);
        families.reserve(count);
        for (uint32_t i = 0; i < count; ++i) {
            std::u16string family;
            if (!qv_system::Units(
                    static_cast<QVStringRef>(QVProperListFetchElementAtIndex(list, i)), family))
                return false;
            families.push_back(std::move(family));
        }
        // Ordering needs every name at once, so all families are converted before any is joined;
        // one failed conversion fails the whole call.
        qv_fonts::ArrangeFamilies(families);
        std::u16string lines;
        for (const std::u16string& family : families) {
            if (!lines.empty()) lines += u'\n';
            lines += family;
        }
        return qv_system::FromUnits(lines, r_names);
    });
}

bool QVFontListGetFontSizes(QVStringRef& r_sizes) {
    if (!qv_fonts::Available()) return Empty(r_sizes);
    return QVStringCreateWithCString("0", r_sizes);
}

bool QVFontListGetFontStyles(QVStringRef& r_styles) {
    if (!qv_fonts::Available()) return Empty(r_styles);
    return QVStringCreateWithCString("plain\nbold\nitalic\nbold-italic", r_styles);
}

uint8_t QVFontGetLanguage(QVStringRef face) {
    std::u16string units;
    // A face that cannot be converted gives 0, the same answer as the ANSI set.
    if (!qv_system::Guarded([&] { return qv_system::Units(face, units); })) return 0;
    // Cuts the face to 31 units, the longest FaceCharset takes. The font list treats such a long
    // face differently and leaves its font without a handle.
    if (units.size() >= kQVFontListFaceLimit) units.resize(kQVFontListFaceLimit - 1);
    return QVFontListEngineCharset(qv_fonts::FaceCharset(units));
}

const char* QVFontCharsetName(uint32_t charset) {
    // Row order decides between words that share a code: 0 gives "ansi" and not "english" or "*",
    // and 17 gives "unicode" and not "w".
    for (const CharsetName& row : kCharsetNames)
        if (row.code == charset) return row.name;
    return "";
}

}  // extern "C"
