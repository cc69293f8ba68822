// Platform text: the private font files and their collection, the family list, measuring and
// drawing, through DirectWrite under Wine and the font libraries elsewhere, with widths checked
// against hb-shape's advances; without the font libraries everything measures 0 and draws
// nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/auto_ref.h"
#include "foundation/proper_list.h"
#include "foundation/string.h"
#include "graphics/context.h"
#include "graphics/font.h"
#include "graphics/paint.h"
#include "tests/graphics/graphics_fixture.h"

#ifdef _WIN32
#include <windows.h>
#else
#include "graphics/posix/font_face.h"
#endif

namespace {

// Keeps the low byte of each UTF-16 unit, which is enough for the ASCII family names compared
// here. A null string gives an empty result, because the loop tests for null before it asks for
// the length.
std::string Narrow(QVStringRef text) {
    std::string out;
    for (uint32_t i = 0; text != nullptr && i < QVStringGetLength(text); ++i)
        out += char(QVStringGetCharAtIndex(text, i));
    return out;
}

// A path of the test machine as the program sees it (Wine shows the host's root as Z:).
QVStringRef Path(const char* host) {
    // The caller owns the returned string; the fixture releases its three in TearDown. On Windows
    // the slashes are turned before the drive is put in front, so /a/b.ttf becomes Z:\a\b.ttf.
    std::string path = host;
#ifdef _WIN32
    std::replace(path.begin(), path.end(), '/', '\\');
    path = "Z:" + path;
#endif
    QVStringRef string = nullptr;
    EXPECT_TRUE(QVStringCreateWithCString(path.c_str(), string));
    return string;
}

std::vector<std::string> Families() {
    std::vector<std::string> names;
    // The names are copied into std::string, so the result does not depend on the list after the
    // return. A failed listing gives an empty vector, which the test without font libraries relies
    // on.
    QVAutoProperListRef list;
    if (!QVGFontListFamilies(list.Out())) return names;
    for (uint32_t i = 0; i < QVProperListGetLength(list); ++i)
        names.push_back(Narrow(static_cast<QVStringRef>(QVProperListFetchElementAtIndex(list, i))));
    return names;
}

// The size of each picture that Draw makes. Its vector holds 160 * 48 = 7680 pixels, and pixel (x,
// y) is at y * kWidth + x.
constexpr uint32_t kWidth = 160;
constexpr uint32_t kHeight = 48;

// Owns the three font paths and the platform fonts made through Font. Tests add the files they
// need themselves; nothing is registered by SetUp.
class PlatformTextTest : public GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        sans_ = Path(ZQ_TEST_FONT_SANS);
        mono_ = Path(ZQ_TEST_FONT_MONO);
        oblique_ = Path(ZQ_TEST_FONT_OBLIQUE);
    }
    void TearDown() override {
        for (QVStringRef path : {sans_, mono_, oblique_}) {
            // Taking away a file that was not added also succeeds, so the three are removed
            // without asking which ones the test used. This also cleans up after a test that an
            // ASSERT ended early, so its private fonts do not reach the next one.
            EXPECT_TRUE(QVGFontRemoveFontFile(path));
            QVValueRelease(path);
        }
        for (void* handle : handles_)
            Delete(handle);
        GraphicsTest::TearDown();
    }
    // A font of the face at the size in pixels.
    QVGFont Font(const char* face, uint16_t size, bool italic = false, int32_t orientation = 0) {
        // The handle is noted for TearDown, so tests do not free their fonts. One that does must
        // take the handle out of handles_ too. Two calls with the same arguments still give two
        // handles and two serials.
        void* handle = Make(face, size, italic, orientation);
        handles_.push_back(handle);
        return QVGFont{handle, QVGFontMakeSerial(), size, 0, 0, 0, 0, false};
    }
    // The pixels of the text drawn in black at the point.
    std::vector<uint32_t> Draw(const char16_t* text, const QVGFont& font, QVGPoint point,
                               bool right_to_left = false, bool paint = true) {
        // Each call draws on a fresh context, so two pictures can be compared pixel by pixel.
        // Lengths go to the text functions in bytes, two for each UTF-16 unit: u"Hello" is passed
        // as 10. With paint false the fill paint is set to null.
        QVGContextRef context = nullptr;
        EXPECT_TRUE(QVGContextCreate(kWidth, kHeight, true, context));
        QVGPaintRef black = nullptr;
        EXPECT_TRUE(QVGSolidPaintCreateWithRGBA(0, 0, 0, 1, black));
        QVGContextSetFillPaint(context, paint ? black : nullptr);
        QVGContextDrawPlatformText(context, text,
                                   uint32_t(std::char_traits<char16_t>::length(text) * 2), point,
                                   font, right_to_left);
        const auto* pixels = static_cast<const uint32_t*>(QVGContextGetPixels(context));
        // Copied before the context is released, since the pixels belong to it. The copy takes the
        // rows to be exactly kWidth pixels apart.
        std::vector<uint32_t> copy(pixels, pixels + kWidth * kHeight);
        QVGPaintRelease(black);
        QVGContextRelease(context);
        return copy;
    }
    static float Width(const char16_t* text, const QVGFont& font) {
        return QVGMeasureTextUncached(text, uint32_t(std::char_traits<char16_t>::length(text) * 2),
                                      font);
    }
    static bool Bounds(const char16_t* text, const QVGFont& font, QVGRectangle& r_bounds) {
        return QVGMeasureTextBounds(text, uint32_t(std::char_traits<char16_t>::length(text) * 2),
                                    font, r_bounds);
    }

