// Paragraphs: the text a ring of runs styles, kept tiled through every edit, and its record.
#include "engine/text/paragraph.h"

#include <new>
#include <vector>

#include "engine/objects/io_primitives.h"
#include "engine/objects/record_state.h"
#include "engine/objects/visitor.h"
#include "engine/text/field.h"
#include "foundation/assert.h"
#include "foundation/auto_ref.h"
#include "foundation/locale.h"
#include "foundation/string_index.h"
#include "foundation/unicode.h"

namespace {

constexpr uint32_t kExtendedVersion = 5500;
// From this version the text goes through QVIOWriteString, and Load takes the runs' offsets as
// bytes, two to a unit.
constexpr uint32_t kUnicodeVersion = 7000;
constexpr uint8_t kTagParagraph = 12;
constexpr uint8_t kTagParagraphWithAttributes = 26;
constexpr uint8_t kTagBlock = 13;
constexpr uint8_t kTagExtendedBlock = 27;
constexpr char16_t kLineFeed = 0x0A;
constexpr char16_t kParagraphSeparator = 0x2029;

// The bytes of the text an old record stores: native characters, or UTF-16 big-endian.
uint64_t LegacyTextBytes(QVStringRef text) {
    uint64_t length = QVStringGetLength(text);
    return QVStringIsNative(text) ? length : 2 * length;
}

}  // namespace

// Boundaries follow en_US rules whatever the user's locale. The locale and iterator are made and
// released in each call. -1 also stands for a failure to make them, which the paragraph's methods
// turn into an end of the text.
int32_t QVTextBoundary(QVStringRef text, uint32_t kind, int32_t offset, bool following) {
    QVLocale* locale = nullptr;
    if (!QVLocaleCreate(QVSTR("en_US"), locale)) return -1;
    QVBreakIterator* iterator = nullptr;
    int32_t found = -1;
    if (QVLocaleCreateBreakIterator(locale, kind, iterator)) {
        if (QVBreakIteratorSetText(iterator, text))
            found = following ? QVBreakIteratorFollowing(iterator, uint32_t(offset))
                              : QVBreakIteratorPreceding(iterator, uint32_t(offset));
        QVBreakIteratorRelease(iterator);
    }
    QVLocaleRelease(locale);
    return found;
}

extern "C" {

bool QVTextIsSpace(uint32_t codepoint) {
    return QVUnicodeIsWhitespace(codepoint);
}

// A line feed is not in this set: InsertText starts a new paragraph at it.
bool QVTextIsLineSeparator(uint32_t codepoint) {
    return codepoint == 11 || codepoint == 0x2028;
}

bool QVTextIsPunctuation(uint32_t codepoint) {
    return QVUnicodeIsPunctuation(codepoint);
}

}  // extern "C"

QVParagraph::QVParagraph() {
    // text_ holds a string from the start, so code that replaces it can release the old one
    // without a check.
    text_ = static_cast<QVStringRef>(QVValueRetain(kQVEmptyString));
}

QVParagraph::~QVParagraph() {
    // Lines point at runs without owning them, so they go before the runs.
    DeleteLines();
    QVRingListDeleteAll(blocks_);
    FreeAttributes();
    QVValueRelease(text_);
}

// Cursor, selection, open count and lines are not carried over, and the copy stands outside this
// one's ring. The caller owns it.
QVParagraph* QVParagraph::Copy() const {
    auto copy = new (std::nothrow) QVParagraph;
    if (copy == nullptr) return nullptr;
    copy->field_ = field_;
    copy->direction_ = direction_;
    bool made = copy->SetText(text_) && copy->CopyAttributes(*this);
    for (QVBlock* block = blocks_; made && block != nullptr;) {
        auto run = new (std::nothrow) QVBlock(*block);
        // A copy constructor cannot return a failure, so flags that differ from the source's count
        // as one.
        made = run != nullptr && (run->GetFlags() == block->GetFlags());
        // A failed run is appended as well, so that deleting the copy frees it.
        if (run != nullptr) copy->AppendBlock(run);
        block = block->Next() == blocks_ ? nullptr : block->Next();
    }
    if (!made) {
        delete copy;
        return nullptr;
    }
    return copy;
}

// An empty ring copies to null and counts as success. On failure the partial copy is deleted and
// r_copy keeps its value.
bool QVParagraphRingCopy(const QVParagraph* ring, QVParagraph*& r_copy) {
    QVParagraph* copy = nullptr;
    for (const QVParagraph* paragraph = ring; paragraph != nullptr;) {
        QVParagraph* made = paragraph->Copy();
        if (made == nullptr) {
            QVRingListDeleteAll(copy);
            return false;
        }
        QVRingListAppend(made, copy);
        paragraph = paragraph->Next() == ring ? nullptr : paragraph->Next();
    }
    r_copy = copy;
    return true;
}

