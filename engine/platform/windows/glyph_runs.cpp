// Printed text laid out over Uniscribe: items from ScriptItemize, the fonts Uniscribe's own
// fallback picks read back from an enhanced metafile, the registry's font links probed cluster
// by cluster, and every font made at 256 units per em so that shaping works in one unit system.
#include <usp10.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "engine/platform/glyph_runs.h"

namespace {

// Advances and offsets from Uniscribe are in 1/256 of the em at this size; LayOutText scales them
// to the requested size at the end.
constexpr int kUnitsPerEm = 256;
constexpr char kSystemLinks[] =
    "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\FontLink\\SystemLink";

// One value of the registry key: a face and its linked faces, in the order in which they are
// probed. The gLinks list owns the entries and LayoutFont points into them, so fonts must be freed
// first.
struct FontLinkEntry {
    FontLinkEntry* next = nullptr;
    std::string face;
    std::vector<std::string> links;
};

struct LayoutFont {
    LayoutFont* next = nullptr;
    const FontLinkEntry* links = nullptr;
    // The key of the cache, compared byte by byte in CacheFont.
    LOGFONTA logical{};
    HFONT font = nullptr;
    SCRIPT_CACHE cache = nullptr;
    // Stays 0, the glyph index that fonts reserve for missing characters; Accepts compares with
    // it.
    WORD missing_glyph = 0;
    // The linked fonts in the entry's order, each found when first probed.
    std::vector<LayoutFont*> linked;
    // Tells a link not probed yet from one whose font could not be made, as both have a null in
    // linked.
    std::vector<bool> linked_tried;
};

// Process-wide, main thread only: from the first document's links or the first layout's fonts
// until the printing device ends.
FontLinkEntry* gLinks = nullptr;
// Owns every LayoutFont, linked ones included, so the pointers in linked are plain references and
// are not freed through it.
LayoutFont* gFonts = nullptr;

void FreeFonts() {
    while (gFonts != nullptr) {
        LayoutFont* font = gFonts;
        gFonts = font->next;
        if (font->cache != nullptr) ScriptFreeCache(&font->cache);
        if (font->font != nullptr) DeleteObject(font->font);
        delete font;
    }
}

void FreeLinks() {
    while (gLinks != nullptr) {
        FontLinkEntry* entry = gLinks;
        gLinks = entry->next;
        delete entry;
    }
}

// Without the key, or when it cannot be queried, the list stays empty and text is laid out without
// links.
void ReadLinks() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSystemLinks, 0, KEY_READ, &key) != ERROR_SUCCESS) return;
    DWORD values = 0, longest_name = 0, longest_data = 0;
    if (RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values,
                         &longest_name, &longest_data, nullptr, nullptr) == ERROR_SUCCESS) {
        // The reported length leaves out the terminator, which RegEnumValueA needs room for.
        std::vector<char> name(size_t(longest_name) + 1);
        // Two more zero bytes, so that a value stored without its terminators still ends.
        std::vector<char> data(size_t(longest_data) + 2);
        for (DWORD i = 0; i < values; ++i) {
            // Set anew for each value, because RegEnumValueA overwrites the sizes with what it
            // stored.
            DWORD name_size = DWORD(name.size()), data_size = DWORD(longest_data), type = 0;
            if (RegEnumValueA(key, i, name.data(), &name_size, nullptr, &type,
                              reinterpret_cast<BYTE*>(data.data()), &data_size) != ERROR_SUCCESS)
                continue;
            if (name_size == 0 || type != REG_MULTI_SZ) continue;
            // data_size is at most longest_data, so both writes stay within the two spare bytes.
            data[data_size] = data[size_t(data_size) + 1] = 0;
            auto entry = std::make_unique<FontLinkEntry>();
            entry->face.assign(name.data(), name_size);
            // "FILE,FACE[,SCALES]": the face is the second part.
            for (size_t at = 0; at < data_size;) {
                // For "a.ttc,Some Face,128,96" the commas are at 5 and 15, so 9 characters from
                // position 6 are taken: "Some Face". A part without a comma names no face and is
                // skipped.
                std::string part(data.data() + at);
                at += part.size() + 1;
                size_t comma = part.find(',');
                if (part.empty() || comma == std::string::npos) continue;
                size_t end = part.find(',', comma + 1);
                entry->links.push_back(part.substr(
                    comma + 1, end == std::string::npos ? std::string::npos : end - comma - 1));
            }
            entry->next = gLinks;
            gLinks = entry.release();
        }
    }
    RegCloseKey(key);
}

