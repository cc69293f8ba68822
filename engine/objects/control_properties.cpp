// The control property table: margins, the tool tip, the layer clip and mode, and the graphic
// effects; and the margin setters of the control base.
#include <cstring>
#include <iterator>

#include "engine/images/bitmap_effects.h"
#include "engine/objects/control.h"
#include "engine/objects/globals.h"
#include "engine/objects/property_access.h"
#include "engine/objects/stack_base.h"
#include "engine/script/exec_context.h"
#include "engine/script/layer_calls.h"
#include "engine/script/number_lists.h"
#include "engine/script/number_scan.h"
#include "engine/script/property_ids.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/string.h"
#include "foundation/string_convert.h"

namespace {

// An error already on the context is kept, so a more precise one raised by the helper that failed
// is not covered by this plain error status.
void Fail(QVExecContext& context) {
    if (!context.HasError()) context.SetStatus(kQVExecStatusError);
}

// A single number is tried first and fills all four sides with form 0: "8" gives {0, 8, 8, 8, 8}.
// Four numbers give form 1 and are read as left, top, right, bottom, so "1,2,3,4" has a top margin
// of 2. Other text throws the margins error and leaves r_value as it was.
bool ParseMargins(QVExecContext& context, QVStringRef text, void* r_value) {
    QVMarginsValue margins{};
    int16_t all;
    if (QVStringToInt16(text, all)) {
        margins = {0, all, all, all, all};
    } else if (QVStringToInt16Quad(text, margins.left, margins.top, margins.right,
                                   margins.bottom)) {
        margins.form = 1;
    } else {
        context.Throw(kQVExecErrorMarginsValue);
        return false;
    }
    // r_value is raw storage of the size named in kMarginsType, so the bytes are copied in instead
    // of assuming a typed or aligned object there.
    std::memcpy(r_value, &margins, sizeof margins);
    return true;
}

// The counterpart of ParseMargins: form 0 prints only the left margin, which stands for all four,
// and any other form prints the sides in the order in which they are parsed. The text can
// therefore be parsed back to the same value.
bool FormatMargins(QVExecContext&, const void* value, QVStringRef& r_text) {
    QVMarginsValue margins;
    std::memcpy(&margins, value, sizeof margins);
    if (margins.form == 0) return QVStringFormat(r_text, "%d", int32_t(margins.left));
    return QVStringFormat(r_text, "%d,%d,%d,%d", int32_t(margins.left), int32_t(margins.top),
                          int32_t(margins.right), int32_t(margins.bottom));
}

// A margins value holds only numbers and owns nothing, so there is nothing to release.
void FreeNothing(QVExecContext&, void*) {}

const QVPropertyCustomDescriptor kMarginsType = {"Interface.Margins", sizeof(QVMarginsValue),
                                                 ParseMargins, FormatMargins, FreeNothing};
// The descriptor publishes this size for the storage that the getters, setters, parser and
// formatter copy to and from. A new or wider field in the struct has to be noticed here at compile
// time.
static_assert(sizeof(QVMarginsValue) == 12);

// Both layer mode rows, the plain and the effective one, share this list, so a word added or
// changed here affects the two together.
const QVExecEnumEntry kLayerModes[] = {
    {"static", kQVLayerModeStatic, 0},
    {"dynamic", kQVLayerModeDynamic, 0},
    {"scrolling", kQVLayerModeScrolling, 0},
    {"container", kQVLayerModeContainer, 0},
};
const QVExecEnumDescriptor kLayerModeType = {"Interface.LayerMode",
                                             uint32_t(std::size(kLayerModes)), kLayerModes};

}  // namespace

// The accessors that the table rows point to. They are static and take an untyped target, and they
// read and write the fields of the control directly where no method of the control is needed.
struct QVControlPropertyAccess {
    // The casts are unchecked: target has to be a QVPropertyTarget and its object a QVControl, so
    // these accessors must not be put in a table that serves other kinds of object.
    static QVControl* Of(void* target) {
        return static_cast<QVControl*>(static_cast<QVPropertyTarget*>(target)->object);
    }
    // Only the arrayed effect rows ask for the key; the other accessors ignore it.
    static QVNameRef KeyOf(void* target) { return static_cast<QVPropertyTarget*>(target)->key; }

