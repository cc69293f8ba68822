// The zone rule library's entry points, bound from its shared object, which is opened
// privately so that its localtime_r and gmtime_r serve only the callers that bind them here.
#pragma once

#include <cstdio>
#include <cstdlib>

#include "foundation/system/system.h"
#include "modules/timezone/timezone.h"

struct QVTzEntryPoints {
    QVTzSetDirFunction set_dir = nullptr;
    QVTzSetLocalFunction set_local = nullptr;
    QVTzConvertFunction local_time = nullptr;
    QVTzConvertFunction universal_time = nullptr;
    QVTzMakeTimeFunction make_time = nullptr;
    QVTzLibrary* (*state)() = nullptr;
};

// The shared object's path: ZQ_TIMEZONE_MODULE when set, else the build's.
inline const char* QVTzModulePath() {
    const char* path = std::getenv("ZQ_TIMEZONE_MODULE");
    return path != nullptr && *path != '\0' ? path : ZQ_TIMEZONE_MODULE_PATH;
}

// False, with the loader's reason, when the object or one of its entries is missing.
[[nodiscard]] inline bool QVTzBindEntryPoints(QVTzEntryPoints& r_entries, const char*& r_reason) {
    void* library = QVSSystemLibraryOpen(QVTzModulePath(), r_reason);
    if (library == nullptr) return false;
    auto bind = [&](auto& r_entry, const char* name) {
        r_entry = reinterpret_cast<std::remove_reference_t<decltype(r_entry)>>(
            QVSSystemLibraryLookup(library, name));
        return r_entry != nullptr;
    };
    if (!bind(r_entries.set_dir, "tzsetdir") || !bind(r_entries.set_local, "tzsetlcl") ||
        !bind(r_entries.local_time, "localtime_r") || !bind(r_entries.universal_time, "gmtime_r") ||
        !bind(r_entries.make_time, "mktime_tz") || !bind(r_entries.state, "QVTzProcessLibrary")) {
        r_reason = "an entry point is missing";
        return false;
    }
    return true;
}
