// Reading compiled modules: the header, every field of the record, the loaded list and the
// lookups of exported definitions.
#include <string>
#include <vector>

#include "tests/vm/machine_fixture.h"

namespace {

using ReadTest = MachineTest;

// A module with an entry of every kind of type and definition.
QVTestModuleBuilder EveryKind(const std::string& name) {
    // The order of the calls fixes the indexes that the tests check by number. Types run number 0,
    // foreign 1, optional 2, signature 3, fields 4 and foreign_signature 5. Definitions start with
    // the external number at 0, then Point 1, Greeting 2, Count 3, Add 4, Sqrt 5, Total 6, Changed
    // 7, Phrase 8 and Adders 9. An entry added in the middle shifts the later ones of its
    // sequence.
    QVTestModuleBuilder b(name, 2);
    uint32_t dep = b.Dependency("__builtin__", 7);
    uint32_t greeting = b.Value(QVTestValue::String("hello"));
    b.Value(QVTestValue::Integer(-300));
    b.Value(QVTestValue::Real(2.5));
    b.Value(QVTestValue::True());
    uint32_t number_import = b.Import(dep, kQVTestDefType, "number");
    uint32_t number_def = b.External(number_import, "number");
    uint32_t number = b.DefinedType(number_def);
    uint32_t foreign = b.ForeignType("QVForeignDoubleTypeInfo");
    uint32_t optional = b.OptionalType(number);
    uint32_t signature = b.HandlerType({{0, number, "a"}, {2, optional, "b"}}, number);
    uint32_t fields = b.RecordType({{"x", number}, {"y", foreign}});
    uint32_t foreign_signature = b.ForeignHandlerType({{1, foreign, "out"}}, number);
    b.TypeDefinition(fields, "Point");
    uint32_t constant = b.Constant(greeting, "Greeting");
    uint32_t variable = b.Variable(number, "Count");
    QVTestCode code;
    // This is the only bytecode in the module and takes two bytes, hence the expected finish
    // address of 2 for Add and the bytecode count of 2.
    code.Return(0);
    uint32_t handler = b.Handler(signature, code.Bytes(), "Add", {{number, "sum"}}, 1);
    b.ForeignHandler(foreign_signature, "c:libm>sqrt", "Sqrt");
    uint32_t property = b.Property(variable + 1, 0, "Total");
    uint32_t event = b.Event(signature, "Changed");
    // The 2 is read back as variable_count, and the one method carries two arguments.
    b.Syntax(2, {{handler, {0, 1}}}, "Phrase");
    b.Group({handler}, "Adders");
    // Four definitions are exported. Count is not among them, and the lookup test relies on that
    // for its case of a name that is defined but not exported.
    b.Export("Greeting", constant);
    b.Export("Add", handler);
    b.Export("Total", property);
    b.Export("Changed", event);
    uint32_t file = b.SourceFile("every.src");
    b.Position(0, file, 12);
    return b;
}

TEST_F(ReadTest, EveryFieldReadsAsWritten) {
    // Both encodings of the same content must give the same record, so the checks in the body do
    // not depend on the pass.
    for (bool padded : {false, true}) {
        SCOPED_TRACE(padded ? "padded varints" : "shortest varints");
        // Each pass needs its own module name: the module of the first pass is still loaded during
        // the second, and a repeated name would be refused.
        QVTestModuleBuilder b = EveryKind(padded ? "every.padded" : "every.short");
        b.knobs.padded_varints = padded;
        QVScriptModule* module = Read(b.Bytes());
        ASSERT_NE(module, nullptr);
        const QVScriptModuleRecord& r = module->record;
        EXPECT_EQ(r.module_kind, 2u);
        EXPECT_EQ(r.dependency_count, 1u);
        EXPECT_EQ(Text(r.dependencies[0].name), "__builtin__");
        EXPECT_EQ(r.dependencies[0].version, 7u);
        ASSERT_EQ(r.value_count, 4u);
        EXPECT_EQ(Text(static_cast<QVStringRef>(r.values[0])), "hello");
        EXPECT_EQ(QVNumberFetchAsInteger(static_cast<QVNumberRef>(r.values[1])), -300);
        EXPECT_EQ(QVNumberFetchAsReal(static_cast<QVNumberRef>(r.values[2])), 2.5);
        // This compares pointers, so a true value must be read as the shared kQVTrue object and
        // not as a new one.
        EXPECT_EQ(r.values[3], kQVTrue);
        ASSERT_EQ(r.type_count, 6u);
        EXPECT_EQ(r.types[0]->kind, kQVScriptTypeKindDefined);
        EXPECT_EQ(r.types[0]->index, 0u);
        EXPECT_EQ(Text(r.types[1]->binding), "QVForeignDoubleTypeInfo");
        // What index points to depends on the kind. For the defined type above, 0 is a definition,
        // the external number; for this optional type, 0 is the type it wraps.
        EXPECT_EQ(r.types[2]->index, 0u);
        const QVScriptType& signature = *r.types[3];
        ASSERT_EQ(signature.parameter_count, 2u);
        EXPECT_EQ(signature.parameters[1].mode, 2u);
        EXPECT_EQ(signature.parameters[1].type, 2u);
        EXPECT_EQ(signature.return_type, 0u);
        ASSERT_EQ(signature.parameter_name_count, 2u);
        EXPECT_EQ(Text(signature.parameter_names[1]), "b");
        ASSERT_EQ(r.types[4]->field_count, 2u);
        EXPECT_EQ(Text(r.types[4]->fields[1].name), "y");
        EXPECT_EQ(r.types[4]->fields[1].type, 1u);
        EXPECT_EQ(r.types[5]->kind, kQVScriptTypeKindForeignHandler);
        ASSERT_EQ(r.definition_count, 10u);
        const QVScriptDefinition& handler = *r.definitions[4];
        EXPECT_EQ(handler.kind, kQVScriptDefinitionKindHandler);
        EXPECT_EQ(handler.type, 3u);
        ASSERT_EQ(handler.local_type_count, 1u);
        EXPECT_EQ(Text(handler.local_names[0]), "sum");
        EXPECT_EQ(handler.start_address, 0u);
        // The finish address is exclusive: the code of Add occupies bytes 0 and 1.
        EXPECT_EQ(handler.finish_address, 2u);
        EXPECT_EQ(handler.attributes, 1u);
        EXPECT_EQ(Text(r.definitions[5]->binding), "c:libm>sqrt");
        // The getter keeps its offset of one in the record: 4 leads to definition 3, Count. The 0
        // for the setter means that there is none.
        EXPECT_EQ(r.definitions[6]->getter, 4u);
        EXPECT_EQ(r.definitions[6]->setter, 0u);
        EXPECT_EQ(r.definitions[8]->variable_count, 2u);
        ASSERT_EQ(r.definitions[8]->method_count, 1u);
        EXPECT_EQ(r.definitions[8]->methods[0].argument_count, 2u);
        ASSERT_EQ(r.definitions[9]->handler_count, 1u);
        EXPECT_EQ(r.definitions[9]->handlers[0], 4u);
        ASSERT_EQ(r.exported_definition_count, 4u);
        EXPECT_EQ(Text(r.exported_definitions[2].name), "Total");
        ASSERT_EQ(r.imported_definition_count, 1u);
        EXPECT_EQ(r.imported_definitions[0].kind, kQVScriptDefinitionKindType);
        EXPECT_EQ(r.bytecode_count, 2u);
        ASSERT_EQ(r.definition_name_count, 10u);
        EXPECT_EQ(Text(QVScriptGetDefinitionName(module, 9)), "Adders");
        ASSERT_EQ(r.position_count, 1u);
        EXPECT_EQ(r.positions[0].line, 12u);
        EXPECT_EQ(Text(r.source_files[0]), "every.src");
        // Reading fills the record but does not make the module usable; that takes a separate
        // step, which the query tests perform with MakeUsable.
        EXPECT_FALSE(QVScriptIsModuleUsable(module));
        EXPECT_TRUE(QVScriptIsModuleALibrary(module));
    }
}

TEST_F(ReadTest, TheRawRecordWritesBackAsRead) {
    QVTestBytes bytes = EveryKind("every.raw").Bytes();
    QVScriptModule* module = Read(bytes);
    ASSERT_NE(module, nullptr);
    QVStreamRef stream;
    ASSERT_TRUE(QVMemoryOutputStreamCreate(stream));
    ASSERT_TRUE(QVScriptWriteRawModule(stream, module->record));
    void* written;
    size_t length;
    ASSERT_TRUE(QVMemoryOutputStreamFinish(stream, written, length));
    // The finished buffer outlives the stream, so the stream can go before the comparison. The
    // buffer itself is freed separately at the end.
    QVValueRelease(stream);
    // The raw writer leaves out the four header bytes, so the comparison starts at offset 4 of the
    // input. From there on the output must match byte for byte.
    EXPECT_EQ(QVTestBytes(static_cast<uint8_t*>(written), static_cast<uint8_t*>(written) + length),
              QVTestBytes(bytes.begin() + 4, bytes.end()));
    QVMemoryDeallocate(written);
}

TEST_F(ReadTest, BrokenModulesAreRefusedWithTheirMessage) {
    QVTestModuleBuilder plain("broken");
    // The first four are copies of plain that each get a single defect, so a refusal can be traced
    // to that defect alone. The module kind is a constructor argument, so that case needs a
    // builder of its own.
    QVTestModuleBuilder magic = plain, version = plain, kind_zero = plain, type_kind = plain,
                        module_kind("broken", 4);
    magic.knobs.bad_magic = true;
    version.knobs.version_3 = true;
    kind_zero.RawDefinition(0, {}, "nothing");
    type_kind.RawType(6, {});
    QVTestBytes third_byte = plain.Bytes();
    // Index 3 is the last byte of the header. The rest of the module stays valid, so the header
    // check alone has to refuse it.
    third_byte[3] = 1;
    struct Case {
        const char* what;
        QVTestBytes bytes;
        const char* message;
    };
    const Case cases[] = {
        {"other first bytes", magic.Bytes(), "not a module"},
        {"version 3", version.Bytes(), "module format not supported"},
        {"a fourth byte other than 0", third_byte, "module format not supported"},
        {"a definition of kind 0", kind_zero.Bytes(), "error reading module"},
        {"a type of kind 6", type_kind.Bytes(), "error reading module"},
        {"a module kind beyond widget", module_kind.Bytes(), "error reading module"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ReadAll(c.bytes), c.message);
        QVScriptModule* found;
        // A refused module must not stay in the loaded list, where its name would block a later
        // module called broken.
        EXPECT_FALSE(QVScriptLookupModule(Name("broken"), found));
    }
}

TEST_F(ReadTest, EveryTruncationFails) {
    QVTestBytes whole = EveryKind("every.cut").Bytes();
    // The loop covers each proper prefix, from no bytes up to one byte short. The full length is
    // excluded because it would read successfully.
    for (size_t length = 0; length < whole.size(); ++length) {
        QVTestBytes cut(whole.begin(), whole.begin() + long(length));
        EXPECT_NE(ReadAll(cut), "") << length;
        // Checked on each pass, because a module left behind by one prefix could make the next
        // fail for its repeated name and hide a missing length check.
        EXPECT_EQ(modules_.Count(), 0u) << length;
    }
}

TEST_F(ReadTest, ANameIsLoadedOnceUnderCaselessComparison) {
    QVScriptModule* first = Read(QVTestModuleBuilder("Test.Twice").Bytes());
    ASSERT_NE(first, nullptr);
    std::string message;
    // The names differ only in case, which is enough for the second to be refused.
    EXPECT_EQ(Read(QVTestModuleBuilder("test.TWICE").Bytes(), &message), nullptr);
    EXPECT_EQ(message, "module already loaded");
    QVScriptModule* found = nullptr;
    ASSERT_TRUE(QVScriptLookupModule(Name("TEST.twice"), found));
    EXPECT_EQ(found, first);
    // The list is headed by its newest module, so this also shows that the refused duplicate was
    // not added.
    EXPECT_EQ(QVScriptGetFirstLoadedModule(), first);
    // Destroyed, it leaves the list and the name is free again.
    modules_.Clear();
    // From here on, first points to a destroyed module and must not be used. The failed lookup
    // shows that the list no longer leads to it.
    EXPECT_FALSE(QVScriptLookupModule(Name("test.twice"), found));
    EXPECT_NE(Read(QVTestModuleBuilder("test.TWICE").Bytes()), nullptr);
}

TEST_F(ReadTest, ModulesFollowOneAnotherUntilTheBytesEnd) {
    QVTestBytes both = QVTestModuleBuilder("chain.one").Bytes();
    QVTestBytes second = QVTestModuleBuilder("chain.two").Bytes();
    // Modules are joined without a separator or a count; the reader goes on with the next one
    // where the last ended.
    both.insert(both.end(), second.begin(), second.end());
    ASSERT_EQ(ReadAll(both), "");
    ASSERT_EQ(modules_.Count(), 2u);
    EXPECT_EQ(Text(QVScriptGetNameOfModule(modules_[0])), "chain.one");
    // modules_ keeps the order of the bytes, the reverse of the loaded list checked next.
    EXPECT_EQ(Text(QVScriptGetNameOfModule(modules_[1])), "chain.two");
    // Newest first.
    EXPECT_EQ(QVScriptGetFirstLoadedModule(), modules_[1]);
    modules_.Clear();
    // Bytes after the last module that do not form one fail the whole call.
    QVTestBytes trailing = QVTestModuleBuilder("chain.three").Bytes();
    // A single extra byte is enough, although the module before it is complete.
    trailing.push_back('X');
    EXPECT_NE(ReadAll(trailing), "");
    modules_.Clear();
    QVScriptModule* found;
    EXPECT_FALSE(QVScriptLookupModule(Name("chain.three"), found));
    // Empty input fails as well, so a successful call has read at least one module.
    EXPECT_NE(ReadAll({}), "");
}

TEST_F(ReadTest, ExportsAreFoundByKindAndCaselessName) {
    QVScriptModule* module = Read(EveryKind("every.lookup").Bytes());
    ASSERT_NE(module, nullptr);
    const QVScriptModuleRecord& r = module->record;
    QVScriptDefinition* found = nullptr;
    // The lookups work on a module that was only read. They return the record's own definition,
    // which is why found is compared by pointer, here with definition 4.
    EXPECT_TRUE(QVScriptLookupHandlerDefinitionInModule(module, Name("ADD"), found));
    EXPECT_EQ(found, r.definitions[4]);
    EXPECT_TRUE(QVScriptLookupConstantDefinitionInModule(module, Name("greeting"), found));
    EXPECT_EQ(found, r.definitions[2]);
    EXPECT_TRUE(QVScriptLookupPropertyDefinitionInModule(module, Name("total"), found));
    EXPECT_TRUE(QVScriptLookupEventDefinitionInModule(module, Name("changed"), found));
    EXPECT_TRUE(QVScriptLookupDefinitionInModule(module, Name("Changed"), found));
    EXPECT_EQ(found, r.definitions[7]);
    // Of another kind, not exported, or no name at all.
    EXPECT_FALSE(QVScriptLookupHandlerDefinitionInModule(module, Name("Greeting"), found));
    EXPECT_FALSE(QVScriptLookupDefinitionInModule(module, Name("Count"), found));
    EXPECT_FALSE(QVScriptLookupDefinitionInModule(module, Name("nothing"), found));
}

}  // namespace
