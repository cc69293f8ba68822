// What a field draws, read from the context's call log: the layer, the frame, the background,
// the showLines rules, the paragraph pass (only the paragraphs that meet the clip), the found
// frame, the grid lines below the text and at the tab stops, the cursor, the shadow and the
// focus border.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/controls/button.h"
#include "engine/controls/scrollbar.h"
#include "engine/images/bitmap_effects.h"
#include "engine/images/context.h"
#include "engine/objects/globals.h"
#include "engine/objects/input_state.h"
#include "engine/objects/native_theme.h"
#include "engine/objects/record_state.h"
#include "engine/script/exec_context.h"
#include "engine/text/field.h"
#include "engine/text/line.h"
#include "tests/engine/objects/control_fixture.h"
#include "tests/engine/objects/stream_vectors.h"

namespace {

constexpr uint32_t kBorderWidth = 275;
constexpr uint32_t kShowBorder = 227;
constexpr uint32_t kShowLines = 558;
constexpr uint32_t kTabStops = 585;
constexpr uint32_t kVGrid = 590;
constexpr uint32_t kHGrid = 589;
constexpr uint32_t kVScroll = 565;

void RecordCall(void* user_data, const char* line) {
    static_cast<std::vector<std::string>*>(user_data)->push_back(line);
}

std::string Joined(const std::vector<std::string>& calls) {
    std::string all;
    for (const std::string& call : calls)
        all += call + "\n";
    return all;
}

bool Matches(const std::string& call, const std::string& want) {
    if (!want.empty() && want.back() == '*')
        return call.compare(0, want.size() - 1, want, 0, want.size() - 1) == 0;
    if (!want.empty() && want.front() == '*')
        return call.size() >= want.size() - 1 &&
               call.compare(call.size() - (want.size() - 1), want.size() - 1, want, 1) == 0;
    return call == want;
}

// The first expected line not found in order in the calls ("" when all are); a line ending in
// '*' matches any call that starts with the rest, one starting with '*' any that ends with it.
std::string MissingInOrder(const std::vector<std::string>& calls,
                           const std::vector<std::string>& expected) {
    size_t at = 0;
    for (const std::string& want : expected) {
        while (at < calls.size() && !Matches(calls[at], want))
            ++at;
        if (at == calls.size()) return want;
        ++at;
    }
    return "";
}

bool Has(const std::vector<std::string>& calls, const std::string& stem) {
    for (const std::string& call : calls)
        if (call.compare(0, stem.size(), stem) == 0) return true;
    return false;
}

// A field f at 10,150 200 by 100 (border 2, margins 8, a fixed line height h) on the open
// current card: content 12,152 196 by 96, text origin 16,146, first line's top 154 - vScroll.
class FieldDrawTest : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        if (HasFatalFailure()) return;
        saved_look = gQVLookAndFeel;
        gQVLookAndFeel = 2;
        ASSERT_TRUE(stack->SetCurrentCard(card, false, false));
        card->Open();
        NewField();
    }
    // A fresh field over the card, opened with it.
    void NewField() {
        card->Close();
        field = Add<QVField>("f", {10, 150, 200, 100});
        EXPECT_EQ(Set(field, kBorderWidth, "2"), "");
        EXPECT_EQ(Set(field, kShowBorder, "true"), "");
        card->Open();
    }
    void TearDown() override {
        gQVLookAndFeel = saved_look;
        gQVTextCursor = QVTextCursor{};
        gQVComposition = QVComposition{};
        ControlTest::TearDown();
    }

    void SetLines(int32_t count) {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += "line " + std::to_string(i) + (i + 1 < count ? "\n" : "");
        QVAutoStringRef string;
        ASSERT_TRUE(QVStringCreateWithNativeChars(text.data(), text.size(), string.Out()));
        QVParagraph* ring = nullptr;
        ASSERT_TRUE(field->ParagraphsFromText(string, ring));
        field->SetParagraphs(ring);
        h = field->GetLineHeight();
    }

    // The numbers of the lines drawn, in order.
    std::vector<std::string> Drawn() {
        std::vector<std::string> texts;
        for (const std::string& call : DrawAll())
            if (call.compare(0, 9, "DrawText ") == 0)
                texts.push_back(call.substr(call.rfind(' ') + 1));
        return texts;
    }

    std::vector<std::string> DrawAll() {
        std::vector<std::string> calls;
        QVContext context(RecordCall, &calls);
        field->Draw(context, {0, 0, 400, 300}, false, false);
        return calls;
    }

    static std::string Fill(int32_t x, int32_t y, int32_t width, int32_t height) {
        return "FillRect " + std::to_string(x) + "," + std::to_string(y) + "," +
               std::to_string(width) + "," + std::to_string(height);
    }

    uint32_t saved_look = 2;
    Recorded<QVField>* field = nullptr;
    int32_t h = 0;
};

