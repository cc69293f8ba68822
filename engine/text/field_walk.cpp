// The one walk over a range of paragraphs that every text form is made by, the list-labelled
// plain text made with it, and the builders the importers make paragraph rings with.
#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <tuple>
#include <utility>

#include "engine/text/field.h"
#include "engine/text/line.h"
#include "engine/text/paragraph.h"
#include "foundation/auto_ref.h"

namespace {

// One slot for each depth. The depth that LabelledText reads from the packed paragraph attributes
// has four bits, 0 to 15, and the arrays below are indexed by a depth with no bounds check, so
// this must stay above the deepest level.
constexpr uint32_t kListLevels = 16;

// List numbering through a walk: by depth, the style seen last and its counter.
struct ListCounter {
    uint32_t style[kListLevels] = {};
    int32_t counter[kListLevels] = {};

    // Advances the counters by one paragraph and returns its number, 0 when it has none. It has to
    // be called once for each paragraph, in text order, since each number builds on the one
    // before. Decimal items at one depth with list indexes 0, 0, 5, 0 come out as 1, 2, 5, 6.
    int32_t Next(const QVParagraph& paragraph) {
        uint32_t list_style = paragraph.GetListStyle();
        if (list_style == kQVListStyleNone) {
            // A paragraph outside any list ends the lists at all depths, so the next numbered item
            // starts from 1 unless it carries its own index.
            for (uint32_t level = 0; level < kListLevels; ++level)
                style[level] = counter[level] = 0;
            return 0;
        }
        uint32_t depth = paragraph.GetListDepth();
        // Bulleted and skipped items return before the counters are touched, so they don't
        // interrupt the numbering: decimal, bullet, decimal at one depth gives 1, 0, 2.
        if (list_style < kQVListStyleDecimal || list_style == kQVListStyleSkip) return 0;
        // A change of numbering style at the same depth begins a new list. This has to precede the
        // increment, or the new list would go on from the old count.
        if (style[depth] != list_style) counter[depth] = 0;
        style[depth] = list_style;
        // An index set on the paragraph overrides the running count, and later items count on from
        // it; 0 stands for no index of its own.
        counter[depth] =
            paragraph.GetListIndex() != 0 ? int32_t(paragraph.GetListIndex()) : counter[depth] + 1;
        // A deeper list after this item starts again.
        for (uint32_t level = depth + 1; level < kListLevels; ++level)
            style[level] = counter[level] = 0;
        return counter[depth];
    }
};

// Both sets come from StyleOf over the same base, so fields that neither run sets hold equal
// values and can be compared without looking at the masks. The masks still count: a run that sets
// a value equal to the default differs from one that leaves it unset, unless the base marks that
// attribute as present too.
bool SameExported(const QVCharacterAttributeSet& a, const QVCharacterAttributeSet& b) {
    return a.present == b.present && a.present2 == b.present2 && a.text_color == b.text_color &&
           a.background_color == b.background_color && a.link_text == b.link_text &&
           a.image_source == b.image_source && a.metadata == b.metadata &&
           a.text_font == b.text_font && a.text_style == b.text_style &&
           a.text_size == b.text_size && a.text_shift == b.text_shift;
}

// The default style overlaid by what the run sets itself.
void StyleOf(const QVBlock& run, const QVCharacterAttributeSet& base,
             QVCharacterAttributeSet& r_style) {
    QVCharacterAttributeSet own;
    run.ExportAttributes(own);
    r_style = base;
    // The masks are joined, so an attribute counts as present when either the base or the run
    // gives it. With an empty base, as in a walk without kQVWalkEffective, the result is just what
    // the run sets.
    r_style.present |= own.present;
    r_style.present2 |= own.present2;
    if ((own.present & kQVCharacterAttributeTextColor) != 0) r_style.text_color = own.text_color;
    if ((own.present & kQVCharacterAttributeBackgroundColor) != 0)
        r_style.background_color = own.background_color;
    if ((own.present & kQVCharacterAttributeLinkText) != 0) r_style.link_text = own.link_text;
    if ((own.present & kQVCharacterAttributeImageSource) != 0)
        r_style.image_source = own.image_source;
    if ((own.present & kQVCharacterAttributeMetadata) != 0) r_style.metadata = own.metadata;
    if ((own.present & kQVCharacterAttributeTextFont) != 0) r_style.text_font = own.text_font;
    if ((own.present & kQVCharacterAttributeTextStyle) != 0) r_style.text_style = own.text_style;
    if ((own.present & kQVCharacterAttributeTextSize) != 0) r_style.text_size = own.text_size;
    // The text shift has its bit in present2, not in present as the others do; testing the wrong
    // mask would read an unrelated attribute's bit.
    if ((own.present2 & kQVCharacterAttributeTextShift) != 0) r_style.text_shift = own.text_shift;
}

// What the paragraph sets itself replaces the default.
void OverlayParagraphStyle(const QVParagraphAttributeSet& own, QVParagraphAttributeSet& x_style) {
    auto has = [&](uint32_t byte, uint8_t bit) { return (own.present[byte] & bit) != 0; };
    // The low two bits of packed hold the alignment and the rest the list style and depth, each
    // part with its own presence bit, so each is replaced without disturbing the other. A packed
    // value of 0x4A reads as alignment 2, list style 2 and depth 1.
    if (has(0, kQVParagraphSetTextAlign))
        x_style.packed = (x_style.packed & ~0x3u) | (own.packed & 0x3);
    if (has(0, kQVParagraphSetListStyle))
        x_style.packed = (x_style.packed & 0x3u) | (own.packed & ~0x3u);
    if (has(0, kQVParagraphSetFirstIndent)) x_style.first_indent = own.first_indent;
    if (has(0, kQVParagraphSetLeftIndent)) x_style.left_indent = own.left_indent;
    if (has(0, kQVParagraphSetRightIndent)) x_style.right_indent = own.right_indent;
    if (has(0, kQVParagraphSetSpaceAbove)) x_style.space_above = own.space_above;
    if (has(0, kQVParagraphSetSpaceBelow)) x_style.space_below = own.space_below;
    // The count and the array go over together; taking one without the other would pair a length
    // with someone else's array.
    if (has(0, kQVParagraphSetTabStops)) {
        x_style.tab_count = own.tab_count;
        x_style.tabs = own.tabs;
    }
    if (has(1, kQVParagraphSetTabAlign)) {
        x_style.tab_alignment_count = own.tab_alignment_count;
        x_style.tab_alignments = own.tab_alignments;
    }
    if (has(1, kQVParagraphSetBackgroundColor)) x_style.background_color = own.background_color;
    if (has(1, kQVParagraphSetBorderWidth)) x_style.border_width = own.border_width;
    if (has(1, kQVParagraphSetListIndent)) x_style.list_indent = own.list_indent;
    if (has(1, kQVParagraphSetBorderColor)) x_style.border_color = own.border_color;
    // Presence and value are separate bits here: a paragraph that sets a switch to off has the
    // presence bit but not the switch bit, and so clears a default that was on.
    for (auto [byte, bit, switch_bit] :
         {std::tuple{1u, kQVParagraphSetHGrid, kQVParagraphSwitchHGrid},
          std::tuple{1u, kQVParagraphSetVGrid, kQVParagraphSwitchVGrid},
          std::tuple{1u, kQVParagraphSetDontWrap, kQVParagraphSwitchDontWrap}})
        if (has(byte, bit))
            x_style.switches =
                uint8_t((x_style.switches & ~switch_bit) | (own.switches & switch_bit));
    // The hidden switch is merged without a test of a presence bit, so it can be turned on here
    // but not off.
    x_style.switches |= own.switches & kQVParagraphSwitchHidden;
    if (has(2, kQVParagraphSetPadding)) x_style.padding = own.padding;
    if (has(2, kQVParagraphSetMetadata)) x_style.metadata = own.metadata;
    if (has(2, kQVParagraphSetListIndex)) x_style.list_index = own.list_index;
    for (uint32_t byte = 0; byte < 3; ++byte)
        x_style.present[byte] |= own.present[byte];
}

bool HasStyling(const QVBlock& run) {
    return (run.GetFlags() & kQVBlockAttributeFlags) != 0;
}

// The end of the laid-out line that holds the offset; past the last line, the paragraph's end.
int32_t LineEndAfter(const QVParagraph& paragraph, int32_t offset) {
    // Stays the answer when the offset lies past the last line.
    int32_t end = paragraph.GetLength();
    (void)QVRingListEach(paragraph.GetLines(), [&](QVLine* line) {
        int32_t start = 0, length = 0;
        line->GetRange(start, length);
        if (offset < start + length) {
            end = std::min(end, start + length);
            return false;
        }
        return true;
    });
    return end;
}

}  // namespace

