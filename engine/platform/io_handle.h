// Byte streams of the engine: files, devices, pipes, mapped files and memory all read and write
// through one abstract handle. A handle is deleted by its Close.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "foundation/data.h"
#include "foundation/string.h"

class QVBufferedIOHandle;
class QVMemoryIOHandle;

class QVIOHandle {
public:
    // ---- Virtual operations, in slot order ----
    // Closes the stream and deletes the handle.
    virtual void Close() = 0;
    // Whether the last read stopped at the end of the data.
    [[nodiscard]] virtual bool IsExhausted() = 0;
    // Reads up to count bytes; r_read is always set, also on failure.
    [[nodiscard]] virtual bool Read(void* buffer, uint32_t count, uint32_t& r_read) = 0;
    [[nodiscard]] virtual bool Write(const void* bytes, uint32_t count) = 0;
    // origin > 0 from the start, 0 from the current position, < 0 from the end.
    [[nodiscard]] virtual bool Seek(int64_t offset, int32_t origin) = 0;
    // Ends the data at the current position.
    [[nodiscard]] virtual bool Truncate() = 0;
    [[nodiscard]] virtual bool Flush() = 0;
    // Drops read-ahead: the position is read from the underlying object and set again.
    [[nodiscard]] virtual bool Sync() = 0;
    // Gives one byte back to the next read.
    [[nodiscard]] virtual bool PutBack(uint8_t byte) = 0;
    virtual uint64_t Tell() = 0;
    // The bytes of a memory handle; for the other kinds the native object behind the stream
    // (a descriptor or handle).
    virtual void* GetBuffer() = 0;
    virtual uint64_t GetLength() = 0;
    // Hands over the buffer of a memory handle (the caller frees it with QVMemoryDeallocate) and
    // leaves the handle empty; false for every other kind.
    [[nodiscard]] virtual bool TakeBuffer(void*& r_bytes, uint64_t& r_length) = 0;
    virtual ~QVIOHandle() = default;

    [[nodiscard]] bool IsAtEnd() { return Tell() == GetLength(); }
    // The handle itself when it is a buffered one, whose small fields then move without a call;
    // null for every other kind.
    QVBufferedIOHandle* AsBuffered() { return buffered_; }
    // The same for a memory handle that allows it (a mapped file is one).
    QVMemoryIOHandle* AsMemory() { return memory_; }

protected:
    QVBufferedIOHandle* buffered_ = nullptr;
    QVMemoryIOHandle* memory_ = nullptr;
};

// A memory handle: read-only over borrowed bytes (capacity 0), or a growable writer that owns its
// buffer.
class QVMemoryIOHandle : public QVIOHandle {
public:
    // A growable handle, empty.
    QVMemoryIOHandle() = default;
    // A read-only handle over length bytes it never frees.
    QVMemoryIOHandle(const void* bytes, uint64_t length);

    void Close() override;
    [[nodiscard]] bool IsExhausted() override { return exhausted_; }
    [[nodiscard]] bool Read(void* buffer, uint32_t count, uint32_t& r_read) override;
    [[nodiscard]] bool Write(const void* bytes, uint32_t count) override;
    [[nodiscard]] bool Seek(int64_t offset, int32_t origin) override;
    [[nodiscard]] bool Truncate() override;
    [[nodiscard]] bool Flush() override { return true; }
    [[nodiscard]] bool Sync() override { return true; }
    [[nodiscard]] bool PutBack(uint8_t byte) override;
    uint64_t Tell() override { return position_; }
    void* GetBuffer() override { return buffer_; }
    uint64_t GetLength() override { return length_; }
    [[nodiscard]] bool TakeBuffer(void*& r_bytes, uint64_t& r_length) override;
    ~QVMemoryIOHandle() override;

    uint64_t GetCapacity() const { return capacity_; }
    // Lets the typed primitives move fields straight through the bytes (AsMemory): only for a
    // handle whose Read and Write are these, which a kind that overrides them would bypass.
    void AllowInlineFields() { memory_ = this; }

