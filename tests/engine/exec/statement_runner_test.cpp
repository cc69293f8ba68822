// The statement runners: lists, if, the loop forms, switch and try, run over small statements
// that leave a chosen status and write what they saw into a trace.
#include "engine/exec/statement_runner.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "engine/script/container.h"
#include "engine/script/handler.h"
#include "engine/script/statement.h"
#include "foundation/array.h"
#include "foundation/data.h"
#include "foundation/error.h"
#include "tests/engine/script/exec_fixture.h"

namespace {

// The statement classes below share this one string, so comparing it checks both which statements
// ran and in what order. SetUp empties it before a test; a test that runs several scenarios has to
// clear it in between, or the text of the earlier run stays in front.
std::string g_trace;

// Leaves its status (raising its code when the status is error), after writing its label.
class Step : public QVStatement {
public:
    // The code counts only when the status is error. The position 10,2 is a default, which is why
    // entries such as "5,10,2" turn up in tests that do not call At.
    Step(const char* label, uint32_t status = kQVExecStatusNormal, uint32_t code = 0)
        : label_(label), status_(status), code_(code) {
        line = 10;
        column = 2;
    }
    void Exec(QVExecContext& context) override {
        // The label and the run count come before anything that can fail, so a failing step still
        // shows in the trace.
        g_trace += label_;
        ++runs;
        // The flag is raised before the status is set, so one step can ask for the exit and fail
        // as well.
        if (exit_all) gQVExitAll = true;
        if (foundation_error == 2) QVErrorThrowOutOfMemory();
        if (foundation_error == 1) {
            Owned<QVStringRef> reason(Text("disk on fire"));
            QVErrorThrowGeneric(reason);
        }
        // Throw adds an entry with the code, while SetStatus adds none. A step built with
        // kQVExecStatusNotFound therefore leaves a failing status and no entry of its own.
        if (status_ == kQVExecStatusError)
            context.Throw(code_);
        else
            context.SetStatus(status_);
    }
    // Returns the step itself so that calls chain inside a List initializer, as in (new Step("b",
    // kQVExecStatusError, 77))->At(4, 3).
    Step* At(uint16_t a_line, uint16_t a_column) {
        line = a_line;
        column = a_column;
        return this;
    }
    Step* SettingExitAll() {
        exit_all = true;
        return this;
    }
    // Leaves a foundation error pending first: running out of memory, or a generic one.
    Step* LeavingFoundationError(bool out_of_memory) {
        foundation_error = out_of_memory ? 2 : 1;
        return this;
    }
    // Counts runs across passes. Tests may read it after the loop has ended, because the step
    // lives until TearDown deletes its list.
    int runs = 0;
    bool exit_all = false;
    // 0 leaves nothing pending, 1 leaves a generic error with the reason "disk on fire", 2 leaves
    // out of memory.
    int foundation_error = 0;

private:
    std::string label_;
    uint32_t status_;
    uint32_t code_;
};

// Writes whether a foundation error is pending.
class SeePending : public QVStatement {
public:
    // Writes no separator, so two of these in a row after a step "a" give "anonenone".
    void Exec(QVExecContext&) override { g_trace += QVErrorIsPending() ? "pending" : "none"; }
};

// Writes the variable's text and a space.
class Record : public QVStatement {
public:
    // Borrows the variable and does not free it, so the variable has to outlive the runs of this
    // statement.
    explicit Record(QVVariable* variable) : variable_(variable) {}
    void Exec(QVExecContext& context) override {
        Owned<QVStringRef> text;
        // A value that cannot become text is written as "<?>", so a failed conversion shows up as
        // a wrong trace. The space added after it separates passes: the items of "a,b,,c" give "a
        // b  c ", where the double space is the empty item.
        g_trace +=
            context.ConvertToString(variable_->GetValueRef(), text.out()) ? Utf8(text) : "<?>";
        g_trace += ' ';
    }

private:
    QVVariable* variable_;
};

// Puts a value into a variable.
class Assign : public QVStatement {
public:
    // Takes a reference of its own on the value. The tests pass Owned locals, which are released
    // when the test body ends, while the statement is deleted later in TearDown. The destructor
    // gives this reference back.
    Assign(QVVariable* variable, QVValueRef value)
        : variable_(variable), value_(QVValueRetain(value)) {}
    ~Assign() override { QVValueRelease(value_); }
    void Exec(QVExecContext& context) override {
        (void)variable_->PutValue(context, value_, kQVPutModeReplace);
    }

private:
    QVVariable* variable_;
    QVValueRef value_;
};

// Sets the context's item delimiter.
class SetItemDelimiter : public QVStatement {
public:
    // Keeps the string that Text makes for as long as the statement lives, since Exec may run once
    // per pass; the destructor releases it.
    explicit SetItemDelimiter(const char* delimiter) : delimiter_(Text(delimiter)) {}
    ~SetItemDelimiter() override { QVValueRelease(delimiter_); }
    void Exec(QVExecContext& context) override { context.SetItemDelimiter(delimiter_); }

private:
    QVStringRef delimiter_;
};

// Raises the abort request.
class Abort : public QVStatement {
public:
    // The request is global and outlasts the loop that reports it. It stays raised until
    // QVExecClearAbort, which both SetUp and TearDown call.
    void Exec(QVExecContext&) override { QVExecRequestAbort(); }
};

// Owns the statements and expressions the tests build; the runners only borrow them, so one body
// can be handed to several loops. A node given to List or Keep must not be deleted by the test as
// well.
class StatementRunnerTest : public ExecTest {
protected:
    void SetUp() override {
        // A fatal failure in the base SetUp returns from that function alone. The wrapper makes
        // this one stop too, instead of going on with a fixture that is half set up.
        ASSERT_NO_FATAL_FAILURE(ExecTest::SetUp());
        g_trace.clear();
        // The exit flag and the abort request are globals. Left over from an earlier test, either
        // one would end the lists and loops of this test early.
        gQVExitAll = false;
        QVExecClearAbort();
        ASSERT_TRUE(QVVariableCreateWithName(Name("v"), variable));
        // The loops get the variable through this expression node, while Record and Assign work on
        // the variable directly. That lets a test change it behind the loop's back.
        reference = variable->CreateReference();
        ASSERT_NE(reference, nullptr);
    }
    void TearDown() override {
        // Goes in the reverse order of creation: statements and expressions hold plain pointers to
        // the variable, so they go first, then the reference, then the variable itself. The base
        // fixture is torn down last.
        for (QVStatement* list : lists)
            QVStatementListDelete(list);
        for (QVExpression* expression : expressions)
            delete expression;
        delete reference;
        delete variable;
        gQVExitAll = false;
        QVExecClearAbort();
        ExecTest::TearDown();
    }

