#include "browser/cef/chromium/chromium_page.h"

#include <cstring>
#include <utility>

namespace {

// The most frames, document requests and failures a page tracks at once: the page's own
// scripts make frames, so the count is bounded.
constexpr size_t kMaxTracked = 4096;

// Chromium's published net error numbers for the texts it reports.
struct NetError {
    const char* name;
    int32_t code;
};
constexpr NetError kNetErrors[] = {
    {"net::ERR_IO_PENDING", -1},
    {"net::ERR_FAILED", -2},
    {"net::ERR_ABORTED", -3},
    {"net::ERR_INVALID_ARGUMENT", -4},
    {"net::ERR_INVALID_HANDLE", -5},
    {"net::ERR_FILE_NOT_FOUND", -6},
    {"net::ERR_TIMED_OUT", -7},
    {"net::ERR_FILE_TOO_BIG", -8},
    {"net::ERR_UNEXPECTED", -9},
    {"net::ERR_ACCESS_DENIED", -10},
    {"net::ERR_NOT_IMPLEMENTED", -11},
    {"net::ERR_INSUFFICIENT_RESOURCES", -12},
    {"net::ERR_OUT_OF_MEMORY", -13},
    {"net::ERR_BLOCKED_BY_CLIENT", -20},
    {"net::ERR_NETWORK_CHANGED", -21},
    {"net::ERR_BLOCKED_BY_ADMINISTRATOR", -22},
    {"net::ERR_BLOCKED_BY_RESPONSE", -27},
    {"net::ERR_CONNECTION_CLOSED", -100},
    {"net::ERR_CONNECTION_RESET", -101},
    {"net::ERR_CONNECTION_REFUSED", -102},
    {"net::ERR_CONNECTION_ABORTED", -103},
    {"net::ERR_CONNECTION_FAILED", -104},
    {"net::ERR_NAME_NOT_RESOLVED", -105},
    {"net::ERR_INTERNET_DISCONNECTED", -106},
    {"net::ERR_SSL_PROTOCOL_ERROR", -107},
    {"net::ERR_ADDRESS_INVALID", -108},
    {"net::ERR_ADDRESS_UNREACHABLE", -109},
    {"net::ERR_TUNNEL_CONNECTION_FAILED", -111},
    {"net::ERR_CONNECTION_TIMED_OUT", -118},
    {"net::ERR_SSL_VERSION_OR_CIPHER_MISMATCH", -113},
    {"net::ERR_NAME_RESOLUTION_FAILED", -137},
    {"net::ERR_CERT_COMMON_NAME_INVALID", -200},
    {"net::ERR_CERT_DATE_INVALID", -201},
    {"net::ERR_CERT_AUTHORITY_INVALID", -202},
    {"net::ERR_CERT_REVOKED", -206},
    {"net::ERR_CERT_INVALID", -207},
    {"net::ERR_INVALID_URL", -300},
    {"net::ERR_DISALLOWED_URL_SCHEME", -301},
    {"net::ERR_UNKNOWN_URL_SCHEME", -302},
    {"net::ERR_TOO_MANY_REDIRECTS", -310},
    {"net::ERR_UNSAFE_REDIRECT", -311},
    {"net::ERR_UNSAFE_PORT", -312},
    {"net::ERR_INVALID_RESPONSE", -320},
    {"net::ERR_EMPTY_RESPONSE", -324},
    {"net::ERR_RESPONSE_HEADERS_TOO_BIG", -325},
    {"net::ERR_CONTENT_LENGTH_MISMATCH", -354},
    {"net::ERR_INVALID_AUTH_CREDENTIALS", -338},
    {"net::ERR_HTTP_RESPONSE_CODE_FAILURE", -379},
    {"net::ERR_CACHE_MISS", -400},
};

// The schemes Chromium handles itself: an abort of one of them is a cancelled load.
constexpr const char* kHandledSchemes[] = {"http",  "https", "file",       "data",
                                           "about", "blob",  "javascript", "chrome"};

std::string SchemeOf(const std::string& url) {
    size_t colon = url.find(':');
    if (colon == std::string::npos || colon == 0) return std::string();
    std::string scheme;
    for (size_t i = 0; i < colon; ++i) {
        char c = url[i];
        bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        bool other = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
        if (!letter && !(other && i > 0)) return std::string();
        scheme.push_back(c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c);
    }
    return scheme;
}

}  // namespace

