// scriptrun FILE HANDLER [ARG...]: compiles the handlers of a script file and sends HANDLER to
// it with the arguments as parameters, as a function call when the file defines HANDLER as a
// function (then the returned value is printed). What goes into the message box is written to
// the standard output, one line per put. Parse errors are printed one per line with exit
// status 2; a run that fails prints its execution errors one per line with exit status 1.
// The file is UTF-8 (a byte-order mark is skipped), or UTF-16 little-endian when it starts with
// that byte-order mark. The script is also the script of the default stack, a script-only stack
// named "scriptrun" with one card, so objects the script creates land on that card and their
// messages reach the script.
//
// scriptrun --objects FILE STEP...: builds the stacks, cards and controls of an object outline
// (apps/common/object_outline.h) and runs the steps from left to right; each control is placed
// once its script is read, and what its "new" messages put is printed as the steps' is. --dump
// prints the long id of every object built, one per line; --find NAME prints the long name of the
// stack that name finds (the open stacks, then the stack search path), or "not found"; --stack
// NAME does the same but a stack not found prints the reason and exits with status 2; --save PATH
// FILE [--version N] writes the stack of the outline path (or the stack of that name) to the
// file in format version N (8100 by default), exiting with status 2 when it fails; --open
// PATH opens a stack (of the outline path, else of that name or file) in its own mode, --close PATH
// closes it and --go PATH makes a card its stack's current card, each printing what its messages
// put; --window-rect PATH LEFT,TOP,WIDTH,HEIGHT gives the stack's window that content rectangle
// as a user's move or resize would, and --title PATH prints the title its window shows (an empty
// line without one). A bad command line or outline exits with status 2, a failing step with 1.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "apps/common/engine_session.h"
#include "apps/common/object_outline.h"
#include "apps/common/script_file.h"
#include "engine/exec/engine_settings.h"
#include "engine/objects/card.h"
#include "engine/objects/dispatcher.h"
#include "engine/objects/globals.h"
#include "engine/objects/message_path.h"
#include "engine/objects/object.h"
#include "engine/objects/visitor.h"
#include "engine/platform/display.h"
#include "engine/platform/environment.h"
#include "engine/platform/system.h"
#include "engine/script/debugger.h"
#include "engine/script/error_list.h"
#include "engine/script/exec_context.h"
#include "engine/script/handler.h"
#include "engine/script/layer_calls.h"
#include "engine/script/parameter.h"
#include "engine/script/property_ids.h"
#include "engine/script/variable.h"
#include "engine/stacks/stack.h"
#include "engine/stacks/stack_file.h"
#include "engine/stacks/stack_list.h"
#include "engine/startup/engine.h"
#include "foundation/auto_ref.h"
#include "foundation/foundation.h"
#include "foundation/system/system.h"

namespace {

// The script's one object: it holds the compiled script and has no owner, so a message its
// script does not handle goes no further.
class ScriptObject : public QVObject {
public:
    bool VisitSelf(QVObjectVisitor& visitor) override { return visitor.OnObject(this); }
    uint32_t HandleMessage(uint32_t kind, QVNameRef name, QVParameter* parameters,
                           QVObject*) override {
        QVHandler* handler;
        if (handlers.FindHandler(kind, name, handler) != kQVExecStatusNormal ||
            handler->IsPrivate())
            return kQVExecStatusNotHandled;
        return RunHandler(handler, parameters);
    }
    // HandleMessage only runs the handler in a context of its own.
    QVHandler* GetDirectHandler(uint32_t kind, QVNameRef name, uint8_t&) override {
        QVHandler* handler;
        if (handlers.FindHandler(kind, name, handler) != kQVExecStatusNormal ||
            handler->IsPrivate())
            return nullptr;
        return handler;
    }

