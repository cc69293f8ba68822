// The Windows web engine's start-up: the engine library bound all or nothing, the engine folder
// found beside the program, the settings record and the application object's switches, over
// fake engine libraries built beside the tests.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "browser/browser.h"
#include "browser/cef/cef_engine.h"
#include "browser/cef/windows/cef_binding.h"
#include "browser/library_private.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "foundation/system/system.h"
#include "foundation/value.h"
#include "tests/support/fake_web_engine.h"

namespace {

// ---- Engine strings made by the test itself -------------------------------------------------

int g_strings_alive = 0;
// When set, every conversion returns 0 and makes no string, which drives the failure paths of the
// code under test.
bool g_conversion_fails = false;

// Stored as the destructor of each string made here, so the count goes down whichever code frees
// the string.
void FreeUnits(char16_t* units) {
    delete[] units;
    g_strings_alive -= 1;
}

// Stands in for the engine's conversion and returns 1 or 0 as that does. Each byte becomes one
// unit without any decoding: the bytes C3 BC become the units 00C3 and 00BC, and Text() turns them
// back into the same bytes.
int TestUtf8ToUtf16(const char* source, size_t length, QVCefString* output) {
    if (g_conversion_fails) return 0;
    // An output that already holds a string frees it first, so converting twice into one record
    // keeps the count balanced.
    if (output->str != nullptr) output->dtor(output->str);
    // One unit more than the length, for the terminator; the stored length does not count it.
    output->str = new char16_t[length + 1];
    for (size_t index = 0; index < length; ++index)
        output->str[index] = char16_t(static_cast<unsigned char>(source[index]));
    output->str[length] = 0;
    output->length = length;
    output->dtor = FreeUnits;
    g_strings_alive += 1;
    return 1;
}

void TestClear(QVCefString* string) {
    // The record is emptied after the free, so clearing it again does nothing.
    if (string->str != nullptr) string->dtor(string->str);
    *string = QVCefString();
}

// Fills in just the two string functions, so tests that use these entries must stay with code that
// calls no other entry point.
QVCefEntryPoints TestEntries() {
    QVCefEntryPoints entries;
    entries.cef_string_utf8_to_utf16 = TestUtf8ToUtf16;
    entries.cef_string_utf16_clear = TestClear;
    return entries;
}

// Undoes TestUtf8ToUtf16 by narrowing each unit to a byte. It goes by the length and not by the
// terminator.
std::string Text(const QVCefString& string) {
    std::string text;
    for (size_t index = 0; index < string.length; ++index)
        text += char(string.str[index]);
    return text;
}

// Sets the count of living strings to zero before each test and expects zero after it, so a string
// that was not cleared fails the test even if all its other checks pass.
class EngineStringTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_strings_alive = 0;
        g_conversion_fails = false;
    }
    void TearDown() override { EXPECT_EQ(g_strings_alive, 0) << "engine strings left"; }
};

TEST_F(EngineStringTest, PathsJoinWithOneBackslash) {
    struct Case {
        const char* folder;
        const char* name;
        const char* joined;
    };
    // A null folder leaves the name alone, but an empty one still gets a backslash in front of the
    // name. A folder that ends in a backslash gets no second one, and an empty name adds nothing
    // to the folder.
    const Case cases[] = {
        {nullptr, "locales", "locales"},
        {"C:\\engine", "locales", "C:\\engine\\locales"},
        {"C:\\engine\\", "locales", "C:\\engine\\locales"},
        {"C:\\engine", "", "C:\\engine"},
        {"C:\\engine\\", "", "C:\\engine\\"},
        {"", "locales", "\\locales"},
        {"C:\\programme f\xc3\xbcr", "vantrel-cefprocess.exe",
         "C:\\programme f\xc3\xbcr\\vantrel-cefprocess.exe"},
    };
    QVCefEntryPoints entries = TestEntries();
    for (const Case& c : cases) {
        QVCefString joined = {};
        ASSERT_TRUE(QVCefPathJoin(entries, c.folder, c.name, joined)) << c.name;
        EXPECT_EQ(Text(joined), c.joined) << (c.folder ? c.folder : "(none)") << " + " << c.name;
        // The joined string belongs to the caller; without this the fixture would count it as left
        // over.
        TestClear(&joined);
    }
    QVCefString joined = {};
    EXPECT_FALSE(QVCefPathJoin(entries, "C:\\engine", nullptr, joined));
    g_conversion_fails = true;
    EXPECT_FALSE(QVCefPathJoin(entries, "C:\\engine", "locales", joined));
    // A failed join leaves the output empty, so the caller has nothing to clear.
    EXPECT_EQ(joined.str, nullptr);
}

