// The native fonts the engine's text layer measures and draws with: one per distinct request of
// a name, size, text style and target (screen or printer), kept in a list the dispatcher holds,
// with the rules that turn a request into a native font.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/value.h"

// A native font with its metrics in pixels at 96 dots per inch.
struct QVPlatformFont {
    void* handle;  // the native font, none without a user interface or for an unusable face
    // The font's identity, never reused while the process runs: a freed font's handle may come
    // back for another font.
    uint64_t serial;
    uint16_t size;  // points, as requested
    bool printer;
    float ascent;
    float descent;
    float leading;
    float average_width;
};

// A node of the list's ring.
struct QVFontListEntry {
    QVFontListEntry* next;
    QVFontListEntry* previous;
    QVNameRef name;
    uint16_t size;
    uint16_t
        style;  // the text style word: weight in the low four bits, italic 0x100, oblique 0x200
    bool printer;
    QVPlatformFont font;
};

struct QVFontList {
    QVFontListEntry* first = nullptr;
};

// The engine's special font names that stand for one of the system's fonts.
enum class QVSystemFontKind : uint8_t { kNone, kMessage, kMenu, kStatus };

extern "C" {

void QVFontListInit(QVFontList& r_list);
// The font of the first entry with the name (caseless) and printer flag and, unless the size is
// 0, the same size and style; otherwise a new entry's font. None only when memory runs out.
QVPlatformFont* QVFontListFind(QVFontList& list, QVNameRef name, uint16_t size, uint16_t style,
                               bool printer);
// The request a font of the list was made for; false when the font is not in the list. The name
// is lent.
[[nodiscard]] bool QVFontListDescribe(const QVFontList& list, const QVPlatformFont* font,
                                      QVNameRef& r_name, uint16_t& r_size, uint16_t& r_style,
                                      bool& r_printer);
void QVFontListRemovePrinterFonts(QVFontList& list);
void QVFontListClear(QVFontList& list);

// The rules of a request, the same on every system.
// The cell height in pixels of a size in points: × 7 / 8, then × 96 / 72, each step rounded.
int32_t QVFontListCellHeight(uint16_t size);
// The native weight of a weight nibble: 0 (the system's default), 100 ... 900, 0 above 9.
int32_t QVFontListWeight(uint32_t nibble);
// Which system font a special name ("(Text)", "(Menu)", ...) stands for, compared caselessly.
QVSystemFontKind QVFontListSystemFontKind(QVStringRef name);

}  // extern "C"

// The face a name asks for: the part before its first comma.
[[nodiscard]] bool QVFontListFaceOfName(QVStringRef name, std::u16string& r_face);
// A face usable in a native request has fewer than 32 UTF-16 units.
constexpr size_t kQVFontListFaceLimit = 32;
// The face used when the system chose another: the substitution table's, else "Arial" for a
// printer font and the face itself for the screen.
std::u16string QVFontListSubstituteFace(const std::u16string& face, bool printer);
// The metrics of the native text metrics: the internal leading shared out between ascent and
// descent (halves rounded toward zero).
void QVFontListSetMetrics(QVPlatformFont& x_font, int32_t ascent, int32_t descent,
                          int32_t internal_leading, int32_t external_leading,
                          int32_t average_width);
// The engine's character-set number of a native character set (0 for those it has no number for).
uint8_t QVFontListEngineCharset(uint32_t native_charset);
