#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "foundation/data.h"
#include "foundation/java.h"
#include "foundation/number.h"
#include "foundation/typeinfo.h"
#include "tests/vm/module_kit.h"
#include "vm/foreign.h"
#include "vm/foreign_types.h"
#include "vm/module.h"

#ifdef _WIN32
#define ZQ_TEST_EXPORT extern "C" __declspec(dllexport) __attribute__((noinline))
#else
#define ZQ_TEST_EXPORT extern "C" __attribute__((visibility("default"), noinline))
#endif

// A routine that fails late: it leaves an error pending beside a result it made.
ZQ_TEST_EXPORT QVStringRef ZQForeignTestFailAfterMaking(void) {
    QVStringRef made = nullptr;
    if (!QVStringCreateWithCString("made", made)) return nullptr;
    QVErrorThrowGeneric(QVSTR("failed after making its result"));
    return made;
}

// A routine of a value type that answers none.
ZQ_TEST_EXPORT QVStringRef ZQForeignTestAnswerNothing(void) {
    return nullptr;
}

namespace {

class ForeignBindingTest : public MachineTest {};

struct BindingCase {
    const char* binding;
    // The error's message, or null when the text parses.
    const char* error;
    uint32_t language;
    uint32_t thread;
    int32_t convention;
    const char* texts[4];
};

constexpr uint32_t kC = kQVScriptForeignLanguageC;
constexpr uint32_t kObjC = kQVScriptForeignLanguageObjC;
constexpr uint32_t kJava = kQVScriptForeignLanguageJava;
constexpr const char* kNoFunction = "no function specified in binding string";
constexpr const char* kBadConvention = "unknown calling convention";
constexpr const char* kBadThread = "unknown thread affinity specified in binding string";

const BindingCase kBindingCases[] = {
    {"<builtin>", nullptr, kQVScriptForeignLanguageBuiltin, 0, 0, {}},
    // C: library, function, convention and thread, each part optional but the function.
    {"puts", nullptr, kC, 0, 1, {"", "puts"}},
    {"c:puts", nullptr, kC, 0, 1, {"", "puts"}},
    {"libm.so>cos", nullptr, kC, 0, 1, {"libm.so", "cos"}},
    {"libm.so>cos!STDCALL", nullptr, kC, 0, 1, {"libm.so", "cos"}},
    {"libm.so>cos!register?UI", nullptr, kC, 1, 1, {"libm.so", "cos"}},
    {"cos!cdecl?ui", nullptr, kC, 1, 1, {"", "cos"}},
    {"cos?ui", nullptr, kC, 1, 1, {"", "cos"}},
    {"cos!", nullptr, kC, 0, 1, {"", "cos"}},
    {"lib>cos!vectorcall", kBadConvention, 0, 0, 0, {}},
    {"lib>cos?worker", kBadThread, 0, 0, 0, {}},
    {"lib>", kNoFunction, 0, 0, 0, {}},
    {"c:", nullptr, kC, 0, 1, {"", "c"}},
    {"lib>?ui", kNoFunction, 0, 0, 0, {}},
    // Any other language word parses; binding refuses it.
    {"cobol:main", nullptr, kQVScriptForeignLanguageUnknown, 0, 0, {}},
    {"C:puts", nullptr, kQVScriptForeignLanguageUnknown, 0, 0, {}},
    // Objective-C: library, class and selector, '+' for a class method.
    {"objc:AppKit>Window.+alloc", nullptr, kObjC, 0, 1, {"AppKit", "Window", "alloc"}},
    {"objc:Window.-close?ui", nullptr, kObjC, 1, 0, {"", "Window", "close"}},
    {"objc:Window.close", nullptr, kObjC, 0, 0, {"", "Window", "close"}},
    {"objc:AppKit>", kNoFunction, 0, 0, 0, {}},
    {"objc:Window.close?main", kBadThread, 0, 0, 0, {}},
    // Java: class, field prefix, method with signatures, call type and thread.
    {"java:com.x.Box>put(I)V",
     nullptr,
     kJava,
     0,
     kQVScriptJavaCallInstance,
     {"com.x.Box", "put", "(I)", "V"}},
    {"java:com.x.Box>make(II)Ljava/lang/Object;!STATIC?ui",
     nullptr,
     kJava,
     1,
     kQVScriptJavaCallStatic,
     {"com.x.Box", "make", "(II)", "Ljava/lang/Object;"}},
    {"java:com.x.Box>put(I)V!NonVirtual",
     nullptr,
     kJava,
     0,
     kQVScriptJavaCallNonVirtual,
     {"com.x.Box", "put", "(I)", "V"}},
    {"java:com.x.Box>put(I)V!instance",
     nullptr,
     kJava,
     0,
     kQVScriptJavaCallInstance,
     {"com.x.Box", "put", "(I)", "V"}},
    {"java:com.x.Box>new(I)V",
     nullptr,
     kJava,
     0,
     kQVScriptJavaCallConstructor,
     {"com.x.Box", "new", "(I)", "V"}},
    {"java:com.x.Box>interface",
     nullptr,
     kJava,
     0,
     kQVScriptJavaCallInterface,
     {"com.x.Box", "interface", "", ""}},
    {"java:com.x.Box>get.size()I",
     nullptr,
     kJava,
     0,
     kQVScriptJavaCallGetField,
     {"com.x.Box", "size", "()", "I"}},
    {"java:com.x.Box>set.size(I)V",
     nullptr,
     kJava,
     0,
     kQVScriptJavaCallSetField,
     {"com.x.Box", "size", "(I)", "V"}},
    {"java:com.x.Box>get.count()I!static",
     nullptr,
     kJava,
     0,
     kQVScriptJavaCallGetStaticField,
     {"com.x.Box", "count", "()", "I"}},
    {"java:com.x.Box>set.count(I)V!Static",
     nullptr,
     kJava,
     0,
     kQVScriptJavaCallSetStaticField,
     {"com.x.Box", "count", "(I)", "V"}},
    // The constructor and proxy names are exact, as is the field prefix.
    {"java:com.x.Box>NEW()V",
     nullptr,
     kJava,
     0,
     kQVScriptJavaCallInstance,
     {"com.x.Box", "NEW", "()", "V"}},
    {"java:com.x.Box>GET.size()I",
     nullptr,
     kJava,
     0,
     kQVScriptJavaCallInstance,
     {"com.x.Box", "size", "()", "I"}},
    // Without both parentheses the whole method text is the name.
    {"java:com.x.Box>put(I",
     nullptr,
     kJava,
     0,
     kQVScriptJavaCallInstance,
     {"com.x.Box", "put(I", "", ""}},
    {"java:com.x.Box>put(I)V!virtual", kBadConvention, 0, 0, 0, {}},
    {"java:com.x.Box>put(I)V!static?bg", kBadThread, 0, 0, 0, {}},
};

TEST_F(ForeignBindingTest, ParsesEachLanguageAndRefusesBadParts) {
    for (const BindingCase& c : kBindingCases) {
        SCOPED_TRACE(c.binding);
        QVAutoStringRef text;
        ASSERT_TRUE(QVStringCreateWithCString(c.binding, text.Out()));
        QVScriptForeignBinding binding;
        bool parsed = QVScriptParseForeignBinding(text, binding);
        if (c.error != nullptr) {
            EXPECT_FALSE(parsed);
            EXPECT_EQ(PendingMessage(), c.error);
            continue;
        }
        ASSERT_TRUE(parsed) << PendingMessage();
        EXPECT_EQ(binding.language, c.language);
        EXPECT_EQ(binding.thread_affinity, c.thread);
        EXPECT_EQ(binding.convention, c.convention);
        for (int i = 0; i < 4; i++) {
            if (c.texts[i] == nullptr) {
                EXPECT_EQ(binding.texts[i], nullptr) << i;
            } else {
                EXPECT_EQ(Text(binding.texts[i]), c.texts[i]) << i;
            }
        }
        QVScriptReleaseForeignBinding(binding);
    }
}

// ---- Calls into the test library ----

constexpr uint32_t kVariadic = 3;

struct Param {
    uint32_t mode;
    // A foundation type's exported accessor, or "" for optional any.
    const char* type;
};

struct CallCase {
    const char* name;
    // The binding: a function of the test library, or a whole binding string after "=".
    const char* function;
    std::vector<Param> parameters;
    const char* result;
    std::vector<double> arguments;
    // "= RESULT" or "! MESSAGE", then the arguments as they are after the call.
    std::string expected;
    std::vector<std::string> after = {};
    // The types the calling handler gives its arguments, when they are not the parameters'.
    std::optional<std::vector<Param>> caller = std::nullopt;
};

const char* const kS8 = "QVForeignSInt8TypeInfo";
const char* const kU8 = "QVForeignUInt8TypeInfo";
const char* const kS16 = "QVForeignSInt16TypeInfo";
const char* const kU16 = "QVForeignUInt16TypeInfo";
const char* const kS32 = "QVForeignSInt32TypeInfo";
const char* const kU32 = "QVForeignUInt32TypeInfo";
const char* const kS64 = "QVForeignSInt64TypeInfo";
const char* const kU64 = "QVForeignUInt64TypeInfo";
const char* const kFloat = "QVForeignFloatTypeInfo";
const char* const kDouble = "QVForeignDoubleTypeInfo";
const char* const kBool = "QVForeignBoolTypeInfo";

class ForeignCallTest : public RunTest {
protected:
    uint32_t TypeOf(QVTestKit& k, const char* type) {
        if (*type == '\0') return k.opt;
        if (*type == '@') return k.Builtin(type + 1);
        return k.b.ForeignType(type);
    }

