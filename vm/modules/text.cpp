// The string, char and code-unit routines. Ranges are resolved in characters or code units
// (strict: no index before the first chunk or after the last) and every edit is made on a
// mutable copy that becomes the target only when it is whole.
#include "vm/modules/text.h"

#include "foundation/chunk.h"
#include "foundation/error.h"
#include "foundation/locale.h"
#include "foundation/name.h"
#include "foundation/string_index.h"
#include "vm/modules/routine_support.h"

namespace {

// Backs the exported string, char and codeunit routines with a few shared helpers that take the
// unit as a parameter, so the char and codeunit families differ mainly in the constant they pass.
// Arguments go through Text first. Fetch and Store turn 1-based indices into a code-unit range
// through ResolveRange, while the offset routines end in OffsetInRange, which searches code units
// and counts the hit back into the unit. Outputs are written only on success. An inout target is
// swapped through a helper that also disposes of the old string, so a failure on the way leaves it
// as it was.
enum Unit : bool { kCodeunits = false, kChars = true };

// The result is borrowed: no caller here releases it. It stays usable only while the argument it
// came from does, so Store and the put routines finish reading the target before they replace it.
QVStringRef Text(QVStringRef string) {
    return QVRoutineString(string);
}

// The false it passes on lets callers end with a single return; ResolveIndex relies on that in its
// or-expression.
bool ThrowOutOfRange() {
    return QVErrorThrowGeneric(QVSTR("chunk index out of range"));
}

// Counting characters walks the string, while the code-unit length is simply asked for. The two
// differ as soon as a character takes several units: e followed by U+0301 is 1 character and 2
// code units.
uint32_t CountOf(QVStringRef string, Unit unit) {
    uint32_t length = QVStringGetLength(string);
    return unit == kChars ? QVStringCountGraphemes(string, QVRange{0, length}) : length;
}

// A range of the unit as code units.
bool ToCodeunits(QVStringRef string, Unit unit, QVRange range, QVRange& r_range) {
    // Code-unit ranges go through unchanged and unchecked; only character ranges need the string
    // to be mapped.
    if (unit == kCodeunits) {
        r_range = range;
        return true;
    }
    return QVStringMapGraphemeIndices(string, range, r_range);
}

// The code units of Start to Finish.
bool ResolveRange(QVStringRef string, Unit unit, int32_t start, int32_t finish, QVRange& r_range) {
    // The chunk calls answer in the unit asked for, zero-based. For e, U+0301, a and character 2
    // they give first 1 and count 1, which ToCodeunits turns into the code-unit range {2, 1}.
    uint32_t first, count;
    bool resolved = unit == kChars
                        ? QVChunkGetExtentsOfCharChunkByRange(string, nullptr, start, finish, true,
                                                              false, false, first, count)
                        : QVChunkGetExtentsOfCodeunitChunkByRange(string, nullptr, start, finish,
                                                                  true, false, false, first, count);
    // r_range is not yet written here, so a failed resolve hands the caller nothing to use.
    if (!resolved) return ThrowOutOfRange();
    return ToCodeunits(string, unit, QVRange{first, count}, r_range);
}

// A single chunk is asked for with start equal to finish. The copied part goes to the caller with
// its reference; when the range does not resolve, the error is pending and r_value keeps its old
// content.
void Fetch(QVStringRef target, Unit unit, int32_t start, int32_t finish, QVStringRef* r_value) {
    QVStringRef string = Text(target);
    QVRange range;
    QVStringRef part;
    if (ResolveRange(string, unit, start, finish, range) &&
        QVStringCopySubstring(string, range, part))
        *r_value = part;
}

// The target with the range replaced by the value, assigned only once it is made.
void Store(QVStringRef value, Unit unit, int32_t start, int32_t finish, QVStringRef* x_target) {
    QVStringRef string = Text(*x_target);
    QVRange range;
    // The range is resolved before any copy is made, so a bad index costs nothing and needs no
    // cleanup.
    if (!ResolveRange(string, unit, start, finish, range)) return;
    QVStringRef edited;
    // Editing a separate copy also lets the value and the target be the same string, since neither
    // is touched while the replacement is read.
    if (!QVStringMutableCopy(string, edited)) return;
    QVStringRef finished;
    // QVStringCopyAndRelease takes over the mutable copy only when it succeeds. If either call
    // fails, edited still belongs to this function and has to be released below; releasing it
    // after a success would drop it twice.
    if (!QVStringReplace(edited, range, Text(value)) || !QVStringCopyAndRelease(edited, finished)) {
        QVValueRelease(edited);
        return;
    }
    // The helper works on a QVValueRef, so the pointer travels through a local slot and is written
    // back with its string type. Storing "J" into character 1 of "hello" puts "Jello" here.
    QVValueRef slot = *x_target;
    QVRoutineReplaceAndRelease(&slot, finished);
    *x_target = static_cast<QVStringRef>(slot);
}

// Takes over the caller's reference to made, which must not be released afterwards. Use it for an
// inout target, whose old string has to be disposed of; plain results are written directly, as in
// Joined.
void Assign(QVStringRef* x_target, QVStringRef made) {
    QVValueRef slot = *x_target;
    QVRoutineReplaceAndRelease(&slot, made);
    *x_target = static_cast<QVStringRef>(slot);
}

// The 1-based position of a code-unit index, counted in the unit.
uint32_t PositionOf(QVStringRef string, Unit unit, uint32_t index) {
    // The search index is zero-based, so a hit at code unit 0 is position 1.
    if (unit == kCodeunits) return index + 1;
    // Counts the characters wholly before the hit. In e, U+0301, a, the letter a is found at code
    // unit 2; one character precedes it, so its position is 2.
    return QVStringCountGraphemes(string, QVRange{0, index}) + 1;
}

// The search of the offset routines over a range in the unit.
void OffsetInRange(bool is_last, QVStringRef needle, QVStringRef target, Unit unit, QVRange range,
                   uint32_t* r_offset) {
    QVStringRef string = Text(target);
    QVStringRef pattern = Text(needle);
    // An empty needle is answered before the range is looked at, so it gives 0 and no error even
    // with a range that would not convert.
    if (QVStringIsEmpty(pattern)) {
        *r_offset = 0;
        return;
    }
    QVRange units;
    // A range that cannot be mapped leaves r_offset unwritten, unlike a search that finds nothing,
    // which stores 0.
    if (!ToCodeunits(string, unit, range, units)) return;
    uint32_t index;
    // The index found is relative to the whole string, not to the start of the range, so
    // PositionOf can count from the beginning without adding an offset.
    bool found = is_last ? QVStringLastIndexOfStringInRange(string, pattern, units,
                                                            kQVStringCompareExact, index)
                         : QVStringFirstIndexOfStringInRange(string, pattern, units,
                                                             kQVStringCompareExact, index);
    *r_offset = found ? PositionOf(string, unit, index) : 0;
}

// Unlike ResolveRange, the start and count stay in the given unit, because the offset routines do
// their arithmetic in that unit before OffsetInRange converts it. The two flags admit the
// positions just outside the string, 0 and count + 1.
bool ResolveIndex(QVStringRef string, Unit unit, int32_t index, bool allow_zero,
                  bool allow_past_end, uint32_t& r_start, uint32_t& r_count) {
    bool resolved =
        unit == kChars
            ? QVChunkGetExtentsOfCharChunkByIndex(string, nullptr, index, true, allow_zero,
                                                  allow_past_end, r_start, r_count)
            : QVChunkGetExtentsOfCodeunitChunkByIndex(string, nullptr, index, true, allow_zero,
                                                      allow_past_end, r_start, r_count);
    return resolved || ThrowOutOfRange();
}

void OffsetAfter(bool is_last, QVStringRef needle, int32_t after, QVStringRef target, Unit unit,
                 uint32_t* r_offset) {
    QVStringRef string = Text(target);
    uint32_t start, count;
    if (!ResolveIndex(string, unit, after, true, false, start, count)) return;
    // The search begins just past the indexed chunk. After 2 in "hello", start 1 and count 1 give
    // from 2, and the range {2, 3} covers "llo"; a hit on "o" is still reported as 5.
    uint32_t from = start + count;
    OffsetInRange(is_last, needle, string, unit, QVRange{from, CountOf(string, unit) - from},
                  r_offset);
}

// The direction is inverted: the occurrence nearest the index comes first.
void OffsetBefore(bool is_last, QVStringRef needle, int32_t before, QVStringRef target, Unit unit,
                  uint32_t* r_offset) {
    QVStringRef string = Text(target);
    // This end is what index 0 uses: the whole target is searched and no index is resolved, which
    // is why zero is not allowed in the call below.
    uint32_t end = CountOf(string, unit);
    if (before != 0) {
        uint32_t count;
        // Only the start of the indexed chunk matters; it overwrites end, and count is discarded.
        // The indexed chunk itself is therefore left out of the search.
        if (!ResolveIndex(string, unit, before, false, true, end, count)) return;
    }
    // Looking for "l" before 5 in "hello", end is 4 and the range is "hell". With is_last false
    // the search runs as a last-occurrence one, finds index 3 and reports 4; with is_last true it
    // reports 3.
    OffsetInRange(!is_last, needle, string, unit, QVRange{0, end}, r_offset);
}

bool Repeat(void** x_iterator, QVStringRef* r_iterand, QVStringRef container, Unit unit) {
    QVStringRef string = Text(container);
    uint32_t length = QVStringGetLength(string);
    // The position is kept in the iterator pointer itself, so a walk allocates no state and may be
    // abandoned at any point. Null reads as position 0.
    auto position = uint32_t(reinterpret_cast<uintptr_t>(*x_iterator));
    // Ends the walk, at once for an empty container, and guarantees that the length taken below is
    // not negative.
    if (position >= length) return false;
    uint32_t next = position + 1;
    if (unit == kChars) {
        int32_t boundary = QVStringNextGraphemeClusterBoundary(string, position);
        // A negative boundary means there is none further on, so the last character runs to the
        // end of the string.
        next = boundary < 0 ? length : uint32_t(boundary);
    }
    QVStringRef chunk;
    // The iterator moves only after the chunk is made. A false return therefore means either the
    // end or a failed copy, and in both cases r_iterand and the iterator are unchanged.
    if (!QVStringCopySubstring(string, QVRange{position, next - position}, chunk)) return false;
    *r_iterand = chunk;
    *x_iterator = reinterpret_cast<void*>(uintptr_t(next));
    return true;
}

// A copy of the source mapped to lower or upper case.
void CaseMapped(QVStringRef source, bool upper, QVStringRef* r_result) {
    // The mapping works in place, so it is given a mutable copy and the source keeps its case.
    QVStringRef copy;
    if (!QVStringMutableCopy(Text(source), copy)) return;
    QVStringRef finished;
    bool mapped =
        upper ? QVStringUppercase(copy, QVBasicLocale) : QVStringLowercase(copy, QVBasicLocale);
    // The same ownership rule as in Store: the copy is ours to release until it has been turned
    // into the finished string.
    if (!mapped || !QVStringCopyAndRelease(copy, finished)) {
        QVValueRelease(copy);
        return;
    }
    *r_result = finished;
}

// Writes over r_result without disposing of what it held, so it suits a pure output and not an
// inout target.
void Joined(QVStringRef left, QVStringRef right, QVStringRef* r_result) {
    QVStringRef joined;
    if (QVStringCreateWithStrings(joined, Text(left), Text(right))) *r_result = joined;
}

}  // namespace

