// The selected objects and the undo list. The selection holds the objects selected in the
// pointer tool, in the order they were added; each node holds the object's handle, so a
// deleted object drops out. The undo list holds the steps the next undo reverts, each with a
// plain pointer to its object, which takes its steps out when it is destroyed.
#pragma once

#include <cstdint>

#include "engine/objects/ring_list.h"
#include "engine/script/geometry.h"
#include "foundation/value.h"

class QVControl;
class QVObject;
class QVObjectHandle;
class QVObjectPickle;

// Kinds of undo steps.
enum : uint32_t {
    kQVUndoMove = 0,
    kQVUndoResize = 1,
    kQVUndoDeleted = 2,
    kQVUndoRecreated = 3,
    kQVUndoTextRemoved = 4,
    kQVUndoTextRestored = 5,
    kQVUndoTextInserted = 6,
    kQVUndoTextMoved = 7,
    kQVUndoPaint = 8,
};

// One undo step. Moves keep the offset moved by, resizes the other rectangle, deleted and
// re-created controls their layer on the card; the text steps of fields keep offsets, a length
// and the paragraphs they took out (owned by the record).
struct QVUndoRecord {
    uint32_t kind;
    int16_t dx;
    int16_t dy;
    QVRectangle rectangle;
    uint16_t layer;
    int32_t offset = 0;
    int32_t second_offset = 0;
    uint8_t flag = 0;
    int32_t length = 0;
    QVRingListNode* paragraphs = nullptr;
};

// One step of the undo list; owns its record and, while its control is deleted, the control.
class QVUndoNode : public QVRingListNode {
public:
    QVUndoNode(QVObject* object, QVUndoRecord* record) : object(object), record(record) {}
    QVUndoNode(const QVUndoNode&) = delete;
    QVUndoNode& operator=(const QVUndoNode&) = delete;
    // The object frees what it keeps for the step; a deleted control goes with its step.
    ~QVUndoNode() override;

    QVObject* object;
    QVUndoRecord* record;
};

struct QVUndoList {
    QVUndoNode* nodes = nullptr;
};

class QVSelectionList {
public:
    QVSelectionList() = default;
    QVSelectionList(const QVSelectionList&) = delete;
    QVSelectionList& operator=(const QVSelectionList&) = delete;
    ~QVSelectionList();

    // Selects the object and appends it; a selection whose first object is a card or stack,
    // or lies in another stack, is cleared first without notification. With notify the object
    // receives "selectedObjectChanged".
    void Add(QVObject* object, bool notify);
    // The object alone is selected, and told so.
    void Replace(QVObject* object);
    // Deselects the object and takes it out; with notify it receives "selectedObjectChanged".
    // False when it was not selected.
    bool Remove(QVObject* object, bool notify);
    // Unless locked: deselects everything; with notify the last object taken out is told.
    void Clear(bool notify);
    // Whether a selected object leads.
    bool MoveToFront(QVObject* object);
    // The first object's handle, retained; none for an empty selection.
    QVObjectHandle* GetFirst();
    // The long ids of the selected objects, one per line; false when memory runs out.
    [[nodiscard]] bool GetIdList(QVStringRef& r_list);
    // True for a selection whose every object may be deleted; false for an empty one.
    bool AllDeletable();
    // Drops the nodes of objects that are gone.
    void RemoveDead();
    // In layer order on the current card of the first object's stack, ties kept in order.
    void SortByLayer();
    // Replaces every selected control by a copy beside it; answers the copy of the object.
    QVObject* Duplicate(QVObject* object);
    // Moves the selected controls into a new group, which becomes the selection; no group
    // when nothing is selected or it is no control. False with error 723 for a shared group
    // and 782 for controls of different owners.
    [[nodiscard]] bool Group(uint32_t line, uint32_t column, QVObject*& r_group);
    // Puts a pickle of the selected objects on the clipboard; a cut deletes them afterwards.
    [[nodiscard]] bool Copy() { return CopyOrCut(false); }
    [[nodiscard]] bool Cut() { return CopyOrCut(true); }
    [[nodiscard]] bool CopyOrCut(bool cut);
    // Deletes every selected control (a card or stack is only deselected), each undoable.
    [[nodiscard]] bool Delete();
    // The same with errors suppressed for the call.
    [[nodiscard]] bool CopySilently();
    [[nodiscard]] bool CutSilently();
    [[nodiscard]] bool DeleteSilently();
    // The pointer tool's move of the selection: pressed at the point, moved, released.
    void BeginDrag(int16_t x, int16_t y, bool duplicate);
    void DragTo(int16_t x, int16_t y);
    bool EndDrag();
    // Redraws the selected controls, and a selected card's or stack's whole stack.
    void RedrawAll();

