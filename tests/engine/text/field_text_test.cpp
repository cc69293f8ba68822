// A field's text: its plain and styled-array forms, typed and composed text, copy and cut
// through the system clipboard (a local platform clipboard) and back as paragraphs, and the
// chunk descriptions of character ranges.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "engine/exec/sort.h"
#include "engine/objects/event_queue.h"
#include "engine/objects/input_state.h"
#include "engine/platform/clipboard.h"
#include "engine/platform/local_clipboard.h"
#include "engine/platform/platform_clients.h"
#include "engine/platform/window_input.h"
#include "engine/script/edit_calls.h"
#include "engine/script/property_value.h"
#include "engine/script/script_host.h"
#include "engine/text/field.h"
#include "engine/text/paragraph.h"
#include "engine/text/styled_text.h"
#include "foundation/array.h"
#include "foundation/memory_testing.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "tests/engine/objects/card_fixture.h"
#include "tests/engine/platform/clipboard_bytes.h"

namespace {

// Stands for "to the end" as a range's end, since ends past the text are clipped to it. Given as
// both start and end of a replacement it means the very end, so ReplaceText(0, kWhole, kWhole,
// ...) appends.
constexpr int32_t kWhole = std::numeric_limits<int32_t>::max();

// Decodes UTF-8 into UTF-16 code units, the unit in which the field counts its offsets, so model
// strings and selections can be indexed alike. The four bytes F0 9F 98 80 become two units, a
// surrogate pair. Bytes that don't decode give an empty string rather than a failure.
std::u16string U16(const std::string& utf8) {
    QVAutoStringRef string;
    QVAutoDataRef bytes(MakeData(utf8));
    std::u16string units;
    if (!QVStringDecode(bytes, kQVStringEncodingUTF8, false, string.Out())) return units;
    for (uint32_t i = 0; i < QVStringGetLength(string); ++i)
        units += QVStringGetCharAtIndex(string, i);
    return units;
}

// The caller owns the returned reference: it either goes into a QVAutoStringRef or is handed to
// Array or List, which release it after storing. A failed creation is reported as a test failure
// here.
QVStringRef Str(const std::string& utf8) {
    std::u16string units = U16(utf8);
    QVStringRef string = nullptr;
    EXPECT_TRUE(QVStringCreateWithChars(units.data(), units.size(), string));
    return string;
}

// The way back from a model string to UTF-8, so that comparisons with the field's text print
// readably when they differ.
std::string Utf8Of(const std::u16string& units) {
    QVAutoStringRef string;
    EXPECT_TRUE(QVStringCreateWithChars(units.data(), units.size(), string.Out()));
    return Utf8(string);
}

// A ring of paragraphs the test owns.
struct Ring {
    Ring() = default;
    // Copying is ruled out because two rings with the same head would both delete its paragraphs.
    Ring(const Ring&) = delete;
    Ring& operator=(const Ring&) = delete;
    ~Ring() { Reset(); }
    // Also called by hand before the same head receives another result, since the functions that
    // fill it overwrite the pointer and the old paragraphs would leak.
    void Reset() { QVRingListDeleteAll(head); }
    QVParagraph* head = nullptr;
};

// Works for paragraphs and for the runs of a paragraph alike. The callback's result tells the walk
// to go on, and ++count != 0 is simply a true value that counts on the way.
template <typename Node>
size_t RingCount(Node* ring) {
    size_t count = 0;
    (void)QVRingListEach(ring, [&](Node*) { return ++count != 0; });
    return count;
}

// The paragraphs' texts joined by " / ", with "*" after a run's text for each bold run.
std::string ShowRing(QVParagraph* ring) {
    // The text is put together from the runs' own ranges, not from the paragraph's whole text, so
    // a run with a wrong index or size shows up in the result. A bold "two" after a plain "one "
    // reads "one two*", and two paragraphs read "a / b".
    std::string out;
    bool first = true;
    (void)QVRingListEach(ring, [&](QVParagraph* p) {
        if (!first) out += " / ";
        first = false;
        (void)QVRingListEach(p->GetBlocks(), [&](QVBlock* block) {
            QVAutoStringRef piece;
            EXPECT_TRUE(QVStringCopySubstring(
                p->GetText(), QVRange{uint32_t(block->GetIndex()), uint32_t(block->GetSize())},
                piece.Out()));
            out += Utf8(piece);
            uint16_t style;
            // Only the low four bits of the style are compared, and 7 there counts as bold. The
            // 0x57 that the typing test sets therefore shows a "*", as 0x57 & 0xF is 7. A run that
            // leaves its style unset shows none.
            if (block->GetTextStyle(style) && (style & 0xF) == 7) out += "*";
            return true;
        });
        return true;
    });
    return out;
}

class FieldTextTest : public CardTest {
protected:
    void SetUp() override {
        CardTest::SetUp();
        // A fatal failure in the base's SetUp leaves only that function, so it has to be asked for
        // here before the stack is used.
        if (HasFatalFailure()) return;
        card = AddCard<RecordingCard>(stack, "one");
        field = Place(card, new QVField, "f");
        // The tests rely on these numbers: the composition rectangle is worked out from 10 and 20,
        // the mouse test's point 50,50 lies inside, and a second field placed at y 130 starts
        // below this one's bottom at 120.
        field->SetRect(QVRectangle{10, 20, 200, 100});
        // The system clipboard over a local one, so that every build copies within the test.
        saved_ = gQVClipboard;
        gQVClipboard = QVClipboard::Create(new QVLocalClipboard, false);
        ASSERT_NE(gQVClipboard, nullptr);
    }
    void TearDown() override {
        // TearDown runs even after a SetUp that returned early. saved_ is then still null and no
        // clipboard of this test's own was put in place, so nothing may be released.
        if (saved_ != nullptr) {
            gQVClipboard->Release();
            gQVClipboard = saved_;
        }
        // The composition is a global, so a test that stops halfway through composing would
        // otherwise leave it active, naming a field of this test, for the next one.
        gQVComposition = QVComposition{};
        CardTest::TearDown();
    }

    // Turns the text into paragraphs and gives them to the field, which keeps them: the ring is
    // not deleted here. An assertion that fails in this helper leaves the helper but not the test
    // that called it.
    void SetText(const std::string& text) {
        QVParagraph* paragraphs = nullptr;
        QVAutoStringRef string(Str(text));
        ASSERT_TRUE(field->ParagraphsFromText(string, paragraphs));
        field->SetParagraphs(paragraphs);
    }
    // "(fails)" keeps a failed read apart from a text that is empty.
    std::string Text() {
        QVAutoStringRef text;
        return field->GetTextOfParagraphs(field->GetParagraphs(), 0, kWhole, text.Out())
                   ? Utf8(text)
                   : "(fails)";
    }
    // The field's text with the selection shown as [ and ], or | for a bare cursor.
    std::string Marked() {
        // The text goes through UTF-16 because the selection's offsets count code units; inserting
        // at those offsets into UTF-8 would cut characters outside ASCII.
        QVAutoStringRef text;
        EXPECT_TRUE(field->GetTextOfParagraphs(field->GetParagraphs(), 0, kWhole, text.Out()));
        std::u16string units = U16(Utf8(text));
        int32_t start, end;
        field->GetSelectedRange(start, end);
        if (start == end) return Utf8Of(units.insert(size_t(start), u"|"));
        // The end is marked before the start, so that the first insertion doesn't shift the
        // second. For "alpha" with 1 to 3 selected, "]" at 3 gives "alp]ha" and "[" at 1 then
        // gives "a[lp]ha".
        units.insert(size_t(end), u"]");
        return Utf8Of(units.insert(size_t(start), u"["));
    }
    void Type(const std::string& text) {
        QVAutoStringRef string(Str(text));
        field->InsertText(string);
    }
    std::string Describe(int32_t start, int32_t end, bool in_chars = false) {
        QVAutoStringRef text;
        return field->DescribeCharRange(start, end, text.Out(), in_chars) ? Utf8(text) : "(fails)";
    }
    std::string ClipboardText() {
        QVAutoStringRef text;
        return gQVClipboard->CopyAsText(text.Out()) ? Utf8(text) : "(fails)";
    }
    // Counts the messages the card has recorded since the test began that equal the given one in
    // full. The record isn't cleared between steps, so expected counts add up over a test.
    size_t Count(const std::string& message) {
        size_t count = 0;
        for (const std::string& sent : card->messages)
            count += sent == message;
        return count;
    }

