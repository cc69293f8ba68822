// Platform text over the system's own font libraries: fontconfig matches faces and lists the
// families, FreeType reads a face's tables and draws it through cairo's FreeType faces, HarfBuzz
// shapes text, unhinted, at the face's pixels per em. The three are loaded on the first font
// request and bound by name, so a run that measures nothing maps none of them; without them one
// line on the standard error says so, nothing is listed or drawn and text measures 0.
#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include <hb.h>

#include "foundation/sanitizer.h"
#if defined(ZQ_ADDRESS_SANITIZER)
#include <sanitizer/lsan_interface.h>
#endif

#include <algorithm>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "foundation/proper_list.h"
#include "foundation/string.h"
#include "foundation/system/system.h"
#include "graphics/backend.h"
#include "graphics/context.h"
#include "graphics/font.h"
#include "graphics/posix/font_face.h"

namespace {

// Each list names the library functions this code may call and is expanded twice: once to declare
// a pointer for each name in Libraries, once in Load to look each name up. A new call through
// Libraries therefore needs its function in the matching list, and a name the installed library
// does not export makes the whole load fail. What follows works in one path: Get loads on demand,
// QVGFaceCreate matches and opens a face, Shape turns text into glyphs, and the measuring and
// drawing functions scale those glyphs to pixels.
#define QVG_FONTCONFIG_ENTRIES(X) \
    X(FcInitLoadConfigAndFonts)   \
    X(FcConfigGetFonts)           \
    X(FcConfigAppFontAddFile)     \
    X(FcConfigAppFontClear)       \
    X(FcConfigSubstitute)         \
    X(FcDefaultSubstitute)        \
    X(FcFontMatch)                \
    X(FcPatternCreate)            \
    X(FcPatternDestroy)           \
    X(FcPatternAddString)         \
    X(FcPatternAddInteger)        \
    X(FcPatternGetString)         \
    X(FcPatternGetInteger)        \
    X(FcWeightFromOpenType)

#define QVG_FREETYPE_ENTRIES(X) \
    X(FT_Init_FreeType)         \
    X(FT_New_Face)              \
    X(FT_Done_Face)             \
    X(FT_Get_Sfnt_Table)

#define QVG_HARFBUZZ_ENTRIES(X)           \
    X(hb_blob_create_from_file)           \
    X(hb_blob_destroy)                    \
    X(hb_face_create)                     \
    X(hb_face_destroy)                    \
    X(hb_font_create)                     \
    X(hb_font_destroy)                    \
    X(hb_font_set_scale)                  \
    X(hb_font_get_glyph_extents)          \
    X(hb_buffer_create)                   \
    X(hb_buffer_destroy)                  \
    X(hb_buffer_reset)                    \
    X(hb_buffer_add_utf16)                \
    X(hb_buffer_guess_segment_properties) \
    X(hb_buffer_get_direction)            \
    X(hb_buffer_reverse)                  \
    X(hb_buffer_allocation_successful)    \
    X(hb_buffer_get_glyph_infos)          \
    X(hb_buffer_get_glyph_positions)      \
    X(hb_shape)

// One pointer a listed function, under the function's own name, so that a call reads like the
// direct one with "libraries." before it. The pointers may be partly filled after a failed load,
// which is why other code gets at them through Get or after testing for kLoaded.
struct Libraries {
// Only the type is taken from the header's declaration, so nothing here refers to the function
// itself at link time. The leading :: picks the library's function over the member of the same
// name.
#define QVG_FONT_SLOT(name) decltype(&::name) name;
    QVG_FONTCONFIG_ENTRIES(QVG_FONT_SLOT)
    QVG_FREETYPE_ENTRIES(QVG_FONT_SLOT)
    QVG_HARFBUZZ_ENTRIES(QVG_FONT_SLOT)
#undef QVG_FONT_SLOT
    FT_Library freetype;
    // A configuration of our own, so that the private files stay in the one we match in.
    FcConfig* config;
    // Shaping reuses one buffer (main thread only).
    hb_buffer_t* buffer;
};

// kNotTried is left once, on the first real load, for one of the other two; a failed load is not
// tried again in the same process.
enum class LoadState : uint8_t { kNotTried, kLoaded, kMissing };

LoadState sState = LoadState::kNotTried;
Libraries sLibraries;
// A test's pretended failure, kept apart from sState so that faces opened earlier can still be
// destroyed through the real libraries. The pointer is kept, not the text, so the string must
// outlive its use here.
const char* sFailReason = nullptr;
bool sFailSaid = false;
// The private font files the configuration holds, in the order added.
std::vector<std::string>* sAppFiles = nullptr;

void SayMissing(const char* library, const char* reason) {
    std::fprintf(stderr, "graphics: cannot load %s (%s): text measures nothing\n", library, reason);
}

// Opens a library and binds its entries, or says why not.
template <typename Bind>
bool OpenAndBind(const char* file_name, Bind bind) {
    // The reason starts as an empty string so that it can be printed whatever the opening leaves
    // in it.
    const char* reason = "";
    void* library = QVSSystemLibraryOpen(file_name, reason);
    if (library == nullptr) {
        SayMissing(file_name, reason);
        return false;
    }
    // The bind function stops at the first name it cannot find, so a library with some of its
    // entries missing counts as missing altogether.
    if (!bind(library)) {
        SayMissing(file_name, "an entry point is missing");
        return false;
    }
    return true;
}

// Expands to two statements, the second of which returns from the enclosing function: it belongs
// in a function that returns bool, here the lambdas given to OpenAndBind.
#define QVG_FONT_BIND(name)                                                                        \
    sLibraries.name = reinterpret_cast<decltype(&::name)>(QVSSystemLibraryLookup(library, #name)); \
    if (sLibraries.name == nullptr) return false;

// Runs at most once, from Get. The && chain stops at the first library that fails, so one line is
// printed rather than three.
bool Load() {
    bool bound = OpenAndBind("libfontconfig.so.1",
                             [](void* library) {
                                 QVG_FONTCONFIG_ENTRIES(QVG_FONT_BIND)
                                 return true;
                             }) &&
                 OpenAndBind("libfreetype.so.6",
                             [](void* library) {
                                 QVG_FREETYPE_ENTRIES(QVG_FONT_BIND)
                                 return true;
                             }) &&
                 OpenAndBind("libharfbuzz.so.0", [](void* library) {
                     QVG_HARFBUZZ_ENTRIES(QVG_FONT_BIND)
                     return true;
                 });
    if (!bound) return false;
    // FreeType and the other libraries may be started only now that every pointer is bound.
    sLibraries.freetype = nullptr;
    if (sLibraries.FT_Init_FreeType(&sLibraries.freetype) != 0) {
        SayMissing("libfreetype.so.6", "it does not start");
        return false;
    }
#if defined(ZQ_ADDRESS_SANITIZER)
    // fontconfig leaks a few blocks parsing its configuration files, once a process.
    __lsan_disable();
#endif
    // The load reads the configuration and scans the system's fonts, which is the slow part of the
    // first request. The leak checker is off for this call alone, so leaks elsewhere are still
    // reported.
    sLibraries.config = sLibraries.FcInitLoadConfigAndFonts();
#if defined(ZQ_ADDRESS_SANITIZER)
    __lsan_enable();
#endif
    sLibraries.buffer = sLibraries.hb_buffer_create();
    sAppFiles = new (std::nothrow) std::vector<std::string>;
    // HarfBuzz answers a failed creation with an inert buffer, not a null one, so the buffer has
    // to be asked whether its allocation succeeded. Once this test passes, config, buffer and
    // sAppFiles are all usable, and code that sees kLoaded relies on that without checking again.
    if (sLibraries.config == nullptr ||
        !sLibraries.hb_buffer_allocation_successful(sLibraries.buffer) || sAppFiles == nullptr) {
        SayMissing("the font libraries", "they do not start");
        return false;
    }
    return true;
}

#undef QVG_FONT_BIND

// The gate to the libraries: null means text measures 0 and nothing is drawn. A test's failure is
// answered first and leaves sState alone, so clearing it brings back loaded libraries without a
// second load.
const Libraries* Get() {
    if (sFailReason != nullptr) {
        if (!sFailSaid) SayMissing("the font libraries", sFailReason);
        sFailSaid = true;
        return nullptr;
    }
    if (sState == LoadState::kNotTried) sState = Load() ? LoadState::kLoaded : LoadState::kMissing;
    return sState == LoadState::kLoaded ? &sLibraries : nullptr;
}

// UTF-16 to UTF-8 and back, lone surrogates as U+FFFD.
bool ToUtf8(const char16_t* units, size_t count, std::string& r_bytes) {
    try {
        r_bytes.clear();
        for (size_t i = 0; i < count; ++i) {
            uint32_t code = units[i];
            // A high surrogate counts as a pair only if a low one follows within the count; ++i
            // then consumes both. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600,
            // written below as F0 9F 98 80. Either half alone falls to the next branch.
            if (code >= 0xD800 && code < 0xDC00 && i + 1 < count && units[i + 1] >= 0xDC00 &&
                units[i + 1] < 0xE000)
                code = 0x10000 + ((code - 0xD800) << 10) + (units[++i] - 0xDC00);
            else if (code >= 0xD800 && code < 0xE000)
                code = 0xFFFD;
            if (code < 0x80) {
                r_bytes += char(code);
            } else if (code < 0x800) {
                r_bytes += char(0xC0 | (code >> 6));
                r_bytes += char(0x80 | (code & 0x3F));
            } else if (code < 0x10000) {
                r_bytes += char(0xE0 | (code >> 12));
                r_bytes += char(0x80 | ((code >> 6) & 0x3F));
                r_bytes += char(0x80 | (code & 0x3F));
            } else {
                r_bytes += char(0xF0 | (code >> 18));
                r_bytes += char(0x80 | ((code >> 12) & 0x3F));
                r_bytes += char(0x80 | ((code >> 6) & 0x3F));
                r_bytes += char(0x80 | (code & 0x3F));
            }
        }
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool ToUtf16(const char* bytes, std::u16string& r_units) {
    try {
        r_units.clear();
        const auto* at = reinterpret_cast<const unsigned char*>(bytes);
        while (*at != 0) {
            uint32_t code = *at++;
            // The lead byte tells how many continuation bytes follow, and the mask drops its
            // length bits: 0x3F >> 2 leaves the low 4 bits of a three-byte lead.
            int more = code >= 0xF0 ? 3 : code >= 0xE0 ? 2 : code >= 0xC0 ? 1 : 0;
            if (more > 0) code &= 0x3F >> more;
            // Stops at the first byte that is no continuation, the terminating zero included, so a
            // cut-off sequence never reads past the end. E2 82 41 leaves one byte owing and
            // becomes U+FFFD, and 41 is then read by itself as "A".
            for (; more > 0 && (*at & 0xC0) == 0x80; --more)
                code = (code << 6) | (*at++ & 0x3F);
            if (more > 0 || code > 0x10FFFF) code = 0xFFFD;
            // Codes beyond 16 bits are split into a surrogate pair: 0x1F600 less 0x10000 is
            // 0xF600, whose upper bits give D83D and whose lower ten give DE00.
            if (code >= 0x10000) {
                r_units += char16_t(0xD800 + ((code - 0x10000) >> 10));
                r_units += char16_t(0xDC00 + ((code - 0x10000) & 0x3FF));
            } else {
                r_units += char16_t(code);
            }
        }
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// The path as UTF-8, the form fontconfig takes file names in. The units are copied out first,
// without a terminator, since ToUtf8 goes by the count.
bool PathBytes(QVStringRef path, std::string& r_bytes) {
    uint32_t length = QVStringGetLength(path);
    try {
        std::u16string units(length, u'\0');
        QVStringGetChars(path, QVRange{0, length}, units.data());
        return ToUtf8(units.data(), units.size(), r_bytes);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// Puts the configuration's private files back to a list; false when one of them is no font.
bool LoadAppFiles(const Libraries& libraries, const std::vector<std::string>& files) {
    // Clearing comes first because fontconfig can only add files one by one or drop them all. A
    // false result therefore leaves the configuration with just the files before the bad one, and
    // the caller has to load a good list again.
    libraries.FcConfigAppFontClear(libraries.config);
    for (const std::string& file : files)
        if (!libraries.FcConfigAppFontAddFile(libraries.config,
                                              reinterpret_cast<const FcChar8*>(file.c_str())))
            return false;
    return true;
}

// The first family name of each font of a set that has one, each once, in the set's order.
bool AppendFamilies(const Libraries& libraries, FcSetName which,
                    std::vector<std::u16string>& x_families) {
    // The set belongs to the configuration and is not destroyed here. Null means it holds no such
    // fonts, which is no failure.
    FcFontSet* set = libraries.FcConfigGetFonts(libraries.config, which);
    if (set == nullptr) return true;
    // Duplicates are looked for only from here on, among the names this call added: a private
    // family the system also has is listed a second time. An index is kept because push_back may
    // move the elements and invalidate an iterator.
    size_t first = x_families.size();
    for (int i = 0; i < set->nfont; ++i) {
        FcChar8* family = nullptr;
        if (libraries.FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch)
            continue;
        std::u16string units;
        if (!ToUtf16(reinterpret_cast<const char*>(family), units)) return false;
        try {
            if (std::find(x_families.begin() + first, x_families.end(), units) == x_families.end())
                x_families.push_back(std::move(units));
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    return true;
}

// Tests one unit at a time, which is enough because Unicode has no white space beyond 16 bits. The
// no-break spaces (0xA0, 0x202F) count; the zero width space (0x200B) does not.
bool IsWhiteSpace(char16_t unit) {
    return (unit >= 0x09 && unit <= 0x0D) || unit == 0x20 || unit == 0x85 || unit == 0xA0 ||
           unit == 0x1680 || (unit >= 0x2000 && unit <= 0x200A) || unit == 0x2028 ||
           unit == 0x2029 || unit == 0x202F || unit == 0x205F || unit == 0x3000;
}

// The count of units without the trailing white space.
uint32_t TrimmedCount(const char16_t* text, uint32_t count) {
    // Text of nothing but white space trims to 0, which callers must expect: "ab" and two spaces
    // gives 2, two spaces alone give 0.
    while (count > 0 && IsWhiteSpace(text[count - 1]))
        --count;
    return count;
}

// A text shaped in a face: its glyphs in the text's order, whatever the direction of its script.
struct Shaped {
    const hb_glyph_info_t* infos = nullptr;
    const hb_glyph_position_t* positions = nullptr;
    unsigned int count = 0;
};

bool Shape(const Libraries& libraries, const QVGFace& face, const char16_t* text, uint32_t count,
           Shaped& r_shaped);

}  // namespace

// Defined outside the unnamed namespace because the header declares this type globally. One file
// is opened twice over, by FreeType for tables and drawing and by HarfBuzz for shaping, so the
// shaper does not depend on who owns the FreeType face.
struct QVGFace {
    FT_Face freetype;   // ours until the raster face takes it over
    hb_font_t* shaper;  // at the design units: advances are exact, scaled afterwards
    cairo_font_face_t* raster;
    int32_t units_per_em;
    double pixels_per_em;
    double scale;  // pixels a font unit
};

namespace {

bool Shape(const Libraries& libraries, const QVGFace& face, const char16_t* text, uint32_t count,
           Shaped& r_shaped) {
    hb_buffer_t* buffer = libraries.buffer;
    // Resetting also forgets the last text's direction, script and language. The guess below fills
    // in only properties that are unset, so without it a Latin text after an Arabic one would be
    // shaped right to left.
    libraries.hb_buffer_reset(buffer);
    // Added as UTF-16, each glyph's cluster is the index of the unit it came from; AdvanceOf
    // depends on this to add up part of a text.
    libraries.hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t*>(text), int(count), 0,
                                  int(count));
    libraries.hb_buffer_guess_segment_properties(buffer);
    libraries.hb_shape(face.shaper, buffer, nullptr, 0);
    if (!libraries.hb_buffer_allocation_successful(buffer)) return false;
    // Right-to-left scripts come out in visual order: the drawing's pen takes them as the text
    // runs, as the other platforms' layouts hand their runs over.
    if (HB_DIRECTION_IS_BACKWARD(libraries.hb_buffer_get_direction(buffer)))
        libraries.hb_buffer_reverse(buffer);
    unsigned int infos = 0, positions = 0;
    r_shaped.infos = libraries.hb_buffer_get_glyph_infos(buffer, &infos);
    r_shaped.positions = libraries.hb_buffer_get_glyph_positions(buffer, &positions);
    r_shaped.count = std::min(infos, positions);
    return true;
}

// The advances of the glyphs of the first units, in font units.
double AdvanceOf(const Shaped& shaped, uint32_t units) {
    double sum = 0;
    for (unsigned int i = 0; i < shaped.count; ++i)
        if (shaped.infos[i].cluster < units) sum += shaped.positions[i].x_advance;
    return sum;
}

// Cairo calls this when the last reference to its font face goes, which can be after
// QVGFaceDestroy, as cairo may hold on to a face it has drawn with.
void DoneFace(void* face) {
    if (sState == LoadState::kLoaded) sLibraries.FT_Done_Face(static_cast<FT_Face>(face));
}

// Cairo knows user data by the key's address, so the contents do not matter but there must be just
// this one object.
const cairo_user_data_key_t kFaceKey = {};

// The raster library's face, made on the first drawing so that measuring never loads it.
cairo_font_face_t* RasterFace(QVGFace& face) {
    // Once the raster face exists it is reused for every size, because the size is given with each
    // drawing.
    if (face.raster != nullptr || face.freetype == nullptr) return face.raster;
    cairo_font_face_t* raster =
        cairo_ft_font_face_create_for_ft_face(face.freetype, FT_LOAD_NO_HINTING);
    if (raster == nullptr) return nullptr;
    // Tying the FreeType face to the cairo face keeps it open as long as cairo can use it. If that
    // fails, also because cairo returned a face in an error state, ownership stays with QVGFace
    // and the next drawing tries again.
    if (cairo_font_face_set_user_data(raster, &kFaceKey, face.freetype, DoneFace) !=
        CAIRO_STATUS_SUCCESS) {
        cairo_font_face_destroy(raster);
        return nullptr;
    }
    face.raster = raster;
    // The null marks the handover: QVGFaceDestroy closes the FreeType face only while this pointer
    // is set, so it is not closed twice.
    face.freetype = nullptr;
    return raster;
}

const QVGFace* FaceOf(const QVGFont& font) {
    return static_cast<const QVGFace*>(font.handle);
}

}  // namespace

bool QVGFontLibrariesAvailable(void) {
    return Get() != nullptr;
}

// False while a test pretends a failure, even when the libraries are in the process; the clean-up
// code asks sState instead.
bool QVGFontLibrariesAreLoaded(void) {
    return sState == LoadState::kLoaded && sFailReason == nullptr;
}

void QVGFontLibrariesFailForTesting(const char* reason) {
    sFailReason = reason;
    // A new reason is reported again, once.
    sFailSaid = false;
}

bool QVGFaceCreate(const std::u16string& family, int32_t weight, bool italic, bool oblique,
                   QVGFace*& r_face, QVGFaceDesign& r_design) {
    const Libraries* libraries = Get();
    std::string name;
    if (libraries == nullptr || !ToUtf8(family.data(), family.size(), name)) return false;
    FcPattern* pattern = libraries->FcPatternCreate();
    if (pattern == nullptr) return false;
    bool asked = libraries->FcPatternAddString(pattern, FC_FAMILY,
                                               reinterpret_cast<const FcChar8*>(name.c_str()));
    // Without a weight the pattern leaves it to fontconfig's defaults. Fontconfig has a scale of
    // its own, hence the conversion: OpenType 700 becomes 200, its bold.
    if (weight > 0)
        asked = asked && libraries->FcPatternAddInteger(pattern, FC_WEIGHT,
                                                        libraries->FcWeightFromOpenType(weight));
    // Italic wins when both are asked for; with neither, the slant too is left to the defaults.
    if (italic || oblique)
        asked = asked && libraries->FcPatternAddInteger(
                             pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_OBLIQUE);
    FcPattern* match = nullptr;
    // Fontconfig requires this order before a match: the configuration's rules first, then the
    // defaults for whatever is still unset.
    if (asked && libraries->FcConfigSubstitute(libraries->config, pattern, FcMatchPattern)) {
        libraries->FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        match = libraries->FcFontMatch(libraries->config, pattern, &result);
    }
    libraries->FcPatternDestroy(pattern);
    if (match == nullptr) return false;
    FcChar8* file = nullptr;
    int index = 0;
    std::string path;
    bool found = libraries->FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch;
    if (found) {
        if (libraries->FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
        // The string belongs to the match, so it is copied before the match is destroyed. The
        // exception is caught here so that the match is destroyed in that case too.
        try {
            path = reinterpret_cast<const char*>(file);
        } catch (const std::bad_alloc&) {
            found = false;
        }
    }
    libraries->FcPatternDestroy(match);
    if (!found) return false;

    auto face = new (std::nothrow) QVGFace{};
    if (face == nullptr) return false;
    // Nothing of HarfBuzz or cairo exists yet, so on failure deleting the struct is enough.
    if (libraries->FT_New_Face(libraries->freetype, path.c_str(), index, &face->freetype) != 0) {
        delete face;
        return false;
    }
    hb_blob_t* blob = libraries->hb_blob_create_from_file(path.c_str());
    // Fontconfig's index may carry the number of a variable font's named instance in its upper 16
    // bits; the lower 16 are the face's place in the file.
    hb_face_t* shaping = libraries->hb_face_create(blob, unsigned(index) & 0xFFFF);
    // HarfBuzz objects are counted and each holds a reference to what it was made from, so the
    // blob and the face can be released at once and live on through the shaper.
    libraries->hb_blob_destroy(blob);
    face->shaper = libraries->hb_font_create(shaping);
    libraries->hb_face_destroy(shaping);
    FT_Face freetype = face->freetype;
    // Faces that do not scale can report 0, and QVGFaceSetPixelsPerEm divides by this.
    face->units_per_em = freetype->units_per_EM > 0 ? freetype->units_per_EM : 2048;
    // With the scale equal to the em, shaping gives positions in font units, and changing the size
    // later needs no change to the shaper.
    libraries->hb_font_set_scale(face->shaper, face->units_per_em, face->units_per_em);

    QVGFaceDesign design{face->units_per_em, 0, 0, 0, 0};
    auto* os2 = static_cast<TT_OS2*>(libraries->FT_Get_Sfnt_Table(freetype, FT_SFNT_OS2));
    auto* hhea = static_cast<TT_HoriHeader*>(libraries->FT_Get_Sfnt_Table(freetype, FT_SFNT_HHEA));
    // FreeType marks an OS/2 table the font does not have with version 0xFFFF.
    if (os2 != nullptr && os2->version != 0xFFFF) {
        design.ascent = os2->usWinAscent;
        design.descent = os2->usWinDescent;
        design.average_width = os2->xAvgCharWidth;
    }
    if (hhea != nullptr) {
        // Only when OS/2 gave no height. The hhea descender is normally negative, so -500 becomes
        // a descent of 500.
        if (design.ascent + design.descent <= 0) {
            design.ascent = hhea->Ascender;
            design.descent = -hhea->Descender;
        }
        design.line_gap = hhea->Line_Gap;
    }
    // A face without either table spans its em.
    if (design.ascent + design.descent <= 0) {
        design.ascent = face->units_per_em;
        design.descent = 0;
    }
    // Unscaled means a size equal to the em, so the scale starts at 1 and measurements come out in
    // font units.
    QVGFaceSetPixelsPerEm(face, face->units_per_em);
    r_face = face;
    r_design = design;
    return true;
}

void QVGFaceSetPixelsPerEm(QVGFace* face, double pixels_per_em) {
    if (face == nullptr) return;
    face->pixels_per_em = pixels_per_em;
    // At 16 pixels per em a face of 2048 units has the scale 0.0078125, and an advance of 1024
    // units measures 8 pixels.
    face->scale = pixels_per_em / face->units_per_em;
}

void QVGFaceDestroy(QVGFace* face) {
    if (face == nullptr) return;
    // The libraries stay loaded for the process once they were, whatever a test pretends.
    if (sState == LoadState::kLoaded) {
        sLibraries.hb_font_destroy(face->shaper);
        if (face->freetype != nullptr) sLibraries.FT_Done_Face(face->freetype);
    }
    // Drops this reference; the FreeType face the raster face took over is closed by DoneFace when
    // cairo lets go of the last one.
    if (face->raster != nullptr) cairo_font_face_destroy(face->raster);
    delete face;
}

// Matches by family alone, in the same steps as QVGFaceCreate, but opens no file. The name is
// converted before the match that owns it is destroyed.
bool QVGFaceMatchFamily(const std::u16string& family, std::u16string& r_match) {
    const Libraries* libraries = Get();
    std::string name;
    if (libraries == nullptr || !ToUtf8(family.data(), family.size(), name)) return false;
    FcPattern* pattern = libraries->FcPatternCreate();
    if (pattern == nullptr) return false;
    FcPattern* match = nullptr;
    if (libraries->FcPatternAddString(pattern, FC_FAMILY,
                                      reinterpret_cast<const FcChar8*>(name.c_str())) &&
        libraries->FcConfigSubstitute(libraries->config, pattern, FcMatchPattern)) {
        libraries->FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        match = libraries->FcFontMatch(libraries->config, pattern, &result);
    }
    libraries->FcPatternDestroy(pattern);
    if (match == nullptr) return false;
    FcChar8* matched = nullptr;
    bool found = libraries->FcPatternGetString(match, FC_FAMILY, 0, &matched) == FcResultMatch &&
                 ToUtf16(reinterpret_cast<const char*>(matched), r_match);
    libraries->FcPatternDestroy(match);
    return found;
}

extern "C" {

// Nothing is loaded until the first font request.
void QVGPlatformTextInitialize(void) {}

// Only the private files go; the libraries, the configuration and the buffer stay, so faces still
// open keep working and a later start needs no new load.
void QVGPlatformTextFinalize(void) {
    QVGFontForgetFontFiles();
    if (sState == LoadState::kLoaded) {
        sLibraries.FcConfigAppFontClear(sLibraries.config);
        sAppFiles->clear();
    }
}

bool QVGFontRebuildCollection(QVProperListRef files) {
    uint32_t count = files != nullptr ? QVProperListGetLength(files) : 0;
    // No private files need no libraries.
    if (count == 0 && sState != LoadState::kLoaded) return true;
    const Libraries* libraries = Get();
    if (libraries == nullptr) return false;
    // All paths are converted before the configuration is touched, so running out of memory here
    // changes nothing.
    std::vector<std::string> paths;
    try {
        paths.reserve(count);
        for (uint32_t i = 0; i < count; ++i) {
            std::string path;
            if (!PathBytes(static_cast<QVStringRef>(QVProperListFetchElementAtIndex(files, i)),
                           path))
                return false;
            paths.push_back(std::move(path));
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (LoadAppFiles(*libraries, paths)) {
        // The list is remembered only after every file was accepted, which keeps sAppFiles a list
        // that can be loaded again.
        sAppFiles->swap(paths);
        return true;
    }
    // A file that is no font: the files loaded before stay.
    (void)LoadAppFiles(*libraries, *sAppFiles);
    return false;
}

bool QVGFontListFamilies(QVProperListRef& r_families) {
    std::vector<std::u16string> families;
    const Libraries* libraries = Get();
    if (libraries != nullptr) {
        if (!AppendFamilies(*libraries, FcSetSystem, families)) return false;
        // The system's sorted by their code units, then the private files' in their order.
        std::sort(families.begin(), families.end());
        if (!AppendFamilies(*libraries, FcSetApplication, families)) return false;
    }
    // Without the libraries the result is an empty list and true. The caller's reference is set
    // only at the end, so a failure leaves it as it was.
    QVProperListRef list = nullptr;
    if (!QVProperListCreateMutable(list)) return false;
    for (const std::u16string& family : families) {
        QVStringRef string = nullptr;
        bool made = QVStringCreateWithChars(family.data(), family.size(), string) &&
                    QVProperListPushElementOntoBack(list, string);
        if (string != nullptr) QVValueRelease(string);
        if (!made) {
            QVValueRelease(list);
            return false;
        }
    }
    r_families = list;
    return true;
}

float QVGMeasureTextUncached(const char16_t* text, uint32_t length, const QVGFont& font) {
    const QVGFace* face = FaceOf(font);
    const Libraries* libraries = face != nullptr ? Get() : nullptr;
    Shaped shaped;
    // The length is in bytes and is halved into UTF-16 units: 10 bytes are 5 units, and a single
    // byte counts as no text.
    if (libraries == nullptr || text == nullptr || length / 2 == 0 ||
        !Shape(*libraries, *face, text, length / 2, shaped))
        return 0;
    return float(AdvanceOf(shaped, length / 2) * face->scale);
}

bool QVGMeasureTextBounds(const char16_t* text, uint32_t length, const QVGFont& font,
                          QVGRectangle& r_bounds) {
    const QVGFace* face = FaceOf(font);
    const Libraries* libraries = face != nullptr ? Get() : nullptr;
    if (libraries == nullptr || text == nullptr || length / 2 == 0) return false;
    // Trailing white space is left out of the bounds. If nothing remains, shaping is skipped, the
    // loop has no glyphs and the result is an empty rectangle with true.
    uint32_t count = TrimmedCount(text, length / 2);
    Shaped shaped;
    if (count > 0 && !Shape(*libraries, *face, text, count, shaped)) return false;
    bool inked = false;
    double left = 0, right = 0, top = 0, bottom = 0, pen = 0;
    for (unsigned int i = 0; i < shaped.count; ++i) {
        hb_glyph_extents_t extents{};
        const hb_glyph_position_t& position = shaped.positions[i];
        // After shaping, the field named codepoint holds the glyph's index in the font, no longer
        // a character. Glyphs without ink, such as spaces, only move the pen.
        if (libraries->hb_font_get_glyph_extents(face->shaper, shaped.infos[i].codepoint,
                                                 &extents) &&
            extents.width != 0 && extents.height != 0) {
            // Font units grow upwards; the rectangle's y downwards.
            double x0 = pen + position.x_offset + extents.x_bearing;
            double x1 = x0 + extents.width;
            // The y origin is the baseline, and HarfBuzz gives heights as negative going down: a
            // bearing of 700 and a height of -700 give y0 = -700 and y1 = 0, a box standing on the
            // baseline.
            double y0 = -(position.y_offset + extents.y_bearing);
            double y1 = y0 - extents.height;
            // The first inked glyph sets the box instead of widening it; starting from the zeros
            // would always pull the origin into the bounds.
            if (!inked) {
                left = std::min(x0, x1), right = std::max(x0, x1);
                top = std::min(y0, y1), bottom = std::max(y0, y1);
            } else {
                left = std::min({left, x0, x1}), right = std::max({right, x0, x1});
                top = std::min({top, y0, y1}), bottom = std::max({bottom, y0, y1});
            }
            inked = true;
        }
        pen += position.x_advance;
    }
    double scale = face->scale;
    r_bounds = inked ? QVGRectangle{float(left * scale), float(top * scale),
                                    float((right - left) * scale), float((bottom - top) * scale)}
                     : QVGRectangle{0, 0, 0, 0};
    return true;
}

void QVGContextDrawPlatformText(QVGContextRef context, const char16_t* text, uint32_t length,
                                QVGPoint point, const QVGFont& font, bool right_to_left) {
    // The font is const to its users, but the first drawing stores the raster face in it, so the
    // const has to come off.
    auto* face = const_cast<QVGFace*>(FaceOf(font));
    const Libraries* libraries = face != nullptr ? Get() : nullptr;
    uint32_t count = length / 2;
    Shaped shaped;
    if (libraries == nullptr || !QVGContextIsValid(context) || text == nullptr || count == 0 ||
        !Shape(*libraries, *face, text, count, shaped) || shaped.count == 0)
        return;
    cairo_font_face_t* raster = RasterFace(*face);
    if (raster == nullptr) return;
    std::vector<cairo_glyph_t> glyphs;
    try {
        glyphs.resize(shaped.count);
    } catch (const std::bad_alloc&) {
        return;
    }
    double scale = face->scale;
    double factor = right_to_left ? -1 : 1;
    // Right to left the pen starts at the width without the trailing white space.
    double pen = right_to_left ? AdvanceOf(shaped, TrimmedCount(text, count)) * scale : 0;
    for (unsigned int i = 0; i < shaped.count; ++i) {
        const hb_glyph_position_t& position = shaped.positions[i];
        double advance = position.x_advance * scale;
        // Cairo places a glyph by its left edge, so right to left the pen steps back before
        // placing and left to right it steps on afterwards. Advances of 10 and 10 and a trailing
        // space of 5 start the pen at 20 and place the glyphs at 10, 0 and -5: the space hangs out
        // to the left.
        if (right_to_left) pen -= advance;
        glyphs[i] = cairo_glyph_t{shaped.infos[i].codepoint,
                                  point.x + pen + factor * position.x_offset * scale,
                                  point.y - position.y_offset * scale};
        if (!right_to_left) pen += advance;
    }
    // The positions are already in pixels; the size applies to the glyphs' shapes alone and must
    // be the one the scale was made from, or spacing and shapes would disagree.
    QVGContextFillGlyphs(context, raster, face->pixels_per_em, glyphs.data(), int(glyphs.size()));
}

}  // extern "C"
