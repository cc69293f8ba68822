/*
 * Plays the application's side of a scenario: event lines are parsed into words, then routed
 * either to the shared application, which keeps the state and the background tasks, or to the
 * notification centre, which calls its observers. Facts are looked up in the current simulator
 * when needed, with a fallback when there is none. The functions that check the scenario's facts
 * and answers only report faults and store nothing. Observers and expiration handlers are called
 * after the locks taken here are let go, so they may register, remove or end things themselves.
 */
#include "externals/sdk/platform/notifications.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "externals/sdk/platform/settings.h"
#include "externals/sdk/platform/simulator.h"

namespace {

std::string Fact(const std::string& key, const std::string& fallback = "") {
    ZPSimulator* simulator = ZPSimulator::Current();
    return simulator != nullptr ? simulator->Fact(key, fallback) : fallback;
}

// Accepts text only if strtod consumes all of it: "12x" stops early, "1e999" sets errno, and "inf"
// and "nan" parse but are not finite. r_value is written on success only.
bool Number(const std::string& text, double& r_value) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    double value = strtod(text.c_str(), &end);
    if (*end != '\0' || errno != 0 || !std::isfinite(value)) return false;
    r_value = value;
    return true;
}

bool OneOf(const std::string& word, std::initializer_list<const char*> words) {
    for (const char* candidate : words)
        if (word == candidate) return true;
    return false;
}

// Any other word counts as active; the checks on scenario text below let only the three known
// words through.
int32_t StateOf(const std::string& word) {
    return word == "inactive"     ? kZPApplicationStateInactive
           : word == "background" ? kZPApplicationStateBackground
                                  : kZPApplicationStateActive;
}

}  // namespace

std::string ZPOldStyleDescription(const ZPDictionary& dictionary) {
    std::string text = "{";
    for (size_t i = 0; i < dictionary.Count(); ++i)
        text += "\n    " + dictionary.KeyAt(i)->Description() + " = " +
                dictionary.ValueAt(i)->Description() + ";";
    return text + "\n}";
}

// Never destroyed, so it can still be used while the process exits.
ZPNotificationCenter& ZPNotificationCenter::Default() {
    static ZPNotificationCenter* const center = new ZPNotificationCenter;
    return *center;
}

void ZPNotificationCenter::AddObserver(const void* observer, const std::string& name,
                                       const ZPObject* sender, Callback callback) {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    auto entry = std::make_shared<Entry>();
    entry->observer = observer;
    entry->name = name;
    entry->sender = sender;
    entry->callback = std::move(callback);
    entries_.push_back(std::move(entry));
}

