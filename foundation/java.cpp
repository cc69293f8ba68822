// The Java bridge on a platform without a Java virtual machine, and Java object values.
#include "foundation/java.h"

#include <cstring>

#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/foreign.h"
#include "foundation/init_steps.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/typeinfo.h"
#include "foundation/value_private.h"

extern "C" {
// Keeps the bridge's type informations in exported variables and answers the Java interface
// without a virtual machine. QVJavaBridgeInitialize fills the error types from one table, while
// the object type stays null until QVJavaCreateJavaObjectTypeInfo makes it; object values and
// object parameters in signatures depend on it. A signature check walks the binding string and the
// handler's parameters side by side, turning both into QVJavaType codes. The shared flag s_started
// decides how the calls into Java fail.
QVTypeInfoRef kQVJavaObjectTypeInfo = nullptr;
QVTypeInfoRef kQVJavaNativeMethodIdErrorTypeInfo = nullptr;
QVTypeInfoRef kQVJavaNativeMethodCallErrorTypeInfo = nullptr;
QVTypeInfoRef kQVJavaBindingStringSignatureErrorTypeInfo = nullptr;
QVTypeInfoRef kQVJavaCouldNotInitialiseJREErrorTypeInfo = nullptr;
QVTypeInfoRef kQVJavaJRENotSupportedErrorTypeInfo = nullptr;
QVTypeInfoRef kQVJavaInterfaceCallbackSignatureErrorTypeInfo = nullptr;
}

