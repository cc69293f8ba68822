// Opening and closing the engine, and the registration of every layer's upward calls.
#include "engine/startup/engine.h"

#include <cstring>
#include <initializer_list>
#include <new>

#include "engine/controls/button.h"
#include "engine/controls/eps.h"
#include "engine/controls/graphic.h"
#include "engine/controls/group.h"
#include "engine/controls/image.h"
#include "engine/controls/register_calls.h"
#include "engine/controls/script_host.h"
#include "engine/controls/scrollbar.h"
#include "engine/controls/theme/theme.h"
#include "engine/controls/widget_event_manager.h"
#include "engine/exec/dates.h"
#include "engine/exec/engine_settings.h"
#include "engine/exec/environment.h"
#include "engine/exec/files.h"
#include "engine/exec/global_properties.h"
#include "engine/exec/math.h"
#include "engine/exec/network.h"
#include "engine/exec/regex.h"
#include "engine/exec/register_calls.h"
#include "engine/images/image_rep.h"
#include "engine/images/pattern_cache.h"
#include "engine/import/hc_stack_import.h"
#include "engine/media/camera.h"
#include "engine/media/media.h"
#include "engine/media/printing/printer.h"
#include "engine/objects/card.h"
#include "engine/objects/deferred_actions.h"
#include "engine/objects/deletion_pool.h"
#include "engine/objects/dispatcher.h"
#include "engine/objects/event_queue.h"
#include "engine/objects/globals.h"
#include "engine/objects/interface_properties.h"
#include "engine/objects/look.h"
#include "engine/objects/message_path.h"
#include "engine/objects/object_pool.h"
#include "engine/objects/parent_script.h"
#include "engine/objects/register_calls.h"
#include "engine/objects/selection.h"
#include "engine/objects/templates.h"
#include "engine/platform/clipboard.h"
#include "engine/platform/display.h"
#include "engine/platform/engine_services.h"
#include "engine/platform/font_files.h"
#include "engine/platform/sockets.h"
#include "engine/platform/system.h"
#include "engine/platform/theme.h"
#include "engine/script/debugger.h"
#include "engine/script/engine_names.h"
#include "engine/script/error_list.h"
#include "engine/script/exec_context.h"
#include "engine/script/file_urls.h"
#include "engine/script/security.h"
#include "engine/script/static_names.h"
#include "engine/script/variable.h"
#include "engine/stacks/register_calls.h"
#include "engine/stacks/stack.h"
#include "engine/stacks/stack_list.h"
#include "engine/stacks/stack_service.h"
#include "engine/stacks/tooltip.h"
#include "engine/syntax/register_calls.h"
#include "engine/text/field.h"
#include "engine/text/register_calls.h"
#include "engine/vm/extensions.h"
#include "engine/vm/externals.h"
#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "graphics/library.h"

