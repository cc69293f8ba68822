// The field's overrides of the setters it inherits: each lays the text out again afterwards.
#include "engine/text/field.h"

// Passes each new setting to QVControl first and then lays the field's text out again, so the
// layout works from the values just stored. Settings that the scrollbars share are copied to them
// between those two steps. A font recomputation works differently: it visits the open paragraphs
// and reports whether anything changed, leaving the layout to its caller.
void QVField::RelayoutAfterSetter() {
    RelayoutKeepingScroll();
}

// Makes the shared bits of each bar match the field's. It reads flags_, so it has to run after the
// base setter has changed them.
void QVField::SyncScrollbarFlags() {
    constexpr uint32_t kShared = kQVObjectFlagThreeD | kQVObjectFlagOpaque | kQVObjectFlagDisabled;
    for (QVControl* bar : {GetHScrollbar(), GetVScrollbar()}) {
        if (bar == nullptr) continue;
        // Clearing comes first because setting alone can only add bits. If the bar has opaque and
        // disabled and the field only opaque, the bar must lose disabled.
        bar->SetFlags(false, kShared);
        bar->SetFlags(true, flags_ & kShared);
    }
}

void QVField::SetTextHeight(QVExecContext& context, const uint16_t* value) {
    // The call names QVControl because an unqualified one would reach this override again and
    // never end.
    QVControl::SetTextHeight(context, value);
    RelayoutAfterSetter();
}

void QVField::SetTextFont(QVExecContext& context, const QVStringRef* value) {
    QVControl::SetTextFont(context, value);
    RelayoutAfterSetter();
}

void QVField::SetTextSize(QVExecContext& context, const uint16_t* value) {
    QVControl::SetTextSize(context, value);
    RelayoutAfterSetter();
}

void QVField::SetTextStyle(QVExecContext& context, uint16_t value) {
    QVControl::SetTextStyle(context, value);
    RelayoutAfterSetter();
}

void QVField::SetOpaque(QVExecContext& context, bool value) {
    QVControl::SetOpaque(context, value);
    // The bars take the new opaque bit before the layout runs.
    SyncScrollbarFlags();
    RelayoutAfterSetter();
}

void QVField::SetShadow(QVExecContext& context, const QVShadowValue& value) {
    QVControl::SetShadow(context, value);
    // The shadow takes its width from the text area, and the bars move with it.
    if (GetHScrollbar() != nullptr || GetVScrollbar() != nullptr) LayoutScrollbars();
    RelayoutAfterSetter();
}

void QVField::SetThreeD(QVExecContext& context, bool value) {
    QVControl::SetThreeD(context, value);
    SyncScrollbarFlags();
    RelayoutAfterSetter();
}

void QVField::SetEnabled(QVExecContext& context, bool value) {
    QVControl::SetEnabled(context, value);
    // Disabling the field disables its bars too, and enabling it enables them again.
    SyncScrollbarFlags();
    RelayoutAfterSetter();
}

void QVField::SetWidth(QVExecContext& context, uint16_t value) {
    QVControl::SetWidth(context, value);
    RelayoutAfterSetter();
}

void QVField::SetEffectiveWidth(QVExecContext& context, uint16_t value) {
    QVControl::SetEffectiveWidth(context, value);
    RelayoutAfterSetter();
}

void QVField::SetHeight(QVExecContext& context, uint16_t value) {
    QVControl::SetHeight(context, value);
    RelayoutAfterSetter();
}

void QVField::SetEffectiveHeight(QVExecContext& context, uint16_t value) {
    QVControl::SetEffectiveHeight(context, value);
    RelayoutAfterSetter();
}

void QVField::SetRectProperty(QVExecContext& context, QVRectangle value) {
    QVControl::SetRectProperty(context, value);
    RelayoutAfterSetter();
}

void QVField::SetEffectiveRectProperty(QVExecContext& context, QVRectangle value) {
    QVControl::SetEffectiveRectProperty(context, value);
    RelayoutAfterSetter();
}

void QVField::SetLeftMargin(QVExecContext& context, int16_t value) {
    QVControl::SetLeftMargin(context, value);
    RelayoutAfterSetter();
}

void QVField::SetRightMargin(QVExecContext& context, int16_t value) {
    QVControl::SetRightMargin(context, value);
    RelayoutAfterSetter();
}

void QVField::SetTopMargin(QVExecContext& context, int16_t value) {
    QVControl::SetTopMargin(context, value);
    RelayoutAfterSetter();
}

void QVField::SetBottomMargin(QVExecContext& context, int16_t value) {
    QVControl::SetBottomMargin(context, value);
    RelayoutAfterSetter();
}

void QVField::SetMargins(QVExecContext& context, const QVMarginsValue& value) {
    QVControl::SetMargins(context, value);
    RelayoutAfterSetter();
}

// True means that an open paragraph changed or that none is open. With two open paragraphs that
// both keep their fonts the result is false, though the field's own font was recomputed.
bool QVField::RecomputeFonts(QVFont* parent_font, bool force) {
    // When the base reports no change the paragraphs are not visited at all.
    if (!QVControl::RecomputeFonts(parent_font, force)) return false;
    bool any_open = false, any_changed = false;
    (void)QVRingListEach(paragraphs_, [&](QVParagraph* paragraph) {
        if (!paragraph->IsOpen()) return true;
        any_open = true;
        // Starts as false for each paragraph, so one paragraph's change is not counted for the
        // next.
        bool changed = false;
        // A paragraph whose call returns false adds nothing to the result, and the walk still goes
        // on to the others.
        if (paragraph->RecomputeFonts(GetFont(), changed)) any_changed = any_changed || changed;
        return true;
    });
    // Paragraphs that were never opened take the font when they are.
    return any_changed || !any_open;
}
