// The widget control over small widget modules whose handlers note their names, in the order
// they run, in a list the test reads: binding, opening and closing, tool changes, the record,
// copies, deletion and its undo; and a control whose module is missing or fails.
#include "engine/controls/widget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "engine/canvas/canvas.h"
#include "engine/controls/widget_event_manager.h"
#include "engine/images/context.h"
#include "engine/objects/event_queue.h"
#include "engine/objects/globals.h"
#include "engine/objects/object_record.h"
#include "engine/objects/record_state.h"
#include "engine/objects/selection.h"
#include "engine/platform/display.h"
#include "engine/platform/recording_native_layer.h"
#include "engine/script/exec_context.h"
#include "engine/script/static_names.h"
#include "engine/vm/widget_value.h"
#include "foundation/array.h"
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
        for (const char* module : {"logger", "broken", "props", "journal", "mouse"}) {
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

// The same failures through the form that reports: the module's own error stays pending for
// the caller, and nothing has been reported against the control meanwhile.
TEST_F(WidgetTest, AFailedTryBindLeavesTheModulesError) {
    struct Case {
        const char* what;
        const char* kind;
        bool number_state;
        const char* message;
    } cases[] = {
        {"no such module", "com.test.missing", false, "unknown module 'com.test.missing'"},
        {"OnCreate fails", "com.test.broken", false, "no widget today"},
        {"OnLoad refuses a number", "com.test.logger", true,
         "Value is not of correct type for passing as argument - expected type <type: "
         "tessaly.lang.string> for passing to parameter pState of com.test.logger.OnLoad"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QVObjectHandleAssign(gQVErrorObject, nullptr);
        QVWidget* widget = AddWidget();
        QVAutoRef<QVValueRef> state;
        if (c.number_state) {
            QVNumberRef number = nullptr;
            ASSERT_TRUE(QVNumberCreateWithInteger(7, number));
            state.Reset(number);
        }
        EXPECT_FALSE(widget->TryBind(QVNAME(c.kind), state.Get()));
        EXPECT_EQ(widget->GetWidget(), nullptr);
        EXPECT_EQ(PendingMessage(), c.message);
        EXPECT_TRUE(gQVErrorObject == nullptr || gQVErrorObject->Get() == nullptr);
    }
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
    for (uint32_t version : {8000u, 8100u}) {
        SCOPED_TRACE(version);
        std::string bytes = Record(*widget, version);
        ASSERT_FALSE(bytes.empty());
        QVWidget* read = Read(bytes, version);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->GetKind(), QVNAME("com.test.missing"));
        ASSERT_NE(read->GetSavedState(), nullptr);
        EXPECT_TRUE(QVValueIsEqualTo(read->GetSavedState(), state.Get()));
        EXPECT_EQ(Record(*read, version), bytes);
        delete read;
    }
}

// The record's bytes: the tag, the common record (the ids 1003 on, the name "w", the flags and
// the rectangle 10,10,100,50), then the kind as a UTF-8 name with a two-byte length, the state
// as a tagged value (the string, the root's "OnSave" result, or null) and the property sets,
// here none.
TEST_F(WidgetTest, TheRecordBytes) {
    struct Case {
        const char* what;
        const char* kind;
        const char* state;
        const char* expected;
    } cases[] = {
        {"unbound with a state", "k.w", "s",
         "1c000003eb00017700000960000000000000000a000a00640032c400036b2e7708000173"},
        {"unbound without", "k.w", nullptr,
         "1c000003ec00017700000960000000000000000a000a006400325e00036b2e7700"},
        {"bound", "com.test.logger", nullptr,
         "1c000003ed00017700000960000000000000000a000a00640032c8000f636f6d2e746573742e6c6f676765720"
         "800046b657074"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QVWidget* widget = AddWidget();
        QVAutoRef<QVValueRef> state(c.state != nullptr ? Text(c.state) : nullptr);
        widget->Bind(QVNAME(c.kind), state.Get());
        std::string hex;
        for (unsigned char byte : Record(*widget, 8000)) {
            static const char digits[] = "0123456789abcdef";
            hex += digits[byte >> 4];
            hex += digits[byte & 15];
        }
        EXPECT_EQ(hex, c.expected);
    }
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
    {
        // The card clips to what it redraws; the placeholder stipples what the layer lets
        // through, over white, and leaves the fill as it found it.
        QVGContextRef surface = nullptr;
        ASSERT_TRUE(QVGContextCreate(200, 100, true, surface));
        QVContext recording(surface);
        recording.SetRecorder(RecordCall, &calls);
        recording.SetClipToRect({10, 10, 100, 50});
        unbound->Draw(recording, {0, 0, 200, 100}, false, false);
        QVGContextRelease(surface);
    }
    auto at = [&](const std::string& call) {
        return std::find(calls.begin(), calls.end(), call) - calls.begin();
    };
    const auto fill = at("FillRect 10,10,100,50");
    ASSERT_LT(fill, std::ssize(calls));
    EXPECT_LT(at("SetBackground 65535,65535,65535"), fill);
    EXPECT_LT(at("SetFillStyle 3"), fill);
    EXPECT_EQ(calls[fill + 1], "SetBackground 0,0,0");
    EXPECT_EQ(calls[fill + 2], "SetFillStyle 0");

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

// The canvas module starts when it is read: a widget whose module does not import it still
// paints on a canvas.
TEST_F(WidgetTest, AWidgetPaintsOnACanvasItsModuleDidNotImport) {
    QVWidget* widget = AddWidget();
    widget->Bind(QVNAME("com.test.logger"), nullptr);
    EXPECT_EQ(QVCanvasTypeInfo(), nullptr);
    QVGContextRef graphics = nullptr;
    ASSERT_TRUE(QVGContextCreate(200, 100, true, graphics));
    {
        QVContext context(graphics);
        widget->Draw(context, {10, 10, 100, 50}, false, false);
    }
    QVGContextRelease(graphics);
    EXPECT_NE(QVCanvasTypeInfo(), nullptr);
    EXPECT_EQ(Log(widget), (Names{"OnCreate", "OnPaint"}));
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

// The state a script gets: the root's "OnSave" result, a copy of what an unbound control
// keeps, else the empty array.
TEST_F(WidgetTest, TheStateValueComesFromTheModuleOrTheKeptState) {
    struct Case {
        const char* what;
        const char* kind;
        const char* kept;
        const char* expected;
    } cases[] = {
        {"bound", "com.test.logger", nullptr, "kept"},
        {"unbound with a state", "com.test.missing", "from the file", "from the file"},
        {"unbound without", "com.test.missing", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QVWidget* widget = AddWidget();
        QVAutoRef<QVValueRef> kept(c.kept != nullptr ? Text(c.kept) : nullptr);
        widget->Bind(QVNAME(c.kind), kept.Get());
        QVExecContext context(widget, nullptr, nullptr);
        QVValueRef value = nullptr;
        ASSERT_TRUE(widget->GetStateValue(context, value));
        if (c.expected == nullptr) {
            ASSERT_EQ(QVValueGetTypeCode(value), kQVValueTypeCodeArray);
            EXPECT_EQ(QVArrayGetCount(static_cast<QVArrayRef>(value)), 0u);
        } else {
            ASSERT_EQ(QVValueGetTypeCode(value), kQVValueTypeCodeString);
            EXPECT_EQ(ObjectModelText(static_cast<QVStringRef>(value)), c.expected);
        }
        QVValueRelease(value);
    }
}

// Drawing outside an isolated layer sets the control's opacity and ink and draws in a layer of
// its own; a printing context gets the tree through pixels of its own.
TEST_F(WidgetTest, DrawingMakesALayerAndPrintsThroughPixels) {
    QVWidget* widget = AddWidget();
    widget->Bind(QVNAME("com.test.logger"), nullptr);
    QVGContextRef graphics = nullptr;
    ASSERT_TRUE(QVGContextCreate(200, 100, true, graphics));
    struct Case {
        const char* what;
        bool isolated;
        bool sprite;
        uint32_t kind;
        Names expected;
    } cases[] = {
        {"own layer", false, false, 0, {"SetOpacity 255", "SetFunction 3", "Begin 1", "End"}},
        {"sprite", false, true, 0, {"Begin 1", "End"}},
        {"isolated", true, false, 0, {}},
        {"printing", true, false, 2, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Names calls;
        {
            QVContext context(graphics);
            context.SetKind(c.kind);
            context.SetRecorder(RecordCall, &calls);
            widget->Draw(context, {10, 10, 100, 50}, c.isolated, c.sprite);
        }
        Names layer;
        for (const std::string& call : calls)
            if (call.rfind("Set", 0) == 0 || call.rfind("Begin", 0) == 0 || call == "End")
                layer.push_back(call);
        EXPECT_EQ(layer, c.expected);
    }
    QVGContextRelease(graphics);
    EXPECT_EQ(Log(widget), (Names{"OnCreate", "OnPaint", "OnPaint", "OnPaint", "OnPaint"}));
}

// A control with a platform view: the layer is attached after "OnAttach" and detached before
// "OnDetach"; in browse the view shows itself and nothing is painted, elsewhere the layer
// paints into the context, or "OnPaint" runs when it cannot.
TEST_F(WidgetTest, ANativeLayerPaintsOutsideBrowse) {
    UseTool(1);
    QVWidget* widget = AddWidget();
    widget->Bind(QVNAME("com.test.logger"), nullptr);
    int view = 0;
    ASSERT_TRUE(widget->SetNativeView(&view));
    auto layer = dynamic_cast<QVRecordingNativeLayer*>(widget->GetNativeLayer());
    ASSERT_NE(layer, nullptr);
    widget->Open();
    EXPECT_NE(layer->log.find("attach"), std::string::npos);
    QVGContextRef graphics = nullptr;
    ASSERT_TRUE(QVGContextCreate(200, 100, true, graphics));
    struct Case {
        const char* what;
        uint32_t tool;
        bool can_render;
        bool layer_paints;
        bool on_paint;
    } cases[] = {
        {"browse", 1, true, false, false},
        {"pointer", kPointerTool, true, true, false},
        {"pointer, no rendering", kPointerTool, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gQVCurrentTool = c.tool;
        layer->SetCanRenderToContext(c.can_render);
        layer->log.clear();
        size_t before = Log(widget).size();
        {
            QVContext context(graphics);
            widget->Draw(context, {10, 10, 100, 50}, true, false);
        }
        EXPECT_EQ(layer->log.find("paint") != std::string::npos, c.layer_paints) << layer->log;
        EXPECT_EQ(Log(widget).size() > before, c.on_paint);
    }
    gQVCurrentTool = 1;
    layer->SetCanRenderToContext(true);
    QVGContextRelease(graphics);
    layer->log.clear();
    widget->Close();
    EXPECT_EQ(layer->log.rfind("detach", 0), 0u) << layer->log;
}

// A child's frame and disabled flag tell the child only when they change (a NaN always does);
// the flag reaches the child's own children too.
TEST_F(WidgetTest, ChildFramesAndFlagsTellOnlyChanges) {
    QVWidget* widget = AddWidget();
    widget->Bind(QVNAME("com.test.logger"), nullptr);
    QVValueRef child = nullptr, inner = nullptr;
    ASSERT_TRUE(QVWidgetCreateChild(QVNAME("com.test.logger"), child));
    ASSERT_TRUE(QVWidgetCreateChild(QVNAME("com.test.logger"), inner));
    ASSERT_TRUE(QVWidgetPlaceChild(widget->GetWidget(), child, nullptr, false));
    ASSERT_TRUE(QVWidgetPlaceChild(child, inner, nullptr, false));
    const float nan = std::nanf("");
    ASSERT_TRUE(QVWidgetSetFrame(child, 1, 2, 30, 40));
    ASSERT_TRUE(QVWidgetSetFrame(child, 1, 2, 30, 40));
    ASSERT_TRUE(QVWidgetSetFrame(child, nan, 2, 30, 40));
    ASSERT_TRUE(QVWidgetSetFrame(child, nan, 2, 30, 40));
    ASSERT_TRUE(QVWidgetSetFrame(child, 1, 2, 30, 40));
    ASSERT_TRUE(QVWidgetSetDisabled(child, true));
    ASSERT_TRUE(QVWidgetSetDisabled(child, true));
    EXPECT_TRUE(QVWidgetIsDisabled(child));
    EXPECT_FALSE(QVWidgetIsDisabled(inner));
    EXPECT_EQ(Log(child),
              (Names{"OnCreate", "OnGeometryChanged", "OnGeometryChanged", "OnGeometryChanged",
                     "OnGeometryChanged", "OnParentPropertyChanged"}));
    EXPECT_EQ(Log(inner), (Names{"OnCreate", "OnParentPropertyChanged"}));

    // Points map through the frames of the widget and its owners; the root's is the control's.
    QVGPoint host = QVWidgetMapPointToHost(inner, QVGPoint{0, 0});
    EXPECT_EQ(host.x, 11.0f);
    EXPECT_EQ(host.y, 12.0f);
    QVGPoint local = QVWidgetMapPointToLocal(child, QVGPoint{15, 15});
    EXPECT_EQ(local.x, 4.0f);
    EXPECT_EQ(local.y, 3.0f);
    EXPECT_EQ(QVWidgetGetKind(child), QVNAME("com.test.logger"));
    QVProperListRef children = nullptr;
    ASSERT_TRUE(QVWidgetCopyChildren(inner, children));
    EXPECT_EQ(QVProperListGetLength(children), 0u);
    QVValueRelease(children);
    ASSERT_TRUE(QVWidgetCopyChildren(child, children));
    ASSERT_EQ(QVProperListGetLength(children), 1u);
    EXPECT_EQ(QVProperListFetchElementAtIndex(children, 0), inner);
    QVValueRelease(children);
    QVValueRelease(inner);
    QVValueRelease(child);
}

// Annotations are kept under their exact names; an unknown one reads as null.
TEST_F(WidgetTest, AnnotationsAreKeptByExactName) {
    QVWidget* widget = AddWidget();
    widget->Bind(QVNAME("com.test.logger"), nullptr);
    QVValueRef root = widget->GetWidget();
    QVValueRef none = QVWidgetGetAnnotation(root, QVNAME("Colour"));
    EXPECT_EQ(none, kQVNull);
    QVValueRelease(none);
    QVAutoRef<QVValueRef> red(Text("red"));
    ASSERT_TRUE(QVWidgetSetAnnotation(root, QVNAME("Colour"), red.Get()));
    QVValueRef got = QVWidgetGetAnnotation(root, QVNAME("Colour"));
    EXPECT_TRUE(QVValueIsEqualTo(got, red.Get()));
    QVValueRelease(got);
    got = QVWidgetGetAnnotation(root, QVNAME("colour"));
    EXPECT_EQ(got, kQVNull);
    QVValueRelease(got);
}

// A new name (compared exactly) or a change of the disabled flag recomputes the widgets; the
// same values do not.
TEST_F(WidgetTest, NameAndDisabledChangesRecompute) {
    QVWidget* widget = AddWidget("Knob");
    widget->Bind(QVNAME("com.test.logger"), nullptr);
    QVExecContext context(widget, nullptr, nullptr);
    struct Step {
        const char* what;
        const char* name;
        int disabled;
        bool recomputes;
    } steps[] = {
        {"same name", "Knob", -1, false},      {"other case", "knob", -1, true},
        {"new name", "Dial", -1, true},        {"disabled", nullptr, 1, true},
        {"still disabled", nullptr, 1, false}, {"enabled", nullptr, 0, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        size_t before = Log(widget).size();
        if (step.name != nullptr) {
            QVAutoRef<QVValueRef> name(Text(step.name));
            widget->SetNameProperty(context, static_cast<QVStringRef>(name.Get()));
        } else {
            widget->SetDisabled(context, step.disabled == 1);
        }
        Names log = Log(widget);
        EXPECT_EQ(log.size() > before && log.back() == "OnParentPropertyChanged", step.recomputes);
    }
}

// ---- The widget event manager ----

// A control of the mouse module at 10,10 100 by 50 with the child "a" at 10,10 40 by 20 in it
// and "b" at 5,5 10 by 10 in "a"; in card coordinates "a" covers 20..60 × 20..40 and "b"
// 25..35 × 25..35. Every handler notes "label.Handler" in the shared journal.
class WidgetEventTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(QVScriptLookupModule(QVNAME("com.test.journal"), journal_module_));
        ASSERT_TRUE(QVScriptEnsureModuleIsUsable(journal_module_));
        ASSERT_TRUE(QVScriptCreateInstanceOfModule(journal_module_, journal_));
        UseTool(1);
        widget = AddWidget();
        widget->Bind(QVNAME("com.test.mouse"), nullptr);
        ASSERT_NE(widget->GetWidget(), nullptr);
        root = widget->GetWidget();
        SetLabel(root, "root");
        a = AddChild(root, "a", {10, 10, 40, 20});
        b = AddChild(a, "b", {5, 5, 10, 10});
        widget->Open();
        Journal();
    }
    void TearDown() override {
        for (QVValueRef child : {a, b})
            if (child != nullptr) QVValueRelease(child);
        if (journal_ != nullptr) QVScriptReleaseInstance(journal_);
        WidgetTest::TearDown();
    }

    static QVScriptInstance* InstanceOf(QVValueRef widget) {
        return static_cast<QVScriptInstance*>(QVWidgetGetImplementation(widget)->module_instance);
    }
    static void SetLabel(QVValueRef widget, const char* label) {
        QVAutoRef<QVValueRef> text(Text(label));
        ASSERT_TRUE(QVScriptSetPropertyOfInstance(InstanceOf(widget), QVNAME("Label"), text.Get()));
    }
    // Whether the widget's handlers answer true, passing events on to the owner.
    static void SetPass(QVValueRef widget, bool pass) {
        ASSERT_TRUE(QVScriptSetPropertyOfInstance(InstanceOf(widget), QVNAME("Pass"),
                                                  pass ? kQVTrue : kQVFalse));
    }
    static QVValueRef AddChild(QVValueRef owner, const char* label, QVWidgetFrame frame,
                               const char* kind = "com.test.mouse") {
        QVValueRef child = nullptr;
        EXPECT_TRUE(QVWidgetCreateChild(QVNAME(kind), child));
        if (child == nullptr) return nullptr;
        if (std::string(kind) == "com.test.mouse") SetLabel(child, label);
        static_cast<QVChildWidgetImplementation*>(QVWidgetGetImplementation(child))->frame = frame;
        EXPECT_TRUE(QVWidgetPlaceChild(owner, child, nullptr, false));
        return child;
    }

    // What the handlers noted since the last call, as "label.Handler" (the scroll's deltas and
    // the visibility flag in parentheses); the journal starts again.
    Names Journal() {
        QVValueRef entries = nullptr;
        EXPECT_TRUE(QVScriptGetPropertyOfInstance(journal_, QVNAME("Entries"), entries));
        Names flat;
        auto list = static_cast<QVProperListRef>(entries);
        for (uint32_t i = 0; entries != nullptr && i < QVProperListGetLength(list); ++i) {
            QVValueRef element = QVProperListFetchElementAtIndex(list, i);
            if (QVValueGetTypeCode(element) == kQVValueTypeCodeString)
                flat.push_back(ObjectModelText(QVStringRef(element)));
            else if (QVValueGetTypeCode(element) == kQVValueTypeCodeNumber)
                flat.push_back(std::to_string(int(QVNumberFetchAsReal(QVNumberRef(element)))));
            else if (QVValueGetTypeCode(element) == kQVValueTypeCodeBoolean)
                flat.push_back(element == kQVTrue ? "true" : "false");
            else
                flat.push_back("?");
        }
        if (entries != nullptr) QVValueRelease(entries);
        EXPECT_TRUE(QVScriptCallHandlerOfInstance(journal_, QVNAME("Clear"), nullptr, 0, nullptr));
        Names noted;
        for (size_t i = 0; i + 1 < flat.size(); i += 2) {
            std::string entry = flat[i] + "." + flat[i + 1];
            if (flat[i + 1] == "OnMouseScroll" && i + 3 < flat.size()) {
                entry += "(" + flat[i + 2] + "," + flat[i + 3] + ")";
                i += 2;
            } else if (flat[i + 1] == "OnVisibilityChanged" && i + 2 < flat.size()) {
                entry += "(" + flat[i + 2] + ")";
                i += 1;
            }
            noted.push_back(entry);
        }
        return noted;
    }

    void Move(int16_t x, int16_t y) { (void)widget->MouseMove(x, y); }
    void Down(uint16_t button, uint32_t time = 1000) {
        gQVLastMessageTime = time;
        EXPECT_TRUE(widget->MouseDown(button));
    }
    void Up(uint16_t button, bool outside = false) {
        EXPECT_TRUE(widget->MouseUp(button, outside));
    }

    QVWidgetEventManager& Manager() { return *gQVWidgetEventManager; }

    QVWidget* widget = nullptr;
    QVValueRef root = nullptr;
    QVValueRef a = nullptr;
    QVValueRef b = nullptr;
    QVScriptModule* journal_module_ = nullptr;
    QVScriptInstance* journal_ = nullptr;
};

// Records each widget it is called on with the target during the call, answering from a table.
class RecordingEvent : public QVWidgetEvent {
public:
    struct Answer {
        QVValueRef widget;
        bool done;
        bool pass;
    };
    RecordingEvent(std::vector<Answer> answers, std::map<QVValueRef, std::string> names)
        : answers_(std::move(answers)), names_(std::move(names)) {}
    bool Call(QVValueRef widget, bool& r_pass) override {
        QVValueRef target = gQVWidgetEventManager->GetTarget();
        calls.push_back(names_[widget] + "<" + (target != nullptr ? names_[target] : "none"));
        for (const Answer& answer : answers_)
            if (answer.widget == widget) {
                if (answer.done) r_pass = answer.pass;
                return answer.done;
            }
        r_pass = true;
        return true;
    }
    Names calls;

private:
    std::vector<Answer> answers_;
    std::map<QVValueRef, std::string> names_;
};

// Both walks go from the widget up through its owners, the target being the widget the event
// came up from; one stops where a call does not pass the event on, a failed call passes it on
// and makes the walk fail; the target before the walk comes back after it.
TEST_F(WidgetEventTest, DispatchWalksUpWithTheTargetOfEachStep) {
    struct Case {
        const char* what;
        bool to_all;
        std::vector<RecordingEvent::Answer> answers;
        Names expected;
        bool result;
    } cases[] = {
        {"b handles", false, {{b, true, false}}, {"b<none"}, true},
        {"a handles", false, {{a, true, false}}, {"b<none", "a<b"}, true},
        {"all pass", false, {}, {"b<none", "a<b", "root<a"}, true},
        {"b fails", false, {{b, false, false}, {a, true, false}}, {"b<none", "a<b"}, false},
        {"to all", true, {{b, true, false}, {a, true, false}}, {"b<none", "a<b", "root<a"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingEvent event(c.answers, {{root, "root"}, {a, "a"}, {b, "b"}});
        QVValueRef before = Manager().SetTarget(root);
        bool done =
            c.to_all ? Manager().DispatchToAll(b, event) : Manager().DispatchUntilHandled(b, event);
        QVErrorReset();
        EXPECT_EQ(done, c.result);
        EXPECT_EQ(event.calls, c.expected);
        EXPECT_EQ(Manager().SetTarget(before), root);
    }
}

// The widget under the pointer is the deepest hit; entering and leaving go to it and all its
// owners, leaving before entering; a move goes to the widget under the pointer and its owners.
TEST_F(WidgetEventTest, PointerMovesEnterAndLeaveThroughTheOwners) {
    struct Step {
        int16_t x, y;
        Names expected;
    } steps[] = {
        {15, 15, {"root.OnMouseEnter", "root.OnMouseMove"}},
        {15, 15, {}},
        {22,
         22,
         {"root.OnMouseLeave", "a.OnMouseEnter", "root.OnMouseEnter", "a.OnMouseMove",
          "root.OnMouseMove"}},
        {30,
         30,
         {"a.OnMouseLeave", "root.OnMouseLeave", "b.OnMouseEnter", "a.OnMouseEnter",
          "root.OnMouseEnter", "b.OnMouseMove", "a.OnMouseMove", "root.OnMouseMove"}},
        // Back from the child to its owner.
        {22,
         38,
         {"b.OnMouseLeave", "a.OnMouseLeave", "root.OnMouseLeave", "a.OnMouseEnter",
          "root.OnMouseEnter", "a.OnMouseMove", "root.OnMouseMove"}},
        {200, 200, {"a.OnMouseLeave", "root.OnMouseLeave"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << step.x << "," << step.y);
        Move(step.x, step.y);
        EXPECT_EQ(Journal(), step.expected);
    }
    EXPECT_EQ(Manager().GetMouseOverWidget(), nullptr);
}

// A root entered makes its control the engine's mouse-over control; leaving clears it.
TEST_F(WidgetEventTest, TheRootMakesItsControlTheMouseOverControl) {
    Move(15, 15);
    ASSERT_NE(gQVHoverControl, nullptr);
    EXPECT_EQ(gQVHoverControl->Get(), widget);
    Move(22, 22);
    EXPECT_EQ(gQVHoverControl == nullptr ? nullptr : gQVHoverControl->Get(), nullptr);
}

// Presses count clicks within the double-click interval and distance of the last counted one,
// also across the wrap of the event clock.
TEST_F(WidgetEventTest, PressesCountClicksByTimeAndDistance) {
    const uint32_t interval = Manager().GetDoubleClickInterval();
    const int16_t far = int16_t(Manager().GetDoubleClickDistance()) + 1;
    struct Press {
        int16_t x, y;
        uint32_t time;
        uint32_t count;
    };
    struct Case {
        const char* what;
        std::vector<Press> presses;
    } cases[] = {
        {"three quick presses", {{30, 30, 1000, 1}, {31, 29, 1100, 2}, {30, 30, 1200, 3}}},
        {"after the interval", {{30, 30, 5000, 1}, {30, 30, 5000 + interval + 1, 1}}},
        {"at the interval", {{30, 30, 9000, 1}, {30, 30, 9000 + interval, 2}}},
        {"too far across", {{30, 30, 13000, 1}, {int16_t(30 + far), 30, 13010, 1}}},
        {"too far down", {{30, 30, 17000, 1}, {30, int16_t(30 - far), 17010, 1}}},
        {"across the wrap", {{30, 30, 0xFFFFFFF0u, 1}, {30, 30, 0x20, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const Press& press : c.presses) {
            Move(press.x, press.y);
            Down(1, press.time);
            EXPECT_EQ(Manager().GetClickCount(), press.count);
            EXPECT_EQ(Manager().GetClickButton(), 1u);
            Up(1);
        }
    }
}

// A click: "OnMouseDown" to the pressed widget, then at the release "OnMouseUp" and "OnClick",
// each until handled, wherever the pointer went over the control; a second button during it
// calls nothing; a release outside cancels.
TEST_F(WidgetEventTest, ClicksGoToThePressedWidget) {
    Move(30, 30);
    Journal();
    Down(1);
    EXPECT_EQ(Journal(), (Names{"b.OnMouseDown"}));
    EXPECT_EQ(Manager().GetPressedWidget(), b);
    EXPECT_NE(widget->GetState() & kQVControlStatePressed, 0u);
    Down(3);
    Up(3);
    EXPECT_EQ(Journal(), Names{});
    Move(15, 45);
    Journal();
    Up(1);
    EXPECT_EQ(Journal(), (Names{"b.OnMouseUp", "b.OnClick"}));
    EXPECT_EQ(Manager().GetPressedWidget(), nullptr);
    EXPECT_EQ(widget->GetState() & kQVControlStatePressed, 0u);

    // Passed on by "b", the release reaches "a" too.
    SetPass(b, true);
    Move(30, 30);
    Journal();
    Down(1);
    Up(1);
    EXPECT_EQ(Journal(), (Names{"b.OnMouseDown", "a.OnMouseDown", "b.OnMouseUp", "a.OnMouseUp",
                                "b.OnClick", "a.OnClick"}));
    SetPass(b, false);

    Down(1);
    Up(1, true);
    EXPECT_EQ(Journal(), (Names{"b.OnMouseDown", "b.OnMouseCancel"}));
    EXPECT_EQ(Manager().GetPressedButtons(), 0u);
}

// While pressed, only the pressed widget hears of the pointer leaving and coming back, and every
// move goes to it.
TEST_F(WidgetEventTest, APressMovedOffAndBack) {
    Move(22, 22);
    Down(1);
    Journal();
    struct Step {
        int16_t x, y;
        Names expected;
    } steps[] = {
        {15, 45, {"a.OnMouseLeave", "root.OnMouseLeave", "a.OnMouseMove", "root.OnMouseMove"}},
        {30, 30, {"a.OnMouseMove", "root.OnMouseMove"}},
        {23, 23, {"a.OnMouseEnter", "root.OnMouseEnter", "a.OnMouseMove", "root.OnMouseMove"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << step.x << "," << step.y);
        Move(step.x, step.y);
        EXPECT_EQ(Journal(), step.expected);
    }
    Up(1);
    EXPECT_EQ(Journal(), (Names{"a.OnMouseUp", "a.OnClick"}));
}

// The wheel keys scroll the widget under the pointer and its owners while they pass it on; the
// control's own key handling follows. Other keys are not the widgets'.
TEST_F(WidgetEventTest, TheWheelBubblesWhileHandlersPassItOn) {
    Move(30, 30);
    Journal();
    SetPass(b, true);
    QVAutoStringRef text(static_cast<QVStringRef>(Text("")));
    struct Case {
        uint32_t key;
        Names expected;
    } cases[] = {
        {65308, {"b.OnMouseScroll(0,1)", "a.OnMouseScroll(0,1)"}},
        {65309, {"b.OnMouseScroll(0,-1)", "a.OnMouseScroll(0,-1)"}},
        {65310, {"b.OnMouseScroll(1,0)", "a.OnMouseScroll(1,0)"}},
        {65311, {"b.OnMouseScroll(-1,0)", "a.OnMouseScroll(-1,0)"}},
        {'x', {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_FALSE(gQVWidgetEventManager->KeyDown(widget, text.Get(), c.key));
        (void)widget->KeyDown(text.Get(), c.key);
        Names twice = c.expected;
        twice.insert(twice.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(Journal(), twice);
    }
}

// Touches go to the widget the first one began on, numbered from 1 while any is active; a begin
// on a widget without touch handlers in its owners, a repeated begin and an unknown id are not
// handled.
TEST_F(WidgetEventTest, TouchesShareTheirTargetAndNumbers) {
    auto ids = [&]() {
        std::string text;
        QVProperListRef list = nullptr;
        EXPECT_TRUE(Manager().CopyTouchIds(list));
        for (uint32_t i = 0; list != nullptr && i < QVProperListGetLength(list); ++i)
            text += std::to_string(
                int(QVNumberFetchAsReal(QVNumberRef(QVProperListFetchElementAtIndex(list, i)))));
        if (list != nullptr) QVValueRelease(list);
        return text;
    };
    EXPECT_TRUE(Manager().Touch(widget, 7, kQVTouchBegin, 30, 30));
    EXPECT_FALSE(Manager().Touch(widget, 7, kQVTouchBegin, 30, 30));
    EXPECT_TRUE(Manager().Touch(widget, 9, kQVTouchBegin, 15, 45));
    EXPECT_FALSE(Manager().Touch(widget, 4, kQVTouchMove, 15, 45));
    EXPECT_EQ(ids(), "12");
    EXPECT_EQ(Manager().GetNumberOfTouches(), 2u);
    int16_t x = 0, y = 0;
    EXPECT_TRUE(Manager().GetTouchPosition(2, x, y));
    EXPECT_EQ(x, 15);
    EXPECT_EQ(y, 45);
    EXPECT_TRUE(Manager().Touch(widget, 9, kQVTouchMove, 16, 44));
    EXPECT_TRUE(Manager().Touch(widget, 7, kQVTouchEnd, 30, 30));
    EXPECT_TRUE(Manager().Touch(widget, 9, kQVTouchEnd, 16, 44));
    EXPECT_EQ(Journal(), (Names{"b.OnTouchStart", "b.OnTouchStart", "b.OnTouchMove",
                                "b.OnTouchFinish", "b.OnTouchFinish"}));
    EXPECT_EQ(ids(), "");
    EXPECT_TRUE(Manager().Touch(widget, 5, kQVTouchBegin, 15, 45));
    EXPECT_EQ(ids(), "1");
    // A freed record taken again keeps the numbers in order of arrival.
    EXPECT_TRUE(Manager().Touch(widget, 6, kQVTouchBegin, 15, 45));
    EXPECT_TRUE(Manager().Touch(widget, 5, kQVTouchEnd, 15, 45));
    EXPECT_TRUE(Manager().Touch(widget, 8, kQVTouchBegin, 15, 45));
    EXPECT_EQ(ids(), "23");
    for (int32_t id : {6, 8})
        EXPECT_TRUE(Manager().Touch(widget, id, kQVTouchCancel, 15, 45));
    Journal();

    QVWidget* plain = AddWidget("plain");
    plain->ApplyRect({200, 200, 50, 50});
    plain->Bind(QVNAME("com.test.logger"), nullptr);
    EXPECT_FALSE(Manager().Touch(plain, 1, kQVTouchBegin, 210, 210));
    EXPECT_EQ(Manager().GetNumberOfTouches(), 0u);
}

// Hiding the control cancels its touches before it hears of the change.
TEST_F(WidgetEventTest, HidingCancelsTouchesFirst) {
    EXPECT_TRUE(Manager().Touch(widget, 7, kQVTouchBegin, 30, 30));
    EXPECT_TRUE(Manager().Touch(widget, 8, kQVTouchBegin, 22, 22));
    Journal();
    widget->VisibilityChanged(false);
    EXPECT_EQ(Journal(),
              (Names{"b.OnTouchCancel", "b.OnTouchCancel", "root.OnVisibilityChanged(false)"}));
    EXPECT_EQ(Manager().GetNumberOfTouches(), 0u);
}

// The last close cancels the press, leaves the widget under the pointer and cancels touches,
// then closes the tree; losing the mouse cancels and leaves too.
TEST_F(WidgetEventTest, ClosingAndLosingTheMouseEndWhatWasGoingOn) {
    Move(30, 30);
    Down(1);
    ASSERT_TRUE(Manager().Touch(widget, 3, kQVTouchBegin, 22, 22));
    Journal();
    widget->Close();
    EXPECT_EQ(Journal(),
              (Names{"b.OnMouseCancel", "b.OnMouseLeave", "a.OnMouseLeave", "root.OnMouseLeave",
                     "a.OnTouchCancel", "root.OnDetach", "a.OnDetach", "b.OnDetach", "b.OnClose",
                     "a.OnClose", "root.OnClose"}));
    EXPECT_EQ(Manager().GetMouseOverWidget(), nullptr);
    EXPECT_EQ(Manager().GetPressedWidget(), nullptr);

    widget->Open();
    Move(22, 22);
    Down(1);
    Journal();
    widget->LoseMouseFocus();
    EXPECT_EQ(Journal(), (Names{"a.OnMouseCancel", "a.OnMouseLeave", "root.OnMouseLeave"}));
    EXPECT_EQ(Manager().GetMouseOverWidget(), nullptr);
}

// A child placed under the pointer becomes the widget under it; a removed child that was under
// the pointer and pressed is left and its press cancelled.
TEST_F(WidgetEventTest, PlacingAndRemovingChildrenUnderThePointer) {
    Move(70, 30);
    Journal();
    QVValueRef c = AddChild(root, "c", {55, 15, 20, 20});
    EXPECT_EQ(Journal(), (Names{"root.OnMouseLeave", "c.OnMouseEnter", "root.OnMouseEnter"}));
    EXPECT_EQ(Manager().GetMouseOverWidget(), c);
    Down(1);
    Journal();
    ASSERT_TRUE(QVWidgetUnplaceChild(root, c));
    Names noted = Journal();
    EXPECT_EQ(noted, (Names{"c.OnDetach", "c.OnClose", "c.OnMouseLeave", "root.OnMouseLeave",
                            "c.OnMouseCancel"}));
    EXPECT_EQ(Manager().GetPressedWidget(), nullptr);
    QVValueRelease(c);
}

// A failing handler of a widget with a host is an error of the control, shown in its error
// dialog; without a host a hosted call leaves the error pending and a plain one discards it.
TEST_F(WidgetEventTest, AFailingHandlerIsAnErrorOfTheControl) {
    auto dialogs = [&]() {
        uint32_t count = 0;
        for (uint32_t i = 0; i < gQVDisplay->GetPendingCount(); ++i) {
            QVPendingMessage pending = gQVDisplay->GetPending(i);
            if (pending.object != nullptr && pending.object->Get() == widget &&
                pending.message == gQVNameErrorDialog)
                ++count;
        }
        return count;
    };
    EXPECT_FALSE(QVWidgetTimerFired(a));
    EXPECT_FALSE(QVErrorIsPending());
    EXPECT_EQ(dialogs(), 1u);
    EXPECT_EQ(Journal(), (Names{"a.OnTimer"}));

    QVValueRef loose = nullptr;
    ASSERT_TRUE(QVWidgetCreateChild(QVNAME("com.test.mouse"), loose));
    EXPECT_FALSE(QVWidgetCallHandler(loose, QVNAME("OnTimer"), nullptr, 0, nullptr));
    EXPECT_EQ(PendingMessage(), "the timer failed");
    EXPECT_FALSE(QVWidgetCallHandlerPlain(loose, QVNAME("OnTimer"), nullptr, 0, nullptr));
    EXPECT_FALSE(QVErrorIsPending());
    EXPECT_EQ(dialogs(), 1u);
    QVValueRelease(loose);
}

// Outside the browse tool the widgets hear nothing: the control is edited as any control.
TEST_F(WidgetEventTest, OtherToolsKeepTheEventsFromTheWidgets) {
    gQVCurrentTool = kPointerTool;
    Move(30, 30);
    EXPECT_TRUE(widget->MouseDown(1));
    EXPECT_TRUE(widget->MouseUp(1, false));
    EXPECT_FALSE(Manager().Touch(widget, 1, kQVTouchBegin, 30, 30));
    EXPECT_EQ(Journal(), Names{});
    gQVCurrentTool = 1;
}

// The control is found where one of its widgets lies; a child's redraw asks for the whole
// control; frames become the pixels they touch.
TEST_F(WidgetEventTest, FindingRedrawingAndFrames) {
    EXPECT_EQ(widget->FindControlAt(30, 30), widget);
    EXPECT_EQ(widget->FindControlAt(5, 5), nullptr);
    struct Case {
        QVWidgetFrame frame;
        QVRectangle expected;
    } cases[] = {
        {{1.5f, 2.25f, 3.0f, 4.0f}, {1, 2, 4, 5}},
        {{-0.5f, -1.0f, 1.0f, 1.0f}, {-1, -1, 2, 1}},
        {{-40000.0f, 40000.0f, 10.0f, 10.0f}, {-32768, 32767, 10, 10}},
        {{0, 0, 70000.0f, -5.0f}, {0, 0, 65535, 0}},
    };
    for (const Case& c : cases) {
        QVRectangle got = QVFrameToRect(c.frame);
        EXPECT_EQ(got.x, c.expected.x);
        EXPECT_EQ(got.y, c.expected.y);
        EXPECT_EQ(got.width, c.expected.width);
        EXPECT_EQ(got.height, c.expected.height);
    }
}

}  // namespace