#ifdef _WIN32
    static void* Make(const char* face, uint16_t size, bool italic, int32_t orientation) {
        // Zeroing the structure also ends the face name: at most LF_FACESIZE - 1 characters are
        // copied, so the last one stays 0.
        LOGFONTW logical = {};
        for (size_t i = 0; face[i] != 0 && i < LF_FACESIZE - 1; ++i)
            logical.lfFaceName[i] = wchar_t(face[i]);
        // A negative height asks GDI for the em height, a positive one for the cell height. Size
        // 20 thus means 20 pixels per em, as in the other Make, and widths can be held against the
        // same references.
        logical.lfHeight = -size;
        logical.lfWeight = FW_NORMAL;
        logical.lfItalic = italic ? 1 : 0;
        logical.lfOrientation = orientation;
        return CreateFontIndirectW(&logical);
    }
    static void Delete(void* handle) {
        DeleteObject(static_cast<HFONT>(handle));
    }
#else
    // The face's best match at size pixels per em.
    static void* Make(const char* face, uint16_t size, bool italic, int32_t orientation) {
        // A null result means that no face could be made, which the test without font libraries
        // expects. The orientation is reduced to whether it is above 0, and 400 is the weight that
        // FW_NORMAL stands for on Windows. The name is widened byte by byte, so it has to be
        // ASCII.
        QVGFace* made = nullptr;
        QVGFaceDesign design{};
        std::u16string family(face, face + std::strlen(face));
        if (!QVGFaceCreate(family, 400, italic, orientation > 0, made, design)) return nullptr;
        QVGFaceSetPixelsPerEm(made, size);
        return made;
    }
    static void Delete(void* handle) {
        QVGFaceDestroy(static_cast<QVGFace*>(handle));
    }
#endif

    QVStringRef sans_ = nullptr;
    QVStringRef mono_ = nullptr;
    QVStringRef oblique_ = nullptr;
    std::vector<void*> handles_;
};

bool Blank(const std::vector<uint32_t>& pixels) {
    // Compares the whole pixel, not just the colour: opaque black ink is 0xFF000000 and would look
    // like nothing if alpha were ignored.
    return std::all_of(pixels.begin(), pixels.end(), [](uint32_t pixel) { return pixel == 0; });
}

TEST_F(PlatformTextTest, FontFilesAreKeptOnceAndRemovingAnUnknownOneChangesNothing) {
    // Counts are held against the starting one, so the test does not depend on files registered
    // earlier.
    uint32_t before = QVGFontGetFontFileCount();
    ASSERT_TRUE(QVGFontAddFontFile(sans_));
    ASSERT_TRUE(QVGFontAddFontFile(sans_));
    EXPECT_EQ(QVGFontGetFontFileCount(), before + 1);
    EXPECT_TRUE(QVGFontRemoveFontFile(mono_));
    EXPECT_EQ(QVGFontGetFontFileCount(), before + 1);
    EXPECT_FALSE(QVGFontAddFontFile(nullptr));
    // One removal is enough after two additions: the second addition succeeded without being
    // counted.
    EXPECT_TRUE(QVGFontRemoveFontFile(sans_));
    EXPECT_EQ(QVGFontGetFontFileCount(), before);
}

