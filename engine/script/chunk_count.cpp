// Counting chunks: "the number of lines of tText", "the number of card buttons".
#include "engine/script/chunk_count.h"

#include <new>

#include "engine/script/chunk.h"
#include "engine/script/error_list.h"
#include "engine/script/exec_context.h"
#include "engine/script/exec_value.h"
#include "engine/script/keywords.h"
#include "engine/script/tokenizer.h"

// The count owns its target. The target is still null when Parse gave up before making one, and
// delete accepts that.
QVChunkCount::~QVChunkCount() {
    delete target_;
}

// Gives 1 once the target is made, 0 on failure, and kQVChunkCountNotCounting with the tokenizer
// back where it began when the words turn out not to count chunks.
uint32_t QVChunkCount::Parse(QVTokenizer& tokenizer, bool) {
    SetPosition(tokenizer);
    QVTokenizer start;
    start.Assign(tokenizer);
    // Code 0 is for lack of memory: Parse then fails without recording an error.
    auto fail = [&](uint32_t code) {
        if (code != 0) gQVParseErrors->AddAtToken(code, tokenizer);
        return 0u;
    };
    auto not_counting = [&]() {
        tokenizer.Assign(start);
        return kQVChunkCountNotCounting;
    };
    uint32_t token_class;
    const QVKeywordEntry* entry;
    if (tokenizer.SkipToken(kQVKeywordTableFactor, kQVKeywordClassOf, 0) != kQVTokenStatusToken)
        return not_counting();
    if (tokenizer.NextToken(token_class) != kQVTokenStatusToken ||
        tokenizer.LookupKeyword(kQVKeywordTableFactor, entry) != kQVTokenStatusToken)
        return not_counting();
    if (entry->keyword_class == kQVKeywordClassChunk &&
        (entry->id == kQVChunkKindCard || entry->id == kQVChunkKindBackground)) {
        // "card buttons", "bg fields": the layer of the controls counted.
        uint32_t outer = entry->id;
        uint32_t status = tokenizer.NextToken(token_class);
        if (status != kQVTokenStatusToken) return fail(kQVParseErrorCountNoPlural);
        // Kinds above group are taken after the layer word: "card buttons" (50) goes on, while
        // "card groups" (48) or a "card" followed by no plural rewinds and is not a count.
        if (tokenizer.LookupKeyword(kQVKeywordTableFactor, entry) != kQVTokenStatusToken ||
            entry->keyword_class != kQVKeywordClassPluralChunk || entry->id <= kQVChunkKindGroup)
            return not_counting();
        outer_kind_ = outer;
    } else if (entry->keyword_class != kQVKeywordClassPluralChunk) {
        return not_counting();
    }
    kind_ = entry->id;
    if (kind_ == kQVChunkKindMarkedCards) {
        if (tokenizer.NextToken(token_class) != kQVTokenStatusToken ||
            tokenizer.LookupKeyword(kQVKeywordTableFactor, entry) != kQVTokenStatusToken ||
            entry->keyword_class != kQVKeywordClassPluralChunk || entry->id != kQVChunkKindCard)
            return fail(kQVParseErrorCountNoPlural);
    }
    QVTokenizer before;
    before.Assign(tokenizer);
    uint32_t status = tokenizer.NextToken(token_class);
    bool of =
        status == kQVTokenStatusToken &&
        tokenizer.LookupKeyword(kQVKeywordTableFactor, entry) == kQVTokenStatusToken &&
        (entry->keyword_class == kQVKeywordClassOf || entry->keyword_class == kQVKeywordClassIn);
    bool text = QVChunkKindIsText(kind_) || kind_ == kQVChunkKindElement;
    // Text chunks and elements need something to be counted in, so "the number of words" alone
    // fails. "The number of buttons" gets a chunk without parts, which QVChunk::Count takes as the
    // default stack.
    if (!of) {
        if (text)
            return fail(status == kQVTokenStatusToken ? kQVParseErrorCountTextWithoutOf
                                                      : kQVParseErrorCountNoTarget);
        // The token read while looking for "of" belongs to whatever follows the count, so it is
        // given back.
        tokenizer.Assign(before);
        target_ = new (std::nothrow) QVChunk(false);
        return target_ != nullptr ? 1 : fail(0);
    }
    // A "the" after "of" is read by the target itself.
    target_ = new (std::nothrow) QVChunk(false);
    if (target_ == nullptr) return fail(0);
    if (target_->Parse(tokenizer, false) != 1) return fail(kQVParseErrorCountBadTarget);
    return 1;
}

void QVChunkCount::Eval(QVExecContext& context, QVExecValue& r_value) {
    r_value = QVExecValueEmpty();
    uint32_t count;
    // The number is stored on success alone; on failure the value stays empty and the status is
    // put at error, also when there is no target.
    if (target_ == nullptr || !target_->Count(context, kind_, outer_kind_, count)) {
        context.SetStatus(kQVExecStatusError);
        return;
    }
    r_value.uint_value = count;
    r_value.kind = kQVExecValueKindUInt;
}
