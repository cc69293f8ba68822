// A small CMYK printer profile made in the test: its one table maps the four inks through a
// grid of 2 points a channel to Lab, where the black ink alone darkens (L* = 100 × (1 − k))
// and cyan alone turns the colour towards green-blue (a* = −40 × c, b* = −30 × c).
#pragma once

#include <cstdint>
#include <string>

namespace cmyk_profile {

inline void Put32(std::string& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char((value >> (24 - 8 * i)) & 0xFF);
}

inline void Append16(std::string& bytes, uint32_t value) {
    bytes += char((value >> 8) & 0xFF);
    bytes += char(value & 0xFF);
}

inline void Append32(std::string& bytes, uint32_t value) {
    Append16(bytes, value >> 16);
    Append16(bytes, value & 0xFFFF);
}

// L* 0 to 100 as 0 to 0xFF00; a* and b* with 0 at 0x8000, 256 a unit.
inline uint32_t LabL(double l) {
    return uint32_t(l * 652.8 + 0.5);
}
inline uint32_t LabAB(double ab) {
    return uint32_t((ab + 128) * 256 + 0.5);
}

inline std::string Make() {
    std::string table;
    table += "mft2";
    Append32(table, 0);
    table += char(4);  // inputs
    table += char(3);  // outputs
    table += char(2);  // grid points
    table += char(0);
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            Append32(table, row == column ? 0x10000 : 0);
    Append16(table, 2);
    Append16(table, 2);
    for (int channel = 0; channel < 4; ++channel) {
        Append16(table, 0);
        Append16(table, 0xFFFF);
    }
    // The first ink varies slowest.
    for (int c = 0; c < 2; ++c)
        for (int m = 0; m < 2; ++m)
            for (int y = 0; y < 2; ++y)
                for (int k = 0; k < 2; ++k) {
                    Append16(table, LabL(100.0 * (1 - k)));
                    Append16(table, LabAB(-40.0 * c * (1 - k)));
                    Append16(table, LabAB(-30.0 * c * (1 - k)));
                }
    for (int channel = 0; channel < 3; ++channel) {
        Append16(table, 0);
        Append16(table, 0xFFFF);
    }
    std::string white;
    white += "XYZ ";
    Append32(white, 0);
    Append32(white, 0xF6D6);
    Append32(white, 0x10000);
    Append32(white, 0xD32D);

    const uint32_t tags = 2, table_at = 128 + 4 + tags * 12;
    const uint32_t white_at = table_at + uint32_t(table.size());
    std::string profile(128, '\0');
    Append32(profile, tags);
    profile += "A2B0";
    Append32(profile, table_at);
    Append32(profile, uint32_t(table.size()));
    profile += "wtpt";
    Append32(profile, white_at);
    Append32(profile, uint32_t(white.size()));
    profile += table;
    profile += white;
    Put32(profile, 0, uint32_t(profile.size()));
    Put32(profile, 8, 0x02100000);
    profile.replace(12, 4, "prtr");
    profile.replace(16, 4, "CMYK");
    profile.replace(20, 4, "Lab ");
    profile.replace(36, 4, "acsp");
    // The D50 illuminant.
    Put32(profile, 68, 0xF6D6);
    Put32(profile, 72, 0x10000);
    Put32(profile, 76, 0xD32D);
    return profile;
}

}  // namespace cmyk_profile
