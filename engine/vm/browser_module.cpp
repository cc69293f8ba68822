#include "engine/vm/browser_module.h"

#include <cstring>

#include "browser/browser.h"
#include "browser/browser_list.h"
#include "engine/vm/engine_module.h"
#include "engine/vm/js_object.h"
#include "engine/vm/machine_hosts.h"
#include "foundation/proper_list.h"
#include "foundation/string.h"
#include "foundation/string_convert.h"

namespace {

// The set-ups of the library's run loop: counted, sharing one engine action for the whole run.
struct BrowserRunloopState {
    uint32_t setups = 0;
    QVRunloopAction* action = nullptr;
};

BrowserRunloopState sBrowserRunloop;

void BreakWait() {
    (void)QVEngineRunloopBreakWait();
}

// A library string, handed out as a QVMemoryAllocate block, made a builder string and freed.
bool Take(char* text, QVStringRef* r_string) {
    if (text == nullptr) return QVStringCreateWithCString("", *r_string);
    QVStringRef made = nullptr;
    bool ok = QVStringCreateWithBytes(text, std::strlen(text), kQVStringEncodingUTF8, false, made);
    QVMemoryDeallocate(text);
    if (ok) *r_string = made;
    return ok;
}

// A builder string as UTF-8 for the library, freed when it goes out of scope.
class UTF8 {
public:
    explicit UTF8(QVStringRef string) {
        if (string != nullptr && !QVStringConvertToUTF8String(string, m_text)) m_text = nullptr;
    }
    ~UTF8() { QVMemoryDeallocate(m_text); }
    UTF8(const UTF8&) = delete;
    UTF8& operator=(const UTF8&) = delete;
    bool ok(QVStringRef string) const { return string == nullptr || m_text != nullptr; }
    const char* text() const { return m_text; }

private:
    char* m_text = nullptr;
};

QVBrowserRef B(void* browser) {
    return static_cast<QVBrowserRef>(browser);
}
QVBrowserListRef L(void* list) {
    return static_cast<QVBrowserListRef>(list);
}
QVBrowserDictionaryRef D(void* dictionary) {
    return static_cast<QVBrowserDictionaryRef>(dictionary);
}
QVBrowserNavigationRequestRef R(void* request) {
    return static_cast<QVBrowserNavigationRequestRef>(request);
}
QVBrowserProperty P(int32_t property) {
    return static_cast<QVBrowserProperty>(property);
}

}  // namespace

