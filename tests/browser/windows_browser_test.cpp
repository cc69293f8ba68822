// The Windows browser over the test engine: events raised on other threads reach the host's
// handlers on this thread through the message-only window, in order; records nobody takes are
// freed; the window information and the rectangle in the parent's coordinates; the credentials
// dialog driven with window messages.
#if defined(_WIN32)
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "browser/browser_list.h"
#include "browser/cef/cef_browser.h"
#include "browser/cef/cef_client.h"
#include "browser/cef/cef_engine.h"
#include "browser/cef/test/test_engine.h"
#include "browser/cef/windows/cef_browser_win32.h"
#include "browser/library_private.h"
#include "foundation/system/system.h"
#include "foundation/value.h"

namespace {

// The factory table in SetUp names this function as its row maker. The kind kTest gives the
// factory the engine that SetUp then casts to QVTestWebEngine.
bool CreateTestFactory(QVBrowserFactory*& r_factory) {
    return QVCefBrowserFactoryCreate(QVCefEngineKind::kTest, r_factory);
}

// One handler call as it was seen: its arguments as text and the thread it ran on. The handlers
// append to the vector without a lock, so the tests rely on delivery staying on the test's own
// thread.
struct Event {
    std::string text;
    std::thread::id thread;
};

// Writes a navigation event as "type/state", then " frame" for a frame, the address, and the error
// in brackets if there is one. A failed document load of u3 in a frame gives "1/2 frame u3
// (net::ERR_FAILED)". The context must be the fixture's m_events.
void RecordNavigation(void* context, QVBrowserRef, QVBrowserNavigationEventType type,
                      QVBrowserNavigationState state, bool in_frame, const char* url,
                      const char* error) {
    std::string text = std::to_string(int(type)) + "/" + std::to_string(int(state));
    if (in_frame) text += " frame";
    text += std::string(" ") + (url != nullptr ? url : "(null)");
    if (error != nullptr) text += std::string(" (") + error + ")";
    static_cast<std::vector<Event>*>(context)->push_back({text, std::this_thread::get_id()});
}

void RecordCall(void* context, QVBrowserRef, const char* handler, QVBrowserListRef parameters) {
    // The size starts at 0, so a list whose size cannot be read is recorded as empty instead of
    // with a stray number.
    uint32_t size = 0;
    (void)QVBrowserListGetSize(parameters, size);
    std::string text = std::string("call ") + handler + " " + std::to_string(size);
    static_cast<std::vector<Event>*>(context)->push_back({text, std::this_thread::get_id()});
}

// The library's blocks made while counting, so that a test sees which were never freed.
std::mutex sBlocksLock;
// Blocks are added on the raising thread and removed on the test's thread, hence the lock. The set
// is shared by the whole program, so a test that counts must end with it empty or the next count
// starts too high.
std::set<void*> sBlocks;

// A request for 0 bytes asks malloc for 1, because malloc(0) may return null and that would read
// as a failure. On failure r_block is left as it was.
bool CountingAllocate(size_t size, void*& r_block) {
    void* block = std::malloc(size != 0 ? size : 1);
    if (block == nullptr) return false;
    std::lock_guard<std::mutex> guard(sBlocksLock);
    sBlocks.insert(block);
    r_block = block;
    return true;
}

void CountingDeallocate(void* block) {
    {
        // The address leaves the set before the block is freed. In the other order another thread
        // could get the same address from malloc and insert it, and this erase would then drop a
        // block that is still alive.
        std::lock_guard<std::mutex> guard(sBlocksLock);
        sBlocks.erase(block);
    }
    std::free(block);
}

size_t LiveBlocks() {
    std::lock_guard<std::mutex> guard(sBlocksLock);
    return sBlocks.size();
}

// The window maker given to the test engine. It passes the engine's style and rectangle on
// unchanged, so the tests see in the real window what the browser asked for. STATIC is a system
// class and needs no registration.
HWND MakeChild(const QVWebEngineWindowInfo& info) {
    return CreateWindowExW(0, L"STATIC", L"", info.style, info.x, info.y, info.width, info.height,
                           static_cast<HWND>(info.parent_window), nullptr, nullptr, nullptr);
}

std::u16string WindowText(HWND window) {
    // The zeroed buffer makes the result an empty string when the call copies nothing. Text beyond
    // 511 units is cut to leave room for the terminator. The cast holds because wchar_t is 16 bits
    // wide on Windows.
    char16_t units[512] = {};
    GetWindowTextW(window, reinterpret_cast<LPWSTR>(units), 512);
    return units;
}

std::u16string ItemText(HWND dialog, int item) {
    return WindowText(GetDlgItem(dialog, item));
}

// Each byte becomes one unit, so this is right for ASCII only; a two-byte UTF-8 letter would come
// out as two wrong units.
std::u16string Wide(const std::string& ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

// Gives each test a new library, a test engine, a real parent window and one browser whose
// handlers write to m_events. Work from the engine or from other threads shows up only after
// Deliver(). m_own is the same object as m_browser, seen through its Windows class, and holds no
// reference of its own.
class WindowsBrowserTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QVInitialize());
        ASSERT_TRUE(QVSInitialize());
        // The row of nulls ends the table. The rows are kept in a member because the library is
        // given a pointer to them, which TearDown takes away before the fixture dies.
        m_rows = {{"test", nullptr, CreateTestFactory}, {nullptr, nullptr, nullptr}};
        QVBrowserLibrarySetFactoryTable(m_rows.data());
        ASSERT_TRUE(QVBrowserFactoryGet("test", m_factory));
        m_engine = dynamic_cast<QVTestWebEngine*>(QVCefGetEngine(m_factory));
        ASSERT_NE(m_engine, nullptr);
        // A bordered popup: its client area is not where its frame is, and no window manager
        // holds it up when it goes.
        m_parent = CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_BORDER, 120, 90, 400, 300,
                                   nullptr, nullptr, nullptr, nullptr);
        // GTest runs TearDown even after a skip or a failed assertion here, so TearDown has to
        // cope with a null browser and a null parent.
        if (m_parent == nullptr) {
            // The screen run must have a screen.
            ASSERT_EQ(std::getenv("ZQ_EXPECT_SCREEN"), nullptr) << "no window could be made";
            GTEST_SKIP() << "no screen: Wine makes no windows without one";
        }
        // IsWindowVisible also looks at the ancestors of a window, so the visibility checks on the
        // browser's window need the parent to be shown. Showing it without activation leaves the
        // focus where it was.
        ShowWindow(m_parent, SW_SHOWNOACTIVATE);
        // Must come before the browser is created, since the creation is what asks the engine for
        // a window.
        m_engine->SetWindowMaker(
            [](const QVWebEngineWindowInfo& info) -> void* { return MakeChild(info); });
        ASSERT_TRUE(QVBrowserFactoryCreateBrowser(m_factory, nullptr, m_parent, m_browser));
        m_own = dynamic_cast<QVCefBrowserWin32*>(m_browser);
        ASSERT_NE(m_own, nullptr);
        ASSERT_TRUE(QVBrowserSetNavigationHandler(m_browser, RecordNavigation, &m_events));
        ASSERT_TRUE(QVBrowserSetJavaScriptHandler(m_browser, RecordCall, &m_events));
        // Whatever the creation itself queued is delivered and dropped, so every test starts with
        // an empty list and no waiting messages.
        Deliver();
        m_events.clear();
    }
    void TearDown() override {
        // The default allocator comes back first, so the counting functions see nothing of the
        // teardown. The browser then goes before the library and its table, and the parent last,
        // because destroying a parent window destroys its children with it.
        QVBrowserLibrarySetAllocator(nullptr);
        QVBrowserLibrarySetDeallocator(nullptr);
        if (m_browser != nullptr) QVBrowserRelease(m_browser);
        QVBrowserLibraryFinalize();
        QVBrowserLibrarySetFactoryTable(nullptr);
        if (m_parent != nullptr) DestroyWindow(m_parent);
        QVSFinalize();
        QVFinalize();
    }
    // The engine's work, then every message of this thread.
    void Deliver() {
        m_engine->Flush();
        MSG message;
        // The null window filter takes messages for every window of this thread, the message-only
        // one included. PeekMessageW returns false on an empty queue, so the loop ends instead of
        // waiting. The flush has to come first, or messages it posts would stay behind.
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&message);
    }
    // For tests that drop the browser early. Clearing both pointers keeps TearDown from releasing
    // it a second time.
    void Release() {
        QVBrowserRelease(m_browser);
        m_browser = nullptr;
        m_own = nullptr;
    }
    // Null when the browser has no native layer, so callers assert on the result before using it.
    HWND BrowserWindow() {
        void* layer = nullptr;
        return m_own->PlatformGetNativeLayer(layer) ? static_cast<HWND>(layer) : nullptr;
    }

    std::vector<QVBrowserFactoryRow> m_rows;
    QVBrowserFactory* m_factory = nullptr;
    QVTestWebEngine* m_engine = nullptr;
    HWND m_parent = nullptr;
    QVBrowserRef m_browser = nullptr;
    QVCefBrowserWin32* m_own = nullptr;
    std::vector<Event> m_events;
};

