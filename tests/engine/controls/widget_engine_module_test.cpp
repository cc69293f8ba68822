// The engine module inside widget handlers: the widget's control is the target of sends, posts
// and executions that name no object, and a child widget's post is heard at once by its owner
// widget's "On" handler.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/controls/widget.h"
#include "engine/controls/widget_event_manager.h"
#include "engine/platform/display.h"
#include "engine/script/exec_context.h"
#include "engine/vm/engine_module.h"
#include "engine/vm/widget_value.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/proper_list.h"
#include "foundation/system/system.h"
#include "tests/engine/objects/control_fixture.h"
#include "vm/script.h"

namespace {

using Texts = std::vector<std::string>;

std::string TextOf(QVValueRef value) {
    if (value == nullptr) return "<none>";
    if (value == kQVNull) return "<null>";
    if (QVValueGetTypeCode(value) != kQVValueTypeCodeString) return "<not a text>";
    std::string out;
    auto string = static_cast<QVStringRef>(value);
    for (uint32_t i = 0; i < QVStringGetLength(string); ++i)
        out += char(QVStringGetCharAtIndex(string, i));
    return out;
}

class WidgetEngineModuleTest : public ControlTest {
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
        std::string file = std::string(ZQ_WIDGET_MODULES) + "/poster.xjm";
        QVAutoStringRef path;
        QVAutoDataRef data;
        ASSERT_TRUE(QVStringCreateWithCString(file.c_str(), path.Out()));
        ASSERT_TRUE(QVSFileGetContents(path, data.Out()));
        ASSERT_TRUE(QVScriptCreateModulesFromData(data, modules_));
        card->SetScriptString(QVSTR("on ping\n  return \"card\"\nend ping\n"));
        control = Place(card, new QVWidget, "w");
        control->ApplyRect({10, 10, 100, 50});
        control->SetScriptString(QVSTR("on ping\n  return the short name of me\nend ping\n"));
        control->Bind(QVNAME("com.test.poster"), nullptr);
        ASSERT_NE(control->GetWidget(), nullptr);
    }
    void TearDown() override {
        QVEngineClose();
        modules_.Clear();
        QVErrorReset();
        QVScriptFinalize();
        QVSFinalize();
        gQVSuppressErrors = 0;
        FoundationTest::TearDown();
    }

    // The widget's handler called as its control's, with text arguments; its result.
    static std::string Call(QVValueRef widget, const char* handler, Texts arguments) {
        std::vector<QVValueRef> values;
        for (const std::string& argument : arguments) {
            QVStringRef text = nullptr;
            EXPECT_TRUE(QVStringCreateWithCString(argument.c_str(), text));
            values.push_back(text);
        }
        QVValueRef result = nullptr;
        bool done = QVWidgetCallHandler(widget, QVNAME(handler), values.data(),
                                        uint32_t(values.size()), &result);
        for (QVValueRef value : values)
            QVValueRelease(value);
        std::string text = done ? TextOf(result) : "<failed>";
        if (result != nullptr) QVValueRelease(result);
        return text;
    }

    // What the widget's "OnPing" noted.
    static Texts Log(QVValueRef widget) {
        auto instance =
            static_cast<QVScriptInstance*>(QVWidgetGetImplementation(widget)->module_instance);
        QVValueRef log = nullptr;
        EXPECT_TRUE(QVScriptGetPropertyOfInstance(instance, QVNAME("Log"), log));
        Texts texts;
        auto list = static_cast<QVProperListRef>(log);
        for (uint32_t i = 0; log != nullptr && i < QVProperListGetLength(list); ++i)
            texts.push_back(TextOf(QVProperListFetchElementAtIndex(list, i)));
        if (log != nullptr) QVValueRelease(log);
        return texts;
    }

    // The messages waiting in the display's queue, as "object:message".
    static Texts Pending() {
        Texts texts;
        for (uint32_t i = 0; i < gQVDisplay->GetPendingCount(); ++i) {
            QVPendingMessage pending = gQVDisplay->GetPending(i);
            QVObject* object = pending.object != nullptr ? pending.object->Get() : nullptr;
            texts.push_back((object != nullptr ? ObjectName(object) : "<gone>") + ":" +
                            TextOf(QVNameGetString(pending.message)));
        }
        return texts;
    }

    // A child of the kind placed in the owner (the list holds it).
    static QVValueRef AddChild(QVValueRef owner) {
        QVValueRef child = nullptr;
        EXPECT_TRUE(QVWidgetCreateChild(QVNAME("com.test.poster"), child));
        EXPECT_TRUE(QVWidgetPlaceChild(owner, child, nullptr, false));
        QVValueRelease(child);
        return child;
    }

    QVCard* card = nullptr;
    QVWidget* control = nullptr;
    QVAutoScriptModuleRefArray modules_;
};

// Sends and executions without a target reach the control of the widget whose handler runs, a
// child's as well as the root's, not the card; a root's post is queued for its control.
TEST_F(WidgetEngineModuleTest, TheWidgetsControlIsTheDefaultTarget) {
    QVValueRef root = control->GetWidget();
    QVValueRef child = AddChild(root);
    for (QVValueRef widget : {root, child}) {
        EXPECT_EQ(Call(widget, "SendPlain", {"ping"}), "w");
        EXPECT_EQ(Call(widget, "ExecutePlain", {"return the short name of me"}), "w");
    }
    Call(root, "PostPlain", {"ping"});
    Call(root, "PostWith", {"ping", "from the root"});
    EXPECT_EQ(Pending(), (Texts{"w:ping", "w:ping"}));
    EXPECT_TRUE(Log(root).empty());
}

// A child's post calls its owner's "On" handler at once with the arguments (the owner, not the
// root, for a child of a child), queues nothing, and leaves the event target as it was.
TEST_F(WidgetEngineModuleTest, AChildsPostCallsItsOwnersHandler) {
    QVValueRef root = control->GetWidget();
    QVValueRef child = AddChild(root);
    QVValueRef inner = AddChild(child);
    Call(child, "PostWith", {"Ping", "from the child"});
    Call(inner, "PostWith", {"ping", "from the inner one"});
    EXPECT_EQ(Log(root), (Texts{"OnPing", "from the child"}));
    EXPECT_EQ(Log(child), (Texts{"OnPing", "from the inner one"}));
    EXPECT_TRUE(Log(inner).empty());
    EXPECT_TRUE(Pending().empty());
    ASSERT_NE(gQVWidgetEventManager, nullptr);
    EXPECT_EQ(gQVWidgetEventManager->GetTarget(), nullptr);
    // An owner without the handler hears nothing, and the post does not fail.
    EXPECT_EQ(Call(child, "PostPlain", {"nobodyListens"}), "<null>");
    EXPECT_TRUE(Pending().empty());
}

}  // namespace
