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

TEST_F(ServicesTest, ArraySequences) {
    auto make = [](std::initializer_list<const char*> keys, QVArrayRef& r_array) {
        ASSERT_TRUE(QVArrayCreateMutable(r_array));
        for (const char* key : keys)
            ASSERT_TRUE(QVArrayStoreValue(r_array, true, QVNAME(key), kQVTrue));
    };
    const struct {
        std::initializer_list<const char*> keys;
        bool sequence;
    } cases[] = {
        {{}, true},          {{"1"}, true},       {{"2", "1", "3"}, true}, {{"1", "3"}, false},
        {{"0", "1"}, false}, {{"1", "x"}, false}, {{"01", "2"}, false},
    };
    for (const auto& c : cases) {
        QVArrayRef array;
        make(c.keys, array);
        EXPECT_EQ(QVArrayIsSequence(array), c.sequence);
        QVValueRelease(array);
    }
}

TEST_F(ServicesTest, ColorText) {
    QVStringRef text;
    ASSERT_TRUE(QVColorFormat(QVColor{0xFFFF, 0x00FF, 0x8001}, text));
    EXPECT_TRUE(QVStringIsEqualToCString(text, "255,0,128", kQVStringCompareExact));
    QVValueRelease(text);
}

}  // namespace
