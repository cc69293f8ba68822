// moduletool: looks at compiled builder-language modules, with the machine started and every
// built-in module loaded.
//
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
//
// A file that does not read prints nothing on the standard output and "moduletool: FILE:
// MESSAGE" on the standard error, with exit status 2; so does a bad command line, with a usage
// line.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "apps/common/engine_session.h"
#include "foundation/auto_ref.h"
#include "foundation/foundation.h"
#include "foundation/system/system.h"
#include "vm/bytecode.h"
#include "vm/module.h"
#include "vm/script.h"

namespace {

const char* const kUsage =
    "usage: moduletool modules | interface FILE... | interface --builtin NAME | check FILE... | "
    "disassemble FILE...\n";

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

int Run(int argc, char** argv) {
    if (argc < 2) return Usage();
    std::string command = argv[1];
    std::vector<const char*> arguments(argv + 2, argv + argc);
    if (command == "modules") return arguments.empty() ? Modules() : Usage();
    if (arguments.empty()) return Usage();
    if (command == "interface") return Interface(arguments);
    if (command == "check") return Check(arguments);
    if (command == "disassemble") return DisassembleFiles(arguments);
    return Usage();
}

}  // namespace

int main(int argc, char** argv) {
    gAppProgramName = "moduletool";
    if (!QVInitialize() || !QVSInitialize() || !QVScriptInitialize()) {
        std::fprintf(stderr, "moduletool: the machine did not start\n");
        return 2;
    }
    int status = Run(argc, argv);
    std::fflush(stdout);
    QVScriptFinalize();
    QVSFinalize();
    QVFinalize();
    return status;
}
