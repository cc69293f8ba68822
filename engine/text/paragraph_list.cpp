// Paragraphs of styled runs: keeping the runs normalised and editing by offsets.
#include "engine/text/paragraph_list.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "foundation/data.h"

namespace {

constexpr char16_t kLineFeed = 0x0A;
constexpr char16_t kParagraphSeparator = 0x2029;

// The lower bound is tested first. DeleteRange and CopyRange pass start as the lower bound for
// end, which turns a reversed range into an empty one.
int32_t Clamp(int32_t value, int32_t low, int32_t high) {
    return value < low ? low : (value > high ? high : value);
}

}  // namespace

// ---- Runs ---------------------------------------------------------------------------------

bool QVTextRun::SameStyle(const QVTextRun& other) const {
    // Index and size are left out, since only the look matters for joining. An empty attribute
    // equals only another empty one, not a set value that happens to match the field's.
    return text_font == other.text_font && text_size == other.text_size &&
           text_style == other.text_style && text_color == other.text_color &&
           background_color == other.background_color && text_shift == other.text_shift &&
           link_text == other.link_text && image_source == other.image_source;
}

// An empty paragraph gets one run of size 0, so after this call blocks.front() always exists.
void QVTextParagraph::ResetBlocks() {
    if (!blocks.empty()) return;
    QVTextRun block;
    block.size = GetLength();
    blocks.push_back(block);
}

// Start offsets are rebuilt from the sizes, so callers need only get the order and sizes right.
// Sizes 3, 0 and 2, where the first and last share a style, become a single run of 5: the empty
// one is dropped before the comparison.
void QVTextParagraph::NormalizeBlocks() {
    ResetBlocks();
    std::vector<QVTextRun> kept;
    kept.reserve(blocks.size());
    for (const QVTextRun& block : blocks) {
        if (block.size <= 0) continue;
        if (!kept.empty() && kept.back().SameStyle(block)) {
            kept.back().size += block.size;
            continue;
        }
        kept.push_back(block);
    }
    // An empty paragraph keeps its first run, so that typing there keeps its style.
    if (kept.empty()) {
        kept.push_back(blocks.front());
        kept.back().size = GetLength();
    }
    int32_t index = 0;
    for (QVTextRun& block : kept) {
        block.index = index;
        index += block.size;
    }
    blocks = std::move(kept);
}

// ---- Editing ------------------------------------------------------------------------------

void QVTextParagraph::InsertText(int32_t offset, const std::u16string& units) {
    if (units.empty()) return;
    // This comes before the text changes: a new run has to cover the old length, or the loop below
    // would count the added text twice.
    ResetBlocks();
    offset = Clamp(offset, 0, GetLength());
    text.insert(size_t(offset), units);
    int32_t added = int32_t(units.size());
    // The run that ends at the offset takes the text; at offset 0 the first run does.
    bool grown = false;
    for (QVTextRun& block : blocks) {
        if (grown) {
            block.index += added;
        } else if (offset >= block.index && offset <= block.index + block.size) {
            block.size += added;
            grown = true;
        }
    }
}

// Deleting the whole text leaves the first run with size 0, so the style survives.
void QVTextParagraph::DeleteRange(int32_t start, int32_t end) {
    ResetBlocks();
    start = Clamp(start, 0, GetLength());
    end = Clamp(end, start, GetLength());
    if (end == start) return;
    text.erase(size_t(start), size_t(end - start));
    for (QVTextRun& block : blocks) {
        int32_t first = block.index, last = block.index + block.size;
        // The overlap of the run with the deleted range. With runs 0 to 4 and 4 to 10, deleting 2
        // to 6 takes 2 from each and leaves sizes 2 and 4, the second starting at 2.
        int32_t cut_first = std::max(first, start), cut_last = std::min(last, end);
        int32_t cut = cut_last > cut_first ? cut_last - cut_first : 0;
        block.size -= cut;
        if (first >= end)
            block.index = first - (end - start);
        else if (first > start)
            block.index = start;
    }
    NormalizeBlocks();
}

