// Byte streams of the engine: files, devices, pipes, mapped files and memory all read and write
// through one abstract handle. A handle is deleted by its Close.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "foundation/string.h"

class QVIOHandle {
public:
    // Closes the stream and deletes the handle.
    virtual void Close() = 0;
    // Whether the last read stopped at the end of the data.
    virtual bool IsEof() = 0;
    // Reads up to count bytes; r_read is always set, also on failure.
    virtual bool Read(void* buffer, uint32_t count, uint32_t& r_read) = 0;
    virtual bool Write(const void* bytes, uint32_t count) = 0;
    // origin > 0 from the start, 0 from the current position, < 0 from the end.
    virtual bool Seek(int64_t offset, int32_t origin) = 0;
    // Ends the data at the current position.
    virtual bool Truncate() = 0;
    // Drops read-ahead: the position is read from the underlying object and set again.
    virtual bool Sync() = 0;
    virtual bool Flush() = 0;
    // Keeps one byte for the next read; fails when one is already kept.
    virtual bool PutBack(uint8_t byte) = 0;
    virtual uint64_t Tell() = 0;
    // The native object behind the stream: a descriptor or handle, or the memory buffer.
    virtual void* GetFilePointer() = 0;
    virtual uint64_t GetFileSize() = 0;
    // Hands over the buffer of a memory handle (the caller frees it with QVMemoryDeallocate);
    // null for every other kind.
    virtual void* TakeBuffer(uint64_t& r_length) = 0;
    virtual ~QVIOHandle() = default;
};

// A memory handle. Read-only over bytes it may or may not own, or growable: writes then go in
// at the position, extending the buffer.
class QVMemoryIOHandle : public QVIOHandle {
public:
    // A growable handle, empty.
    QVMemoryIOHandle() = default;
    // A read-only handle over length bytes; owns them (a QVMemoryAllocate block) when asked.
    QVMemoryIOHandle(const void* bytes, uint64_t length, bool owns);

    void Close() override;
    bool IsEof() override { return at_end_; }
    bool Read(void* buffer, uint32_t count, uint32_t& r_read) override;
    bool Write(const void* bytes, uint32_t count) override;
    bool Seek(int64_t offset, int32_t origin) override;
    bool Truncate() override;
    bool Sync() override { return true; }
    bool Flush() override { return true; }
    bool PutBack(uint8_t byte) override;
    uint64_t Tell() override { return position_; }
    void* GetFilePointer() override { return buffer_; }
    uint64_t GetFileSize() override { return length_; }
    void* TakeBuffer(uint64_t& r_length) override;
    ~QVMemoryIOHandle() override;

protected:
    uint8_t* buffer_ = nullptr;
    uint64_t length_ = 0;
    uint64_t capacity_ = 0;
    uint64_t position_ = 0;
    bool owns_ = true;
    bool growable_ = true;
    bool at_end_ = false;
};

extern "C" {

// The file encoding codes of QVIODetectByteOrderMark.
enum : uint32_t {
    kQVFileEncodingNative = 1,
    kQVFileEncodingUTF8 = 2,
    kQVFileEncodingUTF16 = 3,
    kQVFileEncodingUTF16LE = 4,
    kQVFileEncodingUTF16BE = 5,
    kQVFileEncodingUTF32 = 6,
    kQVFileEncodingUTF32LE = 7,
    kQVFileEncodingUTF32BE = 8,
};

// The outcomes of QVIOReadExact and QVIOTakeMemoryContents32.
enum : uint32_t {
    kQVIOStatusOk = 0,
    kQVIOStatusError = 2,
};

// A handle that reads the bytes without owning them; null when memory runs out.
QVIOHandle* QVIOCreateMemoryReader(const void* bytes, uint64_t length);
// Closes the handle the variable holds and clears it.
void QVIOClose(QVIOHandle*& x_handle);
// kQVIOStatusOk when exactly count bytes were read; an error for a missing handle or buffer, a
// set abort flag or fewer bytes.
uint32_t QVIOReadExact(void* buffer, uint32_t count, QVIOHandle* handle);
// Reads up to four bytes at the handle's position and goes back: the encoding its mark names
// and the mark's length (native and 0 without a mark).
uint32_t QVIODetectByteOrderMark(QVIOHandle* handle, uint32_t& r_mark_length);
// Takes the buffer out of a memory handle and closes it; fails at 4 GiB or more.
uint32_t QVIOTakeMemoryContents32(QVIOHandle* handle, void*& r_bytes, uint32_t& r_length);
// The string encoding that a file encoding code reads as.
QVStringEncoding QVFileEncodingToStringEncoding(uint32_t file_encoding);

}  // extern "C"

// Raised when a script is asked to stop (the abort key, the timer thread); reads of whole files
// give up on it. The script core raises and clears it.
extern std::atomic<bool> gQVAbortRequested;
