// The record streams of extended-data sections.
#include "engine/objects/object_stream.h"

#include <cstring>

#include "engine/objects/io_primitives.h"
#include "foundation/auto_ref.h"
#include "foundation/string_convert.h"
#include "foundation/value.h"

namespace {

// Turns the bytes of one section of a file handle into tags, numbers, text and colours, and back.
// Typed reads end in ReadBytes or in the buffer scan of ReadString, which call Refill when the
// buffer runs dry; typed writes end in WriteBytes, which calls Flush when the buffer is full. A
// reader takes a tag, calls Mark, reads the fields it knows and passes the tag's length to
// SkipToRecordEnd, which steps over the rest. A writer must know the payload length before it
// writes the tag, and must call Flush at the end.
template <typename T>
T FromBigEndian(const uint8_t* bytes) {
    T value = 0;
    for (size_t i = 0; i < sizeof(T); ++i)
        value = T((value << 8) | bytes[i]);
    return value;
}

// Fills from the last byte backwards, taking the low 8 bits each time: 0x1234 gives bytes[1] =
// 0x34, then bytes[0] = 0x12. Shifting rather than copying keeps the result independent of the
// processor's byte order.
template <typename T>
void ToBigEndian(T value, uint8_t* bytes) {
    for (size_t i = sizeof(T); i-- > 0;) {
        bytes[i] = uint8_t(value & 0xFF);
        value = T(value >> 8);
    }
}

}  // namespace

extern "C" {

uint32_t QVObjectStreamEncodeTag(uint32_t kind, uint32_t length, uint32_t r_words[2]) {
    if (kind < 256 && length <= 0x7FFFFF) {
        // Kind 5 with length 16 packs to 0x00001005. A length of at most 23 bits leaves the top
        // bit clear, which tells ReadTag that no second word follows.
        r_words[0] = length << 8 | kind;
        return 1;
    }
    // The set top bit announces the second word, which takes the high parts of both values. Kind
    // 300 (0x12C) with length 5 gives 0x8000052C and 0x00000001; kind 5 with length 0x800000 gives
    // 0x80000005 and 0x01000000. The two words have room for 31 bits of length.
    r_words[0] = 0x80000000u | (length & 0x7FFFFF) << 8 | (kind & 0xFF);
    r_words[1] = ((length >> 23) & 0xFF) << 24 | (kind >> 8);
    return 2;
}

// Runs the encoder and counts its words, so the size cannot drift from what WriteTag puts out.
uint32_t QVObjectStreamMeasureTag(uint32_t kind, uint32_t length) {
    uint32_t words[2] = {0, 0};
    return QVObjectStreamEncodeTag(kind, length, words) * 4;
}

}  // extern "C"

// ---- Input ------------------------------------------------------------------------------------

QVObjectInputStream::QVObjectInputStream(QVIOHandle* handle, uint32_t length, bool terminated)
    : handle_(handle), remaining_(length), terminated_(terminated) {}

QVObjectInputStream::~QVObjectInputStream() {
    QVMemoryDeallocate(buffer_);
}

// The callers here refill once position_ has reached end_, but unread bytes are kept too: they
// move to the front and new ones go in behind them. A failed read leaves end_ and remaining_ as
// they were.
QVIOStatus QVObjectInputStream::Refill() {
    if (remaining_ == 0) return kQVIOStatusEndOfStream;
    // The buffer is allocated on the first refill, so a stream that is never read from costs no
    // memory.
    if (buffer_ == nullptr) {
        void* block;
        if (!QVMemoryAllocate(kQVObjectStreamBufferSize, block)) return kQVIOStatusError;
        buffer_ = static_cast<uint8_t*>(block);
    }
    uint32_t unread = end_ - position_;
    if (position_ != 0) {
        std::memmove(buffer_, buffer_ + position_, unread);
        // The mark is an offset into the buffer, so it moves with the bytes and goes negative once
        // the payload's start has left the buffer: a mark of 100 with position_ 16384 becomes
        // -16284. That is why it is signed.
        mark_ -= int32_t(position_);
        position_ = 0;
        end_ = unread;
    }
    uint32_t space = kQVObjectStreamBufferSize - end_;
    // Capped by what the section has left, so the handle is not moved past the section's end: with
    // 1000 bytes left and an empty buffer, 1000 are asked for, not 16384.
    uint32_t wanted = remaining_ < space ? remaining_ : space;
    QVIOStatus status = QVIOReadExact(buffer_ + end_, wanted, handle_);
    if (status != kQVIOStatusOk) return status;
    end_ += wanted;
    remaining_ -= wanted;
    return kQVIOStatusOk;
}

