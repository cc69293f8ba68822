#include "engine/platform/color_space.h"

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
    double scaled = double(value) * 1073741824.0;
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

}  // namespace

extern "C" {

bool QVColorProfileReadHeader(const void* bytes, uint32_t count, QVColorProfileHeader& r_header) {
    if (bytes == nullptr || count < kQVColorProfileHeaderSize + 4) return false;
    const auto* profile = static_cast<const uint8_t*>(bytes);
    uint32_t size = BigEndian32(profile);
    if (size < kQVColorProfileHeaderSize + 4 || size > count) return false;
    if (BigEndian32(profile + 36) != kProfileSignature) return false;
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
    float cofactors[9] = {
        m[4] * m[8] - m[5] * m[7],    -(m[1] * m[8] - m[2] * m[7]), m[1] * m[5] - m[2] * m[4],
        -(m[3] * m[8] - m[5] * m[6]), m[0] * m[8] - m[2] * m[6],    -(m[0] * m[5] - m[2] * m[3]),
        m[3] * m[7] - m[4] * m[6],    -(m[0] * m[7] - m[1] * m[6]), m[0] * m[4] - m[1] * m[3],
    };
    for (int i = 0; i < 9; ++i)
        r_inverse[i] = cofactors[i] / determinant;
    return AllFinite(r_inverse, 9);
}

bool QVColorMatrixFromChromaticities(const QVColorSpaceInfo& info, float r_matrix[9]) {
    const float values[8] = {float(info.white_x), float(info.white_y), float(info.red_x),
                             float(info.red_y),   float(info.green_x), float(info.green_y),
                             float(info.blue_x),  float(info.blue_y)};
    // A white point on the x axis or values out of range would divide into infinities.
    if (!AllFinite(values, 8) || values[1] == 0) return false;
    float primaries[9];
    for (int column = 0; column < 3; ++column) {
        float x = values[2 + column * 2], y = values[3 + column * 2];
        primaries[column] = x;
        primaries[3 + column] = y;
        primaries[6 + column] = 1 - x - y;
    }
    float inverse[9];
    if (!QVColorMatrixInvert(primaries, inverse)) return false;
    float white[3] = {values[0] / values[1], 1, (1 - values[0] - values[1]) / values[1]};
    float scale[3];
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
    double whole = std::floor(256.0 / double(gamma));
    // Shifted left by 8, the field must still fit its 32 bits.
    if (!(whole < 16777216.0)) return false;
    fields.gamma = uint32_t(whole) << 8;
    r_fields = fields;
    return true;
}

}  // extern "C"
