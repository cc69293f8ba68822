// The send and dispatch commands' routines: message texts, sending with the statement fallback,
// dispatching with the default stack and the target, and their errors.
#include "engine/exec/message_send.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/exec/global_properties.h"
#include "engine/exec/messages.h"
#include "engine/platform/display.h"
#include "engine/script/handler.h"
#include "engine/script/parameter.h"
#include "engine/script/variable.h"
#include "tests/engine/objects/card_fixture.h"

namespace {

// A null string gives an empty text. Each character is narrowed to one char, so the comparisons
// here suit plain ASCII text only.
std::string Plain(QVStringRef string) {
    std::string text;
    for (uint32_t i = 0; string != nullptr && i < QVStringGetLength(string); ++i)
        text += char(QVStringGetCharAtIndex(string, i));
    return text;
}

// A global that does not exist gives "(none)", while one that is empty, or holds something other
// than a name or a string, gives "". Tests rely on the difference to tell a handler that never
// started from one that wrote nothing.
std::string GlobalText(const char* name) {
    QVVariable* global = QVVariableFindGlobalByCString(name);
    if (global == nullptr) return "(none)";
    QVValueRef value = global->GetValueRef();
    if (value != nullptr && QVValueGetTypeCode(value) == kQVValueTypeCodeName)
        return Plain(QVNameGetString(static_cast<QVNameRef>(value)));
    if (value == nullptr || QVValueGetTypeCode(value) != kQVValueTypeCodeString) return "";
    return Plain(static_cast<QVStringRef>(value));
}

// Every test starts with a card as the context's object, its stack as the default stack and an
// empty error list.
class MessageSendTest : public CardTest {
protected:
    void SetUp() override {
        CardTest::SetUp();
        // A failed ASSERT in the base SetUp returns from that function only, so without this check
        // the lines below would work on a stack that may not be there.
        if (HasFatalFailure()) return;
        card = AddCard(stack, "one");
        EXPECT_TRUE(stack->SetCurrentCard(card, false, false));
        QVObjectHandleAssign(gQVDefaultStack, stack);
        context = new QVExecContext;
        context->SetObject(card);
        gQVExecErrors->Clear();
    }
    // The context goes before the base class takes down what SetUp built on. The stack limit is a
    // global that SendingAndItsFailures changes through a script, so it is put back for the tests
    // that follow.
    void TearDown() override {
        delete context;
        gQVStackLimit = kQVDefaultStackLimit;
        CardTest::TearDown();
    }

    // The ASSERT leaves this helper only; the calling test runs on with the script unset.
    void Script(QVObject* object, const std::string& text) {
        QVAutoStringRef script;
        ASSERT_TRUE(QVStringCreateWithCString(text.c_str(), script.Out()));
        object->SetScriptString(script);
    }
    // The codes of the execution error list, one per entry.
    static std::string ErrorCodes() {
        // The code is what stands before an entry's first comma, so "573,1,2" and "529,3" on two
        // lines give "573 529". A failed copy gives "?", which no test can mistake for an empty
        // list.
        QVAutoStringRef text;
        if (!gQVExecErrors->CopyText(text.Out())) return "?";
        std::string all = Plain(text), codes;
        for (size_t at = 0; at < all.size();) {
            size_t end = all.find('\n', at);
            if (end == std::string::npos) end = all.size();
            std::string entry = all.substr(at, end - at);
            if (!entry.empty())
                codes += (codes.empty() ? "" : " ") + entry.substr(0, entry.find(','));
            // Steps over the newline; after the last entry this passes the end of the text and
            // stops the loop.
            at = end + 1;
        }
        return codes;
    }

