// The scrollbar of scripts: the position kept inside the range by style, the thumb's geometry in
// each look, the auto-repeat of a held arrow or track under the tests' clock, the middle-button
// jump, the record written and read back, and the classic drawing of each look and style.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/controls/scrollbar.h"
#include "engine/controls/theme/theme.h"
#include "engine/exec/engine_settings.h"
#include "engine/images/context.h"
#include "engine/objects/font.h"
#include "engine/objects/object_record.h"
#include "engine/objects/record_state.h"
#include "engine/platform/display.h"
#include "engine/platform/system.h"
#include "engine/platform/window_input.h"
#include "engine/script/static_names.h"
#include "tests/engine/objects/control_fixture.h"
#include "tests/engine/objects/stream_vectors.h"

namespace {

constexpr uint32_t kMotif = 2;
constexpr uint32_t kMacintosh = 4;
constexpr uint32_t kWindows95 = 5;

std::string RectText(const QVRectangle& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) + "," +
           std::to_string(r.height);
}

void RecordCall(void* user_data, const char* line) {
    static_cast<std::vector<std::string>*>(user_data)->push_back(line);
}

size_t CountPrefix(const std::vector<std::string>& lines, const std::string& prefix) {
    return size_t(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.compare(0, prefix.size(), prefix) == 0;
    }));
}

bool Has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

class ScrollbarTest : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        if (HasFatalFailure()) return;
        saved_look = gQVLookAndFeel;
        saved_proportional = gQVProportionalThumbs;
        saved_delay = gQVRepeatDelay;
        saved_rate = gQVRepeatRate;
        saved_buttons = gQVButtonsDown;
        ASSERT_TRUE(stack->SetCurrentCard(card, false, false));
        bar = Add<QVScrollbar>("S", {10, 10, 200, 20});
        card->Open();
        Take();
    }
    void TearDown() override {
        gQVLookAndFeel = saved_look;
        gQVProportionalThumbs = saved_proportional;
        gQVRepeatDelay = saved_delay;
        gQVRepeatRate = saved_rate;
        gQVButtonsDown = saved_buttons;
        QVScrollbarGetTracking() = QVScrollbarTracking{};
        if (gQVDisplay != nullptr) gQVDisplay->CancelPendingMessages(bar, gQVNameInternal2);
        ControlTest::TearDown();
    }

    // Presses button 1 at the point in the browse tool.
    bool PressAt(int16_t x, int16_t y, uint16_t button = 1) {
        bar->SetMousePosition(x, y);
        gQVButtonsDown = uint16_t(gQVButtonsDown | (1u << (button - 1)));
        return bar->MouseDown(button);
    }
    void ReleaseAt(int16_t x, int16_t y, uint16_t button = 1) {
        bar->SetMousePosition(x, y);
        gQVButtonsDown = uint16_t(gQVButtonsDown & ~(1u << (button - 1)));
        (void)bar->MouseUp(button, false);
    }
    // The due time of the pending repeat, in milliseconds from now; -1 when there is none.
    double RepeatDue() const {
        for (uint32_t i = 0; i < gQVDisplay->GetPendingCount(); ++i) {
            QVPendingMessage pending = gQVDisplay->GetPending(i);
            if (pending.object != nullptr && pending.object->Get() == bar &&
                QVNameIsEqualToCaseless(pending.message, gQVNameInternal2))
                return (pending.due - gQVSystemFixedTime) * 1000;
        }
        return -1;
    }
    std::vector<std::string> Draw() {
        std::vector<std::string> lines;
        QVContext context(RecordCall, &lines);
        bar->Draw(context, bar->GetRect(), false, false);
        return lines;
    }

    Recorded<QVScrollbar>* bar = nullptr;
    uint32_t saved_look = 0;
    bool saved_proportional = true;
    uint32_t saved_delay = 0;
    uint32_t saved_rate = 0;
    uint16_t saved_buttons = 0;
};

