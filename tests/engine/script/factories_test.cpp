// The statement, function and operator factories.
#include "engine/syntax/factories.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/script/tokenizer.h"
#include "script_fixture.h"

namespace {

// A higher rank binds tighter: id 6 ("*") has 11 and id 10 ("+") has 10, so "2 + 3 * 4" groups as
// 2 + (3 * 4). Ids 0, 30 and 999 still get a node, at rank 14.
TEST(Factories, OperatorRanks) {
    const struct {
        uint16_t id;
        uint32_t rank;
    } cases[] = {
        {1, 1},   {26, 2}, {25, 3},  {24, 4},  {23, 5}, {22, 6}, {20, 7},  {19, 7},
        {21, 7},  {14, 8}, {15, 8},  {16, 8},  {17, 8}, {18, 8}, {28, 8},  {29, 8},
        {12, 9},  {13, 9}, {10, 10}, {11, 10}, {6, 11}, {7, 11}, {8, 11},  {9, 11},
        {27, 11}, {4, 12}, {2, 13},  {3, 13},  {5, 13}, {0, 14}, {30, 14}, {999, 14},
    };
    for (const auto& c : cases) {
        std::unique_ptr<QVExpression> node(QVNewOperator(c.id));
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->rank, c.rank) << "operator " << c.id;
        EXPECT_EQ(node->left, nullptr);
        EXPECT_EQ(node->right, nullptr);
        EXPECT_EQ(node->root, nullptr);
    }
}

// Here null is the answer for an id without a function, so callers must check it. Ids have gaps:
// 105 makes a node, 106 does not.
TEST(Factories, FunctionsExistOnlyForFunctionIds) {
    for (uint16_t id : {1, 41, 105, 124, 259, 280}) {
        std::unique_ptr<QVExpression> node(QVNewFunction(id));
        ASSERT_NE(node, nullptr) << id;
        EXPECT_EQ(node->rank, 14u);
    }
    for (uint16_t id : {0, 106, 281, 65535})
        EXPECT_EQ(QVNewFunction(id), nullptr) << id;
}

// Unlike functions, ids as far apart as 0 and 500 all give a statement, not yet linked to a next
// one.
TEST(Factories, EveryCommandIdMakesAStatement) {
    for (uint16_t id : {0, 1, 85, 136, 500}) {
        std::unique_ptr<QVStatement> statement(QVNewStatement(id));
        ASSERT_NE(statement, nullptr);
        EXPECT_EQ(statement->next, nullptr);
    }
}

class FactoryParseTest : public ScriptTest {};

TEST_F(FactoryParseTest, PlainNodesRecordThePosition) {
    QVTokenizer tokenizer;
    Owned<QVStringRef> script;
    ASSERT_TRUE(QVStringCreateWithCString("\nput 1 into x", script.out()));
    ASSERT_TRUE(tokenizer.InitWithObjectAndString(nullptr, nullptr, script));
    uint32_t token_class;
    (void)tokenizer.NextTokenSkippingLineEnds(token_class);
    std::unique_ptr<QVStatement> statement(QVNewStatement(500));
    ASSERT_NE(statement, nullptr);
    EXPECT_EQ(statement->Parse(tokenizer), 1u);
    EXPECT_EQ(statement->line, 2);
    EXPECT_EQ(statement->column, 1);
    (void)tokenizer.NextToken(token_class);
    (void)tokenizer.NextToken(token_class);
    // Id 10 is "+", which the script does not contain: Parse succeeds anyway and takes its
    // position from the tokenizer.
    std::unique_ptr<QVExpression> node(QVNewOperator(10));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->Parse(tokenizer, false), 1u);
    EXPECT_EQ(node->line, 2);
    // "put" fills columns 1 to 3 and the space column 4, so "1" stands at 5.
    EXPECT_EQ(node->column, 5);
}

}  // namespace
