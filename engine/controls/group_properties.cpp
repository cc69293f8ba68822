// The group's property table and the setters it replaces: a change of its text metrics,
// border, fill, enabled state or margins reaches its children, its rectangle and its bars.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

#include "engine/controls/button.h"
#include "engine/controls/group.h"
#include "engine/controls/group_children.h"
#include "engine/exec/rectangles.h"
#include "engine/objects/card.h"
#include "engine/objects/property_access.h"
#include "engine/objects/property_types.h"
#include "engine/objects/screen_lock.h"
#include "engine/script/exec_context.h"
#include "engine/script/object_handle.h"
#include "engine/script/property_ids.h"
#include "engine/stacks/stack.h"
#include "engine/text/scrollbar_width_row.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/list.h"

namespace {

// Errors of the sharing rows: a background inside a group or while one is edited, and a
// shared group that not exactly one card holds.
constexpr uint32_t kGroupErrorShare = 721;
constexpr uint32_t kGroupErrorUnshare = 722;
// The margin every control starts with; a group writes its margins once one differs.
constexpr int16_t kDefaultMargin = 4;

// The comparison covers position as well as size, so a group that only moves, say from x 10 to x
// 12, counts as changed.
bool SameRect(const QVRectangle& a, const QVRectangle& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

}  // namespace

// ---- The setters the group replaces ----------------------------------------------------

bool QVGroup::FitToChildren() {
    // ComputeMinRect works on rect_ in place, so the old value has to be copied first. The result
    // tells the setters whether the fit moved or resized the group, which is their reason to
    // redraw.
    QVRectangle before = rect_;
    ComputeMinRect(false);
    return !SameRect(before, rect_);
}

// The base setter runs first, so the ranges are worked out from the stored height. The rectangle
// is not fitted again here, unlike after a change of text size.
void QVGroup::SetTextHeight(QVExecContext& context, const uint16_t* value) {
    QVControl::SetTextHeight(context, value);
    // The bars step by lines of the new height.
    UpdateScrollbarRanges();
}

void QVGroup::SetTextSize(QVExecContext& context, const uint16_t* value) {
    QVControl::SetTextSize(context, value);
    // The label shown in the top border takes the new size.
    if (FitToChildren()) RedrawIfOpen();
}

// Bars are laid out again only if at least one exists, and this happens before the fit to the
// children. The redraw asked for here covers a changed rectangle only.
void QVGroup::SetShowBorder(QVExecContext& context, bool value) {
    QVControl::SetShowBorder(context, value);
    if (bars_.h != nullptr || bars_.v != nullptr) LayoutScrollbars();
    if (FitToChildren()) RedrawIfOpen();
}

void QVGroup::SetBorderWidth(QVExecContext& context, uint16_t value) {
    QVControl::SetBorderWidth(context, value);
    if (bars_.h != nullptr || bars_.v != nullptr) LayoutScrollbars();
    if (FitToChildren()) RedrawIfOpen();
}

// The context is not used and the base setter is not called: ChangeFlags does the write, and when
// it returns false the pointer update, the redraw and the layer mark are all skipped.
void QVGroup::SetOpaque(QVExecContext&, bool value) {
    if (!ChangeFlags(value, kQVObjectFlagOpaque)) return;
    // An opaque group takes the mouse over its empty parts: the control under the pointer may
    // change.
    UpdateAfterVisibilityChange(false, false);
    RedrawAllIfControl();
    // Marks the layer as out of date, as SetShowName also does when it changes what the group
    // paints.
    layer_changed_ = true;
}

void QVGroup::SetDisabled(QVExecContext& context, bool value) {
    // This has to be read before the base setter runs, because afterwards flags_ may already hold
    // the new value and the comparison would find no change.
    bool changed = ((flags_ & kQVObjectFlagDisabled) != 0) != value;
    QVControl::SetDisabled(context, value);
    // Setting the state the group already has leaves the children alone, so a child enabled by
    // itself inside a disabled group stays enabled.
    if (!changed) return;
    PropagateDisabled(context, value);
    RedrawIfOpen();
}

// The children take the group's value and their earlier state is not remembered: a child that was
// disabled by itself becomes enabled when the group goes from disabled to enabled.
void QVGroup::PropagateDisabled(QVExecContext& context, bool value) {
    // Holds back drawing while the children and bars change one after another. It pairs with the
    // unlock at the end, so a return added in between would leave the screen locked.
    QVRedrawLockScreen();
    QVGroupEachChild(controls_, [&](QVControl* child) {
        child->SetDisabled(context, value);
        // The property named in the signal follows the new value: disabling a child signals the
        // disabled property, enabling it signals the enabled one.
        child->SignalChanged(value ? kQVPropertyDisabled : kQVPropertyEnabled);
    });
    // The bars look the same as the group.
    for (QVControl* bar : {bars_.h, bars_.v}) {
        // A group may have one bar, both or none, and a missing one is a null pointer.
        if (bar == nullptr) continue;
        // The three flags are copied from the group whatever their old value on the bar, so the 3D
        // and opaque looks are brought into line here too, not just the disabled state.
        for (uint32_t flag : {kQVObjectFlagThreeD, kQVObjectFlagOpaque, kQVObjectFlagDisabled})
            bar->SetFlags((flags_ & flag) != 0, flag);
    }
    (void)QVRedrawUnlockScreen();
}

// The flag follows all four margins together. With left at 8 and the rest at 4 it is set; once
// left returns to 4 it is cleared again.
void QVGroup::MarginsChanged() {
    SetFlags(left_margin_ != kDefaultMargin || right_margin_ != kDefaultMargin ||
                 top_margin_ != kDefaultMargin || bottom_margin_ != kDefaultMargin,
             kQVGroupFlagMargins);
    // The result is kept instead of redrawing at once, so that the scrollbar ranges are updated
    // for the new rectangle before any redraw is asked for. The ranges are updated even if the
    // rectangle stays.
    bool changed = FitToChildren();
    UpdateScrollbarRanges();
    if (changed) RedrawIfOpen();
}

// The base setter stores the value before MarginsChanged reads the four fields. The other margin
// setters keep the same order.
void QVGroup::SetLeftMargin(QVExecContext& context, int16_t value) {
    QVControl::SetLeftMargin(context, value);
    MarginsChanged();
}

void QVGroup::SetRightMargin(QVExecContext& context, int16_t value) {
    QVControl::SetRightMargin(context, value);
    MarginsChanged();
}

void QVGroup::SetTopMargin(QVExecContext& context, int16_t value) {
    QVControl::SetTopMargin(context, value);
    MarginsChanged();
}

void QVGroup::SetBottomMargin(QVExecContext& context, int16_t value) {
    QVControl::SetBottomMargin(context, value);
    MarginsChanged();
}

// Four margins set together cost one fit and at most one redraw here, where four single setters
// would go through MarginsChanged four times.
void QVGroup::SetMargins(QVExecContext& context, const QVMarginsValue& value) {
    QVControl::SetMargins(context, value);
    MarginsChanged();
}

// ---- The children as lines ----------------------------------------------------------------

bool QVGroup::AppendControlLines(bool ids, bool deep, QVListRef& x_lines) {
    // The children form a ring linked through next, and controls_ is its head. An empty group adds
    // no line and still counts as success.
    QVControl* head = controls_;
    if (head == nullptr) return true;
    QVControl* child = head;
    // The test comes after the body because the walk starts at the head: testing first would end
    // it before the first child.
    do {
        if (ids) {
            // Ids are written as unsigned decimal numbers, one to a line.
            if (!QVListAppendFormat(x_lines, "%u", unsigned(child->GetId()))) return false;
        } else {
            // Declared inside the loop, so the reference to one child's name is dropped before the
            // next child is read.
            QVAutoStringRef name;
            if (!child->GetShortName(name.Out()) || !QVListAppend(x_lines, name.Get()))
                return false;
        }
        // A nested group's own line comes first and its children follow in the same list, with
        // nothing to mark the depth. A group holding button A, group G with button B inside, and
        // button C gives A, G, B, C. On failure the lines added so far stay in the list, and
        // ListControls discards them.
        if (deep && child->GetType() == kQVObjectKindGroup &&
            !static_cast<QVGroup*>(child)->AppendControlLines(ids, deep, x_lines))
            return false;
        child = static_cast<QVControl*>(child->next);
    } while (child != head);
    return true;
}

bool QVGroup::ListControls(bool ids, bool deep, QVStringRef& r_text) {
    // The result is null until the text is made, so a failure in creating or filling the list
    // leaves the caller with nothing to release.
    r_text = nullptr;
    QVListRef lines = nullptr;
    if (!QVListCreateMutable('\n', lines)) return false;
    if (!AppendControlLines(ids, deep, lines)) {
        // On this path the list is still owned here and has to be released. On the normal path
        // QVListCopyAsStringAndRelease gives it up.
        QVValueRelease(lines);
        return false;
    }
    return QVListCopyAsStringAndRelease(lines, r_text);
}

// ---- The rows of the property table -------------------------------------------------------

constexpr uint32_t kGroupHScrollbarProperty = 566;
// The two scrollbar ids are needed by SetBar as well as by the table, since SetScrollbarFlag is
// told by property id which bar to change.
constexpr uint32_t kGroupVScrollbarProperty = 567;

// The functions behind the table's rows. Those a row points at take an untyped target and turn it
// into the group with Of; helpers such as SetScroll, SetBar and MayShare take the group itself.
struct QVGroupPropertyAccess {
    // Neither cast is checked: the target must be a QVPropertyTarget and its object a group. That
    // holds as long as these rows are reached through the table that groups return.
    static QVGroup* Of(void* target) {
        return static_cast<QVGroup*>(static_cast<QVPropertyTarget*>(target)->object);
    }
    // An error already recorded in the context is kept, so the general status does not replace a
    // more exact one.
    static void Fail(QVExecContext& context) {
        if (!context.HasError()) context.SetStatus(kQVExecStatusError);
    }
    static void SetScroll(QVExecContext& context, QVGroup* group, bool horizontal, int32_t value) {
        // Starts as success; a scroll that reports failure sets it to 0. The closed path does not
        // touch it and so cannot fail.
        uint32_t status = 1;
        int32_t current = horizontal ? group->hscroll_ : group->vscroll_;
        // Scroll takes a distance, not an offset: going from 30 to 50 passes 20, and going back
        // passes -20. The open paths below pass the old and the new offset instead.
        if (group->GetOpenCount() == 0) {
            // Closed, the children move all the same, so that they stay where the offset says.
            group->Scroll(horizontal, value - current, false);
        } else if (horizontal) {
            group->SetHScroll(status, current, value);
        } else {
            group->SetVScroll(status, current, value);
        }
        // Runs for open and closed groups alike, and even when the scroll reported an error.
        group->ClampContentOrigin();
        if (status == 0) Fail(context);
    }
    static void GetHScroll(QVExecContext&, void* target, int32_t& r_value) {
        r_value = Of(target)->hscroll_;
    }
    static void SetHScroll(QVExecContext& context, void* target, int32_t value) {
        SetScroll(context, Of(target), true, value);
    }
    static void GetVScroll(QVExecContext&, void* target, int32_t& r_value) {
        r_value = Of(target)->vscroll_;
    }
    static void SetVScroll(QVExecContext& context, void* target, int32_t value) {
        SetScroll(context, Of(target), false, value);
    }
    static void SetUnbounded(QVGroup* group, bool horizontal, bool value) {
        uint32_t flag = horizontal ? kQVGroupFlagUnboundedHScroll : kQVGroupFlagUnboundedVScroll;
        if (((group->GetFlags() & flag) != 0) == value) return;
        // The flag changes before the scroll below, whose distance is zero: it is there to apply
        // the limits, so the group must already count as bounded.
        group->SetFlags(value, flag);
        // Back within the content once bounded again.
        if (!value && group->GetOpenCount() != 0) group->Scroll(horizontal, 0, false);
        group->RedrawIfOpen();
    }
    static void GetUnboundedH(QVExecContext&, void* target, bool& r_value) {
        r_value = (Of(target)->GetFlags() & kQVGroupFlagUnboundedHScroll) != 0;
    }
    static void SetUnboundedH(QVExecContext&, void* target, bool value) {
        SetUnbounded(Of(target), true, value);
    }
    static void GetUnboundedV(QVExecContext&, void* target, bool& r_value) {
        r_value = (Of(target)->GetFlags() & kQVGroupFlagUnboundedVScroll) != 0;
    }
    static void SetUnboundedV(QVExecContext&, void* target, bool value) {
        SetUnbounded(Of(target), false, value);
    }
    static void SetBar(QVGroup* group, bool horizontal, bool value) {
        // SetScrollbarFlag receives the bar pointers along with the width and reports through this
        // variable. If the bar already was as asked, the origin is not clamped and nothing is
        // redrawn.
        bool changed = false;
        group->SetScrollbarFlag(horizontal ? kGroupHScrollbarProperty : kGroupVScrollbarProperty,
                                value, group->scrollbar_width_, group->bars_.h, group->bars_.v,
                                changed);
        if (!changed) return;
        group->ClampContentOrigin();
        group->RedrawIfOpen();
    }
    static void GetHScrollbar(QVExecContext&, void* target, bool& r_value) {
        r_value = (Of(target)->GetFlags() & kQVGroupFlagHScrollbar) != 0;
    }
    static void SetHScrollbar(QVExecContext&, void* target, bool value) {
        SetBar(Of(target), true, value);
    }
    static void GetVScrollbar(QVExecContext&, void* target, bool& r_value) {
        r_value = (Of(target)->GetFlags() & kQVGroupFlagVScrollbar) != 0;
    }
    static void SetVScrollbar(QVExecContext&, void* target, bool value) {
        SetBar(Of(target), false, value);
    }
    // ---- The group's own rows ----
    template <uint32_t kFlag>
    static void GetFlag(QVExecContext&, void* target, bool& r_value) {
        r_value = (Of(target)->GetFlags() & kFlag) != 0;
    }
    // For flags whose change needs no more than a redraw. Setting the present value does nothing;
    // flags with wider effects, such as the shown name or radio behavior, have setters of their
    // own.
    template <uint32_t kFlag>
    static void SetFlag(QVExecContext&, void* target, bool value) {
        QVGroup* group = Of(target);
        if (((group->GetFlags() & kFlag) != 0) == value) return;
        group->SetFlags(value, kFlag);
        group->RedrawIfOpen();
    }
    static void GetTrue(QVExecContext&, void*, bool& r_value) { r_value = true; }
    // Together with GetTrue this makes a property that reads as true and accepts a write without
    // an error or an effect.
    static void Ignore(QVExecContext&, void*, bool) {}
    static void SetShowName(QVExecContext&, void* target, bool value) {
        QVGroup* group = Of(target);
        if (((group->GetFlags() & kQVGroupFlagShowName) != 0) == value) return;
        group->SetFlags(value, kQVGroupFlagShowName);
        group->layer_changed_ = true;
        // The label shows or goes in the border even when the rectangle stays.
        QVRectangle before = group->GetRect();
        group->ComputeMinRect(false);
        group->RedrawIfOpen();
        // The redraw above is for the group as it is now. If the fit moved or shrank it, the old
        // rectangle is redrawn too, or the strip it no longer covers would keep the old border and
        // label.
        if (!SameRect(before, group->GetRect())) group->RedrawRect(before);
    }
    static void GetSelectGrouped(QVExecContext&, void* target, bool& r_value) {
        // The stored flag has the opposite sense: the property is true while the flag is clear, so
        // a group with no flags set has its children selected as grouped.
        r_value = (Of(target)->GetFlags() & kQVGroupFlagNoGroupedSelection) == 0;
    }
    static void SetSelectGrouped(QVExecContext&, void* target, bool value) {
        Of(target)->SetFlags(!value, kQVGroupFlagNoGroupedSelection);
    }

