// Making modules usable: dependencies and imports, type descriptions, and the validation of
// bytecode that lets the interpreter decode without checks.
#include <string>
#include <vector>

#include "foundation/typeinfo.h"
#include "tests/vm/machine_fixture.h"

namespace {

using UsableTest = MachineTest;

// Definitions of every kind an instruction may name, with the handler under test at index 7:
// 0 the imported type "any", 1 and 2 constants, 3 a variable, 4 a type, 5 a foreign handler,
// 6 a group of the handler.
enum : uint32_t {
    // These numbers must follow the order in which Base adds its definitions. A definition added
    // between them shifts the later ones, and the tests would then name the wrong kinds.
    kAny = 0,
    // The second constant sits at index 2 and has no name of its own, which is why the variable is
    // 3.
    kConstant = 1,
    kVariable = 3,
    kTypeDefinition = 4,
    kForeign = 5,
    kGroup = 6,
    kHandler = 7,
};

// One parameter by default, so register 0 exists and the frame is at least 1 even for code that
// names no register.
struct Frame {
    uint32_t parameters = 1;
    uint32_t locals = 0;
};

// Builds a module that is valid apart from what the caller passes in. A negative start or finish
// means the bounds of the code just appended. Tests rely on what it leaves behind: values 0 and 1,
// types 0 to 2, and definitions 0 to 7, so the next type added is index 3.
QVTestModuleBuilder Base(const std::string& name, QVTestBytes code, Frame frame = {},
                         int64_t start = -1, int64_t finish = -1) {
    QVTestModuleBuilder b(name);
    uint32_t builtin = b.Dependency("__builtin__");
    b.Value(QVTestValue::Integer(0));
    b.Value(QVTestValue::Integer(1));
    // Must be the first definition, because kAny is 0 and the defined type on the next line refers
    // to it by that index.
    b.External(b.Import(builtin, kQVTestDefType, "any"), "any");
    uint32_t any = b.DefinedType(kAny);
    std::vector<QVTestParameter> parameters;
    for (uint32_t i = 0; i < frame.parameters; ++i)
        parameters.push_back({0, any, "p" + std::to_string(i)});
    // Becomes type 1, with the foreign signature after it as type 2. The tests of wrong signatures
    // use that 2 directly.
    uint32_t signature = b.HandlerType(parameters, any);
    uint32_t foreign = b.ForeignHandlerType({}, any);
    b.Constant(0, "zero");
    b.Constant(1, "one");
    b.Variable(any, "counter");
    b.TypeDefinition(any, "Thing");
    b.ForeignHandler(foreign, "QVScriptBuiltinThrow", "Throw");
    // Names the handler by its future index, since the group comes before it in the table. Adding
    // another definition between the two would break the reference.
    b.Group({kHandler}, "Several");
    std::vector<std::pair<uint32_t, std::string>> locals;
    for (uint32_t i = 0; i < frame.locals; ++i)
        locals.push_back({any, "l" + std::to_string(i)});
    // Gives the offset at which the code was placed. The default finish is that offset plus the
    // size, one past the last byte.
    uint32_t at = b.AppendBytecode(code);
    b.HandlerAt(signature, start < 0 ? at : uint32_t(start),
                finish < 0 ? at + uint32_t(code.size()) : uint32_t(finish), "Run", locals);
    b.Export("Run", kHandler);
    return b;
}

// The 22 bytes of the format's example: assign, a conditional jump, returns, a jump, constants
// and an invoke of definition 7.
const QVTestBytes kExample = {0x24, 0x03, 0x00, 0x21, 0x03, 0x90, 0x00, 0x05, 0x10, 0x86, 0x00,
                              0x23, 0x03, 0x00, 0x36, 0x07, 0x02, 0x03, 0x23, 0x02, 0x01, 0x05};

// Base gives the handler one parameter and no locals, so a frame size of 4 must come from the
// registers the code names, the highest being 3.
TEST_F(UsableTest, TheFormatsExampleIsValidWithFrameSizeFour) {
    QVScriptModule* module = Read(Base("valid.example", kExample).Bytes());
    ASSERT_NE(module, nullptr);
    // MakeUsable answers the error message, and an empty string means success.
    ASSERT_EQ(MakeUsable(module), "");
    EXPECT_EQ(module->record.definitions[kHandler]->frame_size, 4u);
    // The variable is the module's only one, in slot 0.
    EXPECT_EQ(module->record.definitions[kVariable]->slot, 0u);
    EXPECT_EQ(module->variable_count, 1u);
    // Usable once is usable for good.
    EXPECT_TRUE(QVScriptEnsureModuleIsUsable(module));
}

// Encodes raw opcode numbers with any list of operands. It checks nothing, so the table can hold
// instructions with too few or too many of them.
QVTestBytes Ops(const std::vector<std::pair<uint32_t, std::vector<uint32_t>>>& ops) {
    QVTestCode code;
    for (const auto& [opcode, operands] : ops) {
        std::vector<QVTestCode::Operand> list;
        for (uint32_t o : operands)
            list.push_back({o, false});
        code.Op(opcode, list);
    }
    return code.Bytes();
}

// Mostly puts a return behind the instruction under test, so that a refused row is not refused
// merely for lacking a final return.
QVTestBytes Concat(QVTestBytes a, const QVTestBytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(UsableTest, InstructionsAreValidatedOneByOne) {
    const QVTestBytes ret = {0x05};
    // 256 operands is the most an instruction may have and 257 is refused. They all name register
    // 0, so the frame stays at 1 and the count alone is tested.
    std::vector<uint32_t> many(256, 0);
    std::vector<uint32_t> too_many(257, 0);
    QVTestCode to_start, to_finish, backwards, forwards;
    {
        // Bound before the first instruction, so the jump goes to the handler's own start, which
        // is a legal target.
        QVTestCode::Label start = to_start.NewLabel();
        to_start.Bind(start).Assign(0, 0).Jump(start).Return();
        // Bound after the last instruction, so the target equals the finish. That is one past the
        // code, where no instruction starts, and the jump is refused.
        QVTestCode::Label finish = to_finish.NewLabel();
        to_finish.Jump(finish).Return().Bind(finish);
        // Needs two labels: the unconditional jump goes back to the top, and the conditional one
        // goes forward over it to the return.
        QVTestCode::Label top = backwards.NewLabel(), end = backwards.NewLabel();
        backwards.Bind(top).JumpIfTrue(0, end).Jump(top).Bind(end).Return();
        // A hundred assigns lie between the jump and its target, which tests a long forward
        // offset. Register 1 is the highest one named, hence a frame of 2.
        QVTestCode::Label far = forwards.NewLabel();
        forwards.JumpIfFalse(0, far);
        for (int i = 0; i < 100; ++i)
            forwards.Assign(1, 0);
        forwards.Bind(far).Return(1);
    }
    struct Case {
        const char* what;
        QVTestBytes code;
        bool valid;
        // Compared for valid rows only; a refused module is never asked for its frame size.
        uint32_t frame;
    };
    // The frame is the highest register plus one, or the parameters and locals if they need more:
    // register 9 gives 10. Definition operands do not count, so an invoke of definition 7 on
    // register 0 keeps a frame of 1. Register 2^32-1 is refused; its frame would need 2^32
    // registers, more than 32 bits can count. An array takes a target and then pairs, so a key
    // alone is refused.
    const Case cases[] = {
        {"a jump to the start", to_start.Bytes(), true, 1},
        {"a jump to the finish", to_finish.Bytes(), false, 0},
        {"a jump backwards", backwards.Bytes(), true, 1},
        {"a jump over three-byte offsets", forwards.Bytes(), true, 2},
        // Offset 2 lands on the operand of the assign.
        {"a jump into an instruction", {0x24, 0x00, 0x00, 0x10, 0x83, 0x00, 0x05}, false, 0},
        {"a jump before the handler", {0x10, 0x85, 0x00, 0x05}, false, 0},
        {"empty code", {}, false, 0},
        {"no return at the end", Ops({{5, {}}, {4, {0, 0}}}), false, 0},
        {"a return without a register", ret, true, 1},
        {"a return of two registers", Ops({{5, {0, 1}}}), false, 0},
        {"opcode 13", Concat({0x0D}, ret), false, 0},
        {"an operand past the finish", {0x15, 0x80}, false, 0},
        {"a count byte past the finish", {0xFC}, false, 0},
        {"an operand wider than 32 bits", Concat({0x1C, 0x80, 0x80, 0x80, 0x80, 0x10}, ret), false,
         0},
        {"an operand with redundant groups", Concat({0x1C, 0x85, 0x80, 0x80, 0x80, 0x00}, ret),
         true, 6},
        {"register 2^32-1", Concat(Ops({{12, {0xFFFFFFFF}}}), ret), false, 0},
        {"a high register raises the frame", Concat(Ops({{12, {9}}}), ret), true, 10},
        {"256 operands", Concat(Ops({{12, many}}), ret), true, 1},
        {"257 operands", Concat(Ops({{12, too_many}}), ret), false, 0},
        {"a reset of none", Concat(Ops({{12, {}}}), ret), true, 1},
        {"a jump with two operands", Ops({{0, {2, 0}}, {5, {}}}), false, 0},
        {"a constant in range", Concat(Ops({{3, {0, 1}}}), ret), true, 1},
        {"a constant out of range", Concat(Ops({{3, {0, 2}}}), ret), false, 0},
        {"an assign of one register", Concat(Ops({{4, {0}}}), ret), false, 0},
        {"an invoke of a handler", Concat(Ops({{6, {kHandler, 0, 0}}}), ret), true, 1},
        {"an invoke of a group", Concat(Ops({{6, {kGroup, 2}}}), ret), true, 3},
        {"an invoke of a foreign handler", Concat(Ops({{6, {kForeign, 0}}}), ret), true, 1},
        {"an invoke of a constant", Concat(Ops({{6, {kConstant, 0}}}), ret), false, 0},
        {"an invoke past the definitions", Concat(Ops({{6, {8, 0}}}), ret), false, 0},
        {"an invoke without a result", Concat(Ops({{6, {kHandler}}}), ret), false, 0},
        {"an indirect invoke", Concat(Ops({{7, {0, 1, 2}}}), ret), true, 3},
        {"a fetch of a constant", Concat(Ops({{8, {0, kConstant}}}), ret), true, 1},
        {"a fetch of a variable", Concat(Ops({{8, {0, kVariable}}}), ret), true, 1},
        {"a fetch of a handler", Concat(Ops({{8, {0, kHandler}}}), ret), true, 1},
        {"a fetch of a type", Concat(Ops({{8, {0, kTypeDefinition}}}), ret), false, 0},
        {"a fetch of an imported type", Concat(Ops({{8, {0, kAny}}}), ret), false, 0},
        {"a store to a variable", Concat(Ops({{9, {0, kVariable}}}), ret), true, 1},
        {"a store to a constant", Concat(Ops({{9, {0, kConstant}}}), ret), false, 0},
        {"a list of none", Concat(Ops({{10, {}}}), ret), false, 0},
        {"a list", Concat(Ops({{10, {4, 0}}}), ret), true, 5},
        {"an array of one pair", Concat(Ops({{11, {0, 1, 2}}}), ret), true, 3},
        {"an array with a key alone", Concat(Ops({{11, {0, 1}}}), ret), false, 0},
    };
    // Gives each module its own name, which the error message repeats.
    int serial = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The counter moves on here, so the expected message below takes serial - 1 to name the
        // same module.
        QVScriptModule* module = Read(Base("valid." + std::to_string(serial++), c.code).Bytes());
        // Reading succeeds even for malformed code. The bytecode is judged when the module is made
        // usable, not when it is loaded.
        ASSERT_NE(module, nullptr);
        std::string message = MakeUsable(module);
        if (!c.valid) {
            EXPECT_EQ(message,
                      "valid." + std::to_string(serial - 1) + " is not valid - malformed bytecode");
            // A refused module must stay unusable, or the interpreter could run code that it
            // decodes without checks.
            EXPECT_FALSE(QVScriptIsModuleUsable(module));
            continue;
        }
        EXPECT_EQ(message, "");
        EXPECT_EQ(module->record.definitions[kHandler]->frame_size, c.frame);
    }
}

// The code is a bare return and names no register, so the 5 is two parameters plus three locals.
TEST_F(UsableTest, FrameSizeCountsParametersAndLocals) {
    QVScriptModule* module = Read(Base("frame.locals", {0x05}, {2, 3}).Bytes());
    ASSERT_NE(module, nullptr);
    ASSERT_EQ(MakeUsable(module), "");
    EXPECT_EQ(module->record.definitions[kHandler]->frame_size, 5u);
}

// Registers are numbered with the parameters first and the locals after them: p0 and p1 are 0 and
// 1, l0 is 2. Register 3 belongs to neither and gets an empty name and the null type.
TEST_F(UsableTest, RegistersAreNamedAndTypedForMessages) {
    QVScriptModule* module = Read(Base("frame.names", {0x05}, {2, 1}).Bytes());
    ASSERT_NE(module, nullptr);
    ASSERT_EQ(MakeUsable(module), "");
    const QVScriptDefinition& handler = *module->record.definitions[kHandler];
    // Type 0 in Base is the imported "any", which its parameters and locals all share.
    QVTypeInfoRef any = module->record.types[0]->typeinfo;
    struct Row {
        uint32_t reg;
        const char* name;
        QVTypeInfoRef type;
    };
    const Row rows[] = {{0, "p0", any}, {1, "p1", any}, {2, "l0", any}, {3, "", kQVNullTypeInfo}};
    for (const Row& row : rows) {
        EXPECT_EQ(Text(QVScriptGetRegisterName(module, handler, row.reg)), row.name) << row.reg;
        EXPECT_EQ(QVScriptGetRegisterType(module, handler, row.reg), row.type) << row.reg;
    }
}

// Start must lie strictly before finish, and finish may not pass the end of the bytecode, which is
// 1 here. Rows cannot use negative bounds, because Base takes those as a request for its defaults.
TEST_F(UsableTest, HandlerBoundsMustLieInTheBytecode) {
    struct Case {
        const char* what;
        int64_t start;
        int64_t finish;
    };
    // The code is one return at offset 0.
    const Case cases[] = {
        {"finish beyond the bytecode", 0, 2},
        {"start at finish", 1, 1},
        {"start after finish", 1, 0},
    };
    int serial = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string name = "bounds." + std::to_string(serial++);
        QVScriptModule* module = Read(Base(name, {0x05}, {}, c.start, c.finish).Bytes());
        ASSERT_NE(module, nullptr);
        EXPECT_EQ(MakeUsable(module), name + " is not valid - malformed bytecode");
    }
}

