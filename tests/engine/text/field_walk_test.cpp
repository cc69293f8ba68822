// The text walker over paragraph rings: its events, pieces joined across equal runs and cut at
// style changes, list numbers continued from earlier paragraphs, the list-labelled plain text,
// and the plain-text and run builders.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "engine/exec/engine_settings.h"
#include "engine/exec/rectangles.h"
#include "engine/images/image.h"
#include "engine/objects/image_base.h"
#include "engine/objects/visitor.h"
#include "engine/script/exec_context.h"
#include "engine/text/field.h"
#include "engine/text/styled_conversions.h"
#include "engine/text/styled_text.h"
#include "foundation/data.h"
#include "tests/engine/text/paragraph_text.h"
#include "tests/engine/text/text_record_fixture.h"

namespace {

// Shows text in printable form for comparison: a unit below 0x80 stays as it is, tabs and line
// breaks included, and any other becomes its decimal value in angle brackets, so a bullet, U+2022,
// reads "<8226>". It goes unit by unit, so a surrogate pair would show as two numbers.
std::string Utf8Of(QVStringRef text) {
    std::string out;
    for (uint32_t i = 0; i < QVStringGetLength(text); ++i) {
        uint32_t unit = QVStringGetCharAtIndex(text, i);
        if (unit < 0x80) {
            out += char(unit);
        } else {
            out += "<" + std::to_string(unit) + ">";
        }
    }
    return out;
}

// Each event as a word: "[" begin (with "#n" for a list number), "]" end, "/" a line end, a
// piece as its text in quotes, "*" after a styled piece.
class Recorder final : public QVFieldWalkCallback {
public:
    bool OnWalkEvent(uint32_t event, const QVFieldWalkEvent& record) override {
        if (!out.empty()) out += ' ';
        switch (event) {
            case kQVWalkEventParagraphBegin:
                out += "[";
                if (record.list_number != 0) out += "#" + std::to_string(record.list_number);
                break;
            case kQVWalkEventParagraphEnd:
                // The full stop marks the paragraph the walk reports as its last. That is the last
                // one the range reaches, which need not be the last of the ring.
                out += record.last_paragraph ? "]." : "]";
                break;
            case kQVWalkEventLineEnd:
                out += "/";
                break;
            // Whatever is not one of the three events above is taken for a text piece, so an
            // unexpected event would show up in the recorded string instead of being dropped.
            default: {
                QVAutoStringRef piece;
                EXPECT_TRUE(QVStringCopySubstring(
                    record.text, QVRange{record.piece_offset, record.piece_length}, piece.Out()));
                out += "'" + Utf8Of(piece) + "'";
                if (record.has_character_style) out += "*";
                // The size is printed whenever it is present, apart from the "*". An effective
                // walk can give a size to a piece whose run sets no style, which then reads 'ab'
                // and the number without a star.
                if ((record.character_style.present & kQVCharacterAttributeTextSize) != 0)
                    out += std::to_string(record.character_style.text_size);
            }
        }
        return true;
    }
    std::string out;
};

// Holds a field on a fresh card and a ring of paragraphs that belongs to the test until it is
// handed to the field. Build replaces the ring, Walk and Labelled read it through the field, and
// TearDown deletes whatever is still held here.
class FieldWalkTest : public TextRecordTest {
protected:
    void SetUp() override {
        TextRecordTest::SetUp();
        // A fatal failure in the base set-up only returns from that function, so it has to be
        // asked for here before the stack is used.
        if (HasFatalFailure()) return;
        field = Place(AddCard(stack), new QVField, "f");
    }
    void TearDown() override {
        QVRingListDeleteAll(ring);
        TextRecordTest::TearDown();
    }
    // Paragraphs from lines; "text|size@from-to" styles a range with a size, "#style:depth"
    // (d decimal, b disc, s skip) and "=index" give list attributes.
    void Build(const std::vector<std::string>& lines) {
        // Deleting the old ring first lets a test call Build once per case. Pointers and
        // references into the earlier paragraphs and runs are dead afterwards.
        QVRingListDeleteAll(ring);
        for (const std::string& line : lines) {
            // The text ends at the first "|" or "#", so neither can be part of a test's text. With
            // neither there, the search gives npos and substr takes the whole line.
            std::string text = line.substr(0, line.find_first_of("|#"));
            Made(field->AppendParagraph(ring, nullptr));
            // The ring is circular, so the one before its head is the paragraph just appended.
            QVParagraph* p = ring->Prev();
            Made(p->AppendText(NativeString(text)) != nullptr);
            size_t at = line.find('|');
            if (at != std::string::npos) {
                int size = 0, from = 0, to = 0;
                // For "abcdef|18@2-4" this reads size 18, from 2, to 4. The end is exclusive, so
                // "cd" is styled and the paragraph gets three runs. Reading stops at whatever
                // follows the last number, such as a list part.
                std::sscanf(line.c_str() + at + 1, "%d@%d-%d", &size, &from, &to);
                Made(p->SetRunPropertyOfRange(
                    from, to, [&](QVBlock& run) { return run.SetTextSize(uint16_t(size)); }));
            }
            size_t hash = line.find('#');
            if (hash != std::string::npos) {
                char style = line[hash + 1];
                Made(p->SetListStyle(style == 'd'   ? kQVListStyleDecimal
                                     : style == 's' ? kQVListStyleSkip
                                                    : kQVListStyleDisc));
                // The depth is one digit, counted from 1 in the notation and from 0 in the stored
                // bits: "#d:2" stores 1. It sits three places after the "#", so the colon can't be
                // left out.
                Made(p->EnsureAttributes())->SetListDepthBits(uint32_t(line[hash + 3] - '1'));
                size_t equals = line.find('=');
                if (equals != std::string::npos)
                    Made(p->SetListIndex(uint32_t(std::stoul(line.substr(equals + 1)))));
            }
        }
    }
    // The offsets count through all the paragraphs, with one place for the break between two
    // neighbours. In "abcdef", "gh" the break is at 6 and "g" at 7. The default end reads to the
    // end of the text.
    std::string Walk(uint32_t flags, int32_t start = 0, int32_t end = kQVTextUnset) {
        Recorder recorder;
        EXPECT_TRUE(field->WalkText(flags, ring, start, end, recorder));
        return recorder.out;
    }
    std::string Labelled(int32_t start = 0, int32_t end = kQVTextUnset) {
        QVAutoStringRef text;
        // A word of its own for failure keeps it apart from a range that is truly empty.
        if (!field->GetPlainTextOfParagraphs(ring, start, end, text.Out())) return "(failed)";
        return Utf8Of(text);
    }

