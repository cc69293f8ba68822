// The conformance external's handlers, called as the engine calls them, against the small host.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "externals/sdk/xj.h"
#include "tests/externals/mini_host.h"

// Declared by hand with C linkage so the tests can call the entry points directly. Such symbols
// carry no parameter types, so a signature changed in the external has to be changed here too; the
// linker would not report a mismatch.
extern "C" const QVExternalInfo* QVExternalDescribe(void);
extern "C" bool QVExternalInitialize(const QVExternalInterface* interface);
extern "C" void QVExternalFinalize(void);

namespace {

HostValue T(const std::string& text) {
    return HostValue::Text(text);
}

// GoogleTest builds a new fixture object for each test, so host_ starts afresh and no test depends
// on another. A failed assertion in SetUp skips the test body, but TearDown still runs.
class ProbeTest : public ::testing::Test {
protected:
    ProbeTest() {
        // The pointer is kept so that tests can read the object's reference count after a call; a
        // count of 1 means that the handles taken on it have been given back.
        me_ = host_.AddObject("button \"Go\"");
        host_.me = me_;
        host_.default_stack = host_.AddObject("stack \"Probe\"");
        host_.default_card = host_.AddObject("card \"One\"");
    }
    void SetUp() override { ASSERT_TRUE(QVExternalInitialize(host_.Table())); }
    void TearDown() override { QVExternalFinalize(); }

    // Texts become value parameters; a cell becomes a reference to that script variable.
    struct Argument {
        // The constructors are implicit so that one braced list can mix texts and cells. A set
        // cell decides that the argument goes in by reference; otherwise value is passed.
        Argument(const char* text) : value(T(text)) {}
        Argument(std::string text) : value(T(text)) {}
        Argument(HostValue given) : value(std::move(given)) {}
        Argument(HostCell variable) : cell(std::move(variable)) {}
        HostValue value;
        HostCell cell;
    };

    // Finds the handler's row by name, where kind 0 ends the table, and calls it directly with the
    // wrapped arguments. The pair holds the handler's return value and its result as text, which
    // on failure is the error message.
    std::pair<bool, std::string> Call(const char* name, std::vector<Argument> arguments) {
        const QVExternalHandler* row = QVExternalDescribe()->handlers;
        while (row->kind != 0 && strcmp(row->name, name) != 0)
            ++row;
        EXPECT_NE(row->kind, 0u) << name;
        std::vector<__QVVariable*> argv;
        for (Argument& argument : arguments)
            argv.push_back(argument.cell ? host_.MakeReference(argument.cell)
                                         : host_.MakeValue(argument.value));
        __QVVariable* result = host_.MakeValue(T(""));
        bool ok = row->handler(argv.data(), static_cast<uint32_t>(argv.size()), result);
        return {ok, ShowVariable(result)};
    }

    // Keeps two kinds of error apart. A handler that returns false gives "failed: " and its
    // message, while one that succeeds with a code as its answer gives the bare text: compare
    // "error 32" from zqprobeEval with "failed: error 32" from zqprobeDo.
    std::string Answer(const char* name, std::vector<Argument> arguments) {
        auto [ok, text] = Call(name, std::move(arguments));
        return ok ? text : "failed: " + text;
    }

