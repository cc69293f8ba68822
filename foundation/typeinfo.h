// Type descriptions: the built-in types of the value kinds and custom types.
#pragma once

#include "foundation/value.h"

extern "C" {

extern QVTypeInfoRef kQVNullTypeInfo;
extern QVTypeInfoRef kQVBooleanTypeInfo;
extern QVTypeInfoRef kQVNumberTypeInfo;
extern QVTypeInfoRef kQVStringTypeInfo;
extern QVTypeInfoRef kQVNameTypeInfo;
extern QVTypeInfoRef kQVDataTypeInfo;
extern QVTypeInfoRef kQVArrayTypeInfo;
extern QVTypeInfoRef kQVListTypeInfo;
extern QVTypeInfoRef kQVSetTypeInfo;
extern QVTypeInfoRef kQVProperListTypeInfo;
extern QVTypeInfoRef kQVAnyTypeInfo;

bool QVBuiltinTypeInfoCreate(uint8_t kind, QVTypeInfoRef& r_type);
bool QVCustomTypeInfoCreate(QVTypeInfoRef base, const QVValueCustomCallbacks* callbacks,
                            QVTypeInfoRef& r_type);
const QVValueCustomCallbacks* QVCustomTypeInfoGetCallbacks(QVTypeInfoRef type);
QVTypeInfoRef QVCustomTypeInfoGetBaseTypeInfo(QVTypeInfoRef type);
bool QVTypeInfoIsCustom(QVTypeInfoRef type);
QVTypeInfoRef QVTypeInfoSkipNamed(QVTypeInfoRef type);

}  // extern "C"
