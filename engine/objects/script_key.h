// The script key through which the stream primitives and the record streams of a
// password-protected stack scramble what they write; empty (no key) outside such stacks.
#pragma once

#include <cstdint>

#include "engine/platform/io_handle.h"

class QVObjectInputStream;
class QVObjectOutputStream;

extern "C" {

// Whether a script key is set.
bool QVScriptKeyIsSet(void);
// Whether reads under a set key unscramble (on unless a reader of unkeyed data turned it off).
bool QVScriptUnscrambleIsOn(void);
void QVScriptUnscrambleSetOn(bool on);
// Streams over a section of the handle made with the current key; false when memory runs out.
// The caller deletes them.
bool QVScriptKeyCreateInputStream(QVIOHandle* handle, uint32_t length, bool terminated,
                                  QVObjectInputStream*& r_stream);
bool QVScriptKeyCreateOutputStream(QVIOHandle* handle, QVObjectOutputStream*& r_stream);

}  // extern "C"
