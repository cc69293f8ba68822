// The phone form's interface operations against the small host, which, as standalone does,
// answers only the view scale: the simulated platform's main view and root controller stand in.
#include <gtest/gtest.h>

#include "externals/sdk/xj_interface.h"
#include "tests/externals/mini_host.h"

// The Windows form carries only the view-scale query.
#if !XJ_WINDOWS_FORM
#include "externals/sdk/platform/runloop.h"

namespace {

uint32_t AnswerScale(uint32_t question, void* r_answer) {
    if (question != kQVExternalInterfaceQueryViewScale) return kQVExternalUnknownInterfaceQuery;
    *static_cast<double*>(r_answer) = 0.5;
    return 0;
}

uint32_t AnswerNothing(uint32_t, void*) {
    return kQVExternalUnknownInterfaceQuery;
}

// Shown without asking the simulated user anything.
class Quiet final : public ZPViewController {
protected:
    void DidAppear() override {}
};

class PhoneInterfaceTest : public ::testing::TestWithParam<uint32_t> {
protected:
    PhoneInterfaceTest() : host_(GetParam()) {
        s_interface = host_.Table();
        EXPECT_TRUE(ZPPlatformStart(host_.Table()));
    }
    ~PhoneInterfaceTest() override {
        ZPPlatformStop();
        host_.Shutdown();
    }
    MiniHost host_;
};

TEST_P(PhoneInterfaceTest, QueriesFallBackToThePlatformsOwn) {
    double scale = 0;
    QVExternalInterface table = *host_.Table();
    s_interface = &table;
    struct Case {
        uint32_t (*query)(uint32_t, void*);
        double expected;
    } cases[] = {{AnswerScale, 0.5}, {AnswerNothing, 1.0}};
    for (auto [query, expected] : cases) {
        table.interface_query = query;
        EXPECT_EQ(XJInterfaceQueryViewScale(&scale), 0u);
        EXPECT_EQ(scale, expected);
    }
    ZPView* view = nullptr;
    EXPECT_EQ(XJInterfaceQueryView(&view), 0u);
    EXPECT_EQ(view, ZPWindow::MainView());
    // The main view fills the application frame.
    EXPECT_EQ(view->Frame().width, 320);
    EXPECT_EQ(view->Frame().height, 460);
}

TEST_P(PhoneInterfaceTest, PresentingAndDismissing) {
    ZPViewController* controller = new Quiet;
    // Not presented: one request, no engine wait.
    EXPECT_EQ(XJInterfaceDismissModalViewController(controller, true), 0u);
    EXPECT_EQ(host_.wait_runs, 0u);
    uint32_t requests = host_.system_thread_runs;
    EXPECT_EQ(requests, GetParam() >= 4 ? 1u : 0u);
    // Version 4 on, the request runs through the system thread; before it, on this thread.
    EXPECT_EQ(XJInterfacePresentModalViewController(controller, false), 0u);
    EXPECT_EQ(host_.system_thread_runs, requests * 2);
    EXPECT_EQ(controller->ParentViewController(), ZPWindow::RootViewController());
    // An animated dismissal ends 30 ms later: the engine waits until then.
    EXPECT_EQ(XJInterfaceDismissModalViewController(controller, true), 0u);
    EXPECT_EQ(controller->ParentViewController(), nullptr);
    EXPECT_EQ(ZPWindow::RootViewController()->PresentedViewController(), nullptr);
    EXPECT_GE(host_.wait_runs, 1u);
    controller->Release();
}

INSTANTIATE_TEST_SUITE_P(Versions, PhoneInterfaceTest, ::testing::Values(3u, 7u));

}  // namespace
#endif
