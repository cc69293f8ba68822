// Where a field's text lies and how far it scrolls: the content rectangle and sizes by border,
// shadow and bars, the text origin, the tab stops, the visible extents the scroll limits take,
// the bars' border and thickness under the look and feel, the extents of the laid-out text and
// the hilite frame of a selected line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/images/context.h"
#include "engine/images/pattern.h"
#include "engine/objects/globals.h"
#include "engine/objects/input_state.h"
#include "engine/script/property_value.h"
#include "engine/text/field.h"
#include "tests/engine/objects/control_fixture.h"

namespace {

constexpr uint32_t kHScroll = 564;
constexpr uint32_t kVScroll = 565;
constexpr uint32_t kHScrollbar = 566;
constexpr uint32_t kVScrollbar = 567;
constexpr uint32_t kScrollbarWidth = 570;
constexpr uint32_t kBorderWidth = 275;
constexpr uint32_t kShowBorder = 227;
constexpr uint32_t kShadowOffset = 267;
constexpr uint32_t kShowLines = 558;
constexpr uint32_t kThreeDHilite = 587;
constexpr uint32_t kFixedLineHeight = 553;
constexpr uint32_t kTabStops = 585;
constexpr uint32_t kVGrid = 590;
constexpr uint32_t kBackPattern = 249;

std::string RectText(const QVRectangle& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) + "," +
           std::to_string(r.height);
}

void RecordCall(void* user_data, const char* line) {
    static_cast<std::vector<std::string>*>(user_data)->push_back(line);
}

// A field f at 10,150 200 by 100 with its default margins of 8, on the open current card.
class FieldGeometryTest : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        if (HasFatalFailure()) return;
        saved_look = gQVLookAndFeel;
        ASSERT_TRUE(stack->SetCurrentCard(card, false, false));
        field = Add<QVField>("f", {10, 150, 200, 100});
        card->Open();
    }
    void TearDown() override {
        gQVLookAndFeel = saved_look;
        ControlTest::TearDown();
    }

    // Border width, showBorder, shadow offset (0: no shadow), bars and their width.
    void Shape(const char* border, bool show_border, const char* shadow, bool h, bool v,
               const char* bar_width) {
        EXPECT_EQ(Set(field, kBorderWidth, border), "");
        EXPECT_EQ(Set(field, kShowBorder, show_border ? "true" : "false"), "");
        field->SetFlags(std::string(shadow) != "0", kQVObjectFlagShadow);
        if (std::string(shadow) != "0") {
            EXPECT_EQ(Set(field, kShadowOffset, shadow), "");
        }
        EXPECT_EQ(Set(field, kHScrollbar, h ? "true" : "false"), "");
        EXPECT_EQ(Set(field, kVScrollbar, v ? "true" : "false"), "");
        EXPECT_EQ(Set(field, kScrollbarWidth, bar_width), "");
        field->LayoutScrollbars();
    }

    uint32_t saved_look = 2;
    Recorded<QVField>* field = nullptr;
};