// The position stays inside the range: a scroll bar keeps its thumb inside, a scale or a
// progress bar reaches the end; a descending range mirrors that.
TEST_F(ScrollbarTest, PositionIsKeptInsideTheRange) {
    struct Case {
        const char* what;
        uint32_t style;
        const char* start;
        const char* end;
        double thumb;
        double value;
        double position;
    } cases[] = {
        {"scroll bar past the end", kQVScrollbarStyleScrollbar, "", "", 8192, 70000, 57343},
        {"scale past the end", kQVScrollbarStyleScale, "", "", 8192, 70000, 65535},
        {"progress past the end", kQVScrollbarStyleProgress, "", "", 8192, 70000, 65535},
        {"before the start", kQVScrollbarStyleScrollbar, "", "", 8192, -1, 0},
        {"inside", kQVScrollbarStyleScrollbar, "", "", 8192, 300.5, 300.5},
        {"descending past the end", kQVScrollbarStyleScrollbar, "100", "0", 10, -20, 10},
        {"descending scale past the end", kQVScrollbarStyleScale, "100", "0", 10, -20, 0},
        {"descending before the start", kQVScrollbarStyleScrollbar, "100", "0", 10, 120, 100},
        {"thumb larger than the range", kQVScrollbarStyleScrollbar, "0", "50", 80, 30, 0},
        {"empty range", kQVScrollbarStyleScrollbar, "5", "5", 0, 9, 5},
    };
    for (const Case& c : cases) {
        QVScrollbar s;
        s.SetStyle(c.style);
        EXPECT_TRUE(s.SetStartValue(QVSTR(c.start))) << c.what;
        EXPECT_TRUE(s.SetEndValue(QVSTR(c.end))) << c.what;
        s.SetOwnerRange(s.GetThumbPosition(), c.thumb, 1, s.GetEndValue());
        // SetOwnerRange gives start 0: the texts set the start again.
        EXPECT_TRUE(s.SetStartValue(QVSTR(c.start))) << c.what;
        s.SetThumbPosition(c.value, gQVNameScrollbarDrag);
        EXPECT_EQ(s.GetThumbPosition(), c.position) << c.what;
    }
}

// A handled message is not sent again; a passed or unhandled one follows as "scrollbarDrag",
// and an arrow held at the end keeps reporting the same position.
TEST_F(ScrollbarTest, MessagesAndTheSecondSend) {
    bar->SetThumbPosition(100, gQVNameScrollbarLineInc);
    EXPECT_EQ(Take(), (std::vector<std::string>{"S:scrollbarLineInc 100", "S:scrollbarDrag 100"}));
    bar->SetThumbPosition(100, gQVNameScrollbarLineInc);
    EXPECT_TRUE(Take().empty());
    QVScrollbarGetTracking().mode = kQVScrollbarModeLineInc;
    bar->SetThumbPosition(100, gQVNameScrollbarLineInc);
    EXPECT_EQ(Take().size(), 2u);
    QVScrollbarGetTracking().mode = kQVScrollbarModeNone;
    bar->failing = "scrollbarPageInc 900";
    bar->SetThumbPosition(900, gQVNameScrollbarPageInc);
    EXPECT_EQ(Take(), (std::vector<std::string>{"S:scrollbarPageInc 900"}));
}

