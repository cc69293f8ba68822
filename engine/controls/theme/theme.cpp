// The layouts every theme shares: the parts of scroll bars, sliders and progress bars, their hit
// test, the combo box's arrow box.
#include "engine/controls/theme/theme.h"

#include <cmath>

#include "engine/controls/script_host.h"
#include "engine/exec/engine_settings.h"
#include "engine/objects/globals.h"

// Switches the platform's theme on and off, and computes the part rectangles that drawing and hit
// testing share. Switching on publishes the theme in gQVTheme only after Load succeeds; switching
// off clears that pointer before unloading. QVThemeLayoutBar cuts a bar into parts along its long
// axis, asking the theme only for the thumb's size, and QVThemeHitTestBar looks points up in the
// resulting layout. The combo box and progress helpers need no theme at all.
bool QVThemeMakeNative() {
    if (gQVTheme != nullptr) return true;
    QVTheme* theme = QVThemeCreateNative();
    if (theme == nullptr || !theme->Load()) {
        delete theme;
        return false;
    }
    gQVTheme = theme;
    gQVLookAndFeel = theme->GetLookAndFeel();
    if (QVTooltip* tip = QVTooltipGet()) tip->SetTheme(theme);
    return true;
}

void QVThemeRemove() {
    QVTheme* theme = gQVTheme;
    if (theme == nullptr) return;
    // Nothing may ask the theme while it goes.
    gQVTheme = nullptr;
    // A tool tip that asks some other theme, or none, is left as it is.
    if (QVTooltip* tip = QVTooltipGet(); tip != nullptr && tip->GetTheme() == theme)
        tip->SetTheme(nullptr);
    theme->Unload();
    delete theme;
}

bool QVEngineScriptHost::ChangeNativeTheme(bool native) {
    if (native) return QVThemeMakeNative();
    QVThemeRemove();
    return true;
}

namespace {

// Cuts a slice out of the bar along its long axis and keeps the full thickness. A negative length
// becomes 0, since the cast to uint16_t would turn it into a huge one.
QVRectangle Along(const QVRectangle& rect, bool vertical, int32_t offset, int32_t length) {
    if (length < 0) length = 0;
    if (vertical) return {rect.x, int16_t(rect.y + offset), rect.width, uint16_t(length)};
    return {int16_t(rect.x + offset), rect.y, uint16_t(length), rect.height};
}

// The sums are done in int, so a far edge beyond the 16-bit range does not wrap. An empty
// rectangle contains no point.
bool Contains(const QVRectangle& r, int16_t x, int16_t y) {
    return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
}

}  // namespace