TEST_F(FieldGeometryTest, ContentByBorderShadowAndBars) {
    struct Case {
        const char* border;
        const char* shadow;
        bool h, v;
        const char* bar_width;
        const char* content_rect;
        int32_t content_width, content_height, layout_width;
        int32_t origin_x, origin_y;
        const char* h_bar;
        const char* v_bar;
    } cases[] = {
        {"2", "0", false, false, "20", "12,152,196,96", 200, 96, 184, 18, 146, "", ""},
        // Without a border the content is the whole field, and it gains no 4 pixels.
        {"0", "0", false, false, "20", "10,150,200,100", 200, 100, 184, 16, 144, "", ""},
        {"1", "0", false, false, "20", "11,151,198,98", 202, 98, 186, 17, 145, "", ""},
        {"2", "4", false, false, "20", "12,152,192,92", 196, 92, 180, 18, 146, "", ""},
        {"2", "0", false, true, "20", "12,152,177,96", 180, 96, 164, 18, 146, "", "189,151,20,98"},
        // Two bars of 16 share their corner pixel.
        {"2", "0", true, true, "16", "12,152,181,81", 184, 80, 168, 18, 146, "11,233,183,16",
         "193,151,16,83"},
        {"0", "0", true, true, "16", "10,150,185,85", 184, 84, 168, 16, 144, "10,234,185,16",
         "194,150,16,85"},
        {"2", "0", true, false, "20", "12,152,196,77", 200, 76, 184, 18, 146, "11,229,198,20", ""},
        // The shadow keeps the bar off it.
        {"2", "4", true, false, "16", "12,152,192,77", 196, 76, 180, 18, 146, "11,229,194,16", ""},
    };
    for (const Case& c : cases) {
        std::string what = std::string("case ") + std::to_string(&c - cases);
        Shape(c.border, true, c.shadow, c.h, c.v, c.bar_width);
        EXPECT_EQ(RectText(field->GetContentRect()), c.content_rect) << what;
        EXPECT_EQ(field->GetContentWidth(), c.content_width) << what;
        EXPECT_EQ(field->GetContentHeight(), c.content_height) << what;
        EXPECT_EQ(field->GetLayoutWidth(), c.layout_width) << what;
        EXPECT_EQ(field->GetTextOriginX(), c.origin_x) << what;
        EXPECT_EQ(field->GetTextOriginY(), c.origin_y) << what;
        QVControl* h = field->GetHScrollbar();
        QVControl* v = field->GetVScrollbar();
        EXPECT_EQ(h != nullptr ? RectText(h->GetRect()) : "", c.h_bar) << what;
        EXPECT_EQ(v != nullptr ? RectText(v->GetRect()) : "", c.v_bar) << what;
    }

    // Nothing left for the text: no width, and a layout width of 1.
    Shape("2", true, "0", false, true, "20");
    field->ApplyRect({10, 150, 12, 30});
    EXPECT_EQ(field->GetContentWidth(), 0);
    EXPECT_EQ(field->GetLayoutWidth(), 1);
    field->ApplyRect({10, 150, 4, 4});
    EXPECT_EQ(field->GetContentHeight(), 0);

    // The origin moves with the horizontal scroll.
    field->ApplyRect({10, 150, 200, 100});
    Shape("2", true, "0", false, false, "20");
    field->SetTextExtent(1000, 50);
    EXPECT_EQ(Set(field, kHScroll, "30"), "");
    EXPECT_EQ(field->GetTextOriginX(), 18 - 30);
}

// The visible extent the scroll limits take off: one pixel less than the content without a
// border, the content with one, and without showBorder the pixels a wide border would cover.
TEST_F(FieldGeometryTest, ScrollLimitsByVisibleExtent) {
    struct Case {
        const char* border;
        bool show_border;
        bool v;
        const char* h_limit;
        const char* v_limit;
    } cases[] = {
        // Limits: 1000 + 8 + 8 - 4 and 1000 + 8 + 8 - 12, less the visible extent.
        {"0", true, false, "813", "905"},
        {"1", true, false, "814", "906"},
        {"2", true, false, "816", "908"},
        {"2", false, false, "812", "904"},
        {"1", false, false, "814", "906"},
        // Across from a bar only 2 pixels are gained: 181 + 2 wide.
        {"2", false, true, "829", "904"},
    };
    field->SetTextExtent(1000, 1000);
    for (const Case& c : cases) {
        std::string what = std::string("case ") + std::to_string(&c - cases);
        Shape(c.border, c.show_border, "0", false, c.v, "16");
        EXPECT_EQ(Set(field, kHScroll, "5000"), "") << what;
        EXPECT_EQ(Get(field, kHScroll), c.h_limit) << what;
        EXPECT_EQ(Set(field, kVScroll, "5000"), "") << what;
        EXPECT_EQ(Get(field, kVScroll), c.v_limit) << what;
        EXPECT_EQ(Set(field, kHScroll, "0"), "") << what;
        EXPECT_EQ(Set(field, kVScroll, "0"), "") << what;
    }

    // "scrollbarDrag" tells each change, and only a change.
    Shape("2", true, "0", false, false, "16");
    Take();
    EXPECT_EQ(Set(field, kVScroll, "40"), "");
    EXPECT_EQ(Set(field, kVScroll, "40"), "");
    EXPECT_EQ(Set(field, kVScroll, "-3"), "");
    EXPECT_EQ(Set(field, kHScroll, "7"), "");
    std::vector<std::string> sent;
    for (const std::string& message : Take())
        if (message.find("scrollbarDrag") != std::string::npos) sent.push_back(message);
    EXPECT_EQ(sent, (std::vector<std::string>{"f:scrollbarDrag 40", "f:scrollbarDrag 0",
                                              "f:scrollbarDrag 7"}));
    // Text narrower than the field does not scroll.
    field->SetTextExtent(100, 50);
    EXPECT_EQ(Set(field, kHScroll, "7"), "");
    EXPECT_EQ(Get(field, kHScroll), "0");
}

