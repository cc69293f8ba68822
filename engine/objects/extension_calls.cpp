// The builder extensions as scripts reach them: the load and unload commands, the list of loaded
// extensions, and the project's library mapping for the libraries their modules name.
#include "engine/objects/dispatcher.h"
#include "engine/objects/register_calls.h"
#include "engine/objects/script_access.h"
#include "engine/objects/script_host.h"
#include "engine/script/exec_context.h"
#include "engine/vm/extensions.h"
#include "engine/vm/machine_hosts.h"
#include "foundation/auto_ref.h"
#include "foundation/proper_list.h"
#include "foundation/string.h"
#include "vm/script.h"

namespace {

class ProjectLibraries : public QVExtensionHost {
public:
    bool FetchLibraryMapping(QVStringRef name, QVStringRef& r_value) override {
        QVDispatcher* dispatcher = QVDispatcherGet();
        return dispatcher != nullptr && dispatcher->FetchLibraryMapping(name, r_value);
    }
    QVSLibraryRef LoadLibrary(QVStringRef path) override { return QVLibraryLoad(path); }
};

ProjectLibraries sProjectLibraries;

}  // namespace

void QVModelScriptHost::LoadExtension(QVExecContext& context, QVValueRef source, bool from_data,
                                      QVStringRef resource_path) {
    if (from_data)
        QVExtensionLoadFromData(context, static_cast<QVDataRef>(source), resource_path);
    else
        QVExtensionLoadFromFile(context, static_cast<QVStringRef>(source), resource_path);
}

void QVModelScriptHost::UnloadExtension(QVExecContext& context, QVStringRef name) {
    QVExtensionUnload(context, name);
}

bool QVModelScriptHost::ListLoadedExtensions(QVExecContext& context, QVStringRef& r_list) {
    QVAutoRef<QVProperListRef> names;
    QVExtensionListLoaded(context, names.Out());
    if (context.HasError() || names.Get() == nullptr) return false;
    QVAutoStringRef text(QVValueRetain(kQVEmptyString));
    uint32_t count = QVProperListGetLength(names);
    for (uint32_t i = 0; i < count; ++i) {
        QVAutoStringRef joined;
        auto name = static_cast<QVNameRef>(QVProperListFetchElementAtIndex(names, i));
        if (!QVStringFormat(joined.Out(), i == 0 ? "%@%@" : "%@\n%@", text.Get(),
                            QVNameGetString(name)))
            return false;
        text.Reset(joined.Take());
    }
    r_list = text.Take();
    return true;
}

extern "C" {

void QVObjectsRegisterExtensionCalls(void) {
    gQVMachineHosts.extension = &sProjectLibraries;
}

}  // extern "C"

bool QVModelScriptHost::GetRunningModuleResourceFolder(QVStringRef& r_folder) {
    QVScriptModule* module = QVScriptGetCurrentModule();
    QVStringRef folder = nullptr;
    if (module == nullptr || !QVExtensionGetResourcePath(module, folder)) return false;
    if (QVStringIsEmpty(folder)) {
        QVValueRelease(folder);
        return false;
    }
    r_folder = folder;
    return true;
}
