// The widget module's routines as a widget's handler calls them: the widget whose handler runs
// is made current around each call, as the widget hooks do, over the logger test module.
#include "engine/controls/widget_module.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/canvas/canvas.h"
#include "engine/controls/button.h"
#include "engine/controls/widget.h"
#include "engine/controls/widget_event_manager.h"
#include "engine/controls/widget_popup.h"
#include "engine/objects/dispatcher.h"
#include "engine/objects/globals.h"
#include "engine/platform/display.h"
#include "engine/script/exec_context.h"
#include "engine/script/static_names.h"
#include "engine/script/variable.h"
#include "engine/vm/widget_value.h"
#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/number.h"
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
        // The tests call the widget module's handlers and make canvas values as those handlers
        // do, which runs with the module read and its imports (the canvas) started.
        QVScriptModule* widget_module = nullptr;
        ASSERT_TRUE(QVScriptLookupModule(QVNAME("com.tessaly.widget"), widget_module));
        ASSERT_TRUE(QVScriptIsModuleUsable(widget_module));
        SetNativeThemeAside();
        stack = NewMainStack("Main");
        card = AddCard(stack, "one");
        card->SetSize(400, 300);
        for (const char* name : {"logger", "popup"}) {
            std::string file = std::string(ZQ_WIDGET_MODULES) + "/" + name + ".xjm";
            QVAutoStringRef path;
            QVAutoDataRef data;
            ASSERT_TRUE(QVStringCreateWithCString(file.c_str(), path.Out()));
            ASSERT_TRUE(QVSFileGetContents(path, data.Out()));
            ASSERT_TRUE(QVScriptCreateModulesFromData(
                data, std::string(name) == "logger" ? modules_ : popup_modules_));
        }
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
        popup_modules_.Clear();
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
    QVAutoScriptModuleRefArray popup_modules_;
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

    // The current click is the engine's last one, in the root's coordinates (its frame starts
    // at 10,10); the recorded one is the event manager's.
    gQVDisplay->SetClickPosition(QVPoint{30, 40});
    QVValueRef now = nullptr, recorded = nullptr;
    As(root, [&] {
        QVWidgetGetClickPosition(true, &now);
        QVWidgetGetClickPosition(false, &recorded);
    });
    ASSERT_NE(now, nullptr);
    ASSERT_NE(recorded, nullptr);
    QVGPoint at = QVCanvasPointGetPoint(now);
    EXPECT_EQ(at.x, 20);
    EXPECT_EQ(at.y, 30);
    float manager_x = 0, manager_y = 0;
    ASSERT_NE(gQVWidgetEventManager, nullptr);
    gQVWidgetEventManager->GetClickPosition(manager_x, manager_y);
    at = QVCanvasPointGetPoint(recorded);
    EXPECT_EQ(at.x, manager_x - 10);
    EXPECT_EQ(at.y, manager_y - 10);
    QVValueRelease(now);
    QVValueRelease(recorded);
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

namespace {

// The popups run their nested loop over the neutral display: the host's stack is open, and a
// probe control hears a timed message during the wait to act as a user or a script would.
class WidgetPopupTest : public WidgetModuleTest {
protected:
    void SetUp() override {
        WidgetModuleTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_NE(gQVDisplay, nullptr);
        stack->Open();
        if (widget->GetOpenCount() == 0) widget->Open();
        ASSERT_NE(stack->GetOpenCount(), 0u);
        probe = Add("probe", {300, 200, 20, 20});
        if (probe->GetOpenCount() == 0) probe->Open();
        probe->on_message = [this](const std::string& message) {
            if (message != "poke" || pokes.empty()) return;
            auto poke = pokes.front();
            pokes.erase(pokes.begin());
            poke();
        };
    }

    // The actions run one per timed message, a hundredth of a second apart.
    void Poke(std::vector<std::function<void()>> actions) {
        pokes = std::move(actions);
        for (size_t i = 0; i < pokes.size(); ++i)
            ASSERT_TRUE(gQVDisplay->AddPendingMessage(
                probe, QVNAME("poke"), QVSystemGetCurrentTime() + 0.01 * double(i + 1), nullptr,
                nullptr));
    }