// Indices the interpreter would follow unchecked.
TEST_F(UsableTest, IndicesOutOfRangeAreMalformed) {
    using Edit = void (*)(QVTestModuleBuilder&);
    struct Case {
        const char* what;
        // Applied on top of a complete Base module, so what an edit adds takes the next free index
        // of its table.
        Edit edit;
    };
    // Type 3 is the first one an edit adds, so an optional of 3 refers to itself and an optional
    // of 4 to a type that does not exist. Descriptions are made in index order, so a type may
    // refer to lower indices only. Value 2 is likewise the first one past Base's two.
    const Case cases[] = {
        {"an export past the definitions", [](QVTestModuleBuilder& b) { b.Export("x", 99); }},
        {"an import of no dependency",
         [](QVTestModuleBuilder& b) { b.Import(5, kQVTestDefConstant, "x"); }},
        {"an external of no import", [](QVTestModuleBuilder& b) { b.External(9, "x"); }},
        {"a constant of no value", [](QVTestModuleBuilder& b) { b.Constant(2, "x"); }},
        {"a variable of no type", [](QVTestModuleBuilder& b) { b.Variable(40, "x"); }},
        {"a type that refers to itself", [](QVTestModuleBuilder& b) { b.OptionalType(3); }},
        {"a type that refers to a later one", [](QVTestModuleBuilder& b) { b.OptionalType(4); }},
        {"a record field of a later type",
         [](QVTestModuleBuilder& b) {
             // Base ends at type 2, so this record becomes type 3 and its field refers to the
             // record itself.
             b.RecordType({{"f", 3}});
         }},
        {"a signature returning a later type",
         [](QVTestModuleBuilder& b) { b.HandlerType({}, 3); }},
        {"a defined type of a constant", [](QVTestModuleBuilder& b) { b.DefinedType(kConstant); }},
        {"a defined type of no definition", [](QVTestModuleBuilder& b) { b.DefinedType(50); }},
        {"a group of no handler", [](QVTestModuleBuilder& b) { b.Group({77}, "g"); }},
        {"a getter past the definitions", [](QVTestModuleBuilder& b) { b.Property(99, 0, "p"); }},
        {"a setter that is a constant",
         [](QVTestModuleBuilder& b) { b.Property(0, kConstant + 1, "p"); }},
        {"an event of a foreign signature", [](QVTestModuleBuilder& b) { b.Event(2, "e"); }},
        {"a handler of a foreign signature",
         [](QVTestModuleBuilder& b) { b.Handler(2, {0x05}, "h"); }},
        {"a position in no file", [](QVTestModuleBuilder& b) { b.Position(0, 3, 1); }},
        {"a syntax method of no handler",
         [](QVTestModuleBuilder& b) {
             b.Syntax(0, {{99, {}}}, "s");
         }},
    };
    int serial = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string name = "index." + std::to_string(serial++);
        // With a single return as its code this module would be usable, so a failure below is due
        // to the edit alone.
        QVTestModuleBuilder b = Base(name, {0x05});
        c.edit(b);
        QVScriptModule* module = Read(b.Bytes());
        ASSERT_NE(module, nullptr);
        EXPECT_EQ(MakeUsable(module), name + " is not valid - malformed bytecode");
    }
}

