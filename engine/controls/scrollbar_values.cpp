// The scrollbar's values as scripts set them: the position kept inside the range and reported,
// the style, thumb, increments, range and number format with their property rows, and the
// geometry of the thumb and the bar in the classic looks.
#include <algorithm>
#include <cmath>
#include <iterator>

#include "engine/controls/scrollbar.h"
#include "engine/controls/theme/theme.h"
#include "engine/exec/context_properties.h"
#include "engine/exec/engine_settings.h"
#include "engine/exec/rectangles.h"
#include "engine/objects/font.h"
#include "engine/objects/globals.h"
#include "engine/objects/look.h"
#include "engine/objects/property_access.h"
#include "engine/objects/redraw.h"
#include "engine/objects/stack_base.h"
#include "engine/script/exec_context.h"
#include "engine/script/number_format.h"
#include "engine/script/property_ids.h"
#include "engine/script/static_names.h"
#include "foundation/auto_ref.h"
#include "foundation/convert.h"

namespace {

using QVLook::kLookMacintosh;
using QVLook::kLookMotif;
// Stands up here, apart from the other property numbers, because SetThumbPosition signals it as
// well as the property row using it.
constexpr uint32_t kThumbPositionProperty = 543;
// Together with a start of 0 this is the default range, for which no texts are kept and the save
// flag stays clear.
constexpr double kDefaultEnd = 65535;
// Thumb lengths in pixels: kScaleThumb for a vertical scale and a horizontal Motif one,
// kFixedThumb when thumbs are not proportional, kMinimumThumb the least length of a proportional
// thumb outside the Macintosh look.
constexpr int32_t kScaleThumb = 30;
constexpr int32_t kFixedThumb = 17;
constexpr int32_t kMinimumThumb = 8;

double Along(const QVRectangle& r, bool horizontal) {
    return horizontal ? r.x : r.y;
}

}  // namespace

// One record shared by all scrollbars, made on the first call. It describes the press in progress,
// so its mode must go back to none when that press ends.
QVScrollbarTracking& QVScrollbarGetTracking() {
    static QVScrollbarTracking tracking;
    return tracking;
}

// ---- The position -------------------------------------------------------------------------

bool QVScrollbar::FormatPosition(QVStringRef& r_text) const {
    return QVNumberFormatAsString(thumb_position_, int16_t(number_format_[0]),
                                  int16_t(number_format_[1]), int16_t(number_format_[2]), r_text);
}

// The common way to move the thumb: clamps, stores, signals, redraws and sends the message. With 0
// to 100 and a thumb of 20, a value of 95 becomes 80; with 100 to 0, a value of 5 becomes 20.
void QVScrollbar::SetThumbPosition(double value, QVNameRef message) {
    double span = std::fabs(end_value_ - start_value_);
    // The cap is kept in the member. Without it end_value_ - t could fall before the start of the
    // range.
    if (thumb_size_ > span) thumb_size_ = span;
    // A scale and a progress bar can reach the end value itself; a scrollbar stops one thumb short
    // of it.
    double t = IsScale() || IsProgress() ? 0 : thumb_size_;
    double position;
    // An empty range takes the second branch. The thumb size has been capped to 0 by then, so the
    // position becomes the single value of the range.
    if (end_value_ > start_value_)
        position = value < start_value_     ? start_value_
                   : value + t > end_value_ ? end_value_ - t
                                            : value;
    else
        position = value > start_value_     ? start_value_
                   : value - t < end_value_ ? end_value_ + t
                                            : value;
    bool changed = position != thumb_position_;
    thumb_position_ = position;
    // Signalled even for a closed or hidden bar, while the redraw and the messages below need one
    // that is open and shown.
    if (changed) SignalChanged(kThumbPositionProperty);
    uint32_t mode = QVScrollbarGetTracking().mode;
    // An arrow held at the end of the range keeps reporting.
    if (!changed && mode != kQVScrollbarModeLineDec && mode != kQVScrollbarModeLineInc) return;
    if (GetOpenCount() == 0 || !IsShownForHitTest()) return;
    if (changed) Redraw();
    QVAutoStringRef text;
    // The text is made once, before any handler runs, so both messages below carry the same value.
    if (!FormatPosition(text.Out())) return;
    QVHeldObjectHandle self(GetHandle());
    // If the specific message is passed on or not handled, scrollbarDrag follows, so a script with
    // just that handler hears of arrow and page moves too. A move that already is a drag is not
    // sent twice.
    uint32_t status = SendMessageWithValue(message, text.Get());
    if ((status == kQVExecStatusPass || status == kQVExecStatusNotHandled) &&
        message != gQVNameScrollbarDrag && self.IsLive())
        SendMessageWithValue(gQVNameScrollbarDrag, text.Get());
}

