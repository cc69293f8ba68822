// The zone rule library: zone files and POSIX TZ rules read into zone states, and the
// conversions between universal time and the wall-clock time of the library's local zone.
//
// It stands alone (its shared object is opened privately, so that its localtime_r and gmtime_r
// never take the place of the C library's): nothing here includes the foundation.
#pragma once

#include <cstddef>
#include <cstdint>

// The broken-down record the entry points fill: the nine fields of the C library's record, then
// the UT offset and the abbreviation, laid out as the C library's record with those two fields.
struct QVTzTm {
    int32_t tm_sec;
    int32_t tm_min;
    int32_t tm_hour;
    int32_t tm_mday;
    int32_t tm_mon;
    int32_t tm_year;
    int32_t tm_wday;
    int32_t tm_yday;
    int32_t tm_isdst;
    int64_t tm_gmtoff;
    const char* tm_zone;
};

inline constexpr int32_t kQVTzMaxLeaps = 50;
inline constexpr int32_t kQVTzMaxTimes = 2000;
inline constexpr int32_t kQVTzMaxTypes = 256;
// A file's abbreviation bytes, and the footer's once added, stay below this.
inline constexpr int32_t kQVTzMaxFileChars = 50;
inline constexpr int32_t kQVTzCharArea = 512;
inline constexpr size_t kQVTzNameBuffer = 256;
inline constexpr size_t kQVTzPathBuffer = 78408;
inline constexpr size_t kQVTzMaxFileBytes = 54968;
inline constexpr int64_t kQVTzSecondsPerRepeat = 12622780800;  // 400 years of 31556952 s

struct QVTzType {
    int32_t utoff = 0;
    bool isdst = false;
    int32_t abbr_index = 0;
    bool isstd = false;
    bool isut = false;
};

struct QVTzLeap {
    int64_t time = 0;
    int32_t correction = 0;
};

// One loaded zone.
struct QVTzZone {
    int32_t leap_count = 0;
    int32_t time_count = 0;
    int32_t type_count = 0;
    int32_t char_count = 0;
    bool go_back = false;
    bool go_ahead = false;
    int32_t default_type = 0;
    int64_t times[kQVTzMaxTimes];
    uint8_t time_types[kQVTzMaxTimes];
    QVTzType types[kQVTzMaxTypes];
    char chars[kQVTzCharArea];
    QVTzLeap leaps[kQVTzMaxLeaps];
};

// What the tests watch and steer.
struct QVTzHooks {
    int32_t file_opens = 0;
    // Allocations made so far; the one counted fail_allocation (when not -1) fails, and with
    // fail_later every one after it too.
    int32_t allocations = 0;
    int32_t fail_allocation = -1;
    bool fail_later = false;
};

// The library's state: what the entry points keep between calls. The C entry points have no
// context argument, so the shared object keeps one of these for the process (exports.cpp);
// tests make their own.
class QVTzLibrary {
public:
    QVTzLibrary();
    ~QVTzLibrary();
    QVTzLibrary(const QVTzLibrary&) = delete;
    QVTzLibrary& operator=(const QVTzLibrary&) = delete;

    // tzsetdir: false only when the copy could not be made (the default folder then applies, as
    // it does after a null path).
    [[nodiscard]] bool SetDataFolder(const char* path);
    // tzsetlcl: a null name is the default zone file.
    void SetLocalZone(const char* name);
    // The local zone from a zone file's bytes (UT when they do not load); the stored name is
    // forgotten.
    void SetLocalZoneBytes(const unsigned char* bytes, size_t length);
    QVTzTm* LocalTime(int64_t time, QVTzTm& r_record);
    QVTzTm* UniversalTime(int64_t time, QVTzTm& r_record);
    // mktime_tz: -1 when nothing matches.
    int64_t MakeTime(QVTzTm& x_record);

    // The data folder, with its "/" (the default when none was set).
    const char* DataFolder();
    const QVTzZone& LocalZone() const { return m_local; }
    const char* const* TzName() const { return m_tzname; }
    int64_t Timezone() const { return m_timezone; }
    int32_t Daylight() const { return m_daylight; }
    int32_t StateWord() const { return m_state_word; }
    QVTzHooks& Hooks() { return m_hooks; }

    // Loads a zone by name as the local zone's loader does; false leaves the zone unusable.
    [[nodiscard]] bool LoadZone(const char* name, QVTzZone& r_zone);
    // Reads a zone file's bytes; extend reads the footer's rule.
    [[nodiscard]] bool LoadZoneBytes(const unsigned char* bytes, size_t length, bool extend,
                                     QVTzZone& r_zone);
    // Reads a POSIX TZ string; last_ditch takes the whole text as an abbreviation of UT.
    [[nodiscard]] bool ParseRule(const char* text, bool last_ditch, QVTzZone& r_zone);

private:
    // Counts an allocation for the hooks: false when it is to fail.
    [[nodiscard]] bool MayAllocate();
    [[nodiscard]] bool LoadFile(const char* name, bool extend, QVTzZone& r_zone);
    void LoadUniversal(QVTzZone& r_zone);
    void RewriteNames();
    void EnsureUniversal();
    QVTzTm* LocalSub(const QVTzZone& zone, int64_t time, QVTzTm& r_record);
    int64_t SearchTime(QVTzTm& x_record, bool normalise_seconds, bool& r_okay);
    int64_t SearchBothSeconds(QVTzTm& x_record, bool& r_okay);

    QVTzZone m_local;
    QVTzZone m_universal;
    bool m_universal_loaded = false;
    char* m_data_folder = nullptr;
    char m_name[kQVTzNameBuffer] = {};
    int32_t m_state_word = 0;
    const char* m_tzname[2];
    int64_t m_timezone = 0;
    int32_t m_daylight = 0;
    QVTzHooks m_hooks;
};

// Replaces abbreviation bytes outside the allowed set and cuts long abbreviations.
void CleanAbbreviations(QVTzZone& zone);

// Whether a zone name given by a script names a file of the database: not absolute, and no
// ".." component (the module refuses the others, which become UT).
bool QVTzIsDatabaseName(const char* name);

// The entry points the shared object exports with C linkage, for those who look them up.
using QVTzSetDirFunction = int (*)(const char* path);
using QVTzSetLocalFunction = void (*)(const char* name);
using QVTzConvertFunction = QVTzTm* (*)(const int64_t* time, QVTzTm* record);
using QVTzMakeTimeFunction = int64_t (*)(QVTzTm* record);
