// The browser library's object model, factory table, handlers, navigation requests and run-loop
// actions, over a browser and factories of the test's own.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "browser/browser.h"
#include "browser/browser_list.h"
#include "browser/library_private.h"
#include "foundation/memory_testing.h"
#include "foundation/value.h"

namespace {

// A browser that only counts: every command succeeds and nothing is shown.
class TestBrowser : public QVBrowser {
public:
    // The flag is optional. When given, it is written by the destructor, so it must outlive the
    // last reference to the browser.
    explicit TestBrowser(bool* destroyed = nullptr) : m_destroyed(destroyed) {}
    ~TestBrowser() override {
        if (m_destroyed != nullptr) *m_destroyed = true;
    }
    void* GetNativeLayer() override { return nullptr; }
    bool GetRect(QVBrowserRect& r_rect) override {
        r_rect = m_rect;
        return true;
    }
    bool SetRect(const QVBrowserRect& rect) override {
        m_rect = rect;
        return true;
    }
    bool GetBoolProperty(QVBrowserProperty, bool& r_value) override {
        r_value = true;
        return true;
    }
    bool SetBoolProperty(QVBrowserProperty, bool) override { return true; }
    // Hands out a fresh clone rather than the literal, because the receiver is expected to free
    // what it gets.
    bool GetStringProperty(QVBrowserProperty, char*& r_value) override {
        return QVBrowserCStringClone("text", r_value);
    }
    bool SetStringProperty(QVBrowserProperty, const char*) override { return true; }
    bool GetIntegerProperty(QVBrowserProperty, int32_t& r_value) override {
        r_value = 7;
        return true;
    }
    bool SetIntegerProperty(QVBrowserProperty, int32_t) override { return true; }
    bool GoBack() override { return true; }
    bool GoForward() override { return true; }
    bool GoToURL(const char*) override { return true; }
    bool LoadHTMLText(const char*, const char*) override { return true; }
    bool StopLoading() override { return true; }
    bool Reload() override { return true; }
    bool EvaluateJavaScript(const char*, char*& r_result) override {
        return QVBrowserCStringClone("1", r_result);
    }

private:
    bool* m_destroyed;
    QVBrowserRect m_rect{};
};

class TestFactory : public QVBrowserFactory {
public:
    explicit TestFactory(bool* destroyed) : m_destroyed(destroyed) {}
    ~TestFactory() override {
        if (m_destroyed != nullptr) *m_destroyed = true;
    }
    // Refuses a null parent view and leaves r_browser unwritten, which gives the tests a creation
    // that fails although the factory itself is valid.
    bool CreateBrowser(void*, void* parent_view, QVBrowser*& r_browser) override {
        if (parent_view == nullptr) return false;
        r_browser = new TestBrowser();
        return true;
    }

private:
    bool* m_destroyed;
};

// Counts attempts by both creation functions below, the failing one included.
int g_creations = 0;
bool g_factory_destroyed = false;

// Each call makes a new factory, so getting the same pointer twice means that the library kept the
// first one in its table.
bool CreateWorking(QVBrowserFactory*& r_factory) {
    g_creations += 1;
    r_factory = new TestFactory(&g_factory_destroyed);
    return true;
}

bool CreateFailing(QVBrowserFactory*&) {
    g_creations += 1;
    return false;
}

class BrowserLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QVInitialize());
        g_creations = 0;
        g_factory_destroyed = false;
        // The order matters: a default search meets the failing row before the working one and has
        // to go on past it. "Bare" has neither an instance nor a way to make one, and the row with
        // a null id ends the table. Refilling the rows for each test also clears any instance left
        // from the one before.
        m_rows = {{"Broken", nullptr, CreateFailing},
                  {"Working", nullptr, CreateWorking},
                  {"Bare", nullptr, nullptr},
                  {nullptr, nullptr, nullptr}};
        // The library works on this storage directly and writes created instances into the rows,
        // so the vector must not be resized while its table is installed.
        QVBrowserLibrarySetFactoryTable(m_rows.data());
    }
    void TearDown() override {
        // Runs while the table is still installed, since finalising is what clears the instances
        // held in its rows. Taking the table away first would leave it no rows to work on.
        QVBrowserLibraryFinalize();
        QVBrowserLibrarySetFactoryTable(nullptr);
        QVFinalize();
    }
    std::vector<QVBrowserFactoryRow> m_rows;
};

