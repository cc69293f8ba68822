// The camera commands over a fake platform camera: what the camera is told as controls are made,
// set, read, asked to act and deleted, and as their stack's window, tool and life change.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/media/camera.h"
#include "engine/objects/globals.h"
#include "engine/platform/platform_camera.h"
#include "engine/script/parameter.h"
#include "engine/script/variable.h"
#include "engine/stacks/stack.h"
#include "foundation/data.h"
#include "foundation/string_convert.h"
#include "tests/engine/objects/card_fixture.h"

namespace {

// Runs the camera commands by name against a fake platform camera that writes a line of text for
// each order it gets, so a test can compare the exact calls and their sequence. The fixture makes
// its stack the default and installs the factory before a command runs; cameras made later share
// the fixture's log. The same log holds the replies, which a test sets before the command that
// will ask for them. Taking the calls empties the list, so each check sees what came since the
// last one.
struct CameraLog {
    std::vector<std::string> calls;
    int destroyed = 0;
    // What the next get answers, and its outcome.
    uint32_t bits = 0;
    QVRectangle rectangle{};
    // One reply serves sets, gets, recording, stopping and pictures. A refused call is still
    // logged, because the line is added before the reply is returned.
    bool answer = true;
    std::vector<uint32_t> picture_pixels = std::vector<uint32_t>(4, 0xFF336699u);
    // Two rows of 8 bytes match the four 32-bit pixels above. The data pointer stays null until a
    // picture is taken.
    QVImageBitmap picture{2, 2, 8, nullptr, false, false, false};
};

class FakeCamera : public QVPlatformCamera {
public:
    explicit FakeCamera(CameraLog& log) : log_(log) {}
    // The count lives in the log, not the camera, so it can be read after the camera is gone.
    ~FakeCamera() override { log_.destroyed += 1; }

    void Open() override { log_.calls.push_back("open"); }
    void Close() override { log_.calls.push_back("close"); }
    void Attach(void* window) override {
        // Only the presence of a handle is logged, as its value would differ between runs.
        log_.calls.push_back(window != nullptr ? "attach window" : "attach none");
    }
    void Detach() override { log_.calls.push_back("detach"); }
    bool GetNativeView(void*&) override { return false; }
    // The value is untyped, so the type number decides how it is read. Types other than 1 and 26
    // upwards are logged without their value: a rectangle gives just "set 1 type 9", which proves
    // the type passed but not the numbers.
    bool SetProperty(uint32_t property, uint32_t type, void* value) override {
        std::string call = "set " + std::to_string(property) + " type " + std::to_string(type);
        if (type == 1) call += *static_cast<bool*>(value) ? " true" : " false";
        if (type >= 26) call += " bits " + std::to_string(*static_cast<uint32_t*>(value));
        log_.calls.push_back(call);
        return log_.answer;
    }
    bool GetProperty(uint32_t property, uint32_t type, void* r_value) override {
        log_.calls.push_back("get " + std::to_string(property));
        // The value is filled in even when the answer is false, so a failing get must be
        // recognised by its return and not by an untouched value.
        if (type == 9)
            *static_cast<QVRectangle*>(r_value) = log_.rectangle;
        else if (type >= 26)
            *static_cast<uint32_t*>(r_value) = log_.bits;
        return log_.answer;
    }
    bool StartRecording(const char* path) override {
        log_.calls.push_back(std::string("record ") + path);
        return log_.answer;
    }
    bool StopRecording() override {
        log_.calls.push_back("stop");
        return log_.answer;
    }
    bool TakePicture(const QVImageBitmap*& r_picture) override {
        log_.calls.push_back("picture");
        log_.picture.data = log_.picture_pixels.data();
        // The picture remains the log's; the caller is lent a pointer to it.
        r_picture = &log_.picture;
        return log_.answer;
    }

private:
    CameraLog& log_;
};

class FakeFactory : public QVPlatformCameraFactory {
public:
    explicit FakeFactory(CameraLog& log) : log_(log) {}
    QVPlatformCamera* Create() override {
        made += 1;
        // The factory keeps no pointer to the camera, so its release shows only in the log's
        // destroyed count.
        return new FakeCamera(log_);
    }
    int made = 0;

private:
    CameraLog& log_;
};

class CameraControlsTest : public CardTest {
protected:
    void SetUp() override {
        CardTest::SetUp();
        // A fatal failure in the base setup leaves only that function, so it is checked here
        // before the stack is used.
        if (HasFatalFailure()) return;
        AddCard(stack, "c");
        QVObjectHandleAssign(gQVDefaultStack, stack);
        QVPlatformCameraSetFactory(&factory);
    }
    void TearDown() override {
        // Controls go first, while the log their cameras write to on destruction still exists. One
        // left behind would also answer to its name in the next test.
        QVCameraControlsDeleteAll();
        QVPlatformCameraSetFactory(nullptr);
        CardTest::TearDown();
    }

