// The calibrated-RGB fields of chromaticities and gamma: the matrix, the fixed-point endpoints
// and gamma field, and the descriptions that give no transform.
#include "engine/platform/color_space.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "tests/engine/platform/cmyk_profile.h"
#include "tests/engine/platform/srgb_space.h"

namespace {

constexpr double kNotANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The matrix is stored by rows, X, Y and Z, with a column each for red, green and blue. A row's
// sum is therefore that component of the white point: 0.4124 + 0.3576 + 0.1805 = 0.9505 for X, and
// 1 for Y.
TEST(ColorSpaceTest, SrgbChromaticitiesGiveTheFamiliarMatrix) {
    float matrix[9];
    ASSERT_TRUE(QVColorMatrixFromChromaticities(SrgbSpace(), matrix));
    const float expected[9] = {0.4124f, 0.3576f, 0.1805f, 0.2126f, 0.7152f,
                               0.0722f, 0.0193f, 0.1192f, 0.9505f};
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(matrix[i], expected[i], 0.0001) << i;
}

TEST(ColorSpaceTest, FixedPointFields) {
    QVCalibratedRGBFields fields;
    ASSERT_TRUE(QVColorCalibratedRGBFields(SrgbSpace(), fields));
    // The field is 256 / gamma cut to a whole number and shifted left by 8. For a gamma of 2.2
    // that is 256 / 2.2 = 116.36, so 116 × 256 = 29696.
    EXPECT_EQ(fields.gamma, 29696u);
    // The red endpoint is the matrix's first column as 2.30 fixed point.
    EXPECT_NEAR(fields.red[0] / 1073741824.0, 0.4124, 0.0001);
    EXPECT_NEAR(fields.red[1] / 1073741824.0, 0.2126, 0.0001);
    // The last element of blue is its Z, the bottom right of the matrix; dividing by 2^30 turns
    // the fixed-point value back into a real one.
    EXPECT_NEAR(fields.blue[2] / 1073741824.0, 0.9505, 0.0001);
    struct Case {
        double gamma;
        uint32_t field;
    };
    // 256 / 1.8 = 142.2 gives 142, and 256 / 300 = 0.85 gives 0. A field of 0 from a large gamma
    // is still a success, unlike a gamma that is itself 0.
    const Case cases[] = {{1.0, 256u << 8}, {1.8, 142u << 8}, {256.0, 1u << 8}, {300.0, 0}};
    for (const Case& c : cases) {
        QVColorSpaceInfo info = SrgbSpace();
        info.gamma = c.gamma;
        ASSERT_TRUE(QVColorCalibratedRGBFields(info, fields)) << c.gamma;
        EXPECT_EQ(fields.gamma, c.field) << c.gamma;
    }
}

TEST(ColorSpaceTest, DescriptionsThatGiveNoTransform) {
    struct Case {
        const char* name;
        void (*change)(QVColorSpaceInfo& info);
    };
    const Case cases[] = {
        {"collinear primaries",
         [](QVColorSpaceInfo& info) {
             // All three points lie on the line x = y, so the triangle they span has no area and
             // no mixture of them can be solved for the white point.
             info.red_x = 0.1, info.red_y = 0.1;
             info.green_x = 0.2, info.green_y = 0.2;
             info.blue_x = 0.3, info.blue_y = 0.3;
         }},
        {"white point y of 0", [](QVColorSpaceInfo& info) { info.white_y = 0; }},
        {"gamma of 0", [](QVColorSpaceInfo& info) { info.gamma = 0; }},
        {"negative gamma", [](QVColorSpaceInfo& info) { info.gamma = -2.2; }},
        {"tiny gamma", [](QVColorSpaceInfo& info) { info.gamma = 1e-30; }},
        {"gamma not a number", [](QVColorSpaceInfo& info) { info.gamma = kNotANumber; }},
        {"chromaticity not finite", [](QVColorSpaceInfo& info) { info.red_x = -kInfinity; }},
        // Far from any real colour, the endpoints do not fit 2.30 fixed point.
        {"endpoints out of range", [](QVColorSpaceInfo& info) { info.white_y = 0.0001; }},
    };
    // Each case starts from a fresh sRGB description, so the one change is the sole reason for the
    // refusal. In the last row the white point's X is x / y, and a y of 0.0001 multiplies x by
    // 10000, far more than two integer bits can hold.
    for (const Case& c : cases) {
        QVColorSpaceInfo info = SrgbSpace();
        c.change(info);
        QVCalibratedRGBFields fields;
        EXPECT_FALSE(QVColorCalibratedRGBFields(info, fields)) << c.name;
        uint8_t profile[kQVCalibratedRGBProfileSize];
        // The profile has to refuse whatever the fields refuse, so both calls are held to the same
        // list.
        EXPECT_FALSE(QVColorCalibratedRGBProfile(info, profile)) << c.name;
    }
    // The second row is twice the first, which makes the determinant 0.
    float singular[9] = {1, 2, 3, 2, 4, 6, 0, 1, 0};
    float inverse[9];
    EXPECT_FALSE(QVColorMatrixInvert(singular, inverse));
}

// sRGB as a profile: a sound header, and the colorants adapted to D50 as the published sRGB
// profiles give them.
TEST(ColorSpaceTest, CalibratedRgbProfile) {
    uint8_t bytes[kQVCalibratedRGBProfileSize];
    ASSERT_TRUE(QVColorCalibratedRGBProfile(SrgbSpace(), bytes));
    QVColorProfileHeader header;
    ASSERT_TRUE(QVColorProfileReadHeader(bytes, sizeof bytes, header));
    EXPECT_EQ(header.size, kQVCalibratedRGBProfileSize);
    EXPECT_EQ(header.data_space, kQVColorProfileSpaceRGB);
    EXPECT_FALSE(header.cmyk);
    // Reads a big-endian signed 16.16 number at a byte offset. The bytes are joined as unsigned
    // and converted afterwards, so a set top bit gives a negative value.
    auto fixed = [&](uint32_t at) {
        auto value = int32_t(uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 |
                             uint32_t(bytes[at + 2]) << 8 | uint32_t(bytes[at + 3]));
        return value / 65536.0;
    };
    // The tags in table order: description, white, the three colorants, the curves.
    struct Colorant {
        // The position in the tag table, counted from 0, not a byte offset.
        uint32_t entry;
        double x, y, z;
    };
    // The three columns add up to the D50 white: X is 0.4361 + 0.3851 + 0.1431 = 0.9643 and Y is
    // 1. Unadapted sRGB colorants would add up to the D65 white instead.
    const Colorant colorants[] = {
        {2, 0.4361, 0.2225, 0.0139}, {3, 0.3851, 0.7169, 0.0971}, {4, 0.1431, 0.0606, 0.7141}};
    for (const Colorant& c : colorants) {
        // The table follows the 128-byte header and a 4-byte count, with 12 bytes an entry:
        // signature, offset, size. Entry 2 is at 128 + 4 + 24 = 156, and its offset field at 160.
        uint32_t at = 128 + 4 + c.entry * 12;
        uint32_t offset = uint32_t(bytes[at + 4]) << 24 | uint32_t(bytes[at + 5]) << 16 |
                          uint32_t(bytes[at + 6]) << 8 | uint32_t(bytes[at + 7]);
        // A colorant takes 20 bytes: 8 of type and reserved space, then X, Y and Z. This stops the
        // test before the reads below could leave the array.
        ASSERT_LT(offset + 20, sizeof bytes);
        EXPECT_NEAR(fixed(offset + 8), c.x, 0.002) << c.entry;
        EXPECT_NEAR(fixed(offset + 12), c.y, 0.002) << c.entry;
        EXPECT_NEAR(fixed(offset + 16), c.z, 0.002) << c.entry;
    }
    // The curve's power is the gamma.
    EXPECT_NEAR(fixed(376 + 12), 2.2, 1.0 / 65536);
}

TEST(ColorSpaceTest, InverseUndoesTheMatrix) {
    // The determinant is 25, so the inverse exists, but its elements are multiples of 1/25 that a
    // float cannot hold exactly; hence the tolerance below.
    const float matrix[9] = {2, 0, 1, 1, 3, 0, 0, 1, 4};
    float inverse[9];
    ASSERT_TRUE(QVColorMatrixInvert(matrix, inverse));
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) {
            float sum = 0;
            for (int k = 0; k < 3; ++k)
                sum += matrix[row * 3 + k] * inverse[k * 3 + column];
            EXPECT_NEAR(sum, row == column ? 1.0f : 0.0f, 1e-6) << row << "," << column;
        }
}

