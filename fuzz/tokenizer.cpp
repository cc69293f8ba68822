// The tokenizer over a whole script: the first byte chooses the text's form (UTF-8, native,
// UTF-16 little-endian), and every token, line end and failed read is taken as tokenize does.
#include "engine/script/tokenizer.h"
#include "engine/script/error_list.h"
#include "foundation/auto_ref.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzStartFoundation();
    if (size == 0) return 0;
    static const bool lists = QVScriptErrorListsCreate();
    if (!lists) std::abort();
    gQVParseErrors->Clear();
    QVAutoStringRef script(FuzzCreateString(data[0], data + 1, size - 1));
    QVTokenizer tokenizer;
    if (!script || !tokenizer.InitWithObjectAndString(nullptr, nullptr, script)) return 0;
    const QVKeywordEntry* entry;
    for (bool more = true; more;) {
        uint32_t token_class;
        switch (tokenizer.NextToken(token_class)) {
            case kQVTokenStatusToken:
                tokenizer.LookupKeyword(kQVKeywordTableCommand, entry);
                tokenizer.LookupKeyword(kQVKeywordTableFactor, entry);
                break;
            case kQVTokenStatusEndOfScript:
                more = false;
                break;
            default:
                more = tokenizer.SkipLineEnd() != kQVTokenStatusEndOfScript;
                break;
        }
    }
    QVErrorReset();
    return 0;
}
