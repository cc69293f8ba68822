// The graphic's property table.
#include <cstring>
#include <iterator>

#include "engine/controls/graphic.h"
#include "engine/objects/property_access.h"
#include "engine/objects/property_types.h"
#include "engine/script/exec_context.h"
#include "engine/script/exec_value.h"
#include "engine/script/property_ids.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/string_convert.h"
#include "foundation/value.h"

// Connects script properties to a graphic: the table at the end pairs property ids with the static
// getters and setters of this struct. Each accessor gets an untyped target, unwraps the graphic
// from it and forwards to the graphic's own methods, converting types, strings and lists on the
// way. Setters that can be refused turn the result into a script error, and failures of memory or
// conversion mark the execution context as failed. Lists are handed out as freshly allocated
// copies, which is why the relative variants can shift their points in place. The graphic's table
// links to the control's table.
struct QVGraphicPropertyAccess {
    // The target must really be a QVPropertyTarget whose object is a graphic, because neither cast
    // checks anything.
    static QVGraphic* Of(void* target) {
        return static_cast<QVGraphic*>(static_cast<QVPropertyTarget*>(target)->object);
    }
    // An error already recorded in the context is kept; the plain error status is set only when
    // there is none.
    static void Fail(QVExecContext& context) {
        if (!context.HasError()) context.SetStatus(kQVExecStatusError);
    }
    // A refused list raises the error; a failed allocation fails the statement.
    static void Report(QVExecContext& context, QVGraphicListResult result, uint32_t error) {
        // The two results are handled apart because only a refusal has a specific error code to
        // show. Any other result leaves the context untouched.
        if (result == QVGraphicListResult::kRefused) context.Throw(error);
        if (result == QVGraphicListResult::kNoMemory) Fail(context);
    }
    // A copy of the points in a block the caller frees.
    static void Hand(QVExecContext& context, const QVPoint* points, uint32_t count,
                     uint32_t& r_count, QVPoint*& r_points) {
        // Both outputs are cleared first, so an empty list and a failed allocation alike leave a
        // count of 0 with a null pointer. The count is set only after the copy is complete.
        r_count = 0;
        r_points = nullptr;
        if (count == 0) return;
        void* block;
        if (!QVMemoryAllocate(count * sizeof(QVPoint), block)) return Fail(context);
        std::memcpy(block, points, count * sizeof(QVPoint));
        r_points = static_cast<QVPoint*>(block);
        r_count = count;
    }
    // The points moved by minus the top-left corner of the points box.
    static void MakeRelative(QVGraphic* graphic, uint32_t count, QVPoint* points) {
        // Changes the array it is given, so it must be passed a copy and never the graphic's own
        // points. With the box at 100,50 a point 120,80 becomes 20,30. A count of 0 never touches
        // the pointer, which may then be null.
        QVRectangle box = graphic->GetPointsBox(graphic->GetRect());
        for (uint32_t i = 0; i < count; ++i) {
            // A separator is a marker and not a position; shifting it would turn it into an
            // ordinary point and join two segments.
            if (QVPointIsSeparator(points[i])) continue;
            points[i].x = int16_t(points[i].x - box.x);
            points[i].y = int16_t(points[i].y - box.y);
        }
    }

    template <uint32_t kBit>
    static void GetFlag(QVExecContext&, void* target, bool& r_value) {
        // The bit is a template argument, so each flag gets its own function with the signature a
        // table row takes. The comparison turns the masked bit into a plain bool.
        r_value = (Of(target)->GetFlags() & kBit) != 0;
    }
    template <uint32_t kBit>
    static void SetFlag(QVExecContext&, void* target, bool value) {
        // Passes through the graphic instead of writing the flags here, with the same bit the
        // matching getter reads.
        Of(target)->ChangeFlag(kBit, value);
    }

