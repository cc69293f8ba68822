// Gradients of graphics: ramp texts, stream forms, and the keyed and whole-array properties.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/controls/graphic.h"
#include "engine/objects/io_primitives.h"
#include "engine/script/exec_context.h"
#include "engine/script/exec_value.h"
#include "engine/script/property_ids.h"
#include "foundation/array.h"
#include "foundation/name.h"
#include "tests/engine/objects/card_fixture.h"

namespace {

// Checks gradients at three levels: the text of a ramp, the byte form of a whole gradient, and the
// properties of a graphic that carry one. The text cases go through Parse and Format, which copy
// results into standard containers and free what the engine handed out. The property cases go
// through SetKey, GetKey and SetArray, which turn a failure into a text such as "error 661", so
// that success and failure compare as plain strings. One graphic made in SetUp serves a whole
// property test, so steps within a test build on each other and their order matters.
constexpr uint32_t kFillGradient = 654;
constexpr uint32_t kStrokeGradient = 655;
constexpr uint32_t kForeColor = 239;
constexpr uint32_t kBackColor = 240;
constexpr uint32_t kPoints = 523;

// Narrows each character to one byte, which keeps ASCII as it is; expected texts compared through
// it should hold nothing else.
std::string Chars(QVStringRef string) {
    std::string out;
    for (uint32_t i = 0; i < QVStringGetLength(string); ++i)
        out += char(QVStringGetCharAtIndex(string, i));
    return out;
}

// Holds its own copy of the stops, so a case can use them after the engine's array is gone.
// success is kept beside them because a failed text can still yield stops.
struct Ramp {
    std::vector<QVGradientStop> stops;
    bool success = false;
};

Ramp Parse(const char* text) {
    Ramp ramp;
    QVGradientStop* stops;
    uint32_t count;
    // Two results come back: the return value says that the call itself worked, success whether
    // the text was well formed. A malformed text still passes this line.
    EXPECT_TRUE(QVGradientParseRamp(QVSTR(text), stops, count, ramp.success));
    ramp.stops.assign(stops, stops + count);
    // The parser hands the array over to its caller, so it is freed here once the vector has its
    // copy.
    delete[] stops;
    return ramp;
}

std::string Format(const std::vector<QVGradientStop>& stops) {
    QVStringRef text;
    EXPECT_TRUE(QVGradientFormatRamp(stops.data(), uint32_t(stops.size()), text));
    std::string out = Chars(text);
    // The text comes with a reference for the caller, dropped after the characters are copied out.
    QVValueRelease(text);
    return out;
}

// The engine's strings need the engine; the ramp and stream cases make no objects.
class GradientRamp : public TwoCardTest {};
using GradientStream = GradientRamp;

TEST_F(GradientRamp, TextsParseByTheirRules) {
    // Offsets are stored on a scale of 0 to 65535: 0.5 would be 32767.5 there and is kept as
    // 32767. Numbers out of range are clamped, not refused: in "-1,300,0,0" the offset becomes 0
    // and red 255, and an offset of 1.5 becomes 65535.
    struct Case {
        const char* name;
        const char* text;
        bool success;
        // Colours are 0xAARRGGBB: "1,0,0,255,128" has blue 255 and alpha 128, hence 0x800000ff. A
        // stop written without alpha gets 0xff on top.
        std::vector<std::pair<uint32_t, uint32_t>> stops;  // offset, colour
    } cases[] = {
        {"alpha only when written",
         "0,255,0,0\n1,0,0,255,128",
         true,
         {{0, 0xffff0000u}, {65535, 0x800000ffu}}},
        {"out of order is sorted",
         "1,0,0,255\n0,255,0,0\n0.5,0,255,0",
         true,
         {{0, 0xffff0000u}, {32767, 0xff00ff00u}, {65535, 0xff0000ffu}}},
        {"offsets and channels clamped",
         "-1,300,0,0\n1.5,0,0,0",
         true,
         {{0, 0xffff0000u}, {65535, 0xff000000u}}},
        {"blanks around the numbers",
         "  0 , 1 , 2 , 3\n1 ,4, 5 ,6",
         true,
         {{0, 0xff010203u}, {65535, 0xff040506u}}},
        {"a comma after blue reads alpha", "0,1,2,3,4", true, {{0, 0x04010203u}}},
        {"empty", "", true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ramp ramp = Parse(c.text);
        EXPECT_EQ(ramp.success, c.success);
        // The loop below indexes both lists with the same i, so a wrong count has to end the test
        // here.
        ASSERT_EQ(ramp.stops.size(), c.stops.size());
        for (size_t i = 0; i < c.stops.size(); ++i) {
            EXPECT_EQ(ramp.stops[i].offset, c.stops[i].first) << i;
            EXPECT_EQ(ramp.stops[i].color, c.stops[i].second) << i;
            EXPECT_EQ(ramp.stops[i].device_color, c.stops[i].second) << i;
            // step belongs to the gap up to the next stop, so the last stop is left unchecked.
            if (i + 1 < c.stops.size()) {
                uint32_t gap = c.stops[i + 1].first - c.stops[i].first;
                // A gap of 65535 gives 0xff00 and one of 32767 gives 130563, both rounded down.
                // Neighbouring offsets in the table must differ, or this divides by zero.
                EXPECT_EQ(ramp.stops[i].step, 0xff000000u / gap) << i;
            }
        }
    }
}

TEST_F(GradientRamp, AWordFailsTheTextButTheStopsReadStay) {
    // The first line is complete; the second reads its offset and breaks off at x.
    Ramp ramp = Parse("0.5,1,2,3\n1,x");
    EXPECT_FALSE(ramp.success);
    ASSERT_FALSE(ramp.stops.empty());
    EXPECT_EQ(ramp.stops[0].offset, 32767u);
    EXPECT_EQ(ramp.stops[0].color, 0xff010203u);
}

// A text that starts with a word has read nothing when alpha is asked for: the scan looks at
// no character before the text (the fuzz target found it reading one).
// A Unicode text is scanned in a native copy of its own, so the sanitizers see such a read.
TEST_F(GradientRamp, AWordFirstFailsWithoutReadingBeforeTheText) {
    QVAutoStringRef text;
    ASSERT_TRUE(QVStringCreateWithChars(u"x\u00e9", 2, text.Out()));
    // count and success start with values other than the expected ones, so the checks below prove
    // that the parser wrote them.
    QVGradientStop* stops = nullptr;
    uint32_t count = 0;
    bool success = true;
    ASSERT_TRUE(QVGradientParseRamp(text.Get(), stops, count, success));
    EXPECT_FALSE(success);
    // The stop being read when the scan fails is still counted, although no number of it was read.
    EXPECT_EQ(count, 1u);
    delete[] stops;
}

// The offsets run from 0 to 1 in steps of 1/255, so the 256 stops are distinct and in range. The
// surplus one is dropped without failing the text.
TEST_F(GradientRamp, AtMost255StopsAreKept) {
    std::string text;
    for (int i = 0; i < 256; ++i)
        text += std::to_string(i / 255.0) + ",1,2,3\n";
    Ramp ramp = Parse(text.c_str());
    EXPECT_TRUE(ramp.success);
    EXPECT_EQ(ramp.stops.size(), 255u);
}

TEST_F(GradientRamp, EveryOffsetReadsBackTheSame) {
    // Alpha 255 is left out of the text and 128 is written, so both forms take the round trip.
    EXPECT_EQ(Format(Parse("0,255,0,0\n1,0,0,255,128").stops),
              "0.00000,255,0,0\n1.00000,0,0,255,128");
    // Offsets lie about 0.0000153 apart as fractions, so five decimals can tell them apart, but
    // the way back must not simply cut: 32767 is written 0.49999, which times 65535 is 32766.84
    // and has to come back as 32767.
    for (uint32_t offset = 0; offset <= 65535; ++offset) {
        std::vector<QVGradientStop> one = {{offset, 0xff000000u, 0xff000000u, 0}};
        Ramp back = Parse(Format(one).c_str());
        ASSERT_EQ(back.stops.size(), 1u);
        ASSERT_EQ(back.stops[0].offset, offset) << Format(one);
    }
}

TEST_F(GradientStream, WrittenFormReadsBack) {
    // from is the centre of the rectangle, 10 + 80 / 2 and 20 + 40 / 2. to lies 30 to its right
    // and via 15 below it, three quarters of the half width 40 and of the half height 20.
    QVGradient* gradient = QVGradientCreateDefault(QVRectangle{10, 20, 80, 40});
    ASSERT_NE(gradient, nullptr);
    EXPECT_EQ(gradient->from.x, 50);
    EXPECT_EQ(gradient->from.y, 40);
    EXPECT_EQ(gradient->to.x, 80);
    EXPECT_EQ(gradient->via.y, 55);
    EXPECT_EQ(gradient->ramp[0].step, 0xff00u);
    gradient->kind = kQVGradientKindRadial;
    gradient->quality = 1;
    gradient->wrap = true;
    gradient->repeat = 7;
    // 27 is 3 bytes of flags, repeat and count, 3 points of 4 bytes, and 2 stops of 6 bytes.
    EXPECT_EQ(QVGradientStreamSize(gradient), 27u);

    // The layout by hand: flags, repeat, count, three points, two stops.
    const uint8_t bytes[] = {0x45, 7, 2, 0,    50, 0, 40, 0,    80,   0,    40,   0,    50,   0,
                             55,   0, 0, 0xff, 0,  0, 0,  0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 9};
    QVGradient read;
    // Numbers of two bytes have the high byte first, so 0, 50 is from.x. The closing 9 lies past
    // the 27 bytes of the record and does not make the read fail.
    EXPECT_EQ(QVGradientReadBuffer(&read, bytes, sizeof bytes), 1);
    EXPECT_EQ(read.kind, kQVGradientKindRadial);
    EXPECT_EQ(read.quality, 1);
    EXPECT_TRUE(read.wrap);
    EXPECT_FALSE(read.mirror);
    EXPECT_EQ(read.repeat, 7);
    ASSERT_EQ(read.stop_count, 2);
    EXPECT_EQ(read.ramp[1].offset, 65535u);
    EXPECT_EQ(read.ramp[1].device_color, 0xffffffffu);
    // A stop in the stream has room for offset and colour only, so step is worked out again on
    // reading.
    EXPECT_EQ(read.ramp[0].step, 0xff00u);
    EXPECT_EQ(read.via.y, 55);
    // Captured positions are not in the stream either: a gradient just read starts without them.
    EXPECT_EQ(read.relative[0], kQVGradientNotCaptured);

    // Too short for the stops it counts: refused, the record as it was.
    for (uint32_t length : {0u, 14u, 15u, 26u}) {
        // 0 and 14 end before the fixed part of 15 bytes is complete, 15 holds no stop, and 26
        // lacks the last byte of the second stop.
        EXPECT_EQ(QVGradientReadBuffer(&read, bytes, length), -1) << length;
        EXPECT_EQ(read.stop_count, 2);
    }
    QVGradient* copy = QVGradientCopy(gradient);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->repeat, 7);
    EXPECT_EQ(copy->ramp[1].color, 0xffffffffu);
    EXPECT_EQ(QVGradientCopy(nullptr), nullptr);
    QVGradientFree(copy);
    QVGradientFree(gradient);
}

// Main with a card One; each case makes a graphic at 10,20 by 80,40.
class GradientPropertyTest : public TwoCardTest {
protected:
    void SetUp() override {
        TwoCardTest::SetUp();
        // A fatal failure in the base SetUp returns from that function only; without this check
        // the lines below would go on with an incomplete fixture.
        if (HasFatalFailure()) return;
        StartOnOne();
        graphic = Place(one, new QVGraphic, "g");
        graphic->ApplyRect(QVRectangle{10, 20, 80, 40});
    }

