// The primitives every stored record is written with: big-endian integers, little-endian floats,
// colours, compact lengths, prefixed byte strings, strings and names in their Unicode, native and
// old wide forms, and tagged foundation values. Each answers a QVIOStatus and reports nothing.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "engine/exec/tagged_values.h"
#include "engine/objects/globals.h"
#include "engine/platform/io_handle.h"
#include "engine/script/geometry.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/value.h"

// Returns the status of a step that failed.
#define QV_TRY_IO(expression)                                 \
    do {                                                      \
        QVIOStatus try_status_ = (expression);                \
        if (try_status_ != kQVIOStatusOk) return try_status_; \
    } while (false)

extern "C" {

// Nested arrays and lists read deeper than this fail the read rather than the native stack.
constexpr uint32_t kQVIOMaximumNesting = kQVTaggedMaximumNesting;

// Integers (big-endian while gQVSwapBytes is on, as engine open leaves it).
[[nodiscard]] QVIOStatus QVIOReadUInt8(uint8_t& r_value, QVIOHandle* handle);
[[nodiscard]] QVIOStatus QVIOReadInt8(int8_t& r_value, QVIOHandle* handle);
[[nodiscard]] QVIOStatus QVIOReadUInt16(uint16_t& r_value, QVIOHandle* handle);
[[nodiscard]] QVIOStatus QVIOReadInt16(int16_t& r_value, QVIOHandle* handle);
// Count 16-bit fields one after another, as QVIOReadUInt16 reads each, moved in one step where
// the handle's buffer holds them all; a failure stops where reading them one by one would.
[[nodiscard]] QVIOStatus QVIOReadUInt16Run(uint16_t* r_values, uint32_t count, QVIOHandle* handle);
[[nodiscard]] QVIOStatus QVIOReadUInt32(uint32_t& r_value, QVIOHandle* handle);
[[nodiscard]] QVIOStatus QVIOReadInt32(int32_t& r_value, QVIOHandle* handle);
[[nodiscard]] QVIOStatus QVIOWriteUInt8(uint8_t value, QVIOHandle* handle);
[[nodiscard]] QVIOStatus QVIOWriteInt8(int8_t value, QVIOHandle* handle);
[[nodiscard]] QVIOStatus QVIOWriteUInt16(uint16_t value, QVIOHandle* handle);
[[nodiscard]] QVIOStatus QVIOWriteInt16(int16_t value, QVIOHandle* handle);
// The values one after another, as QVIOWriteUInt16 writes each, moved in one step.
[[nodiscard]] QVIOStatus QVIOWriteUInt16Run(const uint16_t* values, uint32_t count,
                                            QVIOHandle* handle);
[[nodiscard]] QVIOStatus QVIOWriteUInt32(uint32_t value, QVIOHandle* handle);
[[nodiscard]] QVIOStatus QVIOWriteInt32(int32_t value, QVIOHandle* handle);

// Floats as their little-endian IEEE 754 bytes.
[[nodiscard]] QVIOStatus QVIOReadFloat64(double& r_value, QVIOHandle* handle);
[[nodiscard]] QVIOStatus QVIOWriteFloat64(double value, QVIOHandle* handle);
[[nodiscard]] QVIOStatus QVIOWriteFloat32(float value, QVIOHandle* handle);

// Red, green and blue as three 16-bit integers.
[[nodiscard]] QVIOStatus QVIOReadColor(QVColor& r_color, QVIOHandle* handle);
[[nodiscard]] QVIOStatus QVIOWriteColor(const QVColor& color, QVIOHandle* handle);

// Up to 16383 in one 16-bit word, beyond in two; a single word reads up to 32767.
[[nodiscard]] QVIOStatus QVIOReadCompactLength(uint32_t& r_length, QVIOHandle* handle);
[[nodiscard]] QVIOStatus QVIOWriteCompactLength(uint32_t length, QVIOHandle* handle);

// A prefix of 1, 2 or 4 bytes and the bytes, with a zero byte after them when terminated (the
// prefix then counts it). The reader hands out a QVMemoryAllocate block (none for a zero
// prefix) holding the length given and, when terminated, the stored zero after it; from_mac
// maps the bytes from the Mac set. A prefix the handle cannot hold is an error before anything
// is allocated. The writer cuts 1- and 2-byte prefixes at 255 and 65535; another width writes
// nothing and is ok.
[[nodiscard]] QVIOStatus QVIOReadPrefixedBytes(char*& r_bytes, uint32_t& r_length,
                                               QVIOHandle* handle, uint32_t width, bool terminated,
                                               bool from_mac);
[[nodiscard]] QVIOStatus QVIOWritePrefixedBytes(const void* bytes, uint32_t length,
                                                QVIOHandle* handle, uint32_t width,
                                                bool terminated);
// Terminated: a C string (none for the empty one), mapped from the Mac set when from_mac.
[[nodiscard]] QVIOStatus QVIOReadCString(char*& r_text, QVIOHandle* handle, uint32_t width,
                                         bool from_mac);
[[nodiscard]] QVIOStatus QVIOSkipCString(QVIOHandle* handle, uint32_t width);
[[nodiscard]] QVIOStatus QVIOWriteCString(const char* text, QVIOHandle* handle, uint32_t width);
// A terminated prefixed byte string of UTF-8.
[[nodiscard]] QVIOStatus QVIOReadUTF8CString(QVStringRef& r_string, QVIOHandle* handle,
                                             uint32_t width);
[[nodiscard]] QVIOStatus QVIOWriteUTF8CString(QVStringRef string, QVIOHandle* handle,
                                              uint32_t width);

// Unicode form: a compact length and UTF-8; native form: a terminated prefixed byte string of
// the width, mapped from the Mac set when from_mac. Names go as their string.
[[nodiscard]] QVIOStatus QVIOReadString(QVStringRef& r_string, QVIOHandle* handle, bool unicode,
                                        uint32_t width, bool from_mac);
[[nodiscard]] QVIOStatus QVIOWriteString(QVStringRef string, QVIOHandle* handle, bool unicode,
                                         uint32_t width);
[[nodiscard]] QVIOStatus QVIOReadName(QVNameRef& r_name, QVIOHandle* handle, bool unicode,
                                      uint32_t width, bool from_mac);
[[nodiscard]] QVIOStatus QVIOWriteName(QVNameRef name, QVIOHandle* handle, bool unicode,
                                       uint32_t width);
// The old form: a terminated prefixed byte string, UTF-16 big-endian when wide (still ended by
// one zero byte), else native, mapped from the Mac set when from_mac.
[[nodiscard]] QVIOStatus QVIOReadLegacyString(QVStringRef& r_string, QVIOHandle* handle, bool wide,
                                              uint32_t width, bool from_mac);
[[nodiscard]] QVIOStatus QVIOWriteLegacyString(QVStringRef string, QVIOHandle* handle, bool wide,
                                               uint32_t width);
[[nodiscard]] QVIOStatus QVIOReadLegacyName(QVNameRef& r_name, QVIOHandle* handle, bool wide,
                                            uint32_t width, bool from_mac);

// Count bytes of UTF-8 through the script-key step; malformed bytes are skipped.
[[nodiscard]] QVIOStatus QVIOReadUTF8String(QVStringRef& r_string, uint32_t byte_count,
                                            QVIOHandle* handle);
// The script-key step: plain while no key is set.
[[nodiscard]] QVIOStatus QVIOWriteScrambled(const void* bytes, uint32_t count, QVIOHandle* handle);
[[nodiscard]] QVIOStatus QVIOReadScrambled(void* buffer, uint32_t count, QVIOHandle* handle);

// Tagged values: a tag byte (0 to 15) and its payload. Writing a kind without a tag is an error
// after what was already written.
[[nodiscard]] QVIOStatus QVIOReadValue(QVValueRef& r_value, QVIOHandle* handle);
[[nodiscard]] QVIOStatus QVIOWriteValue(QVValueRef value, QVIOHandle* handle);

// The Mac OS Roman and native 8-bit sets: the native byte for each Mac byte, and back.
extern const uint8_t* const QVMacToNativeTable;
extern const uint8_t* const QVNativeToMacTable;
void QVMapMacToNative(char* bytes, uint32_t length);

// Whether the handle still holds count bytes after its position.
bool QVIOHolds(QVIOHandle* handle, uint64_t count);

}  // extern "C"

