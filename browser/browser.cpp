/*
 * Carries events from a web engine to the host's callbacks and the host's calls to the engine. An
 * engine's browser class derives from QVBrowser and calls its On... methods; these pass the event
 * to a counted handler record, which calls the host's function with the host's context first. In
 * the other direction the exported functions check for a null object and forward to the virtual
 * methods. Handlers, factories, requests and browsers share one reference count scheme, and a
 * browser holds one reference to each handler and to its factory until it is replaced or the
 * browser is destroyed.
 */
#include "browser/browser.h"

#include <cstring>
#include <new>

#include "browser/browser_list.h"
#include "browser/library_private.h"
#include "foundation/assert.h"
#include "foundation/value.h"

// ---- Counting -------------------------------------------------------------------------------

void QVBrowserRefCounted::Destroy() {
    // The destructor is virtual, so the derived class is torn down too. This requires an object
    // made with new; a class allocated otherwise has to override Destroy.
    delete this;
}

// With a count of 2 this leaves 1 and the object lives; with a count of 1 it destroys the object,
// and the caller's pointer is dead afterwards. The count is a plain integer, so one object must
// not be retained and released on two threads at once.
void QVBrowserRefCounted::Release() {
    QV_ASSERT(m_references > 0);
    if (m_references < 2) {
        // Set before Destroy, so a destructor that releases its own object again meets the
        // assertion above.
        m_references = 0;
        Destroy();
        // The object may no longer exist here, so no member can be touched after Destroy.
        return;
    }
    m_references -= 1;
}

// ---- Navigation requests --------------------------------------------------------------------

QVBrowserNavigationRequest::QVBrowserNavigationRequest(const char* url, bool in_frame,
                                                       QVBrowserNavigationType type)
    : m_in_frame(in_frame), m_type(type) {
    // A null URL and a failed copy both end as a null m_url, so the constructor cannot report the
    // difference and users of GetURL must expect null.
    if (url != nullptr && !QVBrowserCStringClone(url, m_url)) m_url = nullptr;
}

QVBrowserNavigationRequest::~QVBrowserNavigationRequest() {
    QVMemoryDeallocate(m_url);
}

// The pointer belongs to the request and is valid only as long as the request;
// QVBrowserNavigationRequestGetURL gives a copy instead.
const char* QVBrowserNavigationRequest::GetURL() {
    return m_url;
}

bool QVBrowserNavigationRequest::IsFrame() {
    return m_in_frame;
}

QVBrowserNavigationType QVBrowserNavigationRequest::GetNavigationType() {
    return m_type;
}

// ---- Navigation words -----------------------------------------------------------------------

const char* QVBrowserNavigationStateWord(QVBrowserNavigationState state) {
    // There is no default case, so a compiler can warn when a new state is added without a word.
    // The words are literals and must not be freed.
    switch (state) {
        case kQVBrowserNavigationStateBegin:
            return "begin";
        case kQVBrowserNavigationStateComplete:
            return "complete";
        case kQVBrowserNavigationStateFailed:
            return "failed";
        case kQVBrowserNavigationStateUnhandled:
            return "unhandled";
    }
    return "unknown";
}

// For example, a failed navigation in a frame to a.html with the error timeout gives "frame
// navigate failed a.html (timeout)". The space after the state is written even without a URL, so a
// begin without one gives "navigate begin " with a trailing space.
std::string QVBrowserNavigationEventLine(QVBrowserNavigationEventType type,
                                         QVBrowserNavigationState state, bool in_frame,
                                         const char* url, const char* error) {
    std::string line = in_frame ? "frame " : "";
    // Any type other than navigate is written as documentLoad.
    line += type == kQVBrowserNavigationEventTypeNavigate ? "navigate " : "documentLoad ";
    line += QVBrowserNavigationStateWord(state);
    line += ' ';
    if (url != nullptr) line += url;
    // Only a null error leaves the brackets out; an empty one gives " ()".
    if (error != nullptr) line += std::string(" (") + error + ")";
    return line;
}

