// The control base's redraw requests, layer attributes, paint order and drawing: a change never
// draws, it drops the cached tiles of the layer that holds the control and grows the update
// region of its stack.
#include "engine/exec/rectangles.h"
#include "engine/images/bitmap_effects.h"
#include "engine/images/codecs/image_loader.h"
#include "engine/images/context.h"
#include "engine/images/tile_cache.h"
#include "engine/objects/card.h"
#include "engine/objects/control.h"
#include "engine/objects/globals.h"
#include "engine/objects/group_base.h"
#include "engine/objects/image_base.h"
#include "engine/objects/look.h"
#include "engine/objects/object_pointer.h"
#include "engine/objects/redraw.h"
#include "engine/objects/stack_base.h"
#include "engine/script/layer_calls.h"

namespace {

using QVLook::kLookMacintosh;
using QVLook::kLookWindows;
constexpr int32_t kFocusOutlineWidth = 2;
constexpr int32_t kSelectionHandleSize = kQVSelectionHandleSize;
constexpr uint32_t kFocusColorIndex = 7;

// Border, the group flag and both scroll bars: what keeps a group from being plain.
constexpr uint32_t kGroupAdornments = 0xC40020;
// Border, shadow and both scroll bars of a field.
constexpr uint32_t kFieldAdornments = 0xC000A0;
constexpr uint32_t kButtonShowIcon = 0x20000;
// Border, shadow, showName, armBorder and hiliteBorder of a button.
constexpr uint32_t kButtonAdornments = 0xA00400A0;
// The style bits of a button: 0 is the standard family, opaque among it when it is filled.
constexpr uint32_t kButtonStyleBits = 0x7;
constexpr uint32_t kGroupBackAdornments = 0x30000000;

// One missing dimension is enough: a rectangle of 100 by 0 covers nothing.
bool IsEmpty(const QVRectangle& rectangle) {
    return rectangle.width == 0 || rectangle.height == 0;
}

bool SameRect(const QVRectangle& first, const QVRectangle& second) {
    return first.x == second.x && first.y == second.y && first.width == second.width &&
           first.height == second.height;
}

// Null is accepted, so the result of GetOwner can be passed in without a test.
bool IsGroup(const QVObject* object) {
    return object != nullptr && object->GetType() == kQVObjectKindGroup;
}

// Effects such as a shadow paint outside the rectangle they belong to, so the area to redraw has
// to include their reach. Without effects the rectangle comes back as it is.
QVRectangle GrowByEffects(const QVBitmapEffects* effects, const QVRectangle& rectangle) {
    return effects != nullptr ? effects->GetEffectiveRect(rectangle) : rectangle;
}

// The rectangle moved by the offset, clamped to the 16-bit range.
QVRectangle Moved(const QVRectangle& rectangle, int32_t dx, int32_t dy) {
    return QVRectSet(rectangle.x + dx, rectangle.y + dy, rectangle.width, rectangle.height);
}

// Plain addition on device coordinates, with none of the clamping that Moved does.
QVGIntegerRectangle MovedDevice(QVGIntegerRectangle rectangle, int32_t dx, int32_t dy) {
    rectangle.x += dx;
    rectangle.y += dy;
    return rectangle;
}

// Null stands both for a missing stack and for a stack without a tile cache. Callers have to test
// the result and still grow the update region when there is no cache.
QVTileCache* CacheOf(QVObject* stack) {
    return stack != nullptr ? QVStackTileCache(stack) : nullptr;
}

// A missing stack and an empty rectangle are dropped here, so callers can pass on what an
// intersection left over.
void Dirty(QVObject* stack, const QVRectangle& rectangle) {
    if (stack != nullptr && !IsEmpty(rectangle)) QVStackRequestRedraw(stack, rectangle);
}

QVGAffineTransform DeviceTransformOf(QVObject* stack) {
    return QVStackDeviceTransform(stack);
}

// Null for an object that is not a group and for a group without controls. The children form a
// ring: prev of the first child is the last one, and next of the last is the first.
QVControl* FirstChild(QVObject* group) {
    QVGroupBase* as_group = QVAsGroup(group);
    return as_group != nullptr ? as_group->GetControls() : nullptr;
}

}  // namespace