    // The button children in list order, radio buttons or not.
    template <typename Each>
    static void EachButton(QVGroup* group, Each each) {
        // Children of other kinds are skipped before the callback runs, so they do not use up a
        // number in the rows that count buttons.
        QVGroupEachChild(group->controls_, [&](QVControl* child) {
            if (child->GetType() == kQVObjectKindButton) each(static_cast<QVButton*>(child));
        });
    }
    // The child a press holds is left as the press leaves it.
    static bool Grabbed(QVGroup*, QVButton* button) {
        return (button->GetState() & kQVControlStatePressed) != 0;
    }
    // The button a press holds keeps its number but is not read: its hilite is the press's.
    static void GetHilitedButton(QVExecContext&, void* target, int16_t& r_value) {
        QVPropertyTarget* t = static_cast<QVPropertyTarget*>(target);
        QVGroup* group = Of(target);
        // Numbers start at 1 and count buttons only. For button, field, button with the last one
        // hilited the answer is 2, and 0 means that no button was found.
        int16_t number = 0;
        r_value = 0;
        EachButton(group, [&](QVButton* button) {
            ++number;
            // The test for 0 keeps the first hilited button when several are. The hilite is asked
            // for by the target's part_id, since it may differ from one card to another.
            if (r_value == 0 && !Grabbed(group, button) && button->IsHilited(t->part_id))
                r_value = number;
        });
    }
    static void SetHilitedButton(QVExecContext&, void* target, int16_t value) {
        QVPropertyTarget* t = static_cast<QVPropertyTarget*>(target);
        QVGroup* group = Of(target);
        int16_t number = 0;
        EachButton(group, [&](QVButton* button) {
            ++number;
            // A number that matches no button, such as 0 or 4 among three buttons, turns off the
            // hilite of the buttons that are not pressed. A pressed button is counted but not
            // changed.
            if (!Grabbed(group, button)) button->SetHilite(t->part_id, number == value ? 1 : 0);
        });
    }
    static void GetHilitedButtonId(QVExecContext&, void* target, uint32_t& r_value) {
        QVPropertyTarget* t = static_cast<QVPropertyTarget*>(target);
        QVButton* found = Of(target)->FindHilitedButton(t->part_id);
        // An id of 0 stands for no hilited button.
        r_value = found != nullptr ? found->GetId() : 0;
    }
    static void SetRadioBehavior(QVExecContext&, void* target, bool value) {
        QVGroup* group = Of(target);
        if (((group->GetFlags() & kQVGroupFlagRadioBehavior) != 0) == value) return;
        // The flag has to be in place before the two updates below, which bring the hilites into
        // line for the focused child and for the child under the mouse.
        group->SetFlags(value, kQVGroupFlagRadioBehavior);
        uint32_t part_id = static_cast<QVPropertyTarget*>(target)->part_id;
        group->UpdateRadioHilites(part_id, group->GetFocusedChild());
        group->UpdateRadioHilites(part_id, group->GetMouseChild());
        group->RedrawIfOpen();
    }
    static void SetHilitedButtonId(QVExecContext&, void* target, uint32_t value) {
        QVPropertyTarget* t = static_cast<QVPropertyTarget*>(target);
        QVGroup* group = Of(target);
        EachButton(group, [&](QVButton* button) {
            // Matching by id needs no counting. An id that no button of the group has clears the
            // hilites, except that of a pressed button.
            if (!Grabbed(group, button))
                button->SetHilite(t->part_id, button->GetId() == value ? 1 : 0);
        });
    }
    static void GetHilitedButtonName(QVExecContext& context, void* target, QVStringRef& r_value) {
        QVPropertyTarget* t = static_cast<QVPropertyTarget*>(target);
        QVButton* first = Of(target)->FindHilitedButton(t->part_id);
        r_value = nullptr;
        if (first == nullptr) {
            // The empty string is retained so that the caller owns a reference to release whether
            // or not a button was found.
            r_value = static_cast<QVStringRef>(QVValueRetain(kQVEmptyString));
        } else if (!first->GetShortName(r_value)) {
            Fail(context);
        }
    }
    static void SetHilitedButtonName(QVExecContext&, void* target, QVStringRef value) {
        QVPropertyTarget* t = static_cast<QVPropertyTarget*>(target);
        EachButton(Of(target), [&](QVButton* button) {
            QVAutoStringRef name;
            // Case is ignored, so "ok" matches a button named "OK". Buttons that share the name
            // are all hilited, and a button whose name cannot be read counts as not matching.
            bool same = button->GetShortName(name.Out()) &&
                        QVStringIsEqualTo(name.Get(), value, kQVStringCompareCaseless);
            button->SetHilite(t->part_id, same ? 1 : 0);
        });
    }