// Checks how a module finds what it imports: the dependency by name, then the export by name, then
// its kind. Messages name the importing module first.
TEST_F(UsableTest, DependenciesAndImportsAreResolved) {
    QVTestModuleBuilder lib("dep.lib", 2);
    lib.Value(QVTestValue::Integer(3));
    uint32_t constant = lib.Constant(0, "Three");
    uint32_t builtin = lib.Dependency("__builtin__");
    uint32_t throw_import = lib.Import(builtin, kQVTestDefForeignHandler, "Throw");
    // The library exports a definition that it only imports itself. A user of "Throws" must be led
    // through it to the foreign handler in the built-in module.
    uint32_t throws = lib.External(throw_import, "Throw");
    lib.Export("Three", constant);
    lib.Export("Throws", throws);
    // Read but not made usable here. The end of the test checks that a module depending on it has
    // done that.
    QVScriptModule* library = Read(lib.Bytes());
    ASSERT_NE(library, nullptr);
    // The 3 makes this a widget module, as the expected message shows; other modules may not
    // depend on one.
    QVTestModuleBuilder widget("dep.widget", 3);
    ASSERT_NE(Read(widget.Bytes()), nullptr);

    struct Case {
        const char* what;
        const char* dependency;
        uint32_t kind;
        const char* import;
        const char* message;
    };
    // Module and export names are matched without regard to case, but messages use the module's
    // own spelling: "DEP.WIDGET" is reported as dep.widget. A foreign handler is reported simply
    // as handler when its kind is wrong.
    const Case cases[] = {
        {"a missing module", "dep.missing", kQVTestDefConstant, "Three",
         "NAME not usable - dependent module not found dep.missing"},
        {"a widget module", "DEP.WIDGET", kQVTestDefConstant, "Three",
         "NAME not usable - depends on widget module dep.widget"},
        {"a missing export", "dep.lib", kQVTestDefConstant, "Four",
         "NAME not usable - dep.lib.Four not found"},
        {"another kind", "dep.lib", kQVTestDefVariable, "Three",
         "NAME not usable - dep.lib.Three expected to be variable, but is constant"},
        {"a caseless name", "Dep.Lib", kQVTestDefConstant, "three", ""},
        // An export that is itself an import leads to what that resolved to; a handler
        // import accepts a foreign handler.
        {"a handler through an external", "dep.lib", kQVTestDefHandler, "Throws", ""},
        {"a foreign handler as a type", "dep.lib", kQVTestDefType, "Throws",
         "NAME not usable - dep.lib.Throws expected to be type, but is handler"},
    };
    int serial = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string name = "user." + std::to_string(serial++);
        QVTestModuleBuilder user(name);
        user.External(user.Import(user.Dependency(c.dependency), c.kind, c.import), c.import);
        QVScriptModule* module = Read(user.Bytes());
        ASSERT_NE(module, nullptr);
        std::string expected = c.message;
        // NAME at the start of a row's message is replaced by the name made for this row. The
        // successful rows have an empty message and are left alone.
        if (expected.rfind("NAME", 0) == 0) expected = name + expected.substr(4);
        EXPECT_EQ(MakeUsable(module), expected);
        if (expected.empty()) {
            // The dependency's shared instance is held, and the import resolved.
            EXPECT_NE(module->record.dependencies[0].instance, nullptr);
            EXPECT_NE(module->record.imported_definitions[0].resolved_definition, nullptr);
        }
    }
    // Nothing made the library usable directly, so this shows that making a user usable does the
    // same for its dependencies.
    EXPECT_TRUE(QVScriptIsModuleUsable(library));
}

