// The widget control over small widget modules whose handlers note their names, in the order
// they run, in a list the test reads: binding, opening and closing, tool changes, the record,
// copies, deletion and its undo; and a control whose module is missing or fails.
#include "engine/controls/widget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/images/context.h"
#include "engine/objects/globals.h"
#include "engine/objects/object_record.h"
#include "engine/objects/record_state.h"
#include "engine/objects/selection.h"
#include "engine/platform/display.h"
#include "engine/script/static_names.h"
#include "engine/vm/widget_value.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/number.h"
#include "foundation/system/system.h"
#include "graphics/context.h"
#include "tests/engine/objects/control_fixture.h"
#include "tests/engine/objects/stream_vectors.h"
#include "vm/script.h"

namespace {

constexpr uint32_t kPointerTool = 2;

class WidgetTest : public ControlTest {
protected:
    // The machine runs before the engine opens, as in a program, and the test modules are read.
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
        for (const char* module : {"logger", "broken", "props"}) {
            std::string file = std::string(ZQ_WIDGET_MODULES) + "/" + module + ".xjm";
            QVAutoStringRef path;
            QVAutoDataRef data;
            ASSERT_TRUE(QVStringCreateWithCString(file.c_str(), path.Out()));
            ASSERT_TRUE(QVSFileGetContents(path, data.Out()));
            ASSERT_TRUE(QVScriptCreateModulesFromData(data, modules_));
        }
    }
    void TearDown() override {
        gQVCurrentTool = 1;
        // The widgets' instances go with the engine's objects, before their modules.
        QVEngineClose();
        modules_.Clear();
        QVErrorReset();
        QVScriptFinalize();
        QVSFinalize();
        gQVSuppressErrors = 0;
        FoundationTest::TearDown();
    }

    // A widget control on the card at 10,10 100 by 50, not yet bound.
    QVWidget* AddWidget(const char* name = "w") {
        auto widget = Place(card, new QVWidget, name);
        widget->ApplyRect({10, 10, 100, 50});
        return widget;
    }

    static QVValueRef Text(const char* text) {
        QVStringRef string = nullptr;
        EXPECT_TRUE(QVStringCreateWithCString(text, string));
        return string;
    }

    // What the root widget's handlers noted, in order; "unbound" without a root widget.
    static std::vector<std::string> Log(QVValueRef root) {
        if (root == nullptr) return {"unbound"};
        auto instance =
            static_cast<QVScriptInstance*>(QVWidgetGetImplementation(root)->module_instance);
        QVValueRef log = nullptr;
        EXPECT_TRUE(QVScriptGetPropertyOfInstance(instance, QVNAME("Log"), log));
        std::vector<std::string> names;
        if (log == nullptr) return names;
        auto list = static_cast<QVProperListRef>(log);
        for (uint32_t i = 0; i < QVProperListGetLength(list); ++i) {
            QVValueRef element = QVProperListFetchElementAtIndex(list, i);
            if (QVValueGetTypeCode(element) == kQVValueTypeCodeString)
                names.push_back(ObjectModelText(QVStringRef(element)));
            else if (QVValueGetTypeCode(element) == kQVValueTypeCodeBoolean)
                names.push_back(element == kQVTrue ? "true" : "false");
            else
                names.push_back("?");
        }
        QVValueRelease(log);
        return names;
    }
    static std::vector<std::string> Log(QVWidget* widget) { return Log(widget->GetWidget()); }

    static std::string ObjectModelText(QVStringRef string) {
        std::string out;
        for (uint32_t i = 0; i < QVStringGetLength(string); ++i)
            out += char(QVStringGetCharAtIndex(string, i));
        return out;
    }

    // The record written at the version; empty when the save failed.
    static std::string Record(QVWidget& widget, uint32_t version) {
        MemoryWriter out;
        QVStackWriteState writing;
        if (widget.Save(out.Get(), 0, false, version, writing) != kQVIOStatusOk) return "";
        return out.Bytes();
    }