// Sends the callback, for each paragraph, its begin, its text pieces with the line ends between
// them, and its end, as far as the flags ask for them. Offsets count one unit for each paragraph
// break. A callback that returns false stops the walk, and the walk then returns false. Pointers
// to the current paragraph and run are kept across the calls, so a callback must not delete or
// rearrange them.
bool QVField::WalkText(uint32_t flags, QVParagraph* first, int32_t start, int32_t end,
                       QVFieldWalkCallback& callback) {
    if (first == nullptr) return true;
    // The shown text's lines as they are now; only what changed is laid out again.
    if ((flags & kQVWalkLineEnds) != 0 && first == paragraphs_) ComputeExtents(false);
    // The paragraph that holds the start, and the range relative to it.
    QVParagraph* paragraph = first;
    // An offset equal to the length stays in the paragraph, as the place before its break. With
    // lengths 5 and 7, the range 6 to 9 skips six units and becomes 0 to 3 of the second
    // paragraph, while a start of 5 stays at the end of the first.
    while (start > paragraph->GetLength() && paragraph->Next() != first) {
        int32_t skipped = paragraph->GetLength() + 1;
        start -= skipped;
        // The unset end is a marker, not an offset; subtracting from it would turn it into an
        // ordinary position.
        end = end == kQVTextUnset ? end : end - skipped;
        paragraph = paragraph->Next();
    }
    // The loop above stops at the last paragraph, so a start beyond the text is still too large
    // here and becomes its end. A reversed range then becomes an empty one.
    if (start > paragraph->GetLength()) start = paragraph->GetLength();
    if (end < start) end = start;

    QVCharacterAttributeSet character_default;
    if ((flags & (kQVWalkCharacterStyle | kQVWalkEffective)) ==
        (kQVWalkCharacterStyle | kQVWalkEffective)) {
        uint16_t size, style;
        QVNameRef name;
        GetEffectiveTextAttributes(name, size, style);
        character_default.present = kQVCharacterAttributeTextColor | kQVCharacterAttributeTextFont |
                                    kQVCharacterAttributeTextSize | kQVCharacterAttributeTextStyle;
        // The top byte is set to full and the low 24 bits come from the pixel, so 0x00336699
        // becomes 0xFF336699.
        character_default.text_color = 0xFF000000u | (GetInheritedColorPixel(0) & 0xFFFFFF);
        character_default.text_font = name;
        character_default.text_size = size;
        character_default.text_style = style;
    }
    QVParagraphAttributeSet paragraph_default;
    bool paragraph_defaults = (flags & (kQVWalkParagraphStyle | kQVWalkEffective)) ==
                              (kQVWalkParagraphStyle | kQVWalkEffective);
    if (paragraph_defaults) {
        uint32_t field_flags = GetFlags();
        // The list style is left out of the defaults, so a paragraph is marked as a list item just
        // when it sets that itself. The defaults don't set has_paragraph_style either; that tells
        // of the paragraph's own attributes.
        paragraph_default.present[0] =
            kQVParagraphSetTextAlign | kQVParagraphSetFirstIndent | kQVParagraphSetTabStops;
        paragraph_default.present[1] = kQVParagraphSetTabAlign | kQVParagraphSetHGrid |
                                       kQVParagraphSetVGrid | kQVParagraphSetDontWrap |
                                       kQVParagraphSetBorderColor;
        // The shift brings the field's alignment down to the low bits of packed, where
        // OverlayParagraphStyle expects it; the list bits stay zero.
        paragraph_default.packed = (field_flags & kQVObjectFlagTextAlign) >> 9;
        for (auto [field_bit, switch_bit] :
             {std::pair{kQVFieldFlagVGrid, kQVParagraphSwitchVGrid},
              std::pair{kQVFieldFlagHGrid, kQVParagraphSwitchHGrid},
              std::pair{kQVFieldFlagDontWrap, kQVParagraphSwitchDontWrap}})
            if ((field_flags & field_bit) != 0)
                paragraph_default.switches = uint8_t(paragraph_default.switches | switch_bit);
        paragraph_default.first_indent = GetFirstIndent();
        paragraph_default.tab_count = CountTabStops();
        paragraph_default.tabs = GetTabStops();
        paragraph_default.tab_alignment_count = CountTabAlignments();
        // The codes are never negative; the two arrays differ only in signedness.
        paragraph_default.tab_alignments = reinterpret_cast<const uint32_t*>(GetTabAlignments());
        paragraph_default.border_color =
            0xFF000000u | (GetInheritedColorPixel(kQVFieldBorderColorIndex) & 0xFFFFFF);
    }

    ListCounter lists;
    if ((flags & kQVWalkListNumbers) != 0) {
        // The paragraphs before the range are counted too, or a range that starts at the third
        // item of a list would number it 1. The starting paragraph is left out here because the
        // main loop counts it.
        for (QVParagraph* before = first; before != paragraph; before = before->Next())
            lists.Next(*before);
    }
    // An empty range gives no events and still succeeds, except where the paragraph has attributes
    // of its own: then its begin and end are sent, so that its style isn't lost.
    if (start == end && !paragraph->HasAttributes()) return true;

    bool first_paragraph = true;
    while (true) {
        int32_t length = paragraph->GetLength();
        QVFieldWalkEvent record;
        record.text = paragraph->GetText();
        record.first_paragraph = first_paragraph;
        // The end is relative to this paragraph, and an end at its length leaves out the break.
        // For paragraphs "ab" and "cd", a range of 0 to 2 stops in the first; 0 to 3 takes the
        // break and goes on to the second with an end of 0, so plain text gives "ab" and a line
        // feed.
        record.last_paragraph = end <= length || paragraph->Next() == first;
        int32_t stop = end < length ? end : length;
        // Counted before the begin event, since LabelledText writes the label on that event, and
        // counted even when no paragraph events are asked for.
        if ((flags & kQVWalkListNumbers) != 0) record.list_number = lists.Next(*paragraph);
        if ((flags & kQVWalkParagraphs) != 0) {
            if (paragraph_defaults) record.paragraph_style = paragraph_default;
            record.character_style = character_default;
            if ((flags & kQVWalkParagraphStyle) != 0 && paragraph->HasAttributes()) {
                QVParagraphAttributeSet own;
                paragraph->ExportAttributes(own);
                OverlayParagraphStyle(own, record.paragraph_style);
                // Tells the callback that the paragraph sets something itself, as opposed to the
                // style holding nothing but defaults.
                record.has_paragraph_style = true;
            }
            if (!callback.OnWalkEvent(kQVWalkEventParagraphBegin, record)) return false;
        }
        // Line ends come from the laid-out lines; a closed field's paragraphs have none.
        bool line_ends = (flags & kQVWalkLineEnds) != 0 && paragraph->GetLines() != nullptr;
        // An empty paragraph, or one where the range ends at its start, has no text events, though
        // its begin and end are still sent.
        if ((flags & kQVWalkText) != 0 && start < stop) {
            QVBlock* run = paragraph->GetBlockForIndex(start, false, false);
            if (run == nullptr) return false;
            uint32_t text_event =
                paragraph->IsNative() ? kQVWalkEventNativeText : kQVWalkEventUnicodeText;
            int32_t offset = start;
            while (offset < stop) {
                // An empty run has no text to send, and its style would otherwise be taken for the
                // piece that follows.
                while (run->GetSize() == 0 && run->Next() != paragraph->GetBlocks())
                    run = run->Next();
                // A copy, so that the character style of one piece doesn't leak into the next or
                // into the paragraph's end event.
                QVFieldWalkEvent piece = record;
                piece.has_character_style = HasStyling(*run);
                if ((flags & kQVWalkCharacterStyle) != 0)
                    StyleOf(*run, character_default, piece.character_style);
                // Without laid-out lines the whole paragraph counts as one line, so the paragraph
                // length is the limit.
                int32_t line_end = line_ends ? LineEndAfter(*paragraph, offset) : length;
                QVBlock* last = run;
                // Neighbouring runs are gathered into one piece until the range, the line or the
                // style ends. When character styles aren't asked for every run joins, and runs of
                // size zero join whatever their style.
                while (last->GetEnd() < stop && last->GetEnd() < line_end &&
                       last->Next() != paragraph->GetBlocks()) {
                    QVBlock* next = last->Next();
                    bool joins = true;
                    if ((flags & kQVWalkCharacterStyle) != 0 && next->GetSize() != 0) {
                        if ((flags & kQVWalkEffective) != 0) {
                            // The comparison is made on the styles after the defaults are laid
                            // under them, as that is what the callback receives; otherwise the
                            // runs' own styles are compared.
                            QVCharacterAttributeSet style;
                            StyleOf(*next, character_default, style);
                            joins = SameExported(style, piece.character_style);
                        } else {
                            joins = next->SameStyleAs(*last, false);
                        }
                    }
                    if (!joins) break;
                    last = next;
                }
                // The last run may reach past the range or the line, so the piece is cut at the
                // nearest limit. With character styles on, differing runs 0 to 4 and 4 to 9 and a
                // line that ends at 6, the pieces are 0 to 4, 4 to 6, a line end, then 6 to 9.
                int32_t piece_end = std::min({last->GetEnd(), stop, line_end});
                bool ends_line = line_ends && piece_end == line_end;
                // A vertical tab that ends a line is the line end itself.
                bool tab_left_out = ends_line && piece_end > offset &&
                                    paragraph->GetCodepointAt(piece_end - 1) == 11;
                piece.piece_offset = uint32_t(offset);
                // The tab is taken off the piece's length but not off piece_end, so the walk still
                // moves past it. A line "ab" closed by a tab sends two units and then the line
                // end.
                piece.piece_length = uint32_t(piece_end - offset - (tab_left_out ? 1 : 0));
                // A line that holds nothing but its tab sends no empty piece, just the line end.
                if ((piece.piece_length != 0 || !tab_left_out) &&
                    !callback.OnWalkEvent(text_event, piece))
                    return false;
                // The paragraph's last line has no line end event, since the paragraph end stands
                // for it. A closing vertical tab is the exception: it was left out of the text, so
                // the event has to represent it even at the paragraph's end.
                if (ends_line && (piece_end < length || tab_left_out) &&
                    !callback.OnWalkEvent(kQVWalkEventLineEnd, record))
                    return false;
                offset = piece_end;
                // A line may end inside a run; the rest of it starts the next piece.
                if (piece_end < last->GetEnd()) {
                    run = last;
                    continue;
                }
                if (last->Next() == paragraph->GetBlocks()) break;
                run = last->Next();
            }
        }
        if ((flags & kQVWalkParagraphs) != 0 &&
            !callback.OnWalkEvent(kQVWalkEventParagraphEnd, record))
            return false;
        if (record.last_paragraph) return true;
        // The end moves into the next paragraph's terms by the length and its break, as in the
        // search for the start, and the marker for no end is kept. From here on each paragraph is
        // taken from its beginning.
        end = end == kQVTextUnset ? end : end - (length + 1);
        start = 0;
        paragraph = paragraph->Next();
        first_paragraph = false;
    }
}

