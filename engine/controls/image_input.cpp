// How an image answers the mouse in each tool, on the card and through the magnifier.
#include "engine/controls/image.h"
#include "engine/exec/rectangles.h"
#include "engine/exec/watch_cursor.h"
#include "engine/images/paint/paint_tools.h"
#include "engine/objects/input_state.h"
#include "engine/objects/interface_properties.h"
#include "engine/objects/selection.h"
#include "engine/objects/stack_base.h"
#include "engine/platform/display.h"
#include "engine/script/exec_context.h"
#include "engine/script/object_handle.h"
#include "engine/script/static_names.h"

namespace {

// The tool numbers that GetEffectiveTool is compared with in the mouse handlers. Numbers not
// listed, such as 12 to 14, take the default branches there.
enum : uint32_t {
    kToolBrowse = 1,
    kToolBrush = 2,
    kToolBucket = 3,
    kToolButton = 4,
    kToolCurve = 5,
    kToolDropper = 6,
    kToolEraser = 7,
    kToolField = 8,
    kToolGraphic = 9,
    kToolHelp = 10,
    kToolImage = 11,
    kToolPencil = 15,
    kToolPointer = 16,
    kToolPolygon = 17,
    kToolScrollbar = 21,
    kToolPlayer = 22,
    kToolBrowser = 23,
    kToolSelect = 24,
    kToolSpray = 25,
};

// The handles a resize drags.
constexpr uint32_t kResizingLeft = 0x100;
constexpr uint32_t kResizingTop = 0x400;

// The Control key of the modifier state.
constexpr uint32_t kControlKey = 2;
// How far outside the magnified area a press still grabs it.
constexpr int32_t kAreaGrip = 8;

bool ControlKeyDown() {
    return (gQVModifierState & kControlKey) != 0;
}

// The right and bottom edges lie outside: x 10 with width 5 covers 10 to 14. An empty rectangle
// holds no point.
bool Inside(const QVRectangle& r, int32_t x, int32_t y) {
    return x >= r.x && x < r.x + int32_t(r.width) && y >= r.y && y < r.y + int32_t(r.height);
}

// The dropper is not among them, so it never reaches the editable bitmap through the paint
// handlers.
bool IsPaintTool(uint32_t tool) {
    switch (tool) {
        case kQVPaintToolBrush:
        case kQVPaintToolBucket:
        case kQVPaintToolCurve:
        case kQVPaintToolEraser:
        case kQVPaintToolLine:
        case kQVPaintToolOval:
        case kQVPaintToolPencil:
        case kQVPaintToolPolygon:
        case kQVPaintToolRectangle:
        case kQVPaintToolRegular:
        case kQVPaintToolRounded:
        case kQVPaintToolSpray:
        case kQVPaintToolSelect:
            return true;
        default:
            return false;
    }
}

}  // namespace

