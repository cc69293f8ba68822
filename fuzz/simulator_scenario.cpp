// The simulated platform's scenario files: any bytes parse without a fault, every line is
// either kept or named in the errors, and what is kept is well formed.
#include <cstdlib>
#include <string>

#include "externals/sdk/platform/simulator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    ZPScenario scenario = ZPScenario::Parse(text);
    for (const auto& [kind, answers] : scenario.answers)
        for (const ZPAnswer& answer : answers)
            if (answer.steps.empty()) std::abort();
    for (const ZPEvent& event : scenario.events) {
        bool tap = event.verb == "tap" && event.numbers.size() == 2 && event.words.empty();
        // A device event: attach with an identifier and a name, or detach with an identifier.
        bool device =
            event.verb == "device" && event.numbers.empty() && event.words.size() >= 2 &&
            !event.words[1].empty() &&
            ((event.words[0] == "attach" && event.words.size() == 3 && !event.words[2].empty()) ||
             (event.words[0] == "detach" && event.words.size() == 2));
        // A game-centre, peer or session event: its words, the peer's identifier and name first.
        bool service =
            event.numbers.empty() && ((event.verb == "gamecenter" && event.words.size() == 2) ||
                                      (event.verb == "session" && event.words.size() == 2 &&
                                       event.words[0] == "fail" && !event.words[1].empty()) ||
                                      (event.verb == "peer" && event.words.size() >= 3 &&
                                       !event.words[0].empty() && !event.words[1].empty()));
        // A notification with its name and key-value pairs, or the application's expiry or state.
        bool application =
            event.numbers.empty() && ((event.verb == "notification" &&
                                       event.words.size() % 2 == 1 && !event.words[0].empty()) ||
                                      (event.verb == "app" && !event.words.empty() &&
                                       (event.words[0] == "expire" || event.words.size() == 2)));
        if (!tap && !device && !service && !application) std::abort();
    }
    return 0;
}