namespace {

using QVLook::kLookWindows;

bool CreateNamed(QVEngineNameIndex name, QVVariable*& r_variable) {
    return r_variable != nullptr || QVVariableCreateWithName(QVEngineName(name), r_variable);
}

// A value of QVNOFILES in the environment array not beginning with "0" forbids every
// secure-mode category, as "-f" does.
void ApplyNoFiles() {
    if (gQVEnvironment == nullptr) return;
    QVAutoNameRef key;
    QVValueRef value = nullptr;
    if (!QVNameCreateWithNativeChars("QVNOFILES", 9, key.Out()) ||
        !QVArrayFetchValue(gQVEnvironment, false, key, value) || value == nullptr)
        return;
    auto text = static_cast<QVStringRef>(value);
    if (QVStringIsEmpty(text) || QVStringGetCharAtIndex(text, 0) != u'0') QVSecurityForbidAll();
}

template <typename Object>
void MakeTemplate(QVTemplateKind kind) {
    if (gQVTemplates[kind] != nullptr) return;
    // A template that cannot be made stays empty; the open goes on.
    gQVTemplates[kind] = new (std::nothrow) Object;
}

void MakeStackTemplate() {
    if (gQVTemplates[kQVTemplateStack] != nullptr) return;
    QVStack* stack = nullptr;
    if (QVStackCreate(stack)) gQVTemplates[kQVTemplateStack] = stack;
}

void DeleteTemplate(QVTemplateKind kind) {
    delete gQVTemplates[kind];
    gQVTemplates[kind] = nullptr;
}

// A script's reset: the old template goes and a new one of the class takes its place.
void RemakeTemplate(QVTemplateKind kind) {
    if (kind >= kQVTemplateCount) return;
    DeleteTemplate(kind);
    switch (kind) {
        case kQVTemplateStack:
            MakeStackTemplate();
            break;
        case kQVTemplateAudioClip:
            MakeTemplate<QVAudioClip>(kind);
            break;
        case kQVTemplateVideoClip:
            MakeTemplate<QVVideoClip>(kind);
            break;
        case kQVTemplateGroup:
            MakeTemplate<QVGroup>(kind);
            break;
        case kQVTemplateCard:
            MakeTemplate<QVCard>(kind);
            break;
        case kQVTemplateButton:
            MakeTemplate<QVButton>(kind);
            break;
        case kQVTemplateGraphic:
            MakeTemplate<QVGraphic>(kind);
            break;
        case kQVTemplateEPS:
            MakeTemplate<QVEPS>(kind);
            break;
        case kQVTemplateScrollbar:
            MakeTemplate<QVScrollbar>(kind);
            break;
        case kQVTemplatePlayer:
            MakeTemplate<QVPlayer>(kind);
            break;
        case kQVTemplateImage:
            MakeTemplate<QVImage>(kind);
            break;
        case kQVTemplateField:
            MakeTemplate<QVField>(kind);
            break;
        case kQVTemplateCount:
            break;
    }
    if (gQVTemplates[kind] != nullptr) gQVTemplates[kind]->UnbindFromDeletionPool();
}

// The templates live from engine open to engine close, never through a deletion pool.
void UnbindTemplates() {
    for (QVObject* object : gQVTemplates)
        if (object != nullptr) object->UnbindFromDeletionPool();
}

void MakeClipboard(QVClipboard*& r_clipboard, QVClipboard* (*create)()) {
    if (r_clipboard == nullptr) r_clipboard = create();
}

void ReleaseClipboard(QVClipboard*& x_clipboard) {
    if (x_clipboard != nullptr) x_clipboard->Release();
    x_clipboard = nullptr;
}

bool SetSerialControlString() {
    QVStringRef text;
    if (!QVStringCreateWithCString("baud=9600 parity=N data=8 stop=1", text)) return false;
    if (gQVSerialControlString != nullptr) QVValueRelease(gQVSerialControlString);
    gQVSerialControlString = text;
    return true;
}

void ReleaseSerialControlString() {
    if (gQVSerialControlString != nullptr) QVValueRelease(gQVSerialControlString);
    gQVSerialControlString = nullptr;
}

bool SetFileTypes(const char* const* arguments, int32_t count) {
    const char* program = count > 0 && arguments != nullptr && arguments[0] != nullptr
                              ? arguments[0]
                              : gQVProgramPath;
    return gQVFileType.Set(QVSTR("ttxtTEXT")) &&
           gQVStackFileType.Set(QVSTR(QVEngineStackFileTypeFor(program)));
}

// The caret rate, double-click interval and drag threshold the system has.
void CopyDisplaySettings(const QVDisplaySystemSettings& settings) {
    if (!settings.read) return;
    gQVBlinkRate = settings.caret_blink_ms;
    gQVDoubleClickInterval = settings.double_click_ms;
    gQVDragDelta = settings.drag_threshold;
}

void DeleteVariable(QVVariable*& x_variable) {
    delete x_variable;
    x_variable = nullptr;
}

// What the script core asks of the layers above it.
QVEngineScriptHost sScriptHost;
// The reader of HyperCard stacks, with the bitmap decoder's state it keeps between imports.
QVHcStackImporter sHyperCardImporter;

}  // namespace

