// Streams: values through which bytes are read or written in sequence, each driven by a table
// of callbacks (memory blocks, files, the standard streams, or any source a client describes).
// Above the raw byte operations sits a typed format: integers most significant byte first,
// doubles as their 64 bits, length-prefixed native text and tagged values.
//
// The byte layer raises no errors of its own: a missing operation, a short block or a failed
// allocation answers false (the allocator's out-of-memory error pending for the last). Streams
// of the system layer raise their own errors from their operations.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/value.h"

// Stream values: custom values of kQVStreamTypeInfo.
struct QVStreamTag : QVValueTag {};
typedef QVStreamTag* QVStreamRef;

// The operations of a stream. Every entry but destroy may be null, meaning the stream cannot do
// that; each answers success. A table with seek must also have tell. The table is not copied:
// it must outlive every stream made with it.
struct QVStreamCallbacks {
    // Releases what the extra bytes hold; the last release of the stream calls it.
    bool (*destroy)(QVStreamRef stream);
    bool (*is_finished)(QVStreamRef stream, bool& r_finished);
    bool (*get_available_for_read)(QVStreamRef stream, size_t& r_count);
    // Exactly count bytes, or failure.
    bool (*read)(QVStreamRef stream, void* buffer, size_t count);
    bool (*get_available_for_write)(QVStreamRef stream, size_t& r_count);
    // All count bytes, or failure.
    bool (*write)(QVStreamRef stream, const void* bytes, size_t count);
    bool (*skip)(QVStreamRef stream, size_t count);
    // Remembers the position; the size is passed through unchanged.
    bool (*mark)(QVStreamRef stream, size_t size);
    // Returns to the remembered position.
    bool (*reset)(QVStreamRef stream);
    bool (*tell)(QVStreamRef stream, uint64_t& r_position);
    bool (*seek)(QVStreamRef stream, uint64_t position);
};

