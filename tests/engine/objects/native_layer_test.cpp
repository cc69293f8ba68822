// Controls with native layers: a view gets a layer told the control's state, the control's
// notifications reach it, and the layered neighbours in the card's layer order.
#include <gtest/gtest.h>

#include "engine/platform/recording_native_layer.h"
#include "tests/engine/objects/card_fixture.h"

namespace {

class NativeLayerObjectTest : public CardTest {
protected:
    static QVRecordingNativeLayer* Layer(QVObject* object) {
        return static_cast<QVRecordingNativeLayer*>(object->GetNativeLayer());
    }
};

TEST_F(NativeLayerObjectTest, AViewGetsALayerThatFollowsTheControl) {
    QVCard* card = AddCard(stack, "One");
    QVButton* button = Place(card, new QVButton, "Host");
    button->SetRect(QVRectangle{10, 20, 30, 40});
    int view = 0;
    ASSERT_TRUE(button->SetNativeView(&view));
    QVRecordingNativeLayer* layer = Layer(button);
    ASSERT_NE(layer, nullptr);
    void* answered = nullptr;
    EXPECT_TRUE(button->GetNativeLayerView(answered));
    EXPECT_EQ(answered, &view);
    EXPECT_FALSE(layer->IsOpen());
    // Visible in the browse tool, it shows at once; a card's control has no clipping
    // viewport.
    EXPECT_TRUE(layer->shown);
    EXPECT_EQ(layer->GetViewportRect().width, UINT16_MAX);
    EXPECT_EQ(layer->geometry.y, 20);

    button->Open();
    EXPECT_TRUE(layer->attached);
    button->GeometryChanged(QVRectangle{1, 2, 3, 4});
    EXPECT_EQ(layer->geometry.x, 1);
    button->VisibilityChanged(false);
    EXPECT_FALSE(layer->shown);
    button->Close();
    EXPECT_FALSE(layer->attached);

    ASSERT_TRUE(button->SetNativeView(nullptr));
    EXPECT_EQ(button->GetNativeLayer(), nullptr);
    EXPECT_FALSE(button->GetNativeLayerView(answered));
}

TEST_F(NativeLayerObjectTest, NeighboursSkipControlsWithoutALayer) {
    QVCard* card = AddCard(stack, "One");
    QVButton* first = Place(card, new QVButton, "First");
    QVButton* plain = Place(card, new QVButton, "Plain");
    QVButton* third = Place(card, new QVButton, "Third");
    int view = 0;
    ASSERT_TRUE(first->SetNativeView(&view));
    ASSERT_TRUE(third->SetNativeView(&view));
    EXPECT_EQ(first->FindPreviousNativeLayerObject(), nullptr);
    EXPECT_EQ(first->FindNextNativeLayerObject(), third);
    EXPECT_EQ(plain->FindPreviousNativeLayerObject(), first);
    EXPECT_EQ(plain->FindNextNativeLayerObject(), third);
    EXPECT_EQ(third->FindPreviousNativeLayerObject(), first);
    EXPECT_EQ(third->FindNextNativeLayerObject(), nullptr);
}

}  // namespace
