// The Windows display's colour transforms under Wine: calibrated RGB and embedded profiles
// towards the screen's sRGB profile, pixels converted in place, the descriptions that give no
// transform, and calibrated RGB against an outside reference (tests/scripts/
// colour-reference-test).
#ifdef _WIN32

#include <windows.h>
// After windows.h, which the colour-management header needs.
#include <icm.h>
// The display's own CreateColorTransform is no system call.
#undef CreateColorTransform

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "engine/platform/windows/display.h"
#include "tests/engine/platform/cmyk_profile.h"
#include "tests/engine/platform/srgb_space.h"
#include "tests/engine/platform/system_fixture.h"

namespace {

// The bytes of the system's sRGB profile, empty when it has none.
std::string SystemSrgbProfile() {
    wchar_t folder[MAX_PATH] = {};
    DWORD size = sizeof folder;
    if (!GetColorDirectoryW(nullptr, folder, &size)) return "";
    std::wstring path = std::wstring(folder) + L"\\sRGB Color Space Profile.icm";
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return "";
    std::string bytes(GetFileSize(file, nullptr), '\0');
    DWORD read = 0;
    ReadFile(file, bytes.data(), DWORD(bytes.size()), &read, nullptr);
    CloseHandle(file);
    bytes.resize(read);
    return bytes;
}

class WindowsColourTest : public SystemTest {
protected:
    QVWindowsDisplay display_;
};

TEST_F(WindowsColourTest, DescriptionsThatGiveNoTransform) {
    QVColorSpaceInfo collinear = SrgbSpace();
    collinear.red_x = collinear.red_y = 0.1;
    collinear.green_x = collinear.green_y = 0.2;
    collinear.blue_x = collinear.blue_y = 0.3;
    QVColorSpaceInfo no_gamma = SrgbSpace();
    no_gamma.gamma = 0;
    QVColorSpaceInfo empty_profile = {};
    empty_profile.kind = kQVColorSpaceEmbeddedProfile;
    const char garbage[] = "not a colour profile at all";
    QVColorSpaceInfo bad_profile = empty_profile;
    bad_profile.profile = garbage;
    bad_profile.profile_size = sizeof garbage;
    for (const QVColorSpaceInfo* info : {&collinear, &no_gamma, &empty_profile, &bad_profile})
        EXPECT_EQ(display_.CreateColorTransform(info), nullptr) << info->kind;
    EXPECT_EQ(display_.CreateColorTransform(nullptr), nullptr);
    // Another kind gives a record that converts nothing.
    QVColorSpaceInfo other = {};
    other.kind = 2;
    QVColorTransform* record = display_.CreateColorTransform(&other);
    ASSERT_NE(record, nullptr);
    uint32_t pixel = 0x00102030;
    QVGRaster raster = {kQVGRasterFormatOpaque, 1, 1, 4, &pixel};
    EXPECT_FALSE(display_.TransformImageColors(record, &raster));
    display_.DestroyColorTransform(record);
    display_.DestroyColorTransform(nullptr);
}

TEST_F(WindowsColourTest, EmbeddedSrgbProfileKeepsSrgbPixels) {
    ASSERT_NE(display_.GetScreenProfile(), nullptr) << "no sRGB profile in the prefix";
    std::string bytes = SystemSrgbProfile();
    ASSERT_FALSE(bytes.empty());
    QVColorSpaceInfo info = {};
    info.kind = kQVColorSpaceEmbeddedProfile;
    info.profile = bytes.data();
    info.profile_size = uint32_t(bytes.size());
    QVColorTransform* transform = display_.CreateColorTransform(&info);
    ASSERT_NE(transform, nullptr);
    // sRGB into sRGB: every channel within one level of where it was.
    uint32_t pixels[4] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0x00806040};
    const uint32_t before[4] = {pixels[0], pixels[1], pixels[2], pixels[3]};
    QVGRaster raster = {kQVGRasterFormatOpaque, 2, 2, 8, pixels};
    ASSERT_TRUE(display_.TransformImageColors(transform, &raster));
    for (int i = 0; i < 4; ++i)
        for (int shift : {0, 8, 16}) {
            int was = int((before[i] >> shift) & 0xFF), now = int((pixels[i] >> shift) & 0xFF);
            EXPECT_LE(std::abs(was - now), 1) << std::hex << before[i] << " -> " << pixels[i];
        }
    display_.DestroyColorTransform(transform);
}

TEST_F(WindowsColourTest, CalibratedRgbMakesATransform) {
    QVColorSpaceInfo info = SrgbSpace();
    QVColorTransform* transform = display_.CreateColorTransform(&info);
    ASSERT_NE(transform, nullptr);
    uint32_t pixel = 0x00808080;
    QVGRaster raster = {kQVGRasterFormatOpaque, 1, 1, 4, &pixel};
    EXPECT_TRUE(display_.TransformImageColors(transform, &raster));
    display_.DestroyColorTransform(transform);
}

