// Caseless binary search over the keyword and constant tables.
#include "engine/script/keywords.h"

namespace {

// Compares folded token bytes with a row's text over exactly the token's length; a row text
// that goes on past the token is greater.
inline int CompareRow(const unsigned char* token, uint32_t length, const char* row) {
    auto r = reinterpret_cast<const unsigned char*>(row);
    for (uint32_t i = 0; i < length; ++i) {
        if (r[i] == 0) return 1;  // the row ended first: the token is greater
        if (token[i] != r[i]) return token[i] < r[i] ? -1 : 1;
    }
    return r[length] == 0 ? 0 : -1;
}

template <typename Entry, typename TextOf>
const Entry* Search(const Entry* rows, uint16_t count, const char* text, uint32_t length,
                    TextOf text_of) {
    if (length == 0 || length > kQVKeywordLongestText) return nullptr;
    auto token = reinterpret_cast<const unsigned char*>(text);
    uint16_t low = 0, high = count;
    while (low < high) {
        uint16_t middle = uint16_t(low + (high - low) / 2);
        int order = CompareRow(token, length, text_of(rows[middle]));
        if (order == 0) return &rows[middle];
        if (order < 0)
            high = middle;
        else
            low = uint16_t(middle + 1);
    }
    return nullptr;
}

// Folds into the buffer; false when the text is too long for any row.
bool Fold(const char* text, uint32_t length, char* r_folded) {
    if (length > kQVKeywordLongestText) return false;
    for (uint32_t i = 0; i < length; ++i)
        r_folded[i] = QVKeywordFoldChar(text[i]);
    return true;
}

const char* RowText(const QVKeywordEntry& row) {
    return row.Text();
}
const char* ConstantName(const QVConstantEntry& row) {
    return row.name;
}

}  // namespace

const QVKeywordEntry* QVKeywordTableLookupFolded(uint16_t table, const char* text,
                                                 uint32_t length) {
    if (table >= kQVKeywordTableCount || length == 0) return nullptr;
    // Only the rows that share the first byte can match.
    const uint16_t* starts = kQVKeywordTableFirstByteStarts[table];
    auto first = static_cast<unsigned char>(text[0]);
    uint16_t begin = starts[first], end = starts[first + 1];
    return Search(kQVKeywordTables[table] + begin, uint16_t(end - begin), text, length, RowText);
}

const QVConstantEntry* QVConstantTableLookupFolded(const char* text, uint32_t length) {
    return Search(kQVConstantTable, kQVConstantTableCount, text, length, ConstantName);
}

const QVKeywordEntry* QVKeywordTableLookup(uint16_t table, const char* text, uint32_t length) {
    char folded[256];
    if (!Fold(text, length, folded)) return nullptr;
    return QVKeywordTableLookupFolded(table, folded, length);
}

const QVConstantEntry* QVConstantTableLookup(const char* text, uint32_t length) {
    char folded[256];
    if (!Fold(text, length, folded)) return nullptr;
    return QVConstantTableLookupFolded(folded, length);
}
