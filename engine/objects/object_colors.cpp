// An object's colours and fill patterns: the storage behind the colour properties, inheritance
// through the live owners, the native-theme keys and state, and the colour or pattern an object
// draws with.
#include <new>

#include "engine/exec/named_color.h"
#include "engine/images/context.h"
#include "engine/objects/card.h"
#include "engine/objects/control.h"
#include "engine/objects/globals.h"
#include "engine/objects/object.h"
#include "engine/objects/object_pointer.h"
#include "engine/objects/stack_base.h"
#include "engine/platform/display.h"
#include "engine/platform/theme.h"
#include "engine/script/layer_calls.h"
#include "engine/script/object_handle.h"
#include "foundation/string.h"

namespace {

// Eight indices fill one byte of color_mask_: bits 0 to 7 mark stored colours, bits 8 to 15 stored
// patterns.
constexpr uint32_t kColorIndexCount = 8;

// The values double as bit positions in color_mask_ and as offsets from property 239, so
// renumbering them changes both the storage and the theme lookup.
enum : uint32_t {
    kIndexFore = 0,
    kIndexBack = 1,
    kIndexHilite = 2,
    kIndexBorder = 3,
    kIndexTop = 4,
    kIndexBottom = 5,
    kIndexShadow = 6,
    kIndexFocus = 7,
};

constexpr uint32_t kFirstColorProperty = 239;
constexpr uint32_t kFirstPixelProperty = 231;

// Colours and patterns are packed in index order, so the number of set bits below an index is its
// slot. With colour bits 0, 2 and 5 set, index 5 has two bits below it and sits in slot 2.
uint32_t SetBitsBelow(uint16_t mask, uint32_t from, uint32_t index) {
    uint32_t count = 0;
    for (uint32_t bit = from; bit < from + index; ++bit)
        count += (mask >> bit) & 1;
    return count;
}

// The stored index, the theme property and whether the hilited state is asked, of each drawing
// index.
struct DrawingIndex {
    uint32_t stored;
    uint32_t theme_property;
    // This is combined with the caller's own hilited argument, so either of them is enough to ask
    // for the hilited state.
    bool hilited;
};
// The first eight rows map each index to itself; rows 8 to 14 reuse those stored colours with
// other theme keys. Drawing index 11, for example, looks for a stored back colour (1) but asks the
// theme for property 239, hilited.
constexpr DrawingIndex kDrawingIndices[] = {
    {0, 239, false}, {1, 240, false}, {2, 241, false}, {3, 242, false}, {4, 243, false},
    {5, 244, false}, {6, 245, false}, {7, 246, false}, {0, 239, false}, {1, 240, false},
    {0, 239, true},  {1, 239, true},  {2, 241, false}, {0, 239, false}, {1, 239, true},
};

const DrawingIndex& Drawing(uint32_t index) {
    // An index past the table draws as index 0.
    return kDrawingIndices[index < std::size(kDrawingIndices) ? index : 0];
}

QVColor DisplayColor(uint32_t which) {
    if (gQVDisplay != nullptr) return gQVDisplay->GetStandardColor(which);
    // Without a display these stand in for its standard colours, in the order White, Black, Gray
    // and Background ask for them.
    static const QVColor kFallback[] = {
        {0xFFFF, 0xFFFF, 0xFFFF}, {0, 0, 0}, {0x8080, 0x8080, 0x8080}, {0xC0C0, 0xC0C0, 0xC0C0}};
    return kFallback[which < 4 ? which : 0];
}
QVColor White() {
    return DisplayColor(0);
}
QVColor Black() {
    return DisplayColor(1);
}
QVColor Gray() {
    return DisplayColor(2);
}
QVColor Background() {
    return DisplayColor(3);
}

// The live owner, never the root dispatcher.
const QVObject* OwnerBelowRoot(const QVObject* object) {
    // Both a missing owner and the dispatcher end the chain, which is how GetColorOrPattern knows
    // to turn to the theme and the defaults.
    const QVObject* owner = object->GetOwner();
    return owner != nullptr && owner != gQVDispatcher ? owner : nullptr;
}

bool ThemeColor(const QVObject* object, uint32_t property, bool hilited, QVColor& r_color) {
    QVThemePropertyInfo info;
    // False can mean that the property has no theme key or that the theme gave no colour; callers
    // treat both alike and fall back.
    if (!object->GetThemePropertyInfo(property, info)) return false;
    if (hilited) info.state |= kQVThemeStateHilited;
    return QVWindowsGetThemeColor(info.control_type, info.part, info.state, info.property_index,
                                  r_color);
}

uint32_t PixelOf(const QVColor& color) {
    // Keeps the high byte of each 16-bit channel under a top byte of 0xFF: {0x8080, 0xC0C0,
    // 0xFFFF} becomes 0xFF80C0FF.
    return 0xFF000000u | uint32_t(color.red >> 8) << 16 | uint32_t(color.green >> 8) << 8 |
           uint32_t(color.blue >> 8);
}

// The card the object is shown on: itself, or the first card up its owners.
const QVObject* CardOf(const QVObject* object) {
    for (const QVObject* at = object; at != nullptr; at = at->GetOwner()) {
        if (at->GetType() == kQVObjectKindCard) return at;
        // This relies on the numeric order of the kinds: an object numbered below a card ends the
        // search, even if it has owners of its own.
        if (at->GetType() < kQVObjectKindCard) return nullptr;
    }
    return nullptr;
}

const QVObject* StackOf(const QVObject* object) {
    for (const QVObject* at = object; at != nullptr; at = at->GetOwner())
        if (at->GetType() == kQVObjectKindStack) return at;
    return nullptr;
}

}  // namespace