// Copies in pieces, refilling between them, so a value may straddle two buffer loads. A failure
// part way leaves the earlier pieces consumed and already in the caller's buffer. A count of 0
// succeeds without touching the handle.
QVIOStatus QVObjectInputStream::ReadBytes(void* buffer, uint32_t count) {
    auto out = static_cast<uint8_t*>(buffer);
    while (count != 0) {
        if (position_ == end_) {
            QVIOStatus status = Refill();
            if (status != kQVIOStatusOk) return status;
        }
        uint32_t buffered = end_ - position_;
        uint32_t taken = count < buffered ? count : buffered;
        if (out != nullptr) {
            std::memcpy(out, buffer_ + position_, taken);
            out += taken;
        }
        position_ += taken;
        count -= taken;
    }
    return kQVIOStatusOk;
}

// Undoes QVObjectStreamEncodeTag. The outputs are set once all the words needed have been read, so
// a failure leaves them untouched.
QVIOStatus QVObjectInputStream::ReadTag(uint32_t& r_kind, uint32_t& r_length,
                                        uint32_t& r_header_size) {
    uint32_t first, second;
    QVIOStatus status = ReadUInt32(first);
    if (status != kQVIOStatusOk) return status;
    if ((first & 0x80000000u) == 0) {
        r_kind = first & 0xFF;
        r_length = first >> 8;
        r_header_size = 4;
        return kQVIOStatusOk;
    }
    if ((status = ReadUInt32(second)) != kQVIOStatusOk) return status;
    // The shift by 8 pushes the second word's top byte out of the 32 bits, leaving its 24 kind
    // bits above the low 8 from the first word. The pushed-out byte holds length bits 23 to 30,
    // which the next line puts back.
    r_kind = (first & 0xFF) | second << 8;
    r_length = ((first >> 8) & 0x7FFFFF) | (second >> 24) << 23;
    r_header_size = 8;
    return kQVIOStatusOk;
}

namespace {

// Leaves r_value alone when the read fails, so a caller must test the status before using it.
template <typename T>
QVIOStatus ReadBigEndian(QVObjectInputStream& stream, T& r_value) {
    uint8_t bytes[sizeof(T)];
    QVIOStatus status = stream.ReadBytes(bytes, sizeof bytes);
    if (status == kQVIOStatusOk) r_value = FromBigEndian<T>(bytes);
    return status;
}

}  // namespace

QVIOStatus QVObjectInputStream::ReadUInt8(uint8_t& r_value) {
    return ReadBytes(&r_value, 1);
}

QVIOStatus QVObjectInputStream::ReadInt8(int8_t& r_value) {
    return ReadBytes(&r_value, 1);
}

QVIOStatus QVObjectInputStream::ReadUInt16(uint16_t& r_value) {
    return ReadBigEndian(*this, r_value);
}

// Assembled as unsigned bits and then converted, so the shifts never work on a negative number:
// the bytes FF FE become 0xFFFE and then -2.
QVIOStatus QVObjectInputStream::ReadInt16(int16_t& r_value) {
    uint16_t bits;
    QVIOStatus status = ReadBigEndian(*this, bits);
    if (status == kQVIOStatusOk) r_value = int16_t(bits);
    return status;
}

QVIOStatus QVObjectInputStream::ReadUInt32(uint32_t& r_value) {
    return ReadBigEndian(*this, r_value);
}