    MiniHost host_;
    QVExternalObject* me_;
};

TEST_F(ProbeTest, TableIsInItsOrder) {
    const char* const names[] = {"zqprobeEcho",  "zqprobeRaise", "zqprobeFetch",
                                 "zqprobeStore", "zqprobeKeys",  "zqprobeContext",
                                 "zqprobeEval",  "zqprobeDo",    "zqprobeProperty",
                                 "zqprobeSend",  "zqprobePost",  "zqprobeWait"};
    // One letter for each name above, by position: the C at index 1 asks for kind 1 from
    // zqprobeRaise, and any other letter, such as the F at index 0, for kind 2.
    const char* kinds = "FCFCFFFCFFCF";
    const QVExternalInfo* info = QVExternalDescribe();
    EXPECT_STREQ(info->name, "zqprobe");
    for (size_t i = 0; i < 12; ++i) {
        EXPECT_STREQ(info->handlers[i].name, names[i]);
        EXPECT_EQ(info->handlers[i].kind, kinds[i] == 'C' ? 1u : 2u) << names[i];
    }
    EXPECT_EQ(info->handlers[12].kind, 0u);
}

TEST_F(ProbeTest, EchoAndRaise) {
    EXPECT_EQ(Answer("zqprobeEcho", {"ab"}), "ab|false|1");
    EXPECT_EQ(Answer("zqprobeEcho", {"ab", "2", "true", "GREEN"}), "abab|true|2");
    EXPECT_EQ(Answer("zqprobeEcho", {"ab", "two"}), "failed: parameter 'pCount' is not a number");
    EXPECT_EQ(Answer("zqprobeEcho", {"a", "1", "false", "mauve"}),
              "failed: unknown enum element passed to parameter 'pColour'");
    EXPECT_EQ(Answer("zqprobeEcho", {}), "failed: invalid number of parameters");
    EXPECT_EQ(Answer("zqprobeRaise", {"no %s here"}), "failed: no %s here");
}

TEST_F(ProbeTest, FetchShowsEachType) {
    // Keys 1 and 3 without a 2. Option 20 lists the elements by ascending key for keys 1 to 3, but
    // answers an error for this array.
    HostValue nested = HostValue::Array({{"1", "x"}, {"3", "y"}});
    struct Case {
        int option;
        HostValue value;
        std::string answer;
    };
    // Errors are answers here, not failures. With XJ_WINDOWS_FORM set, options 17 to 21 are
    // expected to answer 16387, as option 3 does in both forms. Without it, 18 and 19 show bytes
    // in hexadecimal: 0xE9 becomes the UTF-8 pair C3A9, and "ab" comes out as 6162.
    const Case cases[] = {
        {1, T("TRUE"), "true"},
        {2, T("0x1F"), "31"},
        {2, T("1.5"), "error 11"},
        {4, T("0.5"), "0.5"},
        {6, T("text"), "text"},
        {5, T("a b"), "a b"},
        {8, T("\xE9"), "\xE9"},
        {10, T("w"), "w"},
        {16, HostValue::Array({{"a", "1"}, {"b", "2"}}), "2"},
        {16, T("t"), "error 14"},
        {22, T("x"), "x"},
        {22, T("xy"), "error 16393"},
        {3, T("1"), "error 16387"},
        {17, T("2.5"), XJ_WINDOWS_FORM ? "error 16387" : "2.5"},
        {18, T("\xE9"), XJ_WINDOWS_FORM ? "error 16387" : "C3A9"},
        {19, T("ab"), XJ_WINDOWS_FORM ? "error 16387" : "6162"},
        {20, HostValue::Array({{"2", "b"}, {"1", "a"}, {"3", "c"}}),
         XJ_WINDOWS_FORM ? "error 16387" : "a,b,c"},
        {20, nested, XJ_WINDOWS_FORM ? "error 16387" : "error 16394"},
        {21, HostValue::Array({{"b", "2"}, {"a", "1"}}),
         XJ_WINDOWS_FORM ? "error 16387" : "a=1,b=2"},
    };
    for (const Case& c : cases) {
        HostCell cell = host_.NewCell(c.value);
        EXPECT_EQ(Answer("zqprobeFetch", {std::to_string(c.option), cell}), c.answer)
            << c.option << " " << c.value.Show();
    }
}

TEST_F(ProbeTest, StoreAndKeysChangeTheScriptsArray) {
    HostCell array = host_.NewCell();
    // The cell goes in as a reference, so the store shows in the script's own array. The levels a
    // and b are made on the way, and the next store finds them and adds d beside c.
    EXPECT_EQ(Answer("zqprobeStore", {array, "a/b/c", "v"}), "");
    EXPECT_EQ(Answer("zqprobeStore", {array, "a/b/d", "w"}), "");
    EXPECT_EQ(Answer("zqprobeStore", {array, "top", "t"}), "");
    EXPECT_EQ(array->Show(), "{a:{b:{c:v,d:w}},top:t}");
    EXPECT_EQ(Answer("zqprobeKeys", {array, ""}), "2:a,top");
    EXPECT_EQ(Answer("zqprobeKeys", {array, "a/b"}), "2:c,d");
    EXPECT_EQ(Answer("zqprobeKeys", {array, "a/x"}), "0:");
    // "top" holds a text, so a path cannot go through it: the store is refused and does not
    // replace the text.
    EXPECT_EQ(Answer("zqprobeStore", {array, "top/x", "v"}), "failed: error 14");
    EXPECT_EQ(Answer("zqprobeKeys", {array, "top"}), "error 14");
}

TEST_F(ProbeTest, ContextAnswers) {
    *host_.it = T("it text");
    *host_.result = T("result text");
    host_.target = host_.AddObject("field \"Name\"");
    struct Case {
        const char* what;
        const char* answer;
    };
    const Case cases[] = {
        {"it", "it text"},
        {"result", "result text"},
        {"me", "button \"Go\""},
        {"target", "field \"Name\""},
        {"item", ","},
        {"line", "\n"},
        {"case", "false"},
        {"octals", "false"},
        {"whole", "true"},
        {"stack", "stack \"Probe\""},
        {"card", "card \"One\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Answer("zqprobeContext", {c.what}), c.answer) << c.what;
    EXPECT_EQ(me_->references, 1u);
}

TEST_F(ProbeTest, EvaluateExecuteAndProperties) {
    host_.expressions["1 + 1"] = HostValue::Number(2);
    EXPECT_EQ(Answer("zqprobeEval", {"1 + 1"}), "2");
    EXPECT_EQ(Answer("zqprobeEval", {"1 +"}), "error 32");
    EXPECT_EQ(Answer("zqprobeDo", {"beep"}), "");
    EXPECT_EQ(Answer("zqprobeDo", {"fail now"}), "failed: error 32");

    QVExternalObject* stack = host_.AddObject("stack \"Probe\"");
    EXPECT_EQ(Answer("zqprobeProperty", {"stack \"Probe\"", "short name", ""}), "stack \"Probe\"");
    // A fourth parameter sets the property and the answer is its value; with three it is read. The
    // later read of uColour gives red again, which shows that the set reached the object.
    EXPECT_EQ(Answer("zqprobeProperty", {"stack \"Probe\"", "uColour", "", "red"}), "red");
    EXPECT_EQ(Answer("zqprobeProperty", {"stack \"Probe\"", "uSet", "k", "v"}), "v");
    EXPECT_EQ(stack->property_sets["uSet"]["k"], "v");
    EXPECT_EQ(Answer("zqprobeProperty", {"stack \"Probe\"", "uColour", ""}), "red");
    EXPECT_EQ(Answer("zqprobeProperty", {"stack \"None\"", "uColour", ""}), "error 18");
    EXPECT_EQ(stack->references, 1u);
}

// The third parameter has one letter for each argument to deliver, and the values follow it. In
// the first case c keeps just the first character of "xyz"; in the second x takes no value, so
// "xi" with the one value 4 delivers two arguments, and 4 goes to i. The status set on the card
// comes back as another code: 3 as 32, 4 as 33 and 5 as 31.
TEST_F(ProbeTest, SendConvertsByLetterAndReportsTheStatus) {
    QVExternalObject* card = host_.AddObject("card 1");
    struct Case {
        uint32_t status;
        std::vector<Argument> arguments;
        const char* answer;
        std::vector<std::string> received;
    };
    std::vector<Case> cases;
    cases.push_back(
        {0, {"card 1", "m", "irbc", "7", "2.5", "true", "xyz"}, "0", {"7", "2.5", "true", "x"}});
    cases.push_back({0, {"card 1", "m", "xi", "4"}, "0", {"", "4"}});
    cases.push_back({0, {"card 1", "m", ""}, "0", {}});
    cases.push_back({0, {"card 1", "m", "ztuw", "a", "b", "c", "d"}, "0", {"a", "b", "c", "d"}});
    cases.push_back({3, {"card 1", "m", "z", "a"}, "32", {"a"}});
    cases.push_back({4, {"card 1", "m", ""}, "33", {}});
    cases.push_back({5, {"card 1", "m", ""}, "31", {}});
    if (!XJ_WINDOWS_FORM)
        cases.push_back({0, {"card 1", "m", "NSD", "1.5", "s", "d"}, "0", {"1.5", "s", "d"}});
    for (Case& c : cases) {
        card->send_status = c.status;
        // Cleared before each send so that the count below belongs to this case alone; the message
        // arrives once even when the status is not zero.
        host_.delivered.clear();
        EXPECT_EQ(Answer("zqprobeSend", c.arguments), c.answer);
        ASSERT_EQ(host_.delivered.size(), 1u);
        EXPECT_EQ(host_.delivered[0].arguments, c.received);
    }
    EXPECT_EQ(Answer("zqprobeSend", {"card 9", "m", ""}), "18");
    EXPECT_EQ(card->references, 1u);
}

TEST_F(ProbeTest, PostedTicksArriveAfterTheHandlerInOrder) {
    EXPECT_EQ(Answer("zqprobePost", {"zqprobeTicked", "3", "0"}), "");
    // The worker's posts are read on this thread; the three ticks and the release of its
    // handle of me wait on the safe-point queue.
    while (host_.QueuedCount() < 4)
        host_.ServeOrdinary();
    EXPECT_TRUE(host_.delivered.empty());
    host_.RunPending();
    ASSERT_EQ(host_.delivered.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(host_.delivered[i].object, "button \"Go\"");
        EXPECT_EQ(host_.delivered[i].message, "zqprobeTicked");
        EXPECT_EQ(host_.delivered[i].arguments,
                  (std::vector<std::string>{"tick", std::to_string(i + 1)}));
    }
    // Has to come after RunPending, because the release of the worker's handle is itself a queued
    // entry and the count includes that handle until then.
    EXPECT_EQ(me_->references, 1u);
}

TEST_F(ProbeTest, WaitBrokenByItsWorker) {
    // A break during the run: the ticks are delivered inside the wait.
    EXPECT_EQ(Answer("zqprobeWait", {"20", "2"}), "broken");
    ASSERT_EQ(host_.delivered.size(), 2u);
    EXPECT_EQ(host_.delivered[1].message, "zqprobeTick");
    EXPECT_EQ(host_.delivered[1].arguments, std::vector<std::string>{"2"});
    // A break kept from before the run: the ticks wait for the next safe point.
    host_.delivered.clear();
    EXPECT_EQ(Answer("zqprobeWait", {"0", "2"}), "broken");
    EXPECT_TRUE(host_.delivered.empty());
    host_.RunPending();
    EXPECT_EQ(host_.delivered.size(), 2u);
    EXPECT_EQ(me_->references, 1u);
}

}  // namespace