    static void GetFillRule(QVExecContext&, void* target, uint32_t& r_value) {
        r_value = Of(target)->GetFillRule();
    }
    static void SetFillRule(QVExecContext&, void* target, uint32_t value) {
        Of(target)->SetFillRule(value);
    }
    static void GetEditMode(QVExecContext&, void* target, uint32_t& r_value) {
        r_value = Of(target)->GetEditMode();
    }
    static void SetEditMode(QVExecContext&, void* target, uint32_t value) {
        Of(target)->SetEditMode(value);
    }
    static void GetCapStyle(QVExecContext&, void* target, uint32_t& r_value) {
        r_value = Of(target)->GetCapStyle();
    }
    static void SetCapStyle(QVExecContext&, void* target, uint32_t value) {
        Of(target)->SetCapStyle(value);
    }
    static void GetJoinStyle(QVExecContext&, void* target, uint32_t& r_value) {
        r_value = Of(target)->GetJoinStyle();
    }
    static void SetJoinStyle(QVExecContext&, void* target, uint32_t value) {
        Of(target)->SetJoinStyle(value);
    }
    static void GetMiterLimit(QVExecContext&, void* target, double& r_value) {
        r_value = Of(target)->GetMiterLimit();
    }
    static void SetMiterLimit(QVExecContext&, void* target, double value) {
        Of(target)->SetMiterLimit(value);
    }
    static void GetLineSize(QVExecContext&, void* target, uint16_t& r_value) {
        r_value = Of(target)->GetLineSize();
    }
    static void SetLineSize(QVExecContext&, void* target, uint16_t value) {
        Of(target)->SetLineSize(value);
    }
    static void GetPolySides(QVExecContext&, void* target, int16_t& r_value) {
        r_value = int16_t(Of(target)->GetPolySides());
    }
    static void SetPolySides(QVExecContext&, void* target, int16_t value) {
        Of(target)->SetPolySides(value);
    }
    static void GetAngle(QVExecContext&, void* target, int16_t& r_value) {
        // The property has two meanings: an oval reports its start angle, any other style its own
        // angle. The setter does not choose here but leaves the value to SetAngleValue.
        QVGraphic* graphic = Of(target);
        r_value = int16_t(graphic->GetStyle() == kQVGraphicStyleOval ? graphic->GetStartAngle()
                                                                     : graphic->GetAngle());
    }
    static void SetAngle(QVExecContext&, void* target, int16_t value) {
        Of(target)->SetAngleValue(value);
    }
    static void GetStartAngle(QVExecContext&, void* target, int16_t& r_value) {
        r_value = int16_t(Of(target)->GetStartAngle());
    }
    static void SetStartAngle(QVExecContext&, void* target, int16_t value) {
        Of(target)->SetStartAngle(value);
    }
    static void GetArcAngle(QVExecContext&, void* target, int16_t& r_value) {
        r_value = int16_t(Of(target)->GetArcAngle());
    }
    static void SetArcAngle(QVExecContext&, void* target, int16_t value) {
        Of(target)->SetArcAngle(value);
    }
    static void GetRoundRadius(QVExecContext&, void* target, uint16_t& r_value) {
        r_value = Of(target)->GetRoundRadius();
    }
    static void SetRoundRadius(QVExecContext&, void* target, uint16_t value) {
        Of(target)->SetRoundRadius(value);
    }
    static void GetArrowSize(QVExecContext&, void* target, uint16_t& r_value) {
        r_value = Of(target)->GetArrowSize();
    }
    static void SetArrowSize(QVExecContext&, void* target, uint16_t value) {
        Of(target)->SetArrowSize(value);
    }
    static void GetMarkerLineSize(QVExecContext&, void* target, uint16_t& r_value) {
        r_value = Of(target)->GetMarkerLineSize();
    }
    static void SetMarkerLineSize(QVExecContext&, void* target, uint16_t value) {
        Of(target)->SetMarkerLineSize(value);
    }
    static void SetMarkerFilled(QVExecContext& context, void* target, bool value) {
        // Unlike the other marker flag, this one can be refused by the graphic, so it has its own
        // setter that throws the points error. Reading still uses the common flag getter.
        if (!Of(target)->SetMarkerFilled(value)) context.Throw(kQVExecErrorGraphicPoints);
    }
    static void GetStyle(QVExecContext&, void* target, uint32_t& r_value) {
        QVGraphic* graphic = Of(target);
        uint32_t style = graphic->GetStyle();
        // Text is not read from the stored style alone: a rectangle with line size 0 that shows
        // its name is reported as text. The same rectangle with line size 1 is reported as a
        // rectangle, so changing the line size or the show-name flag can change the style a script
        // reads.
        bool text = style == kQVGraphicStyleRectangle && graphic->GetLineSize() == 0 &&
                    (graphic->GetFlags() & kQVGraphicFlagShowName) != 0;
        r_value = text ? uint32_t(kQVGraphicStyleText) : style;
    }
    static void SetStyle(QVExecContext&, void* target, uint32_t value) {
        Of(target)->SetStyleCode(value);
    }

