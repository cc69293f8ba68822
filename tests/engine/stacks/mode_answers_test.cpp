// The standalone's answers that concern stacks and the result.
#include "engine/stacks/mode_answers.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/media/camera.h"
#include "engine/objects/script_key.h"
#include "engine/script/variable.h"
#include "tests/engine/objects/card_fixture.h"

namespace {

// Reads a null string as empty, which matters because an answer that sets no name leaves its
// reference null. Characters are narrowed to one byte, so the texts compared have to be plain
// ASCII.
std::string Plain(QVStringRef string) {
    std::string text;
    for (uint32_t i = 0; string != nullptr && i < QVStringGetLength(string); ++i)
        text += char(QVStringGetCharAtIndex(string, i));
    return text;
}

class ModeAnswersTest : public CardTest {};

// A message handler or a before handler named relaunch counts, while a function of that name does
// not. The name comes back just when the answer is yes.
TEST_F(ModeAnswersTest, RelaunchFollowsTheDefaultStacksScript) {
    struct Case {
        const char* script;
        bool relaunch;
    } cases[] = {
        {"", false},
        {"on relaunch\nend relaunch", true},
        {"before relaunch\nend relaunch", true},
        {"function relaunch\nend relaunch", false},
    };
    for (const Case& test : cases) {
        QVAutoStringRef script;
        ASSERT_TRUE(QVStringCreateWithCString(test.script, script.Out()));
        stack->SetScriptString(script);
        QVObjectHandleAssign(gQVDefaultStack, stack);
        QVAutoStringRef name;
        EXPECT_EQ(QVModeShouldRelaunch(name.Out()), test.relaunch) << test.script;
        EXPECT_EQ(Plain(name), test.relaunch ? "Main" : "") << test.script;
    }
    // With no default stack there is no script to look in, so the answer is no.
    QVObjectHandleAssign(gQVDefaultStack, nullptr);
    QVAutoStringRef name;
    EXPECT_FALSE(QVModeShouldRelaunch(name.Out()));
}

TEST_F(ModeAnswersTest, TheStartupErrorTextIsTheResult) {
    struct Case {
        const char* result;  // none leaves the result empty
        const char* text;
    } cases[] = {
        {nullptr, "unknown reason"},
        {"", "unknown reason"},
        {"no stackfile to run", "no stackfile to run"},
    };
    for (const Case& test : cases) {
        // The result variable is global, so it is cleared first; the null row then tests a result
        // with no value, and the next row one that holds an empty text. Both give the stock
        // reason.
        gQVResultVariable->ClearValue();
        if (test.result != nullptr) gQVResultVariable->SetValue(QVSTR(test.result));
        QVAutoStringRef caption, text;
        ASSERT_TRUE(QVModeGetStartupErrorText(caption.Out(), text.Out()));
        EXPECT_EQ(Plain(caption), "Initialization Error");
        EXPECT_EQ(Plain(text), test.text);
    }
}

// The order of the steps matters: the same stack is accepted before it becomes the project stack
// and refused afterwards. The result is checked while still empty, so the message at the end can
// come just from the refusal.
TEST_F(ModeAnswersTest, OnlyTheProjectsFirstMainStackIsRefused) {
    QVStack* other = NewMainStack("Other");
    gQVResultVariable->ClearValue();
    // The first main stack of a developer tool, not brought by an embedded project, saves.
    EXPECT_EQ(QVModeRefuseSaveIntoStandalone(stack), uint32_t(kQVIOStatusOk));
    QVDispatcherGet()->SetProjectStack(stack);
    EXPECT_EQ(QVModeRefuseSaveIntoStandalone(other), uint32_t(kQVIOStatusOk));
    EXPECT_TRUE(gQVResultVariable->HasNoValue());
    EXPECT_EQ(QVModeRefuseSaveIntoStandalone(stack), uint32_t(kQVIOStatusError));
    QVExecContext context;
    QVAutoStringRef result;
    ASSERT_TRUE(context.ConvertToString(gQVResultVariable->GetValueRef(), result.Out()));
    EXPECT_EQ(Plain(result), "can't save into standalone");
}

TEST_F(ModeAnswersTest, DialogsHaveNoParentWithoutWindows) {
    // A default stack is set but not opened, so the null parent comes from its missing window and
    // not from a missing stack.
    QVObjectHandleAssign(gQVDefaultStack, stack);
    EXPECT_EQ(QVDialogGetParentWindow(), nullptr);
    QVRectangle rectangle{};
    EXPECT_FALSE(stack->QueryWindowRect(rectangle));
    EXPECT_EQ(stack->GetNativeWindowHandle(), nullptr);
}

// Engine open ran the mode's set-up: unscrambling on, the camera commands registered (the
// stand-in takes no name and answers 10).
TEST_F(ModeAnswersTest, TheModeIsSetUpAtEngineOpen) {
    EXPECT_TRUE(QVScriptUnscrambleIsOn());
    EXPECT_FALSE(QVScriptKeyIsSet());
    EXPECT_FALSE(QVEngineHookHasHandler(QVNAME("cameraControl")));
    // Starting from 0 shows that the 10 was written by the call, even though it returned false for
    // a name it does not take.
    uint32_t status = 0;
    EXPECT_FALSE(QVCameraControlCommands.execute(QVNAME("anything"), nullptr, status));
    EXPECT_EQ(status, 10u);
}

}  // namespace
