// The math functions, statistics, baseConvert and the random generator, against the tables
// scripts/gen_math_reference.py writes from Python's math and statistics modules, int() and
// the C library's rand48.
#include "engine/exec/math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/exec/arithmetic.h"
#include "tests/engine/script/exec_fixture.h"

namespace {

using Unary = bool (*)(QVExecContext&, double, double&);
using Binary = bool (*)(QVExecContext&, double, double, double&);
using Statistic = bool (*)(QVExecContext&, const double*, uint32_t, double&);

// Splits each line at white space into fields. A file that can't be opened fails the expectation
// but still returns an empty table, so a caller's loop then checks nothing. Callers read row[0] at
// once, so a data line must hold at least one field.
std::vector<std::vector<std::string>> ReadTable(const char* name) {
    std::ifstream file(std::string(ZQ_TEST_DATA_DIR) + "/math/" + name);
    EXPECT_TRUE(file.good()) << name;
    std::vector<std::vector<std::string>> rows;
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::vector<std::string> row;
        for (std::string field; fields >> field;)
            row.push_back(field);
        rows.push_back(row);
    }
    return rows;
}

// strtod reads hexadecimal floating point as well as decimal, so 0x1.8p+1 gives exactly 3 and a
// table can carry a double without any rounding.
double Hex(const std::string& text) {
    return std::strtod(text.c_str(), nullptr);
}

// Library functions may differ by a few units in the last place between C libraries; the
// trigonometric ones reduce their argument by pi with the library's own precision, so they
// are compared absolutely, and not at all for huge arguments.
void ExpectClose(const std::string& name, double x, double actual, double expected,
                 const std::string& what) {
    // Equal infinities have to leave here: their difference is not a number, which EXPECT_NEAR
    // would reject.
    if (expected == actual) return;
    bool trigonometric = name == "sin" || name == "cos" || name == "tan";
    if (trigonometric && std::fabs(x) > 1e6) return;
    // An expected 2 allows 2e-14. Near a zero of sin, with an expected value around 1e-16, the
    // relative part all but vanishes and the absolute 1e-15 takes over. The 1e-320 for the other
    // functions leaves room only around zero and among subnormal results.
    double tolerance = std::fabs(expected) * 1e-14 + (trigonometric ? 1e-15 : 1e-320);
    EXPECT_NEAR(actual, expected, tolerance) << what;
}

class MathTest : public ExecTest {
protected:
    // Clears the error list and the status together, since a test loop runs many cases in one
    // context and Raised() should report the current one alone.
    void Reset() {
        gQVExecErrors->Clear();
        context->SetStatus(kQVExecStatusNormal);
    }
    // The codes raised since the last reset.
    std::string Raised() { return ErrorCodesOf(Errors()); }
};

TEST_F(MathTest, FunctionsAgainstTheCLibrary) {
    const std::map<std::string, Unary> unary = {
        {"sin", QVEvalSin},     {"cos", QVEvalCos},     {"tan", QVEvalTan},
        {"asin", QVEvalAsin},   {"acos", QVEvalAcos},   {"atan", QVEvalAtan},
        {"exp", QVEvalExp},     {"exp1", QVEvalExp1},   {"exp2", QVEvalExp2},
        {"exp10", QVEvalExp10}, {"sqrt", QVEvalSqrt},   {"ln", QVEvalLn},
        {"ln1", QVEvalLn1},     {"log2", QVEvalLog2},   {"log10", QVEvalLog10},
        {"abs", QVEvalAbs},     {"trunc", QVEvalTrunc}, {"floor", QVEvalFloor},
        {"ceil", QVEvalCeil},
    };
    const std::map<std::string, Binary> binary = {{"atan2", QVEvalAtan2}, {"mod", QVEvalMod}};
    size_t checked = 0;
    // A row holds the function, its one or two operands, then the result, or "error" and the code.
    // For mod the operands are row[1] and row[2], so the result is row[3] and a code would be
    // row[4].
    for (const auto& row : ReadTable("functions.txt")) {
        Reset();
        bool is_unary = unary.count(row[0]) != 0;
        size_t operands = is_unary ? 1 : 2;
        ASSERT_TRUE(is_unary || binary.count(row[0]) != 0) << row[0];
        std::string what = row[0] + " " + row[1] + (is_unary ? "" : " " + row[2]);
        // A marker value that shows whether a failing routine wrote to its output.
        double result = -12345;
        bool ok = is_unary ? unary.at(row[0])(*context, Hex(row[1]), result)
                           : binary.at(row[0])(*context, Hex(row[1]), Hex(row[2]), result);
        if (row[1 + operands] == "error") {
            EXPECT_FALSE(ok) << what;
            EXPECT_EQ(Raised(), row[2 + operands]) << what;
            EXPECT_EQ(result, -12345) << what;  // the output is left alone
        } else {
            EXPECT_TRUE(ok) << what;
            ExpectClose(row[0], Hex(row[1]), result, Hex(row[1 + operands]), what);
        }
        ++checked;
    }
    // Keeps the test from passing on a missing or truncated table.
    EXPECT_GT(checked, 1000u);
}