void QVChromiumSplitOrigin(const std::string& origin, std::string& r_host, uint16_t& r_port) {
    std::string scheme = SchemeOf(origin);
    size_t start = origin.find("://");
    std::string rest = start == std::string::npos ? origin : origin.substr(start + 3);
    size_t slash = rest.find('/');
    if (slash != std::string::npos) rest.resize(slash);
    r_port = scheme == "https" ? 443 : scheme == "http" ? 80 : 0;
    size_t colon = rest.rfind(':');
    size_t bracket = rest.rfind(']');
    if (colon != std::string::npos && (bracket == std::string::npos || colon > bracket)) {
        uint32_t port = 0;
        bool digits = colon + 1 < rest.size();
        for (size_t i = colon + 1; i < rest.size() && digits; ++i) {
            if (rest[i] < '0' || rest[i] > '9' || port > 65535)
                digits = false;
            else
                port = port * 10 + uint32_t(rest[i] - '0');
        }
        if (digits && port <= 65535) {
            r_port = uint16_t(port);
            rest.resize(colon);
        }
    }
    r_host = rest;
}

namespace {

nlohmann::json HeaderArray(const QVChromiumHeaders& headers) {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& header : headers)
        list.push_back({{"name", header.first}, {"value", header.second}});
    return list;
}

}  // namespace

int32_t QVChromiumNetErrorCode(const std::string& text) {
    for (const NetError& error : kNetErrors)
        if (text == error.name) return error.code;
    return -2;
}

bool QVChromiumSchemeIsUnhandled(const std::string& url) {
    std::string scheme = SchemeOf(url);
    if (scheme.empty()) return false;
    for (const char* handled : kHandledSchemes)
        if (scheme == handled) return false;
    return true;
}

std::string QVBase64Encode(const std::string& bytes) {
    static const char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        uint32_t group = uint32_t(uint8_t(bytes[i])) << 16 | uint32_t(uint8_t(bytes[i + 1])) << 8 |
                         uint8_t(bytes[i + 2]);
        for (int shift = 18; shift >= 0; shift -= 6)
            text.push_back(kDigits[(group >> shift) & 63]);
    }
    if (i < bytes.size()) {
        uint32_t group = uint32_t(uint8_t(bytes[i])) << 16;
        if (i + 1 < bytes.size()) group |= uint32_t(uint8_t(bytes[i + 1])) << 8;
        text.push_back(kDigits[(group >> 18) & 63]);
        text.push_back(kDigits[(group >> 12) & 63]);
        text.push_back(i + 1 < bytes.size() ? kDigits[(group >> 6) & 63] : '=');
        text.push_back('=');
    }
    return text;
}

QVChromiumPage::QVChromiumPage(QVDevToolsCommander& commander, QVChromiumPageEvents& events,
                               std::string target, std::string session, std::string initial_url)
    : commander_(commander),
      events_(events),
      target_(std::move(target)),
      session_(std::move(session)) {
    // The first page committed before the session was attached; its events replay without a
    // commit, so its frame is known from the start.
    QVChromiumFrame& main = frames_[target_];
    main.id = target_;
    main.url = std::move(initial_url);
    main.number = next_frame_number_++;
}

std::vector<std::pair<const char*, nlohmann::json>> QVChromiumPage::SetUpCommands() {
    return {
        {"Page.enable", nlohmann::json::object()},
        {"Page.setLifecycleEventsEnabled", {{"enabled", true}}},
        {"Runtime.enable", nlohmann::json::object()},
        {"Security.enable", nlohmann::json::object()},
        {"Network.enable", nlohmann::json::object()},
        {"Fetch.enable",
         {{"patterns", nlohmann::json::array({{{"urlPattern", "*"}, {"requestStage", "Request"}}})},
          {"handleAuthRequests", true}}},
        // Frames of other sites run in targets of their own, attached as they appear and held
        // until they are set up like the page.
        {"Target.setAutoAttach",
         {{"autoAttach", true}, {"waitForDebuggerOnStart", true}, {"flatten", true}}},
    };
}

