// go, push, pop, hide, show, lock, unlock, visual effect, the window-mode commands, move and
// focus: their parse errors, what they parse, and the effects they queue.
#include <gtest/gtest.h>

#include <string>

#include "engine/objects/visual_effects.h"
#include "engine/script/handler.h"
#include "engine/script/keywords.h"
#include "engine/script/tokenizer.h"
#include "engine/syntax/factories.h"
#include "engine/syntax/navigation.h"
#include "engine/syntax/visual_effect.h"
#include "engine/syntax/windows.h"
#include "foundation/string.h"
#include "syntax_fixture.h"

namespace {

// In the table of ParseErrors a code of 0 marks a statement that has to parse.
struct Case {
    const char* lines;
    uint32_t code;
};

class NavigationTest : public SyntaxTest {
protected:
    // Queued effects hang on a global list, so any left over would be counted by the next test.
    // The handlers and the effects both go while what the base fixture set up still stands.
    void TearDown() override {
        object_.handlers.Clear();
        QVVisualEffectsClear();
        SyntaxTest::TearDown();
    }

    // The first statement of a handler made of the command and the text; none when it does
    // not compile. The object keeps the statement.
    template <typename T>
    T* ParseStatement(const char* command, const char* text) {
        // For "go" and "next" this makes "on test", " go next" and "end test" on three lines, so
        // the handler holds just the statement under test.
        std::string script = std::string("on test\n ") + command + " " + text + "\nend test\n";
        if (!object_.Compile(script.c_str())) return nullptr;
        QVHandler* handler = nullptr;
        if (object_.handlers.FindHandler(kQVHandlerKindMessage, QVNAME("test"), handler) !=
            kQVExecStatusNormal)
            return nullptr;
        // The cast gives null when the text parsed as another kind of statement. One null check in
        // the caller thus covers a failed compile, a handler that was not found and a statement of
        // the wrong class.
        return dynamic_cast<T*>(handler->GetStatements());
    }