// The bars' border follows the look and feel; a width of 16 or 20 takes the thickness the bar
// then has.
TEST_F(FieldGeometryTest, BarsFollowTheLookAndFeel) {
    Shape("2", true, "0", false, true, "20");
    EXPECT_EQ(field->GetVScrollbar()->GetBorderWidth(), 2);
    gQVLookAndFeel = 5;
    field->LayoutScrollbars();
    EXPECT_EQ(field->GetVScrollbar()->GetBorderWidth(), 0);
    EXPECT_EQ(Get(field, kScrollbarWidth), "16");
    EXPECT_EQ(RectText(field->GetVScrollbar()->GetRect()), "193,151,16,98");
    gQVLookAndFeel = 2;
    field->LayoutScrollbars();
    EXPECT_EQ(field->GetVScrollbar()->GetBorderWidth(), 2);
    EXPECT_EQ(Get(field, kScrollbarWidth), "20");
    EXPECT_EQ(RectText(field->GetVScrollbar()->GetRect()), "189,151,20,98");
    // Another width is the script's own and stays.
    EXPECT_EQ(Set(field, kScrollbarWidth, "17"), "");
    gQVLookAndFeel = 5;
    field->LayoutScrollbars();
    EXPECT_EQ(Get(field, kScrollbarWidth), "17");
    EXPECT_EQ(RectText(field->GetVScrollbar()->GetRect()), "192,151,17,98");
}

// The thumbs: position-only moves them and keeps the range.
TEST_F(FieldGeometryTest, ScrollbarRanges) {
    Shape("2", true, "0", false, true, "20");
    field->SetTextExtent(100, 1000);
    EXPECT_EQ(Set(field, kVScroll, "40"), "");
    QVScrollbarValues values = {};
    ASSERT_TRUE(field->GetVScrollbar()->GetScrollbarValues(values));
    EXPECT_EQ(values.thumb_position, 40);
    EXPECT_EQ(values.end_value, 1004);
    field->SetTextExtent(100, 100);
    // 100 + 16 - 12 - 96: the offset is clamped to 8.
    field->UpdateScrollbarRanges(true);
    ASSERT_TRUE(field->GetVScrollbar()->GetScrollbarValues(values));
    EXPECT_EQ(values.thumb_position, 8);
    EXPECT_EQ(values.end_value, 1004);
    field->UpdateScrollbarRanges(false);
    ASSERT_TRUE(field->GetVScrollbar()->GetScrollbarValues(values));
    EXPECT_EQ(values.end_value, 104);
    EXPECT_EQ(values.thumb_size, 96);
    // Text shorter than the bar: the thumb fills it.
    field->SetTextExtent(100, 50);
    field->UpdateScrollbarRanges(false);
    ASSERT_TRUE(field->GetVScrollbar()->GetScrollbarValues(values));
    EXPECT_EQ(values.thumb_position, 0);
    EXPECT_EQ(values.thumb_size, 54);
    EXPECT_EQ(values.end_value, 54);
}

TEST_F(FieldGeometryTest, ExtentsOfTheText) {
    Shape("2", true, "0", false, true, "20");
    field->SetTextExtent(300, 1000);
    EXPECT_EQ(Set(field, kVScroll, "900"), "");
    field->SetTextExtent(300, 200);
    QVObjectHandleClear(gQVClickField);
    gQVClickField = field->GetHandle();
    ASSERT_NE(gQVClickField, nullptr);
    gQVClickField->Retain();
    Take();
    field->ComputeExtents(false);
    EXPECT_EQ(field->GetTextWidth(), 300);
    EXPECT_EQ(field->GetTextHeight(), 200);
    // A new field has a fixed line height: the effective text height.
    EXPECT_EQ(field->GetLineHeight(), int32_t(field->GetEffectiveTextHeight()));
    EXPECT_EQ(field->GetFixedAscent(), int32_t(field->GetEffectiveTextHeight()));
    // The scroll is clamped to the new height and the field no longer holds the click.
    EXPECT_EQ(Get(field, kVScroll), "108");
    EXPECT_EQ(Take(), std::vector<std::string>{"f:scrollbarDrag 108"});
    EXPECT_EQ(gQVClickField, nullptr);

    EXPECT_EQ(Set(field, kFixedLineHeight, "false"), "");
    field->ComputeExtents(true);
    EXPECT_EQ(field->GetLineHeight(), 0);
    EXPECT_EQ(field->GetFixedAscent(), 0);

    // A closed field keeps what it had.
    card->Close();
    field->SetTextExtent(10, 10);
    EXPECT_EQ(Set(field, kFixedLineHeight, "true"), "");
    field->ComputeExtents(true);
    EXPECT_EQ(field->GetLineHeight(), 0);
    card->Open();
}

