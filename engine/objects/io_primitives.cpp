// The byte-stream primitives.
#include "engine/objects/io_primitives.h"

#include <cstring>

#include "engine/exec/encodings.h"
#include "engine/exec/scrambler.h"
#include "engine/exec/tagged_values.h"
#include "engine/objects/globals.h"
#include "engine/objects/script_key.h"
#include "engine/objects/text_helpers.h"
#include "engine/script/services.h"
#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/number.h"
#include "foundation/proper_list.h"
#include "foundation/string_convert.h"

namespace {

template <typename T>
QVIOStatus WriteInteger(T value, QVIOHandle* handle) {
    using U = std::make_unsigned_t<T>;
    U bits = QVIOSwapped(U(value), gQVSwapBytes);
    return QVIOWriteField<sizeof bits>(&bits, handle);
}

QVIOStatus WriteByte(uint8_t byte, QVIOHandle* handle) {
    return QVIOWriteField<1>(&byte, handle);
}

// Frees a buffer that may hold unscrambled text, wiping it first.
void FreeWiped(void* block, size_t size) {
    if (block == nullptr) return;
    QVMemoryClearSecure(block, size);
    QVMemoryDeallocate(block);
}

// Native text of ASCII characters alone is its own UTF-8.
bool IsASCII(const char* chars, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i)
        if (uint8_t(chars[i]) >= 0x80) return false;
    return true;
}

constexpr uint32_t kShortText = 62;

QVIOStatus WriteUTF8(QVStringRef string, QVIOHandle* handle) {
    const char* native = string != nullptr ? QVStringGetNativeCharPtr(string) : nullptr;
    if (native != nullptr) {
        uint32_t length = QVStringGetLength(string);
        if (length <= 0x7FFFFFFF && IsASCII(native, length)) {
            // Most texts of a record are empty or short: the length and the text unscrambled
            // go in one write, as the two writes below would put them.
            if (length == 0) return QVIOWriteUInt16(0, handle);
            if (length <= kShortText && !QVScriptKeyIsSet()) {
                uint8_t bytes[2 + kShortText];
                uint16_t prefix = QVIOSwapped(uint16_t(length), gQVSwapBytes);
                std::memcpy(bytes, &prefix, 2);
                std::memcpy(bytes + 2, native, length);
                return QVIOWriteItems(bytes, 1, 2 + length, handle);
            }
            QVIOStatus status = QVIOWriteCompactLength(length, handle);
            return status == kQVIOStatusOk ? QVIOWriteScrambled(native, length, handle) : status;
        }
    }
    char* bytes = nullptr;
    size_t count = 0;
    if (!QVStringConvertToUTF8(string, bytes, count)) return kQVIOStatusError;
    QVIOStatus status =
        count > 0x7FFFFFFF ? kQVIOStatusError : QVIOWriteCompactLength(uint32_t(count), handle);
    if (status == kQVIOStatusOk) status = QVIOWriteScrambled(bytes, uint32_t(count), handle);
    FreeWiped(bytes, count);
    return status;
}

QVIOStatus ReadUTF8(QVStringRef& r_string, QVIOHandle* handle) {
    uint32_t length;
    QVIOStatus status = QVIOReadLength(length, handle);
    if (status != kQVIOStatusOk) return status;
    return QVIOReadUTF8String(r_string, length, handle);
}

QVIOStatus ReadValue(QVValueRef& r_value, QVIOHandle* handle, uint32_t depth);