TEST_F(BrowserLibraryTest, FactoryIdsChooseRowsAsTheTableSays) {
    struct Case {
        const char* id;
        bool found;
    };
    // Null, the empty string and "default" in any case mean the first row that works. Any other id
    // must match a whole row name, ignoring case, so "Workin" finds nothing. A named row that
    // cannot give a factory is a failure too: "Broken" does not fall through to the working row.
    const Case cases[] = {
        {"Default", true}, {"", true},        {nullptr, true},    {"DEFAULT", true},
        {"working", true}, {"WORKING", true}, {"unknown", false}, {"Broken", false},
        {"bare", false},   {"Workin", false},
    };
    QVBrowserFactory* first = nullptr;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id != nullptr ? c.id : "(null)");
        // Reset for each case, so a failed lookup that wrote a pointer would be noticed.
        QVBrowserFactory* factory = nullptr;
        EXPECT_EQ(QVBrowserFactoryGet(c.id, factory), c.found);
        if (!c.found) {
            EXPECT_EQ(factory, nullptr);
            continue;
        }
        // The first factory found becomes the measure for the rest: every id that succeeds has to
        // lead to this same object.
        if (first == nullptr) first = factory;
        EXPECT_EQ(factory, first);
    }
    // The working row is made once; the broken one is asked each time a search passes it.
    EXPECT_EQ(m_rows[1].instance, first);
    // A lower bound, because how often the failing row is asked depends on the searches: the first
    // default lookup alone makes one failing and one successful attempt.
    EXPECT_GE(g_creations, 2);
}

TEST_F(BrowserLibraryTest, NoTableAndNoWorkingRowGiveNothing) {
    QVBrowserFactory* factory = nullptr;
    QVBrowserLibrarySetFactoryTable(nullptr);
    EXPECT_FALSE(QVBrowserFactoryGet(nullptr, factory));
    std::vector<QVBrowserFactoryRow> rows = {{"Broken", nullptr, CreateFailing},
                                             {nullptr, nullptr, nullptr}};
    QVBrowserLibrarySetFactoryTable(rows.data());
    // The one real row fails and the next has a null id, so the search ends without a result.
    EXPECT_FALSE(QVBrowserFactoryGet("default", factory));
    EXPECT_EQ(factory, nullptr);
    // The other table is a local vector about to be destroyed, and TearDown finalises the library
    // through whichever table is installed. Without this line it would walk freed rows.
    QVBrowserLibrarySetFactoryTable(m_rows.data());
}

TEST_F(BrowserLibraryTest, AFactoryOutlivesTheLibraryWhileItsBrowsersLive) {
    QVBrowserFactory* factory = nullptr;
    ASSERT_TRUE(QVBrowserFactoryGet("Working", factory));
    QVBrowserRef browser = nullptr;
    // Just its address is used, as a parent view that is not null.
    int view = 0;
    // The factory is valid here; the refusal comes from TestFactory because the parent view is
    // null.
    EXPECT_FALSE(QVBrowserFactoryCreateBrowser(factory, nullptr, nullptr, browser));
    EXPECT_EQ(browser, nullptr);
    EXPECT_FALSE(QVBrowserFactoryCreateBrowser(nullptr, nullptr, &view, browser));
    ASSERT_TRUE(QVBrowserFactoryCreateBrowser(factory, nullptr, &view, browser));
    // Drops the library's hold on the factory and clears the row, but the live browser still holds
    // a reference, so the factory's destructor has not run. TearDown finalises once more, so a
    // second call must be harmless.
    QVBrowserLibraryFinalize();
    EXPECT_EQ(m_rows[1].instance, nullptr);
    EXPECT_FALSE(g_factory_destroyed);
    // The last browser takes the last reference to its factory with it.
    QVBrowserRelease(browser);
    EXPECT_TRUE(g_factory_destroyed);
}