namespace {

// The text of a walk, a line feed after every paragraph but the last.
class PlainText final : public QVFieldWalkCallback {
public:
    // The string must be mutable, as each event appends to it; the builder keeps the reference it
    // is given and writes to that string.
    explicit PlainText(QVStringRef text) : text_(text) {}

    bool OnWalkEvent(uint32_t event, const QVFieldWalkEvent& record) override {
        switch (event) {
            case kQVWalkEventParagraphEnd:
                return record.last_paragraph || QVStringAppendChar(text_, u'\n');
            case kQVWalkEventNativeText:
            case kQVWalkEventUnicodeText:
                return QVStringAppendSubstring(text_, record.text,
                                               QVRange{record.piece_offset, record.piece_length});
            default:
                return true;
        }
    }

private:
    QVStringRef text_;
};

// The list-labelled plain text of a walk; a formatted one ends each wrapped line with a line
// feed and, inside a list, the depth in tabs.
class LabelledText final : public QVFieldWalkCallback {
public:
    explicit LabelledText(QVStringRef text) : text_(text) {}

    bool OnWalkEvent(uint32_t event, const QVFieldWalkEvent& record) override {
        switch (event) {
            case kQVWalkEventParagraphBegin:
                // Kept for the line ends of the same paragraph, whose indentation must match the
                // label written here.
                depth_ = ListDepthOf(record);
                return Label(record);
            case kQVWalkEventLineEnd: {
                if (!QVStringAppendChar(text_, u'\n')) return false;
                for (uint32_t i = 0; i < depth_; ++i)
                    if (!QVStringAppendChar(text_, u'\t')) return false;
                return true;
            }
            case kQVWalkEventParagraphEnd:
                return record.last_paragraph || QVStringAppendChar(text_, u'\n');
            case kQVWalkEventNativeText:
            case kQVWalkEventUnicodeText:
                return QVStringAppendSubstring(text_, record.text,
                                               QVRange{record.piece_offset, record.piece_length});
            default:
                return true;
        }
    }

private:
    // The depth of a list paragraph (0 outside lists), at most 16.
    static uint32_t ListDepthOf(const QVFieldWalkEvent& record) {
        if (!record.has_paragraph_style ||
            (record.paragraph_style.present[0] & kQVParagraphSetListStyle) == 0 ||
            ((record.paragraph_style.packed >> 2) & 0xF) == kQVListStyleNone)
            return 0;
        // One more than the stored depth, because Label writes that many tabs and another after
        // the label. An item of depth 1 has a tab, its label and a tab, so its wrapped lines start
        // with two tabs and line up with the text.
        return ((record.paragraph_style.packed >> 6) & 0xF) + 1;
    }

