// The script-only stack reader over any bytes: the first byte chooses the encoding (0: the
// byte-order mark decides, as for a file). A stack it makes is written as its text and read
// again, and must come back with the same name, behaviour, script and line endings (unless
// the text holds what UTF-8 cannot).
#include <cstdio>
#include <cstdlib>

#include "engine/objects/parent_script.h"
#include "engine/stacks/script_only.h"
#include "engine/stacks/stack.h"
#include "foundation/string_convert.h"
#include "fuzz/fuzz_script.h"

namespace {

const QVStringEncoding kEncodings[] = {kQVStringEncodingNative, kQVStringEncodingUTF8,
                                       kQVStringEncodingUTF16LE, kQVStringEncodingUTF16BE};

QVStack* ReadAsFile(const uint8_t* data, size_t size) {
    QVAutoStringRef text;
    QVStack* stack = nullptr;
    if (QVScriptOnlyTextFromBytes(data, uint32_t(size), text.Out()))
        // No stack is the answer for text that is none; the caller looks at that.
        (void)QVScriptOnlyStackParseText(text, stack);
    return stack;
}

QVNameRef BehaviorName(QVStack* stack) {
    QVParentScript* behavior = stack->GetBehaviorParentScript();
    return behavior != nullptr ? behavior->GetStackName() : nullptr;
}

bool SameString(QVStringRef left, QVStringRef right) {
    if (left == nullptr || right == nullptr) return left == right;
    return QVStringIsEqualTo(left, right, kQVStringCompareExact);
}

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "fuzz_script_only: %s differs after writing and reading again\n", what);
    std::abort();
}

// UTF-8 has no form for an unpaired surrogate: such text cannot come back the same.
bool HasLoneSurrogate(QVStringRef text) {
    uint32_t length = QVStringGetLength(text);
    for (uint32_t i = 0; i < length; ++i) {
        char16_t unit = QVStringGetCharAtIndex(text, i);
        if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < length) {
            char16_t next = QVStringGetCharAtIndex(text, i + 1);
            if (next >= 0xDC00 && next < 0xE000) {
                ++i;
                continue;
            }
        }
        if (unit >= 0xD800 && unit < 0xE000) return true;
    }
    return false;
}

// The text written reads back as the same stack; memory running out proves nothing.
void CheckRoundTrip(QVStack* stack) {
    QVAutoStringRef text;
    char* bytes = nullptr;
    size_t length = 0;
    if (!QVScriptOnlyStackCopyText(stack, text.Out()) || HasLoneSurrogate(text) ||
        !QVStringConvertToUTF8(text, bytes, length))
        return;
    QVStack* again = QVScriptOnlyStackParse(bytes, uint32_t(length), kQVStringEncodingUTF8);
    QVMemoryDeallocate(bytes);
    if (again == nullptr) Fail("the stack");
    QVNameRef behavior = BehaviorName(stack), behavior_again = BehaviorName(again);
    if (!QVNameIsEqualTo(stack->GetName(), again->GetName(), kQVStringCompareExact))
        Fail("the name");
    if (!SameString(stack->GetScript(), again->GetScript())) Fail("the script");
    if (stack->GetLineEndingStyle() != again->GetLineEndingStyle()) Fail("the line endings");
    if ((behavior == nullptr) != (behavior_again == nullptr) ||
        (behavior != nullptr && !QVNameIsEqualTo(behavior, behavior_again, kQVStringCompareExact)))
        Fail("the behaviour");
    delete again;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzStartEngine();
    if (size < 1 || size > UINT32_MAX) return 0;
    uint8_t selector = data[0] % (std::size(kEncodings) + 1);
    QVStack* stack = selector == 0 ? ReadAsFile(data + 1, size - 1)
                                   : QVScriptOnlyStackParse(data + 1, uint32_t(size - 1),
                                                            kEncodings[selector - 1]);
    if (stack != nullptr) {
        CheckRoundTrip(stack);
        delete stack;
    }
    QVErrorReset();
    return 0;
}
