// The shared font records: finding and sharing them, their counts, the style words they ask the
// dispatcher's font list for, the chunks text is cut into, and measuring and drawing with them.
#include "engine/objects/font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/objects/dispatcher.h"
#include "engine/objects/font_table.h"
#include "engine/platform/font_list.h"
#include "engine/platform/io_handle.h"
#include "graphics/context.h"
#include "tests/engine/objects/card_fixture.h"

namespace {

// Every record a test creates is noted in held_ and its reference given back in TearDown, so a
// test can fail halfway without leaking records into the next one.
class FontRecordTest : public CardTest {
protected:
    void TearDown() override {
        // The same record can stand in held_ several times, once for each call that handed it out,
        // so each entry gives back exactly one reference. This runs before the base fixture takes
        // its own state down.
        for (QVFont* font : held_)
            QVFontRelease(font);
        CardTest::TearDown();
    }
    // A reference the test gives back at its end.
    QVFont* Create(const char* name, uint32_t flags, uint32_t size) {
        QVFont* font = nullptr;
        Made(QVFontCreate(MadeName(name), flags, size, font));
        held_.push_back(font);
        return font;
    }
    // The null platform font makes a record with a name, flags 0 and size 12 but nothing to
    // measure or draw with.
    QVFont* CreateWithNone(const char* name) {
        QVFont* font = nullptr;
        Made(QVFontCreateWithPlatformFont(MadeName(name), 0, 12, nullptr, font));
        held_.push_back(font);
        return font;
    }
    // What the record's native font was asked for.
    static uint16_t StyleAsked(const QVFont* font, bool* r_printer = nullptr) {
        // The answer comes from the dispatcher's current font list, by way of the record's handle,
        // and not from the flags kept in the record. It therefore also shows whether the handle is
        // still known after the list was rebuilt.
        QVNameRef name = nullptr;
        uint16_t size = 0, style = 0;
        bool printer = false;
        EXPECT_TRUE(QVFontListDescribe(QVDispatcherGet()->GetFonts(), QVFontGetHandle(font), name,
                                       size, style, printer));
        if (r_printer != nullptr) *r_printer = printer;
        return style;
    }

    // Holds one entry for each reference taken, not one for each distinct record.
    std::vector<QVFont*> held_;
};

TEST(FontFlags, StyleWordsAndFlags) {
    struct Case {
        uint32_t flags;
        uint16_t style;
    };
    // Each flag changes one hexadecimal digit of the plain word 0x55: bold turns the last digit
    // from 5 to 7, expanded and condensed turn the one before it to 7 or 3, and italic and oblique
    // put a 1 or 2 in front. The printer flag changes nothing, so bold, italic and printer
    // together give 0x157.
    const Case to_style[] = {
        {0, 0x55},
        {kQVFontFlagBold, 0x57},
        {kQVFontFlagItalic, 0x155},
        {kQVFontFlagOblique, 0x255},
        {kQVFontFlagExpanded, 0x75},
        // Condensed wins over expanded.
        {kQVFontFlagExpanded | kQVFontFlagCondensed, 0x35},
        {kQVFontFlagBold | kQVFontFlagItalic | kQVFontFlagPrinter, 0x157},
    };
    for (const Case& c : to_style)
        EXPECT_EQ(QVFontFlagsToTextStyle(c.flags), c.style) << c.flags;
    // Here the style is the input and the flags are the expected answer. The way back is by
    // threshold and not by exact value: a last digit of 6 is already bold while 4 is plain, and a
    // width digit above 5 is expanded, below 5 condensed. Going round can thus change a word: 0x56
    // reads as bold, and bold is asked for as 0x57.
    const Case from_style[] = {
        {0, 0x55},
        {kQVFontFlagBold, 0x56},  // demibold and heavier are bold
        {0, 0x54},
        {kQVFontFlagBold | kQVFontFlagItalic, 0x157},
        {kQVFontFlagOblique, 0x255},
        {kQVFontFlagExpanded, 0x65},
        {kQVFontFlagCondensed, 0x45},
        {kQVFontFlagCondensed, 0x05},  // no width at all
        {0, 0x1055},                   // underline reaches no font
    };
    for (const Case& c : from_style)
        EXPECT_EQ(QVFontFlagsFromTextStyle(c.style), c.flags) << c.style;
}

TEST_F(FontRecordTest, RecordsAreSharedAndCounted) {
    QVFont* plain = Create("Helvetica", 0, 12);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->references, 1u);
    // Asking again with the same name, flags and size answers the same pointer and adds a
    // reference, so the count goes from 1 to 2.
    EXPECT_EQ(Create("Helvetica", 0, 12), plain);
    EXPECT_EQ(plain->references, 2u);

