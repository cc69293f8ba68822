// Changing a stack's main stack and substacks, its clips, the stacks its stackFiles list names
// and the check of a script-only stack's script.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/exec/environment.h"
#include "engine/exec/watch_cursor.h"
#include "engine/media/media.h"
#include "engine/script/parameter.h"
#include "tests/engine/objects/card_fixture.h"

namespace {

// Runs changes to a small family of stacks through a live dispatcher and checks both the resulting
// structure and the messages sent. SetUp makes main stack A with substack S, and main stack B,
// beside the first main stack, which the card fixture calls stack. The stacks and the clip made
// here add one line per message to the shared log sLog, so a test can compare messages and their
// order as plain text.
std::string Plain(QVValueRef value) {
    std::string text;
    if (value == nullptr || QVValueGetTypeCode(value) != kQVValueTypeCodeString) return text;
    auto string = static_cast<QVStringRef>(value);
    for (uint32_t i = 0; i < QVStringGetLength(string); ++i)
        text += char(QVStringGetCharAtIndex(string, i));
    return text;
}

// "message object first,second" for every message an object is sent.
std::string Logged(const QVObject* object, QVNameRef name, QVParameter* parameters) {
    std::string line = Plain(QVNameGetString(name)) + " " + ObjectName(object);
    // The first parameter follows a space and later ones a comma, so S moved from A to B logs
    // "mainStackChanged S A,B"; with no parameters the line ends at the object's name.
    for (QVParameter* p = parameters; p != nullptr; p = p->next)
        line += (p == parameters ? " " : ",") + Plain(p->GetValueRefDefault());
    return line;
}

std::vector<std::string> sLog;

class LogStack : public QVStack {
public:
    // Takes the place of the stack's own handling, which would pass an unhandled message to the
    // owner. The message therefore ends here, and S's mainStackChanged gives one line, with no
    // second one from A.
    uint32_t HandleMessage(uint32_t, QVNameRef name, QVParameter* parameters, QVObject*) override {
        sLog.push_back(Logged(this, name, parameters));
        return kQVExecStatusNotHandled;
    }
};

class LogClip : public QVAudioClip {
public:
    uint32_t HandleMessage(uint32_t, QVNameRef name, QVParameter* parameters, QVObject*) override {
        sLog.push_back(Logged(this, name, parameters));
        return kQVExecStatusNotHandled;
    }
};

class StackFamilyTest : public CardTest {
protected:
    void SetUp() override {
        CardTest::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone, so the family must
        // not be built on what it left.
        if (HasFatalFailure()) return;
        // The log outlives a test, so lines of an earlier one are dropped here.
        sLog.clear();
        a = Main("A");
        b = Main("B");
        s = Sub(a, "S");
    }

    LogStack* Main(const char* name) {
        auto made = new LogStack;
        EXPECT_TRUE(made->SetNameCString(name));
        QVDispatcher* dispatcher = QVDispatcherGet();
        made->SetOwner(dispatcher->GetStacks());
        dispatcher->AppendStack(made);
        return made;
    }

    LogStack* Sub(QVStack* main, const char* name) {
        auto made = new LogStack;
        EXPECT_TRUE(made->SetNameCString(name));
        // Appending directly sends the new substack no message: MainStackErrors finds the log
        // empty after SetUp has made S.
        main->AppendSubstack(made);
        return made;
    }

    static std::vector<std::string> Substacks(QVStack* main) {
        std::vector<std::string> names;
        QVRingListEach(main->GetSubstacks(), [&](QVStack* substack) {
            names.push_back(ObjectName(substack));
            return true;
        });
        return names;
    }

    static bool Prepared(QVStack* main) {
        return (main->GetFlags2() & kQVStackFlags2PreparedAsMain) != 0;
    }

