// Statement, function and operator factories.
#include "engine/syntax/factories.h"

#include <new>

#include "engine/script/keywords.h"

namespace {

// Binding rank of each operator id; 0 marks an id that is no operator.
constexpr uint8_t kOperatorRanks[30] = {
    0,
    1,   // grouping parenthesis
    13,  // not
    13,  // bitnot
    12,  // power
    13,  // there is
    11,  // times
    11,  // divide
    11,  // div
    11,  // mod
    10,  // plus
    10,  // minus
    9,   // concatenate
    9,   // concatenate with space
    8,   // less than
    8,   // less than or equal
    8,   // greater than or equal
    8,   // greater than
    8,   // contains
    7,   // not equal
    7,   // equal
    7,   // is
    6,   // bitand
    5,   // bitxor
    4,   // bitor
    3,   // and
    2,   // or
    11,  // wrap
    8,   // begins with
    8,   // ends with
};

bool IsFunctionId(uint16_t id) {
    const QVKeywordEntry* rows = kQVKeywordTables[kQVKeywordTableFactor];
    for (uint16_t i = 0; i < kQVKeywordTableCounts[kQVKeywordTableFactor]; ++i)
        if (rows[i].keyword_class == kQVKeywordClassFunction && rows[i].id == id) return true;
    return false;
}

}  // namespace

extern "C" {

QVStatement* QVStatementCreate(uint16_t) {
    return new (std::nothrow) QVStatement;
}

QVExpression* QVFunctionCreate(uint16_t id) {
    if (!IsFunctionId(id)) return nullptr;
    return new (std::nothrow) QVExpression;
}

QVExpression* QVOperatorCreate(uint16_t id) {
    auto node = new (std::nothrow) QVExpression;
    if (node != nullptr && id < sizeof kOperatorRanks && kOperatorRanks[id] != 0)
        node->rank = kOperatorRanks[id];
    return node;
}

}  // extern "C"
