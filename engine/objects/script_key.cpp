// The script key and the keyed record streams.
#include "engine/objects/script_key.h"

#include <cstring>
#include <new>

#include "engine/exec/scrambler.h"
#include "engine/objects/io_primitives.h"
#include "foundation/value.h"

namespace {

// Holds the one key shared by the whole process and builds record streams that scramble or
// unscramble with it. The create functions choose keyed streams while a key is set and plain ones
// otherwise. Each keyed stream retains its key, so a later QVScriptKeySet does not disturb it.
// Both directions work on a whole section in memory, and buffers are wiped before they are freed.
QVDataRef gKey = nullptr;
// The streams below go by their key alone and do not look at this flag.
bool gUnscramble = true;

bool IsEmptyKey(QVDataRef key) {
    return key == nullptr || QVDataGetLength(key) == 0;
}

QVDataRef RetainKey(QVDataRef key) {
    return key != nullptr ? static_cast<QVDataRef>(QVValueRetain(key)) : nullptr;
}

void ReleaseKey(QVDataRef key) {
    if (key != nullptr) QVValueRelease(key);
}

// The size must be that of the whole block, or its tail stays unwiped. Null is accepted, as on the
// first growth of a section.
void FreeWiped(uint8_t* block, uint32_t size) {
    if (block == nullptr) return;
    QVMemoryClearSecure(block, size);
    QVMemoryDeallocate(block);
}

}  // namespace

// ---- Keyed input ----------------------------------------------------------------------------

QVKeyedInputStream::QVKeyedInputStream(QVIOHandle* handle, uint32_t length, bool terminated,
                                       QVDataRef key)
    : QVObjectInputStream(handle, length, terminated), key_(RetainKey(key)) {}

QVKeyedInputStream::~QVKeyedInputStream() {
    // size_ stays 0 until a keyed refill has replaced the buffer, so only a buffer of known size
    // is wiped.
    if (buffer_ != nullptr && size_ != 0) QVMemoryClearSecure(buffer_, size_);
    ReleaseKey(key_);
}

QVIOStatus QVKeyedInputStream::Refill() {
    if (IsEmptyKey(key_)) return QVObjectInputStream::Refill();
    if (remaining_ == 0) return kQVIOStatusEndOfStream;
    // A length from the file is checked against the handle before anything is allocated.
    if (!QVIOHolds(handle_, remaining_)) return kQVIOStatusError;
    uint32_t unread = end_ - position_;
    // With 3 unread bytes, 100 remaining and a terminated section this gives 104; the extra byte
    // stays zero from the memset and ends the text.
    uint64_t size = uint64_t(unread) + remaining_ + (terminated_ ? 1 : 0);
    if (size > UINT32_MAX) return kQVIOStatusError;
    void* block = nullptr;
    if (!QVMemoryAllocate(size_t(size), block)) return kQVIOStatusError;
    auto bytes = static_cast<uint8_t*>(block);
    std::memset(bytes, 0, size_t(size));
    if (unread != 0) std::memcpy(bytes, buffer_ + position_, unread);
    QVIOStatus status = QVIOReadExact(bytes + unread, remaining_, handle_);
    if (status != kQVIOStatusOk) {
        FreeWiped(bytes, uint32_t(size));
        return status;
    }
    // Of 100 bytes not terminated, 99 are unscrambled. remaining_ is at least 1 here, so the
    // subtraction cannot wrap.
    uint32_t scrambled = terminated_ ? remaining_ : remaining_ - 1;
    QVUnscrambleWithKey(bytes + unread, scrambled, QVDataGetBytePtr(key_), QVDataGetLength(key_));
    if (buffer_ != nullptr) {
        if (size_ != 0) QVMemoryClearSecure(buffer_, size_);
        QVMemoryDeallocate(buffer_);
    }
    buffer_ = bytes;
    size_ = uint32_t(size);
    // The mark moves with the data: position 7 and mark 9 become 0 and 2. This must precede the
    // reset of position_.
    mark_ -= int32_t(position_);
    position_ = 0;
    end_ = unread + remaining_;
    remaining_ = 0;
    return kQVIOStatusOk;
}