QVTextParagraph QVTextParagraph::CopyRange(int32_t start, int32_t end) const {
    start = Clamp(start, 0, GetLength());
    end = Clamp(end, start, GetLength());
    // Copying the whole paragraph first brings its attributes along; text and runs are then
    // replaced by the piece's own.
    QVTextParagraph piece = *this;
    piece.text = text.substr(size_t(start), size_t(end - start));
    piece.blocks.clear();
    for (const QVTextRun& block : blocks) {
        int32_t first = std::max(block.index, start);
        int32_t last = std::min(block.index + block.size, end);
        if (last <= first) continue;
        QVTextRun copy = block;
        copy.index = first - start;
        copy.size = last - first;
        piece.blocks.push_back(copy);
    }
    // An empty piece keeps the style of the run the range lies in.
    if (piece.blocks.empty()) {
        for (const QVTextRun& block : blocks) {
            // Both ends count, so on a boundary the earlier run gives the style, the same choice
            // InsertText makes.
            if (start < block.index || start > block.index + block.size) continue;
            piece.blocks.push_back(block);
            break;
        }
        if (!piece.blocks.empty()) piece.blocks.front().index = 0;
        if (!piece.blocks.empty()) piece.blocks.front().size = 0;
    }
    // Also gives the piece a plain run when the source has none.
    piece.NormalizeBlocks();
    return piece;
}

// Only text and runs are taken; this paragraph's alignment, indents and list settings stay. The
// other must be a different object, because the loop adds to blocks while reading the other's.
void QVTextParagraph::Append(const QVTextParagraph& other) {
    ResetBlocks();
    // Taken before the text grows, as it is the amount by which the other's runs move.
    int32_t length = GetLength();
    text += other.text;
    if (other.blocks.empty()) {
        if (!other.text.empty()) {
            QVTextRun block;
            block.index = length;
            block.size = other.GetLength();
            blocks.push_back(block);
        }
    } else {
        for (QVTextRun block : other.blocks) {
            block.index += length;
            blocks.push_back(block);
        }
    }
    // Joins the runs that meet at the seam if they look alike. If this paragraph was empty, its
    // run of size 0 drops out and the other's style takes over.
    NormalizeBlocks();
}

QVTextParagraph QVTextParagraph::Split(int32_t offset) {
    offset = Clamp(offset, 0, GetLength());
    // The tail has to be copied before DeleteRange removes it.
    QVTextParagraph tail = CopyRange(offset, GetLength());
    DeleteRange(offset, GetLength());
    return tail;
}

// ---- Lists --------------------------------------------------------------------------------

int32_t QVParagraphListCountChars(const QVParagraphList& paragraphs) {
    // Summed in 64 bits and capped at the largest int32_t, so a huge list can't wrap to a negative
    // count.
    int64_t count = 0;
    for (const QVTextParagraph& paragraph : paragraphs)
        count += paragraph.GetLength() + 1;
    return int32_t(std::min<int64_t>(count, std::numeric_limits<int32_t>::max()));
}

void QVParagraphListLocate(const QVParagraphList& paragraphs, int32_t offset, int32_t& r_paragraph,
                           int32_t& r_offset) {
    int32_t start = 0;
    int32_t last = int32_t(paragraphs.size()) - 1;
    for (int32_t i = 0; i < last; ++i) {
        int32_t length = paragraphs[size_t(i)].GetLength();
        // The offset of a line break belongs to the end of the paragraph before it. With lengths 3
        // and 2, offset 3 is paragraph 0 at 3, offset 4 is paragraph 1 at 0, and 99 is paragraph 1
        // at 2. Negative offsets give the start.
        if (offset <= start + length) {
            r_paragraph = i;
            r_offset = std::max(offset - start, 0);
            return;
        }
        start += length + 1;
    }
    r_paragraph = std::max(last, 0);
    r_offset = last < 0 ? 0 : Clamp(offset - start, 0, paragraphs[size_t(last)].GetLength());
}

int32_t QVParagraphListStartOf(const QVParagraphList& paragraphs, int32_t paragraph) {
    // Counts one break for each paragraph passed, as Locate does. An index past the end gives the
    // length of the whole list.
    int32_t start = 0;
    for (int32_t i = 0; i < paragraph && size_t(i) < paragraphs.size(); ++i)
        start += paragraphs[size_t(i)].GetLength() + 1;
    return start;
}