    static void GetLabel(QVExecContext&, void* target, QVStringRef& r_value) {
        QVStringRef label = Of(target)->label_;
        // A group without a label reads as the empty string, and the caller gets its own reference
        // in both cases.
        r_value =
            static_cast<QVStringRef>(QVValueRetain(label != nullptr ? label : kQVEmptyString));
    }
    static bool SameLabel(QVGroup* group, QVStringRef value) {
        // A missing label and an empty one count as the same. The comparison is exact, so changing
        // "Save" to "save" is a change.
        QVStringRef label = group->label_ != nullptr ? group->label_ : kQVEmptyString;
        return QVStringIsEqualTo(label, value, kQVStringCompareExact);
    }
    static void SetLabel(QVExecContext&, void* target, QVStringRef value) {
        QVGroup* group = Of(target);
        // Has to be worked out before SetLabel replaces the text, because the redraw at the end
        // still depends on it.
        bool same = SameLabel(group, value);
        if (!same) group->SetLabel(value);
        // Set even when the text is the same, so writing an empty label to a group that has none
        // still marks the label as set.
        group->flags_ |= kQVGroupFlagLabel;
        if (!same) group->RedrawIfOpen();
    }

    // The label as UTF-16 in the host's byte order.
    static void GetUnicodeLabel(QVExecContext& context, void* target, QVDataRef& r_value) {
        QVStringRef label = Of(target)->label_ != nullptr ? Of(target)->label_ : kQVEmptyString;
        // The characters are copied unit by unit without conversion or a byte order mark. The data
        // is twice as many bytes as there are units, so "Ok" gives 4 bytes.
        std::u16string units;
        for (uint32_t i = 0; i < QVStringGetLength(label); ++i)
            units += QVStringGetCharAtIndex(label, i);
        r_value = nullptr;
        if (!QVDataCreateWithBytes(units.data(), uint32_t(units.size() * sizeof(char16_t)),
                                   r_value))
            Fail(context);
    }
    // Neither marks the label as set nor redraws: a save writes any label that is not empty.
    static void SetUnicodeLabel(QVExecContext& context, void* target, QVDataRef value) {
        // Null data counts as zero bytes and so gives an empty label.
        uint32_t length = value != nullptr ? QVDataGetLength(value) : 0;
        // Half a code unit decodes to nothing.
        if (length % sizeof(char16_t) != 0) return Fail(context);
        // Six bytes make three units. They are copied as bytes because the data need not be
        // aligned for char16_t, and the copy is skipped when there is nothing to copy.
        std::u16string units(length / sizeof(char16_t), u'\0');
        if (!units.empty()) std::memcpy(units.data(), QVDataGetBytePtr(value), units.size() * 2);
        QVAutoStringRef label;
        if (!QVStringCreateWithChars(units.data(), units.size(), label.Out())) return Fail(context);
        QVGroup* group = Of(target);
        if (SameLabel(group, label.Get())) return;
        // The old label's reference is given up, then the group retains the new string for itself,
        // since the auto reference drops its own when the function returns.
        if (group->label_ != nullptr) QVValueRelease(group->label_);
        group->label_ = QVValueRetain(label.Get());
    }

