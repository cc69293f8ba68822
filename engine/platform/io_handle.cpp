// The memory handle and the stream helpers shared by every kind of handle.
#include "engine/platform/io_handle.h"

#include <cstring>
#include <new>

#include "foundation/value.h"

std::atomic<bool> gQVAbortRequested{false};

// The const is cast away only to share buffer_ with the writer: with writable_ false, Write and
// Truncate refuse and the destructor leaves the bytes alone. The caller must keep them alive while
// the handle reads.
QVMemoryIOHandle::QVMemoryIOHandle(const void* bytes, uint64_t length)
    : buffer_(static_cast<uint8_t*>(const_cast<void*>(bytes))), length_(length), writable_(false) {}

QVMemoryIOHandle::~QVMemoryIOHandle() {
    // writable_ also marks ownership. TakeBuffer sets it on a former reader, but clears buffer_
    // first, so borrowed bytes never get here.
    if (writable_) QVMemoryDeallocate(buffer_);
}

void QVMemoryIOHandle::Close() {
    delete this;
}

// A short read is no failure: with 3 bytes left and 8 asked it copies 3, sets exhausted_ and
// answers true, so callers must look at r_read.
bool QVMemoryIOHandle::Read(void* buffer, uint32_t count, uint32_t& r_read) {
    uint64_t left = position_ < length_ ? length_ - position_ : 0;
    uint32_t taken = left < count ? uint32_t(left) : count;
    if (taken != 0) std::memcpy(buffer, buffer_ + position_, taken);
    position_ += taken;
    r_read = taken;
    exhausted_ = taken < count;
    return true;
}

namespace {

constexpr uint64_t kPage = 4096;
constexpr uint64_t kMiB = 1048576;

// The capacity a writer grows to for data ending at end: a page more, then the next power of two
// strictly above; from 8 MiB one eighth more in whole MiB.
uint64_t GrownCapacity(uint64_t end) {
    // Adding a page before rounding down leaves room beyond end: 100 gives 4096, and 4096 gives
    // 8192.
    uint64_t size = (end + kPage) / kPage * kPage;
    if (size < 8 * kMiB) {
        uint64_t capacity = 1;
        while (capacity <= size)
            capacity <<= 1;
        return capacity;
    }
    // For an end of 8 MiB, size is 8 MiB and 4 KiB, an eighth more is just over 9 MiB, and
    // rounding gives 10 MiB. The two comparisons catch sums that wrap around.
    uint64_t grown = size + size / 8;
    if (grown < size) grown = size;
    uint64_t rounded = (grown + kMiB - 1) / kMiB * kMiB;
    return rounded < grown ? grown : rounded;
}

}  // namespace

bool QVMemoryIOHandle::Write(const void* bytes, uint32_t count) {
    if (!writable_) return false;
    uint64_t end = position_ + count;
    if (end > capacity_) {
        uint64_t capacity = GrownCapacity(end);
        // Where size_t is narrower than 64 bits, the cast below would cut the capacity. The
        // members change only once the reallocation has succeeded, so a refused write leaves them
        // as they were.
        if (capacity > SIZE_MAX) return false;
        void* grown = buffer_;
        if (!QVMemoryReallocate(grown, size_t(capacity), grown)) return false;
        buffer_ = static_cast<uint8_t*>(grown);
        capacity_ = capacity;
    }
    if (count != 0) std::memcpy(buffer_ + position_, bytes, count);
    position_ = end;
    exhausted_ = false;
    if (end > length_) length_ = end;
    return true;
}

bool QVMemoryIOHandle::Seek(int64_t offset, int32_t origin) {
    int64_t base = origin > 0 ? 0 : origin == 0 ? int64_t(position_) : int64_t(length_);
    int64_t target = base + offset;
    // The end itself is a valid target but nothing past it, so a write cannot leave a gap of unset
    // bytes. With length 10, -3 from the end lands on 7 and -11 is refused.
    if (target < 0 || uint64_t(target) > length_) return false;
    position_ = uint64_t(target);
    exhausted_ = false;
    return true;
}

bool QVMemoryIOHandle::Truncate() {
    if (!writable_) return false;
    length_ = position_;
    return true;
}

bool QVMemoryIOHandle::PutBack(uint8_t) {
    // The byte given is the one before the position: the data still holds it.
    if (position_ == 0) return false;
    position_ -= 1;
    return true;
}

