// The selected objects and the undo list. The selection holds the objects selected in the
// pointer tool, in the order they were added; each node holds the object's handle, so a
// deleted object drops out.
#pragma once

#include <cstdint>

#include "engine/script/geometry.h"

class QVObject;
class QVObjectHandle;

// Kinds of undo steps.
enum : uint32_t {
    kQVUndoMove = 0,
    kQVUndoResize = 1,
    kQVUndoDeleted = 2,
    kQVUndoRecreated = 3,
};

// One undo step. Moves keep the offset moved by, resizes the other rectangle, deleted and
// re-created controls their layer on the card.
struct QVUndoRecord {
    uint32_t kind;
    int16_t dx;
    int16_t dy;
    QVRectangle rectangle;
    uint16_t layer;
};

class QVSelectionList {
public:
    QVSelectionList() = default;
    QVSelectionList(const QVSelectionList&) = delete;
    QVSelectionList& operator=(const QVSelectionList&) = delete;
    ~QVSelectionList() { Clear(false); }

    // Selects the object and appends it; a selection whose first object is a card or stack,
    // or lies in another stack, is cleared first without notification. With notify the object
    // receives "selectedObjectChanged".
    void Add(QVObject* object, bool notify);
    // Deselects the object and takes it out; with notify it receives "selectedObjectChanged".
    // False when it was not selected.
    bool Remove(QVObject* object, bool notify);
    void Clear(bool notify);
    // Drops the nodes of objects that are gone.
    void RemoveDead();
    bool IsEmpty() const { return count_ == 0; }
    uint32_t GetCount() const { return count_; }
    // The object of a node, none when it is gone.
    QVObject* Get(uint32_t index) const;

    // STAND-IN(objects): dragging the selected objects comes with the undo list and the
    // pointer tool; until then nothing moves.
    void DragTo(int16_t, int16_t) {}

    // STAND-IN(objects): copying, cutting and deleting the selected objects come with the
    // pasteboard and the undo list; until then each finds nothing to do.
    bool Copy() { return false; }
    bool Cut() { return false; }
    bool Delete() { return false; }

private:
    bool Grow();

    QVObjectHandle** handles_ = nullptr;
    uint32_t count_ = 0;
    uint32_t capacity_ = 0;
};

extern QVSelectionList gQVSelection;

extern "C" {

// Undoes every recorded step; false for an empty list.
bool QVUndoListUndoAll(void);
// Forgets every recorded step.
void QVUndoListClear(void);

}  // extern "C"