// Raises every kind of event from a thread of its own, as an engine thread would.
void RaiseEvents(QVCefBrowserWin32* browser, QVBrowserListRef list, int rounds) {
    // Each round raises eight events and passes the list along once, so five rounds mean 40
    // records and five more references to the list. The address string dies at the end of its
    // round, before anything is delivered, so the right texts can only come from copies.
    for (int round = 0; round < rounds; ++round) {
        std::string url = "u" + std::to_string(round);
        browser->OnNavigationBegin(false, url.c_str());
        browser->OnDocumentLoadBegin(true, url.c_str());
        browser->OnJavaScriptCall("save", list);
        browser->OnDocumentLoadFailed(true, url.c_str(), "net::ERR_FAILED");
        browser->OnDocumentLoadComplete(false, url.c_str());
        browser->OnNavigationFailed(false, url.c_str(), "net::ERR_ABORTED");
        browser->OnNavigationComplete(false, url.c_str());
        browser->OnNavigationRequestUnhandled(false, url.c_str());
    }
}

TEST_F(WindowsBrowserTest, EventsFromOtherThreadsArriveHereInPostingOrder) {
    QVBrowserListRef list = nullptr;
    ASSERT_TRUE(QVBrowserListCreate(list, 2));
    // The thread is joined before anything is checked, so all 160 events are already queued and
    // the order below does not depend on timing.
    std::thread raiser(RaiseEvents, m_own, list, 20);
    raiser.join();
    // Nothing reaches the handlers before this thread takes its messages.
    EXPECT_TRUE(m_events.empty());
    Deliver();
    std::vector<std::string> expected;
    for (int round = 0; round < 20; ++round) {
        std::string url = "u" + std::to_string(round);
        // The first number tells a navigation (0) from a document load (1). The second is the
        // state: 0 begun, 1 complete, 2 failed, 3 unhandled. The lines follow the order of the
        // calls in RaiseEvents, so one swapped pair fails the comparison.
        const std::string lines[] = {"0/0 " + url,  "1/0 frame " + url,
                                     "call save 2", "1/2 frame " + url + " (net::ERR_FAILED)",
                                     "1/1 " + url,  "0/2 " + url + " (net::ERR_ABORTED)",
                                     "0/1 " + url,  "0/3 " + url};
        expected.insert(expected.end(), std::begin(lines), std::end(lines));
    }
    std::vector<std::string> texts;
    for (const Event& event : m_events) {
        texts.push_back(event.text);
        EXPECT_EQ(event.thread, std::this_thread::get_id());
    }
    EXPECT_EQ(texts, expected);
    // Each record gave its reference back.
    EXPECT_EQ(list->GetReferenceCount(), 1u);
    QVBrowserListRelease(list);

    // The engine's loads come the same way.
    m_events.clear();
    // For this address the engine reports just the two failures, the document's before the
    // navigation's, with no begin event ahead of them.
    ASSERT_TRUE(QVBrowserGoToURL(m_browser, "test:fail/c"));
    Deliver();
    ASSERT_EQ(m_events.size(), 2u);
    EXPECT_EQ(m_events[0].text, "1/2 test:fail/c (net::ERR_NAME_NOT_RESOLVED)");
    EXPECT_EQ(m_events[1].text, "0/2 test:fail/c (net::ERR_NAME_NOT_RESOLVED)");
    EXPECT_EQ(m_events[1].thread, std::this_thread::get_id());
}

