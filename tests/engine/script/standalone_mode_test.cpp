/*
 * Checks what the engine answers in standalone mode and how the execution state around it is kept.
 * The tests run on the exec fixture and its context, but the state they change is global: two mode
 * flags, the execution error list, the stack of contexts and the exit flag. A test that changes
 * one of these puts it back or empties it before it ends, so that the next test starts from the
 * same state.
 */
#include "engine/script/standalone_mode.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/platform/dpi.h"
#include "engine/platform/system.h"
#include "engine/script/debug_state.h"
#include "engine/script/error_list.h"
#include "engine/script/handler.h"
#include "engine/script/security.h"
#include "exec_fixture.h"
#include "foundation/auto_ref.h"

TEST_F(ExecTest, EnvironmentNameFollowsTheMode) {
    const struct {
        bool no_user_interface, no_files;
        const char* name;
    } cases[] = {
        {true, true, "command line"},
        {false, true, "helper application"},
        {false, false, "standalone application"},
    };
    // The two flags together pick the name. With files allowed and a user interface it is a
    // standalone application; taking away the files makes it a helper, and taking away both makes
    // it the command line.
    for (const auto& c : cases) {
        gQVNoUserInterface = c.no_user_interface;
        gQVNoFiles = c.no_files;
        EXPECT_EQ(Utf8(QVNameGetString(QVModeGetEnvironment())), c.name);
    }
    gQVNoUserInterface = gQVNoFiles = false;
    EXPECT_FALSE(QVModeIsHostAllowed(kQVEmptyString));
}

// The answers that are the same whatever the engine does.
TEST_F(ExecTest, FixedModeAnswers) {
    EXPECT_TRUE(QVModeMakesArgumentGlobals());
    EXPECT_FALSE(QVModeOpensCommandLineStacks());
    EXPECT_TRUE(QVModeKeepsCommandArguments());
    EXPECT_TRUE(QVModeLoadsEnvironment());
    EXPECT_FALSE(QVModeReadsStackFileExtras());
    EXPECT_TRUE(QVModeRunsModalLoops());
    EXPECT_FALSE(QVModePassesToOwnerStack());
    EXPECT_TRUE(QVModeFeedsRandomPool());
    EXPECT_EQ(QVModeIsDpiAware(), QVManifestIsDpiAware());
    EXPECT_EQ(QVModeCreateStatement(1), nullptr);
    EXPECT_EQ(QVModeCreateFunction(1), nullptr);
    QVStringRef none = nullptr;
    EXPECT_FALSE(QVModeFileDialog(none));
    EXPECT_FALSE(QVModePageSetupDialog(none));
    EXPECT_EQ(none, nullptr);
    QVAutoStringRef resources, engine;
    // gQVSystem is used below, so the system has to be created first.
    ASSERT_TRUE(QVSystemCreate());
    ASSERT_TRUE(QVModeGetResourcesFolder(resources.Out()));
    ASSERT_TRUE(gQVSystem->GetSpecialFolder(QVSTR("engine"), engine.Out()));
    EXPECT_EQ(Utf8(resources), Utf8(engine));
}

// A standalone has no debugger: "debugdo" fails with 702 at the start.
TEST_F(ExecTest, DebugDoAddsErrorSevenHundredTwo) {
    gQVExecErrors->Clear();
    // The arguments 3 and 4 do not reach the error list: the entry reads 702,0,0.
    EXPECT_EQ(QVModeDebugDo(*context, kQVEmptyString, 3, 4), 0u);
    QVAutoStringRef errors;
    ASSERT_TRUE(gQVExecErrors->CopyText(errors.Out()));
    EXPECT_EQ(Utf8(errors), "702,0,0");
    gQVExecErrors->Clear();
}

TEST_F(ExecTest, ContextStackRecordsAtMostOneHundredSenders) {
    std::vector<std::unique_ptr<QVExecContextStackScope>> scopes;
    // The stack has 100 places, so the last of the 101 scopes is not recorded. Its end must leave
    // the count alone, or the count would fall to 99 while 100 scopes are still open.
    for (int i = 0; i < 101; ++i)
        scopes.push_back(std::make_unique<QVExecContextStackScope>(*context));
    EXPECT_EQ(gQVExecContextStack.count, 100u);
    scopes.pop_back();  // the one that found no room
    EXPECT_EQ(gQVExecContextStack.count, 100u);
    scopes.clear();
    EXPECT_EQ(gQVExecContextStack.count, 0u);
    gQVExitAll = true;
    QVResetExecutionGlobals();
    EXPECT_FALSE(gQVExitAll);
}
