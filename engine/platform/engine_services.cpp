// The platform services of engine open.
#include "engine/platform/engine_services.h"

#include "engine/platform/dpi.h"
#include "engine/platform/pixel_scale.h"
#include "engine/platform/security.h"

namespace {

// Whether logical pixels are scaled, and by how much: one setting for the process, as the
// system's DPI awareness is.
struct PixelScaling {
    bool enabled = false;
    double scale = 1;
};
PixelScaling sPixelScaling;

}  // namespace

extern "C" {

// Each engine binds the security library afresh on first use, so what was cached from an
// earlier binding (the system's certificate authorities) is made again.
bool QVCryptoGlobalsInitialize(void) {
    QVSecurityReset();
    return true;
}

void QVCryptoGlobalsRelease(void) {
    QVSecurityUnload();
}

void QVPixelScalingSetup(void) {
    // The system services declared the process DPI-aware at start-up where its manifest asks.
    // Only a process its manifest declares DPI-aware, and the system takes as such, scales;
    // elsewhere one logical pixel is one device pixel.
    sPixelScaling = PixelScaling{QVEngineIsDpiAware(), 1};
}

bool QVPixelScalingIsEnabled(void) {
    return sPixelScaling.enabled;
}

double QVPixelScaleGet(void) {
    return sPixelScaling.scale;
}

void QVPixelScaleSet(double scale) {
    if (sPixelScaling.enabled && scale != sPixelScaling.scale) sPixelScaling.scale = scale;
}

float QVPixelScaleGetForExternals(void) {
    return float(sPixelScaling.scale / QVPlatformGetSystemPixelScale());
}

void QVPixelScalingSetEnabled(bool enabled) {
    if (QVPlatformCanSetPixelScaling()) sPixelScaling.enabled = enabled;
}

void QVPixelScalingOverride(bool enabled) {
    sPixelScaling.enabled = enabled;
}

}  // extern "C"
