// A card's reference to one control or group it shows: the control's id, which survives while
// the card is closed, and the control's handle while the card works with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#include "engine/objects/object_pool.h"
#include "engine/objects/ring_list.h"
#include "engine/platform/io_handle.h"

class QVControl;
class QVObject;
class QVObjectHandle;
class QVObjectVisitor;
class QVStackBase;

// A card read makes one for each control it shows: their storage goes through the engine's
// pool as the objects' does.
class QVObjectPointer : public QVRingListNode, public QVPooledStorage {
public:
    QVObjectPointer() = default;
    QVObjectPointer(const QVObjectPointer&) = delete;
    QVObjectPointer& operator=(const QVObjectPointer&) = delete;
    // Releases both handles and leaves the ring.
    ~QVObjectPointer() override;

    // The card that holds the pointer.
    void SetOwner(QVObject* card);
    // Binds the pointer to the control and takes its id.
    void SetObject(QVControl* control);
    // Unbinds the pointer and names another id.
    void SetId(uint32_t id);
    uint32_t GetId() const { return id_; }
    // Drops the control's handle.
    void Unbind();
    bool IsBound() const { return control_ != nullptr; }
    // The kind of the control the id named when it was last found, 0 before; it survives
    // unbinding, so a walk that wants one kind skips the others without finding them.
    uint32_t GetKnownKind() const { return known_kind_; }
    // The control's handle retained for the caller, resolving first; none when the control is
    // not there.
    QVObjectHandle* GetHandle();
    // The control, resolving first; none when it does not exist (any more).
    QVControl* Get();
    // The same, resolving in the owning card's stack when the caller has it at hand: a walk
    // over a card's pointers finds the stack once.
    QVControl* GetIn(QVStackBase* stack);
    // The record of the pointer: the tag byte 7 and the id; the card's reader reads it back.
    [[nodiscard]] QVIOStatus Save(QVIOHandle* stream) const;
    // Visits the control; true past a control that cannot be resolved.
    bool Visit(uint32_t options, uint32_t part_id, QVObjectVisitor& visitor);

    QVObjectPointer* Next() const { return static_cast<QVObjectPointer*>(next); }
    QVObjectPointer* Prev() const { return static_cast<QVObjectPointer*>(prev); }

private:
    // Finds the control by id in the stack of the owning card while unbound.
    void Resolve();
    void ResolveIn(QVStackBase* stack);
    // Takes a handle of the control, telling the owning card when the pointer was unbound.
    void Bind(QVObject* control);

    uint32_t id_ = 0;
    uint32_t known_kind_ = 0;
    QVObjectHandle* control_ = nullptr;
    QVObjectHandle* owner_ = nullptr;
};
