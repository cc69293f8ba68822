// Path values: SVG path data read and written back, shapes, and changes that leave every other
// holder of the old value alone.
#include "tests/engine/canvas/canvas_fixture.h"

namespace {

// Reads path data text into path values, writes it back and compares the text, the bounds and the
// pointers. Read and Write are the two directions; a path read again from its own written text
// must be the very object it came from, as equal paths are shared. Changing calls take the
// variable and put a new value in it, so another holder of the old path sees no change. A refused
// text or list leaves an error and no path, and Info takes single entries out of such an error.
class CanvasPathTest : public CanvasTest {
public:
    static QVAutoRef<QVValueRef> Read(const char* text) {
        QVAutoStringRef string;
        EXPECT_TRUE(QVStringCreateWithCString(text, string.Out()));
        QVAutoRef<QVValueRef> path;
        QVCanvasPathMakeWithInstructionsAsString(string, &path.Out());
        return path;
    }
    // The path data of the value, or "(none)" when it cannot be written.
    static std::string Write(QVValueRef path) {
        QVAutoStringRef text;
        QVCanvasPathGetInstructionsAsString(path, &text.Out());
        return text ? Text(text) : "(none)";
    }
    // Looks up one entry of the error's info. A missing key gives an empty string, a number its
    // decimal text; anything else is read as a string, so use it only for keys that hold one of
    // the two.
    static std::string Info(QVErrorRef error, const char* key) {
        QVValueRef value = nullptr;
        if (!QVArrayFetchValue(QVErrorGetInfo(error), false, QVNAME(key), value)) return "";
        if (QVValueGetTypeCode(value) == kQVValueTypeCodeNumber)
            return std::to_string(QVNumberFetchAsInteger(QVNumberRef(value)));
        return Text(QVStringRef(value));
    }
};

TEST_F(CanvasPathTest, PathDataReadsAndWritesBack) {
    struct Case {
        const char* text;
        const char* written;
    } cases[] = {
        {"", ""},
        {"M 0 0 L 10 0 L 10 10 Z", "M0.000000 0.000000L10.000000 0.000000 10.000000 10.000000Z"},
        {"m 10 10 20 20", "M10.000000 10.000000L30.000000 30.000000"},
        {"M10-5", "M10.000000-5.000000"},
        {"M0 0 H 5 V 7 h -1 v -2",
         "M0.000000 0.000000L5.000000 0.000000 5.000000 7.000000 "
         "4.000000 7.000000 4.000000 5.000000"},
        // S reflects the previous control point only after a cubic.
        {"M0 0 S 10 10 20 20",
         "M0.000000 0.000000C0.000000 0.000000 10.000000 10.000000 "
         "20.000000 20.000000"},
        {"M0 0 C 0 5 5 10 10 10 S 20 20 30 30",
         "M0.000000 0.000000C0.000000 5.000000 5.000000 10.000000 10.000000 10.000000 "
         "15.000000 10.000000 20.000000 20.000000 30.000000 30.000000"},
        {"M0 0 T 10 10", "M0.000000 0.000000Q0.000000 0.000000 10.000000 10.000000"},
        {"M0 0 Q 5 0 10 10 T 20 20",
         "M0.000000 0.000000Q5.000000 0.000000 10.000000 10.000000 15.000000 20.000000 "
         "20.000000 20.000000"},
        // Two moves stay two moves.
        {"M 1 1 M 2 2", "M1.000000 1.000000M2.000000 2.000000"},
        {"\t\r\n M 1,2", "M1.000000 2.000000"},
    };
    // Worked by hand: in "m 10 10 20 20" the second pair is a relative line, 10 + 20 = 30. S after
    // the cubic mirrors (5,10) about the current point (10,10) and gets (15,10); T after the
    // quadratic mirrors (5,0) the same way and gets (15,20). With no such curve before them, both
    // take the current point as control.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        QVAutoRef<QVValueRef> path = Read(c.text);
        ASSERT_NE(path.Get(), nullptr) << PendingMessage();
        std::string written = Write(path);
        EXPECT_EQ(written, c.written);
        // What was written reads back as the same path.
        QVAutoRef<QVValueRef> again = Read(written.c_str());
        EXPECT_EQ(again.Get(), path.Get());
    }
}

// An arc's flags are single characters: written together they still read as two flags.
TEST_F(CanvasPathTest, ArcFlagsNeedNoSeparator) {
    QVAutoRef<QVValueRef> spaced = Read("M120,120 h25 a25,25 0 1,0 -25,25 z");
    QVAutoRef<QVValueRef> packed = Read("M120,120 h25 a25,25 0 10 -25,25z");
    // Here the x of the end point follows the flags directly; its minus sign is enough to begin a
    // number.
    QVAutoRef<QVValueRef> tight = Read("M120,120 h25 a25,25 0 10-25,25z");
    ASSERT_NE(spaced.Get(), nullptr);
    EXPECT_EQ(packed.Get(), spaced.Get()) << PendingMessage();
    EXPECT_EQ(tight.Get(), spaced.Get()) << PendingMessage();
}

