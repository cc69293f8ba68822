// The reader of an embedded project: queued input (memory ranges and file ranges) whose words
// are unchained and inflated as a raw deflate stream, framed into typed sections that are handed
// one by one to a callback while they are inflated. Input goes through a 4096-byte buffer and
// the output buffer holds only section headers, so a project is never held whole in memory.
#pragma once

#include <cstdint>

#include <zlib.h>

#include "engine/exec/digests.h"
#include "engine/platform/io_handle.h"
#include "foundation/string.h"

class QVPayloadReader;

// A section: the digest of every byte inflated before its header, its type and body length and
// the handle its body reads through (valid only during the call). True goes on to the next.
typedef bool (*QVPayloadSectionCallback)(void* context, const uint8_t snapshot[16], uint32_t type,
                                         uint32_t length, QVIOHandle* body);

// The handle a section body reads through: forward only, never past the body. Tell is the count
// of body bytes consumed; Seek from the start moves forward within the body; Seek relative
// takes -1 once after a read, giving the last byte again; the rest fails and GetLength is 0.
class QVPayloadBodyHandle : public QVIOHandle {
public:
    explicit QVPayloadBodyHandle(QVPayloadReader& reader) : reader_(reader) {}

    // The reader owns the handle: closing only ends the body.
    void Close() override;
    bool IsExhausted() override;
    [[nodiscard]] bool Read(void* buffer, uint32_t count, uint32_t& r_read) override;
    [[nodiscard]] bool Write(const void*, uint32_t) override { return false; }
    [[nodiscard]] bool Seek(int64_t offset, int32_t origin) override;
    [[nodiscard]] bool Truncate() override { return false; }
    [[nodiscard]] bool Flush() override { return true; }
    [[nodiscard]] bool Sync() override { return true; }
    [[nodiscard]] bool PutBack(uint8_t) override { return false; }
    uint64_t Tell() override;
    void* GetBuffer() override { return nullptr; }
    uint64_t GetLength() override { return 0; }
    [[nodiscard]] bool TakeBuffer(void*&, uint64_t&) override { return false; }

private:
    QVPayloadReader& reader_;
};

class QVPayloadReader {
public:
    QVPayloadReader(QVPayloadSectionCallback callback, void* context);
    ~QVPayloadReader();

    // Queues a borrowed range; the bytes must stay until the sections are read.
    [[nodiscard]] bool AddMemoryBlock(const void* bytes, uint32_t length, bool streamed);
    // Queues the file's bytes from the offset; false when it does not open or is shorter.
    [[nodiscard]] bool AddFile(QVStringRef path, uint64_t offset, bool streamed);
    // Queues length bytes of the file from the offset (a section of a program file); false
    // when it does not open or does not hold them.
    [[nodiscard]] bool AddFileRange(QVStringRef path, uint64_t offset, uint64_t length,
                                    bool streamed);
    // Every section to the callback in order; true when each was taken, the deflate stream
    // ended and no input or partial header is left over.
    [[nodiscard]] bool ReadSections();

    // ---- What the body handle reads through ----
    // Up to count body bytes; false when inflating fails.
    [[nodiscard]] bool ReadBody(void* buffer, uint32_t count, uint32_t& r_read);
    // Consumes body bytes up to the position (from the body's start) without handing them out.
    [[nodiscard]] bool SkipBodyTo(uint64_t position);
    [[nodiscard]] bool StepBackOneByte();
    uint64_t GetBodyConsumed() const { return consumed_; }
    bool IsBodyExhausted() const { return body_closed_ || consumed_ >= length_; }
    void CloseBody() { body_closed_ = true; }

    // Set up by QVPayloadReaderCreate.
    [[nodiscard]] bool Initialize();

private:
    struct Block {
        Block* next;
        const uint8_t* bytes;  // a memory range, or none for a file
        QVIOHandle* file;      // owned
        uint64_t offset;
        uint64_t remaining;
    };

    [[nodiscard]] bool Queue(const uint8_t* bytes, QVIOHandle* file, uint64_t offset,
                             uint64_t length);
    // Copies count queued bytes; false when a file block cannot be read.
    [[nodiscard]] bool TakeQueued(uint8_t* buffer, uint32_t count);
    void DropBlock();
    // Inflates up to count bytes into the destination; the count made, or -1 on failure.
    [[nodiscard]] int64_t Inflate(uint8_t* destination, uint32_t count);
    [[nodiscard]] bool Refill();
    // At least count bytes in the output buffer unless the stream runs dry; false on failure.
    [[nodiscard]] bool MakeAvailable(uint32_t count);
    // Consumes count body bytes (a skip reads them into a scratch block).
    [[nodiscard]] bool Discard(uint64_t count);

    QVPayloadSectionCallback callback_;
    void* context_;
    Block* first_ = nullptr;
    Block* last_ = nullptr;
    uint64_t queued_ = 0;
    bool streamed_ = false;
    uint8_t* input_ = nullptr;
    uint32_t input_fill_ = 0;
    z_stream inflater_ = {};
    bool inflater_ready_ = false;
    bool stream_ended_ = false;
    bool input_ended_ = false;
    bool failed_ = false;
    uint8_t* output_ = nullptr;
    uint32_t output_capacity_ = 0;
    uint32_t output_fill_ = 0;
    QVMd5Context digest_;
    uint8_t snapshot_[16] = {};
    uint64_t length_ = 0;
    uint64_t consumed_ = 0;
    bool has_last_byte_ = false;
    uint8_t last_byte_ = 0;
    bool put_back_pending_ = false;
    bool body_closed_ = false;
    QVPayloadBodyHandle body_{*this};
};

extern "C" {

// A reader calling the callback for each section; false (nothing left made) when memory or
// the inflater cannot be had.
[[nodiscard]] bool QVPayloadReaderCreate(QVPayloadSectionCallback callback, void* context,
                                         QVPayloadReader*& r_reader);
// Closes the queued files and frees the buffers and the inflater; none is nothing.
void QVPayloadReaderDestroy(QVPayloadReader* reader);

}  // extern "C"
