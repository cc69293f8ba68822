// What hosts ask a module: its names, constants, signatures and property types, and its
// interface text.
#include <string>
#include <vector>

#include "foundation/proper_list.h"
#include "foundation/typeinfo.h"
#include "tests/vm/machine_fixture.h"

namespace {

// Builds small modules in memory, reads them through the fixture and checks what a host is told
// about them. Interface collects the interface text from a memory stream, and Names turns the
// lists returned by the list calls into vectors that can be compared. EveryExport supplies the
// module most tests share, so its indexes and export order decide the expected values. Interface
// text and name lists are available as soon as a module is read, while handler signatures,
// constants and parameter names need MakeUsable to have succeeded first.
class QueryTest : public MachineTest {
protected:
    // Returns an empty string when the stream cannot be created or finished, so such a failure
    // shows up as a mismatch with the expected text.
    static std::string Interface(QVScriptModule* module) {
        QVStreamRef stream;
        if (!QVMemoryOutputStreamCreate(stream)) return "";
        QVScriptWriteInterfaceOfModule(stream, module);
        void* bytes = nullptr;
        size_t length = 0;
        std::string text;
        // The buffer comes with an explicit length, so the text does not rely on a terminating
        // zero. It has to be copied before the buffer is freed below.
        if (QVMemoryOutputStreamFinish(stream, bytes, length))
            text.assign(static_cast<char*>(bytes), length);
        QVMemoryDeallocate(bytes);
        QVValueRelease(stream);
        return text;
    }

