// Scrollbars: the scroll bar look of two arrows with the track and the thumb between, pressing
// and dragging them, and the part under the pointer for the theme's hover look.
#include "engine/controls/scrollbar.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <new>

#include "engine/controls/control_copy.h"
#include "engine/controls/theme/theme.h"
#include "engine/exec/rectangles.h"
#include "engine/images/context.h"
#include "engine/objects/io_primitives.h"
#include "engine/objects/look.h"
#include "engine/objects/object_record.h"
#include "engine/objects/record_state.h"
#include "engine/objects/visitor.h"
#include "foundation/auto_ref.h"
#include "foundation/convert.h"

namespace {

constexpr uint16_t kDefaultSize = 20;
// The thumb stays this long however large the range.
constexpr int32_t kMinimumThumb = 8;

enum : uint32_t {
    kArrowUp = 0,
    kArrowDown = 1,
    kArrowLeft = 2,
    kArrowRight = 3,
};

}  // namespace

// A new bar is square, and SetRect leaves the direction alone for a square, so the horizontal flag
// set here holds until the first rectangle with unequal sides.
QVScrollbar::QVScrollbar() {
    flags_ |= kQVObjectFlagTraversalOn | kQVScrollbarFlagHorizontal;
    rect_.width = rect_.height = kDefaultSize;
}

// The range texts are shared with the source and retained, to match the release in the destructor.
// What the pointer is doing (hot_part_, pressed_part_, grab_offset_) is not copied, so a clone
// does not take over a press.
QVScrollbar::QVScrollbar(const QVScrollbar& source)
    : QVControl(source),
      thumb_position_(source.thumb_position_),
      thumb_size_(source.thumb_size_),
      line_increment_(source.line_increment_),
      page_increment_(source.page_increment_),
      start_value_(source.start_value_),
      end_value_(source.end_value_),
      start_text_(source.start_text_ != nullptr ? QVValueRetain(source.start_text_) : nullptr),
      end_text_(source.end_text_ != nullptr ? QVValueRetain(source.end_text_) : nullptr) {
    std::copy(std::begin(source.number_format_), std::end(source.number_format_), number_format_);
}

QVScrollbar::~QVScrollbar() {
    if (start_text_ != nullptr) QVValueRelease(start_text_);
    if (end_text_ != nullptr) QVValueRelease(end_text_);
}

uint32_t QVScrollbar::GetType() const {
    return kQVObjectKindScrollbar;
}

const char* QVScrollbar::GetTypeName() const {
    return "scrollbar";
}

bool QVScrollbar::VisitSelf(QVObjectVisitor& visitor) {
    return visitor.OnScrollbar(this);
}

QVControl* QVScrollbar::Clone(QVObject* owner) {
    return QVControlCopyFor(*this, owner);
}

// A square says nothing about direction, so the flag stays as it was: a 100 by 20 bar shrunk to 20
// by 20 is still horizontal. The extent is computed last, once rectangle and direction are
// settled.
void QVScrollbar::SetRect(const QVRectangle& rectangle) {
    QVControl::SetRect(rectangle);
    if (rectangle.width != rectangle.height)
        SetFlags(rectangle.width > rectangle.height, kQVScrollbarFlagHorizontal);
    ComputeBarExtent();
}

uint32_t QVScrollbar::Open() {
    uint32_t opened = QVControl::Open();
    // On the first open a side of exactly 16 becomes 20; other sizes stay. opened_once_ is set
    // even when this branch is skipped, so a later change of style does not bring it about on
    // reopening.
    if (!opened_once_ && !IsOwnBar() && GetStyle() == kQVScrollbarStyleScrollbar) {
        border_width_ = 2;
        if (rect_.width == 16) rect_.width = 20;
        if (rect_.height == 16) rect_.height = 20;
    }
    opened_once_ = true;
    ComputeBarExtent();
    return opened;
}

// ---- Geometry -----------------------------------------------------------------------------

int32_t QVScrollbar::Thickness() const {
    return IsHorizontal() ? rect_.height : rect_.width;
}

int32_t QVScrollbar::Length() const {
    return IsHorizontal() ? rect_.width : rect_.height;
}