// The cache entry of a font's LOGFONTA at 256 units, made when absent.
LayoutFont* CacheFont(const LOGFONTA& requested) {
    LOGFONTA logical = requested;
    // A negative height asks for the em height; a positive one would mean the cell height, and the
    // units would differ from font to font.
    logical.lfHeight = -kUnitsPerEm;
    // The comparison covers the bytes behind the face's terminator too. Leftovers there would only
    // miss the cache and make a second entry for the same font.
    for (LayoutFont* font = gFonts; font != nullptr; font = font->next)
        if (std::memcmp(&font->logical, &logical, sizeof logical) == 0) return font;
    HFONT made = CreateFontIndirectA(&logical);
    if (made == nullptr) return nullptr;
    auto font = new (std::nothrow) LayoutFont;
    if (font == nullptr) {
        DeleteObject(made);
        return nullptr;
    }
    font->logical = logical;
    font->font = made;
    // Links are looked up once, when the font is made, so fonts made before the links are loaded
    // would never get them.
    for (const FontLinkEntry* entry = gLinks; entry != nullptr; entry = entry->next)
        if (lstrcmpiA(entry->face.c_str(), logical.lfFaceName) == 0) {
            font->links = entry;
            font->linked.assign(entry->links.size(), nullptr);
            font->linked_tried.assign(entry->links.size(), false);
            break;
        }
    font->next = gFonts;
    gFonts = font;
    return font;
}

// Copies the description and leaves the given font to its owner; the cache makes a font of its own
// at 256 units.
LayoutFont* CacheFontOf(HGDIOBJ font) {
    LOGFONTA logical{};
    if (font == nullptr || GetObjectA(font, sizeof logical, &logical) == 0) return nullptr;
    return CacheFont(logical);
}

LayoutFont* CacheFontOf(const LOGFONTW& logical) {
    // A trip through a temporary GDI font turns the wide description into the ANSI one the cache
    // is keyed by. If it cannot be made, the null passes through and the result is null.
    HFONT temporary = CreateFontIndirectW(&logical);
    LayoutFont* font = CacheFontOf(temporary);
    if (temporary != nullptr) DeleteObject(temporary);
    return font;
}

// Needs a base with links and an index below their count. The result is remembered, even when it
// is null, so a link that cannot be made is tried once.
LayoutFont* LinkedFont(LayoutFont& base, size_t index) {
    if (base.linked_tried[index]) return base.linked[index];
    base.linked_tried[index] = true;
    LOGFONTA logical = base.logical;
    // The whole array is cleared, not just ended, so that CacheFont's byte comparison finds equal
    // faces equal.
    std::memset(logical.lfFaceName, 0, sizeof logical.lfFaceName);
    const std::string& face = base.links->links[index];
    std::memcpy(logical.lfFaceName, face.data(),
                std::min(face.size(), sizeof logical.lfFaceName - 1));
    HFONT temporary = CreateFontIndirectA(&logical);
    LayoutFont* font = CacheFontOf(temporary);
    if (temporary != nullptr) DeleteObject(temporary);
    base.linked[index] = font;
    return font;
}

// The font of a request that has no native font: its face and style.
LayoutFont* CacheFontOf(const QVPlatformGlyphFont& request) {
    // A native font wins; face, bold and italic are then ignored.
    if (request.handle != nullptr) return CacheFontOf(static_cast<HGDIOBJ>(request.handle));
    LOGFONTW logical{};
    logical.lfCharSet = DEFAULT_CHARSET;
    logical.lfWeight = request.bold ? FW_BOLD : FW_NORMAL;
    logical.lfItalic = request.italic ? 1 : 0;
    // Stops one short of the array, which is zeroed, so a long face is cut but still terminated.
    for (size_t i = 0; request.face != nullptr && request.face[i] != 0 && i + 1 < LF_FACESIZE; ++i)
        logical.lfFaceName[i] = wchar_t(request.face[i]);
    return CacheFontOf(logical);
}