// ---- Setters ------------------------------------------------------------------------------

void QVScrollbar::Redraw() {
    // An embedded bar is repainted through its owner, limited to the bar's own rectangle. One that
    // is not embedded, has no owner or lies on a card redraws itself.
    QVObject* parent = GetOwner();
    if (embedded_ && parent != nullptr && parent->GetType() != kQVObjectKindCard)
        static_cast<QVControl*>(parent)->RedrawRect(rect_);
    else
        RedrawAll();
}

// Shared ending of the setters. The values are marked for saving even when the bar is closed. An
// open bar needs its extent computed before the redraw, as GetBarRect reads it.
void QVScrollbar::Relayout() {
    flags_ |= kQVScrollbarFlagSaveValues;
    if (GetOpenCount() == 0) return;
    ComputeBarExtent();
    Redraw();
}

uint32_t QVScrollbar::GetStyle() const {
    return IsScale()      ? kQVScrollbarStyleScale
           : IsProgress() ? kQVScrollbarStyleProgress
                          : kQVScrollbarStyleScrollbar;
}

// Both style flags are cleared first, so at most one is ever set, and any other value gives a
// plain scrollbar. The shown value belongs to scales and is dropped for the rest.
void QVScrollbar::SetStyle(uint32_t style) {
    flags_ &= ~(kQVScrollbarFlagScale | kQVScrollbarFlagProgress);
    if (style == kQVScrollbarStyleScale) flags_ |= kQVScrollbarFlagScale;
    if (style == kQVScrollbarStyleProgress) flags_ |= kQVScrollbarFlagProgress;
    if (style != kQVScrollbarStyleScale) flags_ &= ~kQVScrollbarFlagShowValue;
    Relayout();
}

// Setting a new size overwrites both increments, so own increments have to be set after it.
void QVScrollbar::SetThumbSize(double size) {
    if (size != thumb_size_) {
        thumb_size_ = size;
        // Comes before the increments because it caps the size to the range. A size of 160 on 0 to
        // 100 becomes 100, which gives a page of 100 and a line of 6.25.
        SetThumbPosition(thumb_position_, gQVNameScrollbarDrag);
        page_increment_ = thumb_size_;
        // One sixteenth of the thumb: a size of 32 gives a line of 2.
        line_increment_ = thumb_size_ * 0.0625;
    }
    Relayout();
}

// The sign follows the direction of the range at the time of the call, so adding the increment
// moves towards the end. On 100 to 0 a value of 5 is stored as -5, and a step from 50 goes to 45.
void QVScrollbar::SetLineIncrement(double value) {
    line_increment_ = end_value_ > start_value_ ? std::fabs(value) : -std::fabs(value);
    Relayout();
}

// Signed by the same rule as the line increment; the caller's own sign is ignored in both.
void QVScrollbar::SetPageIncrement(double value) {
    page_increment_ = end_value_ > start_value_ ? std::fabs(value) : -std::fabs(value);
    Relayout();
}

// A pattern that does not parse changes nothing and returns false. One equal to the present format
// succeeds without a relayout.
bool QVScrollbar::SetNumberFormat(QVStringRef pattern) {
    QVNumberFormat format;
    if (!QVNumberFormatParse(pattern, format)) return false;
    flags_ |= kQVScrollbarFlagSaveValues;
    // The order width, decimals, forced is also the one that FormatPosition and GetNumberFormat
    // read back.
    uint16_t parsed[3] = {format.width, format.decimals, format.forced};
    if (!std::equal(std::begin(parsed), std::end(parsed), number_format_)) {
        std::copy(std::begin(parsed), std::end(parsed), number_format_);
        flags_ |= kQVScrollbarFlagSaveRange;
        Relayout();
    }
    return true;
}

bool QVScrollbar::GetNumberFormat(QVStringRef& r_pattern) const {
    QVNumberFormat format = {number_format_[0], number_format_[1], number_format_[2]};
    return QVNumberFormatToString(format, r_pattern);
}

