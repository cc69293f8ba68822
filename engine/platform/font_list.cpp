/*
 * Answers font requests from a circular doubly linked list and makes a native font the first time
 * a request is seen. A lookup compares the request with each entry and, when none fits, resolves
 * the name to a face and has qv_fonts create the font inside a new entry. The pointers handed out
 * point into the entries, so they last only until the entry goes, when the list is cleared or the
 * printer fonts are removed. The rules for cell height, weight, substitution, metrics and
 * character sets do not touch the list.
 */
#include "engine/platform/font_list.h"

#include <new>

#include "engine/platform/fonts_native.h"
#include "engine/platform/system.h"
#include "engine/platform/system_text.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "graphics/font.h"

namespace {

struct Substitution {
    const char16_t* requested;
    const char16_t* used;
};

// Faces of other systems and the faces that stand in for them here.
const Substitution kSubstitutions[] = {
    {u"Charter", u"Courier New"},
    {u"Chicago", u"MS Sans Serif"},
    {u"Charcoal", u"MS Sans Serif"},
    {u"Clean", u"Courier New"},
    {u"Courier", u"Courier New"},
    {u"fixed", u"MS Sans Serif"},
    {u"Geneva", u"MS Sans Serif"},
    {u"Helvetica", u"Arial"},
    {u"Lucida", u"Lucida Console"},
    {u"LucidaBright", u"Lucida Console"},
    {u"LucidaTypewriter", u"Lucida Console"},
    {u"New Century Schoolbook", u"Times New Roman"},
    {u"terminal", u"Courier New"},
    {u"Times", u"Times New Roman"},
};

struct SystemFontName {
    const char* name;
    QVSystemFontKind kind;
};

const SystemFontName kSystemFontNames[] = {
    {"(Styled Text)", QVSystemFontKind::kMessage}, {"(Text)", QVSystemFontKind::kMessage},
    {"(Message)", QVSystemFontKind::kMessage},     {"(System)", QVSystemFontKind::kMessage},
    {"(Menu)", QVSystemFontKind::kMenu},           {"(Tooltip)", QVSystemFontKind::kStatus},
};

// Both texts have to end together, so "Times New Roman" does not match the row for "Times".
bool EqualCaseless(const std::u16string& left, const char16_t* right) {
    size_t i = 0;
    for (; i < left.size() && right[i] != 0; ++i)
        if (qv_system::Lower(left[i]) != qv_system::Lower(right[i])) return false;
    return i == left.size() && right[i] == 0;
}

// A multiply-divide of positive values rounded half up.
int32_t MultiplyDivide(int32_t value, int32_t by, int32_t over) {
    // The product is formed in 64 bits so that it cannot overflow before the division; adding half
    // the divisor does the rounding.
    return int32_t((int64_t(value) * by + over / 2) / over);
}

// A size of 0 is a wildcard that drops the style from the comparison too, while the name and the
// printer flag still have to agree.
bool Matches(const QVFontListEntry& entry, QVNameRef name, uint16_t size, uint16_t style,
             bool printer) {
    return entry.printer == printer && QVNameIsEqualToCaseless(entry.name, name) &&
           (size == 0 || (entry.size == size && entry.style == style));
}

// The native font of a request, or a font without a handle.
void MakeFont(QVNameRef name, uint16_t size, uint16_t style, bool printer, QVPlatformFont& r_font) {
    // The serial, size and printer flag are set before any early return, so a request that gets no
    // native font still yields a usable record with a null handle. The caller keeps it in the
    // list, and the same request later finds it without another attempt.
    r_font = QVPlatformFont{};
    r_font.serial = QVGFontMakeSerial();
    r_font.size = size;
    r_font.printer = printer;
    if (!qv_fonts::Available()) return;
    QVStringRef string = QVNameGetString(name);
    std::u16string face;
    QVSystemFontKind kind = QVFontListSystemFontKind(string);
    bool made = qv_system::Guarded([&] {
        // A special name such as "(Menu)" takes its face from the system; any other name is cut at
        // its first comma.
        if (kind != QVSystemFontKind::kNone) {
            face = qv_fonts::SystemFontFace(kind);
            return true;
        }
        return QVFontListFaceOfName(string, face);
    });
    if (!made || face.size() >= kQVFontListFaceLimit) return;
    qv_fonts::CreateFont(face, size, style, printer, r_font);
}

// Takes the entry out of the ring without freeing it and returns the one after it, or null when
// the entry was alone. A lone entry is its own neighbour, so that case also sets the list's first
// entry to null.
QVFontListEntry* Unlink(QVFontList& list, QVFontListEntry* entry) {
    QVFontListEntry* next = entry->next == entry ? nullptr : entry->next;
    entry->previous->next = entry->next;
    entry->next->previous = entry->previous;
    if (list.first == entry) list.first = next;
    return next;
}

// The entry has to be unlinked first, since its neighbours' pointers are not touched here.
void Destroy(QVFontListEntry* entry) {
    if (entry->font.handle != nullptr) qv_fonts::DestroyFont(entry->font);
    QVValueRelease(entry->name);
    delete entry;
}

}  // namespace

