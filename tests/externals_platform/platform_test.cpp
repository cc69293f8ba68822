// The simulated phone platform: the scenario's lines, the simulated user's timing on a clock of
// the test's own, the record, and the views and controllers the externals present.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "externals/sdk/platform/device.h"
#include "externals/sdk/platform/gamecenter.h"
#include "externals/sdk/platform/health.h"
#include "externals/sdk/platform/media.h"
#include "externals/sdk/platform/peers.h"
#include "externals/sdk/platform/runloop.h"
#include "externals/sdk/platform/simulator.h"
#include "externals/sdk/platform/views.h"
#include "tests/externals_platform/simulator_fixtures.h"

namespace {

using simulator_fixtures::Captured;
using simulator_fixtures::ManualTime;

// Flattens an answer into one line so that a test can compare a whole script with a single string.
// Each step gives its verb, its numbers and then its text in square brackets, as in "type 10 20 [a
// b] / touch 5 6".
std::string Steps(const ZPAnswer& answer) {
    std::string out;
    for (const ZPStep& step : answer.steps) {
        // The separator goes in front of a step when something is already written, so the line
        // neither starts nor ends with one and an answer without steps gives an empty string.
        out += out.empty() ? "" : " / ";
        out += step.verb;
        // The cast drops any fraction, so two answers that differ just in decimals look the same
        // here. The scripts compared through this helper use whole numbers.
        for (double number : step.numbers)
            out += " " + std::to_string(static_cast<int>(number));
        // "type" prints its brackets even around nothing, because typing an empty text is a valid
        // step and has to look different from a step that carries no text at all.
        if (!step.text.empty() || step.verb == "type") out += " [" + step.text + "]";
    }
    return out;
}

TEST(ScenarioTest, BadLinesAreLeftOutWithTheirNumber) {
    struct Case {
        const char* line;
        const char* error;
    } cases[] = {
        {"sett device.idiom phone", "line 1: unknown line \"sett\""},
        {"set device.idiom watch", "line 1: set device.idiom: phone or tablet"},
        {"set device.colour red", "line 1: set device.colour: unknown fact"},
        {"set screen.size 320", "line 1: set screen.size: a size W,H"},
        {"set screen.size 0,480", "line 1: set screen.size: a size W,H"},
        {"set device.version 7..1.", "line 1: set device.version: a version of numbers and dots"},
        {"set twitter.limit 1.5", "line 1: set twitter.limit: a count"},
        {"set doc.icons pdf 32", "line 1: set doc.icons: an extension and sizes W,H"},
        {"answer", "line 1: unknown answer kind \"\""},
        {"answer dialog OK", "line 1: unknown answer kind \"dialog\""},
        {"answer compose maybe", "line 1: answer compose: unknown choice \"maybe\""},
        {"answer sheet", "line 1: answer sheet: no choice"},
        {"answer sheet A| B", "line 1: answer sheet: one choice only"},
        {"answer present touch 10", "line 1: answer present: \"touch\" needs 2 numbers"},
        {"answer present wave 1 2", "line 1: answer present: unknown step \"wave\""},
        {"answer present touch 1 2 tap OK", "line 1: answer present: steps are separated by \";\""},
        {"answer present tap |", "line 1: answer present: \"tap\" needs a title"},
        {"at soon tap 1 2", "line 1: at: a time in milliseconds"},
        {"at 100 swipe 1 2", "line 1: at: unknown event \"swipe\""},
        {"at 100 tap 1", "line 1: at tap: a point X Y"},
        {"at 100 tap 1 2 3", "line 1: at tap: a point X Y only"},
        {"set health.available maybe", "line 1: set health.available: true or false"},
        {"set health.birth soon", "line 1: set health.birth: seconds"},
        {"set health.status HKQuantityTypeIdentifierHeight granted",
         "line 1: set health.status: a type and notdetermined, denied or authorized"},
        {"set health.colour blue", "line 1: set health.colour: unknown fact"},
        {"set gamecenter.player P1|Alice",
         "line 1: set gamecenter.player: ID|ALIAS|UNDERAGE|DISPLAYNAME or none"},
        {"set gamecenter.challenge turn|P2|1|x",
         "line 1: set gamecenter.challenge: score|PLAYER|DATE|CATEGORY|VALUE|CONTEXT or "
         "achievement|PLAYER|DATE|ID|PERCENT"},
        {"set peers.self |Me", "line 1: set peers.self: ID|NAME"},
        {"set media.item title", "line 1: set media.item: KEY=VALUE|..."},
        {"answer healthauth maybe", "line 1: answer healthauth: ok or error TEXT"},
        {"answer healthauth error", "line 1: answer healthauth: ok or error TEXT"},
        {"answer gamecenter done", "line 1: answer gamecenter: unknown choice \"done\""},
        {"at 5 gamecenter select 0", "line 1: at gamecenter: select N"},
        {"at 5 gamecenter player P1",
         "line 1: at gamecenter: select N, or player ID|ALIAS|UNDERAGE|DISPLAYNAME or none"},
        {"at 5 peer P1 request", "line 1: at peer: ID|NAME and an event"},
        {"at 5 peer P1|Bo state gone",
         "line 1: at peer: state available, unavailable, connected, disconnected or connecting"},
        {"at 5 peer P1|Bo data 4G", "line 1: at peer: data HEX"},
        {"at 5 peer P1|Bo data ABC", "line 1: at peer: data HEX"},
        {"at 5 peer P1|Bo request now", "line 1: at peer: request takes nothing more"},
        {"at 5 peer P1|Bo wave", "line 1: at peer: state, request, data or connectfail"},
        {"at 5 session fail", "line 1: at session: fail TEXT"},
    };
    for (const Case& c : cases) {
        // A refused line must leave exactly one error and nothing else. The check on facts,
        // answers and events catches a parser that stores the good half of a line before it finds
        // the bad half.
        ZPScenario scenario = ZPScenario::Parse(c.line);
        ASSERT_EQ(scenario.errors.size(), 1u) << c.line;
        EXPECT_EQ(scenario.errors[0], c.error) << c.line;
        EXPECT_TRUE(scenario.facts.empty() && scenario.answers.empty() && scenario.events.empty())
            << c.line;
    }
    // The good lines around a bad one stay, and the bad one is named by its number.
    ZPScenario scenario = ZPScenario::Parse("set device.idiom tablet\nbogus\nat 5 tap 1 2\n");
    EXPECT_EQ(scenario.errors, std::vector<std::string>{"line 2: unknown line \"bogus\""});
    EXPECT_EQ(scenario.Fact("device.idiom"), "tablet");
    EXPECT_EQ(scenario.events.size(), 1u);
    // The line is one character over the limit and holds just blanks, so its length is the sole
    // thing that can be refused. It also shows that the length counts for a line that would
    // otherwise be empty.
    EXPECT_EQ(ZPScenario::Parse(std::string(ZPScenario::kMaxLine + 1, ' ')).errors,
              std::vector<std::string>{"line 1: longer than the limit"});
}

// Free text may contain blanks and "#", so it runs to the end of the line unless a bar closes it.
// The scenario below mixes closed and open fields, comments, repeated keys and a carriage return
// before a line end.
TEST(ScenarioTest, FieldsWithSpacesEndAtABar) {
    ZPScenario scenario = ZPScenario::Parse(
        "# a comment line\n"
        "   # an indented one\n"
        "set device.name  My  phone  \n"
        "set doc.icons pdf 32,32 64,64\n"
        "set doc.icons txt 16,16\n"
        "answer present type 10 20 a b|; touch 5 6 # trailing comment\n"
        "answer present type 1 2 |;tap Save as…\n"
        "answer present drag 1 2 3 4;touch 7 8\n"
        "answer sheet Send # to all|\n"
        "answer sheet  Two words  \n"
        "answer tweet other\n"
        "at 200 tap 3 4\r\n"
        "at 100 tap 1 2\n");
    // The message after the stream operator is evaluated just when the check fails, so errors[0]
    // is not read while the list is empty.
    EXPECT_TRUE(scenario.errors.empty()) << scenario.errors[0];
    // Blanks around the value are trimmed, while the two blanks inside "My  phone" stay as
    // written.
    EXPECT_EQ(scenario.Fact("device.name"), "My  phone");
    // Setting this fact twice does not replace the first value: the two are joined by a line
    // break, in the order of the scenario.
    EXPECT_EQ(scenario.Fact("doc.icons"), "pdf 32,32 64,64\ntxt 16,16");
    auto& present = scenario.answers["present"];
    ASSERT_EQ(present.size(), 3u);
    // The bar closes the typed text "a b", so the following ";" starts a new step. The "#" after
    // the numbers of the last step is outside any text field and starts a comment.
    EXPECT_EQ(Steps(present[0]), "type 10 20 [a b] / touch 5 6");
    // A bar with nothing before it gives "type" an empty text, which is accepted here, whereas the
    // table above has "tap |" refused for want of a title. The second step needs no bar because
    // its title is the last thing on the line.
    EXPECT_EQ(Steps(present[1]), "type 1 2 [] / tap [Save as…]");
    EXPECT_EQ(Steps(present[2]), "drag 1 2 3 4 / touch 7 8");
    auto& sheet = scenario.answers["sheet"];
    ASSERT_EQ(sheet.size(), 2u);
    // A "#" inside a field is text.
    EXPECT_EQ(Steps(sheet[0]), "choose [Send # to all]");
    EXPECT_EQ(Steps(sheet[1]), "choose [Two words]");
    EXPECT_EQ(Steps(scenario.answers["tweet"][0]), "choose [other]");
    // Events in time order.
    ASSERT_EQ(scenario.events.size(), 2u);
    // The event at 200 is written first in the scenario, yet the one at 100 comes out first. The
    // carriage return that ends the line for 200 causes no error and does not reach its numbers, 3
    // and 4.
    EXPECT_EQ(scenario.events[0].at, 100u);
    EXPECT_EQ(scenario.events[1].numbers, (std::vector<double>{3, 4}));
}

// The stores' facts keep the rest of the line, bars and all, and the repeated ones gather.
TEST(ScenarioTest, StoreFactsAndServiceEvents) {
    ZPScenario scenario = ZPScenario::Parse(
        "set gamecenter.player P1|Alice|false|Alice A.\n"
        "set gamecenter.score board|P1|10|0|100|10 points\n"
        "set gamecenter.score board|P2|20|0|100|20 points  \n"
        "set health.status HKQuantityTypeIdentifierHeight denied\n"
        "answer healthauth error Not now, thanks\n"
        "answer gamecenter close\n"
        "at 30 peer P2|Bob data 0aFF\n"
        "at 20 peer P2|Bob connectfail Timed out | really\n"
        "at 10 gamecenter player none\n"
        "at 40 session fail The network went away\n");
    EXPECT_TRUE(scenario.errors.empty()) << scenario.errors[0];
    EXPECT_EQ(scenario.Fact("gamecenter.player"), "P1|Alice|false|Alice A.");
    // The two score lines are kept whole and joined by a line break. The blanks after "20 points"
    // are gone, so trailing blanks do not become part of a fact.
    EXPECT_EQ(scenario.Fact("gamecenter.score"),
              "board|P1|10|0|100|10 points\nboard|P2|20|0|100|20 points");
    // The word "error" and its text form one choice. The comma and blanks in the text do not split
    // it.
    EXPECT_EQ(Steps(scenario.answers["healthauth"][0]), "choose [error Not now, thanks]");
    ASSERT_EQ(scenario.events.size(), 4u);
    // The scenario lists the times 30, 20, 10 and 40, so index 0 is the line written third. The
    // words leave out the event's own name and begin with what follows it.
    EXPECT_EQ(scenario.events[0].words, (std::vector<std::string>{"player", "none"}));
    // The first bar divides the peer's ID from its name. A later bar, inside the failure text, is
    // ordinary text, so the words stay four in number.
    EXPECT_EQ(scenario.events[1].words,
              (std::vector<std::string>{"P2", "Bob", "connectfail", "Timed out | really"}));
    // The hexadecimal data is checked while parsing but kept as written, mixed case included.
    EXPECT_EQ(scenario.events[2].words, (std::vector<std::string>{"P2", "Bob", "data", "0aFF"}));
    EXPECT_EQ(scenario.events[3].words,
              (std::vector<std::string>{"fail", "The network went away"}));
}

// Units convert through their dimension's base unit with the exact factors.
TEST(HealthUnitTest, ConversionsAndCompatibility) {
    struct Case {
        const char* from;
        double value;
        const char* to;
        double expected;
    } cases[] = {
        {"lb", 1, "kg", 0.45359237},
        {"g", 2500, "kg", 2.5},
        {"mi", 1, "m", 1609.344},
        {"ft", 10, "cm", 304.8},
        {"km", 1.5, "m", 1500},
        {"kcal", 1, "kJ", 4.184},
        {"cal", 1000, "kcal", 1},
        {"degF", 212, "degC", 100},
        {"degC", -40, "degF", -40},
        {"degF", 32, "degC", 0},
        {"count/min", 72, "count/min", 72},
    };
    // A value goes to the base unit of its dimension and from there to the target. Temperatures
    // need an offset besides a factor: 212 degF is (212 - 32) * 5 / 9 = 100 degC, and -40 is the
    // same in both scales, which catches an offset applied on the wrong side of the factor.
    for (const Case& c : cases) {
        ZPHealthUnit from, to;
        ASSERT_TRUE(ZPHealthUnit::FromString(c.from, from)) << c.from;
        ASSERT_TRUE(ZPHealthUnit::FromString(c.to, to)) << c.to;
        EXPECT_NEAR(to.FromBase(from.ToBase(c.value)), c.expected, 1e-9) << c.from << " " << c.to;
    }
    ZPHealthUnit unit;
    // Unit names are case-sensitive: "kg" is accepted in the table above and "KG" is refused like
    // an unknown unit. Callers have to look at the returned bool, since failure is not reported in
    // another way here.
    EXPECT_FALSE(ZPHealthUnit::FromString("stone", unit));
    EXPECT_FALSE(ZPHealthUnit::FromString("KG", unit));
    ZPHealthQuantityType mass, temperature;
    ASSERT_TRUE(ZPHealthQuantityType::WithIdentifier("HKQuantityTypeIdentifierBodyMass", mass));
    ASSERT_TRUE(ZPHealthQuantityType::WithIdentifier("HKQuantityTypeIdentifierBodyTemperature",
                                                     temperature));
    EXPECT_EQ(mass.preferred_unit, "kg");
    EXPECT_EQ(temperature.preferred_unit, "degC");
    ASSERT_TRUE(ZPHealthUnit::FromString("lb", unit));
    // Pounds go with body mass although its preferred unit is kg: what counts is the shared
    // dimension, not the same unit. Body temperature refuses the same unit.
    EXPECT_TRUE(mass.IsCompatible(unit));
    EXPECT_FALSE(temperature.IsCompatible(unit));
    EXPECT_FALSE(ZPHealthQuantityType::WithIdentifier("HKQuantityTypeIdentifierWingspan", mass));
}

// Fixture that runs a scenario against a clock moved by hand and an output that is kept for
// inspection. Nothing happens by waiting: a test must advance time_ before a delayed callback can
// run, so each delay can be checked to the millisecond.
class SimulatorTest : public ::testing::Test {
protected:
    // Replaces the current simulator with one for the given scenario. The clock and the captured
    // output carry over, so a test that calls this twice still sees earlier records and a clock
    // that has already moved. The new simulator is registered straight away because the assignment
    // has destroyed the one before it.
    void Use(const std::string& text) {
        simulator_ = std::make_unique<ZPSimulator>(ZPScenario::Parse(text), time_, output_);
        ZPSimulatorUse(simulator_.get());
    }
    // The registration is withdrawn in the destructor's body, before the members go, so the
    // platform is not left pointing to a destroyed simulator between tests.
    ~SimulatorTest() override { ZPSimulatorUse(nullptr); }

