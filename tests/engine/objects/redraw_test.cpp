// Redraw requests, layer attributes, rendering through a tile cache, paint order, the screen
// lock with the deferred redraw, and drawing a card through a recording context.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/images/context.h"
#include "engine/images/tile_cache.h"
#include "engine/objects/deferred_actions.h"
#include "engine/objects/execution_globals.h"
#include "engine/objects/redraw.h"
#include "engine/objects/screen_lock.h"
#include "engine/platform/display.h"
#include "engine/script/layer_calls.h"
#include "engine/script/property_ids.h"
#include "tests/engine/objects/card_fixture.h"
#include "tests/engine/objects/watched_stack.h"

namespace {

// The text is x, y, width, height, so the last two numbers are extents and not the far corner.
// DeviceText writes the same form, which lets stack rectangles and tile cache regions be compared
// by eye.
std::string RectText(const QVRectangle& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) + "," +
           std::to_string(r.height);
}

std::string DeviceText(const QVGIntegerRectangle& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) + "," +
           std::to_string(r.height);
}

// No lines give an empty text, which is how the tests below say that nothing was requested.
std::string Join(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += (text.empty() ? "" : "; ") + line;
    return text;
}

// A tile cache that records every call and gives ids from 1 up to new layers.
class RecordingTileCache : public QVTileCache {
public:
    bool IsValid() const override { return true; }
    // The answer stays true until a test resets the field; rendering does not clear it.
    bool WasFlushed() const override { return flushed; }
    void RenderScenery(QVTileCacheLayer& x_layer) override { Layer("RenderScenery", x_layer); }
    void RenderSprite(QVTileCacheLayer& x_layer) override { Layer("RenderSprite", x_layer); }
    void UpdateScenery(uint32_t id, const QVGIntegerRectangle& region) override {
        calls.push_back("UpdateScenery " + std::to_string(id) + " " + DeviceText(region));
    }
    void InsertScenery(uint32_t id, const QVGIntegerRectangle& region) override {
        calls.push_back("InsertScenery " + std::to_string(id) + " " + DeviceText(region));
    }
    void ReshapeScenery(uint32_t id, const QVGIntegerRectangle& old_region,
                        const QVGIntegerRectangle& new_region) override {
        calls.push_back("ReshapeScenery " + std::to_string(id) + " " + DeviceText(old_region) +
                        " " + DeviceText(new_region));
    }
    void InvalidateSprite(uint32_t id) override {
        calls.push_back("InvalidateSprite " + std::to_string(id));
    }
    void InvalidateSpriteRect(uint32_t id, const QVGIntegerRectangle& region) override {
        calls.push_back("InvalidateSpriteRect " + std::to_string(id) + " " + DeviceText(region));
    }
    void ScrollSprite(uint32_t id, int32_t dx, int32_t dy) override {
        calls.push_back("ScrollSprite " + std::to_string(id) + " " + std::to_string(dx) + "," +
                        std::to_string(dy));
    }

    std::vector<std::string> calls;
    bool flushed = false;
    // The count never goes back, so a layer that was dropped and comes again is seen by its higher
    // id.
    uint32_t next_id = 1;

private:
    void Layer(const char* what, QVTileCacheLayer& x_layer) {
        // An id the caller brings along is kept and only 0 gets a new one. This is what lets a
        // test tell a layer kept from the last frame from one made afresh.
        if (x_layer.id == 0) x_layer.id = next_id++;
        // The context is read back as a QVObject pointer, so the renderer must have stored one of
        // that type.
        std::string name = x_layer.context != nullptr
                               ? ObjectName(static_cast<QVObject*>(x_layer.context))
                               : "(none)";
        calls.push_back(std::string(what) + " " + name + " " + std::to_string(x_layer.id) + " " +
                        DeviceText(x_layer.region));
    }
};

// A button whose drawing is recorded into the test's log.
class DrawnButton : public QVButton {
public:
    void Draw(QVContext& context, const QVRectangle& dirty, bool isolated, bool sprite) override {
        // A button that was not made through the fixture's Button has no log and draws silently.
        if (log != nullptr)
            log->push_back("Draw " + ObjectName(this) + " " + RectText(dirty) +
                           (isolated ? " isolated" : "") + (sprite ? " sprite" : ""));
        (void)context;
    }
    // Borrowed: the vector must live as long as the button may be drawn.
    std::vector<std::string>* log = nullptr;
};

// The hooks capture nothing, so they reach the running test through these two pointers. SetUp
// points the log at the test's own list, and TearDown clears both.
std::vector<std::string>* sDirtyLog = nullptr;
RecordingTileCache* sCache = nullptr;

// The stacks' redraw requests are logged, and their tile cache is the test's.
void WatchStacks() {
    WatchedStack::watch_redraw = [](const QVRectangle& rectangle) {
        if (sDirtyLog != nullptr) sDirtyLog->push_back(RectText(rectangle));
    };
    // The pointer is read when the stack asks, so a test puts the cache in or takes it away by
    // assigning sCache, with no need to set the hook again.
    WatchedStack::replace_tile_cache = [] { return static_cast<QVTileCache*>(sCache); };
}

// The user data must be the address of a vector of strings. The line is copied into it, so the
// context may reuse its buffer afterwards.
void RecordContextCall(void* user_data, const char* line) {
    static_cast<std::vector<std::string>*>(user_data)->push_back(line);
}

// Stack, card and redraw hooks are set up here for the tests below. A test usually builds its
// controls, opens the card, calls Clear to forget what that logged, makes one change and then
// compares the dirty list and the cache calls as text.
class RedrawTest : public CardTest {
protected:
    void SetUp() override {
        CardTest::SetUp();
        // A fatal failure in the base's SetUp only returns from that function. Without this check
        // the lines below would use a stack that may not exist.
        if (HasFatalFailure()) return;
        WatchStacks();
        sDirtyLog = &dirty;
        sCache = nullptr;
        // Stack and card have the same size, so a full redraw reads 0,0,400,300 in either.
        stack->ApplyRect({0, 0, 400, 300});
        card = AddCard(stack, "Card");
        card->SetSize(400, 300);
    }
    void TearDown() override {
        // The logs are members of the test and the hooks are not. The pointers go first, so that a
        // redraw asked for while the base takes the stacks down finds no list to write to.
        sDirtyLog = nullptr;
        sCache = nullptr;
        WatchedStack::Reset();
        // A test may have installed a service that lives on its own stack frame. Putting the usual
        // one back here also covers a test that a failed ASSERT ended early.
        if (QVDispatcherGet() != nullptr) QVDispatcherGet()->SetStackService(QVStacksGetService());
        // The lock count, the dirty mark and the pending bit are globals and would carry over into
        // the next test. Other pending actions are left alone.
        gQVScreenLockCount = 0;
        gQVScreenDirty = false;
        QVEnginePendingActions &= ~kQVEngineActionRedraw;
        CardTest::TearDown();
    }
    // The base makes its stacks through this, so they come as WatchedStack and the hooks apply to
    // them. The allocation does not throw: null becomes a false answer.
    bool CreateStack(QVStack*& r_stack) override {
        r_stack = new (std::nothrow) WatchedStack;
        return r_stack != nullptr;
    }

