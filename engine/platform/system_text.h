// Small helpers the system forms share: strings as UTF-16 text and back, and the clock.
#pragma once

#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "foundation/error.h"
#include "foundation/string.h"

namespace qv_system {

// The units of a string (none gives the empty text).
[[nodiscard]] bool Units(QVStringRef string, std::u16string& r_units);
[[nodiscard]] bool FromUnits(const std::u16string& units, QVStringRef& r_string);
// An ASCII or native C text as a string.
[[nodiscard]] bool FromCString(const char* text, QVStringRef& r_string);

// Runs the action; running out of memory in a standard container fails it with the foundation's
// out-of-memory error.
template <typename F>
[[nodiscard]] bool Guarded(F action) {
    try {
        return action();
    } catch (const std::bad_alloc&) {
        return QVErrorThrowOutOfMemory();
    }
}

inline char16_t Lower(char16_t unit) {
    return unit >= u'A' && unit <= u'Z' ? char16_t(unit + 32) : unit;
}
// Whether text begins with prefix, ASCII letters compared caselessly.
[[nodiscard]] bool StartsWithCaseless(const std::u16string& text, const char16_t* prefix);

// The engine clock: a wall-clock base advanced by a millisecond tick. A base tick of 0 means
// every reading comes from the wall clock.
struct Clock {
    double base_time = 0;
    uint32_t base_tick = 0;
};
double ClockRead(Clock& clock, uint32_t (*tick)(), double (*wall)());
// A new base: the wall clock now and the tick now.
void ClockReset(Clock& clock, uint32_t (*tick)(), double (*wall)());

// The shell folder numbers and the names they answer to.
struct SpecialFolder {
    const char16_t* name;
    int32_t id;
};
extern const SpecialFolder kSpecialFolders[7];
// The number a special-folder name stands for: its table entry, or its decimal value; false
// for a name that is neither.
[[nodiscard]] bool SpecialFolderId(const std::u16string& name, int32_t& r_id);

// The arguments of a command line by the rules of Windows command lines: blanks and tabs
// separate, double quotes group (two inside quotes stand for one), and 2n backslashes before
// a quote give n, 2n+1 give n and a literal quote; other backslashes are themselves.
[[nodiscard]] bool SplitCommandLine(const std::u16string& line,
                                    std::vector<std::u16string>& r_arguments);

}  // namespace qv_system
