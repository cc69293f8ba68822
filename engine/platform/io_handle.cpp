// The memory handle and the stream helpers shared by every kind of handle.
#include "engine/platform/io_handle.h"

#include <cstring>
#include <new>

#include "foundation/value.h"

std::atomic<bool> gQVAbortRequested{false};

QVMemoryIOHandle::QVMemoryIOHandle(const void* bytes, uint64_t length, bool owns)
    : buffer_(static_cast<uint8_t*>(const_cast<void*>(bytes))),
      length_(length),
      capacity_(length),
      owns_(owns),
      growable_(false) {}

QVMemoryIOHandle::~QVMemoryIOHandle() {
    if (owns_) QVMemoryDeallocate(buffer_);
}

void QVMemoryIOHandle::Close() {
    delete this;
}

bool QVMemoryIOHandle::Read(void* buffer, uint32_t count, uint32_t& r_read) {
    uint64_t left = position_ < length_ ? length_ - position_ : 0;
    uint32_t taken = left < count ? uint32_t(left) : count;
    if (taken != 0) std::memcpy(buffer, buffer_ + position_, taken);
    position_ += taken;
    r_read = taken;
    at_end_ = taken < count;
    return !at_end_;
}

bool QVMemoryIOHandle::Write(const void* bytes, uint32_t count) {
    if (!growable_) return false;
    uint64_t end = position_ + count;
    if (end > capacity_) {
        uint64_t capacity = capacity_ < 4096 ? 4096 : capacity_;
        while (capacity < end)
            capacity *= 2;
        if (capacity > SIZE_MAX) return false;
        void* grown;
        if (!QVMemoryReallocate(buffer_, size_t(capacity), grown)) return false;
        buffer_ = static_cast<uint8_t*>(grown);
        capacity_ = capacity;
    }
    // A position beyond the end leaves a gap of zeros.
    if (position_ > length_) std::memset(buffer_ + length_, 0, size_t(position_ - length_));
    if (count != 0) std::memcpy(buffer_ + position_, bytes, count);
    position_ = end;
    if (end > length_) length_ = end;
    return true;
}

bool QVMemoryIOHandle::Seek(int64_t offset, int32_t origin) {
    int64_t base = origin > 0 ? 0 : origin == 0 ? int64_t(position_) : int64_t(length_);
    int64_t target = base + offset;
    if (target < 0 || (!growable_ && uint64_t(target) > length_)) return false;
    position_ = uint64_t(target);
    return true;
}

bool QVMemoryIOHandle::Truncate() {
    if (!growable_) return false;
    if (position_ < length_) length_ = position_;
    return true;
}

bool QVMemoryIOHandle::PutBack(uint8_t byte) {
    if (position_ == 0 || buffer_[position_ - 1] != byte) return false;
    position_ -= 1;
    return true;
}

void* QVMemoryIOHandle::TakeBuffer(uint64_t& r_length) {
    void* buffer = buffer_;
    r_length = length_;
    if (!owns_) {
        // The bytes are borrowed: hand out a copy.
        void* copy = nullptr;
        if (!QVMemoryAllocateCopy(buffer_, size_t(length_), copy)) return nullptr;
        buffer = copy;
    }
    buffer_ = nullptr;
    length_ = capacity_ = position_ = 0;
    owns_ = true;
    return buffer;
}

extern "C" {

QVIOHandle* QVIOCreateMemoryReader(const void* bytes, uint64_t length) {
    return new (std::nothrow) QVMemoryIOHandle(bytes, length, false);
}

void QVIOClose(QVIOHandle*& x_handle) {
    if (x_handle != nullptr) x_handle->Close();
    x_handle = nullptr;
}

uint32_t QVIOReadExact(void* buffer, uint32_t count, QVIOHandle* handle) {
    if (handle == nullptr || buffer == nullptr || gQVAbortRequested.load(std::memory_order_relaxed))
        return kQVIOStatusError;
    uint32_t read = 0;
    if (!handle->Read(buffer, count, read) && read != count) return kQVIOStatusError;
    return read == count ? kQVIOStatusOk : kQVIOStatusError;
}

uint32_t QVIODetectByteOrderMark(QVIOHandle* handle, uint32_t& r_mark_length) {
    r_mark_length = 0;
    if (handle == nullptr) return kQVFileEncodingNative;
    uint64_t start = handle->Tell();
    uint8_t bytes[4] = {};
    uint32_t count = 0;
    handle->Read(bytes, 4, count);
    handle->Seek(int64_t(start), 1);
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
    for (const Mark& mark : kMarks) {
        if (count >= mark.length && std::memcmp(bytes, mark.bytes, mark.length) == 0) {
            r_mark_length = mark.length;
            return mark.encoding;
        }
    }
    return kQVFileEncodingNative;
}

uint32_t QVIOTakeMemoryContents32(QVIOHandle* handle, void*& r_bytes, uint32_t& r_length) {
    if (handle == nullptr) return kQVIOStatusError;
    uint64_t length = handle->GetFileSize();
    void* bytes = length <= UINT32_MAX ? handle->TakeBuffer(length) : nullptr;
    handle->Close();
    if (bytes == nullptr && length != 0) return kQVIOStatusError;
    if (length > UINT32_MAX) {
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
        default:
            return kQVStringEncodingNative;
    }
}

}  // extern "C"
