// The browser library: web browsers by factory id, their properties, navigation and events, and
// the lists and dictionaries that carry structured values. Callers never see the web engine
// behind a factory. Strings crossing the interface are UTF-8; strings handed out are new blocks
// the caller frees with QVMemoryDeallocate. Every function tolerates null objects (false, null
// or nothing) and raises no error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" {

enum QVBrowserValueType : int32_t {
    kQVBrowserValueTypeNone = 0,
    kQVBrowserValueTypeBoolean = 1,
    kQVBrowserValueTypeInteger = 2,
    kQVBrowserValueTypeDouble = 3,
    kQVBrowserValueTypeUTF8String = 4,
    kQVBrowserValueTypeList = 5,
    kQVBrowserValueTypeDictionary = 6,
};

enum QVBrowserProperty : int32_t {
    kQVBrowserPropertyVerticalScrollbarEnabled = 0,
    kQVBrowserPropertyHorizontalScrollbarEnabled = 1,
    kQVBrowserPropertyAllowNewWindows = 2,
    kQVBrowserPropertyEnableContextMenu = 3,
    kQVBrowserPropertyAllowUserInteraction = 4,
    kQVBrowserPropertyIsSecure = 5,
    kQVBrowserPropertyUrl = 6,
    kQVBrowserPropertyHtmlText = 7,
    kQVBrowserPropertyUserAgent = 8,
    kQVBrowserPropertyJavaScriptHandlers = 9,
    kQVBrowserPropertyiOSDelayRequests = 10,
    kQVBrowserPropertyiOSAllowsInlineMediaPlayback = 11,
    kQVBrowserPropertyiOSMediaPlaybackRequiresUserAction = 12,
    kQVBrowserPropertyiOSAutoFit = 13,
    kQVBrowserPropertyCanGoForward = 14,
    kQVBrowserPropertyCanGoBack = 15,
    kQVBrowserPropertyDataDetectorTypes = 16,
    kQVBrowserPropertyScrollEnabled = 17,
    kQVBrowserPropertyScrollCanBounce = 18,
};

enum QVBrowserNavigationType : int32_t {
    kQVBrowserNavigationTypeFollowLink = 0,
    kQVBrowserNavigationTypeSubmitForm = 1,
    kQVBrowserNavigationTypeBackForward = 2,
    kQVBrowserNavigationTypeReload = 3,
    kQVBrowserNavigationTypeResubmitForm = 4,
    kQVBrowserNavigationTypeOther = 5,
};

enum QVBrowserNavigationEventType : int32_t {
    kQVBrowserNavigationEventTypeNavigate = 0,
    kQVBrowserNavigationEventTypeDocumentLoad = 1,
};

enum QVBrowserNavigationState : int32_t {
    kQVBrowserNavigationStateBegin = 0,
    kQVBrowserNavigationStateComplete = 1,
    kQVBrowserNavigationStateFailed = 2,
    kQVBrowserNavigationStateUnhandled = 3,
};

struct QVBrowserRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

}  // extern "C"

// The words hosts write navigation events in: a state as "begin", "complete", "failed" or
// "unhandled" ("unknown" for any other), and an event as the line
// "[frame ]navigate|documentLoad STATE URL[ (ERROR)]" (no URL reads as empty).
const char* QVBrowserNavigationStateWord(QVBrowserNavigationState state);
std::string QVBrowserNavigationEventLine(QVBrowserNavigationEventType type,
                                         QVBrowserNavigationState state, bool in_frame,
                                         const char* url, const char* error);
// The end of a main frame's navigation: complete, failed or unhandled.
bool QVBrowserNavigationEnded(QVBrowserNavigationEventType type, QVBrowserNavigationState state,
                              bool in_frame);

class QVBrowser;
class QVBrowserList;
class QVBrowserDictionary;
class QVBrowserNavigationRequest;
typedef QVBrowser* QVBrowserRef;
typedef QVBrowserList* QVBrowserListRef;
typedef QVBrowserDictionary* QVBrowserDictionaryRef;
typedef QVBrowserNavigationRequest* QVBrowserNavigationRequestRef;