// Document load events never count as the end, even when they complete or fail. A main frame's
// navigate with state unhandled does count, since everything but begin is taken as an end.
bool QVBrowserNavigationEnded(QVBrowserNavigationEventType type, QVBrowserNavigationState state,
                              bool in_frame) {
    return type == kQVBrowserNavigationEventTypeNavigate && !in_frame &&
           state != kQVBrowserNavigationStateBegin;
}

// ---- Handler records ------------------------------------------------------------------------

bool QVBrowserNavigationRequestHandler::OnNavigationRequest(QVBrowser* browser,
                                                            QVBrowserNavigationRequest* request) {
    // The callback is called without a null check: SetHandler makes no record for a null callback,
    // and code that builds a record itself must keep to that.
    return m_callback(m_context, browser, request);
}

// This and the six methods below fold separate events into one callback, told apart by type and
// state. The error is null except in the two failed events. The strings are passed on as they
// came, so the host must copy what it wants to keep.
void QVBrowserNavigationHandler::OnNavigationBegin(QVBrowser* browser, bool in_frame,
                                                   const char* url) {
    m_callback(m_context, browser, kQVBrowserNavigationEventTypeNavigate,
               kQVBrowserNavigationStateBegin, in_frame, url, nullptr);
}

void QVBrowserNavigationHandler::OnNavigationComplete(QVBrowser* browser, bool in_frame,
                                                      const char* url) {
    m_callback(m_context, browser, kQVBrowserNavigationEventTypeNavigate,
               kQVBrowserNavigationStateComplete, in_frame, url, nullptr);
}

void QVBrowserNavigationHandler::OnNavigationFailed(QVBrowser* browser, bool in_frame,
                                                    const char* url, const char* error) {
    m_callback(m_context, browser, kQVBrowserNavigationEventTypeNavigate,
               kQVBrowserNavigationStateFailed, in_frame, url, error);
}

void QVBrowserNavigationHandler::OnDocumentLoadBegin(QVBrowser* browser, bool in_frame,
                                                     const char* url) {
    m_callback(m_context, browser, kQVBrowserNavigationEventTypeDocumentLoad,
               kQVBrowserNavigationStateBegin, in_frame, url, nullptr);
}

void QVBrowserNavigationHandler::OnDocumentLoadComplete(QVBrowser* browser, bool in_frame,
                                                        const char* url) {
    m_callback(m_context, browser, kQVBrowserNavigationEventTypeDocumentLoad,
               kQVBrowserNavigationStateComplete, in_frame, url, nullptr);
}

void QVBrowserNavigationHandler::OnDocumentLoadFailed(QVBrowser* browser, bool in_frame,
                                                      const char* url, const char* error) {
    m_callback(m_context, browser, kQVBrowserNavigationEventTypeDocumentLoad,
               kQVBrowserNavigationStateFailed, in_frame, url, error);
}

// Reported as a navigate event with its own state, so QVBrowserNavigationEnded treats it as the
// end of a main frame's navigation.
void QVBrowserNavigationHandler::OnNavigationRequestUnhandled(QVBrowser* browser, bool in_frame,
                                                              const char* url) {
    m_callback(m_context, browser, kQVBrowserNavigationEventTypeNavigate,
               kQVBrowserNavigationStateUnhandled, in_frame, url, nullptr);
}

// The list is handed over without an extra reference, so a host that needs it after the callback
// returns must take its own.
void QVBrowserJavaScriptHandler::OnJavaScriptCall(QVBrowser* browser, const char* handler,
                                                  QVBrowserList* parameters) {
    m_callback(m_context, browser, handler, parameters);
}

void QVBrowserProgressHandler::OnProgressChanged(QVBrowser* browser, const char* url,
                                                 uint32_t progress) {
    m_callback(m_context, browser, url, progress);
}

// ---- The browser base -----------------------------------------------------------------------

