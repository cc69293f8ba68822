/*
 * Keeps a linked list of shared font records and measures and draws UTF-16 text with them.
 * Creation searches the list before it asks the dispatcher for a native font; retain and release
 * count the holders, and the last release unlinks the record. Chunked work goes through one walk
 * that cuts the text and hands each piece to a small visitor, which sums widths, joins ink
 * rectangles, or draws and moves the pen. A record can lose or change its native font while
 * holders keep it, so the paths into the graphics library test CanMeasure first.
 */
#include "engine/objects/font.h"

#include <cmath>
#include <new>

#include "engine/objects/dispatcher.h"
#include "engine/objects/text_style.h"
#include "engine/platform/font_list.h"
#include "foundation/error.h"
#include "foundation/unicode.h"
#include "graphics/context.h"
#include "graphics/font.h"
#include "graphics/library.h"

namespace {

// The head of the record list. Being listed counts as no reference, so a record lives only as long
// as its holders.
QVFont* sFonts = nullptr;

// None means either that no dispatcher or font was there or that the look-up failed; QVFontCreate
// tells these apart by the pending error.
QVPlatformFont* LookUpPlatformFont(QVNameRef name, uint32_t flags, uint32_t size) {
    QVDispatcher* dispatcher = QVDispatcherGet();
    if (dispatcher == nullptr) return nullptr;
    return dispatcher->FindFont(name, uint16_t(size), QVFontFlagsToTextStyle(flags),
                                (flags & kQVFontFlagPrinter) != 0);
}

// Reads through platform_font without a test, so callers must have passed CanMeasure. The value is
// built anew for each call and thus follows a native font that was replaced.
QVGFont GraphicsFont(const QVFont* font) {
    const QVPlatformFont& platform = *font->platform_font;
    return QVGFont{platform.handle,  platform.serial,
                   platform.size,    uint16_t(font->fixed_advance),
                   platform.ascent,  platform.descent,
                   platform.leading, (font->style & kQVFontFlagPrinter) != 0};
}

bool CanMeasure(const QVFont* font) {
    return font != nullptr && font->platform_font != nullptr &&
           font->platform_font->handle != nullptr;
}

// The text's UTF-16 units, lent by the string or in a block the owner frees.
class Units {
public:
    // A null text leaves no units and a count of 0, so callers need to test only Get().
    explicit Units(QVStringRef text) {
        if (text != nullptr) units_ = QVStringGetCharPtr(text, owned_);
        count_ = units_ != nullptr ? QVStringGetLength(text) : 0;
    }
    // owned_ stays null unless the string had to hand out a block of its own. Copying is deleted
    // because two copies would free the same block.
    ~Units() { QVMemoryDeallocate(owned_); }
    Units(const Units&) = delete;
    Units& operator=(const Units&) = delete;
    const char16_t* Get() const { return units_; }
    uint32_t Count() const { return count_; }

private:
    const char16_t* units_ = nullptr;
    char16_t* owned_ = nullptr;
    uint32_t count_ = 0;
};

// The graphics library takes the length in bytes, hence two for each UTF-16 unit.
float MeasureUnits(const QVFont* font, const char16_t* units, uint32_t count,
                   const QVGAffineTransform& transform) {
    return QVGMeasureText(nullptr, units, count * 2, GraphicsFont(font), transform);
}

// The range clamped to a text of the count.
QVRange Clamp(QVRange range, uint32_t count) {
    // An offset past the end becomes an empty range at the end. Comparing the length with what is
    // left, instead of adding offset and length, keeps UINT32_MAX usable as "to the end": offset 3
    // with that length in a text of 10 gives {3, 7}, where the sum would wrap.
    uint32_t start = range.offset < count ? range.offset : count;
    uint32_t length = range.length < count - start ? range.length : count - start;
    return QVRange{start, length};
}

bool IsHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Where a chunk may begin: before a character that is no combining mark, so that a cut never
// parts a base character from its marks.
bool BeginsCluster(uint32_t codepoint) {
    // The two comparisons spare most text the table look-up: U+0300 is the first combining mark,
    // and characters beyond U+FFFF are taken as bases.
    return codepoint < 0x300 || codepoint > 0xFFFF || !QVUnicodeIsCombiningMark(codepoint);
}

// The length from which a chunk is cut at a cut point already seen. It is no upper limit: without
// a cut point the chunk grows on.
constexpr uint32_t kChunkLength = 64;

// The chunk visitors of the measuring and drawing operations.
class WidthVisitor final : public QVTextChunkVisitor {
public:
    WidthVisitor(const QVFont* font, const QVGAffineTransform& transform)
        : font_(font), transform_(transform) {}
    bool Visit(const char16_t* units, QVRange chunk) override {
        // The visitors get the whole text and a range within it, so the chunk's offset has to be
        // added here.
        width += MeasureUnits(font_, units + chunk.offset, chunk.length, transform_);
        return true;
    }
    float width = 0;

private:
    const QVFont* font_;
    const QVGAffineTransform& transform_;
};

class BoundsVisitor final : public QVTextChunkVisitor {
public:
    BoundsVisitor(const QVFont* font, const QVGAffineTransform& transform)
        : font_(font), transform_(transform) {}
    bool Visit(const char16_t* units, QVRange chunk) override {
        const char16_t* start = units + chunk.offset;
        QVGRectangle ink;
        if (QVGMeasureTextBounds(start, chunk.length * 2, GraphicsFont(font_), ink)) {
            ink.x += advance_;
            bounds = QVGRectangleUnion(bounds, ink);
        }
        // The advance grows even when the chunk gave no ink rectangle; otherwise the ink after it
        // would sit too far left.
        advance_ += MeasureUnits(font_, start, chunk.length, transform_);
        return true;
    }
    QVGRectangle bounds{0, 0, 0, 0};

private:
    const QVFont* font_;
    const QVGAffineTransform& transform_;
    float advance_ = 0;
};

// Draws each chunk and then moves the pen right by its width. Right to left, the walk starts with
// the last chunk, which therefore lands leftmost: with the last chunk 20 wide and the one before
// it 30, they are drawn at x and x + 20.
class DrawVisitor final : public QVTextChunkVisitor {
public:
    DrawVisitor(QVGContextRef context, float x, float y, const QVFont* font, bool right_to_left)
        : context_(context),
          font_(font),
          transform_(QVGContextGetDeviceTransform(context)),
          x_(x),
          y_(y),
          right_to_left_(right_to_left) {}
    bool Visit(const char16_t* units, QVRange chunk) override {
        const char16_t* start = units + chunk.offset;
        QVGContextDrawPlatformText(context_, start, chunk.length * 2, QVGPoint{x_, y_},
                                   GraphicsFont(font_), right_to_left_);
        x_ += MeasureUnits(font_, start, chunk.length, transform_);
        return true;
    }

private:
    QVGContextRef context_;
    const QVFont* font_;
    QVGAffineTransform transform_;
    float x_;
    float y_;
    bool right_to_left_;
};

// The advance of every character when a space, "i", "l", "m" and "w" all measure alike.
int32_t FixedAdvance(const QVFont* font) {
    // Runs while the record is being made, when fixed_advance is still 0, so the probes are
    // measured without a fixed advance. The platform font must be set before.
    if (!CanMeasure(font)) return 0;
    QVGAffineTransform identity = QVGAffineTransformMakeIdentity();
    const char16_t space = u' ';
    float width = MeasureUnits(font, &space, 1, identity);
    // Written as a negation so that a width that is not a number is turned away as well.
    if (!(width > 0)) return 0;
    for (char16_t probe : {u'i', u'l', u'm', u'w'})
        if (MeasureUnits(font, &probe, 1, identity) != width) return 0;
    // Rounds to the nearest whole number: 7.2 gives 7 and 7.5 gives 8.
    return int32_t(std::floor(width + 0.5f));
}

}  // namespace

