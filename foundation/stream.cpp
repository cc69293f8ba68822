// Streams: custom values whose payload is a callback table and the stream's own bytes, the
// memory streams, and the typed byte format read and written through any stream.
#include "foundation/stream.h"

#include <cstring>

#include "foundation/array.h"
#include "foundation/error.h"
#include "foundation/init_steps.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/set.h"
#include "foundation/string.h"
#include "foundation/typeinfo.h"
#include "foundation/value_private.h"

extern "C" {
// Dispatches each stream operation through the callback table held in the stream value; an
// operation whose entry is null fails, except that a skip can be made from tell and seek. Memory
// inputs walk a block they do not own, while memory outputs grow a block that is either freed with
// the stream or handed over by QVMemoryOutputStreamFinish. The typed functions rest on the byte
// operations, so they work on any stream with the matching callback; counts and fixed-width
// numbers are big-endian. QVStreamInitialize has to run before a stream is created, because
// creation needs kQVStreamTypeInfo.
QVTypeInfoRef kQVStreamTypeInfo = nullptr;
}

namespace {

// A custom value's payload follows its header and its type; a stream's extra bytes follow the
// table pointer.
struct StreamRecord {
    QVValueHeader header;
    QVTypeInfoRef type;
    // Held by pointer, so the table must outlive the stream. Its address also tells memory streams
    // from others.
    const QVStreamCallbacks* callbacks;
};

const QVStreamCallbacks* CallbacksOf(QVStreamRef stream) {
    return QVValueRecord<StreamRecord>(stream)->callbacks;
}

// The type is not checked: the caller must know from the callback table which structure the extra
// bytes hold.
template <typename Extra>
Extra& ExtraOf(QVStreamRef stream) {
    return *static_cast<Extra*>(QVStreamGetExtraBytesPtr(stream));
}

// ---- The stream type ------------------------------------------------------------------------

void StreamDestroy(QVValueRef value) {
    auto stream = static_cast<QVStreamRef>(value);
    const QVStreamCallbacks* callbacks = CallbacksOf(stream);
    // The destroy entry is optional, and its result is ignored. A stream whose table pointer is
    // still null is also accepted here.
    if (callbacks != nullptr && callbacks->destroy != nullptr) callbacks->destroy(stream);
}

// Streams offer no description of their own.
bool StreamDescribe(QVValueRef, QVStringRef&) {
    return false;
}

// Copies, equality and the hash are the custom defaults: the same value, identity, the pointer.
const QVValueCustomCallbacks kStreamTypeCallbacks = {
    0, StreamDestroy, nullptr, nullptr, nullptr, StreamDescribe, nullptr, nullptr,
};

// ---- Memory input streams -------------------------------------------------------------------

struct MemoryInput {
    // Borrowed: the stream neither copies nor frees these bytes, so they must stay valid while it
    // is used.
    const uint8_t* bytes;
    uint64_t length;
    // May lie beyond length after a seek; Remaining then reports 0.
    uint64_t position;
    uint64_t mark;
};

// The comparison keeps the unsigned subtraction from wrapping: length 10 and position 15 give 0,
// not a huge count.
uint64_t Remaining(const MemoryInput& input) {
    return input.position < input.length ? input.length - input.position : 0;
}

bool InputDestroy(QVStreamRef) {
    return true;
}

bool InputIsFinished(QVStreamRef stream, bool& r_finished) {
    // A position moved past the end by a seek is finished too: nothing is left to read there.
    r_finished = Remaining(ExtraOf<MemoryInput>(stream)) == 0;
    return true;
}

bool InputGetAvailableForRead(QVStreamRef stream, size_t& r_count) {
    r_count = size_t(Remaining(ExtraOf<MemoryInput>(stream)));
    return true;
}

bool InputRead(QVStreamRef stream, void* buffer, size_t count) {
    auto& input = *reinterpret_cast<MemoryInput*>(QVValueRecord<StreamRecord>(stream) + 1);
    // A read is all or nothing: with fewer bytes left than asked for, it fails and the position
    // does not move.
    if (Remaining(input) < count) return false;
    // Record readers take varints a byte at a time.
    if (count == 1)
        *static_cast<uint8_t*>(buffer) = input.bytes[input.position];
    else if (count != 0)
        std::memcpy(buffer, input.bytes + input.position, count);
    input.position += count;
    return true;
}

bool InputSkip(QVStreamRef stream, size_t count) {
    MemoryInput& input = ExtraOf<MemoryInput>(stream);
    // Unlike a seek, a skip may not pass the end.
    if (Remaining(input) < count) return false;
    input.position += count;
    return true;
}

// The size is ignored, because the whole block stays available and a reset can go back any
// distance.
bool InputMark(QVStreamRef stream, size_t) {
    MemoryInput& input = ExtraOf<MemoryInput>(stream);
    input.mark = input.position;
    return true;
}

// The mark starts at 0, so a reset without an earlier mark rewinds to the beginning. It is kept
// afterwards and can be used again.
bool InputReset(QVStreamRef stream) {
    MemoryInput& input = ExtraOf<MemoryInput>(stream);
    input.position = input.mark;
    return true;
}

bool InputTell(QVStreamRef stream, uint64_t& r_position) {
    r_position = ExtraOf<MemoryInput>(stream).position;
    return true;
}

// A position past the end is accepted; later reads of one or more bytes then fail.
bool InputSeek(QVStreamRef stream, uint64_t position) {
    // Positions are signed 64-bit numbers to callers that seek relative to a told one.
    if (position > uint64_t(INT64_MAX)) return false;
    ExtraOf<MemoryInput>(stream).position = position;
    return true;
}

const QVStreamCallbacks kMemoryInputCallbacks = {
    InputDestroy, InputIsFinished, InputGetAvailableForRead,
    InputRead,    nullptr,         nullptr,
    InputSkip,    InputMark,       InputReset,
    InputTell,    InputSeek,
};

// ---- Memory output streams ------------------------------------------------------------------

struct MemoryOutput {
    // Owned by the stream until it is destroyed or finished; null before the first write. The
    // length never exceeds the capacity, which the free-space subtraction in OutputWrite relies
    // on.
    uint8_t* buffer;
    uint64_t length;
    uint64_t capacity;
};

bool OutputDestroy(QVStreamRef stream) {
    MemoryOutput& output = ExtraOf<MemoryOutput>(stream);
    QVMemoryDeallocate(output.buffer);
    // Clearing the fields leaves no pointer to the freed block behind.
    output = MemoryOutput{nullptr, 0, 0};
    return true;
}

bool OutputIsFinished(QVStreamRef, bool& r_finished) {
    r_finished = false;
    return true;
}

// Reports no limit, since the block grows on demand; a write can still fail when memory runs out.
bool OutputGetAvailableForWrite(QVStreamRef, size_t& r_count) {
    r_count = SIZE_MAX;
    return true;
}

bool OutputWrite(QVStreamRef stream, const void* bytes, size_t count) {
    MemoryOutput& output = ExtraOf<MemoryOutput>(stream);
    if (output.capacity - output.length < count) {
        // Grow past the need by less than 64 KiB, to a multiple of 64 KiB.
        constexpr uint64_t kStep = 0x10000;
        // Checked in two parts so that the second subtraction cannot wrap. Together they keep
        // length, count and step within size_t.
        if (output.length > SIZE_MAX - kStep || count > SIZE_MAX - kStep - output.length)
            return QVErrorThrowOutOfMemory();
        // A need of 70000 bytes becomes 135536 with the step added, and rounds down to 131072, two
        // steps.
        uint64_t capacity = (output.length + count + kStep) & ~(kStep - 1);
        void* grown;
        // A failed reallocation returns before the fields change, so what was written so far is
        // kept.
        if (!QVMemoryReallocate(output.buffer, size_t(capacity), grown)) return false;
        output.buffer = static_cast<uint8_t*>(grown);
        output.capacity = capacity;
    }
    // An empty write may come with null pointers, which memcpy must not be given even for zero
    // bytes.
    if (count != 0) std::memcpy(output.buffer + output.length, bytes, count);
    output.length += count;
    return true;
}

// Write-only: with the read, mark and seek entries null, the stream reports itself neither
// readable, markable nor seekable.
const QVStreamCallbacks kMemoryOutputCallbacks = {
    OutputDestroy, OutputIsFinished, nullptr, nullptr, OutputGetAvailableForWrite,
    OutputWrite,   nullptr,          nullptr, nullptr, nullptr,
    nullptr,
};

// ---- Typed format ---------------------------------------------------------------------------

template <typename Unsigned>
bool ReadBigEndian(QVStreamRef stream, Unsigned& r_value) {
    uint8_t bytes[sizeof(Unsigned)];
    if (!QVStreamRead(stream, bytes, sizeof bytes)) return false;
    // The first byte ends up most significant: 01 02 read as 16 bits gives 0x0102, or 258. The
    // result is stored only after the whole read succeeds.
    Unsigned value = 0;
    for (uint8_t byte : bytes)
        value = Unsigned((value << 8) | byte);
    r_value = value;
    return true;
}

template <typename Unsigned>
bool WriteBigEndian(QVStreamRef stream, Unsigned value) {
    uint8_t bytes[sizeof(Unsigned)];
    // Fills the array from the last byte back, so 0x0A0B0C0D goes out as 0A 0B 0C 0D.
    for (size_t i = sizeof(Unsigned); i > 0; --i) {
        bytes[i - 1] = uint8_t(value & 0xFF);
        value = Unsigned(value >> 8);
    }
    return QVStreamWrite(stream, bytes, sizeof bytes);
}

}  // namespace