    // Runs the command with text parameters; its status, 1 normal and 0 error.
    uint32_t Run(const char* command, std::vector<const char*> texts = {}) {
        QVParameterList parameters;
        for (const char* text : texts) {
            QVAutoStringRef string;
            EXPECT_TRUE(QVStringCreateWithCString(text, string.Out()));
            EXPECT_TRUE(parameters.AddValue(string.Get()));
        }
        // 99 is neither outcome, so a command that never sets its status fails the comparison.
        uint32_t status = 99;
        EXPECT_TRUE(QVCameraControlCommands.execute(QVNAME(command), parameters.Get(), status));
        return status;
    }
    static std::string Result() {
        QVExecContext context;
        QVAutoStringRef text;
        if (gQVResultVariable->HasNoValue()) return "";
        // The question mark keeps a failed conversion apart from an empty result.
        if (!context.ConvertToString(gQVResultVariable->GetValueRef(), text.Out())) return "?";
        char* bytes = nullptr;
        EXPECT_TRUE(QVStringConvertToCString(text.Get(), bytes));
        std::string out = bytes != nullptr ? bytes : "";
        QVMemoryDeallocate(bytes);
        return out;
    }
    std::vector<std::string> TakeCalls() {
        std::vector<std::string> calls;
        // Swapping with an empty list hands over the calls and clears the log in one step.
        calls.swap(log.calls);
        return calls;
    }