    // A different style or size is enough for a separate record, even under the same name.
    QVFont* bold = Create("Helvetica", kQVFontFlagBold, 12);
    QVFont* larger = Create("Helvetica", 0, 14);
    EXPECT_NE(bold, plain);
    EXPECT_NE(larger, plain);
    EXPECT_EQ(QVFontGetStyle(bold), kQVFontFlagBold);
    EXPECT_EQ(QVFontGetSize(larger), 14u);
    EXPECT_EQ(StyleAsked(bold), 0x57);
    EXPECT_EQ(StyleAsked(larger), 0x55);
    // Flags that ask for the same native font share its record.
    QVFont* demibold = Create("Helvetica", kQVFontFlagBold | 0x40, 12);
    EXPECT_EQ(demibold, bold);
    EXPECT_EQ(bold->references, 2u);
    // The three records asked for since then left the count of the plain one alone.
    EXPECT_EQ(plain->references, 2u);

    bool printer = false;
    QVFont* printed = Create("Helvetica", kQVFontFlagPrinter, 12);
    EXPECT_EQ(StyleAsked(printed, &printer), 0x55);
    EXPECT_TRUE(printer);
    // The style word is 0x55 for both, so only the printer mark tells this record from the plain
    // one. They cannot be one record, since they answer this question differently.
    EXPECT_TRUE(QVFontIsPrinterFont(printed));
    EXPECT_FALSE(QVFontIsPrinterFont(plain));

    // After the font list is made again every record finds its native font anew.
    QVFontRecreateAll();
    for (QVFont* font : {plain, bold, larger, printed})
        EXPECT_NE(QVFontGetHandle(font), nullptr);
    EXPECT_EQ(StyleAsked(bold), 0x57);
    // Describing the printer record must still work once the printer fonts are gone from the list,
    // with the same style and the printer mark.
    QVDispatcherGet()->RemovePrinterFonts();
    // The call stands on the left of && so that it has written the mark before the mark is read.
    EXPECT_TRUE(StyleAsked(printed, &printer) == 0x55 && printer);

    // Null is accepted by both calls, so callers need not test for a missing font first.
    QVFontRelease(nullptr);
    EXPECT_EQ(QVFontRetain(nullptr), nullptr);
}