// ---- Requests -------------------------------------------------------------------------------

bool QVControl::IsShownForRedraw() {
    // A stack that shows invisible objects makes a hidden control count as shown.
    return IsVisible(true) || QVStackShowsInvisibleObjects(this);
}

QVRectangle QVControl::GetContentRect() {
    QVGroupBase* group = QVAsGroup(this);
    if (group == nullptr) return rect_;
    // A scrolling group's sprite holds all of its content, and its background when opaque.
    QVRectangle bounds = group->GetContentBounds();
    // The union matters when the content is smaller than the group: with content of 50 by 50
    // inside an opaque group of 200 by 200, the background still fills the whole 200 by 200.
    return (flags_ & kQVObjectFlagOpaque) != 0 ? QVRectUnion(bounds, rect_) : bounds;
}

void QVControl::RedrawAll() {
    if (open_count_ == 0) return;
    bool shown = IsShownForRedraw();
    // A hidden control that has a sprite goes on, because its cached tiles would otherwise be out
    // of date when it is shown again. In that case shown is false and the update region of the
    // stack does not grow.
    if (!shown && !layer_sprite_) return;
    // The tiles of a scrolling layer also hold content that is scrolled out of view, so the whole
    // content is dropped and not just the visible area.
    if (layer_mode_ == kQVLayerModeScrolling)
        InvalidateScrollingLayerRect(GetContentRect(), shown);
    else
        InvalidateLayerRect(GetDrawnRect(), shown);
}

void QVControl::RedrawRect(const QVRectangle& rectangle) {
    if (open_count_ == 0) return;
    bool shown = IsShownForRedraw();
    if (!shown && !layer_sprite_) return;
    // Effects are left out for a scrolling layer because ComputeLayerAttributes grants that mode
    // only to a group without any.
    if (layer_mode_ == kQVLayerModeScrolling)
        InvalidateScrollingLayerRect(rectangle, shown);
    else
        InvalidateLayerRect(GrowByEffects(effects_, rectangle), shown);
}

void QVControl::RedrawWithMargin(uint16_t margin) {
    if (open_count_ == 0) return;
    bool shown = IsShownForRedraw();
    if (!shown && !layer_sprite_) return;
    // A negative inset grows the rectangle: 10,10 with size 100 by 50 and a margin of 4 becomes
    // 6,6 with size 108 by 58. Passing true for size_changed forces a redraw even if the grown
    // area equals the present one.
    RedrawOldAndNew(GrowByEffects(effects_, QVRectInset(rect_, -int32_t(margin))), true, shown);
}

// Has to run while rect_ still holds the old rectangle, since it compares sizes with it and
// redraws the handles around it. For a scrolling layer a new size of the control does not count by
// itself, because its sprite is as large as the content; such a caller passes size_changed when
// the content is affected.
bool QVControl::PrepareForNewRect(const QVRectangle& rectangle, bool size_changed) {
    if (layer_mode_ != kQVLayerModeScrolling &&
        (rectangle.width != rect_.width || rectangle.height != rect_.height))
        size_changed = true;
    // Selection handles are drawn in the foreground layer of the card, not in that of the control,
    // so redrawing the control would leave the old handles behind. They are refreshed around both
    // the old and the new place.
    if ((state_ & kQVObjectStateSelected) != 0) {
        QVCard* card = AsCurrentCard(QVRedrawStackOf(this));
        UpdateTileCacheLayer(card, rect_);
        UpdateTileCacheLayer(card, rectangle);
    }
    return size_changed;
}