QVIOStatus ReadElements(uint8_t tag, QVValueRef& r_value, QVIOHandle* handle, uint32_t depth) {
    uint32_t count;
    QVIOStatus status = QVIOReadUInt32(count, handle);
    if (status != kQVIOStatusOk) return status;
    // Every element takes a byte at least, a keyed one three: a count the rest of the data
    // cannot hold fails before anything is made.
    if (depth >= kQVIOMaximumNesting ||
        !QVIOHolds(handle, uint64_t(count) * (tag == kQVTaggedArray ? 3 : 1)))
        return kQVIOStatusError;
    if (tag == kQVTaggedList) {
        QVAutoProperListRef list;
        if (!QVProperListCreateMutable(list.Out())) return kQVIOStatusError;
        for (uint32_t i = 0; i < count; ++i) {
            QVAutoValueRef element;
            if ((status = ReadValue(element.Out(), handle, depth + 1)) != kQVIOStatusOk)
                return status;
            if (!QVProperListPushElementOntoBack(list, element)) return kQVIOStatusError;
        }
        QVProperListRef done;
        if (!list.HandTo(QVProperListCopyAndRelease, done)) return kQVIOStatusError;
        r_value = done;
        return kQVIOStatusOk;
    }
    QVAutoArrayRef array;
    if (!QVArrayCreateMutable(array.Out())) return kQVIOStatusError;
    for (uint32_t i = 0; i < count; ++i) {
        QVAutoNameRef key;
        if (tag == kQVTaggedSequence) {
            if (!QVNameCreateWithIndex(int32_t(i + 1), key.Out())) return kQVIOStatusError;
        } else {
            QVAutoStringRef text;
            if ((status = ReadUTF8(text.Out(), handle)) != kQVIOStatusOk) return status;
            if (!QVNameCreate(text, key.Out())) return kQVIOStatusError;
        }
        QVAutoValueRef element;
        if ((status = ReadValue(element.Out(), handle, depth + 1)) != kQVIOStatusOk) return status;
        if (!QVArrayStoreValue(array, true, key, element)) return kQVIOStatusError;
    }
    QVArrayRef done;
    if (!array.HandTo(QVArrayCopyAndRelease, done)) return kQVIOStatusError;
    r_value = done;
    return kQVIOStatusOk;
}

QVIOStatus Constant(QVValueRef constant, QVValueRef& r_value) {
    r_value = QVValueRetain(constant);
    return kQVIOStatusOk;
}

QVIOStatus ReadValue(QVValueRef& r_value, QVIOHandle* handle, uint32_t depth) {
    uint8_t tag;
    QVIOStatus status = QVIOReadUInt8(tag, handle);
    if (status != kQVIOStatusOk) return status;
    switch (tag) {
        case kQVTaggedNull:
            return Constant(kQVNull, r_value);
        case kQVTaggedFalse:
            return Constant(kQVFalse, r_value);
        case kQVTaggedTrue:
            return Constant(kQVTrue, r_value);
        case kQVTaggedInteger: {
            int32_t integer;
            QVNumberRef number;
            if ((status = QVIOReadInt32(integer, handle)) != kQVIOStatusOk) return status;
            if (!QVNumberCreateWithInteger(integer, number)) return kQVIOStatusError;
            r_value = number;
            return kQVIOStatusOk;
        }
        case kQVTaggedReal: {
            double real;
            QVNumberRef number;
            if ((status = QVIOReadFloat64(real, handle)) != kQVIOStatusOk) return status;
            if (!QVNumberCreateWithReal(real, number)) return kQVIOStatusError;
            r_value = number;
            return kQVIOStatusOk;
        }
        case kQVTaggedEmptyName:
            return Constant(kQVEmptyName, r_value);
        case kQVTaggedEmptyString:
            return Constant(kQVEmptyString, r_value);
        case kQVTaggedEmptyData:
            return Constant(kQVEmptyData, r_value);
        case kQVTaggedEmptyArray:
            return Constant(kQVEmptyArray, r_value);
        case kQVTaggedEmptyList:
            return Constant(kQVEmptyProperList, r_value);
        case kQVTaggedName:
        case kQVTaggedString: {
            QVAutoStringRef text;
            if ((status = ReadUTF8(text.Out(), handle)) != kQVIOStatusOk) return status;
            if (tag == kQVTaggedString) {
                r_value = text.Take();
                return kQVIOStatusOk;
            }
            QVNameRef name;
            if (!QVNameCreate(text, name)) return kQVIOStatusError;
            r_value = name;
            return kQVIOStatusOk;
        }
        case kQVTaggedData: {
            uint32_t length;
            if ((status = QVIOReadUInt32(length, handle)) != kQVIOStatusOk) return status;
            if (!QVIOHolds(handle, length)) return kQVIOStatusError;
            void* bytes = nullptr;
            if (!QVMemoryAllocate(length, bytes)) return kQVIOStatusError;
            QVDataRef data;
            if ((status = QVIOReadScrambled(bytes, length, handle)) != kQVIOStatusOk ||
                !QVDataCreateWithBytesAndRelease(bytes, length, data)) {
                QVMemoryDeallocate(bytes);
                return status != kQVIOStatusOk ? status : kQVIOStatusError;
            }
            r_value = data;
            return kQVIOStatusOk;
        }
        case kQVTaggedSequence:
        case kQVTaggedArray:
        case kQVTaggedList:
            return ReadElements(tag, r_value, handle, depth);
        default:
            return kQVIOStatusError;
    }
}

