// Engine open and close: the environment and its "$" globals, QVNOFILES, the stack file type,
// what the open makes and the close releases (twice in one process), failed opens, and the exit
// code.
#include "engine/startup/engine.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "engine/controls/theme/theme.h"
#include "engine/controls/widget_event_manager.h"
#include "engine/exec/engine_settings.h"
#include "engine/exec/environment.h"
#include "engine/images/pattern_cache.h"
#include "engine/media/printing/printer.h"
#include "engine/objects/dispatcher.h"
#include "engine/objects/event_queue.h"
#include "engine/objects/globals.h"
#include "engine/objects/message_path.h"
#include "engine/objects/templates.h"
#include "engine/platform/clipboard.h"
#include "engine/platform/display.h"
#include "engine/platform/security.h"
#include "engine/platform/system.h"
#include "engine/platform/theme.h"
#include "engine/script/debugger.h"
#include "engine/script/exec_context.h"
#include "engine/script/security.h"
#include "engine/script/static_names.h"
#include "engine/script/variable.h"
#include "engine/stacks/stack.h"
#include "engine/stacks/tooltip.h"
#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/name.h"
#include "foundation/system/system.h"
#include "graphics/library.h"
#include "tests/foundation/foundation_fixture.h"

#ifndef _WIN32
#include "graphics/posix/font_face.h"
#endif

namespace {

std::string Text(QVStringRef string) {
    std::string text;
    for (uint32_t i = 0; i < QVStringGetLength(string); ++i)
        text += char(QVStringGetCharAtIndex(string, i));
    return text;
}

class EngineTest : public FoundationTest {
protected:
    void TearDown() override {
        if (open_) QVEngineClose();
        gQVEngineStartup = nullptr;
        FoundationTest::TearDown();
    }

    bool Open(std::vector<const char*> environment, std::vector<const char*> arguments = {}) {
        environment.push_back(nullptr);
        open_ = true;
        return QVEngineOpen(int32_t(arguments.size()), arguments.data(), environment.data());
    }
    int32_t Close() {
        open_ = false;
        return QVEngineClose();
    }

    // The environment array's value for the name, or "(none)".
    static std::string Entry(const char* name) {
        QVValueRef value = nullptr;
        if (gQVEnvironment == nullptr ||
            !QVArrayFetchValue(gQVEnvironment, false, QVNAME(name), value) || value == nullptr)
            return "(none)";
        return Text(static_cast<QVStringRef>(value));
    }
    // The "$" global's value, or "(none)" when there is no such global.
    static std::string Global(const char* name) {
        QVVariable* global = QVVariableFindGlobal(QVNAME((std::string("$") + name).c_str()));
        if (global == nullptr) return "(none)";
        QVValueRef value = global->GetValueRef();
        return value != nullptr ? Text(static_cast<QVStringRef>(value)) : "";
    }

