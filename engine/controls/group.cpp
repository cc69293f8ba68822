// Groups: the ring of children and the lookups over it.
#include "engine/controls/group.h"

#include <algorithm>

#include "engine/controls/button.h"
#include "engine/controls/control_copy.h"
#include "engine/exec/math.h"
#include "engine/objects/card.h"
#include "engine/objects/font.h"
#include "engine/objects/io_primitives.h"
#include "engine/objects/object_record.h"
#include "engine/objects/object_stream.h"
#include "engine/objects/record_state.h"
#include "engine/objects/stack_base.h"
#include "engine/objects/visitor.h"
#include "engine/script/chunk.h"
#include "engine/script/exec_context.h"
#include "engine/script/handler.h"
#include "engine/script/layer_calls.h"
#include "engine/script/number_scan.h"
#include "engine/script/object_handle.h"
#include "engine/script/static_names.h"
#include "engine/stacks/stack.h"
#include "foundation/auto_ref.h"

namespace {

// Handler-presence bits of the group messages.
constexpr uint8_t kPresenceOpenControl = 16;
constexpr uint8_t kPresencePreOpenControl = 32;
constexpr uint8_t kPresenceCloseControl = 128;

QVControl* NextOf(QVControl* control) {
    return static_cast<QVControl*>(control->next);
}

// Each child until the operation answers false; false then.
template <typename Operation>
bool EachChild(QVControl* head, Operation operation) {
    if (head == nullptr) return true;
    QVControl* child = head;
    do {
        QVControl* next = NextOf(child);
        if (!operation(child)) return false;
        child = next;
    } while (child != head);
    return true;
}

bool IsGroup(const QVObject* object) {
    return object != nullptr && object->GetType() == kQVObjectKindGroup;
}

// Whether the object is the control or inside it; asks nothing of the children, whose
// IsOrContains moves the focus.
bool HoldsAtAnyDepth(QVControl* control, const QVObject* object) {
    if (control == object) return true;
    if (!IsGroup(control)) return false;
    return !EachChild(static_cast<QVGroup*>(control)->GetControls(),
                      [&](QVControl* child) { return !HoldsAtAnyDepth(child, object); });
}

bool SameRect(const QVRectangle& a, const QVRectangle& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// Half, rounded toward minus infinity.
int32_t FloorHalf(int32_t value) {
    return value >= 0 ? value / 2 : -((1 - value) / 2);
}

}  // namespace

QVGroup::QVGroup() {
    flags_ &= ~(kQVObjectFlagShowBorder | kQVObjectFlagOpaque);
    flags_ |=
        kQVObjectFlagTraversalOn | kQVGroupFlagRadioBehavior | kQVObjectFlagNoBackgroundBehavior;
}

QVGroup::QVGroup(const QVGroup& source)
    : QVGroupBase(source),
      hscroll_(source.hscroll_),
      vscroll_(source.vscroll_),
      scrollbar_width_(source.scrollbar_width_),
      label_(source.label_ != nullptr ? QVValueRetain(source.label_) : nullptr),
      bounding_rect_(source.bounding_rect_),
      clips_to_rect_(source.clips_to_rect_) {
    EachChild(source.controls_, [&](QVControl* child) {
        if (QVControl* clone = child->Clone(this)) QVRingListAppend(clone, controls_);
        return true;
    });
    // The copy's bars are its own, outside the message path like the source's.
    for (auto [from, to] :
         {std::pair{source.bars_.h, &bars_.h}, std::pair{source.bars_.v, &bars_.v}}) {
        if (from == nullptr) continue;
        *to = from->Clone(this);
        if (*to == nullptr) continue;
        (*to)->SetReceivesMessages(false);
        (*to)->SetFlags((flags_ & kQVObjectFlagDisabled) != 0, kQVObjectFlagDisabled);
    }
}

QVGroup::~QVGroup() {
    // Closed while the children are still there.
    while (open_count_ != 0)
        Close();
    QVRingListDeleteAll(controls_);
    if (label_ != nullptr) QVValueRelease(label_);
    if (mouse_child_ != nullptr) mouse_child_->Release();
}

uint32_t QVGroup::GetType() const {
    return kQVObjectKindGroup;
}

const char* QVGroup::GetTypeName() const {
    return "group";
}

bool QVGroup::VisitSelf(QVObjectVisitor& visitor) {
    return visitor.OnGroup(this);
}

bool QVGroup::VisitChildren(uint32_t options, uint32_t part_id, QVObjectVisitor& visitor) {
    return EachChild(controls_,
                     [&](QVControl* child) { return child->Visit(options, part_id, visitor); });
}

uint32_t QVGroup::Open() {
    uint32_t count = QVControl::Open();
    if (count == 1) {
        // Shown afresh: no child holds the mouse or the focus.
        ClearMouseChild();
        focused_child_ = previous_focused_ = pending_focused_ = nullptr;
        focus_inside_ = false;
    }
    EachChild(controls_, [](QVControl* child) {
        child->Open();
        return true;
    });
    OpenScrollbar(bars_.h, true);
    OpenScrollbar(bars_.v, false);
    if (count == 1) {
        // The children read from the file, or changed while the group was closed, may no
        // longer fit the stored rectangle.
        ComputeMinRect(false);
        if (bars_.h != nullptr || bars_.v != nullptr) LayoutScrollbars();
    }
    return count;
}

void QVGroup::Close() {
    if (open_count_ == 0) return;
    EachChild(controls_, [](QVControl* child) {
        child->Close();
        return true;
    });
    for (QVControl* bar : {bars_.v, bars_.h})
        if (bar != nullptr && bar->GetOpenCount() > 0) bar->Close();
    QVControl::Close();
}

bool QVGroup::IsOrContains(QVObject* object) {
    if (object == this) return true;
    // The focus given to the object comes to the child holding it when the group gets it.
    QVControl* holder = nullptr;
    EachChild(controls_, [&](QVControl* child) {
        if (child->IsOrContains(object)) holder = child;
        return holder == nullptr;
    });
    if (holder != nullptr) {
        previous_focused_ = holder;
        return true;
    }
    // The focus goes elsewhere: none of the children keeps it.
    KeyFocusOut();
    return false;
}

QVControl* QVGroup::Clone(QVObject* owner) {
    return QVControlCopyFor(*this, owner);
}

namespace {

// The control and every control inside it lose their ids.
void ClearIds(QVControl* control) {
    control->SetId(0);
    if (!IsGroup(control)) return;
    EachChild(static_cast<QVGroup*>(control)->GetControls(), [](QVControl* child) {
        ClearIds(child);
        return true;
    });
}

}  // namespace

QVGroup* QVGroup::Duplicate(QVObject* owner, bool keep_ids, bool place, uint32_t mode) {
    auto copy = static_cast<QVGroup*>(QVControlCopyFor(*this, owner));
    if (copy == nullptr) return nullptr;
    if (!keep_ids) ClearIds(copy);
    if (place) copy->PlaceNew(mode, false);
    return copy;
}

QVControl* QVGroup::FindByNumber(uint32_t kind, uint32_t& x_counter) {
    if (QVControl* found = QVControl::FindByNumber(kind, x_counter)) return found;
    QVControl* found = nullptr;
    EachChild(controls_, [&](QVControl* child) {
        found = child->FindByNumber(kind, x_counter);
        return found == nullptr;
    });
    return found;
}

QVControl* QVGroup::FindByName(uint32_t kind, QVStringRef name) {
    if (QVControl* found = QVControl::FindByName(kind, name)) return found;
    QVControl* found = nullptr;
    EachChild(controls_, [&](QVControl* child) {
        found = child->FindByName(kind, name);
        return found == nullptr;
    });
    return found;
}

QVControl* QVGroup::FindById(uint32_t kind, uint32_t id, bool alternate) {
    if ((kind == kQVObjectKindGroup || kind == kQVObjectKindAnyControl) &&
        (id == id_ || (alternate && id == alt_id_)))
        return this;
    QVControl* found = nullptr;
    EachChild(controls_, [&](QVControl* child) {
        found = child->FindById(kind, id, alternate);
        return found == nullptr;
    });
    return found;
}

bool QVGroup::CountOfType(uint32_t kind, QVObject* stop, uint32_t& x_counter) {
    if (QVControl::CountOfType(kind, stop, x_counter)) return true;
    return !EachChild(controls_,
                      [&](QVControl* child) { return !child->CountOfType(kind, stop, x_counter); });
}

void QVGroup::PurgeCardData() {
    EachChild(controls_, [](QVControl* child) {
        child->PurgeCardData();
        return true;
    });
}

void QVGroup::SetControls(QVControl* ring) {
    controls_ = ring;
    ring_edits_ += 1;
    ClearMouseChild();
    focused_child_ = previous_focused_ = pending_focused_ = nullptr;
    focus_inside_ = false;
    EachChild(controls_, [&](QVControl* child) {
        child->SetOwner(this);
        child->ResetLayer();
        return true;
    });
}

void QVGroup::AdoptControls(QVControl* ring, QVObject* owner) {
    // An ownerless object answers the default stack: a group owned by nothing is in none.
    QVHeldObjectHandle before =
        QVHeldObjectHandle::Adopt(GetOwner() != nullptr ? GetStackHandle() : nullptr);
    SetOwner(owner);
    QVHeldObjectHandle after = QVHeldObjectHandle::Adopt(GetStackHandle());
    QVStackBase* stack = QVAsStack(after.Get());
    bool arrived = before.Get() != after.Get();
    if (arrived && stack != nullptr) SetId(stack->AllocateObjectId());
    SetControls(ring);
    ComputeMinRect(true);
    if (arrived) {
        PlaceNew(0, false);
        return;
    }
    // The group an ungroup kept comes back on top with its id.
    if (owner != nullptr && owner->GetType() == kQVObjectKindCard) {
        if (stack != nullptr) stack->AppendControl(this);
        static_cast<QVCard*>(owner)->AppendControl(this);
    } else if (QVGroupBase* group = QVAsGroup(owner)) {
        QVControl* first = group->GetControls();
        group->InsertControl(this,
                             first != nullptr ? static_cast<QVControl*>(first->prev) : nullptr);
    }
}

void QVGroup::AppendControl(QVControl* control) {
    QVRingListAppend(control, controls_);
    ring_edits_ += 1;
    control->SetOwner(this);
    ComputeMinRect(false);
    if (open_count_ == 0) return;
    while (control->GetOpenCount() < open_count_)
        control->Open();
    control->ResetLayer();
    control->RedrawAll();
}

void QVGroup::InsertControl(QVControl* control, QVControl* after) {
    if (after == nullptr || controls_ == nullptr)
        QVRingListInsertAtFront(control, controls_);
    else if (after->next == controls_)
        QVRingListAppend(control, controls_);
    else
        QVRingListInsertBefore(control, NextOf(after));
    ring_edits_ += 1;
    control->SetOwner(this);
    QVRectangle before = rect_;
    ComputeMinRect(false);
    while (control->GetOpenCount() < open_count_)
        control->Open();
    // A group that grew redrew itself; otherwise only the control is new on the screen.
    if (SameRect(before, rect_)) control->RedrawAll();
    control->LayerOrderChanged();
}

void QVGroup::RemoveControl(QVControl* control, bool) {
    bool member = !EachChild(controls_, [&](QVControl* child) { return child != control; });
    if (!member) return;
    QVRingListRemove(control, controls_);
    ring_edits_ += 1;
    ForgetChild(control);
    QVRectangle drawn = control->GetDrawnRect();
    if (open_count_ != 0) control->Close();
    control->SetOwner(GetOwner());
    QVRectangle before = rect_;
    ComputeMinRect(false);
    // What the control covered shows what lies under it now.
    if (SameRect(before, rect_)) RedrawRect(drawn);
}

bool QVGroup::IsDeletable() {
    QVObjectHandle* handle = GetStackHandle();
    QVObject* stack = handle != nullptr ? handle->Get() : nullptr;
    if (handle != nullptr) handle->Release();
    QVControl* edited = stack != nullptr && stack->GetType() == kQVObjectKindStack
                            ? static_cast<QVStack*>(stack)->GetEditedBackground()
                            : nullptr;
    if (edited != nullptr && HoldsAtAnyDepth(this, edited)) {
        ReportInUse(kQVNameFormLongName);
        return false;
    }
    if (!QVControl::IsDeletable()) return false;
    // A child whose script runs goes with the group: the group waits for it.
    return EachChild(controls_, [](QVControl* child) { return child->IsDeletable(); });
}

void QVGroup::ComputeMinRect(bool forced) {
    RecomputeRect(forced, false);
}

void QVGroup::FollowChild(const QVControl& child) {
    if (lock_updates_) return;
    RecomputeRect(false, (child.GetState() &
                          (kQVControlStateMovingSelection | kQVControlStateResizing)) != 0);
}

void QVGroup::RecomputeRect(bool forced, bool keep_scroll) {
    if (!forced && (flags_ & kQVGroupFlagKeepsRect) != 0) return;
    // A group that keeps its place shows what it can of its children behind its bars.
    if ((flags_ & kQVObjectFlagLockLocation) != 0 || clips_to_rect_) {
        ClampContentOrigin();
        if (keep_scroll && (flags_ & kQVGroupFlagRectLocked) != 0) {
            // A child dragged past the edge brings the content after it, half the way.
            QVRectangle view = GetViewRect();
            auto toward = [](int32_t at, int32_t start, int32_t length) {
                if (at < start) return FloorHalf(at - start);
                if (at > start + length) return FloorHalf(at - start - length);
                return 0;
            };
            if (int32_t dx = toward(mouse_x_, view.x, view.width); dx != 0)
                (void)ScrollHorizontally(dx, true);
            if (int32_t dy = toward(mouse_y_, view.y, view.height); dy != 0)
                (void)ScrollVertically(dy, true);
        }
        UpdateScrollbarRanges();
        return;
    }
    QVRectangle before = rect_;
    QVRectangle box = GetBoundingRect();
    int32_t top = box.y, height = box.height;
    if ((flags_ & kQVGroupFlagShowName) != 0) {
        // The label stands in the top border, half above it.
        int32_t label = int32_t(QVFontGetAscent(font_) + QVFontGetDescent(font_));
        top -= label - border_width_;
        height += label - border_width_;
    }
    int32_t width = box.width;
    if ((flags_ & kQVGroupFlagHScrollbar) != 0) height += scrollbar_width_;
    if ((flags_ & kQVGroupFlagVScrollbar) != 0) width += scrollbar_width_;
    rect_ = {box.x, int16_t(top), uint16_t(std::max<int32_t>(width, 0)),
             uint16_t(std::max<int32_t>(height, 0))};
    hscroll_ = vscroll_ = 0;
    if (bars_.h != nullptr || bars_.v != nullptr) LayoutScrollbars();
    if (before.x == rect_.x && before.y == rect_.y && before.width == rect_.width &&
        before.height == rect_.height)
        return;
    // The group that holds this one follows it, as it follows a child moved by hand while
    // the mark is on.
    uint32_t mark = keep_scroll ? uint32_t(kQVControlStateMovingSelection) : 0u;
    bool marked = (state_ & mark) == 0 && mark != 0;
    if (marked) state_ |= mark;
    ResizeParentGroup();
    if (marked) state_ &= ~mark;
    RedrawRect(before);
    RedrawAll();
    GeometryChanged(rect_);
}

namespace {

QVButton* AsRadioButton(QVControl* control) {
    if (control == nullptr || control->GetType() != kQVObjectKindButton) return nullptr;
    auto button = static_cast<QVButton*>(control);
    return button->GetStyle() == kQVButtonStyleRadioButton ? button : nullptr;
}

}  // namespace

void QVGroup::UpdateRadioHilites(uint32_t part_id, QVControl* control) {
    if ((flags_ & kQVGroupFlagRadioBehavior) == 0) return;
    QVButton* chosen = AsRadioButton(control);
    if (chosen == nullptr) return;
    if (!chosen->IsHilited(part_id)) {
        // A press not yet released counts while the mouse stays on the button.
        const QVRectangle& r = chosen->GetRect();
        bool inside = mouse_x_ >= r.x && mouse_x_ < r.x + r.width && mouse_y_ >= r.y &&
                      mouse_y_ < r.y + r.height;
        if ((chosen->GetState() & kQVControlStatePressed) == 0 || !inside) return;
    }
    EachChild(controls_, [&](QVControl* child) {
        QVButton* other = AsRadioButton(child);
        if (other != nullptr && other != chosen) other->SetHilite(part_id, 0);
        return true;
    });
}

QVButton* QVGroup::FindHilitedButton(uint32_t part_id) {
    QVButton* found = nullptr;
    EachChild(controls_, [&](QVControl* child) {
        if (child->GetType() != kQVObjectKindButton ||
            (child->GetState() & kQVControlStatePressed) != 0)
            return true;
        auto button = static_cast<QVButton*>(child);
        if (button->IsHilited(part_id)) found = button;
        return found == nullptr;
    });
    return found;
}

void QVGroup::SetLabel(QVStringRef label) {
    QVStringRef kept = label != nullptr ? QVValueRetain(label) : nullptr;
    if (label_ != nullptr) QVValueRelease(label_);
    label_ = kept;
    flags_ |= kQVGroupFlagLabel;
}

void QVGroup::AssignMissingIds() {
    QVObjectHandle* stack = GetStackHandle();
    if (stack == nullptr) return;
    QVStackBase* owner = QVAsStack(stack->Get());
    EachChild(controls_, [&](QVControl* child) {
        if (child->GetId() == 0 && owner != nullptr) child->SetId(owner->AllocateObjectId());
        if (IsGroup(child)) static_cast<QVGroup*>(child)->AssignMissingIds();
        return true;
    });
    stack->Release();
}

bool QVGroup::OpenNestedGroups(bool pre) {
    return EachChild(controls_, [&](QVControl* child) {
        if (!IsGroup(child)) return true;
        if (child->SendIfHandled(pre ? kPresencePreOpenControl : kPresenceOpenControl,
                                 (pre ? gQVNamePreOpenControl : gQVNameOpenControl)) ==
            kQVExecStatusError)
            return false;
        return static_cast<QVGroup*>(child)->OpenNestedGroups(pre);
    });
}

bool QVGroup::CloseNestedGroups() {
    return EachChild(controls_, [&](QVControl* child) {
        if (!IsGroup(child)) return true;
        if (!static_cast<QVGroup*>(child)->CloseNestedGroups()) return false;
        return child->SendIfHandled(kPresenceCloseControl, gQVNameCloseControl) !=
               kQVExecStatusError;
    });
}

// ---- Children by ordinal, number, id and name ----------------------------------------------

namespace {

enum : uint32_t {
    kFirst = 11,
    kTenth = 20,
    kLast = 21,
    kMiddle = 24,
    kAny = 25,
};

}  // namespace

uint32_t QVGroup::CountChildren(uint32_t kind) {
    uint32_t count = 0;
    EachChild(controls_, [&](QVControl* child) {
        child->CountOfType(kind, nullptr, count);
        return true;
    });
    return count;
}

QVControl* QVGroup::FindChildByNumber(uint32_t number, uint32_t kind) {
    if (number < 1) return nullptr;
    uint32_t counter = number - 1;
    QVControl* found = nullptr;
    EachChild(controls_, [&](QVControl* child) {
        found = child->FindByNumber(kind, counter);
        return found == nullptr;
    });
    return found;
}

QVControl* QVGroup::FindChildByOrdinal(uint32_t ordinal, uint32_t kind) {
    if (ordinal >= kFirst && ordinal <= kTenth)
        return FindChildByNumber(ordinal - kFirst + 1, kind);
    if (ordinal != kLast && ordinal != kMiddle && ordinal != kAny) return nullptr;
    uint32_t count = CountChildren(kind);
    if (count == 0) return nullptr;
    uint32_t number = ordinal == kLast     ? count
                      : ordinal == kMiddle ? count / 2 + 1
                                           : QVRandomInteger(count) + 1;
    return FindChildByNumber(number, kind);
}

QVControl* QVGroup::FindChild(uint32_t kind, uint32_t type, QVStringRef text) {
    if (type == kQVChunkFormById) {
        int32_t id;
        return text != nullptr && QVStringToInt32(text, id) ? FindChildById(uint32_t(id), kind)
                                                            : nullptr;
    }
    if (type == kQVChunkFormByExpression) return FindChildByName(text, kind);
    return FindChildByOrdinal(type, kind);
}

QVControl* QVGroup::FindChildById(uint32_t id, uint32_t kind) {
    QVControl* found = nullptr;
    EachChild(controls_, [&](QVControl* child) {
        found = child->FindById(kind, id, true);
        return found == nullptr;
    });
    return found;
}

QVControl* QVGroup::FindChildByName(QVStringRef name, uint32_t kind) {
    if (name == nullptr) return nullptr;
    uint16_t number;
    if (QVStringToUInt16(name, number)) return FindChildByNumber(number, kind);
    QVControl* found = nullptr;
    EachChild(controls_, [&](QVControl* child) {
        found = child->FindByName(kind, name);
        return found == nullptr;
    });
    return found;
}

// ---- The record --------------------------------------------------------------------------

namespace {

constexpr uint32_t kGroupUnicodeVersion = 7000;
constexpr int16_t kGroupDefaultMargin = 4;

}  // namespace

QVIOStatus QVGroup::Save(QVIOHandle* stream, uint32_t part_id, bool force_extended,
                         uint32_t version, QVStackWriteState& x_state) {
    // A child whose class writes no record yet would leave a record no reader can take.
    if (!EachChild(controls_, [](QVControl* child) {
            return QVObjectRecordFindClass(QVRecordTagOfKind(child->GetType())) != nullptr;
        }))
        return kQVIOStatusError;
    bool unicode = version >= kGroupUnicodeVersion;
    QV_TRY_IO(QVIOWriteUInt8(kQVRecordTagGroup, stream));
    SetFlags(label_ != nullptr && !QVStringIsEmpty(label_), kQVGroupFlagLabel);
    QV_TRY_IO(QVObject::Save(stream, part_id, force_extended || clips_to_rect_, version, x_state));
    if ((flags_ & kQVGroupFlagLabel) != 0) QV_TRY_IO(QVIOWriteString(label_, stream, unicode, 2));
    if ((flags_ & kQVGroupFlagMargins) != 0)
        for (int16_t margin : {left_margin_, right_margin_, top_margin_, bottom_margin_})
            QV_TRY_IO(QVIOWriteUInt16(uint16_t(margin), stream));
    // What lies inside is written as if the group were not scrolled; the offsets come back on
    // every way out.
    int16_t saved_x = x_state.offset_x, saved_y = x_state.offset_y;
    QVScopeExit restore([&] {
        x_state.offset_x = saved_x;
        x_state.offset_y = saved_y;
    });
    x_state.offset_x = int16_t(saved_x + hscroll_);
    x_state.offset_y = int16_t(saved_y + vscroll_);
    if ((flags_ & kQVGroupFlagRectLocked) != 0) {
        QV_TRY_IO(QVIOWriteUInt16(uint16_t(bounding_rect_.x + x_state.offset_x), stream));
        QV_TRY_IO(QVIOWriteUInt16(uint16_t(bounding_rect_.y + x_state.offset_y), stream));
        QV_TRY_IO(QVIOWriteUInt16(bounding_rect_.width, stream));
        QV_TRY_IO(QVIOWriteUInt16(bounding_rect_.height, stream));
    }
    QV_TRY_IO(SavePropertySets(stream, version));
    for (QVControl* bar : {bars_.v, bars_.h})
        if (bar != nullptr) QV_TRY_IO(bar->Save(stream, part_id, false, version, x_state));
    QVIOStatus status = kQVIOStatusOk;
    EachChild(controls_, [&](QVControl* child) {
        status = child->Save(stream, part_id, false, version, x_state);
        return status == kQVIOStatusOk;
    });
    if (status != kQVIOStatusOk) return status;
    return QVIOWriteUInt8(kQVRecordTagGroupEnd, stream);
}

QVIOStatus QVGroup::SaveExtendedData(QVObjectOutputStream& stream, uint32_t part_id,
                                     uint32_t version) {
    QV_TRY_IO(stream.WriteTag(clips_to_rect_ ? 1 : 0, 0));
    return QVObject::SaveExtendedData(stream, part_id, version);
}

QVIOStatus QVGroup::LoadExtendedData(QVObjectInputStream& stream, uint32_t version,
                                     uint32_t length) {
    if (length == 0) return kQVIOStatusOk;
    uint32_t kind, size, header;
    QV_TRY_IO(stream.ReadTag(kind, size, header));
    if (uint64_t(header) + size > length) return kQVIOStatusError;
    clips_to_rect_ = (kind & 1) != 0;
    stream.Mark();
    QV_TRY_IO(stream.SkipToRecordEnd(size));
    return QVObject::LoadExtendedData(stream, version, length - header - size);
}

QVIOStatus QVGroup::Load(QVIOHandle* stream, uint32_t version, QVStackReadState& x_state) {
    if (x_state.group_depth >= kQVIOMaximumNesting || !QVRecursionHasRoom(kQVRecursionRunMargin))
        return kQVIOStatusError;
    x_state.group_depth += 1;
    QVScopeExit leave([&] { x_state.group_depth -= 1; });
    bool unicode = version >= kGroupUnicodeVersion;
    QV_TRY_IO(QVObject::Load(stream, version, x_state));
    if ((flags_ & kQVObjectFlagNoBackgroundBehavior) == 0) flags_ |= kQVObjectFlagSharedBehavior;
    if ((flags_ & kQVGroupFlagLabel) != 0) {
        QVAutoStringRef label;
        QV_TRY_IO(QVIOReadString(label.Out(), stream, unicode, 2, x_state.translate_from_mac));
        if (label_ != nullptr) QVValueRelease(label_);
        label_ = label.Take();
    }
    if ((flags_ & kQVGroupFlagMargins) != 0) {
        for (int16_t* margin : {&left_margin_, &right_margin_, &top_margin_, &bottom_margin_}) {
            uint16_t value;
            QV_TRY_IO(QVIOReadUInt16(value, stream));
            *margin = int16_t(value);
        }
        if (left_margin_ == kGroupDefaultMargin && right_margin_ == kGroupDefaultMargin &&
            top_margin_ == kGroupDefaultMargin && bottom_margin_ == kGroupDefaultMargin)
            flags_ &= ~kQVGroupFlagMargins;
    }
    if ((flags_ & kQVGroupFlagRectLocked) != 0) {
        uint16_t left, top, width, height;
        QV_TRY_IO(QVIOReadUInt16(left, stream));
        QV_TRY_IO(QVIOReadUInt16(top, stream));
        QV_TRY_IO(QVIOReadUInt16(width, stream));
        QV_TRY_IO(QVIOReadUInt16(height, stream));
        bounding_rect_ = {int16_t(left), int16_t(top), width, height};
    }
    QV_TRY_IO(LoadPropertySets(stream, version, x_state));
    for (;;) {
        uint8_t tag;
        QV_TRY_IO(QVIOReadUInt8(tag, stream));
        if (tag == kQVRecordTagGroupEnd) return kQVIOStatusOk;
        if (!QVRecordTagIsControl(tag)) return QVIOPutBackField(tag, stream);
        // A kind this build cannot make fails the load: ending the group here would drop
        // the rest of the stack without a word.
        if (QVObjectRecordFindClass(tag) == nullptr) return kQVIOStatusError;
        QVControl* child = nullptr;
        QV_TRY_IO(QVObjectRecordLoadControl(tag, stream, version, x_state, child));
        // A nested group is never a background.
        if (tag == kQVRecordTagGroup) {
            child->SetFlags(true, kQVObjectFlagNoBackgroundBehavior);
            child->SetFlags(false, kQVObjectFlagSharedBehavior);
        }
        child->SetOwner(this);
        // The first bar of each way the flags ask for is the group's own; any more are
        // children.
        if (tag == kQVRecordTagScrollbar) {
            QVControl** own =
                (flags_ & kQVGroupFlagVScrollbar) != 0 && bars_.v == nullptr   ? &bars_.v
                : (flags_ & kQVGroupFlagHScrollbar) != 0 && bars_.h == nullptr ? &bars_.h
                                                                               : nullptr;
            if (own != nullptr) {
                *own = child;
                child->SetReceivesMessages(false);
                if (own == &bars_.v) scrollbar_width_ = child->GetRect().width;
                continue;
            }
        }
        QVRingListAppend(child, controls_);
    }
}

void QVGroupRegisterRecordClass() {
    QVObjectRecordRegisterClass(QVObjectRecordClass{
        kQVRecordTagGroup, []() -> QVControl* { return new (std::nothrow) QVGroup; }, nullptr, 0});
}