    // Needs a walk with paragraph events, paragraph styles and list numbers; without the first two
    // no label is written, and without the last the number is missing.
    bool Label(const QVFieldWalkEvent& record) {
        if (!record.has_paragraph_style ||
            (record.paragraph_style.present[0] & kQVParagraphSetListStyle) == 0)
            return true;
        uint32_t style = (record.paragraph_style.packed >> 2) & 0xF;
        uint32_t depth = (record.paragraph_style.packed >> 6) & 0xF;
        if (style == kQVListStyleNone) return true;
        for (uint32_t i = 0; i < depth && i < 15; ++i)
            if (!QVStringAppendChar(text_, u'\t')) return false;
        // Relies on the order of the style codes: those below decimal are bullets, the others
        // numbered, apart from the skip style. A skipped item gets no label but keeps the tabs
        // around it, so its text stays in line with its neighbours.
        if (style < kQVListStyleDecimal) {
            uint32_t bullet = QVListBulletChar(style, !QVStringIsNative(record.text));
            // 149 is the native set's bullet, not a code point.
            bool appended = bullet < 256 ? QVStringAppendNativeChar(text_, char(bullet))
                                         : QVStringAppendCodepoint(text_, bullet);
            if (!appended) return false;
        } else if (style != kQVListStyleSkip) {
            char label[kQVListLabelBufferSize];
            uint32_t length = QVListFormatLabel(style, uint32_t(record.list_number), label);
            if (!QVStringAppendNativeChars(text_, label, length)) return false;
        }
        return QVStringAppendChar(text_, u'\t');
    }