void QVControl::SetRectAndRedraw(const QVRectangle& rectangle, bool size_changed) {
    bool shown = open_count_ != 0 && IsShownForRedraw();
    // With nothing to redraw the rectangle must still be applied.
    if (open_count_ == 0 || (!shown && !layer_sprite_)) {
        ApplyRect(rectangle);
        return;
    }
    size_changed = PrepareForNewRect(rectangle, size_changed);
    // Taken between the preparation and ApplyRect, as the old area is lost once the new rectangle
    // is in place.
    QVRectangle old_drawn = GetDrawnRect();
    ApplyRect(rectangle);
    RedrawOldAndNew(old_drawn, size_changed, shown);
}

// For a caller that puts the new rectangle in place itself: this only announces the change, and
// rect_ has its old value again on return. SetRectAndRedraw does both.
void QVControl::RedrawForNewRect(const QVRectangle& rectangle, bool size_changed) {
    if (open_count_ == 0) return;
    bool shown = IsShownForRedraw();
    if (!shown && !layer_sprite_) return;
    size_changed = PrepareForNewRect(rectangle, size_changed);
    QVRectangle current = GetDrawnRect();
    // The coming area with the new rectangle in place for a moment.
    QVRectangle kept = rect_;
    rect_ = rectangle;
    QVRectangle coming = shown ? GetDrawnRect() : QVRectangle{0, 0, 0, 0};
    rect_ = kept;
    InvalidateOldAndNew(current, coming, size_changed, shown);
}

// For changes that have already been made. The caller has to measure old_drawn with GetDrawnRect
// beforehand, as the effect setter does.
void QVControl::RedrawOldRect(const QVRectangle& old_drawn) {
    if (open_count_ == 0) return;
    bool shown = IsShownForRedraw();
    if (!shown && !layer_sprite_) return;
    RedrawOldAndNew(old_drawn, true, shown);
}

void QVControl::RedrawAfterVisibilityChange(const QVRectangle& former_drawn) {
    if (open_count_ == 0) return;
    QVObject* owner = GetOwner();
    // Inside a group that is hidden, the control was off the screen before and stays off it, so
    // its own visibility makes no difference.
    bool owner_shown =
        !IsGroup(owner) || owner->IsVisible(true) || QVStackShowsInvisibleObjects(this);
    if (!owner_shown) return;
    // Must be called after the flag has changed, as the flag tells the direction. A control that
    // appears goes from an empty area to its drawn one; one that disappears goes from former_drawn
    // to whatever is still shown. Dirty is true even for a control that is now hidden, because the
    // place it left has to be repainted.
    bool now_visible = (flags_ & kQVObjectFlagVisible) != 0;
    RedrawOldAndNew(now_visible ? QVRectangle{0, 0, 0, 0} : former_drawn, false, true);
}

void QVControl::RedrawContent() {
    if (open_count_ == 0) return;
    bool shown = IsShownForRedraw();
    if (!shown && !layer_sprite_) return;
    // For a scrolling layer the cached tiles are kept and only the visible area is marked for
    // repainting. Whoever changes what the tiles show needs RedrawAll or RedrawRect, which drop
    // them.
    if (layer_mode_ == kQVLayerModeScrolling) {
        if (shown) Dirty(QVRedrawStackOf(this), GetDrawnRect());
        return;
    }
    InvalidateLayerRect(GetDrawnRect(), shown);
}

void QVControl::ScrollLayer(int32_t dx, int32_t dy) {
    // Moves only what the sprite shows. The update region does not grow here, so the repaint has
    // to be requested separately.
    if (open_count_ == 0 || layer_mode_ != kQVLayerModeScrolling || layer_id_ == 0) return;
    QVObject* stack = QVRedrawStackOf(this);
    QVTileCache* cache = CacheOf(stack);
    if (cache == nullptr) return;
    // An amount is a distance: the translation of the transform does not move it.
    QVGPoint mapped = QVGPointApplyAffineTransform(
        {float(dx), float(dy)}, QVRedrawWithoutTranslation(DeviceTransformOf(stack)));
    // At a device scale of 2, a dy of 10 moves the sprite by 20 device pixels.
    cache->ScrollSprite(layer_id_, int32_t(mapped.x), int32_t(mapped.y));
}

