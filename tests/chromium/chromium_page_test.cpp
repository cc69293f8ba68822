// The page's protocol events as engine callbacks, and its commands, without a browser: the
// events are the ones Chromium sends, recorded from real loads and cut to the fields read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/cef/chromium/chromium_page.h"

namespace {

// The id each page is built with as its main frame. Events naming another id, such as "SUB",
// belong to a subframe.
constexpr const char* kMain = "MAIN";

// Plays both neighbours of the page: it takes the protocol commands the page posts and the
// callbacks it raises. Each callback becomes one line of text, so a test can compare a whole run
// at once, and the public flags decide what the page is told in return.
class Recorder : public QVDevToolsCommander, public QVChromiumPageEvents {
public:
    std::vector<std::string> log;
    // Kept apart from the log, so the order of a command relative to a callback is not recorded.
    std::vector<nlohmann::json> commands;
    // The flags are read when a callback runs, so a test can change them between two events.
    bool refuse_browse = false;
    bool cancel_resources = false;
    std::string user_agent;
    bool give_credentials = false;

    // The method is folded into the parameters, so a single JSON comparison covers the whole
    // command. The returned id is the number of commands held, so it starts from 1 again after a
    // test clears the list.
    int64_t Post(const char* method, nlohmann::json params, const std::string& session) override {
        EXPECT_EQ(session, "S");
        params["method"] = method;
        commands.push_back(params);
        return int64_t(commands.size());
    }
    // The main frame is written without its id; a subframe reads, for example, "frame SUB".
    static std::string Where(const QVChromiumFrame& frame) {
        return frame.IsMain() ? "main" : "frame " + frame.id;
    }
    void OnLoadStart(const QVChromiumFrame& frame) override {
        log.push_back("start " + Where(frame) + " " + frame.url);
    }
    void OnLoadEnd(const QVChromiumFrame& frame) override {
        log.push_back("end " + Where(frame) + " " + frame.url);
    }
    void OnLoadError(const QVChromiumFrame& frame, int32_t code, const std::string& text,
                     const std::string& url) override {
        log.push_back("error " + Where(frame) + " " + std::to_string(code) + " " + text + " " +
                      url);
    }
    // Logs before answering, so a refused navigation leaves its line too. Returning true lets it
    // go on.
    bool OnBeforeBrowse(const QVChromiumFrame& frame, const std::string& url,
                        bool gesture) override {
        log.push_back("browse " + Where(frame) + " " + url + (gesture ? " gesture" : ""));
        return !refuse_browse;
    }
    // The headers are changed in place. Only a User-Agent already present is replaced; none is
    // added when the request has none.
    QVChromiumRequestOutcome OnBeforeResourceLoad(const QVChromiumFrame&, const std::string& url,
                                                  QVChromiumHeaders& headers) override {
        log.push_back("resource " + url);
        if (!user_agent.empty())
            for (auto& header : headers)
                if (header.first == "User-Agent") header.second = user_agent;
        return cancel_resources ? QVChromiumRequestOutcome::kCancel
                                : QVChromiumRequestOutcome::kContinue;
    }
    // Needed only for challenges. It must be set before a Fetch.authRequired event is handled,
    // because OnAuthRequired uses it unchecked.
    QVChromiumPage* page = nullptr;
    // Answers from inside the callback, so the reply is already among the commands when Handle
    // returns.
    void OnAuthRequired(const std::string& request, bool is_proxy, const std::string&,
                        const std::string& host, uint16_t port, const std::string& realm,
                        const std::string& scheme) override {
        log.push_back(std::string("auth ") + (is_proxy ? "proxy " : "") + host + ":" +
                      std::to_string(port) + " " + realm + " " + scheme);
        page->AnswerAuth(request, give_credentials, "anna", "secret");
    }
    void OnSecurityChanged(bool secure) override { log.push_back(secure ? "secure" : "insecure"); }
    void OnClosed() override { log.push_back("closed"); }
};

// Carries the same session "S" the pages are built with and that Post expects back.
QVDevToolsMessage Event(const char* method, nlohmann::json params) {
    QVDevToolsMessage message;
    message.method = method;
    message.session = "S";
    message.params = std::move(params);
    return message;
}

// Optional fields are left out rather than set to null. No parentId marks a main frame, and
// unreachableUrl is given only for an error page, naming the address that could not be loaded.
QVDevToolsMessage Navigated(const char* id, const char* parent, const char* url,
                            const char* unreachable = nullptr) {
    nlohmann::json frame = {{"id", id}, {"url", url}, {"loaderId", "L"}};
    if (parent != nullptr) frame["parentId"] = parent;
    if (unreachable != nullptr) frame["unreachableUrl"] = unreachable;
    return Event("Page.frameNavigated", {{"frame", frame}, {"type", "Navigation"}});
}

QVDevToolsMessage Lifecycle(const char* frame, const char* name) {
    return Event("Page.lifecycleEvent", {{"frameId", frame}, {"loaderId", "L"}, {"name", name}});
}

// Ties a request id to its frame and URL. A later Failed carries only the id, so this event has to
// come first for the failure to be placed.
QVDevToolsMessage Document(const char* request, const char* frame, const char* url) {
    return Event("Network.requestWillBeSent", {{"requestId", request},
                                               {"frameId", frame},
                                               {"type", "Document"},
                                               {"request", {{"url", url}, {"method", "GET"}}}});
}

// The canceled field follows from the text: true for net::ERR_ABORTED and false for other errors.
QVDevToolsMessage Failed(const char* request, const char* text) {
    return Event("Network.loadingFailed", {{"requestId", request},
                                           {"type", "Document"},
                                           {"errorText", text},
                                           {"canceled", std::string(text) == "net::ERR_ABORTED"}});
}

// The id here is the one the page must repeat in its answer. Without a headers argument the
// request carries an empty object, not a missing field.
QVDevToolsMessage Paused(const char* id, const char* frame, const char* type, const char* url,
                         nlohmann::json headers = nlohmann::json::object()) {
    return Event("Fetch.requestPaused",
                 {{"requestId", id},
                  {"frameId", frame},
                  {"resourceType", type},
                  {"request", {{"url", url}, {"method", "GET"}, {"headers", headers}}}});
}

struct Sequence {
    const char* name;
    std::vector<QVDevToolsMessage> events;
    // The complete log. An empty list means the events must raise no callback.
    std::vector<std::string> expected;
};

// For the iframe, the subframe's start and end fall between those of the main frame, and its init
// and DOMContentLoaded steps, like the main frame's networkIdle, add no line. Detaching with
// "swap" keeps the frame's URL for its next end line, while "remove" forgets it, so the last line
// there ends after "frame SUB ".
TEST(ChromiumPageTest, EventsBecomeLoadCallbacksInOrder) {
    const std::string page = "http://127.0.0.1:8000/page.html";
    // A refused connection is not reported when loadingFailed arrives but held until the error
    // page commits. R2 therefore logs -102 just before that page's start, while R3, whose error
    // page never commits, logs no error: the abort that follows drops the held one. An abort with
    // nothing held, as for R5 and R6, is reported at once. An error page with no held failure gets
    // -2 and takes its address from unreachableUrl.
    Sequence sequences[] = {
        {"the first page's replayed load is that page's end",
         {Lifecycle(kMain, "commit"), Lifecycle(kMain, "DOMContentLoaded"),
          Lifecycle(kMain, "load")},
         {"end main data:text/html;charset=utf-8,"}},
        {"a page with an iframe",
         {Document("R1", kMain, page.c_str()), Navigated(kMain, nullptr, page.c_str()),
          Event("Page.frameAttached", {{"frameId", "SUB"}, {"parentFrameId", kMain}}),
          Lifecycle("SUB", "init"), Navigated("SUB", kMain, "http://127.0.0.1:8000/sub.html"),
          Lifecycle("SUB", "DOMContentLoaded"), Lifecycle("SUB", "load"),
          Event("Network.loadingFinished", {{"requestId", "R1"}}), Lifecycle(kMain, "load"),
          Lifecycle(kMain, "networkIdle")},
         {"start main " + page, "start frame SUB http://127.0.0.1:8000/sub.html",
          "end frame SUB http://127.0.0.1:8000/sub.html", "end main " + page}},
        {"a refused connection: the failure once, before the error page's commit",
         {Document("R2", kMain, "http://127.0.0.1:9/x"),
          Failed("R2", "net::ERR_CONNECTION_REFUSED"),
          Navigated(kMain, nullptr, "chrome-error://chromewebdata/", "http://127.0.0.1:9/x"),
          Lifecycle(kMain, "load")},
         {"error main -102 net::ERR_CONNECTION_REFUSED http://127.0.0.1:9/x",
          "start main chrome-error://chromewebdata/", "end main chrome-error://chromewebdata/"}},
        {"the error page reloading itself fails again and is aborted: nothing is kept for later",
         {Document("R3", kMain, "http://127.0.0.1:9/x"),
          Failed("R3", "net::ERR_CONNECTION_REFUSED"), Failed("R3", "net::ERR_ABORTED"),
          Document("R4", kMain, page.c_str()), Navigated(kMain, nullptr, page.c_str())},
         {"start main " + page}},
        {"an unhandled scheme is aborted as -302, a handled one as -3",
         {Document("R5", kMain, "foo://bar/x"), Failed("R5", "net::ERR_ABORTED"),
          Document("R6", "SUB", "https://example.invalid/"), Failed("R6", "net::ERR_ABORTED")},
         {"error main -302 net::ERR_ABORTED foo://bar/x",
          "error frame SUB -3 net::ERR_ABORTED https://example.invalid/"}},
        {"a page the back-forward cache shows again ends with its commit",
         {Event("Page.frameNavigated", {{"frame", {{"id", kMain}, {"url", "http://h/a"}}},
                                        {"type", "BackForwardCacheRestore"}})},
         {"start main http://h/a", "end main http://h/a"}},
        {"a frame moving to a process of its own keeps what is known of it",
         {Navigated("SUB", kMain, "http://other.invalid/"),
          Event("Page.frameDetached", {{"frameId", "SUB"}, {"reason", "swap"}}),
          Lifecycle("SUB", "load"),
          Event("Page.frameDetached", {{"frameId", "SUB"}, {"reason", "remove"}}),
          Lifecycle("SUB", "load")},
         {"start frame SUB http://other.invalid/", "end frame SUB http://other.invalid/",
          "end frame SUB "}},
        {"an error page without a failure seen is a plain failure",
         {Navigated(kMain, nullptr, "chrome-error://chromewebdata/", "http://x.invalid/")},
         {"error main -2 net::ERR_FAILED http://x.invalid/",
          "start main chrome-error://chromewebdata/"}},
        {"a failure of another document and of sub-resources are not the page's",
         {Event("Network.loadingFailed",
                {{"requestId", "R7"}, {"type", "Image"}, {"errorText", "net::ERR_FAILED"}}),
          Failed("unknown", "net::ERR_CONNECTION_REFUSED")},
         {}},
        {"security",
         {Event("Security.visibleSecurityStateChanged",
                {{"visibleSecurityState", {{"securityState", "secure"}}}}),
          Event("Security.visibleSecurityStateChanged",
                {{"visibleSecurityState", {{"securityState", "neutral"}}}}),
          Event("Inspector.detached", {{"reason", "target_closed"}})},
         {"secure", "insecure", "closed"}},
        {"fields of the wrong kinds are read as missing",
         {Event("Page.frameNavigated", {{"frame", {{"id", 7}, {"url", "x"}}}}),
          Event("Page.frameNavigated", {{"frame", "text"}}),
          Event("Page.lifecycleEvent", {{"name", "load"}}),
          Event("Network.requestWillBeSent",
                {{"requestId", "R"}, {"type", "Document"}, {"frameId", 3}}),
          Event("Fetch.requestPaused", {{"request", {{"headers", "none"}}}})},
         {}},
    };
    for (Sequence& sequence : sequences) {
        // A new recorder and page for each sequence, so no held failure or known frame passes from
        // one to the next.
        Recorder recorder;
        // The last argument is the URL the main frame already shows. The first sequence has no
        // commit event, so its end line can only take the address from here.
        QVChromiumPage page_of(recorder, recorder, kMain, "S", "data:text/html;charset=utf-8,");
        for (const QVDevToolsMessage& event : sequence.events)
            page_of.Handle(event);
        // Comparing whole logs also catches extra, repeated or reordered callbacks.
        EXPECT_EQ(recorder.log, sequence.expected) << sequence.name;
    }
}

// One page handles all the requests in turn, so state left by an earlier step, such as a gesture
// or a loaded string, would show up in a later one.
TEST(ChromiumPageTest, PausedRequestsAreBrowsedRewrittenServedOrCancelled) {
    Recorder recorder;
    QVChromiumPage page(recorder, recorder, kMain, "S", "data:text/html;charset=utf-8,");
    nlohmann::json headers = {{"Accept", "*/*"}, {"User-Agent", "Engine/1"}};

    // Unchanged headers are not sent again.
    page.Handle(Paused("J1", kMain, "Image", "http://h/a.png", headers));
    ASSERT_EQ(recorder.commands.size(), 1u);
    // The comparison is exact, so a headers field sent along needlessly would fail it.
    EXPECT_EQ(recorder.commands[0],
              (nlohmann::json{{"method", "Fetch.continueRequest"}, {"requestId", "J1"}}));

    recorder.user_agent = "Mine/2";
    // Announces a link click before its request pauses. The page has to remember the URL until J2
    // arrives, because the paused request itself says nothing of a gesture.
    page.Handle(Event("Page.frameRequestedNavigation",
                      {{"frameId", kMain}, {"reason", "anchorClick"}, {"url", "http://h/next"}}));
    page.Handle(Paused("J2", kMain, "Document", "http://h/next", headers));
    // Once one header differs the full list is sent, the unchanged Accept included, since the
    // headers given to Fetch.continueRequest replace the request's own. The object of the request
    // becomes an array of name and value pairs.
    nlohmann::json rewritten = {
        {"method", "Fetch.continueRequest"},
        {"requestId", "J2"},
        {"headers",
         {{{"name", "Accept"}, {"value", "*/*"}}, {{"name", "User-Agent"}, {"value", "Mine/2"}}}}};
    EXPECT_EQ(recorder.commands.back(), rewritten);

    // A gesture counts for the URL it named only, and only once.
    page.Handle(Paused("J3", kMain, "Document", "http://h/next", headers));
    // J1 is an image and has only a resource line. Documents are put to OnBeforeBrowse first and
    // to OnBeforeResourceLoad after it. J3 repeats J2's URL without the gesture mark.
    EXPECT_EQ(recorder.log, (std::vector<std::string>{
                                "resource http://h/a.png", "browse main http://h/next gesture",
                                "resource http://h/next", "browse main http://h/next",
                                "resource http://h/next"}));

    // A loaded string is served for its base URL once; the next request goes to the network.
    recorder.commands.clear();
    // The string itself is not sent here. The page navigates to the base URL and hands over the
    // text when that request pauses, which gives the three commands checked below: navigate,
    // fulfil, continue.
    page.LoadString("<p>\xc3\xa9</p>", "http://qv-html.invalid/");
    page.Handle(Paused("J4", kMain, "Document", "http://qv-html.invalid/"));
    page.Handle(Paused("J5", kMain, "Document", "http://qv-html.invalid/"));
    ASSERT_EQ(recorder.commands.size(), 3u);
    EXPECT_EQ(recorder.commands[0],
              (nlohmann::json{{"method", "Page.navigate"}, {"url", "http://qv-html.invalid/"}}));
    EXPECT_EQ(recorder.commands[1]["method"], "Fetch.fulfillRequest");
    // The nine UTF-8 bytes encode in groups of three without padding: "<p>" gives PHA+, the two
    // bytes of the accented letter with "<" give w6k8, and "/p>" gives L3A+.
    EXPECT_EQ(recorder.commands[1]["body"], "PHA+w6k8L3A+");
    EXPECT_EQ(recorder.commands[1]["responseCode"], 200);
    EXPECT_EQ(recorder.commands[2]["method"], "Fetch.continueRequest");

    recorder.commands.clear();
    recorder.refuse_browse = true;
    page.Handle(Paused("J6", kMain, "Document", "http://h/refused"));
    // Reset so that the failure of J7 can only come from cancel_resources.
    recorder.refuse_browse = false;
    recorder.cancel_resources = true;
    page.Handle(Paused("J7", "SUB", "Script", "http://h/s.js"));
    // A navigation refused in OnBeforeBrowse and a resource cancelled in OnBeforeResourceLoad end
    // in the same command, told apart only by the request id.
    nlohmann::json failures = nlohmann::json::array(
        {{{"method", "Fetch.failRequest"}, {"requestId", "J6"}, {"errorReason", "Aborted"}},
         {{"method", "Fetch.failRequest"}, {"requestId", "J7"}, {"errorReason", "Aborted"}}});
    EXPECT_EQ(nlohmann::json(recorder.commands), failures);
}

// The request's own URL names another host, elsewhere.invalid, so a page that took the host from
// there would fail every case. A missing port comes from the scheme, 443 for https. An IPv6 host
// keeps its brackets, so "[::1]:81" splits at the last colon. The port 99999 does not fit 16 bits:
// it stays part of the host and the port told is 80, the default for http.
TEST(ChromiumPageTest, ChallengesAreAnsweredWithTheirOwnOrigin) {
    struct Case {
        const char* origin;
        const char* source;
        bool give;
        const char* told;
        const char* response;
    } cases[] = {
        {"http://127.0.0.1:8080", "Server", true, "auth 127.0.0.1:8080 Realm basic",
         "ProvideCredentials"},
        {"https://example.org", "Server", false, "auth example.org:443 Realm basic", "CancelAuth"},
        {"http://[::1]:81", "Proxy", true, "auth proxy [::1]:81 Realm basic", "ProvideCredentials"},
        {"http://host:99999", "Server", false, "auth host:99999:80 Realm basic", "CancelAuth"},
    };
    for (const Case& c : cases) {
        Recorder recorder;
        recorder.give_credentials = c.give;
        QVChromiumPage page(recorder, recorder, kMain, "S", "about:blank");
        // The page needs the recorder to be built, so the link back can only be set now, and it
        // must be there before Handle.
        recorder.page = &page;
        page.Handle(
            Event("Fetch.authRequired", {{"requestId", "A"},
                                         {"request", {{"url", "http://elsewhere.invalid/"}}},
                                         {"authChallenge",
                                          {{"source", c.source},
                                           {"origin", c.origin},
                                           {"scheme", "basic"},
                                           {"realm", "Realm"}}}}));
        ASSERT_EQ(recorder.log.size(), 1u) << c.origin;
        EXPECT_EQ(recorder.log[0], c.told);
        // Exactly one answer for each challenge, given or refused.
        ASSERT_EQ(recorder.commands.size(), 1u);
        const nlohmann::json& answer = recorder.commands[0]["authChallengeResponse"];
        EXPECT_EQ(answer["response"], c.response) << c.origin;
        // The password is sent only with ProvideCredentials; a cancelled challenge must not carry
        // one.
        EXPECT_EQ(answer.contains("password"), c.give);
    }
}

TEST(ChromiumPageTest, NetErrorsSchemesAndBase64) {
    EXPECT_EQ(QVChromiumNetErrorCode("net::ERR_CONNECTION_REFUSED"), -102);
    EXPECT_EQ(QVChromiumNetErrorCode("net::ERR_NAME_NOT_RESOLVED"), -105);
    EXPECT_EQ(QVChromiumNetErrorCode("net::ERR_ABORTED"), -3);
    // A name that is not known, like an empty one, falls back to -2, the code of net::ERR_FAILED.
    EXPECT_EQ(QVChromiumNetErrorCode("net::ERR_SOMETHING_NEW"), -2);
    EXPECT_EQ(QVChromiumNetErrorCode(""), -2);
    // Schemes are compared without regard to case, so "MAILTO" is unhandled and "HTTP" is not.
    // Text without a valid scheme is never called unhandled: "no scheme" has no colon, ":x" has
    // nothing before it, and "1a:b" starts with a digit.
    struct Case {
        const char* url;
        bool unhandled;
    } schemes[] = {{"foo://bar", true},     {"MAILTO:x@y", true},   {"HTTP://x", false},
                   {"javascript:1", false}, {"about:blank", false}, {"chrome://version", false},
                   {"blob:x", false},       {"no scheme", false},   {":x", false},
                   {"1a:b", false}};
    for (const Case& c : schemes)
        EXPECT_EQ(QVChromiumSchemeIsUnhandled(c.url), c.unhandled) << c.url;
    EXPECT_EQ(QVBase64Encode(""), "");
    // One byte left over pads with two equals signs, two bytes with one, and a full group of three
    // with none.
    EXPECT_EQ(QVBase64Encode("f"), "Zg==");
    EXPECT_EQ(QVBase64Encode("fo"), "Zm8=");
    EXPECT_EQ(QVBase64Encode("foo"), "Zm9v");
    // The explicit length keeps the zero byte, where a plain C string would end after one byte.
    // The values above 127 check that bytes are taken as unsigned: ff 00 80 splits into 63, 48, 2
    // and 0, which is "/wCA".
    EXPECT_EQ(QVBase64Encode(std::string("\xff\x00\x80", 3)), "/wCA");
}

}  // namespace
