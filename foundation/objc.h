// The Objective-C bridge where there is no Objective-C runtime: its type descriptions and
// exports stay so that modules declaring Objective-C types load and type-check, but every id
// is null, delegates cannot be made and the accessors answer null.
#pragma once

#include "foundation/value.h"

extern "C" {

// Alive from start-up to shut-down.
extern QVTypeInfoRef kQVObjcObjectTypeInfo;
extern QVTypeInfoRef kQVObjcIdTypeInfo;
extern QVTypeInfoRef kQVObjcRetainedIdTypeInfo;
extern QVTypeInfoRef kQVObjcAutoreleasedIdTypeInfo;

QVTypeInfoRef QVObjcObjectTypeInfo(void);
QVTypeInfoRef QVObjcIdTypeInfo(void);
QVTypeInfoRef QVObjcRetainedIdTypeInfo(void);
QVTypeInfoRef QVObjcAutoreleasedIdTypeInfo(void);

// Each makes an object value holding a null id; the id given is not used.
[[nodiscard]] bool QVObjcObjectCreateWithId(void* id, QVValueRef& r_value);
[[nodiscard]] bool QVObjcObjectCreateWithRetainedId(void* id, QVValueRef& r_value);
[[nodiscard]] bool QVObjcObjectCreateWithAutoreleasedId(void* id, QVValueRef& r_value);
void* QVObjcObjectGetId(QVValueRef value);
void* QVObjcObjectGetRetainedId(QVValueRef value);
void* QVObjcObjectGetAutoreleasedId(QVValueRef value);

// Delegates cannot be made here: these fail without an error.
[[nodiscard]] bool QVObjcCreateDelegate(QVStringRef protocol, QVArrayRef handlers,
                                        QVValueRef& r_delegate);
[[nodiscard]] bool QVObjcCreateDelegateWithContext(QVStringRef protocol, QVArrayRef handlers,
                                                   QVValueRef context, QVValueRef& r_delegate);
[[nodiscard]] bool QVObjcCreateInformalDelegate(QVProperListRef protocols, QVArrayRef handlers,
                                                QVValueRef& r_delegate);
[[nodiscard]] bool QVObjcCreateInformalDelegateWithContext(QVProperListRef protocols,
                                                           QVArrayRef handlers, QVValueRef context,
                                                           QVValueRef& r_delegate);

// A new object value holding a null id (one reference), or null when it cannot be made.
QVValueRef QVObjcObjectCreateActionProxy(QVHandlerRef handler, QVValueRef context);
void* QVObjcObjectGetActionProxySelector(QVValueRef proxy);

// The built-in module's entries.
[[nodiscard]] bool QVObjcModuleInitialize(void);
void QVObjcModuleFinalize(void);

}  // extern "C"
