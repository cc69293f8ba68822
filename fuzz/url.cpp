// The URL decoder over any text (the first byte chooses its form), and the encoder over what
// it yields.
#include "foundation/auto_ref.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzStartFoundation();
    if (size == 0) return 0;
    QVAutoStringRef text(FuzzCreateString(data[0], data + 1, size - 1));
    QVAutoStringRef decoded, encoded;
    // Only the run matters here, not what it answers.
    if (text && QVFiltersURLDecode(text, decoded.Out()))
        (void)QVFiltersURLEncode(decoded, encoded.Out());
    QVErrorReset();
    return 0;
}
