// Turning bitmaps: quarter turns checked pixel by pixel on a 3 × 2 picture, resampled turns
// against a direct reading of the fixed-point rule (every output pixel worked out on its own,
// channels blended one at a time), and the selection operations of the editable bitmap.
#include "engine/images/paint/rotate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/images/image_rep.h"
#include "tests/graphics/graphics_fixture.h"

namespace {

class RotateTest : public GraphicsTest {};

uint32_t& At(const QVImageBitmap* bitmap, uint32_t x, uint32_t y) {
    return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(bitmap->data) +
                                       size_t{y} * bitmap->stride)[x];
}

// Rows of pixels, top first.
std::vector<std::vector<uint32_t>> Rows(const QVImageBitmap* bitmap) {
    std::vector<std::vector<uint32_t>> rows(bitmap->height);
    for (uint32_t y = 0; y < bitmap->height; ++y)
        for (uint32_t x = 0; x < bitmap->width; ++x)
            rows[y].push_back(At(bitmap, x, y));
    return rows;
}

QVImageBitmap* Make(const std::vector<std::vector<uint32_t>>& rows) {
    QVImageBitmap* bitmap = nullptr;
    EXPECT_TRUE(QVImageBitmapCreate(uint32_t(rows[0].size()), uint32_t(rows.size()), bitmap));
    for (uint32_t y = 0; y < rows.size(); ++y)
        for (uint32_t x = 0; x < rows[y].size(); ++x)
            At(bitmap, x, y) = rows[y][x];
    QVImageBitmapCheckTransparency(bitmap);
    return bitmap;
}

// Opaque pixels a to f of a 3 × 2 picture:  a b c / d e f.
constexpr uint32_t a = 0xFF000001, b = 0xFF000002, c = 0xFF000003, d = 0xFF000004, e = 0xFF000005,
                   f = 0xFF000006;

TEST_F(RotateTest, QuarterTurnsMovePixelsExactly) {
    struct Case {
        double angle;
        std::vector<std::vector<uint32_t>> rows;
    };
    const Case cases[] = {
        // Counter-clockwise: the top-right pixel comes to the top-left.
        {90, {{c, f}, {b, e}, {a, d}}},
        {180, {{f, e, d}, {c, b, a}}},
        {270, {{d, a}, {e, b}, {f, c}}},
    };
    QVImageBitmap* source = Make({{a, b, c}, {d, e, f}});
    for (const Case& test : cases) {
        SCOPED_TRACE(test.angle);
        QVImageBitmap* turned = nullptr;
        ASSERT_TRUE(QVImageBitmapRotate(source, test.angle, false, 0, turned));
        EXPECT_EQ(Rows(turned), test.rows);
        // A turn keeps the flags of what it turned: nothing here is transparent.
        EXPECT_FALSE(turned->has_transparency);
        QVImageBitmapDestroy(turned);
    }
    QVImageBitmap* copy = nullptr;
    ASSERT_TRUE(QVImageBitmapRotate(source, 0, true, 0, copy));
    EXPECT_EQ(Rows(copy), Rows(source));
    QVImageBitmapDestroy(copy);
    QVImageBitmapDestroy(source);
}

// The source of output pixel (X, Y) in 1/256 pixel, each pixel on its own.
void SourceOf(int32_t w, int32_t h, uint32_t out_w, uint32_t out_h, double angle, int32_t X,
              int32_t Y, int32_t& r_sx, int32_t& r_sy) {
    double theta = angle * 3.141592653589793 / 180;
    int32_t cs = int32_t(std::cos(theta) * 256), sn = int32_t(std::sin(theta) * 256);
    r_sx = 128 * w + (X - int32_t(out_w / 2)) * cs + (int32_t(out_h / 2) - Y) * sn;
    r_sy = 128 * h + (X - int32_t(out_w / 2)) * sn + (Y - int32_t(out_h / 2)) * cs;
}

