// Geometry properties of objects and the card's own properties.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/script/property.h"
#include "engine/script/property_ids.h"
#include "tests/engine/objects/card_fixture.h"

namespace {

// The tests hand these numbers straight to Get and Set, so each must match the number the engine's
// property tables use; otherwise a test would ask about another property.
enum : uint32_t {
    kBottom = 228,
    kBottomRight = 230,
    kHeight = 257,
    kLeft = 258,
    kLocation = 259,
    kLockLocation = 260,
    kRight = 265,
    kTopLeft = 270,
    kWidth = 274,
    kNumber = 226,
    kShowPict = 395,
    kMark = 403,
    kFormattedRect = 563,
    kFormattedWidth = 561,
    kGroupIds = 405,
    kControlIds = 634,
    kChildControlIds = 636,
    kControlNames = 635,
    kBackgroundIds = 334,
};

// A button that draws 2 pixels around its rectangle.
class OutlinedButton : public QVButton {
public:
    // The effective form moves the corner by 2 and adds 4 to each size, 2 for either side:
    // 10,10,5,5 becomes 8,8,9,9.
    QVRectangle GetEffectiveRect(bool effective) const override {
        QVRectangle r = GetRect();
        if (!effective) return r;
        return {int16_t(r.x - 2), int16_t(r.y - 2), uint16_t(r.width + 4), uint16_t(r.height + 4)};
    }
};

// Writes position and size, unlike Edges, which writes right and bottom.
std::string RectText(const QVRectangle& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) + "," +
           std::to_string(r.height);
}

// A rectangle as scripts read it: left, top, right, bottom.
std::string Edges(const QVRectangle& r) {
    // Right and bottom are position plus size, so 1,2,3,4 reads as 1,2,4,6.
    return std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.x + r.width) +
           "," + std::to_string(r.y + r.height);
}

class GeometryPropertyTest : public CardTest {
protected:
    void SetUp() override {
        CardTest::SetUp();
        // A fatal failure in the base SetUp does not stop this one by itself, and the stack used
        // next may then not be there.
        if (HasFatalFailure()) return;
        card = AddCard(stack, "one");
        button = Place(card, new OutlinedButton, "b1");
        // Errors recorded while the card and button were made must not show up in a test's
        // results.
        gQVExecErrors->Clear();
    }

    // Sets the rectangle, then the property, and answers the rectangle.
    std::string After(QVRectangle start, uint32_t property, const char* value, bool lock = false) {
        // Rectangle and lock are both set afresh, so no case depends on the one before it. If the
        // setter fails, its error text takes the place of the rectangle and appears in the
        // comparison.
        button->SetRect(start);
        button->SetFlags(lock, kQVObjectFlagLockLocation);
        std::string result = Set(button, property, value);
        return result.empty() ? RectText(button->GetRect()) : result;
    }

    QVCard* card = nullptr;
    QVButton* button = nullptr;
};