// The two halves share one concern: a module that could not be made usable must stay unusable, yet
// remain open to another attempt.
TEST_F(UsableTest, ACycleIsRefusedAndAFailureIsTriedAgain) {
    QVTestModuleBuilder a("cycle.a"), b("cycle.b");
    a.Dependency("cycle.b");
    b.Dependency("cycle.a");
    QVScriptModule* first = Read(a.Bytes());
    // Both modules must be read before the first is made usable. Otherwise the message would be a
    // missing dependency and not a cycle.
    ASSERT_NE(Read(b.Bytes()), nullptr);
    EXPECT_EQ(MakeUsable(first), "cyclic module dependency");
    EXPECT_FALSE(QVScriptIsModuleUsable(first));

    QVTestModuleBuilder later("later.user");
    later.Dependency("later.lib");
    QVScriptModule* user = Read(later.Bytes());
    EXPECT_EQ(MakeUsable(user), "later.user not usable - dependent module not found later.lib");
    // Reading the missing library is enough. The next call works on the same user module and must
    // look the dependency up again, not repeat the earlier failure.
    ASSERT_NE(Read(QVTestModuleBuilder("later.lib").Bytes()), nullptr);
    EXPECT_EQ(MakeUsable(user), "");
}

// Empty tables are valid: with no handler there is no bytecode range to check.
TEST_F(UsableTest, AModuleWithoutHandlersOrCodeIsUsable) {
    QVScriptModule* module = Read(QVTestModuleBuilder("nothing.at.all").Bytes());
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(MakeUsable(module), "");
    EXPECT_EQ(module->variable_count, 0u);
}