int32_t QVScrollbar::ArrowLength() const {
    // At most half the length, so the two arrows cannot overlap: a bar 20 thick and 30 long gets
    // arrows of 15 and no track.
    return std::min(Thickness(), Length() / 2);
}

QVRectangle QVScrollbar::Span(int32_t offset, int32_t length) const {
    // Without this a length of -1 would become 65535 in the unsigned width.
    if (length <= 0) return QVRectangle{rect_.x, rect_.y, 0, 0};
    if (IsHorizontal())
        return QVRectangle{int16_t(rect_.x + offset), rect_.y, uint16_t(length), rect_.height};
    return QVRectangle{rect_.x, int16_t(rect_.y + offset), rect_.width, uint16_t(length)};
}

// Offsets count from the bar's start. With a length of 200, arrows of 20, a range of 0 to 100, a
// thumb size of 25 and position 50, the track is 160, the thumb 160 * 25 / 100 = 40 long, and its
// start 20 + 120 * 50 / 75 = 100.
void QVScrollbar::GetThumbSpan(int32_t& r_start, int32_t& r_length) const {
    int32_t arrow = ArrowLength();
    int32_t track = Length() - 2 * arrow;
    double range = end_value_ - start_value_;
    r_start = arrow;
    r_length = track;
    // The thumb then fills the track, as preset above. Past this test range - thumb_size_ is
    // positive, which the division below needs.
    if (track <= 0 || range <= 0 || thumb_size_ >= range) return;
    // On a track shorter than the minimum the lower bound drops to the track itself, since
    // std::clamp needs its bounds in order.
    r_length =
        std::clamp(int32_t(track * thumb_size_ / range), std::min(kMinimumThumb, track), track);
    double fraction = (thumb_position_ - start_value_) / (range - thumb_size_);
    // The thumb travels over the part of the track it does not cover, so at the last position it
    // ends exactly at the end arrow.
    r_start = arrow + int32_t((track - r_length) * std::clamp(fraction, 0.0, 1.0) + 0.5);
}

// Hit testing and drawing both come here, so what is shown and what is pressed agree. The five
// parts lie end to end: with the thumb at 100 to 140 in a bar of 200 with arrows of 20, the start
// track is 20 to 100 and the end track 140 to 180.
QVRectangle QVScrollbar::GetPartRect(uint32_t part) const {
    int32_t arrow = ArrowLength();
    int32_t length = Length();
    int32_t thumb_start, thumb_length;
    GetThumbSpan(thumb_start, thumb_length);
    switch (part) {
        case kQVScrollbarPartStartArrow:
            return Span(0, arrow);
        case kQVScrollbarPartEndArrow:
            return Span(length - arrow, arrow);
        case kQVScrollbarPartStartTrack:
            return Span(arrow, thumb_start - arrow);
        case kQVScrollbarPartThumb:
            return Span(thumb_start, thumb_length);
        case kQVScrollbarPartEndTrack:
            return Span(thumb_start + thumb_length, length - arrow - thumb_start - thumb_length);
        default:
            return Span(0, 0);
    }
}

uint32_t QVScrollbar::GetPartAt(int16_t x, int16_t y) const {
    if (x < rect_.x || x >= rect_.x + rect_.width || y < rect_.y || y >= rect_.y + rect_.height)
        return kQVScrollbarPartNone;
    // Relies on the part numbers running without a gap from the start arrow to the end arrow. An
    // empty part matches no point, because the far edges are excluded.
    for (uint32_t part = kQVScrollbarPartStartArrow; part <= kQVScrollbarPartEndArrow; ++part) {
        QVRectangle r = GetPartRect(part);
        if (x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height) return part;
    }
    return kQVScrollbarPartNone;
}

// ---- Values -------------------------------------------------------------------------------

bool QVScrollbar::GetScrollbarValues(QVScrollbarValues& r_values) const {
    r_values = {thumb_position_, thumb_size_,  line_increment_,
                page_increment_, start_value_, end_value_};
    return true;
}