// An operand that is already infinite or not a number may produce such a result without an error:
// the root of minus infinity is not a number, yet the call succeeds. There is no reset between the
// calls, so the last check covers the codes of all of them.
TEST_F(MathTest, InfinitiesAndNotANumberGivenPassThrough) {
    double result;
    EXPECT_TRUE(QVEvalSqrt(*context, -INFINITY, result));
    EXPECT_TRUE(std::isnan(result));
    EXPECT_TRUE(QVEvalLn(*context, NAN, result));
    EXPECT_TRUE(std::isnan(result));
    EXPECT_TRUE(QVEvalAtan2(*context, INFINITY, 1, result));
    EXPECT_TRUE(QVEvalAnnuity(*context, INFINITY, 1, result));
    EXPECT_EQ(Raised(), "");
}

// Ties go away from zero in the first table, so -2.5 gives -3. Places may be negative or
// fractional: with 0.5 places the scale is about 3.1623, 0.5 scales to 1.58, rounds to 2, and
// divides back to 0.63246.
TEST_F(MathTest, RoundingAndFinance) {
    const struct {
        double x, places;  // NaN: no places
        double expected;
    } cases[] = {
        {2.675, 2, 2.68},
        {-2.5, NAN, -3},
        {2.5, NAN, 3},
        {-0.5, NAN, -1},
        {1234.5678, -2, 1200.0000000000005},
        {0.5, 0.5, 0.63245553203367588},
    };
    for (const auto& c : cases) {
        Reset();
        double result;
        // Not-a-number in the table becomes a null pointer, which is how a caller leaves the
        // places out.
        const double* places = std::isnan(c.places) ? nullptr : &c.places;
        ASSERT_TRUE(QVEvalRound(*context, c.x, places, result));
        EXPECT_NEAR(result, c.expected, 1e-12) << c.x;
    }
    // Here ties go to the even neighbour: 2.5 gives 2, while 3.5 gives 4.
    const struct {
        double x, places, expected;
    } even[] = {
        {2.5, NAN, 2},   {3.5, NAN, 4}, {-2.5, NAN, -2},
        {0.5, NAN, 0},   {1.5, NAN, 2}, {0.125, 2, 0.13},  // the scale is a little above 100
        {-3.5, NAN, -4},
    };
    for (const auto& c : even) {
        double result;
        const double* places = std::isnan(c.places) ? nullptr : &c.places;
        ASSERT_TRUE(QVEvalStatRound(*context, c.x, places, result));
        EXPECT_NEAR(result, c.expected, 1e-12) << c.x;
    }
    // A rate of 0 can't go through the usual annuity formula, which divides by the rate; five
    // periods then count 5. A rate of -1 makes the base 0, so a negative power of it fails while a
    // positive one gives 0. In the last row the square of 1e308 exceeds the range of a double.
    const struct {
        Binary routine;
        double a, b;
        const char* outcome;  // the result, or the codes raised
    } finance[] = {
        {QVEvalAnnuity, 0, 5, "5"},        {QVEvalAnnuity, -1, 2, "153"},
        {QVEvalAnnuity, -1, -2, "-1"},     {QVEvalCompound, 0.1, 2, "1.21"},
        {QVEvalCompound, -1, -2, "153"},   {QVEvalCompound, -1, 2, "0"},
        {QVEvalCompound, 1e308, 2, "152"},
    };
    for (const auto& c : finance) {
        Reset();
        double value = 0;
        bool ok = c.routine(*context, c.a, c.b, value);
        if (ok) {
            char text[64];
            // Ten digits hide the rounding error of the last places, so 1.1 squared prints as
            // 1.21. A call that succeeds where a code is expected still fails, because its printed
            // result is compared with that code.
            std::snprintf(text, sizeof text, "%.10g", value);
            EXPECT_EQ(std::string(text), c.outcome) << c.a << " " << c.b;
        } else {
            EXPECT_EQ(Raised(), c.outcome) << c.a << " " << c.b;
        }
    }
}