QVIOStatus WriteElements(uint8_t tag, uint32_t count, QVIOHandle* handle) {
    QVIOStatus status = WriteByte(tag, handle);
    return status == kQVIOStatusOk ? QVIOWriteUInt32(count, handle) : status;
}

QVIOStatus WriteArray(QVArrayRef array, QVIOHandle* handle) {
    uint32_t count = QVArrayGetCount(array);
    if (count == 0) return WriteByte(kQVTaggedEmptyArray, handle);
    QVIOStatus status;
    if (QVArrayIsSequence(array)) {
        if ((status = WriteElements(kQVTaggedSequence, count, handle)) != kQVIOStatusOk)
            return status;
        for (uint32_t i = 1; i <= count; ++i) {
            QVValueRef element;
            if (!QVArrayFetchValueAtIndex(array, int32_t(i), element)) return kQVIOStatusError;
            if ((status = QVIOWriteValue(element, handle)) != kQVIOStatusOk) return status;
        }
        return kQVIOStatusOk;
    }
    if ((status = WriteElements(kQVTaggedArray, count, handle)) != kQVIOStatusOk) return status;
    uintptr_t position = 0;
    QVNameRef key;
    QVValueRef element;
    while (QVArrayIterate(array, position, key, element)) {
        if ((status = WriteUTF8(QVNameGetString(key), handle)) != kQVIOStatusOk ||
            (status = QVIOWriteValue(element, handle)) != kQVIOStatusOk)
            return status;
    }
    return kQVIOStatusOk;
}

// The prefix a width holds for a byte count, saturated.
uint32_t Prefix(uint32_t width, uint32_t length, bool terminated) {
    uint64_t prefix = length == 0 ? 0 : uint64_t(length) + (terminated ? 1 : 0);
    uint64_t most = width == 1 ? 0xFF : width == 2 ? 0xFFFF : 0xFFFFFFFF;
    return uint32_t(prefix < most ? prefix : most);
}

}  // namespace