// A held arrow steps at once, then after the repeat delay and every repeat rate; the rate is
// at least 1 ms. A held track stops once the thumb passes the pointer.
TEST_F(ScrollbarTest, AutoRepeatUnderTheClock) {
    ASSERT_NE(gQVDisplay, nullptr);
    gQVSystemFixedTime = 5000;
    ASSERT_TRUE(PressAt(205, 20));
    EXPECT_EQ(Take(), (std::vector<std::string>{"S:mouseDown 1", "S:scrollbarLineInc 512",
                                                "S:scrollbarDrag 512"}));
    EXPECT_NEAR(RepeatDue(), 250, 1e-6);
    bar->Timer(gQVNameInternal2, nullptr);
    EXPECT_EQ(bar->GetThumbPosition(), 1024);
    EXPECT_NEAR(RepeatDue(), 50, 1e-6);
    gQVRepeatRate = 0;
    bar->Timer(gQVNameInternal2, nullptr);
    EXPECT_NEAR(RepeatDue(), 1, 1e-6);
    ReleaseAt(205, 20);
    Take();
    // Released: the repeat that comes finds no mode.
    bar->Timer(gQVNameInternal2, nullptr);
    EXPECT_EQ(bar->GetThumbPosition(), 1536);

    // The track after the thumb at 60: page steps of 8192 - 512 until the thumb passes it.
    ASSERT_TRUE(PressAt(60, 20));
    EXPECT_EQ(bar->GetThumbPosition(), 1536 + 7680);
    for (int i = 0; i < 10 && QVScrollbarGetTracking().mode != kQVScrollbarModeNone; ++i)
        bar->Timer(gQVNameInternal2, nullptr);
    EXPECT_EQ(QVScrollbarGetTracking().mode, kQVScrollbarModeNone);
    QVRectangle thumb = bar->ComputeThumbRect(bar->GetThumbPosition());
    EXPECT_GT(thumb.x, 60) << RectText(thumb);
    EXPECT_LE(thumb.x - 60, 20) << RectText(thumb);
    ReleaseAt(60, 20);

    // A press whose release was missed ends at the next repeat.
    ASSERT_TRUE(PressAt(20, 20));
    Take();
    gQVButtonsDown = 0;
    bar->Timer(gQVNameInternal2, nullptr);
    EXPECT_FALSE(bar->IsTracking());
    EXPECT_EQ(Take(), (std::vector<std::string>{"S:mouseUp 1"}));
}

// The keys: Home, End, arrows and pages, each followed by "mouseUp" 1; pages without overlap.
TEST_F(ScrollbarTest, KeysMoveTheThumb) {
    struct Case {
        uint32_t key;
        double position;
        const char* message;
    } cases[] = {
        {65367, 57343, "scrollbarEnd"},    {65360, 0, "scrollbarBeginning"},
        {65366, 8192, "scrollbarPageInc"}, {65363, 8704, "scrollbarLineInc"},
        {65364, 9216, "scrollbarLineInc"}, {65361, 8704, "scrollbarLineDec"},
        {65362, 8192, "scrollbarLineDec"}, {65365, 0, "scrollbarPageDec"},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(bar->KeyDown(kQVEmptyString, c.key)) << c.key;
        EXPECT_EQ(bar->GetThumbPosition(), c.position) << c.key;
        std::vector<std::string> log = Take();
        ASSERT_FALSE(log.empty()) << c.key;
        EXPECT_EQ(log.back(), "S:mouseUp 1") << c.key;
        EXPECT_TRUE(Has(log, std::string("S:") + c.message + " " + std::to_string(int(c.position))))
            << c.key;
    }
    EXPECT_FALSE(bar->KeyDown(kQVEmptyString, 65300));
}

// The thumb's rectangle by style and look, with proportional thumbs on and off.
TEST_F(ScrollbarTest, ThumbGeometry) {
    struct Case {
        const char* what;
        uint32_t look;
        uint32_t style;
        bool proportional;
        QVRectangle rect;
        double thumb;
        double position;
        const char* expected;
    } cases[] = {
        // Border 2: R is 12,12,196,16; arrows of 16, track 165 from 28.
        {"proportional at 0", kMotif, 0, true, {10, 10, 200, 20}, 8192, 0, "28,12,20,16"},
        {"proportional at the end",
         kMotif,
         0,
         true,
         {10, 10, 200, 20},
         8192,
         57343,
         "172,12,20,16"},
        {"minimum length", kMotif, 0, true, {10, 10, 200, 20}, 100, 0, "28,12,8,16"},
        {"minimum length moved back",
         kWindows95,
         0,
         true,
         {10, 10, 200, 20},
         100,
         65435,
         "184,12,8,16"},
        {"whole range", kMotif, 0, true, {10, 10, 200, 20}, 65535, 0, "28,12,164,16"},
        {"fixed thumb", kMotif, 0, false, {10, 10, 200, 20}, 8192, 57343, "175,12,17,16"},
        {"too short for a thumb", kMotif, 0, true, {10, 10, 60, 20}, 8192, 0, "0,0,0,0"},
        {"vertical", kMotif, 0, true, {10, 10, 20, 200}, 8192, 0, "12,28,16,20"},
        {"vertical scale", kMotif, 1, true, {10, 10, 20, 200}, 8192, 65535, "12,178,16,30"},
        {"Motif scale", kMotif, 1, true, {10, 10, 200, 30}, 8192, 65535, "178,12,30,26"},
        {"Macintosh scale", kMacintosh, 1, true, {10, 10, 200, 30}, 8192, 0, "17,10,15,16"},
        {"Windows scale", kWindows95, 1, true, {10, 10, 200, 30}, 8192, 65535, "199,10,11,20"},
        {"low Windows scale", kWindows95, 1, true, {10, 10, 200, 13}, 8192, 0, "10,10,5,7"},
    };
    for (const Case& c : cases) {
        gQVLookAndFeel = c.look;
        gQVProportionalThumbs = c.proportional;
        QVScrollbar s;
        s.SetStyle(c.style);
        s.SetRect(c.rect);
        s.SetOwnerRange(c.position, c.thumb, 512, 65535);
        EXPECT_EQ(RectText(s.ComputeThumbRect(c.position)), c.expected) << c.what;
    }
}

