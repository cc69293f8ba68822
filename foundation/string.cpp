// String storage and creation. Native strings hold one Windows-1252 byte per character; a
// string is stored as UTF-16 only when some character has no native form.
#include <cstring>

#include "foundation/error.h"
#include "foundation/init_steps.h"
#include "foundation/native.h"
#include "foundation/string.h"
#include "foundation/value_private.h"

extern "C" {
QVStringRef kQVEmptyString = nullptr;
QVStringRef kQVTrueString = nullptr;
QVStringRef kQVFalseString = nullptr;
QVStringRef kQVMixedString = nullptr;
QVStringRef kQVCommaString = nullptr;
QVStringRef kQVLineEndString = nullptr;
QVStringRef kQVTabString = nullptr;
QVStringRef kQVNulString = nullptr;
}

namespace {

enum : uint32_t {
    kFlagMutable = 0x02,
    kFlagUnicode = 0x04,
};

struct StringRecord {
    QVValueHeader header;
    uint32_t length;
    uint32_t capacity;
    void* chars;  // always followed by one zero unit
    double numeric;
};

constexpr uint32_t kMaximumLength = 0x7FFFFFFE;

StringRecord* Record(QVStringRef string) {
    return QVValueRecord<StringRecord>(string);
}
bool IsUnicode(const StringRecord* record) {
    return (record->header.flags & kFlagUnicode) != 0;
}

char16_t UnitAt(const StringRecord* record, uint32_t index) {
    if (IsUnicode(record)) return static_cast<const char16_t*>(record->chars)[index];
    return QVNativeCharToUnicode(static_cast<const char*>(record->chars)[index]);
}

// A new record that takes over a terminated buffer.
bool Adopt(void* chars, uint32_t length, uint32_t flags, QVStringRef& r_string) {
    QVValueRef value;
    if (!QVValueAllocate(kQVValueTypeCodeString, sizeof(StringRecord), value)) return false;
    auto record = QVValueRecord<StringRecord>(value);
    record->header.flags |= flags;
    record->length = length;
    record->chars = chars;
    r_string = static_cast<QVStringRef>(value);
    return true;
}

bool CreateNative(const char* chars, size_t count, uint32_t flags, QVStringRef& r_string) {
    if (count > kMaximumLength) return QVErrorThrowOutOfMemory();
    void* buffer;
    if (!QVMemoryNew(count + 1, buffer)) return false;
    if (count != 0) std::memcpy(buffer, chars, count);
    if (!Adopt(buffer, uint32_t(count), flags, r_string)) {
        QVMemoryDelete(buffer);
        return false;
    }
    return true;
}

bool CreateUnicode(const char16_t* units, size_t count, uint32_t flags, QVStringRef& r_string) {
    if (count > kMaximumLength) return QVErrorThrowOutOfMemory();
    void* buffer;
    if (!QVMemoryNew((count + 1) * sizeof(char16_t), buffer)) return false;
    if (count != 0) std::memcpy(buffer, units, count * sizeof(char16_t));
    if (!Adopt(buffer, uint32_t(count), flags | kFlagUnicode, r_string)) {
        QVMemoryDelete(buffer);
        return false;
    }
    return true;
}

// A copy of the text in a new record with the given mutability.
bool Duplicate(QVStringRef string, uint32_t flags, QVStringRef& r_copy) {
    const StringRecord* record = Record(string);
    if (IsUnicode(record))
        return CreateUnicode(static_cast<const char16_t*>(record->chars), record->length, flags,
                             r_copy);
    return CreateNative(static_cast<const char*>(record->chars), record->length, flags, r_copy);
}

void Destroy(QVValueRef value) {
    QVMemoryDelete(QVValueRecord<StringRecord>(value)->chars);
}

bool Copy(QVValueRef value, bool release, QVValueRef& r_copy) {
    QVStringRef copy;
    auto string = static_cast<QVStringRef>(value);
    if (!(release ? QVStringCopyAndRelease(string, copy) : QVStringCopy(string, copy)))
        return false;
    r_copy = copy;
    return true;
}

bool Equal(QVValueRef left, QVValueRef right) {
    const StringRecord* a = QVValueRecord<StringRecord>(left);
    const StringRecord* b = QVValueRecord<StringRecord>(right);
    if (a->length != b->length) return false;
    if (!IsUnicode(a) && !IsUnicode(b)) return std::memcmp(a->chars, b->chars, a->length) == 0;
    for (uint32_t i = 0; i < a->length; ++i)
        if (UnitAt(a, i) != UnitAt(b, i)) return false;
    return true;
}

uint32_t Hash(QVValueRef value) {
    const StringRecord* record = QVValueRecord<StringRecord>(value);
    if (IsUnicode(record))
        return QVHashChars(static_cast<const char16_t*>(record->chars), record->length);
    return QVHashNativeChars(static_cast<const char*>(record->chars), record->length);
}

bool Describe(QVValueRef value, QVStringRef& r_description) {
    const StringRecord* record = QVValueRecord<StringRecord>(value);
    uint32_t length = record->length + 2;
    if (IsUnicode(record)) {
        void* buffer;
        if (!QVMemoryNew((size_t(length) + 1) * sizeof(char16_t), buffer)) return false;
        auto units = static_cast<char16_t*>(buffer);
        units[0] = u'"';
        std::memcpy(units + 1, record->chars, record->length * sizeof(char16_t));
        units[length - 1] = u'"';
        if (!Adopt(buffer, length, kFlagUnicode, r_description)) {
            QVMemoryDelete(buffer);
            return false;
        }
        return true;
    }
    void* buffer;
    if (!QVMemoryNew(size_t(length) + 1, buffer)) return false;
    auto chars = static_cast<char*>(buffer);
    chars[0] = '"';
    std::memcpy(chars + 1, record->chars, record->length);
    chars[length - 1] = '"';
    if (!Adopt(buffer, length, 0, r_description)) {
        QVMemoryDelete(buffer);
        return false;
    }
    return true;
}

struct ConstantEntry {
    QVStringRef* variable;
    const char* text;
    size_t length;
};

const ConstantEntry kConstants[] = {
    {&kQVEmptyString, "", 0},      {&kQVTrueString, "true", 4}, {&kQVFalseString, "false", 5},
    {&kQVMixedString, "mixed", 5}, {&kQVCommaString, ",", 1},   {&kQVLineEndString, "\n", 1},
    {&kQVTabString, "\t", 1},      {&kQVNulString, "\0", 1},
};

}  // namespace