    // Without a card of its own the button goes on the fixture's card. Its drawing goes to a
    // separate list, so it never mixes with the dirty rectangles.
    DrawnButton* Button(const char* name, QVRectangle rect, QVCard* on = nullptr) {
        auto button = Place(on != nullptr ? on : card, new DrawnButton, name);
        button->ApplyRect(rect);
        button->log = &drawing;
        return button;
    }

    // The control renders as the hint says, with the layer id.
    static void MakeLayer(QVControl* control, uint8_t hint, uint32_t id) {
        control->SetLayerModeHint(hint);
        control->ComputeLayerAttributes(true);
        control->SetLayerId(id);
    }

    // Neither the drawing list nor the cache's next id is reset, so ids run on through a whole
    // test.
    void Clear() {
        dirty.clear();
        cache.calls.clear();
    }

    QVCard* card = nullptr;
    std::vector<std::string> dirty;
    std::vector<std::string> drawing;
    RecordingTileCache cache;
};

// ---- Layer attributes ------------------------------------------------------------------------

TEST_F(RedrawTest, LayerModesFromHintsKindsAndLooks) {
    constexpr uint32_t kBorder = 0x20;
    constexpr uint32_t kOpaque = 0x40;
    constexpr uint32_t kVerticalScrollbar = 0x800000;
    constexpr uint32_t kShowIcon = 0x20000;
    // The fields up to focus_border go in, the last three must come out. Among these rows
    // scrolling holds only for a group without border and scrollbar: with kBorder or
    // kVerticalScrollbar the same hint gives a dynamic layer, and a button asked to scroll becomes
    // dynamic as well.
    struct Case {
        const char* kind;
        uint8_t hint;
        uint8_t ink;
        uint32_t flags;
        bool focus_border;
        uint8_t mode;
        bool sprite;
        bool opaque;
    } cases[] = {
        {"button", kQVLayerModeStatic, 3, 0, true, kQVLayerModeStatic, false, false},
        {"button", kQVLayerModeStatic, 29, 0, true, kQVLayerModeStatic, false, false},
        // Any other ink needs a surface of its own.
        {"button", kQVLayerModeStatic, 7, 0, true, kQVLayerModeDynamic, true, false},
        {"button", kQVLayerModeDynamic, 3, 0, true, kQVLayerModeDynamic, true, false},
        {"button", kQVLayerModeScrolling, 3, kShowIcon, false, kQVLayerModeDynamic, true, false},
        // Only groups are containers.
        {"button", kQVLayerModeContainer, 3, kShowIcon, false, kQVLayerModeStatic, false, false},
        {"group", kQVLayerModeScrolling, 3, 0, true, kQVLayerModeScrolling, true, false},
        {"group", kQVLayerModeScrolling, 3, kBorder, true, kQVLayerModeDynamic, true, false},
        {"group", kQVLayerModeScrolling, 3, kVerticalScrollbar, true, kQVLayerModeDynamic, true,
         false},
        {"group", kQVLayerModeContainer, 3, 0, true, kQVLayerModeContainer, false, false},
        // An opaque group is scenery, even when asked to be a container.
        {"group", kQVLayerModeContainer, 3, kOpaque, true, kQVLayerModeStatic, false, true},
        {"group", kQVLayerModeStatic, 3, kOpaque | kBorder, true, kQVLayerModeStatic, false, false},
        {"field", kQVLayerModeStatic, 3, kOpaque, false, kQVLayerModeStatic, false, true},
        // A field's focus border or border keeps it from covering its area.
        {"field", kQVLayerModeStatic, 3, kOpaque, true, kQVLayerModeStatic, false, false},
        {"field", kQVLayerModeStatic, 3, kOpaque | kBorder, false, kQVLayerModeStatic, false,
         false},
        // A hint beyond the four computes nothing.
        {"button", 5, 3, 0, true, kQVLayerModeStatic, false, false},
    };
    for (const Case& c : cases) {
        // The branches make pointers to different classes, which the conditional operator cannot
        // join by itself, hence the casts to the common base.
        QVControl* control = std::string(c.kind) == "button" ? static_cast<QVControl*>(new QVButton)
                             : std::string(c.kind) == "group" ? static_cast<QVControl*>(new QVGroup)
                                                              : new QVField;
        std::string label = std::string(c.kind) + " hint " + std::to_string(c.hint) + " ink " +
                            std::to_string(c.ink) + " flags " + std::to_string(c.flags);
        // A new control may start with some of these flags set. Clearing the four first makes the
        // row's flags the whole truth about them.
        control->SetFlags(false, kBorder | kOpaque | kVerticalScrollbar | kShowIcon);
        control->SetFlags(true, c.flags);
        // The flag hides the border, so the row's value goes in negated.
        control->SetExtraFlags(!c.focus_border, kQVObjectExtraHideFocusBorder);
        QVExecContext context;
        // The qualified name calls the QVObject version directly and passes by any override in a
        // control class.
        control->QVObject::SetInk(context, c.ink);
        control->SetLayerModeHint(c.hint);
        // Without commit the stored mode answers and stays to be worked out.
        control->ComputeLayerAttributes(false);
        EXPECT_TRUE(control->HasLayerChanged()) << label;
        EXPECT_EQ(control->ComputeLayerAttributes(true), c.mode) << label;
        EXPECT_EQ(control->IsLayerSprite(), c.sprite) << label;
        EXPECT_EQ(control->IsLayerOpaque(), c.opaque) << label;
        // A hint past the last of the four modes is not worked out even with commit, so the
        // control still counts as changed. For the others the commit clears the mark.
        EXPECT_EQ(control->HasLayerChanged(), c.hint > kQVLayerModeContainer) << label;
        // The control was never placed on a card, so the test still owns it.
        delete control;
    }
}

// ---- Redraw requests -------------------------------------------------------------------------

