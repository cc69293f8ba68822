// The browser object and its client over the test engine: the order of load events, popups,
// the user agent, credentials, context menus, scripts and the engine's start-up and shutdown.
#include <gtest/gtest.h>
#if defined(_WIN32)
#include <windows.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "browser/browser_list.h"
#include "browser/cef/cef_browser.h"
#include "browser/cef/cef_client.h"
#include "browser/cef/cef_engine.h"
#include "browser/cef/test/test_engine.h"
#include "browser/library_private.h"
#include "foundation/system/system.h"
#include "foundation/value.h"

namespace {

// Binds the engine kind to the test engine, so that the function has the shape a factory table row
// takes. SetUp puts it into the one row it registers.
bool CreateTestFactory(QVBrowserFactory*& r_factory) {
    return QVCefBrowserFactoryCreate(QVCefEngineKind::kTest, r_factory);
}

// The context is the vector given to QVBrowserSetNavigationHandler, here the fixture's m_events,
// so it must outlive the handler's use. Each event becomes one line of text, which lets a test
// compare a whole load, order included, with a list of strings.
void RecordEvent(void* context, QVBrowserRef, QVBrowserNavigationEventType type,
                 QVBrowserNavigationState state, bool in_frame, const char* url,
                 const char* error) {
    static_cast<std::vector<std::string>*>(context)->push_back(
        QVBrowserNavigationEventLine(type, state, in_frame, url, error));
}

// One handler call flattened into plain values, so a test can check it after the parameter list is
// out of reach. If a call carries several doubles, real keeps the last one; nested is the integer
// under "K" in a dictionary argument and stays 0 without one.
struct Call {
    std::string name;
    uint32_t size = 0;
    std::vector<QVBrowserValueType> types;
    double real = 0;
    int32_t nested = 0;
};

// Runs while the events are being delivered and appends to the vector passed as context. It copies
// out what the tests compare and keeps no reference to the list.
void RecordCall(void* context, QVBrowserRef, const char* handler, QVBrowserListRef parameters) {
    Call call;
    call.name = handler;
    (void)QVBrowserListGetSize(parameters, call.size);
    for (uint32_t index = 0; index < call.size; ++index) {
        // Declared inside the loop, so an item whose type cannot be read is recorded as none and
        // does not inherit the type of the item before it.
        QVBrowserValueType type = kQVBrowserValueTypeNone;
        (void)QVBrowserListGetType(parameters, index, type);
        call.types.push_back(type);
        if (type == kQVBrowserValueTypeDouble)
            (void)QVBrowserListGetDouble(parameters, index, call.real);
        // Every item is asked for a dictionary, whatever its type, and the return value picks out
        // those that are one. The key is "K" although the handler test stores "k" and expects 4
        // back, so the lookup has to match across case.
        QVBrowserDictionaryRef dictionary = nullptr;
        if (QVBrowserListGetDictionary(parameters, index, dictionary))
            (void)QVBrowserDictionaryGetInteger(dictionary, "K", call.nested);
    }
    static_cast<std::vector<Call>*>(context)->push_back(call);
}

// Stands in for the user: it notes what was asked, the message shown and the thread it ran on,
// then answers at once with the stored name and password. Tests share it with the factory and
// change the two strings between requests.
class Prompt : public QVCefCredentialsPrompt {
public:
    bool Ask(const QVCefAuthChallenge& challenge, std::string& r_user_name,
             std::string& r_password) override {
        // The line reads host:port, realm, scheme index; a basic challenge from auth.example on
        // port 8080 for Zone gives "auth.example:8080 Zone 0".
        asked.push_back(challenge.host + ":" + std::to_string(challenge.port) + " " +
                        challenge.realm + " " + std::to_string(challenge.scheme_index));
        messages.push_back(challenge.texts.message);
        threads.push_back(std::this_thread::get_id());
        r_user_name = user_name;
        r_password = password;
        // The prompt is accepted even when a field is empty, so the "cancel" answers in the
        // credentials test come from the empty name or password and not from a dismissed prompt.
        return true;
    }
    std::vector<std::string> asked;
    std::vector<std::string> messages;
    std::vector<std::thread::id> threads;
    std::string user_name = "user";
    std::string password = "secret";
};

// Gives each test one browser over the test engine, with navigation events and script calls
// recorded. Nothing arrives by itself: a test acts, calls Deliver, then looks at m_events or
// m_calls. A test that releases the browser itself must set m_browser to null, since TearDown
// releases it again.
class BrowserClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The two layers start in this order and TearDown ends them in the reverse one.
        ASSERT_TRUE(QVInitialize());
        ASSERT_TRUE(QVSInitialize());
        // A row of nulls ends the table. The library is handed the vector's own storage, so the
        // rows live in a member and must not be resized until TearDown has taken the table away.
        m_rows = {{"test", nullptr, CreateTestFactory}, {nullptr, nullptr, nullptr}};
        QVBrowserLibrarySetFactoryTable(m_rows.data());
        // The row is called "test" and is asked for as "TEST", so the lookup by name has to ignore
        // case.
        ASSERT_TRUE(QVBrowserFactoryGet("TEST", m_factory));
        // The cast gives null if the factory runs on another kind of engine, and the check below
        // then stops the test before anything uses the pointer.
        m_engine = dynamic_cast<QVTestWebEngine*>(QVCefGetEngine(m_factory));
        ASSERT_NE(m_engine, nullptr);
        // Away from Windows the address of an int serves as the parent view. It has to be
        // non-null, because creation without a parent view is refused, as the last test checks.
        void* parent_view = &m_view;
#if defined(_WIN32)
        // The Windows browser goes into a real window, as the engine's own window would.
        m_parent = CreateWindowExW(0, L"STATIC", L"", WS_OVERLAPPEDWINDOW, 100, 100, 400, 300,
                                   nullptr, nullptr, nullptr, nullptr);
        // Without a window the test is skipped, unless the environment variable says a screen is
        // expected; then it fails, so a broken screen set-up cannot pass as a row of skips.
        // TearDown runs after a skip too, with m_browser and m_parent still null.
        if (m_parent == nullptr) {
            // The screen run must have a screen.
            ASSERT_EQ(std::getenv("ZQ_EXPECT_SCREEN"), nullptr) << "no window could be made";
            GTEST_SKIP() << "no screen: Wine makes no windows without one";
        }
        parent_view = m_parent;
        // Set before the browser is created, so that the engine browser's window is made here from
        // the style, place and parent the engine was given.
        m_engine->SetWindowMaker([](const QVWebEngineWindowInfo& info) -> void* {
            return CreateWindowExW(0, L"STATIC", L"", info.style, info.x, info.y, info.width,
                                   info.height, static_cast<HWND>(info.parent_window), nullptr,
                                   nullptr, nullptr);
        });
#endif
        ASSERT_TRUE(QVBrowserFactoryCreateBrowser(m_factory, nullptr, parent_view, m_browser));
        ASSERT_TRUE(QVBrowserSetNavigationHandler(m_browser, RecordEvent, &m_events));
        ASSERT_TRUE(QVBrowserSetJavaScriptHandler(m_browser, RecordCall, &m_calls));
        // Whatever creation itself raised is delivered and then dropped, so each test starts with
        // an empty event list.
        Deliver();
        m_events.clear();
    }
    // The browser goes before the library, and the library before the table it was given and the
    // parent window. The system layers end last because the steps above still use them. m_browser
    // is null here when a test has released it already.
    void TearDown() override {
        QVBrowserRelease(m_browser);
        QVBrowserLibraryFinalize();
        QVBrowserLibrarySetFactoryTable(nullptr);
#if defined(_WIN32)
        if (m_parent != nullptr) DestroyWindow(m_parent);
#endif
        QVSFinalize();
        QVFinalize();
    }
    // Everything the engine has to do, then the events it raised, on this thread.
    void Deliver() {
        // The order matters: flushing the engine makes it raise its events, which then wait in the
        // run loop, and the callback below hands them on. A flush alone leaves them queued, which
        // the test of queued events relies on.
        m_engine->Flush();
        QVBrowserRunloopCallback run = nullptr;
        void* context = nullptr;
        // A failed assertion in a helper leaves the helper and not the test that called it, so the
        // test would go on to its own checks after this one fails.
        ASSERT_TRUE(QVBrowserLibraryGetRunloopCallback(run, context));
        run(context);
#if defined(_WIN32)
        // The Windows browser posts its events to its window.
        MSG message;
        // A null window takes the messages of every window of this thread. The loop runs until the
        // queue is empty, so messages posted while one is being dispatched are handled as well.
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&message);
#endif
    }
    // The property's text belongs to the caller, so it is copied and then freed with the library's
    // own deallocator. A null result reads as "(null)", which keeps it apart from an empty text.
    std::string StringProperty(QVBrowserProperty property) {
        char* text = nullptr;
        EXPECT_TRUE(QVBrowserGetStringProperty(m_browser, property, text));
        std::string copy = text != nullptr ? text : "(null)";
        QVMemoryDeallocate(text);
        return copy;
    }
    // The reference is cast without a check, which holds because the fixture's browser comes from
    // the engine's own factory. Call it before the browser is released; afterwards m_browser is
    // null.
    QVCefBrowser* Own() {
        return static_cast<QVCefBrowser*>(m_browser);
    }

    std::vector<QVBrowserFactoryRow> m_rows;
    QVBrowserFactory* m_factory = nullptr;
    QVTestWebEngine* m_engine = nullptr;
    QVBrowserRef m_browser = nullptr;
    int m_view = 0;
