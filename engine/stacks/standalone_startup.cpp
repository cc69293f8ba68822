#include "engine/stacks/standalone_startup.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/exec/global_properties.h"
#include "engine/objects/card.h"
#include "engine/objects/dispatcher.h"
#include "engine/objects/globals.h"
#include "engine/objects/image_base.h"
#include "engine/platform/display.h"
#include "engine/platform/neutral/single_instance.h"
#include "engine/platform/system.h"
#include "engine/script/exec_context.h"
#include "engine/script/static_names.h"
#include "engine/script/variable.h"
#include "engine/stacks/mode_answers.h"
#include "engine/stacks/payload_reader.h"
#include "engine/stacks/stack.h"
#include "foundation/auto_ref.h"

namespace {

void SetResult(const char* message) {
    if (gQVResultVariable == nullptr) return;
    QVAutoStringRef text;
    if (QVStringCreateWithCString(message, text.Out())) gQVResultVariable->SetValue(text);
}

// The program's folder and the current folder.
bool GiveFolders(QVDispatcher* dispatcher) {
    std::string program = gQVProgramPath != nullptr ? gQVProgramPath : "";
    size_t slash = program.rfind('/');
    program = slash != std::string::npos ? program.substr(0, slash) : std::string();
    QVAutoStringRef current;
    char* owned = nullptr;
    const char* current_text =
        QVFolderGetCurrent(current.Out()) ? QVStringGetCString(current, owned) : nullptr;
    bool given =
        dispatcher->SetFolders(current_text != nullptr ? current_text : "", program.c_str());
    QVMemoryDeallocate(owned);
    return given;
}

// Queues the project; false (with no message) when it cannot be read.
bool QueueProject(QVPayloadReader* reader) {
    const QVStandaloneProject& project = gQVStandaloneProject;
    const char* program = gQVProgramPath != nullptr ? gQVProgramPath : "";
    QVAutoStringRef path;
    switch (project.source) {
        case kQVStandaloneProjectInFile:
            return QVStringCreateWithCString(project.file != nullptr ? project.file : program,
                                             path.Out()) &&
                   reader->AddFileRange(path, project.offset, project.length, true);
        case kQVStandaloneProjectDatFile:
            return QVStringFormat(path.Out(), "%s.dat", program) && reader->AddFile(path, 0, true);
        case kQVStandaloneProjectInMemory:
            return project.length <= 0xFFFFFFFFu &&
                   reader->AddMemoryBlock(project.bytes, uint32_t(project.length), true);
        default:
            return false;
    }
}

QVStack* DefaultStack() {
    return gQVDefaultStack != nullptr ? static_cast<QVStack*>(gQVDefaultStack->Get()) : nullptr;
}

}  // namespace

// Defined with the stacks, whose behaviours it resolves.
void QVDispatcher::ResolveLoadedBehaviors() {
    QVObject* head = GetStacks();
    if (head == nullptr) return;
    QVObject* at = head;
    do {
        auto stack = static_cast<QVStack*>(at);
        if ((stack->GetFlags2() & kQVStackFlags2ResolveAfterLoad) != 0) {
            stack->SetFlags2Bit(kQVStackFlags2ResolveAfterLoad, false);
            // What the load could not find may be in a stack loaded after it.
            // What is still missing stays unresolved, as in a plain load.
            (void)stack->ResolveAllBehaviors(true);
        }
        at = static_cast<QVObject*>(at->next);
    } while (at != head);
}

extern "C" {

QVStandaloneProject gQVStandaloneProject;

int32_t QVStandaloneStartup(QVObject* root) {
    auto dispatcher = static_cast<QVDispatcher*>(root);
    if (dispatcher == nullptr || !GiveFolders(dispatcher)) return kQVIOStatusError;
    if (gQVStandaloneProject.source == kQVStandaloneProjectNone) {
        SetResult("no stackfile to run");
        return kQVIOStatusError;
    }
    QVStandaloneContext context;
    QVPayloadReader* reader = nullptr;
    if (!QVPayloadReaderCreate(QVStandaloneReadSection, &context, reader)) return kQVIOStatusError;
    bool read = QueueProject(reader) && reader->ReadSections();
    QVPayloadReaderDestroy(reader);
    if (!read) return kQVIOStatusError;
    // A project without a main stack has nothing to run.
    QVStack* main = context.main_stack;
    if (main == nullptr || !dispatcher->IsMainStack(main)) {
        SetResult("no stackfile to run");
        return kQVIOStatusError;
    }
    QVObjectHandleAssign(gQVDefaultStack, main);
    QVObjectHandleAssign(gQVPersistentDefaultStack, main);
    QVModeResetCursors();
    if (QVImageMaker* images = dispatcher->GetImageMaker()) images->LoadPaintImages();
    gQVAllowInterrupts = false;
    main->PrepareAsMainStack(false);
    dispatcher->ResolveLoadedBehaviors();
    QVHeldObjectHandle held(main->GetHandle());
    QVEngineSendStartUp(true);
    // A failed open message was reported where it ran; the start-up itself went through.
    if (gQVQuitting == 0 && held.IsLive())
        (void)main->OpenInMode(main->GetRect(), kQVStackModeOwn, nullptr, 0, 0);
    return kQVIOStatusOk;
}

QVStack* QVEngineSendStartUp(bool relaunch_check) {
    QVStack* stack = DefaultStack();
    if (stack == nullptr) return nullptr;
    if (relaunch_check) {
        QVAutoStringRef name;
        if (QVModeShouldRelaunch(name.Out()) && QVRelaunchHandOver(name)) std::exit(0);
    }
    QVHeldObjectHandle held(stack->GetHandle());
    stack->SetFlags2Bit(kQVStackFlags2StartingUp, true);
    if (QVCard* card = stack->GetCurrentCard()) card->SendMessage(gQVNameStartUp, nullptr);
    if (!held.IsLive()) return DefaultStack();
    stack->SetFlags2Bit(kQVStackFlags2StartingUp, false);
    return DefaultStack();
}

}  // extern "C"