    // ---- Margins ----
    static void GetLeft(QVExecContext&, void* target, int16_t& r_value) {
        r_value = Of(target)->left_margin_;
    }
    static void GetRight(QVExecContext&, void* target, int16_t& r_value) {
        r_value = Of(target)->right_margin_;
    }
    static void GetTop(QVExecContext&, void* target, int16_t& r_value) {
        r_value = Of(target)->top_margin_;
    }
    static void GetBottom(QVExecContext&, void* target, int16_t& r_value) {
        r_value = Of(target)->bottom_margin_;
    }
    // The four side setters go through the methods of the control and not straight to the fields,
    // because the methods also redraw an open control.
    static void SetLeft(QVExecContext& context, void* target, int16_t value) {
        Of(target)->SetLeftMargin(context, value);
    }
    static void SetRight(QVExecContext& context, void* target, int16_t value) {
        Of(target)->SetRightMargin(context, value);
    }
    static void SetTop(QVExecContext& context, void* target, int16_t value) {
        Of(target)->SetTopMargin(context, value);
    }
    static void SetBottom(QVExecContext& context, void* target, int16_t value) {
        Of(target)->SetBottomMargin(context, value);
    }
    static void GetMargins(QVExecContext&, void* target, void* r_storage) {
        QVControl* control = Of(target);
        // The sides are listed in the order of the struct, left, top, right, bottom, which differs
        // from the order of the single getters above. The value starts as form 1 and falls back to
        // form 0 when all sides agree: margins set as "4,4,4,4" read back as "4", while 4,4,4,5
        // keeps all four numbers.
        QVMarginsValue margins = {1, control->left_margin_, control->top_margin_,
                                  control->right_margin_, control->bottom_margin_};
        if (margins.left == margins.top && margins.left == margins.right &&
            margins.left == margins.bottom)
            margins.form = 0;
        std::memcpy(r_storage, &margins, sizeof margins);
    }
    static void SetMargins(QVExecContext& context, void* target, const void* storage) {
        QVMarginsValue margins;
        std::memcpy(&margins, storage, sizeof margins);
        Of(target)->SetMargins(context, margins);
    }

    // ---- The tool tip ----
    static void GetToolTip(QVExecContext&, void* target, QVStringRef& r_value) {
        QVStringRef tip = Of(target)->tool_tip_;
        // The caller receives a reference of its own, and a control whose tip was never set reads
        // as the empty string.
        r_value = QVValueRetain(tip != nullptr ? tip : kQVEmptyString);
    }
    static void SetToolTip(QVExecContext&, void* target, QVStringRef value) {
        QVControl* control = Of(target);
        if (!ReplaceToolTip(control, value)) return;
        // If the pointer rests on this very control, its tip may be in use already, so the new
        // text is passed on to the stack at once. The unchanged case has returned before this.
        if (gQVHoverControl != nullptr && gQVHoverControl->Get() == control)
            QVStackSetTooltipText(value);
    }
    static void GetUnicodeToolTip(QVExecContext& context, void* target, QVDataRef& r_value) {
        QVStringRef tip = Of(target)->tool_tip_;
        if (!QVStringEncode(tip != nullptr ? tip : kQVEmptyString, kQVStringEncodingUTF16, false,
                            r_value)) {
            // The output is cleared too, so a failed call leaves no stale reference that could be
            // taken for data.
            r_value = nullptr;
            Fail(context);
        }
    }
    static void SetUnicodeToolTip(QVExecContext& context, void* target, QVDataRef value) {
        QVAutoStringRef text;
        // Decoding comes before any change, so data that cannot be decoded leaves the old tip in
        // place. The decoded text is held by the auto reference, and ReplaceToolTip takes a second
        // one for the field.
        if (!QVStringDecode(value, kQVStringEncodingUTF16, false, text.Out())) return Fail(context);
        ReplaceToolTip(Of(target), text);
    }
    // False when the text is the tip already.
    static bool ReplaceToolTip(QVControl* control, QVStringRef value) {
        // A missing tip is compared as the empty string. Setting the empty string on such a
        // control is thus no change, and the field stays null.
        QVStringRef old = control->tool_tip_ != nullptr ? control->tool_tip_ : kQVEmptyString;
        if (QVStringIsEqualTo(old, value, kQVStringCompareExact)) return false;
        // The field owns one reference: the new text is retained for it and the former text, if
        // there was one, is released.
        QVValueRetain(value);
        if (control->tool_tip_ != nullptr) QVValueRelease(control->tool_tip_);
        control->tool_tip_ = value;
        return true;
    }

