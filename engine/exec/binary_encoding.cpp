// binaryEncode and binaryDecode: one directive at a time from the format text.
#include <cmath>
#include <cstring>

#include "engine/exec/encodings.h"
#include "engine/exec/strings.h"
#include "engine/script/exec_context.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/number.h"
#include "foundation/string_convert.h"
#include "foundation/string_index.h"

namespace {

// The largest data value: a bigger layout runs out of memory.
constexpr uint64_t kMaximumBytes = 0x7FFFFFFE;

// A growable run of bytes that becomes a data value at the end.
class QVByteBuffer {
public:
    QVByteBuffer() = default;
    QVByteBuffer(const QVByteBuffer&) = delete;
    QVByteBuffer& operator=(const QVByteBuffer&) = delete;
    ~QVByteBuffer() { QVMemoryDeallocate(bytes_); }

    bool Append(const void* bytes, uint64_t count) {
        if (!Reserve(count)) return false;
        if (count != 0) std::memcpy(bytes_ + length_, bytes, size_t(count));
        length_ += uint32_t(count);
        return true;
    }
    bool AppendRepeated(uint8_t byte, uint64_t count) {
        if (!Reserve(count)) return false;
        if (count != 0) std::memset(bytes_ + length_, byte, size_t(count));
        length_ += uint32_t(count);
        return true;
    }
    // The pattern of size bytes, times times over.
    bool AppendPattern(const uint8_t* pattern, uint32_t size, uint64_t times) {
        uint8_t* at;
        if (!Extend(uint64_t(size) * times, at)) return false;
        for (uint64_t i = 0; i < times; ++i, at += size)
            std::memcpy(at, pattern, size);
        return true;
    }
    // Room for count more bytes, zeroed, at r_at.
    bool Extend(uint64_t count, uint8_t*& r_at) {
        if (!AppendRepeated(0, count)) return false;
        r_at = bytes_ + length_ - count;
        return true;
    }
    uint32_t GetLength() const { return length_; }
    bool TakeAsData(QVDataRef& r_data) {
        if (length_ == 0) return QVDataCreateWithBytes(nullptr, 0, r_data);
        if (!QVDataCreateWithBytesAndRelease(bytes_, length_, r_data)) return false;
        bytes_ = nullptr;
        length_ = capacity_ = 0;
        return true;
    }

private:
    bool Reserve(uint64_t count) {
        uint64_t needed = uint64_t(length_) + count;
        if (needed > kMaximumBytes) return QVErrorThrowOutOfMemory();
        if (needed <= capacity_) return true;
        uint64_t capacity = capacity_ < 64 ? 64 : uint64_t(capacity_) * 2;
        if (capacity < needed) capacity = needed;
        if (capacity > kMaximumBytes) capacity = kMaximumBytes;
        void* grown;
        if (!QVMemoryReallocate(bytes_, size_t(capacity), grown)) return false;
        bytes_ = static_cast<uint8_t*>(grown);
        capacity_ = uint32_t(capacity);
        return true;
    }