    bool open_ = false;
};

// The arc table is constant data: each whole degree's sine times 32767 and 32767 minus its
// cosine times 32767, truncated, as the arcs and rounded corners need them.
TEST(ArcTableTest, EveryDegreeHoldsItsTruncatedSineAndCosine) {
    for (int degree = 0; degree <= 90; ++degree) {
        double radians = degree * 3.14159265358979323846 / 180.0;
        EXPECT_EQ(gQVArcTable[degree][0], int16_t(std::sin(radians) * 32767)) << degree;
        EXPECT_EQ(gQVArcTable[degree][1], int16_t(32767 - std::cos(radians) * 32767)) << degree;
    }
}

TEST_F(EngineTest, TheEnvironmentAndItsGlobals) {
    ASSERT_TRUE(Open({"ZQ_TWICE=first", "ZQ_TWICE=second", "9X=digit", "#X=hash", "PATH=/zq/bin",
                      "ZQ_BARE", "ZQ_TWICE", "ZQ EQ=two words", "ZQ_EMPTY=", "ZQ_VALUE=a=b",
                      "_zq1=under", "ZQ$X=dollar", "ZQ-X=minus"}));
    struct Case {
        const char* name;
        const char* entry;
        const char* global;
    } cases[] = {
        {"ZQ_TWICE", "first", "first"},  // the first value wins for both
        {"9X", "digit", "(none)"},       // a digit begins it
        {"#X", "hash", "(none)"},        // so does "#"
        {"PATH", "/zq/bin", "/zq/bin"},
        {"ZQ_BARE", "", "(none)"},         // no "=": an empty entry, no global
        {"ZQ EQ", "two words", "(none)"},  // not one token
        {"ZQ_EMPTY", "", ""},
        {"ZQ_VALUE", "a=b", "a=b"},  // split at the first "="
        {"_zq1", "under", "under"},
        {"ZQ$X", "dollar", "dollar"},  // "$" is a word character too
        {"ZQ-X", "minus", "(none)"},   // a word, a minus and a word
    };
    for (const Case& test : cases) {
        EXPECT_EQ(Entry(test.name), test.entry) << test.name;
        EXPECT_EQ(Global(test.name), test.global) << test.name;
    }
    EXPECT_EQ(QVArrayGetCount(gQVEnvironment), 11u);
}

TEST_F(EngineTest, NoEnvironmentIsNoArray) {
    ASSERT_TRUE(QVEngineOpen(0, nullptr, nullptr));
    open_ = true;
    EXPECT_EQ(gQVEnvironment, nullptr);
}

TEST_F(EngineTest, QVNOFILESTurnsFileAccessOff) {
    struct Case {
        const char* variable;
        bool secure;
    } cases[] = {{"QVNOFILES=0", false},
                 {"QVNOFILES=1", true},
                 {"QVNOFILES=yes", true},
                 {"QVNOFILES=", true},
                 {"OTHER=1", false}};
    for (const Case& test : cases) {
        ASSERT_TRUE(Open({test.variable}));
        EXPECT_EQ(gQVSecureModeMask, test.secure ? uint32_t(kQVSecurityAll) : 0u) << test.variable;
        EXPECT_EQ(gQVNoFiles, test.secure) << test.variable;
        Close();
        EXPECT_EQ(gQVSecureModeMask, 0u);
    }
}

TEST_F(EngineTest, TheStackFileTypeFollowsTheProgramName) {
    struct Case {
        const char* program;
        const char* type;
    } cases[] = {{"zrqapp", "QVRDMSTK"}, {"/opt/zq/zrqapp", "QVRDMSTK"}, {"Zrqapp", "ZorqRSTK"},
                 {"app", "ZorqRSTK"},    {"/opt/zrq/app", "ZorqRSTK"},   {"zr", "ZorqRSTK"}};
    for (const Case& test : cases)
        EXPECT_STREQ(QVEngineStackFileTypeFor(test.program), test.type) << test.program;
    ASSERT_TRUE(Open({}, {"/opt/zq/zrqapp", "-u", "file.qv"}));
    QVAutoStringRef type, file_type;
    ASSERT_TRUE(gQVStackFileType.Copy(type.Out()));
    ASSERT_TRUE(gQVFileType.Copy(file_type.Out()));
    EXPECT_EQ(Text(type), "QVRDMSTK");
    EXPECT_EQ(Text(file_type), "ttxtTEXT");
    EXPECT_EQ(Text(gQVCommandName), "/opt/zq/zrqapp");
    EXPECT_EQ(QVArrayGetCount(gQVArguments), 2u);
    QVValueRef second = nullptr;
    ASSERT_TRUE(QVArrayFetchValueAtIndex(gQVArguments, 2, second));
    EXPECT_EQ(Text(static_cast<QVStringRef>(second)), "file.qv");
}

// The proxy the system's settings named at its start becomes httpProxy at each open, and what a
// script set goes with the close.
TEST_F(EngineTest, TheSystemsProxyIsTheHttpProxyAtOpen) {
    QVStringRef kept = gQVSystemHttpProxy;
    gQVSystemHttpProxy = QVSTR("proxy.example:8080");
    QVScopeExit restore([&] { gQVSystemHttpProxy = kept; });
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(Open({}));
        QVAutoStringRef proxy;
        ASSERT_TRUE(gQVHttpProxy.Copy(proxy.Out()));
        EXPECT_EQ(Text(proxy), "proxy.example:8080") << round;
        ASSERT_TRUE(gQVHttpProxy.Set(QVSTR("other:1")));
        Close();
    }
    // Whether the settings turn a proxy on: the number 1 as text or as a registry number.
    QVAutoDataRef one, zero, short_one;
    ASSERT_TRUE(QVDataCreateWithBytes("\x01\0\0\0", 4, one.Out()));
    ASSERT_TRUE(QVDataCreateWithBytes("\0\0\0\0", 4, zero.Out()));
    ASSERT_TRUE(QVDataCreateWithBytes("\x01", 1, short_one.Out()));
    const struct {
        QVValueRef value;
        bool enabled;
    } cases[] = {{one, true},           {zero, false},        {short_one, false},
                 {QVSTR("1"), true},    {QVSTR("1.0"), true}, {QVSTR("0"), false},
                 {QVSTR("yes"), false}, {QVSTR(""), false},   {nullptr, false}};
    for (const auto& c : cases)
        EXPECT_EQ(QVSystemProxyIsEnabled(c.value), c.enabled);
}

