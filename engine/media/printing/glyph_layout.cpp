// The layout over HarfBuzz, FriBidi and fontconfig: FriBidi gives the levels, items split
// further by script, fontconfig's sorted fonts for the family stand for the linked fonts, and
// HarfBuzz shapes each piece at 256 units per em.
#ifndef _WIN32

#include "engine/media/printing/glyph_layout.h"

#include <fontconfig/fontconfig.h>
#include <fribidi.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "engine/objects/font.h"
#include "foundation/name.h"
#include "foundation/string_convert.h"
#include "foundation/system/system.h"
#include "foundation/value.h"

namespace {

// The four libraries are opened on the first layout and bound by name, so that a program that
// prints no text maps none of them.
#define ZQ_LAYOUT_FONTCONFIG_ENTRIES(X) \
    X(FcCharSetCopy)                    \
    X(FcCharSetDestroy)                 \
    X(FcCharSetHasChar)                 \
    X(FcConfigDestroy)                  \
    X(FcConfigSubstitute)               \
    X(FcDefaultSubstitute)              \
    X(FcFontRenderPrepare)              \
    X(FcFontSetDestroy)                 \
    X(FcFontSort)                       \
    X(FcInitLoadConfigAndFonts)         \
    X(FcPatternAddInteger)              \
    X(FcPatternAddString)               \
    X(FcPatternCreate)                  \
    X(FcPatternDestroy)                 \
    X(FcPatternGetBool)                 \
    X(FcPatternGetCharSet)              \
    X(FcPatternGetInteger)              \
    X(FcPatternGetString)

// Like the other entry lists, this one is expanded twice: once into the slots of LayoutLibraries
// and once into the lookups that fill them. A function added here gets both, and a call through
// gLibraries compiles only for a listed name.
#define ZQ_LAYOUT_FREETYPE_ENTRIES(X) \
    X(FT_Done_Face)                   \
    X(FT_Done_FreeType)               \
    X(FT_Init_FreeType)               \
    X(FT_New_Face)                    \
    X(FT_Set_Char_Size)

#define ZQ_LAYOUT_HARFBUZZ_ENTRIES(X) \
    X(hb_blob_create_from_file)       \
    X(hb_blob_destroy)                \
    X(hb_buffer_add_utf16)            \
    X(hb_buffer_create)               \
    X(hb_buffer_destroy)              \
    X(hb_buffer_get_glyph_infos)      \
    X(hb_buffer_get_glyph_positions)  \
    X(hb_buffer_set_direction)        \
    X(hb_buffer_set_language)         \
    X(hb_buffer_set_script)           \
    X(hb_face_create)                 \
    X(hb_face_destroy)                \
    X(hb_font_create)                 \
    X(hb_font_destroy)                \
    X(hb_font_set_scale)              \
    X(hb_language_get_default)        \
    X(hb_shape)                       \
    X(hb_unicode_funcs_get_default)   \
    X(hb_unicode_general_category)    \
    X(hb_unicode_script)

// A change to an entry's name changes the symbol looked up, because the binding macro turns the
// same token into the string it searches for.
#define ZQ_LAYOUT_FRIBIDI_ENTRIES(X) \
    X(fribidi_get_bidi_types)        \
    X(fribidi_get_bracket_types)     \
    X(fribidi_get_par_embedding_levels_ex)

// One function pointer per listed entry, under the library function's own name, so a call reads
// gLibraries.hb_shape(...).
struct LayoutLibraries {
// decltype takes the exact type from the library's header without creating a link-time reference.
// The leading :: is needed because the member being declared has the same name as the function.
#define ZQ_LAYOUT_SLOT(name) decltype(&::name) name;
    ZQ_LAYOUT_FONTCONFIG_ENTRIES(ZQ_LAYOUT_SLOT)
    ZQ_LAYOUT_FREETYPE_ENTRIES(ZQ_LAYOUT_SLOT)
    ZQ_LAYOUT_HARFBUZZ_ENTRIES(ZQ_LAYOUT_SLOT)
    ZQ_LAYOUT_FRIBIDI_ENTRIES(ZQ_LAYOUT_SLOT)
#undef ZQ_LAYOUT_SLOT
};

// kMissing is kept apart from kNotTried so that a failed load is remembered and not attempted
// again at each text.
enum class LoadState : uint8_t { kNotTried, kLoaded, kMissing };

LoadState gLoadState = LoadState::kNotTried;
// The pointers are null until bound, and a failed load may leave some of them filled. Call through
// them only after LoadLibraries has returned true.
LayoutLibraries gLibraries;

// Expands inside a function that has a variable named library and returns bool: the first symbol
// not found makes that function return false, and the later ones stay unbound.
#define ZQ_LAYOUT_BIND(name)                                                                       \
    gLibraries.name = reinterpret_cast<decltype(&::name)>(QVSSystemLibraryLookup(library, #name)); \
    if (gLibraries.name == nullptr) return false;

// Opens a library and binds its entries; a library or entry that is missing says so once.
template <typename Bind>
bool OpenAndBind(const char* file_name, Bind bind) {
    // Starts as an empty string so that there is something printable even if the opening leaves no
    // reason.
    const char* reason = "";
    void* library = QVSSystemLibraryOpen(file_name, reason);
    if (library == nullptr || !bind(library)) {
        std::fprintf(stderr, "printing: cannot load %s (%s): no text is laid out\n", file_name,
                     library == nullptr ? reason : "an entry point is missing");
        return false;
    }
    return true;
}

// Tries the libraries at most once per process and answers from gLoadState afterwards. The &&
// chain stops at the first failure, so one message is printed and the remaining libraries are not
// opened.
bool LoadLibraries() {
    if (gLoadState == LoadState::kNotTried) {
        bool loaded = OpenAndBind("libfontconfig.so.1",
                                  [](void* library) {
                                      ZQ_LAYOUT_FONTCONFIG_ENTRIES(ZQ_LAYOUT_BIND)
                                      return true;
                                  }) &&
                      OpenAndBind("libfreetype.so.6",
                                  [](void* library) {
                                      ZQ_LAYOUT_FREETYPE_ENTRIES(ZQ_LAYOUT_BIND)
                                      return true;
                                  }) &&
                      OpenAndBind("libharfbuzz.so.0",
                                  [](void* library) {
                                      ZQ_LAYOUT_HARFBUZZ_ENTRIES(ZQ_LAYOUT_BIND)
                                      return true;
                                  }) &&
                      OpenAndBind("libfribidi.so.0", [](void* library) {
                          ZQ_LAYOUT_FRIBIDI_ENTRIES(ZQ_LAYOUT_BIND)
                          return true;
                      });
        // Stored for success and failure alike; this is what keeps the message from being
        // repeated.
        gLoadState = loaded ? LoadState::kLoaded : LoadState::kMissing;
    }
    return gLoadState == LoadState::kLoaded;
}

#undef ZQ_LAYOUT_BIND

// The integer grid of all shaping: an advance of 128 is half an em, whatever the font size. The
// real size enters only when the glyph positions are scaled at the end of the layout.
constexpr int kUnitsPerEm = 256;

// A face of one font file at 256 units per em, for shaping and for the library.
struct LayoutFace {
    // File, index and embolden together are the key under which FaceOf finds a face again. Two
    // families that fall back to the same font file therefore share one LayoutFace.
    std::string file;
    int index = 0;
    bool embolden = false;
    // Goes out to the callback in each glyph run, while hb_font does the shaping; both are opened
    // from the same file and index, so that the glyph numbers agree.
    FT_Face ft_face = nullptr;
    hb_font_t* hb_font = nullptr;
    FcCharSet* characters = nullptr;  // owned copy
};

// The fonts of one family and style: the first is the requested one, the others its links.
struct FontList {
    // Family and style are the key of the list. The faces are borrowed from LayoutCache::faces,
    // and one face may stand in several lists.
    std::string family;
    uint32_t style = 0;
    std::vector<LayoutFace*> faces;
};

// The cache of one printing device: the library borrows the faces until the device ends.
struct LayoutCache {
    FT_Library library = nullptr;
    // A configuration of the cache's own, not fontconfig's process-wide one.
    FcConfig* config = nullptr;
    // Held through unique_ptr so that a LayoutFace keeps its address when the vector grows; font
    // lists and runs hold plain pointers to it.
    std::vector<std::unique_ptr<LayoutFace>> faces;
    std::vector<std::unique_ptr<FontList>> lists;
    // The faces go before the FreeType library, since FT_Done_FreeType also discards the faces
    // still open in it and a later FT_Done_Face would touch freed memory. The null checks allow
    // for a cache that was only partly set up. The function pointers are bound here, because a
    // cache is created only after LoadLibraries succeeds.
    ~LayoutCache() {
        for (auto& face : faces) {
            if (face->hb_font != nullptr) gLibraries.hb_font_destroy(face->hb_font);
            if (face->ft_face != nullptr) gLibraries.FT_Done_Face(face->ft_face);
            if (face->characters != nullptr) gLibraries.FcCharSetDestroy(face->characters);
        }
        faces.clear();
        lists.clear();
        if (config != nullptr) gLibraries.FcConfigDestroy(config);
        if (library != nullptr) gLibraries.FT_Done_FreeType(library);
    }
};

// The device's cache; main thread only, as printing is.
LayoutCache* gCache = nullptr;

// Returns the cache, building it on first use, or null when a library is missing, memory runs out,
// or FreeType or fontconfig does not start. A half-built cache is deleted, so callers can rely on
// both library and config being set. After such a failure the next call tries to build it again,
// unless the libraries themselves are missing.
LayoutCache* Cache() {
    if (gCache == nullptr && LoadLibraries()) {
        gCache = new (std::nothrow) LayoutCache();
        if (gCache != nullptr && gLibraries.FT_Init_FreeType(&gCache->library) != 0)
            gCache->library = nullptr;
        if (gCache != nullptr) gCache->config = gLibraries.FcInitLoadConfigAndFonts();
        if (gCache != nullptr && (gCache->library == nullptr || gCache->config == nullptr)) {
            delete gCache;
            gCache = nullptr;
        }
    }
    return gCache;
}

// Finds the face for this key or opens it and adds it to the cache, which owns it; null when
// FreeType cannot open the file. FT_Set_Char_Size counts in 1/64 point, so 256 * 64 at 72 dpi,
// where a point is a pixel, gives 256 pixels per em, the same grid as the HarfBuzz font.
LayoutFace* FaceOf(LayoutCache& cache, const std::string& file, int index, bool embolden,
                   const FcCharSet* characters) {
    for (auto& face : cache.faces)
        if (face->file == file && face->index == index && face->embolden == embolden)
            return face.get();
    auto face = std::make_unique<LayoutFace>();
    face->file = file;
    face->index = index;
    face->embolden = embolden;
    // On failure the unique_ptr frees the entry, and nothing has been added to the cache yet.
    if (gLibraries.FT_New_Face(cache.library, file.c_str(), index, &face->ft_face) != 0)
        return nullptr;
    (void)gLibraries.FT_Set_Char_Size(face->ft_face, kUnitsPerEm * 64, 0, 72, 72);
    // Each HarfBuzz object holds a reference to the one it is made from: the font to the face, the
    // face to the blob. Dropping our own references at once leaves the font as the sole owner, so
    // that destroying it in ~LayoutCache frees all three.
    hb_blob_t* blob = gLibraries.hb_blob_create_from_file(file.c_str());
    hb_face_t* hb_face = gLibraries.hb_face_create(blob, unsigned(index));
    gLibraries.hb_blob_destroy(blob);
    face->hb_font = gLibraries.hb_font_create(hb_face);
    gLibraries.hb_face_destroy(hb_face);
    // Makes HarfBuzz report advances and offsets as integers in 1/256 em. Without it they would
    // come in the font's own units, which differ from font to font.
    gLibraries.hb_font_set_scale(face->hb_font, kUnitsPerEm, kUnitsPerEm);
    // The set belongs to the fontconfig pattern, which ListOf frees soon after, hence the copy.
    // When there is none, characters stays null and the layout skips its quick coverage test for
    // this face.
    if (characters != nullptr)
        face->characters = gLibraries.FcCharSetCopy(const_cast<FcCharSet*>(characters));
    cache.faces.push_back(std::move(face));
    return cache.faces.back().get();
}

// The font's name in UTF-8, or "sans-serif" when there is no font, no name, a failed conversion or
// an empty name. The converted bytes are copied into the string before they are deallocated.
std::string FamilyOf(const QVFont* font) {
    std::string family = "sans-serif";
    QVNameRef name = font != nullptr ? QVFontGetName(font) : nullptr;
    char* bytes = nullptr;
    if (name != nullptr && QVStringConvertToUTF8String(QVNameGetString(name), bytes)) {
        if (bytes[0] != '\0') family = bytes;
        QVMemoryDeallocate(bytes);
    }
    return family;
}

// Returns the faces to try for a font, best match first, or null when none can be opened. A list
// is looked up by family and by the bold and italic bits alone, so the same font at 10 and at 12
// points shares one. An empty result is not cached, and the search runs again next time.
FontList* ListOf(LayoutCache& cache, const QVFont* font) {
    std::string family = FamilyOf(font);
    uint32_t style =
        font != nullptr ? QVFontGetStyle(font) & (kQVFontFlagBold | kQVFontFlagItalic) : 0;
    for (auto& list : cache.lists)
        if (list->family == family && list->style == style) return list.get();
    auto list = std::make_unique<FontList>();
    list->family = family;
    list->style = style;
    FcPattern* pattern = gLibraries.FcPatternCreate();
    if (pattern == nullptr) return nullptr;
    gLibraries.FcPatternAddString(pattern, FC_FAMILY,
                                  reinterpret_cast<const FcChar8*>(family.c_str()));
    gLibraries.FcPatternAddInteger(
        pattern, FC_WEIGHT, (style & kQVFontFlagBold) != 0 ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    gLibraries.FcPatternAddInteger(
        pattern, FC_SLANT, (style & kQVFontFlagItalic) != 0 ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // Both substitutions must come before the sort: the first applies the configuration's aliases
    // and rules to the request, the second fills in the properties still unset.
    gLibraries.FcConfigSubstitute(cache.config, pattern, FcMatchPattern);
    gLibraries.FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    // FcTrue trims the result: a font that adds no characters to those before it is dropped, which
    // keeps the number of fonts to probe down.
    FcFontSet* set = gLibraries.FcFontSort(cache.config, pattern, FcTrue, nullptr, &result);
    for (int i = 0; set != nullptr && i < set->nfont; ++i) {
        // Combines the request with the found font and applies the font rules, which can ask for
        // emboldening; file, index and that flag are therefore read from the result.
        FcPattern* match = gLibraries.FcFontRenderPrepare(cache.config, pattern, set->fonts[i]);
        if (match == nullptr) continue;
        // The strings and sets read below stay owned by their patterns. FaceOf copies what it
        // keeps, so match can be destroyed at the end of the round.
        FcChar8* file = nullptr;
        int index = 0;
        FcBool embolden = FcFalse;
        FcCharSet* characters = nullptr;
        if (gLibraries.FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
            (void)gLibraries.FcPatternGetInteger(match, FC_INDEX, 0, &index);
            (void)gLibraries.FcPatternGetBool(match, FC_EMBOLDEN, 0, &embolden);
            (void)gLibraries.FcPatternGetCharSet(set->fonts[i], FC_CHARSET, 0, &characters);
            LayoutFace* face = FaceOf(cache, reinterpret_cast<const char*>(file), index,
                                      embolden == FcTrue, characters);
            if (face != nullptr) list->faces.push_back(face);
        }
        gLibraries.FcPatternDestroy(match);
    }
    if (set != nullptr) gLibraries.FcFontSetDestroy(set);
    gLibraries.FcPatternDestroy(pattern);
    if (list->faces.empty()) return nullptr;
    cache.lists.push_back(std::move(list));
    return cache.lists.back().get();
}

// One shaped piece: glyphs in visual order with their clusters (UTF-16 offsets in the text).
struct Shaped {
    std::vector<uint32_t> glyphs, clusters;
    std::vector<int32_t> advances, x_offsets, y_offsets;
};

// Shapes count UTF-16 units from start with one face. HarfBuzz is given the whole text and a range
// in it, so it sees the neighbouring letters, which Arabic joining depends on, and reports
// clusters as offsets in the whole text. For right-to-left pieces the glyphs come back already in
// left-to-right visual order.
void Shape(LayoutFace& face, const char16_t* text, uint32_t length, uint32_t start, uint32_t count,
           bool right_to_left, hb_script_t script, Shaped& r_shaped) {
    hb_buffer_t* buffer = gLibraries.hb_buffer_create();
    gLibraries.hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t*>(text), int(length),
                                   unsigned(start), int(count));
    gLibraries.hb_buffer_set_direction(buffer, right_to_left ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    gLibraries.hb_buffer_set_script(buffer, script);
    gLibraries.hb_buffer_set_language(buffer, gLibraries.hb_language_get_default());
    gLibraries.hb_shape(face.hb_font, buffer, nullptr, 0);
    unsigned glyph_count = 0;
    // Both arrays belong to the buffer and are gone once it is destroyed, so they are copied out
    // first.
    hb_glyph_info_t* infos = gLibraries.hb_buffer_get_glyph_infos(buffer, &glyph_count);
    hb_glyph_position_t* positions = gLibraries.hb_buffer_get_glyph_positions(buffer, &glyph_count);
    r_shaped = {};
    for (unsigned i = 0; i < glyph_count; ++i) {
        r_shaped.glyphs.push_back(infos[i].codepoint);
        r_shaped.clusters.push_back(infos[i].cluster);
        r_shaped.advances.push_back(positions[i].x_advance);
        r_shaped.x_offsets.push_back(positions[i].x_offset);
        r_shaped.y_offsets.push_back(positions[i].y_offset);
    }
    gLibraries.hb_buffer_destroy(buffer);
}

// The probing rule for a linked font: some glyph, not all missing, the first not missing.
bool Accepts(const Shaped& shaped) {
    if (shaped.glyphs.empty()) return false;
    bool first_missing = shaped.glyphs.front() == 0;
    bool all_missing = std::all_of(shaped.glyphs.begin(), shaped.glyphs.end(),
                                   [](uint32_t glyph) { return glyph == 0; });
    return !first_missing && !all_missing;
}

// Reads the code point at an offset and how many UTF-16 units it takes. The pair D83D DE00 gives
// 0x10000 + (0x3D << 10) + 0x200 = 0x1F600 and 2 units. An unpaired surrogate is returned as it
// stands with 1 unit, so the caller's loop moves on in every case.
uint32_t CodeAt(const char16_t* text, uint32_t length, uint32_t at, uint32_t& r_units) {
    char16_t unit = text[at];
    r_units = 1;
    if (unit >= 0xD800 && unit < 0xDC00 && at + 1 < length && text[at + 1] >= 0xDC00 &&
        text[at + 1] < 0xE000) {
        r_units = 2;
        return 0x10000 + ((uint32_t(unit) - 0xD800) << 10) + (uint32_t(text[at + 1]) - 0xDC00);
    }
    return unit;
}

// Tells whether a character stays in the cluster of the one before it. Besides combining marks
// these are the zero width joiner and the variation selectors FE00 to FE0F. The character after a
// joiner begins a new cluster, but if the same font accepts it, both are still shaped in one piece
// and can form a ligature.
bool IsMark(hb_unicode_funcs_t* unicode, uint32_t code) {
    hb_unicode_general_category_t category = gLibraries.hb_unicode_general_category(unicode, code);
    return category == HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK ||
           category == HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK ||
           category == HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK || code == 0x200D ||
           (code >= 0xFE00 && code <= 0xFE0F);
}

// A run: one font, one level; characters logical, glyphs visual.
struct Run {
    LayoutFace* face;
    uint8_t level;
    // Counted in UTF-16 units, not code points: a character outside the basic plane counts as 2.
    uint32_t start = 0, count = 0;                 // the characters, in the text
    std::vector<uint32_t> glyphs, glyph_clusters;  // cluster: UTF-16 offset in the text
    std::vector<int32_t> advances, x_offsets, y_offsets;
};

// Adds a shaped piece to the last run when face and level agree and its text follows on directly;
// otherwise it opens a new run. Pieces must arrive in text order for this. Two pieces of different
// scripts can thus share a run.
void Append(std::vector<Run>& runs, LayoutFace* face, uint8_t level, uint32_t start, uint32_t count,
            const Shaped& shaped) {
    if (runs.empty() || runs.back().face != face || runs.back().level != level ||
        runs.back().start + runs.back().count != start) {
        runs.push_back({face, level, start, 0, {}, {}, {}, {}, {}});
    }
    Run& run = runs.back();
    run.count += count;
    // A later right-to-left piece lies to the left of what the run holds.
    bool before = (level & 1) != 0;
    auto put = [&](auto& into, const auto& from) {
        into.insert(before ? into.begin() : into.end(), from.begin(), from.end());
    };
    // The five arrays run in parallel, one entry per glyph, so each must receive the piece at the
    // same end.
    put(run.glyphs, shaped.glyphs);
    put(run.glyph_clusters, shaped.clusters);
    put(run.advances, shaped.advances);
    put(run.x_offsets, shaped.x_offsets);
    put(run.y_offsets, shaped.y_offsets);
}

}  // namespace

extern "C" {

void QVFontLinksLoad() {
    // fontconfig's configuration holds the system's links; the cache reads its own when the
    // first text is laid out.
}

// Frees the faces too, so an ft_face received in a glyph run must not be used after this call. The
// libraries stay bound, and a later layout builds a new cache.
void QVFontLinksRelease() {
    delete gCache;
    gCache = nullptr;
}

// Splits the text into items of one level and script, gives each cluster the first font that can
// show it, shapes the pieces, and reports the runs from left to right. Returns false when there is
// no usable font, the bidi step fails or the callback refuses a run; runs reported before a
// refusal stay reported. Empty or null text succeeds without a callback.
bool QVTextLayoutGlyphRuns(const char16_t* text, uint32_t length, const QVFont* font,
                           QVGlyphRunCallback callback, void* user_data) {
    if (text == nullptr || length == 0) return true;
    LayoutCache* cache = Cache();
    FontList* list = cache != nullptr ? ListOf(*cache, font) : nullptr;
    if (list == nullptr) return false;
    // A missing font or a size of 0 is laid out at 12.
    double size = font != nullptr && QVFontGetSize(font) != 0 ? QVFontGetSize(font) : 12;
    hb_unicode_funcs_t* unicode = gLibraries.hb_unicode_funcs_get_default();

    // Code points and the UTF-16 offset of each.
    std::vector<FriBidiChar> codes;
    // Turns an index into codes, which the bidi and script steps use, into a position in the text,
    // which shaping and runs use.
    std::vector<uint32_t> offsets;
    for (uint32_t at = 0; at < length;) {
        uint32_t units = 1;
        codes.push_back(CodeAt(text, length, at, units));
        offsets.push_back(at);
        at += units;
    }
    // One extra entry for the end of the text, so that offsets[i + 1] - offsets[i] and the end of
    // the last piece need no special case.
    offsets.push_back(length);
    std::vector<FriBidiCharType> types(codes.size());
    std::vector<FriBidiBracketType> brackets(codes.size());
    std::vector<FriBidiLevel> levels(codes.size());
    gLibraries.fribidi_get_bidi_types(codes.data(), FriBidiStrIndex(codes.size()), types.data());
    gLibraries.fribidi_get_bracket_types(codes.data(), FriBidiStrIndex(codes.size()), types.data(),
                                         brackets.data());
    // No direction is imposed: the first strongly directional character decides, and the call
    // writes the direction it found back here. It returns 0 on failure.
    FriBidiParType direction = FRIBIDI_PAR_ON;
    if (gLibraries.fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(),
                                                       FriBidiStrIndex(codes.size()), &direction,
                                                       levels.data()) == 0)
        return false;

    // Scripts, common and inherited characters joining their neighbours.
    std::vector<hb_script_t> scripts(codes.size());
    // Going forward, a neutral character takes the script before it; those at the start have none
    // and stay common until the backward pass gives them the script that follows. In "(a" the
    // bracket is common after the first pass and Latin after the second, so both characters fall
    // into one item. A text of neutral characters alone stays common.
    hb_script_t last = HB_SCRIPT_COMMON;
    for (size_t i = 0; i < codes.size(); ++i) {
        hb_script_t script = gLibraries.hb_unicode_script(unicode, codes[i]);
        if (script == HB_SCRIPT_COMMON || script == HB_SCRIPT_INHERITED) script = last;
        scripts[i] = script;
        last = script;
    }
    for (size_t i = codes.size(); i-- > 0;) {
        if (scripts[i] == HB_SCRIPT_COMMON) scripts[i] = last;
        if (scripts[i] != HB_SCRIPT_COMMON) last = scripts[i];
    }

    std::vector<Run> runs;
    size_t item = 0;
    while (item < codes.size()) {
        size_t end = item + 1;
        while (end < codes.size() && levels[end] == levels[item] && scripts[end] == scripts[item])
            ++end;
        // Odd embedding levels run right to left, even ones left to right.
        bool right_to_left = (levels[item] & 1) != 0;
        // Clusters: a character with the marks that follow it.
        size_t cluster = item;
        LayoutFace* chosen = nullptr;
        size_t piece_start = item;
        // Shapes and stores the clusters from piece_start up to piece_end with the chosen font.
        // They were probed one by one, but are shaped here together, so that kerning and ligatures
        // between them take effect.
        auto flush = [&](size_t piece_end) {
            if (piece_end <= piece_start) return;
            uint32_t start = offsets[piece_start], count = offsets[piece_end] - start;
            Shaped shaped;
            // Clusters no font accepted go to the first font under an unknown script, so their
            // text still reaches a run and is not dropped.
            LayoutFace* face = chosen != nullptr ? chosen : list->faces.front();
            Shape(*face, text, length, start, count, right_to_left,
                  chosen != nullptr ? scripts[item] : HB_SCRIPT_UNKNOWN, shaped);
            Append(runs, face, uint8_t(levels[item]), start, count, shaped);
        };
        bool first = true;
        while (cluster < end) {
            size_t next = cluster + 1;
            while (next < end && IsMark(unicode, codes[next]))
                ++next;
            LayoutFace* accepted = nullptr;
            for (LayoutFace* face : list->faces) {
                // A font without the cluster's first character cannot give its first glyph.
                if (face->characters != nullptr &&
                    !gLibraries.FcCharSetHasChar(face->characters, codes[cluster]))
                    continue;
                Shaped probe;
                Shape(*face, text, length, offsets[cluster], offsets[next] - offsets[cluster],
                      right_to_left, scripts[item], probe);
                if (Accepts(probe)) {
                    accepted = face;
                    break;
                }
            }
            // A change of font ends the piece, and so does a change between some font and none.
            // The flush has to come before chosen is overwritten, because the lambda reads it at
            // the moment of the call.
            if (!first && accepted != chosen) {
                flush(cluster);
                piece_start = cluster;
            }
            chosen = accepted;
            first = false;
            cluster = next;
        }
        flush(end);
        item = end;
    }

    // The visual order of the runs: from the highest level down to the lowest odd one, every
    // sequence at that level or above is reversed.
    std::vector<size_t> order(runs.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // With no odd level, lowest_odd stays 255 and the loop below does not run: purely
    // left-to-right text keeps its order.
    uint8_t highest = 0, lowest_odd = 255;
    for (const Run& run : runs) {
        highest = std::max(highest, run.level);
        if ((run.level & 1) != 0) lowest_odd = std::min(lowest_odd, run.level);
    }
    // For runs at levels 0, 1, 2, 1, 0 the pass at level 2 reverses run 2 alone, and the pass at
    // level 1 reverses runs 1 to 3, giving 0, 3, 2, 1, 4. The glyphs inside a run are already in
    // visual order and are not touched here.
    for (int level = highest; level >= int(lowest_odd) && level > 0; --level) {
        for (size_t i = 0; i < order.size();) {
            if (runs[order[i]].level < level) {
                ++i;
                continue;
            }
            size_t j = i;
            while (j < order.size() && runs[order[j]].level >= level)
                ++j;
            std::reverse(order.begin() + long(i), order.begin() + long(j));
            i = j;
        }
    }

    // From 1/256 em to the font's size: at size 12 an advance of 128 becomes 128 * 12 / 256 = 6.
    double scale = size / kUnitsPerEm;
    // Runs on across all the runs, so positions count from the start of the whole text. It is kept
    // in whole units and scaled afresh for each glyph, so rounding does not add up along the line.
    int64_t pen = 0;
    for (size_t index : order) {
        const Run& run = runs[index];
        std::vector<QVCustomPrinterGlyph> glyphs;
        for (size_t g = 0; g < run.glyphs.size(); ++g) {
            // The y offset is negated because HarfBuzz counts y upward. Offsets move this glyph
            // alone; only the advance moves the pen.
            glyphs.push_back({run.glyphs[g], double(pen + run.x_offsets[g]) * scale,
                              -double(run.y_offsets[g]) * scale});
            pen += run.advances[g];
        }
        // Each character: the first glyph (in the run's order) of the cluster it belongs to.
        std::vector<uint16_t> clusters(run.count, 0);
        for (uint32_t c = 0; c < run.count; ++c) {
            uint32_t offset = run.start + c;
            uint32_t best = 0, best_start = 0;
            bool found = false;
            // Takes the glyph whose cluster starts latest without lying beyond the character, and
            // the lowest index among equals. With clusters {0, 2}, where glyph 0 is a ligature of
            // two letters, characters 0, 1 and 2 map to glyphs 0, 0 and 1. The whole list is
            // searched because clusters descend in right-to-left runs: with {2, 1, 0} character 0
            // maps to glyph 2.
            for (size_t g = 0; g < run.glyph_clusters.size(); ++g) {
                uint32_t start = run.glyph_clusters[g];
                if (start > offset) continue;
                if (!found || start > best_start) {
                    best = uint32_t(g);
                    best_start = start;
                    found = true;
                } else if (start == best_start) {
                    best = std::min(best, uint32_t(g));
                }
            }
            clusters[c] = uint16_t(best);
        }
        // The record points into the caller's text and into vectors that end with this round of
        // the loop, so the callback must copy whatever it wants to keep.
        QVGlyphRun record{text + run.start,        clusters.data(),   run.count, glyphs.data(),
                          uint32_t(glyphs.size()), run.face->ft_face, size};
        if (!callback(user_data, record)) return false;
    }
    return true;
}

}  // extern "C"

#endif