// Climbs from the control to the one that holds the tile cache layer it is painted in, narrowing
// the rectangle at each group on the way, and then drops the tiles there. The rectangle is passed
// by value because the climb changes it. Dirty decides only about the update region; the tiles are
// dropped in either case.
void QVControl::InvalidateLayerRect(QVRectangle rectangle, bool dirty) {
    if (IsEmpty(rectangle)) return;
    QVObject* stack = QVRedrawStackOf(this);
    QVTileCache* cache = CacheOf(stack);
    QVControl* layer = this;
    for (;;) {
        QVObject* owner = layer->GetOwner();
        // A control on no card (its owner a stack, or gone) shows nowhere.
        if (owner == nullptr) return;
        // A control directly on the card is the end of the climb whether it has a layer yet or
        // not; the layer id is tested after the loop.
        if (owner->GetType() == kQVObjectKindCard) break;
        // A child of a container group can have a layer of its own below the card level.
        if (cache != nullptr && layer->layer_id_ != 0) break;
        if (!IsGroup(owner)) return;
        auto group = static_cast<QVControl*>(owner);
        // A scrolling group keeps its tiles in content coordinates and must not clip to its
        // visible rectangle first, so it takes over the rest.
        if (group->layer_mode_ == kQVLayerModeScrolling) {
            group->InvalidateScrollingLayerRect(rectangle, dirty);
            return;
        }
        // A group clips its children, and its effects then apply to the clipped result, hence this
        // order. A change at 90,0 of 40 by 20 in a group at 0,0 of 100 by 100 shrinks to 10 by 20
        // before the effects widen it.
        rectangle = GrowByEffects(group->effects_, QVRectIntersect(rectangle, group->rect_));
        layer = group;
    }

    // Clipping to the groups may have left nothing, for example when the child lies outside its
    // group.
    if (IsEmpty(rectangle)) return;
    if (cache != nullptr && layer->layer_id_ != 0) {
        QVGAffineTransform transform = DeviceTransformOf(stack);
        if (!layer->layer_sprite_) {
            // Scenery is kept in card coordinates, so the full transform applies, translation
            // included.
            cache->UpdateScenery(layer->layer_id_, QVRectToDeviceRect(rectangle, transform));
        } else {
            // Sprite coordinates start at the top left of the sprite's layer area.
            QVRectangle area = layer->layer_mode_ == kQVLayerModeScrolling ? layer->GetContentRect()
                                                                           : layer->GetDrawnRect();
            // With the layer area at 100,50, a change at 110,60 becomes 10,10 in the sprite. The
            // translation of the transform places the card in the window and has no meaning inside
            // a sprite.
            cache->InvalidateSpriteRect(layer->layer_id_,
                                        QVRectToDeviceRect(Moved(rectangle, -area.x, -area.y),
                                                           QVRedrawWithoutTranslation(transform)));
        }
    }
    if (dirty) Dirty(stack, rectangle);
}

void QVControl::InvalidateScrollingLayerRect(const QVRectangle& rectangle, bool dirty) {
    if (IsEmpty(rectangle)) return;
    QVObject* stack = QVRedrawStackOf(this);
    QVTileCache* cache = CacheOf(stack);
    if (cache != nullptr && layer_id_ != 0) {
        QVGAffineTransform transform = DeviceTransformOf(stack);
        // Here both rectangles go through the full transform and are subtracted afterwards in
        // device coordinates, so the translation cancels out.
        QVGIntegerRectangle mapped = QVRectToDeviceRect(rectangle, transform);
        QVGIntegerRectangle content = QVRectToDeviceRect(GetContentRect(), transform);
        cache->InvalidateSpriteRect(layer_id_, MovedDevice(mapped, -content.x, -content.y));
    }
    // Tiles may be dropped anywhere in the content, but only the part inside the visible area of
    // the group can need a repaint on the screen.
    if (dirty) Dirty(stack, QVRectIntersect(rectangle, GetDrawnRect()));
}