    RecordingCard* card = nullptr;
    QVField* field = nullptr;

private:
    QVClipboard* saved_ = nullptr;
};

TEST_F(FieldTextTest, PlainTextIsOneParagraphPerLineAndReadsBackTheSame) {
    // The texts cover no text at all, a break at the end, breaks alone and a character of two code
    // units; each has to come back without a break added or lost.
    for (const char* text :
         {"", "one", "one\ntwo", "ends with a break\n", "\n\n", "h\xC3\xA9 \xF0\x9F\x98\x80"}) {
        SetText(text);
        EXPECT_EQ(Text(), text);
    }
    SetText("a\nbc\n");
    // Two line breaks make three paragraphs, the last of them empty: that empty paragraph is what
    // keeps the final break when the text is read back.
    EXPECT_EQ(RingCount(field->GetParagraphs()), 3u);
    // Offsets run through the paragraphs with one for each line break: a is 0, the break 1, b 2, c
    // 3, the last break 4. So 0 to 2 takes "a" and its break, 1 to 4 starts with the break, and 3
    // to 3 is empty.
    const struct {
        int32_t first, last;
        const char* expected;
    } ranges[] = {{0, 1, "a"}, {0, 2, "a\n"}, {1, 4, "\nbc"},
                  {2, 3, "b"}, {3, 3, ""},    {2, kWhole, "bc\n"}};
    for (const auto& r : ranges) {
        QVAutoStringRef text;
        ASSERT_TRUE(
            field->GetTextOfParagraphs(field->GetParagraphs(), r.first, r.last, text.Out()));
        EXPECT_EQ(Utf8(text), r.expected) << r.first << " to " << r.last;
    }
}

// ---- Styled arrays ----

QVArrayRef Array(std::initializer_list<std::pair<const char*, QVValueRef>> pairs) {
    QVArrayRef array = nullptr;
    EXPECT_TRUE(QVArrayCreateMutable(array));
    for (const auto& [key, value] : pairs) {
        EXPECT_TRUE(QVArrayStoreValue(array, false, QVNAME(key), value));
        QVValueRelease(value);
    }
    return array;
}

// Builds a list in the form scripts use, with elements numbered from 1: the index is raised before
// it is used, so the first value goes to 1. Like Array, it releases each value it has stored.
QVArrayRef List(std::initializer_list<QVValueRef> values) {
    QVArrayRef array = nullptr;
    EXPECT_TRUE(QVArrayCreateMutable(array));
    int32_t index = 0;
    for (QVValueRef value : values) {
        EXPECT_TRUE(QVArrayStoreValueAtIndex(array, ++index, value));
        QVValueRelease(value);
    }
    return array;
}

// Without a style the "style" key is left out altogether, not stored empty. A given style belongs
// to the run afterwards and must not be used or released by the caller.
QVValueRef RunOf(const char* text, QVArrayRef style = nullptr) {
    if (style == nullptr) return Array({{"text", Str(text)}});
    return Array({{"text", Str(text)}, {"style", style}});
}

// A paragraph element is told from a bare run by its "runs" key; its style, when given, is passed
// on to Array in the same way as a run's.
QVValueRef ParagraphOf(std::initializer_list<QVValueRef> runs, QVArrayRef style = nullptr) {
    if (style == nullptr) return Array({{"runs", List(runs)}});
    return Array({{"runs", List(runs)}, {"style", style}});
}

// Follows a path of keys through nested arrays and shows the value at its end as text. {"1",
// "runs", "2", "text"} is the text of the first paragraph's second run. "(none)" means a step
// found nothing or met something that is no array; "(not text)" means a value is there, but is
// neither a number nor a string. Nothing fetched is released, so the array must outlive the call.
std::string Fetched(QVArrayRef array, std::initializer_list<const char*> path) {
    QVValueRef value = array;
    for (const char* key : path) {
        QVArrayRef at = static_cast<QVArrayRef>(value);
        if (value == nullptr || QVValueGetTypeCode(value) != kQVValueTypeCodeArray) return "(none)";
        // A key that starts with 1 to 9 is taken as a list index and anything else as a name,
        // which works because none of the style keys starts with a digit.
        bool found = key[0] >= '1' && key[0] <= '9'
                         ? QVArrayFetchValueAtIndex(at, std::atoi(key), value)
                         : QVArrayFetchValue(at, false, QVNAME(key), value);
        if (!found) return "(none)";
    }
    if (QVValueGetTypeCode(value) == kQVValueTypeCodeNumber)
        return std::to_string(QVNumberFetchAsInteger(static_cast<QVNumberRef>(value)));
    if (QVValueGetTypeCode(value) != kQVValueTypeCodeString) return "(not text)";
    return Utf8(static_cast<QVStringRef>(value));
}

TEST_F(FieldTextTest, StyledArraysImportAsTheirRunsAndParagraphs) {
    const struct {
        const char* what;
        QVArrayRef array;
        const char* expected;
    } cases[] = {
        {"an empty list gives no paragraphs", List({}), ""},
        {"a line feed in a run starts a paragraph", List({ParagraphOf({RunOf("a\nb")})}), "a / b"},
        {"a bold run",
         List({ParagraphOf({RunOf("x"), RunOf("y", Array({{"textStyle", Str("bold")}}))})}), "xy*"},
        {"a run with a style and no text adds nothing",
         List({ParagraphOf(
             {RunOf(""), RunOf("", Array({{"textStyle", Str("bold")}})), RunOf("z")})}),
         "z"},
        {"runs without a paragraph element after one start one paragraph and share it",
         List({ParagraphOf({RunOf("p")}), RunOf("q"), RunOf("r")}), "p / qr"},
        {"nested lists are read in their place",
         List({List({ParagraphOf({RunOf("in")})}), ParagraphOf({RunOf("out")})}), "in / out"},
        {"elements that are no arrays are passed over",
         List({Str("stray"), ParagraphOf({RunOf("kept")})}), "kept"},
        {"unicodeText stands in for an empty text",
         List({ParagraphOf({Array({{"text", Str("")}, {"unicodeText", Str("u")}})})}), "u"},
    };
    for (const auto& c : cases) {
        // Takes over the table's reference, so each array is released at the end of its round.
        QVAutoArrayRef array(c.array);
        Ring paragraphs;
        // Starts with the opposite of the expected answer, here and in the reverse check for
        // values that are no lists, so that the test passes only if the import really writes it.
        bool is_list = false;
        ASSERT_TRUE(QVStyledArrayToParagraphs(field, array, paragraphs.head, is_list)) << c.what;
        EXPECT_TRUE(is_list) << c.what;
        EXPECT_EQ(ShowRing(paragraphs.head), c.expected) << c.what;
        (void)QVRingListEach(paragraphs.head, [&](QVParagraph* p) {
            // Imported paragraphs already name the field as their parent although they aren't in
            // it yet and the test still owns them.
            EXPECT_EQ(p->GetParent(), field) << c.what;
            return true;
        });
    }
    // Lists nested deeper than stored arrays may be are passed over.
    for (const auto& [levels, expected] : {std::pair{10, "deep"}, std::pair{1100, ""}}) {
        // Each pass wraps the list once more. Ten wrappings are still read, while 1100 give no
        // paragraphs, and even then the import reports success: too deep a nesting is skipped, not
        // treated as an error.
        QVArrayRef nested = List({ParagraphOf({RunOf("deep")})});
        for (int i = 0; i < levels; ++i)
            nested = List({nested});
        QVAutoArrayRef held(nested);
        Ring paragraphs;
        bool is_list = false;
        ASSERT_TRUE(QVStyledArrayToParagraphs(field, held, paragraphs.head, is_list));
        EXPECT_EQ(ShowRing(paragraphs.head), expected) << levels << " levels";
    }
    // What is no list gives no paragraphs.
    QVAutoArrayRef not_a_list(Array({{"text", Str("x")}}));
    // An array that has keys but no list elements, and a plain string. Neither is an error: the
    // call returns true, clears is_list and leaves the head null, so a caller has to look at
    // is_list to tell this from an empty list.
    for (QVValueRef value : {QVValueRef(not_a_list.Get()), QVValueRef(QVSTR("text"))}) {
        Ring paragraphs;
        bool is_list = true;
        ASSERT_TRUE(QVStyledArrayToParagraphs(field, value, paragraphs.head, is_list));
        EXPECT_FALSE(is_list);
        EXPECT_EQ(paragraphs.head, nullptr);
    }
}

TEST_F(FieldTextTest, StyledRunAttributesAndParagraphAttributesAreRead) {
    // The values are given as strings, numbers and colours included, so this covers their
    // conversion as well as their storage. The line feed in the run makes two paragraphs out of
    // one element.
    QVAutoArrayRef array(
        List({ParagraphOf({RunOf("a\nb", Array({{"textFont", Str("Courier,Bold")},
                                                {"textSize", Str("14")},
                                                {"textColor", Str("255,0,0")},
                                                {"backgroundColor", Str("0,0,255")},
                                                {"textShift", Str("-2")},
                                                {"linkText", Str("go")},
                                                {"textStyle", Str("italic,underline")}}))},
                          Array({{"textAlign", Str("right")},
                                 {"listStyle", Str("decimal")},
                                 {"listDepth", Str("2")},
                                 {"leftIndent", Str("7")},
                                 {"listIndex", Str("5")}}))}));
    Ring paragraphs;
    bool is_list = false;
    ASSERT_TRUE(QVStyledArrayToParagraphs(field, array, paragraphs.head, is_list));
    ASSERT_NE(paragraphs.head, nullptr);
    ASSERT_EQ(RingCount(paragraphs.head), 2u);
    // Both halves of the split run must carry the full set of run and paragraph attributes, as if
    // each had been written out; the list index checked after the loop is the exception.
    for (QVParagraph* p : {paragraphs.head, paragraphs.head->Next()}) {
        ASSERT_TRUE(p->HasAttributes());
        EXPECT_EQ(p->GetAttributes()->GetTextAlign(), 2u);
        EXPECT_EQ(p->GetListStyle(), uint32_t(kQVListStyleDecimal));
        EXPECT_EQ(p->GetListDepth(), 1u) << "depth 2, stored less one";
        EXPECT_EQ(p->GetLeftIndent(), 7);
        ASSERT_EQ(RingCount(p->GetBlocks()), 1u);
        const QVBlock& b = *p->GetBlocks();
        QVNameRef font;
        ASSERT_TRUE(b.GetTextFont(font));
        EXPECT_EQ(Utf8(QVNameGetString(font)), "Courier") << "only up to the comma";
        uint16_t size, style;
        ASSERT_TRUE(b.GetTextSize(size));
        EXPECT_EQ(size, 14);
        QVColor color;
        ASSERT_TRUE(b.GetTextColor(color));
        // A colour's channels are 16 bits wide while the array gives 0 to 255, so the upper byte
        // is compared: 255 in the array is 255 after the shift by 8.
        EXPECT_EQ(color.red >> 8, 255);
        EXPECT_EQ(color.blue, 0);
        ASSERT_TRUE(b.GetBackgroundColor(color));
        EXPECT_EQ(color.blue >> 8, 255);
        int16_t shift;
        ASSERT_TRUE(b.GetTextShift(shift));
        EXPECT_EQ(shift, -2);
        EXPECT_EQ(Utf8(b.GetLinkText()), "go");
        ASSERT_TRUE(b.GetTextStyle(style));
        // Both bits of the mask must be set, one alone is not enough; other bits of the style are
        // not looked at.
        EXPECT_EQ(style & 0x1100, 0x1100);
    }
    EXPECT_EQ(paragraphs.head->GetListIndex(), 5u);
    EXPECT_EQ(paragraphs.head->Next()->GetListIndex(), 0u)
        << "the paragraph a line feed starts keeps no list index";
}

TEST_F(FieldTextTest, ParagraphStyleArraysSetEveryAttributeAndPassOverWhatDoesNotConvert) {
    QVAutoArrayRef array(
        List({ParagraphOf({RunOf("x")}, Array({{"textAlign", Str("justify")},
                                               {"listStyle", Str("lower roman")},
                                               {"listDepth", Str("17")},  // refused by the setter
                                               {"listIndent", Str("-4")},
                                               {"rightIndent", Str("three")},  // no number
                                               {"spaceAbove", Str("6")},
                                               {"tabStops", Str("10,30")},
                                               {"tabAlign", Str("right,center")},
                                               {"borderWidth", Str("2")},
                                               {"borderColor", Str("0,128,255")},
                                               {"hGrid", Str("true")},
                                               {"dontWrap", Str("maybe")},  // no boolean
                                               {"padding", Str("3")},
                                               {"listIndex", Str("1")},
                                               {"hidden", Str("true")}}))}));
    Ring paragraphs;
    bool is_list = false;
    ASSERT_TRUE(QVStyledArrayToParagraphs(field, array, paragraphs.head, is_list));
    ASSERT_NE(paragraphs.head, nullptr);
    const QVParagraph& p = *paragraphs.head;
    // One style array mixes values that convert, values that don't and one the setter refuses. The
    // checks below show that a bad value costs only its own attribute and that the keys after it
    // are still read.
    ASSERT_TRUE(p.HasAttributes());
    const QVParagraphAttributes& a = *p.GetAttributes();
    EXPECT_EQ(a.GetTextAlign(), 3u);
    EXPECT_EQ(p.GetListStyle(), uint32_t(kQVListStyleLowerRoman));
    EXPECT_EQ(p.GetListDepth(), 0u) << "a first style gives depth 1; 17 is refused";
    EXPECT_TRUE(p.HasAttribute(kQVParagraphAttrListIndent));
    // A list indent is kept in the same member as a first indent, so it takes the attribute flag
    // checked just before to tell which of the two the -4 is.
    EXPECT_EQ(a.indent, -4);
    // "three" leaves the attribute unset rather than set to 0, so the paragraph still falls back
    // to the field's own indent.
    EXPECT_FALSE(p.HasAttribute(kQVParagraphAttrRightIndent));
    EXPECT_EQ(p.GetSpaceAbove(), 6);
    ASSERT_EQ(a.tab_count, 2u);
    EXPECT_EQ(a.tabs[0], 10);
    EXPECT_EQ(a.tabs[1], 30);
    ASSERT_EQ(a.tab_alignment_count, 2u);
    // Tab alignments use the same numbers as the text alignment: right is 2, as in the test
    // before, and center is 1.
    EXPECT_EQ(a.tab_alignments[0], 2u);
    EXPECT_EQ(a.tab_alignments[1], 1u);
    EXPECT_EQ(p.GetBorderWidth(), 2u);
    // "0,128,255" is packed with red on top of blue under a full upper byte: FF, then 00, 80 and
    // FF, since 128 is hexadecimal 80.
    EXPECT_EQ(a.border_color, 0xFF0080FFu);
    EXPECT_TRUE(p.HasAttribute(kQVParagraphAttrHGrid));
    EXPECT_FALSE(p.HasAttribute(kQVParagraphAttrDontWrap));
    EXPECT_EQ(p.GetPadding(), 3u);
    EXPECT_EQ(p.GetListIndex(), 1u) << "below 2 stores 1";
    EXPECT_TRUE(p.IsHidden());
}

TEST_F(FieldTextTest, StyledArraysExportWhatThePiecesHold) {
    QVAutoArrayRef array(
        List({ParagraphOf({RunOf("plain "), RunOf("bold", Array({{"textStyle", Str("bold")},
                                                                 {"textColor", Str("1,2,3")}}))},
                          Array({{"textAlign", Str("center")}})),
              ParagraphOf({RunOf("second")})}));
    Ring paragraphs;
    bool is_list = false;
    ASSERT_TRUE(QVStyledArrayToParagraphs(field, array, paragraphs.head, is_list));
    QVAutoArrayRef out;
    // With the last argument false the export writes what the runs and paragraphs themselves hold,
    // which is why the plain run and the second paragraph come out below without a style.
    ASSERT_TRUE(field->ExportStyledArrayOf(paragraphs.head, 0, kWhole, false, false, out.Out()));
    EXPECT_EQ(QVArrayGetCount(out), 2u);
    EXPECT_EQ(Fetched(out, {"1", "style", "textAlign"}), "center");
    EXPECT_EQ(Fetched(out, {"1", "runs", "1", "text"}), "plain ");
    EXPECT_EQ(Fetched(out, {"1", "runs", "1", "style"}), "(none)") << "a plain run has no style";
    EXPECT_EQ(Fetched(out, {"1", "runs", "2", "text"}), "bold");
    EXPECT_EQ(Fetched(out, {"1", "runs", "2", "style", "textStyle"}), "bold");
    EXPECT_EQ(Fetched(out, {"1", "runs", "2", "style", "textColor"}), "1,2,3");
    EXPECT_EQ(Fetched(out, {"2", "style"}), "(none)");
    EXPECT_EQ(Fetched(out, {"2", "runs", "1", "text"}), "second");
    // A range cuts the runs; an effective export fills in what is left to the field.
    ASSERT_TRUE(field->ExportStyledArrayOf(paragraphs.head, 3, 8, false, true, out.Out()));
    // The first paragraph is "plain " at 0 to 6 and "bold" at 6 to 10, so 3 to 8 leaves "in " and
    // "bo". The range ends before the second paragraph, hence a single element.
    EXPECT_EQ(QVArrayGetCount(out), 1u);
    EXPECT_EQ(Fetched(out, {"1", "runs", "1", "text"}), "in ");
    EXPECT_EQ(Fetched(out, {"1", "runs", "2", "text"}), "bo");
    // The run has no style of its own, as the first export showed; "plain" comes from the field
    // because this export is an effective one.
    EXPECT_EQ(Fetched(out, {"1", "runs", "1", "style", "textStyle"}), "plain");
    EXPECT_EQ(Fetched(out, {"1", "runs", "1", "style", "textShift"}), "(none)")
        << "a shift is written only when the run has one";
    // An effective export writes every paragraph value but the list ones, the background and
    // the metadata.
    for (const char* key : {"textAlign", "firstIndent", "leftIndent", "rightIndent", "spaceAbove",
                            "spaceBelow", "tabStops", "tabAlign", "borderWidth", "borderColor",
                            "hGrid", "vGrid", "dontWrap", "padding", "hidden"})
        EXPECT_NE(Fetched(out, {"1", "style", key}), "(none)") << key;
    for (const char* key : {"listStyle", "listDepth", "listIndent", "listIndex", "backgroundColor"})
        EXPECT_EQ(Fetched(out, {"1", "style", key}), "(none)") << key;
    EXPECT_EQ(Fetched(out, {"1", "style", "leftIndent"}), "0");
    EXPECT_EQ(Fetched(out, {"1", "style", "hGrid"}), "(not text)") << "a boolean";
    // Exported and imported again, the paragraphs are the same.
    ASSERT_TRUE(field->ExportStyledArrayOf(paragraphs.head, 0, kWhole, false, false, out.Out()));
    Ring back;
    ASSERT_TRUE(QVStyledArrayToParagraphs(field, out, back.head, is_list));
    EXPECT_EQ(ShowRing(back.head), ShowRing(paragraphs.head));
    // ShowRing compares only text and boldness, so the colour is checked apart. It belongs to the
    // second run, and the green 2 of "1,2,3" is again in the channel's upper byte.
    QVColor color;
    ASSERT_TRUE(back.head->GetBlocks()->Next()->GetTextColor(color));
    EXPECT_EQ(color.green >> 8, 2);
}

TEST_F(FieldTextTest, StyledArraysCarryMetadataAndListStylesBothWays) {
    QVAutoArrayRef array(List(
        {Array({{"runs", List({Array({{"text", Str("item")}, {"metadata", Str("run data")}}),
                               Array({{"metadata", Str("no text")}})})},
                {"metadata", Str("paragraph data")},
                {"style", Array({{"listStyle", Str("decimal")}, {"listIndent", Str("12")}})}})}));
    Ring paragraphs;
    bool is_list = false;
    ASSERT_TRUE(QVStyledArrayToParagraphs(field, array, paragraphs.head, is_list));
    // The second run element has metadata and no text. It leaves no run behind, which is also why
    // the export at the end finds no second run.
    EXPECT_EQ(ShowRing(paragraphs.head), "item") << "a run of metadata without text adds none";
    QVAutoArrayRef out;
    ASSERT_TRUE(field->ExportStyledArrayOf(paragraphs.head, 0, kWhole, false, false, out.Out()));
    EXPECT_EQ(Fetched(out, {"1", "metadata"}), "paragraph data");
    EXPECT_EQ(Fetched(out, {"1", "runs", "1", "metadata"}), "run data");
    EXPECT_EQ(Fetched(out, {"1", "style", "listStyle"}), "decimal");
    // The input names no depth. Setting a list style on a paragraph without one gives it the first
    // depth, stored as 0 and written as 1.
    EXPECT_EQ(Fetched(out, {"1", "style", "listDepth"}), "1");
    EXPECT_EQ(Fetched(out, {"1", "style", "listIndent"}), "12");
    EXPECT_EQ(Fetched(out, {"1", "style", "firstIndent"}), "(none)")
        << "the list indent takes the first indent's slot";
    EXPECT_EQ(Fetched(out, {"1", "runs", "2"}), "(none)");
}

// ---- Typing and composition ----

TEST_F(FieldTextTest, TypedTextReplacesTheSelectionAndKeepsTheRunsStyle) {
    SetText("hello world");
    // 6 to 11 is "world", so the first typing replaces a selection while the next ones insert at a
    // bare cursor.
    field->SelectRange(6, 11);
    Type("there");
    EXPECT_EQ(Marked(), "hello there|");
    Type("\nnext");
    EXPECT_EQ(Marked(), "hello there\nnext|");
    field->SelectRange(5, 5);
    Type("");
    EXPECT_EQ(Marked(), "hello| there\nnext") << "an empty text does nothing";
    // One message for "there" and one for "\nnext". Selecting sends none, and neither does the
    // empty text.
    EXPECT_EQ(Count("textChanged"), 2u);
    // Typing into a bold run stays bold.
    QVParagraph* first = field->GetParagraphs();
    ASSERT_TRUE(first->SetRunPropertyOfRange(
        0, 5, [](QVBlock& run) { return run.SetTextStyle(0x57, true); }));
    // The cursor stands exactly between the bold "hello" and the plain rest. What is typed there
    // joins the run before the cursor, so "!" comes out bold.
    field->SelectRange(5, 5);
    Type("!");
    EXPECT_EQ(ShowRing(field->GetParagraphs()), "hello!* there / next");
}

TEST_F(FieldTextTest, ComposedTextReplacesItselfUntilItIsCommittedOrRemoved) {
    SetText("ab");
    field->SelectRange(1, 1);
    field->StartComposition();
    EXPECT_TRUE(gQVComposition.active);
    Type("x");
    // While composing, each text stands for the whole composition so far and replaces the one
    // before it: "x" then "xy" gives "axyb", not "axxyb". The start stays at 1 and the length
    // becomes 2.
    Type("xy");
    EXPECT_EQ(Marked(), "axy|b");
    EXPECT_EQ(gQVComposition.start, 1);
    EXPECT_EQ(gQVComposition.length, 2);
    EXPECT_EQ(Count("textChanged"), 0u) << "composing is no typing";
    field->StartComposition();  // once only: the composition stays
    EXPECT_EQ(gQVComposition.length, 2);
    // The first argument says whether the composed text is taken out. Here it is, which brings
    // back the text and the cursor from before the composition.
    field->StopComposition(true, false);
    EXPECT_FALSE(gQVComposition.active);
    EXPECT_EQ(Marked(), "a|b");
    // Stopped without removing, the composed text stays as typed.
    field->StartComposition();
    Type("z");
    field->StopComposition(false, false);
    EXPECT_EQ(Marked(), "az|b");
    EXPECT_EQ(gQVComposition.length, 0);
    // Stopping when not composing changes nothing.
    field->StopComposition(true, true);
    EXPECT_EQ(Marked(), "az|b");
    // Selecting ends a composition before an edit could delete the wrong text.
    field->StartComposition();
    Type("q");
    // The text is "azqb" with "q" still composing. Selecting ends the composition and leaves "q"
    // as ordinary text, so typing "A" replaces the selected "a" and gives "Azqb". Had the
    // composition stayed active, the typing would have replaced "q" as composed text.
    field->SelectRange(0, 1);
    EXPECT_FALSE(gQVComposition.active);
    Type("A");
    EXPECT_EQ(Marked(), "A|zqb");
}

TEST_F(FieldTextTest, ACompositionBelongsToOneFieldAndEndsWithIt) {
    SetText("ab");
    field->SelectRange(2, 2);
    field->StartComposition();
    Type("xy");
    // Another field starting to compose takes the composition over: the first one's composed
    // text stays as typed and is no longer removed or replaced through it.
    QVField* other = Place(card, new QVField, "g");
    other->SelectRange(0, 0);
    other->StartComposition();
    QVAutoStringRef typed(Str("q"));
    other->InsertText(typed);
    // The composition now belongs to the other field, so stopping it through the first one must do
    // nothing: it stays active and the first field keeps its "xy".
    field->StopComposition(true, false);
    EXPECT_TRUE(gQVComposition.active);
    EXPECT_EQ(Text(), "abxy");
    QVRectangle rect{};
    EXPECT_FALSE(field->GetCompositionRect(rect, -1));
    EXPECT_TRUE(other->GetCompositionRect(rect, -1));
    other->StopComposition(true, false);
    EXPECT_FALSE(gQVComposition.active);
    {
        // A field that is on no card, destroyed while it composes. Its destructor has to clear the
        // global composition, or that would go on pointing to a field that no longer exists.
        QVField scratch;
        scratch.StartComposition();
        EXPECT_TRUE(gQVComposition.active);
    }
    EXPECT_FALSE(gQVComposition.active) << "a field that goes ends its composition";
    EXPECT_EQ(gQVComposition.field, nullptr);
}

// The composition's rectangle is the paragraph's cursor at that offset where the field shows
// it: from the text origin (2 left of the margin, 6 above the border's inside), 1 below its
// line's top and 2 shorter than the line; the window asks for it in its device pixels.
TEST_F(FieldTextTest, TheCompositionRectangleIsTheCursorOnTheCard) {
    QVRectangle rect{};
    ASSERT_TRUE(stack->SetCurrentCard(card, false, false));
    card->Open();
    SetText("one\ntwo");
    EXPECT_FALSE(field->GetCompositionRect(rect, -1)) << "not composing";
    field->SelectRange(4, 4);
    field->StartComposition();
    ASSERT_TRUE(field->GetCompositionRect(rect, -1)) << "composing, nothing composed yet";
    QVParagraph* first = field->GetParagraphs();
    const int32_t above = first->GetHeight(field->GetLineHeight());
    const int32_t line = first->Next()->GetHeight(field->GetLineHeight());
    // Makes sure the first line really has a height. Without one, a rectangle on the wrong line
    // would pass the check of the second line's top.
    ASSERT_GT(above, 2);
    // 10 and 20 are the field's place from SetUp; the rest are its border and margins, so the
    // expected place follows them if their defaults change.
    const int32_t left = 10 + field->GetBorderWidth() + field->GetLeftMargin() - 2;
    const int32_t top = 20 + field->GetBorderWidth() - 6 + field->GetTopMargin() + above + 1;
    EXPECT_EQ(rect.x, left);
    EXPECT_EQ(rect.y, top) << "the second line";
    EXPECT_EQ(rect.height, line - 2);
    Type("abc");
    field->SetCompositionCursor(2);
    // An offset of -1 asks for the composition's own cursor, just set to 2, while 0 and up name an
    // offset in the composed text. "abc" has offsets 0 to 3, so 3 still gives a rectangle and 4
    // does not.
    QVRectangle at_cursor{}, at_start{};
    ASSERT_TRUE(field->GetCompositionRect(at_cursor, -1));
    ASSERT_TRUE(field->GetCompositionRect(at_start, 0));
    EXPECT_EQ(at_start.x, left);
#ifndef _WIN32
    // Headless Windows runs have no fonts: every text is 0 wide there.
    EXPECT_GT(at_cursor.x, at_start.x) << "after two composed characters";
#else
    EXPECT_GE(at_cursor.x, at_start.x) << "after two composed characters";
#endif
    EXPECT_EQ(at_cursor.y, top);
    EXPECT_TRUE(field->GetCompositionRect(rect, 3)) << "the composition's end";
    EXPECT_FALSE(field->GetCompositionRect(rect, 4)) << "past the composition";
    // The window's client at twice the density sees everything twice as far and as large.
    QVRectangle window{};
    stack->SetPixelScale(2);
    // Window input is asked for no field by name: it finds the composing one itself and turns the
    // card's coordinates into the window's.
    ASSERT_TRUE(gQVPlatformClients.window_input->CompositionRect(window));
    EXPECT_EQ(window.x, 2 * at_cursor.x);
    EXPECT_EQ(window.y, 2 * at_cursor.y);
    EXPECT_EQ(window.height, 2 * at_cursor.height);
    stack->SetPixelScale(1);
    field->StopComposition(false, false);
    card->Close();
}

TEST_F(FieldTextTest, CompositionEventsReachTheActiveField) {
    SetText("ab");
    // Without an active field nothing takes them.
    const char16_t k[] = u"k";
    ASSERT_TRUE(QVEventQueuePostImeCompose(stack, true, 0, k, 1));
    // Posting only puts the event in the queue, so nothing has reached a field until the queue is
    // run empty.
    while (QVEventQueueDispatchNext()) {
    }
    EXPECT_FALSE(gQVComposition.active);
    field->SelectRange(2, 2);
    // SelectRange has made this the active field, and that is where composition events go. The
    // handle is a pointer that may itself be null, so it is tested before it is read.
    ASSERT_EQ(gQVActiveField != nullptr ? gQVActiveField->Get() : nullptr, field);
    const char16_t ka[] = u"ka";
    ASSERT_TRUE(QVEventQueuePostImeCompose(stack, true, 1, ka, 2));
    while (QVEventQueueDispatchNext()) {
    }
    EXPECT_EQ(Marked(), "abka|");
    EXPECT_TRUE(gQVComposition.active);
    EXPECT_EQ(gQVComposition.cursor, 1);
    const char16_t kana[] = u"\u304B";
    // With false the text is final: it replaces the "ka" being composed and ends the composition.
    // The single textChanged counted below comes from this event; the two before it, one of them
    // with no field to take it, sent none.
    ASSERT_TRUE(QVEventQueuePostImeCompose(stack, false, 0, kana, 1));
    while (QVEventQueueDispatchNext()) {
    }
    EXPECT_EQ(Marked(), "ab\xE3\x81\x8B|");
    EXPECT_FALSE(gQVComposition.active);
    EXPECT_EQ(Count("textChanged"), 1u) << "only the committed text is typed";
    // The window's composition: the result committed, then the text still being composed, its
    // cursor in characters times 2.
    ASSERT_TRUE(gQVPlatformClients.window_input->Compose(4, QVSTR("!"), QVSTR("xyz")));
    EXPECT_EQ(Marked(), "ab\xE3\x81\x8B!xyz|");
    EXPECT_EQ(gQVComposition.cursor, 2);
    QVRectangle rect{};
    EXPECT_TRUE(gQVPlatformClients.window_input->CompositionRect(rect));
    // A null string means there is no text of that kind, while an empty composition is a real one:
    // it takes "xyz" out and ends composing, leaving the "!" committed before.
    ASSERT_TRUE(gQVPlatformClients.window_input->Compose(0, nullptr, QVSTR("")));
    EXPECT_EQ(Marked(), "ab\xE3\x81\x8B!|") << "an empty composition removes the composed text";
    EXPECT_FALSE(gQVPlatformClients.window_input->CompositionRect(rect));
}

// ---- The clipboard ----

TEST_F(FieldTextTest, CopiedTextReadsBackThroughTheClipboardsChains) {
    QVAutoArrayRef array(
        List({ParagraphOf({RunOf("one "), RunOf("two", Array({{"textStyle", Str("bold")}}))}),
              ParagraphOf({RunOf("three")})}));
    QVParagraph* ring = nullptr;
    bool is_list = false;
    ASSERT_TRUE(QVStyledArrayToParagraphs(field, array, ring, is_list));
    field->SetParagraphs(ring);
    // The text is "one two" and "three": "two" is 4 to 7, the line break 7, and "thr" runs from 8
    // to 11. The selection thus starts in a bold run and crosses a paragraph, which the copy has
    // to keep.
    field->SelectRange(4, 11);
    ASSERT_TRUE(field->CopySelection());
    EXPECT_TRUE(gQVClipboard->HasStyledText());
    EXPECT_EQ(ClipboardText(), "two\nthr");
    Ring back;
    ASSERT_TRUE(gQVClipboard->CopyAsParagraphs(field, back.head));
    EXPECT_EQ(ShowRing(back.head), "two* / thr");
    QVAutoArrayRef styled;
    ASSERT_TRUE(gQVClipboard->CopyAsStyledTextArray(styled.Out()));
    EXPECT_EQ(Fetched(styled, {"1", "runs", "1", "style", "textStyle"}), "bold");
    EXPECT_EQ(Fetched(styled, {"2", "runs", "1", "text"}), "thr");
    // An array put on the clipboard reads back as paragraphs too.
    ASSERT_TRUE(gQVClipboard->AddStyledTextArray(array));
    back.Reset();
    ASSERT_TRUE(gQVClipboard->CopyAsParagraphs(field, back.head));
    EXPECT_EQ(ShowRing(back.head), "one two* / three");
    // Plain text becomes plain paragraphs.
    QVAutoStringRef text(Str("x\ny"));
    // Cleared first, because paragraphs are read from styled text before plain text, and the array
    // from the step above would still be there.
    ASSERT_TRUE(gQVClipboard->Clear());
    ASSERT_TRUE(gQVClipboard->AddText(text));
    back.Reset();
    ASSERT_TRUE(gQVClipboard->CopyAsParagraphs(field, back.head));
    EXPECT_EQ(ShowRing(back.head), "x / y");
}

TEST_F(FieldTextTest, ScriptsReadAndWriteStyledTextThroughTheClipboard) {
    QVObjectHandleAssign(gQVDefaultStack, stack);
    EXPECT_TRUE(stack->SetCurrentCard(card, false, false));
    // The script stores nothing but the styled array. The plain text it reads back has to be made
    // from that array, its two paragraphs joined by a line feed. The results go into globals so
    // that they can be looked at once the script has ended.
    EXPECT_EQ(
        RunForErrorCodes(card,
                         "global gText, gStyle, gSecond\n"
                         "put \"one\" into tArray[1][\"runs\"][1][\"text\"]\n"
                         "put \"bold\" into tArray[1][\"runs\"][1][\"style\"][\"textStyle\"]\n"
                         "put \"two\" into tArray[2][\"runs\"][1][\"text\"]\n"
                         "set the fullClipboardData[\"styledtext\"] to tArray\n"
                         "put the fullClipboardData[\"text\"] into gText\n"
                         "put the fullClipboardData[\"styledtext\"] into tBack\n"
                         "put tBack[1][\"runs\"][1][\"style\"][\"textStyle\"] into gStyle\n"
                         "put tBack[2][\"runs\"][1][\"text\"] into gSecond"),
        "");
    EXPECT_EQ(GlobalText("gText"), "one\ntwo");
    EXPECT_EQ(GlobalText("gStyle"), "bold");
    EXPECT_EQ(GlobalText("gSecond"), "two");
    // The array a script built is read in its third form, as paragraphs, and the bold run has to
    // survive that too.
    Ring back;
    ASSERT_TRUE(gQVClipboard->CopyAsParagraphs(field, back.head));
    EXPECT_EQ(ShowRing(back.head), "one* / two");
}

TEST_F(FieldTextTest, StyledDataThatDoesNotUnpackFallsBackToTheText) {
    QVPlatformClipboard* platform = gQVClipboard->GetPlatformClipboard();
    ASSERT_TRUE(gQVClipboard->Clear());
    ASSERT_TRUE(gQVClipboard->AddText(QVSTR("plain")));
    {
        // The item is changed directly, behind the clipboard's own calls, so the lock is held
        // meanwhile. The block ends it before the clipboard is read again.
        QVClipboardLock lock(gQVClipboard);
        // Item 0 is the one that AddText has just made, so the damaged styled text ends up next to
        // the good plain text. The reference GetItem gives is released at the end of the block.
        QVPlatformClipboardItem* item = platform->GetItem(0);
        ASSERT_NE(item, nullptr);
        QVAutoDataRef junk(MakeData("ZQST\x01garbage"));
        EXPECT_TRUE(
            item->AddRepresentation(platform->GetTypeName(kQVClipboardTypeStyledText), junk));
        item->Release();
    }
    Ring back;
    ASSERT_TRUE(gQVClipboard->CopyAsParagraphs(field, back.head));
    EXPECT_EQ(ShowRing(back.head), "plain");
    QVAutoArrayRef array;
    // Only the reading as paragraphs falls back to plain text. Asking for the array means asking
    // for styled text, and that fails.
    EXPECT_FALSE(gQVClipboard->CopyAsStyledTextArray(array.Out()));
}

TEST_F(FieldTextTest, RandomEditsKeepTheTextAPlainStringWouldHave) {
    // Typing, deleting, pasting copies of ranges and replacing ranges, across paragraphs too,
    // against the same edits of a plain string; the runs must tile every paragraph all along.
    // A replacement goes on from the paragraph the one before found, so every other edit
    // between two of them must not leave it a stale place.
    std::mt19937 random(29);
    std::u16string model;
    SetText("");
    // There is no empty piece here, unlike in the other random test: typing an empty text does
    // nothing, whereas the model's replace would erase the selected range.
    const char* const pieces[] = {"x", "ab", "\n", "q\nr", "\n\n"};
    for (int round = 0; round < 300; ++round) {
        int32_t length = int32_t(model.size());
        // Taken modulo length + 1, so that the end of the text is among the offsets; for an empty
        // text this gives 0.
        int32_t a = int32_t(random() % uint32_t(length + 1));
        int32_t b = int32_t(random() % uint32_t(length + 1));
        if (b < a) std::swap(a, b);
        field->SelectRange(a, b);
        switch (random() % 4) {
            case 0: {
                const char* piece = pieces[random() % std::size(pieces)];
                Type(piece);
                model.replace(size_t(a), size_t(b - a), U16(piece));
                break;
            }
            case 1:
                field->DeleteSelection();
                model.erase(size_t(a), size_t(b - a));
                break;
            // Reached for the value 2 alone, as 0, 1 and 3 have their own cases. A copy of a to b
            // is pasted at a third place, which may lie inside the range it was copied from.
            default: {
                QVParagraph* copied = nullptr;
                ASSERT_TRUE(field->CopyRangeAsParagraphs(a, b, copied));
                // This ring frees the copy at the end of the case: InsertParagraphs leaves the
                // paragraphs it is given to the caller, unlike SetParagraphs, which keeps them.
                QVParagraphRing copy(copied);
                int32_t at = int32_t(random() % uint32_t(length + 1));
                field->SelectRange(at, at);
                ASSERT_TRUE(field->InsertParagraphs(copy.Get()));
                model.insert(size_t(at), model.substr(size_t(a), size_t(b - a)));
                int32_t start, end;
                field->GetSelectedRange(start, end);
                EXPECT_EQ(start, at + (b - a)) << "the cursor goes after the pasted text";
                break;
            }
            case 3: {
                const char* piece = pieces[random() % std::size(pieces)];
                QVAutoStringRef text(Str(piece));
                // The 0 names the text the field shows; another card's text is reached through
                // that card's number, as in the tests with 4242.
                ASSERT_TRUE(field->ReplaceText(0, a, b, text, kQVDeleteModeStyledBlock));
                model.replace(size_t(a), size_t(b - a), U16(piece));
                break;
            }
        }
        // Stops at the first difference, since each later round would build on a text that no
        // longer matches the model.
        ASSERT_EQ(Text(), Utf8Of(model)) << "round " << round;
        (void)QVRingListEach(field->GetParagraphs(), [&](QVParagraph* p) {
            // The runs have to tile the paragraph: the first starts at 0, each next one where the
            // one before ended, and the last ends at the paragraph's length. A gap or an overlap
            // fails here even when the text itself is right.
            int32_t at = 0;
            (void)QVRingListEach(p->GetBlocks(), [&](QVBlock* run) {
                EXPECT_EQ(run->GetIndex(), at) << "round " << round;
                at = run->GetEnd();
                return true;
            });
            EXPECT_EQ(at, p->GetLength()) << "round " << round;
            return true;
        });
    }
}

TEST_F(FieldTextTest, CutAndCopyOfRangesAndTheSelection) {
    SetText("alpha\nbeta");
    // Copying a range also selects it: 1 to 3 of "alpha" is "lp", and the brackets show that
    // selection afterwards.
    ASSERT_TRUE(field->CopyTextRange(0, 1, 3));
    EXPECT_EQ(ClipboardText(), "lp");
    EXPECT_EQ(Marked(), "a[lp]ha\nbeta");
    // The range covers the last a of "alpha", the line break at 5 and the b of "beta". Cutting the
    // break joins what is left of both paragraphs into "alpheta".
    ASSERT_TRUE(field->CutTextRange(0, 4, 7));
    EXPECT_EQ(ClipboardText(), "a\nb");
    EXPECT_EQ(Marked(), "alph|eta");
    EXPECT_EQ(Count("textChanged"), 1u);
    // A bare cursor copies nothing and leaves the clipboard as it was.
    ASSERT_TRUE(field->CopySelection());
    ASSERT_TRUE(field->CutSelection());
    EXPECT_EQ(ClipboardText(), "a\nb");
    EXPECT_EQ(Marked(), "alph|eta");
    // The selected text reads as plain text.
    field->SelectRange(2, 6);
    QVAutoStringRef selected;
    ASSERT_TRUE(field->CopySelectedText(selected.Out()));
    EXPECT_EQ(Utf8(selected), "phet");
}

TEST_F(FieldTextTest, PasteAndDropsReachTheFieldThroughWindowInput) {
    // Only an open field takes pasted or dropped text.
    (void)field->Open();
    SetText("one two");
    field->SelectRange(3, 7);
    ASSERT_TRUE(field->CopySelection());
    QVAutoDataRef styled;
    ASSERT_TRUE(gQVClipboard->CopyAsStyledText(styled.Out()));
    // Window input knows the field only by its base.
    QVFieldBase* base = field;
    base->SelectRange(0, 0);
    // The styled data is " two", copied with its space from 3 to 7. Put at the start it gives "
    // twoone two", with the cursor after it at 4.
    base->ReplaceSelection(styled);
    EXPECT_EQ(Marked(), " two|one two");
    int32_t start = -1, end = -1;
    base->GetSelectedRange(start, end);
    EXPECT_EQ(start, 4);
    EXPECT_EQ(end, 4);
    // Moving the selected text to a later place.
    base->SelectRange(0, 4);
    // The target 7, just after "one", is counted before the text is taken out. Without the four
    // characters of " two" it becomes 3, so the text is "one two two" and the moved part stays
    // selected from 3 to 7.
    base->MoveSelection(7);
    EXPECT_EQ(Marked(), "one[ two] two");
    base->DeleteRange(0, 4);
    EXPECT_EQ(Marked(), "|two two");
    // Data that does not unpack changes nothing.
    QVAutoDataRef junk(MakeData("junk"));
    base->ReplaceSelection(junk);
    EXPECT_EQ(Marked(), "|two two");
    field->Close();
}

TEST_F(FieldTextTest, TheEditCommandsReachTheFieldThatHoldsTheSelection) {
    SetText("copy me");
    field->SelectRange(5, 7);
    QVExecContext context;
    // The flag tells a cut from a copy. No field is named: the command goes to the one that holds
    // the selection.
    QVHost().CopySelection(context, false);
    EXPECT_EQ(ClipboardText(), "me");
    field->SelectRange(0, 5);
    QVHost().CopySelection(context, true);
    EXPECT_EQ(ClipboardText(), "copy ");
    EXPECT_EQ(Marked(), "|me");
    field->SelectRange(0, 1);
    QVHost().DeleteSelection(context);
    EXPECT_EQ(Marked(), "|e");
    EXPECT_EQ(ClipboardText(), "copy ") << "deleting leaves the clipboard alone";
    // A range of the field's text, whatever it selected before.
    SetText("a range");
    // Names the object and the offsets itself, so the command doesn't depend on a selection. 2 to
    // 7 of "a range" is "range", and the cut leaves the cursor where it was.
    QVEditTextRange range;
    range.object = field;
    range.start = 2;
    range.finish = 7;
    QVHost().CopyText(context, range, true);
    EXPECT_EQ(ClipboardText(), "range");
    EXPECT_EQ(Marked(), "a |");
    // The same context went through all the commands above, so this shows that none of them left
    // an error in it.
    EXPECT_EQ(context.GetStatus(), kQVExecStatusNormal);
}

// ---- Chunk descriptions ----

TEST_F(FieldTextTest, CharRangesAreDescribedInCharactersFromOne) {
    SetText("abcdefgh\nsecond");
    // The first number is the start plus one and the second is the end itself, so 2 to 5 reads
    // "char 3 to 5" and a bare cursor has a second number one below the first. The line break
    // counts as a character: "second" starts at offset 9, which is char 10.
    const struct {
        int32_t start, end;
        bool in_chars;
        const char* expected;
    } cases[] = {
        {2, 5, false, "char 3 to 5 of field 1"},
        {5, 5, false, "char 6 to 5 of field 1"},  // a bare cursor after the fifth character
        {9, 12, false, "char 10 to 12 of field 1"},
        {2, 5, true, "char 3 to 5 of field 1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Describe(c.start, c.end, c.in_chars), c.expected) << c.start << " " << c.end;
    // A surrogate pair is one character.
    SetText("\xF0\x9F\x98\x80xy");
    // The pair takes offsets 0 and 1, so offset 2 is the second character and offset 4 comes after
    // the third: 2 to 4 in code units is char 2 to 3.
    EXPECT_EQ(Describe(2, 4), "char 2 to 3 of field 1");
    // HyperCard addressing says "card field" for a field right on the card.
    stack->SetFlags(true, kQVStackFlagHCAddressing);
    EXPECT_EQ(Describe(0, 1), "char 1 to 1 of card field 1");
    QVField* second = Place(card, new QVField, "g");
    QVAutoStringRef text;
    ASSERT_TRUE(second->DescribeCharRange(0, 0, text.Out(), false));
    EXPECT_EQ(Utf8(text), "char 1 to 0 of card field 2");
    // A field in a group never says "card field".
    QVGroup* group = Place(card, new QVGroup, "grp");
    QVField* grouped = PlaceIn(group, new QVField, "in", stack);
    ASSERT_TRUE(grouped->DescribeCharRange(0, 0, text.Out(), false));
    // Compares only how the text starts, because the grouped field's number isn't what this case
    // is about.
    EXPECT_EQ(Utf8(text).rfind("char 1 to 0 of field ", 0), 0u) << Utf8(text);
}

TEST_F(FieldTextTest, LineRangesAndSelectionsAreDescribed) {
    SetText("abc\nde\nfgh");
    const struct {
        int32_t start, end;
        const char* expected;
    } cases[] = {
        {0, 0, "line 1 of field 1"},
        {0, 3, "line 1 of field 1"},
        // Only past the end of the first line break does the range reach the next line.
        {0, 4, "line 1 of field 1"},
        {0, 5, "line 1 to 2 of field 1"},
        {4, 5, "line 2 of field 1"},
        {2, 9, "line 1 to 3 of field 1"},
        {100, 100, "line 3 of field 1"},
    };
    QVAutoStringRef text;
    for (const auto& c : cases) {
        ASSERT_TRUE(field->DescribeLineRange(c.start, c.end, text.Out()));
        EXPECT_EQ(Utf8(text), c.expected) << c.start << " " << c.end;
    }
    // Only the active field shows its selection; a bare cursor is the empty chunk after it.
    ASSERT_TRUE(field->GetSelectedChunk(text.Out()));
    EXPECT_EQ(Utf8(text), "");
    field->SelectRange(5, 5);
    ASSERT_TRUE(field->GetSelectedChunk(text.Out()));
    EXPECT_EQ(Utf8(text), "char 6 to 5 of field 1");
    ASSERT_TRUE(field->GetSelectedText(text.Out()));
    EXPECT_EQ(Utf8(text), "");
    field->SelectRange(1, 5);
    ASSERT_TRUE(field->GetSelectedLine(text.Out()));
    EXPECT_EQ(Utf8(text), "line 1 to 2 of field 1");
    ASSERT_TRUE(field->GetSelectedText(text.Out()));
    EXPECT_EQ(Utf8(text), "bc\nd");
    // A closed field has no location.
    ASSERT_TRUE(field->GetSelectedLoc(text.Out()));
    EXPECT_EQ(Utf8(text), "");
    stack->SetFlags(true, kQVStackFlagHCAddressing);
    ASSERT_TRUE(field->DescribeLineRange(4, 5, text.Out()));
    EXPECT_EQ(Utf8(text), "line 2 of card field 1");
}

}  // namespace

TEST_F(FieldTextTest, RangeReplacementsKeepTheTextAPlainStringWouldHave) {
    // Replacements anywhere, across paragraphs, past the end and at the end of the text,
    // against the same edits of a plain string; the runs must tile every paragraph all along.
    std::mt19937 random(31);
    std::u16string model = u"one\ntwo\nthree";
    SetText("one\ntwo\nthree");
    const char* const pieces[] = {"", "x", "ab", "\n", "q\nr", "\n\n"};
    for (int round = 0; round < 300; ++round) {
        int32_t length = int32_t(model.size());
        // Goes up to two past the text's end, so that starts and ends out of range come up too.
        int32_t a = int32_t(random() % uint32_t(length + 3));
        int32_t b = int32_t(random() % uint32_t(length + 3));
        if (b < a) std::swap(a, b);
        // About one round in eight replaces nothing at the very end, which makes it a plain
        // append.
        bool at_end = random() % 8 == 0;
        const char* piece = pieces[random() % std::size(pieces)];
        QVAutoStringRef text(Str(piece));
        ASSERT_TRUE(field->ReplaceText(0, at_end ? kWhole : a, at_end ? kWhole : b, text,
                                       kQVDeleteModeStyledBlock));
        // A start past the text is its end.
        size_t from = at_end ? model.size() : std::min(size_t(a), model.size());
        size_t to = at_end ? from : std::max(from, std::min(size_t(b), model.size()));
        model.replace(from, to - from, U16(piece));
        ASSERT_EQ(Text(), Utf8Of(model)) << "round " << round;
        (void)QVRingListEach(field->GetParagraphs(), [&](QVParagraph* p) {
            int32_t at = 0;
            (void)QVRingListEach(p->GetBlocks(), [&](QVBlock* run) {
                EXPECT_EQ(run->GetIndex(), at) << "round " << round;
                at = run->GetEnd();
                return true;
            });
            EXPECT_EQ(at, p->GetLength()) << "round " << round;
            return true;
        });
        int32_t start, end;
        field->GetSelectedRange(start, end);
        // A replacement in the shown text also leaves a bare cursor right after the new text,
        // measured in code units.
        EXPECT_EQ(start, int32_t(from + U16(piece).size())) << "round " << round;
        EXPECT_EQ(end, start) << "round " << round;
    }
}

TEST_F(FieldTextTest, TheOwnBarsTakeTheFieldsThreeDOpaqueAndEnabledFlags) {
    QVExecContext context;
    // The first argument picks one of the two scrollbars, so both calls are needed before either
    // flag can be looked at on the pair.
    field->SetOwnScrollbar(false, true);
    field->SetOwnScrollbar(true, true);
    ASSERT_NE(field->GetVScrollbar(), nullptr);
    ASSERT_NE(field->GetHScrollbar(), nullptr);
    auto bars_have = [&](uint32_t flag) {
        return (field->GetVScrollbar()->GetFlags() & flag) != 0 &&
               (field->GetHScrollbar()->GetFlags() & flag) != 0;
    };
    field->SetThreeD(context, false);
    EXPECT_FALSE(bars_have(kQVObjectFlagThreeD));
    field->SetThreeD(context, true);
    EXPECT_TRUE(bars_have(kQVObjectFlagThreeD));
    field->SetOpaque(context, false);
    EXPECT_FALSE(bars_have(kQVObjectFlagOpaque));
    // The flag is kept the other way round: a field that is not enabled passes a disabled flag on
    // to its bars, and enabling it takes that flag away again.
    field->SetEnabled(context, false);
    EXPECT_TRUE(bars_have(kQVObjectFlagDisabled));
    field->SetEnabled(context, true);
    EXPECT_FALSE(bars_have(kQVObjectFlagDisabled));
}

TEST_F(FieldTextTest, ReplacementsWalkingThroughTheLinesFindEachLine) {
    // A put into each line in turn, forward and then back, and a jump to the start and to the
    // end: each goes on from the paragraph the one before found.
    SetText("a\nb\nc\nd\ne");
    std::u16string model = u"a\nb\nc\nd\ne";
    auto put_before_line = [&](int line, const char* piece) {
        size_t at = 0;
        for (int i = 0; i < line; ++i)
            at = model.find(u'\n', at) + 1;
        QVAutoStringRef text(Str(piece));
        ASSERT_TRUE(
            field->ReplaceText(0, int32_t(at), int32_t(at), text, kQVDeleteModeStyledBlock));
        model.insert(at, U16(piece));
        ASSERT_EQ(Text(), Utf8Of(model)) << "line " << line << " " << piece;
    };
    for (int line = 0; line < 5; ++line)
        put_before_line(line, "x");
    for (int line = 4; line >= 0; --line)
        put_before_line(line, "yy\n");
    put_before_line(9, "z");
    put_before_line(0, "w");
    QVAutoStringRef end(Str("!"));
    ASSERT_TRUE(field->ReplaceText(0, kWhole, kWhole, end, kQVDeleteModeStyledBlock));
    model += u"!";
    EXPECT_EQ(Text(), Utf8Of(model));
    // Another card's text, and a new shown text, between two replacements of the shown one.
    QVAutoStringRef other(Str("other\ntext"));
    // Another card's text is walked through here, and the place found there must not be used for
    // the shown text in the next step.
    ASSERT_TRUE(field->ReplaceText(4242, 0, kWhole, other, kQVDeleteModeStyledBlock));
    put_before_line(8, "q");
    // The old paragraphs are gone after this, so a place remembered in them must be given up, not
    // walked on from.
    SetText("1\n2");
    model = u"1\n2";
    put_before_line(1, "r");
}

TEST_F(FieldTextTest, EveryOtherEditBeforeTheLastReplacementMovesItsPlace) {
    // A replacement in the last line, an edit of another kind in the first lines, then a
    // replacement in the last line again: the place the first one found must not be taken for
    // the second, since the edit moved the text after it.
    struct Case {
        const char* what;
        std::function<void()> edit;
        const char* edited;  // the text after the edit
    };
    // Kept outside the table because the typing case captures it by reference and uses it only
    // when the loop runs that case.
    QVAutoStringRef typed(Str("1\n2"));
    const Case cases[] = {
        {"typing",
         [&] {
             field->SelectRange(0, 0);
             field->InsertText(typed);
         },
         "1\n2aa\nbb\ncc\ndd\nee"},
        {"deleting the selection",
         [&] {
             field->SelectRange(0, 4);
             (void)field->DeleteSelection();
         },
         "b\ncc\ndd\nee"},
        {"pasting paragraphs",
         [&] {
             QVParagraph* copied = nullptr;
             ASSERT_TRUE(field->CopyRangeAsParagraphs(0, 3, copied));
             QVParagraphRing copy(copied);
             field->SelectRange(0, 0);
             ASSERT_TRUE(field->InsertParagraphs(copy.Get()));
         },
         "aa\naa\nbb\ncc\ndd\nee"},
        {"replacing a range by paragraphs",
         [&] {
             QVParagraph* ring = nullptr;
             QVAutoStringRef text(Str("x\ny\nz"));
             ASSERT_TRUE(field->ParagraphsFromText(text, ring));
             // The ring isn't deleted here because the field keeps the paragraphs it is given.
             // Three of them replace the first "a", and the last one joins what followed it: "z"
             // and "a" become "za".
             field->ReplaceParagraphs(ring, 0, 0, 1, true);
         },
         "x\ny\nza\nbb\ncc\ndd\nee"},
        {"sorting the lines",
         [&] {
             QVExecContext context;
             ASSERT_TRUE(
                 field->SortLines(context, 0, 61, kQVSortDescending, kQVSortTypeText, nullptr));
         },
         "ee\ndd\ncc\nbb\naa"},
        {"a new text", [&] { SetText("long first line\nlast"); }, "long first line\nlast"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetText("aa\nbb\ncc\ndd\nee");
        QVAutoStringRef mark(Str("!"));
        // The four lines before "ee", each with its break, are 12 units long, so both replacements
        // before the edit fall at the start of the last line.
        int32_t last_line = int32_t(std::u16string(u"aa\nbb\ncc\ndd\n").size());
        ASSERT_TRUE(field->ReplaceText(0, last_line, last_line, mark, kQVDeleteModeStyledBlock));
        QVAutoStringRef undo(Str(""));
        // Takes the mark out again, so each edit starts from the plain five lines, yet with a
        // place in the last line already remembered.
        ASSERT_TRUE(
            field->ReplaceText(0, last_line, last_line + 1, undo, kQVDeleteModeStyledBlock));
        c.edit();
        ASSERT_EQ(Text(), c.edited);
        std::u16string model = U16(c.edited);
        // The last line starts after the last break. After "deleting the selection" the text is
        // "b\ncc\ndd\nee" and that is 8, where the place from before would still say 12, past the
        // end of the text.
        size_t at = model.rfind(u'\n') + 1;
        ASSERT_TRUE(
            field->ReplaceText(0, int32_t(at), int32_t(at), mark, kQVDeleteModeStyledBlock));
        model.insert(at, u"!");
        EXPECT_EQ(Text(), Utf8Of(model));
    }
}

TEST_F(FieldTextTest, AnHtmlSetWhileTheFieldImportsChangesNothing) {
    constexpr uint32_t kHtmlText = 574;
    SetText("kept");
    {
        // As a handler that runs while the field's HTML import loads an image.
        QVField::ImportScope importing(*field);
        EXPECT_EQ(Set(field, kHtmlText, "<p>new</p>"), "");
        EXPECT_EQ(Text(), "kept");
        EXPECT_TRUE(field->IsImporting());
    }
    EXPECT_FALSE(field->IsImporting());
    EXPECT_EQ(Set(field, kHtmlText, "<p>new</p>"), "");
    EXPECT_EQ(Text(), "new");
    EXPECT_FALSE(field->IsImporting()) << "the import's own state ends with it";
}

TEST_F(FieldTextTest, WhileTheFieldImportsItTakesNoKeysTypingCompositionOrPastes) {
    (void)field->Open();
    SetText("kept");
    field->SelectRange(0, 4);
    ASSERT_TRUE(field->CopySelection());
    QVAutoDataRef styled;
    ASSERT_TRUE(gQVClipboard->CopyAsStyledText(styled.Out()));
    // The selection made for the copy is dropped and the cursor put after "kept", so a key or
    // paste that did get through would show at the end.
    field->SelectRange(4, 4);
    size_t sent = card->messages.size();
    {
        QVField::ImportScope importing(*field);
        EXPECT_FALSE(field->KeyDown(QVSTR("x"), 'x')) << "a key is not handled";
        Type("x");
        field->ReplaceSelection(styled);
        // Returns false, which tells the window that the field didn't take the text.
        EXPECT_FALSE(gQVPlatformClients.window_input->Compose(0, QVSTR("y"), nullptr));
        EXPECT_EQ(Marked(), "kept|");
        EXPECT_EQ(card->messages.size(), sent) << "nor is any message sent";
    }
    // The same typing, paste and composition again, now outside the scope, each adding its part:
    // "kept", "x", "kept", "y". This shows that the import alone held them back before.
    Type("x");
    field->ReplaceSelection(styled);
    EXPECT_TRUE(gQVPlatformClients.window_input->Compose(0, QVSTR("y"), nullptr));
    EXPECT_EQ(Marked(), "keptxkepty|");
    field->Close();
}

TEST_F(FieldTextTest, WhileTheFieldImportsTheMouseMovingOverItIsNotHandled) {
    SetText("kept");
    size_t sent = card->messages.size();
    {
        QVField::ImportScope importing(*field);
        EXPECT_FALSE(field->MouseMove(50, 50));
        EXPECT_EQ(card->messages.size(), sent) << "nor is any message sent";
    }
    // The point is 40 right of and 30 below the field's corner, well inside it, so only the import
    // kept the first move from being handled.
    EXPECT_TRUE(field->MouseMove(50, 50)) << "over the field once the import ends";
}

TEST_F(FieldTextTest, TheFirstHilitedLineOfAListOrTheLastLine) {
    SetText("a\nb\nc\nd");
    struct Case {
        const char* what;
        bool open;
        std::vector<uint32_t> hilited;
        uint32_t first;
    } cases[] = {
        {"the first of the hilited lines", true, {3, 2}, 2},
        {"one hilited line", true, {4}, 4},
        {"none hilited: the number of lines", true, {}, 4},
        {"a line past the text is not hilited", true, {9}, 4},
        {"a closed list hilites nothing", false, {1}, 4},
    };
    field->SetFlags(true, kQVFieldFlagListBehavior);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.open) (void)field->Open();
        field->SetHilitedLines(c.hilited.data(), uint32_t(c.hilited.size()));
        EXPECT_EQ(field->GetFirstHilitedLine(), c.first);
        if (c.open) field->Close();
    }
}

TEST_F(FieldTextTest, ParagraphsReplaceARangeJoiningTheTextAroundThem) {
    // As both start and end, the lowest number means the whole text. The new paragraphs then
    // replace everything, join no neighbours, and the cursor goes to 0.
    constexpr int32_t kWholeText = std::numeric_limits<int32_t>::min();
    // Makes the paragraphs from HTML so that the cases can have bold runs. The ring goes straight
    // to a call that keeps it, so nothing is deleted here.
    auto html = [&](const char* text) {
        QVParagraph* ring = nullptr;
        QVAutoStringRef string(Str(text));
        EXPECT_TRUE(field->ImportHTMLText(string, ring));
        return ring;
    };
    struct Case {
        const char* text;
        const char* inserted;
        int32_t start, end;
        const char* shown;
        int32_t cursor;
    };
    // In the first case 1 to 5 covers "bc", the break and "d". What is left, "a" and "ef", joins
    // the new paragraphs as "a1" and "2ef", and the cursor goes after the 2 at offset 4. In the
    // third, "x\ny" put in at 3 ends at 6.
    const Case cases[] = {
        // Both ends join their neighbours, which keep their runs.
        {"<p>a<b>bc</b></p><p>def</p>", "<p>1</p><p><b>2</b></p>", 1, 5, "a1 / 2*ef", 4},
        // One paragraph joins both neighbours at once.
        {"<p>a<b>bc</b></p>", "<p>x</p>", 1, 2, "axc*", 2},
        {"<p>abc</p>", "<p>x</p><p>y</p>", 3, 3, "abcx / y", 6},
        {"<p>abc</p>", "<p>x</p>", kWholeText, kWholeText, "x", 0},
    };
    for (const Case& c : cases) {
        field->SetParagraphs(html(c.text));
        field->ReplaceParagraphs(html(c.inserted), 0, c.start, c.end, true);
        EXPECT_EQ(ShowRing(field->GetParagraphs()), c.shown) << c.text << " " << c.inserted;
        int32_t start, end;
        field->GetSelectedRange(start, end);
        EXPECT_EQ(start, c.cursor) << c.text << " " << c.inserted;
    }
}

TEST_F(FieldTextTest, ChunkMeasuresFollowTheLaidOutLines) {
    SetText("alpha beta gamma\nde\nlonger line");
    QVRectangle32 rect;
    // Closed, a field measures nothing; the numbers need no layout.
    EXPECT_EQ(field->MeasureChunk(QVFieldChunkMeasure::kLeft, 0, 6, 10, rect), 0);
    EXPECT_EQ(field->MeasureChunk(QVFieldChunkMeasure::kLineIndex, 0, 18, 19, rect), 2);
    EXPECT_EQ(field->MeasureChunk(QVFieldChunkMeasure::kCharIndex, 0, 18, 19, rect), 19);
    (void)field->Open();
    field->ComputeExtents(false);
    if (field->GetTextWidth() == 0)
        GTEST_SKIP() << "text measures 0 without a platform font system";
    // The x of an offset in its laid-out line, on the card.
    auto x_at = [&](QVParagraph* paragraph, int32_t offset) {
        int32_t x = 0, top = 0;
        paragraph->GetIndexPosition(offset, field->GetLineHeight(), x, top);
        return field->GetTextOriginX() + x;
    };
    QVParagraph* first = field->GetParagraphs();
    QVParagraph* third = first->Next()->Next();
    // The third paragraph starts at 20, so 27 to 31 is 7 to 11 within it. In 6 to 27 the start
    // isn't the left edge: the following lines begin further left, at the text's margin, and the
    // first line, covered to its end, reaches furthest right.
    const struct {
        int32_t start, finish;
        QVParagraph* left_paragraph;
        int32_t left_offset;
        QVParagraph* right_paragraph;
        int32_t right_offset;
    } cases[] = {
        {0, 5, first, 0, first, 5},      // alpha
        {6, 10, first, 6, first, 10},    // beta
        {11, 16, first, 11, first, 16},  // gamma
        {27, 31, third, 7, third, 11},   // line
        // Across paragraphs: the leftmost start and the rightmost end of the lines it covers.
        {6, 27, first, 0, first, 16},
        {20, 31, third, 0, third, 11},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + "-" + std::to_string(c.finish));
        int32_t left = x_at(c.left_paragraph, c.left_offset);
        int32_t right = x_at(c.right_paragraph, c.right_offset);
        // Without this, a layout with no width would let the comparisons below pass on equal
        // numbers.
        ASSERT_GT(right, left);
        (void)field->MeasureChunk(QVFieldChunkMeasure::kRect, 0, c.start, c.finish, rect);
        EXPECT_EQ(rect.x, left);
        EXPECT_EQ(rect.x + rect.width, right);
        EXPECT_EQ(field->MeasureChunk(QVFieldChunkMeasure::kLeft, 0, c.start, c.finish, rect),
                  left);
    }
    // A word's top is its line's, and its height that line's.
    int32_t x = 0, top = 0;
    third->GetIndexPosition(7, field->GetLineHeight(), x, top);
    // Worked out in three steps: the text's origin on the card, the paragraph's top in the text
    // (paragraphs counted from 0) and the line's top within the paragraph.
    EXPECT_EQ(field->MeasureChunk(QVFieldChunkMeasure::kTop, 0, 27, 31, rect),
              field->GetTextOriginY() + field->GetParagraphTop(2) + top);
    EXPECT_EQ(field->MeasureChunk(QVFieldChunkMeasure::kHeight, 0, 27, 31, rect),
              third->GetLineHeightAt(7, field->GetLineHeight()));
    // Two lines are as high as both.
    EXPECT_EQ(field->MeasureChunk(QVFieldChunkMeasure::kHeight, 0, 0, 19, rect),
              first->GetHeight(field->GetLineHeight()) +
                  first->Next()->GetHeight(field->GetLineHeight()));
    field->Close();
}