namespace {

bool s_started = false;

struct ErrorTypeEntry {
    // The variable's address is a constant although the type is made at run time, so one constexpr
    // table serves both the loop that makes the types and the loop that releases them.
    QVTypeInfoRef* variable;
    const char* name;
    const char* message;
};

constexpr ErrorTypeEntry kErrorTypes[] = {
    {&kQVJavaNativeMethodIdErrorTypeInfo, "tessaly.java.NativeMethodIdError",
     "JNI exception thrown when getting native method id"},
    {&kQVJavaNativeMethodCallErrorTypeInfo, "tessaly.java.NativeMethodCallError",
     "JNI exception thrown when calling native method"},
    {&kQVJavaBindingStringSignatureErrorTypeInfo, "tessaly.java.BindingStringSignatureError",
     "Java binding string does not match foreign handler signature or signature not supported"},
    {&kQVJavaCouldNotInitialiseJREErrorTypeInfo, "tessaly.java.CouldNotInitialiseJREError",
     "Could not initialise Java Runtime Environment"},
    {&kQVJavaJRENotSupportedErrorTypeInfo, "tessaly.java.JRENotSupported",
     "Java Runtime Environment no supported with current configuration"},
    {&kQVJavaInterfaceCallbackSignatureErrorTypeInfo,
     "tessaly.java.InterfaceCallbackSignatureError",
     "Handler for interface callback does not match callback signature"},
};

bool Throw(QVTypeInfoRef type) {
    return QVErrorCreateAndThrow(type, nullptr);
}

// ---- Java object values -------------------------------------------------------------------

struct JavaObjectRecord {
    QVValueHeader header;
    QVTypeInfoRef type;
    // QVJavaObjectCreate asks for sizeof(void*) bytes for this field, so another field here needs
    // a larger request there.
    void* object;  // the 64-bit Java reference
};
static_assert(sizeof(void*) == 8);

// Does not check the type: the value must be a Java object value.
void* ObjectOf(QVValueRef value) {
    return QVValueRecord<JavaObjectRecord>(value)->object;
}

// Nothing to give back: the reference is stored as a plain pointer and no hold on it is taken at
// creation.
void JavaObjectDestroy(QVValueRef) {}

// The reference is not changed after creation, so a copy can share the value: with release the
// caller's own reference is passed on, otherwise one is added.
bool JavaObjectCopy(QVValueRef value, bool release, QVValueRef& r_copy) {
    r_copy = release ? value : QVValueRetain(value);
    return true;
}

// Compares the stored pointers, not the Java objects behind them, so two values made from the same
// reference are equal, as are two holding null.
bool JavaObjectEqual(QVValueRef left, QVValueRef right) {
    return left == right || ObjectOf(left) == ObjectOf(right);
}

// Hashes the bytes of the pointer itself, not what it points to, so values that compare equal also
// hash alike.
uint32_t JavaObjectHash(QVValueRef value) {
    void* object = ObjectOf(value);
    return QVHashBytes(&object, sizeof object);
}

bool JavaObjectDescribe(QVValueRef, QVStringRef& r_description) {
    if (!s_started) return false;
    return QVStringFormat(r_description, "<java: %s>", "not supported");
}

const QVValueCustomCallbacks kJavaObjectCallbacks = {
    0,       JavaObjectDestroy, JavaObjectCopy, JavaObjectEqual, JavaObjectHash, JavaObjectDescribe,
    nullptr, nullptr,
};

// ---- Signatures ---------------------------------------------------------------------------

QVJavaType CodeOfCharacter(char16_t character) {
    switch (character) {
        case u'V':
            return kQVJavaTypeVoid;
        case u'Z':
            return kQVJavaTypeBoolean;
        case u'B':
            return kQVJavaTypeByte;
        case u'C':
            return kQVJavaTypeChar;
        case u'S':
            return kQVJavaTypeShort;
        case u'I':
            return kQVJavaTypeInt;
        case u'J':
            return kQVJavaTypeLong;
        case u'F':
            return kQVJavaTypeFloat;
        case u'D':
            return kQVJavaTypeDouble;
        case u'[':
            return kQVJavaTypeArray;
        case u'L':
            return kQVJavaTypeObject;
        // Anything else, such as ';' or a lower-case letter, starts no type; NextType rejects the
        // signature on this code.
        default:
            return kQVJavaTypeNone;
    }
}

// Looks for an exact match among the basic types first, then for conformance to the Java object
// type.
QVJavaType CodeOfType(QVTypeInfoRef type) {
    struct Entry {
        QVTypeInfoRef* type;
        QVJavaType code;
    };
    // No entry gives kQVJavaTypeChar, so a "C" in a binding agrees with no handler type.
    const Entry kCodes[] = {
        {&kQVSInt8TypeInfo, kQVJavaTypeByte},    {&kQVSInt16TypeInfo, kQVJavaTypeShort},
        {&kQVSInt32TypeInfo, kQVJavaTypeInt},    {&kQVSInt64TypeInfo, kQVJavaTypeLong},
        {&kQVBoolTypeInfo, kQVJavaTypeBoolean},  {&kQVFloatTypeInfo, kQVJavaTypeFloat},
        {&kQVDoubleTypeInfo, kQVJavaTypeDouble}, {&kQVNullTypeInfo, kQVJavaTypeVoid},
    };
    for (const Entry& entry : kCodes)
        if (type == *entry.type) return entry.code;
    // Until the object type has been made, no handler type counts as an object, and signatures
    // with object parameters do not agree.
    if (kQVJavaObjectTypeInfo != nullptr && QVTypeInfoConforms(type, kQVJavaObjectTypeInfo))
        return kQVJavaTypeObject;
    QVErrorReset();  // a type that does not resolve simply has no code
    return kQVJavaTypeNone;
}

// The handler side has no array code, so a signature array is matched by an object handler type:
// "[I" agrees with a Java object parameter. A handler type without a code is refused first, so
// that two unknown codes never count as equal.
bool CodesAgree(QVJavaType signature, QVJavaType handler) {
    return handler != kQVJavaTypeNone && (signature == handler || (signature == kQVJavaTypeArray &&
                                                                   handler == kQVJavaTypeObject));
}

// Reads the next type of a signature from the position: any number of "[", then "L" up to
// and including ";" or one type character. Its code is that of its first character.
bool NextType(QVStringRef signature, uint32_t end, uint32_t& x_position, QVJavaType& r_code) {
    // Works on a copy, so the caller's position moves only when a whole type was read.
    uint32_t position = x_position;
    if (position >= end) return false;
    // Taken before the brackets are skipped, so that "[I" is reported as an array and not as an
    // int.
    QVJavaType first = CodeOfCharacter(QVStringGetCharAtIndex(signature, position));
    while (position < end && QVStringGetCharAtIndex(signature, position) == u'[')
        ++position;
    if (position >= end) return false;
    QVJavaType code = CodeOfCharacter(QVStringGetCharAtIndex(signature, position));
    if (code == kQVJavaTypeNone) return false;
    if (code == kQVJavaTypeObject) {
        // In "[Ljava/lang/String;I" the bracket is skipped to index 1, the scan stops at the ';'
        // at index 18, and the next call starts at 19, on the "I". A class name without its ';'
        // runs to the end and fails.
        while (position < end && QVStringGetCharAtIndex(signature, position) != u';')
            ++position;
        if (position >= end) return false;
    }
    x_position = position + 1;
    r_code = first;
    return true;
}

bool SignatureAgrees(QVTypeInfoRef signature, QVStringRef parameters, QVStringRef return_type,
                     uint32_t call_type) {
    if (QVHandlerTypeInfoIsVariadic(signature)) return false;
    // Interface bindings are accepted without reading either string.
    if (call_type == kQVJavaCallTypeInterface) return true;
    // Without its parentheses.
    uint32_t length = QVStringGetLength(parameters);
    // For "(IJ)" the length is 4, so position 1 and end 3 enclose "IJ". With a length of 0 or 1
    // both equal the length, which leaves no types to read.
    uint32_t position = length > 1 ? 1 : length;
    uint32_t end = length > 1 ? length - 1 : length;
    uint32_t count = QVHandlerTypeInfoGetParameterCount(signature);
    // For these call types the handler's first parameter is the object the call is made on. It has
    // no place in the Java signature, so the loop starts at 1: with "(I)", the "I" is compared
    // with the handler's second parameter.
    bool instance = call_type == kQVJavaCallTypeInstance ||
                    call_type == kQVJavaCallTypeNonVirtual || call_type == kQVJavaCallTypeGetter ||
                    call_type == kQVJavaCallTypeSetter;
    for (uint32_t i = instance && count > 0 ? 1 : 0; i < count; ++i) {
        QVJavaType code;
        // NextType also fails when the string holds fewer types than the handler has parameters
        // left.
        if (!NextType(parameters, end, position, code) ||
            !CodesAgree(code, CodeOfType(QVHandlerTypeInfoGetParameterType(signature, i))))
            return false;
    }
    QVJavaType returned = CodeOfType(QVHandlerTypeInfoGetReturnType(signature));
    // Constructors and setters are judged by the handler's return type alone; the return string is
    // not consulted for them.
    switch (call_type) {
        case kQVJavaCallTypeConstructor:
            return returned == kQVJavaTypeObject;
        case kQVJavaCallTypeSetter:
        case kQVJavaCallTypeStaticSetter:
            return returned == kQVJavaTypeVoid;
        default:
            // The length is tested first because an empty string has no character 0. The first
            // character is enough: "Ljava/lang/String;" counts as an object by its "L".
            return QVStringGetLength(return_type) > 0 &&
                   CodesAgree(CodeOfCharacter(QVStringGetCharAtIndex(return_type, 0)), returned);
    }
}

// The calls that would reach Java: failure without an error once started, the
// JRE-not-supported error before.
bool Unreachable(void) {
    return s_started ? false : Throw(kQVJavaJRENotSupportedErrorTypeInfo);
}

}  // namespace