// ---- Storage --------------------------------------------------------------------------------

bool QVObject::FindColor(uint32_t index, uint32_t& r_slot) const {
    // The mask decides whether a colour exists. On failure r_slot is left untouched, so callers
    // must test the result before using it.
    if (index >= kColorIndexCount || (color_mask_ & (1u << index)) == 0) return false;
    r_slot = SetBitsBelow(color_mask_, 0, index);
    return true;
}

bool QVObject::FindPattern(uint32_t index, uint32_t& r_slot) const {
    if (index >= kColorIndexCount || (color_mask_ & (0x100u << index)) == 0) return false;
    r_slot = SetBitsBelow(color_mask_, 8, index);
    return true;
}

bool QVObject::AddColor(uint32_t index, uint32_t& r_slot) {
    if (index >= kColorIndexCount) return false;
    // An existing colour must be returned before the setter runs, or it would be overwritten with
    // black.
    if (FindColor(index, r_slot)) return true;
    // Adding goes through the setter, which makes the slot with no name.
    if (!SetColor(index, QVColor{0, 0, 0}, nullptr)) return false;
    // The slot is looked up afresh after the insertion. Slots found earlier for higher indices may
    // have moved up by one.
    return FindColor(index, r_slot);
}

bool QVObject::AddPattern(uint32_t index, uint32_t& r_slot) {
    if (index >= kColorIndexCount) return false;
    if (FindPattern(index, r_slot)) return true;
    // The new entry goes where its index belongs in the packed order, not at the end, or the slots
    // counted from the mask would be wrong.
    uint32_t slot = SetBitsBelow(color_mask_, 8, index);
    QVObjectPattern* patterns;
    // If the allocation fails, the old array, the count and the mask are all still as they were.
    if (!QVObjectAllocatePatternArray(pattern_count_ + 1u, patterns)) return false;
    // Copies the old entries around the gap: with two patterns and slot 1, old 0 goes to 0 and old
    // 1 goes to 2.
    for (uint32_t i = 0, j = 0; i <= pattern_count_; ++i)
        if (i != slot) patterns[i] = patterns_[j++];
    delete[] patterns_;
    patterns_ = patterns;
    pattern_count_ += 1;
    color_mask_ |= uint16_t(0x100u << index);
    r_slot = slot;
    return true;
}