TEST_F(BrowserLibraryTest, NullObjectsAreRefused) {
    bool flag = false;
    char* text = nullptr;
    int32_t number = 0;
    // Given known values so that the final check can show that the refused getter did not write to
    // it.
    QVBrowserRect rect{1, 2, 3, 4};
    EXPECT_EQ(QVBrowserRetain(nullptr), nullptr);
    QVBrowserRelease(nullptr);
    EXPECT_EQ(QVBrowserGetNativeLayer(nullptr), nullptr);
    EXPECT_FALSE(QVBrowserGetBoolProperty(nullptr, kQVBrowserPropertyIsSecure, flag));
    EXPECT_FALSE(QVBrowserSetBoolProperty(nullptr, kQVBrowserPropertyIsSecure, true));
    EXPECT_FALSE(QVBrowserGetStringProperty(nullptr, kQVBrowserPropertyUrl, text));
    EXPECT_FALSE(QVBrowserSetStringProperty(nullptr, kQVBrowserPropertyUrl, "x"));
    EXPECT_FALSE(QVBrowserGetIntegerProperty(nullptr, kQVBrowserPropertyDataDetectorTypes, number));
    EXPECT_FALSE(QVBrowserSetIntegerProperty(nullptr, kQVBrowserPropertyDataDetectorTypes, 1));
    EXPECT_FALSE(QVBrowserGoBack(nullptr));
    EXPECT_FALSE(QVBrowserGoForward(nullptr));
    EXPECT_FALSE(QVBrowserStopLoading(nullptr));
    EXPECT_FALSE(QVBrowserReload(nullptr));
    EXPECT_FALSE(QVBrowserGoToURL(nullptr, "test:ok/a"));
    EXPECT_FALSE(QVBrowserLoadHTMLText(nullptr, "", ""));
    EXPECT_FALSE(QVBrowserEvaluateJavaScript(nullptr, "1", text));
    EXPECT_FALSE(QVBrowserGetRect(nullptr, rect));
    EXPECT_FALSE(QVBrowserSetRect(nullptr, rect));
    EXPECT_FALSE(QVBrowserSetNavigationHandler(nullptr, nullptr, nullptr));
    EXPECT_FALSE(QVBrowserSetNavigationRequestHandler(nullptr, nullptr, nullptr));
    EXPECT_FALSE(QVBrowserSetJavaScriptHandler(nullptr, nullptr, nullptr));
    EXPECT_FALSE(QVBrowserSetProgressHandler(nullptr, nullptr, nullptr));
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(rect.left, 1);
}

// One recorded call. The texts are owned strings, so the later comparison is by content and does
// not depend on the callback's pointers staying valid.
struct Event {
    QVBrowserNavigationEventType type;
    QVBrowserNavigationState state;
    bool in_frame;
    std::string url;
    std::string error;  // "(none)" for a null error
};

// The context must be the vector to append to. A null error becomes "(none)", which keeps it
// distinct from an empty message; the url has to be non-null because it is turned into a string
// directly.
void RecordEvent(void* context, QVBrowserRef, QVBrowserNavigationEventType type,
                 QVBrowserNavigationState state, bool in_frame, const char* url,
                 const char* error) {
    static_cast<std::vector<Event>*>(context)->push_back(
        {type, state, in_frame, url, error != nullptr ? error : "(none)"});
}

TEST_F(BrowserLibraryTest, EachNavigationEventReachesItsHandlerWithItsTypeAndState) {
    TestBrowser* browser = new TestBrowser();
    std::vector<Event> events;
    ASSERT_TRUE(QVBrowserSetNavigationHandler(browser, RecordEvent, &events));
    // Each of the seven notifications carries its own letter as url, so a swapped or lost one
    // shows up in the comparison. The frame flag is true for the last four, which shows that it is
    // passed on and not fixed.
    browser->OnNavigationBegin(false, "a");
    browser->OnNavigationComplete(false, "b");
    browser->OnNavigationFailed(false, "c", "bad");
    browser->OnDocumentLoadBegin(true, "d");
    browser->OnDocumentLoadComplete(true, "e");
    browser->OnDocumentLoadFailed(true, "f", "worse");
    // Reported as a navigation event with the state Unhandled, not as a document load, even though
    // it concerns a frame.
    browser->OnNavigationRequestUnhandled(true, "g");
    const Event expected[] = {
        {kQVBrowserNavigationEventTypeNavigate, kQVBrowserNavigationStateBegin, false, "a",
         "(none)"},
        {kQVBrowserNavigationEventTypeNavigate, kQVBrowserNavigationStateComplete, false, "b",
         "(none)"},
        {kQVBrowserNavigationEventTypeNavigate, kQVBrowserNavigationStateFailed, false, "c", "bad"},
        {kQVBrowserNavigationEventTypeDocumentLoad, kQVBrowserNavigationStateBegin, true, "d",
         "(none)"},
        {kQVBrowserNavigationEventTypeDocumentLoad, kQVBrowserNavigationStateComplete, true, "e",
         "(none)"},
        {kQVBrowserNavigationEventTypeDocumentLoad, kQVBrowserNavigationStateFailed, true, "f",
         "worse"},
        {kQVBrowserNavigationEventTypeNavigate, kQVBrowserNavigationStateUnhandled, true, "g",
         "(none)"},
    };
    // Fatal on purpose: the loop indexes both sequences by the number of recorded events.
    ASSERT_EQ(events.size(), std::size(expected));
    for (size_t index = 0; index < events.size(); ++index) {
        SCOPED_TRACE(expected[index].url);
        EXPECT_EQ(events[index].type, expected[index].type);
        EXPECT_EQ(events[index].state, expected[index].state);
        EXPECT_EQ(events[index].in_frame, expected[index].in_frame);
        EXPECT_EQ(events[index].url, expected[index].url);
        EXPECT_EQ(events[index].error, expected[index].error);
    }

    // A null callback clears the handler: the next event reaches nobody.
    ASSERT_TRUE(QVBrowserSetNavigationHandler(browser, nullptr, &events));
    browser->OnNavigationBegin(false, "after");
    EXPECT_EQ(events.size(), std::size(expected));
    QVBrowserRelease(browser);
}

