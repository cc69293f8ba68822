// What the platform cameras share: the preset text, the recording bit rate and the reading of
// grabbed 24-bit frames.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/platform/platform_camera.h"

namespace {

TEST(CameraPresetTest, TextsParseOnlyInTheirOneForm) {
    struct Case {
        const char* text;
        bool parses;
        QVCameraPreset preset;
    };
    const Case cases[] = {
        {"640x480|333333|1000000", true, {640, 480, 333333, 1000000}},
        {"1920x1080|166666|0", true, {1920, 1080, 166666, 0}},
        // Two "|" and the "x" between two numbers are needed.
        {"640x480|333333", false, {}},
        {"640x480|333333|1|2", false, {}},
        {"640|333333|1", false, {}},
        {"640x480x2|333333|1", false, {}},
        {"x480|333333|1", false, {}},
        {"640x|333333|1", false, {}},
        {"640x480||1", false, {}},
        {"640x480|33a|1", false, {}},
        {" 640x480|333333|1", false, {}},
        {"640x480|333333|-1", false, {}},
        {"640x480|333333|4294967296", false, {}},
        {"", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        QVCameraPreset preset{1, 2, 3, 4};
        ASSERT_EQ(QVCameraPresetParse(c.text, preset), c.parses);
        if (!c.parses) {
            EXPECT_EQ(preset.width, 1) << "a refused text leaves the preset";
            continue;
        }
        EXPECT_EQ(preset.width, c.preset.width);
        EXPECT_EQ(preset.height, c.preset.height);
        EXPECT_EQ(preset.frame_duration, c.preset.frame_duration);
        EXPECT_EQ(preset.bit_rate, c.preset.bit_rate);
        EXPECT_EQ(QVCameraPresetFormat(preset), c.text);
    }
}

TEST(CameraPresetTest, TheBitRateTakesThirtyFramesWithoutADuration) {
    EXPECT_EQ(QVCameraRecordingBitRate(320, 240, 333333), 322560u);
    // No video format negotiated: no division by 0.
    EXPECT_EQ(QVCameraRecordingBitRate(320, 240, 0), 322560u);
    EXPECT_EQ(QVCameraRecordingBitRate(0, 0, 0), 0u);
    EXPECT_EQ(QVCameraRecordingBitRate(100000, 100000, 1), UINT32_MAX);
}

// A frame of width × height pixels whose pixel (x, y) is blue x, green y, red 7, rows padded
// to the stride with 0xEE.
std::vector<uint8_t> Frame(uint32_t width, uint32_t height, size_t stride, bool bottom_up) {
    std::vector<uint8_t> bytes(stride * height, 0xEE);
    for (uint32_t y = 0; y < height; ++y) {
        uint32_t row = bottom_up ? height - 1 - y : y;
        for (uint32_t x = 0; x < width; ++x) {
            uint8_t* pixel = &bytes[row * stride + x * 3];
            pixel[0] = uint8_t(x);
            pixel[1] = uint8_t(y);
            pixel[2] = 7;
        }
    }
    return bytes;
}

TEST(CameraFrameTest, RowsAdvanceByTheStrideInEitherOrder) {
    struct Case {
        uint32_t width, height;
        size_t stride;
        bool bottom_up;
    };
    const Case cases[] = {{4, 3, 12, false}, {4, 3, 12, true}, {5, 2, 16, false},
                          {5, 2, 16, true},  {1, 1, 4, false}, {3, 4, 9, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " stride " << c.stride
                                        << (c.bottom_up ? " bottom-up" : ""));
        std::vector<uint8_t> bytes = Frame(c.width, c.height, c.stride, c.bottom_up);
        std::vector<uint32_t> pixels;
        ASSERT_TRUE(QVCameraFrameToPixels(bytes.data(), bytes.size(), c.width, c.height, c.stride,
                                          c.bottom_up, pixels));
        ASSERT_EQ(pixels.size(), size_t(c.width) * c.height);
        for (uint32_t y = 0; y < c.height; ++y)
            for (uint32_t x = 0; x < c.width; ++x)
                EXPECT_EQ(pixels[y * c.width + x], 0xFF070000u | y << 8 | x);
    }
}

TEST(CameraFrameTest, AShortBufferFailsThePicture) {
    std::vector<uint8_t> bytes = Frame(5, 3, 16, false);
    std::vector<uint32_t> pixels;
    // The last row needs no padding.
    EXPECT_TRUE(QVCameraFrameToPixels(bytes.data(), 16 * 2 + 15, 5, 3, 16, false, pixels));
    EXPECT_FALSE(QVCameraFrameToPixels(bytes.data(), 16 * 2 + 14, 5, 3, 16, false, pixels));
    EXPECT_FALSE(QVCameraFrameToPixels(bytes.data(), 5 * 3 * 3 - 1, 5, 3, 15, true, pixels));
    // A stride narrower than the pixels is no frame.
    EXPECT_FALSE(QVCameraFrameToPixels(bytes.data(), bytes.size(), 5, 3, 14, false, pixels));
    EXPECT_FALSE(QVCameraFrameToPixels(nullptr, 0, 5, 3, 15, false, pixels));
    EXPECT_TRUE(QVCameraFrameToPixels(nullptr, 0, 5, 0, 15, false, pixels));
    EXPECT_TRUE(pixels.empty());
}

// With no camera the calls answer without one.
TEST(CameraCallsTest, NoCameraAnswersAsNone) {
    QVImageBitmap bitmap{};
    const QVImageBitmap* picture = &bitmap;
    void* view = nullptr;
    uint32_t bits = 5;
    QVPlatformCameraOpen(nullptr);
    QVPlatformCameraClose(nullptr);
    QVPlatformCameraAttach(nullptr, &bitmap);
    QVPlatformCameraDetach(nullptr);
    EXPECT_TRUE(QVPlatformCameraSetProperty(nullptr, kQVPlatformCameraPropertyDevice,
                                            kQVPlatformPropertyTypeCameraDevice, &bits));
    EXPECT_TRUE(QVPlatformCameraGetProperty(nullptr, kQVPlatformCameraPropertyDevice,
                                            kQVPlatformPropertyTypeCameraDevice, &bits));
    EXPECT_EQ(bits, 5u);
    EXPECT_FALSE(QVPlatformCameraGetNativeView(nullptr, view));
    EXPECT_FALSE(QVPlatformCameraStartRecording(nullptr, "/nowhere"));
    EXPECT_FALSE(QVPlatformCameraStopRecording(nullptr));
    EXPECT_FALSE(QVPlatformCameraTakePicture(nullptr, picture));
    EXPECT_EQ(picture, &bitmap);
}

}  // namespace
