// The platform services engine open sets up: the crypto globals and pixel scaling.
#pragma once

extern "C" {

// The crypto globals at engine open (false when they cannot be set up) and their release.
[[nodiscard]] bool QVCryptoGlobalsInitialize(void);
void QVCryptoGlobalsRelease(void);

// At engine open: pixels are scaled only where the system takes the process as DPI-aware and its
// manifest says so; the scale starts at 1.
void QVPixelScalingSetup(void);
// Whether logical pixels are scaled, and the scale in use.
[[nodiscard]] bool QVPixelScalingIsEnabled(void);
double QVPixelScaleGet(void);
// Stores a new scale while scaling is enabled.
void QVPixelScaleSet(double scale);
// The scale over the platform's view scale (1 here), for the external interface.
float QVPixelScaleGetForExternals(void);
// Only a platform that can switch scaling does; this one cannot.
void QVPixelScalingSetEnabled(bool enabled);
// Switches scaling whatever the platform allows, for the tests of the conversions.
void QVPixelScalingOverride(bool enabled);

}  // extern "C"