// Bits read from or going to a file in the other byte order, turned with one instruction.
template <typename U>
[[nodiscard]] inline U QVIOSwapped(U bits, bool swap) {
    static_assert(std::is_unsigned_v<U>);
    if (!swap) return bits;
    if constexpr (sizeof bits == 1)
        return bits;
    else if constexpr (sizeof bits == 2)
        return U(__builtin_bswap16(bits));
    else if constexpr (sizeof bits == 4)
        return U(__builtin_bswap32(bits));
    else
        return U(__builtin_bswap64(bits));
}

inline void QVIOSwapUInt16s(uint16_t* x_values, uint32_t count, bool swap) {
    if (swap)
        for (uint32_t i = 0; i < count; ++i)
            x_values[i] = __builtin_bswap16(x_values[i]);
}

// The integer reads above kept inline for the record loaders, where a stack file's objects are
// mostly such fields: the same result and status, the value untouched on failure.
template <typename T>
[[nodiscard]] inline QVIOStatus QVIOReadInteger(T& r_value, QVIOHandle* handle) {
    static_assert(std::is_integral_v<T> && sizeof(T) <= 4);
    using U = std::make_unsigned_t<T>;
    U bits;
    QVIOStatus status = QVIOReadField<sizeof bits>(&bits, handle);
    if (status != kQVIOStatusOk) return status;
    r_value = T(QVIOSwapped(bits, gQVSwapBytes));
    return kQVIOStatusOk;
}