TEST_F(RedrawTest, RequestsEndInDirtyRectanglesAndTileCacheCalls) {
    // In the rows scenery gets id 4 and a sprite gets id 2, so the id in an expected call also
    // tells which branch was taken.
    enum Layer { kNoCache, kScenery, kSprite };
    struct Case {
        const char* name;
        bool open;
        bool visible;
        Layer layer;
        // A plain function pointer is enough because the lambdas capture nothing; the control is
        // all they need.
        void (*request)(QVControl*);
        const char* dirty;
        const char* cache;
    } cases[] = {
        {"closed", false, true, kScenery, [](QVControl* c) { c->RedrawAll(); }, "", ""},
        {"hidden", true, false, kNoCache, [](QVControl* c) { c->RedrawAll(); }, "", ""},
        {"all", true, true, kNoCache, [](QVControl* c) { c->RedrawAll(); }, "10,10,100,50", ""},
        {"all scenery", true, true, kScenery, [](QVControl* c) { c->RedrawAll(); }, "10,10,100,50",
         "UpdateScenery 4 10,10,100,50"},
        // A hidden sprite is still told, so that it disappears; nothing is marked.
        {"all hidden sprite", true, false, kSprite, [](QVControl* c) { c->RedrawAll(); }, "",
         "InvalidateSpriteRect 2 0,0,100,50"},
        {"rect sprite", true, true, kSprite,
         [](QVControl* c) {
             // The stack gets the rectangle as given. The sprite gets it in its own coordinates,
             // counted from the button's corner at 10,10: 30 - 10 = 20 and 20 - 10 = 10.
             c->RedrawRect({30, 20, 5, 5});
         },
         "30,20,5,5", "InvalidateSpriteRect 2 20,10,5,5"},
        {"moved sprite", true, true, kSprite,
         [](QVControl* c) {
             // The size stays the same, so the surface can be shown at the new place as it is. The
             // stack redraws both areas and the cache hears nothing.
             c->SetRectAndRedraw({60, 10, 100, 50}, false);
         },
         "10,10,100,50; 60,10,100,50", ""},
        {"resized sprite", true, true, kSprite,
         [](QVControl* c) {
             // A new size makes the drawn surface useless, so its whole old area of 100 by 50 is
             // invalidated.
             c->SetRectAndRedraw({10, 10, 120, 50}, false);
         },
         "10,10,100,50; 10,10,120,50", "InvalidateSpriteRect 2 0,0,100,50"},
        {"moved scenery", true, true, kScenery,
         [](QVControl* c) {
             // Scenery is drawn into shared tiles, so the cache needs the area left as well as the
             // area entered.
             c->SetRectAndRedraw({60, 10, 100, 50}, false);
         },
         "10,10,100,50; 60,10,100,50", "ReshapeScenery 4 10,10,100,50 60,10,100,50"},
        {"same rect", true, true, kScenery,
         [](QVControl* c) {
             c->SetRectAndRedraw({10, 10, 100, 50}, false);
         },
         "", ""},
        {"margin", true, true, kNoCache, [](QVControl* c) { c->RedrawWithMargin(2); },
         "8,8,104,54; 10,10,100,50", ""},
        {"old rect", true, true, kNoCache,
         [](QVControl* c) {
             // The argument is the place the control has left; its present rectangle is marked
             // after it.
             c->RedrawOldRect({0, 0, 5, 5});
         },
         "0,0,5,5; 10,10,100,50", ""},
        {"new rect", true, true, kScenery,
         [](QVControl* c) {
             // Here it is the other way round: the control still has its old rectangle, and the
             // argument is the one to come.
             c->RedrawForNewRect({10, 10, 100, 80}, false);
         },
         "10,10,100,50; 10,10,100,80", "ReshapeScenery 4 10,10,100,50 10,10,100,80"},
        {"content", true, true, kScenery, [](QVControl* c) { c->RedrawContent(); }, "10,10,100,50",
         "UpdateScenery 4 10,10,100,50"},
        // Selection handles: the old and new handle areas on the card's foreground layer.
        {"selected move", true, true, kNoCache,
         [](QVControl* c) {
             // Handles reach 5 beyond the control on every side: 10,10,100,50 gives 5,5,110,60,
             // and the moved button gives 15,5,110,60. Both handle areas are marked before the
             // button's own two.
             c->SetStateFlags(true, kQVObjectStateSelected);
             c->SetRectAndRedraw({20, 10, 100, 50}, false);
         },
         "5,5,110,60; 15,5,110,60; 10,10,100,50; 20,10,100,50", ""},
    };
    for (const Case& c : cases) {
        // A card for each row keeps flags, layer ids and selection from carrying over to the next.
        QVCard* on = AddCard(stack);
        on->SetSize(400, 300);
        DrawnButton* button = Button("B", {10, 10, 100, 50}, on);
        if (c.open) on->Open();
        button->SetFlags(c.visible, kQVObjectFlagVisible);
        // The cache comes in after the card is built and opened, so nothing from the setup is sent
        // to it.
        sCache = c.layer == kNoCache ? nullptr : &cache;
        if (c.layer == kScenery) MakeLayer(button, kQVLayerModeStatic, 4);
        if (c.layer == kSprite) MakeLayer(button, kQVLayerModeDynamic, 2);
        // Opening and changing flags may have logged something. What counts starts with the
        // request.
        Clear();
        c.request(button);
        EXPECT_EQ(Join(dirty), c.dirty) << c.name;
        EXPECT_EQ(Join(cache.calls), c.cache) << c.name;
        on->Close();
    }
}

TEST_F(RedrawTest, AGroupClipsAndScrollsItsChildren) {
    auto group = Place(card, new QVGroup, "G");
    auto child = PlaceIn(group, new DrawnButton, "b", stack);
    // The group is placed first: its children follow a move.
    group->ApplyRect({0, 0, 50, 50});
    child->ApplyRect({40, 40, 30, 30});
    // A border would make the group's layer dynamic instead of scrolling, and the second half of
    // the test needs it to scroll.
    group->SetFlags(false, kQVObjectFlagShowBorder | kQVObjectFlagOpaque);
    // Only a group that keeps its place cuts a child: another fits it when it opens.
    group->SetFlags(true, kQVObjectFlagLockLocation);
    card->Open();
    Clear();
    // The child runs from 40 to 70 both ways and the group ends at 50, so 10 by 10 of it is left
    // to redraw.
    child->RedrawAll();
    EXPECT_EQ(Join(dirty), "40,40,10,10");

    // A scrolling group's sprite takes the child's area in its own coordinates, which start at
    // the content's box: the child's grown by the margins of 4.
    sCache = &cache;
    MakeLayer(group, kQVLayerModeScrolling, 7);
    Clear();
    // The content's box starts at 40 - 4 = 36, so the child lies at 4,4 in it. The cache gets the
    // full 30 by 30, since the hidden part can scroll into view; the stack still gets the visible
    // 10 by 10.
    child->RedrawAll();
    EXPECT_EQ(Join(cache.calls), "InvalidateSpriteRect 7 4,4,30,30");
    EXPECT_EQ(Join(dirty), "40,40,10,10");
    Clear();
    group->ScrollLayer(5, -3);
    EXPECT_EQ(Join(cache.calls), "ScrollSprite 7 5,-3");
}