    // Owns what ParseStatement returns. The tests compile into this one object again and again, so
    // each is done with a statement before it parses the next.
    ScriptObject object_;
};

TEST_F(NavigationTest, ParseErrors) {
    const Case cases[] = {
        {" go", 160},
        {" go to", 160},
        {" go stack \"x\" of card 3", 152},
        {" go to card 1 of background 2 of card 3", 152},
        {" go button 1", 150},
        {" go as 5", 156},
        {" go card 1 of as 5", 156},
        {" go card 1 as 0", 161},
        {" go card 1 as 16", 161},
        {" go card 1 as put", 161},
        {" go card 1 as", 161},
        {" go to buttons", 159},
        {" go card", 151},
        {" go card 1 in window", 157},
        {" go back in", 567},
        {" hide", 179},
        {" hide button 1 with visual effect wipe left left", 178},
        {" show", 381},
        {" show button 1 at", 380},
        {" show button 1 with visual effect wipe left left", 379},
        {" lock", 222},
        {" lock nonsense", 223},
        {" lock screen for nothing", 223},
        {" lock screen for visual effect in 1,2,3,4", 518},
        {" lock screen for visual effect in rect", 517},
        {" unlock", 435},
        {" unlock nonsense", 436},
        {" unlock screen with visual effect wipe up up", 434},
        {" push card", 0},
        {" push field", 299},
        {" pop", 281},
        {" pop card at x", 280},
        {" pop card into", 279},
        {" visual", 448},
        {" visual effect wipe left left", 444},
        {" visual effect wipe nonsense", 448},
        {" visual effect dissolve with sound", 448},
        {" visual effect dissolve with", 471},
        {" visual effect dissolve with key", 471},
        {" modeless", 407},
        {" drawer stack \"d\" in window", 407},
        {" popup stack \"p\" at", 407},
        {" move", 247},
        {" move button 1", 251},
        {" move button 1 from", 249},
        {" move button 1 to", 248},
        {" move button 1 to 1,1 without nonsense", 250},
        {" focus", 136},
        {" start editing", 388},
        {" stop moving", 401},
    };
    for (const Case& c : cases) {
        // "push card" parses, and may still fail when run without a stack. Searching backwards
        // from position 0 can match at the very start alone, so an error text that begins
        // otherwise is accepted.
        if (c.code == 0) {
            EXPECT_EQ(Run(c.lines).rfind("parse:", 0), std::string::npos) << c.lines;
            continue;
        }
        EXPECT_TRUE(FailsToParseWith(c.lines, c.code)) << c.lines << "\n" << Run(c.lines);
    }
}

// Parses each destination without running it and reads the settings back from the statement, so no
// stack, card or window has to exist.
TEST_F(NavigationTest, GoParsesItsDestinations) {
    struct {
        const char* text;
        // "stacks" is the length of the chain of stacks. The "how" columns say in which way the
        // card and the background are named. Visibility is 0 with no word, 1 for visible and 2 for
        // invisible; after "invisible visible" it is 1, so the last word counts.
        uint32_t stacks, card_how, background_how, mode, visibility;
        // The two window flags exclude each other in these cases: a named window sets "window",
        // "the window of this stack" sets "this_stack", and "a new window" sets neither.
        bool marked, window, this_stack;
    } cases[] = {
        // "go next" is "go next card".
        {"next", 0, kQVGoNext, kQVGoNone, kQVWindowModeOwn, 0, false, false, false},
        {"to the third card", 0, 13, kQVGoNone, kQVWindowModeOwn, 0, false, false, false},
        {"card id 1002", 0, kQVGoById, kQVGoNone, kQVWindowModeOwn, 0, false, false, false},
        {"card 3 of stack \"x\"", 1, kQVGoByExpression, kQVGoNone, kQVWindowModeOwn, 0, false,
         false, false},
        {"card 1 of bg 2 of stack \"s\" of stack \"m\"", 2, kQVGoByExpression, kQVGoByExpression,
         kQVWindowModeOwn, 0, false, false, false},
        // A quoted name or a variable names a stack; a field names a card by its text.
        {"\"Other\"", 1, kQVGoNone, kQVGoNone, kQVWindowModeOwn, 0, false, false, false},
        {"tStack", 1, kQVGoNone, kQVGoNone, kQVWindowModeOwn, 0, false, false, false},
        {"field 1", 0, kQVGoByExpression, kQVGoNone, kQVWindowModeOwn, 0, false, false, false},
        {"next marked card", 0, kQVGoNext, kQVGoNone, kQVWindowModeOwn, 0, true, false, false},
        {"back 3", 0, kQVGoBack, kQVGoNone, kQVWindowModeOwn, 0, false, false, false},
        {"forth", 0, kQVGoForth, kQVGoNone, kQVWindowModeOwn, 0, false, false, false},
        {"start", 0, kQVGoStart, kQVGoNone, kQVWindowModeOwn, 0, false, false, false},
        {"finish card", 0, kQVGoFinish, kQVGoNone, kQVWindowModeOwn, 0, false, false, false},
        {"recent card", 0, kQVGoRecent, kQVGoNone, kQVWindowModeOwn, 0, false, false, false},
        {"home", 1, kQVGoNone, kQVGoNone, kQVWindowModeOwn, 0, false, false, false},
        {"stack \"x\" as 5", 1, kQVGoNone, kQVGoNone, kQVWindowModeModal, 0, false, false, false},
        {"stack \"x\" as palette", 1, kQVGoNone, kQVGoNone, kQVWindowModePalette, 0, false, false,
         false},
        {"invisible stack \"x\"", 1, kQVGoNone, kQVGoNone, kQVWindowModeOwn, 2, false, false,
         false},
        {"invisible visible stack \"x\"", 1, kQVGoNone, kQVGoNone, kQVWindowModeOwn, 1, false,
         false, false},
        {"card 2 in window \"w\"", 0, kQVGoByExpression, kQVGoNone, kQVWindowModeOwn, 0, false,
         true, false},
        {"card 2 in the window of this stack", 0, kQVGoByExpression, kQVGoNone, kQVWindowModeOwn, 0,
         false, false, true},
        {"card 2 in a new window without dialog", 0, kQVGoByExpression, kQVGoNone, kQVWindowModeOwn,
         0, false, false, false},
    };
    for (const auto& c : cases) {
        QVGo* go = ParseStatement<QVGo>("go", c.text);
        // Fatal, because the pointer is used in the lines below; the parse errors are streamed to
        // say why there is no statement.
        ASSERT_NE(go, nullptr) << c.text << "\n" << ErrorText(*gQVParseErrors);
        uint32_t stacks = 0;
        // Stacks nest from the inside out as a linked list: "card 1 of bg 2 of stack "s" of stack
        // "m"" must give two nodes.
        for (const QVGoDestination* d = go->GetStacks(); d != nullptr; d = d->next)
            stacks += 1;
        EXPECT_EQ(stacks, c.stacks) << c.text;
        // A destination that was not given is a null pointer and is read as 0, to be compared with
        // kQVGoNone.
        EXPECT_EQ(go->GetCard() != nullptr ? go->GetCard()->how : 0u, c.card_how) << c.text;
        EXPECT_EQ(go->GetBackground() != nullptr ? go->GetBackground()->how : 0u, c.background_how)
            << c.text;
        EXPECT_EQ(go->GetMode(), c.mode) << c.text;
        EXPECT_EQ(go->GetVisibility(), c.visibility) << c.text;
        EXPECT_EQ(go->IsMarkedOnly(), c.marked) << c.text;
        EXPECT_EQ(go->HasWindow(), c.window) << c.text;
        EXPECT_EQ(go->IsThisStackWindow(), c.this_stack) << c.text;
    }
}

// Each word moves one setting and leaves the others at their defaults. From "dissolve", with speed
// 32 and image 38, "very fast" changes the speed to 34 and "to black" changes the image to 37.
TEST_F(NavigationTest, EffectWordsSettleTheSettings) {
    struct {
        const char* text;
        // Speeds from the cases: "very slowly" is 30, "slowly" 31, no word 32, "very fast" 34, and
        // "very" with neither word after it 29. "options" counts the key and value pairs; in "with
        // sound "s" and x 1 and y id 2" the sound is not one of them, so the count is 2.
        uint32_t effect, direction, speed, image, options;
    } cases[] = {
        {"effect dissolve", 17, 0, 32, 38, 0},
        {"dissolve very fast", 17, 0, 34, 38, 0},
        {"dissolve very slowly", 17, 0, 30, 38, 0},
        {"dissolve very", 17, 0, 29, 38, 0},
        {"effect dissolve to black", 17, 0, 32, 37, 0},
        {"iris close slowly", 18, 3, 31, 38, 0},
        {"\"wipe\" left", 0, 8, 32, 38, 0},
        {"push up with sound \"s\" and x 1 and y id 2", 20, 10, 32, 38, 2},
    };
    for (const auto& c : cases) {
        // The word "effect" after "visual" may be left out, and the cases give the text both with
        // and without it.
        auto* effect = ParseStatement<QVVisualEffectCommand>("visual", c.text);
        ASSERT_NE(effect, nullptr) << c.text << "\n" << ErrorText(*gQVParseErrors);
        EXPECT_EQ(effect->GetEffect(), c.effect) << c.text;
        EXPECT_EQ(effect->GetDirection(), c.direction) << c.text;
        EXPECT_EQ(effect->GetSpeed(), c.speed) << c.text;
        EXPECT_EQ(effect->GetImage(), c.image) << c.text;
        EXPECT_EQ(effect->CountOptions(), c.options) << c.text;
    }
}

TEST_F(NavigationTest, AnEffectNamedByAVariableTakesItsWordsForEachRunOnly) {
    // The text's direction and speed win over the statement's; its options join the run's
    // effect without being added to the statement.
    const char* lines =
        " put \"iris close slowly with a 1\" into tEffect\n"
        " repeat 3 times\n"
        "  visual effect tEffect up with b id 7\n"
        " end repeat";
    // An empty text means that the script printed nothing and failed nowhere.
    ASSERT_EQ(Run(lines), "");
    // Each pass of the repeat queues an effect of its own, so one statement yields three.
    ASSERT_EQ(QVVisualEffectsCount(), 3u);
    // All three passes must give equal effects. Had the first pass changed the statement itself,
    // the second would show it, for instance as an extra option.
    for (QVVisualEffect* effect = gQVVisualEffects; effect != nullptr; effect = effect->next) {
        // The name keeps the variable's whole text, including the words that were read out of it
        // as settings.
        EXPECT_EQ(Utf8(effect->name), "iris close slowly with a 1");
        EXPECT_EQ(effect->effect, 18u);
        // 3 is the direction of "close" in the text; the statement's own "up" would have given 10.
        EXPECT_EQ(effect->direction, 3u);
        EXPECT_EQ(effect->speed, 31u);
        EXPECT_EQ(effect->sound, nullptr);
        // In the reverse order of giving: the text's option was read first.
        std::string params;
        // Lists the options in the order of the chain as "key=value;". Two are expected for each
        // effect, one from the statement and one from the text.
        for (QVVisualEffect::Param* p = effect->params; p != nullptr; p = p->next)
            params += Utf8(p->key) + "=" + Utf8(p->value) + ";";
        EXPECT_EQ(params, "b=id 7;a=1;");
    }
}

// The window-mode commands share one statement class, and the word itself decides the mode.
TEST_F(NavigationTest, WindowModesAndDrawerWords) {
    QVSubwindow* drawer = ParseStatement<QVSubwindow>("drawer", "stack \"d\" at \"left,top\"");
    ASSERT_NE(drawer, nullptr);
    // The cast gives both sides of the comparison the same type.
    EXPECT_EQ(drawer->GetMode(), uint32_t(kQVWindowModeDrawer));
    const struct {
        const char* command;
        // The modes are compared as plain numbers here, so a changed value of the constant is
        // noticed.
        uint32_t mode;
    } modes[] = {{"toplevel", 1}, {"modeless", 3}, {"palette", 4}, {"modal", 5},
                 {"sheet", 6},    {"pulldown", 7}, {"popup", 8},   {"option", 9}};
    for (const auto& m : modes) {
        // The command word goes in as the start of the statement and the stack as its text, so the
        // cases differ in nothing but the word.
        QVSubwindow* window = ParseStatement<QVSubwindow>(m.command, "stack \"s\"");
        ASSERT_NE(window, nullptr) << m.command;
        EXPECT_EQ(window->GetMode(), m.mode) << m.command;
    }
}

// Calls the point parser directly, with no statement and no object to move. A blank line between
// points separates two paths, a newline at the end adds nothing, and a carriage return before the
// newline is accepted.
TEST_F(NavigationTest, MoveDestinationsAreLinesOfPoints) {
    struct {
        const char* text;
        bool ok;
        // The expected list with a blank after each point and "| " for a break between paths.
        std::string points;
    } cases[] = {
        {"10,10\n20,20", true, "10,10 20,20 "},
        {"10,10\n20,20\n\n30,30\n40,40\n", true, "10,10 20,20 | 30,30 40,40 "},
        {"1,2\r\n3,4", true, "1,2 3,4 "},
        {"1,2,3", false, ""},
        {"a,b", false, ""},
        {"", true, ""},
    };
    for (const auto& c : cases) {
        QVStringRef text = nullptr;
        ASSERT_TRUE(QVStringCreateWithCString(c.text, text));
        QVPoint* points = nullptr;
        uint32_t count = 0;
        // The count takes in the breaks: "10,10", "20,20", a blank line, "30,30" and "40,40" come
        // back as five entries.
        bool ok = QVMoveParsePoints(text, points, count);
        // The text is given back before the points are read, so the array must not depend on it.
        QVValueRelease(text);
        EXPECT_EQ(ok, c.ok) << c.text;
        // After a failure the array is neither read nor freed.
        if (!ok) continue;
        std::string listed;
        // A break is an ordinary entry whose x is kQVMoveBreak; its y is not looked at.
        for (uint32_t i = 0; i < count; ++i)
            listed += points[i].x == kQVMoveBreak
                          ? std::string("| ")
                          : std::to_string(points[i].x) + "," + std::to_string(points[i].y) + " ";
        // The caller owns the array. For the empty text, which parses to no points, delete[] is
        // also fine on a null pointer.
        delete[] points;
        EXPECT_EQ(listed, c.points) << c.text;
    }
}

}  // namespace
