// packstandalone [--runtime PROGRAM] [--dat] [--startup FILE] [--aux STACK]... [--external NAME]...
//                [--module FILE]... [--mapping NAME:VALUE]... -o OUTPUT MAINSTACK
//
// Makes a standalone: a copy of the runtime (by default the standalone beside this program)
// whose ".project" section holds the project made of the stacks and the rest, or, with --dat, a
// negative size there and the project in OUTPUT.dat. A stack is a binary stack file or a
// script-only stack; anything else is refused. The section is replaced by objcopy (ELF) or
// x86_64-w64-mingw32-objcopy (PE), run without a shell. Everything is written beside OUTPUT and
// renamed into place at the end, so a failure (one "packstandalone: " line, status 1) leaves no
// partial output.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "apps/common/engine_session.h"
#include "apps/packstandalone/packer.h"

namespace {

const char* const kUsage =
    "usage: packstandalone [--runtime PROGRAM] [--dat] [--startup FILE] [--aux STACK]... "
    "[--external NAME]... [--module FILE]... [--mapping NAME:VALUE]... -o OUTPUT MAINSTACK";

// The options that take a value, and the list each value joins.
bool ParseOptions(int argc, char** argv, PackOptions& r_options, std::string& r_error) {
    for (int at = 1; at < argc; ++at) {
        std::string word = argv[at];
        if (word == "--dat") {
            r_options.dat = true;
            continue;
        }
        std::vector<std::string>* list = word == "--aux"        ? &r_options.auxiliary_stacks
                                         : word == "--external" ? &r_options.externals
                                         : word == "--module"   ? &r_options.modules
                                         : word == "--mapping"  ? &r_options.mappings
                                                                : nullptr;
        std::string* single = word == "--runtime"   ? &r_options.runtime
                              : word == "--startup" ? &r_options.startup
                              : word == "-o"        ? &r_options.output
                                                    : nullptr;
        if (list != nullptr || single != nullptr) {
            if (at + 1 >= argc) {
                r_error = word + " needs a value";
                return false;
            }
            if (list != nullptr)
                list->push_back(argv[++at]);
            else
                *single = argv[++at];
            continue;
        }
        if (word.size() > 1 && word[0] == '-') {
            r_error = "unknown option " + word;
            return false;
        }
        if (!r_options.main_stack.empty()) {
            r_error = kUsage;
            return false;
        }
        r_options.main_stack = word;
    }
    if (r_options.output.empty() || r_options.main_stack.empty()) {
        r_error = kUsage;
        return false;
    }
    return true;
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "packstandalone: %s\n", message.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    gAppProgramName = "packstandalone";
    PackOptions options;
    std::string error;
    if (!ParseOptions(argc, argv, options, error)) return Fail(error);
    // The engine reads the stacks as the standalone will (the script-only parser decides).
    if (!StartEngine(argc, argv)) {
        StopEngine();
        return 1;
    }
    bool packed = PackStandalone(options, error);
    StopEngine();
    return packed ? 0 : Fail(error);
}
