// Script values and arrays: the option translation, copies of returned text, the path walks and
// the zero values of absent keys.
#include <cstdlib>
#include <cstring>

#include "externals/sdk/xj.h"
#if !XJ_WINDOWS_FORM
#include "externals/sdk/xj_native.h"
#endif

namespace {

uint32_t TypeOf(uint32_t option) {
    return option & 0xFF;
}

// External-side codes n travel as n + 1 modulo 4, except a number format of 0.
uint32_t NumberFormatField(uint32_t option) {
    uint32_t code = (option >> 26) & 3;
    return (code == 0 ? 0 : (code + 1) & 3) << kQVExternalNumberFormatShift;
}

uint32_t KeyComparisonField(uint32_t option) {
    static const uint32_t kEngine[4] = {2, 2, 3, 0};
    return kEngine[(option >> 30) & 3] << kQVExternalCaseSensitiveShift;
}

uint32_t OctalsField(uint32_t option) {
    return option & (3u << kQVExternalConvertOctalsShift);
}

bool Owned() {
    return s_interface->version >= 6;
}

void Drop(__QVVariable* variable) {
    if (variable != nullptr) (void)s_interface->variable_release(variable);
}

void DropOwned(__QVVariable* variable) {
    if (Owned()) Drop(variable);
}

uint32_t PathKeyOption(uint32_t options) {
    return (Owned() ? kQVExternalTypeUtf8CString : kQVExternalTypeNativeCString) |
           KeyComparisonField(options);
}

// Looks each key up without creating: the element under the last key, or none when some level
// is missing. The element is the caller's to drop (DropOwned) unless no key was given.
XJError Walk(__XJArray* array, const char* const* leading, uint32_t leading_count,
             const char* const* final_key, uint32_t options, __QVVariable*& r_element) {
    r_element = nullptr;
    if (array == nullptr) return kXJErrorNone;
    uint32_t key_option = PathKeyOption(options);
    __QVVariable* current = array;
    uint32_t total = leading_count + (final_key != nullptr ? 1 : 0);
    for (uint32_t i = 0; i < total; ++i) {
        const char* key = i < leading_count ? leading[i] : *final_key;
        __QVVariable* next = nullptr;
        XJError code = s_interface->variable_lookup_key(current, key_option, &key, false, &next);
        if (current != array) DropOwned(current);
        if (code != kXJErrorNone) return code;
        if (next == nullptr) return kXJErrorNone;
        current = next;
    }
    r_element = current;
    return kXJErrorNone;
}

void DropWalked(__XJArray* array, __QVVariable* element) {
    if (element != array) DropOwned(element);
}

bool WriteZero(uint32_t type, void* r_value) {
    switch (type) {
        case kXJTypeBoolean:
        case kXJTypeChar:
            *static_cast<bool*>(r_value) = false;
            return true;
        case kXJTypeInteger:
            *static_cast<int32_t*>(r_value) = 0;
            return true;
        case kXJTypeReal:
            *static_cast<double*>(r_value) = 0.0;
            return true;
        case kXJTypeNativeCString:
        case kXJTypeUtf8CString:
        case kXJTypeUtf16CString:
        case kXJTypeArray:
        case kXJTypeObjcNumber:
        case kXJTypeObjcString:
        case kXJTypeObjcData:
            *static_cast<void**>(r_value) = nullptr;
            return true;
        case kXJTypeNativeChars:
        case kXJTypeUtf8Chars:
            *static_cast<QVExternalChars*>(r_value) = QVExternalChars{nullptr, 0};
            return true;
        case kXJTypeUtf16Chars:
            *static_cast<QVExternalUniChars*>(r_value) = QVExternalUniChars{nullptr, 0};
            return true;
        default:
            return false;
    }
}

XJError CountOnPath(__XJArray* array, uint32_t options, const char* const* path, uint32_t count,
                    uint32_t* r_count) {
    if (options != 0) return kXJErrorBadOption;
    __QVVariable* element = nullptr;
    XJError code = Walk(array, path, count, nullptr, 0, element);
    if (code != kXJErrorNone) return code;
    *r_count = 0;
    if (element != nullptr) code = s_interface->variable_count_keys(element, r_count);
    DropWalked(array, element);
    return code;
}

XJError ListOnPath(__XJArray* array, uint32_t options, const char* const* path, uint32_t count,
                   char** r_keys, uint32_t key_count) {
    if (options != 0) return kXJErrorBadOption;
    __QVVariable* element = nullptr;
    XJError code = Walk(array, path, count, nullptr, 0, element);
    if (code != kXJErrorNone) return code;
    uint32_t keys = 0;
    if (element != nullptr) code = s_interface->variable_count_keys(element, &keys);
    if (code == kXJErrorNone && keys > key_count) code = kXJErrorKeyBufferTooSmall;
    char** list = nullptr;
    if (code == kXJErrorNone && keys > 0) {
        list = static_cast<char**>(calloc(keys, sizeof(char*)));
        if (list == nullptr) code = kXJErrorOutOfMemory;
    }
    uint32_t gathered = 0;
    uintptr_t cursor = 0;
    uint32_t key_option = Owned() ? kQVExternalTypeUtf8CString : kQVExternalTypeNativeCString;
    while (code == kXJErrorNone && gathered < keys) {
        const char* key = nullptr;
        __QVVariable* value = nullptr;
        code = s_interface->variable_iterate_keys(element, &cursor, key_option, &key, &value);
        if (code != kXJErrorNone) break;
        if (key == nullptr) break;
        if (Owned()) {
            Drop(value);
            list[gathered++] = const_cast<char*>(key);
        } else {
            // The older slot lends the key.
            list[gathered] = strdup(key);
            if (list[gathered] == nullptr)
                code = kXJErrorOutOfMemory;
            else
                ++gathered;
        }
    }
    DropWalked(array, element);
    if (code != kXJErrorNone) {
        for (uint32_t i = 0; i < gathered; ++i)
            free(list[i]);
        free(list);
        return code;
    }
    for (uint32_t i = 0; i < key_count; ++i)
        r_keys[i] = i < gathered ? list[i] : nullptr;
    free(list);
    return kXJErrorNone;
}

XJError RemoveKeysOnPath(__XJArray* array, uint32_t options, const char* const* path,
                         uint32_t count) {
    if (options != 0) return kXJErrorBadOption;
    __QVVariable* element = nullptr;
    XJError code = Walk(array, path, count, nullptr, 0, element);
    if (code == kXJErrorNone && element != nullptr) code = s_interface->variable_clear(element);
    DropWalked(array, element);
    return code;
}

bool OnlyKeyComparison(uint32_t options) {
    return (options & ~(3u << 30)) == 0;
}

XJError HasOnPath(__XJArray* array, uint32_t options, const char* const* path, uint32_t count,
                  const char* const* key, bool* r_has) {
    if (!OnlyKeyComparison(options)) return kXJErrorBadOption;
    __QVVariable* element = nullptr;
    XJError code = Walk(array, path, count, key, options, element);
    if (code != kXJErrorNone) return code;
    *r_has = element != nullptr;
    DropWalked(array, element);
    return kXJErrorNone;
}

XJError LookupOnPath(__XJArray* array, uint32_t options, const char* const* path, uint32_t count,
                     const char* const* key, bool* r_found, void* r_value) {
    __QVVariable* element = nullptr;
    XJError code = Walk(array, path, count, key, options, element);
    if (code != kXJErrorNone) return code;
    if (element == nullptr) {
        if (!WriteZero(TypeOf(options), r_value)) return kXJErrorBadOption;
        if (r_found != nullptr) *r_found = false;
        return kXJErrorNone;
    }
    code = XJValueFetch(element, options, r_value);
    DropWalked(array, element);
    if (code == kXJErrorNone && r_found != nullptr) *r_found = true;
    return code;
}

XJError StoreOnPath(__XJArray* array, uint32_t options, const char* const* path, uint32_t count,
                    const char* key, const void* value) {
    if (array == nullptr) return kQVExternalNoVariable;
    uint32_t key_option = PathKeyOption(options);
    uint32_t total = count + 1;
    auto key_at = [&](uint32_t i) { return i < count ? path[i] : key; };
    // Down as far as the levels exist.
    __QVVariable* current = array;
    uint32_t existing = 0;
    while (existing < total) {
        const char* name = key_at(existing);
        __QVVariable* next = nullptr;
        XJError code = s_interface->variable_lookup_key(current, key_option, &name, false, &next);
        if (code != kXJErrorNone) {
            DropWalked(array, current);
            return code;
        }
        if (next == nullptr) break;
        DropWalked(array, current);
        current = next;
        ++existing;
    }
    if (existing == total) {
        XJError code = XJValueStore(current, options, value);
        DropWalked(array, current);
        return code;
    }
    // Build the missing levels from the deepest up, in two temporaries that change roles.
    __QVVariable* built = nullptr;
    __QVVariable* container = nullptr;
    XJError code = s_interface->variable_create(&built);
    if (code == kXJErrorNone) code = XJValueStore(built, options, value);
    if (code == kXJErrorNone) code = s_interface->variable_create(&container);
    for (uint32_t level = total; code == kXJErrorNone && level-- > existing;) {
        __QVVariable* parent = level == existing ? current : container;
        const char* name = key_at(level);
        __QVVariable* element = nullptr;
        code = s_interface->variable_lookup_key(parent, key_option, &name, true, &element);
        if (code == kXJErrorNone && element == nullptr) code = kXJErrorOutOfMemory;
        if (code == kXJErrorNone) code = s_interface->variable_exchange(element, built);
        if (element != nullptr) DropOwned(element);
        if (code == kXJErrorNone && level != existing) {
            __QVVariable* emptied = built;
            built = container;
            container = emptied;
        }
    }
    Drop(built);
    Drop(container);
    DropWalked(array, current);
    return code;
}

XJError RemoveOnPath(__XJArray* array, uint32_t options, const char* const* path, uint32_t count,
                     const char* key) {
    if (!OnlyKeyComparison(options)) return kXJErrorBadOption;
    __QVVariable* parent = nullptr;
    XJError code = Walk(array, path, count, nullptr, options, parent);
    if (code != kXJErrorNone || parent == nullptr) return code;
    code = s_interface->variable_remove_key(
        parent, kQVExternalTypeNativeCString | KeyComparisonField(options), &key);
    DropWalked(array, parent);
    return code;
}

}  // namespace

