// Editing a control with the pointer tool and the creation tools: the eight selection handles,
// selecting on a press, resizing from a handle, moving the selection, drawing out a new control,
// and the messages and undo step of each.
#include <algorithm>
#include <cmath>

#include "engine/exec/engine_settings.h"
#include "engine/images/context.h"
#include "engine/objects/control.h"
#include "engine/objects/globals.h"
#include "engine/objects/input_state.h"
#include "engine/objects/look.h"
#include "engine/objects/selection.h"
#include "engine/objects/stack_base.h"
#include "engine/platform/display.h"
#include "engine/script/exec_context.h"
#include "engine/script/handler.h"
#include "engine/script/layer_calls.h"
#include "engine/script/object_handle.h"
#include "engine/script/static_names.h"

namespace {

constexpr uint32_t kModifierShift = 0x1;
constexpr uint32_t kModifierControl = 0x2;
constexpr uint32_t kModifierAlt = 0x4;
// HitTestHandles returns these bits and EditMouseDown puts them in state_, where DragResize reads
// which edges follow the pointer. Together they make 0xF00, the upper part of kEditBits.
constexpr uint32_t kEdgeLeft = 0x100;
constexpr uint32_t kEdgeRight = 0x200;
constexpr uint32_t kEdgeTop = 0x400;
constexpr uint32_t kEdgeBottom = 0x800;
// Just drawn, moving and the four edges: what every release clears.
constexpr uint32_t kEditBits = 0xF84;
using QVLook::kLookMacintosh;
constexpr uint8_t kChangedSize = 2;
constexpr uint8_t kChangedResized = 4;

// Holds a value at the limit instead of letting it wrap: 40000 becomes 32767, not a negative
// coordinate.
int16_t Clamp16(int64_t value) {
    return int16_t(std::clamp<int64_t>(value, INT16_MIN, INT16_MAX));
}

// Extents are unsigned, so -5 must become 0 and not a huge width; 70000 becomes 65535.
uint16_t ClampExtent(int64_t value) {
    return uint16_t(std::clamp<int64_t>(value, 0, UINT16_MAX));
}

// Clamped before snapping, because QVSnapToGrid works on a 16-bit coordinate.
int16_t Snapped(int64_t value) {
    int16_t coordinate = Clamp16(value);
    QVSnapToGrid(coordinate);
    return coordinate;
}

bool Contains(const QVRectangle& rectangle, int16_t x, int16_t y) {
    // The sums are made in 32 bits, so a rectangle at 32760 and 20 wide ends at 32780 instead of
    // wrapping.
    return x >= rectangle.x && y >= rectangle.y && x < int32_t(rectangle.x) + rectangle.width &&
           y < int32_t(rectangle.y) + rectangle.height;
}

}  // namespace

// Fills the array row by row without the centre: 0 to 2 along the top, 3 left, 4 right, 5 to 7
// along the bottom. HitTestHandles turns these indexes into edges, so the order must not change.
void QVControl::GetSelectionHandles(const QVRectangle& rectangle, QVRectangle r_handles[8]) {
    constexpr int32_t size = kQVSelectionHandleSize;
    constexpr int32_t half = size / 2;
    int32_t left = rectangle.x, top = rectangle.y;
    // Corner handles are centred on the corners. If the size were 8, a control at x 100 and 50
    // wide would have its columns at 96, 121 and 146.
    int32_t columns[3] = {left - half, left + ((int32_t(rectangle.width) - size) >> 1),
                          left + int32_t(rectangle.width) - half};
    int32_t rows[3] = {top - half, top + ((int32_t(rectangle.height) - size) >> 1),
                       top + int32_t(rectangle.height) - half};
    uint32_t index = 0;
    for (int32_t row = 0; row < 3; ++row)
        for (int32_t column = 0; column < 3; ++column)
            if (row != 1 || column != 1)
                r_handles[index++] = {Clamp16(columns[column]), Clamp16(rows[row]), size, size};
}

