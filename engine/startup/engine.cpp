// Opening and closing the engine, and the registration of every layer's upward calls.
#include "engine/startup/engine.h"

#include <initializer_list>
#include <new>

#include "engine/controls/register_calls.h"
#include "engine/exec/dates.h"
#include "engine/exec/global_properties.h"
#include "engine/exec/math.h"
#include "engine/exec/regex.h"
#include "engine/exec/register_calls.h"
#include "engine/objects/deletion_pool.h"
#include "engine/objects/dispatcher.h"
#include "engine/objects/event_queue.h"
#include "engine/objects/font_table.h"
#include "engine/objects/globals.h"
#include "engine/objects/message_path.h"
#include "engine/objects/parent_script.h"
#include "engine/objects/register_calls.h"
#include "engine/platform/display.h"
#include "engine/platform/environment.h"
#include "engine/platform/system.h"
#include "engine/script/debugger.h"
#include "engine/script/engine_names.h"
#include "engine/script/error_list.h"
#include "engine/script/exec_context.h"
#include "engine/script/file_urls.h"
#include "engine/script/security.h"
#include "engine/script/variable.h"
#include "engine/stacks/register_calls.h"
#include "engine/stacks/tooltip.h"
#include "engine/syntax/register_calls.h"
#include "engine/text/register_calls.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "graphics/library.h"

namespace {

bool CreateNamed(QVEngineNameIndex name, QVVariable*& r_variable) {
    return r_variable != nullptr || QVVariableCreateWithName(QVEngineName(name), r_variable);
}

// A value of QVNOFILES not beginning with "0" turns file and process access off. False when
// memory runs out before the setting is known.
bool ApplyNoFiles() {
    QVStringRef key = QVSTR("QVNOFILES");
    if (key == nullptr) return false;
    QVErrorReset();
    QVAutoStringRef value;
    if (!QVSystemGetEnvironmentVariable(key, value.Out())) return !QVErrorIsPending();
    if (QVStringIsEmpty(value) || QVStringGetCharAtIndex(value, 0) != u'0') QVSecurityForbidAll();
    return true;
}

}  // namespace

extern "C" {

void QVEngineRegisterLayers(void) {
    QVExecRegisterCalls();
    QVSyntaxRegisterCalls();
    QVObjectsRegisterCalls();
    QVStacksRegisterCalls();
    QVTextRegisterCalls();
    QVControlsRegisterCalls();
}

bool QVEngineOpen(void) {
    QVEngineRegisterLayers();
    QVFileUrlsInstallResultSetter();
    QVEngineResetGlobalProperties();
    // Stored integers are big-endian; the host is little-endian.
    gQVSwapBytes = true;
    if (!QVFontTableInitialize() || !QVDeletionPoolInitialize()) return false;
    QVEventQueueInitialize();
    if (gQVDisplay != nullptr)
        gQVDisplay->SetUpEngineColors();
    else if ((gQVDisplay = new (std::nothrow) QVDisplay) == nullptr)
        return false;
    if (!QVEngineNamesCreate() || !QVScriptErrorListsCreate()) return false;
    QVMathInitialize();
    if (!QVDateLocalesCreate()) return false;
    if (!CreateNamed(kQVEngineNameResult, gQVResultVariable) ||
        !CreateNamed(kQVEngineNameUrlResult, gQVUrlResultVariable) ||
        !CreateNamed(kQVEngineNameDialogData, gQVDialogDataVariable))
        return false;
    if (!QVGInitialize()) return false;
    if (!QVVariableEnsureGlobal(QVEngineName(kQVEngineNameMsg), gQVMessageBoxVariable))
        return false;
    gQVMessageBoxVariable->SetMessageBox(true);
    if (!QVVariableEnsureGlobal(QVEngineName(kQVEngineNameEach), gQVEachVariable)) return false;
    if (gQVDispatcher == nullptr && (gQVDispatcher = new (std::nothrow) QVDispatcher) == nullptr)
        return false;
    // The tool tip is the dispatcher's one internal stack.
    if (QVTooltipGet() == nullptr && QVTooltipCreate())
        QVDispatcherGet()->AppendInternalStack(QVTooltipGet());
    return ApplyNoFiles();
}

void QVEngineClose(void) {
    QVTooltipDestroy();
    // The stacks go first, while everything they may reach still exists.
    delete gQVDispatcher;
    gQVDispatcher = nullptr;
    QVEventQueueFinalize();
    delete gQVDisplay;
    gQVDisplay = nullptr;
    QVDeletionPoolFinalize();
    QVFontTableFinalize();
    QVMessagePurgeRemovedScripts();
    QVMessagePathReset();
    QVParentScriptTableFree();
    QVObjectGlobalsReset();
    QVDebuggerReset();
    QVRegexCacheClear();
    QVVariableDeleteGlobals();
    gQVMessageBoxVariable = gQVEachVariable = nullptr;
    for (QVVariable** variable :
         {&gQVResultVariable, &gQVUrlResultVariable, &gQVDialogDataVariable}) {
        delete *variable;
        *variable = nullptr;
    }
    QVGFinalize();
    QVDateLocalesDestroy();
    QVScriptErrorListsDestroy();
    QVEngineNamesDestroy();
    gQVSecureModeMask = 0;
    gQVNoFiles = false;
    gQVResultMode = kQVResultModePlain;
}

}  // extern "C"
