// The byte-stream primitives.
#include "engine/objects/io_primitives.h"

#include <cstring>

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

enum : uint8_t {
    kTagNull = 0,
    kTagFalse = 1,
    kTagTrue = 2,
    kTagInteger = 3,
    kTagReal = 4,
    kTagEmptyName = 5,
    kTagName = 6,
    kTagEmptyString = 7,
    kTagString = 8,
    kTagEmptyData = 9,
    kTagData = 10,
    kTagEmptyArray = 11,
    kTagSequence = 12,
    kTagArray = 13,
    kTagEmptyList = 14,
    kTagList = 15,
};

template <typename T>
T Swapped(T value) {
    if (!gQVSwapBytes) return value;
    T result = 0;
    for (size_t i = 0; i < sizeof(T); ++i) {
        result = T((result << 8) | (value & 0xFF));
        value = T(value >> 8);
    }
    return result;
}

template <typename T>
QVIOStatus ReadInteger(T& r_value, QVIOHandle* handle) {
    using U = std::make_unsigned_t<T>;
    U bits;
    QVIOStatus status = QVIOReadExact(&bits, sizeof bits, handle);
    if (status == kQVIOStatusOk) r_value = T(Swapped(bits));
    return status;
}

template <typename T>
QVIOStatus WriteInteger(T value, QVIOHandle* handle) {
    using U = std::make_unsigned_t<T>;
    U bits = Swapped(U(value));
    return QVIOWriteItems(&bits, sizeof bits, 1, handle);
}

QVIOStatus WriteByte(uint8_t byte, QVIOHandle* handle) {
    return QVIOWriteItems(&byte, 1, 1, handle);
}

// Frees a buffer that may hold unscrambled text, wiping it first.
void FreeWiped(void* block, size_t size) {
    if (block == nullptr) return;
    QVMemoryClearSecure(block, size);
    QVMemoryDeallocate(block);
}

