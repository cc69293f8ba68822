/*
 * Drives a headless Chromium process through its DevTools protocol and presents its pages as
 * engine browsers. Commands go out through the engine, which owns the process; events come in at
 * OnDevToolsEvent, are matched to a browser by session, and are handled there or passed to its
 * page object, ending as client callbacks. A browser is set up on a thread of its own, and its
 * events wait until the client knows it. The engine's lock guards the browser tables, a browser's
 * lock its client, handlers and backlog; client callbacks run with neither held.
 */
#include "browser/cef/chromium/chromium_engine.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "foundation/system/child_process.h"

namespace {

// How long the set-up of a page may wait for each of its commands.
constexpr uint32_t kSetUpTimeoutMs = 10000;
// The binding through which the handler functions of a page call us.
constexpr const char* kBinding = "__qvHandlerCall";

// The script that makes each name a function of the page calling the binding with the name
// and the call's arguments; it first removes the functions an earlier list made. Only the main
// frame's documents get them: a frame of another page must not reach the host's handlers.
std::string HandlerScript(const std::vector<std::string>& names) {
    // The names go in as a JSON array, so a quote in a name stays data, and bytes that are not
    // UTF-8 are replaced where dump would otherwise throw. For the name save the page gets
    // globalThis.save, and save(1,"a") calls the binding with the text ["save",[1,"a"]].
    nlohmann::json list = names;
    return "(function(){var b=globalThis." + std::string(kBinding) +
           ";if(typeof b!=='function'||typeof window==='undefined'||window!==window.top)return;var "
           "old=globalThis.__qvHandlerNames||[];"
           "for(var i=0;i<old.length;i++)delete globalThis[old[i]];var names=" +
           list.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) +
           ";globalThis.__qvHandlerNames=names;names.forEach(function(n){globalThis[n]="
           "function(){b(JSON.stringify([n,Array.prototype.slice.call(arguments)]));};});})()";
}

bool ToValue(const nlohmann::json& json, QVWebEngineValue& r_value) {
    switch (json.type()) {
        case nlohmann::json::value_t::boolean:
            r_value = QVWebEngineValue::Bool(json.get<bool>());
            return true;
        case nlohmann::json::value_t::number_integer:
        // An integer outside 32 bits becomes a double: 2147483647 stays an integer, 2147483648
        // does not. The unsigned kind is compared as unsigned, since a value above the signed
        // 64-bit range would not survive the signed read.
        case nlohmann::json::value_t::number_unsigned: {
            double number = json.get<double>();
            if (json.is_number_unsigned()
                    ? json.get<uint64_t>() <= uint64_t(INT32_MAX)
                    : (json.get<int64_t>() >= INT32_MIN && json.get<int64_t>() <= INT32_MAX))
                r_value = QVWebEngineValue::Int(int32_t(json.get<int64_t>()));
            else
                r_value = QVWebEngineValue::Double(number);
            return true;
        }
        case nlohmann::json::value_t::number_float:
            r_value = QVWebEngineValue::Double(json.get<double>());
            return true;
        case nlohmann::json::value_t::string:
            r_value = QVWebEngineValue::String(json.get<std::string>());
            return true;
        // The recursion goes as deep as the JSON does; its caller from outside, OnBindingCalled,
        // hands over only text that the bounded parse accepted.
        case nlohmann::json::value_t::array: {
            std::vector<QVWebEngineValue> items;
            for (const nlohmann::json& item : json) {
                QVWebEngineValue value;
                if (!ToValue(item, value)) return false;
                items.push_back(std::move(value));
            }
            r_value = QVWebEngineValue::List(std::move(items));
            return true;
        }
        case nlohmann::json::value_t::object: {
            QVWebEngineValue dictionary;
            dictionary.type = QVWebEngineValue::Type::kDictionary;
            for (const auto& entry : json.items()) {
                QVWebEngineValue value;
                if (!ToValue(entry.value(), value)) return false;
                dictionary.dictionary.emplace_back(entry.key(), std::move(value));
            }
            r_value = std::move(dictionary);
            return true;
        }
        default:
            // null stays null: the receiver refuses a call that holds one.
            r_value = QVWebEngineValue();
            return true;
    }
}