// What the editable bitmap asks of the image while a paint tool works on it.
class QVImagePaintClient : public QVPaintClient {
public:
    // Made anew on the stack for each event with the tool of that moment. It refers to the image
    // without holding it, so it must not outlive the call it is passed to.
    QVImagePaintClient(QVImage& image, uint32_t tool) : image_(image), tool_(tool) {}
    uint32_t GetPaintTool() override { return tool_; }
    // The stamp's raster comes from the image in the tool's slot, so that image has to stay while
    // the stamp is used. A tool without a slot or image gives false and leaves r_stamp alone.
    bool GetPaintStamp(uint32_t tool, QVPaintStamp& r_stamp) override {
        const QVImagePaintImage* slot = QVImageGetPaintImage(tool);
        QVGRaster raster;
        if (slot == nullptr || slot->image == nullptr || !QVGImageGetRaster(slot->image, raster))
            return false;
        r_stamp = {raster, slot->hot_x, slot->hot_y};
        return true;
    }
    // Clearing the list first means one paint step at most can be undone. The record carries only
    // its kind; the earlier pixels stay with the editable bitmap, which Undo asks for them.
    void PushPaintUndo() override {
        QVUndoListClear();
        auto record = new (std::nothrow) QVUndoRecord{kQVUndoPaint, 0, 0, {}, 0};
        // A step that cannot be held is freed by the list; the paint goes on without undo.
        if (record != nullptr) (void)QVUndoListPush(gQVUndoList, &image_, record);
    }
    void RedrawPaintArea(const QVRectangle& area) override { image_.RedrawArea(area); }
    void SnapPaintPoint(int16_t& x, int16_t& y) override {
        QVSnapToGrid(x);
        QVSnapToGrid(y);
    }
    QVPattern* GetPaintPattern(bool pen) override { return QVInterfaceGetPaintPattern(pen); }
    // The stack under the mouse shows it: the image is there while it is painted on.
    void ShowPaintWatch(bool show) override {
        if (show)
            QVShowWatchCursor(nullptr);
        else
            QVHideWatchCursor(nullptr);
    }
    void HoldPaintSelection() override { image_.MarchSelectionFrame(double(gQVMoveSpeed)); }
    // Grabs for the input window of the image's own stack, so the pointer keeps reporting to it
    // during a stroke. Letting go needs no stack, and without a display neither does anything.
    void GrabPaintPointer(bool grab) override {
        if (gQVDisplay == nullptr) return;
        if (!grab) {
            gQVDisplay->UngrabPointer();
            return;
        }
        QVHeldObjectHandle stack = QVHeldObjectHandle::Adopt(image_.GetStackHandle());
        QVStackBase* own = QVAsStack(stack.Get());
        if (own != nullptr) gQVDisplay->GrabPointer(own->GetInputWindow());
    }
    // The drag command hides the selection handles for as long as it moves the mouse.
    bool IsScriptDragging() override { return gQVHideSelectionHandles; }
    void RestorePaintTool(uint32_t tool) override {
        QVExecContext context(&image_, nullptr, nullptr);
        context.ChooseTool(nullptr, tool);
    }

private:
    QVImage& image_;
    uint32_t tool_;
};

// Does not start editing: false means there is no editable bitmap or it did not take the move, and
// MouseMove then goes on to its own handling.
bool QVImage::PaintMouseMove(int16_t x, int16_t y) {
    QVImageRepMutable* editable = Editable();
    if (editable == nullptr) return false;
    QVImagePaintClient client(*this, GetEffectiveTool());
    editable->SetRect(rect_);
    return editable->MouseMove(client, x, y);
}

// The press is what makes an image editable. With the select tool, another image's selection is
// ended before this one starts editing.
bool QVImage::PaintMouseDown(uint16_t button) {
    // One image of the engine holds a selection.
    if (QVImage* edited = QVImageGetEdited();
        edited != nullptr && edited != this && GetEffectiveTool() == kQVPaintToolSelect)
        edited->EndSelection();
    if (!StartEditing()) return false;
    QVImageRepMutable* editable = Editable();
    QVImagePaintClient client(*this, GetEffectiveTool());
    // Moves made before the bitmap became editable never reached it. It therefore gets the image's
    // place and the current mouse point before the press, or the stroke would start from an older
    // point.
    editable->SetRect(rect_);
    (void)editable->MouseMove(client, GetMouseX(), GetMouseY());
    return editable->MouseDown(client, button);
}

bool QVImage::PaintMouseUp(uint16_t button) {
    QVImageRepMutable* editable = Editable();
    if (editable == nullptr) return false;
    QVImagePaintClient client(*this, GetEffectiveTool());
    editable->SetRect(rect_);
    return editable->MouseUp(client, button);
}

// The paint tools get the first chance. Without an editable bitmap, or when it declines, the click
// is handled like that of any other control.
bool QVImage::DoubleDown(uint16_t button) {
    QVImageRepMutable* editable = Editable();
    if (editable != nullptr && IsPaintTool(GetEffectiveTool())) {
        QVImagePaintClient client(*this, GetEffectiveTool());
        if (editable->DoubleDown(client, button)) return true;
    }
    return QVImageBase::DoubleDown(button);
}

bool QVImage::DoubleUp(uint16_t button) {
    QVImageRepMutable* editable = Editable();
    if (editable != nullptr && IsPaintTool(GetEffectiveTool())) {
        QVImagePaintClient client(*this, GetEffectiveTool());
        if (editable->DoubleUp(client, button)) return true;
    }
    return QVImageBase::DoubleUp(button);
}

void QVImage::EndPaintAction() {
    if (QVImageRepMutable* editable = Editable()) {
        QVImagePaintClient client(*this, GetEffectiveTool());
        editable->EndToolIfTracking(client);
    }
}

void QVImage::BeginPaintUndoStep() {
    if (QVImageRepMutable* editable = Editable()) {
        QVImagePaintClient client(*this, GetEffectiveTool());
        editable->BeginUndoStep(client);
    }
}