    std::string SetKey(const char* key, const char* text, uint32_t property = kFillGradient) {
        // A context of its own keeps an error of one call from showing in the next.
        QVExecContext context;
        QVExecValue value = QVExecValueEmpty();
        // SetProperty takes over a reference to the value, so the text is retained to give it one.
        value.valueref_value = QVValueRetain(QVSTR(text));
        value.kind = kQVExecValueKindValueRef;
        QVNameRef name = QVNAME(key);
        if (graphic->SetProperty(context, 0, property, name, false, value) && !context.HasError())
            return "";
        return "error " + FirstErrorCode();
    }
    // Reads one key as text. A failure comes back in the same form as SetKey gives it, so a table
    // can expect either.
    std::string GetKey(const char* key, uint32_t property = kFillGradient) {
        QVExecContext context;
        QVExecValue value;
        if (!graphic->GetProperty(context, 0, property, QVNAME(key), false, value) ||
            context.HasError())
            return "error " + FirstErrorCode();
        QVStringRef string = nullptr;
        EXPECT_TRUE(context.ConvertExecValue(value, kQVExecValueKindStringRef, &string));
        std::string out = Chars(string);
        QVValueRelease(string);
        return out;
    }
    // Sets the whole fill gradient in one call, which a null name stands for. The order of the
    // pairs is not the order in which the keys apply.
    std::string SetArray(const std::vector<std::pair<const char*, const char*>>& elements) {
        QVArrayRef array;
        EXPECT_TRUE(QVArrayCreateMutable(array));
        for (const auto& [key, text] : elements)
            EXPECT_TRUE(QVArrayStoreValue(array, false, QVNAME(key), QVSTR(text)));
        QVExecContext context;
        QVExecValue value = QVExecValueEmpty();
        value.kind = kQVExecValueKindArrayRef;
        value.arrayref_value = array;
        // The set takes the value's reference.
        bool ok = graphic->SetProperty(context, 0, kFillGradient, nullptr, false, value) &&
                  !context.HasError();
        return ok ? "" : "error " + FirstErrorCode();
    }