    // Links the statements into a list the fixture deletes.
    QVStatement* List(std::initializer_list<QVStatement*> statements) {
        QVStatement* first = nullptr;
        // tail points at the link to fill next: first the head, then the next field of the
        // statement just added. The head therefore needs no special case. The last statement keeps
        // the next value it was constructed with.
        QVStatement** tail = &first;
        for (QVStatement* statement : statements) {
            *tail = statement;
            tail = &statement->next;
        }
        // The head is recorded for deletion, and deleting it takes the whole chain along. A
        // statement may therefore be put into one list only, or it would be deleted twice.
        lists.push_back(first);
        return first;
    }

    // Expressions the fixture deletes.
    template <typename Node>
    Node* Keep(Node* expression) {
        // Do not pass the fixture's own reference through here: TearDown deletes it separately,
        // and it would be freed twice.
        expressions.push_back(expression);
        return expression;
    }
    QVExpression* TextNode(const char* text) {
        Owned<QVStringRef> string(Text(text));
        return Keep(ValueNode::Of(string));
    }
    QVExpression* Number(double number) { return Keep(ValueNode::Double(number)); }

    std::string VariableText() {
        Owned<QVStringRef> text;
        if (!context->ConvertToString(variable->GetValueRef(), text.out())) return "<?>";
        return Utf8(text);
    }