// Setting the flag matters as well as erasing: a Post under way holds its own list of entries, and
// the flag is how it learns that one is gone.
void ZPNotificationCenter::RemoveObserver(const void* observer) {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    for (auto it = entries_.begin(); it != entries_.end();) {
        if ((*it)->observer == observer) {
            (*it)->removed = true;
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
}

// Matching happens under the lock, calling outside it. An observer added during the post is not
// called for it. The shared pointers keep an entry and its callback alive even when the callback
// removes its own registration. A post without a sender reaches only registrations that name none.
void ZPNotificationCenter::Post(const std::string& name, const ZPObject* sender,
                                ZPDictionary* user_info) {
    // The registrations when posted; one removed by an earlier observer is skipped.
    std::vector<std::shared_ptr<Entry>> matching;
    {
        std::lock_guard<std::recursive_mutex> hold(lock_);
        for (const auto& entry : entries_)
            if ((entry->name.empty() || entry->name == name) &&
                (entry->sender == nullptr || entry->sender == sender))
                matching.push_back(entry);
    }
    for (const auto& entry : matching) {
        bool removed = false;
        {
            std::lock_guard<std::recursive_mutex> hold(lock_);
            removed = entry->removed;
        }
        if (!removed) entry->callback(name, user_info);
    }
}

// Entries are flagged before the list is cleared, so that a Post in progress skips those it has
// not reached.
void ZPNotificationCenter::Reset() {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    for (const auto& entry : entries_)
        entry->removed = true;
    entries_.clear();
}

ZPApplication& ZPApplication::Shared() {
    static ZPApplication* const application = new ZPApplication;
    return *application;
}

// A state_ of -1 means that no state event has come yet; until then the fact is read afresh at
// each call. After an event such as "app state background" the fact no longer counts, until Reset.
int32_t ZPApplication::ApplicationState() {
    std::lock_guard<std::mutex> hold(lock_);
    return state_ >= 0 ? state_ : StateOf(Fact("app.state", "active"));
}

double ZPApplication::BackgroundTimeRemaining() {
    double seconds = kDefaultBackgroundTime;
    if (!Number(Fact("app.backgroundtime"), seconds)) seconds = kDefaultBackgroundTime;
    return seconds;
}

// A refused task is recorded too, with identifier 0. Numbers are not reused until Reset, so ending
// an old task again cannot hit a newer one.
uint64_t ZPApplication::BeginBackgroundTask(std::function<void()> expiration) {
    uint64_t identifier = kBackgroundTaskInvalid;
    if (Fact("app.backgroundtasks") != "refused") {
        std::lock_guard<std::mutex> hold(lock_);
        identifier = next_++;
        tasks_.push_back({identifier, std::move(expiration)});
    }
    ZPRecord("app begin background task " + std::to_string(identifier));
    return identifier;
}

// The record is written only for a task that was running, so ending one twice records it once.
void ZPApplication::EndBackgroundTask(uint64_t identifier) {
    {
        std::lock_guard<std::mutex> hold(lock_);
        auto it = tasks_.begin();
        while (it != tasks_.end() && it->identifier != identifier)
            ++it;
        if (it == tasks_.end()) return;
        tasks_.erase(it);
    }
    ZPRecord("app end background task " + std::to_string(identifier));
}

void ZPApplication::Event(const ZPEvent& event) {
    if (event.words.empty()) return;
    if (event.words[0] == "state" && event.words.size() == 2) {
        {
            std::lock_guard<std::mutex> hold(lock_);
            state_ = StateOf(event.words[1]);
        }
        ZPRecord("app state " + event.words[1]);
        return;
    }
    if (event.words[0] != "expire") return;
    // The handlers of the tasks running now; a task ended by one of them is not asked again.
    std::vector<uint64_t> running;
    {
        std::lock_guard<std::mutex> hold(lock_);
        for (const Task& task : tasks_)
            running.push_back(task.identifier);
    }
    ZPRecord("app expire " + std::to_string(running.size()));
    // Each handler is looked up again and copied under the lock, then run without it: it may call
    // EndBackgroundTask, which takes the same non-recursive lock and erases the task holding the
    // original function. Expiring does not end a task; one that its handler leaves running is
    // asked again at the next expire.
    for (uint64_t identifier : running) {
        std::function<void()> expiration;
        {
            std::lock_guard<std::mutex> hold(lock_);
            for (const Task& task : tasks_)
                if (task.identifier == identifier) expiration = task.expiration;
        }
        if (expiration) expiration();
    }
}

void ZPApplication::Reset() {
    std::lock_guard<std::mutex> hold(lock_);
    state_ = -1;
    next_ = 1;
    tasks_.clear();
}

// For a notification, words[0] is the name, then keys and values alternate. A key given twice
// keeps the later value.
void ZPApplicationEvent(const ZPEvent& event) {
    if (event.verb == "app") return ZPApplication::Shared().Event(event);
    if (event.verb != "notification" || event.words.empty()) return;
    ZPRecord("notification " + event.words[0]);
    std::vector<ZPObject*> keys, values;
    for (size_t i = 1; i + 1 < event.words.size(); i += 2) {
        const std::string& key = event.words[i];
        const std::string& value = event.words[i + 1];
        keys.push_back(ZPString::MakeUtf8(key.data(), key.size()));
        values.push_back(ZPString::MakeUtf8(value.data(), value.size()));
    }
    ZPDictionary* user_info =
        keys.empty() ? nullptr : ZPDictionary::Make(keys.data(), values.data(), keys.size());
    // The dictionary holds its own references, so the ones that came with creating the strings are
    // given up here.
    for (ZPObject* object : keys)
        if (object != nullptr) object->Release();
    for (ZPObject* object : values)
        if (object != nullptr) object->Release();
    // Post calls the observers before it returns, so the dictionary can be released right after;
    // an observer that keeps it must retain it.
    ZPNotificationCenter::Default().Post(event.words[0], nullptr, user_info);
    if (user_info != nullptr) user_info->Release();
}

// The verb must already be set, and an empty return means accepted. With the verb "notification",
// "ping|a=1|b=" gives the words ping, a, 1, b and an empty one.
std::string ZPParseApplicationEvent(const std::string& rest, ZPEvent& event) {
    if (event.verb == "app") {
        if (rest == "expire") {
            event.words = {"expire"};
            return "";
        }
        if (rest.compare(0, 6, "state ") == 0 &&
            OneOf(rest.substr(6), {"active", "inactive", "background"})) {
            event.words = {"state", rest.substr(6)};
            return "";
        }
        return "expire, or state active, inactive or background";
    }
    // notification NAME|KEY=VALUE|...
    std::vector<std::string> parts;
    // Even empty text yields one part, so parts[0] exists below.
    for (size_t start = 0;;) {
        size_t bar = rest.find('|', start);
        parts.push_back(rest.substr(start, bar == std::string::npos ? bar : bar - start));
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    if (parts[0].empty() || parts[0].find(' ') != std::string::npos)
        return "a name, then |KEY=VALUE pairs";
    event.words = {parts[0]};
    for (size_t i = 1; i < parts.size(); ++i) {
        // The first "=" splits, so a value may contain more of them: "a=b=c" gives the key a and
        // the value "b=c".
        size_t equals = parts[i].find('=');
        if (equals == std::string::npos || equals == 0) return "KEY=VALUE after each \"|\"";
        event.words.push_back(parts[i].substr(0, equals));
        event.words.push_back(parts[i].substr(equals + 1));
    }
    return "";
}

bool ZPIsApplicationServiceKey(const std::string& key) {
    for (const char* prefix : {"app.", "auth.", "print."})
        if (key.compare(0, strlen(prefix), prefix) == 0) return true;
    return key == "screen.brightness" || key == "contact";
}

// True means that the key belongs here, even when its value is wrong; r_fault tells the two apart.
bool ZPApplicationServiceFact(const std::string& key, const std::string& value,
                              std::string& r_fault) {
    if (!ZPIsApplicationServiceKey(key)) return false;
    double number = 0;
    r_fault = "";
    if (key == "app.state") {
        if (!OneOf(value, {"active", "inactive", "background"}))
            r_fault = "active, inactive or background";
    } else if (key == "app.backgroundtime") {
        if (!Number(value, number) || number < 0) r_fault = "seconds";
    } else if (key == "app.backgroundtasks") {
        if (value != "refused") r_fault = "refused";
    } else if (key == "auth.biometrics" || key == "print.available") {
        if (!OneOf(value, {"true", "false"})) r_fault = "true or false";
    } else if (key == "screen.brightness") {
        if (!Number(value, number) || number < 0 || number > 1) r_fault = "0.0 to 1.0";
    } else if (key == "contact") {
        // The first bar ends an ID of one to nine digits, which fits a 32-bit integer; "42|card"
        // has its bar at index 2. Something must follow the bar.
        size_t bar = value.find('|');
        bool good = bar != std::string::npos && bar > 0 && bar < 10 && bar + 1 < value.size();
        for (size_t i = 0; good && i < bar; ++i)
            good = value[i] >= '0' && value[i] <= '9';
        if (!good) r_fault = "ID|FILE";
    } else {
        // A key can pass the prefix test and still end here, such as "app.other".
        r_fault = "unknown fact";
    }
    return true;
}

bool ZPApplicationServiceAnswer(const std::string& kind, const std::string& text,
                                std::string& r_fault) {
    if (!OneOf(kind, {"auth", "print", "reader", "settings"})) return false;
    r_fault = "";
    // "now" first: the platform answers before the call that asked returns.
    std::string choice = text.compare(0, 4, "now ") == 0 && kind != "settings" && kind != "reader"
                             ? text.substr(4)
                             : text;
    if (kind == "auth") {
        if (!OneOf(choice, {"success", "cancel", "fallback", "systemcancel", "fail"}))
            r_fault = "success, cancel, fallback, systemcancel or fail";
    } else if (kind == "print") {
        // "error " alone is six characters, so a size of at least 7 demands some text after it.
        if (!OneOf(choice, {"complete", "cancel"}) &&
            (choice.compare(0, 6, "error ") != 0 || choice.size() < 7))
            r_fault = "complete, cancel or error TEXT";
    } else if (kind == "reader") {
        if (choice != "close") r_fault = "close";
    } else {
        // set KEY=VALUE; ... done
        std::string rest = choice;
        // Each round takes one pair off the front: "set a=1; done" has its "=" at 5 and its ";" at
        // 7, which leaves "done". An "=" at 4 means an empty key, and one beyond the ";" belongs
        // to later text.
        while (rest.compare(0, 4, "set ") == 0) {
            size_t semicolon = rest.find(';');
            size_t equals = rest.find('=');
            if (semicolon == std::string::npos || equals == std::string::npos ||
                equals > semicolon || equals == 4) {
                r_fault = "set KEY=VALUE; done";
                return true;
            }
            rest = rest.substr(semicolon + 1);
            while (!rest.empty() && rest.front() == ' ')
                rest.erase(0, 1);
        }
        if (rest != "done") r_fault = "done, after any set KEY=VALUE;";
    }
    return true;
}

void ZPApplicationServicesReset() {
    ZPNotificationCenter::Default().Reset();
    ZPApplication::Shared().Reset();
    ZPUserDefaults::Standard().Reset();
}