    template <int16_t QVRectangle::*kField>
    static void GetFormatted(QVExecContext&, void* target, int16_t& r_value) {
        r_value = Of(target)->GetBoundingRect().*kField;
    }
    // Sizes need a template of their own because width and height are unsigned fields, while x and
    // y are signed. The cast brings them to the signed type that the row hands out.
    template <uint16_t QVRectangle::*kField>
    static void GetFormattedSize(QVExecContext&, void* target, int16_t& r_value) {
        r_value = int16_t(Of(target)->GetBoundingRect().*kField);
    }
    static void GetFormattedRect(QVExecContext&, void* target, QVRectangle& r_value) {
        r_value = Of(target)->GetBoundingRect();
    }

    // Whether the group may become, or stay, a background shared by cards: 721 inside another
    // group or while a background of its stack is edited.
    static bool MayShare(QVExecContext& context, QVGroup* group) {
        QVObject* owner = group->GetOwner();
        // Only the direct owner is looked at: a group lying on a card passes this test, and one
        // inside another group does not.
        bool nested = owner != nullptr && owner->GetType() == kQVObjectKindGroup;
        QVObjectHandle* handle = group->GetStackHandle();
        QVObject* stack = handle != nullptr ? handle->Get() : nullptr;
        // GetStackHandle hands out a reference, which is given back here before the checks so that
        // no return below has to do it.
        if (handle != nullptr) handle->Release();
        bool editing = stack != nullptr && stack->GetType() == kQVObjectKindStack &&
                       static_cast<QVStack*>(stack)->GetEditedBackground() != nullptr;
        if (!nested && !editing) return true;
        context.Throw(kGroupErrorShare);
        return false;
    }
    // Counts the cards of the group's stack that list its id. The answer is 0 when the group has
    // no stack, which SetSharedBehavior treats like any count other than one.
    static uint32_t CardsHolding(QVGroup* group) {
        QVObjectHandle* handle = group->GetStackHandle();
        QVObject* stack = handle != nullptr ? handle->Get() : nullptr;
        if (handle != nullptr) handle->Release();
        if (stack == nullptr || stack->GetType() != kQVObjectKindStack) return 0;
        uint32_t count = 0;
        QVCard* first = static_cast<QVStack*>(stack)->GetCards();
        // The cards form a ring like the children. The loop stops on coming back to the first card
        // and does not start when there is none.
        for (QVCard* card = first; card != nullptr;) {
            if (card->HasControlId(group->GetId())) ++count;
            card = static_cast<QVCard*>(card->next);
            if (card == first) break;
        }
        return count;
    }
    // The handle stays held while the caller uses the cards, so the caller has to release it
    // afterwards, even when the returned list is null.
    static QVCard* CardsOf(QVGroup* group, QVObjectHandle*& r_handle) {
        r_handle = group->GetStackHandle();
        QVObject* stack = r_handle != nullptr ? r_handle->Get() : nullptr;
        return stack != nullptr && stack->GetType() == kQVObjectKindStack
                   ? static_cast<QVStack*>(stack)->GetCards()
                   : nullptr;
    }
    static void GetCardIds(QVExecContext& context, void* target, uint32_t& r_count,
                           int32_t*& r_ids) {
        QVObjectHandle* handle = nullptr;
        QVCard* cards = CardsOf(Of(target), handle);
        uint32_t* ids = nullptr;
        r_count = 0;
        bool made = QVCardListGetIds(cards, true, Of(target)->GetId(), r_count, ids);
        // The release waits until the ids are collected, because the cards are reached through the
        // stack this handle stands for. It comes before the failure check so that both outcomes
        // give the handle back.
        if (handle != nullptr) handle->Release();
        if (!made) return Fail(context);
        // Card ids stay below 2^31: the row lists them as integers.
        r_ids = reinterpret_cast<int32_t*>(ids);
    }
    static void GetCardNames(QVExecContext& context, void* target, uint32_t& r_count,
                             QVStringRef*& r_names) {
        QVObjectHandle* handle = nullptr;
        QVCard* cards = CardsOf(Of(target), handle);
        r_count = 0;
        bool made = QVCardListGetNames(context, cards, true, Of(target)->GetId(), r_count, r_names);
        // Same order as in GetCardIds: the names are made first, then the handle goes back, then a
        // failure is reported.
        if (handle != nullptr) handle->Release();
        if (!made) Fail(context);
    }
    static void GetBackgroundBehavior(QVExecContext&, void* target, bool& r_value) {
        r_value = (Of(target)->GetFlags() & kQVObjectFlagNoBackgroundBehavior) == 0;
    }
    static void SetBackgroundBehavior(QVExecContext& context, void* target, bool value) {
        QVGroup* group = Of(target);
        // Only turning the behavior on is checked. Turning it off is allowed for a nested group or
        // while a background is edited.
        if (value && !MayShare(context, group)) return;
        group->SetFlags(!value, kQVObjectFlagNoBackgroundBehavior);
        // A background is also shared, so turning this on sets both flags. Turning it off leaves
        // the shared flag as it was.
        if (value) group->SetFlags(true, kQVObjectFlagSharedBehavior);
    }
    static void GetSharedBehavior(QVExecContext&, void* target, bool& r_value) {
        QVGroup* group = Of(target);
        QVObject* owner = group->GetOwner();
        // The flag alone is not enough: a group inside another group reads as not shared even with
        // the flag set. One with no owner or owned by a card reads as the flag says.
        r_value = (group->GetFlags() & kQVObjectFlagSharedBehavior) != 0 &&
                  (owner == nullptr || owner->GetType() == kQVObjectKindCard);
    }
    static void SetSharedBehavior(QVExecContext& context, void* target, bool value) {
        QVGroup* group = Of(target);
        if (value && !MayShare(context, group)) return;
        // A group that stops being shared belongs to the one card that holds it.
        if (!value && (group->GetFlags() & kQVObjectFlagSharedBehavior) != 0 &&
            CardsHolding(group) != 1) {
            context.Throw(kGroupErrorUnshare);
            return;
        }
        group->SetFlags(value, kQVObjectFlagSharedBehavior);
    }

