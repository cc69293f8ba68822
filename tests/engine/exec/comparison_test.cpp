// The comparison of two numbers without values made of them answers as the general routines do.
#include "engine/exec/comparison.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "foundation/auto_ref.h"
#include "foundation/string.h"
#include "tests/engine/script/exec_fixture.h"

namespace {

class ComparisonTest : public ExecTest {};

using Routine = bool (*)(QVExecContext&, QVValueRef, QVValueRef);

QVExecValue Real(double number) {
    QVExecValue value = QVExecValueEmpty();
    value.double_value = number;
    value.kind = kQVExecValueKindDouble;
    return value;
}

QVExecValue Text(const char* text) {
    QVStringRef string;
    EXPECT_TRUE(QVStringCreateWithCString(text, string));
    QVExecValue value = QVExecValueEmpty();
    value.valueref_value = string;
    value.kind = kQVExecValueKindValueRef;
    return value;
}

QVExecValue Reference(QVValueRef referenced) {
    QVExecValue value;
    QVExecValueAdoptValueRef(value, QVValueRetain(referenced));
    return value;
}

TEST_F(ComparisonTest, NumbersCompareAsTheGeneralRoutines) {
    QVNumberRef seven;
    ASSERT_TRUE(QVNumberCreateWithReal(7, seven));
    std::vector<QVExecValue> values = {
        Real(2),          Real(-0.0),         Real(0),
        Real(2 + 1e-16),  Real(1e308),        Real(NAN),
        Real(INFINITY),   Text("2"),          Text("2.0"),
        Text(" 2 "),      Text(""),           Text("abc"),
        Text("1e3"),      Text("0x10"),       Text("nan"),
        Text("-0"),       Reference(kQVNull), Reference(kQVEmptyString),
        Reference(seven), Reference(kQVTrue), Reference(kQVEmptyArray),
    };
    QVValueRelease(seven);
    const struct {
        uint32_t test;
        Routine routine;
    } kTests[] = {
        {kQVComparisonEqual, QVEvalEqual},     {kQVComparisonNotEqual, QVEvalNotEqual},
        {kQVComparisonLess, QVEvalLess},       {kQVComparisonLessOrEqual, QVEvalLessOrEqual},
        {kQVComparisonGreater, QVEvalGreater}, {kQVComparisonGreaterOrEqual, QVEvalGreaterOrEqual},
    };
    int decided = 0;
    for (size_t i = 0; i < values.size(); ++i) {
        for (size_t j = 0; j < values.size(); ++j) {
            for (const auto& row : kTests) {
                bool fast;
                if (!QVEvalCompareNumbers(*context, row.test, values[i], values[j], fast)) continue;
                ++decided;
                QVExecValue left, right;
                ASSERT_TRUE(QVExecValueCopy(values[i], left));
                ASSERT_TRUE(QVExecValueCopy(values[j], right));
                QVAutoValueRef x, y;
                ASSERT_TRUE(context->ExecValueToValueRef(left, x.Out()));
                ASSERT_TRUE(context->ExecValueToValueRef(right, y.Out()));
                EXPECT_EQ(fast, row.routine(*context, x, y))
                    << "values " << i << " and " << j << ", test " << row.test;
                EXPECT_EQ(context->GetStatus(), uint32_t(kQVExecStatusNormal));
            }
        }
    }
    // Plain numbers and numeric texts take the direct comparison.
    EXPECT_GT(decided, 0);
    bool answer;
    EXPECT_TRUE(QVEvalCompareNumbers(*context, kQVComparisonLess, values[0], values[12], answer));
    EXPECT_TRUE(answer);
    EXPECT_FALSE(QVEvalCompareNumbers(*context, kQVComparisonEqual, values[0], values[11], answer));
    for (QVExecValue& value : values)
        QVExecValueRelease(value);
}

}  // namespace
