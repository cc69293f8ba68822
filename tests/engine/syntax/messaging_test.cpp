// wait, send, call, cancel, dispatch, log, insert, remove, start and stop: their parse errors,
// the waits that end early, and the queue of timed messages at its limit.
#include <gtest/gtest.h>

#include "engine/objects/globals.h"
#include "engine/platform/display.h"
#include "engine/script/statement.h"
#include "foundation/name.h"
#include "syntax_fixture.h"
#include "tests/engine/objects/test_object.h"

namespace {

// The statements to run and the number of the error they must give: a parse error in ParseErrors,
// an execution error in RunErrors.
struct Case {
    const char* lines;
    uint32_t code;
};

class MessagingTest : public SyntaxTest {};

// The codes are written as numbers, so a code that changes its value fails here even if the parser
// still picks the same name for it.
TEST_F(MessagingTest, ParseErrors) {
    const Case cases[] = {
        {" wait", 450},
        {" wait until", 449},
        {" wait for", 449},
        {" wait waiting", 449},
        {" send", 369},
        {" send \"x\" to", 371},
        {" send \"x\" to program", 371},
        {" send \"x\" to program \"p\" with", 370},
        {" send \"x\" to me in", 392},
        {" call", 369},
        {" cancel", 30},
        {" dispatch", 478},
        {" dispatch \"x\" to", 480},
        {" dispatch function \"x\" with", 479},
        {" insert", 201},
        {" insert script of", 198},
        {" insert script of me", 199},
        {" insert script of me into middle", 200},
        {" remove all from front", 316},
        {" remove script of me", 316},
        {" remove script of me from middle", 317},
        {" start", 390},
        {" start nonsense", 389},
        {" start using", 388},
        {" stop", 403},
        {" stop nonsense", 402},
        {" library font", 388},
        {" reply", 343},
        {" reply \"x\" with", 344},
        {" request appleEvent", 347},
        {" request appleEvent nonsense", 348},
        {" request appleEvent data with", 345},
        {" request \"x\" from", 346},
    };
    // The streamed part, with its second run of the lines, is evaluated just when the expectation
    // fails; it then shows the errors that were really given.
    for (const Case& c : cases)
        EXPECT_TRUE(FailsToParseWith(c.lines, c.code)) << c.lines << "\n" << Run(c.lines);
}

// These statements parse and fail when run, so Outcome reports "error" and the code. The
// comparison is exact: "error 625" and a newline, with no output before it.
TEST_F(MessagingTest, RunErrors) {
    const Case cases[] = {
        {" wait \"long\"", 625},
        {" wait while \"x\"", 625},
        {" send \"x\" to me in \"soon\"", 530},
        {" send \"x\" to program \"p\" with \"short\"", 529},
        {" cancel \"first\"", 58},
        {" start session", 749},
        {" stop session", 749},
        {" start using \"no stack has this name\"", 568},
        {" stop using \"no stack has this name\"", 568},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Outcome(c.lines), "error " + std::to_string(c.code) + "\n") << c.lines;
}

// An unreachable program is reported in the result while the script goes on, so each script prints
// the result itself. The brackets make an empty value visible: "it" holds 1 before the first
// request and prints as "[]" after it. For commandArguments, index 0 is an error and an index past
// the end gives empty.
TEST_F(MessagingTest, OtherProgramsAreNotReached) {
    const struct {
        const char* lines;
        const char* outcome;
    } cases[] = {
        {" send \"x\" to program \"p\" with \"aevtodoc\"\n put the result", "not supported\n"},
        {" reply error \"x\" with keyword \"k\"\n put the result", "not supported\n"},
        {" put 1 into it\n request \"x\" from program \"p\"\n put \"[\" & it & \"]\" & the result",
         "[]not supported\n"},
        {" request appleEvent data\n put \"[\" & it & \"]\" & the result", "[]not supported\n"},
        {" put commandArguments(0)", "error 862\n"},
        {" put \"[\" & commandArguments(99) & \"]\"", "[]\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Outcome(c.lines), c.outcome) << c.lines;
}

TEST_F(MessagingTest, WaitsEndOnQuitAbortAndTheFirstEvent) {
    // The flag is global and is put back by hand below, or the later waits would end for this
    // reason instead of their own. The "put" after the wait must not run, so "on" is missing from
    // the outcome.
    gQVQuitting = 1;
    EXPECT_EQ(Outcome(" wait 1 tick\n put \"on\""), "error 624\n");
    gQVQuitting = 0;
    // The abort is requested before the script starts; even a wait of no length has to notice it.
    QVExecRequestAbort();
    EXPECT_EQ(Outcome(" wait 0 ticks"), "error 624\n");
    // Without this the next wait would end with 624 as well.
    QVExecClearAbort();
    // A bare wait with messages returns once the timed message is delivered, not after a
    // minute.
    EXPECT_EQ(Outcome(" send \"nothing\" to me in 0 ticks\n wait with messages\n put \"back\""),
              "back\n");
    // The delivered message must have left the queue, not just have been handled.
    EXPECT_EQ(gQVDisplay->GetPendingCount(), 0u);
}

TEST_F(MessagingTest, TheQueueStopsAtItsLimit) {
    ASSERT_NE(gQVDisplay, nullptr);
    // The queue holds a pointer to this object, so its messages are cancelled below, before it
    // goes out of scope.
    QVTestObject other;
    // The assertion inside the loop ends the test when a message is refused early; with a mere
    // expectation the count would stop growing and the loop would not end.
    while (gQVDisplay->GetPendingCount() < QVDisplay::kPendingLimit)
        ASSERT_TRUE(gQVDisplay->AddPendingMessage(&other, QVNAME("later"), 1e12, nullptr, nullptr));
    EXPECT_EQ(Outcome(" send \"refused 1\" to me in 1 second"), "error 807\n");
    // The error entry carries the name of the refused message after a comma, as its hint.
    EXPECT_NE(Errors().find(",refused"), std::string::npos) << Errors();
    // The refused send must neither push out a waiting message nor be counted.
    EXPECT_EQ(gQVDisplay->GetPendingCount(), QVDisplay::kPendingLimit);
    // One place free takes one more message, whose id goes into the result.
    gQVDisplay->CancelPendingMessageById(gQVDisplay->GetPending(0).id);
    EXPECT_EQ(Outcome(" send \"taken\" to me in 1 second\n put the result is a number"), "true\n");
    // One message may remain: "taken" was sent to the script's own object, which this call does
    // not cover.
    gQVDisplay->CancelPendingMessages(&other, nullptr);
    EXPECT_LE(gQVDisplay->GetPendingCount(), 1u);
}

}  // namespace
