// arrayEncode and arrayDecode: the tagged byte format and the legacy record format.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/exec/arrays.h"
#include "engine/exec/tagged_values.h"
#include "engine/script/exec_context.h"
#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/proper_list.h"
#include "foundation/string.h"
#include "foundation/string_convert.h"

namespace {

// Turns arrays into bytes and back, in a tagged format and an older record format, told apart by a
// leading header byte. Encoding appends to one growing byte string: PutArray and PutTagged call
// each other for nested values, while PutLegacyRecord calls itself and fills in lengths
// afterwards. Decoding moves a single Reader forward; ReadTagged with ReadElements, or
// ReadLegacyRecord, take the bytes in the order the writers put them, so a change to a writer
// needs the matching change in its reader. A false return travels up to the two exported
// functions, which set the error status.
enum : uint8_t {
    kLegacyEnd = 0,
    // Written for null but read back as the empty string, so null does not survive a legacy round
    // trip.
    kLegacyEmpty = 1,
    kLegacyText = 2,
    kLegacyNumber = 3,
    // Accepted when reading, with the same eight bytes as kLegacyNumber; PutLegacyRecord never
    // writes it.
    kLegacyReal = 4,
    kLegacyArray = 5,
};

using Bytes = std::string;

// Most significant byte first, whatever the host's order: 258 becomes 00 00 01 02. Reader::U32
// relies on this order.
void PutU32(Bytes& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>((value >> shift) & 0xFF);
}

void PutU16(Bytes& out, uint32_t value) {
    out += static_cast<char>((value >> 8) & 0xFF);
    out += static_cast<char>(value & 0xFF);
}

// Lengths up to 0x3FFF take two bytes. Longer ones take four: the low 15 bits with the top bit set
// as a marker, then the remaining bits. For 70000 the words are 0x9170 (0x8000 | 4464) and 2,
// since 2 × 32768 + 4464 = 70000.
void PutCompactLength(Bytes& out, uint32_t length) {
    if (length <= 0x3FFF) {
        PutU16(out, length);
    } else {
        PutU16(out, 0x8000 | (length & 0x7FFF));
        PutU16(out, length >> 15);
    }
}

bool PutUtf8(Bytes& out, QVStringRef text) {
    char* bytes;
    size_t count;
    if (!QVStringConvertToUTF8(text, bytes, count)) return false;
    // The limit is 30 bits, so the part above the low 15 bits fits the second word that
    // PutCompactLength writes.
    bool fits = count <= 0x3FFFFFFF;
    if (fits) {
        PutCompactLength(out, static_cast<uint32_t>(count));
        out.append(bytes, count);
    }
    // The converted bytes belong to this function, so they are released whether or not the length
    // fitted; that is why the outcome is kept in a flag instead of returning early.
    QVMemoryDeallocate(bytes);
    return fits;
}

// The elements under the keys 1 to n written plainly, or none.
bool SequenceOf(QVArrayRef array, std::vector<QVValueRef>& r_values) {
    // The array has as many keys as there are slots. When each key lands in a different slot
    // between 1 and count, no slot can stay empty, so no separate search for gaps is needed.
    uint32_t count = QVArrayGetCount(array);
    std::vector<QVValueRef> values(count, nullptr);
    uintptr_t position = 0;
    QVNameRef key;
    QVValueRef value;
    while (QVArrayIterate(array, position, key, value)) {
        QVStringRef text = QVNameGetString(key);
        uint32_t length = QVStringGetLength(text), index = 0;
        // A leading zero is refused because reading makes the keys anew from the position: "01"
        // would come back as "1". It also rules out index 0, which would make index - 1 below wrap
        // around.
        if (length == 0 || length > 10 || QVStringGetCharAtIndex(text, 0) == u'0') return false;
        for (uint32_t i = 0; i < length; ++i) {
            char16_t c = QVStringGetCharAtIndex(text, i);
            if (c < u'0' || c > u'9') return false;
            uint64_t next = uint64_t(index) * 10 + (c - u'0');
            // Checked after each digit, so index stays within the slots and its 32 bits. With 12
            // elements, the key "13" gives 1, then 13, and is refused.
            if (next > count) return false;
            index = static_cast<uint32_t>(next);
        }
        if (values[index - 1] != nullptr) return false;
        // Slots follow the number, not the storage order: keys stored as 2, 1, 3 are written as 1,
        // 2, 3.
        values[index - 1] = value;
    }
    r_values = std::move(values);
    return true;
}

// Declared ahead because PutArray and PutTagged call each other.
bool PutTagged(Bytes& out, QVValueRef value);

bool PutArray(Bytes& out, QVArrayRef array) {
    uint32_t count = QVArrayGetCount(array);
    // An empty array is a lone tag with no count, so it must be caught before SequenceOf, which
    // would accept it as a sequence of none.
    if (count == 0) {
        out += static_cast<char>(kQVTaggedEmptyArray);
        return true;
    }
    std::vector<QVValueRef> sequence;
    // With keys 1 to n only the values are written, in number order; ReadElements supplies the
    // keys again. Any other set of keys takes the longer form below, with each key before its
    // value in storage order.
    if (SequenceOf(array, sequence)) {
        out += static_cast<char>(kQVTaggedSequence);
        PutU32(out, count);
        for (QVValueRef element : sequence)
            if (!PutTagged(out, element)) return false;
        return true;
    }
    out += static_cast<char>(kQVTaggedArray);
    PutU32(out, count);
    uintptr_t position = 0;
    QVNameRef key;
    QVValueRef element;
    while (QVArrayIterate(array, position, key, element))
        if (!PutUtf8(out, QVNameGetString(key)) || !PutTagged(out, element)) return false;
    return true;
}

// Writes one tag byte and then whatever that type needs. Empty strings, names, data, arrays and
// lists have tags of their own and no length. A type without a case returns false, which makes the
// whole encoding fail, even when the value sits deep inside a nested array.
bool PutTagged(Bytes& out, QVValueRef value) {
    switch (QVValueGetTypeCode(value)) {
        case kQVValueTypeCodeNull:
            out += static_cast<char>(kQVTaggedNull);
            return true;
        case kQVValueTypeCodeBoolean:
            out += static_cast<char>(value == kQVTrue ? kQVTaggedTrue : kQVTaggedFalse);
            return true;
        case kQVValueTypeCodeNumber: {
            auto number = static_cast<QVNumberRef>(value);
            if (QVNumberIsInteger(number)) {
                out += static_cast<char>(kQVTaggedInteger);
                // The cast keeps the bit pattern of a negative number: -1 is written as FF FF FF
                // FF, and ReadTagged casts it back to a signed integer.
                PutU32(out, static_cast<uint32_t>(QVNumberFetchAsInteger(number)));
            } else {
                double real = QVNumberFetchAsReal(number);
                char bytes[8];
                // Unlike the counts and integers, a real goes out in the host's byte order, lowest
                // byte first. ReadTagged copies it back the same way, whereas the legacy format
                // reverses the bytes.
                std::memcpy(bytes, &real, 8);  // the host is little-endian
                out += static_cast<char>(kQVTaggedReal);
                out.append(bytes, 8);
            }
            return true;
        }
        case kQVValueTypeCodeName:
        case kQVValueTypeCodeString: {
            // Names and strings share the text form but keep separate tags, so that decoding
            // restores the type.
            bool name = QVValueGetTypeCode(value) == kQVValueTypeCodeName;
            QVStringRef text = name ? QVNameGetString(static_cast<QVNameRef>(value))
                                    : static_cast<QVStringRef>(value);
            if (QVStringIsEmpty(text)) {
                out += static_cast<char>(name ? kQVTaggedEmptyName : kQVTaggedEmptyString);
                return true;
            }
            out += static_cast<char>(name ? kQVTaggedName : kQVTaggedString);
            return PutUtf8(out, text);
        }
        case kQVValueTypeCodeData: {
            auto data = static_cast<QVDataRef>(value);
            uint32_t length = QVDataGetLength(data);
            if (length == 0) {
                out += static_cast<char>(kQVTaggedEmptyData);
                return true;
            }
            out += static_cast<char>(kQVTaggedData);
            PutU32(out, length);
            out.append(reinterpret_cast<const char*>(QVDataGetBytePtr(data)), length);
            return true;
        }
        case kQVValueTypeCodeArray:
            return PutArray(out, static_cast<QVArrayRef>(value));
        case kQVValueTypeCodeProperList: {
            auto list = static_cast<QVProperListRef>(value);
            uint32_t length = QVProperListGetLength(list);
            if (length == 0) {
                out += static_cast<char>(kQVTaggedEmptyList);
                return true;
            }
            out += static_cast<char>(kQVTaggedList);
            PutU32(out, length);
            for (uint32_t i = 0; i < length; ++i)
                if (!PutTagged(out, QVProperListFetchElementAtIndex(list, i))) return false;
            return true;
        }
        default:
            return false;
    }
}

// Text values carry a length in front; keys are written without one, because PutLegacyRecord ends
// them with a zero byte.
bool PutNative(Bytes& out, QVStringRef text, bool with_length) {
    char* bytes;
    uint32_t count;
    if (!QVStringConvertToNative(text, bytes, count)) return false;
    if (with_length) PutU32(out, count);
    out.append(bytes, count);
    QVMemoryDeallocate(bytes);
    return true;
}

// A record is the element count, then for each element a tag, a length, the zero-terminated key
// and the value, and at last kLegacyEnd. Nested arrays repeat the whole layout, with their own
// count and end tag.
bool PutLegacyRecord(QVExecContext& context, Bytes& out, QVArrayRef array) {
    PutU32(out, QVArrayGetCount(array));
    uintptr_t position = 0;
    QVNameRef key;
    QVValueRef value;
    while (QVArrayIterate(array, position, key, value)) {
        // Only a non-empty array is nested; an empty one goes through the string conversion like
        // names and booleans. Types not listed, such as proper lists, fail the encoding.
        uint32_t code = QVValueGetTypeCode(value);
        uint8_t tag;
        if (code == kQVValueTypeCodeNull)
            tag = kLegacyEmpty;
        else if (code == kQVValueTypeCodeNumber)
            tag = kLegacyNumber;
        else if (code == kQVValueTypeCodeArray && !QVArrayIsEmpty(static_cast<QVArrayRef>(value)))
            tag = kLegacyArray;
        else if (code == kQVValueTypeCodeString || code == kQVValueTypeCodeName ||
                 code == kQVValueTypeCodeBoolean || code == kQVValueTypeCodeData ||
                 code == kQVValueTypeCodeArray)
            tag = kLegacyText;
        else
            return false;
        out += static_cast<char>(tag);
        // The element's length is unknown until its key and value are written, so four bytes are
        // reserved here and filled in at the end of the turn. An offset is kept, not a pointer,
        // because appending can move the buffer.
        size_t length_at = out.size();
        PutU32(out, 0);
        if (!PutNative(out, QVNameGetString(key), false)) return false;
        out += '\0';
        if (tag == kLegacyNumber) {
            // Integers are stored as reals as well, so a number comes back from this format as a
            // real.
            double real = QVNumberFetchAsReal(static_cast<QVNumberRef>(value));
            uint8_t bytes[8];
            std::memcpy(bytes, &real, 8);
            // From the last byte in memory to the first, which on the little-endian host puts the
            // most significant byte first.
            for (int i = 7; i >= 0; --i)
                out += static_cast<char>(bytes[i]);
        } else if (tag == kLegacyArray) {
            if (!PutLegacyRecord(context, out, static_cast<QVArrayRef>(value))) return false;
        } else if (tag == kLegacyText) {
            QVAutoStringRef text;
            // Data is taken as native characters directly, without the context's string
            // conversion; PutNative then writes it like other text.
            if (code == kQVValueTypeCodeData) {
                auto data = static_cast<QVDataRef>(value);
                if (!QVStringCreateWithNativeChars(
                        reinterpret_cast<const char*>(QVDataGetBytePtr(data)),
                        QVDataGetLength(data), text.Out()))
                    return false;
            } else if (!context.ConvertToString(value, text.Out())) {
                return false;
            }
            if (!PutNative(out, text, true)) return false;
        }
        // Counts what follows the four length bytes, the key's terminator included. Key "a"
        // holding "hi" gives 1 + 1 + 4 + 2 = 8; a nested record is counted whole.
        uint32_t length = static_cast<uint32_t>(out.size() - length_at - 4);
        for (int i = 0; i < 4; ++i)
            out[length_at + i] = static_cast<char>((length >> (24 - 8 * i)) & 0xFF);
    }
    out += static_cast<char>(kLegacyEnd);
    return true;
}

// ---- Reading ----------------------------------------------------------------------------------

class Reader {
public:
    Reader(const uint8_t* bytes, size_t count) : p_(bytes), left_(count) {}
    size_t Left() const { return left_; }
    bool Byte(uint8_t& r_byte) {
        if (left_ < 1) return false;
        r_byte = *p_++;
        --left_;
        return true;
    }
    bool U16(uint32_t& r_value) {
        if (left_ < 2) return false;
        r_value = (uint32_t(p_[0]) << 8) | p_[1];
        Skip(2);
        return true;
    }
    bool U32(uint32_t& r_value) {
        if (left_ < 4) return false;
        r_value =
            (uint32_t(p_[0]) << 24) | (uint32_t(p_[1]) << 16) | (uint32_t(p_[2]) << 8) | p_[3];
        Skip(4);
        return true;
    }
    bool Run(size_t count, const uint8_t*& r_bytes) {
        if (left_ < count) return false;
        r_bytes = p_;
        Skip(count);
        return true;
    }
    // Undoes PutCompactLength: a clear top bit means the first word is the whole length, otherwise
    // the second word supplies the bits from 15 up. Words 0x9170 and 2 give 4464 | 65536 = 70000.
    bool CompactLength(uint32_t& r_length) {
        uint32_t first, second;
        if (!U16(first)) return false;
        if ((first & 0x8000) == 0) {
            r_length = first;
            return true;
        }
        if (!U16(second)) return false;
        r_length = (first & 0x7FFF) | (second << 15);
        return true;
    }
    bool Utf8(QVStringRef& r_text) {
        uint32_t length;
        const uint8_t* bytes;
        // The order matters: length is set only once CompactLength succeeds, and bytes only once
        // Run has found that many left.
        return CompactLength(length) && Run(length, bytes) &&
               QVStringCreateWithBytes(bytes, length, kQVStringEncodingUTF8, false, r_text);
    }

private:
    void Skip(size_t count) {
        p_ += count;
        left_ -= count;
    }
    const uint8_t* p_;
    size_t left_;
};

// Declared ahead because ReadElements and ReadTagged call each other; depth counts the containers
// already entered.
bool ReadTagged(Reader& in, uint32_t depth, QVValueRef& r_value);

bool CreateMutableArray(QVAutoArrayRef& r_array) {
    return QVArrayCreateMutable(r_array.Out());
}

// Reads what follows the tag of a non-empty sequence, keyed array or list. Partly built results
// are held by owning references, so an early return drops them and leaves r_value unset.
bool ReadElements(Reader& in, uint32_t depth, uint8_t tag, QVValueRef& r_value) {
    uint32_t count;
    if (!in.U32(count)) return false;
    // Each element takes at least one byte (a key at least two more): a count the rest cannot
    // hold fails before anything is made.
    if (count > in.Left()) return false;
    // The outermost container has depth 0, so kQVTaggedMaximumNesting levels are allowed and the
    // recursion stays bounded. Empty arrays and lists have their own tags and do not come through
    // here.
    if (depth >= kQVTaggedMaximumNesting) return false;
    if (tag == kQVTaggedList) {
        // This vector owns the elements until the list has been created; the vector of plain
        // references below only borrows them for the call.
        std::vector<QVAutoValueRef> elements;
        for (uint32_t i = 0; i < count; ++i) {
            QVAutoValueRef element;
            if (!ReadTagged(in, depth + 1, element.Out())) return false;
            elements.push_back(std::move(element));
        }
        std::vector<QVValueRef> values;
        for (auto& element : elements)
            values.push_back(element.Get());
        QVProperListRef list;
        if (!QVProperListCreate(values.data(), count, list)) return false;
        r_value = list;
        return true;
    }
    QVAutoArrayRef array;
    if (!CreateMutableArray(array)) return false;
    for (uint32_t i = 0; i < count; ++i) {
        QVAutoNameRef key;
        if (tag == kQVTaggedSequence) {
            // A sequence has no keys in the data; they are numbered from 1, matching the slots of
            // SequenceOf.
            if (!QVNameCreateWithIndex(static_cast<int32_t>(i + 1), key.Out())) return false;
        } else {
            QVAutoStringRef text;
            if (!in.Utf8(text.Out()) || !QVNameCreate(text, key.Out())) return false;
        }
        QVAutoValueRef element;
        if (!ReadTagged(in, depth + 1, element.Out())) return false;
        if (!QVArrayStoreValue(array, false, key, element)) return false;
    }
    r_value = array.Take();
    return true;
}

// Reads one value. On success the caller receives a reference of its own, which is why the shared
// constants are retained before they are handed out.
bool ReadTagged(Reader& in, uint32_t depth, QVValueRef& r_value) {
    uint8_t tag;
    if (!in.Byte(tag)) return false;
    switch (tag) {
        case kQVTaggedNull:
            r_value = QVValueRetain(kQVNull);
            return true;
        case kQVTaggedFalse:
        case kQVTaggedTrue:
            r_value = QVValueRetain(tag == kQVTaggedTrue ? kQVTrue : kQVFalse);
            return true;
        case kQVTaggedInteger: {
            uint32_t bits;
            QVNumberRef number;
            if (!in.U32(bits) || !QVNumberCreateWithInteger(static_cast<int32_t>(bits), number))
                return false;
            r_value = number;
            return true;
        }
        case kQVTaggedReal: {
            const uint8_t* bytes;
            double real;
            QVNumberRef number;
            if (!in.Run(8, bytes)) return false;
            std::memcpy(&real, bytes, 8);
            if (!QVNumberCreateWithReal(real, number)) return false;
            r_value = number;
            return true;
        }
        case kQVTaggedEmptyName:
        case kQVTaggedEmptyString:
            r_value =
                QVValueRetain(tag == kQVTaggedEmptyName ? static_cast<QVValueRef>(kQVEmptyName)
                                                        : static_cast<QVValueRef>(kQVEmptyString));
            return true;
        case kQVTaggedName:
        case kQVTaggedString: {
            QVAutoStringRef text;
            if (!in.Utf8(text.Out())) return false;
            if (tag == kQVTaggedString) {
                r_value = text.Take();
                return true;
            }
            QVNameRef name;
            if (!QVNameCreate(text, name)) return false;
            r_value = name;
            return true;
        }
        case kQVTaggedEmptyData:
        case kQVTaggedData: {
            uint32_t length = 0;
            const uint8_t* bytes = nullptr;
            // For the empty tag nothing more is read, and the length of 0 and null pointer set
            // above are passed on.
            if (tag == kQVTaggedData && (!in.U32(length) || !in.Run(length, bytes))) return false;
            QVDataRef data;
            if (!QVDataCreateWithBytes(bytes, length, data)) return false;
            r_value = data;
            return true;
        }
        case kQVTaggedEmptyArray: {
            QVArrayRef array;
            if (!QVArrayCreateMutable(array)) return false;
            r_value = array;
            return true;
        }
        case kQVTaggedEmptyList: {
            QVProperListRef list;
            if (!QVProperListCreate(nullptr, 0, list)) return false;
            r_value = list;
            return true;
        }
        case kQVTaggedSequence:
        case kQVTaggedArray:
        case kQVTaggedList:
            return ReadElements(in, depth, tag, r_value);
        default:
            return false;
    }
}

// Collects bytes up to the zero that ends the key. Input that runs out before the zero is a
// failure, not a shorter key.
bool ReadNativeKey(Reader& in, QVNameRef& r_key) {
    std::string key;
    uint8_t byte;
    for (;;) {
        if (!in.Byte(byte)) return false;
        if (byte == 0) break;
        key += static_cast<char>(byte);
    }
    return QVNameCreateWithNativeChars(key.data(), key.size(), r_key);
}

bool ReadLegacyRecord(Reader& in, uint32_t depth, QVArrayRef& r_array) {
    if (depth >= kQVTaggedMaximumNesting) return false;
    // Neither the element count nor the element lengths guide the reading: the end tag closes a
    // record, and each value's tag says how far it extends. Both numbers must still be consumed to
    // reach what follows them.
    uint32_t unused;
    if (!in.U32(unused)) return false;
    QVAutoArrayRef array;
    if (!CreateMutableArray(array)) return false;
    for (;;) {
        uint8_t tag;
        if (!in.Byte(tag)) return false;
        if (tag == kLegacyEnd) break;
        QVAutoNameRef key;
        // The key comes before the value for each tag, so it is read once here, ahead of the
        // switch.
        if (!in.U32(unused) || !ReadNativeKey(in, key.Out())) return false;
        QVAutoValueRef value;
        switch (tag) {
            case kLegacyEmpty:
                value.Reset(QVValueRetain(kQVEmptyString));
                break;
            case kLegacyText: {
                uint32_t length;
                const uint8_t* bytes;
                QVStringRef text;
                if (!in.U32(length) || !in.Run(length, bytes) ||
                    !QVStringCreateWithNativeChars(reinterpret_cast<const char*>(bytes), length,
                                                   text))
                    return false;
                value.Reset(text);
                break;
            }
            case kLegacyNumber:
            case kLegacyReal: {
                const uint8_t* bytes;
                if (!in.Run(8, bytes)) return false;
                uint8_t swapped[8];
                // The data has the most significant byte first; reversing it gives the
                // little-endian host's order before the copy into a double.
                for (int i = 0; i < 8; ++i)
                    swapped[i] = bytes[7 - i];
                double real;
                std::memcpy(&real, swapped, 8);
                QVNumberRef number;
                if (!QVNumberCreateWithReal(real, number)) return false;
                value.Reset(number);
                break;
            }
            case kLegacyArray: {
                QVArrayRef nested;
                // Consumes the nested record up to and including its own end tag, so the loop
                // continues with this record's next element.
                if (!ReadLegacyRecord(in, depth + 1, nested)) return false;
                value.Reset(nested);
                break;
            }
            default:
                return false;
        }
        if (!QVArrayStoreValue(array, true, key, value)) return false;
    }
    r_array = array.Take();
    return true;
}

// Sets the status without throwing an error code, and returns false so that callers can fail in
// one statement.
bool Fail(QVExecContext& context) {
    context.SetStatus(kQVExecStatusError);
    return false;
}

// major × 1000 + minor × 100 + patch × 10, or -1 when fewer than two numbers are written.
int64_t VersionNumber(QVStringRef version) {
    char* owned = nullptr;
    uint32_t length;
    const char* chars = QVStringGetNativeCharPtrAndLength(version, length, owned);
    if (chars == nullptr) return -1;
    // The copy gives sscanf a terminated text and is made before the native buffer is released.
    std::string text(chars, length);
    QVMemoryDeallocate(owned);
    int major = 0, minor = 0, patch = 0;
    // Reading stops after three numbers. "6.7.1" gives 6000 + 700 + 10 = 6710, and "7.0" gives
    // 7000 with the patch left at 0.
    int read = std::sscanf(text.c_str(), "%d.%d.%d", &major, &minor, &patch);
    if (read < 2) return -1;
    if (read < 3) patch = 0;
    return int64_t(major) * 1000 + int64_t(minor) * 100 + int64_t(patch) * 10;
}

}  // namespace

