// The stack's coordinate spaces, the rectangles derived from its rectangle, and how a new
// rectangle is taken from a script or read back from the window and reported.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/objects/screen_lock.h"
#include "engine/platform/display.h"
#include "engine/script/parameter.h"
#include "tests/engine/objects/card_fixture.h"

namespace {

// A card that logs each message with its parameters: "name a,b,c".
class ParameterCard : public QVCard {
public:
    // Each parameter is copied out and turned into text the way a script would see it, then joined
    // into one line, so a call with 500, 350, 400 and 300 logs "resizeStack 500,350,400,300". A
    // parameter that fails to convert is left out of the line. The message is recorded but
    // reported as not handled, so the card does not claim it.
    uint32_t HandleMessage(uint32_t, QVNameRef name, QVParameter* parameters, QVObject*) override {
        std::string line = Plain(QVNameGetString(name));
        QVExecContext context;
        const char* separator = " ";
        for (QVParameter* p = parameters; p != nullptr; p = p->next) {
            QVAutoValueRef value;
            QVAutoStringRef text;
            if (p->CopyValue(context, value.Out()) && context.ConvertToString(value, text.Out()))
                line += separator + Plain(text);
            separator = ",";
        }
        log.push_back(line);
        return kQVExecStatusNotHandled;
    }
    // Copies character by character and narrows each to a char, which is enough for the ASCII
    // message names and numbers logged here.
    static std::string Plain(QVStringRef string) {
        std::string out;
        for (uint32_t i = 0; i < QVStringGetLength(string); ++i)
            out += char(QVStringGetCharAtIndex(string, i));
        return out;
    }
    std::vector<std::string> log;
};

bool SameRect(const QVRectangle& a, const QVRectangle& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// Rectangles are compared as text so that the case tables can hold plain strings and a failure
// prints both rectangles in full.
std::string Describe(const QVRectangle& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) + "," +
           std::to_string(r.height);
}

std::string Describe(const QVPoint& p) {
    return std::to_string(p.x) + "," + std::to_string(p.y);
}

class StackCoordinatesTest : public CardTest {
protected:
    // A fatal assertion in the base SetUp only returns from that function, so the failure is
    // checked here before the stack is made.
    void SetUp() override {
        CardTest::SetUp();
        if (HasFatalFailure()) return;
        doc = NewMainStack("Doc");
        card = AddCard<ParameterCard>(doc, "one");
    }

    // Opened as an editable window at the rectangle, with the log cleared.
    void Open(QVStack* which, QVRectangle rect) {
        // ReadingTheWindowBack calls this for a stack that is already open, so opening must report
        // 1 then too. The SetRect that follows puts the rectangle back to the given one, whatever
        // the case before left.
        ASSERT_EQ(which->OpenInMode(rect, 1, nullptr, 0, 0), 1u);
        which->SetRect(rect);
        ASSERT_NE(which->GetWindowRecord(), nullptr);
        // Setting the rectangle can itself send resizeStack, which must not show up in what a test
        // expects.
        card->log.clear();
    }

    // Null while the stack has no window, so use it only on an open stack.
    QVWindow* WindowOf(QVStack* which) { return static_cast<QVWindow*>(which->GetWindowRecord()); }

