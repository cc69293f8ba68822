// Widget values made for a kind that names no loaded module: nothing is made, the error says
// which module, and the host control's handle is left as it was.
#include "engine/vm/widget_value.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/objects/object.h"
#include "engine/script/object_handle.h"
#include "foundation/error.h"
#include "tests/engine/objects/object_fixture.h"

namespace {

std::string Native(QVValueRef value) {
    std::string text;
    if (value == nullptr || QVValueGetTypeCode(value) != kQVValueTypeCodeString) return text;
    for (uint32_t i = 0; i < QVStringGetLength(QVStringRef(value)); ++i)
        text += QVStringGetNativeCharAtIndex(QVStringRef(value), i);
    return text;
}

using WidgetValueTest = ObjectModelTest;

TEST_F(WidgetValueTest, TheTypeIsNamed) {
    ASSERT_NE(kQVWidgetTypeInfo, nullptr);
    EXPECT_EQ(Native(QVNameGetString(QVNamedTypeInfoGetName(kQVWidgetTypeInfo))),
              "com.tessaly.widget.Widget");
}

TEST_F(WidgetValueTest, AKindThatNamesNoModuleMakesNothing) {
    KindObject control(kQVObjectKindButton, "W", 7);
    QVObjectHandle* handle = control.GetHandle();
    uint32_t references = handle->GetRetainCount();
    for (bool root : {true, false}) {
        SCOPED_TRACE(root);
        QVValueRef untouched = QVValueRetain(kQVNull);
        QVValueRef widget = untouched;
        bool made = root ? QVWidgetCreateRoot(&control, QVNAME("Clock"), widget)
                         : QVWidgetCreateChild(QVNAME("Clock"), widget);
        EXPECT_FALSE(made);
        EXPECT_EQ(widget, untouched);
        QVValueRelease(untouched);
        EXPECT_EQ(handle->GetRetainCount(), references);
        QVErrorRef error = nullptr;
        ASSERT_TRUE(QVErrorCatch(error));
        EXPECT_EQ(QVValueGetTypeInfo(error), kQVGenericErrorTypeInfo);
        EXPECT_EQ(Native(QVErrorGetMessage(error)), "unknown module 'Clock'");
        QVValueRef module = nullptr;
        EXPECT_TRUE(QVArrayFetchValue(QVErrorGetInfo(error), false, QVNAME("module"), module));
        EXPECT_EQ(module, QVValueRef(QVNAME("Clock")));
        QVValueRelease(error);
    }
}

}  // namespace
