/*
 * Checks the layer's random bytes and reals, and the architecture name it reports. The rule that
 * turns bits into a real is tested with exact values, while the random sources are held only to
 * length, range and variety, which chance alone will practically never upset.
 */
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "foundation/system/system.h"
#include "foundation/system/system_private.h"
#include "tests/foundation/system/system_fixture.h"

namespace {

using RandomTest = SystemTest;

std::string Bytes(QVDataRef data) {
    return std::string(reinterpret_cast<const char*>(QVDataGetBytePtr(data)),
                       QVDataGetLength(data));
}

uint64_t BitsOf(double value) {
    uint64_t bits;
    // Copying the bytes is defined behaviour, where reading the double through a uint64_t pointer
    // would not be.
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

TEST_F(RandomTest, Data) {
    Owned<QVDataRef> empty;
    ASSERT_TRUE(QVSRandomData(0, empty.out()));
    EXPECT_EQ(QVDataGetLength(empty), 0u);

    Owned<QVDataRef> first, second;
    ASSERT_TRUE(QVSRandomData(32, first.out()));
    ASSERT_TRUE(QVSRandomData(32, second.out()));
    EXPECT_EQ(QVDataGetLength(first), 32u);
    EXPECT_FALSE(QVDataIsMutable(first));
    EXPECT_NE(Bytes(first), Bytes(second));

    // More than the system gives in one request; every byte value turns up.
    Owned<QVDataRef> large;
    ASSERT_TRUE(QVSRandomData(100000, large.out()));
    bool seen[256] = {};
    for (unsigned char byte : Bytes(large))
        seen[byte] = true;
    // Each value is expected about 390 times in 100000 bytes, so a missing one points to a fault,
    // not to chance.
    for (int byte = 0; byte < 256; ++byte)
        EXPECT_TRUE(seen[byte]) << byte;
}

TEST_F(RandomTest, RealsFromBits) {
    struct Case {
        uint64_t bits;
        double real;
    };
    // The result is the significand scaled into [1, 2), less 1; sign and exponent drop out. So
    // 3.0, which is 1.5 * 2, gives 0.5, and so do the bits 3, a subnormal equal to 1.5 * 2^-1073.
    const Case cases[] = {
        {0, 0},
        {BitsOf(-0.0), 0},
        {BitsOf(1.0), 0},
        {BitsOf(1.5), 0.5},
        {BitsOf(-1.75), 0.75},
        {BitsOf(3.0), 0.5},
        {0x3FFFFFFFFFFFFFFFu, 1 - std::ldexp(1.0, -52)},
        {BitsOf(std::numeric_limits<double>::max()), 1 - std::ldexp(1.0, -52)},
        {1, 0},  // the smallest subnormal
        {3, 0.5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QVSRandomRealFromBits(c.bits), c.real) << std::hex << c.bits;
}

TEST_F(RandomTest, RealsLieInTheUnitInterval) {
    double first = QVSRandomReal();
    bool varied = false;
    for (int i = 0; i < 1000; ++i) {
        double real = QVSRandomReal();
        ASSERT_GE(real, 0.0);
        ASSERT_LT(real, 1.0);
        // A source stuck at one value would pass both range checks.
        varied = varied || real != first;
    }
    EXPECT_TRUE(varied);
    EXPECT_FALSE(QVErrorIsPending());
}

TEST_F(RandomTest, Architecture) {
    Owned<QVStringRef> name;
    ASSERT_TRUE(QVSInfoGetArchitecture(name.out()));
    EXPECT_EQ(Utf8(name), "x86_64");
}

}  // namespace
