// The headless browser: no native view (the rectangle is kept and given to the page as its
// size, user interaction is a kept flag), and events that the engine's threads raise are queued
// and delivered on the engine thread by a run-loop action, in the order they were raised.
#include <deque>
#include <mutex>
#include <new>

#include "browser/browser_list.h"
#include "browser/cef/cef_browser.h"
#include "browser/cef/cef_client.h"
#include "browser/library_private.h"

namespace {

class QueuedBrowser : public QVCefBrowser {
public:
    // Delivery is a function and context pair: the run loop calls Deliver with this object, and
    // m_delivering records whether the registration was accepted, so Destroy removes the action
    // only if there is one.
    QueuedBrowser(std::shared_ptr<QVCefEngineState> state, void* parent_view)
        : QVCefBrowser(std::move(state)), m_parent_view(parent_view) {
        m_delivering = QVBrowserLibraryAddRunloopAction(Deliver, this);
    }

    // Records still queued here were not delivered. A record's list is a raw pointer holding one
    // reference taken in OnJavaScriptCall, so it must be released by hand.
    ~QueuedBrowser() override {
        std::lock_guard<std::mutex> guard(m_queue_lock);
        for (Record& record : m_queue) {
            if (record.list != nullptr) record.list->Release();
            // Nobody will answer it now: the engine is told at once.
            if (record.callback != nullptr) record.callback->Cancel();
        }
    }

    void Destroy() override {
        // The action goes first, with the same pair it was added with, so the run loop no longer
        // holds a pointer to a browser being torn down. Clearing the flag also stops a Deliver
        // loop from which a handler called Destroy, and makes a second Destroy skip the removal.
        if (m_delivering) QVBrowserLibraryRemoveRunloopAction(Deliver, this);
        m_delivering = false;
        QVCefBrowser::Destroy();
    }

    bool PlatformGetRect(QVBrowserRect& r_rect) override {
        r_rect = m_rect;
        return true;
    }
    bool PlatformSetRect(const QVBrowserRect& rect) override {
        m_rect = rect;
        std::shared_ptr<QVWebEngineBrowser> engine_browser = GetEngineBrowser();
        // An empty or inverted rectangle is kept but not passed on as a page size. For example
        // left 10, right 810, top 20, bottom 620 gives the page 800 by 600, while all zeros leaves
        // its size as it was.
        if (engine_browser != nullptr && rect.right > rect.left && rect.bottom > rect.top)
            engine_browser->SetSize(rect.right - rect.left, rect.bottom - rect.top);
        return true;
    }
    bool PlatformGetNativeLayer(void*&) override { return false; }
    bool PlatformGetAuthCredentials(const QVCefAuthChallenge& challenge, std::string& r_user_name,
                                    std::string& r_password) override {
        std::shared_ptr<QVCefCredentialsPrompt> prompt;
        {
            // Only the pointer is copied under the state's lock. Ask runs after it is released, so
            // a prompt that takes long does not hold up others that need the lock, and the copy
            // keeps the prompt alive meanwhile.
            std::lock_guard<std::mutex> guard(GetState().lock);
            prompt = GetState().prompt;
        }
        return prompt != nullptr && prompt->Ask(challenge, r_user_name, r_password);
    }
    bool PlatformGetAllowUserInteraction(bool& r_allow) override {
        r_allow = m_allow_user_interaction;
        return true;
    }
    bool PlatformSetAllowUserInteraction(bool allow) override {
        m_allow_user_interaction = allow;
        return true;
    }

    void OnNavigationBegin(bool in_frame, const char* url) override {
        Post(Kind::kNavigationBegin, in_frame, url, nullptr);
    }
    void OnNavigationComplete(bool in_frame, const char* url) override {
        Post(Kind::kNavigationComplete, in_frame, url, nullptr);
    }
    void OnNavigationFailed(bool in_frame, const char* url, const char* error) override {
        Post(Kind::kNavigationFailed, in_frame, url, error);
    }
    void OnDocumentLoadBegin(bool in_frame, const char* url) override {
        Post(Kind::kDocumentLoadBegin, in_frame, url, nullptr);
    }
    void OnDocumentLoadComplete(bool in_frame, const char* url) override {
        Post(Kind::kDocumentLoadComplete, in_frame, url, nullptr);
    }
    void OnDocumentLoadFailed(bool in_frame, const char* url, const char* error) override {
        Post(Kind::kDocumentLoadFailed, in_frame, url, error);
    }
    void OnNavigationRequestUnhandled(bool in_frame, const char* url) override {
        Post(Kind::kNavigationUnhandled, in_frame, url, nullptr);
    }
    bool PostAuthRequest(const QVCefAuthChallenge& challenge,
                         const std::shared_ptr<QVWebEngineAuthCallback>& callback) override {
        // False means the request was not taken. After true the callback is answered later, by
        // DeliverRecord on the engine thread or by the destructor's Cancel.
        if (callback == nullptr) return false;
        {
            std::lock_guard<std::mutex> guard(m_queue_lock);
            Record record{Kind::kAuthRequest, false, "", "", nullptr, nullptr, nullptr};
            // The challenge is copied because the caller's object, a local in
            // QVCefClient::GetAuthCredentials, is gone by the time the record is delivered.
            record.challenge = std::make_shared<QVCefAuthChallenge>(challenge);
            record.callback = callback;
            m_queue.push_back(std::move(record));
        }
        QVBrowserBreakWait();
        return true;
    }
    void OnJavaScriptCall(const char* handler, QVBrowserList* parameters) override {
        // The reference is taken before the record is queued, because the caller releases its own
        // as soon as this returns. Deliver or the destructor gives it back.
        if (parameters != nullptr) parameters->Retain();
        {
            std::lock_guard<std::mutex> guard(m_queue_lock);
            m_queue.push_back(
                {Kind::kJavaScriptCall, false, handler, "", parameters, nullptr, nullptr});
        }
        QVBrowserBreakWait();
    }

private:
    enum class Kind : uint8_t {
        kNavigationBegin,
        kNavigationComplete,
        kNavigationFailed,
        kDocumentLoadBegin,
        kDocumentLoadComplete,
        kDocumentLoadFailed,
        kNavigationUnhandled,
        kJavaScriptCall,
        kAuthRequest,
    };
    // The kind decides which fields count: list is set only for kJavaScriptCall, challenge and
    // callback only for kAuthRequest, where both are non-null. Destroying or moving a record does
    // not touch the list's reference count.
    struct Record {
        Kind kind;
        bool in_frame;
        std::string text;  // the URL, or the handler's name
        std::string error;
        QVBrowserList* list;
        std::shared_ptr<QVCefAuthChallenge> challenge;
        std::shared_ptr<QVWebEngineAuthCallback> callback;
    };

