// Running bytecode: one table per group of instructions, each case a small module whose
// exported handler "Run" is called with arguments, then calls between handlers, groups,
// handler values, traces and the widget hooks.
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "foundation/foreign.h"
#include "foundation/handler.h"
#include "foundation/memory_testing.h"
#include "foundation/typeinfo.h"
#include "tests/vm/module_kit.h"
#include "vm/builtin.h"

namespace {

using InterpreterTest = RunTest;

struct Case {
    const char* name;
    // Adds the definitions and the handler "Run" to the module.
    std::function<void(QVTestKit&)> build;
    // Called when the row runs. An empty function means NoArguments, two nulls to match p0 and p1,
    // so a handler with another parameter list needs a function of its own here.
    std::function<std::vector<QVValueRef>()> arguments;
    // "= RESULT" or "! MESSAGE".
    std::string expected;
};

// A row's handler: (in p0, in p1) returns a value or null, with locals l0 (number) and l1
// (boolean) at registers 2 and 3; temporaries from 4.
void AddRun(QVTestKit& k, const QVTestCode& code) {
    // Both parameters and the result are optional, so the declaration lets any value or null
    // through. Conversion errors in rows that use this handler therefore come from the typed
    // locals or from the instruction under test.
    k.Handler("Run", {{kIn, k.opt, "p0"}, {kIn, k.opt, "p1"}}, k.opt, code,
              {{k.number, "l0"}, {k.boolean, "l1"}});
}

std::vector<QVValueRef> NoArguments() {
    return {kQVNull, kQVNull};
}

class TableTest : public RunTest {
protected:
    // Every row gets a module of its own, so variables stored by one row cannot reach the next.
    // The comparisons are EXPECT, not ASSERT, so a failing row does not hide those after it.
    void Check(const std::vector<Case>& cases) {
        for (size_t i = 0; i < cases.size(); ++i) {
            const Case& row = cases[i];
            SCOPED_TRACE(row.name);
            // The row's index names its module, and expected messages quote it: "l0 in M2.Run" is
            // right only for the third row. Inserting or moving a row means renumbering the
            // messages that follow.
            QVTestKit kit("M" + std::to_string(i));
            row.build(kit);
            QVScriptModule* module = Load(kit);
            if (module == nullptr) continue;
            std::vector<QVValueRef> arguments = row.arguments ? row.arguments() : NoArguments();
            for (QVValueRef& a : arguments)
                if (a == kQVNull) a = QVValueRetain(kQVNull);
            Outcome outcome = Call(InstanceOf(module), "Run", arguments);
            std::string got = outcome.ok ? "= " + outcome.result : "! " + outcome.error;
            EXPECT_EQ(got, row.expected);
            // However the call ended, no module stays current.
            EXPECT_EQ(QVScriptGetCurrentModule(), nullptr);
        }
    }
};

QVTestValue True() {
    return QVTestValue::True();
}

TEST_F(TableTest, JumpsTestBooleansOnly) {
    // r4 takes the value tested; the handler answers 1 when the jump is taken, else 0.
    auto jump = [](uint32_t opcode, QVTestValue tested) {
        // The value and opcode are captured by copy because the returned function runs later, from
        // Check, when the parameters of jump no longer exist.
        return [opcode, tested](QVTestKit& k) {
            uint32_t value = k.b.Value(tested);
            uint32_t zero = k.b.Value(QVTestValue::Integer(0));
            uint32_t one = k.b.Value(QVTestValue::Integer(1));
            QVTestCode c;
            auto taken = c.NewLabel();
            c.AssignConstant(4, value);
            if (opcode == 1)
                c.JumpIfFalse(4, taken);
            else
                c.JumpIfTrue(4, taken);
            // r4 is reused once it has been tested. Falling through loads 0 and returns; the taken
            // jump lands behind that return and loads 1, so the answer tells which path ran.
            c.AssignConstant(4, zero).Return(4).Bind(taken).AssignConstant(4, one).Return(4);
            AddRun(k, c);
        };
    };
    // The foreign bool parameter takes true by export; its first byte is read.
    auto foreign = [](uint32_t opcode) {
        return [opcode](QVTestKit& k) {
            uint32_t zero = k.b.Value(QVTestValue::Integer(0));
            uint32_t one = k.b.Value(QVTestValue::Integer(1));
            QVTestCode c;
            auto taken = c.NewLabel();
            if (opcode == 1)
                c.JumpIfFalse(0, taken);
            else
                c.JumpIfTrue(0, taken);
            // The answer goes into r1, the register of p1, because r0 belongs to the foreign bool
            // parameter and this handler declares no locals.
            c.AssignConstant(1, zero).Return(1).Bind(taken).AssignConstant(1, one).Return(1);
            k.Handler("Run", {{kIn, k.bool_, "flag"}, {kIn, k.opt, "p1"}}, k.any, c);
        };
    };
    auto flag = [](QVValueRef value) {
        // Each call retains the captured constant, so the argument list owns a reference of its
        // own.
        return [value] { return std::vector<QVValueRef>{QVValueRetain(value), kQVNull}; };
    };
    Check({
        {"jump if true on true", jump(2, True()), nullptr, "= 1"},
        {"jump if true on false", jump(2, QVTestValue::False()), nullptr, "= 0"},
        {"jump if false on false", jump(1, QVTestValue::False()), nullptr, "= 1"},
        {"jump if false on true", jump(1, True()), nullptr, "= 0"},
        {"the number 1 is no boolean", jump(2, QVTestValue::Integer(1)), nullptr,
         "! Value is not a boolean"},
        {"a string is no boolean", jump(1, QVTestValue::String("true")), nullptr,
         "! Value is not a boolean"},
        {"foreign bool true, jump if true", foreign(2), flag(kQVTrue), "= 1"},
        {"foreign bool false, jump if true", foreign(2), flag(kQVFalse), "= 0"},
        {"foreign bool false, jump if false", foreign(1), flag(kQVFalse), "= 1"},
        {"an unconditional jump backwards and forwards",
         [](QVTestKit& k) {
             uint32_t two = k.b.Value(QVTestValue::Integer(2));
             QVTestCode c;
             auto back = c.NewLabel(), end = c.NewLabel();
             // The run goes forward to end, where r4 becomes 2, then back to the return of r4. The
             // result 2 needs both directions to land correctly, since skipping the assignment
             // would return an unassigned register.
             c.Jump(end).Bind(back).Return(4).Bind(end).AssignConstant(4, two).Jump(back);
             // The last instruction must be a return.
             c.Return();
             AddRun(k, c);
         },
         nullptr, "= 2"},
    });
}

// Registers 2 and 3 are typed locals and check what is stored in them; higher ones are temporaries
// that take any value. That is why "x" is refused by r2 but accepted by r9.
TEST_F(TableTest, AssignmentsConvertToTheRegistersType) {
    auto assign = [](QVTestValue value, uint32_t reg) {
        return [value, reg](QVTestKit& k) {
            uint32_t v = k.b.Value(value);
            QVTestCode c;
            c.AssignConstant(reg, v).Return(reg);
            AddRun(k, c);
        };
    };
    Check({
        {"a number into a number local", assign(QVTestValue::Integer(7), 2), nullptr, "= 7"},
        {"a string into a temporary", assign(QVTestValue::String("x"), 9), nullptr, "= \"x\""},
        {"a string into a number local", assign(QVTestValue::String("x"), 2), nullptr,
         "! Value is not of correct type for assignment to variable - expected type <type: "
         "tessaly.lang.number> for "
         "assigning to variable l0 in M2.Run"},
        {"copying a parameter",
         [](QVTestKit& k) {
             QVTestCode c;
             // r0 is p0 and r5 a temporary, so the value passes through without conversion: 3 goes
             // in and 3 comes out.
             c.Assign(5, 0).Return(5);
             AddRun(k, c);
         },
         [] {
             return std::vector<QVValueRef>{Number(3), kQVNull};
         },
         "= 3"},
        {"copying an unassigned register",
         [](QVTestKit& k) {
             QVTestCode c;
             c.Assign(5, 2).Return(5);
             // l0 is a number: it starts unassigned until reset.
             AddRun(k, c);
         },
         nullptr, "! Variables must be assigned before being used - variable l0 in M4.Run"},
        {"a foreign bool imported into a boolean local",
         [](QVTestKit& k) {
             QVTestCode c;
             // r3 is the boolean local l1. The copy from the foreign parameter has to turn the
             // native bool into a boolean value at this point, because the local cannot hold the
             // foreign form.
             c.Assign(3, 0).Return(3);
             k.Handler("Run", {{kIn, k.bool_, "flag"}, {kIn, k.opt, "p1"}}, k.boolean, c,
                       {{k.number, "l0"}, {k.boolean, "l1"}});
         },
         [] {
             return std::vector<QVValueRef>{QVValueRetain(kQVTrue), kQVNull};
         },
         "= true"},
        {"a foreign bool kept by a temporary, imported on return",
         [](QVTestKit& k) {
             QVTestCode c;
             // The same copy into a temporary converts nothing yet. The conversion is left to the
             // return, whose type is any.
             c.Assign(5, 0).Return(5);
             k.Handler("Run", {{kIn, k.bool_, "flag"}, {kIn, k.opt, "p1"}}, k.any, c);
         },
         [] {
             return std::vector<QVValueRef>{QVValueRetain(kQVFalse), kQVNull};
         },
         "= false"},
        {"a temporary never stored",
         [](QVTestKit& k) {
             QVTestCode c;
             // A temporary has no name, so the message has an empty place between "variable" and
             // "in". The expected text depends on that double space.
             c.Return(6);
             AddRun(k, c);
         },
         nullptr, "! Variables must be assigned before being used - variable  in M7.Run"},
    });
}

TEST_F(TableTest, ReturnsConvertToTheReturnType) {
    Check({
        {"a return without operand gives null",
         [](QVTestKit& k) { AddRun(k, QVTestCode().Return()); }, nullptr, "= null"},
        {"a string returned as a number",
         [](QVTestKit& k) {
             // The argument enters through an optional parameter unchecked, so the number return
             // type is the first thing to refuse it. The message accordingly speaks of returning
             // and names no variable.
             k.Handler("Run", {{kIn, k.opt, "p0"}, {kIn, k.opt, "p1"}}, k.number,
                       QVTestCode().Return(0));
         },
         [] {
             return std::vector<QVValueRef>{String("s"), kQVNull};
         },
         "! Value is not of correct type for return - expected type <type: tessaly.lang.number> "
         "when returning from "
         "M1.Run"},
        {"null returned from a handler returning nothing",
         [](QVTestKit& k) {
             k.Handler("Run", {{kIn, k.opt, "p0"}, {kIn, k.opt, "p1"}}, k.undefined,
                       QVTestCode().Return());
         },
         nullptr, "= null"},
    });
}

TEST_F(TableTest, ResetGivesTheTypesDefaultOrUnassigned) {
    auto reset_and_return = [](uint32_t reg) {
        return [reg](QVTestKit& k) {
            uint32_t one = k.b.Value(QVTestValue::Integer(1));
            QVTestCode c;
            // Storing 1 first shows that the reset really discards a value: r2 goes from 1 to 0,
            // and r7 goes from 1 to unassigned because a temporary has no type to supply a
            // default.
            c.AssignConstant(reg, one).Op(12, {reg}).Return(reg);
            AddRun(k, c);
        };
    };
    Check({
        {"a boolean local becomes false",
         [](QVTestKit& k) {
             QVTestCode c;
             // l1 is reset without ever being assigned, so the false comes from the type's default
             // alone.
             c.Op(12, {3}).Return(3);
             AddRun(k, c);
         },
         nullptr, "= false"},
        {"a number local becomes 0", reset_and_return(2), nullptr, "= 0"},
        {"a temporary becomes unassigned", reset_and_return(7), nullptr,
         "! Variables must be assigned before being used - variable  in M2.Run"},
    });
}

TEST_F(TableTest, ListsAndArraysAreBuiltFromRegisters) {
    Check({
        {"a list of two",
         [](QVTestKit& k) {
             uint32_t one = k.b.Value(QVTestValue::Integer(1));
             QVTestCode c;
             // The first operand is the destination and the rest are the elements in order. With
             // r4 holding 1 and r0 holding "b", r5 becomes [1, "b"].
             c.AssignConstant(4, one).Op(10, {5, 4, 0}).Return(5);
             AddRun(k, c);
         },
         [] {
             return std::vector<QVValueRef>{String("b"), kQVNull};
         },
         "= <[1, \"b\"]>"},
        {"a list with an unassigned element",
         [](QVTestKit& k) {
             // r4 was never assigned, and building the list already fails on it. A list cannot
             // carry an unassigned element.
             AddRun(k, QVTestCode().Op(10, {5, 4}).Return(5));
         },
         nullptr, "! Variables must be assigned before being used - variable  in M1.Run"},
        {"an array keyed caselessly: the later value replaces the earlier",
         [](QVTestKit& k) {
             uint32_t a = k.b.Value(QVTestValue::String("Key"));
             uint32_t b = k.b.Value(QVTestValue::String("KEY"));
             uint32_t one = k.b.Value(QVTestValue::Integer(1));
             uint32_t two = k.b.Value(QVTestValue::Integer(2));
             QVTestCode c;
             c.AssignConstant(4, a).AssignConstant(5, one).AssignConstant(6, b);
             // After the destination r8 come pairs of key and value: r4 with r5, then r6 with r7.
             // The second pair replaces 1 by 2, but the entry keeps the spelling "Key" under which
             // it was first added.
             c.AssignConstant(7, two).Op(11, {8, 4, 5, 6, 7}).Return(8);
             AddRun(k, c);
         },
         nullptr, "= <{Key: 2}>"},
        {"an array with a number key",
         [](QVTestKit& k) {
             uint32_t one = k.b.Value(QVTestValue::Integer(1));
             QVTestCode c;
             // The number 1 serves as both key and value. It is the key that fails, since a number
             // is not converted to a string here.
             c.AssignConstant(4, one).Op(11, {8, 4, 4}).Return(8);
             AddRun(k, c);
         },
         nullptr, "! Value is not a string"},
    });
}

TEST_F(TableTest, FetchAndStoreReachConstantsAndVariables) {
    Check({
        {"a constant",
         [](QVTestKit& k) {
             uint32_t constant = k.Constant(QVTestValue::Integer(42), "answer");
             // A constant is fetched by its definition index with the same instruction as a
             // variable.
             AddRun(k, QVTestCode().Op(8, {4, constant}).Return(4));
         },
         nullptr, "= 42"},
        {"a variable stored then fetched",
         [](QVTestKit& k) {
             uint32_t variable = k.b.Variable(k.any, "kept");
             // The store names its source register first and the variable second, and the fetch
             // its destination register first. The value travels from r0 through the variable to
             // r4.
             AddRun(k, QVTestCode().Op(9, {0, variable}).Op(8, {4, variable}).Return(4));
         },
         [] {
             return std::vector<QVValueRef>{String("v"), kQVNull};
         },
         "= \"v\""},
        {"an unassigned variable",
         [](QVTestKit& k) {
             uint32_t variable = k.b.Variable(k.any, "kept");
             // The message ends in "M2." with nothing after the dot because the variable belongs
             // to the module and not to a handler. Compare "l0 in M4.Run" for a local.
             AddRun(k, QVTestCode().Op(8, {4, variable}).Return(4));
         },
         nullptr, "! Variables must be assigned before being used - variable kept in M2."},
        {"a number variable starts at its default",
         [](QVTestKit& k) {
             uint32_t variable = k.b.Variable(k.number, "count");
             // Unlike the any variable above, a number variable has a default, so a fetch before
             // any store gives 0.
             AddRun(k, QVTestCode().Op(8, {4, variable}).Return(4));
         },
         nullptr, "= 0"},
        {"a string stored into a number variable",
         [](QVTestKit& k) {
             uint32_t variable = k.b.Variable(k.number, "count");
             AddRun(k, QVTestCode().Op(9, {0, variable}).Return());
         },
         [] {
             return std::vector<QVValueRef>{String("v"), kQVNull};
         },
         "! Value is not of correct type for assignment to variable - expected type <type: "
         "tessaly.lang.number> for "
         "assigning to variable count in M4."},
        {"a foreign handler that cannot be bound yet fetches as null",
         [](QVTestKit& k) {
             // The missing symbol stops neither the loading nor the fetch; the handler value is
             // just null. A script can thus test whether a foreign handler is available.
             uint32_t type = k.b.ForeignHandlerType({}, k.any);
             uint32_t foreign = k.b.ForeignHandler(type, "no_such_symbol", "Missing");
             AddRun(k, QVTestCode().Op(8, {4, foreign}).Return(4));
         },
         nullptr, "= null"},
    });
}

TEST_F(TableTest, TheCallEntryChecksItsArguments) {
    Check({
        {"one argument too many fails before any instruction",
         [](QVTestKit& k) {
             uint32_t variable = k.b.Variable(k.any, "touched");
             AddRun(k, QVTestCode().Op(9, {0, variable}).Return());
         },
         [] {
             // Run declares two parameters and receives three values. The count is checked on
             // entry, so the message names the handler and not an instruction.
             return std::vector<QVValueRef>{kQVNull, kQVNull, kQVNull};
         },
         "! Wrong number of arguments passed to handler M0.Run"},
        {"an argument that does not convert",
         [](QVTestKit& k) {
             k.Handler("Run", {{kIn, k.number, "count"}}, k.any, QVTestCode().Return(0));
         },
         [] { return std::vector<QVValueRef>{String("x")}; },
         "! Value is not of correct type for passing as argument - expected type <type: "
         "tessaly.lang.number> for "
         "passing to parameter count of M1.Run"},
    });
}

// ---- Calls between handlers ----

TEST_F(InterpreterTest, AnInvokeRunsTheCalleeAndCopiesOutParametersBack) {
    QVTestKit k("Calls");
    uint32_t one = k.b.Value(QVTestValue::Integer(1));
    uint32_t word = k.b.Value(QVTestValue::String("set"));
    // Inner(inout n as any, out s as any) returns any: n := 1, s := "set", return n.
    QVTestCode inner;
    // Parameters take the first registers, so n is r0 and s is r1, and assigning to those
    // registers sets what goes back to the caller.
    inner.AssignConstant(0, one).AssignConstant(1, word).Return(0);
    uint32_t callee =
        k.Handler("Inner", {{kInOut, k.any, "n"}, {kOut, k.any, "s"}}, k.any, inner, {}, false);
    // Run(in p0, in p1): r4 := Inner(p0, p1 as out); the list of r4, p0 and p1.
    QVTestCode outer;
    // An invoke lists the callee's definition index, the result register, then the argument
    // registers. The incoming "old" in r0 is overwritten with 1 on return and r1 receives "set",
    // which gives the list [1, 1, "set"].
    outer.Op(6, {callee, 4, 0, 1}).Op(10, {5, 4, 0, 1}).Return(5);
    AddRun(k, outer);
    QVScriptInstance* instance = InstanceOf(Load(k));
    Outcome outcome = Call(instance, "Run", {String("old"), QVValueRetain(kQVNull)});
    EXPECT_TRUE(outcome.ok) << outcome.error;
    EXPECT_EQ(outcome.result, "<[1, 1, \"set\"]>");
}

TEST_F(InterpreterTest, OutParametersLeftUnassigned) {
    QVTestKit k("Outs");
    // Leave(out s as any) returns nothing, and never assigns s.
    uint32_t leave = k.Handler("Leave", {{kOut, k.any, "s"}}, k.undefined, QVTestCode().Return());
    QVTestCode outer;
    // Run passes its own r0 for the out parameter. Nothing was assigned to s, so there is nothing
    // to copy back, and the call fails when Leave returns.
    outer.Op(6, {leave, 4, 0}).Return();
    k.Handler("Run", {{kIn, k.opt, "p0"}}, k.opt, outer);
    QVScriptInstance* instance = InstanceOf(Load(k));
    // An inner return names the parameter.
    Outcome inner = Call(instance, "Run", {QVValueRetain(kQVNull)});
    EXPECT_EQ(inner.error,
              "Variables must be assigned before being used - variable s in Outs.Leave");
    // At the first frame the argument comes back unassigned.
    Outcome first = Call(instance, "Leave", {String("before")});
    EXPECT_TRUE(first.ok) << first.error;
    ASSERT_EQ(first.arguments.size(), 1u);
    EXPECT_EQ(first.arguments[0], "unassigned");
}

TEST_F(InterpreterTest, ExternalsRunInTheDependencysSharedInstance) {
    QVTestKit lib("Lib", kQVScriptModuleKindLibrary);
    uint32_t kept = lib.b.Variable(lib.any, "kept");
    lib.b.Export("kept", kept);
    lib.Handler("Keep", {{kIn, lib.any, "v"}}, lib.undefined,
                QVTestCode().Op(9, {0, kept}).Return());
    lib.Handler("Kept", {}, lib.any, QVTestCode().Op(8, {0, kept}).Return(0));
    // The library is loaded before User, which names it as a dependency.
    QVScriptModule* library = Load(lib);

    QVTestKit k("User");
    uint32_t dependency = k.b.Dependency("Lib");
    // An import names the dependency, the kind of definition and its exported name. The external
    // built on it has an index in User that instructions use like that of a definition of User's
    // own.
    uint32_t keep = k.b.External(k.b.Import(dependency, kQVTestDefHandler, "Keep"), "Keep");
    uint32_t variable = k.b.External(k.b.Import(dependency, kQVTestDefVariable, "kept"), "kept");
    QVTestCode c;
    // Keep stores p0 in the library's variable, and the fetch then reads that variable directly
    // into r5. Getting "shared" back shows that the call and the fetch reached the same instance.
    c.Op(6, {keep, 4, 0}).Op(8, {5, variable}).Return(5);
    k.Handler("Run", {{kIn, k.any, "p0"}}, k.any, c);
    QVScriptInstance* instance = InstanceOf(Load(k));
    Outcome outcome = Call(instance, "Run", {String("shared")});
    EXPECT_TRUE(outcome.ok) << outcome.error;
    EXPECT_EQ(outcome.result, "\"shared\"");
    // The library's own shared instance holds it.
    EXPECT_EQ(Call(InstanceOf(library), "Kept").result, "\"shared\"");
}

TEST_F(InterpreterTest, AGroupChoosesTheMemberWithFewestConversions) {
    QVTestKit k("Groups");
    uint32_t n = k.b.Value(QVTestValue::String("number"));
    uint32_t s = k.b.Value(QVTestValue::String("string"));
    uint32_t a = k.b.Value(QVTestValue::String("any"));
    // Each member answers with a word for its parameter type, so the result of a call reveals
    // which one was chosen.
    uint32_t by_number = k.Handler("ByNumber", {{kIn, k.number, "x"}}, k.any,
                                   QVTestCode().AssignConstant(1, n).Return(1), {}, false);
    uint32_t by_string = k.Handler("ByString", {{kIn, k.string, "x"}}, k.any,
                                   QVTestCode().AssignConstant(1, s).Return(1), {}, false);
    uint32_t by_any = k.Handler("ByAny", {{kIn, k.any, "x"}}, k.any,
                                QVTestCode().AssignConstant(1, a).Return(1), {}, false);
    uint32_t by_other = k.Handler("ByOther", {{kIn, k.any, "y"}}, k.any,
                                  QVTestCode().AssignConstant(1, a).Return(1), {}, false);
    uint32_t exact = k.b.Group({by_number, by_string}, "Exact");
    uint32_t both = k.b.Group({by_any, by_other}, "Both");
    // A string fits both members, but ByString takes it as it is while ByAny would need a
    // conversion, so ByString wins. A number fits only ByAny.
    uint32_t mixed = k.b.Group({by_any, by_string}, "Mixed");
    // The parameter is any, so the choice has to follow the value passed at run time and not a
    // declared type.
    k.Handler("Exact", {{kIn, k.any, "p"}}, k.any, QVTestCode().Op(6, {exact, 1, 0}).Return(1));
    k.Handler("Both", {{kIn, k.any, "p"}}, k.any, QVTestCode().Op(6, {both, 1, 0}).Return(1));
    k.Handler("Mixed", {{kIn, k.any, "p"}}, k.any, QVTestCode().Op(6, {mixed, 1, 0}).Return(1));
    QVScriptInstance* instance = InstanceOf(Load(k));
    EXPECT_EQ(Call(instance, "Exact", {String("t")}).result, "\"string\"");
    EXPECT_EQ(Call(instance, "Exact", {Number(2)}).result, "\"number\"");
    EXPECT_EQ(Call(instance, "Mixed", {String("t")}).result, "\"string\"");
    EXPECT_EQ(Call(instance, "Mixed", {Number(2)}).result, "\"any\"");
    // ByAny and ByOther need the same conversion for a string, and a tie is not settled by order.
    // It gives the same error as a group in which no member fits.
    EXPECT_EQ(
        Call(instance, "Both", {String("t")}).error,
        "No matching handler for arguments with types (<type: tessaly.lang.string>) - possible "
        "handlers "
        "(ByAny,ByOther)");
    EXPECT_EQ(
        Call(instance, "Exact", {QVValueRetain(kQVTrue)}).error,
        "No matching handler for arguments with types (<type: tessaly.lang.boolean>) - possible "
        "handlers "
        "(ByNumber,ByString)");
}

TEST_F(InterpreterTest, NestedGroupsAreRefusedByValidation) {
    QVTestKit k("Nested");
    uint32_t h = k.Handler("H", {}, k.any, QVTestCode().Return(), {}, false);
    uint32_t inner = k.b.Group({h}, "Inner");
    k.b.Group({inner}, "Outer");
    std::string message;
    // The module still reads without error. The nesting is refused when it is made usable, so that
    // second step is the one to look at when a group is rejected.
    QVScriptModule* module = Read(k.b.Bytes(), &message);
    ASSERT_NE(module, nullptr) << message;
    EXPECT_EQ(MakeUsable(module), "Nested is not valid - malformed bytecode");
}

// ---- Handler values ----

TEST_F(InterpreterTest, AnIndirectInvokeRunsTheMachinesHandlerValues) {
    QVTestKit k("Indirect");
    uint32_t twice = k.Handler("Twice", {{kIn, k.any, "x"}}, k.any,
                               QVTestCode().Op(10, {1, 0, 0}).Return(1), {}, false);
    QVTestCode c;
    // The fetch turns the definition Twice into a handler value in r4. The indirect invoke then
    // lists the handler's register, the result register and the arguments, so r5 becomes Twice(p).
    c.Op(8, {4, twice}).Op(7, {4, 5, 0}).Return(5);
    k.Handler("Run", {{kIn, k.any, "p"}}, k.any, c);
    // r0 holds whatever the caller passed, here the number 4. Whether it can be called is found
    // out only when the instruction runs.
    k.Handler("NotAHandler", {{kIn, k.any, "p"}}, k.any, QVTestCode().Op(7, {0, 1, 0}).Return(1));
    // The invoke has no argument registers although Twice takes one parameter, and the error names
    // Twice, the callee, not the handler making the call.
    k.Handler("WrongCount", {}, k.any, QVTestCode().Op(8, {0, twice}).Op(7, {0, 1}).Return(1));
    QVScriptInstance* instance = InstanceOf(Load(k));
    EXPECT_EQ(Call(instance, "Run", {Number(4)}).result, "<[4, 4]>");
    EXPECT_EQ(Call(instance, "NotAHandler", {Number(4)}).error, "Value is not a handler");
    EXPECT_EQ(Call(instance, "WrongCount").error,
              "Wrong number of arguments passed to handler Indirect.Twice");
}

TEST_F(InterpreterTest, FetchingAHandlerValueAgainAllocatesNothing) {
    // The suite's own failing allocation would be disturbed by counting here.
    if (std::getenv("ZQ_TEST_FAIL_ALLOCATION") != nullptr) GTEST_SKIP();
    QVTestKit k("Fetches");
    uint32_t leaf = k.Handler("Leaf", {}, k.opt, QVTestCode().Return(), {}, false);
    QVTestCode once, often;
    once.Op(8, {0, leaf});
    for (int i = 0; i < 50; ++i)
        often.Op(8, {0, leaf});
    k.Handler("Once", {}, k.any, once.Return(0));
    k.Handler("Often", {}, k.any, often.Return(0));
    QVScriptInstance* instance = InstanceOf(Load(k));
    ASSERT_NE(instance, nullptr);
    // Both handlers run once before anything is counted, so the handler value for Leaf already
    // exists. What the counted calls fetch is the stored value, not a new one.
    ASSERT_TRUE(Call(instance, "Once").ok);
    ASSERT_TRUE(Call(instance, "Often").ok);
    auto allocations = [&](const char* handler) {
        // The limit is out of reach, so no allocation fails while the call is counted. The count
        // has to be read before the setting is put back to 0.
        QVMemoryFailAllocation(UINT64_MAX, false);
        QVValueRef result = nullptr;
        bool ok = QVScriptCallHandlerOfInstance(instance, Name(handler), nullptr, 0, &result);
        uint64_t count = QVMemoryAllocationCount();
        QVMemoryFailAllocation(0, false);
        QVValueRelease(result);
        EXPECT_TRUE(ok);
        return count;
    };
    // Only the frame is allocated, however often the value is fetched.
    EXPECT_EQ(allocations("Often"), allocations("Once"));
}

// A handler value of the test's own: it calls the machine's value it holds through the
// foundation and notes the current module inside and after.
struct Relay {
    QVHandlerRef target;
    QVScriptModule* during;
    QVScriptModule* after;
};
// The handler is created with a nullptr context, so its callback finds its state here. RelayInvoke
// uses the pointer unchecked, which means it must be set before the handler value can be called.
Relay* gRelay = nullptr;

bool RelayInvoke(void*, QVValueRef* arguments, uint32_t count, QVValueRef& r_result) {
    // The current module is noted before the nested call and again after it, so the two readings
    // show whether the inner entry put back what it found.
    gRelay->during = QVScriptGetCurrentModule();
    bool ok = QVHandlerInvoke(gRelay->target, arguments, count, r_result);
    gRelay->after = QVScriptGetCurrentModule();
    return ok;
}

const QVHandlerCallbacks kRelayCallbacks = {0, nullptr, RelayInvoke, nullptr};

TEST_F(InterpreterTest, NestedCallEntriesRestoreTheCurrentModule) {
    QVTestKit inner_kit("Inner");
    inner_kit.Handler("Echo", {{kIn, inner_kit.any, "x"}}, inner_kit.any, QVTestCode().Return(0));
    QVScriptModule* inner = Load(inner_kit);
    QVTestKit outer_kit("Outer");
    // Run calls the handler value in r0 with r1 as its argument and returns the result from r2.
    outer_kit.Handler("Run", {{kIn, outer_kit.any, "h"}, {kIn, outer_kit.any, "x"}}, outer_kit.any,
                      QVTestCode().Op(7, {0, 2, 1}).Return(2));
    QVScriptModule* outer = Load(outer_kit);
    QVScriptInstance* inner_instance = InstanceOf(inner);
    QVScriptInstance* outer_instance = InstanceOf(outer);
    ASSERT_NE(inner_instance, nullptr);
    ASSERT_NE(outer_instance, nullptr);

    QVScriptDefinition* echo;
    ASSERT_TRUE(QVScriptLookupHandlerDefinitionInModule(inner, Name("Echo"), echo));
    Relay relay{};
    ASSERT_TRUE(QVScriptEvaluateHandlerOfInstance(inner_instance, echo, relay.target));
    gRelay = &relay;
    QVAutoRef<QVHandlerRef> proxy;
    ASSERT_TRUE(
        QVHandlerCreate(QVValueGetTypeInfo(relay.target), &kRelayCallbacks, nullptr, proxy.Out()));
    Outcome outcome = Call(outer_instance, "Run", {QVValueRetain(proxy.Get()), String("through")});
    // The relay lives on this test's stack, so the global pointer is cleared as soon as the call
    // is over.
    gRelay = nullptr;
    EXPECT_TRUE(outcome.ok) << outcome.error;
    EXPECT_EQ(outcome.result, "\"through\"");
    // Entering Echo makes Inner current, and leaving it must bring back Outer, not clear the
    // module. The cleared state is right only after the outermost call, as the last check shows.
    EXPECT_EQ(relay.during, outer);
    EXPECT_EQ(relay.after, outer);
    EXPECT_EQ(QVScriptGetCurrentModule(), nullptr);
}

// A handler value of no module: (out x) returns 2 after filling x, or fails when x came in
// as the string "fail".
bool FillInvoke(void*, QVValueRef* arguments, uint32_t count, QVValueRef& r_result) {
    if (count != 1) return QVErrorThrowGeneric(QVSTR("one argument expected"));
    // An out argument's slot still holds the caller's value on entry. Its type alone decides here:
    // any string makes the call fail, so the "x" from the handler Fail is enough.
    if (QVValueGetTypeCode(arguments[0]) == kQVValueTypeCodeString)
        return QVErrorThrowGeneric(QVSTR("the callee failed"));
    // The slot owns a reference, so the old value is released before the pointer is replaced, and
    // the new value is retained because the slot will own that one too.
    QVValueRelease(arguments[0]);
    arguments[0] = QVValueRetain(QVSTR("filled"));
    QVNumberRef two;
    if (!QVNumberCreateWithInteger(2, two)) return false;
    r_result = two;
    return true;
}

const QVHandlerCallbacks kFillCallbacks = {0, nullptr, FillInvoke, nullptr};

TEST_F(InterpreterTest, OtherHandlerValuesAreCalledThroughTheFoundation) {
    QVTestKit k("Foundation");
    uint32_t one = k.b.Value(QVTestValue::Integer(1));
    QVTestCode c;
    // r2 := 1; r1 := h(r2) with r2 out; the list of r1 and r2.
    c.AssignConstant(2, one).Op(7, {0, 1, 2}).Op(10, {3, 1, 2}).Return(3);
    k.Handler("Run", {{kIn, k.any, "h"}}, k.any, c);
    uint32_t text = k.b.Value(QVTestValue::String("x"));
    k.Handler("Fail", {{kIn, k.any, "h"}}, k.any,
              QVTestCode().AssignConstant(2, text).Op(7, {0, 1, 2}).Return(1));
    QVScriptInstance* instance = InstanceOf(Load(k));
    ASSERT_NE(instance, nullptr);
    // The field's mode is out, which is what makes the machine take the changed slot back into the
    // caller's register.
    QVHandlerTypeFieldInfo field = {kQVAnyTypeInfo, kQVHandlerTypeFieldModeOut};
    QVAutoRef<QVTypeInfoRef> type;
    ASSERT_TRUE(QVHandlerTypeInfoCreate(&field, 1, kQVAnyTypeInfo, type.Out()));
    QVAutoRef<QVHandlerRef> fill;
    ASSERT_TRUE(QVHandlerCreate(type.Get(), &kFillCallbacks, nullptr, fill.Out()));
    EXPECT_EQ(Call(instance, "Run", {QVValueRetain(fill.Get())}).result, "<[2, \"filled\"]>");
    EXPECT_EQ(Call(instance, "Fail", {QVValueRetain(fill.Get())}).error, "the callee failed");
}

// Answers true while the count lasts, then false.
uint32_t gCountdown = 0;

bool CountdownInvoke(void*, QVValueRef*, uint32_t, QVValueRef& r_result) {
    r_result = QVValueRetain(gCountdown == 0 ? kQVFalse : kQVTrue);
    // The count stops at 0 and never goes below, since an unsigned 0 less 1 would wrap to a huge
    // value and keep the answers true.
    if (gCountdown != 0) gCountdown -= 1;
    return true;
}

const QVHandlerCallbacks kCountdownCallbacks = {0, nullptr, CountdownInvoke, nullptr};

TEST_F(InterpreterTest, CallsBetweenHandlersDoNotDeepenTheNativeStack) {
    // Down(h): while h() answers true, Down(h) again; a native recursion this deep would
    // overflow the stack.
    QVTestKit k("Deep");
    // Definitions are numbered as they are added: the handler comes right after this one.
    uint32_t down = k.Constant(QVTestValue::Null(), "before") + 1;
    QVTestCode c;
    auto done = c.NewLabel();
    // r1 takes the answer of h(). False jumps to the return; true calls Down again with the same
    // h, and the waiting frame stays in place until that call returns.
    c.Op(7, {0, 1}).JumpIfFalse(1, done).Op(6, {down, 2, 0}).Bind(done).Return();
    ASSERT_EQ(k.Handler("Down", {{kIn, k.any, "h"}}, k.opt, c), down);
    QVScriptModule* module = Load(k);
    QVScriptInstance* instance = InstanceOf(module);
    ASSERT_NE(instance, nullptr);
    // The count passed along with this field is 0, so the type has no parameters and the field's
    // contents do not matter.
    QVHandlerTypeFieldInfo none = {nullptr, kQVHandlerTypeFieldModeIn};
    QVAutoRef<QVTypeInfoRef> type;
    ASSERT_TRUE(QVHandlerTypeInfoCreate(&none, 0, kQVBooleanTypeInfo, type.Out()));
    QVAutoRef<QVHandlerRef> countdown;
    ASSERT_TRUE(QVHandlerCreate(type.Get(), &kCountdownCallbacks, nullptr, countdown.Out()));
    // The handler answers true 200000 times and then false, which makes 200001 frames of Down
    // alive at once. The final count of 0 shows that the deepest one was reached.
    gCountdown = 200000;
    Outcome outcome = Call(instance, "Down", {QVValueRetain(countdown.Get())});
    EXPECT_TRUE(outcome.ok) << outcome.error;
    EXPECT_EQ(gCountdown, 0u);
}

// ---- Traces ----

// Three handlers A calls B calls C, C fails on a jump over a number; positions as given.
struct TraceCase {
    const char* name;
    // Positions (address of a handler's first instruction is found by name), or none.
    bool positions;
    // When set, a single position at address 0 stands for the whole module. It has an effect only
    // together with positions.
    bool one_entry;
    std::vector<std::string> expected;
};

TEST_F(InterpreterTest, AFailureTracesEveryFrameInnermostFirst) {
    // With one entry, every instruction lies after address 0 and before no other position, so all
    // three frames report a.src:10:1. Without positions the error is still raised, but the trace
    // is empty.
    const TraceCase cases[] = {
        {"a position per handler", true, false, {"c.src:30:1", "b.src:20:1", "a.src:10:1"}},
        {"one entry for the module", true, true, {"a.src:10:1", "a.src:10:1", "a.src:10:1"}},
        {"no positions", false, false, {}},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const TraceCase& row = cases[i];
        SCOPED_TRACE(row.name);
        QVTestKit k("T" + std::to_string(i));
        uint32_t one = k.b.Value(QVTestValue::Integer(1));
        QVTestCode c;
        auto never = c.NewLabel();
        // The label sits right behind the jump, so the target makes no difference. The handler
        // exists to fail on testing the number 1.
        c.AssignConstant(0, one).JumpIfTrue(0, never).Bind(never).Return();
        // The bytecode is laid out in definition order: C, then B, then A.
        QVTestBytes c_code = c.Bytes();
        uint32_t c_handler = k.Handler("C", {}, k.any, c, {}, false);
        QVTestCode b;
        b.Op(6, {c_handler, 0}).Return(0);
        // C starts at address 0, so B starts at the length of C's code, and A at that plus the
        // length of B's. Adding a handler before these would shift both addresses.
        uint32_t b_start = uint32_t(c_code.size());
        uint32_t b_handler = k.Handler("B", {}, k.any, b, {}, false);
        QVTestCode a;
        a.Op(6, {b_handler, 0}).Return(0);
        uint32_t a_start = b_start + uint32_t(b.Bytes().size());
        k.Handler("A", {}, k.any, a);
        if (row.positions) {
            uint32_t fa = k.b.SourceFile("a.src");
            if (row.one_entry) {
                k.b.Position(0, fa, 10);
            } else {
                uint32_t fc = k.b.SourceFile("c.src");
                uint32_t fb = k.b.SourceFile("b.src");
                // Positions are added in ascending address order. Each covers the code up to the
                // next one, which gives every handler a line of its own: 30, 20 and 10.
                k.b.Position(0, fc, 30);
                k.b.Position(b_start, fb, 20);
                k.b.Position(a_start, fa, 10);
            }
        }
        Outcome outcome = Call(InstanceOf(Load(k)), "A");
        EXPECT_EQ(outcome.error, "Value is not a boolean");
        EXPECT_EQ(outcome.trace, row.expected);
    }
}

// ---- Widget hooks ----

std::vector<std::string> gHookLog;

// The host pointer is read as a C string, so an instance must have one set before it is called
// with this hook installed.
void* Enter(QVScriptInstance*, void* host, QVValueRef*, uint32_t count) {
    gHookLog.push_back("enter " + std::string(static_cast<const char*>(host)) + " " +
                       std::to_string(count));
    return const_cast<char*>("token");
}

void Leave(QVScriptInstance*, void*, void* token) {
    // The token is whatever the enter hook returned for the same call. It is null when no enter
    // hook is set, which the log shows as "none".
    gHookLog.push_back("leave " +
                       std::string(token == nullptr ? "none" : static_cast<const char*>(token)));
}

TEST_F(InterpreterTest, CallsIntoWidgetInstancesGoThroughTheHooks) {
    QVTestKit k("Widget", kQVScriptModuleKindWidget);
    k.Handler("Run", {{kIn, k.any, "p"}}, k.any, QVTestCode().Return(0));
    QVScriptModule* module = Load(k);
    QVScriptInstance* instance = InstanceOf(module);
    ASSERT_NE(instance, nullptr);
    QVScriptSetHostPtrOfInstance(instance, const_cast<char*>("host"));
    gHookLog.clear();
    QVScriptSetWidgetCallbacks(Enter, Leave);
    EXPECT_TRUE(Call(instance, "Run", {Number(1)}).ok);
    // With the leave hook alone, the call still succeeds and leave still runs, so the two hooks
    // are independent of each other.
    QVScriptSetWidgetCallbacks(nullptr, Leave);
    EXPECT_TRUE(Call(instance, "Run", {Number(1)}).ok);
    // The hooks are set for the whole process and not per instance, so they are removed before the
    // check to keep later tests from running through them.
    QVScriptSetWidgetCallbacks(nullptr, nullptr);
    EXPECT_EQ(gHookLog, (std::vector<std::string>{"enter host 1", "leave token", "leave none"}));
}

// A counter of 2 allows two rounds, going to 1 and then 0; the third call answers false and leaves
// 0 in place instead of wrapping. Both conditions include the limit itself. Both iterate routines
// add their step, so counting down takes a negative one: 1.0 and -0.5 give 0.5.
TEST(BuiltinRoutines, RepeatCountedCountsDownToZero) {
    uint32_t counter = 2;
    EXPECT_TRUE(QVScriptBuiltinRepeatCounted(&counter));
    EXPECT_EQ(counter, 1u);
    EXPECT_TRUE(QVScriptBuiltinRepeatCounted(&counter));
    EXPECT_FALSE(QVScriptBuiltinRepeatCounted(&counter));
    EXPECT_EQ(counter, 0u);
    EXPECT_TRUE(QVScriptBuiltinRepeatUpToCondition(1.0, 1.0));
    EXPECT_FALSE(QVScriptBuiltinRepeatUpToCondition(1.5, 1.0));
    EXPECT_TRUE(QVScriptBuiltinRepeatDownToCondition(1.0, 1.0));
    EXPECT_FALSE(QVScriptBuiltinRepeatDownToCondition(0.5, 1.0));
    EXPECT_EQ(QVScriptBuiltinRepeatUpToIterate(1.0, 0.5), 1.5);
    EXPECT_EQ(QVScriptBuiltinRepeatDownToIterate(1.0, -0.5), 0.5);
}

// A counter's or a total's number may take its next value in place only while its register
// alone holds it: a copy in another register, or the caller's argument, keeps the value it had.
TEST_F(InterpreterTest, SteppingACounterOrATotalLeavesTheirCopiesAlone) {
    QVTestKit k("Counter");
    uint32_t arithmetic = k.b.Dependency("com.tessaly.arithmetic");
    uint32_t iterate = k.b.External(k.b.Import(k.builtin, kQVTestDefHandler, "RepeatUpToIterate"),
                                    "RepeatUpToIterate");
    uint32_t add = k.b.External(
        k.b.Import(arithmetic, kQVTestDefHandler, "QVArithmeticExecAddNumberToNumber"), "Add");
    uint32_t one = k.b.Value(QVTestValue::Integer(1));
    // r0 the argument, r1 the counter, r2 the step, r3 the counter's copy, r4 the total, r5 the
    // total's copy, r6 the list, r7 scratch.
    auto step = [&](QVTestCode& code, uint32_t reg) { code.Op(6, {iterate, reg, reg, 2}); };
    // The total is passed as the last argument and changed through it, while the routine's result
    // goes to r7 and is not used.
    auto total = [&](QVTestCode& code, uint32_t reg) { code.Op(6, {add, 7, 2, reg}); };
    QVTestCode c;
    // Counter, step and total all start from the same constant. Changing that number in place
    // would therefore alter the step and the total along with the counter, and spoil the next run
    // as well.
    c.AssignConstant(1, one).AssignConstant(2, one).AssignConstant(4, one);
    step(c, 1);
    // The counter is 2 when it is copied to r3 and reaches 4 after two more steps, so the list
    // must show 2 beside 4. The total in r4 and its copy in r5 go through the same numbers.
    c.Assign(3, 1);
    step(c, 1);
    step(c, 1);
    total(c, 4);
    c.Assign(5, 4);
    total(c, 4);
    total(c, 4);
    // r0 came from the caller. One addition and two steps take it from 10 to 13 in the register,
    // while the caller's own argument must still read 10.
    total(c, 0);
    step(c, 0);
    step(c, 0);
    c.Op(10, {6, 3, 1, 5, 4, 0}).Return(6);
    k.Handler("Run", {{kIn, k.opt, "p"}}, k.opt, c,
              {{k.opt, "i"}, {k.opt, "step"}, {k.opt, "j"}, {k.opt, "s"}, {k.opt, "t"}});
    QVScriptInstance* instance = InstanceOf(Load(k));
    ASSERT_NE(instance, nullptr);
    Outcome outcome = Call(instance, "Run", {Number(10)});
    ASSERT_TRUE(outcome.ok) << outcome.error;
    EXPECT_EQ(outcome.result, "<[2.000000, 4.000000, 2.000000, 4.000000, 13.000000]>");
    EXPECT_EQ(outcome.arguments, std::vector<std::string>{"10"});
    // Running again starts from the constant, which the first run did not change.
    EXPECT_EQ(Call(instance, "Run", {Number(0)}).result,
              "<[2.000000, 4.000000, 2.000000, 4.000000, 3.000000]>");
}

// A counting loop through the loop routines: the counter from p1 while the condition holds
// against p0, the statement taking the counter into the total (from 0), then the counter
// stepped. Registers: r0 p0, r1 p1, r2 a number local, r3 a boolean local, r4 and r5 any
// locals, temporaries from r6. The handler answers [total, counter].
struct LoopShape {
    const char* condition = "RepeatUpToCondition";
    const char* iterate = "RepeatUpToIterate";
    const char* statement = "QVArithmeticExecAddNumberToNumber";
    int32_t step = 1;
    // Loop uses r0 and r1 for the parameters, r8 for the step, r9 for the list, and r12 and r13
    // for the other limit. A shape must keep its registers clear of these.
    uint32_t counter = 4, total = 5, truth = 6, scratch = 7;
    // Whether the counter is set from p1 before the loop.
    bool start = true;
    // The loop leaves when the jump on the condition is taken: a jump if false, or a jump if
    // true over the jump out.
    bool if_true = false;
    // When not 0, the jump tests instead the same condition against this limit, run first
    // into r12.
    int32_t other_limit = 0;
};

std::function<void(QVTestKit&)> Loop(LoopShape shape) {
    return [shape](QVTestKit& k) {
        uint32_t arithmetic = k.b.Dependency("com.tessaly.arithmetic");
        auto routine = [&](uint32_t module, const char* name) {
            return k.b.External(k.b.Import(module, kQVTestDefHandler, name), name);
        };
        uint32_t condition = routine(k.builtin, shape.condition);
        uint32_t iterate = routine(k.builtin, shape.iterate);
        uint32_t statement = routine(arithmetic, shape.statement);
        uint32_t zero = k.b.Value(QVTestValue::Integer(0));
        uint32_t step = k.b.Value(QVTestValue::Integer(shape.step));
        QVTestCode c;
        auto top = c.NewLabel(), done = c.NewLabel();
        // The total is cleared before the counter is set. When both share r4, the start value from
        // p1 has to be the one that stays, so this order matters.
        c.AssignConstant(shape.total, zero).AssignConstant(8, step);
        if (shape.start) c.Assign(shape.counter, 1);
        uint32_t tested = shape.truth;
        if (shape.other_limit != 0) {
            c.AssignConstant(13, k.b.Value(QVTestValue::Integer(shape.other_limit)));
            tested = 12;
        }
        c.Bind(top);
        // This condition runs before the usual one, so the jump tests a result that is not the
        // latest. Anything that ties the jump to the condition right in front of it would leave
        // the loop too early.
        if (shape.other_limit != 0) c.Op(6, {condition, 12, shape.counter, 13});
        c.Op(6, {condition, shape.truth, shape.counter, 0});
        if (shape.if_true) {
            auto body = c.NewLabel();
            // The true case jumps over the jump to done. The loop behaves as with a jump if false,
            // but through a different sequence of instructions.
            c.JumpIfTrue(tested, body).Jump(done).Bind(body);
        } else {
            c.JumpIfFalse(tested, done);
        }
        // The total changes by the current counter before the counter is stepped. From 1 up to 4
        // that gives 1, 3, 6 and 10, and the loop ends with the counter at 5.
        c.Op(6, {statement, shape.scratch, shape.counter, shape.total});
        c.Op(6, {iterate, shape.counter, shape.counter, 8}).Jump(top);
        c.Bind(done).Op(10, {9, shape.total, shape.counter}).Return(9);
        k.Handler("Run", {{kIn, k.opt, "p0"}, {kIn, k.opt, "p1"}}, k.opt, c,
                  {{k.number, "l0"}, {k.boolean, "l1"}, {k.opt, "i"}, {k.opt, "s"}});
    };
}

// Whatever registers and values a loop uses, its routines give what their foreign calls give:
// the numbers their registers alone hold take each step in place, and any other kind of
// register or value, or an unassigned one, goes the foreign call's way with its errors.
TEST_F(TableTest, LoopRoutinesKeepTheirForeignCallsResults) {
    auto between = [](QVValueRef limit, QVValueRef start) {
        // The values are made while the table is built, and the function hands out those same
        // references without retaining them. It therefore serves a single call, which is what
        // Check makes.
        return [limit, start] { return std::vector<QVValueRef>{limit, start}; };
    };
    auto numbers = [between](int32_t limit, int32_t start) {
        return between(Number(limit), Number(start));
    };
    LoopShape down;
    down.condition = "RepeatDownToCondition";
    down.iterate = "RepeatDownToIterate";
    down.statement = "QVArithmeticExecSubtractNumberFromNumber";
    down.step = -1;
    LoopShape typed_total;
    typed_total.total = 2;
    LoopShape typed_truth;
    typed_truth.truth = 3;
    // The statement returns nothing, and storing that nothing in the number local r2 must fail
    // just as an ordinary assignment would.
    LoopShape typed_scratch;
    typed_scratch.scratch = 2;
    LoopShape temporary_counter;
    temporary_counter.counter = 10;
    LoopShape unassigned;
    unassigned.start = false;
    LoopShape counter_is_total;
    counter_is_total.total = 4;
    LoopShape if_true;
    if_true.if_true = true;
    LoopShape down_if_true = down;
    down_if_true.if_true = true;
    // The range is 3, but the jump follows the limit 5. The loop therefore adds 1 to 5 for a total
    // of 15 and stops at 6, instead of giving 6 and 4.
    LoopShape other_tested;
    other_tested.other_limit = 5;
    // Results print with decimals once a routine has computed them, while the empty range keeps
    // its untouched integers and prints [0, 1]. In the row sharing one register, each round
    // doubles the value and adds 1: 1, 3, 7, 15, 31, which passes the limit 20.
    Check({
        {"up to, adding", Loop({}), numbers(4, 1), "= <[10.000000, 5.000000]>"},
        {"an empty range", Loop({}), numbers(0, 1), "= <[0, 1]>"},
        {"down to, subtracting", Loop(down), numbers(1, 4), "= <[-10.000000, 0.000000]>"},
        {"the total in a number local", Loop(typed_total), numbers(3, 1),
         "= <[6.000000, 4.000000]>"},
        {"the condition in a boolean local", Loop(typed_truth), numbers(3, 1),
         "= <[6.000000, 4.000000]>"},
        {"the statement's nothing in a number local", Loop(typed_scratch), numbers(3, 1),
         "! Value is not of correct type for assignment to variable - expected type <type: "
         "tessaly.lang.number> for assigning to variable l0 in M5.Run"},
        {"the counter in a temporary", Loop(temporary_counter), numbers(3, 1),
         "= <[6.000000, 4.000000]>"},
        {"the counter is the total", Loop(counter_is_total), numbers(20, 1),
         "= <[31.000000, 31.000000]>"},
        {"a string limit", Loop({}), between(String("3"), Number(1)),
         "! Value is not of correct type for passing as argument - expected type <type: "
         "__builtin__.double> for passing to parameter limit of __builtin__.RepeatUpToCondition"},
        {"a string counter", Loop({}), between(Number(3), String("1")),
         "! Value is not of correct type for passing as argument - expected type <type: "
         "__builtin__.double> for passing to parameter counter of "
         "__builtin__.RepeatUpToCondition"},
        {"an unassigned counter", Loop(unassigned), numbers(3, 1),
         "! Variables must be assigned before being used - variable i in M10.Run"},
        {"a jump if true into the body", Loop(if_true), numbers(4, 1), "= <[10.000000, 5.000000]>"},
        {"down to, a jump if true", Loop(down_if_true), numbers(1, 4),
         "= <[-10.000000, 0.000000]>"},
        {"the jump tests an earlier condition", Loop(other_tested), numbers(3, 1),
         "= <[15.000000, 6.000000]>"},
    });
}

TEST_F(InterpreterTest, ThrowRaisesTheGenericErrorWithItsReason) {
    // The routine reports through its false return and leaves the reason as the pending error, so
    // the throw needs no running handler around it.
    EXPECT_FALSE(QVScriptBuiltinThrow(QVSTR("the reason")));
    EXPECT_EQ(PendingMessage(), "the reason");
}

}  // namespace
