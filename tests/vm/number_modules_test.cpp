// The number modules' routines, called by builder code through their foreign handlers: the
// overflow rules of the integer statements and operators, division by zero, mod and wrap signs,
// numbers as text, the domain checks, extremes, base conversion, rounding and shifts.
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#ifndef _WIN32
#include <unistd.h>
#endif

#include "foundation/name.h"
#include "tests/vm/routine_kit.h"
#include "vm/modules/numbers.h"

namespace {

using NumberModulesTest = RoutineTest;

// Checks the number routines in two ways. The tables call them by module and routine name and
// compare the text that comes back, where Target is a variable changed in place, Value an output
// and result a returned value. The tests on NumberModulesTest call the C++ functions or the
// module's handlers directly, to see what text cannot show: an output left alone, the identity of
// an object, the type of an error. The last part compares formatted reals with a data file, first
// in the current locale and then under one with a decimal comma, which is process-wide and has to
// be put back.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const char kArithmetic[] = "com.tessaly.arithmetic";

class Tables : public NumberModulesTest {
public:
    // The routine's name is added to a failure because many rows share the same arguments and
    // expected text. A failed row does not stop those after it.
    void Run(const char* module, const std::vector<QVRoutineCase>& cases) {
        for (const QVRoutineCase& c : cases)
            EXPECT_EQ(CallRoutine(module, c.routine, c.arguments), c.expected) << c.routine;
    }
};

// Add and subtract take the amount first and the target second, so {3, 10} is 10 - 3 = 7; divide
// takes the target first. The Integer forms leave the target unchanged when the result does not
// fit 32 bits, without an error, while the Number forms compute in reals and give 2147483648.0.
// Only integer division by zero raises an error: real division gives inf or NaN.
TEST_F(Tables, ArithmeticStatementsKeepTheirTargetOnOverflow) {
    // The lowest integer is written -2147483647 - 1 because 2147483648 does not fit an int before
    // the minus is applied. Dividing it by -1 would give that same unfit value, so the target
    // keeps -2147483648. Integer division drops the fraction towards zero: -7 over 2 is -3.
    Run(kArithmetic,
        {
            {"QVArithmeticExecAddIntegerToInteger", {I(1), I(2147483647)}, "Target=2147483647"},
            {"QVArithmeticExecAddIntegerToInteger", {I(2), I(40)}, "Target=42"},
            {"QVArithmeticExecAddIntegerToInteger",
             {I(-1), I(-2147483647 - 1)},
             "Target=-2147483648"},
            {"QVArithmeticExecAddRealToReal", {R(1), R(2147483647)}, "Target=2147483648.0"},
            {"QVArithmeticExecAddNumberToNumber", {I(1), I(2147483647)}, "Target=2147483648.0"},
            {"QVArithmeticExecSubtractIntegerFromInteger",
             {I(1), I(-2147483647 - 1)},
             "Target=-2147483648"},
            {"QVArithmeticExecSubtractIntegerFromInteger", {I(3), I(10)}, "Target=7"},
            {"QVArithmeticExecSubtractNumberFromNumber", {I(3), I(10)}, "Target=7.0"},
            {"QVArithmeticExecMultiplyIntegerByInteger", {I(65536), I(65536)}, "Target=65536"},
            {"QVArithmeticExecMultiplyIntegerByInteger", {I(-3), I(7)}, "Target=-21"},
            {"QVArithmeticExecMultiplyNumberByNumber", {I(65536), I(65536)}, "Target=4294967296.0"},
            {"QVArithmeticExecDivideIntegerByInteger", {I(7), I(2)}, "Target=3"},
            {"QVArithmeticExecDivideIntegerByInteger", {I(-7), I(2)}, "Target=-3"},
            {"QVArithmeticExecDivideIntegerByInteger", {I(7), I(0)}, "error: division by zero"},
            {"QVArithmeticExecDivideIntegerByInteger",
             {I(-2147483647 - 1), I(-1)},
             "Target=-2147483648"},
            {"QVArithmeticExecDivideRealByReal", {R(1), R(0)}, "Target=inf"},
            {"QVArithmeticExecDivideNumberByNumber", {I(0), I(0)}, "Target=NaN"},
        });
}

// On overflow an operator gives back one of its operands, and which one depends on the operator:
// plus gives Right, so 2147483647 + 1 is 1, while minus gives Left. Mod takes the sign of the
// dividend: 7 mod -3 is 1 and -7 mod 3 is -1. Negating the lowest integer keeps it in the Integer
// form but becomes the real 2147483648.0 in the Number form.
TEST_F(Tables, ArithmeticOperatorsGiveTheOperandTheRuleNames) {
    // The wrap rows agree with ((|x| - 1) mod |y|) + 1, given the sign of x, with 0 staying 0. So
    // 5 wrap 3 is (4 mod 3) + 1 = 2, 3 wrap 3 is (2 mod 3) + 1 = 3 instead of 0, and -4 wrap 3 is
    // -((3 mod 3) + 1) = -1. The sign of the divisor has no effect.
    Run(kArithmetic,
        {
            // Plus adds Left to a copy of Right: on overflow, Right.
            {"QVArithmeticEvalIntegerPlusInteger", {I(2147483647), I(1)}, "Value=1"},
            {"QVArithmeticEvalIntegerPlusInteger", {I(1), I(2147483647)}, "Value=2147483647"},
            {"QVArithmeticEvalRealPlusReal", {R(2147483647), R(1)}, "Value=2147483648.0"},
            {"QVArithmeticEvalNumberPlusNumber", {I(1), I(2)}, "Value=3.0"},
            {"QVArithmeticEvalNumberPlusNumber", {I(2147483647), I(1)}, "Value=2147483648.0"},
            {"QVArithmeticEvalIntegerMinusInteger",
             {I(-2147483647 - 1), I(1)},
             "Value=-2147483648"},
            {"QVArithmeticEvalIntegerTimesInteger", {I(1), I(-2)}, "Value=-2"},
            {"QVArithmeticEvalIntegerTimesInteger", {I(65536), I(65536)}, "Value=65536"},
            {"QVArithmeticEvalIntegerOverInteger", {I(-7), I(2)}, "Value=-3"},
            {"QVArithmeticEvalIntegerOverInteger", {I(1), I(0)}, "error: division by zero"},
            {"QVArithmeticEvalIntegerOverInteger",
             {I(-2147483647 - 1), I(-1)},
             "Value=-2147483648"},
            {"QVArithmeticEvalRealOverReal", {R(-1), R(0)}, "Value=-inf"},
            {"QVArithmeticEvalIntegerModInteger", {I(7), I(-3)}, "Value=1"},
            {"QVArithmeticEvalIntegerModInteger", {I(-7), I(3)}, "Value=-1"},
            {"QVArithmeticEvalIntegerModInteger", {I(5), I(0)}, "error: division by zero"},
            {"QVArithmeticEvalRealModReal", {R(5.5), R(2)}, "Value=1.5"},
            {"QVArithmeticEvalNumberModNumber", {I(1), I(0)}, "Value=NaN"},
            {"QVArithmeticEvalIntegerWrapInteger", {I(5), I(3)}, "Value=2"},
            {"QVArithmeticEvalIntegerWrapInteger", {I(3), I(3)}, "Value=3"},
            {"QVArithmeticEvalIntegerWrapInteger", {I(0), I(3)}, "Value=0"},
            {"QVArithmeticEvalIntegerWrapInteger", {I(-1), I(3)}, "Value=-1"},
            {"QVArithmeticEvalIntegerWrapInteger", {I(-4), I(3)}, "Value=-1"},
            {"QVArithmeticEvalIntegerWrapInteger", {I(4), I(-3)}, "Value=1"},
            {"QVArithmeticEvalIntegerWrapInteger", {I(1), I(0)}, "error: division by zero"},
            {"QVArithmeticEvalRealWrapReal", {R(5), R(3)}, "Value=2.0"},
            {"QVArithmeticEvalNumberWrapNumber", {I(-4), I(3)}, "Value=-1.0"},
            {"QVArithmeticEvalNumberWrapNumber", {I(0), I(3)}, "Value=0.0"},
            {"QVArithmeticEvalPlusNumber", {I(7)}, "Value=7"},
            {"QVArithmeticEvalMinusNumber", {I(5)}, "Value=-5"},
            {"QVArithmeticEvalMinusNumber", {R(2.5)}, "Value=-2.5"},
            {"QVArithmeticEvalMinusNumber", {I(-2147483647 - 1)}, "Value=2147483648.0"},
            {"QVArithmeticEvalMinusInteger", {I(-2147483647 - 1)}, "Value=-2147483648"},
            {"QVArithmeticEvalMinusReal", {R(0)}, "Value=-0.0"},
        });
}

// With NaN on either side the ordered comparisons and equality are false, and only "not equal" is
// true. So "less or equal" cannot be replaced by the negation of "greater". The Number forms
// compare by value across integers and reals: 3 equals 3.0.
TEST_F(Tables, ComparisonsFollowIEEERulesForNaN) {
    Run(kArithmetic,
        {
            {"QVArithmeticEvalIntegerIsLessThanInteger", {I(-2), I(1)}, "Value=true"},
            {"QVArithmeticEvalIntegerIsGreaterThanOrEqualToInteger", {I(1), I(1)}, "Value=true"},
            {"QVArithmeticEvalRealIsLessThanOrEqualToReal", {R(kNaN), R(kNaN)}, "Value=false"},
            {"QVArithmeticEvalRealIsGreaterThanReal", {R(kNaN), R(1)}, "Value=false"},
            {"QVArithmeticEvalEqualToReal", {R(kNaN), R(kNaN)}, "Value=false"},
            {"QVArithmeticEvalNotEqualToReal", {R(kNaN), R(kNaN)}, "Value=true"},
            {"QVArithmeticEvalEqualToNumber", {I(3), R(3)}, "Value=true"},
            {"QVArithmeticEvalNotEqualToInteger", {I(3), I(3)}, "Value=false"},
            {"QVArithmeticEvalNumberIsGreaterThanNumber", {R(2.5), I(2)}, "Value=true"},
        });
}

// The routines of a counting loop read numbers straight from their registers; other arguments
// (nothing, a boolean) take the slots of a foreign call and must come out the same way.
TEST_F(Tables, LoopRoutinesGiveTheSameWhateverPathTheirArgumentsTake) {
    using A = QVTestArgument;
    // Null counts as 0 here, so null up to 3 holds and null plus 2 is 2.0. A NaN counter fails the
    // condition. Both Iterate routines add the step, which is why counting down from 3 passes -1
    // to reach 2.0, and their result is a real even for two integers, so 2147483647 + 1 does not
    // overflow.
    Run("__builtin__", {
                           {"RepeatUpToCondition", {I(1), I(3)}, "result=true"},
                           {"RepeatUpToCondition", {R(3.5), I(3)}, "result=false"},
                           {"RepeatUpToCondition", {R(kNaN), I(3)}, "result=false"},
                           {"RepeatUpToCondition", {A::Null(), I(3)}, "result=true"},
                           {"RepeatDownToCondition", {I(3), R(3)}, "result=true"},
                           {"RepeatDownToCondition", {I(0), I(1)}, "result=false"},
                           {"RepeatDownToCondition", {A::Null(), I(1)}, "result=false"},
                           {"RepeatUpToIterate", {I(1), R(0.5)}, "result=1.5"},
                           {"RepeatUpToIterate", {I(2147483647), I(1)}, "result=2147483648.0"},
                           {"RepeatUpToIterate", {A::Null(), I(2)}, "result=2.0"},
                           {"RepeatDownToIterate", {I(3), I(-1)}, "result=2.0"},
                       });
    // A null target or amount also counts as 0, but a boolean is not converted: the call is
    // refused before any arithmetic, with an error naming the expected type, the parameter and the
    // routine. Subtraction still takes the amount first: {2, 0.5} is 0.5 - 2 = -1.5.
    Run(kArithmetic,
        {
            {"QVArithmeticExecAddNumberToNumber", {I(2), I(40)}, "Target=42.0"},
            {"QVArithmeticExecAddNumberToNumber", {A::Null(), I(40)}, "Target=40.0"},
            {"QVArithmeticExecAddNumberToNumber", {I(2), A::Null()}, "Target=2.0"},
            {"QVArithmeticExecSubtractNumberFromNumber", {I(2), R(0.5)}, "Target=-1.5"},
            {"QVArithmeticExecSubtractNumberFromNumber",
             {A::Boolean(true), I(1)},
             "error: Value is not of correct type for passing as argument - expected type <type: "
             "tessaly.lang.number> for passing to parameter Value of "
             "com.tessaly.arithmetic.QVArithmeticExecSubtractNumberFromNumber"},
            {"QVArithmeticEvalNumberPlusNumber", {I(2), R(kNaN)}, "Value=NaN"},
            {"QVArithmeticEvalNumberMinusNumber", {I(2), I(5)}, "Value=-3.0"},
            {"QVArithmeticEvalNumberMinusNumber", {A::Null(), I(5)}, "Value=-5.0"},
            {"QVArithmeticEvalNumberTimesNumber", {I(65536), I(65536)}, "Value=4294967296.0"},
        });
}

// Reals are written with six significant digits, so 1234567.0 becomes 1.23457e+06, while an
// integer keeps all its digits. Parsing accepts surrounding spaces and hexadecimal and gives a
// real even for "12". Text that is no number gives null, and in a list the null keeps its place:
// "1", "x", "2.5" become 1.0, null, 2.5. An element that is not a string fails the whole list.
TEST_F(Tables, NumbersAsTextAndBack) {
    Run(kArithmetic,
        {
            {"QVArithmeticEvalNumberFormattedAsString", {R(0.1)}, "Value=\"0.1\""},
            {"QVArithmeticEvalNumberFormattedAsString", {R(1234567)}, "Value=\"1.23457e+06\""},
            {"QVArithmeticEvalNumberFormattedAsString", {R(3)}, "Value=\"3\""},
            {"QVArithmeticEvalNumberFormattedAsString", {R(1e-5)}, "Value=\"1e-05\""},
            {"QVArithmeticEvalNumberFormattedAsString", {I(-7)}, "Value=\"-7\""},
            {"QVArithmeticExecFormatNumberAsString", {I(2147483647)}, "result=\"2147483647\""},
            {"QVArithmeticEvalStringParsedAsNumber", {S("abc")}, "Value=null"},
            {"QVArithmeticEvalStringParsedAsNumber", {S("0.1")}, "Value=0.1"},
            {"QVArithmeticEvalStringParsedAsNumber", {S(" 12 ")}, "Value=12.0"},
            {"QVArithmeticEvalStringParsedAsNumber", {S("0x10")}, "Value=16.0"},
            {"QVArithmeticEvalStringParsedAsNumber", {S("")}, "Value=null"},
            {"QVArithmeticExecParseStringAsNumber", {S("1e3")}, "result=1000.0"},
            {"QVArithmeticEvalListOfStringParsedAsListOfNumber",
             {L({S("1"), S("x"), S("2.5")})},
             "Value=[1.0,null,2.5]"},
            {"QVArithmeticEvalListOfStringParsedAsListOfNumber", {L({})}, "Value=[]"},
            {"QVArithmeticEvalListOfStringParsedAsListOfNumber",
             {L({S("1"), I(2)})},
             "error: not a list of string"},
            {"QVArithmeticExecParseListOfStringAsListOfNumber", {L({S("-3")})}, "result=[-3.0]"},
        });
}

// A negative logarithm, an asin or acos argument beyond 1 in size, and a negative base with a
// fractional power raise the domain error. The log of 0 gives -inf and the square root of -1 gives
// NaN without one. NaN as input is not an error. Abs and Trunc keep an integer an integer, but the
// Number form of Max turns 7 into 7.0.
TEST_F(Tables, MathChecksItsDomainAndPassesNaNThrough) {
    // Comparisons with NaN are false and then Right is taken, so the place of a NaN decides the
    // outcome: max of NaN and 1 is 1, max of 1 and NaN is NaN. In a list a leading NaN stays,
    // since nothing compares greater than it, while a later one is passed over: 3, NaN, 5 gives
    // 5.0.
    Run("com.tessaly.math",
        {
            {"QVMathEvalBase10LogNumber", {I(-1)}, "error: mathematical function domain error"},
            {"QVMathEvalBase10LogNumber", {R(kNaN)}, "Value=NaN"},
            {"QVMathEvalBase10LogNumber", {I(1000)}, "Value=3.0"},
            {"QVMathEvalBase10LogReal", {R(0)}, "Value=-inf"},
            {"QVMathEvalNaturalLogReal", {R(-1)}, "error: mathematical function domain error"},
            {"QVMathEvalAsinNumber", {I(2)}, "error: mathematical function domain error"},
            {"QVMathEvalAcosReal", {R(-1.5)}, "error: mathematical function domain error"},
            {"QVMathEvalAcosNumber", {I(1)}, "Value=0.0"},
            {"QVMathEvalNumberToPowerOfNumber", {I(2), I(10)}, "Value=1024.0"},
            {"QVMathEvalRealToPowerOfReal",
             {R(-8), R(1.0 / 3)},
             "error: mathematical function domain error"},
            {"QVMathEvalNumberToPowerOfNumber", {R(kNaN), I(0)}, "Value=1.0"},
            {"QVMathEvalSqrtNumber", {I(-1)}, "Value=NaN"},
            {"QVMathEvalSqrtReal", {R(2.25)}, "Value=1.5"},
            {"QVMathEvalExpNumber", {I(0)}, "Value=1.0"},
            {"QVMathEvalAtan2Number", {I(1), I(0)}, "Value=1.5707963267948966"},
            {"QVMathEvalAtan2Real", {R(0), R(-1)}, "Value=3.141592653589793"},
            {"QVMathEvalAbsNumber", {I(-5)}, "Value=5"},
            {"QVMathEvalAbsNumber", {R(-2.5)}, "Value=2.5"},
            {"QVMathEvalAbsInteger", {I(-5)}, "Value=5"},
            {"QVMathEvalTruncNumber", {I(3)}, "Value=3"},
            {"QVMathEvalTruncNumber", {R(-2.7)}, "Value=-2.0"},
            {"QVMathEvalTruncReal", {R(2.7)}, "Value=2.0"},
            {"QVMathEvalMinInteger", {I(3), I(7)}, "Value=3"},
            {"QVMathEvalMaxNumber", {I(3), I(7)}, "Value=7.0"},
            // Equal operands and NaN give Right.
            {"QVMathEvalMinReal", {R(0.0), R(-0.0)}, "Value=-0.0"},
            {"QVMathEvalMaxReal", {R(kNaN), R(1)}, "Value=1.0"},
            {"QVMathEvalMaxReal", {R(1), R(kNaN)}, "Value=NaN"},
            {"QVMathEvalMaxList", {L({})}, "error: list must be non-empty"},
            {"QVMathEvalMaxList", {L({I(1), S("a")})}, "error: list must be numeric"},
            {"QVMathEvalMinList", {L({I(3), R(1.5), I(2)})}, "Value=1.5"},
            {"QVMathEvalMaxList", {L({I(3), R(kNaN), I(5)})}, "Value=5.0"},
            {"QVMathEvalMaxList", {L({R(kNaN), I(5)})}, "Value=NaN"},
        });
}

// Bases run from 2 to 32, and the source base is checked before the destination. "vv" in base 32
// is 31 * 32 + 31 = 1023. The range is that of a signed 32-bit integer, so "-80000000" in base 16
// fits and "80000000" does not. An empty source is an error but a lone "-" gives 0.
TEST_F(Tables, BaseConversion) {
    // ConvertBase goes from text to text and can exceed the signed range that ConvertToBase10
    // keeps to: "ffffffff" becomes "4294967295". The sign is carried apart from the digits, so
    // "-ff" becomes "-11111111" and not a two's complement pattern. Digits above 9 are written in
    // capitals.
    Run("com.tessaly.math",
        {
            {"QVMathEvalConvertToBase10", {S("ff"), I(16)}, "Value=255"},
            {"QVMathEvalConvertToBase10",
             {S("+Zz"), I(36)},
             "error: source base must be between 2 and 32"},
            {"QVMathEvalConvertToBase10", {S("vv"), I(32)}, "Value=1023"},
            {"QVMathEvalConvertToBase10", {S("-80000000"), I(16)}, "Value=-2147483648"},
            {"QVMathEvalConvertToBase10", {S("80000000"), I(16)}, "error: integer overflow"},
            {"QVMathEvalConvertToBase10",
             {S("12"), I(2)},
             "error: integer overflow, or invalid character in source"},
            {"QVMathEvalConvertToBase10",
             {S("100000000"), I(16)},
             "error: integer overflow, or invalid character in source"},
            {"QVMathEvalConvertToBase10",
             {S(""), I(10)},
             "error: integer overflow, or invalid character in source"},
            {"QVMathEvalConvertToBase10", {S("-"), I(10)}, "Value=0"},
            {"QVMathEvalConvertToBase10",
             {S("1"), I(1)},
             "error: source base must be between 2 and 32"},
            {"QVMathEvalConvertFromBase10", {I(-255), I(16)}, "Value=\"-FF\""},
            {"QVMathEvalConvertFromBase10", {I(0), I(2)}, "Value=\"0\""},
            {"QVMathEvalConvertFromBase10", {I(-2147483647 - 1), I(16)}, "Value=\"-80000000\""},
            {"QVMathEvalConvertFromBase10",
             {I(5), I(33)},
             "error: destination base must be between 2 and 32"},
            {"QVMathEvalConvertBase", {S("-ff"), I(16), I(2)}, "Value=\"-11111111\""},
            {"QVMathEvalConvertBase", {S("ffffffff"), I(16), I(10)}, "Value=\"4294967295\""},
            {"QVMathEvalConvertBase",
             {S("1"), I(0), I(40)},
             "error: source base must be between 2 and 32"},
            {"QVMathEvalConvertBase",
             {S("1"), I(10), I(40)},
             "error: destination base must be between 2 and 32"},
        });
}

// Halves round away from zero, in both directions: 2.5 gives 3 and -2.5 gives -3, not the even
// neighbour 2 or -2. The Number forms answer with a real even for an integer, so 2 becomes 2.0.
// Floor and ceiling follow the number line, which shows only below zero: -1.5 gives -2 and -1.
TEST_F(Tables, RoundingFloorCeilingAndPi) {
    Run("com.tessaly.mathfoundation",
        {
            {"QVMathFoundationEvalRoundedNumberToNearest", {R(2.5)}, "Value=3.0"},
            {"QVMathFoundationEvalRoundedNumberToNearest", {R(-2.5)}, "Value=-3.0"},
            {"QVMathFoundationEvalRoundedRealToNearest", {R(-2.4)}, "Value=-2.0"},
            {"QVMathFoundationExecRoundNumberToNearest", {I(2)}, "Target=2.0"},
            {"QVMathFoundationExecRoundRealToNearest", {R(0.5)}, "Target=1.0"},
            {"QVMathFoundationEvalFloorNumber", {R(-1.5)}, "Value=-2.0"},
            {"QVMathFoundationEvalCeilingNumber", {R(-1.5)}, "Value=-1.0"},
            {"QVMathFoundationEvalCeilingReal", {R(1.25)}, "Value=2.0"},
            {"QVMathFoundationEvalPi", {}, "Value=3.141592653589793"},
        });
}

// A left shift fails when the result does not fit a signed 32-bit integer: 1 shifted by 31 would
// be 2147483648, while -1 shifted by 31 is exactly -2147483648. Zero loses no bits at any count. A
// right shift keeps the sign, and a count of 40 shifts everything out, leaving -1 for a negative
// number and 0 for a positive one.
TEST_F(Tables, BitwiseShiftsLimitTheirCountAndRefuseLostBits) {
    Run("com.tessaly.bitwise",
        {
            {"QVBitwiseEvalBitwiseAnd", {I(12), I(10)}, "Value=8"},
            {"QVBitwiseEvalBitwiseOr", {I(12), I(10)}, "Value=14"},
            {"QVBitwiseEvalBitwiseXor", {I(12), I(-1)}, "Value=-13"},
            {"QVBitwiseEvalBitwiseNot", {I(0)}, "Value=-1"},
            {"QVBitwiseEvalBitwiseShiftLeft", {I(3), I(2)}, "Value=12"},
            {"QVBitwiseEvalBitwiseShiftLeft",
             {I(1), I(31)},
             "error: overflow in bitwise operation"},
            {"QVBitwiseEvalBitwiseShiftLeft", {I(-1), I(31)}, "Value=-2147483648"},
            {"QVBitwiseEvalBitwiseShiftLeft",
             {I(1), I(40)},
             "error: overflow in bitwise operation"},
            {"QVBitwiseEvalBitwiseShiftLeft", {I(0), I(40)}, "Value=0"},
            {"QVBitwiseEvalBitwiseShiftLeft",
             {I(0x40000000), I(1)},
             "error: overflow in bitwise operation"},
            {"QVBitwiseEvalBitwiseShiftRight", {I(-8), I(1)}, "Value=-4"},
            {"QVBitwiseEvalBitwiseShiftRight", {I(-5), I(40)}, "Value=-1"},
            {"QVBitwiseEvalBitwiseShiftRight", {I(0x7FFFFFFF), I(40)}, "Value=0"},
        });
}

// A failing routine leaves its output as it found it; unary plus hands back the operand itself.
TEST_F(NumberModulesTest, FailuresWriteNothing) {
    // 77 is a marker that none of the four failing calls would produce, so one check after them
    // covers them all.
    int32_t integer = 77;
    QVArithmeticEvalIntegerOverInteger(1, 0, &integer);
    QVArithmeticEvalIntegerWrapInteger(1, 0, &integer);
    QVBitwiseEvalBitwiseShiftLeft(1, 31, &integer);
    QVMathEvalConvertToBase10(QVSTR("zz"), 10, &integer);
    EXPECT_EQ(integer, 77);
    int32_t target = 5;
    // The target is passed by address and changed in place, so a failure must leave the caller's 5
    // there.
    QVArithmeticExecDivideIntegerByInteger(&target, 0);
    EXPECT_EQ(target, 5);
    // Reading the message also empties the error slot, so the next message checked has to come
    // from the list call.
    EXPECT_EQ(PendingMessage(), "division by zero");
    QVNumberRef untouched = nullptr;
    QVProperListRef empty = nullptr;
    ASSERT_TRUE(QVProperListCreate(nullptr, 0, empty));
    QVMathEvalMaxList(empty, &untouched);
    QVValueRelease(empty);
    EXPECT_EQ(untouched, nullptr);
    EXPECT_EQ(PendingMessage(), "list must be non-empty");
    QVNumberRef minus_one = nullptr;
    ASSERT_TRUE(QVNumberCreateWithInteger(-1, minus_one));
    // The output is still null from the failed list call and can serve again. The error raised
    // here is not read; the reset at the end clears it.
    QVMathEvalBase10LogNumber(minus_one, &untouched);
    EXPECT_EQ(untouched, nullptr);
    QVNumberRef same = nullptr;
    QVArithmeticEvalPlusNumber(minus_one, &same);
    // This compares pointers, not values: an equal number in a new object would fail. The routine
    // hands out its own reference to the operand, so the same object is released twice below.
    EXPECT_EQ(same, minus_one);
    QVValueRelease(same);
    QVValueRelease(minus_one);
    QVErrorReset();
}

// The text remembers the double it was made from, so a real that six digits do not show
// reads back exactly.
TEST_F(NumberModulesTest, FormattedRealsReadBackExactly) {
    // Apart from 0.1, these values do not survive six digits: 1.0 / 3 is written 0.333333, which
    // as plain text would read back as another double.
    for (double value : {0.1, 1234567.0, 1.0 / 3, -2.5e-300}) {
        QVNumberRef number = nullptr;
        ASSERT_TRUE(QVNumberCreateWithReal(value, number));
        QVStringRef text = QVArithmeticExecFormatNumberAsString(number);
        // The number is released before the text is parsed, so the exact value has to come from
        // the text itself.
        QVValueRelease(number);
        ASSERT_NE(text, nullptr);
        QVValueRef parsed = QVArithmeticExecParseStringAsNumber(text);
        QVValueRelease(text);
        // Parsing can also answer null, so the kind is checked before the cast to a number. The
        // comparison after it is exact, without a tolerance.
        ASSERT_EQ(QVValueGetTypeCode(parsed), kQVValueTypeCodeNumber);
        EXPECT_EQ(QVNumberFetchAsReal(static_cast<QVNumberRef>(parsed)), value);
        QVValueRelease(parsed);
    }
}

TEST_F(NumberModulesTest, RandomRealsLieInTheUnitInterval) {
    for (int i = 0; i < 100; ++i) {
        // Starts outside the interval, so a call that wrote nothing would fail the first check.
        // The interval is half open: 0 may occur, 1 may not.
        double value = -1;
        QVMathEvalRandomReal(&value);
        EXPECT_GE(value, 0);
        EXPECT_LT(value, 1);
    }
}

// The domain error is the math module's own type, made when the module starts.
TEST_F(NumberModulesTest, TheDomainErrorHasItsTypeAndDomain) {
    double value = 0;
    // The Number form leaves its output alone on this error, but the Real form does not, so a
    // caller of the Real form has to look at the pending error and not at the value. NaN differs
    // from itself, hence isnan below instead of a comparison.
    QVMathEvalBase10LogReal(-1, &value);
    // The Real form has written its NaN already.
    EXPECT_TRUE(std::isnan(value));
    QVAutoErrorRef error;
    // Catching takes the error out of the slot and hands its reference to the holder above, which
    // releases it on every way out of the test.
    ASSERT_TRUE(QVErrorCatch(error.Out()));
    EXPECT_EQ(Text(QVErrorGetDomain(error)), "math");
    EXPECT_EQ(Text(QVErrorGetMessage(error)), "mathematical function domain error");
    QVTypeInfoRef type = QVValueGetTypeInfo(error);
    // An assertion that stops the test, since the name is read next and only a named type has one.
    ASSERT_TRUE(QVTypeInfoIsNamed(type));
    EXPECT_EQ(Text(QVNamedTypeInfoGetName(type)), "com.tessaly.math.DomainError");
}

// The math module's own handlers call the Number routines with their parameters in order.
TEST_F(NumberModulesTest, TheMathHandlersRun) {
    QVScriptModule* math = nullptr;
    ASSERT_TRUE(QVScriptLookupModule(Name("com.tessaly.math"), math));
    // InstanceOf gives null for a null module or a failed creation, and keeps what it creates
    // until TearDown releases it.
    QVScriptInstance* instance = InstanceOf(math);
    ASSERT_NE(instance, nullptr);
    // Results here pass through Show, which writes reals with six decimals, hence 7.000000 where
    // the tables have 7.0.
    EXPECT_EQ(Call(instance, "Max", {Number(3), Number(7)}).result, "7.000000");
    EXPECT_EQ(Call(instance, "Min", {Number(3), Number(7)}).result, "3.000000");
    // Shows the order of the parameters: atan2(0, -1) is pi, while swapped arguments would give
    // -pi / 2, or -1.570796.
    EXPECT_EQ(Call(instance, "atan2", {Number(0), Number(-1)}).result, "3.141593");
    EXPECT_EQ(Call(instance, "Sqrt", {Number(9)}).result, "3.000000");
    EXPECT_EQ(Call(instance, "Exp", {Number(0)}).result, "1.000000");
    EXPECT_EQ(Call(instance, "log10", {Number(100)}).result, "2.000000");
    Outcome failed = Call(instance, "Ln", {Number(-1)});
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.error, "mathematical function domain error");
    EXPECT_EQ(Call(instance, "Sin", {String("x")}).ok, false);
}

}  // namespace

