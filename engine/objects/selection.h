// The selected objects and the undo list.
#pragma once

class QVObject;

// STAND-IN(objects): nothing is ever selected and nothing recorded for undo until the
// selection and the undo list are built; every operation finds them empty.
class QVSelectionList {
public:
    // Takes the object out of the selection; false when it was not selected.
    bool Remove(QVObject*, bool) { return false; }
    void Clear(bool) {}
    bool IsEmpty() const { return true; }
    // Copy, cut or delete the selected objects; false when there were none.
    bool Copy() { return false; }
    bool Cut() { return false; }
    bool Delete() { return false; }
};

extern QVSelectionList gQVSelection;

extern "C" {

// Undoes every recorded step; false for an empty list.
bool QVUndoListUndoAll(void);
// Forgets every recorded step.
void QVUndoListClear(void);

}  // extern "C"