QVParagraphRing::QVParagraphRing(const QVParagraphRing& other) {
    // A constructor cannot return a failure, so running out of memory leaves this ring empty.
    if (!QVParagraphRingCopy(other.head_, head_)) head_ = nullptr;
}

bool QVParagraph::EnsureMutableText() {
    if (QVStringIsMutable(text_)) return true;
    QVStringRef copy;
    if (!QVStringMutableCopy(text_, copy)) return false;
    QVValueRelease(text_);
    text_ = copy;
    return true;
}

// Runs are left alone, so the caller must make them tile the new text, as Copy does by appending
// copies of the source's runs. The copy is made before the release, so text may be text_ itself.
bool QVParagraph::SetText(QVStringRef text) {
    QVStringRef copy;
    if (!QVStringMutableCopy(text, copy)) return false;
    QVValueRelease(text_);
    text_ = copy;
    return true;
}

void QVParagraph::AppendBlock(QVBlock* block) {
    block->SetParagraph(this);
    QVRingListAppend(block, blocks_);
}

// ---- Opening ----------------------------------------------------------------------------------

bool QVParagraph::Open(QVFont* field_font) {
    // Only the first open reaches the runs; further ones just count.
    if (open_count_ == 0) {
        if (blocks_ == nullptr && !ResetBlocks()) return false;
        state_ = 0;
        bool opened =
            QVRingListEach(blocks_, [&](QVBlock* block) { return block->Open(field_font); });
        if (!opened) {
            QVRingListEach(blocks_, [](QVBlock* block) {
                block->Close();
                return true;
            });
            return false;
        }
    }
    ++open_count_;
    return true;
}

void QVParagraph::Close() {
    if (open_count_ == 0 || --open_count_ != 0) return;
    CoalesceBlocks();
    DeleteLines();
    selection_start_ = selection_end_ = anchor_ = kQVTextUnset;
    QVRingListEach(blocks_, [](QVBlock* block) {
        // A run counts its own opens, so it is closed until none is left rather than once.
        while (block->GetOpenCount() > 0)
            block->Close();
        return true;
    });
}

bool QVParagraph::RecomputeFonts(QVFont* field_font, bool& r_changed) {
    r_changed = false;
    bool resolved = QVRingListEach(blocks_, [&](QVBlock* block) {
        bool changed = false;
        if (!block->RecomputeFont(field_font, changed)) return false;
        r_changed = r_changed || changed;
        return true;
    });
    // Set even when a later run failed, because earlier runs may already have new fonts.
    if (r_changed) needs_layout_ = true;
    return resolved;
}

// ---- Text -------------------------------------------------------------------------------------

uint32_t QVParagraph::GetCodepointAt(int32_t offset) const {
    return QVStringGetCodepointAtIndex(text_, uint32_t(offset));
}

int32_t QVParagraph::NextCodepoint(int32_t offset) const {
    if (offset < 0) return 0;
    int32_t length = GetLength();
    if (offset >= length) return length;
    char16_t unit = QVStringGetCharAtIndex(text_, uint32_t(offset));
    // A high surrogate takes its partner along; one that ends the text would step past it, so the
    // result is cut to the length.
    int32_t step = unit >= 0xD800 && unit < 0xDC00 ? 2 : 1;
    return offset + step > length ? length : offset + step;
}

int32_t QVParagraph::PreviousCodepoint(int32_t offset) const {
    if (offset <= 0) return 0;
    char16_t unit = QVStringGetCharAtIndex(text_, uint32_t(offset - 1));
    // Offset 1 leaves room for one unit only, so a low surrogate there steps back by 1 to 0.
    int32_t step = unit >= 0xDC00 && unit < 0xE000 && offset >= 2 ? 2 : 1;
    return offset - step;
}

int32_t QVParagraph::NextCharacter(int32_t offset) const {
    int32_t found = QVTextBoundary(text_, kQVBreakIteratorCharacter, offset, true);
    // A negative answer, including a failed lookup, means the end of the text here and 0 in the
    // backward methods.
    return found < 0 ? GetLength() : found;
}

int32_t QVParagraph::PreviousCharacter(int32_t offset) const {
    int32_t found = QVTextBoundary(text_, kQVBreakIteratorCharacter, offset, false);
    return found < 0 ? 0 : found;
}

int32_t QVParagraph::NextWordEnd(int32_t offset) const {
    int32_t found = QVTextBoundary(text_, kQVBreakIteratorWord, offset, true);
    return found < 0 ? GetLength() : found;
}

int32_t QVParagraph::PreviousWordStart(int32_t offset) const {
    int32_t found = QVTextBoundary(text_, kQVBreakIteratorWord, offset, false);
    return found < 0 ? 0 : found;
}

// ---- Runs -------------------------------------------------------------------------------------

QVFont* QVParagraph::GetFieldFont() const {
    return field_ == nullptr ? nullptr : field_->GetFont();
}