TEST_F(FieldTextTest, ARangeUpdateGivesThePlaceOfItsStartAndBringsTheSelectionBack) {
    SetText("abc\ndef\nghi");
    (void)field->Open();
    field->SelectRange(2, 6);
    int32_t start = 5, end = 9;
    QVFieldRangeUpdate update;
    // Rewrites both offsets in place to count from the start of the returned paragraph. "def"
    // starts at 4, so 5 and 9 become 1 and 5, although that paragraph is only 3 long.
    QVParagraph* at = field->BeginRangeUpdate(true, 0, start, end, update);
    ASSERT_NE(at, nullptr);
    EXPECT_EQ(at, field->GetParagraphs()->Next()) << "the paragraph that holds the start";
    EXPECT_EQ(start, 1);
    EXPECT_EQ(end, 5) << "the end may lie in a later paragraph";
    EXPECT_TRUE(update.shows_text);
    EXPECT_FALSE(field->HasSelection()) << "the selection is kept aside meanwhile";
    // Has to follow each BeginRangeUpdate, as it brings back the selection that was kept aside,
    // here 2 to 6.
    field->EndRangeUpdate(update);
    EXPECT_EQ(Marked(), "ab[c\nde]f\nghi");
    // Another card's text is not shown: nothing is kept aside.
    start = 0;
    end = 1;
    (void)field->BeginRangeUpdate(true, 4242, start, end, update);
    EXPECT_FALSE(update.shows_text);
    field->EndRangeUpdate(update);
    EXPECT_EQ(Marked(), "ab[c\nde]f\nghi");
    field->Close();
}