namespace {

// float.hex text: [-]0xH.HHHp[+-]E, inf or -inf.
bool ReadHexDouble(const std::string& text, double& r_value) {
    // The sign is cut off here and applied at the end to the finished double, so that "-0x0p+0"
    // gives -0.0; a signed integer mantissa would lose it.
    bool negative = !text.empty() && text[0] == '-';
    std::string rest = negative ? text.substr(1) : text;
    if (rest == "inf") {
        r_value = negative ? -HUGE_VAL : HUGE_VAL;
        return true;
    }
    size_t p = rest.find('p');
    if (rest.compare(0, 2, "0x") != 0 || p == std::string::npos) return false;
    // A double has at most 53 significant bits, 14 hex digits with the leading one, so 64 bits
    // hold the mantissa and its conversion to double is exact.
    uint64_t mantissa = 0;
    int fraction_digits = 0;
    bool after_point = false;
    for (size_t i = 2; i < p; ++i) {
        char c = rest[i];
        if (c == '.') {
            after_point = true;
            continue;
        }
        // Letters are taken as lower case: 'a' gives 10 and 'f' gives 15.
        int digit = c <= '9' ? c - '0' : c - 'a' + 10;
        mantissa = mantissa * 16 + uint64_t(digit);
        if (after_point) fraction_digits += 1;
    }
    int exponent = std::stoi(rest.substr(p + 1));
    // The point was ignored while reading, and each digit after it made the mantissa 16 times, or
    // 4 bits, too large; the exponent takes that back. For 0x1.8p+1 the mantissa is 24 with one
    // fraction digit, so the value is 24 * 2^(1 - 4) = 3.
    double value = std::ldexp(double(mantissa), exponent - 4 * fraction_digits);
    r_value = negative ? -value : value;
    return true;
}

// Makes the process's locale one whose decimal separator is a comma: an installed one, or on
// Linux one compiled for the test from the system's locale sources.
bool UseDecimalCommaLocale() {
    // Reads the locale in force at the time of the call, so it means something only after
    // setlocale has succeeded, which the && at each use ensures.
    auto comma = [] { return std::localeconv()->decimal_point[0] == ','; };
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "German_Germany.1252"})
        if (std::setlocale(LC_ALL, name) != nullptr && comma()) return true;
