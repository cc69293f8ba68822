// Property references: the node the forms after "the" parse into (ids, adjectives, modified
// functions, keys, targets, counts, variables), their parse errors, the run-time names of
// custom and variable-named properties, and reading and setting through scripts.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/script/chunk.h"
#include "engine/script/container.h"
#include "engine/script/handler.h"
#include "engine/script/property.h"
#include "engine/script/tokenizer.h"
#include "engine/script/variable.h"
#include "script_object.h"
#include "tests/engine/objects/test_object.h"

namespace {

class PropertyTest : public ScriptRunTest {
protected:
    void TearDown() override {
        parsed.reset();
        tokenizer.reset();
        handlers.Clear();
        ScriptRunTest::TearDown();
    }

    void Start(const char* text) {
        gQVParseErrors->Clear();
        parsed.reset();
        Owned<QVStringRef> string(Text(text));
        tokenizer = std::make_unique<QVTokenizer>();
        EXPECT_TRUE(tokenizer->InitWithObjectAndString(&object, &handlers, string));
    }

    // A script local of the handler list holding the text, known to what is parsed next.
    void Declare(const char* name, const char* value) {
        Start("");
        Owned<QVStringRef> text(Text(value));
        QVVariableReference* reference = nullptr;
        ASSERT_EQ(tokenizer->FindOrCreateVariable(QVNAME(name), text, reference), 1u);
        delete reference;
    }

    // The node the expression parser makes of the text: its fields, "not a property" for
    // another node, or "error:" and the parse errors' codes.
    std::string Parse(const char* text) {
        Start(text);
        QVExpression* root = nullptr;
        uint32_t status = tokenizer->ParseExpression(false, false, root);
        parsed.reset(root);
        if (status != 1) return "error:" + ErrorCodesOf(ErrorText(*gQVParseErrors));
        auto property = dynamic_cast<QVProperty*>(root);
        if (property == nullptr) return "not a property";
        return Describe(*property);
    }

    // The reference read on its own as "set" reads it: as if "the" had come before.
    std::string ParseReference(const char* text) {
        Start(text);
        auto property = new QVProperty;
        parsed.reset(property);
        if (property->Parse(*tokenizer, true) != 1)
            return "error:" + ErrorCodesOf(ErrorText(*gQVParseErrors));
        return Describe(*property);
    }

    QVProperty* Property() { return dynamic_cast<QVProperty*>(parsed.get()); }

    std::string Describe(QVProperty& property) {
        std::string text = std::to_string(property.GetPropertyId());
        if (property.GetFunctionId() != 0)
            text += " function " + std::to_string(property.GetFunctionId());
        if (property.GetCountKind() != 0) {
            text += " count " + std::to_string(property.GetCountKind());
            if (property.GetCountOuterKind() != 0)
                text += " in " + std::to_string(property.GetCountOuterKind());
        }
        if (property.IsEffective()) text += " effective";
        if (property.GetCustomName() != nullptr)
            text += " custom " + Utf8(QVNameGetString(property.GetCustomName()));
        if (property.GetKey() != nullptr) text += " key";
        if (property.GetVariable() != nullptr) {
            QVVariable* variable = property.GetVariable()->GetVariable(*context);
            text += " variable " + (variable != nullptr ? Utf8(QVNameGetString(variable->GetName()))
                                                        : std::string("?"));
        }
        if (property.GetTarget() != nullptr) text += " of";
        return text;
    }

    // What the lines run as a handler put, or the codes of the errors they raised.
    std::string Outcome(const std::string& lines) {
        std::string result = Run(lines);
        if (result.rfind("error:", 0) == 0) return "error " + ErrorCodesOf(result.substr(6));
        if (result.rfind("parse:", 0) == 0) return "parse " + ErrorCodesOf(result.substr(6));
        return result;
    }

