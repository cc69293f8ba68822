// The shared parsers of statements and statement lists.
#include "engine/script/statement.h"

#include <new>

#include "engine/script/error_list.h"
#include "engine/script/expression.h"
#include "engine/script/keywords.h"
#include "engine/script/parameter.h"
#include "engine/script/tokenizer.h"

namespace {

// Function ids of the modifier words.
enum : uint16_t {
    // An id counts only together with its keyword class: ParseModifierKeys checks for the function
    // class before it compares these values.
    kCommandKeyId = 41,
    kControlKeyId = 47,
    kOptionKeyId = 158,
    kShiftKeyId = 205,
};
constexpr uint16_t kInPrepositionId = 6;
// This id belongs to the chunk class, not the function class, so ParseDelayClause tests for it
// apart from the unit ids.
constexpr uint16_t kSecondOrdinalId = 12;

// Backs up and answers true when the next token is "else".
bool AtElse(QVTokenizer& tokenizer) {
    if (tokenizer.SkipToken(kQVKeywordTableCommand, kQVKeywordClassElse, 0) != kQVTokenStatusToken)
        return false;
    // The skip has consumed the "else"; backing up leaves it for whoever parses the enclosing
    // statement.
    tokenizer.Backup();
    return true;
}

// The end of the script counts as a line end, so the last statement needs no line end after it.
bool IsStatementEnd(uint32_t status) {
    return status == kQVTokenStatusLineEnd || status == kQVTokenStatusEndOfScript;
}

}  // namespace

extern "C" void QVStatementListDelete(QVStatement* first) {
    while (first != nullptr) {
        // The link is read before the delete, since the node's memory is gone afterwards.
        QVStatement* next = first->next;
        delete first;
        first = next;
    }
}

// Returns 1 with the list, which is null when the statement has no parameters, or 0 with r_first
// null and nothing left to free.
uint32_t QVStatement::ParseParameterList(QVTokenizer& tokenizer, QVParameter*& r_first) {
    r_first = nullptr;
    QVParameter** tail = &r_first;
    // Code 0 means fail without adding an entry to the error list.
    auto fail = [&](uint32_t code) {
        if (code != 0) gQVParseErrors->AddAtToken(code, tokenizer);
        QVParameterListDelete(r_first);
        r_first = nullptr;
        return 0u;
    };
    for (bool after_comma = false;;) {
        if (AtElse(tokenizer)) return 1;
        uint32_t token_class;
        uint32_t status = tokenizer.NextToken(token_class);
        if (status == kQVTokenStatusError) return fail(0);
        // An end right after a comma is an error, as in "a,", while an end before the first
        // parameter gives an empty list.
        if (IsStatementEnd(status))
            return after_comma ? fail(kQVParseErrorBadStatementParameter) : 1;
        tokenizer.Backup();
        auto parameter = new (std::nothrow) QVParameter;
        if (parameter == nullptr) return fail(0);
        *tail = parameter;
        // The node is linked before it is parsed, so fail also frees one that is half parsed.
        tail = &parameter->next;
        if (parameter->Parse(tokenizer) != 1) return fail(kQVParseErrorBadStatementParameter);
        if (AtElse(tokenizer)) return 1;
        status = tokenizer.NextToken(token_class);
        // A line end is never consumed by a read.
        if (IsStatementEnd(status)) return 1;
        if (status != kQVTokenStatusToken) return fail(kQVParseErrorAfterStatementParameter);
        if (token_class != kQVTokenClassComma) return fail(kQVParseErrorBadListSeparator);
        after_comma = true;
    }
}

// On failure r_mask may still hold the bits of earlier words, so use it only after a 1.
uint32_t QVStatement::ParseModifierKeys(QVTokenizer& tokenizer, uint16_t& r_mask) {
    r_mask = 0;
    for (;;) {
        uint32_t token_class;
        if (tokenizer.NextToken(token_class) != kQVTokenStatusToken) {
            gQVParseErrors->AddAtToken(kQVParseErrorNoModifier, tokenizer);
            return 0;
        }
        const QVKeywordEntry* entry;
        // Zero stands for a word that is not a modifier.
        uint16_t bit = 0;
        if (tokenizer.LookupKeyword(kQVKeywordTableFactor, entry) == kQVTokenStatusToken &&
            entry->keyword_class == kQVKeywordClassFunction) {
            switch (entry->id) {
                case kShiftKeyId:
                    bit = 1;
                    break;
                case kCommandKeyId:
                case kControlKeyId:
                    bit = 2;
                    break;
                case kOptionKeyId:
                    bit = 4;
                    break;
                default:
                    break;
            }
        }
        if (bit == 0) {
            gQVParseErrors->AddAtToken(kQVParseErrorNotModifier, tokenizer);
            return 0;
        }
        // Repeats do no harm: shiftKey, commandKey, controlKey gives 1 | 2 | 2 = 3.
        r_mask |= bit;
        if (AtElse(tokenizer)) return 1;
        uint32_t status = tokenizer.NextToken(token_class);
        // A line end is never consumed by a read.
        if (IsStatementEnd(status)) return 1;
        if (status != kQVTokenStatusToken || token_class != kQVTokenClassComma) {
            gQVParseErrors->AddAtToken(kQVParseErrorBadListSeparator, tokenizer);
            return 0;
        }
    }
}

uint32_t QVStatement::ParseDelayClause(QVTokenizer& tokenizer, QVExpression*& r_expression,
                                       uint16_t& r_unit) {
    r_expression = nullptr;
    r_unit = kQVDelayUnitTicks;
    if (tokenizer.SkipToken(kQVKeywordTableFactor, kQVKeywordClassIn, kInPrepositionId) !=
        kQVTokenStatusToken)
        return 1;
    QVExpression* expression = nullptr;
    if (tokenizer.ParseExpression(false, true, expression) != kQVTokenStatusToken) {
        // A failed parse may have left an expression behind; deleting null does nothing.
        delete expression;
        gQVParseErrors->AddAtToken(kQVParseErrorBadDelay, tokenizer);
        return 0;
    }
    // From here each path returns 1 and the caller holds the expression, with or without a unit
    // word.
    r_expression = expression;
    uint32_t token_class;
    if (tokenizer.NextToken(token_class) != kQVTokenStatusToken) return 1;
    const QVKeywordEntry* entry;
    if (tokenizer.LookupKeyword(kQVKeywordTableFactor, entry) == kQVTokenStatusToken) {
        if (entry->keyword_class == kQVKeywordClassFunction &&
            (entry->id == kQVDelayUnitMilliseconds || entry->id == kQVDelayUnitSeconds ||
             entry->id == kQVDelayUnitTicks)) {
            r_unit = entry->id;
            return 1;
        }
        // The keyword table also gives a chunk class word with this id; after a delay it is taken
        // as the seconds unit, 192.
        if (entry->keyword_class == kQVKeywordClassChunk && entry->id == kSecondOrdinalId) {
            r_unit = kQVDelayUnitSeconds;
            return 1;
        }
    }
    // The word is no unit, so it goes back for the caller and the unit stays ticks.
    tokenizer.Backup();
    return 1;
}

extern "C" {

void QVExecRequestAbort(void) {
    // Relaxed order is enough for the flag itself, but it publishes no other data to the thread
    // that reads it.
    gQVAbortRequested.store(true, std::memory_order_relaxed);
}

void QVExecClearAbort(void) {
    gQVAbortRequested.store(false, std::memory_order_relaxed);
}

}  // extern "C"