void CountCall(void* context, QVBrowserRef, const char*, QVBrowserListRef) {
    *static_cast<int*>(context) += 1;
}

// Adds the value itself instead of counting calls, so a total of 40 after one report of 40 proves
// that the number arrived intact and once.
void CountProgress(void* context, QVBrowserRef, const char*, uint32_t progress) {
    *static_cast<int*>(context) += static_cast<int>(progress);
}

// Counts as well as refusing, because the answer false alone looks the same as having no handler
// at all.
bool Refuse(void* context, QVBrowserRef, QVBrowserNavigationRequestRef) {
    *static_cast<int*>(context) += 1;
    return false;
}

bool Accept(void*, QVBrowserRef, QVBrowserNavigationRequestRef) {
    return true;
}

// Counts each answer separately, so a test can tell that a call reached the right override.
class TestRequest : public QVBrowserNavigationRequest {
public:
    using QVBrowserNavigationRequest::QVBrowserNavigationRequest;
    void Continue() override { continued += 1; }
    void Cancel() override { cancelled += 1; }
    int continued = 0;
    int cancelled = 0;
};

TEST_F(BrowserLibraryTest, OtherHandlersPassTheirArgumentsOn) {
    TestBrowser* browser = new TestBrowser();
    int calls = 0, progress = 0, asked = 0;
    TestRequest* request = new TestRequest("http://a/", true, kQVBrowserNavigationTypeReload);
    // Without a handler a request is not taken.
    EXPECT_FALSE(browser->OnNavigationRequest(request));
    ASSERT_TRUE(QVBrowserSetNavigationRequestHandler(browser, Refuse, &asked));
    EXPECT_FALSE(browser->OnNavigationRequest(request));
    ASSERT_TRUE(QVBrowserSetNavigationRequestHandler(browser, Accept, nullptr));
    EXPECT_TRUE(browser->OnNavigationRequest(request));
    // Of the three offers, the first had no handler, the second reached Refuse and the third went
    // to Accept, which had replaced it. So Refuse was asked exactly once.
    EXPECT_EQ(asked, 1);
    ASSERT_TRUE(QVBrowserSetJavaScriptHandler(browser, CountCall, &calls));
    ASSERT_TRUE(QVBrowserSetProgressHandler(browser, CountProgress, &progress));
    browser->OnJavaScriptCall("h", nullptr);
    browser->OnProgressChanged("u", 40);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(progress, 40);
    // Offering the request to the browser did not use up the test's reference, so it is released
    // here.
    request->Release();
    QVBrowserRelease(browser);
}

// A navigation record whose end is seen.
class WatchedHandler : public QVBrowserNavigationHandler {
public:
    // Registers RecordEvent with a null context, which that callback would dereference. Such a
    // handler serves for watching its lifetime, and no navigation event may be sent through it.
    WatchedHandler(bool* destroyed) : QVBrowserNavigationHandler(RecordEvent, nullptr) {
        m_destroyed = destroyed;
    }
    ~WatchedHandler() override { *m_destroyed = true; }

private:
    bool* m_destroyed;
};

