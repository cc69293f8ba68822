// moduletool: looks at compiled builder-language modules, with the machine started and every
// built-in module loaded.
//
//   moduletool --library PATH ... COMMAND   opens each library first, before the machine starts,
//                                      so that the modules it registers are built-in ones too,
//                                      each with the folder named as the library without its
//                                      extension (timezone.so: timezone) as its resources folder
//   moduletool modules                 one line per loaded module, newest first: its name, kind
//                                      ("module", "reserved", "library", "widget") and state
//                                      ("usable" or "loaded")
//   moduletool interface FILE...       the interface text of each module of the files, in file
//                                      order, once every file is read
//   moduletool interface --builtin NAME  the interface text of a built-in module
//   moduletool check FILE...           makes each module usable in file order: "NAME: usable"
//                                      or "NAME: MESSAGE"; exit status 1 when one is not
//   moduletool disassemble FILE...     for each handler of each module (made usable), in
//                                      definition order, "handler NAME frame N" and a line per
//                                      instruction: its offset, mnemonic and operands, jump
//                                      operands as the offsets they reach
//   moduletool run [--load FILE]... MODULE HANDLER [ARG...]
//                                      calls the exported handler in the module's instance and
//                                      prints its result, then "NAME=VALUE" for each out or
//                                      inout parameter; arguments and values are JSON texts
//   moduletool steps [--load FILE]... FILE
//                                      runs the lines of FILE in one process: "call MODULE
//                                      HANDLER [ARG...]" (printed as run prints), "get MODULE
//                                      PROPERTY" (prints the value) and "set MODULE PROPERTY
//                                      ARG"; blank lines and lines starting with "#" are skipped
//
// A file that does not read prints nothing on the standard output and "moduletool: FILE:
// MESSAGE" on the standard error, with exit status 2; so does a bad command line, with a usage
// line, and a module that is not usable. A failed call, get or set prints "error: MESSAGE" and
// a line "  at FILE:LINE:COLUMN" per trace entry on the standard error, with exit status 1.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "apps/common/engine_session.h"
#include "apps/moduletool/json.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/foundation.h"
#include "foundation/name.h"
#include "foundation/system/system.h"
#include "vm/bytecode.h"
#include "vm/module.h"
#include "vm/script.h"

