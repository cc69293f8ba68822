// The browser library as builder code sees it: the routines the browser module's shims call,
// which turn builder values into the library's C forms (UTF-8 text, pointers, 32-bit integers)
// and back, and the engine's side of the library's run loop.
#pragma once

#include <cstdint>

#include "foundation/value.h"

extern "C" {

// The first set-up points the library's waits at the engine's run loop and adds its run-loop
// callback as an engine run-loop action; later ones only count. False, the count unchanged,
// when the callback or the action cannot be had.
bool QVEngineBrowserLibrarySetupRunloop(void);
// The last tear-down of the counted set-ups removes the action.
void QVEngineBrowserLibraryTeardownRunloop(void);
// How many set-ups are standing, and the action they share (none at 0).
uint32_t QVEngineBrowserLibraryRunloopSetupCount(void);

// Module start-up and shutdown: the library's initialise and finalise.
bool QVBrowserModuleInitialize(void);
void QVBrowserModuleFinalize(void);
// The JavaScript module's start-up makes its object type once.
bool QVEmscriptenModuleInitialize(void);
void QVEmscriptenModuleFinalize(void);

// The library's functions over builder values. Strings arrive as builder strings and go to
// the library as UTF-8; strings the library hands out become builder strings and are freed.
// Each answers the library's result; an out value is written only when it succeeds.
bool QVBrowserModuleLibraryInitialize(void);
void QVBrowserModuleLibraryFinalize(void);
void QVBrowserModuleLibrarySetWaitFunction(void* wait);
void QVBrowserModuleLibrarySetBreakWaitFunction(void* break_wait);
bool QVBrowserModuleLibraryGetRunloopCallback(void** r_callback, void** r_context);
bool QVBrowserModuleFactoryGet(QVStringRef id, void** r_factory);
bool QVBrowserModuleFactoryCreateBrowser(void* factory, void* display, void* parent_view,
                                         void** r_browser);
void* QVBrowserModuleRetain(void* browser);
void QVBrowserModuleRelease(void* browser);
void* QVBrowserModuleGetNativeLayer(void* browser);
bool QVBrowserModuleGetBoolProperty(void* browser, int32_t property, bool* r_value);
bool QVBrowserModuleSetBoolProperty(void* browser, int32_t property, bool value);
bool QVBrowserModuleGetStringProperty(void* browser, int32_t property, QVStringRef* r_value);
bool QVBrowserModuleSetStringProperty(void* browser, int32_t property, QVStringRef value);
bool QVBrowserModuleGetIntegerProperty(void* browser, int32_t property, int32_t* r_value);
bool QVBrowserModuleSetIntegerProperty(void* browser, int32_t property, int32_t value);
bool QVBrowserModuleGoBack(void* browser);
bool QVBrowserModuleGoForward(void* browser);
bool QVBrowserModuleGoToURL(void* browser, QVStringRef url);
bool QVBrowserModuleLoadHTMLText(void* browser, QVStringRef html, QVStringRef base_url);
bool QVBrowserModuleStopLoading(void* browser);
bool QVBrowserModuleReload(void* browser);
bool QVBrowserModuleEvaluateJavaScript(void* browser, QVStringRef script, QVStringRef* r_result);
void* QVBrowserModuleNavigationRequestRetain(void* request);
void QVBrowserModuleNavigationRequestRelease(void* request);
bool QVBrowserModuleNavigationRequestGetURL(void* request, QVStringRef* r_url);
bool QVBrowserModuleNavigationRequestGetNavigationType(void* request, int32_t* r_type);
bool QVBrowserModuleNavigationRequestIsFrame(void* request, bool* r_in_frame);
bool QVBrowserModuleNavigationRequestContinue(void* request);
bool QVBrowserModuleNavigationRequestCancel(void* request);
bool QVBrowserModuleListGetSize(void* list, uint32_t* r_size);
bool QVBrowserModuleListGetType(void* list, uint32_t index, int32_t* r_type);
bool QVBrowserModuleListGetBoolean(void* list, uint32_t index, bool* r_value);
bool QVBrowserModuleListGetInteger(void* list, uint32_t index, int32_t* r_value);
bool QVBrowserModuleListGetDouble(void* list, uint32_t index, double* r_value);
bool QVBrowserModuleListGetUTF8String(void* list, uint32_t index, QVStringRef* r_value);
bool QVBrowserModuleListGetList(void* list, uint32_t index, void** r_value);
bool QVBrowserModuleListGetDictionary(void* list, uint32_t index, void** r_value);
// The keys as a list of builder strings.
bool QVBrowserModuleDictionaryGetKeys(void* dictionary, QVProperListRef* r_keys);
bool QVBrowserModuleDictionaryGetKeyCount(void* dictionary, uint32_t* r_count);
bool QVBrowserModuleDictionaryGetKey(void* dictionary, uint32_t index, QVStringRef* r_key);
bool QVBrowserModuleDictionaryGetType(void* dictionary, QVStringRef key, int32_t* r_type);
bool QVBrowserModuleDictionaryGetBoolean(void* dictionary, QVStringRef key, bool* r_value);
bool QVBrowserModuleDictionaryGetInteger(void* dictionary, QVStringRef key, int32_t* r_value);
bool QVBrowserModuleDictionaryGetDouble(void* dictionary, QVStringRef key, double* r_value);
bool QVBrowserModuleDictionaryGetUTF8String(void* dictionary, QVStringRef key,
                                            QVStringRef* r_value);
bool QVBrowserModuleDictionaryGetList(void* dictionary, QVStringRef key, void** r_value);
bool QVBrowserModuleDictionaryGetDictionary(void* dictionary, QVStringRef key, void** r_value);
// The handlers' callbacks are foreign pointers builder code made (closures); null clears.
bool QVBrowserModuleSetNavigationRequestHandler(void* browser, void* callback, void* context);
bool QVBrowserModuleSetNavigationHandler(void* browser, void* callback, void* context);
bool QVBrowserModuleSetJavaScriptHandler(void* browser, void* callback, void* context);
bool QVBrowserModuleSetProgressHandler(void* browser, void* callback, void* context);

// No JavaScript host runs here: evaluation and wrapping fail and give nothing.
bool QVEmscriptenEvaluateJavaScriptWithArguments(QVStringRef script, QVProperListRef arguments,
                                                 QVValueRef* r_result);
bool QVEmscriptenWrapJSEventHandler(QVValueRef handler, QVValueRef* r_object);
// The value's own address, and an address taken back as a value with one more reference.
void QVEmscriptenPointerFromJSObject(QVValueRef object, void** r_pointer);
void QVEmscriptenPointerToJSObject(void* pointer, QVValueRef* r_object);

}  // extern "C"