    QVStringRef text_;
    uint32_t depth_ = 0;
};

}  // namespace

// No character styles are asked for, so the runs of a paragraph arrive joined as one piece. The
// result is handed over at the end, and r_text is left alone on failure.
bool QVField::GetTextOfParagraphs(QVParagraph* first, int32_t start, int32_t end,
                                  QVStringRef& r_text) {
    QVAutoRef<QVStringRef> text;
    if (!QVStringCreateMutable(0, text.Out())) return false;
    PlainText plain(text);
    if (!WalkText(kQVWalkParagraphs | kQVWalkText, first, start, end, plain)) return false;
    r_text = text.Take();
    return true;
}

bool QVField::GetTextOfRange(uint32_t card_id, int32_t start, int32_t end, QVStringRef& r_text) {
    QVParagraph* ring = GetParagraphsForCard(card_id);
    if (ring == nullptr) return false;
    // A range inside one paragraph is found from the paragraph found last, so that chunks read
    // one by one do not walk the text from its start each time.
    if (start >= 0 && start <= end && end != std::numeric_limits<int32_t>::max()) {
        // The test above also keeps the start from being the largest value, which FindParagraphAt
        // takes to mean the end of the text.
        int64_t base = 0;
        int32_t index = 0;
        QVParagraph* paragraph = FindParagraphAt(ring, start, base, index);
        // For a paragraph that begins at 100, the range 104 to 109 copies five units from offset
        // 4. A range that crosses a break, or lies past the text, fails this test and goes to the
        // walk, which adds the breaks and clamps the offsets.
        if (end - base <= paragraph->GetLength() && paragraph->GetText() != nullptr)
            return QVStringCopySubstring(paragraph->GetText(),
                                         QVRange{uint32_t(start - base), uint32_t(end - start)},
                                         r_text);
    }
    return GetTextOfParagraphs(ring, start, end, r_text);
}

