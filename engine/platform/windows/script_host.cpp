// The host of the installed scripting languages: the language's engine runs text with a host
// object whose methods are the engine's host functions, and every value crosses as text.
#include <windows.h>

#include <initguid.h>

#include <activscp.h>
#include <comcat.h>
#include <objsafe.h>
#include <oleauto.h>

#include <new>
#include <string>
#include <vector>

#include "engine/platform/platform_clients.h"
#include "engine/platform/script_environment.h"
#include "engine/platform/system_text.h"
#include "engine/platform/window_input.h"
#include "foundation/auto_ref.h"
#include "foundation/list.h"
#include "foundation/value.h"

namespace {

const wchar_t kHostName[] = L"__ZORQUINE_HOST__";

std::wstring WideOfUtf8(const char* text) {
    int count = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    std::wstring wide(size_t(count > 0 ? count - 1 : 0), L'\0');
    if (count > 1) MultiByteToWideChar(CP_UTF8, 0, text, -1, wide.data(), count);
    return wide;
}

// A UTF-8 text made with QVMemoryAllocate; null when memory runs out.
char* Utf8OfWide(const wchar_t* text, UINT length) {
    int count = WideCharToMultiByte(CP_UTF8, 0, text, int(length), nullptr, 0, nullptr, nullptr);
    void* block = nullptr;
    if (count < 0 || !QVMemoryAllocate(uint32_t(count) + 1, block)) return nullptr;
    auto* bytes = static_cast<char*>(block);
    if (count > 0)
        WideCharToMultiByte(CP_UTF8, 0, text, int(length), bytes, count, nullptr, nullptr);
    bytes[count] = '\0';
    return bytes;
}

// The value as text, booleans as "True" and "False".
HRESULT AsText(VARIANT& x_value) {
    return VariantChangeType(&x_value, &x_value, VARIANT_ALPHABOOL, VT_BSTR);
}

class Host final : public IDispatch {
public:
    bool Add(const char* name, QVScriptHostCallback callback) {
        try {
            functions_.push_back({WideOfUtf8(name), callback});
        } catch (...) {
            return false;
        }
        return true;
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** r_object) override {
        if (r_object == nullptr) return E_POINTER;
        if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, IID_IDispatch)) {
            *r_object = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *r_object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(InterlockedIncrement(&count_)); }
    ULONG STDMETHODCALLTYPE Release() override {
        LONG left = InterlockedDecrement(&count_);
        if (left == 0) delete this;
        return ULONG(left);
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* r_count) override {
        if (r_count == nullptr) return E_INVALIDARG;
        *r_count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID,
                                            DISPID* r_ids) override {
        HRESULT answer = S_OK;
        for (UINT i = 0; i < count; ++i) {
            r_ids[i] = DISPID_UNKNOWN;
            for (size_t index = 0; index < functions_.size(); ++index)
                if (functions_[index].name == names[i]) {
                    r_ids[i] = DISPID(index);
                    break;
                }
            if (r_ids[i] == DISPID_UNKNOWN) answer = DISP_E_UNKNOWNNAME;
        }
        return answer;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* parameters,
                                     VARIANT* r_result, EXCEPINFO*, UINT* r_bad_argument) override {
        if ((flags & DISPATCH_METHOD) == 0) return DISP_E_MEMBERNOTFOUND;
        if (parameters != nullptr && parameters->cNamedArgs > 0) return DISP_E_NONAMEDARGS;
        if (id < 0 || size_t(id) >= functions_.size()) return DISP_E_MEMBERNOTFOUND;
        UINT count = parameters != nullptr ? parameters->cArgs : 0;
        std::vector<char*> texts(count, nullptr);
        auto free_texts = [&] {
            for (char* text : texts)
                QVMemoryDeallocate(text);
        };
        // The array holds the last argument first.
        for (UINT i = 0; i < count; ++i) {
            VARIANT text;
            VariantInit(&text);
            HRESULT status = VariantCopy(&text, &parameters->rgvarg[count - 1 - i]);
            if (SUCCEEDED(status)) status = AsText(text);
            if (SUCCEEDED(status)) {
                texts[i] = Utf8OfWide(text.bstrVal, SysStringLen(text.bstrVal));
                if (texts[i] == nullptr) status = E_OUTOFMEMORY;
            }
            VariantClear(&text);
            if (FAILED(status)) {
                if (r_bad_argument != nullptr) *r_bad_argument = count - 1 - i;
                free_texts();
                return status;
            }
        }
        char* answer = functions_[size_t(id)].callback(texts.data(), count, uint32_t(id));
        free_texts();
        if (answer != nullptr) {
            if (r_result != nullptr) {
                VariantInit(r_result);
                std::wstring wide = WideOfUtf8(answer);
                r_result->vt = VT_BSTR;
                r_result->bstrVal = SysAllocStringLen(wide.data(), UINT(wide.size()));
            }
            QVMemoryDeallocate(answer);
        }
        return S_OK;
    }

private:
    ~Host() = default;

