#include "engine/objects/font.h"

#include <cmath>
#include <new>

#include "engine/objects/dispatcher.h"
#include "engine/objects/text_style.h"
#include "engine/platform/font_list.h"
#include "foundation/error.h"
#include "graphics/font.h"
#include "graphics/library.h"

namespace {

QVFont* sFonts = nullptr;

QVPlatformFont* LookUpPlatformFont(QVNameRef name, uint32_t flags, uint32_t size) {
    QVDispatcher* dispatcher = QVDispatcherGet();
    if (dispatcher == nullptr) return nullptr;
    return dispatcher->FindFont(name, uint16_t(size), QVFontFlagsToTextStyle(flags),
                                (flags & kQVFontFlagPrinter) != 0);
}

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
    explicit Units(QVStringRef text) {
        if (text != nullptr) units_ = QVStringGetCharPtr(text, owned_);
        count_ = units_ != nullptr ? QVStringGetLength(text) : 0;
    }
    ~Units() { QVMemoryDeallocate(owned_); }
    Units(const Units&) = delete;
    Units& operator=(const Units&) = delete;
    const char16_t* Get() const { return units_; }
    uint32_t Bytes() const { return count_ * 2; }

private:
    const char16_t* units_ = nullptr;
    char16_t* owned_ = nullptr;
    uint32_t count_ = 0;
};

float MeasureUnits(const QVFont* font, const char16_t* units, uint32_t bytes,
                   const QVGAffineTransform& transform) {
    return QVGMeasureText(nullptr, units, bytes, GraphicsFont(font), transform);
}

// The advance of every character when a space, "i", "l", "m" and "w" all measure alike.
int32_t FixedAdvance(const QVFont* font) {
    if (!CanMeasure(font)) return 0;
    QVGAffineTransform identity = QVGAffineTransformMakeIdentity();
    const char16_t space = u' ';
    float width = MeasureUnits(font, &space, 2, identity);
    if (!(width > 0)) return 0;
    for (char16_t probe : {u'i', u'l', u'm', u'w'})
        if (MeasureUnits(font, &probe, 2, identity) != width) return 0;
    return int32_t(std::floor(width + 0.5f));
}

}  // namespace

extern "C" {

bool QVFontCreate(QVNameRef name, uint32_t flags, uint32_t size, QVFont*& r_font) {
    if (name == nullptr) return false;
    for (QVFont* at = sFonts; at != nullptr; at = at->next)
        if (at->name == name && at->style == flags && at->size == size) {
            r_font = QVFontRetain(at);
            return true;
        }
    QVPlatformFont* platform = LookUpPlatformFont(name, flags, size);
    if (platform == nullptr && QVErrorIsPending()) return false;
    return QVFontCreateWithPlatformFont(name, flags, size, platform, r_font);
}

bool QVFontCreateWithPlatformFont(QVNameRef name, uint32_t flags, uint32_t size,
                                  QVPlatformFont* platform_font, QVFont*& r_font) {
    if (platform_font != nullptr)
        for (QVFont* at = sFonts; at != nullptr; at = at->next)
            if (at->platform_font == platform_font) {
                r_font = QVFontRetain(at);
                return true;
            }
    auto font = new (std::nothrow) QVFont{};
    if (font == nullptr) return QVErrorThrowOutOfMemory();
    font->references = 1;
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
    for (QVFont** at = &sFonts; *at != nullptr; at = &(*at)->next)
        if (*at == font) {
            *at = font->next;
            break;
        }
    QVValueRelease(font->name);
    delete font;
}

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

bool QVFontIsPrinterFont(const QVFont* font) {
    return font != nullptr && font->platform_font != nullptr &&
           (font->style & kQVFontFlagPrinter) != 0;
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

float QVFontMeasureTextFloat(const QVFont* font, QVStringRef text,
                             const QVGAffineTransform& transform) {
    if (!CanMeasure(font) || QVStringIsEmpty(text)) return 0;
    Units units(text);
    if (units.Get() == nullptr) return 0;
    return MeasureUnits(font, units.Get(), units.Bytes(), transform);
}

uint32_t QVFontMeasureText(const QVFont* font, QVStringRef text,
                           const QVGAffineTransform& transform) {
    float width = QVFontMeasureTextFloat(font, text, transform);
    return width > 0 ? uint32_t(std::floor(width)) : 0;
}

bool QVFontMeasureTextImageBounds(const QVFont* font, QVStringRef text, const QVGAffineTransform&,
                                  QVGRectangle& r_bounds) {
    r_bounds = QVGRectangle{0, 0, 0, 0};
    if (!CanMeasure(font) || QVStringIsEmpty(text)) return true;
    Units units(text);
    QVGRectangle bounds;
    if (units.Get() != nullptr &&
        QVGMeasureTextBounds(units.Get(), units.Bytes(), GraphicsFont(font), bounds))
        r_bounds = bounds;
    return true;
}

void QVFontDrawText(QVGContextRef context, float x, float y, QVStringRef text, const QVFont* font,
                    bool right_to_left, bool) {
    if (context == nullptr || !CanMeasure(font) || QVStringIsEmpty(text)) return;
    Units units(text);
    if (units.Get() == nullptr) return;
    QVGContextDrawPlatformText(context, units.Get(), units.Bytes(), QVGPoint{x, y},
                               GraphicsFont(font), right_to_left);
}

uint16_t QVFontFlagsToTextStyle(uint32_t flags) {
    uint16_t style = kQVTextStylePlain;
    if ((flags & kQVFontFlagItalic) != 0) style |= kQVTextStyleItalic;
    if ((flags & kQVFontFlagOblique) != 0) style |= kQVTextStyleOblique;
    if ((flags & kQVFontFlagBold) != 0) style = uint16_t((style & ~0x000F) | 7);
    if ((flags & kQVFontFlagExpanded) != 0) style = uint16_t((style & ~0x00F0) | 0x70);
    if ((flags & kQVFontFlagCondensed) != 0) style = uint16_t((style & ~0x00F0) | 0x30);
    return style;
}

uint32_t QVFontFlagsFromTextStyle(uint16_t style) {
    uint32_t flags = 0;
    if (QVTextStyleGetWeight(style) > 5) flags |= kQVFontFlagBold;
    if ((style & kQVTextStyleItalic) != 0) flags |= kQVFontFlagItalic;
    if ((style & kQVTextStyleOblique) != 0) flags |= kQVFontFlagOblique;
    uint32_t width = QVTextStyleGetWidth(style);
    if (width >= 6) flags |= kQVFontFlagExpanded;
    if (width < 5) flags |= kQVFontFlagCondensed;
    return flags;
}

void QVFontRecreateAll(void) {
    QVDispatcher* dispatcher = QVDispatcherGet();
    if (dispatcher != nullptr) dispatcher->FlushFonts();
    for (QVFont* at = sFonts; at != nullptr; at = at->next)
        at->platform_font = LookUpPlatformFont(at->name, at->style, at->size);
}

void QVFontForgetPlatformFonts(void) {
    for (QVFont* at = sFonts; at != nullptr; at = at->next)
        at->platform_font = nullptr;
}

}  // extern "C"
