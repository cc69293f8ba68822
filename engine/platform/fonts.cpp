#include "engine/platform/fonts.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/platform/system.h"
#include "engine/platform/system_text.h"
#include "foundation/string.h"

namespace qv_fonts {
// The system's font families, in any order.
bool Families(std::vector<std::u16string>& r_families);
// The Windows character set of a family, as an engine code.
uint32_t FamilyCharset(QVStringRef family);
}  // namespace qv_fonts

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

bool FoldedLess(const std::u16string& left, const std::u16string& right) {
    size_t count = std::min(left.size(), right.size());
    for (size_t i = 0; i < count; ++i) {
        char16_t a = qv_system::Lower(left[i]), b = qv_system::Lower(right[i]);
        if (a != b) return a < b;
    }
    return left.size() < right.size();
}

}  // namespace

extern "C" {

bool QVFontListNames(QVStringRef& r_names) {
    return qv_system::Guarded([&] {
        std::vector<std::u16string> families;
        if (!gQVNoUserInterface && !qv_fonts::Families(families)) return false;
        std::sort(families.begin(), families.end(), FoldedLess);
        families.erase(std::unique(families.begin(), families.end()), families.end());
        std::u16string lines;
        for (const std::u16string& family : families) {
            if (!lines.empty()) lines += u'\n';
            lines += family;
        }
        return qv_system::FromUnits(lines, r_names);
    });
}

bool QVFontListSizes(QVStringRef& r_sizes) {
    return QVStringCreateWithCString("0", r_sizes);
}

bool QVFontListStyles(QVStringRef& r_styles) {
    return QVStringCreateWithCString("plain\nbold\nitalic\nbold-italic", r_styles);
}

uint32_t QVFontGetLanguage(QVStringRef family) {
    return qv_fonts::FamilyCharset(family);
}

const char* QVFontCharsetName(uint32_t charset) {
    for (const CharsetName& row : kCharsetNames)
        if (row.code == charset) return row.name;
    return "";
}

bool QVWindowsGetThemeFont(uint32_t, uint32_t, uint32_t, uint32_t, QVStringRef& r_name,
                           uint16_t& r_size) {
    r_size = 12;
    return QVStringCreateWithCString("Segoe UI", r_name);
}

}  // extern "C"
