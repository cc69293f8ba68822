// A group: a control that holds a ring of child controls. A background group (its
// backgroundBehavior on) gets the background messages of the cards that show it.
#pragma once

#include <cstdint>

#include "engine/objects/control.h"

// The group keeps its rectangle while its children change.
constexpr uint32_t kQVGroupFlagKeepsRect = 0x1;

class QVGroup : public QVControl {
public:
    // A plain group (its backgroundBehavior off) without children.
    QVGroup();
    // Copies the children too, with their ids.
    QVGroup(const QVGroup& source);
    // Deletes the children.
    ~QVGroup() override;

    uint32_t GetType() const override;
    const char* GetTypeName() const override;
    bool VisitSelf(QVObjectVisitor& visitor) override;
    bool VisitChildren(uint32_t options, uint32_t part_id, QVObjectVisitor& visitor) override;
    uint32_t Open() override;
    void Close() override;

    bool IsOrContains(QVObject* object) override;
    // Not while it is, or holds, the background its stack edits.
    bool IsDeletable() override;
    QVControl* Clone(QVObject* owner) override;
    QVControl* FindByNumber(uint32_t kind, uint32_t& x_counter) override;
    QVControl* FindByName(uint32_t kind, QVStringRef name) override;
    QVControl* FindById(uint32_t kind, uint32_t id, bool alternate) override;
    bool CountOfType(uint32_t kind, QVObject* stop, uint32_t& x_counter) override;
    void PurgeCardData() override;
    // Tag 5, the common record, the label, margins and locked rectangle when the flags say so,
    // the property sets, each child's record and the end byte 6.
    QVIOStatus Save(QVIOHandle* stream, uint32_t part_id, bool force_extended,
                    uint32_t version) override;
    QVIOStatus SaveExtendedData(QVObjectOutputStream& stream, uint32_t part_id,
                                uint32_t version) override;
    QVIOStatus Load(QVIOHandle* stream, uint32_t version) override;
    QVIOStatus LoadExtendedData(QVObjectInputStream& stream, uint32_t version,
                                uint32_t length) override;

    // The first child, or none.
    QVControl* GetControls() const { return controls_; }
    // Makes the ring (or none) the children, the group owning each.
    void SetControls(QVControl* ring);
    // Owns the ring of controls and is owned by the owner.
    void AdoptControls(QVControl* ring, QVObject* owner);
    // The control joins on top; it opens as often as the group is open.
    void AppendControl(QVControl* control);
    // The control joins just above the child after, or first for none.
    void InsertControl(QVControl* control, QVControl* after);
    // The control leaves; the group's owner becomes its owner.
    void RemoveControl(QVControl* control, bool deleting);
    // The rectangle becomes the bounding box of the children (unless it is kept).
    void ComputeMinRect(bool forced);
    // Every control inside, at any depth, whose id is 0 takes a new id from the stack.
    void AssignNewIds();
    // The open (pre) and close messages of the nested groups, outermost first when opening and
    // innermost first when closing; false when one failed.
    bool OpenNestedGroups(bool pre);
    bool CloseNestedGroups();

    // The children of the kind, their own children counted in and the group not: by first to
    // tenth, last, middle or any (chunk ordinals 11 to 25), by number from 1, by id (the
    // alternate id too) or by name (a whole number is a number); none when absent.
    QVControl* FindChildByOrdinal(uint32_t ordinal, uint32_t kind);
    QVControl* FindChildByNumber(uint32_t number, uint32_t kind);
    QVControl* FindChildById(uint32_t id, uint32_t kind);
    QVControl* FindChildByName(QVStringRef name, uint32_t kind);
    uint32_t CountChildren(uint32_t kind);

private:
    QVControl* controls_ = nullptr;
    // Kept so that a group read is written the same: its label, the rectangle a script locked
    // and whether it clips its children to it.
    QVStringRef label_ = nullptr;
    QVRectangle bounding_rect_ = {0, 0, 0, 0};
    bool clips_to_rect_ = false;
};

// The group class in the registry of record classes.
void QVGroupRegisterRecordClass();
