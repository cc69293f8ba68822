// The control base: construction and copies, opening and closing, focus and keys, the control
// property table.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/images/bitmap_effects.h"
#include "engine/objects/property_access.h"
#include "engine/script/exec_context.h"
#include "engine/script/property.h"
#include "engine/script/property_ids.h"
#include "engine/stacks/tooltip.h"
#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "tests/engine/objects/control_fixture.h"

namespace {

TEST_F(ControlTest, ConstructionCopyAndDestruction) {
    // Placed on no card or stack, so these values are the constructor's own defaults.
    QVButton fresh;
    EXPECT_EQ(fresh.GetRect().x, -1);
    EXPECT_EQ(fresh.GetRect().y, -1);
    EXPECT_EQ(fresh.GetRect().width, 128);
    EXPECT_EQ(fresh.GetRect().height, 32);
    for (int16_t margin : {fresh.GetLeftMargin(), fresh.GetRightMargin(), fresh.GetTopMargin(),
                           fresh.GetBottomMargin()})
        EXPECT_EQ(margin, 4);
    EXPECT_EQ(fresh.GetMouseX(), 0);
    EXPECT_EQ(fresh.GetEffects(), nullptr);
    EXPECT_EQ(fresh.GetLayerModeHint(), kQVLayerModeStatic);
    EXPECT_TRUE(fresh.HasLayerChanged());
    EXPECT_EQ(fresh.GetLayerId(), 0u);
    EXPECT_FALSE(fresh.HasLayerClip());

    auto source = Add("source");
    // traversalOn has to come first, because KeyFocusIn does nothing without it.
    source->SetFlags(true, kQVObjectFlagTraversalOn);
    source->KeyFocusIn();
    source->SetLayerModeHint(kQVLayerModeDynamic);
    source->SetMousePosition(20, 15);
    QVExecContext context;
    // The last four numbers are left, top, right and bottom. They all differ, so a copy that mixed
    // up two sides would fail.
    source->SetMargins(context, QVMarginsValue{1, 1, 2, 3, 5});
    // The copy takes over what was set on the control, its margins and layer mode, but not what
    // belongs to the moment, the focus and the mouse position.
    QVButton copy(*source);
    EXPECT_EQ(copy.GetLeftMargin(), 1);
    EXPECT_EQ(copy.GetTopMargin(), 2);
    EXPECT_EQ(copy.GetRightMargin(), 3);
    EXPECT_EQ(copy.GetBottomMargin(), 5);
    EXPECT_EQ(copy.GetLayerModeHint(), kQVLayerModeDynamic);
    EXPECT_EQ(copy.GetState() & kQVObjectStateFocused, 0u);
    EXPECT_EQ(copy.GetMouseX(), 0);
    EXPECT_EQ(copy.GetMouseY(), 0);

    // The hover handle never outlives its control.
    auto hovered = new QVButton;
    // The hover is assigned by hand, and nothing between here and the check resets it but the
    // delete.
    QVObjectHandleAssign(gQVHoverControl, hovered);
    delete hovered;
    EXPECT_EQ(gQVHoverControl, nullptr);
}

TEST_F(ControlTest, OpeningKeepsTheLayerOnlyWhenAsked) {
    auto kept = Add("kept");
    auto reset = Add("reset");
    for (QVControl* control : {kept, reset}) {
        // Both controls get the same two bits, of which opening must clear the focus and leave the
        // selection. The only difference between them is the keep-layer bit set below.
        control->SetStateFlags(true, kQVObjectStateFocused | kQVObjectStateSelected);
        control->SetLayerModeHint(kQVLayerModeScrolling);
    }
    kept->SetStateFlags(true, kQVControlStateKeepLayer);
    card->Open();
    // The hint stays either way; the state keeps only its lasting bits.
    for (QVControl* control : {kept, reset}) {
        EXPECT_EQ(control->GetLayerModeHint(), kQVLayerModeScrolling);
        EXPECT_EQ(control->GetState() & kQVObjectStateFocused, 0u);
        EXPECT_NE(control->GetState() & kQVObjectStateSelected, 0u);
    }
    EXPECT_NE(kept->GetState() & kQVControlStateKeepLayer, 0u);

    // Assigned after the opening, so the check below shows that closing the card lets go of a
    // hovered control on it.
    QVObjectHandleAssign(gQVHoverControl, reset);
    card->Close();
    EXPECT_EQ(gQVHoverControl, nullptr);
}

TEST_F(ControlTest, FocusMessagesAndTheFocusBorder) {
    auto control = Add("b");
    card->Open();
    control->KeyFocusIn();
    EXPECT_TRUE(Take().empty()) << "no focus without traversalOn";
    control->SetFlags(true, kQVObjectFlagTraversalOn);
    // The border width and the focus are separate answers. The second and third rows have no
    // border and still send focusIn and focusOut, while the last row has neither border nor
    // messages.
    struct Case {
        uint32_t look_and_feel;
        bool hide_border;
        uint16_t width;
        bool takes;  // a button in the Macintosh look refuses the focus
    } cases[] = {
        {2, false, 2, true}, {2, true, 0, true}, {5, false, 0, true}, {4, false, 0, false}};
    // The look is a global shared with other tests and is put back after the loop, which has no
    // ASSERT that could leave early.
    uint32_t saved = gQVLookAndFeel;
    for (const Case& c : cases) {
        gQVLookAndFeel = c.look_and_feel;
        control->SetExtraFlags(c.hide_border, kQVObjectExtraHideFocusBorder);
        control->KeyFocusIn();
        EXPECT_EQ(control->GetFocusBorderWidth(), c.width) << c.look_and_feel;
        QVRectangle drawn = control->GetDrawnRect();
        // The border lies outside the control's rectangle, on both sides: with width 2 the drawn
        // area starts at 10 - 2 = 8 and is 100 + 4 = 104 wide.
        EXPECT_EQ(drawn.x, 10 - c.width);
        EXPECT_EQ(drawn.width, 100 + 2 * c.width);
        control->KeyFocusOut();
        EXPECT_EQ(control->GetFocusBorderWidth(), 0);
        std::vector<std::string> sent;
        if (c.takes) sent = {"b:focusIn", "b:focusOut"};
        EXPECT_EQ(Take(), sent);
    }
    gQVLookAndFeel = saved;
    control->KeyFocusOut();
    EXPECT_TRUE(Take().empty()) << "no focusOut without the focus";
}

TEST_F(ControlTest, KeysThatClick) {
    auto control = Add("b");
    card->Open();
    // A button clicks on Return and Enter only while armed (or the card's default).
    control->SetStateFlags(true, 0x2000);
    struct Case {
        uint32_t key;
        bool clicks;
    } cases[] = {{32, true},  {65293, true}, {65421, true},
                 {65, false}, {13, false},   {65289, false}};
    for (const Case& c : cases) {
        // KeyDown's result tells whether the key clicked. Key 13 does not, although 65293 does, so
        // the two codes cannot stand in for each other.
        EXPECT_EQ(control->KeyDown(QVSTR(""), c.key), c.clicks) << c.key;
        // The key's own messages come first; only a click ends with the release.
        std::vector<std::string> taken = Take();
        // An ASSERT, because back() on an empty vector is undefined.
        ASSERT_FALSE(taken.empty()) << c.key;
        EXPECT_EQ(taken.back() == "b:mouseUp 1", c.clicks) << c.key;
        // The count catches a second release, which looking at the last message alone would miss.
        EXPECT_EQ(std::count(taken.begin(), taken.end(), "b:mouseUp 1"), c.clicks ? 1 : 0) << c.key;
    }
}

TEST_F(ControlTest, HitTestsAndTheThemeState) {
    auto control = Add("b");
    // The control covers x 10 to 109 and y 10 to 29. A rectangle hits when it shares at least one
    // pixel: {0,0,10,10} ends at 9 and misses, {0,0,11,11} reaches 10 and hits. One without width
    // misses even inside the control.
    struct Case {
        QVRectangle rectangle;
        bool hit;
    } cases[] = {{{10, 10, 1, 1}, true},  {{109, 29, 1, 1}, true}, {{110, 10, 1, 1}, false},
                 {{0, 0, 10, 10}, false}, {{0, 0, 11, 11}, true},  {{50, 15, 0, 5}, false}};
    for (const Case& c : cases)
        EXPECT_EQ(control->HitTest(c.rectangle), c.hit) << c.rectangle.x << "," << c.rectangle.y;
    EXPECT_EQ(control->FindControlAt(50, 15), control);
    control->SetFlags(false, kQVObjectFlagVisible);
    EXPECT_FALSE(control->HitTest({50, 15, 1, 1}));
    control->SetFlags(true, kQVObjectFlagVisible);
    control->SetFlags(true, kQVObjectFlagDisabled);
    EXPECT_EQ(control->FindControlAt(50, 15), nullptr) << "disabled in the browse tool";

    // The fields start with leftover values to show what FillThemeInfo replaces: the type stays 7
    // as the caller's choice, while the part, the state, the data pointer and the control are
    // filled in.
    QVThemeDrawInfo info = {7, 0x20, 0, 3, 1, &info, nullptr};
    control->FillThemeInfo(info);
    EXPECT_EQ(info.type, 7u);
    // A disabled control gives state 1.
    EXPECT_EQ(info.state, 1u);
    EXPECT_EQ(info.part, 0u);
    EXPECT_EQ(info.data, nullptr);
    EXPECT_EQ(info.control, control);
    control->SetFlags(false, kQVObjectFlagDisabled);
    control->SetStateFlags(true, kQVControlStatePressed);
    // The pressed look needs both the pressed bit and the mouse inside the control. At 50,15 the
    // state is 2; at 0,0 it falls to 0 although the bit is still set.
    control->SetMousePosition(50, 15);
    control->FillThemeInfo(info);
    EXPECT_EQ(info.state, 2u);
    control->SetMousePosition(0, 0);
    control->FillThemeInfo(info);
    EXPECT_EQ(info.state, 0u);
}

// Binds the property helpers to one button named "b". Set answers with an empty string on success
// and with "error" and the number on failure.
class ControlPropertyTest : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function, so without this check
        // Add would run on a fixture that was not made.
        if (HasFatalFailure()) return;
        control = Add("b");
    }

    std::string Get(uint32_t property, bool effective = false) {
        // The qualified name is needed, since the Get declared here hides the one of the base.
        return CardTest::Get(control, property, 0, effective);
    }
    std::string Set(uint32_t property, const char* text) {
        return CardTest::Set(control, property, text);
    }

    Recorded<QVButton>* control = nullptr;
};