    static void Encode(QVExecContext& context, QVStringRef text, QVDataRef& r_value) {
        // On failure the output is set to null before the context is marked, so the caller never
        // finds a leftover reference in it.
        if (!QVStringEncode(text, kQVStringEncodingUTF16, false, r_value)) {
            r_value = nullptr;
            Fail(context);
        }
    }
    static void GetLabel(QVExecContext&, void* target, QVStringRef& r_value) {
        QVStringRef label = Of(target)->GetLabel();
        // The graphic keeps its own reference to the label, so the caller is given an extra one. A
        // graphic without a label answers with the empty string instead of null.
        r_value = QVValueRetain(label != nullptr ? label : kQVEmptyString);
    }
    static void GetEffectiveLabel(QVExecContext&, void* target, QVStringRef& r_value) {
        // No retain here, unlike the plain label: GetLabelOrName already returns a reference that
        // the receiver must release.
        r_value = Of(target)->GetLabelOrName();
    }
    static void SetLabel(QVExecContext&, void* target, QVStringRef value) {
        Of(target)->SetLabel(value);
    }
    static void GetUnicodeLabel(QVExecContext& context, void* target, QVDataRef& r_value) {
        // The label is only read while it is encoded, so it is borrowed and needs no retain.
        QVStringRef label = Of(target)->GetLabel();
        Encode(context, label != nullptr ? label : kQVEmptyString, r_value);
    }
    static void GetEffectiveUnicodeLabel(QVExecContext& context, void* target, QVDataRef& r_value) {
        // Holds the reference that GetLabelOrName gives away and releases it on return, whether or
        // not the encoding works.
        QVAutoStringRef label(Of(target)->GetLabelOrName());
        Encode(context, label, r_value);
    }
    static void SetUnicodeLabel(QVExecContext& context, void* target, QVDataRef value) {
        QVAutoStringRef text;
        // Data that cannot be decoded fails the statement before the label is touched, so the old
        // label stays. The decoded string is released when the method returns.
        if (!QVStringDecode(value, kQVStringEncodingUTF16, false, text.Out())) return Fail(context);
        Of(target)->SetLabel(text);
    }

    static void GetFilled(QVExecContext&, void* target, bool& r_value) {
        // Filled has no flag of its own; it is the object's opaque flag. The filled and opaque
        // rows both use this pair, so setting one changes the other.
        r_value = (Of(target)->GetFlags() & kQVObjectFlagOpaque) != 0;
    }
    static void SetFilled(QVExecContext& context, void* target, bool value) {
        // Goes through SetOpaque with the context and not through ChangeFlag as the graphic's own
        // flags do.
        Of(target)->SetOpaque(context, value);
    }

    // Gives the key a script put in brackets after the property. A null key becomes the empty
    // name, so the gradient functions are never handed null.
    static QVNameRef KeyOf(void* target) {
        QVNameRef key = static_cast<QVPropertyTarget*>(target)->key;
        return key != nullptr ? key : kQVEmptyName;
    }
    template <bool kFill, bool kArrayed>
    static void GetGradient(QVExecContext& context, void* target, QVExecValue& r_value) {
        // One body serves four rows: the first template argument picks the fill or stroke
        // gradient, the second tells whether a key applies. Without a key the empty name is
        // passed, the same value a null key gives.
        QVGraphic* graphic = Of(target);
        QVNameRef key = kArrayed ? KeyOf(target) : kQVEmptyName;
        if (!QVGradientGetProperty(
                context, kFill ? graphic->GetFillGradient() : graphic->GetStrokeGradient(), key,
                r_value)) {
            // Replaces whatever the failed call may have left, so the caller receives a defined
            // value along with the failure.
            r_value = QVExecValueEmpty();
            Fail(context);
        }
    }
    template <bool kFill, bool kArrayed>
    static void SetGradient(QVExecContext& context, void* target, const QVExecValue* value) {
        // The key is chosen as in the getter, so reading and writing address the same part of the
        // gradient. The value pointer is dereferenced at once and must not be null.
        QVNameRef key = kArrayed ? KeyOf(target) : kQVEmptyName;
        if (!Of(target)->SetGradient(context, kFill, key, *value)) Fail(context);
    }