    // A module whose "Run" passes its arguments to the foreign handler and answers its result.
    QVScriptModule* Build(size_t index, const CallCase& c) {
        QVTestKit k("F" + std::to_string(index));
        std::vector<QVTestParameter> foreign, caller;
        for (const Param& p : c.parameters)
            foreign.push_back({p.mode, TypeOf(k, p.type), ""});
        const std::vector<Param>& outer = c.caller ? *c.caller : c.parameters;
        for (const Param& p : outer)
            caller.push_back({p.mode == kVariadic ? kIn : p.mode, TypeOf(k, p.type), ""});
        std::string binding = c.function[0] == '='
                                  ? std::string(c.function + 1)
                                  : std::string(ZQ_FOREIGN_CALLS_LIBRARY) + ">" + c.function;
        uint32_t type = k.b.ForeignHandlerType(foreign, TypeOf(k, c.result));
        uint32_t handler = k.b.ForeignHandler(type, binding, "F");
        uint32_t count = uint32_t(caller.size());
        std::vector<QVTestCode::Operand> operands = {{handler, false}, {count, false}};
        for (uint32_t i = 0; i < count; ++i)
            operands.push_back({i, false});
        QVTestCode code;
        code.Op(6, operands).Return(count);
        k.Handler("Run", caller, k.opt, code);
        return Load(k);
    }