TEST_F(RedrawTest, VisibilityChangesRedrawTheAreaOnce) {
    DrawnButton* button = Button("B", {10, 10, 100, 50});
    card->Open();
    Clear();
    EXPECT_EQ(Set(button, kQVPropertyVisible, "false"), "");
    EXPECT_EQ(Join(dirty), "10,10,100,50");
    Clear();
    // Setting the value it already has is no change, so nothing may be marked.
    EXPECT_EQ(Set(button, kQVPropertyVisible, "false"), "");
    EXPECT_EQ(Join(dirty), "");
    EXPECT_EQ(Set(button, kQVPropertyVisible, "true"), "");
    EXPECT_EQ(Join(dirty), "10,10,100,50");
    // A selected control's handles go with it.
    button->SetStateFlags(true, kQVObjectStateSelected);
    Clear();
    // Hiding marks the button first and then its handles, 5 wider on every side. A move, in the
    // table above, marks the handles first.
    EXPECT_EQ(Set(button, kQVPropertyVisible, "false"), "");
    EXPECT_EQ(Join(dirty), "10,10,100,50; 5,5,110,60");
    EXPECT_EQ(Set(button, kQVPropertyVisible, "true"), "");
    // The selection is taken off so that the last check sees the button's area without handles.
    button->SetStateFlags(false, kQVObjectStateSelected);
    // A property setter reaches the request too.
    Clear();
    EXPECT_EQ(Set(button, kQVPropertyShowBorder, "false"), "");
    EXPECT_EQ(Join(dirty), "10,10,100,50");
}

// ---- Layer order and rendering ---------------------------------------------------------------

TEST_F(RedrawTest, PaintOrderWalksThroughGroups) {
    DrawnButton* a = Button("A", {0, 0, 10, 10});
    auto group = Place(card, new QVGroup, "G");
    auto g1 = PlaceIn(group, new QVButton, "g1", stack);
    auto g2 = PlaceIn(group, new QVButton, "g2", stack);
    DrawnButton* c = Button("C", {0, 0, 10, 10});
    // The walk is A, G, g1, g2, C: a group comes before its children, and after its last child the
    // walk goes on with the group's next sibling. Backwards from C it must therefore enter the
    // group at g2 and not stop at G.
    struct Case {
        QVControl* control;
        const char* previous;
        const char* next;
    } cases[] = {
        {a, "(none)", "G"}, {group, "A", "g1"},  {g1, "G", "g2"},
        {g2, "g1", "C"},    {c, "g2", "(none)"},
    };
    for (const Case& row : cases) {
        EXPECT_EQ(Name(row.control->PreviousInPaintOrder()), row.previous) << Name(row.control);
        EXPECT_EQ(Name(row.control->NextInPaintOrder()), row.next) << Name(row.control);
    }
    EXPECT_EQ(Name(group->GetTopmostDescendant()), "g2");
    // A control without children is its own topmost descendant.
    EXPECT_EQ(Name(c->GetTopmostDescendant()), "C");
}

TEST_F(RedrawTest, RenderingKeepsIdsAndDropsWhatIsNoLongerShown) {
    sCache = &cache;
    // With this setting hidden controls stay out of the frame. The test hides B further down and
    // expects its layer to go.
    stack->SetShowInvisiblesSetting(2);
    DrawnButton* a = Button("A", {0, 0, 10, 10});
    DrawnButton* b = Button("B", {20, 0, 10, 10});
    b->SetLayerModeHint(kQVLayerModeDynamic);
    card->Open();
    // The cache hands out ids in the order of the calls, so the numbers 1 to 4 below also record
    // the order from front to back.
    card->RenderLayers();
    // Front to back: the card's foreground, the controls from the top down, the background.
    EXPECT_EQ(Join(cache.calls),
              "RenderScenery Card 1 0,0,400,300; RenderSprite B 2 20,0,10,10; "
              "RenderScenery A 3 0,0,10,10; RenderScenery Card 4 0,0,400,300");
    EXPECT_EQ(b->GetLayerId(), 2u);
    EXPECT_EQ(card->GetForegroundLayerId(), 1u);
    EXPECT_EQ(card->GetBackgroundLayerId(), 4u);

    // The ids stay from frame to frame.
    cache.calls.clear();
    card->RenderLayers();
    EXPECT_EQ(Join(cache.calls),
              "RenderScenery Card 1 0,0,400,300; RenderSprite B 2 20,0,10,10; "
              "RenderScenery A 3 0,0,10,10; RenderScenery Card 4 0,0,400,300");

    // A sprite that only moves invalidates no tile.
    Clear();
    b->SetRectAndRedraw({30, 0, 10, 10}, false);
    EXPECT_EQ(Join(cache.calls), "");

    // Hidden, the sprite is dropped; shown again it gets a new surface.
    EXPECT_EQ(Set(b, kQVPropertyVisible, "false"), "");
    // Cleared after the property is set, so the InvalidateSprite looked for below must come from
    // rendering the frame.
    cache.calls.clear();
    card->RenderLayers();
    EXPECT_EQ(b->GetLayerId(), 0u);
    EXPECT_NE(Join(cache.calls).find("InvalidateSprite 2"), std::string::npos);
    EXPECT_EQ(Set(b, kQVPropertyVisible, "true"), "");
    card->RenderLayers();
    // Ids 1 to 4 are taken, so 5 shows that B got a new layer and not its old one back.
    EXPECT_EQ(b->GetLayerId(), 5u);

    // After a flush every id starts again.
    cache.flushed = true;
    cache.calls.clear();
    card->RenderLayers();
    // B had 5 and A had 3. New numbers for both show that the old ids were not carried over the
    // flush, and B, being in front, is numbered first.
    EXPECT_EQ(b->GetLayerId(), 6u);
    EXPECT_EQ(a->GetLayerId(), 7u);
}