    // The clock and the output are declared before the simulator that works with them. Members are
    // destroyed in reverse order, so both outlive it; keep this order.
    ManualTime time_;
    Captured output_;
    std::unique_ptr<ZPSimulator> simulator_;
};

// Answers are queued by kind: the two for "menu" are used up in their written order, and the
// "sheet" answer between them does not hold up the second.
TEST_F(SimulatorTest, TheUserAnswersEachKindInOrderAfterItsDelay) {
    Use("answer menu B\nanswer sheet A\nanswer menu C|\n");
    std::vector<std::string> seen;
    auto ask = [&](const char* kind) {
        // The kind is captured by value because the callbacks run later, when the clock moves, and
        // by then the call to ask and its parameter are gone.
        simulator_->Interact(
            kind, [&, kind](const ZPAnswer& a) { seen.push_back(kind + (" " + a.steps[0].text)); },
            [&, kind] { seen.push_back(std::string(kind) + " cancelled"); });
    };
    ask("menu");
    // Stopping one millisecond short and then adding the last one pins the delay exactly, so an
    // answer that came early or late would be noticed.
    time_.Advance(ZPSimulator::kUserDelay - 1);
    EXPECT_TRUE(seen.empty());
    time_.Advance(1);
    EXPECT_EQ(seen, std::vector<std::string>{"menu B"});
    ask("menu");
    ask("sheet");
    // Both questions were asked at the same moment, so a single delay serves both, and they are
    // answered in the order in which they were asked.
    time_.Advance(ZPSimulator::kUserDelay);
    EXPECT_EQ(seen, (std::vector<std::string>{"menu B", "menu C", "sheet A"}));
    EXPECT_TRUE(output_.complaints.empty());
}

TEST_F(SimulatorTest, AnInteractionWithoutAnAnswerTimesOut) {
    // The timeout here is in milliseconds, while the scenario's user.timeout and the default
    // constant are in seconds: 0.5 becomes 500.
    struct Case {
        const char* scenario;
        uint64_t timeout;
    } cases[] = {{"", ZPSimulator::kDefaultTimeout * 1000}, {"set user.timeout 0.5", 500}};
    for (const Case& c : cases) {
        Use(c.scenario);
        // The output survives the change of scenario, so the complaint left by the first case has
        // to be cleared before the second one checks for silence.
        output_.complaints.clear();
        bool cancelled = false;
        simulator_->Interact(
            "compose", [](const ZPAnswer&) { FAIL(); }, [&] { cancelled = true; });
        time_.Advance(c.timeout - 1);
        EXPECT_FALSE(cancelled) << c.scenario;
        EXPECT_TRUE(output_.complaints.empty());
        time_.Advance(1);
        EXPECT_TRUE(cancelled) << c.scenario;
        EXPECT_EQ(output_.complaints, std::vector<std::string>{"simulator: no answer for compose"});
    }
}

TEST_F(SimulatorTest, EventsArriveAtTheirTimesAndTheLogIsRecorded) {
    Use("at 120 tap 5 6\nat 40 tap 1 2\n");
    std::vector<std::string> seen;
    // The clock's reading is noted with the verb, so the list proves the moment of delivery as
    // well as the order. The scenario names 120 before 40, yet 40 arrives first.
    simulator_->ScheduleEvents([&](const ZPEvent& event) {
        seen.push_back(std::to_string(time_.Now()) + " " + event.verb);
    });
    time_.Advance(119);
    EXPECT_EQ(seen, std::vector<std::string>{"40 tap"});
    time_.Advance(1);
    EXPECT_EQ(seen, (std::vector<std::string>{"40 tap", "120 tap"}));
    ZPLog("pText: ");
    // One log call reaches two places: the record, marked with "log ", and the complaints, where
    // the text stands unmarked. The trailing blank is kept in both.
    EXPECT_EQ(output_.records, std::vector<std::string>{"log pText: "});
    EXPECT_EQ(output_.complaints, std::vector<std::string>{"pText: "});
}

// A launch that ran long before the events were scheduled does not bring them forward.
TEST_F(SimulatorTest, EventTimesCountFromWhenTheyAreScheduled) {
    Use("at 40 tap 1 2\n");
    time_.Advance(500);
    std::vector<uint64_t> seen;
    simulator_->ScheduleEvents([&](const ZPEvent&) { seen.push_back(time_.Now()); });
    // The clock stood at 500 when the event was scheduled, so an offset of 40 falls due at 540. At
    // 539 nothing may have arrived.
    time_.Advance(39);
    EXPECT_TRUE(seen.empty());
    time_.Advance(1);
    EXPECT_EQ(seen, std::vector<uint64_t>{540});
}

// A view that keeps what touched it, with a title the user may tap.
class Probe final : public ZPView {
public:
    // The list is held by reference and shared by the probes of a test, so the order of entries
    // across views can be checked. It must outlive the views.
    explicit Probe(std::string title, std::vector<std::string>& seen)
        : title_(std::move(title)), seen_(seen) {}
    std::string ClassName() const override { return "Probe"; }
    void TouchesBegan(ZPPoint p) override { Note("began", p); }
    void TouchesMoved(ZPPoint p) override { Note("moved", p); }
    void TouchesEnded(ZPPoint p) override { Note("ended", p); }
    bool TapTitled(const std::string& title) override {
        // A title that is not this view's own is passed to the base class instead of being refused
        // at once. "front" sits inside "back", so "back" must not end the search for it.
        if (title != title_) return ZPView::TapTitled(title);
        seen_.push_back(title_ + " tapped");
        return true;
    }

private:
    // Coordinates are written as whole numbers, in the view's own system, with the fraction
    // dropped.
    void Note(const char* what, ZPPoint p) {
        seen_.push_back(title_ + " " + what + " " + std::to_string(static_cast<int>(p.x)) + "," +
                        std::to_string(static_cast<int>(p.y)));
    }
    std::string title_;
    std::vector<std::string>& seen_;
};

// Controller with two nested probes, used to see which view gets a touch. "front" covers 50 to 70
// in both directions inside "back", which starts at the origin, so coordinates in "back" equal
// those of the root view.
class Picker final : public ZPViewController {
public:
    explicit Picker(std::vector<std::string>& seen) : seen_(seen) {}
    std::string ClassName() const override { return "Picker"; }

protected:
    void LoadView() override {
        // The base class has to run first, since View() is used right below to attach the probes.
        ZPViewController::LoadView();
        auto* back = new Probe("back", seen_);
        back->SetFrame({0, 0, 100, 100});
        auto* front = new Probe("front", seen_);
        front->SetFrame({50, 50, 20, 20});
        View()->AddSubview(back);
        back->AddSubview(front);
        // Attaching a view gives its superview a hold on it, so the references from creation are
        // given up here and the probes live as long as the view tree does.
        back->Release();
        front->Release();
    }
    void UserCancelled() override { seen_.push_back("cancelled"); }

private:
    std::vector<std::string>& seen_;
};

TEST_F(SimulatorTest, PresentedControllersAnswerTheirStepsAndAnimationsTakeTheirTime) {
    // This is one answer of four steps, used up by a single presentation. The last step names a
    // title that no view has, to show that it brings a complaint and does not cancel the
    // presentation.
    Use("answer present touch 55 56; drag 10 10 60 60; tap front|; tap nothing\n");
    std::vector<std::string> seen;
    ZPViewController* root = ZPViewController::Make();
    auto* picker = new Picker(seen);
    bool shown = false;
    root->PresentViewController(picker, true, [&] { shown = true; });
    // The parent is set at once; the presentation ends 30 ms later and the user acts 50 ms on.
    EXPECT_EQ(picker->ParentViewController(), root);
    // The record is written when the presentation is asked for, before its animation has run.
    EXPECT_EQ(output_.records, std::vector<std::string>{"present Picker"});
    time_.Advance(ZPViewController::kAnimationMs - 1);
    EXPECT_FALSE(shown);
    time_.Advance(1);
    EXPECT_TRUE(shown);
    // The user's delay starts when the animation ends, not when the presentation was asked for, so
    // the steps run at 30 + 50 = 80 ms. All four run at that same moment.
    time_.Advance(ZPSimulator::kUserDelay - 1);
    EXPECT_TRUE(seen.empty());
    time_.Advance(1);
    // Points of the root view reach the frontmost view in its own coordinates; a drag stays
    // with the view where it began.
    EXPECT_EQ(seen,
              (std::vector<std::string>{"front began 5,6", "front ended 5,6", "back began 10,10",
                                        "back moved 60,60", "back ended 60,60", "front tapped"}));
    EXPECT_EQ(output_.complaints, std::vector<std::string>{"simulator: nothing titled nothing"});
    // An animated dismissal keeps the parent for 30 ms; sent to the presenter it takes what
    // that presented.
    root->DismissViewController(true);
    EXPECT_EQ(picker->ParentViewController(), root);
    time_.Advance(ZPViewController::kAnimationMs);
    EXPECT_EQ(picker->ParentViewController(), nullptr);
    EXPECT_EQ(root->PresentedViewController(), nullptr);
    // Unanimated changes are over at once; with no answer left the time-out cancels.
    root->PresentViewController(picker, false);
    // The scenario's one answer went to the first presentation, so the second has none and runs
    // into the time-out, which calls UserCancelled.
    time_.Advance(simulator_->TimeoutMs());
    EXPECT_EQ(seen.back(), "cancelled");
    // This time the dismissal is sent to the presented controller itself, which takes itself away.
    // Being cancelled did not dismiss it.
    picker->DismissViewController(false);
    EXPECT_EQ(picker->ParentViewController(), nullptr);
    // Dismissing what is not presented records nothing.
    picker->DismissViewController(false);
    // Three dismissals were asked for and two are recorded, as the last found nothing presented.
    EXPECT_EQ(output_.records, (std::vector<std::string>{"present Picker", "dismiss Picker",
                                                         "present Picker", "dismiss Picker"}));
    picker->Release();
    root->Release();
}

TEST_F(SimulatorTest, APresentationAskedDuringADismissalWaitsForIt) {
    // An empty scenario leaves both presentations without an answer, so each keeps a pending
    // time-out. That is why the clock has to be run on before the controllers are released.
    Use("");
    std::vector<std::string> seen;
    ZPViewController* root = ZPViewController::Make();
    auto* first = new Picker(seen);
    auto* second = new Picker(seen);
    root->PresentViewController(first, false);
    root->DismissViewController(true);
    root->PresentViewController(second, false);
    // The first controller is still on its way out, so the second is held back although it asked
    // for no animation. It gets its parent when the dismissal ends, 30 ms later.
    EXPECT_EQ(second->ParentViewController(), nullptr);
    time_.Advance(ZPViewController::kAnimationMs);
    EXPECT_EQ(first->ParentViewController(), nullptr);
    EXPECT_EQ(second->ParentViewController(), root);
    EXPECT_EQ(output_.records,
              (std::vector<std::string>{"present Picker", "dismiss Picker", "present Picker"}));
    root->DismissViewController(false);
    // The time-outs of both presentations hold their controllers until they have run.
    time_.Advance(simulator_->TimeoutMs());
    first->Release();
    second->Release();
    root->Release();
}

TEST(ViewsTest, HiddenAndTransparentViewsAreNotHit) {
    // The child covers 10 to 20 in both directions, so (15, 15) lies in both views and the
    // innermost wins, while (25, 15) lies in the parent alone.
    ZPView* top = ZPView::Make({0, 0, 100, 100});
    ZPView* child = ZPView::Make({10, 10, 10, 10});
    top->AddSubview(child);
    EXPECT_EQ(top->HitTest({15, 15}), child);
    EXPECT_EQ(top->HitTest({25, 15}), top);
    // A frame includes its left edge but not its right one: x = 100 is already outside a view that
    // starts at 0 and is 100 wide, and the result is null.
    EXPECT_EQ(top->HitTest({100, 15}), nullptr);
    child->hidden = true;
    EXPECT_EQ(top->HitTest({15, 15}), top);
    // The child is shown again before its alpha changes, so that the next miss can be due to
    // nothing but the zero alpha.
    child->hidden = false;
    child->alpha = 0;
    EXPECT_EQ(top->HitTest({15, 15}), top);
    // Moving a view to another superview takes it from the first.
    ZPView* other = ZPView::Make({0, 0, 5, 5});
    other->AddSubview(child);
    EXPECT_TRUE(top->Subviews().empty());
    EXPECT_EQ(child->Superview(), other);
    // The test still holds its own reference from Make, whatever superview the child is in, so
    // each of the three views is released once.
    child->Release();
    other->Release();
    top->Release();
}

TEST(ColorTest, HsbToRgbBySector) {
    struct Case {
        double h, s, v, r, g, b;
    } cases[] = {
        {0, 1, 1, 1, 0, 0},
        {1.0 / 6, 1, 1, 1, 1, 0},
        {2.0 / 6, 1, 1, 0, 1, 0},
        {3.0 / 6, 1, 1, 0, 1, 1},
        {4.0 / 6, 1, 1, 0, 0, 1},
        {5.0 / 6, 1, 1, 1, 0, 1},
        {1, 1, 1, 1, 0, 0},
        {0.25, 0.5, 0.8, 0.6, 0.8, 0.4},
        {0.9, 0.25, 0.4, 0.4, 0.3, 0.36},
        {0.5, 0, 0.3, 0.3, 0.3, 0.3},
    };
    // Hue 0.25 traced: 6 * 0.25 = 1.5, which is sector 1 with fraction 0.5. The low part is 0.8 *
    // (1 - 0.5) = 0.4 and the falling part 0.8 * (1 - 0.5 * 0.5) = 0.6, giving 0.6, 0.8, 0.4. Hue
    // 1 wraps round to red, and with no saturation the three parts equal the brightness.
    for (const Case& c : cases) {
        // The start values lie outside the range of a colour part, so a part that the conversion
        // fails to write cannot pass by chance.
        double r = -1, g = -1, b = -1;
        ZPColor::HsbToRgb(c.h, c.s, c.v, r, g, b);
        EXPECT_NEAR(r, c.r, 1e-9) << c.h << " " << c.s << " " << c.v;
        EXPECT_NEAR(g, c.g, 1e-9) << c.h << " " << c.s << " " << c.v;
        EXPECT_NEAR(b, c.b, 1e-9) << c.h << " " << c.s << " " << c.v;
    }
}

TEST(DeviceTest, VersionsCompareNumerically) {
    // The parts are compared as numbers, not as text: "10.0" is above "9.3", and "7.1" is below
    // "7.10" because 1 is less than 10. Missing parts count as zero, so "8" equals "8.0" but is
    // below "8.0.1".
    struct Case {
        const char* a;
        const char* b;
        int order;
    } cases[] = {{"10.0", "9.3", 1}, {"9.3", "10", -1},   {"8", "8.0", 0},
                 {"8.0.1", "8", 1},  {"7.1", "7.10", -1}, {"6", "6", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(ZPDevice::CompareVersions(c.a, c.b), c.order) << c.a << " " << c.b;
}

TEST_F(SimulatorTest, TheScreenAndDeviceAreTheScenario) {
    Use("");
    EXPECT_EQ(ZPDevice::Idiom(), ZPIdiom::kPhone);
    // With nothing set, the application's frame starts 20 points down, below the status bar, and
    // its height is reduced by as much. Hiding the bar, as in the second scenario, gives the
    // application the whole screen.
    ZPRect frame = ZPScreen::ApplicationFrame();
    EXPECT_EQ((std::vector<double>{frame.x, frame.y, frame.width, frame.height}),
              (std::vector<double>{0, 20, 320, 460}));
    Use("set device.idiom tablet\nset screen.size 768,1024\nset statusbar.hidden true\n");
    EXPECT_EQ(ZPDevice::Idiom(), ZPIdiom::kTablet);
    frame = ZPScreen::ApplicationFrame();
    EXPECT_EQ((std::vector<double>{frame.x, frame.y, frame.width, frame.height}),
              (std::vector<double>{0, 0, 768, 1024}));
}

}  // namespace

namespace {

// The stores' simulations on the test's clock, each starting from nothing.
class StoresTest : public SimulatorTest {
protected:
    // The stores keep their contents outside the simulator, so a new scenario alone does not empty
    // them. Clearing before and after keeps samples, scores and media from passing between tests.
    StoresTest() {
        ZPHealthStoreReset();
        ZPGameCenterReset();
        ZPMediaLibraryReset();
    }
    // This runs before the base fixture's destructor, so the simulator is still registered while
    // the stores are cleared.
    ~StoresTest() override {
        ZPHealthStoreReset();
        ZPGameCenterReset();
        ZPMediaLibraryReset();
    }
};

// The sample is shared and not copied, because saving writes the new UUID into this very object
// and a test reads it there.
ZPHealthSampleRef Mass(double start, double end, double kg) {
    auto sample = std::make_shared<ZPHealthSample>();
    sample->type = "HKQuantityTypeIdentifierBodyMass";
    sample->start = start;
    sample->end = end;
    sample->quantity = kg;
    return sample;
}

}  // namespace

TEST_F(StoresTest, HealthQueriesFindOverlappingSamplesSortedAndLimited) {
    Use("");
    ZPHealthStore* store = ZPHealthStore::Make();
    // The quantities 1, 2 and 3 double as names for the samples in the results below. The save
    // callbacks do not matter until the clock moves, so it is advanced before any query.
    for (auto sample : {Mass(100, 200, 1), Mass(300, 400, 2), Mass(500, 600, 3)})
        store->Save(sample, [](bool saved) { EXPECT_TRUE(saved); });
    time_.Advance(1);
    // A limit of 0 means no limit, as the first case shows by finding all three. The limit applies
    // after sorting: two by ascending start date gives the earliest two. The last range falls in
    // the gap between 400 and 500.
    struct Case {
        double start, end;
        uint32_t limit;
        const char* sort;
        bool ascending;
        std::vector<double> found;
    } cases[] = {
        {0, 1000, 0, "HKSampleSortIdentifierEndDate", false, {3, 2, 1}},
        {0, 1000, 2, "HKSampleSortIdentifierStartDate", true, {1, 2}},
        // A sample ending at the range's start is in it; one starting at its end is not.
        {200, 500, 0, "HKSampleSortIdentifierEndDate", true, {1, 2}},
        {410, 490, 0, "HKSampleSortIdentifierEndDate", true, {}},
    };
    for (const Case& c : cases) {
        std::vector<double> found;
        ZPHealthQuery* query = ZPHealthQuery::MakeForDates(
            "HKQuantityTypeIdentifierBodyMass", c.start, c.end, c.limit, c.sort, c.ascending,
            [&](const std::vector<ZPHealthSampleRef>* samples, const std::string& error) {
                // A query that finds nothing still delivers a list, though an empty one, so a null
                // pointer here would be an error and not an empty result.
                ASSERT_NE(samples, nullptr);
                EXPECT_EQ(error, "");
                for (const auto& sample : *samples)
                    found.push_back(sample->quantity);
            });
        store->Execute(query);
        // The callback writes to this round's list, so the clock must move within the loop, while
        // that list still exists.
        time_.Advance(1);
        EXPECT_EQ(found, c.found) << c.start << " " << c.end;
        query->Release();
    }
    // A stopped query delivers nothing.
    bool delivered = false;
    ZPHealthQuery* stopped = ZPHealthQuery::MakeForDates(
        "HKQuantityTypeIdentifierBodyMass", 0, 1000, 0, "", false,
        [&](const std::vector<ZPHealthSampleRef>*, const std::string&) { delivered = true; });
    store->Execute(stopped);
    // The query is stopped before the clock moves, when its result is still pending, so stopping
    // has to drop a delivery that is already under way.
    store->Stop(stopped);
    time_.Advance(1);
    EXPECT_FALSE(delivered);
    stopped->Release();
    store->Release();
}

TEST_F(StoresTest, HealthSavesGiveVersionFourUUIDsOrFail) {
    Use("");
    ZPHealthStore* store = ZPHealthStore::Make();
    // The two samples have equal contents, so different UUIDs cannot come from the data.
    ZPHealthSampleRef first = Mass(1, 2, 3), second = Mass(1, 2, 3);
    store->Save(first, [](bool) {});
    store->Save(second, [](bool) {});
    time_.Advance(1);
    for (const auto& sample : {first, second}) {
        // In the 8-4-4-4-12 layout, index 14 is the version digit and index 19 the variant, which
        // is 8, 9, A or B. The search string also requires upper-case letters.
        ASSERT_EQ(sample->uuid.size(), 36u);
        EXPECT_EQ(sample->uuid[14], '4');
        EXPECT_NE(std::string("89AB").find(sample->uuid[19]), std::string::npos);
    }
    EXPECT_NE(first->uuid, second->uuid);
    // The store made under the first scenario stays in use and follows the new one, so the setting
    // is not fixed when a store is made.
    Use("set health.saves fail");
    // Starting from true means that the callback must really run and report false for the check
    // below to pass.
    bool saved = true;
    ZPHealthSampleRef refused = Mass(1, 2, 3);
    store->Save(refused, [&](bool success) { saved = success; });
    time_.Advance(1);
    EXPECT_FALSE(saved);
    EXPECT_EQ(refused->uuid, "");
    store->Release();
}

TEST_F(StoresTest, LeaderboardsRankTheBestScoreOfEachPlayer) {
    Use("set gamecenter.player G:1|me|false|Me\n"
        "set gamecenter.friends G:2\n"
        "set gamecenter.score b|G:2|50|0|10|50\n"
        "set gamecenter.score b|G:3|70|0|10|70\n"
        "set gamecenter.score b|G:2|90|0|10|90\n"
        "set gamecenter.score other|G:4|999|0|10|999\n");
    ZPGameCenter::Authenticate([](const std::string&) {});
    // Signing in takes the user's delay like any other interaction. The reported score further
    // down belongs to the player signed in here, G:1, though the score itself names nobody.
    time_.Advance(ZPSimulator::kUserDelay);
    ASSERT_TRUE(ZPGameCenter::IsAuthenticated());
    ZPGKScore mine;
    mine.category = "b";
    mine.value = 80;
    ZPGameCenter::ReportScore(mine, false, [](const std::string&) {});
    time_.Advance(1);
    // Loads one request and returns its rows as "rank:player=value ". The callback writes to a
    // local string, so the clock is advanced before returning. It reads the scores without a null
    // check and so suits requests that are expected to succeed.
    auto load = [&](ZPGKLeaderboardRequest request) {
        std::string out;
        ZPGameCenter::LoadScores(request,
                                 [&](const std::vector<ZPGKScore>* scores, const std::string&) {
                                     for (const ZPGKScore& score : *scores)
                                         out += std::to_string(score.rank) + ":" + score.player_id +
                                                "=" + std::to_string(score.value) + " ";
                                 });
        time_.Advance(1);
        return out;
    };
    ZPGKLeaderboardRequest all;
    all.category = "b";
    // G:2 has 50 and 90 on this board and appears once, with 90. The reported 80 lands between 90
    // and 70, and the 999 of the other board plays no part.
    EXPECT_EQ(load(all), "1:G:2=90 2:G:1=80 3:G:3=70 ");
    ZPGKLeaderboardRequest range = all;
    // Locations count from 1, so location 2 with length 1 is the second row. It keeps its rank of
    // 2 and is not numbered afresh.
    range.location = 2;
    range.length = 1;
    EXPECT_EQ(load(range), "2:G:1=80 ");
    ZPGKLeaderboardRequest friends = all;
    // The friends' scope includes the player: G:1 stays although the list of friends names just
    // G:2, and G:3 is dropped.
    friends.player_scope = 1;
    EXPECT_EQ(load(friends), "1:G:2=90 2:G:1=80 ");
    // The scenario's dates are long past: today has only what the run reported.
    ZPGKLeaderboardRequest today = all;
    today.time_scope = 0;
    // Ranks are counted after the time filter, so the player moves from 2 to 1 once the older
    // scores are out.
    EXPECT_EQ(load(today), "1:G:1=80 ");
    ZPGameCenter::ForgetAuthenticationHandler();
}

namespace {

// Delegate that writes down each callback in order and, unless told otherwise, accepts a
// connection request at once. States are logged as plain numbers.
class PeerLog final : public ZPGKSessionDelegate {
public:
    void PeerDidChangeState(ZPGKSession&, const std::string& peer, int32_t state) override {
        seen.push_back(peer + " state " + std::to_string(state));
    }
    void DidReceiveConnectionRequest(ZPGKSession& session, const std::string& peer) override {
        seen.push_back(peer + " request");
        // Accepting from within the callback shows that a session can be called back while it is
        // notifying its delegate. The outcome is read from the state change that follows, so the
        // returned value is dropped.
        if (accept) (void)session.AcceptConnectionFromPeer(peer);
    }
    void ConnectionWithPeerFailed(ZPGKSession&, const std::string& peer,
                                  const std::string& error) override {
        seen.push_back(peer + " failed " + error);
    }
    void DidFail(ZPGKSession&, const std::string& error) override {
        seen.push_back("session " + error);
    }
    bool accept = true;
    std::vector<std::string> seen;
};

// Builds an event with the words in the order the parser gives them: ID, name, what happened and
// its details. Handing it straight to the session skips the scenario and its clock.
ZPEvent PeerEvent(std::vector<std::string> words) {
    ZPEvent event;
    event.verb = "peer";
    event.words = std::move(words);
    return event;
}

}  // namespace

TEST_F(StoresTest, PeerSessionsConnectAcceptAndTimeOut) {
    Use("set peers.self P:0|Me");
    ZPGKSession* session = ZPGKSession::Make(nullptr, nullptr, ZPGKSession::kModePeer);
    PeerLog log;
    session->SetDelegate(&log);
    // Events reach a session only once it is available.
    ZPPeerSessionEvent(PeerEvent({"P:1", "Ann", "state", "available"}));
    EXPECT_TRUE(log.seen.empty());
    session->SetAvailable(true);
    ZPPeerSessionEvent(PeerEvent({"P:1", "Ann", "state", "available"}));
    ZPPeerSessionEvent(PeerEvent({"P:2", "Ben", "request"}));
    // P:1 has been announced and can answer, while P:9 has not. Both attempts start at the same
    // moment, so their different ends come from that alone.
    session->ConnectToPeer("P:1", 10.0);
    session->ConnectToPeer("P:9", 10.0);
    time_.Advance(100);
    // The request from P:2 is logged before its connection, because accepting happens inside the
    // request callback. The event sent before the session was available has left no trace.
    EXPECT_EQ(log.seen, (std::vector<std::string>{"P:1 state 0", "P:2 request", "P:2 state 2",
                                                  "P:1 state 2"}));
    EXPECT_EQ(session->PeersWithConnectionState(kZPGKPeerConnected),
              (std::vector<std::string>{"P:1", "P:2"}));
    // A peer nobody has seen does not answer: the attempt fails at its time-out.
    time_.Advance(9899);
    // The time-out of 10.0 is in seconds: 100 + 9899 = 9999 ms have passed, one short of it, so
    // the four entries from before are still all there is.
    EXPECT_EQ(log.seen.size(), 4u);
    time_.Advance(1);
    EXPECT_EQ(log.seen.back(), "P:9 failed The operation timed out.");
    EXPECT_EQ(session->DisplayNameForPeer("P:0"), "Me");
    EXPECT_EQ(session->DisplayNameForPeer("P:2"), "Ben");
    EXPECT_TRUE(session->SendData("x", {"P:1", "P:2"}, 0));
    // One receiver that is not connected makes the whole call return false, even though P:1 could
    // be reached.
    EXPECT_FALSE(session->SendData("x", {"P:1", "P:9"}, 0));
    // The attempt is recorded even when it returns false. The data is written in hexadecimal, so
    // "x" appears as 78.
    EXPECT_EQ(output_.records.back(), "peer send P:1,P:9 78");
    session->DisconnectFromAllPeers();
    EXPECT_TRUE(session->PeersWithConnectionState(kZPGKPeerConnected).empty());
    // The log is a local object, so it is detached before the session is released and cannot be
    // called during that.
    session->SetDelegate(nullptr);
    session->Release();
}

TEST_F(StoresTest, MediaCollectionsGroupInOrderOfFirstAppearance) {
    Use("set media.item title=A|album=Two|mediatype=1|playlist=P,Q\n"
        "set media.item title=B|album=One|mediatype=2|playlist=Q\n"
        "set media.item title=C|album=Two|mediatype=1024\n"
        "set media.item title=D|mediatype=3\n");
    // Writes each collection as its titles in brackets, so grouping and order can be read from one
    // string.
    auto titles = [](ZPMediaQuery* query) {
        std::string out;
        // The pool takes up the temporary objects made while reading the query. The titles are
        // copied into out before the pool is emptied, so nothing from it is used afterwards.
        ZPPoolPush();
        for (ZPMediaItemCollection* collection : query->Collections()) {
            out += "[";
            for (ZPMediaItem* item : collection->Items())
                out += static_cast<ZPString*>(item->ValueForProperty("MPMediaItemPropertyTitle"))
                           ->Utf8();
            out += "]";
        }
        ZPPoolPop();
        return out;
    };
    ZPMediaQuery* query = ZPMediaQuery::Make();
    // Without a grouping type each item is a collection by itself, in the order of the scenario.
    EXPECT_EQ(titles(query), "[A][B][C][D]");
    query->SetGroupingType(kZPMediaGroupingAlbum);
    // An item without the grouping's value has a collection of its own kind: the empty one.
    EXPECT_EQ(titles(query), "[AC][B][D]");
    query->SetGroupingType(kZPMediaGroupingPlaylist);
    // A is in playlists P and Q, so it appears in both: P holds A, and Q holds A and B. Unlike
    // albums, items without a playlist are left out, so C and D are missing.
    EXPECT_EQ(titles(query), "[A][AB]");
    query->SetGroupingType(kZPMediaGroupingTitle);
    // The media type matches a shared bit.
    ZPNumber* audio = ZPNumber::MakeInteger(kZPMediaTypeMusic | kZPMediaTypePodcast);
    ZPMediaPropertyPredicate* predicate =
        ZPMediaPropertyPredicate::Make(audio, "MPMediaItemPropertyMediaType");
    query->AddFilterPredicate(predicate);
    EXPECT_EQ(titles(query), "[A][B][D]");
    ZPString* two = ZPString::MakeUtf8("Two", 3);
    ZPMediaPropertyPredicate* album =
        ZPMediaPropertyPredicate::Make(two, "MPMediaItemPropertyAlbumTitle");
    query->AddFilterPredicate(album);
    // Filters add up, and an item has to pass both. A and C are on the album "Two", but the media
    // type has already ruled C out.
    EXPECT_EQ(titles(query), "[A]");
    // The list names the base type explicitly because the five pointers have different types and
    // could not be deduced as one. Each object came from Make and is released once.
    for (ZPObject* object : std::initializer_list<ZPObject*>{audio, predicate, two, album, query})
        object->Release();
}
