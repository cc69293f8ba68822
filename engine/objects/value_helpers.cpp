// Tests and conversions of foundation values.
#include "engine/objects/value_helpers.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "engine/script/number_format.h"
#include "engine/script/number_scan.h"
#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/list.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/string.h"

namespace {

// The native text of a string, NUL-terminated, for the C library's parsers.
std::unique_ptr<char[]> TerminatedText(QVStringRef string) {
    uint32_t length = 0;
    std::unique_ptr<char[]> text = QVStringCopyNativeText(string, length);
    if (text == nullptr) return nullptr;
    std::unique_ptr<char[]> terminated(new (std::nothrow) char[length + 1]);
    if (terminated == nullptr) return nullptr;
    std::copy(text.get(), text.get() + length, terminated.get());
    terminated[length] = '\0';
    // An embedded NUL ends the C library's parse early, which the whole-text check rejects.
    return terminated;
}

bool ParseInteger(const char* text, int32_t& r_value) {
    if (*text == '\0') return false;
    char* end = nullptr;
    errno = 0;
    long long value = std::strtoll(text, &end, 10);
    if (*end != '\0' || errno == ERANGE || value < INT32_MIN || value > INT32_MAX) return false;
    r_value = int32_t(value);
    return true;
}

// Each key as an index, lowest and highest; false at a key that is not one.
bool KeyBounds(QVArrayRef array, int32_t& r_lowest, int32_t& r_highest) {
    uintptr_t position = 0;
    QVNameRef key;
    QVValueRef value;
    int32_t lowest = INT32_MAX;
    int32_t highest = INT32_MIN;
    while (QVArrayIterate(array, position, key, value)) {
        int32_t index;
        if (!QVNameToIndex(key, index)) return false;
        lowest = std::min(lowest, index);
        highest = std::max(highest, index);
    }
    r_lowest = lowest;
    r_highest = highest;
    return true;
}

}  // namespace

extern "C" {

bool QVValueIsEmpty(QVValueRef value) {
    switch (QVValueGetTypeCode(value)) {
        case kQVValueTypeCodeNull:
            return true;
        case kQVValueTypeCodeName:
            return QVNameIsEmpty(static_cast<QVNameRef>(value));
        case kQVValueTypeCodeString:
            return QVStringIsEmpty(static_cast<QVStringRef>(value));
        case kQVValueTypeCodeData:
            return QVDataGetLength(static_cast<QVDataRef>(value)) == 0;
        case kQVValueTypeCodeArray:
            return QVArrayIsEmpty(static_cast<QVArrayRef>(value));
        case kQVValueTypeCodeList:
            return QVListIsEmpty(static_cast<QVListRef>(value));
        default:
            return false;
    }
}

bool QVValueIsArray(QVValueRef value) {
    return QVValueGetTypeCode(value) == kQVValueTypeCodeArray;
}

bool QVValueCopyAsString(QVValueRef value, QVStringRef& r_string) {
    switch (QVValueGetTypeCode(value)) {
        case kQVValueTypeCodeNull:
        case kQVValueTypeCodeArray:
            r_string = QVValueRetain(kQVEmptyString);
            return true;
        case kQVValueTypeCodeBoolean:
            r_string = QVValueRetain(value == kQVTrue ? kQVTrueString : kQVFalseString);
            return true;
        case kQVValueTypeCodeNumber:
            return QVNumberFormatAsString(QVNumberFetchAsReal(static_cast<QVNumberRef>(value)), 8,
                                          6, 0, r_string);
        case kQVValueTypeCodeName:
            r_string = QVValueRetain(QVNameGetString(static_cast<QVNameRef>(value)));
            return true;
        case kQVValueTypeCodeString:
            return QVStringCopy(static_cast<QVStringRef>(value), r_string);
        case kQVValueTypeCodeData: {
            QVDataRef data = static_cast<QVDataRef>(value);
            return QVStringCreateWithNativeChars(
                reinterpret_cast<const char*>(QVDataGetBytePtr(data)), QVDataGetLength(data),
                r_string);
        }
        default:
            return true;
    }
}

bool QVStringToInteger(QVStringRef string, int32_t& r_value) {
    std::unique_ptr<char[]> text = TerminatedText(string);
    return text != nullptr && ParseInteger(text.get(), r_value);
}

bool QVStringToDouble(QVStringRef string, double& r_value) {
    std::unique_ptr<char[]> text = TerminatedText(string);
    if (text == nullptr || text[0] == '\0') return false;
    char* end = nullptr;
    double value = std::strtod(text.get(), &end);
    if (*end != '\0') return false;
    r_value = value;
    return true;
}

bool QVListAppendCString(QVListRef& x_list, const char* text) {
    return QVListAppendNativeChars(x_list, text != nullptr ? text : "",
                                   text != nullptr ? std::strlen(text) : 0);
}

bool QVListAppendInteger(QVListRef& x_list, int32_t value) {
    return QVListAppendFormat(x_list, "%d", value);
}

bool QVListAppendUnsigned(QVListRef& x_list, uint32_t value) {
    return QVListAppendFormat(x_list, "%u", value);
}

bool QVNameToIndex(QVNameRef name, int32_t& r_index) {
    QVStringRef string = QVNameGetString(name);
    if (QVStringGetLength(string) > 1 && QVStringGetCharAtIndex(string, 0) == u'0') return false;
    double cached;
    if (QVStringGetNumericValue(string, cached)) {
        if (cached != std::trunc(cached) || cached < INT32_MIN || cached > INT32_MAX) return false;
        r_index = int32_t(cached);
        return true;
    }
    int32_t index;
    if (!QVStringToInteger(string, index)) return false;
    (void)QVStringSetNumericValue(string, index);  // a hint: a mutable string keeps none
    r_index = index;
    return true;
}

bool QVArrayIsRange(QVArrayRef array, int32_t& r_lowest) {
    uint32_t count = QVArrayGetCount(array);
    int32_t lowest;
    int32_t highest;
    if (count == 0 || !KeyBounds(array, lowest, highest)) return false;
    if (int64_t(highest) - lowest + 1 != int64_t(count)) return false;
    r_lowest = lowest;
    return true;
}

bool QVArrayHasNestedArrays(QVArrayRef array) {
    uintptr_t position = 0;
    QVNameRef key;
    QVValueRef value;
    while (QVArrayIterate(array, position, key, value))
        if (QVValueIsArray(value)) return true;
    return false;
}

bool QVArrayCombineValues(QVArrayRef array, char delimiter, QVStringRef& r_string) {
    QVListRef list;
    if (!QVListCreateMutable(delimiter, list)) return false;
    // An append may replace the list with a copy, so the owner is read back at the end.
    QVScopeExit release([&list] { QVValueRelease(list); });
    uintptr_t position = 0;
    QVNameRef key;
    QVValueRef value;
    while (QVArrayIterate(array, position, key, value))
        if (!QVListAppend(list, value)) return false;
    return QVListCopyAsString(list, r_string);
}

}  // extern "C"
