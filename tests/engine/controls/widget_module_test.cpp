// The widget module's routines as a widget's handler calls them: the widget whose handler runs
// is made current around each call, as the widget hooks do, over the logger test module.
#include "engine/controls/widget_module.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/canvas/canvas.h"
#include "engine/controls/widget.h"
#include "engine/controls/widget_popup.h"
#include "engine/objects/globals.h"
#include "engine/platform/display.h"
#include "engine/script/static_names.h"
#include "engine/vm/widget_value.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/system/system.h"
#include "tests/engine/objects/control_fixture.h"
#include "vm/script.h"

namespace {

using Names = std::vector<std::string>;

std::string Native(QVStringRef text) {
    std::string out;
    for (uint32_t i = 0; text != nullptr && i < QVStringGetLength(text); ++i)
        out += char(QVStringGetCharAtIndex(text, i));
    return out;
}

std::string PendingMessage() {
    QVErrorRef error = nullptr;
    if (!QVErrorCatch(error)) return "";
    std::string message = Native(QVErrorGetMessage(error));
    QVValueRelease(error);
    return message;
}

// The pending error's type name, or "" with none pending (it stays pending).
std::string PendingType() {
    QVErrorRef error = nullptr;
    if (!QVErrorCatch(error)) return "";
    std::string type = Native(QVNameGetString(QVNamedTypeInfoGetName(QVValueGetTypeInfo(error))));
    QVValueRelease(error);
    return type;
}

class WidgetModuleTest : public ControlTest {
protected:
    void SetUp() override {
        FoundationTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(QVSInitialize());
        ASSERT_TRUE(QVScriptInitialize());
        ASSERT_TRUE(QVEngineOpen(0, nullptr, nullptr));
        SetNativeThemeAside();
        stack = NewMainStack("Main");
        card = AddCard(stack, "one");
        card->SetSize(400, 300);
        std::string file = std::string(ZQ_WIDGET_MODULES) + "/logger.xjm";
        QVAutoStringRef path;
        QVAutoDataRef data;
        ASSERT_TRUE(QVStringCreateWithCString(file.c_str(), path.Out()));
        ASSERT_TRUE(QVSFileGetContents(path, data.Out()));
        ASSERT_TRUE(QVScriptCreateModulesFromData(data, modules_));
        widget = Place(card, new QVWidget, "w");
        widget->ApplyRect({10, 10, 100, 50});
        widget->Bind(QVNAME("com.test.logger"), nullptr);
        root = widget->GetWidget();
        ASSERT_NE(root, nullptr);
    }
    void TearDown() override {
        gQVCurrentWidget = nullptr;
        for (QVValueRef child : made_)
            QVValueRelease(child);
        QVEngineClose();
        modules_.Clear();
        QVErrorReset();
        QVScriptFinalize();
        QVSFinalize();
        gQVSuppressErrors = 0;
        FoundationTest::TearDown();
    }

    // A new logger child, placed in the root unless told otherwise.
    QVValueRef Child(bool place = true) {
        QVValueRef child = nullptr;
        EXPECT_TRUE(QVWidgetCreateChild(QVNAME("com.test.logger"), child));
        made_.push_back(child);
        if (place) {
            EXPECT_TRUE(QVWidgetPlaceChild(root, child, nullptr, false));
        }
        return child;
    }

    // The call as a handler of the widget would make it.
    void As(QVValueRef current, const std::function<void()>& call) {
        QVValueRef previous = gQVCurrentWidget;
        gQVCurrentWidget = current;
        call();
        gQVCurrentWidget = previous;
    }

    static std::string Frame(QVValueRef widget) {
        QVWidgetFrame f = QVWidgetGetFrame(widget);
        return std::to_string(int(f.x)) + "," + std::to_string(int(f.y)) + "," +
               std::to_string(int(f.width)) + "," + std::to_string(int(f.height));
    }