TEST(WindowsEngineFolderTest, TheFolderEndsBeforeTheLastBackslash) {
    struct Case {
        std::string path;
        bool found;
        std::string folder;
    };
    // The cut drops the backslash itself, so a file in the root of a drive gives "C:" and not
    // "C:\". A path that ends in a backslash loses just that character.
    const Case cases[] = {
        {"C:\\Program\\Externals\\CEF\\libcef.dll", true, "C:\\Program\\Externals\\CEF"},
        {"C:\\libcef.dll", true, "C:"},
        {"folder\\", true, "folder"},
        {"\\\\server\\share\\libcef.dll", true, "\\\\server\\share"},
        // No backslash: no folder, whatever else separates the path.
        {"/opt/engine/libcef.so", false, ""},
        {"libcef.dll", false, ""},
        {"", false, ""},
    };
    for (const Case& c : cases) {
        // A starting value that is no real folder shows that the output is not written when no
        // folder is found.
        std::string folder = "untouched";
        EXPECT_EQ(QVCefEngineFolderFromPath(c.path, folder), c.found) << c.path;
        EXPECT_EQ(folder, c.found ? c.folder : "untouched") << c.path;
    }
}

TEST_F(EngineStringTest, TheSettingsRecordCarriesTheEngineFolderAndCache) {
    QVCefEntryPoints entries = TestEntries();
    QVCefSettings settings;
    ASSERT_TRUE(QVCefFillSettings(entries, "C:\\app\\CEF", "C:\\Temp\\scoped_dirab12", settings));
    EXPECT_EQ(settings.no_sandbox, 1);
    EXPECT_EQ(settings.multi_threaded_message_loop, 1);
    EXPECT_EQ(settings.windowless_rendering_enabled, 1);
    EXPECT_EQ(settings.command_line_args_disabled, 1);
    EXPECT_EQ(settings.log_severity, 99);
    EXPECT_EQ(Text(settings.browser_subprocess_path), "C:\\app\\CEF\\vantrel-cefprocess.exe");
    EXPECT_EQ(Text(settings.locales_dir_path), "C:\\app\\CEF\\locales");
    EXPECT_EQ(Text(settings.resources_dir_path), "C:\\app\\CEF");
    EXPECT_EQ(Text(settings.cache_path), "C:\\Temp\\scoped_dirab12");
    // All four path strings were made by the fill and go back here. The fixture's count would show
    // one that was missed, even though just one pointer is checked below.
    QVCefClearSettings(entries, settings);
    EXPECT_EQ(settings.browser_subprocess_path.str, nullptr);

    // A record that cannot be made whole keeps nothing.
    EXPECT_FALSE(QVCefFillSettings(entries, "C:\\app\\CEF", "", settings));
    // An empty cache folder makes the fill fail. The flags go back to 0 along with the strings, so
    // a failed record cannot be taken for a half-filled one.
    EXPECT_EQ(settings.browser_subprocess_path.str, nullptr);
    EXPECT_EQ(settings.no_sandbox, 0);
    g_conversion_fails = true;
    EXPECT_FALSE(QVCefFillSettings(entries, "C:\\app\\CEF", "C:\\Temp\\x", settings));
}

// ---- The application object -----------------------------------------------------------------

std::vector<std::string>* g_appended = nullptr;

// The engine's callback is a plain function pointer with no context argument, so the vector of the
// running collection is reached through g_appended, which is set just for the length of that call.
void RecordSwitch(QVCefCommandLine*, const QVCefString* name) {
    g_appended->push_back(Text(*name));
}

// Plays the engine's part: it hands the application object a command line whose one working
// function is the recorder, and returns what was appended, in order. The process type is passed as
// null, so the object has to accept that.
std::vector<std::string> ProcessSwitches(QVCefAppObject* object) {
    std::vector<std::string> appended;
    g_appended = &appended;
    QVCefCommandLine line = {};
    line.append_switch = RecordSwitch;
    object->on_before_command_line_processing(object, nullptr, &line);
    g_appended = nullptr;
    return appended;
}

