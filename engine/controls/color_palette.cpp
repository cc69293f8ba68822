// The colour palette control: cells of the display's default palette by its depth, the press
// choosing one.
#include "engine/controls/color_palette.h"

#include <new>

#include "engine/controls/control_copy.h"
#include "engine/images/context.h"
#include "engine/objects/globals.h"
#include "engine/objects/io_primitives.h"
#include "engine/objects/object_record.h"
#include "engine/objects/visitor.h"
#include "engine/platform/display.h"
#include "engine/script/colors.h"
#include "engine/script/object_kinds.h"
#include "engine/script/static_names.h"

namespace {

// Keeps the high byte of each 16-bit channel: red 0xFFFF, green 0x8000 and blue 0 give 0xFFFF8000.
// The set top byte keeps black, 0xFF000000, apart from the 0 that stands for no selection.
uint32_t Packed(const QVColor& color) {
    return 0xFF000000u | uint32_t(color.red >> 8) << 16 | uint32_t(color.green >> 8) << 8 |
           uint32_t(color.blue >> 8);
}

}  // namespace

// Columns come first, so depth 1 is two cells side by side. Depths 1, 2, 4 and 6 get 2, 4, 16 and
// 64 cells; any other depth, such as 8 or 32, gets 256.
QVColorPaletteGrid QVColorPaletteGridOfDepth(uint32_t depth) {
    switch (depth) {
        case 1:
            return {2, 1};
        case 2:
            return {2, 2};
        case 4:
            return {4, 4};
        case 6:
            return {8, 8};
        default:
            return {16, 16};
    }
}

QVRectangle QVColorPaletteCellRect(const QVRectangle& inside, QVColorPaletteGrid grid, uint32_t row,
                                   uint32_t column) {
    int64_t w = inside.width, h = inside.height;
    // Each far edge is computed by the same formula as the next cell's near edge, so rounding
    // leaves no gaps or overlaps. A width of 10 over 4 columns starts cells at 0, 2, 5 and 7, with
    // widths 2, 3, 2 and 3. An area narrower than its column count yields some cells of width 0.
    int64_t left = w * column / grid.columns, top = h * row / grid.rows;
    return QVRectangle{int16_t(inside.x + left), int16_t(inside.y + top),
                       uint16_t(w * (column + 1) / grid.columns - left),
                       uint16_t(h * (row + 1) / grid.rows - top)};
}

bool QVColorPaletteEntryAt(const QVRectangle& full, QVColorPaletteGrid grid, int32_t x, int32_t y,
                           uint32_t& r_entry) {
    int64_t dx = x - full.x, dy = y - full.y;
    // Also keeps the divisions below from dividing by zero, as no point passes for a width or
    // height of 0. r_entry is left untouched on false.
    if (dx < 0 || dy < 0 || dx >= full.width || dy >= full.height) return false;
    // The order matters: the row is rounded down before it is multiplied by the columns. In a 160
    // by 160 rectangle with 16 by 16 cells, the offset (25, 35) gives row 3 and column 2, entry
    // 50.
    r_entry =
        uint32_t(dy * grid.rows / full.height * grid.columns + dx * grid.columns / full.width);
    return true;
}

QVColorPaletteGrid QVColorPalette::CurrentGrid() {
    // With no display the depth counts as 32, which gives the 16 by 16 grid.
    return QVColorPaletteGridOfDepth(gQVDisplay != nullptr ? gQVDisplay->GetDepth() : 32);
}

uint32_t QVColorPalette::GetType() const {
    return kQVObjectKindColorPalette;
}

const char* QVColorPalette::GetTypeName() const {
    return "colorPalette";
}

bool QVColorPalette::VisitSelf(QVObjectVisitor& visitor) {
    return visitor.OnControl(this);
}

QVControl* QVColorPalette::Clone(QVObject* owner) {
    return QVControlCopyFor(*this, owner);
}

bool QVColorPalette::MouseMove(int16_t x, int16_t y) {
    if (!IsShownForHitTest()) return false;
    // A move or resize in progress belongs to the base class, even when the pointer has left the
    // rectangle.
    if ((state_ &
         (kQVControlStateGrabbed | kQVControlStateMovingSelection | kQVControlStateResizing)) != 0)
        return QVControl::MouseMove(x, y);
    // Stored before the inside test, since MouseDown gets no coordinates and reads this point.
    SetMousePosition(x, y);
    bool inside =
        x >= rect_.x && x < rect_.x + rect_.width && y >= rect_.y && y < rect_.y + rect_.height;
    if (!inside) return (state_ & kQVControlStatePressed) != 0;
    uint32_t tool = GetEffectiveTool();
    return tool == kQVToolBrowse || tool == kQVToolPointer;
}

