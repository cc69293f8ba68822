// A scrollbar: a value inside a numeric range, shown as a scroll bar, a scale or a progress
// bar, moved by the mouse and the keys and reporting each move to its script. The own bars of
// fields and groups take the same class without messages.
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
constexpr uint32_t kQVScrollbarFlagScale = 0x8000;
constexpr uint32_t kQVScrollbarFlagProgress = 0x40000;

// The styles as the "style" property names them.
enum : uint32_t {
    kQVScrollbarStyleScrollbar = 0,
    kQVScrollbarStyleScale = 1,
    kQVScrollbarStyleProgress = 2,
};

// What a press repeats (0 also while the thumb is dragged).
enum : uint32_t {
    kQVScrollbarModeNone = 0,
    kQVScrollbarModeBeginning = 1,
    kQVScrollbarModeEnd = 2,
    kQVScrollbarModeLineDec = 3,
    kQVScrollbarModeLineInc = 4,
    kQVScrollbarModePageDec = 5,
    kQVScrollbarModePageInc = 6,
};

// "startvalue" or "endvalue" set to a text that is no number.
constexpr uint32_t kQVScrollbarErrorNotANumber = 354;

// One press is tracked at a time, whichever scrollbar has it.
struct QVScrollbarTracking {
    uint32_t mode = kQVScrollbarModeNone;
    // The position when the press began.
    double drag_start = 0;
};
QVScrollbarTracking& QVScrollbarGetTracking();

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
    const QVPropertyTable* GetPropertyTable() const override;
    // A scroll bar's first open gives it border width 2 and makes a side of 16 one of 20; the
    // label's room is laid out on every open.
    uint32_t Open() override;
    // Home, End, the arrows and the page keys move the thumb, each followed by "mouseUp" 1.
    bool KeyDown(QVStringRef text, uint32_t key) override;
    // "internal" and "internal2" step a held arrow or track and post the next repeat.
    void Timer(QVNameRef message, QVParameter* parameters) override;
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
    // A bar longer than it is thick lies that way; the label's room follows.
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
    // The own setting, else the kind of control the style and shape make.
    uint32_t GetThemeControlType() const override;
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

    // ---- Values as scripts set them ----
    // Kept inside the range; a change (or a held arrow) is redrawn and reported as the message,
    // again as "scrollbarDrag" when no handler took it.
    void SetThumbPosition(double value, QVNameRef message);
    uint32_t GetStyle() const;
    void SetStyle(uint32_t style);
    void SetThumbSize(double size);
    // The magnitude, signed toward the range's end.
    void SetLineIncrement(double value);
    void SetPageIncrement(double value);
    // False for a pattern too long to hold.
    [[nodiscard]] bool SetNumberFormat(QVStringRef pattern);
    [[nodiscard]] bool GetNumberFormat(QVStringRef& r_pattern) const;
    // False (and nothing changed) for a text that is no number; empty resets the range.
    [[nodiscard]] bool SetStartValue(QVStringRef text);
    [[nodiscard]] bool SetEndValue(QVStringRef text);
    QVStringRef GetStartText() const { return start_text_; }
    QVStringRef GetEndText() const { return end_text_; }
    // Kept only for a scale.
    void SetShowValue(bool show);
    // The position under the number format.
    [[nodiscard]] bool FormatPosition(QVStringRef& r_text) const;

    // ---- Geometry ----
    // The thumb for the position (card pixels); all zero when the bar has none.
    QVRectangle ComputeThumbRect(double value) const;
    // The control less the value label's room.
    QVRectangle GetBarRect() const;
    void ComputeBarExtent();
    uint16_t GetBarExtent() const { return bar_extent_; }
    // Disabled, or a scroll bar (outside Motif) showing its whole range.
    bool IsInactive() const;
    // A theme exists and draws the bar's widget type.
    bool IsThemed() const;
    // 49 slider, 44 progress bar, 19 small arrows for a bar too thin for a thumb, else 24.
    uint32_t GetWidgetType() const;
    // The theme's part under the pointer (0 none).
    uint32_t GetHoveredPart() const { return hovered_part_; }
    bool IsTracking() const { return (state_ & kQVControlStatePressed) != 0; }
    bool IsDragging() const { return dragging_; }

    // ---- What owning fields and groups use ----
    // Redraws go to the parent's area.
    void SetEmbedded() { embedded_ = true; }
    // Start 0, the page the thumb; no clamping, no redraw.
    void SetOwnerRange(double position, double thumb_size, double line_increment, double end);
    // Redrawn only when it moved.
    void MoveThumb(double position);
    // The centre line stays where it was.
    void SetOwnerBorderWidth(uint8_t width);

    double GetThumbPosition() const { return thumb_position_; }
    double GetThumbSize() const { return thumb_size_; }
    double GetLineIncrement() const { return line_increment_; }
    double GetPageIncrement() const { return page_increment_; }
    double GetStartValue() const { return start_value_; }
    double GetEndValue() const { return end_value_; }

private:
    void Redraw();
    void ResetRange();
    // After a property change of an open bar.
    void Relayout();
    bool IsScale() const { return (flags_ & kQVScrollbarFlagScale) != 0; }
    bool IsProgress() const { return (flags_ & kQVScrollbarFlagProgress) != 0; }
    [[nodiscard]] bool SetRangeEnd(QVStringRef text, bool end);
    bool ScriptMouseDown(uint16_t button);
    bool ScriptMouseUp(uint16_t button, bool release);
    bool ScriptMouseMove(int16_t x, int16_t y);
    void ScriptLoseMouseFocus();
    // The mode a button-1 press at the recorded point starts.
    uint32_t ModeAtMouse(bool shift) const;
    void DragTo(int16_t x, int16_t y);
    void Jump();
    // In its own layer unless isolated: through the theme, else classic by look.
    void DrawScript(QVContext& context, const QVRectangle& dirty, bool isolated, bool sprite);
    void DrawClassic(QVContext& context, const QVRectangle& dirty);
    void DrawProgressBlocks(QVContext& context, const QVRectangle& fill, int32_t right) const;
    void DrawClassicMacProgress(QVContext& context, const QVRectangle& fill, int32_t right) const;
    void DrawClassicMacThumb(QVContext& context, const QVRectangle& thumb) const;
    void DrawSlider(QVContext& context, const QVRectangle& inner, const QVRectangle& thumb);
    void DrawTicks(QVContext& context, const QVRectangle& thumb) const;
    void DrawValue(QVContext& context, const QVRectangle& thumb) const;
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
    uint16_t bar_extent_ = 0;
    bool opened_once_ = false;
    bool embedded_ = false;
    // The thumb is dragged.
    bool dragging_ = false;
    uint8_t hovered_part_ = 0;
};

// The scrollbar class in the registry of record classes (tag 15).
void QVScrollbarRegisterRecordClass();
