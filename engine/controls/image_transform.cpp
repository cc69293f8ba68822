// The image's display transform: its angle, its flips and the scaling of its pixels onto its
// rectangle, and the resampled pixels drawing uses for a pure scale at best quality.
#include <algorithm>
#include <cmath>

#include "engine/controls/image.h"

namespace {

constexpr double kPi = 3.141592653589793;

// The bounds of w × h turned by the angle, computed in float64 as files expect them.
void TurnedSize(uint32_t angle, uint32_t w, uint32_t h, double& r_width, double& r_height) {
    double theta = double(angle) * kPi / 180;
    double s = std::fabs(std::sin(theta)), c = std::fabs(std::cos(theta));
    r_width = std::ceil(double(h) * s + double(w) * c);
    r_height = std::ceil(double(w) * s + double(h) * c);
}

// About the centre of w × h: flipped as the bits ask.
QVGAffineTransform FlipAbout(uint32_t flips, double w, double h) {
    QVGAffineTransform t = QVGAffineTransformMakeTranslation(float(-w / 2), float(-h / 2));
    t = QVGAffineTransformPostScale(t, (flips & 1) != 0 ? -1 : 1, (flips & 2) != 0 ? -1 : 1);
    return QVGAffineTransformPostTranslate(t, float(w / 2), float(h / 2));
}

}  // namespace

bool QVImage::GetDisplaySize(uint32_t& r_width, uint32_t& r_height) {
    uint32_t w = 0, h = 0;
    if (!GetRepGeometry(w, h)) return false;
    if (m_angle == 0) {
        r_width = w;
        r_height = h;
        return true;
    }
    double width = 0, height = 0;
    TurnedSize(m_angle, w, h, width, height);
    // A rectangle's sizes are 16-bit, so larger bounds are refused and the results are left unset.
    if (width > 65535 || height > 65535) return false;
    r_width = uint32_t(width);
    r_height = uint32_t(height);
    return true;
}

void QVImage::CentreOnSize(uint32_t width, uint32_t height) {
    const QVRectangle& now = GetRect();
    if (width == now.width && height == now.height) return;
    // The shift of the 16-bit difference, plus one from an odd size to an even one, so that a
    // turn and its way back cancel.
    auto move = [](uint32_t old_size, uint32_t new_size) {
        // From 101 to 50 the difference 51 shifts to 25, plus one is 26. From 50 back to 101, -51
        // shifts to -26, so the position returns to where it was.
        int32_t shift = int16_t(uint16_t(old_size - new_size)) >> 1;
        return shift + ((old_size & 1) != 0 && (new_size & 1) == 0 ? 1 : 0);
    };
    QVRectangle rect = now;
    rect.x = int16_t(rect.x + move(now.width, width));
    rect.y = int16_t(rect.y + move(now.height, height));
    rect.width = uint16_t(width);
    rect.height = uint16_t(height);
    SetRectAndRedraw(rect, true);
}

// Turns about the centre of the pixels, flips, then moves the bounds to start at the origin. If
// the image can move, its rectangle takes the size of the bounds. If it cannot, the result is
// scaled into the rectangle it has. A false return comes before any member is changed.
bool QVImage::ComputeAngleTransform(uint32_t angle) {
    uint32_t w = 0, h = 0;
    if (!GetRepGeometry(w, h)) {
        w = rect_.width;
        h = rect_.height;
    }
    bool locked = !CanMove();
    double width = w, height = h;
    if (angle == 0 && m_flips == 0 && (!locked || (w == rect_.width && h == rect_.height))) {
        m_has_transform = false;
    } else {
        TurnedSize(angle, w, h, width, height);
        if (width > 65535 || height > 65535) return false;
        QVGAffineTransform t =
            QVGAffineTransformMakeTranslation(float(-double(w) / 2), float(-double(h) / 2));
        t = QVGAffineTransformPostRotate(t, -float(angle));
        if (m_flips != 0)
            t = QVGAffineTransformPostScale(t, (m_flips & 1) != 0 ? -1 : 1,
                                            (m_flips & 2) != 0 ? -1 : 1);
        t = QVGAffineTransformPostTranslate(t, float(width / 2), float(height / 2));
        if (locked) {
            // Comes after the translation because the bounds now start at the origin. Bounds 200
            // wide in a rectangle of 100 are scaled by 0.5.
            t = QVGAffineTransformPostScale(t, float(rect_.width / width),
                                            float(rect_.height / height));
            width = rect_.width;
            height = rect_.height;
        }
        m_transform = t;
        m_has_transform = true;
    }
    CentreOnSize(uint32_t(width), uint32_t(height));
    return true;
}

void QVImage::ComputeScaleTransform() {
    uint32_t w = 0, h = 0;
    if (!GetRepGeometry(w, h) || w == 0 || h == 0) {
        m_has_transform = false;
        return;
    }
    if (w == rect_.width && h == rect_.height && m_flips == 0) {
        m_has_transform = false;
        return;
    }
    // The flip is made in pixel coordinates, before the scale, since it turns about the centre of
    // the unscaled pixels.
    QVGAffineTransform t =
        m_flips != 0 ? FlipAbout(m_flips, w, h) : QVGAffineTransformMakeIdentity();
    m_transform = QVGAffineTransformPostScale(t, float(double(rect_.width) / w),
                                              float(double(rect_.height) / h));
    m_has_transform = true;
}