// A script's value as the render side gives it: an integer, or else text.
// The value of a script's remote object as the answer gives it: a whole number within 32 bits
// as an integer, a string as itself, a primitive as JavaScript's String() writes it. False
// where the object itself must be asked (objects, functions, symbols).
bool PrimitiveResult(const nlohmann::json& remote, QVWebEngineValue& r_value) {
    std::string type = QVJsonString(remote, "type");
    const nlohmann::json& value = QVJsonMember(remote, "value");
    std::string special = QVJsonString(remote, "unserializableValue");
    if (type == "number") {
        // Numbers that JSON cannot hold come in unserializableValue with no value beside them, so
        // that field is looked at first: NaN and Infinity go back as text, and -0 as the integer
        // 0, because String(-0) is "0".
        if (special == "-0") {
            r_value = QVWebEngineValue::Int(0);
            return true;
        }
        if (!special.empty()) {
            r_value = QVWebEngineValue::String(special);
            return true;
        }
        if (!value.is_number()) return false;
        double number = value.get<double>();
        // 3 gives the integer 3, while 2.5 and 2147483648 go back as text. The range is tested
        // before the cast, since converting a double outside it to int32_t is undefined.
        if (std::floor(number) == number && number >= INT32_MIN && number <= INT32_MAX)
            r_value = QVWebEngineValue::Int(int32_t(number));
        else
            r_value = QVWebEngineValue::String(value.dump());
        return true;
    }
    if (type == "string" && value.is_string()) {
        r_value = QVWebEngineValue::String(value.get<std::string>());
        return true;
    }
    if (type == "boolean" && value.is_boolean()) {
        r_value = QVWebEngineValue::String(value.get<bool>() ? "true" : "false");
        return true;
    }
    if (type == "bigint" && !special.empty()) {
        // The protocol writes a bigint with its suffix, as 12n, where String() gives 12.
        if (special.back() == 'n') special.pop_back();
        r_value = QVWebEngineValue::String(special);
        return true;
    }
    // JavaScript's null has the type object, and only the subtype tells it apart. It has no
    // objectId to ask, so without this case it would be answered as a failure.
    if (type == "object" && QVJsonString(remote, "subtype") == "null") {
        r_value = QVWebEngineValue::String("null");
        return true;
    }
    return false;
}

// The objects a script's answer keeps alive until its text is read.
constexpr const char* kResultGroup = "qv-script-result";

// The arguments go by position: success, then the value. The caller may add the request's
// identifier as a third.
QVWebEngineProcessMessage ScriptResult(bool success, QVWebEngineValue value) {
    QVWebEngineProcessMessage message;
    message.name = "cefbrowser_result";
    message.arguments.push_back(QVWebEngineValue::Bool(success));
    message.arguments.push_back(std::move(value));
    return message;
}

}  // namespace

// ---- Browsers -------------------------------------------------------------------------------

QVChromiumBrowser::QVChromiumBrowser(QVChromiumEngine& engine,
                                     std::shared_ptr<QVWebEngineClient> client, int32_t identifier,
                                     std::string target, std::string session,
                                     std::string initial_url)
    : engine_(engine),
      identifier_(identifier),
      target_(std::move(target)),
      session_(std::move(session)),
      popup_url_(initial_url),
      client_(std::move(client)) {
    // An empty session marks a popup without a page: page_ stays null, and calls that need a page
    // refuse or do nothing. The members are passed on because the parameters were moved into them;
    // initial_url was only copied into popup_url_, so it can still be moved here.
    if (!session_.empty())
        page_ = std::make_unique<QVChromiumPage>(engine_, *this, target_, session_,
                                                 std::move(initial_url));
}

// Gives the caller a reference of its own, so that a callback under way keeps the client alive
// while DropClient runs on another thread, and the lock is not held during the callback. The
// result is null after DropClient, so it has to be tested.
std::shared_ptr<QVWebEngineClient> QVChromiumBrowser::client() {
    std::lock_guard<std::mutex> hold(lock_);
    return client_;
}

void QVChromiumBrowser::SetUpFrameSession(const std::string& session) {
    std::string script;
    {
        std::lock_guard<std::mutex> hold(lock_);
        // Bounds what a page full of frames can make this list hold. A session past the 256th is
        // not noted here, but the engine still leads its events to this browser.
        if (frame_sessions_.size() >= 256) return;
        frame_sessions_.push_back(session);
        if (handlers_installed_) script = HandlerScript(handlers_);
    }
    // A frame in a session of its own is never the main frame: it gets no handler functions.
    (void)script;
}

void QVChromiumBrowser::ForgetFrameSession(const std::string& session) {
    std::lock_guard<std::mutex> hold(lock_);
    frame_sessions_.erase(std::remove(frame_sessions_.begin(), frame_sessions_.end(), session),
                          frame_sessions_.end());
}

// Callbacks that start later find no client; one that already holds its reference runs to its end.
void QVChromiumBrowser::DropClient() {
    std::lock_guard<std::mutex> hold(lock_);
    client_.reset();
}

// A popup has no page to ask and answers with the URL it was opened for.
std::string QVChromiumBrowser::GetMainFrameURL() {
    if (page_ == nullptr) {
        std::lock_guard<std::mutex> hold(lock_);
        return popup_url_;
    }
    return page_->MainFrameURL();
}

// True means that the load was handed to the page, not that it succeeded.
bool QVChromiumBrowser::LoadURL(const std::string& url) {
    if (page_ == nullptr || !engine_.IsOpen()) return false;
    page_->LoadURL(url);
    return true;
}

bool QVChromiumBrowser::LoadString(const std::string& html, const std::string& base_url) {
    if (page_ == nullptr || !engine_.IsOpen()) return false;
    page_->LoadString(html, base_url);
    return true;
}

void QVChromiumBrowser::Reload() {
    if (page_ != nullptr) page_->Reload();
}

void QVChromiumBrowser::StopLoad() {
    if (page_ != nullptr) page_->Stop();
}