    static void GetBoundingBox(QVExecContext&, void* target, QVRectangle*& r_value) {
        QVGroup* group = Of(target);
        // The result points at the group's own field, not at a copy, and holds only while the
        // group exists. Null means that no box is set.
        r_value =
            (group->GetFlags() & kQVGroupFlagRectLocked) != 0 ? &group->bounding_rect_ : nullptr;
    }
    static void SetBoundingBox(QVExecContext&, void* target, QVRectangle* value) {
        QVGroup* group = Of(target);
        // Taken before anything changes, because removing the box fits the group to its children
        // again and the old area is needed for the redraw.
        QVRectangle before = group->GetRect();
        if (value != nullptr) {
            // Setting a box for the first time counts as a change even when the stored rectangle
            // already has the same numbers, since the lock itself is new.
            bool changed = (group->GetFlags() & kQVGroupFlagRectLocked) == 0 ||
                           !SameRect(group->bounding_rect_, *value);
            group->bounding_rect_ = *value;
            group->SetFlags(true, kQVGroupFlagRectLocked);
            group->UpdateScrollbarRanges();
            if (changed) group->RedrawIfOpen();
            return;
        }
        // Removing a box that is not set ends here, without a fit or a redraw.
        if ((group->GetFlags() & kQVGroupFlagRectLocked) == 0) return;
        group->SetFlags(false, kQVGroupFlagRectLocked);
        // The lock flag has to be cleared first so that the fit no longer counts the rectangle as
        // locked.
        group->ComputeMinRect(false);
        if (!SameRect(before, group->GetRect())) group->RedrawRect(before);
        group->RedrawIfOpen();
    }
    static void GetBackSize(QVExecContext&, void* target, QVPoint& r_value) {
        const QVRectangle& r = Of(target)->GetRect();
        r_value = {int16_t(r.width), int16_t(r.height)};
    }
    static void SetBackSize(QVExecContext&, void* target, QVPoint value) {
        QVGroup* group = Of(target);
        QVRectangle to = group->GetRect();
        // The position stays and only the size changes. Negative values become 0 before the cast,
        // since -5 as an unsigned 16-bit number would be 65531: a size of -5,120 gives 0 by 120.
        to.width = uint16_t(std::max<int16_t>(value.x, 0));
        to.height = uint16_t(std::max<int16_t>(value.y, 0));
        group->SetRectFromGeometry(to);
    }