    LogStack* a = nullptr;
    LogStack* b = nullptr;
    LogStack* s = nullptr;
};

TEST_F(StackFamilyTest, MainStackErrors) {
    QVStack* orphan = nullptr;
    ASSERT_TRUE(QVStackCreate(orphan));
    EXPECT_TRUE(orphan->SetNameCString("Orphan"));
    // Error 565 answers a name that finds no stack, 566 a name that finds a substack, and 560 a
    // stack that may not change its main stack although the name given is a valid one.
    struct Case {
        const char* what;
        QVStack* stack;
        const char* name;
        const char* code;
    } cases[] = {
        {"no such stack", s, "Nothing", "565"},
        {"a substack is no main stack", b, "S", "566"},
        {"the first main stack stays", stack, "A", "560"},
        {"a stack with substacks stays", a, "B", "560"},
        {"a stack without owner", orphan, "A", "560"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QVExecContext context;
        EXPECT_FALSE(c.stack->SetMainStack(context, Text(c.name)));
        EXPECT_TRUE(context.HasError());
        EXPECT_EQ(FirstErrorCode(), c.code);
    }
    EXPECT_EQ(Substacks(a), std::vector<std::string>{"S"});
    EXPECT_TRUE(sLog.empty());
    delete orphan;
}

TEST_F(StackFamilyTest, MainStackMoves) {
    QVExecContext context;
    // A substack moves to another main stack; the one it left has none and is no longer
    // prepared.
    EXPECT_TRUE(Prepared(a));
    // The name is matched without regard to case: "b" finds B.
    EXPECT_TRUE(s->SetMainStack(context, Text("b")));
    EXPECT_EQ(Substacks(b), std::vector<std::string>{"S"});
    EXPECT_TRUE(Substacks(a).empty());
    EXPECT_FALSE(Prepared(a));
    EXPECT_TRUE(Prepared(b));
    EXPECT_EQ(s->GetOwner(), b);
    // Its own name makes it a main stack again, owned by the first main stack.
    EXPECT_TRUE(s->SetMainStack(context, Text("S")));
    EXPECT_TRUE(s->IsMainStack());
    EXPECT_EQ(s->GetOwner(), stack);
    EXPECT_FALSE(Prepared(b));
    // A main stack without substacks becomes a substack.
    EXPECT_TRUE(b->SetMainStack(context, Text("A")));
    EXPECT_FALSE(b->IsMainStack());
    EXPECT_EQ(b->GetMainStack(), a);
    EXPECT_FALSE(context.HasError());
    // The two parameters are the old and the new main stack. A main stack counts as its own, so S
    // turning main gives B,S and B turning substack gives B,A.
    EXPECT_EQ(sLog, (std::vector<std::string>{"mainStackChanged S A,B", "mainStackChanged S B,S",
                                              "mainStackChanged B B,A"}));
}

TEST_F(StackFamilyTest, Substacks) {
    QVExecContext context;
    EXPECT_FALSE(s->SetSubstacks(context, Text("X")));
    EXPECT_EQ(FirstErrorCode(), "566");
    LogStack* x = Sub(a, "X");
    LogStack* d = Main("D");
    LogStack* e = Sub(d, "E");
    (void)x;
    sLog.clear();
    // Kept, left out (deleted), copies of a main stack and of another family's substack, and
    // a name of no stack.
    QVExecContext setting;
    // The first line keeps S despite its case, the empty line adds nothing, and X, which the list
    // leaves out, is deleted. Nothing raises the error and makes the result false, yet E after it
    // is still copied in.
    EXPECT_FALSE(a->SetSubstacks(setting, Text("s\n\nD\nNothing\nE")));
    EXPECT_EQ(FirstErrorCode(), "559");
    EXPECT_EQ(Substacks(a), (std::vector<std::string>{"S", "D", "E"}));
    EXPECT_EQ(Substacks(d), std::vector<std::string>{"E"});
    EXPECT_TRUE(d->IsMainStack());
    // D keeps the original E; what A gained is a copy. The copy's old main stack is D, just as for
    // the copy of D itself, so both log "mainStackChanged A D,A". S, though kept, is told too,
    // with A as old and new.
    EXPECT_EQ(e->GetOwner(), d);
    // The copies pass the message on to their new main stack.
    EXPECT_EQ(sLog, (std::vector<std::string>{"mainStackChanged S A,A", "mainStackChanged A D,A",
                                              "mainStackChanged A D,A"}));
    EXPECT_TRUE(Prepared(a));
    // Every substack left out goes; a stack left without any is no longer prepared.
    QVExecContext emptying;
    EXPECT_TRUE(a->SetSubstacks(emptying, kQVEmptyString));
    EXPECT_TRUE(Substacks(a).empty());
    EXPECT_FALSE(Prepared(a));
    // A main stack without substacks that gains some is prepared.
    QVExecContext gaining;
    EXPECT_TRUE(b->SetSubstacks(gaining, Text("E")));
    EXPECT_EQ(Substacks(b), std::vector<std::string>{"E"});
    EXPECT_TRUE(Prepared(b));
}

TEST_F(StackFamilyTest, ClipsJoinAndLeaveTheirRings) {
    auto clip = new LogClip;
    EXPECT_TRUE(clip->SetNameCString("beep"));
    uint32_t before = a->AllocateObjectId();
    EXPECT_EQ(a->AddClip(clip), kQVExecStatusNotHandled);
    // AddClip takes the next id of the stack: if the call above gave 1005, the clip gets 1006.
    EXPECT_EQ(clip->GetId(), before + 1);
    EXPECT_EQ(clip->GetOwner(), a);
    EXPECT_EQ(a->FindClipById(kQVObjectKindAudioClip, clip->GetId()), clip);
    EXPECT_EQ(a->FindClipById(kQVObjectKindVideoClip, clip->GetId()), nullptr);
    EXPECT_EQ(a->RemoveClip(clip), clip);
    EXPECT_EQ(a->FindClipById(kQVObjectKindAudioClip, clip->GetId()), nullptr);
    EXPECT_EQ(sLog, (std::vector<std::string>{"newAudioclip beep", "deleteAudioclip beep"}));
    // RemoveClip gives the clip back without deleting it, and no ring holds it any more, so the
    // test deletes it.
    delete clip;
}

TEST_F(StackFamilyTest, StackFilesThatNameNoReadableFile) {
    ASSERT_TRUE(a->SetStackFiles(Text("Lib,missing/lib.zrq\nOther,/nowhere/other.zrq")));
    for (const char* name : {"Lib", "other", "Unlisted"}) {
        EXPECT_EQ(a->FindStackInStackFiles(Text(name)), nullptr) << name;
        EXPECT_FALSE(gQVWatchCursor);
    }
}

TEST_F(StackFamilyTest, ScriptReportingErrors) {
    // Column 7 in the last case is where "into" starts in "put 1 into", the word after which the
    // line breaks off.
    struct Case {
        const char* script;
        bool ok;
        const char* line;
    } cases[] = {
        {"on doIt\nend doIt\n", true, ""},
        {"", false, "zq: Script has no handlers\n"},
        {"-- nothing but a comment\n", false, "zq: Script has no handlers\n"},
        {"on doIt\nput 1 into\nend doIt\n", false,
         "zq: Script parsing error at line 2, column 7\n"},
    };
    // The command name is global and starts the reported lines; it is put back so that later tests
    // see the old one.
    QVStringRef saved = gQVCommandName;
    gQVCommandName = Text("zq");
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(a->SetScriptReportingErrors(Text(c.script)), c.ok) << c.script;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line) << c.script;
    }
    gQVCommandName = saved;
}

}  // namespace