std::vector<std::string> ChildSwitches(QVCefAppObject* object) {
    std::vector<std::string> appended;
    g_appended = &appended;
    QVCefCommandLine line = {};
    line.append_switch = RecordSwitch;
    // The handler comes with a reference for the caller, which is given back below. A release
    // result of 0 means the object still lives, held by its creator's reference; anything else
    // would mean it was freed too early.
    QVCefBrowserProcessHandler* handler = object->get_browser_process_handler(object);
    EXPECT_NE(handler, nullptr);
    if (handler != nullptr) {
        handler->on_before_child_process_launch(handler, &line);
        EXPECT_EQ(handler->base.release(&handler->base), 0) << "the creator's reference went";
    }
    g_appended = nullptr;
    return appended;
}

#if defined(_WIN32)
// The change lasts for the rest of the process, so tests that run later find it aware too. An
// assertion that fails in here leaves just this function, so the caller checks the awareness
// again.
void BecomeDPIAware() {
    auto set = reinterpret_cast<int(__stdcall*)(void)>(
        QVSLoadedLibraryLookup("user32.dll", "SetProcessDPIAware"));
    ASSERT_NE(set, nullptr);
    set();
}
#endif

TEST_F(EngineStringTest, EveryProcessGetsTheSwitchesAndChildrenOfAwareProcessesHiDPI) {
    QVCefEntryPoints entries = TestEntries();
    QVCefApp* app = QVCefApp::Create(entries, {"enable-media-stream"});
    ASSERT_NE(app, nullptr);
    // Hand() gives out the object with a reference meant for the engine, beside the one app
    // already holds. Both have to be released at the end of the test.
    QVCefAppObject* object = app->Hand();
    // Handlers the application does not provide are reported as null.
    EXPECT_EQ(object->get_render_process_handler(object), nullptr);
    EXPECT_EQ(object->get_resource_bundle_handler(object), nullptr);
    const std::vector<std::string> media = {"enable-media-stream"};
    EXPECT_EQ(ProcessSwitches(object), media);
    // Children of a process that is not DPI aware start without the switch, of an aware one
    // with it: processes here are never aware, and the Windows test makes itself aware.
#if defined(_WIN32)
    BecomeDPIAware();
    ASSERT_TRUE(QVCefIsProcessDPIAware());
    const std::vector<std::string> hi_dpi = {"xj-enable-hi-dpi"};
    // Exactly one switch: what the whole process gets, enable-media-stream, is not repeated by the
    // hook for children. The next check shows that awareness does not alter the process's own
    // switches.
    EXPECT_EQ(ChildSwitches(object), hi_dpi);
    EXPECT_EQ(ProcessSwitches(object), media);
#else
    ASSERT_FALSE(QVCefIsProcessDPIAware());
    EXPECT_TRUE(ChildSwitches(object).empty());
#endif
    // The engine's reference, then the creator's: the last one frees the object.
    EXPECT_EQ(object->base.release(&object->base), 0);
    EXPECT_TRUE(app->Release());
}

// ---- Fake engine libraries ------------------------------------------------------------------

std::string FakeFolder(const std::string& name) {
    return std::string(ZQ_FAKE_WEB_ENGINES) + "/" + name;
}

#if defined(_WIN32)
constexpr const char* kExtension = ".dll";
#else
constexpr const char* kExtension = ".so";
#endif