    QVVariable* variable = nullptr;
    QVVariableReference* reference = nullptr;
    std::vector<QVStatement*> lists;
    std::vector<QVExpression*> expressions;
};

// ---- Statement lists -----------------------------------------------------------------------

TEST_F(StatementRunnerTest, ListAnswersTheFirstFlowStatusAndLeavesTheContextNormal) {
    // These are the statuses that are neither normal nor a failure. The list must stop at "b", so
    // "c" stays out of the trace.
    for (uint32_t status : {kQVExecStatusNextRepeat, kQVExecStatusExitRepeat,
                            kQVExecStatusExitHandler, kQVExecStatusExitSwitch,
                            kQVExecStatusReturnHandler, kQVExecStatusPass, kQVExecStatusPassAll}) {
        g_trace.clear();
        QVStatement* list = List({new Step("a"), new Step("b", status), new Step("c")});
        EXPECT_EQ(context->RunStatementList(list, 253), status) << status;
        EXPECT_EQ(g_trace, "ab") << status;
        // The status travels as the return value and the context goes back to normal. A caller
        // that wants to pass it on has to set it again, as Nest does below.
        EXPECT_EQ(context->GetStatus(), kQVExecStatusNormal);
    }
    // A null list counts as an empty one and answers normal.
    EXPECT_EQ(context->RunStatementList(nullptr, 253), kQVExecStatusNormal);
    EXPECT_EQ(gQVExecErrors->GetCount(), 0);
}

// A block whose statement list is the block itself: it runs nested without end.
class Nest : public QVStatement {
public:
    void Exec(QVExecContext& context) override {
        // Passes itself as the list, so each level starts another one and the statement has no way
        // of its own to stop. The end has to come from the runner's check of the stack.
        context.SetStatus(context.RunStatementList(this, 253));
    }
};

TEST_F(StatementRunnerTest, BlocksNestedPastTheStackFailWithErrorTwo) {
    Nest* nest = new Nest;
    nest->line = 3;
    nest->column = 1;
    List({nest});
    ASSERT_TRUE(QVRecursionEnter());
    uint32_t status = context->RunStatementList(nest, 253);
    // Pairs with the QVRecursionEnter above. The status is kept in a local so that the leave
    // happens before any expectation is tested.
    QVRecursionLeave();
    EXPECT_EQ(status, kQVExecStatusError);
    // Only the first 13 characters are compared, exactly the length of the two expected entries.
    // The levels that unwind afterwards add more entries, and their number depends on how deep the
    // stack allowed the nesting to go.
    EXPECT_EQ(Errors().substr(0, 13), "2,3,1\n253,3,1");
}

TEST_F(StatementRunnerTest, FailingStatementAddsTheCodeAtItsOwnPosition) {
    QVStatement* list =
        List({new Step("a"), (new Step("b", kQVExecStatusError, 77))->At(4, 3), new Step("c")});
    // Sets a position other than the failing statement's. The expected 4,3 in both entries then
    // proves that the list moves the context to the statement before running it.
    context->SetLineAndColumn(1, 1);
    EXPECT_EQ(context->RunStatementList(list, 253), kQVExecStatusError);
    EXPECT_EQ(g_trace, "ab");
    EXPECT_EQ(Errors(), "77,4,3\n253,4,3");
    EXPECT_EQ(context->GetStatus(), kQVExecStatusNormal);
}

TEST_F(StatementRunnerTest, NotHandledAndNotFoundFailLikeErrors) {
    // Neither status brings an entry of its own, so the one entry is the code handed to the list,
    // 490, at the statement's position. The answer is the plain error status, not the one the
    // statement left.
    for (uint32_t status : {kQVExecStatusNotHandled, kQVExecStatusNotFound}) {
        gQVExecErrors->Clear();
        QVStatement* list = List({(new Step("a", status))->At(2, 5)});
        EXPECT_EQ(context->RunStatementList(list, 490), kQVExecStatusError);
        EXPECT_EQ(Errors(), "490,2,5");
    }
}

TEST_F(StatementRunnerTest, ExitAllStopsTheListAfterItsStatementAndMasksAFailure) {
    QVStatement* list = List({(new Step("a"))->SettingExitAll(), new Step("b")});
    EXPECT_EQ(context->RunStatementList(list, 253), kQVExecStatusNormal);
    EXPECT_EQ(g_trace, "a");

    g_trace.clear();
    QVStatement* failing =
        List({(new Step("x", kQVExecStatusError, 5))->SettingExitAll(), new Step("y")});
    // The answer is normal although the step failed, because the exit flag wins. The entries are
    // still added: the step's own 5 and then the list's 253, both at the default position 10,2.
    EXPECT_EQ(context->RunStatementList(failing, 253), kQVExecStatusNormal);
    EXPECT_EQ(g_trace, "x");
    EXPECT_EQ(Errors(), "5,10,2\n253,10,2");
}

TEST_F(StatementRunnerTest, PendingFoundationErrorEndsWithTheStatementThatLeftIt) {
    const struct {
        bool out_of_memory;
        uint32_t status;
        uint32_t code;
        const char* errors;
    } cases[] = {
        // After a failure the error is an entry at the statement, after the statement's own.
        {false, kQVExecStatusError, 77, "77,4,3\n241,4,3,disk on fire\n253,4,3"},
        {true, kQVExecStatusError, 77, "77,4,3\n1,4,3\n253,4,3"},
        // A statement that said itself that memory ran out is not told again.
        {true, kQVExecStatusError, 1, "1,4,3\n253,4,3"},
        // A statement that recovered: the error is stale and goes without an entry.
        {false, kQVExecStatusNormal, 0, ""},
        {true, kQVExecStatusNormal, 0, ""},
    };
    for (const auto& c : cases) {
        // The two recovering cases both expect an empty error text, so the suffix is what tells
        // them apart in a failure message.
        SCOPED_TRACE(std::string(c.errors) + (c.out_of_memory ? " out of memory" : ""));
        gQVExecErrors->Clear();
        g_trace.clear();
        QVStatement* list = List(
            {(new Step("a", c.status, c.code))->At(4, 3)->LeavingFoundationError(c.out_of_memory),
             new SeePending});
        (void)context->RunStatementList(list, 253);
        EXPECT_EQ(Errors(), c.errors);
        // The next statement, in this list or the next one, sees no stale error.
        (void)context->RunStatementList(List({new SeePending}), 253);
        // After a failure the list stops, so its own SeePending does not run and just the second
        // list writes "none". After a recovery both lists write it, which gives "anonenone".
        EXPECT_EQ(g_trace, c.status == kQVExecStatusError ? "anone" : "anonenone");
        EXPECT_FALSE(QVErrorIsPending());
    }
}

// ---- if ------------------------------------------------------------------------------------

TEST_F(StatementRunnerTest, IfTakesOnlyTheTextTrueCaselesslyAsTrue) {
    struct Case {
        const char* condition;
        const char* trace;
    };
    // Conversion to a truth value is strict: "yes" and "1" take the else-list just as the empty
    // text does, without an error.
    const Case cases[] = {
        {"true", "then"}, {"TRUE", "then"}, {"yes", "else"}, {"", "else"}, {"1", "else"}};
    for (const Case& c : cases) {
        g_trace.clear();
        context->ExecIf(TextNode(c.condition), List({new Step("then")}), List({new Step("else")}),
                        3, 1);
        EXPECT_EQ(g_trace, c.trace) << c.condition;
        EXPECT_EQ(context->GetStatus(), kQVExecStatusNormal);
    }
    // No else-list: nothing runs.
    g_trace.clear();
    context->ExecIf(TextNode("false"), List({new Step("then")}), nullptr, 3, 1);
    EXPECT_EQ(g_trace, "");
    EXPECT_EQ(context->GetStatus(), kQVExecStatusNormal);
}

TEST_F(StatementRunnerTest, IfPassesTheListStatusOnAndReportsFailures) {
    // Unlike RunStatementList, ExecIf returns nothing and leaves the list's status in the context,
    // where an enclosing loop can find it.
    context->ExecIf(TextNode("true"), List({new Step("a", kQVExecStatusExitRepeat)}), nullptr, 3,
                    1);
    EXPECT_EQ(context->GetStatus(), kQVExecStatusExitRepeat);

    g_trace.clear();
    context->SetStatus(kQVExecStatusNormal);
    // The failing condition's entry is expected at this position, so it is set before the call.
    context->SetLineAndColumn(3, 1);
    context->ExecIf(Keep(new FailingNode(40)), List({new Step("a")}), nullptr, 3, 1);
    EXPECT_EQ(context->GetStatus(), kQVExecStatusError);
    EXPECT_EQ(Errors(), "40,3,1\n252,3,1");
    EXPECT_EQ(g_trace, "");

    gQVExecErrors->Clear();
    context->SetStatus(kQVExecStatusNormal);
    context->ExecIf(TextNode("true"), List({(new Step("a", kQVExecStatusError, 41))->At(4, 5)}),
                    nullptr, 3, 1);
    EXPECT_EQ(context->GetStatus(), kQVExecStatusError);
    // A failure inside the chosen list ends with 253 at the failing statement, where a failing
    // condition ends with 252 at the if itself.
    EXPECT_EQ(Errors(), "41,4,5\n253,4,5");
}

// ---- Loop bodies and the simple loops ------------------------------------------------------

TEST_F(StatementRunnerTest, LoopBodyStatusesDecideWhetherTheLoopGoesOn) {
    struct Case {
        uint32_t status;
        bool stop;
        uint32_t left;
    };
    // The loop uses up next repeat and exit repeat: both leave the context normal and differ in
    // whether the loop stops. The other flow statuses stop the loop and stay in the context for
    // whoever encloses it.
    const Case cases[] = {
        {kQVExecStatusNormal, false, kQVExecStatusNormal},
        {kQVExecStatusNextRepeat, false, kQVExecStatusNormal},
        {kQVExecStatusExitRepeat, true, kQVExecStatusNormal},
        {kQVExecStatusExitHandler, true, kQVExecStatusExitHandler},
        {kQVExecStatusExitSwitch, true, kQVExecStatusExitSwitch},
        {kQVExecStatusReturnHandler, true, kQVExecStatusReturnHandler},
        {kQVExecStatusPass, true, kQVExecStatusPass},
        {kQVExecStatusPassAll, true, kQVExecStatusPassAll},
    };
    for (const Case& c : cases) {
        // Given no starting value, so RunLoopBody has to write it on whichever path it takes.
        bool stop;
        context->RunLoopBody(List({new Step("a", c.status)}), 7, 3, stop);
        EXPECT_EQ(stop, c.stop) << c.status;
        EXPECT_EQ(context->GetStatus(), c.left) << c.status;
        // The case before may have left a flow status such as exit handler in the context, which
        // must not leak into the next one.
        context->SetStatus(kQVExecStatusNormal);
    }
    bool stop;
    context->RunLoopBody(List({(new Step("a", kQVExecStatusError, 9))->At(8, 5)}), 7, 3, stop);
    EXPECT_TRUE(stop);
    EXPECT_EQ(context->GetStatus(), kQVExecStatusError);
    // The entry 490 for the failing body stands at the statement's 8,5, not at the loop's 7,3.
    EXPECT_EQ(Errors(), "9,8,5\n490,8,5");
}

TEST_F(StatementRunnerTest, AbortRequestStopsARunawayLoopAtTheLoopsLine) {
    auto step = new Step("a");
    QVStatement* body = List({step, new Abort});
    context->ExecRepeatForever(body, 12, 3);
    // The request is noticed after the body has finished its pass, so the step runs once. The
    // entry 488 carries the loop's position because no statement failed.
    EXPECT_EQ(step->runs, 1);
    EXPECT_EQ(context->GetStatus(), kQVExecStatusError);
    EXPECT_EQ(Errors(), "488,12,3");

    // The request stays raised, so an enclosing loop stops too; an empty body is tested as well.
    gQVExecErrors->Clear();
    context->SetStatus(kQVExecStatusNormal);
    context->ExecRepeatForever(nullptr, 13, 1);
    EXPECT_EQ(Errors(), "488,13,1");
}

TEST_F(StatementRunnerTest, ExitAllEndsALoopWithStatusNormal) {
    auto step = new Step("a");
    step->SettingExitAll();
    context->ExecRepeatForever(List({step, new Step("b")}), 1, 1);
    EXPECT_EQ(g_trace, "a");
    EXPECT_EQ(context->GetStatus(), kQVExecStatusNormal);
}

TEST_F(StatementRunnerTest, CountLoopsRunThatManyPassesAndNoneForNonNumbers) {
    struct Case {
        QVExpression* count;
        int passes;
    };
    // Text that reads as a number counts like one, so "2" gives two passes. Zero, negative numbers
    // and text that is no number give no pass and no error; a count that fails to evaluate is an
    // error, as the end of this test shows.
    const Case cases[] = {{Number(3), 3},     {Number(0), 0},       {Number(-2), 0},
                          {TextNode("2"), 2}, {TextNode("abc"), 0}, {TextNode(""), 0}};
    for (const Case& c : cases) {
        auto step = new Step("a");
        context->ExecRepeatCount(c.count, List({step}), 1, 1);
        EXPECT_EQ(step->runs, c.passes);
        EXPECT_EQ(context->GetStatus(), kQVExecStatusNormal);
    }
    EXPECT_EQ(gQVExecErrors->GetCount(), 0);

    context->ExecRepeatCount(Keep(new FailingNode(30)), List({new Step("a")}), 1, 1);
    EXPECT_EQ(context->GetStatus(), kQVExecStatusError);
    EXPECT_EQ(Errors(), "30,1,1\n489,1,1");
}

TEST_F(StatementRunnerTest, UntilAndWhileTestTheirConditionBeforeEachPass) {
    // until true and while false run no pass.
    auto until_step = new Step("a"), while_step = new Step("b");
    context->ExecRepeatUntil(TextNode("true"), List({until_step}), 1, 1);
    context->ExecRepeatWhile(TextNode("false"), List({while_step}), 1, 1);
    EXPECT_EQ(until_step->runs + while_step->runs, 0);

    // The body changes what the condition reads.
    Owned<QVStringRef> yes(Text("true")), no(Text("false"));
    // Starts the variable at "false", so the until loop makes one pass. The body then puts "true"
    // there, and the test before a second pass ends the loop.
    variable->SetValue(no);
    auto until_pass = new Step("u");
    context->ExecRepeatUntil(reference, List({until_pass, new Assign(variable, yes)}), 1, 1);
    EXPECT_EQ(until_pass->runs, 1);
    auto while_pass = new Step("w");
    // Relies on the until loop above having left "true" in the variable. Swapping the two loops
    // would give the while loop no pass at all.
    context->ExecRepeatWhile(reference, List({while_pass, new Assign(variable, no)}), 1, 1);
    EXPECT_EQ(while_pass->runs, 1);
    EXPECT_EQ(context->GetStatus(), kQVExecStatusNormal);

    QVStatement* body = List({new Step("z")});
    context->ExecRepeatWhile(Keep(new FailingNode(31)), body, 2, 4);
    EXPECT_EQ(context->GetStatus(), kQVExecStatusError);
    EXPECT_EQ(Errors(), "31,2,4\n492,2,4");
    gQVExecErrors->Clear();
    // The failed while loop left the error status behind; the next loop must start from normal.
    context->SetStatus(kQVExecStatusNormal);
    context->ExecRepeatUntil(Keep(new FailingNode(32)), body, 2, 4);
    EXPECT_EQ(Errors(), "32,2,4\n491,2,4");
}

// ---- repeat with ---------------------------------------------------------------------------

TEST_F(StatementRunnerTest, WithLoopsCountToTheEndAndLeaveTheLastValue) {
    struct Case {
        double start, end, step;
        const char* trace;
        const char* left;
    };
    // The third field is the step. In the last case 10, 6 and 2 are visited; the next value, -2,
    // would pass the end of 1, so the loop stops and leaves 2. Counting from 1 up to 0 runs no
    // pass, yet the variable is still written and holds 0.
    const Case cases[] = {
        {1, 3, 1, "1 2 3 ", "3"},
        {3, 1, -1, "3 2 1 ", "1"},
        {1, 0, 1, "", "0"},
        {1, 2, 0.5, "1 1.5 2 ", "2"},
        // A step that does not land on the end stops before passing it.
        {1, 6, 2, "1 3 5 ", "5"},
        {1, 2.5, 1, "1 2 ", "2"},
        {10, 1, -4, "10 6 2 ", "2"},
    };
    for (const Case& c : cases) {
        g_trace.clear();
        // A step of 1 or -1 is passed as no expression at all, with the direction in the default
        // argument. Other steps come as an expression beside that default: -4 arrives together
        // with -1.0 and is used as it is, not multiplied by the default.
        QVExpression* step = c.step == 1 || c.step == -1 ? nullptr : Number(c.step);
        context->ExecRepeatWith(reference, Number(c.start), Number(c.end), step,
                                c.step < 0 ? -1.0 : 1.0, List({new Record(variable)}), 1, 1);
        EXPECT_EQ(g_trace, c.trace) << c.start << " to " << c.end << " step " << c.step;
        EXPECT_EQ(VariableText(), c.left) << c.start << " to " << c.end;
        EXPECT_EQ(context->GetStatus(), kQVExecStatusNormal);
    }
}

TEST_F(StatementRunnerTest, WithLoopsFollowTheBodysChangesToTheVariable) {
    // Jumping to the end finishes the loop; the variable keeps what the body put there.
    Owned<QVNumberRef> seven(Real(7));
    QVStatement* body = List({new Record(variable), new Assign(variable, seven)});
    context->ExecRepeatWith(reference, Number(1), Number(7), nullptr, 1.0, body, 1, 1);
    // The loop counts on from the variable, not from a private counter. The body puts in 7, which
    // equals the end, so there is one pass instead of seven.
    EXPECT_EQ(g_trace, "1 ");
    EXPECT_EQ(VariableText(), "7");

    // A text the loop cannot read as a number fails the loop.
    gQVExecErrors->Clear();
    Owned<QVStringRef> word(Text("abc"));
    context->ExecRepeatWith(reference, Number(1), Number(7), nullptr, 1.0,
                            List({new Assign(variable, word)}), 1, 1);
    EXPECT_EQ(context->GetStatus(), kQVExecStatusError);
    EXPECT_EQ(Errors(), "496,1,1");
}

TEST_F(StatementRunnerTest, WithLoopsRefuseAZeroStepAndBadBounds) {
    // A step of zero could never reach the end, so it is refused with 495 before the first pass.
    context->ExecRepeatWith(reference, Number(1), Number(3), Number(0), 1.0, List({new Step("a")}),
                            1, 1);
    EXPECT_EQ(context->GetStatus(), kQVExecStatusError);
    EXPECT_EQ(Errors(), "495,1,1");
    EXPECT_EQ(g_trace, "");

    gQVExecErrors->Clear();
    context->SetStatus(kQVExecStatusNormal);
    context->ExecRepeatWith(reference, TextNode("x"), Number(3), nullptr, 1.0,
                            List({new Step("a")}), 1, 1);
    // A bound that is merely no number gives the single entry 494. A bound whose evaluation fails,
    // as below, puts its own code 33 in front of it.
    EXPECT_EQ(Errors(), "494,1,1");

    gQVExecErrors->Clear();
    context->SetStatus(kQVExecStatusNormal);
    context->ExecRepeatWith(reference, Number(1), Keep(new FailingNode(33)), nullptr, 1.0,
                            List({new Step("a")}), 1, 1);
    EXPECT_EQ(Errors(), "33,1,1\n494,1,1");
    EXPECT_EQ(g_trace, "");
}

// ---- repeat for each -----------------------------------------------------------------------

TEST_F(StatementRunnerTest, ForEachWalksTextChunksOfEveryKind) {
    struct Case {
        uint32_t kind;
        const char* text;
        const char* trace;
    };
    // Traces worth knowing: the closing newline of "one\ntwo\n" adds no empty third line, a quoted
    // phrase is one word and keeps its quotes, and runs of spaces between words are skipped.
    const Case cases[] = {
        {kQVEachItem, "a,b,,c", "a b  c "},
        {kQVEachLine, "one\ntwo\n", "one two "},
        {kQVEachWord, "  alpha \"b c\" d", "alpha \"b c\" d "},
        {kQVEachChar, "xyz", "x y z "},
        {kQVEachCodepoint, "pq", "p q "},
        {kQVEachCodeunit, "pq", "p q "},
        {kQVEachToken, "put 1+2 into x", "put 1 + 2 into x "},
        {kQVEachInt4, "ab", "a b "},
    };
    for (const Case& c : cases) {
        g_trace.clear();
        context->ExecRepeatForEach(c.kind, reference, TextNode(c.text),
                                   List({new Record(variable)}), 1, 1);
        EXPECT_EQ(g_trace, c.trace) << c.text;
        EXPECT_EQ(context->GetStatus(), kQVExecStatusNormal) << c.text;
    }
}

TEST_F(StatementRunnerTest, ForEachPutsTheLastChunkBackAndEmptyTextEmptiesTheVariable) {
    Owned<QVStringRef> other(Text("changed"));
    context->ExecRepeatForEach(kQVEachItem, reference, TextNode("a,b"),
                               List({new Record(variable), new Assign(variable, other)}), 1, 1);
    EXPECT_EQ(g_trace, "a b ");
    // The body overwrote the variable with "changed" in both passes. The "b" here shows that the
    // loop writes the last chunk once more when it runs out of text.
    EXPECT_EQ(VariableText(), "b");

    // Exit repeat on the first chunk keeps what the body left.
    context->ExecRepeatForEach(
        kQVEachItem, reference, TextNode("a,b"),
        List({new Assign(variable, other), new Step("x", kQVExecStatusExitRepeat)}), 1, 1);
    EXPECT_EQ(VariableText(), "changed");

    g_trace.clear();
    auto step = new Step("a");
    context->ExecRepeatForEach(kQVEachLine, reference, TextNode(""), List({step}), 1, 1);
    EXPECT_EQ(step->runs, 0);
    // Empty text runs no pass but still empties the variable, unlike an empty array, which leaves
    // it alone.
    EXPECT_EQ(VariableText(), "");
    EXPECT_EQ(context->GetStatus(), kQVExecStatusNormal);
}

TEST_F(StatementRunnerTest, ForEachSeesADelimiterChangedInsideTheBodyAtTheNextChunk) {
    // The delimiter is read afresh for the next chunk. A loop that kept the comma it started with
    // would write "a b;c d;e " instead.
    context->ExecRepeatForEach(kQVEachItem, reference, TextNode("a,b;c,d;e"),
                               List({new Record(variable), new SetItemDelimiter(";")}), 1, 1);
    // After "a," the rest is split at ";".
    EXPECT_EQ(g_trace, "a b c,d e ");
}

TEST_F(StatementRunnerTest, ForEachWalksElementsKeysAndBytes) {
    Owned<QVArrayRef> array;
    ASSERT_TRUE(QVArrayCreateMutable(array.out()));
    // Stores the elements from index 3 down to 1, so the expected "a b c " shows a walk in index
    // order rather than in the order of storing.
    for (int32_t i = 3; i >= 1; --i) {
        Owned<QVStringRef> text(Text(std::string(1, char('a' + i - 1)).c_str()));
        ASSERT_TRUE(QVArrayStoreValueAtIndex(array, i, text));
    }
    context->ExecRepeatForEach(kQVEachElement, reference, Keep(ValueNode::Of(array)),
                               List({new Record(variable)}), 1, 1);
    EXPECT_EQ(g_trace, "a b c ");
    g_trace.clear();
    context->ExecRepeatForEach(kQVEachKey, reference, Keep(ValueNode::Of(array)),
                               List({new Record(variable)}), 1, 1);
    EXPECT_EQ(g_trace, "1 2 3 ");

    // A sequence changed by the body is walked as it was when the loop began.
    g_trace.clear();
    QVVariable* holder;
    ASSERT_TRUE(QVVariableCreateWithName(Name("holder"), holder));
    holder->SetValue(array);
    QVVariableReference* holder_reference = holder->CreateReference();
    Owned<QVStringRef> empty(Text(""));
    // The body replaces the array with empty text during the first pass, and all three elements
    // are still visited.
    context->ExecRepeatForEach(kQVEachElement, reference, holder_reference,
                               List({new Record(variable), new Assign(holder, empty)}), 1, 1);
    EXPECT_EQ(g_trace, "a b c ");
    // These two were not handed to the fixture, so the test deletes them itself, the reference
    // before the variable it refers to.
    delete holder_reference;
    delete holder;

    // An empty array runs no pass and leaves the variable as it was.
    g_trace.clear();
    Owned<QVStringRef> kept(Text("kept"));
    variable->SetValue(kept);
    context->ExecRepeatForEach(kQVEachElement, reference, Keep(ValueNode::Of(kQVEmptyArray)),
                               List({new Record(variable)}), 1, 1);
    EXPECT_EQ(g_trace, "");
    EXPECT_EQ(VariableText(), "kept");

    Owned<QVDataRef> data;
    ASSERT_TRUE(QVDataCreateWithBytes("xy", 2, data.out()));
    context->ExecRepeatForEach(kQVEachByte, reference, Keep(ValueNode::Of(data)),
                               List({new Record(variable)}), 1, 1);
    EXPECT_EQ(g_trace, "x y ");
    // A byte arrives as a data value, not as text; it turns into "y" only when converted for the
    // comparison below.
    EXPECT_EQ(QVValueGetTypeCode(variable->GetValueRef()), kQVValueTypeCodeData);
    EXPECT_EQ(VariableText(), "y");
    EXPECT_EQ(context->GetStatus(), kQVExecStatusNormal);
}

TEST_F(StatementRunnerTest, ForEachStopsOnFlowStatusesAndFailures) {
    // The step with the empty label adds nothing to the trace and is there just to leave its
    // status, so "a " means one pass.
    context->ExecRepeatForEach(kQVEachItem, reference, TextNode("a,b,c"),
                               List({new Record(variable), new Step("", kQVExecStatusPass)}), 1, 1);
    EXPECT_EQ(g_trace, "a ");
    EXPECT_EQ(context->GetStatus(), kQVExecStatusPass);

    context->SetStatus(kQVExecStatusNormal);
    context->ExecRepeatForEach(kQVEachItem, reference, Keep(new FailingNode(34)),
                               List({new Record(variable)}), 5, 1);
    EXPECT_EQ(context->GetStatus(), kQVExecStatusError);
    EXPECT_EQ(Errors(), "34,5,1\n489,5,1");
}

// ---- switch --------------------------------------------------------------------------------

class SwitchTest : public StatementRunnerTest {
protected:
    // Cases "a" (statement 0), "B" (statement 1) and "c" (statement 3), default at 2.
    void Run(QVExpression* value, int16_t default_index = 2,
             uint32_t b_status = kQVExecStatusNormal) {
        QVExpression* cases[] = {TextNode("a"), TextNode("B"), TextNode("c")};
        // Gives the statement at which a case starts. "c" starts at 3 and so jumps over statement
        // 2, the default's entry point. Statement 3 plays the break, so a "4" in the trace would
        // mean that the break was ignored.
        const uint16_t indices[] = {0, 1, 3};
        QVStatement* list = List({new Step("0"), new Step("1", b_status), new Step("2"),
                                  new Step("3", kQVExecStatusExitSwitch), new Step("4")});
        g_trace.clear();
        context->ExecSwitch(value, cases, 3, default_index, indices, list, 5, 1);
    }
};

TEST_F(SwitchTest, MatchingCaseFallsThroughUntilBreak) {
    struct Case {
        const char* value;
        int16_t default_index;
        const char* trace;
    };
    // A match picks the starting point and the later statements simply follow: "a" starts at 0 and
    // runs on through 1 and 2 to the break at 3. A default index of -1 means there is no default,
    // so "z" then runs nothing.
    const Case cases[] = {
        {"a", 2, "0123"}, {"b", 2, "123"}, {"C", 2, "3"},  // caseless by default
        {"z", 2, "23"},   {"z", -1, ""},
    };
    for (const Case& c : cases) {
        Run(TextNode(c.value), c.default_index);
        EXPECT_EQ(g_trace, c.trace) << c.value;
        EXPECT_EQ(context->GetStatus(), kQVExecStatusNormal) << c.value;
    }
    context->SetCompareOptions(kQVStringCompareExact);
    // With exact comparison "b" no longer matches the case "B", so the default at statement 2 runs
    // up to the break.
    Run(TextNode("b"));
    EXPECT_EQ(g_trace, "23");
}

TEST_F(SwitchTest, WithoutAnExpressionTheFirstTrueCaseRuns) {
    QVExpression* cases[] = {TextNode("false"), TextNode("TRUE")};
    const uint16_t indices[] = {0, 1};
    // Without a value the cases are conditions themselves, tested as in an if. "TRUE" is the first
    // true one, so the list starts at statement 1.
    context->ExecSwitch(nullptr, cases, 2, -1, indices, List({new Step("0"), new Step("1")}), 1, 1);
    EXPECT_EQ(g_trace, "1");
}

TEST_F(SwitchTest, OtherFlowStatusesPassThroughAndFailuresAreReported) {
    Run(TextNode("a"), 2, kQVExecStatusExitRepeat);
    EXPECT_EQ(g_trace, "01");
    EXPECT_EQ(context->GetStatus(), kQVExecStatusExitRepeat);

    context->SetStatus(kQVExecStatusNormal);
    Run(TextNode("a"), 2, kQVExecStatusError);
    EXPECT_EQ(context->GetStatus(), kQVExecStatusError);
    // Run gives this step no code, so its own entry starts with 0; 587 is what the switch adds at
    // the step's position.
    EXPECT_EQ(Errors(), "0,10,2\n587,10,2");

    gQVExecErrors->Clear();
    context->SetStatus(kQVExecStatusNormal);
    context->SetLineAndColumn(5, 1);
    Run(Keep(new FailingNode(35)));
    EXPECT_EQ(Errors(), "35,5,1\n585,5,1");

    gQVExecErrors->Clear();
    context->SetStatus(kQVExecStatusNormal);
    QVExpression* cases[] = {TextNode("x"), Keep(new FailingNode(36))};
    const uint16_t indices[] = {0, 0};
    // "x" does not match "y", so the second case is evaluated and fails. That gives 586, where a
    // failing switch value gives 585.
    context->ExecSwitch(TextNode("y"), cases, 2, -1, indices, List({new Step("0")}), 5, 1);
    EXPECT_EQ(context->GetStatus(), kQVExecStatusError);
    EXPECT_EQ(Errors(), "36,5,1\n586,5,1");
    // Still empty from the Run call above, which cleared it and then failed before any statement
    // ran.
    EXPECT_EQ(g_trace, "");
}

// ---- try -----------------------------------------------------------------------------------

class TryTest : public StatementRunnerTest {
protected:
    void Try(QVStatement* try_list, QVStatement* catch_list, QVStatement* finally_list,
             bool with_variable = true) {
        g_trace.clear();
        // Resets the status and the trace but not the error list, so a test that expects errors
        // after an earlier failing try must clear the list first.
        context->SetStatus(kQVExecStatusNormal);
        context->SetLineAndColumn(20, 3);
        context->ExecTry(try_list, catch_list, finally_list, with_variable ? reference : nullptr,
                         20, 3);
    }
};

TEST_F(TryTest, AnErrorPutsTheErrorTextIntoTheCatchVariableAndRunsCatchThenFinally) {
    Try(List({(new Step("t", kQVExecStatusError, 50))->At(21, 5), new Step("u")}),
        List({new Record(variable), new Step("c")}), List({new Step("f")}));
    // Reads as "t", then the variable's text "50,21,5" with Record's space, then "c" and "f". The
    // caught text holds the statement's own entry alone, without an added one for the list, and
    // "u" was skipped.
    EXPECT_EQ(g_trace, "t50,21,5 cf");
    EXPECT_EQ(context->GetStatus(), kQVExecStatusNormal);
    EXPECT_EQ(gQVExecErrors->GetCount(), 0);
    EXPECT_EQ(VariableText(), "50,21,5");
}

TEST_F(TryTest, ThrownTextIsCaughtAsItWasThrownAndWithoutACatchTheErrorIsDropped) {
    class Throw : public QVStatement {
    public:
        void Exec(QVExecContext& context) override {
            Owned<QVStringRef> text(Text("my error"));
            context.ThrowText(text);
        }
    };
    Try(List({new Throw}), List({new Record(variable)}), nullptr);
    EXPECT_EQ(g_trace, "my error ");
    EXPECT_FALSE(gQVExecErrors->IsFrozen());

    // With no catch-list and no variable the error ends here: finally runs, and the status is
    // normal with nothing left in the error list.
    Try(List({new Step("t", kQVExecStatusError, 51)}), nullptr, List({new Step("f")}), false);
    EXPECT_EQ(g_trace, "tf");
    EXPECT_EQ(context->GetStatus(), kQVExecStatusNormal);
    EXPECT_EQ(gQVExecErrors->GetCount(), 0);
}

TEST_F(TryTest, PassInTheCatchRethrowsWithErrorTryStatementAfterFinally) {
    Try(List({(new Step("t", kQVExecStatusError, 52))->At(21, 5)}),
        List({new Step("c", kQVExecStatusPass)}), List({new Step("f")}));
    EXPECT_EQ(g_trace, "tcf");
    EXPECT_EQ(context->GetStatus(), kQVExecStatusError);
    // Finally runs before the error is raised again. The original entry comes back first, followed
    // by 603 at the try statement's own position.
    EXPECT_EQ(Errors(), "52,21,5\n603,20,3");

    // The catch variable's value is what is rethrown.
    gQVExecErrors->Clear();
    Owned<QVStringRef> replaced(Text("7,1,1"));
    Try(List({new Step("t", kQVExecStatusError, 53)}),
        List({new Assign(variable, replaced), new Step("c", kQVExecStatusPass)}), nullptr);
    EXPECT_EQ(Errors(), "7,1,1\n603,20,3");
}

TEST_F(TryTest, AnErrorInsideTheCatchFailsTheTryAndFinallyStillRuns) {
    auto after = new Step("d");
    Try(List({new Step("t", kQVExecStatusError, 54)}),
        List({new Step("c"), (new Step("x", kQVExecStatusError, 55))->At(23, 4), after}),
        List({new Step("f")}));
    EXPECT_EQ(g_trace, "tcxf");
    EXPECT_EQ(after->runs, 0);
    EXPECT_EQ(context->GetStatus(), kQVExecStatusError);
    // The error being handled, 54, is gone; what leaves the try is the one raised in the catch,
    // with nothing added to it.
    EXPECT_EQ(Errors(), "55,23,4");

    // A flow word in the finally-list does not swallow that error either.
    gQVExecErrors->Clear();
    Try(List({new Step("t", kQVExecStatusError, 54)}),
        List({new Step("x", kQVExecStatusError, 56)}),
        List({new Step("f", kQVExecStatusExitRepeat)}));
    // Compare the test further down, where a flow word in finally cancels a flow status from the
    // try-list: an error from the catch is stronger and stays.
    EXPECT_EQ(context->GetStatus(), kQVExecStatusError);
    EXPECT_EQ(Errors(), "56,10,2");
}

TEST_F(TryTest, FlowStatusesSkipTheRestOfTheirListRunFinallyAndBecomeTheStatus) {
    Try(List({new Step("t", kQVExecStatusExitRepeat), new Step("u")}), List({new Step("c")}),
        List({new Step("f")}));
    EXPECT_EQ(g_trace, "tf");
    EXPECT_EQ(context->GetStatus(), kQVExecStatusExitRepeat);

    // The catch has dealt with error 57, so the flow status it leaves becomes the result; "d" is
    // skipped but finally still runs.
    Try(List({new Step("t", kQVExecStatusError, 57)}),
        List({new Step("c", kQVExecStatusNextRepeat), new Step("d")}), List({new Step("f")}));
    EXPECT_EQ(g_trace, "tcf");
    EXPECT_EQ(context->GetStatus(), kQVExecStatusNextRepeat);

    // Pass inside the try-list is a flow status like the others.
    Try(List({new Step("t", kQVExecStatusPass)}), List({new Step("c")}), List({new Step("f")}));
    EXPECT_EQ(g_trace, "tf");
    // In the try-list no error is at hand, so pass does not rethrow anything as it does in a
    // catch. It skips the catch and is handed on after finally.
    EXPECT_EQ(context->GetStatus(), kQVExecStatusPass);
}

TEST_F(TryTest, AFlowWordInsideFinallyEndsTheTryNormallyWithTheErrorsCleared) {
    Try(List({new Step("t", kQVExecStatusExitRepeat)}), nullptr,
        List({new Step("f", kQVExecStatusExitSwitch), new Step("g")}));
    EXPECT_EQ(g_trace, "tf");
    // Both statuses are lost: the exit repeat of the try-list and the exit switch that replaced
    // it. "g" is skipped all the same.
    EXPECT_EQ(context->GetStatus(), kQVExecStatusNormal);

    // All but the finally-list are null, which counts as a try that did nothing. An error in
    // finally is not dropped like a flow word but becomes the result.
    Try(nullptr, nullptr,
        List({(new Step("f", kQVExecStatusError, 58))->At(30, 1), new Step("g")}));
    EXPECT_EQ(g_trace, "f");
    EXPECT_EQ(context->GetStatus(), kQVExecStatusError);
    EXPECT_EQ(Errors(), "58,30,1");
}

TEST_F(TryTest, ExitToTopEndsTheTryAtOnceWithStatusNormal) {
    Try(List({(new Step("t"))->SettingExitAll(), new Step("u")}), List({new Step("c")}),
        List({new Step("f")}));
    // Neither catch nor finally runs once the exit flag is up, though the try depth still has to
    // return to 0.
    EXPECT_EQ(g_trace, "t");
    EXPECT_EQ(context->GetStatus(), kQVExecStatusNormal);
    EXPECT_EQ(gQVTryDepth, 0);
}

TEST_F(TryTest, TheTryDepthIsRaisedOnlyWhileTheTryListRuns) {
    class Depth : public QVStatement {
    public:
        void Exec(QVExecContext&) override { g_trace += std::to_string(gQVTryDepth); }
    };
    Try(List({new Depth, new Step("", kQVExecStatusError, 1)}), List({new Depth}),
        List({new Depth}));
    // One digit per list: 1 in the try-list, then 0 in the catch and in finally. The step with the
    // empty label fails without a trace of its own, just to reach the catch.
    EXPECT_EQ(g_trace, "100");
    EXPECT_EQ(gQVTryDepth, 0);
}

}  // namespace
