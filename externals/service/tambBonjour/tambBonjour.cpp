// tambBonjour: searches for the network services announced on the local network, reported to
// the searching script by messages, and announces services of the script's own.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "externals/sdk/platform/services.h"
#include "externals/sdk/xj.h"
#include "externals/sdk/xj_stub.h"

namespace {

// A resolve that has not answered in this time is given up.
constexpr double kResolveTimeout = 30;

// The caller owns the result and has to Release it. PostStrings allows for a null here.
ZPString* Text(const std::string& utf8) {
    return ZPString::MakeUtf8(utf8.data(), utf8.size());
}

// Converts text in the engine's native encoding to UTF-8 by way of a temporary string object,
// which is released before returning. If that object can't be made, the result is empty and no
// error is raised.
std::string Utf8(const std::string& native) {
    ZPString* string = ZPString::MakeNative(native.data(), native.size());
    if (string == nullptr) return "";
    std::string text = string->Utf8();
    string->Release();
    return text;
}

// The object's address serves as its name towards the script and as its key in Searches() or
// Services(). A 64-bit address in the usual hexadecimal form takes at most 18 characters, well
// within the buffer.
std::string Identifier(const void* object) {
    char buffer[32];
    snprintf(buffer, sizeof buffer, "%p", object);
    return buffer;
}

// A socket address as text; empty for a family other than the two of IP.
std::string getStringFromAddressData(const std::string& data) {
    if (data.size() < sizeof(sa_family_t)) return "";
    sa_family_t family = 0;
    // The bytes are copied out with memcpy, here and below, because the string's data need not be
    // aligned for a socket address structure.
    memcpy(&family, data.data() + offsetof(sockaddr, sa_family), sizeof family);
    // The size is checked against the full structure of the family, so a truncated address falls
    // through to the empty result and is not read past its end.
    if (family == AF_INET6 && data.size() >= sizeof(sockaddr_in6)) {
        sockaddr_in6 in6;
        memcpy(&in6, data.data(), sizeof in6);
        // Room for the longest IPv6 text form, 45 characters, and the terminator.
        char text[46];
        return inet_ntop(AF_INET6, &in6.sin6_addr, text, sizeof text) != nullptr ? text : "";
    }
    if (family == AF_INET && data.size() >= sizeof(sockaddr_in)) {
        sockaddr_in in;
        memcpy(&in, data.data(), sizeof in);
        // Four numbers of up to three digits with three dots make 15 characters, plus the
        // terminator.
        char text[16];
        return inet_ntop(AF_INET, &in.sin_addr, text, sizeof text) != nullptr ? text : "";
    }
    return "";
}

// Posts a message whose signature follows from the arguments: with a port there must be five texts
// ("SSSSSi"), without one four give "SSSS" and any other count sends just the first two. The
// format has to agree with the variadic arguments, so a message of another shape needs a branch of
// its own. Fewer than two texts would index past the end.
void PostStrings(XJObjectRef target, const char* message, const std::vector<std::string>& texts,
                 const int32_t* port) {
    std::vector<ZPString*> strings;
    for (const std::string& text : texts)
        strings.push_back(Text(text));
    // One text that could not be converted drops the whole message, since a null must not go in as
    // a string argument.
    bool whole = true;
    for (ZPString* string : strings)
        whole = whole && string != nullptr;
    if (whole) {
        if (port != nullptr)
            (void)XJObjectPost(target, message, "SSSSSi", strings[0], strings[1], strings[2],
                               strings[3], strings[4], *port);
        else if (strings.size() == 4)
            (void)XJObjectPost(target, message, "SSSS", strings[0], strings[1], strings[2],
                               strings[3]);
        else
            (void)XJObjectPost(target, message, "SS", strings[0], strings[1]);
    }
    // Runs whether or not the message was posted; after a partial failure the strings that were
    // made still have to be given back.
    for (ZPString* string : strings)
        if (string != nullptr) string->Release();
}

// One running search. It is the delegate of the browser and also of each service the browser
// finds, because a found service is announced to the script only once its address is resolved:
// DidFindService starts the resolve and NetServiceDidResolveAddress posts tambBonjourServiceFound.
// The object lives in Searches() until it is stopped or the library shuts down.
class com_tamb_Bonjour_NetServiceBrowserDelegate final : public ZPNetServiceBrowserDelegate,
                                                         public ZPNetServiceDelegate {
public:
    com_tamb_Bonjour_NetServiceBrowserDelegate(const std::string& type, const std::string& domain)
        : tService(type), tDomain(domain) {
        // The handle comes with a reference of its own, given back on destruction.
        if (XJContextMe(&targetObject) != kXJErrorNone) targetObject = nullptr;
        tServiceBrowser = ZPNetServiceBrowser::Make();
        if (tServiceBrowser != nullptr) {
            // The delegate is set before the search starts, so that no early callback is missed.
            tServiceBrowser->SetDelegate(this);
            tServiceBrowser->SearchForServicesOfType(tService, tDomain);
        }
    }
    ~com_tamb_Bonjour_NetServiceBrowserDelegate() override {
        for (ZPNetService* service : sServices) {
            // The delegate is cleared before Stop, for the services and the browser alike, so that
            // stopping can't call back into an object under destruction.
            service->SetDelegate(nullptr);
            service->Stop();
            service->Release();
        }
        if (tServiceBrowser != nullptr) {
            tServiceBrowser->SetDelegate(nullptr);
            tServiceBrowser->Stop();
            tServiceBrowser->Release();
        }
        if (targetObject != nullptr) (void)XJObjectRelease(targetObject);
    }
    com_tamb_Bonjour_NetServiceBrowserDelegate(const com_tamb_Bonjour_NetServiceBrowserDelegate&) =
        delete;
    com_tamb_Bonjour_NetServiceBrowserDelegate& operator=(
        const com_tamb_Bonjour_NetServiceBrowserDelegate&) = delete;

    void NetServiceBrowserWillSearch(ZPNetServiceBrowser*) override { searching = true; }
    void NetServiceBrowserDidStopSearch(ZPNetServiceBrowser*) override { searching = false; }
    void NetServiceBrowserDidNotSearch(ZPNetServiceBrowser*, ZPDictionary*) override {
        searching = false;
        if (targetObject != nullptr)
            PostStrings(targetObject, "tambBonjourSearchFailed", {Utf8(tService), Utf8(tDomain)},
                        nullptr);
    }
    void NetServiceBrowserDidFindService(ZPNetServiceBrowser*, ZPNetService* service,
                                         bool) override {
        // The reference taken here belongs to the entry in sServices. It is given back when the
        // service is removed or the search is destroyed.
        service->Retain();
        sServices.push_back(service);
        // Must precede the resolve, whose answer comes to this object.
        service->SetDelegate(this);
        service->ResolveWithTimeout(kResolveTimeout);
    }
    void NetServiceBrowserDidRemoveService(ZPNetServiceBrowser*, ZPNetService* service,
                                           bool) override {
        // The message is posted first because it reads its texts from the service, and the Release
        // below may drop the last reference. It goes out even if the service was never resolved or
        // is not in the list.
        if (targetObject != nullptr)
            PostStrings(targetObject, "tambBonjourServiceRemoved",
                        {service->Type(), service->Domain(), service->Name(), service->HostName()},
                        nullptr);
        // A service that went is no longer kept.
        for (auto it = sServices.begin(); it != sServices.end(); ++it) {
            // Services are matched by pointer, not by name, so this relies on the browser passing
            // the same object it reported as found.
            if (*it == service) {
                // Erasing invalidates the iterator; the code goes on with the service pointer and
                // leaves the loop.
                sServices.erase(it);
                service->SetDelegate(nullptr);
                service->Stop();
                service->Release();
                break;
            }
        }
    }
    void NetServiceDidResolveAddress(ZPNetService* service) override {
        std::string addresses;
        // Tracks whether a line has been written, not the position in the list. Of three addresses
        // whose first gives no text, the other two are joined by one newline with none in front.
        bool first = true;
        for (const std::string& data : service->Addresses()) {
            std::string text = getStringFromAddressData(data);
            if (text.empty()) continue;
            addresses += (first ? "" : "\n") + text;
            first = false;
        }
        // Copied to a local because PostStrings takes the port by pointer, where null means that
        // the message has none.
        int32_t port = service->Port();
        if (targetObject != nullptr)
            PostStrings(targetObject, "tambBonjourServiceFound",
                        {service->Type(), service->Domain(), service->Name(), service->HostName(),
                         addresses},
                        &port);
    }

    bool searching = false;

private:
    ZPNetServiceBrowser* tServiceBrowser = nullptr;
    std::string tService;
    std::string tDomain;
    // Holds one reference for each entry, from being found until removal or destruction.
    std::vector<ZPNetService*> sServices;
    XJObjectRef targetObject = nullptr;
};

// Announces one service and lets the registering call wait for the outcome. publish() starts the
// announcement on the system thread and then waits on m_wait; either callback stores its outcome
// in error and breaks the wait. Afterwards an empty error means success.
class com_tamb_Bonjour_MyNetServiceDelegate final : public ZPNetServiceDelegate {
public:
    com_tamb_Bonjour_MyNetServiceDelegate(const std::string& domain, const std::string& type,
                                          const std::string& name, int32_t port, XJWaitRef wait)
        : m_wait(wait) {
        // A null result is not reported here, as a constructor can't return failure; publish()
        // checks for it.
        netService = ZPNetService::MakeToPublish(domain, type, name, port);
        // The handle comes with a reference of its own, given back on destruction.
        if (XJContextMe(&targetObject) != kXJErrorNone) targetObject = nullptr;
        (void)XJWaitRetain(m_wait);
    }
    ~com_tamb_Bonjour_MyNetServiceDelegate() override {
        if (targetObject != nullptr) (void)XJObjectRelease(targetObject);
        (void)XJWaitRelease(m_wait);
        if (netService != nullptr) {
            // Cleared before Stop so that no late callback reaches this object, whose wait has
            // already been released.
            netService->SetDelegate(nullptr);
            netService->Stop();
            netService->Release();
        }
    }
    com_tamb_Bonjour_MyNetServiceDelegate(const com_tamb_Bonjour_MyNetServiceDelegate&) = delete;
    com_tamb_Bonjour_MyNetServiceDelegate& operator=(const com_tamb_Bonjour_MyNetServiceDelegate&) =
        delete;