TEST_F(GeometryPropertyTest, SettersComputeTheNewRectangle) {
    struct Case {
        QVRectangle start;
        uint32_t property;
        const char* value;
        bool lock;
        std::string rect;
    };
    // A width going from 100 to 50 moves the left edge by half the difference, to 25. Going to 103
    // moves it by -1.5, which becomes -2. With the location locked the top left corner stays
    // instead. Setting an edge or corner moves the object and keeps its size: a right of 30 with
    // width 20 puts the left at 10. A right of -32768 with width 100 would need a left of -32868,
    // so it stops at the smallest 16-bit value.
    const std::vector<Case> cases = {
        // Width and height keep the centre, rounding toward minus infinity, never below 1.
        {{0, 0, 100, 10}, kWidth, "50", false, "25,0,50,10"},
        {{0, 0, 100, 10}, kWidth, "50", true, "0,0,50,10"},
        {{0, 0, 100, 10}, kWidth, "103", false, "-2,0,103,10"},
        {{0, 0, 100, 10}, kWidth, "0", false, "49,0,1,10"},
        {{0, 0, 100, 10}, kWidth, "1", false, "49,0,1,10"},
        {{0, 0, 10, 20}, kHeight, "10", false, "0,5,10,10"},
        {{0, 0, 20, 10}, kBottomRight, "100,100", false, "80,90,20,10"},
        {{0, 0, 20, 10}, kTopLeft, "-5,7", false, "-5,7,20,10"},
        {{0, 0, 20, 10}, kRight, "30", false, "10,0,20,10"},
        {{10, 10, 5, 5}, kLocation, "12,12", false, "10,10,5,5"},
        {{0, 0, 4, 4}, kLocation, "12,12", false, "10,10,4,4"},
        // Near the limits the coordinates stop there instead of wrapping round.
        {{0, 0, 100, 10}, kRight, "-32768", false, "-32768,0,100,10"},
        {{0, 0, 100, 20}, kBottom, "-32760", false, "0,-32768,100,20"},
        {{32000, 0, 100, 10}, kWidth, "1", false, "32049,0,1,10"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(After(c.start, c.property, c.value, c.lock), c.rect)
            << c.property << " " << c.value;
}

TEST_F(GeometryPropertyTest, GettersAndTheEffectiveForm) {
    button->SetRect(QVRectangle{10, 10, 5, 5});
    // The centre is 10 plus half of 5, rounded down to 12.
    EXPECT_EQ(Get(button, kLocation), "12,12");
    EXPECT_EQ(Get(button, kBottomRight), "15,15");
    // The last argument asks for the effective form, which includes the 2 pixels drawn around the
    // button.
    EXPECT_EQ(Get(button, kLeft, 0, true), "8");
    EXPECT_EQ(Get(button, kWidth, 0, true), "9");

    // The decoration stays around the object.
    EXPECT_EQ(Set(button, kQVPropertyRectangle, "1,1,1,1"), "");
    QVExecContext context;
    // The margin is taken off the rectangle given: 2 at each side, so 50 leaves 46. The tiny
    // starting rectangle shows that the margin does not depend on the old size.
    button->SetEffectiveRectProperty(context, QVRectangle{0, 0, 50, 50});
    EXPECT_EQ(RectText(button->GetRect()), "2,2,46,46");

    EXPECT_EQ(Get(button, kLockLocation), "false");
    EXPECT_EQ(Set(button, kLockLocation, "true"), "");
    EXPECT_EQ(Get(button, kLockLocation), "true");
}

// ---- The card's table ----

TEST_F(GeometryPropertyTest, CardNumberAndFlags) {
    QVCard* two = AddCard(stack, "two");
    QVCard* three = AddCard(stack, "three");
    EXPECT_EQ(Get(card, kNumber), "1");
    EXPECT_EQ(Get(three, kNumber), "3");
    EXPECT_EQ(Get(two, kQVPropertyLayer), "2");
    // Setting the number moves the card within the stack and renumbers the others. Values out of
    // range stop at the ends: 0 makes it the first card, 99 the last of three.
    EXPECT_EQ(Set(three, kNumber, "0"), "");
    EXPECT_EQ(Get(three, kNumber), "1");
    EXPECT_EQ(Get(card, kNumber), "2");
    EXPECT_EQ(Set(three, kNumber, "99"), "");
    EXPECT_EQ(Get(three, kNumber), "3");

    EXPECT_EQ(Set(two, kMark, "true"), "");
    EXPECT_EQ(Get(two, kMark), "true");
    // The mark is kept as a bit in the card's flags, so the property and the flag have to agree.
    EXPECT_NE(two->GetFlags() & kQVCardFlagMarked, 0u);
    // Setting this one is accepted without an error but has no effect, and it still reads true.
    EXPECT_EQ(Set(two, kShowPict, "false"), "");
    EXPECT_EQ(Get(two, kShowPict), "true");

    // Hidden and frozen base rows.
    for (uint32_t id : {273u, 272u, 262u, 261u, 461u, 266u, 260u, 366u, 367u}) {
        // For a card these properties can be neither read nor set, and the two refusals have
        // different error numbers.
        EXPECT_EQ(Get(card, id), "error 348") << id;
        EXPECT_EQ(Set(card, id, "true"), "error 361") << id;
    }
    // Sizes and rectangles of a single card are refused with the same error as the rows above.
    EXPECT_EQ(Set(card, kWidth, "10"), "error 361");
    EXPECT_EQ(Set(card, kQVPropertyRectangle, "0,0,1,1"), "error 361");
}

TEST_F(GeometryPropertyTest, FormattedRectangleAndLists) {
    card->SetSize(101, 60);
    button->SetFlags(false, kQVObjectFlagVisible);
    // With no visible control the result is an empty rectangle at the card's centre: 101 / 2 is 50
    // and 60 / 2 is 30.
    EXPECT_EQ(Get(card, kFormattedRect), "50,30,50,30");
    EXPECT_EQ(Get(card, kFormattedWidth), "0");

    auto group = Background(Place(card, new QVGroup, "g"));
    QVButton* inner = PlaceIn(group, new QVButton, "in1", stack);
    QVButton* other = PlaceIn(group, new QVButton, "in2", stack);
    inner->SetRect(QVRectangle{10, 10, 10, 10});
    other->SetRect(QVRectangle{30, 5, 10, 10});
    group->SetRect(QVRectangle{10, 5, 30, 15});
    // The hidden button is left out, so the group's rectangle alone decides: 10,5,40,20.
    EXPECT_EQ(Get(card, kFormattedRect), Edges(group->GetRect()));
    // A hidden control inside a visible group does not count, nor does a hidden group.
    group->SetFlags(false, kQVObjectFlagVisible);
    QVButton* shown = Place(card, new QVButton, "b2");
    shown->SetRect(QVRectangle{1, 2, 3, 4});
    EXPECT_EQ(Get(card, kFormattedRect), Edges(shown->GetRect()));
    shown->SetFlags(true, kQVObjectFlagVisible);
    button->SetFlags(true, kQVObjectFlagVisible);
    button->SetRect(QVRectangle{50, 40, 10, 10});
    QVRectangle a = shown->GetRect(), b = button->GetRect();
    // The union runs from 1,2 to 60,50. The outlined button counts with its plain rectangle, or
    // the right edge would be 62.
    EXPECT_EQ(Get(card, kFormattedRect), Edges(QVRectangle{a.x, a.y, uint16_t(b.x + b.width - a.x),
                                                           uint16_t(b.y + b.height - a.y)}));

    auto id = [](QVObject* object) { return std::to_string(object->GetId()); };
    // Ids come in layer order, with a group's controls right after the group, one to a line and no
    // line break at the end. The group is still hidden here, so hidden objects are listed too.
    EXPECT_EQ(Get(card, kControlIds), id(button) + "\n" + id(group) + "\n" + id(inner) + "\n" +
                                          id(other) + "\n" + id(shown));
    // Only the card's direct children are listed, so the two buttons inside the group are missing.
    EXPECT_EQ(Get(card, kChildControlIds), id(button) + "\n" + id(group) + "\n" + id(shown));
    EXPECT_EQ(Get(card, kGroupIds), id(group));
    EXPECT_EQ(Get(card, kBackgroundIds), id(group));
    EXPECT_EQ(Get(card, kControlNames), "b1\ng\nin1\nin2\nb2");
}

}  // namespace
