// A field's keys: the two key tables, the actions on the text with the messages they send, the
// focus messages, and the undo records of typing, deleting, pasting and dropping.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/exec/engine_settings.h"
#include "engine/exec/global_properties.h"
#include "engine/objects/dispatcher.h"
#include "engine/objects/globals.h"
#include "engine/objects/input_state.h"
#include "engine/objects/selection.h"
#include "engine/platform/clipboard.h"
#include "engine/platform/display.h"
#include "engine/platform/local_clipboard.h"
#include "engine/platform/platform_clients.h"
#include "engine/platform/window_input.h"
#include "engine/stacks/stack.h"
#include "engine/text/field.h"
#include "engine/text/field_keys.h"
#include "engine/text/paragraph.h"
#include "foundation/auto_ref.h"
#include "tests/engine/objects/card_fixture.h"
#include "tests/engine/platform/clipboard_bytes.h"

namespace {

// Passed as the end of a range that starts at 0, so that the whole text is taken whatever its
// length.
constexpr int32_t kWhole = 0x7FFFFFFF;
// One bit for each modifier, joined with |: control with option is 6. Key() puts the sum into
// gQVModifierState, while the table test hands it straight to the lookup.
constexpr uint32_t kShift = 1, kControl = 2, kOption = 4;
// All of these lie above 255, which lets the lock test tell them from character codes with a plain
// key < 256.
constexpr uint32_t kBackspace = 65288, kDelete = 65535, kReturn = 65293, kTab = 65289,
                   kLeft = 65361, kRight = 65363, kUp = 65362, kDown = 65364, kHome = 65360,
                   kEnd = 65367, kEscape = 65307;

// One lookup and its expected result. The flag picks the table, and an action of 0 means that the
// table has nothing for this key with these modifiers, as for a bare z.
struct KeyCase {
    uint32_t key;
    uint32_t modifiers;
    bool emacs;
    uint8_t action;
};

TEST(FieldKeyTableTest, KeysAndModifiersGiveTheTablesActions) {
    // The same key may act differently by table and by modifier: control with a is 58 in the
    // standard table and 39 in the Emacs one. Some letters stand in both cases to show that a
    // capital finds the same row, as control with A also gives 58.
    const KeyCase cases[] = {
        {kHome, 0, false, 39},
        {kHome, kControl, false, 42},
        {kHome, kControl | kOption, false, 17},
        {kLeft, kControl, false, 25},
        {kLeft, kControl | kOption, false, 20},
        {kDown, kControl, false, 46},
        {kEnd, kOption, false, 46},
        {kBackspace, 0, false, 1},
        {kBackspace, kControl, false, 3},
        {kBackspace, kOption, false, 11},
        {kDelete, 0, false, 4},
        {kDelete, kControl, false, 5},
        {65379, kControl, false, 14},
        // Shift with Insert pastes in both tables; shift alone is no index.
        {65379, kShift, false, 15},
        {65379, kShift, true, 15},
        {65379, 0, false, 0},
        {kTab, kShift, false, 16},
        {kReturn, kControl, false, 19},
        {65421, 0, false, 21},
        {'a', kControl, false, 58},
        {'A', kControl, false, 58},
        {'c', kControl, false, 14},
        {'v', kControl, false, 15},
        {'x', kControl, false, 12},
        {'z', kControl, false, 11},
        {'z', 0, false, 0},
        {268762986, kOption, false, 10},
        {268762981, 0, false, 11},
        {65309, 0, false, 49},
        {65308, 0, false, 50},
        {65310, 0, false, 51},
        {65311, 0, false, 52},
        {65309, kControl, false, 0},
        {65417, 0, false, 0},
        {'q', kControl, false, 0},
        // The Emacs table: its own rows, and no C, X or Z.
        {kHome, 0, true, 37},
        {kUp, kControl, true, 20},
        {kDown, kControl, true, 19},
        {kEnd, 0, true, 38},
        {kDelete, 0, true, 1},
        {kDelete, kControl, true, 3},
        {65417, 0, true, 16},
        {'c', kControl, true, 0},
        {'x', kControl, true, 0},
        {'z', kControl, true, 0},
        {'a', kControl, true, 39},
        {'a', kOption, true, 40},
        {'A', kControl | kOption, true, 27},
        {'v', kControl, true, 36},
        {'V', kOption, true, 35},
        {'b', kControl, true, 23},
        {'B', kControl | kOption, true, 25},
        {'d', kControl, true, 4},
        {'d', kOption, true, 5},
        {'e', kControl, true, 43},
        {'e', kOption, true, 44},
        {'E', kControl | kOption, true, 32},
        {'f', kControl, true, 28},
        {'f', kControl | kOption, true, 30},
        {'h', kControl, true, 1},
        {'H', kControl | kOption, true, 3},
        {'k', kControl, true, 13},
        {'l', kControl, true, 47},
        {'n', kControl, true, 34},
        {'P', kControl | kOption, true, 33},
        {'y', kControl, true, 15},
        {'[', kControl, true, 39},
        {'[', kOption, true, 27},
        {']', kControl | kOption, true, 46},
        {65311, 0, true, 52},
        {268762884, kControl, true, 15},
    };
    // The table is passed in by hand here, so the rows hold whatever the global key setting is.
    // EXPECT lets the loop go on after a mismatch, and the message names the row that failed.
    for (const KeyCase& c : cases)
        EXPECT_EQ(QVFieldKeyAction(c.emacs ? kQVFieldEmacsKeys : kQVFieldStandardKeys, c.key,
                                   c.modifiers),
                  c.action)
            << "key " << c.key << " modifiers " << c.modifiers << (c.emacs ? " emacs" : "");
    // The choice between the tables is made from this global at the time of the call, so flipping
    // it changes the next result. The standard keys come last because the setting outlives the
    // test.
    gQVEmacsKeyBindings = true;
    EXPECT_EQ(QVFieldKeyTable(), kQVFieldEmacsKeys);
    gQVEmacsKeyBindings = false;
    EXPECT_EQ(QVFieldKeyTable(), kQVFieldStandardKeys);
}

// Holds one open field, "f", on a card that records the messages reaching it, with a clipboard of
// its own. A test puts text and a selection in with Focus, drives the field through Key, TypeKeys
// or a direct call, and then compares Marked, Count and UndoSteps. The clipboard, the modifiers,
// the undo list and the composition are globals shared with other tests, so SetUp and TearDown set
// or restore them around each one.
class FieldInputTest : public CardTest {
protected:
    void SetUp() override {
        CardTest::SetUp();
        // A fatal failure in the base set-up returns from that function alone, so it must be asked
        // for here before the stack is used.
        if (HasFatalFailure()) return;
        card = AddCard<RecordingCard>(stack, "one");
        field = Place(card, new QVField, "f");
        field->SetRect(QVRectangle{10, 20, 200, 100});
        // The old clipboard is kept and swapped_ set before the new one is made. If Create gives
        // null, the ASSERT leaves SetUp at once and TearDown can still put the old one back.
        saved_ = gQVClipboard;
        swapped_ = true;
        gQVClipboard = QVClipboard::Create(new QVLocalClipboard, false);
        ASSERT_NE(gQVClipboard, nullptr);
        // The card is made current before the stack and the card open. The field was placed
        // earlier and is expected to open along with its card, which the last check of the open
        // count confirms.
        ASSERT_TRUE(stack->SetCurrentCard(card, false, false));
        stack->Open();
        card->Open();
        ASSERT_NE(field->GetOpenCount(), 0u);
        // Globals keep what an earlier test left in them, so both get a fixed value before any key
        // is sent.
        gQVModifierState = 0;
        gQVTextArrows = true;
    }
    void TearDown() override {
        // The modifiers and the undo list go first, while the card and the field that the records
        // were made from have not yet been torn down by the base class.
        gQVModifierState = 0;
        QVUndoListClear();
        // A set-up stopped by a failed allocation may have made no card.
        if (card != nullptr) {
            // The card lets go of its focused field before it closes, so no focus pointer is left
            // over when the objects go.
            card->SetFocusPointers(nullptr, nullptr, nullptr);
            card->Close();
        }
        if (stack != nullptr) stack->Close();
        // A test of saved_ would not do, since there may have been no clipboard before and null is
        // then the right value to restore. The replacement itself may also be null if its creation
        // failed.
        if (swapped_) {
            if (gQVClipboard != nullptr) gQVClipboard->Release();
            gQVClipboard = saved_;
        }
        // A composition test that stops before its commit would otherwise leave its state to the
        // next test.
        gQVComposition = QVComposition{};
        CardTest::TearDown();
    }

