// browserrun: one browser from a factory of the browser library, driven by commands, printing
// the events of its loads as they reach this thread.
//
//   browserrun [--factory ID] [--credentials USER:PASSWORD] [--timeout SECONDS] COMMAND...
//
// Commands: url URL, html TEXT, eval SCRIPT, get NAME, set NAME VALUE, back, forward, reload,
// stop, wait MS. "url" waits for the main frame's navigation to end (or the time-out).
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "apps/moduletool/json.h"
#include "browser/browser.h"
#include "browser/browser_list.h"
#include "browser/cef/cef_engine.h"
#include "foundation/array.h"
#include "foundation/error.h"
#include "foundation/foreign.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/proper_list.h"
#include "foundation/string.h"
#include "foundation/string_convert.h"
#include "foundation/system/system.h"
#include "foundation/typeinfo.h"
#include "foundation/value.h"
#include "vm/script.h"

namespace {

// ---- The host's side of waiting -------------------------------------------------------------

struct Host {
    // Guards `woken` alone. The other fields are read and written without it.
    std::mutex lock;
    std::condition_variable wake;
    // Set by BreakWait and cleared by Wait. It stays set until a Wait consumes it, so a wake that
    // comes while nobody is waiting is not lost.
    bool woken = false;
    // Null until Run has asked the library for its callback; RunActions skips the call while it is
    // null.
    QVBrowserRunloopCallback run = nullptr;
    void* run_context = nullptr;
    // The main frame's navigation ended since the last url command.
    bool navigation_ended = false;
};

// One Host for the process, made at first use. Wait and BreakWait are handed to the library as
// plain functions with no context argument, so they have to find their shared state here.
Host& TheHost() {
    static Host host;
    return host;
}

// One turn of pending work: first the library's own actions, then this thread's messages.
// Navigation events and script calls can reach their handlers from here, so `navigation_ended` may
// change during the call.
void RunActions() {
    Host& host = TheHost();
    if (host.run != nullptr) host.run(host.run_context);
    // Windows browsers post their events to windows of this thread.
    (void)QVSDispatchThreadMessages();
}

// Both the library, through its wait function, and the command loops of Run call this. It runs
// actions, sleeps until BreakWait or for at most 50 ms, then runs actions again, so that work
// announced by the wake is done before the caller tests its condition. The result is true whether
// it was woken or timed out.
bool Wait() {
    Host& host = TheHost();
    RunActions();
    {
        std::unique_lock<std::mutex> lock(host.lock);
        // The predicate makes an early BreakWait return at once and ignores spurious wakes. The 50
        // ms limit keeps messages moving that arrive without a BreakWait, since the condition
        // variable does not see them.
        host.wake.wait_for(lock, std::chrono::milliseconds(50), [&host]() { return host.woken; });
        // Cleared under the same lock that BreakWait takes, so a wake set after this line counts
        // for the next Wait.
        host.woken = false;
    }
    RunActions();
    return true;
}

// The flag is set under the lock, or a waiter that has just tested it and is about to sleep could
// miss the notification. The notification follows the unlock, so the woken thread need not block
// on the mutex again.
void BreakWait() {
    Host& host = TheHost();
    {
        std::lock_guard<std::mutex> guard(host.lock);
        host.woken = true;
    }
    host.wake.notify_all();
}

// Keeps events flowing for a span of time. The deadline is tested only between waits, so the span
// can overrun by one Wait: its 50 ms at most plus the time its actions take. With 0 the loop body
// does not run.
void Pump(int milliseconds) {
    // The steady clock does not jump when the system time is set, so a deadline neither expires
    // early nor stretches.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < deadline)
        (void)Wait();
}

// ---- Events ---------------------------------------------------------------------------------

void OnNavigation(void*, QVBrowserRef, QVBrowserNavigationEventType type,
                  QVBrowserNavigationState state, bool in_frame, const char* url,
                  const char* error) {
    std::printf("%s\n", QVBrowserNavigationEventLine(type, state, in_frame, url, error).c_str());
    // Flushed for each event, so a reader at the other end of a pipe sees it when it happens and
    // not when the buffer fills.
    std::fflush(stdout);
    // Only ever raised here; the url command lowers it before it navigates. The write takes no
    // lock, so this handler has to run on the thread that runs the commands.
    if (QVBrowserNavigationEnded(type, state, in_frame)) TheHost().navigation_ended = true;
}

// Declared ahead because conversion is recursive: ValueOfCell calls these two for nested
// containers, and they call ValueOfCell for each of their cells.
QVValueRef ValueOfList(QVBrowserListRef list);
QVValueRef ValueOfDictionary(QVBrowserDictionaryRef dictionary);

// A cell as a foundation value (null for none), one reference for the caller.
template <typename Getter>
QVValueRef ValueOfCell(QVBrowserValueType type, Getter get) {
    // Stays null when the type has no case here, when the getter fails or when the value cannot be
    // created. All of these meet at the return below, which turns null into a retained kQVNull, so
    // the caller has one reference to release in every case.
    QVValueRef value = nullptr;
    switch (type) {
        case kQVBrowserValueTypeBoolean: {
            bool flag = false;
            // The boolean constants are shared, so they are retained to balance the caller's
            // release.
            if (get.Boolean(flag)) value = QVValueRetain(flag ? kQVTrue : kQVFalse);
            break;
        }
        case kQVBrowserValueTypeInteger: {
            int32_t integer = 0;
            QVNumberRef number = nullptr;
            if (get.Integer(integer) && QVNumberCreateWithInteger(integer, number)) value = number;
            break;
        }
        case kQVBrowserValueTypeDouble: {
            double real = 0;
            QVNumberRef number = nullptr;
            if (get.Double(real) && QVNumberCreateWithReal(real, number)) value = number;
            break;
        }
        case kQVBrowserValueTypeUTF8String: {
            char* text = nullptr;
            QVStringRef string = nullptr;
            if (get.String(text)) {
                if (QVStringCreateWithBytes(text, std::strlen(text), kQVStringEncodingUTF8, false,
                                            string))
                    value = string;
                // The getter's text is ours to free once it has succeeded, whether or not the
                // string could be made from it.
                QVMemoryDeallocate(text);
            }
            break;
        }
        case kQVBrowserValueTypeList: {
            QVBrowserListRef inner = nullptr;
            if (get.List(inner)) value = ValueOfList(inner);
            break;
        }
        case kQVBrowserValueTypeDictionary: {
            QVBrowserDictionaryRef inner = nullptr;
            if (get.Dictionary(inner)) value = ValueOfDictionary(inner);
            break;
        }
        default:
            break;
    }
    return value != nullptr ? value : QVValueRetain(kQVNull);
}

// Binds a list and an index, so that ValueOfCell can read a cell without knowing what kind of
// container holds it. DictionaryGetter has the same method names with a key in place of the index;
// a new cell type needs a method in both.
struct ListGetter {
    QVBrowserListRef list;
    uint32_t index;
    bool Boolean(bool& r) { return QVBrowserListGetBoolean(list, index, r); }
    bool Integer(int32_t& r) { return QVBrowserListGetInteger(list, index, r); }
    bool Double(double& r) { return QVBrowserListGetDouble(list, index, r); }
    bool String(char*& r) { return QVBrowserListGetUTF8String(list, index, r); }
    bool List(QVBrowserListRef& r) { return QVBrowserListGetList(list, index, r); }
    bool Dictionary(QVBrowserDictionaryRef& r) {
        return QVBrowserListGetDictionary(list, index, r);
    }
};

// Borrows the dictionary and the key text, so both must outlive the ValueOfCell call that uses it.
struct DictionaryGetter {
    QVBrowserDictionaryRef dictionary;
    const char* key;
    bool Boolean(bool& r) { return QVBrowserDictionaryGetBoolean(dictionary, key, r); }
    bool Integer(int32_t& r) { return QVBrowserDictionaryGetInteger(dictionary, key, r); }
    bool Double(double& r) { return QVBrowserDictionaryGetDouble(dictionary, key, r); }
    bool String(char*& r) { return QVBrowserDictionaryGetUTF8String(dictionary, key, r); }
    bool List(QVBrowserListRef& r) { return QVBrowserDictionaryGetList(dictionary, key, r); }
    bool Dictionary(QVBrowserDictionaryRef& r) {
        return QVBrowserDictionaryGetDictionary(dictionary, key, r);
    }
};

QVValueRef ValueOfList(QVBrowserListRef list) {
    QVProperListRef values = nullptr;
    // Remains 0 if the size cannot be read, which gives an empty list.
    uint32_t size = 0;
    if (!QVProperListCreateMutable(values)) return QVValueRetain(kQVNull);
    (void)QVBrowserListGetSize(list, size);
    for (uint32_t index = 0; index < size; ++index) {
        // Reset for each element: if the type cannot be read, the element becomes null in its own
        // place instead of taking the type of the one before.
        QVBrowserValueType type = kQVBrowserValueTypeNone;
        (void)QVBrowserListGetType(list, index, type);
        QVValueRef value = ValueOfCell(type, ListGetter{list, index});
        (void)QVProperListPushElementOntoBack(values, value);
        // ValueOfCell gave one reference for this element; it is given back here whether or not
        // the push worked.
        QVValueRelease(value);
    }
    return values;
}

// Builds an array with the dictionary's keys as names. If the keys cannot be read, `count` stays 0
// and the array is empty; a key that cannot become a name is left out.
QVValueRef ValueOfDictionary(QVBrowserDictionaryRef dictionary) {
    QVArrayRef array = nullptr;
    if (!QVArrayCreateMutable(array)) return QVValueRetain(kQVNull);
    char** keys = nullptr;
    uint32_t count = 0;
    (void)QVBrowserDictionaryGetKeys(dictionary, keys, count);
    for (uint32_t index = 0; index < count; ++index) {
        QVBrowserValueType type = kQVBrowserValueTypeNone;
        (void)QVBrowserDictionaryGetType(dictionary, keys[index], type);
        QVValueRef value = ValueOfCell(type, DictionaryGetter{dictionary, keys[index]});
        QVNameRef key = nullptr;
        if (QVNameCreateWithNativeChars(keys[index], std::strlen(keys[index]), key))
            (void)QVArrayStoreValue(array, false, key, value);
        QVValueRelease(key);
        QVValueRelease(value);
    }
    return array;
}

// Prints the handler's name and its parameters as one JSON list, so a call with several parameters
// still makes one line.
void OnJavaScriptCall(void*, QVBrowserRef, const char* handler, QVBrowserListRef parameters) {
    QVValueRef value = ValueOfList(parameters);
    std::printf("call %s %s\n", handler, ModuleToolJson(value).c_str());
    std::fflush(stdout);
    QVValueRelease(value);
}

// ---- Properties by name, through the browser module ----------------------------------------

const char* const kBrowserModule = "com.tessaly.extensions.vantrel";

// Gives an empty string both for null and for a failed conversion, so callers cannot tell these
// from text that is empty. The converted bytes are copied before they are freed.
std::string Utf8Of(QVStringRef string) {
    char* bytes = nullptr;
    if (string == nullptr || !QVStringConvertToUTF8String(string, bytes)) return "";
    std::string text(bytes);
    QVMemoryDeallocate(bytes);
    return text;
}

// The pending error's message, taken out of the slot.
std::string PendingMessage() {
    QVErrorRef error = nullptr;
    // With no error pending there is no message to take, and this plain word stands in for it.
    if (!QVErrorCatch(error)) return "failed";
    std::string message = Utf8Of(QVErrorGetMessage(error));
    QVValueRelease(error);
    return message;
}

// The shared instance of the browser module, whose handlers read and write properties by name
// as a browser widget's do.
class BrowserModule {
public:
    // Must run before QVScriptFinalize. The object is a local of Run, and main finalizes the
    // machine only after Run has returned.
    ~BrowserModule() {
        if (m_instance != nullptr) QVScriptReleaseInstance(m_instance);
    }

