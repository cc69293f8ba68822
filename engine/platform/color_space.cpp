/*
 * Turns chromaticities and a gamma into the numbers of a colour transform, and checks the bounds
 * of an embedded profile's bytes. QVColorMatrixFromChromaticities does the shared work:
 * QVColorCalibratedRGBFields packs its matrix into fixed point, and QVColorCalibratedRGBProfile
 * calls that first as a gate, then adapts the same matrix to D50 and writes it out as tags.
 * Matrices are stored row by row, and a colour space's matrix has one primary in each column. No
 * state is kept between calls.
 */
#include "engine/platform/color_space.h"

#include <algorithm>
#include <cmath>

namespace {

float Determinant(const float m[9]) {
    return m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
           m[2] * (m[3] * m[7] - m[4] * m[6]);
}

void Multiply(const float m[9], const float v[3], float r_v[3]) {
    for (int row = 0; row < 3; ++row)
        r_v[row] = m[row * 3] * v[0] + m[row * 3 + 1] * v[1] + m[row * 3 + 2] * v[2];
}

bool AllFinite(const float* values, int count) {
    for (int i = 0; i < count; ++i)
        if (!std::isfinite(values[i])) return false;
    return true;
}

// A value as 2.30 fixed point, truncated; false when it does not fit 32 bits.
bool Fixed230(float value, int32_t& r_fixed) {
    // The factor is 2 to the 30th: 1.0 becomes 1073741824, and the field covers values between -2
    // and 2.
    double scaled = double(value) * 1073741824.0;
    // Written as a negated range test so that NaN, which fails both comparisons, is refused before
    // the cast, where it would be undefined. Exactly -2.0 is refused too.
    if (!(scaled > -2147483648.0 && scaled < 2147483648.0)) return false;
    r_fixed = int32_t(scaled);
    return true;
}

uint32_t BigEndian32(const uint8_t* bytes) {
    return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 |
           uint32_t(bytes[3]);
}

constexpr uint32_t kProfileSignature = 0x61637370;  // "acsp"
constexpr uint32_t kTagEntrySize = 12;

// The D50 white of the connection space, and the Bradford cone response.
constexpr double kD50[3] = {0.9642, 1.0, 0.8249};
constexpr double kBradford[9] = {0.8951, 0.2664, -0.1614, -0.7502, 1.7135,
                                 0.0367, 0.0389, -0.0685, 1.0296};

void Multiply3(const double a[9], const double b[9], double r[9]) {
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            r[row * 3 + column] = a[row * 3] * b[column] + a[row * 3 + 1] * b[3 + column] +
                                  a[row * 3 + 2] * b[6 + column];
}

// Divides the transposed cofactors by the determinant. r must not be the same array as m, whose
// entries are still read after r is first written.
bool Invert3(const double m[9], double r[9]) {
    double det = m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
                 m[2] * (m[3] * m[7] - m[4] * m[6]);
    if (det == 0 || !std::isfinite(det)) return false;
    r[0] = (m[4] * m[8] - m[5] * m[7]) / det;
    r[1] = (m[2] * m[7] - m[1] * m[8]) / det;
    r[2] = (m[1] * m[5] - m[2] * m[4]) / det;
    r[3] = (m[5] * m[6] - m[3] * m[8]) / det;
    r[4] = (m[0] * m[8] - m[2] * m[6]) / det;
    r[5] = (m[2] * m[3] - m[0] * m[5]) / det;
    r[6] = (m[3] * m[7] - m[4] * m[6]) / det;
    r[7] = (m[1] * m[6] - m[0] * m[7]) / det;
    r[8] = (m[0] * m[4] - m[1] * m[3]) / det;
    return true;
}

// The Bradford adaptation from the white to D50.
bool AdaptationToD50(const double white[3], double r_adaptation[9]) {
    double inverse[9];
    if (!Invert3(kBradford, inverse)) return false;
    double scale[9] = {};
    for (int i = 0; i < 3; ++i) {
        // The cone responses of the source white and of D50; their ratio goes on the diagonal, at
        // 0, 4 and 8. A white equal to D50 gives three ratios of 1 and so, up to rounding, the
        // identity.
        double from = kBradford[i * 3] * white[0] + kBradford[i * 3 + 1] * white[1] +
                      kBradford[i * 3 + 2] * white[2];
        double to = kBradford[i * 3] * kD50[0] + kBradford[i * 3 + 1] * kD50[1] +
                    kBradford[i * 3 + 2] * kD50[2];
        if (from == 0) return false;
        scale[i * 4] = to / from;
    }
    double scaled[9];
    // Reads right to left for a column vector: into cone space, scaled there, then back to XYZ.
    // The order matters.
    Multiply3(scale, kBradford, scaled);
    Multiply3(inverse, scaled, r_adaptation);
    return true;
}

// A profile being written: big-endian numbers at an offset.
struct ProfileWriter {
    uint8_t* bytes;
    void Put32(uint32_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = uint8_t(value >> (24 - 8 * i));
    }
    void Put16(uint32_t at, uint16_t value) {
        bytes[at] = uint8_t(value >> 8);
        bytes[at + 1] = uint8_t(value);
    }
    // s15Fixed16, rounded.
    void PutFixed(uint32_t at, double value) {
        // 1.0 becomes 0x00010000 and 0.9642 becomes 63190. The cast through int32_t keeps negative
        // values in two's complement.
        Put32(at, uint32_t(int32_t(std::lround(value * 65536.0))));
    }
    void PutXYZ(uint32_t at, double x, double y, double z) {
        Put32(at, 0x58595A20);  // "XYZ "
        Put32(at + 4, 0);
        PutFixed(at + 8, x);
        PutFixed(at + 12, y);
        PutFixed(at + 16, z);
    }
};

}  // namespace