void QVObject::RemoveColor(uint32_t index, uint32_t slot) {
    if (index >= kColorIndexCount || (color_mask_ & (1u << index)) == 0 || slot >= color_count_)
        return;
    // The name is released before the shift overwrites its pointer; a colour without a name has
    // null here.
    if (color_names_[slot] != nullptr) QVValueRelease(color_names_[slot]);
    // The arrays are closed up in place and not reallocated. Removing slot 0 of three moves 1 to 0
    // and 2 to 1, and color_count_ then tells which entries are live.
    for (uint32_t i = slot; i + 1 < color_count_; ++i) {
        colors_[i] = colors_[i + 1];
        color_names_[i] = color_names_[i + 1];
    }
    color_count_ -= 1;
    color_mask_ &= uint16_t(~(1u << index));
}

void QVObject::RemovePattern(uint32_t index, uint32_t slot) {
    if (index >= kColorIndexCount || (color_mask_ & (0x100u << index)) == 0 ||
        slot >= pattern_count_)
        return;
    // Gives the pattern back to the shared cache while the slot still holds it; the shift below
    // overwrites the pointer.
    QVPatternCacheRelease(gQVPatternCache, patterns_[slot].pattern);
    for (uint32_t i = slot; i + 1 < pattern_count_; ++i)
        patterns_[i] = patterns_[i + 1];
    pattern_count_ -= 1;
    // The shift leaves the last pattern in two places, so the vacated tail entry is cleared to
    // keep a single holder.
    patterns_[pattern_count_] = QVObjectPattern{0, nullptr};
    color_mask_ &= uint16_t(~(0x100u << index));
}

bool QVObject::SetOwnColor(uint32_t index, const QVColor& color, QVStringRef name) {
    if (!SetColor(index, color, name)) return false;
    // An index holds either a colour or a pattern. The pattern goes only after the colour is
    // stored, so a failed set leaves the old pattern in place.
    RemoveOwnPattern(index);
    return true;
}

void QVObject::RemoveOwnColor(uint32_t index) {
    uint32_t slot;
    if (FindColor(index, slot)) RemoveColor(index, slot);
}

bool QVObject::SetOwnPattern(uint32_t index, uint32_t stored_id) {
    // The existing setter releases the old shared pattern and acquires the new one when open.
    if (!SetPatternId(index, stored_id)) return false;
    // The colour has to go, because GetColorOrPattern looks for a stored colour first and would
    // never reach the new pattern.
    RemoveOwnColor(index);
    return true;
}

void QVObject::RemoveOwnPattern(uint32_t index) {
    uint32_t slot;
    if (FindPattern(index, slot)) RemovePattern(index, slot);
}

// ---- Inheritance ----------------------------------------------------------------------------

bool QVObject::CopyOwnColor(uint32_t index, QVNamedColor& r_color) const {
    uint32_t slot;
    if (!FindColor(index, slot)) {
        // r_color is made on this path too, so the caller has a valid value to dispose of whatever
        // the result.
        QVNamedColorMake(QVColor{0, 0, 0}, kQVEmptyString, r_color);
        return false;
    }
    QVNamedColorMake(colors_[slot], color_names_[slot], r_color);
    return true;
}

bool QVObject::CopyEffectiveColor(uint32_t index, QVNamedColor& r_color) const {
    // This walk includes the dispatcher, unlike GetInheritedColorPixel and GetColorOrPattern, and
    // it passes over patterns: an object with only a pattern at this index does not stop it.
    for (const QVObject* at = this; at != nullptr; at = at->GetOwner()) {
        uint32_t slot;
        if (at->FindColor(index, slot)) {
            QVNamedColorMake(at->colors_[slot], at->color_names_[slot], r_color);
            return true;
        }
    }
    QVColor theme;
    // The range check keeps the property within 239 to 246. An index of 8 or more skips the theme
    // and ends with the default below.
    if (index < kColorIndexCount && ThemeColor(this, kFirstColorProperty + index, false, theme)) {
        QVNamedColorMake(theme, nullptr, r_color);
        return true;
    }
    // The default is told by its name: the colour triple passed with it is zero for "white" as
    // well as for "black". The method therefore returns true for every index.
    const char* name = index == kIndexBack || index == kIndexHilite ? "white" : "black";
    QVNamedColorMake(QVColor{0, 0, 0}, QVSTR(name), r_color);
    return true;
}