// Paint steps are undone by the editable bitmap, other kinds by the base class. If the bitmap is
// no longer there, a paint step changes nothing and nothing is redrawn.
void QVImage::Undo(QVUndoRecord* record) {
    if (record->kind != kQVUndoPaint) {
        QVImageBase::Undo(record);
        return;
    }
    QVImageRepMutable* editable = Editable();
    if (editable != nullptr && editable->Undo()) RedrawAll();
}

// What a paint step keeps is held by the editable bitmap rather than by the record, so it is
// released there.
void QVImage::FreeUndo(QVUndoRecord* record) {
    if (record->kind == kQVUndoPaint) {
        if (QVImageRepMutable* editable = Editable()) editable->FreeUndo();
        return;
    }
    QVImageBase::FreeUndo(record);
}

bool QVImage::MouseMove(int16_t x, int16_t y) {
    uint32_t tool = GetEffectiveTool();
    if (!IsShownForHitTest()) return false;
    // A disabled image ignores the mouse only in the browse tool, so it can still be selected and
    // edited in the others.
    if ((flags_ & kQVObjectFlagDisabled) != 0 && tool == kToolBrowse) return false;
    // Stored before any handler runs, because the press, the release and the hit test read the
    // point back through GetMouseX and GetMouseY.
    SetMousePosition(x, y);
    // A drag of the magnified area goes before every tool, so no paint stroke follows the mouse
    // meanwhile.
    if ((state_ & kQVImageStateDraggingArea) != 0) {
        DragMagnifiedArea(x, y);
        return true;
    }
    if (IsPaintTool(tool) && PaintMouseMove(x, y)) return true;
    switch (tool) {
        case kToolBrowse:
        case kToolHelp:
        case kToolImage:
        case kToolPointer:
            return QVImageBase::MouseMove(x, y);
        case kToolButton:
        case kToolDropper:
        case kToolField:
        case kToolGraphic:
        case kToolScrollbar:
        case kToolPlayer:
        case kToolBrowser:
            return false;
        default:
            // Reached by a paint tool only when the bitmap did not take the move. An image that
            // shows a file sends no message here.
            if (!QVStringIsEmpty(GetFileName()) || !Inside(rect_, x, y)) return false;
            SendMessageWithTwoNumbers(gQVNameMouseMove, x, y);
            return true;
    }
}

// The pressed bit pairs this with MouseUp: a second press before the release is refused, and a
// release without a press is ignored.
bool QVImage::MouseDown(uint16_t button) {
    if ((state_ & kQVControlStatePressed) != 0) return false;
    // While a menu is open, the press goes straight to QVObject and the pressed bit stays clear.
    if ((state_ & kQVObjectStateMenuOpen) != 0) return QVObject::MouseDown(button);
    state_ |= kQVControlStatePressed;
    // Button 2 sends its message in every tool and goes no further, as the next line lets only
    // buttons 1 and 3 through.
    if (button == 2) SendMessageWithNumber(gQVNameMouseDown, 2);
    if (button != 1 && button != 3) return true;
    uint32_t tool = GetEffectiveTool();
    switch (tool) {
        case kToolBrowse:
            SendMessageWithNumber(gQVNameMouseDown, button);
            return true;
        case kToolHelp:
            return true;
        case kToolImage:
        case kToolPointer:
            if (button == 3) {
                SendMessageWithNumber(gQVNameMouseDown, 3);
                return true;
            }
            // The magnifier is closed and edited pixels are stored before the image is handled as
            // an object to select, move or resize.
            if (IsMagnified()) EndMagnify(true);
            if (IsEditable()) (void)StoreEditedBitmap();
            // This comes before the test below, which reads from state_ whether the press began a
            // resize and which edges it drags.
            EditMouseDown(true);
            // With Control a handle shows more or less of the pixels instead of scaling them.
            if ((state_ & kQVControlStateResizing) != 0 && ControlKeyDown())
                BeginCropResize((state_ & kResizingLeft) != 0, (state_ & kResizingTop) != 0);
            return true;
        default:
            break;
    }
    QVImageMagnifySettings& settings = QVImageGetMagnifySettings();
    int32_t x = GetMouseX(), y = GetMouseY();
    // The area is kept relative to the image, so it is shifted to card coordinates before it is
    // compared with the mouse.
    QVRectangle area = QVRectOffset(settings.area, rect_.x, rect_.y);
    // Only the band of 8 around the area grabs it. If its left edge is at 150 on the card, a press
    // at 145 drags it, while one at 155 goes on to the tool.
    if (IsMagnified() && !Inside(area, x, y) && Inside(QVRectInset(area, -kAreaGrip), x, y)) {
        settings.drag_x = int16_t(x);
        settings.drag_y = int16_t(y);
        RedrawAreaFrame(area);
        state_ |= kQVImageStateMagnify | kQVImageStateDraggingArea;
        return true;
    }
    // With these four tools, Control and a press open the magnifier at the pressed point, given
    // relative to the image, or close it. No paint is laid down.
    if (ControlKeyDown() &&
        (tool == kToolBrush || tool == kToolEraser || tool == kToolPencil || tool == kToolSpray)) {
        if (IsMagnified())
            EndMagnify(true);
        else
            StartMagnify(x - rect_.x, y - rect_.y);
        return true;
    }
    // The press counts as handled even when painting could not start.
    if (IsPaintTool(tool)) (void)PaintMouseDown(button);
    return true;
}