TEST_F(WindowsBrowserTest, RecordsWithoutAHandlerAreFreedSilently) {
    QVBrowserListRef list = nullptr;
    ASSERT_TRUE(QVBrowserListCreate(list, 1));
    ASSERT_TRUE(QVBrowserSetNavigationHandler(m_browser, nullptr, nullptr));
    ASSERT_TRUE(QVBrowserSetJavaScriptHandler(m_browser, nullptr, nullptr));
    // Counting starts after the list is made, so the list's own memory stays out of the figures
    // below.
    QVBrowserLibrarySetAllocator(CountingAllocate);
    QVBrowserLibrarySetDeallocator(CountingDeallocate);
    std::thread raiser(RaiseEvents, m_own, list, 5);
    raiser.join();
    // One block for each record: 5 rounds of 8 events make 40. The list has 6 references, the
    // test's own and one for each of the 5 queued script calls.
    EXPECT_EQ(LiveBlocks(), 5u * 8u);
    EXPECT_EQ(list->GetReferenceCount(), 6u);
    Deliver();
    EXPECT_TRUE(m_events.empty());
    EXPECT_EQ(LiveBlocks(), 0u);
    EXPECT_EQ(list->GetReferenceCount(), 1u);
    QVBrowserListRelease(list);
}

TEST_F(WindowsBrowserTest, ADestroyedBrowsersQueuedEventsAreNeverDelivered) {
    QVBrowserListRef list = nullptr;
    ASSERT_TRUE(QVBrowserListCreate(list, 1));
    QVBrowserLibrarySetAllocator(CountingAllocate);
    QVBrowserLibrarySetDeallocator(CountingDeallocate);
    std::thread raiser(RaiseEvents, m_own, list, 3);
    raiser.join();
    // A request for credentials waits in the queue too.
    EXPECT_EQ(m_engine->RequestCredentials(1, "auth.example", 80, "Zone", "basic"), "pending");
    ASSERT_TRUE(QVBrowserGoToURL(m_browser, "test:ok/late"));
    m_engine->Flush();
    // The handle is read now because m_own is null after Release(), and the handle is still needed
    // to show that the window is gone.
    HWND window = m_own->GetMessageWindow();
    ASSERT_NE(window, nullptr);
    // The browser goes while its records are still queued. Windows drops the messages of a
    // destroyed window without calling its procedure, so the records they carry have to be freed
    // as part of this release; the block and reference counts below check that.
    Release();
    EXPECT_FALSE(IsWindow(window));
    Deliver();
    EXPECT_TRUE(m_events.empty());
    EXPECT_EQ(list->GetReferenceCount(), 1u);
    EXPECT_EQ(LiveBlocks(), 0u);
    // The engine is told at once instead of waiting for an answer forever.
    EXPECT_EQ(m_engine->LastCredentialsAnswer(), "cancel");
    QVBrowserListRelease(list);
}