void QVChromiumBrowser::GoInHistory(int step) {
    if (page_ == nullptr) return;
    // The answer may come after this browser has gone, so the lambda takes the engine and a copy
    // of the session and leaves the browser out.
    QVChromiumEngine& engine = engine_;
    std::string session = session_;
    // The answer comes on the reader thread, which may not wait: the entry is asked for and
    // the step taken when it is known.
    (void)engine.PostThen(
        "Page.getNavigationHistory", nlohmann::json::object(), session,
        [&engine, session, step](bool failed, const nlohmann::json& result, const std::string&) {
            if (failed) return;
            // With four entries and the current index 2, a step of -1 leads to entry 1, while a
            // step of 2 gives index 4, past the last one, and is dropped.
            int64_t index = QVJsonInteger(result, "currentIndex", -1) + step;
            const nlohmann::json& entries = QVJsonMember(result, "entries");
            if (index < 0 || !entries.is_array() || size_t(index) >= entries.size()) return;
            int64_t entry = QVJsonInteger(entries[size_t(index)], "id", -1);
            if (entry >= 0)
                engine.Post("Page.navigateToHistoryEntry", {{"entryId", entry}}, session);
        });
}

// A popup's target_ is the engine's own key and names nothing inside Chromium, so the engine has
// to end the popup itself.
void QVChromiumBrowser::Close(bool) {
    // Headless pages have no unload prompt to skip: closing is the same either way.
    if (page_ == nullptr)
        engine_.ClosePopup(target_);
    else
        engine_.Post("Target.closeTarget", {{"targetId", target_}}, std::string());
}

// Knows two requests by name, the handler list and a script to run, and refuses others. For a
// script, true means only that the command was posted; the result reaches the client later as a
// cefbrowser_result message.
bool QVChromiumBrowser::SendProcessMessage(const QVWebEngineProcessMessage& message) {
    if (page_ == nullptr || !engine_.IsOpen()) return false;
    if (message.name == "cebrowser_request_set_js_handler_list") {
        std::vector<std::string> names;
        if (!message.arguments.empty())
            for (const QVWebEngineValue& name : message.arguments[0].list)
                if (name.type == QVWebEngineValue::Type::kString)
                    names.push_back(name.string_value);
        std::string script = HandlerScript(names);
        bool changed;
        std::vector<std::string> sessions;
        {
            std::lock_guard<std::mutex> hold(lock_);
            // The first list counts as changed even when it is empty. A list equal to the last one
            // is not added again, because an added script stays and runs in every later document;
            // it is only run once more in the current one.
            changed = !handlers_installed_ || names != handlers_;
            handlers_ = names;
            handlers_installed_ = true;
            sessions = frame_sessions_;
        }
        (void)sessions;
        // Every later document of the main frame gets the newest list (the scripts run in the
        // order added, the last one replacing what the earlier made); the current one gets it
        // now. Frames of other sites have sessions of their own and get nothing.
        if (changed)
            engine_.Post("Page.addScriptToEvaluateOnNewDocument", {{"source", script}}, session_);
        engine_.Post("Runtime.evaluate", {{"expression", script}}, session_);
        return true;
    }
    if (message.name == "cefbrowser_request_execute_script") {
        if (message.arguments.empty() ||
            message.arguments[0].type != QVWebEngineValue::Type::kString)
            return false;
        // The answer may come after the browser closed: then nobody waits for it.
        std::weak_ptr<QVChromiumBrowser> weak_self = weak_from_this();
        // The request's identifier goes back with its answer, so that a late answer is known.
        bool has_identifier = message.arguments.size() >= 2 &&
                              message.arguments[1].type == QVWebEngineValue::Type::kInt;
        int32_t identifier = has_identifier ? message.arguments[1].int_value : 0;
        std::string session = session_;
        QVChromiumEngine* engine = &engine_;
        // Sends the result to the client if browser and client are both still there. For request 7
        // running 1+2 the message holds true, 3 and 7; a request that came without an identifier
        // gets the first two only.
        auto answer = [weak_self, has_identifier, identifier](bool success,
                                                              QVWebEngineValue value) {
            std::shared_ptr<QVChromiumBrowser> self = weak_self.lock();
            std::shared_ptr<QVWebEngineClient> client = self == nullptr ? nullptr : self->client();
            if (client == nullptr) return;
            QVWebEngineProcessMessage message = ScriptResult(success, std::move(value));
            if (has_identifier) message.arguments.push_back(QVWebEngineValue::Int(identifier));
            (void)client->OnProcessMessageReceived(*self, message);
        };
        // The result is not asked for by value, so an object comes back as an identifier instead
        // of a JSON copy, and its text is fetched by the second command below.
        return engine_.PostThen(
            "Runtime.evaluate",
            {{"expression", message.arguments[0].string_value}, {"objectGroup", kResultGroup}},
            session_,
            [answer, engine, session](bool failed, const nlohmann::json& result,
                                      const std::string&) {
                const nlohmann::json& remote = QVJsonMember(result, "result");
                // A script that threw or gave no value has nothing to answer.
                if (failed || !QVJsonMember(result, "exceptionDetails").is_null() ||
                    QVJsonString(remote, "type") == "undefined") {
                    // Each way out of this lambda has to answer, because the host may be waiting
                    // for it. A failure carries an empty string, which keeps the identifier in
                    // third place.
                    answer(false, QVWebEngineValue::String(""));
                    return;
                }
                QVWebEngineValue value;
                std::string object = QVJsonString(remote, "objectId");
                // A result that is neither a primitive nor has an object identifier leaves value
                // null and is answered as a failure.
                if (PrimitiveResult(remote, value) || object.empty()) {
                    engine->Post("Runtime.releaseObjectGroup", {{"objectGroup", kResultGroup}},
                                 session);
                    bool known = value.type != QVWebEngineValue::Type::kNull;
                    answer(known, known ? std::move(value) : QVWebEngineValue::String(""));
                    return;
                }
                // An object answers with the text its own conversion gives; strict, so that a
                // symbol stays the primitive that String() can write.
                bool asked = engine->PostThen(
                    "Runtime.callFunctionOn",
                    {{"functionDeclaration", "function(){'use strict';return String(this)}"},
                     {"objectId", object},
                     {"returnByValue", true}},
                    session,
                    [answer, engine, session](bool text_failed, const nlohmann::json& text,
                                              const std::string&) {
                        engine->Post("Runtime.releaseObjectGroup", {{"objectGroup", kResultGroup}},
                                     session);
                        const nlohmann::json& written =
                            QVJsonMember(QVJsonMember(text, "result"), "value");
                        // An empty object answers with the text "[object Object]". A conversion
                        // that throws, for instance in a toString the page defined, brings
                        // exceptionDetails and counts as a failure.
                        if (text_failed || !QVJsonMember(text, "exceptionDetails").is_null() ||
                            !written.is_string()) {
                            answer(false, QVWebEngineValue::String(""));
                            return;
                        }
                        answer(true, QVWebEngineValue::String(written.get<std::string>()));
                    });
                // If the second command could not be posted, its lambda cannot be relied on to
                // answer, so the failure is sent here.
                if (!asked) answer(false, QVWebEngineValue::String(""));
            });
    }
    return false;
}