extern "C" {

bool QVIOHolds(QVIOHandle* handle, uint64_t count) {
    uint64_t here = handle->Tell(), length = handle->GetLength();
    return here <= length && length - here >= count;
}

QVIOStatus QVIOReadUInt8(uint8_t& r_value, QVIOHandle* handle) {
    return QVIOReadInteger(r_value, handle);
}

QVIOStatus QVIOReadInt8(int8_t& r_value, QVIOHandle* handle) {
    return QVIOReadField<1>(&r_value, handle);
}

QVIOStatus QVIOReadUInt16(uint16_t& r_value, QVIOHandle* handle) {
    return QVIOReadInteger(r_value, handle);
}

QVIOStatus QVIOReadInt16(int16_t& r_value, QVIOHandle* handle) {
    return QVIOReadInteger(r_value, handle);
}

QVIOStatus QVIOReadUInt16Run(uint16_t* r_values, uint32_t count, QVIOHandle* handle) {
    uint64_t bytes = uint64_t(count) * sizeof *r_values;
    bool moved = false;
    if (handle != nullptr && bytes <= UINT32_MAX &&
        !gQVAbortRequested.load(std::memory_order_relaxed)) {
        if (QVBufferedIOHandle* buffered = handle->AsBuffered())
            moved = buffered->ReadSpan(r_values, uint32_t(bytes));
        else if (QVMemoryIOHandle* memory = handle->AsMemory())
            moved = memory->ReadSpan(r_values, uint32_t(bytes));
    }
    if (moved) {
        // A record's rectangle and the like: each value turned with one instruction.
        QVIOSwapUInt16s(r_values, count, gQVSwapBytes);
        return kQVIOStatusOk;
    }
    // Across the buffer's end, at the end of the data or on another handle: field by field.
    for (uint32_t i = 0; i < count; ++i)
        QV_TRY_IO(QVIOReadUInt16(r_values[i], handle));
    return kQVIOStatusOk;
}

QVIOStatus QVIOReadUInt32(uint32_t& r_value, QVIOHandle* handle) {
    return QVIOReadInteger(r_value, handle);
}

QVIOStatus QVIOReadInt32(int32_t& r_value, QVIOHandle* handle) {
    return QVIOReadInteger(r_value, handle);
}

QVIOStatus QVIOWriteUInt8(uint8_t value, QVIOHandle* handle) {
    return WriteByte(value, handle);
}

QVIOStatus QVIOWriteInt8(int8_t value, QVIOHandle* handle) {
    return WriteByte(uint8_t(value), handle);
}

QVIOStatus QVIOWriteUInt16(uint16_t value, QVIOHandle* handle) {
    return WriteInteger(value, handle);
}

QVIOStatus QVIOWriteInt16(int16_t value, QVIOHandle* handle) {
    return WriteInteger(value, handle);
}

QVIOStatus QVIOWriteUInt16Run(const uint16_t* values, uint32_t count, QVIOHandle* handle) {
    uint16_t bits[16];
    // The order and the kind of handle are asked once for the run.
    bool swap = gQVSwapBytes;
    QVBufferedIOHandle* buffered = handle != nullptr ? handle->AsBuffered() : nullptr;
    QVMemoryIOHandle* memory =
        handle != nullptr && buffered == nullptr ? handle->AsMemory() : nullptr;
    while (count != 0) {
        uint32_t step = count < 16 ? count : 16;
        for (uint32_t i = 0; i < step; ++i)
            bits[i] = swap ? __builtin_bswap16(values[i]) : values[i];
        uint32_t bytes = step * uint32_t(sizeof *bits);
        bool moved = buffered != nullptr ? buffered->WriteSpan(bits, bytes)
                                         : memory != nullptr && memory->WriteSpan(bits, bytes);
        // Elsewhere the values go as the items they are.
        if (!moved) {
            QVIOStatus status = QVIOWriteItems(bits, sizeof *bits, step, handle);
            if (status != kQVIOStatusOk) return status;
        }
        values += step;
        count -= step;
    }
    return kQVIOStatusOk;
}

QVIOStatus QVIOWriteUInt32(uint32_t value, QVIOHandle* handle) {
    return WriteInteger(value, handle);
}

QVIOStatus QVIOWriteInt32(int32_t value, QVIOHandle* handle) {
    return WriteInteger(value, handle);
}

// The host is little-endian: a float's bytes go as they are.
QVIOStatus QVIOReadFloat64(double& r_value, QVIOHandle* handle) {
    return QVIOReadField<8>(&r_value, handle);
}

QVIOStatus QVIOWriteFloat64(double value, QVIOHandle* handle) {
    return QVIOWriteField<8>(&value, handle);
}

QVIOStatus QVIOWriteFloat32(float value, QVIOHandle* handle) {
    return QVIOWriteField<4>(&value, handle);
}

QVIOStatus QVIOReadColor(QVColor& r_color, QVIOHandle* handle) {
    QVColor color;
    QVIOStatus status;
    if ((status = QVIOReadUInt16(color.red, handle)) != kQVIOStatusOk ||
        (status = QVIOReadUInt16(color.green, handle)) != kQVIOStatusOk ||
        (status = QVIOReadUInt16(color.blue, handle)) != kQVIOStatusOk)
        return status;
    r_color = color;
    return kQVIOStatusOk;
}

QVIOStatus QVIOWriteColor(const QVColor& color, QVIOHandle* handle) {
    QVIOStatus status;
    if ((status = QVIOWriteUInt16(color.red, handle)) != kQVIOStatusOk ||
        (status = QVIOWriteUInt16(color.green, handle)) != kQVIOStatusOk)
        return status;
    return QVIOWriteUInt16(color.blue, handle);
}

QVIOStatus QVIOReadCompactLength(uint32_t& r_length, QVIOHandle* handle) {
    return QVIOReadLength(r_length, handle);
}

QVIOStatus QVIOWriteCompactLength(uint32_t length, QVIOHandle* handle) {
    if (length <= 0x3FFF) return QVIOWriteUInt16(uint16_t(length), handle);
    QVIOStatus status = QVIOWriteUInt16(uint16_t(0x8000 | (length & 0x7FFF)), handle);
    return status == kQVIOStatusOk ? QVIOWriteUInt16(uint16_t(length >> 15), handle) : status;
}

QVIOStatus QVIOReadPrefixedBytes(char*& r_bytes, uint32_t& r_length, QVIOHandle* handle,
                                 uint32_t width, bool terminated, bool from_mac) {
    uint32_t count = 0;
    QVIOStatus status = kQVIOStatusOk;
    if (width == 1) {
        uint8_t prefix;
        status = QVIOReadUInt8(prefix, handle);
        count = prefix;
    } else if (width == 2) {
        uint16_t prefix;
        status = QVIOReadUInt16(prefix, handle);
        count = prefix;
    } else if (width == 4) {
        status = QVIOReadUInt32(count, handle);
    }
    if (status != kQVIOStatusOk) return status;
    if (count == 0) {
        r_bytes = nullptr;
        r_length = 0;
        return kQVIOStatusOk;
    }
    if (!QVIOHolds(handle, count)) return kQVIOStatusError;
    void* block = nullptr;
    if (!QVMemoryAllocate(count, block)) return kQVIOStatusError;
    char* bytes = static_cast<char*>(block);
    uint32_t length = terminated ? count - 1 : count;
    status = QVIOReadScrambled(bytes, length, handle);
    if (status == kQVIOStatusOk && terminated) status = QVIOReadExact(bytes + length, 1, handle);
    if (status != kQVIOStatusOk) {
        FreeWiped(bytes, count);
        return status;
    }
    // The stored terminator is taken as the end whatever byte a file holds there, so that the
    // text always ends within its block.
    if (terminated) bytes[length] = '\0';
    if (from_mac) QVMapMacToNative(bytes, length);
    r_bytes = bytes;
    r_length = length;
    return kQVIOStatusOk;
}

QVIOStatus QVIOWritePrefixedBytes(const void* bytes, uint32_t length, QVIOHandle* handle,
                                  uint32_t width, bool terminated) {
    if (width != 1 && width != 2 && width != 4) return kQVIOStatusOk;
    uint32_t prefix = Prefix(width, length, terminated);
    QVIOStatus status = width == 1   ? QVIOWriteUInt8(uint8_t(prefix), handle)
                        : width == 2 ? QVIOWriteUInt16(uint16_t(prefix), handle)
                                     : QVIOWriteUInt32(prefix, handle);
    if (status != kQVIOStatusOk || prefix == 0) return status;
    if ((status = QVIOWriteScrambled(bytes, prefix - (terminated ? 1 : 0), handle)) !=
        kQVIOStatusOk)
        return status;
    return terminated ? WriteByte(0, handle) : kQVIOStatusOk;
}

QVIOStatus QVIOReadCString(char*& r_text, QVIOHandle* handle, uint32_t width, bool from_mac) {
    uint32_t length;
    return QVIOReadPrefixedBytes(r_text, length, handle, width, true, from_mac);
}

QVIOStatus QVIOSkipCString(QVIOHandle* handle, uint32_t width) {
    char* text = nullptr;
    QVIOStatus status = QVIOReadCString(text, handle, width, false);
    QVMemoryDeallocate(text);
    return status;
}

QVIOStatus QVIOWriteCString(const char* text, QVIOHandle* handle, uint32_t width) {
    uint32_t length = text == nullptr ? 0 : uint32_t(std::strlen(text));
    return QVIOWritePrefixedBytes(text, length, handle, width, true);
}

QVIOStatus QVIOReadUTF8CString(QVStringRef& r_string, QVIOHandle* handle, uint32_t width) {
    char* bytes = nullptr;
    uint32_t length = 0;
    QVIOStatus status = QVIOReadPrefixedBytes(bytes, length, handle, width, true, false);
    if (status != kQVIOStatusOk) return status;
    // The text ends at the first zero byte.
    uint32_t end = bytes == nullptr ? 0 : uint32_t(strnlen(bytes, length));
    bool made = QVStringCreateWithBytes(bytes, end, kQVStringEncodingUTF8, false, r_string);
    FreeWiped(bytes, length + (bytes != nullptr ? 1 : 0));
    return made ? kQVIOStatusOk : kQVIOStatusError;
}

QVIOStatus QVIOWriteUTF8CString(QVStringRef string, QVIOHandle* handle, uint32_t width) {
    char* bytes = nullptr;
    size_t count = 0;
    if (!QVStringConvertToUTF8(string, bytes, count)) return kQVIOStatusError;
    QVIOStatus status = count > UINT32_MAX - 1
                            ? kQVIOStatusError
                            : QVIOWritePrefixedBytes(bytes, uint32_t(count), handle, width, true);
    FreeWiped(bytes, count);
    return status;
}

QVIOStatus QVIOReadString(QVStringRef& r_string, QVIOHandle* handle, bool unicode, uint32_t width,
                          bool from_mac) {
    if (unicode) return ReadUTF8(r_string, handle);
    char* bytes = nullptr;
    uint32_t length = 0;
    QVIOStatus status = QVIOReadPrefixedBytes(bytes, length, handle, width, true, from_mac);
    if (status != kQVIOStatusOk) return status;
    if (bytes == nullptr) {
        r_string = QVValueRetain(kQVEmptyString);
        return kQVIOStatusOk;
    }
    bool made = QVStringCreateWithNativeChars(bytes, length, r_string);
    FreeWiped(bytes, length + 1);
    return made ? kQVIOStatusOk : kQVIOStatusError;
}

QVIOStatus QVIOWriteString(QVStringRef string, QVIOHandle* handle, bool unicode, uint32_t width) {
    if (string == nullptr) string = kQVEmptyString;
    // The one empty text, which most records hold, is its length alone.
    if (unicode && string == kQVEmptyString) return QVIOWriteUInt16(0, handle);
    if (unicode) return WriteUTF8(string, handle);
    char* bytes = nullptr;
    uint32_t count = 0;
    if (!QVStringConvertToNative(string, bytes, count)) return kQVIOStatusError;
    QVIOStatus status = QVIOWritePrefixedBytes(bytes, count, handle, width, true);
    FreeWiped(bytes, count);
    return status;
}

QVIOStatus QVIOReadName(QVNameRef& r_name, QVIOHandle* handle, bool unicode, uint32_t width,
                        bool from_mac) {
    QVAutoStringRef text;
    if (unicode) {
        uint32_t length;
        QV_TRY_IO(QVIOReadLength(length, handle));
        // Most objects have no name: the one empty name, without a string made for it.
        if (length == 0 && kQVEmptyName != nullptr) {
            r_name = QVValueRetain(kQVEmptyName);
            return kQVIOStatusOk;
        }
        QV_TRY_IO(QVIOReadUTF8String(text.Out(), length, handle));
        return QVNameCreate(text, r_name) ? kQVIOStatusOk : kQVIOStatusError;
    }
    QVIOStatus status = QVIOReadString(text.Out(), handle, unicode, width, from_mac);
    if (status != kQVIOStatusOk) return status;
    return QVNameCreate(text, r_name) ? kQVIOStatusOk : kQVIOStatusError;
}

QVIOStatus QVIOWriteName(QVNameRef name, QVIOHandle* handle, bool unicode, uint32_t width) {
    // Most objects have no name: the one empty name is its length alone.
    if (unicode && (name == nullptr || name == kQVEmptyName)) return QVIOWriteUInt16(0, handle);
    return QVIOWriteString(name == nullptr ? kQVEmptyString : QVNameGetString(name), handle,
                           unicode, width);
}

QVIOStatus QVIOReadLegacyString(QVStringRef& r_string, QVIOHandle* handle, bool wide,
                                uint32_t width, bool from_mac) {
    char* bytes = nullptr;
    uint32_t length = 0;
    QVIOStatus status =
        QVIOReadPrefixedBytes(bytes, length, handle, width, true, from_mac && !wide);
    if (status != kQVIOStatusOk) return status;
    bool made;
    if (bytes == nullptr)
        made = (r_string = QVValueRetain(kQVEmptyString)) != nullptr;
    else if (wide)
        made =
            QVStringCreateWithBytes(bytes, length & ~1u, kQVStringEncodingUTF16BE, false, r_string);
    else
        made = QVStringCreateWithNativeChars(bytes, length, r_string);
    FreeWiped(bytes, length + 1);
    return made ? kQVIOStatusOk : kQVIOStatusError;
}

QVIOStatus QVIOWriteLegacyString(QVStringRef string, QVIOHandle* handle, bool wide,
                                 uint32_t width) {
    if (string == nullptr) string = kQVEmptyString;
    if (!wide) return QVIOWriteString(string, handle, false, width);
    void* bytes = nullptr;
    size_t count = 0;
    if (!QVStringConvertToBytes(string, kQVStringEncodingUTF16BE, false, bytes, count))
        return kQVIOStatusError;
    QVIOStatus status = count > UINT32_MAX - 1
                            ? kQVIOStatusError
                            : QVIOWritePrefixedBytes(bytes, uint32_t(count), handle, width, true);
    FreeWiped(bytes, count);
    return status;
}

QVIOStatus QVIOReadLegacyName(QVNameRef& r_name, QVIOHandle* handle, bool wide, uint32_t width,
                              bool from_mac) {
    QVAutoStringRef text;
    QVIOStatus status = QVIOReadLegacyString(text.Out(), handle, wide, width, from_mac);
    if (status != kQVIOStatusOk) return status;
    return QVNameCreate(text, r_name) ? kQVIOStatusOk : kQVIOStatusError;
}

QVIOStatus QVIOReadUTF8String(QVStringRef& r_string, uint32_t byte_count, QVIOHandle* handle) {
    if (byte_count == 0) {
        r_string = QVValueRetain(kQVEmptyString);
        return kQVIOStatusOk;
    }
    if (!QVIOHolds(handle, byte_count)) return kQVIOStatusError;
    void* block = nullptr;
    if (!QVMemoryAllocate(byte_count, block)) return kQVIOStatusError;
    std::memset(block, 0, byte_count);
    auto bytes = static_cast<const uint8_t*>(block);
    QVIOStatus status = QVIOReadScrambled(block, byte_count, handle);
    if (status != kQVIOStatusOk) {
        FreeWiped(block, byte_count);
        return status;
    }
    uint32_t unit_bytes = QVUtf8ToUtf16(bytes, byte_count, nullptr, 0);
    void* units = nullptr;
    if (unit_bytes != 0 && !QVMemoryAllocate(unit_bytes, units)) {
        FreeWiped(block, byte_count);
        return kQVIOStatusError;
    }
    QVUtf8ToUtf16(bytes, byte_count, static_cast<char16_t*>(units), unit_bytes);
    bool made = QVStringCreateWithChars(static_cast<char16_t*>(units), unit_bytes / 2, r_string);
    FreeWiped(units, unit_bytes);
    FreeWiped(block, byte_count);
    return made ? kQVIOStatusOk : kQVIOStatusError;
}

QVIOStatus QVIOWriteScrambled(const void* bytes, uint32_t count, QVIOHandle* handle) {
    if (count == 0 || !QVScriptKeyIsSet()) return QVIOWriteItems(bytes, 1, count, handle);
    void* copy = nullptr;
    if (!QVScrambleBytes(bytes, count, QVScriptKeyGet(), copy)) return kQVIOStatusError;
    QVIOStatus status = QVIOWriteItems(copy, 1, count, handle);
    FreeWiped(copy, count);
    return status;
}

QVIOStatus QVIOReadScrambled(void* buffer, uint32_t count, QVIOHandle* handle) {
    if (count == 0) return handle != nullptr ? kQVIOStatusOk : kQVIOStatusError;
    QVIOStatus status = QVIOReadExact(buffer, count, handle);
    if (status == kQVIOStatusOk && QVScriptKeyIsSet() && QVScriptUnscrambleIsOn())
        QVUnscrambleBytes(buffer, QVScriptKeyGet(), count);
    return status;
}

QVIOStatus QVIOReadValue(QVValueRef& r_value, QVIOHandle* handle) {
    return ReadValue(r_value, handle, 0);
}

QVIOStatus QVIOWriteValue(QVValueRef value, QVIOHandle* handle) {
    switch (QVValueGetTypeCode(value)) {
        case kQVValueTypeCodeNull:
            return WriteByte(kQVTaggedNull, handle);
        case kQVValueTypeCodeBoolean:
            return WriteByte(value == kQVFalse ? kQVTaggedFalse : kQVTaggedTrue, handle);
        case kQVValueTypeCodeNumber: {
            auto number = static_cast<QVNumberRef>(value);
            QVIOStatus status =
                WriteByte(QVNumberIsInteger(number) ? kQVTaggedInteger : kQVTaggedReal, handle);
            if (status != kQVIOStatusOk) return status;
            if (QVNumberIsInteger(number))
                return QVIOWriteInt32(QVNumberFetchAsInteger(number), handle);
            return QVIOWriteFloat64(QVNumberFetchAsReal(number), handle);
        }
        case kQVValueTypeCodeName:
        case kQVValueTypeCodeString: {
            bool name = QVValueGetTypeCode(value) == kQVValueTypeCodeName;
            QVStringRef text = name ? QVNameGetString(static_cast<QVNameRef>(value))
                                    : static_cast<QVStringRef>(value);
            if (QVStringIsEmpty(text))
                return WriteByte(name ? kQVTaggedEmptyName : kQVTaggedEmptyString, handle);
            QVIOStatus status = WriteByte(name ? kQVTaggedName : kQVTaggedString, handle);
            return status == kQVIOStatusOk ? WriteUTF8(text, handle) : status;
        }
        case kQVValueTypeCodeData: {
            auto data = static_cast<QVDataRef>(value);
            uint32_t length = QVDataGetLength(data);
            if (length == 0) return WriteByte(kQVTaggedEmptyData, handle);
            QVIOStatus status = WriteElements(kQVTaggedData, length, handle);
            return status == kQVIOStatusOk
                       ? QVIOWriteScrambled(QVDataGetBytePtr(data), length, handle)
                       : status;
        }
        case kQVValueTypeCodeArray:
            return WriteArray(static_cast<QVArrayRef>(value), handle);
        case kQVValueTypeCodeProperList: {
            auto list = static_cast<QVProperListRef>(value);
            uint32_t length = QVProperListGetLength(list);
            if (length == 0) return WriteByte(kQVTaggedEmptyList, handle);
            QVIOStatus status = WriteElements(kQVTaggedList, length, handle);
            for (uint32_t i = 0; status == kQVIOStatusOk && i < length; ++i)
                status = QVIOWriteValue(QVProperListFetchElementAtIndex(list, i), handle);
            return status;
        }
        default:
            return kQVIOStatusError;
    }
}

// The execution library's tables serve isoToMac and macToIso too.
const uint8_t* const QVMacToNativeTable = QVMacToIsoTable;
const uint8_t* const QVNativeToMacTable = QVIsoToMacTable;

void QVMapMacToNative(char* bytes, uint32_t length) {
    for (uint32_t i = 0; i < length; ++i)
        bytes[i] = char(QVMacToNativeTable[uint8_t(bytes[i])]);
}

}  // extern "C"