    // ---- Layers ----
    static void GetLayerClip(QVExecContext&, void* target, QVRectangle*& x_value) {
        QVControl* control = Of(target);
        // x_value arrives pointing at storage for a rectangle. A clip is copied into that storage;
        // without a clip the pointer itself becomes null, which is how the optional type says
        // "none".
        if (control->has_layer_clip_)
            *x_value = control->layer_clip_rect_;
        else
            x_value = nullptr;
    }
    static void SetLayerClip(QVExecContext&, void* target, QVRectangle* value) {
        QVControl* control = Of(target);
        bool had = control->has_layer_clip_;
        // Null takes the clip away. The rectangle keeps its old numbers, so has_layer_clip_ has to
        // be checked before it is read.
        if (value == nullptr) {
            control->has_layer_clip_ = false;
            if (had && control->open_count_ != 0) control->RedrawAll();
            return;
        }
        bool same = std::memcmp(&control->layer_clip_rect_, value, sizeof *value) == 0;
        control->layer_clip_rect_ = *value;
        control->has_layer_clip_ = true;
        // Equal numbers alone do not prove that nothing changed, as the rectangle may be left over
        // from a clip that was removed. Set a clip, remove it and set it again: same is true but
        // had is false, and the redraw is needed.
        if (had && same) return;
        if (control->open_count_ != 0) control->RedrawAll();
    }
    static void GetLayerModeHint(QVExecContext&, void* target, uint32_t& r_value) {
        r_value = Of(target)->layer_mode_hint_;
    }
    static void GetEffectiveLayerMode(QVExecContext&, void* target, uint32_t& r_value) {
        // Worked out without storing: the stored mode is what the control renders with.
        r_value = Of(target)->ComputeLayerAttributes(false);
    }
    static void SetLayerMode(QVExecContext&, void* target, uint32_t value) {
        QVControl* control = Of(target);
        // The comparison is with the mode that was asked for, not the one in use, which
        // ComputeLayerAttributes may have chosen differently.
        if (value == control->layer_mode_hint_) return;
        control->SetLayerModeHint(uint8_t(value));
        if (control->open_count_ != 0) control->RedrawAll();
    }

    // ---- Graphic effects ----
    template <uint32_t kEffect, bool kArrayed>
    static void GetEffect(QVExecContext& context, void* target, QVExecValue& r_value) {
        // The empty name asks for the effect as a whole, a key for one property of it.
        QVNameRef key = kArrayed ? KeyOf(target) : kQVEmptyName;
        if (!QVBitmapEffectsGetProperty(context, Of(target)->effects_, kEffect, key, r_value)) {
            r_value = QVExecValueEmpty();
            Fail(context);
        }
    }
    template <uint32_t kEffect, bool kArrayed>
    static void SetEffect(QVExecContext& context, void* target, const QVExecValue* value) {
        QVControl* control = Of(target);
        // This has to be measured before the change: effects can reach beyond the control, and
        // once effects_ has changed the former extent can no longer be worked out.
        QVRectangle old_drawn = control->GetDrawnRect();
        QVNameRef key = kArrayed ? KeyOf(target) : kQVEmptyName;
        bool changed = false;
        if (!QVBitmapEffectsSetProperty(context, control->effects_, kEffect, key, *value, changed))
            return Fail(context);
        if (!changed) return;
        // Whether a layer counts as opaque or plain depends on the effects, so
        // ComputeLayerAttributes must work it out anew. The redraw then covers the area before and
        // after the change, as a removed shadow has to be wiped away.
        control->layer_changed_ = true;
        control->RedrawOldRect(old_drawn);
    }
};

