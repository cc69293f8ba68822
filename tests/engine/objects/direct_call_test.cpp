// Calls of an object's own handlers that run directly, without the message path's frames: each
// case runs as it is, then again with a front script in place, which sends every call along the
// whole path. The status, what the handlers log, the error lines and the object blamed must be
// the same both ways.
#include <gtest/gtest.h>

#include <vector>

#include "engine/objects/message_path.h"
#include "engine/script/exec_context.h"
#include "engine/script/frame_arena.h"
#include "engine/script/parameter.h"
#include "tests/engine/objects/path_fixture.h"

namespace {

// A fixture object that runs the calls of its own handlers directly, as controls do.
class DirectObject : public PathObject {
public:
    using PathObject::PathObject;
    // Forwards the lookup, r_finish included, to GetOwnDirectHandler. This override is all that
    // DirectObject adds to PathObject, so the tests' button, card and stack must be made as
    // DirectObject for the first run of a case to take the direct route.
    QVHandler* GetDirectHandler(uint32_t kind, QVNameRef name, uint8_t& r_finish) override {
        return GetOwnDirectHandler(kind, name, r_finish);
    }
};

// Ends the target's life as deleting it does, as far as the path can tell.
const QVCommandHookCalls kDropTarget = {
    [](QVNameRef name) { return QVNameIsEqualToCaseless(name, QVNAME("dropTarget")); },
    [](QVNameRef, QVParameter*, uint32_t& r_status) {
        // ClearReferences drops what refers to the target but does not free it. The victim's
        // memory stays with the fixture's owned_, so the pass that follows in the running script
        // still works on a live C++ object.
        if (QVObject* target = gQVTarget.GetObject()) target->ClearReferences();
        r_status = kQVExecStatusNormal;
        // Answers true even when no target was set, with a normal status, so the script goes on to
        // its next line, which is the pass under test.
        return true;
    },
};

// Where the frame arena stands each time a script says "arenaMark".
std::vector<QVFrameArena::Mark> s_marks;
const QVCommandHookCalls kArenaMark = {
    [](QVNameRef name) { return QVNameIsEqualToCaseless(name, QVNAME("arenaMark")); },
    [](QVNameRef name, QVParameter*, uint32_t& r_status) {
        // The name is compared again here, and a call for another name is declined with r_status
        // left untouched.
        if (!QVNameIsEqualToCaseless(name, QVNAME("arenaMark"))) return false;
        // A mark holds a chunk and the amount used in it. CallsGiveBackTheFrameArena compares the
        // two marks that one tap handler leaves here.
        s_marks.push_back(gQVFrameArena.GetMark());
        r_status = kQVExecStatusNormal;
        return true;
    },
};

// One setup is chosen for each case. The values are consecutive numbers and not bits, so they
// cannot be combined.
enum Setup : uint32_t {
    kPlain,
    kWatcher,    // the message watcher reports every message
    kBehaviour,  // the button has a behaviour with before, own and after handlers
    // Having no script, the victim lets tap travel on to the card. The card's handlers then run
    // while the victim is the target, which is what dropTarget needs.
    kVictim,     // the message goes to a button without a script, made for the run
    kLibrary,    // a library stack with a handler of "shared"
};

// One script scenario and its expected result. The name becomes part of the googletest test name,
// so it must be unique in the list and made of letters and digits.
struct DirectCase {
    const char* name;
    std::string button, card, stack;
    Setup setup;
    // What the direct run logs and answers.
    const char* log;
    // In the cases below this is 1 when the scripts run to their end, exit to top included, and 0
    // when an execution error stops them.
    uint32_t status;
    // A runaway call: its error list is as long as the calls went deep, so only its head is
    // compared.
    bool runaway;
};

// googletest finds this by argument-dependent lookup when it prints a parameter. Without it, a
// failure would show the struct as raw bytes.
void PrintTo(const DirectCase& c, std::ostream* os) {
    *os << c.name;
}

// A copy of everything one Send left in globals, taken because the next Send clears them. The
// blamed pointer is kept for comparing addresses and is not dereferenced.
struct Outcome {
    uint32_t status;
    std::string log;
    std::string errors;
    QVObject* blamed;
    bool exit_all;
};

// Serves both the parameterised test and the plain TEST_F cases further down. The latter have no
// parameter, so nothing in SetUp or Send may call GetParam.
class DirectCallTest : public PathTest, public testing::WithParamInterface<DirectCase> {
protected:
    void SetUp() override {
        PathTest::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone. Without this check
        // the lines below would go on to use root_ even if it had not been set up.
        if (HasFatalFailure()) return;
        // The three objects form one chain of owners, button in card in stack, which is the way a
        // passed message travels. The stack's name and the ids matter, since the behaviour case
        // refers to "Direct" by name.
        direct_stack_ = MakeDirect(kQVObjectKindStack, "Direct", 0, root_.get());
        direct_card_ = MakeDirect(kQVObjectKindCard, "Two", 2002, direct_stack_);
        direct_button_ = MakeDirect(kQVObjectKindButton, "Own", 2004, direct_card_);
        ASSERT_TRUE(QVEngineRegisterHook(0, &kDropTarget));
        ASSERT_TRUE(QVEngineRegisterHook(0, &kArenaMark));
    }