// The new run is made, and opened if the paragraph is open, before anything is deleted, so a
// failure keeps the old runs. The text stays; its styling becomes one default run.
bool QVParagraph::ResetBlocks() {
    auto block = new (std::nothrow) QVBlock;
    if (block == nullptr) return false;
    if (open_count_ > 0) {
        block->SetParagraph(this);
        if (!block->Open(GetFieldFont())) {
            delete block;
            return false;
        }
    }
    DeleteLines();
    QVRingListDeleteAll(blocks_);
    AppendBlock(block);
    block->SetRange(0, GetLength());
    Changed();
    return true;
}

bool QVParagraph::SetPlainText(QVStringRef text) {
    // Both allocations come before the release, so a failure changes nothing, and text may be this
    // paragraph's own string.
    QVStringRef copy;
    if (!QVStringMutableCopy(text, copy)) return false;
    auto block = new (std::nothrow) QVBlock;
    if (block == nullptr) {
        QVValueRelease(copy);
        return false;
    }
    QVValueRelease(text_);
    text_ = copy;
    DeleteLines();
    QVRingListDeleteAll(blocks_);
    AppendBlock(block);
    block->SetRange(0, GetLength());
    Changed();
    return true;
}

QVBlock* QVParagraph::AppendText(QVStringRef text) {
    int32_t old_length = GetLength();
    uint32_t added = QVStringGetLength(text);
    if (added > uint32_t(kQVParagraphMaximumLength - old_length)) return nullptr;
    QVBlock* last = blocks_ == nullptr ? nullptr : blocks_->Prev();
    QVBlock* block = last;
    // An empty last run is reused, so the added text takes the style it was left with; otherwise a
    // new run starts.
    if (last == nullptr || last->GetSize() != 0) {
        block = new (std::nothrow) QVBlock;
        if (block == nullptr) return nullptr;
    }
    if (!EnsureMutableText() || !QVStringAppend(text_, text)) {
        if (block != last) delete block;
        return nullptr;
    }
    if (block != last) {
        AppendBlock(block);
        block->SetRange(old_length, int32_t(added));
    } else {
        block->MoveRange(0, int32_t(added));
    }
    Changed();
    return block;
}

void QVParagraph::CoalesceBlocks() {
    if (blocks_ == nullptr) return;
    bool joined = false;
    // After a join the walk stays on the same run, which then meets its next neighbour, so three
    // alike runs become one: [0,2), [2,4), [4,7) end as [0,7).
    for (QVBlock* block = blocks_; block->Next() != blocks_;) {
        QVBlock* next = block->Next();
        if (!block->SameStyleAs(*next, false)) {
            block = next;
            continue;
        }
        block->MoveRange(0, next->GetSize());
        delete next;
        joined = true;
    }
    if (!joined) return;
    // Lines must not keep the runs that went.
    DeleteLines();
    Changed();
}

// Walks from the given run to the end of the ring without wrapping, and spares the last run left,
// so a paragraph that had runs keeps one.
void QVParagraph::DeleteEmptyBlocks(QVBlock* from) {
    if (blocks_ == nullptr || blocks_->IsAlone()) return;
    QVBlock* block = from == nullptr ? blocks_ : from;
    bool deleted = false;
    while (true) {
        QVBlock* next = block->Next();
        // Decided before the delete, which may move blocks_ to next and make the test come out
        // differently.
        bool last = next == blocks_;
        if (block->GetSize() == 0 && !blocks_->IsAlone()) {
            if (block == blocks_) blocks_ = next;
            delete block;
            deleted = true;
        }
        if (last) break;
        block = next;
    }
    if (deleted) state_ |= kQVParagraphStateBlocksChanged;
}

QVBlock* QVParagraph::FindBlockAt(int32_t offset) const {
    QVBlock* block = blocks_;
    do {
        // A run that starts at the offset matches even when empty: with [0,3), [3,3), [3,5),
        // offset 3 finds the empty one. Offsets past the runs fall to the last.
        if (block->GetIndex() == offset || (block->GetIndex() < offset && offset < block->GetEnd()))
            return block;
        block = block->Next();
    } while (block != blocks_);
    return blocks_->Prev();
}