void QVChromiumBrowser::SetSize(int32_t width, int32_t height) {
    if (page_ != nullptr) page_->SetSize(width, height);
}

bool QVChromiumBrowser::IsSecure() {
    return page_ != nullptr && page_->IsSecure();
}

// With no page, or when the first command cannot be posted, the visitor gets an empty text at once
// on the calling thread; otherwise it hears from the answers. Both lambdas hold the visitor, the
// engine and the session but not the browser, which may be gone by then. A null visitor asks for
// nothing.
void QVChromiumBrowser::GetMainFrameSource(
    const std::shared_ptr<QVWebEngineStringVisitor>& visitor) {
    if (visitor == nullptr) return;
    std::shared_ptr<QVWebEngineStringVisitor> kept = visitor;
    std::string session = session_;
    QVChromiumEngine* engine = &engine_;
    // The main document's node, then its outer HTML (the doctype included).
    auto document = [kept, engine, session](bool failed, const nlohmann::json& result,
                                            const std::string&) {
        std::string object = QVJsonString(QVJsonMember(result, "result"), "objectId");
        auto deliver = [kept, engine, session](bool html_failed, const nlohmann::json& html,
                                               const std::string&) {
            engine->Post("Runtime.releaseObjectGroup", {{"objectGroup", kResultGroup}}, session);
            const nlohmann::json& text = QVJsonMember(html, "outerHTML");
            // The visitor always hears once, so that nobody waits for a source that cannot
            // come.
            kept->Visit(!html_failed && text.is_string() ? text.get<std::string>() : std::string());
        };
        if (failed || object.empty() ||
            !engine->PostThen("DOM.getOuterHTML", {{"objectId", object}}, session, deliver))
            kept->Visit(std::string());
    };
    if (page_ == nullptr ||
        !engine_.PostThen("Runtime.evaluate",
                          {{"expression", "document"}, {"objectGroup", kResultGroup}}, session_,
                          document))
        kept->Visit(std::string());
}

QVWebEngineFrame QVChromiumBrowser::FrameFor(const QVChromiumFrame& frame) const {
    QVWebEngineFrame made;
    made.id = frame.number;
    made.is_main = frame.IsMain();
    made.url = frame.url;
    return made;
}

void QVChromiumBrowser::OnLoadStart(const QVChromiumFrame& frame) {
    if (auto client = this->client()) client->OnLoadStart(*this, FrameFor(frame));
}

void QVChromiumBrowser::OnLoadEnd(const QVChromiumFrame& frame) {
    if (auto client = this->client()) client->OnLoadEnd(*this, FrameFor(frame), frame.status);
}

void QVChromiumBrowser::OnLoadError(const QVChromiumFrame& frame, int32_t code,
                                    const std::string& text, const std::string& failed_url) {
    if (auto client = this->client())
        client->OnLoadError(*this, FrameFor(frame), code, text, failed_url);
}

bool QVChromiumBrowser::OnBeforeBrowse(const QVChromiumFrame& frame, const std::string& url,
                                       bool user_gesture) {
    auto client = this->client();
    // True lets the navigation go on, which is how AskPopupNavigation reads it. A browser whose
    // client was dropped refuses, so that nothing more is loaded once nobody is there to ask.
    return client != nullptr &&
           client->OnBeforeBrowse(*this, FrameFor(frame), url, user_gesture, false);
}

