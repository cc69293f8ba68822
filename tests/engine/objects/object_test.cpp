// The base object: defaults, name forms, placement, copying, open and close counting, flags,
// visibility, changes and deletion checks.
#include "engine/objects/object.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

#include "engine/objects/deletion_pool.h"
#include "engine/objects/globals.h"
#include "engine/script/error_list.h"
#include "engine/script/handler.h"
#include "engine/script/object_handle.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "tests/engine/objects/object_fixture.h"

namespace {

using ObjectTest = ObjectModelTest;

// Builds small trees of KindObjects, each given a kind and, where needed, a name, an id and an
// owner, and checks what the base object reports about them. Owners are made before what they own,
// because an object takes its owner at construction. Several tests run a table of cases through
// one loop, with a trace or a printed value to tell which row failed. Drag source, open menu,
// default stack, error list and the engine's changed mark are globals, so tests that touch them
// look at or reset that shared state as well as the object.
TEST_F(ObjectTest, NewObjectDefaults) {
    KindObject object(kQVObjectKindButton);
    // The whole flag word is compared, so a change to the default of a single flag fails here.
    EXPECT_EQ(object.GetFlags(), 0x960u);
    EXPECT_TRUE(object.IsVisible(false));
    EXPECT_EQ(object.GetBorderWidth(), 2);
    EXPECT_EQ(object.GetShadowOffset(), 4);
    EXPECT_EQ(object.GetInk(), 3);
    EXPECT_EQ(object.GetBlendLevel(), 0);
    EXPECT_EQ(object.GetId(), 0u);
    EXPECT_TRUE(object.IsAlone());
    EXPECT_TRUE(QVNameIsEmpty(object.GetName()));
    EXPECT_EQ(object.GetOpenCount(), 0u);
    ASSERT_NE(object.GetHandle(), nullptr);
    // The one reference is the object's own; nobody else holds the handle yet.
    EXPECT_EQ(object.GetHandle()->GetRetainCount(), 1u);
    EXPECT_EQ(object.GetDeletionPool(), QVDeletionPoolGetCurrent());
    EXPECT_EQ(object.GetMinimumFileVersion(), 2400u);
    QVTestObject base;
    EXPECT_EQ(base.GetType(), 0u);
    EXPECT_STREQ(base.GetTypeName(), "control");
    QVObjectShape shape{};
    EXPECT_TRUE(base.GetShape(shape));
    EXPECT_EQ(shape.kind, 3u);
}

// A stack "Main" with card 1002 "Home" holding button 5 "OK" and unnamed button 7, a
// background group 9 "Bar" holding button 11 "In", and a substack.
class NameFormTest : public ObjectModelTest {
protected:
    // A fatal assertion in the base SetUp leaves just that function, so the check stops this one
    // from building objects on a half-made engine.
    void SetUp() override {
        ObjectModelTest::SetUp();
        if (HasFatalFailure()) return;
        stack = std::make_unique<KindObject>(kQVObjectKindStack, "Main", 1);
        stack->main_stack = true;
        card = std::make_unique<KindObject>(kQVObjectKindCard, "Home", 1002, stack.get());
        ok = std::make_unique<KindObject>(kQVObjectKindButton, "OK", 5, card.get());
        unnamed = std::make_unique<KindObject>(kQVObjectKindButton, nullptr, 7, card.get());
        group = std::make_unique<KindObject>(kQVObjectKindGroup, "Bar", 9, stack.get());
        inner = std::make_unique<KindObject>(kQVObjectKindButton, "In", 11, group.get());
        substack = std::make_unique<KindObject>(kQVObjectKindStack, "Sub", 2, stack.get());
        // It has no owner, which is what makes the name forms call it a template.
        free_button = std::make_unique<KindObject>(kQVObjectKindButton, "Loose", 3);
    }

    // Goes from the leaves up to the stack and ends before the engine is torn down. Left to the
    // members' own destructors, the objects would outlive the base TearDown, since the fixture is
    // destroyed after it. Resetting one that a test has already reset does nothing.
    void TearDown() override {
        for (auto* object : {&free_button, &substack, &inner, &group, &unnamed, &ok, &card, &stack})
            object->reset();
        ObjectModelTest::TearDown();
    }