TEST_F(WindowsBrowserTest, TheMessageWindowIsMessageOnlyAndKnowsItsBrowser) {
    HWND window = m_own->GetMessageWindow();
    ASSERT_NE(window, nullptr);
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    EXPECT_STREQ(name, "QVCEFWIN32MSGWINDOW");
    // The window's user data holds the browser's pointer, compared here as a QVCefBrowserWin32
    // pointer and not as one to a base class.
    EXPECT_EQ(GetWindowLongPtrA(window, GWLP_USERDATA), reinterpret_cast<LONG_PTR>(m_own));
    // A message-only window hangs under the message root, not the desktop.
    EXPECT_NE(GetAncestor(window, GA_PARENT), GetDesktopWindow());
    EXPECT_NE(GetAncestor(window, GA_PARENT), nullptr);

    // A second browser registers the class again and gets a window of its own; a parent
    // handle past 32 bits comes back whole.
    const uintptr_t wide_handle = 0x0000123456789ABCull;
    QVCefBrowser* other =
        QVCefBrowserWin32Make(static_cast<QVCefBrowserFactory*>(m_factory)->GetState(),
                              reinterpret_cast<void*>(wide_handle));
    ASSERT_NE(other, nullptr);
    auto* other_own = static_cast<QVCefBrowserWin32*>(other);
    HWND other_window = other_own->GetMessageWindow();
    ASSERT_NE(other_window, nullptr);
    EXPECT_NE(other_window, window);
    HWND parent = nullptr;
    ASSERT_TRUE(other_own->PlatformGetParentWindow(parent));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(parent), wide_handle);
    other->Release();
    EXPECT_FALSE(IsWindow(other_window));
}

