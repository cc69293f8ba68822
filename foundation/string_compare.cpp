// String comparison, search and hashing under the four compare options. Native text is worked
// byte by byte through 256-entry tables; anything involving UTF-16 text goes to the text
// comparison layer as two streams of code points.
#include <cstring>

#include "foundation/string_private.h"
#include "foundation/textcompare.h"
#include "foundation/unicode.h"

namespace {

// Built at compile time, so the tables are ready before any code runs. Bytes with no case partner
// keep the identity mapping set first; the later loops overwrite just the entries that have a
// partner.
struct NativeTables {
    uint8_t fold[256];
    uint8_t upper[256];
    bool cased[256];
    // The identity fill must come first. The letter loops write only to fold of a capital and
    // upper of a small letter, so fold['a'] and upper['A'] keep the values set here.
    constexpr NativeTables() : fold(), upper(), cased() {
        for (int i = 0; i < 256; ++i)
            fold[i] = upper[i] = uint8_t(i);
        for (int c = 'A'; c <= 'Z'; ++c) {
            fold[c] = uint8_t(c + 32);
            upper[c + 32] = uint8_t(c);
        }
        // In this block a capital and its small letter are also 32 apart: 0xC0 pairs with 0xE0 and
        // 0xDE with 0xFE. The loop stops before 0xDF, whose partner by that sum would be 0xFF,
        // which is paired with 0x9F below instead.
        for (int c = 0xC0; c <= 0xDE; ++c) {
            // 0xD7 and 0xF7 are 32 apart but are the multiplication and division signs, not
            // letters, so pairing them would make the two signs equal under caseless comparison.
            if (c == 0xD7) continue;
            fold[c] = uint8_t(c + 32);
            upper[c + 32] = uint8_t(c);
        }
        // These pairs don't all follow the distance of 32 (0x9F and 0xFF are 96 apart), so they
        // are listed one by one, capital first.
        const int pairs[4][2] = {{0x8A, 0x9A}, {0x8C, 0x9C}, {0x8E, 0x9E}, {0x9F, 0xFF}};
        for (const auto& pair : pairs) {
            fold[pair[0]] = uint8_t(pair[1]);
            upper[pair[1]] = uint8_t(pair[0]);
        }
        // Marks letters that have case, which is wider than the bytes the tables change: 0xDF is
        // cased here though fold and upper leave it alone. Searches read a false entry as leave to
        // compare the byte exactly, so a byte that fold changes must be marked.
        for (int c = 0; c < 256; ++c)
            cased[c] = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == 0x8A || c == 0x8C ||
                       c == 0x8E || c == 0x9A || c == 0x9C || c == 0x9E || c == 0x9F ||
                       (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || c >= 0xF8;
    }
};
constexpr NativeTables kTables;
// Pins the exceptions a careless edit of the ranges would break: bytes that must map to
// themselves, and 0xFF, whose capital is 0x9F rather than 0xDF.
static_assert(kTables.fold[0xDF] == 0xDF && kTables.fold[0xB5] == 0xB5 &&
              kTables.fold[0xD7] == 0xD7 && kTables.upper[0xF7] == 0xF7 &&
              kTables.upper[0xFF] == 0x9F && kTables.upper[0xDF] == 0xDF);

// Each native byte's code unit under the simple case folding of the code-point streams, so that
// caseless hashes and caseless character searches of native text agree with UTF-16 text
// (µ folds to U+03BC there, as U+039C does).
char16_t s_caseless_units[256];

// Plain char may be signed, in which case a byte such as 0xE9 would be -23 and index before the
// start of a table. Table lookups and order comparisons go through here for that reason.
uint8_t Byte(char c) {
    return uint8_t(c);
}
uint8_t Fold(char c) {
    return kTables.fold[Byte(c)];
}
// Native comparison needs no other question about the option: bytes are treated alike with and
// without normalization, so the four options come down to exact bytes or folded bytes.
bool IsCaseless(QVStringCompareOption option) {
    return option == kQVStringCompareCaseless || option == kQVStringCompareCaselessNormalized;
}

// A negative property value leaves the code point as it is, so callers get something usable for
// every input and need no error path.
uint32_t CaselessFold(uint32_t codepoint) {
    int32_t folded = QVUnicodeGetCodepointProperty(codepoint, kQVUnicodePropertySimpleCaseFolding);
    return folded < 0 ? codepoint : uint32_t(folded);
}

// The 32-bit FNV-1a parameters, used with the xor before the multiplication. Text with no
// characters hashes to the offset itself in the loops below.
constexpr uint32_t kFNVOffset = 2166136261u;
constexpr uint32_t kFNVPrime = 16777619u;

// Every unit hashes as its two bytes, low first. A zero high byte leaves the xor as it was,
// so the two multiplications become one by the prime's square: the same hash, half the chain.
constexpr uint32_t kFNVPrimeSquared = uint32_t(uint64_t(kFNVPrime) * kFNVPrime);

// A unit with a high byte takes both steps: 0x03BC mixes in 0xBC, then 0x03. The low byte has to
// go first, because the order of the bytes changes the result.
uint32_t HashUnit(uint32_t h, char16_t unit) {
    if ((unit >> 8) == 0) return (h ^ unit) * kFNVPrimeSquared;
    h = (h ^ (unit & 0xFFu)) * kFNVPrime;
    return (h ^ (unit >> 8)) * kFNVPrime;
}

// The length reaches past the end of any string, so it means "to the end", as do the ranges built
// from a start and UINT32_MAX further down.
const QVRange kWhole = {0, UINT32_MAX};

QVStringText Text(QVStringRef string, QVRange range = kWhole) {
    return QVStringGetText(string, range);
}

// Valid just for a text whose native flag is set; nothing checks it here, so callers test the flag
// first. The cast would otherwise read UTF-16 units as single bytes.
const char* NativeChars(const QVStringText& text) {
    return static_cast<const char*>(text.chars);
}

// The quick test for a UTF-16 text that must match wholly inside native text.
bool CantMatchNative(QVStringRef string, const QVStringText& text, QVStringCompareOption option) {
    // The quick test judges the whole string, so it is asked only when the text covers the whole
    // string. A range may leave out the very character that rules native text out, and an answer
    // for the whole would then be wrong for the part.
    return !text.native && text.length == QVStringGetLength(string) &&
           QVStringCantBeEqualToNative(string, option);
}

// Both sides must hold at least count bytes; callers settle the lengths beforehand.
bool BytesEqual(const char* a, const char* b, uint32_t count, QVStringCompareOption option) {
    if (!IsCaseless(option)) return std::memcmp(a, b, count) == 0;
    for (uint32_t i = 0; i < count; ++i)
        if (Fold(a[i]) != Fold(b[i])) return false;
    // Reached for a count of zero as well, so two empty stretches are equal.
    return true;
}

// Picks the cheapest comparison the two storage forms allow: bytes against bytes, then units
// against units for the exact option, and code-point streams for the rest.
bool TextsEqual(const QVStringText& a, const QVStringText& b, QVStringCompareOption option) {
    if (a.native && b.native)
        return QVNativeCharsEqual(NativeChars(a), a.length, NativeChars(b), b.length, option);
    if (option == kQVStringCompareExact) {
        // Exact comparison needs no code-point streams: equal texts have equal units.
        if (a.length != b.length) return false;
        if (!a.native && !b.native)
            return std::memcmp(a.chars, b.chars, size_t(a.length) * sizeof(char16_t)) == 0;
        // Exactly one side is native at this point, so n and u are different texts and their equal
        // lengths let one index serve both.
        const QVStringText& n = a.native ? a : b;
        const QVStringText& u = a.native ? b : a;
        auto units = static_cast<const char16_t*>(u.chars);
        // The native byte is widened to its unit rather than the unit narrowed, so a unit with no
        // native form simply compares unequal.
        for (uint32_t i = 0; i < n.length; ++i)
            if (QVNativeCharToUnicode(NativeChars(n)[i]) != units[i]) return false;
        return true;
    }
    return QVUnicodeCompareText(a.chars, a.length, a.native, b.chars, b.length, b.native, option) ==
           0;
}

// Text that is native, or UTF-16 whose every unit is a native character standing alone: its
// code-point stream under any option is its units (folded unit by unit under 2 and 3), so it
// can be compared without the code-point machinery.
bool IsNativeLike(QVStringRef string, const QVStringText& text) {
    if (text.native) return true;
    // The facts are checked before the flag is read from the record. The flag speaks of the whole
    // string but also holds for a range of it, since units that each stand alone still do so in a
    // part.
    QVStringCheckFacts(string);
    return (QVStringGetDirectRecord(string)->header.flags & kQVStringFlagNativeRepresentable) != 0;
}

uint8_t NativeByteAt(const QVStringText& text, uint32_t index) {
    if (text.native) return Byte(NativeChars(text)[index]);
    char16_t unit = static_cast<const char16_t*>(text.chars)[index];
    // In these ranges the unit's number is the native byte itself. Units 0x80 to 0x9F are left
    // out, because the native bytes with those numbers stand for other units, and go through the
    // lookup below with the rest.
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) return uint8_t(unit);
    char native = 0;
    (void)QVNativeCharFromUnicode(unit, native);  // an unmappable unit stays 0
    return Byte(native);
}

// The code point the option's stream yields for a native-like character.
uint32_t StreamCodepoint(uint8_t native, QVStringCompareOption option) {
    // Caseless order and caseless hashing read the same table, so both see one folded unit for
    // each native character.
    return IsCaseless(option) ? s_caseless_units[native] : QVNativeCharToUnicode(char(native));
}

bool NativeLikeEqual(const QVStringText& a, const QVStringText& b, QVStringCompareOption option) {
    // Each character here folds to a single unit, so texts of different length can't be equal
    // under any option.
    if (a.length != b.length) return false;
    bool caseless = IsCaseless(option);
    for (uint32_t i = 0; i < a.length; ++i) {
        uint8_t x = NativeByteAt(a, i), y = NativeByteAt(b, i);
        // Byte folds are enough to decide equality. Order needs the code points instead, which is
        // why NativeLikeCompare goes through StreamCodepoint.
        if (caseless ? kTables.fold[x] != kTables.fold[y] : x != y) return false;
    }
    return true;
}

// The order of the code-point path, for native-like texts.
int32_t NativeLikeCompare(const QVStringText& a, const QVStringText& b,
                          QVStringCompareOption option) {
    uint32_t common = a.length < b.length ? a.length : b.length;
    for (uint32_t i = 0; i < common; ++i) {
        uint32_t x = StreamCodepoint(NativeByteAt(a, i), option);
        uint32_t y = StreamCodepoint(NativeByteAt(b, i), option);
        // Both values fit in 16 bits, so the wrapped unsigned difference turns into the right
        // signed one: 0x61 against 0x62 gives 0xFFFFFFFF, which is -1.
        if (x != y) return int32_t(x - y);
    }
    // When one text is a prefix of the other, the shorter sorts first.
    return a.length > common ? 1 : b.length > common ? -1 : 0;
}

// Two whole-or-ranged texts, with the quick test where one is native and the other a whole
// UTF-16 string.
bool Equal(QVStringRef left, QVRange left_range, QVStringRef right, QVRange right_range,
           QVStringCompareOption option) {
    // The texts are views cut by the ranges, while the quick tests below also need the strings
    // they came from, so each text must stay paired with its own string.
    QVStringText a = Text(left, left_range), b = Text(right, right_range);
    // The same characters in the same storage form are equal under every option, so a string
    // compared with itself is settled without reading it.
    if (a.chars == b.chars && a.length == b.length && a.native == b.native) return true;
    // Settles the case of one empty side here, so the steps below meet either two empty texts or
    // two with characters.
    if ((a.length == 0) != (b.length == 0)) return false;
    // Two native texts are exactly equal when their bytes are.
    // Equal bytes are equal under every option (a name found again is compared so), and
    // exactly only so.
    if (a.native && b.native) {
        if (a.length == b.length && std::memcmp(a.chars, b.chars, a.length) == 0) return true;
        if (option == kQVStringCompareExact) return false;
    }
    if (a.native != b.native) {
        // The quick test is put to the UTF-16 side, whichever that is, and its string must be
        // passed with its own text.
        if (a.native ? CantMatchNative(right, b, option) : CantMatchNative(left, a, option))
            return false;
    }
    // The exact option skips this route because TextsEqual already compares units directly,
    // without the cost of checking the strings' facts.
    if (option != kQVStringCompareExact && IsNativeLike(left, a) && IsNativeLike(right, b))
        return NativeLikeEqual(a, b, option);
    return TextsEqual(a, b, option);
}

bool NativeBeginsWith(const QVStringText& a, const QVStringText& b, QVStringCompareOption option) {
    // The length test must come first: it keeps the comparison inside the text and, in
    // NativeEndsWith, keeps a.length - b.length from going below zero.
    return b.length <= a.length && BytesEqual(NativeChars(a), NativeChars(b), b.length, option);
}

bool NativeEndsWith(const QVStringText& a, const QVStringText& b, QVStringCompareOption option) {
    return b.length <= a.length &&
           BytesEqual(NativeChars(a) + a.length - b.length, NativeChars(b), b.length, option);
}

// The affix reference may be null when the affix came from a C string. It serves only the quick
// test, since b already holds the characters.
bool BeginsOrEnds(QVStringRef string, const QVStringText& a, const QVStringText& b,
                  QVStringRef affix, QVStringCompareOption option, bool at_end,
                  uint32_t* r_matched) {
    // An empty affix matches any text, an empty one included, with a matched length of 0. The
    // searches treat an empty needle the other way and don't find it.
    if (b.length == 0) {
        if (r_matched != nullptr) *r_matched = 0;
        return true;
    }
    if (a.native && b.native) {
        if (!(at_end ? NativeEndsWith(a, b, option) : NativeBeginsWith(a, b, option))) return false;
        // Native characters match one for one, so the matched length is the affix's own, even when
        // the letters differ in case.
        if (r_matched != nullptr) *r_matched = b.length;
        return true;
    }
    if (a.native && affix != nullptr && CantMatchNative(affix, b, option)) return false;
    (void)string;
    // Outside native text the stretch matched may differ in length from the affix, as with a
    // letter stored composed on one side and decomposed on the other, so the text layer reports
    // it. The caller's variable is written only on success.
    uint32_t matched = 0;
    bool ok = at_end ? QVUnicodeTextEndsWith(a.chars, a.length, a.native, b.chars, b.length,
                                             b.native, option, &matched)
                     : QVUnicodeTextBeginsWith(a.chars, a.length, a.native, b.chars, b.length,
                                               b.native, option, &matched);
    if (ok && r_matched != nullptr) *r_matched = matched;
    return ok;
}

// The first occurrence of the needle in a text: offset and covered length, in its units.
bool FindFirst(const QVStringText& hay, QVStringRef needle, QVStringCompareOption option,
               uint32_t& r_offset, uint32_t& r_length) {
    QVStringText n = Text(needle);
    // An empty needle is not found, and neither is anything in an empty text. The text layer is
    // thus never asked about either.
    if (n.length == 0 || hay.length == 0) return false;
    if (hay.native && n.native) {
        uint32_t offset;
        // Asking for one occurrence makes the search stop at the first hit and return 1; a return
        // of 0 means there is none.
        if (QVNativeCharsFind(NativeChars(hay), hay.length, NativeChars(n), n.length, 1, option,
                              offset) != 1)
            return false;
        r_offset = offset;
        r_length = n.length;
        return true;
    }
    if (hay.native && CantMatchNative(needle, n, option)) return false;
    // A single character below "A" has no case and never composes.
    if (n.length == 1 &&
        (n.native ? Byte(NativeChars(n)[0]) : static_cast<const char16_t*>(n.chars)[0]) < 'A')
        option = kQVStringCompareExact;
    // The covered length comes from the text layer and need not equal the needle's length.
    // QVStringFindNth and QVStringCount step forward by it.
    return QVUnicodeFindWithLength(hay.chars, hay.length, hay.native, n.chars, n.length, n.native,
                                   option, r_offset, r_length);
}

bool FindLast(const QVStringText& hay, QVStringRef needle, QVStringCompareOption option,
              uint32_t& r_offset) {
    QVStringText n = Text(needle);
    if (n.length == 0 || hay.length == 0) return false;
    // Reports no length, as its callers hand back just an index. The outputs stay as they were
    // when nothing is found.
    if (hay.native && n.native)
        return QVNativeCharsFindLast(NativeChars(hay), hay.length, NativeChars(n), n.length, option,
                                     r_offset);
    if (hay.native && CantMatchNative(needle, n, option)) return false;
    return QVUnicodeFindLast(hay.chars, hay.length, hay.native, n.chars, n.length, n.native, option,
                             r_offset);
}

// Whether native byte b matches the code point under the option; `native` is the code point's
// native form when it has one.
struct CharMatcher {
    bool has_native = false;
    uint8_t exact = 0;    // the byte sought exactly
    bool folded = false;  // compare folded bytes
    uint8_t fold = 0;
    bool by_unit = false;  // compare the bytes' caseless units with `unit`
    char16_t unit = 0;
    // False when no native byte can match. Callers must test it before Matches: with the other
    // fields at their defaults, exact is 0 and a zero byte would be accepted.
    bool possible = false;