// The position is stored as given, without the limits MoveThumbTo applies; GetThumbSpan clamps one
// that is out of range when it places the thumb.
void QVScrollbar::SetScrollbarValues(const QVScrollbarValues& values, bool thumb_only) {
    if (!thumb_only) {
        thumb_size_ = values.thumb_size;
        line_increment_ = values.line_increment;
        page_increment_ = values.page_increment;
        start_value_ = values.start_value;
        end_value_ = values.end_value;
    }
    thumb_position_ = values.thumb_position;
    RedrawAll();
}

void QVScrollbar::MoveThumbTo(double position) {
    // The thumb's far edge stops at the end value: 0 to 100 with a thumb of 25 allows at most 75.
    // The max keeps the bounds in order for std::clamp when the thumb is larger than the range.
    double last = std::max(start_value_, end_value_ - thumb_size_);
    position = std::clamp(position, start_value_, last);
    if (position == thumb_position_) return;
    thumb_position_ = position;
    RedrawAll();
}

// ---- The pointer --------------------------------------------------------------------------

void QVScrollbar::SetHotPart(uint32_t part) {
    if (part == hot_part_) return;
    hot_part_ = part;
    // The theme draws the hovered part differently.
    RedrawAll();
}

bool QVScrollbar::MouseMove(int16_t x, int16_t y) {
    if (!IsOwnBar()) return ScriptMouseMove(x, y);
    // The thumb is moved before the hover test, which then sees it in its new place.
    if (pressed_part_ == kQVScrollbarPartThumb) {
        int32_t arrow = ArrowLength();
        int32_t track = Length() - 2 * arrow;
        int32_t thumb_start, thumb_length;
        GetThumbSpan(thumb_start, thumb_length);
        int32_t along = IsHorizontal() ? x - rect_.x : y - rect_.y;
        // A thumb as long as the track has nowhere to go, and the division would be by zero.
        if (track > thumb_length) {
            // The reverse of GetThumbSpan: with arrows of 20, a track of 160, a thumb of 40 and a
            // range of 0 to 100 with size 25, a pointer at 110 that grabbed 10 into the thumb
            // gives 80 / 120, so position 50. MoveThumbTo limits a drag past either end.
            double fraction = double(along - grab_offset_ - arrow) / (track - thumb_length);
            MoveThumbTo(start_value_ + fraction * (end_value_ - start_value_ - thumb_size_));
        }
    }
    if (QVThemeTracksHover()) SetHotPart(GetPartAt(x, y));
    if (!IsOwnBar()) return QVControl::MouseMove(x, y);
    // Press reads the position from here, since button events bring no coordinates.
    mouse_x_ = x;
    mouse_y_ = y;
    return pressed_part_ != kQVScrollbarPartNone || GetPartAt(x, y) != kQVScrollbarPartNone;
}

void QVScrollbar::LoseMouseFocus() {
    if (IsOwnBar())
        SetHotPart(kQVScrollbarPartNone);
    else
        ScriptLoseMouseFocus();
    QVControl::LoseMouseFocus();
}

void QVScrollbar::Press(bool twice) {
    uint32_t part = GetPartAt(mouse_x_, mouse_y_);
    // A second click on the thumb only holds it again.
    if (twice && part == kQVScrollbarPartThumb) return;
    pressed_part_ = part;
    switch (part) {
        case kQVScrollbarPartStartArrow:
            MoveThumbTo(thumb_position_ - line_increment_);
            break;
        case kQVScrollbarPartEndArrow:
            MoveThumbTo(thumb_position_ + line_increment_);
            break;
        case kQVScrollbarPartStartTrack:
            MoveThumbTo(thumb_position_ - page_increment_);
            break;
        case kQVScrollbarPartEndTrack:
            MoveThumbTo(thumb_position_ + page_increment_);
            break;
        case kQVScrollbarPartThumb: {
            int32_t thumb_start, thumb_length;
            GetThumbSpan(thumb_start, thumb_length);
            // How far into the thumb it was grabbed: the pointer at 110 and the thumb at 100 give
            // 10. MouseMove subtracts it, so the thumb does not jump to the pointer.
            grab_offset_ = (IsHorizontal() ? mouse_x_ - rect_.x : mouse_y_ - rect_.y) - thumb_start;
            break;
        }
        default:
            break;
    }
    // The held part looks pressed.
    RedrawAll();
}

