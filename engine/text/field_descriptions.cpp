// The selection of a field as scripts see it, and the descriptions of lines and locations.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/objects/input_state.h"
#include "engine/script/object_handle.h"
#include "engine/text/field.h"
#include "foundation/auto_ref.h"
#include "foundation/string.h"

namespace {

bool IsList(const QVField& field) {
    return (field.GetFlags() & kQVFieldFlagListBehavior) != 0;
}

bool IsActive(const QVField& field) {
    return gQVActiveField != nullptr && gQVActiveField->Get() == &field;
}

// Reports success with an empty string, so a getter with nothing to describe does not fail. What
// r_text held is overwritten without a release, so it must not own a string on entry.
bool Empty(QVStringRef& r_text) {
    r_text = QVValueRetain(kQVEmptyString);
    return true;
}

}  // namespace

bool QVField::DescribeLineRange(int32_t start, int32_t end, QVStringRef& r_text) {
    QVParagraph* ring = GetParagraphs();
    int64_t total = 0;
    int32_t first = 0;
    QVParagraph* paragraph = ring;
    // Paragraphs are counted while start is at or past the running total of their lengths.
    while (paragraph != nullptr) {
        total += int64_t(paragraph->GetLength()) + 1;
        ++first;
        if (start < total || paragraph->Next() == ring) break;
        paragraph = paragraph->Next();
    }
    int32_t last = first;
    // An end past the start's line break reaches the paragraphs while the total stays below it.
    while (paragraph != nullptr && end > total && paragraph->Next() != ring) {
        paragraph = paragraph->Next();
        total += int64_t(paragraph->GetLength()) + 1;
        ++last;
    }
    uint32_t number = 0;
    bool card_word = DescriptionNumber(number);
    const char* field_word = card_word ? "card field" : "field";
    if (last != first)
        return QVStringFormat(r_text, "line %d to %d of %s %u", first, last, field_word, number);
    return QVStringFormat(r_text, "line %d of %s %u", first, field_word, number);
}

bool QVField::DescribeLocation(int32_t offset, QVStringRef& r_text) {
    if (open_count_ == 0 || paragraphs_ == nullptr) return Empty(r_text);
    // The extents come first, because the line positions and paragraph tops read below depend on
    // the layout.
    ComputeExtents(false);
    const TextPosition at = PositionOf(offset);
    QVParagraph* paragraph = ParagraphAt(at.paragraph);
    if (paragraph == nullptr) return Empty(r_text);
    int32_t x = 0, top = 0;
    // The offset is held to the paragraph's length, so one on or past the line break gives the
    // point after the last character.
    paragraph->GetIndexPosition(std::min(at.offset, paragraph->GetLength()), line_height_, x, top);
    return QVStringFormat(r_text, "%d,%d", GetTextOriginX() + x,
                          GetTextOriginY() + GetParagraphTop(at.paragraph) + top);
}

namespace {

// The first stretch of adjacent hilited lines of a list (from 1): its first and last.
bool FirstHilitedStretch(const std::vector<uint32_t>& lines, uint32_t& r_first, uint32_t& r_last) {
    if (lines.empty()) return false;
    r_first = r_last = lines.front();
    // The lines must be in ascending order. From 2, 3, 4, 7 the loop stops at 7 and leaves 2 to 4.
    for (size_t i = 1; i < lines.size() && lines[i] == r_last + 1; ++i)
        r_last = lines[i];
    return true;
}

// The offsets of a list's first stretch of hilited lines, without the last line break; or the
// active field's selection.
bool SelectedOffsets(QVField& field, const std::vector<uint32_t>& hilited, int32_t& r_start,
                     int32_t& r_end) {
    if (IsList(field)) {
        uint32_t first = 0, last = 0;
        if (!FirstHilitedStretch(hilited, first, last)) return false;
        QVParagraph* ring = field.GetParagraphs();
        int64_t base = 0;
        uint32_t line = 1;
        QVParagraph* paragraph = ring;
        for (; paragraph != nullptr && line < first; ++line) {
            base += paragraph->GetLength() + 1;
            paragraph = paragraph->Next();
        }
        r_start = int32_t(base);
        for (; paragraph != nullptr && line <= last; ++line) {
            base += paragraph->GetLength() + 1;
            paragraph = paragraph->Next();
        }
        r_end = int32_t(base - 1);
        return true;
    }
    // A field can hold a selection while another field is the active one; such a selection is not
    // reported.
    if (!IsActive(field)) return false;
    field.GetSelectedRange(r_start, r_end);
    return true;
}

}  // namespace

bool QVField::GetSelectedChunk(QVStringRef& r_text) {
    int32_t start = 0, end = 0;
    if (!SelectedOffsets(*this, GetHilitedLines(), start, end)) return Empty(r_text);
    // A bare cursor after character c reads "char c + 1 to c".
    return DescribeCharRange(start, end, r_text, false);
}

bool QVField::GetSelectedLine(QVStringRef& r_text) {
    int32_t start = 0, end = 0;
    if (!SelectedOffsets(*this, GetHilitedLines(), start, end)) return Empty(r_text);
    return DescribeLineRange(start, end, r_text);
}

bool QVField::GetSelectedText(QVStringRef& r_text) {
    if (IsList(*this)) {
        std::vector<uint32_t> lines = GetHilitedLines();
        QVAutoStringRef joined;
        if (!QVStringMutableCopy(kQVEmptyString, joined.Out())) return false;
        uint32_t line = 1;
        bool any = false;
        (void)QVRingListEach(GetParagraphs(), [&](QVParagraph* paragraph) {
            // The binary search relies on the hilited lines being in ascending order.
            if (std::binary_search(lines.begin(), lines.end(), line)) {
                if (any) (void)QVStringAppendNativeChars(joined.Get(), "\n", 1);
                if (paragraph->GetText() != nullptr)
                    (void)QVStringAppend(joined.Get(), paragraph->GetText());
                // Set for a paragraph without text too, so a hilited empty line keeps its place
                // between the separators.
                any = true;
            }
            ++line;
            return true;
        });
        // The caller gets a reference of its own, since joined releases its one on return.
        r_text = QVValueRetain(joined.Get());
        return true;
    }
    if (!IsActive(*this)) return Empty(r_text);
    return CopySelectedText(r_text);
}

bool QVField::GetSelectedLoc(QVStringRef& r_text) {
    int32_t start = 0, end = 0;
    if (!SelectedOffsets(*this, GetHilitedLines(), start, end)) return Empty(r_text);
    // Only the start matters here: the location is that of the selection's first character.
    return DescribeLocation(start, r_text);
}
