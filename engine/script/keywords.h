// The fixed vocabulary of the script language: 34 sorted keyword tables and the constant table.
// The tables themselves are generated from keywords.txt by scripts/gen-keyword-tables. Ids are
// the contract between the parsers and the syntax classes the factories create, and are unique
// only within one class of one table.
#pragma once

#include <cstdint>

// Every row's text, each ended by a zero byte. Rows hold offsets into it rather than pointers,
// so the tables are constant data the loader has nothing to relocate in.
extern const char kQVKeywordTexts[];

// One row of a keyword table: lower-case native text, keyword class and id.
struct QVKeywordEntry {
    uint32_t text_offset;
    uint32_t keyword_class;
    uint16_t id;
    const char* Text() const { return kQVKeywordTexts + text_offset; }
};

enum QVKeywordClass : uint32_t {
    kQVKeywordClassPlain = 0,
    kQVKeywordClassHandlerKind = 3,
    kQVKeywordClassCommand = 4,
    kQVKeywordClassCase = 5,
    kQVKeywordClassCatch = 6,
    kQVKeywordClassDefault = 7,
    kQVKeywordClassThen = 8,
    kQVKeywordClassElse = 9,
    kQVKeywordClassEnd = 10,  // also the word "tool" of the tool table
    kQVKeywordClassThe = 12,
    kQVKeywordClassChunk = 13,
    kQVKeywordClassFinally = 14,
    kQVKeywordClassFunction = 15,
    kQVKeywordClassTool = 16,
    kQVKeywordClassUnaryOperator = 17,
    kQVKeywordClassBinaryOperator = 18,
    kQVKeywordClassPlusOrMinus = 19,
    kQVKeywordClassOpenParenthesis = 20,
    kQVKeywordClassCloseParenthesis = 21,
    kQVKeywordClassProperty = 22,
    kQVKeywordClassPreposition = 23,
    kQVKeywordClassOf = 24,
    kQVKeywordClassIn = 25,
    kQVKeywordClassTo = 26,
    kQVKeywordClassFrom = 27,
    kQVKeywordClassPluralChunk = 28,
    kQVKeywordClassDeclaration = 29,
    kQVKeywordClassVisualEffect = 30,
    kQVKeywordClassHeaderOption = 31,
};

// The tables by index.
enum QVKeywordTableIndex : uint16_t {
    kQVKeywordTableSocket = 0,
    kQVKeywordTableRequest = 1,
    kQVKeywordTableDialog = 2,
    kQVKeywordTableCommand = 3,
    kQVKeywordTableConvert = 4,
    kQVKeywordTableEncrypt = 5,
    kQVKeywordTableExit = 6,
    kQVKeywordTableExport = 7,
    kQVKeywordTableFactor = 8,
    kQVKeywordTableFind = 9,
    kQVKeywordTableFlip = 10,
    kQVKeywordTableGo = 11,
    kQVKeywordTableHandler = 12,
    kQVKeywordTableInsert = 13,
    kQVKeywordTableLock = 14,
    kQVKeywordTableMark = 15,
    kQVKeywordTableOpenMode = 16,
    kQVKeywordTableWait = 17,
    kQVKeywordTableOpenTarget = 18,
    kQVKeywordTablePlay = 19,
    kQVKeywordTableRecord = 20,
    kQVKeywordTableRepeat = 21,
    kQVKeywordTableReset = 22,
    kQVKeywordTableShow = 23,
    kQVKeywordTableSort = 24,
    kQVKeywordTableSecureSocket = 25,
    kQVKeywordTableStart = 26,
    kQVKeywordTableOption = 27,
    kQVKeywordTableThereIs = 28,
    kQVKeywordTableTool = 29,
    kQVKeywordTableUnit = 30,
    kQVKeywordTableIsA = 31,
    kQVKeywordTableVisualEffect = 32,
    kQVKeywordTablePut = 33,
    kQVKeywordTableCount = 34,
};

enum QVConstantKind : uint32_t {
    kQVConstantKindReal = 0,
    kQVConstantKindInteger = 1,
    kQVConstantKindString = 2,
    kQVConstantKindNul = 3,  // one character whose code is 0
    kQVConstantKindEmpty = 4,
    kQVConstantKindTrue = 5,
    kQVConstantKindFalse = 6,
    kQVConstantKindInfinity = 7,
};

// One row of the constant table; the value field is read by kind (real, integer or string).
struct QVConstantEntry {
    const char* name;
    uint32_t kind;
    union {
        double real;
        int32_t integer;
        const char* string;
    } value;
};

extern const QVKeywordEntry* const kQVKeywordTables[kQVKeywordTableCount];
extern const uint16_t kQVKeywordTableCounts[kQVKeywordTableCount];
// For each table and byte b, the first row whose text begins with b or a greater byte; entry
// 256 is the row count.
extern const uint16_t kQVKeywordTableFirstByteStarts[kQVKeywordTableCount][257];
extern const QVConstantEntry kQVConstantTable[];
extern const uint16_t kQVConstantTableCount;
// No row is longer, so a longer token needs no search.
extern const uint32_t kQVKeywordLongestText;

// Lookups fold upper-case ASCII letters to lower case, and only those.
inline char QVKeywordFoldChar(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

// The row of the table whose text equals the native text with ASCII letters folded to lower
// case, or null; an empty text or an unknown table finds nothing.
const QVKeywordEntry* QVKeywordTableLookup(uint16_t table, const char* text, uint32_t length);
// The constant row of that name, by the same rule.
const QVConstantEntry* QVConstantTableLookup(const char* text, uint32_t length);
// The same for text already folded with QVKeywordFoldChar.
const QVKeywordEntry* QVKeywordTableLookupFolded(uint16_t table, const char* text, uint32_t length);
const QVConstantEntry* QVConstantTableLookupFolded(const char* text, uint32_t length);