// ---- Keyed output ---------------------------------------------------------------------------

QVKeyedOutputStream::QVKeyedOutputStream(QVIOHandle* handle, QVDataRef key)
    : QVObjectOutputStream(handle), key_(RetainKey(key)) {}

// Writes nothing: bytes without a final flush are dropped.
QVKeyedOutputStream::~QVKeyedOutputStream() {
    FreeWiped(section_, capacity_);
    if (buffer_ != nullptr) QVMemoryClearSecure(buffer_, kQVObjectStreamBufferSize);
    ReleaseKey(key_);
}

QVIOStatus QVKeyedOutputStream::Flush(bool final) {
    if (IsEmptyKey(key_)) return QVObjectOutputStream::Flush(final);
    if (fill_ != 0) {
        // Summed in 64 bits, so an oversized section fails instead of wrapping.
        if (uint64_t(position_) + fill_ > UINT32_MAX) return kQVIOStatusError;
        uint32_t needed = position_ + fill_;
        if (needed > capacity_) {
            // An empty section that needs 5000 bytes starts at 4096 and doubles to 8192.
            uint64_t grown = capacity_ < 4096 ? 4096 : uint64_t(capacity_) * 2;
            while (grown < needed)
                grown *= 2;
            if (grown > UINT32_MAX) grown = UINT32_MAX;
            void* block = nullptr;
            if (!QVMemoryAllocate(size_t(grown), block)) return kQVIOStatusError;
            if (position_ != 0) std::memcpy(block, section_, position_);
            FreeWiped(section_, capacity_);
            section_ = static_cast<uint8_t*>(block);
            capacity_ = uint32_t(grown);
        }
        std::memcpy(section_ + position_, buffer_, fill_);
        QVMemoryClearSecure(buffer_, fill_);
        position_ = needed;
        fill_ = 0;
    }
    // Until the final flush bytes are only collected; an empty section writes nothing.
    if (!final || position_ == 0) return kQVIOStatusOk;
    QVScrambleWithKey(section_, position_, QVDataGetBytePtr(key_), QVDataGetLength(key_));
    QVIOStatus status = QVIOWriteItems(section_, 1, position_, handle_);
    QVMemoryClearSecure(section_, position_);
    position_ = 0;
    return status;
}

// ---- The key ----------------------------------------------------------------------------------

QVScriptKeyScope::QVScriptKeyScope(QVDataRef key) : previous_(RetainKey(QVScriptKeyGet())) {
    QVScriptKeySet(key);
}

QVScriptKeyScope::~QVScriptKeyScope() {
    // Set retains the old key again before this scope drops its own reference.
    QVScriptKeySet(previous_);
    ReleaseKey(previous_);
}

extern "C" {

QVDataRef QVScriptKeyGet(void) {
    return gKey;
}

void QVScriptKeySet(QVDataRef key) {
    QVDataRef old = gKey;
    // The new key is retained before the old one is released, so setting the same key again cannot
    // free it.
    gKey = IsEmptyKey(key) ? nullptr : RetainKey(key);
    ReleaseKey(old);
}

bool QVScriptKeyIsSet(void) {
    return !IsEmptyKey(gKey);
}

bool QVScriptUnscrambleIsOn(void) {
    return gUnscramble;
}

void QVScriptUnscrambleSetOn(bool on) {
    gUnscramble = on;
}

bool QVScriptKeyCreateInputStream(QVIOHandle* handle, uint32_t length, bool terminated,
                                  QVObjectInputStream*& r_stream) {
    if (QVScriptKeyIsSet())
        r_stream = new (std::nothrow) QVKeyedInputStream(handle, length, terminated, gKey);
    else
        r_stream = new (std::nothrow) QVObjectInputStream(handle, length, terminated);
    return r_stream != nullptr;
}

bool QVScriptKeyCreateOutputStream(QVIOHandle* handle, QVObjectOutputStream*& r_stream) {
    if (QVScriptKeyIsSet())
        r_stream = new (std::nothrow) QVKeyedOutputStream(handle, gKey);
    else
        r_stream = new (std::nothrow) QVObjectOutputStream(handle);
    return r_stream != nullptr;
}

}  // extern "C"
