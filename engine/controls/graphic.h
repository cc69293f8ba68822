// A graphic: the vector-shape control. So far its settings with their defaults.
#pragma once

#include <cstdint>

#include "engine/objects/control.h"

// Graphic flags.
constexpr uint32_t kQVGraphicFlagStyle = 0x7;
constexpr uint32_t kQVGraphicFlagRoundEnds = 0x4000;
constexpr uint32_t kQVGraphicFlagAntialiased = 0x1000000;
constexpr uint32_t kQVGraphicFlagFillRuleNone = 0x10000000;

class QVGraphic : public QVControl {
public:
    // A rectangle without border, fill or traversal; antialiased, with round ends, its label
    // centred and no fill rule.
    QVGraphic();
    QVGraphic(const QVGraphic& source) = default;

    uint32_t GetType() const override;
    const char* GetTypeName() const override;
    bool VisitSelf(QVObjectVisitor& visitor) override;
    QVControl* Clone(QVObject* owner) override;

    uint16_t GetLineSize() const { return line_size_; }
    uint16_t GetAngle() const { return angle_; }
    uint16_t GetStartAngle() const { return start_angle_; }
    uint16_t GetArcAngle() const { return arc_angle_; }
    uint16_t GetRoundRadius() const { return round_radius_; }
    uint16_t GetArrowSize() const { return arrow_size_; }
    uint16_t GetPolySides() const { return poly_sides_; }
    uint16_t GetMarkerLineSize() const { return marker_line_size_; }
    float GetMiterLimit() const { return miter_limit_; }

private:
    uint16_t line_size_ = 1;
    uint16_t angle_ = 0;
    uint16_t start_angle_ = 0;
    uint16_t arc_angle_ = 360;
    uint16_t round_radius_ = 15;
    uint16_t arrow_size_ = 3;
    uint16_t poly_sides_ = 4;
    uint16_t marker_line_size_ = 1;
    float miter_limit_ = 10.0f;
};