QVChromiumFrame& QVChromiumPage::FrameOf(const std::string& id) {
    auto found = frames_.find(id);
    if (found != frames_.end()) return found->second;
    if (frames_.size() >= kMaxTracked) {
        // Past the bound a frame is told as a sub-frame without a lasting record.
        static thread_local QVChromiumFrame spare;
        spare = QVChromiumFrame{id, target_, std::string(), next_frame_number_++};
        return spare;
    }
    QVChromiumFrame& frame = frames_[id];
    frame.id = id;
    frame.number = next_frame_number_++;
    // A frame we have not seen attach is a sub-frame unless it is the target's own.
    if (id != target_) frame.parent = target_;
    return frame;
}

void QVChromiumPage::Handle(const QVDevToolsMessage& event) {
    // A frame of another site runs in a session of its own; its requests are answered there.
    reply_ = event.session.empty() ? session_ : event.session;
    const std::string& method = event.method;
    const nlohmann::json& params = event.params;
    if (method == "Page.frameNavigated")
        OnFrameNavigated(params);
    else if (method == "Page.lifecycleEvent")
        OnLifecycle(params);
    else if (method == "Network.requestWillBeSent")
        OnRequestWillBeSent(params);
    else if (method == "Network.loadingFailed")
        OnLoadingFailed(params);
    else if (method == "Network.responseReceived")
        OnResponseReceived(params);
    else if (method == "Network.loadingFinished")
        documents_.erase(QVJsonString(params, "requestId"));
    else if (method == "Fetch.requestPaused")
        OnRequestPaused(params);
    else if (method == "Fetch.authRequired")
        OnAuthRequired(params);
    else if (method == "Page.frameRequestedNavigation")
        OnFrameRequestedNavigation(params);
    else if (method == "Page.frameDetached")
        OnFrameDetached(params);
    else if (method == "Security.visibleSecurityStateChanged" && reply_ == session_) {
        const nlohmann::json& state = QVJsonMember(params, "visibleSecurityState");
        bool secure = QVJsonString(state, "securityState") == "secure";
        {
            std::lock_guard<std::mutex> hold(lock_);
            secure_ = secure;
        }
        events_.OnSecurityChanged(secure);
    } else if (method == "Inspector.detached" || method == "Inspector.targetCrashed") {
        events_.OnClosed();
    }
}

void QVChromiumPage::OnFrameNavigated(const nlohmann::json& params) {
    const nlohmann::json& facts = QVJsonMember(params, "frame");
    std::string id = QVJsonString(facts, "id");
    if (id.empty()) return;
    QVChromiumFrame& frame = FrameOf(id);
    std::string parent = QVJsonString(facts, "parentId");
    if (id == target_)
        frame.parent.clear();
    else if (!parent.empty())
        frame.parent = parent;
    frame.url = QVJsonString(facts, "url");
    auto status = statuses_.find(id);
    frame.status = 0;
    if (status != statuses_.end()) {
        if (QVJsonString(facts, "unreachableUrl").empty()) frame.status = status->second;
        statuses_.erase(status);
    }
    if (frame.IsMain()) {
        std::lock_guard<std::mutex> hold(lock_);
        main_url_ = frame.url;
    }
    std::string unreachable = QVJsonString(facts, "unreachableUrl");
    if (!unreachable.empty()) {
        // Chromium's error page commits in place of the document that failed: the failure is
        // told once, before this commit's load start.
        Failure failure;
        auto found = failures_.find(id);
        if (found != failures_.end()) {
            failure = std::move(found->second);
            failures_.erase(found);
        } else {
            failure.url = unreachable;
            failure.text = "net::ERR_FAILED";
            failure.code = -2;
        }
        events_.OnLoadError(frame, failure.code, failure.text, failure.url);
    } else {
        failures_.erase(id);
    }
    events_.OnLoadStart(frame);
    // A page kept whole in the back-forward cache is shown again without loading, so no "load"
    // event follows: its load ends with its commit.
    if (QVJsonString(params, "type") == "BackForwardCacheRestore") events_.OnLoadEnd(frame);
}

void QVChromiumPage::OnLifecycle(const nlohmann::json& params) {
    if (QVJsonString(params, "name") != "load") return;
    std::string id = QVJsonString(params, "frameId");
    if (id.empty()) return;
    events_.OnLoadEnd(FrameOf(id));
}