QVChromiumRequestOutcome QVChromiumBrowser::OnBeforeResourceLoad(const QVChromiumFrame& frame,
                                                                 const std::string& url,
                                                                 QVChromiumHeaders& headers) {
    // The headers are the caller's own map, which the client may change in place before it agrees.
    // A missing client cancels the request just as a refusal does.
    auto client = this->client();
    if (client == nullptr || !client->OnBeforeResourceLoad(*this, FrameFor(frame), url, headers))
        return QVChromiumRequestOutcome::kCancel;
    return QVChromiumRequestOutcome::kContinue;
}

namespace {

// Keeps the answer the client gives, now or later, and sends it once; a callback dropped
// without an answer cancels, so no request is left hanging.
class AuthAnswer : public QVWebEngineAuthCallback {
public:
    // The page is held by plain reference, valid only while the browser that owns it lives, so
    // Send locks the weak pointer before it touches the page.
    AuthAnswer(std::weak_ptr<QVChromiumBrowser> browser, QVChromiumPage& page, std::string request)
        : browser_(std::move(browser)), page_(page), request_(std::move(request)) {}
    ~AuthAnswer() override { Cancel(); }
    void Continue(const std::string& user_name, const std::string& password) override {
        Send(true, user_name, password);
    }
    void Cancel() override { Send(false, std::string(), std::string()); }

private:
    void Send(bool give, const std::string& user, const std::string& password) {
        // The first answer wins: after a Continue, the Cancel from the destructor finds answered_
        // set and sends nothing. The locked pointer keeps the browser, and with it the page, alive
        // through the call; when the browser has gone, the answer is dropped.
        std::lock_guard<std::mutex> hold(lock_);
        if (answered_) return;
        answered_ = true;
        if (auto alive = browser_.lock()) page_.AnswerAuth(request_, give, user, password);
    }
    std::weak_ptr<QVChromiumBrowser> browser_;
    QVChromiumPage& page_;
    std::string request_;
    std::mutex lock_;
    bool answered_ = false;
};

}  // namespace

void QVChromiumBrowser::OnAuthRequired(const std::string& request, bool is_proxy,
                                       const std::string& origin, const std::string& host,
                                       uint16_t port, const std::string& realm,
                                       const std::string& scheme) {
    // Needs a browser with a page, since page_ is used without a test. A client that returns true
    // may have answered already or may keep the callback for later; after a false, the Cancel does
    // nothing if an answer was given before.
    auto answer = std::make_shared<AuthAnswer>(weak_from_this(), *page_, request);
    auto client = this->client();
    if (client == nullptr ||
        !client->GetAuthCredentials(*this, is_proxy, origin, host, port, realm, scheme, answer))
        answer->Cancel();
}

// An event that comes before the browser is live is copied into the backlog. Handle runs after the
// lock is let go, because the handlers call client(), which takes the same lock, and a std::mutex
// must not be locked twice by one thread.
void QVChromiumBrowser::Deliver(const QVDevToolsMessage& event) {
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (!live_) {
            backlog_.push_back(event);
            return;
        }
    }
    Handle(event);
}

void QVChromiumBrowser::GoLive() {
    std::unique_lock<std::mutex> hold(lock_);
    // The lock is open while an event is handled, and one arriving then still finds live_ false
    // and joins the end. With A and B waiting and C coming during A, the order stays A, B, C. The
    // flag is set under the same hold that saw the backlog empty; otherwise an event could slip in
    // between and stay there unhandled.
    while (!backlog_.empty()) {
        QVDevToolsMessage event = std::move(backlog_.front());
        backlog_.pop_front();
        hold.unlock();
        Handle(event);
        hold.lock();
    }
    live_ = true;
}

// Frames with sessions of their own arrive here too, because the engine maps those sessions to the
// browser of their page. Attach and detach events seen here concern such child targets; the page's
// own end is reported without a session, to OnDevToolsEvent.
void QVChromiumBrowser::Handle(const QVDevToolsMessage& event) {
    if (page_ == nullptr) return;
    if (event.method == "Runtime.bindingCalled") return OnBindingCalled(event.params);
    if (event.method == "Target.attachedToTarget") {
        return engine_.OnFrameTarget(
            shared_from_this(), QVJsonString(event.params, "sessionId"),
            QVJsonString(QVJsonMember(event.params, "targetInfo"), "type"));
    }
    if (event.method == "Target.detachedFromTarget") {
        return engine_.ForgetSession(QVJsonString(event.params, "sessionId"));
    }
    if (event.method == "Page.windowOpen") {
        // Told whether or not Chromium's popup blocker lets the window open.
        return engine_.OnWindowOpen(shared_from_this(), QVJsonString(event.params, "url"),
                                    QVJsonBool(event.params, "userGesture", false));
    }
    page_->Handle(event);
}

void QVChromiumBrowser::OnBindingCalled(const nlohmann::json& params) {
    if (QVJsonString(params, "name") != kBinding) return;
    // The page wrote this: read under the bounds, and dropped when it is not [name, [args]].
    nlohmann::json call;
    if (!QVJsonParseBounded(QVJsonString(params, "payload"), call)) return;
    if (!call.is_array() || call.size() != 2 || !call[0].is_string() || !call[1].is_array()) return;
    // The payload ["save",[1,"a"]] becomes two message arguments, the string save and a list of 1
    // and "a". A payload such as ["save"] has already been dropped for its size.
    QVWebEngineValue arguments;
    if (!ToValue(call[1], arguments)) return;
    QVWebEngineProcessMessage message;
    message.name = "cefbrowser_js_handler";
    message.arguments.push_back(QVWebEngineValue::String(call[0].get<std::string>()));
    message.arguments.push_back(std::move(arguments));
    if (auto client = this->client()) (void)client->OnProcessMessageReceived(*this, message);
}

