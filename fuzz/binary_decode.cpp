// binaryDecode over any format and bytes: the format (native text) up to the first NUL, the
// data after it, into four slots; what it decodes is encoded again with the same format.
#include <vector>

#include "engine/exec/encodings.h"
#include "engine/script/exec_context.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/fuzz_script.h"

namespace {

// Whether a count in the format has more than six digits: such a format asks for an output of
// gigabytes, which the engine would try to make and the fuzzer's memory limit would report.
bool NamesAHugeCount(const uint8_t* format, size_t size) {
    size_t run = 0;
    for (size_t i = 0; i < size; ++i) {
        run = format[i] >= '0' && format[i] <= '9' ? run + 1 : 0;
        if (run > 6) return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzStartEngine();
    FuzzSplit parts(data, size, 0);
    if (NamesAHugeCount(parts.head, parts.head_size)) return 0;
    QVExecContext context;
    QVAutoStringRef format;
    QVAutoDataRef input;
    if (QVStringCreateWithNativeChars(reinterpret_cast<const char*>(parts.head), parts.head_size,
                                      format.Out()) &&
        QVDataCreateWithBytes(parts.tail, uint32_t(parts.tail_size), input.Out())) {
        QVValueRef slots[4] = {};
        uint32_t count = 0, skipped = 0;
        if (QVStringsEvalBinaryDecode(context, format, input, slots, 4, count, skipped)) {
            std::vector<QVValueRef> values;
            for (QVValueRef slot : slots)
                values.push_back(slot != nullptr ? slot : kQVEmptyString);
            QVAutoDataRef encoded;
            // Only the run matters here, not what it answers.
            (void)QVStringsEvalBinaryEncode(context, format, values.data(), 4, encoded.Out());
            for (QVValueRef slot : slots)
                if (slot != nullptr) QVValueRelease(slot);
        }
    }
    gQVExecErrors->Clear();
    QVErrorReset();
    return 0;
}