TEST_F(FieldTextTest, ReplacingAnotherCardsTextLeavesTheShownTextAndSelection) {
    constexpr uint32_t kOtherCard = 4242;
    SetText("shown");
    field->SelectRange(1, 3);
    QVAutoStringRef text(Str("other"));
    // The field keeps a text for each card number it is given. This call fills the one for 4242,
    // which is then read through GetParagraphsForCard.
    ASSERT_TRUE(field->ReplaceText(kOtherCard, 0, kWhole, text, kQVDeleteModeStyledBlock));
    EXPECT_EQ(Marked(), "s[ho]wn");
    QVAutoStringRef other;
    ASSERT_TRUE(field->GetTextOfParagraphs(field->GetParagraphsForCard(kOtherCard), 0, kWhole,
                                           other.Out()));
    EXPECT_EQ(Utf8(other), "other");
}

TEST_F(FieldTextTest, AnotherCardsRangeIsCopiedAndCutFromItsOwnText) {
    constexpr uint32_t kOtherCard = 4242;
    SetText("shown text");
    field->SelectRange(1, 3);
    QVAutoStringRef text(Str("alpha\nbeta\ngamma"));
    ASSERT_TRUE(field->ReplaceText(kOtherCard, 0, kWhole, text, kQVDeleteModeStyledBlock));
    // The offsets are the other text's: "alpha" from 0, "beta" from 6, "gamma" from 11, and 99 is
    // clipped to its end. Had the shown text been read, 1 to 3 would give "ho" and not "lp".
    struct Case {
        int32_t start, end;
        const char* copied;
    } cases[] = {{1, 3, "lp"}, {4, 7, "a\nb"}, {6, 10, "beta"}, {5, 6, "\n"}, {11, 99, "gamma"}};
    for (const Case& c : cases) {
        ASSERT_TRUE(field->CopyTextRange(kOtherCard, c.start, c.end)) << c.start;
        EXPECT_EQ(ClipboardText(), c.copied) << c.start << " " << c.end;
    }
    EXPECT_EQ(Marked(), "s[ho]wn text") << "the shown text keeps its selection";
    // The cut joins "alph" and "eta" in the other card's text, just as in a shown one, but neither
    // the shown text nor its selection may move.
    ASSERT_TRUE(field->CutTextRange(kOtherCard, 4, 7));
    EXPECT_EQ(ClipboardText(), "a\nb");
    EXPECT_EQ(Marked(), "s[ho]wn text") << "the shown text loses nothing";
    QVAutoStringRef other;
    ASSERT_TRUE(field->GetTextOfParagraphs(field->GetParagraphsForCard(kOtherCard), 0, kWhole,
                                           other.Out()));
    EXPECT_EQ(Utf8(other), "alpheta\ngamma");
}