// A record without a native font and a null record must answer alike: zero for each measure, and
// no ink.
TEST_F(FontRecordTest, WithoutANativeFontTextMeasuresAndDrawsNothing) {
    QVFont* font = CreateWithNone("Nothing");
    QVGAffineTransform identity = QVGAffineTransformMakeIdentity();
    EXPECT_EQ(QVFontGetAscent(font), 0);
    EXPECT_EQ(QVFontGetDescent(font), 0);
    EXPECT_EQ(QVFontGetLeading(font), 0);
    EXPECT_EQ(QVFontMeasureTextFloat(font, QVSTR("text"), identity), 0);
    EXPECT_EQ(QVFontMeasureText(nullptr, QVSTR("text"), identity), 0u);
    EXPECT_EQ(QVFontMeasureTextRange(font, QVSTR("text"), QVRange{1, 2}, identity), 0);
    EXPECT_EQ(QVFontMeasureTextSubstring(nullptr, QVSTR("text"), QVRange{1, 2}, identity), 0u);
    EXPECT_EQ(QVFontGetXHeight(font), 0);
    EXPECT_EQ(QVFontGetXHeight(nullptr), 0);
    EXPECT_EQ(QVFontGetNativeHandle(font), nullptr);
    EXPECT_EQ(QVFontGetNativeHandle(nullptr), nullptr);
    // The rectangle starts with values other than zero, so that the zeros below prove the call
    // wrote them. The call still answers true: having no font is not an error.
    QVGRectangle bounds{1, 2, 3, 4};
    EXPECT_TRUE(QVFontMeasureTextBounds(font, QVSTR("text"), identity, bounds));
    EXPECT_EQ(bounds.width, 0);
    EXPECT_EQ(bounds.height, 0);
    bounds = QVGRectangle{1, 2, 3, 4};
    EXPECT_TRUE(
        QVFontMeasureTextRangeBounds(nullptr, QVSTR("text"), QVRange{0, 4}, identity, bounds));
    EXPECT_EQ(bounds.width, 0);
    QVGContextRef context = nullptr;
    // The picture is 8 by 8, which gives the 64 pixels checked below. Both drawing calls go into
    // it, so one untouched picture answers for both.
    Made(QVGContextCreate(8, 8, true, context));
    QVFontDrawText(context, 1, 6, QVSTR("text"), font, false, false);
    QVFontDrawTextSubstring(context, 1, 6, QVSTR("text"), QVRange{0, 4}, font, true, true);
    const auto* pixels = static_cast<const uint32_t*>(QVGContextGetPixels(context));
    for (uint32_t i = 0; i < 64; ++i)
        EXPECT_EQ(pixels[i], 0u) << i;
    QVGContextRelease(context);
    // A record of no native font is never shared by another name.
    EXPECT_NE(CreateWithNone("Other"), font);
}

// The chunks of a text: their lengths in order, or from the end for right to left.
class ChunkRecorder final : public QVTextChunkVisitor {
public:
    bool Visit(const char16_t*, QVRange chunk) override {
        // The chunk is recorded before the answer is worked out, so the chunk that stops the walk
        // is in the list too. With stop_after at 1 the first call compares 1 < 1 and answers
        // false.
        chunks.push_back(chunk);
        return chunks.size() < stop_after;
    }
    std::vector<QVRange> chunks;
    // The default is never reached, so the walk runs to its end unless a test lowers it.
    size_t stop_after = SIZE_MAX;
};

std::u16string Repeated(char16_t unit, size_t count) {
    return std::u16string(count, unit);
}

QVAutoStringRef MakeUnits(const std::u16string& units) {
    QVAutoStringRef text;
    // The length is passed along, so the string holds exactly these UTF-16 units, surrogates and
    // combining marks included.
    Made(QVStringCreateWithChars(units.data(), units.size(), text.Out()));
    return text;
}

std::vector<uint32_t> Lengths(const std::vector<QVRange>& chunks) {
    std::vector<uint32_t> lengths;
    for (const QVRange& chunk : chunks)
        lengths.push_back(chunk.length);
    return lengths;
}

// Cutting looks at the text alone and takes no font, so these tests need neither a card nor font
// records.
class TextChunkTest : public FoundationTest {};

