// matchText, matchChunk and replaceText through the regular-expression cache.
#include <memory>

#include "engine/exec/regex.h"
#include "engine/exec/strings.h"
#include "engine/script/exec_context.h"
#include "engine/script/expression.h"
#include "foundation/auto_ref.h"
#include "foundation/string.h"
#include "foundation/string_index.h"

namespace {

// Matches a text against a regular expression and gives the captured text, the captured positions
// or the text with its matches replaced. The two match functions share RunMatch and fill an array
// of outputs supplied by the caller, one slot or one pair of slots for each group. When an output
// cannot be made, those already made are released and the slots set to null, so the caller owns
// the outputs only after success. Replacing runs its own loop over the text's code units. Patterns
// are compiled case-sensitively, and one that does not compile throws.
bool NoMemory(QVExecContext& context) {
    context.Throw(kQVExecErrorNoMemory);
    return false;
}

// Null slots are passed over, so a partly filled array can be given as long as its unfilled slots
// are null.
void ReleaseOutputs(QVStringRef* outputs, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        if (outputs[i] != nullptr) QVValueRelease(outputs[i]);
        outputs[i] = nullptr;
    }
}

// The shared empty string is retained, so every output holds a reference that can be released in
// the same way.
bool CreateEmpty(QVStringRef& r_text) {
    r_text = QVValueRetain(kQVEmptyString);
    return true;
}

// Compiles the pattern case-sensitively and matches it anywhere in the text.
bool RunMatch(QVExecContext& context, QVStringRef text, QVStringRef pattern,
              std::unique_ptr<QVRegexMatch>& r_match, bool& r_matched) {
    r_match.reset(QVRegexCompile(pattern, true));
    if (r_match == nullptr) {
        context.Throw(kQVExecErrorRegexPattern);
        return false;
    }
    r_matched = r_match->Exec(text, QVRange{0, QVStringGetLength(text)});
    return true;
}

bool CreateDecimal(uint32_t number, QVStringRef& r_text) {
    return QVStringFormat(r_text, "%u", number);
}

}  // namespace

extern "C" {

bool QVStringsEvalMatchText(QVExecContext& context, QVStringRef text, QVStringRef pattern,
                            QVStringRef* r_outputs, uint32_t count, bool& r_matched) {
    std::unique_ptr<QVRegexMatch> match;
    bool matched;
    if (!RunMatch(context, text, pattern, match, matched)) return false;
    for (uint32_t k = 1; k <= count; ++k) {
        // Slot k gets group k, and the remainder keeps the index inside the arrays of starts and
        // ends. Slot number kQVRegexCaptureCount wraps round to group 0, the whole match.
        uint32_t group = k % kQVRegexCaptureCount;
        QVStringRef& slot = r_outputs[k - 1];
        bool made;
        // A negative start marks a group that took no part in the match; it gives empty text, as
        // does every group when nothing matched.
        if (matched && match->starts[group] >= 0) {
            QVRange range{static_cast<uint32_t>(match->starts[group]),
                          static_cast<uint32_t>(match->ends[group] - match->starts[group])};
            made = QVStringCopySubstring(text, range, slot);
        } else {
            made = CreateEmpty(slot);
        }
        if (!made) {
            // The failed slot holds nothing to release. Only the k - 1 slots before it do, and the
            // later ones have not been written.
            slot = nullptr;
            ReleaseOutputs(r_outputs, k - 1);
            return NoMemory(context);
        }
    }
    r_matched = matched;
    return true;
}

bool QVStringsEvalMatchChunk(QVExecContext& context, QVStringRef text, QVStringRef pattern,
                             QVStringRef* r_outputs, uint32_t count, bool& r_matched) {
    std::unique_ptr<QVRegexMatch> match;
    bool matched;
    if (!RunMatch(context, text, pattern, match, matched)) return false;
    // Clearing every slot first lets a failure in the middle of a pair release the whole array.
    for (uint32_t i = 0; i < count; ++i)
        r_outputs[i] = nullptr;
    for (uint32_t i = 0; i < count; i += 2) {
        // Slots 0 and 1 belong to group 1, slots 2 and 3 to group 2, wrapping as in the text form.
        uint32_t group = (i / 2 + 1) % kQVRegexCaptureCount;
        bool made;
        // A last slot without a partner cannot hold a pair, so it gets empty text even if its
        // group matched.
        if (matched && match->starts[group] >= 0 && i + 1 < count) {
            QVRange units{static_cast<uint32_t>(match->starts[group]),
                          static_cast<uint32_t>(match->ends[group] - match->starts[group])};
            QVRange characters;
            // Mapping code units to characters never fails.
            (void)QVStringUnmapGraphemeIndices(text, units, characters);
            // First and last character, counted from 1: an offset of 3 and a length of 4 give "4"
            // and "7". An empty group at offset 3 gives "4" and "3", the last before the first.
            made = CreateDecimal(characters.offset + 1, r_outputs[i]) &&
                   CreateDecimal(characters.offset + characters.length, r_outputs[i + 1]);
        } else {
            made = CreateEmpty(r_outputs[i]) && (i + 1 >= count || CreateEmpty(r_outputs[i + 1]));
        }
        if (!made) {
            ReleaseOutputs(r_outputs, count);
            return NoMemory(context);
        }
    }
    r_matched = matched;
    return true;
}

bool QVStringsEvalReplaceText(QVExecContext& context, QVStringRef text, QVStringRef pattern,
                              QVStringRef replacement, QVStringRef& r_result) {
    std::unique_ptr<QVRegexMatch> match(QVRegexCompile(pattern, true));
    if (match == nullptr) {
        context.Throw(kQVExecErrorReplaceTextPattern);
        return false;
    }
    QVAutoStringRef result;
    if (!QVStringCreateMutable(0, result.Out())) return NoMemory(context);
    // Each search starts on the rest of the text, where "^" would match again. With this,
    // replacing "^a" by "b" in "aaa" gives "baa" and not "bbb".
    bool once = QVStringGetLength(pattern) > 0 && QVStringGetCharAtIndex(pattern, 0) == u'^';
    uint32_t length = QVStringGetLength(text);
    // The code units once: fetching them for every match would copy the text each time.
    char16_t* owned = nullptr;
    const char16_t* units = QVStringGetCharPtr(text, owned);
    if (units == nullptr) return NoMemory(context);
    // The units may lie in the owned buffer, so it has to live until the loop is done; this frees
    // it on every return from here on.
    QVScopeExit free_units([&]() { QVMemoryDeallocate(owned); });
    uint32_t position = 0;
    while (position < length && match->ExecUnits(units + position, length - position)) {
        if (match->ends[0] == match->starts[0]) break;  // an empty match would never advance
        // The match's offsets count from where the search began. With a position of 3, a start of
        // 2 and an end of 4, the match starts at 5 and the next search at 7.
        uint32_t start = position + static_cast<uint32_t>(match->starts[0]);
        // The replacement goes in literally; nothing in it refers to captured groups.
        if (!QVStringAppendSubstring(result.Get(), text, QVRange{position, start - position}) ||
            !QVStringAppend(result.Get(), replacement))
            return NoMemory(context);
        position += static_cast<uint32_t>(match->ends[0]);
        if (once) break;
    }
    // The rest after the last match, or the whole text when nothing matched.
    if (!QVStringAppendSubstring(result.Get(), text, QVRange{position, length - position}))
        return NoMemory(context);
    if (!QVStringCopyAndRelease(result.Get(), r_result)) return NoMemory(context);
    (void)result.Take();
    return true;
}

}  // extern "C"