TEST_F(EngineTest, TheToolTipsTakeTheSystemsTextFont) {
    const char* kept_name = gQVDefaultTextFontName;
    uint16_t kept_size = gQVDefaultTextFontSize;
    QVScopeExit restore([&] {
        gQVDefaultTextFontName = kept_name;
        gQVDefaultTextFontSize = kept_size;
    });
    const struct {
        const char* name;
        uint16_t size;
    } fonts[] = {{"Helvetica", 12}, {"Tahoma", 11}};
    for (const auto& font : fonts) {
        gQVDefaultTextFontName = font.name;
        gQVDefaultTextFontSize = font.size;
        ASSERT_TRUE(Open({}));
        QVAutoStringRef name;
        ASSERT_TRUE(gQVTooltipFont.Copy(name.Out()));
        EXPECT_EQ(Text(name), font.name);
        EXPECT_EQ(gQVTooltipFontSize, font.size);
        // A script's change lasts until the settings are reset.
        ASSERT_TRUE(gQVTooltipFont.Set(QVSTR("Courier")));
        gQVTooltipFontSize = 30;
        QVEngineResetSettings();
        ASSERT_TRUE(gQVTooltipFont.Copy(name.Out()));
        EXPECT_EQ(Text(name), font.name);
        EXPECT_EQ(gQVTooltipFontSize, font.size);
        Close();
    }
}

TEST_F(EngineTest, EachOpenBindsTheSecurityLibraryAgain) {
    // The library is found through the system layer.
    ASSERT_TRUE(QVSInitialize());
    QVScopeExit finalize([] { QVSFinalize(); });
    ASSERT_TRUE(Open({}));
    ASSERT_TRUE(QVSecurityLoad());
    uint32_t first = QVSecurityLoadSerial();
    // Bound once for the whole run of the engine.
    ASSERT_TRUE(QVSecurityLoad());
    EXPECT_EQ(QVSecurityLoadSerial(), first);
    Close();
    ASSERT_TRUE(Open({}));
    ASSERT_TRUE(QVSecurityLoad());
    EXPECT_EQ(QVSecurityLoadSerial(), first + 1);
    Close();
}