extern "C" {

bool QVEvalArrayEncode(QVExecContext& context, QVArrayRef array, QVStringRef version,
                       QVDataRef& r_result) {
    bool legacy = false;
    if (version != nullptr) {
        int64_t number = VersionNumber(version);
        // A version that could not be read arrives as -1 and falls outside the range too, so it
        // raises the same error.
        if (!((number >= 2400 && number <= 8098) || number == 8100)) {
            context.Throw(kQVExecErrorArrayEncodeVersion);
            return false;
        }
        // Without a version the tagged format is used. 6710 selects the legacy format; 7000 is the
        // first number that does not.
        legacy = number < 7000;
    }
    Bytes out;
    out += static_cast<char>(legacy ? 0x05 : 0x06);
    bool written = legacy ? PutLegacyRecord(context, out, array) : PutArray(out, array);
    // The size is tested before the cast below, which would otherwise cut it to 32 bits. Bytes
    // left by a failed writer are dropped with out.
    if (!written || out.size() > UINT32_MAX) return Fail(context);
    if (!QVDataCreateWithBytes(out.data(), static_cast<uint32_t>(out.size()), r_result))
        return Fail(context);
    return true;
}

bool QVEvalArrayDecode(QVExecContext& context, QVDataRef data, QVArrayRef& r_result) {
    Reader in(QVDataGetBytePtr(data), QVDataGetLength(data));
    uint8_t header;
    if (!in.Byte(header)) return Fail(context);
    // This header alone stands for an empty array; nothing after it is read.
    if (header == 2) {
        if (!QVArrayCreateMutable(r_result)) return Fail(context);
        return true;
    }
    // The remaining headers below 6 are read as legacy records, though encoding writes only 5 for
    // them. From 6 up, a tagged value follows.
    if (header < 6) {
        if (!ReadLegacyRecord(in, 0, r_result)) return Fail(context);
        return true;
    }
    QVAutoValueRef value;
    if (!ReadTagged(in, 0, value.Out())) return Fail(context);
    // The tagged format can hold any value at the top, such as a string, but only an array is
    // accepted. Until Take, the owning reference releases a value that is turned down.
    if (QVValueGetTypeCode(value) != kQVValueTypeCodeArray) return Fail(context);
    r_result = static_cast<QVArrayRef>(value.Take());
    return true;
}

}  // extern "C"
