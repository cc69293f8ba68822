// What the image writers share: one row buffer, and writes that count their bytes and stop at
// the first that fails.
#pragma once

#include <cstdint>

#include "engine/images/image_bitmap.h"
#include "engine/platform/io_handle.h"
#include "foundation/value.h"

class QVCodecOutput {
public:
    explicit QVCodecOutput(QVIOHandle* stream) : m_stream(stream) {}
    ~QVCodecOutput() { QVMemoryDeallocate(m_row); }
    QVCodecOutput(const QVCodecOutput&) = delete;
    QVCodecOutput& operator=(const QVCodecOutput&) = delete;

    // A zeroed buffer of the size, kept for the writer's length; false when it cannot be made.
    [[nodiscard]] bool MakeRow(uint64_t size) {
        if (size > UINT32_MAX || !QVMemoryAllocate(size_t(size == 0 ? 1 : size), m_row))
            return false;
        m_row_size = uint32_t(size);
        for (uint32_t i = 0; i < m_row_size; ++i)
            static_cast<uint8_t*>(m_row)[i] = 0;
        return true;
    }
    uint8_t* Row() const { return static_cast<uint8_t*>(m_row); }
    [[nodiscard]] bool WriteRow() { return Write(m_row, m_row_size); }
    [[nodiscard]] bool Write(const void* bytes, uint32_t count) {
        if (count != 0 && QVIOWrite(bytes, 1, count, m_stream) != kQVIOStatusOk) return false;
        m_written += count;
        return true;
    }
    uint64_t GetWritten() const { return m_written; }

private:
    QVIOHandle* m_stream;
    void* m_row = nullptr;
    uint32_t m_row_size = 0;
    uint64_t m_written = 0;
};

// The pixels of row y.
inline const uint32_t* QVImageBitmapRow(const QVImageBitmap* bitmap, uint32_t y) {
    return reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(bitmap->data) +
                                             uint64_t{y} * bitmap->stride);
}
inline uint32_t* QVImageBitmapRow(QVImageBitmap* bitmap, uint32_t y) {
    return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(bitmap->data) +
                                       uint64_t{y} * bitmap->stride);
}

// Indexes packed most significant bits first at 1, 2, 4 or 8 bits each; the row is zeroed
// first, so the unused low bits of its last byte stay 0.
inline void QVPackIndexes(const uint8_t* indexes, uint32_t count, uint32_t bits, uint8_t* out,
                          uint32_t out_size) {
    for (uint32_t i = 0; i < out_size; ++i)
        out[i] = 0;
    uint32_t per_byte = 8 / bits;
    for (uint32_t i = 0; i < count; ++i)
        out[i / per_byte] |=
            uint8_t((indexes[i] & ((1u << bits) - 1)) << (8 - bits - (i % per_byte) * bits));
}