// The middle button jumps to the pointer; a bar no longer than its margins jumps to the start.
TEST_F(ScrollbarTest, MiddleButtonJump) {
    ASSERT_TRUE(PressAt(110, 20, 2));
    EXPECT_TRUE(bar->IsDragging());
    // (110 - 12 - 15) * 65535 / (196 - 30) - 4096
    EXPECT_NEAR(bar->GetThumbPosition(), 83 * 65535.0 / 166 - 4096, 1e-6);
    ReleaseAt(110, 20, 2);
    EXPECT_FALSE(bar->IsDragging());
    EXPECT_EQ(Take().back(), "S:mouseUp 2");

    // Without a border a scale 30 long is as long as its two margins of 15.
    bar->SetFlags(false, kQVObjectFlagShowBorder);
    bar->SetStyle(kQVScrollbarStyleScale);
    bar->SetRect({10, 10, 30, 20});
    bar->SetThumbPosition(5000, gQVNameScrollbarDrag);
    ASSERT_TRUE(PressAt(25, 20, 2));
    EXPECT_EQ(bar->GetThumbPosition(), 0);
    ReleaseAt(25, 20, 2);
}

// The record: values scaled to 16 bits over the range, clamped; the range texts and the number
// format with the custom-range flag; old files' insets.
TEST_F(ScrollbarTest, RecordRoundTrip) {
    struct Case {
        const char* what;
        const char* start;
        const char* end;
        const char* format;
        double position;
        double line;
        double position_read;
        double line_read;
    } cases[] = {
        {"default range", "", "", nullptr, 1000, 512, 1000, 512},
        {"half of 0 to 1", "0", "1", "0.######", 0.5, 0.01, 32767 / 65535.0, 655 / 65535.0},
        {"line increment past the range", "0", "10", nullptr, 5, 20, 32767 * 10 / 65535.0, 10},
        {"descending", "100", "0", nullptr, 50, 5, 100 - 32767 * 100 / 65535.0,
         -3276 * 100 / 65535.0},
    };
    for (const Case& c : cases) {
        QVScrollbar s;
        ASSERT_TRUE(s.SetEndValue(QVSTR(c.end))) << c.what;
        ASSERT_TRUE(s.SetStartValue(QVSTR(c.start))) << c.what;
        if (c.format != nullptr) {
            ASSERT_TRUE(s.SetNumberFormat(QVSTR(c.format)));
        }
        s.SetThumbSize(0);
        s.SetLineIncrement(c.line);
        s.SetThumbPosition(c.position, gQVNameScrollbarDrag);
        MemoryWriter out;
        QVStackWriteState writing;
        ASSERT_EQ(s.Save(out.Get(), 0, false, 8100, writing), kQVIOStatusOk) << c.what;
        std::string bytes = out.Bytes();
        ASSERT_EQ(uint8_t(bytes[0]), kQVRecordTagScrollbar);
        MemoryReader in(bytes.substr(1) + std::string(1, '\0'));
        QVStackReadState reading;
        QVControl* control = nullptr;
        ASSERT_EQ(
            QVObjectRecordLoadControl(kQVRecordTagScrollbar, in.Get(), 8100, reading, control),
            kQVIOStatusOk)
            << c.what;
        auto* read = static_cast<QVScrollbar*>(control);
        EXPECT_NEAR(read->GetThumbPosition(), c.position_read, 1e-9) << c.what;
        EXPECT_NEAR(read->GetLineIncrement(), c.line_read, 1e-9) << c.what;
        EXPECT_EQ(read->GetStartValue(), s.GetStartValue()) << c.what;
        EXPECT_EQ(read->GetEndValue(), s.GetEndValue()) << c.what;
        QVAutoStringRef format;
        ASSERT_TRUE(read->GetNumberFormat(format.Out()));
        QVAutoStringRef expected;
        ASSERT_TRUE(s.GetNumberFormat(expected.Out()));
        EXPECT_TRUE(QVStringIsEqualTo(format.Get(), expected.Get(), kQVStringCompareExact))
            << c.what;
        delete read;
    }

    // Format 2000: a focusable bar is inset by the focus border, a horizontal one showing its
    // value by 4 more.
    for (bool show : {false, true}) {
        QVScrollbar s;
        s.SetStyle(kQVScrollbarStyleScale);
        s.SetShowValue(show);
        s.SetRect({0, 0, 100, 30});
        s.SetThumbPosition(10, gQVNameScrollbarDrag);
        s.SetFlags(true, kQVScrollbarFlagSaveValues);
        MemoryWriter out;
        QVStackWriteState writing;
        ASSERT_EQ(s.Save(out.Get(), 0, false, 2000, writing), kQVIOStatusOk);
        MemoryReader in(out.Bytes().substr(1) + std::string(1, '\0'));
        QVStackReadState reading;
        QVControl* control = nullptr;
        ASSERT_EQ(
            QVObjectRecordLoadControl(kQVRecordTagScrollbar, in.Get(), 2000, reading, control),
            kQVIOStatusOk);
        EXPECT_EQ(RectText(control->GetRect()), show ? "6,6,88,18" : "2,2,96,26") << show;
        delete control;
    }
}