    void Check(const std::vector<CallCase>& cases) {
        for (size_t i = 0; i < cases.size(); ++i) {
            const CallCase& c = cases[i];
            SCOPED_TRACE(c.name);
            QVScriptModule* module = Build(i, c);
            if (module == nullptr) continue;
            std::vector<QVValueRef> arguments;
            const std::vector<Param>& types = c.caller ? *c.caller : c.parameters;
            for (double a : c.arguments) {
                // A bool parameter takes a boolean: 0 is false.
                if (arguments.size() < types.size() && types[arguments.size()].type == kBool) {
                    arguments.push_back(QVValueRetain(a != 0 ? kQVTrue : kQVFalse));
                    continue;
                }
                QVNumberRef number = nullptr;
                ASSERT_TRUE(QVNumberCreateWithReal(a, number));
                arguments.push_back(number);
            }
            Outcome outcome = Call(InstanceOf(module), "Run", arguments);
            EXPECT_EQ(outcome.ok ? "= " + outcome.result : "! " + outcome.error, c.expected);
            if (!c.after.empty()) {
                EXPECT_EQ(outcome.arguments, c.after);
            }
        }
    }
};

std::vector<Param> Ins(const char* type, size_t count) {
    return std::vector<Param>(count, Param{kIn, type});
}

TEST_F(ForeignCallTest, FixedSignaturesOfEveryWidth) {
    // The lowest value of each type plus one, or the highest plus one where that wraps.
    Check({
        {"sint8", "add_s8", Ins(kS8, 2), kS8, {-128, 1}, "= -127"},
        {"uint8 wraps", "add_u8", Ins(kU8, 2), kU8, {255, 1}, "= 0"},
        {"sint16", "add_s16", Ins(kS16, 2), kS16, {-32768, 1}, "= -32767"},
        {"uint16 wraps", "add_u16", Ins(kU16, 2), kU16, {65535, 1}, "= 0"},
        {"sint32", "add_s32", Ins(kS32, 2), kS32, {-2147483648.0, 1}, "= -2147483647"},
        {"uint32 wraps", "add_u32", Ins(kU32, 2), kU32, {4294967295.0, 1}, "= 0"},
        {"sint64", "add_s64", Ins(kS64, 2), kS64, {-8589934592.0, 1}, "= -8589934591.000000"},
        {"uint64", "add_u64", Ins(kU64, 2), kU64, {8589934592.0, 1}, "= 8589934593.000000"},
        {"float", "add_float", Ins(kFloat, 2), kFloat, {1.5, 0.25}, "= 1.750000"},
        {"double", "add_double", Ins(kDouble, 2), kDouble, {0.5, 0.125}, "= 0.625000"},
        {"eight integers, two on the stack",
         "weigh_ints",
         Ins(kS64, 8),
         kS64,
         {1, 1, 1, 1, 1, 1, 1, 100},
         "= 828"},
        {"ten doubles, two on the stack",
         "weigh_doubles",
         Ins(kDouble, 10),
         kDouble,
         {1, 1, 1, 1, 1, 1, 1, 1, 1, 100},
         "= 1045.000000"},
    });
}

TEST_F(ForeignCallTest, OutAndInOutParametersGiveWhatTheFunctionWrote) {
    Check({
        {"out",
         "out_s32",
         {{kOut, kS32}},
         "@undefined",
         {7},
         "= null",
         {"<<foreign 32-bit signed integer 42>>"}},
        {"inout",
         "twice_double",
         {{kInOut, kDouble}},
         "@undefined",
         {1.25},
         "= null",
         {"<<foreign double 2.5>>"}},
        {"in, in and out with a result",
         "divide",
         {{kIn, kS32}, {kIn, kS32}, {kOut, kS32}},
         kS32,
         {23, 5, 0},
         "= 4",
         {"23.000000", "5.000000", "<<foreign 32-bit signed integer 3>>"}},
    });
}

TEST_F(ForeignCallTest, VariadicArgumentsGoPromoted) {
    // The caller makes foreign values of the narrow types; each reaches C as an int or a
    // double.
    Check({
        {"bool, uint8 and sint16 as ints",
         "sum_ints",
         {{kIn, kS32}, {kVariadic, ""}},
         kS32,
         {3, 1, 200, -3},
         "= 2097",
         {},
         std::vector<Param>{{kIn, kS32}, {kIn, kBool}, {kIn, kU8}, {kIn, kS16}}},
        {"float as double",
         "sum_doubles",
         {{kIn, kS32}, {kVariadic, ""}},
         kDouble,
         {2, 1.5, 0.25},
         "= 1.750000",
         {},
         std::vector<Param>{{kIn, kS32}, {kIn, kFloat}, {kIn, kDouble}}},
        {"no variadic argument",
         "sum_doubles",
         {{kIn, kS32}, {kVariadic, ""}},
         kDouble,
         {0},
         "= 0.000000",
         {},
         std::vector<Param>{{kIn, kS32}}},
        {"too few arguments",
         "sum_doubles",
         {{kIn, kS32}, {kVariadic, ""}},
         kDouble,
         {},
         "! Wrong number of arguments passed to handler F3.F",
         {},
         std::vector<Param>{}},
    });
}

TEST_F(ForeignCallTest, ThirtyTwoArgumentsFitAndThirtyThreeDoNot) {
    std::vector<double> arguments(32, 1);
    arguments[31] = 2;
    std::vector<double> more(33, 1);
    Check({
        {"32", "sum32", Ins(kS64, 32), kS64, arguments, "= 95"},
        {"33", "sum32", Ins(kS64, 33), kS64, more, "! out of memory"},
    });
}

TEST_F(ForeignCallTest, SlotsPastTheCallAreaRunOutOfMemory) {
    // A slot takes the next multiple of its size above the fill mark, never the mark itself:
    // two 1000-byte records with their pointer slots end at 4016 of the 4096 bytes, and a
    // third would start at 5000.
    const std::string record = "QVAggregateTypeInfo:" + std::string(250, 'E');
    const Param out = {kOut, record.c_str()};
    Check({
        {"two fit", "touch_two", {out, out}, "@undefined", {0, 0}, "= null"},
        {"a third does not",
         "touch_two",
         {out, out, out},
         "@undefined",
         {0, 0, 0},
         "! out of memory"},
    });
}

TEST_F(ForeignCallTest, ALibraryIsLoadedOncePerModule) {
    static int loads;
    loads = 0;
    QVScriptSetLoadLibraryCallback([](QVScriptModule*, QVStringRef name, QVSLibraryRef& r_library) {
        ++loads;
        return QVSLibraryCreateWithPath(name, r_library);
    });
    QVScopeExit unhook([] { QVScriptSetLoadLibraryCallback(nullptr); });
    const std::string library = ZQ_FOREIGN_CALLS_LIBRARY;
    for (const char* name : {"L1", "L2"}) {
        QVTestKit k(name);
        uint32_t s32 = k.b.ForeignType(kS32);
        uint32_t type = k.b.ForeignHandlerType({{kIn, s32, "a"}, {kIn, s32, "b"}}, s32);
        uint32_t first = k.b.ForeignHandler(type, library + ">add_s32", "A");
        uint32_t second = k.b.ForeignHandler(type, library + ">add_u32", "B");
        QVScriptModule* module = Load(k);
        ASSERT_NE(module, nullptr);
        QVScriptInstance* instance = InstanceOf(module);
        ASSERT_NE(instance, nullptr);
        for (uint32_t definition : {first, second})
            EXPECT_TRUE(QVScriptBindForeignHandlerOfInstance(
                instance, module->record.definitions[definition]))
                << PendingMessage();
    }
    // Each module keeps what it loaded for its other bindings.
    EXPECT_EQ(loads, 2);
}

TEST_F(ForeignCallTest, BindingsThatCannotBind) {
    Check({
        {"the C library's exit is not the engine's",
         "=exit",
         {},
         "",
         {},
         "! Unable to bind foreign handler F0.F"},
        {"a missing function of a library",
         "no_such_function",
         {},
         "",
         {},
         "! Unable to bind foreign handler F1.F"},
        {"a library that is not there",
         "=/no/such/library.so>f",
         {},
         "",
         {},
         "! unable to load foreign library"},
        {"an unknown language", "=cobol:main", {}, "", {}, "! unknown language"},
        {"Objective-C",
         "=objc:Window.close",
         {},
         "",
         {},
         "! objc binding not supported on this platform"},
        {"a bad convention", "=lib>f!vectorcall", {}, "", {}, "! unknown calling convention"},
        {"Java, which does not run here",
         "=java:a.B>run()V!static",
         {},
         "@undefined",
         {},
         "! Java Runtime Environment no supported with current configuration"},
        {"builtin outside a built-in module",
         "=<builtin>",
         {},
         "",
         {},
         "! error propagated without error object"},
    });
}

TEST_F(ForeignCallTest, ABareNameBindsAnEngineExport) {
    Check({
        {"the machine's own routine",
         "=QVScriptBuiltinRepeatUpToIterate",
         Ins(kDouble, 2),
         kDouble,
         {1.5, 2.25},
         "= 3.750000"},
    });
}

TEST_F(ForeignCallTest, AnErrorLeftPendingFailsTheCall) {
    // The result the routine made is released with the call's slots.
    Check({
        {"a string result and an error",
         "=ZQForeignTestFailAfterMaking",
         {},
         "@string",
         {},
         "! failed after making its result"},
    });
}

TEST_F(ForeignCallTest, AValueRoutineThatAnswersNoneGivesNothing) {
    Check({
        {"no string", "=ZQForeignTestAnswerNothing", {}, "@string", {}, "= null"},
    });
}

TEST_F(ForeignCallTest, AHandlerValueIsCalledBackFromC) {
    // apply(f, x) answers f(x) + 1, with f a builder handler that doubles through the shim of
    // the built-in iteration: Twice(x) = RepeatUpToIterate(x, x).
    QVTestKit k("Back");
    uint32_t s32 = k.b.ForeignType(kS32);
    uint32_t dbl = k.b.ForeignType(kDouble);
    uint32_t iterate =
        k.b.ForeignHandler(k.b.ForeignHandlerType({{kIn, dbl, "a"}, {kIn, dbl, "b"}}, dbl),
                           "QVScriptBuiltinRepeatUpToIterate", "Iterate");
    uint32_t twice = k.Handler("Twice", {{kIn, s32, "x"}}, s32,
                               QVTestCode().Op(6, {iterate, 1, 0, 0}).Return(1), {}, false);
    uint32_t callback = k.b.ForeignHandlerType({{kIn, s32, "x"}}, s32);
    uint32_t apply =
        k.b.ForeignHandler(k.b.ForeignHandlerType({{kIn, callback, "f"}, {kIn, s32, "x"}}, s32),
                           std::string(ZQ_FOREIGN_CALLS_LIBRARY) + ">apply", "Apply");
    k.Handler("Run", {{kIn, s32, "x"}}, k.opt,
              QVTestCode().Op(8, {1, twice}).Op(6, {apply, 2, 1, 0}).Return(2));
    QVScriptModule* module = Load(k);
    ASSERT_NE(module, nullptr);
    Outcome outcome = Call(InstanceOf(module), "Run", {Number(20)});
    EXPECT_TRUE(outcome.ok) << outcome.error;
    EXPECT_EQ(outcome.result, "41");
}

// Entries of a module's own shim table.
void AddShim(void* result, void** arguments) {
    *static_cast<double*>(result) =
        *static_cast<double*>(arguments[0]) + *static_cast<double*>(arguments[1]);
}
const QVScriptBuiltinShim kShims[] = {AddShim, nullptr};

TEST_F(ForeignCallTest, ADecimalBindingIsAShimOnlyInsideTheTable) {
    struct ShimCase {
        const char* binding;
        bool table;
        std::string expected;
    } cases[] = {
        {"0", true, "= 3.750000"},
        // Past the table's end: refused, never called through what follows it.
        {"1", true, "! Unable to bind foreign handler S1.F"},
        // Without a table the number is a C symbol of the engine, which has none of that name.
        {"0", false, "! Unable to bind foreign handler S2.F"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const ShimCase& c = cases[i];
        SCOPED_TRACE(c.binding);
        QVTestKit k("S" + std::to_string(i));
        uint32_t dbl = k.b.ForeignType(kDouble);
        uint32_t handler = k.b.ForeignHandler(
            k.b.ForeignHandlerType({{kIn, dbl, "a"}, {kIn, dbl, "b"}}, dbl), c.binding, "F");
        k.Handler("Run", {{kIn, dbl, "a"}, {kIn, dbl, "b"}}, k.opt,
                  QVTestCode().Op(6, {handler, 2, 0, 1}).Return(2));
        QVScriptModule* module = Load(k);
        ASSERT_NE(module, nullptr);
        if (c.table) {
            module->shim_table = kShims;
            module->shim_count = 1;
        }
        QVNumberRef a = nullptr, b = nullptr;
        ASSERT_TRUE(QVNumberCreateWithReal(1.5, a));
        ASSERT_TRUE(QVNumberCreateWithReal(2.25, b));
        Outcome outcome = Call(InstanceOf(module), "Run", {a, b});
        EXPECT_EQ(outcome.ok ? "= " + outcome.result : "! " + outcome.error, c.expected);
    }
}

// Half of a double, whether a double is above zero, and a value put into an inout value.
void HalfShim(void* result, void** arguments) {
    *static_cast<double*>(result) = *static_cast<double*>(arguments[0]) / 2;
}
void PositiveShim(void* result, void** arguments) {
    *static_cast<uint8_t*>(result) = *static_cast<double*>(arguments[0]) > 0 ? 1 : 0;
}
void PutShim(void*, void** arguments) {
    QVValueRef value = *static_cast<QVValueRef*>(arguments[0]);
    auto target = *static_cast<QVValueRef**>(arguments[1]);
    QVValueRef old = *target;
    *target = QVValueRetain(value);
    QVValueRelease(old);
}
const QVScriptBuiltinShim kRepeatShims[] = {HalfShim, PositiveShim, PutShim};

// A register or parameter remembers what it took without a check; a later value of another
// kind in the same frame is still checked and converted as the first was.
TEST_F(ForeignCallTest, RepeatedCallsAndStoresCheckEachValueAfresh) {
    enum : uint32_t { kHalf, kPositive, kPut, kAssign };
    struct Step {
        uint32_t op;
        std::vector<uint32_t> operands;
    };
    struct RepeatCase {
        const char* name;
        // The type of local r2: "" optional any, else a built-in type.
        const char* local;
        std::vector<Step> steps;
        const char* first;
        const char* second;
        std::string expected;
    } cases[] = {
        {"a double parameter that took a number refuses a string",
         "",
         {{kHalf, {3, 0}}, {kHalf, {3, 1}}},
         "4",
         "x",
         "! Value is not of correct type for passing as argument - expected type <type: "
         "__builtin__.double> for passing to parameter a of R0.Half"},
        {"a number local that took a number refuses a string",
         "number",
         {{kAssign, {2, 0}}, {kAssign, {2, 1}}},
         "4",
         "x",
         "! Value is not of correct type for assignment to variable - expected type <type: "
         "tessaly.lang.number> for assigning to variable n in R1.Run"},
        {"a local that imported a double imports a bool as a boolean",
         "",
         {{kHalf, {2, 0}}, {kPositive, {2, 0}}},
         "4",
         "",
         "= true"},
        {"a local that imported a bool imports a double as a number",
         "",
         {{kPositive, {2, 0}}, {kHalf, {2, 0}}},
         "4",
         "",
         "= 2.000000"},
        {"an inout value is replaced each time",
         "",
         {{kAssign, {2, 0}}, {kPut, {3, 1, 2}}, {kPut, {3, 2, 2}}},
         "a",
         "b",
         "= \"b\""},
        {"an in value may be the inout one",
         "",
         {{kAssign, {2, 0}}, {kPut, {3, 2, 2}}, {kPut, {3, 2, 2}}},
         "a",
         "",
         "= \"a\""},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const RepeatCase& c = cases[i];
        SCOPED_TRACE(c.name);
        QVTestKit k("R" + std::to_string(i));
        uint32_t dbl = k.b.ForeignType(kDouble);
        uint32_t flag = k.b.ForeignType(kBool);
        uint32_t half =
            k.b.ForeignHandler(k.b.ForeignHandlerType({{kIn, dbl, "a"}}, dbl), "0", "Half");
        uint32_t positive =
            k.b.ForeignHandler(k.b.ForeignHandlerType({{kIn, dbl, "a"}}, flag), "1", "Positive");
        uint32_t put = k.b.ForeignHandler(
            k.b.ForeignHandlerType({{kIn, k.opt, "value"}, {kInOut, k.opt, "target"}}, k.undefined),
            "2", "Put");
        const uint32_t handlers[] = {half, positive, put};
        QVTestCode code;
        for (const Step& step : c.steps) {
            if (step.op == kAssign) {
                code.Assign(step.operands[0], step.operands[1]);
                continue;
            }
            std::vector<QVTestCode::Operand> operands = {{handlers[step.op], false}};
            for (uint32_t operand : step.operands)
                operands.push_back({operand, false});
            code.Op(6, operands);
        }
        code.Return(2);
        uint32_t local = *c.local == '\0' ? k.opt : k.Builtin(c.local);
        k.Handler("Run", {{kIn, k.opt, "first"}, {kIn, k.opt, "second"}}, k.opt, code,
                  {{local, "n"}});
        QVScriptModule* module = Load(k);
        ASSERT_NE(module, nullptr);
        module->shim_table = kRepeatShims;
        module->shim_count = uint32_t(std::size(kRepeatShims));
        std::vector<QVValueRef> arguments;
        for (const char* text : {c.first, c.second}) {
            QVValueRef value = nullptr;
            if (*text == '\0') {
                value = QVValueRetain(kQVNull);
            } else if (*text >= '0' && *text <= '9') {
                QVNumberRef number = nullptr;
                ASSERT_TRUE(QVNumberCreateWithInteger(*text - '0', number));
                value = number;
            } else {
                QVStringRef string = nullptr;
                ASSERT_TRUE(QVStringCreateWithCString(text, string));
                value = string;
            }
            arguments.push_back(value);
        }
        Outcome outcome = Call(InstanceOf(module), "Run", arguments);
        EXPECT_EQ(outcome.ok ? "= " + outcome.result : "! " + outcome.error, c.expected);
    }
}

TEST_F(ForeignCallTest, AHandlerThatCannotBindHereFetchesAsNullAndStaysUnbound) {
    struct UnboundCase {
        const char* binding;
        const char* error;
    } cases[] = {
        {"objc:Window.close", "objc binding not supported on this platform"},
        {"java:a.B>run()V!static",
         "Java Runtime Environment no supported with current configuration"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].binding);
        QVTestKit k("Unbound" + std::to_string(i));
        uint32_t handler =
            k.b.ForeignHandler(k.b.ForeignHandlerType({}, k.undefined), cases[i].binding, "Close");
        // Fetches the handler, then calls it: the fetch gives null, the call the error.
        k.Handler("Fetch", {}, k.opt, QVTestCode().Op(8, {0, handler}).Return(0));
        k.Handler("Invoke", {}, k.opt, QVTestCode().Op(6, {handler, 0}).Return(0));
        QVScriptModule* module = Load(k);
        ASSERT_NE(module, nullptr);
        QVScriptInstance* instance = InstanceOf(module);
        EXPECT_EQ(Call(instance, "Fetch").result, "null");
        EXPECT_EQ(Call(instance, "Invoke").error, cases[i].error);
        EXPECT_EQ(Call(instance, "Fetch").result, "null");
    }
}

TEST_F(ForeignCallTest, StringsGoAsEachCStringType) {
    // "café": four native units, four wide units, five UTF-8 bytes.
    const char* const native = "QVNativeCStringTypeInfo";
    const char* const wide = "QVWStringTypeInfo";
    const char* const utf8 = "QVUTF8StringTypeInfo";
    struct StringCase {
        const char* function;
        const char* type;
        const char* text;
        std::string expected;
    } cases[] = {
        {"units_native", native, "caf\xc3\xa9", "= 4"},
        {"units_wide", wide, "caf\xc3\xa9", "= 4"},
        {"units_utf8", utf8, "caf\xc3\xa9", "= 5"},
        {"units_utf8", utf8, "", "= 0"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const StringCase& c = cases[i];
        SCOPED_TRACE(c.function);
        QVTestKit k("Z" + std::to_string(i));
        uint32_t handler = k.b.ForeignHandler(
            k.b.ForeignHandlerType({{kIn, k.b.ForeignType(c.type), "text"}}, k.b.ForeignType(kS32)),
            std::string(ZQ_FOREIGN_CALLS_LIBRARY) + ">" + c.function, "F");
        k.Handler("Run", {{kIn, k.opt, "text"}}, k.opt,
                  QVTestCode().Op(6, {handler, 1, 0}).Return(1));
        QVScriptModule* module = Load(k);
        ASSERT_NE(module, nullptr);
        QVStringRef text = nullptr;
        ASSERT_TRUE(
            QVStringCreateWithBytes(c.text, strlen(c.text), kQVStringEncodingUTF8, false, text));
        Outcome outcome = Call(InstanceOf(module), "Run", {text});
        EXPECT_EQ(outcome.ok ? "= " + outcome.result : "! " + outcome.error, c.expected);
    }
}

TEST_F(ForeignCallTest, AStringHoldingNulIsRefusedBeforeTheCall) {
    QVTestKit k("Nul");
    uint32_t handler = k.b.ForeignHandler(
        k.b.ForeignHandlerType({{kIn, k.b.ForeignType("QVUTF8StringTypeInfo"), "text"}},
                               k.b.ForeignType(kS32)),
        std::string(ZQ_FOREIGN_CALLS_LIBRARY) + ">units_utf8", "F");
    k.Handler("Run", {{kIn, k.opt, "text"}}, k.opt, QVTestCode().Op(6, {handler, 1, 0}).Return(1));
    QVScriptModule* module = Load(k);
    ASSERT_NE(module, nullptr);
    QVStringRef text = nullptr;
    const char16_t units[] = {u'a', 0, u'b'};
    ASSERT_TRUE(QVStringCreateWithChars(units, 3, text));
    Outcome outcome = Call(InstanceOf(module), "Run", {text});
    EXPECT_EQ(outcome.error, "cannot export char U+0000 in nul-terminated string buffer");
}

TEST_F(ForeignCallTest, AStringResultOwnsTheBufferTheFunctionMade) {
    QVTestKit k("Made");
    uint32_t handler =
        k.b.ForeignHandler(k.b.ForeignHandlerType({}, k.b.ForeignType("QVUTF8StringTypeInfo")),
                           std::string(ZQ_FOREIGN_CALLS_LIBRARY) + ">make_utf8", "F");
    k.Handler("Run", {}, k.string, QVTestCode().Op(6, {handler, 0}).Return(0));
    QVScriptModule* module = Load(k);
    ASSERT_NE(module, nullptr);
    Outcome outcome = Call(InstanceOf(module), "Run");
    EXPECT_TRUE(outcome.ok) << outcome.error;
    EXPECT_EQ(outcome.result, "\"caf\xc3\xa9\"");
}

// The C string types' own operations, on contents made by export.
class CStringTest : public MachineTest {
protected:
    static const QVForeignTypeDescriptor* Of(QVTypeInfoRef type) {
        return QVForeignTypeInfoGetDescriptor(type);
    }
    static void* Export(QVTypeInfoRef type, const char* text) {
        void* contents = nullptr;
        QVStringRef string = nullptr;
        if (!QVStringCreateWithCString(text, string)) return nullptr;
        bool made = Of(type)->doexport(Of(type), string, true, &contents);
        return made ? contents : nullptr;
    }
};

TEST_F(CStringTest, NullImportsAsEmptyAndEqualTextsHashAlike) {
    const QVForeignTypeDescriptor* utf8 = Of(QVUTF8StringTypeInfo());
    void* none = nullptr;
    QVValueRef imported = nullptr;
    ASSERT_TRUE(utf8->doimport(utf8, &none, false, imported));
    EXPECT_EQ(Text(static_cast<QVStringRef>(imported)), "");
    QVValueRelease(imported);
    EXPECT_FALSE(utf8->defined(&none));

    const QVForeignTypeDescriptor* wide = Of(QVWStringTypeInfo());
    void* a = Export(QVWStringTypeInfo(), "same text");
    void* b = Export(QVWStringTypeInfo(), "same text");
    void* other = Export(QVWStringTypeInfo(), "other");
    bool equal = false;
    ASSERT_TRUE(wide->equal(wide, &a, &b, equal));
    EXPECT_TRUE(equal);
    ASSERT_TRUE(wide->equal(wide, &a, &other, equal));
    EXPECT_FALSE(equal);
    ASSERT_TRUE(wide->equal(wide, &a, &none, equal));
    EXPECT_FALSE(equal);
    uint32_t hash_a = 0, hash_b = 0;
    ASSERT_TRUE(wide->hash(wide, &a, hash_a) && wide->hash(wide, &b, hash_b));
    EXPECT_EQ(hash_a, hash_b);
    // A copy is a buffer of its own, freed apart from the original.
    void* copy = nullptr;
    ASSERT_TRUE(wide->copy(wide, &a, &copy));
    EXPECT_NE(copy, a);
    ASSERT_TRUE(wide->equal(wide, &a, &copy, equal));
    EXPECT_TRUE(equal);
    for (void** contents : {&a, &b, &other, &copy})
        wide->finalize(contents);

    const QVForeignTypeDescriptor* native = Of(QVNativeCStringTypeInfo());
    void* u = Export(QVUTF8StringTypeInfo(), "ascii");
    void* n = Export(QVNativeCStringTypeInfo(), "ascii");
    uint32_t hash_u = 0, hash_n = 0;
    ASSERT_TRUE(utf8->hash(utf8, &u, hash_u) && native->hash(native, &n, hash_n));
    EXPECT_EQ(hash_u, hash_n);
    utf8->finalize(&u);
    native->finalize(&n);
}

// The Java module on a platform without Java: every conversion raises its own error, and a
// pointer comes back from the object that wraps it.
class JavaModuleTest : public RunTest {
protected:
    QVScriptInstance* Java() {
        QVScriptModule* module = nullptr;
        if (!QVScriptLookupModule(Name("com.tessaly.java"), module)) return nullptr;
        return InstanceOf(module);
    }
};

TEST_F(JavaModuleTest, ConversionsRaiseTheirErrors) {
    QVScriptInstance* java = Java();
    ASSERT_NE(java, nullptr);
    auto object = [] {
        QVValueRef value = nullptr;
        EXPECT_TRUE(QVJavaObjectCreate(reinterpret_cast<void*>(0x1000), value));
        return value;
    };
    QVDataRef data = nullptr;
    ASSERT_TRUE(QVDataCreateWithBytes(reinterpret_cast<const uint8_t*>("ab"), 2, data));
    struct JavaCase {
        const char* handler;
        QVValueRef argument;
        const char* error;
    } cases[] = {
        {"StringToJString", String("text"), "Could not convert String to Java string"},
        {"StringFromJString", object(), "Could not convert Java string to String"},
        {"DataToJByteArray", data, "Could not convert Data to Java byte array"},
        {"DataFromJByteArray", object(), "Could not convert Java byte array to Data"},
        {"GetJavaClassName", object(), "Could not get Java object class name"},
    };
    for (const JavaCase& c : cases) {
        SCOPED_TRACE(c.handler);
        Outcome outcome = Call(java, c.handler, {c.argument});
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.error, c.error);
    }
}

TEST_F(JavaModuleTest, APointerWrappedAndUnwrappedComesBack) {
    QVScriptInstance* java = Java();
    ASSERT_NE(java, nullptr);
    void* pointer = reinterpret_cast<void*>(0x5678);
    QVValueRef wrapped = nullptr;
    ASSERT_TRUE(QVForeignValueCreate(QVForeignPointerTypeInfo(), &pointer, wrapped));
    QVValueRef object = nullptr;
    QVValueRef arguments[] = {wrapped};
    ASSERT_TRUE(
        QVScriptCallHandlerOfInstance(java, Name("PointerToJObject"), arguments, 1, &object))
        << PendingMessage();
    QVValueRelease(wrapped);
    EXPECT_EQ(QVJavaObjectGetObject(object), pointer);
    QVValueRef unwrapped = nullptr;
    QVValueRef again[] = {object};
    ASSERT_TRUE(
        QVScriptCallHandlerOfInstance(java, Name("PointerFromJObject"), again, 1, &unwrapped))
        << PendingMessage();
    QVValueRelease(object);
    ASSERT_EQ(QVValueGetTypeCode(unwrapped), kQVValueTypeCodeForeignValue);
    EXPECT_EQ(*static_cast<void**>(QVForeignValueGetContentsPtr(unwrapped)), pointer);
    QVValueRelease(unwrapped);
}

// Called from C, a built-in routine borrows its arguments: an inout number the caller alone
// holds keeps its value, and the new value comes as a new number.
TEST_F(ForeignCallTest, ABorrowedTargetKeepsItsValueWhenCalledFromC) {
    QVScriptModule* owner = nullptr;
    QVScriptDefinition* definition = nullptr;
    ASSERT_TRUE(QVScriptLookupModule(QVNAME("com.tessaly.arithmetic"), owner));
    ASSERT_TRUE(QVScriptLookupDefinitionInModule(owner, QVNAME("QVArithmeticExecAddNumberToNumber"),
                                                 definition));
    QVScriptInstance* instance = nullptr;
    ASSERT_TRUE(QVScriptCreateInstanceOfModule(owner, instance));
    QVValueRef value = Number(2), target = Number(40);
    QVValueRef arguments[] = {value, target};
    QVValueRef outs[2] = {nullptr, nullptr};
    QVValueRef result = nullptr;
    bool invoked = QVScriptInvokeForeignHandler(instance, definition, arguments, 2, outs, result);
    QVScriptReleaseInstance(instance);
    ASSERT_TRUE(invoked);
    EXPECT_EQ(Show(target), "40");
    EXPECT_EQ(Show(outs[1]), "42.000000");
    EXPECT_NE(outs[1], target);
    for (QVValueRef v : {value, target, outs[0], outs[1], result})
        QVValueRelease(v);
}

}  // namespace
