// The two interface forms of external libraries, made by QVExternal::Load from a library whose
// entry points chose the form.
#pragma once

#include "engine/vm/externals.h"

// A library exporting "QVExternalDescribe"; none when memory runs out.
QVExternal* QVExternalV1Create(QVSLibraryRef library);
// A library exporting "getXtable"; none when memory runs out.
QVExternal* QVExternalV0Create(QVSLibraryRef library);

// The library of the name as externals are found: an absolute name as it is, a relative one in
// the folder (when given) and then in the program's folder; none when it does not load.
QVSLibraryRef QVExternalLoadLibrary(QVStringRef name, QVStringRef folder);
