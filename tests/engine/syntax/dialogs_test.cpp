// answer and ask: their parse, the request each sends its dialog stack through dialogData, and
// how the reply becomes "it" and the result.
#include <gtest/gtest.h>

#include "engine/objects/dispatcher.h"
#include "engine/objects/globals.h"
#include "engine/platform/display.h"
#include "engine/script/variable.h"
#include "engine/stacks/stack.h"
#include "foundation/name.h"
#include "syntax_fixture.h"

namespace {

struct Case {
    const char* lines;
    const char* outcome;
};

// The dialog stacks show the request with "|" for each NUL, answer with the global gReply and
// close at the display's next turn.
const char* const kDialogScript =
    "global gReply\n"
    "on openStack\n"
    "  put the dialogData into tRequest\n"
    "  replace numToChar(0) with \"|\" in tRequest\n"
    "  put tRequest\n"
    "  set the dialogData to gReply\n"
    "end openStack\n";

class DialogTest : public SyntaxTest {
protected:
    void MakeDialogStack(const char* name) {
        QVStack* stack = nullptr;
        ASSERT_TRUE(QVStackCreate(stack));
        QVDispatcher* dispatcher = QVDispatcherGet();
        stack->SetOwner(dispatcher->GetStacks() != nullptr ? dispatcher->GetStacks() : dispatcher);
        dispatcher->AppendStack(stack);
        QVStringRef script = nullptr;
        ASSERT_TRUE(QVStringCreateWithCString(kDialogScript, script));
        ASSERT_TRUE(stack->SetNameCString(name));
        ASSERT_TRUE(stack->SetupScriptOnly(script));
        QVValueRelease(script);
        // The modal wait ends when a turn of the display closes the stack.
        ASSERT_NE(gQVDisplay->AddRunloopAction(
                      [](void* dialog) {
                          auto stack = static_cast<QVStack*>(dialog);
                          if (stack->GetOpenCount() == 0) return;
                          stack->Close();
                          // A message due now ends the display's turn.
                          gQVDisplay->QueueMessage(stack, QVNAME("dialogClosed"), nullptr, nullptr);
                      },
                      stack),
                  nullptr);
    }
};

TEST_F(DialogTest, ParseErrors) {
    const struct {
        const char* lines;
        uint32_t code;
    } cases[] = {
        {" answer page", 11},
        {" answer", 12},
        {" answer \"x\" with", 12},
        {" answer file", 12},
        {" answer file \"p\" with filter", 12},
        {" answer file \"p\" with type", 12},
        {" answer folder", 12},
        {" answer color with", 12},
        {" answer \"x\" titled", 13},
        {" answer \"x\" as", 12},
        {" ask", 19},
        {" ask \"q\" with", 20},
        {" ask file", 19},
        {" ask file \"p\" with filter", 20},
        {" ask \"q\" titled", 13},
        {" ask \"q\" as pane", 12},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(FailsToParseWith(c.lines, c.code)) << c.lines << "\n" << Run(c.lines);
}

TEST_F(DialogTest, ScriptDialogs) {
    MakeDialogStack("Answer Dialog");
    MakeDialogStack("Ask Dialog");
    MakeDialogStack("File Selector");
    MakeDialogStack("Color Chooser");
    const Case cases[] = {
        {" global gReply\n put \"Yes\" into gReply\n"
         " answer warning \"Go on?\" with \"Yes\" or \"No\" titled \"T\"\n"
         " put it & \"/\" & the result",
         "answer warning|T|Go on?|Yes\nNo|false\nYes/\n"},
        // Words that name no dialog begin the message.
        {" global gReply\n put empty into gReply\n answer sheet\n put it & \"/\" & the result",
         "answer plain||sheet||false\n/Cancel\n"},
        {" global gReply\n put \"Ann\" into gReply\n ask \"Name?\" with \"Bob\" as sheet\n"
         " put it & \"/\" & the result",
         "ask plain||Name?|Bob|false\nAnn/\n"},
        {" global gReply\n put numToChar(0) into gReply\n ask password clear \"Key?\"\n"
         " put it & \"/\" & the result",
         "ask clear||Key?|\n/Cancel\n"},
        {" global gReply\n put empty into gReply\n ask information \"Why?\"\n"
         " put it & \"/\" & the result",
         "ask information||Why?||false\n/\n"},
        {" global gReply\n put \"a.txt\" into gReply\n answer files \"Pick\" with filter "
         "\"*.txt\"\n"
         " put it & \"/\" & the result",
         "answer files||Pick|*.txt||\na.txt/\n"},
        {" global gReply\n put \"b.txt\" into gReply\n"
         " answer file \"Pick\" with type \"Text|txt\" or type \"All|\"\n put it",
         "answer file||Pick|||Text|txt\nAll|\nb.txt\n"},
        {" global gReply\n put \"c\" into gReply\n answer folder \"Where?\"\n put it",
         "answer folder||Where?||\nc\n"},
        {" global gReply\n put \"1,2,3\" into gReply\n answer color with \"255,0,128\"\n put it",
         "answer color||255,0,128\n1,2,3\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Outcome(c.lines), c.outcome) << c.lines;
}

TEST_F(DialogTest, WithoutTheirStacks) {
    const Case cases[] = {
        {" answer effect\n put \"[\" & it & the result & \"]\"", "[]\n"},
        {" answer record\n put \"[\" & the result & \"]\"", "[]\n"},
        {" set the secureMode to true\n answer file \"p\"", "error 679\n"},
        {" set the secureMode to true\n ask file \"p\"", "error 679\n"},
        {" answer \"x\" titled 1 + \"y\"", "error 395\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Outcome(c.lines), c.outcome) << c.lines;
    // A missing dialog stack fails without a code of its own (only the handler's), its request
    // made.
    EXPECT_EQ(Run(" answer \"Hello\""), "error:241,2,1,test");
    QVStringRef request = nullptr;
    QVExecContext context;
    ASSERT_TRUE(context.ConvertToString(gQVDialogDataVariable->GetValueRef(), request));
    EXPECT_EQ(Utf8(request), std::string("answer plain\0\0Hello\0\0false", 26));
    QVValueRelease(request);
}

}  // namespace