    // A field of N bytes read or written as Read and Write would, inline; false, nothing moved,
    // where they need their full path (the end of the data, a buffer to grow).
    template <uint32_t N>
    [[nodiscard]] bool ReadField(void* out) {
        return ReadSpan(out, N);
    }
    template <uint32_t N>
    [[nodiscard]] bool WriteField(const void* in) {
        return WriteSpan(in, N);
    }
    [[nodiscard]] bool ReadSpan(void* out, uint32_t count) {
        if (position_ > length_ || count > length_ - position_) return false;
        if (count != 0) std::memcpy(out, buffer_ + position_, count);
        position_ += count;
        exhausted_ = false;
        return true;
    }
    // The bytes from the position to the end, for a reader that moves through them itself and
    // then gives back where it stopped (EndReadWindow); false where reads need their full path.
    [[nodiscard]] bool BeginReadWindow(const uint8_t*& r_at, const uint8_t*& r_end) const {
        if (position_ > length_) return false;
        r_at = buffer_ + position_;
        r_end = buffer_ + length_;
        return true;
    }
    // Where such a reader stopped, after reading at least one byte of the window.
    void EndReadWindow(const uint8_t* at) {
        position_ = uint64_t(at - buffer_);
        exhausted_ = false;
    }
    [[nodiscard]] bool WriteSpan(const void* in, uint32_t count) {
        if (!writable_ || position_ > capacity_ || count > capacity_ - position_) return false;
        if (count != 0) std::memcpy(buffer_ + position_, in, count);
        position_ += count;
        exhausted_ = false;
        if (position_ > length_) length_ = position_;
        return true;
    }

protected:
    uint8_t* buffer_ = nullptr;
    uint64_t position_ = 0;
    uint64_t length_ = 0;
    uint64_t capacity_ = 0;
    bool exhausted_ = false;
    bool writable_ = true;
};

// A handle that reads and writes the handle it owns through a buffer of 64 KiB, so that the many
// small reads and writes of a record stream cost one call below per buffer. Seeks within the
// bytes buffered stay in the buffer (a length patched just behind the writer costs nothing).
// The length is the one below at the start and grows with what is written. A write the handle
// below refuses is reported by the write, flush or seek that passes the bytes on, and every
// later write and flush fail too; Close passes on what is left without a report, so a writer
// that must know flushes first.
class QVBufferedIOHandle : public QVIOHandle {
public:
    static constexpr uint32_t kCapacity = 65536;

    explicit QVBufferedIOHandle(QVIOHandle* below);
    // Over a handle whose position and length the caller knows, as after a truncating open.
    QVBufferedIOHandle(QVIOHandle* below, uint64_t base, uint64_t length);

    void Close() override;
    [[nodiscard]] bool IsExhausted() override { return exhausted_; }
    [[nodiscard]] bool Read(void* buffer, uint32_t count, uint32_t& r_read) override;
    [[nodiscard]] bool Write(const void* bytes, uint32_t count) override;
    [[nodiscard]] bool Seek(int64_t offset, int32_t origin) override;
    [[nodiscard]] bool Truncate() override;
    [[nodiscard]] bool Flush() override;
    [[nodiscard]] bool Sync() override;
    // The byte before the position is read again (the data still holds it).
    [[nodiscard]] bool PutBack(uint8_t byte) override;
    uint64_t Tell() override { return base_ + at_; }
    // The native object of the handle below, which is then at this handle's position.
    void* GetBuffer() override;
    uint64_t GetLength() override;
    [[nodiscard]] bool TakeBuffer(void*&, uint64_t&) override { return false; }

