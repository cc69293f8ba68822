// The engine module's guarded operations: while script access is blocked they refuse with the
// no-context error and do nothing, while the unguarded ones still answer.
#include "engine/vm/engine_module.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/objects/object.h"
#include "engine/platform/display.h"
#include "foundation/error.h"
#include "tests/engine/objects/object_fixture.h"

namespace {

class EngineModuleTest : public ObjectModelTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ObjectModelTest::SetUp());
        ASSERT_TRUE(QVEngineModuleInitialize());
    }
    void TearDown() override {
        while (QVEngineScriptAccessBlockCount > 0)
            QVEngineAllowScriptAccess();
        QVEngineModuleFinalize();
        ObjectModelTest::TearDown();
    }

    // The type of the pending error, which is dropped; none when there is none.
    static QVTypeInfoRef CaughtType() {
        QVErrorRef error = nullptr;
        if (!QVErrorCatch(error)) return nullptr;
        QVTypeInfoRef type = QVValueGetTypeInfo(error);
        QVValueRelease(error);
        return type;
    }

    static bool Exists(QVValueRef object) {
        bool exists = false;
        QVEngineEvalScriptObjectExists(object, &exists);
        bool does_not_exist = false;
        QVEngineEvalScriptObjectDoesNotExist(object, &does_not_exist);
        EXPECT_NE(exists, does_not_exist);
        return exists;
    }
};

TEST_F(EngineModuleTest, BlockedAccessRefusesTheGuardedOperations) {
    KindObject control(kQVObjectKindButton, "B", 7);
    QVValueRef object = nullptr;
    ASSERT_TRUE(QVEngineScriptObjectCreate(&control, 0, object));
    QVEngineDisallowScriptAccess();
    QVEngineDisallowScriptAccess();
    QVEngineAllowScriptAccess();
    // Still blocked once: each refusal leaves the no-context error and makes nothing.
    EXPECT_EQ(QVEngineExecResolveScriptObject(QVSTR("this card")), nullptr);
    EXPECT_EQ(CaughtType(), kQVEngineScriptObjectNoContextErrorTypeInfo);
    EXPECT_EQ(QVEngineExecExecuteScript(QVSTR("put 1 into tOne")), nullptr);
    EXPECT_EQ(CaughtType(), kQVEngineScriptObjectNoContextErrorTypeInfo);
    QVValueRef value = nullptr;
    QVEngineExecGetPropertyOfScriptObject(QVSTR("name"), object, &value);
    EXPECT_EQ(value, nullptr);
    EXPECT_EQ(CaughtType(), kQVEngineScriptObjectNoContextErrorTypeInfo);
    // What is not guarded answers.
    EXPECT_TRUE(Exists(object));
    EXPECT_FALSE(QVErrorIsPending());
    QVEngineAllowScriptAccess();
    QVValueRef resolved = QVEngineExecResolveScriptObject(QVSTR("button \"nowhere\""));
    ASSERT_NE(resolved, nullptr);
    EXPECT_FALSE(Exists(resolved));
    EXPECT_FALSE(QVErrorIsPending());
    QVValueRelease(resolved);
    QVValueRelease(object);
}

TEST_F(EngineModuleTest, AnObjectThatDoesNotExistFailsWhatNeedsIt) {
    QVValueRef nothing = QVEngineExecResolveScriptObject(QVSTR("+++"));
    ASSERT_NE(nothing, nullptr);
    EXPECT_FALSE(Exists(nothing));
    QVValueRef value = nullptr;
    QVEngineExecGetPropertyOfScriptObject(QVSTR("long id"), nothing, &value);
    EXPECT_EQ(CaughtType(), kQVEngineScriptObjectDoesNotExistErrorTypeInfo);
    QVEngineExecSetPropertyOfScriptObject(kQVTrue, QVSTR("uFlag"), nothing);
    EXPECT_EQ(CaughtType(), kQVEngineScriptObjectDoesNotExistErrorTypeInfo);
    EXPECT_EQ(QVEngineExecSendToScriptObject(false, QVSTR("hello"), nothing), nullptr);
    EXPECT_EQ(CaughtType(), kQVEngineScriptObjectDoesNotExistErrorTypeInfo);
    QVValueRef owner = nullptr;
    QVEngineEvalOwnerOfScriptObject(nothing, &owner);
    EXPECT_EQ(owner, nullptr);
    EXPECT_EQ(CaughtType(), kQVEngineScriptObjectDoesNotExistErrorTypeInfo);
    QVValueRelease(nothing);
}

