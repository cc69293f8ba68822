// "com.tessaly.java": conversions between strings and data and Java objects, through the
// foundation's bridge.
#include "vm/java_module.h"

#include <cstring>
#include <iterator>

#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/java.h"
#include "foundation/name.h"
#include "vm/machine_state.h"

namespace {

enum : uint32_t {
    kConvertFromString,
    kConvertToString,
    kConvertFromData,
    kConvertToData,
    kFetchClassName,
    kCreateObject,
};

struct ErrorRow {
    const char* name;
    const char* message;
};

const ErrorRow kErrors[] = {
    {"com.tessaly.java.ConvertFromStringError", "Could not convert String to Java string"},
    {"com.tessaly.java.ConvertToStringError", "Could not convert Java string to String"},
    {"com.tessaly.java.ConvertFromDataError", "Could not convert Data to Java byte array"},
    {"com.tessaly.java.ConvertToDataError", "Could not convert Java byte array to Data"},
    {"com.tessaly.java.FetchJavaClassNameError", "Could not get Java object class name"},
    {"com.tessaly.java.CreateJObjectError", "Could not create JObject from Pointer"},
};

bool Raise(uint32_t which) {
    return QVErrorCreateAndThrow(QVScriptMachine().java_errors[which], nullptr);
}

bool Start() {
    if (QVJavaVMInitialize()) return true;
    QVErrorReset();
    return QVErrorThrowGeneric(QVSTR("could not initialize java"));
}

// A failed conversion that said nothing raises the routine's own error.
bool Converted(bool converted, uint32_t which) {
    if (converted) return true;
    if (!QVErrorIsPending()) Raise(which);
    return false;
}

}  // namespace

extern "C" {

bool QVJavaModuleInitialize(void) {
    QVScriptMachineState& machine = QVScriptMachine();
    // Made directly, not kept as literals for the process: each text is used once.
    QVNameRef domain = QVNAME("java");
    if (domain == nullptr) return false;
    for (uint32_t i = 0; i < std::size(kErrors); ++i) {
        QVAutoNameRef name;
        QVAutoStringRef message;
        if (!QVNameCreateWithNativeChars(kErrors[i].name, std::strlen(kErrors[i].name),
                                         name.Out()) ||
            !QVStringCreateWithCString(kErrors[i].message, message.Out()) ||
            !QVNamedErrorTypeInfoCreate(name, domain, message, machine.java_errors[i]))
            return false;
    }
    return QVJavaCreateJavaObjectTypeInfo();
}

void QVJavaModuleFinalize(void) {
    for (QVTypeInfoRef& type : QVScriptMachine().java_errors) {
        QVValueRelease(type);
        type = nullptr;
    }
}

QVTypeInfoRef QVJavaObjectTypeInfo(void) {
    // The module's types are made before its start routine runs.
    if (!QVJavaCreateJavaObjectTypeInfo()) return nullptr;
    return QVJavaGetObjectTypeInfo();
}

bool QVJavaStringFromJString(QVValueRef string, QVStringRef* r_string) {
    return Start() &&
           Converted(QVJavaConvertJStringToStringRef(string, *r_string), kConvertToString);
}

bool QVJavaStringToJString(QVStringRef string, QVValueRef* r_string) {
    return Start() &&
           Converted(QVJavaConvertStringRefToJString(string, *r_string), kConvertFromString);
}

bool QVJavaDataFromJByteArray(QVValueRef bytes, QVDataRef* r_data) {
    return Start() && Converted(QVJavaConvertJByteArrayToDataRef(bytes, *r_data), kConvertToData);
}

bool QVJavaDataToJByteArray(QVDataRef data, QVValueRef* r_bytes) {
    return Start() && Converted(QVJavaConvertDataRefToJByteArray(data, *r_bytes), kConvertFromData);
}

bool QVJavaGetClassName(QVValueRef object, QVStringRef* r_name) {
    return Start() && Converted(QVJavaGetJObjectClassName(object, *r_name), kFetchClassName);
}

bool QVJavaUnwrapJObject(QVValueRef object, void** r_pointer) {
    *r_pointer = object == nullptr ? nullptr : QVJavaObjectGetObject(object);
    return true;
}

bool QVJavaWrapJObject(void* pointer, QVValueRef* r_object) {
    if (QVJavaObjectCreate(pointer, *r_object)) return true;
    QVErrorReset();
    return Raise(kCreateObject);
}

}  // extern "C"
