// Caseless binary search over the keyword and constant tables.
#include "engine/script/keywords.h"

namespace {

// Compares folded token bytes with a row's text over exactly the token's length; a row text
// that goes on past the token is greater.
int CompareRow(const char* token, uint32_t length, const char* row) {
    for (uint32_t i = 0; i < length; ++i) {
        auto t = static_cast<unsigned char>(token[i]);
        if (t >= 'A' && t <= 'Z') t = static_cast<unsigned char>(t - 'A' + 'a');
        auto r = static_cast<unsigned char>(row[i]);
        if (r == 0) return 1;  // the row ended first: the token is greater
        if (t != r) return t < r ? -1 : 1;
    }
    return row[length] == '\0' ? 0 : -1;
}

template <typename Entry, typename TextOf>
const Entry* Search(const Entry* rows, uint16_t count, const char* text, uint32_t length,
                    TextOf text_of) {
    if (length == 0 || length > kQVKeywordLongestText) return nullptr;
    uint16_t low = 0, high = count;
    while (low < high) {
        uint16_t middle = uint16_t(low + (high - low) / 2);
        int order = CompareRow(text, length, text_of(rows[middle]));
        if (order == 0) return &rows[middle];
        if (order < 0)
            high = middle;
        else
            low = uint16_t(middle + 1);
    }
    return nullptr;
}

}  // namespace

const QVKeywordEntry* QVKeywordTableLookup(uint16_t table, const char* text, uint32_t length) {
    if (table >= kQVKeywordTableCount) return nullptr;
    return Search(kQVKeywordTables[table], kQVKeywordTableCounts[table], text, length,
                  [](const QVKeywordEntry& row) { return row.text; });
}

const QVConstantEntry* QVConstantTableLookup(const char* text, uint32_t length) {
    return Search(kQVConstantTable, kQVConstantTableCount, text, length,
                  [](const QVConstantEntry& row) { return row.name; });
}