    // A field of N bytes read from or written into the buffer as Read and Write would, inline;
    // false, nothing moved, where they need their full path.
    template <uint32_t N>
    [[nodiscard]] bool ReadField(void* out) {
        return ReadSpan(out, N);
    }
    template <uint32_t N>
    [[nodiscard]] bool WriteField(const void* in) {
        return WriteSpan(in, N);
    }
    // PutBack while the byte is still in the buffer; false where it needs its full path.
    [[nodiscard]] bool PutBackInBuffer() {
        if (at_ == 0) return false;
        at_ -= 1;
        exhausted_ = false;
        return true;
    }
    // The same for a run of bytes the buffer holds or has room for.
    [[nodiscard]] bool ReadSpan(void* out, uint32_t count) {
        if (dirty_ || count > fill_ - at_) return false;
        if (count != 0) std::memcpy(out, buffer_ + at_, count);
        at_ += count;
        exhausted_ = false;
        return true;
    }
    // The bytes buffered from the position on, for a reader that moves through them itself and
    // then gives back where it stopped (EndReadWindow); false where reads need their full path.
    [[nodiscard]] bool BeginReadWindow(const uint8_t*& r_at, const uint8_t*& r_end) const {
        if (dirty_ || at_ > fill_) return false;
        r_at = buffer_ + at_;
        r_end = buffer_ + fill_;
        return true;
    }
    // Where such a reader stopped, after reading at least one byte of the window.
    void EndReadWindow(const uint8_t* at) {
        at_ = uint32_t(at - buffer_);
        exhausted_ = false;
    }
    [[nodiscard]] bool WriteSpan(const void* in, uint32_t count) {
        // Dirty only while nothing failed.
        if (!dirty_ || count > kCapacity - at_) return false;
        if (count != 0) std::memcpy(buffer_ + at_, in, count);
        at_ += count;
        if (at_ > fill_) fill_ = at_;
        if (base_ + fill_ > length_) length_ = base_ + fill_;
        return true;
    }

private:
    // Writes the bytes not written yet; the buffer then holds what the file holds there.
    [[nodiscard]] bool Spill();
    // Spills and empties the buffer, the handle below at the position.
    [[nodiscard]] bool Drop();
    // A read that needs the handle below; a write that starts the buffer, fills it or passes
    // it by.
    [[nodiscard]] bool ReadThrough(void* buffer, uint32_t count, uint32_t& r_read);
    [[nodiscard]] bool WriteThrough(const uint8_t* in, uint32_t count);

    QVIOHandle* below_;
    // The offset of the buffer's first byte. Clean, the handle below is at base_ + fill_;
    // dirty (bytes not written yet), at base_.
    uint64_t base_;
    uint64_t length_;
    uint32_t fill_ = 0;
    uint32_t at_ = 0;
    bool dirty_ = false;
    bool failed_ = false;
    bool exhausted_ = false;
    uint8_t buffer_[kCapacity];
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

// The answer of every stream primitive and of every object load and save.
typedef uint32_t QVIOStatus;
enum : uint32_t {
    kQVIOStatusOk = 0,
    kQVIOStatusError = 2,
    kQVIOStatusEndOfStream = 3,
};

// A handle that reads the bytes without owning them; null when memory runs out.
QVIOHandle* QVIOCreateMemoryReader(const void* bytes, uint64_t length);
// An empty growable handle; null when memory runs out.
QVIOHandle* QVIOCreateMemoryWriter(void);
// Closes the handle the variable holds and clears it.
void QVIOClose(QVIOHandle*& x_handle);
// Ok when exactly count bytes were read; an error for a missing handle or buffer, a set abort
// flag, a failed read or fewer bytes. QVIORead is the same.
[[nodiscard]] QVIOStatus QVIOReadExact(void* buffer, uint32_t count, QVIOHandle* handle);
[[nodiscard]] QVIOStatus QVIORead(void* buffer, uint32_t count, QVIOHandle* handle);
// Up to count bytes: end of stream (with r_read still given) when the read reached the end.
[[nodiscard]] QVIOStatus QVIOReadUpTo(void* buffer, uint32_t count, QVIOHandle* handle,
                                      uint32_t& r_read);
// size times count bytes; QVIOWrite is the same.
[[nodiscard]] QVIOStatus QVIOWriteItems(const void* buffer, uint32_t size, uint32_t count,
                                        QVIOHandle* handle);
[[nodiscard]] QVIOStatus QVIOWrite(const void* buffer, uint32_t size, uint32_t count,
                                   QVIOHandle* handle);
// Writes at a position from the start and goes back: patches a length written before its data.
[[nodiscard]] QVIOStatus QVIOWriteAt(const void* bytes, uint32_t count, uint64_t position,
                                     QVIOHandle* handle);
[[nodiscard]] QVIOStatus QVIOSeekRelative(int64_t offset, QVIOHandle* handle);
[[nodiscard]] QVIOStatus QVIOSeekSet(int64_t offset, QVIOHandle* handle);
[[nodiscard]] QVIOStatus QVIOSeekFromEnd(int64_t offset, QVIOHandle* handle);
uint64_t QVIOTell(QVIOHandle* handle);
uint64_t QVIOGetLength(QVIOHandle* handle);
[[nodiscard]] QVIOStatus QVIOPutBack(uint8_t byte, QVIOHandle* handle);
[[nodiscard]] QVIOStatus QVIOFlush(QVIOHandle* handle);
// The bytes from the position to the end as new data.
[[nodiscard]] QVIOStatus QVIOReadRemainingData(QVIOHandle* handle, QVDataRef& r_data);
// One line of text into the buffer, ended with a zero byte where its line feed was; the handle
// is left just after the line feed. A line the buffer cannot hold is cut and goes on at the next
// read. With nothing left to read: an empty line and end of stream.
[[nodiscard]] QVIOStatus QVIOReadLine(char* buffer, uint32_t capacity, QVIOHandle* handle);
// The encoding a byte-order mark at the start of the bytes names, and the mark's length (native
// and 0 without a mark).
uint32_t QVTextDetectByteOrderMark(const void* bytes, uint32_t length, uint32_t& r_mark_length);
// The same for the first bytes of the handle's data; the position stays where it was.
uint32_t QVIODetectByteOrderMark(QVIOHandle* handle, uint32_t& r_mark_length);
// Takes the buffer out of a memory handle and closes it; an error when none can be handed out.
[[nodiscard]] QVIOStatus QVIOTakeMemoryContents(QVIOHandle* handle, void*& r_bytes,
                                                uint64_t& r_length);
// The same, but 4 GiB or more frees the bytes and is an error.
[[nodiscard]] QVIOStatus QVIOTakeMemoryContents32(QVIOHandle* handle, void*& r_bytes,
                                                  uint32_t& r_length);
// The string encoding that a file encoding code reads as.
QVStringEncoding QVFileEncodingToStringEncoding(uint32_t file_encoding);

}  // extern "C"

