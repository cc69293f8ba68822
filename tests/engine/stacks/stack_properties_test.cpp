// The stack's own properties: each row read and set with its text forms, the rules that tie
// rows together, and the stack's forms of the base setters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/exec/engine_settings.h"
#include "engine/objects/font.h"
#include "engine/script/property_ids.h"
#include "tests/engine/objects/card_fixture.h"

namespace {

// Sets a stack's properties as script text and checks what each reads back, or the error the set
// gives. The fixture builds a main stack with two cards afresh for each test, and most checks go
// through its set-then-read helper. A table of cases covers the rows that stand alone, while
// separate tests cover values that move other values: decorations and their booleans, size limits,
// ids, link colours, the tile cache, full screen and fonts. Card lists are also checked through
// direct calls that hand arrays to the caller. Within a test the order of sets matters, because
// the cases share one stack.
enum : uint32_t {
    kLockScreen = 35,
    kIcon = 474,
    kMinStackFileVersion = 144,
    kShowInvisibles = 159,
    kLinkColor = 174,
    kLinkHiliteColor = 175,
    kLinkVisitedColor = 176,
    kUnderlineLinks = 177,
    kName = 217,
    kId = 221,
    kNumber = 226,
    kFullscreen = 306,
    kFormatForPrinting = 371,
    kFullscreenMode = 307,
    kScaleFactor = 308,
    kCantDelete = 315,
    kCloseBox = 320,
    kDraggable = 321,
    kZoomBox = 323,
    kMinWidth = 324,
    kMinHeight = 325,
    kMaxWidth = 326,
    kMaxHeight = 327,
    kMainStack = 332,
    kSubstacks = 333,
    kBackgroundIds = 334,
    kBackgroundNames = 335,
    kCardIds = 336,
    kCardNames = 337,
    kMode = 347,
    kDecorations = 354,
    kMetal = 373,
    kMinimizeBox = 376,
    kScreen = 379,
    kCurrentCard = 383,
    kCompositorType = 385,
    kCompositorCacheLimit = 386,
    kCompositorTileSize = 387,
    kAcceleratedRendering = 389,
    kTitle = 497,
    kDeferScreenUpdates = 630,
    kDocumentFileName = 650,
};

// Gives x, y, width and height rather than the four edges, so {100, 100, 400, 300} becomes
// "100,100,400,300" and not "100,100,500,400".
std::string Describe(const QVRectangle& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) + "," +
           std::to_string(r.height);
}

class StackPropertiesTest : public CardTest {
protected:
    void SetUp() override {
        CardTest::SetUp();
        // A fatal assertion in the base set-up only leaves that function, so without this check
        // the lines below would go on with a half-built fixture.
        if (HasFatalFailure()) return;
        doc = NewMainStack("Doc");
        first = AddCard(doc, "first");
        second = AddCard(doc, "second");
        gQVExecErrors->Clear();
    }
    // Sets and reads back: the text read, or the error of the set.
    std::string SetGet(QVObject* object, uint32_t property, const char* text) {
        // The error text is held in a string of its own before the error list is cleared, so a
        // refused set can still be reported. Clearing on both paths keeps one case's error out of
        // the next.
        std::string set = Set(object, property, text);
        gQVExecErrors->Clear();
        if (!set.empty()) return set;
        return Get(object, property);
    }

    // Filled by SetUp for each test. The cards join the stack in the order first, second, and the
    // card lists are expected in that same order.
    QVStack* doc = nullptr;
    QVCard* first = nullptr;
    QVCard* second = nullptr;
};

