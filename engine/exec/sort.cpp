// Sorting lists of values, keyed items and container text.
#include "engine/exec/sort.h"

#include <cstring>
#include <string>
#include <vector>

#include "engine/exec/dates.h"
#include "engine/script/chunk.h"
#include "engine/script/container.h"
#include "engine/script/error_list.h"
#include "engine/script/exec_context.h"
#include "engine/script/expression.h"
#include "engine/script/object_kinds.h"
#include "engine/script/script_host.h"
#include "engine/script/variable.h"
#include "foundation/auto_ref.h"
#include "foundation/convert.h"
#include "foundation/data.h"
#include "foundation/locale.h"
#include "foundation/string.h"
#include "foundation/unicode.h"

namespace {

// What one value is compared by. The sort type decides which member is filled; the others keep
// their defaults.
struct SortKey {
    double number = kQVSortLowestReal;
    std::string bytes;     // binary and international
    QVAutoStringRef text;  // text
    // The text's first eight code units, a byte each from the top and zeros after a shorter
    // text, when all are ASCII: most comparisons end on it without reaching the strings.
    uint64_t prefix = 0;
    // Set only once the prefix is complete; without it on both sides Compare goes to the strings.
    bool ascii_prefix = false;
};

// Expects a fresh key, since the flag is not cleared here. "AB" gives 0x4142000000000000, which is
// below the prefix of "ABC" just as the text is. A unit of 0x80 or more leaves a partial prefix
// with the flag unset, which Compare ignores.
void HoldPrefix(SortKey& x_key) {
    uint32_t length = QVStringGetLength(x_key.text);
    x_key.prefix = 0;
    for (uint32_t i = 0; i < 8; ++i) {
        char16_t unit = i < length ? QVStringGetCharAtIndex(x_key.text, i) : 0;
        if (unit >= 0x80) return;
        x_key.prefix = x_key.prefix << 8 | unit;
    }
    x_key.ascii_prefix = true;
}

// The key expression's value with "each" set to the value; none when it cannot be evaluated
// (the errors it raised are not reported).
QVValueRef EvalKey(QVExecContext& context, QVExpression* expression, QVValueRef each) {
    if (each != nullptr && gQVEachVariable != nullptr) gQVEachVariable->SetValue(each);
    QVValueRef key = nullptr;
    ++gQVSuppressErrors;
    bool evaluated = context.EvalExprAsValueRef(expression, 0, key);
    --gQVSuppressErrors;
    if (evaluated) return key;
    context.IgnoreErrors();
    // A failed key does not fail the sort: QVSortValues then uses the value itself, and
    // QVSortAddItemKey stores an entry without a key.
    return nullptr;
}

// A missing value counts as empty text, so an entry without a key can still be sorted. False means
// the conversion failed, which NumberOf turns into the lowest real and the text and international
// keys into a failed sort.
bool TextOf(QVExecContext& context, QVValueRef value, QVAutoStringRef& r_text) {
    if (value == nullptr) {
        r_text.Reset(QVValueRetain(kQVEmptyString));
        return true;
    }
    return context.ConvertToString(value, r_text.Out());
}

// Has no failure result: whatever yields no number gets the lowest real, and so comes first in an
// ascending sort and last in a descending one.
double NumberOf(QVExecContext& context, QVValueRef value) {
    QVAutoStringRef text;
    if (!TextOf(context, value, text) || QVStringIsEmpty(text)) return kQVSortLowestReal;
    double real;
    if (QVTypeConvertStringToReal(text, real, false)) return real;
    // The longest run of digits, signs and points after leading white space.
    uint32_t length = QVStringGetLength(text), start = 0;
    // Reached when the whole text is refused as a number. For " 12px" start stops at 1 and end at
    // 3, so "12" is converted. The letter e is not part of a run, so "3e2 km" gives 3.
    while (start < length && QVUnicodeIsWhitespace(QVStringGetCharAtIndex(text, start)))
        ++start;
    uint32_t end = start;
    while (end < length) {
        char16_t c = QVStringGetCharAtIndex(text, end);
        if (!((c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.')) break;
        ++end;
    }
    // Nothing usable at the front, as in "abc" or "$5"; digits further on are not looked for.
    if (end == start) return kQVSortLowestReal;
    QVAutoStringRef run;
    if (!QVStringCopySubstring(text, QVRange{start, end - start}, run.Out()))
        return kQVSortLowestReal;
    // The scan checks characters, not their arrangement: "+-." is a run too, so the conversion has
    // the last word.
    return QVTypeConvertStringToReal(run, real, false) ? real : kQVSortLowestReal;
}

// Answers true in every case. A value that will not convert sorts as empty data, before all
// non-empty data when ascending, where a text key would fail the sort.
bool BytesOf(QVExecContext& context, QVValueRef value, std::string& r_bytes) {
    r_bytes.clear();
    if (value == nullptr) return true;
    QVAutoDataRef data;
    if (!context.ConvertToData(value, data.Out())) {
        context.IgnoreErrors();
        return true;  // empty data
    }
    r_bytes.assign(reinterpret_cast<const char*>(QVDataGetBytePtr(data)), QVDataGetLength(data));
    return true;
}

// Turns the text into bytes whose plain order is the collation order, which is why Compare treats
// international and binary keys alike.
bool CollationKeyOf(QVExecContext& context, QVCollator* collator, QVValueRef value,
                    std::string& r_bytes) {
    QVAutoStringRef text;
    if (!TextOf(context, value, text)) return false;
    char16_t* owned = nullptr;
    const char16_t* units = QVStringGetCharPtr(text, owned);
    if (units == nullptr) return false;
    uint8_t* key;
    uint32_t length;
    bool made = QVCollatorCreateSortKey(collator, units, QVStringGetLength(text), key, length);
    // Freed only after the sort key is made, as units may point into this buffer, and before the
    // result is tested, so that both outcomes free it.
    QVMemoryDeallocate(owned);
    if (!made) return false;
    r_bytes.assign(reinterpret_cast<const char*>(key), length);
    QVMemoryDeallocate(key);
    return true;
}

int32_t Compare(uint32_t type, const SortKey& left, const SortKey& right) {
    switch (type) {
        case kQVSortTypeNumeric:
        case kQVSortTypeDateTime:
            return left.number < right.number ? -1 : left.number > right.number ? 1 : 0;
        case kQVSortTypeBinary:
        case kQVSortTypeInternational:
            // Bytes compare as unsigned, and a string that begins a longer one comes before it.
            return left.bytes.compare(right.bytes) < 0 ? -1 : left.bytes == right.bytes ? 0 : 1;
        default:
            // The first unit sits in the top byte, so the numbers order as the texts do: "apple"
            // and "apricot" are settled by their third byte. Equal prefixes prove nothing about
            // later units, so those go on to the full comparison.
            if (left.ascii_prefix && right.ascii_prefix && left.prefix != right.prefix)
                return left.prefix < right.prefix ? -1 : 1;
            // Exact whatever the options, because Make has already lowered or folded the texts
            // where they ask for it.
            return QVStringCompareTo(left.text, right.text, kQVStringCompareExact);
    }
}

// Sorts the index permutation top down by halves; equal keys keep their order either way.
void MergeSort(uint32_t type, bool descending, const std::vector<SortKey>& keys,
               std::vector<uint32_t>& x_order, std::vector<uint32_t>& x_scratch, uint32_t first,
               uint32_t count) {
    if (count < 2) return;
    // An odd count puts the extra entry in the right half: 5 splits into 2 and 3.
    uint32_t half = count / 2;
    MergeSort(type, descending, keys, x_order, x_scratch, first, half);
    MergeSort(type, descending, keys, x_order, x_scratch, first + half, count - half);
    uint32_t left = first, right = first + half, left_end = first + half, end = first + count;
    uint32_t out = first;
    while (left < left_end && right < end) {
        int32_t order = Compare(type, keys[x_order[left]], keys[x_order[right]]);
        // A tie takes the left entry, the earlier one, in both directions. Descending keys 3, 1, 3
        // give the order 0, 2, 1; reversing an ascending result instead would put index 2 before
        // index 0.
        bool take_left = descending ? order >= 0 : order <= 0;
        x_scratch[out++] = take_left ? x_order[left++] : x_order[right++];
    }
    while (left < left_end)
        x_scratch[out++] = x_order[left++];
    while (right < end)
        x_scratch[out++] = x_order[right++];
    // Copied back because the merge one level up reads its halves from x_order.
    for (uint32_t i = first; i < end; ++i)
        x_order[i] = x_scratch[i];
}

// Keys for every value by the rules of the type; false with the status at error.
class KeyMaker {
public:
    // Holds the context by reference, so it must not outlive it. One maker serves a whole sort:
    // the collator is created at the first international key and reused for the rest, so that
    // their bytes can be compared with each other.
    KeyMaker(QVExecContext& context, uint32_t type, QVStringCompareOption options)
        : context_(context), type_(type), options_(options) {}
    ~KeyMaker() {
        if (collator_ != nullptr) QVCollatorRelease(collator_);
    }

    // lowered: the keyed-item rule (lowered by the locale) rather than the list rule (folded).
    bool Make(QVValueRef value, bool lowered, SortKey& r_key) {
        switch (type_) {
            case kQVSortTypeNumeric:
                r_key.number = NumberOf(context_, value);
                return true;
            case kQVSortTypeDateTime: {
                double seconds;
                if (value != nullptr && QVSortDateTimeSeconds(context_, value, seconds)) {
                    r_key.number = seconds;
                    return true;
                }
                // A false answer by itself means the value is no date, and it sorts lowest, as a
                // missing value does. Only an error left in the context fails the sort.
                if (context_.HasError()) return false;
                r_key.number = kQVSortLowestReal;
                return true;
            }
            case kQVSortTypeBinary:
                return BytesOf(context_, value, r_key.bytes);
            case kQVSortTypeInternational:
                if (collator_ == nullptr &&
                    !QVLocaleCreateCollator(
                        QVBasicLocale, QVLocaleCollateFlagsForCompareOption(options_), collator_))
                    return Fail();
                // Fail answers false, so the right side adds the error status without changing the
                // result.
                return CollationKeyOf(context_, collator_, value, r_key.bytes) || Fail();
            default: {
                if (!TextOf(context_, value, r_key.text)) return Fail();
                bool caseless = (options_ & kQVStringCompareCaseless) != 0;
                // Decides whether the text can serve as it is. Keyed items look at the caseless
                // bit alone, so other options do not alter their keys; list values are folded
                // under anything but the exact option.
                if (lowered ? !caseless : options_ == kQVStringCompareExact) {
                    HoldPrefix(r_key);
                    return true;
                }
                QVAutoStringRef copy;
                // Lowering and folding work in place, and the text may be the very string being
                // sorted, so they get a copy.
                if (!QVStringMutableCopy(r_key.text, copy.Out())) return Fail();
                if (!(lowered ? QVStringLowercase(copy, QVBasicLocale)
                              : QVStringFold(copy, options_)))
                    return Fail();
                r_key.text = std::move(copy);
                // Taken from the changed text, so that "Apple" and "apple" share a prefix when
                // case is ignored.
                HoldPrefix(r_key);
                return true;
            }
        }
    }

private:
    // Sets the status but throws nothing; the choice of error code stays with callers such as
    // QVExecSortContainer, which throws 551.
    bool Fail() {
        context_.SetStatus(kQVExecStatusError);
        return false;
    }

    QVExecContext& context_;
    uint32_t type_;
    QVStringCompareOption options_;
    QVCollator* collator_ = nullptr;
};

// Makes r_order[i] the index of the value that belongs at place i: ascending keys 30, 10, 20 give
// 1, 2, 0. Starting from 0, 1, 2 and so on is what lets ties keep their input order. A direction
// other than descending sorts ascending.
bool SortedOrder(uint32_t type, uint32_t direction, const std::vector<SortKey>& keys,
                 std::vector<uint32_t>& r_order) {
    uint32_t count = static_cast<uint32_t>(keys.size());
    r_order.resize(count);
    for (uint32_t i = 0; i < count; ++i)
        r_order[i] = i;
    std::vector<uint32_t> scratch(count);
    MergeSort(type, direction == kQVSortDescending, keys, r_order, scratch, 0, count);
    return true;
}

}  // namespace

extern "C" {

bool QVSortDateTimeSeconds(QVExecContext& context, QVValueRef value, double& r_seconds) {
    return QVDateToSeconds(context, value, r_seconds);
}

bool QVSortValues(QVExecContext& context, uint32_t direction, uint32_t type,
                  const QVValueRef* values, uint32_t count, QVExpression* key_expression,
                  QVValueRef* r_sorted) {
    // List values follow the compare options the context has at this moment; keyed items are given
    // theirs by the caller.
    KeyMaker maker(context, type, context.GetCompareOptions());
    std::vector<SortKey> keys(count);
    for (uint32_t i = 0; i < count; ++i) {
        QVAutoValueRef evaluated;
        if (key_expression != nullptr) evaluated.Reset(EvalKey(context, key_expression, values[i]));
        // A failure here comes before r_sorted is written, so the caller has no references to
        // release.
        if (!maker.Make(evaluated ? evaluated.Get() : values[i], false, keys[i])) return false;
    }
    std::vector<uint32_t> order;
    SortedOrder(type, direction, keys, order);
    // Each index occurs once in the order, so each value gains exactly one reference, duplicates
    // included.
    for (uint32_t i = 0; i < count; ++i)
        r_sorted[i] = QVValueRetain(values[order[i]]);
    return true;
}

// Does not grow the array: x_items must have room for an entry at x_count. The type is not used,
// since keys are converted only in QVSortKeyedItems.
bool QVSortAddItemKey(QVExecContext& context, QVSortKeyedItem* x_items, uint32_t& x_count, uint32_t,
                      QVValueRef item, QVExpression* key_expression, void* pointer) {
    QVValueRef key = nullptr;
    if (key_expression != nullptr)
        key = EvalKey(context, key_expression, item);
    else if (item != nullptr)
        key = QVValueRetain(item);
    // The entry takes over the key's reference. A null key is stored as well and later sorts as
    // empty text or data, or as the lowest number.
    x_items[x_count++] = QVSortKeyedItem{key, pointer};
    return true;
}

bool QVSortKeyedItems(QVExecContext& context, QVSortKeyedItem* x_items, uint32_t count,
                      uint32_t direction, uint32_t type, QVStringCompareOption options) {
    // Returns before any key is made, so a lone entry succeeds even if its key could not be
    // converted.
    if (count < 2) return true;
    KeyMaker maker(context, type, options);
    std::vector<SortKey> keys(count);
    // All keys are made before an entry moves, so a failure leaves the array in its old order.
    for (uint32_t i = 0; i < count; ++i)
        if (!maker.Make(x_items[i].key, true, keys[i])) return false;
    std::vector<uint32_t> order;
    SortedOrder(type, direction, keys, order);
    // Goes through a second array because writing straight into x_items would overwrite entries
    // still to be read. Keys move with their entries, so no reference counts change.
    std::vector<QVSortKeyedItem> sorted(count);
    for (uint32_t i = 0; i < count; ++i)
        sorted[i] = x_items[order[i]];
    for (uint32_t i = 0; i < count; ++i)
        x_items[i] = sorted[i];
    return true;
}

bool QVSortText(QVExecContext& context, QVStringRef text, uint32_t chunk_kind, uint32_t direction,
                uint32_t type, QVExpression* key_expression, QVStringRef& r_sorted) {
    if (QVStringIsEmpty(text)) {
        r_sorted = QVValueRetain(kQVEmptyString);
        return true;
    }
    // Any chunk kind other than item is split at the line delimiter.
    QVStringRef delimiter =
        chunk_kind == kQVChunkKindItem ? context.GetItemDelimiter() : context.GetLineDelimiter();
    uint32_t delimiter_length = QVStringGetLength(delimiter);
    // A match of no length could leave start where it was, and the loop below would not end.
    if (delimiter_length == 0) {
        context.SetStatus(kQVExecStatusError);
        return false;
    }
    // Every piece, an empty last one included.
    std::vector<QVAutoStringRef> pieces;
    uint32_t length = QVStringGetLength(text), start = 0;
    for (;;) {
        QVRange found;
        // When the text ends with a delimiter, start equals length here; nothing more is found,
        // and the last piece is empty.
        bool more = start <= length && QVStringFind(text, QVRange{start, length - start}, delimiter,
                                                    kQVStringCompareExact, found);
        uint32_t end = more ? found.offset : length;
        QVAutoStringRef piece;
        if (!QVStringCopySubstring(text, QVRange{start, end - start}, piece.Out())) {
            context.Throw(kQVExecErrorNoMemory);
            return false;
        }
        pieces.push_back(std::move(piece));
        if (!more) break;
        start = found.offset + found.length;
    }
    // For lines, a trailing delimiter stays at the end and out of the sort.
    bool trailing =
        chunk_kind != kQVChunkKindItem && pieces.size() > 1 && QVStringIsEmpty(pieces.back());
    // With a line feed between lines, "b", "a" and a final delimiter sort to "a", "b" and a final
    // delimiter. Items keep the empty piece: with a comma, "b,a," sorts ascending to ",a,b".
    if (trailing) pieces.pop_back();
    uint32_t count = static_cast<uint32_t>(pieces.size());
    std::vector<QVValueRef> values(count), sorted(count, nullptr);
    // Borrowed pointers: pieces must stay alive and unchanged until the values are sorted.
    for (uint32_t i = 0; i < count; ++i)
        values[i] = pieces[i].Get();
    if (!QVSortValues(context, direction, type, values.data(), count, key_expression,
                      sorted.data()))
        return false;
    QVAutoStringRef result;
    // The same pieces and delimiters go back in, so the result is as long as the text.
    bool made = QVStringCreateMutable(length, result.Out());
    // Runs to the end even after an append has failed, because each sorted reference still has to
    // be released.
    for (uint32_t i = 0; i < count; ++i) {
        if (made && i > 0) made = QVStringAppend(result, delimiter);
        if (made) made = QVStringAppend(result, static_cast<QVStringRef>(sorted[i]));
        QVValueRelease(sorted[i]);
    }
    if (made && trailing) made = QVStringAppend(result, delimiter);
    // Success uses up the reference in result, so Take below drops it without a second release.
    if (!made || !QVStringCopyAndRelease(result, r_sorted)) {
        context.Throw(kQVExecErrorNoMemory);
        return false;
    }
    (void)result.Take();
    return true;
}

bool QVExecSortCards(QVExecContext& context, QVObject* stack, uint32_t direction, uint32_t type,
                     QVExpression* key_expression, bool marked_only) {
    if (stack == nullptr) stack = QVHost().GetDefaultStack();
    // The kind is asked only of a stack that exists, and the host does the sorting itself;
    // whichever test fails, the caller sees the same 551.
    if (stack == nullptr || QVHost().GetKind(stack) != kQVObjectKindStack ||
        !QVHost().SortCards(stack, context, direction, type, key_expression, marked_only)) {
        context.Throw(kQVExecErrorSortContainer);
        return false;
    }
    return true;
}

bool QVExecSortContainer(QVExecContext& context, QVContainer& container, uint32_t chunk_kind,
                         uint32_t direction, uint32_t type, QVExpression* key_expression) {
    QVAutoValueRef value;
    QVAutoStringRef text, sorted;
    // Stops at the first step that fails, so a container that cannot be read or sorted is not
    // written to.
    bool done =
        container.CopyValue(context, value.Out()) && context.ConvertToString(value, text.Out()) &&
        QVSortText(context, text, chunk_kind, direction, type, key_expression, sorted.Out());
    // Text already in order is not put back. The comparison is exact, since lines that differ only
    // in case may have changed places.
    if (done && !QVStringIsEqualTo(text, sorted, kQVStringCompareExact))
        done = container.PutValue(context, sorted, 0);
    if (done) return true;
    // Follows any error a step has thrown itself, such as no memory from QVSortText.
    context.Throw(kQVExecErrorSortContainer);
    return false;
}

}  // extern "C"