TEST_F(BrowserLibraryTest, TheLastReleaseDestroysTheBrowserAndItsHandlers) {
    bool browser_gone = false, handler_gone = false;
    TestBrowser* browser = new TestBrowser(&browser_gone);
    WatchedHandler* handler = new WatchedHandler(&handler_gone);
    // The browser takes a reference of its own: the count goes from 1 to 2 here and back to 1 with
    // the release below. That is why the handler can still be read afterwards.
    browser->SetNavigationHandler(handler);
    handler->Release();
    EXPECT_EQ(handler->GetReferenceCount(), 1u);
    // Retaining returns the same pointer and makes two references, so the first release below must
    // leave the browser alive and the second must destroy it together with its handler.
    EXPECT_EQ(QVBrowserRetain(browser), browser);
    QVBrowserRelease(browser);
    EXPECT_FALSE(browser_gone);
    QVBrowserRelease(browser);
    EXPECT_TRUE(browser_gone);
    EXPECT_TRUE(handler_gone);
}

TEST_F(BrowserLibraryTest, NavigationRequestsCopyTheirURL) {
    // A marker that is compared and never dereferenced. Finding it unchanged shows that a refused
    // call leaves the output alone instead of setting it to null.
    char* url = reinterpret_cast<char*>(0x1);
    int32_t type = -1;
    bool in_frame = false;
    EXPECT_FALSE(QVBrowserNavigationRequestGetURL(nullptr, url));
    EXPECT_EQ(url, reinterpret_cast<char*>(0x1));
    EXPECT_FALSE(QVBrowserNavigationRequestGetNavigationType(nullptr, type));
    EXPECT_FALSE(QVBrowserNavigationRequestIsFrame(nullptr, in_frame));
    EXPECT_FALSE(QVBrowserNavigationRequestContinue(nullptr));
    EXPECT_FALSE(QVBrowserNavigationRequestCancel(nullptr));
    EXPECT_EQ(QVBrowserNavigationRequestRetain(nullptr), nullptr);

    TestRequest* request = new TestRequest("http://a/b", true, kQVBrowserNavigationTypeSubmitForm);
    ASSERT_TRUE(QVBrowserNavigationRequestGetURL(request, url));
    EXPECT_STREQ(url, "http://a/b");
    // A different address means that the caller has its own copy, which can be freed without
    // touching the text inside the request.
    EXPECT_NE(url, request->GetURL());
    QVMemoryDeallocate(url);
    ASSERT_TRUE(QVBrowserNavigationRequestGetNavigationType(request, type));
    EXPECT_EQ(type, kQVBrowserNavigationTypeSubmitForm);
    ASSERT_TRUE(QVBrowserNavigationRequestIsFrame(request, in_frame));
    EXPECT_TRUE(in_frame);
    EXPECT_TRUE(QVBrowserNavigationRequestContinue(request));
    // Accepted even after Continue: the call passes straight on to the object, and any rule about
    // answering once is left to the request's own class.
    EXPECT_TRUE(QVBrowserNavigationRequestCancel(request));
    EXPECT_EQ(request->continued, 1);
    EXPECT_EQ(request->cancelled, 1);
    QVBrowserNavigationRequestRelease(request);
}

TEST_F(BrowserLibraryTest, HandlerRecordsThatCannotBeMadeFailTheSetter) {
    TestBrowser* browser = new TestBrowser();
    // Turned on after the browser is built, so the handler record is what cannot be allocated.
    QVMemoryFailAllocation(1, true);
    bool set = QVBrowserSetNavigationHandler(browser, RecordEvent, nullptr);
    QVMemoryFailAllocation(0, false);
    EXPECT_FALSE(set);
    // The failed setter left no handler behind.
    EXPECT_EQ(browser->GetNavigationHandler(), nullptr);
    QVBrowserRelease(browser);
}

// ---- Run-loop actions -----------------------------------------------------------------------

struct Action {
    // How often the callback has run with this object as its context.
    int runs = 0;
    // Makes the callback remove its own registration while a run is in progress.
    bool remove_itself = false;
};

// An action is known by its function together with its context, so several Action objects can
// share this function, and removal has to name the same pair that was added.
void RunAction(void* context) {
    Action* action = static_cast<Action*>(context);
    action->runs += 1;
    if (action->remove_itself) QVBrowserLibraryRemoveRunloopAction(RunAction, context);
}

int g_frees = 0;

// Counts blocks given back, which is how the test sees when a record is really freed. It uses
// std::free, so it fits blocks that come from a malloc-based allocator.
void CountingDeallocate(void* block) {
    g_frees += 1;
    std::free(block);
}

