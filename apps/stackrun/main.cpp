// stackrun [--record-printing] [--window-image IMAGE] [--events EVENTS] [-e STATEMENTS]... FILE
// [HANDLER [ARG...]]:
// runs a whole stack as a standalone would, without a project. Engine open's start-up makes a blank
// main stack named "stackrun", reads FILE as a stack file is read while a main stack is open (a
// binary stack file or a script-only stack), makes its stack the default stack and opens it. Each
// line of EVENTS then becomes one window event on the stack's window (apps/stackrun/events.h), each
// STATEMENTS text runs in the context of that stack's current card, and HANDLER is sent to that
// card with the arguments as parameters (as a function call when the stack's script defines HANDLER
// as a function, whose value is printed). What goes into the message box is written to the standard
// output. With --record-printing the system printer writes each document, page, card (with its
// drawing) and mark it prints to the standard output instead of failing every job. With
// --window-image the stack's window keeps its pixels in memory, painted as each update paints
// a window on screen, and after the run they are written to IMAGE as a PNG file (exit status 2
// when that fails).
//
// Errors in the open messages print the engine's error line and leave the exit status alone; a
// stack script or STATEMENTS that do not parse print the parse errors and exit with 2; a
// failing statement, event or handler prints its execution errors and exits with 1; a FILE
// that cannot be read prints the result and exits with 2, as does an EVENTS line that is no
// event (with its number).
#include <cstdio>
#include <string>
#include <vector>

#include "apps/common/engine_session.h"
#include "apps/stackrun/events.h"
#include "engine/exec/engine_settings.h"
#include "engine/images/codecs/png_codec.h"
#include "engine/media/printing/recording_printer.h"
#include "engine/objects/card.h"
#include "engine/objects/dispatcher.h"
#include "engine/objects/globals.h"
#include "engine/platform/display.h"
#include "engine/platform/pixel_bitmap.h"
#include "engine/platform/system.h"
#include "engine/script/debugger.h"
#include "engine/script/error_list.h"
#include "engine/script/exec_context.h"
#include "engine/script/handler.h"
#include "engine/script/layer_calls.h"
#include "engine/script/variable.h"
#include "engine/stacks/stack.h"
#include "engine/startup/engine.h"