namespace {

// Retain the new record, release the old one, keep the new one.
template <typename Record>
void Replace(Record*& x_slot, Record* record) {
    // Retaining first matters when the same record is set again: its count goes 1, 2, 1. Releasing
    // first would take it to 0 and destroy the record about to be stored.
    if (record != nullptr) record->Retain();
    Record* old = x_slot;
    // The slot changes before the old record is released, so code run by that record's destruction
    // already finds the new value.
    x_slot = record;
    if (old != nullptr) old->Release();
}

}  // namespace

// A derived browser's destructor has finished by now, so it still had its handlers and factory
// while shutting down. The record types are spelled out because they cannot be deduced from a bare
// nullptr.
QVBrowser::~QVBrowser() {
    Replace<QVBrowserNavigationRequestHandler>(m_navigation_request_handler, nullptr);
    Replace<QVBrowserNavigationHandler>(m_navigation_handler, nullptr);
    Replace<QVBrowserJavaScriptHandler>(m_javascript_handler, nullptr);
    Replace<QVBrowserProgressHandler>(m_progress_handler, nullptr);
    Replace<QVBrowserFactory>(m_factory, nullptr);
}

// The browser adds its own reference and the caller keeps the one it had, which it must still
// release. Null removes the current handler. The other three setters work the same way.
void QVBrowser::SetNavigationRequestHandler(QVBrowserNavigationRequestHandler* handler) {
    Replace(m_navigation_request_handler, handler);
}

void QVBrowser::SetNavigationHandler(QVBrowserNavigationHandler* handler) {
    Replace(m_navigation_handler, handler);
}

void QVBrowser::SetJavaScriptHandler(QVBrowserJavaScriptHandler* handler) {
    Replace(m_javascript_handler, handler);
}

void QVBrowser::SetProgressHandler(QVBrowserProgressHandler* handler) {
    Replace(m_progress_handler, handler);
}

// Calling this again swaps the factory. Releasing the old one may destroy it, if neither the table
// nor another browser holds it.
void QVBrowser::HoldFactory(QVBrowserFactory* factory) {
    Replace(m_factory, factory);
}

// Without a handler the answer is false, the same as from a callback that returns false, so the
// engine's class cannot tell the two apart.
bool QVBrowser::OnNavigationRequest(QVBrowserNavigationRequest* request) {
    if (m_navigation_request_handler == nullptr) return false;
    return m_navigation_request_handler->OnNavigationRequest(this, request);
}

// The record is not retained for the call. A callback that replaces its own handler can therefore
// destroy the record while its method is still running, so neither the record's methods nor these
// may touch the record after the callback returns. The same holds for the events below.
void QVBrowser::OnNavigationBegin(bool in_frame, const char* url) {
    if (m_navigation_handler != nullptr)
        m_navigation_handler->OnNavigationBegin(this, in_frame, url);
}

void QVBrowser::OnNavigationComplete(bool in_frame, const char* url) {
    if (m_navigation_handler != nullptr)
        m_navigation_handler->OnNavigationComplete(this, in_frame, url);
}

void QVBrowser::OnNavigationFailed(bool in_frame, const char* url, const char* error) {
    if (m_navigation_handler != nullptr)
        m_navigation_handler->OnNavigationFailed(this, in_frame, url, error);
}

void QVBrowser::OnDocumentLoadBegin(bool in_frame, const char* url) {
    if (m_navigation_handler != nullptr)
        m_navigation_handler->OnDocumentLoadBegin(this, in_frame, url);
}

void QVBrowser::OnDocumentLoadComplete(bool in_frame, const char* url) {
    if (m_navigation_handler != nullptr)
        m_navigation_handler->OnDocumentLoadComplete(this, in_frame, url);
}

void QVBrowser::OnDocumentLoadFailed(bool in_frame, const char* url, const char* error) {
    if (m_navigation_handler != nullptr)
        m_navigation_handler->OnDocumentLoadFailed(this, in_frame, url, error);
}

void QVBrowser::OnNavigationRequestUnhandled(bool in_frame, const char* url) {
    if (m_navigation_handler != nullptr)
        m_navigation_handler->OnNavigationRequestUnhandled(this, in_frame, url);
}

