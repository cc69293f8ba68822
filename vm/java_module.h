// The routines of the "com.tessaly.java" module, which its handlers reach through the built-in
// shims. No Java runs on this platform: each conversion raises its own error type.
#pragma once

#include "foundation/data.h"
#include "foundation/string.h"
#include "foundation/typeinfo.h"

extern "C" {

// Makes the module's six error types and the Java object type; false at the first failure.
bool QVJavaModuleInitialize(void);
void QVJavaModuleFinalize(void);

QVTypeInfoRef QVJavaObjectTypeInfo(void);

// Each answers false with an error pending when it fails.
bool QVJavaStringFromJString(QVValueRef string, QVStringRef* r_string);
bool QVJavaStringToJString(QVStringRef string, QVValueRef* r_string);
bool QVJavaDataFromJByteArray(QVValueRef bytes, QVDataRef* r_data);
bool QVJavaDataToJByteArray(QVDataRef data, QVValueRef* r_bytes);
bool QVJavaGetClassName(QVValueRef object, QVStringRef* r_name);
bool QVJavaUnwrapJObject(QVValueRef object, void** r_pointer);
bool QVJavaWrapJObject(void* pointer, QVValueRef* r_object);

}  // extern "C"