TEST_F(WindowsBrowserTest, TheBrowserWindowSitsInTheParentsClientCoordinates) {
    // This is the request made when SetUp created the browser: a visible place of one by one pixel
    // at the parent's origin, until the host sets a rectangle.
    QVWebEngineWindowInfo info = m_engine->GetLastWindowInfo();
    EXPECT_EQ(info.parent_window, m_parent);
    EXPECT_EQ(info.style, 0x56010000u);
    EXPECT_EQ(info.x, 0);
    EXPECT_EQ(info.y, 0);
    EXPECT_EQ(info.width, 1);
    EXPECT_EQ(info.height, 1);
    EXPECT_FALSE(info.windowless);

    HWND window = BrowserWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(GetParent(window), m_parent);
    EXPECT_EQ(QVBrowserGetNativeLayer(m_browser), window);
    QVBrowserRect first{};
    ASSERT_TRUE(QVBrowserGetRect(m_browser, first));
    EXPECT_EQ(first.left, 0);
    EXPECT_EQ(first.top, 0);
    EXPECT_EQ(first.right, 1);
    EXPECT_EQ(first.bottom, 1);

    // An ordinary rectangle, one the size given to the parent, and one that starts left of the
    // client area. The last must keep its negative offset: it is 10 by 10 and begins 5 pixels
    // before the client origin.
    const QVBrowserRect rects[] = {{10, 20, 110, 70}, {0, 0, 400, 300}, {-5, 7, 5, 17}};
    for (const QVBrowserRect& rect : rects) {
        SCOPED_TRACE(std::to_string(rect.left) + "," + std::to_string(rect.top));
        // The setter gets a copy, so the checks below compare with values it cannot have changed.
        QVBrowserRect copy = rect;
        ASSERT_TRUE(QVBrowserSetRect(m_browser, copy));
        // On the screen the window sits at the parent's client origin plus the offset.
        POINT origin = {0, 0};
        // With a border one pixel thick, the parent at 120,90 has its client origin at 121,91, and
        // the first rectangle must land at 131,111 on the screen. An offset counted from the frame
        // would miss by the border's width.
        ASSERT_TRUE(ClientToScreen(m_parent, &origin));
        RECT screen;
        ASSERT_TRUE(GetWindowRect(window, &screen));
        EXPECT_EQ(screen.left, origin.x + rect.left);
        EXPECT_EQ(screen.top, origin.y + rect.top);
        EXPECT_EQ(screen.right - screen.left, rect.right - rect.left);
        EXPECT_EQ(screen.bottom - screen.top, rect.bottom - rect.top);
        QVBrowserRect read{};
        ASSERT_TRUE(QVBrowserGetRect(m_browser, read));
        EXPECT_EQ(read.left, rect.left);
        EXPECT_EQ(read.top, rect.top);
        EXPECT_EQ(read.right, rect.right);
        EXPECT_EQ(read.bottom, rect.bottom);
    }

    // User interaction is the window's enabled state; visibility is its own.
    ASSERT_TRUE(QVBrowserSetBoolProperty(m_browser, kQVBrowserPropertyAllowUserInteraction, false));
    EXPECT_FALSE(IsWindowEnabled(window));
    bool allow = true;
    ASSERT_TRUE(QVBrowserGetBoolProperty(m_browser, kQVBrowserPropertyAllowUserInteraction, allow));
    EXPECT_FALSE(allow);
    ASSERT_TRUE(QVBrowserSetBoolProperty(m_browser, kQVBrowserPropertyAllowUserInteraction, true));
    EXPECT_TRUE(IsWindowEnabled(window));
    bool visible = false;
    ASSERT_TRUE(m_own->PlatformGetVisible(visible));
    EXPECT_TRUE(visible);
    ASSERT_TRUE(m_own->PlatformSetVisible(false));
    EXPECT_FALSE(IsWindowVisible(window));
    ASSERT_TRUE(m_own->PlatformGetVisible(visible));
    EXPECT_FALSE(visible);
    ASSERT_TRUE(m_own->PlatformSetVisible(true));
    EXPECT_TRUE(IsWindowVisible(window));
}