extern "C" {

bool QVColorProfileReadHeader(const void* bytes, uint32_t count, QVColorProfileHeader& r_header) {
    if (bytes == nullptr || count < kQVColorProfileHeaderSize + 4) return false;
    const auto* profile = static_cast<const uint8_t*>(bytes);
    // From here on the bound is the profile's own length, not count: bytes after it are allowed,
    // but no tag may reach them.
    uint32_t size = BigEndian32(profile);
    if (size < kQVColorProfileHeaderSize + 4 || size > count) return false;
    if (BigEndian32(profile + 36) != kProfileSignature) return false;
    // Held in 64 bits because a count near 2 to the 32nd, times 12, would wrap in 32 bits and pass
    // the test. Nine tags end at 128 + 4 + 108 = 240.
    uint64_t tags = BigEndian32(profile + kQVColorProfileHeaderSize);
    uint64_t table_end = kQVColorProfileHeaderSize + 4 + tags * kTagEntrySize;
    if (table_end > size) return false;
    for (uint64_t tag = 0; tag < tags; ++tag) {
        const uint8_t* entry = profile + kQVColorProfileHeaderSize + 4 + tag * kTagEntrySize;
        uint64_t offset = BigEndian32(entry + 4), length = BigEndian32(entry + 8);
        if (offset + length > size) return false;
    }
    QVColorProfileHeader header;
    header.size = size;
    header.data_space = BigEndian32(profile + 16);
    header.connection_space = BigEndian32(profile + 20);
    header.cmyk = header.data_space == kQVColorProfileSpaceCMYK;
    r_header = header;
    return true;
}

bool QVColorMatrixInvert(const float matrix[9], float r_inverse[9]) {
    float determinant = Determinant(matrix);
    if (determinant == 0) return false;
    const float* m = matrix;
    // All cofactors are computed before the first write, so r_inverse may be the same array as
    // matrix. They are listed already transposed.
    float cofactors[9] = {
        m[4] * m[8] - m[5] * m[7],    -(m[1] * m[8] - m[2] * m[7]), m[1] * m[5] - m[2] * m[4],
        -(m[3] * m[8] - m[5] * m[6]), m[0] * m[8] - m[2] * m[6],    -(m[0] * m[5] - m[2] * m[3]),
        m[3] * m[7] - m[4] * m[6],    -(m[0] * m[7] - m[1] * m[6]), m[0] * m[4] - m[1] * m[3],
    };
    for (int i = 0; i < 9; ++i)
        r_inverse[i] = cofactors[i] / determinant;
    // Catches what the test for 0 lets through: a NaN determinant, or one so small that a division
    // overflows. r_inverse has been written by then.
    return AllFinite(r_inverse, 9);
}

bool QVColorMatrixFromChromaticities(const QVColorSpaceInfo& info, float r_matrix[9]) {
    const float values[8] = {float(info.white_x), float(info.white_y), float(info.red_x),
                             float(info.red_y),   float(info.green_x), float(info.green_y),
                             float(info.blue_x),  float(info.blue_y)};
    // A white point on the x axis or values out of range would divide into infinities.
    if (!AllFinite(values, 8) || values[1] == 0) return false;
    // Each column is x, y and z = 1 - x - y of one primary: its direction in XYZ, not yet its
    // brightness.
    float primaries[9];
    for (int column = 0; column < 3; ++column) {
        float x = values[2 + column * 2], y = values[3 + column * 2];
        primaries[column] = x;
        primaries[3 + column] = y;
        primaries[6 + column] = 1 - x - y;
    }
    float inverse[9];
    if (!QVColorMatrixInvert(primaries, inverse)) return false;
    // The white in XYZ at Y = 1: white_x 0.3127 and white_y 0.3290 give about 0.9505, 1 and
    // 1.0891.
    float white[3] = {values[0] / values[1], 1, (1 - values[0] - values[1]) / values[1]};
    float scale[3];
    // Solves for how much of each primary adds up to the white. Scaling the columns by it makes
    // RGB (1, 1, 1) land on that white.
    Multiply(inverse, white, scale);
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            r_matrix[row * 3 + column] = primaries[row * 3 + column] * scale[column];
    return AllFinite(r_matrix, 9);
}

bool QVColorCalibratedRGBFields(const QVColorSpaceInfo& info, QVCalibratedRGBFields& r_fields) {
    float matrix[9];
    auto gamma = float(info.gamma);
    if (!std::isfinite(gamma) || !(gamma > 0) || !QVColorMatrixFromChromaticities(info, matrix))
        return false;
    QVCalibratedRGBFields fields;
    int32_t* endpoints[3] = {fields.red, fields.green, fields.blue};
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            if (!Fixed230(matrix[row * 3 + column], endpoints[column][row])) return false;
    // 1/gamma with 8 fractional bits, rounded down: gamma 2.2 gives 116.36, so 116, and the field
    // becomes 116 << 8 = 29696, or 0x7400.
    double whole = std::floor(256.0 / double(gamma));
    // Shifted left by 8, the field must still fit its 32 bits.
    if (!(whole < 16777216.0)) return false;
    fields.gamma = uint32_t(whole) << 8;
    r_fields = fields;
    return true;
}

bool QVColorCalibratedRGBProfile(const QVColorSpaceInfo& info,
                                 uint8_t (&r_bytes)[kQVCalibratedRGBProfileSize]) {
    // A space the logical colour space's fields cannot hold is refused here too.
    QVCalibratedRGBFields fields;
    float matrix[9];
    // The fields themselves are not used; the call is the check, and it also rules out a white_y
    // of 0 before the divisions below.
    if (!QVColorCalibratedRGBFields(info, fields) || !QVColorMatrixFromChromaticities(info, matrix))
        return false;
    // The matrix takes RGB white to the space's white at Y 1.
    double white[3] = {info.white_x / info.white_y, 1.0,
                       (1.0 - info.white_x - info.white_y) / info.white_y};
    double adaptation[9];
    if (!AdaptationToD50(white, adaptation)) return false;
    double to_xyz[9];
    for (int i = 0; i < 9; ++i)
        to_xyz[i] = matrix[i];
    double adapted[9];
    Multiply3(adaptation, to_xyz, adapted);
    // Keeps each colorant within the 16 signed integer bits that PutFixed writes.
    for (double value : adapted)
        if (!std::isfinite(value) || std::fabs(value) >= 32767) return false;

    // The header, a table of nine tags, then the tags; the curve serves the three channels.
    constexpr uint32_t kTags = 128, kDescription = 240, kWhite = 296, kColorants = 316,
                       kCurve = 376, kAdaptation = 392;
    static const char16_t kName[] = u"calibrated RGB";
    // Without the ending NUL: 14 units, 28 bytes. The description takes 28 + 28 = 56 bytes and
    // ends at 296, exactly where kWhite starts, so a longer name means moving the later offsets
    // and raising the total size.
    constexpr uint32_t kNameUnits = sizeof(kName) / sizeof(char16_t) - 1;
    // Starts as zeros, so header and tag fields not written below stay 0. r_bytes is filled only
    // once the whole profile is done.
    uint8_t bytes[kQVCalibratedRGBProfileSize] = {};
    ProfileWriter out{bytes};
    out.Put32(0, kQVCalibratedRGBProfileSize);
    out.Put32(8, 0x04300000);
    out.Put32(12, 0x6D6E7472);  // "mntr"
    out.Put32(16, kQVColorProfileSpaceRGB);
    out.Put32(20, 0x58595A20);  // "XYZ "
    out.Put32(36, kProfileSignature);
    out.PutFixed(68, kD50[0]);
    out.PutFixed(72, kD50[1]);
    out.PutFixed(76, kD50[2]);
    struct Tag {
        uint32_t signature, offset, size;
    };
    const Tag tags[9] = {
        {0x64657363, kDescription, 28 + 2 * kNameUnits},  // "desc"
        {0x77747074, kWhite, 20},                         // "wtpt"
        {0x7258595A, kColorants, 20},                     // "rXYZ"
        {0x6758595A, kColorants + 20, 20},                // "gXYZ"
        {0x6258595A, kColorants + 40, 20},                // "bXYZ"
        {0x72545243, kCurve, 16},                         // "rTRC"
        {0x67545243, kCurve, 16},                         // "gTRC"
        {0x62545243, kCurve, 16},                         // "bTRC"
        {0x63686164, kAdaptation, 44},                    // "chad"
    };
    out.Put32(kTags, 9);
    for (uint32_t i = 0; i < 9; ++i) {
        out.Put32(kTags + 4 + i * kTagEntrySize, tags[i].signature);
        out.Put32(kTags + 8 + i * kTagEntrySize, tags[i].offset);
        out.Put32(kTags + 12 + i * kTagEntrySize, tags[i].size);
    }
    // One English record of UTF-16 text.
    out.Put32(kDescription, 0x6D6C7563);  // "mluc"
    out.Put32(kDescription + 8, 1);
    out.Put32(kDescription + 12, 12);
    out.Put16(kDescription + 16, 0x656E);  // "en"
    out.Put16(kDescription + 18, 0x5553);  // "US"
    out.Put32(kDescription + 20, 2 * kNameUnits);
    // Counted from the start of the tag: 16 bytes of tag header and one 12-byte record precede the
    // text.
    out.Put32(kDescription + 24, 28);
    for (uint32_t i = 0; i < kNameUnits; ++i)
        out.Put16(kDescription + 28 + 2 * i, uint16_t(kName[i]));
    // D50 and not the space's own white, because the colorants are already adapted; the chad
    // matrix records that step.
    out.PutXYZ(kWhite, kD50[0], kD50[1], kD50[2]);
    for (int column = 0; column < 3; ++column)
        out.PutXYZ(kColorants + 20 * uint32_t(column), adapted[column], adapted[3 + column],
                   adapted[6 + column]);
    // A parametric curve of the first kind: the power alone.
    out.Put32(kCurve, 0x70617261);  // "para"
    out.Put16(kCurve + 8, 0);
    // Gamma itself, not the 1/gamma of the calibrated fields: this curve goes from device values
    // to linear light.
    out.PutFixed(kCurve + 12, info.gamma);
    out.Put32(kAdaptation, 0x73663332);  // "sf32"
    for (uint32_t i = 0; i < 9; ++i)
        out.PutFixed(kAdaptation + 8 + 4 * i, adaptation[i]);
    std::copy(bytes, bytes + kQVCalibratedRGBProfileSize, r_bytes);
    return true;
}

}  // extern "C"