bool QVField::GetPlainTextOfRange(uint32_t card_id, int32_t start, int32_t end,
                                  QVStringRef& r_text) {
    QVParagraph* ring = GetParagraphsForCard(card_id);
    return ring != nullptr && GetPlainTextOfParagraphs(ring, start, end, r_text);
}

// Differs from GetPlainTextOfRange in asking for line ends. Paragraphs with no laid-out lines
// produce none, so for them the two give the same text.
bool QVField::GetFormattedTextOfRange(uint32_t card_id, int32_t start, int32_t end,
                                      QVStringRef& r_text) {
    QVParagraph* ring = GetParagraphsForCard(card_id);
    if (ring == nullptr) return false;
    QVAutoRef<QVStringRef> text;
    if (!QVStringCreateMutable(0, text.Out())) return false;
    LabelledText labels(text);
    if (!WalkText(kQVWalkParagraphs | kQVWalkLineEnds | kQVWalkText | kQVWalkListNumbers |
                      kQVWalkParagraphStyle,
                  ring, start, end, labels))
        return false;
    r_text = text.Take();
    return true;
}

bool QVField::GetPlainTextOfParagraphs(QVParagraph* first, int32_t start, int32_t end,
                                       QVStringRef& r_text) {
    QVAutoRef<QVStringRef> text;
    if (!QVStringCreateMutable(0, text.Out())) return false;
    LabelledText labels(text);
    if (!WalkText(kQVWalkParagraphs | kQVWalkText | kQVWalkListNumbers | kQVWalkParagraphStyle,
                  first, start, end, labels))
        return false;
    r_text = text.Take();
    return true;
}

