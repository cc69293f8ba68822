// Containers and variable references: key paths into nested arrays, keys that are sequences,
// bad keys, parsing of bracketed keys, paths longer than the inline room, and puts through a
// reference.
#include "engine/script/container.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/script/tokenizer.h"
#include "exec_fixture.h"
#include "foundation/array.h"
#include "foundation/name.h"
#include "foundation/set.h"
#include "foundation/string.h"

namespace {

// A fresh variable "tree" and a reference to it without keys are made for each test, so a test
// that adds no key addresses the whole variable.
class ContainerTest : public ExecTest {
protected:
    void SetUp() override {
        // The wrapper matters because a fatal failure inside the base SetUp only returns from that
        // call; without it the lines below would go on with a half-built context.
        ASSERT_NO_FATAL_FAILURE(ExecTest::SetUp());
        ASSERT_TRUE(QVVariableCreateWithName(Name("tree"), variable));
        reference.reset(variable->CreateReference());
        ASSERT_NE(reference, nullptr);
    }
    void TearDown() override {
        // The reference goes before the variable it was made from, and both go before the base
        // fixture is taken down.
        reference.reset();
        delete variable;
        ExecTest::TearDown();
    }

    // tree["a"]["b"] = 5
    void StoreNested() {
        QVNameRef keys[] = {Name("a"), Name("b")};
        ASSERT_TRUE(variable->StoreValueOnPath(QVKeyPath(keys, 2), true, kQVOne));
        Owned<QVNumberRef> five(Integer(5));
        ASSERT_TRUE(variable->StoreValueOnPath(QVKeyPath(keys, 2), true, five));
    }

    void AddKey(QVValueRef value) { ASSERT_TRUE(reference->AddKey(ValueNode::Of(value))); }

    // Evaluates the reference against the current context and turns the result into text. Failures
    // come back as marked words, because the empty string is a real result: it is what a missing
    // element reads as.
    std::string Read() {
        QVExecValue value;
        reference->Eval(*context, value);
        if (context->HasError()) return "<error>";
        Owned<QVStringRef> text;
        if (!context->ConvertExecValue(value, kQVExecValueKindStringRef, &text.out()))
            return "<no text>";
        return Utf8(text);
    }

