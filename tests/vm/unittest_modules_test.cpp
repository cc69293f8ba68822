// The assertion and unit-test modules are builder code; these run them and read what they
// write to standard output: each line exactly, and a whole report that prove accepts.
#if !defined(_WIN32)
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/vm/routine_kit.h"

namespace {

class UnitReports : public RoutineTest {
protected:
    struct Step {
        const char* handler;
        std::vector<QVTestArgument> arguments;
    };

    // What the steps write to standard output, with what they answered after "=>" when it is
    // not empty.
    std::string Written(const std::vector<Step>& steps, std::string* answers = nullptr) {
        char path[] = "/tmp/zq-unit-report-XXXXXX";
        int file = mkstemp(path);
        if (file < 0) return "no file";
        std::fflush(stdout);
        int saved = dup(1);
        dup2(file, 1);
        for (const Step& step : steps) {
            std::string answer = CallRoutine("com.tessaly.unittest", step.handler, step.arguments);
            if (answers != nullptr && !answer.empty()) *answers += answer + "\n";
        }
        std::fflush(stdout);
        dup2(saved, 1);
        close(saved);
        close(file);
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        if (!path_.empty()) unlink(path_.c_str());
        path_ = path;
        return text.str();
    }
    // prove's verdict on the last report written.
    int Prove() const {
        std::string command = "prove -e cat " + path_ + " > /dev/null 2>&1";
        return std::system(command.c_str());
    }
    void TearDown() override {
        if (!path_.empty()) unlink(path_.c_str());
        RoutineTest::TearDown();
    }

    std::string path_;
};

TEST_F(UnitReports, EachHandlerWritesItsLine) {
    struct Case {
        Step step;
        std::string line;
    };
    std::vector<Case> cases = {
        {{"QVUnitPlan", {I(3)}}, "1..3\n"},
        {{"QVUnitPlan", {R(2.5)}}, "1..2\n"},
        {{"QVUnitTest", {B(true)}}, "ok\n"},
        {{"QVUnitTest", {B(false)}}, "not ok\n"},
        {{"QVUnitTestDescription", {S("adds"), B(true)}}, "ok - adds\n"},
        {{"QVUnitTestDescription", {S(""), B(false)}}, "not ok\n"},
        {{"QVUnitTestSkip", {}}, "ok # SKIP\n"},
        {{"QVUnitTestSkipDescription", {S("net")}}, "ok - net # SKIP\n"},
        {{"QVUnitTestSkipReason", {S("offline")}}, "ok # SKIP offline\n"},
        {{"QVUnitTestSkipDescriptionAndReason", {S("net"), S("offline")}},
         "ok - net # SKIP offline\n"},
        {{"QVUnitTestFails", {B(false)}}, "not ok # TODO\n"},
        {{"QVUnitTestFailsDescription", {S("later"), B(true)}}, "ok - later # TODO\n"},
        {{"QVUnitTestFailsReason", {B(false), S("later")}}, "not ok # TODO later\n"},
        {{"QVUnitTestFailsDescriptionAndReason", {S("d"), B(false), S("r")}},
         "not ok - d # TODO r\n"},
        // A line that already ends in a line feed gets no second one.
        {{"QVUnitTestDescription", {S("ends\n"), B(true)}}, "ok - ends\n"},
        {{"QVUnitTestDescription", {S("é€😀"), B(true)}}, "ok - é€😀\n"},
        // The description of a string is quoted; each of its lines is marked.
        {{"QVUnitDiagnostic", {S("one\ntwo")}}, "# \"one\n# two\"\n"},
        {{"QVUnitDiagnostic", {I(7)}}, "# 7\n"},
    };
    for (const Case& c : cases) {
        std::string answers;
        EXPECT_EQ(Written({c.step}, &answers), c.line) << c.step.handler;
        EXPECT_EQ(answers, "") << c.step.handler;
    }
}

TEST_F(UnitReports, AWholeReportPassesProve) {
    std::string report = Written({
        {"QVUnitPlan", {I(5)}},
        {"QVUnitDiagnostic", {S("starting\nnow")}},
        {"QVUnitTestDescription", {S("first"), B(true)}},
        {"QVUnitTest", {B(true)}},
        {"QVUnitTestSkipDescriptionAndReason", {S("network"), S("offline")}},
        {"QVUnitTestFailsReason", {B(false), S("not yet")}},
        {"QVUnitTestFailsDescription", {S("fixed"), B(true)}},
    });
    ASSERT_EQ(report.substr(0, 5), "1..5\n");
    EXPECT_EQ(Prove(), 0) << report;
    // A failing test makes prove refuse the same kind of report.
    report = Written({{"QVUnitPlan", {I(1)}}, {"QVUnitTest", {B(false)}}});
    EXPECT_NE(Prove(), 0) << report;
}

}  // namespace
#endif
