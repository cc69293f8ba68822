// tambScreen: the main screen's brightness, read and set as a whole number from 0 to 100.
#include "externals/sdk/platform/device.h"
#include "externals/sdk/xj.h"
#include "externals/sdk/xj_stub.h"

namespace {

// The result stays within 0 to 100 only while the platform reports a fraction between 0 and 1;
// nothing is clamped here.
int32_t tambScreenGetBrightness() {
    // Truncated toward zero: 0.499 reads as 49.
    return static_cast<int32_t>(ZPScreen::Brightness() * 100);
}

// Maps the script's percentage to the platform's fraction, so 25 becomes 0.25. The range is not
// checked: 150 is passed on as 1.5.
void tambScreenSetBrightness(int32_t pBrightness) {
    // In single precision, as the platform's brightness is kept.
    float value = static_cast<float>(pBrightness) / 100.0f;
    ZPScreen::SetBrightness(value);
}

const XJParam kSetParams[] = {{"pBrightness", XJParamType::kInt, false, 0, nullptr, nullptr}};
// The count after the parameter list must agree with the number given to the stub below, 0 here
// and 1 for kSet.
const XJHandlerDecl kGet = {nullptr, 0, XJResultType::kInt, nullptr};
const XJHandlerDecl kSet = {kSetParams, 1, XJResultType::kNone, nullptr};

// The word integer picks the result field and has to match XJResultType::kInt in kGet.
XJ_STUB_BODY(tambScreenGetBrightness, kGet, 0, integer, tambScreenGetBrightness())
XJ_STUB_COMMAND(tambScreenSetBrightness, kSet, 1, tambScreenSetBrightness(args[0].integer))

#define STUB(NAME)                                                                   \
    bool handler__##NAME(__QVVariable** argv, uint32_t argc, __QVVariable* result) { \
        return XJStubOuter(argv, argc, result, do_handler__##NAME, true);            \
    }
STUB(tambScreenGetBrightness)
STUB(tambScreenSetBrightness)

const QVExternalHandler kQVExternalHandlers[] = {
    {kQVExternalHandlerFunction, "tambScreenGetBrightness", handler__tambScreenGetBrightness},
    {kQVExternalHandlerCommand, "tambScreenSetBrightness", handler__tambScreenSetBrightness},
    {kQVExternalHandlerEnd, nullptr, nullptr},
};

}  // namespace

// Nothing is set up, since both functions go straight to the platform and keep no state.
bool tambScreenStartup(void) {
    return true;
}

void tambScreenShutdown(void) {}

XJ_DEFINE_EXTERNAL(tambScreen, kQVExternalHandlers)
