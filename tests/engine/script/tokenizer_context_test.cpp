// The tokenizer bound to an execution context, its variable questions, and literal nodes.
#include <gtest/gtest.h>

#include <memory>

#include "engine/objects/object.h"
#include "engine/script/container.h"
#include "engine/script/expression.h"
#include "engine/script/tokenizer.h"
#include "exec_fixture.h"
#include "tests/engine/objects/test_object.h"

namespace {

class TokenizerContextTest : public ExecTest {};

class TestObject : public QVTestObject {};

// The tokenizer takes its object from the context but not its position: the context stands at 9, 9
// and the tokenizer starts at 0, 0, as for a plain string.
TEST_F(TokenizerContextTest, BoundToTheContext) {
    TestObject object;
    context->SetObject(&object);
    context->SetLineAndColumn(9, 9);
    Owned<QVStringRef> text(Text("put x"));
    QVTokenizer tokenizer;
    ASSERT_TRUE(tokenizer.InitForContext(*context, text));
    EXPECT_EQ(tokenizer.GetObject(), &object);
    EXPECT_EQ(tokenizer.GetHandler(), nullptr);
    EXPECT_EQ(tokenizer.GetLine(), 0);
    EXPECT_EQ(tokenizer.GetColumn(), 0);
    uint32_t token_class;
    ASSERT_EQ(tokenizer.NextToken(token_class), kQVTokenStatusToken);
    EXPECT_TRUE(tokenizer.TokenIs("put"));

    QVTokenizer empty;
    empty.InitEmptyForContext(*context);
    EXPECT_EQ(empty.GetObject(), &object);
    EXPECT_EQ(empty.NextToken(token_class), kQVTokenStatusEndOfScript);
    // The object lives on this test's stack, while the context belongs to the fixture and must not
    // keep a pointer to it.
    context->SetObject(nullptr);
}

// Looking up an unknown variable is an ordinary no-match, but creating one is an error, since
// there is no handler or script to hold it. In each case the reference stays null.
TEST_F(TokenizerContextTest, WithoutHandlerOrScriptNothingIsDeclared) {
    QVTokenizer tokenizer;
    tokenizer.InitEmptyForContext(*context);
    QVVariableReference* reference = nullptr;
    EXPECT_EQ(tokenizer.FindVariableReference(Name("x"), reference), kQVTokenStatusNoMatch);
    EXPECT_EQ(tokenizer.FindOrCreateVariable(Name("x"), kQVEmptyString, reference),
              kQVTokenStatusError);
    EXPECT_EQ(tokenizer.FindOrCreateUnquotedVariable(Name("x"), reference), kQVTokenStatusError);
    EXPECT_EQ(reference, nullptr);
}

TEST_F(TokenizerContextTest, LiteralsEvaluateToTheirValue) {
    Owned<QVStringRef> value(Text("fixed"));
    QVLiteral literal(value);
    // Counted after the literal was made, so its own hold is already included and the one added by
    // Eval belongs to the result, which has to be released.
    uint32_t before = QVValueGetRetainCount(value);
    QVExecValue result;
    literal.Eval(*context, result);
    EXPECT_EQ(result.kind, kQVExecValueKindValueRef);
    EXPECT_EQ(result.valueref_value, value.get());
    EXPECT_EQ(QVValueGetRetainCount(value), before + 1);
    QVExecValueRelease(result);
    // A literal designates no container.
    QVContainer container;
    EXPECT_FALSE(literal.EvalContainer(*context, container));
    EXPECT_EQ(literal.GetRootVariable(), nullptr);
}

TEST_F(TokenizerContextTest, NumberLiteralsCarryTheirNumber) {
    Owned<QVStringRef> text(Text("0.5"));
    QVTokenizer tokenizer;
    ASSERT_TRUE(tokenizer.InitWithString(text));
    QVExpression* root = nullptr;
    ASSERT_EQ(tokenizer.ParseExpression(false, false, root), 1u);
    // The parsed tree belongs to the caller, and this deletes it when the test ends.
    std::unique_ptr<QVExpression> owner(root);
    double real = 0;
    ASSERT_TRUE(context->EvalExprAsDouble(root, 1, real));
    // 0.5 is exact in binary, so the comparison needs no tolerance.
    EXPECT_EQ(real, 0.5);
}

}  // namespace
