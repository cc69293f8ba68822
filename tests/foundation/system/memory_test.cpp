#include <cstdint>
#include <cstring>
#include <vector>

#include "foundation/system/system.h"
#include "tests/foundation/system/system_fixture.h"

namespace {

using MemoryTest = SystemTest;

// The huge-page hint is advice on memory in use: whatever the block's size and alignment, the
// bytes inside it and around it stay as they were and stay writable.
TEST_F(MemoryTest, TheHugePageHintKeepsTheBlocksBytes) {
    struct Case {
        const char* name;
        size_t size;
        size_t offset;  // of the advised block inside the allocation
    };
    constexpr size_t kMiB = size_t(1) << 20;
    const Case cases[] = {
        {"a small block", 4096, 0},
        {"just under a huge page", 2 * kMiB - 1, 16},
        {"a few huge pages, unaligned", 5 * kMiB + 123, 7},
        {"many huge pages", 17 * kMiB, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes(c.size + 2 * c.offset + 64);
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = uint8_t(i * 131 + 7);
        std::vector<uint8_t> before = bytes;
        QVSMemoryAdviseHugePages(bytes.data() + c.offset, c.size);
        ASSERT_TRUE(bytes == before);
        for (size_t i = 0; i < bytes.size(); i += 4093)
            bytes[i] ^= 0xFF;
        for (size_t i = 0; i < bytes.size(); i += 4093)
            ASSERT_EQ(bytes[i], uint8_t(before[i] ^ 0xFF)) << i;
    }
    QVSMemoryAdviseHugePages(nullptr, 0);
}

}  // namespace