bool QVMemoryIOHandle::TakeBuffer(void*& r_bytes, uint64_t& r_length) {
    if (length_ > SIZE_MAX) return false;
    void* bytes = nullptr;
    if (!writable_) {
        // The bytes are borrowed: hand out a copy.
        if (length_ != 0 && !QVMemoryAllocateCopy(buffer_, size_t(length_), bytes)) return false;
    } else {
        bytes = buffer_;
        if (length_ == 0) {
            QVMemoryDeallocate(bytes);
            bytes = nullptr;
        } else if (length_ < capacity_ && !QVMemoryReallocate(bytes, size_t(length_), bytes)) {
            return false;
        }
    }
    // Reached only when nothing failed, so a refusal leaves the members untouched. Clearing
    // buffer_ keeps the destructor from freeing what the caller now owns. The handle is then an
    // empty writer, even if it began as a reader.
    r_bytes = bytes;
    r_length = length_;
    buffer_ = nullptr;
    position_ = length_ = capacity_ = 0;
    writable_ = true;
    return true;
}

QVBufferedIOHandle::QVBufferedIOHandle(QVIOHandle* below)
    : QVBufferedIOHandle(below, below->Tell(), below->GetLength()) {}

// The handle below must already stand at base, since a clean buffer means it is at base_ + fill_,
// and fill_ is zero. Setting buffered_ opens the inline path of the field helpers.
QVBufferedIOHandle::QVBufferedIOHandle(QVIOHandle* below, uint64_t base, uint64_t length)
    : below_(below), base_(base), length_(length) {
    buffered_ = this;
}

void QVBufferedIOHandle::Close() {
    // Nobody is left to hear of a failure: a writer that must know has flushed.
    (void)Spill();
    below_->Close();
    delete this;
}

bool QVBufferedIOHandle::Spill() {
    if (!dirty_) return true;
    // Cleared before the write, so that after a failure the inline writes, which need it set, are
    // shut off and later writes reach WriteThrough, where failed_ stops them. After a success the
    // buffer stays readable, as its bytes match the file.
    dirty_ = false;
    if (below_->Write(buffer_, fill_)) return true;
    failed_ = true;
    // What the handle below took is unknown: it is put where the buffer ends, best effort.
    (void)below_->Seek(int64_t(base_ + fill_), 1);
    return false;
}

bool QVBufferedIOHandle::Drop() {
    uint64_t here = Tell();
    if (!Spill()) return false;
    // After the spill the handle below stands at base_ + fill_, so it moves only if the position
    // is elsewhere. With base_ 1000, fill_ 300 and at_ 100 it goes back to 1100, the new base_.
    if (at_ != fill_ && !below_->Seek(int64_t(here), 1)) return false;
    base_ = here;
    fill_ = at_ = 0;
    return true;
}

bool QVBufferedIOHandle::Read(void* buffer, uint32_t count, uint32_t& r_read) {
    // The usual read: a field of a few bytes from the bytes buffered.
    if (!dirty_ && count <= fill_ - at_) {
        auto out = static_cast<uint8_t*>(buffer);
        const uint8_t* in = buffer_ + at_;
        if (count <= 8) {
            for (uint32_t i = 0; i < count; ++i)
                out[i] = in[i];
        } else {
            std::memcpy(out, in, count);
        }
        at_ += count;
        r_read = count;
        exhausted_ = false;
        return true;
    }
    return ReadThrough(buffer, count, r_read);
}

[[gnu::noinline]] bool QVBufferedIOHandle::ReadThrough(void* buffer, uint32_t count,
                                                       uint32_t& r_read) {
    r_read = 0;
    // Unwritten bytes go down first, since a refill would overwrite them; the buffer still serves
    // what lies between at_ and fill_.
    if (!Spill()) return false;
    auto out = static_cast<uint8_t*>(buffer);
    uint32_t done = 0;
    bool ok = true;
    // A short answer from below does not end the read; only a failure or zero bytes does. For
    // 70000 bytes with 200 buffered, 200 are copied and the other 69800 are asked for straight
    // into the caller's memory.
    while (done < count) {
        if (at_ < fill_) {
            uint32_t taken = fill_ - at_ < count - done ? fill_ - at_ : count - done;
            std::memcpy(out + done, buffer_ + at_, taken);
            at_ += taken;
            done += taken;
            continue;
        }
        // The buffer is used up: the handle below is at its end.
        base_ += fill_;
        fill_ = at_ = 0;
        uint32_t got = 0;
        if (count - done >= kCapacity) {
            // A large read goes straight through.
            ok = below_->Read(out + done, count - done, got);
            base_ += got;
            done += got;
        } else {
            ok = below_->Read(buffer_, kCapacity, got);
            fill_ = got;
        }
        if (!ok || got == 0) break;
    }
    r_read = done;
    exhausted_ = ok && done < count;
    return ok;
}

