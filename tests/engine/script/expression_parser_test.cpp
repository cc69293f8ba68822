// The expression parser: the trees it builds by binding rank, where it stops, and its errors.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/script/container.h"
#include "engine/script/handler.h"
#include "engine/script/tokenizer.h"
#include "engine/script/variable.h"
#include "engine/syntax/operators.h"
#include "exec_fixture.h"

namespace {

const char* OperatorText(uint16_t id) {
    static const char* const texts[] = {
        "?", "()", "not",    "bitnot", "^",     "there", "*",  "/",    "div",      "mod",
        "+", "-",  "&",      "&&",     "<",     "<=",    ">=", ">",    "contains", "<>",
        "=", "is", "bitand", "bitxor", "bitor", "and",   "or", "wrap", "begins",   "ends",
    };
    return id < sizeof texts / sizeof *texts ? texts[id] : "?";
}

const char* IsFormText(uint32_t form) {
    switch (form) {
        case QVIsOperator::kIs:
            return "is";
        case QVIsOperator::kIsNot:
            return "is not";
        case QVIsOperator::kIn:
            return "is in";
        case QVIsOperator::kNotIn:
            return "is not in";
        case QVIsOperator::kAmong:
            return "is among";
        case QVIsOperator::kNotAmong:
            return "is not among";
        default:
            return "is?";
    }
}

class ExpressionParserTest : public ExecTest {
protected:
    void TearDown() override {
        tokenizer.reset();
        handlers.Clear();
        ExecTest::TearDown();
    }

    // A tree as text: operators in parentheses, groups in brackets, literals as written and
    // variables by name.
    std::string Describe(QVExpression* node) {
        if (node == nullptr) return "_";
        if (auto literal = dynamic_cast<QVLiteral*>(node)) {
            Owned<QVStringRef> text;
            if (!context->ConvertToString(literal->GetValue(), text.out())) return "<literal>";
            return Utf8(text);
        }
        if (auto reference = dynamic_cast<QVVariableReference*>(node)) {
            QVVariable* variable = reference->GetVariable(*context);
            return variable != nullptr ? Utf8(QVNameGetString(variable->GetName())) : "<var>";
        }
        if (dynamic_cast<QVCommaExpression*>(node) != nullptr)
            return "(" + Describe(node->left) + " , " + Describe(node->right) + ")";
        auto op = dynamic_cast<QVOperatorNode*>(node);
        if (op == nullptr) return "<node>";
        if (op->GetOperatorId() == kQVOperatorGrouping) return "[" + Describe(node->right) + "]";
        std::string text = OperatorText(op->GetOperatorId());
        if (auto is = dynamic_cast<QVIsOperator*>(node)) {
            text = IsFormText(is->GetForm());
            if (is->GetTypeWord() != 0) text += " a " + std::to_string(is->GetTypeWord());
        }
        if (node->left == nullptr) return "(" + text + " " + Describe(node->right) + ")";
        return "(" + Describe(node->left) + " " + text + " " + Describe(node->right) + ")";
    }

    // Parses one expression at script level, where unknown words become script locals that
    // hold their names. Answers the tree, or "error:" and the first parse error's code.
    std::string Parse(const char* text, bool single_factor = false, bool comma = false) {
        gQVParseErrors->Clear();
        Owned<QVStringRef> string;
        EXPECT_TRUE(QVStringCreateWithCString(text, string.out()));
        tokenizer = std::make_unique<QVTokenizer>();
        EXPECT_TRUE(tokenizer->InitWithObjectAndString(nullptr, &handlers, string));
        QVExpression* root = nullptr;
        uint32_t status = tokenizer->ParseExpression(single_factor, comma, root);
        std::unique_ptr<QVExpression> owned(root);
        if (status != 1) {
            std::string errors = ErrorText(*gQVParseErrors);
            return "error:" + errors.substr(0, errors.find(','));
        }
        return Describe(root);
    }

