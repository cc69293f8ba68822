// Fill patterns and the pattern cache that open objects share them through.
#include <gtest/gtest.h>

#include "engine/controls/image.h"
#include "engine/images/image_bitmap.h"
#include "engine/images/pattern_cache.h"
#include "foundation/auto_ref.h"
#include "tests/engine/objects/card_fixture.h"

namespace {

enum : uint32_t {
    kBackPattern = 249,
};

// The button that plays the pattern image, and how often a pattern was made of it.
QVObject* gImage = nullptr;
int gMade = 0;

// Id 500 names the button that plays the pattern image; each pattern made is counted.
class FakeImages : public QVPatternImageFinder {
public:
    QVObject* FindImage(QVObject*, uint32_t image_id) override {
        return image_id == 500 ? gImage : nullptr;
    }
    bool MakePattern(QVObject*, QVPatternRef& r_pattern) override {
        QVImageBitmap* bitmap = nullptr;
        if (!QVImageBitmapCreate(2, 2, bitmap)) return false;
        QVGRaster raster;
        QVImageBitmapGetRaster(bitmap, true, raster);
        bool made = QVPatternCreateWithRaster(raster, 1, 0, r_pattern);
        QVImageBitmapDestroy(bitmap);
        gMade += made ? 1 : 0;
        return made;
    }
};

class PatternCacheTest : public CardTest {
protected:
    void SetUp() override {
        CardTest::SetUp();
        if (HasFatalFailure()) return;
        saved_ = QVPatternCacheGetFinder(gQVPatternCache);
        QVPatternCacheSetFinder(gQVPatternCache, &fake_);
        card = AddCard(stack, "one");
        image = Place(card, new QVButton, "image");
        first = Place(card, new QVButton, "first");
        second = Place(card, new QVButton, "second");
        gImage = image;
        gMade = 0;
    }
    void TearDown() override {
        QVPatternCacheSetFinder(gQVPatternCache, saved_);
        gImage = nullptr;
        CardTest::TearDown();
    }

    FakeImages fake_;
    QVPatternImageFinder* saved_ = nullptr;
    QVCard* card = nullptr;
    QVButton *image = nullptr, *first = nullptr, *second = nullptr;
};

TEST_F(PatternCacheTest, ANewPatternHoldsOneReferenceAndNoCachedImage) {
    QVImageBitmap* bitmap = nullptr;
    Made(QVImageBitmapCreate(3, 2, bitmap));
    if (HasFatalFailure()) return;
    QVScopeExit freed([&] { QVImageBitmapDestroy(bitmap); });
    QVGRaster raster;
    QVImageBitmapGetRaster(bitmap, true, raster);
    QVPatternRef pattern = nullptr;
    Made(QVPatternCreateWithRaster(raster, 2, 3, pattern));
    if (HasFatalFailure()) return;
    EXPECT_EQ(pattern->references, 1);
    EXPECT_NE(pattern->image, nullptr);
    EXPECT_EQ(pattern->image_rep, nullptr);
    EXPECT_EQ(pattern->cached_image, nullptr);
    EXPECT_EQ(pattern->cached_scale_x, 0);
    EXPECT_EQ(pattern->cached_scale_y, 0);
    EXPECT_EQ(pattern->transform.a, 2);
    EXPECT_EQ(pattern->transform.d, 2);
    EXPECT_EQ(pattern->filter, 3);
    EXPECT_EQ(QVPatternRetain(pattern), pattern);
    EXPECT_EQ(pattern->references, 2);
    QVPatternRelease(pattern);
    QVPatternRelease(pattern);
    QVPatternRelease(nullptr);
}

TEST_F(PatternCacheTest, OpenObjectsShareOnePatternUntilTheLastLetsGo) {
    EXPECT_EQ(Set(first, kBackPattern, "500"), "");
    EXPECT_EQ(Set(second, kBackPattern, "500"), "");
    EXPECT_EQ(first->GetPattern(1), nullptr);
    first->Open();
    second->Open();
    QVPatternRef shared = first->GetPattern(1);
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(second->GetPattern(1), shared);
    EXPECT_EQ(gMade, 1);
    EXPECT_EQ(shared->references, 1);

    first->Close();
    EXPECT_EQ(first->GetPattern(1), nullptr);
    EXPECT_FALSE(QVPatternCacheIsEmpty(gQVPatternCache));
    // A colour in its place lets go of the pattern as well.
    EXPECT_EQ(Set(second, 240, "red"), "");
    EXPECT_TRUE(QVPatternCacheIsEmpty(gQVPatternCache));

    // An id that names no image resolves to nothing and keeps no entry.
    EXPECT_EQ(Set(second, kBackPattern, "501"), "");
    EXPECT_EQ(second->GetPattern(1), nullptr);
    EXPECT_TRUE(QVPatternCacheIsEmpty(gQVPatternCache));
    second->Close();
}

// Objects declared to run without the image objects open with no pattern, and do not stop the
// debug builds for the missing finder.
TEST_F(PatternCacheTest, ACacheDeclaredWithoutAFinderFindsNoImage) {
    QVPatternCacheSetFinder(gQVPatternCache, nullptr);
    QVPatternCacheDeclareFinderAbsent(gQVPatternCache);
    EXPECT_EQ(Set(first, kBackPattern, "500"), "");
    first->Open();
    EXPECT_EQ(first->GetPattern(1), nullptr);
    EXPECT_EQ(gMade, 0);
    EXPECT_TRUE(QVPatternCacheIsEmpty(gQVPatternCache));
    first->Close();
}

TEST_F(PatternCacheTest, AnImageOfTheStackMakesThePattern) {
    QVPatternCacheSetFinder(gQVPatternCache, saved_);
    auto picture = Place(card, new QVImage, "picture");
    picture->SetId(1500);
    picture->SetRect(QVRectangle{0, 0, 4, 3});
    EXPECT_EQ(Set(first, kBackPattern, "1500"), "");
    first->Open();
    QVPatternRef made = first->GetPattern(1);
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made->image, nullptr);
    EXPECT_EQ(made->transform.a, 1);
    first->Close();
    EXPECT_TRUE(QVPatternCacheIsEmpty(gQVPatternCache));
}

}  // namespace