extern "C" {

// Stops at the first type that cannot be made, leaving the later variables null. The object type
// is not made here.
bool QVJavaBridgeInitialize(void) {
    for (const ErrorTypeEntry& entry : kErrorTypes) {
        // The type holds its name, made plainly rather than kept among the literals.
        QVAutoNameRef name;
        QVNameRef domain = QVNAME("java");
        QVStringRef message = QVSTR(entry.message);
        if (!QVNameCreateWithNativeChars(entry.name, std::strlen(entry.name), name.Out()) ||
            domain == nullptr || message == nullptr ||
            !QVNamedErrorTypeInfoCreate(name, domain, message, *entry.variable))
            return false;
    }
    return true;
}

void QVJavaBridgeFinalize(void) {
    for (const ErrorTypeEntry& entry : kErrorTypes) {
        QVValueRelease(*entry.variable);
        *entry.variable = nullptr;
    }
    QVValueRelease(kQVJavaObjectTypeInfo);
    // Must become null again: QVJavaCreateJavaObjectTypeInfo takes a non-null variable for a live
    // type and would make none after a restart.
    kQVJavaObjectTypeInfo = nullptr;
    s_started = false;
}

bool QVJavaVMInitialize(void) {
    // The platform's start step has nothing to start here, so it always succeeds.
    s_started = true;
    return true;
}

// Leaves s_started set, so calls into Java go on failing without an error until
// QVJavaBridgeFinalize clears it.
void QVJavaVMFinalize(void) {}

// May be called repeatedly: once the type exists, later calls succeed and keep it.
bool QVJavaCreateJavaObjectTypeInfo(void) {
    if (kQVJavaObjectTypeInfo != nullptr) return true;
    QVNameRef name = QVNAME("com.tessaly.java.JavaObject");
    return name != nullptr &&
           QVNamedCustomTypeInfoCreate(name, kQVNullTypeInfo, &kJavaObjectCallbacks,
                                       kQVJavaObjectTypeInfo);
}

QVTypeInfoRef QVJavaGetObjectTypeInfo(void) {
    return kQVJavaObjectTypeInfo;
}

// Needs QVJavaCreateJavaObjectTypeInfo to have succeeded; without the type it returns false and
// throws nothing. r_value is written only on success.
bool QVJavaObjectCreate(void* object, QVValueRef& r_value) {
    if (kQVJavaObjectTypeInfo == nullptr) return false;
    QVValueRef value;
    if (!QVValueCreateCustom(kQVJavaObjectTypeInfo, sizeof(void*), value)) return false;
    QVValueRecord<JavaObjectRecord>(value)->object = object;
    r_value = value;
    return true;
}

void* QVJavaObjectGetObject(QVValueRef value) {
    return ObjectOf(value);
}

bool QVJavaCheckSignature(QVTypeInfoRef signature, QVStringRef parameters, QVStringRef return_type,
                          uint32_t call_type) {
    if (SignatureAgrees(signature, parameters, return_type, call_type)) return true;
    // Each kind of mismatch ends in this one error, including a handler type that does not
    // resolve, since CodeOfType has reset the error by then.
    return Throw(kQVJavaBindingStringSignatureErrorTypeInfo);
}

void* QVJavaGetMethodId(void*, QVStringRef, QVStringRef, QVStringRef) {
    // The result is dropped because null already means failure; whether an error was thrown
    // depends on s_started.
    Unreachable();
    return nullptr;
}

bool QVJavaCallJNIMethod(QVStringRef, void*, uint32_t, void*, void**, uint32_t) {
    return Unreachable();
}

// Like the conversions below, it never writes its out parameter, so the caller must not read it
// after the false result.
bool QVJavaGetJObjectClassName(QVValueRef, QVStringRef&) {
    return Unreachable();
}

bool QVJavaConvertJStringToStringRef(QVValueRef, QVStringRef&) {
    return Unreachable();
}

bool QVJavaConvertStringRefToJString(QVStringRef, QVValueRef&) {
    return Unreachable();
}

bool QVJavaConvertJByteArrayToDataRef(QVValueRef, QVDataRef&) {
    return Unreachable();
}

bool QVJavaConvertDataRefToJByteArray(QVDataRef, QVValueRef&) {
    return Unreachable();
}

}  // extern "C"