    // False, with the pending error, when there is no service to announce.
    bool publish() {
        if (netService == nullptr) {
            XJExceptionRaise("error establishing net service");
            return false;
        }
        (void)XJRunFunctionOnSystemThread([this] {
            // Delegate first, then Publish: without a delegate the outcome would reach nobody and
            // the wait in publish() would not be broken by it.
            netService->SetDelegate(this);
            netService->Publish();
        });
        (void)XJWaitRun(m_wait);
        // True says only that the attempt was made. The caller has to look at error to learn
        // whether the service is announced.
        return true;
    }

    void NetServiceDidPublish(ZPNetService*) override {
        // The outcome is written before the wait is broken, here and in the failure callback,
        // because the waiting thread reads error as soon as it wakes.
        error.clear();
        (void)XJWaitBreak(m_wait);
    }
    void NetServiceDidNotPublish(ZPNetService*, ZPDictionary* errors) override {
        error.clear();
        // Joins the descriptions with newlines, so two values give two lines. A null dictionary
        // skips the loop and ends up as "failed" below.
        for (size_t i = 0; errors != nullptr && i < errors->Count(); ++i)
            error += (i == 0 ? "" : "\n") + errors->ValueAt(i)->Description();
        // A failure with an empty dictionary is a failure still.
        if (error.empty()) error = "failed";
        (void)XJWaitBreak(m_wait);
    }

