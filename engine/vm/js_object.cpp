/*
 * Wraps a host's numeric object id in a foundation custom value that can be retained, compared,
 * hashed and described. The type has to be initialised before a value can be created. Each value
 * then carries its id and an optional release callback in a payload, which the callback table's
 * functions read back.
 */
#include "engine/vm/js_object.h"

#include "foundation/name.h"
#include "foundation/string.h"

namespace {

struct Payload {
    uintptr_t id;
    QVJSObjectReleaseCallback release;
};

Payload& PayloadOf(QVValueRef value) {
    return *static_cast<Payload*>(QVValueGetCustomPayload(value));
}

void QVJSObjectFinalize(QVValueRef value) {
    const Payload& payload = PayloadOf(value);
    // The callback is optional; without one the id is simply forgotten.
    if (payload.release != nullptr) payload.release(payload.id);
}

bool QVJSObjectCopy(QVValueRef value, bool release, QVValueRef& r_copy) {
    // A copy is the same value with one reference more, or the caller's own reference passed on,
    // so the release callback still runs once per created value.
    r_copy = release ? value : QVValueRetain(value);
    return true;
}

// Only ids count, not release callbacks; the hash uses the id too, so equal values hash alike.
bool QVJSObjectEqual(QVValueRef left, QVValueRef right) {
    return PayloadOf(left).id == PayloadOf(right).id;
}

uint32_t QVJSObjectHash(QVValueRef value) {
    return QVHashUSize(PayloadOf(value).id);
}

bool QVJSObjectDescribe(QVValueRef value, QVStringRef& r_description) {
    return QVStringFormat(r_description, "<javascript object %d>", int(PayloadOf(value).id));
}

const QVValueCustomCallbacks kCallbacks = {
    0,
    QVJSObjectFinalize,
    QVJSObjectCopy,
    QVJSObjectEqual,
    QVJSObjectHash,
    QVJSObjectDescribe,
    nullptr,
    nullptr,
};

}  // namespace

extern "C" {

QVTypeInfoRef kQVJSObjectTypeInfo = nullptr;

bool QVJSObjectTypeInfoInitialize(void) {
    if (kQVJSObjectTypeInfo != nullptr) return true;
    QVNameRef name = QVNAME("com.tessaly.emscripten.JSObject");
    return name != nullptr &&
           QVNamedCustomTypeInfoCreate(name, kQVNullTypeInfo, &kCallbacks, kQVJSObjectTypeInfo);
}

void QVJSObjectTypeInfoFinalize(void) {
    QVValueRelease(kQVJSObjectTypeInfo);
    // Cleared so that creation fails from now on and a later initialisation makes the type anew.
    kQVJSObjectTypeInfo = nullptr;
}

bool QVJSObjectCreate(uintptr_t id, QVJSObjectReleaseCallback release, QVValueRef& r_value) {
    if (kQVJSObjectTypeInfo == nullptr) return false;
    QVValueRef value;
    if (!QVValueCreateCustom(kQVJSObjectTypeInfo, sizeof(Payload), value)) return false;
    PayloadOf(value) = Payload{id, release};
    r_value = value;
    return true;
}

uintptr_t QVJSObjectGetID(QVValueRef value) {
    return PayloadOf(value).id;
}

QVTypeInfoRef QVJSObjectTypeInfo(void) {
    return kQVJSObjectTypeInfo;
}

}  // extern "C"