    // Decodes the bytes as UTF-8, cuts the string into a ring of paragraphs at its line breaks and
    // hands the ring to the field. Decoding lets a test write an accent as bytes. A failed ASSERT
    // ends this helper and not the test that called it.
    void SetText(QVField* target, const std::string& text) {
        QVParagraph* paragraphs = nullptr;
        QVAutoStringRef string;
        QVAutoDataRef bytes(MakeData(text));
        ASSERT_TRUE(QVStringDecode(bytes, kQVStringEncodingUTF8, false, string.Out()));
        ASSERT_TRUE(target->ParagraphsFromText(string, paragraphs));
        target->SetParagraphs(paragraphs);
    }
    // The text with the selection as [ and ], or | for a bare cursor.
    std::string Marked(QVField* target = nullptr) {
        // A default argument cannot name a member of the object, so null stands for the fixture's
        // own field.
        if (target == nullptr) target = field;
        QVAutoStringRef text;
        EXPECT_TRUE(target->GetTextOfParagraphs(target->GetParagraphs(), 0, kWhole, text.Out()));
        std::string plain = Utf8(text);
        // The offsets count code units but are used below as byte positions in the UTF-8 text. The
        // two agree for ASCII, so texts compared through this helper should stay within it.
        int32_t start, end;
        target->GetSelectedRange(start, end);
        if (start == end) return plain.insert(size_t(start), "|");
        // The closing mark goes in first, because an insert at the start would shift the end by
        // one. For "abc" with 1 to 2 this makes "ab]c" and then "a[b]c".
        plain.insert(size_t(end), "]");
        return plain.insert(size_t(start), "[");
    }
    // A focused field holding the text with the selection.
    void Focus(const std::string& text, int32_t start, int32_t end) {
        // The text must be in place before the range is selected in it, and the selection is what
        // brings the focus that the ASSERT checks.
        SetText(field, text);
        field->SelectRange(start, end, true, false);
        ASSERT_NE(field->GetState() & kQVObjectStateFocused, 0u);
        // Clearing comes last, so that the counts a test reads start after the messages of setting
        // up and focusing.
        card->messages.clear();
    }
    // Headless Wine has no fonts: text measures 0 wide and places nothing by its width.
    bool Unmeasured() {
        // The extents are computed first so that the width belongs to the present text. Callers
        // put a text in before asking, and skip their test when the answer is true.
        field->ComputeExtents(false);
        return field->GetTextWidth() == 0;
    }
    // Sends one key press and returns what KeyDown says, which is whether the field took the key.
    // The modifiers travel through the global and not through the call, so they are set just
    // before and put back to 0 after, keeping the next key free of them. The text stays empty for
    // keys that carry none.
    bool Key(uint32_t key, const std::string& text = "", uint32_t modifiers = 0) {
        gQVModifierState = modifiers;
        QVAutoStringRef string;
        EXPECT_TRUE(QVStringCreateWithCString(text.c_str(), string.Out()));
        bool handled = field->KeyDown(string, key);
        gQVModifierState = 0;
        return handled;
    }
    // Sends each character as its own key, with its code as the key and itself as the text: x goes
    // as key 120 with "x". The step through uint8_t keeps a char above 127 from turning negative
    // and then into a huge key number.
    void TypeKeys(const std::string& text) {
        for (char c : text)
            EXPECT_TRUE(Key(uint32_t(uint8_t(c)), std::string(1, c)));
    }
    // Undoing flips the record between its two states, so a second call does the edit again and a
    // third takes it back. The tests rely on this and have no separate redo.
    void Undo() { EXPECT_TRUE(QVUndoListUndoAll(gQVUndoList)); }
    // Compares whole message names, adding 1 for each equal entry and 0 for the others.
    size_t Count(const std::string& message) {
        size_t count = 0;
        for (const std::string& sent : card->messages)
            count += sent == message;
        return count;
    }
    // The callback counts and answers true in one expression, as the number just raised is not 0,
    // so the walk goes on through the whole ring of undo records.
    size_t UndoSteps() {
        size_t count = 0;
        (void)QVRingListEach(gQVUndoList->nodes, [&](QVUndoNode*) { return ++count != 0; });
        return count;
    }

