// tambSettings: the application's settings screen built from its settings bundle, the
// defaults the bundle declares registered at start-up, and the user defaults read and written
// by key.
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "externals/sdk/platform/settings.h"
#include "externals/sdk/platform/simulator.h"
#include "externals/sdk/xj.h"
#include "externals/sdk/xj_interface.h"
#include "externals/sdk/xj_stub.h"

namespace {

void Log(const std::string& text) {
    ZPLog(text);
}

// Converts text in the native encoding to UTF-8 by way of a ZPString. Bytes that cannot be made
// into a string come back unchanged, so the caller still gets a key or title to work with.
std::string Utf8(const char* native) {
    ZPString* string = ZPString::MakeNative(native, strlen(native));
    if (string == nullptr) return native;
    std::string text = string->Utf8();
    string->Release();
    return text;
}

// Null and objects of another kind both give an empty string, so callers handle a missing entry
// and a wrongly typed one with the same test.
std::string StringValue(ZPObject* object) {
    return object != nullptr && object->Kind() == ZPKind::kString ? object->Description() : "";
}

// The panes being read, outermost first: a child naming one of them would never end.
ZPDictionary* defaultsFromPlistNamed(const std::string& name, std::vector<std::string>& reading) {
    // The dictionary returned belongs to the caller, who must release it. Null means this pane
    // could not be read, and the reason has been logged.
    std::string settings_path;
    if (!ZPBundleFolder::Main().PathForResource("Settings", "bundle", settings_path)) {
        Log("Could not find Settings.bundle while loading defaults.");
        return nullptr;
    }
    ZPBundleFolder settings;
    if (!ZPBundleFolder::WithPath(settings_path, settings)) {
        Log("Could not load Settings.bundle while loading defaults.");
        return nullptr;
    }
    std::string path;
    if (!settings.PathForResource(name, "plist", path)) {
        Log("Could not find plist '" + name + "' while loading defaults.");
        return nullptr;
    }
    ZPObject* root = ZPPropertyListReadFile(path);
    // A file may parse and still hold something other than a dictionary at the top; that object
    // needs releasing too, hence the inner null check.
    if (root == nullptr || root->Kind() != ZPKind::kDictionary) {
        if (root != nullptr) root->Release();
        Log("Could not load plist '" + path + "' while loading defaults.");
        return nullptr;
    }
    // Borrowed from root and never released on its own, so root has to stay alive as long as the
    // list is in use.
    ZPObject* specifiers =
        ZPDictionaryValue(static_cast<ZPDictionary&>(*root), "PreferenceSpecifiers");
    if (specifiers == nullptr || specifiers->Kind() != ZPKind::kArray) {
        root->Release();
        Log("Could not find preferences entry in plist '" + path + "' while loading defaults.");
        return nullptr;
    }
    // Pushed only after the last early return, so the single pop_back below is enough to keep the
    // path balanced.
    reading.push_back(name);
    // Later entries replace earlier ones of the same key.
    std::vector<ZPObject*> keys, values;
    // The children's dictionaries hold their keys and values until the result has them.
    std::vector<ZPDictionary*> children;
    // Stores bare pointers without taking references. Keys and values stay paired by index, so
    // both vectors must grow together.
    auto add = [&](ZPObject* key, ZPObject* value) {
        keys.push_back(key);
        values.push_back(value);
    };
    const auto& list = static_cast<ZPArray&>(*specifiers);
    for (size_t i = 0; i < list.Count(); ++i) {
        if (list.At(i)->Kind() != ZPKind::kDictionary) continue;
        const auto& specifier = static_cast<ZPDictionary&>(*list.At(i));
        ZPObject* key = ZPDictionaryValue(specifier, "Key");
        ZPObject* value = ZPDictionaryValue(specifier, "DefaultValue");
        // Tests for presence, not truth: a default that is a number object holding zero is still
        // registered. Entries lacking a key or a default are passed over.
        if (key != nullptr && value != nullptr) {
            add(key, value);
            Log("setting " + key->Description() + " = " + value->Description());
        }
        // A specifier can do both jobs: its own default has already been added when its child pane
        // is followed.
        if (StringValue(ZPDictionaryValue(specifier, "Type")) != "PSChildPaneSpecifier") continue;
        std::string file = StringValue(ZPDictionaryValue(specifier, "File"));
        if (file.empty()) {
            Log("Unable to get child plist name from plist '" + path + "'");
            continue;
        }
        // Checks the current path, not every pane seen so far. With Root and A being read, a link
        // from A back to Root is refused. A pane linked from two siblings is read twice, because
        // its name is popped after the first reading.
        bool cycle = false;
        for (const std::string& pane : reading)
            cycle = cycle || pane == file;
        if (cycle) {
            Log("Child pane '" + file + "' already read from plist '" + path + "'");
            continue;
        }
        // A child that fails to load is skipped, and the defaults gathered from the other entries
        // are kept.
        ZPDictionary* child = defaultsFromPlistNamed(file, reading);
        if (child == nullptr) continue;
        // The child's entries go in at the position of its link, which decides who wins. If a pane
        // sets k to 1, then links a child setting k to 2, then sets k to 3, the list holds 1, 2, 3
        // and k ends up as 3. Without that last entry the child's 2 would stand.
        for (size_t j = 0; j < child->Count(); ++j)
            add(child->KeyAt(j), child->ValueAt(j));
        children.push_back(child);
    }
    reading.pop_back();
    // Has to be built before the releases that follow, because the collected pointers still belong
    // to root and the children. With no defaults found the count is 0, and the pane still counts
    // as read.
    ZPDictionary* result = ZPDictionary::Make(keys.data(), values.data(), keys.size());
    for (ZPDictionary* child : children)
        child->Release();
    root->Release();
    return result;
}

// Constructed and deleted on the system thread, as it makes and releases a view controller, while
// run() is called from the thread that waits.
class com_tamb_Settings_Modal final : public ZPSettingsViewControllerDelegate {
public:
    explicit com_tamb_Settings_Modal(XJWaitRef wait) : m_wait(wait) {
        // Made here and not in run(), so that tambSettings can set the title before the screen is
        // presented.
        appSettingsViewController = ZPSettingsViewController::Make();
        appSettingsViewController->delegate = this;
        (void)XJWaitRetain(m_wait);
    }
    ~com_tamb_Settings_Modal() override {
        // The delegate is cleared first: if anything else still holds the view controller after
        // the release, it is left without a pointer to this destroyed object.
        appSettingsViewController->delegate = nullptr;
        appSettingsViewController->Release();
        (void)XJWaitRelease(m_wait);
    }
    com_tamb_Settings_Modal(const com_tamb_Settings_Modal&) = delete;
    com_tamb_Settings_Modal& operator=(const com_tamb_Settings_Modal&) = delete;

