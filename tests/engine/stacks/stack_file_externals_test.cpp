// An old-form external reading the fields of a stack read back from its file.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/script/parameter.h"
#include "engine/script/property_ids.h"
#include "engine/script/variable.h"
#include "engine/vm/externals.h"
#include "foundation/auto_ref.h"
#include "foundation/system/system.h"
#include "tests/engine/objects/card_fixture.h"
#include "tests/engine/stacks/stack_file_fixture.h"

namespace {

// Has an old-form external read and change a shared field of a stack that was saved and read back.
// The field is filled in one stack and asked for in another, read_, so the answers depend on what
// the file kept for each card. SetText writes the field on the card that is current; FieldEntry
// calls the external's function through the read stack's registry and gives the text left in the
// result variable.
class StackFileExternalsTest : public StackFileFixture {
protected:
    void SetUp() override {
        StackFileFixture::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(QVSInitialize());
    }
    void TearDown() override {
        if (read_ != nullptr) {
            // The order matters: the stack is detached and the default-stack handle cleared while
            // the stack still exists, and its externals are released after it. read_ is null when
            // the test ended before the read.
            read_->WindowDetached();
            QVObjectHandleClear(gQVDefaultStack);
            QVDispatcherGet()->DestroyStack(read_, true);
        }
        QVExternalReleaseAll();
        QVSFinalize();
        StackFileFixture::TearDown();
    }

    static bool SetText(QVField* field, const char* text) {
        QVExecContext context;
        QVAutoStringRef value;
        return QVStringCreateWithCString(text, value.Out()) &&
               field->SetPropertyToValue(context, 0, kQVPropertyText, false, value);
    }

    // The old external's field entry on the read stack; its answer.
    std::string FieldEntry(const std::vector<std::string>& texts) {
        QVParameterList list;
        for (const std::string& text : texts) {
            QVAutoStringRef argument;
            if (!QVStringCreateWithNativeChars(text.data(), text.size(), argument.Out()) ||
                !list.AddValue(argument))
                return "failed";
        }
        uint32_t status = read_->GetExternalRegistry()->Handle(
            read_, kQVHandlerKindFunction, QVNAME("zqOldFieldEntry"), list.Get());
        if (status != kQVExecStatusNormal) return "status " + std::to_string(status);
        return Result();
    }

    QVStack* read_ = nullptr;
};

// A background field saved with a text for each card gives each card's text back.
TEST_F(StackFileExternalsTest, FieldsOfAReadStackAnswerPerCard) {
    QVStack* saved = NewMainStack("Fields");
    QVCard* one = AddCard(saved, "one");
    QVCard* two = AddCard(saved, "two");
    QVGroup* group = Background(Place(one, new QVGroup, "bg"));
    two->AppendControl(group);
    QVField* field = PlaceIn(group, new QVField, "shared", saved);
    ASSERT_TRUE(saved->SetCurrentCard(one, false, false));
    ASSERT_TRUE(SetText(field, "on one"));
    ASSERT_TRUE(saved->SetCurrentCard(two, false, false));
    ASSERT_TRUE(SetText(field, "on two"));
    // The saved and the read cards are different objects; their ids are what the two stacks have
    // in common.
    uint32_t ids[] = {one->GetId(), two->GetId()};
    ASSERT_EQ(QVDispatcherSaveStack(saved, Path("fields.qv"), 8100), 0u) << Result();
    read_ = Read(FileBytes(root_ / "fields.qv"));
    ASSERT_NE(read_, nullptr);
    read_->SetExternals(QVSTR("zqtestold"));
    // The address of read_ serves as a window that is not null while WindowAttached runs, and is
    // taken back right after. HasExternals must hold from then on.
    read_->SetWindow(&read_);
    read_->WindowAttached();
    read_->SetWindow(nullptr);
    ASSERT_TRUE(read_->HasExternals());
    QVObjectHandleAssign(gQVDefaultStack, read_);
    // The cases share one stack and run in order: the fourth writes "changed" on card one, the
    // fifth reads it there, and the sixth shows that card two still has "on two".
    struct Case {
        uint32_t card;
        std::vector<std::string> arguments;
        const char* answer;
    } cases[] = {
        {1, {"8", "shared", "false"}, "0:on one"}, {2, {"32", "shared", ""}, "0:on two"},
        {2, {"9", "1", "false"}, "0:on two"},      {1, {"11", "shared", "", "changed"}, "0:"},
        {1, {"8", "shared", ""}, "0:changed"},     {2, {"8", "shared", ""}, "0:on two"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.arguments[0] + " " + test.answer);
        QVCard* card = read_->FindCardById(test.card == 1 ? ids[0] : ids[1]);
        ASSERT_NE(card, nullptr);
        ASSERT_TRUE(read_->SetCurrentCard(card, false, false));
        EXPECT_EQ(FieldEntry(test.arguments), test.answer);
    }
}

}  // namespace
