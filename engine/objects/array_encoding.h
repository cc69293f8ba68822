// The two array encodings of object records: the legacy form on a byte stream (the elements
// that are not arrays, as text), used by custom property sets of old files, and the typed form
// on a record stream, which holds nested arrays.
#pragma once

#include <cstdint>

#include "engine/objects/object_stream.h"
#include "engine/platform/io_handle.h"
#include "foundation/array.h"

extern "C" {

// A header (the count of elements that are not arrays; bit 30 when any value needs a 4-byte
// length; bit 31 when a script key is set), then each such element's key and text.
[[nodiscard]] QVIOStatus QVArraySaveLegacy(QVArrayRef array, QVIOHandle* stream);
// Adds the elements read to the mutable array, case-sensitive; keys and texts are mapped from
// the Mac set when from_mac.
[[nodiscard]] QVIOStatus QVArrayLoadLegacy(QVIOHandle* stream, QVArrayRef x_array, bool from_mac);

// The count, the elements (tag, size, key and payload) and a zero byte. With nested_only the
// elements that are not arrays are left out (the count still counts them).
[[nodiscard]] QVIOStatus QVArraySave(QVObjectOutputStream& stream, QVArrayRef array,
                                     bool nested_only);
// Adds the elements read to the mutable array, case-sensitive.
[[nodiscard]] QVIOStatus QVArrayLoad(QVObjectInputStream& stream, QVArrayRef x_array);
// The bytes one element of the typed form takes.
uint32_t QVArrayMeasureElement(QVNameRef key, QVValueRef value);
// The bytes of the typed form of the array (nested_only: of its nested arrays; 0 without any).
uint32_t QVArrayMeasureEncoding(QVArrayRef array, bool nested_only);

}  // extern "C"