extern "C" {

void QVFontListInit(QVFontList& r_list) {
    r_list.first = nullptr;
}

QVPlatformFont* QVFontListFind(QVFontList& list, QVNameRef name, uint16_t size, uint16_t style,
                               bool printer) {
    if (name == nullptr) return nullptr;
    if (QVFontListEntry* at = list.first) {
        do {
            if (Matches(*at, name, size, style, printer)) return &at->font;
            at = at->next;
        } while (at != list.first);
    }
    auto entry = new (std::nothrow) QVFontListEntry{};
    if (entry == nullptr) {
        QVErrorThrowOutOfMemory();
        return nullptr;
    }
    // The entry holds its own reference to the name, which is released in Destroy.
    entry->name = static_cast<QVNameRef>(QVValueRetain(name));
    entry->size = size;
    entry->style = style;
    entry->printer = printer;
    MakeFont(name, size, style, printer, entry->font);
    if (list.first == nullptr) {
        entry->next = entry->previous = entry;
        list.first = entry;
    } else {
        // The new entry goes in just before the first, which is the end of the ring, so searches
        // meet older entries first.
        entry->next = list.first;
        entry->previous = list.first->previous;
        entry->previous->next = entry;
        list.first->previous = entry;
    }
    return &entry->font;
}

bool QVFontListDescribe(const QVFontList& list, const QVPlatformFont* font, QVNameRef& r_name,
                        uint16_t& r_size, uint16_t& r_style, bool& r_printer) {
    if (QVFontListEntry* at = list.first) {
        do {
            // The font is recognised by its address inside the entry and is not read through, so
            // null or a pointer from another list simply gives false.
            if (&at->font == font) {
                r_name = at->name;
                r_size = at->size;
                r_style = at->style;
                r_printer = at->printer;
                return true;
            }
            at = at->next;
        } while (at != list.first);
    }
    return false;
}

void QVFontListRemovePrinterFonts(QVFontList& list) {
    QVFontListEntry* at = list.first;
    if (at == nullptr) return;
    // One pass round the ring from the first entry, which may itself go.
    size_t count = 1;
    for (QVFontListEntry* walk = at->next; walk != at; walk = walk->next)
        ++count;
    // The entries are counted beforehand because the first one may be removed during the pass and
    // then could not mark its end.
    for (; count > 0 && at != nullptr; --count) {
        QVFontListEntry* next = at->next;
        if (at->printer) {
            // This replaces the next read above, which for a lone entry is the very entry about to
            // be freed; the null returned instead ends the loop.
            next = Unlink(list, at);
            Destroy(at);
        }
        at = next;
    }
}

void QVFontListClear(QVFontList& list) {
    while (list.first != nullptr) {
        QVFontListEntry* entry = list.first;
        Unlink(list, entry);
        Destroy(entry);
    }
}

// Rounding at each step matters: 12 points become 10.5, rounded to 11, then 14.67, rounded to 15,
// where a single rounding at the end would give 14.
int32_t QVFontListCellHeight(uint16_t size) {
    return MultiplyDivide(MultiplyDivide(size, 7, 8), 96, 72);
}

int32_t QVFontListWeight(uint32_t nibble) {
    return nibble >= 1 && nibble <= 9 ? int32_t(nibble) * 100 : 0;
}

QVSystemFontKind QVFontListSystemFontKind(QVStringRef name) {
    if (name == nullptr) return QVSystemFontKind::kNone;
    for (const SystemFontName& row : kSystemFontNames)
        if (QVStringIsEqualToCString(name, row.name, kQVStringCompareCaseless)) return row.kind;
    return QVSystemFontKind::kNone;
}

}  // extern "C"

bool QVFontListFaceOfName(QVStringRef name, std::u16string& r_face) {
    std::u16string units;
    if (!qv_system::Units(name, units)) return false;
    // "Arial,Bold" gives "Arial"; without a comma find returns npos and the whole name is kept.
    r_face = units.substr(0, units.find(u','));
    return true;
}

std::u16string QVFontListSubstituteFace(const std::u16string& face, bool printer) {
    // The table is consulted before the printer flag, so "Geneva" becomes "MS Sans Serif" for a
    // printer too, and only a face not listed falls back to "Arial" there.
    for (const Substitution& row : kSubstitutions)
        if (EqualCaseless(face, row.requested)) return row.used;
    return printer ? std::u16string(u"Arial") : face;
}

void QVFontListSetMetrics(QVPlatformFont& x_font, int32_t ascent, int32_t descent,
                          int32_t internal_leading, int32_t external_leading,
                          int32_t average_width) {
    // The odd pixel goes to the ascent: an internal leading of 3 adds 2 here and 1 to the descent,
    // so the two shares still add up to the whole.
    x_font.ascent = float(ascent + (internal_leading + 1) / 2);
    x_font.descent = float(descent + internal_leading / 2);
    x_font.leading = float(external_leading);
    x_font.average_width = float(average_width);
}

// The results are the codes that QVFontCharsetName turns into words, so the two tables have to
// stay in step: 128 gives 2, which is "japanese" there.
uint8_t QVFontListEngineCharset(uint32_t native_charset) {
    switch (native_charset) {
        case 128:  // Shift-JIS
            return 2;
        case 136:  // Big5
            return 3;
        case 129:  // Hangul
            return 4;
        case 178:  // the Arabic sets
        case 179:
        case 180:
            return 5;
        case 177:  // the Hebrew sets
        case 176:
            return 6;
        case 204:  // Russian
            return 7;
        case 161:  // Greek
            return 12;
        case 134:  // GB 2312
            return 13;
        case 222:  // Thai
            return 14;
        default:  // ANSI, the default set and the rest
            return 0;
    }
}