    // The record read back as a new control; none when the read failed.
    static QVWidget* Read(const std::string& bytes, uint32_t version) {
        EXPECT_EQ(uint8_t(bytes.at(0)), kQVRecordTagWidget);
        // The next record's tag ends the property sets.
        MemoryReader in(bytes.substr(1) + std::string(1, '\0'));
        QVStackReadState reading;
        QVControl* control = nullptr;
        if (QVObjectRecordLoadControl(kQVRecordTagWidget, in.Get(), version, reading, control) !=
            kQVIOStatusOk)
            return nullptr;
        EXPECT_EQ(QVIOTell(in.Get()), uint64_t(bytes.size() - 1));
        return static_cast<QVWidget*>(control);
    }

    // The timer messages waiting for the control.
    static uint32_t Timers(QVWidget* widget) {
        uint32_t count = 0;
        for (uint32_t i = 0; i < gQVDisplay->GetPendingCount(); ++i) {
            QVPendingMessage pending = gQVDisplay->GetPending(i);
            if (pending.object != nullptr && pending.object->Get() == widget &&
                pending.message == gQVNameInternal && pending.first == widget->GetWidget())
                ++count;
        }
        return count;
    }

    // Delivers what is due by the time the last pending message is.
    static void DeliverPending() {
        uint32_t count = gQVDisplay->GetPendingCount();
        if (count == 0) return;
        double now = gQVDisplay->GetPending(count - 1).due + 1;
        for (uint32_t i = 0; i < count; ++i) {
            double next = now + 1000;
            if (!gQVDisplay->DeliverDueMessage(now, next, true)) break;
        }
    }

    QVAutoScriptModuleRefArray modules_;
};

using Names = std::vector<std::string>;

TEST_F(WidgetTest, TheControlIsOfKindWidgetAndNeedsTheNewFormat) {
    QVWidget widget;
    EXPECT_EQ(widget.GetType(), 59u);
    EXPECT_STREQ(widget.GetTypeName(), "widget");
    EXPECT_EQ(widget.GetMinimumFileVersion(), 8000u);
    EXPECT_EQ(widget.GetKind(), kQVEmptyName);
    EXPECT_EQ(widget.GetWidget(), nullptr);
}