QVIOStatus QVObjectInputStream::ReadInt32(int32_t& r_value) {
    uint32_t bits;
    QVIOStatus status = ReadBigEndian(*this, bits);
    if (status == kQVIOStatusOk) r_value = int32_t(bits);
    return status;
}

QVIOStatus QVObjectInputStream::ReadUInt64(uint64_t& r_value) {
    return ReadBigEndian(*this, r_value);
}

QVIOStatus QVObjectInputStream::ReadFloat32(float& r_value) {
    uint32_t bits;
    QVIOStatus status = ReadBigEndian(*this, bits);
    // Copies the bit pattern; a plain conversion would turn the integer 0x3F800000 into about 1.07
    // billion instead of 1.0.
    if (status == kQVIOStatusOk) std::memcpy(&r_value, &bits, 4);
    return status;
}

QVIOStatus QVObjectInputStream::ReadFloat64(double& r_value) {
    uint64_t bits;
    QVIOStatus status = ReadBigEndian(*this, bits);
    if (status == kQVIOStatusOk) std::memcpy(&r_value, &bits, 8);
    return status;
}

QVIOStatus QVObjectInputStream::ReadString(QVStringRef& r_string, bool unicode) {
    if (unicode) {
        uint32_t count;
        QVIOStatus status = ReadUInt32(count);
        if (status != kQVIOStatusOk) return status;
        // A count beyond the section fails before anything is sized from it.
        if (count > Left()) return kQVIOStatusError;
        void* bytes = nullptr;
        if (count != 0 && !QVMemoryAllocate(count, bytes)) return kQVIOStatusError;
        status = ReadBytes(bytes, count);
        // The string is made only after a complete read. The temporary bytes are freed on either
        // outcome, and a read failure is reported ahead of a conversion failure.
        bool made = status == kQVIOStatusOk &&
                    QVStringCreateWithBytes(bytes, count, kQVStringEncodingUTF8, false, r_string);
        QVMemoryDeallocate(bytes);
        return status != kQVIOStatusOk ? status : made ? kQVIOStatusOk : kQVIOStatusError;
    }
    QVAutoStringRef text;
    if (!QVStringCreateMutable(0, text.Out())) return kQVIOStatusError;
    for (;;) {
        if (position_ == end_) {
            QVIOStatus status = Refill();
            if (status != kQVIOStatusOk) return status;
        }
        auto start = reinterpret_cast<const char*>(buffer_ + position_);
        // The search stops at the unread bytes' end. Finding no zero means the text goes on in the
        // next load, so this run is appended and the loop refills. A section that ends before the
        // zero yields end of stream.
        auto zero = static_cast<const char*>(std::memchr(start, 0, end_ - position_));
        uint32_t count = zero != nullptr ? uint32_t(zero - start) : end_ - position_;
        if (!QVStringAppendNativeChars(text, start, count)) return kQVIOStatusError;
        position_ += count;
        if (zero != nullptr) {
            // Steps over the zero, so the next read starts at the following field.
            position_ += 1;
            break;
        }
    }
    return text.HandTo(QVStringCopyAndRelease, r_string) ? kQVIOStatusOk : kQVIOStatusError;
}

QVIOStatus QVObjectInputStream::ReadName(QVNameRef& r_name, bool unicode) {
    QVAutoStringRef text;
    QVIOStatus status = ReadString(text.Out(), unicode);
    if (status != kQVIOStatusOk) return status;
    return QVNameCreate(text, r_name) ? kQVIOStatusOk : kQVIOStatusError;
}

QVIOStatus QVObjectInputStream::ReadLegacyString(QVStringRef& r_string, bool from_mac) {
    QVAutoStringRef text;
    QVIOStatus status = ReadString(text.Out(), false);
    if (status != kQVIOStatusOk) return status;
    if (!from_mac) {
        r_string = text.Take();
        return kQVIOStatusOk;
    }
    char* chars = nullptr;
    uint32_t count = 0;
    if (!QVStringConvertToNative(text, chars, count)) return kQVIOStatusError;
    // The mapping works on the characters in place, so the text is first turned into a native
    // array this method owns.
    QVMapMacToNative(chars, count);
    // On success the new string takes over the array. On failure the array is still owned here,
    // and the comma expression frees it before giving the error.
    return QVStringCreateWithNativeCharsAndRelease(chars, count, r_string)
               ? kQVIOStatusOk
               : (QVMemoryDeallocate(chars), kQVIOStatusError);
}