// Builds types that refer to earlier types through definitions, then checks the kind and name of
// each description. The builder's return values are kept as indices into the module's type table.
TEST_F(UsableTest, TypeDescriptionsAreMadeInIndexOrder) {
    QVTestModuleBuilder b("types.made");
    uint32_t builtin = b.Dependency("__builtin__");
    uint32_t number_def = b.External(b.Import(builtin, kQVTestDefType, "number"), "number");
    uint32_t number = b.DefinedType(number_def);
    uint32_t fields = b.RecordType({{"x", number}, {"y", number}});
    uint32_t exported = b.TypeDefinition(fields, "Point");
    // Shares the record type with Point and differs only in not being exported, which is what
    // decides between a named type and an alias with an empty name.
    uint32_t hidden = b.TypeDefinition(fields, "Hidden");
    uint32_t point = b.DefinedType(exported);
    uint32_t hidden_type = b.DefinedType(hidden);
    uint32_t optional = b.OptionalType(point);
    // The mode 2 given for the parameter is expected back below as kQVHandlerTypeFieldModeInOut.
    uint32_t signature = b.HandlerType({{2, optional, "p"}}, number);
    uint32_t alias_def = b.TypeDefinition(optional, "MaybePoint");
    uint32_t alias = b.DefinedType(alias_def);
    b.Export("Point", exported);
    b.Export("MaybePoint", alias_def);
    QVScriptModule* module = Read(b.Bytes());
    ASSERT_NE(module, nullptr);
    ASSERT_EQ(MakeUsable(module), "");
    QVScriptType* const* types = module->record.types;
    // An imported type is the type of the definition it resolved to.
    QVResolvedTypeInfo resolved;
    ASSERT_TRUE(QVTypeInfoResolve(types[number]->typeinfo, resolved));
    // Compares the type underneath the name, since resolving has already passed through any named
    // type.
    EXPECT_EQ(resolved.type, QVTypeInfoSkipNamed(QVNumberTypeInfo()));
    // An exported record type is a named type bound to it; an unexported one an alias of the
    // empty name.
    ASSERT_TRUE(QVTypeInfoIsNamed(types[point]->typeinfo));
    EXPECT_EQ(Text(QVNamedTypeInfoGetName(types[point]->typeinfo)), "types.made.Point");
    // Compares pointers: the named type must be bound to the very description made for the record,
    // not to an equal one.
    EXPECT_EQ(QVNamedTypeInfoGetBoundTypeInfo(types[point]->typeinfo), types[fields]->typeinfo);
    ASSERT_TRUE(QVTypeInfoIsAlias(types[hidden_type]->typeinfo));
    EXPECT_EQ(QVAliasTypeInfoGetName(types[hidden_type]->typeinfo), kQVEmptyName);
    // An exported optional type is an alias called by its name.
    ASSERT_TRUE(QVTypeInfoIsAlias(types[alias]->typeinfo));
    EXPECT_EQ(Text(QVAliasTypeInfoGetName(types[alias]->typeinfo)), "types.made.MaybePoint");
    EXPECT_TRUE(QVTypeInfoIsOptional(types[optional]->typeinfo));
    ASSERT_TRUE(QVTypeInfoIsHandler(types[signature]->typeinfo));
    EXPECT_EQ(QVHandlerTypeInfoGetParameterMode(types[signature]->typeinfo, 0),
              kQVHandlerTypeFieldModeInOut);
}

