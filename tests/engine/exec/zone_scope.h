// Sets the time zone (TZ) for the life of the scope and puts the old one back.
#pragma once

#include <cstdlib>
#include <ctime>
#include <string>

class ZoneScope {
public:
    explicit ZoneScope(const char* zone) {
        const char* old = std::getenv("TZ");
        had_zone_ = old != nullptr;
        if (had_zone_) saved_ = old;
        Set(zone);
    }
    ~ZoneScope() { Set(had_zone_ ? saved_.c_str() : nullptr); }
    ZoneScope(const ZoneScope&) = delete;
    ZoneScope& operator=(const ZoneScope&) = delete;

private:
    static void Set(const char* zone) {
#if defined(_WIN32)
        std::string setting = std::string("TZ=") + (zone != nullptr ? zone : "");
        _putenv(setting.c_str());
        _tzset();
#else
        if (zone != nullptr)
            setenv("TZ", zone, 1);
        else
            unsetenv("TZ");
        tzset();
#endif
    }

    std::string saved_;
    bool had_zone_ = false;
};
