// Object handles as the object model makes them, and engine open.
#include "engine/script/object_handle.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "engine/objects/object.h"
#include "engine/platform/environment.h"
#include "engine/script/error_list.h"
#include "engine/script/exec_context.h"
#include "engine/script/security.h"
#include "engine/script/variable.h"
#include "engine/startup/engine.h"
#include "foundation/name.h"
#include "graphics/library.h"
#include "tests/engine/objects/test_object.h"
#include "tests/foundation/foundation_fixture.h"

namespace {

class TestObject : public QVTestObject {};

class ObjectsTest : public FoundationTest {
protected:
    // Registers the layers but leaves the engine closed; tests that need it open and close it
    // themselves.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(FoundationTest::SetUp());
        QVEngineRegisterLayers();
    }
};

TEST_F(ObjectsTest, HandleOutlivesItsObject) {
    auto object = std::make_unique<TestObject>();
    // Borrowed: the object keeps the one reference, and asking again returns the same handle
    // without adding to the count.
    QVObjectHandle* handle = object->GetHandle();
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(object->GetHandle(), handle);
    EXPECT_EQ(handle->Get(), object.get());
    // This second reference keeps the handle alive past the object. Destroying the object drops
    // its own, leaving a count of 1 and a handle that answers null.
    handle->Retain();
    object.reset();
    EXPECT_FALSE(handle->IsValid());
    EXPECT_EQ(handle->Get(), nullptr);
    EXPECT_EQ(handle->GetRetainCount(), 1u);
    // Gives up the last reference; without it the handle would leak.
    handle->Release();
}

TEST_F(ObjectsTest, AssignHandleFromObject) {
    TestObject first, second;
    // Has to start as null, because an assignment gives up whatever handle the slot already holds.
    QVObjectHandle* slot = nullptr;
    QVObjectHandle::AssignFromObject(slot, &first);
    ASSERT_NE(slot, nullptr);
    ASSERT_EQ(slot, first.GetHandle());
    // One reference belongs to the object and one to the slot.
    EXPECT_EQ(slot->GetRetainCount(), 2u);
    // The same object again changes nothing.
    QVObjectHandle::AssignFromObject(slot, &first);
    EXPECT_EQ(slot->GetRetainCount(), 2u);
    // Moving the slot gives back its reference to the first handle, whose count falls from 2 to 1,
    // and takes one on the second.
    QVObjectHandle::AssignFromObject(slot, &second);
    EXPECT_EQ(slot, second.GetHandle());
    EXPECT_EQ(first.GetHandle()->GetRetainCount(), 1u);
    // A null object empties the slot, so no release is needed at the end of the test.
    QVObjectHandle::AssignFromObject(slot, nullptr);
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(second.GetHandle()->GetRetainCount(), 1u);
}

TEST_F(ObjectsTest, EngineOpenMakesTheScriptState) {
    ASSERT_TRUE(QVEngineOpen(0, nullptr, nullptr));
    // The mask is checked only when the variable is absent, since it may be set for the whole test
    // run.
    if (std::getenv("QVNOFILES") == nullptr) {
        EXPECT_EQ(gQVSecureModeMask, 0u);
    }
    ASSERT_NE(gQVParseErrors, nullptr);
    ASSERT_NE(gQVExecErrors, nullptr);
    ASSERT_NE(gQVResultVariable, nullptr);
    EXPECT_TRUE(QVNameIsEqualToCaseless(gQVResultVariable->GetName(), Name("QVresult")));
    EXPECT_TRUE(QVNameIsEqualToCaseless(gQVUrlResultVariable->GetName(), Name("QVurlresult")));
    EXPECT_TRUE(QVNameIsEqualToCaseless(gQVDialogDataVariable->GetName(), Name("QVdialogdata")));
    // The result variables are no globals; "msg" and "each" are.
    EXPECT_EQ(QVVariableFindGlobal(Name("QVresult")), nullptr);
    // Found under another case, so the lookup of globals ignores case.
    EXPECT_EQ(QVVariableFindGlobal(Name("MSG")), gQVMessageBoxVariable);
    EXPECT_TRUE(gQVMessageBoxVariable->IsMessageBox());
    EXPECT_EQ(QVVariableFindGlobal(Name("each")), gQVEachVariable);
    EXPECT_FALSE(gQVEachVariable->IsMessageBox());
    EXPECT_NE(QVGGetMeasureCache(), nullptr) << "the graphics library is started";
    // Closing must clear the pointers as well as free what they point to; the checks below read
    // the globals afterwards and expect null.
    QVEngineClose();
    EXPECT_EQ(QVGGetMeasureCache(), nullptr);
    EXPECT_EQ(gQVResultVariable, nullptr);
    EXPECT_EQ(gQVExecErrors, nullptr);
    EXPECT_EQ(QVVariableFindGlobal(Name("msg")), nullptr);
}

// Run by ctest with QVNOFILES set and the mask expected (tests/CMakeLists.txt).
TEST_F(ObjectsTest, NoFilesAtEngineOpen) {
    const char* expected = std::getenv("ZQ_EXPECT_SECURE_MODE");
    // Both variables are needed, so a plain run of the test program skips this test.
    if (std::getenv("QVNOFILES") == nullptr || expected == nullptr)
        GTEST_SKIP() << "runs with QVNOFILES set";
    ASSERT_TRUE(QVEngineOpen(0, nullptr, QVSystemEnvironmentStrings()));
    // Only the first character counts: "1" expects every security bit set, "0" expects none.
    EXPECT_EQ(gQVSecureModeMask, expected[0] == '1' ? uint32_t(kQVSecurityAll) : 0u);
    QVEngineClose();
    // Closing resets the mask, so a restriction does not carry over to the next open in the same
    // process.
    EXPECT_EQ(gQVSecureModeMask, 0u);
}

}  // namespace
