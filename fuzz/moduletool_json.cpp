// moduletool's JSON: an argument text read as a value (or taken as a string), the values read
// one after another as a step line's words are, and each value written back.
#include <string>

#include "apps/moduletool/json.h"
#include "foundation/error.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzStartFoundation();
    std::string text(reinterpret_cast<const char*>(data), size);
    QVValueRef value;
    if (ModuleToolArgument(text, value)) {
        (void)ModuleToolJson(value);
        QVValueRelease(value);
    }
    size_t at = 0;
    while (at < text.size()) {
        size_t before = at;
        if (ModuleToolReadJson(text, at, value)) {
            (void)ModuleToolJson(value);
            QVValueRelease(value);
        }
        if (at == before) at += 1;
    }
    QVErrorReset();
    return 0;
}
