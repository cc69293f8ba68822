// The legacy and typed array encodings.
#include "engine/objects/array_encoding.h"

#include <cstring>

#include "engine/objects/io_primitives.h"
#include "engine/objects/script_key.h"
#include "engine/objects/value_helpers.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/number.h"
#include "foundation/string_convert.h"

namespace {

// The legacy header packs a count and two flags into one 32-bit word. An array with three text
// elements, one of them longer than 65535, saved while a script key is set, gets 3 | 0x40000000 |
// 0x80000000 = 0xC0000003.
constexpr uint32_t kLegacyCountMask = 0x3FFFFFFF;
constexpr uint32_t kLegacyLongValues = 0x40000000;
constexpr uint32_t kLegacyScrambled = 0x80000000;
// The largest length a 2-byte prefix can hold. The width is a header flag and not a choice per
// entry, so a single longer value moves all values of that array to 4-byte prefixes.
constexpr uint32_t kShortValueLimit = 65535;

// These numbers go to the stream as they are, so a changed value would break stored records.
// kTypedEnd closes an element list and so cannot serve as an element's tag. SaveElement writes
// kTypedNumber for numbers, while LoadElements takes kTypedReal as well.
enum : uint8_t {
    kTypedEnd = 0,
    kTypedEmpty = 1,
    kTypedText = 2,
    kTypedNumber = 3,
    kTypedReal = 4,
    kTypedArray = 5,
};

// An empty array answers false here, so SaveElement writes it as text and not as a nested list.
bool IsNonEmptyArray(QVValueRef value) {
    return QVValueIsArray(value) && !QVArrayIsEmpty(static_cast<QVArrayRef>(value));
}

// The length of a value's text: strings and names in characters, data in bytes.
uint32_t TextLength(QVValueRef value) {
    // Numbers, booleans and arrays answer 0. That serves both callers: QVArraySaveLegacy looks for
    // lengths above 65535, and QVArrayMeasureElement gives those types sizes of their own.
    switch (QVValueGetTypeCode(value)) {
        case kQVValueTypeCodeString:
            return QVStringGetLength(static_cast<QVStringRef>(value));
        case kQVValueTypeCodeName:
            return QVStringGetLength(QVNameGetString(static_cast<QVNameRef>(value)));
        case kQVValueTypeCodeData:
            return QVDataGetLength(static_cast<QVDataRef>(value));
        default:
            return 0;
    }
}

// The value as native text in a new block (none for the empty text).
bool NativeText(QVValueRef value, char*& r_chars, uint32_t& r_count) {
    // Data bytes are copied unchanged, with no text conversion. On success the caller owns the
    // block and frees it with QVMemoryDeallocate; empty data gives a null block and a count of 0.
    if (QVValueGetTypeCode(value) == kQVValueTypeCodeData) {
        auto data = static_cast<QVDataRef>(value);
        r_count = QVDataGetLength(data);
        void* copy = nullptr;
        if (r_count != 0 && !QVMemoryAllocateCopy(QVDataGetBytePtr(data), r_count, copy))
            return false;
        r_chars = static_cast<char*>(copy);
        return true;
    }
    QVAutoStringRef text = QVAutoStringRef::Retained(kQVEmptyString);
    if (!QVValueCopyAsString(value, text.Out())) return false;
    // A conversion that succeeds without yielding a string counts as the empty text, so
    // QVStringConvertToNative is not handed a null string.
    if (text.Get() == nullptr) text = QVAutoStringRef::Retained(kQVEmptyString);
    return QVStringConvertToNative(text, r_chars, r_count);
}

QVIOStatus StoreText(QVArrayRef array, QVNameRef key, const char* chars, uint32_t count) {
    QVAutoStringRef text;
    if (!QVStringCreateWithNativeChars(chars, count, text.Out())) return kQVIOStatusError;
    return QVArrayStoreValue(array, true, key, text) ? kQVIOStatusOk : kQVIOStatusError;
}

QVIOStatus SaveElements(QVObjectOutputStream& stream, QVArrayRef array, bool nested_only);

QVIOStatus SaveElement(QVObjectOutputStream& stream, QVNameRef key, QVValueRef value) {
    uint32_t code = QVValueGetTypeCode(value);
    // The test for a non-empty array comes first because an empty one has the same type code but
    // must fall through to kTypedText. A null value ends as kTypedEmpty, which has no payload and
    // loads back as the empty string.
    uint8_t tag = IsNonEmptyArray(value)           ? kTypedArray
                  : code == kQVValueTypeCodeNumber ? kTypedNumber
                  : code == kQVValueTypeCodeString || code == kQVValueTypeCodeName ||
                          code == kQVValueTypeCodeBoolean || code == kQVValueTypeCodeData ||
                          code == kQVValueTypeCodeArray
                      ? kTypedText
                      : kTypedEmpty;
    QVIOStatus status = stream.WriteUInt8(tag);
    // The stored size leaves out the tag byte just written, hence the - 1. A number under the key
    // "ab" measures 2 + 14 = 16 bytes, so 15 is stored.
    if (status == kQVIOStatusOk) status = stream.WriteUInt32(QVArrayMeasureElement(key, value) - 1);
    if (status == kQVIOStatusOk) status = stream.WriteString(QVNameGetString(key), false);
    if (status != kQVIOStatusOk) return status;
    switch (tag) {
        case kTypedNumber:
            return stream.WriteFloat64(QVNumberFetchAsReal(static_cast<QVNumberRef>(value)));
        case kTypedArray:
            // The filter applies to the outermost array alone: inside a nested array the elements
            // of all types are written.
            return SaveElements(stream, static_cast<QVArrayRef>(value), false);
        case kTypedText: {
            char* chars = nullptr;
            uint32_t count = 0;
            if (!NativeText(value, chars, count)) return kQVIOStatusError;
            status = stream.WriteUInt32(count);
            if (status == kQVIOStatusOk) status = stream.WriteBytes(chars, count);
            QVMemoryDeallocate(chars);
            return status;
        }
        default:
            return kQVIOStatusOk;
    }
}

QVIOStatus SaveElements(QVObjectOutputStream& stream, QVArrayRef array, bool nested_only) {
    // LoadElements reads this count but stops at the zero tag, so the count may exceed the
    // elements written when nested_only leaves some out.
    QVIOStatus status = stream.WriteUInt32(QVArrayGetCount(array));
    uintptr_t position = 0;
    QVNameRef key;
    QVValueRef value;
    while (status == kQVIOStatusOk && QVArrayIterate(array, position, key, value)) {
        if (nested_only && !IsNonEmptyArray(value)) continue;
        status = SaveElement(stream, key, value);
    }
    return status == kQVIOStatusOk ? stream.WriteUInt8(kTypedEnd) : status;
}

// A text of count native characters read in pieces, so that a count the section cannot hold
// ends the read before much is allocated.
QVIOStatus ReadNativeText(QVObjectInputStream& stream, uint32_t count, QVStringRef& r_text) {
    QVAutoStringRef text;
    if (!QVStringCreateMutable(0, text.Out())) return kQVIOStatusError;
    char piece[4096];
    while (count != 0) {
        // A count of 10000 is read as pieces of 4096, 4096 and 1808 bytes.
        uint32_t size = count < sizeof piece ? count : uint32_t(sizeof piece);
        QVIOStatus status = stream.ReadBytes(piece, size);
        if (status != kQVIOStatusOk) return status;
        if (!QVStringAppendNativeChars(text, piece, size)) return kQVIOStatusError;
        count -= size;
    }
    return text.HandTo(QVStringCopyAndRelease, r_text) ? kQVIOStatusOk : kQVIOStatusError;
}

QVIOStatus LoadElements(QVObjectInputStream& stream, QVArrayRef array, uint32_t depth) {
    // The outermost array has depth 0 and each nested one adds 1, so a record cannot drive the
    // recursion past kQVIOMaximumNesting levels.
    if (depth >= kQVIOMaximumNesting) return kQVIOStatusError;
    uint32_t count;
    QVIOStatus status = stream.ReadUInt32(count);
    for (;;) {
        uint8_t tag;
        uint32_t size;
        // The first pass also checks the read of the count above; later passes come here with an
        // ok status.
        if (status != kQVIOStatusOk || (status = stream.ReadUInt8(tag)) != kQVIOStatusOk)
            return status;
        if (tag == kTypedEnd) return kQVIOStatusOk;
        QVAutoNameRef key;
        // The size is read to get past it. The payload's extent follows from the tag and, for
        // text, from its own length.
        if ((status = stream.ReadUInt32(size)) != kQVIOStatusOk ||
            (status = stream.ReadName(key.Out(), false)) != kQVIOStatusOk)
            return status;
        QVAutoValueRef value;
        switch (tag) {
            case kTypedEmpty:
                value = QVAutoValueRef::Retained(kQVEmptyString);
                break;
            case kTypedText: {
                uint32_t length;
                QVStringRef text;
                if ((status = stream.ReadUInt32(length)) != kQVIOStatusOk ||
                    (status = ReadNativeText(stream, length, text)) != kQVIOStatusOk)
                    return status;
                value.Reset(text);
                break;
            }
            case kTypedNumber:
            case kTypedReal: {
                double real;
                QVNumberRef number;
                if ((status = stream.ReadFloat64(real)) != kQVIOStatusOk) return status;
                if (!QVNumberCreateWithReal(real, number)) return kQVIOStatusError;
                value.Reset(number);
                break;
            }
            case kTypedArray: {
                QVAutoArrayRef nested;
                if (!QVArrayCreateMutable(nested.Out())) return kQVIOStatusError;
                // The nested array is filled completely before it is stored, so a failed read
                // leaves no half-read nested array in its parent. Elements stored earlier in the
                // outer array stay there.
                if ((status = LoadElements(stream, nested, depth + 1)) != kQVIOStatusOk)
                    return status;
                value.Reset(nested.Take());
                break;
            }
            default:
                return kQVIOStatusError;
        }
        if (!QVArrayStoreValue(array, true, key, value)) return kQVIOStatusError;
    }
}

}  // namespace