    // Starts non-empty so that a wait which ends without either callback counts as a failure.
    std::string error = "not published";

private:
    ZPNetService* netService = nullptr;
    XJObjectRef targetObject = nullptr;
    XJWaitRef m_wait;
};

// Owns the running searches by identifier. Being separate from Services(), it makes a service's
// identifier passed to tambBonjourStopSearch match nothing.
std::map<std::string, com_tamb_Bonjour_NetServiceBrowserDelegate*>& Searches() {
    static std::map<std::string, com_tamb_Bonjour_NetServiceBrowserDelegate*> searches;
    return searches;
}

std::map<std::string, com_tamb_Bonjour_MyNetServiceDelegate*>& Services() {
    static std::map<std::string, com_tamb_Bonjour_MyNetServiceDelegate*> services;
    return services;
}

// An identifier names a live object only as "%p" wrote it.
std::string Parsed(const char* text) {
    // Reading the text and writing it again brings it to the spelling used for the keys. Text that
    // is no pointer gives an empty string, which is no key. The "0" of a failed registration reads
    // as a null pointer, and no live object has that identifier.
    void* pointer = nullptr;
    if (sscanf(text, "%p", &pointer) != 1) return "";
    return Identifier(pointer);
}

std::string tambBonjourSearch(const char* pType, const char* pDomain) {
    // The constructor starts the search, so callbacks may come before the script has used the
    // identifier.
    auto* search = new com_tamb_Bonjour_NetServiceBrowserDelegate(Utf8(pType), Utf8(pDomain));
    std::string id = Identifier(search);
    Searches()[id] = search;
    return id;
}

void tambBonjourStopSearch(const char* pBonjourSearchPointer) {
    auto found = Searches().find(Parsed(pBonjourSearchPointer));
    if (found == Searches().end()) return;
    // The destructor leaves the map alone, so the iterator is still valid for the erase that
    // follows.
    delete found->second;
    Searches().erase(found);
}

// Returns the identifier of an announced service, "0" if the announcement failed, and empty text
// with a pending error if it could not be attempted. The call blocks until the outcome is known.
std::string tambBonjourRegisterService(const char* pType, int32_t pPort, const char* pDomain,
                                       const char* pName) {
    // This function keeps its own reference to the wait until the end. The service retains
    // another, so the wait lasts as long as the service does.
    XJWaitRef wait = nullptr;
    if (XJWaitCreate(1, &wait) != kXJErrorNone) {
        XJExceptionRaise("out of memory");
        return "";
    }
    com_tamb_Bonjour_MyNetServiceDelegate* service = nullptr;
    (void)XJRunFunctionOnSystemThread([&] {
        // Domain comes before type here, the reverse of the search's constructor; both are
        // strings, so the compiler would not notice a swap. The code relies on this step having
        // finished when the call returns, as service is used straight afterwards.
        service = new com_tamb_Bonjour_MyNetServiceDelegate(Utf8(pDomain), Utf8(pType), Utf8(pName),
                                                            pPort, wait);
    });
    std::string result = "0";
    if (!service->publish()) {
        result.clear();
    } else if (service->error.empty()) {
        result = Identifier(service);
        Services()[result] = service;
        // Ownership has passed to Services(); the null keeps the cleanup below from deleting the
        // announced object.
        service = nullptr;
    }
    if (service != nullptr) (void)XJRunFunctionOnSystemThread([&] { delete service; });
    (void)XJWaitRelease(wait);
    return result;
}

void tambBonjourStopService(const char* pBonjourServicePointer) {
    auto found = Services().find(Parsed(pBonjourServicePointer));
    if (found == Services().end()) return;
    delete found->second;
    Services().erase(found);
}

// ---- The stubs ----

#define TEXT(name) \
    { name, XJParamType::kCString, false, 0, nullptr, nullptr }
#define OPTIONAL_TEXT(name) \
    { name, XJParamType::kCString, true, 0, "", nullptr }

const XJParam kSearchParams[] = {TEXT("pType"), OPTIONAL_TEXT("pDomain")};
const XJParam kStopSearchParams[] = {TEXT("pBonjourSearchPointer")};
const XJParam kRegisterParams[] = {TEXT("pType"),
                                   {"pPort", XJParamType::kInt, false, 0, nullptr, nullptr},
                                   OPTIONAL_TEXT("pDomain"),
                                   OPTIONAL_TEXT("pName")};
const XJParam kStopServiceParams[] = {TEXT("pBonjourServicePointer")};

// The number beside each array must equal its length, and the handlers below read args in the
// array's order. For kRegister that is type, port, domain, name, so args[1] is the integer.
const XJHandlerDecl kSearch = {kSearchParams, 2, XJResultType::kCString, nullptr};
const XJHandlerDecl kStopSearch = {kStopSearchParams, 1, XJResultType::kNone, nullptr};
const XJHandlerDecl kRegister = {kRegisterParams, 4, XJResultType::kCString, nullptr};
const XJHandlerDecl kStopService = {kStopServiceParams, 1, XJResultType::kNone, nullptr};

void do_handler__tambBonjourSearch(XJStubCall* call) {
    XJArg args[3];
    if (!XJStubBegin(*call, kSearch, args)) return;
    XJArg value;
    // The returned std::string ends with this statement, so the result needs a copy of its own.
    value.text = strdup(tambBonjourSearch(args[0].text, args[1].text).c_str());
    XJStubEnd(*call, kSearch, args, &value);
}

void do_handler__tambBonjourStopSearch(XJStubCall* call) {
    XJArg args[2];
    if (!XJStubBegin(*call, kStopSearch, args)) return;
    tambBonjourStopSearch(args[0].text);
    XJStubEnd(*call, kStopSearch, args, nullptr);
}

void do_handler__tambBonjourRegisterService(XJStubCall* call) {
    XJArg args[5];
    if (!XJStubBegin(*call, kRegister, args)) return;
    XJArg value;
    value.text =
        strdup(tambBonjourRegisterService(args[0].text, args[1].integer, args[2].text, args[3].text)
                   .c_str());
    XJStubEnd(*call, kRegister, args, &value);
}

void do_handler__tambBonjourStopService(XJStubCall* call) {
    XJArg args[2];
    if (!XJStubBegin(*call, kStopService, args)) return;
    tambBonjourStopService(args[0].text);
    XJStubEnd(*call, kStopService, args, nullptr);
}

// SYSTEM_THREAD is chosen per handler. Registration passes false because publish() blocks its
// thread while the announcement has to run on the system thread.
#define STUB(NAME, SYSTEM_THREAD)                                                    \
    bool handler__##NAME(__QVVariable** argv, uint32_t argc, __QVVariable* result) { \
        return XJStubOuter(argv, argc, result, do_handler__##NAME, SYSTEM_THREAD);   \
    }
// The search runs on the system thread; the registration waits on the engine thread.
STUB(tambBonjourSearch, true)
STUB(tambBonjourStopSearch, true)
STUB(tambBonjourRegisterService, false)
STUB(tambBonjourStopService, false)

const QVExternalHandler kQVExternalHandlers[] = {
    {kQVExternalHandlerFunction, "tambBonjourSearch", handler__tambBonjourSearch},
    {kQVExternalHandlerCommand, "tambBonjourStopSearch", handler__tambBonjourStopSearch},
    {kQVExternalHandlerCommand, "tambBonjourRegisterService", handler__tambBonjourRegisterService},
    {kQVExternalHandlerCommand, "tambBonjourStopService", handler__tambBonjourStopService},
    {kQVExternalHandlerEnd, nullptr, nullptr},
};

}  // namespace

// Nothing to prepare: both maps are created on first use.
bool tambBonjourStartup(void) {
    return true;
}

// What is still searching or announced ends with the library.
void tambBonjourShutdown(void) {
    // The destructors don't touch the maps, so deleting while iterating leaves the loop intact.
    // Clearing afterwards removes the pointers that are no longer valid.
    for (auto& entry : Searches())
        delete entry.second;
    Searches().clear();
    for (auto& entry : Services())
        delete entry.second;
    Services().clear();
}

XJ_DEFINE_EXTERNAL(tambBonjour, kQVExternalHandlers)