extern "C" {

// ---- com.tessaly.string ----

void QVStringExecPutStringBefore(QVStringRef source, QVStringRef* x_target) {
    QVStringRef joined;
    // The joined string is complete before Assign gives up the old target, so putting a string
    // before itself works.
    if (QVStringCreateWithStrings(joined, Text(source), Text(*x_target))) Assign(x_target, joined);
}

void QVStringExecPutStringAfter(QVStringRef source, QVStringRef* x_target) {
    QVStringRef joined;
    if (QVStringCreateWithStrings(joined, Text(*x_target), Text(source))) Assign(x_target, joined);
}

void QVStringExecReplace(QVStringRef pattern, QVStringRef replacement, QVStringRef* x_target) {
    // An empty pattern occurs nowhere.
    if (QVStringIsEmpty(Text(pattern))) return;
    QVStringRef edited;
    // An early return here leaves the target untouched, as does the failure path below; only
    // Assign changes it.
    if (!QVStringMutableCopy(Text(*x_target), edited)) return;
    QVStringRef finished;
    if (!QVStringFindAndReplace(edited, Text(pattern), Text(replacement), kQVStringCompareExact) ||
        !QVStringCopyAndRelease(edited, finished)) {
        QVValueRelease(edited);
        return;
    }
    Assign(x_target, finished);
}

void QVStringEvalConcatenate(QVStringRef left, QVStringRef right, QVStringRef* r_result) {
    Joined(left, right, r_result);
}

void QVStringEvalConcatenateWithSpace(QVStringRef left, QVStringRef right, QVStringRef* r_result) {
    // The separator goes in even when one side is empty or holds nothing: "a" and "" give "a"
    // followed by a space.
    QVStringRef joined;
    if (QVStringCreateWithStringsAndSeparator(joined, u' ', Text(left), Text(right)))
        *r_result = joined;
}

void QVStringEvalLowercaseOf(QVStringRef source, QVStringRef* r_result) {
    CaseMapped(source, false, r_result);
}

void QVStringEvalUppercaseOf(QVStringRef source, QVStringRef* r_result) {
    CaseMapped(source, true, r_result);
}

// Both sides pass through Text, so an operand that holds nothing equals the empty string.
void QVStringEvalIsEqualTo(QVStringRef left, QVStringRef right, bool* r_value) {
    *r_value = QVStringIsEqualTo(Text(left), Text(right), kQVStringCompareExact);
}

void QVStringEvalIsNotEqualTo(QVStringRef left, QVStringRef right, bool* r_value) {
    *r_value = !QVStringIsEqualTo(Text(left), Text(right), kQVStringCompareExact);
}

// Uses the sign of a three-way comparison, as QVStringEvalIsGreaterThan does, so equal strings are
// neither less nor greater.
void QVStringEvalIsLessThan(QVStringRef left, QVStringRef right, bool* r_value) {
    *r_value = QVStringCompareTo(Text(left), Text(right), kQVStringCompareExact) < 0;
}

void QVStringEvalIsGreaterThan(QVStringRef left, QVStringRef right, bool* r_value) {
    *r_value = QVStringCompareTo(Text(left), Text(right), kQVStringCompareExact) > 0;
}

// The constant is shared; retaining it gives the caller a reference of its own to release.
void QVStringEvalEmpty(QVStringRef* r_value) {
    *r_value = static_cast<QVStringRef>(QVValueRetain(kQVEmptyString));
}

// ---- com.tessaly.char ----

void QVCharEvalNumberOfCharsIn(QVStringRef target, int32_t* r_count) {
    *r_count = int32_t(CountOf(Text(target), kChars));
}

void QVCharFetchCharOf(int32_t index, QVStringRef target, QVStringRef* r_value) {
    Fetch(target, kChars, index, index, r_value);
}

void QVCharFetchCharRangeOf(int32_t start, int32_t finish, QVStringRef target,
                            QVStringRef* r_value) {
    Fetch(target, kChars, start, finish, r_value);
}

// An empty target has no character 1, so this fails with the range error and does not yield an
// empty string.
void QVCharFetchFirstCharOf(QVStringRef target, QVStringRef* r_value) {
    Fetch(target, kChars, 1, 1, r_value);
}

// Index -1 resolves to the last character: in "hello" it is the range {4, 1}.
void QVCharFetchLastCharOf(QVStringRef target, QVStringRef* r_value) {
    Fetch(target, kChars, -1, -1, r_value);
}

// The value may have any length, so the target can grow or shrink: "xyz" stored into character 1
// of "ab" gives "xyzb".
void QVCharStoreCharOf(QVStringRef value, int32_t index, QVStringRef* x_target) {
    Store(value, kChars, index, index, x_target);
}

void QVCharStoreCharRangeOf(QVStringRef value, int32_t start, int32_t finish,
                            QVStringRef* x_target) {
    Store(value, kChars, start, finish, x_target);
}

void QVCharStoreFirstCharOf(QVStringRef value, QVStringRef* x_target) {
    Store(value, kChars, 1, 1, x_target);
}

void QVCharStoreLastCharOf(QVStringRef value, QVStringRef* x_target) {
    Store(value, kChars, -1, -1, x_target);
}

// Deleting is storing the empty string over the range, so the deletes share Store's index rules
// and its failure behaviour.
void QVCharExecDeleteCharOf(int32_t index, QVStringRef* x_target) {
    Store(kQVEmptyString, kChars, index, index, x_target);
}

void QVCharExecDeleteCharRangeOf(int32_t start, int32_t finish, QVStringRef* x_target) {
    Store(kQVEmptyString, kChars, start, finish, x_target);
}

// On an empty target this is a range error and not a silent no-op.
void QVCharExecDeleteFirstCharOf(QVStringRef* x_target) {
    Store(kQVEmptyString, kChars, 1, 1, x_target);
}

void QVCharExecDeleteLastCharOf(QVStringRef* x_target) {
    Store(kQVEmptyString, kChars, -1, -1, x_target);
}

void QVCharEvalIsAmongTheCharsOf(QVStringRef needle, QVStringRef target, bool* r_value) {
    QVStringRef pattern = Text(needle);
    // The count is in characters, so e with U+0301 passes although it is two code units, while ""
    // (0) and "ab" (2) are refused.
    if (CountOf(pattern, kChars) != 1) {
        QVErrorThrowGeneric(QVSTR("needle must be a single char"));
        return;
    }
    QVTextChunkIterator* chars = QVTextChunkIteratorCreate(Text(target), nullptr, kQVTextChunkChar,
                                                           nullptr, nullptr, kQVStringCompareExact);
    // Creation reports failure only by null, so the error is raised here.
    if (chars == nullptr) {
        QVErrorThrowOutOfMemory();
        return;
    }
    *r_value = chars->IsAmong(pattern);
    delete chars;
}

void QVCharEvalOffsetOfChars(bool is_last, QVStringRef needle, QVStringRef target,
                             uint32_t* r_offset) {
    // The count UINT32_MAX stands for the rest of the target and spares counting its characters
    // first.
    OffsetInRange(is_last, needle, target, kChars, QVRange{0, UINT32_MAX}, r_offset);
}

void QVCharEvalOffsetOfCharsAfter(bool is_last, QVStringRef needle, int32_t before,
                                  QVStringRef target, uint32_t* r_offset) {
    // The parameter called before is the index to search after; it goes to OffsetAfter as such.
    OffsetAfter(is_last, needle, before, target, kChars, r_offset);
}

void QVCharEvalOffsetOfCharsBefore(bool is_last, QVStringRef needle, int32_t before,
                                   QVStringRef target, uint32_t* r_offset) {
    OffsetBefore(is_last, needle, before, target, kChars, r_offset);
}

void QVCharEvalOffsetOfCharsInRange(bool is_last, QVStringRef needle, QVStringRef target,
                                    QVRange range, uint32_t* r_offset) {
    OffsetInRange(is_last, needle, target, kChars, range, r_offset);
}

// The first argument is the string searched in, whatever its name, which matches the argument
// order of QVCodeunitEvalContains.
void QVCharEvalContains(QVStringRef needle, QVStringRef target, bool* r_value) {
    *r_value = QVStringContains(Text(needle), Text(target), kQVStringCompareExact);
}

void QVCharEvalBeginsWith(QVStringRef needle, QVStringRef target, bool* r_value) {
    *r_value = QVStringBeginsWith(Text(needle), Text(target), kQVStringCompareExact, nullptr);
}

void QVCharEvalEndsWith(QVStringRef needle, QVStringRef target, bool* r_value) {
    *r_value = QVStringEndsWith(Text(needle), Text(target), kQVStringCompareExact, nullptr);
}

// The literal is retained so that the caller owns a reference, as for the empty string.
void QVCharEvalNewlineCharacter(QVStringRef* r_value) {
    *r_value = static_cast<QVStringRef>(QVValueRetain(QVSTR("\n")));
}

bool QVCharRepeatForEachChar(void** x_iterator, QVStringRef* r_iterand, QVStringRef container) {
    return Repeat(x_iterator, r_iterand, container, kChars);
}

void QVStringExecReverseCharsOf(QVStringRef* x_target) {
    QVStringRef reversed;
    // The reversal makes a separate string, so the target is intact until Assign.
    if (!QVStringCopyReversed(Text(*x_target), reversed)) return;
    QVStringRef finished;
    if (!QVStringCopyAndRelease(reversed, finished)) {
        // Still ours, because the conversion to the finished string failed.
        QVValueRelease(reversed);
        return;
    }
    Assign(x_target, finished);
}

void QVStringEvalCodeOfChar(QVStringRef character, uint32_t* r_code) {
    QVStringRef string = Text(character);
    uint32_t length = QVStringGetLength(string);
    // The guard keeps an empty string from being read; its length then falls through both cases to
    // the error.
    char16_t first = length > 0 ? QVStringGetCharAtIndex(string, 0) : 0;
    // A lone unit is returned as it is, surrogates included, so a string holding only 0xD800 gives
    // 0xD800.
    if (length == 1) {
        *r_code = first;
        return;
    }
    char16_t second = length == 2 ? QVStringGetCharAtIndex(string, 1) : 0;
    // Two units count as one code only as a high surrogate followed by a low one. D83D DE00 gives
    // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The cast to 32 bits comes before the shift. The
    // letter e with U+0301 is one character but two codes, so it goes on to the error.
    if (length == 2 && first >= 0xD800 && first < 0xDC00 && second >= 0xDC00 && second < 0xE000) {
        *r_code = 0x10000 + ((uint32_t(first) - 0xD800) << 10) + (uint32_t(second) - 0xDC00);
        return;
    }
    QVErrorThrowGeneric(QVSTR("not a single code character"));
}

void QVStringEvalCharWithCode(uint32_t code, QVStringRef* r_character) {
    if (code > 0x10FFFF) {
        QVErrorThrowGeneric(QVSTR("code out of range"));
        return;
    }
    // One unit is enough up to 0xFFFF. The length is passed explicitly, so code 0 makes a string
    // of one unit and not an empty one.
    char16_t units[2] = {char16_t(code), 0};
    size_t count = 1;
    // Splits the code into ten high and ten low bits: 0x1F600 less 0x10000 is 0xF600, giving
    // 0xD800 + 0x3D and 0xDC00 + 0x200. The low half needs no subtraction, since 0x10000 has no
    // bits in the lowest ten.
    if (code >= 0x10000) {
        units[0] = char16_t(0xD800 + ((code - 0x10000) >> 10));
        units[1] = char16_t(0xDC00 + (code & 0x3FF));
        count = 2;
    }
    QVStringRef string;
    if (QVStringCreateWithChars(units, count, string)) *r_character = string;
}

// ---- com.tessaly.codeunit ----

void QVCodeunitEvalNumberOfCodeunitsIn(QVStringRef target, uint32_t* r_count) {
    *r_count = QVStringGetLength(Text(target));
}

// Nothing here widens the range to a whole character, so index 1 of a surrogate pair asks for its
// first half alone.
void QVCodeunitFetchCodeunitOf(int32_t index, QVStringRef target, QVStringRef* r_value) {
    Fetch(target, kCodeunits, index, index, r_value);
}

void QVCodeunitFetchCodeunitRangeOf(int32_t start, int32_t finish, QVStringRef target,
                                    QVStringRef* r_value) {
    Fetch(target, kCodeunits, start, finish, r_value);
}

void QVCodeunitFetchFirstCodeunitOf(QVStringRef target, QVStringRef* r_value) {
    Fetch(target, kCodeunits, 1, 1, r_value);
}

void QVCodeunitFetchLastCodeunitOf(QVStringRef target, QVStringRef* r_value) {
    Fetch(target, kCodeunits, -1, -1, r_value);
}

// Replaces exactly one unit. With e and U+0301, storing "a" into code unit 1 keeps the accent
// behind it, while storing it into character 1 removes both units.
void QVCodeunitStoreCodeunitOf(QVStringRef value, int32_t index, QVStringRef* x_target) {
    Store(value, kCodeunits, index, index, x_target);
}

void QVCodeunitStoreCodeunitRangeOf(QVStringRef value, int32_t start, int32_t finish,
                                    QVStringRef* x_target) {
    Store(value, kCodeunits, start, finish, x_target);
}

void QVCodeunitStoreFirstCodeunitOf(QVStringRef value, QVStringRef* x_target) {
    Store(value, kCodeunits, 1, 1, x_target);
}

void QVCodeunitStoreLastCodeunitOf(QVStringRef value, QVStringRef* x_target) {
    Store(value, kCodeunits, -1, -1, x_target);
}

// Removes a single unit, so the other units of the same character stay in the target.
void QVCodeunitExecDeleteCodeunitOf(int32_t index, QVStringRef* x_target) {
    Store(kQVEmptyString, kCodeunits, index, index, x_target);
}

void QVCodeunitExecDeleteCodeunitRangeOf(int32_t start, int32_t finish, QVStringRef* x_target) {
    Store(kQVEmptyString, kCodeunits, start, finish, x_target);
}

void QVCodeunitExecDeleteFirstCodeunitOf(QVStringRef* x_target) {
    Store(kQVEmptyString, kCodeunits, 1, 1, x_target);
}

void QVCodeunitExecDeleteLastCodeunitOf(QVStringRef* x_target) {
    Store(kQVEmptyString, kCodeunits, -1, -1, x_target);
}

void QVCodeunitEvalOffsetOfCodeunits(bool is_last, QVStringRef needle, QVStringRef target,
                                     uint32_t* r_offset) {
    // No mapping takes place in this unit: the search index plus one is the result. In e, U+0301,
    // a, the letter a is at 3 here and at 2 for QVCharEvalOffsetOfChars.
    OffsetInRange(is_last, needle, target, kCodeunits, QVRange{0, UINT32_MAX}, r_offset);
}

void QVCodeunitEvalOffsetOfCodeunitsAfter(bool is_last, QVStringRef needle, int32_t before,
                                          QVStringRef target, uint32_t* r_offset) {
    OffsetAfter(is_last, needle, before, target, kCodeunits, r_offset);
}

void QVCodeunitEvalOffsetOfCodeunitsBefore(bool is_last, QVStringRef needle, int32_t before,
                                           QVStringRef target, uint32_t* r_offset) {
    // The inversion of is_last happens inside OffsetBefore, so the flag is passed on as given.
    OffsetBefore(is_last, needle, before, target, kCodeunits, r_offset);
}

void QVCodeunitEvalOffsetOfCodeunitsInRange(bool is_last, QVStringRef needle, QVStringRef target,
                                            QVRange range, uint32_t* r_offset) {
    // The range start is zero-based while the result is 1-based: "lo" in "hello" over {2, 3} is
    // found at index 3 and reported as 4.
    OffsetInRange(is_last, needle, target, kCodeunits, range, r_offset);
}

void QVCodeunitEvalContains(QVStringRef source, QVStringRef needle, bool* r_value) {
    *r_value = QVStringContains(Text(source), Text(needle), kQVStringCompareExact);
}

void QVCodeunitEvalBeginsWith(QVStringRef source, QVStringRef needle, bool* r_value) {
    *r_value = QVStringBeginsWith(Text(source), Text(needle), kQVStringCompareExact, nullptr);
}

void QVCodeunitEvalEndsWith(QVStringRef source, QVStringRef needle, bool* r_value) {
    *r_value = QVStringEndsWith(Text(source), Text(needle), kQVStringCompareExact, nullptr);
}

bool QVCodeunitRepeatForEachCodeunit(void** x_iterator, QVStringRef* r_iterand,
                                     QVStringRef container) {
    // Each step advances by one unit, so a surrogate pair is handed out as two separate chunks.
    return Repeat(x_iterator, r_iterand, container, kCodeunits);
}

}  // extern "C"
