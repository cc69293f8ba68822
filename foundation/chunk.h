// Chunks: the extent functions that turn 1-based chunk indices (negative ones count from the
// end) into a 0-based start and a count under the bounds rules scripts see, and the text chunk
// iterators that walk a string line by line, item by item, word by word and so on.
#pragma once

#include <cstdint>

#include "foundation/string.h"
#include "foundation/value.h"

// What a text chunk iterator walks.
enum QVTextChunkType : uint32_t {
    kQVTextChunkLine = 0,
    kQVTextChunkParagraph = 1,
    kQVTextChunkSentence = 2,
    kQVTextChunkItem = 3,
    kQVTextChunkTrueWord = 4,
    kQVTextChunkWord = 5,
    kQVTextChunkToken = 6,  // the script engine's own iterator
    kQVTextChunkChar = 7,   // grapheme cluster
    kQVTextChunkCodepoint = 8,
    kQVTextChunkCodeunit = 9,
};

// Counts the chunks of whatever the context stands for, within the range when one is given.
typedef uint32_t (*QVChunkCountCallback)(void* context, const QVRange* range);

extern "C" {

// ---- Extents --------------------------------------------------------------------------------
// Each gives a 0-based start and a count in chunk units. Without strict mode every index is
// accepted and the result clamped; strict mode refuses indices outside the chunks, where
// allow_zero lets index 0 stand before the first chunk and allow_past_end lets count + 1 stand
// after the last. The chunks are counted (once) only when the indices need it. The optional
// range, in the value's units, limits the count to part of the value.

[[nodiscard]] bool QVChunkGetExtentsByRange(QVChunkCountCallback count, void* context,
                                            const QVRange* range, int32_t first, int32_t last,
                                            bool strict, bool allow_zero, bool allow_past_end,
                                            uint32_t& r_start, uint32_t& r_count);
[[nodiscard]] bool QVChunkGetExtentsByIndex(QVChunkCountCallback count, void* context,
                                            const QVRange* range, int32_t index, bool strict,
                                            bool allow_zero, bool allow_past_end, uint32_t& r_start,
                                            uint32_t& r_count);

[[nodiscard]] bool QVChunkGetExtentsOfByteChunkByRange(QVDataRef data, const QVRange* range,
                                                       int32_t first, int32_t last, bool strict,
                                                       bool allow_zero, bool allow_past_end,
                                                       uint32_t& r_start, uint32_t& r_count);
[[nodiscard]] bool QVChunkGetExtentsOfByteChunkByIndex(QVDataRef data, const QVRange* range,
                                                       int32_t index, bool strict, bool allow_zero,
                                                       bool allow_past_end, uint32_t& r_start,
                                                       uint32_t& r_count);
[[nodiscard]] bool QVChunkGetExtentsOfCodeunitChunkByRange(QVStringRef string, const QVRange* range,
                                                           int32_t first, int32_t last, bool strict,
                                                           bool allow_zero, bool allow_past_end,
                                                           uint32_t& r_start, uint32_t& r_count);
[[nodiscard]] bool QVChunkGetExtentsOfCodeunitChunkByIndex(QVStringRef string, const QVRange* range,
                                                           int32_t index, bool strict,
                                                           bool allow_zero, bool allow_past_end,
                                                           uint32_t& r_start, uint32_t& r_count);
// In characters: the caller maps the result to code units (QVStringMapGraphemeIndices).
[[nodiscard]] bool QVChunkGetExtentsOfCharChunkByRange(QVStringRef string, const QVRange* range,
                                                       int32_t first, int32_t last, bool strict,
                                                       bool allow_zero, bool allow_past_end,
                                                       uint32_t& r_start, uint32_t& r_count);
[[nodiscard]] bool QVChunkGetExtentsOfCharChunkByIndex(QVStringRef string, const QVRange* range,
                                                       int32_t index, bool strict, bool allow_zero,
                                                       bool allow_past_end, uint32_t& r_start,
                                                       uint32_t& r_count);
[[nodiscard]] bool QVChunkGetExtentsOfElementChunkByRange(QVProperListRef list,
                                                          const QVRange* range, int32_t first,
                                                          int32_t last, bool strict,
                                                          bool allow_zero, bool allow_past_end,
                                                          uint32_t& r_start, uint32_t& r_count);
[[nodiscard]] bool QVChunkGetExtentsOfElementChunkByIndex(QVProperListRef list,
                                                          const QVRange* range, int32_t index,
                                                          bool strict, bool allow_zero,
                                                          bool allow_past_end, uint32_t& r_start,
                                                          uint32_t& r_count);

}  // extern "C"