// Returns the edges that the handle at the point drags, or 0 if there is none or the location is
// locked. On a hit it also stores the pointer's distance from those edges in gQVResizeOffset,
// which DragResize needs.
uint32_t QVControl::HitTestHandles(int16_t x, int16_t y) {
    if ((flags_ & kQVObjectFlagLockLocation) != 0) return 0;
    QVRectangle handles[8];
    GetSelectionHandles(rect_, handles);
    int32_t hit = -1;
    // Searched from the last handle back, so where handles overlap on a tiny control the bottom
    // right one wins. StartNewControl depends on that.
    for (int32_t i = 7; i >= 0 && hit < 0; --i) {
        // One pixel more on each side makes the handle easier to catch: one at x 96 and 8 wide is
        // tested from 95 with a width of 10.
        QVRectangle grown = {Clamp16(handles[i].x - 1), Clamp16(handles[i].y - 1),
                             uint16_t(handles[i].width + 2), uint16_t(handles[i].height + 2)};
        if (Contains(grown, x, y)) hit = i;
    }
    if (hit < 0) return 0;
    uint32_t edges = 0;
    if (hit <= 2) {
        edges |= kEdgeTop;
        // The offset keeps the edge from jumping to the pointer. With a right edge at 150 pressed
        // at 148 the offset is 2, so a pointer at 160 puts the edge at 162 before snapping.
        gQVResizeOffset.y = Clamp16(int32_t(y) - rect_.y);
    } else if (hit >= 5) {
        edges |= kEdgeBottom;
        gQVResizeOffset.y = Clamp16(int32_t(rect_.y) + rect_.height - y);
    }
    // Handles 1 and 6 are the top and bottom middles and add no horizontal edge, just as 3 and 4
    // add no vertical one.
    if (hit == 0 || hit == 3 || hit == 5) {
        edges |= kEdgeLeft;
        gQVResizeOffset.x = Clamp16(int32_t(x) - rect_.x);
    } else if (hit == 2 || hit == 4 || hit == 7) {
        edges |= kEdgeRight;
        gQVResizeOffset.x = Clamp16(int32_t(rect_.x) + rect_.width - x);
    }
    return edges;
}

// The script hears of the press first; then focus is dropped, the selection is updated and a
// resize or move begins. Several of these calls can run handlers, so the control's life is checked
// between them.
void QVControl::EditMouseDown(bool start_drag) {
    QVHeldObjectHandle self(GetHandle());
    uint32_t status = SendMessageWithNumber(gQVNameMouseDown, 1);
    // A handler that completed normally has taken the press, and no editing follows unless
    // gQVExitAll is set.
    if (!self.IsLive() || (status == kQVExecStatusNormal && !gQVExitAll)) return;
    gQVExitAll = false;
    {
        QVHeldObjectHandle stack = QVHeldObjectHandle::Adopt(GetStackHandle());
        if (QVStackBase* as_stack = QVAsStack(stack.Get())) as_stack->FocusObject(nullptr);
    }
    if (!self.IsLive()) return;
    KeyFocusOut();
    if (!self.IsLive()) return;
    // Handles are tested before the control is selected. A control being drawn out needs this,
    // since its first press must already find the bottom right handle.
    uint32_t edges = HitTestHandles(mouse_x_, mouse_y_);
    state_ |= edges;
    bool shift = (gQVModifierState & kModifierShift) != 0;
    if ((state_ & kQVObjectStateSelected) != 0) {
        // Shift on a selected control takes it out of the selection, except on a handle, where
        // Shift keeps the proportions in DragResize.
        if (shift && edges == 0) {
            gQVSelection.Remove(this, true);
            return;
        }
        gQVSelection.MoveToFront(this);
    } else if (shift) {
        gQVSelection.Add(this, true);
    } else {
        gQVSelection.Replace(this);
    }
    if (!self.IsLive()) return;
    // The button may have come up while the calls above ran. Without this check a drag would begin
    // with no release left to end it.
    if (!QVMouseButtonIsDown(1)) {
        state_ &= ~kEditBits;
        return;
    }
    if (start_drag) {
        if ((state_ & kQVControlStateResizing) != 0) {
            QVUndoListClear();
            auto record = new (std::nothrow) QVUndoRecord{};
            if (record != nullptr) {
                record->kind = kQVUndoResize;
                record->rectangle = rect_;
                // Without memory the resize is only not undoable; the record is freed.
                (void)QVUndoListPush(gQVUndoList, this, record);
            }
            // A width of 0 counts as 1, so the ratio stays finite.
            gQVResizeAspect = double(rect_.height) / double(rect_.width != 0 ? rect_.width : 1);
        } else {
            uint32_t modifiers =
                gQVModifierState & (kModifierShift | kModifierControl | kModifierAlt);
            // The modifier must be held alone: Alt with the Macintosh look, Control otherwise.
            // With Shift held as well, the selection is moved and not duplicated.
            bool duplicate = gQVLookAndFeel == kLookMacintosh ? modifiers == kModifierAlt
                                                              : modifiers == kModifierControl;
            state_ |= kQVControlStateMovingSelection;
            gQVSelection.BeginDrag(mouse_x_, mouse_y_, duplicate);
        }
    }
    if ((state_ & kQVControlStateResizing) != 0) SetChangedFlags(kChangedSize);
}