TEST_F(WindowsBrowserTest, WithoutAnEngineWindowThePlatformOperationsFail) {
    // Made directly and not through the factory's CreateBrowser, so the engine was never asked for
    // a window. The parent is valid, which leaves the missing engine window as the reason for each
    // failure below.
    QVCefBrowser* other =
        QVCefBrowserWin32Make(static_cast<QVCefBrowserFactory*>(m_factory)->GetState(), m_parent);
    ASSERT_NE(other, nullptr);
    auto* own = static_cast<QVCefBrowserWin32*>(other);
    QVBrowserRect rect{1, 2, 3, 4};
    void* layer = nullptr;
    bool flag = false;
    EXPECT_FALSE(own->PlatformGetRect(rect));
    EXPECT_FALSE(own->PlatformSetRect(rect));
    EXPECT_FALSE(own->PlatformGetNativeLayer(layer));
    EXPECT_FALSE(own->PlatformGetAllowUserInteraction(flag));
    EXPECT_FALSE(own->PlatformSetAllowUserInteraction(true));
    EXPECT_FALSE(own->PlatformGetVisible(flag));
    EXPECT_FALSE(own->PlatformSetVisible(true));
    other->Release();
}

// ---- The credentials dialog -----------------------------------------------------------------

class AuthDialogTest : public WindowsBrowserTest {
protected:
    // The base SetUp may skip or fail before there is a parent window; the test body does not run
    // then. The record points at m_texts, so both are members and outlive any dialog opened from
    // them.
    void SetUp() override {
        WindowsBrowserTest::SetUp();
        ASSERT_TRUE(QVCefFormatAuthTexts("http://auth.example:8080/", "Zone", 0, m_texts));
        m_record.owner = m_parent;
        m_record.texts = &m_texts;
    }
    // The dialog made from the program's template, without a modal loop of its own.
    HWND Open() {
        HMODULE module = nullptr;
        // Finds the module that contains the dialog procedure, since the template is looked up in
        // that module. The reference count is left unchanged, so there is no handle to give back.
        GetModuleHandleExA(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            reinterpret_cast<LPCSTR>(&QVCefAuthDialogProc), &module);
        // Returns as soon as the dialog exists, and the test then drives it with messages. The
        // record travels as the creation parameter. The caller has to destroy the dialog.
        return CreateDialogParamW(module, MAKEINTRESOURCEW(101), m_parent, QVCefAuthDialogProc,
                                  reinterpret_cast<LPARAM>(&m_record));
    }
    QVCefAuthTexts m_texts;
    QVCefAuthDialogRecord m_record;
};