// No page stands behind a popup, so a main frame is made up from its key and URL just to put the
// question to the client. A refusal closes the popup.
void QVChromiumBrowser::AskPopupNavigation(const std::string& url, bool user_gesture) {
    QVChromiumFrame main{target_, std::string(), url, 1};
    if (!OnBeforeBrowse(main, url, user_gesture)) Close(true);
}

// ---- The engine -----------------------------------------------------------------------------

QVChromiumEngine::~QVChromiumEngine() {
    // Does nothing more when Shutdown was called before, since process_ is null by then.
    Shutdown();
}

// A Chromium beside the program wins over one on the PATH.
bool QVChromiumEngine::FindExecutable(std::string& r_path) {
    std::string folder;
    if (QVSProgramFolder(folder) && QVSFileIsExecutable(folder + "/chromium")) {
        r_path = folder + "/chromium";
        return true;
    }
    return QVSExecutableFindOnPath("chromium", r_path);
}

std::vector<std::string> QVChromiumEngine::Arguments(const QVWebEngineSettings& settings,
                                                     const std::string& cache_folder,
                                                     bool superuser) {
    // The debugging pipe carries the commands and events, so the engine could not reach the
    // process without that argument.
    std::vector<std::string> arguments = {"--headless=new", "--remote-debugging-pipe",
                                          "--no-first-run", "--no-default-browser-check",
                                          "--disable-gpu"};
    bool media = false;
    for (const std::string& name : settings.switches) {
        // A switch is a name: one that would smuggle in a value or an argument is refused.
        if (name.empty() || name.find_first_of("= \t\n") != std::string::npos) continue;
        arguments.push_back("--" + name);
        // Remembers that the settings already asked for this switch, so that it is not added a
        // second time below.
        media = media || name == "enable-media-stream";
    }
    if (!media) arguments.push_back("--enable-media-stream");
    arguments.push_back("--user-data-dir=" + cache_folder);
    // Chromium cannot sandbox a process running as root; everywhere else it keeps its sandbox,
    // whatever the settings ask.
    if (superuser) arguments.push_back("--no-sandbox");
    // The process starts on an empty page; the pages of browsers are targets of their own, made
    // later by SetUpBrowser.
    arguments.push_back("about:blank");
    return arguments;
}

bool QVChromiumEngine::Start(const QVWebEngineSettings& settings) {
    // A second start keeps the process there is and reports whether it is still open. One that has
    // ended is not replaced until Shutdown has cleared process_.
    if (process_ != nullptr) return process_->IsOpen();
    QVChromiumStartOptions options;
    if (!FindExecutable(options.executable)) {
        failure_ = "no chromium beside the program or on the PATH";
        return false;
    }
    options.cache_folder = settings.cache_path;
    if (options.cache_folder.empty()) {
        uint32_t error = 0;
        if (!QVSTemporaryFolderCreate("scoped_dir", options.cache_folder, error)) {
            failure_ = "no cache folder";
            return false;
        }
    }
    // Kept now, because options is moved into the process below.
    cache_folder_ = options.cache_folder;
    options.arguments = Arguments(settings, options.cache_folder, QVSProcessIsSuperuser());
    if (!QVChromiumProcess::Start(std::move(options), this, process_, failure_)) return false;
    nlohmann::json ignored;
    std::string error;
    // Discovery makes Chromium report targets as they are created, destroyed or crash, and
    // browsers are closed on those reports. A failure here therefore undoes the whole start, and
    // the reset leaves a later Start free to try again.
    if (!process_->Call("Target.setDiscoverTargets", {{"discover", true}}, std::string(),
                        kSetUpTimeoutMs, ignored, error)) {
        failure_ = "Target.setDiscoverTargets: " + error;
        process_->Close();
        process_.reset();
        return false;
    }
    return true;
}

void QVChromiumEngine::Shutdown() {
    if (process_ == nullptr) return;
    // The order matters. The process is closed before the joins; the set-up threads are joined
    // while process_ still exists, because they call through it without a test; and it is cleared
    // last, after the closing callbacks, in which a client may still use its browser.
    process_->Close();
    std::vector<std::thread> setups;
    {
        // The threads are swapped out so that the joins run without the lock. A set-up thread
        // takes lock_ to enter its browser, and joining it with the lock held could leave both
        // waiting for ever.
        std::lock_guard<std::mutex> hold(lock_);
        setups.swap(setups_);
    }
    for (std::thread& setup : setups)
        setup.join();
    std::map<std::string, std::shared_ptr<QVChromiumBrowser>> open;
    {
        std::lock_guard<std::mutex> hold(lock_);
        // With the tables emptied first, a late OnTargetGone finds nothing, so a browser is not
        // told twice that it closed. Popups are in this table too and are told the same way.
        open.swap(by_target_);
        by_session_.clear();
    }
    // The browsers still open end with the process.
    for (auto& entry : open) {
        if (auto client = entry.second->client()) client->OnBeforeClose(*entry.second);
        entry.second->DropClient();
    }
    process_.reset();
}