// At the border between [0,3) and [3,5), typing at 3 goes to the first run, so new text keeps the
// style before it, unless an empty run waits at 3. Other uses get the second run, or the first
// with prefer_previous and affinity_ 1. An offset beyond the runs gets the last one. Null means
// memory ran out.
QVBlock* QVParagraph::GetBlockForIndex(int32_t offset, bool for_typing, bool prefer_previous) {
    if (blocks_ == nullptr && !ResetBlocks()) return nullptr;
    if (offset == kQVTextUnset) offset = 0;
    QVBlock* last = blocks_->Prev();
    QVBlock* chosen = nullptr;
    QVBlock* block = blocks_;
    do {
        QVBlock* next = block->Next();
        if (!for_typing && block->GetIndex() <= offset && offset <= block->GetEnd()) {
            chosen = block;
            if (offset == block->GetEnd() && block != last && !(prefer_previous && affinity_ == 1))
                chosen = next;
            break;
        }
        if (for_typing && block->GetIndex() <= offset && offset < block->GetEnd()) {
            chosen = block;
            break;
        }
        if (for_typing && offset == block->GetEnd()) {
            chosen = block != last && next->GetSize() == 0 ? next : block;
            break;
        }
        block = next;
    } while (block != blocks_);
    if (chosen == nullptr) chosen = last;
    if (!for_typing || !chosen->IsImage()) return chosen;

    // Text never goes into an image run: into a neighbour, or a plain copy at the edge.
    bool at_end = offset == chosen->GetEnd() && offset != chosen->GetIndex();
    if (!at_end && chosen != blocks_) return chosen->Prev();
    if (at_end && chosen != last) return chosen->Next();
    // The copy keeps the image run's style but not its source, and starts with no characters.
    auto copy = new (std::nothrow) QVBlock(*chosen);
    if (copy == nullptr || !copy->SetImageSource(nullptr)) {
        delete copy;
        return nullptr;
    }
    copy->SetRange(at_end ? chosen->GetEnd() : chosen->GetIndex(), 0);
    if (at_end) {
        QVRingListInsertAfter(chosen, copy);
    } else {
        QVRingListInsertBefore(copy, chosen);
        // The new run stands before the old first one, so the head must move, or it would count as
        // the last run of the ring.
        blocks_ = copy;
    }
    state_ |= kQVParagraphStateBlocksChanged;
    return copy;
}

// ---- Editing ----------------------------------------------------------------------------------

bool QVParagraph::InsertAtCursor(QVStringRef text, QVRange range) {
    uint32_t total = QVStringGetLength(text);
    // The range is cut to the text and then to the room left, so overlong input is shortened
    // silently and a full paragraph still returns true.
    if (range.offset > total) range.offset = total;
    if (range.length > total - range.offset) range.length = total - range.offset;
    int32_t room = kQVParagraphMaximumLength - GetLength();
    if (range.length > uint32_t(room)) range.length = uint32_t(room);
    if (range.length == 0) return true;
    if (cursor_ > GetLength()) cursor_ = GetLength();
    QVBlock* block = GetBlockForIndex(cursor_, true, false);
    if (block == nullptr) return false;
    // The text is changed before the ranges, so a failure here leaves both in step.
    if (!EnsureMutableText() || !QVStringInsertSubstring(text_, uint32_t(cursor_), text, range))
        return false;
    int32_t added = int32_t(range.length);
    block->MoveRange(0, added);
    // Runs behind the cursor move up to keep the tiling: two units typed at 3 turn [0,3), [3,5)
    // into [0,5), [5,7).
    for (QVBlock* later = block->Next(); later != blocks_; later = later->Next())
        later->MoveRange(added, 0);
    cursor_ += added;
    needs_layout_ = true;
    return true;
}

// Each line feed or U+2029 ends a piece and splits the paragraph; the pass at i == length inserts
// the last piece. For ab, a line feed and cd the pieces are {0, 2} and {3, 2}. A failure on the
// way keeps the pieces already inserted.
bool QVParagraph::InsertText(QVStringRef text, bool& r_split) {
    r_split = false;
    uint32_t length = QVStringGetLength(text);
    QVParagraph* current = this;
    uint32_t piece = 0;
    for (uint32_t i = 0; i <= length; ++i) {
        if (i < length) {
            char16_t unit = QVStringGetCharAtIndex(text, i);
            if (unit != kLineFeed && unit != kParagraphSeparator) continue;
        }
        if (!current->InsertAtCursor(text, QVRange{piece, i - piece})) return false;
        piece = i + 1;
        if (i == length) break;
        QVParagraph* next = current->SplitAtCursor();
        if (next == nullptr) return false;
        // The next piece must land before the text that moved over in the split.
        next->cursor_ = 0;
        current = next;
        r_split = true;
    }
    current->selection_start_ = current->selection_end_ = current->anchor_ = current->cursor_;
    // The cursor ends in the last paragraph, so this one gives up its own.
    if (r_split) {
        selection_start_ = selection_end_ = anchor_ = kQVTextUnset;
        cursor_ = 0;
    }
    state_ &= ~kQVParagraphStateBlocksChanged;
    return true;
}