// QVIOReadUInt16Run for a run of a fixed length (a record's rectangle), inline where the
// handle's buffer holds it all.
template <uint32_t N>
[[nodiscard]] inline QVIOStatus QVIOReadUInt16Fields(uint16_t (&r_values)[N], QVIOHandle* handle) {
    bool moved = false;
    if (handle != nullptr && !gQVAbortRequested.load(std::memory_order_relaxed)) {
        if (QVBufferedIOHandle* buffered = handle->AsBuffered())
            moved = buffered->ReadField<2 * N>(r_values);
        else if (QVMemoryIOHandle* memory = handle->AsMemory())
            moved = memory->ReadField<2 * N>(r_values);
    }
    if (!moved) return QVIOReadUInt16Run(r_values, N, handle);
    QVIOSwapUInt16s(r_values, N, gQVSwapBytes);
    return kQVIOStatusOk;
}

// QVIOReadCompactLength inline, for the names and strings every record holds.
[[nodiscard]] inline QVIOStatus QVIOReadLength(uint32_t& r_length, QVIOHandle* handle) {
    uint16_t first, second;
    QVIOStatus status = QVIOReadInteger(first, handle);
    if (status != kQVIOStatusOk) return status;
    if ((first & 0x8000) == 0) {
        r_length = first;
        return kQVIOStatusOk;
    }
    if ((status = QVIOReadInteger(second, handle)) != kQVIOStatusOk) return status;
    r_length = uint32_t(second) << 15 | (first & 0x7FFF);
    return kQVIOStatusOk;
}

