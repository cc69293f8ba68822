// The simulated platform's scenario files: any bytes parse without a fault, every line is
// either kept or named in the errors, and what is kept is well formed.
#include <cstdlib>
#include <string>

#include "externals/sdk/platform/bluetooth.h"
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
        // An accessory event: what happens and to which accessory or session.
        bool accessory =
            event.verb == "accessory" && event.words.size() >= 2 && !event.words[1].empty();
        // A microphone event: the encoding error's text.
        bool microphone = event.verb == "microphone" && event.words.size() == 2 &&
                          event.words[0] == "error" && !event.words[1].empty();
        // A radio event: a peripheral's identifier and its fields, or a central's words.
        bool radio = ZPBluetoothIsEvent(event.verb) && event.numbers.empty() &&
                     !event.words.empty() && !event.words[0].empty() &&
                     (event.verb != "central" || event.words.size() >= 3);
        // A map event: its word, with the annotation's place and a coordinate as its numbers.
        const std::string what = event.words.empty() ? "" : event.words[0];
        size_t numbers = event.numbers.size();
        bool map =
            event.verb == "map" && event.words.size() == 1 &&
            ((what == "loaded" && numbers == 0) || (what == "userlocation" && numbers == 2) ||
             ((what == "select" || what == "deselect" || what == "callout") && numbers == 1 &&
              event.numbers[0] >= 1) ||
             (what == "drag" && numbers == 3 && event.numbers[0] >= 1));
        // A location event: a coordinate, a visit's two times, a failure's text, the beacons.
        bool location = (event.verb == "location" && numbers == 2 && event.words.empty()) ||
                        (event.verb == "visit" && numbers == 2 && event.words.size() == 2) ||
                        (event.verb == "fail" && numbers == 0 && event.words.size() == 1 &&
                         !event.words[0].empty()) ||
                        (event.verb == "beacons" && numbers == 0 && event.words.size() == 1);
        // A notification with its name and key-value pairs, or the application's expiry or state.
        bool application =
            event.numbers.empty() && ((event.verb == "notification" &&
                                       event.words.size() % 2 == 1 && !event.words[0].empty()) ||
                                      (event.verb == "app" && !event.words.empty() &&
                                       (event.words[0] == "expire" || event.words.size() == 2)));
        if (!tap && !device && !service && !radio && !accessory && !microphone && !map &&
            !location && !application)
            std::abort();
    }
    return 0;
}
