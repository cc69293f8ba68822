// The card's part in layering and drawing: telling the tile cache of changes to the layer order,
// handing the card's layers to it, and drawing the card with its controls into a context.
#include "engine/exec/rectangles.h"
#include "engine/images/context.h"
#include "engine/images/tile_cache.h"
#include "engine/objects/card.h"
#include "engine/objects/control.h"
#include "engine/objects/globals.h"
#include "engine/objects/group_base.h"
#include "engine/objects/look.h"
#include "engine/objects/object_pointer.h"
#include "engine/objects/redraw.h"
#include "engine/objects/stack_base.h"
#include "engine/platform/theme.h"
#include "engine/script/layer_calls.h"

namespace {

constexpr uint32_t kContextKindNoBorder = 2;
using QVLook::kLookMacintosh;
// The modes are compared as a range, so their order matters: DrawBorder widens the border for 7 to
// 10, while ThemeDrawsMenuBackground takes 7 to 11.
constexpr uint32_t kModePulldown = 7;
constexpr uint32_t kModeCascade = 10;
// The last of the modes a stack shows as a menu panel in, from pulldown on.
constexpr uint32_t kModeComboBox = 11;
constexpr uint32_t kBackColorIndex = 1;
constexpr uint32_t kBorderColorIndex = 3;
constexpr uint32_t kTopColorIndex = 4;
constexpr uint32_t kBottomColorIndex = 5;

bool IsEmpty(const QVRectangle& rectangle) {
    return rectangle.width == 0 || rectangle.height == 0;
}

bool IsGroup(const QVObject* object) {
    return object != nullptr && object->GetType() == kQVObjectKindGroup;
}

// None for a group without children, so a caller that walks the ring has to test the head first.
QVControl* FirstChild(QVObject* group) {
    QVGroupBase* as_group = QVAsGroup(group);
    return as_group != nullptr ? as_group->GetControls() : nullptr;
}

// Takes a missing stack and an empty rectangle quietly, so callers pass on whatever they computed
// without testing it.
void Dirty(QVObject* stack, const QVRectangle& rectangle) {
    if (stack != nullptr && !IsEmpty(rectangle)) QVStackRequestRedraw(stack, rectangle);
}

// None stands both for a card without a stack and for a stack that does not render through a
// cache; callers then skip the layer bookkeeping.
QVTileCache* CacheOf(QVObject* stack) {
    return stack != nullptr ? QVStackTileCache(stack) : nullptr;
}

QVGIntegerRectangle Intersection(const QVGIntegerRectangle& first,
                                 const QVGIntegerRectangle& second) {
    return QVGIntegerRectangleIntersection(first, second);
}

// Whether the inner rectangle lies wholly inside the outer one.
bool Inside(const QVRectangle& inner, const QVRectangle& outer) {
    // Shared edges count as inside, so a rectangle lies inside itself.
    return inner.x >= outer.x && inner.y >= outer.y &&
           inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

// Walks a paint-order neighbour past container groups.
QVControl* PastContainers(QVControl* control, bool downwards) {
    // Containers are passed over because they hold no layer of their own: RenderControlLayer hands
    // over their children instead. The answer is none when the paint order runs out.
    while (control != nullptr && control->GetLayerMode() == kQVLayerModeContainer)
        control = downwards ? control->PreviousInPaintOrder() : control->NextInPaintOrder();
    return control;
}

// Strips of the given thickness along the top and left, or the bottom and right, edges.
void FillEdges(QVContext& context, const QVRectangle& rectangle, int32_t inset, bool top_left) {
    // For {0, 0, 10, 10} and inset 1 the strips are 8 long: the top one at y 1, the left one at x
    // 1, the bottom one at y 8 and the right one at x 8. The top-right and bottom-left corner
    // pixels belong to both pairs, so the pair drawn last colours them.
    int32_t x = rectangle.x + inset;
    int32_t y = rectangle.y + inset;
    int32_t width = int32_t(rectangle.width) - 2 * inset;
    int32_t height = int32_t(rectangle.height) - 2 * inset;
    // An inset that uses up the rectangle draws nothing: a width of 2 with inset 1 leaves 0.
    if (width <= 0 || height <= 0) return;
    if (top_left) {
        context.FillRect(QVRectSet(x, y, width, 1));
        context.FillRect(QVRectSet(x, y, 1, height));
    } else {
        context.FillRect(QVRectSet(x, y + height - 1, width, 1));
        context.FillRect(QVRectSet(x + width - 1, y, 1, height));
    }
}

}  // namespace

// ---- The layer order ------------------------------------------------------------------------

void QVCard::PaintNeighbours(QVObjectPointer* node, QVControl*& r_below, QVControl*& r_above) {
    // Cleared before the early return, so that a caller without a tile cache still gets two
    // defined values.
    r_below = nullptr;
    r_above = nullptr;
    // Only a tile cache asks for them.
    if (CacheOf(GetStack()) == nullptr) return;
    // The head is the lowest control and has nothing below it; its Prev() would wrap round to the
    // topmost. A group's children paint after the group, so the neighbour below is the last
    // descendant of the previous control, not that control itself.
    if (node != pointers_)
        if (QVControl* previous = node->Prev()->Get()) r_below = previous->GetTopmostDescendant();
    // What paints right after a group is its own first child. For the other controls it is the
    // next node, unless that is the head again, which means the control is the topmost.
    QVControl* control = node->Get();
    if (IsGroup(control) && FirstChild(control) != nullptr)
        r_above = FirstChild(control);
    else if (node->Next() != pointers_)
        r_above = node->Next()->Get();
}

void QVCard::LayerInserted(QVControl* control, QVControl* below, QVControl* above) {
    QVObject* stack = GetStack();
    // The redraw is asked for before the cache is looked up, because a stack without a cache needs
    // it too.
    Dirty(stack, control->GetDrawnRect());
    QVTileCache* cache = CacheOf(stack);
    if (cache == nullptr) return;
    // The attributes are computed afresh here, since the sprite and container tests below read
    // them.
    control->ResetLayer();
    control->ComputeLayerAttributes(true);
    // A sprite has a layer to itself and splits no scenery. A control at the very bottom or top of
    // the order has no scenery on both sides to split.
    if (control->IsLayerSprite() || below == nullptr || above == nullptr) return;
    below = PastContainers(below, true);
    // An id of 0 means that the control below has not been given a layer yet, so there are no
    // tiles to correct.
    if (below == nullptr || below->GetLayerId() == 0 || below->IsLayerSprite()) return;
    // The tiles spanning the boundary just below the new layer no longer hold.
    cache->InsertScenery(below->GetLayerId(), QVRectToDeviceRect(control->GetDrawnRect(),
                                                                 QVStackDeviceTransform(stack)));
    // The new control joins the scenery layer of the control below it. A container is left without
    // an id.
    if (control->GetLayerMode() != kQVLayerModeContainer) control->SetLayerId(below->GetLayerId());
}

void QVCard::LayerRemoved(QVControl* control, QVControl* below, QVControl* above) {
    QVObject* stack = GetStack();
    // The rectangle and the layer id are both read before ResetLayer, as the cache has to be told
    // about the layer the control used to have.
    QVRectangle drawn = control->GetDrawnRect();
    Dirty(stack, drawn);
    QVTileCache* cache = CacheOf(stack);
    uint32_t id = control->GetLayerId();
    if (cache == nullptr || id == 0) return;
    // No other control shares a sprite's layer, so dropping it is enough and the neighbours keep
    // their ids.
    if (control->IsLayerSprite()) {
        cache->InvalidateSprite(id);
        control->ResetLayer();
        return;
    }
    cache->UpdateScenery(id, QVRectToDeviceRect(drawn, QVStackDeviceTransform(stack)));
    control->ResetLayer();
    // The controls that shared the removed control's scenery layer join the layer below.
    below = PastContainers(below, true);
    above = PastContainers(above, false);
    // Nothing is left to merge when the control below already has the same id, and scenery cannot
    // join a sprite.
    if (below == nullptr || above == nullptr || below->GetLayerId() == id || below->IsLayerSprite())
        return;
    // Only the unbroken run above is renamed. With 5 below, 7 removed and 7, 7, 9 above, the two
    // 7s become 5 and the walk stops at 9. A sprite ends the run as well.
    for (QVControl* at = above; at != nullptr && !at->IsLayerSprite() && at->GetLayerId() == id;
         at = at->NextInPaintOrder())
        if (at->GetLayerMode() != kQVLayerModeContainer) at->SetLayerId(below->GetLayerId());
}

void QVCard::SetSizeAndRedraw(uint16_t width, uint16_t height) {
    // A copy, because SetSize changes rect_ and the strips below are measured from the old size.
    QVRectangle old = rect_;
    SetSize(width, height);
    QVObject* stack = GetStack();
    // A border moves with the edges, so strips alone would leave the old one standing inside the
    // card; the whole card is redrawn.
    if ((flags_ & kQVObjectFlagShowBorder) != 0) {
        Dirty(stack, rect_);
        return;
    }
    // Growing from 400 by 300 to 500 by 350 redraws {400, 0, 100, 350} and {0, 300, 500, 50},
    // which overlap in the new corner. A side that shrinks or stays adds no strip.
    if (width > old.width) Dirty(stack, QVRectSet(old.width, 0, width - old.width, height));
    if (height > old.height) Dirty(stack, QVRectSet(0, old.height, width, height - old.height));
}

void QVCard::ResetControlLayers(QVControl* control) {
    control->ResetLayer();
    if (!IsGroup(control)) return;
    QVControl* head = FirstChild(control);
    // The loop below reads the child before it tests for the end of the ring, so an empty group
    // must leave here.
    if (head == nullptr) return;
    QVControl* child = head;
    do {
        ResetControlLayers(child);
        child = static_cast<QVControl*>(child->next);
    } while (child != head);
}

// ---- Rendering through the tile cache -------------------------------------------------------

void QVCard::RenderLayers() {
    // The order of the calls is the stacking order: first the foreground with border and
    // selection, then the controls from the topmost down, and the background last.
    QVObject* stack = GetStack();
    QVTileCache* cache = CacheOf(stack);
    if (cache == nullptr) return;
    QVObjectPointer* head = pointers_;
    // After a flush the controls must not go on naming layers by their old ids, so all of them are
    // reset before the first one is rendered.
    if (cache->WasFlushed() && head != nullptr) {
        QVObjectPointer* pointer = head;
        do {
            if (QVControl* control = pointer->Get()) ResetControlLayers(control);
            pointer = pointer->Next();
        } while (pointer != head);
    }
    QVGAffineTransform transform = QVStackDeviceTransform(stack);
    QVRectangle visible = QVStackVisibleCardRect(stack);
    QVGIntegerRectangle device_visible = QVRectToDeviceRect(visible, transform);

    QVTileCacheLayer foreground = {foreground_layer_id_,
                                   QVRectToDeviceRect(rect_, transform),
                                   0,
                                   device_visible,
                                   255,
                                   kQVInkBlendSrcOver,
                                   ForegroundLayerCallback,
                                   this};
    cache->RenderScenery(foreground);
    // RenderScenery can change the id in the record. Keeping it lets the next pass name the same
    // layer again.
    foreground_layer_id_ = foreground.id;

    if (head != nullptr) {
        QVObjectPointer* pointer = head;
        do {
            // Stepping back before use starts the walk at the topmost control and ends it with the
            // head: a ring A, B, C is taken as C, B, A.
            pointer = pointer->Prev();
            if (QVControl* control = pointer->Get())
                RenderControlLayer(cache, control, visible, transform, true);
        } while (pointer != head);
    }

    // Unlike the foreground, this layer is marked opaque and covers just the visible part of the
    // card.
    QVTileCacheLayer background = {
        background_layer_id_, device_visible,          1,   device_visible, 255,
        kQVInkBlendSrcOver,   BackgroundLayerCallback, this};
    cache->RenderScenery(background);
    background_layer_id_ = background.id;
}

// Hands over one control, or a container's children in its place, and recurses with the clip
// narrowed to the container. With visible false it withdraws the layers instead, which is how the
// children of a former container lose theirs.
void QVCard::RenderControlLayer(QVTileCache* cache, QVControl* control,
                                const QVRectangle& parent_clip, const QVGAffineTransform& transform,
                                bool visible) {
    // Both old states are read before ComputeLayerAttributes replaces them; the later steps
    // compare old with new to find layers of the wrong sort.
    bool was_sprite = control->IsLayerSprite();
    bool was_container = control->GetLayerMode() == kQVLayerModeContainer;
    uint8_t mode = control->ComputeLayerAttributes(true);
    bool shown = control->IsVisible(false) || QVStackShowsInvisibleObjects(control);
    QVRectangle area = {0, 0, 0, 0};
    QVRectangle part = {0, 0, 0, 0};
    if (shown) {
        // A scrolling layer covers its whole content, while the part computed next limits what
        // shows to the drawn rectangle within the parent's clip.
        area = mode == kQVLayerModeScrolling ? control->GetContentRect() : control->GetDrawnRect();
        part = QVRectIntersect(control->GetDrawnRect(), parent_clip);
        if (control->HasLayerClip()) part = QVRectIntersect(part, control->GetLayerClipRect());
    }
    // The opacity turns a blend level of 0 to 100 into 255 to 0: level 0 gives 255, and level 50
    // gives 50 * 255 / 100 = 127.
    QVTileCacheLayer layer = {control->GetLayerId(),
                              QVRectToDeviceRect(area, transform),
                              uint8_t(control->IsLayerOpaque() ? 1 : 0),
                              QVRectToDeviceRect(part, transform),
                              uint32_t(100 - control->GetBlendLevel()) * 255 / 100,
                              control->GetInk(),
                              nullptr,
                              control};
    bool container = mode == kQVLayerModeContainer;
    // A group that has stopped being a container is still walked, with visible false, so that its
    // children give up the layers they had. The children are taken from the last to the first,
    // front to back like the card's ring.
    if (was_container || (container && visible)) {
        if (QVControl* head = FirstChild(control)) {
            QVControl* child = head;
            do {
                child = static_cast<QVControl*>(child->prev);
                RenderControlLayer(cache, child, part, transform, container && visible);
            } while (child != head);
        }
    }
    // A control that is not shown keeps no layer: it is dropped and gets a new one when shown.
    if (visible && shown) {
        if (container) return;
        if (control->IsLayerSprite()) {
            // The control was scenery until now, so its id names a scenery layer. That layer is
            // updated where the control lay, and the id of 0 asks for a new sprite.
            if (!was_sprite && layer.id != 0) {
                cache->UpdateScenery(layer.id, layer.region);
                layer.id = 0;
            }
            layer.callback = QVControl::SpriteLayerCallback;
            cache->RenderSprite(layer);
        } else {
            // The opposite change: the old sprite is dropped, and its id must not be passed on as
            // a scenery id.
            if (was_sprite && layer.id != 0) {
                cache->InvalidateSprite(layer.id);
                layer.id = 0;
            }
            // Scenery is cut to what shows, whereas a sprite keeps its full region and leaves the
            // cutting to the clip.
            layer.region = Intersection(layer.region, layer.clip);
            layer.callback = QVControl::SceneryLayerCallback;
            cache->RenderScenery(layer);
        }
        control->SetLayerId(layer.id);
        return;
    }
    // Without an id the cache holds nothing for this control, so there is nothing to withdraw.
    if (layer.id == 0) return;
    if (control->IsLayerSprite())
        cache->InvalidateSprite(layer.id);
    else
        cache->UpdateScenery(layer.id, QVRectToDeviceRect(control->GetDrawnRect(), transform));
    // Clearing the id makes the control start with a new layer when it is next shown, and keeps a
    // second pass from withdrawing the old one again.
    control->SetLayerId(0);
}

// ---- Drawing ------------------------------------------------------------------------------

bool QVCard::ThemeDrawsMenuBackground() const {
    if (!QVThemeDrawsMenus()) return false;
    QVStackBase* stack = QVAsStack(GetStack());
    // A card without a stack gets mode 0, which lies outside the menu range.
    uint32_t mode = stack != nullptr ? stack->GetMode() : 0;
    return mode >= kModePulldown && mode <= kModeComboBox;
}

bool QVCard::DrawThemedMenuBackground(QVContext& context, const QVRectangle& dirty) {
    if (!ThemeDrawsMenuBackground()) return false;
    // A scrolling panel's card is as tall as all its items: the frame is the panel's.
    QVRectangle frame = QVRectIntersect(rect_, QVStackVisibleCardRect(GetStack()));
    return QVThemeDrawMenuBackground(context.GetGraphicsContext(), dirty, frame, false);
}

void QVCard::Draw(QVContext& context, const QVRectangle& dirty) {
    // The answer is kept for the end of the method: a theme that drew the background drew the
    // frame too, so DrawBorder is left out.
    bool themed = DrawThemedMenuBackground(context, dirty);
    if (!themed) DrawBackground(context, dirty);
    QVObjectPointer* head = pointers_;
    if (head != nullptr) {
        QVObjectPointer* pointer = head;
        do {
            if (QVControl* control = pointer->Get()) control->DrawClipped(context, dirty);
            pointer = pointer->Next();
        } while (pointer != head);
    }
    // Drawing the controls may leave another opacity or ink in the context, which the border and
    // the selection must not inherit.
    context.SetOpacity(255);
    context.SetFunction(kQVInkSrcCopy);
    if (!themed) DrawBorder(context, dirty);
    DrawSelection(context, dirty);
}

void QVCard::DrawBackground(QVContext& context, const QVRectangle& dirty) {
    // The effective back colour or pattern, from the card or else its stack.
    SetForeground(context, kBackColorIndex, false, false, false);
    context.FillRect(dirty);
    // What is drawn over the background is not tiled with its pattern.
    if (context.GetFillStyle() != kQVFillStyleSolid)
        context.SetFillStyle(kQVFillStyleSolid, nullptr, 0, 0);
}

void QVCard::DrawBorder(QVContext& context, const QVRectangle& dirty) {
    if ((flags_ & kQVObjectFlagShowBorder) == 0 || context.GetKind() == kContextKindNoBorder)
        return;
    QVStackBase* stack = QVAsStack(GetStack());
    uint32_t mode = stack != nullptr ? stack->GetMode() : 0;
    // A macOS-look menu gets 3 whatever the card's own border width. Mode 11 is not included and
    // keeps border_width_.
    int32_t width =
        mode >= kModePulldown && mode <= kModeCascade && gQVLookAndFeel == kLookMacintosh
            ? 3
            : border_width_;
    // A dirty area that stays clear of the border needs no drawing. On a card of 200 by 100 with
    // width 3, anything within {3, 3, 194, 94} returns here.
    if (Inside(dirty, QVRectInset(rect_, width))) return;
    context.Save();
    context.ClipToRect(dirty);
    if ((flags_ & kQVObjectFlagThreeD) != 0) {
        // Each ring is one pixel wide and one pixel further in, so a width of 2 draws the insets 0
        // and 1.
        for (int32_t ring = 0; ring < width; ++ring) {
            SetForeground(context, kTopColorIndex, false, false, false);
            FillEdges(context, rect_, ring, true);
            SetForeground(context, kBottomColorIndex, false, false, false);
            FillEdges(context, rect_, ring, false);
        }
    } else if (width == 3) {
        // One plain outer line and two shaded rings at insets 1 and 2 make up the three pixels. A
        // card whose own border width is 3 is drawn this way too.
        SetForeground(context, kBorderColorIndex, false, false, false);
        context.SetLineAttributes(1, 0, 0, 0);
        // The bottom and right edges lie one pixel inside.
        context.DrawRect({rect_.x, rect_.y, uint16_t(rect_.width > 0 ? rect_.width - 1 : 0),
                          uint16_t(rect_.height > 0 ? rect_.height - 1 : 0)},
                         true);
        for (int32_t inset = 1; inset <= 2; ++inset) {
            SetForeground(context, kTopColorIndex, false, false, false);
            FillEdges(context, rect_, inset, true);
            SetForeground(context, kBottomColorIndex, false, false, false);
            FillEdges(context, rect_, inset, false);
        }
    } else {
        SetForeground(context, kBorderColorIndex, false, false, false);
        context.SetLineAttributes(uint16_t(width), 0, 0, 0);
        context.DrawRect(rect_, true);
    }
    context.Restore();
}

// Runs after every control has been drawn, so a selection is not covered by a control higher up.
void QVCard::DrawSelection(QVContext& context, const QVRectangle&) {
    QVObjectPointer* head = pointers_;
    if (head == nullptr) return;
    QVObjectPointer* pointer = head;
    do {
        QVControl* control = pointer->Get();
        if (control != nullptr && control->GetOpenCount() != 0 && control->IsShownForRedraw())
            control->DrawSelection(context);
        pointer = pointer->Next();
    } while (pointer != head);
}

// The cached counterpart of the end of Draw. It sets the ink and opacity itself because the tile
// cache calls it apart from the other layers.
bool QVCard::DrawForegroundLayer(QVContext& context, const QVRectangle& dirty) {
    context.SetFunction(kQVInkSrcCopy);
    context.SetOpacity(255);
    if (!ThemeDrawsMenuBackground()) DrawBorder(context, dirty);
    DrawSelection(context, dirty);
    return true;
}

// The cached counterpart of the start of Draw, with the drawing held to the visible part of the
// card.
bool QVCard::DrawBackgroundLayer(QVContext& context, const QVRectangle& dirty) {
    context.SetClipToRect(QVStackVisibleCardRect(GetStack()));
    context.SetFunction(kQVInkSrcCopy);
    context.SetOpacity(255);
    if (!DrawThemedMenuBackground(context, dirty)) DrawBackground(context, dirty);
    return true;
}

bool QVCard::ForegroundLayerCallback(void* context, QVGContextRef graphics,
                                     const QVGIntegerRectangle& region) {
    // The context is the card pointer that RenderLayers stored in the layer record, so the cast
    // back must name the same type. The lambda captures nothing and gets the card as its object.
    return QVLayerCallbackWithContext(
        [](QVObject* object, QVContext& drawing, const QVRectangle& dirty) {
            return static_cast<QVCard*>(object)->DrawForegroundLayer(drawing, dirty);
        },
        static_cast<QVCard*>(context), graphics, region, false);
}

bool QVCard::BackgroundLayerCallback(void* context, QVGContextRef graphics,
                                     const QVGIntegerRectangle& region) {
    return QVLayerCallbackWithContext(
        [](QVObject* object, QVContext& drawing, const QVRectangle& dirty) {
            return static_cast<QVCard*>(object)->DrawBackgroundLayer(drawing, dirty);
        },
        static_cast<QVCard*>(context), graphics, region, false);
}