// Fixed-width integers gathered in the order the primitives above would write them, then
// written in one step: a record's run of numbers costs one call below, not one each.
class QVIOFieldRun {
public:
    void PutUInt8(uint8_t value) { Put(value, 1); }
    void PutUInt16(uint16_t value) { Put(value, 2); }
    void PutUInt32(uint32_t value) { Put(value, 4); }
    // The bytes gathered, written and dropped; ok when there were none.
    [[nodiscard]] QVIOStatus Write(QVIOHandle* handle) {
        uint32_t count = count_;
        count_ = 0;
        if (count == 0) return kQVIOStatusOk;
        // A stack file's buffer takes the run inline; other handles, and a buffer that must
        // spill first, take the full path.
        if (QVBufferedIOHandle* buffered = handle != nullptr ? handle->AsBuffered() : nullptr)
            if (buffered->WriteSpan(bytes_, count)) return kQVIOStatusOk;
        return QVIOWriteItems(bytes_, 1, count, handle);
    }

private:
    void Put(uint32_t value, uint32_t width) {
        // A caller writes before the run could overflow: a record's runs are short.
        if (count_ + width > sizeof bytes_) __builtin_trap();
        // The value's bytes as stored, swapped to the file's order as the readers above do,
        // go in one store.
        if (gQVSwapBytes)
            value = width == 4   ? __builtin_bswap32(value)
                    : width == 2 ? __builtin_bswap16(uint16_t(value))
                                 : value;
        std::memcpy(bytes_ + count_, &value, width);
        count_ += width;
    }

    uint8_t bytes_[64];
    uint32_t count_ = 0;
};

// The reads above for one record at a time: the handle's buffered bytes are taken once, the
// fields move through them from locals, and the position goes back to the handle at the
// record's end (or before the handle is used on its own). A field the window does not hold
// takes the handle's full path, with the same result and status; so does every field while an
// abort is asked for when the record starts. Values stay untouched on failure.
class QVIORecordReader {
public:
    explicit QVIORecordReader(QVIOHandle* handle) : handle_(handle) { Begin(); }
    ~QVIORecordReader() { End(); }
    QVIORecordReader(const QVIORecordReader&) = delete;
    QVIORecordReader& operator=(const QVIORecordReader&) = delete;

    // The handle at the reader's position, for a read of its own; the reader takes the window
    // up again at its next field.
    QVIOHandle* Handle() {
        End();
        return handle_;
    }

    template <typename T>
    [[nodiscard]] QVIOStatus Read(T& r_value) {
        static_assert(std::is_integral_v<T> && sizeof(T) <= 4);
        using U = std::make_unsigned_t<T>;
        U bits;
        if (!Take(&bits, sizeof bits)) [[unlikely]] {
            QVIOStatus status = ReadSlow(&bits, sizeof bits);
            if (status != kQVIOStatusOk) return status;
        }
        r_value = T(QVIOSwapped(bits, swap_));
        return kQVIOStatusOk;
    }

    // N 16-bit fields, as QVIOReadUInt16Fields reads them.
    template <uint32_t N>
    [[nodiscard]] QVIOStatus ReadUInt16Fields(uint16_t (&r_values)[N]) {
        if (!Take(r_values, 2 * N)) [[unlikely]]
            return ReadUInt16RunSlow(r_values, N);
        QVIOSwapUInt16s(r_values, N, swap_);
        return kQVIOStatusOk;
    }

    // A compact length, as QVIOReadLength reads it.
    [[nodiscard]] QVIOStatus ReadLength(uint32_t& r_length) {
        uint16_t first, second;
        QVIOStatus status = Read(first);
        if (status != kQVIOStatusOk) return status;
        if ((first & 0x8000) == 0) {
            r_length = first;
            return kQVIOStatusOk;
        }
        if ((status = Read(second)) != kQVIOStatusOk) return status;
        r_length = uint32_t(second) << 15 | (first & 0x7FFF);
        return kQVIOStatusOk;
    }

    // A colour, as QVIOReadColor reads it.
    [[nodiscard]] QVIOStatus ReadColor(QVColor& r_color) {
        QVColor color;
        QVIOStatus status;
        if ((status = Read(color.red)) != kQVIOStatusOk ||
            (status = Read(color.green)) != kQVIOStatusOk ||
            (status = Read(color.blue)) != kQVIOStatusOk)
            return status;
        r_color = color;
        return kQVIOStatusOk;
    }