void QVControl::RedrawOldAndNew(const QVRectangle& old_drawn, bool size_changed, bool dirty) {
    // A control that is not shown has no new area, so only its former place is left to repaint.
    QVRectangle now = IsShownForRedraw() ? GetDrawnRect() : QVRectangle{0, 0, 0, 0};
    InvalidateOldAndNew(old_drawn, now, size_changed, dirty);
}

void QVControl::InvalidateOldAndNew(const QVRectangle& old_drawn, const QVRectangle& now,
                                    bool size_changed, bool dirty) {
    // With an unchanged area there is nothing to move, and size_changed decides alone: it then
    // means that the content has to be drawn again.
    if (SameRect(old_drawn, now)) {
        if (!size_changed) return;
        if (layer_mode_ == kQVLayerModeScrolling)
            InvalidateScrollingLayerRect(GetContentRect(), dirty);
        else
            InvalidateLayerRect(now, dirty);
        return;
    }
    QVObject* stack = QVRedrawStackOf(this);
    QVTileCache* cache = CacheOf(stack);
    QVObject* owner = GetOwner();
    // A control on the card, or in a container group, has a layer to itself and can be moved or
    // reshaped as such. Any other is painted into the layer of a group above it, where both areas
    // have to be redrawn.
    bool own_layer =
        owner != nullptr &&
        (owner->GetType() == kQVObjectKindCard ||
         (IsGroup(owner) && static_cast<QVControl*>(owner)->layer_mode_ == kQVLayerModeContainer));
    if (!own_layer || cache == nullptr) {
        InvalidateLayerRect(old_drawn, dirty);
        InvalidateLayerRect(now, dirty);
        return;
    }
    if (dirty) {
        Dirty(stack, old_drawn);
        Dirty(stack, now);
    }
    // No layer has been assigned yet, so there are no tiles to drop; the update region has already
    // grown above.
    if (layer_id_ == 0) return;
    QVGAffineTransform transform = DeviceTransformOf(stack);
    if (!layer_sprite_) {
        // The cache gets both areas in one call, as the scenery has to be redrawn where the
        // control was and where it is now.
        cache->ReshapeScenery(layer_id_, QVRectToDeviceRect(old_drawn, transform),
                              QVRectToDeviceRect(now, transform));
    } else if (size_changed) {
        // A sprite that only moved is composited at its new place; a new size redraws it all.
        QVRectangle extent = layer_mode_ == kQVLayerModeScrolling ? GetContentRect() : old_drawn;
        cache->InvalidateSpriteRect(layer_id_,
                                    QVRectToDeviceRect({0, 0, extent.width, extent.height},
                                                       QVRedrawWithoutTranslation(transform)));
    }
}

void QVControl::UpdateTileCacheLayer(QVCard* card, const QVRectangle& rectangle) {
    if (card == nullptr) return;
    // A handle sits centered on the edge, so half of it lies outside, and one more pixel is added.
    // The division is whole: a handle size of 7 would grow the rectangle by 4 on each side.
    QVRectangle grown = QVRectInset(rectangle, -(kSelectionHandleSize / 2 + 1));
    QVObject* stack = card->GetOwner();
    if (QVTileCache* cache = CacheOf(stack))
        cache->UpdateScenery(card->GetForegroundLayerId(),
                             QVRectToDeviceRect(grown, DeviceTransformOf(stack)));
    DirtyStackRect(grown);
}

void QVControl::RedrawSelectionHandles() {
    // An unselected control has no handles, so nothing is redrawn for it.
    if (open_count_ == 0 || (state_ & kQVObjectStateSelected) == 0) return;
    UpdateTileCacheLayer(AsCurrentCard(QVRedrawStackOf(this)), rect_);
}