// Puts both ends back and releases their texts. Null texts stand for the default range; the
// callers bring the position back inside it.
void QVScrollbar::ResetRange() {
    flags_ &= ~kQVScrollbarFlagSaveRange;
    start_value_ = 0;
    end_value_ = kDefaultEnd;
    for (QVStringRef* text : {&start_text_, &end_text_}) {
        if (*text != nullptr) QVValueRelease(*text);
        *text = nullptr;
    }
}

// Sets one end from text. An empty text resets both ends, whichever was asked for.
bool QVScrollbar::SetRangeEnd(QVStringRef text, bool end) {
    if (QVStringGetLength(text) == 0) {
        ResetRange();
    } else {
        double value;
        // Text that is not a number is refused before any member is touched.
        if (!QVTypeConvertStringToReal(text, value, false)) return false;
        (end ? end_value_ : start_value_) = value;
        if (start_value_ != 0 || end_value_ != kDefaultEnd) {
            flags_ |= kQVScrollbarFlagSaveRange;
            QVStringRef& stored = end ? end_text_ : start_text_;
            QVStringRef copy = nullptr;
            // The copy is made before the old text is released, so passing in the stored text
            // itself does no harm.
            if (!QVStringCopy(text, copy)) return false;
            if (stored != nullptr) QVValueRelease(stored);
            stored = copy;
        } else {
            // Typing in the default values counts as a reset: an end of 65535 with a start of 0
            // keeps no text, and both ends then read back as empty.
            ResetRange();
        }
    }
    // The new range may leave the old position outside; this clamps it and reports the move if
    // there was one.
    SetThumbPosition(thumb_position_, gQVNameScrollbarDrag);
    Relayout();
    return true;
}

bool QVScrollbar::SetStartValue(QVStringRef text) {
    return SetRangeEnd(text, false);
}

bool QVScrollbar::SetEndValue(QVStringRef text) {
    return SetRangeEnd(text, true);
}

void QVScrollbar::SetShowValue(bool show) {
    flags_ |= kQVScrollbarFlagSaveValues;
    // Taken after the save flag is set, so that only a real change of the shown value leads to a
    // relayout.
    uint32_t before = flags_;
    // A bar that is not a scale cannot show its value, so the request turns the flag off there.
    SetFlags(show && IsScale(), kQVScrollbarFlagShowValue);
    if (flags_ != before) Relayout();
}

// ---- The owner interface ------------------------------------------------------------------

void QVScrollbar::SetOwnerRange(double position, double thumb_size, double line_increment,
                                double end) {
    // Stores the owner's numbers as they come, with no clamping, signal, message or redraw. The
    // owner has to give a position that fits the range, and the range starts at 0.
    thumb_position_ = position;
    thumb_size_ = thumb_size;
    line_increment_ = line_increment;
    page_increment_ = thumb_size;
    start_value_ = 0;
    end_value_ = end;
}

// Moves the thumb for the owner and repaints it, but sends no message, so the owner does not hear
// its own change back. The position is not clamped.
void QVScrollbar::MoveThumb(double position) {
    if (position == thumb_position_) return;
    thumb_position_ = position;
    Redraw();
}

// Grows or shrinks the bar across its thickness by the change in border on both sides, which keeps
// the space inside. A 200 by 20 bar at y 10 going from border 2 to 3 becomes 22 high at y 9.
void QVScrollbar::SetOwnerBorderWidth(uint8_t width) {
    int32_t d = int32_t(width) - int32_t(border_width_);
    border_width_ = width;
    QVRectangle r = rect_;
    if (r.width > r.height) {
        r.y = int16_t(r.y - d);
        // Held at 0 because a negative thickness would wrap to a large unsigned one.
        r.height = uint16_t(std::max(0, int32_t(r.height) + 2 * d));
    } else {
        r.x = int16_t(r.x - d);
        r.width = uint16_t(std::max(0, int32_t(r.width) + 2 * d));
    }
    SetRect(r);
}

// ---- Geometry -----------------------------------------------------------------------------

bool QVScrollbar::IsInactive() const {
    if ((flags_ & kQVObjectFlagDisabled) != 0) return true;
    // A thumb that covers the whole range leaves nothing to scroll, except in the Motif look. The
    // exact comparison works because SetThumbPosition assigns this same span when it caps the
    // size.
    return gQVLookAndFeel != kLookMotif && !IsScale() && !IsProgress() &&
           thumb_size_ == std::fabs(end_value_ - start_value_);
}