TEST_F(CanvasPathTest, PathDataThatIsNoPathSaysWhereAndWhy) {
    struct Case {
        const char* text;
        const char* reason;
        int position;
    } cases[] = {
        {"   ", "Path must begin with moveto command", 4},
        {"L 10 10", "Path must begin with moveto command", 2},
        {"10 20", "Path must begin with moveto command", 1},
        {"M 0 0 Z 5 5", "Path command character expected", 9},
        {"M 10,,20", "Expected number value", 6},
        {"M 1e999 0", "Expected number value", 2},
        {"M 1", "Expected number value", 4},
    };
    // Positions count from 1 and tell how far reading had got. "L 10 10" gives 2, just past the
    // letter; "M 1" gives 4, one past its end; "M 10,,20" gives 6, the second comma. The
    // overflowing 1e999 is reported at 2, the blank before the number, not inside it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        QVAutoRef<QVValueRef> path = Read(c.text);
        EXPECT_EQ(path.Get(), nullptr);
        QVAutoErrorRef error;
        ASSERT_TRUE(QVErrorCatch(error.Out()));
        EXPECT_EQ(QVValueGetTypeInfo(error), kQVCanvasSVGPathParseErrorTypeInfo);
        EXPECT_EQ(Info(error, "reason"), c.reason);
        EXPECT_EQ(Info(error, "position"), std::to_string(c.position));
        EXPECT_EQ(Text(QVErrorGetMessage(error)), std::string("Unable to parse path data: \"") +
                                                      c.reason + "\" at position " +
                                                      std::to_string(c.position));
    }
}

TEST_F(CanvasPathTest, ShapesAndTheirBounds) {
    QVAutoRef<QVValueRef> rect = Rect(1, 2, 11, 22), centre = Point(5, 5);
    QVAutoRef<QVValueRef> box, path;
    QVCanvasPathMakeWithRectangle(rect, &path.Out());
    EXPECT_EQ(Write(path),
              "M1.000000 2.000000L11.000000 2.000000 11.000000 22.000000 "
              "1.000000 22.000000Z");
    QVCanvasPathGetBoundingBox(path, &box.Out());
    // The rectangle was made from its edges, the box reads back as origin and size: 11 - 1 = 10
    // wide and 22 - 2 = 20 high.
    EXPECT_EQ(Edges(box), (std::vector<float>{1, 2, 10, 20}));
    // A circle holds conics: it has no path data.
    QVCanvasPathMakeWithCircle(centre, 5, &path.Out());
    ASSERT_NE(path.Get(), nullptr);
    EXPECT_EQ(Write(path), "(none)");
    // Having no text form is an answer and not a failure, so no error may be pending.
    EXPECT_EQ(PendingType(), "");
    QVCanvasPathGetBoundingBox(path, &box.Out());
    EXPECT_EQ(Edges(box), (std::vector<float>{0, 0, 10, 10}));

    QVValueRef made = nullptr;
    QVCanvasPathMakeWithEllipseWithRadiiAsList(centre, Numbers({1}), &made);
    EXPECT_EQ(made, nullptr);
    EXPECT_EQ(PendingType(), "com.tessaly.canvas.RadiiListFormatError");

    QVAutoRef<QVValueRef> empty;
    // Closing needs a point: with none, the path stays empty and gets no Z.
    QVCanvasPathMakeWithPoints(true, Values({}), &empty.Out());
    EXPECT_EQ(Write(empty), "");
    QVAutoRef<QVValueRef> closed;
    QVCanvasPathMakeWithPoints(
        true, Values({Point(0, 0).Take(), Point(10, 0).Take(), Point(10, 10).Take()}),
        &closed.Out());
    EXPECT_EQ(Write(closed), "M0.000000 0.000000L10.000000 0.000000 10.000000 10.000000Z");
    QVNumberRef number = nullptr;
    ASSERT_TRUE(QVNumberCreateWithInteger(1, number));
    QVCanvasPathMakeWithPoints(false, Values({Point(0, 0).Take(), number}), &made);
    EXPECT_EQ(made, nullptr);
    EXPECT_EQ(PendingType(), "com.tessaly.canvas.PathPointListFormatError");

    QVAutoRef<QVValueRef> sector, first;
    QVCanvasPathMakeWithSectorWithRadius(centre, 5, 0, 90, &sector.Out());
    ASSERT_NE(sector.Get(), nullptr);
    QVCanvasPathGetSubpath(0, closed, &first.Out());
    // A path of one subpath gives itself back for index 0, as the same object.
    EXPECT_EQ(first.Get(), closed.Get());
}

TEST_F(CanvasPathTest, ChangesReplaceTheVariableOnly) {
    QVAutoRef<QVValueRef> path = Read("M 0 0 L 10 0");
    // Holds the old value beyond the changes below, since the variable lets go of it; released at
    // the end of the test.
    QVValueRef before = QVValueRetain(path.Get());
    QVCanvasPathLineTo(Point(10, 10), &path.InOut());
    QVCanvasPathClosePath(&path.InOut());
    EXPECT_EQ(Write(path), "M0.000000 0.000000L10.000000 0.000000 10.000000 10.000000Z");
    EXPECT_EQ(Write(before), "M0.000000 0.000000L10.000000 0.000000");
    QVCanvasPathTranslateWithList(&path.InOut(), Numbers({1, 2}));
    EXPECT_EQ(Write(path), "M1.000000 2.000000L11.000000 2.000000 11.000000 12.000000Z");
    QVValueRef kept = path.Get();
    QVCanvasPathScaleWithList(&path.InOut(), Numbers({1, 2, 3}));
    EXPECT_EQ(PendingType(), "com.tessaly.canvas.ScaleListFormatError");
    EXPECT_EQ(path.Get(), kept);
    QVCanvasPathScale(&path.InOut(), 2, -1);
    // x is doubled and y negated about the origin: (11,12) becomes (22,-12). In the text the minus
    // sign stands in place of the blank.
    EXPECT_EQ(Write(path), "M2.000000-2.000000L22.000000-2.000000 22.000000-12.000000Z");
    // The added path is the unchanged first one, so it comes with its own M and at its old
    // coordinates.
    QVCanvasPathAddPath(before, &path.InOut());
    EXPECT_EQ(Write(path),
              "M2.000000-2.000000L22.000000-2.000000 22.000000-12.000000Z"
              "M0.000000 0.000000L10.000000 0.000000");
    QVValueRelease(before);
}

}  // namespace