TEST_F(FieldGeometryTest, TabStopsAndInterval) {
    struct Case {
        const char* stops;
        bool open;
        std::vector<uint16_t> expected;
        int32_t first, second;
    } cases[] = {
        {"40", true, {40}, 40, 80},
        {"30,50", true, {30, 50}, 30, 50},
        {"10,20,30", true, {10, 20, 30}, 10, 20},
        // A closed field has no font to measure the space with.
        {"", false, {64}, 64, 128},
    };
    for (const Case& c : cases) {
        if (!c.open) card->Close();
        EXPECT_EQ(Set(field, kTabStops, c.stops), "") << c.stops;
        uint16_t count = 0;
        bool grid = true;
        const uint16_t* stops = field->GetTabStops(count, grid);
        EXPECT_EQ(std::vector<uint16_t>(stops, stops + count), c.expected) << c.stops;
        EXPECT_FALSE(grid);
        int32_t first = 0, second = 0;
        field->GetTabInterval(first, second);
        EXPECT_EQ(first, c.first) << c.stops;
        EXPECT_EQ(second, c.second) << c.stops;
        if (!c.open) card->Open();
    }
    // Open without stops: eight space widths of the field's font, or 64 without a width.
    EXPECT_EQ(Set(field, kTabStops, ""), "");
    uint16_t count = 0;
    bool grid = false;
    const uint16_t* stops = field->GetTabStops(count, grid);
    ASSERT_EQ(count, 1);
    QVStringRef space_text = nullptr;
    ASSERT_TRUE(QVStringCreateWithNativeChars(" ", 1, space_text));
    QVRectangle32 space = field->MeasureText(space_text);
    QVValueRelease(space_text);
    // The measure rounds the width down: eight of them may come out a pixel or so short.
    if (space.width > 0) {
        EXPECT_GE(stops[0], 8 * space.width);
        EXPECT_LT(stops[0], 8 * (space.width + 1));
    } else {
        EXPECT_EQ(stops[0], 64);
    }
    EXPECT_EQ(Set(field, kVGrid, "true"), "");
    field->GetTabStops(count, grid);
    EXPECT_TRUE(grid);
}

TEST_F(FieldGeometryTest, ShowsLines) {
    EXPECT_FALSE(field->ShowsLines());
    // An edit-mode resize shows them too.
    field->SetStateFlags(true, 0x200);
    EXPECT_TRUE(field->ShowsLines());
    field->SetStateFlags(false, kQVControlStateResizing);
    EXPECT_EQ(Set(field, kShowLines, "true"), "");
    EXPECT_TRUE(field->ShowsLines());
}

TEST_F(FieldGeometryTest, HiliteFrame) {
    std::vector<std::string> calls;
    QVContext context(RecordCall, &calls);
    field->DrawHiliteFrame(context, {20, 160, 100, 16});
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(Set(field, kThreeDHilite, "true"), "");
    field->DrawHiliteFrame(context, {20, 160, 100, 16});
    std::string drawn;
    for (const std::string& call : calls)
        drawn += call + "; ";
    // The border, then the owner's text colour.
    size_t border = drawn.rfind("FillPolygon");
    ASSERT_NE(border, std::string::npos) << drawn;
    EXPECT_NE(drawn.find("SetForeground", border), std::string::npos) << drawn;
}

// A background pattern of the field's own scrolls with the text; one it inherits stays put.
TEST_F(FieldGeometryTest, BackgroundPatternOrigin) {
    std::vector<std::string> calls;
    QVContext context(RecordCall, &calls);
    context.SetFillStyle(kQVFillStyleTiled, nullptr, 30, 40);
    calls.clear();
    field->SetTextExtent(1000, 1000);
    EXPECT_EQ(Set(field, kHScroll, "7"), "");
    EXPECT_EQ(Set(field, kVScroll, "50"), "");
    field->SetBackgroundPatternOrigin(context, 1, 5);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(Set(card, kBackPattern, "12"), "");
    field->SetBackgroundPatternOrigin(context, 1, 5);
    EXPECT_TRUE(calls.empty());

    EXPECT_EQ(Set(field, kBackPattern, "12"), "");
    field->SetBackgroundPatternOrigin(context, 1, 5);
    ASSERT_EQ(calls.size(), 1u);
    std::string expected = "SetFillStyle " + std::to_string(kQVFillStyleTiled) + " pattern ";
    QVPatternRef pattern = field->GetPattern(1);
    uint32_t width = 0, height = 0;
    if (pattern != nullptr && QVPatternGetSize(pattern, width, height) && width != 0 &&
        height != 0) {
        // Within one tile, the sign kept.
        expected += std::to_string((30 - 7) % int32_t(width)) + "," +
                    std::to_string((40 - 50 + 5) % int32_t(height));
    } else {
        expected += "23,-5";
    }
    EXPECT_EQ(calls[0], expected);
}

}  // namespace