TEST_F(MathTest, StatisticsAgainstPython) {
    const std::map<std::string, Statistic> routines = {
        {"average", QVEvalAverage},
        {"median", QVEvalMedian},
        {"popstddev", QVEvalPopulationStdDev},
        {"popvariance", QVEvalPopulationVariance},
        {"stddev", QVEvalSampleStdDev},
        {"variance", QVEvalSampleVariance},
        {"geometricmean", QVEvalGeometricMean},
        {"harmonicmean", QVEvalHarmonicMean},
        {"sum", QVEvalSum},
        {"max", QVEvalMax},
        {"min", QVEvalMin},
    };
    std::vector<double> data;
    // A "data" row replaces the current values, and the rows after it name statistics of those
    // values until the next "data" row. Order in the table therefore matters.
    for (const auto& row : ReadTable("statistics.txt")) {
        if (row[0] == "data") {
            data.clear();
            for (size_t i = 1; i < row.size(); ++i)
                data.push_back(Hex(row[i]));
            continue;
        }
        ASSERT_EQ(routines.count(row[0]), 1u) << row[0];
        std::vector<double> before = data;
        double result;
        ASSERT_TRUE(routines.at(row[0])(*context, data.data(), uint32_t(data.size()), result));
        double expected = Hex(row[1]);
        EXPECT_NEAR(result, expected, std::fabs(expected) * 1e-12)
            << row[0] << " of " << data.size();
        EXPECT_EQ(data, before) << row[0];  // the values are not reordered
    }
    // No values give 0; not-a-number and infinities only where the values held none.
    double result = 1;
    for (const auto& [name, routine] : routines) {
        // The pointer is null as well, so a routine has to test the count before it touches the
        // values.
        ASSERT_TRUE(routine(*context, nullptr, 0, result)) << name;
        EXPECT_EQ(result, 0) << name;
    }
    const double negative[] = {-1, 2};
    EXPECT_FALSE(QVEvalGeometricMean(*context, negative, 2, result));
    // Nothing has been reset so far, so this lone code also shows that the calls above raised
    // none.
    EXPECT_EQ(Raised(), "7");
    Reset();
    // The sum, 2e308, is beyond the largest double, about 1.8e308. An infinite result from finite
    // values is an error, unlike the average below, whose infinity was among its values.
    const double huge[] = {1e308, 1e308};
    EXPECT_FALSE(QVEvalSum(*context, huge, 2, result));
    EXPECT_EQ(Raised(), "152");
    Reset();
    const double with_infinity[] = {1, INFINITY};
    EXPECT_TRUE(QVEvalAverage(*context, with_infinity, 2, result));
    EXPECT_EQ(result, INFINITY);
    const double with_nan[] = {3, NAN, 1};
    // Only success is checked, not which value the median takes.
    EXPECT_TRUE(QVEvalMedian(*context, with_nan, 3, result));
}

TEST_F(MathTest, BaseConvertAgainstPython) {
    for (const auto& row : ReadTable("baseconvert.txt")) {
        Reset();
        Owned<QVStringRef> text;
        ASSERT_TRUE(QVStringCreateWithCString(row[0].c_str(), text.out()));
        uint32_t base = uint32_t(std::stoul(row[1]));
        Owned<QVStringRef> decimal;
        // Goes to decimal first, so "ff" in base 16 should give 255, and the round trip below
        // starts from that text.
        bool ok = QVEvalBaseConvert(*context, text, base, 10, decimal.out());
        if (row[2] == "error") {
            EXPECT_FALSE(ok) << row[0] << " in " << base;
            EXPECT_EQ(Raised(), "42");
            EXPECT_NE(Errors().find("," + row[0]), std::string::npos);  // the value as hint
            continue;
        }
        ASSERT_TRUE(ok) << row[0] << " in " << base;
        EXPECT_EQ(std::stoll(Native(decimal)), std::stoll(row[2])) << row[0] << " in " << base;
        // And back: digits and upper-case letters.
        Owned<QVStringRef> back;
        ASSERT_TRUE(QVEvalBaseConvert(*context, decimal, 10, base, back.out()));
        // The round trip yields upper-case digits in their shortest form, so the valid inputs in
        // the table can differ from it in case but not by leading zeros.
        std::string upper = row[0];
        for (char& c : upper)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_EQ(Native(back), upper);
    }
    Reset();
    Owned<QVStringRef> text;
    ASSERT_TRUE(QVStringCreateWithCString("ff", text.out()));
    Owned<QVStringRef> result;
    EXPECT_FALSE(QVEvalBaseConvert(*context, text, 1, 10, result.out()));
    EXPECT_FALSE(QVEvalBaseConvert(*context, text, 37, 10, result.out()));
    EXPECT_FALSE(QVEvalBaseConvert(*context, text, 16, 37, result.out()));
    EXPECT_FALSE(QVEvalBaseConvert(*context, text, 37, 37, result.out()));
    // One code for each call, in order: 41 for a source base of 1 or 37, 39 for a target base of
    // 37. With both bases out of range only 41 appears, so the source is checked first and ends
    // the call.
    EXPECT_EQ(Raised(), "41 41 39 41");
}

