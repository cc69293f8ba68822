// Index mapping between code units and code points, characters, true words and sentences.
// The string's facts decide whether a walk is needed at all: native text, and UTF-16 text whose
// every unit is a whole native character, has one code unit per character.
#include "foundation/string_index.h"

#include "foundation/bidi.h"
#include "foundation/chunk.h"
#include "foundation/locale.h"
#include "foundation/string_private.h"
#include "foundation/unicode.h"

namespace {

// Converts ranges between UTF-16 code units and larger units, and walks the text when one unit may
// not be one character. The code point and character functions first have the string's facts
// computed, then either clamp the range by arithmetic or build a borrowed view over the UTF-16
// buffer and step through it from the start. Word and sentence functions instead drive a locale
// break iterator, which keeps its own position, so the order of advances matters and each exit
// after its creation has to release it. Mapping goes from counted units to code units; unmapping
// counts how many units fall before and inside a code-unit range.
bool IsHigh(uint32_t unit) {
    return unit >= 0xD800 && unit < 0xDC00;
}
// Together with the high range this splits 0xD800 to 0xDFFF in two, so one unit alone tells which
// half of a pair it can be.
bool IsLow(uint32_t unit) {
    return unit >= 0xDC00 && unit < 0xE000;
}

// Expects a checked pair, since the subtractions would wrap for other units. For 0xD83D and
// 0xDE00: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
uint32_t Join(uint32_t high, uint32_t low) {
    return 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
}

// A UTF-16 text as the walks read it.
struct Units {
    // Borrowed from the string's record, so the view must not outlive that buffer or a change to
    // it.
    const char16_t* units;
    uint32_t length;