namespace {

const char* const kUsage =
    "usage: moduletool [--library PATH]... modules | interface FILE... | interface --builtin NAME "
    "| check FILE... | "
    "disassemble FILE... | run [--load FILE]... MODULE HANDLER [ARG...] | steps [--load FILE]... "
    "FILE\n";

int Usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

std::string Utf8(QVNameRef name) {
    return Utf8(QVNameGetString(name));
}

// The pending error's message, taken out of the slot.
std::string PendingMessage() {
    QVAutoErrorRef error;
    if (!QVErrorCatch(error.Out())) return "failed";
    return Utf8(QVErrorGetMessage(error));
}

// The modules of the files, in file order; false after saying which file did not read.
bool ReadFiles(const std::vector<const char*>& files, QVAutoScriptModuleRefArray& x_modules) {
    for (const char* file : files) {
        QVAutoStringRef path;
        QVAutoDataRef data;
        if (!CreateUtf8String(file, path) || !QVSFileGetContents(path, data.Out()) ||
            !QVScriptCreateModulesFromData(data, x_modules)) {
            std::fprintf(stderr, "moduletool: %s: %s\n", file, PendingMessage().c_str());
            return false;
        }
    }
    return true;
}

void WriteInterface(QVScriptModule* module) {
    QVStreamRef stream;
    if (!QVMemoryOutputStreamCreate(stream)) return;
    QVScriptWriteInterfaceOfModule(stream, module);
    void* bytes = nullptr;
    size_t length = 0;
    if (QVMemoryOutputStreamFinish(stream, bytes, length)) std::fwrite(bytes, 1, length, stdout);
    QVMemoryDeallocate(bytes);
    QVValueRelease(stream);
}

int Modules() {
    static const char* const kKinds[] = {"module", "reserved", "library", "widget"};
    for (QVScriptModule* m = QVScriptGetFirstLoadedModule(); m != nullptr;
         m = QVScriptGetNextLoadedModule(m)) {
        uint32_t kind = QVScriptGetKindOfModule(m);
        std::printf("%s %s %s\n", Utf8(QVScriptGetNameOfModule(m)).c_str(),
                    kind < 4 ? kKinds[kind] : "module",
                    QVScriptIsModuleUsable(m) ? "usable" : "loaded");
    }
    return 0;
}

int Interface(const std::vector<const char*>& arguments) {
    if (arguments.size() == 2 && std::strcmp(arguments[0], "--builtin") == 0) {
        QVAutoStringRef text;
        QVAutoNameRef name;
        QVScriptModule* module = nullptr;
        if (!CreateUtf8String(arguments[1], text) || !QVNameCreate(text, name.Out()) ||
            !QVScriptLookupModule(name, module)) {
            std::fprintf(stderr, "moduletool: %s: no such module\n", arguments[1]);
            return 2;
        }
        WriteInterface(module);
        return 0;
    }
    QVAutoScriptModuleRefArray modules;
    if (!ReadFiles(arguments, modules)) return 2;
    for (uint32_t i = 0; i < modules.Count(); ++i)
        WriteInterface(modules[i]);
    return 0;
}

int Check(const std::vector<const char*>& files) {
    QVAutoScriptModuleRefArray modules;
    if (!ReadFiles(files, modules)) return 2;
    int status = 0;
    for (uint32_t i = 0; i < modules.Count(); ++i) {
        std::string name = Utf8(QVScriptGetNameOfModule(modules[i]));
        if (QVScriptEnsureModuleIsUsable(modules[i])) {
            std::printf("%s: usable\n", name.c_str());
            continue;
        }
        std::printf("%s: %s\n", name.c_str(), PendingMessage().c_str());
        status = 1;
    }
    return status;
}

void Disassemble(QVScriptModule* module) {
    static const char* const kMnemonics[] = {
        "jump",       "jumpiffalse", "jumpiftrue",     "assignconstant", "assign",
        "return",     "invoke",      "invokeindirect", "fetch",          "store",
        "assignlist", "assignarray", "reset"};
    const QVScriptModuleRecord& r = module->record;
    for (uint32_t i = 0; i < r.definition_count; ++i) {
        const QVScriptDefinition& d = *r.definitions[i];
        if (d.kind != kQVScriptDefinitionKindHandler) continue;
        std::printf("handler %s frame %u\n", Utf8(QVScriptGetDefinitionName(module, i)).c_str(),
                    d.frame_size);
        QVScriptInstructionReader reader(r.bytecode, d.start_address, d.finish_address);
        QVScriptInstruction in;
        // Validation passed, so every instruction decodes.
        while (!reader.AtEnd() && reader.Next(in)) {
            std::string line = std::to_string(in.address) + " " + kMnemonics[in.opcode];
            uint32_t jump = in.opcode == kQVScriptBytecodeOpJump ? 0
                            : in.opcode == kQVScriptBytecodeOpJumpIfFalse ||
                                    in.opcode == kQVScriptBytecodeOpJumpIfTrue
                                ? 1
                                : UINT32_MAX;
            for (uint32_t k = 0; k < in.count; ++k) {
                int64_t operand = in.operands[k];
                if (k == jump)
                    operand = int64_t(in.address) + QVScriptDecodeJumpOffset(in.operands[k]);
                line += " " + std::to_string(operand);
            }
            std::printf("%s\n", line.c_str());
        }
    }
}

int DisassembleFiles(const std::vector<const char*>& files) {
    QVAutoScriptModuleRefArray modules;
    if (!ReadFiles(files, modules)) return 2;
    int status = 0;
    for (uint32_t i = 0; i < modules.Count(); ++i) {
        if (!QVScriptEnsureModuleIsUsable(modules[i])) {
            std::fprintf(stderr, "moduletool: %s: %s\n",
                         Utf8(QVScriptGetNameOfModule(modules[i])).c_str(),
                         PendingMessage().c_str());
            status = 1;
            continue;
        }
        Disassemble(modules[i]);
    }
    return status;
}

// ---- Running handlers ----

// Prints the pending error and its trace; always status 1.
int CallFailed() {
    QVAutoErrorRef error;
    if (!QVErrorCatch(error.Out())) {
        std::fputs("error: failed without an error\n", stderr);
        return 1;
    }
    std::fprintf(stderr, "error: %s\n", Utf8(QVErrorGetMessage(error)).c_str());
    for (uint32_t level = 0; level < QVErrorGetDepth(error); ++level) {
        QVValueRef target = QVErrorGetTargetAtLevel(error, level);
        std::string file = QVValueGetTypeCode(target) == kQVValueTypeCodeName
                               ? Utf8(static_cast<QVNameRef>(target))
                               : "?";
        std::fprintf(stderr, "  at %s:%u:%u\n", file.c_str(), QVErrorGetRowAtLevel(error, level),
                     QVErrorGetColumnAtLevel(error, level));
    }
    return 1;
}

bool NameOf(const std::string& text, QVAutoNameRef& r_name) {
    QVAutoStringRef string;
    return CreateUtf8String(text.c_str(), string) && QVNameCreate(string, r_name.Out());
}

// The loaded files' modules and the instances taken, released before the machine stops.
class Session {
public:
    ~Session() {
        for (QVScriptInstance* instance : m_instances)
            QVScriptReleaseInstance(instance);
    }

