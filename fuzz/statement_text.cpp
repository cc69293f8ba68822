// The placeholder scan of the database driver: the first byte is the number of bind values,
// the rest the statement's text. The answer must stay inside the text and name only values
// that were given.
#include <cstdlib>
#include <vector>

#include "drivers/orabridge/statement_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    int32_t value_count = data[0];
    const char* text = reinterpret_cast<const char*>(data + 1);
    size_t length = size - 1;
    // Exactly the room the driver gives: the bytes of the text and a NUL.
    std::vector<char> out(length + 1);
    int32_t room = value_count;
    if (size_t(room) > length / 2 + 1) room = int32_t(length / 2 + 1);
    std::vector<int32_t> numbers(size_t(room) + 1);
    size_t written = 0;
    int32_t count = 0;
    if (!QVStatementRewritePlaceholders(text, length, value_count, out.data(), written,
                                        numbers.data(), room, count))
        return 0;
    if (written > length || out[written] != '\0' || count < 0 || count > room) std::abort();
    for (int32_t i = 0; i < count; ++i)
        if (numbers[size_t(i)] < 1 || numbers[size_t(i)] > value_count) std::abort();
    return 0;
}
