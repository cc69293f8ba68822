#include "apps/common/engine_session.h"

#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "engine/objects/execution_globals.h"
#include "engine/objects/globals.h"
#include "engine/objects/message_path.h"
#include "engine/platform/environment.h"
#include "engine/platform/system.h"
#include "engine/script/error_list.h"
#include "engine/script/exec_context.h"
#include "engine/script/layer_calls.h"
#include "engine/script/parameter.h"
#include "engine/script/variable.h"
#include "engine/stacks/stack_list.h"
#include "engine/startup/engine.h"
#include "engine/vm/extensions.h"
#include "foundation/error.h"
#include "foundation/foundation.h"
#include "foundation/sanitizer.h"
#include "foundation/system/system.h"
#include "vm/script.h"

const char* gAppProgramName = "";

std::string Utf8(QVStringRef string) {
    std::u16string units(QVStringGetLength(string), u'\0');
    QVStringGetChars(string, QVRange{0, uint32_t(units.size())}, units.data());
    std::string bytes(units.size() * 3, '\0');
    bytes.resize(QVUTF16UnitsToUTF8(units.data(), units.size(), bytes.data(), bytes.size()));
    return bytes;
}

void PrintLine(QVStringRef text) {
    std::string bytes = Utf8(text);
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    std::fputc('\n', stdout);
}

void PrintErrors(const QVScriptErrorList& list) {
    QVAutoStringRef text;
    // Text thrown by a script replaces the list's text without counting an entry.
    if (!list.CopyText(text.Out())) return;
    if (!QVStringIsEmpty(text)) PrintLine(text);
}

void ShowMessageBox(QVExecContext&, QVStringRef text) {
    // As the engine prints without a user interface: one line feed ends the text, its own or
    // an added one.
    std::string bytes = Utf8(text);
    if (bytes.empty() || bytes.back() != '\n') bytes.push_back('\n');
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    std::fflush(stdout);
}

bool CreateUtf8String(const char* text, QVAutoStringRef& r_string) {
    return QVStringCreateWithBytes(text, std::char_traits<char>::length(text),
                                   kQVStringEncodingUTF8, false, r_string.Out());
}

void PrintResult(const std::string& fallback) {
    QVExecContext context;
    QVAutoStringRef text;
    if (gQVResultVariable != nullptr && !gQVResultVariable->HasNoValue() &&
        context.ConvertToString(gQVResultVariable->GetValueRef(), text.Out()) &&
        !QVStringIsEmpty(text)) {
        std::fprintf(stderr, "%s: %s\n", gAppProgramName, Utf8(text).c_str());
        return;
    }
    std::fprintf(stderr, "%s: %s\n", gAppProgramName, fallback.c_str());
}

ParameterList::~ParameterList() {
    QVParameterListDelete(first);
}

bool ParameterList::Append(char** texts, int count) {
    QVParameter** tail = &first;
    while (*tail != nullptr)
        tail = &(*tail)->next;
    for (int i = 0; i < count; ++i) {
        QVAutoStringRef argument;
        if (!CreateUtf8String(texts[i], argument)) return false;
        // Parameter nodes count against the allocation limit, so this can fail.
        auto parameter = new (std::nothrow) QVParameter;
        if (parameter == nullptr) {
            QVErrorThrowOutOfMemory();
            return false;
        }
        parameter->SetValueRef(argument);
        *tail = parameter;
        tail = &parameter->next;
    }
    return true;
}

namespace {

// The value the last function call returned (empty for an error it returned).
void PrintFunctionValue() {
    QVExecContext context;
    QVAutoStringRef value;
    if (gQVResultMode == kQVResultModeReturnError)
        value = QVAutoStringRef::Retained(kQVEmptyString);
    else if (!context.ConvertToString(gQVResultVariable->GetValueRef(), value.Out()))
        value.Reset();
    if (value) PrintLine(value);
}

}  // namespace

int HandlerCallStatus(uint32_t status, const char* handler, bool is_function) {
    int exit_status = 0;
    if (status == kQVExecStatusNotHandled || status == kQVExecStatusNotFound) {
        std::fprintf(stderr, "%s: %s was not handled\n", gAppProgramName, handler);
        exit_status = 1;
    } else if (status == kQVExecStatusError) {
        exit_status = 1;
    } else if (is_function) {
        PrintFunctionValue();
    }
    PrintErrors(*gQVExecErrors);
    if (gQVExecErrors->GetCount() != 0 && exit_status == 0) exit_status = 1;
    return exit_status;
}

