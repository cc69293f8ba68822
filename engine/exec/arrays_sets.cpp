// combine, split and the set operations on arrays.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/exec/arrays.h"
#include "engine/script/exec_context.h"
#include "engine/script/expression.h"
#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/convert.h"
#include "foundation/name.h"
#include "foundation/native.h"
#include "foundation/string.h"
#include "foundation/string_split.h"

namespace {

bool NoMemory(QVExecContext& context) {
    context.Throw(kQVExecErrorNoMemory);
    return false;
}

bool IsArray(QVValueRef value) {
    return value != nullptr && QVValueGetTypeCode(value) == kQVValueTypeCodeArray;
}

struct Element {
    QVNameRef key;     // borrowed from the array
    QVValueRef value;  // borrowed
};

// The elements in storage order.
std::vector<Element> ElementsOf(QVArrayRef array) {
    std::vector<Element> elements;
    elements.reserve(QVArrayGetCount(array));
    uintptr_t position = 0;
    Element element;
    while (QVArrayIterate(array, position, element.key, element.value))
        elements.push_back(element);
    return elements;
}

// A key's text held for sorting, with its native characters when it is stored native.
struct SortedElement {
    Element element;
    QVStringRef text;
    const char* native;
    uint32_t length;
    // The first four code units, 16 bits each from the top, zeros after a shorter key: most
    // comparisons end here without touching the text.
    uint64_t prefix;
};

char16_t UnitAt(const SortedElement& e, uint32_t i) {
    if (e.native == nullptr) return QVStringGetCharAtIndex(e.text, i);
    auto byte = static_cast<unsigned char>(e.native[i]);
    return byte < 0x80 ? char16_t(byte) : QVNativeCharToUnicode(e.native[i]);
}

bool KeyTextBefore(const SortedElement& a, const SortedElement& b) {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    uint32_t common = std::min(a.length, b.length);
    for (uint32_t i = 0; i < common; ++i) {
        char16_t x = UnitAt(a, i), y = UnitAt(b, i);
        if (x != y) return x < y;
    }
    return a.length < b.length;
}

// Sorted by the exact code units of the key texts: 1, 10, 2.
std::vector<Element> ElementsByKeyText(QVArrayRef array) {
    std::vector<SortedElement> sorted;
    sorted.reserve(QVArrayGetCount(array));
    for (const Element& element : ElementsOf(array)) {
        QVStringRef text = QVNameGetString(element.key);
        SortedElement e{element, text, QVStringGetNativeCharPtr(text), QVStringGetLength(text), 0};
        for (uint32_t i = 0; i < 4; ++i)
            e.prefix = e.prefix << 16 | (i < e.length ? UnitAt(e, i) : 0);
        sorted.push_back(e);
    }
    std::stable_sort(sorted.begin(), sorted.end(), KeyTextBefore);
    std::vector<Element> elements;
    elements.reserve(sorted.size());
    for (const SortedElement& e : sorted)
        elements.push_back(e.element);
    return elements;
}

// The runs of the text between delimiters found under the options; a final delimiter adds no
// empty run when `drop_final` is set. The empty text has no runs.
bool Runs(QVStringRef text, QVStringRef delimiter, QVStringCompareOption options, bool drop_final,
          std::vector<QVRange>& r_runs) {
    r_runs.clear();
    uint32_t length = QVStringGetLength(text);
    if (length == 0) return true;
    uint32_t start = 0;
    for (;;) {
        QVRange found;
        bool more = !QVStringIsEmpty(delimiter) && start < length &&
                    QVStringFind(text, QVRange{start, length - start}, delimiter, options, found);
        if (!more) {
            if (start < length || !drop_final) r_runs.push_back(QVRange{start, length - start});
            return true;
        }
        r_runs.push_back(QVRange{start, found.offset - start});
        start = found.offset + found.length;
    }
}

// Appends the element's text (numbers under the number format, arrays as empty).
bool AppendElementText(QVExecContext& context, QVStringRef result, QVValueRef value) {
    QVAutoStringRef text;
    return context.ConvertToString(value, text.Out()) && QVStringAppend(result, text);
}

bool Finish(QVExecContext& context, QVAutoStringRef& x_result, QVStringRef& r_text) {
    if (!QVStringCopyAndRelease(x_result, r_text)) return NoMemory(context);
    (void)x_result.Take();
    return true;
}

bool Fail(QVExecContext& context) {
    if (!context.HasError()) context.SetStatus(kQVExecStatusError);
    return false;
}

enum SetOperation {
    kUnion,
    kUnionRecursively,
    kIntersect,
    kIntersectRecursively,
    kDifference,
    kSymmetricDifference
};

bool SetOperate(QVExecContext& context, SetOperation operation, QVValueRef a, QVValueRef b,
                QVValueRef& r_result) {
    bool a_array = IsArray(a), b_array = IsArray(b);
    if (!a_array || !b_array) {
        QVValueRef pick = a;
        if (!a_array && b_array &&
            (operation == kUnion || operation == kUnionRecursively ||
             operation == kSymmetricDifference))
            pick = b;
        if (a_array && !b_array && (operation == kIntersect || operation == kIntersectRecursively))
            pick = kQVEmptyString;
        r_result = QVValueRetain(pick);
        return true;
    }
    auto left = static_cast<QVArrayRef>(a), right = static_cast<QVArrayRef>(b);
    bool case_sensitive = context.IsCaseSensitive();
    QVAutoArrayRef result;
    if (!QVArrayMutableCopy(left, result.Out())) return NoMemory(context);
    bool walk_right =
        operation == kUnion || operation == kUnionRecursively || operation == kSymmetricDifference;
    for (const Element& element : ElementsOf(walk_right ? right : left)) {
        QVValueRef other = nullptr;
        bool in_other =
            QVArrayFetchValue(walk_right ? left : right, case_sensitive, element.key, other);
        bool stored = true;
        switch (operation) {
            case kUnion:
            case kSymmetricDifference:
                if (!in_other)
                    stored = QVArrayStoreValue(result, case_sensitive, element.key, element.value);
                else if (operation == kSymmetricDifference)
                    stored = QVArrayRemoveValue(result, case_sensitive, element.key);
                break;
            case kIntersect:
            case kDifference:
                if (in_other == (operation == kDifference))
                    stored = QVArrayRemoveValue(result, case_sensitive, element.key);
                break;
            case kUnionRecursively:
            case kIntersectRecursively: {
                if (!in_other) {
                    stored =
                        operation == kUnionRecursively
                            ? QVArrayStoreValue(result, case_sensitive, element.key, element.value)
                            : QVArrayRemoveValue(result, case_sensitive, element.key);
                    break;
                }
                // The left element first, whichever array the walk goes over.
                QVValueRef first = walk_right ? other : element.value;
                QVValueRef second = walk_right ? element.value : other;
                QVAutoValueRef inner;
                if (!SetOperate(context, operation, first, second, inner.Out())) return false;
                stored = QVArrayStoreValue(result, case_sensitive, element.key, inner);
                break;
            }
        }
        if (!stored) return Fail(context);
    }
    r_result = result.Take();
    return true;
}

}  // namespace