TEST_F(PlatformTextTest, EmptyTextMeasuresZeroAndDrawsNothing) {
    QVGFont font = Font("DejaVu Sans", 20);
    EXPECT_EQ(Width(u"", font), 0);
    QVGRectangle bounds;
    EXPECT_FALSE(Bounds(u"", font, bounds));
    EXPECT_TRUE(Blank(Draw(u"", font, {4, 30})));
    // The length claims 8 bytes, but a null text has to measure 0 whatever length comes with it.
    EXPECT_EQ(QVGMeasureTextUncached(nullptr, 8, font), 0);
    // A font without a platform font measures nothing either.
    QVGFont none{nullptr, QVGFontMakeSerial(), 20, 0, 0, 0, 0, false};
    EXPECT_EQ(Width(u"text", none), 0);
    EXPECT_TRUE(Blank(Draw(u"text", none, {4, 30})));
}

#ifndef _WIN32

TEST_F(PlatformTextTest, WithoutTheFontLibrariesNothingIsListedMeasuredOrDrawnAndOneLineSaysWhy) {
    QVGFont font = Font("DejaVu Sans", 20);
    // The font must work first, otherwise the zeros below would prove nothing about the libraries.
    ASSERT_NE(font.handle, nullptr);
    ASSERT_GT(Width(u"Hello", font), 0);
    // Capturing starts before the failure is set, so the message is caught whenever it is written.
    // The calls that follow each meet the failure, yet the text compared at the end has the line
    // just once.
    testing::internal::CaptureStderr();
    QVGFontLibrariesFailForTesting("a test says so");
    EXPECT_FALSE(QVGFontLibrariesAvailable());
    EXPECT_EQ(Width(u"Hello", font), 0);
    QVGRectangle bounds;
    EXPECT_FALSE(Bounds(u"Hello", font, bounds));
    EXPECT_TRUE(Blank(Draw(u"Hello", font, {4, 30})));
    EXPECT_TRUE(Families().empty());
    EXPECT_FALSE(QVGFontAddFontFile(mono_));
    EXPECT_EQ(Make("DejaVu Sans", 20, false, 0), nullptr);
    // Null lifts the failure again. Between the two calls there are just EXPECTs, because an
    // ASSERT would leave the test early and the failure would stay set for TearDown and later
    // tests. The last check shows that the font made beforehand measures again.
    QVGFontLibrariesFailForTesting(nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "graphics: cannot load the font libraries (a test says so): text measures "
              "nothing\n");
    EXPECT_GT(Width(u"Hello", font), 0);
}

#endif

// The ink's horizontal extent: the first and last columns with a covered pixel; -1 for none.
void InkColumns(const std::vector<uint32_t>& pixels, int32_t& r_first, int32_t& r_last) {
    // Columns are the outer loop, so the first hit is the leftmost ink and r_last moves on to the
    // rightmost. Ink in columns 5 and 9 gives 5 and 9. The top byte is alpha, so faint antialiased
    // pixels count as well.
    r_first = r_last = -1;
    for (uint32_t x = 0; x < kWidth; ++x)
        for (uint32_t y = 0; y < kHeight; ++y)
            if ((pixels[y * kWidth + x] >> 24) != 0) {
                if (r_first < 0) r_first = int32_t(x);
                r_last = int32_t(x);
            }
}

TEST_F(PlatformTextTest, PrivateFamiliesFollowTheSystemOnesAndNeverComeBack) {
    std::vector<std::string> system = Families();
    // With an empty system list the comparison of the order below would pass without checking
    // anything.
    ASSERT_FALSE(system.empty());
    ASSERT_TRUE(QVGFontAddFontFile(sans_));
    std::vector<std::string> with_sans = Families();
    ASSERT_EQ(with_sans.size(), system.size() + 1);
    EXPECT_TRUE(std::equal(system.begin(), system.end(), with_sans.begin()));
    EXPECT_EQ(with_sans.back(), "DejaVu Sans");
    // A file removed and another added: the collection made from the new list holds only the
    // new family, however the lists' memory was reused.
    for (int round = 0; round < 3; ++round) {
        // One file goes before the other comes, so there is one private family at a time and
        // back() names it.
        ASSERT_TRUE(QVGFontRemoveFontFile(sans_));
        ASSERT_TRUE(QVGFontAddFontFile(mono_));
        std::vector<std::string> with_mono = Families();
        ASSERT_EQ(with_mono.size(), system.size() + 1);
        EXPECT_EQ(with_mono.back(), "DejaVu Sans Mono");
        ASSERT_TRUE(QVGFontRemoveFontFile(mono_));
        ASSERT_TRUE(QVGFontAddFontFile(sans_));
        EXPECT_EQ(Families().back(), "DejaVu Sans");
    }
    ASSERT_TRUE(QVGFontRemoveFontFile(sans_));
    EXPECT_EQ(Families().size(), system.size());
}

