// Stacks: defaults, copies, the stack-file list and relative paths, observers, the visit
// orders, deletion and paste, and the family lookups.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/controls/image.h"
#include "engine/exec/engine_settings.h"
#include "engine/objects/font_table.h"
#include "engine/objects/screen_lock.h"
#include "engine/objects/templates.h"
#include "engine/objects/visitor.h"
#include "engine/platform/display.h"
#include "engine/platform/system.h"
#include "engine/script/handler.h"
#include "engine/script/parameter.h"
#include "engine/script/property.h"
#include "engine/script/property_value.h"
#include "engine/script/security.h"
#include "engine/script/variable.h"
#include "engine/vm/external_interface.h"
#include "engine/vm/externals.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/system/system.h"
#include "tests/engine/objects/card_fixture.h"
#include "tests/engine/objects/stream_vectors.h"

namespace {

// Adds two things to the card fixture: the system clock is put back after every test, and engine
// strings can be compared as std::string. The main stack the tests call stack comes from the base
// fixture and is named "Main", which several expected texts below rely on.
class StackTest : public CardTest {
protected:
    void TearDown() override {
        // A test that fixes the clock may leave early through a failed ASSERT, so the reset
        // belongs here and not at the end of the test. Left set, the fixed time would reach
        // whatever runs next.
        gQVSystemFixedTime = 0;
        CardTest::TearDown();
    }