TEST_F(FieldTextTest, WhatLiesAtAPointOfTheLaidOutText) {
    SetText("alpha beta\nde\nlonger line");
    (void)field->Open();
    field->ComputeExtents(false);
    if (field->GetTextWidth() == 0)
        GTEST_SKIP() << "text measures 0 without a platform font system";
    QVParagraph* ring = field->GetParagraphs();
    // A point one pixel inside the character at an offset of a paragraph, on the card.
    auto point_at = [&](int32_t index, int32_t offset) {
        QVParagraph* paragraph = ring;
        for (int32_t i = 0; i < index; ++i)
            paragraph = paragraph->Next();
        int32_t x = 0, top = 0;
        paragraph->GetIndexPosition(offset, field->GetLineHeight(), x, top);
        return QVPoint{int16_t(field->GetTextOriginX() + x + 1),
                       int16_t(field->GetTextOriginY() + field->GetParagraphTop(index) + top + 1)};
    };
    // The paragraphs form a closed ring, so the one before the first is the last.
    QVParagraph* last = ring->Prev();
    const QVPoint below{point_at(2, 0).x,
                        int16_t(field->GetTextOriginY() + field->GetParagraphTop(2) +
                                last->GetHeight(field->GetLineHeight()) + 2)};
    const struct {
        const char* what;
        QVPoint point;
        const char *char_text, *char_chunk, *word_text, *word_chunk, *line_chunk;
    } cases[] = {
        {"a word's first character", point_at(0, 6), "b", "char 7 to 7 of field 1", "beta",
         "char 7 to 10 of field 1", "line 1 of field 1"},
        {"inside a word", point_at(0, 2), "p", "char 3 to 3 of field 1", "alpha",
         "char 1 to 5 of field 1", "line 1 of field 1"},
        {"the second line", point_at(1, 1), "e", "char 13 to 13 of field 1", "de",
         "char 12 to 13 of field 1", "line 2 of field 1"},
        {"the last line", point_at(2, 8), "i", "char 23 to 23 of field 1", "line",
         "char 22 to 25 of field 1", "line 3 of field 1"},
        // Below the last line nothing lies under the point.
        {"below the last line", below, "", "", "", "", ""},
    };
    // Moves the mouse away from the points used below, so that a click lookup that wrongly read
    // the mouse would give a different answer.
    gQVDisplay->SetMousePosition({0, 0});
    QVAutoStringRef text;
    // Calls a lookup through its member pointer, always with true for the click. Each lookup must
    // succeed even where there is nothing under the point, giving an empty text.
    auto read = [&](bool (QVField::*lookup)(bool, QVStringRef&)) {
        EXPECT_TRUE(std::invoke(lookup, field, true, text.Out()));
        return Utf8(text);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The click lookups read the click position, not the mouse's.
        gQVDisplay->SetClickPosition(c.point);
        EXPECT_EQ(read(&QVField::GetCharTextAt), c.char_text);
        EXPECT_EQ(read(&QVField::GetCharChunkAt), c.char_chunk);
        EXPECT_EQ(read(&QVField::GetWordTextAt), c.word_text);
        EXPECT_EQ(read(&QVField::GetWordChunkAt), c.word_chunk);
        EXPECT_EQ(read(&QVField::GetLineChunkAt), c.line_chunk);
    }
    // The mouse variants read the mouse position.
    gQVDisplay->SetMousePosition(point_at(0, 6));
    ASSERT_TRUE(field->GetWordChunkAt(false, text.Out()));
    EXPECT_EQ(Utf8(text), "char 7 to 10 of field 1");
    // A lookup leaves the click where it was, so the click functions answer again; only a new
    // layout of the text forgets it.
    QVObjectHandleAssignObject(gQVClickField, field);
    gQVDisplay->SetClickPosition(point_at(0, 6));
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(field->GetWordChunkAt(true, text.Out()));
        EXPECT_EQ(Utf8(text), "char 7 to 10 of field 1");
        ASSERT_NE(gQVClickField, nullptr);
        EXPECT_EQ(gQVClickField->Get(), field);
    }
    field->ComputeExtents(true);
    EXPECT_TRUE(gQVClickField == nullptr || gQVClickField->Get() == nullptr);

    // Whole lines: the line break only when asked and not after the last paragraph.
    int32_t start = 0, end = 0;
    // The second line is 11 to 13 with its break at 13, so asking for the break moves the end to
    // 14. The last line, 14 to 25, has none and ends the same either way.
    EXPECT_TRUE(field->LocateAtPoint(point_at(1, 0), true, false, true, true, start, end));
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(11, 14));
    EXPECT_TRUE(field->LocateAtPoint(point_at(1, 0), true, false, true, false, start, end));
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(11, 13));
    EXPECT_TRUE(field->LocateAtPoint(point_at(2, 0), true, false, true, true, start, end));
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(14, 25));
    // Below the text only the lookups that need not be on the text take the last line.
    EXPECT_FALSE(field->LocateAtPoint(below, true, false, true, true, start, end));
    EXPECT_TRUE(field->LocateAtPoint(below, true, false, false, true, start, end));
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(14, 25));
    // A list takes the whole line for a word, without its line break.
    field->SetFlags(true, kQVFieldFlagListBehavior);
    // Offset 7 lies in "beta", which would be 6 to 10 in an ordinary field. As a list the field
    // answers with the whole first line, and leaves out the break although it was asked for.
    EXPECT_TRUE(field->LocateAtPoint(point_at(0, 7), false, true, true, true, start, end));
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(0, 10));
    EXPECT_TRUE(field->LocateAtPoint(below, true, false, false, true, start, end));
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(14, 25));
    field->SetFlags(false, kQVFieldFlagListBehavior);
    // No link lies under the click of plain text.
    QVRectangle rect;
    QVBlock *first = nullptr, *last_run = nullptr;
    gQVDisplay->SetClickPosition(point_at(0, 6));
    EXPECT_FALSE(field->FindLinkAt(rect, first, last_run));
    // The paragraph at a height of the text, by its first code unit.
    const int32_t first_height = ring->GetHeight(field->GetLineHeight());
    // The height is a limit that belongs to the next paragraph: one pixel less still gives the
    // first, the height itself gives the second at 11. Heights beyond the text give the last
    // paragraph, at 14.
    EXPECT_EQ(field->GetOffsetAtScroll(first_height - 1), 0);
    EXPECT_EQ(field->GetOffsetAtScroll(first_height), 11);
    EXPECT_EQ(field->GetOffsetAtScroll(100000), 14);
    field->Close();
    // A closed field has nothing at any point.
    EXPECT_FALSE(field->LocateAtPoint(point_at(0, 6), true, false, false, true, start, end));
}