TEST_F(RedrawTest, LayerOrderChangesTellTheTileCache) {
    sCache = &cache;
    DrawnButton* a = Button("A", {0, 0, 10, 10});
    DrawnButton* b = Button("B", {20, 0, 10, 10});
    card->Open();
    card->RenderLayers();
    // The calls expected below name these ids, so the test ends here if the first frame gave
    // others. The card's foreground took 1, and B lies above A.
    ASSERT_EQ(a->GetLayerId(), 3u);
    ASSERT_EQ(b->GetLayerId(), 2u);

    // A new scenery control between two others borrows the id of the layer below.
    Clear();
    // This button is built by hand because it must go between two others. It therefore needs its
    // own name, an id from the stack, and a rectangle before it is inserted.
    auto inserted = new DrawnButton;
    inserted->ApplyRect({5, 5, 10, 10});
    EXPECT_TRUE(inserted->SetNameCString("I"));
    inserted->SetId(stack->AllocateObjectId());
    // B is the sibling it goes in front of in the child order, which places it right above A,
    // whose id 3 it then shares.
    card->InsertChild(inserted, b);
    EXPECT_EQ(Join(cache.calls), "InsertScenery 3 5,5,10,10");
    EXPECT_EQ(inserted->GetLayerId(), 3u);
    EXPECT_EQ(Join(dirty), "5,5,10,10");

    // Removing a scenery control drops its tiles; removing the last sprite leaves none behind.
    Clear();
    card->RemoveChild(inserted);
    EXPECT_EQ(Join(cache.calls), "UpdateScenery 3 5,5,10,10");
    EXPECT_EQ(inserted->GetLayerId(), 0u);
    // Taking a child off the card does not delete it, so the test has to.
    delete inserted;

    b->SetLayerModeHint(kQVLayerModeDynamic);
    // The frame is needed for the new hint to count: it turns B from scenery into a sprite with an
    // id of its own.
    card->RenderLayers();
    // The id is read and not written out, as it depends on how many layers the earlier frames
    // numbered.
    uint32_t sprite = b->GetLayerId();
    Clear();
    card->RemoveChild(b);
    EXPECT_EQ(Join(cache.calls), "InvalidateSprite " + std::to_string(sprite));
    EXPECT_EQ(b->GetLayerId(), 0u);
    cache.calls.clear();
    card->RenderLayers();
    // B was the only sprite, so one left in this frame would be a layer without a control.
    EXPECT_EQ(Join(cache.calls).find("RenderSprite"), std::string::npos);
    delete b;
}

TEST_F(RedrawTest, AContainerHandsItsChildrenOverClippedToItself) {
    sCache = &cache;
    auto group = Place(card, new QVGroup, "G");
    auto inner = PlaceIn(group, new DrawnButton, "g1", stack);
    auto sprite = PlaceIn(group, new DrawnButton, "g2", stack);
    // The group is placed first: its children follow a move.
    group->ApplyRect({10, 10, 60, 30});
    // Children are placed in the card's coordinates, not the group's. This one sticks out of the
    // group to the left, above and below, the next to the right and above.
    inner->ApplyRect({0, 0, 40, 40});
    sprite->ApplyRect({50, 0, 40, 40});
    group->SetFlags(false, kQVObjectFlagShowBorder | kQVObjectFlagOpaque);
    // Kept in place: a group that fits its children cuts none of them.
    group->SetFlags(true, kQVObjectFlagLockLocation);
    group->SetLayerModeHint(kQVLayerModeContainer);
    sprite->SetLayerModeHint(kQVLayerModeDynamic);
    card->Open();
    // The group covers 10 to 70 across and 10 to 40 down. The scenery child at 0,0,40,40 is cut to
    // 10,10,30,30, while the sprite child hands over its full area.
    card->RenderLayers();
    // The group is no layer; each child is one, its visible part cut to the group.
    EXPECT_EQ(Join(cache.calls),
              "RenderScenery Card 1 0,0,400,300; RenderSprite g2 2 50,0,40,40; "
              "RenderScenery g1 3 10,10,30,30; RenderScenery Card 4 0,0,400,300");
    // An id of 0 means that the control has no layer in the tile cache.
    EXPECT_EQ(group->GetLayerId(), 0u);

    // A child of a container is its own top-level layer: a move reshapes its scenery.
    Clear();
    // The reshape carries the child's whole rectangles, not the parts cut to the group.
    inner->SetRectAndRedraw({5, 0, 40, 40}, false);
    EXPECT_EQ(Join(cache.calls), "ReshapeScenery 3 0,0,40,40 5,0,40,40");
}

TEST_F(RedrawTest, RemovingSceneryRelabelsTheLayersThatSharedIt) {
    sCache = &cache;
    DrawnButton* a = Button("A", {0, 0, 10, 10});
    DrawnButton* x = Button("X", {0, 0, 10, 10});
    DrawnButton* b = Button("B", {0, 0, 10, 10});
    DrawnButton* c = Button("C", {0, 0, 10, 10});
    card->Open();
    // The ids are set by hand and read 3, 5, 5, 6 from the bottom up. X and B share one, as
    // neighbours may after an insertion.
    MakeLayer(a, kQVLayerModeStatic, 3);
    MakeLayer(x, kQVLayerModeStatic, 5);
    MakeLayer(b, kQVLayerModeStatic, 5);
    MakeLayer(c, kQVLayerModeStatic, 6);
    Clear();
    card->RemoveChild(x);
    EXPECT_EQ(Join(cache.calls), "UpdateScenery 5 0,0,10,10");
    // With X gone, B takes over id 3 from A, the layer now below it. C shared nothing and keeps 6.
    EXPECT_EQ(b->GetLayerId(), 3u);
    EXPECT_EQ(c->GetLayerId(), 6u);
    delete x;
}

TEST_F(RedrawTest, HandlesAndInvisibleObjectsRedraw) {
    sCache = &cache;
    DrawnButton* button = Button("B", {10, 10, 20, 20});
    auto group = Place(card, new QVGroup, "G");
    auto child = PlaceIn(group, new DrawnButton, "g", stack);
    card->Open();
    // The frame gives the card's foreground layer id 1, the layer on which the handles are
    // expected below.
    card->RenderLayers();
    Clear();
    // Selecting draws handles on the card's foreground layer.
    button->Select();
    // The button at 10,10,20,20 grown by 5 on every side is 5,5,30,30. The cache and the stack are
    // both told.
    EXPECT_EQ(Join(cache.calls), "UpdateScenery 1 5,5,30,30");
    EXPECT_EQ(Join(dirty), "5,5,30,30");

    // Showing invisible objects redraws the stack once the answer changes.
    WatchedStack::replace_redraw_all = [](QVObject*) { sDirtyLog->push_back("all"); };
    Clear();
    stack->SetShowInvisiblesSetting(1);
    // The second call changes nothing, so a single "all" must be logged.
    stack->SetShowInvisiblesSetting(1);
    EXPECT_EQ(Join(dirty), "all");

    // Nothing in a hidden group is redrawn when it comes or goes.
    stack->SetShowInvisiblesSetting(2);
    group->SetFlags(false, kQVObjectFlagVisible);
    Clear();
    // The child's own visible flag is still set; the hidden group alone keeps it from being
    // marked.
    child->RedrawAfterVisibilityChange(child->GetDrawnRect());
    EXPECT_EQ(Join(dirty), "");
}