    // The text of the token after the expression.
    std::string Rest() {
        uint32_t token_class;
        if (tokenizer->NextToken(token_class) != kQVTokenStatusToken) return "";
        return Utf8(tokenizer->GetTokenString());
    }

    QVHandlerList handlers;
    std::unique_ptr<QVTokenizer> tokenizer;
};

TEST_F(ExpressionParserTest, BindingRanks) {
    const struct {
        const char* text;
        const char* tree;
    } cases[] = {
        {"2 + 3 * 4 ^ 2", "(2 + (3 * (4 ^ 2)))"},
        {"2 + 3 * 4", "(2 + (3 * 4))"},
        {"2 ^ 3 ^ 2", "(2 ^ (3 ^ 2))"},
        {"1 - 2 - 3", "((1 - 2) - 3)"},
        {"8 / 4 * 2", "((8 / 4) * 2)"},
        {"not a and b", "((not a) and b)"},
        {"a or b and c", "(a or (b and c))"},
        {"a and b or c", "((a and b) or c)"},
        {"x is not in y", "(x is not in y)"},
        {"x is in y and z", "((x is in y) and z)"},
        {"x is y & z", "(x is (y & z))"},
        {"x = y < z", "(x = (y < z))"},
        {"a & b + c", "(a & (b + c))"},
        {"a && b & c", "((a && b) & c)"},
        {"1 bitor 2 bitxor 3 bitand 4", "(1 bitor (2 bitxor (3 bitand 4)))"},
        {"x contains y = true", "((x contains y) = true)"},
        {"x begins with y", "(x begins y)"},
        {"(a + b) * c", "([(a + b)] * c)"},
        {"a * (b + c) - d", "((a * [(b + c)]) - d)"},
        {"((a))", "[[a]]"},
        {"x * -y", "(x * (- y))"},
        {"-2 ^ 2", "((- 2) ^ 2)"},
        {"2 ^ 3 ^ 2 ^ 1", "(2 ^ (3 ^ (2 ^ 1)))"},
        {"2 * 3 ^ 2 ^ 2 + 1", "((2 * (3 ^ (2 ^ 2))) + 1)"},
        {"- x + 1", "((- x) + 1)"},
        {"2 * +3", "(2 * (+ 3))"},
        {"(-3)", "[(- 3)]"},
        {"not not a", "(not (not a))"},
        {"3 is a number", "(is a 6 3)"},
        {"3 is not an integer", "(is not a 4 3)"},
        {"(1,2)", "[(1 , 2)]"},
        {"\"a b\" & 1.5", "(a b & 1.5)"},
        {"x[1] + 2", "(x + 2)"},
        {"empty & quote", "( & \")"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Parse(c.text), c.tree) << c.text;
}

TEST_F(ExpressionParserTest, Errors) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"- - y", "error:112"},    // after a unary minus a second minus is binary
        {"1 + * 2", "error:112"},  // a binary operator where an operand is expected
        {"a not b", "error:113"},  // a unary word right after a complete operand
        {"2 (3)", "2"},            // "(" after an operand ends the expression at depth 0
        {"(2 (3))", "error:119"},  // but not inside parentheses
        {"", "error:114"},
        {"2 +", "error:114"},
        {"()", "error:114"},
        {"(1 + 2", "error:116"},
        {"(1 2)", "error:119"},
        {"(1 into x)", "error:119"},
        {"1.2.3", "error:118"},
        {"]", "error:117"},
        {"x ! 1", "error:117"},
        {"the date", "<node>"},
        {"the foo", "<node>"},
        // A property word starts a property reference; one that reads as none is its own
        // name, except after "the".
        {"the itemdelimiter", "<node>"},
        {"itemdelimiter", "<node>"},
        {"long", "long"},
        {"the long", "error:146"},
        {"length 3", "error:124"},
        // Unbalanced calls nested after "number of" leave the property word as its name.
        {"number of param(number of param(number of param(", "number"},
        {"number of length(number of value(", "number"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Parse(c.text), c.error) << c.text;
}

