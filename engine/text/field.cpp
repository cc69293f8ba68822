// Fields: the control and the operations that need nothing of its text.
#include "engine/text/field.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/objects/globals.h"
#include "engine/objects/visitor.h"
#include "engine/script/exec_context.h"
#include "engine/script/object_handle.h"
#include "foundation/value.h"

// The flags and margins are inherited, so they are assigned here and not in an initialiser list;
// the field's own members start from the values in their declarations.
QVField::QVField() {
    flags_ = kQVFieldFlagsNew;
    left_margin_ = right_margin_ = top_margin_ = bottom_margin_ = kQVFieldMargin;
}

// Members that are not listed start at their defaults, so the selection and found range are not
// copied. Card texts, tabs and label follow in the body, since each needs a copy or a reference of
// its own.
QVField::QVField(const QVField& source)
    : QVFieldBase(source),
      text_direction_(source.text_direction_),
      cursor_movement_(source.cursor_movement_),
      keyboard_types_(source.keyboard_types_),
      first_indent_(source.first_indent_),
      scrollbar_width_(source.scrollbar_width_) {
    // A copy that runs out of memory has no text at all, which Clone refuses.
    bool copied = true;
    (void)QVRingListEach(source.card_data_, [&](QVCardData* node) {
        QVCardData* copy = QVCardData::Copy(*node, this);
        copied = copy != nullptr;
        if (copied) QVRingListAppend(copy, card_data_);
        // False ends the walk at the first failed copy; the nodes already appended are deleted
        // below.
        return copied;
    });
    if (!copied) QVRingListDeleteAll(card_data_);
    // Running out of memory here also drops the texts, so that Clone sees the failure. A source
    // without tabs passes null and 0, which succeeds without allocating.
    if (!SetTabStops(source.GetTabStops(), source.CountTabStops()) ||
        !SetTabAlignments(source.GetTabAlignments(), source.CountTabAlignments()))
        QVRingListDeleteAll(card_data_);
    // The label is shared, not duplicated: this reference is given up in the destructor.
    if (source.label_ != nullptr) label_ = QVValueRetain(source.label_);
}

QVField::~QVField() {
    // A composition never outlives its field.
    if (gQVComposition.field == this) gQVComposition = QVComposition{};
    // Nor does the cursor, even of a field that was never opened.
    if (gQVTextCursor.field == this) gQVTextCursor = QVTextCursor{};
    // Opens are counted, so one Close may not be enough. This has to precede DeleteCardData,
    // because the ring shown while open belongs to one of the card nodes.
    while (open_count_ > 0)
        Close();
    DeleteCardData();
    if (label_ != nullptr) QVValueRelease(label_);
}

// The array is copied before the old one is freed, so the field's own stops may be passed in. On
// failure both stops and flag stay as they were; a count of 0 removes the stops and clears the
// flag.
bool QVField::SetTabStops(const uint16_t* stops, uint16_t count) {
    uint16_t* copy = nullptr;
    if (count != 0) {
        copy = new (std::nothrow) uint16_t[count];
        if (copy == nullptr) return false;
        std::memcpy(copy, stops, count * sizeof(uint16_t));
    }
    if (!AdoptTabStops(copy, count)) return false;
    SetFlags(count != 0, kQVFieldFlagTabStops);
    return true;
}

// Takes ownership of the array even on failure, when it is freed here. It must not be the array
// already held, which is deleted before the new one is stored.
bool QVField::AdoptTabStops(uint16_t* stops, uint16_t count) {
    if (tabs_ == nullptr && count != 0) tabs_.reset(new (std::nothrow) Tabs);
    // Reached either with nothing to store, which is a success, or when Tabs could not be
    // allocated.
    if (tabs_ == nullptr) {
        delete[] stops;
        return count == 0;
    }
    delete[] tabs_->stops;
    tabs_->stops = stops;
    tabs_->stop_count = count;
    return true;
}

// Same ownership rules as AdoptTabStops. Both use one Tabs object, made by whichever is set first,
// but the two counts are independent.
bool QVField::AdoptTabAlignments(int32_t* alignments, uint16_t count) {
    if (tabs_ == nullptr && count != 0) tabs_.reset(new (std::nothrow) Tabs);
    if (tabs_ == nullptr) {
        delete[] alignments;
        return count == 0;
    }
    delete[] tabs_->alignments;
    tabs_->alignments = alignments;
    tabs_->alignment_count = count;
    return true;
}

// Copies first, so a failure keeps the old alignments. Unlike the stops, alignments have no flag
// to update.
bool QVField::SetTabAlignments(const int32_t* alignments, uint16_t count) {
    int32_t* copy = nullptr;
    if (count != 0) {
        copy = new (std::nothrow) int32_t[count];
        if (copy == nullptr) return false;
        std::memcpy(copy, alignments, count * sizeof(int32_t));
    }
    return AdoptTabAlignments(copy, count);
}