// The bar without the space for its value text. A vertical bar keeps its left part; a horizontal
// Motif one keeps the bottom, with the text above. In other looks a horizontal bar stays whole.
QVRectangle QVScrollbar::GetBarRect() const {
    QVRectangle r = rect_;
    if ((flags_ & kQVScrollbarFlagShowValue) == 0) return r;
    if (!IsHorizontal()) {
        r.width = bar_extent_;
    } else if (gQVLookAndFeel == kLookMotif) {
        r.y = int16_t(r.y + r.height - bar_extent_);
        r.height = bar_extent_;
    }
    return r;
}

// Caches the bar's thickness for GetBarRect, so it has to run again after a change of size,
// format, range texts or look.
void QVScrollbar::ComputeBarExtent() {
    bool horizontal = rect_.height < rect_.width;
    if ((flags_ & kQVScrollbarFlagShowValue) == 0) {
        bar_extent_ = horizontal ? rect_.height : rect_.width;
    } else if (horizontal) {
        int32_t text = gQVLookAndFeel == kLookMotif ? GetEffectiveTextHeight() : 0;
        bar_extent_ = uint16_t(std::max(0, int32_t(rect_.height) - text));
    } else {
        // A width of 0 counts as 1, since it is a divisor below.
        int32_t w = rect_.width == 0 ? 1 : rect_.width;
        uint32_t n = std::max<uint32_t>(1, number_format_[0]);
        n = std::max(n, start_text_ != nullptr ? QVStringGetLength(start_text_) : 0);
        // Without an end text the default end applies, and 65535 has five digits.
        n = std::max(n, end_text_ != nullptr ? QVStringGetLength(end_text_) : 5);
        int32_t zero = GetFont() != nullptr
                           ? int32_t(QVFontMeasureText(GetFont(), QVSTR("0"),
                                                       QVGAffineTransformMakeIdentity()))
                           : 0;
        int32_t t = int32_t(n) * zero;
        // Takes away the text width and then a share of what is left. With a width of 80 and five
        // characters of 8 pixels, t is 40 and the extent 80 - 40 - 40 * 40 / 80 = 20.
        bar_extent_ = uint16_t(std::max(0, w - t - ((w - t) * t) / w));
    }
}

bool QVScrollbar::IsThemed() const {
    return gQVTheme != nullptr && gQVTheme->IsWidgetSupported(GetWidgetType());
}

uint32_t QVScrollbar::GetWidgetType() const {
    if (IsScale()) return kQVThemeTypeSlider;
    if (IsProgress()) return kQVThemeTypeProgressBar;
    // A vertical bar is also small when its height is under three times its width. The division
    // drops the remainder: 50 by 17 gives 2 and is small, 51 by 17 gives 3 and is not. Testing for
    // width 0 first protects the division.
    bool small = IsHorizontal()
                     ? rect_.height < 10
                     : rect_.width == 0 || rect_.height / rect_.width < 3 || rect_.width < 10;
    return small ? kQVThemeTypeSmallArrows : kQVThemeTypeScrollbar;
}

uint32_t QVScrollbar::GetThemeControlType() const {
    constexpr uint32_t kProgressBar = 15;
    constexpr uint32_t kScrollbar = 17;
    constexpr uint32_t kSlider = 18;
    constexpr uint32_t kSpinArrows = 19;
    // A type that QVControl already supplies wins over the one worked out from the style.
    uint32_t own = QVControl::GetThemeControlType();
    if (own != 0) return own;
    if (IsScale()) return kSlider;
    if (IsProgress()) return kProgressBar;
    return GetWidgetType() == kQVThemeTypeSmallArrows ? kSpinArrows : kScrollbar;
}