    uint8_t* bytes_ = nullptr;
    uint32_t length_ = 0;
    uint32_t capacity_ = 0;
};

struct Directive {
    char16_t letter;
    QVStringEncoding encoding;
    uint32_t count;
    bool star;
};

// Reads one directive at the position and advances it; false for an unterminated or unknown
// encoding name.
bool QVBinaryFormatNextDirective(QVStringRef format, uint32_t& x_position, Directive& r_directive) {
    uint32_t length = QVStringGetLength(format);
    uint32_t at = x_position;
    Directive directive = {QVStringGetCharAtIndex(format, at++), kQVStringEncodingNative, 1, false};
    if (at < length && QVStringGetCharAtIndex(format, at) == u'{') {
        uint32_t close = at + 1;
        while (close < length && QVStringGetCharAtIndex(format, close) != u'}')
            ++close;
        if (close == length) return false;
        QVAutoStringRef name;
        if (!QVStringCopySubstring(format, QVRange{at + 1, close - at - 1}, name.Out()))
            return false;
        bool found;
        directive.encoding = QVTextEncodingFromName(name, found);
        if (!found) return false;
        at = close + 1;
    }
    if (at < length && QVStringGetCharAtIndex(format, at) == u'*') {
        directive.star = true;
        ++at;
    } else if (at < length && QVStringGetCharAtIndex(format, at) >= u'0' &&
               QVStringGetCharAtIndex(format, at) <= u'9') {
        uint64_t count = 0;
        for (; at < length; ++at) {
            char16_t c = QVStringGetCharAtIndex(format, at);
            if (c < u'0' || c > u'9') break;
            count = count * 10 + (c - u'0');
            if (count > 0xFFFFFFFF) count = 0xFFFFFFFF;
        }
        directive.count = uint32_t(count);
    }
    x_position = at;
    r_directive = directive;
    return true;
}

// Width in bytes of a numeric letter, 0 for the other letters.
uint32_t NumericWidth(char16_t letter) {
    switch (letter) {
        case u'c':
        case u'C':
            return 1;
        case u's':
        case u'S':
        case u'n':
        case u'm':
            return 2;
        case u'i':
        case u'I':
        case u'N':
        case u'M':
        case u'f':
            return 4;
        case u'd':
            return 8;
        default:
            return 0;
    }
}

bool IsBigEndian(char16_t letter) {
    return letter == u'n' || letter == u'm' || letter == u'N' || letter == u'M';
}

// Truncation toward zero as the processor does it: a value out of range gives the lowest one.
int32_t TruncateTo32(double real) {
    if (!(real > -2147483649.0 && real < 2147483648.0)) return INT32_MIN;
    return int32_t(real);
}
int64_t TruncateTo64(double real) {
    if (!(real >= -9223372036854775808.0 && real < 9223372036854775808.0)) return INT64_MIN;
    return int64_t(real);
}

void WriteNumber(char16_t letter, double real, uint8_t* out) {
    if (letter == u'f') {
        float single = float(real);
        std::memcpy(out, &single, 4);
        return;
    }
    if (letter == u'd') {
        std::memcpy(out, &real, 8);
        return;
    }
    bool is_signed =
        letter == u'c' || letter == u's' || letter == u'n' || letter == u'i' || letter == u'N';
    uint64_t bits =
        is_signed ? uint64_t(int64_t(TruncateTo32(real))) : uint64_t(TruncateTo64(real));
    uint32_t width = NumericWidth(letter);
    for (uint32_t i = 0; i < width; ++i) {
        uint32_t shift = 8 * (IsBigEndian(letter) ? width - 1 - i : i);
        out[i] = uint8_t(bits >> shift);
    }
}

double ReadNumber(char16_t letter, const uint8_t* in) {
    if (letter == u'f') {
        float single;
        std::memcpy(&single, in, 4);
        return single;
    }
    if (letter == u'd') {
        double real;
        std::memcpy(&real, in, 8);
        return real;
    }
    uint32_t width = NumericWidth(letter);
    uint64_t bits = 0;
    for (uint32_t i = 0; i < width; ++i) {
        uint32_t shift = 8 * (IsBigEndian(letter) ? width - 1 - i : i);
        bits |= uint64_t(in[i]) << shift;
    }
    switch (letter) {
        case u'c':
            return int8_t(bits);
        case u's':
        case u'n':
            return int16_t(bits);
        case u'i':
        case u'N':
            return int32_t(bits);
        default:
            return double(bits);
    }
}

// The value's text as native bytes (owned by the caller, QVMemoryDeallocate).
struct NativeBytes {
    char* chars = nullptr;
    uint32_t count = 0;
    ~NativeBytes() { QVMemoryDeallocate(chars); }
    bool Load(QVStringRef text) { return QVStringConvertToNative(text, chars, count); }
};

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool EncodeText(QVExecContext& context, const Directive& d, QVValueRef argument, QVStringRef text,
                QVByteBuffer& out) {
    NativeBytes bytes;
    if (!bytes.Load(text)) return false;
    switch (d.letter) {
        case u'a':
        case u'A': {
            if (d.star) return out.Append(bytes.chars, bytes.count);
            uint32_t taken = bytes.count < d.count ? bytes.count : d.count;
            return out.Append(bytes.chars, taken) &&
                   out.AppendRepeated(d.letter == u'a' ? 0 : 32, d.count - taken);
        }
        case u'b':
        case u'B':
        case u'h':
        case u'H': {
            bool bits = d.letter == u'b' || d.letter == u'B';
            uint64_t n = d.star ? bytes.count : d.count;
            uint8_t* at;
            if (!out.Extend(bits ? (n + 7) / 8 : (n + 1) / 2, at)) return false;
            uint64_t taken = n < bytes.count ? n : bytes.count;
            for (uint64_t i = 0; i < taken; ++i) {
                char c = bytes.chars[i];
                if (bits) {
                    if (c != '0' && c != '1') {
                        context.Throw(kQVExecErrorBinaryEncodeValue, argument);
                        return false;
                    }
                    if (c == '1')
                        at[i / 8] |= uint8_t(d.letter == u'b' ? 1 << (i % 8) : 0x80 >> (i % 8));
                } else {
                    int digit = HexDigit(c);
                    if (digit < 0) {
                        context.Throw(kQVExecErrorBinaryEncodeValue, argument);
                        return false;
                    }
                    bool high = (i % 2 == 0) == (d.letter == u'H');
                    at[i / 2] |= uint8_t(high ? digit << 4 : digit);
                }
            }
            return true;
        }
        default:  // "x"
            return out.AppendRepeated(0, d.star ? bytes.count : d.count);
    }
}

bool EncodeInEncoding(QVStringRef text, QVStringEncoding encoding, QVAutoDataRef& r_data) {
    return QVStringsEncodeInEncoding(text, encoding, r_data.Out());
}

bool EncodeUnicodeText(const Directive& d, QVStringRef text, QVByteBuffer& out) {
    if (d.star) {
        QVAutoDataRef encoded;
        if (!EncodeInEncoding(text, d.encoding, encoded)) return false;
        return out.Append(QVDataGetBytePtr(encoded), QVDataGetLength(encoded));
    }
    uint32_t start = out.GetLength();
    uint32_t length = QVStringGetLength(text);
    uint32_t at = 0;
    while (at < length) {
        int32_t next = QVStringNextGraphemeClusterBoundary(text, at);
        uint32_t end = next < 0 ? length : uint32_t(next);
        QVAutoStringRef character;
        QVAutoDataRef encoded;
        if (!QVStringCopySubstring(text, QVRange{at, end - at}, character.Out()) ||
            !EncodeInEncoding(character, d.encoding, encoded))
            return false;
        if (uint64_t(out.GetLength() - start) + QVDataGetLength(encoded) > d.count) break;
        if (!out.Append(QVDataGetBytePtr(encoded), QVDataGetLength(encoded))) return false;
        at = end;
    }
    if (d.letter == u'U') {
        QVAutoDataRef space;
        if (!EncodeInEncoding(QVSTR(" "), d.encoding, space)) return false;
        uint32_t size = QVDataGetLength(space);
        uint64_t used = out.GetLength() - start;
        if (size != 0 && used < d.count &&
            !out.AppendPattern(QVDataGetBytePtr(space), size, (d.count - used) / size))
            return false;
    }
    return out.AppendRepeated(0, d.count - (out.GetLength() - start));
}

// The run of bytes as text in the encoding.
bool DecodeRun(const uint8_t* bytes, uint32_t count, QVStringEncoding encoding,
               QVValueRef& r_value) {
    QVAutoDataRef run;
    QVStringRef text;
    if (!QVDataCreateWithBytes(bytes, count, run.Out()) ||
        !QVStringsDecodeInEncoding(run, encoding, text))
        return false;
    r_value = text;
    return true;
}

bool MakeNativeText(const char* chars, uint32_t count, QVValueRef& r_value) {
    QVStringRef text;
    if (!QVStringCreateWithNativeChars(chars, count, text)) return false;
    r_value = text;
    return true;
}

bool MakeNumber(double real, QVValueRef& r_value) {
    QVNumberRef number;
    if (!QVNumberCreateWithReal(real, number)) return false;
    r_value = number;
    return true;
}

}  // namespace