    // One body serves four rows. The first argument chooses ids or names, the second whether the
    // children of nested groups are listed too.
    template <bool kIds, bool kDeep>
    static void GetChildLines(QVExecContext& context, void* target, QVStringRef& r_value) {
        if (!Of(target)->ListControls(kIds, kDeep, r_value)) Fail(context);
    }

    static void GetLockUpdates(QVExecContext&, void* target, bool& r_value) {
        r_value = Of(target)->lock_updates_;
    }
    static void SetLockUpdates(QVExecContext&, void* target, bool value) {
        QVGroup* group = Of(target);
        group->lock_updates_ = value;
        // Locking only stores the flag. Unlocking also works out the rectangle again, after the
        // flag is cleared.
        if (!value) group->ComputeMinRect(true);
    }
    static void GetClipsToRect(QVExecContext&, void* target, bool& r_value) {
        r_value = Of(target)->clips_to_rect_;
    }
    static void SetClipsToRect(QVExecContext&, void* target, bool value) {
        QVGroup* group = Of(target);
        group->clips_to_rect_ = value;
        // Unlike most flag setters here, this one has no test for an unchanged value: the
        // rectangle is worked out on each write.
        group->ComputeMinRect(true);
    }

    using ScrollbarWidth =
        QVScrollbarWidthRow<QVGroup, &QVGroup::scrollbar_width_, &QVControl::RedrawIfOpen>;
};

namespace {

using A = QVGroupPropertyAccess;
using namespace QVPropertyRows;

constexpr uint32_t kHScrollProperty = 564;
constexpr uint32_t kVScrollProperty = 565;
constexpr uint32_t kScrollbarWidthProperty = 570;
constexpr uint32_t kUnboundedHScrollProperty = 401;
constexpr uint32_t kUnboundedVScrollProperty = 400;

// A row ties a property id to its value type, getter and setter, and a null setter makes it
// read-only, as for the formatted rectangle, the card lists and the child lists. The type in the
// row has to match the value parameter of its functions.
const QVPropertyEntry kGroupEntries[] = {
    Row<kQVPropertyTypeBool>(315, A::GetFlag<kQVGroupFlagCantDelete>,
                             A::SetFlag<kQVGroupFlagCantDelete>),
    Row<kQVPropertyTypeBool>(551, A::GetFlag<kQVGroupFlagDontSearch>,
                             A::SetFlag<kQVGroupFlagDontSearch>),
    Row<kQVPropertyTypeBool>(395, A::GetTrue, A::Ignore),
    Row<kQVPropertyTypeBool>(391, A::GetFlag<kQVGroupFlagRadioBehavior>, A::SetRadioBehavior),
    Row<kQVPropertyTypeBool>(390, A::GetFlag<kQVGroupFlagTabGroupBehavior>,
                             A::SetFlag<kQVGroupFlagTabGroupBehavior>),
    Row<kQVPropertyTypeInt16>(392, A::GetHilitedButton, A::SetHilitedButton),
    Row<kQVPropertyTypeUInt32>(393, A::GetHilitedButtonId, A::SetHilitedButtonId),
    Row<kQVPropertyTypeString>(394, A::GetHilitedButtonName, A::SetHilitedButtonName),
    Row<kQVPropertyTypeBool>(480, A::GetFlag<kQVGroupFlagShowName>, A::SetShowName),
    Row<kQVPropertyTypeString>(497, A::GetLabel, A::SetLabel),
    Row<kQVPropertyTypeData>(399, A::GetUnicodeLabel, A::SetUnicodeLabel),
    Row<kQVPropertyTypeInt32>(kHScrollProperty, A::GetHScroll, A::SetHScroll),
    Row<kQVPropertyTypeInt32>(kVScrollProperty, A::GetVScroll, A::SetVScroll),
    Row<kQVPropertyTypeBool>(kUnboundedHScrollProperty, A::GetUnboundedH, A::SetUnboundedH),
    Row<kQVPropertyTypeBool>(kUnboundedVScrollProperty, A::GetUnboundedV, A::SetUnboundedV),
    Row<kQVPropertyTypeBool>(kGroupHScrollbarProperty, A::GetHScrollbar, A::SetHScrollbar),
    Row<kQVPropertyTypeBool>(kGroupVScrollbarProperty, A::GetVScrollbar, A::SetVScrollbar),
    Row<kQVPropertyTypeUInt16>(kScrollbarWidthProperty, A::ScrollbarWidth::Get,
                               A::ScrollbarWidth::Set),
    Row<kQVPropertyTypeInt16>(559, A::GetFormatted<&QVRectangle::x>, nullptr),
    Row<kQVPropertyTypeInt16>(562, A::GetFormattedSize<&QVRectangle::height>, nullptr),
    Row<kQVPropertyTypeInt16>(560, A::GetFormatted<&QVRectangle::y>, nullptr),
    Row<kQVPropertyTypeInt16>(561, A::GetFormattedSize<&QVRectangle::width>, nullptr),
    Row<kQVPropertyTypeRectangle>(563, A::GetFormattedRect, nullptr),
    Row<kQVPropertyTypeBool>(397, A::GetBackgroundBehavior, A::SetBackgroundBehavior),
    Row<kQVPropertyTypeBool>(402, A::GetSharedBehavior, A::SetSharedBehavior),
    Row<kQVPropertyTypeOptionalRectangle>(398, A::GetBoundingBox, A::SetBoundingBox),
    Row<kQVPropertyTypePoint>(396, A::GetBackSize, A::SetBackSize),
    Row<kQVPropertyTypeBool>(170, A::GetSelectGrouped, A::SetSelectGrouped),
    Row<kQVPropertyTypeStringListLines>(337, A::GetCardNames, nullptr),
    Row<kQVPropertyTypeIntegerListLines>(336, A::GetCardIds, nullptr),
    Row<kQVPropertyTypeString>(634, A::GetChildLines<true, true>, nullptr),
    Row<kQVPropertyTypeString>(635, A::GetChildLines<false, true>, nullptr),
    Row<kQVPropertyTypeString>(636, A::GetChildLines<true, false>, nullptr),
    Row<kQVPropertyTypeString>(637, A::GetChildLines<false, false>, nullptr),
    Row<kQVPropertyTypeBool>(36, A::GetLockUpdates, A::SetLockUpdates),
    Row<kQVPropertyTypeBool>(648, A::GetClipsToRect, A::SetClipsToRect),
};

}  // namespace

extern "C" {

// The first field links to the control's table, which holds the rows a group shares with other
// controls. The count comes from the array, so a new row needs no other change here.
const QVPropertyTable kQVGroupPropertyTable = {&kQVControlPropertyTable,
                                               uint32_t(std::size(kGroupEntries)), kGroupEntries};

}  // extern "C"

const QVPropertyTable* QVGroup::GetPropertyTable() const {
    return &kQVGroupPropertyTable;
}
