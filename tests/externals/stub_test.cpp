// The entry points and the handler stubs: counts, typed fetch errors, the pending error, the
// enumerations and the interface versions.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "externals/sdk/xj_stub.h"
#include "tests/externals/test_external.h"

namespace {

HostValue T(const char* text) {
    return HostValue::Text(text);
}

class StubTest : public ::testing::Test {
protected:
    // Starts the external on a fresh host for each test. The handlers reach the host through
    // s_interface, so a handler called before this would use whatever table was set last. ASSERT
    // stops the test here when start-up fails, before a handler runs.
    void SetUp() override { ASSERT_TRUE(QVExternalInitialize(host_.Table())); }
    MiniHost host_;
};

TEST(ExternalEntryTest, DescribesItselfAndRefusesOldInterfaces) {
    const QVExternalInfo* info = QVExternalDescribe();
    // Both calls must give the same pointer, since the description is one static object and not
    // built per call.
    ASSERT_EQ(info, QVExternalDescribe());
    EXPECT_EQ(info->version, 1u);
    EXPECT_STREQ(info->name, "zqtest");
    size_t rows = 0;
    // The table carries no count, so its end row is the only stop. That row must have a null name
    // and handler, which is also why a search has to test the kind before it reads the name.
    while (info->handlers[rows].kind != kQVExternalHandlerEnd)
        ++rows;
    EXPECT_EQ(info->handlers[rows].name, nullptr);
    EXPECT_EQ(info->handlers[rows].handler, nullptr);
    // Row 1 is zqtestRaise, a command. Reordering the handler table breaks this check.
    EXPECT_EQ(info->handlers[1].kind, static_cast<uint32_t>(kQVExternalHandlerCommand));

    // Below version 3 the table is kept but nothing starts.
    int startups = gZqtestStartups;
    // The counters run on across tests, so the checks compare against a value read just before the
    // call and not against zero.
    MiniHost old(2);
    EXPECT_FALSE(QVExternalInitialize(old.Table()));
    EXPECT_EQ(s_interface, old.Table());
    EXPECT_EQ(gZqtestStartups, startups);
    MiniHost three(3);
    EXPECT_TRUE(QVExternalInitialize(three.Table()));
    EXPECT_EQ(gZqtestStartups, startups + 1);
    int shutdowns = gZqtestShutdowns;
    // Finalize follows a successful Initialize here and must run the shutdown function exactly
    // once.
    QVExternalFinalize();
    EXPECT_EQ(gZqtestShutdowns, shutdowns + 1);
}

TEST_F(StubTest, AcceptsEveryCountFromRequiredToFull) {
    struct Case {
        std::vector<HostValue> values;
        bool ok;
        const char* result;
    };
    // Values left out take the defaults of the declaration: count 1, flag false, colour 1. So "ab"
    // alone gives "ab|false|1", while "ab" with "3" repeats the text to "ababab". The word Blue
    // arrives as its number, 3. No values is one too few and five is one too many, and both give
    // the same message.
    const Case cases[] = {
        {{}, false, "invalid number of parameters"},
        {{T("ab")}, true, "ab|false|1"},
        {{T("ab"), T("3")}, true, "ababab|false|1"},
        {{T("ab"), T("2"), T("TRUE")}, true, "abab|true|1"},
        {{T("ab"), T("1"), T("false"), T("Blue")}, true, "ab|false|3"},
        {{T("ab"), T("1"), T("false"), T("blue"), T("x")}, false, "invalid number of parameters"},
    };
    for (const Case& c : cases) {
        // Cleared for each row, so that the emptiness check below speaks of this call alone.
        host_.fetch_options.clear();
        CallOutcome outcome = CallHandler(host_, "zqtestEcho", c.values);
        EXPECT_EQ(outcome.ok, c.ok) << c.values.size();
        EXPECT_EQ(outcome.result, c.result) << c.values.size();
        // A wrong count fetches nothing.
        if (!c.ok) {
            EXPECT_TRUE(host_.fetch_options.empty());
        }
    }
}

TEST_F(StubTest, HandlerWithoutParametersTakesNone) {
    EXPECT_TRUE(CallHandler(host_, "zqtestNone", {}).ok);
    EXPECT_EQ(CallHandler(host_, "zqtestNone", {}).result, "none");
    EXPECT_EQ(CallHandler(host_, "zqtestNone", {T("x")}).result, "invalid number of parameters");
    // zqtestRaise needs one text, so here the same message reports too few values where the row
    // above reports too many.
    EXPECT_EQ(CallHandler(host_, "zqtestRaise", {}).result, "invalid number of parameters");
}

TEST_F(StubTest, FailingFetchNamesItsOwnParameter) {
    struct Case {
        std::vector<HostValue> values;
        const char* result;
    };
    // In each row the values ahead of the bad one are valid, so the message must name the
    // parameter that failed. 1.5 is a number but not an integer, and 99999999999 is an integer
    // beyond the 32-bit range, so the three bad counts give three different errors.
    const Case cases[] = {
        {{T("a"), T("x")}, "parameter 'pCount' is not a number"},
        {{T("a"), T("1.5")}, "parameter 'pCount' is not an integer"},
        {{T("a"), T("99999999999")}, "parameter 'pCount' is too big"},
        {{T("a"), T("1"), T("yes")}, "parameter 'pFlag' is not a boolean"},
        {{HostValue::Array({{"1", "a"}})}, "parameter 'pText' is not a binary string"},
        {{HostValue::Text(std::string("a\0b", 3))}, "parameter 'pText' is not a string"},
        {{T("a"), T("1"), T("true"), T("mauve")},
         "unknown enum element passed to parameter 'pColour'"},
    };
    for (const Case& c : cases) {
        CallOutcome outcome = CallHandler(host_, "zqtestEcho", c.values);
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.result, c.result);
    }
}

