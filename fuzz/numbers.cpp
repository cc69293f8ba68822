// The number readers: the integer grammar over native characters, whole-text integers and
// reals, numbers at an offset, and integers in a base (the first byte chooses the base).
#include <string>

#include "foundation/auto_ref.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzStartFoundation();
    if (size == 0) return 0;
    const uint8_t* rest = data + 1;
    size_t count = size - 1;
    int32_t integer;
    uint32_t end;
    // Only the run matters here, not what it answers.
    (void)QVTextParseInteger(reinterpret_cast<const char*>(rest), uint32_t(count), data[0] & 1,
                             integer, end);
    QVAutoStringRef text(FuzzCreateString(data[0], rest, count));
    if (!text) return 0;
    double real;
    bool flag;
    (void)QVTypeConvertStringToLongInteger(text, integer);
    (void)QVTypeConvertStringToReal(text, real, data[0] & 1);
    (void)QVTypeConvertStringToBool(text, flag);
    QVAutoNumberRef number, whole;
    (void)QVNumberParse(text, number.Out());
    (void)QVNumberParseInteger(text, whole.Out());
    uint32_t length = QVStringGetLength(text);
    uint32_t offset = length == 0 ? 0 : data[0] % (length + 1);
    QVAutoNumberRef part, ranged;
    (void)QVNumberParseOffset(text, offset, length / 2 + 1, ranged.Out());
    uint32_t used;
    (void)QVNumberParseOffsetPartial(text, offset, used, part.Out());
    uint32_t magnitude;
    bool negative, error;
    (void)QVStringParseIntegerInBase(text, data[0] % 40, negative, magnitude, error);
    QVAutoDataRef bytes;
    if (QVDataCreateWithBytes(rest, uint32_t(count), bytes.Out()))
        (void)QVTypeConvertDataToReal(bytes, real, false);
    QVErrorReset();
    return 0;
}
