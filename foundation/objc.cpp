// The Objective-C bridge without an Objective-C runtime: the object type, the three id types
// and their exports, all holding null ids.
#include "foundation/objc.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "foundation/foreign.h"
#include "foundation/init_steps.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/typeinfo.h"
#include "foundation/value_private.h"

extern "C" {
// These four stay null until QVObjcInitialize fills them. Each then holds one reference, which
// QVObjcFinalize drops before setting the variable back to null.
QVTypeInfoRef kQVObjcObjectTypeInfo = nullptr;
QVTypeInfoRef kQVObjcIdTypeInfo = nullptr;
QVTypeInfoRef kQVObjcRetainedIdTypeInfo = nullptr;
QVTypeInfoRef kQVObjcAutoreleasedIdTypeInfo = nullptr;
}

namespace {

// CreateObject asks for sizeof(void*) bytes of payload, which is the id member here. Another
// member would need a larger request there as well.
struct ObjectRecord {
    QVValueHeader header;
    QVTypeInfoRef type;
    void* id;
};

// Reads the payload without looking at the value's kind, so the value must be an object value.
// ExportId tests with IsObject before it calls this.
void* IdOf(QVValueRef value) {
    return QVValueRecord<ObjectRecord>(value)->id;
}

// The format must hold exactly one %p. The longest one here has 23 fixed characters, which leaves
// 40 for the pointer text and its terminator; snprintf would cut longer text rather than overrun
// the buffer.
bool Describe(const char* format, const void* pointer, QVStringRef& r_description) {
    char text[64];
    std::snprintf(text, sizeof text, format, pointer);
    return QVStringCreateWithNativeChars(text, std::strlen(text), r_description);
}

// ---- The object type ----------------------------------------------------------------------

void ObjectDestroy(QVValueRef) {}

// An object value has no state that changes, so a copy is the same value. With release set the
// caller's own reference becomes the result; otherwise a new one is added.
bool ObjectCopy(QVValueRef value, bool release, QVValueRef& r_copy) {
    r_copy = release ? value : QVValueRetain(value);
    return true;
}

// Two distinct objects are equal when their ids are. Since CreateObject leaves the id null, any
// two objects made here are equal, and ObjectHash gives them the same hash.
bool ObjectEqual(QVValueRef left, QVValueRef right) {
    return left == right || IdOf(left) == IdOf(right);
}

uint32_t ObjectHash(QVValueRef value) {
    return QVHashPointer(IdOf(value));
}

bool ObjectDescribe(QVValueRef value, QVStringRef& r_description) {
    return Describe("<objc object %p>", IdOf(value), r_description);
}

const QVValueCustomCallbacks kObjectCallbacks = {
    0, ObjectDestroy, ObjectCopy, ObjectEqual, ObjectHash, ObjectDescribe, nullptr, nullptr,
};

// Needs kQVObjcObjectTypeInfo, so it works only after that type has been made.
bool CreateObject(QVValueRef& r_value) {
    // The payload starts zero-filled: the id is null.
    return QVValueCreateCustom(kQVObjcObjectTypeInfo, sizeof(void*), r_value);
}

// The type code is tested first, so the type info is asked for only when the value is a custom
// one.
bool IsObject(QVValueRef value) {
    return QVValueGetTypeCode(value) == kQVValueTypeCodeCustom &&
           QVValueGetTypeInfo(value) == kQVObjcObjectTypeInfo;
}

// ---- The id types -------------------------------------------------------------------------

void FinalizeNothing(void*) {}

// Fills two slots of the descriptor in MakeIdType. An id is copied as a bare pointer with no
// reference counting, which is also why FinalizeNothing has nothing to give back.
bool CopyId(const QVForeignTypeDescriptor*, void* source, void* target) {
    std::memcpy(target, source, sizeof(void*));
    return true;
}

// The exports and imports here deal in null ids alone, so two contents always match and neither
// needs to be read.
bool EqualIds(const QVForeignTypeDescriptor*, void*, void*, bool& r_equal) {
    r_equal = true;
    return true;
}

bool HashId(const QVForeignTypeDescriptor*, void* contents, uint32_t& r_hash) {
    void* id;
    std::memcpy(&id, contents, sizeof id);
    r_hash = QVHashPointer(id);
    return true;
}

// The contents and the release flag are ignored: a null id owns nothing, so there is nothing to
// take over.
bool ImportId(const QVForeignTypeDescriptor*, void*, bool, QVValueRef& r_value) {
    return CreateObject(r_value);
}

// The id arrives already read out of the value, so releasing the value last is harmless even when
// that was its final reference.
bool Store(void* contents, void* id, QVValueRef value, bool release) {
    std::memcpy(contents, &id, sizeof id);
    if (release) QVValueRelease(value);
    return true;
}

// A value of another kind exports as null instead of failing.
bool ExportId(const QVForeignTypeDescriptor*, QVValueRef value, bool release, void* contents) {
    return Store(contents, IsObject(value) ? IdOf(value) : nullptr, value, release);
}

bool ExportNull(const QVForeignTypeDescriptor*, QVValueRef value, bool release, void* contents) {
    return Store(contents, nullptr, value, release);
}

// The describe callback receives no format, so each id type gets its own function with the format
// as a template argument.
template <const char* Format>
bool DescribeId(const QVForeignTypeDescriptor*, void* contents, QVStringRef& r_string) {
    void* id;
    std::memcpy(&id, contents, sizeof id);
    return Describe(Format, id, r_string);
}

// Named arrays with static storage, because a string literal cannot be a template argument.
constexpr char kIdFormat[] = "<objc id %p>";
constexpr char kRetainedFormat[] = "<objc retained id %p>";
constexpr char kAutoreleasedFormat[] = "<objc autoreleased id %p>";

// Builds one id type; the three differ only in name, export and description. kLayout is static so
// that the pointer to it in the descriptor outlives this call.
bool MakeIdType(const char* name, decltype(QVForeignTypeDescriptor::doexport) doexport,
                decltype(QVForeignTypeDescriptor::describe) describe, QVTypeInfoRef& r_type) {
    static constexpr QVForeignPrimitiveType kLayout[] = {kQVForeignPrimitiveTypePointer};
    QVForeignTypeDescriptor descriptor = {
        sizeof(void*),
        kQVNullTypeInfo,
        kQVObjcObjectTypeInfo,
        kLayout,
        1,
        nullptr,
        FinalizeNothing,
        nullptr,
        CopyId,
        CopyId,
        EqualIds,
        HashId,
        ImportId,
        doexport,
        describe,
        kQVNullTypeInfo,
        nullptr,
    };
    QVNameRef type_name = QVNAME(name);
    return type_name != nullptr && QVNamedForeignTypeInfoCreate(type_name, &descriptor, r_type);
}

}  // namespace