TEST_F(ControlPropertyTest, Margins) {
    // The rows run in order on the same control, so a failed set has to leave the margins of the
    // row before: after "1,2,3" they are still 2,4,6,8. Four equal margins read back as a single
    // number.
    struct Case {
        const char* text;
        const char* error;
        const char* margins;
        int16_t left, top, right, bottom;
    } cases[] = {
        {"8", "", "8", 8, 8, 8, 8},
        {"2,4,6,8", "", "2,4,6,8", 2, 4, 6, 8},
        {"1,2,3", "error 351", "2,4,6,8", 2, 4, 6, 8},
        {"5,5,5,5", "", "5", 5, 5, 5, 5},
        {"-3", "", "-3", -3, -3, -3, -3},
        {"wide", "error 351", "-3", -3, -3, -3, -3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Set(kQVPropertyMargins, c.text), c.error) << c.text;
        EXPECT_EQ(Get(kQVPropertyMargins), c.margins) << c.text;
        EXPECT_EQ(control->GetLeftMargin(), c.left) << c.text;
        EXPECT_EQ(control->GetTopMargin(), c.top) << c.text;
        EXPECT_EQ(control->GetRightMargin(), c.right) << c.text;
        EXPECT_EQ(control->GetBottomMargin(), c.bottom) << c.text;
    }
    EXPECT_EQ(Set(kQVPropertyTopMargin, "9"), "");
    EXPECT_EQ(Get(kQVPropertyTopMargin), "9");
    // Setting one side leaves the other three at -3, and as the sides now differ all four are
    // listed.
    EXPECT_EQ(Get(kQVPropertyMargins), "-3,9,-3,-3");
    // The number is well formed but above 32767, so the error differs from the 351 for text that
    // is no margin list.
    EXPECT_EQ(Set(kQVPropertyLeftMargin, "40000"), "error 453") << "out of 16 bits";
}