    bool Start() {
        QVNameRef name = nullptr;
        QVScriptModule* module = nullptr;
        // Each step needs the result of the one before. The chain stops at the first failure, and
        // PendingMessage then takes the error which that step left.
        bool ok = QVNameCreateWithNativeChars(kBrowserModule, std::strlen(kBrowserModule), name) &&
                  QVScriptLookupModule(name, module) && QVScriptEnsureModuleIsUsable(module) &&
                  QVScriptCreateInstanceOfModule(module, m_instance);
        if (name != nullptr) QVValueRelease(name);
        if (!ok)
            std::fprintf(stderr, "browserrun: %s: %s\n", kBrowserModule, PendingMessage().c_str());
        return ok;
    }

    // The handler's result (a new reference, null for nothing), or false with the message in
    // `r_error`.
    bool Call(const char* handler, QVValueRef* arguments, uint32_t count, QVValueRef& r_result,
              std::string& r_error) {
        QVNameRef name = nullptr;
        // Cleared before anything can fail, so a failure to make the name leaves the caller with
        // null and not a stale value.
        r_result = nullptr;
        bool ok = QVNameCreateWithNativeChars(handler, std::strlen(handler), name) &&
                  QVScriptCallHandlerOfInstance(m_instance, name, arguments, count, &r_result);
        if (name != nullptr) QVValueRelease(name);
        if (!ok) r_error = PendingMessage();
        return ok;
    }

private:
    QVScriptInstance* m_instance = nullptr;
};

// The browser and the property name as the module's handlers take them.
bool PropertyArguments(QVBrowserRef browser, const std::string& name, QVValueRef* r_arguments) {
    // The foreign value's content is the pointer itself, so what is passed is the address of a
    // variable that holds it.
    void* pointer = browser;
    QVStringRef text = nullptr;
    if (!QVForeignValueCreate(kQVPointerTypeInfo, &pointer, r_arguments[0])) return false;
    if (!QVStringCreateWithBytes(name.data(), name.size(), kQVStringEncodingUTF8, false, text)) {
        QVValueRelease(r_arguments[0]);
        return false;
    }
    r_arguments[1] = text;
    return true;
}

// The property's value by `browserGetProperty`: a new reference, or false after saying why.
bool ReadProperty(BrowserModule& module, QVBrowserRef browser, const std::string& name,
                  QVValueRef& r_value) {
    QVValueRef arguments[2] = {nullptr, nullptr};
    // Call is what overwrites this text. It therefore stands when PropertyArguments fails and no
    // handler was reached.
    std::string error = "out of memory";
    bool ok = PropertyArguments(browser, name, arguments) &&
              module.Call("browserGetProperty", arguments, 2, r_value, error);
    for (QVValueRef argument : arguments)
        if (argument != nullptr) QVValueRelease(argument);
    if (!ok) std::fprintf(stderr, "error: %s\n", error.c_str());
    return ok;
}

// Strings as they are, booleans as true or false, numbers in their shortest form.
bool GetProperty(BrowserModule& module, QVBrowserRef browser, const std::string& name) {
    QVValueRef value = nullptr;
    if (!ReadProperty(module, browser, name, value)) return false;
    // A string goes out raw, so that text such as a URL is not wrapped as JSON; other kinds go
    // through ModuleToolJson.
    std::string text = value != nullptr && QVValueGetTypeInfo(value) == kQVStringTypeInfo
                           ? Utf8Of(static_cast<QVStringRef>(value))
                           : ModuleToolJson(value);
    if (value != nullptr) QVValueRelease(value);
    std::printf("%s=%s\n", name.c_str(), text.c_str());
    return true;
}

// Turns a backslash followed by n into a line feed, so that one command-line argument can carry
// several lines. A backslash itself cannot be escaped: in a\\nb the first backslash is copied, and
// the second with its n becomes the line feed. A backslash at the end is kept.
std::string Unescape(const std::string& text) {
    std::string out;
    for (size_t index = 0; index < text.size(); ++index) {
        if (text[index] == '\\' && index + 1 < text.size() && text[index + 1] == 'n') {
            out += '\n';
            index += 1;
        } else {
            out += text[index];
        }
    }
    return out;
}

// The text becomes a value of the kind the property has now: "true" or "false" for a boolean,
// a 32-bit integer for a number, else the text; `browserSetProperty` stores it.
bool SetProperty(BrowserModule& module, QVBrowserRef browser, const std::string& name,
                 const std::string& text) {
    // Read only to learn the property's kind. A property that cannot be read therefore cannot be
    // set either, and ReadProperty has already printed why.
    QVValueRef current = nullptr;
    if (!ReadProperty(module, browser, name, current)) return false;
    QVTypeInfoRef kind = current != nullptr ? QVValueGetTypeInfo(current) : nullptr;
    if (current != nullptr) QVValueRelease(current);
    QVValueRef value = nullptr;
    bool made = false;
    if (kind == kQVBooleanTypeInfo) {
        // Exact, lower-case words only: "1" or "True" is refused, and the property keeps its
        // value.
        made = text == "true" || text == "false";
        if (made) value = QVValueRetain(text == "true" ? kQVTrue : kQVFalse);
    } else if (kind == kQVNumberTypeInfo) {
        char* end = nullptr;
        long number = std::strtol(text.c_str(), &end, 10);
        QVNumberRef made_number = nullptr;
        // For empty text strtol stops at the terminator too, so `*end` alone would accept it as 0;
        // hence the separate test. "12px" stops at the p and is refused.
        made = !text.empty() && *end == '\0' && number >= INT32_MIN && number <= INT32_MAX &&
               QVNumberCreateWithInteger(static_cast<int32_t>(number), made_number);
        value = made_number;
    } else {
        // Also taken when the current value is null or of another kind, such as an array. Only
        // this branch unescapes.
        std::string unescaped = Unescape(text);
        QVStringRef made_text = nullptr;
        made = QVStringCreateWithBytes(unescaped.data(), unescaped.size(), kQVStringEncodingUTF8,
                                       false, made_text);
        value = made_text;
    }
    if (!made) {
        std::fprintf(stderr, "error: Error setting browser property: %s\n", name.c_str());
        return false;
    }
    QVValueRef arguments[3] = {nullptr, nullptr, value};
    std::string error = "out of memory";
    QVValueRef result = nullptr;
    bool ok = PropertyArguments(browser, name, arguments) &&
              module.Call("browserSetProperty", arguments, 3, result, error);
    for (QVValueRef argument : arguments)
        if (argument != nullptr) QVValueRelease(argument);
    if (result != nullptr) QVValueRelease(result);
    if (!ok) std::fprintf(stderr, "error: %s\n", error.c_str());
    return ok;
}

// ---- Credentials ----------------------------------------------------------------------------

class FixedCredentials : public QVCefCredentialsPrompt {
public:
    FixedCredentials(std::string user_name, std::string password)
        : m_user_name(std::move(user_name)), m_password(std::move(password)) {}
    // Gives the same pair to every challenge and never declines. The prompt's texts are printed
    // first, separated by bars, so that a run shows what a user would have been asked.
    bool Ask(const QVCefAuthChallenge& challenge, std::string& r_user_name,
             std::string& r_password) override {
        const QVCefAuthTexts& texts = challenge.texts;
        std::printf("auth %s|%s|%s|%s|%s|%s|%s|%s\n", texts.title.c_str(), texts.message.c_str(),
                    texts.realm.c_str(), texts.security_note.c_str(), texts.user_name_label.c_str(),
                    texts.password_label.c_str(), texts.accept.c_str(), texts.cancel.c_str());
        std::fflush(stdout);
        r_user_name = m_user_name;
        r_password = m_password;
        return true;
    }

private:
    std::string m_user_name;
    std::string m_password;
};

int Usage() {
    std::fprintf(stderr,
                 "usage: browserrun [--factory ID] [--credentials USER:PASSWORD] "
                 "[--timeout SECONDS] COMMAND...\n"
                 "commands: url URL, html TEXT, eval SCRIPT, get NAME, set NAME VALUE, back, "
                 "forward, reload, stop, wait MS\n");
    return 2;
}

// The number of arguments each command takes.
int ArgumentsOf(const std::string& command) {
    if (command == "url" || command == "html" || command == "eval" || command == "get" ||
        command == "wait")
        return 1;
    if (command == "set") return 2;
    if (command == "back" || command == "forward" || command == "reload" || command == "stop")
        return 0;
    // Tells Run that the word is no command; 0 is a valid count.
    return -1;
}

int Run(int argc, char** argv) {
    std::string factory_id;
    std::string credentials;
    int timeout = 10;
    int at = 1;
    // Options end at the first argument that does not begin with two dashes. Each takes a value,
    // which its branch consumes with its own `++at`, so a missing value is caught once, before the
    // branches.
    for (; at < argc && std::strncmp(argv[at], "--", 2) == 0; ++at) {
        std::string option = argv[at];
        if (at + 1 >= argc) return Usage();
        if (option == "--factory") {
            factory_id = argv[++at];
        } else if (option == "--credentials") {
            credentials = argv[++at];
            if (credentials.find(':') == std::string::npos) return Usage();
        } else if (option == "--timeout") {
            char* end = nullptr;
            long seconds = std::strtol(argv[++at], &end, 10);
            // Text with anything after the digits is refused, and so is empty text, which parses
            // as 0.
            if (*end != '\0' || seconds < 1 || seconds > 3600) return Usage();
            timeout = static_cast<int>(seconds);
        } else {
            return Usage();
        }
    }
    // Every command is checked before the browser is made.
    std::vector<std::vector<std::string>> commands;
    while (at < argc) {
        int count = ArgumentsOf(argv[at]);
        if (count < 0) {
            std::fprintf(stderr, "browserrun: unknown command %s\n", argv[at]);
            return Usage();
        }
        // The last argument would be at index `at + count`, which must be below argc. For
        // "browserrun set title", argc is 3, `at` is 1 and `count` is 2: 3 is not below 3, so the
        // command is short.
        if (at + count >= argc) {
            std::fprintf(stderr, "browserrun: %s needs %d argument%s\n", argv[at], count,
                         count == 1 ? "" : "s");
            return 2;
        }
        // Holds the command word at index 0 and its arguments from index 1, so the loop below can
        // index them without checking sizes.
        std::vector<std::string> command(argv + at, argv + at + count + 1);
        commands.push_back(command);
        at += count + 1;
    }

    // Declared before the library starts, so on each return below its instance is released after
    // the library has been finalized.
    BrowserModule module;
    if (!module.Start()) return 2;

    Host& host = TheHost();
    (void)QVBrowserLibraryInitialize();
    QVBrowserLibrarySetWaitFunction(Wait);
    QVBrowserLibrarySetBreakWaitFunction(BreakWait);
    (void)QVBrowserLibraryGetRunloopCallback(host.run, host.run_context);

    QVBrowserFactory* factory = nullptr;
    if (!QVBrowserFactoryGet(factory_id.empty() ? nullptr : factory_id.c_str(), factory)) {
        std::fprintf(stderr, "browserrun: no browser factory %s\n",
                     factory_id.empty() ? "default" : factory_id.c_str());
        QVBrowserLibraryFinalize();
        return 2;
    }
    if (!credentials.empty()) {
        // Split at the first colon, so a password may contain more of them: "ann:a:b" gives the
        // user name "ann" and the password "a:b".
        size_t colon = credentials.find(':');
        (void)QVCefSetCredentialsPrompt(
            factory, std::make_shared<FixedCredentials>(credentials.substr(0, colon),
                                                        credentials.substr(colon + 1)));
    }
    // Only its address is used, as the parent view. Being static, it stays valid for as long as
    // the process runs.
    static int parent_view = 0;
    QVBrowserRef browser = nullptr;
    if (!QVBrowserFactoryCreateBrowser(factory, nullptr, &parent_view, browser)) {
        std::fprintf(stderr, "browserrun: no browser\n");
        QVBrowserLibraryFinalize();
        return 2;
    }
    (void)QVBrowserSetNavigationHandler(browser, OnNavigation, nullptr);
    (void)QVBrowserSetJavaScriptHandler(browser, OnJavaScriptCall, nullptr);
    // The first empty page settles before the first command.
    Pump(100);

    for (const std::vector<std::string>& command : commands) {
        const std::string& name = command[0];
        // False makes the end of the loop report a failure. The eval, get and set branches leave
        // it true because they print their own errors. A failed command does not end the run: the
        // next one still executes, and the exit status stays 0.
        bool ok = true;
        if (name == "url") {
            // Cleared before the navigation starts: an earlier page or a back command may have
            // left it set, and clearing it afterwards could wipe out an end that came during the
            // call.
            host.navigation_ended = false;
            ok = QVBrowserGoToURL(browser, command[1].c_str());
            auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout);
            while (ok && !host.navigation_ended && std::chrono::steady_clock::now() < deadline)
                (void)Wait();
            if (ok && !host.navigation_ended) {
                std::fprintf(stderr, "browserrun: %s did not finish within %d s\n",
                             command[1].c_str(), timeout);
                ok = false;
            }
        } else if (name == "html") {
            ok = QVBrowserSetStringProperty(browser, kQVBrowserPropertyHtmlText,
                                            Unescape(command[1]).c_str());
            // Text loads raise no events: the load is done when the page has no URL.
            auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout);
            for (;;) {
                char* url = nullptr;
                // The URL must have been read and be empty; a failed read does not count as a
                // finished load.
                bool empty = QVBrowserGetStringProperty(browser, kQVBrowserPropertyUrl, url) &&
                             url != nullptr && *url == '\0';
                QVMemoryDeallocate(url);
                // Tested after the property has been read, so the page is looked at once even if
                // the deadline has already passed.
                if (!ok || empty || std::chrono::steady_clock::now() >= deadline) break;
                (void)Wait();
            }
        } else if (name == "eval") {
            char* result = nullptr;
            if (QVBrowserEvaluateJavaScript(browser, command[1].c_str(), result)) {
                std::printf("= %s\n", result);
                QVMemoryDeallocate(result);
            } else {
                std::fprintf(stderr, "eval failed\n");
            }
        } else if (name == "get") {
            (void)GetProperty(module, browser, command[1]);
        } else if (name == "set") {
            (void)SetProperty(module, browser, command[1], command[2]);
        } else if (name == "back") {
            ok = QVBrowserGoBack(browser);
        } else if (name == "forward") {
            ok = QVBrowserGoForward(browser);
        } else if (name == "reload") {
            ok = QVBrowserReload(browser);
        } else if (name == "stop") {
            ok = QVBrowserStopLoading(browser);
        } else if (name == "wait") {
            char* end = nullptr;
            long milliseconds = std::strtol(command[1].c_str(), &end, 10);
            // Checked when the command's turn comes, not with the other arguments up front. The
            // upper limit is one hour, which fits the int that Pump takes.
            if (*end != '\0' || milliseconds < 0 || milliseconds > 3600000) {
                std::fprintf(stderr, "browserrun: wait needs milliseconds, not %s\n",
                             command[1].c_str());
                ok = false;
            } else {
                Pump(static_cast<int>(milliseconds));
            }
        }
        // Flushed before the failure line, so that output and errors keep their order when both
        // streams go to the same place.
        std::fflush(stdout);
        if (!ok && name != "url") std::fprintf(stderr, "browserrun: %s failed\n", name.c_str());
    }

    // The browser goes before the library that made it. The wait functions stay installed until
    // the library has been finalized and one last turn of actions has run.
    QVBrowserRelease(browser);
    QVBrowserLibraryFinalize();
    RunActions();
    QVBrowserLibrarySetWaitFunction(nullptr);
    QVBrowserLibrarySetBreakWaitFunction(nullptr);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (!QVInitialize() || !QVSInitialize()) {
        std::fprintf(stderr, "browserrun: the foundation did not start\n");
        return 2;
    }
    // The machine, for the browser module's handlers.
    if (!QVScriptInitialize()) {
        std::fprintf(stderr, "browserrun: the builder-language machine did not start\n");
        // Undoes the two earlier starts in reverse order.
        QVSFinalize();
        QVFinalize();
        return 2;
    }
    // Everything Run owns, the module instance included, is gone when it returns, so the layers
    // below can be shut down from the top one down.
    int status = Run(argc, argv);
    QVScriptFinalize();
    QVSFinalize();
    QVFinalize();
    return status;
}
