// A scrollbar: a value inside a numeric range, shown as a scroll bar, a scale or a progress
// bar. So far its range and increments with their defaults, the arrows, track and thumb of the
// scroll bar look and their tracking, and the part the pointer hovers.
#pragma once

#include <cstdint>

#include "engine/objects/control.h"

// Scrollbar flags.
// Set while the bar lies horizontally.
constexpr uint32_t kQVScrollbarFlagHorizontal = 0x1;
// The record carries the position, thumb size and increments.
constexpr uint32_t kQVScrollbarFlagSaveValues = 0x4000;
// ... and the range's texts and the number format.
constexpr uint32_t kQVScrollbarFlagSaveRange = 0x10000;
constexpr uint32_t kQVScrollbarFlagShowValue = 0x20000;

// State bits of a scroll bar's draw record for the theme.
enum : uint32_t {
    // The part being drawn is held.
    kQVThemeDrawStatePressed = 0x2,
    // The part being drawn is the one under the pointer.
    kQVThemeDrawStateHotPart = 0x10,
    // The pointer is over some part of the bar.
    kQVThemeDrawStateHot = 0x40,
};

class QVScrollbar : public QVControl {
public:
    // A horizontal scroll bar of 20 by 20 over 0 to 65535 that takes the keyboard focus.
    QVScrollbar();
    // The range, thumb, increments and style of the source (the template's copies); no part
    // hovered or pressed.
    QVScrollbar(const QVScrollbar& source);
    QVScrollbar& operator=(const QVScrollbar&) = delete;
    ~QVScrollbar() override;

    uint32_t GetType() const override;
    const char* GetTypeName() const override;
    bool VisitSelf(QVObjectVisitor& visitor) override;
    QVControl* Clone(QVObject* owner) override;
    // Tag 15: the common record, the values scaled to 0..65535 over the range, the range's
    // texts and number format, the property sets.
    [[nodiscard]] QVIOStatus Save(QVIOHandle* stream, uint32_t part_id, bool force_extended,
                                  uint32_t version, QVStackWriteState& x_state) override;
    [[nodiscard]] QVIOStatus SaveExtendedData(QVObjectOutputStream& stream, uint32_t part_id,
                                              uint32_t version) override;
    [[nodiscard]] QVIOStatus Load(QVIOHandle* stream, uint32_t version,
                                  QVStackReadState& x_state) override;
    [[nodiscard]] QVIOStatus LoadExtendedData(QVObjectInputStream& stream, uint32_t version,
                                              uint32_t length) override;
    // A bar longer than it is thick lies that way.
    void SetRect(const QVRectangle& rectangle) override;

    // The part under the pointer follows the moves (redrawn when it changes); a held thumb
    // follows the pointer. A bar of a field or group takes no part in the hover protocol.
    bool MouseMove(int16_t x, int16_t y) override;
    // The hovered part ends, and the press with it.
    void LoseMouseFocus() override;
    // Button 1 on an arrow steps by the line increment, on the track by the page increment, on
    // the thumb takes it; in browse, or always for a bar of a field or group.
    bool MouseDown(uint16_t button) override;
    bool MouseUp(uint16_t button, bool release) override;
    bool DoubleDown(uint16_t button) override;
    bool DoubleUp(uint16_t button) override;
    // The object's theme state, with the hover bit while a part is hovered.
    uint32_t GetThemeState() const override;
    // The control's record, and the hot bit while a part is hovered.
    void FillThemeInfo(QVThemeDrawInfo& x_info) override;
    // The record for drawing one part: the part, hot when it is the hovered one, pressed when
    // it is held.
    void FillThemePartInfo(QVThemeDrawInfo& x_info, uint32_t part);
    // The track in the hilite colour, the arrows boxed (pressed while held) and the thumb raised.
    void Draw(QVContext& context, const QVRectangle& dirty, bool isolated, bool sprite) override;

    [[nodiscard]] bool GetScrollbarValues(QVScrollbarValues& r_values) const override;
    void SetScrollbarValues(const QVScrollbarValues& values, bool thumb_only) override;

    // The part at the point (card coordinates), none outside the bar.
    uint32_t GetPartAt(int16_t x, int16_t y) const;
    // Where a part lies now; empty for a part the bar has no room for.
    QVRectangle GetPartRect(uint32_t part) const;
    uint32_t GetHotPart() const { return hot_part_; }
    uint32_t GetPressedPart() const { return pressed_part_; }
    bool IsHorizontal() const { return (flags_ & kQVScrollbarFlagHorizontal) != 0; }

    double GetThumbPosition() const { return thumb_position_; }
    double GetThumbSize() const { return thumb_size_; }
    double GetLineIncrement() const { return line_increment_; }
    double GetPageIncrement() const { return page_increment_; }
    double GetStartValue() const { return start_value_; }
    double GetEndValue() const { return end_value_; }

private:
    // Received no script messages: the own bar of a field or group.
    bool IsOwnBar() const { return (state_ & kQVObjectStateNoMessages) != 0; }
    // The thumb moves to the position, kept inside the range; redrawn when it moved.
    void MoveThumbTo(double position);
    void Press(bool twice);
    void Release();
    void SetHotPart(uint32_t part);
    // The thickness, the length and the arrows' length along the bar.
    int32_t Thickness() const;
    int32_t Length() const;
    int32_t ArrowLength() const;
    // Where the thumb starts along the track and how long it is.
    void GetThumbSpan(int32_t& r_start, int32_t& r_length) const;
    // The rectangle at an offset along the bar over a length.
    QVRectangle Span(int32_t offset, int32_t length) const;

    double thumb_position_ = 0;
    double thumb_size_ = 8192;
    double line_increment_ = 512;
    double page_increment_ = 8192;
    double start_value_ = 0;
    double end_value_ = 65535;
    uint32_t hot_part_ = kQVScrollbarPartNone;
    uint32_t pressed_part_ = kQVScrollbarPartNone;
    // Where along the thumb it was taken.
    int32_t grab_offset_ = 0;
    // The range as its record gave it (none: written from the values), and the number format:
    // width, most and fewest decimals.
    QVStringRef start_text_ = nullptr;
    QVStringRef end_text_ = nullptr;
    uint16_t number_format_[3] = {0, 0, 0};
};

// The scrollbar class in the registry of record classes (tag 15).
void QVScrollbarRegisterRecordClass();