// A CMYK quad: the bytes cyan, magenta, yellow and black in that order, as decoders give them.
uint32_t Quad(uint32_t c, uint32_t m, uint32_t y, uint32_t k) {
    uint8_t bytes[4] = {uint8_t(c), uint8_t(m), uint8_t(y), uint8_t(k)};
    uint32_t quad;
    std::memcpy(&quad, bytes, 4);
    return quad;
}

TEST_F(WindowsColourTest, CmykProfileConvertsFourInksToRgb) {
    ASSERT_NE(display_.GetScreenProfile(), nullptr) << "no sRGB profile in the prefix";
    const std::string bytes = cmyk_profile::Make();
    QVColorSpaceInfo info = {};
    info.kind = kQVColorSpaceEmbeddedProfile;
    info.profile = bytes.data();
    info.profile_size = uint32_t(bytes.size());
    QVColorTransform* transform = display_.CreateColorTransform(&info);
    ASSERT_NE(transform, nullptr);
    struct Case {
        const char* name;
        uint32_t quad;
        int red, green, blue;
    };
    // The profile's inks: black darkens, cyan turns white to L* 100, a* -40, b* -30, which sRGB
    // shows as about 0, 255, 255 clipped (red near 100); magenta and yellow do nothing.
    const Case cases[] = {
        {"no ink", Quad(0, 0, 0, 0), 255, 255, 255},
        {"black", Quad(0, 0, 0, 255), 0, 0, 0},
        {"magenta and yellow", Quad(0, 255, 255, 0), 255, 255, 255},
        {"half black", Quad(0, 0, 0, 128), 119, 119, 119},
    };
    std::vector<uint32_t> pixels;
    for (const Case& c : cases)
        pixels.push_back(c.quad);
    pixels.push_back(Quad(255, 0, 0, 0));
    QVGRaster raster = {kQVGRasterFormatOpaque, uint32_t(pixels.size()), 1,
                        uint32_t(pixels.size()) * 4, pixels.data()};
    ASSERT_TRUE(display_.TransformImageColors(transform, &raster));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        int red = int((pixels[i] >> 16) & 0xFF), green = int((pixels[i] >> 8) & 0xFF),
            blue = int(pixels[i] & 0xFF);
        EXPECT_NEAR(red, c.red, 3) << c.name << std::hex << " " << pixels[i];
        EXPECT_NEAR(green, c.green, 3) << c.name << std::hex << " " << pixels[i];
        EXPECT_NEAR(blue, c.blue, 3) << c.name << std::hex << " " << pixels[i];
    }
    uint32_t cyan = pixels.back();
    EXPECT_LT((cyan >> 16) & 0xFF, 160u) << std::hex << cyan;
    EXPECT_GT((cyan >> 8) & 0xFF, 240u) << std::hex << cyan;
    EXPECT_GT(cyan & 0xFF, 240u) << std::hex << cyan;
    display_.DestroyColorTransform(transform);

    // A profile cut short makes nothing.
    std::string cut = bytes.substr(0, bytes.size() - 1);
    info.profile = cut.data();
    info.profile_size = uint32_t(cut.size());
    EXPECT_EQ(display_.CreateColorTransform(&info), nullptr);
}

// Each line of the reference table: a description, a colour and what lcms2's transicc made of
// it. The script that writes the table names it; run alone the test has none.
TEST_F(WindowsColourTest, CalibratedRgbAgreesWithTheReference) {
    const char* path = std::getenv("ZQ_COLOUR_REFERENCE");
    if (path == nullptr) GTEST_SKIP() << "run by tests/scripts/colour-reference-test";
    std::ifstream table(path);
    ASSERT_TRUE(table.is_open()) << path;
    std::string line;
    int rows = 0;
    while (std::getline(table, line)) {
        if (line.empty()) continue;
        std::istringstream in(line);
        QVColorSpaceInfo info = {};
        info.kind = kQVColorSpaceCalibratedRGB;
        std::string bar;
        int red, green, blue, want_red, want_green, want_blue;
        in >> info.white_x >> info.white_y >> info.red_x >> info.red_y >> info.green_x >>
            info.green_y >> info.blue_x >> info.blue_y >> info.gamma >> bar >> red >> green >>
            blue >> bar >> want_red >> want_green >> want_blue;
        ASSERT_FALSE(in.fail()) << line;
        SCOPED_TRACE(line);
        QVColorTransform* transform = display_.CreateColorTransform(&info);
        ASSERT_NE(transform, nullptr);
        uint32_t pixel = uint32_t(red) << 16 | uint32_t(green) << 8 | uint32_t(blue);
        QVGRaster raster = {kQVGRasterFormatOpaque, 1, 1, 4, &pixel};
        EXPECT_TRUE(display_.TransformImageColors(transform, &raster));
        display_.DestroyColorTransform(transform);
        EXPECT_NEAR(int((pixel >> 16) & 0xFF), want_red, 1) << std::hex << pixel;
        EXPECT_NEAR(int((pixel >> 8) & 0xFF), want_green, 1) << std::hex << pixel;
        EXPECT_NEAR(int(pixel & 0xFF), want_blue, 1) << std::hex << pixel;
        ++rows;
    }
    EXPECT_GT(rows, 0) << "an empty table";
}

}  // namespace

#endif  // _WIN32