TEST_F(FieldDrawTest, DrawLogByKindOfField) {
    struct Case {
        const char* what;
        int32_t lines;
        std::function<void(QVField*)> setup;
        // Calls in this order (by h), and calls that must not be made.
        std::function<std::vector<std::string>(int32_t)> expected;
        std::vector<std::string> absent;
    } cases[] = {
        {"opaque, in a layer, background then text",
         3,
         [](QVField*) {},
         [](int32_t) {
             return std::vector<std::string>{"SetOpacity 255",
                                             "SetFunction 3",
                                             "Begin 0",
                                             "Save",
                                             "ClipToRect 0,0,400,300",
                                             "Restore",
                                             "Save",
                                             "ClipToRect 12,152,196,96",
                                             Fill(12, 152, 196, 96),
                                             "DrawText *",
                                             "DrawText *",
                                             "DrawText *",
                                             "Restore",
                                             "End"};
         },
         {"SetDashes"}},
        {"transparent without a border: the area takes the border's pixels",
         1,
         [](QVField* f) { f->SetFlags(false, kQVObjectFlagOpaque | kQVObjectFlagShowBorder); },
         [](int32_t) {
             return std::vector<std::string>{"Save", "ClipToRect 10,150,200,100", "DrawText *",
                                             "Restore"};
         },
         {Fill(12, 152, 196, 96), Fill(10, 150, 200, 100)}},
        {"showLines: dotted rules at every line's baseline from the first",
         2,
         [](QVField* f) { EXPECT_EQ(Set(f, kShowLines, "true"), ""); },
         [&](int32_t h) {
             int32_t y = 154 + field->GetFixedAscent();
             std::vector<std::string> out = {"SetForeground 0,0,0", "SetDashes 0 1,1"};
             for (; y < 248; y += h)
                 out.push_back("DrawLines 18," + std::to_string(y) + " 202," + std::to_string(y));
             out.push_back("SetDashes 0 ");
             out.push_back("DrawText *");
             return out;
         },
         {}},
        {"hGrid: lines on below the text at the last paragraph's pitch",
         3,
         [](QVField* f) { EXPECT_EQ(Set(f, kHGrid, "true"), ""); },
         [](int32_t h) {
             std::vector<std::string> out = {"DrawText *"};
             for (int32_t y = 154 + 4 * h; y < 248; y += h)
                 out.push_back(Fill(12, y, 196, 1));
             return out;
         },
         {}},
        {"vGrid at stop 50: every 50 pixels from x 67 to the content's right",
         2,
         [](QVField* f) {
             EXPECT_EQ(Set(f, kTabStops, "50"), "");
             EXPECT_EQ(Set(f, kVGrid, "true"), "");
         },
         [](int32_t) {
             return std::vector<std::string>{"DrawText *", Fill(67, 152, 1, 96),
                                             Fill(117, 152, 1, 96), Fill(167, 152, 1, 96)};
         },
         {Fill(217, 152, 1, 96), Fill(17, 152, 1, 96)}},
        {"vGrid at equal last stops: no lines after them",
         1,
         [](QVField* f) {
             EXPECT_EQ(Set(f, kTabStops, "30,60,60"), "");
             EXPECT_EQ(Set(f, kVGrid, "true"), "");
         },
         [](int32_t) {
             return std::vector<std::string>{Fill(47, 152, 1, 96), Fill(77, 152, 1, 96)};
         },
         {Fill(107, 152, 1, 96)}},
        {"a list label: the bullet before the first line's text",
         1,
         [](QVField* f) {
             ASSERT_TRUE(f->GetParagraphs()->SetListStyle(1));
             f->ComputeExtents(true);
         },
         [](int32_t) {
             return std::vector<std::string>{"* ?", "* line 0"};
         },
         {}},
        {"a composition in the second line: underlined in grey along its bottom",
         2,
         [](QVField* f) {
             gQVComposition = QVComposition{true, f, 7, 4, 0};
         },
         [](int32_t h) {
             return std::vector<std::string>{
                 "* line 0", "* line 1", "SetForeground 32896,32896,32896",
                 "DrawLines 18," + std::to_string(154 + 2 * h - 1) + " *"};
         },
         {}},
        {"graphic effects: a layer with them over the field, clipped to the dirty area",
         1,
         [](QVField* f) {
             auto* effects = new QVBitmapEffects;
             effects->presence = 1;
             effects->effects[0] = QVBitmapEffect{0xFF000000u, (3u << 4) | (2u << 7), 10, 1, 0};
             f->AdoptEffects(effects);
         },
         [](int32_t) {
             return std::vector<std::string>{"BeginWithEffects 1 *", "ClipToRect 0,0,400,300",
                                             "DrawText *", "End"};
         },
         {"Begin 0"}},
        {"a focused list under Windows 95: its line framed in white dots on black, inverted",
         2,
         [](QVField* f) {
             gQVLookAndFeel = 5;
             f->SetFlags(true, kQVFieldFlagListBehavior);
             f->SetStateFlags(true, kQVObjectStateFocused);
             f->SelectRange(0, 0);
             f->UpdateCursor(false, false);
         },
         [](int32_t) {
             return std::vector<std::string>{
                 "DrawText *",          "SetDashes 0 1,1", "SetForeground 65535,65535,65535",
                 "SetBackground 0,0,0", "SetFunction 6",   "DrawRect *",
                 "SetFunction 3",       "SetDashes 0 ",    "Restore"};
         },
         {}},
        {"a focused list under another look: its line framed plainly",
         2,
         [](QVField* f) {
             f->SetFlags(true, kQVFieldFlagListBehavior);
             f->SetStateFlags(true, kQVObjectStateFocused);
             f->SelectRange(0, 0);
             f->UpdateCursor(false, false);
         },
         [](int32_t) {
             return std::vector<std::string>{"DrawText *", "DrawRect *", "Restore"};
         },
         {"SetDashes 0 1,1", "SetFunction 6"}},
        {"shadow and focus border after the interior",
         1,
         [](QVField* f) {
             f->SetFlags(true, kQVObjectFlagShadow);
             f->SetStateFlags(true, kQVObjectStateFocused);
         },
         [](int32_t) {
             return std::vector<std::string>{"DrawText *", "Restore", "FillRect *", "End"};
         },
         {}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        gQVLookAndFeel = 2;
        gQVTextCursor = QVTextCursor{};
        NewField();
        SetLines(c.lines);
        ASSERT_GT(h, 2);
        c.setup(field);
        std::vector<std::string> calls = DrawAll();
        EXPECT_EQ(MissingInOrder(calls, c.expected(h)), "") << Joined(calls);
        for (const std::string& call : c.absent)
            EXPECT_FALSE(Has(calls, call)) << call << "\n" << Joined(calls);
    }
}

// Draws the frame kinds it is given and records them with their rectangles and states.
class FrameTheme : public QVTheme {
public:
    bool IsWidgetSupported(uint32_t type) override {
        return (type == 17 && frames) || (type == 40 && list_frames);
    }
    bool DrawWidget(QVContext&, const QVThemeDrawInfo& info, const QVRectangle& rect) override {
        drawn.push_back(std::to_string(info.type) + " " + std::to_string(rect.x) + "," +
                        std::to_string(rect.y) + "," + std::to_string(rect.width) + "," +
                        std::to_string(rect.height) + " state " + std::to_string(info.state));
        return true;
    }
    bool frames = true;
    bool list_frames = false;
    std::vector<std::string> drawn;
};

// A native theme draws the 3-D frame of a field 2 wide, kind 40 for a list where it has that
// kind; other frames, and a theme without field frames, leave the field its own border.
TEST_F(FieldDrawTest, AThemeDrawsTheThreeDFrameOfTwoPixels) {
    struct Case {
        const char* what;
        bool three_d;
        const char* border;
        bool list;
        bool frames;
        bool list_frames;
        bool locked;
        const char* drawn;  // empty: the theme draws nothing
    } cases[] = {
        {"3-D, 2 wide", true, "2", false, true, false, false, "17 10,150,200,100 state 0"},
        {"a locked list with the list kind", true, "2", true, true, true, true,
         "40 10,150,200,100 state 64"},
        {"a list without the list kind", true, "2", true, true, false, false,
         "17 10,150,200,100 state 0"},
        {"3-D, 3 wide", true, "3", false, true, true, false, ""},
        {"flat", false, "2", false, true, true, false, ""},
        {"a theme without field frames", true, "2", false, false, true, false, ""},
    };
    QVTheme* saved = gQVTheme;
    FrameTheme theme;
    gQVTheme = &theme;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NewField();
        field->SetFlags(c.three_d, kQVObjectFlagThreeD);
        field->SetFlags(c.list, kQVFieldFlagListBehavior);
        field->SetFlags(c.locked, kQVFieldFlagLockText);
        EXPECT_EQ(Set(field, kBorderWidth, c.border), "");
        theme.frames = c.frames;
        theme.list_frames = c.list_frames;
        theme.drawn.clear();
        std::vector<std::string> calls = DrawAll();
        std::string drawn = theme.drawn.empty() ? "" : theme.drawn[0];
        EXPECT_EQ(drawn, c.drawn);
        EXPECT_LE(theme.drawn.size(), 1u);
        // The field's own border: the 3-D bevels, or the plain outline.
        bool own = Has(calls, "FillPolygon 10,150 ") || Has(calls, "DrawRect 10,150,");
        EXPECT_EQ(own, c.drawn[0] == '\0') << Joined(calls);
    }
    gQVTheme = saved;
}