    // Narrows each character to one byte, so a native é arrives as the single byte E9 and UTF-8
    // text held byte by byte arrives unchanged. Characters above 255 would lose their high bits,
    // so expected texts have to stay below that.
    static std::string String(QVStringRef string) {
        std::string text;
        for (uint32_t i = 0; i < QVStringGetLength(string); ++i)
            text += char(QVStringGetCharAtIndex(string, i));
        return text;
    }
};

TEST_F(StackTest, ANewStack) {
    QVStack* made;
    ASSERT_TRUE(QVStackCreate(made));
    // On a stack, GetId reports the counter from which object ids are taken, not an id fixed at
    // creation. The check after AllocateObjectId shows it: the counter goes from 1001 to 1002, and
    // 1002 is both the id handed out and the new GetId.
    EXPECT_EQ(made->GetId(), 1001u);
    EXPECT_EQ(made->GetFlags(), 0x1200840u);
    EXPECT_EQ(made->GetState(), 0u);
    QVRectangle rect = made->GetRect();
    EXPECT_EQ(rect.x, 0);
    EXPECT_EQ(rect.y, 0);
    EXPECT_EQ(rect.width, 256);
    EXPECT_EQ(rect.height, 256);
    EXPECT_EQ(made->GetDecorations(), 543);
    EXPECT_EQ(made->GetMinWidth(), 32);
    EXPECT_EQ(made->GetMinHeight(), 32);
    EXPECT_EQ(made->GetMaxWidth(), 65535);
    EXPECT_EQ(made->GetMaxHeight(), 65535);
    EXPECT_EQ(made->GetAppliedOpacity(), 100);
    EXPECT_TRUE(QVStringIsEmpty(made->GetTitle()));
    EXPECT_TRUE(QVStringIsEmpty(made->GetFileName()));
    EXPECT_TRUE(QVNameIsEmpty(made->GetMenubar()));
    EXPECT_EQ(made->GetType(), uint32_t(kQVObjectKindStack));
    EXPECT_EQ(std::string(made->GetTypeName()), "stack");
    EXPECT_TRUE(made->IsUnlocked());
    EXPECT_FALSE(made->IsPasswordProtected());
    EXPECT_EQ(made->GetCards(), nullptr);
    // The first object made in it gets 1002.
    EXPECT_EQ(made->AllocateObjectId(), 1002u);
    EXPECT_EQ(made->GetId(), 1002u);
    QVObjectHandle* handle = made->GetStackHandle();
    EXPECT_EQ(handle->Get(), made);
    // The caller owns the reference that GetStackHandle returns, so it is given back before the
    // stack is deleted.
    handle->Release();
    delete made;
}

TEST_F(StackTest, CopiesOfAnUnnamedStackWithinOneSecond) {
    QVStack* source;
    ASSERT_TRUE(QVStackCreate(source));
    QVCard* card = AddCard(source, "c");
    Place(card, new QVButton, "b");
    const char* expected[] = {"Stack 5000", "Stack 5000.2", "Stack 5000.3"};
    // The three copies are made at 5000.25, 5000.5 and 5000.75. All of them give "Stack 5000", so
    // the fraction is cut off and not rounded. 5000.25 is used because quarters add up exactly in
    // a double.
    gQVSystemFixedTime = 5000.25;
    for (const char* name : expected) {
        QVStack* copy;
        ASSERT_TRUE(QVStackCreateCopy(*source, copy));
        EXPECT_EQ(Name(copy), name);
        // The copy keeps the id counter, the cards and the controls with their ids.
        EXPECT_EQ(copy->GetId(), source->GetId());
        ASSERT_NE(copy->GetCards(), nullptr);
        EXPECT_EQ(copy->GetCurrentCard(), copy->GetCards());
        EXPECT_EQ(copy->GetCards()->GetId(), card->GetId());
        EXPECT_EQ(copy->GetCards()->GetOwner(), copy);
        QVControl* button = copy->GetCards()->GetChildByName(Text("b"), kQVObjectKindButton, 0);
        ASSERT_NE(button, nullptr);
        // The control found through the copy's card must be the very object in the copy's own
        // control list. A card that still pointed at the source's control would pass the id check
        // below but fail here.
        EXPECT_EQ(button, copy->GetControls());
        EXPECT_EQ(button->GetId(), source->GetControls()->GetId());
        // Each copy is gone before the next one is made, yet the suffix goes on to .2 and .3. The
        // numbering therefore counts the copies made within the second, not the stacks that still
        // hold such a name.
        delete copy;
        gQVSystemFixedTime += 0.25;
    }
    // A new second starts the numbering again, so the name has no suffix.
    gQVSystemFixedTime = 5001;
    QVStack* later;
    ASSERT_TRUE(QVStackCreateCopy(*source, later));
    EXPECT_EQ(Name(later), "Stack 5001");
    delete later;
    // Once the source has a name the copy takes it as it is, with no time and no suffix, although
    // two stacks then share the name.
    EXPECT_TRUE(source->SetNameCString("Named"));
    QVStack* named;
    ASSERT_TRUE(QVStackCreateCopy(*source, named));
    EXPECT_EQ(Name(named), "Named");
    delete named;
    delete source;
}

TEST_F(StackTest, StackFiles) {
    // The name ends at the first comma, so "Lib,a,b.qv" in /x/m.qv gives the file "a,b.qv" and the
    // answer "/x/a,b.qv". Of two lines with one name the first wins. A relative file is put in the
    // folder of the stack's own file; with no such folder, as for "nofolder.qv", it stays as
    // written.
    struct Case {
        const char* list;
        const char* file_name;
        const char* lookup;
        const char* expected;
    } cases[] = {
        {"Lib,lib.qv", "/home/u/stacks/main.qv", "lib", "/home/u/stacks/lib.qv"},
        {"Lib,sub/lib.qv", "/home/u/main.qv", "LIB", "/home/u/sub/lib.qv"},
        {"Lib,/abs/lib.qv", "/home/u/main.qv", "Lib", "/abs/lib.qv"},
        {"Lib,C:/abs/lib.qv", "/home/u/main.qv", "Lib", "C:/abs/lib.qv"},
        {"Lib,lib.qv", "", "Lib", "lib.qv"},
        {"Lib,lib.qv", "nofolder.qv", "Lib", "lib.qv"},
        {"Lib,", "/home/u/main.qv", "Lib", ""},
        {"Lib", "/home/u/main.qv", "Lib", ""},
        {"Other,o.qv\nLib,a,b.qv", "/x/m.qv", "Lib", "/x/a,b.qv"},
        {"Lib,first.qv\nLib,second.qv", "/x/m.qv", "Lib", "/x/first.qv"},
        {"Lib,lib.qv", "/x/m.qv", "Nothing", ""},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(stack->SetStackFiles(Text(c.list)));
        QVAutoStringRef file_name;
        ASSERT_TRUE(QVStringCreateWithCString(c.file_name, file_name.Out()));
        // The file name is set after the list, so the answer cannot have been worked out when the
        // list was stored. It has to follow the stack's present file name.
        ASSERT_TRUE(stack->SetFileName(file_name));
        QVAutoStringRef found;
        // A name that is not in the list is no failure: the call still returns true and the text
        // is empty.
        ASSERT_TRUE(stack->GetStackFileFor(Text(c.lookup), found.Out()));
        EXPECT_EQ(String(found), c.expected) << c.list << " " << c.lookup;
    }
    // Lines without a comma or a file are dropped; the flag says whether any is left.
    ASSERT_TRUE(stack->SetStackFiles(Text("A,a.qv\nbroken\nB,\n\nC,c.qv")));
    // Of the five lines, "broken" has no comma, "B," has no file and one is blank, which leaves A
    // and C.
    EXPECT_EQ(stack->GetStackFileCount(), 2);
    EXPECT_NE(stack->GetFlags() & kQVStackFlagHasStackFiles, 0u);
    QVAutoStringRef text;
    ASSERT_TRUE(stack->GetStackFiles(text.Out()));
    // The list comes back as it was written, with "a.qv" and not "/x/a.qv", though the stack still
    // has the file name /x/m.qv from the last case. Folders are added on lookup alone.
    EXPECT_EQ(String(text), "A,a.qv\nC,c.qv");
    ASSERT_TRUE(stack->SetStackFiles(Text("nothing here")));
    EXPECT_EQ(stack->GetStackFileCount(), 0);
    EXPECT_EQ(stack->GetFlags() & kQVStackFlagHasStackFiles, 0u);
    ASSERT_TRUE(stack->GetStackFiles(text.Out()));
    EXPECT_EQ(String(text), "");
}

TEST_F(StackTest, RelativePaths) {
    QVStack* sub;
    ASSERT_TRUE(QVStackCreate(sub));
    EXPECT_TRUE(sub->SetNameCString("Sub"));
    stack->AppendSubstack(sub);
    // The of field is the stack that is asked, while file_name is set on the main stack in every
    // case. That is how the last case shows a substack falling back on its main stack's folder.
    struct Case {
        QVStack* of;
        const char* file_name;
        const char* path;
        // False when there is nothing to resolve, either because the path is empty or because the
        // stack has no file name to take a folder from. The expected text is then not compared.
        bool resolves;
        const char* expected;
    } cases[] = {
        {stack, "/home/u/main.qv", "data.txt", true, "/home/u/data.txt"},
        {stack, "/home/u/main.qv", "./data.txt", true, "/home/u/data.txt"},
        {stack, "/home/u/main.qv", ".\\data.txt", true, "/home/u/data.txt"},
        {stack, "/home/u/main.qv", "", false, ""},
        {stack, "", "data.txt", false, ""},
        // A substack without a file of its own goes by its main stack's.
        {sub, "/home/u/main.qv", "a/b", true, "/home/u/a/b"},
    };
    for (const Case& c : cases) {
        QVAutoStringRef file_name;
        ASSERT_TRUE(QVStringCreateWithCString(c.file_name, file_name.Out()));
        ASSERT_TRUE(stack->SetFileName(file_name));
        QVAutoStringRef full;
        EXPECT_EQ(c.of->ResolveRelativePath(Text(c.path), full.Out()), c.resolves) << c.path;
        if (c.resolves) {
            EXPECT_EQ(String(full), c.expected) << c.path;
        }
    }
    // A path that names no existing file stays as it is.
    QVAutoStringRef result;
    // The call succeeds even though nothing was found and hands back the text it was given, so a
    // true result does not mean that the file exists.
    ASSERT_TRUE(stack->ResolveFilePath(Text("missing.txt"), result.Out()));
    EXPECT_EQ(String(result), "missing.txt");
    QVAutoStringRef from_current;
    EXPECT_FALSE(stack->ResolvePathFromCurrentFolder(Text(""), from_current.Out()));
    ASSERT_TRUE(stack->ResolvePathFromCurrentFolder(Text("./x.qv"), from_current.Out()));
    // The front of the path depends on the folder the tests are run from, so the last five
    // characters are compared. They also show that the leading "./" was dropped and a slash put in
    // its place.
    EXPECT_EQ(String(from_current).substr(String(from_current).size() - 5), "/x.qv");
    // Setting the file name normalises it; the stack then matches it as a name.
    ASSERT_TRUE(stack->SetFileName(Text("/home/u/../v/./main.qv")));
    // The ".." takes away "u" and the "." disappears, so /home/u/../v/./main.qv becomes
    // /home/v/main.qv.
    EXPECT_EQ(String(stack->GetFileName()), "/home/v/main.qv");
    // A stack can be matched by its file name, by its name, or by a chunk such as stack "main",
    // where case does not count. Asking for another kind gives null even when the name would fit,
    // as the card lookup shows.
    EXPECT_EQ(stack->MatchesNameOrFile(kQVObjectKindStack, Text("/home/v/main.qv")), stack);
    EXPECT_EQ(stack->MatchesNameOrFile(kQVObjectKindStack, Text("stack \"main\"")), stack);
    EXPECT_EQ(stack->MatchesNameOrFile(kQVObjectKindCard, Text("Main")), nullptr);
}

// An attachment is a pair of a data pointer and a function. Two functions that write to the same
// log make it possible to test that both halves of the pair count.
struct ObserverLog {
    // Stack pointers are kept for comparison and are not followed, because an entry may outlive
    // its stack.
    std::vector<std::pair<QVStack*, uint32_t>> events;
    static void Record(void* data, QVStack* stack, uint32_t event) {
        static_cast<ObserverLog*>(data)->events.push_back({stack, event});
    }
    static void Other(void* data, QVStack* stack, uint32_t event) {
        // The 100 added tells which function was called: event 1 is logged as 101 here and as 1 by
        // Record.
        static_cast<ObserverLog*>(data)->events.push_back({stack, event + 100});
    }
};

TEST_F(StackTest, Observers) {
    ObserverLog log;
    ASSERT_TRUE(stack->AddAttachment(&log, ObserverLog::Record));
    // Adding a pair that is already there succeeds but registers nothing more, which is why one
    // attach below logs a single plain 1 and not two.
    ASSERT_TRUE(stack->AddAttachment(&log, ObserverLog::Record));
    ASSERT_TRUE(stack->AddAttachment(&log, ObserverLog::Other));
    EXPECT_TRUE(log.events.empty());
    // Any address that is not null will do for a window here. Observers are told by WindowAttached
    // and WindowDetached, not by setting the window itself.
    stack->SetWindow(&log);
    stack->WindowAttached();
    // New pairs are told first.
    using Events = std::vector<std::pair<QVStack*, uint32_t>>;
    // Other was added last and is called first, hence 101 before 1.
    EXPECT_EQ(log.events, (Events{{stack, 101}, {stack, 1}}));
    log.events.clear();
    // A pair registered while there is a window hears of it at once.
    ObserverLog late;
    ASSERT_TRUE(stack->AddAttachment(&late, ObserverLog::Record));
    EXPECT_EQ(late.events, (Events{{stack, 1}}));
    // Removal needs both the data and the function to match. Record shares the same log and stays
    // registered, so it still hears the detach as event 2.
    stack->RemoveAttachment(&log, ObserverLog::Other);
    stack->WindowDetached();
    EXPECT_EQ(log.events, (Events{{stack, 2}}));
    EXPECT_FALSE(stack->HasExternals());
    stack->SetWindow(nullptr);
    // The logs are locals and the stack lives on into the fixture's teardown, so each pair has to
    // be taken off before the test returns. Otherwise the stack would later call into a dead log.
    stack->RemoveAttachment(&log, ObserverLog::Record);
    stack->RemoveAttachment(&late, ObserverLog::Record);
    stack->NotifyAttachments(kQVStackEventToolChanged);
    // The one entry left is the detach from before. The last event reached nobody.
    EXPECT_EQ(log.events.size(), 1u);
}

// A stack destroyed without being deleted still tells its attachments it goes, once.
TEST_F(StackTest, AttachmentsHearOfTheEndOnce) {
    ObserverLog log;
    QVStack* gone;
    ASSERT_TRUE(QVStackCreate(gone));
    ASSERT_TRUE(gone->AddAttachment(&log, ObserverLog::Record));
    delete gone;
    using Events = std::vector<std::pair<QVStack*, uint32_t>>;
    EXPECT_EQ(log.events, (Events{{gone, kQVStackEventDeleted}}));
}

// An external "one" that handles "hello"; no other name loads.
uint32_t HelloExternal(QVObject*, uint32_t, QVNameRef name, QVParameter*) {
    return QVNameIsEqualToCaseless(name, QVNAME("hello")) ? kQVExecStatusNormal
                                                          : kQVExecStatusNotHandled;
}

QVMessageAnswerer LoadOnlyOne(QVStringRef name) {
    // A null answerer means that the name could not be loaded. Names of libraries are compared
    // exactly here, while the handler name in HelloExternal ignores case.
    return QVStringIsEqualTo(name, QVSTR("one"), kQVStringCompareExact) ? HelloExternal : nullptr;
}

TEST_F(StackTest, ExternalsLoadOnlyWhereSecureModeAllowsThem) {
    // Both globals are put back after the loop. The loop uses EXPECT and no ASSERT so that a
    // failing case cannot return early and leave the changed loader or mask to later tests.
    QVExternalLoader saved_loader = gQVExternalLoader;
    uint32_t saved_mask = gQVSecureModeMask;
    gQVExternalLoader = LoadOnlyOne;
    struct Case {
        // One name stands on each line. In "two\n\none" the unknown name and the blank line are
        // passed over and "one" still loads, so a failure does not end the list.
        const char* externals;
        bool forbidden;
        bool loaded;
    } cases[] = {
        {"one", false, true}, {"two\n\none", false, true}, {"two\nthree", false, false},
        {"", false, false},   {"one", true, false},
    };
    for (const Case& c : cases) {
        stack->SetExternals(Text(c.externals));
        // The mask has to be in place before WindowAttached, since that is where the externals are
        // loaded and the permission is asked.
        gQVSecureModeMask = c.forbidden ? uint32_t(kQVSecurityExternal) : 0u;
        stack->SetWindow(&stack);
        stack->WindowAttached();
        // An empty registry is not kept.
        EXPECT_EQ(stack->HasExternals(), c.loaded) << c.externals << " " << c.forbidden;
        if (c.loaded) {
            // The stack's messages reach its externals after its own script.
            EXPECT_EQ(stack->HandleMessage(1, QVNAME("hello"), nullptr, nullptr),
                      uint32_t(kQVExecStatusNormal));
            EXPECT_EQ(stack->HandleMessage(1, QVNAME("other"), nullptr, nullptr),
                      uint32_t(kQVExecStatusNotHandled));
        }
        // Detaching drops the registry, so each case starts without externals and cannot pass on
        // what an earlier one loaded.
        stack->WindowDetached();
        EXPECT_FALSE(stack->HasExternals());
        stack->SetWindow(nullptr);
    }
    gQVSecureModeMask = saved_mask;
    gQVExternalLoader = saved_loader;
}

// Records the names of the objects visited.
struct NameVisitor : QVObjectVisitor {
    bool OnObject(QVObject* object) override {
        // The name is noted before the stop test, so the object that ends the walk is itself in
        // the list: stopping at "g" gives "Main one g".
        names += (names.empty() ? "" : " ") + ObjectName(object);
        return stop.empty() || ObjectName(object) != stop;
    }
    std::string names;
    // Empty means that nothing stops the walk.
    std::string stop;
};

TEST_F(StackTest, VisitOrders) {
    QVCard* one = AddCard(stack, "one");
    QVCard* two = AddCard(stack, "two");
    QVGroup* group = Place(one, new QVGroup, "g");
    PlaceIn(group, new QVButton, "gb", stack);
    Place(two, new QVField, "f");
    // A control that is on no card belongs to the stack itself.
    auto loose = new QVButton;
    EXPECT_TRUE(loose->SetNameCString("loose"));
    loose->SetId(stack->AllocateObjectId());
    loose->SetOwner(stack);
    stack->AppendControl(loose);
    QVStack* sub;
    ASSERT_TRUE(QVStackCreate(sub));
    EXPECT_TRUE(sub->SetNameCString("sub"));
    stack->AppendSubstack(sub);
    AddCard(sub, "s1");

    // With the stack walk, each card is followed by its own controls, then come the loose controls
    // and then the substacks. Without it, all cards come first, then all controls, and substacks
    // are left out. Post-order names an object after what it holds, so "g" follows "gb" and "Main"
    // comes last.
    struct Case {
        uint32_t options;
        // Zero sets no limit. With the id of "two", card "one" is skipped together with its group,
        // and so is "s1" in the substack, while the stacks and the loose control are still
        // visited.
        uint32_t part_id;
        const char* stop;
        const char* expected;
    } cases[] = {
        {kQVVisitRecurse | kQVVisitStackWalk, 0, "", "Main one g gb two f loose sub s1"},
        {kQVVisitRecurse, 0, "", "Main one two g gb f loose"},
        // A part id limits the cards a stack walk visits.
        {kQVVisitRecurse | kQVVisitStackWalk, two->GetId(), "", "Main two f loose sub"},
        {kQVVisitRecurse | kQVVisitStackWalk | kQVVisitPostOrder, 0, "",
         "gb g one f two loose s1 sub Main"},
        // A visitor that stops ends the walk.
        {kQVVisitRecurse | kQVVisitStackWalk, 0, "g", "Main one g"},
        {kQVVisitRecurse, 0, "two", "Main one two"},
    };
    for (const Case& c : cases) {
        NameVisitor visitor;
        visitor.stop = c.stop;
        stack->Visit(c.options, c.part_id, visitor);
        EXPECT_EQ(visitor.names, c.expected) << c.options << " " << c.part_id;
    }
}

TEST_F(StackTest, DeletionAndPaste) {
    // The first main stack can never be deleted, so a second one is needed for the part that does
    // succeed.
    QVStack* second = NewMainStack("Second");
    // The first main stack is never deleted.
    gQVExecErrors->Clear();
    EXPECT_FALSE(stack->IsDeletable());
    // The error list was cleared just before, so the count of one belongs to this refusal. The
    // last item of the error's text is the name of the object that refused.
    EXPECT_EQ(gQVExecErrors->GetCount(), 1u);
    QVAutoStringRef errors;
    ASSERT_TRUE(gQVExecErrors->CopyText(errors.Out()));
    EXPECT_EQ(String(errors), "347,0,0,Main");
    second->SetFlags(true, kQVStackFlagCantDelete);
    EXPECT_FALSE(second->IsDeletable());
    second->SetFlags(false, kQVStackFlagCantDelete);
    // A card with an undeletable control refuses whatever the cantDelete setting.
    QVCard* card = AddCard(second, "c");
    QVButton* busy = Place(card, new QVButton, "busy");
    // A control whose script is in use cannot be deleted, and that spreads upwards to the stack
    // holding it. The matching EndScriptUse below is needed for the Delete further down to
    // succeed.
    busy->BeginScriptUse();
    EXPECT_FALSE(second->IsDeletable());
    busy->EndScriptUse();

    QVStack* sub;
    ASSERT_TRUE(QVStackCreate(sub));
    EXPECT_TRUE(sub->SetNameCString("Sub"));
    second->AppendSubstack(sub);
    QVObjectHandle* sub_handle = sub->GetHandle();
    // The extra reference keeps the handle itself alive after the substack is gone, so that it can
    // still be asked and be seen to answer null.
    sub_handle->Retain();
    ObserverLog log;
    ASSERT_TRUE(second->AddAttachment(&log, ObserverLog::Record));
    // The three global handles are pointed at the stack so that the deletion has something to
    // clear. A handle left behind would lead later code to a stack that is gone.
    QVObjectHandleAssign(gQVDefaultStack, second);
    QVObjectHandleAssign(gQVPersistentDefaultStack, second);
    QVObjectHandleAssign(gQVTopStack, second);
    ASSERT_TRUE(second->Delete());
    second->ScheduleDelete(false);
    // The pointer is still used after Delete and ScheduleDelete, both for comparisons and for the
    // GetHandle call below, so the object has to exist up to there even though the dispatcher no
    // longer lists it.
    EXPECT_FALSE(QVDispatcherGet()->IsMainStack(second));
    // Delete and ScheduleDelete together tell the observers once, not once each.
    EXPECT_EQ(log.events.size(), 1u);
    EXPECT_EQ(log.events[0].second, uint32_t(kQVStackEventDeleted));
    EXPECT_EQ(gQVDefaultStack, nullptr);
    EXPECT_EQ(gQVPersistentDefaultStack, nullptr);
    EXPECT_EQ(gQVTopStack, nullptr);
    EXPECT_EQ(second->GetHandle(), nullptr);
    // Deleting a main stack takes its substacks along, so their handles are emptied too.
    EXPECT_EQ(sub_handle->Get(), nullptr);
    sub_handle->Release();

    // A pasted stack whose name is taken takes a "Copy of" name.
    QVStack* taken = NewMainStack("Copy of Main");
    (void)taken;
    QVStack* pasted;
    ASSERT_TRUE(QVStackCreate(pasted));
    EXPECT_TRUE(pasted->SetNameCString("Main"));
    // "Main" is taken by the fixture's stack and "Copy of Main" by the one made above, so the next
    // free name is "Copy (2) of Main". A name nobody has, such as "Fresh" below, is kept.
    pasted->Paste();
    EXPECT_EQ(Name(pasted), "Copy (2) of Main");
    EXPECT_TRUE(QVDispatcherGet()->IsMainStack(pasted));
    // A pasted stack becomes a main stack of its own, yet its owner is the first main stack.
    EXPECT_EQ(pasted->GetOwner(), stack);
    QVStack* fresh;
    ASSERT_TRUE(QVStackCreate(fresh));
    EXPECT_TRUE(fresh->SetNameCString("Fresh"));
    fresh->Paste();
    EXPECT_EQ(Name(fresh), "Fresh");
}

TEST_F(StackTest, FamilyLookups) {
    QVStack* sub1;
    QVStack* sub2;
    ASSERT_TRUE(QVStackCreate(sub1));
    ASSERT_TRUE(QVStackCreate(sub2));
    EXPECT_TRUE(sub1->SetNameCString("Alpha"));
    EXPECT_TRUE(sub2->SetNameCString("Beta"));
    stack->AppendSubstack(sub1);
    stack->AppendSubstack(sub2);
    // Gaining a substack is what sets this flag on the main stack.
    EXPECT_NE(stack->GetFlags2() & kQVStackFlags2PreparedAsMain, 0u);
    EXPECT_TRUE(stack->IsMainStack());
    EXPECT_FALSE(sub1->IsMainStack());
    EXPECT_EQ(sub2->GetMainStack(), stack);
    // Numbers count from 1 in the order the substacks were appended, and a number outside that
    // range gives null.
    EXPECT_EQ(stack->FindSubstack(Text("1")), sub1);
    EXPECT_EQ(stack->FindSubstack(Text("2")), sub2);
    EXPECT_EQ(stack->FindSubstack(Text("0")), nullptr);
    EXPECT_EQ(stack->FindSubstack(Text("3")), nullptr);
    // A number looks among the asked stack's own substacks, of which Alpha has none. A name
    // searches the whole family without regard to case, so Alpha finds its sibling, itself and,
    // from the main stack, "Main".
    EXPECT_EQ(sub1->FindSubstack(Text("1")), nullptr);
    EXPECT_EQ(sub1->FindSubstack(Text("beta")), sub2);
    EXPECT_EQ(sub1->FindSubstack(Text("Alpha")), sub1);
    EXPECT_EQ(stack->FindSubstack(Text("Main")), stack);
    EXPECT_EQ(stack->FindSubstack(Text("Gamma")), nullptr);

    std::vector<QVStack*> family;
    // Returning true lets the walk go on, so every member is collected. The main stack is expected
    // first and then the substacks in order.
    auto collect = [](QVStack* member, void* data) {
        static_cast<std::vector<QVStack*>*>(data)->push_back(member);
        return true;
    };
    EXPECT_TRUE(stack->ForEachFamilyStack(collect, &family));
    EXPECT_EQ(family, (std::vector<QVStack*>{stack, sub1, sub2}));
    family.clear();
    EXPECT_TRUE(stack->ForEachDependentStack(collect, &family));
    // Substacks are family but not dependents, so this walk succeeds without calling back once.
    EXPECT_TRUE(family.empty());

    // Cards and controls found by id; a card search finds no control.
    QVCard* card = AddCard(stack, "c");
    QVGroup* group = Place(card, new QVGroup, "g");
    QVControl* inner = PlaceIn(group, new QVField, "inner", stack);
    EXPECT_EQ(stack->FindCardById(card->GetId()), card);
    EXPECT_EQ(stack->FindCardById(group->GetId()), nullptr);
    EXPECT_EQ(stack->FindControlById(kQVObjectKindField, inner->GetId(), true), inner);
    // The last argument says whether to look inside groups. The field sits in a group and is
    // missed without it, whereas the group lies directly on the card and is found either way.
    EXPECT_EQ(stack->FindControlById(kQVObjectKindField, inner->GetId(), false), nullptr);
    EXPECT_EQ(stack->FindControlById(kQVObjectKindGroup, group->GetId(), false), group);
    // The id alone is not enough: the kind asked for has to match as well, so a group's id gives
    // no button.
    EXPECT_EQ(stack->FindControlById(kQVObjectKindButton, group->GetId(), true), nullptr);
    EXPECT_EQ(stack->FindControlByName(kQVObjectKindField, Text("inner")), inner);
}

TEST_F(StackTest, ScriptDataAndShowingInvisibles) {
    QVCard* card = AddCard(stack, "c");
    card->SetScriptString(Text("ab"));
    QVDataRef data;
    ASSERT_TRUE(stack->GetObjectScriptData(card, data));
    // The script is handed over with two bytes to a character, low byte first, and a two-byte zero
    // at the end: (2 + 1) * 2 = 6 bytes for "ab".
    ASSERT_EQ(QVDataGetLength(data), 6u);
    const uint8_t* bytes = QVDataGetBytePtr(data);
    EXPECT_EQ(bytes[0], 'a');
    EXPECT_EQ(bytes[2], 'b');
    EXPECT_EQ(bytes[4], 0);
    EXPECT_EQ(bytes[5], 0);
    // The data has to go back through the stack that gave it out.
    stack->ReleaseObjectScriptData(data);

    // Setting 0 follows the global switch. Setting 1 shows the objects although the global is off,
    // and 2 hides them although it is on.
    struct Case {
        uint32_t setting;
        bool global;
        bool shows;
    } cases[] = {{0, false, false}, {0, true, true}, {1, false, true}, {2, true, false}};
    for (const Case& c : cases) {
        gQVShowInvisibles = c.global;
        stack->SetShowInvisiblesSetting(c.setting);
        EXPECT_EQ(stack->ShowsInvisibleObjects(), c.shows) << c.setting << " " << c.global;
    }
    gQVShowInvisibles = false;
}

TEST_F(StackTest, CardsJoinAfterTheCurrentCardAndTheLastIsReplaced) {
    QVCard* one = AddCard(stack, "one");
    QVCard* three = AddCard(stack, "three");
    EXPECT_TRUE(stack->SetCurrentCard(one, false, false));
    // A new card goes in behind the current one and becomes current. With "one" current in the
    // list one, three, the result is one, two, three.
    QVCard* two = AddCard(stack, "two");
    EXPECT_EQ(stack->GetCurrentCard(), two);
    EXPECT_EQ(stack->GetCards(), one);
    EXPECT_EQ(one->next, two);
    EXPECT_EQ(two->next, three);
    stack->RemoveCard(two);
    // Removing the current card makes the next one current.
    EXPECT_EQ(stack->GetCurrentCard(), three);
    // RemoveCard unlinks a card without destroying it, so the caller has to delete it. The two
    // deletes at the end are there for the same reason.
    delete two;
    stack->RemoveCard(one);
    // A stack never stays without a card: the new one is a copy of the card template.
    ASSERT_NE(QVTemplateGet(kQVTemplateCard), nullptr);
    // Naming the template makes its copy recognisable. The checks below then show that the stack
    // got a new card with an id and an owner of its own, and not the template itself.
    EXPECT_TRUE(QVTemplateGet(kQVTemplateCard)->SetNameCString("from the template"));
    stack->RemoveCard(three);
    ASSERT_NE(stack->GetCards(), nullptr);
    EXPECT_EQ(stack->GetCurrentCard(), stack->GetCards());
    EXPECT_EQ(stack->GetCards()->GetOwner(), stack);
    EXPECT_EQ(Name(stack->GetCards()), "from the template");
    EXPECT_NE(stack->GetCards(), QVTemplateGet(kQVTemplateCard));
    EXPECT_NE(stack->GetCards()->GetId(), 0u);
    delete one;
    delete three;
}

// A button that only a later file version can hold.
class NewerButton : public QVButton {
public:
    // The version a file needs is the highest that any object asks for, so a single such button is
    // enough to raise it for the whole stack.
    uint32_t GetMinimumFileVersion() const override { return version; }
    // Can be changed after the button has been placed, which lets a test move the requirement
    // without rebuilding the stack.
    uint32_t version = 8000;
};

TEST_F(StackTest, TheMinimumFileVersionCountsTheSubstacks) {
    AddCard(stack, "main card");
    QVStack* sub = nullptr;
    ASSERT_TRUE(QVStackCreate(sub));
    EXPECT_TRUE(sub->SetNameCString("Sub"));
    stack->AppendSubstack(sub);
    QVCard* card = AddCard(sub, "sub card");
    // Ordinary cards and an ordinary substack need no more than 2400, the floor the other results
    // are measured against.
    EXPECT_EQ(stack->ComputeMinimumFileVersion(), 2400u);
    auto newer = Place(card, new NewerButton, "newer");
    EXPECT_EQ(stack->ComputeMinimumFileVersion(), 8000u);
    EXPECT_EQ(sub->ComputeMinimumFileVersion(), 8000u);
    // Changing the button alone raises the answer from 8000 to 8100, so the version is computed
    // afresh on each call.
    newer->version = 8100;
    EXPECT_EQ(stack->ComputeMinimumFileVersion(), 8100u);
}

// The one walk of a save answers the file version and the font table as the two walks would:
// the substacks count for the version and stay out of the table.
TEST_F(StackTest, TheFontTableWalkFindsTheFileVersionToo) {
    // Zero means that no special button is placed in that stack. In the last case 8000 in the main
    // stack and 8100 in the substack give max(2400, 8000, 8100) = 8100.
    struct Case {
        const char* what;
        uint32_t main_version;
        uint32_t sub_version;
    } cases[] = {
        {"nothing newer", 0, 0},
        {"newer in the main stack", 8000, 0},
        {"newest in the main stack", 8100, 0},
        {"newer in the substack", 0, 8000},
        {"newest in the substack", 8000, 8100},
    };
    QVAutoNameRef courier, times;
    ASSERT_TRUE(QVNameCreateWithNativeChars("Courier", 7, courier.Out()));
    ASSERT_TRUE(QVNameCreateWithNativeChars("Times", 5, times.Out()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case builds its own main stack and destroys it at the end, so that the buttons and
        // fonts of one case do not count in the next.
        QVStack* main = NewMainStack("Fonts");
        QVCard* card = AddCard(main, "main card");
        ASSERT_TRUE(Place(card, new QVButton, "courier")->SetTextAttributes(courier, 12, 0));
        ASSERT_TRUE(Place(card, new QVButton, "times")->SetTextAttributes(times, 9, 1));
        QVStack* sub = nullptr;
        ASSERT_TRUE(QVStackCreate(sub));
        EXPECT_TRUE(sub->SetNameCString("Sub"));
        main->AppendSubstack(sub);
        QVCard* sub_card = AddCard(sub, "sub card");
        // This size is used nowhere else. If the substack were walked for fonts, the table would
        // hold three entries and not the two expected below, Courier 12 and Times 9.
        ASSERT_TRUE(Place(sub_card, new QVButton, "sub font")->SetTextAttributes(times, 24, 0));
        if (c.main_version != 0) Place(card, new NewerButton, "newer")->version = c.main_version;
        if (c.sub_version != 0) Place(sub_card, new NewerButton, "newer")->version = c.sub_version;
        QVFontTable built, walked;
        ASSERT_TRUE(built.Build(main));
        uint32_t version = 0;
        ASSERT_TRUE(walked.BuildWithFileVersion(main, version));
        EXPECT_EQ(version, main->ComputeMinimumFileVersion());
        EXPECT_EQ(version, std::max({2400u, c.main_version, c.sub_version}));
        EXPECT_EQ(walked.GetCount(), 2u);
        MemoryWriter from_build, from_walk;
        // Both tables are written for the same version, so any difference in the bytes can come
        // from nothing but how the tables were built.
        ASSERT_EQ(built.Write(from_build.Get(), 8100), kQVIOStatusOk);
        ASSERT_EQ(walked.Write(from_walk.Get(), 8100), kQVIOStatusOk);
        EXPECT_EQ(from_walk.Bytes(), from_build.Bytes());
        QVDispatcherGet()->DestroyStack(main, true);
    }
}

TEST_F(StackTest, UngroupingRepairsDuplicateIds) {
    QVCard* card = AddCard(stack, "c");
    QVButton* clash = Place(card, new QVButton, "clash");
    QVGroup* group = Place(card, new QVGroup, "g");
    QVControl* a = PlaceIn(group, new QVButton, "a", stack);
    QVControl* b = PlaceIn(group, new QVButton, "b", stack);
    // The clash is forced by hand, since ids taken from the stack's counter do not repeat.
    b->SetId(clash->GetId());
    // The capture covers the ungrouping alone, so that the text can be compared as a whole with
    // the one expected error.
    testing::internal::CaptureStderr();
    stack->UngroupControls(group);
    std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(errors, "ERROR: found duplicate id " + std::to_string(clash->GetId()) + "\n");
    // The control leaving the group is renumbered, while the one already on the card keeps its id
    // and anything that refers to it still holds.
    EXPECT_NE(b->GetId(), clash->GetId());
    // The members take the group's place in their old order, both in the card's layers and in the
    // stack's control list checked below.
    EXPECT_EQ(Layers(card), "clash a b");
    EXPECT_EQ(stack->GetControls(), clash);
    EXPECT_EQ(clash->next, a);
    EXPECT_EQ(a->next, b);
    EXPECT_EQ(a->GetOwner(), card);
}

TEST_F(StackTest, KeysReachTheAcceleratorsOfVisibleEnabledButtons) {
    QVCard* card = AddCard(stack, "c");
    QVButton* hidden = Place(card, new QVButton, "hidden");
    QVButton* shown = Place(card, new QVButton, "shown");
    hidden->SetFlags(false, kQVObjectFlagVisible);
    // The two buttons register the same letter in different case. Both registrations are kept, and
    // lookups ignore case.
    stack->RegisterMnemonic(hidden, 'Q');
    stack->RegisterMnemonic(shown, 'q');
    EXPECT_EQ(stack->GetAcceleratorCount(), 2);
    // The lookup returns the first registration without asking whether the button is visible.
    // KeyDown does ask, passes over the hidden button and reaches the shown one.
    EXPECT_EQ(stack->FindMnemonicButton('Q'), hidden);
    // Keys are ignored while the stack is closed.
    EXPECT_FALSE(stack->KeyDown(Text("q"), 'q'));
    stack->Open();
    EXPECT_TRUE(stack->KeyDown(Text("q"), 'Q'));
    EXPECT_FALSE(stack->KeyDown(Text("w"), 'w'));
    stack->UnregisterMnemonic(hidden);
    EXPECT_EQ(stack->FindMnemonicButton('q'), shown);
    stack->UnregisterMnemonic(shown);
    EXPECT_FALSE(stack->KeyDown(Text("q"), 'q'));
    stack->AddMenuOwner(shown);
    stack->AddMenuOwner(hidden);
    stack->RemoveMenuOwner(shown);
    EXPECT_EQ(stack->GetMenuOwnerCount(), 1);
    stack->Close();
}

TEST_F(StackTest, SideArrowsGoBetweenCards) {
    QVCard* cards[] = {AddCard(stack, "a"), AddCard(stack, "b"), AddCard(stack, "c")};
    EXPECT_TRUE(stack->SetCurrentCard(cards[0], false, false));
    stack->Open();
    constexpr uint32_t kLeft = 0xFF51, kRight = 0xFF53;
    // The cases form a chain, each starting from the card the last one left. From "a", right goes
    // to b, c and round to a, and left goes back round to c. With modifier 2, left jumps to the
    // first card and right to the last, and a plain left from there ends on "b".
    struct Case {
        uint32_t key;
        uint16_t modifiers;
        const char* card;
    } cases[] = {
        {kRight, 0, "b"}, {kRight, 0, "c"}, {kRight, 0, "a"}, {kLeft, 0, "c"},
        {kLeft, 2, "a"},  {kRight, 2, "c"}, {kLeft, 0, "b"},
    };
    uint32_t saved = gQVModifierState;
    for (const Case& c : cases) {
        gQVModifierState = c.modifiers;
        EXPECT_TRUE(stack->KeyDown(kQVEmptyString, c.key));
        EXPECT_EQ(Name(stack->GetCurrentCard()), c.card) << c.key << " " << c.modifiers;
    }
    // The modifier is cleared so that the refusals below come from the mode and the arrows
    // setting, not from a key held down.
    gQVModifierState = 0;
    // Not in a menu, and not without navigation arrows.
    stack->SetMode(8);
    EXPECT_FALSE(stack->KeyDown(kQVEmptyString, kRight));
    stack->SetMode(1);
    gQVNavigationArrows = false;
    EXPECT_FALSE(stack->KeyDown(kQVEmptyString, kRight));
    gQVNavigationArrows = true;
    // The refused keys left the card where the chain above ended.
    EXPECT_EQ(Name(stack->GetCurrentCard()), "b");
    gQVModifierState = saved;
    stack->Close();
}

TEST(ScreenLockTest, Counts) {
    // The count is global, so it is reset first in case something earlier left the screen locked.
    QVRedrawResetScreenLock();
    EXPECT_FALSE(QVRedrawIsScreenLocked());
    // Unlocking returns the locks that remain. At zero it stays there, so one unlock too many does
    // not swallow the next lock.
    EXPECT_EQ(QVRedrawUnlockScreen(), 0);
    QVRedrawLockScreen();
    QVRedrawLockScreen();
    EXPECT_EQ(QVRedrawUnlockScreen(), 1);
    EXPECT_TRUE(QVRedrawIsScreenLocked());
    EXPECT_EQ(QVRedrawUnlockScreen(), 0);
    EXPECT_FALSE(QVRedrawIsScreenLocked());
    // The count stops at 16 bits instead of wrapping to unlocked.
    gQVScreenLockCount = 65535;
    QVRedrawLockScreen();
    EXPECT_TRUE(QVRedrawIsScreenLocked());
    EXPECT_EQ(gQVScreenLockCount, 65535);
    QVRedrawLockScreen();
    // One reset clears the count however many locks are held, where unlocking would have to be
    // called once for each.
    QVRedrawResetScreenLock();
    EXPECT_FALSE(QVRedrawIsScreenLocked());
}

// Kept outside the test because the callback is a lambda without captures, which cannot reach the
// test's locals.
int sIdleCalls = 0;

TEST_F(StackTest, IdleRunsOnlyInAnOpenFocusedStack) {
    sIdleCalls = 0;
    stack->SetIdleCallback([](QVStack*) { sIdleCalls += 1; });
    uint32_t pending = gQVDisplay->GetPendingCount();
    // Setting the callback is enough to have an idle message pending, before the stack is even
    // opened.
    EXPECT_GE(pending, 1u);
    // The message is delivered three times: to a closed stack, to an open one without the key
    // focus, and to one with both. The callback runs for the last alone, and the message name
    // matches in any case.
    stack->Timer(QVNAME("idle"), nullptr);
    EXPECT_EQ(sIdleCalls, 0);
    stack->Open();
    stack->Timer(QVNAME("idle"), nullptr);
    EXPECT_EQ(sIdleCalls, 0);
    stack->SetStateFlags(true, kQVStackStateKeyFocus);
    stack->Timer(QVNAME("IDLE"), nullptr);
    EXPECT_EQ(sIdleCalls, 1);
    // It is queued again, replacing the one pending.
    EXPECT_EQ(gQVDisplay->GetPendingCount(), pending);
    // Counts the messages queued for this stack under one name. Other objects may have messages
    // waiting, and an entry may have no object, so both are checked before the handle is followed.
    auto pending_of_stack = [this](const char* name) {
        uint32_t count = 0;
        for (uint32_t i = 0; i < gQVDisplay->GetPendingCount(); ++i) {
            QVPendingMessage message = gQVDisplay->GetPending(i);
            if (message.object != nullptr && message.object->Get() == stack &&
                QVNameIsEqualToCaseless(message.message, QVNAME(name)))
                count += 1;
        }
        return count;
    };
    EXPECT_EQ(pending_of_stack("idle"), 1u);
    // A failing idle handler reports its error once and is not queued again.
    stack->SetScriptString(QVSTR("on idle\n  noSuchCommand\nend idle\n"));
    ASSERT_TRUE(stack->ParseScript(false, false));
    // The idle message still waiting is taken away first. Otherwise the zero below would be
    // spoiled by the old entry and would say nothing about the failed handler.
    gQVDisplay->CancelPendingMessages(stack, nullptr);
    stack->Timer(QVNAME("idle"), nullptr);
    EXPECT_EQ(pending_of_stack("idle"), 0u);
    // The error is not reported on the spot but queued as a message to the stack.
    EXPECT_EQ(pending_of_stack("errorDialog"), 1u);
    // Nothing of this test should stay queued for a stack that the teardown is about to take
    // apart.
    gQVDisplay->CancelPendingMessages(stack, nullptr);
    stack->SetStateFlags(false, kQVStackStateKeyFocus);
    stack->Close();
}

TEST_F(StackTest, PropertyTableHidesTheBaseRowsAStackHasNot) {
    const QVPropertyTable* table = stack->GetPropertyTable();
    ASSERT_NE(table, nullptr);
    for (uint32_t hidden : {227u, 275u, 262u, 261u, 268u, 260u, 366u, 367u, 459u}) {
        const QVPropertyEntry* entry = QVPropertyTableFindEntry(table, hidden, false, false, 0);
        // The row is found, but with neither getter nor setter. The stack's table holds an empty
        // row for it, which ends the search before the base rows are reached, and so GetProperty
        // fails for 227 below.
        ASSERT_NE(entry, nullptr) << hidden;
        EXPECT_EQ(entry->getter, nullptr) << hidden;
        EXPECT_EQ(entry->setter, nullptr) << hidden;
        // A card still has them.
    }
    QVExecContext context;
    QVExecValue value;
    ASSERT_TRUE(stack->GetProperty(context, 0, 314, nullptr, false, value));
    EXPECT_EQ(value.kind, uint32_t(kQVExecValueKindBool));
    EXPECT_TRUE(value.bool_value);
    EXPECT_FALSE(stack->GetProperty(context, 0, 227, nullptr, false, value));
    // The name comes from the base rows.
    EXPECT_TRUE(stack->GetProperty(context, 0, kQVPropertyName, nullptr, false, value));
    QVExecValueRelease(value);
}

}  // namespace

namespace {

// Stacks whose "externals" name the test libraries beside the test program.
class StackExternalsTest : public StackTest {
protected:
    void SetUp() override {
        StackTest::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone, so it has to be
        // asked for here before going on.
        if (HasFatalFailure()) return;
        ASSERT_TRUE(QVSInitialize());
    }
    void TearDown() override {
        // The order matters. The stacks let go of their externals first, then the remaining
        // externals are released, then the system layer is closed, and the base destroys the
        // stacks last. Either pointer may be null, other because most tests do not make a second
        // stack.
        for (QVStack* each : {stack, other})
            if (each != nullptr) each->WindowDetached();
        QVExternalReleaseAll();
        QVSFinalize();
        StackTest::TearDown();
    }

