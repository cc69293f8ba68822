// Graphic effects: the rectangles they cover, and their saved block read back, with later
// fields skipped and short blocks refused.
#include "engine/images/bitmap_effects.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/foundation.h"

namespace {

// Starts and ends the foundation library around each test, since saving and loading effects is
// done on top of it.
class BitmapEffectsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(QVInitialize()); }
    void TearDown() override { QVFinalize(); }

    // A default drop shadow: opacity 191, filter box3pass, size 5, angle 60, distance 5.
    static QVBitmapEffect DefaultShadow() {
        // The second value packs several fields: the filter from bit 4, the size from bit 7 and
        // the angle from bit 23. The alpha byte of the colour is the opacity, 0xBF being 191.
        // After it come the distance, 5, and the knockout flag, 1.
        return QVBitmapEffect{0xBF000000u, (3u << 4) | (5u << 7) | (60u << 23), 5, 1, 0};
    }
};

TEST_F(BitmapEffectsTest, TheRectanglesTheEffectsCover) {
    QVBitmapEffects effects;
    // Bit n of presence switches on effects[n], so 1 stands for the drop shadow alone. An entry
    // whose bit is clear is ignored.
    effects.presence = 1;
    effects.effects[0] = DefaultShadow();
    // Distance 5 at 60 degrees is 2.5 across and about 4.33 down, which round to 3 and 4.
    QVPoint offset = QVBitmapEffectShadowOffset(effects.effects[0]);
    EXPECT_EQ(offset.x, 3);
    EXPECT_EQ(offset.y, 4);
    // The shadow is the rectangle moved by (3, 4) and grown by its size of 5 on each side: the
    // left edge is 0 + 3 - 5 = -2, the right edge 100 + 3 + 5 = 108, so the width is 110. The
    // object itself lies within that.
    QVRectangle drawn = effects.GetEffectiveRect(QVRectangle{0, 0, 100, 100});
    EXPECT_EQ(drawn.x, -2);
    EXPECT_EQ(drawn.y, -1);
    EXPECT_EQ(drawn.width, 110);
    EXPECT_EQ(drawn.height, 110);
    EXPECT_FALSE(QVBitmapEffectsStayInside(&effects));
    // An outer glow of size 5 grows every side; inner effects add nothing.
    effects.presence = 0x04 | 0x08 | 0x10;
    // The glow moves the left edge from 10 to 5 and adds 5 on both sides, 20 + 10 = 30. The entry
    // at index 3 has the larger size 9 and must not show in the result.
    effects.effects[2] = QVBitmapEffect{0xBF000000u, 5u << 7, 0, 0, 0};
    effects.effects[3] = QVBitmapEffect{0xBF000000u, 9u << 7, 0, 0, 0};
    drawn = effects.GetEffectiveRect(QVRectangle{10, 10, 20, 20});
    EXPECT_EQ(drawn.x, 5);
    EXPECT_EQ(drawn.width, 30);
    effects.presence = 0x08 | 0x10;
    EXPECT_TRUE(QVBitmapEffectsStayInside(&effects));
    // No record at all counts as staying inside, so callers don't need to test for null first.
    EXPECT_TRUE(QVBitmapEffectsStayInside(nullptr));
    drawn = effects.GetEffectiveRect(QVRectangle{10, 10, 20, 20});
    EXPECT_EQ(drawn.x, 10);
    EXPECT_EQ(drawn.width, 20);
}

TEST_F(BitmapEffectsTest, TheSavedBlockReadsBack) {
    QVBitmapEffects effects;
    // All five effects are present, so each kind of entry is written and read once, with values
    // such as an angle of 359 that need the whole width of their field.
    effects.presence = 0x1F;
    effects.effects[0] = DefaultShadow();
    effects.effects[1] =
        QVBitmapEffect{0x80102030u, 1u | (2u << 4) | (7u << 7) | (359u << 23), 32767, 0, 0};
    effects.effects[2] = QVBitmapEffect{0x11223344u, 6u | (255u << 15) | (200u << 23), 0, 0, 0};
    effects.effects[3] = QVBitmapEffect{0xFFFFFFFFu, (1u << 31) | (8u << 23), 0, 0, 0};
    effects.effects[4] = QVBitmapEffect{0x7F00FF00u, 6u, 0, 0, 0};
    uint32_t size = QVBitmapEffectsGetSaveSize(&effects);
    // The 4 bytes are the length and the presence bits, two each. The entries follow in index
    // order, which makes 45 bytes in total.
    EXPECT_EQ(size, 4u + 10 + 8 + 10 + 8 + 5);
    uint8_t block[64] = {};
    QVBitmapEffectsSave(&effects, block);
    // The length is stored with its high byte first and counts its own two bytes. The loader
    // doesn't want it, so the calls below pass block + 2 and size - 2.
    EXPECT_EQ((block[0] << 8) | block[1], int(size));
    QVBitmapEffects* loaded = nullptr;
    ASSERT_TRUE(QVBitmapEffectsLoad(block + 2, size - 2, loaded));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->presence, 0x1Fu);
    for (uint32_t index = 0; index < 5; ++index) {
        SCOPED_TRACE(index);
        EXPECT_EQ(loaded->effects[index].color, effects.effects[index].color);
        EXPECT_EQ(loaded->effects[index].packed, effects.effects[index].packed);
        EXPECT_EQ(loaded->effects[index].distance, effects.effects[index].distance);
    }
    EXPECT_EQ(loaded->effects[0].knockout, 1u);
    // Each record the loader returns belongs to the caller, and must be freed before the pointer
    // is used for another load.
    QVBitmapEffectsFree(loaded);

    // Bytes after the known entries are skipped; a block cut inside an entry is refused.
    std::string longer(reinterpret_cast<char*>(block + 2), size - 2);
    longer += "later";
    ASSERT_TRUE(QVBitmapEffectsLoad(reinterpret_cast<const uint8_t*>(longer.data()),
                                    uint32_t(longer.size()), loaded));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->presence, 0x1Fu);
    QVBitmapEffectsFree(loaded);
    // Covers a cut at every position from 0 to 42. One that falls exactly between two entries is
    // refused too, because the presence bits promise more.
    for (uint32_t cut = 0; cut < size - 2; ++cut)
        EXPECT_FALSE(QVBitmapEffectsLoad(block + 2, cut, loaded)) << cut;

    // A block without effects gives no record.
    const uint8_t none[] = {0, 0};
    // Success with a null record is the normal answer here. The pointer has been used before, so
    // the loader itself has to write the null.
    ASSERT_TRUE(QVBitmapEffectsLoad(none, 2, loaded));
    EXPECT_EQ(loaded, nullptr);
}

}  // namespace