TEST_F(BrowserLibraryTest, RunloopActionsCountTheirUsesAndGoAfterTheirRun) {
    QVBrowserRunloopCallback run = nullptr;
    // Not null at first, so the check below proves that the call wrote the null context.
    void* context = reinterpret_cast<void*>(0x1);
    ASSERT_TRUE(QVBrowserLibraryGetRunloopCallback(run, context));
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(context, nullptr);
    run(nullptr);  // nothing registered

    g_frees = 0;
    QVBrowserLibrarySetDeallocator(CountingDeallocate);
    Action twice, once;
    // Adding the same pair twice keeps one record with two uses, so a run calls it once:
    // twice.runs is 1 after the first run, not 2.
    ASSERT_TRUE(QVBrowserLibraryAddRunloopAction(RunAction, &twice));
    ASSERT_TRUE(QVBrowserLibraryAddRunloopAction(RunAction, &twice));
    ASSERT_TRUE(QVBrowserLibraryAddRunloopAction(RunAction, &once));
    run(nullptr);
    EXPECT_EQ(twice.runs, 1);
    EXPECT_EQ(once.runs, 1);
    // One of two uses gone: it still runs.
    QVBrowserLibraryRemoveRunloopAction(RunAction, &twice);
    run(nullptr);
    EXPECT_EQ(twice.runs, 2);
    EXPECT_EQ(g_frees, 0);
    // Removed outside a run: freed at once.
    QVBrowserLibraryRemoveRunloopAction(RunAction, &twice);
    EXPECT_EQ(g_frees, 1);

    // Removed inside its own run: marked, never called again, freed by the next run.
    once.remove_itself = true;
    // This is the third run for once, and it removes itself in the middle of it. The record cannot
    // be freed while the run is still passing over it, so the count of frees stays at 1.
    run(nullptr);
    EXPECT_EQ(once.runs, 3);
    EXPECT_EQ(g_frees, 1);
    // The marked record is skipped, leaving once.runs at 3, and freed, which brings the frees to
    // 2: one record for each distinct action.
    run(nullptr);
    EXPECT_EQ(once.runs, 3);
    EXPECT_EQ(g_frees, 2);
    EXPECT_EQ(twice.runs, 2);
    // This fixture's TearDown does not reset the hooks, so each test that sets one has to put the
    // default back itself.
    QVBrowserLibrarySetDeallocator(nullptr);
}

bool FailingAllocate(size_t, void*&) {
    return false;
}

TEST_F(BrowserLibraryTest, AnActionThatCannotBeRecordedIsRefused) {
    QVBrowserLibrarySetAllocator(FailingAllocate);
    Action action;
    EXPECT_FALSE(QVBrowserLibraryAddRunloopAction(RunAction, &action));
    // Restored before anything else is called, so the refused registration is the one step that
    // meets the failing allocator.
    QVBrowserLibrarySetAllocator(nullptr);
    QVBrowserRunloopCallback run = nullptr;
    void* context = nullptr;
    ASSERT_TRUE(QVBrowserLibraryGetRunloopCallback(run, context));
    // Running the loop shows that the refused action was not left registered in part.
    run(nullptr);
    EXPECT_EQ(action.runs, 0);
}

int g_waits = 0;
int g_breaks = 0;

// Returns false because waiting without a hook returns true; the differing answer shows that the
// hook's own result is passed back.
bool CountWait() {
    g_waits += 1;
    return false;
}

void CountBreak() {
    g_breaks += 1;
}

TEST_F(BrowserLibraryTest, WaitsGoToTheHostsHooks) {
    g_waits = g_breaks = 0;
    // With no hooks set, waiting reports success and breaking the wait does nothing the test has
    // to undo.
    EXPECT_TRUE(QVBrowserWait());
    QVBrowserBreakWait();
    QVBrowserLibrarySetWaitFunction(CountWait);
    QVBrowserLibrarySetBreakWaitFunction(CountBreak);
    EXPECT_FALSE(QVBrowserWait());
    QVBrowserBreakWait();
    EXPECT_EQ(g_waits, 1);
    EXPECT_EQ(g_breaks, 1);
    // The hooks are shared by the whole process and TearDown leaves them alone, so later tests
    // would otherwise go on calling these counters.
    QVBrowserLibrarySetWaitFunction(nullptr);
    QVBrowserLibrarySetBreakWaitFunction(nullptr);
    EXPECT_TRUE(QVBrowserWait());
}

}  // namespace
