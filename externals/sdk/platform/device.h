// STAND-IN(phone-platform): the device and its main screen, as the scenario's facts set them.
#pragma once

#include <string>

#include "externals/sdk/platform/objects.h"

struct ZPRect {
    double x = 0, y = 0, width = 0, height = 0;
    double Right() const { return x + width; }
    double Bottom() const { return y + height; }
    bool Contains(double px, double py) const {
        return px >= x && py >= y && px < x + width && py < y + height;
    }
};

enum class ZPIdiom : int { kPhone = 0, kTablet = 1 };

class ZP_EXPORT ZPDevice {
public:
    static ZPIdiom Idiom();
    static std::string SystemVersion();
    static std::string Name();
    static std::string Machine();
    // Versions compared numerically, part by part ("10.0" after "9.3"): -1, 0 or 1.
    static int CompareVersions(const std::string& a, const std::string& b);
    // The system version compared with `version`.
    static bool VersionAtLeast(const std::string& version) {
        return CompareVersions(SystemVersion(), version) >= 0;
    }
};

class ZP_EXPORT ZPScreen {
public:
    static constexpr double kStatusBarHeight = 20;
    // The main screen, in points (320 by 480 unless the scenario sets screen.size).
    static ZPRect Bounds();
    // The screen less the status bar when it shows.
    static ZPRect ApplicationFrame();
    static double Brightness();
    static void SetBrightness(double value);
    static bool StatusBarHidden();
    static void SetStatusBarHidden(bool hidden);
};