// Null comes back for a missing stack, a stack without a current card, or a current object of
// another kind. UpdateTileCacheLayer accepts that null, so callers can pass the result straight
// on.
QVCard* QVControl::AsCurrentCard(QVObject* stack) {
    if (stack == nullptr) return nullptr;
    QVObject* card = QVStackCurrentCard(stack);
    return card != nullptr && card->GetType() == kQVObjectKindCard ? static_cast<QVCard*>(card)
                                                                   : nullptr;
}

// ---- Layer attributes -----------------------------------------------------------------------

uint8_t QVControl::ComputeLayerAttributes(bool commit) {
    // The stored attributes hold until a change sets layer_changed_, as the effect setter does.
    // Code that alters something read below has to set it too, or the change is not noticed.
    if (!layer_changed_) return layer_mode_;
    if (layer_id_ == 0) {
        layer_mode_ = kQVLayerModeStatic;
        layer_opaque_ = false;
        layer_sprite_ = false;
    }
    uint32_t kind = GetType();
    bool opaque_flag = (flags_ & kQVObjectFlagOpaque) != 0;
    // The flag hides the border, so the test is inverted: a clear flag means that a border may be
    // drawn around the control.
    bool focus_border = (extra_flags_ & kQVObjectExtraHideFocusBorder) == 0;
    bool opaque = false;
    // Only groups and fields can count as opaque, and only with nothing around them that lets the
    // background through. A drop shadow or an outer glow does, as it spreads beyond the rectangle.
    if (effects_ == nullptr || !effects_->HasDropShadowOrOuterGlow()) {
        if (kind == kQVObjectKindGroup)
            opaque = opaque_flag && (flags_ & kGroupAdornments) == 0;
        else if (kind == kQVObjectKindField)
            opaque = opaque_flag && (flags_ & kFieldAdornments) == 0 && !focus_border;
    }
    bool unadorned = false;
    // Stricter than the test for opaque: any effect at all rules out a plain control, an inner one
    // included.
    if (effects_ == nullptr) {
        QVColor back;
        switch (kind) {
            case kQVObjectKindGroup:
                unadorned =
                    (flags_ & kGroupAdornments) == 0 &&
                    (!opaque_flag || (GetColor(1, back) && (flags_ & kGroupBackAdornments) == 0));
                break;
            case kQVObjectKindButton:
                // Without border and shadow, a filled button of the standard family reads as
                // style "opaque" (11), which paints its whole rectangle.
                unadorned = (flags_ & kButtonShowIcon) != 0 && (flags_ & kButtonAdornments) == 0 &&
                            !((flags_ & kButtonStyleBits) == 0 && opaque_flag) && !focus_border;
                break;
            case kQVObjectKindImage:
                unadorned = (flags_ & kQVObjectFlagShowBorder) == 0 && !focus_border &&
                            QVToImage(this)->GetRepKind() != kQVImageCompressionDrawing;
                break;
            case kQVObjectKindField:
                unadorned = (flags_ & kFieldAdornments) == 0 && !focus_border;
                break;
            default:
                break;
        }
    }
    uint8_t mode;
    bool sprite;
    switch (layer_mode_hint_) {
        case kQVLayerModeStatic:
            // With an ink other than these two, a control meant to be static is made a dynamic
            // sprite, so that it is composited apart from the scenery.
            sprite = ink_ != kQVInkSrcCopy && ink_ != kQVInkBlendSrcOver;
            mode = sprite ? kQVLayerModeDynamic : kQVLayerModeStatic;
            break;
        case kQVLayerModeDynamic:
            mode = kQVLayerModeDynamic;
            sprite = true;
            break;
        case kQVLayerModeScrolling:
            // Only a plain group can scroll as a layer; anything else with this hint still gets a
            // sprite, but a dynamic one.
            mode = kind == kQVObjectKindGroup && unadorned ? kQVLayerModeScrolling
                                                           : kQVLayerModeDynamic;
            sprite = true;
            break;
        case kQVLayerModeContainer:
            // A container has no sprite because its children hold the layers. A group that is
            // adorned or opaque has something of its own to paint and falls back to static.
            mode = kind == kQVObjectKindGroup && unadorned && !opaque ? kQVLayerModeContainer
                                                                      : kQVLayerModeStatic;
            sprite = false;
            break;
        default:
            return layer_mode_;
    }
    // The three attributes are stored together so that they describe the same state, and clearing
    // layer_changed_ lets later calls return at once.
    if (commit) {
        layer_mode_ = mode;
        layer_opaque_ = opaque;
        layer_sprite_ = sprite;
        layer_changed_ = false;
    }
    return layer_mode_;
}

