// The routines of the "com.tessaly.foreign" module: its start and stop, and the C string types
// it makes, whose values own a NUL-terminated buffer from the C library's allocator.
#pragma once

#include "foundation/typeinfo.h"

extern "C" {

// Makes the three C string types and the error of a string holding U+0000; false at the first
// failure.
bool QVForeignModuleInitialize(void);
void QVForeignModuleFinalize(void);

// The types made at start-up, not retained.
QVTypeInfoRef QVNativeCStringTypeInfo(void);
QVTypeInfoRef QVWStringTypeInfo(void);
QVTypeInfoRef QVUTF8StringTypeInfo(void);

}  // extern "C"