// ---- Text chunk iterators -------------------------------------------------------------------
// An iterator starts before the first chunk of its region; each Next moves to the following
// chunk, whose start and length (in code units of the whole string) GetChunk reports. There is
// no way back: ChunkOffset, CountChunks and IsAmong walk the iterator themselves, so one
// iterator serves one walk or one such question.
class QVTextChunkIterator {
public:
    QVTextChunkIterator(const QVTextChunkIterator&) = delete;
    QVTextChunkIterator& operator=(const QVTextChunkIterator&) = delete;
    virtual ~QVTextChunkIterator();

    // False when no chunk is left.
    [[nodiscard]] virtual bool Next() = 0;
    // The 1-based number, counted after `skip` chunks, of the first chunk that equals the
    // needle (whole_matches) or contains it; 0 when there is none, or when its number would
    // exceed the limit (if one is given).
    virtual uint32_t ChunkOffset(QVStringRef needle, uint32_t skip, const uint32_t* limit,
                                 bool whole_matches);
    virtual uint32_t CountChunks();
    // Whether the needle equals one of the chunks.
    [[nodiscard]] virtual bool IsAmong(QVStringRef needle);

    QVRange GetChunk() const { return QVRange{m_chunk_start, m_chunk_length}; }
    [[nodiscard]] bool IsLastChunk() const { return m_last; }
    QVStringRef GetString() const { return m_string; }
    uint32_t GetEnd() const { return m_end; }
    uint32_t GetType() const { return m_type; }
    QVStringCompareOption GetCompareOption() const { return m_option; }
    // Takes effect at the next step.
    void SetCompareOption(QVStringCompareOption option) { m_option = option; }

protected:
    // Retains the string; the region is the clamped range, or the whole string.
    QVTextChunkIterator(QVStringRef string, const QVRange* range, QVStringCompareOption option,
                        uint32_t type);

    // Whether the current chunk equals (or contains) the needle under the option.
    [[nodiscard]] bool ChunkMatches(QVStringRef needle, bool whole_matches) const;

    QVStringRef m_string;
    uint32_t m_chunk_start;
    uint32_t m_chunk_length;
    bool m_last;
    uint32_t m_end;
    QVStringCompareOption m_option;
    uint32_t m_type;
};

// Lines, paragraphs and items: the text between occurrences of a delimiter, found under the
// compare option. A delimiter at the very end starts no empty last chunk.
class QVDelimitedChunkIterator final : public QVTextChunkIterator {
public:
    QVDelimitedChunkIterator(QVStringRef string, const QVRange* range, QVStringRef delimiter,
                             QVStringCompareOption option, uint32_t type);
    ~QVDelimitedChunkIterator() override;

    [[nodiscard]] bool Next() override;
    uint32_t ChunkOffset(QVStringRef needle, uint32_t skip, const uint32_t* limit,
                         bool whole_matches) override;
    [[nodiscard]] bool IsAmong(QVStringRef needle) override;

    QVStringRef GetDelimiter() const { return m_delimiter; }
    // Retains the new delimiter; takes effect at the next step.
    void SetDelimiter(QVStringRef delimiter);

private:
    // Whether [start, end) stands between chunk boundaries: at the region's start or right
    // after a delimiter, and at its end or right before one.
    [[nodiscard]] bool IsWholeChunks(uint32_t region_start, uint32_t start, uint32_t end) const;