// A count read from the stream may claim far more than follows it, so unless the stream says
// that much is there, the block grows with what actually arrives instead of being allocated
// whole.
bool QVStreamReadBlock(QVStreamRef stream, size_t count, void*& r_block) {
    if (!QVStreamIsReadable(stream)) return false;
    size_t available;
    bool known = QVStreamGetAvailableForRead(stream, available);
    // Fails before allocating anything when the stream itself says that too little is left.
    if (known && available < count) return false;
    constexpr size_t kFirstPiece = 0x10000;
    void* block = nullptr;
    size_t have = 0;
    // The full size is used at once when the stream has confirmed it, or when it is below the
    // first piece anyway.
    size_t size = known || count < kFirstPiece ? count : kFirstPiece;
    for (;;) {
        void* grown;
        // A failed reallocation leaves the previous block with us, so it must be freed here.
        if (!QVMemoryReallocate(block, size, grown)) {
            QVMemoryDeallocate(block);
            return false;
        }
        block = grown;
        // Reads only the part not yet filled; earlier pieces are kept by the reallocation.
        if (!QVStreamRead(stream, static_cast<uint8_t*>(block) + have, size - have)) {
            QVMemoryDeallocate(block);
            return false;
        }
        have = size;
        if (have == count) break;
        // Doubles until the rest fits: a count of 200000 is read up to 65536, then 131072, then
        // 200000. Comparing the remainder with what is held also keeps the doubling from
        // overflowing.
        size = count - have > have ? have * 2 : count;
    }
    r_block = block;
    return true;
}

