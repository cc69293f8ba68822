// The magnifier control of the "Magnify" stack: the view of the image in magnify mode, which
// takes every press and move made in it.
#pragma once

#include <cstdint>

#include "engine/objects/control.h"

class QVMagnifier : public QVControl {
public:
    QVMagnifier() = default;
    QVMagnifier(const QVMagnifier& source) : QVControl(source) {}
    QVMagnifier& operator=(const QVMagnifier&) = delete;

    uint32_t GetType() const override;
    bool VisitSelf(QVObjectVisitor& visitor) override;
    QVControl* Clone(QVObject* owner) override;
    // Tag 16: the common record alone.
    [[nodiscard]] QVIOStatus Save(QVIOHandle* stream, uint32_t part_id, bool force_extended,
                                  uint32_t version, QVStackWriteState& x_state) override;
    [[nodiscard]] QVIOStatus SaveExtendedData(QVObjectOutputStream& stream, uint32_t part_id,
                                              uint32_t version) override;
    [[nodiscard]] QVIOStatus Load(QVIOHandle* stream, uint32_t version,
                                  QVStackReadState& x_state) override;
    [[nodiscard]] QVIOStatus LoadExtendedData(QVObjectInputStream& stream, uint32_t version,
                                              uint32_t length) override;
    // Opening makes it the engine's magnifier; closing ends magnify mode, the "Magnify" stack
    // left as it is.
    uint32_t Open() override;
    void Close() override;
    // It never takes the keyboard focus.
    bool FocusNext(bool restart) override;
    bool FocusPrevious(bool restart) override;
    // Each goes to the image in magnify mode; nothing is taken without one. The first move
    // after opening or losing the mouse shows the tool's cursor.
    bool MouseMove(int16_t x, int16_t y) override;
    void LoseMouseFocus() override;
    bool MouseDown(uint16_t button) override;
    bool MouseUp(uint16_t button, bool release) override;
    bool DoubleDown(uint16_t button) override;
    bool DoubleUp(uint16_t button) override;
    // The magnified area of the image; nothing without one.
    void Draw(QVContext& context, const QVRectangle& dirty, bool isolated, bool sprite) override;

private:
    uint16_t cursor_set_ = 0;
};

void QVMagnifierRegisterRecordClass();
