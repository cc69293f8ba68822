// The Linux platform camera over GStreamer, with the devices the test hands in: none, or the
// test camera's (videotestsrc and audiotestsrc). Frames are waited for in short sleeps,
// bounded; nothing here measures speed.
#if defined(ZQ_HAVE_GSTREAMER)

#include "engine/platform/posix/linux_camera.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/string.h"
#include "foundation/string_convert.h"
#include "foundation/value.h"

namespace {

namespace fs = std::filesystem;

// Stands between the camera and the machine's real hardware: the list is either empty or holds the
// test devices, whatever is plugged in.
class HandedDevices : public QVLinuxCameraDeviceSource {
public:
    // Read on each List call, so a test may set it after SetUp has created the camera, as long as
    // it does so before the camera lists its devices.
    bool with_test_camera = false;
    bool List(bool video, std::vector<QVLinuxCameraDevice>& r_devices) override {
        r_devices.clear();
        if (with_test_camera) QVLinuxCamera::ListTestDevices(video, r_devices);
        // An empty list is a successful answer, so the tests without devices exercise "none found"
        // and not a failed listing.
        return true;
    }
};

// Lets unique_ptr give the camera back through Release instead of delete.
struct CameraRelease {
    void operator()(QVLinuxCamera* camera) const { camera->Release(); }
};

class LinuxCameraTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QVInitialize());
        camera_.reset(QVLinuxCamera::Create(&devices_));
        ASSERT_NE(camera_, nullptr);
    }
    void TearDown() override {
        // The camera goes before QVFinalize, so its release still runs with the library
        // initialized.
        camera_.reset();
        QVFinalize();
    }

    uint32_t Bits(uint32_t property) {
        // Starts with sixteen bits set, so a getter that answers true without writing does not
        // pass for an empty set.
        uint32_t bits = 0xFFFF;
        EXPECT_TRUE(camera_->GetProperty(property, kQVPlatformPropertyTypeCameraDevice, &bits));
        return bits;
    }
    // Reads a text property. A refused read gives "(false)", which keeps it apart from a property
    // that is answered with an empty text.
    std::string Text(uint32_t property) {
        QVStringRef string = nullptr;
        if (!camera_->GetProperty(property, 12, &string)) return "(false)";
        char* text = nullptr;
        EXPECT_TRUE(QVStringConvertToCString(string, text));
        // The text is copied before its buffer is freed; both the buffer and the string reference
        // are given up here, so callers own nothing but the result.
        std::string result = text;
        QVMemoryDeallocate(text);
        QVValueRelease(string);
        return result;
    }
    // Returns whether the camera accepted the text; the local string reference is released in
    // either case.
    bool SetText(uint32_t property, const char* text) {
        QVStringRef string = nullptr;
        EXPECT_TRUE(QVStringCreateWithCString(text, string));
        bool set = camera_->SetProperty(property, 12, &string);
        QVValueRelease(string);
        return set;
    }
    bool SetVisible(bool visible) {
        return camera_->SetProperty(kQVPlatformCameraPropertyVisible, 1, &visible);
    }

    // Declared before camera_, which is handed its address, so it is destroyed after the camera.
    HandedDevices devices_;
    std::unique_ptr<QVLinuxCamera, CameraRelease> camera_;
};

TEST_F(LinuxCameraTest, WithoutDevicesNothingIsListedOrRecorded) {
    camera_->Open();
    EXPECT_EQ(Bits(kQVPlatformCameraPropertyDevices), 0u);
    EXPECT_EQ(Bits(kQVPlatformCameraPropertyDevice), kQVCameraDeviceDefault);
    EXPECT_EQ(Text(kQVPlatformCameraPropertyVideoDevices), "");
    EXPECT_EQ(Text(kQVPlatformCameraPropertyAudioDevices), "");
    // "default" needs a device to resolve to and is refused here, while the empty text is accepted
    // because it selects none.
    EXPECT_FALSE(SetText(kQVPlatformCameraPropertyVideoDevice, "default"));
    EXPECT_TRUE(SetText(kQVPlatformCameraPropertyVideoDevice, ""));
    EXPECT_EQ(Text(kQVPlatformCameraPropertyQualityPresets), "(false)");
    // Visibility is accepted even with nothing to show; only the preview, and what depends on it,
    // stays off.
    EXPECT_TRUE(SetVisible(true));
    EXPECT_FALSE(camera_->IsPreviewing());
    EXPECT_FALSE(camera_->StartRecording((fs::temp_directory_path() / "never.mkv").c_str()));
    const QVImageBitmap* picture = nullptr;
    EXPECT_FALSE(camera_->TakePicture(picture));
    void* view = nullptr;
    EXPECT_FALSE(camera_->GetNativeView(view));
}