void QVScrollbar::Release() {
    if (pressed_part_ == kQVScrollbarPartNone) return;
    pressed_part_ = kQVScrollbarPartNone;
    RedrawAll();
}

bool QVScrollbar::MouseDown(uint16_t button) {
    bool own = IsOwnBar();
    if (!own) return ScriptMouseDown(button);
    if (button == 1 && (own || GetEffectiveTool() == kQVToolBrowse)) Press(false);
    return own ? true : QVControl::MouseDown(button);
}

bool QVScrollbar::MouseUp(uint16_t button, bool release) {
    if (!IsOwnBar()) return ScriptMouseUp(button, release);
    if (button == 1) Release();
    return IsOwnBar() ? true : QVControl::MouseUp(button, release);
}

// When IsOwnBar is false, a quick second click with the browse tool counts as another press, so
// rapid clicks are not lost; with another tool or button it goes to QVControl.
bool QVScrollbar::DoubleDown(uint16_t button) {
    bool own = IsOwnBar();
    if (!own)
        return button == 1 && GetEffectiveTool() == kQVToolBrowse ? ScriptMouseDown(button)
                                                                  : QVControl::DoubleDown(button);
    if (button == 1 && (own || GetEffectiveTool() == kQVToolBrowse)) Press(true);
    return own ? true : QVControl::DoubleDown(button);
}

bool QVScrollbar::DoubleUp(uint16_t button) {
    if (!IsOwnBar())
        return button == 1 && GetEffectiveTool() == kQVToolBrowse ? ScriptMouseUp(button, false)
                                                                  : QVControl::DoubleUp(button);
    if (button == 1) Release();
    return IsOwnBar() ? true : QVControl::DoubleUp(button);
}

// ---- The theme and drawing ----------------------------------------------------------------

uint32_t QVScrollbar::GetThemeState() const {
    uint32_t state = QVControl::GetThemeState();
    if (hot_part_ != kQVScrollbarPartNone) state |= kQVThemeStateHover;
    return state;
}

void QVScrollbar::FillThemeInfo(QVThemeDrawInfo& x_info) {
    QVControl::FillThemeInfo(x_info);
    if (IsOwnBar()) {
        if (hot_part_ != kQVScrollbarPartNone) x_info.state |= kQVThemeDrawStateHot;
        return;
    }
    // Filled just before each theme call that reads it: one press is tracked at a time.
    static QVScrollbarThemeValues values;
    // x_info.data points at this after the method returns, hence the static; filling another
    // scrollbar's info overwrites it.
    values = {start_value_, thumb_position_, end_value_,
              thumb_size_,  page_increment_, line_increment_};
    bool selected = (state_ & kQVObjectStateSelected) != 0;
    uint32_t state = 0;
    if (IsInactive()) state |= kQVWidgetStateDisabled;
    if (IsTracking() && !selected) state |= kQVWidgetStatePressed;
    if ((state_ & kQVObjectStateFocused) != 0) state |= kQVWidgetStateFocused;
    if ((QVControl::GetThemeState() & kQVThemeStateHilited) != 0) state |= kQVWidgetStateHilited;
    uint32_t part = hovered_part_;
    uint32_t mode = QVScrollbarGetTracking().mode;
    if (dragging_) {
        part = kQVThemePartThumb;
    } else if (IsTracking() && mode != kQVScrollbarModeNone) {
        static const uint32_t kPartOfMode[] = {
            kQVThemePartNone,           kQVThemePartThumb,          kQVThemePartThumb,
            kQVThemePartDecrementArrow, kQVThemePartIncrementArrow, kQVThemePartTrackBefore,
            kQVThemePartTrackAfter};
        // The table is indexed by the tracking mode, so its seven entries must follow the order of
        // the modes, and a new mode needs an entry.
        part = kPartOfMode[mode];
    }
    if (part != kQVThemePartNone) state |= kQVWidgetStateHotPart;
    if (!selected && hovered_part_ != kQVThemePartNone) state |= kQVWidgetStateHotWidget;
    x_info.type = GetWidgetType();
    x_info.state = state;
    x_info.part = part;
    x_info.attributes = 0;
    if ((flags_ & kQVScrollbarFlagShowValue) != 0) x_info.attributes |= kQVThemeAttributeShowValue;
    if (rect_.height > rect_.width) x_info.attributes |= kQVThemeAttributeVertical;
    x_info.data_kind = kQVThemeDataScrollbarValues;
    x_info.data = &values;
    x_info.control = this;
}