TEST_F(ControlPropertyTest, ToolTipsFollowTheHover) {
    EXPECT_EQ(Get(kQVPropertyToolTip), "");
    EXPECT_EQ(Set(kQVPropertyToolTip, "Press me"), "");
    EXPECT_EQ(Get(kQVPropertyToolTip), "Press me");
    // There is one tooltip for all controls, so its text has to follow whichever control is
    // hovered.
    QVTooltip* tip = QVTooltipGet();
    ASSERT_NE(tip, nullptr);
    // Only the hovered control's tip shows.
    EXPECT_TRUE(QVStringIsEqualToCString(tip->GetText(), "", kQVStringCompareExact));
    card->Open();
    control->Enter();
    EXPECT_TRUE(QVStringIsEqualToCString(tip->GetText(), "Press me", kQVStringCompareExact));
    // The control is still hovered, so setting the property has to change the visible tip at once
    // as well.
    EXPECT_EQ(Set(kQVPropertyToolTip, "Changed"), "");
    EXPECT_TRUE(QVStringIsEqualToCString(tip->GetText(), "Changed", kQVStringCompareExact));

    // The UTF-16 form reads and sets the same text, without touching the visible tip.
    QVExecContext context;
    QVExecValue value;
    ASSERT_TRUE(control->GetProperty(context, 0, kQVPropertyUnicodeToolTip, nullptr, false, value));
    ASSERT_EQ(value.kind, kQVExecValueKindDataRef);
    // "Changed" has 7 characters of 2 bytes each, which makes 14.
    EXPECT_EQ(QVDataGetLength(value.dataref_value), 14u);
    // The value read holds a reference to the data, which the caller has to release.
    QVExecValueRelease(value);
    const char16_t units[] = u"\u00e9t\u00e9";
    QVExecValue data = QVExecValueEmpty();
    // Three UTF-16 units make 6 bytes. The kind is set only after the data exists, so the value
    // does not claim data that could not be made.
    ASSERT_TRUE(QVDataCreateWithBytes(units, 6, data.dataref_value));
    data.kind = kQVExecValueKindDataRef;
    EXPECT_TRUE(control->SetProperty(context, 0, kQVPropertyUnicodeToolTip, nullptr, false, data));
    EXPECT_EQ(QVStringGetLength(control->GetToolTip()), 3u);
    EXPECT_EQ(QVStringGetCharAtIndex(control->GetToolTip(), 0), u'\u00e9');
    EXPECT_TRUE(QVStringIsEqualToCString(tip->GetText(), "Changed", kQVStringCompareExact));
}