// Raised when a script is asked to stop (the abort key, the timer thread); reads of whole files
// give up on it. The script core raises and clears it.
extern std::atomic<bool> gQVAbortRequested;

// QVIOReadExact and QVIOWriteItems for a field of N bytes, kept inline for the buffered handle
// that record streams read and write through: a stack file is mostly such fields.
// Memory handles (pickles, mapped files, stacks in a standalone) take the same inline path.
template <uint32_t N>
[[nodiscard]] inline QVIOStatus QVIOReadField(void* buffer, QVIOHandle* handle) {
    if (handle != nullptr && !gQVAbortRequested.load(std::memory_order_relaxed)) {
        if (QVBufferedIOHandle* buffered = handle->AsBuffered()) {
            if (buffered->ReadField<N>(buffer)) return kQVIOStatusOk;
        } else if (QVMemoryIOHandle* memory = handle->AsMemory()) {
            if (memory->ReadField<N>(buffer)) return kQVIOStatusOk;
        }
    }
    return QVIOReadExact(buffer, N, handle);
}

// QVIOPutBack inline: every record list ends by giving back the byte after it.
[[nodiscard]] inline QVIOStatus QVIOPutBackField(uint8_t byte, QVIOHandle* handle) {
    if (handle != nullptr)
        if (QVBufferedIOHandle* buffered = handle->AsBuffered())
            if (buffered->PutBackInBuffer()) return kQVIOStatusOk;
    return QVIOPutBack(byte, handle);
}

template <uint32_t N>
[[nodiscard]] inline QVIOStatus QVIOWriteField(const void* bytes, QVIOHandle* handle) {
    if (handle != nullptr) {
        if (QVBufferedIOHandle* buffered = handle->AsBuffered()) {
            if (buffered->WriteField<N>(bytes)) return kQVIOStatusOk;
        } else if (QVMemoryIOHandle* memory = handle->AsMemory()) {
            if (memory->WriteField<N>(bytes)) return kQVIOStatusOk;
        }
    }
    return QVIOWriteItems(bytes, N, 1, handle);
}