bool QVChromiumEngine::IsOpen() {
    return process_ != nullptr && process_->IsOpen();
}

// False means that the command was not posted; a caller who owes somebody an answer then has to
// give it itself.
bool QVChromiumEngine::PostThen(const char* method, nlohmann::json params,
                                const std::string& session, QVChromiumProcess::Answered then) {
    return process_ != nullptr &&
           process_->PostThen(method, std::move(params), session, std::move(then));
}

// For commands whose answer nobody here looks at. Without a process nothing is sent and the result
// is -1.
int64_t QVChromiumEngine::Post(const char* method, nlohmann::json params,
                               const std::string& session) {
    return process_ == nullptr ? -1 : process_->Post(method, std::move(params), session);
}

bool QVChromiumEngine::CreateBrowser(const std::shared_ptr<QVWebEngineClient>& client,
                                     const std::string& initial_url) {
    if (client == nullptr || process_ == nullptr || !process_->IsOpen()) return false;
    // True means only that the set-up has begun. Its commands wait for their answers, up to ten
    // seconds each, so they run on a thread of their own. The client hears of the browser through
    // OnAfterCreated, and of a failed set-up not at all. The thread stays in setups_ until
    // Shutdown joins it, since destroying a joinable std::thread ends the program.
    std::lock_guard<std::mutex> hold(lock_);
    setups_.emplace_back([this, client, initial_url] { SetUpBrowser(client, initial_url); });
    return true;
}

void QVChromiumEngine::SetUpBrowser(std::shared_ptr<QVWebEngineClient> client,
                                    std::string initial_url) {
    nlohmann::json result;
    std::string error;
    // Each step needs the answer before it: creating the target gives its identifier, and
    // attaching to that gives the session which the page's commands and events carry. The flatten
    // option puts the session into the messages themselves instead of wrapping them.
    if (!process_->Call("Target.createTarget", {{"url", initial_url}}, std::string(),
                        kSetUpTimeoutMs, result, error))
        return;
    std::string target = QVJsonString(result, "targetId");
    if (target.empty() ||
        !process_->Call("Target.attachToTarget", {{"targetId", target}, {"flatten", true}},
                        std::string(), kSetUpTimeoutMs, result, error)) {
        Post("Target.closeTarget", {{"targetId", target}}, std::string());
        return;
    }
    std::string session = QVJsonString(result, "sessionId");
    std::shared_ptr<QVChromiumBrowser> browser;
    {
        // Entered in both tables before the set-up commands go out, so that events they bring find
        // the browser and wait in its backlog instead of being dropped.
        std::lock_guard<std::mutex> hold(lock_);
        browser = std::make_shared<QVChromiumBrowser>(*this, client, next_identifier_++, target,
                                                      session, initial_url);
        by_session_[session] = browser;
        by_target_[target] = browser;
    }
    auto commands = QVChromiumPage::SetUpCommands();
    // The binding has to exist before a handler list arrives, because the handler script leaves
    // without making any function where it is missing.
    commands.emplace_back("Runtime.addBinding", nlohmann::json{{"name", kBinding}});
    for (auto& command : commands) {
        if (!process_->Call(command.first, std::move(command.second), session, kSetUpTimeoutMs,
                            result, error)) {
            // Never announced, so never told as closed: the client counts only the browsers
            // it was given.
            {
                std::lock_guard<std::mutex> hold(lock_);
                by_session_.erase(session);
                by_target_.erase(target);
            }
            browser->DropClient();
            Post("Target.closeTarget", {{"targetId", target}}, std::string());
            return;
        }
    }
    // The client learns of the browser first and gets its events afterwards. A page that loaded
    // during the set-up has its load events waiting until GoLive hands them on.
    client->OnAfterCreated(browser);
    browser->GoLive();
}

std::shared_ptr<QVChromiumBrowser> QVChromiumEngine::BrowserOfTarget(const std::string& target) {
    std::lock_guard<std::mutex> hold(lock_);
    auto found = by_target_.find(target);
    return found == by_target_.end() ? nullptr : found->second;
}

void QVChromiumEngine::OnDevToolsEvent(const QVDevToolsMessage& event) {
    // An event with a session belongs to a page or one of its frames; when the table does not know
    // the session, it is dropped. Deliver runs outside the lock, because handling can come back to
    // the engine and take lock_, as ForgetSession does.
    if (!event.session.empty()) {
        std::shared_ptr<QVChromiumBrowser> browser;
        {
            std::lock_guard<std::mutex> hold(lock_);
            auto found = by_session_.find(event.session);
            if (found != by_session_.end()) browser = found->second;
        }
        if (browser != nullptr) browser->Deliver(event);
        return;
    }
    // Events without a session concern targets of the whole process. One target may bring several
    // of the reports below, and OnTargetGone acts on the first.
    const nlohmann::json& info = QVJsonMember(event.params, "targetInfo");
    if (event.method == "Target.targetCreated") {
        OnTargetCreated(info);
    } else if (event.method == "Target.targetDestroyed" ||
               event.method == "Target.detachedFromTarget") {
        OnTargetGone(QVJsonString(event.params, "targetId"));
    } else if (event.method == "Target.targetCrashed") {
        OnTargetGone(QVJsonString(event.params, "targetId"));
    }
}