    static void GetMarkerPoints(QVExecContext& context, void* target, uint32_t& r_count,
                                QVPoint*& r_points) {
        QVGraphic* graphic = Of(target);
        Hand(context, graphic->GetMarkerPoints(), graphic->GetMarkerPointCount(), r_count,
             r_points);
    }
    static void SetMarkerPoints(QVExecContext& context, void* target, uint32_t count,
                                QVPoint* points) {
        // The graphic takes the pointer before the count, the reverse of the accessor's own order.
        // Refused points raise the points error.
        Report(context, Of(target)->SetMarkerPoints(points, count), kQVExecErrorGraphicPoints);
    }
    static void GetDashes(QVExecContext& context, void* target, uint32_t& r_count,
                          int32_t*& r_values) {
        QVGraphic* graphic = Of(target);
        // Follows the same pattern as the point copy: cleared outputs, an early return for no
        // dashes, and a count set last. The items are assigned one by one, so each is converted to
        // a 32-bit integer whatever type the graphic stores.
        r_count = 0;
        r_values = nullptr;
        uint32_t count = graphic->GetDashCount();
        if (count == 0) return;
        void* block;
        if (!QVMemoryAllocate(count * sizeof(int32_t), block)) return Fail(context);
        r_values = static_cast<int32_t*>(block);
        for (uint32_t i = 0; i < count; ++i)
            r_values[i] = graphic->GetDashes()[i];
        r_count = count;
    }
    static void SetDashes(QVExecContext& context, void* target, uint32_t count, int32_t* values) {
        // A refused dash list has its own error code, apart from the one for points.
        Report(context, Of(target)->SetDashes(values, count), kQVExecErrorGraphicDashes);
    }
    static void GetPoints(QVExecContext& context, void* target, uint32_t& r_count,
                          QVPoint*& r_points) {
        QVGraphic* graphic = Of(target);
        r_count = 0;
        r_points = nullptr;
        // A style without points reads as an empty list and raises no error.
        if (!graphic->HasPointStyle()) return;
        Hand(context, graphic->GetPoints(), graphic->GetPointCount(), r_count, r_points);
    }
    static void GetRelativePoints(QVExecContext& context, void* target, uint32_t& r_count,
                                  QVPoint*& r_points) {
        GetPoints(context, target, r_count, r_points);
        // Works on the copy just made. If that copy failed the count is 0, so this step does
        // nothing and the failure stays in the context.
        MakeRelative(Of(target), r_count, r_points);
    }
    static void SetPoints(QVExecContext& context, void* target, uint32_t count, QVPoint* points) {
        // The last argument is the only difference from the relative setter: false here, true
        // there. The conversion is thus left to the graphic, while for reading it is done in this
        // struct.
        Report(context, Of(target)->SetPointsForScript(points, count, false),
               kQVExecErrorGraphicPoints);
    }
    static void SetRelativePoints(QVExecContext& context, void* target, uint32_t count,
                                  QVPoint* points) {
        Report(context, Of(target)->SetPointsForScript(points, count, true),
               kQVExecErrorGraphicPoints);
    }
    static void GetEffectivePoints(QVExecContext& context, void* target, uint32_t& r_count,
                                   QVPoint*& r_points) {
        QVPoint* points;
        uint32_t count;
        // The graphic builds a new array for this call. When it reports failure, the two local
        // variables are not read and the outputs are cleared by hand.
        if (!Of(target)->GetEffectivePoints(points, count)) {
            r_count = 0;
            r_points = nullptr;
            return Fail(context);
        }
        Hand(context, points, count, r_count, r_points);
        // The array came from new[], whereas the caller frees blocks of QVMemoryAllocate, so it is
        // copied and then deleted here. The copy step reports its failure through the context and
        // returns normally, so the array is deleted in that case too.
        delete[] points;
    }
    static void GetEffectiveRelativePoints(QVExecContext& context, void* target, uint32_t& r_count,
                                           QVPoint*& r_points) {
        GetEffectivePoints(context, target, r_count, r_points);
        // Measured from the same points box as the plain relative list, so both lists share one
        // origin.
        MakeRelative(Of(target), r_count, r_points);
    }
};