    // The popup widget stack while its loop runs.
    static QVStack* Popup() {
        QVDispatcher* dispatcher = QVDispatcherGet();
        QVObject* owner = dispatcher != nullptr ? dispatcher->GetMenuOwner() : nullptr;
        return owner != nullptr && owner->GetType() == kQVObjectKindStack
                   ? static_cast<QVStack*>(owner)
                   : nullptr;
    }

    // A press far outside the popup's control.
    static void PressOutside() {
        QVStack* popup = Popup();
        ASSERT_NE(popup, nullptr);
        gQVDisplay->SetMousePosition(QVPoint{3000, 3000});
        EXPECT_TRUE(popup->MouseDown(1));
    }

    static QVValueRef Number(double value) {
        QVNumberRef number = nullptr;
        EXPECT_TRUE(QVNumberCreateWithReal(value, number));
        return number;
    }
    static QVValueRef Text(const char* text) {
        QVStringRef string = nullptr;
        EXPECT_TRUE(QVStringCreateWithCString(text, string));
        return string;
    }
    // A sequence array of the values, which it takes over.
    static QVArrayRef Sequence(std::vector<QVValueRef> values) {
        QVArrayRef array = nullptr;
        EXPECT_TRUE(QVArrayCreateMutable(array));
        for (size_t i = 0; i < values.size(); ++i) {
            EXPECT_TRUE(QVArrayStoreValueAtIndex(array, int32_t(i + 1), values[i]));
            QVValueRelease(values[i]);
        }
        return array;
    }
    // The properties array of the pairs, whose values it takes over.
    static QVArrayRef Properties(std::vector<std::pair<const char*, QVValueRef>> pairs) {
        QVArrayRef array = nullptr;
        EXPECT_TRUE(QVArrayCreateMutable(array));
        for (auto& [key, value] : pairs) {
            QVAutoNameRef name;
            EXPECT_TRUE(QVNameCreateWithNativeChars(key, std::strlen(key), name.Out()));
            EXPECT_TRUE(QVArrayStoreValue(array, false, name, value));
            QVValueRelease(value);
        }
        return array;
    }

    // A value as the tests compare it: lists in brackets, widgets as "<widget>".
    static std::string Describe(QVValueRef value) {
        if (value == nullptr) return "none";
        switch (QVValueGetTypeCode(value)) {
            case kQVValueTypeCodeNull:
                return "null";
            case kQVValueTypeCodeBoolean:
                return value == kQVTrue ? "true" : "false";
            case kQVValueTypeCodeNumber: {
                char text[32];
                std::snprintf(text, sizeof text, "%g", QVNumberFetchAsReal(QVNumberRef(value)));
                return text;
            }
            case kQVValueTypeCodeString:
                return Native(QVStringRef(value));
            case kQVValueTypeCodeProperList: {
                auto list = static_cast<QVProperListRef>(value);
                std::string text = "[";
                for (uint32_t i = 0; i < QVProperListGetLength(list); ++i)
                    text +=
                        (i == 0 ? "" : ",") + Describe(QVProperListFetchElementAtIndex(list, i));
                return text + "]";
            }
            default:
                return QVValueGetTypeInfo(value) == kQVWidgetTypeInfo ? "<widget>" : "?";
        }
    }

    // The root's popup of the test kind at the point with the properties (taken over).
    std::string Run(QVArrayRef properties, float x = 5, float y = 5) {
        QVAutoRef<QVValueRef> point;
        QVCanvasPointMake(x, y, &point.Out());
        QVValueRef result = nullptr;
        As(root, [&] {
            QVWidgetExecPopupAtLocationWithProperties(QVSTR("com.test.popup"), point.Get(),
                                                      properties, &result);
        });
        if (properties != nullptr) QVValueRelease(properties);
        std::string text = Describe(result);
        if (result != nullptr) QVValueRelease(result);
        return text;
    }

    bool RootIsPopup() {
        bool popup = true;
        As(root, [&] { QVWidgetEvalIsPopup(&popup); });
        return popup;
    }

