// arrayDecode over any bytes, in both formats (the first byte chooses); an array it decodes
// encodes again in the current format and decodes back.
#include "engine/exec/arrays.h"
#include "engine/script/exec_context.h"
#include "fuzz/fuzz_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzStartEngine();
    QVExecContext context;
    QVAutoDataRef input;
    QVAutoArrayRef array;
    if (QVDataCreateWithBytes(data, uint32_t(size), input.Out()) &&
        QVEvalArrayDecode(context, input, array.Out())) {
        QVAutoDataRef encoded;
        QVAutoArrayRef back;
        if (QVEvalArrayEncode(context, array, nullptr, encoded.Out()))
            (void)QVEvalArrayDecode(context, encoded, back.Out());  // only the run matters
    }
    gQVExecErrors->Clear();
    QVErrorReset();
    return 0;
}