    CharMatcher(uint32_t codepoint, QVStringCompareOption option) {
        char native;
        // The range test has to come before the cast. Without it 0x10041 would be cut to 0x0041
        // and match the letter A.
        if (codepoint <= 0xFFFF && QVNativeCharFromUnicode(char16_t(codepoint), native)) {
            possible = true;
            exact = Byte(native);
            // Caseless search of a byte without case stays an exact comparison, which gives the
            // same answer as folding because such a byte folds to itself.
            folded = IsCaseless(option) && kTables.cased[exact];
            fold = kTables.fold[exact];
        } else if (IsCaseless(option)) {
            // A character without a native form may still fold to the fold of one (U+039C
            // and µ, U+212A and k).
            uint32_t folded_codepoint = CaselessFold(codepoint);
            // A fold above 0xFFFF can't be the unit of a native character, so possible stays
            // false. With U+212A the fold is 0x6B, and both K and k have that caseless unit, so
            // both bytes match.
            if (folded_codepoint <= 0xFFFF) {
                possible = true;
                by_unit = true;
                unit = char16_t(folded_codepoint);
            }
        }
    }
    bool Matches(char c) const {
        // Tested first because the constructor leaves exact and fold unset in this case.
        if (by_unit) return s_caseless_units[Byte(c)] == unit;
        return folded ? Fold(c) == fold : Byte(c) == exact;
    }
};

// Unicode needles for the character functions on UTF-16 text.
uint32_t CodepointUnits(uint32_t codepoint, char16_t (&r_units)[2]) {
    // Returns how many units were written; the second element is left alone when one is enough.
    if (codepoint <= 0xFFFF) {
        r_units[0] = char16_t(codepoint);
        return 1;
    }
    // 0xD7C0 is 0xD800 less 0x40, which takes off the 0x10000 that surrogate pairs leave out.
    // U+1F600 shifts to 0x7D and gives 0xD83D, and its low ten bits, 0x200, give 0xDE00. The code
    // point must not exceed 0x10FFFF.
    r_units[0] = char16_t(0xD7C0 + (codepoint >> 10));
    r_units[1] = char16_t(0xDC00 + (codepoint & 0x3FF));
    return 2;
}

}  // namespace

