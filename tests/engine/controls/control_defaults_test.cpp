// The defaults of new graphics, scrollbars and EPS objects, and the copies the templates give.
#include <gtest/gtest.h>

#include <memory>

#include "engine/controls/button.h"
#include "engine/controls/eps.h"
#include "engine/controls/graphic.h"
#include "engine/controls/scrollbar.h"
#include "engine/objects/globals.h"
#include "engine/objects/visitor.h"
#include "engine/script/exec_context.h"
#include "engine/script/property_ids.h"
#include "foundation/string_convert.h"
#include "tests/engine/objects/card_fixture.h"

namespace {

using ControlDefaultsTest = CardTest;

// Which visitor operation an object reached.
class KindVisitor : public QVObjectVisitor {
public:
    bool OnGraphic(QVObject*) override { return Note("graphic"); }
    bool OnScrollbar(QVObject*) override { return Note("scrollbar"); }
    bool OnEPS(QVObject*) override { return Note("EPS"); }
    bool OnControl(QVObject*) override { return Note("control"); }
    std::string seen;

private:
    bool Note(const char* kind) {
        seen = kind;
        return true;
    }
};

TEST_F(ControlDefaultsTest, KindsNamesAndVisits) {
    struct Case {
        std::unique_ptr<QVControl> control;
        uint32_t kind;
        const char* name;
    };
    Case cases[] = {
        {std::make_unique<QVGraphic>(), kQVObjectKindGraphic, "graphic"},
        {std::make_unique<QVScrollbar>(), kQVObjectKindScrollbar, "scrollbar"},
        {std::make_unique<QVEPS>(), kQVObjectKindEPS, "EPS"},
    };
    for (Case& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(test.control->GetType(), test.kind);
        EXPECT_EQ(std::string(test.control->GetTypeName()), test.name);
        KindVisitor visitor;
        test.control->VisitSelf(visitor);
        EXPECT_EQ(visitor.seen, test.name);
        // A copy for another owner keeps the kind and the id.
        test.control->SetId(7);
        std::unique_ptr<QVControl> copy(test.control->Clone(stack));
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->GetType(), test.kind);
        EXPECT_EQ(copy->GetId(), 7u);
        EXPECT_EQ(copy->GetOwner(), stack);
        EXPECT_EQ(copy->GetFlags(), test.control->GetFlags());
    }
}

TEST_F(ControlDefaultsTest, ANewGraphic) {
    QVGraphic graphic;
    // Visible and three-D from the base; no border, fill or traversal; centred label, round
    // ends, antialiased, no fill rule, rectangle style.
    EXPECT_EQ(graphic.GetFlags(), 0x11004B00u);
    EXPECT_EQ(graphic.GetLineSize(), 1);
    EXPECT_EQ(graphic.GetAngle(), 0);
    EXPECT_EQ(graphic.GetStartAngle(), 0);
    EXPECT_EQ(graphic.GetArcAngle(), 360);
    EXPECT_EQ(graphic.GetRoundRadius(), 15);
    EXPECT_EQ(graphic.GetArrowSize(), 3);
    EXPECT_EQ(graphic.GetPolySides(), 4);
    EXPECT_EQ(graphic.GetMarkerLineSize(), 1);
    EXPECT_FLOAT_EQ(graphic.GetMiterLimit(), 10.0f);
}

TEST_F(ControlDefaultsTest, ANewScrollbar) {
    QVScrollbar scrollbar;
    EXPECT_EQ(scrollbar.GetFlags(), 0x960u | kQVObjectFlagTraversalOn | 0x1u);
    EXPECT_EQ(scrollbar.GetRect().width, 20);
    EXPECT_EQ(scrollbar.GetRect().height, 20);
    EXPECT_EQ(scrollbar.GetThumbPosition(), 0);
    EXPECT_EQ(scrollbar.GetThumbSize(), 8192);
    EXPECT_EQ(scrollbar.GetLineIncrement(), 512);
    EXPECT_EQ(scrollbar.GetPageIncrement(), 8192);
    EXPECT_EQ(scrollbar.GetStartValue(), 0);
    EXPECT_EQ(scrollbar.GetEndValue(), 65535);
}

TEST_F(ControlDefaultsTest, ANewEPSIsSizedForTheDisplay) {
    QVEPS eps;
    EXPECT_EQ(eps.GetFlags(), 0x960u | kQVEPSFlagMade);
    EXPECT_EQ(eps.GetXScale(), 0.5);
    EXPECT_EQ(eps.GetYScale(), 0.5);
    EXPECT_EQ(eps.GetBoxWidth(), 612);
    EXPECT_EQ(eps.GetBoxHeight(), 792);
    EXPECT_EQ(eps.GetCurrentPage(), 1);
    EXPECT_EQ(eps.GetPageCount(), 0);
    // The neutral display has no physical size: one point a pixel, and the border of 2 on
    // each side. A windowing display has its screen's own size.
    if (gQVDisplay->GetWidthMM() == 0) {
        EXPECT_EQ(eps.GetRect().width, 306 + 4);
        EXPECT_EQ(eps.GetRect().height, 396 + 4);
    } else {
        double x_points = gQVDisplay->GetWidthMM() * 72.0 / (gQVDisplay->GetWidth() * 25.4);
        double y_points = gQVDisplay->GetHeightMM() * 72.0 / (gQVDisplay->GetHeight() * 25.4);
        EXPECT_EQ(eps.GetRect().width, uint32_t(612 * 0.5 / x_points) + 4);
        EXPECT_EQ(eps.GetRect().height, uint32_t(792 * 0.5 / y_points) + 4);
    }
}

// The button's text is its menu text: empty at first, set as text or as UTF-16, kept by copies.
TEST_F(ControlDefaultsTest, AButtonKeepsItsTextThroughBothProperties) {
    QVButton button;
    QVExecContext context;
    QVAutoStringRef text;
    ASSERT_TRUE(button.GetPropertyString(context, 0, kQVPropertyText, false, text.Out()));
    EXPECT_TRUE(QVStringIsEmpty(text));
    ASSERT_TRUE(button.SetPropertyToValue(context, 0, kQVPropertyText, false, QVSTR("a\nb")));
    QVAutoDataRef units;
    ASSERT_TRUE(QVStringEncode(QVSTR("xy"), kQVStringEncodingUTF16, false, units.Out()));
    std::unique_ptr<QVControl> before(button.Clone(stack));
    ASSERT_TRUE(button.SetPropertyToData(context, 0, kQVPropertyUnicodeText, false, units.Take()));
    const struct Case {
        QVObject* object;
        const char* text;
    } cases[] = {{&button, "xy"}, {before.get(), "a\nb"}};
    for (const Case& c : cases) {
        QVAutoStringRef now;
        ASSERT_TRUE(c.object->GetPropertyString(context, 0, kQVPropertyText, false, now.Out()));
        EXPECT_TRUE(QVStringIsEqualToCString(now, c.text, kQVStringCompareExact)) << c.text;
    }
}

}  // namespace