TEST_F(EngineTest, OpenMakesTheWorldAndCloseReleasesItTwice) {
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        ASSERT_TRUE(Open({}));
        QVDispatcher* dispatcher = QVDispatcherGet();
        ASSERT_NE(dispatcher, nullptr);
        // The tool tip is its one internal stack.
        ASSERT_NE(dispatcher->GetInternalStacks(), nullptr);
        EXPECT_EQ(dispatcher->GetInternalStacks(), QVTooltipGet());
        EXPECT_EQ(dispatcher->GetInternalStacks()->next, dispatcher->GetInternalStacks());
        EXPECT_EQ(dispatcher->GetStacks(), nullptr);
        for (QVObject* object : gQVTemplates)
            EXPECT_NE(object, nullptr);
        EXPECT_NE(gQVClipboard, nullptr);
        EXPECT_NE(gQVDragboard, nullptr);
        EXPECT_NE(gQVSelectionClipboard, nullptr);
        EXPECT_EQ(Text(gQVSerialControlString), "baud=9600 parity=N data=8 stop=1");
        // The arc table's quarter circle.
        EXPECT_EQ(gQVArcTable[0][0], 0);
        EXPECT_EQ(gQVArcTable[0][1], 0);
        EXPECT_EQ(gQVArcTable[90][0], 32767);
        EXPECT_EQ(gQVArcTable[60][1], 16383);
        // The visual-styles theme gives the look it emulates, whether its styles load or not;
        // the neutral platform has no theme and draws the same look.
        EXPECT_EQ(gQVLookAndFeel, 5u);
#ifndef _WIN32
        EXPECT_EQ(QVThemeCreateNative(), nullptr);
        EXPECT_EQ(gQVTheme, nullptr);
#endif
        // The tip asks the theme engine open installed, or none.
        EXPECT_EQ(QVTooltipGet()->GetTheme(), gQVTheme);
        // The widget event manager's first positions are never near a press, and it keeps its
        // own copies of the double-click settings.
        ASSERT_NE(gQVWidgetEventManager, nullptr);
        EXPECT_EQ(gQVWidgetEventManager->GetLastMouseX(), FLT_MIN);
        EXPECT_EQ(gQVWidgetEventManager->GetLastClickY(), FLT_MAX);
        // A windowing display sets the interval from the system's when it opens.
        const QVDisplaySystemSettings& system = gQVDisplay->GetSystemSettings();
        uint32_t interval = system.read ? system.double_click_ms : 250u;
        EXPECT_EQ(gQVWidgetEventManager->GetDoubleClickInterval(), interval);
        EXPECT_EQ(gQVWidgetEventManager->GetDoubleClickDistance(), 4.0f);
        gQVDoubleClickInterval = 900;
        EXPECT_EQ(gQVWidgetEventManager->GetDoubleClickInterval(), interval);
        // Printing starts on the display's printer with letter paper and inch margins.
        ASSERT_NE(gQVSystemPrinter, nullptr);
        EXPECT_EQ(gQVPrinter, gQVSystemPrinter);
        // The display sends its own messages by the engine's names.
        EXPECT_EQ(gQVDisplayMessageNames.idle, gQVNameIdle);
        EXPECT_EQ(gQVDisplayMessageNames.signal, gQVNameSignal);
        EXPECT_EQ(gQVDisplayMessageNames.move_stopped, gQVNameMoveStopped);
        const QVPrinter::Settings& paper = gQVPrinter->GetSettings();
        EXPECT_EQ(paper.paper_width, 612);
        EXPECT_EQ(paper.paper_height, 792);
        EXPECT_EQ(paper.device_rect.width, 612u);
        EXPECT_EQ(paper.device_rect.height, 792u);
        EXPECT_EQ(paper.margin_left, 72);
        EXPECT_EQ(paper.margin_bottom, 72);
        EXPECT_EQ(paper.copies, 1);
        EXPECT_TRUE(paper.rows_first);
        ASSERT_NE(gQVPatternCache, nullptr);
        EXPECT_TRUE(QVPatternCacheIsEmpty(gQVPatternCache));
        EXPECT_EQ(Close(), 0);
        EXPECT_EQ(gQVSystemPrinter, nullptr);
        EXPECT_EQ(gQVDisplayMessageNames.idle, nullptr);
        EXPECT_EQ(gQVPrinter, nullptr);
        EXPECT_EQ(gQVPatternCache, nullptr);
        EXPECT_EQ(gQVDispatcher, nullptr);
        EXPECT_EQ(QVTooltipGet(), nullptr);
        EXPECT_EQ(gQVClipboard, nullptr);
        EXPECT_EQ(gQVWidgetEventManager, nullptr);
        EXPECT_EQ(gQVEnvironment, nullptr);
        for (QVObject* object : gQVTemplates)
            EXPECT_EQ(object, nullptr);
    }
}

// A run that never draws keeps the raster back end (and the libraries it needs) out of the
// process, and one that measures nothing the font libraries: opening and closing the engine
// bring nothing of them in.
TEST_F(EngineTest, OpenAndCloseLoadNoRasterBackEnd) {
    bool before = QVGRasterBackEndIsLoaded();
#ifndef _WIN32
    bool fonts_before = QVGFontLibrariesAreLoaded();
#endif
    ASSERT_TRUE(Open({"HOME=/home/someone"}));
    EXPECT_EQ(QVGRasterBackEndIsLoaded(), before);
    Close();
    EXPECT_EQ(QVGRasterBackEndIsLoaded(), before);
#ifndef _WIN32
    EXPECT_EQ(QVGFontLibrariesAreLoaded(), fonts_before);
#endif
}

TEST_F(EngineTest, CloseAnswersTheExitCode) {
    ASSERT_TRUE(Open({}));
    gQVExitCode = 3;
    EXPECT_EQ(Close(), 3);
    ASSERT_TRUE(Open({}));
    EXPECT_EQ(Close(), 0);
}

