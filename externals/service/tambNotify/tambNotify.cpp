// tambNotify: named notifications of the application's default centre delivered to scripts as
// messages named after them, and notifications posted by scripts.
#include <cstdint>
#include <cstring>
#include <map>
#include <string>

#include "externals/sdk/platform/notifications.h"
#include "externals/sdk/xj.h"
#include "externals/sdk/xj_stub.h"

namespace {

// Links the platform's default notification centre with script objects in both directions.
// tambNotify makes an observer tied to the current object, registers it with the centre and files
// it in s_container under a number. When the named notification is posted, the callback runs
// notify, which posts a message of that name to the object. tambNotifyCancel and the shutdown go
// through Remove, which unregisters an observer before deleting it. The startup must have made
// s_container before a handler runs.
class com_tamb_Notify_Manager {
public:
    // The object is fixed here, when the script asks for the notification. If it cannot be had, me
    // stays null and notify does nothing.
    explicit com_tamb_Notify_Manager(bool distributed) : distributed(distributed) {
        if (XJContextMe(&me) != kXJErrorNone) me = nullptr;
    }
    ~com_tamb_Notify_Manager() {
        if (me != nullptr) (void)XJObjectRelease(me);
    }
    // A copy would release the same object reference a second time in its destructor.
    com_tamb_Notify_Manager(const com_tamb_Notify_Manager&) = delete;
    com_tamb_Notify_Manager& operator=(const com_tamb_Notify_Manager&) = delete;

    bool isDistributed() const { return distributed; }

    // On the thread that posted the notification.
    void notify(const std::string& name, ZPDictionary* user_info) {
        // The object may have been deleted since it asked. The notification is then dropped, but
        // the observer stays registered until it is cancelled or the external shuts down.
        bool exists = false;
        if (me == nullptr || XJObjectExists(me, &exists) != kXJErrorNone || !exists) return;
        // Names travel as UTF-8 in the centre, while the message needs native text. If the
        // conversion fails, the bytes are used as they are.
        ZPString* message = ZPString::MakeUtf8(name.data(), name.size());
        std::string native;
        if (message == nullptr || !message->Native(native)) native = name;
        if (message != nullptr) message->Release();
        // A notification without user information gives an empty text.
        std::string text = user_info != nullptr ? ZPOldStyleDescription(*user_info) : "";
        // If no string can be made from the text, an empty one is sent instead, so the message
        // still arrives with its one parameter.
        ZPString* description = ZPString::MakeUtf8(text.data(), text.size());
        if (description == nullptr) description = ZPString::MakeUtf8("", 0);
        (void)XJObjectPost(me, native.c_str(), "S", description);
        description->Release();
    }

private:
    XJObjectRef me = nullptr;
    bool distributed;
};

// Owns the observers. It exists only between startup and shutdown.
std::map<int32_t, com_tamb_Notify_Manager*>* s_container = nullptr;
// The next number to give out. It only counts up, so a cancelled number does not come to mean a
// newer observer.
int32_t s_counter = 1;

// The order matters: the centre's callback holds a bare pointer to the observer, so it must be
// unregistered before the delete.
void Remove(com_tamb_Notify_Manager* observer) {
    if (!observer->isDistributed()) ZPNotificationCenter::Default().RemoveObserver(observer);
    delete observer;
}

// The reverse of the conversion in notify, so that names given by scripts match those in the
// centre. On failure the text is passed on unchanged.
std::string Utf8(const char* native) {
    ZPString* string = ZPString::MakeNative(native, strlen(native));
    if (string == nullptr) return native;
    std::string text = string->Utf8();
    string->Release();
    return text;
}

int32_t tambNotify(const char* pNotification, bool pDistributed) {
    (void)pDistributed;
    // Only the application's default centre is observed.
    auto* observer = new com_tamb_Notify_Manager(false);
    ZPNotificationCenter::Default().AddObserver(
        observer, Utf8(pNotification), nullptr,
        [observer](const std::string& name, ZPDictionary* user_info) {
            observer->notify(name, user_info);
        });
    int32_t id = s_counter++;
    (*s_container)[id] = observer;
    return id;
}

void tambNotifyCancel(int32_t pNotificationID) {
    auto found = s_container->find(pNotificationID);
    // An unknown or already cancelled number is ignored.
    if (found == s_container->end()) return;
    com_tamb_Notify_Manager* observer = found->second;
    // Taken out of the map first, so that the map does not hold a pointer to a deleted observer.
    s_container->erase(found);
    Remove(observer);
}

void tambNotifyPost(const char* pNotification, bool pDistributed, bool pDeliverImediately) {
    (void)pDistributed;
    (void)pDeliverImediately;
    // No user information goes along, so a script that observes this name receives an empty text.
    ZPNotificationCenter::Default().Post(Utf8(pNotification), nullptr, nullptr);
}

// ---- The stubs ----

const XJParam kNotifyParams[] = {
    {"pNotification", XJParamType::kCString, false, 0, nullptr, nullptr},
    {"pDistributed", XJParamType::kBool, true, 0, nullptr, nullptr}};
const XJParam kCancelParams[] = {
    {"pNotificationID", XJParamType::kInt, false, 0, nullptr, nullptr}};
const XJParam kPostParams[] = {
    {"pNotification", XJParamType::kCString, false, 0, nullptr, nullptr},
    {"pDistributed", XJParamType::kBool, true, 0, nullptr, nullptr},
    {"pDeliverImediately", XJParamType::kBool, true, 0, nullptr, nullptr}};

const XJHandlerDecl kNotify = {kNotifyParams, 2, XJResultType::kInt, nullptr};
const XJHandlerDecl kCancel = {kCancelParams, 1, XJResultType::kNone, nullptr};
const XJHandlerDecl kPost = {kPostParams, 3, XJResultType::kNone, nullptr};

XJ_STUB_BODY(tambNotify, kNotify, 2, integer, tambNotify(args[0].text, args[1].boolean))
XJ_STUB_COMMAND(tambNotifyCancel, kCancel, 1, tambNotifyCancel(args[0].integer))
XJ_STUB_COMMAND(tambNotifyPost, kPost, 3,
                tambNotifyPost(args[0].text, args[1].boolean, args[2].boolean))

#define STUB(NAME)                                                                   \
    bool handler__##NAME(__QVVariable** argv, uint32_t argc, __QVVariable* result) { \
        return XJStubOuter(argv, argc, result, do_handler__##NAME, true);            \
    }
STUB(tambNotify)
STUB(tambNotifyCancel)
STUB(tambNotifyPost)

const QVExternalHandler kQVExternalHandlers[] = {
    {kQVExternalHandlerCommand, "tambNotify", handler__tambNotify},
    {kQVExternalHandlerCommand, "tambNotifyCancel", handler__tambNotifyCancel},
    {kQVExternalHandlerCommand, "tambNotifyPost", handler__tambNotifyPost},
    {kQVExternalHandlerEnd, nullptr, nullptr},
};

}  // namespace

bool tambNotifyStartup(void) {
    s_container = new std::map<int32_t, com_tamb_Notify_Manager*>;
    return true;
}

void tambNotifyShutdown(void) {
    if (s_container == nullptr) return;
    // Remove leaves the map alone, so the loop's iterator stays valid; the map is deleted as a
    // whole afterwards.
    for (auto& [id, observer] : *s_container)
        Remove(observer);
    delete s_container;
    // Makes a second shutdown return at the test above.
    s_container = nullptr;
}

XJ_DEFINE_EXTERNAL(tambNotify, kQVExternalHandlers)
