// The own scroll bars of groups and fields: their property rows, where the bars lie, scrolling
// the content through the rows and through the bars, the tools the bars work in, and the part
// of a bar the pointer hovers under a theme that shows it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/controls/group.h"
#include "engine/controls/scrollbar.h"
#include "engine/images/context.h"
#include "engine/objects/native_theme.h"
#include "engine/objects/redraw.h"
#include "engine/stacks/object_pickle.h"
#include "engine/text/field.h"
#include "foundation/auto_ref.h"
#include "tests/engine/objects/control_fixture.h"
#include "tests/engine/objects/watched_stack.h"

namespace {

constexpr uint32_t kHScroll = 564;
constexpr uint32_t kVScroll = 565;
constexpr uint32_t kHScrollbar = 566;
constexpr uint32_t kVScrollbar = 567;
constexpr uint32_t kScrollbarWidth = 570;
constexpr uint32_t kUnboundedVScroll = 400;
constexpr uint32_t kBorderWidth = 275;
constexpr uint32_t kShowBorder = 227;
constexpr uint32_t kBackColor = 240;
constexpr uint32_t kDisabled = 261;

std::string RectText(const QVRectangle& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) + "," +
           std::to_string(r.height);
}

// A button that paints its rectangle, so that a drawing shows where it is.
class PaintedButton : public QVButton {
public:
    void Draw(QVContext& context, const QVRectangle&, bool, bool) override {
        context.FillRect(rect_);
    }
};

void RecordCall(void* user_data, const char* line) {
    static_cast<std::vector<std::string>*>(user_data)->push_back(line);
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& line : lines)
        all += line + "; ";
    return all;
}

std::vector<std::string>* sDirty = nullptr;

// Draws nothing itself; shows the part under the pointer while it tracks.
class HoverTheme : public QVTheme {
public:
    bool HasFeature(uint32_t id) const override { return tracks && id == 0; }
    bool tracks = false;
};

// The current card holds a group g without a border that keeps its place at 10,10 200 by 100
// with a tall painted button inside, and a field f at 10,150 200 by 100 with a bordered text area.
class OwnScrollbarsTest : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        if (HasFatalFailure()) return;
        saved_theme = gQVTheme;
        gQVTheme = &hover_theme;
        WatchedStack::watch_redraw = [](const QVRectangle& rectangle) {
            if (sDirty != nullptr) sDirty->push_back(RectText(rectangle));
        };
        sDirty = &dirty;
        ASSERT_TRUE(stack->SetCurrentCard(card, false, false));
        group = Place(card, new Recorded<QVGroup>, "g");
        group->log = &log;
        inner = PlaceIn(group, new PaintedButton, "in", stack);
        inner->ApplyRect({20, 20, 100, 300});
        group->SetFlags(true, kQVObjectFlagLockLocation);
        group->SetFlags(false, kQVObjectFlagShowBorder);
        group->ApplyRect({10, 10, 200, 100});
        field = Place(card, new Recorded<QVField>, "f");
        field->log = &log;
        field->ApplyRect({10, 150, 200, 100});
        field->SetFlags(true, kQVObjectFlagShowBorder);
        card->Open();
    }
    void TearDown() override {
        gQVTheme = saved_theme;
        WatchedStack::Reset();
        sDirty = nullptr;
        ControlTest::TearDown();
    }

    bool CreateStack(QVStack*& r_stack) override {
        r_stack = new (std::nothrow) WatchedStack;
        return r_stack != nullptr;
    }

    static QVScrollbar* Bar(QVControl* bar) { return static_cast<QVScrollbar*>(bar); }

    static QVScrollbarValues Values(QVControl* bar) {
        QVScrollbarValues values = {};
        EXPECT_TRUE(bar->GetScrollbarValues(values));
        return values;
    }

    QVTheme* saved_theme = nullptr;
    HoverTheme hover_theme;
    Recorded<QVGroup>* group = nullptr;
    PaintedButton* inner = nullptr;
    Recorded<QVField>* field = nullptr;
    std::vector<std::string> dirty;
};