// Gives the thumb's place for any value without moving it, which lets DragTo ask for both ends of
// the range. Bars for which IsOwnBar holds use the classic geometry even under a theme.
QVRectangle QVScrollbar::ComputeThumbRect(double value) const {
    if (!IsOwnBar() && IsThemed()) {
        QVThemeDrawInfo info;
        const_cast<QVScrollbar*>(this)->FillThemeInfo(info);
        info.part = kQVThemePartThumb;
        // FillThemeInfo has filled in the present state; the position is replaced so that the
        // theme measures the thumb at the value asked for.
        static_cast<QVScrollbarThemeValues*>(info.data)->position = value;
        QVRectangle thumb = {0, 0, 0, 0};
        gQVTheme->GetWidgetRect(info, kQVThemeRectPart, rect_, thumb);
        return thumb;
    }
    QVRectangle r = GetBarRect();
    bool horizontal = IsHorizontal();
    bool mac = gQVLookAndFeel == kLookMacintosh;
    // The border is taken off first, apart from a horizontal scale outside Motif, whose thumb is
    // placed in the whole bar.
    if ((flags_ & kQVObjectFlagShowBorder) != 0 &&
        !(IsScale() && horizontal && gQVLookAndFeel != kLookMotif))
        r = QVRectInset(r, mac ? 1 : border_width_);
    double range = end_value_ - start_value_;
    double offset = value - start_value_;
    if (!IsScale()) {
        int32_t length = horizontal ? rect_.width : rect_.height;
        int32_t thickness = horizontal ? rect_.height : rect_.width;
        // No thumb fits when the bar is at most three times as long as it is thick: at thickness
        // 16, a length of 48 has none and 49 has one. Callers get an empty rectangle.
        if (thumb_size_ == 0 || length <= 3 * thickness) return QVRectangle{0, 0, 0, 0};
    }
    int32_t origin = int32_t(Along(r, horizontal));
    int32_t r_length = horizontal ? r.width : r.height;
    int32_t r_thickness = horizontal ? r.height : r.width;
    int32_t thumb_origin = origin;
    int32_t thumb_length = 0;
    int32_t across = horizontal ? r.y : r.x;
    int32_t breadth = r_thickness;
    if (IsScale() && horizontal) {
        int32_t width, height, from, travel;
        if (gQVLookAndFeel == kLookMotif) {
            width = kScaleThumb;
            height = r.height;
            from = r.x;
            travel = r.width - kScaleThumb;
        } else if (mac) {
            width = 15;
            height = 16;
            from = r.x + 7;
            travel = r.width - 11 - 15;
        } else {
            // The thumb is 11 wide and 20 high from a bar height of 26 up and shrinks below that:
            // a height of 13 gives 5 by 7.
            width = r.height < 26 ? r.height * 11 / 26 : 11;
            height = std::min<int32_t>(r.height, 26) - 6;
            from = r.x;
            travel = r.width - width;
        }
        // An empty range would divide by zero, so the thumb rests at the start. In Motif, 230
        // pixels leave a travel of 200, and 25 on 0 to 100 lies 50 pixels in.
        int32_t x = range == 0 ? from : from + int32_t(travel * offset / range);
        return QVRectangle{int16_t(x), r.y, uint16_t(std::max(0, width)),
                           uint16_t(std::max(0, height))};
    }
    if (IsScale()) {
        thumb_length = kScaleThumb;
        thumb_origin = range == 0 ? r.y : r.y + int32_t((r.height - kScaleThumb) * offset / range);
    } else if (gQVProportionalThumbs) {
        // a is the length of the square arrow at each end, m the track between them plus one
        // pixel, o where the track begins. A bar of 200 by 16 has a 16, m 169 and o 16.
        int32_t a = r_thickness;
        int32_t m = r_length - 2 * a + 1;
        int32_t o = origin + a;
        double magnitude = std::fabs(range);
        // An empty range, or a thumb as large as the range, fills the whole track: 168 pixels in
        // the example above.
        if (range == 0 || magnitude == thumb_size_) {
            thumb_origin = o;
            thumb_length = m - 1;
        } else {
            // With 0 to 100, a thumb of 20 and a value of 40 on that bar, the thumb starts at 16 +
            // 67 = 83 and is 33 long. Offset and range share their sign, so a descending range
            // works too.
            thumb_origin = o + int32_t(offset * m / range);
            thumb_length = uint16_t(int32_t(m * thumb_size_ / magnitude));
            int32_t minimum = mac ? a : kMinimumThumb;
            if (thumb_length < minimum) {
                // Lengthening a tiny thumb would push it over the far arrow, so its start moves
                // back in proportion to its position. On 0 to 1000 with a thumb of 10, the length
                // goes from 1 to 8; at 990 the start goes from 183 to 176, and the thumb still
                // ends at 184, where the arrow begins.
                thumb_origin -= int32_t((value + thumb_size_ - start_value_) *
                                        (minimum - thumb_length) / magnitude);
                thumb_length = minimum;
                // The pull back must not carry the thumb over the first arrow.
                thumb_origin = std::max(thumb_origin, o);
            }
        }
    } else {
        int32_t a = r_thickness;
        thumb_length = kFixedThumb;
        // The position stops one thumb short of the end, so the travel is divided over that
        // shorter range. On a 200 by 16 bar with 0 to 100 and a thumb of 20, the value 80 gives 16
        // + 151 = 167, and the 17 pixels end at 184.
        double rr = range >= 0 ? range - thumb_size_ : range + thumb_size_;
        thumb_origin = origin + a;
        if (rr != 0) thumb_origin += int32_t((r_length - 2 * a - kFixedThumb) * offset / rr);
    }
    // A track shorter than its arrows can give a negative length, which would wrap in the unsigned
    // cast.
    thumb_length = std::max(0, thumb_length);
    if (horizontal)
        return QVRectangle{int16_t(thumb_origin), int16_t(across), uint16_t(thumb_length),
                           uint16_t(breadth)};
    return QVRectangle{int16_t(across), int16_t(thumb_origin), uint16_t(breadth),
                       uint16_t(thumb_length)};
}

