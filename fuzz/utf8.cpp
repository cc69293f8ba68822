// The UTF-8 decoders: counting and converting into buffers of every size up to the need, the
// string made from UTF-8 bytes, and the way back.
#include <string>
#include <vector>

#include "foundation/auto_ref.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzStartFoundation();
    auto bytes = reinterpret_cast<const char*>(data);
    size_t need = QVUTF8ToUTF16Units(bytes, size, nullptr, 0);
    std::vector<char16_t> units(need + 1);
    // A short buffer must be filled without writing past it.
    QVUTF8ToUTF16Units(bytes, size, units.data(), need / 2);
    size_t count = QVUTF8ToUTF16Units(bytes, size, units.data(), need);
    std::vector<char16_t> other(QVUTF8ToUTF16(bytes, size, nullptr, 0) / 2 + 1);
    QVUTF8ToUTF16(bytes, size, other.data(), other.size() * 2);
    std::string back(count * 3, '\0');
    QVUTF16UnitsToUTF8(units.data(), count, back.data(), back.size());
    QVAutoStringRef string;
    if (QVStringCreateWithBytes(data, size, kQVStringEncodingUTF8, false, string.Out())) {
        QVAutoDataRef encoded;
        // Only the run matters here, not what it answers.
        (void)QVStringEncode(string, kQVStringEncodingUTF8, false, encoded.Out());
    }
    QVErrorReset();
    return 0;
}
