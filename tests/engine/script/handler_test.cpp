// Handler lists and handlers: compiling scripts, finding and listing handlers, binding
// parameters, running statements, recursion, declarations and calls.
#include <gtest/gtest.h>

#include "engine/script/debug_state.h"

#include "engine/platform/display.h"

#include "engine/objects/deferred_actions.h"
#include "engine/objects/message_path.h"

#include <memory>
#include <string>

#include "engine/script/container.h"
#include "engine/script/declarations.h"
#include "engine/script/handler.h"
#include "engine/script/parameter.h"
#include "engine/script/statement.h"
#include "engine/script/tokenizer.h"
#include "engine/script/variable.h"
#include "script_object.h"
#include "tests/engine/objects/test_object.h"

namespace {

class HandlerTest : public ScriptRunTest {
protected:
    // The parse errors of a script that does not compile, "" when it compiles.
    std::string ParseErrors(const char* script) {
        ScriptObject object;
        if (object.Compile(script)) return "";
        return ErrorText(*gQVParseErrors);
    }
};

TEST_F(HandlerTest, KindsAndNames) {
    ScriptObject object;
    Compile(object,
            "on a\nend a\nfunction b\nend b\ngetprop c\nend c\nsetprop d\nend d\n"
            "before e\nend e\nafter f\nend f\ncommand g\nend g\nprivate function h\nend h\n"
            "private on i\nend i\n");
    const struct {
        uint32_t kind;
        uint32_t count;
    } kinds[] = {{kQVHandlerKindMessage, 3}, {kQVHandlerKindFunction, 2},
                 {kQVHandlerKindGetProp, 1}, {kQVHandlerKindSetProp, 1},
                 {kQVHandlerKindBefore, 1},  {kQVHandlerKindAfter, 1}};
    for (const auto& k : kinds)
        EXPECT_EQ(object.handlers.GetHandlerCount(k.kind), k.count) << k.kind;
    QVHandler* handler;
    ASSERT_EQ(object.handlers.FindHandler(kQVHandlerKindFunction, QVNAME("H"), handler),
              kQVExecStatusNormal);
    EXPECT_TRUE(handler->IsPrivate());
    EXPECT_EQ(handler->GetFirstLine(), 15);
    EXPECT_EQ(handler->GetEndLine(), 16);
    EXPECT_EQ(object.handlers.FindHandler(kQVHandlerKindMessage, QVNAME("b"), handler),
              kQVExecStatusNotFound);
    ASSERT_EQ(object.handlers.FindHandler(kQVHandlerKindGetProp, QVNAME("c"), handler),
              kQVExecStatusNormal);
    EXPECT_TRUE(handler->IsPropertyHandler());
}

TEST_F(HandlerTest, FirstDefinitionWins) {
    ScriptObject object;
    Compile(object,
            "on mouseUp\n put 1\nend mouseUp\non MOUSEUP\n put 2\nend MOUSEUP\n"
            "function mouseUp\n return 3\nend mouseUp\n");
    EXPECT_EQ(object.handlers.GetHandlerCount(kQVHandlerKindMessage), 1u);
    EXPECT_EQ(object.handlers.GetHandlerCount(kQVHandlerKindFunction), 1u);
    EXPECT_EQ(Send(object, "mouseup"), kQVExecStatusNormal);
    EXPECT_EQ(Output(), "1\n");
}

TEST_F(HandlerTest, FindsHandlersAmongMany) {
    std::string script;
    for (int i = 0; i < 200; ++i) {
        std::string name = "h" + std::to_string((i * 37) % 200);
        script += "on " + name + "\n put \"" + name + "\"\nend " + name + "\n";
    }
    ScriptObject object;
    Compile(object, script.c_str());
    for (int i = 0; i < 200; i += 7) {
        std::string name = "H" + std::to_string(i);
        s_output.clear();
        EXPECT_EQ(Send(object, name.c_str()), kQVExecStatusNormal) << name;
        EXPECT_EQ(Output(), "h" + std::to_string(i) + "\n");
    }
    EXPECT_EQ(Send(object, "h200"), kQVExecStatusNotHandled);
}

// Lookups remember the handler found last and the names a script has: each answer must follow
// the script as it is compiled again.
TEST_F(HandlerTest, LookupsFollowTheScriptCompiledAgain) {
    ScriptObject object;
    Compile(object, "on a\n put 1\nend a\non c\nend c\n");
    QVHandler* first;
    ASSERT_EQ(object.handlers.FindHandler(kQVHandlerKindMessage, QVNAME("a"), first),
              kQVExecStatusNormal);
    QVHandler* found = nullptr;
    ASSERT_EQ(object.handlers.FindHandler(kQVHandlerKindMessage, QVNAME("A"), found),
              kQVExecStatusNormal);
    EXPECT_EQ(found, first);
    EXPECT_EQ(object.handlers.FindHandler(kQVHandlerKindFunction, QVNAME("a"), found),
              kQVExecStatusNotFound);

    Compile(object, "on b\n put 2\nend b\n");
    EXPECT_EQ(object.handlers.FindHandler(kQVHandlerKindMessage, QVNAME("a"), found),
              kQVExecStatusNotFound);
    EXPECT_FALSE(object.handlers.HasHandler(kQVHandlerKindMessage, QVNAME("c")));
    EXPECT_EQ(Send(object, "b"), kQVExecStatusNormal);
    EXPECT_EQ(Send(object, "a"), kQVExecStatusNotHandled);

    Compile(object, "on a\n put 3\nend a\n");
    s_output.clear();
    EXPECT_EQ(Send(object, "a"), kQVExecStatusNormal);
    EXPECT_EQ(Output(), "3\n");
    EXPECT_TRUE(object.handlers.HasHandler(kQVHandlerKindMessage, QVNAME("A")));
}

TEST_F(HandlerTest, ParseErrors) {
    const struct {
        const char* script;
        const char* errors;
    } cases[] = {
        {"on put\nend put\n", "169,1,1,put\n165,1,1,put"},
        {"on length\nend length\n", "169,1,1,length\n165,1,1,length"},
        {"on\nend x\n", "175,1,1\n165,1,1"},
        {"on a x, x\nend a\n", "493,1,7,x\n165,1,7,x"},
        {"on a 1\nend a\n", "170,1,4,1\n165,1,4,1"},
        {"on a the\nend a\n", "170,1,4,the\n165,1,4,the"},
        {"on a\n put 1\n", "173,3,1\n165,3,1"},
        {"on a\n put 1\nend b\n", "167,3,1,b\n165,3,1,b"},
        {"on a\n put 1\nend\n", "174,3,1\n165,3,1"},
        {"on a\n else\nend a\n", "176,2,1,else\n165,2,1,else"},
        {"on a\n 3 + 4\nend a\n", "173,2,1,3\n165,2,1,3"},
        {"on a\n on b\nend a\n", "166,2,1,on\n165,2,1,on"},
        {"on a\n put 1 +\nend a\n", "114,2,6\n301,2,6\n166,2,6\n165,2,6"},
        {"private getprop x\nend x\n", "165,1,1,getprop"},
        {"global the\n", "148,1,1,the\n172,1,1,the"},
        {"on a \"unclosed\nend a\n", "268,1,4,unclosed\n165,1,4"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseErrors(c.script), c.errors) << c.script;
    // "log" is a command word that may name a handler; text outside handlers is passed over.
    EXPECT_EQ(ParseErrors("some words here\non log\nend log\n-- comment\n"), "");
}

TEST_F(HandlerTest, ListsHandlersInKindOrder) {
    ScriptObject object;
    Compile(object,
            "\n\nprivate function f\n\n\n\n\n\nend f\n\non g\n\n\n\n\n\n\n\n\nend g\n"
            "on b\nend b\n");
    QVStringRef* lines;
    uint32_t count;
    (void)object.handlers.EnumerateHandlers(*context, true, false, count, lines);
    ASSERT_EQ(count, 3u);
    EXPECT_EQ(Utf8(lines[0]), "M b 21 22");
    EXPECT_EQ(Utf8(lines[1]), "M g 11 20");
    EXPECT_EQ(Utf8(lines[2]), "PF f 3 9");
    for (uint32_t i = 0; i < count; ++i)
        QVValueRelease(lines[i]);
    QVMemoryDeallocate(lines);
    (void)object.handlers.EnumerateHandlers(*context, false, false, count, lines);
    EXPECT_EQ(count, 2u);
    for (uint32_t i = 0; i < count; ++i)
        QVValueRelease(lines[i]);
    QVMemoryDeallocate(lines);
}

TEST_F(HandlerTest, ParametersByReference) {
    ScriptObject object;
    Compile(object,
            "on test\n put 1 into v\n h v\n put v\n h v[2]\n put v[2]\n h 3\nend test\n"
            "on h @x\n add 1 to x\nend h\n");
    EXPECT_EQ(Send(object, "test"), kQVExecStatusError);
    // A literal has no container to bind: 242 at the line before the handler's.
    EXPECT_EQ(Output(), "2\n1\n");
    EXPECT_EQ(Errors(), "242,8,1,h\n573,7,1,h\n241,7,1,test");
}

// A variable that still holds its own name is empty to a store through a parameter bound to it.
TEST_F(HandlerTest, StoresThroughReferencesToUnquotedLiterals) {
    ScriptObject object;
    Compile(object,
            "on test\n h u\n put u\n g w\n put w\nend test\n"
            "on h @x\n add 2 to x\nend h\non g @y\n put \"a\" after y\nend g\n");
    EXPECT_EQ(Send(object, "test"), kQVExecStatusNormal);
    EXPECT_EQ(Output(), "2\na\n");
}

TEST_F(HandlerTest, ParametersBeyondAndShortOfTheDeclared) {
    ScriptObject object;
    Compile(object,
            "on h a\n put paramCount() && param(0) && param(1) && param(3) && a\nend h\n"
            "on k a, b\n put paramCount() & (b is empty) & (param(2) is empty)\nend k\n");
    EXPECT_EQ(Send(object, "h", {"x", "y", "z"}), kQVExecStatusNormal);
    EXPECT_EQ(Send(object, "k", {"x"}), kQVExecStatusNormal);
    EXPECT_EQ(Output(), "3 h x z x\n1truetrue\n");
}

TEST_F(HandlerTest, PropertyHandlersAndTheirKey) {
    ScriptObject object;
    Compile(object,
            "getprop p a\n put a && paramCount()\nend p\n"
            "setprop q[k] a\n put k && a && paramCount()\nend q\n");
    EXPECT_EQ(Send(object, "p", {"key", "v"}, kQVHandlerKindGetProp), kQVExecStatusNormal);
    EXPECT_EQ(Send(object, "q", {"key", "v"}, kQVHandlerKindSetProp), kQVExecStatusNormal);
    EXPECT_EQ(Output(), "v 2\nkey v 2\n");
}

TEST_F(HandlerTest, RecursionKeepsEachCallsVariables) {
    ScriptObject object;
    Compile(object,
            "function f n\n local t\n put n into t\n if n > 0 then get f(n - 1)\n"
            " return t & \":\" & it\nend f\n"
            "on test\n put f(3)\nend test\n");
    EXPECT_EQ(Send(object, "test"), kQVExecStatusNormal);
    EXPECT_EQ(Output(), "3:2:1:0:it\n");
}

TEST_F(HandlerTest, EndlessRecursionStopsWithTheLimitError) {
    ScriptObject object;
    Compile(object, "on down n\n down n + 1\nend down\nfunction f n\n return f(n)\nend f\n");
    EXPECT_EQ(Send(object, "down", {"1"}), kQVExecStatusError);
    std::string errors = Errors();
    EXPECT_EQ(errors.substr(0, 6), "2,0,0\n") << errors.substr(0, 200);
    EXPECT_GT(gQVExecErrors->GetCount(), 3u);
    gQVExecErrors->Clear();
    EXPECT_EQ(Send(object, "f", {"1"}, kQVHandlerKindFunction), kQVExecStatusError);
    EXPECT_EQ(Errors().substr(0, 6), "2,0,0\n");
    // The guard lets go once the calls have ended.
    gQVExecErrors->Clear();
    s_output.clear();
    Compile(object, "on test\n put 1\nend test\n");
    EXPECT_EQ(Send(object, "test"), kQVExecStatusNormal);
    EXPECT_EQ(Output(), "1\n");
}

// What a call binds and reads back: parameters by reference beside ones by value, fewer or
// more passed than declared, numbers held inline and text that reads as a number, and operators
// over parameters inside a recursion that meets the limit.
TEST_F(HandlerTest, CallsBindAndReadTheirParameters) {
    const struct {
        const char* script;
        const char* output;
        const char* first_error;  // the code of the first error, none for a run that succeeds
    } cases[] = {
        {"on test\n put 1 into x\n put 2 into z\n h x, 5, z\n put x && z\nend test\n"
         "on h @a, b, @c\n add b to a\n add b to c\nend h\n",
         "6 7\n", nullptr},
        {"on test\n put 1 into x\n put 2 into z\n h x, 5, z, 9\nend test\n"
         "on h @a, b\n put paramCount() && a && b && param(3) && param(4)\nend h\n",
         "4 1 5 2 9\n", nullptr},
        // An element passed by reference reads and stores through its key; a parameter by
        // value reads back as changed.
        {"on test\n put 1 into v[2]\n h v[2], 7\n put v[2]\nend test\n"
         "on h @a, b\n add 1 to b\n put param(1) && param(2) && a\n add b to a\nend h\n",
         "1 8 1\n9\n", nullptr},
        // A parameter by reference needs a container even where nothing is passed.
        {"on test\n put 1 into x\n h x\nend test\n"
         "on h @a, b, @c\n put paramCount() & \"|\" & a & \"|\" & b & \"|\" & c & \"|\"\nend h\n",
         "", "242"},
        {"function sq n\n return n * n\nend sq\n"
         "on test\n put sq(3) && sq(\"3\") && sq(1.5) && sq(-2) && sq(\" 4 \")\nend test\n",
         "9 9 2.25 4 16\n", nullptr},
        // A number passed by value stays the caller's; the callee's copy changes alone.
        {"function inc n\n add 1 to n\n return n\nend inc\n"
         "on test\n put 4 into v\n get inc(v)\n put v && it && inc(inc(v)) && (inc(v) < 2)\n"
         "end test\n",
         "4 5 6 false\n", nullptr},
        // Text that is no number is refused by the operator; empty and written numbers read as
        // numbers and keep their text.
        {"function same n\n return n & \"/\" & (n - 0)\nend same\n"
         "on test\n put same(u) && same(empty) && same(2.50)\nend test\n",
         "", "312"},
        {"function same n\n return n & \"/\" & (n + 0)\nend same\n"
         "on test\n put same(empty) && same(2.50) && same(1e3)\nend test\n",
         "/0 2.50/2.5 1e3/1000\n", nullptr},
        {"function fib n\n if n < 2 then return n\n return fib(n - 1) + fib(n - 2)\nend fib\n"
         "on test\n put fib(15) && fib(1) && fib(0)\nend test\n",
         "610 1 0\n", nullptr},
        // A parameter read after a call of the same handler is the caller's own again.
        {"function f n\n if n < 1 then return 0\n return f(n - 1) + n * 10\nend f\n"
         "on test\n put f(4)\nend test\n",
         "100\n", nullptr},
        // A parameter named with a key beside the same one named whole, and one declared but
        // not passed.
        {"on test\n h 1, 2\n h 3\nend test\n"
         "on h a, b\n put b into a[1]\n put a[1] & \"|\" & b & \"|\" & paramCount()\nend h\n",
         "2|2|2\n||1\n", nullptr},
        // The recursion stops with the limit's error first.
        {"function g n\n return g(n + 1) + 1\nend g\non test\n put g(1)\nend test\n", "", "2"},
        {"function g n\n return (n - 1) * g(n + 1)\nend g\non test\n put g(1)\nend test\n", "",
         "2"},
    };
    for (const auto& c : cases) {
        ScriptObject object;
        Compile(object, c.script);
        s_output.clear();
        gQVExecErrors->Clear();
        EXPECT_EQ(Send(object, "test"),
                  c.first_error == nullptr ? kQVExecStatusNormal : kQVExecStatusError)
            << c.script;
        EXPECT_EQ(Output(), c.output) << c.script;
        if (c.first_error != nullptr) {
            std::string errors = Errors();
            EXPECT_EQ(errors.substr(0, errors.find(',')), c.first_error) << errors.substr(0, 200);
        }
    }
}

// An object whose own running handler can replace its script or delete it: the message
// "replaceScript" compiles the next script into a new list and releases the old one,
// "compileInPlace" tries to compile the next script into the running list and to clear it,
// and "deleteMe"
// deletes the object.
class ReplaceableObject : public QVTestObject {
public:
    ~ReplaceableObject() override {
        if (script != nullptr) script->Release();
    }

    bool Compile(const char* text) {
        auto list = new QVHandlerList;
        Owned<QVStringRef> string(Text(text));
        if (!list->ParseString(this, string)) {
            list->Release();
            return false;
        }
        if (script != nullptr) script->Release();
        script = list;
        return true;
    }

    uint32_t HandleMessage(uint32_t kind, QVNameRef name, QVParameter* parameters,
                           QVObject*) override {
        if (QVNameIsEqualToCaseless(name, QVNAME("replaceScript"))) {
            calls_at_replacement = script->GetRunningCallCount();
            return Compile(next) ? kQVExecStatusNormal : kQVExecStatusError;
        }
        if (QVNameIsEqualToCaseless(name, QVNAME("compileInPlace"))) {
            Owned<QVStringRef> string(Text(next));
            compiled_in_place = script->ParseString(this, string);
            script->Clear();
            return kQVExecStatusNormal;
        }
        if (QVNameIsEqualToCaseless(name, QVNAME("deleteMe"))) {
            delete this;
            return kQVExecStatusNormal;
        }
        QVHandler* handler;
        if (script->FindHandler(kind, name, handler) != kQVExecStatusNormal || handler->IsPrivate())
            return kQVExecStatusNotHandled;
        return RunHandler(handler, parameters);
    }

    QVHandlerList* script = nullptr;
    const char* next = "";
    bool compiled_in_place = true;
    uint32_t calls_at_replacement = 0;
};

TEST_F(HandlerTest, ScriptReplacedWhileItsHandlersRun) {
    // The old script's handler goes on after the replacement, calls its private handler again
    // (still in the old list) with a frame per call, and messages reach the new script.
    auto object = std::make_unique<ReplaceableObject>();
    ASSERT_TRUE(
        object->Compile("on test\n put \"start\"\n step 1\n put \"back\"\n probe\nend test\n"
                        "private on step n\n local tMine\n put \"old\" && n into tMine\n"
                        " if n = 1 then replaceScript\n if n < 3 then do \"step n + 1\"\n"
                        " put tMine && the paramCount && param(1)\nend step\n"))
        << Errors();
    object->next =
        "on test\n put \"new test\"\nend test\non probe\n put \"new probe\"\nend probe\n";
    EXPECT_EQ(Send(*object, "test"), kQVExecStatusNormal) << Errors();
    EXPECT_EQ(Output(), "start\nold 3 1 3\nold 2 1 2\nold 1 1 1\nback\nnew probe\n");
    // test and step 1 held the old list (freed when test ended, as the leak check sees).
    EXPECT_EQ(object->calls_at_replacement, 2u);
    EXPECT_EQ(object->script->GetRunningCallCount(), 0u);
    s_output.clear();
    EXPECT_EQ(Send(*object, "test"), kQVExecStatusNormal);
    EXPECT_EQ(Output(), "new test\n");
}

TEST_F(HandlerTest, RunningScriptIsNotCompiledInPlace) {
    auto object = std::make_unique<ReplaceableObject>();
    ASSERT_TRUE(object->Compile("on test\n compileInPlace\n put \"still here\"\nend test\n"));
    object->next = "on other\nend other\n";
    EXPECT_EQ(Send(*object, "test"), kQVExecStatusNormal) << Errors();
    EXPECT_FALSE(object->compiled_in_place);
    EXPECT_EQ(Output(), "still here\n");
    EXPECT_EQ(object->script->GetHandlerCount(kQVHandlerKindMessage), 1u);
}

TEST_F(HandlerTest, ObjectDeletedWhileItsHandlerRuns) {
    // The handler finishes its statements; its context no longer has an object, so a message
    // it sends afterwards is not handled instead of reaching freed memory.
    auto object = new ReplaceableObject;
    ASSERT_TRUE(
        object->Compile("on test\n put \"alive\"\n deleteMe\n put \"still running\"\n tellAnyone\n"
                        " put \"not reached\"\nend test\n"));
    EXPECT_EQ(Send(*object, "test"), kQVExecStatusError);
    EXPECT_EQ(Output(), "alive\nstill running\n");
    EXPECT_EQ(Errors(), "573,5,1,tellAnyone\n241,5,1,test");
}

// The same object running its own handlers directly with nothing to do after them, as the
// script runner's object does, so that a call site may keep the handler it found. Its direct
// lookups go to `lookup` when given, else to its script; "insertFront" puts `front` among the
// front scripts, after which every call takes the message path.
class DirectObject : public ReplaceableObject {
public:
    ~DirectObject() override {
        if (lookup != nullptr) lookup->Release();
    }

    QVHandler* GetDirectHandler(uint32_t kind, QVNameRef name, uint8_t&) override {
        QVHandlerList* list = lookup != nullptr ? lookup : script;
        QVHandler* handler;
        if (list == nullptr || list->FindHandler(kind, name, handler) != kQVExecStatusNormal ||
            handler->IsPrivate())
            return nullptr;
        return handler;
    }

    uint32_t HandleMessage(uint32_t kind, QVNameRef name, QVParameter* parameters,
                           QVObject* passing) override {
        if (QVNameIsEqualToCaseless(name, QVNAME("insertFront")))
            return QVMessagePathInsertScript(front, true) ? kQVExecStatusNormal
                                                          : kQVExecStatusError;
        return ReplaceableObject::HandleMessage(kind, name, parameters, passing);
    }

    static QVHandlerList* Compiled(QVObject* object, const char* text) {
        auto list = new QVHandlerList;
        Owned<QVStringRef> string(Text(text));
        EXPECT_TRUE(list->ParseString(object, string)) << ErrorText(*gQVParseErrors);
        return list;
    }

    QVHandlerList* lookup = nullptr;
    QVObject* front = nullptr;
};

TEST_F(HandlerTest, CallSitesFindTheHandlerAgainAfterAChange) {
    // The same call site runs twice; between the runs something changes which handler it
    // reaches, and the second run must reach the new one.
    struct Case {
        const char* name;
        const char* between;
        const char* expected;
    };
    const Case cases[] = {
        {"script replaced", "replaceScript", "old 1\nnew 2\n"},
        {"front script inserted", "insertFront", "old 1\nfront 2\n"},
    };
    for (const Case& c : cases) {
        ReplaceableObject front;
        ASSERT_TRUE(front.Compile("function probe n\n return \"front\" && n\nend probe\n"));
        auto object = std::make_unique<DirectObject>();
        object->front = &front;
        std::string script = std::string("on test\n repeat with i = 1 to 2\n  put probe(i)\n  ") +
                             c.between +
                             "\n end repeat\nend test\n"
                             "function probe n\n return \"old\" && n\nend probe\n";
        ASSERT_TRUE(object->Compile(script.c_str())) << c.name;
        object->next = "function probe n\n return \"new\" && n\nend probe\n";
        s_output.clear();
        EXPECT_EQ(Send(*object, "test"), kQVExecStatusNormal) << c.name << Errors();
        EXPECT_EQ(Output(), c.expected) << c.name;
        QVMessagePathRemoveScript(&front, true);
        QVMessagePurgeRemovedScripts();
    }
}

TEST_F(HandlerTest, CallSiteSharedByObjectsReachesEachOnesHandler) {
    // Two objects run one list's handler, whose call each of them answers with a handler of
    // its own.
    auto first = std::make_unique<DirectObject>();
    auto second = std::make_unique<DirectObject>();
    ASSERT_TRUE(first->Compile("on test\n put probe(1)\nend test\n"));
    second->script = first->script;
    second->script->Retain();
    first->lookup = DirectObject::Compiled(first.get(),
                                           "function probe n\n return \"first\" && n\nend probe\n");
    second->lookup = DirectObject::Compiled(
        second.get(), "function probe n\n return \"second\" && n\nend probe\n");
    for (int round = 0; round < 2; ++round) {
        s_output.clear();
        EXPECT_EQ(Send(*first, "test"), kQVExecStatusNormal) << Errors();
        EXPECT_EQ(Send(*second, "test"), kQVExecStatusNormal) << Errors();
        EXPECT_EQ(Output(), "first 1\nsecond 1\n");
    }
}

TEST_F(HandlerTest, DirectCallsBindAsCallsAlongThePath) {
    // Each script runs on an object that runs its handlers directly and on one that sends its
    // calls along the path; the call sites run three times, so that later runs bind the
    // parameters from the call site itself. Output, status and the first error must agree.
    const char* cases[] = {
        "function probe a, b\n return the paramCount & \":\" & a & \":\" & b & \":\"\n"
        "end probe\non test\n repeat with i = 1 to 3\n  put probe(i * 2)\n end repeat\n"
        "end test\n",
        "function probe a\n return the paramCount && a && param(2) && param(3) && the params\n"
        "end probe\non test\n repeat with i = 1 to 3\n  put probe(i, \"b\" & i, i - 1)\n"
        " end repeat\nend test\n",
        "on probe a, b\n put a & \"|\" & b\n put 9 into a\n return a\nend probe\n"
        "on test\n put 1 into x\n repeat 3 times\n  probe x + 1, \"t\" & x\n"
        "  put it && x\n end repeat\nend test\n",
        "function probe a\n return a\nend probe\non test\n repeat 3 times\n"
        "  put probe(1 + \"x\")\n end repeat\nend test\n",
        "function probe @a\n return a\nend probe\non test\n repeat 3 times\n"
        "  put probe(2 + 3)\n end repeat\nend test\n",
        "function deep n, s\n return deep(n + 1, s)\nend deep\non test\n"
        " repeat 3 times\n  put deep(1, \"text\")\n end repeat\nend test\n",
    };
    struct Run {
        uint32_t status;
        std::string output, first_error;
    };
    auto run = [&](ReplaceableObject& object, const char* script) {
        EXPECT_TRUE(object.Compile(script)) << script;
        s_output.clear();
        gQVExecErrors->Clear();
        Run r;
        r.status = Send(object, "test");
        r.output = Output();
        std::string errors = Errors();
        r.first_error = errors.substr(0, errors.find('\n'));
        return r;
    };
    for (const char* script : cases) {
        DirectObject direct;
        ReplaceableObject along;
        Run a = run(direct, script);
        Run b = run(along, script);
        EXPECT_EQ(a.status, b.status) << script;
        EXPECT_EQ(a.output, b.output) << script;
        EXPECT_EQ(a.first_error, b.first_error) << script;
    }
}

// An object whose messages leave work for after the statement that sent them: "leaveActions"
// asks for a deferred action, "leaveError" leaves an error of the foundation pending while the
// statement succeeds; "probe" notes which of them is still pending when the next statement runs.
class LeavingObject : public QVTestObject {
public:
    bool Compile(const char* text) {
        Owned<QVStringRef> string(Text(text));
        return handlers.ParseString(this, string);
    }

    uint32_t HandleMessage(uint32_t kind, QVNameRef name, QVParameter* parameters,
                           QVObject*) override {
        if (QVNameIsEqualToCaseless(name, QVNAME("leaveActions"))) {
            QVEnginePendingActions |= kQVEngineActionRedraw;
            return kQVExecStatusNormal;
        }
        if (QVNameIsEqualToCaseless(name, QVNAME("leaveError"))) {
            (void)QVErrorThrowGeneric(QVNAME("left"));
            return kQVExecStatusNormal;
        }
        if (QVNameIsEqualToCaseless(name, QVNAME("probe"))) {
            probes += (QVEnginePendingActions & kQVEngineActionRedraw) != 0 ? "actions" : "-";
            probes += QVErrorPeek() != nullptr ? " error;" : " -;";
            return kQVExecStatusNormal;
        }
        QVHandler* handler;
        if (handlers.FindHandler(kind, name, handler) != kQVExecStatusNormal)
            return kQVExecStatusNotHandled;
        return RunHandler(handler, parameters);
    }

    QVHandlerList handlers;
    std::string probes;
};

TEST_F(HandlerTest, WhatAStatementLeavesIsSettledBeforeTheNext) {
    const struct {
        const char* script;
        const char* probes;
    } cases[] = {
        {"on test\n probe\n leaveActions\n probe\n leaveError\n probe\nend test\n", "- -;- -;- -;"},
        // Both left by one statement, and by the handler a statement called.
        {"on test\n both\n probe\nend test\non both\n leaveActions\n leaveError\nend both\n",
         "- -;"},
        {"on test\n if true then\n leaveActions\n probe\n leaveError\n probe\n end if\n"
         "end test\n",
         "- -;- -;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        LeavingObject object;
        ASSERT_TRUE(object.Compile(c.script)) << ErrorText(*gQVParseErrors);
        EXPECT_EQ(Send(object, "test"), kQVExecStatusNormal) << Errors();
        EXPECT_EQ(object.probes, c.probes);
        EXPECT_EQ(QVEnginePendingActions & kQVEngineActionRedraw, 0u);
        QVErrorReset();
    }
}

TEST_F(HandlerTest, StatusesOfStatements) {
    // An exit repeat outside any repeat fails at that statement; an exit to the top ends
    // every running handler at once with status normal.
    EXPECT_EQ(Run(" exit repeat\n put 1"), "error:241,2,1,test");
    ScriptObject object;
    Compile(object, "on test\n sub\n put 2\nend test\non sub\n exit to top\n put 1\nend sub\n");
    EXPECT_EQ(Send(object, "test"), kQVExecStatusNormal);
    EXPECT_EQ(Output(), "");
    gQVExitAll = false;
    // A form of a command not built yet fails cleanly.
    EXPECT_EQ(Run(" sort lines\n put 1"), "error:241,2,1,test");
}

TEST_F(HandlerTest, ItAndTheResult) {
    ScriptObject object;
    Compile(object,
            "on test\n plain\n put it & \"/\" & the result\n valued\n put it & \"/\" & the result\n"
            " put oops() & \"/\" & the result\n put twice(4) & \"/\" & the result\n"
            " set the numberFormat to \"0.00\"\n put twice(1/6) & \"/\" & the result\nend test\n"
            "on plain\n return 1\nend plain\non valued\n return 2 for value\nend valued\n"
            "function oops\n return \"bad\" for error\nend oops\n"
            "function twice n\n return n * 2\nend twice\n");
    EXPECT_EQ(Send(object, "test"), kQVExecStatusNormal) << Errors();
    // A returned number, and the result holding it, take the caller's number format.
    EXPECT_EQ(Output(), "it/1\n2/\n/bad\n8/8\n0.33/0.33\n");
}

TEST_F(HandlerTest, LocalsDeclaredWhileCallsNestStayApart) {
    // The outer call declares y while it runs; the calls inside it make their own y with
    // their frames.
    ScriptObject object;
    Compile(object,
            "on test\n step 1\nend test\n"
            "on step n\n do \"put n * 10 into y\"\n if n < 3 then step n + 1\n put y\nend step\n");
    EXPECT_EQ(Send(object, "test"), kQVExecStatusNormal) << Errors();
    EXPECT_EQ(Output(), "30\n20\n10\n");
}

TEST_F(HandlerTest, LocalsFirstUsedLateStartAsDeclared) {
    // A call makes its locals as they are first used: a and it are first read after the call
    // declared y, which moved its locals, and after the calls inside it ended.
    ScriptObject object;
    Compile(object,
            "on test\n step 1\nend test\n"
            "on step n\n local a = 5\n do \"put n into y\"\n if n < 3 then step n + 1\n"
            " put a & y & it\n put n into a\n put a & it\nend step\n");
    EXPECT_EQ(Send(object, "test"), kQVExecStatusNormal) << Errors();
    EXPECT_EQ(Output(), "53it\n3it\n52it\n2it\n51it\n1it\n");
}

TEST_F(HandlerTest, PrivateHandlersRunOnlyFromTheirScript) {
    ScriptObject object;
    Compile(object,
            "on test\n secret\n put concealed()\nend test\n"
            "private on secret\n put \"s\"\nend secret\n"
            "private function concealed\n return \"h\"\nend concealed\n");
    EXPECT_EQ(Send(object, "test"), kQVExecStatusNormal);
    EXPECT_EQ(Output(), "s\nh\n");
    // Only the message for "test" went through the object.
    EXPECT_EQ(object.messages, 1);
    EXPECT_EQ(Send(object, "secret"), kQVExecStatusNotHandled);
}

TEST_F(HandlerTest, CallsThatNobodyAnswers) {
    // A function nobody handles raises 219; a command nobody handles raises 573, named, at its
    // own line, also inside a block and for a function handler called as a command.
    EXPECT_EQ(Run(" put nothere()"), "error:219,2,6,nothere\n465,2,1\n241,2,1,test");
    gQVExecErrors->Clear();
    EXPECT_EQ(Run(" nobody 1\n put 1"), "error:573,2,1,nobody\n241,2,1,test");
    gQVExecErrors->Clear();
    EXPECT_EQ(Run(" if true then\n  nobody\n end if"),
              "error:573,3,1,nobody\n253,3,1\n241,2,1,test");
    gQVExecErrors->Clear();
    ScriptObject object;
    Compile(object,
            "on test\n twice 2\n put 1\nend test\nfunction twice n\n return n*2\nend twice\n");
    EXPECT_EQ(Send(object, "test"), kQVExecStatusError);
    EXPECT_EQ(Output(), "");
    EXPECT_EQ(Errors(), "573,2,1,twice\n241,2,1,test");
}

TEST_F(HandlerTest, CommandThatNobodyAnswersDoesNotPassTheMessageOn) {
    // The handler that ran is not taken for a missing one: the owner's handler of the same
    // message does not run after it.
    ScriptObject owner;
    ScriptObject child(&owner);
    Compile(owner, "on test\n put \"owner\"\nend test\n");
    Compile(child, "on test\n put \"child\"\n nobody\nend test\n");
    EXPECT_EQ(Send(child, "test"), kQVExecStatusError);
    EXPECT_EQ(Output(), "child\n");
    EXPECT_EQ(Errors(), "573,3,1,nobody\n241,3,1,test");
}

TEST_F(HandlerTest, MessagesPassToTheOwner) {
    ScriptObject owner;
    ScriptObject child(&owner);
    Compile(owner, "on hello n\n put \"owner\" && n\nend hello\non only\n put \"o\"\nend only\n");
    Compile(child,
            "on hello n\n put \"child\" && n\n pass hello\nend hello\n"
            "on test\n only\n hello 5\nend test\n");
    EXPECT_EQ(Send(child, "test"), kQVExecStatusNormal);
    EXPECT_EQ(Output(), "o\nchild 5\nowner 5\n");
    EXPECT_EQ(Send(child, "nowhere"), kQVExecStatusNotHandled);
}

TEST_F(HandlerTest, GlobalsScriptLocalsAndConstants) {
    ScriptObject first, second;
    Compile(first,
            "global gShared\nlocal sCount\nconstant kStep = 2\n"
            "on bump\n add kStep to sCount\n put sCount\n put \"a\" after gShared\nend bump\n");
    Compile(
        second,
        "on report\n global gShared\n constant kStep = 10\n put gShared && kStep\nend report\n");
    EXPECT_EQ(Send(first, "bump"), kQVExecStatusNormal);
    EXPECT_EQ(Send(first, "bump"), kQVExecStatusNormal);
    EXPECT_EQ(Send(second, "report"), kQVExecStatusNormal);
    EXPECT_EQ(Output(), "2\n4\naa 10\n");
}

TEST_F(HandlerTest, Declarations) {
    EXPECT_EQ(Run(" local x = 5, y\n put x & \",\" & y"), "5,y\n");
    EXPECT_EQ(Run(" local a = -3, b = +4, c = pi, d = \"q r\"\n put a && b && c && d"),
              "-3 4 pi q r\n");
    EXPECT_EQ(Run(" local it\n get 1\n put it"), "1\n");
    EXPECT_EQ(Run(" constant k = 7\n put k * 2"), "14\n");
    EXPECT_EQ(Run(" constant k"), "parse:57,2,2\n166,2,2\n165,2,2");
    EXPECT_EQ(Run(" local x = ("), "parse:218,2,10,(\n166,2,10,(\n165,2,10,(");
    EXPECT_EQ(Run(" local x\n local x"), "parse:220,3,2,x\n166,3,2,x\n165,3,2,x");
    EXPECT_EQ(Run(" local pi"), "parse:219,2,2,pi\n166,2,2,pi\n165,2,2,pi");
    EXPECT_EQ(Run(" local x 5"), "parse:399,2,10,5\n166,2,10,5\n165,2,10,5");
    // A global may share a local's name unless variables must be declared.
    EXPECT_EQ(Run(" local g\n global g\n put 1"), "1\n");
    gQVExplicitVariables = 1;
    EXPECT_EQ(Run(" local g\n global g"), "parse:555,3,2,g\n166,3,2,g\n165,3,2,g");
    gQVExplicitVariables = 0;
}

TEST_F(HandlerTest, PreservedScriptLocals) {
    ScriptObject object;
    Compile(object,
            "local sKept, sReset = 1\non bump\n add 5 to sKept\n add 5 to sReset\nend bump\n");
    EXPECT_EQ(Send(object, "bump"), kQVExecStatusNormal);
    gQVPreserveVariables = 1;
    Compile(object, "local sKept, sReset = 1\non report\n put sKept && sReset\nend report\n");
    gQVPreserveVariables = 0;
    EXPECT_EQ(Send(object, "report"), kQVExecStatusNormal);
    EXPECT_EQ(Output(), "5 1\n");
}

TEST_F(HandlerTest, VariableDescriptions) {
    ScriptObject object;
    Compile(object, "local s1, s2\nglobal gA\non h p, q\n local t\n global gB\nend h\n");
    QVHandler* handler;
    ASSERT_EQ(object.handlers.FindHandler(kQVHandlerKindMessage, QVNAME("h"), handler),
              kQVExecStatusNormal);
    Owned<QVStringRef> names;
    ASSERT_TRUE(handler->GetVariableNames(true, names.out()));
    EXPECT_EQ(Utf8(names), "p,q\nit,t\ns1,s2\ngB,gA");
    Owned<QVProperListRef> list;
    ASSERT_TRUE(handler->GetParameterNamesList(list.out()));
    EXPECT_EQ(QVProperListGetLength(list), 2u);
}

// ---- Parameters -----------------------------------------------------------------------------

class ParameterTest : public ExecTest {};

TEST_F(ParameterTest, WithoutExpressionIsEmpty) {
    QVParameter parameter;
    QVExecValue value = QVExecValueEmpty();
    ASSERT_TRUE(parameter.EvalExpression(*context, value));
    EXPECT_EQ(value.kind, kQVExecValueKindStringRef);
    EXPECT_TRUE(QVStringIsEmpty(value.stringref_value));
    QVExecValueRelease(value);
    Owned<QVValueRef> copy;
    ASSERT_TRUE(parameter.CopyValue(*context, copy.out()));
    EXPECT_EQ(Errors(), "");
}

TEST_F(ParameterTest, BoundToAContainer) {
    QVVariable* variable;
    ASSERT_TRUE(QVVariableCreateWithName(QVNAME("v"), variable));
    Owned<QVStringRef> text(Text("old"));
    variable->SetValue(text);
    QVContainer container;
    container.SetVariable(variable);
    QVParameter parameter;
    parameter.SetContainer(&container);
    Owned<QVValueRef> value;
    ASSERT_TRUE(parameter.CopyValue(*context, value.out()));
    EXPECT_EQ(Utf8(static_cast<QVStringRef>(value.get())), "old");
    Owned<QVStringRef> fresh(Text("new"));
    ASSERT_TRUE(parameter.GetContainer()->PutValue(*context, fresh, kQVPutModeReplace));
    parameter.Clear();
    EXPECT_EQ(parameter.GetContainer(), nullptr);
    EXPECT_EQ(Utf8(static_cast<QVStringRef>(variable->GetValueRef())), "new");
    delete variable;
}

TEST_F(ParameterTest, CountsThoseRootedInVariables) {
    QVHandlerList handlers;
    Owned<QVStringRef> text(Text("a, b & c, y[1], 3"));
    QVTokenizer tokenizer;
    EXPECT_TRUE(tokenizer.InitWithObjectAndString(nullptr, &handlers, text));
    QVStatement statement;
    QVParameter* first = nullptr;
    ASSERT_EQ(statement.ParseParameterList(tokenizer, first), 1u);
    EXPECT_EQ(QVParameterListCountVariables(first), 2u);
    QVParameterListDelete(first);
    handlers.Clear();
}

// ---- The shared parsers of statements and functions -----------------------------------------

class SharedParserTest : public ExecTest {
protected:
    void TearDown() override {
        tokenizer.reset();
        handlers.Clear();
        ExecTest::TearDown();
    }
    QVTokenizer& Over(const char* text) {
        Owned<QVStringRef> string(Text(text));
        tokenizer = std::make_unique<QVTokenizer>();
        EXPECT_TRUE(tokenizer->InitWithObjectAndString(nullptr, &handlers, string));
        gQVParseErrors->Clear();
        return *tokenizer;
    }
    std::string FirstError() {
        std::string errors = ErrorText(*gQVParseErrors);
        return errors.substr(0, errors.find(','));
    }

    QVHandlerList handlers;
    std::unique_ptr<QVTokenizer> tokenizer;
    QVExpression node;
};

TEST_F(SharedParserTest, ArgumentLists) {
    QVExpression* arguments[kQVArgumentListLimit];
    uint32_t count;
    EXPECT_EQ(node.ParseArgumentList(Over("(1,2,3,4,5,6,7)"), arguments, count), 1u);
    EXPECT_EQ(count, 7u);
    QVExpression::DeleteArgumentList(arguments, count);
    EXPECT_EQ(node.ParseArgumentList(Over("()"), arguments, count), 1u);
    EXPECT_EQ(count, 0u);
    const struct {
        const char* text;
        const char* error;
    } failures[] = {{"(1,2,3,4,5,6,7,8)", "125"},
                    {"(1 2)", "126"},
                    {"1)", "124"},
                    {"(1,", "114"},
                    {"(1", "125"}};
    for (const auto& f : failures) {
        EXPECT_EQ(node.ParseArgumentList(Over(f.text), arguments, count), 0u) << f.text;
        EXPECT_EQ(FirstError(), f.error) << f.text;
    }
}

TEST_F(SharedParserTest, OfClauses) {
    QVExpression* argument = nullptr;
    // With "the", one argument needs "of"; an optional one does not.
    EXPECT_EQ(node.ParseOneArgument(Over("x"), true, argument), 0u);
    EXPECT_EQ(FirstError(), "123");
    EXPECT_EQ(node.ParseOptionalArgument(Over("x"), true, argument), 1u);
    EXPECT_EQ(argument, nullptr);
    EXPECT_EQ(node.ParseOneArgument(Over("of x + 1"), true, argument), 1u);
    delete argument;
    // The single factor stops before "+".
    uint32_t token_class;
    EXPECT_EQ(tokenizer->NextToken(token_class), kQVTokenStatusToken);
    EXPECT_TRUE(tokenizer->TokenIs("+"));
}

TEST_F(SharedParserTest, ParameterListsOfExpressions) {
    QVParameter* first = nullptr;
    EXPECT_EQ(node.ParseParameterList(Over("(1, 2,)"), first), 1u);
    uint32_t count = 0;
    for (QVParameter* p = first; p != nullptr; p = p->next)
        ++count;
    EXPECT_EQ(count, 3u);
    QVParameterListDelete(first);
    EXPECT_EQ(node.ParseParameterList(Over("()"), first), 1u);
    EXPECT_EQ(first, nullptr);
}

TEST_F(SharedParserTest, StatementParameterListsStopBeforeElse) {
    QVStatement statement;
    QVParameter* first = nullptr;
    ASSERT_EQ(statement.ParseParameterList(Over("a, b, else c"), first), 1u);
    EXPECT_EQ(first->next->next, nullptr);
    QVParameterListDelete(first);
    uint32_t token_class;
    ASSERT_EQ(tokenizer->NextToken(token_class), kQVTokenStatusToken);
    EXPECT_TRUE(tokenizer->TokenIs("else"));
    EXPECT_EQ(statement.ParseParameterList(Over("a,"), first), 0u);
    EXPECT_EQ(FirstError(), "394");
}

TEST_F(SharedParserTest, ModifierKeys) {
    QVStatement statement;
    uint16_t mask;
    ASSERT_EQ(statement.ParseModifierKeys(Over("shiftKey, optionKey"), mask), 1u);
    EXPECT_EQ(mask, 5);
    ASSERT_EQ(statement.ParseModifierKeys(Over("commandKey, ctrlKey"), mask), 1u);
    EXPECT_EQ(mask, 2);
    EXPECT_EQ(statement.ParseModifierKeys(Over("shiftKey, x"), mask), 0u);
    EXPECT_EQ(FirstError(), "393");
}

TEST_F(SharedParserTest, DelayClauses) {
    QVStatement statement;
    const struct {
        const char* text;
        uint16_t unit;
    } cases[] = {{"in 10", kQVDelayUnitTicks},
                 {"in 2 seconds", kQVDelayUnitSeconds},
                 {"in 2 second", kQVDelayUnitSeconds},
                 {"in 5 milliseconds", kQVDelayUnitMilliseconds},
                 {"in 1, 2 ticks", kQVDelayUnitTicks}};
    for (const auto& c : cases) {
        QVExpression* delay = nullptr;
        uint16_t unit = 0;
        ASSERT_EQ(statement.ParseDelayClause(Over(c.text), delay, unit), 1u) << c.text;
        EXPECT_NE(delay, nullptr);
        EXPECT_EQ(unit, c.unit) << c.text;
        delete delay;
    }
    QVExpression* delay = reinterpret_cast<QVExpression*>(1);
    uint16_t unit;
    ASSERT_EQ(statement.ParseDelayClause(Over("to x"), delay, unit), 1u);
    EXPECT_EQ(delay, nullptr);
}

// Compiled in tag mode, the text outside the tags is a statement where it stands, in a handler
// and in the blocks of its control structures; a message box that takes nothing ends the run.
TEST_F(HandlerTest, TagModeWritesTheTextOutsideTheTags) {
    ScriptObject object;
    ASSERT_TRUE(
        object.Compile("on test\n  global gCount\n  put 0 into gCount\n"
                       "  repeat 2\n    add 1 to gCount?>Two<?\n  end repeat\n"
                       "  if gCount is 2 then\n?>Done<?\n  end if\nend test\n",
                       true))
        << ErrorText(*gQVParseErrors);
    ASSERT_EQ(Send(object, "test"), kQVExecStatusNormal) << Errors();
    Owned<QVStringRef> text;
    QVExecContext context;
    ASSERT_TRUE(context.ConvertToString(gQVMessageBoxVariable->GetValueRef(), text.out()));
    EXPECT_EQ(Utf8(text), "Done");
    EXPECT_EQ(Run("global gCount\nput gCount"), "2\n");

    // Without a message box the literal text stops everything after it.
    ScriptObject stopped;
    ASSERT_TRUE(stopped.Compile(
        "on test\n  global gAfter\n  put empty into gAfter\n?>x<?\n  put 1 into gAfter\nend test\n",
        true));
    QVVariable* box = gQVMessageBoxVariable;
    gQVMessageBoxVariable = nullptr;
    Send(stopped, "test");
    gQVMessageBoxVariable = box;
    EXPECT_TRUE(gQVExitAll);
    gQVExitAll = false;
    EXPECT_EQ(Run("global gAfter\nput gAfter"), "\n");
}

// globalNames lists the globals holding a value, newest first; interrupt tells of an abort key
// pressed while aborting was not allowed, until the next run begins.
TEST_F(HandlerTest, GlobalNamesAndTheInterrupt) {
    EXPECT_EQ(Run("global gZqSet, gZqCleared\nput 1 into gZqSet\nput item 1 of the globalNames\n"
                  "put \",gZqCleared,\" is in (\",\" & the globalNames & \",\")"),
              "gZqSet\nfalse\n");
    gQVInterruptPending = true;
    EXPECT_EQ(Run("put the interrupt"), "true\n");
    QVResetExecutionGlobals();
    EXPECT_EQ(Run("put the interrupt"), "false\n");
}

}  // namespace
