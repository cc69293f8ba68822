// tambDevice: the device's name.
#include <cstring>

#include "externals/sdk/platform/device.h"
#include "externals/sdk/xj.h"
#include "externals/sdk/xj_stub.h"

namespace {

char* tambDeviceName() {
    return strdup(ZPDevice::Name().c_str());
}

const XJHandlerDecl kName = {nullptr, 0, XJResultType::kCString, nullptr};

XJ_STUB_BODY(tambDeviceName, kName, 0, text, tambDeviceName())

bool handler__tambDeviceName(__QVVariable** argv, uint32_t argc, __QVVariable* result) {
    return XJStubOuter(argv, argc, result, do_handler__tambDeviceName, true);
}

const QVExternalHandler kQVExternalHandlers[] = {
    {kQVExternalHandlerFunction, "tambDeviceName", handler__tambDeviceName},
    {kQVExternalHandlerEnd, nullptr, nullptr},
};

}  // namespace

bool tambDeviceStartup(void) {
    return true;
}

void tambDeviceShutdown(void) {}

XJ_DEFINE_EXTERNAL(tambDevice, kQVExternalHandlers)
