// The script core with no layer above it registered: every upward call answers "nothing there"
// and scripts fail with errors instead of calling through an empty table.
#include "engine/script/layer_calls.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/script/object_handle.h"
#include "engine/script/property.h"
#include "engine/startup/engine.h"
#include "script_object.h"

namespace {

class LayerCallsTest : public ScriptRunTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ScriptRunTest::SetUp());
        QVLayerCallsReset();
        QVScriptHostDeclareAbsent();
    }
    void TearDown() override {
        QVEngineRegisterLayers();
        ScriptRunTest::TearDown();
    }
};

TEST_F(LayerCallsTest, NoSyntaxLayerMakesNoStatements) {
    ScriptObject object;
    EXPECT_FALSE(object.Compile("on test\n put 1\nend test\n"));
    EXPECT_NE(gQVParseErrors->GetCount(), 0u);
    // Operators and built-in functions come from the same layer.
    for (const char* text : {"1 + 2", "abs(1)"}) {
        Owned<QVValueRef> value;
        EXPECT_FALSE(context->EvalExpressionText(Owned<QVStringRef>(Text(text)), value.out()))
            << text;
    }
}

TEST_F(LayerCallsTest, NoExecLayerHandlesNoCallsOrGlobalProperties) {
    ScriptObject object;
    Compile(object, "on test\n frobnicate 1\nend test\n");
    EXPECT_NE(Send(object, "test"), kQVExecStatusNormal);
    gQVExecErrors->Clear();
    Owned<QVValueRef> value;
    EXPECT_FALSE(
        context->EvalExpressionText(Owned<QVStringRef>(Text("the itemDelimiter")), value.out()));
    EXPECT_EQ(ErrorCodesOf(Errors()).substr(0, 3), std::to_string(kQVExecErrorPropertyGet));
}

TEST_F(LayerCallsTest, NoObjectModelGivesNoHandles) {
    ScriptObject object;
    QVObjectHandle* slot = nullptr;
    QVObjectHandle::AssignFromObject(slot, &object);
    EXPECT_EQ(slot, nullptr);
    QVExecContext in_object;
    in_object.InitWithHandler(&object, nullptr, nullptr);
    QVCurrentExecContextScope scope(&in_object);
    EXPECT_EQ(QVExecGetCurrentObjectHandle(), nullptr);
}

#if !defined(NDEBUG) && GTEST_HAS_DEATH_TEST
// A call nobody answers is a fault, not "nothing there", unless the core was declared alone.
TEST(ScriptHostDeathTest, TheStandInAbortsUnlessTheLayersAreDeclaredAbsent) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            QVLayerCallsReset();
            (void)QVHost().GetKind(nullptr);
        },
        "invariant failed");
    EXPECT_DEATH(
        {
            QVLayerCallsReset();
            (void)gQVSyntaxCalls.new_statement(0);
        },
        "invariant failed");
}
#endif

}  // namespace