TEST_F(LinuxCameraTest, TheDeviceSetSelectsOnlyWhenItChanges) {
    devices_.with_test_camera = true;
    camera_->Open();
    EXPECT_EQ(Bits(kQVPlatformCameraPropertyDevices), kQVCameraDeviceDefault);
    EXPECT_EQ(Text(kQVPlatformCameraPropertyVideoDevices), "test,Test camera");
    EXPECT_EQ(Text(kQVPlatformCameraPropertyAudioDevices), "test,Test microphone");
    // {default} again changes nothing: still no device selected.
    uint32_t device = kQVCameraDeviceDefault;
    EXPECT_TRUE(camera_->SetProperty(kQVPlatformCameraPropertyDevice, 26, &device));
    EXPECT_EQ(Text(kQVPlatformCameraPropertyVideoDevice), "");
    // Only "front": stored, and no device selected.
    device = 1u << 1;
    EXPECT_TRUE(camera_->SetProperty(kQVPlatformCameraPropertyDevice, 26, &device));
    EXPECT_EQ(Bits(kQVPlatformCameraPropertyDevice), kQVCameraDeviceDefault)
        << "a set without a member in common with the available one is ignored";
    // Bits 0 and 1 together do overlap the available set. The whole value 3 is kept, not just the
    // overlap, and still no video device is selected.
    device = 3;
    EXPECT_TRUE(camera_->SetProperty(kQVPlatformCameraPropertyDevice, 26, &device));
    EXPECT_EQ(Bits(kQVPlatformCameraPropertyDevice), 3u);
    EXPECT_EQ(Text(kQVPlatformCameraPropertyVideoDevice), "");
    // Going from 3 back to the default set is a real change, unlike the first call with the same
    // value, so this time both the video and the audio device get selected.
    device = kQVCameraDeviceDefault;
    EXPECT_TRUE(camera_->SetProperty(kQVPlatformCameraPropertyDevice, 26, &device));
    EXPECT_EQ(Text(kQVPlatformCameraPropertyVideoDevice), "test");
    EXPECT_EQ(Text(kQVPlatformCameraPropertyAudioDevice), "test");
    // A refused name leaves the earlier selection in place.
    EXPECT_FALSE(SetText(kQVPlatformCameraPropertyAudioDevice, "no such microphone"));
    EXPECT_EQ(Text(kQVPlatformCameraPropertyAudioDevice), "test");
}

TEST_F(LinuxCameraTest, ModesAreLockedAndRefuseChanges) {
    devices_.with_test_camera = true;
    // The device is listed as "test", so names match without regard to case. The selection also
    // works here without a call to Open.
    ASSERT_TRUE(SetText(kQVPlatformCameraPropertyVideoDevice, "TEST"));
    // The current mode and the set of possible modes read alike, since locked is the only member
    // of each set.
    for (uint32_t property :
         {kQVPlatformCameraPropertyFocusMode, kQVPlatformCameraPropertyFocusModes,
          kQVPlatformCameraPropertyExposureMode, kQVPlatformCameraPropertyExposureModes,
          kQVPlatformCameraPropertyWhiteBalanceMode, kQVPlatformCameraPropertyWhiteBalanceModes})
        EXPECT_EQ(Bits(property), kQVCameraModeLocked) << property;
    uint32_t mode = kQVCameraModeAuto;
    for (uint32_t property :
         {kQVPlatformCameraPropertyFocusMode, kQVPlatformCameraPropertyExposureMode,
          kQVPlatformCameraPropertyWhiteBalanceMode})
        EXPECT_FALSE(camera_->SetProperty(property, 29, &mode)) << property;
}

