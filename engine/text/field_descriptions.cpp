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
    ComputeExtents(false);
    const TextPosition at = PositionOf(offset);
    QVParagraph* paragraph = ParagraphAt(at.paragraph);
    if (paragraph == nullptr) return Empty(r_text);
    int32_t x = 0, top = 0;
    paragraph->GetIndexPosition(std::min(at.offset, paragraph->GetLength()), line_height_, x, top);
    return QVStringFormat(r_text, "%d,%d", GetTextOriginX() + x,
                          GetTextOriginY() + GetParagraphTop(at.paragraph) + top);
}

bool QVField::GetSelectedChunk(QVStringRef& r_text) {
    int32_t start = 0, end = 0;
    if (!GetSelectedRange(true, start, end, false)) return Empty(r_text);
    // A bare cursor after character c reads "char c + 1 to c".
    return DescribeCharRange(start, end, r_text, true);
}

bool QVField::GetSelectedLine(QVStringRef& r_text) {
    int32_t start = 0, end = 0;
    if (!GetSelectedRange(false, start, end, false)) return Empty(r_text);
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
            if (std::binary_search(lines.begin(), lines.end(), line)) {
                if (any) (void)QVStringAppendNativeChars(joined.Get(), "\n", 1);
                if (paragraph->GetText() != nullptr)
                    (void)QVStringAppend(joined.Get(), paragraph->GetText());
                any = true;
            }
            ++line;
            return true;
        });
        r_text = QVValueRetain(joined.Get());
        return true;
    }
    if (!IsActive(*this)) return Empty(r_text);
    return CopySelectedText(r_text);
}

bool QVField::GetSelectedLoc(QVStringRef& r_text) {
    int32_t start = 0, end = 0;
    if (!GetSelectedRange(false, start, end, false)) return Empty(r_text);
    return DescribeLocation(start, r_text);
}
