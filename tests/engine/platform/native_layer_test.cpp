// The neutral decisions of a native layer over the recording platform layer: when the window
// shows, which geometry it gets, and what is kept back while it is hidden.
#include "engine/platform/native_layer.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/platform/platform_clients.h"
#include "engine/platform/recording_native_layer.h"

namespace {

uint32_t s_tool = 1;
int s_redraws = 0;

// The control's tool is the test's; its redraws are counted.
class ToolControl final : public QVNativeLayerClient {
public:
    uint32_t GetEffectiveTool(QVObject*) override { return s_tool; }
    void Redraw(QVObject*) override { ++s_redraws; }
};

class NativeLayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        s_tool = 1;
        s_redraws = 0;
    }

    // What the object model tells a new layer, then the log from there on.
    static void Introduce(QVRecordingNativeLayer& layer, bool visible) {
        layer.OnOpen();
        layer.OnGeometryChanged(QVRectangle{10, 20, 30, 40});
        layer.OnViewportGeometryChanged(QVRectangle{0, 0, 100, 100});
        layer.OnToolChanged();
        layer.OnVisibilityChanged(visible);
        layer.log.clear();
    }

    ToolControl control_;
    QVPlatformClientScope<QVNativeLayerClient> client_{gQVPlatformClients.native_layer, &control_};
};

TEST_F(NativeLayerTest, ShowingAppliesTheGeometryKeptBack) {
    QVRecordingNativeLayer layer(nullptr, nullptr);
    layer.SetCanRenderToContext(false);
    layer.OnOpen();
    EXPECT_TRUE(layer.IsOpen());
    EXPECT_TRUE(layer.attached);
    layer.OnGeometryChanged(QVRectangle{10, 20, 30, 40});
    layer.OnViewportGeometryChanged(QVRectangle{0, 0, 100, 100});
    layer.OnToolChanged();
    // Hidden and not drawable: no geometry reached the window yet.
    EXPECT_EQ(layer.log, "hide attach");
    EXPECT_TRUE(layer.IsDeferring());
    layer.OnVisibilityChanged(true);
    EXPECT_EQ(layer.log, "hide attach viewport 0,0,100,100 geometry 10,20,30,40 show");
    EXPECT_FALSE(layer.IsDeferring());
    EXPECT_EQ(layer.GetRect().width, 30);

    // A change while hidden waits for the next show.
    layer.log.clear();
    layer.OnVisibilityChanged(false);
    layer.OnGeometryChanged(QVRectangle{1, 2, 3, 4});
    EXPECT_EQ(layer.log, "hide");
    EXPECT_EQ(layer.geometry.x, 10);
    layer.OnVisibilityChanged(true);
    EXPECT_EQ(layer.log, "hide viewport 0,0,100,100 geometry 1,2,3,4 show");
    layer.OnClose();
    EXPECT_FALSE(layer.IsOpen());
    EXPECT_FALSE(layer.attached);
}

TEST_F(NativeLayerTest, AnEditingToolHidesTheWindowAndBrowsingShowsItAgain) {
    QVRecordingNativeLayer layer(nullptr, nullptr);
    layer.SetCanRenderToContext(false);
    Introduce(layer, true);
    EXPECT_TRUE(layer.shown);
    struct Step {
        uint32_t tool;
        bool shown;
    };
    for (Step step : {Step{2, false}, Step{10, true}, Step{3, false}, Step{1, true}}) {
        SCOPED_TRACE(step.tool);
        s_tool = step.tool;
        layer.OnToolChanged();
        EXPECT_EQ(layer.shown, step.shown);
    }
    // Every tool change redraws the control, the first one included.
    EXPECT_EQ(s_redraws, 5);
    EXPECT_EQ(layer.geometry.x, 10);
    EXPECT_EQ(layer.geometry.height, 40);
    // Unchanged showing does not touch the window.
    layer.log.clear();
    layer.OnToolChanged();
    EXPECT_EQ(layer.log, "");
}

TEST_F(NativeLayerTest, ALayerThatRendersToAContextGetsItsGeometryAtThePaint) {
    QVRecordingNativeLayer layer(nullptr, nullptr);
    layer.OnGeometryChanged(QVRectangle{5, 6, 7, 8});
    layer.OnViewportGeometryChanged(QVRectangle{0, 0, 50, 50});
    EXPECT_EQ(layer.log, "");
    layer.OnPaint(nullptr);
    EXPECT_EQ(layer.log, "viewport 0,0,50,50 geometry 5,6,7,8 paint");
    // Applied once: later changes go straight to the window.
    layer.log.clear();
    layer.OnGeometryChanged(QVRectangle{1, 1, 1, 1});
    layer.OnPaint(nullptr);
    layer.OnViewTransformChanged();
    layer.OnLayerOrderChanged();
    EXPECT_EQ(layer.log, "geometry 1,1,1,1 paint geometry 1,1,1,1 relayer");
}

TEST_F(NativeLayerTest, LosingTheContextWhileHiddenStartsDeferring) {
    QVRecordingNativeLayer layer(nullptr, nullptr);
    Introduce(layer, false);
    layer.OnPaint(nullptr);
    EXPECT_FALSE(layer.IsDeferring());
    layer.log.clear();
    layer.SetCanRenderToContext(false);
    EXPECT_TRUE(layer.IsDeferring());
    EXPECT_EQ(layer.log, "hide");
    layer.SetCanRenderToContext(false);
    EXPECT_EQ(layer.log, "hide");
    layer.OnGeometryChanged(QVRectangle{9, 9, 9, 9});
    layer.SetCanRenderToContext(true);
    EXPECT_EQ(layer.log, "hide viewport 0,0,100,100 geometry 9,9,9,9 hide");
    void* view = &layer;
    QVRecordingNativeLayer hosted(nullptr, view);
    void* answered = nullptr;
    EXPECT_TRUE(hosted.GetNativeView(answered));
    EXPECT_EQ(answered, view);
}

}  // namespace
