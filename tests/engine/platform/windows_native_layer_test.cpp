// Windows native layers under Wine: a button window hosted in a stack window follows the
// control's rectangle and a scrolled viewport, hides for tools other than browse, keeps the
// controls' order after a relayer and prints itself into a context. They need windows, so they
// are skipped without a screen; the display tests run them with one.
#ifdef _WIN32

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "engine/platform/platform_clients.h"
#include "engine/platform/windows/display.h"
#include "engine/platform/windows/native_layers.h"
#include "graphics/context.h"
#include "tests/engine/platform/system_fixture.h"

namespace {

HWND sStackWindow = nullptr;
uint32_t sTool = 1;
QVNativeLayer* sBelow[2] = {nullptr, nullptr};
char sObjects[2];
QVObject* Object(int index) {
    return reinterpret_cast<QVObject*>(&sObjects[index]);
}

// The controls' stack window is the test's, shown at twice the stack's size.
class TwiceSizeStack final : public QVNativeLayerClient {
public:
    uint32_t GetEffectiveTool(QVObject*) override { return sTool; }
    void Redraw(QVObject*) override {}
    void* GetStackWindow(QVObject*) override { return static_cast<void*>(sStackWindow); }
    QVRectangle StackToDevice(QVObject*, const QVRectangle& r) override {
        return QVRectangle{int16_t(r.x * 2), int16_t(r.y * 2), uint16_t(r.width * 2),
                           uint16_t(r.height * 2)};
    }
    QVNativeLayer* GetLayerBelow(QVObject* object) override {
        return sBelow[object == Object(0) ? 0 : 1];
    }
};

class WindowsNativeLayerTest : public SystemTest {
protected:
    void SetUp() override {
        SystemTest::SetUp();
        saved_client_ = gQVPlatformClients.native_layer;
        ASSERT_TRUE(display_.Open());
        if (display_.GetHiddenWindow() == nullptr) {
            ASSERT_EQ(std::getenv("ZQ_EXPECT_SCREEN"), nullptr) << "no window could be made";
            GTEST_SKIP() << "no screen: Wine makes no windows without one";
        }
        sStackWindow =
            CreateWindowExW(0, L"QVWinClassW", L"stack", WS_POPUP | WS_VISIBLE, 50, 50, 300, 200,
                            nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(sStackWindow, nullptr);
        sTool = 1;
        sBelow[0] = sBelow[1] = nullptr;
        gQVPlatformClients.native_layer = &stack_;
    }
    void TearDown() override {
        for (QVNativeLayer*& layer : layers_) {
            delete layer;
            layer = nullptr;
        }
        for (HWND button : buttons_)
            if (button != nullptr) DestroyWindow(button);
        if (sStackWindow != nullptr) DestroyWindow(sStackWindow);
        sStackWindow = nullptr;
        gQVPlatformClients.native_layer = saved_client_;
        SystemTest::TearDown();
    }

    // A shown, open layer of a button at the rectangle, with no viewport limit.
    QVNativeLayerWin32* Make(int index, const QVRectangle& rectangle) {
        // Made as a child of the stack's window, as a control's own window would be.
        buttons_[index] =
            CreateWindowExW(0, L"BUTTON", L"Press", WS_CHILD | BS_PUSHBUTTON, 0, 0, 10, 10,
                            sStackWindow, nullptr, GetModuleHandleW(nullptr), nullptr);
        QVNativeLayer* layer = QVNativeLayerCreate(Object(index), buttons_[index]);
        layers_[index] = layer;
        auto* hosted = dynamic_cast<QVNativeLayerWin32*>(layer);
        if (hosted == nullptr) return nullptr;
        layer->OnOpen();
        layer->OnGeometryChanged(rectangle);
        layer->OnViewportGeometryChanged({INT16_MIN, INT16_MIN, UINT16_MAX, UINT16_MAX});
        layer->OnToolChanged();
        layer->OnVisibilityChanged(true);
        return hosted;
    }

    // The window's rectangle in its parent's client coordinates.
    static RECT InParent(HWND window) {
        RECT rectangle;
        GetWindowRect(window, &rectangle);
        MapWindowPoints(nullptr, GetParent(window), reinterpret_cast<POINT*>(&rectangle), 2);
        return rectangle;
    }

    QVWindowsDisplay display_;
    TwiceSizeStack stack_;
    QVNativeLayerClient* saved_client_ = nullptr;
    QVNativeLayer* layers_[2] = {nullptr, nullptr};
    HWND buttons_[2] = {nullptr, nullptr};
};

TEST_F(WindowsNativeLayerTest, ViewFollowsTheControlAndTheViewport) {
    QVNativeLayerWin32* layer = Make(0, {10, 20, 80, 30});
    ASSERT_NE(layer, nullptr);
    HWND container = layer->GetContainer();
    ASSERT_NE(container, nullptr);
    char name[32] = {};
    GetClassNameA(container, name, sizeof name);
    EXPECT_STREQ(name, "XJCONTAINER");
    EXPECT_EQ(GetParent(container), sStackWindow);
    EXPECT_EQ(GetParent(buttons_[0]), container);
    struct Case {
        const char* name;
        QVRectangle rectangle;
        QVRectangle viewport;
        RECT container;
        RECT view;
    };
    const Case cases[] = {
        {"unclipped",
         {10, 20, 80, 30},
         {INT16_MIN, INT16_MIN, UINT16_MAX, UINT16_MAX},
         {20, 40, 180, 100},
         {0, 0, 160, 60}},
        {"moved",
         {30, 10, 40, 20},
         {INT16_MIN, INT16_MIN, UINT16_MAX, UINT16_MAX},
         {60, 20, 140, 60},
         {0, 0, 80, 40}},
        // A scrolled group shows the part in its visible area; the view keeps its origin.
        {"clipped by a viewport",
         {30, 10, 40, 20},
         {50, 0, 100, 100},
         {100, 20, 140, 60},
         {-40, 0, 40, 40}},
    };
    for (const Case& c : cases) {
        layers_[0]->OnViewportGeometryChanged(c.viewport);
        layers_[0]->OnGeometryChanged(c.rectangle);
        RECT placed = InParent(container);
        EXPECT_TRUE(EqualRect(&placed, &c.container))
            << c.name << ": " << placed.left << "," << placed.top << "," << placed.right << ","
            << placed.bottom;
        RECT view = InParent(buttons_[0]);
        EXPECT_TRUE(EqualRect(&view, &c.view)) << c.name << ": " << view.left << "," << view.top
                                               << "," << view.right << "," << view.bottom;
    }
}

TEST_F(WindowsNativeLayerTest, OtherToolsHideTheView) {
    QVNativeLayerWin32* layer = Make(0, {10, 20, 80, 30});
    ASSERT_NE(layer, nullptr);
    EXPECT_TRUE(IsWindowVisible(buttons_[0]));
    sTool = 2;
    layers_[0]->OnToolChanged();
    EXPECT_FALSE(IsWindowVisible(buttons_[0]));
    sTool = 10;
    layers_[0]->OnToolChanged();
    EXPECT_TRUE(IsWindowVisible(buttons_[0]));
    layers_[0]->OnClose();
    EXPECT_FALSE(IsWindowVisible(buttons_[0]));
    // Closed, the container leaves the stack's window.
    EXPECT_NE(GetAncestor(layer->GetContainer(), GA_PARENT), sStackWindow);
}

TEST_F(WindowsNativeLayerTest, RelayerKeepsTheControlsOrder) {
    QVNativeLayerWin32* lower = Make(0, {10, 10, 40, 40});
    QVNativeLayerWin32* upper = Make(1, {20, 20, 40, 40});
    ASSERT_NE(lower, nullptr);
    ASSERT_NE(upper, nullptr);
    // The lower one was made first, then put on top by hand: the relayers put it back.
    SetWindowPos(lower->GetHostWindow(), HWND_TOP, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    sBelow[1] = lower;
    layers_[0]->OnLayerOrderChanged();
    layers_[1]->OnLayerOrderChanged();
    EXPECT_EQ(GetWindow(lower->GetHostWindow(), GW_HWNDPREV), upper->GetHostWindow());
    EXPECT_EQ(GetWindow(lower->GetHostWindow(), GW_HWNDNEXT), nullptr);
}

TEST_F(WindowsNativeLayerTest, PaintPrintsTheViewIntoTheContext) {
    QVNativeLayerWin32* layer = Make(0, {10, 20, 80, 30});
    ASSERT_NE(layer, nullptr);
    UpdateWindow(buttons_[0]);
    QVGContextRef context = nullptr;
    ASSERT_TRUE(QVGContextCreate(80, 30, true, context));
    layers_[0]->OnPaint(context);
    EXPECT_TRUE(layer->HasSnapshot());
    auto* pixels = static_cast<const uint32_t*>(QVGContextGetPixels(context));
    std::set<uint32_t> colours;
    uint32_t clear = 0;
    for (uint32_t i = 0; i < 80u * 30u; ++i) {
        colours.insert(pixels[i]);
        if ((pixels[i] >> 24) != 0xFF) clear += 1;
    }
    QVGContextRelease(context);
    EXPECT_EQ(clear, 0u);
    // A button's face, edges and label are more than one colour.
    EXPECT_GT(colours.size(), 1u);
    // A move drops the printed picture.
    layers_[0]->OnGeometryChanged({12, 20, 80, 30});
    EXPECT_FALSE(layer->HasSnapshot());
}

TEST_F(WindowsNativeLayerTest, ViewsThatAreNoWindowsGetARecordingLayer) {
    char not_a_window;
    QVNativeLayer* layer = QVNativeLayerCreate(Object(0), &not_a_window);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(dynamic_cast<QVNativeLayerWin32*>(layer), nullptr);
    delete layer;
}

}  // namespace

#endif  // _WIN32