// ---- Properties ---------------------------------------------------------------------------

struct QVScrollbarPropertyAccess {
    // The casts are unchecked: the table may be used only with a target whose object is a
    // scrollbar.
    static QVScrollbar* Of(void* target) {
        return static_cast<QVScrollbar*>(static_cast<QVPropertyTarget*>(target)->object);
    }
    // Leaves an error that is already set in place, so the more exact one is not overwritten.
    static void Fail(QVExecContext& context) {
        if (!context.HasError()) context.SetStatus(kQVExecStatusError);
    }
    static void GetStyle(QVExecContext&, void* target, uint32_t& r_value) {
        r_value = Of(target)->GetStyle();
    }
    static void SetStyle(QVExecContext&, void* target, uint32_t value) {
        Of(target)->SetStyle(value);
    }
    static void GetThumbSize(QVExecContext&, void* target, double& r_value) {
        r_value = Of(target)->GetThumbSize();
    }
    static void SetThumbSize(QVExecContext&, void* target, double value) {
        Of(target)->SetThumbSize(value);
    }
    // As the messages show it, read back as a number.
    static void GetThumbPosition(QVExecContext& context, void* target, double& r_value) {
        QVAutoStringRef text;
        // The raw position is the fallback for a formatted text that does not read as a number.
        r_value = Of(target)->GetThumbPosition();
        if (!Of(target)->FormatPosition(text.Out())) return Fail(context);
        double read;
        if (QVTypeConvertStringToReal(text.Get(), read, false)) r_value = read;
    }
    static void SetThumbPosition(QVExecContext&, void* target, double value) {
        QVScrollbar* bar = Of(target);
        // A script's change goes the same way as the mouse's, so it is clamped and, when the
        // position changes, sends scrollbarDrag.
        bar->SetThumbPosition(value, gQVNameScrollbarDrag);
        bar->SetFlags(true, kQVScrollbarFlagSaveValues);
    }
    static void GetLineIncrement(QVExecContext&, void* target, double& r_value) {
        r_value = Of(target)->GetLineIncrement();
    }
    static void SetLineIncrement(QVExecContext&, void* target, double value) {
        Of(target)->SetLineIncrement(value);
    }
    static void GetPageIncrement(QVExecContext&, void* target, double& r_value) {
        r_value = Of(target)->GetPageIncrement();
    }
    static void SetPageIncrement(QVExecContext&, void* target, double value) {
        Of(target)->SetPageIncrement(value);
    }
    static void GetOrientation(QVExecContext&, void* target, uint32_t& r_value) {
        // Follows from the bar's shape; the row has no setter, so scripts can only read it.
        r_value = Of(target)->IsHorizontal() ? 1 : 0;
    }
    static void GetNumberFormat(QVExecContext& context, void* target, QVStringRef& r_value) {
        if (!Of(target)->GetNumberFormat(r_value)) {
            r_value = nullptr;
            Fail(context);
        }
    }
    static void SetNumberFormat(QVExecContext& context, void* target, QVStringRef value) {
        if (!Of(target)->SetNumberFormat(value)) Fail(context);
    }
    static void GetText(QVStringRef text, QVStringRef& r_value) {
        // The caller receives a reference of its own in both cases. An end without a stored text
        // reads as empty.
        r_value = QVValueRetain(text != nullptr ? text : kQVEmptyString);
    }
    static void GetStartValue(QVExecContext&, void* target, QVStringRef& r_value) {
        GetText(Of(target)->GetStartText(), r_value);
    }
    static void GetEndValue(QVExecContext&, void* target, QVStringRef& r_value) {
        GetText(Of(target)->GetEndText(), r_value);
    }
    static void SetStartValue(QVExecContext& context, void* target, QVStringRef value) {
        // The text that was refused goes along with the error.
        if (!Of(target)->SetStartValue(value)) context.Throw(kQVScrollbarErrorNotANumber, value);
    }
    static void SetEndValue(QVExecContext& context, void* target, QVStringRef value) {
        if (!Of(target)->SetEndValue(value)) context.Throw(kQVScrollbarErrorNotANumber, value);
    }
    static void GetShowValue(QVExecContext&, void* target, bool& r_value) {
        r_value = (Of(target)->GetFlags() & kQVScrollbarFlagShowValue) != 0;
    }
    static void SetShowValue(QVExecContext&, void* target, bool value) {
        Of(target)->SetShowValue(value);
    }
};