void QVBrowser::OnJavaScriptCall(const char* handler, QVBrowserList* parameters) {
    if (m_javascript_handler != nullptr)
        m_javascript_handler->OnJavaScriptCall(this, handler, parameters);
}

void QVBrowser::OnProgressChanged(const char* url, uint32_t progress) {
    if (m_progress_handler != nullptr) m_progress_handler->OnProgressChanged(this, url, progress);
}

// ---- Exported: browsers ---------------------------------------------------------------------

QVBrowserRef QVBrowserRetain(QVBrowserRef browser) {
    // Null passes straight through, so the result can be used in place of the argument when
    // storing a reference.
    if (browser != nullptr) browser->Retain();
    return browser;
}

void QVBrowserRelease(QVBrowserRef browser) {
    if (browser != nullptr) browser->Release();
}

void* QVBrowserGetNativeLayer(QVBrowserRef browser) {
    return browser != nullptr ? browser->GetNativeLayer() : nullptr;
}

// With a null browser the && stops before the call and r_value keeps whatever it held, so callers
// must test the result before reading it. The other getters here behave alike.
bool QVBrowserGetBoolProperty(QVBrowserRef browser, QVBrowserProperty property, bool& r_value) {
    return browser != nullptr && browser->GetBoolProperty(property, r_value);
}

bool QVBrowserSetBoolProperty(QVBrowserRef browser, QVBrowserProperty property, bool value) {
    return browser != nullptr && browser->SetBoolProperty(property, value);
}

// On a null browser r_value is not set to null, so a caller that frees it regardless has to
// initialise it first.
bool QVBrowserGetStringProperty(QVBrowserRef browser, QVBrowserProperty property, char*& r_value) {
    return browser != nullptr && browser->GetStringProperty(property, r_value);
}

bool QVBrowserSetStringProperty(QVBrowserRef browser, QVBrowserProperty property,
                                const char* value) {
    return browser != nullptr && browser->SetStringProperty(property, value);
}

bool QVBrowserGetIntegerProperty(QVBrowserRef browser, QVBrowserProperty property,
                                 int32_t& r_value) {
    return browser != nullptr && browser->GetIntegerProperty(property, r_value);
}

bool QVBrowserSetIntegerProperty(QVBrowserRef browser, QVBrowserProperty property, int32_t value) {
    return browser != nullptr && browser->SetIntegerProperty(property, value);
}

bool QVBrowserGoBack(QVBrowserRef browser) {
    return browser != nullptr && browser->GoBack();
}

bool QVBrowserGoForward(QVBrowserRef browser) {
    return browser != nullptr && browser->GoForward();
}

bool QVBrowserStopLoading(QVBrowserRef browser) {
    return browser != nullptr && browser->StopLoading();
}

bool QVBrowserReload(QVBrowserRef browser) {
    return browser != nullptr && browser->Reload();
}

bool QVBrowserGoToURL(QVBrowserRef browser, const char* url) {
    return browser != nullptr && browser->GoToURL(url);
}

bool QVBrowserLoadHTMLText(QVBrowserRef browser, const char* html, const char* base_url) {
    return browser != nullptr && browser->LoadHTMLText(html, base_url);
}

// False covers both a null browser and a script the engine's class reports as failed; r_result is
// written only by that class.
bool QVBrowserEvaluateJavaScript(QVBrowserRef browser, const char* script, char*& r_result) {
    return browser != nullptr && browser->EvaluateJavaScript(script, r_result);
}

bool QVBrowserGetRect(QVBrowser* browser, QVBrowserRect& r_rect) {
    return browser != nullptr && browser->GetRect(r_rect);
}

// The rectangle is only read, since the method takes it as const. Adding const here would change
// the exported C++ name and break programs already linked to it.
bool QVBrowserSetRect(QVBrowser* browser, QVBrowserRect& rect) {
    return browser != nullptr && browser->SetRect(rect);
}