    // Declared before the factory, which holds a reference to it, and so destroyed after it.
    CameraLog log;
    FakeFactory factory{log};
};

using Calls = std::vector<std::string>;

TEST_F(CameraControlsTest, ACreatedControlIsToldTheToolThenOpenedOnce) {
    EXPECT_EQ(Run("cameraControlCreate", {"cam"}), 1u);
    // The stack has no window here, so no attach comes first.
    EXPECT_EQ(TakeCalls(), (Calls{"set 3 type 1 true", "open"}));
    EXPECT_EQ(Run("CAMERACONTROLCREATE", {"Cam"}), 1u);
    EXPECT_EQ(factory.made, 1) << "one control a name, caselessly";
    EXPECT_TRUE(TakeCalls().empty());
    EXPECT_EQ(Run("cameraControlCreate"), 1u) << "no name is the empty name";
    EXPECT_EQ(Run("cameraControlCreate", {""}), 1u);
    // The missing name and the empty one share a control: the count goes from 1 to 2, not 3.
    EXPECT_EQ(factory.made, 2);
}

TEST_F(CameraControlsTest, SetsReachTheCameraConverted) {
    ASSERT_EQ(Run("cameraControlCreate", {"cam"}), 1u);
    TakeCalls();
    struct Case {
        const char* property;
        const char* value;
        const char* call;
    };
    // Set names become bits that are added: default is 1 and front 2, giving 3; continuous and
    // extended give 256 + 64 = 320. An unknown name is dropped without failing the command, so
    // "back,nowhere" is just back, 4.
    const Case cases[] = {
        {"device", "default,front", "set 4 type 26 bits 3"},
        {"device", "back,nowhere", "set 4 type 26 bits 4"},
        {"focusmode", "continuous,extended", "set 16 type 29 bits 320"},
        {"WhiteBalanceMode", "auto", "set 20 type 31 bits 2"},
        {"visible", "true", "set 2 type 1 true"},
        {"rect", "10,20,50,60", "set 1 type 9"},
        {"qualityPreset", "640x480|333333|0", "set 23 type 12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.property);
        EXPECT_EQ(Run("cameraControlSet", {"cam", c.property, c.value}), 1u);
        EXPECT_EQ(TakeCalls(), Calls{c.call});
    }
    // The camera's refusal is the command's failure.
    log.answer = false;
    EXPECT_EQ(Run("cameraControlSet", {"cam", "visible", "false"}), 0u);
}

TEST_F(CameraControlsTest, GetsComeBackAsScriptValues) {
    ASSERT_EQ(Run("cameraControlCreate", {"cam"}), 1u);
    // 5 is 1 + 4, so default and back are listed and front, 2, is left out.
    log.bits = 5;
    EXPECT_EQ(Run("cameraControlGet", {"cam", "devices"}), 1u);
    EXPECT_EQ(Result(), "default,back");
    log.bits = 0;
    EXPECT_EQ(Run("cameraControlGet", {"cam", "features"}), 1u);
    EXPECT_EQ(Result(), "");
    // The platform rectangle holds a corner and a size, the script text two corners: right is 1 +
    // 3 = 4 and bottom 2 + 4 = 6.
    log.rectangle = QVRectangle{1, 2, 3, 4};
    EXPECT_EQ(Run("cameraControlGet", {"cam", "rectangle"}), 1u);
    EXPECT_EQ(Result(), "1,2,4,6");
    log.answer = false;
    EXPECT_EQ(Run("cameraControlGet", {"cam", "rectangle"}), 0u);
}

TEST_F(CameraControlsTest, ActionsTakePicturesAndRecord) {
    ASSERT_EQ(Run("cameraControlCreate", {"cam"}), 1u);
    TakeCalls();
    EXPECT_EQ(Run("cameraControlDo", {"cam", "TakePicture"}), 1u);
    // The cast below is unchecked, so the type must be proved first, and a mismatch must end the
    // test.
    ASSERT_EQ(QVValueGetTypeCode(gQVResultVariable->GetValueRef()), uint32_t(kQVValueTypeCodeData));
    auto data = static_cast<QVDataRef>(gQVResultVariable->GetValueRef());
    ASSERT_GT(QVDataGetLength(data), 2u);
    EXPECT_EQ(QVDataGetBytePtr(data)[0], 0xFF) << "JPEG data";
    EXPECT_EQ(QVDataGetBytePtr(data)[1], 0xD8);
    EXPECT_EQ(Run("cameraControlDo", {"cam", "startrecording"}), 0u) << "no path";
    EXPECT_EQ(Run("cameraControlDo", {"cam", "startrecording", "/tmp/out.mkv", "more"}), 1u);
    EXPECT_EQ(Run("cameraControlDo", {"cam", "stoprecording"}), 1u);
    // The start without a path left no line here, so it was turned down before reaching the
    // camera. The extra parameter after the path is ignored.
    EXPECT_EQ(TakeCalls(), (Calls{"picture", "record /tmp/out.mkv", "stop"}));
    log.answer = false;
    EXPECT_EQ(Run("cameraControlDo", {"cam", "takepicture"}), 0u);
    EXPECT_EQ(Run("cameraControlDo", {"cam", "stoprecording"}), 0u);
}

TEST_F(CameraControlsTest, TheStackTellsItsControlsOfWindowsToolsAndItsEnd) {
    ASSERT_EQ(Run("cameraControlCreate", {"cam"}), 1u);
    TakeCalls();
    stack->NotifyAttachments(kQVStackEventWindowAttached);
    stack->NotifyAttachments(kQVStackEventWindowDetached);
    stack->NotifyAttachments(kQVStackEventToolChanged);
    // Without a window the handle is none.
    EXPECT_EQ(TakeCalls(), (Calls{"attach none", "detach", "set 3 type 1 true"}));
    stack->NotifyAttachments(kQVStackEventDeleted);
    // The detach is sent although the window had already been detached above.
    EXPECT_EQ(TakeCalls(), Calls{"detach"});
    // Told once: a stack kept after its deletion tells the control nothing more.
    stack->NotifyAttachments(kQVStackEventWindowAttached);
    stack->NotifyAttachments(kQVStackEventDeleted);
    EXPECT_TRUE(TakeCalls().empty());
    // The control outlives its stack and forgets it: deleting it no longer reaches the stack.
    EXPECT_EQ(Run("cameraControls"), 1u);
    EXPECT_EQ(Result(), "cam");
    EXPECT_EQ(Run("cameraControlDelete", {"cam"}), 1u);
    EXPECT_EQ(TakeCalls(), Calls{"close"});
    EXPECT_EQ(log.destroyed, 1);
}

TEST_F(CameraControlsTest, DeletingClosesDetachesAndReleases) {
    ASSERT_EQ(Run("cameraControlCreate", {"one"}), 1u);
    ASSERT_EQ(Run("cameraControlCreate", {"two"}), 1u);
    EXPECT_EQ(Run("cameraControls"), 1u);
    // Names come newest first, one to a line.
    EXPECT_EQ(Result(), "two\none");
    TakeCalls();
    EXPECT_EQ(Run("cameraControlDelete", {"ONE"}), 1u);
    // With the stack still alive, closing is followed by a detach; after the stack's deletion, as
    // in the test before, only the close remains.
    EXPECT_EQ(TakeCalls(), (Calls{"close", "detach"}));
    EXPECT_EQ(log.destroyed, 1);
    // The attachment went with it: the stack's events reach only the other control.
    stack->NotifyAttachments(kQVStackEventWindowDetached);
    EXPECT_EQ(TakeCalls(), Calls{"detach"});
    EXPECT_EQ(Run("cameraControlDelete", {"one"}), 1u) << "an unknown name is no failure";
    EXPECT_EQ(Run("cameraControls"), 1u);
    EXPECT_EQ(Result(), "two");
}

}  // namespace
