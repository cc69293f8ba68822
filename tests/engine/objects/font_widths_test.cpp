// Widths of the shared font records where the engine brings its own font system, against an
// outside shaper: hb-shape's advances of each text in each DejaVu face at its design units,
// scaled to the size in pixels per em.
#include <gtest/gtest.h>

#ifndef _WIN32

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/objects/font.h"
#include "foundation/string.h"
#include "tests/engine/objects/card_fixture.h"

namespace {

struct FaceTables {
    const char* family;
    int32_t units_per_em;
    int32_t win_ascent;
    int32_t win_descent;
    int32_t line_gap;
    int32_t average_width;
    int32_t first_advance;
};
struct FaceShape {
    const char* family;
    const char16_t* text;
    const char* advances;  // hb-shape's "[glyph+advance|glyph@x,y+advance|...]" in font units
};

#include "tests/graphics/face_references.h"

double UnitsOf(const char* shaped) {
    double sum = 0;
    for (const char* at = std::strchr(shaped, '+'); at != nullptr; at = std::strchr(at + 1, '+'))
        sum += std::atof(at + 1);
    return sum;
}

const FaceTables& TablesOf(const char* family) {
    for (const FaceTables& face : kFaceTables)
        if (std::strcmp(face.family, family) == 0) return face;
    ADD_FAILURE() << family;
    return kFaceTables[0];
}

class FontWidthTest : public CardTest {
protected:
    void TearDown() override {
        for (QVFont* font : held_)
            QVFontRelease(font);
        CardTest::TearDown();
    }
    QVFont* Create(const char* name, uint32_t size) {
        QVFont* font = nullptr;
        Made(QVFontCreate(MadeName(name), 0, size, font));
        held_.push_back(font);
        return font;
    }
    std::vector<QVFont*> held_;
};

TEST_F(FontWidthTest, WidthsAreTheOutsideShapersAtThePixelsPerEm) {
    QVGAffineTransform identity = QVGAffineTransformMakeIdentity();
    for (uint32_t points : {10u, 12u, 24u})
        for (const FaceShape& shape : kFaceShapes) {
            const FaceTables& face = TablesOf(shape.family);
            double scale = double(points) / face.units_per_em;
            QVAutoStringRef text;
            Made(QVStringCreateWithChars(shape.text, std::char_traits<char16_t>::length(shape.text),
                                         text.Out()));
            EXPECT_NEAR(QVFontMeasureTextFloat(Create(shape.family, points), text, identity),
                        UnitsOf(shape.advances) * scale, 0.01)
                << shape.family << " " << points << " " << shape.advances;
        }
}

}  // namespace

#endif