uint32_t QVField::GetType() const {
    return kQVObjectKindField;
}

const char* QVField::GetTypeName() const {
    return "field";
}

bool QVField::VisitSelf(QVObjectVisitor& visitor) {
    return visitor.OnField(this);
}

// The constructor cannot return a failure, so a missing text where the source has one is taken as
// the sign of it. The caller receives the new field, with the same id and the given owner.
QVControl* QVField::Clone(QVObject* owner) {
    auto clone = new (std::nothrow) QVField(*this);
    if (clone == nullptr) return nullptr;
    // A copy that ran out of memory has no per-card text.
    if (clone->card_data_ == nullptr && card_data_ != nullptr) {
        delete clone;
        return nullptr;
    }
    clone->SetId(id_);
    clone->SetOwner(owner);
    return clone;
}

namespace {

// Modes of Find. A mode outside these three accepts an occurrence without looking at the
// characters around it.
enum : uint32_t {
    kFindNormal = 1,
    kFindWhole = 2,
    kFindWord = 3,
};
// The walk's option for the search's first item: its find is the one recorded.
constexpr uint32_t kFindMark = 1;

// The code point that ends just before the offset (0 at the start).
uint32_t PointBefore(QVStringRef text, uint32_t offset) {
    if (offset == 0) return 0;
    char16_t unit = QVStringGetCharAtIndex(text, offset - 1);
    // A low surrogate is joined to the high one before it: 0xD83D and 0xDE00 give 0x10000 + 0xF400
    // + 0x200 = 0x1F600. An unpaired surrogate is returned as it is.
    if (unit >= 0xDC00 && unit < 0xE000 && offset >= 2) {
        char16_t high = QVStringGetCharAtIndex(text, offset - 2);
        if (high >= 0xD800 && high < 0xDC00)
            return 0x10000 + ((uint32_t(high) - 0xD800) << 10) + (uint32_t(unit) - 0xDC00);
    }
    return unit;
}

// The code point at the offset and its length in code units.
uint32_t PointAt(QVStringRef text, uint32_t offset, uint32_t length, uint32_t& r_units) {
    char16_t unit = QVStringGetCharAtIndex(text, offset);
    r_units = 1;
    if (unit >= 0xD800 && unit < 0xDC00 && offset + 1 < length) {
        char16_t low = QVStringGetCharAtIndex(text, offset + 1);
        if (low >= 0xDC00 && low < 0xE000) {
            r_units = 2;
            return 0x10000 + ((uint32_t(unit) - 0xD800) << 10) + (uint32_t(low) - 0xDC00);
        }
    }
    return unit;
}

bool IsBreak(uint32_t point) {
    return QVTextIsSpace(point) || QVTextIsPunctuation(point);
}

}  // namespace