// ---- Paint order ----------------------------------------------------------------------------

QVControl* QVControl::GetTopmostDescendant() {
    // Children are painted after their group and in ring order, so the last child, reached as prev
    // of the first, is on top. For a group with children A and B, where B is a group holding C and
    // D, the result is D. An empty group is its own topmost.
    QVControl* at = this;
    while (IsGroup(at)) {
        QVControl* first = FirstChild(at);
        if (first == nullptr) break;
        at = static_cast<QVControl*>(first->prev);
    }
    return at;
}

QVControl* QVControl::PreviousInPaintOrder() {
    QVObject* owner = GetOwner();
    if (owner == nullptr) return nullptr;
    QVControl* previous = nullptr;
    if (IsGroup(owner)) {
        // A group is painted before its children, so the step back from the first child leads to
        // the group itself. From a later child it leads to the topmost descendant of the sibling
        // before it.
        if (FirstChild(owner) == this) return static_cast<QVControl*>(owner);
        previous = static_cast<QVControl*>(prev);
    } else if (owner->GetType() == kQVObjectKindCard) {
        auto card = static_cast<QVCard*>(owner);
        QVObjectPointer* node = card->FindObjectPointer(this);
        // The pointers on a card form a ring too: Prev of the first would wrap around to the last,
        // so the first one has to end the walk here.
        if (node == nullptr || node == card->GetObjectPointers()) return nullptr;
        previous = node->Prev()->Get();
    }
    return previous != nullptr ? previous->GetTopmostDescendant() : nullptr;
}

QVControl* QVControl::NextInPaintOrder() {
    // The reverse of PreviousInPaintOrder: a group with children is followed by its first child.
    if (IsGroup(this))
        if (QVControl* first = FirstChild(this)) return first;
    QVControl* at = this;
    for (;;) {
        QVObject* owner = at->GetOwner();
        if (owner == nullptr) return nullptr;
        if (IsGroup(owner)) {
            auto next_child = static_cast<QVControl*>(at->next);
            // Coming back to the first child means that at was the last one. The walk then climbs
            // to the group and looks for what follows the group, over several levels if need be.
            if (next_child != FirstChild(owner)) return next_child;
            at = static_cast<QVControl*>(owner);
            continue;
        }
        if (owner->GetType() != kQVObjectKindCard) return nullptr;
        auto card = static_cast<QVCard*>(owner);
        QVObjectPointer* node = card->FindObjectPointer(at);
        // Wrapping around to the first pointer means that the end of the card is reached.
        if (node == nullptr || node->Next() == card->GetObjectPointers()) return nullptr;
        return node->Next()->Get();
    }
}

// ---- Drawing --------------------------------------------------------------------------------

void QVControl::Draw(QVContext&, const QVRectangle&, bool, bool) {}

void QVControl::DrawClipped(QVContext& context, const QVRectangle& dirty) {
    if (open_count_ == 0 || !IsShownForRedraw()) return;
    QVRectangle area = QVRectIntersect(dirty, GetDrawnRect());
    // Tested before Save, so that the early return leaves no saved state without its Restore.
    if (IsEmpty(area)) return;
    context.Save();
    // Opacity and ink are set to known values, so that Draw does not inherit what was drawn before
    // it.
    context.SetOpacity(255);
    context.SetFunction(kQVInkSrcCopy);
    if (has_layer_clip_) area = QVRectIntersect(area, layer_clip_rect_);
    context.ClipToRect(area);
    Draw(context, area, false, false);
    context.Restore();
}