    void Attach(QVStack* to, const char* externals) {
        // The names have to be set before WindowAttached, which is what loads them.
        to->SetExternals(Text(externals));
        to->SetWindow(&to);
        to->WindowAttached();
        // The window was the address of a parameter and is invalid once this returns, so it is
        // cleared. The externals stay loaded, since it is WindowDetached that lets them go.
        to->SetWindow(nullptr);
    }
    std::string Property(QVStack* of, uint32_t id) {
        QVExecContext context;
        QVExecValue value = QVExecValueEmpty();
        // Both a failed read and a failed conversion answer "failed", so the mismatch shows in the
        // comparison without a separate check by the caller.
        if (!of->GetProperty(context, 0, id, nullptr, false, value)) return "failed";
        QVValueRef text = nullptr;
        std::string answer =
            context.ExecValueToValueRef(value, text) ? String(QVStringRef(text)) : "failed";
        QVValueRelease(text);
        return answer;
    }
    // A counter the test external keeps.
    static int Counter(const char* symbol, const char* leaf = "zqtestalpha") {
        // Opens the library by its path once more and calls the named function in it. The system
        // loader keeps one image for a path, so this reads the same counters that the loaded
        // external changes.
        QVAutoStringRef path, name;
        QVAutoRef<QVSLibraryRef> library;
        std::string file = std::string(ZQ_TEST_EXTERNALS_DIR) + "/" + leaf +
#if defined(_WIN32)
                           ".dll";
#else
                           ".so";
#endif
        if (!QVStringCreateWithNativeChars(file.data(), file.size(), path.Out()) ||
            !QVSLibraryCreateWithPath(path, library.Out()) ||
            !QVStringCreateWithNativeChars(symbol, std::strlen(symbol), name.Out()))
            return -1;
        auto read = reinterpret_cast<int (*)()>(QVSLibraryLookupSymbol(library, name));
        // -1 means that the library or the symbol was not found, which cannot be mistaken for a
        // count.
        return read != nullptr ? read() : -1;
    }