// The result of one shaping call in logical order. Clusters has one element per character, the
// index of its glyph; the other vectors have one element per glyph.
struct Shaped {
    std::vector<WORD> glyphs;
    std::vector<WORD> clusters;
    std::vector<SCRIPT_VISATTR> attributes;
    std::vector<int> advances;
    std::vector<GOFFSET> offsets;
};

// A refusal happens only while probing and means that another font may be tried; a failure ends
// the whole layout.
enum class ShapeResult { kShaped, kRefused, kFailed };

// An internal run: one font, one bidi level; characters logical, glyphs visual.
struct Run {
    LayoutFont* font;
    BYTE level;
    std::u16string characters;
    // One element per character, an index into the run's glyphs as they stand in visual order.
    std::vector<uint16_t> clusters;
    std::vector<WORD> glyphs;
    std::vector<int> advances;
    std::vector<GOFFSET> offsets;
};

// Owns the context, so each early return releases it. The fonts in runs belong to the cache and
// outlive the layout.
struct Layout {
    HDC dc = nullptr;
    std::vector<Run> runs;
    ~Layout() {
        if (dc != nullptr) DeleteDC(dc);
    }
};

// Turns characters into glyphs with positions in one font. When probing, a font without the script
// is refused at once; otherwise shaping is repeated without a script, so that the text still gets
// glyphs.
ShapeResult Shape(Layout& layout, LayoutFont& font, const char16_t* characters, int count,
                  const SCRIPT_ANALYSIS& analysis, bool probing, Shaped& r_shaped) {
    SelectObject(layout.dc, font.font);
    SCRIPT_ANALYSIS shaping = analysis;
    // Keeps glyphs in logical order for right-to-left text too; Append does the reversing itself.
    shaping.fLogicalOrder = 1;
    // 10 characters start with room for 31 glyphs and gain 5 on each retry; the loop gives up when
    // 146, the first size above 144, is still too small.
    int capacity = count * 3 / 2 + 16;
    int glyph_count = 0;
    auto units = reinterpret_cast<const WCHAR*>(characters);
    r_shaped.clusters.resize(size_t(count));
    for (;;) {
        r_shaped.glyphs.resize(size_t(capacity));
        r_shaped.attributes.resize(size_t(capacity));
        HRESULT result = ScriptShape(layout.dc, &font.cache, units, count, capacity, &shaping,
                                     r_shaped.glyphs.data(), r_shaped.clusters.data(),
                                     r_shaped.attributes.data(), &glyph_count);
        if (result == E_OUTOFMEMORY) {
            // No text needs more glyphs than this; beyond it the memory really is short.
            if (capacity > count * 8 + 64) return ShapeResult::kFailed;
            capacity += std::max(count / 2, 1);
            continue;
        }
        if (result == USP_E_SCRIPT_NOT_IN_FONT) {
            if (probing) return ShapeResult::kRefused;
            // The second refusal ends the loop, which would otherwise repeat forever.
            if (shaping.eScript == SCRIPT_UNDEFINED) return ShapeResult::kFailed;
            shaping.eScript = SCRIPT_UNDEFINED;
            continue;
        }
        if (FAILED(result)) return ShapeResult::kFailed;
        break;
    }
    // The vectors were sized to the guessed capacity; from here on their size is the real glyph
    // count, which Accepts and Append rely on.
    r_shaped.glyphs.resize(size_t(glyph_count));
    r_shaped.attributes.resize(size_t(glyph_count));
    r_shaped.advances.resize(size_t(glyph_count));
    r_shaped.offsets.resize(size_t(glyph_count));
    ABC abc{};
    if (glyph_count > 0 &&
        FAILED(ScriptPlace(layout.dc, &font.cache, r_shaped.glyphs.data(), glyph_count,
                           r_shaped.attributes.data(), &shaping, r_shaped.advances.data(),
                           r_shaped.offsets.data(), &abc)))
        return ShapeResult::kFailed;
    return ShapeResult::kShaped;
}

