// The play, prepare and record statements: each form reaches the media host with its kind,
// target and action, and the clauses that fail to parse give their codes.
#include "engine/syntax/media_statements.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/script/media_host.h"
#include "tests/engine/syntax/syntax_fixture.h"

namespace {

// What the statements asked, one line a call.
class RecordingMediaHost final : public QVMediaHost {
public:
    // Target comes before the suffix, and the suffix appears just when looping is set, so an
    // expected line such as "audio bell" also checks that the flag stayed false.
    void PlayAudioClip(QVExecContext&, const QVMediaTarget& target, bool looping) override {
        log += "audio " + Target(target) + (looping ? " looping" : "") + "\n";
    }
    void StopPlayingAudio(QVExecContext&) override { log += "stop audio\n"; }
    // Playing and preparing arrive through this one call and differ by the prepare flag, which
    // picks the leading word. Each optional clause is logged when the request carries it, so a
    // position or option that nobody asked for would break the comparison too.
    void PlayVideoClip(QVExecContext&, const QVVideoClipRequest& request) override {
        log += (request.prepare ? "prepare " : "video ") + Target(request.target);
        if (request.looping) log += " looping";
        if (request.has_position)
            log += " at " + std::to_string(request.position.x) + "," +
                   std::to_string(request.position.y);
        if (request.options != nullptr) log += " options " + Utf8(request.options);
        log += "\n";
    }
    // The action is logged as its raw number; in the cases below pause gives 6, resume 8, stop 10
    // and step forward 3.
    void ControlVideoClip(QVExecContext&, const QVMediaTarget& target, uint32_t action) override {
        log += "clip " + Target(target) + " " + std::to_string(action) + "\n";
    }
    // Reached by statements that name no clip: "play step back" logs "last clip 2", with no target
    // in the line.
    void ControlLastVideoClip(QVExecContext&, uint32_t action) override {
        log += "last clip " + std::to_string(action) + "\n";
    }
    // The card or background word is part of the line because the same player name or id may be
    // asked for in either layer.
    void ControlPlayer(QVExecContext&, const QVMediaTarget& target, uint32_t action) override {
        log += "player " + Target(target) + (target.background ? " background " : " card ") +
               std::to_string(action) + "\n";
    }

    // The id travels in the name field as text, so the "id " prefix is what tells the clip with id
    // 7 from a clip named "7".
    static std::string Target(const QVMediaTarget& target) {
        return (target.by_id ? "id " : "") + Utf8(target.name);
    }

    // Calls are appended in the order they come, each ended by a newline.
    std::string log;
};

class MediaStatementTest : public SyntaxTest {
protected:
    // If the base set-up fails fatally this returns before the host is installed.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(SyntaxTest::SetUp());
        QVMediaHostInstall(&host);
    }
    // The host is a member of this fixture and is destroyed with it, so the installed pointer has
    // to be taken back first or it would dangle into the next test.
    void TearDown() override {
        QVMediaHostInstall(nullptr);
        SyntaxTest::TearDown();
    }

    // A non-empty outcome takes the place of the log, so a statement that fails or prints shows
    // that text in the comparison instead of the calls it made.
    std::string Calls(const std::string& lines) {
        host.log.clear();
        std::string outcome = Outcome(lines);
        return outcome.empty() ? host.log : outcome;
    }

    RecordingMediaHost host;
};

TEST_F(MediaStatementTest, EachFormReachesItsRoutine) {
    struct Case {
        const char* statement;
        const char* calls;
    };
    const Case cases[] = {
        {R"(play "bell.wav")", "audio bell.wav\n"},
        {R"(play audioClip "bell" looping)", "audio bell looping\n"},
        {R"(play ac id 1004)", "audio id 1004\n"},
        {R"(play url "http://x/bell.wav")", "audio http://x/bell.wav\n"},
        // The tempo and its notes are read and not played.
        {R"(play "bell" tempo 120 "c d e")", "audio bell\n"},
        {"play stop", "stop audio\n"},
        {R"(play videoClip "intro")", "video intro\n"},
        {R"(play vc "intro" looping at 10,20 options "fast")",
         "video intro looping at 10,20 options fast\n"},
        {R"(play video "movie.mov")", "video movie.mov\n"},
        {R"(prepare videoClip "intro" at 5,6)", "prepare intro at 5,6\n"},
        {R"(play pause videoClip "intro")", "clip intro 6\n"},
        {R"(play resume videoClip id 7)", "clip id 7 8\n"},
        {R"(play stop videoClip "intro")", "clip intro 10\n"},
        {R"(play step forward videoClip "intro")", "clip intro 3\n"},
        {"play step back", "last clip 2\n"},
        {"play stop videoClip", "last clip 10\n"},
        {R"(play player "p")", "player p card 0\n"},
        {R"(play pause bg player id 12)", "player id 12 background 6\n"},
        {R"(play stop card player "p")", "player p card 10\n"},
    };
    // The whole log is compared, so a second, unexpected call fails a case as surely as a missing
    // one.
    for (const Case& c : cases)
        EXPECT_EQ(Calls(c.statement), c.calls) << c.statement;
}

TEST_F(MediaStatementTest, MissingClausesFailToParse) {
    struct Case {
        const char* statement;
        uint32_t code;
    };
    const Case cases[] = {
        {"play", kQVParseErrorPlayName},
        {"play audioClip", kQVParseErrorPlayName},
        {"play video", kQVParseErrorPlayName},
        // Only stopping and stepping go without a name.
        {"play pause videoClip", kQVParseErrorPlayName},
        {R"(play videoClip "a" at)", kQVParseErrorPlayPosition},
        {R"(play videoClip "a" options)", kQVParseErrorPlayOptions},
        {R"(play "a" tempo)", kQVParseErrorPlayTempo},
        {R"(play "a" of)", kQVParseErrorPlayStack},
        {"record", kQVParseErrorRecordPath},
        {"record sound file", kQVParseErrorRecordPath},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(FailsToParseWith(c.statement, c.code)) << c.statement;
}

// The operands are evaluated before any routine runs.
TEST_F(MediaStatementTest, OperandsThatFailStopTheStatement) {
    host.log.clear();
    // The first entry spells out std::pair, which settles the element type for the braced entries
    // after it.
    for (auto [statement, code] :
         {std::pair{R"(play videoClip "a" at "nowhere")", kQVExecErrorPlayPosition},
          {R"(play videoClip "a" options)", kQVParseErrorPlayOptions},
          {R"(play "a" of "no stack")", kQVExecErrorPlayClip}}) {
        // Six characters is the length of "parse:". The newline put in front lets the first entry
        // match the same "newline, code, comma" pattern as later ones, so a code cannot match
        // inside a longer number. On an empty result substr throws, so a statement that ran
        // cleanly does not pass.
        std::string errors = "\n" + Run(statement).substr(6);
        EXPECT_NE(errors.find("\n" + std::to_string(code) + ","), std::string::npos)
            << statement << errors;
    }
    // Checked once after the loop, since the log gathers whatever any of the three statements
    // reached.
    EXPECT_EQ(host.log, "");
}

// Nothing records: pausing and resuming do nothing, recording into a file is not supported.
TEST_F(MediaStatementTest, RecordingIsNotSupported) {
    EXPECT_EQ(Calls("record pause\nrecord resume"), "");
    EXPECT_EQ(Calls(R"(record sound file "x.aiff")"), "");
    // The refusal is left in the result and raises no error, which is why the outcome above is
    // empty.
    EXPECT_EQ(Result(), "not supported");
}

}  // namespace