bool QVParagraph::DeleteRange(int32_t start, int32_t end, QVDeleteMode mode) {
    if (end > GetLength() || start < 0 || start >= end) return true;
    if (blocks_ == nullptr && !ResetBlocks()) return false;
    int32_t count = end - start;
    // Whatever can fail comes first, so that a failure leaves the paragraph as it was.
    QVAutoRef<QVStringRef> kept;
    if (!QVStringMutableCopy(text_, kept.Out()) ||
        !QVStringRemove(kept, QVRange{uint32_t(start), uint32_t(count)}))
        return false;
    QVBlock* at_start = FindBlockAt(start);
    if (mode == kQVDeleteModeStyledBlock && at_start->GetIndex() == start) {
        // Leaves an empty run of the same style at the deletion point, so that later typing can
        // pick the style up.
        if (!at_start->Split(start)) return false;
    } else if (mode == kQVDeleteModePlainBlock) {
        auto plain = new (std::nothrow) QVBlock;
        if (plain == nullptr) return false;
        // A run that reaches across start is cut in two so that the plain run can stand between
        // the parts.
        if (at_start->GetIndex() < start && !at_start->Split(start)) {
            delete plain;
            return false;
        }
        if (at_start->GetIndex() < start) at_start = at_start->Next();
        plain->SetParagraph(this);
        plain->SetRange(start, 0);
        QVRingListInsertBefore(plain, at_start);
        if (at_start == blocks_) blocks_ = plain;
    }
    // Deleting 2 to 5 takes a cursor at 7 to 4, one at 4 to 2, and leaves one at 1.
    cursor_ = cursor_ >= end ? cursor_ - count : (cursor_ > start ? start : cursor_);
    selection_start_ = selection_end_ = anchor_ = cursor_;

    // The run that holds the last deleted unit survives, shortened; runs wholly inside go.
    QVBlock* at_end = nullptr;
    std::vector<QVBlock*> runs;
    QVBlock* block = blocks_;
    do {
        if (at_end == nullptr && block->GetIndex() < end && end <= block->GetEnd()) at_end = block;
        block = block->Next();
    } while (block != blocks_);
    block = blocks_;
    do {
        QVBlock* next = block->Next();
        bool last = next == blocks_;
        int32_t index = block->GetIndex();
        int32_t block_end = block->GetEnd();
        // An empty run right at start is excluded: it may be the one just put there to hold a
        // style.
        bool inside = index >= start && block_end <= end && (index > start || block_end > index);
        if (inside && block != at_end) {
            if (block == blocks_) blocks_ = next;
            delete block;
        } else {
            auto moved = [&](int32_t x) { return x <= start ? x : (x >= end ? x - count : start); };
            // Both ends go through the same mapping, so neighbours still meet. Deleting 2 to 5
            // turns [3,8) into [2,5).
            block->SetRange(moved(index), moved(block_end) - moved(index));
        }
        if (last) break;
        block = next;
    } while (true);
    QVValueRelease(text_);
    text_ = kept.Take();
    // The search starts at the end run, which goes if nothing of it is left; an empty run placed
    // at start lies before it and survives.
    DeleteEmptyBlocks(at_end);
    Changed();
    return true;
}

bool QVParagraph::DeleteSelection() {
    if (selection_start_ == kQVTextUnset || selection_start_ >= selection_end_) return true;
    int32_t start = selection_start_, end = selection_end_;
    cursor_ = start;
    if (!DeleteRange(start, end, kQVDeleteModeNothing)) return false;
    state_ &= ~(kQVParagraphStateSelectedFromStart | kQVParagraphStateSelectedToEnd);
    selection_start_ = selection_end_ = anchor_ = kQVTextUnset;
    return true;
}

// A line feed at the cut belongs to neither half: ab, line feed, cd cut at 2 gives ab and cd. This
// paragraph keeps the head; the new one, linked right after it, takes the tail with the same
// field, direction and attributes but list index 0. A failed allocation leaves text and runs as
// they were, though the lines may be gone.
QVParagraph* QVParagraph::Split(int32_t at) {
    if (at == kQVTextUnset) at = 0;
    int32_t length = GetLength();
    if (at < 0 || at > length) return nullptr;
    if (blocks_ == nullptr && !ResetBlocks()) return nullptr;
    bool line_feed = at < length && QVStringGetCharAtIndex(text_, uint32_t(at)) == kLineFeed;
    int32_t rest = at + (line_feed ? 1 : 0);

    auto next = new (std::nothrow) QVParagraph;
    if (next == nullptr) return nullptr;
    DeleteLines();
    QVAutoRef<QVStringRef> tail, head;
    QVBlock* cut = FindBlockAt(at);
    // The run at the cut is copied so that each half has a piece of it. The copy is opened when
    // the paragraph is, as the runs that move along with it are open already.
    auto copy = new (std::nothrow) QVBlock(*cut);
    if (copy == nullptr || copy->GetFlags() != cut->GetFlags() ||
        (open_count_ > 0 && !copy->Open(GetFieldFont())) || !next->CopyAttributes(*this) ||
        !next->SetListIndex(0) ||
        !QVStringMutableCopySubstring(text_, QVRange{uint32_t(rest), uint32_t(length - rest)},
                                      tail.Out()) ||
        !QVStringMutableCopySubstring(text_, QVRange{0, uint32_t(at)}, head.Out())) {
        delete copy;
        delete next;
        return nullptr;
    }
    next->field_ = field_;
    next->direction_ = direction_;
    QVValueRelease(next->text_);
    next->text_ = tail.Take();
    QVValueRelease(text_);
    text_ = head.Take();

    // Set first, since the next line shortens cut: [0,5) at 2 gives [2,5) here and then [0,2).
    copy->SetRange(at, cut->GetEnd() - at);
    cut->SetRange(cut->GetIndex(), at - cut->GetIndex());
    QVRingListInsertAfter(cut, copy);
    QVRingListSplit(blocks_, copy);
    next->blocks_ = copy;
    int32_t index = 0;
    bool dropped = !line_feed;
    QVBlock* block = copy;
    do {
        block->SetParagraph(next);
        int32_t size = block->GetSize();
        // The first run with any text gives up one unit for the line feed; copy itself can be
        // empty when the cut fell on an empty run.
        if (!dropped && size > 0) {
            size -= 1;
            dropped = true;
        }
        block->SetRange(index, size);
        index += size;
        block = block->Next();
    } while (block != copy);

    if (cursor_ >= at) {
        // A cursor on the dropped line feed would come out at -1 and goes to 0.
        next->cursor_ = cursor_ - rest < 0 ? 0 : cursor_ - rest;
        cursor_ = 0;
    }
    // Its runs are open already: they were this paragraph's, or opened above.
    if (open_count_ > 0) next->open_count_ = 1;
    QVRingListInsertAfter(this, next);
    Changed();
    return next;
}

