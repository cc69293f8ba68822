// The assembler's output (scripts/module-asm, run at build time) against the same module written
// by the tests' own builder: both read back alike, field by field.
#include <fstream>
#include <iterator>
#include <string>

#include "tests/vm/machine_fixture.h"

namespace {

using AssemblerTest = MachineTest;

QVTestBytes SampleByBuilder() {
    QVTestModuleBuilder b("com.example.sample", 2);
    uint32_t builtin = b.Dependency("__builtin__");
    uint32_t number_def = b.External(b.Import(builtin, kQVTestDefType, "number"), "number");
    uint32_t undefined_def =
        b.External(b.Import(builtin, kQVTestDefType, "undefined"), "undefined");
    uint32_t file = b.SourceFile("sample.src");
    uint32_t answer_value = b.Value(QVTestValue::Integer(42));
    uint32_t answer = b.Constant(answer_value, "Answer");
    uint32_t number = b.DefinedType(number_def);
    uint32_t count = b.Variable(number, "Count");
    uint32_t optional = b.OptionalType(number);
    uint32_t fields = b.RecordType({{"x", number}, {"y", optional}});
    uint32_t point = b.TypeDefinition(fields, "Point");
    uint32_t signature = b.HandlerType({{0, number, "left"}, {0, number, "right"}}, number);
    QVTestCode code;
    QVTestCode::Label top = code.NewLabel(), done = code.NewLabel();
    code.Assign(2, 0)
        .Bind(top)
        .JumpIfFalse(1, done)
        .Op(8, {3, count})
        .Jump(top)
        .Bind(done)
        .AssignConstant(3, answer_value)
        .Return(2);
    QVTestBytes bytes = code.Bytes();
    uint32_t add = b.Handler(signature, bytes, "Add", {{number, "sum"}});
    // The positions of the first instruction and of the one at "done".
    b.Position(0, file, 3);
    b.Position(uint32_t(bytes.size()) - 5, file, 7);
    uint32_t foreign = b.ForeignHandlerType({{0, number, "value"}}, number);
    uint32_t sqrt = b.ForeignHandler(foreign, "c:libm>sqrt", "Sqrt");
    uint32_t total = b.Property(count + 1, add + 1, "Total");
    uint32_t nothing = b.DefinedType(undefined_def);
    uint32_t event_signature = b.HandlerType({{0, number, "value"}}, nothing);
    uint32_t changed = b.Event(event_signature, "Changed");
    b.Group({add}, "Adders");
    uint32_t square_root = b.Syntax(0, {{sqrt, {0}}}, "SquareRoot");
    b.Export("Answer", answer);
    b.Export("Count", count);
    b.Export("Point", point);
    b.Export("Add", add);
    b.Export("Sqrt", sqrt);
    b.Export("Total", total);
    b.Export("Changed", changed);
    b.Export("SquareRoot", square_root);
    return b.Bytes();
}

// The record of the bytes after the header, written again by the foundation's pickle writer:
// equal texts mean equal fields.
std::string Rewritten(const QVTestBytes& bytes, QVScriptModuleRecord& r_record) {
    QVStreamRef in;
    if (bytes.size() < 4 || !QVMemoryInputStreamCreate(bytes.data() + 4, bytes.size() - 4, in))
        return "";
    bool read = QVScriptReadRawModule(in, r_record);
    QVValueRelease(in);
    if (!read) return "";
    QVStreamRef out;
    if (!QVMemoryOutputStreamCreate(out)) return "";
    std::string text;
    void* written = nullptr;
    size_t length = 0;
    if (QVScriptWriteRawModule(out, r_record) && QVMemoryOutputStreamFinish(out, written, length))
        text.assign(static_cast<char*>(written), length);
    QVMemoryDeallocate(written);
    QVValueRelease(out);
    return text;
}

TEST_F(AssemblerTest, TheAssembledSampleReadsAsTheBuiltOne) {
    std::ifstream file(ZQ_SAMPLE_MODULE, std::ios::binary);
    ASSERT_TRUE(file) << ZQ_SAMPLE_MODULE;
    QVTestBytes assembled((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    QVTestBytes built = SampleByBuilder();
    QVScriptModuleRecord from_assembler = {}, from_builder = {};
    std::string a = Rewritten(assembled, from_assembler);
    std::string b = Rewritten(built, from_builder);
    ASSERT_NE(a, "");
    EXPECT_EQ(from_assembler.definition_count, from_builder.definition_count);
    EXPECT_EQ(from_assembler.type_count, from_builder.type_count);
    EXPECT_EQ(from_assembler.position_count, from_builder.position_count);
    EXPECT_EQ(
        QVTestBytes(from_assembler.bytecode,
                    from_assembler.bytecode + from_assembler.bytecode_count),
        QVTestBytes(from_builder.bytecode, from_builder.bytecode + from_builder.bytecode_count));
    EXPECT_EQ(a, b);
    // The builder writes nothing redundant, so the assembler's bytes are the same too.
    EXPECT_EQ(assembled, built);
    QVScriptReleaseRawModule(from_assembler);
    QVScriptReleaseRawModule(from_builder);
    // And the module is usable.
    QVScriptModule* module = Read(assembled);
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(MakeUsable(module), "");
}

}  // namespace