    QVField* field = nullptr;
    QVParagraph* ring = nullptr;
};

// Line ends are those of the laid-out lines: a vertical tab ends its line and is left out,
// before a style change and at the end of a paragraph too; paragraphs without lines report
// none.
TEST_F(FieldWalkTest, LineEndsAreThoseOfTheLaidOutLines) {
    // The rectangle is wide enough for these short texts to stay unwrapped, so only the vertical
    // tabs end lines. The font is made ready because the paragraphs are opened with it further
    // down.
    field->SetRect(QVRectSet(0, 0, 400, 100));
    ASSERT_TRUE(field->EnsureFont(false));
    Build({"ab\vcd|18@3-5", "ef\v", "gh"});
    const uint32_t kLines =
        kQVWalkParagraphs | kQVWalkText | kQVWalkLineEnds | kQVWalkCharacterStyle;
    // Nothing has been laid out yet, so even with the line end flag the tab stays in its piece and
    // no "/" is reported.
    EXPECT_EQ(Walk(kLines), "[ 'ab\v' 'cd'*18 ] [ 'ef\v' ] [ 'gh' ].");
    (void)QVRingListEach(ring, [&](QVParagraph* paragraph) {
        // Each paragraph is opened before its layout and stays open while the cases run, since the
        // lines made here are what the walk reads its line ends from.
        EXPECT_TRUE(paragraph->Open(field->GetFont()));
        bool failed = false;
        (void)paragraph->Layout(true, false, failed);
        EXPECT_FALSE(failed);
        return true;
    });
    const struct {
        uint32_t flags;
        int32_t start, end;
        const char* events;
    } kCases[] = {
        {kLines, 0, kQVTextUnset, "[ 'ab' / 'cd'*18 ] [ 'ef' / ] [ 'gh' ]."},
        {kLines, 1, 4, "[ 'b' / 'c'*18 ]."},
        // Without the flag the tab stays in the text.
        {kLines & ~uint32_t(kQVWalkLineEnds), 0, 9, "[ 'ab\v' 'cd'*18 ] [ 'ef\v' ]."},
    };
    // In the second case offsets 1 to 4 cover "b", the tab and "c"; the tab turns into "/" and the
    // size change starts a new piece. In the third, the second paragraph starts at 6 and ends at
    // 9, so "gh" is not reached and "ef" closes the walk.
    for (const auto& c : kCases)
        EXPECT_EQ(Walk(c.flags, c.start, c.end), c.events) << c.start << " " << c.end;
    (void)QVRingListEach(ring, [](QVParagraph* paragraph) {
        // Matches the Open above, before the fixture deletes the ring.
        paragraph->Close();
        return true;
    });
}

TEST_F(FieldWalkTest, EventsOfARange) {
    Build({"abcdef|18@2-4", "gh"});
    const uint32_t kAll = kQVWalkParagraphs | kQVWalkText;
    const struct {
        uint32_t flags;
        int32_t start, end;
        const char* events;
    } kCases[] = {
        // Without character styles every run joins one piece.
        {kAll, 0, kQVTextUnset, "[ 'abcdef' ] [ 'gh' ]."},
        {kAll | kQVWalkCharacterStyle, 0, kQVTextUnset, "[ 'ab' 'cd'*18 'ef' ] [ 'gh' ]."},
        {kAll | kQVWalkCharacterStyle, 3, 8, "[ 'd'*18 'ef' ] [ 'g' ]."},
        // A start in a later paragraph.
        {kAll, 7, kQVTextUnset, "[ 'gh' ]."},
        {kQVWalkText, 1, 5, "'bcde'"},
        {kQVWalkParagraphs, 0, kQVTextUnset, "[ ] [ ]."},
    };
    // The range 3 to 8 shows both cuts: it starts inside the styled run, giving "d" alone, runs
    // through "ef" and the break at 6, and ends after "g" at 7.
    for (const auto& c : kCases)
        EXPECT_EQ(Walk(c.flags, c.start, c.end), c.events) << c.start << " " << c.end;

    // The effective form starts every piece from the field's font: equal runs still join.
    std::string effective = Walk(kAll | kQVWalkCharacterStyle | kQVWalkEffective);
    uint16_t size, style;
    QVNameRef name;
    field->GetEffectiveTextAttributes(name, size, style);
    // The expected size is asked of the field, so the test does not depend on the default font.
    // The outer pieces carry it without a star because their runs set no style themselves.
    std::string field_size = std::to_string(size);
    EXPECT_EQ(effective, "[ 'ab'" + field_size + " 'cd'*18 'ef'" + field_size + " ] [ 'gh'" +
                             field_size + " ].");
}

TEST_F(FieldWalkTest, ListNumbersAndLabels) {
    const struct {
        std::vector<std::string> lines;
        const char* text;
    } kCases[] = {
        {{"one#d:1", "two#d:1", "sub#d:2", "sub#d:2", "three#d:1"},
         "1.\tone\n2.\ttwo\n\t1.\tsub\n\t2.\tsub\n3.\tthree"},
        {{"a#d:1", "skip#s:1", "b#d:1"}, "1.\ta\n\tskip\n2.\tb"},
        {{"a#d:1=10", "b#d:1"}, "10.\ta\n11.\tb"},
        {{"a#d:1", "plain", "b#d:1"}, "1.\ta\nplain\n1.\tb"},
        {{"dot#b:1"}, "<8226>\tdot"},
        {{"", ""}, "\n"},
    };
    // Each depth keeps its own count, so "three" goes on from "two" after the deeper items. A
    // skipped item has a tab but no label and leaves the count alone, "=10" sets the number the
    // next item continues from, and a paragraph outside the list starts the count again. Two empty
    // paragraphs give just the break between them.
    for (const auto& c : kCases) {
        Build(c.lines);
        EXPECT_EQ(Labelled(), c.text);
    }
    // Numbers continue from paragraphs before the range.
    Build({"one#d:1", "two#d:1", "three#d:1"});
    // "one" takes 0 to 2 and its break 3, so offset 4 is the start of "two". It is numbered 2
    // although "one" is not walked; likewise offset 8 below starts "three".
    EXPECT_EQ(Walk(kQVWalkParagraphs | kQVWalkListNumbers, 4), "[#2 ] [#3 ].");
    EXPECT_EQ(Labelled(8), "3.\tthree");
}

TEST_F(FieldWalkTest, TheFieldsTextFormsOfARange) {
    Build({"one#d:1", "two", ""});
    field->SetParagraphs(ring);
    // The field holds the ring from here on. Without clearing the pointer, TearDown would delete
    // paragraphs that the field still uses.
    ring = nullptr;
    const struct {
        int32_t start, end;
        const char* text;
        const char* labelled;
    } kCases[] = {
        {0, kQVTextUnset, "one\ntwo\n", "1.\tone\ntwo\n"},
        {0, 3, "one", "1.\tone"},
        {2, 6, "e\ntw", "1.\te\ntw"},
        {4, 7, "two", "two"},
        {8, kQVTextUnset, "", ""},
    };
    // An end on a break leaves the break out, so 0 to 3 is just "one". A range that starts inside
    // a list item still gets its label: 2 to 6 reads "1.", a tab, then "e", the break and "tw".
    // Offset 8 is the empty last paragraph, which gives nothing.
    for (const auto& c : kCases) {
        QVAutoStringRef text, labelled, formatted;
        ASSERT_TRUE(field->GetTextOfRange(0, c.start, c.end, text.Out()));
        ASSERT_TRUE(field->GetPlainTextOfRange(0, c.start, c.end, labelled.Out()));
        ASSERT_TRUE(field->GetFormattedTextOfRange(0, c.start, c.end, formatted.Out()));
        EXPECT_EQ(Utf8Of(text), c.text) << c.start << " to " << c.end;
        EXPECT_EQ(Utf8Of(labelled), c.labelled) << c.start << " to " << c.end;
        // Without laid-out lines the formatted text is the labelled one.
        EXPECT_EQ(Utf8Of(formatted), c.labelled) << c.start << " to " << c.end;
    }
}

TEST_F(FieldWalkTest, RangesReadOneAfterAnotherGiveWhatTheWalkFromTheStartGives) {
    Build({"ab", "", "cde", "f"});
    field->SetParagraphs(ring);
    ring = nullptr;
    // In this order the paragraph found last lies before, after or at the one asked for.
    const struct {
        int32_t start, end;
        const char* text;
    } kCases[] = {
        {1, 4, "b\n\n"},
        {2, 3, "\n"},
        {3, 4, "\n"},
        {4, 9, "cde\nf"},
        {9, 9, ""},
        {8, 40, "f"},
        {0, 12, "ab\n\ncde\nf"},
        {12, 100, ""},
        {6, 8, "e\n"},
        {5, 6, "d"},
        {0, 3, "ab\n"},
    };
    // All cases read the same field without rebuilding it, so their order is part of the test. The
    // breaks are at 2, 3 and 7 and the text ends at 9: 1 to 4 takes "b" and two breaks, an end of
    // 40 stops at 9, and a start of 12 gives empty text and still succeeds.
    for (const auto& c : kCases) {
        QVAutoStringRef read, walked;
        ASSERT_TRUE(field->GetTextOfRange(0, c.start, c.end, read.Out()));
        // The same range is also read straight from the paragraphs, as a second answer that the
        // field's own reading has to match.
        ASSERT_TRUE(
            field->GetTextOfParagraphs(field->GetParagraphs(), c.start, c.end, walked.Out()));
        EXPECT_EQ(Utf8Of(read), c.text) << c.start << " to " << c.end;
        EXPECT_EQ(Utf8Of(walked), c.text) << c.start << " to " << c.end;
    }
}

TEST_F(FieldWalkTest, EffectiveWalksStartFromTheFieldsSettings) {
    Build({"plain", "own#d:1"});
    QVExecContext context;
    // Only the second paragraph gets attributes of its own, so the first shows purely what comes
    // from the field. The value 2 * 512 comes back as alignment 2 in the low bits of the packed
    // style.
    Made(ring->Next()->SetTextAlignAttribute(context, 2 * 512));
    Made(ring->Next()->SetHGridAttribute(context, false));
    struct Styles final : public QVFieldWalkCallback {
        bool OnWalkEvent(uint32_t event, const QVFieldWalkEvent& record) override {
            const QVParagraphAttributeSet& p = record.paragraph_style;
            auto coloured = [&] {
                return (record.character_style.present & kQVCharacterAttributeTextColor) != 0
                           ? "coloured"
                           : "uncoloured";
            };
            if (event == kQVWalkEventParagraphBegin) {
                out += "align " + std::to_string(p.packed & 3);
                // A value counts only when its present bit is set, so the others are left out of
                // the string. That is how a walk without the effective flag shows nothing for what
                // a paragraph does not set.
                if ((p.present[0] & kQVParagraphSetFirstIndent) != 0)
                    out += " indent " + std::to_string(p.first_indent);
                if ((p.present[0] & kQVParagraphSetTabStops) != 0)
                    out += " tabs " + std::to_string(p.tab_count);
                // Two bits are read for each switch: one says whether it is set at all, the other
                // whether it is on. "no-h" therefore means set and off, while no word means not
                // set.
                for (auto [bit, name, on] :
                     {std::tuple{kQVParagraphSetVGrid, "v", kQVParagraphSwitchVGrid},
                      std::tuple{kQVParagraphSetHGrid, "h", kQVParagraphSwitchHGrid},
                      std::tuple{kQVParagraphSetDontWrap, "nowrap", kQVParagraphSwitchDontWrap}})
                    if ((p.present[1] & bit) != 0)
                        out += std::string(" ") + ((p.switches & on) != 0 ? "" : "no-") + name;
                if ((p.present[1] & kQVParagraphSetBorderColor) != 0) {
                    char hex[24];
                    // Eight hex digits with the alpha first: opaque black reads FF000000. The
                    // words, the digits and the closing zero need 17 of the 24 bytes.
                    std::snprintf(hex, sizeof hex, " border %08X", p.border_color);
                    out += hex;
                }
                // The begin event carries the character style a piece starts from.
                out += std::string(" ") + coloured();
                out += record.has_paragraph_style ? " own; " : "; ";
            } else if (event == kQVWalkEventNativeText) {
                out += std::string(coloured()) + "; ";
            }
            return true;
        }
        std::string out;
    };
    const uint32_t kStyled =
        kQVWalkParagraphs | kQVWalkText | kQVWalkParagraphStyle | kQVWalkCharacterStyle;
    QVColor red{0xFFFF, 0, 0};
    const struct {
        uint32_t field_flags;  // set on the field besides its defaults
        bool red_border;
        uint32_t walk;
        const char* events;
    } kCases[] = {
        // The field centres its text; its border colour is the engine's default.
        {0x200, false, kStyled | kQVWalkEffective,
         "align 1 indent 0 tabs 0 no-v no-h no-nowrap border FF000000 coloured; coloured; "
         "align 2 indent 0 tabs 0 no-v no-h no-nowrap border FF000000 coloured own; coloured; "},
        // The field's grids, wrapping and border colour; the paragraph's own hGrid wins.
        {0x10003, true, kStyled | kQVWalkEffective,
         "align 0 indent 0 tabs 0 v h nowrap border FFFF0000 coloured; coloured; "
         "align 2 indent 0 tabs 0 v no-h nowrap border FFFF0000 coloured own; coloured; "},
        // Without the effective flag only what paragraphs set themselves.
        {0x10003, true, kStyled,
         "align 0 uncoloured; uncoloured; align 2 no-h uncoloured own; uncoloured; "},
    };
    for (const auto& c : kCases) {
        // The cases share one field, so every flag bit that a case may set, 0x200 or 0x10003, is
        // cleared first. Otherwise the flags of one case would add to those of the next.
        field->SetFlags(false, 0x10603);
        field->SetFlags(true, c.field_flags);
        if (c.red_border) {
            // Own colour 3 is the one that the walk reports as the border colour. Its channels
            // have 16 bits, so 0xFFFF for red comes out as FF in the expected FFFF0000.
            Made(field->SetOwnColor(3, red, nullptr));
        } else {
            field->RemoveOwnColor(3);
        }
        Styles styles;
        EXPECT_TRUE(field->WalkText(c.walk, ring, 0, kQVTextUnset, styles));
        EXPECT_EQ(styles.out, c.events) << std::hex << c.field_flags;
    }
}

TEST_F(FieldWalkTest, FlaggedRangesAreTheStretchesOfFlaggedRuns) {
    // "a", "e" with an accent made of two code points, then "c" to "h".
    Build({""});
    QVParagraph& p = *ring;
    Made(p.SetPlainText(Text(u"abe\u0301cdefgh")));
    // Takes offsets in UTF-16 units with the end left out, while GetFlaggedRanges answers with
    // characters counted from 1 and both ends included. The accent at unit 3 belongs to the "e"
    // before it, so from there on a character's number equals its unit offset: "f" is unit 7 and
    // character 7.
    auto flag = [&](int32_t from, int32_t to) {
        Made(p.SetRunPropertyOfRange(from, to, [](QVBlock& run) {
            run.SetFlagged(true);
            return true;
        }));
    };
    flag(1, 4);  // "be" and its accent: characters 2 and 3
    flag(4, 5);  // joins it: "c", character 4
    flag(7, 9);  // "fg": characters 7 and 8
    const struct {
        int32_t from, to;
        uint32_t base;
        std::vector<std::pair<uint32_t, uint32_t>> expected;
    } kCases[] = {
        {0, 10, 0, {{2, 4}, {7, 8}}},
        {0, 99, 10, {{12, 14}, {17, 18}}},
        {2, 8, 0, {{3, 4}, {7, 7}}},
        {5, 7, 0, {}},
        {8, 8, 0, {}},
    };
    // The base is added to both ends, so 10 turns 2 to 4 into 12 to 14, and an end of 99 stops at
    // the text's end. Cutting at 2 and 8 trims the stretches to 3 to 4 and 7 to 7. The empty range
    // at 8 gives nothing although "g" is flagged.
    for (const auto& c : kCases) {
        std::vector<std::pair<uint32_t, uint32_t>> ranges;
        ASSERT_TRUE(p.GetFlaggedRanges(c.from, c.to, c.base, ranges));
        EXPECT_EQ(ranges, c.expected) << c.from << " to " << c.to;
    }
    // A paragraph that was never given text has no stretches, and the call still succeeds.
    QVParagraph empty;
    std::vector<std::pair<uint32_t, uint32_t>> none;
    ASSERT_TRUE(empty.GetFlaggedRanges(0, 5, 0, none));
    EXPECT_TRUE(none.empty());
}

// An image object that counts its openings, through the image interface alone.
class CountingImage final : public QVImageBase {
public:
    uint32_t GetType() const override { return kQVObjectKindImage; }
    bool VisitSelf(QVObjectVisitor& visitor) override { return visitor.OnImage(this); }
    uint32_t Open() override {
        opened += 1;
        // The setting is noted at the moment of opening, because it is put back afterwards and a
        // later look would not show what the image saw.
        buffered_hidden = gQVBufferHiddenImages;
        return QVImageBase::Open();
    }
    void Close() override {
        closed += 1;
        QVImageBase::Close();
    }
    QVWindowShape* CreateWindowShape(QVDisplay&, uint32_t, uint32_t) override { return nullptr; }
    bool GetImageData(QVDataRef&) override { return false; }
    bool MakePattern(QVPatternRef&) override { return false; }
    bool EditSelection(uint32_t) override { return false; }
    bool Paste(QVDataRef) override { return false; }
    void EndSelection() override {}
    // Keeps each referrer in order, repeats included, so that a test can check who joined and how
    // often.
    void AddReferrer(QVObject* object) override { referrers.push_back(object); }

