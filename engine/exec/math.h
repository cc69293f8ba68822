// The math functions of the script language: the real functions of one and two numbers, the
// finance functions, rounding, random numbers, base conversion and the statistics. Each raises
// its error through the context and leaves its output untouched on failure: 153 on the pole of
// the function, else 7 for a result that is not a number and 152 for an infinite one (unless
// an operand was not finite already); 469, 39, 41 and 42 for random and baseConvert.
// The engine's random generator is the 48-bit linear congruential one of rand48, seeded from
// "the randomSeed".
#pragma once

#include <cstdint>

#include "foundation/value.h"

class QVExecContext;

enum : uint32_t {
    kQVExecErrorBaseConvertTarget = 39,
    kQVExecErrorBaseConvertSource = 41,
    kQVExecErrorBaseConvertValue = 42,
    kQVExecErrorRandomLimit = 469,
};

extern "C" {

[[nodiscard]] bool QVMathIsNaN(double x);
// Zero, subnormal or normal.
[[nodiscard]] bool QVMathIsFinite(double x);

[[nodiscard]] bool QVEvalAbs(QVExecContext& context, double x, double& r_result);
[[nodiscard]] bool QVEvalTrunc(QVExecContext& context, double x, double& r_result);
[[nodiscard]] bool QVEvalFloor(QVExecContext& context, double x, double& r_result);
[[nodiscard]] bool QVEvalCeil(QVExecContext& context, double x, double& r_result);
[[nodiscard]] bool QVEvalSin(QVExecContext& context, double x, double& r_result);
[[nodiscard]] bool QVEvalCos(QVExecContext& context, double x, double& r_result);
[[nodiscard]] bool QVEvalTan(QVExecContext& context, double x, double& r_result);
[[nodiscard]] bool QVEvalAsin(QVExecContext& context, double x, double& r_result);
[[nodiscard]] bool QVEvalAcos(QVExecContext& context, double x, double& r_result);
[[nodiscard]] bool QVEvalAtan(QVExecContext& context, double x, double& r_result);
[[nodiscard]] bool QVEvalExp(QVExecContext& context, double x, double& r_result);
// e^x - 1 and ln(1 + x), accurate near 0.
[[nodiscard]] bool QVEvalExp1(QVExecContext& context, double x, double& r_result);
[[nodiscard]] bool QVEvalExp2(QVExecContext& context, double x, double& r_result);
[[nodiscard]] bool QVEvalExp10(QVExecContext& context, double x, double& r_result);
[[nodiscard]] bool QVEvalSqrt(QVExecContext& context, double x, double& r_result);
[[nodiscard]] bool QVEvalLn(QVExecContext& context, double x, double& r_result);
[[nodiscard]] bool QVEvalLn1(QVExecContext& context, double x, double& r_result);
[[nodiscard]] bool QVEvalLog2(QVExecContext& context, double x, double& r_result);
[[nodiscard]] bool QVEvalLog10(QVExecContext& context, double x, double& r_result);

[[nodiscard]] bool QVEvalAtan2(QVExecContext& context, double y, double x, double& r_result);
// periods when rate is 0, else (1 - (1 + rate)^-periods) / rate.
[[nodiscard]] bool QVEvalAnnuity(QVExecContext& context, double rate, double periods,
                                 double& r_result);
// (1 + rate)^periods.
[[nodiscard]] bool QVEvalCompound(QVExecContext& context, double rate, double periods,
                                  double& r_result);

// Scaled by 10.000000000000002 to the places (none: 0), rounded half away from zero, or half to
// even for statRound.
[[nodiscard]] bool QVEvalRound(QVExecContext& context, double x, const double* places,
                               double& r_result);
[[nodiscard]] bool QVEvalStatRound(QVExecContext& context, double x, const double* places,
                                   double& r_result);

// An integer from 1 to the limit rounded to a whole number, from the engine's generator.
[[nodiscard]] bool QVEvalRandom(QVExecContext& context, double limit, double& r_result);

// The value read in the source base and written in the target base, its sign kept.
[[nodiscard]] bool QVEvalBaseConvert(QVExecContext& context, QVStringRef value,
                                     uint32_t source_base, uint32_t target_base,
                                     QVStringRef& r_result);

// Each gives 0 for no values.
[[nodiscard]] bool QVEvalAverage(QVExecContext& context, const double* values, uint32_t count,
                                 double& r_result);
[[nodiscard]] bool QVEvalAverageDeviation(QVExecContext& context, const double* values,
                                          uint32_t count, double& r_result);
[[nodiscard]] bool QVEvalGeometricMean(QVExecContext& context, const double* values, uint32_t count,
                                       double& r_result);
[[nodiscard]] bool QVEvalHarmonicMean(QVExecContext& context, const double* values, uint32_t count,
                                      double& r_result);
[[nodiscard]] bool QVEvalMax(QVExecContext& context, const double* values, uint32_t count,
                             double& r_result);
[[nodiscard]] bool QVEvalMin(QVExecContext& context, const double* values, uint32_t count,
                             double& r_result);
// Sorts a copy; the values are left as they were.
[[nodiscard]] bool QVEvalMedian(QVExecContext& context, const double* values, uint32_t count,
                                double& r_result);
[[nodiscard]] bool QVEvalSum(QVExecContext& context, const double* values, uint32_t count,
                             double& r_result);
[[nodiscard]] bool QVEvalPopulationStdDev(QVExecContext& context, const double* values,
                                          uint32_t count, double& r_result);
[[nodiscard]] bool QVEvalPopulationVariance(QVExecContext& context, const double* values,
                                            uint32_t count, double& r_result);
[[nodiscard]] bool QVEvalSampleStdDev(QVExecContext& context, const double* values, uint32_t count,
                                      double& r_result);
[[nodiscard]] bool QVEvalSampleVariance(QVExecContext& context, const double* values,
                                        uint32_t count, double& r_result);

// ---- The random generator ----------------------------------------------------------------

// At engine open: the first seed, from 4 random bytes of the system (little-endian), else the
// time plus the process id plus an engine address.
void QVMathInitialize(void);
// Stores the seed as "the randomSeed" and restarts the sequence it gives.
void QVRandomSetSeed(int32_t seed);
// The last seed set, not the state: one seed always gives one sequence.
int32_t QVRandomGetSeed(void);
// The next number in [0, 1) with 48 random bits.
double QVRandomReal(void);
// trunc(QVRandomReal() * limit): 0 to limit - 1.
uint32_t QVRandomInteger(uint32_t limit);

}  // extern "C"
