// The sorting engine of the "sort" command: lists of values (lines and items of containers and
// fields) and keyed items (cards, paragraphs, objects by layer), by text, binary, numeric,
// international and dateTime keys, with a stable top-down merge in both directions.
#pragma once

#include <cstdint>

#include "foundation/string.h"

class QVContainer;
class QVExecContext;
class QVObject;
class QVExpression;

enum : uint32_t {
    kQVExecErrorSortContainer = 551,
};

// The keyword values of the sort command.
enum QVSortType : uint32_t {
    kQVSortTypeText = 7,
    kQVSortTypeBinary = 8,
    kQVSortTypeNumeric = 9,
    kQVSortTypeInternational = 10,
    kQVSortTypeDateTime = 11,
};

enum QVSortDirection : uint32_t {
    kQVSortAscending = 12,
    kQVSortDescending = 13,
};

// The key of a numeric or dateTime sort that has no number: the lowest real.
constexpr double kQVSortLowestReal = -1.7976931348623157e308;

struct QVSortKeyedItem {
    QVValueRef key;  // owned; none when the key could not be evaluated
    void* item;      // not owned
};

extern "C" {

// The values in sorted order into r_sorted (count new references); the key expression, when
// given, is evaluated with "each" set to each value, the value itself standing in where it
// fails. False with the status at error when a key cannot be made.
[[nodiscard]] bool QVSortValues(QVExecContext& context, uint32_t direction, uint32_t type,
                                const QVValueRef* values, uint32_t count,
                                QVExpression* key_expression, QVValueRef* r_sorted);

// Appends {key, item} at x_count: the key expression's value (with "each" set to the item when
// one is given) or the item itself. False only when memory runs out.
[[nodiscard]] bool QVSortAddItemKey(QVExecContext& context, QVSortKeyedItem* x_items,
                                    uint32_t& x_count, uint32_t type, QVValueRef item,
                                    QVExpression* key_expression, void* pointer);
// Sorts the entries in place; the caller releases their keys afterwards.
[[nodiscard]] bool QVSortKeyedItems(QVExecContext& context, QVSortKeyedItem* x_items,
                                    uint32_t count, uint32_t direction, uint32_t type,
                                    QVStringCompareOption options);

// The lines (or items, for chunk kind 64) of the text sorted and joined by the delimiter; for
// lines a trailing delimiter stays at the end. An empty delimiter fails with the status only.
[[nodiscard]] bool QVSortText(QVExecContext& context, QVStringRef text, uint32_t chunk_kind,
                              uint32_t direction, uint32_t type, QVExpression* key_expression,
                              QVStringRef& r_sorted);
// The container's text sorted and put back when it changed; 551 on a failure.
[[nodiscard]] bool QVExecSortContainer(QVExecContext& context, QVContainer& container,
                                       uint32_t chunk_kind, uint32_t direction, uint32_t type,
                                       QVExpression* key_expression);

// The cards of the stack (none: the default stack) ordered by the key (direction 12 ascending,
// 13 descending), only the marked ones keyed when asked; 551 when there is no stack or key.
[[nodiscard]] bool QVExecSortCards(QVExecContext& context, QVObject* stack, uint32_t direction,
                                   uint32_t type, QVExpression* key_expression, bool marked_only);

// The seconds of a date recognised in the text; false when it is none.
[[nodiscard]] bool QVSortDateTimeSeconds(QVExecContext& context, QVValueRef value,
                                         double& r_seconds);

}  // extern "C"