TEST(ColorSpaceTest, ProfileHeaders) {
    const std::string cmyk = cmyk_profile::Make();
    QVColorProfileHeader header = {};
    ASSERT_TRUE(QVColorProfileReadHeader(cmyk.data(), uint32_t(cmyk.size()), header));
    EXPECT_EQ(header.size, cmyk.size());
    EXPECT_EQ(header.data_space, kQVColorProfileSpaceCMYK);
    EXPECT_EQ(header.connection_space, 0x4C616220u);  // "Lab "
    EXPECT_TRUE(header.cmyk);
    // Bytes after the profile's own length are not its.
    std::string longer = cmyk + "trailing bytes";
    // The length passed in is what the buffer holds, while header.size comes from the profile's
    // first four bytes, so the extra text must not change it.
    ASSERT_TRUE(QVColorProfileReadHeader(longer.data(), uint32_t(longer.size()), header));
    EXPECT_EQ(header.size, cmyk.size());

    struct Case {
        const char* name;
        // Alters a copy of the 352-byte profile: the length is at 0, the tag count at 128, and the
        // first tag's offset and size at 136 and 140.
        void (*change)(std::string& bytes);
        bool read;
        bool is_cmyk;
    };
    // The wrapping rows catch sums made in 32 bits. An offset of 0xFFFFFFF0 plus the table's 176
    // bytes wraps to 160, which looks inside the profile. Likewise 0xFFFFFFFF tags of 12 bytes,
    // plus the 132 before them, wrap to 120. Colour spaces other than CMYK are still read, since
    // the header is sound.
    const Case cases[] = {
        {"an RGB profile", [](std::string& b) { b.replace(16, 4, "RGB "); }, true, false},
        {"a grey profile", [](std::string& b) { b.replace(16, 4, "GRAY"); }, true, false},
        {"lower case is another space", [](std::string& b) { b.replace(16, 4, "cmyk"); }, true,
         false},
        {"no tags", [](std::string& b) { cmyk_profile::Put32(b, 128, 0); }, true, true},
        {"cut inside its tags", [](std::string& b) { b.resize(200); }, false, false},
        {"cut inside the header", [](std::string& b) { b.resize(100); }, false, false},
        {"no bytes", [](std::string& b) { b.clear(); }, false, false},
        {"a length beyond the bytes",
         [](std::string& b) { cmyk_profile::Put32(b, 0, uint32_t(b.size() + 1)); }, false, false},
        {"a length below a header", [](std::string& b) { cmyk_profile::Put32(b, 0, 100); }, false,
         false},
        {"no signature", [](std::string& b) { b.replace(36, 4, "xxxx"); }, false, false},
        {"a tag past the end",
         [](std::string& b) { cmyk_profile::Put32(b, 128 + 4 + 8, uint32_t(b.size())); }, false,
         false},
        {"a tag offset that wraps in 32 bits",
         [](std::string& b) { cmyk_profile::Put32(b, 128 + 4 + 4, 0xFFFFFFF0u); }, false, false},
        {"a tag count past the end",
         [](std::string& b) { cmyk_profile::Put32(b, 128, 0x20000000u); }, false, false},
        {"the largest tag count", [](std::string& b) { cmyk_profile::Put32(b, 128, 0xFFFFFFFFu); },
         false, false},
    };
    for (const Case& c : cases) {
        std::string bytes = cmyk;
        c.change(bytes);
        QVColorProfileHeader read = {};
        EXPECT_EQ(QVColorProfileReadHeader(bytes.data(), uint32_t(bytes.size()), read), c.read)
            << c.name;
        // A refused header promises nothing about its fields, so the flag is compared after a
        // successful read alone.
        if (c.read) {
            EXPECT_EQ(read.cmyk, c.is_cmyk) << c.name;
        }
    }
    // The stated length is more than a header needs, so the null pointer itself has to be what is
    // refused.
    EXPECT_FALSE(QVColorProfileReadHeader(nullptr, 1000, header));
}

}  // namespace
