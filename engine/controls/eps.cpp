// EPS objects, so far without PostScript, import, drawing or records.
#include "engine/controls/eps.h"

#include "engine/controls/control_copy.h"
#include "engine/objects/globals.h"
#include "engine/objects/visitor.h"
#include "engine/platform/display.h"

namespace {

// Points per screen pixel across and down, from the display's size in millimetres and in
// pixels; one point a pixel without a display that knows its size.
double gPointsPerPixelX = 1;
double gPointsPerPixelY = 1;

double PointsPerPixel(uint16_t millimetres, uint16_t pixels) {
    if (millimetres == 0 || pixels == 0) return 1;
    return millimetres * 72.0 / (pixels * 25.4);
}

}  // namespace

QVEPS::QVEPS() {
    flags_ |= kQVEPSFlagMade;
    if (gQVDisplay != nullptr) {
        gPointsPerPixelX = PointsPerPixel(gQVDisplay->GetWidthMM(), gQVDisplay->GetWidth());
        gPointsPerPixelY = PointsPerPixel(gQVDisplay->GetHeightMM(), gQVDisplay->GetHeight());
    }
    ApplySize();
}

void QVEPS::ApplySize() {
    uint32_t border = (flags_ & kQVObjectFlagShowBorder) != 0 ? 2u * border_width_ : 0u;
    rect_.width = uint16_t(uint32_t(box_width_ * x_scale_ / gPointsPerPixelX) + border);
    rect_.height = uint16_t(uint32_t(box_height_ * y_scale_ / gPointsPerPixelY) + border);
}

uint32_t QVEPS::GetType() const {
    return kQVObjectKindEPS;
}

const char* QVEPS::GetTypeName() const {
    return "EPS";
}

bool QVEPS::VisitSelf(QVObjectVisitor& visitor) {
    return visitor.OnEPS(this);
}

QVControl* QVEPS::Clone(QVObject* owner) {
    return QVControlCopyFor(*this, owner);
}