TEST_F(LinuxCameraTest, ThePreviewRunsOnceVisibleAndGivesPicturesOfTheCaptureSize) {
    devices_.with_test_camera = true;
    camera_->Open();
    // With one device listed, "default" resolves to the test camera. Selecting it is not enough
    // for a preview; visibility is the missing condition.
    ASSERT_TRUE(SetText(kQVPlatformCameraPropertyVideoDevice, "default"));
    EXPECT_FALSE(camera_->IsPreviewing()) << "an invisible camera shows nothing";
    const QVImageBitmap* picture = nullptr;
    EXPECT_FALSE(camera_->TakePicture(picture));
    ASSERT_TRUE(SetVisible(true));
    ASSERT_TRUE(camera_->IsPreviewing());
    ASSERT_TRUE(camera_->TakePicture(picture));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->width, 320u);
    EXPECT_EQ(picture->height, 240u);
    // The stride counts bytes: 320 pixels of 4 bytes make 1280.
    EXPECT_EQ(picture->stride, 320u * 4);
    // The test pattern's first bar is white, its last ones dark.
    EXPECT_EQ(picture->data[0] >> 24, 0xFFu);
    // The lowest byte is one colour channel. The bound 0xB0 is 176 of 255, so a white bar below
    // full brightness passes while a dark one does not.
    EXPECT_GT(picture->data[0] & 0xFF, 0xB0u);
    EXPECT_EQ(Text(kQVPlatformCameraPropertyQualityPresets), "320x240|333333|55296000");
    EXPECT_EQ(Text(kQVPlatformCameraPropertyQualityPreset), "320x240|333333|55296000");
    // A refused preset changes nothing; a good one restarts the preview.
    EXPECT_FALSE(SetText(kQVPlatformCameraPropertyQualityPreset, "320x240|333333"));
    EXPECT_TRUE(SetText(kQVPlatformCameraPropertyQualityPreset, "320x240|333333|55296000"));
    EXPECT_TRUE(camera_->IsPreviewing());
    ASSERT_TRUE(SetVisible(false));
    EXPECT_FALSE(camera_->IsPreviewing());
    camera_->Detach();
    camera_->Close();
    // Showing the camera still succeeds after Close, but the device chosen earlier does not bring
    // the preview back.
    ASSERT_TRUE(SetVisible(true));
    EXPECT_FALSE(camera_->IsPreviewing()) << "a closed camera has no preview";
}

TEST_F(LinuxCameraTest, RecordingsStopWhenTheCameraIsHidden) {
    devices_.with_test_camera = true;
    // The process id in the name keeps test processes running side by side from writing to one
    // file.
    fs::path path = fs::temp_directory_path() / ("zq_camera_" + std::to_string(getpid()) + ".mkv");
    camera_->Open();
    ASSERT_TRUE(SetText(kQVPlatformCameraPropertyAudioDevice, "default"));
    ASSERT_TRUE(SetText(kQVPlatformCameraPropertyVideoDevice, "default"));
    // Both devices are selected by now, yet recording is refused until the camera is visible and
    // its preview runs.
    EXPECT_FALSE(camera_->StartRecording(path.c_str())) << "recording video needs a preview";
    ASSERT_TRUE(SetVisible(true));
    ASSERT_TRUE(camera_->StartRecording(path.c_str()));
    EXPECT_FALSE(camera_->StartRecording(path.c_str())) << "one recording at a time";
    const QVImageBitmap* picture = nullptr;
    EXPECT_TRUE(camera_->TakePicture(picture)) << "the preview goes on while recording";
    ASSERT_TRUE(SetVisible(false));
    EXPECT_FALSE(camera_->IsPreviewing());
    // Hiding ends the preview but not the recording, which stays active until StopRecording. That
    // call succeeds once; the second finds nothing to stop.
    EXPECT_TRUE(camera_->IsRecording());
    EXPECT_TRUE(camera_->StopRecording());
    EXPECT_FALSE(camera_->StopRecording());
    EXPECT_TRUE(fs::exists(path));
    // Checked after StopRecording, when the recording has ended, so the size is that of a file no
    // longer being written.
    EXPECT_GT(fs::file_size(path), 0u);
    fs::remove(path);
}

}  // namespace

#endif  // ZQ_HAVE_GSTREAMER