// The entry field of a combo box centres its one line: half the room left, less the line's
// leading, and a quarter of its ascent less its descent lower.
TEST_F(FieldDrawTest, ComboEntryCentresItsText) {
    SetLines(1);
    auto baseline = [&] {
        for (const std::string& call : DrawAll())
            if (call.compare(0, 9, "DrawText ") == 0)
                return std::stoi(call.substr(call.find(',') + 1));
        return -1;
    };
    const int32_t plain = baseline();
    ASSERT_GT(plain, 0);
    QVButton* button = Add<QVButton>("b", {10, 150, 200, 100});
    field->SetOwner(button);
    QVLine* line = field->GetParagraphs()->GetLines();
    ASSERT_NE(line, nullptr);
    const int32_t total = field->GetTextHeight() - int32_t(line->GetLeading());
    const int32_t shift = (96 - total) / 2 + int32_t(line->GetAscent() - line->GetDescent()) / 4;
    EXPECT_EQ(baseline(), plain + shift);
    field->SetOwner(card);
}

// Scrolled: only the paragraphs that meet the content are drawn, found from where the pass
// started before, whichever way the text scrolled.
TEST_F(FieldDrawTest, DrawsOnlyTheParagraphsInView) {
    SetLines(40);
    ASSERT_GT(h, 2);
    auto drawn = [&] {
        std::vector<std::string> texts;
        for (const std::string& call : DrawAll())
            if (call.compare(0, 9, "DrawText ") == 0)
                texts.push_back(call.substr(call.rfind(' ') + 1));
        return texts;
    };
    for (int32_t first : {5, 20, 2, 30, 0}) {
        // Line first - 1 ends on the content's top edge, line first starts 2 pixels in.
        int32_t v = first * h + 2;
        EXPECT_EQ(Set(field, kVScroll, std::to_string(v).c_str()), "");
        ASSERT_EQ(field->GetVScroll(), v);
        std::vector<std::string> texts = drawn();
        ASSERT_FALSE(texts.empty()) << first;
        EXPECT_EQ(texts.front(), std::to_string(first)) << first;
        // The last one drawn reaches the content's bottom (248).
        int32_t last = first + (248 - 154 - 2 + h - 1) / h - 1;
        EXPECT_EQ(texts.back(), std::to_string(last)) << first;
        EXPECT_EQ(texts.size(), size_t(last - first + 1)) << first;
    }
}