    // Both stay null when SetUp stops early, which TearDown checks for the card before using it.
    RecordingCard* card = nullptr;
    QVField* field = nullptr;

private:
    QVClipboard* saved_ = nullptr;
    bool swapped_ = false;
};

TEST_F(FieldInputTest, EditingKeysChangeTheTextAndTellIt) {
    // Offsets count code units over both paragraphs. In "abc\ndef" the break is unit 3, so 3 is
    // the end of the first paragraph, 4 the start of the second and 7 the end of the text.
    struct Case {
        const char* name;
        int32_t start, end;
        uint32_t key;
        uint32_t modifiers;
        const char* after;
        // How many textChanged messages the key must send. Deletions expect 1 even where nothing
        // can go, as with backspace at 0 or delete at 7, while moves and selections expect 0.
        size_t text_changed;
    } cases[] = {
        {"backspace", 2, 2, kBackspace, 0, "a|c\ndef", 1},
        {"backspace joins at a paragraph start", 4, 4, kBackspace, 0, "abc|def", 1},
        {"backspace in the first paragraph's start", 0, 0, kBackspace, 0, "|abc\ndef", 1},
        {"delete", 1, 1, kDelete, 0, "a|c\ndef", 1},
        {"delete joins at a paragraph end", 3, 3, kDelete, 0, "abc|def", 1},
        {"delete at the text's end", 7, 7, kDelete, 0, "abc\ndef|", 1},
        {"a selection is deleted whole", 1, 5, kBackspace, 0, "a|ef", 1},
        {"control backspace takes the word", 7, 7, kBackspace, kControl, "abc\n|", 1},
        {"return splits", 1, 1, kReturn, 0, "a\n|bc\ndef", 1},
        {"return over a selection", 1, 5, kReturn, 0, "a\n|ef", 1},
        {"left collapses a selection to its start", 1, 3, kLeft, 0, "a|bc\ndef", 0},
        {"right collapses it to its end", 1, 3, kRight, 0, "abc|\ndef", 0},
        {"left into the paragraph before", 4, 4, kLeft, 0, "abc|\ndef", 0},
        {"right into the next", 3, 3, kRight, 0, "abc\n|def", 0},
        {"shift right extends", 1, 1, kRight, kShift, "a[b]c\ndef", 0},
        {"home", 6, 6, kHome, 0, "abc\n|def", 0},
        {"end", 4, 4, kEnd, 0, "abc\ndef|", 0},
        {"control home: the text's start", 6, 6, kHome, kControl, "|abc\ndef", 0},
        {"control end: the text's end", 1, 1, kEnd, kControl, "abc\ndef|", 0},
        {"select all", 2, 2, 'a', kControl, "[abc\ndef]", 0},
    };
    // Each round sets the text, the selection and the message list anew, so no case depends on the
    // one before.
    for (const Case& c : cases) {
        Focus("abc\ndef", c.start, c.end);
        EXPECT_TRUE(Key(c.key, "", c.modifiers)) << c.name;
        EXPECT_EQ(Marked(), c.after) << c.name;
        EXPECT_EQ(Count("textChanged"), c.text_changed) << c.name;
    }
    // Down stands apart from the table because the column it reaches depends on measured text
    // widths. The check therefore asks for no more than an offset of 4 or above, the start of the
    // second paragraph.
    Focus("abc\ndef", 1, 1);
    EXPECT_TRUE(Key(kDown));
    EXPECT_EQ(Count("selectionChanged"), 1u);
    int32_t start, end;
    field->GetSelectedRange(start, end);
    EXPECT_GE(start, 4) << "down moves into the next line";
}

TEST_F(FieldInputTest, TypedKeysSendTheirMessagesAndJoinOneUndoStep) {
    Focus("ab", 1, 1);
    // Each character sends its own keyDown and textChanged, yet all three end up in a single undo
    // record.
    TypeKeys("xyz");
    EXPECT_EQ(Marked(), "axyz|b");
    EXPECT_EQ(Count("keyDown"), 3u);
    EXPECT_EQ(Count("textChanged"), 3u);
    EXPECT_EQ(UndoSteps(), 1u) << "typing extends one record";
    Undo();
    // One undo takes out all three letters and leaves a bare cursor where typing began. Undoing
    // again brings them back selected, not with the cursor behind them.
    EXPECT_EQ(Marked(), "a|b");
    Undo();
    EXPECT_EQ(Marked(), "a[xyz]b") << "the second undo types it again";
    // A handler that takes keyDown keeps the character out.
    card->failing.clear();
    // Control with q has no action in the standard table, and its text is not typed either. The
    // false result tells the caller that the field left the key alone.
    EXPECT_FALSE(Key('q', "q", kControl)) << "a character with control is not the field's";
    EXPECT_FALSE(Key(kEscape));
    EXPECT_FALSE(Key(200)) << "a key without text or action";
}

TEST_F(FieldInputTest, LockTextRefusesEditsButTakesTheKeys) {
    Focus("abc", 1, 2);
    // The lock goes on after Focus, so the field already has the focus and a selection that the
    // refused edits could have replaced.
    field->SetFlags(true, kQVFieldFlagLockText);
    for (uint32_t key : {uint32_t(kBackspace), uint32_t(kDelete), uint32_t(kReturn), uint32_t('x'),
                         uint32_t('v'), uint32_t('z')}) {
        // Letters go with control, as cut, paste and undo, and the special keys go bare. The field
        // reports each as taken though it changes nothing.
        bool handled = key < 256 ? Key(key, "", kControl) : Key(key);
        EXPECT_TRUE(handled) << key;
    }
    // A plain typed character is swallowed in the same way, so the selection and the text stay and
    // no textChanged is sent.
    EXPECT_TRUE(Key('q', "q"));
    EXPECT_EQ(Marked(), "a[b]c");
    EXPECT_EQ(Count("textChanged"), 0u);
    // Right collapses the selection of 1 to 2 to its end, giving a bare cursor at 2.
    EXPECT_TRUE(Key(kRight)) << "moves still work";
    EXPECT_EQ(Marked(), "ab|c");
}

TEST_F(FieldInputTest, OnlyTheActiveFieldOrAListActsOnKeys) {
    // The text is set without Focus, so the field has no selection and neither a character nor an
    // arrow is taken.
    SetText(field, "one\ntwo\nthree");
    EXPECT_FALSE(Key('a', "a")) << "a field that holds no selection";
    EXPECT_FALSE(Key(kDown));
    field->SetFlags(true, kQVFieldFlagListBehavior);
    const uint32_t first = 1;
    field->SetHilitedLines(&first, 1);
    // With no active field at all, the list flag alone must be what makes the field take the
    // arrows.
    QVObjectHandleClear(gQVActiveField);
    EXPECT_TRUE(Key(kDown)) << "a list takes the arrows without being active";
    EXPECT_EQ(field->GetHilitedLines(), (std::vector<uint32_t>{2}));
    EXPECT_TRUE(Key(kUp));
    EXPECT_TRUE(Key(kUp));
    EXPECT_EQ(field->GetHilitedLines(), (std::vector<uint32_t>{1}));
}

TEST_F(FieldInputTest, TabTypesATabOnlyWithTabStopsElseMovesTheFocus) {
    // This field joins the card after SetUp has opened it, so it is opened by hand to be a place
    // the focus can go. It lies below the first one, which ends at 120.
    QVField* next = Place(card, new QVField, "g");
    next->SetRect(QVRectangle{10, 130, 200, 40});
    (void)next->Open();
    Focus("ab", 1, 1);
    // Without tab stops the tab is not typed but sent as rawKeyDown and tabKey, after which the
    // focus moves to the next field. The field left behind sends exitField, as its text did not
    // change, and the new one openField.
    EXPECT_TRUE(Key(kTab, "\t"));
    EXPECT_EQ(Count("rawKeyDown"), 1u);
    EXPECT_EQ(Count("tabKey"), 1u);
    EXPECT_NE(next->GetState() & kQVObjectStateFocused, 0u) << "the next field has the focus";
    EXPECT_EQ(field->GetState() & kQVObjectStateFocused, 0u);
    EXPECT_EQ(Count("exitField"), 1u);
    EXPECT_EQ(Count("openField"), 1u);
    // A single stop is enough to turn tab into a typed character. Focus then brings the focus back
    // from the second field before the key is sent again.
    const uint16_t stops[] = {20};
    ASSERT_TRUE(field->SetTabStops(stops, 1));
    Focus("ab", 1, 1);
    EXPECT_TRUE(Key(kTab, "\t"));
    EXPECT_EQ(Marked(), "a\t|b");
}

TEST_F(FieldInputTest, FocusMessagesFollowTheFieldsFlags) {
    SetText(field, "abc");
    card->messages.clear();
    // The focus calls are made straight on the field, so the recorded messages come from them and
    // not from a click or a key that moved the focus.
    field->KeyFocusIn();
    EXPECT_EQ(card->messages, (std::vector<std::string>{"openField"}));
    field->KeyFocusOut();
    // Leaving without a change gives exitField. The next round types a character first and then
    // leaves with closeField.
    EXPECT_EQ(Count("exitField"), 1u);
    card->messages.clear();
    field->KeyFocusIn();
    field->SelectRange(1, 1);
    EXPECT_TRUE(Key('x', "x"));
    field->KeyFocusOut();
    EXPECT_EQ(Count("closeField"), 1u) << "after a change";
    card->messages.clear();
    field->SetFlags(true, kQVFieldFlagLockText);
    field->KeyFocusIn();
    field->KeyFocusOut();
    // The whole list is compared, so a locked field is shown to send this pair and none of the
    // open, exit or close messages.
    EXPECT_EQ(card->messages, (std::vector<std::string>{"focusIn", "focusOut"}));
    field->SetFlags(false, kQVFieldFlagLockText);
    // autoTab selects all when the focus comes by key, never by a press.
    field->SetFlags(true, kQVFieldFlagAutoTab);
    // The text is now "axbc" from the x typed above, and taking the focus selects all of it.
    field->KeyFocusIn();
    EXPECT_EQ(Marked(), "[axbc]");
    field->KeyFocusOut();
    field->SelectRange(1, 1);
    // The pressed state stands in for a mouse press that brings the focus. The cursor set at 1
    // must survive, since a press chooses its own place.
    field->SetStateFlags(true, kQVControlStatePressed);
    field->KeyFocusIn();
    EXPECT_EQ(Marked(), "a|xbc");
    field->SetStateFlags(false, kQVControlStatePressed);
}

TEST_F(FieldInputTest, EveryUndoKindAlternates) {
    // Typing over a selection: one undo brings the selected text back.
    Focus("hello world", 6, 11);
    // The first letter replaces the selected word and the rest extend the same record, so it holds
    // both "world" as taken out and "there" as put in.
    TypeKeys("there");
    EXPECT_EQ(UndoSteps(), 1u);
    Undo();
    EXPECT_EQ(Marked(), "hello [world]");
    Undo();
    EXPECT_EQ(Marked(), "hello [there]");
    // A deleted paragraph break comes back selected, then goes again.
    Focus("ab\ncd", 3, 3);
    // The break is unit 2 of "ab\ncd", so backspace at 3 removes it and joins the paragraphs. Undo
    // puts it back and selects 2 to 3, which is the break itself. Four presses in all prove that
    // the record keeps flipping without losing its place.
    EXPECT_TRUE(Key(kBackspace));
    EXPECT_EQ(Marked(), "ab|cd");
    Undo();
    EXPECT_EQ(Marked(), "ab[\n]cd");
    Undo();
    EXPECT_EQ(Marked(), "ab|cd");
    Undo();
    EXPECT_EQ(Marked(), "ab[\n]cd");
    // A deleted character, and typing right after it continues the deletion's record.
    Focus("abc", 2, 2);
    // Backspace at 2 takes the b, and the two letters are then typed at the same spot. Undo takes
    // out XY and brings the b back in one step, with the b selected.
    EXPECT_TRUE(Key(kBackspace));
    TypeKeys("XY");
    EXPECT_EQ(Marked(), "aXY|c");
    EXPECT_EQ(UndoSteps(), 1u);
    Undo();
    EXPECT_EQ(Marked(), "a[b]c");
}

TEST_F(FieldInputTest, PastesAndDropsUndoAndRedo) {
    Focus("one two three", 4, 7);
    QVParagraph* ring = nullptr;
    QVAutoStringRef text;
    // Two paragraphs in four code units, so the paste must split the line it goes into and the
    // undo must join it again.
    ASSERT_TRUE(QVStringCreateWithCString("2\nII", text.Out()));
    ASSERT_TRUE(field->ParagraphsFromText(text, ring));
    // Null means that the field took the ring and the caller has nothing left to delete. A refused
    // paste gives the ring back instead.
    EXPECT_EQ(field->PasteParagraphs(ring, true), nullptr);
    EXPECT_EQ(Marked(), "one 2\nII| three");
    EXPECT_EQ(UndoSteps(), 1u);
    // The record holds the replaced word and the pasted text. The first undo selects "two" again,
    // and the second puts the paragraphs back, also selected.
    Undo();
    EXPECT_EQ(Marked(), "one [two] three");
    Undo();
    EXPECT_EQ(Marked(), "one [2\nII] three");
    // Pasting where nothing replaced: undone twice it is back.
    Focus("ab", 1, 1);
    // The first ring went into the field, so a new one is made from the same string.
    ASSERT_TRUE(field->ParagraphsFromText(text, ring));
    (void)field->PasteParagraphs(ring, true);
    Undo();
    EXPECT_EQ(Marked(), "a|b");
    Undo();
    EXPECT_EQ(Marked(), "a[2\nII]b");
    Undo();
    EXPECT_EQ(Marked(), "a|b") << "and nothing else goes with it";
    // A drop inside the field after the selection: the offset is lowered by what moves.
    Focus("abc def ghi", 0, 4);
    // The selection "abc " is 4 units long and lies before the drop at 8. Taking it out leaves
    // "def ghi" and lowers the target to 8 - 4 = 4, so the piece lands before "ghi" and stays
    // selected.
    field->MoveSelection(8);
    EXPECT_EQ(Marked(), "def [abc ]ghi");
    // Taking the text out and putting it in elsewhere count as one step, so a single undo returns
    // it to where it was, still selected.
    EXPECT_EQ(UndoSteps(), 1u);
    Undo();
    EXPECT_EQ(Marked(), "[abc ]def ghi");
    Undo();
    EXPECT_EQ(Marked(), "def [abc ]ghi");
}

TEST_F(FieldInputTest, APasteIntoAFieldThatIsNotActiveUndoesWhereItWent) {
    // The record keeps where the text went, not the start of the text.
    Focus("abcd", 2, 2);
    // The field keeps its cursor at 2 but is no longer the active one, so the paste and its record
    // must take the position from the field.
    QVObjectHandleClear(gQVActiveField);
    QVAutoStringRef text;
    ASSERT_TRUE(QVStringCreateWithCString("XY", text.Out()));
    QVParagraph* ring = nullptr;
    ASSERT_TRUE(field->ParagraphsFromText(text, ring));
    (void)field->PasteParagraphs(ring, true);
    EXPECT_EQ(Marked(), "abXY|cd");
    Undo();
    EXPECT_EQ(Marked(), "ab|cd");
}

TEST_F(FieldInputTest, PastesIntoALockedFieldOrACantModifyStackDoNothing) {
    QVAutoStringRef text;
    ASSERT_TRUE(QVStringCreateWithCString("new", text.Out()));
    // Round 0 locks the field and round 1 forbids changes to the stack. Both flags are cleared at
    // the end of each round, so each refusal is shown to work by itself.
    for (int refusal = 0; refusal < 2; ++refusal) {
        Focus("old", 1, 1);
        if (refusal == 0) field->SetFlags(true, kQVFieldFlagLockText);
        if (refusal == 1) stack->SetFlags(true, kQVStackFlagCantModify);
        QVParagraph* ring = nullptr;
        ASSERT_TRUE(field->ParagraphsFromText(text, ring));
        // A refused ring comes back as the very same pointer and still belongs to the caller,
        // which deletes it here.
        QVParagraph* back = field->PasteParagraphs(ring, false);
        EXPECT_EQ(back, ring) << "handed back";
        QVRingListDeleteAll(back);
        EXPECT_EQ(Marked(), "o|ld");
        field->SetFlags(false, kQVFieldFlagLockText);
        stack->SetFlags(false, kQVStackFlagCantModify);
    }
}

TEST_F(FieldInputTest, ATypingRecordKeepsMoreThan65535AddedUnits) {
    // Pasted lines of a length past 16 bits: undo takes out all of it, and no text before it.
    std::string lines;
    // Eight lines of 9999 letters and a break make 80000 code units, more than 16 bits can count.
    for (int i = 0; i < 8; ++i)
        lines += std::string(9999, char('a' + i)) + "\n";
    Focus("<>", 1, 1);
    // The typed x starts the record, and TypeText must extend it instead of starting a second one.
    TypeKeys("x");
    QVAutoStringRef big;
    ASSERT_TRUE(QVStringCreateWithCString(lines.c_str(), big.Out()));
    field->TypeText(big);
    ASSERT_EQ(UndoSteps(), 1u);
    // The length is 1 + 80000 = 80001. Cut to 16 bits it would be 14465, and undo would leave most
    // of the lines behind.
    EXPECT_EQ(QVUndoListLastRecord(gQVUndoList)->length, int32_t(1 + lines.size()));
    Undo();
    // Both brackets survive, so the undo removed neither too little nor anything around the added
    // text.
    EXPECT_EQ(Marked(), "<|>");
}

TEST_F(FieldInputTest, CutWithNothingSelectedStillCountsAsAChange) {
    Focus("abc", 1, 1);
    // Cutting an empty selection leaves the text as it was but still sends textChanged, so losing
    // the focus then gives closeField and not exitField.
    EXPECT_TRUE(Key('x', "", kControl));
    EXPECT_EQ(Marked(), "a|bc");
    EXPECT_EQ(Count("textChanged"), 1u);
    field->KeyFocusOut();
    EXPECT_EQ(Count("closeField"), 1u);
    // KeyFocusOut was called on the field directly, so the card's focus pointers are cleared as
    // well before the field is focused anew.
    card->SetFocusPointers(nullptr, nullptr, nullptr);
    Focus("abc", 1, 3);
    EXPECT_TRUE(Key('x', "", kControl));
    EXPECT_EQ(Marked(), "a|");
    QVAutoStringRef clip;
    // The cut text is read back from the fixture's own clipboard, and the paste below takes it
    // from there to restore "abc".
    ASSERT_TRUE(gQVClipboard->CopyAsText(clip.Out()));
    EXPECT_EQ(Utf8(clip), "bc");
    EXPECT_TRUE(Key('v', "", kControl));
    EXPECT_EQ(Marked(), "abc|");
}

TEST_F(FieldInputTest, TheWheelScrollsWithABarAndShiftTurnsItSideways) {
    std::string lines;
    // Sixty lines overfill the field's height of 100 and leave room to scroll down. The fourth
    // line has 200 letters so that there is also something to scroll to sideways.
    for (int i = 0; i < 60; ++i)
        lines += std::string(i == 3 ? 200 : 4, 'w') + "\n";
    Focus(lines, 0, 0);
    if (Unmeasured()) GTEST_SKIP() << "text measures 0 without a platform font system";
    // The field takes the key even though it has no bar, but the text does not move.
    EXPECT_TRUE(Key(65308));
    EXPECT_EQ(field->GetVScroll(), 0) << "no vertical bar";
    field->SetOwnScrollbar(false, true);
    EXPECT_TRUE(Key(65308));
    // One step is 15 percent of the visible height in whole pixels: a height of 96 gives 1440 /
    // 100 = 14. The opposite key takes the same step back to 0.
    const int32_t step = field->GetContentRect().height * 15 / 100;
    EXPECT_EQ(field->GetVScroll(), step);
    EXPECT_EQ(Count("scrollbarDrag"), 1u);
    EXPECT_TRUE(Key(65309));
    EXPECT_EQ(field->GetVScroll(), 0);
    // With shift the same key leaves the vertical scroll at 0 and moves the text sideways by 15
    // percent of the visible width, although no horizontal bar was turned on.
    EXPECT_TRUE(Key(65308, "", kShift));
    EXPECT_EQ(field->GetVScroll(), 0);
    EXPECT_EQ(field->GetHScroll(), field->GetContentRect().width * 15 / 100);
}

TEST_F(FieldInputTest, TheCursorScrollsUpToTheTopMarginOrToItsLine) {
    std::string lines;
    for (int i = 0; i < 60; ++i)
        lines += "wwww\n";
    Focus(lines, 0, 0);
    if (Unmeasured()) GTEST_SKIP() << "text measures 0 without a platform font system";
    field->SetOwnScrollbar(false, true);
    // Going to the end of the text gives the scroll that shows the last line, which serves as the
    // upper bound for the check at the end.
    EXPECT_TRUE(Key(kEnd, "", kControl));
    const int32_t bottom = field->GetVScroll();
    ASSERT_GT(bottom, 0);
    EXPECT_TRUE(Key(kHome, "", kControl));
    EXPECT_EQ(field->GetVScroll(), 0) << "the first line shows with its margin";
    EXPECT_EQ(Marked().substr(0, 5), "|wwww");
    // The second line is shown by its own top, not by a scroll to the text's top.
    EXPECT_TRUE(Key(kEnd, "", kControl));
    // Each line is four letters and a break, so offset 5 starts the second line. The range is set
    // first, and UpdateCursor is then called to bring the cursor into view.
    field->SelectRange(5, 5, true, false);
    field->UpdateCursor(true, false);
    // The view came up from the bottom but stopped short of 0, as showing the second line needs no
    // scroll to the text's top.
    EXPECT_GT(field->GetVScroll(), 0);
    EXPECT_LT(field->GetVScroll(), bottom);
}

TEST_F(FieldInputTest, TextWithoutKeysIsTypedThroughKeyMessagesOnlyWhenShort) {
    struct Case {
        size_t length;
        // The limit lies between 31 and 32: up to 31 characters each send a keyDown and a keyUp,
        // while a text of 32 goes in whole without key messages. The resulting text and cursor are
        // the same both ways.
        size_t key_messages;
    } cases[] = {{3, 3}, {31, 31}, {32, 0}, {40, 0}};
    for (const Case& c : cases) {
        Focus("", 0, 0);
        QVAutoStringRef text;
        ASSERT_TRUE(QVStringCreateWithCString(std::string(c.length, 'k').c_str(), text.Out()));
        field->InsertTypedText(text);
        EXPECT_EQ(Count("keyDown"), c.key_messages) << c.length;
        EXPECT_EQ(Count("keyUp"), c.key_messages) << c.length;
        EXPECT_EQ(Marked(), std::string(c.length, 'k') + "|") << c.length;
    }
}

TEST_F(FieldInputTest, SelectingAnObjectTakesTheTextSelectionAway) {
    Focus("abc", 0, 2);
    QVField* other = Place(card, new QVField, "g");
    // Objects and text are not selected at the same time: adding an object ends the field's text
    // selection and its place as the active field.
    gQVSelection.Add(other, false);
    EXPECT_FALSE(field->HasSelection());
    // The handle may be missing or may exist and hold nothing. Both count as no active field, so
    // they are brought to the same null before comparing.
    EXPECT_EQ(gQVActiveField == nullptr ? nullptr : gQVActiveField->Get(), nullptr);
    // The object selection is global, so it is emptied before the test ends.
    gQVSelection.Clear(false);
}

TEST_F(FieldInputTest, ANarrowerFieldWrapsItsTextAgain) {
    Focus("one two three four five six seven eight nine ten", 0, 0);
    if (Unmeasured()) GTEST_SKIP() << "text measures 0 without a platform font system";
    // Read at the full width of 200 and compared after narrowing to 60. The rectangle's height
    // stays at 100, so a taller text can come from more wrapped lines alone.
    const int32_t height = field->GetTextHeight();
    field->SetRect(QVRectangle{10, 20, 60, 100});
    EXPECT_GT(field->GetTextHeight(), height);
}

TEST_F(FieldInputTest, CodeUnitsCountAsCharactersByGraphemesAndParagraphEnds) {
    // "e" with a combining accent is one character of two code units.
    SetText(field,
            "ae\xCC\x81"
            "b\ncd");
    // The units are a 0, e 1, accent 2, b 3, break 4, c 5 and d 6. So 0 to 4 is three characters,
    // and 0 to 5 is four with the break. An end past the text, such as 100, also counts the end of
    // the last paragraph and gives 7, not 6.
    struct Case {
        int32_t start, end;
        int32_t count;
    } cases[] = {{0, 4, 3}, {0, 5, 4}, {1, 3, 1}, {4, 7, 3}, {5, 7, 2}, {3, 3, 0}, {0, 100, 7}};
    for (const Case& c : cases)
        EXPECT_EQ(field->CountCharsInRange(0, c.start, c.end), c.count) << c.start << "-" << c.end;
    // Three units come before b but two characters, as the accent joins its e. Six units come
    // before d but five characters, so 3 to 6 turns into 2 to 5.
    int32_t start = 3, end = 6;
    field->UnitsToChars(0, start, end);
    EXPECT_EQ(start, 2);
    EXPECT_EQ(end, 5);
}

TEST_F(FieldInputTest, CharacterRangesMapToCodeUnits) {
    SetText(field,
            "ae\xCC\x81"
            "b\ncd");
    // The other direction, from a first character and a count to code units. Characters 2 to 4 are
    // b, the break and c, which gives units 3 to 6. One character from 1 is the accented e, units
    // 1 to 3.
    struct Case {
        int32_t first, count;
        int32_t start, end;
    } cases[] = {{0, 2, 0, 3},
                 {1, 1, 1, 3},
                 {2, 3, 3, 6},
                 {0, 0, 0, 0},
                 // Past the text both ends stop at its end.
                 {4, 10, 5, 7},
                 {9, 2, 7, 7}};
    for (const Case& c : cases) {
        // Both start at -1, which none of the cases expects, so an output left unset fails the
        // check.
        int32_t start = -1, end = -1;
        field->MapCharRange(0, c.first, c.count, start, end);
        EXPECT_EQ(start, c.start) << c.first << "+" << c.count;
        EXPECT_EQ(end, c.end) << c.first << "+" << c.count;
    }
}

TEST_F(FieldInputTest, SwappedAnchorsExtendTheOtherEnd) {
    Focus("abcdef", 1, 3);
    // The free end moves from 3 to 4. After the swap the same key moves the start from 1 to 2 and
    // shrinks the selection, and a second swap gives the end back its role, going from 4 to 5.
    EXPECT_TRUE(Key(kRight, "", kShift));
    EXPECT_EQ(Marked(), "a[bcd]ef");
    field->SwapSelectionAnchors();
    EXPECT_TRUE(Key(kRight, "", kShift));
    EXPECT_EQ(Marked(), "ab[cd]ef");
    field->SwapSelectionAnchors();
    EXPECT_TRUE(Key(kRight, "", kShift));
    EXPECT_EQ(Marked(), "ab[cde]f");
}

TEST_F(FieldInputTest, AListCopiesItsHilitedLinesWhole) {
    SetText(field, "one\ntwo\nthree\nfour");
    field->SetFlags(true, uint32_t(kQVFieldFlagListBehavior) | kQVFieldFlagMultipleHilites |
                              kQVFieldFlagNonContiguousHilites);
    // Copies the hilited lines, collects the text of each paragraph and deletes the ring, which
    // belongs to the caller. With nothing hilited the copy still succeeds and the list comes back
    // empty.
    auto copied = [&]() {
        std::vector<std::string> texts;
        QVParagraph* ring = nullptr;
        EXPECT_TRUE(field->CopySelectedParagraphs(ring));
        (void)QVRingListEach(ring, [&](QVParagraph* paragraph) {
            texts.push_back(Utf8(paragraph->GetText()));
            return true;
        });
        QVRingListDeleteAll(ring);
        return texts;
    };
    EXPECT_TRUE(copied().empty()) << "nothing hilited";
    const uint32_t lines[] = {1, 3};
    field->SetHilitedLines(lines, 2);
    EXPECT_EQ(copied(), (std::vector<std::string>{"one", "three"}));
    const uint32_t last = 4;
    field->SetHilitedLines(&last, 1);
    EXPECT_EQ(copied(), (std::vector<std::string>{"four"}));
}

// Counts the paragraphs of the field, so a wrapped line adds nothing.
size_t Lines(QVField* field) {
    size_t count = 0;
    (void)QVRingListEach(field->GetParagraphs(), [&](QVParagraph*) { return ++count != 0; });
    return count;
}

TEST_F(FieldInputTest, FieldsThatServeButtonsTakeTheirSettings) {
    QVField* bare = Place(card, new QVField, "bare");
    bare->SetupAsMenuList(QVSTR("red"), 17, false);
    // Without a scroll bar the flags must equal this word exactly. With a bar the next checks ask
    // for all of the same bits and at least one more.
    EXPECT_EQ(bare->GetFlags(), 0x80372960u);
    // The scroll bar adds its own flag to the list's.
    QVField* list = Place(card, new QVField, "list");
    list->SetupAsMenuList(QVSTR("red\ngreen\nblue"), 17, true);
    EXPECT_EQ(list->GetFlags() & 0x80372960u, 0x80372960u);
    EXPECT_NE(list->GetFlags(), 0x80372960u);
    EXPECT_EQ(list->GetTopMargin(), 6);
    EXPECT_EQ(list->GetBottomMargin(), 6);
    EXPECT_EQ(list->GetBorderWidth(), 0u);
    EXPECT_EQ(list->QVObject::GetTextHeight(), 17u);
    EXPECT_NE(list->GetState() & kQVFieldStateMenuList, 0u);
    EXPECT_EQ(Lines(list), 3u);

    // The look is a global setting, saved here and put back after the loop so that later tests see
    // the old one.
    const uint32_t saved = gQVLookAndFeel;
    struct Case {
        uint32_t look;
        // A value of -1 marks a margin that is not fixed in the table: the top is then worked out
        // from the font, and the left must stay as the new field had it.
        int16_t top, left;
    } cases[] = {{5, -1, 4}, {1, 6, -1}, {3, 6, -1}};
    for (const Case& c : cases) {
        gQVLookAndFeel = c.look;
        QVField* entry = Place(card, new QVField, "entry");
        // Read before the set-up call, as that call may change the margin.
        const int16_t left = entry->GetLeftMargin();
        entry->SetupAsComboEntry(*field, QVSTR("label"));
        EXPECT_EQ(entry->GetFlags(), 0x00136960u) << c.look;
        // The entry belongs to the field it was set up for and answers with the same id and name.
        EXPECT_EQ(entry->GetOwner(), field) << c.look;
        EXPECT_EQ(entry->GetId(), field->GetId()) << c.look;
        EXPECT_EQ(entry->GetName(), field->GetName()) << c.look;
        EXPECT_EQ(entry->GetBorderWidth(), 0u) << c.look;
        EXPECT_EQ(entry->GetLeftMargin(), c.left < 0 ? left : c.left) << c.look;
        // The Windows look sets the text by the ascent of the button's font.
        const int16_t top = c.top >= 0 ? c.top : (-field->MeasureText(QVSTR("")).y < 11 ? 9 : 5);
        // The measured y is negative above the baseline, so its negation is the ascent: 10 gives a
        // top margin of 9, and 11 gives 5.
        EXPECT_EQ(entry->GetTopMargin(), top) << c.look;
        EXPECT_EQ(Lines(entry), 1u) << c.look;
    }
    gQVLookAndFeel = saved;
}

TEST_F(FieldInputTest, ACommittedCompositionLeavesOneTypingRecord) {
    Focus("ab", 1, 1);
    // Started, updated twice and committed through the window's input-method text.
    ASSERT_TRUE(gQVPlatformClients.window_input->Compose(2, nullptr, QVSTR("k")));
    ASSERT_TRUE(gQVPlatformClients.window_input->Compose(4, nullptr, QVSTR("ka")));
    EXPECT_EQ(UndoSteps(), 0u) << "text being composed is no typing yet";
    ASSERT_TRUE(gQVPlatformClients.window_input->Compose(0, QVSTR("KA"), QVSTR("")));
    // The provisional "ka" is gone and the committed text stands in its place. The whole
    // composition counts as one change with one record, so a single undo brings back the empty
    // cursor.
    EXPECT_EQ(Marked(), "aKA|b");
    EXPECT_EQ(UndoSteps(), 1u);
    EXPECT_EQ(Count("textChanged"), 1u);
    Undo();
    EXPECT_EQ(Marked(), "a|b");
}

// ---- The pointer ----

class FieldPointerTest : public FieldInputTest {
protected:
    void SetUp() override {
        FieldInputTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_NE(gQVDisplay, nullptr);
    }
    void TearDown() override {
        // The note of a third click lives in the display and would outlast a test that stopped
        // before clearing it.
        if (gQVDisplay != nullptr) gQVDisplay->NoteThirdClick(false);
        FieldInputTest::TearDown();
    }
    // The mouse over the start of the first line.
    void MouseAtStart() {
        // One pixel in from the left and two down from the top of the first paragraph, just inside
        // its first line.
        QVPoint at{int16_t(field->GetTextOriginX() + 1),
                   int16_t(field->GetTextOriginY() + field->GetParagraphTop(0) + 2)};
        // Hovering and pressing may read different positions, so both are set to the same point.
        gQVDisplay->SetMousePosition(at);
        gQVDisplay->SetClickPosition(at);
    }
    // A full press and release. The false says that the release completes the click; true stands
    // for one that does not, which a locked field reports as mouseRelease.
    void Click() {
        EXPECT_TRUE(field->MouseDown(1));
        EXPECT_TRUE(field->MouseUp(1, false));
    }
};

TEST_F(FieldPointerTest, AHoveringDropShowsTheCursorAndChoosesTheAction) {
    SetText(field, "abcdef");
    // The state is set by hand, so the drop cursor is tested without a real drag.
    field->SetStateFlags(true, kQVControlStateTextDrop);
    MouseAtStart();
    const uint32_t saved_action = gQVDragAction, saved_allowed = gQVAllowableDragActions;
    struct Case {
        uint32_t modifiers, allowed;
        // Without option the action is 2. Option asks for 1, and gets it when the allowed bits
        // hold 1, as with 3 or 1. When 2 alone is allowed, the action stays 2.
        uint32_t action;
    } cases[] = {{0, 3, 2}, {kControl, 3, 2}, {kOption, 3, 1}, {kOption, 2, 2}, {kOption, 1, 1}};
    for (const Case& c : cases) {
        // Put back to 0 so that the value checked below comes from this round's call.
        gQVDragAction = 0;
        gQVAllowableDragActions = c.allowed;
        gQVModifierState = c.modifiers;
        field->ShowDropCursor();
        EXPECT_EQ(gQVDragAction, c.action) << c.modifiers << " " << c.allowed;
        EXPECT_TRUE(gQVTextCursor.shown && gQVTextCursor.field == field);
    }
    gQVModifierState = 0;
    EXPECT_EQ(Marked(), "|abcdef") << "the selection stays while the drop hovers";
    gQVDragAction = saved_action;
    gQVAllowableDragActions = saved_allowed;
    // The drop ends: a field without the focus no longer shows where the text would go.
    field->SetStateFlags(false, kQVControlStateTextDrop);
    field->SetStateFlags(true, kQVControlStateTextDrag);
    field->EndTextDrag();
    EXPECT_EQ(field->GetState() & kQVControlStateTextDrag, 0u);
    EXPECT_FALSE(gQVTextCursor.shown && gQVTextCursor.field == field);
}

// A drag and drop entering a field: an editable one that no handler takes the drop from
// shows where the text would go and scrolls on its timer while the drop hovers below its text;
// leaving hides the cursor and ends the timer.
TEST_F(FieldPointerTest, ADropEnteringAFieldHoversAndScrollsOnItsTimer) {
    std::string text;
    for (int i = 0; i < 30; ++i)
        text += "line " + std::to_string(i) + "\n";
    SetText(field, text);
    field->SetOwnScrollbar(false, true);
    QVClipboard* saved_board = gQVDragboard;
    gQVDragboard = QVClipboard::Create(new QVLocalClipboard, true);
    ASSERT_NE(gQVDragboard, nullptr);
    // Runs on every way out of the test, including a failed ASSERT, so the old drag board always
    // comes back and the temporary one is released.
    QVScopeExit restore([&] {
        if (gQVDragboard != nullptr) gQVDragboard->Release();
        gQVDragboard = saved_board;
    });
    QVDispatcher* dispatcher = QVDispatcherGet();
    ASSERT_NE(dispatcher, nullptr);
    struct Case {
        const char* what;
        // The first three set up the case: text on the board, a locked field, and a script that
        // handles dragEnter. The last is the expected result, true just for the case with text, no
        // lock and no handler.
        bool text, locked, handled;
        bool hovers;
    } cases[] = {
        {"text on the board", true, false, false, true},
        {"nothing on the board", false, false, false, false},
        {"a locked field", true, true, false, false},
        {"a dragEnter handler that takes it", true, false, true, false},
    };
    for (const Case& c : cases) {
        (void)gQVDragboard->Clear();
        if (c.text) {
            ASSERT_TRUE(gQVDragboard->AddText(QVSTR("dropped"))) << c.what;
        }
        field->SetFlags(c.locked, kQVFieldFlagLockText);
        field->SetScriptString(QVSTR(c.handled ? "on dragEnter\nend dragEnter\n" : ""));
        (void)field->ScrollVertically(-field->GetVScroll(), false);
        MouseAtStart();
        // The dispatcher must know of the drag before the pointer enters the field, so that Enter
        // is taken as part of a drop. On the way out the field is left first and the drag ends
        // after.
        dispatcher->DragEnter(nullptr);
        field->Enter();
        EXPECT_EQ((field->GetState() & kQVControlStateTextDrop) != 0, c.hovers) << c.what;
        if (c.hovers) {
            EXPECT_EQ(gQVDragAction, 2u) << c.what;
            EXPECT_TRUE(gQVTextCursor.shown && gQVTextCursor.field == field) << c.what;
            // Below the text the timer brings the next lines into view, as often as it runs.
            const QVRectangle content = field->GetContentRect();
            // Ten pixels below the content's bottom edge, where the hovering drop asks for the
            // lines further down.
            gQVDisplay->SetMousePosition(
                QVPoint{int16_t(content.x + 4), int16_t(content.y + content.height + 10)});
            const int32_t before = field->GetVScroll();
            // The timer message is delivered by hand, so nothing waits on the clock. The second
            // run must scroll beyond the first, which shows that the scrolling goes on while the
            // drop stays there.
            field->Timer(QVNAME("internal2"), nullptr);
            const int32_t once = field->GetVScroll();
            field->Timer(QVNAME("internal2"), nullptr);
            EXPECT_GT(once, before) << c.what;
            EXPECT_GT(field->GetVScroll(), once) << c.what;
        }
        field->Leave();
        dispatcher->DragLeave(nullptr);
        EXPECT_EQ(field->GetState() & kQVControlStateTextDrop, 0u) << c.what;
        EXPECT_FALSE(gQVTextCursor.shown && gQVTextCursor.field == field) << c.what;
        // Without the drop the timer scrolls no more.
        const int32_t after = field->GetVScroll();
        // The same message after the drop has left must not move the text.
        field->Timer(QVNAME("internal2"), nullptr);
        EXPECT_EQ(field->GetVScroll(), after) << c.what;
    }
    field->SetScriptString(QVSTR(""));
    field->SetFlags(false, kQVFieldFlagLockText);
}

TEST_F(FieldPointerTest, AnArmedListFocusesTheLineAfterTheFirstInViewOnABarRelease) {
    std::string text;
    for (int i = 0; i < 30; ++i)
        text += "line " + std::to_string(i) + "\n";
    SetText(field, text);
    field->SetFlags(
        true, uint32_t(kQVFieldFlagListBehavior) | kQVFieldFlagAutoArm | kQVFieldFlagLockText);
    field->SetOwnScrollbar(false, true);
    ASSERT_NE(field->GetVScrollbar(), nullptr);
    (void)field->ScrollVertically(50, false);
    const QVRectangle bar = field->GetVScrollbar()->GetRect();
    // Across the middle of the bar and 20 pixels above its lower end, so the press goes to the bar
    // and not to a line of the list.
    const QVPoint at{int16_t(bar.x + bar.width / 2), int16_t(bar.y + bar.height - 20)};
    gQVDisplay->SetMousePosition(at);
    gQVDisplay->SetClickPosition(at);
    (void)field->MouseMove(at.x, at.y);
    ASSERT_TRUE(field->MouseDown(1));
    ASSERT_TRUE(field->MouseUp(1, false));
    ASSERT_GT(field->GetVScroll(), 0);
    int32_t index = 0, above = 0;
    // The height within the text that lies at the top edge of the view: the edge minus the place
    // where the scrolled text begins. If the edge is level with the unscrolled text, this is just
    // the scroll itself.
    const int32_t top = field->GetContentRect().y -
                        (field->GetTextOriginY() + field->GetTopMargin() - field->GetVScroll());
    ASSERT_NE(field->FindParagraphAtHeight(top, index, above), nullptr);
    // The first line in view may be partly hidden, so the release picks the one after it.
    EXPECT_EQ(field->GetSelectionStart().paragraph, index + 1);
}

TEST_F(FieldPointerTest, TheSquareBetweenTwoBarsIsOutsideTheField) {
    // The first flag chooses the direction, false for the vertical bar and true for the horizontal
    // one.
    field->SetOwnScrollbar(false, true);
    field->SetOwnScrollbar(true, true);
    ASSERT_NE(field->GetVScrollbar(), nullptr);
    const QVRectangle v = field->GetVScrollbar()->GetRect();
    const QVRectangle inside = field->GetContentRect();
    EXPECT_TRUE(field->MouseMove(int16_t(inside.x + 2), int16_t(inside.y + 2)));
    // In line with the vertical bar and 4 pixels above the field's lower edge, which falls in the
    // square that neither bar covers. A false from MouseMove there means the point counts as
    // outside the field.
    const int16_t corner_x = int16_t(v.x + v.width / 2);
    const int16_t corner_y = int16_t(field->GetRect().y + field->GetRect().height - 4);
    EXPECT_FALSE(field->MouseMove(corner_x, corner_y));
}

TEST_F(FieldPointerTest, AClickPlacesTheCursorAndEndsTheUndoOfTyping) {
    Focus("hello world", 11, 11);
    if (Unmeasured()) GTEST_SKIP() << "text measures 0 without a platform font system";
    TypeKeys("!");
    EXPECT_EQ(UndoSteps(), 1u);
    MouseAtStart();
    // The click moves the cursor from behind the typed mark to the start, which changes the
    // selection once.
    Click();
    EXPECT_EQ(Marked(), "|hello world!");
    EXPECT_EQ(Count("selectionChanged"), 1u);
    EXPECT_EQ(Count("mouseDown"), 0u) << "an editable field sends no mouse messages";
    EXPECT_EQ(Count("mouseUp"), 0u);
    EXPECT_EQ(UndoSteps(), 0u) << "the end of a mouse selection clears the undo list";
}

TEST_F(FieldPointerTest, APressInsideTheSelectionKeepsItUntilTheRelease) {
    Focus("hello world", 0, 5);
    if (Unmeasured()) GTEST_SKIP() << "text measures 0 without a platform font system";
    // The point lies within the selected "hello", so the press could be the beginning of a drag.
    // The field just notes that state, and the release without a move then places the cursor and
    // drops the state.
    MouseAtStart();
    EXPECT_TRUE(field->MouseDown(1));
    EXPECT_EQ(Marked(), "[hello] world") << "a drag of it may follow";
    EXPECT_NE(field->GetState() & kQVControlStateTextDrag, 0u);
    EXPECT_TRUE(field->MouseUp(1, false));
    EXPECT_EQ(Marked(), "|hello world");
    EXPECT_EQ(field->GetState() & kQVControlStateTextDrag, 0u);
}

TEST_F(FieldPointerTest, DoubleAndTripleClicksSelectAWordAndALine) {
    Focus("hello world\nnext", 3, 3);
    if (Unmeasured()) GTEST_SKIP() << "text measures 0 without a platform font system";
    MouseAtStart();
    Click();
    EXPECT_TRUE(field->DoubleDown(1));
    EXPECT_TRUE(field->DoubleUp(1));
    EXPECT_EQ(Marked(), "[hello] world\nnext");
    // The note is set around the press alone, as it is what makes this press count as the third
    // click.
    gQVDisplay->NoteThirdClick(true);
    EXPECT_TRUE(field->MouseDown(1));
    gQVDisplay->NoteThirdClick(false);
    EXPECT_TRUE(field->MouseUp(1, false));
    EXPECT_EQ(Marked(), "[hello world\n]next") << "the line with its break";
}

TEST_F(FieldPointerTest, WithoutAutoHiliteAPressLeavesTheSelection) {
    Focus("hello world", 6, 11);
    field->SetFlags(true, kQVFieldFlagNoAutoHilite);
    // The click lands at the start of the line, away from the selected word, and would have moved
    // the cursor there without the flag.
    MouseAtStart();
    Click();
    EXPECT_EQ(Marked(), "hello [world]");
}

TEST_F(FieldPointerTest, ALockedFieldSendsTheMouseMessages) {
    SetText(field, "words");
    field->SetFlags(true, kQVFieldFlagLockText);
    card->messages.clear();
    MouseAtStart();
    Click();
    EXPECT_EQ(Count("mouseDown"), 1u);
    EXPECT_EQ(Count("mouseUp"), 1u);
    EXPECT_TRUE(field->MouseDown(1));
    // The press is completed by a release marked as no click, so mouseRelease is sent for it.
    EXPECT_TRUE(field->MouseUp(1, true));
    EXPECT_EQ(Count("mouseRelease"), 1u) << "a release that completes no click";
}

}  // namespace