QVIOStatus QVObjectInputStream::ReadColor(QVColor& r_color) {
    // Gathered in a local, so a read that fails after red or green leaves the caller's colour
    // unchanged.
    QVColor color;
    QVIOStatus status;
    if ((status = ReadUInt16(color.red)) != kQVIOStatusOk ||
        (status = ReadUInt16(color.green)) != kQVIOStatusOk ||
        (status = ReadUInt16(color.blue)) != kQVIOStatusOk)
        return status;
    r_color = color;
    return kQVIOStatusOk;
}

// Call it right after ReadTag and before the first payload field: the tag's length counts from
// there, without the header.
void QVObjectInputStream::Mark() {
    mark_ = int32_t(position_);
}

QVIOStatus QVObjectInputStream::SkipToRecordEnd(uint32_t length) {
    // Worked out in 64 bits because the mark may be negative and the length may fill 32 bits. Mark
    // 8, length 20 and position 18 leave 10 bytes to skip; position 30 gives -2, meaning the
    // fields ran past the record.
    int64_t distance = int64_t(mark_) + int64_t(length) - int64_t(position_);
    if (distance < 0) return kQVIOStatusError;
    if (uint64_t(distance) > Left()) return kQVIOStatusEndOfStream;
    return ReadBytes(nullptr, uint32_t(distance));
}

// Takes bytes straight from the handle, past the buffer: remaining_ counts what has not left the
// handle, and buffered bytes are already off it. With 1200 remaining the pieces are 512, 512 and
// 176.
QVIOStatus QVObjectInputStream::SkipRemaining() {
    uint8_t scrap[512];
    while (remaining_ != 0) {
        uint32_t piece = remaining_ < sizeof scrap ? remaining_ : uint32_t(sizeof scrap);
        QVIOStatus status = QVIOReadExact(scrap, piece, handle_);
        if (status != kQVIOStatusOk) return status;
        remaining_ -= piece;
    }
    return kQVIOStatusOk;
}

// ---- Output -----------------------------------------------------------------------------------

QVObjectOutputStream::QVObjectOutputStream(QVIOHandle* handle) : handle_(handle) {
    void* block;
    // A constructor has no status to return, so a failed allocation leaves buffer_ null and
    // WriteBytes reports the error.
    if (QVMemoryAllocate(kQVObjectStreamBufferSize, block)) buffer_ = static_cast<uint8_t*>(block);
}

QVObjectOutputStream::~QVObjectOutputStream() {
    QVMemoryDeallocate(buffer_);
}

// This version ignores the flag and writes out whatever is buffered. fill_ is reset only after a
// successful write, so a failure keeps the bytes in the buffer.
QVIOStatus QVObjectOutputStream::Flush(bool) {
    if (fill_ == 0) return kQVIOStatusOk;
    flushing_ = fill_;
    QVIOStatus status = QVIOWriteItems(buffer_, 1, flushing_, handle_);
    flushing_ = 0;
    if (status != kQVIOStatusOk) return status;
    fill_ = 0;
    return kQVIOStatusOk;
}

QVIOStatus QVObjectOutputStream::WriteBytes(const void* bytes, uint32_t count) {
    if (buffer_ == nullptr) return kQVIOStatusError;
    auto in = static_cast<const uint8_t*>(bytes);
    while (count != 0) {
        // The flush waits until another byte needs room: exactly 16384 bytes stay in the buffer,
        // and the next byte sends them out. The tail of the output therefore depends on a closing
        // Flush.
        if (fill_ == kQVObjectStreamBufferSize) {
            QVIOStatus status = Flush(false);
            if (status != kQVIOStatusOk) return status;
        }
        uint32_t space = kQVObjectStreamBufferSize - fill_;
        uint32_t taken = count < space ? count : space;
        std::memcpy(buffer_ + fill_, in, taken);
        fill_ += taken;
        in += taken;
        count -= taken;
    }
    return kQVIOStatusOk;
}