// The back script's entry holds a handle: the stack deleted with the dispatcher leaves it
// empty, and purging it afterwards touches nothing freed (AddressSanitizer checks).
// Closing for the process's end closes everything a close does, the globals with it, but
// keeps the static names and the environment: a later open replaces the environment, and a
// plain close then releases both.
TEST_F(EngineTest, CloseForExitKeepsOnlyTheNamesAndTheEnvironment) {
    ASSERT_TRUE(Open({"ZQ_KEPT=one"}));
    QVNameRef msg = gQVNameMsg;
    ASSERT_NE(msg, nullptr);
    gQVExitCode = 4;
    open_ = false;
    EXPECT_EQ(QVEngineCloseForExit(), 4);
    EXPECT_EQ(gQVDispatcher, nullptr);
    EXPECT_EQ(gQVClipboard, nullptr);
    EXPECT_EQ(Global("ZQ_KEPT"), "(none)");
    EXPECT_EQ(gQVNameMsg, msg);
    EXPECT_EQ(Entry("ZQ_KEPT"), "one");
    ASSERT_TRUE(Open({"ZQ_KEPT=two"}));
    EXPECT_EQ(gQVNameMsg, msg);
    EXPECT_EQ(Entry("ZQ_KEPT"), "two");
    EXPECT_EQ(Global("ZQ_KEPT"), "two");
    EXPECT_EQ(Close(), 0);
    EXPECT_EQ(gQVNameMsg, nullptr);
    EXPECT_EQ(gQVEnvironment, nullptr);
}

TEST_F(EngineTest, ABackScriptOfAStackClosedWithTheEngine) {
    ASSERT_TRUE(Open({}));
    QVStack* stack = nullptr;
    ASSERT_TRUE(QVStackCreate(stack));
    EXPECT_TRUE(stack->SetNameCString("Library"));
    stack->SetOwner(QVDispatcherGet());
    QVDispatcherGet()->AppendStack(stack);
    ASSERT_TRUE(QVMessagePathInsertScript(stack, false));
    // Inserted again: the first entry is marked removed, to be purged at close.
    ASSERT_TRUE(QVMessagePathInsertScript(stack, false));
    EXPECT_EQ(Close(), 0);
    EXPECT_EQ(gQVBackScripts, nullptr);
}

// The debugger's lists and settings name objects of this engine: the close forgets them, so the
// next engine runs untraced and with no breakpoint of a freed object.
TEST_F(EngineTest, CloseForgetsTheDebuggerState) {
    ASSERT_TRUE(Open({}));
    QVStack* stack = nullptr;
    ASSERT_TRUE(QVStackCreate(stack));
    EXPECT_TRUE(stack->SetNameCString("Traced"));
    stack->SetOwner(QVDispatcherGet());
    QVDispatcherGet()->AppendStack(stack);
    QVExecContext context;
    context.SetObject(stack);
    ASSERT_TRUE(context.SetBreakpoints(QVSTR("me,3")));
    ASSERT_TRUE(context.SetWatchedVariables(QVSTR("me,tap,x,")));
    context.SetObject(nullptr);
    QVObjectHandleAssign(gQVTraceStack, stack);
    gQVTracing = 1;
    gQVTraceUntil = 2;
    ASSERT_EQ(gQVBreakpointCount, 1u);
    ASSERT_EQ(gQVWatchedVariableCount, 1u);
    EXPECT_EQ(Close(), 0);
    EXPECT_EQ(gQVBreakpointCount, 0u);
    EXPECT_EQ(gQVWatchedVariableCount, 0u);
    EXPECT_EQ(gQVTraceStack, nullptr);
    EXPECT_EQ(gQVTracing, 0);
    EXPECT_EQ(gQVTraceUntil, 65535u);
    EXPECT_FALSE(QVDebuggerIsActive());
}

int32_t FailingStartup(QVObject*) {
    return 1;
}

int32_t StartupThatMakesAStack(QVObject* dispatcher) {
    QVStack* stack = nullptr;
    if (!QVStackCreate(stack)) return 1;
    stack->SetOwner(dispatcher);
    static_cast<QVDispatcher*>(dispatcher)->AppendStack(stack);
    return 0;
}

TEST_F(EngineTest, AFailedOpenIsClosedAndTheEngineOpensAgain) {
    gQVEngineStartup = FailingStartup;
    EXPECT_FALSE(Open({"A=1"}));
    EXPECT_EQ(Close(), 0);
    EXPECT_EQ(gQVDispatcher, nullptr);
    gQVEngineStartup = StartupThatMakesAStack;
    ASSERT_TRUE(Open({}));
    EXPECT_NE(QVDispatcherGet()->GetStacks(), nullptr);
    // Closing twice touches nothing that is gone.
    Close();
    EXPECT_EQ(QVEngineClose(), 0);
}

}  // namespace