// Moves the dragged edges, applies the Shift or Alt constraint, flips if the pointer crossed the
// opposite edge, mirrors about the centre if asked, and then sets the rectangle. The sums use 64
// bits and are clamped at the end.
void QVControl::DragResize(int16_t x, int16_t y) {
    int64_t left = rect_.x, top = rect_.y, width = rect_.width, height = rect_.height;
    int64_t old_left = left, old_top = top, old_width = width, old_height = height;
    if ((state_ & kEdgeLeft) != 0) {
        int64_t right = left + width;
        int64_t new_left = Snapped(int64_t(x) - gQVResizeOffset.x);
        // The right edge stays fixed. With edges at 100 and 150, a new left of 120 gives a width
        // of 30, and one beyond 150 stops there with a width of 0.
        left = std::min(new_left, right);
        width = right - left;
    } else if ((state_ & kEdgeRight) != 0) {
        int64_t new_right = Snapped(int64_t(x) + gQVResizeOffset.x);
        width = new_right < left ? 0 : new_right - left;
    }
    if ((state_ & kEdgeTop) != 0) {
        int64_t bottom = top + height;
        int64_t new_top = Snapped(int64_t(y) - gQVResizeOffset.y);
        top = std::min(new_top, bottom);
        height = bottom - top;
    } else if ((state_ & kEdgeBottom) != 0) {
        int64_t new_bottom = Snapped(int64_t(y) + gQVResizeOffset.y);
        height = new_bottom < top ? 0 : new_bottom - top;
    }
    if ((gQVModifierState & kModifierShift) != 0) {
        double ratio = gQVResizeAspect;
        double current = double(height) / double(width != 0 ? width : 1);
        // With a ratio of 0.5, a size of 100 by 80 is too tall and becomes 100 by 50, while 100 by
        // 40 becomes 80 by 40. When the top or left is dragged, it shifts by the difference so the
        // opposite edge stays put.
        if (ratio < current) {
            int64_t kept = int64_t(std::clamp(std::floor(double(width) * ratio), 0.0, 65535.0));
            if ((state_ & kEdgeTop) != 0) top += height - kept;
            height = kept;
        } else if (ratio > 0) {
            int64_t kept = int64_t(std::clamp(std::floor(double(height) / ratio), 0.0, 65535.0));
            if ((state_ & kEdgeLeft) != 0) left += width - kept;
            width = kept;
        }
    } else if ((gQVModifierState & kModifierAlt) != 0) {
        // Alt makes a square of the smaller side, so 80 by 50 becomes 50 by 50. Shift takes
        // precedence if both are held.
        if (width < height) {
            if ((state_ & kEdgeTop) != 0) top += height - width;
            height = width;
        } else {
            if ((state_ & kEdgeLeft) != 0) left += width - height;
            width = height;
        }
    }
    mouse_x_ = x;
    mouse_y_ = y;
    // Once the pointer crosses the fixed edge the dragged edge changes sides, so further moves
    // grow the control the other way, and its content is flipped to match.
    if (x < left && (state_ & kEdgeRight) != 0) {
        state_ = (state_ & ~kEdgeRight) | kEdgeLeft;
        FlipHorizontally();
    } else if (x > left + width && (state_ & kEdgeLeft) != 0) {
        state_ = (state_ & ~kEdgeLeft) | kEdgeRight;
        FlipHorizontally();
    }
    if (y < top && (state_ & kEdgeBottom) != 0) {
        state_ = (state_ & ~kEdgeBottom) | kEdgeTop;
        FlipVertically();
    } else if (y > top + height && (state_ & kEdgeTop) != 0) {
        state_ = (state_ & ~kEdgeTop) | kEdgeBottom;
        FlipVertically();
    }
    // Widening 100 to 150 by 20 on the right gives a left of 80 and a width of 70 + 100 - 80 = 90.
    // The control then spans 80 to 170, and its centre stays at 125.
    if (gQVCentered) {
        // The opposite edge mirrors the dragged one about the centre.
        if (left == old_left) left -= width - old_width;
        width = width + old_left - left;
        if (top == old_top) top -= height - old_height;
        height = height + old_top - top;
    }
    QVRectangle resized = {Clamp16(left), Clamp16(top), ClampExtent(width), ClampExtent(height)};
    SetRectAndRedraw(resized, true);
    ResizeParentGroup();
}