    bool Load(const std::vector<const char*>& files) { return ReadFiles(files, m_modules); }

    // The module's shared instance (a widget module: one fresh instance, kept for the session);
    // false after saying why on the standard error.
    bool InstanceOf(const std::string& module_name, QVScriptInstance*& r_instance) {
        QVAutoNameRef name;
        QVScriptModule* module = nullptr;
        if (!NameOf(module_name, name) || !QVScriptLookupModule(name, module)) {
            std::fprintf(stderr, "moduletool: %s: no such module\n", module_name.c_str());
            return false;
        }
        for (QVScriptInstance* instance : m_instances)
            if (QVScriptGetModuleOfInstance(instance) == module) {
                r_instance = instance;
                return true;
            }
        QVScriptInstance* instance = nullptr;
        if (!QVScriptEnsureModuleIsUsable(module) ||
            !QVScriptCreateInstanceOfModule(module, instance)) {
            std::fprintf(stderr, "moduletool: %s: %s\n", module_name.c_str(),
                         PendingMessage().c_str());
            return false;
        }
        m_instances.push_back(instance);
        r_instance = instance;
        return true;
    }

private:
    QVAutoScriptModuleRefArray m_modules;
    std::vector<QVScriptInstance*> m_instances;
};

// Calls the handler with the argument texts and prints as run prints: 0, 1 or 2.
int CallAndPrint(Session& session, const std::string& module_name, const std::string& handler,
                 const std::vector<std::string>& texts) {
    QVScriptInstance* instance;
    if (!session.InstanceOf(module_name, instance)) return 2;
    QVScriptModule* module = QVScriptGetModuleOfInstance(instance);
    std::vector<QVValueRef> arguments;
    QVScopeExit release([&arguments] {
        for (QVValueRef argument : arguments)
            QVValueRelease(argument);
    });
    for (const std::string& text : texts) {
        QVValueRef argument;
        if (!ModuleToolArgument(text, argument)) return CallFailed();
        arguments.push_back(argument);
    }
    QVAutoNameRef name;
    if (!NameOf(handler, name)) return CallFailed();
    QVValueRef result = nullptr;
    if (!QVScriptCallHandlerOfInstance(instance, name, arguments.data(), uint32_t(arguments.size()),
                                       &result))
        return CallFailed();
    QVAutoValueRef held(result);
    std::printf("%s\n", ModuleToolJson(result).c_str());
    QVScriptDefinition* definition = nullptr;
    if (!QVScriptLookupHandlerDefinitionInModule(module, name, definition)) return 0;
    const QVScriptType& signature = *module->record.types[definition->type];
    for (uint32_t i = 0; i < signature.parameter_count && i < arguments.size(); ++i) {
        uint32_t mode = signature.parameters[i].mode;
        if (mode != 1 && mode != 2) continue;
        std::string parameter =
            i < signature.parameter_name_count ? Utf8(signature.parameter_names[i]) : "";
        std::printf("%s=%s\n", parameter.c_str(), ModuleToolJson(arguments[i]).c_str());
    }
    return 0;
}

// Splits off the leading "--load FILE" pairs.
bool TakeLoads(std::vector<const char*>& x_arguments, std::vector<const char*>& r_files) {
    size_t at = 0;
    while (at < x_arguments.size() && std::strcmp(x_arguments[at], "--load") == 0) {
        if (at + 1 >= x_arguments.size()) return false;
        r_files.push_back(x_arguments[at + 1]);
        at += 2;
    }
    x_arguments.erase(x_arguments.begin(), x_arguments.begin() + long(at));
    return true;
}

int RunHandler(std::vector<const char*> arguments) {
    std::vector<const char*> files;
    if (!TakeLoads(arguments, files) || arguments.size() < 2) return Usage();
    Session session;
    if (!session.Load(files)) return 2;
    std::vector<std::string> texts(arguments.begin() + 2, arguments.end());
    return CallAndPrint(session, arguments[0], arguments[1], texts);
}

// The words of a step line: each a JSON text when one starts there and ends at a space, else
// the characters up to the next space.
std::vector<std::string> StepWords(const std::string& line) {
    std::vector<std::string> words;
    size_t at = 0;
    while (at < line.size()) {
        if (line[at] == ' ' || line[at] == '\t' || line[at] == '\r') {
            at += 1;
            continue;
        }
        size_t end = at;
        QVValueRef value;
        if (ModuleToolReadJson(line, end, value)) {
            QVValueRelease(value);
            if (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r')
                end = at;
        } else {
            QVErrorReset();
        }
        if (end == at)
            while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r')
                end += 1;
        words.push_back(line.substr(at, end - at));
        at = end;
    }
    return words;
}

int Step(Session& session, const std::vector<std::string>& words, size_t number) {
    const std::string& command = words[0];
    if (command == "call" && words.size() >= 3)
        return CallAndPrint(session, words[1], words[2],
                            std::vector<std::string>(words.begin() + 3, words.end()));
    if ((command == "get" && words.size() == 3) || (command == "set" && words.size() == 4)) {
        QVScriptInstance* instance;
        if (!session.InstanceOf(words[1], instance)) return 2;
        QVAutoNameRef name;
        if (!NameOf(words[2], name)) return CallFailed();
        if (command == "get") {
            QVAutoValueRef value;
            if (!QVScriptGetPropertyOfInstance(instance, name, value.Out())) return CallFailed();
            std::printf("%s\n", ModuleToolJson(value).c_str());
            return 0;
        }
        QVAutoValueRef value;
        if (!ModuleToolArgument(words[3], value.Out()) ||
            !QVScriptSetPropertyOfInstance(instance, name, value))
            return CallFailed();
        return 0;
    }
    std::fprintf(stderr, "moduletool: line %u: not a step\n", unsigned(number));
    return 2;
}

int Steps(std::vector<const char*> arguments) {
    std::vector<const char*> files;
    if (!TakeLoads(arguments, files) || arguments.size() != 1) return Usage();
    Session session;
    if (!session.Load(files)) return 2;
    QVAutoStringRef path;
    QVAutoDataRef data;
    if (!CreateUtf8String(arguments[0], path) || !QVSFileGetContents(path, data.Out())) {
        std::fprintf(stderr, "moduletool: %s: %s\n", arguments[0], PendingMessage().c_str());
        return 2;
    }
    std::string text(reinterpret_cast<const char*>(QVDataGetBytePtr(data)), QVDataGetLength(data));
    size_t number = 0;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        number += 1;
        std::vector<std::string> words = StepWords(line);
        if (words.empty() || words[0][0] == '#') continue;
        int status = Step(session, words, number);
        std::fflush(stdout);
        if (status != 0) return status;
    }
    return 0;
}

int Run(int argc, char** argv) {
    if (argc < 2) return Usage();
    std::string command = argv[1];
    std::vector<const char*> arguments(argv + 2, argv + argc);
    if (command == "modules") return arguments.empty() ? Modules() : Usage();
    if (arguments.empty()) return Usage();
    if (command == "interface") return Interface(arguments);
    if (command == "check") return Check(arguments);
    if (command == "disassemble") return DisassembleFiles(arguments);
    if (command == "run") return RunHandler(arguments);
    if (command == "steps") return Steps(arguments);
    return Usage();
}

}  // namespace

int main(int argc, char** argv) {
    gAppProgramName = "moduletool";
    // A library that registers modules does so when it is opened, which must come before the
    // machine reads the registered ones.
    int first = 1;
    while (first + 1 < argc && std::strcmp(argv[first], "--library") == 0) {
#if defined(_WIN32)
        // Libraries register modules through a weak reference, which this system's loader
        // lacks, so none is built for it.
        std::fprintf(stderr, "moduletool: %s: libraries of modules are not opened here\n",
                     argv[first + 1]);
        return 2;
#else
        if (!OpenModuleLibrary(argv[first + 1])) return 2;
#endif
        first += 2;
    }
    argv[first - 1] = argv[0];
    argc -= first - 1;
    argv += first - 1;
    if (!QVInitialize() || !QVSInitialize() || !QVScriptInitialize() ||
        !GiveModuleLibrariesTheirResources()) {
        std::fprintf(stderr, "moduletool: the machine did not start\n");
        return 2;
    }
    int status = Run(argc, argv);
    std::fflush(stdout);
    ForgetModuleLibraries();
    QVScriptFinalize();
    QVSFinalize();
    QVFinalize();
    return status;
}