// The probing rule for a font: some glyph, not all missing, the first not missing.
bool Accepts(const LayoutFont& font, const Shaped& shaped) {
    // With 0 as the missing glyph, glyphs 5, 0 are accepted and 0, 5 are refused.
    if (shaped.glyphs.empty() || shaped.glyphs.front() == font.missing_glyph) return false;
    return std::any_of(shaped.glyphs.begin(), shaped.glyphs.end(),
                       [&](WORD glyph) { return glyph != font.missing_glyph; });
}

// Adds a shaped piece to the last run if font and level match, or else starts a new run.
// Right-to-left pieces are reversed within shaped itself, so the caller cannot use it afterwards.
void Append(Layout& layout, LayoutFont& font, BYTE level, const char16_t* characters, int count,
            Shaped& shaped) {
    std::vector<Run>& runs = layout.runs;
    if (runs.empty() || runs.back().font != &font || runs.back().level != level)
        runs.push_back({&font, level, {}, {}, {}, {}, {}});
    Run& run = runs.back();
    auto glyph_count = uint16_t(shaped.glyphs.size());
    std::vector<uint16_t> clusters(shaped.clusters.begin(), shaped.clusters.end());
    // Odd bidi levels run right to left. With 3 new glyphs, clusters 0, 1, 2 become 2, 1, 0, and
    // clusters 1, 0 already in the run become 4, 3.
    if ((level & 1) != 0) {
        std::reverse(shaped.glyphs.begin(), shaped.glyphs.end());
        std::reverse(shaped.advances.begin(), shaped.advances.end());
        std::reverse(shaped.offsets.begin(), shaped.offsets.end());
        for (uint16_t& cluster : clusters)
            cluster = uint16_t(glyph_count - 1 - cluster);
        // A later right-to-left piece lies to the left of what the run holds: its glyphs go
        // first and the glyphs already held move on.
        for (uint16_t& cluster : run.clusters)
            cluster = uint16_t(cluster + glyph_count);
        run.glyphs.insert(run.glyphs.begin(), shaped.glyphs.begin(), shaped.glyphs.end());
        run.advances.insert(run.advances.begin(), shaped.advances.begin(), shaped.advances.end());
        run.offsets.insert(run.offsets.begin(), shaped.offsets.begin(), shaped.offsets.end());
    } else {
        // If the run holds 4 glyphs, new clusters 0, 1 become 4, 5.
        auto held = uint16_t(run.glyphs.size());
        for (uint16_t& cluster : clusters)
            cluster = uint16_t(cluster + held);
        run.glyphs.insert(run.glyphs.end(), shaped.glyphs.begin(), shaped.glyphs.end());
        run.advances.insert(run.advances.end(), shaped.advances.begin(), shaped.advances.end());
        run.offsets.insert(run.offsets.end(), shaped.offsets.begin(), shaped.offsets.end());
    }
    // Characters stay in logical order for both directions, so their clusters go at the end even
    // where the glyphs went to the front.
    run.clusters.insert(run.clusters.end(), clusters.begin(), clusters.end());
    run.characters.append(characters, size_t(count));
}

bool ShapeAndAppend(Layout& layout, LayoutFont& font, const char16_t* characters, int count,
                    const SCRIPT_ANALYSIS& analysis) {
    Shaped shaped;
    if (Shape(layout, font, characters, count, analysis, false, shaped) != ShapeResult::kShaped)
        return false;
    Append(layout, font, BYTE(analysis.s.uBidiLevel), characters, count, shaped);
    return true;
}

