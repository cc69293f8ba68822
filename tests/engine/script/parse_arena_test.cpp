// The storage of compiled scripts: nodes made while a handler list compiles live in its
// blocks, every other node on the heap, and each goes back the way it came.
#include "engine/script/parse_arena.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/script/chunk.h"
#include "engine/script/expression.h"
#include "engine/script/parameter.h"
#include "engine/script/statement.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/memory_testing.h"
#include "script_object.h"

namespace {

class ParseArenaTest : public ScriptRunTest {};

TEST_F(ParseArenaTest, NodesComeFromTheArenaInScopeAndTheHeapOutside) {
    Owned<QVStringRef> text;
    ASSERT_TRUE(QVStringCreateWithCString("a literal of its own", text.out()));
    uint32_t references = QVValueGetRetainCount(text);
    QVParseArena arena;
    QVParseArena inner;
    QVExpression* in_arena = nullptr;
    QVStatement* statement = nullptr;
    QVParameter* parameter = nullptr;
    QVChunkPart* part = nullptr;
    QVExpression* in_inner = nullptr;
    QVExpression* after_inner = nullptr;
    {
        QVParseArenaScope scope(&arena);
        in_arena = new (std::nothrow) QVLiteral(text);
        statement = new (std::nothrow) QVStatement;
        parameter = new (std::nothrow) QVParameter;
        part = new (std::nothrow) QVChunkPart;
        {
            // A compile inside a compile uses its own arena, and the outer one after it.
            QVParseArenaScope nested(&inner);
            in_inner = new (std::nothrow) QVLiteral(text);
        }
        after_inner = new (std::nothrow) QVLiteral(text);
    }
    auto on_heap = new (std::nothrow) QVLiteral(text);
    ASSERT_TRUE(in_arena && statement && parameter && part && in_inner && after_inner && on_heap);
    EXPECT_EQ(gQVParseArena, nullptr);
    EXPECT_EQ(QVValueGetRetainCount(text), references + 4);
    EXPECT_GE(arena.GetUsedBytes(), sizeof(QVLiteral) * 2 + sizeof(QVStatement) +
                                        sizeof(QVParameter) + sizeof(QVChunkPart));
    EXPECT_GE(inner.GetUsedBytes(), sizeof(QVLiteral));
    EXPECT_LT(inner.GetUsedBytes(), sizeof(QVLiteral) * 2);
    EXPECT_FALSE(arena.HandedOut(on_heap));
    EXPECT_FALSE(inner.HandedOut(in_arena));
    EXPECT_TRUE(arena.HandedOut(after_inner));
    // Deleting runs each destructor, whatever the storage; the heap takes back only its own
    // (the sanitizer build fails a block of an arena handed to it).
    delete in_arena;
    delete in_inner;
    delete after_inner;
    delete statement;
    delete parameter;
    delete part;
    EXPECT_EQ(QVValueGetRetainCount(text), references + 1);
    delete on_heap;
    EXPECT_EQ(QVValueGetRetainCount(text), references);
    arena.Clear();
    inner.Clear();
    EXPECT_EQ(arena.GetHeldBytes(), 0u);
    EXPECT_EQ(arena.GetUsedBytes(), 0u);
}

// Handlers of puts, ifs, repeats, chunks and calls, each with a name of its own.
std::string Handlers(int count) {
    std::string script;
    for (int i = 0; i < count; ++i) {
        std::string n = std::to_string(i);
        script += "on step" + n + " pText\n";
        script += "   repeat with i = 1 to 3\n";
        script += "      put item i of line 2 of pText & \"/\" after tResult\n";
        script += "   end repeat\n";
        script += "   if tResult is not empty then put word 1 of tResult into gLast[" + n + "]\n";
        script += "   return length(tResult) + " + n + "\n";
        script += "end step" + n + "\n";
    }
    return script;
}

TEST_F(ParseArenaTest, BlocksFitWhatTheScriptNeeds) {
    struct Case {
        int handlers;
        const char* comment;  // lines of comment, which make no nodes, before the handlers
    };
    const Case cases[] = {
        {0, ""},
        {1, ""},
        {1, "-- a long comment that makes no nodes at all, as many scripts have\n"},
        {40, ""},
        {3000, ""},
        {3000, "# the file's header comment\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.handlers);
        ScriptObject object;
        std::string script = c.comment + Handlers(c.handlers);
        ASSERT_TRUE(object.Compile(script.c_str())) << ErrorText(*gQVParseErrors);
        EXPECT_EQ(object.handlers.GetHandlerCount(kQVHandlerKindMessage), uint32_t(c.handlers));
        const QVParseArena& arena = object.handlers.GetArena();
        size_t used = arena.GetUsedBytes();
        size_t held = arena.GetHeldBytes();
        EXPECT_GE(held, used);
        // Little is held beyond what the nodes take: a small first block for a short script,
        // a small share of a long one.
        EXPECT_LE(held, used + (used / 8 > 1024 ? used / 8 : 1024)) << used;
        if (c.handlers > 0) {
            EXPECT_GT(used, 0u);
        }
        // Compiled again, the old blocks go and new ones hold the same nodes.
        ASSERT_TRUE(object.Compile(script.c_str()));
        EXPECT_EQ(arena.GetUsedBytes(), used);
        object.handlers.Clear();
        EXPECT_EQ(arena.GetHeldBytes(), 0u);
    }
}

TEST_F(ParseArenaTest, CompiledHandlersRunFromTheArena) {
    ScriptObject object;
    std::string script = "global gLast\n" + Handlers(30) +
                         "on mouseUp\n   step29 \"x\" & return & \"a,b\"\n"
                         "   put the result && gLast[29]\n"
                         "end mouseUp\n";
    Compile(object, script.c_str());
    EXPECT_EQ(Send(object, "mouseUp"), kQVExecStatusNormal) << Errors();
    EXPECT_EQ(Output(), "34 a/b//\n");
}

TEST_F(ParseArenaTest, RunningOutOfMemoryAtAnyNodeOfACompile) {
    std::string script = "global gLast\n" + Handlers(3);
    ScriptObject object;
    // Each allocation of the compile fails in turn: the compile fails or succeeds, and leaks
    // nothing either way (the sanitizer build checks).
    bool reached_end = false;
    for (uint64_t n = 1; n < 2000 && !reached_end; ++n) {
        QVMemoryFailAllocation(n, false);
        bool compiled = object.Compile(script.c_str());
        reached_end = QVMemoryAllocationCount() < n;
        QVMemoryFailAllocation(0, false);
        QVAutoErrorRef error;
        (void)QVErrorCatch(error.Out());  // whatever the failure left pending
        if (reached_end) {
            EXPECT_TRUE(compiled) << n;
        }
    }
    EXPECT_TRUE(reached_end);
    ASSERT_TRUE(object.Compile(script.c_str()));
    EXPECT_EQ(Send(object, "step2", {"x\na,b"}), kQVExecStatusNormal) << Errors();
    EXPECT_EQ(Result(), "7");
}

}  // namespace