bool QVObject::GetEffectivePatternId(uint32_t index, uint32_t& r_id) const {
    for (const QVObject* at = this; at != nullptr; at = at->GetOwner())
        if (at->GetPatternId(index, r_id)) return true;
    return false;
}

uint32_t QVObject::GetInheritedColorPixel(uint32_t index) const {
    // Stops short of the dispatcher and does not ask the theme, so the result can differ from
    // CopyEffectiveColor for the same index.
    for (const QVObject* at = this; at != nullptr && at != gQVDispatcher; at = at->GetOwner()) {
        QVColor color;
        if (at->GetColor(index, color)) return PixelOf(color);
    }
    switch (index) {
        case kIndexBack:
            return PixelOf(Background());
        case kIndexHilite:
            return PixelOf(gQVHiliteColor);
        case kIndexFocus:
            return PixelOf(gQVAccentColor);
        default:
            // PixelOf sets the top byte to 0xFF, so 0 cannot be a colour that was found; even
            // black comes out as 0xFF000000.
            return 0;
    }
}

// ---- The native theme -----------------------------------------------------------------------

bool QVObject::GetThemePropertyInfo(uint32_t property, QVThemePropertyInfo& r_info) const {
    struct Key {
        uint32_t pixel;
        uint32_t color;
        uint32_t kind;
        uint32_t index;
        uint32_t extra_state;
    };
    // A property matches by its pixel number or its colour number, and both lead to the same theme
    // index. Properties 233 and 241 share index 3 with the background and differ from it only by
    // the hilited state.
    static constexpr Key kKeys[] = {
        {231, 239, 1, 1, 0}, {232, 240, 1, 3, 0}, {233, 241, 1, 3, kQVThemeStateHilited},
        {234, 242, 1, 6, 0}, {237, 245, 1, 5, 0}, {238, 246, 1, 7, 0},
        {0, 243, 1, 8, 0},   {0, 244, 1, 9, 0},   {0, 298, 0, 0, 0},
        {0, 300, 2, 2, 0},
    };
    for (const Key& key : kKeys) {
        // A pixel number of 0 means the row has none; without that test, property 0 would match
        // such rows.
        if (property != key.color && (key.pixel == 0 || property != key.pixel)) continue;
        r_info.control_type = GetThemeControlType();
        r_info.part = GetThemeControlPart();
        r_info.state = GetThemeState() | key.extra_state;
        r_info.property_index = key.index;
        r_info.property_kind = key.kind;
        return true;
    }
    return false;
}

// A theme_ of 0 means not set, so the nearest object up the owners with a theme decides, and the
// native theme applies if there is none.
uint32_t QVObject::GetEffectiveTheme() const {
    for (const QVObject* at = this; at != nullptr; at = at->GetOwner())
        if (at->theme_ != 0) return at->theme_;
    return kQVThemeNative;
}