extern "C" {

XJError XJValueFetch(__QVVariable* variable, uint32_t option, void* r_value) {
    uint32_t type = TypeOf(option);
    switch (type) {
        case kXJTypeBoolean:
            return s_interface->variable_fetch(variable, type, r_value);
        case kXJTypeUtf8Chars:
        case kXJTypeUtf8CString:
        case kXJTypeUtf16Chars:
        case kXJTypeUtf16CString:
            return s_interface->variable_fetch(variable, type | NumberFormatField(option), r_value);
        case kXJTypeInteger:
        case kXJTypeReal:
            return s_interface->variable_fetch(variable, type | OctalsField(option), r_value);
        case kXJTypeNativeChars: {
            QVExternalChars chars = {nullptr, 0};
            XJError code =
                s_interface->variable_fetch(variable, type | NumberFormatField(option), &chars);
            if (code != kXJErrorNone) return code;
            char* copy = static_cast<char*>(malloc(chars.length + 1));
            if (copy == nullptr) return kXJErrorOutOfMemory;
            if (chars.length > 0) memcpy(copy, chars.buffer, chars.length);
            copy[chars.length] = '\0';
            *static_cast<QVExternalChars*>(r_value) = QVExternalChars{copy, chars.length};
            return kXJErrorNone;
        }
        case kXJTypeNativeCString: {
            const char* text = nullptr;
            XJError code =
                s_interface->variable_fetch(variable, type | NumberFormatField(option), &text);
            if (code != kXJErrorNone) return code;
            char* copy = strdup(text != nullptr ? text : "");
            if (copy == nullptr) return kXJErrorOutOfMemory;
            *static_cast<char**>(r_value) = copy;
            return kXJErrorNone;
        }
        case kXJTypeChar: {
            // Fetched with its length, so a text of any other length is told apart.
            QVExternalChars chars = {nullptr, 0};
            XJError code = s_interface->variable_fetch(
                variable, kQVExternalTypeNativeChars | NumberFormatField(option), &chars);
            if (code != kXJErrorNone) return code;
            if (chars.length != 1) return kXJErrorNotOneCharacter;
            *static_cast<char*>(r_value) = chars.buffer[0];
            return kXJErrorNone;
        }
        case kXJTypeArray: {
            __QVVariable* copy = nullptr;
            XJError code = s_interface->variable_create(&copy);
            if (code != kXJErrorNone) return code;
            code = s_interface->variable_fetch(variable, kQVExternalTypeVariable, copy);
            bool is_array = false;
            if (code == kXJErrorNone)
                code = s_interface->variable_query(copy, kQVExternalQueryIsAnArray, &is_array);
            if (code == kXJErrorNone && !is_array) code = kQVExternalNotAnArray;
            if (code != kXJErrorNone) {
                Drop(copy);
                return code;
            }
            *static_cast<__QVVariable**>(r_value) = copy;
            return kXJErrorNone;
        }
#if !XJ_WINDOWS_FORM
        // The layer converts native objects itself on every version: the engine answers 8.
        case kXJTypeObjcNumber:
        case kXJTypeObjcArray:
        case kXJTypeObjcDictionary:
            return XJNativeFetch(variable, type, 0, r_value);
        case kXJTypeObjcString:
        case kXJTypeObjcData:
            return XJNativeFetch(variable, type, NumberFormatField(option), r_value);
#endif
        default:
            return kXJErrorBadOption;
    }
}

XJError XJValueStore(__QVVariable* variable, uint32_t option, const void* value) {
    uint32_t type = TypeOf(option);
    switch (type) {
        case kXJTypeBoolean:
        case kXJTypeInteger:
        case kXJTypeReal:
        case kXJTypeNativeChars:
        case kXJTypeNativeCString:
        case kXJTypeUtf8Chars:
        case kXJTypeUtf8CString:
        case kXJTypeUtf16Chars:
        case kXJTypeUtf16CString:
            return s_interface->variable_store(variable, type, value);
        case kXJTypeArray:
            return s_interface->variable_store(variable, kQVExternalTypeVariable, value);
        case kXJTypeChar: {
            QVExternalChars chars = {static_cast<const char*>(value), 1};
            return s_interface->variable_store(variable, kQVExternalTypeNativeChars, &chars);
        }
#if !XJ_WINDOWS_FORM
        case kXJTypeObjcNumber:
        case kXJTypeObjcString:
        case kXJTypeObjcData:
        case kXJTypeObjcArray:
        case kXJTypeObjcDictionary:
            return XJNativeStore(variable, type, value);
#endif
        default:
            return kXJErrorBadOption;
    }
}

XJError XJArrayCreate(uint32_t, __XJArray** r_array) {
    return s_interface->variable_create(r_array);
}
XJError XJArrayRetain(__XJArray* array) {
    return s_interface->variable_retain(array);
}
XJError XJArrayRelease(__XJArray* array) {
    return s_interface->variable_release(array);
}

XJError XJArrayCountKeys(__XJArray* array, uint32_t options, uint32_t* r_count) {
    return CountOnPath(array, options, nullptr, 0, r_count);
}
XJError XJArrayCountKeysOnPath(__XJArray* array, uint32_t options, const char* const* path,
                               uint32_t path_count, uint32_t* r_count) {
    return CountOnPath(array, options, path, path_count, r_count);
}

XJError XJArrayListKeys(__XJArray* array, uint32_t options, char** r_keys, uint32_t key_count) {
    return ListOnPath(array, options, nullptr, 0, r_keys, key_count);
}
XJError XJArrayListKeysOnPath(__XJArray* array, uint32_t options, const char* const* path,
                              uint32_t path_count, char** r_keys, uint32_t key_count) {
    return ListOnPath(array, options, path, path_count, r_keys, key_count);
}

XJError XJArrayRemoveKeys(__XJArray* array, uint32_t options) {
    return RemoveKeysOnPath(array, options, nullptr, 0);
}
XJError XJArrayRemoveKeysOnPath(__XJArray* array, uint32_t options, const char* const* path,
                                uint32_t path_count) {
    return RemoveKeysOnPath(array, options, path, path_count);
}

XJError XJArrayHasKey(__XJArray* array, uint32_t options, const char* key, bool* r_has) {
    return HasOnPath(array, options, nullptr, 0, &key, r_has);
}
XJError XJArrayHasKeyOnPath(__XJArray* array, uint32_t options, const char* const* path,
                            uint32_t path_count, const char* key, bool* r_has) {
    return HasOnPath(array, options, path, path_count, &key, r_has);
}
XJError XJArrayHasKeyWithPath(__XJArray* array, uint32_t options, const char* const* path,
                              uint32_t path_count, bool* r_has) {
    if (path_count == 0) return kXJErrorEmptyPath;
    return HasOnPath(array, options, path, path_count - 1, &path[path_count - 1], r_has);
}

XJError XJArrayLookupKey(__XJArray* array, uint32_t options, const char* key, bool* r_found,
                         void* r_value) {
    return LookupOnPath(array, options, nullptr, 0, &key, r_found, r_value);
}
XJError XJArrayLookupKeyOnPath(__XJArray* array, uint32_t options, const char* const* path,
                               uint32_t path_count, const char* key, bool* r_found, void* r_value) {
    return LookupOnPath(array, options, path, path_count, &key, r_found, r_value);
}
XJError XJArrayLookupKeyWithPath(__XJArray* array, uint32_t options, const char* const* path,
                                 uint32_t path_count, bool* r_found, void* r_value) {
    if (path_count == 0) return kXJErrorEmptyPath;
    return LookupOnPath(array, options, path, path_count - 1, &path[path_count - 1], r_found,
                        r_value);
}

XJError XJArrayFetchKey(__XJArray* array, uint32_t options, const char* key, void* r_value) {
    return LookupOnPath(array, options, nullptr, 0, &key, nullptr, r_value);
}
XJError XJArrayFetchKeyOnPath(__XJArray* array, uint32_t options, const char* const* path,
                              uint32_t path_count, const char* key, void* r_value) {
    return LookupOnPath(array, options, path, path_count, &key, nullptr, r_value);
}
XJError XJArrayFetchKeyWithPath(__XJArray* array, uint32_t options, const char* const* path,
                                uint32_t path_count, void* r_value) {
    if (path_count == 0) return kXJErrorEmptyPath;
    return LookupOnPath(array, options, path, path_count - 1, &path[path_count - 1], nullptr,
                        r_value);
}

XJError XJArrayStoreKey(__XJArray* array, uint32_t options, const char* key, const void* value) {
    return StoreOnPath(array, options, nullptr, 0, key, value);
}
XJError XJArrayStoreKeyOnPath(__XJArray* array, uint32_t options, const char* const* path,
                              uint32_t path_count, const char* key, const void* value) {
    return StoreOnPath(array, options, path, path_count, key, value);
}
XJError XJArrayStoreKeyWithPath(__XJArray* array, uint32_t options, const char* const* path,
                                uint32_t path_count, const void* value) {
    if (path_count == 0) return kXJErrorEmptyPath;
    return StoreOnPath(array, options, path, path_count - 1, path[path_count - 1], value);
}

XJError XJArrayRemoveKey(__XJArray* array, uint32_t options, const char* key) {
    return RemoveOnPath(array, options, nullptr, 0, key);
}
XJError XJArrayRemoveKeyOnPath(__XJArray* array, uint32_t options, const char* const* path,
                               uint32_t path_count, const char* key) {
    return RemoveOnPath(array, options, path, path_count, key);
}
XJError XJArrayRemoveKeyWithPath(__XJArray* array, uint32_t options, const char* const* path,
                                 uint32_t path_count) {
    if (path_count == 0) return kXJErrorEmptyPath;
    return RemoveOnPath(array, options, path, path_count - 1, path[path_count - 1]);
}

}  // extern "C"

std::vector<std::string> XJSplitText(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    size_t start = 0;
    while (true) {
        size_t at = text.find(separator, start);
        pieces.push_back(
            text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return pieces;
        start = at + 1;
    }
}