// Forward cuts are compared with exact lengths. Backward ones are held only to the rules that
// every cut must keep, because the same text may be cut at other places from its end.
TEST_F(TextChunkTest, CutPoints) {
    // One character outside the basic plane, which takes two UTF-16 units, so a cut between them
    // would leave two broken halves.
    const std::u16string pair = u"\U0001F600";
    // Seven pieces of ten units put a slash at 0, 10 and so on up to 60. The last one within the
    // first 64 units is at 60, hence the lengths 60 and 10.
    std::u16string path;
    for (int i = 0; i < 7; ++i)
        path += u"/abcdefghi";
    struct Case {
        const char* what;
        std::u16string text;
        std::vector<uint32_t> lengths;
    };
    // Lengths count UTF-16 units, not characters. For 130 letters the first chunk takes 63 and
    // leaves 67, the second takes 63 again and leaves 4, which is short enough to go whole. In "ab
    // cd  e" the chunks are "ab", " cd", " " and " e", each space opening a new one. Where 63
    // would fall inside a pair that begins at 62, the cut moves back to 62. Text with no cut point
    // stays in one piece however long it is.
    const Case cases[] = {
        {"letters", Repeated(u'a', 100), {63, 37}},
        // From 64 units on the chunk ends at the last cut point, even before the last unit.
        {"sixty-four letters", Repeated(u'a', 64), {63, 1}},
        {"sixty-three letters", Repeated(u'a', 63), {63}},
        {"a longer run", Repeated(u'a', 130), {63, 63, 4}},
        // Cut before the last "/" inside the first 64 units.
        {"a 70-unit path", path, {60, 10}},
        // After a "/" only another "/" moves the cut point.
        {"a slash, then letters", u"a/" + Repeated(u'b', 70), {1, 63, 8}},
        {"a space ends a chunk before it", u"ab cd  e", {2, 3, 1, 2}},
        // A base character stays with its marks.
        {"marks from position 63",
         Repeated(u'a', 62) + u"e\u0301\u0302" + Repeated(u'b', 10),
         {62, 13}},
        {"a base character at 63", Repeated(u'a', 63) + u"e\u0301" + Repeated(u'b', 4), {63, 6}},
        {"a surrogate pair at 63", Repeated(u'a', 63) + pair + Repeated(u'b', 5), {63, 7}},
        {"a surrogate pair at 62", Repeated(u'a', 62) + pair + Repeated(u'b', 5), {62, 7}},
        {"a surrogate pair first", pair, {2}},
        {"no cut point", u"a" + Repeated(u'\u0301', 100), {101}},
        {"one unit", u"x", {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QVAutoStringRef text = MakeUnits(c.text);
        ChunkRecorder forwards;
        EXPECT_TRUE(
            QVFontForEachTextChunk(text, QVRange{0, uint32_t(c.text.size())}, false, forwards));
        EXPECT_EQ(Lengths(forwards.chunks), c.lengths);
        // Each chunk must begin where the one before it ended, so no unit is skipped or visited
        // twice.
        uint32_t at = 0;
        for (const QVRange& chunk : forwards.chunks) {
            EXPECT_EQ(chunk.offset, at);
            at += chunk.length;
        }

        // Right to left the chunks cover the text from its end, cut where a forward cut could
        // be: never inside a pair or before a mark, and near 64 units where a cut point exists.
        ChunkRecorder backwards;
        EXPECT_TRUE(
            QVFontForEachTextChunk(text, QVRange{0, uint32_t(c.text.size())}, true, backwards));
        // The end moves down from the length of the text to 0, each chunk having to finish where
        // the one after it in the text began.
        uint32_t end = uint32_t(c.text.size());
        for (const QVRange& chunk : backwards.chunks) {
            EXPECT_EQ(chunk.offset + chunk.length, end);
            EXPECT_GT(chunk.length, 0u);
            end = chunk.offset;
            // A chunk at offset 0 starts where the text does and not at a cut, so the rules for
            // cuts do not apply. This also lets the 101 units without a cut point pass the length
            // limit below.
            if (chunk.offset == 0) continue;
            char16_t first = c.text[chunk.offset];
            // These are the second halves of surrogate pairs; a chunk that began with one would
            // have split a character.
            EXPECT_FALSE(first >= 0xDC00 && first <= 0xDFFF) << chunk.offset;
            EXPECT_NE(first, u'\u0301') << chunk.offset;
            EXPECT_LE(chunk.length, 65u) << chunk.offset;
        }
        EXPECT_EQ(end, 0u);
    }
    // Words cut alike both ways.
    QVAutoStringRef words = MakeUnits(u"ab cd  e");
    ChunkRecorder backwards;
    EXPECT_TRUE(QVFontForEachTextChunk(words, QVRange{0, 8}, true, backwards));
    // From the end the chunks are " e", " ", " cd" and "ab": the forward ones in reverse order.
    EXPECT_EQ(Lengths(backwards.chunks), (std::vector<uint32_t>{2, 1, 3, 2}));
}

TEST_F(TextChunkTest, RangesAndStopping) {
    QVAutoStringRef text = MakeUnits(Repeated(u'a', 200));
    // The range is chunked from its own start, and clamped to the text.
    ChunkRecorder inside;
    // From 150 only 50 of the 1000 units asked for exist, which fit in one chunk.
    EXPECT_TRUE(QVFontForEachTextChunk(text, QVRange{150, 1000}, false, inside));
    ASSERT_EQ(inside.chunks.size(), 1u);
    EXPECT_EQ(inside.chunks[0].offset, 150u);
    EXPECT_EQ(inside.chunks[0].length, 50u);
    ChunkRecorder middle;
    // Counting to 63 starts at the range's offset of 10, giving 63 and 37 as for a text of 100
    // letters, while the reported offsets stay those of the whole text.
    EXPECT_TRUE(QVFontForEachTextChunk(text, QVRange{10, 100}, false, middle));
    EXPECT_EQ(Lengths(middle.chunks), (std::vector<uint32_t>{63, 37}));
    EXPECT_EQ(middle.chunks[0].offset, 10u);
    // An empty range, one that starts at the very end and one beyond it all visit nothing. The
    // answer is still true, because no visitor stopped the walk.
    for (QVRange empty : {QVRange{0, 0}, QVRange{200, 5}, QVRange{500, 5}}) {
        ChunkRecorder none;
        EXPECT_TRUE(QVFontForEachTextChunk(text, empty, false, none));
        EXPECT_TRUE(none.chunks.empty()) << empty.offset;
    }
    ChunkRecorder nothing;
    EXPECT_TRUE(QVFontForEachTextChunk(nullptr, QVRange{0, 5}, false, nothing));
    EXPECT_TRUE(nothing.chunks.empty());
    // A visitor that answers false ends the walk.
    ChunkRecorder stopped;
    stopped.stop_after = 1;
    EXPECT_FALSE(QVFontForEachTextChunk(text, QVRange{0, 200}, true, stopped));
    ASSERT_EQ(stopped.chunks.size(), 1u);
    // The single chunk ends at 200, which shows that the walk from right to left began at the end
    // of the text.
    EXPECT_EQ(stopped.chunks[0].offset + stopped.chunks[0].length, 200u);
}

// Widths that need a real font system: where text measures 0 these skip.
class MeasuredFontTest : public FontRecordTest {
protected:
    void SetUp() override {
        FontRecordTest::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it has to be asked
        // for here before fonts are created.
        if (HasFatalFailure()) return;
        mono = Create("DejaVu Sans Mono", 0, 12);
        sans = Create("DejaVu Sans", 0, 12);
        // Skipping here keeps the test body from running, but TearDown still runs and gives both
        // fonts back.
        if (QVFontMeasureTextFloat(mono, QVSTR("m"), identity) == 0)
            GTEST_SKIP() << "text measures 0 without a platform font system";
    }
    QVGAffineTransform identity = QVGAffineTransformMakeIdentity();
    QVFont* mono = nullptr;
    QVFont* sans = nullptr;
};

TEST_F(FontRecordTest, NamesDifferingInCaseShareTheRecord) {
    QVFont* font = Create("DejaVu Sans Mono", 0, 12);
    EXPECT_EQ(Create("dejavu sans MONO", 0, 12), font);
    EXPECT_EQ(font->references, 2u);
    // The native handle is the one inside the font list's entry, passed on unchanged.
    EXPECT_EQ(QVFontGetNativeHandle(font), QVFontGetHandle(font)->handle);
}

TEST_F(MeasuredFontTest, FixedAdvance) {
    float space = QVFontMeasureTextFloat(mono, QVSTR(" "), identity);
    // The advance is the width of a space rounded to the nearest whole pixel, a half going up: 7.2
    // would give 7 and 7.5 would give 8. Zero marks a face whose letters differ in width.
    EXPECT_EQ(mono->fixed_advance, int32_t(std::floor(space + 0.5f)));
    EXPECT_GT(mono->fixed_advance, 0);
    EXPECT_EQ(sans->fixed_advance, 0);
}

TEST_F(MeasuredFontTest, ChunkedWidthsAndBounds) {
    struct Case {
        const char* what;
        std::u16string text;
    };
    std::u16string path;
    for (int i = 0; i < 7; ++i)
        path += u"/abcdefghi";
    const Case cases[] = {
        {"letters", Repeated(u'm', 100)},
        {"a path", path},
        {"words", u"the quick brown fox jumps over the lazy dog, twice over: the quick brown fox"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QVAutoStringRef text = MakeUnits(c.text);
        uint32_t count = uint32_t(c.text.size());
        // The reference width comes straight from the graphics library in a single call, past the
        // chunking. The length is given in bytes, hence two for each UTF-16 unit.
        float whole =
            QVGMeasureText(nullptr, c.text.data(), count * 2,
                           QVGFont{QVFontGetNativeHandle(mono), QVFontGetHandle(mono)->serial,
                                   QVFontGetHandle(mono)->size, 0, QVFontGetAscent(mono),
                                   QVFontGetDescent(mono), QVFontGetLeading(mono), false},
                           identity);
        float chunked = QVFontMeasureTextFloat(mono, text, identity);
        // In a monospaced face the chunks add up to the whole.
        EXPECT_NEAR(chunked, whole, 0.01f * count);
        // The whole-number form drops the fraction and does not round to nearest.
        EXPECT_EQ(QVFontMeasureText(mono, text, identity), uint32_t(std::floor(chunked)));
        float first = QVFontMeasureTextRange(mono, text, QVRange{0, 40}, identity);
        // The range asks for more units than are left after 40 and relies on being clamped to the
        // text, so the two parts cover it exactly once.
        float rest = QVFontMeasureTextRange(mono, text, QVRange{40, count}, identity);
        EXPECT_NEAR(first + rest, chunked, 0.01f);
        EXPECT_EQ(QVFontMeasureTextSubstring(mono, text, QVRange{0, 40}, identity),
                  uint32_t(std::floor(first)));
        EXPECT_EQ(QVFontMeasureTextRange(mono, text, QVRange{5, 0}, identity), 0);

        QVGRectangle bounds;
        ASSERT_TRUE(QVFontMeasureTextBounds(mono, text, identity, bounds));
        EXPECT_GT(bounds.width, 0);
        EXPECT_LE(bounds.x + bounds.width, chunked + 1);
        // Bounds are measured from the baseline with y growing downwards, so ink above the
        // baseline has a negative top.
        EXPECT_LT(bounds.y, 0);
        QVGRectangle tail;
        ASSERT_TRUE(QVFontMeasureTextRangeBounds(mono, text, QVRange{40, count}, identity, tail));
        EXPECT_LE(tail.width, bounds.width);
    }
    // Monospaced "mmmm" and "iiii" measure alike, proportional ones do not.
    EXPECT_EQ(QVFontMeasureTextFloat(mono, QVSTR("mmmm"), identity),
              QVFontMeasureTextFloat(mono, QVSTR("iiii"), identity));
    EXPECT_GT(QVFontMeasureTextFloat(sans, QVSTR("mmmm"), identity),
              QVFontMeasureTextFloat(sans, QVSTR("iiii"), identity));
}

TEST_F(MeasuredFontTest, ChunkedDrawingInksLikeOneCall) {
    // Ninety letters are more than one chunk holds and are cut into 63 and 27.
    QVAutoStringRef text = MakeUnits(Repeated(u'm', 90));
    uint32_t width = QVFontMeasureText(mono, text, identity) + 8;
    // The columns that hold ink, drawn in one call or chunk by chunk.
    auto inked = [&](bool chunked, bool right_to_left) {
        QVGContextRef context = nullptr;
        Made(QVGContextCreate(width, 24, true, context));
        QVFontDrawTextSubstring(context, 2, 18, text, QVRange{0, 90}, mono, right_to_left, chunked);
        const auto* pixels = static_cast<const uint32_t*>(QVGContextGetPixels(context));
        std::vector<bool> columns(width, false);
        for (uint32_t y = 0; y < 24; ++y)
            for (uint32_t x = 0; x < width; ++x)
                if (pixels[y * width + x] != 0) columns[x] = true;
        QVGContextRelease(context);
        return columns;
    };
    std::vector<bool> whole = inked(false, false);
    // Right to left draws every chunk all the same.
    std::vector<bool> backwards = inked(true, true);
    EXPECT_EQ(std::count(backwards.begin(), backwards.end(), true) != 0, true);
    // Without this check two blank pictures would count as equal in the comparison below.
    EXPECT_NE(std::count(whole.begin(), whole.end(), true), 0);
    EXPECT_EQ(inked(true, false), whole);
}

}  // namespace

// A comma ends a stored font name, so a name that holds one (an HTML face list) is stored up to
// it: read back and stored again, the table writes the same bytes, with or without the mark.
TEST_F(TextChunkTest, FontTableNamesWithACommaReadBackAsStored) {
    // Writes the table to memory, goes back to the start and reads byte by byte until a read no
    // longer succeeds. The answer is an empty string when the writer cannot be made or filled.
    auto bytes = [](const QVFontTable& table) {
        std::string written;
        QVIOHandle* out = QVIOCreateMemoryWriter();
        if (out == nullptr) return written;
        if (table.Write(out, 8100) == kQVIOStatusOk && QVIOSeekSet(0, out) == kQVIOStatusOk) {
            char byte;
            while (QVIORead(&byte, 1, out) == kQVIOStatusOk)
                written.push_back(byte);
        }
        QVIOClose(out);
        return written;
    };
    for (bool unicode : {false, true}) {
        SCOPED_TRACE(unicode);
        QVFontTable table;
        uint16_t index;
        ASSERT_TRUE(table.Add(MadeName("Arial, Helvetica"), 0, 12, unicode, true, index));
        std::string first = bytes(table);
        QVIOHandle* in = QVIOCreateMemoryReader(first.data(), first.size());
        ASSERT_NE(in, nullptr);
        QVFontTable back;
        QVIOStatus read = back.Read(in, 8100, false);
        // The reader is closed before the status is asserted, because a failing assertion leaves
        // the test at once.
        QVIOClose(in);
        ASSERT_EQ(read, kQVIOStatusOk);
        // Comparing the second writing with the first shows that reading loses nothing that was
        // stored, for both values of the mark.
        EXPECT_EQ(bytes(back), first);
        QVNameRef name;
        uint16_t style, size;
        bool marked;
        back.GetEntry(0, name, style, size, marked);
        // Only the part before the comma is left of "Arial, Helvetica".
        EXPECT_TRUE(QVNameIsEqualTo(name, MadeName("Arial"), kQVStringCompareExact));
        EXPECT_EQ(marked, unicode);
    }
}