TEST_F(FieldTextTest, TheFoundRangeItsTextChunkLineAndLocation) {
    SetText("abc\nxyz found\nlast");
    QVAutoStringRef text;
    auto read = [&](bool (QVField::*reader)(QVStringRef&)) {
        EXPECT_TRUE(std::invoke(reader, field, text.Out()));
        return Utf8(text);
    };
    int32_t start = 0, end = 0;
    // Nothing found: every form is empty.
    EXPECT_FALSE(field->GetFoundRange(false, false, start, end));
    EXPECT_EQ(read(&QVField::GetFoundText), "");
    EXPECT_EQ(read(&QVField::GetFoundChunk), "");
    EXPECT_EQ(read(&QVField::GetFoundLine), "");
    (void)field->Open();
    QVExecContext context;
    // The second line starts at 4 and "found" at 8, which makes it 8 to 13, or char 9 to 13.
    ASSERT_TRUE(field->Find(context, 0, 4, QVSTR("found"), 1));
    ASSERT_EQ(field->GetFoundOffset(), 8);
    EXPECT_EQ(read(&QVField::GetFoundText), "found");
    EXPECT_EQ(read(&QVField::GetFoundChunk), "char 9 to 13 of field 1");
    EXPECT_EQ(read(&QVField::GetFoundLine), "line 2 of field 1");
    int32_t x = 0, top = 0;
    // Offset 8 in the text is 4 within the second paragraph, whose number, counted from 0, is the
    // 1 given to GetParagraphTop below.
    field->GetParagraphs()->Next()->GetIndexPosition(4, field->GetLineHeight(), x, top);
    EXPECT_EQ(read(&QVField::GetFoundLoc),
              std::to_string(field->GetTextOriginX() + x) + "," +
                  std::to_string(field->GetTextOriginY() + field->GetParagraphTop(1) + top));
    // The break counts only together with the whole line: the found word alone is 8 to 13 with or
    // without it, while the line is 4 to 13, or 4 to 14 with its break.
    const struct {
        bool whole_line, include_break;
        int32_t start, end;
    } cases[] = {
        {false, false, 8, 13},
        {false, true, 8, 13},
        {true, false, 4, 13},
        {true, true, 4, 14},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.whole_line) + std::to_string(c.include_break));
        ASSERT_TRUE(field->GetFoundRange(c.whole_line, c.include_break, start, end));
        EXPECT_EQ(std::make_pair(start, end), std::make_pair(c.start, c.end));
    }
    // The last paragraph has no line break to include.
    ASSERT_TRUE(field->Find(context, 0, 4, QVSTR("as"), 1));
    ASSERT_TRUE(field->GetFoundRange(true, true, start, end));
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(14, 18));
    field->Close();
}