// The classic drawing by look: the checkered track of Windows 95, the shadow track elsewhere,
// two arrows of a scroll bar, the progress bar's blocks and the slider's ticks.
TEST_F(ScrollbarTest, ClassicDrawing) {
    gQVLookAndFeel = kWindows95;
    std::vector<std::string> lines = Draw();
    EXPECT_TRUE(Has(lines, "SetFillStyle 3")) << lines.size();
    EXPECT_TRUE(Has(lines, "FillRect 12,12,196,16")) << lines.size();

    gQVLookAndFeel = kMotif;
    lines = Draw();
    EXPECT_FALSE(Has(lines, "SetFillStyle 3"));
    EXPECT_TRUE(Has(lines, "FillRect 12,12,196,16"));
    // The thumb at 0 after the left arrow.
    EXPECT_TRUE(Has(lines, "FillRect 28,12,20,16"));

    // Progress at half: blocks of (2 * 14) / 3 = 9 every 11 from 13 while they start before
    // 13 + 182 / 2 = 104.
    bar->SetStyle(kQVScrollbarStyleProgress);
    bar->SetThumbPosition(65535 / 2.0, gQVNameScrollbarDrag);
    lines = Draw();
    std::vector<std::string> blocks;
    for (const std::string& line : lines)
        if (line.compare(0, 9, "FillRect ") == 0 && line.find(",14") != std::string::npos)
            blocks.push_back(line);
    ASSERT_FALSE(blocks.empty());
    EXPECT_EQ(blocks.front(), "FillRect 13,13,9,14");
    EXPECT_EQ(blocks.back(), "FillRect 101,13,9,14");
    EXPECT_EQ(blocks.size(), 9u);

    // A Macintosh progress bar 3 pixels high draws without a division by zero.
    gQVLookAndFeel = kMacintosh;
    bar->SetRect({10, 10, 200, 5});
    lines = Draw();
    EXPECT_TRUE(Has(lines, "SetForeground 0,0,21845"));

    // A Windows 95 scale: equal increments leave only the two end ticks.
    gQVLookAndFeel = kWindows95;
    bar->SetStyle(kQVScrollbarStyleScale);
    bar->SetRect({10, 10, 200, 30});
    bar->SetPageIncrement(512);
    bar->SetLineIncrement(512);
    lines = Draw();
    size_t equal = CountPrefix(lines, "DrawLine");
    bar->SetPageIncrement(16896);
    lines = Draw();
    // 65535 / 16384 + 1 = 4: three more ticks.
    EXPECT_EQ(CountPrefix(lines, "DrawLine"), equal + 3);
}