    struct Function {
        std::wstring name;
        QVScriptHostCallback callback;
    };
    LONG count_ = 1;
    std::vector<Function> functions_;
};

class Site final : public IActiveScriptSite, public IActiveScriptSiteWindow {
public:
    explicit Site(Host* host) : host_(host) { host_->AddRef(); }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** r_object) override {
        if (r_object == nullptr) return E_POINTER;
        if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, IID_IActiveScriptSite))
            *r_object = static_cast<IActiveScriptSite*>(this);
        else if (IsEqualIID(id, IID_IActiveScriptSiteWindow))
            *r_object = static_cast<IActiveScriptSiteWindow*>(this);
        else {
            *r_object = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(InterlockedIncrement(&count_)); }
    ULONG STDMETHODCALLTYPE Release() override {
        LONG left = InterlockedDecrement(&count_);
        if (left == 0) {
            host_->Release();
            delete this;
        }
        return ULONG(left);
    }
    HRESULT STDMETHODCALLTYPE GetLCID(LCID* r_locale) override {
        return r_locale == nullptr ? E_POINTER : E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetItemInfo(LPCOLESTR name, DWORD mask, IUnknown** r_item,
                                          ITypeInfo** r_type) override {
        if ((mask & SCRIPTINFO_IUNKNOWN) != 0 && r_item == nullptr) return E_INVALIDARG;
        if ((mask & SCRIPTINFO_ITYPEINFO) != 0 && r_type == nullptr) return E_INVALIDARG;
        if (r_item != nullptr) *r_item = nullptr;
        if (r_type != nullptr) *r_type = nullptr;
        if (name == nullptr || wcscmp(name, kHostName) != 0) return TYPE_E_ELEMENTNOTFOUND;
        if ((mask & SCRIPTINFO_IUNKNOWN) != 0) {
            *r_item = static_cast<IUnknown*>(host_);
            host_->AddRef();
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDocVersionString(BSTR* r_version) override {
        return r_version == nullptr ? E_POINTER : E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE OnScriptTerminate(const VARIANT*, const EXCEPINFO*) override {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnStateChange(SCRIPTSTATE) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnScriptError(IActiveScriptError* error) override {
        EXCEPINFO information = {};
        if (error != nullptr && SUCCEEDED(error->GetExceptionInfo(&information))) {
            SysFreeString(information.bstrSource);
            SysFreeString(information.bstrDescription);
            SysFreeString(information.bstrHelpFile);
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnEnterScript() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnLeaveScript() override { return S_OK; }
    // The languages' dialogs belong with the default stack's window, else the top stack's.
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* r_window) override {
        if (r_window == nullptr) return E_POINTER;
        *r_window = static_cast<HWND>(gQVPlatformClients.window_input->DialogOwnerWindow());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE EnableModeless(BOOL) override { return S_OK; }

private:
    ~Site() = default;

    LONG count_ = 1;
    Host* host_;
};

class Environment final : public QVScriptEnvironment {
public:
    // Null when the language is not installed or anything fails.
    static Environment* Create(const std::wstring& language, bool untrusted) {
        auto* host = new (std::nothrow) Host;
        if (host == nullptr) return nullptr;
        auto* site = new (std::nothrow) Site(host);
        if (site == nullptr) {
            host->Release();
            return nullptr;
        }
        auto* environment = new (std::nothrow) Environment(host);
        host->Release();
        CLSID language_class;
        bool ok = environment != nullptr &&
                  SUCCEEDED(CLSIDFromProgID(language.c_str(), &language_class)) &&
                  SUCCEEDED(CoCreateInstance(language_class, nullptr, CLSCTX_INPROC_SERVER,
                                             IID_IActiveScript,
                                             reinterpret_cast<void**>(&environment->engine_))) &&
                  (!untrusted || environment->MakeSafe()) &&
                  SUCCEEDED(environment->engine_->QueryInterface(
                      IID_IActiveScriptParse64, reinterpret_cast<void**>(&environment->parser_))) &&
                  SUCCEEDED(environment->engine_->SetScriptSite(site)) &&
                  (environment->sited_ = true) && SUCCEEDED(environment->parser_->InitNew()) &&
                  SUCCEEDED(environment->engine_->AddNamedItem(
                      kHostName, SCRIPTITEM_ISVISIBLE | SCRIPTITEM_GLOBALMEMBERS)) &&
                  SUCCEEDED(environment->engine_->SetScriptState(SCRIPTSTATE_STARTED));
        // The language's engine holds the site from here on.
        site->Release();
        if (!ok && environment != nullptr) {
            environment->Destroy();
            return nullptr;
        }
        return environment;
    }

    void Destroy() override {
        if (parser_ != nullptr) parser_->Release();
        if (engine_ != nullptr) {
            // Only an engine that has its site can be closed.
            if (sited_) engine_->Close();
            engine_->Release();
        }
        host_->Release();
        delete this;
    }
    void Retain() override { count_ += 1; }
    void Release() override {
        if (--count_ == 0) Destroy();
    }
    bool DefineFunction(const char* name, QVScriptHostCallback callback) override {
        return host_->Add(name, callback);
    }

    void Run(QVStringRef script, QVStringRef& r_result) override {
        r_result = nullptr;
        std::u16string text;
        VARIANT value;
        VariantInit(&value);
        IDispatch* dispatch = nullptr;
        EXCEPINFO exception = {};
        DISPID id = DISPID_UNKNOWN;
        wchar_t name[] = L"result";
        LPOLESTR names[] = {name};
        DISPPARAMS none = {nullptr, nullptr, 0, 0};
        bool ok =
            qv_system::Units(script, text) &&
            SUCCEEDED(parser_->ParseScriptText(reinterpret_cast<LPCOLESTR>(text.c_str()), nullptr,
                                               nullptr, nullptr, 0, 0, SCRIPTTEXT_ISVISIBLE,
                                               nullptr, &exception)) &&
            SUCCEEDED(engine_->GetScriptDispatch(nullptr, &dispatch)) &&
            SUCCEEDED(dispatch->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id)) &&
            SUCCEEDED(dispatch->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET,
                                       &none, &value, nullptr, nullptr)) &&
            SUCCEEDED(AsText(value));
        FreeException(exception);
        if (dispatch != nullptr) dispatch->Release();
        if (ok)
            ok = QVStringCreateWithChars(reinterpret_cast<const char16_t*>(value.bstrVal),
                                         SysStringLen(value.bstrVal), r_result);
        VariantClear(&value);
        if (!ok) (void)QVStringCreateWithChars(nullptr, 0, r_result);  // empty: never fails
    }

    char* CallFunction(const char* name, const char* const* arguments, uint32_t count) override {
        IDispatch* dispatch = nullptr;
        if (FAILED(engine_->GetScriptDispatch(nullptr, &dispatch))) return nullptr;
        std::wstring wide = WideOfUtf8(name);
        LPOLESTR names[] = {wide.data()};
        DISPID id = DISPID_UNKNOWN;
        char* answer = nullptr;
        std::vector<VARIANT> values(count);
        // Last argument first, as the dispatch interface expects.
        for (uint32_t i = 0; i < count; ++i) {
            VariantInit(&values[count - 1 - i]);
            std::wstring argument = WideOfUtf8(arguments[i]);
            values[count - 1 - i].vt = VT_BSTR;
            values[count - 1 - i].bstrVal =
                SysAllocStringLen(argument.data(), UINT(argument.size()));
        }
        DISPPARAMS parameters = {values.data(), nullptr, UINT(count), 0};
        VARIANT result;
        VariantInit(&result);
        if (SUCCEEDED(dispatch->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id)) &&
            SUCCEEDED(dispatch->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD,
                                       &parameters, &result, nullptr, nullptr)) &&
            SUCCEEDED(AsText(result)))
            answer = Utf8OfWide(result.bstrVal, SysStringLen(result.bstrVal));
        VariantClear(&result);
        for (VARIANT& value : values)
            VariantClear(&value);
        dispatch->Release();
        return answer;
    }

private:
    explicit Environment(Host* host) : host_(host) { host_->AddRef(); }
    ~Environment() override = default;

    // Before the engine gets its site, which is when it takes them: safe for untrusted data
    // (and callers, where the engine knows that option), with no security manager offered, so
    // the language makes no objects for the text. An engine that takes the options for none of
    // its interfaces is not used.
    bool MakeSafe() {
        IObjectSafety* safety = nullptr;
        if (FAILED(engine_->QueryInterface(IID_IObjectSafety, reinterpret_cast<void**>(&safety))))
            return false;
        constexpr DWORD kData = INTERFACESAFE_FOR_UNTRUSTED_DATA | INTERFACE_USES_SECURITY_MANAGER;
        constexpr DWORD kBoth = kData | INTERFACESAFE_FOR_UNTRUSTED_CALLER;
        bool safe = false;
        for (const IID* id : {&IID_IActiveScript, &IID_IActiveScriptParse, &IID_IDispatch})
            if (SUCCEEDED(safety->SetInterfaceSafetyOptions(*id, kBoth, kBoth)) ||
                SUCCEEDED(safety->SetInterfaceSafetyOptions(*id, kData, kData)))
                safe = true;
        safety->Release();
        return safe;
    }

    static void FreeException(EXCEPINFO& x_exception) {
        SysFreeString(x_exception.bstrSource);
        SysFreeString(x_exception.bstrDescription);
        SysFreeString(x_exception.bstrHelpFile);
    }

    uint32_t count_ = 1;
    Host* host_;
    IActiveScript* engine_ = nullptr;
    IActiveScriptParse64* parser_ = nullptr;
    bool sited_ = false;
};

}  // namespace

namespace {

QVScriptEnvironment* CreateEnvironment(QVStringRef language, bool untrusted) {
    std::u16string units;
    if (!qv_system::Units(language, units)) return nullptr;
    try {
        return Environment::Create(std::wstring(units.begin(), units.end()), untrusted);
    } catch (...) {
        return nullptr;
    }
}

}  // namespace

extern "C" QVScriptEnvironment* QVPlatformCreateScriptEnvironment(QVStringRef language) {
    return CreateEnvironment(language, false);
}

extern "C" QVScriptEnvironment* QVPlatformCreateUntrustedScriptEnvironment(QVStringRef language) {
    return CreateEnvironment(language, true);
}

bool QVWindowsAlternateLanguages(QVStringRef& r_list) {
    QVAutoListRef list;
    if (!QVListCreateMutable('\n', list.Out())) return false;
    ICatInformation* categories = nullptr;
    IEnumCLSID* classes = nullptr;
    bool ok = true;
    if (SUCCEEDED(CoCreateInstance(CLSID_StdComponentCategoriesMgr, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_ICatInformation, reinterpret_cast<void**>(&categories))) &&
        SUCCEEDED(categories->EnumClassesOfCategories(1, &CATID_ActiveScriptParse, 0, nullptr,
                                                      &classes))) {
        CLSID found;
        ULONG got = 0;
        while (ok && classes->Next(1, &found, &got) == S_OK && got == 1) {
            LPOLESTR program = nullptr;
            // Classes without a program id are left out.
            if (FAILED(ProgIDFromCLSID(found, &program))) continue;
            QVAutoStringRef name;
            ok = QVStringCreateWithChars(reinterpret_cast<const char16_t*>(program),
                                         wcslen(program), name.Out()) &&
                 QVListAppend(list.InOut(), name);
            CoTaskMemFree(program);
        }
    }
    if (classes != nullptr) classes->Release();
    if (categories != nullptr) categories->Release();
    return ok && QVListCopyAsString(list, r_list);
}