TEST_F(MathTest, Rand48AgainstTheCLibrary) {
    std::map<int64_t, std::vector<double>> draws;
    for (const auto& row : ReadTable("rand48.txt")) {
        int64_t seed = std::stoll(row[1]);
        // The expected real draws of a seed may span several rows, so they are gathered per seed
        // and compared after the loop. The other rows carry a limit and their draws, and are
        // checked at once from a fresh seed.
        if (row[0] == "real") {
            for (size_t i = 2; i < row.size(); ++i)
                draws[seed].push_back(Hex(row[i]));
            continue;
        }
        QVRandomSetSeed(int32_t(seed));
        double limit = std::stod(row[2]);
        for (size_t i = 3; i < row.size(); ++i) {
            double value;
            ASSERT_TRUE(QVEvalRandom(*context, limit, value));
            EXPECT_EQ(value, std::stod(row[i])) << "seed " << seed << " limit " << limit;
        }
    }
    ASSERT_FALSE(draws.empty());
    // Draws are compared for exact equality, and the assertion stops at the first mismatch because
    // later draws depend on the same state.
    for (const auto& [seed, expected] : draws) {
        QVRandomSetSeed(int32_t(seed));
        EXPECT_EQ(QVRandomGetSeed(), int32_t(seed));
        for (size_t i = 0; i < expected.size(); ++i)
            ASSERT_EQ(QVRandomReal(), expected[i]) << "seed " << seed << " draw " << i;
        EXPECT_EQ(expected.size(), 1000u);
    }
    // The seed is read back, not the state: one seed, one sequence.
    QVRandomSetSeed(12345);
    double first = QVRandomReal();
    QVRandomSetSeed(QVRandomGetSeed());
    EXPECT_EQ(QVRandomReal(), first);
    QVRandomSetSeed(7);
    for (int i = 0; i < 1000; ++i)
        EXPECT_LT(QVRandomInteger(6), 6u);
}

// The seed chosen by the initialization isn't known in advance, so the test reads it back and
// replays it. The first draw repeats only if the generator really started from the seed it
// reports.
TEST_F(MathTest, SeedAtEngineOpenIsTheRandomSeed) {
    QVMathInitialize();
    int32_t seed = QVRandomGetSeed();
    double first = QVRandomReal();
    QVRandomSetSeed(seed);
    EXPECT_EQ(QVRandomReal(), first);
}

// The limit is rounded to the nearest integer and has to reach 1: 0.4 becomes 0 and is refused,
// while 0.5 becomes 1 and can only draw 1. The upper bound is 2 to the 53rd, up to which a double
// holds each integer exactly; the next double, two higher, is refused.
TEST_F(MathTest, RandomLimits) {
    const struct {
        double limit;
        bool ok;
    } cases[] = {
        {0.4, false},
        {0.5, true},
        {1, true},
        {-3, false},
        {NAN, false},
        {INFINITY, false},
        {9007199254740992.0, true},
        {9007199254740994.0, false},
        {1e16, false},
    };
    for (const auto& c : cases) {
        Reset();
        double value = 0;
        EXPECT_EQ(QVEvalRandom(*context, c.limit, value), c.ok) << c.limit;
        EXPECT_EQ(Raised(), c.ok ? "" : "469") << c.limit;
        if (c.ok) {
            EXPECT_GE(value, 1);
            EXPECT_LE(value, std::floor(c.limit + 0.5));
        }
    }
}

}  // namespace