    // Ownership goes to owned_, and the caller gets a plain pointer that stays valid when the
    // vector grows, because the vector moves the unique_ptrs and not the objects. The downcast is
    // sound because the last element was constructed as a DirectObject on the line before.
    DirectObject* MakeDirect(uint32_t kind, const char* name, uint32_t id, KindObject* owner) {
        owned_.push_back(std::make_unique<DirectObject>(kind, name, id, owner));
        objects_.push_back(owned_.back().get());
        return static_cast<DirectObject*>(owned_.back().get());
    }

    // Sends one message and gathers what it left behind. Log, error list, blamed object and exit
    // flag are all reset first, since a leftover from the direct run would otherwise make the run
    // along the path look equal to it. A null receiver stands for direct_button_.
    Outcome Send(const char* message, QVParameter* parameters = nullptr,
                 QVObject* receiver = nullptr) {
        if (receiver == nullptr) receiver = direct_button_;
        // Left set by an exit to top until the event loop's next turn.
        gQVExitAll = false;
        ClearLog();
        gQVExecErrors->Clear();
        QVObjectHandleClear(gQVErrorObject);
        Outcome outcome;
        outcome.status = receiver->SendMessage(QVNAME(message), parameters, true, true, false);
        outcome.log = Log();
        outcome.errors = ExecErrors();
        // The global is a handle that may be null when nothing was blamed, and the handle itself
        // answers null once its object has gone.
        outcome.blamed = gQVErrorObject != nullptr ? gQVErrorObject->Get() : nullptr;
        outcome.exit_all = gQVExitAll;
        return outcome;
    }

    // Every later call takes the path.
    void InsertFrontScript() {
        // The script handles a message that no case sends, so it adds nothing to any log. Its
        // presence is what changes the route, and it stays in place for the rest of the test.
        KindObject* front = Make(kQVObjectKindButton, "Front", 1090, card_);
        SetScript(front, "on unrelated\nend unrelated\n");
        ASSERT_TRUE(QVMessagePathInsertScript(front, true));
    }

    // The head of a runaway call's error lines.
    static std::string RunawayHead(const std::string& errors) {
        // Walks over up to six newlines and returns the text before the sixth. The first search
        // starts at 0 and later ones one character past the newline just found, or they would find
        // the same one again. With "2,0,0\n" at the front, the first stop is 5. A list with fewer
        // lines ends the loop at npos, and substr then returns it whole.
        size_t end = 0;
        for (int i = 0; i < 6 && end != std::string::npos; ++i)
            end = errors.find('\n', end + (i == 0 ? 0 : 1));
        return errors.substr(0, end);
    }

