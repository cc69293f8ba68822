// Colour spaces that image decoders describe, and the calibrated-RGB fields a colour transform
// is made from: the RGB-to-XYZ matrix of the chromaticities (single precision, as the system's
// colour space record holds it) and its fixed-point endpoints and gamma.
#pragma once

#include <cstdint>

enum : uint32_t {
    kQVColorSpaceCalibratedRGB = 1,
    kQVColorSpaceStandardRGB = 2,
    kQVColorSpaceEmbeddedProfile = 3,
};

// What a decoder read: chromaticities and gamma (kind 1), the standard space with a rendering
// intent (kind 2), or the bytes of an embedded profile (kind 3), which stay the decoder's.
struct QVColorSpaceInfo {
    uint32_t kind;
    double white_x, white_y;
    double red_x, red_y;
    double green_x, green_y;
    double blue_x, blue_y;
    double gamma;
    const void* profile;
    uint32_t profile_size;
    uint32_t intent;  // kind 2's rendering intent
};

// The endpoints of red, green and blue (XYZ, each as 2.30 fixed point) and the gamma field
// shared by the three channels (1/gamma as 16.16 with 8 fractional bits).
struct QVCalibratedRGBFields {
    int32_t red[3];
    int32_t green[3];
    int32_t blue[3];
    uint32_t gamma;
};

// What the header of an embedded profile says, read from its bytes before the system sees them.
struct QVColorProfileHeader {
    // The profile's own length, at most the bytes given.
    uint32_t size;
    // The signatures of the data's colour space ("RGB ", "CMYK", ...) and of the connection
    // space, as big-endian numbers.
    uint32_t data_space;
    uint32_t connection_space;
    // The data are four channels of cyan, magenta, yellow and black.
    bool cmyk;
};

constexpr uint32_t kQVColorProfileHeaderSize = 128;
// The length of the profile QVColorCalibratedRGBProfile writes.
constexpr uint32_t kQVCalibratedRGBProfileSize = 436;
constexpr uint32_t kQVColorProfileSpaceCMYK = 0x434D594B;  // "CMYK"
constexpr uint32_t kQVColorProfileSpaceRGB = 0x52474220;   // "RGB "

extern "C" {

// False when the bytes cannot be a profile: shorter than a header, a length field below a
// header or beyond the bytes, no "acsp" signature, or a tag table or tag that reaches past the
// profile's length. A file may hold any bytes, and the system must only read what is there.
[[nodiscard]] bool QVColorProfileReadHeader(const void* bytes, uint32_t count,
                                            QVColorProfileHeader& r_header);

// The inverse of a row-by-row 3×3 matrix by cofactors; false when the determinant is 0.
[[nodiscard]] bool QVColorMatrixInvert(const float matrix[9], float r_inverse[9]);
// M = P · diag(P⁻¹ · W) of the chromaticities, row by row. False for a white point y of 0,
// anything not finite, or primaries that give no inverse.
[[nodiscard]] bool QVColorMatrixFromChromaticities(const QVColorSpaceInfo& info, float r_matrix[9]);
// The fields of the calibrated space; false when the matrix cannot be made, the gamma is not
// above 0 or not finite, or a value does not fit its fixed-point field.
[[nodiscard]] bool QVColorCalibratedRGBFields(const QVColorSpaceInfo& info,
                                              QVCalibratedRGBFields& r_fields);
// The calibrated space as an ICC matrix and curve profile (version 4.3, a display's RGB over
// XYZ): the primaries' colorants adapted to the D50 connection space by the Bradford transform
// (with the adaptation in its "chad" tag) and one gamma curve for the three channels. False
// whenever QVColorCalibratedRGBFields is.
[[nodiscard]] bool QVColorCalibratedRGBProfile(const QVColorSpaceInfo& info,
                                               uint8_t (&r_bytes)[kQVCalibratedRGBProfileSize]);

}  // extern "C"