// An object asks its stack for a redraw; one without an owner asks the default stack. A blend
// level on a layer of its own redraws only where the control is drawn.
TEST_F(RedrawTest, ObjectsDirtyTheirStackAndBlendLevelsRedrawTheDrawnArea) {
    DrawnButton* button = Button("B", {10, 10, 20, 20});
    card->Open();
    Clear();
    button->DirtyStackRect({1, 2, 3, 4});
    EXPECT_EQ(Join(dirty), "1,2,3,4");

    // The handle is global, so it has to be cleared before the test ends. Clearing it also gives
    // the last case: with no owner and no default stack the request is dropped.
    QVObjectHandleAssign(gQVDefaultStack, stack);
    QVButton loose;
    Clear();
    loose.DirtyStackRect({5, 6, 7, 8});
    EXPECT_EQ(Join(dirty), "5,6,7,8");
    QVObjectHandleClear(gQVDefaultStack);
    Clear();
    loose.DirtyStackRect({5, 6, 7, 8});
    EXPECT_EQ(Join(dirty), "");

    QVExecContext context;
    MakeLayer(button, kQVLayerModeDynamic, 7);
    Clear();
    button->SetBlendLevel(context, 50);
    EXPECT_EQ(Join(dirty), RectText(button->GetDrawnRect()));
    Clear();
    // The level is the same as before, so no redraw follows.
    button->SetBlendLevel(context, 50);
    EXPECT_EQ(Join(dirty), "");
}