void QVScrollbar::FillThemePartInfo(QVThemeDrawInfo& x_info, uint32_t part) {
    FillThemeInfo(x_info);
    x_info.part = part;
    // With no part hot or pressed both members hold the none value, so a call for no part would
    // match them without this test.
    if (part != kQVScrollbarPartNone && part == hot_part_) x_info.state |= kQVThemeDrawStateHotPart;
    if (part != kQVScrollbarPartNone && part == pressed_part_)
        x_info.state |= kQVThemeDrawStatePressed;
}

void QVScrollbar::Draw(QVContext& context, const QVRectangle& dirty, bool isolated, bool sprite) {
    if (rect_.width == 0 || rect_.height == 0) return;
    if (!IsOwnBar()) return DrawScript(context, dirty, isolated, sprite);
    SetForeground(context, QVLook::kHilite, false, false, false);
    context.FillRect(rect_);
    bool horizontal = IsHorizontal();
    QVRectangle start = GetPartRect(kQVScrollbarPartStartArrow);
    QVRectangle end = GetPartRect(kQVScrollbarPartEndArrow);
    uint32_t arrow = uint32_t(ArrowLength());
    if (arrow > 0) {
        DrawArrow(context, start.x, start.y, arrow, horizontal ? kArrowLeft : kArrowUp, true,
                  pressed_part_ == kQVScrollbarPartStartArrow);
        DrawArrow(context, end.x, end.y, arrow, horizontal ? kArrowRight : kArrowDown, true,
                  pressed_part_ == kQVScrollbarPartEndArrow);
    }
    QVRectangle thumb = GetPartRect(kQVScrollbarPartThumb);
    // A range the bar shows whole has no thumb to move.
    if (thumb.width == 0 || thumb.height == 0 || thumb_size_ >= end_value_ - start_value_) return;
    SetForeground(context, QVLook::kBack, false, false, false);
    context.FillRect(thumb);
    Draw3DBorder(context, thumb, 0, 2);
}

// ---- The record ---------------------------------------------------------------------------

namespace {

constexpr uint32_t kUnicodeVersion = 7000;
constexpr uint32_t kOldFocusVersion = 2000;
constexpr int32_t kOldFocusBorder = 2;
constexpr int32_t kOldValueInset = 4;
// The largest number a 16-bit field holds; the range from start to end is spread over 0 to this.
constexpr double kStoredSpan = 65535;

// The range's end as stored: the text it was read with, else the value's shortest form.
QVIOStatus WriteRangeText(QVStringRef text, double value, QVIOHandle* stream, bool unicode) {
    if (text != nullptr) return QVIOWriteString(text, stream, unicode, 2);
    QVAutoStringRef formatted;
    if (!QVStringFormat(formatted.Out(), "%.15g", value)) return kQVIOStatusError;
    return QVIOWriteString(formatted.Get(), stream, unicode, 2);
}

}  // namespace

// The order is the tag, the base record, four values, the range with its formats, then the
// property sets. Load reads in the same order, so a change here needs one there.
QVIOStatus QVScrollbar::Save(QVIOHandle* stream, uint32_t part_id, bool force_extended,
                             uint32_t version, QVStackWriteState& x_state) {
    QV_TRY_IO(QVIOWriteUInt8(kQVRecordTagScrollbar, stream));
    QV_TRY_IO(QVObject::Save(stream, part_id, force_extended, version, x_state));
    if ((flags_ & kQVScrollbarFlagSaveValues) != 0) {
        double span = end_value_ - start_value_;
        // In a range of 0 to 200 the factor is 327.675, so position 50 becomes 16383.75 and is
        // stored as 16383. An empty range stores zeros instead of dividing by zero.
        double factor = span == 0 ? 0 : kStoredSpan / span;
        // The position alone is counted from the start value; the other three are lengths. Load
        // expects them in this order.
        for (double value :
             {thumb_position_ - start_value_, thumb_size_, line_increment_, page_increment_})
            // Values beyond the range would wrap in the field.
            QV_TRY_IO(QVIOWriteUInt16(
                uint16_t(std::clamp(std::trunc(value * factor), 0.0, kStoredSpan)), stream));
        if ((flags_ & kQVScrollbarFlagSaveRange) != 0) {
            bool unicode = version >= kUnicodeVersion;
            QV_TRY_IO(WriteRangeText(start_text_, start_value_, stream, unicode));
            QV_TRY_IO(WriteRangeText(end_text_, end_value_, stream, unicode));
            for (uint16_t number : number_format_)
                QV_TRY_IO(QVIOWriteUInt16(number, stream));
        }
    }
    return SavePropertySets(stream, version);
}

