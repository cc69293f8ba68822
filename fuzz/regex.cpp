// Regular expressions: the first byte chooses the case rule; the rest is the pattern, a NUL,
// then the subject (both UTF-8). The pattern compiles through the cache and runs over the whole
// subject and over a part of it.
#include "engine/exec/regex.h"
#include "foundation/auto_ref.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzStartFoundation();
    if (size == 0) return 0;
    FuzzSplit parts(data + 1, size - 1, 0);
    std::u16string pattern_units = FuzzUtf8Units(parts.head, parts.head_size);
    std::u16string subject_units = FuzzUtf8Units(parts.tail, parts.tail_size);
    QVAutoStringRef pattern, subject;
    if (!QVStringCreateWithChars(pattern_units.data(), pattern_units.size(), pattern.Out()) ||
        !QVStringCreateWithChars(subject_units.data(), subject_units.size(), subject.Out()))
        return 0;
    if (QVRegexMatch* match = QVRegexCompile(pattern, data[0] & 1)) {
        uint32_t length = QVStringGetLength(subject);
        // Only the runs matter here, not what they answer.
        (void)match->Exec(subject, QVRange{0, length});
        (void)match->Exec(subject, QVRange{length / 3, length - length / 3});
        match->GetGroupCount();
        delete match;
    }
    QVErrorReset();
    return 0;
}
