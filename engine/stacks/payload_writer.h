// The writer of an embedded project: sections framed as the payload reader reads them, raw
// deflated, padded to whole words with a partner word after them, and the words chained from
// the end backwards.
#pragma once

#include <cstdint>

#include <zlib.h>

#include "engine/exec/digests.h"

class QVPayloadWriter {
public:
    QVPayloadWriter() = default;
    QVPayloadWriter(const QVPayloadWriter&) = delete;
    QVPayloadWriter& operator=(const QVPayloadWriter&) = delete;
    ~QVPayloadWriter();

    // A section: its header, the body and zero bytes to a multiple of 4. False when the type
    // does not fit a header, memory runs out or the payload is finished.
    [[nodiscard]] bool AddSection(uint32_t type, const void* body, uint32_t length);
    // A checksum section (2): the digest of every byte of the sections before it (16 zero bytes
    // for the first section).
    [[nodiscard]] bool AddChecksum();
    // Ends the deflate stream and chains the words; after it only the payload may be read.
    [[nodiscard]] bool Finish();

    // The stored payload once finished (a multiple of 4 bytes), owned by the writer.
    const uint8_t* GetPayload() const { return finished_ ? output_ : nullptr; }
    uint32_t GetPayloadLength() const { return finished_ ? output_fill_ : 0; }

    // Set up by QVPayloadWriterCreate.
    [[nodiscard]] bool Initialize();

private:
    // Deflates the bytes (or, with the flush, what the deflater holds) into the output.
    [[nodiscard]] bool Deflate(const void* bytes, uint32_t count, int flush);
    [[nodiscard]] bool Reserve(uint64_t count);

    z_stream deflater_ = {};
    bool deflater_ready_ = false;
    bool finished_ = false;
    bool failed_ = false;
    uint8_t* output_ = nullptr;
    uint32_t output_capacity_ = 0;
    uint32_t output_fill_ = 0;
    QVMd5Context digest_;
};

extern "C" {

// The partner word after the deflate stream: any word would do, the reader never inflates it.
extern const uint8_t kQVPayloadPartnerWord[4];

// A writer with no section yet; false (nothing left made) when memory or the deflater cannot
// be had.
[[nodiscard]] bool QVPayloadWriterCreate(QVPayloadWriter*& r_writer);
// Frees the deflater and the payload; none is nothing.
void QVPayloadWriterDestroy(QVPayloadWriter* writer);

}  // extern "C"