namespace {

// A library opened by OpenModuleLibrary: how many modules it registered and its folder.
struct ModuleLibrary {
    uint32_t modules;
    std::string resources;
};
// The libraries opened, and whether their modules were entered as extensions here, without the
// engine.
struct ModuleLibraryList {
    std::vector<ModuleLibrary> opened;
    bool entered = false;
};
ModuleLibraryList& ModuleLibraries() {
    static ModuleLibraryList libraries;
    return libraries;
}

#if !defined(_WIN32)
uint32_t BuiltinModuleCount() {
    uint32_t count = 0;
    (void)QVScriptForEachBuiltinModule(
        [](void* context, QVScriptModule*) {
            *static_cast<uint32_t*>(context) += 1;
            return true;
        },
        &count);
    return count;
}
#endif

}  // namespace

// The newest registrations head the built-in list: the libraries' modules in reverse order of
// opening. The folder belongs to the module's extension record, which an open engine makes
// for every library module; without one the module is entered here.
bool GiveModuleLibrariesTheirResources() {
    std::vector<QVScriptModule*> modules;
    (void)QVScriptForEachBuiltinModule(
        [](void* context, QVScriptModule* module) {
            static_cast<std::vector<QVScriptModule*>*>(context)->push_back(module);
            return true;
        },
        &modules);
    size_t next = 0;
    ModuleLibraryList& list = ModuleLibraries();
    const std::vector<ModuleLibrary>& libraries = list.opened;
    for (auto library = libraries.rbegin(); library != libraries.rend(); ++library) {
        QVAutoStringRef folder;
        if (!CreateUtf8String(library->resources.c_str(), folder)) return false;
        for (uint32_t i = 0; i < library->modules && next < modules.size(); ++i, ++next) {
            QVScriptModule* module = modules[next];
            if (module == nullptr || QVExtensionSetResourcePath(module, folder)) continue;
            // A module the machine could not make usable has no folder to be given.
            if (!QVScriptEnsureModuleIsUsable(module)) {
                QVErrorReset();
                continue;
            }
            list.entered = true;
            if (!QVExtensionUseModule(module) || !QVExtensionSetResourcePath(module, folder))
                return false;
        }
    }
    return true;
}

void ForgetModuleLibraries() {
    if (ModuleLibraries().entered) QVExtensionFinalize();
    ModuleLibraries().entered = false;
}

bool OpenModuleLibrary(const char* path) {
#if defined(_WIN32)
    // Libraries register modules through a weak reference, which this system's loader lacks.
    std::fprintf(stderr, "%s: %s: libraries of modules are not opened here\n", gAppProgramName,
                 path);
    return false;
#else
    uint32_t before = BuiltinModuleCount();
    const char* reason = nullptr;
    if (QVSSystemLibraryOpen(path, reason) == nullptr) {
        std::fprintf(stderr, "%s: %s: %s\n", gAppProgramName, path, reason);
        return false;
    }
    std::string resources = path;
    size_t leaf = resources.find_last_of('/');
    size_t dot = resources.find_last_of('.');
    if (dot != std::string::npos && (leaf == std::string::npos || dot > leaf)) resources.erase(dot);
    ModuleLibraries().opened.push_back(ModuleLibrary{BuiltinModuleCount() - before, resources});
    return true;
#endif
}

bool StartEngine(int argc, char** argv) {
    // A run has no user interface.
    gQVNoUserInterface = true;
    gQVProgramPath = gAppProgramName;
    // The machine starts before the engine opens, whose extensions are its built-in modules.
    if (QVInitialize() && QVSInitialize() && QVScriptInitialize() && QVSystemServicesStart() &&
        QVEngineOpen(argc, argv, QVSystemEnvironmentStrings()))
        return true;
    std::fprintf(stderr, "%s: the engine did not start\n", gAppProgramName);
    return false;
}

void StopEngine() {
    std::fflush(stdout);
    // The process ends next, and freeing the foundation's tables, the static names and the
    // environment one record at a time was a fifth of a short run: the system takes the memory
    // back. The sanitizer build still frees everything, so that what the engine leaves behind
    // shows as a leak.
#if defined(ZQ_ADDRESS_SANITIZER)
    QVEngineClose();
#else
    QVEngineCloseForExit();
#endif
    QVScriptFinalize();
    QVSystemShutdown();
    QVSFinalize();
#if defined(ZQ_ADDRESS_SANITIZER)
    QVFinalize();
#endif
}

int OutOfMemoryStatus(int status) {
    if (QVMemoryExhaustionCount() == 0) return status;
    std::fprintf(stderr, "%s: out of memory\n", gAppProgramName);
    return 1;
}

void EndEvent() {
    // Each step is a top-level run: its locks end with it, as at every turn of the main loop.
    QVExecutionGlobalsReset(true);
    QVEngineRunPendingActions();
    if (gQVStacksToDestroy != nullptr) gQVStacksToDestroy->DestroyAll();
    QVEngineRunPendingActions();
    QVMessagePurgeRemovedScripts();
    if (gQVPersistentDefaultStack != nullptr && gQVPersistentDefaultStack->Get() != nullptr)
        QVObjectHandleAssign(gQVDefaultStack, gQVPersistentDefaultStack->Get());
}
