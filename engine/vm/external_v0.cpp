// Externals of the old form, libraries exporting "getXtable".
#include "engine/vm/external_forms.h"

// STAND-IN(loose-ends): the old interface form is not built yet, so such a library is not
// loaded (as one without a known entry point).
QVExternal* QVExternalV0Create(QVSLibraryRef) {
    return nullptr;
}
