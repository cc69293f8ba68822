// Normalisation, case folding and comparison of Unicode text: the first byte chooses the
// compare option and which side is native text; the rest is one text, a NUL, then the other.
// Each normal form and the folding run over the first; the comparisons, searches and hashes
// over both, which must agree with one another.
#include <cstdlib>

#include "foundation/textcompare.h"
#include "foundation/unicode.h"
#include "fuzz/fuzz_input.h"

namespace {

using Transform = bool (*)(const char16_t*, uint32_t, char16_t*&, uint32_t&);

void RunTransform(Transform transform, const std::u16string& text) {
    char16_t* units = nullptr;
    uint32_t count = 0;
    if (transform(text.data(), uint32_t(text.size()), units, count)) QVMemoryDeallocate(units);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzStartFoundation();
    if (size == 0) return 0;
    auto option = QVStringCompareOption(data[0] & 3);
    bool a_native = data[0] & 4, b_native = data[0] & 8;
    FuzzSplit parts(data + 1, size - 1, 0);
    std::u16string a = FuzzUtf8Units(parts.head, parts.head_size);
    std::u16string b = FuzzUtf8Units(parts.tail, parts.tail_size);
    for (Transform transform : {QVUnicodeNormalizeNFC, QVUnicodeNormalizeNFD,
                                QVUnicodeNormalizeNFKC, QVUnicodeNormalizeNFKD, QVUnicodeFold})
        RunTransform(transform, a);
    uint32_t length = uint32_t(a.size());
    // Only the run matters here, not what it answers.
    (void)QVUnicodeIsNormalizedNFC(a.data(), length);
    (void)QVUnicodeIsNormalizedNFKD(a.data(), length);

    const void* a_chars = a_native ? static_cast<const void*>(parts.head) : a.data();
    uint32_t a_length = uint32_t(a_native ? parts.head_size : a.size());
    const void* b_chars = b_native ? static_cast<const void*>(parts.tail) : b.data();
    uint32_t b_length = uint32_t(b_native ? parts.tail_size : b.size());
    int32_t order =
        QVUnicodeCompareText(a_chars, a_length, a_native, b_chars, b_length, b_native, option);
    uint32_t a_part, b_part, offset, found;
    QVUnicodeCommonPrefix(a_chars, a_length, a_native, b_chars, b_length, b_native, option, a_part,
                          b_part);
    QVUnicodeCommonSuffix(a_chars, a_length, a_native, b_chars, b_length, b_native, option, a_part,
                          b_part);
    (void)QVUnicodeTextBeginsWith(a_chars, a_length, a_native, b_chars, b_length, b_native, option,
                                  &a_part);
    (void)QVUnicodeTextEndsWith(a_chars, a_length, a_native, b_chars, b_length, b_native, option,
                                &a_part);
    (void)QVUnicodeFindFirst(a_chars, a_length, a_native, b_chars, b_length, b_native, option,
                             offset);
    (void)QVUnicodeFindLast(a_chars, a_length, a_native, b_chars, b_length, b_native, option,
                            offset);
    (void)QVUnicodeFindWithLength(a_chars, a_length, a_native, b_chars, b_length, b_native, option,
                                  offset, found);
    // Texts equal under the option hash alike under it.
    if (!a_native && !b_native && order == 0 &&
        QVUnicodeHashText(a.data(), uint32_t(a.size()), option) !=
            QVUnicodeHashText(b.data(), uint32_t(b.size()), option))
        std::abort();
    QVErrorReset();
    return 0;
}