    QVGraphic* graphic = nullptr;
};

TEST_F(GradientPropertyTest, KeysFollowTheirRules) {
    // repeat is held within 1 to 255: 0 reads 1 and 1000 reads 255, but -3 also reads 255, not 1.
    // A failed set on a graphic without a gradient leaves it without one.
    struct Case {
        const char* name;
        const char* key;
        const char* value;
        const char* error;  // of the set
        // May differ from the key that was set: setting type creates a complete default gradient,
        // whose points and ramp are then read through their own keys.
        const char* reads_key;
        const char* reads;
    } cases[] = {
        {"type makes the default", "type", "radial", "", "type", "radial"},
        {"the default's from", "type", "radial", "", "from", "50,40"},
        {"the default's to", "type", "linear", "", "to", "80,40"},
        {"the default's via", "type", "linear", "", "via", "50,55"},
        {"the default's ramp", "type", "linear", "", "ramp", "0.00000,0,0,0\n1.00000,255,255,255"},
        {"type 0 is none", "type", "0", "", "type", "none"},
        {"keys match without case", "TYPE", "xy", "", "Type", "xy"},
        {"repeat 0", "repeat", "0", "", "repeat", "1"},
        {"repeat 1000", "repeat", "1000", "", "repeat", "255"},
        {"repeat -3", "repeat", "-3", "", "repeat", "255"},
        {"mirror", "mirror", "true", "", "mirror", "true"},
        {"quality", "quality", "good", "", "quality", "good"},
        {"ramp", "ramp", "0,255,0,0\n1,0,0,255,128", "", "ramp",
         "0.00000,255,0,0\n1.00000,0,0,255,128"},
        {"unknown key", "colour", "1", "error 664", "type", ""},
        {"no member", "type", "zigzag", "error 855", "type", ""},
        {"bad ramp", "ramp", "0,x,0,0", "error 661", "type", ""},
        {"not a point", "from", "here", "error", "type", ""},
        {"reading an unknown key", "type", "radial", "", "colour", "error 664"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one graphic, so the whole property is set first; otherwise a gradient
        // left by the case before could answer the read.
        EXPECT_EQ(SetKey("", ""), "");
        std::string error = SetKey(c.key, c.value);
        // Compares as many characters as the row gives, so the row with a bare "error" accepts
        // whatever code follows.
        EXPECT_EQ(error.substr(0, std::string(c.error).size()), c.error);
        EXPECT_EQ(GetKey(c.reads_key), c.reads);
    }
}

TEST_F(GradientPropertyTest, AGradientTakesThePlaceOfItsColour) {
    // The fill gradient takes the place of the back colour and the stroke gradient that of the
    // fore colour, so blue outlasts the first gradient and goes with the second.
    EXPECT_EQ(Set(graphic, kBackColor, "red"), "");
    EXPECT_EQ(Set(graphic, kForeColor, "blue"), "");
    EXPECT_EQ(SetKey("type", "radial"), "");
    EXPECT_EQ(Get(graphic, kBackColor), "");
    EXPECT_EQ(Get(graphic, kForeColor), "blue");
    EXPECT_EQ(SetKey("type", "linear", kStrokeGradient), "");
    EXPECT_EQ(Get(graphic, kForeColor), "");
    // An existing gradient keeps the stops read before a bad ramp.
    EXPECT_EQ(SetKey("ramp", "0.5,1,2,3\n1,x"), "error 661");
    // The broken second line has left a stop with its offset read and its colour 0. That alpha is
    // not 255, so it is written out.
    EXPECT_EQ(GetKey("ramp"), "0.49999,1,2,3\n1.00000,0,0,0,0");
    EXPECT_EQ(Set(graphic, kFillGradient, ""), "");
    EXPECT_EQ(GetKey(""), "");
    EXPECT_EQ(GetKey("type"), "");
    // A copy keeps both gradients.
    EXPECT_EQ(SetKey("repeat", "4"), "");
    // The clone belongs to the caller. A clone of a QVGraphic is one itself, which makes the cast
    // below valid.
    std::unique_ptr<QVControl> copy(graphic->Clone(stack));
    auto* copied = static_cast<QVGraphic*>(copy.get());
    ASSERT_NE(copied->GetFillGradient(), nullptr);
    EXPECT_EQ(copied->GetFillGradient()->repeat, 4);
    ASSERT_NE(copied->GetStrokeGradient(), nullptr);
}

TEST_F(GradientPropertyTest, ArraysApplyTheirKeysInOrderAndSkipFailures) {
    // The ramp is applied before the type, the points before the ramp: a bad element is passed
    // over and the others still apply.
    EXPECT_EQ(SetArray({{"type", "zigzag"},
                        {"repeat", "3"},
                        {"from", "here"},
                        {"to", "1,2"},
                        {"ramp", "0,1,1,1\n1,2,2,2"},
                        {"spare", "x"}}),
              "");
    // zigzag and here were refused, so the kind and from keep the default's values, linear and the
    // centre 50,40.
    EXPECT_EQ(GetKey("type"), "linear");
    EXPECT_EQ(GetKey("repeat"), "3");
    EXPECT_EQ(GetKey("from"), "50,40");
    EXPECT_EQ(GetKey("to"), "1,2");
    EXPECT_EQ(GetKey("ramp"), "0.00000,1,1,1\n1.00000,2,2,2");
    EXPECT_EQ(SetArray({}), "");
    EXPECT_EQ(GetKey("type"), "");
}

// The gradient's three points follow the graphic: a move offsets them, a resize scales them from
// the points captured in the first points box (so a resize and back lands where it started), a
// flip mirrors the captured points for the next resize, and a point set takes them anew.
TEST_F(GradientPropertyTest, ItsPointsFollowMovesResizesAndFlips) {
    // The points box of 10,20 80 by 40 with a line of 1 is 11,21 78 by 38.
    for (const auto& [key, value] : std::vector<std::pair<const char*, const char*>>{
             {"type", "linear"}, {"from", "11,21"}, {"to", "50,21"}, {"via", "11,59"}})
        ASSERT_EQ(SetKey(key, value), "") << key;
    auto points = [&] { return GetKey("from") + " " + GetKey("to") + " " + GetKey("via"); };
    // The first step worked out: 158 by 78 has a points box of 156 by 76, twice the first, so to
    // goes from 39 right of the box's left edge to 78, which is 89.
    struct Step {
        const char* name;
        QVRectangle rect;
        int flip;  // 1 horizontally, 2 vertically, before the rectangle
        const char* reads;
    } steps[] = {
        {"twice as wide and high", {10, 20, 158, 78}, 0, "11,21 89,21 11,97"},
        {"moved", {30, 25, 158, 78}, 0, "31,26 109,26 31,102"},
        {"back to the first size", {10, 20, 80, 40}, 0, "11,21 50,21 11,59"},
        {"flipped across", {10, 20, 81, 40}, 1, "90,21 50,21 90,59"},
        {"flipped up", {10, 20, 81, 41}, 2, "90,60 50,60 90,21"},
        {"a round trip", {10, 20, 80, 40}, 0, "89,59 50,59 89,21"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // A flip shows at the next change of size, so the flipping steps also change one side by a
        // pixel. Width 81 gives a box 79 wide, and from lands on its far side at 11 + 79 = 90.
        if (step.flip == 1) graphic->FlipHorizontally();
        if (step.flip == 2) graphic->FlipVertically();
        graphic->SetRect(step.rect);
        EXPECT_EQ(points(), step.reads);
    }
    // Points set on a polygon that moves its rectangle capture the gradient's points anew.
    ASSERT_EQ(Set(graphic, kQVPropertyStyle, "polygon"), "");
    ASSERT_EQ(Set(graphic, kPoints, "20,30\n60,30\n60,60"), "");
    // Takes the bottom of the points from 60 to 90 and the rectangle with it, so positions
    // captured in the old box no longer apply.
    graphic->SetPoint(2, 60, 90, true);
    ASSERT_NE(graphic->GetFillGradient(), nullptr);
    EXPECT_EQ(graphic->GetFillGradient()->relative[0], kQVGradientNotCaptured);
    EXPECT_EQ(graphic->GetFillGradient()->relative[1], kQVGradientNotCaptured);
}

// A colour set deletes the gradient that paints in its place and keeps the other.
TEST_F(GradientPropertyTest, AColourDeletesTheGradientItStandsFor) {
    struct Case {
        uint32_t colour;
        bool fill_kept;
    } cases[] = {{kBackColor, false}, {kForeColor, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.colour);
        // Both gradients are set again for each case, as the case before has deleted one of them.
        ASSERT_EQ(SetKey("type", "radial"), "");
        ASSERT_EQ(SetKey("type", "linear", kStrokeGradient), "");
        EXPECT_EQ(Set(graphic, c.colour, "red"), "");
        EXPECT_EQ(GetKey("type"), c.fill_kept ? "radial" : "");
        EXPECT_EQ(GetKey("type", kStrokeGradient), c.fill_kept ? "" : "linear");
        EXPECT_EQ(Get(graphic, c.colour), "red");
    }
}

}  // namespace