// Holds one fake library loaded, so its report outlives the engine's own reference.
class FakeEngine {
public:
    // Loads the library by path and looks up its test functions. If a step fails the pointers stay
    // null and IsLoaded() returns false, so tests assert that first. The loader keeps one image
    // for a library, so the counters read here are the ones the engine under test changes.
    explicit FakeEngine(const std::string& path) {
        QVStringRef text = nullptr;
        if (QVStringCreateWithBytes(reinterpret_cast<const uint8_t*>(path.data()),
                                    uint32_t(path.size()), kQVStringEncodingUTF8, false, text))
            (void)QVSLibraryCreateWithPath(text, m_library);
        QVValueRelease(text);
        m_report = reinterpret_cast<ZQFakeEngineReportFunction>(Lookup("zq_fake_engine_report"));
        m_set_result = reinterpret_cast<ZQFakeEngineSetExecuteResultFunction>(
            Lookup("zq_fake_engine_set_execute_result"));
        // The counters live in the library and could carry over from an earlier load, so each new
        // holder starts them afresh.
        auto reset = reinterpret_cast<ZQFakeEngineResetFunction>(Lookup("zq_fake_engine_reset"));
        if (reset != nullptr) reset();
    }
    ~FakeEngine() { QVValueRelease(m_library); }
    bool IsLoaded() const { return m_report != nullptr && m_set_result != nullptr; }
    // Returns a copy taken at this moment, all zeros if the library is not loaded. It does not
    // follow later calls, so tests ask again after each step.
    ZQFakeEngineReport Report() const {
        ZQFakeEngineReport report = {};
        if (m_report != nullptr) m_report(&report);
        return report;
    }
    // Calls through the pointer without a check, so IsLoaded() must have been true.
    void SetExecuteResult(int32_t result) const { m_set_result(result); }

private:
    // Needs m_library to be set already, so the constructor loads before it looks anything up. A
    // library that did not load gives null for every name.
    void* Lookup(const char* name) {
        if (m_library == nullptr) return nullptr;
        QVStringRef symbol = nullptr;
        void* address = nullptr;
        if (QVStringCreateWithBytes(reinterpret_cast<const uint8_t*>(name),
                                    uint32_t(std::strlen(name)), kQVStringEncodingUTF8, false,
                                    symbol))
            address = QVSLibraryLookupSymbol(m_library, symbol);
        QVValueRelease(symbol);
        return address;
    }
    QVSLibraryRef m_library = nullptr;
    ZQFakeEngineReportFunction m_report = nullptr;
    ZQFakeEngineSetExecuteResultFunction m_set_result = nullptr;
};

class WindowsEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QVInitialize());
        ASSERT_TRUE(QVSInitialize());
    }
    void TearDown() override {
        // Failed starts are expected in these tests; an error one of them left pending is dropped
        // before the system is shut down.
        QVErrorReset();
        QVSFinalize();
        QVFinalize();
    }
    // The fake library at the place of the case's folder.
    static std::string Library(const std::string& folder, const char* place) {
        return FakeFolder(folder) + "/" + place + "/libcef" + kExtension;
    }
};

TEST_F(WindowsEngineTest, EveryEntryPointIsBoundFromTheExternalsFolderOrNone) {
    struct Case {
        const char* folder;
        bool bound;
    };
    // Binding looks in Externals/CEF, so "folder_only", which has its library in CEF, binds
    // nothing. "incomplete" does have a library in the right place, but one missing function makes
    // the whole binding fail.
    const Case cases[] = {
        {"bound", true},
        {"both", true},
        // Only where the engine folder is looked for first: nothing to bind from.
        {"folder_only", false},
        // One entry point missing.
        {"incomplete", false},
        {"never_made", false},
    };
    for (const Case& c : cases) {
        QVCefBinding binding(FakeFolder(c.folder));
        EXPECT_EQ(binding.Bind(), c.bound) << c.folder;
        EXPECT_EQ(binding.IsBound(), c.bound) << c.folder;
        // Two entry points stand for the table: after a failed binding both must be null, so
        // functions found before the missing one are not kept.
        EXPECT_EQ(binding.Entries().cef_initialize != nullptr, c.bound) << c.folder;
        EXPECT_EQ(binding.Entries().cef_string_utf16_clear != nullptr, c.bound) << c.folder;
        // Not finding an engine is an ordinary result of Bind(), reported by its return value
        // alone.
        EXPECT_FALSE(QVErrorIsPending()) << c.folder;
    }
}

#if defined(_WIN32)

// The native form of a fake's folder, as the engine reports its library's path.
std::string NativeFolder(const std::string& folder, const char* place) {
    std::string path = FakeFolder(folder) + "/" + place + "/libcef.dll";
    QVSLibraryRef library = nullptr;
    QVStringRef text = nullptr;
    std::string native;
    if (QVStringCreateWithBytes(reinterpret_cast<const uint8_t*>(path.data()),
                                uint32_t(path.size()), kQVStringEncodingUTF8, false, text) &&
        QVSLibraryCreateWithPath(text, library))
        (void)QVCefLibraryGetPath(library, native);
    QVValueRelease(library);
    QVValueRelease(text);
    std::string cut;
    return QVCefEngineFolderFromPath(native, cut) ? cut : std::string();
}