TEST_F(UsableTest, ForeignTypesResolveThroughTheEngineLibrary) {
    struct Case {
        const char* binding;
        const char* message;
    };
    // Without a colon the binding names a function that gives the type. With one, the part before
    // it names a constructor, and the message quotes that part alone.
    const Case cases[] = {
        {"QVForeignDoubleTypeInfo", ""},
        {"NoSuchTypeFunction",
         "NAME not usable - unable to resolve foreign type "
         "'NoSuchTypeFunction'"},
        // What the program's libraries export is not the program's.
        {"exit", "NAME not usable - unable to resolve foreign type 'exit'"},
        {"NoSuchConstructor:argument",
         "NAME not usable - unable to resolve foreign type "
         "constructor 'NoSuchConstructor'"},
        // A decimal binding is a shim only in a built-in module.
        {"3", "NAME not usable - unable to resolve foreign type '3'"},
    };
    int serial = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.binding);
        std::string name = "foreign." + std::to_string(serial++);
        QVTestModuleBuilder b(name);
        b.ForeignType(c.binding);
        QVScriptModule* module = Read(b.Bytes());
        ASSERT_NE(module, nullptr);
        std::string expected = c.message;
        // Each message here that is not empty starts with NAME, so dropping its first four
        // characters leaves the text that follows the module's name.
        if (!expected.empty()) expected = name + expected.substr(4);
        EXPECT_EQ(MakeUsable(module), expected);
        if (expected.empty()) {
            EXPECT_EQ(module->record.types[0]->typeinfo, QVForeignDoubleTypeInfo());
        }
    }
}