extern "C" {

// The object type comes first because MakeIdType copies its reference into each descriptor. The
// chain stops at the first failure and leaves the types already made in their variables.
bool QVObjcInitialize(void) {
    QVNameRef name = QVNAME("com.tessaly.objc.ObjcObject");
    return name != nullptr &&
           QVNamedCustomTypeInfoCreate(name, kQVNullTypeInfo, &kObjectCallbacks,
                                       kQVObjcObjectTypeInfo) &&
           MakeIdType("com.tessaly.objc.Id", ExportId, DescribeId<kIdFormat>, kQVObjcIdTypeInfo) &&
           MakeIdType("com.tessaly.objc.RetainedId", ExportNull, DescribeId<kRetainedFormat>,
                      kQVObjcRetainedIdTypeInfo) &&
           MakeIdType("com.tessaly.objc.AutoreleasedId", ExportNull,
                      DescribeId<kAutoreleasedFormat>, kQVObjcAutoreleasedIdTypeInfo);
}

// The object type goes last, after the id types whose descriptors name it.
void QVObjcFinalize(void) {
    for (QVTypeInfoRef* type : {&kQVObjcIdTypeInfo, &kQVObjcRetainedIdTypeInfo,
                                &kQVObjcAutoreleasedIdTypeInfo, &kQVObjcObjectTypeInfo}) {
        QVValueRelease(*type);
        *type = nullptr;
    }
}

QVTypeInfoRef QVObjcObjectTypeInfo(void) {
    return kQVObjcObjectTypeInfo;
}
QVTypeInfoRef QVObjcIdTypeInfo(void) {
    return kQVObjcIdTypeInfo;
}
QVTypeInfoRef QVObjcRetainedIdTypeInfo(void) {
    return kQVObjcRetainedIdTypeInfo;
}
QVTypeInfoRef QVObjcAutoreleasedIdTypeInfo(void) {
    return kQVObjcAutoreleasedIdTypeInfo;
}

bool QVObjcObjectCreateWithId(void*, QVValueRef& r_value) {
    return CreateObject(r_value);
}
bool QVObjcObjectCreateWithRetainedId(void*, QVValueRef& r_value) {
    return CreateObject(r_value);
}
bool QVObjcObjectCreateWithAutoreleasedId(void*, QVValueRef& r_value) {
    return CreateObject(r_value);
}

void* QVObjcObjectGetId(QVValueRef value) {
    return IdOf(value);
}
void* QVObjcObjectGetRetainedId(QVValueRef) {
    return nullptr;
}
void* QVObjcObjectGetAutoreleasedId(QVValueRef) {
    return nullptr;
}

bool QVObjcCreateDelegate(QVStringRef, QVArrayRef, QVValueRef&) {
    return false;
}
bool QVObjcCreateDelegateWithContext(QVStringRef, QVArrayRef, QVValueRef, QVValueRef&) {
    return false;
}
bool QVObjcCreateInformalDelegate(QVProperListRef, QVArrayRef, QVValueRef&) {
    return false;
}
bool QVObjcCreateInformalDelegateWithContext(QVProperListRef, QVArrayRef, QVValueRef, QVValueRef&) {
    return false;
}

// Has no flag to report failure with, so a failed creation becomes a null result.
QVValueRef QVObjcObjectCreateActionProxy(QVHandlerRef, QVValueRef) {
    QVValueRef proxy;
    return CreateObject(proxy) ? proxy : nullptr;
}

void* QVObjcObjectGetActionProxySelector(QVValueRef) {
    return nullptr;
}

bool QVObjcModuleInitialize(void) {
    return true;
}

void QVObjcModuleFinalize(void) {}

}  // extern "C"
