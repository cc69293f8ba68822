// The colour palette control: the display's palette as a grid of cells, remembering the colour
// clicked last.
#pragma once

#include <cstdint>

#include "engine/objects/control.h"

// The grid of a display depth (bits a pixel).
struct QVColorPaletteGrid {
    uint32_t columns;
    uint32_t rows;
};
QVColorPaletteGrid QVColorPaletteGridOfDepth(uint32_t depth);
// Cell (row, column) of the grid over the area inside the border; the cells share the area out
// to its last pixel.
QVRectangle QVColorPaletteCellRect(const QVRectangle& inside, QVColorPaletteGrid grid, uint32_t row,
                                   uint32_t column);
// The palette entry a press at the point chooses, over the full rectangle with the border; false
// outside it or for a rectangle of no size.
[[nodiscard]] bool QVColorPaletteEntryAt(const QVRectangle& full, QVColorPaletteGrid grid,
                                         int32_t x, int32_t y, uint32_t& r_entry);

class QVColorPalette : public QVControl {
public:
    QVColorPalette() = default;
    // The selected colour is the palette's own; a copy starts with none.
    QVColorPalette(const QVColorPalette& source) : QVControl(source) {}
    QVColorPalette& operator=(const QVColorPalette&) = delete;

    uint32_t GetType() const override;
    const char* GetTypeName() const override;
    bool VisitSelf(QVObjectVisitor& visitor) override;
    QVControl* Clone(QVObject* owner) override;
    // Tag 17: the common record and the property sets; the selected colour is not kept.
    [[nodiscard]] QVIOStatus Save(QVIOHandle* stream, uint32_t part_id, bool force_extended,
                                  uint32_t version, QVStackWriteState& x_state) override;
    [[nodiscard]] QVIOStatus SaveExtendedData(QVObjectOutputStream& stream, uint32_t part_id,
                                              uint32_t version) override;
    [[nodiscard]] QVIOStatus Load(QVIOHandle* stream, uint32_t version,
                                  QVStackReadState& x_state) override;
    [[nodiscard]] QVIOStatus LoadExtendedData(QVObjectInputStream& stream, uint32_t version,
                                              uint32_t length) override;

    // Keeps the point for the next press; takes the mouse inside in browse and pointer, and
    // outside while pressed.
    bool MouseMove(int16_t x, int16_t y) override;
    // Button 1 in browse picks the cell under the last point, over the full rectangle with the
    // border, and sends "mouseDown" 1; in pointer it is an edit-mode press.
    bool MouseDown(uint16_t button) override;
    // "mouseUp" with the button, also when released outside: never "mouseRelease".
    bool MouseUp(uint16_t button, bool release) override;
    // The cells inside the border, the selected one framed, then the border.
    void Draw(QVContext& context, const QVRectangle& dirty, bool isolated, bool sprite) override;

    // 0xFFRRGGBB, 0 for none.
    uint32_t GetSelectedColor() const { return selected_color_; }
    // The grid for the display's depth now.
    static QVColorPaletteGrid CurrentGrid();

private:
    uint32_t selected_color_ = 0;
};

void QVColorPaletteRegisterRecordClass();