// The found text gets its frame on its line: a range inside one line is a rectangle around it.
TEST_F(FieldDrawTest, FoundTextFrame) {
    SetLines(10);
    const std::string frame = "DrawRect 18," + std::to_string(154 + h) + ",";
    EXPECT_FALSE(Has(DrawAll(), frame));
    QVExecContext context;
    ASSERT_TRUE(field->Find(context, 0, 2, QVSTR("line 1"), 1));
    ASSERT_EQ(field->GetFoundOffset(), 7);
    std::vector<std::string> calls = DrawAll();
    EXPECT_EQ(MissingInOrder(calls, {"DrawText *", "DrawText *", frame + "*", "DrawText *"}), "")
        << Joined(calls);
    // Scrolled by a line, the frame moves up with it.
    EXPECT_EQ(Set(field, kVScroll, std::to_string(h).c_str()), "");
    ASSERT_EQ(field->GetVScroll(), h);
    EXPECT_TRUE(Has(DrawAll(), "DrawRect 18,154,")) << Joined(DrawAll());
}

// A shown cursor is drawn last inside the interior, within its clip.
TEST_F(FieldDrawTest, CursorInsideTheInterior) {
    SetLines(2);
    field->SetStateFlags(true, kQVObjectStateFocused);
    field->SelectRange(0, 0);
    field->UpdateCursor(false, false);
    ASSERT_EQ(gQVTextCursor.field, field);
    std::vector<std::string> calls = DrawAll();
    EXPECT_EQ(MissingInOrder(calls, {"ClipToRect 12,152,196,96", "DrawText *", "DrawText *",
                                     "Begin 1", "SetFunction 49", "DrawLines 18,155 *", "End",
                                     "SetFunction 3", "Restore"}),
              "")
        << Joined(calls);
}