// The first open of a scroll bar gives it border width 2 and turns a side of 16 into 20; a scale
// keeps its size; later opens change nothing. The owner's border width keeps the centre line.
TEST_F(ScrollbarTest, OpensAndOwnerBorders) {
    struct Case {
        const char* what;
        uint32_t style;
        QVRectangle rect;
        const char* opened;
    } cases[] = {
        {"vertical bar", kQVScrollbarStyleScrollbar, {0, 0, 16, 100}, "0,0,20,100"},
        {"horizontal bar", kQVScrollbarStyleScrollbar, {0, 0, 100, 16}, "0,0,100,20"},
        {"scale", kQVScrollbarStyleScale, {0, 0, 16, 100}, "0,0,16,100"},
    };
    for (const Case& c : cases) {
        QVScrollbar s;
        s.SetStyle(c.style);
        s.SetRect(c.rect);
        QVExecContext context;
        s.SetBorderWidth(context, 4);
        (void)s.Open();
        EXPECT_EQ(RectText(s.GetRect()), c.opened) << c.what;
        EXPECT_EQ(s.GetBorderWidth(), c.style == kQVScrollbarStyleScrollbar ? 2 : 4) << c.what;
        s.Close();
        s.SetRect(c.rect);
        (void)s.Open();
        EXPECT_EQ(RectText(s.GetRect()), RectText(c.rect)) << c.what;
        s.Close();
    }
    QVScrollbar s;
    s.SetRect({10, 10, 200, 20});
    s.SetOwnerBorderWidth(0);
    EXPECT_EQ(RectText(s.GetRect()), "10,12,200,16");
    s.SetRect({10, 10, 20, 200});
    s.SetOwnerBorderWidth(2);
    EXPECT_EQ(RectText(s.GetRect()), "8,10,24,200");
}

// With showValue a vertical scale keeps room for the label at its right, sized by the longest
// of the number format and the range's texts; a horizontal one in Motif leaves a line of text
// above the bar, in the other looks the whole height.
TEST_F(ScrollbarTest, RoomForTheValue) {
    bar->SetStyle(kQVScrollbarStyleScale);
    bar->SetShowValue(true);
    bar->ApplyRect({10, 10, 60, 200});
    (void)bar->RecomputeFonts(nullptr, true);
    ASSERT_NE(bar->GetFont(), nullptr);
    int32_t zero =
        int32_t(QVFontMeasureText(bar->GetFont(), QVSTR("0"), QVGAffineTransformMakeIdentity()));
    if (zero == 0) GTEST_SKIP() << "text measures 0 without a platform font system";
    for (const char* end : {"", "1000000"}) {
        ASSERT_TRUE(bar->SetEndValue(QVSTR(end)));
        int32_t n = end[0] == 0 ? 5 : 7;
        int32_t t = n * zero;
        EXPECT_EQ(bar->GetBarExtent(), 60 - t - ((60 - t) * t) / 60) << end;
        EXPECT_EQ(bar->GetBarRect().width, bar->GetBarExtent()) << end;
    }
    ASSERT_TRUE(bar->SetEndValue(kQVEmptyString));
    gQVLookAndFeel = kMotif;
    bar->ApplyRect({10, 10, 200, 60});
    EXPECT_EQ(bar->GetBarExtent(), 60 - bar->GetEffectiveTextHeight());
    EXPECT_EQ(RectText(bar->GetBarRect()), "10," + std::to_string(70 - bar->GetBarExtent()) +
                                               ",200," + std::to_string(bar->GetBarExtent()));
    gQVLookAndFeel = kWindows95;
    bar->ComputeBarExtent();
    EXPECT_EQ(bar->GetBarExtent(), 60);
    EXPECT_EQ(RectText(bar->GetBarRect()), "10,10,200,60");
}

