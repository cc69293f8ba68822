// The Windows platform camera over DirectShow. Under Wine there is no video capture device, so
// these cases cover what a camera answers without one, the device identifiers of property
// bags and the lookup of the Windows Media profile maker; capture itself is tested on Linux.
#if defined(_WIN32)

#include "engine/platform/windows/ds_camera.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/string.h"
#include "foundation/string_convert.h"
#include "foundation/value.h"

namespace {

// Drives the camera through its generic property calls and checks the answers it gives when no
// video device is present, then tests two free helpers on their own. The fixture creates a fresh
// camera for each of its tests and wraps the untyped property calls in helpers for bit sets and
// strings. The camera is given up through Release rather than delete, and that must happen while
// the foundation is still initialised. Checks that need a real preview window are skipped or made
// conditional.
struct CameraRelease {
    void operator()(QVDSCamera* camera) const { camera->Release(); }
};

class DSCameraTest : public testing::Test {
protected:
    // The foundation comes up first, since the property calls exchange its strings. A failed
    // ASSERT here keeps the test body from running with a null camera_.
    void SetUp() override {
        ASSERT_TRUE(QVInitialize());
        camera_.reset(QVDSCamera::Create());
        ASSERT_NE(camera_, nullptr);
    }
    void TearDown() override {
        // Released by hand, because the member's own destructor would run only after QVFinalize.
        camera_.reset();
        QVFinalize();
    }

    bool Bits(uint32_t property, uint32_t& r_bits) {
        // Preset so that a call which reports success without writing shows up as 0xFFFF rather
        // than as a stale or plausible value.
        r_bits = 0xFFFF;
        return camera_->GetProperty(property, kQVPlatformPropertyTypeCameraDevice, &r_bits);
    }
    // A refused property gives "(false)", which keeps it apart from a property that is answered
    // with an empty string. The string received belongs to this helper, which releases it after
    // copying the text out.
    std::string Text(uint32_t property) {
        QVStringRef string = nullptr;
        if (!camera_->GetProperty(property, 12, &string)) return "(false)";
        char* text = nullptr;
        EXPECT_TRUE(QVStringConvertToCString(string, text));
        std::string result = text != nullptr ? text : "";
        delete[] text;
        QVValueRelease(string);
        return result;
    }
    // The property call takes the address of the string reference, not the reference itself. The
    // helper still owns its string afterwards and releases it whether or not the camera accepted
    // the value.
    bool SetText(uint32_t property, const char* text) {
        QVStringRef string = nullptr;
        EXPECT_TRUE(QVStringCreateWithCString(text, string));
        bool set = camera_->SetProperty(property, 12, &string);
        QVValueRelease(string);
        return set;
    }