TEST_F(PlatformTextTest, TextDrawsInItsFaceInsideItsBounds) {
    ASSERT_TRUE(QVGFontAddFontFile(sans_));
    ASSERT_TRUE(QVGFontAddFontFile(mono_));
    QVGFont sans = Font("DejaVu Sans", 20);
    QVGFont mono = Font("DejaVu Sans Mono", 20);
    const QVGPoint origin{6, 32};
    std::vector<uint32_t> drawn = Draw(u"Hello", sans, origin);
    ASSERT_FALSE(Blank(drawn));
    QVGRectangle bounds;
    ASSERT_TRUE(Bounds(u"Hello", sans, bounds));
    EXPECT_GT(bounds.width, 0);
    // Bounds are relative to the drawing point on the baseline, with y growing downwards, so the
    // top of the letters is negative.
    EXPECT_LT(bounds.y, 0);
    for (uint32_t y = 0; y < kHeight; ++y)
        for (uint32_t x = 0; x < kWidth; ++x) {
            if ((drawn[y * kWidth + x] >> 24) == 0) continue;
            // The four checks allow about a pixel around the box for antialiasing. With origin.x
            // 6, bounds.x 1 and width 48, ink may lie in columns 6 to 56.
            EXPECT_GE(x + 1, origin.x + bounds.x) << x << "," << y;
            EXPECT_LE(x, origin.x + bounds.x + bounds.width + 1) << x << "," << y;
            EXPECT_GE(y + 1, origin.y + bounds.y) << x << "," << y;
            EXPECT_LE(y, origin.y + bounds.y + bounds.height + 1) << x << "," << y;
        }
    // A different picture shows that the named face was used and that both names did not end in
    // one fallback.
    EXPECT_NE(drawn, Draw(u"Hello", mono, origin));
    // Without a fill paint nothing is drawn.
    EXPECT_TRUE(Blank(Draw(u"Hello", sans, origin, false, false)));
}

TEST_F(PlatformTextTest, OrientationWithoutItalicLaysOutOblique) {
    ASSERT_TRUE(QVGFontAddFontFile(sans_));
    ASSERT_TRUE(QVGFontAddFontFile(oblique_));
    const QVGPoint origin{6, 32};
    std::vector<uint32_t> upright = Draw(u"Hello", Font("DejaVu Sans", 20), origin);
    std::vector<uint32_t> oblique = Draw(u"Hello", Font("DejaVu Sans", 20, false, 1), origin);
    EXPECT_NE(upright, oblique);
    // Orientation 1 without italic must give the very picture of the italic font, and orientation
    // 0 the upright one. The fonts are made anew for each picture, so equal pixels come from equal
    // arguments and not from a shared handle.
    EXPECT_EQ(oblique, Draw(u"Hello", Font("DejaVu Sans", 20, true), origin));
    EXPECT_EQ(upright, Draw(u"Hello", Font("DejaVu Sans", 20, false, 0), origin));
}

TEST_F(PlatformTextTest, TrailingWhiteSpaceCountsInTheWidthButNotTheBounds) {
    ASSERT_TRUE(QVGFontAddFontFile(sans_));
    QVGFont font = Font("DejaVu Sans", 20);
    float letter = Width(u"a", font), space = Width(u" ", font);
    EXPECT_GT(letter, 0);
    EXPECT_GT(space, 0);
    // The space adds its full advance to the width, while the bounds further down stay those of
    // the letter alone.
    EXPECT_NEAR(Width(u"a ", font), letter + space, 0.01);
    QVGRectangle alone, spaced;
    ASSERT_TRUE(Bounds(u"a", font, alone));
    ASSERT_TRUE(Bounds(u"a ", font, spaced));
    EXPECT_NEAR(spaced.width, alone.width, 0.01);
#ifdef _WIN32
    // DirectWrite's bounds are the layout's box, elsewhere they are the glyphs' ink.
    EXPECT_NEAR(alone.width, letter, 0.01);
#else
    // The ink leaves out the blank margins on either side of the letter, so it is narrower than
    // the advance. The lower limit of half the advance catches a box that has collapsed.
    EXPECT_LT(alone.width, letter);
    EXPECT_GT(alone.width, letter / 2);
#endif
}

