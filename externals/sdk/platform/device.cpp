#include "externals/sdk/platform/device.h"

#include <cstdlib>
#include <optional>

#include "externals/sdk/platform/simulator.h"

namespace {

std::string Fact(const char* key, const char* fallback) {
    ZPSimulator* simulator = ZPSimulator::Current();
    return simulator != nullptr ? simulator->Fact(key, fallback) : fallback;
}

// What the run changed; the scenario's facts until then.
struct ScreenState {
    double brightness = 0.5;
    std::optional<bool> status_bar_hidden;
};

ScreenState& State() {
    static ScreenState state;
    return state;
}

}  // namespace

ZPIdiom ZPDevice::Idiom() {
    return Fact("device.idiom", "phone") == "tablet" ? ZPIdiom::kTablet : ZPIdiom::kPhone;
}

std::string ZPDevice::SystemVersion() {
    return Fact("device.version", "9.0");
}

std::string ZPDevice::Name() {
    return Fact("device.name", "Simulated device");
}

std::string ZPDevice::Machine() {
    return Fact("device.machine", "simulated1,1");
}

int ZPDevice::CompareVersions(const std::string& a, const std::string& b) {
    size_t i = 0, j = 0;
    while (i < a.size() || j < b.size()) {
        unsigned long x = 0, y = 0;
        while (i < a.size() && a[i] != '.')
            x = x * 10 + static_cast<unsigned long>(a[i++] - '0');
        while (j < b.size() && b[j] != '.')
            y = y * 10 + static_cast<unsigned long>(b[j++] - '0');
        if (x != y) return x < y ? -1 : 1;
        if (i < a.size()) ++i;
        if (j < b.size()) ++j;
    }
    return 0;
}

ZPRect ZPScreen::Bounds() {
    std::string size = Fact("screen.size", "320,480");
    size_t comma = size.find(',');
    return {0, 0, strtod(size.c_str(), nullptr), strtod(size.c_str() + comma + 1, nullptr)};
}

ZPRect ZPScreen::ApplicationFrame() {
    ZPRect screen = Bounds();
    if (StatusBarHidden()) return screen;
    return {0, kStatusBarHeight, screen.width, screen.height - kStatusBarHeight};
}

double ZPScreen::Brightness() {
    return State().brightness;
}

void ZPScreen::SetBrightness(double value) {
    State().brightness = value < 0 ? 0 : value > 1 ? 1 : value;
}

bool ZPScreen::StatusBarHidden() {
    if (State().status_bar_hidden) return *State().status_bar_hidden;
    return Fact("statusbar.hidden", "false") == "true";
}

void ZPScreen::SetStatusBarHidden(bool hidden) {
    State().status_bar_hidden = hidden;
}
