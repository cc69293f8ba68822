// One page (a target) of the browser process, attached over a flattened session: the
// protocol's events of that session turned into the web engine's load, request and security
// callbacks, and the engine's commands turned into protocol commands.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "browser/cef/chromium/devtools_pipe.h"

// Where commands go: the process, or a recorder in the tests and the fuzz target.
class QVDevToolsCommander {
public:
    virtual ~QVDevToolsCommander() = default;
    virtual int64_t Post(const char* method, nlohmann::json params, const std::string& session) = 0;
};

// A frame as the page's events describe it; the main frame has no parent.
struct QVChromiumFrame {
    std::string id;
    std::string parent;
    std::string url;
    // The engine's number for the frame, unique in the page.
    int64_t number = 0;
    // The HTTP status of the frame's latest document (0 when none came over HTTP).
    int32_t status = 0;
    bool IsMain() const { return parent.empty(); }
};

// A request's header map: names with their values, in the order the browser gave them.
typedef std::vector<std::pair<std::string, std::string>> QVChromiumHeaders;

// What a paused request becomes.
enum class QVChromiumRequestOutcome { kContinue, kCancel };

// What the page reports, on the reader thread, in the order the events came.
class QVChromiumPageEvents {
public:
    virtual ~QVChromiumPageEvents() = default;
    virtual void OnLoadStart(const QVChromiumFrame& frame) = 0;
    virtual void OnLoadEnd(const QVChromiumFrame& frame) = 0;
    virtual void OnLoadError(const QVChromiumFrame& frame, int32_t code, const std::string& text,
                             const std::string& failed_url) = 0;
    // A document is about to be requested for the frame: false cancels it.
    virtual bool OnBeforeBrowse(const QVChromiumFrame& frame, const std::string& url,
                                bool user_gesture) = 0;
    // Any request; the headers may be changed in place.
    virtual QVChromiumRequestOutcome OnBeforeResourceLoad(const QVChromiumFrame& frame,
                                                          const std::string& url,
                                                          QVChromiumHeaders& headers) = 0;
    // A server or proxy asks for credentials, for the host and port of its own challenge; the
    // page's AnswerAuth answers it, now or later.
    virtual void OnAuthRequired(const std::string& request, bool is_proxy,
                                const std::string& origin, const std::string& host, uint16_t port,
                                const std::string& realm, const std::string& scheme) = 0;
    virtual void OnSecurityChanged(bool secure) = 0;
    // The page's target is gone (closed or crashed).
    virtual void OnClosed() = 0;
};

// Chromium's net error number for its error text ("net::ERR_CONNECTION_REFUSED" is -102); -2
// (ERR_FAILED) for a text it does not know.
int32_t QVChromiumNetErrorCode(const std::string& text);
// Whether a navigation to this URL that Chromium aborts means that no handler knows its scheme.
bool QVChromiumSchemeIsUnhandled(const std::string& url);
// A challenge's origin ("https://host:port") as host and port (the scheme's own when none).
void QVChromiumSplitOrigin(const std::string& origin, std::string& r_host, uint16_t& r_port);
// Standard base64 with padding.
std::string QVBase64Encode(const std::string& bytes);

class QVChromiumPage {
public:
    QVChromiumPage(QVDevToolsCommander& commander, QVChromiumPageEvents& events, std::string target,
                   std::string session, std::string initial_url);

    const std::string& target() const { return target_; }
    const std::string& session() const { return session_; }
    // The commands that prepare the attached session, in order (sent and answered one by one
    // by the caller).
    static std::vector<std::pair<const char*, nlohmann::json>> SetUpCommands();

    // One event of the page's session (reader thread).
    void Handle(const QVDevToolsMessage& event);

    // Engine commands (any thread). A loaded string is served for its base URL, once.
    void LoadURL(const std::string& url);
    void LoadString(const std::string& html, const std::string& base_url);
    void Reload();
    void Stop();
    void SetSize(int32_t width, int32_t height);
    // Gives the credentials for an authentication request, or cancels it (give false).
    void AnswerAuth(const std::string& request, bool give, const std::string& user,
                    const std::string& password);
    bool IsSecure();
    // The main frame's URL as last committed.
    std::string MainFrameURL();

private:
    QVChromiumFrame& FrameOf(const std::string& id);
    void OnFrameNavigated(const nlohmann::json& params);
    void OnLifecycle(const nlohmann::json& params);
    void OnRequestWillBeSent(const nlohmann::json& params);
    void OnLoadingFailed(const nlohmann::json& params);
    void OnResponseReceived(const nlohmann::json& params);
    void OnRequestPaused(const nlohmann::json& params);
    void OnAuthRequired(const nlohmann::json& params);
    void OnFrameRequestedNavigation(const nlohmann::json& params);
    void OnFrameDetached(const nlohmann::json& params);

    struct Failure {
        std::string request;
        std::string url;
        std::string text;
        int32_t code = 0;
    };
    struct DocumentRequest {
        std::string frame;
        std::string url;
    };

    QVDevToolsCommander& commander_;
    QVChromiumPageEvents& events_;
    std::string target_;
    std::string session_;
    // Reader thread only.
    std::map<std::string, QVChromiumFrame> frames_;
    std::map<std::string, DocumentRequest> documents_;
    std::map<std::string, Failure> failures_;
    // The HTTP status of each frame's document that has answered and not yet committed.
    std::map<std::string, int32_t> statuses_;
    // The frames whose next document came from a link or a form.
    std::map<std::string, std::string> gestures_;
    // The session of the event being handled.
    std::string reply_;
    // Shared with the engine thread.
    std::mutex lock_;
    std::map<std::string, std::string> strings_;
    // The session each open authentication request came in.
    std::map<std::string, std::string> auth_sessions_;
    bool secure_ = false;
    std::string main_url_;
    int64_t next_frame_number_ = 1;
};