bool QVBufferedIOHandle::Write(const void* bytes, uint32_t count) {
    auto in = static_cast<const uint8_t*>(bytes);
    // The usual write: a field of a few bytes more into a buffer already being written (dirty
    // only while nothing failed), copied here rather than through a call.
    if (dirty_ && count <= kCapacity - at_) {
        uint8_t* out = buffer_ + at_;
        if (count <= 8) {
            for (uint32_t i = 0; i < count; ++i)
                out[i] = in[i];
        } else {
            std::memcpy(out, in, count);
        }
        at_ += count;
        // After a seek back at_ may still be below fill_, which then stays, so a patched field
        // does not cut off the bytes behind it.
        if (at_ > fill_) fill_ = at_;
        if (base_ + fill_ > length_) length_ = base_ + fill_;
        return true;
    }
    return WriteThrough(in, count);
}

[[gnu::noinline]] bool QVBufferedIOHandle::WriteThrough(const uint8_t* in, uint32_t count) {
    if (failed_) return false;
    // A clean buffer has the handle below at base_ + fill_, but a dirty one needs it at base_,
    // where Spill will write. A used-up buffer moves its base forward to meet the handle; with
    // read-ahead left, the handle is sent back instead.
    if (!dirty_) {
        if (at_ == fill_) {
            // At the end of what was read: the buffer starts again here.
            base_ += fill_;
            fill_ = at_ = 0;
        } else if (!below_->Seek(int64_t(base_), 1)) {
            return false;
        }
        // Inside what was read, the buffer's bytes are the file's and go back with the new.
        if (count >= kCapacity && fill_ == 0) {
            // Nothing is buffered, so a large block can pass by without upsetting the order of the
            // bytes.
            if (!below_->Write(in, count)) {
                failed_ = true;
                return false;
            }
            base_ += count;
            if (base_ > length_) length_ = base_;
            return true;
        }
        dirty_ = true;
    }
    uint32_t done = 0;
    while (done < count) {
        // A full buffer is spilled only when more bytes are waiting. With 10 bytes buffered and
        // 70000 to write, 65526 fill it, it goes down, and 4474 stay buffered.
        if (at_ == kCapacity) {
            if (!Spill()) return false;
            base_ += fill_;
            fill_ = at_ = 0;
            dirty_ = true;
        }
        uint32_t room = kCapacity - at_;
        uint32_t taken = room < count - done ? room : count - done;
        std::memcpy(buffer_ + at_, in + done, taken);
        at_ += taken;
        done += taken;
        if (at_ > fill_) fill_ = at_;
    }
    if (base_ + fill_ > length_) length_ = base_ + fill_;
    return true;
}

bool QVBufferedIOHandle::Seek(int64_t offset, int32_t origin) {
    int64_t from = origin > 0 ? 0 : origin == 0 ? int64_t(Tell()) : int64_t(GetLength());
    int64_t target = from + offset;
    if (target < 0) return false;
    exhausted_ = false;
    // The buffer's end counts as inside. Only at_ moves and dirty_ stays set, so with base_ 0 and
    // fill_ 500, patching a field at 20 and returning to 500 calls nothing below.
    if (uint64_t(target) >= base_ && uint64_t(target) <= base_ + fill_) {
        at_ = uint32_t(uint64_t(target) - base_);
        return true;
    }
    if (!Spill()) return false;
    if (!below_->Seek(target, 1)) {
        // The handle below stayed where the buffer ends.
        return false;
    }
    base_ = uint64_t(target);
    fill_ = at_ = 0;
    return true;
}

bool QVBufferedIOHandle::Truncate() {
    // Drop brings the handle below to this handle's position, where its Truncate then cuts; base_
    // is that position afterwards.
    if (failed_ || !Drop() || !below_->Truncate()) return false;
    length_ = base_;
    return true;
}