// ---- Start-up -------------------------------------------------------------------------------

extern "C" {

// Fails if the name could not be made, leaving the type info null.
bool QVStreamInitialize(void) {
    QVNameRef name = QVNAME("tessaly.lang.Stream");
    return name != nullptr && QVNamedCustomTypeInfoCreate(name, kQVNullTypeInfo,
                                                          &kStreamTypeCallbacks, kQVStreamTypeInfo);
}

void QVStreamFinalize(void) {
    QVValueRelease(kQVStreamTypeInfo);
    kQVStreamTypeInfo = nullptr;
}

QVTypeInfoRef QVStreamTypeInfo(void) {
    return kQVStreamTypeInfo;
}

// ---- Creation and access --------------------------------------------------------------------

bool QVStreamCreate(const QVStreamCallbacks* callbacks, size_t extra_size, QVStreamRef& r_stream) {
    // The custom payload begins after the type, so its size covers the table pointer up to the end
    // of StreamRecord, and the extra bytes follow.
    constexpr size_t kTableSize = sizeof(StreamRecord) - offsetof(StreamRecord, callbacks);
    if (extra_size > SIZE_MAX - kTableSize) return QVErrorThrowOutOfMemory();
    QVValueRef value;
    if (!QVValueCreateCustom(kQVStreamTypeInfo, kTableSize + extra_size, value)) return false;
    // Only the table pointer is set here; filling the extra bytes is up to the creator of the
    // particular stream.
    QVValueRecord<StreamRecord>(value)->callbacks = callbacks;
    r_stream = static_cast<QVStreamRef>(value);
    return true;
}

const QVStreamCallbacks* QVStreamGetCallbacks(QVStreamRef stream) {
    return CallbacksOf(stream);
}

// The extra bytes start right after the record, matching the size worked out in QVStreamCreate.
void* QVStreamGetExtraBytesPtr(QVStreamRef stream) {
    return QVValueRecord<StreamRecord>(stream) + 1;
}

// The result is handed out only after the extra bytes are filled in, with both position and mark
// at the start.
bool QVMemoryInputStreamCreate(const void* bytes, size_t length, QVStreamRef& r_stream) {
    QVStreamRef stream;
    if (!QVStreamCreate(&kMemoryInputCallbacks, sizeof(MemoryInput), stream)) return false;
    ExtraOf<MemoryInput>(stream) = MemoryInput{static_cast<const uint8_t*>(bytes), length, 0, 0};
    r_stream = stream;
    return true;
}

// Sets none of the MemoryOutput fields, so it relies on the extra bytes of a new stream being
// zero: no buffer, length and capacity 0.
bool QVMemoryOutputStreamCreate(QVStreamRef& r_stream) {
    return QVStreamCreate(&kMemoryOutputCallbacks, sizeof(MemoryOutput), r_stream);
}

bool QVMemoryOutputStreamFinish(QVStreamRef stream, void*& r_bytes, size_t& r_length) {
    // Other streams keep something else in their extra bytes, so the table address is checked
    // before they are read as a MemoryOutput.
    if (CallbacksOf(stream) != &kMemoryOutputCallbacks) return false;
    MemoryOutput& output = ExtraOf<MemoryOutput>(stream);
    void* bytes;
    // Trims the spare capacity. If this fails, the stream still holds its buffer and length.
    if (!QVMemoryReallocate(output.buffer, size_t(output.length), bytes)) return false;
    r_bytes = bytes;
    r_length = size_t(output.length);
    // The caller now owns the block, and clearing the fields stops OutputDestroy from freeing it.
    // A later write starts a new, empty block.
    output = MemoryOutput{nullptr, 0, 0};
    return true;
}

// What a stream can do is read from its table: a null entry means the operation is not supported.
bool QVStreamIsReadable(QVStreamRef stream) {
    return CallbacksOf(stream)->read != nullptr;
}

bool QVStreamIsWritable(QVStreamRef stream) {
    return CallbacksOf(stream)->write != nullptr;
}

bool QVStreamIsMarkable(QVStreamRef stream) {
    return CallbacksOf(stream)->mark != nullptr;
}

bool QVStreamIsSeekable(QVStreamRef stream) {
    return CallbacksOf(stream)->seek != nullptr;
}

// ---- Byte operations ------------------------------------------------------------------------

bool QVStreamGetAvailableForRead(QVStreamRef stream, size_t& r_count) {
    auto operation = CallbacksOf(stream)->get_available_for_read;
    return operation != nullptr && operation(stream, r_count);
}

bool QVStreamRead(QVStreamRef stream, void* buffer, size_t count) {
    // A memory input is read in place: the built-in modules come so at every start.
    if (CallbacksOf(stream) == &kMemoryInputCallbacks) return InputRead(stream, buffer, count);
    auto operation = CallbacksOf(stream)->read;
    return operation != nullptr && operation(stream, buffer, count);
}

// Gives direct access to the unread bytes of a memory input without moving the position; a caller
// that consumes them has to skip over them itself. The pointer is into the borrowed block.
bool QVStreamGetInPlaceBytes(QVStreamRef stream, const void*& r_bytes, size_t& r_count) {
    if (CallbacksOf(stream) != &kMemoryInputCallbacks) return false;
    const MemoryInput& input = ExtraOf<MemoryInput>(stream);
    r_count = size_t(Remaining(input));
    // Length 10 at position 4 leaves 6, so the pointer is at offset 4. After a seek to 15 nothing
    // is left and the pointer is at the end, offset 10, not beyond it.
    r_bytes = input.bytes + (input.length - r_count);
    return true;
}

bool QVStreamGetAvailableForWrite(QVStreamRef stream, size_t& r_count) {
    auto operation = CallbacksOf(stream)->get_available_for_write;
    return operation != nullptr && operation(stream, r_count);
}

bool QVStreamWrite(QVStreamRef stream, const void* bytes, size_t count) {
    auto operation = CallbacksOf(stream)->write;
    return operation != nullptr && operation(stream, bytes, count);
}

// Prefers the stream's own skip and otherwise moves with tell and seek. It does not fall back to
// reading and discarding, so a stream with only a read entry cannot skip.
bool QVStreamSkip(QVStreamRef stream, size_t count) {
    const QVStreamCallbacks* callbacks = CallbacksOf(stream);
    if (callbacks->skip != nullptr) return callbacks->skip(stream, count);
    if (callbacks->seek == nullptr || callbacks->tell == nullptr) return false;
    uint64_t position;
    if (!callbacks->tell(stream, position)) return false;
    // Keeps the sum below from wrapping round to an earlier position.
    if (count > UINT64_MAX - position) return false;
    return callbacks->seek(stream, position + count);
}

bool QVStreamMark(QVStreamRef stream, size_t size) {
    auto operation = CallbacksOf(stream)->mark;
    return operation != nullptr && operation(stream, size);
}

bool QVStreamReset(QVStreamRef stream) {
    auto operation = CallbacksOf(stream)->reset;
    return operation != nullptr && operation(stream);
}

bool QVStreamTell(QVStreamRef stream, uint64_t& r_position) {
    auto operation = CallbacksOf(stream)->tell;
    return operation != nullptr && operation(stream, r_position);
}

bool QVStreamSeek(QVStreamRef stream, uint64_t position) {
    auto operation = CallbacksOf(stream)->seek;
    return operation != nullptr && operation(stream, position);
}

// ---- Typed reads and writes -----------------------------------------------------------------

bool QVStreamReadUInt8(QVStreamRef stream, uint8_t& r_value) {
    return ReadBigEndian(stream, r_value);
}

bool QVStreamReadInt8(QVStreamRef stream, int8_t& r_value) {
    uint8_t value;
    if (!ReadBigEndian(stream, value)) return false;
    // Signed values travel as their two's complement bits, so the byte FF reads as -1.
    r_value = int8_t(value);
    return true;
}

bool QVStreamReadUInt16(QVStreamRef stream, uint16_t& r_value) {
    return ReadBigEndian(stream, r_value);
}

bool QVStreamReadInt16(QVStreamRef stream, int16_t& r_value) {
    uint16_t value;
    if (!ReadBigEndian(stream, value)) return false;
    r_value = int16_t(value);
    return true;
}

bool QVStreamReadUInt32(QVStreamRef stream, uint32_t& r_value) {
    return ReadBigEndian(stream, r_value);
}

bool QVStreamReadInt32(QVStreamRef stream, int32_t& r_value) {
    uint32_t value;
    if (!ReadBigEndian(stream, value)) return false;
    r_value = int32_t(value);
    return true;
}

bool QVStreamReadUInt64(QVStreamRef stream, uint64_t& r_value) {
    return ReadBigEndian(stream, r_value);
}

bool QVStreamReadInt64(QVStreamRef stream, int64_t& r_value) {
    uint64_t value;
    if (!ReadBigEndian(stream, value)) return false;
    r_value = int64_t(value);
    return true;
}

bool QVStreamReadDouble(QVStreamRef stream, double& r_value) {
    uint64_t bits;
    if (!ReadBigEndian(stream, bits)) return false;
    // The eight bytes are the bit pattern of the double, so 3F F0 followed by six zero bytes is
    // 1.0. memcpy moves the bits without breaking the aliasing rules.
    std::memcpy(&r_value, &bits, sizeof bits);
    return true;
}

bool QVStreamWriteUInt8(QVStreamRef stream, uint8_t value) {
    return WriteBigEndian(stream, value);
}

bool QVStreamWriteInt8(QVStreamRef stream, int8_t value) {
    return WriteBigEndian(stream, uint8_t(value));
}

bool QVStreamWriteUInt16(QVStreamRef stream, uint16_t value) {
    return WriteBigEndian(stream, value);
}

bool QVStreamWriteInt16(QVStreamRef stream, int16_t value) {
    return WriteBigEndian(stream, uint16_t(value));
}

bool QVStreamWriteUInt32(QVStreamRef stream, uint32_t value) {
    return WriteBigEndian(stream, value);
}

bool QVStreamWriteInt32(QVStreamRef stream, int32_t value) {
    return WriteBigEndian(stream, uint32_t(value));
}

bool QVStreamWriteUInt64(QVStreamRef stream, uint64_t value) {
    return WriteBigEndian(stream, value);
}

bool QVStreamWriteInt64(QVStreamRef stream, int64_t value) {
    return WriteBigEndian(stream, uint64_t(value));
}

bool QVStreamWriteDouble(QVStreamRef stream, double value) {
    uint64_t bits;
    // Keeps the exact bits, including those of a NaN or a negative zero, for QVStreamReadDouble to
    // restore.
    std::memcpy(&bits, &value, sizeof bits);
    return WriteBigEndian(stream, bits);
}

bool QVStreamReadBoolean(QVStreamRef stream, QVBooleanRef& r_boolean) {
    uint8_t byte;
    if (!QVStreamReadUInt8(stream, byte)) return false;
    // Any nonzero byte is true. This differs from QVStreamReadValue, where the tag alone stands
    // for the boolean.
    return QVBooleanCreateWithBool(byte != 0, r_boolean);
}

// A leading byte picks the form: 0 is followed by a 32-bit integer, any other value by a double.
bool QVStreamReadNumber(QVStreamRef stream, QVNumberRef& r_number) {
    uint8_t kind;
    if (!QVStreamReadUInt8(stream, kind)) return false;
    if (kind == 0) {
        int32_t integer;
        return QVStreamReadInt32(stream, integer) && QVNumberCreateWithInteger(integer, r_number);
    }
    double real;
    return QVStreamReadDouble(stream, real) && QVNumberCreateWithReal(real, r_number);
}

// A 32-bit byte count followed by that many native characters, with no terminator read.
bool QVStreamReadString(QVStreamRef stream, QVStringRef& r_string) {
    uint32_t count;
    if (!QVStreamReadUInt32(stream, count)) return false;
    // An empty string takes a reference to the shared constant and needs no block.
    if (count == 0) {
        r_string = QVValueRetain(kQVEmptyString);
        return true;
    }
    void* chars;
    if (!QVStreamReadBlock(stream, count, chars)) return false;
    // The string takes the block only when it succeeds, so a failure leaves it to be freed here.
    if (!QVStringCreateWithNativeCharsAndRelease(static_cast<char*>(chars), count, r_string)) {
        QVMemoryDeallocate(chars);
        return false;
    }
    return true;
}

// The same bytes as a string, then turned into a name. If that fails the string is still ours and
// is released.
bool QVStreamReadName(QVStreamRef stream, QVNameRef& r_name) {
    QVStringRef string;
    if (!QVStreamReadString(stream, string)) return false;
    if (!QVNameCreateAndRelease(string, r_name)) {
        QVValueRelease(string);
        return false;
    }
    return true;
}

// The count is in limbs, not members, and is big-endian, unlike the limbs. Count 1 followed by 22
// 00 00 00 is the limb 0x22, the set of 1 and 5.
bool QVStreamReadSet(QVStreamRef stream, QVSetRef& r_set) {
    uint32_t count;
    if (!QVStreamReadUInt32(stream, count)) return false;
    if (count == 0) {
        r_set = QVValueRetain(kQVEmptySet);
        return true;
    }
    // Matters where size_t is 32 bits wide: the byte size four times the count could wrap there
    // and yield too small a block.
    if (count > SIZE_MAX / sizeof(uint32_t)) return QVErrorThrowOutOfMemory();
    // The limbs keep the host's order (least significant byte first) in the stream.
    void* limbs;
    if (!QVStreamReadBlock(stream, size_t(count) * sizeof(uint32_t), limbs)) return false;
    if (!QVSetCreateWithLimbsAndRelease(static_cast<uint32_t*>(limbs), count, r_set)) {
        QVMemoryDeallocate(limbs);
        return false;
    }
    return true;
}

// A count, then that many pairs of a name and a tagged value. The array is built mutable and
// handed out immutable; on a failure the partial array is released.
bool QVStreamReadArray(QVStreamRef stream, QVArrayRef& r_array) {
    uint32_t count;
    if (!QVStreamReadUInt32(stream, count)) return false;
    if (count == 0) {
        r_array = QVValueRetain(kQVEmptyArray);
        return true;
    }
    QVArrayRef array;
    if (!QVArrayCreateMutable(array)) return false;
    // The count reserves nothing in advance, so an exaggerated one simply fails at the first pair
    // that is not there.
    for (uint32_t i = 0; i < count; ++i) {
        QVNameRef key;
        if (!QVStreamReadName(stream, key)) {
            QVValueRelease(array);
            return false;
        }
        QVValueRef value;
        if (!QVStreamReadValue(stream, value)) {
            QVValueRelease(key);
            QVValueRelease(array);
            return false;
        }
        // The key and the value are released whether or not the store worked; these references
        // belong to this loop.
        bool stored = QVArrayStoreValue(array, true, key, value);
        QVValueRelease(key);
        QVValueRelease(value);
        if (!stored) {
            QVValueRelease(array);
            return false;
        }
    }
    if (!QVArrayCopyAndRelease(array, r_array)) {
        QVValueRelease(array);
        return false;
    }
    return true;
}

// One tag byte picks the kind, and the caller receives a reference of its own. There is no tag for
// arrays, so reading an array through this function cannot recurse.
bool QVStreamReadValue(QVStreamRef stream, QVValueRef& r_value) {
    uint8_t tag;
    if (!QVStreamReadUInt8(stream, tag)) return false;
    switch (tag) {
        case 0:
            r_value = QVValueRetain(kQVNull);
            return true;
        case 1:
            r_value = QVValueRetain(kQVTrue);
            return true;
        case 2:
            r_value = QVValueRetain(kQVFalse);
            return true;
        // The integer follows the tag directly, without the kind byte that QVStreamReadNumber
        // expects; reals have no tag here.
        case 3: {
            int32_t integer;
            QVNumberRef number;
            if (!QVStreamReadInt32(stream, integer) || !QVNumberCreateWithInteger(integer, number))
                return false;
            r_value = number;
            return true;
        }
        case 4: {
            QVStringRef string;
            if (!QVStreamReadString(stream, string)) return false;
            r_value = string;
            return true;
        }
        case 5: {
            QVNameRef name;
            if (!QVStreamReadName(stream, name)) return false;
            r_value = name;
            return true;
        }
        case 6: {
            QVSetRef set;
            if (!QVStreamReadSet(stream, set)) return false;
            r_value = set;
            return true;
        }
        // An unknown tag fails with only the tag byte consumed, since the length of what follows
        // cannot be known.
        default:
            return false;
    }
}

}  // extern "C"
