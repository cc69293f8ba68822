// Native objects to and from script values: one-off values through the fetch and store slots,
// whole arrays element by element through the lookup and iterate slots.
#include "externals/sdk/xj_native.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

bool Owned() {
    return s_interface->version >= 6;
}

void DropOwned(__QVVariable* variable) {
    if (Owned() && variable != nullptr) (void)s_interface->variable_release(variable);
}

bool Ask(__QVVariable* variable, uint32_t question, XJError& r_code) {
    bool answer = false;
    r_code = s_interface->variable_query(variable, question, &answer);
    return answer;
}

// Releases what it holds when it goes, so every early return frees the partial result.
struct Held {
    std::vector<ZPObject*> objects;
    ~Held() {
        for (ZPObject* object : objects)
            if (object != nullptr) object->Release();
    }
};

// Steps through an array's elements with native keys; the key and element are the step's own.
template <typename Visit>
XJError Iterate(__QVVariable* variable, Visit visit) {
    uint32_t count = 0;
    XJError code = s_interface->variable_count_keys(variable, &count);
    uintptr_t cursor = 0;
    for (uint32_t i = 0; code == kXJErrorNone && i < count; ++i) {
        char* key = nullptr;
        __QVVariable* element = nullptr;
        code = s_interface->variable_iterate_keys(variable, &cursor, kQVExternalTypeNativeCString,
                                                  &key, &element);
        if (code != kXJErrorNone || key == nullptr) break;
        code = visit(key, element);
        if (Owned()) {
            free(key);
            DropOwned(element);
        }
    }
    return code;
}

}  // namespace

XJError XJValueArrayToObjcArray(__QVVariable* variable, ZPArray** r_array) {
    XJError code = kXJErrorNone;
    if (!Ask(variable, kQVExternalQueryIsASequence, code))
        return code != kXJErrorNone ? code : kXJErrorNotASequence;
    uint32_t count = 0;
    code = s_interface->variable_count_keys(variable, &count);
    if (code != kXJErrorNone) return code;
    Held elements;
    elements.objects.assign(count, nullptr);
    code = Iterate(variable, [&](const char* key, __QVVariable* element) -> XJError {
        unsigned long index = strtoul(key, nullptr, 10);
        if (index < 1 || index > count) return kXJErrorNotASequence;
        ZPObject* object = nullptr;
        XJError converted = XJValueArrayValueToObjcValue(element, &object);
        if (converted == kXJErrorNone) {
            if (elements.objects[index - 1] != nullptr) elements.objects[index - 1]->Release();
            elements.objects[index - 1] = object->Retain();
        }
        return converted;
    });
    if (code != kXJErrorNone) return code;
    for (ZPObject* object : elements.objects)
        if (object == nullptr) return kXJErrorNotASequence;
    ZPArray* array = ZPArray::Make(elements.objects.data(), count);
    if (array == nullptr) return kXJErrorOutOfMemory;
    *r_array = static_cast<ZPArray*>(array->Autorelease());
    return kXJErrorNone;
}

XJError XJValueArrayToObjcDictionary(__QVVariable* variable, ZPDictionary** r_dictionary) {
    Held keys, values;
    XJError code = Iterate(variable, [&](const char* key, __QVVariable* element) -> XJError {
        ZPString* name = ZPString::MakeNative(key, strlen(key));
        if (name == nullptr) return kXJErrorOutOfMemory;
        keys.objects.push_back(name);
        ZPObject* object = nullptr;
        XJError converted = XJValueArrayValueToObjcValue(element, &object);
        if (converted == kXJErrorNone) values.objects.push_back(object->Retain());
        return converted;
    });
    if (code != kXJErrorNone) return code;
    ZPDictionary* dictionary =
        ZPDictionary::Make(keys.objects.data(), values.objects.data(), keys.objects.size());
    if (dictionary == nullptr) return kXJErrorOutOfMemory;
    *r_dictionary = static_cast<ZPDictionary*>(dictionary->Autorelease());
    return kXJErrorNone;
}

