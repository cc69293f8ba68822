// An EPS object: holds a PostScript document, which this platform does not render. So far its
// bounding box and scales with their defaults.
#pragma once

#include <cstdint>

#include "engine/objects/control.h"

// EPS flags.
// Always set by the constructor.
constexpr uint32_t kQVEPSFlagMade = 0x8000;

class QVEPS : public QVControl {
public:
    // An empty US-letter box (612 by 792 points) at half scale, on page 1, sized for the
    // display's resolution.
    QVEPS();
    QVEPS(const QVEPS& source) = default;

    uint32_t GetType() const override;
    const char* GetTypeName() const override;
    bool VisitSelf(QVObjectVisitor& visitor) override;
    QVControl* Clone(QVObject* owner) override;

    double GetXScale() const { return x_scale_; }
    double GetYScale() const { return y_scale_; }
    uint16_t GetBoxWidth() const { return box_width_; }
    uint16_t GetBoxHeight() const { return box_height_; }
    uint16_t GetCurrentPage() const { return current_page_; }
    uint16_t GetPageCount() const { return page_count_; }

private:
    // The rectangle from the box, the scales and the border.
    void ApplySize();

    double x_scale_ = 0.5;
    double y_scale_ = 0.5;
    int16_t angle_ = 0;
    int16_t box_x_ = 0;
    int16_t box_y_ = 0;
    uint16_t box_width_ = 612;
    uint16_t box_height_ = 792;
    uint16_t current_page_ = 1;
    uint16_t page_count_ = 0;
};