namespace {

// A null callback clears the handler; otherwise a new record goes to the browser, which keeps
// its own reference.
template <typename Record, typename Callback, typename Setter>
bool SetHandler(QVBrowserRef browser, Callback callback, void* context, Setter setter) {
    // Clearing succeeds even if no handler was set, so false means a null browser or a failed
    // allocation. In the latter case the previous handler stays in place.
    if (browser == nullptr) return false;
    if (callback == nullptr) {
        (browser->*setter)(nullptr);
        return true;
    }
    // The record starts with one reference, held here. The setter raises it to 2 and the release
    // below brings it back to 1, the browser's own, so the record is destroyed when it is replaced
    // or the browser goes.
    Record* record = new (std::nothrow) Record(callback, context);
    if (record == nullptr) return false;
    (browser->*setter)(record);
    record->Release();
    return true;
}

}  // namespace

// The record type is named because it cannot be deduced from the arguments. The setter is virtual,
// so calling it through the member pointer still reaches a derived class's override. The context
// is stored as a bare pointer and never freed, so it must stay valid while the handler is set.
bool QVBrowserSetNavigationRequestHandler(QVBrowserRef browser,
                                          QVBrowserNavigationRequestCallback callback,
                                          void* context) {
    return SetHandler<QVBrowserNavigationRequestHandler>(browser, callback, context,
                                                         &QVBrowser::SetNavigationRequestHandler);
}

bool QVBrowserSetNavigationHandler(QVBrowserRef browser, QVBrowserNavigationCallback callback,
                                   void* context) {
    return SetHandler<QVBrowserNavigationHandler>(browser, callback, context,
                                                  &QVBrowser::SetNavigationHandler);
}

bool QVBrowserSetJavaScriptHandler(QVBrowserRef browser, QVBrowserJavaScriptCallback callback,
                                   void* context) {
    return SetHandler<QVBrowserJavaScriptHandler>(browser, callback, context,
                                                  &QVBrowser::SetJavaScriptHandler);
}

// As with the other three, setting the same callback again makes a new record and releases the old
// one, which is how a host changes only the context.
bool QVBrowserSetProgressHandler(QVBrowserRef browser, QVBrowserProgressCallback callback,
                                 void* context) {
    return SetHandler<QVBrowserProgressHandler>(browser, callback, context,
                                                &QVBrowser::SetProgressHandler);
}

// ---- Exported: navigation requests ----------------------------------------------------------

QVBrowserNavigationRequestRef QVBrowserNavigationRequestRetain(
    QVBrowserNavigationRequestRef request) {
    if (request != nullptr) request->Retain();
    return request;
}

void QVBrowserNavigationRequestRelease(QVBrowserNavigationRequestRef request) {
    if (request != nullptr) request->Release();
}

bool QVBrowserNavigationRequestGetURL(QVBrowserNavigationRequestRef request, char*& r_url) {
    if (request == nullptr) return false;
    const char* url = request->GetURL();
    // A request without a URL gives a new empty string rather than null, so a true result always
    // comes with a block to free. False means a null request or a failed copy.
    return QVBrowserCStringClone(url != nullptr ? url : "", r_url);
}

bool QVBrowserNavigationRequestGetNavigationType(QVBrowserNavigationRequestRef request,
                                                 int32_t& r_type) {
    if (request == nullptr) return false;
    // Widened from the enum to a plain int32_t, so the values are those of
    // QVBrowserNavigationType, for example 3 for a reload.
    r_type = request->GetNavigationType();
    return true;
}

bool QVBrowserNavigationRequestIsFrame(QVBrowserNavigationRequestRef request, bool& r_in_frame) {
    if (request == nullptr) return false;
    r_in_frame = request->IsFrame();
    return true;
}

// True says only that the request was not null; Continue returns nothing, so its outcome is not
// reported here.
bool QVBrowserNavigationRequestContinue(QVBrowserNavigationRequestRef request) {
    if (request == nullptr) return false;
    request->Continue();
    return true;
}

// Neither this nor Continue notes that a request has been answered. A second answer goes straight
// to the virtual method, so the deriving class decides what it does.
bool QVBrowserNavigationRequestCancel(QVBrowserNavigationRequestRef request) {
    if (request == nullptr) return false;
    request->Cancel();
    return true;
}