namespace {

// The pointer over a field sets the cursor of the stack's window: the text cursor over editable
// text, the arrow over the active field's selection, the tool's again outside the text.
class FieldPointerShapeTest : public FieldPointerTest {
protected:
    void SetUp() override {
        FieldPointerTest::SetUp();
        if (HasFatalFailure()) return;
        // The cursor shape is set on a window, so the stack is closed and opened again in a mode
        // that gives it one. The checks make sure that the window exists and that the field opened
        // again with it.
        card->Close();
        stack->Close();
        ASSERT_EQ(stack->OpenInMode({0, 0, 400, 300}, 1, nullptr, 0, 0), 1u);
        ASSERT_NE(stack->GetWindowRecord(), nullptr);
        ASSERT_NE(field->GetOpenCount(), 0u);
    }
    // Reads the cursor last set on the stack's window, without asking the platform.
    QVCursor* Shown() { return static_cast<QVWindow*>(stack->GetWindowRecord())->cursor; }
    QVCursor* Standard(uint32_t index) { return gQVDisplay->GetStandardCursor(index); }
    // The pointer over the first line at a part of the text's width.
    void MoveTo(double part) {
        // The part is a share of the text's width, so the width is computed first. With "hello
        // world" selected from 6 to 11, 0.2 falls before the selection and 0.8 inside it.
        field->ComputeExtents(false);
        const QVPoint at{int16_t(field->GetTextOriginX() + field->GetTextWidth() * part),
                         int16_t(field->GetTextOriginY() + field->GetParagraphTop(0) + 2)};
        gQVDisplay->SetMousePosition(at);
        (void)field->MouseMove(at.x, at.y);
    }
};

TEST_F(FieldPointerShapeTest, ThePointerShapeFollowsTheTextAndTheSelection) {
    Focus("hello world", 6, 11);
    if (Unmeasured()) GTEST_SKIP() << "text measures 0 without a platform font system";
    const QVCursor* tool = stack->GetToolCursor();
    // If the tool's cursor were the text cursor too, the checks below could not tell one from the
    // other.
    ASSERT_NE(tool, Standard(kQVCursorIBeam));
    MoveTo(0.2);
    EXPECT_EQ(Shown(), Standard(kQVCursorIBeam)) << "beside the selection";
    MoveTo(0.8);
    EXPECT_EQ(Shown(), Standard(kQVCursorArrow)) << "over the selection";
    EXPECT_TRUE(stack->ShowsSelectionPointer());
    MoveTo(0.3);
    EXPECT_EQ(Shown(), Standard(kQVCursorIBeam));
    EXPECT_FALSE(stack->ShowsSelectionPointer());
    // Outside the text the count of fields under the pointer is back to none.
    (void)field->MouseMove(int16_t(field->GetRect().x - 5), int16_t(field->GetRect().y - 5));
    EXPECT_EQ(Shown(), stack->GetToolCursor());
    EXPECT_EQ(Shown(), tool);
    // A locked field keeps the tool's cursor over its text.
    field->SetFlags(true, kQVFieldFlagLockText);
    MoveTo(0.2);
    EXPECT_EQ(Shown(), tool);
    field->SetFlags(false, kQVFieldFlagLockText);
    // Closing the field under the pointer gives the tool's cursor back.
    MoveTo(0.2);
    EXPECT_EQ(Shown(), Standard(kQVCursorIBeam));
    // Closing takes the field away without any move of the pointer, so the close itself must
    // restore the cursor.
    card->Close();
    EXPECT_EQ(Shown(), tool);
    // TearDown closes the card, so it is opened again to keep the opens and closes even.
    ASSERT_EQ(card->Open(), 1u);
}

}  // namespace
