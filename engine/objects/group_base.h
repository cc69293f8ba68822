// What the object model and the stacks ask of a group before the group class (engine/controls)
// exists: its ring of children, its rectangle, the open and close messages of nested groups, the
// lookups of a child and what card input asks of it.
#pragma once

#include <cstdint>

#include "engine/objects/control.h"
#include "engine/script/object_kinds.h"
#include "foundation/assert.h"
#include "foundation/string.h"

class QVGroupBase : public QVControl {
public:
    QVGroupBase() = default;
    QVGroupBase(const QVGroupBase& source) = default;

    // The first child (the children are a ring), or none.
    virtual QVControl* GetControls() const = 0;
    // Makes the ring (or none) the children, the group owning each.
    virtual void SetControls(QVControl* ring) = 0;
    // Owns the ring of controls and lies on top of the owner: a group new to the owner's stack
    // takes an id of it and is placed with its new messages; one the stack kept from an
    // ungroup goes back on the card as it was.
    virtual void AdoptControls(QVControl* ring, QVObject* owner) = 0;
    // The control joins just above the child after, or first for none.
    virtual void InsertControl(QVControl* control, QVControl* after) = 0;
    // The control leaves; the group's owner becomes its owner.
    virtual void RemoveControl(QVControl* control, bool deleting) = 0;
    // The rectangle becomes the bounding box of the children (unless it is kept).
    virtual void ComputeMinRect(bool forced) = 0;
    // A child's rectangle changed; one moved or resized by hand may scroll the group.
    virtual void FollowChild(const QVControl& child) {
        (void)child;
        ComputeMinRect(false);
    }
    // The content's box: the children's grown by the margins, or the one a script locked; a
    // group that keeps none has its rectangle.
    virtual QVRectangle GetContentBounds() const { return GetRect(); }
    // The open (pre) and close messages of the nested groups; false when one failed.
    [[nodiscard]] virtual bool OpenNestedGroups(bool pre) = 0;
    [[nodiscard]] virtual bool CloseNestedGroups() = 0;
    // A child of the kind by chunk type (ordinals 11 to 25, 27 id, 28 number or name) and text,
    // or none.
    virtual QVControl* FindChild(uint32_t kind, uint32_t type, QVStringRef text) = 0;

    // ---- What card input asks ----
    // The group's own focused child and mouse control, or none.
    virtual QVControl* GetFocusedChild() = 0;
    virtual QVControl* GetMouseChild() = 0;
    // Whether a selected child has a selection handle under the point.
    [[nodiscard]] virtual bool HitChildHandles(int16_t x, int16_t y) = 0;
    // The mouse left the group.
    virtual void MouseLeft() = 0;
};

// The object as a group, or none when it is none or of another kind.
inline QVGroupBase* QVAsGroup(QVObject* object) {
    return object != nullptr && object->GetType() == kQVObjectKindGroup
               ? static_cast<QVGroupBase*>(object)
               : nullptr;
}

// For callers that tested the kind already.
inline QVGroupBase* QVToGroup(QVObject* object) {
    QV_ASSERT(object != nullptr && object->GetType() == kQVObjectKindGroup);
    return static_cast<QVGroupBase*>(object);
}