void QVChromiumEngine::OnTargetCreated(const nlohmann::json& info) {
    // A window one of our pages opened, which the popup blocker let through: its page goes to
    // the browser that opened it (OnWindowOpen), so the window itself closes.
    std::string opener = QVJsonString(info, "openerId");
    std::string target = QVJsonString(info, "targetId");
    // Targets that SetUpBrowser creates have no opener and are left alone, and so is a window
    // whose opener is not in the table.
    if (opener.empty() || target.empty() || BrowserOfTarget(opener) == nullptr) return;
    Post("Target.closeTarget", {{"targetId", target}}, std::string());
}

void QVChromiumEngine::OnWindowOpen(const std::shared_ptr<QVChromiumBrowser>& owner,
                                    const std::string& url, bool user_gesture) {
    std::shared_ptr<QVWebEngineClient> client = owner->client();
    QVWebEnginePopupInfo popup_info;
    if (client == nullptr || !client->OnBeforePopup(*owner, url, popup_info)) return;
    // The window is one of our own without a page: its first URL is asked as its navigation,
    // which the client sends on into the browser that opened it, and then it closes.
    std::shared_ptr<QVChromiumBrowser> popup;
    {
        std::lock_guard<std::mutex> hold(lock_);
        // Popups and pages draw on one counter, so the client they share can tell them apart.
        // Popup 7 is entered under the key popup:7, and that entry keeps it alive until
        // OnTargetGone or Shutdown takes it out. Without a session it needs no entry in
        // by_session_.
        int32_t identifier = next_identifier_++;
        std::string key = "popup:" + std::to_string(identifier);
        popup =
            std::make_shared<QVChromiumBrowser>(*this, client, identifier, key, std::string(), url);
        by_target_[key] = popup;
    }
    // No session leads events to a popup, so there is no backlog to hold for OnAfterCreated.
    popup->GoLive();
    client->OnAfterCreated(popup);
    popup->AskPopupNavigation(url, user_gesture);
}

void QVChromiumEngine::OnFrameTarget(const std::shared_ptr<QVChromiumBrowser>& owner,
                                     const std::string& session, const std::string& type) {
    // A newly attached target may be paused until it is told to run, so the last command below
    // goes to every type that has a session; returning early for one of them could leave it
    // hanging.
    if (session.empty()) return;
    if (type == "iframe") {
        {
            // Entered before the commands that switch the frame's events on, so that those events
            // reach the browser of the page around it.
            std::lock_guard<std::mutex> hold(lock_);
            by_session_[session] = owner;
        }
        // Posted in order and answered in order: the frame goes on once it is set up.
        for (auto& command : QVChromiumPage::SetUpCommands())
            Post(command.first, std::move(command.second), session);
        owner->SetUpFrameSession(session);
    }
    // Anything else (a worker) goes on untouched; its events find no browser.
    Post("Runtime.runIfWaitingForDebugger", nlohmann::json::object(), session);
}

void QVChromiumEngine::ForgetSession(const std::string& session) {
    std::lock_guard<std::mutex> hold(lock_);
    auto found = by_session_.find(session);
    // A page's own session goes with its target (OnTargetGone).
    if (found != by_session_.end() && found->second->session() != session) {
        // The browser's lock is taken here while lock_ is held. Code that holds a browser's lock
        // must therefore not take lock_, or two threads could block each other.
        found->second->ForgetFrameSession(session);
        by_session_.erase(found);
    }
}

// If the command cannot be posted, the popup stays in the table and its client hears of the close
// from Shutdown.
void QVChromiumEngine::ClosePopup(const std::string& key) {
    // Told after the callback that asked for it has returned, as a real window's close is:
    // the answer to a command that changes nothing runs it on the reader thread.
    (void)PostThen(
        "Browser.getVersion", nlohmann::json::object(), std::string(),
        [this, key](bool, const nlohmann::json&, const std::string&) { OnTargetGone(key); });
}

void QVChromiumEngine::OnTargetGone(const std::string& target) {
    std::shared_ptr<QVChromiumBrowser> browser;
    {
        std::lock_guard<std::mutex> hold(lock_);
        auto found = by_target_.find(target);
        // A target that is not a browser's, or whose end was already reported, stops here. When a
        // crash is followed by a destroyed event, the client is thus told once.
        if (found == by_target_.end()) return;
        browser = found->second;
        by_target_.erase(found);
        if (!browser->session().empty()) by_session_.erase(browser->session());
    }
    // Told outside the lock, since the client may call the engine again, CreateBrowser for one,
    // which takes lock_. DropClient comes after it, because the client could not be found any more
    // once dropped.
    if (auto client = browser->client()) client->OnBeforeClose(*browser);
    browser->DropClient();
}

// Makes only the object; no process runs before Start.
std::unique_ptr<QVWebEngine> QVWebEngineCreateChromium() {
    return std::make_unique<QVChromiumEngine>();
}
