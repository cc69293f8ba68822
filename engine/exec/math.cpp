// The math functions, the statistics and the engine's random generator.
#include "engine/exec/math.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>

#include "engine/exec/arithmetic.h"
#include "engine/platform/environment.h"
#include "engine/script/exec_context.h"
#include "engine/script/expression.h"
#include "foundation/convert.h"
#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "foundation/system/system.h"

namespace {

// ---- The generator: X = (0x5DEECE66D * X + 0xB) mod 2^48 ----------------------------------

constexpr uint64_t kMultiplier = 0x5DEECE66DULL;
constexpr uint64_t kAddend = 0xB;
// Keeps the low 48 bits, which is the reduction modulo 2^48.
constexpr uint64_t kMask48 = (uint64_t(1) << 48) - 1;
constexpr uint16_t kLowWordOfSeed = 0x330E;

// Every random function here draws from this one state, so a draw by one caller moves the sequence
// on for the others. This value serves only until QVRandomSetSeed replaces it.
uint64_t s_state = 0x1234ABCD330EULL;
int32_t s_seed = 0;

// The scale of round and statRound: the double just above 10.
constexpr double kRoundBase = 10.000000000000002;
// Up to this limit a double holds every whole number exactly, so the limit itself is still exact
// after rounding.
constexpr double kLargestRandomLimit = 9007199254740992.0;  // 2^53

bool Finite(double x) {
    return std::isfinite(x);
}

// The caller works out the pole from the operand, because an infinite result alone does not tell a
// pole from an overflow. The finiteness of x goes along so that an infinite or not-a-number
// operand may give such a result without an error.
bool Unary(QVExecContext& context, double x, double result, bool pole, double& r_result) {
    return QVMathCheckResult(context, Finite(x), result, pole, r_result);
}

bool Binary(QVExecContext& context, double a, double b, double result, bool pole,
            double& r_result) {
    return QVMathCheckResult(context, Finite(a) && Finite(b), result, pole, r_result);
}

bool AllFinite(const double* values, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i)
        if (!Finite(values[i])) return false;
    return true;
}

// The check of the statistics: a result that is not finite is accepted only when an input was
// not finite either.
bool Statistic(QVExecContext& context, const double* values, uint32_t count, double result,
               double& r_result) {
    return QVMathCheckResult(context, AllFinite(values, count), result, false, r_result);
}

// Gives 0 for no values. Finite values can still add up to infinity, which Statistic then reports
// as an error.
double Sum(const double* values, uint32_t count) {
    double sum = 0;
    for (uint32_t i = 0; i < count; ++i)
        sum += values[i];
    return sum;
}

// Needs at least one value, since 0 / 0 is not a number; the callers deal with an empty list
// first.
double Mean(const double* values, uint32_t count) {
    return Sum(values, count) / count;
}

// Takes two passes, the first for the mean. For 2, 4, 4, 4, 5, 5, 7, 9 the mean is 5 and the
// result 32.
double SquaredDeviations(const double* values, uint32_t count) {
    double mean = Mean(values, count);
    double sum = 0;
    for (uint32_t i = 0; i < count; ++i)
        sum += (values[i] - mean) * (values[i] - mean);
    return sum;
}

// No places gives the exponent 0 and a scale of exactly 1. Negative places round left of the
// decimal point: with -2, 1234 is scaled to about 12.34, rounded to 12 and scaled back to about
// 1200.
double Scale(const double* places) {
    return std::pow(kRoundBase, places != nullptr ? *places : 0.0);
}

bool Rounded(QVExecContext& context, double x, const double* places, double rounded, double scale,
             double& r_result) {
    // The places count as an operand too: infinite places may give a result that is not a number,
    // but finite ones may not. With 400 places the scale overflows, so a nonzero finite x ends as
    // infinity over infinity and raises an error.
    bool operands_finite = Finite(x) && (places == nullptr || Finite(*places));
    return QVMathCheckResult(context, operands_finite, rounded / scale, false, r_result);
}

}  // namespace