extern "C" {

bool QVEngineBrowserLibrarySetupRunloop(void) {
    if (sBrowserRunloop.setups > 0) {
        sBrowserRunloop.setups += 1;
        return true;
    }
    QVBrowserLibrarySetWaitFunction(QVEngineRunloopWait);
    QVBrowserLibrarySetBreakWaitFunction(BreakWait);
    QVBrowserRunloopCallback callback = nullptr;
    void* context = nullptr;
    if (!QVBrowserLibraryGetRunloopCallback(callback, context) || callback == nullptr) return false;
    // The host directly, not through the builder routine: a failure only answers false, it
    // raises nothing for the caller that does not look at the answer.
    QVEngineServiceHost* host = gQVMachineHosts.engine_services;
    QVRunloopAction* action =
        host != nullptr
            ? host->AddRunloopAction(reinterpret_cast<QVRunloopCallback>(callback), context)
            : nullptr;
    if (action == nullptr) return false;
    sBrowserRunloop.action = action;
    sBrowserRunloop.setups = 1;
    return true;
}

void QVEngineBrowserLibraryTeardownRunloop(void) {
    if (sBrowserRunloop.setups > 1) {
        sBrowserRunloop.setups -= 1;
        return;
    }
    if (sBrowserRunloop.action != nullptr) QVEngineRemoveRunloopAction(sBrowserRunloop.action);
    sBrowserRunloop.action = nullptr;
    sBrowserRunloop.setups = 0;
}

uint32_t QVEngineBrowserLibraryRunloopSetupCount(void) {
    return sBrowserRunloop.setups;
}

bool QVBrowserModuleInitialize(void) {
    return QVBrowserLibraryInitialize();
}

void QVBrowserModuleFinalize(void) {
    QVBrowserLibraryFinalize();
}

bool QVEmscriptenModuleInitialize(void) {
    return kQVJSObjectTypeInfo != nullptr || QVJSObjectTypeInfoInitialize();
}

void QVEmscriptenModuleFinalize(void) {}

bool QVBrowserModuleLibraryInitialize(void) {
    return QVBrowserLibraryInitialize();
}

void QVBrowserModuleLibraryFinalize(void) {
    QVBrowserLibraryFinalize();
}

void QVBrowserModuleLibrarySetWaitFunction(void* wait) {
    QVBrowserLibrarySetWaitFunction(reinterpret_cast<QVBrowserWaitFunction>(wait));
}

void QVBrowserModuleLibrarySetBreakWaitFunction(void* break_wait) {
    QVBrowserLibrarySetBreakWaitFunction(reinterpret_cast<QVBrowserBreakWaitFunction>(break_wait));
}

bool QVBrowserModuleLibraryGetRunloopCallback(void** r_callback, void** r_context) {
    QVBrowserRunloopCallback callback = nullptr;
    void* context = nullptr;
    if (!QVBrowserLibraryGetRunloopCallback(callback, context)) return false;
    *r_callback = reinterpret_cast<void*>(callback);
    *r_context = context;
    return true;
}

bool QVBrowserModuleFactoryGet(QVStringRef id, void** r_factory) {
    UTF8 text(id);
    QVBrowserFactory* factory = nullptr;
    if (!text.ok(id) || !QVBrowserFactoryGet(text.text(), factory)) return false;
    *r_factory = factory;
    return true;
}

bool QVBrowserModuleFactoryCreateBrowser(void* factory, void* display, void* parent_view,
                                         void** r_browser) {
    QVBrowserRef browser = nullptr;
    if (!QVBrowserFactoryCreateBrowser(static_cast<QVBrowserFactory*>(factory), display,
                                       parent_view, browser))
        return false;
    *r_browser = browser;
    return true;
}

void* QVBrowserModuleRetain(void* browser) {
    return QVBrowserRetain(B(browser));
}

void QVBrowserModuleRelease(void* browser) {
    QVBrowserRelease(B(browser));
}

void* QVBrowserModuleGetNativeLayer(void* browser) {
    return QVBrowserGetNativeLayer(B(browser));
}

bool QVBrowserModuleGetBoolProperty(void* browser, int32_t property, bool* r_value) {
    bool value = false;
    if (!QVBrowserGetBoolProperty(B(browser), P(property), value)) return false;
    *r_value = value;
    return true;
}

bool QVBrowserModuleSetBoolProperty(void* browser, int32_t property, bool value) {
    return QVBrowserSetBoolProperty(B(browser), P(property), value);
}

bool QVBrowserModuleGetStringProperty(void* browser, int32_t property, QVStringRef* r_value) {
    char* value = nullptr;
    if (!QVBrowserGetStringProperty(B(browser), P(property), value)) return false;
    return Take(value, r_value);
}

bool QVBrowserModuleSetStringProperty(void* browser, int32_t property, QVStringRef value) {
    UTF8 text(value);
    return text.ok(value) && QVBrowserSetStringProperty(B(browser), P(property),
                                                        text.text() != nullptr ? text.text() : "");
}

bool QVBrowserModuleGetIntegerProperty(void* browser, int32_t property, int32_t* r_value) {
    int32_t value = 0;
    if (!QVBrowserGetIntegerProperty(B(browser), P(property), value)) return false;
    *r_value = value;
    return true;
}

bool QVBrowserModuleSetIntegerProperty(void* browser, int32_t property, int32_t value) {
    return QVBrowserSetIntegerProperty(B(browser), P(property), value);
}

bool QVBrowserModuleGoBack(void* browser) {
    return QVBrowserGoBack(B(browser));
}

bool QVBrowserModuleGoForward(void* browser) {
    return QVBrowserGoForward(B(browser));
}

bool QVBrowserModuleGoToURL(void* browser, QVStringRef url) {
    UTF8 text(url);
    return text.ok(url) && QVBrowserGoToURL(B(browser), text.text());
}

bool QVBrowserModuleLoadHTMLText(void* browser, QVStringRef html, QVStringRef base_url) {
    UTF8 text(html);
    UTF8 base(base_url);
    return text.ok(html) && base.ok(base_url) &&
           QVBrowserLoadHTMLText(B(browser), text.text(), base.text());
}

bool QVBrowserModuleStopLoading(void* browser) {
    return QVBrowserStopLoading(B(browser));
}

bool QVBrowserModuleReload(void* browser) {
    return QVBrowserReload(B(browser));
}

bool QVBrowserModuleEvaluateJavaScript(void* browser, QVStringRef script, QVStringRef* r_result) {
    UTF8 text(script);
    char* result = nullptr;
    if (!text.ok(script) || !QVBrowserEvaluateJavaScript(B(browser), text.text(), result))
        return false;
    return Take(result, r_result);
}

void* QVBrowserModuleNavigationRequestRetain(void* request) {
    return QVBrowserNavigationRequestRetain(R(request));
}

void QVBrowserModuleNavigationRequestRelease(void* request) {
    QVBrowserNavigationRequestRelease(R(request));
}

bool QVBrowserModuleNavigationRequestGetURL(void* request, QVStringRef* r_url) {
    char* url = nullptr;
    if (!QVBrowserNavigationRequestGetURL(R(request), url)) return false;
    return Take(url, r_url);
}

bool QVBrowserModuleNavigationRequestGetNavigationType(void* request, int32_t* r_type) {
    int32_t type = 0;
    if (!QVBrowserNavigationRequestGetNavigationType(R(request), type)) return false;
    *r_type = type;
    return true;
}

bool QVBrowserModuleNavigationRequestIsFrame(void* request, bool* r_in_frame) {
    bool in_frame = false;
    if (!QVBrowserNavigationRequestIsFrame(R(request), in_frame)) return false;
    *r_in_frame = in_frame;
    return true;
}

bool QVBrowserModuleNavigationRequestContinue(void* request) {
    return QVBrowserNavigationRequestContinue(R(request));
}

bool QVBrowserModuleNavigationRequestCancel(void* request) {
    return QVBrowserNavigationRequestCancel(R(request));
}

bool QVBrowserModuleListGetSize(void* list, uint32_t* r_size) {
    uint32_t size = 0;
    if (!QVBrowserListGetSize(L(list), size)) return false;
    *r_size = size;
    return true;
}

bool QVBrowserModuleListGetType(void* list, uint32_t index, int32_t* r_type) {
    QVBrowserValueType type = kQVBrowserValueTypeNone;
    if (!QVBrowserListGetType(L(list), index, type)) return false;
    *r_type = type;
    return true;
}

bool QVBrowserModuleListGetBoolean(void* list, uint32_t index, bool* r_value) {
    bool value = false;
    if (!QVBrowserListGetBoolean(L(list), index, value)) return false;
    *r_value = value;
    return true;
}

bool QVBrowserModuleListGetInteger(void* list, uint32_t index, int32_t* r_value) {
    int32_t value = 0;
    if (!QVBrowserListGetInteger(L(list), index, value)) return false;
    *r_value = value;
    return true;
}

bool QVBrowserModuleListGetDouble(void* list, uint32_t index, double* r_value) {
    double value = 0;
    if (!QVBrowserListGetDouble(L(list), index, value)) return false;
    *r_value = value;
    return true;
}

bool QVBrowserModuleListGetUTF8String(void* list, uint32_t index, QVStringRef* r_value) {
    char* value = nullptr;
    if (!QVBrowserListGetUTF8String(L(list), index, value)) return false;
    return Take(value, r_value);
}

bool QVBrowserModuleListGetList(void* list, uint32_t index, void** r_value) {
    QVBrowserListRef value = nullptr;
    if (!QVBrowserListGetList(L(list), index, value)) return false;
    *r_value = value;
    return true;
}

bool QVBrowserModuleListGetDictionary(void* list, uint32_t index, void** r_value) {
    QVBrowserDictionaryRef value = nullptr;
    if (!QVBrowserListGetDictionary(L(list), index, value)) return false;
    *r_value = value;
    return true;
}

bool QVBrowserModuleDictionaryGetKeys(void* dictionary, QVProperListRef* r_keys) {
    // The keys are the dictionary's own: copied, never freed here.
    char** keys = nullptr;
    uint32_t count = 0;
    if (!QVBrowserDictionaryGetKeys(D(dictionary), keys, count)) return false;
    QVProperListRef list = nullptr;
    if (!QVProperListCreateMutable(list)) return false;
    for (uint32_t i = 0; i < count; i++) {
        QVStringRef key = nullptr;
        bool ok = QVStringCreateWithBytes(keys[i], std::strlen(keys[i]), kQVStringEncodingUTF8,
                                          false, key) &&
                  QVProperListPushElementOntoBack(list, key);
        if (key != nullptr) QVValueRelease(key);
        if (!ok) {
            QVValueRelease(list);
            return false;
        }
    }
    *r_keys = list;
    return true;
}

bool QVBrowserModuleDictionaryGetKeyCount(void* dictionary, uint32_t* r_count) {
    uint32_t count = 0;
    if (!QVBrowserDictionaryGetKeyCount(D(dictionary), count)) return false;
    *r_count = count;
    return true;
}

bool QVBrowserModuleDictionaryGetKey(void* dictionary, uint32_t index, QVStringRef* r_key) {
    char* key = nullptr;
    if (!QVBrowserDictionaryGetKey(D(dictionary), index, key)) return false;
    return Take(key, r_key);
}

bool QVBrowserModuleDictionaryGetType(void* dictionary, QVStringRef key, int32_t* r_type) {
    UTF8 text(key);
    QVBrowserValueType type = kQVBrowserValueTypeNone;
    if (!text.ok(key) || !QVBrowserDictionaryGetType(D(dictionary), text.text(), type))
        return false;
    *r_type = type;
    return true;
}

bool QVBrowserModuleDictionaryGetBoolean(void* dictionary, QVStringRef key, bool* r_value) {
    UTF8 text(key);
    bool value = false;
    if (!text.ok(key) || !QVBrowserDictionaryGetBoolean(D(dictionary), text.text(), value))
        return false;
    *r_value = value;
    return true;
}

bool QVBrowserModuleDictionaryGetInteger(void* dictionary, QVStringRef key, int32_t* r_value) {
    UTF8 text(key);
    int32_t value = 0;
    if (!text.ok(key) || !QVBrowserDictionaryGetInteger(D(dictionary), text.text(), value))
        return false;
    *r_value = value;
    return true;
}

bool QVBrowserModuleDictionaryGetDouble(void* dictionary, QVStringRef key, double* r_value) {
    UTF8 text(key);
    double value = 0;
    if (!text.ok(key) || !QVBrowserDictionaryGetDouble(D(dictionary), text.text(), value))
        return false;
    *r_value = value;
    return true;
}

bool QVBrowserModuleDictionaryGetUTF8String(void* dictionary, QVStringRef key,
                                            QVStringRef* r_value) {
    UTF8 text(key);
    char* value = nullptr;
    if (!text.ok(key) || !QVBrowserDictionaryGetUTF8String(D(dictionary), text.text(), value))
        return false;
    return Take(value, r_value);
}

bool QVBrowserModuleDictionaryGetList(void* dictionary, QVStringRef key, void** r_value) {
    UTF8 text(key);
    QVBrowserListRef value = nullptr;
    if (!text.ok(key) || !QVBrowserDictionaryGetList(D(dictionary), text.text(), value))
        return false;
    *r_value = value;
    return true;
}

bool QVBrowserModuleDictionaryGetDictionary(void* dictionary, QVStringRef key, void** r_value) {
    UTF8 text(key);
    QVBrowserDictionaryRef value = nullptr;
    if (!text.ok(key) || !QVBrowserDictionaryGetDictionary(D(dictionary), text.text(), value))
        return false;
    *r_value = value;
    return true;
}

bool QVBrowserModuleSetNavigationRequestHandler(void* browser, void* callback, void* context) {
    return QVBrowserSetNavigationRequestHandler(
        B(browser), reinterpret_cast<QVBrowserNavigationRequestCallback>(callback), context);
}

bool QVBrowserModuleSetNavigationHandler(void* browser, void* callback, void* context) {
    return QVBrowserSetNavigationHandler(
        B(browser), reinterpret_cast<QVBrowserNavigationCallback>(callback), context);
}

bool QVBrowserModuleSetJavaScriptHandler(void* browser, void* callback, void* context) {
    return QVBrowserSetJavaScriptHandler(
        B(browser), reinterpret_cast<QVBrowserJavaScriptCallback>(callback), context);
}

bool QVBrowserModuleSetProgressHandler(void* browser, void* callback, void* context) {
    return QVBrowserSetProgressHandler(
        B(browser), reinterpret_cast<QVBrowserProgressCallback>(callback), context);
}

bool QVEmscriptenEvaluateJavaScriptWithArguments(QVStringRef, QVProperListRef, QVValueRef*) {
    return false;
}

bool QVEmscriptenWrapJSEventHandler(QVValueRef, QVValueRef*) {
    return false;
}

void QVEmscriptenPointerFromJSObject(QVValueRef object, void** r_pointer) {
    *r_pointer = object;
}

void QVEmscriptenPointerToJSObject(void* pointer, QVValueRef* r_object) {
    QVValueRef object = static_cast<QVValueRef>(pointer);
    *r_object = object != nullptr ? QVValueRetain(object) : nullptr;
}

}  // extern "C"