void QVChromiumPage::OnRequestWillBeSent(const nlohmann::json& params) {
    if (QVJsonString(params, "type") != "Document") return;
    std::string request = QVJsonString(params, "requestId");
    std::string frame = QVJsonString(params, "frameId");
    if (request.empty() || frame.empty()) return;
    if (documents_.size() >= kMaxTracked && documents_.count(request) == 0) return;
    // A redirect comes again under the same id with the new URL.
    documents_[request] = {frame, QVJsonString(QVJsonMember(params, "request"), "url")};
}

void QVChromiumPage::OnLoadingFailed(const nlohmann::json& params) {
    if (QVJsonString(params, "type") != "Document") return;
    std::string request = QVJsonString(params, "requestId");
    auto found = documents_.find(request);
    if (found == documents_.end()) {
        // A request that failed already and is then aborted (the error page retrying on its
        // own) commits nothing: its kept failure is dropped.
        for (auto kept = failures_.begin(); kept != failures_.end(); ++kept) {
            if (kept->second.request == request) {
                failures_.erase(kept);
                break;
            }
        }
        return;
    }
    DocumentRequest document = std::move(found->second);
    documents_.erase(found);
    std::string text = QVJsonString(params, "errorText");
    int32_t code = QVChromiumNetErrorCode(text);
    if (code == -3) {
        // An abort commits nothing: no error page follows, so a failure kept for the same
        // request goes with it, and the abort is told now.
        auto kept = failures_.find(document.frame);
        if (kept != failures_.end() && kept->second.request == request) failures_.erase(kept);
        if (QVChromiumSchemeIsUnhandled(document.url)) code = -302;
        events_.OnLoadError(FrameOf(document.frame), code, text, document.url);
        return;
    }
    if (failures_.size() >= kMaxTracked && failures_.count(document.frame) == 0) return;
    failures_[document.frame] = {request, document.url, text, code};
}

void QVChromiumPage::OnResponseReceived(const nlohmann::json& params) {
    if (QVJsonString(params, "type") != "Document") return;
    auto found = documents_.find(QVJsonString(params, "requestId"));
    if (found == documents_.end()) return;
    int64_t status = QVJsonInteger(QVJsonMember(params, "response"), "status", 0);
    const std::string& frame = found->second.frame;
    if (statuses_.size() >= kMaxTracked && statuses_.count(frame) == 0) return;
    // The document's frame takes it at its commit, which follows.
    statuses_[frame] = status >= 0 && status < 1000 ? int32_t(status) : 0;
}

void QVChromiumPage::OnFrameRequestedNavigation(const nlohmann::json& params) {
    std::string reason = QVJsonString(params, "reason");
    bool gesture =
        reason == "anchorClick" || reason == "formSubmissionGet" || reason == "formSubmissionPost";
    std::string frame = QVJsonString(params, "frameId");
    if (!gesture || frame.empty()) return;
    if (gestures_.size() >= kMaxTracked && gestures_.count(frame) == 0) return;
    gestures_[frame] = QVJsonString(params, "url");
}

void QVChromiumPage::OnFrameDetached(const nlohmann::json& params) {
    std::string id = QVJsonString(params, "frameId");
    // A frame that moves to a process of its own (another site) is detached with "swap" and
    // lives on in its own session.
    if (id == target_ || QVJsonString(params, "reason") == "swap") return;
    frames_.erase(id);
    failures_.erase(id);
    statuses_.erase(id);
    gestures_.erase(id);
}