// Splits at line feeds and nothing else, so a text with n of them makes n + 1 paragraphs: "a", two
// line feeds and "b" make three, the middle one empty, and an empty text makes one. On success the
// caller owns the ring; on failure r_ring is unchanged.
bool QVField::ParagraphsFromText(QVStringRef text, QVParagraph*& r_ring) {
    QVParagraph* ring = nullptr;
    // Holds the ring by reference, so each early return frees all the paragraphs made so far,
    // until Dismiss hands them over.
    QVScopeExit free_ring([&] { QVRingListDeleteAll(ring); });
    auto start_paragraph = [&] {
        auto paragraph = new (std::nothrow) QVParagraph;
        if (paragraph == nullptr) return false;
        paragraph->SetParent(this);
        QVRingListAppend(paragraph, ring);
        return true;
    };
    if (!start_paragraph()) return false;
    uint32_t length = QVStringGetLength(text);
    uint32_t piece = 0;
    // Runs one step past the last unit, so that the text after the last line feed is added by the
    // same code as the other pieces; the index test comes before the read.
    for (uint32_t i = 0; i <= length; ++i) {
        if (i < length && QVStringGetCharAtIndex(text, i) != u'\n') continue;
        if (i > piece) {
            QVAutoRef<QVStringRef> line;
            if (!QVStringCopySubstring(text, QVRange{piece, i - piece}, line.Out()) ||
                ring->Prev()->AppendText(line) == nullptr)
                return false;
        }
        piece = i + 1;
        // Leaves before another paragraph is started, or the text would gain an empty one at its
        // end.
        if (i == length) break;
        ring->Prev()->CoalesceBlocks();
        if (!start_paragraph()) return false;
    }
    // Every paragraph has its run, an empty one too.
    bool tiled = QVRingListEach(ring, [](QVParagraph* paragraph) {
        return paragraph->GetBlocks() != nullptr || paragraph->ResetBlocks();
    });
    if (!tiled) return false;
    free_ring.Dismiss();
    r_ring = ring;
    return true;
}

