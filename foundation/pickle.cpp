// Pickles: reading, writing and releasing records through their descriptor tables.
#include "foundation/pickle.h"

#include <cstring>

#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/proper_list.h"
#include "foundation/string.h"
#include "foundation/string_convert.h"
#include "foundation/typeinfo.h"

namespace {

// Tagged values and type encodings nest; a malformed file must not be able to exhaust the
// stack with them.
constexpr uint32_t kNestingLimit = 256;

// Read when the stream cannot say how much it still holds: arrays grow as their elements
// arrive instead of being allocated whole.
constexpr uint32_t kFirstElements = 256;

// These numbers are the bytes stored in a pickle, so changing one makes existing data unreadable.
// Their order matters too: ReadValue takes the range from kTagAlias to kTagErrorType as the start
// of a type encoding.
enum : uint8_t {
    kTagNull = 0,
    kTagTrue = 1,
    kTagFalse = 2,
    kTagZero = 3,
    kTagOne = 4,
    kTagMinusOne = 5,
    kTagPositive = 6,
    kTagNegative = 7,
    kTagRealZero = 8,
    kTagRealOne = 9,
    kTagRealMinusOne = 10,
    kTagReal = 11,
    kTagName = 12,
    kTagString = 13,
    kTagData = 14,
    kTagArray = 15,
    kTagList = 16,
    kTagAlias = 17,
    kTagNamed = 18,
    kTagOptional = 19,
    kTagAny = 20,
    kTagNullType = 21,
    kTagBooleanType = 22,
    kTagNumberType = 23,
    kTagNameType = 24,
    kTagStringType = 25,
    kTagDataType = 26,
    kTagArrayType = 27,
    kTagListType = 28,
    kTagRecordType = 29,
    kTagHandlerType = 30,
    kTagErrorType = 31,
};

// The field's location in a record comes from its descriptor's byte offset. Nothing checks T, so
// the caller picks it from the field's kind.
template <typename T>
T& At(void* record, uintptr_t offset) {
    return *reinterpret_cast<T*>(static_cast<unsigned char*>(record) + offset);
}

// The stream being read. A memory stream is read in place, and its position is brought up to
// date before any other call on it and when the read ends.
class Source {
public:
    // Reading starts at once from the stream's current position, and the destructor hands the
    // final position back. The stream must therefore outlive this object and not be used directly
    // meanwhile. Copying is disabled because two copies would both skip the stream.
    explicit Source(QVStreamRef stream) : m_stream(stream) { Resume(); }
    ~Source() { Pass(); }
    Source(const Source&) = delete;
    Source& operator=(const Source&) = delete;

    // Most varints are one byte; a memory stream's are taken without a call.
    bool Varint(uint32_t& r_value) {
        if (m_in_place && m_at != m_end && *m_at < 0x80) {
            r_value = *m_at++;
            return true;
        }
        // Seven bits come from each byte, lowest group first, and a byte of 0x80 or more says
        // another follows. For 0xAC 0x02 the value is 44, then 44 | (2 << 7) = 300. The remainder
        // by 32 keeps the shift defined however many bytes the encoding has.
        uint32_t value = 0;
        uint32_t shift = 0;
        for (;;) {
            uint8_t byte;
            if (!Byte(byte)) return false;
            value |= uint32_t(byte & 0x7F) << (shift % 32);
            shift += 7;
            if (byte < 0x80) break;
        }
        r_value = value;
        return true;
    }
    // The next count bytes, in place or read into `local` (of at least count bytes).
    bool Bytes(size_t count, uint8_t* local, const uint8_t*& r_bytes) {
        // The result is borrowed: it points either into `local` or into the stream's own memory,
        // so use it before the next operation on the stream and do not free it.
        if (!m_in_place) {
            r_bytes = local;
            return QVStreamRead(m_stream, local, count);
        }
        // Comparing with the bytes left avoids forming a pointer past the end, which a large count
        // from the data could otherwise cause.
        if (size_t(m_end - m_at) < count) return false;
        r_bytes = m_at;
        m_at += count;
        return true;
    }
    bool Byte(uint8_t& r_byte) {
        if (!m_in_place) return QVStreamRead(m_stream, &r_byte, 1);
        if (m_at == m_end) return false;
        r_byte = *m_at++;
        return true;
    }
    bool Read(void* buffer, size_t count) {
        if (!m_in_place) return QVStreamRead(m_stream, buffer, count);
        if (size_t(m_end - m_at) < count) return false;
        if (count != 0) std::memcpy(buffer, m_at, count);
        m_at += count;
        return true;
    }
    // In place, the answer is the exact number of bytes left. Otherwise the stream is asked, and
    // false means that it cannot tell, not that reading failed.
    bool Available(size_t& r_count) {
        if (!m_in_place) return QVStreamGetAvailableForRead(m_stream, r_count);
        r_count = size_t(m_end - m_at);
        return true;
    }
    // The stream does this read itself, so Pass must first move it to where in-place reading
    // stopped. Resume afterwards fetches new pointers, since the old ones no longer match its
    // position. The caller owns the block it gets.
    bool ReadBlock(size_t count, void*& r_block) {
        Pass();
        bool read = QVStreamReadBlock(m_stream, count, r_block);
        Resume();
        return read;
    }
    // Goes through the stream so that the bytes are decoded by the counterpart of the
    // QVStreamWriteDouble call in WriteNumber. It needs the same Pass and Resume around it as
    // ReadBlock.
    bool ReadDouble(double& r_value) {
        Pass();
        bool read = QVStreamReadDouble(m_stream, r_value);
        Resume();
        return read;
    }

private:
    // Decides between the two ways of reading. When the stream offers no in-place bytes the
    // pointers are left alone, and the other methods test m_in_place before touching them.
    void Resume() {
        const void* bytes;
        size_t count;
        m_in_place = QVStreamGetInPlaceBytes(m_stream, bytes, count);
        if (!m_in_place) return;
        m_begin = m_at = static_cast<const uint8_t*>(bytes);
        m_end = m_at + count;
    }
    // Moves the stream past what was read in place.
    void Pass() {
        // Nothing was consumed, so there is nothing to skip.
        if (!m_in_place || m_at == m_begin) return;
        // Within what the stream holds, so the skip cannot fail.
        (void)QVStreamSkip(m_stream, size_t(m_at - m_begin));
        // Marks the bytes as passed, so a second call does not skip them again.
        m_begin = m_at;
    }