TEST_F(RedrawTest, DeviceRectanglesCoverTheMappedArea) {
    // Near edges round down and far edges round up, so partly covered pixels count. 1,1,3,3 scaled
    // by 1.5 runs from 1.5 to 6 and gives 1 with a width of 5. The negative one runs from -1.5 to
    // -0.5 and gives -2 to 0. An empty side empties the whole rectangle: 0 by 9 becomes 0 by 0.
    struct Case {
        QVRectangle rectangle;
        QVGAffineTransform transform;
        const char* device;
    } cases[] = {
        {{10, 20, 30, 40}, QVGAffineTransformMakeIdentity(), "10,20,30,40"},
        {{1, 1, 3, 3}, QVGAffineTransformMakeScale(1.5f, 1.5f), "1,1,5,5"},
        {{-3, 0, 2, 2}, QVGAffineTransformMakeScale(0.5f, 0.5f), "-2,0,2,1"},
        {{0, 0, 0, 9}, QVGAffineTransformMakeIdentity(), "0,0,0,0"},
        // The far edges stop at the largest 32-bit extent.
        {{-32768, 0, 65535, 1},
         QVGAffineTransformMakeScale(1e6f, 1.0f),
         "-2147483648,0,2147483647,1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DeviceText(QVRectToDeviceRect(c.rectangle, c.transform)), c.device)
            << RectText(c.rectangle);
}

TEST_F(RedrawTest, CardResizeMarksOnlyTheUncoveredStrips) {
    // When both sides grow, the right strip has the full new height and the bottom strip the full
    // new width, so they overlap in the corner. A smaller card uncovers nothing, but with a border
    // everything is redrawn, since the border moves.
    struct Case {
        uint16_t width;
        uint16_t height;
        bool border;
        const char* dirty;
    } cases[] = {
        {500, 300, false, "400,0,100,300"},
        {400, 350, false, "0,300,400,50"},
        {450, 320, false, "400,0,50,320; 0,300,450,20"},
        {300, 200, false, ""},
        {300, 200, true, "0,0,300,200"},
    };
    for (const Case& c : cases) {
        // Every row starts from 400 by 300 again; what this logs is dropped by the Clear below.
        card->SetSize(400, 300);
        card->SetFlags(c.border, kQVObjectFlagShowBorder);
        Clear();
        card->SetSizeAndRedraw(c.width, c.height);
        EXPECT_EQ(Join(dirty), c.dirty) << c.width << "x" << c.height;
        EXPECT_EQ(RectText(card->GetRect()),
                  "0,0," + std::to_string(c.width) + "," + std::to_string(c.height));
    }
}

// ---- Screen lock and the deferred redraw -----------------------------------------------------

std::vector<std::string>* sUpdateLog = nullptr;
// The stack service and the hooks below cannot capture anything, so they find the test's stacks
// through these.
QVObject* sStacks[2] = {nullptr, nullptr};
QVObject* sDeferred = nullptr;

// The open stacks are the test's two.
class TwoOpenStacks : public ForwardingStackService {
public:
    // Null asks for the first stack, and null is the answer after the second one.
    QVObject* NextOpenStack(QVObject* after) override {
        if (after == nullptr) return sStacks[0];
        return after == sStacks[0] ? sStacks[1] : nullptr;
    }
};

// The answer is true once for the waiting stack, which is then forgotten. As a true answer makes
// the push start over, a hook that kept saying true would never let it end.
bool TestReshow(QVObject* stack) {
    if (stack != sDeferred) return false;
    sUpdateLog->push_back("reshow " + ObjectName(stack));
    sDeferred = nullptr;
    return true;
}

void TestApplyUpdates(QVObject* stack) {
    sUpdateLog->push_back("apply " + ObjectName(stack));
}

TEST_F(RedrawTest, LocksNestAndTheSecondUnlockPushes) {
    std::vector<std::string> updates;
    sUpdateLog = &updates;
    QVStack* other = NewMainStack("Other");
    sStacks[0] = stack;
    sStacks[1] = other;
    TwoOpenStacks open_stacks;
    // The service is a local of this test and must be replaced before it goes out of scope.
    QVDispatcherGet()->SetStackService(&open_stacks);
    WatchedStack::replace_reshow = TestReshow;
    WatchedStack::replace_push = TestApplyUpdates;

    QVRedrawLockScreen();
    QVRedrawLockScreen();
    // While the screen is locked, the request just leaves its mark.
    QVRedrawRequestUpdate();
    EXPECT_TRUE(gQVScreenDirty);
    EXPECT_EQ(QVRedrawUnlockScreen(), 1u);
    // One lock is still held, so running the pending actions must push nothing.
    QVEngineRunPendingActions();
    EXPECT_EQ(Join(updates), "");
    EXPECT_EQ(QVRedrawUnlockScreen(), 0u);
    // An unlock without a lock stays at 0. If the count wrapped round, the screen would be locked
    // for good.
    EXPECT_EQ(QVRedrawUnlockScreen(), 0u);
    QVEngineRunPendingActions();
    EXPECT_EQ(Join(updates), "apply Main; apply Other");
    EXPECT_FALSE(gQVScreenDirty);

    // Clean, nothing runs; a window change that waited is made first and the push starts over.
    updates.clear();
    QVRedrawUpdateStacks();
    EXPECT_EQ(Join(updates), "");
    sDeferred = other;
    QVRedrawRequestUpdate();
    // Main is pushed first, then Other turns out to have a window change waiting. That is made,
    // and the walk begins again, which is why Main appears twice.
    QVEngineRunDeferredActions(kQVEngineActionRedraw);
    EXPECT_EQ(Join(updates), "apply Main; reshow Other; apply Main; apply Other");
    QVDispatcherGet()->SetStackService(QVStacksGetService());
    // The log is a local vector, and the hooks would write through this pointer without checking
    // it.
    sUpdateLog = nullptr;
}

TEST_F(RedrawTest, TheLockCountStopsAt65535) {
    // One lock more than the count can hold. If it wrapped to 0, the screen would count as
    // unlocked in the midst of the nesting.
    for (uint32_t i = 0; i < 65536; ++i)
        QVRedrawLockScreen();
    EXPECT_EQ(gQVScreenLockCount, 65535u);
    EXPECT_TRUE(QVRedrawIsScreenLocked());
    QVRedrawLockScreen();
    EXPECT_TRUE(QVRedrawIsScreenLocked());
    // Locks past the limit are not remembered: 65537 were asked for, yet 65534 unlocks leave 1 and
    // one more frees the screen.
    for (uint32_t i = 0; i < 65534; ++i)
        QVRedrawUnlockScreenWithEffect();
    EXPECT_TRUE(QVRedrawIsScreenLocked());
    EXPECT_EQ(QVRedrawUnlockScreenWithEffect(), 0u);
    EXPECT_FALSE(QVRedrawIsScreenLocked());
}

TEST_F(RedrawTest, TheLockIsSavedWithTheExecutionGlobals) {
    QVRedrawLockScreen();
    QVRedrawLockScreen();
    QVExecutionGlobals saved;
    saved.Save();
    // The reset gives the code that runs next an unlocked screen; Restore brings back both locks.
    QVExecutionGlobalsReset(false);
    EXPECT_EQ(gQVScreenLockCount, 0u);
    saved.Restore();
    EXPECT_EQ(gQVScreenLockCount, 2u);
    // Enabled and locked are separate answers: redrawing counts as enabled although two locks are
    // held.
    EXPECT_TRUE(QVRedrawIsEnabled());
}

TEST_F(RedrawTest, TheStackKeepsTheUpdateRegionOfItsWindow) {
    // The hooks go, so that requests reach the stack's own update region instead of the test's
    // list.
    WatchedStack::Reset();
    DrawnButton* button = Button("B", {10, 10, 100, 50});
    card->Open();
    // Without a window nothing waits.
    button->RedrawAll();
    EXPECT_EQ(stack->GetUpdateRegion(), nullptr);
    // An open stack with a window keeps what waits.
    QVWindow window;
    stack->SetWindow(&window);
    // The qualified call opens the stack as a plain object, past any opening of its own that the
    // stack class adds.
    stack->QVObject::Open();
    // The lock keeps the region waiting, so it can be looked at before it is pushed.
    QVRedrawLockScreen();
    button->RedrawAll();
    button->RedrawRect({200, 100, 10, 10});
    // The bounds run from the button's corner at 10,10 to the far corner of the small rectangle at
    // 210,110, which is 200 by 100.
    QVGIntegerRectangle bounds = QVGRegionGetBounds(stack->GetUpdateRegion());
    EXPECT_EQ(DeviceText(bounds), "10,10,200,100");
    EXPECT_TRUE(gQVScreenDirty);
    // Under the lock the screen is marked dirty, but no redraw is queued.
    EXPECT_EQ(QVEnginePendingActions & kQVEngineActionRedraw, 0u);
    // Called directly, this empties the region even though the lock is still held.
    stack->ApplyUpdates();
    EXPECT_TRUE(QVGRegionIsEmpty(stack->GetUpdateRegion()));
    stack->QVObject::Close();
    // The window is a local, so the stack must let go of it before the test returns.
    stack->SetWindow(nullptr);
}

// ---- Drawing ---------------------------------------------------------------------------------

// The calls that make a colour of an object's drawing index the foreground: the theme's colour
// for the index's property where there is one, else the fallback, and solid filling.
std::string ForegroundCalls(const QVObject* object, uint32_t property, QVColor fallback) {
    QVColor color = ThemeColorOr(object, property, false, fallback);
    return "SetForeground " + std::to_string(color.red) + "," + std::to_string(color.green) + "," +
           std::to_string(color.blue) + "; SetFillStyle 0; ";
}

// The border colours of a card that neither it nor its stack sets: its border and bottom edges
// black, its top edges white.
std::string BorderCalls(const QVObject* card) {
    return ForegroundCalls(card, 242, gQVDisplay->GetStandardColor(1));
}
std::string TopCalls(const QVObject* card) {
    return ForegroundCalls(card, 243, gQVDisplay->GetStandardColor(0));
}
std::string BottomCalls(const QVObject* card) {
    return ForegroundCalls(card, 244, gQVDisplay->GetStandardColor(1));
}

TEST_F(RedrawTest, CardDrawingOrder) {
    // Without the three-dimensional look the border is one DrawRect instead of four filled edges.
    card->SetFlags(true, kQVObjectFlagShowBorder);
    card->SetFlags(false, kQVObjectFlagThreeD);
    std::vector<std::string> calls;
    DrawnButton* a = Button("A", {10, 10, 50, 20});
    DrawnButton* hidden = Button("H", {100, 10, 50, 20});
    hidden->SetFlags(false, kQVObjectFlagVisible);
    DrawnButton* b = Button("B", {10, 100, 20, 20});
    b->SetStateFlags(true, kQVObjectStateSelected);
    // The buttons write into the list that the context records to, so their place among the
    // context's calls can be checked.
    a->log = hidden->log = b->log = &calls;
    card->Open();
    QVContext context(RecordContextCall, &calls);
    card->Draw(context, {0, 0, 400, 300});
    // The background (the display's background colour: neither card nor stack has one), each
    // shown control clipped to its area, the border, the handles.
    QVColor background = ThemeColorOr(card, 240, false, gQVDisplay->GetStandardColor(3));
    // H is hidden and must leave no trace, not even a Save. The handles are 8 wide and centred on
    // B's corners and edge middles: 10 - 4 = 6, 20 - 4 = 16 and 30 - 4 = 26 across, the same from
    // 96 down, with none in the middle. That makes eight.
    EXPECT_EQ(Join(calls),
              "SetForeground " + std::to_string(background.red) + "," +
                  std::to_string(background.green) + "," + std::to_string(background.blue) +
                  "; SetFillStyle 0; FillRect 0,0,400,300; "
                  "Save; SetOpacity 255; SetFunction 3; ClipToRect 10,10,50,20; "
                  "Draw A 10,10,50,20; Restore; "
                  "Save; SetOpacity 255; SetFunction 3; ClipToRect 10,100,20,20; "
                  "Draw B 10,100,20,20; Restore; "
                  "SetOpacity 255; SetFunction 3; "
                  "Save; ClipToRect 0,0,400,300; " +
                  BorderCalls(card) +
                  "SetLineAttributes 2,0,0,0; "
                  "DrawRect 0,0,400,300 inset; Restore; "
                  "SetOpacity 255; SetAntialias 1; SetFunction 3; SetLineAttributes 0,1,1,0; "
                  "SetForeground 0,0,0; SetDashes 0 4,4; DrawRect 10,100,20,20; "
                  "SetForeground 65535,65535,65535; SetDashes 4 4,4; DrawRect 10,100,20,20; "
                  "SetLineAttributes 0,0,1,2; SetForeground 0,0,0; FillArc 6,96,8,8 0,360; "
                  "FillArc 16,96,8,8 0,360; FillArc 26,96,8,8 0,360; FillArc 6,106,8,8 0,360; "
                  "FillArc 26,106,8,8 0,360; FillArc 6,116,8,8 0,360; FillArc 16,116,8,8 0,360; "
                  "FillArc 26,116,8,8 0,360; SetAntialias 0");

    // Only what the dirty area meets is drawn.
    calls.clear();
    // A is 10,10,50,20 and the dirty area ends at 40, so 30 of its width is left. B starts at 100
    // and is skipped.
    card->Draw(context, {0, 0, 40, 40});
    EXPECT_NE(Join(calls).find("ClipToRect 10,10,30,20; Draw A 10,10,30,20"), std::string::npos);
    EXPECT_EQ(Join(calls).find("Draw B"), std::string::npos);
}

TEST_F(RedrawTest, CardBorderForms) {
    // A small card keeps the edges easy to work out. With a border of 2 the inside is 2,2,16,6,
    // which is the dirty area of the row that draws nothing.
    card->SetSize(20, 10);
    card->SetFlags(true, kQVObjectFlagShowBorder);
    const std::string border = BorderCalls(card), top = TopCalls(card), bottom = BottomCalls(card);
    // A plain border of 3 is an outline of 1 and then two shaded rings, at 1 and 2 from the edge.
    // In a ring the top and left edges come before the bottom and right ones, so the latter win
    // where corners overlap. The dirty area changes the clip but not the rectangles drawn.
    struct Case {
        bool three_d;
        uint8_t width;
        QVRectangle dirty;
        std::string calls;
    } cases[] = {
        {false,
         2,
         {0, 0, 20, 10},
         "Save; ClipToRect 0,0,20,10; " + border +
             "SetLineAttributes 2,0,0,0; DrawRect 0,0,20,10 inset; Restore"},
        // Inside the border nothing is drawn.
        {false, 2, {2, 2, 16, 6}, ""},
        {true,
         1,
         {0, 0, 20, 10},
         "Save; ClipToRect 0,0,20,10; " + top + "FillRect 0,0,20,1; FillRect 0,0,1,10; " + bottom +
             "FillRect 0,9,20,1; FillRect 19,0,1,10; Restore"},
        {false,
         3,
         {0, 0, 5, 5},
         "Save; ClipToRect 0,0,5,5; " + border + "SetLineAttributes 1,0,0,0; " +
             "DrawRect 0,0,19,9 inset; " + top + "FillRect 1,1,18,1; FillRect 1,1,1,8; " + bottom +
             "FillRect 1,8,18,1; FillRect 18,1,1,8; " + top +
             "FillRect 2,2,16,1; FillRect 2,2,1,6; " + bottom +
             "FillRect 2,7,16,1; FillRect 17,2,1,6; Restore"},
    };
    for (const Case& c : cases) {
        card->SetFlags(c.three_d, kQVObjectFlagThreeD);
        QVExecContext exec;
        card->SetBorderWidth(exec, c.width);
        std::vector<std::string> calls;
        // A new context for every row, so that no drawing state is left from the one before.
        QVContext context(RecordContextCall, &calls);
        card->DrawBorder(context, c.dirty);
        EXPECT_EQ(Join(calls), c.calls) << c.three_d << " " << int(c.width);
    }
    // A context that takes no border gets none.
    std::vector<std::string> calls;
    QVContext context(RecordContextCall, &calls);
    context.SetKind(2);
    card->DrawBorder(context, {0, 0, 20, 10});
    EXPECT_EQ(Join(calls), "");
}

TEST_F(RedrawTest, FocusBorderFollowsTheLookAndFeel) {
    DrawnButton* button = Button("B", {10, 10, 50, 20});
    // Nobody sets a focus colour: the accent colour.
    const std::string focus = ForegroundCalls(button, 246, gQVAccentColor);
    // Look 5 has no focus border even when it is asked for. Look 1 draws it 2 outside the button:
    // 10 - 2 = 8 and 50 + 4 = 54. Look 4 draws it 1 outside: 9 and 52. The line is 2 wide in both.
    struct Case {
        uint32_t look;
        bool shown;
        std::string calls;
    } cases[] = {
        {5, true, ""},
        {1, false, ""},
        {1, true, focus + "SetLineAttributes 2,0,0,0; DrawRect 8,8,54,24 inset"},
        {4, true, focus + "SetLineAttributes 2,0,0,0; DrawRect 9,9,52,22 inset"},
    };
    // The look is global. The checks in the loop are not fatal, so the line that puts it back is
    // reached even when one fails.
    uint32_t saved = gQVLookAndFeel;
    for (const Case& c : cases) {
        gQVLookAndFeel = c.look;
        button->SetExtraFlags(!c.shown, kQVObjectExtraHideFocusBorder);
        std::vector<std::string> calls;
        QVContext context(RecordContextCall, &calls);
        button->DrawFocusBorder(context, {0, 0, 400, 300});
        EXPECT_EQ(Join(calls), c.calls) << c.look;
    }
    gQVLookAndFeel = saved;
}

TEST_F(RedrawTest, LayerCallbacksDrawInStackCoordinates) {
    DrawnButton* button = Button("B", {10, 10, 50, 20});
    button->SetLayerModeHint(kQVLayerModeDynamic);
    button->ComputeLayerAttributes(true);
    card->Open();
    QVGContextRef graphics = nullptr;
    ASSERT_TRUE(QVGContextCreate(100, 100, true, graphics));
    drawing.clear();
    // The scenery callback takes the dirty area in the card's coordinates: 0,0,30,30 cut to the
    // button at 10,10 leaves 20 by 20.
    EXPECT_TRUE(QVControl::SceneryLayerCallback(button, graphics, {0, 0, 30, 30}));
    // The sprite's own coordinates start at its area's corner.
    EXPECT_TRUE(QVControl::SpriteLayerCallback(button, graphics, {0, 0, 5, 5}));
    // The foreground callback must draw no button, so it adds nothing to the list.
    EXPECT_TRUE(QVCard::ForegroundLayerCallback(card, graphics, {0, 0, 30, 30}));
    QVGContextRelease(graphics);
    EXPECT_EQ(Join(drawing), "Draw B 10,10,20,20; Draw B 10,10,5,5 sprite");
}

}  // namespace
