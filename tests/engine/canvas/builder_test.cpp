// Builder code reaching the canvas module: the module of the moduletool cases, run in the
// machine, gives the values the routines give when called directly.
#include <string>
#include <vector>

#include "engine/canvas/canvas.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/number.h"
#include "foundation/string_convert.h"
#include "foundation/system/system.h"
#include "graphics/library.h"
#include "tests/foundation/foundation_fixture.h"
#include "vm/script.h"

namespace {

// Loads the example module into a running script machine and keeps one instance of it, whose
// handlers the tests call by name.
class CanvasBuilderTest : public FoundationTest {
protected:
    // The order matters: the system layer and graphics library are up before the script machine
    // starts, and the module must be usable before an instance is made from it.
    void SetUp() override {
        FoundationTest::SetUp();
        ASSERT_TRUE(QVSInitialize());
        ASSERT_TRUE(QVGInitialize());
        // The machine starts the canvas module among its built-in modules.
        ASSERT_TRUE(QVScriptInitialize());
        QVAutoStringRef path;
        QVAutoDataRef data;
        ASSERT_TRUE(QVStringCreateWithCString(ZQ_CANVAS_EXAMPLE_MODULE, path.Out()));
        ASSERT_TRUE(QVSFileGetContents(path, data.Out()));
        ASSERT_TRUE(QVScriptCreateModulesFromData(data, modules_));
        QVScriptModule* module = nullptr;
        ASSERT_TRUE(QVScriptLookupModule(QVNAME("com.example.canvas"), module));
        ASSERT_TRUE(QVScriptEnsureModuleIsUsable(module)) << Pending();
        ASSERT_TRUE(QVScriptCreateInstanceOfModule(module, instance_));
    }
    void TearDown() override {
        // TearDown also runs when an ASSERT in SetUp has failed, so there may be no instance yet.
        // The instance goes before its modules, and both go before the machine is finalized; the
        // libraries then close in the reverse order of SetUp.
        if (instance_ != nullptr) QVScriptReleaseInstance(instance_);
        modules_.Clear();
        QVErrorReset();
        QVScriptFinalize();
        QVGFinalize();
        QVSFinalize();
        FoundationTest::TearDown();
    }

    // Takes the pending error and gives its message: "" if there is none, "?" if the message
    // cannot be converted. As the operand of a failed ASSERT it is evaluated only on failure, so
    // it does not disturb a passing test.
    static std::string Pending() {
        QVAutoErrorRef error;
        if (!QVErrorCatch(error.Out())) return "";
        char* bytes = nullptr;
        size_t count = 0;
        if (!QVStringConvertToUTF8(QVErrorGetMessage(error), bytes, count)) return "?";
        // Built from the count, so the bytes need no terminator. They belong to the caller and are
        // freed here.
        std::string message(bytes, count);
        QVMemoryDeallocate(bytes);
        return message;
    }
    // The caller owns the returned list. The numbers are released once the list is made, as it
    // holds its own references.
    static QVValueRef List(std::initializer_list<double> numbers) {
        std::vector<QVValueRef> values;
        for (double n : numbers) {
            QVNumberRef number = nullptr;
            EXPECT_TRUE(QVNumberCreateWithReal(n, number));
            values.push_back(number);
        }
        QVProperListRef list = nullptr;
        EXPECT_TRUE(QVProperListCreate(values.data(), uint32_t(values.size()), list));
        for (QVValueRef value : values)
            QVValueRelease(value);
        return list;
    }
    // The handler's result, or none with the error pending; the arguments are released.
    QVAutoRef<QVValueRef> Call(const char* handler, std::vector<QVValueRef> arguments) {
        QVValueRef result = nullptr;
        bool called = QVScriptCallHandlerOfInstance(instance_, QVNAME(handler), arguments.data(),
                                                    uint32_t(arguments.size()), &result);
        // Arguments are released whether or not the handler succeeded, so callers must hand over
        // references they own. Constant strings are therefore retained first.
        for (QVValueRef argument : arguments)
            if (argument != nullptr) QVValueRelease(argument);
        return QVAutoRef<QVValueRef>(called ? result : nullptr);
    }
    static QVValueRef Float(double n) {
        QVNumberRef number = nullptr;
        EXPECT_TRUE(QVNumberCreateWithReal(n, number));
        return number;
    }