    QVVariable* variable = nullptr;
    std::unique_ptr<QVVariableReference> reference;
};

TEST_F(ContainerTest, ReferenceIntoANestedElement) {
    StoreNested();
    AddKey(Name("a"));
    AddKey(Name("b"));
    EXPECT_EQ(Read(), "5");
}

// "A" and "B" find the elements stored under "a" and "b" until the compare options are set to
// normalized alone; then the miss reads as empty text with no error. The same reference is read
// twice, so the options must be applied at evaluation and not when a key is added.
TEST_F(ContainerTest, KeysFollowTheCaseSensitivityOfTheContext) {
    StoreNested();
    AddKey(Name("A"));
    AddKey(Name("B"));
    EXPECT_EQ(Read(), "5");
    context->SetCompareOptions(kQVStringCompareNormalized);
    EXPECT_EQ(Read(), "");
}

TEST_F(ContainerTest, SequenceKeysAddressLikeSeparateKeys) {
    StoreNested();
    Owned<QVArrayRef> sequence;
    QVNameRef keys[] = {Name("1"), Name("2")};
    QVValueRef values[] = {Name("a"), Name("b")};
    ASSERT_TRUE(QVArrayCreate(false, keys, values, 2, sequence.out()));
    AddKey(sequence);
    EXPECT_EQ(Read(), "5");
}

TEST_F(ContainerTest, NestedSequencesFlatten) {
    StoreNested();
    Owned<QVArrayRef> inner, outer;
    QVNameRef one[] = {Name("1")};
    QVValueRef b[] = {Name("b")};
    ASSERT_TRUE(QVArrayCreate(false, one, b, 1, inner.out()));
    QVNameRef keys[] = {Name("1"), Name("2")};
    // The outer array is {1: "a", 2: {1: "b"}}. Its second item is itself a sequence, so the path
    // comes out as "a", "b".
    QVValueRef values[] = {Name("a"), inner.get()};
    ASSERT_TRUE(QVArrayCreate(false, keys, values, 2, outer.out()));
    AddKey(outer);
    EXPECT_EQ(Read(), "5");
}

TEST_F(ContainerTest, NumbersAndEmptyArraysBecomeNames) {
    // The real 3.0 has to turn into the name "3", with no decimals, and the empty array into the
    // empty name, which is a usable key.
    QVNameRef keys[] = {Name("3"), Name("")};
    ASSERT_TRUE(variable->StoreValueOnPath(QVKeyPath(keys, 2), true, QVSTR("found")));
    Owned<QVNumberRef> three(Real(3.0));
    AddKey(three);
    AddKey(kQVEmptyArray);
    EXPECT_EQ(Read(), "found");
}

TEST_F(ContainerTest, BadKeysRaise620) {
    Owned<QVArrayRef> gap;
    // Numbered keys 1 and 3 without a 2 are not a sequence, so this array cannot be spread into
    // path steps.
    QVNameRef keys[] = {Name("1"), Name("3")};
    QVValueRef values[] = {Name("a"), Name("b")};
    ASSERT_TRUE(QVArrayCreate(false, keys, values, 2, gap.out()));
    Owned<QVSetRef> set;
    ASSERT_TRUE(QVSetCreateSingleton(1, set.out()));
    const struct {
        QVExpression* key;
        // Expected error list, one entry to a line, as code, line, column. The failing node leaves
        // its own 77 first and the bad key adds 620 after it.
        const char* errors;
    } cases[] = {
        {ValueNode::Of(gap), "620,0,0"},
        {ValueNode::Of(set), "620,0,0"},
        {new FailingNode(77), "77,0,0\n620,0,0"},
    };
    for (const auto& c : cases) {
        gQVExecErrors->Clear();
        context->SetStatus(kQVExecStatusNormal);
        std::unique_ptr<QVVariableReference> bad(variable->CreateReference());
        ASSERT_TRUE(bad->AddKey(c.key));
        QVContainer container;
        EXPECT_FALSE(bad->EvalContainer(*context, container));
        EXPECT_EQ(Errors(), c.errors);
        QVExecValue value;
        // Reset between the two calls so that the error status seen below can only come from Eval.
        context->SetStatus(kQVExecStatusNormal);
        bad->Eval(*context, value);
        EXPECT_EQ(context->GetStatus(), kQVExecStatusError);
    }
}

TEST_F(ContainerTest, SevenKeysLeaveTheInlineRoom) {
    const char* names[] = {"k1", "k2", "k3", "k4", "k5", "k6", "k7", "k8", "k9"};
    QVNameRef keys[9];
    for (int i = 0; i < 9; ++i)
        keys[i] = Name(names[i]);
    // The counts lie on both sides of the point where the path outgrows the inline room. GetPath
    // must give the same names in the same order either way, which is checked by reference and not
    // by text.
    for (uint32_t count : {6u, 7u, 9u}) {
        QVContainer container;
        container.SetVariable(variable);
        for (uint32_t i = 0; i < count; ++i)
            ASSERT_TRUE(container.AppendKey(keys[i]));
        QVSpan path = container.GetPath();
        ASSERT_EQ(path.length, count);
        for (uint32_t i = 0; i < count; ++i)
            EXPECT_EQ(static_cast<const QVNameRef*>(path.pointer)[i], keys[i]);
        // Stored through the container, fetched through the plain path, and back.
        Owned<QVNumberRef> value(Integer(int32_t(count)));
        ASSERT_TRUE(container.PutValue(*context, value, kQVPutModeReplace));
        QVValueRef fetched = variable->GetValueRefOnPath(QVKeyPath(keys, count), false);
        ASSERT_EQ(QVValueGetTypeCode(fetched), kQVValueTypeCodeNumber);
        EXPECT_EQ(QVNumberFetchAsInteger(static_cast<QVNumberRef>(fetched)), int32_t(count));
        Owned<QVValueRef> copy;
        ASSERT_TRUE(container.CopyValue(*context, copy.out()));
        EXPECT_TRUE(QVValueIsEqualTo(copy, value));
        // Needed between rounds: after six keys a number sits at the end of k1 to k6, where the
        // next, longer path needs an array.
        variable->ClearValue();
    }
}

TEST_F(ContainerTest, PutsThroughAReference) {
    ASSERT_TRUE(variable->SetValue(QVSTR("abc")));
    ASSERT_TRUE(reference->SetContainerValue(*context, QVSTR("def"), kQVPutModeAppend));
    EXPECT_EQ(Read(), "abcdef");

    std::unique_ptr<QVVariableReference> element(variable->CreateReference());
    ASSERT_TRUE(element->AddKey(ValueNode::Of(Name("new"))));
    // The variable still holds the text "abcdef" here. Putting to a key makes it an array with the
    // element "new", which the append then extends from "x" to "xy".
    ASSERT_TRUE(element->SetContainerValue(*context, QVSTR("x"), kQVPutModeReplace));
    ASSERT_TRUE(element->SetContainerValue(*context, QVSTR("y"), kQVPutModeAppend));
    QVNameRef keys[] = {Name("new")};
    EXPECT_EQ(
        Utf8(static_cast<QVStringRef>(variable->GetValueRefOnPath(QVKeyPath(keys, 1), false))),
        "xy");

    // "xy" becomes "Zy"; then the delete range, which reaches past the end of the text, takes just
    // the "y" and leaves "Z".
    ASSERT_TRUE(element->ReplaceRangeInContainer(*context, QVSTR("Z"), QVRange{0, 1}));
    ASSERT_TRUE(element->DeleteRangeInContainer(*context, QVRange{1, 5}));
    EXPECT_EQ(
        Utf8(static_cast<QVStringRef>(variable->GetValueRefOnPath(QVKeyPath(keys, 1), false))),
        "Z");
    ASSERT_TRUE(element->Remove(*context));
    EXPECT_TRUE(QVArrayIsEmpty(variable->GetExecValue().arrayref_value));
}

TEST_F(ContainerTest, ExecValuesIntoAnElementBecomeValues) {
    std::unique_ptr<QVVariableReference> element(variable->CreateReference());
    ASSERT_TRUE(element->AddKey(ValueNode::Of(Name("n"))));
    QVExecValue value = QVExecValueEmpty();
    value.double_value = 0.5;
    value.kind = kQVExecValueKindDouble;
    // An array element is a value reference, so the inline double has to become a number value on
    // the way in. 0.5 has an exact binary form, which allows the plain comparison below.
    ASSERT_TRUE(element->SetContainerExecValue(*context, value, kQVPutModeReplace));
    QVNameRef keys[] = {Name("n")};
    QVValueRef stored = variable->GetValueRefOnPath(QVKeyPath(keys, 1), false);
    ASSERT_EQ(QVValueGetTypeCode(stored), kQVValueTypeCodeNumber);
    EXPECT_EQ(QVNumberFetchAsReal(static_cast<QVNumberRef>(stored)), 0.5);
}

TEST_F(ContainerTest, SetValueClearsTheLiteralMarkWithoutNotifying) {
    ASSERT_TRUE(variable->SetUnquotedLiteral());
    QVContainer container;
    // No key was added, so the container stands for the variable itself and its setters change the
    // variable's own value.
    ASSERT_TRUE(reference->EvalContainer(*context, container));
    ASSERT_TRUE(container.SetValue(QVSTR("plain")));
    EXPECT_FALSE(variable->IsUnquotedLiteral());
    EXPECT_EQ(Read(), "plain");
    ASSERT_TRUE(container.SetReal(1.5));
    EXPECT_EQ(variable->GetExecValue().kind, kQVExecValueKindDouble);
    ASSERT_TRUE(container.SetEmpty());
    EXPECT_TRUE(variable->IsEmpty());
}

TEST_F(ContainerTest, ReferencesWithoutAVariableFail) {
    QVVariableReference nowhere(nullptr);
    QVContainer container;
    EXPECT_FALSE(nowhere.EvalContainer(*context, container));
    EXPECT_FALSE(nowhere.SetContainerValue(*context, kQVOne, kQVPutModeReplace));
    QVExecValue value;
    nowhere.Eval(*context, value);
    EXPECT_EQ(context->GetStatus(), kQVExecStatusError);
    EXPECT_EQ(value.kind, kQVExecValueKindNone);
}

// ---- Parsing keys ---------------------------------------------------------------------------

class KeyParseTest : public ContainerTest {
protected:
    // The tokenizer's text goes before the engine and the foundation close.
    void TearDown() override {
        owner_.reset();
        ContainerTest::TearDown();
    }