// Characters of one item in one font: with font links, each cluster takes the first of the
// font and its linked fonts that has its glyphs.
bool LayOut(Layout& layout, LayoutFont& font, const char16_t* characters, int count,
            const SCRIPT_ANALYSIS& analysis) {
    if (count <= 0) return true;
    // Without links there is nothing to choose from, and the text is shaped in one call.
    if (font.links == nullptr || font.links->links.empty())
        return ShapeAndAppend(layout, font, characters, count, analysis);
    std::vector<SCRIPT_LOGATTR> breaks(static_cast<size_t>(count));
    if (FAILED(ScriptBreak(reinterpret_cast<const WCHAR*>(characters), count, &analysis,
                           breaks.data())))
        return false;
    LayoutFont* piece_font = nullptr;
    int piece_start = 0;
    // Shapes everything from piece_start to end again as one piece. The probing below works on
    // single clusters, where joining and kerning between neighbours would be lost.
    auto flush = [&](int end) {
        if (end <= piece_start) return true;
        if (piece_font != nullptr)
            return ShapeAndAppend(layout, *piece_font, characters + piece_start, end - piece_start,
                                  analysis);
        // No font has the clusters: the base font's missing glyphs.
        SCRIPT_ANALYSIS undefined = analysis;
        undefined.eScript = SCRIPT_UNDEFINED;
        return ShapeAndAppend(layout, font, characters + piece_start, end - piece_start, undefined);
    };
    for (int start = 0; start < count;) {
        // A cluster reaches up to the next character stop, so a base letter and its combining
        // marks are probed together and get the same font.
        int end = start + 1;
        // A stop between the halves of a surrogate pair would split its character.
        while (end < count && (!breaks[size_t(end)].fCharStop ||
                               (characters[end] >= 0xDC00 && characters[end] < 0xE000 &&
                                characters[end - 1] >= 0xD800 && characters[end - 1] < 0xDC00)))
            ++end;
        LayoutFont* chosen = nullptr;
        // Candidate 0 is the font itself and candidate n its link n - 1; the first one accepted
        // ends the search.
        for (size_t candidate = 0; chosen == nullptr && candidate <= font.linked.size();
             ++candidate) {
            LayoutFont* probed = candidate == 0 ? &font : LinkedFont(font, candidate - 1);
            if (probed == nullptr) continue;
            Shaped shaped;
            ShapeResult result =
                Shape(layout, *probed, characters + start, end - start, analysis, true, shaped);
            if (result == ShapeResult::kFailed) return false;
            if (result == ShapeResult::kShaped && Accepts(*probed, shaped)) chosen = probed;
        }
        // A piece ends where the font changes. For clusters in fonts A, A, B, the first two are
        // flushed when B turns up and the last by the final call. At start 0 there is no piece to
        // end yet.
        if (start > 0 && chosen != piece_font) {
            if (!flush(start)) return false;
            piece_start = start;
        }
        piece_font = chosen;
        start = end;
    }
    return flush(count);
}

// What the metafile of one item tells: the fonts Uniscribe chose and the characters each drew.
struct Capture {
    struct Created {
        // The metafile's own index for the object, not a usable GDI handle.
        DWORD handle;
        LOGFONTW logical;
    };
    struct Piece {
        LayoutFont* font;
        std::u16string characters;
    };
    LayoutFont* current = nullptr;
    std::vector<Created> created;
    // The latest text record is held back until it is known that no other follows at the same
    // place.
    bool waiting = false;
    LONG waiting_x = 0;
    Piece waiting_piece;
    std::vector<Piece> pieces;
    // Some Uniscribe forms write glyph indices rather than characters, even when asked for
    // characters.
    bool glyph_indices = false;

    // Also needed once after the last record, or its characters would be lost.
    void Flush() {
        if (waiting) pieces.push_back(waiting_piece);
        waiting = false;
    }
};