uint32_t Mix(uint32_t p, uint32_t q, uint32_t weight) {
    uint32_t out = 0;
    for (uint32_t shift = 0; shift < 32; shift += 8) {
        uint32_t v = (p >> shift & 0xFF) * (255 - weight) + (q >> shift & 0xFF) * weight + 128;
        out |= ((v + (v >> 8)) >> 8 & 0xFF) << shift;
    }
    return out;
}

// A picture of distinct pixels, some partly transparent.
QVImageBitmap* Varied(uint32_t w, uint32_t h) {
    std::vector<std::vector<uint32_t>> rows(h, std::vector<uint32_t>(w));
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            rows[y][x] = (uint32_t(128 + 127 * ((x + y) % 2)) << 24) | (x * 37 % 256) << 16 |
                         (y * 53 % 256) << 8 | ((x * y * 11) % 256);
    return Make(rows);
}

TEST_F(RotateTest, ResampledTurnsFollowTheFixedPointSteps) {
    const uint32_t kBackground = 0x11223344;
    QVImageBitmap* source = Varied(7, 5);
    for (double angle : {10.0, 30.0, -44.0, 350.0}) {
        for (bool bilinear : {false, true}) {
            SCOPED_TRACE(testing::Message() << angle << (bilinear ? " bilinear" : " nearest"));
            QVImageBitmap* out = nullptr;
            ASSERT_TRUE(bilinear ? QVImageBitmapRotateBilinear(source, angle, kBackground, out)
                                 : QVImageBitmapRotateNearest(source, angle, kBackground, out));
            double theta = angle * 3.141592653589793 / 180;
            uint32_t want_w = uint32_t(
                std::ceil(7 * std::fabs(std::cos(theta)) + 5 * std::fabs(std::sin(theta))));
            uint32_t want_h = uint32_t(
                std::ceil(5 * std::fabs(std::cos(theta)) + 7 * std::fabs(std::sin(theta))));
            ASSERT_EQ(out->width, want_w);
            ASSERT_EQ(out->height, want_h);
            EXPECT_TRUE(out->has_transparency && out->has_alpha);
            for (uint32_t Y = 0; Y < out->height; ++Y) {
                for (uint32_t X = 0; X < out->width; ++X) {
                    int32_t sx, sy;
                    SourceOf(7, 5, out->width, out->height, angle, int32_t(X), int32_t(Y), sx, sy);
                    int32_t ix = sx >> 8, iy = sy >> 8;
                    uint32_t want = kBackground;
                    if (sx >= 0 && sy >= 0 && ix < 7 && iy < 5) {
                        auto pixel = [&](int32_t px, int32_t py) {
                            return px < 7 && py < 5 ? At(source, uint32_t(px), uint32_t(py))
                                                    : kBackground;
                        };
                        want = pixel(ix, iy);
                        if (bilinear) {
                            uint32_t fx = uint32_t(sx & 255), fy = uint32_t(sy & 255);
                            want = Mix(Mix(pixel(ix, iy), pixel(ix, iy + 1), fy),
                                       Mix(pixel(ix + 1, iy), pixel(ix + 1, iy + 1), fy), fx);
                        }
                    }
                    ASSERT_EQ(At(out, X, Y), want) << "at " << X << "," << Y;
                }
            }
            QVImageBitmapDestroy(out);
        }
    }
    QVImageBitmapDestroy(source);
}