    // Borrowed pointers into owned_, filled by SetUp.
    DirectObject* direct_stack_ = nullptr;
    DirectObject* direct_card_ = nullptr;
    DirectObject* direct_button_ = nullptr;
};

// Sends tap twice to the same scripts, before and after InsertFrontScript. The order matters: once
// the front script is in, a direct run is no longer possible in this test. The direct run is
// checked against the expected values in the case, and the second run against the first, so both
// being wrong in the same way is caught too.
TEST_P(DirectCallTest, ReportsAsAlongThePath) {
    const DirectCase& c = GetParam();
    SetScript(direct_button_, c.button);
    SetScript(direct_card_, c.card);
    SetScript(direct_stack_, c.stack);
    // The button's own inner passes, so the message goes on to the behaviour's plain inner, with
    // the before and after handlers around both. That gives the expected log "before own behaviour
    // after ".
    if (c.setup == kBehaviour) {
        KindObject* behaviour = Make(kQVObjectKindButton, "Beh", 2010, direct_card_);
        SetScript(behaviour, LogHandler("inner", "before", false, "before") +
                                 LogHandler("inner", "behaviour") +
                                 LogHandler("inner", "after", false, "after"));
        // The reference is by id and stack name: 2010 is the id given to the behaviour just made,
        // and "Direct" is the stack that owns its card.
        ASSERT_TRUE(direct_button_->SetBehaviorReference(2010, QVNAME("Direct")));
    }
    if (c.setup == kLibrary) {
        // The library belongs to the root and is not among the button's owners, so a passed
        // "shared" reaches it through QVLibraryStacksStart and not by way of the card and stack.
        KindObject* library = Make(kQVObjectKindStack, "Lib", 0, root_.get());
        SetScript(library, LogHandler("shared", "library"));
        ASSERT_TRUE(QVLibraryStacksStart(library));
    }
    // A global switch, set for both runs and turned off again before the results are compared.
    gQVMessageMessages = c.setup == kWatcher;
    // Called once for each Send. The victim case needs a new button each time, because dropTarget
    // has already cleared the references of the one used in the first run.
    auto receiver = [&]() -> QVObject* {
        return c.setup == kVictim ? MakeDirect(kQVObjectKindButton, "Victim", 0, direct_card_)
                                  : direct_button_;
    };
    Outcome direct = Send("tap", nullptr, receiver());
    InsertFrontScript();
    Outcome path = Send("tap", nullptr, receiver());
    gQVMessageMessages = false;

    EXPECT_EQ(direct.status, c.status) << direct.errors.substr(0, 300);
    EXPECT_EQ(direct.log, c.log);
    EXPECT_EQ(direct.status, path.status);
    EXPECT_EQ(direct.log, path.log);
    if (c.runaway) {
        // Stopped before the handler ran: no line of its own follows error 2.
        EXPECT_EQ(direct.errors.rfind("2,0,0\n", 0), 0u) << direct.errors.substr(0, 200);
        // The first line, "2,0,0" with its newline, takes six characters, so position 6 is the
        // start of the second line.
        EXPECT_NE(direct.errors.compare(6, 4, "353,"), 0) << direct.errors.substr(0, 200);
        EXPECT_EQ(RunawayHead(direct.errors), RunawayHead(path.errors));
    } else {
        // Here the whole list must match, line for line, which also covers the cases that expect
        // no errors.
        EXPECT_EQ(direct.errors, path.errors);
    }
    EXPECT_EQ(direct.blamed, path.blamed);
    EXPECT_EQ(direct.exit_all, path.exit_all);
    // Whatever held the button's script while its handlers ran must have let go after both runs,
    // including those that failed, passed or ran away.
    EXPECT_EQ(direct_button_->GetScriptUseCount(), 0u);
}

// Logs the word, a space, the parameter and a trailing space: "inner 3" as a call leaves "inner 3
// " in the log. The expected strings below count those trailing spaces.
const char* const kLogInner =
    "on inner n\n  global gLog\n  put \"inner\" && n & \" \" after gLog\nend inner\n";

// Two cases show that a pass uses the parameters of its own call. inner "x" calls itself with "xx"
// and then "xxx", which is long enough to pass first; the outer calls pass as they unwind, giving
// "inner xxx inner xx inner x ". Likewise total(1) calls total(2) and total(3): the card
// multiplies by 10, so 30 is logged first, then 20, then 10 by tap. Had the inner call overwritten
// the outer one's parameters, the later entries would repeat the first.
INSTANTIATE_TEST_SUITE_P(
    Calls, DirectCallTest,
    testing::Values(
        DirectCase{"AFunctionOfItsOwn",
                   "on tap\n  global gLog\n  put twice(4) & \" \" after gLog\nend tap\n"
                   "function twice n\n  return n * 2\nend twice\n",
                   "", "", kPlain, "8 ", 1, false},
        DirectCase{
            "ACommandInAnIfBlock",
            std::string("on tap\n  if true then\n    inner 3\n  end if\nend tap\n") + kLogInner, "",
            "", kPlain, "inner 3 ", 1, false},
        DirectCase{"TheParams",
                   "on tap\n  global gLog\n  put seen(\"a\", 2) after gLog\nend tap\n"
                   "function seen\n  return the paramCount && param(1) && the params\nend "
                   "seen\n",
                   "", "", kPlain, "2 a seen(\"a\",\"2\")", 1, false},
        DirectCase{"AFailingHandlerNamesItsObject",
                   "on tap\n  inner\nend tap\non inner\n  put 1 / 0 into x\nend inner\n", "", "",
                   kPlain, "", 0, false},
        DirectCase{"AParameterThatCannotBind",
                   "on tap\n  inner 1\nend tap\non inner @x\n  put 2 into x\nend inner\n", "", "",
                   kPlain, "", 0, false},
        DirectCase{"ACallMadeAgainBeforeAPassKeepsItsParameters",
                   "on tap\n  inner \"x\"\nend tap\non inner n\n  if length(n) < 3 then inner n "
                   "& \"x\"\n  pass inner\nend inner\n",
                   kLogInner, "", kPlain, "inner xxx inner xx inner x ", 1, false},
        DirectCase{
            "AFunctionMadeAgainBeforeAPassKeepsItsParameters",
            "on tap\n  global gLog\n  put total(1) after gLog\nend tap\n"
            "function total n\n  global gLog\n  if n < 3 then put total(n + 1) & \" \" after "
            "gLog\n  pass total\nend total\n",
            "function total n\n  return n * 10\nend total\n", "", kPlain, "30 20 10", 1, false},
        DirectCase{"AFailingFunction",
                   "on tap\n  get half(1)\nend tap\nfunction half n\n  return n / 0\nend half\n",
                   "", "", kPlain, "", 0, false},
        DirectCase{
            "APassReachesTheCardAndTheStack",
            std::string("on tap\n  shared\nend tap\n") + LogHandler("shared", "button", true),
            LogHandler("shared", "card", true), LogHandler("shared", "stack"), kPlain,
            "button card stack ", 1, false},
        DirectCase{
            "APassReachesALibraryStack",
            std::string("on tap\n  shared\nend tap\n") + LogHandler("shared", "button", true),
            LogHandler("shared", "card", true), LogHandler("shared", "stack", true), kLibrary,
            "button card stack library ", 1, false},
        DirectCase{
            "APassToTheEndOfThePath",
            std::string("on tap\n  shared\nend tap\n") + LogHandler("shared", "button", true), "",
            "", kPlain, "button ", 1, false},
        DirectCase{"APassedFunctionAnswersFromTheCard",
                   "on tap\n  global gLog\n  put thrice(4) after gLog\nend tap\n"
                   "function thrice n\n  pass thrice\nend thrice\n",
                   "function thrice n\n  return n * 3\nend thrice\n", "", kPlain, "12", 1, false},
        DirectCase{
            "APassFromTheCardFails",
            std::string("on tap\n  shared\nend tap\n") + LogHandler("shared", "button", true),
            "on shared\n  put 1 / 0 into x\nend shared\n", "", kPlain, "button ", 0, false},
        DirectCase{"ExitToTop",
                   "on tap\n  inner\n  global gLog\n  put \"after\" after gLog\nend tap\n"
                   "on inner\n  exit to top\nend inner\n",
                   "", "", kPlain, "", 1, false},
        DirectCase{"TheTargetGoneEndsThePass", "",
                   "on tap\n  inner\nend tap\non inner\n  dropTarget\n  pass inner\nend inner\n",
                   kLogInner, kVictim, "", 1, false},
        DirectCase{"APrivateHandler",
                   "on tap\n  inner 1\nend tap\nprivate command inner n\n  global gLog\n  put "
                   "\"private\" && n after gLog\nend inner\n",
                   "", "", kPlain, "private 1", 1, false},
        DirectCase{"TheMessageWatcherHearsEachCall",
                   std::string("on tap\n  inner 1\nend tap\n") + kLogInner,
                   "on messageHandled k, n\n  global gLog\n  put \"handled:\" & k & \",\" & n & "
                   "\" \" after gLog\nend messageHandled\n",
                   "", kWatcher, "handled:message,tap handled:message,inner inner 1 ", 1, false},
        DirectCase{"ABehaviourRunsAroundTheCall",
                   std::string("on tap\n  inner 1\nend tap\n") + LogHandler("inner", "own", true),
                   "", "", kBehaviour, "before own behaviour after ", 1, false},
        DirectCase{"ARunawayCommand", "on tap\n  tap\nend tap\n", "", "", kPlain, "", 0, true},
        DirectCase{"ARunawayFunction",
                   "on tap\n  get deeper(1)\nend tap\nfunction deeper n\n  return deeper(n + "
                   "1)\nend deeper\n",
                   "", "", kPlain, "", 0, true}),
    [](const testing::TestParamInfo<DirectCase>& info) { return std::string(info.param.name); });

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer makes native stack frames larger, so fewer nested calls fit in the same stack.
constexpr int kDeep = 500;
#else
constexpr int kDeep = 2000;
#endif

// The point of running them directly: calls of its own handlers nest this deep under the
// default recursion limit, as commands, as functions and inside if blocks.
TEST_F(DirectCallTest, OwnCallsNestDeep) {
    // Each recursion counts n from 1 up to depth, which nests depth calls. The innermost sink
    // returns n, and every level hands it back unchanged, so the result equals depth only if the
    // recursion got all the way down. With 2000 the log reads "2000 2000 down": the two functions
    // joined by &&, then the word that the last descend adds.
    SetScript(direct_button_,
              "on tap depth\n  global gLog\n  put sink(1, depth) && sinkInBlock(1, depth) "
              "after gLog\n  descend 1, depth\nend tap\n"
              "function sink n, depth\n  if n < depth then return sink(n + 1, depth)\n  return "
              "n\nend sink\n"
              "function sinkInBlock n, depth\n  if n < depth then\n    return sinkInBlock(n + 1, "
              "depth)\n  end if\n  return n\nend sinkInBlock\n"
              "on descend n, depth\n  global gLog\n  if n < depth then\n    descend n + 1, "
              "depth\n  else\n    put \" down\" after gLog\n  end if\nend descend\n");
    QVParameterList parameters;
    // The depth travels as tap's parameter, so the script is the same for either value of kDeep.
    ASSERT_TRUE(parameters.AddNumber(kDeep));
    Outcome outcome = Send("tap", parameters.Get());
    EXPECT_EQ(outcome.status, 1u) << outcome.errors.substr(0, 200);
    EXPECT_EQ(outcome.log, std::to_string(kDeep) + " " + std::to_string(kDeep) + " down");
}

// A call run directly gives back the frame arena it took, its handler's frame with it, however
// the handler ends: the handler that made the calls finds the arena where it stood before.
TEST_F(DirectCallTest, CallsGiveBackTheFrameArena) {
    // The body is the script text placed between two arenaMark lines in tap.
    struct Case {
        const char* name;
        const char* body;
    };
    // Bodies that raise an error wrap it in try, so tap survives and reaches its second arenaMark.
    // "by reference" passes the variable y, which @x can bind to, while "unbound" passes the
    // literal 1, which it cannot.
    const Case cases[] = {
        {"command", "inner 1"},
        {"function", "get twice(2)"},
        {"by reference", "put 1 into y\n  bump y"},
        {"unbound", "try\n    bump 1\n  catch e\n  end try"},
        {"failing", "try\n    get half(1)\n  catch e\n  end try"},
        {"passed", "shared"},
        {"deep", "get sink(1, 300)"},
        {"runaway", "try\n    get deeper(1)\n  catch e\n  end try"},
    };
    // Appended to the button's script in every case, so a body can call any of these as the
    // button's own handler.
    const std::string handlers =
        std::string(kLogInner) + "function twice n\n  return n * 2\nend twice\n" +
        "on bump @x\n  add 1 to x\nend bump\n" + "function half n\n  return n / 0\nend half\n" +
        LogHandler("shared", "button", true) +
        "function sink n, depth\n  if n < depth then return sink(n + 1, depth)\n  return "
        "n\nend sink\n"
        "function deeper n\n  return deeper(n + 1)\nend deeper\n";
    // Gives the passed case a handler to arrive at, since the button's "shared" passes on.
    SetScript(direct_card_, LogHandler("shared", "card"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both marks are taken in the same handler at the same level, so tap's own frame counts
        // equally in each and any difference comes from the body.
        SetScript(direct_button_, std::string("on tap\n  arenaMark\n  ") + c.body +
                                      "\n  arenaMark\nend tap\n" + handlers);
        // The vector is global, so marks from the case before would still be in it.
        s_marks.clear();
        Outcome outcome = Send("tap");
        EXPECT_EQ(outcome.status, 1u) << outcome.errors.substr(0, 200);
        // Fewer than two marks means tap stopped before its last line, and the indexing below
        // would run past the end. This failure ends the whole test, not just the case.
        ASSERT_EQ(s_marks.size(), 2u);
        // Both fields are compared, since an equal amount used in another chunk would still be a
        // different place.
        EXPECT_EQ(s_marks[1].chunk, s_marks[0].chunk);
        EXPECT_EQ(s_marks[1].used, s_marks[0].used);
    }
}

}  // namespace