extern "C" {

// The host's callbacks; the context given with the handler comes first.
typedef bool (*QVBrowserNavigationRequestCallback)(void* context, QVBrowserRef browser,
                                                   QVBrowserNavigationRequestRef request);
typedef void (*QVBrowserNavigationCallback)(void* context, QVBrowserRef browser,
                                            QVBrowserNavigationEventType type,
                                            QVBrowserNavigationState state, bool in_frame,
                                            const char* url, const char* error);
typedef void (*QVBrowserJavaScriptCallback)(void* context, QVBrowserRef browser,
                                            const char* handler, QVBrowserListRef parameters);
typedef void (*QVBrowserProgressCallback)(void* context, QVBrowserRef browser, const char* url,
                                          uint32_t progress);
typedef bool (*QVBrowserWaitFunction)(void);
typedef void (*QVBrowserBreakWaitFunction)(void);
typedef void (*QVBrowserRunloopCallback)(void* context);
typedef bool (*QVBrowserAllocator)(size_t size, void*& r_block);
typedef void (*QVBrowserDeallocator)(void* block);
typedef bool (*QVBrowserReallocator)(void* block, size_t new_size, void*& r_block);

}  // extern "C"

// ---- The object model -----------------------------------------------------------------------

// Counted from 1 at creation; a release that finds the count below 2 calls Destroy.
class QVBrowserRefCounted {
public:
    QVBrowserRefCounted() = default;
    QVBrowserRefCounted(const QVBrowserRefCounted&) = delete;
    QVBrowserRefCounted& operator=(const QVBrowserRefCounted&) = delete;
    virtual ~QVBrowserRefCounted() = default;
    // Deletes the object.
    virtual void Destroy();

    void Retain() { m_references += 1; }
    void Release();
    uint32_t GetReferenceCount() const { return m_references; }

private:
    uint32_t m_references = 1;
};

class QVBrowserFactory : public QVBrowserRefCounted {
public:
    // The display is not needed everywhere; the parent view is the native view the browser
    // goes into. On success the browser carries one reference for the caller.
    [[nodiscard]] virtual bool CreateBrowser(void* display, void* parent_view,
                                             QVBrowser*& r_browser) = 0;
};

class QVBrowserNavigationRequest : public QVBrowserRefCounted {
public:
    // The URL is copied; a copy that cannot be made leaves none.
    QVBrowserNavigationRequest(const char* url, bool in_frame, QVBrowserNavigationType type);
    ~QVBrowserNavigationRequest() override;
    virtual const char* GetURL();
    virtual bool IsFrame();
    virtual QVBrowserNavigationType GetNavigationType();
    virtual void Continue() = 0;
    virtual void Cancel() = 0;

private:
    char* m_url = nullptr;
    bool m_in_frame;
    QVBrowserNavigationType m_type;
};

// The handler records: a callback and its context, counted like everything else.
class QVBrowserNavigationRequestHandler : public QVBrowserRefCounted {
public:
    QVBrowserNavigationRequestHandler(QVBrowserNavigationRequestCallback callback, void* context)
        : m_callback(callback), m_context(context) {}
    virtual bool OnNavigationRequest(QVBrowser* browser, QVBrowserNavigationRequest* request);

private:
    QVBrowserNavigationRequestCallback m_callback;
    void* m_context;
};

class QVBrowserNavigationHandler : public QVBrowserRefCounted {
public:
    QVBrowserNavigationHandler(QVBrowserNavigationCallback callback, void* context)
        : m_callback(callback), m_context(context) {}
    virtual void OnNavigationBegin(QVBrowser* browser, bool in_frame, const char* url);
    virtual void OnNavigationComplete(QVBrowser* browser, bool in_frame, const char* url);
    virtual void OnNavigationFailed(QVBrowser* browser, bool in_frame, const char* url,
                                    const char* error);
    virtual void OnDocumentLoadBegin(QVBrowser* browser, bool in_frame, const char* url);
    virtual void OnDocumentLoadComplete(QVBrowser* browser, bool in_frame, const char* url);
    virtual void OnDocumentLoadFailed(QVBrowser* browser, bool in_frame, const char* url,
                                      const char* error);
    virtual void OnNavigationRequestUnhandled(QVBrowser* browser, bool in_frame, const char* url);

private:
    QVBrowserNavigationCallback m_callback;
    void* m_context;
};

