// The three factories that make syntax nodes from keyword ids. Until the command, function and
// operator classes exist they make plain nodes: a statement for every command id, an expression
// for every built-in function id, and an expression with the operator's binding rank.
#pragma once

#include <cstdint>

#include "engine/script/expression.h"
#include "engine/script/statement.h"

extern "C" {

// A new statement for a command id of the command table; the caller owns it. Null only when
// memory runs out.
QVStatement* QVNewStatement(uint16_t id);
// A new function node for a function id of the factor table, or null for an id with no class.
QVExpression* QVNewFunction(uint16_t id);
// A new operator node with the binding rank of the operator id (1 to 29); an unknown id gives
// a plain expression of rank 14.
QVExpression* QVNewOperator(uint16_t id);

}  // extern "C"