extern "C" {

bool QVExecCombineByDelimiters(QVExecContext& context, QVArrayRef array, QVStringRef primary,
                               QVStringRef secondary, QVStringRef& r_text) {
    QVAutoStringRef result;
    if (!QVStringCreateMutable(0, result.Out())) return NoMemory(context);
    bool first = true;
    for (const Element& element : ElementsByKeyText(array)) {
        bool made =
            (first || QVStringAppend(result, primary)) &&
            (secondary == nullptr || (QVStringAppend(result, QVNameGetString(element.key)) &&
                                      QVStringAppend(result, secondary))) &&
            AppendElementText(context, result, element.value);
        if (!made) return NoMemory(context);
        first = false;
    }
    return Finish(context, result, r_text);
}

bool QVExecCombineByRow(QVExecContext& context, QVArrayRef array, QVStringRef& r_text) {
    return QVExecCombineByDelimiters(context, array, context.GetRowDelimiter(), nullptr, r_text);
}

bool QVExecCombineByColumn(QVExecContext& context, QVArrayRef array, QVStringRef& r_text) {
    struct Column {
        int64_t number;
        QVAutoStringRef text;
        std::vector<QVRange> lines;
    };
    std::vector<Column> columns;
    for (const Element& element : ElementsOf(array)) {
        double number;
        if (!QVTypeConvertStringToReal(QVNameGetString(element.key), number, false) ||
            !(std::trunc(number) >= 1.0) || number > 2147483647.0)
            return Fail(context);
        Column column{static_cast<int64_t>(std::trunc(number)), {}, {}};
        if (!context.ConvertToString(element.value, column.text.Out())) return Fail(context);
        columns.push_back(std::move(column));
    }
    std::sort(columns.begin(), columns.end(),
              [](const Column& a, const Column& b) { return a.number < b.number; });
    for (size_t i = 1; i < columns.size(); ++i)
        if (columns[i].number != columns[i - 1].number + 1) {
            r_text = QVValueRetain(kQVEmptyString);
            return true;
        }
    QVStringRef row_delimiter = context.GetRowDelimiter();
    QVStringRef column_delimiter = context.GetColumnDelimiter();
    size_t rows = 0;
    for (Column& column : columns) {
        Runs(column.text, row_delimiter, context.GetCompareOptions(), true, column.lines);
        rows = std::max(rows, column.lines.size());
    }
    QVAutoStringRef result;
    if (!QVStringCreateMutable(0, result.Out())) return NoMemory(context);
    for (size_t row = 0; row < rows; ++row) {
        bool made = row == 0 || QVStringAppend(result, row_delimiter);
        for (size_t i = 0; made && i < columns.size(); ++i) {
            if (i > 0) made = QVStringAppend(result, column_delimiter);
            if (made && row < columns[i].lines.size())
                made = QVStringAppendSubstring(result, columns[i].text, columns[i].lines[row]);
        }
        if (!made) return NoMemory(context);
    }
    return Finish(context, result, r_text);
}

bool QVExecCombineAsSet(QVExecContext& context, QVArrayRef array, QVStringRef delimiter,
                        QVStringRef& r_text) {
    QVAutoStringRef result;
    if (!QVStringCreateMutable(0, result.Out())) return NoMemory(context);
    bool first = true;
    for (const Element& element : ElementsOf(array)) {
        if ((!first && !QVStringAppend(result, delimiter)) ||
            !QVStringAppend(result, QVNameGetString(element.key)))
            return NoMemory(context);
        first = false;
    }
    return Finish(context, result, r_text);
}

bool QVExecSplitByDelimiters(QVExecContext& context, QVStringRef text, QVStringRef primary,
                             QVStringRef secondary, QVArrayRef& r_array) {
    if (!QVStringSplit(text, primary, secondary, context.GetCompareOptions(), r_array))
        return NoMemory(context);
    return true;
}

bool QVExecSplitByColumn(QVExecContext& context, QVStringRef text, QVArrayRef& r_array) {
    QVStringCompareOption options = context.GetCompareOptions();
    QVStringRef row_delimiter = context.GetRowDelimiter();
    std::vector<QVRange> rows;
    Runs(text, row_delimiter, options, true, rows);
    std::vector<std::vector<QVRange>> cells(rows.size());
    size_t columns = 0;
    for (size_t r = 0; r < rows.size(); ++r) {
        // A row that ends with a column delimiter has an empty last cell.
        QVAutoStringRef row;
        if (!QVStringCopySubstring(text, rows[r], row.Out())) return NoMemory(context);
        Runs(row, context.GetColumnDelimiter(), options, false, cells[r]);
        for (QVRange& cell : cells[r])
            cell.offset += rows[r].offset;
        columns = std::max(columns, cells[r].size());
    }
    QVAutoArrayRef result;
    if (!QVArrayCreateMutable(result.Out())) return NoMemory(context);
    for (size_t c = 0; c < columns; ++c) {
        QVAutoStringRef column;
        if (!QVStringCreateMutable(0, column.Out())) return NoMemory(context);
        for (size_t r = 0; r < rows.size(); ++r) {
            bool made = r == 0 || QVStringAppend(column, row_delimiter);
            if (made && c < cells[r].size())
                made = QVStringAppendSubstring(column, text, cells[r][c]);
            if (!made) return NoMemory(context);
        }
        QVAutoStringRef value;
        if (!QVStringCopy(column, value.Out()) ||
            !QVArrayStoreValueAtIndex(result, static_cast<int32_t>(c + 1), value))
            return NoMemory(context);
    }
    r_array = result.Take();
    return true;
}

bool QVExecSplitAsSet(QVExecContext& context, QVStringRef text, QVStringRef delimiter,
                      QVArrayRef& r_array) {
    std::vector<QVRange> runs;
    Runs(text, delimiter, context.GetCompareOptions(), true, runs);
    QVAutoArrayRef result;
    if (!QVArrayCreateMutable(result.Out())) return NoMemory(context);
    bool case_sensitive = context.IsCaseSensitive();
    for (const QVRange& run : runs) {
        QVAutoStringRef piece;
        QVAutoNameRef key;
        if (!QVStringCopySubstring(text, run, piece.Out()) || !QVNameCreate(piece, key.Out()) ||
            !QVArrayStoreValue(result, case_sensitive, key, kQVTrue))
            return NoMemory(context);
    }
    r_array = result.Take();
    return true;
}

bool QVExecUnion(QVExecContext& context, QVValueRef a, QVValueRef b, QVValueRef& r_result) {
    return SetOperate(context, kUnion, a, b, r_result);
}

bool QVExecUnionRecursively(QVExecContext& context, QVValueRef a, QVValueRef b,
                            QVValueRef& r_result) {
    return SetOperate(context, kUnionRecursively, a, b, r_result);
}

bool QVExecIntersect(QVExecContext& context, QVValueRef a, QVValueRef b, QVValueRef& r_result) {
    return SetOperate(context, kIntersect, a, b, r_result);
}

bool QVExecIntersectRecursively(QVExecContext& context, QVValueRef a, QVValueRef b,
                                QVValueRef& r_result) {
    return SetOperate(context, kIntersectRecursively, a, b, r_result);
}

bool QVExecDifference(QVExecContext& context, QVValueRef a, QVValueRef b, QVValueRef& r_result) {
    return SetOperate(context, kDifference, a, b, r_result);
}

bool QVExecSymmetricDifference(QVExecContext& context, QVValueRef a, QVValueRef b,
                               QVValueRef& r_result) {
    return SetOperate(context, kSymmetricDifference, a, b, r_result);
}

}  // extern "C"