extern "C" {

bool QVMathIsNaN(double x) {
    return std::isnan(x);
}

bool QVMathIsFinite(double x) {
    return std::isfinite(x);
}

// ---- Functions of one number --------------------------------------------------------------

bool QVEvalAbs(QVExecContext& context, double x, double& r_result) {
    return Unary(context, x, std::fabs(x), false, r_result);
}

bool QVEvalTrunc(QVExecContext& context, double x, double& r_result) {
    return Unary(context, x, std::trunc(x), false, r_result);
}

bool QVEvalFloor(QVExecContext& context, double x, double& r_result) {
    // Rounds towards minus infinity, where trunc goes towards zero: -2.5 gives -3 here and -2
    // there.
    return Unary(context, x, std::floor(x), false, r_result);
}

bool QVEvalCeil(QVExecContext& context, double x, double& r_result) {
    return Unary(context, x, std::ceil(x), false, r_result);
}

bool QVEvalSin(QVExecContext& context, double x, double& r_result) {
    return Unary(context, x, std::sin(x), false, r_result);
}

bool QVEvalCos(QVExecContext& context, double x, double& r_result) {
    return Unary(context, x, std::cos(x), false, r_result);
}

bool QVEvalTan(QVExecContext& context, double x, double& r_result) {
    // No pole is passed, because pi/2 has no exact double and the tangent next to it is large but
    // finite.
    return Unary(context, x, std::tan(x), false, r_result);
}

bool QVEvalAsin(QVExecContext& context, double x, double& r_result) {
    return Unary(context, x, std::asin(x), false, r_result);
}

bool QVEvalAcos(QVExecContext& context, double x, double& r_result) {
    return Unary(context, x, std::acos(x), false, r_result);
}

bool QVEvalAtan(QVExecContext& context, double x, double& r_result) {
    return Unary(context, x, std::atan(x), false, r_result);
}

bool QVEvalExp(QVExecContext& context, double x, double& r_result) {
    return Unary(context, x, std::exp(x), false, r_result);
}

bool QVEvalExp1(QVExecContext& context, double x, double& r_result) {
    // For x = 1e-20, exp(x) rounds to 1 and subtracting 1 would leave 0; expm1 gives about 1e-20.
    return Unary(context, x, std::expm1(x), false, r_result);
}

bool QVEvalExp2(QVExecContext& context, double x, double& r_result) {
    return Unary(context, x, std::exp2(x), false, r_result);
}

bool QVEvalExp10(QVExecContext& context, double x, double& r_result) {
    return Unary(context, x, std::pow(10.0, x), false, r_result);
}

bool QVEvalSqrt(QVExecContext& context, double x, double& r_result) {
    return Unary(context, x, std::sqrt(x), false, r_result);
}

bool QVEvalLn(QVExecContext& context, double x, double& r_result) {
    // Only 0 is the pole. A negative x gives not-a-number and is reported as that instead.
    return Unary(context, x, std::log(x), x == 0, r_result);
}

bool QVEvalLn1(QVExecContext& context, double x, double& r_result) {
    // The pole lies at -1, because the logarithm is taken of 1 + x.
    return Unary(context, x, std::log1p(x), x == -1, r_result);
}

bool QVEvalLog2(QVExecContext& context, double x, double& r_result) {
    return Unary(context, x, std::log2(x), x == 0, r_result);
}

bool QVEvalLog10(QVExecContext& context, double x, double& r_result) {
    return Unary(context, x, std::log10(x), x == 0, r_result);
}

// ---- Functions of two numbers -------------------------------------------------------------

bool QVEvalAtan2(QVExecContext& context, double y, double x, double& r_result) {
    // The order is y, then x, and the signs of both choose the quadrant: y = 1 and x = -1 give
    // 3pi/4, about 2.356.
    return Binary(context, y, x, std::atan2(y, x), false, r_result);
}

bool QVEvalAnnuity(QVExecContext& context, double rate, double periods, double& r_result) {
    // Rate 0 is split off because the formula would divide 0 by 0. For rate 0.1 and 2 periods it
    // gives (1 - 1/1.21) / 0.1, about 1.7355.
    double result = rate == 0 ? periods : (1 - std::pow(1 + rate, -periods)) / rate;
    return Binary(context, rate, periods, result, rate == -1 && periods > 0, r_result);
}

bool QVEvalCompound(QVExecContext& context, double rate, double periods, double& r_result) {
    // At rate -1 the base is 0, and 0 to a negative power is the pole. For rate 0.1 and 2 periods
    // the result is about 1.21.
    return Binary(context, rate, periods, std::pow(1 + rate, periods), rate == -1 && periods < 0,
                  r_result);
}

bool QVEvalRound(QVExecContext& context, double x, const double* places, double& r_result) {
    // The base just above 10 lifts decimals stored slightly too low over the halfway mark. For
    // 1.005 to 2 places, v is just above 100.5 and rounds to 101, giving about 1.01; a scale of
    // exactly 100 would give 100.49999999999999 and round down.
    double scale = Scale(places);
    double v = x * scale;
    // The sign picks the direction, so ties move away from zero: 2.5 becomes floor(3) = 3 and -2.5
    // becomes ceil(-3) = -3.
    double rounded = v >= 0 ? std::floor(v + 0.5) : std::ceil(v - 0.5);
    return Rounded(context, x, places, rounded, scale, r_result);
}

bool QVEvalStatRound(QVExecContext& context, double x, const double* places, double& r_result) {
    double scale = Scale(places);
    double v = x * scale;
    double rounded;
    if (v >= 0) {
        double w = v + 0.5;
        // A remainder of exactly 1 means that v was a tie and that adding 0.5 reached an odd
        // number, so one is taken off. 2.5 goes to 3 and back to 2, while 3.5 goes to 4 and stays.
        rounded = std::fmod(w, 2) == 1 ? w - 1 : std::floor(w);
    } else {
        double w = v - 0.5;
        // fmod keeps the sign of w, so the mirrored test is against -1: -2.5 goes to -3 and back
        // to -2.
        rounded = std::fmod(w, 2) == -1 ? w + 1 : std::ceil(w);
    }
    return Rounded(context, x, places, rounded, scale, r_result);
}

bool QVEvalRandom(QVExecContext& context, double limit, double& r_result) {
    double n = std::floor(limit + 0.5);
    // Written as a negated range so that not-a-number, which fails both comparisons, is refused as
    // well. A limit of 0.5 becomes 1 and passes; 0.4 becomes 0 and does not.
    if (!(n >= 1 && n <= kLargestRandomLimit)) {
        context.Throw(kQVExecErrorRandomLimit);
        return false;
    }
    // QVRandomReal stays below 1, so the floor is at most n - 1 and adding 1 gives 1 to n. A draw
    // of 0.1708 with limit 6 gives floor(1.02) + 1 = 2.
    r_result = std::floor(QVRandomReal() * n) + 1;
    return true;
}

bool QVEvalBaseConvert(QVExecContext& context, QVStringRef value, uint32_t source_base,
                       uint32_t target_base, QVStringRef& r_result) {
    if (source_base < 2 || source_base > 36) {
        context.Throw(kQVExecErrorBaseConvertSource);
        return false;
    }
    if (target_base < 2 || target_base > 36) {
        context.Throw(kQVExecErrorBaseConvertTarget);
        return false;
    }
    // A sign needs at least one digit after it; a magnitude beyond 32 bits is refused rather
    // than wrapped.
    uint32_t length = QVStringGetLength(value);
    bool lone_sign = length == 1 && (QVStringGetCharAtIndex(value, 0) == u'+' ||
                                     QVStringGetCharAtIndex(value, 0) == u'-');
    bool negative = false, bad = false;
    uint32_t magnitude = 0;
    // Sign and magnitude travel apart, so "-101" from base 2 to base 10 is read as negative with
    // magnitude 5 and written as "-5".
    if (lone_sign || !QVStringParseIntegerInBase(value, source_base, negative, magnitude, bad)) {
        // The flag bad tells text that is no number in the base from a parse that failed for
        // another reason, which is reported as lack of memory.
        if (lone_sign || bad) {
            context.Throw(kQVExecErrorBaseConvertValue, value);
        } else {
            context.Throw(kQVExecErrorNoMemory);
        }
        return false;
    }
    if (!QVStringCreateWithIntegerInBase(magnitude, negative, target_base, r_result)) {
        context.Throw(kQVExecErrorNoMemory);
        return false;
    }
    return true;
}

// ---- Statistics -----------------------------------------------------------------------------

bool QVEvalAverage(QVExecContext& context, const double* values, uint32_t count, double& r_result) {
    if (count == 0) return (r_result = 0, true);
    return Statistic(context, values, count, Mean(values, count), r_result);
}

bool QVEvalAverageDeviation(QVExecContext& context, const double* values, uint32_t count,
                            double& r_result) {
    if (count == 0) return (r_result = 0, true);
    double mean = Mean(values, count);
    double sum = 0;
    for (uint32_t i = 0; i < count; ++i)
        sum += std::fabs(values[i] - mean);
    // The mean distance from the mean, without squaring: 12 / 8 = 1.5 for 2, 4, 4, 4, 5, 5, 7, 9.
    return Statistic(context, values, count, sum / count, r_result);
}

bool QVEvalGeometricMean(QVExecContext& context, const double* values, uint32_t count,
                         double& r_result) {
    if (count == 0) return (r_result = 0, true);
    // Multiplies the roots instead of taking the root of the product, so the product of large
    // values cannot overflow on the way. For 2 and 8 it is about 1.414 * 2.828 = 4. A negative
    // value among several has no real root and gives not-a-number.
    double product = 1;
    for (uint32_t i = 0; i < count; ++i)
        product *= std::pow(values[i], 1.0 / count);
    return Statistic(context, values, count, product, r_result);
}

bool QVEvalHarmonicMean(QVExecContext& context, const double* values, uint32_t count,
                        double& r_result) {
    if (count == 0) return (r_result = 0, true);
    double sum = 0;
    for (uint32_t i = 0; i < count; ++i)
        sum += 1 / values[i];
    // For 1, 2 and 4 this is 3 / 1.75, about 1.714. A zero among positive values makes the sum
    // infinite and the result 0.
    return Statistic(context, values, count, count / sum, r_result);
}

bool QVEvalMax(QVExecContext& context, const double* values, uint32_t count, double& r_result) {
    if (count == 0) return (r_result = 0, true);
    double largest = values[0];
    for (uint32_t i = 1; i < count; ++i)
        if (values[i] > largest) largest = values[i];
    return Statistic(context, values, count, largest, r_result);
}

bool QVEvalMin(QVExecContext& context, const double* values, uint32_t count, double& r_result) {
    if (count == 0) return (r_result = 0, true);
    double smallest = values[0];
    for (uint32_t i = 1; i < count; ++i)
        if (values[i] < smallest) smallest = values[i];
    return Statistic(context, values, count, smallest, r_result);
}

bool QVEvalMedian(QVExecContext& context, const double* values, uint32_t count, double& r_result) {
    if (count == 0) return (r_result = 0, true);
    void* block;
    if (!QVMemoryAllocateCopy(values, size_t(count) * sizeof(double), block)) {
        context.Throw(kQVExecErrorNoMemory);
        return false;
    }
    double* sorted = static_cast<double*>(block);
    // Not-a-number sorts last, so the order stays strict.
    std::sort(sorted, sorted + count,
              [](double a, double b) { return a < b || (!std::isnan(a) && std::isnan(b)); });
    // An odd count has one middle element: 1, 3, 5 gives 3. An even count averages the two around
    // the middle: 1, 2, 3, 10 gives 2.5.
    double median =
        count % 2 != 0 ? sorted[count / 2] : (sorted[count / 2 - 1] + sorted[count / 2]) / 2;
    // Released before the check, so a failing Statistic leaves nothing to free; the check reads
    // the caller's values, not the copy.
    QVMemoryDeallocate(sorted);
    return Statistic(context, values, count, median, r_result);
}

bool QVEvalSum(QVExecContext& context, const double* values, uint32_t count, double& r_result) {
    // Needs no test for an empty list, because nothing here divides by the count.
    return Statistic(context, values, count, Sum(values, count), r_result);
}

bool QVEvalPopulationStdDev(QVExecContext& context, const double* values, uint32_t count,
                            double& r_result) {
    if (count == 0) return (r_result = 0, true);
    return Statistic(context, values, count, std::sqrt(SquaredDeviations(values, count) / count),
                     r_result);
}

bool QVEvalPopulationVariance(QVExecContext& context, const double* values, uint32_t count,
                              double& r_result) {
    if (count == 0) return (r_result = 0, true);
    return Statistic(context, values, count, SquaredDeviations(values, count) / count, r_result);
}

bool QVEvalSampleStdDev(QVExecContext& context, const double* values, uint32_t count,
                        double& r_result) {
    // One value would divide by 0, and with none the unsigned count - 1 would wrap round, so both
    // cases end here with 0.
    if (count < 2) return (r_result = 0, true);
    return Statistic(context, values, count,
                     std::sqrt(SquaredDeviations(values, count) / (count - 1)), r_result);
}

bool QVEvalSampleVariance(QVExecContext& context, const double* values, uint32_t count,
                          double& r_result) {
    if (count < 2) return (r_result = 0, true);
    return Statistic(context, values, count, SquaredDeviations(values, count) / (count - 1),
                     r_result);
}

// ---- The random generator -----------------------------------------------------------------

void QVMathInitialize(void) {
    uint32_t seed;
    QVDataRef bytes = nullptr;
    if (QVSRandomData(4, bytes) && QVDataGetLength(bytes) == 4) {
        const uint8_t* b = QVDataGetBytePtr(bytes);
        seed = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    } else {
        // Clears the error of the failed request, so that opening goes on with the fallback seed.
        // A block of the wrong length also ends up here.
        QVErrorReset();
        seed = uint32_t(std::time(nullptr)) + QVSystemGetProcessId() +
               uint32_t(reinterpret_cast<uintptr_t>(&s_seed));
    }
    // Only after the last read of the bytes; the test is needed because a failed request may leave
    // no block.
    if (bytes != nullptr) QVValueRelease(bytes);
    QVRandomSetSeed(int32_t(seed));
}

void QVRandomSetSeed(int32_t seed) {
    s_seed = seed;
    // The seed fills the upper 32 of the 48 bits. Going through uint32_t first stops a negative
    // seed from spreading its sign above them: -1 gives 0xFFFFFFFF330E.
    s_state = uint64_t(uint32_t(seed)) << 16 | kLowWordOfSeed;
}

int32_t QVRandomGetSeed(void) {
    return s_seed;
}

double QVRandomReal(void) {
    // The product may wrap at 2^64 without harm, since 2^48 divides 2^64 and the low 48 bits stay
    // right. After seed 0 the first number is about 0.1708.
    s_state = (kMultiplier * s_state + kAddend) & kMask48;
    // X / 2^48: exact, the 48 bits fit a double's mantissa.
    return std::ldexp(double(s_state), -48);
}

uint32_t QVRandomInteger(uint32_t limit) {
    // A limit of 0 gives 0, but still uses up one number of the sequence.
    return uint32_t(QVRandomReal() * limit);
}

}  // extern "C"