    QVStringRef m_delimiter;
    uint32_t m_matched_length;
    bool m_first;
};

// Words: runs of text between white space; a run that opens with a double quote reaches its
// closing quote, or the next line delimiter, whichever comes first.
class QVWordChunkIterator final : public QVTextChunkIterator {
public:
    QVWordChunkIterator(QVStringRef string, const QVRange* range, QVStringRef line_delimiter,
                        QVStringCompareOption option);
    ~QVWordChunkIterator() override;

    [[nodiscard]] bool Next() override;

private:
    QVStringRef m_line_delimiter;
};

// Sentences and true words: every chunk found by the basic locale's break iterator when the
// iterator is made.
class QVBoundaryListChunkIterator final : public QVTextChunkIterator {
public:
    QVBoundaryListChunkIterator(QVStringRef string, const QVRange* range,
                                QVStringCompareOption option, uint32_t type);
    ~QVBoundaryListChunkIterator() override;

    [[nodiscard]] bool Next() override;
    // False when memory ran out while the chunks were gathered.
    [[nodiscard]] bool IsValid() const { return m_valid; }

private:
    [[nodiscard]] bool Gather(const QVRange* range);

    QVRange* m_ranges;
    uint32_t m_count;
    uint32_t m_next;
    bool m_valid;
};

class QVCharChunkIterator final : public QVTextChunkIterator {
public:
    QVCharChunkIterator(QVStringRef string, const QVRange* range, QVStringCompareOption option);
    [[nodiscard]] bool Next() override;
};

class QVCodepointChunkIterator final : public QVTextChunkIterator {
public:
    QVCodepointChunkIterator(QVStringRef string, const QVRange* range,
                             QVStringCompareOption option);
    [[nodiscard]] bool Next() override;
};

class QVCodeunitChunkIterator final : public QVTextChunkIterator {
public:
    QVCodeunitChunkIterator(QVStringRef string, const QVRange* range, QVStringCompareOption option);
    [[nodiscard]] bool Next() override;
    uint32_t ChunkOffset(QVStringRef needle, uint32_t skip, const uint32_t* limit,
                         bool whole_matches) override;
    uint32_t CountChunks() override;
    [[nodiscard]] bool IsAmong(QVStringRef needle) override;
};

extern "C" {

// A new iterator (delete it when done), or null for the token type, for a type above 9 or when
// memory runs out. Lines split at the line delimiter, paragraphs always at a line feed, items
// at the item delimiter; a null delimiter stands for a line feed or a comma. The type is first
// narrowed by QVTextChunkTypeForString.
QVTextChunkIterator* QVTextChunkIteratorCreate(QVStringRef string, const QVRange* range,
                                               uint32_t type, QVStringRef line_delimiter,
                                               QVStringRef item_delimiter,
                                               QVStringCompareOption option);

// The number of chunks of the type in the string (within the range when given), found as an
// iterator made by QVTextChunkIteratorCreate would find them; 0 when memory runs out.
uint32_t QVTextChunkCount(QVStringRef string, const QVRange* range, uint32_t type,
                          QVStringRef line_delimiter, QVStringRef item_delimiter,
                          QVStringCompareOption option);

// Characters become code units when every character of the string is one code unit, code
// points when the string holds no surrogate pair; other types are unchanged.
uint32_t QVTextChunkTypeForString(QVStringRef string, uint32_t type);
// The string layer's unit codes 0, 1 and 2 (or higher): code units, code points, characters.
uint32_t QVTextChunkTypeForCharKind(uint32_t kind);

// Moves x_position (a code-unit offset of the string) to the end of the word that starts
// there, as word chunks end; with skip_white_space also over the white space after it.
void QVTextChunkFindWordEnd(QVStringRef string, QVStringRef line_delimiter,
                            QVStringCompareOption option, bool skip_white_space,
                            uint32_t& x_position);

}  // extern "C"
