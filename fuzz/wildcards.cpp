// Wildcard matching: the first byte chooses the compare option and which side is native text;
// the rest is the text, a NUL, then the pattern. Both the raw matcher and the string's (over a
// range of the text) run.
#include "foundation/auto_ref.h"
#include "foundation/textcompare.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzStartFoundation();
    if (size == 0) return 0;
    auto option = QVStringCompareOption(data[0] & 3);
    bool text_native = data[0] & 4, pattern_native = data[0] & 8;
    FuzzSplit parts(data + 1, size - 1, 0);
    std::u16string text = FuzzUtf8Units(parts.head, parts.head_size);
    std::u16string pattern = FuzzUtf8Units(parts.tail, parts.tail_size);
    const void* text_chars = text_native ? static_cast<const void*>(parts.head) : text.data();
    uint32_t text_length = uint32_t(text_native ? parts.head_size : text.size());
    const void* pattern_chars =
        pattern_native ? static_cast<const void*>(parts.tail) : pattern.data();
    uint32_t pattern_length = uint32_t(pattern_native ? parts.tail_size : pattern.size());
    // Only the run matters here, not what it answers.
    (void)QVUnicodeMatchWildcard(text_chars, text_length, text_native, pattern_chars,
                                 pattern_length, pattern_native, option);
    QVAutoStringRef text_string, pattern_string;
    if (QVStringCreateWithChars(text.data(), text.size(), text_string.Out()) &&
        QVStringCreateWithChars(pattern.data(), pattern.size(), pattern_string.Out())) {
        uint32_t length = QVStringGetLength(text_string);
        uint32_t start = length == 0 ? 0 : (data[0] >> 4) % (length + 1);
        (void)QVStringWildcardMatch(text_string, QVRange{start, length - start}, pattern_string,
                                    option);
    }
    QVErrorReset();
    return 0;
}