extern "C" {

QVEngineStartupFunction gQVEngineStartup = nullptr;

void QVEngineRegisterLayers(void) {
    QVScriptHostInstall(&sScriptHost, &QVEnginePendingActions);
    QVExecRegisterCalls();
    QVSyntaxRegisterCalls();
    QVObjectsRegisterCalls();
    QVStacksRegisterCalls();
    QVTextRegisterCalls();
    QVControlsRegisterCalls();
    QVMediaRegisterCalls();
    QVPrintingRegisterCalls();
}

const char* QVEngineStackFileTypeFor(const char* program_path) {
    const char* leaf = program_path != nullptr ? std::strrchr(program_path, '/') : nullptr;
    leaf = leaf != nullptr ? leaf + 1 : program_path;
    return leaf != nullptr && std::strncmp(leaf, "zrq", 3) == 0 ? "QVRDMSTK" : "ZorqRSTK";
}

bool QVEngineOpen(int32_t argument_count, const char* const* arguments,
                  const char* const* environment) {
    QVEngineRegisterLayers();
    // Without a pool objects are only slower to make.
    (void)QVObjectPoolOpen();
    QVFontFilesReset();
    QVStandaloneModeInitialize();
    QVEngineResetGlobalProperties();
    // The proxy the system's settings named when it started.
    if (gQVSystemHttpProxy != nullptr && !gQVHttpProxy.Set(gQVSystemHttpProxy)) return false;
    // Stored integers are big-endian; the host is little-endian.
    gQVSwapBytes = true;
    if (!QVEngineCreateStaticNames() || !QVEngineNamesCreate()) return false;
    gQVDisplayMessageNames = {gQVNameIdle, gQVNameSignal, gQVNameMoveStopped};
    // 1-2: the error lists and the engine's variables.
    if (!QVScriptErrorListsCreate()) return false;
    if (!CreateNamed(kQVEngineNameResult, gQVResultVariable) ||
        !CreateNamed(kQVEngineNameUrlResult, gQVUrlResultVariable) ||
        !CreateNamed(kQVEngineNameDialogData, gQVDialogDataVariable))
        return false;
    gQVResultMode = kQVResultModePlain;
    // 3-5: the graphics library and the crypto globals (the arc table is constant data).
    if (!QVGInitialize() || !QVCryptoGlobalsInitialize() ||
        !QVPatternCacheInit(QVControlsPatternImages()) || !QVImageRepListsInit())
        return false;
    QVMathInitialize();
    if (!QVDateLocalesCreate()) return false;
    // 6: "msg" and "each".
    if (!QVVariableEnsureGlobal(QVEngineName(kQVEngineNameMsg), gQVMessageBoxVariable))
        return false;
    gQVMessageBoxVariable->SetMessageBox(true);
    if (!QVVariableEnsureGlobal(QVEngineName(kQVEngineNameEach), gQVEachVariable)) return false;
    // 7-9: the environment, QVNOFILES and the command line.
    if (!QVEngineLoadEnvironment(environment)) return false;
    ApplyNoFiles();
    if (!QVEngineStoreArguments(argument_count, arguments)) return false;
    // 10: the deletion pools and the event queue.
    if (!QVDeletionPoolInitialize()) return false;
    QVEventQueueInitialize();
    // 11: the templates there are classes for.
    MakeStackTemplate();
    MakeTemplate<QVAudioClip>(kQVTemplateAudioClip);
    QVAudioClipOpenSound();
    MakeTemplate<QVVideoClip>(kQVTemplateVideoClip);
    MakeTemplate<QVGroup>(kQVTemplateGroup);
    MakeTemplate<QVCard>(kQVTemplateCard);
    MakeTemplate<QVButton>(kQVTemplateButton);
    MakeTemplate<QVGraphic>(kQVTemplateGraphic);
    MakeTemplate<QVScrollbar>(kQVTemplateScrollbar);
    MakeTemplate<QVPlayer>(kQVTemplatePlayer);
    MakeTemplate<QVImage>(kQVTemplateImage);
    MakeTemplate<QVField>(kQVTemplateField);
    // 12-13: the tool tip and the clipboards.
    if (!QVTooltipCreate()) return false;
    if (!QVUndoListCreate(gQVUndoList)) return false;
    MakeClipboard(gQVClipboard, QVClipboard::CreateSystemClipboard);
    MakeClipboard(gQVSelectionClipboard, QVClipboard::CreateSelectionClipboard);
    MakeClipboard(gQVDragboard, QVClipboard::CreateDragboard);
    if (gQVClipboard == nullptr || gQVSelectionClipboard == nullptr || gQVDragboard == nullptr)
        return false;
    gQVClipboardLockCount = 0;
    // 14: the open-stacks list, the stacks waiting for destruction and the card lists.
    if (!QVStackListsCreate()) return false;
    // 15-17: the file types and the serial settings.
    if (!SetFileTypes(arguments, argument_count) || !SetSerialControlString()) return false;
    // 18: the dispatcher, with the tool tip its one internal stack.
    if (gQVDispatcher == nullptr) {
        if ((gQVDispatcher = new (std::nothrow) QVDispatcher) == nullptr) return false;
        QVDispatcherGet()->AppendInternalStack(QVTooltipGet());
    }
    QVDispatcherGet()->SetImageMaker(QVControlsImageMaker());
    QVDispatcherGet()->SetStackService(QVStacksGetService());
    QVStackFileInstallImporter(&sHyperCardImporter);
    // 19-21: pixel scaling and the display (a display installed before the open is kept).
    QVPixelScalingSetup();
    if (gQVDisplay != nullptr) {
        gQVDisplay->SetUpEngineColors();
    } else {
        gQVDisplay = gQVNoUserInterface ? new (std::nothrow) QVDisplay : QVPlatformCreateDisplay();
        if (gQVDisplay == nullptr || !gQVDisplay->Open()) return false;
        CopyDisplaySettings(gQVDisplay->GetSystemSettings());
    }
    QVInterfaceInitialize();
    (void)QVSocketLayerInitialize();  // each socket reports its own failure
    QVPixelScalingSetup();
    // 22-24: the dispatcher opens; the EPS template needs the display's resolution.
    if (gQVDispatcher->GetOpenCount() == 0) gQVDispatcher->Open();
    MakeTemplate<QVEPS>(kQVTemplateEPS);
    UnbindTemplates();
    gQVTemplateRemake = RemakeTemplate;
    gQVSystemFileSelector = gQVDisplay->HasPlatformFeature(1);
    gQVSystemColorSelector = gQVDisplay->HasPlatformFeature(2);
    gQVSystemPrintSelector = gQVDisplay->HasPlatformFeature(3);
    // 25: the platform's theme decides the look and feel; where it has none or its styles do
    // not load the controls draw the "Windows 95" look it stands for.
    if (gQVTheme == nullptr && !QVThemeMakeNative()) gQVLookAndFeel = kLookWindows;
    if (QVTooltip* tip = QVTooltipGet()) tip->SetTheme(gQVTheme);
    // 26-27: the printer and the widget event manager.
    if (gQVSystemPrinter == nullptr && (gQVSystemPrinter = gQVDisplay->CreatePrinter()) != nullptr)
        gQVSystemPrinter->Initialize();
    gQVPrinter = gQVSystemPrinter;
    if (gQVWidgetEventManager == nullptr)
        gQVWidgetEventManager = new (std::nothrow) QVWidgetEventManager;
    // 28: the builder extensions, then the start-up.
    if (!QVExtensionInitialize()) return false;
    gQVResultVariable->ClearValue();
    return gQVEngineStartup == nullptr || gQVEngineStartup(gQVDispatcher) == 0;
}

namespace {

// keep_tables leaves the static names and the environment to the process's end: they hold
// only memory, which the system takes back.
int32_t CloseEngine(bool keep_tables) {
    // 1-3: the backdrop, the pending messages, the extensions and the selection.
    if (!gQVNoUserInterface && gQVDisplay != nullptr) {
        gQVDisplay->DisableBackdrop(false);
        gQVDisplay->DisableBackdrop(true);
    }
    QVInterfaceFinalize();
    QVStackListsCloseStacks();
    QVExtensionFinalize();
    gQVSelection.Clear(false);
    QVUndoListDestroy(gQVUndoList);
    QVAudioClipStopCurrent();
    // 4-5: from here on no message is sent; the tool tip goes.
    gQVLockMessages = true;
    QVUngroupedGroupsFree();
    // What was copied last stays for other programs once the engine is gone.
    for (QVClipboard* clipboard : {gQVClipboard, gQVDragboard, gQVSelectionClipboard})
        if (clipboard != nullptr) clipboard->Persist();
    QVTooltipDestroy();
    // 6-7: the proxy and colour names, the open files.
    for (QVEngineText* text :
         {&gQVHttpProxy, &gQVPenColorName, &gQVBrushColorName, &gQVAccentColorName,
          &gQVHiliteColorName, &gQVSelectionHandleColorName})
        text->Clear();
    QVOpenFilesClose();
    QVImageReleasePaintImages();
    QVPaintFreePoints();
    QVButtonFreeRadioMarks();
    // The cameras go before their stacks, which would only detach them.
    QVCameraControlsDeleteAll();
    // 8: the dispatcher with every main stack, while everything they may reach still exists.
    if (gQVDispatcher != nullptr) {
        while (gQVDispatcher->GetOpenCount() != 0)
            gQVDispatcher->Close();
        delete gQVDispatcher;
        gQVDispatcher = nullptr;
    }
    // Every registry has let its externals go by now; their libraries are unloaded.
    QVExternalReleaseAll();
    QVEventQueueFinalize();
    // 9: the templates, the display closing before the image and field templates go.
    for (QVTemplateKind kind :
         {kQVTemplateStack, kQVTemplateAudioClip, kQVTemplateVideoClip, kQVTemplateGroup,
          kQVTemplateCard, kQVTemplateButton, kQVTemplateGraphic, kQVTemplateEPS,
          kQVTemplateScrollbar, kQVTemplatePlayer})
        DeleteTemplate(kind);
    if (gQVDisplay != nullptr) {
        // The font files scripts loaded go before the display.
        QVFontUnloadAllFiles(*gQVDisplay);
        // The engine closes whatever the display answers.
        (void)gQVDisplay->Close();
    }
    DeleteTemplate(kQVTemplateImage);
    DeleteTemplate(kQVTemplateField);
    // 10: the lists and pools, the engine variables and the texts.
    QVStackListsDestroy();
    QVDeletionPoolFinalize();
    QVPatternCacheFinalize();
    for (QVVariable** variable :
         {&gQVResultVariable, &gQVUrlResultVariable, &gQVDialogDataVariable})
        DeleteVariable(*variable);
    for (QVEngineText* text :
         {&gQVHttpHeaders, &gQVLinkColorName, &gQVLinkHiliteColorName, &gQVLinkVisitedColorName})
        text->Clear();
    // 11: the removed scripts (their entries hold handles, so the stacks' deletion left them
    // safe), the globals, the caches and tables, the clipboards and the rest.
    QVMessagePurgeRemovedScripts();
    QVMessagePathReset();
    // The breakpoints, watches and trace settings name objects that are gone now.
    QVDebuggerReset();
    QVVariableDeleteGlobals();
    gQVMessageBoxVariable = gQVEachVariable = nullptr;
    QVRegexCacheClear();
    QVParentScriptTableFree();
    QVScriptErrorListsDestroy();
    ReleaseClipboard(gQVClipboard);
    ReleaseClipboard(gQVDragboard);
    ReleaseClipboard(gQVSelectionClipboard);
    gQVFileType.Clear();
    gQVStackFileType.Clear();
    ReleaseSerialControlString();
    // A custom printer still current goes with the system one.
    if (gQVPrinter != nullptr) gQVPrinter->Finalize();
    if (gQVPrinter != gQVSystemPrinter) delete gQVPrinter;
    delete gQVSystemPrinter;
    gQVSystemPrinter = gQVPrinter = nullptr;
    delete gQVWidgetEventManager;
    gQVWidgetEventManager = nullptr;
    QVCryptoGlobalsRelease();
    QVThemeRemove();
    if (!keep_tables) QVEngineReleaseEnvironment();
    QVObjectGlobalsReset();
    // 12: the proxy script, every socket (last first), then the display.
    QVNetworkReleaseProxyScript();
    QVOpenSocketsDestroyAll();
    QVSocketLayerFinalize();
    delete gQVDisplay;
    gQVDisplay = nullptr;
    // 13: the graphics library, the static names and the locales.
    QVGFinalize();
    QVDateLocalesDestroy();
    QVEngineNamesDestroy();
    gQVDisplayMessageNames = {};
    if (!keep_tables) QVEngineReleaseStaticNames();
    gQVSecureModeMask = 0;
    gQVNoFiles = false;
    gQVResultMode = kQVResultModePlain;
    // The blocks of the objects freed go back to the C allocator.
    QVObjectPoolClose();
    // 14: the exit code.
    int32_t exit_code = gQVExitCode;
    gQVExitCode = 0;
    return exit_code;
}

}  // namespace

int32_t QVEngineClose(void) {
    return CloseEngine(false);
}

int32_t QVEngineCloseForExit(void) {
    return CloseEngine(true);
}

}  // extern "C"