namespace {

template <typename T>
QVIOStatus WriteBigEndian(QVObjectOutputStream& stream, T value) {
    uint8_t bytes[sizeof(T)];
    ToBigEndian(value, bytes);
    return stream.WriteBytes(bytes, sizeof bytes);
}

}  // namespace

QVIOStatus QVObjectOutputStream::WriteTag(uint32_t kind, uint32_t length) {
    uint32_t words[2] = {0, 0};
    uint32_t count = QVObjectStreamEncodeTag(kind, length, words);
    QVIOStatus status = WriteUInt32(words[0]);
    // The second word goes out only in the long form and only when the first was accepted;
    // otherwise the first word's status is the result.
    return status == kQVIOStatusOk && count == 2 ? WriteUInt32(words[1]) : status;
}

QVIOStatus QVObjectOutputStream::WriteUInt8(uint8_t value) {
    return WriteBytes(&value, 1);
}

QVIOStatus QVObjectOutputStream::WriteUInt16(uint16_t value) {
    return WriteBigEndian(*this, value);
}

QVIOStatus QVObjectOutputStream::WriteUInt32(uint32_t value) {
    return WriteBigEndian(*this, value);
}

QVIOStatus QVObjectOutputStream::WriteUInt64(uint64_t value) {
    return WriteBigEndian(*this, value);
}

QVIOStatus QVObjectOutputStream::WriteFloat32(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return WriteUInt32(bits);
}

QVIOStatus QVObjectOutputStream::WriteFloat64(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, 8);
    return WriteUInt64(bits);
}

QVIOStatus QVObjectOutputStream::WriteString(QVStringRef string, bool unicode) {
    if (string == nullptr) string = kQVEmptyString;
    if (unicode) {
        char* bytes = nullptr;
        size_t count = 0;
        if (!QVStringConvertToUTF8(string, bytes, count)) return kQVIOStatusError;
        // The count field has 32 bits, so longer text is refused before anything is written.
        QVIOStatus status = count > UINT32_MAX ? kQVIOStatusError : WriteUInt32(uint32_t(count));
        if (status == kQVIOStatusOk) status = WriteBytes(bytes, uint32_t(count));
        QVMemoryDeallocate(bytes);
        return status;
    }
    char* chars = nullptr;
    uint32_t count = 0;
    if (!QVStringConvertToNative(string, chars, count)) return kQVIOStatusError;
    QVIOStatus status = WriteBytes(chars, count);
    QVMemoryDeallocate(chars);
    return status == kQVIOStatusOk ? WriteUInt8(0) : status;
}

QVIOStatus QVObjectOutputStream::WriteName(QVNameRef name, bool unicode) {
    return WriteString(name == nullptr ? kQVEmptyString : QVNameGetString(name), unicode);
}

QVIOStatus QVObjectOutputStream::WriteColor(const QVColor& color) {
    QVIOStatus status;
    if ((status = WriteUInt16(color.red)) != kQVIOStatusOk ||
        (status = WriteUInt16(color.green)) != kQVIOStatusOk)
        return status;
    return WriteUInt16(color.blue);
}

// Must agree with WriteString, since this size goes into a tag ahead of the text. A two-letter
// text whose second letter takes two UTF-8 bytes measures 3 + 4 = 7, or 2 + 1 = 3 in native form.
uint32_t QVObjectOutputStream::MeasureString(QVStringRef string, bool unicode) {
    if (string == nullptr) string = kQVEmptyString;
    if (!unicode) return QVStringGetLength(string) + 1;
    char* bytes = nullptr;
    size_t count = 0;
    // When the conversion fails, the result is the size of the count word alone; WriteString
    // reports the same failure as an error.
    if (!QVStringConvertToUTF8(string, bytes, count)) return 4;
    QVMemoryDeallocate(bytes);
    return uint32_t(count) + 4;
}