TEST_F(StubTest, RaisedErrorWinsOverTheReturnedValueAndNeverLeaks) {
    // This handler raises and then still returns the text "returned". The call must fail with the
    // raised text, and the returned one must not reach the result.
    CallOutcome raised = CallHandler(host_, "zqtestRaiseAndReturn", {T("first failure")});
    EXPECT_FALSE(raised.ok);
    EXPECT_EQ(raised.result, "first failure");
    // A text from a script is an argument, never the format.
    CallOutcome second = CallHandler(host_, "zqtestRaise", {T("100% %s %d")});
    EXPECT_FALSE(second.ok);
    EXPECT_EQ(second.result, "100% %s %d");
    // The pending error is a global, so it has to be gone once the stub ends. The good call that
    // follows would otherwise fail with the text of this one.
    EXPECT_EQ(s_error, nullptr);
    CallOutcome fine = CallHandler(host_, "zqtestEcho", {T("ok")});
    EXPECT_TRUE(fine.ok);
    EXPECT_EQ(fine.result, "ok|false|1");
}

TEST_F(StubTest, FormattedErrorIsStoredWhole) {
    for (int length : {1, 15, 16, 255, 4096}) {
        CallOutcome outcome = CallHandler(host_, "zqtestLong", {HostValue::Number(length)});
        EXPECT_FALSE(outcome.ok);
        // The number 7 padded with zeros to the asked width: length 15 gives fourteen zeros and a
        // 7, length 1 just "7". A text cut off at a fixed buffer size would differ in length.
        EXPECT_EQ(outcome.result, std::string(length - 1, '0') + "7");
    }
}

TEST_F(StubTest, EnumerationWordsMatchWholeAndCaseless) {
    struct Case {
        std::vector<HostValue> values;
        bool ok;
        const char* result;
    };
    // The handler returns the sum of both numbers and the result goes through the same word table.
    // Private is 0, so a shift of 6 lands on the row with the empty word. Public read is 1, so a
    // shift of 40 gives 41, which has no row. A trailing blank or a mere beginning of a word is
    // refused.
    const Case cases[] = {
        {{T("Private")}, true, "private"},
        {{T("PRIVATE")}, true, "private"},
        {{T("private")}, true, "private"},
        {{T("private ")}, false, "unknown enum element passed to parameter 'pAcl'"},
        {{T("priv")}, false, "unknown enum element passed to parameter 'pAcl'"},
        {{T("Bucket Owner Full Control")}, true, "bucket owner full control"},
        // A value whose word is empty stores the empty string, one outside the table its
        // number.
        {{T("private"), HostValue::Number(6)}, true, ""},
        {{T("public read"), HostValue::Number(40)}, true, "41"},
    };
    for (const Case& c : cases) {
        CallOutcome outcome = CallHandler(host_, "zqtestAcl", c.values);
        EXPECT_EQ(outcome.ok, c.ok);
        EXPECT_EQ(outcome.result, c.result);
    }
}

TEST_F(StubTest, BooleanResultsStoreThroughTheStoreSlot) {
    CallOutcome outcome = CallHandler(host_, "zqtestFlag", {T("false")});
    EXPECT_TRUE(outcome.ok);
    // The handler negates its argument, so a value merely passed through would show up as "false".
    EXPECT_EQ(outcome.result, "true");
    // The last entry is the store of the result, and it must carry the bare boolean type without
    // option bits.
    EXPECT_EQ(host_.store_options.back(), static_cast<uint32_t>(kQVExternalTypeBoolean));
}

