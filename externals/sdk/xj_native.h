// The Linux form's exchange of whole arrays with the platform's native objects. Objects handed
// out are autoreleased.
#pragma once

#include "externals/sdk/platform/objects.h"
#include "externals/sdk/xj.h"

[[nodiscard]] XJError XJValueArrayToObjcArray(__QVVariable* variable, ZPArray** r_array);
[[nodiscard]] XJError XJValueArrayToObjcDictionary(__QVVariable* variable,
                                                   ZPDictionary** r_dictionary);
[[nodiscard]] XJError XJValueArrayValueToObjcValue(__QVVariable* variable, ZPObject** r_object);
[[nodiscard]] XJError XJValueArrayFromObjcArray(__QVVariable* variable, const ZPArray* array);
[[nodiscard]] XJError XJValueArrayFromObjcDictionary(__QVVariable* variable,
                                                     const ZPDictionary* dictionary);
[[nodiscard]] XJError XJValueArrayValueFromObjcValue(__QVVariable* variable,
                                                     const ZPObject* object);

// Fetch and store of the object types 17 to 21, converted by the layer on every interface
// version (the engine answers 8 to them).
[[nodiscard]] XJError XJNativeFetch(__QVVariable* variable, uint32_t type, uint32_t format,
                                    void* r_value);
[[nodiscard]] XJError XJNativeStore(__QVVariable* variable, uint32_t type, const void* value);