#if defined(_WIN32)
    HWND m_parent = nullptr;
#endif
    std::vector<std::string> m_events;
    std::vector<Call> m_calls;
};

// All cases run one after another in the same browser, so each also shows that the load before it
// left nothing behind. On success the navigation encloses the document load, and a frame's load
// falls inside its page's. A failed load has no begin events, an aborted one raises nothing, and
// an address the engine cannot handle gives a single line.
TEST_F(BrowserClientTest, LoadsRaiseTheirEventsInOrder) {
    struct Case {
        const char* url;
        std::vector<std::string> events;
    };
    const Case cases[] = {
        {"test:ok/a",
         {"navigate begin test:ok/a", "documentLoad begin test:ok/a",
          "documentLoad complete test:ok/a", "navigate complete test:ok/a"}},
        {"test:frames/b",
         {"navigate begin test:frames/b", "documentLoad begin test:frames/b",
          "frame documentLoad begin test:ok/sub", "frame documentLoad complete test:ok/sub",
          "documentLoad complete test:frames/b", "navigate complete test:frames/b"}},
        {"test:fail/c",
         {"documentLoad failed test:fail/c (net::ERR_NAME_NOT_RESOLVED)",
          "navigate failed test:fail/c (net::ERR_NAME_NOT_RESOLVED)"}},
        {"test:abort/d", {}},
        {"gopher://e/", {"navigate unhandled gopher://e/"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        // The handler appends, so without this the lines of the previous address would be compared
        // too.
        m_events.clear();
        ASSERT_TRUE(QVBrowserGoToURL(m_browser, c.url));
        Deliver();
        EXPECT_EQ(m_events, c.events);
    }
}

// The lines hosts write: the frame first, a missing URL as empty, a state out of the list named
// as such; only a main frame's navigation past its beginning ends it.
TEST(BrowserNavigationWordsTest, EventsBecomeLinesAndMainFrameNavigationsEnd) {
    auto navigate = kQVBrowserNavigationEventTypeNavigate;
    auto load = kQVBrowserNavigationEventTypeDocumentLoad;
    // Two rows need a close look. A null URL leaves its place empty, so "frame documentLoad failed
    // (e)" has two spaces. State 7 is written as "unknown" and still counts as ended, since ending
    // means any main frame navigation state other than begin.
    struct Case {
        QVBrowserNavigationEventType type;
        QVBrowserNavigationState state;
        bool in_frame;
        const char* url;
        const char* error;
        const char* line;
        bool ended;
    } cases[] = {
        {navigate, kQVBrowserNavigationStateBegin, false, "a:b", nullptr, "navigate begin a:b",
         false},
        {navigate, kQVBrowserNavigationStateComplete, false, "a:b", nullptr,
         "navigate complete a:b", true},
        {navigate, kQVBrowserNavigationStateFailed, false, "a:b", "net::X",
         "navigate failed a:b (net::X)", true},
        {navigate, kQVBrowserNavigationStateUnhandled, false, "x:y", nullptr,
         "navigate unhandled x:y", true},
        {navigate, kQVBrowserNavigationStateComplete, true, "a:sub", nullptr,
         "frame navigate complete a:sub", false},
        {load, kQVBrowserNavigationStateComplete, false, "a:b", nullptr,
         "documentLoad complete a:b", false},
        {load, kQVBrowserNavigationStateFailed, true, nullptr, "e",
         "frame documentLoad failed  (e)", false},
        {navigate, QVBrowserNavigationState(7), false, "a:b", nullptr, "navigate unknown a:b",
         true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QVBrowserNavigationEventLine(c.type, c.state, c.in_frame, c.url, c.error),
                  c.line);
        EXPECT_EQ(QVBrowserNavigationEnded(c.type, c.state, c.in_frame), c.ended) << c.line;
    }
}

TEST_F(BrowserClientTest, HTMLTextLoadsSilentlyAndHasNoURL) {
    // A normal page is loaded first, so that the empty URL after the HTML text is a real change
    // and not the state the browser started in.
    ASSERT_TRUE(QVBrowserGoToURL(m_browser, "test:ok/first"));
    Deliver();
    EXPECT_EQ(StringProperty(kQVBrowserPropertyUrl), "test:ok/first");
    m_events.clear();
    ASSERT_TRUE(QVBrowserSetStringProperty(m_browser, kQVBrowserPropertyHtmlText, "<p>hi</p>"));
    Deliver();
    EXPECT_TRUE(m_events.empty());
    // The page set as text has no address of its own, so the URL of the page before it must not
    // linger.
    EXPECT_EQ(StringProperty(kQVBrowserPropertyUrl), "");
    EXPECT_EQ(StringProperty(kQVBrowserPropertyHtmlText), "<p>hi</p>");
    // An empty text loads the empty document.
    ASSERT_TRUE(QVBrowserLoadHTMLText(m_browser, "", "test:ok/base"));
    Deliver();
    EXPECT_TRUE(m_events.empty());
    EXPECT_EQ(StringProperty(kQVBrowserPropertyHtmlText),
              "<html><head></head><body></body></html>");
}

TEST_F(BrowserClientTest, HTMLTextSilencesOnlyItsMainFrame) {
    // The text's own load stays silent, but the frame within it is an ordinary page: its two lines
    // come without the main frame's lines around them.
    ASSERT_TRUE(QVBrowserLoadHTMLText(m_browser, "<iframe></iframe>", "test:frames/text"));
    Deliver();
    std::vector<std::string> expected = {"frame documentLoad begin test:ok/sub",
                                         "frame documentLoad complete test:ok/sub"};
    EXPECT_EQ(m_events, expected);
    // A page a user's gesture leads to is no HTML text: its events come.
    m_events.clear();
    // The 1 is the identifier of the fixture's engine browser, here and in the other tests. This
    // navigation starts in the engine and not through the browser object, and it must end the
    // silence that the HTML text began.
    m_engine->Navigate(1, "test:ok/clicked", true);
    Deliver();
    ASSERT_EQ(m_events.size(), 4u);
    EXPECT_EQ(m_events.back(), "navigate complete test:ok/clicked");
    EXPECT_EQ(StringProperty(kQVBrowserPropertyUrl), "test:ok/clicked");
}

// An empty user agent means the engine's own. The third case returns to empty after "Agent/2", so
// it shows that an earlier setting can be taken back and does not stick to later requests.
TEST_F(BrowserClientTest, TheUserAgentReplacesTheEnginesOwn) {
    std::shared_ptr<QVTestWebEngineBrowser> engine_browser = m_engine->GetBrowser(1);
    ASSERT_NE(engine_browser, nullptr);
    struct Case {
        const char* user_agent;
        const char* url;
        const char* seen;
    };
    const Case cases[] = {
        {"", "test:ok/plain", "ZorquineTestEngine/1"},
        {"Agent/2", "test:ok/agent", "Agent/2"},
        {"", "test:ok/cleared", "ZorquineTestEngine/1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        ASSERT_TRUE(
            QVBrowserSetStringProperty(m_browser, kQVBrowserPropertyUserAgent, c.user_agent));
        EXPECT_EQ(StringProperty(kQVBrowserPropertyUserAgent), c.user_agent);
        ASSERT_TRUE(QVBrowserGoToURL(m_browser, c.url));
        Deliver();
        // The headers are counted as well as read: adding a second User-Agent beside the engine's
        // would still show the right last value, but the count would be 2.
        int agents = 0;
        std::string seen;
        for (const auto& header : engine_browser->GetRequestHeaders(c.url)) {
            if (header.first != "User-Agent") continue;
            agents += 1;
            seen = header.second;
        }
        EXPECT_EQ(agents, 1);
        EXPECT_EQ(seen, c.seen);
    }
    EXPECT_EQ(Own()->GetClient()->GetLastResourceURL(), "test:ok/cleared");
}

// The popup is let open and its page is then loaded in the browser that opened it, while the popup
// itself closes. The engine lists the opener first and the popup second.
TEST_F(BrowserClientTest, APopupsPageOpensInTheBrowserAndThePopupCloses) {
    ASSERT_TRUE(m_engine->OpenPopup(1, "test:ok/popped"));
    Deliver();
    std::vector<std::shared_ptr<QVTestWebEngineBrowser>> browsers = m_engine->GetBrowsers();
    ASSERT_EQ(browsers.size(), 2u);
    EXPECT_TRUE(browsers[1]->IsClosed());
    EXPECT_FALSE(browsers[0]->IsClosed());
    EXPECT_EQ(browsers[0]->GetMainFrameURL(), "test:ok/popped");
    EXPECT_EQ(m_events.front(), "navigate begin test:ok/popped");
    // The client still knows the popup's identifier after the popup has closed.
    EXPECT_EQ(Own()->GetClient()->GetPopupBrowserId(), browsers[1]->GetIdentifier());
}

TEST_F(BrowserClientTest, CredentialsAreAskedForTheChallengesOwnHost) {
    auto prompt = std::make_shared<Prompt>();
    ASSERT_TRUE(QVCefSetCredentialsPrompt(m_factory, prompt));
    // The page comes from another address than the challenger, so the prompt has to take its host
    // and port from the challenge and not from the page.
    ASSERT_TRUE(QVBrowserGoToURL(m_browser, "test:ok/elsewhere"));
    Deliver();
    // The request waits for the engine thread (this one), where the prompt is asked.
    auto request = [this](const char* scheme, const char* origin) {
        std::string answer =
            m_engine->RequestCredentials(1, "auth.example", 8080, "Zone", scheme, origin);
        if (answer != "pending") return answer;
        Deliver();
        return m_engine->LastCredentialsAnswer();
    };
    struct Case {
        const char* scheme;
        const char* user_name;
        const char* password;
        const char* origin;
        const char* answer;
        // A running total over the cases, not a count for one case. It stays at 2 through the
        // three refused requests, which proves that they never reached the prompt, and rises to 3
        // and 4 for the two that were asked and then cancelled.
        size_t asked;
    };
    const Case cases[] = {
        {"basic", "user", "secret", "", "continue user secret", 1},
        {"negotiate", "user", "secret", "", "continue user secret", 2},
        {"Basic", "user", "secret", "", "refused", 2},  // schemes compare exactly
        {"bearer", "user", "secret", "", "refused", 2},
        // A challenger whose URL gives no prompt is refused without asking.
        {"basic", "user", "secret", "http://auth.example:8o", "refused", 2},
        // Both a user name and a password, or the request is cancelled.
        {"digest", "user", "", "", "cancel", 3},
        {"digest", "", "secret", "", "cancel", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.scheme) + " " + c.origin + " " + c.user_name);
        prompt->user_name = c.user_name;
        prompt->password = c.password;
        // The request has to come before the count below, because the prompt runs inside it.
        EXPECT_EQ(request(c.scheme, c.origin), c.answer);
        EXPECT_EQ(prompt->asked.size(), c.asked);
    }
    EXPECT_EQ(prompt->asked.front(), "auth.example:8080 Zone 0");
    EXPECT_EQ(prompt->messages.front(),
              "To view this page, you must log into this area on auth.example:8080");
    for (std::thread::id thread : prompt->threads)
        EXPECT_EQ(thread, std::this_thread::get_id());
}

// The request is left waiting, the browser goes, and only then is the queue run. The engine must
// still get an answer, but nobody may be asked on behalf of a browser that no longer exists.
TEST_F(BrowserClientTest, ACredentialsRequestStillQueuedIsCancelledWithTheBrowser) {
    auto prompt = std::make_shared<Prompt>();
    ASSERT_TRUE(QVCefSetCredentialsPrompt(m_factory, prompt));
    EXPECT_EQ(m_engine->RequestCredentials(1, "auth.example", 80, "Zone", "basic"), "pending");
    QVBrowserRelease(m_browser);
    m_browser = nullptr;
    Deliver();
    EXPECT_TRUE(prompt->asked.empty());
    EXPECT_EQ(m_engine->LastCredentialsAnswer(), "cancel");
}

// The port appears when the URL states one, even 80 for http, and the path and query are left out.
// An empty realm reads as "(unknown)". The note depends on URL and scheme index together: index 0
// counts as secure over https but unencrypted over http, while 1 and 3 count as secure over http
// and 4 does not.
TEST(BrowserAuthTextsTest, ThePromptNamesTheHostAndHowThePasswordTravels) {
    const char* secure = "Your password will be sent securely.";
    const char* unencrypted = "Your password will be sent unencrypted.";
    struct Case {
        const char* url;
        const char* realm;
        uint32_t scheme_index;
        // False for URLs from which no host and port can be read: letters in the port, an empty or
        // negative port, no host, or no scheme. Their text columns are placeholders that are not
        // compared.
        bool made;
        const char* message;
        const char* realm_text;
        const char* note;
    };
    const Case cases[] = {
        {"https://example.org", "Staff", 0, true,
         "To view this page, you must log into this area on example.org", "Staff", secure},
        {"http://example.org:8080", "Staff", 0, true,
         "To view this page, you must log into this area on example.org:8080", "Staff",
         unencrypted},
        {"http://example.org:80/a?b", "", 1, true,
         "To view this page, you must log into this area on example.org:80", "(unknown)", secure},
        {"http://example.org", "", 3, true,
         "To view this page, you must log into this area on example.org", "(unknown)", secure},
        {"http://example.org", "R", 4, true,
         "To view this page, you must log into this area on example.org", "R", unencrypted},
        {"http://[::1]:81", "R", 0, true,
         "To view this page, you must log into this area on [::1]:81", "R", unencrypted},
        {"http://example.org:80a", "R", 0, false, "", "", ""},
        {"http://example.org:", "R", 0, false, "", "", ""},
        {"http://example.org:-1", "R", 0, false, "", "", ""},
        {"http://:8080", "R", 0, false, "", "", ""},
        {"example.org", "R", 0, false, "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        QVCefAuthTexts texts;
        ASSERT_EQ(QVCefFormatAuthTexts(c.url, c.realm, c.scheme_index, texts), c.made);
        if (!c.made) continue;
        EXPECT_EQ(texts.message, c.message);
        EXPECT_EQ(texts.realm, c.realm_text);
        EXPECT_EQ(texts.security_note, c.note);
        // These five do not depend on the URL, realm or scheme, so one list serves every case that
        // is made.
        std::vector<std::string> fixed = {texts.title, texts.user_name_label, texts.password_label,
                                          texts.accept, texts.cancel};
        EXPECT_EQ(fixed, (std::vector<std::string>{"Authentication Required",
                                                   "Username:", "Password:", "Log In", "Cancel"}));
    }
}

// The client outlives the browser object for as long as the engine browser is still closing. In
// that time it must answer the engine by itself, without reaching for its owner.
TEST_F(BrowserClientTest, WithoutItsOwnerTheClientRefusesEverything) {
    QVBrowserRelease(m_browser);
    m_browser = nullptr;
    // The release has only asked the engine browser to close; it can still be found until the
    // flush at the end carries that out.
    std::shared_ptr<QVTestWebEngineBrowser> engine_browser = m_engine->GetBrowser(1);
    ASSERT_NE(engine_browser, nullptr);
    // Refused at once and not "pending", since there is no owner left for a queued prompt to
    // belong to.
    EXPECT_EQ(m_engine->RequestCredentials(1, "auth.example", 8080, "Zone", "basic"), "refused");
    EXPECT_FALSE(m_engine->OpenPopup(1, "test:ok/popped"));
    QVTestWebEngineMenu menu;
    // Command 100 is one that the filter removes when a browser is there, as the menu test shows.
    // That it stays proves the filter did not run.
    menu.items = {{QVWebEngineMenu::ItemType::kCommand, 100, nullptr}};
    m_engine->ShowContextMenu(1, menu);
    EXPECT_EQ(menu.items.size(), 1u);  // left as the engine built it
    m_engine->Flush();
    EXPECT_TRUE(engine_browser->IsClosed());
}

TEST_F(BrowserClientTest, ContextMenusKeepOnlyEditingAndSpelling) {
    using Type = QVWebEngineMenu::ItemType;
    // Builds a menu from pairs of type and command id. Separators carry the id 0, which is not
    // looked at.
    auto make = [](std::vector<std::pair<Type, int32_t>> items) {
        auto menu = std::make_shared<QVTestWebEngineMenu>();
        for (auto& item : items)
            menu->items.push_back({item.first, item.second, nullptr});
        return menu;
    };
    // Writes a menu as one string: ids with spaces between them, "-" for a separator, and a
    // submenu's items in brackets after its own id, without spaces. A submenu with id 0 holding
    // 200, a separator and 201 reads "0[200-201]".
    auto describe = [](QVTestWebEngineMenu& menu) {
        std::string text;
        for (auto& item : menu.items) {
            if (!text.empty()) text += " ";
            text += item.type == Type::kSeparator ? "-" : std::to_string(item.command_id);
            if (item.submenu != nullptr) {
                text += "[";
                for (auto& inner : item.submenu->items)
                    text += inner.type == Type::kSeparator ? "-" : std::to_string(inner.command_id);
                text += "]";
            }
        }
        return text;
    };
    const Type C = Type::kCommand, S = Type::kSeparator;
    struct Case {
        const char* name;
        std::vector<std::pair<Type, int32_t>> items;
        const char* kept;
    };
    // The last case fixes the ranges that stay: 110 to 116 and 200 to 206, with 109, 117, 199 and
    // 207 just outside. In the third, dropping 131 brings two separators together; they become
    // one, which then goes because it stands last, and "112" remains.
    const Case cases[] = {
        {"navigation goes", {{C, 100}, {C, 101}, {C, 102}, {C, 113}}, "113"},
        {"separators never doubled", {{C, 110}, {S, 0}, {S, 0}, {C, 111}}, "110 - 111"},
        {"no separator last", {{C, 112}, {S, 0}, {C, 131}, {S, 0}}, "112"},
        {"a leading separator stays", {{S, 0}, {C, 116}}, "- 116"},
        {"the edges of the ranges",
         {{C, 109}, {C, 110}, {C, 116}, {C, 117}, {C, 199}, {C, 200}, {C, 206}, {C, 207}},
         "110 116 200 206"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto menu = make(c.items);
        m_engine->ShowContextMenu(1, *menu);
        EXPECT_EQ(describe(*menu), c.kept);
    }

    // Submenus are filtered first and go when nothing is left.
    auto menu = make({{C, 110}, {S, 0}});
    // The first submenu loses 132, its separator goes as the last item, and the empty submenu is
    // dropped. The second keeps 200 and 201 with one of its two separators. Since it follows the
    // outer separator, that one is not last and stays: "110 - 0[200-201]".
    menu->items.push_back({Type::kSubmenu, 0, make({{C, 132}, {S, 0}})});
    menu->items.push_back({Type::kSubmenu, 0, make({{C, 200}, {S, 0}, {S, 0}, {C, 201}})});
    m_engine->ShowContextMenu(1, *menu);
    EXPECT_EQ(describe(*menu), "110 - 0[200-201]");

    // Turning the menu off empties it completely, even of the editing commands that the filter
    // would keep.
    ASSERT_TRUE(QVBrowserSetBoolProperty(m_browser, kQVBrowserPropertyEnableContextMenu, false));
    menu = make({{C, 110}, {C, 111}});
    m_engine->ShowContextMenu(1, *menu);
    EXPECT_TRUE(menu->items.empty());
    EXPECT_TRUE(m_engine->Drag(1));
}

TEST_F(BrowserClientTest, PropertiesWithoutMeaningReadAsNothing) {
    // Ids 10 to 18 are accepted by getters and setters alike, but carry no value: a read succeeds
    // with false or an empty text, and a store succeeds without effect on what the test reads.
    for (int32_t id = 10; id <= 18; ++id) {
        SCOPED_TRACE(id);
        QVBrowserProperty property = static_cast<QVBrowserProperty>(id);
        // Starts as true so that a getter which returned success without writing would be noticed.
        // The 77 below serves the same end.
        bool flag = true;
        ASSERT_TRUE(QVBrowserGetBoolProperty(m_browser, property, flag));
        EXPECT_FALSE(flag);
        EXPECT_EQ(StringProperty(property), "");
        EXPECT_TRUE(QVBrowserSetBoolProperty(m_browser, property, true));
    }
    for (int32_t id = 0; id <= 18; ++id) {
        int32_t number = 77;
        ASSERT_TRUE(
            QVBrowserGetIntegerProperty(m_browser, static_cast<QVBrowserProperty>(id), number));
        EXPECT_EQ(number, 0);
    }
    // Read-only properties ignore a store.
    ASSERT_TRUE(QVBrowserSetStringProperty(m_browser, kQVBrowserPropertyUrl, "test:ok/x"));
    ASSERT_TRUE(QVBrowserSetBoolProperty(m_browser, kQVBrowserPropertyIsSecure, true));
    bool secure = true;
    ASSERT_TRUE(QVBrowserGetBoolProperty(m_browser, kQVBrowserPropertyIsSecure, secure));
    EXPECT_FALSE(secure);

    struct Case {
        QVBrowserProperty property;
        bool initial;
    };
    const Case flags[] = {{kQVBrowserPropertyAllowNewWindows, false},
                          {kQVBrowserPropertyEnableContextMenu, true},
                          {kQVBrowserPropertyAllowUserInteraction, true},
                          {kQVBrowserPropertyVerticalScrollbarEnabled, true},
                          {kQVBrowserPropertyHorizontalScrollbarEnabled, true}};
    for (const Case& c : flags) {
        SCOPED_TRACE(c.property);
        // Starts as the opposite of the expected value, so the first check passes only if the
        // getter wrote to it. The flag is then turned over and read back.
        bool value = !c.initial;
        ASSERT_TRUE(QVBrowserGetBoolProperty(m_browser, c.property, value));
        EXPECT_EQ(value, c.initial);
        ASSERT_TRUE(QVBrowserSetBoolProperty(m_browser, c.property, !c.initial));
        ASSERT_TRUE(QVBrowserGetBoolProperty(m_browser, c.property, value));
        EXPECT_EQ(value, !c.initial);
    }
    // The third number is the right edge and not a width: it reads back as 301 although the left
    // edge is 1.
    QVBrowserRect rect{1, 2, 301, 202}, read{};
    EXPECT_TRUE(QVBrowserSetRect(m_browser, rect));
    EXPECT_TRUE(QVBrowserGetRect(m_browser, read));
    EXPECT_EQ(read.right, 301);
#if defined(_WIN32)
    // The engine browser's own window.
    EXPECT_NE(QVBrowserGetNativeLayer(m_browser), nullptr);
#else
    EXPECT_EQ(QVBrowserGetNativeLayer(m_browser), nullptr);
#endif
}

TEST_F(BrowserClientTest, ScriptsAnswerAsTextOrFail) {
    struct Case {
        const char* script;
        bool answered;
        const char* text;
    };
    const Case cases[] = {{"5", true, "5"}, {"abc", true, "abc"}, {"fail", false, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        // Starts as null and may stay so for a script that fails. A result that was set belongs to
        // the caller and is freed after the comparison.
        char* result = nullptr;
        EXPECT_EQ(QVBrowserEvaluateJavaScript(m_browser, c.script, result), c.answered);
        if (result != nullptr) {
            EXPECT_EQ(std::string(result), c.text);
            QVMemoryDeallocate(result);
        }
    }
}

TEST_F(BrowserClientTest, HandlerNamesSplitAtLineFeedsAndCallsArriveTyped) {
    ASSERT_TRUE(QVBrowserSetStringProperty(m_browser, kQVBrowserPropertyJavaScriptHandlers,
                                           "first\nsecond\n"));
    EXPECT_EQ(StringProperty(kQVBrowserPropertyJavaScriptHandlers), "first\nsecond\n");
    // The line feed separates names and does not end them, so the trailing one leaves an empty
    // third name. An empty property is different: it gives no names at all, as the end of this
    // test checks.
    std::vector<std::string> expected = {"first", "second", ""};
    EXPECT_EQ(m_engine->GetBrowser(1)->GetHandlerNames(), expected);

    using Value = QVWebEngineValue;
    Value dictionary;
    dictionary.type = Value::Type::kDictionary;
    dictionary.dictionary.emplace_back("k", Value::Int(4));
    // The four arguments must arrive in this order with their types kept: boolean, double,
    // dictionary, list. RecordCall takes 2.5 and the dictionary's 4 from them.
    EXPECT_TRUE(m_engine->CallHandler(
        1, "second",
        {Value::Bool(true), Value::Double(2.5), dictionary, Value::List({Value::String("s")})}));
    // A value without a counterpart drops the call; an unknown name is never called.
    EXPECT_TRUE(m_engine->CallHandler(1, "first", {Value::Int(1), Value::List({Value()})}));
    // The engine looks the name up among the registered ones and turns this call down itself, so
    // it never gets as far as the client.
    EXPECT_FALSE(m_engine->CallHandler(1, "third", {}));
    Deliver();
    // Two calls were accepted and one arrives: the value without a type sits inside a list in the
    // call to "first", and that is enough to drop the whole call.
    ASSERT_EQ(m_calls.size(), 1u);
    EXPECT_EQ(m_calls[0].name, "second");
    std::vector<QVBrowserValueType> types = {kQVBrowserValueTypeBoolean, kQVBrowserValueTypeDouble,
                                             kQVBrowserValueTypeDictionary,
                                             kQVBrowserValueTypeList};
    EXPECT_EQ(m_calls[0].types, types);
    EXPECT_EQ(m_calls[0].real, 2.5);
    EXPECT_EQ(m_calls[0].nested, 4);

    ASSERT_TRUE(QVBrowserSetStringProperty(m_browser, kQVBrowserPropertyJavaScriptHandlers, ""));
    EXPECT_EQ(StringProperty(kQVBrowserPropertyJavaScriptHandlers), "");
    EXPECT_TRUE(m_engine->GetBrowser(1)->GetHandlerNames().empty());
}

// The messages go straight into the client, past the name check on the engine's script side, so
// the client has to check names and arguments on its own. A message holds the handler's name first
// and the list of its arguments second.
TEST_F(BrowserClientTest, ForgedHandlerCallsReachOnlyRegisteredNames) {
    ASSERT_TRUE(
        QVBrowserSetStringProperty(m_browser, kQVBrowserPropertyJavaScriptHandlers, "save\nlog"));
    using Value = QVWebEngineValue;
    std::shared_ptr<QVWebEngineBrowser> engine_browser = Own()->GetEngineBrowser();
    ASSERT_NE(engine_browser, nullptr);
    // What a page's script side might send, straight to the client.
    struct Case {
        const char* name;
        std::vector<Value> arguments;
        // Tells whether the client recognised the kind of message, not whether a handler ran. An
        // unknown name, an unusable value or a missing list is still handled, only without a call;
        // a message of another name is left alone.
        bool handled;
        const char* called;
    };
    const Case cases[] = {
        {"cefbrowser_js_handler",
         {Value::String("log"), Value::List({Value::Int(1)})},
         true,
         "log"},
        {"cefbrowser_js_handler", {Value::String("steal"), Value::List({})}, true, nullptr},
        {"cefbrowser_js_handler", {Value::String("save"), Value::List({Value()})}, true, nullptr},
        {"cefbrowser_js_handler", {Value::String("save")}, true, nullptr},
        {"cefbrowser_other", {Value::String("save"), Value::List({})}, false, nullptr},
    };
    for (const Case& c : cases) {
        // Reads the first argument, so each case needs at least one.
        SCOPED_TRACE(std::string(c.name) + " " + c.arguments[0].string_value);
        m_calls.clear();
        QVWebEngineProcessMessage message{c.name, c.arguments};
        EXPECT_EQ(Own()->GetClient()->OnProcessMessageReceived(*engine_browser, message),
                  c.handled);
        // Calls are queued for the run loop, so an empty m_calls proves something only after
        // delivery.
        Deliver();
        if (c.called == nullptr) {
            EXPECT_TRUE(m_calls.empty());
        } else {
            ASSERT_EQ(m_calls.size(), 1u);
            EXPECT_EQ(m_calls[0].name, c.called);
        }
    }
}

// A script's answer may come after its request was given up. The client numbers its requests and
// takes an answer that bears the current number, or one that bears none.
TEST_F(BrowserClientTest, AnAnswerForAnotherRequestIsIgnored) {
    using Value = QVWebEngineValue;
    std::shared_ptr<QVWebEngineBrowser> engine_browser = Own()->GetEngineBrowser();
    ASSERT_NE(engine_browser, nullptr);
    QVCefClient& client = *Own()->GetClient();
    // Builds a result message: a success flag, the text, and after them the request's identifier
    // when one is given.
    auto answer = [](const char* text, std::vector<Value> identifier) {
        QVWebEngineProcessMessage message{"cefbrowser_result",
                                          {Value::Bool(true), Value::String(text)}};
        message.arguments.insert(message.arguments.end(), identifier.begin(), identifier.end());
        return message;
    };
    struct Case {
        const char* label;
        // Relative to the request waited for; none for an answer without an identifier.
        std::vector<int32_t> offsets;
        bool taken;
    };
    const Case cases[] = {
        {"the request's own", {0}, true},
        {"an earlier request's", {-1}, false},
        {"a later request's", {1}, false},
        {"no identifier: the latest request's", {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Forgets the previous result and gives the number of the request now waited for. With
        // request n, the offset -1 makes an answer for n - 1, which must not be taken.
        int32_t request = client.ClearResult();
        std::vector<Value> identifier;
        for (int32_t offset : c.offsets)
            identifier.push_back(Value::Int(request + offset));
        // True for ignored answers too: the message is consumed either way, and whether it counted
        // shows in the result below.
        EXPECT_TRUE(client.OnProcessMessageReceived(*engine_browser, answer("late", identifier)));
        std::string text;
        // False means that no answer has been taken for the current request. The text is compared
        // only when one was.
        EXPECT_EQ(QVCefResultToText(client, text), c.taken);
        if (c.taken) {
            EXPECT_EQ(text, "late");
        }
    }
    // A second answer to the same request does not replace the first.
    int32_t request = client.ClearResult();
    EXPECT_TRUE(
        client.OnProcessMessageReceived(*engine_browser, answer("first", {Value::Int(request)})));
    EXPECT_TRUE(
        client.OnProcessMessageReceived(*engine_browser, answer("second", {Value::Int(request)})));
    std::string text;
    EXPECT_TRUE(QVCefResultToText(client, text));
    EXPECT_EQ(text, "first");
    // A script still answers after all this.
    char* result = nullptr;
    ASSERT_TRUE(QVBrowserEvaluateJavaScript(m_browser, "7", result));
    EXPECT_EQ(std::string(result), "7");
    QVMemoryDeallocate(result);
}

// The flush makes the engine raise the events, but the run loop has not handed them on when the
// browser is released. Running it afterwards must find nobody to tell. The engine itself is still
// there, because the factory table keeps it.
TEST_F(BrowserClientTest, EventsStillQueuedDieWithTheBrowser) {
    ASSERT_TRUE(QVBrowserGoToURL(m_browser, "test:ok/late"));
    m_engine->Flush();
    QVBrowserRelease(m_browser);
    m_browser = nullptr;
    Deliver();
    EXPECT_TRUE(m_events.empty());
}

TEST_F(BrowserClientTest, UsersAreCountedAndTheCacheFolderGoesWithTheFactory) {
    QVCefEngineState& state = Own()->GetState();
    // The browser object and its engine browser.
    EXPECT_EQ(state.users.load(), 2u);
    EXPECT_TRUE(state.ready.load());
    // A copy, because the path is still needed after the factory and its state have been let go.
    std::string folder = state.cache_folder;
    // Searching backwards from position 0 can match only at the start, so this tests that the
    // folder's name begins with "scoped_dir".
    EXPECT_NE(std::filesystem::path(folder).filename().string().rfind("scoped_dir", 0),
              std::string::npos);
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    const std::vector<std::string>& switches = m_engine->GetSettings().switches;
    EXPECT_NE(std::find(switches.begin(), switches.end(), "enable-media-stream"), switches.end());

    // This shared reference keeps the state alive past the factory, so that its flags can be read
    // after the library has ended. It must be taken while the factory still exists.
    std::shared_ptr<QVCefEngineState> kept =
        static_cast<QVCefBrowserFactory*>(m_factory)->GetState();
    QVBrowserRelease(m_browser);
    m_browser = nullptr;
    // The table's reference still holds the factory: the engine runs, unused.
    m_engine->Flush();
    EXPECT_EQ(kept->users.load(), 0u);
    EXPECT_FALSE(kept->ready.load());
    EXPECT_TRUE(kept->initialised.load());
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    // Drops the table's reference and with it the factory: the engine shuts down and its cache
    // folder is deleted. m_engine must not be used after this. TearDown calls the same function
    // again, so a second call has to be harmless.
    QVBrowserLibraryFinalize();
    EXPECT_FALSE(kept->initialised.load());
    EXPECT_FALSE(std::filesystem::exists(folder));
}

// Given to the library as its wait function; false tells a waiting creation to give up instead of
// going on.
bool RefuseToWait() {
    return false;
}

TEST_F(BrowserClientTest, CreateGivesUpWhenTheHostStopsWaiting) {
    // While browsers are held back the engine does not deliver the new one, so creation has to
    // wait and comes to the wait function.
    m_engine->HoldBrowsers(true);
    QVBrowserLibrarySetWaitFunction(RefuseToWait);
    QVBrowserRef browser = nullptr;
    EXPECT_FALSE(QVBrowserFactoryCreateBrowser(m_factory, nullptr, &m_view, browser));
    EXPECT_EQ(browser, nullptr);
    // The function is set for the whole library and not for one browser, so it is taken back here
    // before anything else waits.
    QVBrowserLibrarySetWaitFunction(nullptr);
    m_engine->HoldBrowsers(false);
    // A null parent view makes nothing.
    EXPECT_FALSE(QVBrowserFactoryCreateBrowser(m_factory, nullptr, nullptr, browser));
    // Still the fixture's browser object and its engine browser: the two failed creations must not
    // leave a user counted, or the count could not fall to zero later.
    EXPECT_EQ(Own()->GetState().users.load(), 2u);
}

}  // namespace