const QVValueKindOperations kQVStringKindOperations = {Destroy, Copy, Equal, Hash, Describe};

extern "C" {

bool QVStringInitialize(void) {
    if (kQVEmptyString != nullptr) {
        QVValueRetain(kQVEmptyString);
    } else if (!CreateNative("", 0, 0, kQVEmptyString)) {
        return false;
    }
    for (const ConstantEntry& entry : kConstants) {
        if (entry.variable == &kQVEmptyString) continue;
        if (!CreateNative(entry.text, entry.length, 0, *entry.variable)) return false;
    }
    return true;
}

void QVStringFinalize(void) {
    QVValueReleaseLiterals();
    for (const ConstantEntry& entry : kConstants) {
        QVValueRelease(*entry.variable);
        *entry.variable = nullptr;
    }
}

bool QVStringCreateWithNativeChars(const char* chars, size_t count, QVStringRef& r_string) {
    if (chars == nullptr || count == 0) {
        r_string = QVValueRetain(kQVEmptyString);
        return true;
    }
    return CreateNative(chars, count, 0, r_string);
}

bool QVStringCreateWithCString(const char* cstring, QVStringRef& r_string) {
    return QVStringCreateWithNativeChars(cstring, cstring ? std::strlen(cstring) : 0, r_string);
}

bool QVStringCreateWithChars(const char16_t* units, size_t count, QVStringRef& r_string) {
    if (count == 0) {
        r_string = QVValueRetain(kQVEmptyString);
        return true;
    }
    if (count > kMaximumLength) return QVErrorThrowOutOfMemory();
    void* buffer;
    if (!QVMemoryNew(count + 1, buffer)) return false;
    auto chars = static_cast<char*>(buffer);
    for (size_t i = 0; i < count; ++i) {
        if (!QVNativeCharFromUnicode(units[i], chars[i])) {
            QVMemoryDelete(buffer);
            return CreateUnicode(units, count, 0, r_string);
        }
    }
    if (!Adopt(buffer, uint32_t(count), 0, r_string)) {
        QVMemoryDelete(buffer);
        return false;
    }
    return true;
}

bool QVStringCreateUnicodeWithChars(const char16_t* units, size_t count, QVStringRef& r_string) {
    if (count == 0) {
        r_string = QVValueRetain(kQVEmptyString);
        return true;
    }
    return CreateUnicode(units, count, 0, r_string);
}

bool QVStringCopy(QVStringRef string, QVStringRef& r_copy) {
    if (!QVStringIsMutable(string)) {
        r_copy = QVValueRetain(string);
        return true;
    }
    if (Record(string)->length == 0) {
        r_copy = QVValueRetain(kQVEmptyString);
        return true;
    }
    return Duplicate(string, 0, r_copy);
}

bool QVStringCopyAndRelease(QVStringRef string, QVStringRef& r_copy) {
    if (QVStringIsMutable(string) && QVValueGetRetainCount(string) == 1 &&
        Record(string)->length != 0) {
        Record(string)->header.flags &= ~kFlagMutable;
        r_copy = string;
        return true;
    }
    if (!QVStringCopy(string, r_copy)) return false;
    QVValueRelease(string);
    return true;
}

bool QVStringMutableCopy(QVStringRef string, QVStringRef& r_copy) {
    return Duplicate(string, kFlagMutable, r_copy);
}

bool QVStringIsMutable(QVStringRef string) {
    return (Record(string)->header.flags & kFlagMutable) != 0;
}

bool QVStringIsEmpty(QVStringRef string) {
    return string == nullptr || Record(string)->length == 0;
}

uint32_t QVStringGetLength(QVStringRef string) {
    return Record(string)->length;
}

bool QVStringIsNative(QVStringRef string) {
    return !IsUnicode(Record(string));
}

char16_t QVStringGetCharAtIndex(QVStringRef string, uint32_t index) {
    return UnitAt(Record(string), index);
}

const char* QVStringGetNativeCharPtr(QVStringRef string) {
    const StringRecord* record = Record(string);
    return IsUnicode(record) ? nullptr : static_cast<const char*>(record->chars);
}

}  // extern "C"