    QVStreamRef m_stream;
    const uint8_t* m_begin = nullptr;
    const uint8_t* m_at = nullptr;
    const uint8_t* m_end = nullptr;
    bool m_in_place = false;
};

// ---- Varints and texts ----------------------------------------------------------------------

bool ReadByte(Source& stream, uint8_t& r_byte) {
    return stream.Byte(r_byte);
}

bool WriteByte(QVStreamRef stream, uint8_t byte) {
    return QVStreamWrite(stream, &byte, 1);
}

bool ReadVarint(Source& stream, uint32_t& r_value) {
    return stream.Varint(r_value);
}

// The inverse of Source::Varint. Five bytes suffice, as 32 bits make at most five groups of seven.
// For 300 the first byte is 44 | 0x80 = 0xAC, and the remaining 2 ends the number.
bool WriteVarint(QVStreamRef stream, uint32_t value) {
    uint8_t bytes[5];
    size_t count = 0;
    while (value > 127) {
        bytes[count++] = uint8_t((value & 0x7F) | 0x80);
        value >>= 7;
    }
    bytes[count++] = uint8_t(value);
    return QVStreamWrite(stream, bytes, count);
}

// Whether count elements, each at least one byte long, can still follow. A stream that
// cannot tell passes, and its arrays grow as they are read.
bool CountFits(Source& stream, uint32_t count, bool& r_known) {
    // This check stops a tiny malformed stream from asking for a huge allocation. With 10 bytes
    // left, a count of 1000 is refused before any memory is requested. r_known tells the caller
    // whether the count was really checked.
    size_t available;
    r_known = stream.Available(available);
    return !r_known || count <= available;
}

// On success the caller owns one reference to the string. An empty text reads no bytes and shares
// the constant.
bool ReadTextOfCount(Source& stream, uint32_t count, QVStringRef& r_string) {
    if (count == 0) {
        r_string = QVValueRetain(kQVEmptyString);
        return true;
    }
    // Most texts are names and short words: read them without a block of their own.
    if (uint8_t local[256]; count <= sizeof local) {
        const uint8_t* bytes;
        return stream.Bytes(count, local, bytes) &&
               QVStringCreateWithBytes(bytes, count, kQVStringEncodingUTF8, false, r_string);
    }
    void* bytes;
    if (!stream.ReadBlock(count, bytes)) return false;
    // The string takes over the block only on success; after a failure it is still ours to free.
    if (!QVStringCreateWithBytesAndRelease(bytes, count, kQVStringEncodingUTF8, false, r_string)) {
        QVMemoryDeallocate(bytes);
        return false;
    }
    return true;
}

bool ReadText(Source& stream, QVStringRef& r_string) {
    uint32_t count;
    return ReadVarint(stream, count) && ReadTextOfCount(stream, count, r_string);
}

bool ReadName(Source& stream, QVNameRef& r_name) {
    // Names are mostly short ASCII met many times: looked up from the bytes, no string made.
    uint32_t count;
    if (!ReadVarint(stream, count)) return false;
    if (count == 0) {
        r_name = QVValueRetain(kQVEmptyName);
        return true;
    }
    QVStringRef string;
    if (uint8_t local[256]; count <= sizeof local) {
        const uint8_t* bytes;
        if (!stream.Bytes(count, local, bytes)) return false;
        // Combines all the bytes so that one test finds any byte of 0x80 or more. Pure ASCII reads
        // the same as native characters and as UTF-8, so it can take the direct lookup; other
        // names must be decoded as UTF-8 first.
        uint8_t any = 0;
        for (uint32_t i = 0; i < count; ++i)
            any |= bytes[i];
        if (any < 0x80)
            return QVNameCreateWithNativeChars(reinterpret_cast<const char*>(bytes), count, r_name);
        if (!QVStringCreateWithBytes(bytes, count, kQVStringEncodingUTF8, false, string))
            return false;
    } else if (!ReadTextOfCount(stream, count, string)) {
        return false;
    }
    // The name takes over the string's reference only on success, so a failure has to release it
    // here.
    if (!QVNameCreateAndRelease(string, r_name)) {
        QVValueRelease(string);
        return false;
    }
    return true;
}

// Converts to UTF-8 first because the count written ahead of the text is in bytes, not characters.
// The converted copy is freed whether or not the writing succeeds.
bool WriteText(QVStreamRef stream, QVStringRef string) {
    char* bytes;
    size_t count;
    if (!QVStringConvertToUTF8(string, bytes, count)) return false;
    bool written = count <= UINT32_MAX && WriteVarint(stream, uint32_t(count)) &&
                   QVStreamWrite(stream, bytes, count);
    QVMemoryDeallocate(bytes);
    return written;
}

// ---- Type encodings -------------------------------------------------------------------------

struct BuiltinEncoding {
    uint8_t tag;
    QVTypeInfoRef* type;
};

const BuiltinEncoding kBuiltinEncodings[] = {
    {kTagAny, &kQVAnyTypeInfo},
    {kTagNullType, &kQVNullTypeInfo},
    {kTagBooleanType, &kQVBooleanTypeInfo},
    {kTagNumberType, &kQVNumberTypeInfo},
    {kTagNameType, &kQVNameTypeInfo},
    {kTagStringType, &kQVStringTypeInfo},
    {kTagDataType, &kQVDataTypeInfo},
    {kTagArrayType, &kQVArrayTypeInfo},
    {kTagListType, &kQVProperListTypeInfo},
};

bool ReadTypeEncoding(Source& stream, uint32_t depth, QVTypeInfoRef& r_type);

// The rest of a type encoding whose tag has been read. Record and error types give nothing
// (a null type).
bool ReadTypeAfterTag(Source& stream, uint8_t tag, uint32_t depth, QVTypeInfoRef& r_type) {
    // A depth of 256 is still accepted and 257 is refused. The alias, optional and handler cases
    // pass depth + 1, so a chain of nested types ends here instead of using up the stack.
    if (depth > kNestingLimit) return false;
    for (const BuiltinEncoding& builtin : kBuiltinEncodings) {
        if (builtin.tag == tag) {
            r_type = QVValueRetain(*builtin.type);
            return true;
        }
    }
    switch (tag) {
        case kTagAlias: {
            QVAutoNameRef name;
            QVAutoRef<QVTypeInfoRef> target;
            if (!ReadName(stream, name.Out()) || !ReadTypeEncoding(stream, depth + 1, target.Out()))
                return false;
            // A target that is a record or error type comes back null with a successful read, so
            // it is tested separately and refused.
            return target && QVAliasTypeInfoCreate(name, target, r_type);
        }
        case kTagNamed: {
            QVAutoNameRef name;
            return ReadName(stream, name.Out()) && QVNamedTypeInfoCreate(name, r_type);
        }
        case kTagOptional: {
            QVAutoRef<QVTypeInfoRef> base;
            if (!ReadTypeEncoding(stream, depth + 1, base.Out())) return false;
            return base && QVOptionalTypeInfoCreate(base, r_type);
        }
        case kTagRecordType:
        // Only the tag is stored for these two, so there is nothing more to read and no type to
        // rebuild. Callers must expect success together with a null type.
        case kTagErrorType:
            r_type = nullptr;
            return true;
        case kTagHandlerType: {
            uint32_t count;
            bool known;
            if (!ReadVarint(stream, count) || !CountFits(stream, count, known)) return false;
            void* block;
            // The block is filled from the front, with `made` counting the finished entries. The
            // clean-up below looks at no entry beyond that count.
            if (!QVMemoryNewArrayNoCount(count, sizeof(QVHandlerTypeFieldInfo), block))
                return false;
            auto fields = static_cast<QVHandlerTypeFieldInfo*>(block);
            uint32_t made = 0;
            // Runs on success too, so the references in the block are dropped once the handler
            // type has been created, as well as after a failure part-way.
            QVScopeExit release_fields([&] {
                for (uint32_t i = 0; i < made; ++i)
                    QVValueRelease(fields[i].type);
                QVMemoryDeleteArray(block);
            });
            for (; made < count; ++made) {
                uint8_t mode;
                QVTypeInfoRef type;
                // The mode is range-checked before it is cast to the enum, so a stray byte from
                // the data cannot become an unknown mode.
                if (!ReadByte(stream, mode) || mode > kQVHandlerTypeFieldModeVariadic ||
                    !ReadTypeEncoding(stream, depth + 1, type))
                    return false;
                if (type == nullptr) return false;
                fields[made] = {type, QVHandlerTypeFieldMode(mode)};
            }
            // The return type follows the parameters, in the order WriteTypeEncoding puts them.
            QVAutoRef<QVTypeInfoRef> result;
            if (!ReadTypeEncoding(stream, depth + 1, result.Out()) || !result) return false;
            return QVHandlerTypeInfoCreate(fields, int32_t(count), result, r_type);
        }
        default:
            return false;
    }
}

bool ReadTypeEncoding(Source& stream, uint32_t depth, QVTypeInfoRef& r_type) {
    uint8_t tag;
    return ReadByte(stream, tag) && ReadTypeAfterTag(stream, tag, depth, r_type);
}

bool WriteTypeEncoding(QVStreamRef stream, QVTypeInfoRef type) {
    // Built-in types are matched by identity, before the questions about alias, named and optional
    // types, so they always take their one-byte form.
    for (const BuiltinEncoding& builtin : kBuiltinEncodings)
        if (type == *builtin.type) return WriteByte(stream, builtin.tag);
    if (QVTypeInfoIsAlias(type))
        return WriteByte(stream, kTagAlias) &&
               WriteText(stream, QVNameGetString(QVAliasTypeInfoGetName(type))) &&
               WriteTypeEncoding(stream, QVAliasTypeInfoGetTarget(type));
    if (QVTypeInfoIsNamed(type))
        return WriteByte(stream, kTagNamed) &&
               WriteText(stream, QVNameGetString(QVNamedTypeInfoGetName(type)));
    if (QVTypeInfoIsOptional(type))
        return WriteByte(stream, kTagOptional) &&
               WriteTypeEncoding(stream, QVOptionalTypeInfoGetBaseTypeInfo(type));
    // Writes the tag without the fields; ReadTypeAfterTag turns it into a null type.
    if (QVTypeInfoIsRecord(type)) return WriteByte(stream, kTagRecordType);
    if (QVTypeInfoIsError(type)) return WriteByte(stream, kTagErrorType);
    // A type of none of these kinds has no encoding, so writing fails before anything is put out
    // for it.
    if (!QVTypeInfoIsHandler(type)) return false;
    uint32_t count = QVHandlerTypeInfoGetParameterCount(type);
    if (!WriteByte(stream, kTagHandlerType) || !WriteVarint(stream, count)) return false;
    for (uint32_t i = 0; i < count; ++i)
        if (!WriteByte(stream, uint8_t(QVHandlerTypeInfoGetParameterMode(type, i))) ||
            !WriteTypeEncoding(stream, QVHandlerTypeInfoGetParameterType(type, i)))
            return false;
    return WriteTypeEncoding(stream, QVHandlerTypeInfoGetReturnType(type));
}

// ---- Tagged values --------------------------------------------------------------------------

bool ReadValue(Source& stream, uint32_t depth, QVValueRef& r_value);

// An element of an array or list: a type encoding that gives nothing stands as null there.
bool ReadElement(Source& stream, uint32_t depth, QVAutoValueRef& r_value) {
    // The replacement by null matters because the containers are filled with real values, and
    // WriteValue refuses a null reference.
    if (!ReadValue(stream, depth, r_value.Out())) return false;
    if (!r_value) r_value = QVAutoValueRef::Retained(kQVNull);
    return true;
}

bool ReadArrayValue(Source& stream, uint32_t depth, QVValueRef& r_value) {
    uint32_t count;
    bool known;
    if (!ReadVarint(stream, count) || !CountFits(stream, count, known)) return false;
    // The array belongs to this holder until Take, so a return part-way through the loop frees it
    // with the elements stored so far.
    QVAutoArrayRef array;
    if (!QVArrayCreateMutable(array.Out())) return false;
    for (uint32_t i = 0; i < count; ++i) {
        QVAutoNameRef key;
        QVAutoValueRef element;
        if (!ReadName(stream, key.Out()) || !ReadElement(stream, depth + 1, element) ||
            !QVArrayStoreValue(array, true, key, element))
            return false;
    }
    r_value = array.Take();
    return true;
}

bool ReadListValue(Source& stream, uint32_t depth, QVValueRef& r_value) {
    uint32_t count;
    bool known;
    if (!ReadVarint(stream, count) || !CountFits(stream, count, known)) return false;
    // Elements are pushed to the back in stream order, which keeps the order in which WriteValue
    // fetched them by index.
    QVAutoProperListRef list;
    if (!QVProperListCreateMutable(list.Out())) return false;
    for (uint32_t i = 0; i < count; ++i) {
        QVAutoValueRef element;
        if (!ReadElement(stream, depth + 1, element) ||
            !QVProperListPushElementOntoBack(list, element))
            return false;
    }
    r_value = list.Take();
    return true;
}

// Lets the number cases share the step from number to value reference. When `make` fails, r_value
// is left untouched.
template <typename Make>
bool Number(QVValueRef& r_value, Make&& make) {
    QVNumberRef number;
    if (!make(number)) return false;
    r_value = number;
    return true;
}

// A value of any tag; the null reference for the type encodings that give nothing.
bool ReadValue(Source& stream, uint32_t depth, QVValueRef& r_value) {
    // Checked on entry for nested arrays and lists alike, since both read their elements at depth
    // + 1. Types met among the values continue the same count.
    if (depth > kNestingLimit) return false;
    uint8_t tag;
    if (!ReadByte(stream, tag)) return false;
    switch (tag) {
        case kTagNull:
            r_value = QVValueRetain(kQVNull);
            return true;
        case kTagTrue:
            r_value = QVValueRetain(kQVTrue);
            return true;
        case kTagFalse:
            r_value = QVValueRetain(kQVFalse);
            return true;
        case kTagZero:
        case kTagRealZero:
            // The real forms of 0, 1 and -1 share the constants used for the integer forms, so
            // these reads make no new number.
            r_value = QVValueRetain(kQVZero);
            return true;
        case kTagOne:
        case kTagRealOne:
            r_value = QVValueRetain(kQVOne);
            return true;
        case kTagMinusOne:
        case kTagRealMinusOne:
            r_value = QVValueRetain(kQVMinusOne);
            return true;
        case kTagPositive:
        case kTagNegative: {
            uint32_t magnitude;
            if (!ReadVarint(stream, magnitude)) return false;
            return Number(r_value, [&](QVNumberRef& r_number) {
                if (tag == kTagPositive)
                    return QVNumberCreateWithUnsignedInteger(magnitude, r_number);
                // Magnitudes up to 2^31 fit a signed 32-bit integer once negated: 2147483648 gives
                // -2147483648. The negation is done in 64 bits, as that magnitude has no positive
                // 32-bit form. A larger one, such as 3000000000, becomes the real -3000000000.
                if (magnitude <= 0x80000000u)
                    return QVNumberCreateWithInteger(int32_t(-int64_t(magnitude)), r_number);
                return QVNumberCreateWithReal(-double(magnitude), r_number);
            });
        }
        case kTagReal: {
            double real;
            if (!stream.ReadDouble(real)) return false;
            return Number(r_value, [&](QVNumberRef& r_number) {
                return QVNumberCreateWithReal(real, r_number);
            });
        }
        case kTagName: {
            QVNameRef name;
            if (!ReadName(stream, name)) return false;
            r_value = name;
            return true;
        }
        case kTagString: {
            QVStringRef string;
            if (!ReadText(stream, string)) return false;
            r_value = string;
            return true;
        }
        case kTagData: {
            uint32_t count;
            void* bytes;
            if (!ReadVarint(stream, count) || !stream.ReadBlock(count, bytes)) return false;
            QVDataRef data;
            // As with strings, the bytes pass to the data value only if it is created.
            if (!QVDataCreateWithBytesAndRelease(bytes, count, data)) {
                QVMemoryDeallocate(bytes);
                return false;
            }
            r_value = data;
            return true;
        }
        case kTagArray:
            return ReadArrayValue(stream, depth, r_value);
        case kTagList:
            return ReadListValue(stream, depth, r_value);
        default: {
            // Tags 17 to 31 begin a type encoding, the alias, optional and any types included.
            if (tag < kTagAlias || tag > kTagErrorType) return false;
            QVTypeInfoRef type;
            // The tag byte has already been consumed, so this enters past the point where
            // ReadTypeEncoding would read it. For a record or error type r_value becomes the null
            // reference.
            if (!ReadTypeAfterTag(stream, tag, depth + 1, type)) return false;
            r_value = type;
            return true;
        }
    }
}

bool WriteNumber(QVStreamRef stream, QVNumberRef number) {
    if (QVNumberIsInteger(number)) {
        int32_t i = QVNumberFetchAsInteger(number);
        if (i == 0) return WriteByte(stream, kTagZero);
        if (i == 1) return WriteByte(stream, kTagOne);
        if (i == -1) return WriteByte(stream, kTagMinusOne);
        // Unsigned subtraction gives the magnitude even for -2147483648, where negating the signed
        // value would overflow; the result is 2147483648, which ReadValue accepts.
        uint32_t magnitude = i < 0 ? uint32_t(0) - uint32_t(i) : uint32_t(i);
        return WriteByte(stream, i > 0 ? kTagPositive : kTagNegative) &&
               WriteVarint(stream, magnitude);
    }
    double x = QVNumberFetchAsReal(number);
    // Equality picks out the three short forms. A NaN equals none of them and is written in full
    // as a double.
    if (x == 0.0) return WriteByte(stream, kTagRealZero);
    if (x == 1.0) return WriteByte(stream, kTagRealOne);
    if (x == -1.0) return WriteByte(stream, kTagRealMinusOne);
    return WriteByte(stream, kTagReal) && QVStreamWriteDouble(stream, x);
}

// Returns false for a null reference or a kind with no form. Containers are written element by
// element, so a failure inside one leaves its earlier bytes already in the stream.
bool WriteValue(QVStreamRef stream, QVValueRef value) {
    if (value == nullptr) return false;
    switch (QVValueGetTypeCode(value)) {
        case kQVValueTypeCodeNull:
            return WriteByte(stream, kTagNull);
        case kQVValueTypeCodeBoolean:
            return WriteByte(stream, value == kQVTrue ? kTagTrue : kTagFalse);
        case kQVValueTypeCodeNumber:
            return WriteNumber(stream, static_cast<QVNumberRef>(value));
        case kQVValueTypeCodeName:
            return WriteByte(stream, kTagName) &&
                   WriteText(stream, QVNameGetString(static_cast<QVNameRef>(value)));
        case kQVValueTypeCodeString:
            return WriteByte(stream, kTagString) &&
                   WriteText(stream, static_cast<QVStringRef>(value));
        case kQVValueTypeCodeData: {
            auto data = static_cast<QVDataRef>(value);
            uint32_t length = QVDataGetLength(data);
            return WriteByte(stream, kTagData) && WriteVarint(stream, length) &&
                   QVStreamWrite(stream, QVDataGetBytePtr(data), length);
        }
        case kQVValueTypeCodeArray: {
            auto array = static_cast<QVArrayRef>(value);
            // The count goes ahead of the pairs because the reader loops on it, so the array must
            // not change while it is being written.
            if (!WriteByte(stream, kTagArray) || !WriteVarint(stream, QVArrayGetCount(array)))
                return false;
            uintptr_t position = 0;
            QVNameRef key;
            QVValueRef element;
            while (QVArrayIterate(array, position, key, element))
                if (!WriteText(stream, QVNameGetString(key)) || !WriteValue(stream, element))
                    return false;
            return true;
        }
        case kQVValueTypeCodeProperList: {
            auto list = static_cast<QVProperListRef>(value);
            uint32_t length = QVProperListGetLength(list);
            if (!WriteByte(stream, kTagList) || !WriteVarint(stream, length)) return false;
            for (uint32_t i = 0; i < length; ++i)
                if (!WriteValue(stream, QVProperListFetchElementAtIndex(list, i))) return false;
            return true;
        }
        case kQVValueTypeCodeTypeInfo:
            return WriteTypeEncoding(stream, static_cast<QVTypeInfoRef>(value));
        default:
            // String lists, sets, records, custom, foreign and handler values have no form.
            return false;
    }
}

// ---- Records ----------------------------------------------------------------------------

const QVPickleRecordInfo* ElementInfo(const QVPickleFieldInfo& field) {
    return static_cast<const QVPickleRecordInfo*>(field.extra);
}

const QVPickleVariantInfo* VariantInfo(const QVPickleFieldInfo& field) {
    return static_cast<const QVPickleVariantInfo*>(field.extra);
}

const QVPickleVariantCase* FindCase(const QVPickleVariantInfo* variant, uint32_t tag) {
    // Case tags are signed and the table ends at -1. Refusing large tags first means that
    // 0xFFFFFFFF from a stream cannot be confused with the end mark.
    if (tag >= 0x7FFFFFFF || variant == nullptr || variant->cases == nullptr) return nullptr;
    for (const QVPickleVariantCase* c = variant->cases; c->tag != -1; ++c)
        if (uint32_t(c->tag) == tag) return c;
    return nullptr;
}

// Gives the distance between elements in the block. Records lie in it one after another at their
// full size, while a variant element is a pointer, because its cases may differ in size.
size_t ElementSize(const QVPickleFieldInfo& field) {
    switch (field.kind) {
        case kQVPickleFieldKindUIndexArray:
            return sizeof(uint32_t);
        case kQVPickleFieldKindRecordArray:
            return ElementInfo(field)->size;
        default:
            return sizeof(void*);
    }
}

bool ReadFields(Source& stream, const QVPickleRecordInfo* info, void* record, uint32_t depth);

bool RecordTakesBytes(const QVPickleRecordInfo* info) {
    // Relies on the order of the field kinds: those up to VariantArray have bytes in the stream
    // and later ones have none. A nested array counts as having bytes whatever its elements are,
    // since its own count takes at least one.
    for (const QVPickleFieldInfo* field = info->fields; field->kind != kQVPickleFieldKindEnd;
         ++field)
        if (field->kind <= kQVPickleFieldKindVariantArray) return true;
    return false;
}

bool ReadArrayElement(Source& stream, const QVPickleFieldInfo& field, void* element,
                      uint32_t depth) {
    switch (field.kind) {
        case kQVPickleFieldKindUIndexArray:
            return ReadVarint(stream, *static_cast<uint32_t*>(element));
        // Goes through a holder because ReadElement replaces a missing value with null there; Take
        // then moves the reference into the array.
        case kQVPickleFieldKindValueArray: {
            QVAutoValueRef value;
            if (!ReadElement(stream, depth, value)) return false;
            *static_cast<QVValueRef*>(element) = value.Take();
            return true;
        }
        case kQVPickleFieldKindNameArray:
            return ReadName(stream, *static_cast<QVNameRef*>(element));
        case kQVPickleFieldKindTypeInfoArray:
            return ReadTypeEncoding(stream, depth, *static_cast<QVTypeInfoRef*>(element));
        case kQVPickleFieldKindRecordArray:
            // The record is read directly into its place in the block, so it has no allocation of
            // its own.
            return ReadFields(stream, ElementInfo(field), element, depth + 1);
        default: {
            // A variant: its tag, then the fields of its case. The element joins the array
            // before its fields are read so that a failure part-way can be released.
            uint32_t tag;
            if (!ReadVarint(stream, tag)) return false;
            const QVPickleVariantInfo* variant = VariantInfo(field);
            const QVPickleVariantCase* found = FindCase(variant, tag);
            // FindCase also answers null for a missing variant description, so this test covers
            // the use of `variant` below.
            if (found == nullptr || found->record == nullptr) return false;
            void* block;
            if (!QVMemoryNew(found->record->size, block)) return false;
            // The tag must be stored before the fields are read, because ReleaseArrayField uses it
            // to find the case whose fields need releasing.
            At<uint32_t>(block, variant->tag_offset) = tag;
            *static_cast<void**>(element) = block;
            return ReadFields(stream, found->record, block, depth + 1);
        }
    }
}

// The count, then the elements into a zero-filled block that is in the record before any
// element is read, with the count of elements it has room for.
bool ReadArrayField(Source& stream, const QVPickleFieldInfo& field, void* record, uint32_t depth) {
    uint32_t count;
    bool known = false;
    if (!ReadVarint(stream, count)) return false;
    // Every element takes at least one byte, so a count beyond what is left is malformed;
    // records whose fields have no bytes are read as a stream that cannot tell.
    bool takes_bytes =
        field.kind != kQVPickleFieldKindRecordArray || RecordTakesBytes(ElementInfo(field));
    if (takes_bytes && !CountFits(stream, count, known)) return false;
    size_t element_size = ElementSize(field);
    // A count checked against the stream is allocated whole. An unchecked one starts with room for
    // at most 256 elements, so a false count costs little memory before the stream runs out.
    uint32_t capacity = known || count < kFirstElements ? count : kFirstElements;
    // References into the record itself: allocating and resizing update its block and count
    // directly, so the record describes what is allocated even when reading fails.
    void*& block = At<void*>(record, field.value_offset);
    uint32_t& room = At<uint32_t>(record, field.count_offset);
    if (!QVMemoryNewArray(capacity, element_size, block, room)) return false;
    for (uint32_t i = 0; i < count; ++i) {
        if (i == room) {
            // Doubles the room, but never beyond the count. For 1000 elements it goes 256, 512,
            // 1000, so it ends exactly at the count stored in the record. Doubling happens only
            // while room * 2 stays below count, so it cannot overflow 32 bits.
            uint32_t grown = count - room > room ? room * 2 : count;
            if (!QVMemoryResizeArray(grown, element_size, block, room)) return false;
        }
        // Worked out anew for each element, since a resize may have moved the block.
        void* element = static_cast<unsigned char*>(block) + size_t(i) * element_size;
        if (!ReadArrayElement(stream, field, element, depth)) return false;
    }
    return true;
}

// Fields are read in table order with nothing in the stream to name them, so the table must match
// the one used for writing. A failure leaves the fields read so far in the record for QVPickleRead
// to release.
bool ReadFields(Source& stream, const QVPickleRecordInfo* info, void* record, uint32_t depth) {
    if (depth > kNestingLimit) return false;
    for (const QVPickleFieldInfo* field = info->fields; field->kind != kQVPickleFieldKindEnd;
         ++field) {
        bool read = true;
        switch (field->kind) {
            case kQVPickleFieldKindBoolean:
                // The byte is stored as it stands, with no conversion to 0 or 1.
                read = ReadByte(stream, At<uint8_t>(record, field->value_offset));
                break;
            case kQVPickleFieldKindUIndex:
            case kQVPickleFieldKindEnum:
                read = ReadVarint(stream, At<uint32_t>(record, field->value_offset));
                break;
            case kQVPickleFieldKindValue:
                read = ReadValue(stream, depth, At<QVValueRef>(record, field->value_offset));
                break;
            case kQVPickleFieldKindString:
                read = ReadText(stream, At<QVStringRef>(record, field->value_offset));
                break;
            case kQVPickleFieldKindName:
                read = ReadName(stream, At<QVNameRef>(record, field->value_offset));
                break;
            case kQVPickleFieldKindTypeInfo:
                read =
                    ReadTypeEncoding(stream, depth, At<QVTypeInfoRef>(record, field->value_offset));
                break;
            case kQVPickleFieldKindBytes: {
                uint32_t count;
                void* bytes;
                // The record is changed only after both reads succeed. If the block cannot be
                // read, its pointer keeps its earlier value and the release does not meet an
                // uninitialized one.
                read = ReadVarint(stream, count) && stream.ReadBlock(count, bytes);
                if (read) {
                    At<uint32_t>(record, field->count_offset) = count;
                    At<void*>(record, field->value_offset) = bytes;
                }
                break;
            }
            case kQVPickleFieldKindUIndexArray:
            case kQVPickleFieldKindValueArray:
            case kQVPickleFieldKindNameArray:
            case kQVPickleFieldKindTypeInfoArray:
            case kQVPickleFieldKindRecordArray:
            case kQVPickleFieldKindVariantArray:
                read = ReadArrayField(stream, *field, record, depth);
                break;
            default:
                break;  // later kinds have no bytes
        }
        if (!read) return false;
    }
    return true;
}

bool WriteFields(QVStreamRef stream, const QVPickleRecordInfo* info, void* record);

bool WriteArrayElement(QVStreamRef stream, const QVPickleFieldInfo& field, void* element) {
    switch (field.kind) {
        case kQVPickleFieldKindUIndexArray:
            return WriteVarint(stream, *static_cast<uint32_t*>(element));
        case kQVPickleFieldKindValueArray:
            return WriteValue(stream, *static_cast<QVValueRef*>(element));
        case kQVPickleFieldKindNameArray:
            return WriteText(stream, QVNameGetString(*static_cast<QVNameRef*>(element)));
        case kQVPickleFieldKindTypeInfoArray: {
            QVTypeInfoRef type = *static_cast<QVTypeInfoRef*>(element);
            // A null type, which reading a record or error type leaves behind, cannot be written
            // again.
            return type != nullptr && WriteTypeEncoding(stream, type);
        }
        case kQVPickleFieldKindRecordArray:
            return WriteFields(stream, ElementInfo(field), element);
        default: {
            void* variant_record = *static_cast<void**>(element);
            const QVPickleVariantInfo* variant = VariantInfo(field);
            if (variant_record == nullptr || variant == nullptr) return false;
            // The case is chosen by the tag inside the variant's own record. The tag is written
            // first, as ReadArrayElement needs it to know which fields follow.
            uint32_t tag = At<uint32_t>(variant_record, variant->tag_offset);
            const QVPickleVariantCase* found = FindCase(variant, tag);
            return found != nullptr && found->record != nullptr && WriteVarint(stream, tag) &&
                   WriteFields(stream, found->record, variant_record);
        }
    }
}

// The mirror of ReadFields: the same table, order and form for each kind. A change to how one of
// them treats a kind needs the same change in the other.
bool WriteFields(QVStreamRef stream, const QVPickleRecordInfo* info, void* record) {
    for (const QVPickleFieldInfo* field = info->fields; field->kind != kQVPickleFieldKindEnd;
         ++field) {
        bool written = true;
        switch (field->kind) {
            case kQVPickleFieldKindBoolean:
                written = WriteByte(stream, At<uint8_t>(record, field->value_offset));
                break;
            case kQVPickleFieldKindUIndex:
            case kQVPickleFieldKindEnum:
                written = WriteVarint(stream, At<uint32_t>(record, field->value_offset));
                break;
            case kQVPickleFieldKindValue:
                written = WriteValue(stream, At<QVValueRef>(record, field->value_offset));
                break;
            case kQVPickleFieldKindString:
                written = WriteText(stream, At<QVStringRef>(record, field->value_offset));
                break;
            case kQVPickleFieldKindName:
                written =
                    WriteText(stream, QVNameGetString(At<QVNameRef>(record, field->value_offset)));
                break;
            case kQVPickleFieldKindTypeInfo: {
                QVTypeInfoRef type = At<QVTypeInfoRef>(record, field->value_offset);
                written = type != nullptr && WriteTypeEncoding(stream, type);
                break;
            }
            case kQVPickleFieldKindBytes: {
                uint32_t count = At<uint32_t>(record, field->count_offset);
                written = WriteVarint(stream, count) &&
                          QVStreamWrite(stream, At<void*>(record, field->value_offset), count);
                break;
            }
            case kQVPickleFieldKindUIndexArray:
            case kQVPickleFieldKindValueArray:
            case kQVPickleFieldKindNameArray:
            case kQVPickleFieldKindTypeInfoArray:
            case kQVPickleFieldKindRecordArray:
            case kQVPickleFieldKindVariantArray: {
                uint32_t count = At<uint32_t>(record, field->count_offset);
                auto block = static_cast<unsigned char*>(At<void*>(record, field->value_offset));
                size_t element_size = ElementSize(*field);
                written = WriteVarint(stream, count);
                // The first failure ends the loop, including a failure to write the count. With a
                // count of zero the block is never looked at, so it may be null.
                for (uint32_t i = 0; written && i < count; ++i)
                    written = WriteArrayElement(stream, *field, block + size_t(i) * element_size);
                break;
            }
            // Kinds without bytes are passed over, as they are in ReadFields.
            default:
                break;
        }
        if (!written) return false;
    }
    return true;
}

// Releases an array field's elements, frees its block and empties it.
void ReleaseArrayField(const QVPickleFieldInfo& field, void* record) {
    void*& block = At<void*>(record, field.value_offset);
    uint32_t& count = At<uint32_t>(record, field.count_offset);
    // No block means the array was never read or has already been released.
    if (block == nullptr) return;
    size_t element_size = ElementSize(field);
    // After a failed read the count is the room allocated, not the number of elements read, so
    // this loop also reaches elements that were never filled.
    for (uint32_t i = 0; i < count; ++i) {
        void* element = static_cast<unsigned char*>(block) + size_t(i) * element_size;
        switch (field.kind) {
            case kQVPickleFieldKindValueArray:
            case kQVPickleFieldKindNameArray:
            case kQVPickleFieldKindTypeInfoArray:
                // Names and type infos are values too, so one release serves all three kinds.
                QVValueRelease(*static_cast<QVValueRef*>(element));
                break;
            case kQVPickleFieldKindRecordArray:
                // Releases what the record holds but not the record, whose memory is part of the
                // block freed below.
                QVPickleRelease(ElementInfo(field), element);
                break;
            default: {
                void* variant_record = *static_cast<void**>(element);
                // A slot whose variant was never allocated.
                if (variant_record == nullptr) break;
                const QVPickleVariantInfo* variant = VariantInfo(field);
                const QVPickleVariantCase* found =
                    FindCase(variant, At<uint32_t>(variant_record, variant->tag_offset));
                // Without a matching case the fields are unknown, so only the variant's own block
                // is freed.
                if (found != nullptr && found->record != nullptr)
                    QVPickleRelease(found->record, variant_record);
                QVMemoryDelete(variant_record);
                break;
            }
        }
    }
    QVMemoryDeleteArray(block);
    // Cleared through the references into the record, so a second release finds nothing to do.
    block = nullptr;
    count = 0;
}

}  // namespace