class QVBrowserJavaScriptHandler : public QVBrowserRefCounted {
public:
    QVBrowserJavaScriptHandler(QVBrowserJavaScriptCallback callback, void* context)
        : m_callback(callback), m_context(context) {}
    virtual void OnJavaScriptCall(QVBrowser* browser, const char* handler,
                                  QVBrowserList* parameters);

private:
    QVBrowserJavaScriptCallback m_callback;
    void* m_context;
};

class QVBrowserProgressHandler : public QVBrowserRefCounted {
public:
    QVBrowserProgressHandler(QVBrowserProgressCallback callback, void* context)
        : m_callback(callback), m_context(context) {}
    virtual void OnProgressChanged(QVBrowser* browser, const char* url, uint32_t progress);

private:
    QVBrowserProgressCallback m_callback;
    void* m_context;
};

class QVBrowser : public QVBrowserRefCounted {
public:
    QVBrowser() = default;
    // Releases the handlers, then the factory that made the browser.
    ~QVBrowser() override;

    virtual void SetNavigationRequestHandler(QVBrowserNavigationRequestHandler* handler);
    virtual void SetNavigationHandler(QVBrowserNavigationHandler* handler);
    virtual void SetJavaScriptHandler(QVBrowserJavaScriptHandler* handler);
    virtual void SetProgressHandler(QVBrowserProgressHandler* handler);

    virtual void* GetNativeLayer() = 0;
    [[nodiscard]] virtual bool GetRect(QVBrowserRect& r_rect) = 0;
    [[nodiscard]] virtual bool SetRect(const QVBrowserRect& rect) = 0;
    [[nodiscard]] virtual bool GetBoolProperty(QVBrowserProperty property, bool& r_value) = 0;
    [[nodiscard]] virtual bool SetBoolProperty(QVBrowserProperty property, bool value) = 0;
    [[nodiscard]] virtual bool GetStringProperty(QVBrowserProperty property, char*& r_value) = 0;
    [[nodiscard]] virtual bool SetStringProperty(QVBrowserProperty property, const char* value) = 0;
    [[nodiscard]] virtual bool GetIntegerProperty(QVBrowserProperty property, int32_t& r_value) = 0;
    [[nodiscard]] virtual bool SetIntegerProperty(QVBrowserProperty property, int32_t value) = 0;
    [[nodiscard]] virtual bool GoBack() = 0;
    [[nodiscard]] virtual bool GoForward() = 0;
    [[nodiscard]] virtual bool GoToURL(const char* url) = 0;
    [[nodiscard]] virtual bool LoadHTMLText(const char* html, const char* base_url) = 0;
    [[nodiscard]] virtual bool StopLoading() = 0;
    [[nodiscard]] virtual bool Reload() = 0;
    [[nodiscard]] virtual bool EvaluateJavaScript(const char* script, char*& r_result) = 0;

    // The events, passed to the handlers (nothing happens without one).
    virtual bool OnNavigationRequest(QVBrowserNavigationRequest* request);
    virtual void OnNavigationBegin(bool in_frame, const char* url);
    virtual void OnNavigationComplete(bool in_frame, const char* url);
    virtual void OnNavigationFailed(bool in_frame, const char* url, const char* error);
    virtual void OnDocumentLoadBegin(bool in_frame, const char* url);
    virtual void OnDocumentLoadComplete(bool in_frame, const char* url);
    virtual void OnDocumentLoadFailed(bool in_frame, const char* url, const char* error);
    virtual void OnNavigationRequestUnhandled(bool in_frame, const char* url);
    virtual void OnJavaScriptCall(const char* handler, QVBrowserList* parameters);
    virtual void OnProgressChanged(const char* url, uint32_t progress);

    QVBrowserNavigationHandler* GetNavigationHandler() const { return m_navigation_handler; }
    QVBrowserJavaScriptHandler* GetJavaScriptHandler() const { return m_javascript_handler; }
    // Holds the factory (one reference) for the browser's life, so that the engine behind it
    // stays while the browser does.
    void HoldFactory(QVBrowserFactory* factory);

private:
    QVBrowserNavigationRequestHandler* m_navigation_request_handler = nullptr;
    QVBrowserNavigationHandler* m_navigation_handler = nullptr;
    QVBrowserJavaScriptHandler* m_javascript_handler = nullptr;
    QVBrowserProgressHandler* m_progress_handler = nullptr;
    QVBrowserFactory* m_factory = nullptr;
};

// ---- The exported functions -----------------------------------------------------------------