void QVImage::ComputeFlipTransform() {
    uint32_t w = 0, h = 0;
    if (m_flips == 0) {
        m_has_transform = false;
        return;
    }
    if (!GetRepGeometry(w, h)) {
        w = rect_.width;
        h = rect_.height;
    }
    m_transform = FlipAbout(m_flips, w, h);
    m_has_transform = true;
}

// Call this after the pixels, rectangle or flips change. An angle takes precedence, then a size
// that differs from the rectangle, and otherwise only the flips count. It also drops the resampled
// pixels once they no longer fit.
void QVImage::UpdateTransform() {
    uint32_t w = 0, h = 0;
    if (m_angle != 0) {
        // Too large a turn was refused when the angle was set; the pixels may have grown since.
        if (!ComputeAngleTransform(m_angle)) m_has_transform = false;
    } else if (GetRepGeometry(w, h) && (w != rect_.width || h != rect_.height)) {
        ComputeScaleTransform();
    } else {
        ComputeFlipTransform();
    }
    if (m_resampled == nullptr) return;
    // With b and c zero there is no turn or skew, so the signs of a and d alone tell the flips.
    bool pure = m_has_transform && m_transform.b == 0 && m_transform.c == 0;
    if (!pure || !QVResampledImageRepMatches(m_resampled, rect_.width, rect_.height,
                                             m_transform.a < 0, m_transform.d < 0, m_rep)) {
        QVImageRepRelease(m_resampled);
        m_resampled = nullptr;
    }
}

// The plain pixels and transform are set first, so each early return leaves a usable answer. The
// representation handed out is not retained here for the caller.
void QVImage::GetRepAndTransform(QVImageRepRef& r_rep, bool& r_has_transform,
                                 QVGAffineTransform& r_transform) {
    r_rep = m_rep;
    r_has_transform = m_has_transform;
    r_transform = m_has_transform ? m_transform : QVGAffineTransformMakeIdentity();
    bool pure = m_has_transform && m_transform.b == 0 && m_transform.c == 0;
    if (m_rep == nullptr || !pure || m_resize_quality != 2 || m_center.x != -32768 ||
        rect_.width == 0 || rect_.height == 0)
        return;
    bool flip_h = m_transform.a < 0, flip_v = m_transform.d < 0;
    if (!QVResampledImageRepMatches(m_resampled, rect_.width, rect_.height, flip_h, flip_v,
                                    m_rep)) {
        QVImageRepRef made = nullptr;
        // If resampling fails, the caller draws the plain pixels through the transform. The old
        // copy is released only once a new one exists.
        if (!QVImageRepCreateResampled(rect_.width, rect_.height, flip_h, flip_v, m_rep, made))
            return;
        QVImageRepRelease(m_resampled);
        m_resampled = made;
    }
    r_rep = m_resampled;
    // The resampled pixels already have the final size and flips, so a transform would apply them
    // twice.
    r_has_transform = false;
    r_transform = QVGAffineTransformMakeIdentity();
}

bool QVImage::SetAngle(int32_t angle) {
    // The remainder can be negative in C++, hence the added turn: -90 becomes 270.
    uint32_t normal = uint32_t(((angle % 360) + 360) % 360);
    if (normal == m_angle) return true;
    QVRectangle old = GetRect();
    // Resizes the rectangle on success, which is why the old one is copied first. The angle is
    // stored only afterwards, so a refused one leaves the image as it was.
    if (!ComputeAngleTransform(normal)) return false;
    m_angle = uint16_t(normal);
    SetFlags(normal != 0, kQVImageFlagAngle);
    if (GetOpenCount() != 0) RedrawOldRect(old);
    NotifyReferrers(false);
    return true;
}

void QVImage::Flip(bool horizontally) {
    m_flips ^= horizontally ? 1 : 2;
    UpdateTransform();
    if (GetOpenCount() != 0) RedrawAll();
    NotifyReferrers(false);
}

// Gives the part to draw while cropping from a saved size. With 100 saved and the left edge
// dragged, a width of 120 moves x right by 20 and draws 100, while a width of 80 draws 80 starting
// at source 20. When the opposite edge is dragged, only the size is limited.
void QVImage::GetCropDrawRect(uint32_t saved_width, uint32_t saved_height, bool left_edge,
                              bool top_edge, QVRectangle& r_rect, int32_t& r_source_x,
                              int32_t& r_source_y) const {
    r_rect = rect_;
    r_source_x = r_source_y = 0;
    auto crop = [](uint32_t now, uint32_t saved, bool dragged, int16_t& x_at, uint16_t& r_size,
                   int32_t& r_source) {
        if (saved == now) return;
        r_size = uint16_t(std::min(now, saved));
        if (!dragged) return;
        if (now > saved)
            x_at = int16_t(x_at + int32_t(now - saved));
        else
            r_source = int32_t(saved - now);
    };
    crop(rect_.width, saved_width, left_edge, r_rect.x, r_rect.width, r_source_x);
    crop(rect_.height, saved_height, top_edge, r_rect.y, r_rect.height, r_source_y);
}

// Any quality other than 1 or 2 means no filter.
int32_t QVImageFilterForQuality(uint32_t quality) {
    return quality == 1   ? kQVGImageFilterMedium
           : quality == 2 ? kQVGImageFilterHigh
                          : kQVGImageFilterNone;
}
