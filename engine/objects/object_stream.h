// The buffered record streams of an extended-data section: tagged records (a kind and a byte
// length in one or two big-endian words) of big-endian integers, big-endian float bit patterns,
// strings, names and colours. The input never reads past the section.
#pragma once

#include <cstdint>

#include "engine/platform/io_handle.h"
#include "engine/script/geometry.h"
#include "foundation/name.h"
#include "foundation/string.h"

constexpr uint32_t kQVObjectStreamBufferSize = 16384;

class QVObjectInputStream {
public:
    // Reads at most length bytes from the handle's position. The terminated flag is for the
    // keyed form.
    QVObjectInputStream(QVIOHandle* handle, uint32_t length, bool terminated);
    QVObjectInputStream(const QVObjectInputStream&) = delete;
    QVObjectInputStream& operator=(const QVObjectInputStream&) = delete;

    virtual ~QVObjectInputStream();
    // More bytes of the section into the buffer; end of stream when none is left.
    [[nodiscard]] virtual QVIOStatus Refill();

    // The kind and payload length of the next record, and the size its tag took (4 or 8).
    [[nodiscard]] QVIOStatus ReadTag(uint32_t& r_kind, uint32_t& r_length, uint32_t& r_header_size);
    [[nodiscard]] QVIOStatus ReadUInt8(uint8_t& r_value);
    [[nodiscard]] QVIOStatus ReadInt8(int8_t& r_value);
    [[nodiscard]] QVIOStatus ReadUInt16(uint16_t& r_value);
    [[nodiscard]] QVIOStatus ReadInt16(int16_t& r_value);
    [[nodiscard]] QVIOStatus ReadUInt32(uint32_t& r_value);
    [[nodiscard]] QVIOStatus ReadInt32(int32_t& r_value);
    [[nodiscard]] QVIOStatus ReadUInt64(uint64_t& r_value);
    [[nodiscard]] QVIOStatus ReadFloat32(float& r_value);
    [[nodiscard]] QVIOStatus ReadFloat64(double& r_value);
    // Unicode: a 32-bit count and UTF-8; native: characters up to a zero byte.
    [[nodiscard]] QVIOStatus ReadString(QVStringRef& r_string, bool unicode);
    [[nodiscard]] QVIOStatus ReadName(QVNameRef& r_name, bool unicode);
    // A native string, mapped from the Mac set when from_mac.
    [[nodiscard]] QVIOStatus ReadLegacyString(QVStringRef& r_string, bool from_mac);
    [[nodiscard]] QVIOStatus ReadColor(QVColor& r_color);
    // The next count bytes into the buffer, or skipped without one.
    [[nodiscard]] QVIOStatus ReadBytes(void* buffer, uint32_t count);
    // The start of the current record's payload.
    void Mark();
    // To the mark plus the record's length; an error when more than that was read.
    [[nodiscard]] QVIOStatus SkipToRecordEnd(uint32_t length);
    // Reads the rest of the section off the handle, leaving it just after the section.
    [[nodiscard]] QVIOStatus SkipRemaining();
    // The handle the section is read from.
    QVIOHandle* GetHandle() const { return handle_; }

protected:
    // The section bytes not read yet, in the buffer and on the handle.
    uint64_t Left() const { return uint64_t(end_ - position_) + remaining_; }

    QVIOHandle* handle_;
    int32_t mark_ = 0;
    uint8_t* buffer_ = nullptr;
    uint32_t position_ = 0;
    uint32_t end_ = 0;
    uint32_t remaining_;
    bool terminated_;
};

class QVObjectOutputStream {
public:
    explicit QVObjectOutputStream(QVIOHandle* handle);
    QVObjectOutputStream(const QVObjectOutputStream&) = delete;
    QVObjectOutputStream& operator=(const QVObjectOutputStream&) = delete;

    // Frees the buffer without writing it: the owner flushes with the final flag first.
    virtual ~QVObjectOutputStream();
    [[nodiscard]] virtual QVIOStatus Flush(bool final);

    [[nodiscard]] QVIOStatus WriteTag(uint32_t kind, uint32_t length);
    [[nodiscard]] QVIOStatus WriteUInt8(uint8_t value);
    [[nodiscard]] QVIOStatus WriteUInt16(uint16_t value);
    [[nodiscard]] QVIOStatus WriteUInt32(uint32_t value);
    [[nodiscard]] QVIOStatus WriteUInt64(uint64_t value);
    [[nodiscard]] QVIOStatus WriteFloat32(float value);
    [[nodiscard]] QVIOStatus WriteFloat64(double value);
    [[nodiscard]] QVIOStatus WriteString(QVStringRef string, bool unicode);
    [[nodiscard]] QVIOStatus WriteName(QVNameRef name, bool unicode);
    [[nodiscard]] QVIOStatus WriteColor(const QVColor& color);
    [[nodiscard]] QVIOStatus WriteBytes(const void* bytes, uint32_t count);
    // The bytes WriteString gives: UTF-8 plus 4, or the characters plus 1.
    static uint32_t MeasureString(QVStringRef string, bool unicode);

protected:
    QVIOHandle* handle_;
    uint8_t* buffer_ = nullptr;
    uint32_t flushing_ = 0;
    uint32_t fill_ = 0;
};

extern "C" {

// The tag word or words of a record: the short form while the kind is below 256 and the length
// at most 0x7FFFFF. Answers the word count (1 or 2).
uint32_t QVObjectStreamEncodeTag(uint32_t kind, uint32_t length, uint32_t r_words[2]);
// The header size a tag takes (4 or 8).
uint32_t QVObjectStreamMeasureTag(uint32_t kind, uint32_t length);

}  // extern "C"