bool QVThemeLayoutBar(QVTheme& theme, const QVThemeDrawInfo& info, const QVRectangle& rect,
                      QVThemeBarLayout& r_layout) {
    if (info.data_kind != kQVThemeDataScrollbarValues || info.data == nullptr) return false;
    const auto& v = *static_cast<const QVScrollbarThemeValues*>(info.data);
    bool vertical = (info.attributes & kQVThemeAttributeVertical) != 0;
    // Parts not set below stay empty at the bar's corner, so they are neither hit nor drawn.
    r_layout = {};
    for (QVRectangle& part : r_layout.parts)
        part = {rect.x, rect.y, 0, 0};
    int32_t length = vertical ? rect.height : rect.width;
    int32_t breadth = vertical ? rect.width : rect.height;
    double range = v.end - v.start;
    if (info.type == kQVThemeTypeSlider) {
        QVThemeDrawInfo thumb_info = info;
        thumb_info.type =
            vertical ? kQVThemeTypeSliderThumbVertical : kQVThemeTypeSliderThumbHorizontal;
        thumb_info.state = 0;
        QVRectangle size = {0, 0, 0, 0};
        theme.GetWidgetRect(thumb_info, kQVThemeRectTrueSize, rect, size);
        int32_t tl = vertical ? size.height : size.width;
        int32_t tb = vertical ? size.width : size.height;
        if (range == 0) return true;
        // u is the thumb's middle. With range 100, position 50 from the start, length 110 and a
        // thumb of 10, u is 50 + 5 = 55: the thumb covers 50 to 60, with 50 pixels of track on
        // each side.
        int32_t u = int32_t(std::floor((v.position - v.start) * (length - tl) / range)) + tl / 2;
        QVRectangle thumb = Along(rect, vertical, u - tl / 2, tl);
        if (vertical) {
            thumb.x = int16_t(rect.x + (breadth - tb) / 2);
            thumb.width = uint16_t(tb);
        } else {
            thumb.y = int16_t(rect.y + (breadth - tb) / 2);
            thumb.height = uint16_t(tb);
        }
        r_layout.parts[kQVThemePartThumb] = thumb;
        r_layout.parts[kQVThemePartTrackBefore] = Along(rect, vertical, 0, u - tl / 2);
        r_layout.parts[kQVThemePartTrackAfter] =
            Along(rect, vertical, u + tl / 2, length - (u + tl / 2));
        return true;
    }
    if (length <= 2 * breadth) {
        // The first half is stored under the increment code; QVThemeHitTestBar swaps the codes
        // when it answers. An odd length gives the second half the extra pixel.
        r_layout.compact = true;
        r_layout.parts[kQVThemePartIncrementArrow] = Along(rect, vertical, 0, length / 2);
        r_layout.parts[kQVThemePartDecrementArrow] =
            Along(rect, vertical, length / 2, length - length / 2);
        return true;
    }
    int32_t a = breadth;
    int32_t track = length - 2 * a;
    // A disabled bar or a zero range keeps these values: no thumb, and the track before it takes
    // the whole track.
    int32_t t = 0;
    int32_t o = track;
    bool disabled = (info.state & kQVWidgetStateDisabled) != 0;
    if (!disabled && range != 0) {
        QVThemeDrawInfo thumb_info = info;
        thumb_info.type = vertical ? kQVThemeTypeVerticalThumb : kQVThemeTypeHorizontalThumb;
        thumb_info.state = 0;
        QVRectangle size = {0, 0, 0, 0};
        theme.GetWidgetRect(thumb_info, kQVThemeRectTrueSize, rect, size);
        int32_t m = vertical ? size.height : size.width;
        // The proportional length: a thumb size of 20 in a range of 100 on a track of 200 gives
        // 40.
        int32_t t0 = int32_t(std::ceil(v.thumb_size * track / range));
        if (gQVProportionalThumbs && t0 >= m) {
            t = t0;
            o = int32_t(std::floor((v.position - v.start) * track / range));
        } else {
            // The thumb has its least length, so the positions spread over the track left free.
            // With track 200, m 17, range 1000 and thumb size 20, position 980 gives offset 183,
            // exactly the end.
            t = m;
            // The size takes the range's sign, so a range running downwards also shrinks towards
            // zero.
            double size_in_range = range < 0 ? -v.thumb_size : v.thumb_size;
            double rest = range - size_in_range;
            o = rest == 0 ? 0 : int32_t(std::floor((v.position - v.start) * (track - m) / rest));
        }
        // A bar just over the compact limit can have a track shorter than the thumb; it then shows
        // none.
        if (t > track) {
            t = 0;
            o = track;
        }
    }
    r_layout.parts[kQVThemePartDecrementArrow] = Along(rect, vertical, 0, a);
    r_layout.parts[kQVThemePartIncrementArrow] = Along(rect, vertical, length - a, a);
    r_layout.parts[kQVThemePartTrackBefore] = Along(rect, vertical, a, o);
    r_layout.parts[kQVThemePartThumb] = Along(rect, vertical, a + o, t);
    // Takes what the other parts leave, so rounding of the offset and thumb opens no gap.
    r_layout.parts[kQVThemePartTrackAfter] = Along(rect, vertical, a + o + t, track - o - t);
    return true;
}

uint32_t QVThemeHitTestBar(const QVThemeBarLayout& layout, int16_t x, int16_t y) {
    static const uint32_t kOrder[] = {kQVThemePartIncrementArrow, kQVThemePartTrackAfter,
                                      kQVThemePartThumb, kQVThemePartTrackBefore,
                                      kQVThemePartDecrementArrow};
    for (uint32_t part : kOrder) {
        if (!Contains(layout.parts[part], x, y)) continue;
        if (!layout.compact) return part;
        return part == kQVThemePartIncrementArrow ? kQVThemePartDecrementArrow
                                                  : kQVThemePartIncrementArrow;
    }
    return kQVThemePartNone;
}

QVRectangle QVThemeComboArrowBox(const QVRectangle& rect) {
    // One pixel stays free above, below and to the right: a 100 by 22 box at 0,0 gives a 20 by 20
    // square at 79,1.
    int32_t s = int32_t(rect.height) - 2;
    if (s < 0) s = 0;
    return {int16_t(rect.x + rect.width - s - 1), int16_t(rect.y + (rect.height - s - 2) / 2 + 1),
            uint16_t(s), uint16_t(s)};
}

QVRectangle QVThemeProgressChunk(const QVThemeDrawInfo& info, const QVRectangle& content) {
    QVRectangle chunk = {content.x, content.y, 0, 0};
    if (info.data_kind != kQVThemeDataScrollbarValues || info.data == nullptr) return chunk;
    const auto& v = *static_cast<const QVScrollbarThemeValues*>(info.data);
    double range = v.end - v.start;
    double f = range == 0 ? 0 : (v.position - v.start) / range;
    if ((info.attributes & kQVThemeAttributeVertical) != 0) {
        // A vertical bar fills from the bottom: a share of 0.3 of height 50 gives 15 pixels,
        // starting 35 down.
        int32_t h = int32_t(f * content.height);
        chunk = {content.x, int16_t(content.y + content.height - h), content.width, uint16_t(h)};
    } else {
        chunk = {content.x, content.y, uint16_t(int32_t(f * content.width)), content.height};
    }
    return chunk;
}