bool QVParagraph::JoinNext(bool keep_attributes) {
    QVParagraph* next = Next();
    if (next == this) return false;
    int32_t length = GetLength();
    if (int64_t(length) + next->GetLength() > kQVParagraphMaximumJoinedLength) return false;
    if (blocks_ == nullptr && !ResetBlocks()) return false;
    if (next->blocks_ == nullptr && !next->ResetBlocks()) return false;
    // An empty paragraph takes the next one's attributes unless told to keep its own.
    if (!keep_attributes && length == 0 && !CopyAttributes(*next)) return false;
    if (!EnsureMutableText() || !QVStringAppend(text_, next->text_)) return false;
    DeleteLines();
    next->DeleteLines();
    cursor_ = length;
    QVBlock* moved = next->blocks_;
    // Emptied so that deleting next does not delete the runs being moved.
    next->blocks_ = nullptr;
    QVBlock* block = moved;
    do {
        block->SetParagraph(this);
        // Done while the moved runs are still a ring of their own, as the loop ends on coming back
        // to moved. With 3 units here, [0,4) becomes [3,7).
        block->MoveRange(length, 0);
        block = block->Next();
    } while (block != moved);
    QVRingListAppend(moved, blocks_);
    delete next;
    DeleteEmptyBlocks(nullptr);
    needs_layout_ = true;
    return true;
}

// The end is cut first: cutting at start would renumber the text and shift end. The pieces outside
// the range are deleted, and the caller owns the result. A failed second split returns null.
QVParagraph* QVParagraph::CopyRange(int32_t start, int32_t end) const {
    QVParagraph* copy = Copy();
    if (copy == nullptr) return nullptr;
    if (end < copy->GetLength()) {
        QVParagraph* tail = copy->Split(end);
        if (tail == nullptr) {
            delete copy;
            return nullptr;
        }
        delete tail;
    }
    if (start > 0) {
        QVParagraph* rest = copy->Split(start);
        delete copy;
        copy = rest;
    }
    return copy;
}

QVParagraph* QVParagraph::CopySelection() const {
    // An unset selection gives an empty paragraph with this one's attributes.
    if (selection_start_ == kQVTextUnset) return CopyRange(0, 0);
    return CopyRange(selection_start_, selection_end_);
}

bool QVParagraph::ForgetImage(QVObject* image, bool clear) {
    bool shown = false;
    (void)QVRingListEach(blocks_, [&](QVBlock* block) {
        // The call stands left of ||, so the remaining runs are asked even after one has said yes.
        shown = block->ForgetImage(image, clear) || shown;
        return true;
    });
    return shown;
}

// Appends pairs of first and last character, counted from 1 after base. With base 10 and one unit
// to a character, a flagged stretch from 2 to 5 gives 13 and 15. Adjoining flagged runs merge into
// one pair, and empty runs do not break it.
bool QVParagraph::GetFlaggedRanges(int32_t from, int32_t to, uint32_t base,
                                   std::vector<std::pair<uint32_t, uint32_t>>& x_ranges) const {
    int32_t length = GetLength();
    if (length == 0 || blocks_ == nullptr) return true;
    to = std::min(to, length);
    from = std::max(from, 0);
    // Characters before an offset of the text.
    auto chars = [&](int32_t offset) {
        QVRange mapped{0, uint32_t(offset)};
        if (offset > 0)
            (void)QVStringUnmapIndices(text_, kQVStringIndexGraphemes, QVRange{0, uint32_t(offset)},
                                       mapped);
        return base + mapped.length;
    };
    int32_t span_start = -1, span_end = -1;
    auto close = [&]() {
        if (span_start < 0 || span_end <= span_start) return true;
        x_ranges.emplace_back(chars(span_start) + 1, chars(span_end));
        span_start = -1;
        return true;
    };
    const QVBlock* block = blocks_;
    do {
        int32_t start = std::max(block->GetIndex(), from);
        int32_t end = std::min(block->GetEnd(), to);
        if (block->GetSize() > 0 && start < end) {
            if (block->IsFlagged()) {
                if (span_start < 0) span_start = start;
                span_end = end;
            } else if (!close()) {
                return false;
            }
        }
        if (block->GetEnd() >= to) break;
        block = block->Next();
    } while (block != blocks_);
    return close();
}