extern "C" {

bool QVStringsEvalBinaryEncode(QVExecContext& context, QVStringRef format, const QVValueRef* values,
                               uint32_t count, QVDataRef& r_data) {
    QVByteBuffer out;
    uint32_t length = QVStringGetLength(format);
    uint32_t position = 0;
    uint32_t index = 0;
    auto fail = [&] {
        if (!context.HasError()) context.SetStatus(kQVExecStatusError);
        return false;
    };
    while (position < length) {
        Directive d;
        if (!QVBinaryFormatNextDirective(format, position, d)) return fail();
        if (!d.star && d.count == 0) {
            ++index;
            continue;
        }
        if (index >= count) {
            context.Throw(kQVExecErrorBinaryEncodeArgument);
            return false;
        }
        QVValueRef argument = values[index++];
        uint32_t width = NumericWidth(d.letter);
        if (width != 0) {
            uint32_t numbers = d.star ? 1 : d.count;
            for (uint32_t k = 0; k < numbers; ++k) {
                if (k != 0) {
                    if (index >= count) {
                        context.Throw(kQVExecErrorBinaryEncodeArgument);
                        return false;
                    }
                    argument = values[index++];
                }
                double real;
                if (!context.ConvertToReal(argument, real)) {
                    context.Throw(kQVExecErrorBinaryEncodeValue, argument);
                    return false;
                }
                uint8_t* at;
                if (!out.Extend(width, at)) return fail();
                WriteNumber(d.letter, real, at);
            }
            continue;
        }
        switch (d.letter) {
            case u'a':
            case u'A':
            case u'b':
            case u'B':
            case u'h':
            case u'H':
            case u'x':
            case u'u':
            case u'U': {
                QVAutoStringRef text;
                if (!context.ConvertToString(argument, text.Out())) return fail();
                bool ok = d.letter == u'u' || d.letter == u'U'
                              ? EncodeUnicodeText(d, text, out)
                              : EncodeText(context, d, argument, text, out);
                if (!ok) return fail();
                break;
            }
            default:
                context.Throw(kQVExecErrorBinaryEncodeValue);
                return false;
        }
    }
    if (!out.TakeAsData(r_data)) return fail();
    return true;
}

bool QVStringsEvalBinaryDecode(QVExecContext& context, QVStringRef format, QVDataRef data,
                               QVValueRef* r_slots, uint32_t slot_count, uint32_t& r_count,
                               uint32_t& r_skipped) {
    const uint8_t* bytes = QVDataGetBytePtr(data);
    uint32_t size = QVDataGetLength(data);
    uint32_t length = QVStringGetLength(format);
    uint32_t format_at = 0, at = 0, slot = 0, produced = 0, skipped = 0;
    auto release_all = [&] {
        for (uint32_t i = 0; i < slot_count; ++i) {
            if (r_slots[i] != nullptr) QVValueRelease(r_slots[i]);
            r_slots[i] = nullptr;
        }
    };
    auto fail = [&] {
        release_all();
        if (!context.HasError()) context.SetStatus(kQVExecStatusError);
        return false;
    };
    auto raise = [&](uint32_t code) {
        release_all();
        context.Throw(code);
        return false;
    };
    while (format_at < length && at < size) {
        Directive d;
        if (!QVBinaryFormatNextDirective(format, format_at, d)) return fail();
        if (!d.star && d.count == 0) continue;
        if (d.letter != u'x' && slot >= slot_count) return raise(kQVExecErrorBinaryDecodeSlot);
        uint32_t left = size - at;
        uint32_t width = NumericWidth(d.letter);
        if (width != 0) {
            uint32_t numbers = d.star ? 1 : d.count;
            for (uint32_t k = 0; k < numbers; ++k) {
                if (left < width) {
                    at = size;
                    break;
                }
                if (k != 0 && ++slot >= slot_count) return raise(kQVExecErrorBinaryDecodeData);
                if (!MakeNumber(ReadNumber(d.letter, bytes + at), r_slots[slot])) return fail();
                ++produced;
                at += width;
                left -= width;
            }
            ++slot;
            continue;
        }
        switch (d.letter) {
            case u'a':
            case u'A': {
                uint32_t n = d.star ? left : d.count;
                if (n <= left) {
                    uint32_t kept = n;
                    if (d.letter == u'A')
                        while (kept > 0 &&
                               (bytes[at + kept - 1] == 0 || bytes[at + kept - 1] == 32))
                            --kept;
                    if (!MakeNativeText(reinterpret_cast<const char*>(bytes + at), kept,
                                        r_slots[slot]))
                        return fail();
                    ++produced;
                    at += n;
                }
                break;
            }
            case u'b':
            case u'B':
            case u'h':
            case u'H': {
                bool bits = d.letter == u'b' || d.letter == u'B';
                uint64_t available = uint64_t(left) * (bits ? 8 : 2);
                uint64_t n = d.star ? available : d.count;
                if (n <= available) {
                    QVByteBuffer text;
                    uint8_t* out;
                    if (!text.Extend(n, out)) return fail();
                    for (uint64_t i = 0; i < n; ++i) {
                        if (bits) {
                            uint8_t byte = bytes[at + i / 8];
                            int bit = d.letter == u'b' ? (byte >> (i % 8)) & 1
                                                       : (byte >> (7 - i % 8)) & 1;
                            out[i] = uint8_t('0' + bit);
                        } else {
                            uint8_t byte = bytes[at + i / 2];
                            bool high = (i % 2 == 0) == (d.letter == u'H');
                            out[i] = uint8_t("0123456789abcdef"[high ? byte >> 4 : byte & 15]);
                        }
                    }
                    QVAutoDataRef made;
                    if (!text.TakeAsData(made.Out()) ||
                        !MakeNativeText(reinterpret_cast<const char*>(QVDataGetBytePtr(made)),
                                        QVDataGetLength(made), r_slots[slot]))
                        return fail();
                    ++produced;
                    at += uint32_t(bits ? (n + 7) / 8 : (n + 1) / 2);
                }
                break;
            }
            case u'u':
            case u'U': {
                uint32_t n = d.star ? left : d.count;
                // More than is left stores nothing and keeps the position, as "a" does.
                if (n > left) break;
                uint32_t kept = n;
                if (d.letter == u'U') {
                    QVAutoDataRef space;
                    if (!QVStringsEncodeInEncoding(QVSTR(" "), d.encoding, space.Out()))
                        return fail();
                    uint32_t s = QVDataGetLength(space);
                    const uint8_t* sb = QVDataGetBytePtr(space);
                    // A space may stand up to one space's length before the end (the zero
                    // bytes of the fill follow it).
                    for (bool found = s != 0; found;) {
                        found = false;
                        for (uint32_t back = 0; back < s && kept >= back + s; ++back) {
                            if (std::memcmp(bytes + at + kept - back - s, sb, s) == 0) {
                                kept -= back + s;
                                found = true;
                                break;
                            }
                        }
                    }
                }
                if (!DecodeRun(bytes + at, kept, d.encoding, r_slots[slot])) return fail();
                ++produced;
                at += n;
                break;
            }
            case u'x': {
                at = d.star || d.count > left ? size : at + d.count;
                if (slot < slot_count) {
                    ++produced;
                    ++skipped;
                }
                break;
            }
            default:
                return raise(kQVExecErrorBinaryDecodeLetter);
        }
        ++slot;
    }
    r_count = produced;
    r_skipped = skipped;
    return true;
}

}  // extern "C"
