// The browser library's run loop as the engine sets it up: one engine action shared by counted
// set-ups, removed by the last tear-down, and a failed set-up that can be tried again.
#include "engine/vm/browser_module.h"

#include <gtest/gtest.h>

#include "browser/browser.h"
#include "engine/vm/machine_hosts.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/system/system.h"
#include "tests/foundation/foundation_fixture.h"
#include "vm/script.h"

namespace {

// Counts the actions added and removed; refuses to add while `refuse` is set.
class CountingHost : public QVEngineServiceHost {
public:
    QVRunloopAction* AddRunloopAction(QVRunloopCallback callback, void* context) override {
        if (refuse) return nullptr;
        added += 1;
        last_callback = callback;
        last_context = context;
        return reinterpret_cast<QVRunloopAction*>(&m_action);
    }
    void RemoveRunloopAction(QVRunloopAction* action) override {
        EXPECT_EQ(action, reinterpret_cast<QVRunloopAction*>(&m_action));
        removed += 1;
    }
    void Wait(double) override {}
    bool PostNotify(void (*)(bool)) override { return false; }
    bool IsMainStack(QVObject*) override { return false; }
    uint32_t QueryModifiers() override { return 0; }
    void LockScreen() override {}
    void UnlockScreen() override {}
    bool VisitChildren(QVObject*, uint32_t, bool (*)(void*, QVObject*), void*) override {
        return true;
    }

    bool refuse = false;
    int added = 0;
    int removed = 0;
    QVRunloopCallback last_callback = nullptr;
    void* last_context = nullptr;

private:
    int m_action = 0;
};

class BrowserRunloopTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_saved = gQVMachineHosts.engine_services;
        gQVMachineHosts.engine_services = &host;
    }
    void TearDown() override {
        while (QVEngineBrowserLibraryRunloopSetupCount() > 0)
            QVEngineBrowserLibraryTeardownRunloop();
        gQVMachineHosts.engine_services = m_saved;
    }

    CountingHost host;

private:
    QVEngineServiceHost* m_saved = nullptr;
};

TEST_F(BrowserRunloopTest, SetUpsShareOneActionUntilTheLastTearDown) {
    ASSERT_TRUE(QVEngineBrowserLibrarySetupRunloop());
    ASSERT_TRUE(QVEngineBrowserLibrarySetupRunloop());
    EXPECT_EQ(host.added, 1);
    EXPECT_EQ(QVEngineBrowserLibraryRunloopSetupCount(), 2u);

    // The library's own callback and context are what the engine runs.
    QVBrowserRunloopCallback callback = nullptr;
    void* context = nullptr;
    ASSERT_TRUE(QVBrowserLibraryGetRunloopCallback(callback, context));
    EXPECT_EQ(reinterpret_cast<void*>(host.last_callback), reinterpret_cast<void*>(callback));
    EXPECT_EQ(host.last_context, context);

    QVEngineBrowserLibraryTeardownRunloop();
    EXPECT_EQ(host.removed, 0);
    EXPECT_EQ(QVEngineBrowserLibraryRunloopSetupCount(), 1u);
    QVEngineBrowserLibraryTeardownRunloop();
    EXPECT_EQ(host.removed, 1);
    EXPECT_EQ(QVEngineBrowserLibraryRunloopSetupCount(), 0u);

    // A tear-down with nothing set up removes nothing.
    QVEngineBrowserLibraryTeardownRunloop();
    EXPECT_EQ(host.removed, 1);
}

TEST_F(BrowserRunloopTest, AFailedSetUpCountsNothingAndCanBeTriedAgain) {
    host.refuse = true;
    EXPECT_FALSE(QVEngineBrowserLibrarySetupRunloop());
    EXPECT_EQ(QVEngineBrowserLibraryRunloopSetupCount(), 0u);
    QVEngineBrowserLibraryTeardownRunloop();
    EXPECT_EQ(host.removed, 0);

    host.refuse = false;
    EXPECT_TRUE(QVEngineBrowserLibrarySetupRunloop());
    EXPECT_EQ(host.added, 1);
    EXPECT_EQ(QVEngineBrowserLibraryRunloopSetupCount(), 1u);
}

TEST_F(BrowserRunloopTest, NoEngineLeavesTheRunLoopUnset) {
    gQVMachineHosts.engine_services = nullptr;
    EXPECT_FALSE(QVEngineBrowserLibrarySetupRunloop());
    EXPECT_EQ(QVEngineBrowserLibraryRunloopSetupCount(), 0u);
}

// The browser module in the running machine, over the counting host.
class BrowserModuleTest : public FoundationTest {
protected:
    void SetUp() override {
        FoundationTest::SetUp();
        ASSERT_TRUE(QVSInitialize());
        ASSERT_TRUE(QVScriptInitialize());
        m_saved = gQVMachineHosts.engine_services;
        gQVMachineHosts.engine_services = &host;
        QVScriptModule* module = nullptr;
        ASSERT_TRUE(QVScriptLookupModule(QVNAME("com.tessaly.extensions.vantrel"), module));
        ASSERT_TRUE(QVScriptEnsureModuleIsUsable(module));
        ASSERT_TRUE(QVScriptCreateInstanceOfModule(module, instance));
    }
    void TearDown() override {
        if (instance != nullptr) QVScriptReleaseInstance(instance);
        while (QVEngineBrowserLibraryRunloopSetupCount() > 0)
            QVEngineBrowserLibraryTeardownRunloop();
        gQVMachineHosts.engine_services = m_saved;
        QVErrorReset();
        QVScriptFinalize();
        QVSFinalize();
        FoundationTest::TearDown();
    }

    bool Call(QVNameRef handler, QVValueRef* arguments = nullptr, uint32_t count = 0) {
        QVValueRef result = nullptr;
        if (!QVScriptCallHandlerOfInstance(instance, handler, arguments, count, &result))
            return false;
        if (result != nullptr) QVValueRelease(result);
        return true;
    }

    CountingHost host;
    QVScriptInstance* instance = nullptr;

private:
    QVEngineServiceHost* m_saved = nullptr;
};

TEST_F(BrowserModuleTest, InitialisingTheModuleTwiceSetsTheRunLoopUpOnce) {
    ASSERT_TRUE(Call(QVNAME("vantrelInit")));
    ASSERT_TRUE(Call(QVNAME("vantrelInit")));
    EXPECT_EQ(host.added, 1);
    EXPECT_EQ(QVEngineBrowserLibraryRunloopSetupCount(), 1u);
    // The module itself never tears the run loop down.
    EXPECT_EQ(host.removed, 0);
}

}  // namespace