TEST_F(ControlPropertyTest, LayerClipAndMode) {
    EXPECT_EQ(Get(kQVPropertyLayerClipRect), "");
    EXPECT_EQ(Set(kQVPropertyLayerClipRect, "1,2,30,40"), "");
    EXPECT_TRUE(control->HasLayerClip());
    EXPECT_EQ(Get(kQVPropertyLayerClipRect), "1,2,30,40");
    // Empty text removes the clip instead of setting an empty rectangle, and no clip reads back as
    // empty text.
    EXPECT_EQ(Set(kQVPropertyLayerClipRect, ""), "");
    EXPECT_FALSE(control->HasLayerClip());
    EXPECT_EQ(Get(kQVPropertyLayerClipRect), "");

    EXPECT_EQ(Get(kQVPropertyLayerMode), "static");
    for (const char* mode : {"dynamic", "scrolling", "container", "static"}) {
        EXPECT_EQ(Set(kQVPropertyLayerMode, mode), "") << mode;
        EXPECT_EQ(Get(kQVPropertyLayerMode), mode);
        // Nothing is rendered through a tile cache yet.
        EXPECT_EQ(Get(kQVPropertyLayerMode, true), "static");
    }
    // An unknown name is an error and leaves the mode as it was, here "static" from the last
    // round.
    EXPECT_NE(Set(kQVPropertyLayerMode, "floating"), "");
    EXPECT_EQ(Get(kQVPropertyLayerMode), "static");
}

