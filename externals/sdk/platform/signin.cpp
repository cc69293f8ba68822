// The simulated sign-in window and keychain.
#include "externals/sdk/platform/signin.h"

#include <map>
#include <mutex>

#include "externals/sdk/platform/simulator.h"

namespace {

// Tokens granted while the process runs, by item name; the lock guards the map.
struct Keychain {
    std::mutex lock;
    std::map<std::string, std::string> granted;
};

Keychain& TheKeychain() {
    static Keychain keychain;
    return keychain;
}

}  // namespace

bool ZPSignIn::Stored(const std::string& keychain_item, std::string& r_token) {
    {
        // A sign-in granted in this run wins over the scenario's fact. The lock ends with this
        // block, before the simulator is consulted.
        std::lock_guard<std::mutex> hold(TheKeychain().lock);
        auto found = TheKeychain().granted.find(keychain_item);
        if (found != TheKeychain().granted.end()) {
            r_token = found->second;
            return true;
        }
    }
    ZPSimulator* simulator = ZPSimulator::Current();
    if (simulator == nullptr || keychain_item.empty()) return false;
    r_token = simulator->Fact("keychain." + keychain_item);
    // An empty fact counts as no sign-in, and r_token is then left empty.
    return !r_token.empty();
}

void ZPSignIn::PresentAsSheet(int64_t window_number, const std::string& scope,
                              const std::string& client_id, const std::string& keychain_item,
                              std::function<void(const ZPSignInResult&)> finish) {
    ZPSimulator* simulator = ZPSimulator::Current();
    if (simulator == nullptr) {
        // Posted to the run loop, so finish does not run inside this call.
        ZPAfter(0, [finish] { finish({"", "no sign-in window can be shown"}); });
        return;
    }
    simulator->Record("signin sheet on window " + std::to_string(window_number) + " scope " +
                      scope + " client " + client_id);
    simulator->Interact(
        "signin",
        [finish, keychain_item](const ZPAnswer& reply) {
            const std::string& text = reply.steps[0].text;
            if (text.compare(0, 6, "grant ") == 0) {
                std::string token = text.substr(6);
                if (!keychain_item.empty()) {
                    // Held only for the store: finish runs after the block and may call Stored,
                    // which takes the same non-recursive mutex.
                    std::lock_guard<std::mutex> hold(TheKeychain().lock);
                    TheKeychain().granted[keychain_item] = token;
                }
                finish({token, ""});
            } else if (text == "deny") {
                finish({"", "the user cancelled the sign-in"});
            } else {
                // The scenario parser admits only grant, deny and error answers, so this one
                // begins with "error ", six characters: "error no network" gives "no network".
                finish({"", text.substr(6)});
            }
        },
        [finish] {
            finish({"", "the sign-in was not answered"});
        });
}