    static Names Log(QVValueRef widget) {
        auto instance =
            static_cast<QVScriptInstance*>(QVWidgetGetImplementation(widget)->module_instance);
        QVValueRef log = nullptr;
        EXPECT_TRUE(QVScriptGetPropertyOfInstance(instance, QVNAME("Log"), log));
        Names names;
        auto list = static_cast<QVProperListRef>(log);
        for (uint32_t i = 0; log != nullptr && i < QVProperListGetLength(list); ++i)
            names.push_back(Native(QVStringRef(QVProperListFetchElementAtIndex(list, i))));
        if (log != nullptr) QVValueRelease(log);
        return names;
    }

    QVWidget* widget = nullptr;
    QVValueRef root = nullptr;
    std::vector<QVValueRef> made_;
    QVAutoScriptModuleRefArray modules_;
};

// Without a current widget every "current" and "root" operation fails with the module's error
// and hands nothing back; so does one on a widget placed in another tree.
TEST_F(WidgetModuleTest, TheRulesRaiseNoCurrentWidget) {
    QVValueRef foreign_owner = Child();
    QVValueRef stranger = Child(false);
    ASSERT_TRUE(QVWidgetPlaceChild(foreign_owner, stranger, nullptr, false));
    struct Case {
        const char* what;
        QVValueRef current;
        std::function<void()> call;
    };
    QVValueRef out = nullptr;
    double number = -1;
    float real = -1;
    bool flag = false;
    const Case cases[] = {
        {"redraw", nullptr, [] { QVWidgetExecRedrawAll(); }},
        {"timer", nullptr, [] { QVWidgetExecScheduleTimerIn(1); }},
        {"width", nullptr, [&] { QVWidgetGetMyWidth(&number); }},
        {"rectangle", nullptr, [&] { QVWidgetGetMyRectangle(&out); }},
        {"this widget", nullptr, [&] { QVWidgetEvalThisWidget(&out); }},
        {"place", nullptr, [&] { QVWidgetExecPlaceWidget(stranger); }},
        {"script object of a child", foreign_owner, [&] { QVWidgetGetMyScriptObject(&out); }},
        {"child of another", nullptr, [&] { QVWidgetGetWidthOfWidget(stranger, &real); }},
        {"child of another, current root", root,
         [&] { QVWidgetGetWidthOfWidget(stranger, &real); }},
        {"disabled of another", root, [&] { QVWidgetGetDisabledOfWidget(stranger, &flag); }},
    };
    for (const Case& c : cases) {
        As(c.current, c.call);
        EXPECT_EQ(PendingType(), "com.tessaly.widget.NoCurrentWidgetError") << c.what;
        EXPECT_EQ(out, nullptr) << c.what;
        EXPECT_EQ(number, -1) << c.what;
        EXPECT_EQ(real, -1) << c.what;
    }
    QVStringRef no_name = nullptr;
    QVWidgetGetMyName(&no_name);
    EXPECT_EQ(PendingMessage(), "No current widget.");
    EXPECT_EQ(no_name, nullptr);
    // A root needs no current widget.
    QVWidgetGetWidthOfWidget(root, &real);
    EXPECT_FALSE(QVErrorIsPending());
    EXPECT_EQ(real, 100);
}

// Width keeps the horizontal centre, height the left edge and the vertical centre, location
// is the centre and keeps the size.
TEST_F(WidgetModuleTest, FramesOfAChildKeepTheirCentres) {
    QVValueRef child = Child();
    struct Case {
        const char* what;
        std::function<void()> set;
        const char* frame;
    };
    const Case cases[] = {
        {"width", [&] { QVWidgetSetWidthOfWidget(50, child); }, "25,0,50,100"},
        {"height", [&] { QVWidgetSetHeightOfWidget(50, child); }, "0,25,100,50"},
        {"location",
         [&] {
             QVAutoRef<QVValueRef> point;
             QVCanvasPointMake(10, 20, &point.Out());
             QVWidgetSetLocationOfWidget(point.Get(), child);
         },
         "-40,-30,100,100"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(QVWidgetSetFrame(child, 0, 0, 100, 100));
        As(root, c.set);
        EXPECT_FALSE(QVErrorIsPending()) << c.what;
        EXPECT_EQ(Frame(child), c.frame) << c.what;
    }
    QVValueRef location = nullptr;
    As(root, [&] { QVWidgetGetLocationOfWidget(child, &location); });
    ASSERT_NE(location, nullptr);
    QVGPoint centre = QVCanvasPointGetPoint(location);
    EXPECT_EQ(centre.x, 10);
    EXPECT_EQ(centre.y, 20);
    QVValueRelease(location);
}

// The right and bottom edges lie outside; the negated form answers the opposite.
TEST_F(WidgetModuleTest, PointsOnTheFarEdgesAreOutside) {
    struct Case {
        float x, y;
        bool within;
    };
    const Case cases[] = {{0, 0, true},   {99.5f, 49.5f, true}, {100, 0, false},
                          {0, 50, false}, {-0.5f, 0, false},    {50, 25, true}};
    QVAutoRef<QVValueRef> rect;
    QVCanvasRectangleMakeWithLTRB(0, 0, 100, 50, &rect.Out());
    for (const Case& c : cases) {
        QVAutoRef<QVValueRef> point;
        QVCanvasPointMake(c.x, c.y, &point.Out());
        bool within = !c.within, outside = c.within;
        QVWidgetEvalIsPointWithinRect(point.Get(), rect.Get(), &within);
        QVWidgetEvalIsPointNotWithinRect(point.Get(), rect.Get(), &outside);
        EXPECT_EQ(within, c.within) << c.x << "," << c.y;
        EXPECT_EQ(outside, !c.within) << c.x << "," << c.y;
    }
}

// The current click's button and count are not there yet; the recorded ones are. With no
// touch being handled the touch queries give null.
TEST_F(WidgetModuleTest, ClickAndTouchQueries) {
    uint32_t value = 7;
    As(root, [&] { QVWidgetGetClickCount(true, &value); });
    EXPECT_EQ(PendingMessage(), "'the current click count' is not implemented yet");
    As(root, [&] { QVWidgetGetClickButton(true, &value); });
    EXPECT_EQ(PendingMessage(), "'the current click button' is not implemented yet");
    EXPECT_EQ(value, 7u);
    As(root, [&] { QVWidgetGetClickCount(false, &value); });
    EXPECT_FALSE(QVErrorIsPending());
    EXPECT_EQ(value, 0u);
    QVValueRef ids = nullptr, id = nullptr, point = nullptr;
    int32_t count = -1;
    As(root, [&] {
        QVWidgetGetTouchIDs(&ids);
        QVWidgetGetTouchId(&id);
        QVWidgetGetPositionOfTouch(3, &point);
        QVWidgetGetNumberOfTouches(&count);
    });
    EXPECT_FALSE(QVErrorIsPending());
    EXPECT_EQ(ids, kQVNull);
    EXPECT_EQ(id, kQVNull);
    EXPECT_EQ(point, kQVNull);
    EXPECT_EQ(count, 0);
    for (QVValueRef value_ref : {ids, id, point})
        QVValueRelease(value_ref);
}

// Placing relative to another child puts it before (below) or after it; relative to itself
// nothing moves; the refusals leave the list as it was.
TEST_F(WidgetModuleTest, PlacingRelativeToChildren) {
    QVValueRef a = Child(false), b = Child(false), c = Child(false);
    auto order = [&]() {
        std::string text;
        QVProperListRef children = nullptr;
        As(root, [&] { QVWidgetEvalMyChildren(&children); });
        for (uint32_t i = 0; children != nullptr && i < QVProperListGetLength(children); ++i) {
            QVValueRef child = QVProperListFetchElementAtIndex(children, i);
            text += child == a ? "a" : child == b ? "b" : child == c ? "c" : "?";
        }
        if (children != nullptr) QVValueRelease(children);
        return text;
    };
    struct Step {
        const char* what;
        std::function<void()> call;
        const char* order;
        const char* error;
    };
    const Step steps[] = {
        {"top", [&] { QVWidgetExecPlaceWidget(a); }, "a", ""},
        {"bottom", [&] { QVWidgetExecPlaceWidgetAt(b, true); }, "ba", ""},
        {"below a", [&] { QVWidgetExecPlaceWidgetRelative(c, true, a); }, "bca", ""},
        {"moved above c", [&] { QVWidgetExecPlaceWidgetRelative(b, false, c); }, "cba", ""},
        {"itself", [&] { QVWidgetExecPlaceWidgetRelative(b, false, b); }, "cba", ""},
        {"relative to a stranger", [&] { QVWidgetExecPlaceWidgetRelative(a, false, Child(false)); },
         "cba", "Relative widget is not a child of this widget"},
        {"into itself", [&] { As(a, [&] { QVWidgetExecPlaceWidget(a); }); }, "cba",
         "Widget is already placed inside another widget"},
        {"unplaced", [&] { QVWidgetExecUnplaceWidget(c); }, "ba", ""},
        {"unplaced twice", [&] { QVWidgetExecUnplaceWidget(c); }, "ba",
         "Widget is not a child of this widget"},
    };
    for (const Step& s : steps) {
        As(root, s.call);
        EXPECT_EQ(PendingMessage(), s.error) << s.what;
        EXPECT_EQ(order(), s.order) << s.what;
    }
    EXPECT_EQ(QVWidgetGetOwner(c), nullptr);
}

// Disabled twice tells the child once; enabled is its negation. Annotations are kept by exact
// name and read as null when absent; properties go to the instance.
TEST_F(WidgetModuleTest, FlagsAnnotationsAndProperties) {
    QVValueRef child = Child();
    size_t before = Log(child).size();
    As(root, [&] {
        QVWidgetSetDisabledOfWidget(true, child);
        QVWidgetSetDisabledOfWidget(true, child);
    });
    Names log = Log(child);
    ASSERT_EQ(log.size(), before + 1);
    EXPECT_EQ(log.back(), "OnParentPropertyChanged");
    bool enabled = true;
    As(root, [&] { QVWidgetGetEnabledOfWidget(child, &enabled); });
    EXPECT_FALSE(enabled);

    QVAutoStringRef name, other;
    ASSERT_TRUE(QVStringCreateWithCString("Colour", name.Out()));
    ASSERT_TRUE(QVStringCreateWithCString("colour", other.Out()));
    QVAutoStringRef red;
    ASSERT_TRUE(QVStringCreateWithCString("red", red.Out()));
    QVValueRef got = nullptr, absent = nullptr;
    As(root, [&] {
        QVWidgetSetAnnotationOfWidget(red.Get(), name.Get(), child);
        QVWidgetGetAnnotationOfWidget(name.Get(), child, &got);
        QVWidgetGetAnnotationOfWidget(other.Get(), child, &absent);
    });
    EXPECT_TRUE(got != nullptr && QVValueIsEqualTo(got, red.Get()));
    EXPECT_EQ(absent, kQVNull);
    QVValueRelease(got);
    QVValueRelease(absent);

    QVAutoStringRef property;
    ASSERT_TRUE(QVStringCreateWithCString("Log", property.Out()));
    QVValueRef value = nullptr;
    As(root, [&] { QVWidgetGetPropertyOfWidget(property.Get(), child, &value); });
    EXPECT_FALSE(QVErrorIsPending());
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(QVProperListGetLength(static_cast<QVProperListRef>(value)), before + 1);
    QVValueRelease(value);
}

// A timer is queued only while the host is open, in whole milliseconds, and cancelling clears
// the pending flag.
TEST_F(WidgetModuleTest, TimersNeedAnOpenHost) {
    auto pending = [&]() {
        uint32_t count = 0;
        for (uint32_t i = 0; i < gQVDisplay->GetPendingCount(); ++i) {
            QVPendingMessage message = gQVDisplay->GetPending(i);
            if (message.object != nullptr && message.object->Get() == widget &&
                message.message == gQVNameInternal)
                ++count;
        }
        return count;
    };
    auto flags = [&]() { return QVWidgetGetImplementation(root)->flags; };
    As(root, [] { QVWidgetExecScheduleTimerIn(0.5); });
    EXPECT_EQ(pending(), 0u);
    EXPECT_EQ(flags() & kQVWidgetFlagTimerPending, 0);
    widget->Open();
    As(root, [] { QVWidgetExecScheduleTimerIn(0.5); });
    EXPECT_EQ(pending(), 1u);
    EXPECT_NE(flags() & kQVWidgetFlagTimerPending, 0);
    As(root, [] { QVWidgetExecCancelTimer(); });
    EXPECT_EQ(pending(), 0u);
    EXPECT_EQ(flags() & kQVWidgetFlagTimerPending, 0);
    widget->Close();
}

// What the root reads of its control.
TEST_F(WidgetModuleTest, TheRootReadsItsControl) {
    QVStringRef name = nullptr;
    double width = 0, height = 0;
    QVValueRef bounds = nullptr, object = nullptr;
    bool disabled = true, edit = true;
    float scale = 0;
    As(root, [&] {
        QVWidgetGetMyPixelScale(&scale);
        QVWidgetGetMyName(&name);
        QVWidgetGetMyWidth(&width);
        QVWidgetGetMyHeight(&height);
        QVWidgetGetMyBounds(&bounds);
        QVWidgetGetMyDisabled(&disabled);
        QVWidgetGetMyScriptObject(&object);
        QVWidgetEvalInEditMode(&edit);
    });
    EXPECT_FALSE(QVErrorIsPending());
    EXPECT_EQ(Native(name), "w");
    EXPECT_EQ(width, 100);
    EXPECT_EQ(height, 50);
    ASSERT_NE(bounds, nullptr);
    QVGRectangle r = QVCanvasRectangleGetRect(bounds);
    EXPECT_EQ(r.x, 0);
    EXPECT_EQ(r.width, 100);
    EXPECT_FALSE(disabled);
    EXPECT_FALSE(edit);
    EXPECT_EQ(scale, 1);
    EXPECT_NE(object, nullptr);
    for (QVValueRef value : {QVValueRef(name), bounds, object})
        if (value != nullptr) QVValueRelease(value);
}

}  // namespace

// Popups need a current widget and a shown host stack; with no popup running the queries and
// the close answer nothing and succeed.
TEST_F(WidgetModuleTest, PopupsWithoutARunningPopup) {
    QVValueRef result = nullptr;
    QVWidgetExecPopupAtLocation(QVSTR("com.test.logger"), nullptr, &result);
    EXPECT_EQ(PendingType(), "com.tessaly.widget.NoCurrentWidgetError");
    bool popup = true;
    QVWidgetEvalIsPopup(&popup);
    EXPECT_EQ(PendingType(), "com.tessaly.widget.NoCurrentWidgetError");

    // The host's stack is not open: nothing shows and no error is left.
    As(root, [&] { QVWidgetExecPopupAtLocation(QVSTR("com.test.logger"), nullptr, &result); });
    EXPECT_EQ(result, nullptr);
    EXPECT_FALSE(QVErrorIsPending());

    As(root, [&] { QVWidgetEvalIsPopup(&popup); });
    EXPECT_FALSE(popup);
    As(root, [] { QVWidgetExecClosePopupWithResult(kQVTrue); });
    As(root, [] { QVWidgetExecClosePopup(); });
    EXPECT_FALSE(QVErrorIsPending());
}