namespace {

using A = QVScrollbarPropertyAccess;
using namespace QVPropertyRows;

// These numbers run from 542 to 549, with 543 declared near the top.
constexpr uint32_t kThumbSizeProperty = 542;
constexpr uint32_t kLineIncProperty = 544;
constexpr uint32_t kPageIncProperty = 545;
constexpr uint32_t kOrientationProperty = 546;
constexpr uint32_t kStartValueProperty = 547;
constexpr uint32_t kEndValueProperty = 548;
constexpr uint32_t kShowValueProperty = 549;

const QVExecEnumEntry kStyles[] = {
    {"scrollbar", kQVScrollbarStyleScrollbar, 0},
    {"scale", kQVScrollbarStyleScale, 0},
    {"progress", kQVScrollbarStyleProgress, 0},
};
const QVExecEnumDescriptor kStyleType = {"Interface.ScrollbarStyle", uint32_t(std::size(kStyles)),
                                         kStyles};
// The numbers must match those GetOrientation gives: 1 for horizontal, 0 for vertical.
const QVExecEnumEntry kOrientations[] = {{"vertical", 0, 0}, {"horizontal", 1, 0}};
const QVExecEnumDescriptor kOrientationType = {"Interface.ScrollbarOrientation",
                                               uint32_t(std::size(kOrientations)), kOrientations};

// Ties each property number to its getter and setter. The type in a row has to agree with the
// value type of its functions, and a null setter makes the property read-only.
const QVPropertyEntry kScrollbarEntries[] = {
    Row<kQVPropertyTypeEnum>(kQVPropertyStyle, A::GetStyle, A::SetStyle, &kStyleType),
    Row<kQVPropertyTypeDouble>(kThumbSizeProperty, A::GetThumbSize, A::SetThumbSize),
    Row<kQVPropertyTypeDouble>(kThumbPositionProperty, A::GetThumbPosition, A::SetThumbPosition),
    Row<kQVPropertyTypeDouble>(kLineIncProperty, A::GetLineIncrement, A::SetLineIncrement),
    Row<kQVPropertyTypeDouble>(kPageIncProperty, A::GetPageIncrement, A::SetPageIncrement),
    Row<kQVPropertyTypeEnum>(kOrientationProperty, A::GetOrientation, nullptr, &kOrientationType),
    Row<kQVPropertyTypeString>(kQVPropertyNumberFormat, A::GetNumberFormat, A::SetNumberFormat),
    Row<kQVPropertyTypeString>(kStartValueProperty, A::GetStartValue, A::SetStartValue),
    Row<kQVPropertyTypeString>(kEndValueProperty, A::GetEndValue, A::SetEndValue),
    Row<kQVPropertyTypeBool>(kShowValueProperty, A::GetShowValue, A::SetShowValue),
};

}  // namespace

extern "C" {

// Linked to the control's table, so these rows add to the properties that controls have.
const QVPropertyTable kQVScrollbarPropertyTable = {
    &kQVControlPropertyTable, uint32_t(std::size(kScrollbarEntries)), kScrollbarEntries};

}  // extern "C"

const QVPropertyTable* QVScrollbar::GetPropertyTable() const {
    return &kQVScrollbarPropertyTable;
}
