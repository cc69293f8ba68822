// installer: shows the installer's disk-image window by running the compiled script in its
// bundle's resources with an open-application event naming the folder that holds the bundle.
// It reads no arguments and always answers 0: the script's failures are its own.
#include "externals/sdk/platform/scripting.h"
#include "externals/sdk/platform/sheets.h"
#include "externals/sdk/platform/simulator.h"

int main() {
    // The platform's record of what the launcher asked.
    ZPSimulatorStart();
    ZPBundle bundle = ZPBundle::Main();
    std::string script_path =
        ZPPathByAppendingComponent(bundle.ResourcePath(), "Installer/ShowDmgWindow.scpt");
    ZPURL* url = ZPFileURL(script_path);
    ZPAppleScript* script = ZPAppleScript::MakeWithContentsOfURL(url, nullptr);

    ZPAppleEventDescriptor* folder =
        ZPAppleEventDescriptor::MakeText(ZPPathByDeletingLastComponent(bundle.BundlePath()));
    ZPAppleEventDescriptor* list = ZPAppleEventDescriptor::MakeList();
    if (list != nullptr) list->InsertAt(folder, 1);
    ZPAppleEventDescriptor* event = ZPAppleEventDescriptor::MakeEvent(
        ZPFourCharCode("aevt"), ZPFourCharCode("oapp"), kZPAutoGenerateReturnID, 0);
    if (event != nullptr) event->SetParam(list, kZPDirectObject);

    // Without a script there is nothing to execute on.
    if (script != nullptr && event != nullptr) {
        ZPAppleEventDescriptor* answer = script->ExecuteAppleEvent(event, nullptr);
        if (answer != nullptr) answer->Release();
    }

    for (ZPObject* object : {static_cast<ZPObject*>(script), static_cast<ZPObject*>(url),
                             static_cast<ZPObject*>(folder), static_cast<ZPObject*>(list),
                             static_cast<ZPObject*>(event)})
        if (object != nullptr) object->Release();
    ZPSimulatorStop();
    return 0;
}