    // Returns what ParseKeys returns, 1 for success and 0 for failure. 99 means the text never
    // reached it, so a setup failure cannot be taken for a parse result.
    uint32_t Parse(const std::string& text) {
        Owned<QVStringRef> string;
        if (!QVStringCreateWithNativeChars(text.data(), text.size(), string.out())) return 99;
        if (!tokenizer.InitWithString(string)) return 99;
        return reference->ParseKeys(tokenizer);
    }
    std::string ParseErrors() { return ErrorText(*gQVParseErrors); }
    // The code of the last entry: the key list's own, on top of any the parser added.
    std::string LastParseError() {
        // Keeps the text after the last line break, up to its first comma: a list ending in
        // "442,1,5" gives "442". A single entry is used whole, and an empty list gives an empty
        // string.
        std::string text = ParseErrors();
        size_t line = text.rfind('\n');
        text = line == std::string::npos ? text : text.substr(line + 1);
        return text.substr(0, text.find(','));
    }

    // Must be declared before the reference below, since members are initialised in order of
    // declaration. Once TearDown has reset it, tokenizer must not be used.
    std::unique_ptr<QVTokenizer> owner_ = std::make_unique<QVTokenizer>();
    QVTokenizer& tokenizer = *owner_;
};

TEST_F(KeyParseTest, BracketedKeysAreKeptInOrder) {
    StoreNested();
    ASSERT_EQ(Parse("[\"a\"][\"b\"] & rest"), 1u);
    EXPECT_EQ(reference->GetKeyCount(), 2);
    EXPECT_EQ(Read(), "5");
    // The token after the keys is read next.
    uint32_t token_class;
    ASSERT_EQ(tokenizer.NextToken(token_class), kQVTokenStatusToken);
    EXPECT_TRUE(tokenizer.TokenIs("&"));
}

TEST_F(KeyParseTest, NoKeys) {
    EXPECT_EQ(Parse(""), 1u);
    EXPECT_EQ(Parse("   -- comment"), 1u);
    EXPECT_EQ(reference->GetKeyCount(), 0);
    EXPECT_EQ(ParseErrors(), "");
}

TEST_F(KeyParseTest, AtMost255Keys) {
    std::string keys;
    for (int i = 0; i < 255; ++i)
        keys += "[1]";
    ASSERT_EQ(Parse(keys), 1u);
    EXPECT_EQ(reference->GetKeyCount(), 255);
    EXPECT_EQ(ParseErrors(), "");

    // The old reference already holds 255 keys, so a new one is needed to show that the 256th key
    // of a single list is what fails.
    reference.reset(variable->CreateReference());
    EXPECT_EQ(Parse(keys + "[1]"), 0u);
    EXPECT_EQ(LastParseError(), "442");
}

TEST_F(KeyParseTest, BadKeyLists) {
    const struct {
        const char* text;
        // 443 stands for a key not followed by its closing bracket, be it at the end of the text
        // or at a second token as in "[1 2]"; 442 covers a bracket with no key in it.
        const char* code;
    } cases[] = {{"[1", "443"}, {"[1 2]", "443"}, {"[]", "442"}, {"[\"a\"", "443"}};
    for (const auto& c : cases) {
        gQVParseErrors->Clear();
        reference.reset(variable->CreateReference());
        EXPECT_EQ(Parse(c.text), 0u) << c.text;
        EXPECT_EQ(LastParseError(), c.code) << c.text;
    }
}

}  // namespace