// The widget type the theme is asked for, by style and shape.
TEST_F(ScrollbarTest, WidgetTypes) {
    struct Case {
        uint32_t style;
        QVRectangle rect;
        uint32_t type;
    } cases[] = {
        {kQVScrollbarStyleScale, {0, 0, 20, 20}, kQVThemeTypeSlider},
        {kQVScrollbarStyleProgress, {0, 0, 5, 5}, kQVThemeTypeProgressBar},
        {kQVScrollbarStyleScrollbar, {0, 0, 100, 20}, kQVThemeTypeScrollbar},
        {kQVScrollbarStyleScrollbar, {0, 0, 100, 9}, kQVThemeTypeSmallArrows},
        {kQVScrollbarStyleScrollbar, {0, 0, 20, 59}, kQVThemeTypeSmallArrows},
        {kQVScrollbarStyleScrollbar, {0, 0, 20, 60}, kQVThemeTypeScrollbar},
        {kQVScrollbarStyleScrollbar, {0, 0, 9, 100}, kQVThemeTypeSmallArrows},
    };
    for (const Case& c : cases) {
        QVScrollbar s;
        s.SetStyle(c.style);
        s.SetRect(c.rect);
        EXPECT_EQ(s.GetWidgetType(), c.type) << RectText(c.rect);
    }
}

// A theme that draws bars, sliders and progress bars with thumbs of 10 by 10 through the shared
// layouts, tracks the hovered part, and records each widget it is asked to draw.
class TestTheme : public QVTheme {
public:
    bool IsWidgetSupported(uint32_t type) override {
        return type == kQVThemeTypeScrollbar || type == kQVThemeTypeSmallArrows ||
               type == kQVThemeTypeSlider || type == kQVThemeTypeProgressBar;
    }
    void GetWidgetRect(const QVThemeDrawInfo& info, uint32_t which, const QVRectangle& rect,
                       QVRectangle& r_rect) override {
        if (which == kQVThemeRectTrueSize) {
            r_rect = {rect.x, rect.y, 10, 10};
            return;
        }
        QVThemeBarLayout layout;
        if (which == kQVThemeRectPart && info.part < 7 &&
            QVThemeLayoutBar(*this, info, rect, layout))
            r_rect = layout.parts[info.part];
    }
    bool DrawWidget(QVContext&, const QVThemeDrawInfo& info, const QVRectangle&) override {
        drawn.push_back(std::to_string(info.type) + " state " + std::to_string(info.state) +
                        " part " + std::to_string(info.part));
        return true;
    }
    uint32_t HitTestWidget(const QVThemeDrawInfo& info, int16_t x, int16_t y,
                           const QVRectangle& rect) override {
        QVThemeBarLayout layout;
        if (!QVThemeLayoutBar(*this, info, rect, layout)) return 0;
        return QVThemeHitTestBar(layout, x, y);
    }
    bool HasFeature(uint32_t id) const override { return id == 0; }

    std::vector<std::string> drawn;
};

class ThemedScrollbarTest : public ScrollbarTest {
protected:
    void SetUp() override {
        ScrollbarTest::SetUp();
        gQVTheme = &theme;
    }
    void TearDown() override {
        gQVTheme = nullptr;
        ScrollbarTest::TearDown();
    }
    TestTheme theme;
};

