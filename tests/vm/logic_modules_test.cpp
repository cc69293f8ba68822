// The logic, type, conversion and assertion modules, called by builder code: parsing booleans,
// emptiness and kinds, splitting and joining, and the preconditions written in builder code.
#include "tests/vm/routine_kit.h"
#include "vm/modules/logic.h"

namespace {

// Each row names a routine, its arguments and the exact text the call must give: outputs as
// name=value, a failure as "error: " and its message, or an empty text when nothing comes out. Run
// sends the rows of one module through CallRoutine and compares the texts as whole strings, so a
// change in an error's wording fails a row too. Names are checked apart from the tables, by
// calling the type routines in C++ with values made and released in the test.
class LogicTables : public RoutineTest {
public:
    void Run(const char* module, const std::vector<QVRoutineCase>& cases) {
        // The row number printed on failure is the distance of c from the start of the vector, so
        // c has to stay a reference into it; a copy would have an unrelated address. EXPECT_EQ
        // lets the remaining rows run after one fails.
        for (const QVRoutineCase& c : cases)
            EXPECT_EQ(CallRoutine(module, c.routine, c.arguments), c.expected)
                << c.routine << " case " << (&c - cases.data());
    }
};

// Parsing ignores case but not surrounding space, so "tRuE" is true and " true" is no boolean. The
// two forms report a failed parse differently: the Eval form gives Value=null, while the Exec form
// gives no result text, and neither raises an error.
TEST_F(LogicTables, BooleansFormatAndParse) {
    Run("com.tessaly.logic", {
                                 {"QVLogicEvalNot", {B(true)}, "Value=false"},
                                 {"QVLogicEvalIsEqualTo", {B(false), B(false)}, "Value=true"},
                                 {"QVLogicEvalIsNotEqualTo", {B(true), B(false)}, "Value=true"},
                                 {"QVLogicEvalBoolFormattedAsString", {B(true)}, "Value=\"true\""},
                                 {"QVLogicExecFormatBoolAsString", {B(false)}, "result=\"false\""},
                                 {"QVLogicEvalStringParsedAsBool", {S("TRUE")}, "Value=true"},
                                 {"QVLogicEvalStringParsedAsBool", {S("False")}, "Value=false"},
                                 {"QVLogicEvalStringParsedAsBool", {S("yes")}, "Value=null"},
                                 {"QVLogicEvalStringParsedAsBool", {S("")}, "Value=null"},
                                 {"QVLogicEvalStringParsedAsBool", {S(" true")}, "Value=null"},
                                 {"QVLogicExecParseStringAsBool", {S("tRuE")}, "result=true"},
                                 {"QVLogicExecParseStringAsBool", {S("1")}, ""},
                             });
}

// Emptiness means a string, data, array or list of length zero. Nothing, 0 and false have no
// length and so are not empty, and a list holding one null has one element. IsNotEmpty is the
// plain negation, which is why it answers true for nothing.
TEST_F(LogicTables, EmptinessAndKinds) {
    Run("com.tessaly.type",
        {
            {"QVTypeEvalIsEmpty", {S("")}, "Value=true"},
            {"QVTypeEvalIsEmpty", {L({})}, "Value=true"},
            {"QVTypeEvalIsEmpty", {A({})}, "Value=true"},
            {"QVTypeEvalIsEmpty", {D("")}, "Value=true"},
            {"QVTypeEvalIsEmpty", {Nothing()}, "Value=false"},
            {"QVTypeEvalIsEmpty", {I(0)}, "Value=false"},
            {"QVTypeEvalIsEmpty", {B(false)}, "Value=false"},
            {"QVTypeEvalIsEmpty", {S(" ")}, "Value=false"},
            {"QVTypeEvalIsEmpty", {L({Nothing()})}, "Value=false"},
            {"QVTypeEvalIsNotEmpty", {Nothing()}, "Value=true"},
            {"QVTypeEvalIsNotEmpty", {D("x")}, "Value=true"},
            {"QVTypeEvalIsDefined", {Nothing()}, "Value=false"},
            {"QVTypeEvalIsDefined", {B(false)}, "Value=true"},
            {"QVTypeEvalIsNotDefined", {Nothing()}, "Value=true"},
            {"QVTypeEvalIsABoolean", {B(false)}, "Value=true"},
            {"QVTypeEvalIsANumber", {Nothing()}, "Value=false"},
            {"QVTypeEvalIsANumber", {R(0.5)}, "Value=true"},
            {"QVTypeEvalIsAString", {S("")}, "Value=true"},
            {"QVTypeEvalIsAString", {I(1)}, "Value=false"},
            {"QVTypeEvalIsAData", {D("")}, "Value=true"},
            {"QVTypeEvalIsAnArray", {A({})}, "Value=true"},
            {"QVTypeEvalIsAnArray", {L({})}, "Value=false"},
            {"QVTypeEvalIsAList", {L({})}, "Value=true"},
            {"QVNothingEvalIsEqualToNothing", {Nothing(), Nothing()}, "Value=true"},
            {"QVNothingEvalIsEqualToNothing", {I(0), Nothing()}, "Value=false"},
            {"QVNothingEvalIsNotEqualToNothing", {S(""), Nothing()}, "Value=true"},
            {"QVNothingEvalIsNothingEqualTo", {Nothing(), I(1)}, "Value=false"},
            {"QVNothingEvalIsNothingNotEqualTo", {Nothing(), I(1)}, "Value=true"},
            {"QVNothingEvalIsNothingEqualToNothing", {}, "Value=true"},
            {"QVNothingEvalIsNothingNotEqualToNothing", {}, "Value=false"},
        });
}

// Names are values builder code gets from the engine, not from an argument: tested directly.
TEST_F(LogicTables, NamesAreEmptyOnlyWhenEmptyAndNeverStrings) {
    // Both references are created here, so both are released at the end of the test.
    QVNameRef empty = nullptr, named = nullptr;
    ASSERT_TRUE(QVNameCreate(kQVEmptyString, empty));
    ASSERT_TRUE(QVNameCreate(QVSTR("n"), named));
    bool value = false;
    QVTypeEvalIsEmpty(empty, &value);
    EXPECT_TRUE(value);
    // The flag is still true from the call before, so reading false shows that the routine wrote
    // its answer.
    QVTypeEvalIsEmpty(named, &value);
    EXPECT_FALSE(value);
    // Set back to true first: the expected answer is false, and a routine that left the flag alone
    // would otherwise pass.
    value = true;
    QVTypeEvalIsAString(named, &value);
    EXPECT_FALSE(value);
    QVValueRelease(empty);
    QVValueRelease(named);
}

// A delimiter at the end adds no empty element, but one at the start does: "a,b," gives two
// elements and ",a" gives "" and "a". The delimiter is matched with its case, so "x" does not
// split at "X". Joining puts delimiters only between elements, hence two empty strings with "-"
// give "-". One element that is not a string fails the whole join.
TEST_F(LogicTables, SplittingAndJoining) {
    Run("com.tessaly.typeconvert",
        {
            {"QVTypeConvertExecSplitStringByDelimiter",
             {S("a,b,"), S(",")},
             "result=[\"a\",\"b\"]"},
            {"QVTypeConvertExecSplitStringByDelimiter", {S(",a"), S(",")}, "result=[\"\",\"a\"]"},
            {"QVTypeConvertExecSplitStringByDelimiter", {S(""), S(",")}, "result=[]"},
            {"QVTypeConvertExecSplitStringByDelimiter",
             {S("aXbxc"), S("x")},
             "result=[\"aXb\",\"c\"]"},
            {"QVTypeConvertExecSplitStringByDelimiter",
             {S("a::b"), S("::")},
             "result=[\"a\",\"b\"]"},
            {"QVTypeConvertExecCombineListWithDelimiter",
             {L({S("a"), S("b")}), S(", ")},
             "result=\"a, b\""},
            {"QVTypeConvertExecCombineListWithDelimiter", {L({}), S(",")}, "result=\"\""},
            {"QVTypeConvertExecCombineListWithDelimiter",
             {L({S(""), S("")}), S("-")},
             "result=\"-\""},
            {"QVTypeConvertExecCombineListWithDelimiter",
             {L({S("a"), I(1)}), S(",")},
             "error: cannot combine list with non-string elements"},
        });
}

// A true condition gives no output and no error. The reason is appended after ": " even when it is
// empty, so the last row's expected text ends in a space that must be kept.
TEST_F(LogicTables, PreconditionsThrowTheirReasons) {
    Run("com.tessaly.assert",
        {
            {"QVAssertExpectPrecondition", {B(true)}, ""},
            {"QVAssertExpectPrecondition", {B(false)}, "error: assertion failed"},
            {"QVAssertExpectPreconditionWithReason", {B(true), S("x")}, ""},
            {"QVAssertExpectPreconditionWithReason",
             {B(false), S("x")},
             "error: assertion failed: x"},
            {"QVAssertExpectPreconditionWithReason",
             {B(false), S("")},
             "error: assertion failed: "},
        });
}

}  // namespace