    QVCard* card = nullptr;
    // Made once the engine is open.
    QVExecContext* context = nullptr;
};

TEST_F(MessageSendTest, MessageTexts) {
    struct Case {
        const char* text;
        const char* name;
        // The expected values after evaluation. A quoted comma does not split, a part that is no
        // valid expression stays as its own text, a trailing comma adds an empty parameter, and an
        // unclosed quote takes in the rest of the line.
        std::vector<std::string> parameters;
    } cases[] = {
        {"greet 1+1,\"a,b\"", "greet", {"2", "a,b"}},
        {"greet", "greet", {}},
        {"greet\t3 * 2", "greet", {"6"}},
        {"greet nosuch(, 2", "greet", {"nosuch(", "2"}},
        {"greet a b,", "greet", {"a b", ""}},
        {"greet \"open, still", "greet", {"\"open, still"}},
        {"", "", {}},
    };
    for (const Case& test : cases) {
        QVNameRef name = nullptr;
        QVParameter* parameters = nullptr;
        context->SetStatus(kQVExecStatusNormal);
        ASSERT_TRUE(QVMessageParse(*context, QVSTR(test.text), name, parameters)) << test.text;
        EXPECT_EQ(Plain(QVNameGetString(name)), test.name) << test.text;
        std::vector<std::string> got;
        // The list is walked in order, so the comparison checks both the number of parameters and
        // their sequence.
        for (QVParameter* p = parameters; p != nullptr; p = p->next) {
            QVAutoStringRef value;
            EXPECT_TRUE(context->ConvertToString(p->GetValueRefDefault(), value.Out()));
            got.push_back(Plain(value));
        }
        EXPECT_EQ(got, test.parameters) << test.text;
        EXPECT_EQ(context->GetStatus(), uint32_t(kQVExecStatusNormal)) << test.text;
        // The list is not cleared between cases: an expression that fails to parse must leave
        // nothing behind, or this and each later case fails.
        EXPECT_EQ(ErrorCodes(), "") << test.text;
        // The parsed name and parameter list belong to the caller, who frees both.
        QVParameterListDelete(parameters);
        QVValueRelease(name);
    }
}

TEST_F(MessageSendTest, SendingAndItsFailures) {
    // With no parameters greet still logs "|", which proves that it ran. The private command must
    // not be reached by a send, so its log stays empty.
    Script(card,
           "on greet a, b\n global gLog\n put a & \"|\" & b after gLog\nend greet\n"
           "on boom\n put nosuch() into x\nend boom\n"
           "on passing\n pass passing\nend passing\n"
           "private command secret\n global gLog\n put \"secret\" after gLog\nend secret\n");
    struct Case {
        const char* text;
        uint32_t status;
        const char* error;  // a code the list holds
        const char* log;
    } cases[] = {
        {"greet 1+1,\"x,y\"", kQVExecStatusNormal, "", "2|x,y"},
        {"greet", kQVExecStatusNormal, "", "|"},
        // No handler: the text runs as a statement in the card.
        {"set the stackLimit to 2000000", kQVExecStatusNormal, "", ""},
        {"passing", kQVExecStatusNormal, "", ""},
        // The handler's own failure comes first.
        {"boom", kQVExecStatusError, "529", ""},
        {"secret", kQVExecStatusError, "529", ""},
        {"nosuchcommand 1", kQVExecStatusError, "573", ""},
    };
    // The first case has to run greet: it creates gLog, and the later cases that expect "" would
    // otherwise read "(none)".
    for (const Case& test : cases) {
        QVVariable* log = QVVariableFindGlobalByCString("gLog");
        if (log != nullptr) log->ClearValue();
        context->SetStatus(kQVExecStatusNormal);
        gQVExecErrors->Clear();
        QVMessageSend(*context, QVSTR(test.text), nullptr, true);
        EXPECT_EQ(context->GetStatus(), test.status) << test.text;
        std::string codes = ErrorCodes();
        // No expected code means the list must be empty. Otherwise the code may stand anywhere in
        // it, and the added spaces make it match whole codes only, so "529" is not found inside
        // "1529".
        if (*test.error == '\0')
            EXPECT_EQ(codes, "") << test.text;
        else
            EXPECT_NE((" " + codes + " ").find(std::string(" ") + test.error + " "),
                      std::string::npos)
                << test.text << ": " << codes;
        EXPECT_EQ(GlobalText("gLog"), test.log) << test.text;
    }
    // Shows that the statement fallback really ran, as a normal status alone would not.
    EXPECT_EQ(gQVStackLimit, 2000000u);
    EXPECT_FALSE(gQVLockMessages);
}

TEST_F(MessageSendTest, MessagesAreUnlockedForTheSendOnly) {
    Script(card, "on greet\n global gLog\n put \"greeted\" into gLog\nend greet\n");
    gQVLockMessages = true;
    QVMessageSend(*context, QVSTR("greet"), nullptr, true);
    EXPECT_EQ(context->GetStatus(), uint32_t(kQVExecStatusNormal));
    EXPECT_TRUE(gQVLockMessages);
    // The flag is global, so it is cleared before later tests can meet it.
    gQVLockMessages = false;
    EXPECT_EQ(GlobalText("gLog"), "greeted");
}

TEST_F(MessageSendTest, DispatchStatuses) {
    Script(card,
           "on handled\nend handled\n"
           "on passing\n pass passing\nend passing\n"
           "on failing\n put nosuch() into x\nend failing\n");
    // Unlike a send, a dispatch returns its status and has no statement fallback: a missing
    // handler is reported as not handled, without an error.
    struct Case {
        const char* name;
        uint32_t status;
        const char* last_error;
    } cases[] = {
        {"handled", kQVExecStatusNormal, ""},
        {"passing", kQVExecStatusPass, ""},
        {"missing", kQVExecStatusNotHandled, ""},
        {"failing", kQVExecStatusError, "675"},
    };
    for (const Case& test : cases) {
        gQVExecErrors->Clear();
        uint32_t status = QVMessageDispatch(*context, kQVHandlerKindMessage, QVNAME(test.name),
                                            nullptr, 0, nullptr);
        EXPECT_EQ(status, test.status) << test.name;
        std::string codes = ErrorCodes();
        // With "529 675" the last space is at 3 and the text from 4 is "675". With a single code
        // rfind gives npos, and npos + 1 wraps to 0, which takes the whole text.
        std::string last = codes.empty() ? "" : codes.substr(codes.rfind(' ') + 1);
        EXPECT_EQ(last, test.last_error) << test.name << ": " << codes;
    }
}

// The abort key fails the next dispatch and the next handler call of a script with 240 before
// any handler runs; the press is taken by the one it fails.
TEST_F(MessageSendTest, AnAbortKeyPressFailsTheNextDispatchOrCall) {
    Script(card, "on ping\n global gPinged\n put \"yes\" into gPinged\nend ping\n");
    ASSERT_NE(gQVDisplay, nullptr);
    gQVDisplay->SimulateAbortKeyPress();
    EXPECT_EQ(
        QVMessageDispatch(*context, kQVHandlerKindMessage, QVNAME("ping"), nullptr, 0, nullptr),
        uint32_t(kQVExecStatusError));
    EXPECT_EQ(ErrorCodes(), "240");
    // "(none)" rather than "" shows that the handler did not even reach its global declaration.
    EXPECT_EQ(GlobalText("gPinged"), "(none)");

    // Without this the 240 of the dispatch would still be listed and the check after the call
    // would prove nothing.
    gQVExecErrors->Clear();
    gQVDisplay->SimulateAbortKeyPress();
    QVExecSendMessage(*context, nullptr, nullptr, QVNAME("ping"), 3, 5, false, false);
    EXPECT_EQ(context->GetStatus(), uint32_t(kQVExecStatusError));
    EXPECT_EQ(ErrorCodes(), "240");
    EXPECT_EQ(GlobalText("gPinged"), "(none)");

    // Both presses were taken: the call runs the handler now.
    gQVExecErrors->Clear();
    QVExecSendMessage(*context, nullptr, nullptr, QVNAME("ping"), 3, 5, false, false);
    // The status was left at error by the failed call and not reset here, so the normal status
    // comes from this call.
    EXPECT_EQ(context->GetStatus(), uint32_t(kQVExecStatusNormal));
    EXPECT_EQ(GlobalText("gPinged"), "yes");
}

// A card that notes the target and the default stack its message meets, and may choose another
// default stack.
class NotingCard : public QVCard {
public:
    // Notes both globals before changing the default stack, so the test sees what the dispatch set
    // up. The base class is not called, so no script takes part.
    uint32_t HandleMessage(uint32_t, QVNameRef, QVParameter*, QVObject*) override {
        target = gQVTarget.GetObject();
        default_stack = gQVDefaultStack != nullptr ? gQVDefaultStack->Get() : nullptr;
        if (choose != nullptr) QVObjectHandleAssign(gQVDefaultStack, choose);
        return kQVExecStatusNormal;
    }

