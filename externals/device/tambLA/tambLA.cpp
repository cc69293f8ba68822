// tambLA: the user authenticates with the device's biometric sensor; the outcome is a word.
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "externals/sdk/platform/authentication.h"
#include "externals/sdk/platform/device.h"
#include "externals/sdk/xj.h"
#include "externals/sdk/xj_stub.h"

namespace {

// Shared with the reply, which may come after the call has given up on it.
struct Outcome {
    // The reply takes this lock to write the word, and the call takes it again to read it, since
    // the reply can come on another thread.
    std::mutex lock;
    std::string word;
};

// The code is looked at only when success is false, so a success gives "success" whatever number
// comes with it. Codes without a case of their own give "failed".
const char* WordOf(bool success, int32_t code) {
    if (success) return "success";
    switch (code) {
        case kZPLAErrorUserCancel:
            return "user cancelled";
        case kZPLAErrorUserFallback:
            return "fallback";
        case kZPLAErrorSystemCancel:
            return "system cancelled";
        default:
            return "failed";
    }
}

// Each return is a fresh strdup copy, so the result never points into the outcome or at a literal.
char* tambLAEvaluate(const char* pReason) {
    XJWaitRef wait = nullptr;
    if (XJWaitCreate(0, &wait) != kXJErrorNone) {
        XJExceptionRaise("out of memory");
        return strdup("");
    }
    // The wait exists by now, so this early return has to release it. A system version of 7.1
    // compares below 8.0 and leaves here.
    if (ZPDevice::CompareVersions(ZPDevice::SystemVersion(), "8.0") < 0) {
        (void)XJWaitRelease(wait);
        return strdup("not availabe on this system version");
    }
    // The reply captures this pointer by value. If the wait ends first and the call returns, the
    // reply still writes to a live outcome.
    auto outcome = std::make_shared<Outcome>();
    bool underway = false;
    std::string reason = pReason;
    (void)XJRunFunctionOnSystemThread([&] {
        ZPLAContext* context = ZPLAContext::Make();
        int32_t error = 0;
        if (!context->CanEvaluatePolicy(kZPLAPolicyDeviceOwnerAuthenticationWithBiometrics,
                                        &error)) {
            outcome->word = "can not evaluate";
        } else {
            // Set only where an evaluation is started. On the other branch no reply will break the
            // wait, so the call must not run it.
            underway = true;
            (void)XJWaitRetain(wait);
            // The reply holds the extra reference taken on the wait just before and gives it back
            // after the break, so the wait outlives the call's own release.
            context->EvaluatePolicy(kZPLAPolicyDeviceOwnerAuthenticationWithBiometrics, reason,
                                    [outcome, wait](bool success, int32_t code) {
                                        {
                                            std::lock_guard<std::mutex> hold(outcome->lock);
                                            outcome->word = WordOf(success, code);
                                        }
                                        // A break before the run starts is kept by the wait.
                                        (void)XJWaitBreak(wait);
                                        (void)XJWaitRelease(wait);
                                    });
        }
        context->Release();
    });
    if (underway) (void)XJWaitRun(wait);
    (void)XJWaitRelease(wait);
    std::lock_guard<std::mutex> hold(outcome->lock);
    return strdup(outcome->word.c_str());
}

const XJParam kEvaluateParams[] = {{"pReason", XJParamType::kCString, false, 0, nullptr, nullptr}};
const XJHandlerDecl kEvaluate = {kEvaluateParams, 1, XJResultType::kCString, nullptr};

XJ_STUB_BODY(tambLAEvaluate, kEvaluate, 1, text, tambLAEvaluate(args[0].text))

// The command waits on the engine thread.
bool handler__tambLAEvaluate(__QVVariable** argv, uint32_t argc, __QVVariable* result) {
    return XJStubOuter(argv, argc, result, do_handler__tambLAEvaluate, false);
}

const QVExternalHandler kQVExternalHandlers[] = {
    {kQVExternalHandlerCommand, "tambLAEvaluate", handler__tambLAEvaluate},
    {kQVExternalHandlerEnd, nullptr, nullptr},
};

}  // namespace

bool tambLAStartup(void) {
    return true;
}

void tambLAShutdown(void) {}

XJ_DEFINE_EXTERNAL(tambLA, kQVExternalHandlers)
