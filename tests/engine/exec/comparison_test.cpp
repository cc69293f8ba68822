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

// Checks two quick numeric comparisons against slower references. The first test runs every
// ordered pair from one list of values through QVEvalCompareNumbers and, where that gives an
// answer, compares it with the general routine run on converted copies. The second feeds
// QVEvalCompareReals doubles crowded around the tolerance and checks equality against a plain
// quotient formula. In both, a false return means the comparison was declined, and the answer is
// then not read.
class ComparisonTest : public ExecTest {};

using Routine = bool (*)(QVExecContext&, QVValueRef, QVValueRef);

QVExecValue Real(double number) {
    QVExecValue value = QVExecValueEmpty();
    value.double_value = number;
    value.kind = kQVExecValueKindDouble;
    return value;
}

// The created string's reference moves into the value without a retain, so the value owns it until
// the release loop at the end of the test.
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
    // The retain gives the value a reference of its own, so shared constants can go through the
    // same release loop as the texts.
    QVExecValueAdoptValueRef(value, QVValueRetain(referenced));
    return value;
}

TEST_F(ComparisonTest, NumbersCompareAsTheGeneralRoutines) {
    QVNumberRef seven;
    ASSERT_TRUE(QVNumberCreateWithReal(7, seven));
    // Positions matter: the checks after the loops pick 2, "abc" and "1e3" as values 0, 11 and 12,
    // so new entries belong at the end. 2 + 1e-16 rounds back to exactly 2 in a double.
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
    // Counts answered pairs, since a comparison that declined all of them would pass the loop
    // without checking anything.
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
    // 2 is less than "1e3", which reads as 1000. Value 11, "abc", is no number, so the pair below
    // is declined.
    EXPECT_TRUE(QVEvalCompareNumbers(*context, kQVComparisonLess, values[0], values[12], answer));
    EXPECT_TRUE(answer);
    EXPECT_FALSE(QVEvalCompareNumbers(*context, kQVComparisonEqual, values[0], values[11], answer));
    for (QVExecValue& value : values)
        QVExecValueRelease(value);
}

// Two numbers are equal when they differ by less than the tolerance relative to the smaller
// magnitude, or by less than the tolerance when both are that small. The comparison skips the
// division where the answer is known; it must agree with the quotient everywhere.
TEST(NumberTolerance, AgreesWithTheQuotientNearEveryEdge) {
    auto quotient_equal = [](double x, double y) {
        // Equal inputs leave first because 0 / 0 and infinity minus infinity would give NaN. With
        // m = 0 and different inputs the quotient is infinite, so the absolute test decides.
        if (x == y) return true;
        if (std::isnan(x) || std::isnan(y)) return false;
        double m = std::fmin(std::fabs(x), std::fabs(y));
        double d = std::fabs(x - y);
        return d / m < kQVNumericTolerance || (m < kQVNumericTolerance && d < kQVNumericTolerance);
    };
    std::vector<double> bases = {0,    1e-300, 1e-16,   kQVNumericTolerance, 1e-14, 0.5, 1, 2, 3,
                                 1e15, 1e308,  INFINITY};
    std::vector<double> values;
    for (double base : bases) {
        for (double sign : {1.0, -1.0}) {
            double v = sign * base;
            values.push_back(v);
            // Neighbours of the value, and of the value apart by about the tolerance.
            values.push_back(std::nextafter(v, INFINITY));
            values.push_back(std::nextafter(v, -INFINITY));
            for (double f : {0.5, 0.999, 1.0, 1.001, 2.0}) {
                // For v = -INFINITY this adds infinity and yields NaN, so the list holds NaN even
                // before the explicit one is added.
                values.push_back(v + f * kQVNumericTolerance * std::fabs(v));
                values.push_back(v + f * kQVNumericTolerance);
            }
        }
    }
    values.push_back(NAN);
    for (double x : values) {
        for (double y : values) {
            bool answer = false;
            bool decided = QVEvalCompareReals(kQVComparisonEqual, x, y, answer);
            if (std::isnan(x) || std::isnan(y)) {
                EXPECT_FALSE(decided);
                continue;
            }
            ASSERT_TRUE(decided);
            EXPECT_EQ(answer, quotient_equal(x, y)) << x << " and " << y;
        }
    }
    bool answer;
    // 1 + 1e-16 rounds to 1, so both sides are the same double; 1 + 1e-14 stays distinct and lies
    // beyond the tolerance, so 1 counts as less.
    ASSERT_TRUE(QVEvalCompareReals(kQVComparisonEqual, 1, 1 + 1e-16, answer));
    EXPECT_TRUE(answer);
    ASSERT_TRUE(QVEvalCompareReals(kQVComparisonLess, 1, 1 + 1e-16, answer));
    EXPECT_FALSE(answer);
    ASSERT_TRUE(QVEvalCompareReals(kQVComparisonLess, 1, 1 + 1e-14, answer));
    EXPECT_TRUE(answer);
}

}  // namespace