int CALLBACK ReadRecord(HDC, HANDLETABLE*, const ENHMETARECORD* record, int, LPARAM data) {
    auto& capture = *reinterpret_cast<Capture*>(data);
    switch (record->iType) {
        case EMR_EXTCREATEFONTINDIRECTW: {
            auto font = reinterpret_cast<const EMREXTCREATEFONTINDIRECTW*>(record);
            capture.created.push_back({font->ihFont, font->elfw.elfLogFont});
            break;
        }
        case EMR_SELECTOBJECT: {
            DWORD handle = reinterpret_cast<const EMRSELECTOBJECT*>(record)->ihObject;
            // The high bit marks a stock object, which has no creation record: 0x8000000D is stock
            // object 13.
            if ((handle & 0x80000000u) != 0) {
                HGDIOBJ stock = GetStockObject(int(handle & 0x7FFFFFFFu));
                if (stock != nullptr && GetObjectType(stock) == OBJ_FONT)
                    if (LayoutFont* font = CacheFontOf(stock)) capture.current = font;
                break;
            }
            // An index that matches no recorded font belongs to a pen, brush or the like and
            // leaves the current font alone.
            for (const Capture::Created& created : capture.created)
                if (created.handle == handle) {
                    if (LayoutFont* font = CacheFontOf(created.logical)) capture.current = font;
                    break;
                }
            break;
        }
        case EMR_DELETEOBJECT: {
            DWORD handle = reinterpret_cast<const EMRDELETEOBJECT*>(record)->ihObject;
            auto& created = capture.created;
            // A metafile reuses freed indices, so an old entry would be found in place of a later
            // font with the same index.
            created.erase(std::remove_if(created.begin(), created.end(),
                                         [&](const Capture::Created& entry) {
                                             return entry.handle == handle;
                                         }),
                          created.end());
            break;
        }
        case EMR_EXTTEXTOUTW: {
            auto text = reinterpret_cast<const EMREXTTEXTOUTW*>(record);
            if ((text->emrtext.fOptions & ETO_GLYPH_INDEX) != 0) {
                capture.glyph_indices = true;
                break;
            }
            DWORD count = text->emrtext.nChars, offset = text->emrtext.offString;
            // The offset is tested first, so that the subtraction cannot wrap. In a record of 100
            // bytes with the text at 80, at most 10 characters fit.
            if (offset > record->nSize || count > (record->nSize - offset) / sizeof(WCHAR)) break;
            auto characters =
                reinterpret_cast<const char16_t*>(reinterpret_cast<const BYTE*>(record) + offset);
            LONG x = text->emrtext.ptlReference.x;
            if (capture.waiting && capture.waiting_x != x) capture.Flush();
            // A later record at the same place replaces the waiting characters.
            capture.waiting = true;
            capture.waiting_x = x;
            capture.waiting_piece = {capture.current, std::u16string(characters, count)};
            break;
        }
        default:
            break;
    }
    // A zero would stop the enumeration, and CaptureItem would take that for a failure.
    return 1;
}

// The fonts Uniscribe's fallback and linking pick for an item, drawn into a metafile as
// characters.
bool CaptureItem(Layout& layout, LayoutFont& base, const char16_t* characters, int count,
                 Capture& r_capture) {
    HDC metafile = CreateEnhMetaFileW(layout.dc, nullptr, nullptr, nullptr);
    if (metafile == nullptr) return false;
    SelectObject(metafile, base.font);
    r_capture.current = &base;
    SCRIPT_STRING_ANALYSIS analysis = nullptr;
    // SSA_METAFILE asks for characters in place of glyph indices; fallback and linking bring in
    // the other fonts.
    HRESULT result = ScriptStringAnalyse(metafile, characters, count, count * 3 / 2 + 16, -1,
                                         SSA_GLYPHS | SSA_FALLBACK | SSA_LINK | SSA_METAFILE, 0,
                                         nullptr, nullptr, nullptr, nullptr, nullptr, &analysis);
    if (SUCCEEDED(result)) {
        result = ScriptStringOut(analysis, 0, 0, 0, nullptr, 0, 0, FALSE);
        ScriptStringFree(&analysis);
    }
    // Closed even after a failed analysis, because this also ends the metafile's device context.
    HENHMETAFILE drawn = CloseEnhMetaFile(metafile);
    if (drawn == nullptr) return false;
    bool read =
        SUCCEEDED(result) && EnumEnhMetaFile(nullptr, drawn, ReadRecord, &r_capture, nullptr) != 0;
    DeleteEnhMetaFile(drawn);
    r_capture.Flush();
    return read;
}

