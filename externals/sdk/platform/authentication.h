// STAND-IN(phone-platform): the biometric authentication context, answered by the scenario:
// "set auth.biometrics true|false", "answer auth [now] success|cancel|fallback|systemcancel|fail".
// The reply comes on a thread of the platform's own, never the engine thread; an answer marked
// "now" is given before the evaluation call returns.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "externals/sdk/platform/objects.h"

enum : int32_t {
    kZPLAPolicyDeviceOwnerAuthenticationWithBiometrics = 1,
    kZPLAErrorAuthenticationFailed = -1,
    kZPLAErrorUserCancel = -2,
    kZPLAErrorUserFallback = -3,
    kZPLAErrorSystemCancel = -4,
    kZPLAErrorBiometryNotAvailable = -6,
};

class ZP_EXPORT ZPLAContext final : public ZPObject {
public:
    static ZPLAContext* Make();
    ZPKind Kind() const override { return ZPKind::kNull; }
    std::string Description() const override { return "<LAContext>"; }
    // False, with the error code, when the device has no biometric sensor.
    bool CanEvaluatePolicy(int32_t policy, int32_t* r_error);
    // The reply: success, or false and the error code.
    void EvaluatePolicy(int32_t policy, const std::string& reason,
                        std::function<void(bool success, int32_t code)> reply);
};