namespace {

struct Options {
    std::vector<const char*> statements;
    const char* events = nullptr;
    const char* window_image = nullptr;
    bool record_printing = false;
    const char* file = nullptr;
    const char* handler = nullptr;
    char** arguments = nullptr;
    int argument_count = 0;
};

bool ParseOptions(int argc, char** argv, Options& r_options) {
    int at = 1;
    if (at < argc && std::string(argv[at]) == "--record-printing") {
        r_options.record_printing = true;
        ++at;
    }
    if (at < argc && std::string(argv[at]) == "--window-image") {
        if (at + 1 >= argc) return false;
        r_options.window_image = argv[at + 1];
        at += 2;
    }
    while (at < argc && (std::string(argv[at]) == "-e" || std::string(argv[at]) == "--events")) {
        if (at + 1 >= argc) return false;
        if (std::string(argv[at]) == "-e")
            r_options.statements.push_back(argv[at + 1]);
        else
            r_options.events = argv[at + 1];
        at += 2;
    }
    if (at >= argc) return false;
    r_options.file = argv[at++];
    if (at < argc) r_options.handler = argv[at++];
    r_options.arguments = argv + at;
    r_options.argument_count = argc - at;
    return true;
}

Options gOptions;
// What the start-up left: 0 with the stack open, 2 when FILE could not be read.
int gStartupStatus = 0;
QVStack* gStack = nullptr;

QVStack* DefaultStack() {
    return gQVDefaultStack != nullptr ? static_cast<QVStack*>(gQVDefaultStack->Get()) : nullptr;
}

// A blank script-only main stack with one card, so that FILE is read beside an open one.
bool MakeBlankMainStack(QVDispatcher* dispatcher) {
    QVStack* stack = nullptr;
    if (!QVStackCreate(stack)) return false;
    stack->SetOwner(dispatcher);
    dispatcher->AppendStack(stack);
    return stack->SetNameCString("stackrun") && stack->SetupScriptOnly(kQVEmptyString);
}

void WritePrinterLine(void*, const char* line) {
    std::printf("printer: %s\n", line);
    std::fflush(stdout);
}

// The start-up engine open runs last: FILE's stack read, made the default stack and opened.
int32_t StackrunStartup(QVObject* root) {
    auto dispatcher = static_cast<QVDispatcher*>(root);
    if (gOptions.record_printing && !QVPrintingRecordInto(WritePrinterLine, nullptr)) return 2;
    if (!MakeBlankMainStack(dispatcher)) return 2;
    QVAutoStringRef path;
    QVObject* loaded = nullptr;
    gQVResultVariable->ClearValue();
    if (!CreateUtf8String(gOptions.file, path) || dispatcher->LoadStackFile(path, loaded) != 0 ||
        loaded == nullptr) {
        PrintResult(std::string("cannot read ") + gOptions.file);
        gStartupStatus = 2;
        return 0;
    }
    gStack = static_cast<QVStack*>(loaded);
    QVObjectHandleAssign(gQVDefaultStack, gStack);
    QVObjectHandleAssign(gQVPersistentDefaultStack, gStack);
    // A script that does not parse is reported here, not as a failure of every message.
    if (!gStack->ParseScript(false, false)) {
        PrintErrors(*gQVParseErrors);
        gStartupStatus = 2;
        return 0;
    }
    QVHeldObjectHandle held(gStack->GetHandle());
    if (gOptions.window_image != nullptr && gQVDisplay != nullptr)
        gQVDisplay->SetKeepsWindowPixels(true);
    gQVMessageBoxObserver = ShowMessageBox;
    // The open messages' failures were reported as they happened.
    (void)gStack->OpenInMode(gStack->GetRect(), kQVStackModeOwn, nullptr, 0, 0);
    gQVMessageBoxObserver = nullptr;
    gQVExecErrors->Clear();
    if (!held.IsLive()) gStack = nullptr;
    EndEvent();
    return 0;
}

// The current card of the stack that FILE made, or of the default stack once it is gone.
QVCard* CurrentCard() {
    QVStack* stack = DefaultStack();
    return stack != nullptr ? stack->GetCurrentCard() : nullptr;
}

// Whether the statements parse as the body of a handler, as they are run; their parse errors
// are reported when they do not.
bool StatementsParse(QVObject* object, QVStringRef text) {
    QVAutoStringRef script;
    if (!QVStringFormat(script.Out(), "on message\n%@\nend message\n", text)) return false;
    QVHandlerList list;
    gQVParseErrors->Clear();
    return list.ParseString(object, script);
}

// 0, 1 for a statement that fails, 2 for statements that do not parse.
int RunStatements(const char* text) {
    QVCard* card = CurrentCard();
    QVAutoStringRef script;
    if (card == nullptr || !CreateUtf8String(text, script)) return 1;
    if (!StatementsParse(card, script)) {
        PrintErrors(*gQVParseErrors);
        return 2;
    }
    gQVMessageBoxObserver = ShowMessageBox;
    bool ran = card->DoScript(script, nullptr, false) != 0;
    gQVMessageBoxObserver = nullptr;
    std::fflush(stdout);
    int status = 0;
    if (!ran || gQVExecErrors->GetCount() != 0) {
        PrintErrors(*gQVExecErrors);
        status = 1;
    }
    gQVExecErrors->Clear();
    EndEvent();
    return status;
}

// HANDLER to the current card through the message path: 0, or 1 when it fails or is not
// handled.
int SendHandler() {
    QVCard* card = CurrentCard();
    QVStack* stack = DefaultStack();
    QVAutoStringRef handler_text;
    QVAutoNameRef name;
    ParameterList parameters;
    if (card == nullptr || !CreateUtf8String(gOptions.handler, handler_text) ||
        !QVNameCreate(handler_text, name.Out()) ||
        !parameters.Append(gOptions.arguments, gOptions.argument_count))
        return 1;
    bool is_function = stack->HasHandler(kQVHandlerKindFunction, name) &&
                       !stack->HasHandler(kQVHandlerKindMessage, name);
    gQVMessageBoxObserver = ShowMessageBox;
    uint32_t status;
    if (is_function) {
        gQVTarget.Assign(card, 0);
        status = QVHost().SendHandlerCall(card, kQVHandlerKindFunction, name, parameters.first);
    } else {
        // Sent as a script sends it, so the failure is reported below as execution errors.
        status = card->SendMessage(name, parameters.first, true, true, false);
    }
    gQVMessageBoxObserver = nullptr;
    std::fflush(stdout);
    int exit_status = HandlerCallStatus(status, gOptions.handler, is_function);
    gQVExecErrors->Clear();
    EndEvent();
    return exit_status;
}

// The default stack's window brought up to date and its pixels written as an opaque PNG file.
bool WriteWindowImage(const char* file) {
    QVStack* stack = DefaultStack();
    if (stack == nullptr) return false;
    stack->DirtyAll();
    stack->ApplyPendingViewUpdates();
    auto* window = static_cast<QVWindow*>(stack->GetWindowRecord());
    if (window == nullptr || window->pixels.empty()) return false;
    std::vector<uint32_t> pixels(window->pixels);
    // The alpha byte of an opaque surface means nothing.
    for (uint32_t& pixel : pixels)
        pixel |= 0xFF000000;
    QVImageBitmap bitmap = {window->pixel_width,
                            window->pixel_height,
                            window->pixel_width * 4,
                            pixels.data(),
                            false,
                            false,
                            false};
    QVAutoStringRef path;
    if (!CreateUtf8String(file, path)) return false;
    QVIOHandle* stream = QVIOOpenFile(path, kQVOpenModeWrite, false, false, 0);
    if (stream == nullptr) return false;
    uint32_t count = 0;
    bool written = QVImageBitmapExportPNG(&bitmap, nullptr, stream, count);
    stream->Close();
    return written;
}

int Run() {
    if (gStartupStatus != 0) return gStartupStatus;
    if (gOptions.events != nullptr && gQVQuitting == 0)
        if (int status = ReplayEvents(gOptions.events, gStack); status != 0) return status;
    for (const char* text : gOptions.statements) {
        // A quit ends the run with what came before it.
        if (gQVQuitting != 0) return 0;
        if (int status = RunStatements(text); status != 0) return status;
    }
    if (gOptions.handler == nullptr || gQVQuitting != 0) return 0;
    return SendHandler();
}

}  // namespace

int main(int argc, char** argv) {
    gAppProgramName = "stackrun";
    if (!ParseOptions(argc, argv, gOptions)) {
        std::fputs(
            "usage: stackrun [--record-printing] [--window-image IMAGE] [--events EVENTS] "
            "[-e STATEMENTS]... FILE [HANDLER [ARG...]]\n",
            stderr);
        return 2;
    }
    gQVEngineStartup = StackrunStartup;
    if (!StartEngine(argc, argv)) {
        StopEngine();
        return OutOfMemoryStatus(1);
    }
    int status = Run();
    // A stack that quit gives the exit code it asked for.
    if (gQVQuitting != 0) status = gQVExitCode;
    if (gOptions.window_image != nullptr && gStartupStatus == 0 &&
        !WriteWindowImage(gOptions.window_image)) {
        std::fprintf(stderr, "stackrun: cannot write the window image %s\n", gOptions.window_image);
        if (status == 0) status = 2;
    }
    StopEngine();
    return OutOfMemoryStatus(status);
}