TEST_F(PlatformTextTest, RightToLeftTextEndsItsFirstGlyphAtTheLayoutsWidth) {
    ASSERT_TRUE(QVGFontAddFontFile(sans_));
    QVGFont font = Font("DejaVu Sans", 24);
    const QVGPoint origin{20, 34};
    // Alef then bet, right to left: alef's advance ends at origin + width, bet starts at the
    // origin, the picture of bet then alef drawn left to right.
    const char16_t* text = u"\u05D0\u05D1";
    QVGRectangle bounds;
    ASSERT_TRUE(Bounds(text, font, bounds));
    std::vector<uint32_t> backwards = Draw(text, font, origin, true);
    ASSERT_FALSE(Blank(backwards));
    int32_t first = 0, last = 0;
    InkColumns(backwards, first, last);
    EXPECT_LE(last, origin.x + bounds.width + 1);
    EXPECT_GE(first + 1, origin.x);
    // The direction flag decides the order of the glyphs: the two letters swapped in memory and
    // drawn left to right must match exactly. The next check makes sure that the flag is not
    // simply ignored.
    EXPECT_EQ(backwards, Draw(u"\u05D1\u05D0", font, origin, false));
    EXPECT_NE(backwards, Draw(text, font, origin, false));
}

// Declared before the include below, whose table kShapedTexts is made of this type.
struct ShapedText {
    const char16_t* text;
    const char* advances;  // hb-shape's output at 100 units a pixel
};

#include "tests/graphics/platform_text_references.h"

// The advances of hb-shape's "[glyph+advance|...]", in pixels.
float ReferenceWidth(const char* shaped) {
    // Every plus sign starts an advance, and atof stops at the first character that is no part of
    // a number. "[a+1504|b+1230]" gives 1504 + 1230 = 2734, so 27.34 pixels. A text without a plus
    // sign gives 0.
    float sum = 0;
    for (const char* at = std::strchr(shaped, '+'); at != nullptr; at = std::strchr(at + 1, '+'))
        sum += float(std::atof(at + 1));
    return sum / 100;
}

TEST_F(PlatformTextTest, WidthsMatchAnOutsideShaper) {
    ASSERT_TRUE(QVGFontAddFontFile(sans_));
    QVGFont font = Font("DejaVu Sans", 20);
#ifdef _WIN32
    const float tolerance = 0.5;  // Wine's layouts do not kern
#else
    // hb-shape rounds each advance to a hundredth of a pixel.
    const float tolerance = 0.05;
#endif
    for (const ShapedText& shaped : kShapedTexts)
        EXPECT_NEAR(Width(shaped.text, font), ReferenceWidth(shaped.advances), tolerance)
            << shaped.advances;
}

TEST_F(PlatformTextTest, TheMeasureCacheKnowsEachFontApart) {
    ASSERT_TRUE(QVGFontAddFontFile(sans_));
    ASSERT_TRUE(QVGFontAddFontFile(mono_));
    QVGAffineTransform identity = QVGAffineTransformMakeIdentity();
    QVGFont sans = Font("DejaVu Sans", 20);
    const char16_t* text = u"iiii";
    // The length is in bytes: four letters of two bytes. The letter i is narrow in the
    // proportional face but as wide as any other in the monospaced one, so a width kept from the
    // wrong font would show.
    float first = QVGMeasureText(nullptr, text, 8, sans, identity);
    EXPECT_GT(first, 0);
    EXPECT_EQ(QVGMeasureText(nullptr, text, 8, sans, identity), first);
    // The font freed and another made, perhaps with the same handle: a new identity, so the
    // new font's own width.
    Delete(sans.handle);
    // Without this TearDown would delete the handle a second time, or delete the new font twice if
    // it got the same handle.
    handles_.erase(std::find(handles_.begin(), handles_.end(), sans.handle));
    QVGFont mono = Font("DejaVu Sans Mono", 20);
    EXPECT_NE(QVGMeasureText(nullptr, text, 8, mono, identity), first);
    EXPECT_EQ(QVGMeasureText(nullptr, text, 8, mono, identity), Width(text, mono));
}

}  // namespace