TEST_F(FieldTextTest, AListShowsASelectedRangeAsItsWholeLines) {
    SetText("a\nb\nc\nd\ne");
    field->SetFlags(true, kQVFieldFlagListBehavior);
    (void)field->Open();
    const uint32_t lines[] = {2, 3, 5};
    field->SetHilitedLines(lines, 3);
    const struct {
        int32_t start, end;
        std::vector<uint32_t> hilited;
    } cases[] = {
        {2, 5, {2, 3}},  // from line 2 into line 3: both whole, the others unhilited
        {6, 6, {4}},     // a cursor hilites its line
        {0, 100, {1, 2, 3, 4, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + "-" + std::to_string(c.end));
        field->SelectRange(c.start, c.end);
        EXPECT_EQ(field->GetHilitedLines(), c.hilited);
        EXPECT_EQ(field->GetFirstHilitedLine(), c.hilited.front());
    }
    field->SelectRange(2, 3);
    QVAutoStringRef text;
    ASSERT_TRUE(field->GetSelectedChunk(text.Out()));
    EXPECT_EQ(Utf8(text), "char 3 to 3 of field 1");
    field->Close();
}

// What a field keeps of its last walk through the paragraphs and of a list's hilites is made
// on first use: without memory for it, lines are still found where they are, walking forwards
// and back, and the hilites stay as they were.
TEST_F(FieldTextTest, WithoutMemoryForItsStateAFieldStillFindsLinesAndKeepsItsHilites) {
    SetText("ab\ncde\n\nf");
    const struct {
        uint32_t first, last, start, end;
    } cases[] = {
        {1, 1, 0, 2}, {2, 2, 3, 6}, {4, 4, 8, 9}, {3, 3, 7, 7}, {2, 4, 3, 9}, {1, 4, 0, 9},
    };
    for (bool failing : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::to_string(failing) + " " + std::to_string(c.first) + "-" +
                         std::to_string(c.last));
            uint32_t start = 0, end = 0;
            // The first round runs before the field has anything kept from a walk, so it has to
            // manage without. The second round gives it the memory and expects the same answers.
            if (failing) QVMemoryFailAllocation(1, true);
            bool found = field->FindLines(0, c.first, c.last, start, end);
            // Allocation is put right before anything is checked, so that a failing check can
            // still build its message and the test end in order.
            QVMemoryFailAllocation(0, false);
            ASSERT_TRUE(found);
            EXPECT_EQ(std::make_pair(start, end), std::make_pair(c.start, c.end));
        }
    }
    uint32_t start = 0, end = 0;
    EXPECT_FALSE(field->FindLines(0, 5, 5, start, end));

    field->SetFlags(true, kQVFieldFlagListBehavior);
    (void)field->Open();
    const uint32_t lines[] = {3, 1};
    const uint32_t more[] = {2};
    // The lines may be given in any order and are read back in rising order.
    field->SetHilitedLines(lines, 2);
    EXPECT_EQ(field->GetHilitedLines(), (std::vector<uint32_t>{1, 3}));
    // The hilites set just before have already made the state, so this change finds it in place
    // and needs no new memory for it.
    QVMemoryFailAllocation(1, true);
    field->SetHilitedLines(more, 1);
    QVMemoryFailAllocation(0, false);
    EXPECT_EQ(field->GetHilitedLines(), (std::vector<uint32_t>{2}))
        << "a field that has its state keeps changing its hilites";
    field->Close();
}