// Ties three things together by position: the order of the exports, the decimal number in the
// binding and the type it gives. Changing the order on one side alone would bind a name to another
// type.
TEST_F(UsableTest, TheBuiltinModuleBindsItsTypesToTheShims) {
    QVScriptModule* builtin;
    ASSERT_TRUE(QVScriptLookupModule(Name("__builtin__"), builtin));
    ASSERT_TRUE(QVScriptIsModuleUsable(builtin));
    // Entry i belongs to binding i and to names[i] below, so the two lists must be kept in step.
    const QVTypeInfoRef expected[] = {
        QVAnyTypeInfo(),           QVNullTypeInfo(),           QVBooleanTypeInfo(),
        QVNumberTypeInfo(),        QVStringTypeInfo(),         QVDataTypeInfo(),
        QVArrayTypeInfo(),         QVProperListTypeInfo(),     QVForeignBoolTypeInfo(),
        QVForeignSIntTypeInfo(),   QVForeignUIntTypeInfo(),    QVForeignFloatTypeInfo(),
        QVForeignDoubleTypeInfo(), QVForeignPointerTypeInfo(),
    };
    const char* names[] = {"any",  "undefined", "boolean", "number", "string", "data",   "array",
                           "list", "bool",      "sint",    "uint",   "float",  "double", "pointer"};
    const QVScriptModuleRecord& r = builtin->record;
    for (uint32_t i = 0; i < 14; ++i) {
        SCOPED_TRACE(names[i]);
        // Must hold before the index is used to read the definitions table two lines further on.
        ASSERT_LT(r.exported_definitions[i].index, r.definition_count);
        EXPECT_EQ(Text(r.exported_definitions[i].name), names[i]);
        const QVScriptDefinition& d = *r.definitions[r.exported_definitions[i].index];
        ASSERT_EQ(d.kind, kQVScriptDefinitionKindType);
        EXPECT_EQ(Text(r.types[d.type]->binding), std::to_string(i));
        EXPECT_EQ(r.types[d.type]->typeinfo, expected[i]);
    }
    // The handlers' bindings go on from the 14 types, 0 to 13: RepeatCounted is 14 and Throw is
    // 19. They are looked up by name, so their place among the exports does not matter.
    const char* handlers[] = {"RepeatCounted",     "RepeatUpToCondition", "RepeatDownToCondition",
                              "RepeatUpToIterate", "RepeatDownToIterate", "Throw"};
    for (uint32_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(handlers[i]);
        QVScriptDefinition* d = nullptr;
        ASSERT_TRUE(QVScriptLookupDefinitionInModule(builtin, Name(handlers[i]), d));
        EXPECT_EQ(d->kind, kQVScriptDefinitionKindForeignHandler);
        EXPECT_EQ(Text(d->binding), std::to_string(14 + i));
    }
}

}  // namespace
