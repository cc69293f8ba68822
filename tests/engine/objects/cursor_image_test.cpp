// The bitmap and hot spot the display makes cursors and status icons from: the image of the id
// in the open main stacks, with its bitmap locked while the display uses it.
#include <gtest/gtest.h>

#include "engine/controls/image.h"
#include "engine/images/image_bitmap.h"
#include "engine/objects/globals.h"
#include "engine/platform/display.h"
#include "engine/platform/platform_clients.h"
#include "tests/engine/objects/card_fixture.h"

namespace {

struct Seen {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t first_pixel = 0;
    int32_t hot_x = -1;
    int32_t hot_y = -1;
};

void Look(const QVGRaster& raster, int32_t hot_x, int32_t hot_y, void* context) {
    auto* seen = static_cast<Seen*>(context);
    seen->width = raster.width;
    seen->height = raster.height;
    seen->first_pixel = *static_cast<const uint32_t*>(raster.pixels);
    seen->hot_x = hot_x;
    seen->hot_y = hot_y;
}

class CursorImageTest : public CardTest {};

TEST_F(CursorImageTest, TheImageOfTheIdGivesItsBitmapAndHotSpot) {
    QVCard* card = AddCard(stack, "one");
    auto* picture = Place(card, new QVImage, "help");
    picture->SetId(15);
    QVImageBitmap* bitmap = nullptr;
    Made(QVImageBitmapCreate(3, 2, bitmap));
    bitmap->data[0] = 0xFF102030;
    QVImageBitmapCheckTransparency(bitmap);
    EXPECT_TRUE(picture->SetBitmap(bitmap, true));
    QVImageBitmapDestroy(bitmap);
    picture->SetHotSpot(1, 2);

    Seen seen;
    ASSERT_TRUE(gQVPlatformClients.display->WithImageRaster(15, Look, &seen));
    EXPECT_EQ(seen.width, 3u);
    EXPECT_EQ(seen.height, 2u);
    EXPECT_EQ(seen.first_pixel, 0xFF102030u);
    EXPECT_EQ(seen.hot_x, 1);
    EXPECT_EQ(seen.hot_y, 2);

    // No image of the id, or one without a bitmap, gives nothing.
    Seen none;
    EXPECT_FALSE(gQVPlatformClients.display->WithImageRaster(16, Look, &none));
    Place(card, new QVImage, "empty")->SetId(16);
    EXPECT_FALSE(gQVPlatformClients.display->WithImageRaster(16, Look, &none));
    EXPECT_EQ(none.hot_x, -1);
}

// A display that keeps the size and hot spot of the cursor it was asked for.
class CursorDisplay : public QVDisplay {
public:
    QVCursor* MakeCursor(const QVGRaster* image, int16_t hot_x, int16_t hot_y) override {
        seen = {image->width, image->height, *static_cast<const uint32_t*>(image->pixels), hot_x,
                hot_y};
        return &cursor;
    }
    QVCursor cursor = {kQVStandardCursorCount, false, kQVCursorKindMade, 1};
    Seen seen;
};

TEST_F(CursorImageTest, TheImageOfTheIdMakesACursorWithinTheSizeLimit) {
    QVCard* card = AddCard(stack, "one");
    auto* picture = Place(card, new QVImage, "big");
    picture->SetId(14);
    QVImageBitmap* bitmap = nullptr;
    Made(QVImageBitmapCreate(256, 160, bitmap));
    for (uint32_t i = 0; i < 256 * 160; ++i)
        bitmap->data[i] = 0xFF405060;
    QVImageBitmapCheckTransparency(bitmap);
    EXPECT_TRUE(picture->SetBitmap(bitmap, true));
    QVImageBitmapDestroy(bitmap);
    picture->SetHotSpot(200, 100);

    CursorDisplay display;
    QVDisplay* neutral = gQVDisplay;
    gQVDisplay = &display;
    QVCursorSettings saved = gQVCursorSettings;
    gQVCursorSettings = {128, true, true};
    EXPECT_EQ(gQVPlatformClients.display->MakeImageCursor(14), &display.cursor);
    EXPECT_EQ(display.seen.width, 128u);
    EXPECT_EQ(display.seen.height, 80u);
    EXPECT_EQ(display.seen.first_pixel, 0xFF405060u);
    EXPECT_EQ(display.seen.hot_x, 100);
    EXPECT_EQ(display.seen.hot_y, 50);
    // No image of the id: no cursor is asked for.
    display.seen = Seen();
    EXPECT_EQ(gQVPlatformClients.display->MakeImageCursor(99), nullptr);
    EXPECT_EQ(display.seen.width, 0u);
    gQVCursorSettings = saved;
    gQVDisplay = neutral;
}

}  // namespace