// Without effects every effect reads empty and a value that is no array removes nothing; a
// whole effect set from an array makes the record and a drop shadow grows the drawn area.
TEST_F(ControlPropertyTest, EffectsMadeFromAnArrayAndRemoved) {
    for (uint32_t effect : {kQVPropertyDropShadow, kQVPropertyOuterGlow, kQVPropertyInnerGlow,
                            kQVPropertyColorOverlay, kQVPropertyInnerShadow}) {
        EXPECT_EQ(Get(effect), "") << effect;
        // Text is accepted without an error, but it must not create an effects record just to
        // remove an effect from it.
        EXPECT_EQ(Set(effect, "x"), "") << effect;
        EXPECT_EQ(control->GetEffects(), nullptr);
    }
    control->SetRect(QVRectangle{0, 0, 100, 100});
    // Measured before the shadow exists, as the size to compare with and to return to.
    QVRectangle plain = control->GetDrawnRect();
    QVExecContext context;
    QVAutoRef<QVArrayRef> shadow;
    ASSERT_TRUE(QVArrayCreateMutable(shadow.Out()));
    ASSERT_TRUE(QVArrayStoreValue(shadow, false, QVNAME("size"), QVSTR("9")));
    QVExecValue value = QVExecValueEmpty();
    value.kind = kQVExecValueKindArrayRef;
    // The value gets a reference of its own beside the one that shadow holds.
    value.arrayref_value = QVArrayRef(QVValueRetain(shadow.Get()));
    ASSERT_TRUE(control->SetProperty(context, 0, kQVPropertyDropShadow, nullptr, false, value));
    ASSERT_NE(control->GetEffects(), nullptr);
    EXPECT_FALSE(QVBitmapEffectsStayInside(control->GetEffects()));
    QVRectangle grown = control->GetDrawnRect();
    // The shadow reaches past the left edge as well, so the drawn area has to start further left
    // and also be wider than the plain one.
    EXPECT_LT(grown.x, plain.x);
    EXPECT_GT(grown.width, plain.width);
    EXPECT_EQ(Set(kQVPropertyDropShadow, ""), "");
    // Removing the only effect drops the whole record, and not just its one entry.
    EXPECT_EQ(control->GetEffects(), nullptr);
    EXPECT_EQ(control->GetDrawnRect().width, plain.width);
    // The error list is global, so it is emptied here to keep this test's entries from the next
    // one.
    gQVExecErrors->Clear();
}

TEST_F(ControlPropertyTest, EffectRowsAndTheBaseRows) {
    // A button's own rows, then the control's, then the base object's.
    const QVPropertyTable* table = control->GetPropertyTable();
    EXPECT_EQ(table, &kQVButtonPropertyTable);
    // An ASSERT, because the next line reads through this parent.
    ASSERT_EQ(table->parent, &kQVControlPropertyTable);
    EXPECT_EQ(table->parent->parent, &kQVObjectPropertyTable);
    // Each effect answers the arrayed and the plain form.
    for (uint32_t effect : {kQVPropertyDropShadow, kQVPropertyInnerShadow}) {
        // The fourth argument asks for the arrayed form. The two lookups differ in nothing else
        // and must find separate entries.
        const QVPropertyEntry* arrayed = QVPropertyTableFindEntry(table, effect, false, true, 0);
        const QVPropertyEntry* plain = QVPropertyTableFindEntry(table, effect, false, false, 0);
        ASSERT_NE(arrayed, nullptr);
        ASSERT_NE(plain, nullptr);
        EXPECT_NE(arrayed, plain);
    }
    // The base rows still answer through the parent.
    EXPECT_EQ(Get(kQVPropertyShortName), "b");
}

}  // namespace