    // A string and a name, as QVIOReadString and QVIOReadName read them: the empty one of the
    // Unicode form, which most records hold, without the handle.
    [[nodiscard]] QVIOStatus ReadString(QVStringRef& r_string, bool unicode, uint32_t width,
                                        bool from_mac) {
        if (!unicode) return QVIOReadString(r_string, Handle(), false, width, from_mac);
        uint32_t length;
        QVIOStatus status = ReadLength(length);
        if (status != kQVIOStatusOk) return status;
        if (length == 0) {
            r_string = QVValueRetain(kQVEmptyString);
            return kQVIOStatusOk;
        }
        return QVIOReadUTF8String(r_string, length, Handle());
    }
    [[nodiscard]] QVIOStatus ReadName(QVNameRef& r_name, bool unicode, uint32_t width,
                                      bool from_mac) {
        if (!unicode || kQVEmptyName == nullptr)
            return QVIOReadName(r_name, Handle(), unicode, width, from_mac);
        uint32_t length;
        QVIOStatus status = ReadLength(length);
        if (status != kQVIOStatusOk) return status;
        if (length == 0) {
            r_name = QVValueRetain(kQVEmptyName);
            return kQVIOStatusOk;
        }
        return ReadNameSlow(r_name, length);
    }

    // The byte just read given back, as QVIOPutBackField gives it.
    [[nodiscard]] QVIOStatus PutBack(uint8_t byte) {
        if (at_ != start_) [[likely]] {
            at_ -= 1;
            // The handle still learns that it was read.
            moved_ = true;
            return kQVIOStatusOk;
        }
        return PutBackSlow(byte);
    }

    // The next byte, left to be read, where the window holds it; false where it does not.
    [[nodiscard]] bool Peek(uint8_t& r_byte) const {
        if (at_ == end_) return false;
        r_byte = *at_;
        return true;
    }

private:
    bool Take(void* out, uint32_t count) {
        if (size_t(end_ - at_) < count) return false;
        std::memcpy(out, at_, count);
        at_ += count;
        return true;
    }
    // The same for the widths of the integers, of a count not known where it is compiled.
    bool TakeField(void* out, uint32_t count) {
        switch (count) {
            case 1:
                return Take(out, 1);
            case 2:
                return Take(out, 2);
            case 4:
                return Take(out, 4);
            default:
                return Take(out, count);
        }
    }
    void Begin() {
        start_ = at_ = end_ = nullptr;
        buffered_ = nullptr;
        memory_ = nullptr;
        moved_ = false;
        swap_ = gQVSwapBytes;
        // With an abort asked for, the window stays empty and every field takes the full path,
        // which reports it.
        if (handle_ == nullptr || gQVAbortRequested.load(std::memory_order_relaxed)) return;
        if ((buffered_ = handle_->AsBuffered()) != nullptr) {
            if (!buffered_->BeginReadWindow(start_, end_)) buffered_ = nullptr;
        } else if ((memory_ = handle_->AsMemory()) != nullptr) {
            if (!memory_->BeginReadWindow(start_, end_)) memory_ = nullptr;
        }
        if (buffered_ == nullptr && memory_ == nullptr) start_ = end_ = nullptr;
        at_ = start_;
    }
    void End() {
        if (at_ != start_ || moved_) {
            if (buffered_ != nullptr)
                buffered_->EndReadWindow(at_);
            else
                memory_->EndReadWindow(at_);
        }
        start_ = at_ = end_ = nullptr;
        moved_ = false;
    }
    [[nodiscard]] QVIOStatus ReadSlow(void* out, uint32_t count);
    [[nodiscard]] QVIOStatus ReadUInt16RunSlow(uint16_t* r_values, uint32_t count);
    [[nodiscard]] QVIOStatus PutBackSlow(uint8_t byte);
    [[nodiscard]] QVIOStatus ReadNameSlow(QVNameRef& r_name, uint32_t length);

    QVIOHandle* handle_;
    QVBufferedIOHandle* buffered_ = nullptr;
    QVMemoryIOHandle* memory_ = nullptr;
    const uint8_t* start_ = nullptr;
    const uint8_t* at_ = nullptr;
    const uint8_t* end_ = nullptr;
    bool swap_ = false;
    // A byte was read and given back: the window's end still reports a read.
    bool moved_ = false;
};