namespace {

using A = QVControlPropertyAccess;
using namespace QVPropertyRows;

// The arrayed entry of an effect (one property of it by key), then the plain one (all of it).
#define QV_EFFECT_ROWS(id)                                                                         \
    Row<kQVPropertyTypeRecord>(id, A::GetEffect<id, true>, A::SetEffect<id, true>, nullptr, true), \
        Row<kQVPropertyTypeRecord>(id, A::GetEffect<id, false>, A::SetEffect<id, false>)

const QVPropertyEntry kControlEntries[] = {
    Row<kQVPropertyTypeInt16>(kQVPropertyLeftMargin, A::GetLeft, A::SetLeft),
    Row<kQVPropertyTypeInt16>(kQVPropertyRightMargin, A::GetRight, A::SetRight),
    Row<kQVPropertyTypeInt16>(kQVPropertyTopMargin, A::GetTop, A::SetTop),
    Row<kQVPropertyTypeInt16>(kQVPropertyBottomMargin, A::GetBottom, A::SetBottom),
    Row<kQVPropertyTypeCustom>(kQVPropertyMargins, A::GetMargins, A::SetMargins, &kMarginsType),
    Row<kQVPropertyTypeString>(kQVPropertyToolTip, A::GetToolTip, A::SetToolTip),
    Row<kQVPropertyTypeData>(kQVPropertyUnicodeToolTip, A::GetUnicodeToolTip, A::SetUnicodeToolTip),
    Row<kQVPropertyTypeOptionalRectangle>(kQVPropertyLayerClipRect, A::GetLayerClip,
                                          A::SetLayerClip),
    Plain<kQVPropertyTypeEnum>(kQVPropertyLayerMode, A::GetLayerModeHint, A::SetLayerMode,
                               &kLayerModeType),
    Effective<kQVPropertyTypeEnum>(kQVPropertyLayerMode, A::GetEffectiveLayerMode, nullptr,
                                   &kLayerModeType),
    QV_EFFECT_ROWS(kQVPropertyDropShadow),
    QV_EFFECT_ROWS(kQVPropertyOuterGlow),
    QV_EFFECT_ROWS(kQVPropertyInnerGlow),
    QV_EFFECT_ROWS(kQVPropertyColorOverlay),
    QV_EFFECT_ROWS(kQVPropertyInnerShadow),
};
#undef QV_EFFECT_ROWS
// Ten single rows, with the layer mode counted twice, and five effects with two rows each.
static_assert(std::size(kControlEntries) == 20);

}  // namespace

extern "C" {

const QVPropertyTable kQVControlPropertyTable = {
    &kQVObjectPropertyTable, uint32_t(std::size(kControlEntries)), kControlEntries};

}  // extern "C"

const QVPropertyTable* QVControl::GetPropertyTable() const {
    return &kQVControlPropertyTable;
}

// ---- Margins --------------------------------------------------------------------------------

void QVControl::SetLeftMargin(QVExecContext&, int16_t value) {
    // There is no test for an equal value: setting the same margin again still redraws an open
    // control. The other three sides behave alike.
    left_margin_ = value;
    if (open_count_ != 0) RedrawAll();
}

void QVControl::SetRightMargin(QVExecContext&, int16_t value) {
    right_margin_ = value;
    if (open_count_ != 0) RedrawAll();
}

void QVControl::SetTopMargin(QVExecContext&, int16_t value) {
    top_margin_ = value;
    if (open_count_ != 0) RedrawAll();
}

void QVControl::SetBottomMargin(QVExecContext&, int16_t value) {
    bottom_margin_ = value;
    if (open_count_ != 0) RedrawAll();
}

void QVControl::SetMargins(QVExecContext&, const QVMarginsValue& value) {
    if (value.form == 0) {
        // Only left is read in this form, so a caller that builds the value by hand need not fill
        // in the other sides.
        left_margin_ = right_margin_ = top_margin_ = bottom_margin_ = value.left;
    } else {
        left_margin_ = value.left;
        top_margin_ = value.top;
        right_margin_ = value.right;
        bottom_margin_ = value.bottom;
    }
    // One redraw serves all four sides, which is why this does not call the four single setters.
    if (open_count_ != 0) RedrawAll();
}