    // The stack's external function called with the texts; its result.
    std::string CallFunction(QVStack* of, const char* name, const std::vector<std::string>& texts) {
        // The call goes straight to the stack's external registry and so passes by the stack's
        // script. The registry exists only while externals are loaded, which is why the callers
        // assert HasExternals first.
        QVParameterList list;
        for (const std::string& text : texts) {
            QVAutoStringRef argument;
            if (!QVStringCreateWithNativeChars(text.data(), text.size(), argument.Out()) ||
                !list.AddValue(argument))
                return "failed";
        }
        QVAutoRef<QVNameRef> message;
        if (!QVNameCreateWithNativeChars(name, std::strlen(name), message.Out())) return "failed";
        uint32_t status =
            of->GetExternalRegistry()->Handle(of, kQVHandlerKindFunction, message, list.Get());
        if (status != kQVExecStatusNormal) return "status " + std::to_string(status);
        // The external's answer is read from the result variable and not from the call itself. A
        // result that is missing or is no string counts as empty text.
        QVValueRef value = gQVResultVariable->GetValueRef();
        return value != nullptr && QVValueGetTypeCode(value) == kQVValueTypeCodeString
                   ? String(QVStringRef(value))
                   : std::string();
    }

    // A member and not a local, so that TearDown can detach it even when a test ends early.
    QVStack* other = nullptr;
};

TEST_F(StackExternalsTest, TheExternalsTellWhatTheyHold) {
    // The library that is missing is passed over. The one without handlers still appears among the
    // packages as "empty" when another library keeps the registry alive, but adds nothing to the
    // functions.
    struct Case {
        const char* externals;
        bool loaded;
        const char* packages;
        const char* functions;
    } cases[] = {
        {"zqtestbeta", true, "beta", "ZQSHARED"},
        {"zqtestbeta\nzqtestmissing\nzqtestempty", true, "beta\nempty", "ZQSHARED"},
        // Libraries without handlers leave no registry, and the names are empty.
        {"zqtestempty", false, "", ""},
        {"", false, "", ""},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.externals);
        Attach(stack, test.externals);
        EXPECT_EQ(stack->HasExternals(), test.loaded);
        EXPECT_EQ(Property(stack, 339), test.packages);
        EXPECT_EQ(Property(stack, 341), test.functions);
        EXPECT_EQ(Property(stack, 340), test.loaded ? "zqBeta" : "");
        stack->WindowDetached();
    }
}

// Two stacks naming one library share its external: started once, stopped when the second
// lets it go.
TEST_F(StackExternalsTest, TwoStacksShareOneExternal) {
    other = NewMainStack("Other");
    Attach(stack, "zqtestalpha");
    Attach(other, "zqtestalpha");
    ASSERT_TRUE(stack->HasExternals());
    ASSERT_TRUE(other->HasExternals());
    EXPECT_EQ(Counter("zqtest_initialized"), 1);
    stack->WindowDetached();
    // The first stack letting go must not stop the external, because the second still uses it. The
    // message sent next shows that it still answers.
    EXPECT_EQ(Counter("zqtest_finalized"), 0);
    EXPECT_EQ(other->HandleMessage(kQVHandlerKindFunction, QVNAME("zqShared"), nullptr, nullptr),
              uint32_t(kQVExecStatusNormal));
    other->WindowDetached();
    EXPECT_EQ(Counter("zqtest_finalized"), 1);
}

// A display whose native handle of a window is the window record itself.
class RecordDisplay : public QVDisplay {
public:
    // Makes the number a script would pass for a window easy to work out: it is the address given
    // to SetWindow, written in decimal.
    void* GetNativeWindowHandle(QVWindow* window) override { return window; }
};

// Entries 26 and 27 map a rectangle between the coordinates of the stack that has the window
// and the screen's, clamped into the model's rectangle; entry 1 is empty.
TEST_F(StackExternalsTest, OldEntriesMapRectanglesOfAStackWindow) {
    // The global display is exchanged before any window is set, so that window numbers are looked
    // up through the record display from the start.
    delete gQVDisplay;
    gQVDisplay = new RecordDisplay;
    Attach(stack, "zqtestold");
    ASSERT_TRUE(stack->HasExternals());
    int record = 0;
    // Attach cleared the window again, so it is set here for the entries to find the stack by.
    stack->SetWindow(&record);
    // The card is scrolled up by 10: stack y 20 is window y 10.
    stack->SetScroll(10);
    std::string window = std::to_string(reinterpret_cast<uintptr_t>(&record));
    // The address of another local, and so the number of no stack's window.
    std::string elsewhere = std::to_string(reinterpret_cast<uintptr_t>(&window));
    // The answer begins with 0 for success or 1 for failure, followed by the rectangle. With a
    // scroll of 10, entry 26 takes y 20 to 10 and entry 27 takes y 10 to 20. The scroll is applied
    // inside the clamped cases too: y 0 becomes -10 one way and 10 the other.
    struct Case {
        std::vector<std::string> arguments;
        const char* answer;
    } cases[] = {
        {{"26", window, "5", "20", "30", "40"}, "0:5,10,30,40"},
        {{"27", window, "5", "10", "30", "40"}, "0:5,20,30,40"},
        // Beyond 16 bits the position stops at -32768 and the size at 65535.
        {{"26", window, "-40000", "0", "70000", "1"}, "0:-32768,-10,65535,1"},
        {{"27", window, "40000", "0", "70000", "1"}, "0:32767,10,65535,1"},
        // No stack has that window: the rectangle is left as it was.
        {{"26", elsewhere, "1", "2", "3", "4"}, "1:1,2,3,4"},
        {{"27", "0", "1", "2", "3", "4"}, "1:1,2,3,4"},
        {{"1"}, "1:0,0,0,0"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.answer);
        EXPECT_EQ(CallFunction(stack, "zqOldEntry", test.arguments), test.answer);
    }
    stack->SetScroll(0);
    // The record is a local, so the stack must not keep its address as a window into the teardown.
    stack->SetWindow(nullptr);
}

// Entry 0 makes the default stack an idler: the external's function runs before each "idle".
TEST_F(StackExternalsTest, OldIdleFunctionRunsBeforeEachIdle) {
    Attach(stack, "zqtestold");
    ASSERT_TRUE(stack->HasExternals());
    // The counter lives in the library and may not start at zero, so the checks compare against
    // this value.
    int before = Counter("zqtest_idle_calls", "zqtestold");
    // Without a default stack nothing takes it.
    QVObjectHandleClear(gQVDefaultStack);
    EXPECT_EQ(CallFunction(stack, "zqOldEntry", {"0"}), "1:0,0,0,0");
    QVObjectHandleAssign(gQVDefaultStack, stack);
    EXPECT_EQ(CallFunction(stack, "zqOldEntry", {"0"}), "0:0,0,0,0");
    stack->Open();
    // Idle runs in an open stack with the key focus, so both are set before the message is
    // delivered.
    stack->SetStateFlags(true, kQVStackStateKeyFocus);
    stack->Timer(QVNAME("idle"), nullptr);
    EXPECT_EQ(Counter("zqtest_idle_calls", "zqtestold"), before + 1);
    // Still after the first "idle" has parsed the stack's script.
    stack->Timer(QVNAME("idle"), nullptr);
    EXPECT_EQ(Counter("zqtest_idle_calls", "zqtestold"), before + 2);
    QVObjectHandleClear(gQVDefaultStack);
}

// The field entries read and replace the text of a field of the default stack's current card,
// found by name, number or id in the layer the selector picks, in native text or UTF-8.
TEST_F(StackExternalsTest, OldFieldEntriesReachTheCurrentCard) {
    QVCard* card = AddCard(stack, "c");
    QVField* field = Place(card, new QVField, "notes");
    Place(card, new QVField, "other");
    Attach(stack, "zqtestold");
    ASSERT_TRUE(stack->HasExternals());
    QVObjectHandleAssign(gQVDefaultStack, stack);
    std::string id = std::to_string(field->GetId());
    // The arguments are entry, field, layer and text, and later cases read what earlier ones
    // wrote. By name, number and id, entries 8 to 10 read and 11 to 13 write native text, and 32
    // to 34 read and 35 to 37 write UTF-8. The é of "café" is thus E9 through entry 8 and C3 A9
    // through 32.
    struct Case {
        std::vector<std::string> arguments;
        const char* answer;
    } cases[] = {
        {{"11", "notes", "", "first"}, "0:"},
        {{"8", "notes", "", ""}, "0:first"},
        {{"8", "NOTES", "true", ""}, "0:first"},
        // A card field is no background field.
        {{"8", "notes", "false", ""}, "1:"},
        {{"9", "1", "", ""}, "0:first"},
        {{"10", id, "", ""}, "0:first"},
        {{"12", "2", "", "second"}, "0:"},
        {{"33", "2", "true", ""}, "0:second"},
        {{"13", id, "", "caf\xE9"}, "0:"},
        // Native text crosses as native, UTF-8 as UTF-8.
        {{"8", "notes", "", ""}, "0:caf\xE9"},
        {{"32", "notes", "", ""}, "0:caf\xC3\xA9"},
        {{"35", "notes", "", "na\xC3\xAFve"}, "0:"},
        {{"9", "1", "", ""}, "0:na\xEFve"},
        {{"36", "1", "", "x"}, "0:"},
        {{"37", id, "", "y"}, "0:"},
        {{"34", id, "", ""}, "0:y"},
        // No such field, and an id that is not a number.
        {{"8", "missing", "", ""}, "1:"},
        {{"11", "missing", "", "lost"}, "1:"},
        {{"9", "3", "", ""}, "1:"},
        {{"10", "notes", "", ""}, "1:"},
        {{"37", "12x", "", "z"}, "1:"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.arguments[0] + " " + test.arguments[1]);
        EXPECT_EQ(CallFunction(stack, "zqOldFieldEntry", test.arguments), test.answer);
    }
    QVObjectHandleClear(gQVDefaultStack);
}

// A background field keeps a text for each card: the entries read and set the current card's.
TEST_F(StackExternalsTest, OldFieldEntriesKeepEachCardsText) {
    QVCard* one = AddCard(stack, "one");
    QVCard* two = AddCard(stack, "two");
    // One group object is placed on both cards, so there is a single field, and any difference
    // between the cards must come from the text kept for each.
    QVGroup* group = Background(Place(one, new QVGroup, "bg"));
    two->AppendControl(group);
    QVField* field = PlaceIn(group, new QVField, "shared", stack);
    Attach(stack, "zqtestold");
    ASSERT_TRUE(stack->HasExternals());
    ASSERT_TRUE(stack->SetCurrentCard(one, false, false));
    QVObjectHandleAssign(gQVDefaultStack, stack);
    stack->Open();
    one->Open();
    std::string id = std::to_string(field->GetId());
    // The empty answer in the second case is the point: the text was written on "one" and does not
    // show on "two". An empty layer argument reaches the background field too, while "true" asks
    // for card fields and finds none.
    struct Case {
        QVCard* on;
        std::vector<std::string> arguments;
        const char* answer;
    } cases[] = {
        {one, {"11", "shared", "false", "on one"}, "0:"},
        {two, {"8", "shared", "false", ""}, "0:"},
        {two, {"35", "shared", "", "on two"}, "0:"},
        {one, {"10", id, "false", ""}, "0:on one"},
        {two, {"32", "shared", "", ""}, "0:on two"},
        // A background field is no card field.
        {two, {"8", "shared", "true", ""}, "1:"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.arguments[0] + " " + test.answer);
        // The entries work on the default stack's current card, so the card is chosen before each
        // call.
        ASSERT_TRUE(stack->SetCurrentCard(test.on, false, false));
        EXPECT_EQ(CallFunction(stack, "zqOldFieldEntry", test.arguments), test.answer);
    }
    // The last case leaves "two" current, so the card to close is asked for and not taken to be
    // the one opened at the start. The card is closed before its stack.
    stack->GetCurrentCard()->Close();
    stack->Close();
    QVObjectHandleClear(gQVDefaultStack);
}

// The classic wrappers call the entries their names say, with the card flag and the number
// or id formatted as the entries read them, and hand back the engine's text as their own.
TEST_F(StackExternalsTest, ClassicWrappersReachTheCurrentCard) {
    QVCard* card = AddCard(stack, "c");
    QVField* field = Place(card, new QVField, "notes");
    QVImage* image = Place(card, new QVImage, "picture");
    Attach(stack, "zqclassic");
    ASSERT_TRUE(stack->HasExternals());
    QVObjectHandleAssign(gQVDefaultStack, stack);
    std::string field_id = std::to_string(field->GetId());
    std::string image_id = std::to_string(image->GetId());
    // The first argument names the wrapper, and the cases build on one another through the text
    // they store. Numbers count objects of the kind asked for: the image is number 1 though a
    // field lies before it on the card. An id of the wrong kind is refused just as a missing one
    // is.
    struct Case {
        std::vector<std::string> arguments;
        const char* answer;
    } cases[] = {
        {{"SetFieldByName", "true", "notes", "first"}, "0:"},
        {{"GetFieldByName", "true", "NOTES"}, "0:first"},
        // "false" is the background, where the card's field is not.
        {{"GetFieldByName", "false", "notes"}, "1:"},
        {{"GetFieldByNumber", "true", "1"}, "0:first"},
        {{"GetFieldById", "true", field_id}, "0:first"},
        {{"SetFieldByNumber", "true", "1", "second"}, "0:"},
        {{"GetFieldByName", "true", "notes"}, "0:second"},
        {{"SetFieldById", "true", field_id, "third"}, "0:"},
        {{"GetFieldByNumber", "true", "1"}, "0:third"},
        {{"GetFieldByNumber", "true", "2"}, "1:"},
        {{"GetFieldByNumber", "true", "-1"}, "1:"},
        {{"SetFieldByName", "true", "missing", "lost"}, "1:"},
        {{"SetFieldById", "true", image_id, "lost"}, "1:"},
        {{"RedrawImageByName", "true", "picture"}, "0:"},
        {{"RedrawImageByName", "false", "picture"}, "1:"},
        {{"RedrawImageByNumber", "true", "1"}, "0:"},
        {{"RedrawImageByNumber", "true", "2"}, "1:"},
        {{"RedrawImageById", "true", image_id}, "0:"},
        // A field is no image.
        {{"RedrawImageById", "true", field_id}, "1:"},
        {{"RedrawImageByChunk", "image \"picture\""}, "0:"},
        {{"RedrawImageByChunk", "image \"nothing\""}, "1:"},
        {{"SetGlobal", "gClassic", "kept"}, "0:"},
        {{"GetGlobal", "gClassic"}, "0:kept"},
        // Files, hosts and libraries, as the engine's security answers them.
        {{"MayUse"}, "0:111"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.arguments[0] + " " + test.answer);
        EXPECT_EQ(CallFunction(stack, "zqClassic", test.arguments), test.answer);
    }
    QVObjectHandleClear(gQVDefaultStack);
}

// The new form reaches a field's text through the object slots: resolved by chunk, read and
// replaced as its "text" property.
TEST_F(StackExternalsTest, NewFormReadsAndSetsAFieldsText) {
    QVCard* card = AddCard(stack, "c");
    QVField* field = Place(card, new QVField, "notes");
    Attach(stack, "zqtestalpha");
    ASSERT_TRUE(stack->HasExternals());
    QVObjectHandleAssign(gQVDefaultStack, stack);
    QVAutoStringRef path, symbol;
    QVAutoRef<QVSLibraryRef> library;
    std::string file = std::string(ZQ_TEST_EXTERNALS_DIR) + "/zqtestalpha" +
#if defined(_WIN32)
                       ".dll";
#else
                       ".so";
#endif
    ASSERT_TRUE(QVStringCreateWithNativeChars(file.data(), file.size(), path.Out()));
    // The reference keeps the library open for as long as the function table taken from it is in
    // use.
    ASSERT_TRUE(QVSLibraryCreateWithPath(path, library.Out()));
    ASSERT_TRUE(QVStringCreateWithCString("zqtest_table", symbol.Out()));
    auto table =
        reinterpret_cast<const QVExternalInterface* (*)()>(QVSLibraryLookupSymbol(library, symbol));
    ASSERT_NE(table, nullptr);
    const QVExternalInterface* t = table();
    ASSERT_NE(t, nullptr);
    // One variable serves all cases, carrying text in for a set and out for a get, and is released
    // once after the loop.
    __QVVariable* value = nullptr;
    ASSERT_EQ(t->variable_create(&value), 0u);
    struct Case {
        std::string chunk;
        const char* stored;  // none: only read
        uint32_t code;
        const char* read;
    } cases[] = {
        {"field \"notes\"", "first", 0, "first"},
        {"field 1", nullptr, 0, "first"},
        {"field id " + std::to_string(field->GetId()), "caf\xC3\xA9", 0, "caf\xC3\xA9"},
        {"field \"notes\"", nullptr, 0, "caf\xC3\xA9"},
        // No such field.
        {"field \"missing\"", nullptr, kQVExternalNotAnObject, ""},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.chunk);
        QVExternalObject* object = nullptr;
        ASSERT_EQ(t->object_resolve(test.chunk.c_str(), &object), test.code);
        // A chunk that resolves to nothing leaves no object to read or release.
        if (object == nullptr) continue;
        if (test.stored != nullptr) {
            const char* stored = test.stored;
            ASSERT_EQ(t->variable_store(value, kQVExternalTypeUtf8CString, &stored), 0u);
            EXPECT_EQ(t->object_set(object, 0, "text", nullptr, value), 0u);
        }
        // The variable is emptied before the read. Otherwise a get that wrote nothing would still
        // pass, because the text just stored would be found in it.
        const char* empty = "";
        ASSERT_EQ(t->variable_store(value, kQVExternalTypeUtf8CString, &empty), 0u);
        EXPECT_EQ(t->object_get(object, 0, "text", nullptr, value), 0u);
        const char* read = nullptr;
        ASSERT_EQ(t->variable_fetch(value, kQVExternalTypeUtf8CString, &read), 0u);
        EXPECT_EQ(std::string(read != nullptr ? read : ""), test.read);
        // A UTF-8 text is handed over: the external frees it.
        std::free(const_cast<char*>(read));
        // Each successful resolve gives a reference of its own, so it is released once per case.
        EXPECT_EQ(t->object_release(object), 0u);
    }
    EXPECT_EQ(t->variable_release(value), 0u);
    QVObjectHandleClear(gQVDefaultStack);
}

TEST_F(StackExternalsTest, SecureModeLoadsNone) {
    uint32_t saved_mask = gQVSecureModeMask;
    gQVSecureModeMask = kQVSecurityExternal;
    Attach(stack, "zqtestalpha");
    // The mask counts at the moment of loading, inside Attach, so it can be put back before the
    // checks and no failure can leave it set.
    gQVSecureModeMask = saved_mask;
    EXPECT_FALSE(stack->HasExternals());
    // Reading the counter opens the library itself. The answer 0, not -1, therefore means that the
    // library is there but the engine did not start its external.
    EXPECT_EQ(Counter("zqtest_initialized"), 0);
}

}  // namespace