TEST_F(AuthDialogTest, TheDialogShowsItsTextsCentredOnTheOwner) {
    HWND dialog = Open();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(WindowText(dialog), u"Authentication Required");
    struct Case {
        int item;
        std::string text;
    };
    const Case cases[] = {
        {1000, "To view this page, you must log into this area on auth.example:8080"},
        {1001, "Zone"},
        {1002, "Your password will be sent unencrypted."},
        {1005, "Username:"},
        {1006, "Password:"},
        {IDOK, "Log In"},
        {IDCANCEL, "Cancel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        EXPECT_EQ(ItemText(dialog, c.item), Wide(c.text));
    }
    RECT owner, rect;
    ASSERT_TRUE(GetWindowRect(m_parent, &owner));
    ASSERT_TRUE(GetWindowRect(dialog, &rect));
    LONG width = rect.right - rect.left, height = rect.bottom - rect.top;
    // The centre of the owner less half of the dialog. An owner spanning 120 to 520 and 90 to 390
    // has its centre at 320,240, so a dialog of 300 by 200 would start at 170,140. Each half is
    // rounded down on its own.
    EXPECT_EQ(rect.left, (owner.left + owner.right) / 2 - width / 2);
    EXPECT_EQ(rect.top, (owner.top + owner.bottom) / 2 - height / 2);
    // The password is masked.
    EXPECT_NE(GetWindowLongW(GetDlgItem(dialog, 1004), GWL_STYLE) & ES_PASSWORD, 0);
    DestroyWindow(dialog);
}

TEST_F(AuthDialogTest, LogInReadsAtMost255UnitsOfEachField) {
    struct Case {
        std::u16string user_name;
        std::u16string password;
        std::string read_user_name;
        std::string read_password;
    };
    // 255 times the two UTF-8 bytes of one letter: 510 bytes, which a limit counted in bytes would
    // cut to 255.
    std::string long_read;
    for (int index = 0; index < 255; ++index)
        long_read += "\xC3\xA9";
    const Case cases[] = {
        {u"user", u"p\u00e4ss", "user", "p\xC3\xA4ss"},
        // Units, not bytes: 300 two-byte letters come back as 255 of them.
        {std::u16string(300, u'\u00e9'), u"x", long_read, "x"},
        {u"", u"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.read_user_name.size());
        // A fresh record for each case, so that a value read in the case before cannot pass for
        // this one's, above all in the case with empty fields.
        m_record = {};
        m_record.owner = m_parent;
        m_record.texts = &m_texts;
        HWND dialog = Open();
        ASSERT_NE(dialog, nullptr);
        SetDlgItemTextW(dialog, 1003, reinterpret_cast<LPCWSTR>(c.user_name.c_str()));
        SetDlgItemTextW(dialog, 1004, reinterpret_cast<LPCWSTR>(c.password.c_str()));
        // SendMessageW returns after the dialog procedure has handled the button, so the record
        // can be read on the next line without a message loop.
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        EXPECT_EQ(m_record.user_name, c.read_user_name);
        EXPECT_EQ(m_record.password, c.read_password);
        EXPECT_EQ(m_record.button, IDOK);
        DestroyWindow(dialog);
    }
}

TEST_F(AuthDialogTest, CancelEmptiesBothStrings) {
    HWND dialog = Open();
    ASSERT_NE(dialog, nullptr);
    SetDlgItemTextW(dialog, 1003, L"user");
    SetDlgItemTextW(dialog, 1004, L"secret");
    // Another command changes nothing.
    EXPECT_EQ(SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(1003, EN_CHANGE), 0), 0);
    // The record is filled with leftovers first; otherwise empty strings and a zero button would
    // prove nothing about what Cancel clears.
    m_record.user_name = "left";
    m_record.password = "over";
    m_record.button = IDOK;
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    EXPECT_EQ(m_record.user_name, "");
    EXPECT_EQ(m_record.password, "");
    EXPECT_EQ(m_record.button, 0);
    DestroyWindow(dialog);
}

// Answers the modal dialog from another thread once it is up.
void AnswerDialog(const wchar_t* user_name, const wchar_t* password, std::atomic<bool>* found) {
    // The dialog appears only once the test's thread dispatches the request, so its title is
    // polled every 5 milliseconds for up to 5 seconds. If it never shows up, found stays false and
    // the test reports that.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    HWND dialog = nullptr;
    while (dialog == nullptr && std::chrono::steady_clock::now() < deadline) {
        dialog = FindWindowW(nullptr, L"Authentication Required");
        if (dialog == nullptr) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (dialog == nullptr) return;
    *found = true;
    SetDlgItemTextW(dialog, 1003, user_name);
    SetDlgItemTextW(dialog, 1004, password);
    // Posted and not sent, so this thread can end without waiting while the dialog closes. The two
    // texts above were set by calls that wait for the dialog's thread, so they are in place before
    // the button is handled.
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
}

// The request waits for this thread, where the dialog runs (each closing dialog costs Wine's
// X driver a while without a window manager: one is enough).
TEST_F(AuthDialogTest, TheModalDialogAnswersTheEngineFromThisThread) {
    // "pending" means the engine has no answer yet: the request is queued for this thread and goes
    // on when Deliver() dispatches it.
    EXPECT_EQ(m_engine->RequestCredentials(1, "auth.example", 8080, "Zone", "basic"), "pending");
    std::atomic<bool> found{false};
    // The answering thread has to start before Deliver(), which does not return while the modal
    // dialog is open.
    std::thread answerer(AnswerDialog, L"user", L"secret", &found);
    Deliver();
    answerer.join();
    EXPECT_TRUE(found);
    EXPECT_EQ(m_engine->LastCredentialsAnswer(), "continue user secret");
}

}  // namespace
#endif