    QVAutoScriptModuleRefArray modules_;
    QVScriptInstance* instance_ = nullptr;
};

TEST_F(CanvasBuilderTest, HandlersGiveWhatTheRoutinesGive) {
    // The list reads left, top, right, bottom. The width is 40 - 10 = 30, so moving the right edge
    // to 100 puts the left one at 70.
    QVAutoRef<QVValueRef> left = Call("LeftAfterRight", {List({10, 20, 40, 60}), Float(100)});
    ASSERT_NE(left.Get(), nullptr) << Pending();
    QVAutoRef<QVValueRef> rect;
    QVAutoRef<QVValueRef> list(List({10, 20, 40, 60}));
    QVCanvasRectangleMakeWithList(QVProperListRef(list.Get()), &rect.Out());
    QVCanvasRectangleSetRight(100, &rect.InOut());
    float direct = 0;
    QVCanvasRectangleGetLeft(rect, &direct);
    EXPECT_EQ(direct, 70);
    EXPECT_EQ(QVNumberFetchAsReal(QVNumberRef(left.Get())), direct);

    // Bound by its C name, the routine makes the very value the direct call makes.
    QVAutoRef<QVValueRef> by_name = Call("RectangleByName", {List({1, 2, 0, 0})});
    ASSERT_NE(by_name.Get(), nullptr) << Pending();
    QVAutoRef<QVValueRef> made;
    QVAutoRef<QVValueRef> corners(List({1, 2, 0, 0}));
    QVCanvasRectangleMakeWithList(QVProperListRef(corners.Get()), &made.Out());
    // Compares the references, not the contents: both calls must yield the same object.
    EXPECT_EQ(by_name.Get(), made.Get());

    // The second pair after L, "10 10", stays part of the same L command, and each number comes
    // back with six decimals.
    QVAutoRef<QVValueRef> data = Call("PathData", {QVValueRetain(QVSTR("M 0 0 L 10 0 10 10 Z"))});
    ASSERT_NE(data.Get(), nullptr) << Pending();
    EXPECT_TRUE(QVStringIsEqualToCString(
        QVStringRef(data.Get()), "M0.000000 0.000000L10.000000 0.000000 10.000000 10.000000Z",
        kQVStringCompareExact));

    QVAutoRef<QVValueRef> matrix = Call("TranslateThenScale", {List({10, 0}), List({2})});
    // The offset stays 10 and is not doubled to 20, so a point is scaled first and then shifted: x
    // becomes 2x + 10. The single 2 scales both axes.
    QVAutoRef<QVValueRef> expected(List({2, 0, 0, 2, 10, 0}));
    EXPECT_TRUE(QVValueIsEqualTo(matrix, expected));
}

TEST_F(CanvasBuilderTest, ARoutinesErrorFailsTheHandler) {
    // Three numbers are one too few for a rectangle, so the routine's error must stop the handler
    // and still be pending for the next check.
    QVAutoRef<QVValueRef> left = Call("LeftAfterRight", {List({10, 20, 40}), Float(100)});
    EXPECT_EQ(left.Get(), nullptr);
    EXPECT_EQ(Pending(), "Rectangle parameter must be a list of 4 numbers.");
    QVAutoRef<QVValueRef> type =
        Call("GradientType", {List({1, 0, 0}), QVValueRetain(QVSTR("cone"))});
    EXPECT_EQ(type.Get(), nullptr);
    EXPECT_EQ(Pending(), "Unrecognised gradient type.");
}

TEST_F(CanvasBuilderTest, CanvasesMadeAndDrawnFromBuilderCode) {
    QVAutoRef<QVValueRef> size = Call("CanvasSize", {List({10.2, 3})});
    // A fractional size is rounded up: 10.2 becomes 11, while 3 stays 3.
    ASSERT_NE(size.Get(), nullptr) << Pending();
    QVAutoRef<QVValueRef> expected(List({11, 3}));
    EXPECT_TRUE(QVValueIsEqualTo(size, expected));
    QVAutoRef<QVValueRef> none = Call("CanvasSize", {List({1, 2, 3})});
    EXPECT_EQ(none.Get(), nullptr);
    EXPECT_EQ(Pending(), "Scale parameter must be a list of 1 or 2 numbers.");

    // The first pixel of two filled in red, alpha first.
    QVAutoRef<QVValueRef> pixels =
        Call("FilledPixels", {List({2, 1}), List({1, 0, 0}), List({0, 0, 1, 1})});
    ASSERT_NE(pixels.Get(), nullptr) << Pending();
    QVDataRef data = QVDataRef(pixels.Get());
    // A canvas of 2 by 1 pixels at 4 bytes each.
    ASSERT_EQ(QVDataGetLength(data), 8u);
    const uint8_t* bytes = QVDataGetBytePtr(data);
    // The unit rectangle covers just the left pixel, which is opaque red; the right one stays all
    // zero. The bytes are widened to int so that a failure prints numbers, not characters.
    EXPECT_EQ(std::vector<int>(bytes, bytes + 8), (std::vector<int>{255, 255, 0, 0, 0, 0, 0, 0}));
}

}  // namespace