bool QVBufferedIOHandle::Flush() {
    // failed_ is tested first because after a failure the bytes are no longer marked dirty, and
    // Spill alone would answer true.
    return !failed_ && Spill() && below_->Flush();
}

bool QVBufferedIOHandle::Sync() {
    return Drop() && below_->Sync();
}

bool QVBufferedIOHandle::PutBack(uint8_t) {
    // Every record list ends by giving back the byte after it: mostly still in the buffer.
    if (PutBackInBuffer()) return true;
    // Here the buffer begins at the position, so the seek empties it and moves the handle below
    // one byte back.
    return Tell() != 0 && Seek(-1, 0);
}

void* QVBufferedIOHandle::GetBuffer() {
    // Whoever uses the native object reads and writes at this handle's position.
    (void)Drop();
    return below_->GetBuffer();
}

uint64_t QVBufferedIOHandle::GetLength() {
    // Reading can pass the length taken at the start, as when the data has grown; the buffered
    // bytes then count too.
    return length_ > base_ + fill_ ? length_ : base_ + fill_;
}

extern "C" {

QVIOHandle* QVIOCreateMemoryReader(const void* bytes, uint64_t length) {
    auto handle = new (std::nothrow) QVMemoryIOHandle(bytes, length);
    if (handle != nullptr) handle->AllowInlineFields();
    return handle;
}

QVIOHandle* QVIOCreateMemoryWriter(void) {
    auto handle = new (std::nothrow) QVMemoryIOHandle();
    if (handle != nullptr) handle->AllowInlineFields();
    return handle;
}

void QVIOClose(QVIOHandle*& x_handle) {
    if (x_handle != nullptr) x_handle->Close();
    x_handle = nullptr;
}

namespace {

bool Aborted() {
    return gQVAbortRequested.load(std::memory_order_relaxed);
}

QVIOStatus Status(bool ok) {
    return ok ? kQVIOStatusOk : kQVIOStatusError;
}

}  // namespace

QVIOStatus QVIOReadExact(void* buffer, uint32_t count, QVIOHandle* handle) {
    if (handle == nullptr || buffer == nullptr || Aborted()) return kQVIOStatusError;
    // Names and scripts of records: bytes a buffer or memory holds move without the call.
    if (QVBufferedIOHandle* buffered = handle->AsBuffered()) {
        if (buffered->ReadSpan(buffer, count)) return kQVIOStatusOk;
    } else if (QVMemoryIOHandle* memory = handle->AsMemory()) {
        if (memory->ReadSpan(buffer, count)) return kQVIOStatusOk;
    }
    uint32_t read = 0;
    // A span that refuses has moved nothing, so the full read starts from the same position. Too
    // few bytes are an error, yet those read are consumed.
    return Status(handle->Read(buffer, count, read) && read == count);
}

QVIOStatus QVIORead(void* buffer, uint32_t count, QVIOHandle* handle) {
    return QVIOReadExact(buffer, count, handle);
}

QVIOStatus QVIOReadUpTo(void* buffer, uint32_t count, QVIOHandle* handle, uint32_t& r_read) {
    r_read = 0;
    if (handle == nullptr || buffer == nullptr || Aborted()) return kQVIOStatusError;
    bool ok = handle->Read(buffer, count, r_read);
    // The end is tested before the result: with 10 bytes left in memory and 16 asked, the answer
    // is end of stream with r_read 10, and those bytes are valid. With exactly 16 left it is ok.
    if (handle->IsExhausted()) return kQVIOStatusEndOfStream;
    return Status(ok);
}

QVIOStatus QVIOWriteItems(const void* buffer, uint32_t size, uint32_t count, QVIOHandle* handle) {
    if (handle == nullptr) return kQVIOStatusError;
    // Taken in 64 bits: 65536 items of 65536 bytes would wrap to 0 in 32 bits and pass as an empty
    // write.
    uint64_t total = uint64_t(size) * count;
    if (total > UINT32_MAX) return kQVIOStatusError;
    if (QVBufferedIOHandle* buffered = handle->AsBuffered()) {
        if (buffered->WriteSpan(buffer, uint32_t(total))) return kQVIOStatusOk;
    } else if (QVMemoryIOHandle* memory = handle->AsMemory()) {
        if (memory->WriteSpan(buffer, uint32_t(total))) return kQVIOStatusOk;
    }
    return Status(handle->Write(buffer, uint32_t(total)));
}

QVIOStatus QVIOWrite(const void* buffer, uint32_t size, uint32_t count, QVIOHandle* handle) {
    return QVIOWriteItems(buffer, size, count, handle);
}

QVIOStatus QVIOWriteAt(const void* bytes, uint32_t count, uint64_t position, QVIOHandle* handle) {
    if (handle == nullptr) return kQVIOStatusError;
    uint64_t here = handle->Tell();
    if (!handle->Seek(int64_t(position), 1)) return kQVIOStatusError;
    bool written = handle->Write(bytes, count);
    // The way back is tried even after a failed write, and either failure is reported.
    bool back = handle->Seek(int64_t(here), 1);
    return Status(written && back);
}

QVIOStatus QVIOSeekRelative(int64_t offset, QVIOHandle* handle) {
    return Status(handle != nullptr && handle->Seek(offset, 0));
}

QVIOStatus QVIOSeekSet(int64_t offset, QVIOHandle* handle) {
    return Status(handle != nullptr && handle->Seek(offset, 1));
}

QVIOStatus QVIOSeekFromEnd(int64_t offset, QVIOHandle* handle) {
    return Status(handle != nullptr && handle->Seek(offset, -1));
}

uint64_t QVIOTell(QVIOHandle* handle) {
    return handle != nullptr ? handle->Tell() : 0;
}

uint64_t QVIOGetLength(QVIOHandle* handle) {
    return handle != nullptr ? handle->GetLength() : 0;
}

QVIOStatus QVIOPutBack(uint8_t byte, QVIOHandle* handle) {
    return Status(handle != nullptr && handle->PutBack(byte));
}

QVIOStatus QVIOFlush(QVIOHandle* handle) {
    return Status(handle != nullptr && handle->Flush());
}

QVIOStatus QVIOReadRemainingData(QVIOHandle* handle, QVDataRef& r_data) {
    if (handle == nullptr) return kQVIOStatusError;
    uint64_t here = handle->Tell(), length = handle->GetLength();
    uint64_t left = length > here ? length - here : 0;
    if (left > UINT32_MAX) return kQVIOStatusError;
    void* bytes = nullptr;
    if (left != 0 && !QVMemoryAllocate(size_t(left), bytes)) return kQVIOStatusError;
    uint32_t read = 0;
    if (left != 0 && !handle->Read(bytes, uint32_t(left), read)) {
        QVMemoryDeallocate(bytes);
        return kQVIOStatusError;
    }
    // The count is what was really read, which may be below left. On failure the bytes are still
    // this function's to free.
    if (!QVDataCreateWithBytesAndRelease(bytes, read, r_data)) {
        QVMemoryDeallocate(bytes);
        return kQVIOStatusError;
    }
    return kQVIOStatusOk;
}

QVIOStatus QVIOReadLine(char* buffer, uint32_t capacity, QVIOHandle* handle) {
    if (buffer == nullptr || capacity == 0) return kQVIOStatusError;
    uint32_t read = 0;
    // Reads up to a whole buffer and later steps back over what follows the line, so the handle
    // must be able to seek backwards.
    QVIOStatus status = QVIOReadUpTo(buffer, capacity, handle, read);
    // End of stream with bytes read goes on: a last line without a line feed is still answered ok.
    if (status == kQVIOStatusError) return status;
    if (read == 0) {
        buffer[0] = '\0';
        return kQVIOStatusEndOfStream;
    }
    // The terminator needs a place: a full buffer gives its last byte back to the next read.
    uint32_t limit = read < capacity ? read : capacity - 1;
    // Line feeds at the very start stay in front of the line.
    uint32_t start = 0;
    while (start < limit && buffer[start] == '\n')
        start += 1;
    // As leading line feeds were skipped, "\nabc\n" gives "\nabc" and not an empty line.
    uint32_t end = start;
    while (end < limit && buffer[end] != '\n')
        end += 1;
    // With "ab\ncdefgh" and capacity 8, end is 2, consumed is 3 and the handle goes back 5. With
    // "abcdef" and capacity 4, "abc" is stored and the next read starts at the d.
    uint32_t consumed = end < limit ? end + 1 : limit;
    buffer[end] = '\0';
    if (read > consumed && !handle->Seek(-int64_t(read - consumed), 0)) return kQVIOStatusError;
    return kQVIOStatusOk;
}

uint32_t QVTextDetectByteOrderMark(const void* bytes, uint32_t length, uint32_t& r_mark_length) {
    struct Mark {
        uint8_t bytes[4];
        uint32_t length;
        uint32_t encoding;
    };
    // The four-byte marks first: FF FE 00 00 also begins like the UTF-16 mark.
    static const Mark kMarks[] = {
        {{0xFF, 0xFE, 0x00, 0x00}, 4, kQVFileEncodingUTF32LE},
        {{0x00, 0x00, 0xFE, 0xFF}, 4, kQVFileEncodingUTF32BE},
        {{0xFE, 0xFF}, 2, kQVFileEncodingUTF16BE},
        {{0xFF, 0xFE}, 2, kQVFileEncodingUTF16LE},
        {{0xEF, 0xBB, 0xBF}, 3, kQVFileEncodingUTF8},
    };
    r_mark_length = 0;
    for (const Mark& mark : kMarks) {
        // The length test keeps memcmp inside the bytes. FF FE 41 00 fails the first mark at its
        // third byte and is found as little-endian UTF-16 with a mark of 2.
        if (length >= mark.length && std::memcmp(bytes, mark.bytes, mark.length) == 0) {
            r_mark_length = mark.length;
            return mark.encoding;
        }
    }
    return kQVFileEncodingNative;
}

uint32_t QVIODetectByteOrderMark(QVIOHandle* handle, uint32_t& r_mark_length) {
    r_mark_length = 0;
    if (handle == nullptr) return kQVFileEncodingNative;
    uint64_t here = handle->Tell();
    uint8_t bytes[4] = {};
    uint32_t count = 0;
    // A handle that cannot go to its start is answered as having no mark.
    if (!handle->Seek(0, 1)) return kQVFileEncodingNative;
    // A failed read still sets the count, which is all the detection looks at.
    (void)handle->Read(bytes, 4, count);
    // It came from there, so it goes back; a reader that then finds it elsewhere fails itself.
    (void)handle->Seek(int64_t(here), 1);
    return QVTextDetectByteOrderMark(bytes, count, r_mark_length);
}

QVIOStatus QVIOTakeMemoryContents(QVIOHandle* handle, void*& r_bytes, uint64_t& r_length) {
    if (handle == nullptr) return kQVIOStatusError;
    void* bytes = nullptr;
    uint64_t length = 0;
    // Taken before the close, which deletes the handle and whatever buffer it still owns. The
    // close follows a failure too, so the caller must not use the handle again.
    bool taken = handle->TakeBuffer(bytes, length);
    handle->Close();
    if (!taken) return kQVIOStatusError;
    r_bytes = bytes;
    r_length = length;
    return kQVIOStatusOk;
}

QVIOStatus QVIOTakeMemoryContents32(QVIOHandle* handle, void*& r_bytes, uint32_t& r_length) {
    void* bytes;
    uint64_t length;
    if (QVIOTakeMemoryContents(handle, bytes, length) != kQVIOStatusOk) return kQVIOStatusError;
    if (length > UINT32_MAX) {
        // The handle is already closed, so the bytes have no other owner.
        QVMemoryDeallocate(bytes);
        return kQVIOStatusError;
    }
    r_bytes = bytes;
    r_length = uint32_t(length);
    return kQVIOStatusOk;
}

QVStringEncoding QVFileEncodingToStringEncoding(uint32_t file_encoding) {
    switch (file_encoding) {
        case kQVFileEncodingUTF8:
            return kQVStringEncodingUTF8;
        case kQVFileEncodingUTF16:
            return kQVStringEncodingUTF16;
        case kQVFileEncodingUTF16LE:
            return kQVStringEncodingUTF16LE;
        case kQVFileEncodingUTF16BE:
            return kQVStringEncodingUTF16BE;
        case kQVFileEncodingUTF32:
            return kQVStringEncodingUTF32;
        case kQVFileEncodingUTF32LE:
            return kQVStringEncodingUTF32LE;
        case kQVFileEncodingUTF32BE:
            return kQVStringEncodingUTF32BE;
        // The native code and unknown codes both end here.
        default:
            return kQVStringEncodingNative;
    }
}

}  // extern "C"