TEST_F(RotateTest, OtherAnglesTurnAQuarterFirstAndMarkTransparency) {
    QVImageBitmap* opaque = nullptr;
    ASSERT_TRUE(QVImageBitmapCreate(10, 10, opaque));
    QVImageBitmapFill(opaque, 0xFF808080);
    // 45 takes no quarter turn: 15 × 15 with the background in the corners.
    QVImageBitmap* out = nullptr;
    ASSERT_TRUE(QVImageBitmapRotate(opaque, 45, false, 0, out));
    EXPECT_EQ(out->width, 15u);
    EXPECT_EQ(out->height, 15u);
    EXPECT_EQ(At(out, 0, 0), 0u);
    EXPECT_EQ(At(out, 14, 14), 0u);
    EXPECT_EQ(At(out, 7, 7), 0xFF808080u);
    EXPECT_TRUE(out->has_transparency && out->has_alpha);
    QVImageBitmapDestroy(out);
    // Each branch turns exactly and resamples the rest: 46 is 90 and −44, and an angle at the
    // top of a branch (135, 225, 315) keeps 45 to resample.
    QVImageBitmap* source = Varied(4, 3);
    const double kSteps[][2] = {{46, 90}, {135, 90}, {225, 180}, {315, 270}};
    for (const auto& step : kSteps) {
        SCOPED_TRACE(step[0]);
        QVImageBitmap* quarter = nullptr;
        QVImageBitmap* direct = nullptr;
        QVImageBitmap* stepped = nullptr;
        ASSERT_TRUE(QVImageBitmapRotate(source, step[1], false, 0, quarter));
        ASSERT_TRUE(QVImageBitmapRotate(source, step[0], true, 7, direct));
        ASSERT_TRUE(QVImageBitmapRotateBilinear(quarter, step[0] - step[1], 7, stepped));
        EXPECT_EQ(Rows(direct), Rows(stepped));
        QVImageBitmapDestroy(quarter);
        QVImageBitmapDestroy(direct);
        QVImageBitmapDestroy(stepped);
    }
    QVImageBitmapDestroy(source);
    QVImageBitmapDestroy(opaque);
    uint32_t w = 0, h = 0;
    QVImageRotatedSize(10, 10, 45, w, h);
    EXPECT_EQ(w, 15u);
    EXPECT_EQ(h, 15u);
    QVImageRotatedSize(3, 2, 90, w, h);
    EXPECT_EQ(w, 2u);
    EXPECT_EQ(h, 3u);
}

// ---- The editable bitmap's selection ----

class MutableRepTest : public GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        QVImageBitmap* start = Make({{a, b, c}, {d, e, f}});
        ASSERT_TRUE(QVImageRepCreateMutable(nullptr, start, rep_));
        QVImageBitmapDestroy(start);
        editable_ = static_cast<QVImageRepMutable*>(rep_);
    }
    void TearDown() override {
        QVImageRepRelease(rep_);
        GraphicsTest::TearDown();
    }
    QVImageRepRef rep_ = nullptr;
    QVImageRepMutable* editable_ = nullptr;
};

TEST_F(MutableRepTest, FlipsTheSelectionOrTheWholeBitmap) {
    ASSERT_TRUE(editable_->FlipSelection(true));
    EXPECT_EQ(Rows(editable_->GetBitmap()),
              (std::vector<std::vector<uint32_t>>{{c, b, a}, {f, e, d}}));
    ASSERT_TRUE(editable_->FlipSelection(false));
    EXPECT_EQ(Rows(editable_->GetBitmap()),
              (std::vector<std::vector<uint32_t>>{{f, e, d}, {c, b, a}}));
    // Only the selected two columns of the bottom row and the top one.
    editable_->SetSelection({1, 0, 2, 2});
    ASSERT_TRUE(editable_->FlipSelection(true));
    EXPECT_EQ(Rows(editable_->GetBitmap()),
              (std::vector<std::vector<uint32_t>>{{f, d, e}, {c, a, b}}));
    // A selection outside the bitmap is one of nothing: nothing to copy, nothing flipped.
    editable_->SetSelection({5, 5, 2, 2});
    EXPECT_TRUE(editable_->HasSelection());
    QVImageBitmap* none = nullptr;
    EXPECT_FALSE(editable_->CopyCurrentBitmap(none));
    ASSERT_TRUE(editable_->FlipSelection(false));
    EXPECT_EQ(Rows(editable_->GetBitmap()),
              (std::vector<std::vector<uint32_t>>{{f, d, e}, {c, a, b}}));
}

