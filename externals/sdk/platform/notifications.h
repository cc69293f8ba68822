// STAND-IN(phone-platform): the application's default notification centre and the shared
// application's state and background tasks, fed by the scenario ("set app.state WORD",
// "set app.backgroundtime SECONDS", "set app.backgroundtasks refused", "at MS notification
// NAME|KEY=VALUE...", "at MS app expire", "at MS app state WORD").
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "externals/sdk/platform/objects.h"

struct ZPEvent;

// The old-style description of a dictionary: "{", a line "    KEY = VALUE;" for each pair, "}".
ZP_EXPORT std::string ZPOldStyleDescription(const ZPDictionary& dictionary);

class ZP_EXPORT ZPNotificationCenter {
public:
    // Given the notification's name and its user information (none when it has none).
    using Callback = std::function<void(const std::string& name, ZPDictionary* user_info)>;

    static ZPNotificationCenter& Default();
    // Observes notifications of `name` (every name when empty) from `sender` (any when none);
    // `observer` only identifies the registration for RemoveObserver.
    void AddObserver(const void* observer, const std::string& name, const ZPObject* sender,
                     Callback callback);
    // Every registration of the observer; once it answers none of them is called again.
    void RemoveObserver(const void* observer);
    // The observers run on the caller's thread, before this answers.
    void Post(const std::string& name, const ZPObject* sender, ZPDictionary* user_info);
    void Reset();

private:
    struct Entry {
        const void* observer;
        std::string name;
        const ZPObject* sender;
        Callback callback;
        bool removed = false;
    };
    std::recursive_mutex lock_;
    std::vector<std::shared_ptr<Entry>> entries_;
};

enum : int32_t {
    kZPApplicationStateActive = 0,
    kZPApplicationStateInactive = 1,
    kZPApplicationStateBackground = 2,
};

class ZP_EXPORT ZPApplication {
public:
    static constexpr uint64_t kBackgroundTaskInvalid = 0;
    static constexpr double kDefaultBackgroundTime = 180;

    static ZPApplication& Shared();
    int32_t ApplicationState();
    double BackgroundTimeRemaining();
    // A new identifier (from 1), or the invalid one when the scenario refuses tasks; the handler
    // runs on the engine thread when the background time is used up ("at MS app expire").
    uint64_t BeginBackgroundTask(std::function<void()> expiration);
    // Nothing for an identifier that is not running.
    void EndBackgroundTask(uint64_t identifier);
    // "app expire" and "app state WORD".
    void Event(const ZPEvent& event);
    void Reset();

private:
    struct Task {
        uint64_t identifier;
        std::function<void()> expiration;
    };
    std::mutex lock_;
    int32_t state_ = -1;
    uint64_t next_ = 1;
    std::vector<Task> tasks_;
};

// A scenario event of the verbs "notification" and "app", from the simulator.
ZP_EXPORT void ZPApplicationEvent(const ZPEvent& event);
// The words of such an event into `event.words`; a reason when refused.
ZP_EXPORT std::string ZPParseApplicationEvent(const std::string& rest, ZPEvent& event);
// The application services' facts (app., auth., print., screen.brightness, contact): false when
// the key is none of theirs, else `r_fault` says what is wrong (empty when nothing is).
ZP_EXPORT bool ZPApplicationServiceFact(const std::string& key, const std::string& value,
                                        std::string& r_fault);
// The answers of the kinds "auth", "print", "reader" and "settings": false when the kind is
// none of theirs, else `r_fault` says what is wrong with the text.
ZP_EXPORT bool ZPApplicationServiceAnswer(const std::string& kind, const std::string& text,
                                          std::string& r_fault);
// Forgets the observers, the tasks and the state the run changed; the user defaults are
// written first.
ZP_EXPORT void ZPApplicationServicesReset();
// The facts above take the rest of the line as their value ("|" is text in them).
ZP_EXPORT bool ZPIsApplicationServiceKey(const std::string& key);
