/*
 * Answers an authentication request from the simulator's scenario and gives the result to the
 * caller's reply on a separate thread. EvaluatePolicy takes the scenario's answer, turns its word
 * into a code with CodeOf, and replies at once or after a delay. With no simulator the biometric
 * policy check passes, and an evaluation is cancelled.
 */
#include "externals/sdk/platform/authentication.h"

#include <memory>
#include <thread>

#include "externals/sdk/platform/simulator.h"

namespace {

int32_t CodeOf(const std::string& choice) {
    return choice == "cancel"         ? kZPLAErrorUserCancel
           : choice == "fallback"     ? kZPLAErrorUserFallback
           : choice == "systemcancel" ? kZPLAErrorSystemCancel
                                      : kZPLAErrorAuthenticationFailed;
}

// The platform's own thread gives the reply; the caller waits for it to be over.
void ReplyOnOwnThread(const std::function<void(bool, int32_t)>& reply, const std::string& choice) {
    // Capturing by reference works because the join below keeps both arguments alive; a reply that
    // waits for the calling thread would deadlock.
    std::thread replying([&] {
        if (choice == "success")
            reply(true, 0);
        else
            reply(false, CodeOf(choice));
    });
    replying.join();
}

}  // namespace

ZPLAContext* ZPLAContext::Make() {
    return new ZPLAContext;
}

bool ZPLAContext::CanEvaluatePolicy(int32_t policy, int32_t* r_error) {
    ZPSimulator* simulator = ZPSimulator::Current();
    bool can = policy == kZPLAPolicyDeviceOwnerAuthenticationWithBiometrics &&
               (simulator == nullptr || simulator->Fact("auth.biometrics", "true") == "true");
    // On success r_error keeps its old value.
    if (!can && r_error != nullptr) *r_error = kZPLAErrorBiometryNotAvailable;
    return can;
}

void ZPLAContext::EvaluatePolicy(int32_t policy, const std::string& reason,
                                 std::function<void(bool success, int32_t code)> reply) {
    (void)policy;
    ZPRecord("auth evaluate " + reason);
    ZPSimulator* simulator = ZPSimulator::Current();
    ZPAnswer answer;
    if (simulator == nullptr || !simulator->TakeAnswer("auth", answer)) {
        // Nobody answers: the time-out cancels it as the system would.
        auto shared = std::make_shared<std::function<void(bool, int32_t)>>(std::move(reply));
        if (simulator == nullptr) return ReplyOnOwnThread(*shared, "systemcancel");
        simulator->Interact(
            "auth", [](const ZPAnswer&) {},
            [shared] { ReplyOnOwnThread(*shared, "systemcancel"); });
        return;
    }
    std::string choice = answer.steps[0].text;
    // "now cancel" becomes "cancel" and replies with -2 before this call returns.
    if (choice.compare(0, 4, "now ") == 0) return ReplyOnOwnThread(reply, choice.substr(4));
    // The call returns before the delay ends, so the task owns the reply and the word.
    simulator->After(ZPSimulator::kUserDelay,
                     [reply = std::move(reply), choice] { ReplyOnOwnThread(reply, choice); });
}