TEST_F(EngineModuleTest, DelimitersWithoutAContextAreTheDefaults) {
    struct Case {
        void (*eval)(QVStringRef*);
        const char* expected;
    } cases[] = {
        {QVEngineEvalTheColumnDelimiter, "\t"},
        {QVEngineEvalTheRowDelimiter, "\n"},
        {QVEngineEvalTheLineDelimiter, "\n"},
        {QVEngineEvalTheItemDelimiter, ","},
    };
    for (const Case& test : cases) {
        QVStringRef delimiter = nullptr;
        test.eval(&delimiter);
        ASSERT_NE(delimiter, nullptr);
        EXPECT_EQ(Text(delimiter), test.expected);
        QVValueRelease(delimiter);
    }
    // No module runs, so there is no resources folder.
    QVValueRef folder = nullptr;
    QVEngineEvalMyResourcesFolder(&folder);
    EXPECT_EQ(folder, kQVNull);
    QVValueRelease(folder);
    // No script runs, so the caller is an object that does not exist, and no error.
    QVValueRef caller = nullptr;
    QVEngineEvalCaller(&caller);
    ASSERT_NE(caller, nullptr);
    EXPECT_FALSE(Exists(caller));
    EXPECT_FALSE(QVErrorIsPending());
    QVValueRelease(caller);
}

// Key codes select the modifier bits of the event being handled; the display now has none down.
TEST_F(EngineModuleTest, KeyCodesSelectTheModifierBits) {
    struct Case {
        uint32_t state;
        uint32_t key;
        bool down;
    } cases[] = {
        {1, 0, true},   {1, 1, false}, {2, 1, true},     {2, 2, true},       {4, 3, true},
        {128, 4, true}, {4, 4, false}, {0xFF, 5, false}, {0xFF, 255, false}, {0, 0, false},
    };
    uint32_t saved = gQVModifierState;
    for (const Case& c : cases) {
        gQVModifierState = c.state;
        bool down = !c.down;
        QVEngineEvalKeyIsDown(c.key, true, &down);
        EXPECT_EQ(down, c.down) << "state " << c.state << ", key " << c.key;
        down = true;
        QVEngineEvalKeyIsDown(c.key, false, &down);
        EXPECT_FALSE(down) << "now, key " << c.key;
    }
    gQVModifierState = saved;
}

// An absolute path comes back as it is, with no default stack; an object that is gone and the
// block refuse the resolution.
TEST_F(EngineModuleTest, AbsolutePathsAndBlockedResolution) {
    for (const char* path : {"/an/absolute/path", "c:/on/a/drive"}) {
        QVStringRef resolved = QVEngineExecResolveFilePath(QVSTR(path));
        ASSERT_NE(resolved, nullptr) << path;
        EXPECT_EQ(Text(resolved), path);
        QVValueRelease(resolved);
    }
    // Relative to an object that does not exist, even an absolute path fails.
    QVValueRef nothing = nullptr;
    ASSERT_TRUE(QVEngineScriptObjectCreate(nullptr, 0, nothing));
    EXPECT_EQ(QVEngineExecResolveFilePathRelativeToObject(QVSTR("/a"), nothing), nullptr);
    EXPECT_EQ(CaughtType(), kQVEngineScriptObjectDoesNotExistErrorTypeInfo);
    QVValueRelease(nothing);
    QVEngineDisallowScriptAccess();
    EXPECT_EQ(QVEngineExecResolveFilePath(QVSTR("relative")), nullptr);
    EXPECT_EQ(CaughtType(), kQVEngineScriptObjectNoContextErrorTypeInfo);
}

// What goes to the default target fails with the generic error when there is no default stack.
TEST_F(EngineModuleTest, NoDefaultStackRefusesWhatNamesNoObject) {
    const struct {
        const char* name;
        void (*run)();
    } cases[] = {
        {"send", [] { EXPECT_EQ(QVEngineExecSend(false, QVSTR("hello")), nullptr); }},
        {"post", [] { QVEngineExecPost(QVSTR("hello")); }},
        {"execute", [] { EXPECT_EQ(QVEngineExecExecuteScript(QVSTR("put 1")), nullptr); }},
        {"relative path", [] { EXPECT_EQ(QVEngineExecResolveFilePath(QVSTR("a.txt")), nullptr); }},
    };
    for (const auto& c : cases) {
        c.run();
        QVErrorRef error = nullptr;
        ASSERT_TRUE(QVErrorCatch(error)) << c.name;
        EXPECT_EQ(Text(QVErrorGetMessage(error)), "no default stack") << c.name;
        QVValueRelease(error);
    }
}

}  // namespace