// Searches one paragraph at a time, so a match cannot span a paragraph break. With kFindMark the
// hit is recorded and the next marked search goes on behind it; when nothing more is found the
// result is false, without wrapping round, and the recorded range stays.
bool QVField::Find(QVExecContext& context, uint32_t card_id, uint32_t mode, QVStringRef text,
                   uint32_t options) {
    if (card_data_ == nullptr || (flags_ & kQVFieldFlagDontSearch) != 0 || text == nullptr ||
        QVStringIsEmpty(text))
        return false;
    // Shared text is kept under card 0, whatever card was asked for; otherwise 0 means the current
    // card.
    uint32_t id = IsSharedText() ? 0 : card_id != 0 ? card_id : CurrentCardId();
    QVCardData* node = QVCardDataFind(card_data_, id);
    QVParagraph* ring = node != nullptr ? node->GetParagraphs(this) : nullptr;
    if (ring == nullptr) return false;
    bool mark = (options & kFindMark) != 0;
    bool continuing =
        mark && gQVFoundField != nullptr && gQVFoundField->Get() == this && found_length_ != 0;
    int64_t from = continuing ? int64_t(found_offset_) + found_length_ : 0;
    // Offset of the paragraph in the whole text. Each paragraph counts one unit for its break, so
    // after one of 5 units the next begins at 6.
    int64_t base = 0;
    bool found = false;
    (void)QVRingListEach(ring, [&](QVParagraph* paragraph) {
        QVStringRef own = paragraph->GetText();
        uint32_t length = own != nullptr ? QVStringGetLength(own) : 0;
        bool last = paragraph->next == ring;
        // Paragraphs before the one that holds the start are passed over.
        if (base + length < from && !last) {
            base += length + 1;
            return true;
        }
        // Only the paragraph that holds the start is entered part way; later ones are searched
        // from 0. The clamp covers a start past the last paragraph's end.
        uint32_t at = from > base ? uint32_t(std::min<int64_t>(from - base, length)) : 0;
        while (own != nullptr && at < length) {
            QVRange occurrence;
            if (!QVStringFindInRange(own, QVRange{at, length - at}, text,
                                     context.GetCompareOptions(), occurrence))
                break;
            uint32_t start = occurrence.offset, end = occurrence.offset + occurrence.length;
            uint32_t before = PointBefore(own, start);
            uint32_t units = 1;
            uint32_t after = end < length ? PointAt(own, end, length, units) : 0;
            bool accepted = true;
            if (mode == kFindNormal) {
                // The occurrence must begin a word, and the recorded range is then measured
                // afresh: "app" in "apple pie" records the 5 units of "apple".
                accepted = start == 0 || IsBreak(before);
                // The whole word from the occurrence's start.
                end = start;
                while (accepted && end < length && !IsBreak(PointAt(own, end, length, units)))
                    end += units;
            } else if (mode == kFindWhole || mode == kFindWord) {
                // The two sides differ: punctuation may follow the occurrence but not precede it,
                // so "cat" is accepted in "cat," and refused in "(cat".
                accepted =
                    (start == 0 || QVTextIsSpace(before)) && (end == length || IsBreak(after));
            }
            if (accepted) {
                found = true;
                if (mark) {
                    // One field at a time holds the found range, so the previous holder is cleared
                    // before the handle moves here.
                    QVObject* other = gQVFoundField != nullptr ? gQVFoundField->Get() : nullptr;
                    if (other != nullptr && other != this) {
                        if (QVFieldBase* as_field = QVAsField(other)) as_field->ClearFound();
                    }
                    found_offset_ = int32_t(base + start);
                    found_length_ = int32_t(end - start);
                    QVObjectHandleAssign(gQVFoundField, this);
                }
                return false;
            }
            (void)PointAt(own, start, length, units);
            // After a refusal the search resumes one code point past the start, not past the
            // occurrence, so overlapping ones are tried and a surrogate pair is not split.
            at = start + units;
        }
        base += length + 1;
        return true;
    });
    return found;
}

// A length of 0 is what Find and ShowFound read as no found range. The shared handle is cleared
// only if it names this field.
void QVField::ClearFound() {
    found_offset_ = found_length_ = 0;
    if (gQVFoundField != nullptr && gQVFoundField->Get() == this)
        QVObjectHandleClear(gQVFoundField);
}

// Does nothing unless the field is open with a found range. The cursor is hidden before the text
// moves and placed again at the end.
void QVField::ShowFound() {
    if (open_count_ == 0 || found_length_ == 0 || paragraphs_ == nullptr) return;
    HideCursor();
    // Paragraphs still waiting for layout get it now, since the positions read below depend on it.
    ComputeExtents(false);
    // The line that holds the middle of the found text, on the card.
    const TextPosition at = PositionOf(found_offset_ + found_length_ / 2);
    QVParagraph* paragraph = ParagraphAt(at.paragraph);
    if (paragraph == nullptr) return;
    const int32_t offset = std::min(at.offset, paragraph->GetLength());
    int32_t x = 0, top = 0;
    paragraph->GetIndexPosition(offset, line_height_, x, top);
    const int32_t height = paragraph->GetLineHeightAt(offset, line_height_);
    const int32_t y = GetParagraphTop(at.paragraph) + top + GetTextOriginY();
    // Out of view, it comes in half a visible height from the edge it lay beyond.
    const QVRectangle content = GetContentRect();
    // With content from 100 to 300, half is 100. A line at 340, 20 high, scrolls by 360 - 200 =
    // 160, so its bottom lands at 200; a line at 40 scrolls by 40 - 200 = -160, so its top does.
    const int32_t half = int32_t(content.height) / 2;
    const int32_t bottom = content.y + int32_t(content.height);
    if (y < content.y)
        (void)ScrollVertically(y - (content.y + half), false);
    else if (y + height > bottom)
        (void)ScrollVertically(y + height - (bottom - half), false);
    // The scroll was made without drawing, so the bars and the text are brought up to date
    // together here.
    UpdateScrollbarRanges(true);
    RedrawAll();
    UpdateCursor(false, false);
}

bool QVField::ImageSourceChanged(QVObject* image, bool going_away) {
    bool shown = false;
    (void)QVRingListEach(GetParagraphs(), [&](QVParagraph* paragraph) {
        // ForgetImage stands before the || so that it still runs for later paragraphs once one has
        // shown the image.
        shown = paragraph->ForgetImage(image, going_away) || shown;
        return true;
    });
    // The runs that showed the image measure again; the scroll stays within the new limits.
    if (shown && paragraphs_ != nullptr) RelayoutKeepingScroll();
    return shown;
}