TEST_F(MutableRepTest, TurnsTheWholeBitmapToItsNewSize) {
    uint32_t w = 0, h = 0;
    ASSERT_TRUE(editable_->RotateSelection(90, false, false, w, h));
    EXPECT_EQ(w, 2u);
    EXPECT_EQ(h, 3u);
    EXPECT_EQ(Rows(editable_->GetBitmap()),
              (std::vector<std::vector<uint32_t>>{{c, f}, {b, e}, {a, d}}));
    EXPECT_FALSE(editable_->HasSelection());
    // Kept at its size, the 3 × 2 turn is cut to the bitmap's width: its centre 2 × 2, at the top.
    ASSERT_TRUE(editable_->RotateSelection(270, false, true, w, h));
    EXPECT_EQ(w, 2u);
    EXPECT_EQ(h, 3u);
    EXPECT_EQ(Rows(editable_->GetBitmap()),
              (std::vector<std::vector<uint32_t>>{{a, b}, {d, e}, {0, 0}}));
}

TEST_F(MutableRepTest, TurnedSelectionFloatsAndDrops) {
    // The left column lifted and turned a quarter: 1 × 2 becomes 2 × 1 at the old centre.
    editable_->SetSelection({0, 0, 1, 2});
    uint32_t w = 0, h = 0;
    ASSERT_TRUE(editable_->RotateSelection(90, false, false, w, h));
    EXPECT_EQ(w, 3u);
    EXPECT_EQ(h, 2u);
    ASSERT_TRUE(editable_->IsFloating());
    EXPECT_EQ(editable_->GetSelection().width, 2u);
    EXPECT_EQ(editable_->GetSelection().height, 1u);
    QVImageBitmap* current = nullptr;
    ASSERT_TRUE(editable_->CopyCurrentBitmap(current));
    EXPECT_EQ(Rows(current), (std::vector<std::vector<uint32_t>>{{a, d}}));
    QVImageBitmapDestroy(current);
    // The lifted column is clear until the floating pixels drop into place.
    EXPECT_EQ(At(editable_->GetBitmap(), 0, 0), 0u);
    editable_->DropSelection();
    EXPECT_FALSE(editable_->HasSelection());
    EXPECT_EQ(Rows(editable_->GetBitmap()),
              (std::vector<std::vector<uint32_t>>{{a, d, c}, {0, e, f}}));
}

TEST_F(MutableRepTest, PastedPixelsFloatCentredAndComposite) {
    // Half-transparent red over the middle of the picture, premultiplied when it lands.
    QVImageBitmap* paste = Make({{0x80FF0000}});
    ASSERT_TRUE(editable_->PasteBitmap(paste));
    QVImageBitmapDestroy(paste);
    EXPECT_TRUE(editable_->IsFloating());
    EXPECT_EQ(editable_->GetSelection().x, 1);
    EXPECT_EQ(editable_->GetSelection().y, 0);
    editable_->DropSelection();
    // 0x80 red plus b (blue 2) at 127/255 of its strength.
    EXPECT_EQ(At(editable_->GetBitmap(), 1, 0), 0xFF800001u);
    EXPECT_EQ(At(editable_->GetBitmap(), 0, 0), a);
    // Clearing a floating selection leaves the bitmap alone.
    paste = Make({{0xFFFFFFFF}});
    ASSERT_TRUE(editable_->PasteBitmap(paste));
    QVImageBitmapDestroy(paste);
    editable_->ClearSelectionArea();
    editable_->DropSelection();
    EXPECT_EQ(At(editable_->GetBitmap(), 1, 0), 0xFF800001u);
    // Clearing a selection clears its pixels only.
    editable_->SetSelection({2, 1, 1, 1});
    editable_->ClearSelectionArea();
    EXPECT_EQ(At(editable_->GetBitmap(), 2, 1), 0u);
    EXPECT_EQ(At(editable_->GetBitmap(), 1, 1), e);
}

}  // namespace