extern "C" {

bool QVFontCreate(QVNameRef name, uint32_t flags, uint32_t size, QVFont*& r_font) {
    if (name == nullptr) return false;
    // Names are interned, so comparing pointers compares names. Each successful call gives the
    // caller one reference to release.
    for (QVFont* at = sFonts; at != nullptr; at = at->next)
        if (at->name == name && at->style == flags && at->size == size) {
            r_font = QVFontRetain(at);
            return true;
        }
    QVPlatformFont* platform = LookUpPlatformFont(name, flags, size);
    // A missing native font is a failure only with an error pending. Otherwise a record without
    // one is made, which measures as 0 and draws nothing.
    if (platform == nullptr && QVErrorIsPending()) return false;
    // This may return an existing record over the same native font, so the name, flags and size of
    // the result can differ from those asked for.
    return QVFontCreateWithPlatformFont(name, flags, size, platform, r_font);
}

bool QVFontCreateWithPlatformFont(QVNameRef name, uint32_t flags, uint32_t size,
                                  QVPlatformFont* platform_font, QVFont*& r_font) {
    // Records without a native font must not be matched here, or unrelated fonts would all share
    // the first such record.
    if (platform_font != nullptr)
        for (QVFont* at = sFonts; at != nullptr; at = at->next)
            if (at->platform_font == platform_font) {
                r_font = QVFontRetain(at);
                return true;
            }
    auto font = new (std::nothrow) QVFont{};
    if (font == nullptr) return QVErrorThrowOutOfMemory();
    font->references = 1;
    // The record holds its own reference to the name, given back in QVFontRelease.
    font->name = static_cast<QVNameRef>(QVValueRetain(name));
    font->style = flags;
    font->size = size;
    font->platform_font = platform_font;
    font->fixed_advance = FixedAdvance(font);
    font->next = sFonts;
    sFonts = font;
    r_font = font;
    return true;
}

QVFont* QVFontRetain(QVFont* font) {
    if (font != nullptr) font->references += 1;
    return font;
}

void QVFontRelease(QVFont* font) {
    if (font == nullptr || --font->references != 0) return;
    // Walks the links rather than the records, so that removing the head needs no case of its own.
    for (QVFont** at = &sFonts; *at != nullptr; at = &(*at)->next)
        if (*at == font) {
            *at = font->next;
            break;
        }
    QVValueRelease(font->name);
    delete font;
}

// The name is lent without a reference; a caller that outlives the record must retain it.
QVNameRef QVFontGetName(const QVFont* font) {
    return font != nullptr ? font->name : nullptr;
}

uint32_t QVFontGetStyle(const QVFont* font) {
    return font != nullptr ? font->style : 0;
}

uint32_t QVFontGetSize(const QVFont* font) {
    return font != nullptr ? font->size : 0;
}

QVPlatformFont* QVFontGetHandle(const QVFont* font) {
    return font != nullptr ? font->platform_font : nullptr;
}

// A record that asked for a printer but has no native font does not count as a printer font.
bool QVFontIsPrinterFont(const QVFont* font) {
    return font != nullptr && font->platform_font != nullptr &&
           (font->style & kQVFontFlagPrinter) != 0;
}

void* QVFontGetNativeHandle(const QVFont* font) {
    return font != nullptr && font->platform_font != nullptr ? font->platform_font->handle
                                                             : nullptr;
}

float QVFontGetAscent(const QVFont* font) {
    return font != nullptr && font->platform_font != nullptr ? font->platform_font->ascent : 0;
}

float QVFontGetDescent(const QVFont* font) {
    return font != nullptr && font->platform_font != nullptr ? font->platform_font->descent : 0;
}

float QVFontGetLeading(const QVFont* font) {
    return font != nullptr && font->platform_font != nullptr ? font->platform_font->leading : 0;
}

float QVFontGetXHeight(const QVFont* font) {
    return font != nullptr && font->platform_font != nullptr ? font->platform_font->average_width
                                                             : 0;
}

uint32_t QVFontNextTextChunk(const char16_t* units, uint32_t count) {
    if (count == 0) return 0;
    // The first character is taken without a look, so a chunk is never empty and a leading space
    // or slash does not end it. "The quick fox" splits into "The", " quick" and " fox".
    uint32_t at = count >= 2 && IsHighSurrogate(units[0]) ? 2 : 1;
    uint32_t cut = 0;
    bool slash = false;
    for (;;) {
        // Tested before the end of the text, so 64 plain letters split into 63 and 1, while 63
        // stay whole.
        if (at >= kChunkLength && cut != 0) return cut;
        if (at >= count) return count;
        uint32_t codepoint = units[at];
        uint32_t length = 1;
        if (IsHighSurrogate(units[at]) && at + 1 < count && IsLowSurrogate(units[at + 1])) {
            // Joins a surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            codepoint = 0x10000 + ((codepoint - 0xD800) << 10) + (units[at + 1] - 0xDC00);
            length = 2;
        }
        if (codepoint == u' ') return at;
        if (codepoint == u'/') {
            // After the first slash only further slashes move the cut, so a long path breaks
            // before a "/" and not inside a name.
            cut = at;
            slash = true;
        } else if (!slash && BeginsCluster(codepoint)) {
            cut = at;
        }
        at += length;
    }
}

uint32_t QVFontPreviousTextChunk(const char16_t* units, uint32_t count) {
    if (count == 0) return 0;
    // The chunk is the last `taken` units; a cut leaves the last `cut` units as the chunk.
    uint32_t taken = 0, cut = 0;
    bool slash = false;
    while (taken < count) {
        // Here the cut counts the character just read, so 100 plain letters give chunks of 64 and
        // 36, where the forward walk gives 63 and 37.
        if (taken >= kChunkLength && cut != 0) return cut;
        uint32_t end = count - taken;
        uint32_t codepoint = units[end - 1];
        uint32_t length = 1;
        if (IsLowSurrogate(units[end - 1]) && end >= 2 && IsHighSurrogate(units[end - 2])) {
            codepoint = 0x10000 + ((units[end - 2] - 0xD800u) << 10) + (codepoint - 0xDC00);
            length = 2;
        }
        // Counted before the tests, since a space, slash or base character belongs to the chunk it
        // begins. A combining mark sets no cut, and the walk goes on to its base.
        taken += length;
        // A space begins its chunk, as it does going forwards.
        if (codepoint == u' ') return taken;
        if (codepoint == u'/') {
            cut = taken;
            slash = true;
        } else if (!slash && BeginsCluster(codepoint)) {
            cut = taken;
        }
    }
    return count;
}

bool QVFontForEachTextChunk(QVStringRef text, QVRange range, bool right_to_left,
                            QVTextChunkVisitor& visitor) {
    // Lives until the walk ends; visitors must not keep the pointer they are given.
    Units units(text);
    if (units.Get() == nullptr) return true;
    range = Clamp(range, units.Count());
    const char16_t* all = units.Get();
    uint32_t start = range.offset, finish = range.offset + range.length;
    // Ends because a chunk of a non-empty rest has at least one unit. Each step shrinks the range
    // from one side, and the chunks passed on keep offsets into the whole text.
    while (start < finish) {
        if (right_to_left) {
            uint32_t length = QVFontPreviousTextChunk(all + start, finish - start);
            finish -= length;
            if (!visitor.Visit(all, QVRange{finish, length})) return false;
        } else {
            uint32_t length = QVFontNextTextChunk(all + start, finish - start);
            if (!visitor.Visit(all, QVRange{start, length})) return false;
            start += length;
        }
    }
    return true;
}

float QVFontMeasureTextFloat(const QVFont* font, QVStringRef text,
                             const QVGAffineTransform& transform) {
    return QVFontMeasureTextRange(font, text, QVRange{0, UINT32_MAX}, transform);
}

float QVFontMeasureTextRange(const QVFont* font, QVStringRef text, QVRange range,
                             const QVGAffineTransform& transform) {
    if (!CanMeasure(font) || QVStringIsEmpty(text) || range.length == 0) return 0;
    WidthVisitor visitor(font, transform);
    (void)QVFontForEachTextChunk(text, range, false, visitor);
    return visitor.width;
}

uint32_t QVFontMeasureText(const QVFont* font, QVStringRef text,
                           const QVGAffineTransform& transform) {
    float width = QVFontMeasureTextFloat(font, text, transform);
    // Only the sum is rounded: chunks of 10.6 and 10.6 give 21, not 20. The test also keeps a
    // negative width from being converted to unsigned, which is undefined.
    return width > 0 ? uint32_t(std::floor(width)) : 0;
}

uint32_t QVFontMeasureTextSubstring(const QVFont* font, QVStringRef text, QVRange range,
                                    const QVGAffineTransform& transform) {
    float width = QVFontMeasureTextRange(font, text, range, transform);
    return width > 0 ? uint32_t(std::floor(width)) : 0;
}

bool QVFontMeasureTextBounds(const QVFont* font, QVStringRef text,
                             const QVGAffineTransform& transform, QVGRectangle& r_bounds) {
    return QVFontMeasureTextRangeBounds(font, text, QVRange{0, UINT32_MAX}, transform, r_bounds);
}

bool QVFontMeasureTextRangeBounds(const QVFont* font, QVStringRef text, QVRange range,
                                  const QVGAffineTransform& transform, QVGRectangle& r_bounds) {
    // Set first, so that the early return leaves an empty rectangle.
    r_bounds = QVGRectangle{0, 0, 0, 0};
    if (!CanMeasure(font) || QVStringIsEmpty(text) || range.length == 0) return true;
    BoundsVisitor visitor(font, transform);
    (void)QVFontForEachTextChunk(text, range, false, visitor);
    r_bounds = visitor.bounds;
    return true;
}

void QVFontDrawText(QVGContextRef context, float x, float y, QVStringRef text, const QVFont* font,
                    bool right_to_left, bool chunked) {
    QVFontDrawTextSubstring(context, x, y, text, QVRange{0, UINT32_MAX}, font, right_to_left,
                            chunked);
}

void QVFontDrawTextSubstring(QVGContextRef context, float x, float y, QVStringRef text,
                             QVRange range, const QVFont* font, bool right_to_left, bool chunked) {
    if (context == nullptr || !CanMeasure(font) || QVStringIsEmpty(text) || range.length == 0)
        return;
    // The visitor clamps nothing itself; the walk does it. The single call below has to clamp the
    // range on its own.
    if (chunked) {
        DrawVisitor visitor(context, x, y, font, right_to_left);
        (void)QVFontForEachTextChunk(text, range, right_to_left, visitor);
        return;
    }
    Units units(text);
    if (units.Get() == nullptr) return;
    range = Clamp(range, units.Count());
    if (range.length == 0) return;
    QVGContextDrawPlatformText(context, units.Get() + range.offset, range.length * 2,
                               QVGPoint{x, y}, GraphicsFont(font), right_to_left);
}

uint16_t QVFontFlagsToTextStyle(uint32_t flags) {
    uint16_t style = kQVTextStylePlain;
    if ((flags & kQVFontFlagItalic) != 0) style |= kQVTextStyleItalic;
    if ((flags & kQVFontFlagOblique) != 0) style |= kQVTextStyleOblique;
    // Weight and width are fields of four bits that are replaced, not added to: bold with expanded
    // makes the low byte 0x77. Condensed is tested last and wins over expanded.
    if ((flags & kQVFontFlagBold) != 0) style = uint16_t((style & ~0x000F) | 7);
    if ((flags & kQVFontFlagExpanded) != 0) style = uint16_t((style & ~0x00F0) | 0x70);
    if ((flags & kQVFontFlagCondensed) != 0) style = uint16_t((style & ~0x00F0) | 0x30);
    return style;
}

// The records stay where they are and only their platform_font changes, so holders keep valid
// pointers. Without a dispatcher every record ends up with no native font.
void QVFontRecreateAll(void) {
    QVDispatcher* dispatcher = QVDispatcherGet();
    if (dispatcher != nullptr) dispatcher->FlushFonts();
    for (QVFont* at = sFonts; at != nullptr; at = at->next)
        at->platform_font = LookUpPlatformFont(at->name, at->style, at->size);
}

// Afterwards CanMeasure fails for the listed records, so they measure as 0 and draw nothing until
// QVFontRecreateAll finds their fonts again.
void QVFontForgetPlatformFonts(void) {
    for (QVFont* at = sFonts; at != nullptr; at = at->next)
        at->platform_font = nullptr;
}

}  // extern "C"