QVBlock* QVParagraph::FindLinkStart(QVBlock* block, int32_t& r_start) const {
    auto linked = [](const QVBlock* a, const QVBlock* b) {
        uint16_t style;
        return b->GetTextStyle(style) && (style & 0x4000) != 0 &&
               a->GetLinkText() == b->GetLinkText();
    };
    // Neighbouring runs with the link bit and the same link text count as one link; the head test
    // keeps the walk from wrapping to the end of the ring. The given run's own style is not
    // tested.
    while (block != blocks_ && linked(block, block->Prev()))
        block = block->Prev();
    r_start = block->GetIndex();
    return block;
}

QVBlock* QVParagraph::FindLinkEnd(QVBlock* block, int32_t& r_end) const {
    auto linked = [](const QVBlock* a, const QVBlock* b) {
        uint16_t style;
        return b->GetTextStyle(style) && (style & 0x4000) != 0 &&
               a->GetLinkText() == b->GetLinkText();
    };
    // The mirror of FindLinkStart; a next run equal to the head marks the end.
    while (block->Next() != blocks_ && linked(block, block->Next()))
        block = block->Next();
    r_end = block->GetEnd();
    return block;
}

// ---- Stored record ----------------------------------------------------------------------------

uint32_t QVParagraph::GetRequiredVersion() const {
    // An old record's 2-byte length counts a trailing zero: longer text needs the new form.
    uint32_t version = LegacyTextBytes(text_) + 1 > 65535 ? kUnicodeVersion : 2400;
    QVRingListEach(blocks_, [&](QVBlock* block) {
        if (block->GetRequiredVersion() > version) version = block->GetRequiredVersion();
        return true;
    });
    return version;
}

QVIOStatus QVParagraph::Save(QVIOHandle* stream, uint32_t version, QVStackWriteState& x_state) {
    if (blocks_ == nullptr && !ResetBlocks()) return kQVIOStatusError;
    // Joining runs drops the lines, so a save may cost a new layout.
    CoalesceBlocks();
    bool with_attributes = version >= kExtendedVersion && attributes_ != nullptr;
    // Checked before the first byte goes out. Native text fits up to 65534 characters, UTF-16 up
    // to 32767 units.
    if (version < kUnicodeVersion && LegacyTextBytes(text_) + 1 > 65535) return kQVIOStatusError;
    QV_TRY_IO(
        QVIOWriteUInt8(with_attributes ? kTagParagraphWithAttributes : kTagParagraph, stream));
    if (version >= kUnicodeVersion) {
        QV_TRY_IO(QVIOWriteString(text_, stream, true, 2));
    } else if (QVStringIsNative(text_)) {
        uint32_t count = 0;
        const char* bytes = QVStringGetNativeCharPtr(text_);
        count = QVStringGetLength(text_);
        QV_TRY_IO(QVIOWritePrefixedBytes(bytes, count, stream, 2, true));
    } else {
        uint32_t length = QVStringGetLength(text_);
        std::vector<uint8_t> bytes;
        if (length != 0) {
            bytes.resize(2 * size_t(length));
            for (uint32_t i = 0; i < length; ++i) {
                char16_t unit = QVStringGetCharAtIndex(text_, i);
                bytes[2 * i] = uint8_t(unit >> 8);
                bytes[2 * i + 1] = uint8_t(unit);
            }
        }
        QV_TRY_IO(QVIOWritePrefixedBytes(bytes.data(), uint32_t(bytes.size()), stream, 2, true));
    }
    // Attributes stand between text and runs, the order in which Load reads them.
    if (with_attributes) QV_TRY_IO(SaveAttributes(stream, version));
    QVIOStatus status = kQVIOStatusOk;
    QVRingListEach(blocks_, [&](QVBlock* block) {
        status = block->Save(stream, version, x_state);
        return status == kQVIOStatusOk;
    });
    return status;
}