uint32_t QVObject::GetThemeState() const {
    uint32_t state = (flags_ & kQVObjectFlagDisabled) != 0 ? uint32_t(kQVThemeStateDisabled) : 0u;
    const QVObject* card = CardOf(this);
    const QVObject* stack = StackOf(this);
    QVObject* current = nullptr;
    if (card != nullptr && stack != nullptr)
        current = QVStackCurrentCard(const_cast<QVObject*>(stack));
    // Hover, mouse control and focus are reported only while the object's card is the current one
    // of its stack; the disabled and legacy bits do not depend on it.
    bool on_current_card = card != nullptr && current == card;
    if (on_current_card && gQVDisplay != nullptr) {
        QVPoint ignored;
        QVObject* mouse_stack = gQVDisplay->GetMouseStackAndLocation(ignored);
        if (mouse_stack != nullptr && mouse_stack == stack) {
            QVPoint mouse = gQVDisplay->GetMousePosition();
            // The left and top edges count as inside, the right and bottom do not: x = 10 with
            // width 20 covers 10 to 29.
            if (mouse.x >= rect_.x && mouse.x < rect_.x + int32_t(rect_.width) &&
                mouse.y >= rect_.y && mouse.y < rect_.y + int32_t(rect_.height))
                state |= kQVThemeStateHover;
            // The cast holds because CardOf returns only objects of the card kind.
            QVObjectPointer* pointer = static_cast<const QVCard*>(card)->GetMousePointer();
            if (pointer != nullptr && static_cast<QVObject*>(pointer->Get()) == this)
                state |= kQVThemeStateMouseControl;
        }
    }
    // It is the stack's focus that is read, not this object's. The stack cannot be null here,
    // since current is looked up only when both card and stack were found.
    if (on_current_card && (stack->GetState() & kQVObjectStateFocused) != 0)
        state |= kQVThemeStateFocused;
    const QVObject* owner = GetOwner();
    // The object's own theme comes first; the owner is asked only when theme_ is 0, so an object
    // set to another theme under a legacy owner does not get the legacy bit.
    if (theme_ == kQVThemeLegacy ||
        (theme_ == 0 && owner != nullptr && owner->GetEffectiveTheme() == kQVThemeLegacy))
        state |= kQVThemeStateLegacy;
    return state;
}

// ---- Drawing colours ------------------------------------------------------------------------

bool QVObject::GetColorOrPattern(uint32_t index, bool native_background, QVColor& r_color,
                                 QVPatternRef& r_pattern, int32_t& r_origin_x, int32_t& r_origin_y,
                                 const QVObject* asking, bool hilited) const {
    // True means r_color is set; false means r_pattern and its origin are. The search goes through
    // stored colour, stored pattern, disabled gray, the owners, then the theme and the defaults.
    // Up the owners, this changes while asking remains the object being drawn.
    const DrawingIndex& drawing = Drawing(index);
    uint32_t stored = drawing.stored;
    uint32_t slot;
    if (FindColor(stored, slot)) {
        r_color = colors_[slot];
        return true;
    }
    if (FindPattern(stored, slot)) {
        r_pattern = patterns_[slot].pattern;
        // A pattern is anchored at the object that stores it, not at the one asking, so children
        // that inherit it line up with their owner. A stack uses 0,0 instead of its rectangle's
        // position.
        bool is_stack = GetType() == kQVObjectKindStack;
        r_origin_x = is_stack ? 0 : rect_.x;
        r_origin_y = is_stack ? 0 : rect_.y;
        return false;
    }
    // The place in the order matters: a disabled object keeps a fore colour of its own but not an
    // inherited one. As the test runs again on each owner reached, a disabled owner also grays the
    // text of children without their own colour.
    if (stored == kIndexFore && (flags_ & kQVObjectFlagDisabled) != 0) {
        r_color = Gray();
        return true;
    }
    const QVObject* owner = OwnerBelowRoot(this);
    // The comparison requires the opaque flag to be set and the disabled flag to be clear.
    if (gQVLookAndFeel != 2 && native_background &&
        (flags_ & (kQVObjectFlagDisabled | kQVObjectFlagOpaque)) == kQVObjectFlagOpaque) {
        // Only drawing index 1 stops here, with the theme's background or white in place of the
        // owner's colour. Indices 9, 11 and 14 also store back but go on up the owners.
        if (index == kIndexBack) {
            if (!ThemeColor(asking, 240, hilited, r_color)) r_color = White();
            return true;
        }
        if (owner != nullptr)
            return owner->GetColorOrPattern(index, native_background, r_color, r_pattern,
                                            r_origin_x, r_origin_y, asking, hilited);
    }
    if (owner != nullptr)
        return owner->GetColorOrPattern(index, native_background, r_color, r_pattern, r_origin_x,
                                        r_origin_y, asking, hilited);
    // Reached only by the last object below the root, so a colour or pattern set on any owner wins
    // over the theme. The theme is asked about the asking object, with its control type and state.
    if (ThemeColor(asking, drawing.theme_property, hilited || drawing.hilited, r_color))
        return true;
    switch (stored) {
        case kIndexTop:
            r_color = White();
            break;
        case kIndexBack:
            r_color = Background();
            break;
        case kIndexHilite:
            r_color = asking != nullptr && asking->GetType() == kQVObjectKindButton
                          ? gQVAccentColor
                          : gQVHiliteColor;
            break;
        case kIndexFocus:
            // The neutral and Windows displays offer no colour scheme.
            r_color = gQVAccentColor;
            break;
        default:
            r_color = Black();
            break;
    }
    return true;
}