    QVTestObject object;
    QVHandlerList handlers;
    std::unique_ptr<QVTokenizer> tokenizer;
    std::unique_ptr<QVExpression> parsed;
};

struct Case {
    const char* text;
    const char* outcome;
};

TEST_F(PropertyTest, ParsedForms) {
    const Case cases[] = {
        // Global properties, synonyms sharing their id.
        {"the itemDelimiter", "13"},
        {"the itemdel", "13"},
        {"the lineDelimiter", "15"},
        {"itemDelimiter", "13"},
        {"the engine folder", "625"},
        {"the home folder", "629"},
        {"the dragData[\"text\"]", "118 key"},
        {"the tool", "147"},
        {"the tool()", "147"},
        // Both scopes: global unless "of" follows.
        {"the textFont", "298"},
        {"the textFont of field 1", "298 of"},
        {"the effective textFont of field 1", "298 effective of"},
        {"the textStyle", "661"},
        {"the textStyle of field 1", "661 of"},
        // Object properties, with a key, in parentheses, of text chunks.
        {"the rect of button 1", "264 of"},
        {"the textStyle[\"bold\"] of field 1", "661 key of"},
        {"the name(button 1)", "217 of"},
        {"the textFont of line 2 of field 1", "298 of"},
        {"the mark of card 1", "403 of"},
        // Names, ids and owners with an adjective.
        {"the long name of button 1", "220 of"},
        {"the short name of me", "218 of"},
        {"the abbreviated name of me", "219 of"},
        {"the short id of this card", "222 of"},
        {"the abbrev id of me", "223 of"},
        {"the long id of me", "224 of"},
        {"the short owner of me", "358 of"},
        {"the abbreviated owner of me", "359 of"},
        {"the long owner of me", "360 of"},
        // Functions modified by adjectives.
        {"the long date", "3 function 50"},
        {"the short time", "1 function 238"},
        {"the abbr date", "2 function 50"},
        {"the internet date", "4 function 50"},
        {"the english date", "1006 function 50"},
        {"the system date", "2007 function 50"},
        {"the long system date", "2003 function 50"},
        {"the long english time", "1003 function 238"},
        {"the long internet date", "4 function 50"},
        {"the working screenRect", "1008 function 187"},
        {"the working screenRects", "1003 function 187"},
        {"the long milliseconds", "3 function 129"},
        {"the long seconds", "3 function 192"},
        {"the long ticks", "3 function 237"},
        {"the long files", "3 function 70"},
        {"the long folders", "3 function 54"},
        {"the short monthNames", "1 function 131"},
        {"the long weekdayNames", "3 function 256"},
        {"the long dateFormat", "3 function 51"},
        // A chunk word that stands for a property after "the".
        {"the url of widget 1", "662 of"},
        // Custom properties and properties named by a variable.
        {"the uCount of me", "361 custom uCount of"},
        {"the uSet[\"uKey\"] of me", "361 custom uSet key of"},
        // Counting.
        {"the number of buttons", "226 count 50 of"},
        {"the number of card buttons of card 2", "226 count 50 in 46 of"},
        {"the number of lines of x", "226 count 61 of"},
        // "number" of an object is its number, not a count.
        {"the number of card 1", "226 of"},
        // A property word with nothing to belong to stands for a variable of that name.
        {"name", "217 variable name"},
        {"number[2]", "226 variable number"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Parse(c.text), c.outcome) << c.text;
}

TEST_F(PropertyTest, VariableNamedProperty) {
    Declare("tProp", "textFont");
    EXPECT_EQ(Parse("the tProp of field 1"), "362 variable tProp of");
    EXPECT_EQ(Parse("the tProp[1] of field 1"), "362 variable tProp of");
    // Without "of" it is no property: after "the" a call of a function handler.
    EXPECT_EQ(Parse("the tProp"), "not a property");
}

TEST_F(PropertyTest, ParseErrors) {
    const Case cases[] = {
        {"the internet time", "error:122"},
        {"the internet files", "error:122"},
        {"the english screenRect", "error:122"},
        {"the screenRect", "not a property"},
        {"the long length", "error:144"},
        {"the english owner of me", "error:144"},
        {"the long", "error:146"},
        {"the long of", "error:145"},
        {"the long zzz", "error:145"},
        {"the long textFont", "error:292"},
        {"the english name of me", "error:292"},
        {"the engine", "error:146"},
        {"the engine stack", "error:145"},
        {"the effective", "error:295"},
        {"the tool (", "error:125"},
        {"the dragData[1", "error:443"},
        {"the dragData[", "error:114 442"},
        {"the textFont of", "error:41 290"},
        {"the name(button 1", "error:125"},
        {"the textStyle[1 of field 1", "error:291"},
        // Counting text needs something to count in; object counts do not.
        {"the number of lines", "error:293"},
        {"the number of lines x", "error:298"},
        {"the number of card", "error:294"},
        {"the number of marked buttons", "error:294"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Parse(c.text), c.outcome) << c.text;
    // A property word that parses as no reference is its own name, unless "the" came first or
    // variables must be declared.
    EXPECT_EQ(Parse("long"), "not a property");
    gQVExplicitVariables = 1;
    EXPECT_EQ(Parse("name"), "error:297");
    EXPECT_EQ(Parse("long"), "error:146");
    gQVExplicitVariables = 0;
    // After "the", a word that is no keyword is tried silently: a function handler's call
    // takes what the reference could not.
    EXPECT_EQ(Parse("the uSet[1 of me"), "not a property");
}

TEST_F(PropertyTest, ReferencesReadOnTheirOwn) {
    const Case cases[] = {
        {"itemDelimiter", "13"},
        {"the", "error:296"},
        {"+", "error:296"},
        {"", "error:295"},
        {"marked of card 1", "403 of"},
        {"uSet[1 of me", "error:291"},
        {"uCount of me", "361 custom uCount of"},
        {"url of widget 1", "662 of"},
        // Without "of", a word that is no keyword names nothing; no error is added for it.
        {"uCount", "error:"},
        {"\"uCount\" of me", "error:"},
        // "the" counts as read: an object property takes what follows as its target.
        {"name me", "217 of"},
        {"name", "error:41 290"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseReference(c.text), c.outcome) << c.text;
}

TEST_F(PropertyTest, ChunkWordTable) {
    EXPECT_EQ(QVPropertyMatchChunkWord(kQVKeywordClassChunk, kQVChunkKindUrl), 662u);
    EXPECT_EQ(QVPropertyMatchChunkWord(kQVKeywordClassChunk, kQVChunkKindLine), 0u);
    EXPECT_EQ(QVPropertyMatchChunkWord(kQVKeywordClassProperty, kQVChunkKindUrl), 0u);
    ASSERT_NE(QVPropertyChunkWordName(662), nullptr);
    EXPECT_STREQ(QVPropertyChunkWordName(662), "url");
    EXPECT_EQ(QVPropertyChunkWordName(661), nullptr);
    // Without "the" the word url starts a url chunk.
    EXPECT_EQ(Parse("url \"file:x\""), "not a property");
}

TEST_F(PropertyTest, RunTimeNames) {
    const struct {
        const char* value;
        uint32_t id;
        const char* custom;
        const char* key;
    } cases[] = {
        {"textFont", 298, "", ""},
        {" textfont ", 298, "", ""},
        {"textStyle[bold]", 661, "", "bold"},
        {"textStyle[\"bold\"]", 661, "", "bold"},
        {"uCount", 361, "uCount", ""},
        {"uSet[uKey]", 361, "uSet", "uKey"},
        {"uSet[\"a[b]\"]", 361, "uSet", "a[b]"},
        {"uSet[]", 361, "uSet", ""},
        // Not one property word: a custom property of that name.
        {"textFont textSize", 361, "textFont textSize", ""},
        {"the", 361, "the", ""},
        {"x]", 361, "x]", ""},
    };
    Declare("tProp", "");
    ASSERT_EQ(Parse("the tProp of me"), "362 variable tProp of");
    QVVariable* variable = Property()->GetVariable()->GetVariable(*context);
    ASSERT_NE(variable, nullptr);
    for (const auto& c : cases) {
        Owned<QVStringRef> value(Text(c.value));
        ASSERT_TRUE(variable->SetValue(value));
        uint32_t id = 0;
        QVNameRef custom = nullptr, key = nullptr;
        ASSERT_TRUE(Property()->ResolveName(*context, id, custom, key)) << c.value;
        EXPECT_EQ(id, c.id) << c.value;
        EXPECT_EQ(custom != nullptr ? Utf8(QVNameGetString(custom)) : "", c.custom) << c.value;
        EXPECT_EQ(key != nullptr ? Utf8(QVNameGetString(key)) : "", c.key) << c.value;
        if (custom != nullptr) QVValueRelease(custom);
        if (key != nullptr) QVValueRelease(key);
    }
    // A custom property's own name and key.
    ASSERT_EQ(Parse("the uSet[\"uKey\"] of me"), "361 custom uSet key of");
    uint32_t id = 0;
    QVNameRef custom = nullptr, key = nullptr;
    ASSERT_TRUE(Property()->ResolveName(*context, id, custom, key));
    EXPECT_EQ(id, 361u);
    EXPECT_EQ(Utf8(QVNameGetString(custom)), "uSet");
    EXPECT_EQ(Utf8(QVNameGetString(key)), "uKey");
    QVValueRelease(custom);
    QVValueRelease(key);
}

TEST_F(PropertyTest, ReadingAndSetting) {
    const Case cases[] = {
        // The settings of the running handler's context.
        {" put the itemDelimiter & the lineDelimiter & \"|\"", ",\n|\n"},
        {" set the itemDelimiter to \";\"\n put item 2 of \"a;b;c\" && the itemDel", "b ;\n"},
        {" set itemDel to \"::\"\n put the number of items of \"a::b::c\"", "3\n"},
        {" set the lineDelimiter to \"|\"\n put line 2 of \"a|b\"", "b\n"},
        {" set the itemDelimiter relative \"-\"\n put item 1 of \"x-y\"", "x\n"},
        // A property word without "of" is a variable.
        {" put 5 into number\n put number + 1", "6\n"},
        {" put number", "number\n"},
        // Counting.
        {" put the number of words of \"a b c\" + 1", "4\n"},
        {" put the number of elements of x", "0\n"},
        // Objects are counted in the default stack, which the object model gives.
        {" put the number of buttons", "error 91 465 241"},
        // Custom properties of the object the handler runs in: one never set reads empty, one
        // set reads back, in the current set or in a set named with the key; a text chunk
        // has none.
        {" put the uCount of me", "\n"},
        {" put the uSet[\"uKey\"] of me", "\n"},
        {" set the uCount of me to 4\n put the uCount of me", "4\n"},
        {" set the uSet[\"uKey\"] of me to 5\n put the uSet[\"uKey\"] of me & the uKey of me",
         "5\n"},
        {" put the uCount of line 1 of me", "error 90 456 465 241"},
        {" set the uCount of line 1 of me to 1", "error 90 449 535 241"},
        // Properties the object has no row for, and of text inside an object without text.
        {" put the hilite of me", "error 348 456 465 241"},
        {" put the textFont of line 1 of me", "error 94 83 456 465 241"},
        {" set the hilite of me to 1", "error 361 449 535 241"},
        // A property of a chunk that names no object.
        {" put the textFont of field 1", "error 91 456 465 241"},
        {" put \"textFont\" into tProp\n put the tProp of line 1 of me", "error 94 83 456 465 241"},
        {" put \"uFoo\" into tProp\n put the tProp of line 1 of me", "error 90 456 465 241"},
        // Keys and names that fail to evaluate.
        {" put the uSet[nothere()] of me", "error 219 422 456 465 241"},
        {" put the dragData[nothere()]", "error 219 422 465 241"},
        // Globals without a row, or without a setter.
        {" put the zrqLibraryMapping[\"text\"]", "error 456 465 241"},
        {" set the scriptExecutionErrors to 1", "error 448 535 241"},
        // Functions modified by an adjective cannot be assigned.
        {" set the long date to 1", "error 448 535 241"},
        // Nor can counts.
        {" set the number of lines of x to 1", "error 449 535 241"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Outcome(c.text), c.outcome) << c.text;
}

TEST_F(PropertyTest, PropertyWordsAsVariables) {
    ScriptObject script;
    Compile(script,
            "on test\n put 5 into number\n increment number\n put number\n"
            " put 1 into name[\"a\"]\n put name[\"a\"] + 1\nend test\n"
            "on increment @v\n add 1 to v\nend increment\n");
    EXPECT_EQ(Send(script, "test"), kQVExecStatusNormal) << Errors();
    EXPECT_EQ(Output(), "6\n2\n");
}

TEST_F(PropertyTest, ContextSettingsLastForTheHandler) {
    ScriptObject script;
    Compile(script,
            "on test\n set the itemDelimiter to \";\"\n inner\n put the itemDelimiter\nend test\n"
            "on inner\n put the itemDelimiter\n set the itemDelimiter to \"#\"\nend inner\n");
    EXPECT_EQ(Send(script, "test"), kQVExecStatusNormal) << Errors();
    EXPECT_EQ(Output(), ",\n;\n");
}

TEST_F(PropertyTest, SetClearsTheResult) {
    ScriptObject script;
    Compile(script,
            "on test\n f\n put the result\n set the itemDel to \";\"\n put the result & \"|\"\n"
            "end test\non f\n return 1\nend f\n");
    EXPECT_EQ(Send(script, "test"), kQVExecStatusNormal) << Errors();
    EXPECT_EQ(Output(), "1\n|\n");
}

TEST_F(PropertyTest, WorkingScreenRectsAreTheScreensWorkingAreas) {
    // Without screens of its own the display answers for its one neutral screen.
    const Case cases[] = {
        {" put the working screenRect", "0,0,1024,768\n"},
        {" put the working screenRects", "0,0,1024,768\n"},
        {" put the effective working screenRect", "0,0,1024,768\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Outcome(c.text), c.outcome) << c.text;
}

TEST_F(PropertyTest, ErrorsAtTheReferencesPosition) {
    gQVExecErrors->Clear();
    ScriptObject script;
    Compile(script, "on test\n put 1 & the hilite of me\nend test\n");
    EXPECT_EQ(Send(script, "test"), kQVExecStatusError);
    // The object's table reports at line 0; the reference at its own position, the operator
    // and the statement at the statement's again.
    EXPECT_EQ(Errors(), "348,0,0\n456,2,14\n119,2,1\n465,2,1\n241,2,1,test");
}

}  // namespace