// The shared layouts: arrows of the bar's thickness, the thumb proportional or of the theme's
// size, compact bars of two halves, the slider's thumb centred on its place.
TEST_F(ThemedScrollbarTest, LayoutsAndHitTests) {
    struct Case {
        const char* what;
        uint32_t style;
        bool proportional;
        QVRectangle rect;
        double position;
        const char* parts;                               // 2, 3, 4, 6, 5
        std::vector<std::pair<int16_t, uint32_t>> hits;  // x at y 20, and the part
    } cases[] = {
        {"proportional at 0",
         0,
         true,
         {10, 10, 200, 20},
         0,
         "10,10,20,20 190,10,20,20 30,10,0,20 30,10,21,20 51,10,139,20",
         {{10, 2}, {29, 2}, {30, 6}, {50, 6}, {51, 5}, {189, 5}, {190, 3}, {209, 3}, {210, 0}}},
        {"proportional half way",
         0,
         true,
         {10, 10, 200, 20},
         32768,
         "10,10,20,20 190,10,20,20 30,10,80,20 110,10,21,20 131,10,59,20",
         {{109, 4}, {110, 6}, {130, 6}, {131, 5}}},
        {"theme's thumb",
         0,
         false,
         {10, 10, 200, 20},
         57343,
         "10,10,20,20 190,10,20,20 30,10,150,20 180,10,10,20 190,10,0,20",
         {{179, 4}, {180, 6}, {189, 6}, {190, 3}}},
        {"compact",
         0,
         true,
         {10, 10, 40, 20},
         0,
         "30,10,20,20 10,10,20,20 10,10,0,0 10,10,0,0 10,10,0,0",
         {{10, 2}, {29, 2}, {30, 3}, {49, 3}}},
        {"slider",
         1,
         true,
         {10, 10, 200, 20},
         65535,
         "10,10,0,0 10,10,0,0 10,10,190,20 200,15,10,10 210,10,0,20",
         {{199, 4}, {200, 6}, {209, 6}}},
    };
    for (const Case& c : cases) {
        gQVProportionalThumbs = c.proportional;
        QVScrollbar s;
        s.SetStyle(c.style);
        s.SetRect(c.rect);
        s.SetOwnerRange(c.position, 8192, 512, 65535);
        QVThemeDrawInfo info;
        s.FillThemeInfo(info);
        QVThemeBarLayout layout;
        ASSERT_TRUE(QVThemeLayoutBar(theme, info, c.rect, layout)) << c.what;
        std::string parts;
        for (uint32_t part : {2u, 3u, 4u, 6u, 5u})
            parts += (parts.empty() ? "" : " ") + RectText(layout.parts[part]);
        EXPECT_EQ(parts, c.parts) << c.what;
        for (const auto& [x, part] : c.hits)
            EXPECT_EQ(QVThemeHitTestBar(layout, x, 20), part) << c.what << " at " << x;
    }
}

// Themed, the bar is drawn by the theme with the part held or hovered, hit tested by it, and
// its hovered part follows the pointer until the mouse leaves.
TEST_F(ThemedScrollbarTest, ThemeDrawsAndTracks) {
    gQVLookAndFeel = kWindows95;
    EXPECT_EQ(Draw(),
              (std::vector<std::string>{"SetOpacity 255", "SetFunction 3", "Begin 1", "End"}));
    EXPECT_EQ(theme.drawn, (std::vector<std::string>{"24 state 0 part 0"}));
    EXPECT_EQ(RectText(bar->ComputeThumbRect(0)), "30,10,21,20");

    EXPECT_TRUE(bar->MouseMove(200, 20));
    EXPECT_EQ(bar->GetHoveredPart(), kQVThemePartIncrementArrow);
    theme.drawn.clear();
    Draw();
    EXPECT_EQ(theme.drawn, (std::vector<std::string>{"24 state 80 part 3"}));
    bar->LoseMouseFocus();
    EXPECT_EQ(bar->GetHoveredPart(), kQVThemePartNone);

    ASSERT_TRUE(PressAt(200, 20));
    EXPECT_EQ(bar->GetThumbPosition(), 512);
    theme.drawn.clear();
    Draw();
    // Pressed with the increment arrow held.
    EXPECT_EQ(theme.drawn, (std::vector<std::string>{"24 state 18 part 3"}));
    ReleaseAt(200, 20);
    ASSERT_TRUE(PressAt(100, 20));
    EXPECT_EQ(bar->GetThumbPosition(), 512 + 7680);
    ReleaseAt(100, 20);
    // The thumb (at 30 + 8192 * 160 / 65535 = 50) taken.
    ASSERT_TRUE(PressAt(60, 20));
    EXPECT_TRUE(bar->IsDragging());
    theme.drawn.clear();
    Draw();
    EXPECT_EQ(theme.drawn, (std::vector<std::string>{"24 state 18 part 6"}));
    ReleaseAt(60, 20);
}

}  // namespace