    Recorded<QVButton>* probe = nullptr;
    std::vector<std::function<void()>> pokes;
};

// "preferredSize" sizes the popup when it is two numbers; any other list fails with the size
// error and shows nothing; an empty one keeps the control's own size.
TEST_F(WidgetPopupTest, PreferredSize) {
    const uint16_t own = QVWidget().GetRect().width;
    struct Case {
        const char* what;
        std::function<QVValueRef()> size;
        std::string result;
        const char* error;
    };
    const Case cases[] = {
        {"two numbers",
         [] {
             return Sequence({Number(40), Number(30)});
         },
         "[popped,true,40,done]", ""},
        {"three numbers",
         [] {
             return Sequence({Number(40), Number(30), Number(20)});
         },
         "none", "Size must be a list of two numbers"},
        {"two strings",
         [] {
             return Sequence({Text("a"), Text("b")});
         },
         "none", "Size must be a list of two numbers"},
        {"empty", [] { return Text(""); }, "[popped,true," + std::to_string(own) + ",done]", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run(Properties({{"preferredSize", c.size()}})), c.result) << c.what;
        EXPECT_EQ(PendingMessage(), c.error) << c.what;
        EXPECT_FALSE(RootIsPopup()) << c.what;
        EXPECT_EQ(Popup(), nullptr) << c.what;
    }
}

// A kind no module has opens no popup: the call gives nothing and leaves the binding's error.
TEST_F(WidgetPopupTest, AnUnknownKindOpensNothing) {
    QVAutoRef<QVValueRef> point;
    QVCanvasPointMake(5, 5, &point.Out());
    QVValueRef result = nullptr;
    As(root, [&] {
        QVWidgetExecPopupAtLocationWithProperties(QVSTR("com.test.missing"), point.Get(), nullptr,
                                                  &result);
    });
    EXPECT_EQ(result, nullptr);
    EXPECT_EQ(PendingMessage(), "unknown module 'com.test.missing'");
    EXPECT_EQ(Popup(), nullptr);
    EXPECT_FALSE(RootIsPopup());
}

// A press outside the popup's control closes it without a result; a close asked by a widget
// that is not the popup's changes nothing.
TEST_F(WidgetPopupTest, ClosingFromOutside) {
    bool popped_meanwhile = true;
    Poke({[&] {
              popped_meanwhile = RootIsPopup();
              As(root, [] { QVWidgetExecClosePopupWithResult(kQVTrue); });
              EXPECT_FALSE(QVErrorIsPending());
              EXPECT_NE(Popup(), nullptr);
          },
          [] { PressOutside(); }});
    EXPECT_EQ(Run(Properties({{"Closes", QVValueRetain(kQVFalse)}})), "null");
    EXPECT_FALSE(popped_meanwhile);
    EXPECT_FALSE(QVErrorIsPending());
    EXPECT_TRUE(pokes.empty());
}

// The script command: a popup dismissed from outside is cancelled, not failed; one that closes
// with its own answer clears the result.
TEST_F(WidgetPopupTest, TheCommandCancelsADismissedPopup) {
    auto result = [] {
        QVExecContext context;
        QVAutoStringRef text;
        if (gQVResultVariable == nullptr || gQVResultVariable->HasNoValue()) return std::string();
        if (!context.ConvertToString(gQVResultVariable->GetValueRef(), text.Out()))
            return std::string("?");
        return Native(text);
    };
    struct Case {
        const char* what;
        bool dismissed;
        const char* result;
    };
    const Case cases[] = {{"dismissed", true, "Cancel"}, {"answered", false, ""}};
    for (const Case& c : cases) {
        if (c.dismissed) Poke({[] { PressOutside(); }});
        QVExecContext context;
        context.InitWithHandler(widget, nullptr, nullptr);
        context.SetTheResultToCString("before");
        QVAutoArrayRef properties(
            Properties({{"Closes", QVValueRetain(c.dismissed ? kQVFalse : kQVTrue)}}));
        const QVPoint at = {20, 30};
        QVExecPopupWidget(context, QVNAME("com.test.popup"), &at, properties);
        EXPECT_FALSE(context.HasError()) << c.what;
        EXPECT_FALSE(QVErrorIsPending()) << c.what;
        EXPECT_EQ(result(), c.result) << c.what;
        EXPECT_EQ(Popup(), nullptr) << c.what;
        EXPECT_TRUE(pokes.empty()) << c.what;
    }
}

// Presses reach the popup from every stack's window while it owns the menus: one in its own
// window inside the control goes to the stack and leaves it open; one in the host's window
// closes it, though that window's point lies inside the control's rectangle too.
TEST_F(WidgetPopupTest, PressesInOtherWindowsAreOutside) {
    QVDispatcher* dispatcher = QVDispatcherGet();
    ASSERT_NE(dispatcher, nullptr);
    bool open_after_inside = false;
    auto press = [&](QVObject* in) {
        gQVDisplay->SetMouseStackAndLocation(in, QVPoint{5, 5});
        dispatcher->MouseDownInStack(in, 1);
        if (Popup() != nullptr) dispatcher->MouseUpInStack(in, 1);
    };
    Poke({[&] {
              ASSERT_NE(Popup(), nullptr);
              press(Popup());
              open_after_inside = Popup() != nullptr;
          },
          [&] { press(stack); },
          // Should the press not close it, this ends the loop rather than hanging.
          [] {
              if (Popup() != nullptr) PressOutside();
          }});
    EXPECT_EQ(Run(Properties({{"Closes", QVValueRetain(kQVFalse)}})), "null");
    EXPECT_TRUE(open_after_inside);
    EXPECT_EQ(pokes.size(), 1u);
    gQVDisplay->SetMouseStackAndLocation(nullptr, QVPoint{0, 0});
}

// A popup opened by a popup's handler returns first, and the outer one is the running popup
// again afterwards; a local of the widget type keeps its value through the inner loop.
TEST_F(WidgetPopupTest, NestedPopups) {
    EXPECT_EQ(Run(Properties({{"preferredSize", Sequence({Number(50), Number(20)})},
                              {"Nested", QVValueRetain(kQVTrue)},
                              {"Result", Text("outer")}})),
              "[popped,true,50,inner,[popped,true," + std::to_string(QVWidget().GetRect().width) +
                  ",done],true,<widget>,outer]");
    EXPECT_FALSE(QVErrorIsPending());
    EXPECT_FALSE(RootIsPopup());
}

// The point is the current widget's, moved to the host and clamped to 16 bits before the
// stack maps it to the screen: far points, and points that would wrap round to the screen's
// middle, go where the extreme points go. The window is the popup widget stack.
TEST_F(WidgetPopupTest, FarPointsAreClamped) {
    auto placed_at = [&](float x, float y) {
        QVRectangle placed = {};
        std::string name;
        Poke({[&] {
            QVStack* popup = Popup();
            ASSERT_NE(popup, nullptr);
            placed = popup->GetRect();
            name = Native(QVNameGetString(popup->GetName()));
            PressOutside();
        }});
        EXPECT_EQ(Run(Properties({{"Closes", QVValueRetain(kQVFalse)}}), x, y), "null");
        EXPECT_EQ(name, "Popup Widget");
        return std::to_string(placed.x) + "," + std::to_string(placed.y);
    };
    // The root's frame starts at 10,10 in its host.
    std::string extreme = placed_at(32767 - 10, -32768 - 10);
    EXPECT_EQ(placed_at(1e9f, -1e9f), extreme);
    EXPECT_EQ(placed_at(65536 + 100 - 10, -65536 + 20 - 10), extreme);
    std::string inside = placed_at(90, 10);
    EXPECT_NE(inside, extreme);
}

// The host control deleted during the wait ends the loop, and the call answers none.
TEST_F(WidgetPopupTest, HostDeletedDuringTheWait) {
    Poke({[&] {
              ASSERT_TRUE(widget->Delete());
              delete widget;
              widget = nullptr;
          },
          // Should the loop go on, this ends it with null rather than hanging.
          [] {
              if (Popup() != nullptr) PressOutside();
          }});
    QVAutoRef<QVValueRef> point;
    QVCanvasPointMake(5, 5, &point.Out());
    QVValueRef result = nullptr;
    QVValueRef previous = gQVCurrentWidget;
    gQVCurrentWidget = root;
    QVWidgetExecPopupAtLocation(QVSTR("com.test.popup"), point.Get(), &result);
    gQVCurrentWidget = previous;
    root = nullptr;
    EXPECT_EQ(Describe(result), "none");
    if (result != nullptr) QVValueRelease(result);
    EXPECT_FALSE(QVErrorIsPending());
    EXPECT_EQ(Popup(), nullptr);
}

// A popup menu answers the picked item, or none when it is dismissed without a pick.
TEST_F(WidgetPopupTest, PopupMenu) {
    struct Case {
        const char* what;
        std::function<void(QVButton*)> act;
        const char* pick;
    };
    const Case cases[] = {
        {"picked",
         [](QVButton* button) {
             QVAutoStringRef two;
             ASSERT_TRUE(QVStringCreateWithCString("Two", two.Out()));
             EXPECT_TRUE(button->TakeMenuChoice(two, 2, 1));
         },
         "Two"},
        {"dismissed", [](QVButton* button) { button->CloseMenu(false, true); }, "none"},
    };
    for (const Case& c : cases) {
        QVButton* seen = nullptr;
        Poke({[&] {
            seen = QVButtonGetCurrentMenuButton();
            ASSERT_NE(seen, nullptr);
            EXPECT_EQ(seen->GetMenuMode(), 8u) << c.what;
            EXPECT_EQ(seen->GetStyle(), 5u) << c.what;
            c.act(seen);
        }});
        QVAutoStringRef menu;
        ASSERT_TRUE(QVStringCreateWithCString("One\nTwo\nThree", menu.Out()));
        QVAutoRef<QVValueRef> point;
        QVCanvasPointMake(5, 5, &point.Out());
        QVValueRef pick = nullptr;
        As(root, [&] { QVWidgetExecPopupMenuAtLocation(menu, point.Get(), &pick); });
        EXPECT_NE(seen, nullptr) << c.what;
        EXPECT_EQ(Describe(pick), c.pick) << c.what;
        if (pick != nullptr) QVValueRelease(pick);
        EXPECT_FALSE(QVErrorIsPending()) << c.what;
        EXPECT_EQ(QVButtonGetCurrentMenuButton(), nullptr) << c.what;
    }
}

}  // namespace