    QVObject* target = nullptr;
    QVObject* default_stack = nullptr;
    QVObject* choose = nullptr;
};

TEST_F(MessageSendTest, DispatchSetsTheTargetAndTheDefaultStackForTheCall) {
    QVStack* two = NewMainStack("Two");
    auto other = AddCard<NotingCard>(two, "other");
    QVStack* three = NewMainStack("Three");
    AddCard(three, "third");
    QVObjectPartRef outer(card, 0);
    // Makes the card the current target and keeps the previous one in outer; the same swap at the
    // end puts it back.
    gQVTarget.Swap(outer);
    struct Case {
        QVStack* choose;
        QVStack* after;  // the default stack after the dispatch
    } cases[] = {
        {nullptr, stack},
        // Choosing the call's own default stack is no choice; another one stays.
        {two, stack},
        {three, three},
    };
    for (const Case& test : cases) {
        // The last case leaves another default stack behind, so each case starts again from the
        // fixture's own.
        QVObjectHandleAssign(gQVDefaultStack, stack);
        other->choose = test.choose;
        EXPECT_EQ(
            QVMessageDispatch(*context, kQVHandlerKindMessage, QVNAME("peek"), other, 0, nullptr),
            uint32_t(kQVExecStatusNormal));
        EXPECT_EQ(other->target, other);
        // The receiving card lies in Two, so Two is the default stack during the call although the
        // fixture's stack was set before it.
        EXPECT_EQ(other->default_stack, two);
        EXPECT_EQ(gQVTarget.GetObject(), card);
        // When the card chooses Two, the value equals the one set for the call and the old stack
        // returns; Three differs from it and is kept.
        EXPECT_EQ(Name(gQVDefaultStack->Get()), Name(test.after));
    }
    QVObjectHandleAssign(gQVDefaultStack, stack);
    gQVTarget.Swap(outer);
}

}  // namespace