QVParagraphList QVParagraphListCopyRange(const QVParagraphList& paragraphs, int32_t start,
                                         int32_t end) {
    QVParagraphList pieces;
    // Equal start and end still give one empty piece, which carries the style at that place.
    if (paragraphs.empty() || end < start) return pieces;
    int32_t first, first_offset, last, last_offset;
    QVParagraphListLocate(paragraphs, start, first, first_offset);
    QVParagraphListLocate(paragraphs, end, last, last_offset);
    for (int32_t i = first; i <= last; ++i) {
        const QVTextParagraph& paragraph = paragraphs[size_t(i)];
        int32_t from = i == first ? first_offset : 0;
        int32_t to = i == last ? last_offset : paragraph.GetLength();
        pieces.push_back(paragraph.CopyRange(from, to));
    }
    return pieces;
}

void QVParagraphListDeleteRange(QVParagraphList& x_paragraphs, int32_t start, int32_t end) {
    if (x_paragraphs.empty() || end <= start) return;
    int32_t first, first_offset, last, last_offset;
    QVParagraphListLocate(x_paragraphs, start, first, first_offset);
    QVParagraphListLocate(x_paragraphs, end, last, last_offset);
    if (first == last) {
        x_paragraphs[size_t(first)].DeleteRange(first_offset, last_offset);
        return;
    }
    QVTextParagraph& head = x_paragraphs[size_t(first)];
    // The head keeps its paragraph attributes and takes in what is left of the last paragraph.
    // Deleting 1 to 8 from "abc", "de", "fgh" cuts the head to "a", adds "gh" and erases the other
    // two.
    head.DeleteRange(first_offset, head.GetLength());
    const QVTextParagraph& tail = x_paragraphs[size_t(last)];
    head.Append(tail.CopyRange(last_offset, tail.GetLength()));
    // Erasing comes last, since head and tail refer to elements of the list.
    x_paragraphs.erase(x_paragraphs.begin() + first + 1, x_paragraphs.begin() + last + 1);
}

int32_t QVParagraphListInsert(QVParagraphList& x_paragraphs, int32_t offset,
                              const QVParagraphList& pieces) {
    if (x_paragraphs.empty()) x_paragraphs.emplace_back().ResetBlocks();
    int32_t at, at_offset;
    QVParagraphListLocate(x_paragraphs, offset, at, at_offset);
    // Worked out from the located place rather than from the offset passed in, so an offset out of
    // range is brought back into the text.
    int32_t start = QVParagraphListStartOf(x_paragraphs, at) + at_offset;
    if (pieces.empty()) return start;
    QVTextParagraph& target = x_paragraphs[size_t(at)];
    if (pieces.size() == 1) {
        const QVTextParagraph& piece = pieces.front();
        QVTextParagraph tail = target.Split(at_offset);
        // A single piece gives only its text and runs; the paragraph keeps its own attributes.
        target.Append(piece);
        target.Append(tail);
        return start + piece.GetLength();
    }
    // The target keeps its attributes, while the pieces after the first bring theirs, the last one
    // also taking the tail's text. Inserting "ab", "c", "de" at 1 in "xyz" gives "xab", "c",
    // "deyz" and answers 8, just after "de".
    QVTextParagraph tail = target.Split(at_offset);
    target.Append(pieces.front());
    std::vector<QVTextParagraph> middle(pieces.begin() + 1, pieces.end());
    int32_t end = start + pieces.front().GetLength() + 1;
    for (size_t i = 1; i + 1 < pieces.size(); ++i)
        end += pieces[i].GetLength() + 1;
    end += pieces.back().GetLength();
    middle.back().Append(tail);
    // The insertion may move the list's storage, so target must not be used after it.
    x_paragraphs.insert(x_paragraphs.begin() + at + 1, middle.begin(), middle.end());
    return end;
}

QVParagraphList QVParagraphListFromText(const std::u16string& text) {
    QVParagraphList paragraphs;
    size_t start = 0;
    for (;;) {
        size_t end = start;
        while (end < text.size() && text[end] != kLineFeed && text[end] != kParagraphSeparator)
            end += 1;
        QVTextParagraph& paragraph = paragraphs.emplace_back();
        paragraph.text = text.substr(start, end - start);
        paragraph.ResetBlocks();
        // The test comes after the paragraph is added, so a break at the end of the text is
        // followed by an empty paragraph: "a", line feed gives "a" and "". A carriage return is no
        // break and stays in the text.
        if (end == text.size()) break;
        start = end + 1;
    }
    return paragraphs;
}