// The cases run in order on one stack, so each starts from what the last one left. The read column
// holds either the text read back or the error of the set: "minimize" reads "title,minimize",
// while "title,wings" gives "error 556".
TEST_F(StackPropertiesTest, RowsTakeAndGiveTheirTextForms) {
    struct Case {
        const char* what;
        uint32_t property;
        const char* value;
        const char* read;
    } cases[] = {
        {"decorations list", kDecorations, "title,close", "title,close"},
        {"one item takes the title", kDecorations, "minimize", "title,minimize"},
        {"spaces before items", kDecorations, "title, Maximize", "title,maximize"},
        {"default", kDecorations, "Default", "default"},
        {"a number", kDecorations, "5", "5"},
        {"an unknown item", kDecorations, "title,wings", "error 556"},
        {"style sheet is stored as modal", kQVPropertyStyle, "sheet", "modal"},
        {"style dialog", kQVPropertyStyle, "dialog", "modal"},
        {"style palette", kQVPropertyStyle, "Palette", "palette"},
        {"style drawer is not a name", kQVPropertyStyle, "drawer", "error 855"},
        {"title", kTitle, "Hello", "Hello"},
        {"full-screen mode in other case", kFullscreenMode, "EXACTFIT", "exactfit"},
        {"full-screen mode as listed", kFullscreenMode, "showall", "showAll"},
        {"full-screen mode has no empty name to set", kFullscreenMode, "bogus", "error 855"},
        {"scale factor", kScaleFactor, "2", "2"},
        {"scale factor 0", kScaleFactor, "0", "error 802"},
        {"scale factor below 0", kScaleFactor, "-1", "error 802"},
        {"compositor software", kCompositorType, "software", "Software"},
        {"compositor opengl is unsupported", kCompositorType, "opengl", "error 746"},
        {"compositor none again", kCompositorType, "", ""},
        {"cache limit without a cache", kCompositorCacheLimit, "", "error 354"},
        {"defer screen updates", kDeferScreenUpdates, "true", "true"},
        {"cantDelete", kCantDelete, "true", "true"},
        {"closed stacks keep mode 0", kMode, "1", "error 361"},
        {"the one screen", kScreen, "2", "error 361"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A non-fatal check, so one failing case doesn't hide those after it.
        EXPECT_EQ(SetGet(doc, c.property, c.value), c.read);
    }
    // A refused decorations text changes nothing.
    EXPECT_EQ(Get(doc, kDecorations), "5");
    // Both rows were refused in the table with error 361, so these reads show that the refusals
    // left the values as they were.
    EXPECT_EQ(Get(doc, kScreen), "1");
    EXPECT_EQ(Get(doc, kMode), "0");
}

// Changing one boolean on a stack with default decorations first writes the default out as five
// explicit items and then changes the one bit. Setting the close box to false therefore reads
// "title,menu,minimize,maximize", and setting metal to true adds "metal" at the end.
TEST_F(StackPropertiesTest, BooleanDecorations) {
    struct Case {
        uint32_t property;
        const char* value;
        const char* decorations;
        const char* read;
    } cases[] = {
        // From the default the decorations become explicit: title, menu, minimize, maximize,
        // close.
        {kCloseBox, "false", "title,menu,minimize,maximize", "false"},
        {kZoomBox, "false", "title,menu,minimize,close", "false"},
        {kMinimizeBox, "false", "title,menu,maximize,close", "false"},
        {kMetal, "true", "title,menu,minimize,maximize,close,metal", "true"},
        {kQVPropertyShadow, "false", "title,menu,minimize,maximize,close,noshadow", "false"},
        // The value given changes no bit.
        {kDraggable, "false", "title,menu,minimize,maximize,close", "true"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.property);
        // Each case has to start from the default again. Otherwise the explicit list left by the
        // case before would carry over, and the close box could read true.
        ASSERT_EQ(Set(doc, kDecorations, "default"), "");
        // Only explicit decorations read a bit.
        EXPECT_EQ(Get(doc, kCloseBox), "false");
        // The shadow is kept the other way round, as a "noshadow" item, so it reads true as long
        // as that item is absent.
        EXPECT_EQ(Get(doc, kQVPropertyShadow), "true");
        EXPECT_EQ(SetGet(doc, c.property, c.value), c.read);
        EXPECT_EQ(Get(doc, kDecorations), c.decorations);
    }
    // The list and the boolean are two views of one value: a shadow turned off through the list
    // reads false through its own property.
    ASSERT_EQ(Set(doc, kDecorations, "noshadow"), "");
    EXPECT_EQ(Get(doc, kQVPropertyShadow), "false");
}

// The limit set last wins and drags the opposite one along, so the minimum never ends above the
// maximum here. A minimum of 500 lifts the maximum from 400 to 500, and a maximum of 200 lowers
// the minimum from 300 to 200.
TEST_F(StackPropertiesTest, SizeLimitsPullEachOther) {
    ASSERT_EQ(Set(doc, kMaxWidth, "400"), "");
    ASSERT_EQ(Set(doc, kMinWidth, "500"), "");
    EXPECT_EQ(Get(doc, kMaxWidth), "500");
    ASSERT_EQ(Set(doc, kMinHeight, "300"), "");
    ASSERT_EQ(Set(doc, kMaxHeight, "200"), "");
    EXPECT_EQ(Get(doc, kMinHeight), "200");
    EXPECT_EQ(Get(doc, kMaxHeight), "200");
}

TEST_F(StackPropertiesTest, NamesAndIds) {
    // Commas in a name become underscores, and an empty name falls back to "Untitled".
    ASSERT_EQ(Set(doc, kName, "a,b,c"), "");
    EXPECT_EQ(Get(doc, kQVPropertyShortName), "a_b_c");
    ASSERT_EQ(Set(doc, kName, ""), "");
    EXPECT_EQ(Get(doc, kQVPropertyShortName), "Untitled");
    // A stack holding behaviours has them looked up again once its name really changes.
    doc->SetFlags2Bit(kQVStackFlags2RegistersBehavior, true);
    // The name is "Untitled" at this point, so the new one differs only in case. That doesn't
    // count as a change, and the flag stays set until "Tools" replaces it.
    ASSERT_EQ(Set(doc, kName, "UNTITLED"), "");
    EXPECT_NE(doc->GetFlags2() & kQVStackFlags2RegistersBehavior, 0u);
    ASSERT_EQ(Set(doc, kName, "Tools"), "");
    EXPECT_EQ(doc->GetFlags2() & kQVStackFlags2RegistersBehavior, 0u);

    // The main stack's id doubles as the counter for new object ids. Lowering it is refused with
    // error 557, since it could hand out an id already in use, while setting the same value again
    // is accepted.
    uint32_t counter = doc->GetId();
    EXPECT_EQ(Set(doc, kId, std::to_string(counter - 1).c_str()), "error 557");
    EXPECT_EQ(Set(doc, kId, std::to_string(counter).c_str()), "");
    EXPECT_EQ(doc->GetId(), counter);
    EXPECT_EQ(Set(doc, kId, std::to_string(counter + 100).c_str()), "");
    // New objects are numbered from the new counter.
    EXPECT_EQ(doc->AllocateObjectId(), counter + 101);
}

TEST_F(StackPropertiesTest, FamilyCardsAndGroups) {
    EXPECT_EQ(Get(doc, kNumber), "0");
    QVStack* one = nullptr;
    QVStack* two = nullptr;
    Made(QVStackCreate(one));
    Made(QVStackCreate(two));
    EXPECT_TRUE(one->SetNameCString("One"));
    EXPECT_TRUE(two->SetNameCString("Two"));
    doc->AppendSubstack(one);
    doc->AppendSubstack(two);
    // Substacks are numbered from 1 in the order they were appended, while the main stack itself
    // reads 0.
    EXPECT_EQ(Get(two, kNumber), "2");
    EXPECT_EQ(Get(doc, kSubstacks), "One\nTwo");
    EXPECT_EQ(Get(two, kMainStack), "Doc");
    // A main stack names itself as its main stack.
    EXPECT_EQ(Get(doc, kMainStack), "Doc");

    EXPECT_EQ(Get(doc, kCardNames), "first\nsecond");
    EXPECT_EQ(Get(doc, kCardIds),
              std::to_string(first->GetId()) + "\n" + std::to_string(second->GetId()));
    EXPECT_EQ(SetGet(doc, kCurrentCard, "first"), "first");
    // A text that names no card changes nothing.
    EXPECT_EQ(SetGet(doc, kCurrentCard, "nowhere"), "first");

    QVGroup* background = Background(Place(first, new QVGroup, "bg"));
    // This group is on the same card but isn't made a background, so both background lists must
    // leave it out.
    Place(first, new QVGroup, "plain");
    EXPECT_EQ(Get(doc, kBackgroundNames), "bg");
    EXPECT_EQ(Get(doc, kBackgroundIds), std::to_string(background->GetId()));
}

// Cards and groups without a name are listed by their abbreviated ids; the card lists may keep
// only the cards that hold a group.
TEST_F(StackPropertiesTest, CardListsNameUnnamedObjectsByIdAndFilterByGroup) {
    QVCard* third = AddCard(doc);
    EXPECT_EQ(Get(doc, kCardNames), "first\nsecond\ncard id " + std::to_string(third->GetId()));
    QVGroup* unnamed = Background(Place(second, new QVGroup, ""));
    // One group now sits on two cards, which is why filtering by its id is expected to give both
    // second and third.
    third->AppendControl(unnamed);
    QVAutoStringRef abbreviated;
    ASSERT_TRUE(unnamed->FormatNameOrId(kQVNameFormAbbreviatedId, abbreviated.Out()));
    EXPECT_EQ(Get(doc, kBackgroundNames), PlainText(abbreviated));

    struct Case {
        bool holding_only;
        uint32_t group;
        std::vector<QVCard*> cards;
    };
    const Case cases[] = {
        {false, 0, {first, second, third}},
        {true, unnamed->GetId(), {second, third}},
        // No group id: every card holds it.
        {true, 0, {first, second, third}},
        {true, 999999, {}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.group);
        // Starts at 1 so that the case with no matching card proves the call writes 0 itself.
        uint32_t count = 1;
        uint32_t* ids = nullptr;
        ASSERT_TRUE(
            QVCardListGetIds(doc->GetCardsInEffect(), test.holding_only, test.group, count, ids));
        std::vector<uint32_t> wanted;
        for (QVCard* card : test.cards)
            wanted.push_back(card->GetId());
        EXPECT_EQ(std::vector<uint32_t>(ids, ids + count), wanted);
        // The caller owns the returned array and has to free it.
        QVMemoryDeallocate(ids);

        QVExecContext context;
        QVStringRef* names = nullptr;
        ASSERT_TRUE(QVCardListGetNames(context, doc->GetCardsInEffect(), test.holding_only,
                                       test.group, count, names));
        // Fatal because the loop below uses the same index into the expected cards and would run
        // past their end if the counts differed.
        ASSERT_EQ(count, test.cards.size());
        for (uint32_t i = 0; i < count; ++i) {
            QVAutoStringRef wanted_name;
            ASSERT_TRUE(test.cards[i]->GetShortName(wanted_name.Out()));
            EXPECT_EQ(PlainText(names[i]), PlainText(wanted_name));
            // Each name is a reference held by the caller, so it is released one by one before the
            // array goes.
            QVValueRelease(names[i]);
        }
        QVMemoryDeallocate(names);
    }
    // No ring: nothing, and no array.
    uint32_t count = 1;
    // Any non-null address will do here. It is never read through, and only shows that the call
    // resets the pointer.
    uint32_t* ids = reinterpret_cast<uint32_t*>(&count);
    ASSERT_TRUE(QVCardListGetIds(nullptr, false, 0, count, ids));
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(ids, nullptr);
}

// The link settings form one record that the stack lacks until a colour is set, so plain reads are
// empty at first. Passing true as the last argument of Get reads the value in force instead, here
// the engine-wide "0,0,239".
TEST_F(StackPropertiesTest, LinkColors) {
    EXPECT_EQ(Get(doc, kLinkColor), "");
    EXPECT_EQ(Get(doc, kLinkColor, 0, true), "0,0,239");
    EXPECT_EQ(Get(doc, kUnderlineLinks), "");
    EXPECT_EQ(SetGet(doc, kLinkColor, "10,20,30"), "10,20,30");
    // The others start from the engine-wide settings.
    EXPECT_EQ(Get(doc, kLinkHiliteColor), "255,0,0");
    EXPECT_EQ(Get(doc, kLinkVisitedColor), "81,24,128");
    EXPECT_EQ(Get(doc, kUnderlineLinks), "true");
    // A colour given by name reads back as that name and not as three numbers.
    EXPECT_EQ(SetGet(doc, kLinkVisitedColor, "red"), "red");
    EXPECT_EQ(Set(doc, kLinkColor, "not a colour"), "error 415");
    // An empty colour drops the whole record.
    ASSERT_EQ(Set(doc, kLinkHiliteColor, ""), "");
    // Only the hilite colour was emptied, yet the link and visited colours are gone too, and the
    // reads of the values in force fall back to the engine-wide settings.
    EXPECT_EQ(Get(doc, kLinkColor), "");
    EXPECT_EQ(Get(doc, kLinkVisitedColor), "");
    EXPECT_EQ(Get(doc, kLinkVisitedColor, 0, true), "81,24,128");
    EXPECT_EQ(Get(doc, kUnderlineLinks, 0, true), "true");
}

TEST_F(StackPropertiesTest, ClosedStacksAndVersions) {
    // A closed stack ignores a new icon.
    EXPECT_EQ(SetGet(doc, kIcon, "12"), "0");
    EXPECT_EQ(Get(doc, kMinStackFileVersion), "7.0");
    // This property has three states: empty means the stack has no setting of its own, and setting
    // an empty text returns it to that.
    EXPECT_EQ(Get(doc, kShowInvisibles), "");
    EXPECT_EQ(SetGet(doc, kShowInvisibles, "true"), "true");
    EXPECT_EQ(SetGet(doc, kShowInvisibles, ""), "");
    EXPECT_EQ(SetGet(doc, kDocumentFileName, ""), "");

    // Tile-cache rows with a cache.
    ASSERT_EQ(Set(doc, kAcceleratedRendering, "true"), "");
    EXPECT_EQ(Get(doc, kCompositorTileSize), "32");
    EXPECT_EQ(SetGet(doc, kCompositorTileSize, "24"), "error 744");
    EXPECT_EQ(SetGet(doc, kCompositorTileSize, "64"), "64");
    EXPECT_EQ(SetGet(doc, kCompositorCacheLimit, "1000"), "1000");
    EXPECT_EQ(Get(doc, kDeferScreenUpdates, 0, true), "false");
    EXPECT_EQ(Set(doc, kAcceleratedRendering, "false"), "");
    EXPECT_EQ(Get(doc, kCompositorTileSize), "");
}

TEST_F(StackPropertiesTest, FullScreenKeepsTheRectangle) {
    QVDisplayInfo screen = {0, {0, 0, 1920, 1080}, {0, 0, 1920, 1080}, 1.0f};
    Made(gQVDisplay->SetNeutralScreens(&screen, 1));
    // Set before going full screen, because this is the rectangle that must come back afterwards.
    // In between, the stack takes the whole 1920 by 1080 screen.
    doc->SetRect({100, 100, 400, 300});
    ASSERT_EQ(Set(doc, kFullscreenMode, ""), "");
    ASSERT_EQ(Set(doc, kFullscreen, "true"), "");
    EXPECT_EQ(Describe(doc->GetRect()), "0,0,1920,1080");
    EXPECT_EQ(Get(doc, kFullscreen), "true");
    ASSERT_EQ(Set(doc, kFullscreen, "false"), "");
    EXPECT_EQ(Describe(doc->GetRect()), "100,100,400,300");
    EXPECT_EQ(Get(doc, kFullscreenMode), "");
}

// An open stack formatted for printing lays its text out with printer fonts, and its card and
// controls take the stack's font; turning it off gives screen fonts back.
TEST_F(StackPropertiesTest, FormatForPrintingSwitchesToPrinterFonts) {
    ASSERT_EQ(doc->OpenInMode({0, 0, 200, 100}, 1, nullptr, 0, 0), 1u);
    // Taken from the open stack instead of assuming which card it shows. The button is placed
    // before the property is set, so the test covers a control that already exists when the fonts
    // switch.
    QVCard* card = doc->GetCurrentCard();
    ASSERT_NE(card, nullptr);
    QVButton* button = Place(card, new QVButton, "b");
    ASSERT_EQ(Set(doc, kFormatForPrinting, "true"), "");
    // Fatal, since the font is passed on in the next line.
    ASSERT_NE(doc->GetFont(), nullptr);
    EXPECT_TRUE(QVFontIsPrinterFont(doc->GetFont()));
    // These compare pointers: the card and button must share the stack's very font object, not
    // just one that looks the same.
    EXPECT_EQ(card->GetFont(), doc->GetFont());
    EXPECT_EQ(button->GetFont(), doc->GetFont());
    ASSERT_EQ(Set(doc, kFormatForPrinting, "false"), "");
    ASSERT_NE(doc->GetFont(), nullptr);
    EXPECT_FALSE(QVFontIsPrinterFont(doc->GetFont()));
    EXPECT_EQ(button->GetFont(), doc->GetFont());
}

}  // namespace
