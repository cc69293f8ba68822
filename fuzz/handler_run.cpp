// Parsing and running a handler: the input (UTF-8) is a line naming the handler, then the
// script; the handler's message (or function call) is sent once the script compiles.
#include "fuzz/fuzz_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzStartEngine();
    std::u16string script = FuzzUtf8Units(data, size);
    size_t end = script.find(u'\n');
    if (end == std::u16string::npos || end == 0) return 0;
    std::u16string name = script.substr(0, end);
    // The first line stays as an empty line so positions match the script's own file.
    script.erase(0, end);
    FuzzRunScript(script, name, {});
    return 0;
}