    bool IsEmpty() const { return count_ == 0; }
    uint32_t GetCount() const { return count_; }
    // The object of a node, none when it is gone.
    QVObject* Get(uint32_t index) const;
    // While locked, Clear does nothing (pasted objects stay selected together).
    void SetLocked(bool locked) { locked_ = locked; }
    bool IsLocked() const { return locked_; }

private:
    bool Grow();
    // Takes the node out without telling the object; answers its handle, still retained.
    QVObjectHandle* TakeAt(uint32_t index);
    // Deselects every object without telling any, even while locked.
    void DropAll();

    QVObjectHandle** handles_ = nullptr;
    uint32_t count_ = 0;
    uint32_t capacity_ = 0;
    uint32_t cursor_ = 0;
    int16_t start_x_ = 0;
    int16_t start_y_ = 0;
    int16_t current_x_ = 0;
    int16_t current_y_ = 0;
    bool locked_ = false;
    bool duplicate_on_drag_ = false;
};

extern QVSelectionList gQVSelection;

extern "C" {

// Made at engine open, emptied and freed at engine close.
extern QVUndoList* gQVUndoList;

[[nodiscard]] bool QVUndoListCreate(QVUndoList*& r_list);
void QVUndoListDestroy(QVUndoList*& x_list);
// Appends a step (taking the record; a record that cannot be held is freed as its node would
// be) and sends "undoChanged" to the current card of the default stack.
[[nodiscard]] bool QVUndoListPush(QVUndoList* list, QVObject* object, QVUndoRecord* record);
// Undoes every step from the first; the list is reversed, so the next call redoes them. False
// for an empty list.
[[nodiscard]] bool QVUndoListUndoAll(QVUndoList* list);
// Forgets the first step of the object.
void QVUndoListRemoveObject(QVUndoList* list, QVObject* object);
// The first step's object and record, or none.
QVObject* QVUndoListGetFirstObject(QVUndoList* list);
QVUndoRecord* QVUndoListGetFirstRecord(QVUndoList* list);
// The last step's object and record (the step an edit may continue), or none.
QVObject* QVUndoListLastObject(QVUndoList* list);
QVUndoRecord* QVUndoListLastRecord(QVUndoList* list);
// Forgets every step of the engine's list.
void QVUndoListClear(void);
// Rounds the coordinate to the nearest multiple of the grid size while the grid is on.
void QVSnapToGrid(int16_t& x_coordinate);

// A copy of the control for the owner, with new ids for it and every control inside, its
// per-card data collapsed when asked, placed in the mode (0 where it is, 3 centred when unset,
// 11 moved by the clone offset) and sent its new-object messages; none when it could not be
// made or a handler deleted it.
QVControl* QVControlPlaceCopy(QVControl* source, QVObject* owner, uint32_t mode, bool invisible,
                              bool collapse);

// The pickled objects replace what the clipboard holds, with the image data of an image that
// is the only object; false when the clipboard could not take them.
[[nodiscard]] bool QVClipboardPutObjects(QVDataRef pickles, QVObject* single);

// The groups "ungroup" took apart (a ring the list owns), each kept with its id and properties
// until grouping controls of its stack takes it back.
extern QVObject* gQVUngroupedGroups;
void QVUngroupedGroupsAppend(QVControl* group);
// The first ungrouped group of the stack, off the list; none when the stack has none, so that
// no group comes back into another stack with an id that stack may use.
QVControl* QVUngroupedGroupsTake(QVObject* stack);
void QVUngroupedGroupsFree(void);
// The group for controls of the stack: one it ungrouped, else a copy of the template group
// (owned by nothing yet); none when neither can be had.
QVControl* QVGroupForControls(QVObject* stack);
// The group adopts the ring of controls (off their owner, in order) and lies on top of the
// owner (QVGroupBase::AdoptControls). False when the group was deleted by a handler meanwhile.
[[nodiscard]] bool QVGroupAdoptRing(QVControl* group, QVObject* owner, QVControl* ring);

}  // extern "C"