TEST_F(WindowsEngineTest, TheEngineFolderIsTheFirstLibraryFound) {
    struct Case {
        const char* folder;
        bool found;
        const char* place;
    };
    // The folder CEF is tried before Externals/CEF, so "both" gives CEF. Binding uses
    // Externals/CEF instead, which is why "folder_only" has an engine folder here and yet cannot
    // be bound.
    const Case cases[] = {
        {"bound", true, "Externals/CEF"},
        {"both", true, "CEF"},
        {"folder_only", true, "CEF"},
        {"never_made", false, ""},
    };
    for (const Case& c : cases) {
        std::string folder;
        EXPECT_EQ(QVCefFindEngineFolder(FakeFolder(c.folder), folder), c.found) << c.folder;
        if (c.found) {
            EXPECT_EQ(folder, NativeFolder(c.folder, c.place)) << c.folder;
            EXPECT_EQ(folder.find('/'), std::string::npos) << folder;
        }
    }
}

TEST_F(WindowsEngineTest, TheEngineStartsWithTheSettingsAndSwitchesAndAgainAfterAShutdown) {
    // Held across both rounds: if the factory had the last reference, its release could unload the
    // library and take the counters with it.
    FakeEngine fake(Library("bound", "Externals/CEF"));
    ASSERT_TRUE(fake.IsLoaded());
    std::string folder = NativeFolder("bound", "Externals/CEF");
    ASSERT_FALSE(folder.empty());
    std::string cache;
    // The counters add up over the rounds. In round 2 there have been two starts but still one
    // shutdown, until the factory is released and the shutdowns reach 2 as well.
    for (int round = 1; round <= 2; ++round) {
        QVBrowserFactory* factory = nullptr;
        ASSERT_TRUE(
            QVCefBrowserFactoryCreate(QVCefEngineKind::kWindows, factory, FakeFolder("bound")))
            << round;
        ZQFakeEngineReport report = fake.Report();
        EXPECT_EQ(report.execute_calls, round);
        EXPECT_EQ(report.initialize_calls, round);
        EXPECT_EQ(report.no_instance, 1);
        EXPECT_EQ(report.no_sandbox_info, 1);
        EXPECT_EQ(report.no_sandbox, 1);
        EXPECT_EQ(report.multi_threaded_message_loop, 1);
        EXPECT_EQ(report.windowless_rendering_enabled, 1);
        EXPECT_EQ(report.command_line_args_disabled, 1);
        EXPECT_EQ(report.log_severity, 99);
        EXPECT_EQ(std::string(report.browser_subprocess_path), folder + "\\vantrel-cefprocess.exe");
        EXPECT_EQ(std::string(report.locales_dir_path), folder + "\\locales");
        EXPECT_EQ(std::string(report.resources_dir_path), folder);
        EXPECT_EQ(report.cache_path_existed, 1) << report.cache_path;
        // rfind with position 0 can match at the very start only, so this checks that the folder's
        // name begins with "scoped_dir".
        EXPECT_EQ(
            std::filesystem::path(report.cache_path).filename().string().rfind("scoped_dir", 0), 0u)
            << report.cache_path;
        EXPECT_NE(report.cache_path, cache) << "each start has a new cache folder";
        // Kept for two checks: that this folder is gone after the release, and that the next round
        // gets a different one.
        cache = report.cache_path;
        EXPECT_EQ(std::string(report.process_switches), "enable-media-stream ");
        // Whether the process is aware depends on which tests ran before, since awareness cannot
        // be taken back, so the expected text is worked out at run time.
        EXPECT_EQ(std::string(report.child_switches),
                  QVCefIsProcessDPIAware() ? "xj-enable-hi-dpi " : "");
        // The settings' strings were given back after the start.
        EXPECT_EQ(report.strings_alive, 0);
        EXPECT_EQ(report.shutdown_calls, round - 1);

        // No browser can be made until the engine's own headers come: the request fails
        // cleanly and leaves no user behind.
        QVBrowser* browser = nullptr;
        // Any address that is not null will do as the parent, so the failure below does not come
        // from a missing parent.
        int parent = 0;
        EXPECT_FALSE(factory->CreateBrowser(nullptr, &parent, browser));
        EXPECT_EQ(browser, nullptr);
        EXPECT_EQ(static_cast<QVCefBrowserFactory*>(factory)->GetState()->users.load(), 0u);

        // The release shuts the engine down and removes the cache folder. The report has to be
        // fetched again, because the one above is an older copy.
        factory->Release();
        report = fake.Report();
        EXPECT_EQ(report.shutdown_calls, round);
        EXPECT_EQ(report.application_freed, 1) << "the application object outlived the engine";
        EXPECT_FALSE(std::filesystem::exists(cache)) << cache;
    }
}

