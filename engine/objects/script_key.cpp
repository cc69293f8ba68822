// The script key. Until the scrambler exists no key can be set, so the streams made here are
// the plain ones.
#include "engine/objects/script_key.h"

#include <new>

#include "engine/objects/object_stream.h"

namespace {

bool gUnscramble = true;

}  // namespace

extern "C" {

// STAND-IN(stacks): no key can be set before password-protected stacks exist.
bool QVScriptKeyIsSet(void) {
    return false;
}

bool QVScriptUnscrambleIsOn(void) {
    return gUnscramble;
}

void QVScriptUnscrambleSetOn(bool on) {
    gUnscramble = on;
}

bool QVScriptKeyCreateInputStream(QVIOHandle* handle, uint32_t length, bool terminated,
                                  QVObjectInputStream*& r_stream) {
    r_stream = new (std::nothrow) QVObjectInputStream(handle, length, terminated);
    return r_stream != nullptr;
}

bool QVScriptKeyCreateOutputStream(QVIOHandle* handle, QVObjectOutputStream*& r_stream) {
    r_stream = new (std::nothrow) QVObjectOutputStream(handle);
    return r_stream != nullptr;
}

}  // extern "C"