void QVChromiumPage::OnRequestPaused(const nlohmann::json& params) {
    std::string request_id = QVJsonString(params, "requestId");
    if (request_id.empty()) return;
    const nlohmann::json& request = QVJsonMember(params, "request");
    std::string url = QVJsonString(request, "url");
    std::string frame_id = QVJsonString(params, "frameId");
    QVChromiumFrame& frame = FrameOf(frame_id.empty() ? target_ : frame_id);
    bool document = QVJsonString(params, "resourceType") == "Document";
    auto fail = [&] {
        commander_.Post("Fetch.failRequest",
                        {{"requestId", request_id}, {"errorReason", "Aborted"}}, reply_);
    };
    if (document) {
        bool gesture = false;
        auto found = gestures_.find(frame.id);
        if (found != gestures_.end()) {
            gesture = found->second == url;
            gestures_.erase(found);
        }
        if (!events_.OnBeforeBrowse(frame, url, gesture)) return fail();
    }
    QVChromiumHeaders headers;
    for (const auto& header : QVJsonMember(request, "headers").items())
        if (header.value().is_string())
            headers.emplace_back(header.key(), header.value().get<std::string>());
    QVChromiumHeaders original = headers;
    if (events_.OnBeforeResourceLoad(frame, url, headers) == QVChromiumRequestOutcome::kCancel)
        return fail();
    if (document) {
        std::string html;
        bool serve = false;
        {
            std::lock_guard<std::mutex> hold(lock_);
            auto found = strings_.find(url);
            if (found != strings_.end()) {
                html = std::move(found->second);
                strings_.erase(found);
                serve = true;
            }
        }
        if (serve) {
            commander_.Post("Fetch.fulfillRequest",
                            {{"requestId", request_id},
                             {"responseCode", 200},
                             {"responseHeaders",
                              nlohmann::json::array({{{"name", "Content-Type"},
                                                      {"value", "text/html; charset=utf-8"}}})},
                             {"body", QVBase64Encode(html)}},
                            reply_);
            return;
        }
    }
    nlohmann::json answer = {{"requestId", request_id}};
    if (headers != original) answer["headers"] = HeaderArray(headers);
    commander_.Post("Fetch.continueRequest", std::move(answer), reply_);
}

void QVChromiumPage::OnAuthRequired(const nlohmann::json& params) {
    std::string request = QVJsonString(params, "requestId");
    if (request.empty()) return;
    const nlohmann::json& challenge = QVJsonMember(params, "authChallenge");
    std::string host;
    uint16_t port = 0;
    QVChromiumSplitOrigin(QVJsonString(challenge, "origin"), host, port);
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (auth_sessions_.size() >= kMaxTracked) return;
        auth_sessions_[request] = reply_;
    }
    events_.OnAuthRequired(request, QVJsonString(challenge, "source") == "Proxy",
                           QVJsonString(challenge, "origin"), host, port,
                           QVJsonString(challenge, "realm"), QVJsonString(challenge, "scheme"));
}

void QVChromiumPage::AnswerAuth(const std::string& request, bool give, const std::string& user,
                                const std::string& password) {
    std::string session;
    {
        std::lock_guard<std::mutex> hold(lock_);
        auto found = auth_sessions_.find(request);
        // Answered once: a second answer has no request left to go to.
        if (found == auth_sessions_.end()) return;
        session = std::move(found->second);
        auth_sessions_.erase(found);
    }
    nlohmann::json response = {{"response", "CancelAuth"}};
    if (give)
        response = {{"response", "ProvideCredentials"}, {"username", user}, {"password", password}};
    commander_.Post("Fetch.continueWithAuth",
                    {{"requestId", request}, {"authChallengeResponse", std::move(response)}},
                    session);
}

void QVChromiumPage::LoadURL(const std::string& url) {
    commander_.Post("Page.navigate", {{"url", url}}, session_);
}

void QVChromiumPage::LoadString(const std::string& html, const std::string& base_url) {
    {
        std::lock_guard<std::mutex> hold(lock_);
        strings_[base_url] = html;
    }
    LoadURL(base_url);
}

void QVChromiumPage::Reload() {
    commander_.Post("Page.reload", nlohmann::json::object(), session_);
}

void QVChromiumPage::Stop() {
    commander_.Post("Page.stopLoading", nlohmann::json::object(), session_);
}

void QVChromiumPage::SetSize(int32_t width, int32_t height) {
    if (width <= 0 || height <= 0) return;
    commander_.Post(
        "Emulation.setDeviceMetricsOverride",
        {{"width", width}, {"height", height}, {"deviceScaleFactor", 0}, {"mobile", false}},
        session_);
}

bool QVChromiumPage::IsSecure() {
    std::lock_guard<std::mutex> hold(lock_);
    return secure_;
}

std::string QVChromiumPage::MainFrameURL() {
    std::lock_guard<std::mutex> hold(lock_);
    return main_url_;
}