    std::unique_ptr<QVDSCamera, CameraRelease> camera_;
};

TEST_F(DSCameraTest, WithoutAVideoDeviceNothingCaptures) {
    camera_->Open();
    EXPECT_EQ(Text(kQVPlatformCameraPropertyVideoDevices), "");
    EXPECT_EQ(Text(kQVPlatformCameraPropertyVideoDevice), "");
    EXPECT_EQ(Text(kQVPlatformCameraPropertyMuxedDevices), "");
    uint32_t bits;
    ASSERT_TRUE(Bits(kQVPlatformCameraPropertyDevice, bits));
    EXPECT_EQ(bits, kQVCameraDeviceDefault) << "a new camera has the set {default}";
    // "devices" is {default} exactly when some input device, of sound at least, is there.
    ASSERT_TRUE(Bits(kQVPlatformCameraPropertyDevices, bits));
    // Compares two truths rather than fixed values, so the test holds on machines with and without
    // a sound input.
    EXPECT_EQ(bits == kQVCameraDeviceDefault, !Text(kQVPlatformCameraPropertyAudioDevices).empty());
    EXPECT_FALSE(SetText(kQVPlatformCameraPropertyVideoDevice, "default"));
    EXPECT_FALSE(SetText(kQVPlatformCameraPropertyVideoDevice, "no such device"));
    EXPECT_TRUE(SetText(kQVPlatformCameraPropertyVideoDevice, "")) << "no device is always there";

    bool visible = true;
    // Asking for visibility succeeds, yet no preview starts: the setting and the running state are
    // separate answers.
    EXPECT_TRUE(camera_->SetProperty(kQVPlatformCameraPropertyVisible, 1, &visible));
    EXPECT_FALSE(camera_->IsPreviewing());
    const QVImageBitmap* picture = nullptr;
    EXPECT_FALSE(camera_->TakePicture(picture));
    EXPECT_FALSE(camera_->StartRecording("never.asf"));
    EXPECT_FALSE(camera_->IsRecording());
    // Nothing was started, so there is nothing to stop and the answer is false.
    EXPECT_FALSE(camera_->StopRecording());
    // A Wine without a display makes no windows; the view is the preview window when it does.
    void* view = nullptr;
    if (camera_->GetNativeView(view)) {
        EXPECT_NE(view, nullptr);
    }
    camera_->Close();
    // Closing takes the view away, even where a window had been made.
    EXPECT_FALSE(camera_->GetNativeView(view));
}

// The camera is not opened here, so these answers hold for one that has only been created.
TEST_F(DSCameraTest, ModesAreLockedAndPresetsMissingWithoutAVideoDevice) {
    struct Case {
        uint32_t mode, modes;
    };
    const Case cases[] = {
        {kQVPlatformCameraPropertyFocusMode, kQVPlatformCameraPropertyFocusModes},
        {kQVPlatformCameraPropertyExposureMode, kQVPlatformCameraPropertyExposureModes},
        {kQVPlatformCameraPropertyWhiteBalanceMode, kQVPlatformCameraPropertyWhiteBalanceModes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        uint32_t bits;
        ASSERT_TRUE(Bits(c.mode, bits));
        // The current mode reads as locked although the set of available modes is empty, so a
        // caller must not expect the current mode to be among them.
        EXPECT_EQ(bits, kQVCameraModeLocked);
        ASSERT_TRUE(Bits(c.modes, bits));
        EXPECT_EQ(bits, 0u);
        uint32_t wanted = kQVCameraModeAuto;
        EXPECT_FALSE(camera_->SetProperty(c.mode, 29, &wanted));
    }
    EXPECT_EQ(Text(kQVPlatformCameraPropertyQualityPresets), "(false)");
    EXPECT_EQ(Text(kQVPlatformCameraPropertyQualityPreset), "(false)");
    // A preset text is still checked, and refused unless in its one form.
    EXPECT_FALSE(SetText(kQVPlatformCameraPropertyQualityPreset, "640x480|333333"));
    // The accepted form is width x height, then two more numbers, split by bars. The text before
    // lacked the last number; this one lacks the height.
    EXPECT_FALSE(SetText(kQVPlatformCameraPropertyQualityPreset, "640|333333|0"));
    EXPECT_TRUE(SetText(kQVPlatformCameraPropertyQualityPreset, "640x480|333333|0"));
    // Ids without a meaning here are accepted and not answered.
    uint32_t rate = 30;
    EXPECT_TRUE(camera_->SetProperty(kQVPlatformCameraPropertyMinimumFrameRate, 4, &rate));
    EXPECT_FALSE(camera_->GetProperty(kQVPlatformCameraPropertyMinimumFrameRate, 4, &rate));
    EXPECT_FALSE(camera_->GetProperty(kQVPlatformCameraPropertyBrowseTool, 1, &rate));
}

TEST_F(DSCameraTest, TheRectangleMovesThePreviewWindow) {
    camera_->Open();
    QVRectangle rectangle{10, 20, 160, 120};
    EXPECT_TRUE(camera_->SetProperty(kQVPlatformCameraPropertyRectangle, 9, &rectangle));
    QVRectangle read{};
    // Read back before the window is looked at, so the stored rectangle is checked even where the
    // test is then skipped.
    ASSERT_TRUE(camera_->GetProperty(kQVPlatformCameraPropertyRectangle, 9, &read));
    EXPECT_EQ(read.x, 10);
    EXPECT_EQ(read.width, 160);
    void* view = nullptr;
    if (!camera_->GetNativeView(view)) GTEST_SKIP() << "no windows without a display";
    RECT placed{};
    ASSERT_TRUE(GetWindowRect(static_cast<HWND>(view), &placed));
    // Only the size is compared, because GetWindowRect answers in screen coordinates and the
    // rectangle's origin need not be one.
    EXPECT_EQ(placed.right - placed.left, 160);
    EXPECT_EQ(placed.bottom - placed.top, 120);
}

TEST(DSCameraBagTest, IdentifiersAreNumbersOrStrings) {
    std::u16string text = u"unchanged";
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_I4;
    value.lVal = -12;
    ASSERT_TRUE(QVDSCameraFormatBagValue(value, text));
    EXPECT_EQ(text, u"-12");
    value.vt = VT_BSTR;
    // Allocated as a BSTR because VariantClear below frees it with the matching system call. The
    // number held before owned nothing, so overwriting it loses no memory.
    value.bstrVal = SysAllocString(L"\\\\?\\usb#vid_0000");
    ASSERT_TRUE(QVDSCameraFormatBagValue(value, text));
    EXPECT_EQ(text, u"\\\\?\\usb#vid_0000");
    VariantClear(&value);
    value.vt = VT_R8;
    value.dblVal = 1.5;
    text = u"unchanged";
    // A floating-point value is refused, and the caller's text stays as it was instead of being
    // emptied.
    EXPECT_FALSE(QVDSCameraFormatBagValue(value, text));
    EXPECT_EQ(text, u"unchanged");
}

TEST(DSCameraProfileTest, TheProfileMakerIsLookedUpOnceItLoads) {
    HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // Found or not, the answer is the same each time, and a manager made is a real object.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        IWMProfileManager* manager = nullptr;
        HRESULT made = QVDSCameraCreateProfileManager(&manager);
        if (SUCCEEDED(made)) {
            ASSERT_NE(manager, nullptr);
            IWMProfile* profile = nullptr;
            // The call itself may fail without failing the test; it is there to show that the
            // pointer leads to a usable object.
            if (SUCCEEDED(manager->CreateEmptyProfile(WMT_VER_9_0, &profile))) profile->Release();
            manager->Release();
        } else {
            EXPECT_EQ(manager, nullptr);
        }
    }
    // CoUninitialize may balance only a successful CoInitializeEx. S_FALSE, for a thread already
    // initialised, counts as success and needs it too.
    if (SUCCEEDED(com)) CoUninitialize();
}

}  // namespace

#endif  // _WIN32