extern "C" {

// "tessaly.lang.Stream": copies are the same stream, equality is identity, the hash is the
// pointer's, and describing a stream fails. Alive from start-up to shut-down.
extern QVTypeInfoRef kQVStreamTypeInfo;
QVTypeInfoRef QVStreamTypeInfo(void);

// ---- Creation and access --------------------------------------------------------------------

// A stream with the table and extra_size zero-filled bytes of its own.
[[nodiscard]] bool QVStreamCreate(const QVStreamCallbacks* callbacks, size_t extra_size,
                                  QVStreamRef& r_stream);
const QVStreamCallbacks* QVStreamGetCallbacks(QVStreamRef stream);
void* QVStreamGetExtraBytesPtr(QVStreamRef stream);

// A read-only stream over the block, which is not copied: it must outlive the stream. It can
// mark, reset, skip, tell and seek; a position past the end leaves nothing to read.
[[nodiscard]] bool QVMemoryInputStreamCreate(const void* bytes, size_t length,
                                             QVStreamRef& r_stream);
// An empty, growable, write-only stream.
[[nodiscard]] bool QVMemoryOutputStreamCreate(QVStreamRef& r_stream);
// Hands over the bytes written so far in a block of exactly their length (the caller frees it
// with QVMemoryDeallocate) and empties the stream, which stays writable. False, changing
// nothing, for a stream that is not a memory output stream.
[[nodiscard]] bool QVMemoryOutputStreamFinish(QVStreamRef stream, void*& r_bytes, size_t& r_length);

// Whether the stream has the read, write, mark and seek operation.
[[nodiscard]] bool QVStreamIsReadable(QVStreamRef stream);
[[nodiscard]] bool QVStreamIsWritable(QVStreamRef stream);
[[nodiscard]] bool QVStreamIsMarkable(QVStreamRef stream);
[[nodiscard]] bool QVStreamIsSeekable(QVStreamRef stream);

// ---- Byte operations: the stream's own, or false when it lacks it ---------------------------

[[nodiscard]] bool QVStreamGetAvailableForRead(QVStreamRef stream, size_t& r_count);
[[nodiscard]] bool QVStreamRead(QVStreamRef stream, void* buffer, size_t count);
// The bytes a memory input stream still holds, to be read in place and passed with a skip;
// false for every other stream.
[[nodiscard]] bool QVStreamGetInPlaceBytes(QVStreamRef stream, const void*& r_bytes,
                                           size_t& r_count);
[[nodiscard]] bool QVStreamGetAvailableForWrite(QVStreamRef stream, size_t& r_count);
[[nodiscard]] bool QVStreamWrite(QVStreamRef stream, const void* bytes, size_t count);
// Without a skip operation, a stream that can tell and seek moves by seeking.
[[nodiscard]] bool QVStreamSkip(QVStreamRef stream, size_t count);
[[nodiscard]] bool QVStreamMark(QVStreamRef stream, size_t size);
[[nodiscard]] bool QVStreamReset(QVStreamRef stream);
[[nodiscard]] bool QVStreamTell(QVStreamRef stream, uint64_t& r_position);
[[nodiscard]] bool QVStreamSeek(QVStreamRef stream, uint64_t position);

// ---- Typed reads and writes -----------------------------------------------------------------
// Integers most significant byte first, signed ones in two's complement. A read that fails
// leaves its out-parameter untouched and releases whatever it had read.

[[nodiscard]] bool QVStreamReadUInt8(QVStreamRef stream, uint8_t& r_value);
[[nodiscard]] bool QVStreamReadInt8(QVStreamRef stream, int8_t& r_value);
[[nodiscard]] bool QVStreamReadUInt16(QVStreamRef stream, uint16_t& r_value);
[[nodiscard]] bool QVStreamReadInt16(QVStreamRef stream, int16_t& r_value);
[[nodiscard]] bool QVStreamReadUInt32(QVStreamRef stream, uint32_t& r_value);
[[nodiscard]] bool QVStreamReadInt32(QVStreamRef stream, int32_t& r_value);
[[nodiscard]] bool QVStreamReadUInt64(QVStreamRef stream, uint64_t& r_value);
[[nodiscard]] bool QVStreamReadInt64(QVStreamRef stream, int64_t& r_value);
// The double's 64 bits as an unsigned 64-bit integer.
[[nodiscard]] bool QVStreamReadDouble(QVStreamRef stream, double& r_value);

[[nodiscard]] bool QVStreamWriteUInt8(QVStreamRef stream, uint8_t value);
[[nodiscard]] bool QVStreamWriteInt8(QVStreamRef stream, int8_t value);
[[nodiscard]] bool QVStreamWriteUInt16(QVStreamRef stream, uint16_t value);
[[nodiscard]] bool QVStreamWriteInt16(QVStreamRef stream, int16_t value);
[[nodiscard]] bool QVStreamWriteUInt32(QVStreamRef stream, uint32_t value);
[[nodiscard]] bool QVStreamWriteInt32(QVStreamRef stream, int32_t value);
[[nodiscard]] bool QVStreamWriteUInt64(QVStreamRef stream, uint64_t value);
[[nodiscard]] bool QVStreamWriteInt64(QVStreamRef stream, int64_t value);
[[nodiscard]] bool QVStreamWriteDouble(QVStreamRef stream, double value);

// One byte: 0 is kQVFalse, anything else kQVTrue.
[[nodiscard]] bool QVStreamReadBoolean(QVStreamRef stream, QVBooleanRef& r_boolean);
// A kind byte, then a signed 32-bit integer (kind 0) or a double (any other kind).
[[nodiscard]] bool QVStreamReadNumber(QVStreamRef stream, QVNumberRef& r_number);
// An unsigned 32-bit byte count, then that many bytes of native text.
[[nodiscard]] bool QVStreamReadString(QVStreamRef stream, QVStringRef& r_string);
// A string, made a name.
[[nodiscard]] bool QVStreamReadName(QVStreamRef stream, QVNameRef& r_name);
// An unsigned 32-bit limb count, then the 32-bit limbs least significant byte first.
[[nodiscard]] bool QVStreamReadSet(QVStreamRef stream, QVSetRef& r_set);
// An unsigned 32-bit entry count, then each entry's key (a string) and tagged value; keys
// match case-sensitively. The array is immutable.
[[nodiscard]] bool QVStreamReadArray(QVStreamRef stream, QVArrayRef& r_array);
// A tag byte: 0 null, 1 true, 2 false, 3 a signed 32-bit integer, 4 a string, 5 a name, 6 a
// set; any other tag fails.
[[nodiscard]] bool QVStreamReadValue(QVStreamRef stream, QVValueRef& r_value);

}  // extern "C"

// Reads count bytes into a new QVMemoryAllocate block; false, with nothing allocated, when the
// stream ends first.
[[nodiscard]] bool QVStreamReadBlock(QVStreamRef stream, size_t count, void*& r_block);