TEST_F(WindowsEngineTest, NoStartWithoutTheWholeEngineOrInAChildProcess) {
    struct Case {
        const char* folder;
        const char* place;
        int32_t execute_result;
        int32_t execute_calls;
    };
    // Without a complete binding the engine is never called, so the first two cases expect 0
    // calls. With one, execute is called once: -1 lets the start go on, while 0 and 3 are both
    // results of a child process and stop it before initialize.
    const Case cases[] = {
        // The folder is found from "./CEF/libcef", but nothing is bound from there.
        {"folder_only", "CEF", -1, 0},
        {"incomplete", "Externals/CEF", -1, 0},
        // The engine ran a child process: it is not started here.
        {"bound", "Externals/CEF", 0, 1},
        {"bound", "Externals/CEF", 3, 1},
    };
    for (const Case& c : cases) {
        FakeEngine fake(Library(c.folder, c.place));
        ASSERT_TRUE(fake.IsLoaded()) << c.folder;
        // Set after the holder's constructor, whose reset would otherwise come later than the
        // value, and before the factory makes its first call to the engine.
        fake.SetExecuteResult(c.execute_result);
        QVBrowserFactory* factory = nullptr;
        EXPECT_FALSE(
            QVCefBrowserFactoryCreate(QVCefEngineKind::kWindows, factory, FakeFolder(c.folder)))
            << c.folder;
        EXPECT_EQ(factory, nullptr);
        ZQFakeEngineReport report = fake.Report();
        EXPECT_EQ(report.execute_calls, c.execute_calls) << c.folder;
        EXPECT_EQ(report.initialize_calls, 0) << c.folder;
        // A start that stops half way still has to give back each engine string it made.
        EXPECT_EQ(report.strings_alive, 0) << c.folder;
    }
}

TEST_F(WindowsEngineTest, WithoutTheEngineLibraryTheBrowserLibraryHasNoFactory) {
    // This program's folder holds no engine library.
    QVBrowserLibrarySetFactoryTable(QVCefFactoryTable());
    // Both names must fail in the same way: false, with the factory pointer left null.
    for (const char* id : {"CEF", "default"}) {
        QVBrowserFactory* factory = nullptr;
        EXPECT_FALSE(QVBrowserFactoryGet(id, factory)) << id;
        EXPECT_EQ(factory, nullptr) << id;
    }
    // The library is finalized while its table is still set, in the same order as in the browser
    // tests' teardown.
    QVBrowserLibraryFinalize();
    QVBrowserLibrarySetFactoryTable(nullptr);
}

#else

TEST_F(WindowsEngineTest, ALibraryPathWithoutABackslashStartsNothing) {
    // Here every library path is written with slashes: the engine folder is never found.
    FakeEngine fake(Library("bound", "Externals/CEF"));
    ASSERT_TRUE(fake.IsLoaded());
    std::string folder;
    // The folder is cut at the last backslash, and a path like "/opt/engine/libcef.so" has none.
    // The library itself is there and loads, as the assertion above shows, so the path alone is
    // the cause.
    EXPECT_FALSE(QVCefFindEngineFolder(FakeFolder("bound"), folder));
    QVBrowserFactory* factory = nullptr;
    EXPECT_FALSE(
        QVCefBrowserFactoryCreate(QVCefEngineKind::kWindows, factory, FakeFolder("bound")));
    ZQFakeEngineReport report = fake.Report();
    // The start gives up before its first call into the engine, although this library has every
    // entry point.
    EXPECT_EQ(report.execute_calls, 0);
    EXPECT_EQ(report.initialize_calls, 0);
    EXPECT_EQ(report.strings_alive, 0);
}

#endif

}  // namespace