    QVHandlerList handlers;
};

// The file's script also becomes the script of a script-only stack with one card, the default
// stack, so the objects a script makes have a stack and a card, and their messages reach the
// script.
bool MakeDefaultStack(QVStringRef script) {
    QVStack* stack = nullptr;
    if (!QVStackCreate(stack)) return false;
    QVDispatcher* dispatcher = QVDispatcherGet();
    stack->SetOwner(dispatcher->GetStacks() != nullptr ? dispatcher->GetStacks() : dispatcher);
    dispatcher->AppendStack(stack);
    if (!stack->SetNameCString("scriptrun") || !stack->SetupScriptOnly(script)) return false;
    QVObjectHandleAssign(gQVDefaultStack, stack);
    QVObjectHandleAssign(gQVPersistentDefaultStack, stack);
    return gQVDefaultStack != nullptr && gQVDefaultStack->Get() == stack;
}

int Run(const std::u16string& text, const char* handler_text, int argc, char** argv) {
    ScriptObject object;
    {
        QVAutoStringRef script;
        if (!QVStringCreateWithChars(text.data(), text.size(), script.Out())) return 1;
        if (!object.handlers.ParseString(&object, script)) {
            PrintErrors(*gQVParseErrors);
            return 2;
        }
        if (!MakeDefaultStack(script)) return 1;
    }

    QVAutoStringRef handler_string;
    QVAutoNameRef name;
    if (!CreateUtf8String(handler_text, handler_string) ||
        !QVNameCreate(handler_string, name.Out()))
        return 1;

    // The arguments as value parameters, in order.
    ParameterList parameters;
    if (!parameters.Append(argv, argc)) return 1;

    QVHandler* handler;
    bool is_function =
        object.handlers.FindHandler(kQVHandlerKindFunction, name, handler) == kQVExecStatusNormal &&
        !handler->IsPrivate() &&
        object.handlers.FindHandler(kQVHandlerKindMessage, name, handler) != kQVExecStatusNormal;
    gQVMessageBoxObserver = ShowMessageBox;
    uint32_t status =
        object.HandleMessage(is_function ? kQVHandlerKindFunction : kQVHandlerKindMessage, name,
                             parameters.first, &object);
    gQVMessageBoxObserver = nullptr;

    int exit_status = HandlerCallStatus(status, handler_text, is_function);
    // A script that quit gives the exit code it asked for.
    return gQVQuitting != 0 ? gQVExitCode : exit_status;
}

// The steps of the object form, in the order given, each with the arguments up to the next
// word beginning with "--"; false when one failed.
struct Step {
    const char* name;
    int minimum_arguments;
    // 0, 1 for a failing step, 2 for one that ends the run.
    int (*run)(char** arguments, int count);
};

int DumpStep(char**, int) {
    return ForEachOutlineLongId(PrintLine) ? 0 : 1;
}

// --to PATH MESSAGE [ARG...]: the message with the arguments as value parameters, sent to the
// object as the engine sends one; its execution errors are printed and cleared after it.
int SendStep(char** arguments, int count) {
    QVObject* object = FindOutlineObject(arguments[0]);
    if (object == nullptr) {
        std::fprintf(stderr, "scriptrun: no object %s\n", arguments[0]);
        return 1;
    }
    QVAutoStringRef message_text;
    QVAutoNameRef message;
    if (!CreateUtf8String(arguments[1], message_text) || !QVNameCreate(message_text, message.Out()))
        return 1;
    ParameterList parameters;
    if (!parameters.Append(arguments + 2, count - 2)) return 1;
    gQVMessageBoxObserver = ShowMessageBox;
    uint32_t status = object->SendMessage(message, parameters.first, true, false, false);
    gQVMessageBoxObserver = nullptr;
    std::fflush(stdout);
    PrintErrors(*gQVExecErrors);
    gQVExecErrors->Clear();
    if (status == kQVExecStatusNotHandled || status == kQVExecStatusNotFound) {
        std::fprintf(stderr, "scriptrun: %s was not handled\n", arguments[1]);
        return 1;
    }
    return status != kQVExecStatusError ? 0 : 1;
}

// The stack found by that name (the open stacks, then the search path), or none.
QVObject* FindStack(const char* text_name) {
    QVAutoStringRef text;
    QVAutoNameRef name;
    if (!CreateUtf8String(text_name, text) || !QVNameCreate(text, name.Out())) return nullptr;
    return QVDispatcherGet()->FindStackByName(name);
}

int PrintLongName(QVObject* object) {
    QVExecContext context;
    QVAutoStringRef long_name;
    if (!object->GetPropertyString(context, 0, kQVPropertyLongName, false, long_name.Out()))
        return 1;
    PrintLine(long_name);
    return 0;
}

// --find NAME: the long name of the stack found by that name, or "not found".
int FindStackStep(char** arguments, int) {
    QVObject* found = FindStack(arguments[0]);
    if (found == nullptr) {
        std::puts("not found");
        return 0;
    }
    return PrintLongName(found);
}

// --stack NAME: the long name of the stack found by that name; why it was not found ends the
// run.
int StackStep(char** arguments, int) {
    if (gQVResultVariable != nullptr) gQVResultVariable->ClearValue();
    QVObject* found = FindStack(arguments[0]);
    if (found == nullptr) {
        PrintResult(std::string("stack ") + arguments[0] + " not found");
        return 2;
    }
    return PrintLongName(found);
}

// --save PATH FILE [--version N]: the stack of the outline path, or of that name, written to
// the file.
int SaveStep(char** arguments, int count) {
    QVObject* object = FindOutlineObject(arguments[0]);
    if (object == nullptr) object = FindStack(arguments[0]);
    if (object == nullptr || object->GetType() != kQVObjectKindStack) {
        std::fprintf(stderr, "scriptrun: no stack %s\n", arguments[0]);
        return 2;
    }
    int32_t version = kQVStackFileNewestVersion;
    if (count >= 4 && std::string(arguments[2]) == "--version") version = std::atoi(arguments[3]);
    QVAutoStringRef file;
    if (!CreateUtf8String(arguments[1], file)) return 1;
    if (QVDispatcherSaveStack(static_cast<QVStack*>(object), file, version) != 0) {
        PrintResult("the stack was not saved");
        return 2;
    }
    return 0;
}

// The stack or card of a path, or none after saying what is missing.
template <typename Kind>
Kind* FindOutlineKind(const char* path, uint32_t kind) {
    QVObject* object = FindOutlineObject(path);
    if (object == nullptr || object->GetType() != kind) {
        std::fprintf(stderr, "scriptrun: no %s %s\n", kind == kQVObjectKindCard ? "card" : "stack",
                     path);
        return nullptr;
    }
    return static_cast<Kind*>(object);
}

// Runs a step that sends messages with what they put printed and their errors after them.
template <typename Operation>
int AsEvent(Operation operation) {
    gQVMessageBoxObserver = ShowMessageBox;
    bool ok = operation();
    gQVMessageBoxObserver = nullptr;
    std::fflush(stdout);
    PrintErrors(*gQVExecErrors);
    gQVExecErrors->Clear();
    return ok ? 0 : 1;
}

// --open PATH: the stack of the outline path, else of that name or file, opens in its own
// mode.
int OpenStep(char** arguments, int) {
    QVObject* object = FindOutlineObject(arguments[0]);
    if (object == nullptr) object = FindStack(arguments[0]);
    if (object == nullptr || object->GetType() != kQVObjectKindStack) {
        std::fprintf(stderr, "scriptrun: no stack %s\n", arguments[0]);
        return 1;
    }
    auto stack = static_cast<QVStack*>(object);
    return AsEvent(
        [&] { return stack->OpenInMode(stack->GetRect(), kQVStackModeOwn, nullptr, 0, 0) != 0; });
}

// --close PATH: the stack closes.
int CloseStep(char** arguments, int) {
    auto stack = FindOutlineKind<QVStack>(arguments[0], kQVObjectKindStack);
    if (stack == nullptr) return 1;
    return AsEvent([&] {
        stack->Close();
        return true;
    });
}

// --go PATH: the card becomes its stack's current card, recorded as recent.
int GoStep(char** arguments, int) {
    auto card = FindOutlineKind<QVCard>(arguments[0], kQVObjectKindCard);
    if (card == nullptr) return 1;
    auto stack = static_cast<QVStack*>(card->GetOwner());
    return AsEvent([&] { return stack->SetCurrentCard(card, true, false); });
}

// LEFT,TOP,WIDTH,HEIGHT as whole numbers in their 16-bit ranges.
bool ParseRectangle(const char* text, QVRectangle& r_rect) {
    int64_t values[4];
    const char* at = text;
    for (int i = 0; i < 4; ++i) {
        char* end = nullptr;
        values[i] = std::strtoll(at, &end, 10);
        if (end == at || (i < 3 ? *end != ',' : *end != '\0')) return false;
        bool coordinate = i < 2;
        if (values[i] < (coordinate ? -32768 : 0) || values[i] > (coordinate ? 32767 : 65535))
            return false;
        at = end + 1;
    }
    r_rect = {int16_t(values[0]), int16_t(values[1]), uint16_t(values[2]), uint16_t(values[3])};
    return true;
}

// --window-rect PATH LEFT,TOP,WIDTH,HEIGHT: the stack's window now has that content rectangle,
// as after a user's move or resize, and the stack follows it with its messages.
int WindowRectStep(char** arguments, int) {
    auto stack = FindOutlineKind<QVStack>(arguments[0], kQVObjectKindStack);
    if (stack == nullptr) return 1;
    QVRectangle rect;
    if (!ParseRectangle(arguments[1], rect)) {
        std::fprintf(stderr, "scriptrun: bad rectangle %s\n", arguments[1]);
        return 2;
    }
    auto window = static_cast<QVWindow*>(stack->GetWindowRecord());
    if (window == nullptr) {
        std::fprintf(stderr, "scriptrun: stack %s has no window\n", arguments[0]);
        return 1;
    }
    window->rect = rect;
    return AsEvent([&] {
        stack->SyncWindowRect(true);
        return true;
    });
}

// --title PATH: the title the stack's window shows, an empty line without a window.
int TitleStep(char** arguments, int) {
    auto stack = FindOutlineKind<QVStack>(arguments[0], kQVObjectKindStack);
    if (stack == nullptr) return 1;
    auto window = static_cast<QVWindow*>(stack->GetWindowRecord());
    PrintLine(window != nullptr && window->title != nullptr ? window->title : kQVEmptyString);
    return 0;
}

constexpr Step kSteps[] = {
    {"--dump", 0, DumpStep},   {"--to", 2, SendStep},   {"--find", 1, FindStackStep},
    {"--stack", 1, StackStep}, {"--save", 2, SaveStep}, {"--open", 1, OpenStep},
    {"--close", 1, CloseStep}, {"--go", 1, GoStep},     {"--window-rect", 2, WindowRectStep},
    {"--title", 1, TitleStep},
};

// The end of a step's arguments; a "--version" and its number belong to the step before.
int StepEnd(int argc, char** argv, int at) {
    int end = at + 1;
    while (end < argc && (std::string(argv[end]).rfind("--", 0) != 0 ||
                          (std::string(argv[end]) == "--version" && end + 1 < argc)))
        end += std::string(argv[end]) == "--version" ? 2 : 1;
    return end;
}

const Step* FindStep(const char* name) {
    for (const Step& step : kSteps)
        if (std::string(name) == step.name) return &step;
    return nullptr;
}

int RunObjects(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: scriptrun --objects FILE STEP...\n", stderr);
        return 2;
    }
    for (int i = 3; i < argc; i = StepEnd(argc, argv, i)) {
        const Step* step = FindStep(argv[i]);
        if (step == nullptr) {
            std::fprintf(stderr, "scriptrun: no step %s\n", argv[i]);
            return 2;
        }
        if (StepEnd(argc, argv, i) - i - 1 < step->minimum_arguments) {
            std::fprintf(stderr, "scriptrun: %s needs %d arguments\n", argv[i],
                         step->minimum_arguments);
            return 2;
        }
    }
    std::u16string outline;
    if (!ReadScriptFile(argv[2], outline)) {
        std::fprintf(stderr, "scriptrun: cannot read %s\n", argv[2]);
        return 2;
    }
    if (!StartEngine(argc, argv)) {
        StopEngine();
        return OutOfMemoryStatus(1);
    }
    int line;
    std::string error;
    int status = 0;
    // The "new" messages of controls run their handlers while the outline is built.
    gQVMessageBoxObserver = ShowMessageBox;
    bool built = BuildObjectOutline(outline, line, error);
    gQVMessageBoxObserver = nullptr;
    if (!built) {
        std::fprintf(stderr, "scriptrun: %s:%d: %s\n", argv[2], line, error.c_str());
        status = 2;
    }
    // Every step runs unless one ends the run; the status says whether any failed.
    for (int i = 3; i < argc && status != 2; i = StepEnd(argc, argv, i)) {
        int step = FindStep(argv[i])->run(argv + i + 1, StepEnd(argc, argv, i) - i - 1);
        if (step != 0) status = step;
        EndEvent();
    }
    StopEngine();
    return OutOfMemoryStatus(status);
}

}  // namespace

int main(int argc, char** argv) {
    gAppProgramName = "scriptrun";
    if (argc >= 2 && std::string(argv[1]) == "--objects") return RunObjects(argc, argv);
    if (argc < 3) {
        std::fputs("usage: scriptrun FILE HANDLER [ARG...]\n", stderr);
        std::fputs("       scriptrun --objects FILE STEP...\n", stderr);
        return 2;
    }
    std::u16string script;
    if (!ReadScriptFile(argv[1], script)) {
        std::fprintf(stderr, "scriptrun: cannot read %s\n", argv[1]);
        return 2;
    }
    // The system services start as the engine's do, so scripts can read and write files.
    if (!StartEngine(argc, argv)) {
        StopEngine();
        return OutOfMemoryStatus(1);
    }
    int status = Run(script, argv[2], argc - 3, argv + 3);
    StopEngine();
    return OutOfMemoryStatus(status);
}
