// tambDeploy: the phones connected by cable, and the installing of a built application package
// on one of them, reported to the script that asked for the devices by messages.
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <string>

#include "externals/sdk/platform/device.h"
#include "externals/sdk/platform/scripting.h"
#include "externals/sdk/platform/sheets.h"
#include "externals/sdk/xj.h"
#include "externals/sdk/xj_stub.h"

namespace {

constexpr const char* kUnknownError = "Unknown error.";
constexpr const char* kCodeSigningError =
    "Your application failed code-signing checks. Check your certificates, provisioning "
    "profiles, and bundle ids.";

// Identifier to device; each device holds one reference of the framework. Touched only on the
// engine thread: the notifications are posted there first.
std::map<std::string, AMDeviceRef>*& s_devices() {
    static std::map<std::string, AMDeviceRef>* devices = nullptr;
    return devices;
}

XJObjectRef& me() {
    static XJObjectRef object = nullptr;
    return object;
}

AMDeviceNotificationRef& s_notification() {
    static AMDeviceNotificationRef notification = nullptr;
    return notification;
}

ZPString* MakeString(const char* text) {
    return ZPString::MakeUtf8(text, strlen(text));
}

std::string Native(const ZPObject* object) {
    std::string text;
    if (object == nullptr || object->Kind() != ZPKind::kString) return text;
    // Characters without a native form make an identifier that names no device.
    (void)static_cast<const ZPString*>(object)->Native(text);
    return text;
}

std::string Utf8(const std::string& native) {
    ZPString* string = ZPString::MakeNative(native.data(), native.size());
    if (string == nullptr) return "";
    std::string text = string->Utf8();
    string->Release();
    return text;
}

// Messages carry the platform's strings ("S"); nothing is posted before there is a target.
void PostTexts(const char* message, ZPString* first, ZPString* second = nullptr) {
    if (me() == nullptr || first == nullptr) return;
    if (second != nullptr)
        (void)XJObjectPost(me(), message, "SS", first, second);
    else
        (void)XJObjectPost(me(), message, "S", first);
}

void PostText(const char* message, const char* text) {
    ZPString* string = MakeString(text);
    PostTexts(message, string);
    if (string != nullptr) string->Release();
}

void PostProgress(int32_t percent, ZPString* status) {
    if (me() == nullptr || status == nullptr) return;
    (void)XJObjectPost(me(), "tambDeployProgress", "iS", percent, status);
}

void PostError(const char* text) {
    PostText("tambDeployError", text);
}

// ---- Device notifications ----

// What a notification tells, carried from the framework's thread to the engine thread.
struct Notice {
    uint32_t message = 0;
    ZPString* udid = nullptr;
    ZPString* name = nullptr;
    AMDeviceRef device = nullptr;