TEST_F(ExpressionParserTest, EndsBeforeWhatCannotContinueIt) {
    EXPECT_EQ(Parse("x into y"), "x");
    EXPECT_EQ(Rest(), "into");
    EXPECT_EQ(Parse("a + b then c"), "(a + b)");
    EXPECT_EQ(Rest(), "then");
    EXPECT_EQ(Parse("1, 2"), "1");
    EXPECT_EQ(Rest(), ",");
    EXPECT_EQ(Parse("1 + 2)"), "(1 + 2)");
    EXPECT_EQ(Rest(), ")");
    EXPECT_EQ(Parse("a & b", true), "a");
    EXPECT_EQ(Rest(), "&");
    EXPECT_EQ(Parse("-a * b", true), "(- a)");
    EXPECT_EQ(Rest(), "*");
}

TEST_F(ExpressionParserTest, CommaLists) {
    EXPECT_EQ(Parse("1, 2, 3", false, true), "((1 , 2) , 3)");
    EXPECT_EQ(Parse("1 + 2, 3", false, true), "((1 + 2) , 3)");
    // With commas joining, a missing operand is an error; without, it is an empty literal.
    EXPECT_EQ(Parse("1, , 2", false, true), "error:112");
    EXPECT_EQ(Parse(", 2"), "");
    EXPECT_EQ(Rest(), ",");
}

TEST_F(ExpressionParserTest, UndeclaredWords) {
    // An undeclared word becomes a script local holding its own name.
    EXPECT_EQ(Parse("thing"), "thing");
    EXPECT_TRUE(handlers.HasScriptLocal(QVNAME("thing")));
    gQVExplicitVariables = 1;
    EXPECT_EQ(Parse("other"), "error:118");
    EXPECT_EQ(Parse("thing"), "thing");
    gQVExplicitVariables = 0;
}

TEST_F(ExpressionParserTest, NumbersKeepTheirText) {
    ASSERT_EQ(Parse("007.50"), "007.50");
    Owned<QVStringRef> string;
    EXPECT_TRUE(QVStringCreateWithCString("007.50", string.out()));
    QVTokenizer fresh;
    EXPECT_TRUE(fresh.InitWithObjectAndString(nullptr, &handlers, string));
    QVExpression* root = nullptr;
    ASSERT_EQ(fresh.ParseExpression(false, false, root), 1u);
    std::unique_ptr<QVExpression> owned(root);
    double number = 0;
    auto literal = dynamic_cast<QVLiteral*>(root);
    ASSERT_NE(literal, nullptr);
    QVValueRef value = literal->GetValue();
    ASSERT_EQ(QVValueGetTypeCode(value), kQVValueTypeCodeName);
    EXPECT_TRUE(QVStringGetNumericValue(QVNameGetString(static_cast<QVNameRef>(value)), number));
    EXPECT_EQ(number, 7.5);
}

TEST_F(ExpressionParserTest, LongExpressionsAreTakenApartWithoutRecursion) {
    std::string text = "1";
    for (int i = 0; i < 200000; ++i)
        text += " + 1";
    Owned<QVStringRef> string;
    EXPECT_TRUE(QVStringCreateWithCString(text.c_str(), string.out()));
    QVTokenizer long_tokenizer;
    EXPECT_TRUE(long_tokenizer.InitWithObjectAndString(nullptr, &handlers, string));
    QVExpression* root = nullptr;
    ASSERT_EQ(long_tokenizer.ParseExpression(false, false, root), 1u);
    delete root;
}

TEST_F(ExpressionParserTest, DeepNestingIsRefused) {
    // Each nested call recurses in the parser: far too deep a text is a parse error, not a
    // crash.
    std::string text;
    for (int i = 0; i < 100000; ++i)
        text += "f(";
    text += "1";
    for (int i = 0; i < 100000; ++i)
        text += ")";
    EXPECT_EQ(Parse(text.c_str()), "error:2");
}

}  // namespace
