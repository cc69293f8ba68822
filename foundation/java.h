// The Java bridge: Java object values and the exports the builder language binds Java foreign
// handlers through. No Java virtual machine is reached on this platform: the bridge starts,
// Java object values can be made and compared and binding signatures checked, but the calls
// into Java fail.
#pragma once

#include <cstdint>

#include "foundation/value.h"

// The codes of Java signature types (the first character of a type in a signature).
enum QVJavaType : uint32_t {
    kQVJavaTypeNone = 0,
    kQVJavaTypeVoid = 1,     // "V"
    kQVJavaTypeBoolean = 2,  // "Z"
    kQVJavaTypeByte = 3,     // "B"
    kQVJavaTypeChar = 4,     // "C"
    kQVJavaTypeShort = 5,    // "S"
    kQVJavaTypeInt = 6,      // "I"
    kQVJavaTypeLong = 7,     // "J"
    kQVJavaTypeFloat = 8,    // "F"
    kQVJavaTypeDouble = 9,   // "D"
    kQVJavaTypeArray = 10,   // "["
    kQVJavaTypeObject = 11,  // "L...;"
};

// How a binding reaches Java.
enum QVJavaCallType : uint32_t {
    kQVJavaCallTypeInstance = 0,
    kQVJavaCallTypeStatic = 1,
    kQVJavaCallTypeNonVirtual = 2,
    kQVJavaCallTypeConstructor = 3,
    kQVJavaCallTypeInterface = 4,
    kQVJavaCallTypeGetter = 5,
    kQVJavaCallTypeSetter = 6,
    kQVJavaCallTypeStaticGetter = 7,
    kQVJavaCallTypeStaticSetter = 8,
};

extern "C" {

// "com.tessaly.java.JavaObject", made by QVJavaCreateJavaObjectTypeInfo; null before.
extern QVTypeInfoRef kQVJavaObjectTypeInfo;

// The bridge's error types (domain "java"), alive from start-up to shut-down.
extern QVTypeInfoRef kQVJavaNativeMethodIdErrorTypeInfo;
extern QVTypeInfoRef kQVJavaNativeMethodCallErrorTypeInfo;
extern QVTypeInfoRef kQVJavaBindingStringSignatureErrorTypeInfo;
extern QVTypeInfoRef kQVJavaCouldNotInitialiseJREErrorTypeInfo;
extern QVTypeInfoRef kQVJavaJRENotSupportedErrorTypeInfo;
extern QVTypeInfoRef kQVJavaInterfaceCallbackSignatureErrorTypeInfo;

[[nodiscard]] bool QVJavaVMInitialize(void);
void QVJavaVMFinalize(void);

[[nodiscard]] bool QVJavaCreateJavaObjectTypeInfo(void);
QVTypeInfoRef QVJavaGetObjectTypeInfo(void);
// A Java object value holding the reference unchanged (null stays null).
[[nodiscard]] bool QVJavaObjectCreate(void* object, QVValueRef& r_value);
void* QVJavaObjectGetObject(QVValueRef value);

// Whether a binding's parameter and return signatures agree with the handler signature for the
// call type; otherwise the binding-signature error is thrown.
[[nodiscard]] bool QVJavaCheckSignature(QVTypeInfoRef signature, QVStringRef parameters,
                                        QVStringRef return_type, uint32_t call_type);

// These reach no Java here: after the bridge has started they fail without an error, before
// it they throw the JRE-not-supported error.
void* QVJavaGetMethodId(void* java_class, QVStringRef name, QVStringRef parameters,
                        QVStringRef return_type);
[[nodiscard]] bool QVJavaCallJNIMethod(QVStringRef class_name, void* method_id, uint32_t call_type,
                                       void* r_return, void** arguments, uint32_t argument_count);
[[nodiscard]] bool QVJavaGetJObjectClassName(QVValueRef object, QVStringRef& r_name);
[[nodiscard]] bool QVJavaConvertJStringToStringRef(QVValueRef java_string, QVStringRef& r_string);
[[nodiscard]] bool QVJavaConvertStringRefToJString(QVStringRef string, QVValueRef& r_java_string);
[[nodiscard]] bool QVJavaConvertJByteArrayToDataRef(QVValueRef java_bytes, QVDataRef& r_data);
[[nodiscard]] bool QVJavaConvertDataRefToJByteArray(QVDataRef data, QVValueRef& r_java_bytes);

}  // extern "C"