    bool IsPair(uint32_t index) const {
        return index + 1 < length && IsHigh(units[index]) && IsLow(units[index + 1]);
    }
    // Whether the index falls between the two units of a surrogate pair.
    bool IsInsidePair(uint32_t index) const {
        return index > 0 && index < length && IsLow(units[index]) && IsHigh(units[index - 1]);
    }
    // Needs index < length. A lone surrogate comes back as itself with width 1, so a walk that
    // adds the width moves forward even over malformed text.
    uint32_t At(uint32_t index, uint32_t& r_width) const {
        if (IsPair(index)) {
            r_width = 2;
            return Join(units[index], units[index + 1]);
        }
        r_width = 1;
        return units[index];
    }
    // The backward mirror of At; needs index > 0. The width is what the caller subtracts to reach
    // the start of the returned code point.
    uint32_t Before(uint32_t index, uint32_t& r_width) const {
        if (index >= 2 && IsLow(units[index - 1]) && IsHigh(units[index - 2])) {
            r_width = 2;
            return Join(units[index - 2], units[index - 1]);
        }
        r_width = 1;
        return units[index - 1];
    }
    // The first character boundary after `index` (< length); the length when none is left.
    uint32_t NextBoundary(uint32_t index) const {
        // Starting from the low half would compare a lone surrogate with its neighbour. With units
        // A, high, low, x and index 2, this steps back to 1, reads the whole pair and goes on at
        // 3.
        if (IsInsidePair(index)) --index;
        uint32_t width;
        uint32_t left = At(index, width);
        uint32_t position = index + width;
        while (position < length) {
            uint32_t right = At(position, width);
            // The test sees just two neighbouring code points and keeps no state, so the walk may
            // start in the middle of a character.
            if (QVUnicodeIsGraphemeClusterBoundary(left, right)) return position;
            left = right;
            position += width;
        }
        return length;
    }
    // The last character boundary before `index` (0 < index <= length).
    uint32_t PreviousBoundary(uint32_t index) const {
        uint32_t width, right;
        if (IsInsidePair(index)) {
            // The start of the split pair is itself the first candidate boundary, so the pair
            // becomes the right-hand side and the index stays at its first unit.
            --index;
            right = At(index, width);
        } else {
            right = Before(index, width);
            index -= width;
        }
        // On each turn `right` is the code point that begins at `index`. The pair (left, right)
        // therefore decides whether `index` itself is a boundary, before the walk moves on to the
        // start of `left`.
        while (index > 0) {
            uint32_t left = Before(index, width);
            if (QVUnicodeIsGraphemeClusterBoundary(left, right)) return index;
            right = left;
            index -= width;
        }
        return 0;
    }
    bool IsBoundary(uint32_t index) const {
        // Both ends of the text count as boundaries, which also keeps the reads below within the
        // buffer.
        if (index == 0 || index >= length) return true;
        // Has to come before the reads: Before and At would each see one half of the pair as a
        // lone surrogate.
        if (IsInsidePair(index)) return false;
        uint32_t width;
        uint32_t left = Before(index, width);
        return QVUnicodeIsGraphemeClusterBoundary(left, At(index, width));
    }
    // Characters that begin in [start, end).
    uint32_t CountGraphemes(uint32_t start, uint32_t end) const {
        uint32_t count = 0;
        uint32_t position = start;
        // A character already under way at `start` began earlier, so it is skipped. From here on
        // `position` is a character's beginning or is at or past `end`; a character that begins
        // before `end` but runs past it still counts.
        if (position < end && !IsBoundary(position)) position = NextBoundary(position);
        while (position < end) {
            ++count;
            position = NextBoundary(position);
        }
        return count;
    }
};

// The record holding the text, with its facts computed.
const QVStringRecord* Checked(QVStringRef string) {
    // HasFact merely reads flags, and a fact not yet computed would look the same as one that is
    // false, so this must run first.
    QVStringCheckFacts(string);
    return QVStringGetDirectRecord(string);
}

// For UTF-16 storage only: the buffer is cast without a check, so callers rule out native storage
// beforehand, mostly through HasFact.
Units UnitsOf(const QVStringRecord* record) {
    return Units{QVStringRecordUnits(record), record->direct.length};
}

// Native text has every fact by definition. A false result therefore also proves UTF-16 storage,
// which is what allows UnitsOf afterwards.
bool HasFact(const QVStringRecord* record, uint32_t fact) {
    return !QVStringRecordIsUnicode(record) || (record->header.flags & fact) != 0;
}

// For a length of 5, {3, 10} becomes {3, 2} and {9, 2} becomes {5, 0}.
QVRange Clamped(QVRange range, uint32_t length) {
    uint32_t start, end;
    QVRangeClamp(range, length, start, end);
    return QVRange{start, end - start};
}

// The sum is taken in 64 bits because it can pass 32: offset 1 with length UINT32_MAX would wrap
// to 0 and pass a check against the text length.
uint64_t EndOf(QVRange range) {
    return uint64_t(range.offset) + range.length;
}

// The unit code as the chunk type actually walked over this string.
uint32_t ChunkTypeFor(QVStringRef string, uint32_t unit) {
    return QVTextChunkTypeForString(string, QVTextChunkTypeForCharKind(unit));
}

// Whether units [start, end) of the text hold a letter or a decimal digit.
bool HoldsWordPart(const QVStringText& text, uint32_t start, uint32_t end) {
    if (text.native) {
        const char* chars = static_cast<const char*>(text.chars);
        for (uint32_t i = start; i < end; ++i)
            if (QVStringCodepointIsWordPart(QVNativeCharToUnicode(chars[i]))) return true;
        return false;
    }
    Units units{static_cast<const char16_t*>(text.chars), text.length};
    // Steps by code point so that a letter stored as a surrogate pair is classified whole; its
    // halves taken singly would not be letters.
    for (uint32_t i = start; i < end;) {
        uint32_t width;
        if (QVStringCodepointIsWordPart(units.At(i, width))) return true;
        i += width;
    }
    return false;
}

// A break iterator of the locale (the basic locale when none is given) over the string.
bool BreakIteratorOver(QVStringRef string, QVLocale* locale, uint32_t kind,
                       QVBreakIterator*& r_iterator) {
    if (locale == nullptr) locale = QVBasicLocale;
    QVBreakIterator* iterator;
    if (!QVLocaleCreateBreakIterator(locale, kind, iterator)) return false;
    if (!QVBreakIteratorSetText(iterator, string)) {
        // On failure nothing is handed out, so callers own an iterator, and must release it, only
        // after a true result.
        QVBreakIteratorRelease(iterator);
        return false;
    }
    r_iterator = iterator;
    return true;
}

// The iterator takes a signed count, and a plain cast would turn a huge count negative. 3000000000
// becomes INT32_MAX.
int32_t StepCount(uint32_t count) {
    return count > uint32_t(INT32_MAX) ? INT32_MAX : int32_t(count);
}

}  // namespace