    std::vector<QVObject*> referrers;
    int opened = 0;
    int closed = 0;
    bool buffered_hidden = false;
};

TEST_F(FieldWalkTest, ImageRunsResolveTheirImageWhileOpen) {
    auto image = Place(static_cast<QVCard*>(field->GetOwner()), new CountingImage, "logo");
    image->SetRect(QVRectangle{0, 0, 40, 30});
    QVAutoStringRef id;
    Made(QVStringFormat(id.Out(), "%u", image->GetId()));
    QVAutoStringRef name = NativeString("logo"), other = NativeString("nothing");
    const struct {
        QVStringRef source;
        bool found;
    } kCases[] = {{name, true}, {id, true}, {other, false}};
    // The image is found by its name or by its id written as decimal text. An unknown name leaves
    // the run without an image, but the paragraph still opens.
    for (const auto& c : kCases) {
        Build({"x"});
        QVBlock& run = *ring->GetBlocks();
        Made(run.SetImageSource(c.source));
        Made(ring->Open(nullptr));
        EXPECT_EQ(run.GetResolvedImage(), c.found ? image : nullptr) << Utf8Of(c.source);
        if (c.found) {
            EXPECT_EQ(run.MeasureRange(0, 1), 40.0f) << "an image run measures as its image";
            // With false the answer is only whether a run shows the image; with true, as used
            // further down, the run lets go of it as well.
            EXPECT_TRUE(ring->ForgetImage(image, false));
        }
        ring->Close();
        EXPECT_EQ(run.GetResolvedImage(), nullptr) << "the last closing lets the image go";
        // The counts add up over the cases, so they must agree after each closing, also after the
        // one that found no image.
        EXPECT_EQ(image->opened, image->closed);
    }
    // Two of the three sources name the image, and each of those openings opens it exactly once.
    EXPECT_EQ(image->opened, 2);
    EXPECT_TRUE(image->buffered_hidden) << "hidden images are buffered for the run";
    EXPECT_FALSE(gQVBufferHiddenImages) << "and the setting is as it was after";
    // A source set on an open run resolves the new image; one the image forgets stays none.
    Build({"x"});
    QVBlock& run = *ring->GetBlocks();
    Made(ring->Open(nullptr));
    QVExecContext context;
    // The source is set here after the opening, unlike in the cases above, so the run has to
    // resolve it at once instead of waiting for the next Open.
    Made(run.SetImageSourceAttribute(context, name));
    EXPECT_EQ(run.GetResolvedImage(), image);
    EXPECT_TRUE(ring->ForgetImage(image, true));
    EXPECT_EQ(run.GetResolvedImage(), nullptr);
    // The image was dropped by the call before, so no run shows it any more. The closing that
    // follows must cope with a run that has lost its image.
    EXPECT_FALSE(ring->ForgetImage(image, false));
    ring->Close();
}

TEST_F(FieldWalkTest, ImageRunsStandOnTheBaselineAndHearOfTheirImage) {
    auto image = Place(static_cast<QVCard*>(field->GetOwner()), new CountingImage, "logo");
    image->SetRect(QVRectangle{0, 0, 40, 30});
    QVAutoStringRef name = NativeString("logo");
    // The image's height with two pixels above it, less the shift.
    const struct {
        int16_t shift;
        float ascent, descent;
    } kCases[] = {{0, 32, 0}, {5, 27, 5}, {-4, 36, 0}, {31, 1, 31}, {33, 0, 33}};
    // The image is 30 high, so the unshifted ascent is 32. A shift of 5 moves the run down, to 27
    // above and 5 below the baseline; -4 raises it to 36 with no descent. At 33 the ascent would
    // be -1 and is held at 0, while the descent goes on to 33.
    for (const auto& c : kCases) {
        Build({"x"});
        QVBlock& run = *ring->GetBlocks();
        Made(run.SetImageSource(name));
        if (c.shift != 0) Made(run.SetTextShift(c.shift));
        Made(ring->Open(nullptr));
        EXPECT_EQ(run.GetAscent(), c.ascent) << c.shift;
        EXPECT_EQ(run.GetDescent(), c.descent) << c.shift;
        EXPECT_EQ(run.GetLeading(), 2.0f) << c.shift;
        ring->Close();
    }

    // The field joins the image's referrers when a run resolves it, and answers for its runs.
    image->referrers.clear();
    Build({"x", "no image"});
    QVBlock& run = *ring->GetBlocks();
    Made(run.SetImageSource(name));
    // Keeps a way to the first paragraph, which is opened and closed below after the fixture's own
    // pointer has been cleared.
    QVParagraph* text = ring;
    field->SetParagraphs(ring);
    ring = nullptr;
    Made(text->Open(nullptr));
    // The list must hold the field itself, once, and not the run or its paragraph.
    EXPECT_EQ(image->referrers, std::vector<QVObject*>{field});
    EXPECT_TRUE(field->ImageSourceChanged(image, false)) << "a changed image is still shown";
    EXPECT_EQ(run.GetResolvedImage(), image);
    // The answer is still true in the call that drops the image, since a run was showing it until
    // then. Only the next call answers false.
    EXPECT_TRUE(field->ImageSourceChanged(image, true));
    EXPECT_EQ(run.GetResolvedImage(), nullptr) << "a going image is forgotten";
    EXPECT_FALSE(field->ImageSourceChanged(image, false)) << "and no longer shown";
    text->Close();
}

TEST_F(FieldWalkTest, PlainTextBecomesParagraphs) {
    const struct {
        std::u16string text;
        std::vector<std::string> paragraphs;
    } kCases[] = {
        {u"a\n\nb", {"a", "", "b"}},
        {u"", {""}},
        {u"a\n", {"a", ""}},
        {u"x\u2029y", {"x<8233>y"}},
    };
    // Each line feed separates two paragraphs, so one at the end leaves an empty last paragraph
    // and empty text still makes one. U+2029 does not separate; it stays in the text as <8233>.
    for (const auto& c : kCases) {
        QVParagraph* made = nullptr;
        ASSERT_TRUE(field->ParagraphsFromText(Text(c.text), made));
        std::vector<std::string> texts;
        QVRingListEach(made, [&](QVParagraph* paragraph) {
            texts.push_back(Utf8Of(paragraph->GetText()));
            EXPECT_EQ(paragraph->GetParent(), field);
            // Empty paragraphs are checked here too: each has to have at least one run.
            EXPECT_NE(paragraph->GetBlocks(), nullptr);
            return true;
        });
        EXPECT_EQ(texts, c.paragraphs);
        // This ring is not the fixture's, so TearDown would not delete it.
        QVRingListDeleteAll(made);
    }
}

TEST_F(FieldWalkTest, RunsAppendWithTheirStyle) {
    QVParagraphAttributeSet paragraph_style;
    // The value counts only together with its present bit, so both are set. The same goes for the
    // text size below.
    paragraph_style.present[0] = kQVParagraphSetLeftIndent;
    paragraph_style.left_indent = 12;
    ASSERT_TRUE(field->AppendParagraph(ring, &paragraph_style));
    QVParagraph* p = ring;
    EXPECT_EQ(p->GetLeftIndent(), 12);
    QVCharacterAttributeSet big;
    big.present = kQVCharacterAttributeTextSize;
    big.text_size = 20;
    const char16_t kUnits[] = u"\u00e9t\u00e9";
    // The last argument says whether the text is in 16-bit units, and the length counts units, not
    // bytes: 3 for the accented text in the next call.
    ASSERT_TRUE(field->AppendRun(*p, QVCharacterAttributeSet(), "ab", 2, false));
    ASSERT_TRUE(field->AppendRun(*p, big, kUnits, 3, true));
    // An empty run is accepted but adds no piece, as the walk below shows.
    ASSERT_TRUE(field->AppendRun(*p, big, "", 0, false));
    EXPECT_EQ(Walk(kQVWalkText | kQVWalkCharacterStyle), "'ab' '<233>t<233>'*20");
}

}  // namespace

namespace {

TEST_F(FieldWalkTest, TheClipboardsTextCarriesListLabels) {
    TextParagraph item;
    item.text = u"first";
    item.list_style = kQVListStyleDecimal;
    item.list_depth = 2;
    TextParagraph plain;
    plain.text = u"after";
    QVAutoDataRef styled;
    // The items are written out as styled data and turned back into text without a field. Depth 2
    // puts one tab before the label, the two equal items count 1 and 2, and the plain paragraph
    // has neither tab nor label.
    ASSERT_TRUE(QVStyledTextPickle(TestRing({item, item, plain}).Get(), styled.Out()));
    QVAutoStringRef text;
    ASSERT_TRUE(QVFieldStyledDataToText(styled, text.Out()));
    EXPECT_EQ(Utf8Of(text), "\t1.\tfirst\n\t2.\tfirst\nafter");
}

}  // namespace