// Ends whichever edit was under way and sends its message. The bits are copied and cleared first,
// so handlers see a control that is no longer being dragged.
void QVControl::EditMouseUp(bool send_message, bool released_outside) {
    QVHeldObjectHandle self(GetHandle());
    uint32_t old = state_;
    state_ &= ~kEditBits;
    if ((old & kQVControlStateMovingSelection) != 0) {
        if (gQVSelection.EndDrag() && self.IsLive()) SendMessage(gQVNameMoveControl, nullptr);
    } else if ((old & kQVControlStateJustDrawn) != 0) {
        // A control being drawn out is also being resized, so this case must come before the
        // resize one; it then gets its new message and not resizeControl.
        SendNewMessage();
    } else if ((old & kQVControlStateResizing) != 0) {
        SendMessage(gQVNameResizeControl, nullptr);
    }
    if (!self.IsLive()) return;
    RedrawAll();
    // DoubleUp passes false, as it sends its own message afterwards.
    if (send_message)
        SendMessageWithNumber(released_outside ? gQVNameMouseRelease : gQVNameMouseUp, 1);
    if (self.IsLive() && (old & kQVControlStateResizing) != 0) SetChangedFlags(kChangedResized);
}

// Begins as a square the size of one handle and simulates a press on its bottom right handle, so
// drawing out a control is an ordinary resize.
void QVControl::StartNewControl(int16_t x, int16_t y) {
    QVSnapToGrid(x);
    QVSnapToGrid(y);
    ApplyRect({x, y, kQVSelectionHandleSize, kQVSelectionHandleSize});
    // The last pixel inside the square lies within handle 7, which HitTestHandles tries first.
    mouse_x_ = Clamp16(int32_t(x) + kQVSelectionHandleSize - 1);
    mouse_y_ = Clamp16(int32_t(y) + kQVSelectionHandleSize - 1);
    state_ |= kQVControlStatePressed | kQVControlStateJustDrawn;
    QVHeldObjectHandle self(GetHandle());
    // False leaves out the undo record and the selection move. The edge bits set by the press are
    // enough for MouseMove to resize.
    EditMouseDown(false);
    if (self.IsLive()) MouseMove(x, y);
}

// Draws above the control's own content, so the context's opacity, ink and smoothing are set anew
// instead of relying on what was left there.
void QVControl::DrawSelection(QVContext& context) {
    if ((state_ & kQVObjectStateSelected) == 0 || gQVHideSelectionHandles) return;
    context.SetOpacity(255);
    context.SetAntialias(true);
    context.SetFunction(kQVInkSrcCopy);
    DrawMarqueeRect(context, rect_);
    QVRectangle handles[8];
    GetSelectionHandles(rect_, handles);
    context.SetForeground(gQVSelectionHandleColor);
    bool locked = (flags_ & kQVObjectFlagLockLocation) != 0;
    // Handles without a fill mark a locked control, whose handles HitTestHandles does not let the
    // user drag. The solid fill is put back afterwards for later drawing.
    if (locked) context.SetFillStyle(kQVFillStyleNone);
    // The rectangles come from the same method that the hit test uses, so the handles drawn and
    // the handles caught agree.
    for (const QVRectangle& handle : handles)
        context.FillArc(handle, 0, 360);
    if (locked) context.SetFillStyle(kQVFillStyleSolid);
    context.SetAntialias(false);
}