    Notice() = default;
    Notice(const Notice&) = delete;
    Notice& operator=(const Notice&) = delete;
    ~Notice() {
        if (udid != nullptr) udid->Release();
        if (name != nullptr) name->Release();
    }
};

void TakeNotice(void* context, uint32_t flags) {
    auto* notice = static_cast<Notice*>(context);
    std::map<std::string, AMDeviceRef>* devices = s_devices();
    if ((flags & kQVExternalDispatchCancelled) != 0 || devices == nullptr) {
        AMDeviceRelease(notice->device);
    } else if (notice->message == kAMDeviceAttached) {
        AMDeviceRef& entry = (*devices)[Native(notice->udid)];
        AMDeviceRelease(entry);
        entry = notice->device;
        PostTexts("tambDeployDeviceConnected", notice->udid, notice->name);
    } else {
        auto found = devices->find(Native(notice->udid));
        if (found != devices->end()) {
            AMDeviceRelease(found->second);
            devices->erase(found);
            PostTexts("tambDeployDeviceDisconnected", notice->udid);
        }
    }
    delete notice;
}

void device_callback(const AMDeviceNotificationCallbackInfo* info, void*) {
    if (info->message != kAMDeviceAttached && info->message != kAMDeviceDetached) return;
    ZPString* identifier = AMDeviceCopyDeviceIdentifier(info->device);
    if (identifier == nullptr) return;
    auto* notice = new (std::nothrow) Notice;
    if (notice == nullptr) {
        identifier->Release();
        return;
    }
    notice->message = info->message;
    notice->udid = identifier;
    if (info->message == kAMDeviceAttached) {
        (void)AMDeviceConnect(info->device);
        ZPString* key = MakeString("DeviceName");
        ZPObject* name = AMDeviceCopyValue(info->device, nullptr, key);
        if (key != nullptr) key->Release();
        if (name != nullptr && name->Kind() == ZPKind::kString)
            notice->name = static_cast<ZPString*>(name);
        else if (name != nullptr)
            name->Release();
        // A device without a name is named by the empty text.
        if (notice->name == nullptr) notice->name = MakeString("");
        (void)AMDeviceDisconnect(info->device);
        notice->device = AMDeviceRetain(info->device);
    }
    if (XJPostOnMainThread(0, TakeNotice, notice) != kXJErrorNone) {
        AMDeviceRelease(notice->device);
        delete notice;
    }
}

// ---- Progress ----

// "Status" and "PercentComplete" of the framework's status dictionary.
void ReadStatus(ZPDictionary* status, ZPString*& r_status, int32_t& r_percent) {
    r_status = nullptr;
    r_percent = 0;
    for (size_t i = 0; status != nullptr && i < status->Count(); ++i) {
        ZPObject* key = status->KeyAt(i);
        ZPObject* value = status->ValueAt(i);
        if (key->Kind() != ZPKind::kString) continue;
        std::string name = static_cast<ZPString*>(key)->Utf8();
        if (name == "Status" && value->Kind() == ZPKind::kString)
            r_status = static_cast<ZPString*>(value);
        else if (name == "PercentComplete" && value->Kind() == ZPKind::kNumber)
            r_percent = static_cast<int32_t>(static_cast<ZPNumber*>(value)->Real());
    }
}

int32_t transfer_callback(ZPDictionary* dictionary, void*) {
    ZPString* status = nullptr;
    int32_t percent = 0;
    ReadStatus(dictionary, status, percent);
    if (status != nullptr && status->Utf8() == "CopyingFile") PostProgress(percent / 2, status);
    return 0;
}

int32_t install_callback(ZPDictionary* dictionary, void*) {
    ZPString* status = nullptr;
    int32_t percent = 0;
    ReadStatus(dictionary, status, percent);
    PostProgress(percent / 2 + 50, status);
    return 0;
}

// ---- The commands ----

void tambDeployInitialize() {
    if (me() != nullptr) return;
    // The handle comes with a reference of its own, kept until shut-down.
    XJObjectRef object = nullptr;
    if (XJContextMe(&object) != kXJErrorNone) return;
    me() = object;
    if (AMDeviceNotificationSubscribe(device_callback, 0, 0, nullptr, &s_notification()) != 0)
        s_notification() = nullptr;
}

// The file URL of the package, a relative path taken from the current folder.
ZPURL* FileURL(const std::string& native) {
    std::string path = Utf8(native);
    if (path.empty()) return nullptr;
    if (path[0] != '/') {
        char* here = realpath(".", nullptr);
        path = ZPPathByAppendingComponent(here != nullptr ? here : "/", path);
        free(here);
    }
    return ZPFileURL(path);
}

// The framework's steps before a transfer: a connected, paired and valid device in a session,
// with the file service started. False when one failed.
bool Prepare(AMDeviceRef device, AMDServiceConnectionRef& r_connection) {
    if (AMDeviceConnect(device) != 0 || AMDeviceIsPaired(device) == 0 ||
        AMDeviceValidatePairing(device) != 0 || AMDeviceStartSession(device) != 0)
        return false;
    ZPString* service = MakeString("com.apple.afc");
    int32_t started = AMDeviceSecureStartService(device, service, nullptr, &r_connection);
    if (service != nullptr) service->Release();
    if (started != 0) r_connection = nullptr;
    bool stopped = AMDeviceStopSession(device) == 0;
    bool disconnected = AMDeviceDisconnect(device) == 0;
    return started == 0 && stopped && disconnected;
}

// Transfers, then installs; the error text of a failure, or nothing.
const char* TransferAndInstall(AMDeviceRef device, ZPURL* url, ZPDictionary* options) {
    AMDServiceConnectionRef connection = nullptr;
    if (!Prepare(device, connection)) {
        if (connection != nullptr) (void)AMDServiceConnectionInvalidate(connection);
        (void)AMDeviceConnect(device);
        return kUnknownError;
    }
    int32_t transferred =
        AMDeviceSecureTransferPath(0, device, url, options, transfer_callback, nullptr);
    if (connection != nullptr) (void)AMDServiceConnectionInvalidate(connection);
    (void)AMDeviceConnect(device);
    if (transferred != 0) return kUnknownError;
    if (AMDeviceIsPaired(device) == 0 || AMDeviceValidatePairing(device) != 0 ||
        AMDeviceStartSession(device) != 0)
        return kUnknownError;
    int32_t installed =
        AMDeviceSecureInstallApplication(0, device, url, options, install_callback, nullptr);
    bool stopped = AMDeviceStopSession(device) == 0;
    bool disconnected = AMDeviceDisconnect(device) == 0;
    if (installed == kAMDApplicationVerificationFailedError) return kCodeSigningError;
    if (installed != 0 || !stopped || !disconnected) return kUnknownError;
    return nullptr;
}

void tambDeployInstall(const char* pUDID, const char* pPath) {
    std::map<std::string, AMDeviceRef>* devices = s_devices();
    auto found = devices != nullptr ? devices->find(pUDID) : decltype(devices->end()){};
    if (devices == nullptr || found == devices->end()) return PostError(kUnknownError);
    // The entry stays whatever the install gives.
    AMDeviceRef device = found->second;
    ZPObject* key = MakeString("PackageType");
    ZPObject* value = MakeString("Developer");
    ZPDictionary* options =
        key != nullptr && value != nullptr ? ZPDictionary::Make(&key, &value, 1) : nullptr;
    if (key != nullptr) key->Release();
    if (value != nullptr) value->Release();
    ZPURL* url = FileURL(pPath);
    const char* error = options == nullptr || url == nullptr
                            ? kUnknownError
                            : TransferAndInstall(device, url, options);
    if (error != nullptr) {
        PostError(error);
    } else {
        ZPString* complete = MakeString("Installation Complete");
        PostProgress(100, complete);
        if (complete != nullptr) complete->Release();
    }
    if (url != nullptr) url->Release();
    if (options != nullptr) options->Release();
}

// ---- The stubs ----

const XJParam kInstallParams[] = {
    {"pUDID", XJParamType::kCString, false, 0, nullptr, nullptr},
    {"pPath", XJParamType::kCString, false, 0, nullptr, nullptr},
};
const XJHandlerDecl kInitialize = {nullptr, 0, XJResultType::kNone, nullptr};
const XJHandlerDecl kInstall = {kInstallParams, 2, XJResultType::kNone, nullptr};

void do_handler__tambDeployInitialize(XJStubCall* call) {
    XJArg args[1];
    if (!XJStubBegin(*call, kInitialize, args)) return;
    tambDeployInitialize();
    XJStubEnd(*call, kInitialize, args, nullptr);
}

void do_handler__tambDeployInstall(XJStubCall* call) {
    XJArg args[3];
    if (!XJStubBegin(*call, kInstall, args)) return;
    tambDeployInstall(args[0].text, args[1].text);
    XJStubEnd(*call, kInstall, args, nullptr);
}

// Both run on the engine thread.
bool handler__tambDeployInitialize(__QVVariable** argv, uint32_t argc, __QVVariable* result) {
    return XJStubOuter(argv, argc, result, do_handler__tambDeployInitialize, false);
}

bool handler__tambDeployInstall(__QVVariable** argv, uint32_t argc, __QVVariable* result) {
    return XJStubOuter(argv, argc, result, do_handler__tambDeployInstall, false);
}

const QVExternalHandler kQVExternalHandlers[] = {
    {kQVExternalHandlerCommand, "tambDeployInitialize", handler__tambDeployInitialize},
    {kQVExternalHandlerCommand, "tambDeployInstall", handler__tambDeployInstall},
    {kQVExternalHandlerEnd, nullptr, nullptr},
};

}  // namespace

bool tambDeployStartup(void) {
    s_devices() = new (std::nothrow) std::map<std::string, AMDeviceRef>;
    return s_devices() != nullptr;
}

// The subscription ends first, so that no notification reaches the dictionary it releases;
// notices still queued find no dictionary and only give their device back.
void tambDeployShutdown(void) {
    if (s_notification() != nullptr) (void)AMDeviceNotificationUnsubscribe(s_notification());
    s_notification() = nullptr;
    if (me() != nullptr) (void)XJObjectRelease(me());
    me() = nullptr;
    if (std::map<std::string, AMDeviceRef>* devices = s_devices()) {
        for (auto& entry : *devices)
            AMDeviceRelease(entry.second);
        delete devices;
    }
    s_devices() = nullptr;
}

XJ_DEFINE_EXTERNAL(tambDeploy, kQVExternalHandlers)
