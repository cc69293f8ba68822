// A scrollbar: a value inside a numeric range, shown as a scroll bar, a scale or a progress
// bar. So far its range and increments with their defaults.
#pragma once

#include <cstdint>

#include "engine/objects/control.h"

// Scrollbar flags.
// Set while the bar lies horizontally.
constexpr uint32_t kQVScrollbarFlagHorizontal = 0x1;

class QVScrollbar : public QVControl {
public:
    // A horizontal scroll bar of 20 by 20 over 0 to 65535 that takes the keyboard focus.
    QVScrollbar();
    // The range, thumb, increments and style of the source (the template's copies).
    QVScrollbar(const QVScrollbar& source) = default;

    uint32_t GetType() const override;
    const char* GetTypeName() const override;
    bool VisitSelf(QVObjectVisitor& visitor) override;
    QVControl* Clone(QVObject* owner) override;

    double GetThumbPosition() const { return thumb_position_; }
    double GetThumbSize() const { return thumb_size_; }
    double GetLineIncrement() const { return line_increment_; }
    double GetPageIncrement() const { return page_increment_; }
    double GetStartValue() const { return start_value_; }
    double GetEndValue() const { return end_value_; }

private:
    double thumb_position_ = 0;
    double thumb_size_ = 8192;
    double line_increment_ = 512;
    double page_increment_ = 8192;
    double start_value_ = 0;
    double end_value_ = 65535;
};