bool QVImage::MouseUp(uint16_t button, bool release) {
    if ((state_ & kQVControlStatePressed) == 0) return false;
    if ((state_ & kQVObjectStateMenuOpen) != 0) return QVObject::MouseUp(button, release);
    state_ &= ~uint32_t(kQVControlStatePressed);
    if ((state_ & kQVControlStateGrabbed) != 0) {
        EndGrab(button);
        return true;
    }
    // The press that began this drag never reached the tool, so its release is kept from it as
    // well.
    if ((state_ & kQVImageStateDraggingArea) != 0) {
        state_ &= ~uint32_t(kQVImageStateDraggingArea);
        return true;
    }
    uint32_t tool = GetEffectiveTool();
    // A release flagged by the caller never counts as a hit, so the browse tool then sends
    // mouseRelease instead of mouseUp.
    bool hit = !release && HitTest(QVRectangle{GetMouseX(), GetMouseY(), 1, 1});
    switch (tool) {
        case kToolBrowse:
            SendMessageWithNumber(hit ? gQVNameMouseUp : gQVNameMouseRelease, button);
            return true;
        case kToolHelp:
            SendHelp();
            return true;
        case kToolImage:
        case kToolPointer:
            if (button != 1) {
                SendMessageWithNumber(release ? gQVNameMouseRelease : gQVNameMouseUp, button);
                return true;
            }
            // The crop is settled before EditMouseUp finishes the drag. The message goes out last,
            // so a script handling it finds the final size and pixels.
            EndCropResize();
            EditMouseUp(false, release);
            if (IsMagnified()) RedrawMagnifier();
            SendMessageWithNumber(hit ? gQVNameMouseUp : gQVNameMouseRelease, 1);
            return true;
        default:
            if (IsPaintTool(tool)) (void)PaintMouseUp(button);
            return true;
    }
}

// Takes the area in card coordinates and redraws it with the grip band around it.
void QVImage::RedrawAreaFrame(const QVRectangle& area) {
    // Whole bytes of the ants' pattern: the redrawn columns start and end on multiples of 8.
    QVRectangle frame = QVRectInset(area, -kAreaGrip);
    // Division rounds towards zero, so each sign needs its own form to round outwards. A left edge
    // of 13 becomes 8 and one of -13 becomes -16; a right edge of 21 becomes 24 and one of -13
    // becomes -8.
    int32_t left = frame.x >= 0 ? frame.x / 8 * 8 : -((-frame.x + 7) / 8 * 8);
    int32_t right = frame.x + int32_t(frame.width);
    right = right >= 0 ? (right + 7) / 8 * 8 : -(-right / 8 * 8);
    frame.x = int16_t(left);
    frame.width = uint16_t(right - left);
    RedrawRect(frame);
}