XJError XJValueArrayValueToObjcValue(__QVVariable* variable, ZPObject** r_object) {
    XJError code = kXJErrorNone;
    if (Ask(variable, kQVExternalQueryIsEmpty, code)) {
        ZPString* empty = ZPString::MakeUtf16(u"");
        if (empty == nullptr) return kXJErrorOutOfMemory;
        *r_object = empty->Autorelease();
        return kXJErrorNone;
    }
    if (code == kXJErrorNone && !Ask(variable, kQVExternalQueryIsAnArray, code) &&
        code == kXJErrorNone)
        return XJNativeFetch(variable, kXJTypeObjcString, 0, r_object);
    if (code != kXJErrorNone) return code;
    if (Ask(variable, kQVExternalQueryIsASequence, code) && code == kXJErrorNone)
        return XJValueArrayToObjcArray(variable, reinterpret_cast<ZPArray**>(r_object));
    if (code != kXJErrorNone) return code;
    return XJValueArrayToObjcDictionary(variable, reinterpret_cast<ZPDictionary**>(r_object));
}

XJError XJValueArrayFromObjcArray(__QVVariable* variable, const ZPArray* array) {
    for (uint32_t i = 1; i <= array->Count(); ++i) {
        char key[16];
        snprintf(key, sizeof key, "%u", i);
        const char* name = key;
        __QVVariable* element = nullptr;
        XJError code = s_interface->variable_lookup_key(variable, kQVExternalTypeNativeCString,
                                                        &name, true, &element);
        if (code == kXJErrorNone && element == nullptr) code = kXJErrorOutOfMemory;
        if (code == kXJErrorNone) code = XJValueArrayValueFromObjcValue(element, array->At(i - 1));
        DropOwned(element);
        if (code != kXJErrorNone) return code;
    }
    return kXJErrorNone;
}

XJError XJValueArrayFromObjcDictionary(__QVVariable* variable, const ZPDictionary* dictionary) {
    ZPPoolPush();
    XJError code = kXJErrorNone;
    // In batches of 16 keys, as the platform's fast enumeration hands them over.
    for (size_t start = 0; start < dictionary->Count() && code == kXJErrorNone; start += 16) {
        for (size_t i = start; i < start + 16 && i < dictionary->Count(); ++i) {
            const ZPObject* key = dictionary->KeyAt(i);
            if (key->Kind() != ZPKind::kString) {
                code = kXJErrorNonStringKey;
                break;
            }
            std::string native;
            if (!static_cast<const ZPString*>(key)->Native(native)) {
                code = kXJErrorStringConversion;
                break;
            }
            const char* name = native.c_str();
            __QVVariable* element = nullptr;
            code = s_interface->variable_lookup_key(variable, kQVExternalTypeNativeCString, &name,
                                                    true, &element);
            if (code == kXJErrorNone && element == nullptr) code = kXJErrorOutOfMemory;
            if (code == kXJErrorNone)
                code = XJValueArrayValueFromObjcValue(element, dictionary->ValueAt(i));
            DropOwned(element);
            if (code != kXJErrorNone) break;
        }
    }
    ZPPoolPop();
    return code;
}

XJError XJValueArrayValueFromObjcValue(__QVVariable* variable, const ZPObject* object) {
    switch (object->Kind()) {
        case ZPKind::kNull:
            return s_interface->variable_clear(variable);
        case ZPKind::kNumber: {
            const auto* number = static_cast<const ZPNumber*>(object);
            if (number->IsBooleanConstant()) {
                bool value = number == ZPNumber::True();
                return s_interface->variable_store(variable, kQVExternalTypeBoolean, &value);
            }
            return XJNativeStore(variable, kXJTypeObjcNumber, &object);
        }
        case ZPKind::kString:
            return XJNativeStore(variable, kXJTypeObjcString, &object);
        case ZPKind::kData:
            return XJNativeStore(variable, kXJTypeObjcData, &object);
        case ZPKind::kArray:
            return XJValueArrayFromObjcArray(variable, static_cast<const ZPArray*>(object));
        case ZPKind::kDictionary:
            return XJValueArrayFromObjcDictionary(variable,
                                                  static_cast<const ZPDictionary*>(object));
    }
    // Anything else by its description.
    ZPString* description =
        ZPString::MakeUtf8(object->Description().c_str(), object->Description().size());
    if (description == nullptr) return kXJErrorOutOfMemory;
    const ZPObject* text = description;
    XJError code = XJNativeStore(variable, kXJTypeObjcString, &text);
    description->Release();
    return code;
}