// Disabling passes the flag to the own bars and lays the text out again within its limits.
TEST_F(FieldDrawTest, DisabledReachesTheBars) {
    constexpr uint32_t kVScrollbar = 567;
    constexpr uint32_t kDisabled = 261;
    SetLines(40);
    EXPECT_EQ(Set(field, kVScrollbar, "true"), "");
    ASSERT_NE(field->GetVScrollbar(), nullptr);
    EXPECT_EQ(Set(field, kVScroll, "50"), "");
    EXPECT_EQ(Set(field, kDisabled, "true"), "");
    EXPECT_NE(field->GetVScrollbar()->GetFlags() & kQVObjectFlagDisabled, 0u);
    EXPECT_EQ(field->GetVScroll(), 50);
    EXPECT_EQ(Set(field, kDisabled, "false"), "");
    EXPECT_EQ(field->GetVScrollbar()->GetFlags() & kQVObjectFlagDisabled, 0u);
}

// A field dragged in edit mode lays its text out as it is next drawn: resized, from the top at
// the new width; moved while selected and scrolled, back at the top; otherwise it stays where
// it was scrolled to.
TEST_F(FieldDrawTest, APendingLayoutIsDoneBeforeDrawing) {
    struct Case {
        const char* what;
        uint32_t state;
        bool pending;
        bool to_top;
    } cases[] = {
        {"resized", kQVControlStateResizing, true, true},
        {"moved while selected", uint32_t(kQVControlStateMovingSelection) | kQVObjectStateSelected,
         true, true},
        {"moved, not selected", kQVControlStateMovingSelection, true, false},
        {"selected, not dragged", kQVObjectStateSelected, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NewField();
        SetLines(40);
        ASSERT_GT(h, 2);
        const int32_t scrolled = 5 * h + 2;
        EXPECT_EQ(Set(field, kVScroll, std::to_string(scrolled).c_str()), "");
        ASSERT_EQ(field->GetVScroll(), scrolled);
        field->SetStateFlags(true, c.state);
        field->SetRect({10, 150, 180, 100});
        EXPECT_EQ(field->IsRelayoutPending(), c.pending);
        std::vector<std::string> texts = Drawn();
        EXPECT_FALSE(field->IsRelayoutPending()) << "the draw took it";
        ASSERT_FALSE(texts.empty());
        EXPECT_EQ(texts.front(), c.to_top ? "0" : "5");
        EXPECT_EQ(field->GetVScroll(), c.to_top ? 0 : scrolled);
        field->SetStateFlags(false, c.state);
    }
}

// A found range out of view comes in half a visible height from the edge it lay beyond; one in
// view leaves the scroll alone.
TEST_F(FieldDrawTest, TheFoundLineIsScrolledIntoView) {
    SetLines(40);
    ASSERT_GT(h, 5);
    QVExecContext context;
    // Each search from the start of the text.
    auto find = [&](const char* text) {
        field->ClearFound();
        ASSERT_TRUE(field->Find(context, 0, 2, QVSTR(text), 1)) << text;
        field->ShowFound();
    };
    find("line 1");
    EXPECT_EQ(field->GetVScroll(), 0) << "in view";
    // Below: the bottom of line 30 at the content's middle (152 + 96 / 2).
    find("line 30");
    EXPECT_EQ(154 + 31 * h - field->GetVScroll(), 200);
    // Above: the top of line 20 at the middle.
    find("line 20");
    EXPECT_EQ(154 + 20 * h - field->GetVScroll(), 200);
    // Near the top the scroll stops at 0.
    find("line 2");
    find("line 0");
    EXPECT_EQ(field->GetVScroll(), 0);
}

// Relaying out from the top keeps a list's hilited lines and the active field's selection; a
// save lays the text out again where it was scrolled, telling nothing of it.
TEST_F(FieldDrawTest, ResetAndSaveKeepSelectionAndScroll) {
    constexpr uint32_t kVScrollbar = 567;
    SetLines(40);
    ASSERT_GT(h, 2);
    EXPECT_EQ(Set(field, kVScrollbar, "true"), "");
    field->SetFlags(true, kQVFieldFlagListBehavior);
    const uint32_t lines[] = {2, 5};
    field->SetHilitedLines(lines, 2);
    EXPECT_EQ(Set(field, kVScroll, std::to_string(3 * h).c_str()), "");
    field->Relayout(true, 0, 0);
    EXPECT_EQ(field->GetVScroll(), 0);
    EXPECT_EQ(field->GetHilitedLines(), (std::vector<uint32_t>{2, 5}));

    field->SetFlags(false, kQVFieldFlagListBehavior);
    field->SelectRange(7, 12);
    field->Relayout(true, 0, 4 * h);
    EXPECT_EQ(field->GetVScroll(), 4 * h);
    int32_t start = 0, end = 0;
    field->GetSelectedRange(start, end);
    EXPECT_EQ(start, 7);
    EXPECT_EQ(end, 12);
    EXPECT_EQ(gQVSelectedField->Get(), field);

    std::vector<std::string> log;
    field->log = &log;
    QVStackWriteState write;
    MemoryWriter out;
    ASSERT_EQ(field->Save(out.Get(), 0, false, 8100, write), kQVIOStatusOk);
    field->log = nullptr;
    EXPECT_EQ(field->GetVScroll(), 4 * h);
    auto* bar = static_cast<QVScrollbar*>(field->GetVScrollbar());
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetThumbPosition(), double(4 * h));
    for (const std::string& message : log)
        EXPECT_EQ(message.find("scrollbarDrag"), std::string::npos) << message;
    field->GetSelectedRange(start, end);
    EXPECT_EQ(start, 7);
    EXPECT_EQ(end, 12);
    write.fonts.Clear();
}

