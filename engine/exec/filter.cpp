// The filter matchers and the filtering of texts and arrays.
#include "engine/exec/filter.h"

#include "engine/exec/regex.h"
#include "engine/exec/strings.h"
#include "engine/script/error_list.h"
#include "engine/script/exec_context.h"
#include "engine/script/expression.h"
#include "engine/script/variable.h"
#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/unicode.h"

namespace {

// Returns false in every case, so a caller can report the failure and leave its own function in
// one return statement.
bool NoMemory(QVExecContext& context) {
    context.Throw(kQVExecErrorNoMemory);
    return false;
}

// Folds the 26 ASCII capitals and nothing else: "Q" becomes "q", while digits and bytes above 127
// come back unchanged, whatever letter the native encoding gives them.
char AsciiFold(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether c is a member of the set that starts at pattern[x_p] (the "["); x_p moves past its
// "]". False for r_closed when the set has no "]".
bool MatchNativeSet(const char* pattern, uint32_t length, uint32_t& x_p, char c, bool& r_closed) {
    uint32_t p = x_p + 1;
    bool negated = p < length && pattern[p] == '!';
    if (negated) ++p;
    // The first member is taken even when it is "]", so "[]a]" holds "]" and "a", and "[!]]"
    // matches a character other than "]".
    bool member = false, first = true;
    while (p < length && (first || pattern[p] != ']')) {
        char low = pattern[p], high = low;
        // A "-" makes a range when another member follows it. In "[a-]" the "-" stands just before
        // the closing "]", so the set holds "a" and "-" as two single members.
        if (p + 2 < length && pattern[p + 1] == '-' && pattern[p + 2] != ']') {
            high = pattern[p + 2];
            p += 2;
        }
        // Compared as unsigned, because char may be signed and bytes above 127 would then sort
        // below the ASCII ones. A range whose ends are reversed, such as "z-a", holds nothing.
        auto u = static_cast<unsigned char>(c);
        if (u >= static_cast<unsigned char>(low) && u <= static_cast<unsigned char>(high))
            member = true;
        ++p;
        first = false;
    }
    // The loop ends either at the closing "]" or at the end of the pattern. In the second case x_p
    // lies past the pattern's end, so the caller has to test r_closed before using it.
    r_closed = p < length;
    x_p = p + 1;
    return member != negated;
}

// The text of a range as a new NFC buffer when it is not NFC already; r_units stays null
// when it is.
bool NormalizeIfNeeded(const char16_t* units, uint32_t count, char16_t*& r_units,
                       uint32_t& r_count) {
    r_units = nullptr;
    if (QVUnicodeIsNormalizedNFC(units, count)) return true;
    return QVUnicodeNormalizeNFC(units, count, r_units, r_count);
}

}  // namespace

// ---- Matchers -----------------------------------------------------------------------------

QVFilterMatcher::QVFilterMatcher(QVExecContext& context, QVStringRef source)
    : context_(context), source_(source), options_(context.GetCompareOptions()) {}

// Hands out a reference that the caller owns. The string of a name is borrowed and therefore
// retained here, to balance the release by the caller's auto reference. A failed conversion is
// wiped from the context, so one element without text counts as no match and the filter goes on.
bool QVFilterMatcher::ElementText(QVNameRef key, QVValueRef element, bool keys,
                                  QVStringRef& r_text) {
    if (keys) {
        r_text = static_cast<QVStringRef>(QVValueRetain(QVNameGetString(key)));
        return true;
    }
    if (context_.ConvertToString(element, r_text)) return true;
    context_.IgnoreErrors();
    return false;
}

QVWildcardMatcher::QVWildcardMatcher(QVExecContext& context, QVStringRef source,
                                     QVStringRef pattern)
    : QVFilterMatcher(context, source), pattern_(pattern) {
    // The byte path needs both strings native. An array matcher has a null source, so both
    // pointers stay null and its elements go through QVStringWildcardMatch.
    if (source != nullptr && QVStringIsNative(source) && QVStringIsNative(pattern)) {
        native_source_ = QVStringGetNativeCharPtr(source);
        native_pattern_ = QVStringGetNativeCharPtr(pattern);
    }
}

// Works on the range in place, with no substring made per line or item. On the byte path the case
// flag is the part of options_ that is handed on.
bool QVWildcardMatcher::MatchRange(QVRange range) {
    if (native_source_ != nullptr && native_pattern_ != nullptr)
        return QVWildcardMatchNative(native_source_ + range.offset, range.length, native_pattern_,
                                     QVStringGetLength(pattern_), Caseless());
    return QVStringWildcardMatch(source_, range, pattern_, options_);
}

bool QVWildcardMatcher::MatchElement(QVNameRef key, QVValueRef element, bool keys) {
    QVAutoStringRef text;
    if (!ElementText(key, element, keys, text.Out())) return false;
    return QVStringWildcardMatch(text, QVRange{0, QVStringGetLength(text)}, pattern_, options_);
}

QVRegexMatcher::QVRegexMatcher(QVExecContext& context, QVStringRef source, QVStringRef pattern)
    : QVFilterMatcher(context, source), pattern_(pattern) {}

// Defined here because the header merely declares QVRegexMatch, and the unique_ptr member needs
// the complete type to delete it.
QVRegexMatcher::~QVRegexMatcher() {
    if (normalized_ != nullptr) QVValueRelease(normalized_);
    QVMemoryDeallocate(owned_units_);
}

// Has to run once, before any match: it sets match_ and, for a text matcher, units_, which the
// match methods use without a check. A second run would overwrite normalized_ and owned_units_
// without releasing what they hold.
bool QVRegexMatcher::Prepare() {
    QVStringRef pattern = pattern_;
    if (FormInsensitive() && !QVStringIsNative(pattern)) {
        // Composed, as the texts it is matched against will be; an NFC pattern stays the same
        // value, so the cache finds it again.
        char16_t* owned = nullptr;
        const char16_t* units = QVStringGetCharPtr(pattern, owned);
        if (units == nullptr) return NoMemory(context_);
        char16_t* normal;
        uint32_t count;
        bool made = NormalizeIfNeeded(units, QVStringGetLength(pattern), normal, count);
        // The fetched units are done with once the normal form exists, so they are freed before
        // the outcome is tested and both failure and success leave nothing behind.
        QVMemoryDeallocate(owned);
        if (!made) return NoMemory(context_);
        if (normal != nullptr) {
            // On success the new string takes over the buffer; on failure it still belongs to this
            // method and is freed here.
            if (!QVStringCreateWithCharsAndRelease(normal, count, normalized_)) {
                QVMemoryDeallocate(normal);
                return NoMemory(context_);
            }
            pattern = normalized_;
        }
    }
    // The compile call takes case sensitivity, the opposite of Caseless(), hence the negation.
    match_.reset(QVRegexCompile(pattern, !Caseless()));
    if (match_ == nullptr) {
        context_.Throw(kQVExecErrorRegexPattern);
        return false;
    }
    // An array matcher ends here: its texts arrive one at a time in MatchElement, so units_ stays
    // null and MatchRange must not be called on it.
    if (source_ == nullptr) return true;
    // The source's units once, into a buffer of our own, so its storage stays as it is.
    uint32_t length = QVStringGetLength(source_);
    void* block;
    // The length is widened before the addition and the multiplication, so that a 64-bit size does
    // not wrap at 32 bits. The extra unit keeps the request above zero bytes for an empty source.
    if (!QVMemoryAllocate((size_t(length) + 1) * sizeof(char16_t), block))
        return NoMemory(context_);
    owned_units_ = static_cast<char16_t*>(block);
    QVStringGetChars(source_, QVRange{0, length}, owned_units_);
    units_ = owned_units_;
    return true;
}

// Matches the units directly when they are already NFC, and otherwise a temporary normal form that
// is freed after the match. When normalizing fails the answer is no match, and no error is thrown.
bool QVRegexMatcher::MatchNormalized(const char16_t* units, uint32_t count) {
    char16_t* normal;
    uint32_t normal_count;
    if (!NormalizeIfNeeded(units, count, normal, normal_count)) return false;
    if (normal == nullptr) return match_->ExecUnits(units, count);
    bool matched = match_->ExecUnits(normal, normal_count);
    QVMemoryDeallocate(normal);
    return matched;
}

// The range counts code units of the source, so its offset indexes the buffer filled by Prepare
// directly.
bool QVRegexMatcher::MatchRange(QVRange range) {
    const char16_t* units = units_ + range.offset;
    if (FormInsensitive()) return MatchNormalized(units, range.length);
    return match_->ExecUnits(units, range.length);
}

bool QVRegexMatcher::MatchElement(QVNameRef key, QVValueRef element, bool keys) {
    QVAutoStringRef text;
    if (!ElementText(key, element, keys, text.Out())) return false;
    char16_t* owned = nullptr;
    const char16_t* units = QVStringGetCharPtr(text, owned);
    if (units == nullptr) return false;
    bool matched = MatchNormalized(units, QVStringGetLength(text));
    QVMemoryDeallocate(owned);
    return matched;
}

// Stores the value in the variable that the expression reads, then evaluates the expression. The
// variable is not restored, so the last value tested remains in it after the filtering.
bool QVExpressionMatcher::MatchValue(QVValueRef each) {
    if (gQVEachVariable != nullptr) gQVEachVariable->SetValue(each);
    bool result = false;
    // A counter rather than a flag, so nested suppression works. It has to drop again right after
    // the evaluation, before either return, or errors would stay suppressed for later code.
    ++gQVSuppressErrors;
    bool evaluated = context_.EvalExprAsBool(where_, 0, result);
    --gQVSuppressErrors;
    if (evaluated) return result;
    // An expression that cannot be evaluated is no match.
    context_.IgnoreErrors();
    return false;
}

// The expression needs a real value, so unlike the other matchers this one copies the range into a
// string of its own. A failed copy counts as no match.
bool QVExpressionMatcher::MatchRange(QVRange range) {
    QVAutoStringRef text;
    if (!QVStringCopySubstring(source_, range, text.Out())) return false;
    return MatchValue(text);
}

bool QVExpressionMatcher::MatchElement(QVNameRef key, QVValueRef element, bool keys) {
    return MatchValue(keys ? QVNameGetString(key) : element);
}

// ---- Filtering ----------------------------------------------------------------------------

namespace {

// An empty source is answered before Prepare runs, so a pattern that does not compile raises no
// error for it. FilterArray prepares first and reports such a pattern even for an empty array.
bool FilterText(QVExecContext& context, QVStringRef source, QVFilterMatcher& matcher, bool without,
                bool lines, QVStringRef& r_result) {
    if (QVStringIsEmpty(source)) {
        r_result = QVValueRetain(kQVEmptyString);
        return true;
    }
    if (!matcher.Prepare()) return false;
    return QVStringsFilterChunks(context, source, matcher, without, lines, r_result);
}

bool FilterArray(QVExecContext& context, QVArrayRef array, QVFilterMatcher& matcher, bool without,
                 bool keys, QVArrayRef& r_result) {
    if (!matcher.Prepare()) return false;
    QVAutoArrayRef copy;
    // Removals go to the copy while the loop walks the original, so the iteration position stays
    // valid and the caller's array is unchanged if a step fails.
    if (!QVArrayMutableCopy(array, copy.Out())) return NoMemory(context);
    bool case_sensitive = context.IsCaseSensitive();
    uintptr_t position = 0;
    QVNameRef key;
    QVValueRef element;
    while (QVArrayIterate(array, position, key, element)) {
        // Keeps the element when the match differs from `without`. An element that has no text or
        // cannot be evaluated is a non-match: dropped by a plain filter, kept by one with
        // `without`.
        if (matcher.MatchElement(key, element, keys) != without) continue;
        if (!QVArrayRemoveValue(copy, case_sensitive, key)) {
            context.SetStatus(kQVExecStatusError);
            return false;
        }
    }
    r_result = copy.Take();
    return true;
}

}  // namespace

extern "C" {

bool QVWildcardMatchNative(const char* text, uint32_t text_length, const char* pattern,
                           uint32_t pattern_length, bool caseless) {
    // One star remembered: on a mismatch it takes one more character and the rest is tried
    // again, which is enough for a language whose only run is "*".
    constexpr uint32_t kNone = UINT32_MAX;
    // With "*bd" on "abcbd", star_p is 1 and the rest "bd" is tried from text positions 0, 1 and 2
    // without success. From 3 it matches "b" and "d", both strings are used up and the answer is
    // true.
    uint32_t t = 0, p = 0, star_p = kNone, star_t = 0;
    while (t < text_length) {
        if (p < pattern_length) {
            char pc = pattern[p];
            if (pc == '*') {
                while (p < pattern_length && pattern[p] == '*')
                    ++p;
                // A star at the end takes whatever text is left, so nothing more needs comparing.
                if (p == pattern_length) return true;
                star_p = p;
                star_t = t;
                // No text is consumed here, so the star first stands for an empty run and grows
                // one character at a time below.
                continue;
            }
            if (pc == '?') {
                ++p;
                ++t;
                continue;
            }
            if (pc == '[') {
                uint32_t next = p;
                bool closed;
                bool member = MatchNativeSet(pattern, pattern_length, next, text[t], closed);
                // An unclosed set fails the whole match at once, since growing the star cannot
                // close it.
                if (!closed) return false;
                if (member) {
                    p = next;
                    ++t;
                    continue;
                }
            } else if (caseless ? AsciiFold(pc) == AsciiFold(text[t]) : pc == text[t]) {
                ++p;
                ++t;
                continue;
            }
        }
        // Without an earlier star there is no other way to line up the text, so the first mismatch
        // is final.
        if (star_p == kNone) return false;
        p = star_p;
        t = ++star_t;
    }
    // The text is used up, and stars left over match the empty run: "a*" matches "a", while "a?"
    // does not.
    while (p < pattern_length && pattern[p] == '*')
        ++p;
    return p == pattern_length;
}

// Cuts the source at the delimiter and tests the pieces in order. Empty pieces count too: "a,,b,"
// gives "a", "", "b" and "". An empty delimiter makes the whole source one piece.
bool QVStringsFilterChunks(QVExecContext& context, QVStringRef source, QVFilterMatcher& matcher,
                           bool without, bool lines, QVStringRef& r_result) {
    uint32_t length = QVStringGetLength(source);
    if (length == 0) {
        r_result = QVValueRetain(kQVEmptyString);
        return true;
    }
    QVStringRef delimiter = lines ? context.GetLineDelimiter() : context.GetItemDelimiter();
    QVStringCompareOption options = context.GetCompareOptions();
    bool has_delimiter = !QVStringIsEmpty(delimiter);
    QVAutoStringRef result;
    if (!QVStringCreateMutable(0, result.Out())) return NoMemory(context);
    // Tracks whether a piece has been kept rather than whether the result is empty, because a kept
    // first piece may itself be empty and still needs a delimiter after it.
    bool first = true;
    uint32_t start = 0;
    for (;;) {
        QVRange found{length, 0};
        bool more = has_delimiter && start < length &&
                    QVStringFind(source, QVRange{start, length - start}, delimiter, options, found);
        QVRange piece{start, (more ? found.offset : length) - start};
        if (matcher.MatchRange(piece) != without) {
            if ((!first && !QVStringAppend(result, delimiter)) ||
                !QVStringAppendSubstring(result, source, piece))
                return NoMemory(context);
            first = false;
        }
        if (!more) break;
        // Steps by the length found, not by the delimiter's own, because the search follows the
        // compare options and the two may differ.
        start = found.offset + found.length;
    }
    // On success the mutable string has been consumed, so the Take that follows makes the auto
    // reference let go without a second release. On failure the auto reference still owns and
    // releases it.
    if (!QVStringCopyAndRelease(result, r_result)) return NoMemory(context);
    (void)result.Take();
    return true;
}

// The matcher borrows source and pattern and lives for this call alone, so both must stay alive
// until it returns.
bool QVStringsExecFilterWildcard(QVExecContext& context, QVStringRef source, QVStringRef pattern,
                                 bool without, bool lines, QVStringRef& r_result) {
    QVWildcardMatcher matcher(context, source, pattern);
    return FilterText(context, source, matcher, without, lines, r_result);
}

bool QVStringsExecFilterRegex(QVExecContext& context, QVStringRef source, QVStringRef pattern,
                              bool without, bool lines, QVStringRef& r_result) {
    QVRegexMatcher matcher(context, source, pattern);
    return FilterText(context, source, matcher, without, lines, r_result);
}

bool QVStringsExecFilterWhere(QVExecContext& context, QVStringRef source, QVExpression* where,
                              bool without, bool lines, QVStringRef& r_result) {
    QVExpressionMatcher matcher(context, source, where);
    return FilterText(context, source, matcher, without, lines, r_result);
}

bool QVExecFilterArrayWildcard(QVExecContext& context, QVArrayRef array, QVStringRef pattern,
                               bool without, bool keys, QVArrayRef& r_result) {
    QVWildcardMatcher matcher(context, nullptr, pattern);
    return FilterArray(context, array, matcher, without, keys, r_result);
}

bool QVExecFilterArrayRegex(QVExecContext& context, QVArrayRef array, QVStringRef pattern,
                            bool without, bool keys, QVArrayRef& r_result) {
    QVRegexMatcher matcher(context, nullptr, pattern);
    return FilterArray(context, array, matcher, without, keys, r_result);
}

// With a null source the matcher can serve MatchElement but not MatchRange, which is all that
// FilterArray asks of it.
bool QVExecFilterArrayWhere(QVExecContext& context, QVArrayRef array, QVExpression* where,
                            bool without, bool keys, QVArrayRef& r_result) {
    QVExpressionMatcher matcher(context, nullptr, where);
    return FilterArray(context, array, matcher, without, keys, r_result);
}

}  // extern "C"