// Splits the text into items, lets CaptureItem divide each among fonts and LayOut shape the
// pieces, then hands the runs to the sink from left to right. Any failure ends the layout.
bool LayOutText(const char16_t* text, uint32_t length, const QVPlatformGlyphFont& request,
                QVPlatformGlyphRunSink& sink) {
    Layout layout;
    layout.dc = CreateCompatibleDC(nullptr);
    if (layout.dc == nullptr) return false;
    LayoutFont* base = CacheFontOf(request);
    if (base == nullptr) return false;
    auto units = reinterpret_cast<const WCHAR*>(text);
    std::vector<SCRIPT_ITEM> items;
    int room = 32, item_count = 0;
    for (;;) {
        // ScriptItemize writes a closing item behind the last one, hence the extra element.
        items.resize(size_t(room) + 1);
        HRESULT result =
            ScriptItemize(units, int(length), room, nullptr, nullptr, items.data(), &item_count);
        // There are no more items than characters, so room beyond the length ends the retries: 40
        // characters try 32, then 64.
        if (result == E_OUTOFMEMORY && room <= int(length)) {
            room += 32;
            continue;
        }
        if (FAILED(result)) return false;
        break;
    }
    for (int i = 0; i < item_count; ++i) {
        // The closing item holds the text's length, so this also works for the last item.
        int start = items[size_t(i)].iCharPos, end = items[size_t(i) + 1].iCharPos;
        const SCRIPT_ANALYSIS& analysis = items[size_t(i)].a;
        Capture capture;
        if (!CaptureItem(layout, *base, text + start, end - start, capture)) return false;
        // Without characters in the metafile the item is laid out whole in the requested font.
        if (capture.glyph_indices || capture.pieces.empty())
            capture.pieces.assign(1, {base, std::u16string(text + start, size_t(end - start))});
        for (Capture::Piece& piece : capture.pieces) {
            LayoutFont* font = piece.font != nullptr ? piece.font : base;
            if (!LayOut(layout, *font, piece.characters.data(), int(piece.characters.size()),
                        analysis))
                return false;
        }
    }

    std::vector<Run>& runs = layout.runs;
    if (runs.empty()) return true;
    std::vector<BYTE> levels(runs.size());
    for (size_t i = 0; i < runs.size(); ++i)
        levels[i] = runs[i].level;
    std::vector<int> order(runs.size());
    // Fills order with the run to show at each visual position: levels 0, 1, 1, 0 give 0, 2, 1, 3.
    if (FAILED(ScriptLayout(int(runs.size()), levels.data(), order.data(), nullptr))) return false;

    double scale = request.size / kUnitsPerEm;
    // Runs on across all runs, so positions count from the start of the text. It is kept in whole
    // font units and scaled for each glyph, so rounding does not build up.
    int64_t pen = 0;
    std::vector<QVPlatformGlyph> glyphs;
    for (int index : order) {
        const Run& run = runs[size_t(index)];
        glyphs.resize(run.glyphs.size());
        for (size_t g = 0; g < run.glyphs.size(); ++g) {
            glyphs[g] = {run.glyphs[g], double(pen + run.offsets[g].du) * scale,
                         double(run.offsets[g].dv) * scale};
            pen += run.advances[g];
        }
        // Points into the run and into glyphs, which the next run overwrites, so a sink must copy
        // what it wants to keep.
        QVPlatformGlyphRun record{run.characters.data(),           run.clusters.data(),
                                  uint32_t(run.characters.size()), glyphs.data(),
                                  uint32_t(glyphs.size()),         run.font->font};
        if (!sink.TakeRun(record)) return false;
    }
    return true;
}

}  // namespace

void QVPlatformGlyphLinksLoad() {
    // Each document reads the links again; fonts made before hold the old entries.
    FreeFonts();
    FreeLinks();
    try {
        ReadLinks();
    } catch (const std::bad_alloc&) {
        // Drops a half-read list; layout then works without links.
        FreeLinks();
    }
}

// Also deletes the fonts whose handles were given to sinks, so it must wait until nothing uses
// them.
void QVPlatformGlyphLinksRelease() {
    FreeFonts();
    FreeLinks();
}

bool QVPlatformLayoutGlyphRuns(const char16_t* text, uint32_t length,
                               const QVPlatformGlyphFont& font, QVPlatformGlyphRunSink& sink) {
    // Empty text succeeds without calling the sink.
    if (text == nullptr || length == 0) return true;
    // At most 536870911 characters, so that the triple of a count still fits an int when buffers
    // are sized.
    if (length > uint32_t(INT32_MAX / 4)) return false;
    try {
        return LayOutText(text, length, font, sink);
    } catch (const std::bad_alloc&) {
        // The sink may have taken some runs before memory ran out; false does not mean that it
        // received none.
        return false;
    }
}