// A range update that relays out only what changes starts its redraw band where the first
// changed paragraph lies now.
TEST_F(FieldDrawTest, TheRangeUpdateBandStartsAtItsParagraph) {
    SetLines(10);
    for (int32_t v : {0, h}) {
        EXPECT_EQ(Set(field, kVScroll, std::to_string(v).c_str()), "");
        // "line 3" starts at 21.
        int32_t start = 23, end = 25;
        QVFieldRangeUpdate update;
        QVParagraph* at = field->BeginRangeUpdate(false, 0, start, end, update);
        ASSERT_NE(at, nullptr);
        EXPECT_EQ(start, 2);
        EXPECT_EQ(update.redraw.y, 154 + 3 * h - v) << v;
        EXPECT_EQ(update.redraw.height, 0);
        field->EndRangeUpdate(update);
    }
}

// Paragraphs put into a range of the shown text open and lay out with the rest: the extents
// count them, and the cursor goes after them.
TEST_F(FieldDrawTest, InsertedParagraphsAreLaidOut) {
    SetLines(3);
    ASSERT_GT(h, 2);
    ASSERT_EQ(field->GetTextHeight(), 3 * h);
    QVParagraph* ring = nullptr;
    ASSERT_TRUE(field->ParagraphsFromText(QVSTR("a\nb\nc"), ring));
    field->ReplaceParagraphs(ring, 0, 7, 7, true);
    EXPECT_EQ(field->GetTextHeight(), 5 * h);
    int32_t count = 0;
    (void)QVRingListEach(field->GetParagraphs(), [&](QVParagraph* paragraph) {
        EXPECT_NE(paragraph->GetLines(), nullptr) << count;
        ++count;
        return true;
    });
    EXPECT_EQ(count, 5);
    int32_t start = 0, end = 0;
    field->GetSelectedRange(start, end);
    EXPECT_EQ(start, 12);
    EXPECT_EQ(Drawn(), (std::vector<std::string>{"0", "a", "b", "1", "2"}));

    // A scrolled field stays scrolled where the new text lets it.
    SetLines(40);
    EXPECT_EQ(Set(field, kVScroll, std::to_string(5 * h).c_str()), "");
    ASSERT_TRUE(field->ParagraphsFromText(QVSTR("x\ny"), ring));
    field->ReplaceParagraphs(ring, 0, 7, 7, true);
    EXPECT_EQ(field->GetTextHeight(), 41 * h);
    EXPECT_EQ(field->GetVScroll(), 5 * h);
}