extern "C" {

QVIOStatus QVArraySaveLegacy(QVArrayRef array, QVIOHandle* stream) {
    uint32_t count = 0;
    bool long_values = false;
    uintptr_t position = 0;
    QVNameRef key;
    QVValueRef value;
    // The header precedes the entries, so a first pass has to settle the count and the prefix
    // width before anything is written.
    while (QVArrayIterate(array, position, key, value)) {
        if (!QVValueIsArray(value)) count += 1;
        if (TextLength(value) > kShortValueLimit) long_values = true;
    }
    uint32_t header = (count & kLegacyCountMask) | (long_values ? kLegacyLongValues : 0) |
                      (QVScriptKeyIsSet() ? kLegacyScrambled : 0);
    QVIOStatus status = QVIOWriteUInt32(header, stream);
    position = 0;
    while (status == kQVIOStatusOk && QVArrayIterate(array, position, key, value)) {
        // The same elements must be skipped here as in the counting pass, or the header's count
        // would not match the entries.
        if (QVValueIsArray(value)) continue;
        char* chars = nullptr;
        uint32_t length = 0;
        QVStringRef name = QVNameGetString(key);
        if (QVStringIsEmpty(name)) {
            // The empty key keeps its terminator: the bytes 1 and 0.
            status = QVIOWriteUInt8(1, stream);
            if (status == kQVIOStatusOk) status = QVIOWriteUInt8(0, stream);
        } else {
            if (!QVStringConvertToNative(name, chars, length)) return kQVIOStatusError;
            status = QVIOWritePrefixedBytes(chars, length, stream, 1, true);
            QVMemoryDeallocate(chars);
        }
        if (status != kQVIOStatusOk) return status;
        // The key's block has been freed, so its address must not carry over into the value's
        // step, which ends by freeing chars again.
        chars = nullptr;
        if (!NativeText(value, chars, length)) return kQVIOStatusError;
        status = QVIOWritePrefixedBytes(chars, length, stream, long_values ? 4 : 2, false);
        QVMemoryDeallocate(chars);
    }
    return status;
}

QVIOStatus QVArrayLoadLegacy(QVIOHandle* stream, QVArrayRef x_array, bool from_mac) {
    uint32_t header;
    QVIOStatus status = QVIOReadUInt32(header, stream);
    if (status != kQVIOStatusOk) return status;
    uint32_t count = header & kLegacyCountMask;
    uint32_t width = (header & kLegacyLongValues) != 0 ? 4 : 2;
    // Every entry takes three bytes at least.
    if (!QVIOHolds(stream, uint64_t(count) * 3)) return kQVIOStatusError;
    // The unscramble switch outlives this call, so its earlier state is put back at the end.
    // Failures inside the loop set status instead of returning, so that the restoring line is
    // reached.
    bool was_on = QVScriptUnscrambleIsOn();
    QVScriptUnscrambleSetOn((header & kLegacyScrambled) != 0);
    for (uint32_t i = 0; status == kQVIOStatusOk && i < count; ++i) {
        char* key_chars = nullptr;
        char* value_chars = nullptr;
        uint32_t key_length = 0, value_length = 0;
        QVAutoNameRef key;
        status = QVIOReadPrefixedBytes(key_chars, key_length, stream, 1, true, from_mac);
        if (status == kQVIOStatusOk) {
            // The name ends at the first zero byte within the length read. The empty key, stored
            // as the bytes 1 and 0, therefore gives length 0 and the empty name.
            uint32_t end = key_chars == nullptr ? 0 : uint32_t(strnlen(key_chars, key_length));
            if (!QVNameCreateWithNativeChars(key_chars, end, key.Out())) status = kQVIOStatusError;
        }
        if (status == kQVIOStatusOk)
            status =
                QVIOReadPrefixedBytes(value_chars, value_length, stream, width, false, from_mac);
        if (status == kQVIOStatusOk) status = StoreText(x_array, key, value_chars, value_length);
        // Both blocks are freed in each pass, failed ones too; a block that was not read is still
        // null.
        QVMemoryDeallocate(key_chars);
        QVMemoryDeallocate(value_chars);
    }
    QVScriptUnscrambleSetOn(was_on);
    return status;
}

QVIOStatus QVArraySave(QVObjectOutputStream& stream, QVArrayRef array, bool nested_only) {
    return SaveElements(stream, array, nested_only);
}

QVIOStatus QVArrayLoad(QVObjectInputStream& stream, QVArrayRef x_array) {
    return LoadElements(stream, x_array, 0);
}

uint32_t QVArrayMeasureElement(QVNameRef key, QVValueRef value) {
    uint32_t k = QVStringGetLength(QVNameGetString(key));
    switch (QVValueGetTypeCode(value)) {
        case kQVValueTypeCodeNull:
            return k + 6;
        case kQVValueTypeCodeBoolean:
            // Booleans are saved as text, so the sizes are k + 10 plus the 4 letters of "true" or
            // the 5 of "false".
            return value == kQVTrue ? k + 14 : k + 15;
        case kQVValueTypeCodeNumber:
            return k + 14;
        case kQVValueTypeCodeName:
        case kQVValueTypeCodeString:
        case kQVValueTypeCodeData:
            return k + 10 + TextLength(value);
        case kQVValueTypeCodeArray: {
            auto array = static_cast<QVArrayRef>(value);
            if (QVArrayIsEmpty(array)) return k + 10;
            // QVArrayMeasureEncoding includes 5 bytes for the count and the end byte. The sum
            // comes to k + 6 for tag, size and key, plus the whole nested encoding.
            return k + 11 + QVArrayMeasureEncoding(array, false) - 5;
        }
        default:
            return k + 6;
    }
}

uint32_t QVArrayMeasureEncoding(QVArrayRef array, bool nested_only) {
    uint32_t total = 0;
    bool nested = false;
    uintptr_t position = 0;
    QVNameRef key;
    QVValueRef value;
    while (QVArrayIterate(array, position, key, value)) {
        if (nested_only && !IsNonEmptyArray(value)) continue;
        nested = nested || IsNonEmptyArray(value);
        total += QVArrayMeasureElement(key, value);
    }
    if (nested_only && !nested) return 0;
    // The 5 bytes are the 4-byte count and the end byte. An array holding one number under "ab"
    // takes 16 + 5 = 21.
    return total + 5;
}

}  // extern "C"