#ifndef _WIN32
    // The process id keeps test processes running at the same time out of each other's folder.
    std::string folder = testing::TempDir() + "zq-locale-" + std::to_string(getpid());
    std::string command = "mkdir -p " + folder + " && localedef -i de_DE -f UTF-8 " + folder +
                          "/de_DE.UTF-8 >/dev/null 2>&1";
    // This catches only a shell that could not be started. A failed localedef shows further down,
    // when setlocale does not find the locale.
    if (std::system(command.c_str()) == -1) return false;
    // LOCPATH is where glibc looks for compiled locales, so it has to be set before setlocale is
    // called.
    setenv("LOCPATH", folder.c_str(), 1);
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr && comma()) return true;
#endif
    return false;
}

void RestoreLocale() {
    // The locale belongs to the whole process, so later tests would format with a comma if it
    // stayed. "C" is what a C program starts with.
    std::setlocale(LC_ALL, "C");
#ifndef _WIN32
    if (const char* folder = std::getenv("LOCPATH"))
        (void)std::system(("rm -rf " + std::string(folder)).c_str());
    unsetenv("LOCPATH");
#endif
}

std::string Formatted(double value) {
    QVNumberRef number = nullptr;
    if (!QVNumberCreateWithReal(value, number)) return "no memory";
    // Null beforehand, so that a routine that writes nothing is reported as "failed", a text that
    // no formatted number equals.
    QVStringRef text = nullptr;
    QVArithmeticEvalNumberFormattedAsString(number, &text);
    QVValueRelease(number);
    // The characters are copied into the std::string before the text they come from is released.
    std::string out = text == nullptr ? "failed" : MachineTest::Text(text);
    QVValueRelease(text);
    return out;
}