TEST_F(FieldTextTest, AFreshListWithoutMemoryForItsStateHasNoHilites) {
    SetText("a\nb");
    field->SetFlags(true, kQVFieldFlagListBehavior);
    (void)field->Open();
    const uint32_t lines[] = {2};
    // Here nothing has made the state yet. The call has no result to report, so the hilite is just
    // not set, and the same call works once memory is there again.
    QVMemoryFailAllocation(1, true);
    field->SetHilitedLines(lines, 1);
    QVMemoryFailAllocation(0, false);
    EXPECT_TRUE(field->GetHilitedLines().empty());
    field->SetHilitedLines(lines, 1);
    EXPECT_EQ(field->GetHilitedLines(), (std::vector<uint32_t>{2}));
    field->Close();
}

TEST_F(FieldTextTest, ScriptsSelectOnlyInAnOpenFieldThatTakesTheFocusWhenAsked) {
    SetText("abc\ndef\nghi");
    field->SelectRange(1, 2, false, true);
    EXPECT_FALSE(field->HasSelection()) << "a closed field selects nothing";
    (void)field->Open();
    field->SetFlags(false, kQVObjectFlagTraversalOn);
    field->SelectRange(1, 2, false, true);
    EXPECT_FALSE(field->HasSelection()) << "nor one with traversalOn off";
    field->SetFlags(true, kQVObjectFlagTraversalOn);
    // The stack is closed: it gives no focus, so a select that takes it selects nothing.
    field->SelectRange(1, 2, true, false);
    EXPECT_FALSE(field->HasSelection());
    field->SelectRange(1, 2, false, false);
    EXPECT_EQ(Marked(), "a[b]c\ndef\nghi");
    ASSERT_NE(gQVActiveField, nullptr);
    EXPECT_EQ(gQVActiveField->Get(), field);
    // Being the active field and having the focus are separate: a select without the focus flag
    // makes the field active and leaves the focus alone.
    EXPECT_EQ(field->GetState() & kQVObjectStateFocused, 0u);
    field->Close();

    ASSERT_TRUE(stack->SetCurrentCard(card, false, false));
    stack->Open();
    card->Open();
    ASSERT_NE(field->GetOpenCount(), 0u);
    QVField* other = Place(card, new QVField, "g");
    // Starts below the first field's bottom edge at 120, so the two don't overlap.
    other->SetRect(QVRectangle{10, 130, 200, 40});
    (void)other->Open();
    QVAutoStringRef other_text(Str("xyz"));
    QVParagraph* ring = nullptr;
    ASSERT_TRUE(other->ParagraphsFromText(other_text, ring));
    other->SetParagraphs(ring);
    // The other field takes the focus; then this one takes both focus and selection from it.
    other->SelectRange(0, 2, true, false);
    EXPECT_NE(other->GetState() & kQVObjectStateFocused, 0u);
    EXPECT_EQ(gQVActiveField->Get(), other);
    field->SelectRange(2, 5, true, false);
    EXPECT_EQ(other->GetState() & kQVObjectStateFocused, 0u);
    EXPECT_FALSE(other->HasSelection());
    EXPECT_NE(field->GetState() & kQVObjectStateFocused, 0u);
    EXPECT_EQ(gQVActiveField->Get(), field);
    EXPECT_EQ(Marked(), "ab[c\nd]ef\nghi");
    // Without the flag the focus stays where it is.
    other->SelectRange(1, 1, false, false);
    EXPECT_NE(field->GetState() & kQVObjectStateFocused, 0u);
    EXPECT_EQ(gQVActiveField->Get(), other);
    EXPECT_FALSE(field->HasSelection());
    // The card is told to forget its focused field before it is closed, so the focus taken above
    // doesn't outlast the test.
    card->SetFocusPointers(nullptr, nullptr, nullptr);
    card->Close();
    stack->Close();
}

TEST_F(FieldTextTest, OnlyASelectThatShowsOrTakesTheFocusScrollsToTheCursor) {
    (void)field->Open();
    std::string lines;
    for (int i = 1; i <= 40; ++i)
        lines += (i == 1 ? "" : "\n") + std::to_string(i);
    SetText(lines);
    // An offset in the last of the forty lines, far below what a field 100 high shows when it
    // isn't scrolled.
    const int32_t end = field->CountChars() - 1;
    field->SelectRange(end, end, false, false);
    EXPECT_EQ(field->GetVScroll(), 0);
    // The same selection again, this time with the show flag, so the scrolling can only come from
    // that flag.
    field->SelectRange(end, end, false, true);
    EXPECT_GT(field->GetVScroll(), 0);
    // A list hilites whole the lines a range touches, and only those.
    field->SetFlags(true, kQVFieldFlagListBehavior);
    const uint32_t fifth = 5;
    field->SetHilitedLines(&fifth, 1);
    field->SelectRange(2, 5, false, false);
    EXPECT_EQ(field->GetHilitedLines(), (std::vector<uint32_t>{2, 3}));
    field->Close();
}

TEST_F(FieldTextTest, TheSelectedRangeAsScriptsSeeIt) {
    SetText("\xF0\x9F\x98\x80xy\nline\nend");
    (void)field->Open();
    field->SelectRange(2, 7, false, false);
    // Takes the active field away without touching the selection, so that the two calls below
    // differ only in whether any field may answer.
    QVObjectHandleClear(gQVActiveField);
    int32_t start = -1, end = -1;
    // Only the active field shows its selection, unless any field may.
    EXPECT_FALSE(field->GetSelectedRange(false, start, end, false));
    ASSERT_TRUE(field->GetSelectedRange(false, start, end, true));
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(2, 7));
    field->SelectRange(2, 7, false, false);
    // In characters the pair at the start counts once, so each offset after it is one less: 2 to 7
    // becomes 1 to 6.
    ASSERT_TRUE(field->GetSelectedRange(true, start, end, false));
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(1, 6)) << "a surrogate pair is one";
    // A list: its first stretch of adjacent hilited lines, shown by any list, or nothing.
    field->SetFlags(true, kQVFieldFlagListBehavior);
    QVObjectHandleClear(gQVActiveField);
    EXPECT_FALSE(field->GetSelectedRange(false, start, end, false));
    const uint32_t lines[] = {2, 3};
    // "line" starts at 5 and "end" ends at 13, so the two adjacent lines give one range from 5 to
    // 13, or 4 to 12 in characters. No active field is needed, unlike for an ordinary selection.
    field->SetHilitedLines(lines, 2);
    ASSERT_TRUE(field->GetSelectedRange(false, start, end, false));
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(5, 13));
    ASSERT_TRUE(field->GetSelectedRange(true, start, end, false));
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(4, 12));
    field->Close();
}

TEST_F(FieldTextTest, HilitingLinesMovesTheListFocusToTheFirstLineNamed) {
    std::string lines;
    for (int i = 1; i <= 40; ++i)
        lines += (i == 1 ? "" : "\n") + std::to_string(i);
    SetText(lines);
    field->SetFlags(true, kQVFieldFlagListBehavior);
    (void)field->Open();
    gQVTextCursor = QVTextCursor{};
    // A value nothing else here would set, so a write to the goal x would be noticed.
    gQVTextCursor.goal_x = 77;
    const uint32_t named[] = {3, 1};
    field->SetHilitedLines(named, 2);
    EXPECT_EQ(field->GetHilitedLines(), (std::vector<uint32_t>{1, 3}));
    EXPECT_EQ(field->GetSelectionEnd().paragraph, 2);
    EXPECT_EQ(gQVTextCursor.goal_x, 77) << "a list that shows no cursor keeps the goal x";
    // A line past the text hilites nothing and leaves the focus where it was.
    const uint32_t past = 41;
    // Replaces the hilites with none, and asks to show the line. As it doesn't exist, neither the
    // list focus nor the scroll position moves.
    field->SetHilitedLines(&past, 1, true);
    EXPECT_TRUE(field->GetHilitedLines().empty());
    EXPECT_EQ(field->GetSelectionEnd().paragraph, 2);
    EXPECT_EQ(field->GetVScroll(), 0);
    const uint32_t last = 40;
    field->SetHilitedLines(&last, 1, false);
    EXPECT_EQ(field->GetVScroll(), 0);
    field->SetHilitedLines(&last, 1, true);
    EXPECT_GT(field->GetVScroll(), 0) << "shown, the line is scrolled into view";
    field->Close();
}