    // Takes over the caller's reference: the list is released here, so a test may reuse the same
    // variable for the next list call but must not touch the old list again.
    static std::vector<std::string> Names(QVProperListRef list) {
        std::vector<std::string> names;
        for (uint32_t i = 0; i < QVProperListGetLength(list); ++i)
            names.push_back(Text(static_cast<QVNameRef>(QVProperListFetchElementAtIndex(list, i))));
        QVValueRelease(list);
        return names;
    }
};

// A library with an export of every kind, and a handler that is not exported.
QVTestModuleBuilder EveryExport() {
    // Types and definitions are numbered from 0 in the order they are added, each in its own
    // sequence. Here number is type 0, optional type 2 and signature type 3.
    // QueriesAnswerOnlyForAUsableModule checks r.types[0] and r.types[3] by number, so a type
    // inserted before them breaks that test.
    QVTestModuleBuilder b("com.example.every", 2);
    uint32_t builtin = b.Dependency("__builtin__");
    b.Dependency("com.example.other");
    uint32_t number_def = b.External(b.Import(builtin, kQVTestDefType, "number"), "number");
    uint32_t undefined_def =
        b.External(b.Import(builtin, kQVTestDefType, "undefined"), "undefined");
    uint32_t number = b.DefinedType(number_def);
    // The type refers to the builtin undefined, yet as a return type the interface writes it as
    // nothing.
    uint32_t nothing = b.DefinedType(undefined_def);
    uint32_t optional = b.OptionalType(number);
    // The number that opens each parameter is its mode. The expected interface text shows the
    // mapping: 0 is written as in, 1 as out and, in foreign_signature, 2 as inout.
    uint32_t signature = b.HandlerType({{0, number, "left"}, {1, optional, "right"}}, number);
    uint32_t bare = b.HandlerType({}, nothing);
    uint32_t foreign_signature = b.ForeignHandlerType({{2, number, "value"}}, nothing);
    uint32_t fields = b.RecordType({{"x", number}, {"y", optional}});
    uint32_t foreign = b.ForeignType("QVForeignDoubleTypeInfo");
    uint32_t point = b.TypeDefinition(fields, "Point");
    uint32_t real = b.TypeDefinition(foreign, "Real");
    uint32_t callback = b.TypeDefinition(signature, "Callback");
    uint32_t maybe = b.TypeDefinition(optional, "Maybe");
    uint32_t callout = b.TypeDefinition(foreign_signature, "Callout");
    // This becomes value 0, which the constant on the next line refers to by that index.
    b.Value(QVTestValue::Integer(42));
    uint32_t answer = b.Constant(0, "Answer");
    uint32_t count = b.Variable(number, "Count");
    QVTestCode code;
    code.Return(0);
    uint32_t add = b.Handler(signature, code.Bytes(), "Add");
    // The trailing 1 is the attributes value. With it the interface writes "unsafe handler", while
    // Add, which leaves it out, is written as a plain handler.
    uint32_t reset = b.Handler(bare, QVTestBytes{0x05}, "Reset", {}, 1);
    // Left out of the exports below, so that the tests can check that the interface, the handler
    // list and the signature query do not reveal it.
    uint32_t hidden = b.Handler(bare, QVTestBytes{0x05}, "Hidden");
    uint32_t sqrt = b.ForeignHandler(foreign_signature, "sqrt", "Sqrt");
    // A property stores definition index plus one, so 0 cannot name a definition. Count is
    // definition 8 and Add is 9, hence 9 and 10 are passed.
    uint32_t total = b.Property(count + 1, add + 1, "Total");
    uint32_t changed = b.Event(signature, "Changed");
    (void)hidden;
    // The order of this list matters: interface lines and name lists are expected in the same
    // order.
    for (auto [name, index] : std::vector<std::pair<std::string, uint32_t>>{{"Point", point},
                                                                            {"Real", real},
                                                                            {"Callback", callback},
                                                                            {"Maybe", maybe},
                                                                            {"Callout", callout},
                                                                            {"Answer", answer},
                                                                            {"Count", count},
                                                                            {"Add", add},
                                                                            {"Reset", reset},
                                                                            {"Sqrt", sqrt},
                                                                            {"Total", total},
                                                                            {"Changed", changed}})
        b.Export(name, index);
    return b;
}

// The dependency on __builtin__ gets no use line. The property Total, the event Changed and the
// unexported Hidden add no line to the expected text either.
TEST_F(QueryTest, TheInterfaceHasALineForEveryExport) {
    QVTestModuleBuilder other("com.example.other");
    // EveryExport depends on this module, but reading does not require it to be loaded:
    // NamesAreListedByKindInExportOrder leaves it out and still reads.
    ASSERT_NE(Read(other.Bytes()), nullptr);
    QVScriptModule* module = Read(EveryExport().Bytes());
    ASSERT_NE(module, nullptr);
    // Written from the fields read: no need to be usable.
    EXPECT_EQ(Interface(module),
              "import module com.example.every\n"
              "  use com.example.other\n"
              "  record type Point\n"
              "    x as number\n"
              "    y as optional number\n"
              "  end type\n"
              "  foreign type Real\n"
              "  handler type Callback(in left as number, out right as optional number) "
              "returns number\n"
              "  type Maybe is optional number\n"
              "  foreign handler type Callout(inout value as number) returns nothing\n"
              "  constant Answer\n"
              "  variable Count as number\n"
              "  handler Add(in left as number, out right as optional number) returns number\n"
              "  unsafe handler Reset() returns nothing\n"
              "  foreign handler Sqrt(inout value as number) returns nothing\n"
              "end module\n");
}

TEST_F(QueryTest, TheBuiltinInterface) {
    QVScriptModule* builtin;
    // The module is looked up without being read in this test, so it must already be in the loaded
    // list when the test starts.
    ASSERT_TRUE(QVScriptLookupModule(Name("__builtin__"), builtin));
    std::string expected = "import module __builtin__\n";
    // The whole text is compared, so a builtin type that is added, renamed or moved has to be
    // mirrored in this list at the same place.
    for (const char* type : {"any", "undefined", "boolean", "number", "string", "data", "array",
                             "list", "bool", "sint", "uint", "float", "double", "pointer"})
        expected += std::string("  foreign type ") + type + "\n";
    expected +=
        "  foreign handler RepeatCounted(inout count as uint) returns bool\n"
        "  foreign handler RepeatUpToCondition(in counter as double, in limit as double) "
        "returns bool\n"
        "  foreign handler RepeatDownToCondition(in counter as double, in limit as double) "
        "returns bool\n"
        "  foreign handler RepeatUpToIterate(in counter as double, in step as double) "
        "returns double\n"
        "  foreign handler RepeatDownToIterate(in counter as double, in step as double) "
        "returns double\n"
        "  foreign handler Throw(in reason as string) returns nothing\n"
        "end module\n";
    EXPECT_EQ(Interface(builtin), expected);
}

// The module has no types, so type indexes 9 and 7 are out of range and are written as any. Export
// index 40 lies past the two definitions and gets no line, while the exports before it are still
// written.
TEST_F(QueryTest, AnUnusableModuleWithBadIndicesStillWritesItsInterface) {
    QVTestModuleBuilder b("com.example.bad");
    b.Export("Broken", b.TypeDefinition(9, "Broken"));
    b.Export("Count", b.Variable(7, "Count"));
    b.Export("Missing", 40);
    QVScriptModule* module = Read(b.Bytes());
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(Interface(module),
              "import module com.example.bad\n"
              "  type Broken is any\n"
              "  variable Count as any\n"
              "end module\n");
}

TEST_F(QueryTest, NamesAreListedByKindInExportOrder) {
    QVScriptModule* module = Read(EveryExport().Bytes());
    ASSERT_NE(module, nullptr);
    QVProperListRef list = nullptr;
    // The module is never made usable here, so the lists must come from the record as read. Sqrt
    // is exported but absent, because a foreign handler does not count as a handler in this list.
    ASSERT_TRUE(QVScriptListHandlerNamesOfModule(module, list));
    EXPECT_EQ(Names(list), (std::vector<std::string>{"Add", "Reset"}));
    ASSERT_TRUE(QVScriptListConstantNamesOfModule(module, list));
    EXPECT_EQ(Names(list), (std::vector<std::string>{"Answer"}));
    ASSERT_TRUE(QVScriptListPropertyNamesOfModule(module, list));
    EXPECT_EQ(Names(list), (std::vector<std::string>{"Total"}));
    ASSERT_TRUE(QVScriptListEventNamesOfModule(module, list));
    EXPECT_EQ(Names(list), (std::vector<std::string>{"Changed"}));
    ASSERT_TRUE(QVScriptListDependencyNamesOfModule(module, list));
    EXPECT_EQ(Names(list), (std::vector<std::string>{"__builtin__", "com.example.other"}));
    // A module without exports gives success and an empty list, not a failure.
    QVScriptModule* empty = Read(QVTestModuleBuilder("com.example.empty").Bytes());
    ASSERT_TRUE(QVScriptListHandlerNamesOfModule(empty, list));
    EXPECT_EQ(Names(list), std::vector<std::string>{});
}

TEST_F(QueryTest, QueriesAnswerOnlyForAUsableModule) {
    ASSERT_NE(Read(QVTestModuleBuilder("com.example.other").Bytes()), nullptr);
    QVScriptModule* module = Read(EveryExport().Bytes());
    ASSERT_NE(module, nullptr);
    QVTypeInfoRef signature = nullptr, getter = nullptr, setter = nullptr;
    QVValueRef value = nullptr;
    QVProperListRef names = nullptr;
    // For a module that is read but not yet usable, these queries return false and leave no error
    // pending, so a caller has only the result to go by.
    EXPECT_FALSE(QVScriptQueryHandlerSignatureOfModule(module, Name("Add"), signature));
    EXPECT_FALSE(QVScriptQueryConstantOfModule(module, Name("Answer"), value));
    EXPECT_FALSE(QVScriptListHandlerParameterNamesOfModule(module, Name("Add"), names));
    EXPECT_FALSE(QVErrorIsPending());

    ASSERT_EQ(MakeUsable(module), "");
    const QVScriptModuleRecord& r = module->record;
    ASSERT_TRUE(QVScriptQueryHandlerSignatureOfModule(module, Name("add"), signature));
    // The pointers are compared, so the query must return the very typeinfo held by type 3 of the
    // record.
    EXPECT_EQ(signature, r.types[3]->typeinfo);
    ASSERT_TRUE(QVScriptQueryConstantOfModule(module, Name("ANSWER"), value));
    EXPECT_EQ(QVNumberFetchAsInteger(static_cast<QVNumberRef>(value)), 42);
    ASSERT_TRUE(QVScriptQueryEventOfModule(module, Name("Changed"), signature));
    EXPECT_EQ(signature, r.types[3]->typeinfo);
    // The getter is a variable, the setter a handler taking the value first.
    ASSERT_TRUE(QVScriptQueryPropertyOfModule(module, Name("Total"), getter, setter));
    EXPECT_EQ(getter, r.types[0]->typeinfo);
    // The first parameter of Add, left, has type 0, whereas the second, right, has type 2. Taking
    // the wrong parameter for the setter would fail here.
    EXPECT_EQ(setter, r.types[0]->typeinfo);
    ASSERT_TRUE(QVScriptListHandlerParameterNamesOfModule(module, Name("Add"), names));
    EXPECT_EQ(Names(names), (std::vector<std::string>{"left", "right"}));
    // Not exported, or of another kind.
    EXPECT_FALSE(QVScriptQueryHandlerSignatureOfModule(module, Name("Hidden"), signature));
    // Sqrt is exported, but it is a foreign handler, and this query answers only for the other
    // kind.
    EXPECT_FALSE(QVScriptQueryHandlerSignatureOfModule(module, Name("Sqrt"), signature));
    EXPECT_FALSE(QVScriptQueryEventOfModule(module, Name("Add"), signature));
    EXPECT_FALSE(QVErrorIsPending());
}

TEST_F(QueryTest, DefinitionKindWords) {
    // The array is indexed by kind. Kinds 5 and 6 share the word handler, and 0 and 11 lie just
    // outside the named range of 1 to 10.
    const char* words[] = {"unknown", "external", "type",  "constant", "variable", "handler",
                           "handler", "property", "event", "syntax",   "group",    "unknown"};
    for (uint32_t kind = 0; kind < 12; ++kind)
        EXPECT_STREQ(QVScriptDescribeDefinitionKind(kind), words[kind]) << kind;
    EXPECT_STREQ(QVScriptDescribeDefinitionKind(UINT32_MAX), "unknown");
}

}  // namespace