bool QVColorPalette::MouseDown(uint16_t button) {
    // One press at a time: a second button is refused until MouseUp clears the bit.
    if ((state_ & kQVControlStatePressed) != 0) return false;
    state_ |= kQVControlStatePressed;
    if (button != 1) {
        SendMessageWithNumber(gQVNameMouseDown, button);
        return true;
    }
    switch (GetEffectiveTool()) {
        case kQVToolBrowse: {
            // A press held from outside picks nothing.
            uint32_t entry;
            if (QVColorPaletteEntryAt(rect_, CurrentGrid(), GetMouseX(), GetMouseY(), entry)) {
                QVColor color;
                QVDisplayGetPaletteColor(entry, color);
                // The colour is set before "mouseDown" is sent, so it is already the new one when
                // the message goes out.
                selected_color_ = Packed(color);
                RedrawAll();
            }
            SendMessageWithNumber(gQVNameMouseDown, 1);
            return true;
        }
        case kQVToolPointer:
            EditMouseDown(true);
            return true;
        default:
            return false;
    }
}

bool QVColorPalette::MouseUp(uint16_t button, bool release) {
    if ((state_ & kQVControlStatePressed) == 0) return false;
    // Cleared before the tool is looked at, so a tool changed between press and release can't
    // leave the control pressed.
    state_ &= ~uint32_t(kQVControlStatePressed);
    if (button != 1) {
        SendMessageWithNumber(gQVNameMouseUp, button);
        return true;
    }
    switch (GetEffectiveTool()) {
        case kQVToolBrowse:
            SendMessageWithNumber(gQVNameMouseUp, 1);
            return true;
        case kQVToolPointer:
            EditMouseUp(true, release);
            return true;
        default:
            return false;
    }
}

// Ignores the dirty rectangle and paints every cell from rect_.
void QVColorPalette::Draw(QVContext& context, const QVRectangle&, bool, bool) {
    uint32_t border = GetBorderWidth();
    int32_t w = rect_.width - 2 * int32_t(border), h = rect_.height - 2 * int32_t(border);
    QVColorPaletteGrid grid = CurrentGrid();
    context.SetFillStyle(kQVFillStyleSolid);
    // A border wider than half the palette leaves no room for cells.
    if (w > 0 && h > 0) {
        QVRectangle inside{int16_t(rect_.x + int32_t(border)), int16_t(rect_.y + int32_t(border)),
                           uint16_t(w), uint16_t(h)};
        for (uint32_t i = 0; i < grid.rows; ++i) {
            for (uint32_t j = 0; j < grid.columns; ++j) {
                QVRectangle cell = QVColorPaletteCellRect(inside, grid, i, j);
                QVColor color;
                // Entries run row by row, the same numbering that QVColorPaletteEntryAt returns;
                // the two must change together.
                QVDisplayGetPaletteColor(i * grid.columns + j, color);
                context.SetForeground(color);
                context.FillRect(cell);
                // The selection is matched by colour, not by index: equal palette entries are all
                // framed, and none is if the current palette lacks the colour.
                if (Packed(color) == selected_color_) Draw3DBorder(context, cell, 2, border);
            }
        }
    }
    if ((flags_ & kQVObjectFlagShowBorder) == 0) return;
    if ((flags_ & kQVObjectFlagThreeD) != 0)
        Draw3DBorder(context, rect_, 2, border);
    else
        DrawBorder(context, rect_, border);
}

QVIOStatus QVColorPalette::Save(QVIOHandle* stream, uint32_t part_id, bool force_extended,
                                uint32_t version, QVStackWriteState& x_state) {
    // The tag goes first and Load doesn't read it, so it must be consumed before Load is called.
    // The common record and the property sets then follow in the same order in both.
    QV_TRY_IO(QVIOWriteUInt8(kQVRecordTagColorPalette, stream));
    QV_TRY_IO(QVObject::Save(stream, part_id, force_extended, version, x_state));
    return SavePropertySets(stream, version);
}

QVIOStatus QVColorPalette::SaveExtendedData(QVObjectOutputStream& stream, uint32_t part_id,
                                            uint32_t version) {
    return SaveExtendedDataNoClassBlock(stream, part_id, version);
}

QVIOStatus QVColorPalette::Load(QVIOHandle* stream, uint32_t version, QVStackReadState& x_state) {
    QV_TRY_IO(QVObject::Load(stream, version, x_state));
    return LoadPropertySets(stream, version, x_state);
}

QVIOStatus QVColorPalette::LoadExtendedData(QVObjectInputStream& stream, uint32_t version,
                                            uint32_t length) {
    return LoadExtendedDataNoClassBlock(stream, version, length);
}

void QVColorPaletteRegisterRecordClass() {
    // The factory returns null when memory runs out instead of throwing, so its caller has to
    // check the result.
    QVObjectRecordRegisterClass(QVObjectRecordClass{
        kQVRecordTagColorPalette, []() -> QVControl* { return new (std::nothrow) QVColorPalette; },
        nullptr, 0});
}
