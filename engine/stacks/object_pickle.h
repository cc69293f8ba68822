// Object pickles: the bytes that carry objects on the clipboard and in drag data. Each object
// is one section: a stack-file header, a big-endian 32-bit length of the rest, and the object
// pickled (a character-set byte, the font table, the object's record, for a card its
// controls' records, an end byte 0); a "ZORQ2700" section holds it in formats 2700, 5500 and
// 7000 one after another, so older readers take the copy they know.
#pragma once

#include <cstdint>

#include "engine/platform/io_handle.h"
#include "foundation/value.h"

class QVObject;
class QVObjectPickle;

extern "C" {

// A new pickle; with old format, objects that fit format 7000 are written in three copies.
// None when memory runs out.
QVObjectPickle* QVObjectPickleCreate(bool old_format);
// Appends a section for the object with the per-card content of the part (a card id, or 0).
// A missing pickle is ignored; a section that failed keeps its length 0, so readers refuse it.
void QVObjectPickleAddObject(QVObjectPickle* pickle, QVObject* object, uint32_t part_id);
// The bytes written, none when memory runs out; frees the pickle.
void QVObjectPickleFinish(QVObjectPickle* pickle, QVDataRef& r_data);
// A pickle of the one object in the newest format; false when it could not be made.
[[nodiscard]] bool QVObjectPickleToData(QVObject* object, uint32_t part_id, QVDataRef& r_data);
[[nodiscard]] QVIOStatus QVObjectPickleWriteObject(QVIOHandle* handle, uint32_t version,
                                                   QVObject* object, uint32_t part_id);

// The objects of the pickle as a ring, in order, or none for empty or damaged bytes (nothing
// read survives then). Per-card content of card 0 moves to the current card of the
// destination's stack; the controls of a pickled card are bound to its object pointers.
QVObject* QVObjectUnpickle(QVDataRef data, QVObject* destination);
[[nodiscard]] QVIOStatus QVObjectPickleReadObject(QVIOHandle* handle, uint32_t version,
                                                  QVObject* destination, QVObject*& r_object);
// Deletes a ring the unpickling gave, with the controls bound to a card's pointers.
void QVObjectPickleDeleteObjects(QVObject*& x_ring);

}  // extern "C"
