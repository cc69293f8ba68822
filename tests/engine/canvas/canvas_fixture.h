// The canvas tests run with the foundation, its system layer, the graphics library and the
// canvas module started; the helpers make lists and read back what the routines leave.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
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

// Starts the libraries a canvas needs around each test and gives the tests short ways to build
// values and read them back. Start-up runs from the lowest layer upwards and TearDown stops the
// modules in the reverse order. The makers return owning references, while the readers copy into
// standard strings and vectors, which outlive the value they came from. PendingType and
// PendingMessage share one error slot, and reading it through either empties it.
class CanvasTest : public FoundationTest {
protected:
    void SetUp() override {
        FoundationTest::SetUp();
        ASSERT_TRUE(QVSInitialize());
        ASSERT_TRUE(QVGInitialize());
        ASSERT_TRUE(QVCanvasModuleInitialize());
    }
    void TearDown() override {
        // The pending error is dropped while the modules are still running, so that none is held
        // across their stop.
        QVErrorReset();
        QVCanvasModuleFinalize();
        QVGFinalize();
        QVSFinalize();
        FoundationTest::TearDown();
    }

public:
    static std::string Text(QVStringRef text) {
        char* bytes = nullptr;
        size_t count = 0;
        // A null text and a failed conversion both read as "", so a test that expects "" cannot
        // tell them from an empty text.
        if (text == nullptr || !QVStringConvertToUTF8(text, bytes, count)) return "";
        std::string result(bytes, count);
        QVMemoryDeallocate(bytes);
        return result;
    }

    static std::string Describe(QVValueRef value) {
        QVAutoStringRef text;
        if (!QVValueCopyDescription(value, text.Out())) return "(none)";
        return Text(text);
    }

    // A list of numbers, or of any values the caller made (taking over their references).
    static QVAutoRef<QVProperListRef> Numbers(std::initializer_list<double> numbers) {
        std::vector<QVValueRef> values;
        for (double n : numbers) {
            QVNumberRef number = nullptr;
            EXPECT_TRUE(QVNumberCreateWithReal(n, number));
            values.push_back(number);
        }
        return Values(values);
    }
    static QVAutoRef<QVProperListRef> Values(const std::vector<QVValueRef>& values) {
        QVAutoRef<QVProperListRef> list;
        EXPECT_TRUE(QVProperListCreate(values.data(), uint32_t(values.size()), list.Out()));
        // The caller's references are given up whether or not the list was made, so the values
        // must not be used afterwards unless the caller kept another reference.
        for (QVValueRef value : values)
            QVValueRelease(value);
        return list;
    }
    // A null list gives an empty vector. The elements are cast without a check, so the list must
    // hold numbers alone.
    static std::vector<double> Reals(QVProperListRef list) {
        std::vector<double> reals;
        for (uint32_t i = 0; list != nullptr && i < QVProperListGetLength(list); ++i)
            reals.push_back(
                QVNumberFetchAsReal(QVNumberRef(QVProperListFetchElementAtIndex(list, i))));
        return reals;
    }

    // The name of the pending error's type, taken out of the slot; "" when none is pending.
    static std::string PendingType() {
        QVAutoErrorRef error;
        if (!QVErrorCatch(error.Out())) return "";
        return Text(QVNameGetString(QVNamedTypeInfoGetName(QVValueGetTypeInfo(error))));
    }
    static std::string PendingMessage() {
        QVAutoErrorRef error;
        if (!QVErrorCatch(error.Out())) return "";
        return Text(QVErrorGetMessage(error));
    }

    static QVAutoRef<QVValueRef> Rect(float l, float t, float r, float b) {
        QVAutoRef<QVValueRef> rect;
        QVCanvasRectangleMakeWithLTRB(l, t, r, b, &rect.Out());
        return rect;
    }
    static QVAutoRef<QVValueRef> Point(float x, float y) {
        QVAutoRef<QVValueRef> point;
        QVCanvasPointMake(x, y, &point.Out());
        return point;
    }
    static QVAutoRef<QVValueRef> Color(float r, float g, float b, float a = 1) {
        QVAutoRef<QVValueRef> color;
        QVCanvasColorMakeRGBA(r, g, b, a, &color.Out());
        return color;
    }
    static QVAutoRef<QVValueRef> Matrix(QVGAffineTransform t) {
        QVAutoRef<QVValueRef> transform;
        QVCanvasTransformMakeWithMatrixValues(t.a, t.b, t.c, t.d, t.tx, t.ty, &transform.Out());
        return transform;
    }
    static std::vector<float> Entries(QVValueRef transform) {
        QVGAffineTransform t = QVCanvasTransformGetTransform(transform);
        return {t.a, t.b, t.c, t.d, t.tx, t.ty};
    }
    // Gives origin and size, not the four edges Rect takes: Rect(1, 2, 5, 6) reads back as {1, 2,
    // 4, 4}.
    static std::vector<float> Edges(QVValueRef rect) {
        QVGRectangle r = QVCanvasRectangleGetRect(rect);
        return {r.x, r.y, r.width, r.height};
    }
};