namespace {

// The paint of a colour index is the host's colour as a solid paint, each component over 65535.
TEST_F(WidgetModuleTest, MyPaintIsTheHostsColour) {
    ASSERT_TRUE(widget->SetOwnColor(1, QVColor{65535, 0, 32768}, nullptr));
    QVValueRef paint = nullptr;
    As(root, [&] { QVWidgetGetMyPaint(1, &paint); });
    EXPECT_FALSE(QVErrorIsPending());
    ASSERT_NE(paint, nullptr);
    QVValueRef color = nullptr;
    QVCanvasSolidPaintGetColor(paint, &color);
    ASSERT_NE(color, nullptr);
    float red = 0, green = 1, blue = 0, alpha = 0;
    QVCanvasColorGetRed(color, &red);
    QVCanvasColorGetGreen(color, &green);
    QVCanvasColorGetBlue(color, &blue);
    QVCanvasColorGetAlpha(color, &alpha);
    EXPECT_EQ(red, 1);
    EXPECT_EQ(green, 0);
    EXPECT_NEAR(blue, 32768 / 65535.0, 1e-6);
    EXPECT_EQ(alpha, 1);
    QVValueRelease(color);
    QVValueRelease(paint);
}

}  // namespace

namespace {

// Without a native layer (none on this platform) the host's view reads as none and whether it
// renders into a context as false, and setting that changes nothing; a root's own layer needs
// the current widget to be the root.
TEST_F(WidgetModuleTest, NativeLayersWithoutALayer) {
    QVValueRef child = Child();
    void* view = &view;
    bool can_render = true;
    As(root, [&] {
        QVWidgetGetNativeLayerOfWidget(root, &view);
        QVWidgetSetNativeLayerCanRenderToContext(true, root);
        QVWidgetGetMyNativeLayerCanRenderToContext(&can_render);
    });
    EXPECT_FALSE(QVErrorIsPending());
    EXPECT_EQ(view, nullptr);
    EXPECT_FALSE(can_render);
    EXPECT_EQ(widget->GetNativeLayer(), nullptr);
    view = &view;
    As(child, [&] { QVWidgetGetMyNativeLayer(&view); });
    EXPECT_EQ(PendingType(), "com.tessaly.widget.NoCurrentWidgetError");
    EXPECT_EQ(view, &view);
}

}  // namespace