    ZPSettingsViewController* settingsController() const { return appSettingsViewController; }

    void run() {
        // Holds the wrapper that is actually presented and dismissed. run() releases its reference
        // to it, while the settings controller inside is released by the destructor.
        ZPNavigationController* navigation = nullptr;
        (void)XJRunFunctionOnSystemThread([&] {
            navigation = ZPNavigationController::MakeWithRoot(appSettingsViewController);
            // Gives the user a way to end the screen; run() stays blocked until
            // SettingsViewControllerDidEnd breaks the wait.
            appSettingsViewController->show_done_button = true;
        });
        (void)XJInterfacePresentModalViewController(navigation, true);
        (void)XJWaitRun(m_wait);
        (void)XJInterfaceDismissModalViewController(navigation, true);
        (void)XJRunFunctionOnSystemThread([&] { navigation->Release(); });
    }

    void SettingsViewControllerDidEnd(ZPSettingsViewController&) override {
        (void)XJWaitBreak(m_wait);
    }

private:
    XJWaitRef m_wait;
    ZPSettingsViewController* appSettingsViewController = nullptr;
};

void tambSettings(const char* pTitle) {
    XJWaitRef wait = nullptr;
    if (XJWaitCreate(0, &wait) != kXJErrorNone) {
        XJExceptionRaise("out of memory");
        return;
    }
    std::string title = Utf8(pTitle);
    com_tamb_Settings_Modal* modal = nullptr;
    (void)XJRunFunctionOnSystemThread([&] {
        modal = new com_tamb_Settings_Modal(wait);
        modal->settingsController()->title = title;
    });
    // Returns after the screen has been dismissed, so the modal can be deleted next and this
    // function's reference to the wait dropped last.
    modal->run();
    (void)XJRunFunctionOnSystemThread([&] { delete modal; });
    (void)XJWaitRelease(wait);
}

// Gives any stored object as text through its description, so numbers and other kinds are readable
// as well as strings. The copied object is released here once its text has been taken.
char* tambSettingsGetValueForKey(const char* pKey) {
    ZPObject* value = ZPUserDefaults::Standard().CopyObjectForKey(Utf8(pKey));
    // "%@" of nothing.
    std::string text = value != nullptr ? value->Description() : "(null)";
    if (value != nullptr) value->Release();
    ZPString* string = ZPString::MakeUtf8(text.data(), text.size());
    std::string native;
    // Text that has no form in the native encoding is returned as UTF-8 instead of being lost.
    if (string == nullptr || !string->Native(native)) native = text;
    if (string != nullptr) string->Release();
    // The local string ends with this function, so a heap copy is handed over, and freeing it
    // falls to whoever receives it.
    return strdup(native.c_str());
}

// If the bytes cannot be made into a string, nothing is written and a value already stored under
// the key stays.
void tambSettingsSetStringForKey(const char* pKey, const char* pVal) {
    ZPString* value = ZPString::MakeNative(pVal, strlen(pVal));
    if (value == nullptr) return;
    ZPUserDefaults::Standard().SetObject(value, Utf8(pKey));
    value->Release();
}

void tambSettingsSetBoolForKey(const char* pKey, bool pVal) {
    ZPUserDefaults::Standard().SetBool(pVal, Utf8(pKey));
}

// The number object arrives ready made, so unlike the string setter there is no reference of this
// function's own to release.
void tambSettingsSetNumberForKey(const char* pKey, void* pVal) {
    ZPUserDefaults::Standard().SetObject(static_cast<ZPObject*>(pVal), Utf8(pKey));
}

// ---- The stubs ----

#define TEXT(name) \
    { name, XJParamType::kCString, false, 0, nullptr, nullptr }

const XJParam kSettingsParams[] = {{"pTitle", XJParamType::kCString, true, 0, "Settings", nullptr}};
const XJParam kGetParams[] = {TEXT("pKey")};
const XJParam kStringParams[] = {TEXT("pKey"), TEXT("pVal")};
const XJParam kBoolParams[] = {TEXT("pKey"),
                               {"pVal", XJParamType::kBool, false, 0, nullptr, nullptr}};
// kObjcNumber makes the stub pass args[1].object, which the setter casts to ZPObject; the declared
// type and the field used must change together.
const XJParam kNumberParams[] = {TEXT("pKey"),
                                 {"pVal", XJParamType::kObjcNumber, false, 0, nullptr, nullptr}};

const XJHandlerDecl kSettings = {kSettingsParams, 1, XJResultType::kNone, nullptr};
const XJHandlerDecl kGet = {kGetParams, 1, XJResultType::kCString, nullptr};
const XJHandlerDecl kSetString = {kStringParams, 2, XJResultType::kNone, nullptr};
const XJHandlerDecl kSetBool = {kBoolParams, 2, XJResultType::kNone, nullptr};
const XJHandlerDecl kSetNumber = {kNumberParams, 2, XJResultType::kNone, nullptr};

XJ_STUB_COMMAND(tambSettings, kSettings, 1, tambSettings(args[0].text))
XJ_STUB_BODY(tambSettingsGetValueForKey, kGet, 1, text, tambSettingsGetValueForKey(args[0].text))
XJ_STUB_COMMAND(tambSettingsSetStringForKey, kSetString, 2,
                tambSettingsSetStringForKey(args[0].text, args[1].text))
XJ_STUB_COMMAND(tambSettingsSetBoolForKey, kSetBool, 2,
                tambSettingsSetBoolForKey(args[0].text, args[1].boolean))
XJ_STUB_COMMAND(tambSettingsSetNumberForKey, kSetNumber, 2,
                tambSettingsSetNumberForKey(args[0].text, args[1].object))

#define STUB(NAME, SYSTEM_THREAD)                                                    \
    bool handler__##NAME(__QVVariable** argv, uint32_t argc, __QVVariable* result) { \
        return XJStubOuter(argv, argc, result, do_handler__##NAME, SYSTEM_THREAD);   \
    }
// The screen waits on the engine thread; the values are touched only on the system thread.
STUB(tambSettings, false)
STUB(tambSettingsGetValueForKey, true)
STUB(tambSettingsSetStringForKey, true)
STUB(tambSettingsSetBoolForKey, true)
STUB(tambSettingsSetNumberForKey, true)

const QVExternalHandler kQVExternalHandlers[] = {
    {kQVExternalHandlerCommand, "tambSettings", handler__tambSettings},
    {kQVExternalHandlerFunction, "tambSettingsGetValueForKey", handler__tambSettingsGetValueForKey},
    {kQVExternalHandlerCommand, "tambSettingsSetStringForKey",
     handler__tambSettingsSetStringForKey},
    {kQVExternalHandlerCommand, "tambSettingsSetBoolForKey", handler__tambSettingsSetBoolForKey},
    {kQVExternalHandlerCommand, "tambSettingsSetNumberForKey",
     handler__tambSettingsSetNumberForKey},
    {kQVExternalHandlerEnd, nullptr, nullptr},
};

}  // namespace

bool tambSettingsStartup(void) {
    // Start-up succeeds whatever the bundle held.
    (void)XJRunFunctionOnSystemThread([&] {
        // Starts empty; defaultsFromPlistNamed adds "Root" itself.
        std::vector<std::string> reading;
        ZPDictionary* defaults = defaultsFromPlistNamed("Root", reading);
        ZPUserDefaults& user = ZPUserDefaults::Standard();
        // Without a readable Root pane nothing is registered, but the user defaults are still
        // synchronized.
        if (defaults != nullptr) {
            user.RegisterDefaults(*defaults);
            defaults->Release();
        }
        (void)user.Synchronize();
    });
    return true;
}

void tambSettingsShutdown(void) {}

XJ_DEFINE_EXTERNAL(tambSettings, kQVExternalHandlers)