extern "C" {

// Must run before any caseless hash, order or character search. Until then the table is all zeros,
// so native texts of one length would share a caseless hash whatever their letters.
bool QVStringCompareInitialize(void) {
    for (int b = 0; b < 256; ++b) {
        uint32_t folded = CaselessFold(QVNativeCharToUnicode(char(b)));
        // The table holds single units, so a fold that doesn't fit in 16 bits is dropped in favour
        // of the character's own unit.
        s_caseless_units[b] = char16_t(folded <= 0xFFFF ? folded : QVNativeCharToUnicode(char(b)));
    }
    return true;
}

// ---- Native tables ------------------------------------------------------------------------

char QVNativeCharFold(char native) {
    return char(kTables.fold[Byte(native)]);
}

char QVNativeCharUppercase(char native) {
    return char(kTables.upper[Byte(native)]);
}

bool QVNativeCharIsCased(char native) {
    return kTables.cased[Byte(native)];
}

// Works in place and byte for byte, so the length doesn't change and no room is needed.
void QVNativeCharsFold(char* chars, size_t count) {
    for (size_t i = 0; i < count; ++i)
        chars[i] = char(kTables.fold[Byte(chars[i])]);
}

void QVNativeCharsUppercase(char* chars, size_t count) {
    for (size_t i = 0; i < count; ++i)
        chars[i] = char(kTables.upper[Byte(chars[i])]);
}

bool QVNativeCharsEqual(const char* left, size_t left_count, const char* right, size_t right_count,
                        QVStringCompareOption option) {
    if (left_count != right_count) return false;
    // The same address with the same count needs no reading, whatever the option.
    if (left == right) return true;
    return BytesEqual(left, right, uint32_t(left_count), option);
}

int32_t QVNativeCharsCompare(const char* left, size_t left_count, const char* right,
                             size_t right_count, QVStringCompareOption option) {
    size_t common = left_count < right_count ? left_count : right_count;
    bool caseless = IsCaseless(option);
    for (size_t i = 0; i < common; ++i) {
        // Bytes compare as unsigned, so 0xE9 sorts after z. Folding goes to small letters, which
        // places capitals after the signs between Z and a: caseless, B counts as 0x62 and follows
        // the underscore at 0x5F, while exactly it is 0x42 and precedes it.
        int a = caseless ? Fold(left[i]) : Byte(left[i]);
        int b = caseless ? Fold(right[i]) : Byte(right[i]);
        if (a != b) return a - b;
    }
    // The difference is taken in 64 bits and clamped, because a plain cast could flip its sign.
    // Callers should use only the sign of the result: NativeLikeCompare gives 1 where this gives
    // the number of extra characters.
    int64_t difference = int64_t(left_count) - int64_t(right_count);
    return difference < INT32_MIN   ? INT32_MIN
           : difference > INT32_MAX ? INT32_MAX
                                    : int32_t(difference);
}

uint32_t QVNativeCharsHash(const char* chars, size_t count, QVStringCompareOption option) {
    uint32_t h = kFNVOffset;
    if (IsCaseless(option)) {
        // Nearly every folded byte is a unit below 0x100, which hashes in one step; four such
        // at a time spare the loop's own steps (names of modules and handlers are long).
        size_t i = 0;
        // The groups change nothing in the result, just the pace: units are still mixed in one
        // after another, in text order.
        for (; i + 4 <= count; i += 4) {
            uint32_t u0 = s_caseless_units[Byte(chars[i])];
            uint32_t u1 = s_caseless_units[Byte(chars[i + 1])];
            uint32_t u2 = s_caseless_units[Byte(chars[i + 2])];
            uint32_t u3 = s_caseless_units[Byte(chars[i + 3])];
            // One test covers all four: the combined value passes 0xFF as soon as one unit has a
            // high byte. The single-step multiplication holds only for a zero high byte, so such a
            // group goes through HashUnit, innermost call first.
            if ((u0 | u1 | u2 | u3) > 0xFF) [[unlikely]] {
                h = HashUnit(
                    HashUnit(HashUnit(HashUnit(h, char16_t(u0)), char16_t(u1)), char16_t(u2)),
                    char16_t(u3));
                continue;
            }
            h = (h ^ u0) * kFNVPrimeSquared;
            h = (h ^ u1) * kFNVPrimeSquared;
            h = (h ^ u2) * kFNVPrimeSquared;
            h = (h ^ u3) * kFNVPrimeSquared;
        }
        // Takes the last one to three bytes, or all of a text shorter than four.
        for (; i < count; ++i)
            h = HashUnit(h, s_caseless_units[Byte(chars[i])]);
    } else {
        // Only 0x80-0x9F stand for units other than their own byte; the rest hash in one step.
        for (size_t i = 0; i < count; ++i) {
            uint8_t b = Byte(chars[i]);
            // The subtraction wraps, so a single comparison checks both ends of the range: 0x8A
            // gives 0x0A and is inside, 0x41 gives 0xC1 and is outside.
            h = uint8_t(b - 0x80u) < 0x20u ? HashUnit(h, QVNativeCharToUnicode(chars[i]))
                                           : (h ^ b) * kFNVPrimeSquared;
        }
    }
    return h;
}

// Counts occurrences that don't overlap and returns how many were seen, stopping at the wanted
// one; a wanted of 0 counts them all. Searching "aaaa" for "aa" gives 2, at offsets 0 and 2. The
// offset written is that of the last occurrence counted.
uint32_t QVNativeCharsFind(const char* haystack, uint32_t haystack_length, const char* needle,
                           uint32_t needle_length, uint32_t wanted, QVStringCompareOption option,
                           uint32_t& r_offset) {
    // Also keeps the subtraction for limit from wrapping when the needle is the longer one.
    if (needle_length == 0 || needle_length > haystack_length) return 0;
    bool caseless = IsCaseless(option);
    uint32_t found = 0;
    uint32_t last = 0;
    // The last offset at which the needle still fits, itself included, hence the <= in the loops.
    uint32_t limit = haystack_length - needle_length;
    // Notes a hit and returns true when the search should end. With wanted at 0 it returns false
    // throughout, so the loops run to the end of the text.
    auto record = [&](uint32_t position) {
        last = position;
        ++found;
        return wanted != 0 && found == wanted;
    };
    if (needle_length == 1) {
        uint8_t n = Byte(needle[0]);
        // A byte without case takes the memchr route even when the search is caseless.
        if (caseless && kTables.cased[n]) {
            uint8_t f = kTables.fold[n];
            for (uint32_t i = 0; i <= limit; ++i)
                if (Fold(haystack[i]) == f && record(i)) break;
        } else {
            const char* p = haystack;
            const char* end = haystack + haystack_length;
            while (p < end) {
                auto hit = static_cast<const char*>(std::memchr(p, char(n), size_t(end - p)));
                if (hit == nullptr || record(uint32_t(hit - haystack))) break;
                p = hit + 1;
            }
        }
    } else if (caseless && needle_length > 63) {
        // A caseless needle too long for the stack buffer below is compared directly, folding both
        // sides each time, so no memory has to be allocated.
        for (uint32_t i = 0; i <= limit;) {
            if (BytesEqual(haystack + i, needle, needle_length, option)) {
                if (record(i)) break;
                i += needle_length;
            } else {
                ++i;
            }
        }
    } else {
        // Filled only in caseless searches, which reach this branch with at most 63 bytes. Longer
        // needles also come here when case counts, but are used in place.
        char folded[64];
        const char* pattern = needle;
        bool fold = false;
        if (caseless) {
            for (uint32_t i = 0; i < needle_length; ++i) {
                folded[i] = char(kTables.fold[Byte(needle[i])]);
                // If no byte of the needle has case, as in "123", fold stays false and even a
                // caseless search uses the faster memchr and memcmp route.
                fold = fold || kTables.cased[Byte(needle[i])];
            }
            if (fold) pattern = folded;
        }
        uint8_t first = Byte(pattern[0]);
        for (uint32_t i = 0; i <= limit;) {
            bool match;
            if (fold) {
                // The pattern is folded already, so only the haystack's bytes are folded here.
                match = Fold(haystack[i]) == first;
                for (uint32_t j = 1; match && j < needle_length; ++j)
                    match = Fold(haystack[i + j]) == Byte(pattern[j]);
            } else {
                // The scan covers just the offsets where the whole needle still fits, so the
                // memcmp after a hit can't read past the end. The first byte is known to match by
                // then and is left out.
                auto hit = static_cast<const char*>(
                    std::memchr(haystack + i, char(first), size_t(limit - i + 1)));
                if (hit == nullptr) break;
                i = uint32_t(hit - haystack);
                match = std::memcmp(haystack + i + 1, pattern + 1, needle_length - 1) == 0;
            }
            if (match) {
                if (record(i)) break;
                // Stepping over the whole match is what keeps occurrences from overlapping.
                i += needle_length;
            } else {
                ++i;
            }
        }
    }
    // Without a hit the caller's offset is left untouched, so it means something only when the
    // result is not zero.
    if (found != 0) r_offset = last;
    return found;
}

bool QVNativeCharsFindLast(const char* haystack, uint32_t haystack_length, const char* needle,
                           uint32_t needle_length, QVStringCompareOption option,
                           uint32_t& r_offset) {
    if (needle_length == 0 || needle_length > haystack_length) return false;
    // The counter runs one above the offset so that an unsigned loop can still reach offset 0: for
    // 5 bytes and a needle of 2 it goes from 4 to 1, trying offsets 3 to 0.
    for (uint32_t i = haystack_length - needle_length + 1; i > 0; --i) {
        if (BytesEqual(haystack + i - 1, needle, needle_length, option)) {
            r_offset = i - 1;
            return true;
        }
    }
    return false;
}

uint32_t QVNativeCharsSharedPrefix(const char* left, uint32_t left_length, const char* right,
                                   uint32_t right_length, QVStringCompareOption option) {
    uint32_t n = left_length < right_length ? left_length : right_length;
    bool caseless = IsCaseless(option);
    uint32_t i = 0;
    while (i < n && (caseless ? Fold(left[i]) == Fold(right[i]) : left[i] == right[i]))
        ++i;
    return i;
}

uint32_t QVNativeCharsSharedSuffix(const char* left, uint32_t left_length, const char* right,
                                   uint32_t right_length, QVStringCompareOption option) {
    uint32_t n = left_length < right_length ? left_length : right_length;
    bool caseless = IsCaseless(option);
    uint32_t i = 0;
    while (i < n) {
        // Counts from both ends, so texts of different length line up at their last character.
        // Since i stays below the shorter length, neither index drops below zero.
        char a = left[left_length - 1 - i], b = right[right_length - 1 - i];
        if (caseless ? Fold(a) != Fold(b) : a != b) break;
        ++i;
    }
    return i;
}

// ---- Equality and order -------------------------------------------------------------------

bool QVStringIsEqualTo(QVStringRef left, QVStringRef right, QVStringCompareOption option) {
    // Two references to the same direct string are equal under every option, so no text has to be
    // fetched.
    if (QVStringGetDirect(left) == QVStringGetDirect(right)) return true;
    return Equal(left, kWhole, right, kWhole, option);
}

bool QVStringIsEqualToCString(QVStringRef string, const char* cstring,
                              QVStringCompareOption option) {
    // A null C string counts as empty text and equals an empty string.
    return QVStringIsEqualToNativeChars(string, cstring, cstring ? std::strlen(cstring) : 0,
                                        option);
}

bool QVStringIsEqualToNativeChars(QVStringRef string, const char* chars, size_t count,
                                  QVStringCompareOption option) {
    return QVStringSubstringIsEqualToNativeChars(string, kWhole, chars, count, option);
}

bool QVStringSubstringIsEqualTo(QVStringRef string, QVRange range, QVStringRef other,
                                QVStringCompareOption option) {
    return Equal(string, range, other, kWhole, option);
}

bool QVStringSubstringIsEqualToCString(QVStringRef string, QVRange range, const char* cstring,
                                       QVStringCompareOption option) {
    return QVStringSubstringIsEqualToNativeChars(string, range, cstring,
                                                 cstring ? std::strlen(cstring) : 0, option);
}

bool QVStringSubstringIsEqualToNativeChars(QVStringRef string, QVRange range, const char* chars,
                                           size_t count, QVStringCompareOption option) {
    QVStringText a = Text(string, range);
    // Comes before the count is narrowed to 32 bits below. A count above the maximum can't equal
    // any string, so the answer is simply false.
    if (count > kQVStringMaximumLength) return false;
    if ((a.length == 0) != (count == 0)) return false;
    if (a.native) return QVNativeCharsEqual(NativeChars(a), a.length, chars, count, option);
    if (CantMatchNative(string, a, option)) return false;
    // The caller's bytes are wrapped as a native text without copying, so they need to last just
    // for this call.
    return TextsEqual(a, QVStringText{chars, uint32_t(count), true}, option);
}

bool QVStringSubstringIsEqualToSubstring(QVStringRef string, QVRange range, QVStringRef other,
                                         QVRange other_range, QVStringCompareOption option) {
    return Equal(string, range, other, other_range, option);
}

int32_t QVStringCompareTo(QVStringRef left, QVStringRef right, QVStringCompareOption option) {
    QVStringText a = Text(left), b = Text(right);
    if (a.native && b.native)
        return QVNativeCharsCompare(NativeChars(a), a.length, NativeChars(b), b.length, option);
    // Unlike Equal, this takes the native-like route under the exact option too; StreamCodepoint
    // then yields the unfolded code points.
    if (IsNativeLike(left, a) && IsNativeLike(right, b)) return NativeLikeCompare(a, b, option);
    return QVUnicodeCompareText(a.chars, a.length, a.native, b.chars, b.length, b.native, option);
}

// ---- Prefixes and suffixes ----------------------------------------------------------------

bool QVStringBeginsWith(QVStringRef string, QVStringRef prefix, QVStringCompareOption option,
                        uint32_t* r_matched) {
    return BeginsOrEnds(string, Text(string), Text(prefix), prefix, option, false, r_matched);
}

bool QVStringBeginsWithCString(QVStringRef string, const char* prefix,
                               QVStringCompareOption option) {
    // A null prefix becomes an empty one and so matches any string, as a null suffix does below.
    size_t count = prefix ? std::strlen(prefix) : 0;
    if (count > kQVStringMaximumLength) return false;
    // There is no string object behind the C string, so null is passed for the affix and the quick
    // test is skipped.
    return BeginsOrEnds(string, Text(string), QVStringText{prefix, uint32_t(count), true}, nullptr,
                        option, false, nullptr);
}

bool QVStringEndsWith(QVStringRef string, QVStringRef suffix, QVStringCompareOption option,
                      uint32_t* r_matched) {
    return BeginsOrEnds(string, Text(string), Text(suffix), suffix, option, true, r_matched);
}

bool QVStringEndsWithCString(QVStringRef string, const char* suffix, QVStringCompareOption option) {
    size_t count = suffix ? std::strlen(suffix) : 0;
    if (count > kQVStringMaximumLength) return false;
    return BeginsOrEnds(string, Text(string), QVStringText{suffix, uint32_t(count), true}, nullptr,
                        option, true, nullptr);
}

// Returns whether all of the other string was shared, and writes the shared length in either case.
// For "foobar" and "food" the length is 3 and the result false, since 3 of 4 characters matched.
bool QVStringSharedPrefix(QVStringRef string, QVRange range, QVStringRef other,
                          QVStringCompareOption option, uint32_t& r_length) {
    QVStringText a = Text(string, range), b = Text(other);
    uint32_t a_length = 0, b_length = 0;
    if (a.native && b.native) {
        a_length = b_length =
            QVNativeCharsSharedPrefix(NativeChars(a), a.length, NativeChars(b), b.length, option);
    } else if (a.length != 0 && b.length != 0) {
        QVUnicodeCommonPrefix(a.chars, a.length, a.native, b.chars, b.length, b.native, option,
                              a_length, b_length);
    }
    r_length = a_length;
    // The two lengths are kept apart because the shared stretch may take a different number of
    // units in each text. If the other string is empty, both are 0 and the result is true.
    return b_length == b.length;
}

bool QVStringSharedSuffix(QVStringRef string, QVRange range, QVStringRef other,
                          QVStringCompareOption option, uint32_t& r_length) {
    QVStringText a = Text(string, range), b = Text(other);
    uint32_t a_length = 0, b_length = 0;
    if (a.native && b.native) {
        a_length = b_length =
            QVNativeCharsSharedSuffix(NativeChars(a), a.length, NativeChars(b), b.length, option);
    } else if (a.length != 0 && b.length != 0) {
        // Skipped when either text is empty, which leaves both lengths at 0, the right answer for
        // that case.
        QVUnicodeCommonSuffix(a.chars, a.length, a.native, b.chars, b.length, b.native, option,
                              a_length, b_length);
    }
    r_length = a_length;
    return b_length == b.length;
}

// ---- Search -------------------------------------------------------------------------------

bool QVStringContains(QVStringRef string, QVStringRef needle, QVStringCompareOption option) {
    // A null string contains nothing, and is turned away before its text is asked for.
    if (string == nullptr) return false;
    return QVStringSubstringContains(string, kWhole, needle, option);
}

bool QVStringSubstringContains(QVStringRef string, QVRange range, QVStringRef needle,
                               QVStringCompareOption option) {
    uint32_t offset, length;
    return FindFirst(Text(string, range), needle, option, offset, length);
}

bool QVStringFirstIndexOf(QVStringRef string, QVStringRef needle, uint32_t start,
                          QVStringCompareOption option, uint32_t& r_index) {
    return QVStringFirstIndexOfStringInRange(string, needle, QVRange{start, UINT32_MAX}, option,
                                             r_index);
}

bool QVStringFirstIndexOfStringInRange(QVStringRef string, QVStringRef needle, QVRange range,
                                       QVStringCompareOption option, uint32_t& r_index) {
    QVRange found;
    if (!QVStringFindInRange(string, range, needle, option, found)) return false;
    // The offset found already counts from the start of the string, not of the range, so nothing
    // is added here.
    r_index = found.offset;
    return true;
}

bool QVStringFirstIndexOfChar(QVStringRef string, uint32_t codepoint, uint32_t start,
                              QVStringCompareOption option, uint32_t& r_index) {
    return QVStringFirstIndexOfCharInRange(string, codepoint, QVRange{start, UINT32_MAX}, option,
                                           r_index);
}

bool QVStringFirstIndexOfCharInRange(QVStringRef string, uint32_t codepoint, QVRange range,
                                     QVStringCompareOption option, uint32_t& r_index) {
    QVStringText text = Text(string, range);
    uint32_t base, end;
    // Positions in the text count from the start of the range, so the clamped base is added to
    // give an index into the string.
    QVRangeClamp(range, QVStringGetLength(string), base, end);
    if (text.native) {
        CharMatcher matcher(codepoint, option);
        if (!matcher.possible) return false;
        for (uint32_t i = 0; i < text.length; ++i) {
            if (matcher.Matches(NativeChars(text)[i])) {
                r_index = base + i;
                return true;
            }
        }
        return false;
    }
    uint32_t offset;
    // Needs no string built for the code point, unlike QVStringCountChar, and reports an offset
    // within the range.
    if (!QVUnicodeFindFirstChar(static_cast<const char16_t*>(text.chars), text.length, codepoint,
                                option, offset))
        return false;
    r_index = base + offset;
    return true;
}

bool QVStringLastIndexOf(QVStringRef string, QVStringRef needle, uint32_t end,
                         QVStringCompareOption option, uint32_t& r_index) {
    // The end is exclusive and the match must lie wholly before it, not merely begin there.
    return QVStringLastIndexOfStringInRange(string, needle, QVRange{0, end}, option, r_index);
}

bool QVStringLastIndexOfStringInRange(QVStringRef string, QVStringRef needle, QVRange range,
                                      QVStringCompareOption option, uint32_t& r_index) {
    uint32_t start, end;
    QVRangeClamp(range, QVStringGetLength(string), start, end);
    uint32_t offset;
    if (!FindLast(Text(string, range), needle, option, offset)) return false;
    r_index = start + offset;
    return true;
}

bool QVStringLastIndexOfChar(QVStringRef string, uint32_t codepoint, uint32_t end,
                             QVStringCompareOption option, uint32_t& r_index) {
    // The range starts at 0, so positions in the text are indexes into the string as they stand.
    QVStringText text = Text(string, QVRange{0, end});
    if (text.native) {
        CharMatcher matcher(codepoint, option);
        if (!matcher.possible) return false;
        for (uint32_t i = text.length; i > 0; --i) {
            if (matcher.Matches(NativeChars(text)[i - 1])) {
                r_index = i - 1;
                return true;
            }
        }
        return false;
    }
    return QVUnicodeFindLastChar(static_cast<const char16_t*>(text.chars), text.length, codepoint,
                                 option, r_index);
}

bool QVStringFind(QVStringRef string, QVRange range, QVStringRef needle,
                  QVStringCompareOption option, QVRange& r_found) {
    return QVStringFindInRange(string, range, needle, option, r_found);
}

bool QVStringFindInRange(QVStringRef string, QVRange range, QVStringRef needle,
                         QVStringCompareOption option, QVRange& r_found) {
    uint32_t start, end;
    QVRangeClamp(range, QVStringGetLength(string), start, end);
    uint32_t offset, length;
    if (!FindFirst(Text(string, range), needle, option, offset, length)) return false;
    // The offset is made relative to the string, while the length stays that of the stretch
    // matched, which may differ from the needle's.
    r_found = QVRange{start + offset, length};
    return true;
}

bool QVStringFindNth(QVStringRef string, QVRange range, QVStringRef needle, uint32_t n,
                     QVStringCompareOption option, QVRange& r_found) {
    // Occurrences are numbered from 1.
    if (n == 0) return false;
    uint32_t start, end;
    QVRangeClamp(range, QVStringGetLength(string), start, end);
    QVStringText hay = Text(string, range), pattern = Text(needle);
    if (hay.native && pattern.native) {
        uint32_t offset;
        // Fewer than n occurrences give a smaller count, and an empty needle gives 0, so both fail
        // here. On success the search stopped at the nth, and offset is its position.
        if (QVNativeCharsFind(NativeChars(hay), hay.length, NativeChars(pattern), pattern.length, n,
                              option, offset) != n)
            return false;
        r_found = QVRange{start + offset, pattern.length};
        return true;
    }
    QVRange found = {start, 0};
    uint32_t position = start;
    for (uint32_t i = 0; i < n; ++i) {
        // Each round searches the rest of the range, from the end of the last match to the fixed
        // end, so matches don't overlap and none reaches past the range.
        if (!QVStringFindInRange(string, QVRange{position, end - position}, needle, option, found))
            return false;
        // A match covering no units still moves on by one, otherwise the same place would be found
        // again.
        position = found.offset + (found.length != 0 ? found.length : 1);
    }
    r_found = found;
    return true;
}

uint32_t QVStringCount(QVStringRef string, QVRange range, QVStringRef needle,
                       QVStringCompareOption option) {
    uint32_t start, end;
    QVRangeClamp(range, QVStringGetLength(string), start, end);
    QVStringText hay = Text(string, range), pattern = Text(needle);
    if (pattern.length == 0) return 0;
    if (hay.native && pattern.native) {
        uint32_t offset;
        // A wanted of 0 asks for the full count; the offset is required by the call but not used.
        return QVNativeCharsFind(NativeChars(hay), hay.length, NativeChars(pattern), pattern.length,
                                 0, option, offset);
    }
    uint32_t count = 0;
    uint32_t position = start;
    QVRange found;
    // The position is tested first so that end - position can't wrap, which would turn a finished
    // range into a huge one.
    while (position < end &&
           QVStringFindInRange(string, QVRange{position, end - position}, needle, option, found)) {
        ++count;
        position = found.offset + (found.length != 0 ? found.length : 1);
    }
    return count;
}

uint32_t QVStringCountChar(QVStringRef string, QVRange range, uint32_t codepoint,
                           QVStringCompareOption option) {
    QVStringText text = Text(string, range);
    if (text.native) {
        // The matcher is built once, before the loop, so the code point is folded and looked up a
        // single time for the whole text.
        CharMatcher matcher(codepoint, option);
        if (!matcher.possible) return 0;
        uint32_t count = 0;
        for (uint32_t i = 0; i < text.length; ++i)
            if (matcher.Matches(NativeChars(text)[i])) ++count;
        return count;
    }
    char16_t units[2];
    QVStringRef needle;
    // The array is passed by address and filled while the arguments are worked out, so its units
    // are in place when the call begins. If the string can't be created, the count is reported as
    // 0.
    if (!QVStringCreateUnicodeWithChars(units, CodepointUnits(codepoint, units), needle)) return 0;
    uint32_t count = QVStringCount(string, range, needle, option);
    // The needle was created here, so it is released here, after the count has finished with it.
    QVValueRelease(needle);
    return count;
}

bool QVStringWildcardMatch(QVStringRef string, QVRange range, QVStringRef pattern,
                           QVStringCompareOption option) {
    QVStringText text = Text(string, range), p = Text(pattern);
    // Lengths aren't compared beforehand, because a wildcard can stand for more or fewer
    // characters than it takes up in the pattern.
    return QVUnicodeMatchWildcard(text.chars, text.length, text.native, p.chars, p.length, p.native,
                                  option);
}

// ---- Hashing ------------------------------------------------------------------------------

uint32_t QVStringHash(QVStringRef string, QVStringCompareOption option) {
    QVStringText text = Text(string);
    if (text.native) return QVNativeCharsHash(NativeChars(text), text.length, option);
    auto units = static_cast<const char16_t*>(text.chars);
    if (option == kQVStringCompareExact) return QVHashChars(units, text.length);
    if ((QVStringGetDirectRecord(string)->header.flags & kQVStringFlagNativeRepresentable) != 0) {
        // All native and stand-alone: already NFC, and folding goes unit by unit.
        if (!IsCaseless(option)) return QVHashChars(units, text.length);
        uint32_t h = kFNVOffset;
        for (uint32_t i = 0; i < text.length; ++i) {
            char native;
            (void)QVNativeCharFromUnicode(units[i], native);  // representable: always maps
            // Goes back through the native byte to read the same table as QVNativeCharsHash: a
            // UTF-16 k and a native K both mix in 0x6B and get the same caseless hash.
            h = HashUnit(h, s_caseless_units[Byte(native)]);
        }
        return h;
    }
    // What remains may hold characters that compose or fold beyond single units, so the text layer
    // hashes it under the option.
    return QVUnicodeHashText(units, text.length, option);
}

}  // extern "C"