void QVControl::DrawFocusBorder(QVContext& context, const QVRectangle&) {
    if (gQVLookAndFeel == kLookWindows || (extra_flags_ & kQVObjectExtraHideFocusBorder) != 0)
        return;
    // The outline lies outside the control: a rectangle at 10,10 of 100 by 50 gives 8,8 with 104
    // by 54. The Macintosh look pulls it in by one, to 9,9 with 102 by 52.
    QVRectangle outline = QVRectInset(rect_, -kFocusOutlineWidth);
    SetForeground(context, kFocusColorIndex, false, false, false);
    if (gQVLookAndFeel == kLookMacintosh) outline = QVRectInset(outline, 1);
    context.SetLineAttributes(kFocusOutlineWidth, 0, 0, 0);
    context.DrawRect(outline, true);
}

bool QVControl::DrawSceneryLayer(QVContext& context, const QVRectangle& dirty) {
    // The visible part of the card is set as the clip first, and the area of the control then
    // narrows it, so scenery stays within the card.
    context.SetClipToRect(QVStackVisibleCardRect(QVRedrawStackOf(this)));
    QVRectangle area = QVRectIntersect(dirty, GetDrawnRect());
    if (has_layer_clip_) area = QVRectIntersect(area, layer_clip_rect_);
    context.ClipToRect(area);
    context.SetFunction(kQVInkSrcCopy);
    context.SetOpacity(255);
    Draw(context, area, false, false);
    return true;
}

bool QVControl::DrawSpriteLayer(QVContext& context, const QVRectangle& dirty) {
    QVRectangle area = layer_mode_ == kQVLayerModeScrolling ? GetContentRect() : GetDrawnRect();
    // The dirty rectangle arrives in sprite coordinates and is moved to those of the card: with
    // the area at 100,50, a tile at 0,0 of 32 by 32 becomes 100,50 of 32 by 32. The intersection
    // drops what sticks out beyond the sprite.
    QVRectangle part = QVRectIntersect(Moved(dirty, area.x, area.y), area);
    // A tile with nothing to draw is a success, not a failure.
    if (IsEmpty(part)) return true;
    // The shifted origin lets Draw go on using card coordinates while the pixels land at the top
    // left of the sprite.
    context.SetOrigin(-area.x, -area.y);
    context.ClipToRect(part);
    context.SetFunction(kQVInkSrcCopy);
    context.SetOpacity(255);
    // The last argument is true here, whereas DrawClipped and DrawSceneryLayer pass false.
    Draw(context, part, false, true);
    return true;
}

// Bridges a plain callback to a method of the control. The context must have been made from a
// QVControl pointer, because a cast from void does not adjust the address of a pointer to another
// class in the hierarchy.
bool QVControl::SceneryLayerCallback(void* context, QVGContextRef graphics,
                                     const QVGIntegerRectangle& region) {
    return QVLayerCallbackWithContext(
        [](QVObject* object, QVContext& drawing, const QVRectangle& dirty) {
            return static_cast<QVControl*>(object)->DrawSceneryLayer(drawing, dirty);
        },
        static_cast<QVControl*>(context), graphics, region, false);
}

// The same bridge for a control with a sprite; the rectangle that reaches DrawSpriteLayer is
// relative to that sprite.
bool QVControl::SpriteLayerCallback(void* context, QVGContextRef graphics,
                                    const QVGIntegerRectangle& region) {
    return QVLayerCallbackWithContext(
        [](QVObject* object, QVContext& drawing, const QVRectangle& dirty) {
            return static_cast<QVControl*>(object)->DrawSpriteLayer(drawing, dirty);
        },
        static_cast<QVControl*>(context), graphics, region, true);
}