QVIOStatus QVParagraph::Load(QVIOHandle* stream, uint32_t version, bool has_attributes,
                             QVStackReadState& x_state) {
    QVRingListDeleteAll(blocks_);
    bool unicode_text = version >= kUnicodeVersion;
    QVAutoRef<QVStringRef> text;
    char* bytes = nullptr;
    uint32_t byte_count = 0;
    if (unicode_text) {
        QV_TRY_IO(QVIOReadString(text.Out(), stream, true, 2, false));
    } else {
        QV_TRY_IO(QVIOReadPrefixedBytes(bytes, byte_count, stream, 2, true, false));
    }
    // Frees the buffer on each way out from here, early returns included.
    struct Bytes {
        char* data;
        ~Bytes() { QVMemoryDeallocate(data); }
    } owned{bytes};
    if (has_attributes) QV_TRY_IO(LoadAttributes(stream, version, x_state.translate_from_mac));

    QVAutoRef<QVStringRef> built;
    if (!unicode_text && !QVStringCreateMutable(0, built.Out())) return kQVIOStatusError;
    while (true) {
        uint8_t tag;
        // A tag that cannot be read simply ends the runs; the paragraph may be the last thing in
        // the stream.
        if (QVIOReadUInt8(tag, stream) != kQVIOStatusOk) break;
        if (tag != kTagBlock && tag != kTagExtendedBlock) {
            // The tag belongs to what follows, so it is put back for the caller to read.
            QV_TRY_IO(QVIOPutBackField(tag, stream));
            break;
        }
        auto block = new (std::nothrow) QVBlock;
        if (block == nullptr) return kQVIOStatusError;
        AppendBlock(block);
        QVIOStatus status = block->Load(stream, version, tag == kTagExtendedBlock, x_state);
        if (status != kQVIOStatusOk) return unicode_text ? status : kQVIOStatusError;
        if (unicode_text) {
            // Stored in bytes: index 6 and size 4 become 3 and 2.
            block->SetRange(block->GetIndex() / 2, block->GetSize() / 2);
            continue;
        }
        // An old record's run names its own bytes: UTF-16 big-endian pairs or native bytes.
        uint32_t offset = uint32_t(block->GetIndex());
        uint32_t count = uint32_t(block->GetSize());
        // A negative index turns into a large unsigned value and is refused too. Once offset fits,
        // the subtraction below cannot wrap, and a run reaching past the bytes is cut.
        if (offset > byte_count) return kQVIOStatusError;
        if (count > byte_count - offset) count = byte_count - offset;
        // The run is placed where the built text ends, so the stored offsets choose bytes but not
        // positions.
        int32_t start = int32_t(QVStringGetLength(built));
        bool appended;
        if (block->HasFlag(kQVBlockFlagUnicode)) {
            std::vector<char16_t> units;
            for (uint32_t i = 0; i + 1 < count; i += 2)
                units.push_back(
                    char16_t(uint8_t(bytes[offset + i]) << 8 | uint8_t(bytes[offset + i + 1])));
            appended = QVStringAppendChars(built, units.data(), units.size());
            // A last byte without a partner is taken as one native character.
            if (appended && count % 2 == 1)
                appended = QVStringAppendNativeChar(built, bytes[offset + count - 1]);
        } else {
            std::vector<char> native(bytes + offset, bytes + offset + count);
            if (x_state.translate_from_mac) QVMapMacToNative(native.data(), count);
            appended = QVStringAppendNativeChars(built, native.data(), native.size());
        }
        if (!appended) return kQVIOStatusError;
        // Measured from the string, because the units added differ from the byte count for UTF-16
        // runs.
        block->SetRange(start, int32_t(QVStringGetLength(built)) - start);
    }
    if (!unicode_text) {
        if (blocks_ == nullptr && byte_count != 0) {
            std::vector<char> native(bytes, bytes + byte_count);
            if (x_state.translate_from_mac) QVMapMacToNative(native.data(), byte_count);
            if (!QVStringAppendNativeChars(built, native.data(), native.size()))
                return kQVIOStatusError;
        }
        text.Reset(built.Take());
    }
    // The runs must tile the text exactly; anything else is a damaged record.
    int32_t length = int32_t(QVStringGetLength(text));
    int32_t next = 0;
    bool tiled = QVRingListEach(blocks_, [&](QVBlock* block) {
        // Runs 0 to 3 and 4 to 6 fail here, since the second should start at 3.
        if (block->GetIndex() != next || block->GetSize() < 0) return false;
        next += block->GetSize();
        return next <= length;
    });
    if (!tiled || (blocks_ != nullptr && next != length)) return kQVIOStatusError;
    QVStringRef mutable_text;
    if (!QVStringMutableCopy(text, mutable_text)) return kQVIOStatusError;
    QVValueRelease(text_);
    text_ = mutable_text;
    // Comes after text_ is set, as the single run takes its length from it.
    if (blocks_ == nullptr && !ResetBlocks()) return kQVIOStatusError;
    needs_layout_ = true;
    return kQVIOStatusOk;
}

bool QVParagraph::Visit(uint32_t flags, QVObjectVisitor& visitor) {
    // Bit 0x2 puts the paragraph after its runs instead of before them. A false from the visitor
    // makes the whole visit false.
    bool last = (flags & 0x2) != 0;
    if (!last && !visitor.OnParagraph(this)) return false;
    if (!QVRingListEach(blocks_, [&](QVBlock* block) { return block->Visit(visitor); }))
        return false;
    return last ? visitor.OnParagraph(this) : true;
}