QVIOStatus QVIORecordReader::ReadSlow(void* out, uint32_t count) {
    // After a read of the handle's own the window is taken up again first.
    if (end_ == nullptr) {
        Begin();
        if (TakeField(out, count)) return kQVIOStatusOk;
    }
    End();
    QVIOStatus status = QVIOReadExact(out, count, handle_);
    Begin();
    return status;
}

QVIOStatus QVIORecordReader::ReadUInt16RunSlow(uint16_t* r_values, uint32_t count) {
    if (end_ == nullptr) {
        Begin();
        if (Take(r_values, 2 * count)) {
            QVIOSwapUInt16s(r_values, count, swap_);
            return kQVIOStatusOk;
        }
    }
    End();
    QVIOStatus status = QVIOReadUInt16Run(r_values, count, handle_);
    Begin();
    return status;
}

QVIOStatus QVIORecordReader::PutBackSlow(uint8_t byte) {
    End();
    QVIOStatus status = QVIOPutBackField(byte, handle_);
    Begin();
    return status;
}

QVIOStatus QVIORecordReader::ReadNameSlow(QVNameRef& r_name, uint32_t length) {
    QVAutoStringRef text;
    QV_TRY_IO(QVIOReadUTF8String(text.Out(), length, Handle()));
    return QVNameCreate(text, r_name) ? kQVIOStatusOk : kQVIOStatusError;
}