void QVObject::SetForeground(QVContext& context, uint32_t index, bool swap, bool native_background,
                             bool hilited) const {
    // The swapped number goes into drawing while index keeps the caller's, which the one-bit test
    // below still needs.
    uint32_t drawing = index;
    if (swap) {
        switch (index) {
            case 1:
                drawing = 2;
                break;
            case 4:
                drawing = 5;
                break;
            case 5:
                drawing = 4;
                break;
            case 14:
                drawing = 2;
                break;
            default:
                break;
        }
    }
    QVColor color = {0, 0, 0};
    QVPatternRef pattern = nullptr;
    int32_t x = 0, y = 0;
    if (GetColorOrPattern(drawing, native_background, color, pattern, x, y, this, hilited)) {
        // On a one-bit context, a colour equal to the background would vanish, so it is inverted:
        // white on white becomes black. The back colour itself is left out, as it would always
        // match.
        if (context.GetDepth() == 1 && index != kIndexBack) {
            QVColor back = {0, 0, 0};
            QVPatternRef ignored = nullptr;
            int32_t ix = 0, iy = 0;
            uint32_t back_index = (state_ & 0x40) != 0 && (flags_ & kQVObjectFlagOpaque) != 0
                                      ? kIndexHilite
                                      : kIndexBack;
            // Only the high bytes are compared, so 0xFF00 and 0xFFFF count as equal. If the
            // background is a pattern, the call returns false and nothing is inverted.
            if (GetColorOrPattern(back_index, false, back, ignored, ix, iy, this, false) &&
                (back.red >> 8) == (color.red >> 8) && (back.green >> 8) == (color.green >> 8) &&
                (back.blue >> 8) == (color.blue >> 8)) {
                auto invert = [](uint16_t channel) {
                    // The inverted high byte fills both halves of the channel: 0x80FF gives
                    // 0x7F7F.
                    uint16_t high = uint16_t((channel >> 8) ^ 0xFF);
                    return uint16_t(high << 8 | high);
                };
                color = {invert(color.red), invert(color.green), invert(color.blue)};
            }
        }
        context.SetForeground(color);
        // Setting the solid style clears a tile that an earlier call may have left in the context.
        context.SetFillStyle(kQVFillStyleSolid, nullptr, 0, 0);
        return;
    }
    // A slot can exist while its shared pattern is null; there is then nothing to tile with, so no
    // fill style is set.
    if (pattern == nullptr) {
        context.SetFillStyle(kQVFillStyleNone, nullptr, 0, 0);
        return;
    }
    // A pattern drawn into a layer that moves on its own is anchored at the object.
    for (const QVObject* at = this; at != nullptr && at->GetType() >= kQVObjectKindGroup;
         at = at->GetOwner()) {
        auto control = dynamic_cast<const QVControl*>(at);
        if (control != nullptr && control->GetLayerModeHint() != kQVLayerModeStatic) {
            x = rect_.x;
            y = rect_.y;
            break;
        }
    }
    context.SetFillStyle(kQVFillStyleTiled, pattern, x, y);
}
