// Environment globals: "$" and a variable's name reads the process environment when the
// global is made, and writes back through the system layer when the global changes; the
// argument globals never touch the environment.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "engine/exec/environment.h"
#include "engine/platform/environment.h"
#include "engine/platform/system.h"
#include "engine/script/variable.h"
#include "exec_fixture.h"
#include "foundation/array.h"
#include "foundation/name.h"
#include "foundation/string.h"

namespace {

class EnvironmentTest : public ExecTest {
protected:
    // Whether this build can write the environment at all.
    static bool CanWriteEnvironment() {
        return QVSystemSetEnvironmentVariable(QVSTR("ZQ_ENVIRONMENT_PROBE"), QVSTR("1"));
    }

    std::string TextOf(QVVariable* variable) {
        Owned<QVStringRef> text;
        if (!context->ConvertToString(variable->GetValueRef(), text.out())) return "<no text>";
        return Utf8(text);
    }

    // What a child process sees: 0 when the variable holds exactly the value.
    static int ChildSees(const char* name, const char* value) {
        std::string command;
#if defined(_WIN32)
        command = std::string("if \"%") + name + "%\"==\"" + value + "\" (exit 0) else (exit 1)";
#else
        command = std::string("test \"$") + name + "\" = '" + value + "'";
#endif
        return std::system(command.c_str());
    }
};

TEST_F(EnvironmentTest, HomeStartsWithTheProcessEnvironment) {
    QVVariable* home;
    ASSERT_TRUE(QVVariableEnsureGlobal(Name("$HOME"), home));
    EXPECT_TRUE(home->IsEnvironment());
    EXPECT_TRUE(home->IsGlobal());
    const char* expected = std::getenv("HOME");
    if (expected == nullptr) {
        EXPECT_TRUE(home->HasNoValue());
    } else {
        EXPECT_EQ(TextOf(home), expected);
    }
    // Found again, caselessly, without reading anew.
    QVVariable* again;
    ASSERT_TRUE(QVVariableEnsureGlobal(Name("$home"), again));
    EXPECT_EQ(again, home);
}

TEST_F(EnvironmentTest, AMissingVariableLeavesNoValue) {
    QVVariable* missing;
    ASSERT_TRUE(QVVariableEnsureGlobal(Name("$ZQ_NO_SUCH_VARIABLE_EVER"), missing));
    EXPECT_TRUE(missing->IsEnvironment());
    EXPECT_TRUE(missing->HasNoValue());
}

TEST_F(EnvironmentTest, ArgumentGlobalsAreNoEnvironmentVariables) {
    for (const char* name : {"$0", "$1", "$#", "$"}) {
        QVVariable* global;
        ASSERT_TRUE(QVVariableEnsureGlobal(Name(name), global));
        EXPECT_TRUE(global->HasNoValue()) << name;
        ASSERT_TRUE(global->PutValue(*context, QVSTR("argument"), kQVPutModeReplace));
        EXPECT_EQ(TextOf(global), "argument");
    }
    EXPECT_EQ(std::getenv("0"), nullptr);
    EXPECT_EQ(std::getenv("1"), nullptr);
    EXPECT_EQ(std::getenv("#"), nullptr);
}

TEST_F(EnvironmentTest, PutsAndRemovalsReachTheEnvironment) {
    if (!CanWriteEnvironment())
        GTEST_SKIP() << "the system layer cannot write environment variables yet";
    const char* saved_home = std::getenv("HOME");
    std::string home_before = saved_home != nullptr ? saved_home : "";
    bool had_home = saved_home != nullptr;

    QVVariable* home;
    ASSERT_TRUE(QVVariableEnsureGlobal(Name("$HOME"), home));
    ASSERT_TRUE(home->PutValue(*context, QVSTR("/tmp/zq-home"), kQVPutModeReplace));
    ASSERT_NE(std::getenv("HOME"), nullptr);
    EXPECT_STREQ(std::getenv("HOME"), "/tmp/zq-home");
    EXPECT_EQ(ChildSees("HOME", "/tmp/zq-home"), 0);
    ASSERT_TRUE(home->PutValue(*context, QVSTR("/x"), kQVPutModeAppend));
    EXPECT_STREQ(std::getenv("HOME"), "/tmp/zq-home/x");

    ASSERT_TRUE(home->Remove(*context));
    EXPECT_EQ(std::getenv("HOME"), nullptr);

    // Left as it was found.
    if (had_home) {
        Owned<QVStringRef> before;
        ASSERT_TRUE(
            QVStringCreateWithNativeChars(home_before.data(), home_before.size(), before.out()));
        EXPECT_TRUE(QVSystemSetEnvironmentVariable(QVSTR("HOME"), before));
    }
}

// The environment read at start makes a "$" global of each name a script can write, whatever
// the length of the name or the bytes it holds, and none of the others.
TEST_F(EnvironmentTest, TheEnvironmentReadAtStartMakesTheGlobalsItCan) {
    struct Case {
        std::string name;
        const char* value;
        bool global;
    };
    const Case cases[] = {
        {"ZQ_LOAD_PLAIN", "one", true},
        {"ZQ_LOAD_9", "nine", true},
        {"zq_load_lower", "lower", true},
        {"ZQ_LOAD_" + std::string(246, 'a'), "254 bytes", true},
        {"ZQ_LOAD_" + std::string(247, 'b'), "255 bytes", true},
        {"ZQ_LOAD_" + std::string(400, 'c'), "408 bytes", true},
        {"ZQ_LOAD_\xE9t\xE9", "native", true},
        {"9ZQ_LOAD", "digit first", false},
        {"#ZQ_LOAD", "hash first", false},
    };
    std::vector<std::string> strings;
    for (const Case& c : cases)
        strings.push_back(c.name + "=" + c.value);
    std::vector<const char*> pointers;
    for (const std::string& text : strings)
        pointers.push_back(text.c_str());
    pointers.push_back(nullptr);

    QVArrayRef kept = gQVEnvironment;
    gQVEnvironment = nullptr;
    ASSERT_TRUE(QVEngineLoadEnvironment(pointers.data()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        std::string text = "$" + c.name;
        Owned<QVNameRef> name;
        ASSERT_TRUE(QVNameCreateWithNativeChars(text.data(), text.size(), name.out()));
        QVVariable* global;
        ASSERT_TRUE(QVVariableEnsureGlobal(name, global));
        if (c.global) {
            EXPECT_EQ(TextOf(global), c.value);
        } else {
            EXPECT_TRUE(global->HasNoValue());
        }
    }
    QVValueRelease(gQVEnvironment);
    gQVEnvironment = kept;
}

// A name given again in another case keeps its first value, and each "$" name stays one global,
// whether or not a "$" global existed before the environment was read.
TEST_F(EnvironmentTest, ANameGivenTwiceMakesOneGlobal) {
    struct Case {
        const char* before;  // the value of a "$" global made before, if any
        const char* other;   // another "$" global made before, if any
    };
    const Case cases[] = {
        {nullptr, nullptr},
        {"before", nullptr},
        {nullptr, "$ZQ_OTHER"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before != nullptr ? c.before : c.other != nullptr ? c.other : "none");
        QVVariable* made;
        if (c.before != nullptr) {
            ASSERT_TRUE(QVVariableEnsureGlobal(Name("$zq_twice"), made));
            ASSERT_TRUE(made->SetValue(QVSTR(c.before)));
        }
        if (c.other != nullptr) {
            ASSERT_TRUE(QVVariableEnsureGlobal(Name(c.other), made));
        }
        const char* strings[] = {"ZQ_TWICE=first", "zq_twice=second", "Zq_Twice=third", nullptr};
        QVArrayRef kept = gQVEnvironment;
        gQVEnvironment = nullptr;
        ASSERT_TRUE(QVEngineLoadEnvironment(strings));
        QVVariable* found = nullptr;
        int count = 0;
        for (QVVariable* global = QVVariableGetFirstGlobal(); global != nullptr;
             global = global->next) {
            if (!QVNameIsEqualToCaseless(global->GetName(), Name("$ZQ_TWICE"))) continue;
            found = global;
            count += 1;
        }
        EXPECT_EQ(count, 1);
        ASSERT_NE(found, nullptr);
        EXPECT_TRUE(found->IsEnvironment());
        EXPECT_EQ(TextOf(found), "first");
        QVValueRelease(gQVEnvironment);
        gQVEnvironment = kept;
    }
}

// The environment array holds each caseless name once with its first value, names without a
// value as empty after every named value, a value's own "=" kept, and an empty name as given.
TEST_F(EnvironmentTest, TheEnvironmentArrayKeepsEachNameOnce) {
    const char* strings[] = {"ZQ_ARRAY=first",
                             "zq_array=second",
                             "ZQ_EQUALS=a=b",
                             "ZQ_EMPTY=",
                             "ZQ_BARE",
                             "zq_late",
                             "ZQ_LATE=named",
                             "=nameless",
                             "ZQ_\xE9T\xE9=native",
                             "zq_\xE9t\xE9=again",
                             nullptr};
    struct Case {
        const char* key;
        const char* value;
    };
    const Case cases[] = {
        {"zq_array", "first"}, {"ZQ_EQUALS", "a=b"}, {"ZQ_EMPTY", ""},           {"zq_bare", ""},
        {"ZQ_LATE", "named"},  {"", "nameless"},     {"ZQ_\xE9T\xE9", "native"},
    };
    QVArrayRef kept = gQVEnvironment;
    gQVEnvironment = nullptr;
    ASSERT_TRUE(QVEngineLoadEnvironment(strings));
    ASSERT_NE(gQVEnvironment, nullptr);
    EXPECT_EQ(QVArrayGetCount(gQVEnvironment), std::size(cases));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        Owned<QVNameRef> key;
        ASSERT_TRUE(QVNameCreateWithNativeChars(c.key, std::strlen(c.key), key.out()));
        QVValueRef value = nullptr;
        ASSERT_TRUE(QVArrayFetchValue(gQVEnvironment, false, key, value));
        ASSERT_NE(value, nullptr);
        Owned<QVStringRef> text;
        ASSERT_TRUE(context->ConvertToString(value, text.out()));
        Owned<QVStringRef> expected;
        ASSERT_TRUE(QVStringCreateWithCString(c.value, expected.out()));
        EXPECT_TRUE(QVStringIsEqualTo(text, expected, kQVStringCompareExact)) << Utf8(text);
    }
    QVValueRelease(gQVEnvironment);
    gQVEnvironment = kept;
}

}  // namespace
