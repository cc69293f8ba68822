// The gzip reader over damaged, truncated and many-member streams; what it reads compresses
// and reads back the same.
#include <cstdlib>

#include "foundation/auto_ref.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzStartFoundation();
    QVAutoDataRef input, output;
    if (!QVDataCreateWithBytes(data, uint32_t(size), input.Out())) return 0;
    // Only the run matters here, not what it answers.
    (void)QVFiltersIsGzipData(input);
    if (QVFiltersDecompressGzip(input, output.Out())) {
        QVAutoDataRef again, back;
        if (QVFiltersCompressGzip(output, again.Out()) &&
            QVFiltersDecompressGzip(again, back.Out()) && !QVDataIsEqualTo(output, back))
            std::abort();
    }
    QVErrorReset();
    return 0;
}
