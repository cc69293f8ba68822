// The array and colour helpers of the script core.
#include "engine/script/services.h"

#include <gtest/gtest.h>

#include <initializer_list>

#include "foundation/array.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "tests/foundation/foundation_fixture.h"

namespace {

class ServicesTest : public FoundationTest {};

// A sequence has the keys 1 to n, stored in whatever order: 2, 1, 3 passes, while 1, 3 has a gap
// and 0, 1 starts too low. The empty array passes too. The key 01 is not taken for 1.
TEST_F(ServicesTest, ArraySequences) {
    auto make = [](std::initializer_list<const char*> keys, Owned<QVArrayRef>& r_array) {
        ASSERT_TRUE(QVArrayCreateMutable(r_array.out()));
        for (const char* key : keys) {
            QVNameRef name = QVNAME(key);
            ASSERT_NE(name, nullptr);
            ASSERT_TRUE(QVArrayStoreValue(r_array, true, name, kQVTrue));
        }
    };
    const struct {
        std::initializer_list<const char*> keys;
        bool sequence;
    } cases[] = {
        {{}, true},          {{"1"}, true},       {{"2", "1", "3"}, true}, {{"1", "3"}, false},
        {{"0", "1"}, false}, {{"1", "x"}, false}, {{"01", "2"}, false},
    };
    for (const auto& c : cases) {
        Owned<QVArrayRef> array;
        // A fatal failure inside the lambda ends just the lambda, so it has to be caught here to
        // stop the test.
        ASSERT_NO_FATAL_FAILURE(make(c.keys, array));
        EXPECT_EQ(QVArrayIsSequence(array), c.sequence);
    }
}

TEST_F(ServicesTest, ColorText) {
    QVStringRef text;
    // Each 16-bit part gives its high byte: 0x00FF becomes 0, where rounding would give 1, and
    // 0x8001 becomes 128.
    ASSERT_TRUE(QVColorFormat(QVColor{0xFFFF, 0x00FF, 0x8001}, text));
    EXPECT_TRUE(QVStringIsEqualToCString(text, "255,0,128", kQVStringCompareExact));
    QVValueRelease(text);
}

}  // namespace
