// Groups pass what concerns every control of a card down to their children: references being
// cleared, the tool, the view and the window, fonts and accelerators.
#include "engine/controls/group.h"
#include "engine/controls/group_children.h"

#include <utility>

#include <new>

#include "engine/exec/rectangles.h"

namespace {

// One child's entry for a card inside a group's: the child's id and what the child gave.
// Entries of nested groups are lists of their own.
class ChildCardData : public QVRingListNode {
public:
    ChildCardData(uint32_t child_id, void* data) : child_id_(child_id), data_(data) {}
    // What no child took back goes with the entry; every entry a control gives is a node.
    ~ChildCardData() override { delete static_cast<QVRingListNode*>(data_); }
    uint32_t GetChildId() const { return child_id_; }
    void* Take() { return std::exchange(data_, nullptr); }

private:
    uint32_t child_id_;
    void* data_;
};

// A group's entry for a card: the ring of its children's entries, in list order.
class GroupCardData : public QVRingListNode {
public:
    ~GroupCardData() override { QVRingListDeleteAll(entries_); }
    void Add(ChildCardData* entry) { QVRingListAppend(entry, entries_); }
    // The entry of the child with the id, out of the list; none.
    ChildCardData* TakeFor(uint32_t child_id) {
        ChildCardData* found = nullptr;
        (void)QVRingListEach(entries_, [&](ChildCardData* entry) {
            if (entry->GetChildId() != child_id) return true;
            found = entry;
            return false;
        });
        if (found != nullptr) (void)QVRingListRemove(found, entries_);
        return found;
    }

private:
    ChildCardData* entries_ = nullptr;
};

}  // namespace

void QVGroup::ClearReferences() {
    QVGroupEachChild(controls_, [](QVControl* child) { child->ClearReferences(); });
    QVControl::ClearReferences();
}

void QVGroup::Recompute() {
    QVGroupEachChild(controls_, [](QVControl* child) { child->Recompute(); });
}

void QVGroup::ToolChanged(uint32_t tool) {
    QVControl::ToolChanged(tool);
    QVGroupEachChild(controls_, [tool](QVControl* child) { child->ToolChanged(tool); });
}

void QVGroup::ViewTransformChanged() {
    QVControl::ViewTransformChanged();
    QVGroupEachChild(controls_, [](QVControl* child) { child->ViewTransformChanged(); });
}

void QVGroup::StackWindowCreated() {
    QVControl::StackWindowCreated();
    QVGroupEachChild(controls_, [](QVControl* child) { child->StackWindowCreated(); });
}

void QVGroup::StackWindowDestroyed() {
    QVGroupEachChild(controls_, [](QVControl* child) { child->StackWindowDestroyed(); });
    QVControl::StackWindowDestroyed();
}

bool QVGroup::RecomputeFonts(QVFont* parent_font, bool force) {
    if (!QVControl::RecomputeFonts(parent_font, force)) return false;
    bool changed = false;
    QVGroupEachChild(controls_, [&](QVControl* child) {
        if (child->RecomputeFonts(font_, force)) changed = true;
    });
    // A shown label is measured with the group's font.
    bool labelled = (label_ != nullptr && !QVStringIsEmpty(label_)) || GetName() != nullptr;
    return changed || ((flags_ & kQVGroupFlagShowName) != 0 && labelled);
}

void QVGroup::InstallAccelerator(QVObject* stack) {
    QVGroupEachChild(controls_, [stack](QVControl* child) { child->InstallAccelerator(stack); });
}

void QVGroup::RemoveAccelerator(QVObject* stack) {
    QVGroupEachChild(controls_, [stack](QVControl* child) { child->RemoveAccelerator(stack); });
}

void QVGroup::CollapseCardData() {
    QVGroupEachChild(controls_, [](QVControl* child) { child->CollapseCardData(); });
}

void* QVGroup::GetCardData(uint32_t card_id, bool take) {
    auto collected = new (std::nothrow) GroupCardData;
    if (collected == nullptr) return nullptr;
    QVGroupEachChild(controls_, [&](QVControl* child) {
        void* data = child->GetCardData(card_id, take);
        if (data == nullptr) return;
        auto entry = new (std::nothrow) ChildCardData(child->GetId(), data);
        if (entry == nullptr) {
            // Out of memory: the child keeps what it gave.
            child->SetCardData(card_id, data);
            return;
        }
        collected->Add(entry);
    });
    return collected;
}

void QVGroup::SetCardData(uint32_t card_id, void* data) {
    auto collected = static_cast<GroupCardData*>(data);
    if (collected == nullptr) return;
    QVGroupEachChild(controls_, [&](QVControl* child) {
        ChildCardData* entry = collected->TakeFor(child->GetId());
        if (entry == nullptr) return;
        child->SetCardData(card_id, entry->Take());
        delete entry;
    });
    delete collected;
}

QVRectangle QVGroup::GetVisibleRect() const {
    QVObject* owner = GetOwner();
    if (owner == nullptr || owner->GetType() != kQVObjectKindGroup) return rect_;
    return QVRectIntersect(rect_, static_cast<const QVGroup*>(owner)->GetVisibleRect());
}

void QVGroup::GeometryChanged(const QVRectangle& rectangle) {
    QVControl::GeometryChanged(rectangle);
    ViewportChanged(GetVisibleRect());
}

void QVGroup::ViewportChanged(const QVRectangle& viewport) {
    QVControl::ViewportChanged(viewport);
    QVRectangle shown = QVRectIntersect(rect_, viewport);
    QVGroupEachChild(controls_, [&](QVControl* child) { child->ViewportChanged(shown); });
}