TEST_F(OwnScrollbarsTest, RowsReadAndSet) {
    struct Case {
        const char* what;
        QVObject* object;
        uint32_t property;
        const char* value;
        const char* read;
    } cases[] = {
        {"group bar on", group, kVScrollbar, "true", "true"},
        {"group bar off", group, kVScrollbar, "false", "false"},
        {"group horizontal bar", group, kHScrollbar, "true", "true"},
        {"group width", group, kScrollbarWidth, "16", "16"},
        {"group unbounded", group, kUnboundedVScroll, "true", "true"},
        {"group offset", group, kHScroll, "0", "0"},
        {"field bar on", field, kVScrollbar, "true", "true"},
        {"field horizontal bar", field, kHScrollbar, "true", "true"},
        {"field width", field, kScrollbarWidth, "18", "18"},
        {"field offset", field, kVScroll, "0", "0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Set(c.object, c.property, c.value), "") << c.what;
        EXPECT_EQ(Get(c.object, c.property), c.read) << c.what;
    }
    // One bar each however often the flag is set, and none once it is cleared.
    QVControl* bar = group->GetHScrollbar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(Set(group, kHScrollbar, "true"), "");
    EXPECT_EQ(group->GetHScrollbar(), bar);
    EXPECT_EQ(group->GetVScrollbar(), nullptr);
    EXPECT_NE(field->GetVScrollbar(), nullptr);

    // Values of the wrong type fail and change nothing.
    struct Bad {
        QVObject* object;
        uint32_t property;
        const char* value;
        const char* kept;
    } bad[] = {
        {group, kHScrollbar, "maybe", "true"},  {group, kVScroll, "up", "0"},
        {group, kScrollbarWidth, "wide", "16"}, {field, kVScrollbar, "2", "true"},
        {field, kHScroll, "left", "0"},
    };
    for (const Bad& b : bad) {
        EXPECT_EQ(Set(b.object, b.property, b.value).substr(0, 6), "error ") << b.value;
        EXPECT_EQ(Get(b.object, b.property), b.kept) << b.value;
    }
}

// Inside the border, along the bottom and the right, one pixel shared at the corner; the
// children show in what is left.
TEST_F(OwnScrollbarsTest, GroupBarsLieInsideTheBorder) {
    struct Case {
        const char* border;
        const char* border_width;
        bool h;
        bool v;
        const char* width;
        const char* h_rect;
        const char* v_rect;
        const char* view;
    } cases[] = {
        {"false", "2", false, true, "20", "", "190,10,20,100", "10,10,180,100"},
        {"false", "2", true, false, "20", "10,90,200,20", "", "10,10,200,80"},
        {"false", "2", true, true, "20", "10,90,181,20", "190,10,20,81", "10,10,180,80"},
        {"true", "2", true, true, "16", "12,92,181,16", "192,12,16,81", "12,12,180,80"},
        {"true", "4", true, true, "16", "14,90,177,16", "190,14,16,77", "14,14,176,76"},
        {"true", "2", false, true, "16", "", "192,12,16,96", "12,12,180,96"},
    };
    for (const Case& c : cases) {
        std::string what = std::string(c.h_rect) + " " + c.v_rect;
        EXPECT_EQ(Set(group, kShowBorder, c.border), "");
        EXPECT_EQ(Set(group, kBorderWidth, c.border_width), "");
        EXPECT_EQ(Set(group, kHScrollbar, c.h ? "true" : "false"), "");
        EXPECT_EQ(Set(group, kVScrollbar, c.v ? "true" : "false"), "");
        EXPECT_EQ(Set(group, kScrollbarWidth, c.width), "");
        QVControl* h = group->GetHScrollbar();
        QVControl* v = group->GetVScrollbar();
        EXPECT_EQ(h != nullptr ? RectText(h->GetRect()) : "", c.h_rect) << what;
        EXPECT_EQ(v != nullptr ? RectText(v->GetRect()) : "", c.v_rect) << what;
        EXPECT_EQ(RectText(group->GetViewRect()), c.view) << what;
    }
    // The bars follow the group.
    group->ApplyRect({30, 40, 200, 100});
    EXPECT_EQ(RectText(group->GetVScrollbar()->GetRect()), "212,42,16,96");
}

// Fields place their bars inside the border less one pixel; with both of width 16 the
// horizontal bar is 15 pixels shorter than the inner width.
TEST_F(OwnScrollbarsTest, FieldBarsLieInsideTheBorder) {
    struct Case {
        const char* border_width;
        bool h;
        bool v;
        const char* width;
        const char* h_rect;
        const char* v_rect;
        const char* text_area;
    } cases[] = {
        {"2", false, true, "20", "", "189,151,20,98", "12,152,177,96"},
        {"2", true, true, "20", "11,229,179,20", "189,151,20,79", "12,152,177,77"},
        {"2", true, true, "16", "11,233,183,16", "193,151,16,83", "12,152,181,81"},
        {"4", true, true, "16", "13,231,179,16", "191,153,16,79", "14,154,177,77"},
        {"2", true, false, "16", "11,233,198,16", "", "12,152,196,81"},
    };
    for (const Case& c : cases) {
        std::string what = std::string(c.h_rect) + " " + c.v_rect;
        EXPECT_EQ(Set(field, kBorderWidth, c.border_width), "");
        EXPECT_EQ(Set(field, kHScrollbar, c.h ? "true" : "false"), "");
        EXPECT_EQ(Set(field, kVScrollbar, c.v ? "true" : "false"), "");
        EXPECT_EQ(Set(field, kScrollbarWidth, c.width), "");
        QVControl* h = field->GetHScrollbar();
        QVControl* v = field->GetVScrollbar();
        EXPECT_EQ(h != nullptr ? RectText(h->GetRect()) : "", c.h_rect) << what;
        EXPECT_EQ(v != nullptr ? RectText(v->GetRect()) : "", c.v_rect) << what;
        EXPECT_EQ(RectText(field->GetContentRect()), c.text_area) << what;
    }
    // The bars draw where the dirty area meets them.
    std::vector<std::string> calls;
    QVContext context(RecordCall, &calls);
    field->Draw(context, {0, 240, 400, 60}, false, false);
    EXPECT_NE(Joined(calls).find("ClipToRect 11,240,198,9; "), std::string::npos) << Joined(calls);
    calls.clear();
    field->Draw(context, {0, 0, 400, 100}, false, false);
    EXPECT_EQ(Joined(calls), "");

    // A shadow keeps the bar off it.
    field->SetFlags(true, kQVObjectFlagShadow);
    field->LayoutScrollbars();
    EXPECT_EQ(RectText(field->GetHScrollbar()->GetRect()), "11,229,194,16");
}

// The offset stays within what the children leave over the visible area; the children move
// the other way, and so does their drawing, clipped to the visible area.
TEST_F(OwnScrollbarsTest, ScrollingAGroupMovesItsChildren) {
    EXPECT_EQ(Set(group, kVScrollbar, "true"), "");
    // The content moved back to the group's corner (the margins kept).
    EXPECT_EQ(RectText(inner->GetRect()), "14,14,100,300");
    struct Case {
        const char* value;
        const char* read;
        int32_t top;
        bool message;
    } cases[] = {
        {"50", "50", -36, true},
        {"1000", "208", -194, true},
        {"208", "208", -194, false},
        {"-5", "0", 14, true},
    };
    for (const Case& c : cases) {
        Take();
        EXPECT_EQ(Set(group, kVScroll, c.value), "") << c.value;
        EXPECT_EQ(Get(group, kVScroll), c.read) << c.value;
        EXPECT_EQ(inner->GetRect().y, c.top) << c.value;
        std::vector<std::string> sent = Take();
        EXPECT_EQ(!sent.empty() && sent[0] == std::string("g:scrollbarDrag ") + c.read, c.message)
            << c.value;
    }

    EXPECT_EQ(Set(group, kVScroll, "50"), "");
    // The thumb shows the offset over the content's height.
    QVScrollbarValues values = Values(group->GetVScrollbar());
    EXPECT_EQ(values.thumb_position, 50);
    EXPECT_EQ(values.thumb_size, 100);
    EXPECT_EQ(values.page_increment, 100);
    EXPECT_EQ(values.end_value, 308);

    std::vector<std::string> calls;
    QVContext context(RecordCall, &calls);
    group->Draw(context, {0, 0, 400, 300}, false, false);
    std::string drawn = Joined(calls);
    EXPECT_NE(drawn.find("ClipToRect 10,10,180,100; "), std::string::npos) << drawn;
    EXPECT_NE(drawn.find("FillRect 14,-36,100,300; "), std::string::npos) << drawn;
    // The bar draws after the children, its thumb a fifth of the way down the track.
    size_t child = drawn.find("FillRect 14,-36,100,300");
    size_t track = drawn.find("FillRect 190,10,20,100");
    EXPECT_NE(track, std::string::npos) << drawn;
    EXPECT_GT(track, child);
    EXPECT_NE(drawn.find("FillRect 190,40,20,19"), std::string::npos) << drawn;

    // Unbounded without a bar, the offset is taken as given.
    EXPECT_EQ(Set(group, kVScrollbar, "false"), "");
    EXPECT_EQ(Set(group, kVScroll, "1000"), "");
    EXPECT_EQ(Get(group, kVScroll), "208");
    EXPECT_EQ(Set(group, kUnboundedVScroll, "true"), "");
    EXPECT_EQ(Set(group, kVScroll, "1000"), "");
    EXPECT_EQ(Get(group, kVScroll), "1000");
}

// A field scrolls as far as its text reaches past the visible height; shorter text does not
// scroll at all, and a closed field keeps the value until it opens.
TEST_F(OwnScrollbarsTest, FieldScrollingFollowsTheText) {
    EXPECT_EQ(Set(field, kVScrollbar, "true"), "");
    struct Case {
        int32_t text_height;
        const char* value;
        const char* read;
        bool message;
    } cases[] = {
        // 1000 + 8 + 8 - 12 - 96 visible.
        {1000, "50", "50", true},
        {1000, "5000", "908", true},
        {1000, "-1", "0", true},
        {50, "30", "0", false},
    };
    for (const Case& c : cases) {
        field->SetTextExtent(100, c.text_height);
        Take();
        EXPECT_EQ(Set(field, kVScroll, c.value), "") << c.value;
        EXPECT_EQ(Get(field, kVScroll), c.read) << c.value;
        std::vector<std::string> sent = Take();
        EXPECT_EQ(!sent.empty() && sent[0] == std::string("f:scrollbarDrag ") + c.read, c.message)
            << c.value;
    }
    field->SetTextExtent(100, 1000);
    EXPECT_EQ(Set(field, kVScroll, "40"), "");
    QVScrollbarValues values = Values(field->GetVScrollbar());
    EXPECT_EQ(values.thumb_position, 40);
    EXPECT_EQ(values.thumb_size, 96);
    EXPECT_EQ(values.end_value, 1004);
    // A handler that fails the drag fails the set.
    field->failing = "scrollbarDrag 60";
    EXPECT_EQ(Set(field, kVScroll, "60").substr(0, 5), "error");
    field->failing.clear();

    card->Close();
    EXPECT_EQ(Set(field, kVScroll, "5000"), "");
    EXPECT_EQ(Get(field, kVScroll), "5000");
    card->Open();
    field->UpdateScrollbarRanges();
    EXPECT_EQ(Get(field, kVScroll), "908");
}

// A copy keeps the flags and makes bars of its own when it opens, outside the message path.
TEST_F(OwnScrollbarsTest, CopiesHaveBarsOfTheirOwn) {
    EXPECT_EQ(Set(field, kVScrollbar, "true"), "");
    EXPECT_EQ(Set(group, kHScrollbar, "true"), "");
    QVControl* field_copy = field->Clone(card);
    ASSERT_NE(field_copy, nullptr);
    auto copied = static_cast<QVField*>(field_copy);
    EXPECT_EQ(copied->GetVScrollbar(), nullptr);
    copied->Open();
    ASSERT_NE(copied->GetVScrollbar(), nullptr);
    EXPECT_EQ(RectText(copied->GetVScrollbar()->GetRect()), "189,151,20,98");
    EXPECT_NE(copied->GetVScrollbar(), field->GetVScrollbar());
    EXPECT_EQ(copied->GetVScrollbar()->GetOwner(), copied);
    EXPECT_NE(copied->GetVScrollbar()->GetState() & kQVObjectStateNoMessages, 0u);
    copied->Close();
    delete copied;

    QVControl* group_copy = group->Clone(card);
    ASSERT_NE(group_copy, nullptr);
    auto copy = static_cast<QVGroup*>(group_copy);
    ASSERT_NE(copy->GetHScrollbar(), nullptr);
    EXPECT_NE(copy->GetHScrollbar(), group->GetHScrollbar());
    EXPECT_EQ(copy->GetHScrollbar()->GetOwner(), copy);
    EXPECT_NE(copy->GetHScrollbar()->GetState() & kQVObjectStateNoMessages, 0u);
    delete copy;

    // Its record holds the bar: read back, the group has it as its own again, outside the
    // message path, and no child more.
    QVAutoDataRef data;
    ASSERT_TRUE(QVObjectPickleToData(group, 0, data.Out()));
    QVObject* ring = QVObjectUnpickle(data, card);
    ASSERT_NE(ring, nullptr);
    auto read = static_cast<QVGroup*>(ring);
    ASSERT_NE(read->GetHScrollbar(), nullptr);
    EXPECT_NE(read->GetHScrollbar()->GetState() & kQVObjectStateNoMessages, 0u);
    EXPECT_EQ(read->FindChildByOrdinal(11, kQVObjectKindScrollbar), nullptr);
    read->Open();
    ASSERT_NE(read->GetHScrollbar(), nullptr);
    EXPECT_EQ(read->GetHScrollbar()->GetOwner(), read);
    EXPECT_EQ(RectText(read->GetHScrollbar()->GetRect()), "10,90,200,20");
    read->Close();
    QVObjectPickleDeleteObjects(ring);
}

// The bars look like their control: disabled with it, and a field's arrows stand on what the
// field stands on while a group's take the group's colour.
TEST_F(OwnScrollbarsTest, BarsLookLikeTheirControl) {
    EXPECT_EQ(Set(group, kVScrollbar, "true"), "");
    EXPECT_EQ(Set(field, kVScrollbar, "true"), "");
    for (QVObject* control : {static_cast<QVObject*>(group), static_cast<QVObject*>(field)}) {
        EXPECT_EQ(Set(control, kDisabled, "true"), "");
        QVControl* bar = control == group ? group->GetVScrollbar() : field->GetVScrollbar();
        EXPECT_NE(bar->GetFlags() & kQVObjectFlagDisabled, 0u) << ObjectName(control);
        EXPECT_EQ(Set(control, kDisabled, "false"), "");
        EXPECT_EQ(bar->GetFlags() & kQVObjectFlagDisabled, 0u) << ObjectName(control);
    }

    EXPECT_EQ(Set(card, kBackColor, "255,0,0"), "");
    EXPECT_EQ(Set(field, kBackColor, "0,0,255"), "");
    EXPECT_EQ(Set(group, kBackColor, "0,0,255"), "");
    struct Case {
        QVControl* bar;
        const char* box;
    } cases[] = {
        {field->GetVScrollbar(), "SetForeground 65535,0,0; SetFillStyle 0; FillRect 189,151,20,20"},
        {group->GetVScrollbar(), "SetForeground 0,0,65535; SetFillStyle 0; FillRect 190,10,20,20"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> calls;
        QVContext context(RecordCall, &calls);
        c.bar->Draw(context, c.bar->GetRect(), false, false);
        EXPECT_NE(Joined(calls).find(c.box), std::string::npos) << Joined(calls);
    }
}

// A press on a bar's arrow steps the content by a line: a group's in every tool, a field's in
// the browse tool only.
TEST_F(OwnScrollbarsTest, BarsWorkInTheirTools) {
    EXPECT_EQ(Set(group, kVScrollbar, "true"), "");
    EXPECT_EQ(Set(field, kVScrollbar, "true"), "");
    field->SetTextExtent(100, 1000);
    field->UpdateScrollbarRanges();
    struct Case {
        uint32_t tool;
        QVControl* control;
        int16_t x;
        int16_t y;
        bool scrolls;
    } cases[] = {
        {kQVToolPointer, group, 200, 105, true},
        {kQVToolBrowse, group, 200, 105, true},
        {kQVToolPointer, field, 199, 245, false},
        {kQVToolBrowse, field, 199, 245, true},
    };
    for (const Case& c : cases) {
        std::string what = ObjectName(c.control) + " in tool " + std::to_string(c.tool);
        UseTool(c.tool);
        Set(c.control, kVScroll, "0");
        c.control->Deselect();
        c.control->MouseMove(c.x, c.y);
        c.control->MouseDown(1);
        bool tracking = (c.control->GetState() & 0x8000) != 0;
        c.control->MouseUp(1, false);
        uint32_t vscroll =
            c.control == group ? uint32_t(group->GetVScroll()) : uint32_t(field->GetVScroll());
        QVControl* bar = c.control == group ? group->GetVScrollbar() : field->GetVScrollbar();
        EXPECT_EQ(tracking, c.scrolls) << what;
        EXPECT_EQ(vscroll, c.scrolls ? uint32_t(Values(bar).line_increment) : 0u) << what;
        EXPECT_EQ(Bar(bar)->GetPressedPart(), kQVScrollbarPartNone) << what;
    }
}

// A dragged thumb scrolls the content as it goes, the window flushed after every move, and the
// moves go to the group itself while the bar is held.
TEST_F(OwnScrollbarsTest, DraggingTheThumbScrollsAtOnce) {
    static int flushes;
    flushes = 0;
    WatchedStack::replace_push = [](QVObject*) { ++flushes; };
    EXPECT_EQ(Set(group, kVScrollbar, "true"), "");
    UseTool(kQVToolBrowse);
    QVScrollbar* bar = Bar(group->GetVScrollbar());
    EXPECT_EQ(RectText(bar->GetPartRect(kQVScrollbarPartThumb)), "190,30,20,19");
    group->MouseMove(200, 35);
    ASSERT_TRUE(group->MouseDown(1));
    EXPECT_EQ(bar->GetPressedPart(), kQVScrollbarPartThumb);
    Take();
    // 20 of the 41 pixels the thumb can travel: that share of the 208 the content can scroll.
    EXPECT_TRUE(group->MouseMove(200, 55));
    EXPECT_EQ(group->GetVScroll(), 101);
    EXPECT_EQ(inner->GetRect().y, 14 - 101);
    EXPECT_EQ(flushes, 1);
    EXPECT_EQ(Take(), (std::vector<std::string>{"g:scrollbarDrag 101", "g:mouseMove 200,55"}));
    // Far past the end, the thumb stops at the end of the track.
    EXPECT_TRUE(group->MouseMove(200, 400));
    EXPECT_EQ(group->GetVScroll(), 208);
    EXPECT_EQ(flushes, 2);
    EXPECT_TRUE(group->MouseUp(1, false));
    EXPECT_EQ(bar->GetPressedPart(), kQVScrollbarPartNone);
    // Released, a move away from the bar is the group's own again.
    EXPECT_FALSE(group->ScrollbarsMouseMove(100, 50, nullptr, bar));
    EXPECT_EQ(group->GetVScroll(), 208);
}

// Under a theme that shows it, the part under the pointer is hot: the bar's theme state and
// draw records say so, and the bar is redrawn as the part changes; without one nothing is.
TEST_F(OwnScrollbarsTest, HoveredPartsUnderATheme) {
    EXPECT_EQ(Set(group, kVScrollbar, "true"), "");
    QVScrollbar* bar = Bar(group->GetVScrollbar());
    UseTool(kQVToolBrowse);
    struct Case {
        bool theme;
        int16_t x;
        int16_t y;
        uint32_t part;
    } cases[] = {
        {true, 200, 105, kQVScrollbarPartEndArrow},  {true, 200, 15, kQVScrollbarPartStartArrow},
        {true, 200, 15, kQVScrollbarPartStartArrow}, {true, 100, 50, kQVScrollbarPartNone},
        {false, 200, 105, kQVScrollbarPartNone},
    };
    uint32_t hovered = kQVScrollbarPartNone;
    for (const Case& c : cases) {
        std::string what = std::to_string(c.x) + "," + std::to_string(c.y);
        hover_theme.tracks = c.theme;
        dirty.clear();
        group->MouseMove(c.x, c.y);
        EXPECT_EQ(bar->GetHotPart(), c.part) << what;
        bool redrawn = false;
        for (const std::string& area : dirty)
            redrawn = redrawn || area == RectText(bar->GetRect());
        EXPECT_EQ(redrawn, c.part != hovered) << what;
        hovered = c.part;
        bool hot = c.part != kQVScrollbarPartNone;
        EXPECT_EQ((bar->GetThemeState() & kQVThemeStateHover) != 0, hot) << what;
        QVThemeDrawInfo info = {};
        bar->FillThemeInfo(info);
        EXPECT_EQ((info.state & kQVThemeDrawStateHot) != 0, hot) << what;
        for (uint32_t part = kQVScrollbarPartStartArrow; part <= kQVScrollbarPartEndArrow; ++part) {
            QVThemeDrawInfo part_info = {};
            bar->FillThemePartInfo(part_info, part);
            EXPECT_EQ(part_info.part, part);
            EXPECT_EQ((part_info.state & kQVThemeDrawStateHotPart) != 0, part == c.part)
                << what << " part " << part;
        }
    }
    // A held arrow draws pressed in its record; the hover ends when the group loses the mouse.
    hover_theme.tracks = true;
    group->MouseMove(200, 105);
    group->MouseDown(1);
    QVThemeDrawInfo held = {};
    bar->FillThemePartInfo(held, kQVScrollbarPartEndArrow);
    EXPECT_NE(held.state & kQVThemeDrawStatePressed, 0u);
    group->MouseUp(1, false);
    group->LoseMouseFocus();
    EXPECT_EQ(bar->GetHotPart(), kQVScrollbarPartNone);

    // A field's bar shows its hover in the browse tool only.
    EXPECT_EQ(Set(field, kVScrollbar, "true"), "");
    QVScrollbar* field_bar = Bar(field->GetVScrollbar());
    UseTool(kQVToolPointer);
    field->MouseMove(199, 245);
    EXPECT_EQ(field_bar->GetHotPart(), kQVScrollbarPartNone);
    UseTool(kQVToolBrowse);
    field->MouseMove(199, 245);
    EXPECT_EQ(field_bar->GetHotPart(), kQVScrollbarPartEndArrow);
}

}  // namespace