QVIOStatus WriteUTF8(QVStringRef string, QVIOHandle* handle) {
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
    QVIOStatus status = QVIOReadCompactLength(length, handle);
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
        !QVIOHolds(handle, uint64_t(count) * (tag == kTagArray ? 3 : 1)))
        return kQVIOStatusError;
    if (tag == kTagList) {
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
        if (tag == kTagSequence) {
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
        case kTagNull:
            return Constant(kQVNull, r_value);
        case kTagFalse:
            return Constant(kQVFalse, r_value);
        case kTagTrue:
            return Constant(kQVTrue, r_value);
        case kTagInteger: {
            int32_t integer;
            QVNumberRef number;
            if ((status = QVIOReadInt32(integer, handle)) != kQVIOStatusOk) return status;
            if (!QVNumberCreateWithInteger(integer, number)) return kQVIOStatusError;
            r_value = number;
            return kQVIOStatusOk;
        }
        case kTagReal: {
            double real;
            QVNumberRef number;
            if ((status = QVIOReadFloat64(real, handle)) != kQVIOStatusOk) return status;
            if (!QVNumberCreateWithReal(real, number)) return kQVIOStatusError;
            r_value = number;
            return kQVIOStatusOk;
        }
        case kTagEmptyName:
            return Constant(kQVEmptyName, r_value);
        case kTagEmptyString:
            return Constant(kQVEmptyString, r_value);
        case kTagEmptyData:
            return Constant(kQVEmptyData, r_value);
        case kTagEmptyArray:
            return Constant(kQVEmptyArray, r_value);
        case kTagEmptyList:
            return Constant(kQVEmptyProperList, r_value);
        case kTagName:
        case kTagString: {
            QVAutoStringRef text;
            if ((status = ReadUTF8(text.Out(), handle)) != kQVIOStatusOk) return status;
            if (tag == kTagString) {
                r_value = text.Take();
                return kQVIOStatusOk;
            }
            QVNameRef name;
            if (!QVNameCreate(text, name)) return kQVIOStatusError;
            r_value = name;
            return kQVIOStatusOk;
        }
        case kTagData: {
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
        case kTagSequence:
        case kTagArray:
        case kTagList:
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
    if (count == 0) return WriteByte(kTagEmptyArray, handle);
    QVIOStatus status;
    if (QVArrayIsSequence(array)) {
        if ((status = WriteElements(kTagSequence, count, handle)) != kQVIOStatusOk) return status;
        for (uint32_t i = 1; i <= count; ++i) {
            QVValueRef element;
            if (!QVArrayFetchValueAtIndex(array, int32_t(i), element)) return kQVIOStatusError;
            if ((status = QVIOWriteValue(element, handle)) != kQVIOStatusOk) return status;
        }
        return kQVIOStatusOk;
    }
    if ((status = WriteElements(kTagArray, count, handle)) != kQVIOStatusOk) return status;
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
    return QVIOReadExact(&r_value, 1, handle);
}

QVIOStatus QVIOReadInt8(int8_t& r_value, QVIOHandle* handle) {
    return QVIOReadExact(&r_value, 1, handle);
}

QVIOStatus QVIOReadUInt16(uint16_t& r_value, QVIOHandle* handle) {
    return ReadInteger(r_value, handle);
}

QVIOStatus QVIOReadInt16(int16_t& r_value, QVIOHandle* handle) {
    return ReadInteger(r_value, handle);
}

QVIOStatus QVIOReadUInt32(uint32_t& r_value, QVIOHandle* handle) {
    return ReadInteger(r_value, handle);
}

QVIOStatus QVIOReadInt32(int32_t& r_value, QVIOHandle* handle) {
    return ReadInteger(r_value, handle);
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

QVIOStatus QVIOWriteUInt32(uint32_t value, QVIOHandle* handle) {
    return WriteInteger(value, handle);
}

QVIOStatus QVIOWriteInt32(int32_t value, QVIOHandle* handle) {
    return WriteInteger(value, handle);
}

// The host is little-endian: a float's bytes go as they are.
QVIOStatus QVIOReadFloat64(double& r_value, QVIOHandle* handle) {
    return QVIOReadExact(&r_value, 8, handle);
}

QVIOStatus QVIOWriteFloat64(double value, QVIOHandle* handle) {
    return QVIOWriteItems(&value, 8, 1, handle);
}

QVIOStatus QVIOWriteFloat32(float value, QVIOHandle* handle) {
    return QVIOWriteItems(&value, 4, 1, handle);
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
    uint16_t first, second;
    QVIOStatus status = QVIOReadUInt16(first, handle);
    if (status != kQVIOStatusOk) return status;
    if ((first & 0x8000) == 0) {
        r_length = first;
        return kQVIOStatusOk;
    }
    if ((status = QVIOReadUInt16(second, handle)) != kQVIOStatusOk) return status;
    r_length = uint32_t(second) << 15 | (first & 0x7FFF);
    return kQVIOStatusOk;
}

QVIOStatus QVIOWriteCompactLength(uint32_t length, QVIOHandle* handle) {
    if (length <= 0x3FFF) return QVIOWriteUInt16(uint16_t(length), handle);
    QVIOStatus status = QVIOWriteUInt16(uint16_t(0x8000 | (length & 0x7FFF)), handle);
    return status == kQVIOStatusOk ? QVIOWriteUInt16(uint16_t(length >> 15), handle) : status;
}

QVIOStatus QVIOReadPrefixedBytes(char*& r_bytes, uint32_t& r_length, QVIOHandle* handle,
                                 uint32_t width, bool terminated, bool map) {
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
    if (map && gQVTranslateFromMac) QVMapMacToNative(bytes, length);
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

QVIOStatus QVIOReadCString(char*& r_text, QVIOHandle* handle, uint32_t width) {
    uint32_t length;
    return QVIOReadPrefixedBytes(r_text, length, handle, width, true, true);
}

QVIOStatus QVIOSkipCString(QVIOHandle* handle, uint32_t width) {
    char* text = nullptr;
    QVIOStatus status = QVIOReadCString(text, handle, width);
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

QVIOStatus QVIOReadString(QVStringRef& r_string, QVIOHandle* handle, bool unicode, uint32_t width) {
    if (unicode) return ReadUTF8(r_string, handle);
    char* bytes = nullptr;
    uint32_t length = 0;
    QVIOStatus status = QVIOReadPrefixedBytes(bytes, length, handle, width, true, true);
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
    if (unicode) return WriteUTF8(string, handle);
    char* bytes = nullptr;
    uint32_t count = 0;
    if (!QVStringConvertToNative(string, bytes, count)) return kQVIOStatusError;
    QVIOStatus status = QVIOWritePrefixedBytes(bytes, count, handle, width, true);
    FreeWiped(bytes, count);
    return status;
}

QVIOStatus QVIOReadName(QVNameRef& r_name, QVIOHandle* handle, bool unicode, uint32_t width) {
    QVAutoStringRef text;
    QVIOStatus status = QVIOReadString(text.Out(), handle, unicode, width);
    if (status != kQVIOStatusOk) return status;
    return QVNameCreate(text, r_name) ? kQVIOStatusOk : kQVIOStatusError;
}

QVIOStatus QVIOWriteName(QVNameRef name, QVIOHandle* handle, bool unicode, uint32_t width) {
    return QVIOWriteString(name == nullptr ? kQVEmptyString : QVNameGetString(name), handle,
                           unicode, width);
}

QVIOStatus QVIOReadLegacyString(QVStringRef& r_string, QVIOHandle* handle, bool wide,
                                uint32_t width) {
    char* bytes = nullptr;
    uint32_t length = 0;
    QVIOStatus status = QVIOReadPrefixedBytes(bytes, length, handle, width, true, !wide);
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

QVIOStatus QVIOReadLegacyName(QVNameRef& r_name, QVIOHandle* handle, bool wide, uint32_t width) {
    QVAutoStringRef text;
    QVIOStatus status = QVIOReadLegacyString(text.Out(), handle, wide, width);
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

// STAND-IN(stacks): no script key can be set until the scrambler exists, so both steps are the
// plain read and write.
QVIOStatus QVIOWriteScrambled(const void* bytes, uint32_t count, QVIOHandle* handle) {
    return QVIOWriteItems(bytes, 1, count, handle);
}

QVIOStatus QVIOReadScrambled(void* buffer, uint32_t count, QVIOHandle* handle) {
    if (count == 0) return handle != nullptr ? kQVIOStatusOk : kQVIOStatusError;
    return QVIOReadExact(buffer, count, handle);
}

QVIOStatus QVIOReadValue(QVValueRef& r_value, QVIOHandle* handle) {
    return ReadValue(r_value, handle, 0);
}

QVIOStatus QVIOWriteValue(QVValueRef value, QVIOHandle* handle) {
    switch (QVValueGetTypeCode(value)) {
        case kQVValueTypeCodeNull:
            return WriteByte(kTagNull, handle);
        case kQVValueTypeCodeBoolean:
            return WriteByte(value == kQVFalse ? kTagFalse : kTagTrue, handle);
        case kQVValueTypeCodeNumber: {
            auto number = static_cast<QVNumberRef>(value);
            QVIOStatus status =
                WriteByte(QVNumberIsInteger(number) ? kTagInteger : kTagReal, handle);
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
                return WriteByte(name ? kTagEmptyName : kTagEmptyString, handle);
            QVIOStatus status = WriteByte(name ? kTagName : kTagString, handle);
            return status == kQVIOStatusOk ? WriteUTF8(text, handle) : status;
        }
        case kQVValueTypeCodeData: {
            auto data = static_cast<QVDataRef>(value);
            uint32_t length = QVDataGetLength(data);
            if (length == 0) return WriteByte(kTagEmptyData, handle);
            QVIOStatus status = WriteElements(kTagData, length, handle);
            return status == kQVIOStatusOk
                       ? QVIOWriteScrambled(QVDataGetBytePtr(data), length, handle)
                       : status;
        }
        case kQVValueTypeCodeArray:
            return WriteArray(static_cast<QVArrayRef>(value), handle);
        case kQVValueTypeCodeProperList: {
            auto list = static_cast<QVProperListRef>(value);
            uint32_t length = QVProperListGetLength(list);
            if (length == 0) return WriteByte(kTagEmptyList, handle);
            QVIOStatus status = WriteElements(kTagList, length, handle);
            for (uint32_t i = 0; status == kQVIOStatusOk && i < length; ++i)
                status = QVIOWriteValue(QVProperListFetchElementAtIndex(list, i), handle);
            return status;
        }
        default:
            return kQVIOStatusError;
    }
}

const uint8_t QVMacToNativeTable[256] = {
    0,   138, 154, 166, 173, 178, 179, 185, 8,   9,   10,  188, 189, 13,  190, 208, 215, 221, 222,
    240, 253, 254, 22,  23,  24,  25,  26,  27,  28,  29,  30,  31,  32,  33,  34,  35,  36,  37,
    38,  39,  40,  41,  42,  43,  44,  45,  46,  47,  48,  49,  50,  51,  52,  53,  54,  55,  56,
    57,  58,  59,  60,  61,  62,  63,  64,  65,  66,  67,  68,  69,  70,  71,  72,  73,  74,  75,
    76,  77,  78,  79,  80,  81,  82,  83,  84,  85,  86,  87,  88,  89,  90,  91,  92,  93,  94,
    95,  96,  97,  98,  99,  100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113,
    114, 115, 116, 117, 118, 119, 120, 121, 122, 123, 124, 125, 126, 127, 196, 197, 199, 201, 209,
    214, 220, 225, 224, 226, 228, 227, 229, 231, 233, 232, 234, 235, 237, 236, 238, 239, 241, 243,
    242, 244, 246, 245, 250, 249, 251, 252, 134, 176, 162, 163, 167, 149, 182, 223, 174, 169, 153,
    180, 168, 14,  198, 216, 15,  177, 16,  17,  165, 181, 18,  19,  20,  21,  22,  170, 186, 23,
    230, 248, 191, 161, 172, 24,  131, 25,  27,  171, 187, 133, 160, 192, 195, 213, 140, 156, 150,
    151, 147, 148, 145, 146, 247, 28,  255, 159, 29,  164, 139, 155, 30,  31,  135, 183, 130, 132,
    137, 194, 202, 193, 203, 200, 205, 206, 207, 204, 211, 212, 128, 210, 218, 219, 217, 129, 136,
    152, 175, 141, 142, 143, 184, 144, 157, 158,
};
const uint8_t QVNativeToMacTable[256] = {
    0,   1,   2,   3,   4,   5,   6,   7,   8,   9,   10,  11,  12,  13,  173, 176, 178, 179, 182,
    183, 184, 185, 186, 189, 195, 197, 26,  198, 215, 218, 222, 223, 32,  33,  34,  35,  36,  37,
    38,  39,  40,  41,  42,  43,  44,  45,  46,  47,  48,  49,  50,  51,  52,  53,  54,  55,  56,
    57,  58,  59,  60,  61,  62,  63,  64,  65,  66,  67,  68,  69,  70,  71,  72,  73,  74,  75,
    76,  77,  78,  79,  80,  81,  82,  83,  84,  85,  86,  87,  88,  89,  90,  91,  92,  93,  94,
    95,  96,  97,  98,  99,  100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113,
    114, 115, 116, 117, 118, 119, 120, 121, 122, 123, 124, 125, 126, 127, 240, 245, 226, 196, 227,
    201, 160, 224, 246, 228, 1,   220, 206, 249, 250, 251, 253, 212, 213, 210, 211, 165, 208, 209,
    247, 170, 2,   221, 207, 254, 255, 217, 202, 193, 162, 163, 219, 180, 3,   164, 172, 169, 187,
    199, 194, 4,   168, 248, 161, 177, 5,   6,   171, 181, 166, 225, 252, 7,   188, 200, 11,  12,
    14,  192, 203, 231, 229, 204, 128, 129, 174, 130, 233, 131, 230, 232, 237, 234, 235, 236, 15,
    132, 241, 238, 239, 205, 133, 16,  175, 244, 242, 243, 134, 17,  18,  167, 136, 135, 137, 139,
    138, 140, 190, 141, 143, 142, 144, 145, 147, 146, 148, 149, 19,  150, 152, 151, 153, 155, 154,
    214, 191, 157, 156, 158, 159, 20,  21,  216,
};

void QVMapMacToNative(char* bytes, uint32_t length) {
    for (uint32_t i = 0; i < length; ++i)
        bytes[i] = char(QVMacToNativeTable[uint8_t(bytes[i])]);
}

}  // extern "C"