// Binding runs "OnCreate", then "OnLoad" when a state is given; an open control opens its tree
// at once, and outside browse starts editing.
TEST_F(WidgetTest, BindingCallsTheHandlersInOrder) {
    struct Case {
        const char* what;
        bool with_state;
        bool open;
        uint32_t tool;
        Names expected;
    } cases[] = {
        {"closed", false, false, 1, {"OnCreate"}},
        {"closed with a state", true, false, 1, {"OnCreate", "OnLoad", "state"}},
        {"open", false, true, 1, {"OnCreate", "OnOpen", "OnAttach"}},
        {"open with a state", true, true, 1, {"OnCreate", "OnLoad", "state", "OnOpen", "OnAttach"}},
        {"open in the pointer tool",
         false,
         true,
         kPointerTool,
         {"OnCreate", "OnOpen", "OnAttach", "OnStartEditing"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UseTool(c.tool);
        QVWidget* widget = AddWidget();
        if (c.open) widget->Open();
        QVAutoRef<QVValueRef> state(c.with_state ? Text("state") : nullptr);
        widget->Bind(QVNAME("com.test.logger"), state.Get());
        EXPECT_EQ(Log(widget), c.expected);
        EXPECT_EQ(widget->GetSavedState(), nullptr);
        EXPECT_EQ(widget->GetKind(), QVNAME("com.test.logger"));
        if (c.open) widget->Close();
        gQVCurrentTool = 1;
    }
}

// The first open opens the tree and a tool change away from browse starts editing; the last
// close detaches before closing; opening again opens again.
TEST_F(WidgetTest, OpeningToolsAndClosingFollowTheControl) {
    QVWidget* widget = AddWidget();
    widget->Bind(QVNAME("com.test.logger"), nullptr);
    widget->Open();
    widget->Open();
    widget->ToolChanged(kPointerTool);
    widget->ToolChanged(1);
    widget->Close();
    EXPECT_EQ(Log(widget), (Names{"OnCreate", "OnOpen", "OnAttach", "OnStartEditing"}));
    widget->Close();
    widget->Open();
    EXPECT_EQ(Log(widget), (Names{"OnCreate", "OnOpen", "OnAttach", "OnStartEditing", "OnDetach",
                                  "OnClose", "OnOpen", "OnAttach"}));
    widget->Close();
}

// A module that is missing, an "OnCreate" that fails or an "OnLoad" that refuses the state
// leave the control unbound with its kind and the state it was given, and nothing reported.
TEST_F(WidgetTest, AFailedBindingKeepsTheKindAndTheState) {
    struct Case {
        const char* what;
        const char* kind;
        bool number_state;
    } cases[] = {
        {"no such module", "com.test.missing", false},
        {"OnCreate fails", "com.test.broken", false},
        {"OnLoad refuses a number", "com.test.logger", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QVWidget* widget = AddWidget();
        widget->Open();
        QVValueRef state = nullptr;
        if (c.number_state) {
            QVNumberRef number = nullptr;
            ASSERT_TRUE(QVNumberCreateWithInteger(7, number));
            state = number;
        } else {
            state = Text("state");
        }
        widget->Bind(QVNAME(c.kind), state);
        EXPECT_EQ(widget->GetWidget(), nullptr);
        EXPECT_EQ(widget->GetKind(), QVNAME(c.kind));
        EXPECT_EQ(widget->GetSavedState(), state);
        EXPECT_FALSE(QVErrorIsPending());
        QVValueRelease(state);
        widget->Close();
    }
}

// The record keeps the kind and the state "OnSave" gives; reading it binds the kind with it.
TEST_F(WidgetTest, TheRecordCarriesKindAndState) {
    QVWidget* widget = AddWidget();
    widget->Bind(QVNAME("com.test.logger"), nullptr);
    for (uint32_t version : {8000u, 8100u}) {
        SCOPED_TRACE(version);
        std::string bytes = Record(*widget, version);
        ASSERT_FALSE(bytes.empty());
        QVWidget* read = Read(bytes, version);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->GetKind(), QVNAME("com.test.logger"));
        EXPECT_EQ(Log(read), (Names{"OnCreate", "OnLoad", "kept"}));
        delete read;
    }
    EXPECT_EQ(Log(widget), (Names{"OnCreate", "OnSave", "OnSave"}));
}

// An unbound control writes back the state it was read with, byte for byte, and a stored null
// reads as no state.
TEST_F(WidgetTest, AnUnboundControlSavesItsStateUnchanged) {
    QVWidget* widget = AddWidget();
    QVAutoRef<QVValueRef> state(Text("from elsewhere"));
    widget->Bind(QVNAME("com.test.missing"), state.Get());
    std::string bytes = Record(*widget, 8000);
    ASSERT_FALSE(bytes.empty());
    QVWidget* read = Read(bytes, 8000);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetKind(), QVNAME("com.test.missing"));
    ASSERT_NE(read->GetSavedState(), nullptr);
    EXPECT_TRUE(QVValueIsEqualTo(read->GetSavedState(), state.Get()));
    EXPECT_EQ(Record(*read, 8000), bytes);
    delete read;
}

// A stored null is no state: the module's "OnLoad" is not called.
TEST_F(WidgetTest, AStoredNullStateGivesNoOnLoad) {
    // Unbound without a state, the control writes null; its kind is then made the logger's,
    // a name of the same length.
    QVWidget* widget = AddWidget();
    widget->Bind(QVNAME("com.test.broken"), nullptr);
    std::string bytes = Record(*widget, 8000);
    ASSERT_FALSE(bytes.empty());
    bool renamed = false;
    for (std::string from : {std::string("broken"), std::string("b\0r\0o\0k\0e\0n", 11)}) {
        std::string to = from.size() == 6 ? "logger" : std::string("l\0o\0g\0g\0e\0r", 11);
        size_t at = bytes.find(from);
        if (at == std::string::npos) continue;
        bytes.replace(at, from.size(), to);
        renamed = true;
        break;
    }
    ASSERT_TRUE(renamed);
    QVWidget* read = Read(bytes, 8000);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(Log(read), (Names{"OnCreate"}));
    delete read;
}

TEST_F(WidgetTest, AnOlderFormatRefusesTheWidget) {
    for (bool bound : {true, false}) {
        SCOPED_TRACE(bound);
        QVWidget* widget = AddWidget();
        widget->Bind(QVNAME(bound ? "com.test.logger" : "com.test.missing"), nullptr);
        MemoryWriter out;
        QVStackWriteState writing;
        EXPECT_NE(widget->Save(out.Get(), 0, false, 7000, writing), kQVIOStatusOk);
        EXPECT_EQ(out.Bytes(), "");
        if (bound) {
            EXPECT_EQ(Log(widget), (Names{"OnCreate"}));
        }
    }
}

// A copy asks the source for its state and loads it; a deletion keeps the state for its undo,
// which binds again with it.
TEST_F(WidgetTest, CopiesAndUndoneDeletionsLoadTheSourcesState) {
    QVWidget* widget = AddWidget();
    widget->Bind(QVNAME("com.test.logger"), nullptr);
    auto copy = static_cast<QVWidget*>(widget->Clone(card));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(Log(widget), (Names{"OnCreate", "OnSave"}));
    EXPECT_EQ(Log(copy), (Names{"OnCreate", "OnLoad", "kept"}));
    delete copy;

    QVWidget* unbound = AddWidget("u");
    QVAutoRef<QVValueRef> state(Text("ignored"));
    unbound->Bind(QVNAME("com.test.broken"), state.Get());
    auto unbound_copy = static_cast<QVWidget*>(unbound->Clone(card));
    ASSERT_NE(unbound_copy, nullptr);
    EXPECT_EQ(unbound_copy->GetSavedState(), kQVNull);
    delete unbound_copy;

    ASSERT_TRUE(widget->Delete());
    EXPECT_EQ(widget->GetWidget(), nullptr);
    EXPECT_EQ(widget->GetKind(), QVNAME("com.test.logger"));
    QVUndoRecord record{kQVUndoDeleted, 0, 0, {}, 1};
    widget->Undo(&record);
    EXPECT_EQ(record.kind, uint32_t(kQVUndoRecreated));
    EXPECT_EQ(Log(widget), (Names{"OnCreate", "OnLoad", "kept"}));
    EXPECT_EQ(widget->GetSavedState(), nullptr);
}

// A timer fires only while the control is open; outside browse it waits and comes again when
// browse returns, and only then can it be cancelled again.
TEST_F(WidgetTest, TimersFireInBrowseAndWaitOutsideIt) {
    UseTool(1);
    QVWidget* widget = AddWidget();
    widget->Bind(QVNAME("com.test.logger"), nullptr);
    QVValueRef root = widget->GetWidget();
    ASSERT_TRUE(QVWidgetScheduleTimer(root, 0));
    EXPECT_EQ(Timers(widget), 0u);
    widget->Open();
    ASSERT_TRUE(QVWidgetScheduleTimer(root, 5));
    ASSERT_TRUE(QVWidgetScheduleTimer(root, 0.0019));
    EXPECT_EQ(Timers(widget), 1u);
    DeliverPending();
    EXPECT_EQ(Timers(widget), 0u);
    EXPECT_EQ(Log(widget), (Names{"OnCreate", "OnOpen", "OnAttach", "OnTimer"}));

    gQVCurrentTool = kPointerTool;
    ASSERT_TRUE(QVWidgetScheduleTimer(root, 0));
    DeliverPending();
    QVWidgetCancelTimer(root);
    EXPECT_EQ(Timers(widget), 0u);
    gQVCurrentTool = 1;
    widget->ToolChanged(1);
    EXPECT_EQ(Timers(widget), 1u);
    QVWidgetCancelTimer(root);
    EXPECT_EQ(Timers(widget), 0u);
    DeliverPending();
    EXPECT_EQ(Log(widget), (Names{"OnCreate", "OnOpen", "OnAttach", "OnTimer"}));

    // Closing takes a pending timer away.
    ASSERT_TRUE(QVWidgetScheduleTimer(root, 0));
    widget->Close();
    EXPECT_EQ(Timers(widget), 0u);
}

void RecordCall(void* user_data, const char* line) {
    static_cast<std::vector<std::string>*>(user_data)->push_back(line);
}

// A bound control paints its tree, the children after their owner; an unbound one fills the
// area it is asked to draw.
TEST_F(WidgetTest, BoundControlsPaintTheirTreeAndUnboundOnesAPlaceholder) {
    QVWidget* unbound = AddWidget("u");
    unbound->Bind(QVNAME("com.test.missing"), nullptr);
    std::vector<std::string> calls;
    QVContext recording(RecordCall, &calls);
    unbound->Draw(recording, {10, 10, 100, 50}, false, false);
    EXPECT_NE(std::find(calls.begin(), calls.end(), "FillRect 10,10,100,50"), calls.end());

    QVWidget* widget = AddWidget();
    widget->Bind(QVNAME("com.test.logger"), nullptr);
    QVValueRef child = nullptr;
    ASSERT_TRUE(QVWidgetCreateChild(QVNAME("com.test.logger"), child));
    ASSERT_TRUE(QVWidgetPlaceChild(widget->GetWidget(), child, nullptr, false));
    QVGContextRef graphics = nullptr;
    ASSERT_TRUE(QVGContextCreate(200, 100, true, graphics));
    {
        QVContext context(graphics);
        widget->Draw(context, {10, 10, 100, 50}, false, false);
    }
    QVGContextRelease(graphics);
    EXPECT_EQ(Log(widget), (Names{"OnCreate", "OnPaint"}));
    EXPECT_EQ(Log(child), (Names{"OnCreate", "OnPaint"}));
    QVValueRelease(child);
}

// The control's own changes reach the root widget after the control has handled them; a
// recomputation reaches the whole tree.
TEST_F(WidgetTest, TheControlsChangesReachTheRootWidget) {
    QVWidget* widget = AddWidget();
    widget->Bind(QVNAME("com.test.logger"), nullptr);
    QVValueRef child = nullptr;
    ASSERT_TRUE(QVWidgetCreateChild(QVNAME("com.test.logger"), child));
    ASSERT_TRUE(QVWidgetPlaceChild(widget->GetWidget(), child, nullptr, false));
    widget->ApplyRect({20, 20, 80, 40});
    widget->LayerOrderChanged();
    widget->VisibilityChanged(false);
    widget->Recompute();
    EXPECT_EQ(Log(widget), (Names{"OnCreate", "OnGeometryChanged", "OnLayerChanged",
                                  "OnVisibilityChanged", "false", "OnParentPropertyChanged"}));
    EXPECT_EQ(Log(child), (Names{"OnCreate", "OnParentPropertyChanged"}));
    QVValueRelease(child);

    QVWidget* unbound = AddWidget("u");
    unbound->Bind(QVNAME("com.test.missing"), nullptr);
    unbound->ApplyRect({20, 20, 80, 40});
    unbound->Recompute();
    EXPECT_EQ(unbound->GetWidget(), nullptr);
}

// The message of the pending error, which is taken; "" when none is pending.
std::string PendingMessage() {
    QVErrorRef error = nullptr;
    if (!QVErrorCatch(error)) return "";
    std::string message;
    QVStringRef text = QVErrorGetMessage(error);
    for (uint32_t i = 0; i < QVStringGetLength(text); ++i)
        message += char(QVStringGetCharAtIndex(text, i));
    QVValueRelease(error);
    return message;
}

// Children open with an open tree, each after its owner and only the placed one attached; they
// move within their owner, refuse another owner, and close when taken out, last first.
TEST_F(WidgetTest, ChildrenOpenMoveAndCloseWithTheirTree) {
    QVWidget* widget = AddWidget();
    widget->Bind(QVNAME("com.test.logger"), nullptr);
    QVValueRef root = widget->GetWidget();
    QVValueRef a = nullptr, b = nullptr, c = nullptr;
    ASSERT_TRUE(QVWidgetCreateChild(QVNAME("com.test.logger"), a));
    ASSERT_TRUE(QVWidgetCreateChild(QVNAME("com.test.logger"), b));
    ASSERT_TRUE(QVWidgetCreateChild(QVNAME("com.test.logger"), c));
    auto order = [&]() {
        std::string text;
        QVProperListRef children = QVWidgetGetImplementation(root)->children;
        for (uint32_t i = 0; children != nullptr && i < QVProperListGetLength(children); ++i) {
            QVValueRef child = QVProperListFetchElementAtIndex(children, i);
            text += child == a ? "a" : child == b ? "b" : child == c ? "c" : "?";
        }
        return text;
    };
    ASSERT_TRUE(QVWidgetPlaceChild(root, a, nullptr, false));
    ASSERT_TRUE(QVWidgetPlaceChild(root, b, nullptr, false));
    EXPECT_EQ(Log(a), (Names{"OnCreate"}));
    widget->Open();
    EXPECT_EQ(Log(root), (Names{"OnCreate", "OnOpen", "OnAttach"}));
    EXPECT_EQ(Log(a), (Names{"OnCreate", "OnOpen"}));
    EXPECT_EQ(Log(b), (Names{"OnCreate", "OnOpen"}));

    ASSERT_TRUE(QVWidgetPlaceChild(root, c, a, true));
    EXPECT_EQ(order(), "cab");
    EXPECT_EQ(Log(c), (Names{"OnCreate", "OnOpen", "OnAttach"}));
    // Moved to the top, a child opens again without a close.
    ASSERT_TRUE(QVWidgetPlaceChild(root, a, nullptr, false));
    EXPECT_EQ(order(), "cba");
    EXPECT_EQ(Log(a), (Names{"OnCreate", "OnOpen", "OnOpen", "OnAttach"}));
    ASSERT_TRUE(QVWidgetPlaceChild(root, a, a, false));
    EXPECT_EQ(order(), "cba");

    QVWidget* other = AddWidget("other");
    other->Bind(QVNAME("com.test.logger"), nullptr);
    EXPECT_FALSE(QVWidgetPlaceChild(other->GetWidget(), a, nullptr, false));
    EXPECT_EQ(PendingMessage(), "Widget is already placed inside another widget");
    EXPECT_FALSE(QVWidgetPlaceChild(root, b, other->GetWidget(), false));
    EXPECT_EQ(PendingMessage(), "Relative widget is not a child of this widget");
    EXPECT_EQ(order(), "cba");

    ASSERT_TRUE(QVWidgetUnplaceChild(root, c));
    EXPECT_EQ(order(), "ba");
    EXPECT_EQ(QVWidgetGetOwner(c), nullptr);
    // Not a child any more, it still closes before the refusal.
    EXPECT_FALSE(QVWidgetUnplaceChild(root, c));
    EXPECT_EQ(PendingMessage(), "Widget is not a child of this widget");
    EXPECT_EQ(Log(c), (Names{"OnCreate", "OnOpen", "OnAttach", "OnDetach", "OnClose", "OnDetach",
                             "OnClose"}));

    widget->Close();
    EXPECT_EQ(Log(root), (Names{"OnCreate", "OnOpen", "OnAttach", "OnDetach", "OnClose"}));
    EXPECT_EQ(Log(b), (Names{"OnCreate", "OnOpen", "OnDetach", "OnClose"}));
    QVValueRelease(a);
    QVValueRelease(b);
    QVValueRelease(c);
}

}  // namespace