    void Post(Kind kind, bool in_frame, const char* url, const char* error) {
        {
            std::lock_guard<std::mutex> guard(m_queue_lock);
            // A null text becomes an empty string, since a std::string must not be built from a
            // null pointer.
            m_queue.push_back({kind, in_frame, url != nullptr ? url : "",
                               error != nullptr ? error : "", nullptr, nullptr, nullptr});
        }
        QVBrowserBreakWait();
    }

    static void Deliver(void* context) {
        QueuedBrowser* browser = static_cast<QueuedBrowser*>(context);
        // A handler may release the browser: it stays until the records are through.
        browser->Retain();
        // One run drains the queue, including records that handlers add while it is under way.
        for (;;) {
            Record record;
            {
                std::lock_guard<std::mutex> guard(browser->m_queue_lock);
                // Leaving the loop also leaves the guard's scope, so the mutex is unlocked before
                // the Release below, which may destroy the browser and the mutex with it. Records
                // left after Destroy wait for the destructor.
                if (browser->m_queue.empty() || !browser->m_delivering) break;
                record = std::move(browser->m_queue.front());
                browser->m_queue.pop_front();
            }
            // The handler runs with the queue unlocked: it may raise a new event on this same
            // thread, and locking a std::mutex twice from one thread is not allowed.
            browser->DeliverRecord(record);
            if (record.list != nullptr) record.list->Release();
        }
        browser->Release();
    }

    // The calls name QVBrowser explicitly to reach the base class versions. Unqualified, they
    // would pick the overrides above and put the record back into the queue, without end.
    void DeliverRecord(const Record& record) {
        const char* text = record.text.c_str();
        const char* error = record.error.c_str();
        switch (record.kind) {
            case Kind::kNavigationBegin:
                QVBrowser::OnNavigationBegin(record.in_frame, text);
                break;
            case Kind::kNavigationComplete:
                QVBrowser::OnNavigationComplete(record.in_frame, text);
                break;
            case Kind::kNavigationFailed:
                QVBrowser::OnNavigationFailed(record.in_frame, text, error);
                break;
            case Kind::kDocumentLoadBegin:
                QVBrowser::OnDocumentLoadBegin(record.in_frame, text);
                break;
            case Kind::kDocumentLoadComplete:
                QVBrowser::OnDocumentLoadComplete(record.in_frame, text);
                break;
            case Kind::kDocumentLoadFailed:
                QVBrowser::OnDocumentLoadFailed(record.in_frame, text, error);
                break;
            case Kind::kNavigationUnhandled:
                QVBrowser::OnNavigationRequestUnhandled(record.in_frame, text);
                break;
            case Kind::kJavaScriptCall:
                QVBrowser::OnJavaScriptCall(text, record.list);
                break;
            case Kind::kAuthRequest:
                // A request that was not answered is cancelled, so the engine is not left waiting
                // for credentials.
                if (!QVCefAnswerAuthRequest(*this, *record.challenge, record.callback))
                    record.callback->Cancel();
                break;
        }
    }

    [[maybe_unused]] void* m_parent_view;  // the view it was made for; headless, nothing is shown
    QVBrowserRect m_rect{0, 0, 0, 0};
    bool m_allow_user_interaction = true;
    bool m_delivering = false;
    std::mutex m_queue_lock;
    std::deque<Record> m_queue;
};

}  // namespace

QVCefBrowser* QVCefBrowserMake(std::shared_ptr<QVCefEngineState> state, void* parent_view) {
    // Running out of memory gives a null pointer here instead of an exception, so the caller has
    // to check the result.
    return new (std::nothrow) QueuedBrowser(std::move(state), parent_view);
}