TEST_F(StubTest, NativeObjectParametersAndResults) {
    struct Case {
        std::vector<HostValue> values;
        bool ok;
        const char* result;
    };
    // Outside the Windows form the byte E9 travels into a string object, through UTF-8 and back to
    // the same single byte, and a missing number reads as "none". In the Windows form the object
    // types are refused, so even the row with a bad number ends in error 16387.
    const Case cases[] = {
        {{T("\xE9")},
         !XJ_WINDOWS_FORM,
         XJ_WINDOWS_FORM ? "internal api error (16387)" : "\xE9:none"},
        {{T("a"), T("2.5")},
         !XJ_WINDOWS_FORM,
         XJ_WINDOWS_FORM ? "internal api error (16387)" : "a:2.5"},
        {{T("a"), T("x")},
         false,
         XJ_WINDOWS_FORM ? "internal api error (16387)" : "parameter 'pNumber' is not a number"},
    };
    for (const Case& c : cases) {
        CallOutcome outcome = CallHandler(host_, "zqtestObjects", c.values);
        EXPECT_EQ(outcome.ok, c.ok);
        EXPECT_EQ(outcome.result, c.result);
    }
}

TEST(StubVersionTest, SystemThreadBodiesDispatchFromVersionFour) {
    struct Case {
        uint32_t version;
        const char* handler;
        uint32_t dispatched;
    };
    // The body goes through the host's system thread call from version 4, and only outside the
    // Windows form. Version 3 runs it directly.
    const Case cases[] = {
        {3, "zqtestEcho", 0},
        {4, "zqtestEcho", XJ_WINDOWS_FORM ? 0u : 1u},
        {7, "zqtestEcho", XJ_WINDOWS_FORM ? 0u : 1u},
        // An engine-thread handler runs its body directly.
        {7, "zqtestRaiseAndReturn", 0},
    };
    for (const Case& c : cases) {
        // The run counter belongs to the host, so a new host per row starts it afresh. The outcome
        // of the call is ignored, because zqtestRaiseAndReturn fails by design.
        MiniHost host(c.version);
        ASSERT_TRUE(QVExternalInitialize(host.Table()));
        (void)CallHandler(host, c.handler, {T("x")});
        EXPECT_EQ(host.system_thread_runs, c.dispatched) << c.version << " " << c.handler;
    }
}

TEST(StubErrorTextTest, CodesBecomeTheirTexts) {
    MiniHost host;
    ASSERT_TRUE(QVExternalInitialize(host.Table()));
    struct Case {
        XJError code;
        const char* fetch;
        const char* store;
    };
    // The same code can read differently by direction. Codes about the type of a value, such as 9
    // to 14, name the parameter on a fetch but are internal errors on a store. With 16384 it is
    // the other way round, and code 1 reads alike in both.
    const Case cases[] = {
        {1, "out of memory", "out of memory"},
        {2, "internal api error (2)", "internal api error (2)"},
        {8, "internal api error (8)", "internal api error (8)"},
        {9, "parameter 'pX' is not a boolean", "internal api error (9)"},
        {10, "parameter 'pX' is not a number", "internal api error (10)"},
        {11, "parameter 'pX' is not an integer", "internal api error (11)"},
        {12, "parameter 'pX' is not a binary string", "internal api error (12)"},
        {13, "parameter 'pX' is not a string", "internal api error (13)"},
        {14, "parameter 'pX' is not an array", "internal api error (14)"},
        {15, "internal api error (15)", "internal api error (15)"},
        {16, "parameter 'pX' is too big", "internal api error (16)"},
        {16384, "internal api error (16384)", "string conversion failed"},
        {16387, "internal api error (16387)", "internal api error (16387)"},
        {16394, "parameter 'pX' is not a sequence", "internal api error (16394)"},
        {16395, "internal api error (16395)", "internal api error (16395)"},
    };
    for (const Case& c : cases) {
        fetch__report_error(c.code, "pX");
        ASSERT_NE(s_error, nullptr);
        EXPECT_STREQ(s_error, c.fetch);
        // Reported while the fetch text is still pending, so this also checks that a later report
        // replaces an earlier one.
        store__report_error(c.code);
        EXPECT_STREQ(s_error, c.store);
    }
    // No stub runs here to take the pending error away, so the test releases it and clears the
    // pointer. Otherwise the next test would start with a stale error.
    free(s_error);
    s_error = nullptr;
}

}  // namespace