QVIOStatus QVScrollbar::SaveExtendedData(QVObjectOutputStream& stream, uint32_t part_id,
                                         uint32_t version) {
    return SaveExtendedDataNoClassBlock(stream, part_id, version);
}

QVIOStatus QVScrollbar::LoadExtendedData(QVObjectInputStream& stream, uint32_t version,
                                         uint32_t length) {
    return LoadExtendedDataNoClassBlock(stream, version, length);
}

QVIOStatus QVScrollbar::Load(QVIOHandle* stream, uint32_t version, QVStackReadState& x_state) {
    // The base record comes first because it brings the flags that say which fields follow. The
    // tag that Save writes first is not read here.
    QV_TRY_IO(QVObject::Load(stream, version, x_state));
    if ((flags_ & kQVScrollbarFlagSaveValues) != 0) {
        uint16_t stored[4];
        for (uint16_t& value : stored)
            QV_TRY_IO(QVIOReadUInt16(value, stream));
        // Until the range is known these are bare counts of 0 to 65535; without a stored range
        // they stay so.
        thumb_position_ = stored[0];
        thumb_size_ = stored[1];
        line_increment_ = stored[2];
        page_increment_ = stored[3];
        if ((flags_ & kQVScrollbarFlagSaveRange) != 0) {
            bool unicode = version >= kUnicodeVersion;
            for (QVStringRef* text : {&start_text_, &end_text_}) {
                // Read into a local first, so a failed read leaves the member's old text in place;
                // Take then hands over the reference.
                QVAutoStringRef read;
                QV_TRY_IO(
                    QVIOReadString(read.Out(), stream, unicode, 2, x_state.translate_from_mac));
                if (*text != nullptr) QVValueRelease(*text);
                *text = read.Take();
            }
            // A text that is no number is 0.
            if (!QVTypeConvertStringToReal(start_text_, start_value_, false)) start_value_ = 0;
            if (!QVTypeConvertStringToReal(end_text_, end_value_, false)) end_value_ = 0;
            // Undoes the scaling in Save: for 0 to 200, a stored 16383 gives about 49.998, a
            // little under the saved 50 because Save cuts off the fraction. Just the position has
            // the start value added.
            double step = (end_value_ - start_value_) / kStoredSpan;
            thumb_position_ = step * thumb_position_ + start_value_;
            thumb_size_ *= step;
            line_increment_ *= step;
            page_increment_ *= step;
            for (uint16_t& number : number_format_)
                QV_TRY_IO(QVIOReadUInt16(number, stream));
        }
    }
    if (version <= kOldFocusVersion && (flags_ & kQVObjectFlagTraversalOn) != 0) {
        // Records up to this version with traversal turned on have their rectangle inset by 2 on
        // load, or by 2 + 4 = 6 for a horizontal bar that shows its value.
        int32_t inset = kOldFocusBorder;
        if (IsHorizontal() && (flags_ & kQVScrollbarFlagShowValue) != 0) inset += kOldValueInset;
        rect_ = QVRectInset(rect_, inset);
    }
    return LoadPropertySets(stream, version, x_state);
}

// The registry gets a function that makes a new bar, or null when memory runs out, which Load can
// then fill.
void QVScrollbarRegisterRecordClass() {
    QVObjectRecordRegisterClass(QVObjectRecordClass{
        kQVRecordTagScrollbar, []() -> QVControl* { return new (std::nothrow) QVScrollbar; },
        nullptr, 0});
}
