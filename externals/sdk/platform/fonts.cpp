/*
 * Serves font lookups from one sorted list of family names, which fontconfig supplies on the first
 * request and which then stays fixed for the process. A font is made only when its name equals a
 * listed family exactly, and it carries just that name and a size. The system font and the family
 * queries read the same list.
 */
#include "externals/sdk/platform/fonts.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <mutex>
#include <new>
#include <set>

// Externals see none of the engine's headers, so the sanitizer test is written out here.
#if defined(__SANITIZE_ADDRESS__)
#define ZQ_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZQ_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(ZQ_ADDRESS_SANITIZER)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// Each font's first family name, read once.
const std::vector<std::string>& Families() {
    static const std::vector<std::string> families = [] {
        // A set drops the repeats that a family's several styles produce, and its sorted order is
        // what the binary searches below rely on.
        std::set<std::string> names;
#if defined(ZQ_ADDRESS_SANITIZER)
        // fontconfig keeps the configuration it parses once a process.
        __lsan_disable();
#endif
        bool started = FcInit();
#if defined(ZQ_ADDRESS_SANITIZER)
        __lsan_enable();
#endif
        if (started) {
            FcPattern* pattern = FcPatternCreate();
            FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
            // An empty pattern matches every font, and the null configuration means fontconfig's
            // current one.
            FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
            for (int i = 0; fonts != nullptr && i < fonts->nfont; ++i) {
                FcChar8* family = nullptr;
                // The string still belongs to the pattern, so it is copied into the set before the
                // font set is destroyed.
                if (FcPatternGetString(fonts->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch)
                    names.insert(reinterpret_cast<const char*>(family));
            }
            if (fonts != nullptr) FcFontSetDestroy(fonts);
            FcObjectSetDestroy(objects);
            FcPatternDestroy(pattern);
        }
        return std::vector<std::string>(names.begin(), names.end());
    }();
    return families;
}

}  // namespace

ZPFont* ZPFont::Make(const std::string& name, double size) {
    const auto& families = Families();
    if (!std::binary_search(families.begin(), families.end(), name)) return nullptr;
    ZPFont* font = new (std::nothrow) ZPFont;
    if (font == nullptr) return nullptr;
    font->name_ = name;
    font->size_ = size;
    return font;
}

ZPFont* ZPFont::SystemFont(double size) {
    ZPFont* font = Make("DejaVu Sans", size);
    // Without DejaVu Sans the alphabetically first family stands in; with no families the result
    // is null.
    if (font != nullptr || Families().empty()) return font;
    return Make(Families().front(), size);
}

std::vector<std::string> ZPFont::FamilyNames() {
    return Families();
}

std::vector<std::string> ZPFont::FontNamesForFamily(const std::string& family) {
    const auto& families = Families();
    if (!std::binary_search(families.begin(), families.end(), family)) return {};
    return {family};
}