// Python's '%g' of a generated table of doubles (tests/data/numbers/gen-format-g), whatever
// the process's locale says the decimal separator is.
TEST_F(NumberModulesTest, RealsFormatAsTheGeneralFormatOfTheCLocale) {
    std::ifstream table(ZQ_TEST_DATA_DIR "/numbers/format_g.txt");
    ASSERT_TRUE(table);
    std::vector<std::pair<double, std::string>> rows;
    std::string line;
    while (std::getline(table, line)) {
        // Blank lines and lines starting with # are not data. Each other line is a hex double, a
        // tab and the expected text, and a line that does not follow this stops the test.
        if (line.empty() || line[0] == '#') continue;
        size_t tab = line.find('\t');
        ASSERT_NE(tab, std::string::npos) << line;
        double value = 0;
        ASSERT_TRUE(ReadHexDouble(line.substr(0, tab), value)) << line;
        rows.emplace_back(value, line.substr(tab + 1));
    }
    // With no rows both loops below would pass without checking anything.
    ASSERT_FALSE(rows.empty());
    for (const auto& [value, expected] : rows)
        EXPECT_EQ(Formatted(value), expected) << RealText(value);
    // The table has been read by now, so only the formatting meets the new locale. The answer is
    // kept and checked after the locale is restored, so that a missing locale is reported without
    // leaving the process changed. The checks in the loop do not leave the test either, so the
    // restoring is reached when rows fail.
    bool comma = UseDecimalCommaLocale();
    for (const auto& [value, expected] : rows)
        EXPECT_EQ(Formatted(value), expected) << RealText(value) << " with a decimal comma";
    RestoreLocale();
    EXPECT_TRUE(comma) << "no locale with a decimal comma could be set";
}

}  // namespace