// The paragraph joins the ring after its run and attributes are in place, so on failure it can be
// deleted and the ring is as it was. A null ring starts a new one, and a null style leaves the
// paragraph without attributes from here.
bool QVField::AppendParagraph(QVParagraph*& x_ring, const QVParagraphAttributeSet* style) {
    auto paragraph = new (std::nothrow) QVParagraph;
    if (paragraph == nullptr) return false;
    paragraph->SetParent(this);
    if (!paragraph->ResetBlocks() || (style != nullptr && !paragraph->ImportAttributes(*style))) {
        delete paragraph;
        return false;
    }
    QVRingListAppend(paragraph, x_ring);
    return true;
}

// The length counts 16-bit units when unicode is set and bytes otherwise. No text is a success
// that adds no run. If the attributes can't be imported the text has already been appended, so
// false doesn't mean the paragraph is unchanged.
bool QVField::AppendRun(QVParagraph& paragraph, const QVCharacterAttributeSet& style,
                        const void* bytes, uint32_t length, bool unicode) {
    if (length == 0) return true;
    QVAutoRef<QVStringRef> text;
    bool made =
        unicode
            ? QVStringCreateWithChars(static_cast<const char16_t*>(bytes), length, text.Out())
            : QVStringCreateWithNativeChars(static_cast<const char*>(bytes), length, text.Out());
    if (!made) return false;
    QVBlock* run = paragraph.AppendText(text);
    return run != nullptr && run->ImportAttributes(style);
}