    // Gives "<failed>" when the object refuses the form, which keeps a refusal apart from a form
    // that succeeds with an empty text. The text is released here after copying, so callers own
    // nothing.
    std::string Form(QVObject* object, uint32_t form) {
        QVStringRef text = nullptr;
        if (!object->FormatNameOrId(form, text)) return "<failed>";
        std::string out = Text(text);
        QVValueRelease(text);
        return out;
    }

    std::unique_ptr<KindObject> stack, card, ok, unnamed, group, inner, substack, free_button;
};

// The long forms climb the owners: button 5 with form 224 gives its own id, then card 1002, then
// the stack. An object without a name falls back to its id, even in the short name, so button 7
// reads "button id 7" for form 218.
TEST_F(NameFormTest, Forms) {
    struct Case {
        const char* what;
        QVObject* object;
        uint32_t form;
        // With a file name the stack is given by its path in form 224, while form 743 still uses
        // the stack's name. Null leaves the stack without a file.
        const char* file_name;
        // Puts the layer before a button: "card button" for one on the card, "bkgnd button" for
        // one inside the background group.
        bool hc;
        const char* text;
    } cases[] = {
        {"name", ok.get(), 217, nullptr, false, "button \"OK\""},
        {"abbreviated name", ok.get(), 219, nullptr, false, "button \"OK\""},
        {"short name", ok.get(), 218, nullptr, false, "OK"},
        {"id", ok.get(), 221, nullptr, false, "5"},
        {"short id", ok.get(), 222, nullptr, false, "5"},
        {"abbreviated id", ok.get(), 223, nullptr, false, "button id 5"},
        {"long id", ok.get(), 224, nullptr, false, "button id 5 of card id 1002 of stack \"Main\""},
        {"long name", ok.get(), 220, nullptr, false,
         "button \"OK\" of card \"Home\" of stack \"Main\""},
        {"long id with file", ok.get(), 224, "/s/Main.zq", false,
         "button id 5 of card id 1002 of stack \"/s/Main.zq\""},
        {"long name by stack name", ok.get(), 743, "/s/Main.zq", false,
         "button \"OK\" of card \"Home\" of stack \"Main\""},
        {"unnamed name", unnamed.get(), 217, nullptr, false, "button id 7"},
        {"unnamed short name", unnamed.get(), 218, nullptr, false, "button id 7"},
        {"unnamed long name", unnamed.get(), 220, nullptr, false,
         "button id 7 of card id 1002 of stack \"Main\""},
        {"background group", group.get(), 224, nullptr, false, "bkgnd id 9 of stack \"Main\""},
        {"button in group", inner.get(), 220, nullptr, false,
         "button \"In\" of bkgnd \"Bar\" of stack \"Main\""},
        {"hc card button", ok.get(), 217, nullptr, true, "card button \"OK\""},
        {"hc bkgnd button", inner.get(), 223, nullptr, true, "bkgnd button id 11"},
        {"hc long id", ok.get(), 224, nullptr, true,
         "card button id 5 of card id 1002 of stack \"Main\""},
        {"named substack", substack.get(), 220, nullptr, false, "stack \"Sub\" of stack \"Main\""},
        {"main stack", stack.get(), 224, nullptr, false, "stack \"Main\""},
        {"template", free_button.get(), 220, nullptr, false, "the templateButton"},
        {"template id", free_button.get(), 224, nullptr, false, "the templateButton"},
        {"unknown form", ok.get(), 225, nullptr, false, "<failed>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both settings are written for every row, so a file name or addressing mode from one row
        // cannot leak into the next.
        stack->file_name = c.file_name;
        stack->hc_addressing = c.hc;
        EXPECT_EQ(Form(c.object, c.form), c.text);
    }
    // An unnamed substack has no long name; a deleted owner counts as none.
    substack->SetName(nullptr);
    // The call succeeds with an empty text, unlike the unknown form 225, which fails.
    EXPECT_EQ(Form(substack.get(), 220), "");
    // The button outlives its card here. Its owner then reads as null rather than as a stale
    // pointer, and the long id has nothing left to climb.
    card.reset();
    EXPECT_EQ(ok->GetOwner(), nullptr);
    EXPECT_EQ(Form(ok.get(), 224), "the templateButton");
}

// Horizontal codes run from 1 to 5 and vertical ones from 6 to 10, in the same order: outside
// before the near edge, inside at the near edge, centred, inside at the far edge, outside past the
// far edge. For a width of 10, code 1 gives 100 - 10 = 90 and code 4 gives 100 + 50 - 10 = 140.
// Codes outside the range, such as 0 and 11, leave that coordinate alone.
TEST_F(ObjectTest, PlaceRelativeToRect) {
    struct Case {
        uint16_t width, height;
        uint32_t horizontal, vertical;
        // Centring rounds a half upwards, also when the object is the larger one. Width 47 gives
        // 100 + 1.5, so 102; width 53 gives 100 - 1.5 = 98.5, so 99.
        int16_t left, top;
    } cases[] = {
        // The rectangle is {100, 200, 50, 40}; the object starts at {1, 2}.
        {10, 10, 1, 6, 90, 190},
        {10, 10, 2, 7, 100, 200},
        {10, 10, 4, 9, 140, 230},
        {10, 10, 5, 10, 150, 240},
        {10, 10, 0, 0, 1, 2},
        {10, 10, 11, 11, 1, 2},
        // Centred: even and odd differences, narrower and wider.
        {10, 10, 3, 8, 120, 215},
        {47, 37, 3, 8, 102, 202},
        {53, 43, 3, 8, 99, 199},
    };
    for (const Case& c : cases) {
        // A new object for each row, since placing moves it away from {1, 2} and the rows with
        // unknown codes expect that start.
        KindObject object(kQVObjectKindButton);
        object.SetRect({1, 2, c.width, c.height});
        object.PlaceRelativeToRect({100, 200, 50, 40}, c.horizontal, c.vertical);
        EXPECT_EQ(object.GetRect().x, c.left) << c.horizontal << " " << c.width;
        EXPECT_EQ(object.GetRect().y, c.top) << c.vertical << " " << c.height;
        EXPECT_EQ(object.GetRect().width, c.width);
    }
}

// A copy takes over appearance, script text, name and owner, but not what identifies the source or
// belongs to its present use: id, list links, handle and selection.
TEST_F(ObjectTest, CopyRules) {
    KindObject stack(kQVObjectKindStack, "S", 1);
    KindObject source(kQVObjectKindButton, "B", 42, &stack);
    source.SetRect({3, 4, 50, 60});
    source.SetFlags(false, kQVObjectFlagVisible);
    ASSERT_TRUE(source.SetColor(1, {1, 2, 3}, nullptr));
    // The components differ from what the name suggests, so reading back 4 below shows that the
    // stored numbers count and not the name.
    ASSERT_TRUE(source.SetColor(0, {4, 5, 6}, QVSTR("red")));
    ASSERT_TRUE(source.SetPatternId(2, 1234));
    QVAutoStringRef script;
    ASSERT_TRUE(QVStringCreateWithNativeChars("on mouseUp\nend mouseUp", 23, script.Out()));
    source.SetScriptString(script.Get());
    // Selected and no-messages are both set in the source so that the exact comparison of the
    // copy's state below shows the first dropped and the second kept.
    source.Select();
    source.SetStateFlags(true, kQVObjectStateNoMessages);
    ASSERT_TRUE(source.SetTextFontName(QVNAME("Courier")));

    KindObject copy(source);
    EXPECT_EQ(copy.GetId(), 0u);
    EXPECT_TRUE(copy.IsAlone());
    // Names compare without regard to case, so "b" finds "B".
    EXPECT_TRUE(copy.HasName(QVNAME("b")));
    EXPECT_EQ(copy.GetOwner(), &stack);
    EXPECT_EQ(copy.GetOwnerHandle(), source.GetOwnerHandle());
    EXPECT_EQ(copy.GetFlags(), source.GetFlags());
    EXPECT_EQ(copy.GetRect().width, 50);
    EXPECT_EQ(copy.GetScript(), source.GetScript());
    // The script text came across, but the copy starts without a handler list of its own.
    EXPECT_EQ(copy.GetHandlers(), nullptr);
    EXPECT_EQ(copy.GetState(), kQVObjectStateNoMessages);
    // Sharing a handle would tie the two lifetimes together: whoever held the copy would lose it
    // when the source went.
    EXPECT_NE(copy.GetHandle(), source.GetHandle());
    EXPECT_EQ(copy.GetHandle()->GetRetainCount(), 1u);
    QVColor color;
    ASSERT_TRUE(copy.GetColor(0, color));
    EXPECT_EQ(color.red, 4);
    ASSERT_TRUE(copy.GetColor(1, color));
    EXPECT_EQ(color.blue, 3);
    // Colour 2 was not set in the source, so the getter reports failure instead of a default.
    EXPECT_FALSE(copy.GetColor(2, color));
    uint32_t image = 0;
    ASSERT_TRUE(copy.GetPatternId(2, image));
    EXPECT_EQ(image, 1234u);
    // The pattern's id is copied without a pattern behind it, so id and pattern must be asked for
    // separately.
    EXPECT_EQ(copy.GetPattern(2), nullptr);
    ASSERT_NE(copy.GetTextAttributes(), nullptr);
    EXPECT_TRUE(QVNameIsEqualToCaseless(copy.GetTextAttributes()->font_name, QVNAME("courier")));
    EXPECT_EQ(copy.GetDeletionPool(), QVDeletionPoolGetCurrent());

    // A copy of an object whose owner is gone belongs to the default stack.
    KindObject default_stack(kQVObjectKindStack, "Default", 9);
    QVObjectHandleAssign(gQVDefaultStack, &default_stack);
    auto orphan_owner = std::make_unique<KindObject>(kQVObjectKindCard, "C", 2);
    KindObject orphan(kQVObjectKindButton, "O", 3, orphan_owner.get());
    // The owner has to go while the orphan lives, so that the copy constructor meets an owner that
    // is already gone.
    orphan_owner.reset();
    KindObject orphan_copy(orphan);
    EXPECT_EQ(orphan_copy.GetOwner(), &default_stack);
}

// Opens nest: the native layer is told at the step from 0 to 1 and at the step from 1 to 0, and
// what lies between changes the count alone.
TEST_F(ObjectTest, OpenAndCloseCount) {
    KindObject stack(kQVObjectKindStack, "S", 1);
    // The card starts with id 0 and so takes one from its stack at the first open. The counter
    // moves before it is read: 1000 becomes 1001.
    stack.next_id = 1000;
    KindObject card(kQVObjectKindCard, "C", 0, &stack);
    EXPECT_EQ(card.Open(), 1u);
    EXPECT_EQ(card.GetId(), 1001u);
    EXPECT_EQ(card.Open(), 2u);
    EXPECT_EQ(card.native_opens, 1);
    card.Close();
    EXPECT_EQ(card.GetOpenCount(), 1u);
    EXPECT_EQ(card.native_closes, 0);
    card.Close();
    EXPECT_EQ(card.native_closes, 1);
    // One close too many is ignored. The count is unsigned, so going below 0 would wrap to a huge
    // value and leave the object looking open.
    card.Close();
    EXPECT_EQ(card.GetOpenCount(), 0u);
    EXPECT_EQ(card.native_closes, 1);
    // The id stays; reopening takes none.
    card.Open();
    EXPECT_EQ(card.GetId(), 1001u);
    // A free object gets no id.
    KindObject free_object(kQVObjectKindButton);
    free_object.Open();
    EXPECT_EQ(free_object.GetId(), 0u);
    // Destruction closes what is still open.
}

TEST_F(ObjectTest, CloseDropsTheDragSourceAndTarget) {
    KindObject object(kQVObjectKindButton);
    object.Open();
    QVObjectHandleAssign(gQVDragSource, &object);
    QVObjectHandleAssign(gQVDropTarget, &object);
    object.Close();
    // The global itself becomes null, not merely the object behind the handle, so code testing the
    // global sees that no drag is under way.
    EXPECT_EQ(gQVDragSource, nullptr);
    EXPECT_EQ(gQVDropTarget, nullptr);
}

// The tree is stack, card, outer group, inner group, button, deep enough to show how far the
// climbs for visibility and selection reach.
TEST_F(ObjectTest, FlagsVisibilityAndSelection) {
    KindObject stack(kQVObjectKindStack, "S");
    KindObject card(kQVObjectKindCard, "C", 0, &stack);
    KindObject outer(kQVObjectKindGroup, "G", 0, &card);
    KindObject inner(kQVObjectKindGroup, "H", 0, &outer);
    KindObject button(kQVObjectKindButton, "B", 0, &inner);
    EXPECT_TRUE(button.ChangeFlags(true, kQVObjectFlagLockLocation));
    // The result tells whether a bit changed, not whether the call worked, so setting the same
    // flag again gives false.
    EXPECT_FALSE(button.ChangeFlags(true, kQVObjectFlagLockLocation));
    EXPECT_TRUE(button.ChangeFlags(false, kQVObjectFlagLockLocation));
    EXPECT_TRUE(button.ChangeStateFlags(true, kQVObjectStateSelected));
    EXPECT_TRUE(button.ChangeExtraFlags(true, kQVObjectExtraHideFocusBorder));
    // The stored bit has the opposite sense: refusing messages sets it.
    button.SetReceivesMessages(false);
    EXPECT_NE(button.GetState() & kQVObjectStateNoMessages, 0u);

    EXPECT_TRUE(button.IsVisible(true));
    // The hidden group is two levels above the button. Asked with false, the button answers for
    // itself; asked with true, it also counts the groups around it.
    outer.SetFlags(false, kQVObjectFlagVisible);
    EXPECT_TRUE(button.IsVisible(false));
    EXPECT_FALSE(button.IsVisible(true));
    outer.SetFlags(true, kQVObjectFlagVisible);
    // The card is no group: its visibility does not count.
    card.SetFlags(false, kQVObjectFlagVisible);
    EXPECT_TRUE(button.IsVisible(true));

    EXPECT_TRUE(button.IsSelectable(false));
    inner.SetExtraFlags(true, kQVObjectExtraCantSelect);
    // With true, the inner group's bit does not count; with false, it makes the button inside
    // unselectable.
    EXPECT_TRUE(button.IsSelectable(true));
    EXPECT_FALSE(button.IsSelectable(false));
    inner.SetExtraFlags(false, kQVObjectExtraCantSelect);
    // The climb stops below the stack.
    stack.SetExtraFlags(true, kQVObjectExtraCantSelect);
    EXPECT_TRUE(button.IsSelectable(false));
    EXPECT_TRUE(outer.IsSelfOrAncestorOf(&button));
    EXPECT_FALSE(button.IsSelfOrAncestorOf(&outer));
}

TEST_F(ObjectTest, ChangeTracking) {
    KindObject object(kQVObjectKindButton);
    object.SignalChanged(1);
    EXPECT_EQ(object.GetChangeTracking(), 0);
    // With tracking off, a signal leaves both the object's value and the engine-wide mark
    // untouched.
    EXPECT_FALSE(gQVEngineChanged);
    object.SetTracksChanges(true);
    object.SignalChanged(kQVPropertyCustomPropertySet);
    EXPECT_EQ(object.GetChangeTracking(), 1);
    object.SignalChanged(1);
    // An ordinary property adds 2 to the 1 read after the custom property signal, giving 3. The
    // two kinds of change can thus be told apart.
    EXPECT_EQ(object.GetChangeTracking(), 3);
    EXPECT_TRUE(gQVEngineChanged);
    object.SetChangedFlags(0xFF);
    // Seven bits are kept, so the top bit of 0xFF is lost.
    EXPECT_EQ(object.GetChangeTracking(), 0x7F);
}

// A refusal is also recorded in the shared error list with the object's long name, and a success
// adds nothing there.
TEST_F(ObjectTest, IsDeletable) {
    KindObject card(kQVObjectKindCard, "C", 4);
    KindObject button(kQVObjectKindButton, "B", 5, &card);
    EXPECT_TRUE(button.IsDeletable());
    EXPECT_EQ(gQVExecErrors->GetCount(), 0u);
    struct Case {
        const char* what;
        // Being busy takes different forms, a use count on the button or a global handle naming
        // it, so each row brings its own pair of steps.
        std::function<void()> make_busy;
        std::function<void()> undo;
    } cases[] = {
        {"running script", [&] { button.BeginScriptUse(); }, [&] { button.EndScriptUse(); }},
        {"pop-up owner", [&] { QVObjectHandleAssign(gQVPopupMenuOwner, &button); },
         [&] { QVObjectHandleClear(gQVPopupMenuOwner); }},
        {"open menu", [&] { QVObjectHandleAssign(gQVOpenMenuObject, &button); },
         [&] { QVObjectHandleClear(gQVOpenMenuObject); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.make_busy();
        EXPECT_FALSE(button.IsDeletable());
        QVStringRef text;
        ASSERT_TRUE(gQVExecErrors->CopyText(text));
        // The card has no owner, so the button's name ends in "the templateCard" instead of a
        // stack.
        EXPECT_EQ(Text(text), "347,0,0,button \"B\" of the templateCard");
        QVValueRelease(text);
        // Without clearing, the next row would read this row's error as well as its own.
        gQVExecErrors->Clear();
        c.undo();
        EXPECT_TRUE(button.IsDeletable());
    }
    // An object without an owner cannot be deleted either.
    EXPECT_FALSE(card.IsDeletable());
    gQVExecErrors->Clear();
}

TEST_F(ObjectTest, NamesAndNativeViews) {
    KindObject object(kQVObjectKindButton);
    ASSERT_TRUE(object.SetNameCString("Start"));
    EXPECT_TRUE(object.HasName(QVNAME("START")));
    // A null name is stored as the empty name, so GetName can be passed to the name functions
    // without a null check.
    object.SetName(nullptr);
    EXPECT_TRUE(QVNameIsEmpty(object.GetName()));
    int view = 0;
    EXPECT_TRUE(object.SetNativeView(&view));
    EXPECT_NE(object.GetNativeLayer(), nullptr);
    // A null view takes the native layer away again, and that counts as success.
    EXPECT_TRUE(object.SetNativeView(nullptr));
    EXPECT_EQ(object.GetNativeLayer(), nullptr);
}

// Origins round down and far edges round up, so the result covers the input: x 1.5 with width 3
// runs to 4.5, giving 1 to 5 and a width of 4. Both conversions must agree on each row.
TEST_F(ObjectTest, FloatRectanglesCovered) {
    float nan = std::numeric_limits<float>::quiet_NaN();
    float inf = std::numeric_limits<float>::infinity();
    struct Case {
        QVGRectangle in;
        // Positions clamp to 16 signed bits and sizes to 0 through 65535. The size comes from the
        // unclamped edges: y -40000 with height 5 becomes -32768 but keeps 5. A width of exactly
        // zero also empties the height, while a negative or NaN width becomes 0 and leaves the
        // height.
        QVRectangle out;
    } cases[] = {
        {{1.5f, 2.25f, 3.0f, 1.0f}, {1, 2, 4, 2}},
        {{-1.5f, -0.5f, 1.0f, 1.0f}, {-2, -1, 2, 2}},
        {{0, 0, 0, 5}, {0, 0, 0, 0}},
        // A NaN origin leaves no far edge either.
        {{nan, nan, 4, 4}, {0, 0, 0, 0}},
        {{1, 1, nan, 2}, {1, 1, 0, 2}},
        {{-inf, inf, 1, 1}, {-32768, 32767, 0, 0}},
        {{40000, -40000, 100000, 5}, {32767, -32768, 65535, 5}},
        {{0, 0, -5, 5}, {0, 0, 0, 5}},
    };
    for (const Case& c : cases) {
        for (QVRectangle got : {QVRectFromGRectangle(c.in), QVRectCoveringGRectangle(c.in)}) {
            EXPECT_EQ(got.x, c.out.x);
            EXPECT_EQ(got.y, c.out.y);
            EXPECT_EQ(got.width, c.out.width);
            EXPECT_EQ(got.height, c.out.height);
        }
    }
}

// Clearing cuts the handle both ways and gives up the object's reference to it, so the count of 1
// left is the one held here.
TEST_F(ObjectTest, ClearReferencesMakesHoldersSeeItGone) {
    auto object = std::make_unique<KindObject>(kQVObjectKindButton);
    QVObjectHandle* held = nullptr;
    QVObjectHandleAssign(held, object.get());
    object->ClearReferences();
    EXPECT_EQ(held->Get(), nullptr);
    EXPECT_EQ(object->GetHandle(), nullptr);
    EXPECT_EQ(held->GetRetainCount(), 1u);
    // The object no longer has a handle when it is destroyed, so its destructor must cope with
    // null. The held handle stays valid until its own release.
    object.reset();
    held->Release();
}

}  // namespace