// The field's selection, or a list's hilited lines, fill under their text as each paragraph is
// drawn; the paragraphs keep none of it.
TEST_F(FieldDrawTest, TheSelectionFillsUnderItsLines) {
    struct Case {
        const char* what;
        std::function<void(QVField*)> setup;
        // Whether the second and the third line are filled before their text.
        bool second, third;
    } cases[] = {
        {"no selection", [](QVField*) {}, false, false},
        {"the second line", [](QVField* f) { f->SelectRange(7, 13); }, true, false},
        {"from the second line into the third", [](QVField* f) { f->SelectRange(9, 16); }, true,
         true},
        {"only the second line's break", [](QVField* f) { f->SelectRange(13, 14); }, true, false},
        {"a list's third line hilited",
         [](QVField* f) {
             f->SetFlags(true, kQVFieldFlagListBehavior);
             const uint32_t lines[] = {3};
             f->SetHilitedLines(lines, 1);
         },
         false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NewField();
        SetLines(3);
        c.setup(field);
        std::vector<std::string> calls = DrawAll();
        // The line a text is drawn on, by its baseline (a selection splits a line's text).
        int32_t first_baseline = -1;
        auto line_of = [&](const std::string& call) {
            if (call.compare(0, 9, "DrawText ") != 0) return -1;
            int32_t baseline = std::stoi(call.substr(call.find(',') + 1));
            if (first_baseline < 0) first_baseline = baseline;
            return (baseline - first_baseline) / h;
        };
        // A fill between the last text of line i - 1 and the first of line i.
        auto filled_before = [&](int32_t line) {
            first_baseline = -1;
            bool inside = false, filled = false;
            for (const std::string& call : calls) {
                int32_t at = line_of(call);
                if (at == line) break;
                if (at == line - 1) {
                    inside = true;
                    filled = false;
                }
                if (inside && call.compare(0, 9, "FillRect ") == 0) filled = true;
            }
            return filled;
        };
        EXPECT_EQ(filled_before(1), c.second) << Joined(calls);
        EXPECT_EQ(filled_before(2), c.third) << Joined(calls);
        (void)QVRingListEach(field->GetParagraphs(), [](QVParagraph* paragraph) {
            EXPECT_FALSE(paragraph->HasSelection());
            return true;
        });
    }
}

// A moved bar scrolls the text to its thumb, within the text's limits, telling the new value
// once.
TEST_F(FieldDrawTest, TheOwnBarsScrollTheText) {
    constexpr uint32_t kVScrollbar = 567;
    SetLines(40);
    ASSERT_GT(h, 2);
    EXPECT_EQ(Set(field, kVScrollbar, "true"), "");
    auto* bar = static_cast<QVScrollbar*>(field->GetVScrollbar());
    ASSERT_NE(bar, nullptr);
    std::vector<std::string> log;
    field->log = &log;
    auto drags = [&] {
        std::vector<std::string> seen;
        for (const std::string& message : log)
            if (message.find("scrollbarDrag") != std::string::npos) seen.push_back(message);
        log.clear();
        return seen;
    };
    QVScrollbarValues values{};
    ASSERT_TRUE(bar->GetScrollbarValues(values));
    values.thumb_position = 3 * h;
    bar->SetScrollbarValues(values, true);
    field->ApplyScrollbars();
    EXPECT_EQ(field->GetVScroll(), 3 * h);
    EXPECT_EQ(drags(), (std::vector<std::string>{"f:scrollbarDrag " + std::to_string(3 * h)}));
    field->ApplyScrollbars();
    EXPECT_TRUE(drags().empty()) << "nothing moved";
    // Past the end: the text's limit, 40 lines and the margins less 12 and the visible 96.
    const int32_t limit = 40 * h + 16 - 12 - 96;
    values.thumb_position = 100000;
    bar->SetScrollbarValues(values, true);
    field->ApplyScrollbars();
    EXPECT_EQ(field->GetVScroll(), limit);
    field->log = nullptr;
}

}  // namespace
