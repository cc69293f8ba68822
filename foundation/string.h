// String values: native (Windows-1252) or UTF-16 storage, immutable unless created mutable.
#pragma once

#include "foundation/value.h"

extern "C" {

extern QVStringRef kQVEmptyString;
extern QVStringRef kQVTrueString;
extern QVStringRef kQVFalseString;
extern QVStringRef kQVMixedString;
extern QVStringRef kQVCommaString;
extern QVStringRef kQVLineEndString;
extern QVStringRef kQVTabString;
extern QVStringRef kQVNulString;

bool QVStringCreateWithNativeChars(const char* chars, size_t count, QVStringRef& r_string);
bool QVStringCreateWithCString(const char* cstring, QVStringRef& r_string);
bool QVStringCreateWithChars(const char16_t* units, size_t count, QVStringRef& r_string);
bool QVStringCreateUnicodeWithChars(const char16_t* units, size_t count, QVStringRef& r_string);

bool QVStringCopy(QVStringRef string, QVStringRef& r_copy);
bool QVStringCopyAndRelease(QVStringRef string, QVStringRef& r_copy);
bool QVStringMutableCopy(QVStringRef string, QVStringRef& r_copy);

bool QVStringIsMutable(QVStringRef string);
bool QVStringIsEmpty(QVStringRef string);
uint32_t QVStringGetLength(QVStringRef string);
bool QVStringIsNative(QVStringRef string);
char16_t QVStringGetCharAtIndex(QVStringRef string, uint32_t index);
const char* QVStringGetNativeCharPtr(QVStringRef string);

}  // extern "C"