// Moves the area by the distance between the mouse and the drag point, held inside the visible
// part of the image.
void QVImage::DragMagnifiedArea(int16_t x, int16_t y) {
    QVImageMagnifySettings& settings = QVImageGetMagnifySettings();
    QVRectangle old_area = settings.area;
    QVRectangle moved = QVRectOffset(old_area, x - settings.drag_x, y - settings.drag_y);
    settings.area = QVRectMoveInside(moved, GetVisibleArea());
    // The drag point follows the area, not the mouse. If the mouse goes from 100 to 120 but the
    // area stops after 5, the point becomes 105, and the area moves back only once the mouse is
    // left of 105. Otherwise it would slip away from the place where it was gripped.
    settings.drag_x = int16_t(settings.drag_x + settings.area.x - old_area.x);
    settings.drag_y = int16_t(settings.drag_y + settings.area.y - old_area.y);
    if (settings.area.x == old_area.x && settings.area.y == old_area.y) return;
    // The union covers both the old frame, which has to vanish, and the new one.
    QVRectangle both = QVRectUnion(old_area, settings.area);
    RedrawRect(QVRectInset(QVRectOffset(both, rect_.x, rect_.y), -kAreaGrip));
    RedrawMagnifier();
}

// Turns a point of the magnifier into one on the card. With factor 8, x 20 falls on pixel 2; an
// image at 100 with its area at 30 gives 132. The factor must not be 0, since it divides.
bool QVImage::MagnifyMouseMove(int16_t x, int16_t y) {
    const QVImageMagnifySettings& settings = QVImageGetMagnifySettings();
    int32_t factor = int32_t(settings.factor);
    SetMousePosition(int16_t(x / factor + rect_.x + settings.area.x),
                     int16_t(y / factor + rect_.y + settings.area.y));
    if (IsPaintTool(GetEffectiveTool())) (void)PaintMouseMove(GetMouseX(), GetMouseY());
    return true;
}

// Like MouseDown for presses in the magnifier, whose point MagnifyMouseMove has already turned
// into card coordinates. The tools listed in the switch paint without setting the pressed bit.
bool QVImage::MagnifyMouseDown(uint16_t button) {
    if ((state_ & kQVControlStatePressed) != 0) return false;
    uint32_t tool = GetEffectiveTool();
    if (tool == kToolDropper) {
        PickMagnifiedColor();
        return true;
    }
    // Control closes the magnifier in any tool but the dropper, which has returned by now.
    if (ControlKeyDown()) {
        EndMagnify(true);
        return false;
    }
    switch (tool) {
        case kToolBrush:
        case kToolBucket:
        case kToolCurve:
        case kToolEraser:
        case kToolPencil:
        case kToolPolygon:
        case kToolSpray:
            (void)PaintMouseDown(button);
            return false;
        case kToolSelect:
            (void)PaintMouseDown(button);
            return false;
        default:
            break;
    }
    state_ |= kQVControlStatePressed;
    return button != 2;
}

// Clears the pressed bit without testing it, because the painting presses above never set it. True
// only when a paint tool took the release.
bool QVImage::MagnifyMouseUp(uint16_t button) {
    state_ &= ~uint32_t(kQVControlStatePressed);
    return IsPaintTool(GetEffectiveTool()) && PaintMouseUp(button);
}

bool QVImage::MagnifyDoubleDown(uint16_t) {
    return false;
}

bool QVImage::MagnifyDoubleUp(uint16_t) {
    return false;
}

// Keeps the size from before the drag and which edges move. Drawing and EndCropResize need both to
// keep the pixels in place while rect_ changes.
void QVImage::BeginCropResize(bool left_edge, bool top_edge) {
    state_ |= kQVImageStateCropResize;
    m_crop_width = rect_.width;
    m_crop_height = rect_.height;
    m_crop_left = left_edge;
    m_crop_top = top_edge;
}

void QVImage::EndCropResize() {
    if (!IsCropResizing()) return;
    QVRectangle now = rect_;
    QVRectangle at;
    int32_t sx = 0, sy = 0;
    // Worked out while rect_ is still the dragged rectangle, because it is replaced below.
    GetCropPlacement(at, sx, sy);
    state_ &= ~uint32_t(kQVImageStateCropResize);
    // A drag that ends at the starting size crops nothing, so the pixels are not touched.
    if (now.width == m_crop_width && now.height == m_crop_height) return;
    // Crop takes the pixels where they lie at their own size.
    rect_ = {int16_t(at.x - sx), int16_t(at.y - sy), uint16_t(m_crop_width),
             uint16_t(m_crop_height)};
    // Pixel sx lies at at.x, so the full picture begins at at.x - sx: 120 and 20 give 100. With
    // rect_ set to that full place, Crop can take the dragged rectangle in card coordinates. If it
    // fails, the image keeps the dragged rectangle.
    if (!Crop(now)) rect_ = now;
}