extern "C" {

// ---- Code points --------------------------------------------------------------------------

bool QVStringMapCodepointIndices(QVStringRef string, QVRange range, QVRange& r_range) {
    const QVStringRecord* record = Checked(string);
    if (HasFact(record, kQVStringFlagBasic)) {
        r_range = Clamped(range, record->direct.length);
        return true;
    }
    Units units = UnitsOf(record);
    uint32_t position = 0, width;
    // The loop stops at whichever comes first, the count or the end of the text, so too large an
    // offset leaves `position` at the length and yields an empty range there.
    for (uint32_t skipped = 0; skipped < range.offset && position < units.length; ++skipped) {
        units.At(position, width);
        position += width;
    }
    uint32_t start = position;
    // For units A, high, low, B and the range {1, 1}, the first loop stops at 1 and this one takes
    // the pair, giving {1, 2}.
    for (uint32_t taken = 0; taken < range.length && position < units.length; ++taken) {
        units.At(position, width);
        position += width;
    }
    r_range = QVRange{start, position - start};
    return true;
}

bool QVStringUnmapCodepointIndices(QVStringRef string, QVRange range, QVRange& r_range) {
    const QVStringRecord* record = Checked(string);
    if (HasFact(record, kQVStringFlagBasic) ||
        (record->header.flags & kQVStringFlagNativeRepresentable) != 0) {
        r_range = Clamped(range, record->direct.length);
        return true;
    }
    Units units = UnitsOf(record);
    // Once this holds, the 32-bit sum below cannot wrap and the walk stays inside the text.
    if (EndOf(range) > units.length) return false;
    uint32_t end = range.offset + range.length;
    uint32_t before = 0, inside = 0, width;
    for (uint32_t position = 0; position < end; position += width) {
        units.At(position, width);
        // A code point belongs to the part where it begins. With units A, high, low, B and the
        // range {2, 2}, the pair begins at 1 and counts as before, so the result is {2, 1}.
        if (position < range.offset)
            ++before;
        else
            ++inside;
    }
    r_range = QVRange{before, inside};
    return true;
}

// ---- Characters ---------------------------------------------------------------------------

bool QVStringMapGraphemeIndices(QVStringRef string, QVRange range, QVRange& r_range) {
    const QVStringRecord* record = Checked(string);
    if (HasFact(record, kQVStringFlagTrivial)) {
        r_range = Clamped(range, record->direct.length);
        return true;
    }
    Units units = UnitsOf(record);
    uint32_t position = 0;
    // Each step covers a whole character. For e, U+0301, x and the range {1, 1}, this loop stops
    // at 2 and the next at 3, giving {2, 1}.
    for (uint32_t skipped = 0; skipped < range.offset && position < units.length; ++skipped)
        position = units.NextBoundary(position);
    uint32_t start = position;
    for (uint32_t taken = 0; taken < range.length && position < units.length; ++taken)
        position = units.NextBoundary(position);
    r_range = QVRange{start, position - start};
    return true;
}

bool QVStringUnmapGraphemeIndices(QVStringRef string, QVRange range, QVRange& r_range) {
    const QVStringRecord* record = Checked(string);
    uint32_t start, end;
    // Clamping comes first on both paths, so unlike the code point form this one has no failing
    // range.
    QVRangeClamp(range, record->direct.length, start, end);
    if (HasFact(record, kQVStringFlagTrivial) ||
        (record->header.flags & kQVStringFlagNativeRepresentable) != 0) {
        r_range = QVRange{start, end - start};
        return true;
    }
    Units units = UnitsOf(record);
    // The two counts never share a character, as each counts those that begin in its part. For e,
    // U+0301, x and the range {1, 2}, the accented e counts as before and x as inside: {1, 1}.
    r_range = QVRange{units.CountGraphemes(0, start), units.CountGraphemes(start, end)};
    return true;
}

uint32_t QVStringCountGraphemes(QVStringRef string, QVRange range) {
    const QVStringRecord* record = Checked(string);
    uint32_t start, end;
    QVRangeClamp(range, record->direct.length, start, end);
    if (HasFact(record, kQVStringFlagTrivial)) return end - start;
    return UnitsOf(record).CountGraphemes(start, end);
}

bool QVStringIsGraphemeClusterBoundary(QVStringRef string, uint32_t index) {
    const QVStringRecord* record = Checked(string);
    // Holds for an index past the end too, in line with what IsBoundary answers there.
    if (HasFact(record, kQVStringFlagTrivial)) return true;
    return UnitsOf(record).IsBoundary(index);
}

int32_t QVStringNextGraphemeClusterBoundary(QVStringRef string, uint32_t index) {
    const QVStringRecord* record = Checked(string);
    uint32_t length = record->direct.length;
    if (index >= length) return -1;
    uint32_t next =
        HasFact(record, kQVStringFlagTrivial) ? index + 1 : UnitsOf(record).NextBoundary(index);
    // The end of the text is folded into -1, so a caller looping on this result must handle the
    // last character itself.
    return next >= length ? -1 : int32_t(next);
}

int32_t QVStringPreviousGraphemeClusterBoundary(QVStringRef string, uint32_t index) {
    const QVStringRecord* record = Checked(string);
    if (index == 0) return -1;
    uint32_t length = record->direct.length;
    if (index > length) index = length;
    if (HasFact(record, kQVStringFlagTrivial)) return int32_t(index - 1);
    return int32_t(UnitsOf(record).PreviousBoundary(index));
}

uint32_t QVStringCodepointBefore(QVStringRef string, uint32_t index) {
    // Looking at no more than two units before the index needs no facts, so they are not computed
    // here.
    const QVStringRecord* record = QVStringGetDirectRecord(string);
    if (index == 0) return 0;
    if (index > record->direct.length) index = record->direct.length;
    if (!QVStringRecordIsUnicode(record))
        return QVNativeCharToUnicode(QVStringRecordNative(record)[index - 1]);
    uint32_t width;
    return UnitsOf(record).Before(index, width);
}

// ---- By unit code -------------------------------------------------------------------------

bool QVStringMapIndices(QVStringRef string, uint32_t unit, QVRange range, QVRange& r_range) {
    switch (ChunkTypeFor(string, unit)) {
        case kQVTextChunkCodepoint:
            return QVStringMapCodepointIndices(string, range, r_range);
        case kQVTextChunkChar:
            return QVStringMapGraphemeIndices(string, range, r_range);
        // Any other chunk type is counted in plain code units, where mapping is just clamping.
        default:
            r_range = Clamped(range, QVStringGetLength(string));
            return true;
    }
}

bool QVStringUnmapIndices(QVStringRef string, uint32_t unit, QVRange range, QVRange& r_range) {
    switch (ChunkTypeFor(string, unit)) {
        case kQVTextChunkCodepoint:
            return QVStringUnmapCodepointIndices(string, range, r_range);
        case kQVTextChunkChar:
            return QVStringUnmapGraphemeIndices(string, range, r_range);
        default:
            r_range = Clamped(range, QVStringGetLength(string));
            return true;
    }
}

// ---- True words and sentences -------------------------------------------------------------

bool QVStringMapTrueWordIndices(QVStringRef string, QVLocale* locale, QVRange range,
                                QVRange& r_range) {
    QVBreakIterator* iterator;
    if (!BreakIteratorOver(string, locale, kQVBreakIteratorWord, iterator)) return false;
    uint32_t length = QVStringGetLength(string);
    QVRange word{0, 0};
    // Runs offset + 1 times, leaving `word` on the first word of the range. The counter is 64 bits
    // wide because a 32-bit one could never exceed an offset of UINT32_MAX.
    for (uint64_t step = 0; step <= range.offset; ++step) {
        if (!QVBreakIteratorNextTrueWord(string, iterator, word)) {
            QVBreakIteratorRelease(iterator);
            r_range = QVRange{length, 0};
            return true;
        }
    }
    uint32_t start = word.offset;
    // An empty request still finds its word, but reports a zero-length range at that word's start.
    uint32_t end = range.length == 0 ? start : word.offset + word.length;
    // The first word is already taken, hence the start at 1. In "Hi, big cat" the range {1, 2}
    // starts at "big" (4 to 7), then "cat" moves the end to 11, giving {4, 7} with the space
    // between included.
    for (uint32_t step = 1; step < range.length; ++step) {
        // When the words run out, `end` keeps the end of the last one found, so the result holds
        // no trailing punctuation or spaces.
        if (!QVBreakIteratorNextTrueWord(string, iterator, word)) break;
        end = word.offset + word.length;
    }
    QVBreakIteratorRelease(iterator);
    r_range = QVRange{start, end - start};
    return true;
}

bool QVStringUnmapTrueWordIndices(QVStringRef string, QVLocale* locale, QVRange range,
                                  QVRange& r_range) {
    QVStringText text = QVStringGetText(string, QVRange{0, UINT32_MAX});
    // Tested before the iterator exists, so this exit has nothing to release.
    if (EndOf(range) > text.length) return false;
    uint32_t end = range.offset + range.length;
    QVBreakIterator* iterator;
    if (!BreakIteratorOver(string, locale, kQVBreakIteratorWord, iterator)) return false;
    // A word counts in the part where its ending boundary lies.
    uint32_t before = 0, inside = 0, previous = 0;
    for (int32_t boundary; (boundary = QVBreakIteratorAdvance(iterator)) >= 0;) {
        uint32_t position = uint32_t(boundary);
        // A segment that ends past the range is not counted, even if it begins inside it.
        if (position > end) break;
        if (HoldsWordPart(text, previous, position)) {
            // In "Hi, big cat" the range {2, 5} puts "Hi", ending at 2, before and "big", ending
            // at 7, inside: {1, 1}. With {1, 6} "Hi" ends after the offset and counts as inside:
            // {0, 2}.
            if (position <= range.offset)
                ++before;
            else
                ++inside;
        }
        // Moves on for segments without a letter or digit too; otherwise the next one would be
        // tested together with the text of those before it.
        previous = position;
    }
    QVBreakIteratorRelease(iterator);
    r_range = QVRange{before, inside};
    return true;
}

bool QVStringMapSentenceIndices(QVStringRef string, QVLocale* locale, QVRange range,
                                QVRange& r_range) {
    QVBreakIterator* iterator;
    if (!BreakIteratorOver(string, locale, kQVBreakIteratorSentence, iterator)) return false;
    int32_t length = int32_t(QVStringGetLength(string));
    // The text's start is the first sentence's beginning and takes no advance. A negative result
    // means there are fewer sentences than asked for.
    int32_t start =
        range.offset == 0 ? 0 : QVBreakIteratorAdvanceBy(iterator, StepCount(range.offset));
    int32_t end = start;
    if (start < 0) {
        start = end = length;
    } else if (range.length > 0) {
        // Counts on from where the advance above left the iterator, so the two calls must stay in
        // this order. With boundaries at 0, 5, 12 and 20, the range {1, 1} reaches 5, then 12, and
        // gives {5, 7}.
        end = QVBreakIteratorAdvanceBy(iterator, StepCount(range.length));
        if (end < 0) end = length;
    }
    QVBreakIteratorRelease(iterator);
    r_range = QVRange{uint32_t(start), uint32_t(end - start)};
    return true;
}

bool QVStringUnmapSentenceIndices(QVStringRef string, QVLocale* locale, QVRange range,
                                  QVRange& r_range) {
    uint32_t length = QVStringGetLength(string);
    if (EndOf(range) > length) return false;
    uint32_t end = range.offset + range.length;
    QVBreakIterator* iterator;
    if (!BreakIteratorOver(string, locale, kQVBreakIteratorSentence, iterator)) return false;
    // Every sentence begins at a boundary: the start of the text, then each boundary before
    // its end.
    uint32_t before = 0, inside = 0;
    // Position 0 is supplied by hand because the iterator is only asked for boundaries after it;
    // an empty text has no sentence, so -1 skips the loop.
    for (int32_t boundary = length == 0 ? -1 : 0; boundary >= 0 && uint32_t(boundary) < end;
         boundary = QVBreakIteratorAdvance(iterator)) {
        // Sentences count where they begin, whereas true words count where they end. With
        // sentences beginning at 0, 5 and 12, the range {3, 4} gives {1, 1}: the one cut at 3 is
        // before, the one at 5 inside.
        if (uint32_t(boundary) < range.offset)
            ++before;
        else
            ++inside;
    }
    QVBreakIteratorRelease(iterator);
    r_range = QVRange{before, inside};
    return true;
}

// ---- Single code points and surrogates ----------------------------------------------------

bool QVStringCodepointIsWordPart(uint32_t codepoint) {
    return QVUnicodeIsAlphabetic(codepoint) || QVUnicodeIsDigit(codepoint);
}

uint32_t QVStringSurrogatesToCodepoint(char16_t high, char16_t low) {
    // Masking keeps the low ten bits of each unit, so whatever the input the result lies between
    // 0x10000 and 0x10FFFF. For a true pair it equals Join.
    return 0x10000 + ((uint32_t(high) & 0x3FF) << 10) + (uint32_t(low) & 0x3FF);
}

uint32_t QVStringCodepointToSurrogates(uint32_t codepoint, char16_t* r_units) {
    if (codepoint < 0x10000) {
        r_units[0] = char16_t(codepoint);
        return 1;
    }
    // 0xD7C0 is 0xD800 less 0x40, which takes off the 0x10000 offset after the shift. For 0x1F600
    // the shift gives 0x7D, so the units are 0xD83D and 0xDE00. The caller's buffer needs room for
    // both.
    r_units[0] = char16_t(0xD7C0 + (codepoint >> 10));
    r_units[1] = char16_t(0xDC00 + (codepoint & 0x3FF));
    return 2;
}

bool QVStringIsValidSurrogatePair(QVStringRef string, uint32_t index) {
    const QVStringRecord* record = QVStringGetDirectRecord(string);
    // Native bytes cannot hold surrogates, and reading them as UTF-16 units would be wrong.
    if (!QVStringRecordIsUnicode(record)) return false;
    return UnitsOf(record).IsPair(index);
}

bool QVStringResolvesLeftToRight(QVStringRef string) {
    const QVStringRecord* record = Checked(string);
    if (HasFact(record, kQVStringFlagNativeRepresentable)) return true;
    return !QVStringFirstStrongIsRightToLeft(string, 0);
}

}  // extern "C"
