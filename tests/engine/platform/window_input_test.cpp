// The windowing display's input rules: key codes, AltGr, repetition, clicks, drags, flushing,
// the relaunch command line and the order of engine windows.
#include "engine/platform/window_input.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/string.h"
#include "tests/foundation/foundation_fixture.h"

namespace {

// Printable keys are expected to give the characters of a US keyboard, so '2' shifted is '@'. Most
// other keys give one code in the 0xFF00 range whether shifted or not, but a few have two: 19
// gives 0xFF13 plain and 0xFF6B shifted. At the end of the table, 223 and 250 come back as their
// own numbers, while 7 and 150 give 0.
TEST(WindowInputTest, VirtualKeyTable) {
    struct Case {
        uint32_t key;
        uint32_t plain;
        uint32_t shifted;
    };
    const Case cases[] = {
        {'A', 'a', 'A'},
        {'Z', 'z', 'Z'},
        {'0', '0', ')'},
        {'1', '1', '!'},
        {'2', '2', '@'},
        {'6', '6', '^'},
        {'9', '9', '('},
        {8, 0xFF08, 0xFF08},
        {9, 0xFF09, 0xFF09},
        {13, 0xFF0D, 0xFF0D},
        {27, 0xFF1B, 0xFF1B},
        {12, 0xFFBD, 0xFFB5},
        {16, 0xFFE1, 0xFFE1},
        {17, 0xFFE3, 0xFFE3},
        {18, 0xFFE9, 0xFFE9},
        {20, 0xFFE5, 0xFFE5},
        {19, 0xFF13, 0xFF6B},
        {32, 0x20, 0x20},
        {33, 0xFF55, 0xFF55},
        {36, 0xFF50, 0xFF50},
        {37, 0xFF51, 0xFF51},
        {40, 0xFF54, 0xFF54},
        {41, 0xFF60, 0xFF60},
        {44, 0xFF61, 0xFF61},
        {45, 0xFF63, 0xFF63},
        {46, 0xFFFF, 0xFFFF},
        {47, 0xFF6A, 0xFF6A},
        {91, 0xFF6C, 0xFF6C},
        {92, 0xFF6D, 0xFF6D},
        {93, 0xFF67, 0xFF67},
        {96, 0xFFB0, 0xFF9E},
        {100, 0xFFB4, 0xFF96},
        {105, 0xFFB9, 0xFF9A},
        {106, 0xFFAA, 0xFFAA},
        {111, 0xFFAF, 0xFFAF},
        {112, 0xFFBE, 0xFFBE},
        {135, 0xFFD5, 0xFFD5},
        {144, 0xFF7F, 0xFF7F},
        {145, 0xFF14, 0xFF20},
        {186, ';', ':'},
        {187, '=', '+'},
        {188, ',', '<'},
        {189, '-', '_'},
        {190, '.', '>'},
        {191, '/', '?'},
        {192, '`', '~'},
        {219, '[', '{'},
        {220, '\\', '|'},
        {221, ']', '}'},
        {222, '\'', '"'},
        {223, 223, 223},
        {250, 250, 250},
        {7, 0, 0},
        {150, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QVVirtualKeyCode(c.key, false), c.plain) << c.key;
        EXPECT_EQ(QVVirtualKeyCode(c.key, true), c.shifted) << c.key;
    }
}

TEST(WindowInputTest, TranslateKeyWithModifiersAndAltGr) {
    // Bit 24 of a Windows key message's parameter marks an extended key. It tells the keypad's
    // Enter from Return, and the right Control and Alt from the left ones, which share key numbers
    // 13, 17 and 18.
    constexpr uint64_t kExtended = 1u << 24;
    // One key press in a sequence: modifiers go into the call and modifiers_after is what it must
    // leave in the same variable. In the cases below bit 1 is shift, 2 control, 4 alt and 128 caps
    // lock.
    struct Press {
        uint32_t key;
        uint64_t parameter;
        uint32_t modifiers;
        uint32_t code;
        uint32_t modifiers_after;
    };
    struct Case {
        const char* name;
        std::vector<Press> presses;
    };
    // AltGr arrives as a plain Control (17) followed by an extended Alt (18). After that pair, 'Q'
    // comes in with modifiers 6 and leaves with 0, so it reads as typed text and not as a
    // Control+Alt shortcut. The two presses themselves keep their modifiers. A key seen with
    // neither modifier ends the state, so a later 'Q' with 6 keeps its 6.
    const Case cases[] = {
        {"return and keypad enter", {{13, 0, 0, 0xFF0D, 0}, {13, kExtended, 0, 0xFF8D, 0}}},
        {"caps lock shifts the digits", {{'1', 0, 128, '!', 128}, {'A', 0, 128, 'A', 128}}},
        {"shift", {{'5', 0, 1, '%', 1}}},
        // Control without the extended bit then the extended Alt: what follows is AltGr.
        {"altgr is not control+alt",
         {{17, 0, 2, 0xFFE3, 2}, {18, kExtended, 6, 0xFFE9, 6}, {'Q', 0, 6, 'q', 0}}},
        {"a right control is no altgr",
         {{17, kExtended, 2, 0xFFE3, 2}, {18, kExtended, 6, 0xFFE9, 6}, {'Q', 0, 6, 'q', 6}}},
        {"altgr ends when control+alt is let go",
         {{17, 0, 2, 0xFFE3, 2},
          {18, kExtended, 6, 0xFFE9, 6},
          {'Q', 0, 0, 'q', 0},
          {'Q', 0, 6, 'q', 6}}},
        {"a left alt is no altgr",
         {{17, 0, 2, 0xFFE3, 2}, {18, 0, 6, 0xFFE9, 6}, {'Q', 0, 6, 'q', 6}}},
    };
    for (const Case& c : cases) {
        // The state must live through all presses of a case, because AltGr is recognised from two
        // presses in a row. Each case starts with a new one so that no sequence leaks into the
        // next.
        QVAltGr altgr;
        for (const Press& press : c.presses) {
            // A copy, since the call may clear bits in it and the case table is const.
            uint32_t modifiers = press.modifiers;
            EXPECT_EQ(QVTranslateKey(press.key, press.parameter, altgr, modifiers), press.code)
                << c.name;
            EXPECT_EQ(modifiers, press.modifiers_after) << c.name << " key " << press.key;
        }
    }
}

TEST(WindowInputTest, FlushKinds) {
    namespace m = qv_window_message;
    // The messages put to every kind, and so the limit of what this test proves: an empty list
    // below means that none of these is removed.
    const std::vector<uint32_t> all = {
        m::kSetFocus,     m::kKeyDown,    m::kKeyUp,       m::kChar,       m::kSystemKeyDown,
        m::kSystemKeyUp,  m::kSystemChar, m::kLeftDown,    m::kLeftUp,     m::kLeftDouble,
        m::kRightDown,    m::kRightUp,    m::kRightDouble, m::kMiddleDown, m::kMiddleUp,
        m::kMiddleDouble, m::kImeChar};
    struct Case {
        uint32_t kind;
        std::vector<uint32_t> removed;
    };
    // Double clicks count as presses, so kind 1 removes them and kind 2 takes only the releases.
    // The character messages go with the key presses of kind 3. The focus message is removed by
    // kinds 0 and 7 alone.
    const Case cases[] = {
        {0, all},
        {1,
         {m::kLeftDown, m::kLeftDouble, m::kRightDown, m::kRightDouble, m::kMiddleDown,
          m::kMiddleDouble}},
        {2, {m::kLeftUp, m::kRightUp, m::kMiddleUp}},
        {3, {m::kKeyDown, m::kChar, m::kSystemKeyDown, m::kSystemChar, m::kImeChar}},
        {4, {m::kKeyUp, m::kSystemKeyUp}},
        {5, {}},
        {6, {}},
        {7, {m::kSetFocus}},
        {8, {}},
        {9, {}},
        {10, {}},
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> removed;
        for (uint32_t message : all)
            if (QVFlushKindRemoves(c.kind, message)) removed.push_back(message);
        std::vector<uint32_t> expected = c.removed;
        // The lists are compared as sets: the cases are written in reading order, the results come
        // in the order of the full list.
        std::sort(expected.begin(), expected.end());
        std::sort(removed.begin(), removed.end());
        EXPECT_EQ(removed, expected) << "kind " << c.kind;
    }
}

TEST(WindowInputTest, KeyRepetitionReleases) {
    // The releases that follow each keyDown of one key-down message.
    struct Case {
        // How many repetitions the one message stands for. The function is asked once for each
        // index from 0 to count - 1, so a count of 0 asks nothing and expects an empty list.
        uint32_t count;
        bool was_down;
        bool dead_key;
        std::vector<bool> releases;
    };
    // Only the last repetition of a first press may stay without a release, because the key is
    // still held. With a count of 3, indexes 0 and 1 release and index 2 does not. If the key was
    // already down, or a dead key is pending, the last one releases too.
    const Case cases[] = {
        {1, false, false, {false}},              // a first press: its release comes later
        {1, true, false, {true}},                // an auto-repeat: keyDown and keyUp
        {3, false, false, {true, true, false}},  // a first press counting three
        {3, true, false, {true, true, true}},
        {1, false, true, {true}},  // a dead key pending
        {0, false, false, {}},
    };
    for (const Case& c : cases) {
        std::vector<bool> releases;
        for (uint32_t i = 0; i < c.count; ++i)
            releases.push_back(QVKeyRepetitionReleases(i, c.count, c.was_down, c.dead_key));
        EXPECT_EQ(releases, c.releases) << c.count << " " << c.was_down << " " << c.dead_key;
    }
}

TEST(WindowInputTest, ThirdClicksAndDrags) {
    QVWindowInputSettings settings;
    settings.double_click_interval = 250;
    settings.double_click_delta = 4;
    struct Case {
        bool armed;
        uint32_t time;
        QVPoint point;
        bool third;
    };
    // The earlier click is at time 1000 and point 10,10. Both limits are exclusive: 1249 is 249
    // later and counts, 1250 is 250 later and does not. Moving 3 on both axes is still near
    // enough, moving 4 on either one is too far. An unarmed click is never a third one.
    const Case cases[] = {
        {true, 1100, {10, 10}, true},  {true, 1249, {13, 7}, true},  {true, 1250, {10, 10}, false},
        {true, 1100, {14, 10}, false}, {true, 1100, {10, 6}, false}, {false, 1100, {10, 10}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QVIsThirdClick(c.armed, c.time, 1000, QVPoint{10, 10}, c.point, settings),
                  c.third)
            << c.time << " " << c.point.x << "," << c.point.y;
    // The tick count wraps between the clicks.
    EXPECT_TRUE(QVIsThirdClick(true, 50, 0xFFFFFFF0u, QVPoint{0, 0}, QVPoint{0, 0}, settings));

    // Each axis is measured alone and the threshold itself is enough. A move of 3,3 is about 4.2
    // long but starts no drag, while 4 along one axis does, in either direction.
    EXPECT_FALSE(QVDragStarts(QVPoint{10, 10}, QVPoint{13, 13}, 4));
    EXPECT_TRUE(QVDragStarts(QVPoint{10, 10}, QVPoint{14, 10}, 4));
    EXPECT_TRUE(QVDragStarts(QVPoint{10, 10}, QVPoint{10, 6}, 4));
    EXPECT_FALSE(QVDragStarts(QVPoint{10, 10}, QVPoint{7, 7}, 4));
}

// GoogleTest does not allow TEST and TEST_F under one suite name, so the tests that need the
// foundation fixture have a suite of their own.
class RelaunchArgumentsTest : public FoundationTest {};

TEST_F(RelaunchArgumentsTest, ArgumentsSplitAtBlanksKeepingQuotedRuns) {
    struct Case {
        std::u16string line;
        std::vector<std::string> arguments;
    };
    // Quotes are dropped and only switch whether blanks split, so a quoted run joins the text that
    // touches it: a"b c"d is the single argument "ab cd". An empty pair still makes an empty
    // argument, whereas blanks alone make none. An unclosed run reaches to the end of the line.
    // Backslashes in the path come out as forward slashes.
    const Case cases[] = {
        {u"", {}},
        {u"   ", {}},
        {u"one", {"one"}},
        {u"one two  three", {"one", "two", "three"}},
        {u"\"C:\\My Files\\a b.qv\" -x", {"C:/My Files/a b.qv", "-x"}},
        {u"a\"b c\"d e", {"ab cd", "e"}},
        {u"\"\" x", {"", "x"}},
        {u"\"unclosed run", {"unclosed run"}},
        {u"tab\tseparated", {"tab", "separated"}},
    };
    for (const Case& c : cases) {
        QVStringRef* arguments = nullptr;
        uint32_t count = 0;
        Made(QVRelaunchArgumentsSplit(c.line.data(), c.line.size(), arguments, count));
        std::vector<std::string> got;
        for (uint32_t i = 0; i < count; ++i) {
            std::string text;
            // Narrowing each character to char loses nothing here, since the lines hold only
            // ASCII.
            for (uint32_t at = 0; at < QVStringGetLength(arguments[i]); ++at)
                text += char(QVStringGetCharAtIndex(arguments[i], at));
            got.push_back(text);
        }
        // The texts were copied into got first, so the comparison does not depend on the freed
        // strings.
        QVRelaunchArgumentsFree(arguments, count);
        EXPECT_EQ(got, c.arguments);
    }
}

// A false first argument gives 0 whatever the others are. Otherwise the reply is 1 if the second
// argument is true or there is no window, and the window's own address as a number in the
// remaining case.
TEST(WindowInputTest, RelaunchReply) {
    int window = 0;
    EXPECT_EQ(QVRelaunchReply(false, true, &window), 0u);
    EXPECT_EQ(QVRelaunchReply(true, true, &window), 1u);
    EXPECT_EQ(QVRelaunchReply(true, false, nullptr), 1u);
    EXPECT_EQ(QVRelaunchReply(true, false, &window), reinterpret_cast<uintptr_t>(&window));
}

// The placements form a chain in which each window goes behind the one placed before it, starting
// from kAfter. Iconified B is left out of the chain, so C goes behind A and not behind B.
TEST(WindowInputTest, WindowOrderFollowsTheOpenStacks) {
    // Only the addresses of these matter, as distinct window handles that are never dereferenced.
    char a, b, c, d, backdrop, top;
    void* const A = &a;
    void* const B = &b;
    void* const C = &c;
    void* const D = &d;
    void* const kBackdrop = &backdrop;
    void* const kAfter = &top;
    // B is iconified; the rest are visible and not topmost.
    const QVWindowOrderEntry list[] = {{A, false, true, false},
                                       {B, true, true, false},
                                       {C, false, true, false},
                                       {D, false, true, false}};
    struct Case {
        const char* name;
        // The window's index in the list: 2 for C. The backdrop is not in the list, so it passes
        // 4, the list's length; every entry then counts as above it and it lands behind D, the
        // last one.
        uint32_t own;
        void* window;
        bool activates;
        void* backdrop;
        bool raise_windows;
        std::vector<QVWindowPlacement> placements;
        bool no_activate;
    };
    const Case cases[] = {
        // No backdrop, raisewindows false: the window goes behind the last one above it.
        {"behind the stacks before it", 2, C, false, nullptr, false, {{C, A, false}}, false},
        {"activating walks those too",
         2,
         C,
         true,
         nullptr,
         false,
         {{A, kAfter, false}, {C, A, false}},
         false},
        // With a backdrop the rest of the list follows, the backdrop last.
        {"the rest and the backdrop",
         2,
         C,
         true,
         kBackdrop,
         false,
         {{A, kAfter, false}, {C, A, true}, {D, C, false}, {kBackdrop, D, false}},
         true},
        {"raisewindows orders the rest",
         0,
         A,
         false,
         nullptr,
         true,
         {{A, kAfter, false}, {C, A, false}, {D, C, false}},
         true},
        {"the backdrop goes behind every stack",
         4,
         kBackdrop,
         false,
         kBackdrop,
         false,
         {{kBackdrop, D, false}},
         false},
    };
    for (const Case& c : cases) {
        // Room for the four listed windows and the backdrop, with one slot to spare.
        QVWindowPlacement out[6];
        // Starts as the opposite of the expected value, so a call that never sets it fails the
        // check.
        bool no_activate = !c.no_activate;
        uint32_t count = QVPlanWindowOrder(list, 4, c.own, c.window, kAfter, c.activates,
                                           c.backdrop, c.raise_windows, out, no_activate);
        // This has to stop the test, because the loop below indexes the expected placements by the
        // returned count.
        ASSERT_EQ(count, c.placements.size()) << c.name;
        for (uint32_t i = 0; i < count; ++i) {
            EXPECT_EQ(out[i].window, c.placements[i].window) << c.name << " " << i;
            EXPECT_EQ(out[i].after, c.placements[i].after) << c.name << " " << i;
            EXPECT_EQ(out[i].activate, c.placements[i].activate) << c.name << " " << i;
        }
        EXPECT_EQ(no_activate, c.no_activate) << c.name;
    }
}

}  // namespace