namespace {

using A = QVGraphicPropertyAccess;
using namespace QVPropertyRows;

// The ids of the graphic's own rows.
enum : uint32_t {
    // Pen width and pen height store nothing of their own. Their rows use the line size accessors,
    // so setting any of the three changes the others.
    kPenWidthProperty = 151,
    kPenHeightProperty = 152,
    kLineSizeProperty = 286,
    kPolySidesProperty = 293,
    kRoundEndsProperty = 296,
    // The unicode label and the label are two views of one string: UTF-16 data here, a string
    // there. The text and unicode text rows reach that same string.
    kUnicodeLabelProperty = 399,
    kAngleProperty = 445,
    // Also takes part in the style a script reads, through the text case in GetStyle.
    kShowNameProperty = 480,
    kLabelProperty = 497,
    kDontResizeProperty = 522,
    kPointsProperty = 523,
    kRelativePointsProperty = 524,
    kStartAngleProperty = 525,
    kArcAngleProperty = 526,
    kRoundRadiusProperty = 527,
    kArrowSizeProperty = 528,
    kMarkerDrawnProperty = 529,
    kMarkerFilledProperty = 530,
    kMarkerLineSizeProperty = 531,
    kMarkerPointsProperty = 532,
    kDashesProperty = 533,
    kStartArrowProperty = 534,
    kEndArrowProperty = 535,
    kAntialiasedProperty = 536,
    kFillRuleProperty = 537,
    kEditModeProperty = 538,
    kCapStyleProperty = 539,
    kJoinStyleProperty = 540,
    kMiterLimitProperty = 541,
    // Each gradient id has two rows, one with a key and one for the gradient as a whole.
    kFillGradientProperty = 654,
    kStrokeGradientProperty = 655,
};

// An id may appear twice when its rows differ in kind. Plain and Effective split the set value
// from the one in force, such as the label against the label or name, and the Effective rows have
// no setter. The gradient rows with a trailing true are the ones that take a key. Enum rows also
// name the type that lists their values.
const QVPropertyEntry kGraphicEntries[] = {
    Row<kQVPropertyTypeBool>(kAntialiasedProperty, A::GetFlag<kQVGraphicFlagAntialiased>,
                             A::SetFlag<kQVGraphicFlagAntialiased>),
    Row<kQVPropertyTypeEnum>(kFillRuleProperty, A::GetFillRule, A::SetFillRule,
                             &kQVGraphicFillRuleType),
    Row<kQVPropertyTypeEnum>(kEditModeProperty, A::GetEditMode, A::SetEditMode,
                             &kQVGraphicEditModeType),
    Row<kQVPropertyTypeEnum>(kCapStyleProperty, A::GetCapStyle, A::SetCapStyle,
                             &kQVGraphicCapStyleType),
    Row<kQVPropertyTypeEnum>(kJoinStyleProperty, A::GetJoinStyle, A::SetJoinStyle,
                             &kQVGraphicJoinStyleType),
    Row<kQVPropertyTypeDouble>(kMiterLimitProperty, A::GetMiterLimit, A::SetMiterLimit),
    Row<kQVPropertyTypeUInt16>(kLineSizeProperty, A::GetLineSize, A::SetLineSize),
    Row<kQVPropertyTypeUInt16>(kPenWidthProperty, A::GetLineSize, A::SetLineSize),
    Row<kQVPropertyTypeUInt16>(kPenHeightProperty, A::GetLineSize, A::SetLineSize),
    Row<kQVPropertyTypeInt16>(kPolySidesProperty, A::GetPolySides, A::SetPolySides),
    Row<kQVPropertyTypeInt16>(kAngleProperty, A::GetAngle, A::SetAngle),
    Row<kQVPropertyTypeInt16>(kStartAngleProperty, A::GetStartAngle, A::SetStartAngle),
    Row<kQVPropertyTypeInt16>(kArcAngleProperty, A::GetArcAngle, A::SetArcAngle),
    Row<kQVPropertyTypeUInt16>(kRoundRadiusProperty, A::GetRoundRadius, A::SetRoundRadius),
    Row<kQVPropertyTypeUInt16>(kArrowSizeProperty, A::GetArrowSize, A::SetArrowSize),
    Row<kQVPropertyTypeBool>(kStartArrowProperty, A::GetFlag<kQVGraphicFlagStartArrow>,
                             A::SetFlag<kQVGraphicFlagStartArrow>),
    Row<kQVPropertyTypeBool>(kEndArrowProperty, A::GetFlag<kQVGraphicFlagEndArrow>,
                             A::SetFlag<kQVGraphicFlagEndArrow>),
    Row<kQVPropertyTypeUInt16>(kMarkerLineSizeProperty, A::GetMarkerLineSize, A::SetMarkerLineSize),
    Row<kQVPropertyTypeBool>(kMarkerDrawnProperty, A::GetFlag<kQVGraphicFlagMarkerDrawn>,
                             A::SetFlag<kQVGraphicFlagMarkerDrawn>),
    Row<kQVPropertyTypeBool>(kMarkerFilledProperty, A::GetFlag<kQVGraphicFlagMarkerFilled>,
                             A::SetMarkerFilled),
    Row<kQVPropertyTypeBool>(kRoundEndsProperty, A::GetFlag<kQVGraphicFlagRoundEnds>,
                             A::SetFlag<kQVGraphicFlagRoundEnds>),
    Row<kQVPropertyTypeBool>(kDontResizeProperty, A::GetFlag<kQVGraphicFlagDontResize>,
                             A::SetFlag<kQVGraphicFlagDontResize>),
    Row<kQVPropertyTypeEnum>(kQVPropertyStyle, A::GetStyle, A::SetStyle, &kQVGraphicStyleType),
    Row<kQVPropertyTypeBool>(kShowNameProperty, A::GetFlag<kQVGraphicFlagShowName>,
                             A::SetFlag<kQVGraphicFlagShowName>),
    Plain<kQVPropertyTypeString>(kLabelProperty, A::GetLabel, A::SetLabel),
    Effective<kQVPropertyTypeString>(kLabelProperty, A::GetEffectiveLabel),
    Plain<kQVPropertyTypeData>(kUnicodeLabelProperty, A::GetUnicodeLabel, A::SetUnicodeLabel),
    Effective<kQVPropertyTypeData>(kUnicodeLabelProperty, A::GetEffectiveUnicodeLabel),
    Plain<kQVPropertyTypeString>(kQVPropertyText, A::GetLabel, A::SetLabel),
    Effective<kQVPropertyTypeString>(kQVPropertyText, A::GetEffectiveLabel),
    Plain<kQVPropertyTypeData>(kQVPropertyUnicodeText, A::GetUnicodeLabel, A::SetUnicodeLabel),
    Effective<kQVPropertyTypeData>(kQVPropertyUnicodeText, A::GetEffectiveUnicodeLabel),
    Row<kQVPropertyTypeBool>(kQVPropertyFilled, A::GetFilled, A::SetFilled),
    Row<kQVPropertyTypeBool>(kQVPropertyOpaque, A::GetFilled, A::SetFilled),
    Row<kQVPropertyTypeRecord>(kFillGradientProperty, A::GetGradient<true, true>,
                               A::SetGradient<true, true>, nullptr, true),
    Row<kQVPropertyTypeRecord>(kFillGradientProperty, A::GetGradient<true, false>,
                               A::SetGradient<true, false>),
    Row<kQVPropertyTypeRecord>(kStrokeGradientProperty, A::GetGradient<false, true>,
                               A::SetGradient<false, true>, nullptr, true),
    Row<kQVPropertyTypeRecord>(kStrokeGradientProperty, A::GetGradient<false, false>,
                               A::SetGradient<false, false>),
    Row<kQVPropertyTypePointListWithBreaks>(kMarkerPointsProperty, A::GetMarkerPoints,
                                            A::SetMarkerPoints),
    Row<kQVPropertyTypeIntegerListCommas>(kDashesProperty, A::GetDashes, A::SetDashes),
    Plain<kQVPropertyTypePointListWithBreaks>(kPointsProperty, A::GetPoints, A::SetPoints),
    Plain<kQVPropertyTypePointListWithBreaks>(kRelativePointsProperty, A::GetRelativePoints,
                                              A::SetRelativePoints),
    Effective<kQVPropertyTypePointListWithBreaks>(kPointsProperty, A::GetEffectivePoints),
    Effective<kQVPropertyTypePointListWithBreaks>(kRelativePointsProperty,
                                                  A::GetEffectiveRelativePoints),
};

// Adding or removing a row stops the build until this number is changed too, so no row gets lost
// or doubled unnoticed.
static_assert(std::size(kGraphicEntries) == 44);

}  // namespace

extern "C" {

// The count comes from the array itself, so it cannot drift from the rows.
const QVPropertyTable kQVGraphicPropertyTable = {
    &kQVControlPropertyTable, uint32_t(std::size(kGraphicEntries)), kGraphicEntries};

}  // extern "C"

// All graphics share this one constant table, so the caller must not free it.
const QVPropertyTable* QVGraphic::GetPropertyTable() const {
    return &kQVGraphicPropertyTable;
}