extern "C" {

// The record's references and blocks must be null on entry: a failure releases the whole record by
// its table, including fields that were never reached. After a failure the caller has no contents
// left to free, but the record's own memory is still the caller's.
bool QVPickleRead(QVStreamRef stream, const QVPickleRecordInfo* info, void* record) {
    bool read;
    {
        // The inner scope ends the Source before the result is acted on, so the stream is moved
        // past the bytes consumed whether the read succeeded or failed.
        Source source(stream);
        read = ReadFields(source, info, record, 0);
    }
    if (read) return true;
    QVPickleRelease(info, record);
    return false;
}

// The record is only read and keeps its references. On failure the stream may already hold part of
// the pickle.
bool QVPickleWrite(QVStreamRef stream, const QVPickleRecordInfo* info, void* record) {
    return WriteFields(stream, info, record);
}

// Frees what the fields own and leaves the record's own memory to the caller. It and
// ReleaseArrayField call each other to reach nested records.
void QVPickleRelease(const QVPickleRecordInfo* info, void* record) {
    for (const QVPickleFieldInfo* field = info->fields; field->kind != kQVPickleFieldKindEnd;
         ++field) {
        switch (field->kind) {
            case kQVPickleFieldKindValue:
            case kQVPickleFieldKindString:
            case kQVPickleFieldKindName:
            case kQVPickleFieldKindTypeInfo: {
                QVValueRef& value = At<QVValueRef>(record, field->value_offset);
                QVValueRelease(value);
                // Cleared so that releasing the same record twice does not drop the reference
                // twice.
                value = nullptr;
                break;
            }
            case kQVPickleFieldKindBytes: {
                void*& block = At<void*>(record, field->value_offset);
                // This block came from ReadBlock, not from the array allocator, so it is freed
                // differently from the array blocks below.
                QVMemoryDeallocate(block);
                block = nullptr;
                break;
            }
            // Plain integers own nothing, so the block can go without a walk over its elements.
            case kQVPickleFieldKindUIndexArray: {
                void*& block = At<void*>(record, field->value_offset);
                QVMemoryDeleteArray(block);
                block = nullptr;
                break;
            }
            case kQVPickleFieldKindValueArray:
            case kQVPickleFieldKindNameArray:
            case kQVPickleFieldKindTypeInfoArray:
            case kQVPickleFieldKindRecordArray:
            case kQVPickleFieldKindVariantArray:
                ReleaseArrayField(*field, record);
                break;
            default:
                break;
        }
    }
}

}  // extern "C"