XJError XJNativeFetch(__QVVariable* variable, uint32_t type, uint32_t format, void* r_value) {
    ZPObject* object = nullptr;
    switch (type) {
        case kXJTypeObjcNumber: {
            double number = 0;
            XJError code = s_interface->variable_fetch(variable, kQVExternalTypeReal, &number);
            if (code != kXJErrorNone) return code;
            object = ZPNumber::MakeReal(number);
            break;
        }
        case kXJTypeObjcString: {
            const char* text = nullptr;
            XJError code =
                s_interface->variable_fetch(variable, kQVExternalTypeNativeCString | format, &text);
            if (code != kXJErrorNone) return code;
            object = ZPString::MakeNative(text, strlen(text));
            break;
        }
        case kXJTypeObjcData: {
            QVExternalChars bytes = {nullptr, 0};
            XJError code =
                s_interface->variable_fetch(variable, kQVExternalTypeNativeChars | format, &bytes);
            if (code != kXJErrorNone) return code;
            object = ZPData::Make(bytes.buffer, bytes.length);
            break;
        }
        case kXJTypeObjcArray:
        case kXJTypeObjcDictionary: {
            __QVVariable* copy = nullptr;
            XJError code = s_interface->variable_create(&copy);
            if (code == kXJErrorNone)
                code = s_interface->variable_fetch(variable, kQVExternalTypeVariable, copy);
            if (code == kXJErrorNone) {
                if (type == kXJTypeObjcArray)
                    code = XJValueArrayToObjcArray(copy, static_cast<ZPArray**>(r_value));
                else
                    code = XJValueArrayToObjcDictionary(copy, static_cast<ZPDictionary**>(r_value));
            }
            if (copy != nullptr) (void)s_interface->variable_release(copy);
            return code;
        }
        default:
            return kXJErrorBadOption;
    }
    if (object == nullptr) return kXJErrorOutOfMemory;
    *static_cast<ZPObject**>(r_value) = object->Autorelease();
    return kXJErrorNone;
}

XJError XJNativeStore(__QVVariable* variable, uint32_t type, const void* value) {
    const ZPObject* object = *static_cast<const ZPObject* const*>(value);
    if (object == nullptr) return kQVExternalNoValue;
    switch (type) {
        case kXJTypeObjcNumber: {
            if (object->Kind() != ZPKind::kNumber) return kXJErrorBadOption;
            double number = static_cast<const ZPNumber*>(object)->Real();
            return s_interface->variable_store(variable, kQVExternalTypeReal, &number);
        }
        case kXJTypeObjcString: {
            if (object->Kind() != ZPKind::kString) return kXJErrorBadOption;
            std::string native;
            if (!static_cast<const ZPString*>(object)->Native(native))
                return kXJErrorStringConversion;
            QVExternalChars chars = {native.data(), static_cast<uint32_t>(native.size())};
            const char* text = native.c_str();
            // A zero character crosses only with a length.
            if (native.find('\0') != std::string::npos)
                return s_interface->variable_store(variable, kQVExternalTypeNativeChars, &chars);
            return s_interface->variable_store(variable, kQVExternalTypeNativeCString, &text);
        }
        case kXJTypeObjcData: {
            if (object->Kind() != ZPKind::kData) return kXJErrorBadOption;
            const std::string& bytes = static_cast<const ZPData*>(object)->Bytes();
            QVExternalChars chars = {bytes.data(), static_cast<uint32_t>(bytes.size())};
            return s_interface->variable_store(variable, kQVExternalTypeNativeChars, &chars);
        }
        case kXJTypeObjcArray:
        case kXJTypeObjcDictionary: {
            bool is_array = type == kXJTypeObjcArray;
            if (object->Kind() != (is_array ? ZPKind::kArray : ZPKind::kDictionary))
                return kXJErrorBadOption;
            __QVVariable* built = nullptr;
            XJError code = s_interface->variable_create(&built);
            if (code != kXJErrorNone) return code;
            if (is_array)
                code = XJValueArrayFromObjcArray(built, static_cast<const ZPArray*>(object));
            else
                code =
                    XJValueArrayFromObjcDictionary(built, static_cast<const ZPDictionary*>(object));
            if (code == kXJErrorNone) code = s_interface->variable_exchange(variable, built);
            (void)s_interface->variable_release(built);
            return code;
        }
        default:
            return kXJErrorBadOption;
    }
}