    QVStack* doc = nullptr;
    ParameterCard* card = nullptr;
};

TEST_F(StackCoordinatesTest, PointsThroughTheTransforms) {
    Open(doc, {100, 50, 400, 300});
    doc->SetScroll(20);
    doc->SetPixelScale(2);
    struct Case {
        const char* what;
        // A pointer to the member function lets one table run all four mappings.
        QVPoint (QVStack::*map)(QVPoint) const;
        QVPoint point;
        const char* expected;
    };
    // With the window at 100,50 and a scroll of 20, stack to screen adds 100 to x and 50 - 20 = 30
    // to y; the way back subtracts the same. The far right point would reach 32867,32797 and
    // clamps to 32767 on both axes. In the last case -32668 - 100 is exactly -32768 and 32767 - 30
    // is 32737, so nothing is cut.
    const Case cases[] = {
        {"stack to window moves up by the scroll", &QVStack::StackToWindowPoint, {10, 30}, "10,10"},
        {"window to stack moves down", &QVStack::WindowToStackPoint, {10, 10}, "10,30"},
        {"stack to screen adds the window origin",
         &QVStack::StackToScreenPoint,
         {10, 30},
         "110,60"},
        {"screen to stack", &QVStack::ScreenToStackPoint, {110, 60}, "10,30"},
        {"far right on screen clamps", &QVStack::StackToScreenPoint, {32767, 32767}, "32767,32767"},
        {"far left off screen clamps",
         &QVStack::ScreenToStackPoint,
         {-32768, -32768},
         "-32768,-32768"},
        {"a point inside the range is kept",
         &QVStack::ScreenToStackPoint,
         {-32668, 32767},
         "-32768,32737"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Describe((doc->*c.map)(c.point)), c.expected);
    }
    // The device scale is the pixel scale; the view itself is the identity.
    EXPECT_FLOAT_EQ(doc->GetDeviceScale(), 2);
    // The scroll is applied in device pixels: 20 units up at scale 2 gives -40.
    QVGAffineTransform device = doc->GetStackToDeviceTransform();
    EXPECT_FLOAT_EQ(device.ty, -40);
    EXPECT_EQ(Describe(doc->StackToScreenRect({0, 20, 10, 10})), "100,50,10,10");
}

TEST_F(StackCoordinatesTest, TheDisplayKeepsTheMouseInStackCoordinates) {
    Open(doc, {100, 50, 400, 300});
    doc->SetScroll(20);
    // The location goes in as a window point; the display adds the scroll of 20 when asked for the
    // mouse position and takes it off again for the window point.
    gQVDisplay->SetMouseStackAndLocation(doc, {10, 10});
    EXPECT_EQ(Describe(gQVDisplay->GetMousePosition()), "10,30");
    QVPoint window_point{0, 0};
    EXPECT_EQ(gQVDisplay->GetMouseStackAndLocation(window_point), doc);
    EXPECT_EQ(Describe(window_point), "10,10");
    // The display outlives the test, so it must not go on holding a pointer to this stack.
    gQVDisplay->SetMouseStackAndLocation(nullptr, {0, 0});
}

TEST_F(StackCoordinatesTest, ClosedStackMapsThroughItsOwnRectangle) {
    doc->SetRect({30, 40, 200, 100});
    // No window is open, so the origin is the stack's own 30,40.
    EXPECT_EQ(Describe(doc->StackToScreenPoint({1, 2})), "31,42");
    int16_t x = 5, y = 6;
    QVStack* other = NewMainStack("Other");
    other->SetRect({-10, 400, 50, 50});
    // The point is changed in place by way of the screen: x is 5 + 30 + 10 = 45, y is 6 + 40 - 400
    // = -354.
    doc->MapPointToStack(other, x, y);
    EXPECT_EQ(x, 45);
    EXPECT_EQ(y, -354);
    // Far from the other stack both steps clamp instead of wrapping.
    other->SetRect({-30000, -30000, 50, 50});
    // On the screen the point is 30030,30040, which still fits in 16 bits; taking off -30000 gives
    // 60030,60040, and both values stop at 32767.
    x = y = 30000;
    doc->MapPointToStack(other, x, y);
    EXPECT_EQ(x, 32767);
    EXPECT_EQ(y, 32767);
}

TEST_F(StackCoordinatesTest, CardAndVisibleRectanglesFollowTheScroll) {
    doc->SetRect({0, 0, 400, 300});
    doc->SetScroll(20);
    // The card is taller than the window by the scroll, 300 + 20. The visible rectangle stays at
    // the window's origin, while the visible part of the card starts 20 down.
    EXPECT_EQ(Describe(doc->GetCardRect()), "0,0,400,320");
    EXPECT_EQ(Describe(doc->GetVisibleRect()), "0,0,400,300");
    EXPECT_EQ(Describe(doc->GetVisibleCardRect()), "0,20,400,300");
}

TEST_F(StackCoordinatesTest, SizeLimits) {
    doc->SetMinMaxHeights(0);
    struct Case {
        const char* what;
        bool resizable;
        QVRectangle rect;
        const char* clamped;
    };
    // Minimum 32 by 0 (set above), maximum 65535 wide and 0 high: only resizable stacks clamp.
    const Case cases[] = {
        {"resizable", true, {5, 6, 700, 500}, "5,6,700,0"},
        {"fixed size", false, {5, 6, 700, 500}, "5,6,700,500"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The first argument says whether the flag in the second is set or cleared.
        doc->SetFlags(c.resizable, kQVStackFlagResizable);
        EXPECT_EQ(Describe(doc->ClampToMaxSize(c.rect)), c.clamped);
    }
    QVStack* fresh = NewMainStack("Fresh");
    struct Size {
        uint16_t width, height, expected_width, expected_height;
    };
    // Defaults: minimum 32 by 32, maximum 65535 by 65535.
    for (const Size& s :
         {Size{10, 40, 32, 40}, Size{65535, 0, 65535, 32}, Size{100, 100, 100, 100}}) {
        // ConstrainSize changes its arguments in place, so the case's values are copied first. A
        // width of 10 rises to 32, and a height of 0 rises to 32 as well.
        uint16_t w = s.width, h = s.height;
        fresh->ConstrainSize(w, h);
        EXPECT_EQ(w, s.expected_width);
        EXPECT_EQ(h, s.expected_height);
    }
}

TEST_F(StackCoordinatesTest, RectangleTransforms) {
    struct Case {
        const char* what;
        QVRectangle rect;
        QVGAffineTransform transform;
        const char* expected;
    };
    // The result is the whole-unit box around the transformed corners: 3 * 0.5 = 1.5 needs 2
    // units, and the flip maps 10..30 to -30..-10, so the left edge is -30. Position and size
    // clamp separately: a left of -40000 stops at -32768 with the width still 10, and a width of
    // 120000 stops at 65535.
    const Case cases[] = {
        {"a half unit covers the whole unit", {0, 0, 3, 3}, {0.5f, 0, 0, 0.5f, 0, 0}, "0,0,2,2"},
        {"a flip keeps a positive size", {10, 10, 20, 10}, {-1, 0, 0, 1, 0, 0}, "-30,10,20,10"},
        {"a quarter turn swaps the sides", {0, 0, 20, 10}, {0, 1, -1, 0, 0, 0}, "-10,0,10,20"},
        {"left and top clamp", {0, 0, 10, 10}, {1, 0, 0, 1, -40000, 40000}, "-32768,32767,10,10"},
        {"sizes clamp", {0, 0, 60000, 10}, {2, 0, 0, 1, 0, 0}, "0,0,65535,10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Describe(QVRectApplyAffineTransform(c.rect, c.transform)), c.expected);
    }
    // The edges 1.5 and 6 round outwards to 1 and 6, which gives a width of 5 rather than 3 * 1.5
    // rounded.
    EXPECT_EQ(Describe(QVRectScale({1, 1, 3, 3}, 1.5f)), "1,1,5,5");
    // The left edge -1.5 rounds down to -2. With no height the rectangle is empty, and its width
    // comes back as 0 too.
    EXPECT_EQ(Describe(QVRectScale({-3, 0, 3, 0}, 0.5f)), "-2,0,0,0");
}

TEST_F(StackCoordinatesTest, SettingTheRectangle) {
    Open(doc, {100, 100, 400, 300});
    QVWindow* window = WindowOf(doc);
    // Opening and placing the window may have set this flag; clearing it shows which of the calls
    // below sets it.
    doc->SetStateFlags(false, kQVStackStateRectChanged);
    // A new size: the window follows, the card is told with the old size.
    doc->SetRect({100, 100, 500, 350});
    EXPECT_EQ(Describe(window->rect), "100,100,500,350");
    EXPECT_EQ(Describe(card->GetRect()), "0,0,500,350");
    ASSERT_EQ(card->log.size(), 1u);
    EXPECT_EQ(card->log[0], "resizeStack 500,350,400,300");
    // The position stayed at 100,100, and a change of size alone does not set the flag.
    EXPECT_EQ(doc->GetState() & kQVStackStateRectChanged, 0u);
    // Only a new position: no resize, the rectangle counts as set since the window was made.
    card->log.clear();
    doc->SetRect({20, 30, 500, 350});
    EXPECT_TRUE(card->log.empty());
    EXPECT_NE(doc->GetState() & kQVStackStateRectChanged, 0u);
    EXPECT_EQ(Describe(window->rect), "20,30,500,350");
    // While the screen is locked the window waits to be placed again.
    QVRedrawLockScreen();
    doc->SetRect({40, 50, 500, 350});
    EXPECT_EQ(Describe(window->rect), "20,30,500,350");
    EXPECT_NE(doc->GetState() & kQVStackStateReplaceWindow, 0u);
    QVRedrawUnlockScreen();
    // The postponed placement is carried out here, and the flag that asked for it is cleared with
    // it.
    doc->ApplyPendingViewUpdates();
    EXPECT_EQ(Describe(window->rect), "40,50,500,350");
    EXPECT_EQ(doc->GetState() & kQVStackStateReplaceWindow, 0u);
}

TEST_F(StackCoordinatesTest, MenuPanelKeepsItsPlace) {
    for (uint32_t mode : {7u, 9u}) {
        SCOPED_TRACE(mode);
        QVStack* menu = NewMainStack("Menu");
        menu->SetupAsMenu(nullptr, 80, 40);
        ASSERT_EQ(menu->OpenInMode({100, 100, 80, 20}, mode, nullptr, 0, 0), 1u);
        // Read after opening, since the place the panel got is what has to be kept, not the one
        // asked for.
        QVRectangle placed = menu->GetRect();
        // The new position is ignored but the height is taken, and it becomes the minimum, maximum
        // and full menu height together.
        menu->SetRect({300, 300, 120, 90});
        EXPECT_EQ(menu->GetRect().x, placed.x);
        EXPECT_EQ(menu->GetRect().y, placed.y);
        EXPECT_EQ(menu->GetRect().height, 90);
        EXPECT_EQ(menu->GetMinHeight(), 90);
        EXPECT_EQ(menu->GetMaxHeight(), 90);
        EXPECT_EQ(menu->GetMenuFullHeight(), 90);
        menu->Close();
    }
    // A stack that is no menu moves in those modes too.
    QVStack* plain = NewMainStack("Plain");
    AddCard(plain, "only");
    ASSERT_EQ(plain->OpenInMode({100, 100, 80, 20}, 7, nullptr, 0, 0), 1u);
    plain->SetRect({300, 310, 120, 90});
    EXPECT_EQ(plain->GetRect().x, 300);
    EXPECT_EQ(plain->GetRect().y, 310);
}

TEST_F(StackCoordinatesTest, ReadingTheWindowBack) {
    struct Case {
        const char* what;
        QVRectangle window;
        bool notify;
        const char* rect;
        std::vector<std::string> messages;
    };
    // A window position of -1,-1 means that none was reported, so the stack keeps its own 100,100
    // and takes only the size.
    const Case cases[] = {
        {"moved and resized: size first",
         {150, 160, 450, 320},
         true,
         "150,160,450,320",
         {"resizeStack 450,320,400,300", "moveStack 150,160"}},
        {"no position reported: only the size",
         {-1, -1, 410, 300},
         true,
         "100,100,410,300",
         {"resizeStack 410,300,400,300"}},
        {"moved without notice", {120, 100, 400, 300}, false, "120,100,400,300", {}},
        {"an empty size is not taken", {100, 100, 0, 0}, true, "100,100,400,300", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Open(doc, {100, 100, 400, 300});
        doc->SetStateFlags(false, kQVStackStateRectChanged);
        // Writing to the window record plays the part of a window moved from outside; the stack
        // learns of it only through the next call.
        WindowOf(doc)->rect = c.window;
        doc->UpdateRectFromWindow(c.notify);
        EXPECT_EQ(Describe(doc->GetRect()), c.rect);
        EXPECT_EQ(card->log, c.messages);
        // Of these cases only the first expects the flag, as it alone has both notice and a newly
        // reported position.
        EXPECT_EQ((doc->GetState() & kQVStackStateRectChanged) != 0,
                  c.notify && c.window.x != -1 && c.window.x != 100);
    }
    // The scroll counts in the heights, the old one too.
    Open(doc, {100, 100, 400, 300});
    doc->SetScroll(20);
    // Brings the card to 300 + 20 = 320 high before the window changes, so the old height in the
    // message is 320 and the new one 310 + 20 = 330.
    doc->ApplyCardRect();
    WindowOf(doc)->rect = {100, 100, 400, 310};
    doc->UpdateRectFromWindow(true);
    EXPECT_EQ(card->log, std::vector<std::string>{"resizeStack 400,330,400,320"});
}

TEST_F(StackCoordinatesTest, ReadingBackIsSkipped) {
    Open(doc, {100, 100, 400, 300});
    // Differs from the stack's rectangle in position and size, so a read that was not skipped
    // would show.
    WindowOf(doc)->rect = {0, 0, 200, 200};
    QVRedrawLockScreen();
    doc->UpdateRectFromWindow(true);
    QVRedrawUnlockScreen();
    EXPECT_TRUE(SameRect(doc->GetRect(), {100, 100, 400, 300}));
    // With the lock gone, the closed stack is now the only reason to skip.
    doc->Close();
    doc->UpdateRectFromWindow(true);
    EXPECT_TRUE(SameRect(doc->GetRect(), {100, 100, 400, 300}));
}

TEST_F(StackCoordinatesTest, StacksOverThisOneFollow) {
    Open(doc, {100, 100, 400, 300});
    QVStack* sheet = NewMainStack("Sheet");
    auto sheet_card = AddCard<ParameterCard>(sheet, "s");
    ASSERT_EQ(sheet->OpenInMode({0, 0, 200, 100}, 1, nullptr, 0, 0), 1u);
    sheet->SetRect({10, 10, 200, 100});
    // This puts the sheet over the document, which is why updating the document alone also reads
    // the sheet's window.
    sheet->SetParentStack(doc);
    sheet_card->log.clear();
    // Only the position differs from 10,10,200,100, so the sheet gets moveStack and no
    // resizeStack.
    WindowOf(sheet)->rect = {60, 70, 200, 100};
    WindowOf(doc)->rect = {120, 100, 400, 300};
    doc->UpdateRectFromWindow(true);
    EXPECT_EQ(sheet_card->log, std::vector<std::string>{"moveStack 60,70"});
    // Nothing changed: the stacks over it are not asked.
    sheet_card->log.clear();
    WindowOf(sheet)->rect = {61, 70, 200, 100};
    doc->UpdateRectFromWindow(true);
    EXPECT_TRUE(sheet_card->log.empty());
}

}  // namespace
