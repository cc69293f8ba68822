// Handles of JavaScript objects of a web-embedding host as foundation values, so builder code
// can pass them around; nothing on this platform makes one, but the type and its exports exist.
#pragma once

#include <cstdint>

#include "foundation/typeinfo.h"
#include "foundation/value.h"

// Called with the id when the last reference to the handle value goes.
using QVJSObjectReleaseCallback = void (*)(uintptr_t id);

extern "C" {

// The named custom type "com.tessaly.emscripten.JSObject"; made once, when the builder
// extensions start (a later call keeps it), and dropped when they finish.
extern QVTypeInfoRef kQVJSObjectTypeInfo;
[[nodiscard]] bool QVJSObjectTypeInfoInitialize(void);
void QVJSObjectTypeInfoFinalize(void);

// False when the type is missing or the value cannot be made.
[[nodiscard]] bool QVJSObjectCreate(uintptr_t id, QVJSObjectReleaseCallback release,
                                    QVValueRef& r_value);
uintptr_t QVJSObjectGetID(QVValueRef value);
QVTypeInfoRef QVJSObjectTypeInfo(void);

}  // extern "C"
