// The Base64 decoder over any text (the first byte chooses its form); what it decodes encodes
// and decodes back the same.
#include <cstdlib>

#include "foundation/auto_ref.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzStartFoundation();
    if (size == 0) return 0;
    QVAutoStringRef text(FuzzCreateString(data[0], data + 1, size - 1));
    QVAutoDataRef decoded;
    if (!text || !QVFiltersBase64Decode(text, decoded.Out())) return 0;
    QVAutoStringRef encoded;
    QVAutoDataRef back;
    if (QVFiltersBase64Encode(decoded, encoded.Out()) &&
        QVFiltersBase64Decode(encoded, back.Out()) && !QVDataIsEqualTo(decoded, back))
        std::abort();
    QVErrorReset();
    return 0;
}
