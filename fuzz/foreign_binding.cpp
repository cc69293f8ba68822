// Binding strings of foreign handlers, which compiled modules carry, from any bytes read as
// UTF-8: each is parsed and its texts released; a failure leaves an error to reset.
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "fuzz/fuzz_input.h"
#include "vm/foreign.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzStartFoundation();
    // Module texts are short; long ones add nothing the parser does not see in short ones.
    if (size > 4096) return 0;
    std::u16string units = FuzzUtf8Units(data, size);
    QVAutoStringRef text;
    if (!QVStringCreateWithChars(units.data(), units.size(), text.Out())) {
        QVErrorReset();
        return 0;
    }
    QVScriptForeignBinding binding;
    if (QVScriptParseForeignBinding(text, binding)) QVScriptReleaseForeignBinding(binding);
    QVErrorReset();
    return 0;
}
