// The selection and the undo list, both empty for now.
#include "engine/objects/selection.h"

QVSelectionList gQVSelection;

extern "C" {

bool QVUndoListUndoAll(void) {
    return false;
}

void QVUndoListClear(void) {}

}  // extern "C"