extern "C" {

bool QVBrowserLibraryInitialize(void);
// Each factory the table holds loses the table's reference; it goes with its last browser.
void QVBrowserLibraryFinalize(void);
void QVBrowserLibrarySetWaitFunction(QVBrowserWaitFunction wait);
void QVBrowserLibrarySetBreakWaitFunction(QVBrowserBreakWaitFunction break_wait);
// The function the host runs from its event loop, with its context (null).
bool QVBrowserLibraryGetRunloopCallback(QVBrowserRunloopCallback& r_callback, void*& r_context);
// Null restores the default (the process heap).
void QVBrowserLibrarySetAllocator(QVBrowserAllocator allocator);
void QVBrowserLibrarySetDeallocator(QVBrowserDeallocator deallocator);
void QVBrowserLibrarySetReallocator(QVBrowserReallocator reallocator);

// Null, "" or "default" (any case): the first factory that can be made; another id: the row of
// that id (any case). The factory is the table's, not the caller's.
bool QVBrowserFactoryGet(const char* id, QVBrowserFactory*& r_factory);
bool QVBrowserFactoryCreateBrowser(QVBrowserFactory* factory, void* display, void* parent_view,
                                   QVBrowserRef& r_browser);

QVBrowserRef QVBrowserRetain(QVBrowserRef browser);
void QVBrowserRelease(QVBrowserRef browser);
void* QVBrowserGetNativeLayer(QVBrowserRef browser);
bool QVBrowserGetBoolProperty(QVBrowserRef browser, QVBrowserProperty property, bool& r_value);
bool QVBrowserSetBoolProperty(QVBrowserRef browser, QVBrowserProperty property, bool value);
bool QVBrowserGetStringProperty(QVBrowserRef browser, QVBrowserProperty property, char*& r_value);
bool QVBrowserSetStringProperty(QVBrowserRef browser, QVBrowserProperty property,
                                const char* value);
bool QVBrowserGetIntegerProperty(QVBrowserRef browser, QVBrowserProperty property,
                                 int32_t& r_value);
bool QVBrowserSetIntegerProperty(QVBrowserRef browser, QVBrowserProperty property, int32_t value);
bool QVBrowserGoBack(QVBrowserRef browser);
bool QVBrowserGoForward(QVBrowserRef browser);
bool QVBrowserStopLoading(QVBrowserRef browser);
bool QVBrowserReload(QVBrowserRef browser);
bool QVBrowserGoToURL(QVBrowserRef browser, const char* url);
bool QVBrowserLoadHTMLText(QVBrowserRef browser, const char* html, const char* base_url);
bool QVBrowserEvaluateJavaScript(QVBrowserRef browser, const char* script, char*& r_result);
bool QVBrowserSetNavigationRequestHandler(QVBrowserRef browser,
                                          QVBrowserNavigationRequestCallback callback,
                                          void* context);
bool QVBrowserSetNavigationHandler(QVBrowserRef browser, QVBrowserNavigationCallback callback,
                                   void* context);
bool QVBrowserSetJavaScriptHandler(QVBrowserRef browser, QVBrowserJavaScriptCallback callback,
                                   void* context);
bool QVBrowserSetProgressHandler(QVBrowserRef browser, QVBrowserProgressCallback callback,
                                 void* context);

QVBrowserNavigationRequestRef QVBrowserNavigationRequestRetain(
    QVBrowserNavigationRequestRef request);
void QVBrowserNavigationRequestRelease(QVBrowserNavigationRequestRef request);
bool QVBrowserNavigationRequestGetURL(QVBrowserNavigationRequestRef request, char*& r_url);
bool QVBrowserNavigationRequestGetNavigationType(QVBrowserNavigationRequestRef request,
                                                 int32_t& r_type);
bool QVBrowserNavigationRequestIsFrame(QVBrowserNavigationRequestRef request, bool& r_in_frame);
bool QVBrowserNavigationRequestContinue(QVBrowserNavigationRequestRef request);
bool QVBrowserNavigationRequestCancel(QVBrowserNavigationRequestRef request);

}  // extern "C"

// Exported under their C++ names: the browser by pointer, the rectangle by reference.
bool QVBrowserGetRect(QVBrowser* browser, QVBrowserRect& r_rect);
bool QVBrowserSetRect(QVBrowser* browser, QVBrowserRect& rect);
