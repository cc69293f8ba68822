// Zone files and POSIX TZ strings from any bytes: the first byte chooses (0 a zone file, else a
// TZ string), the zone becomes the local zone and times around its transitions and at the ends
// of the range are converted both ways.
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>

#include "modules/timezone/timezone.h"

namespace {

void Convert(QVTzLibrary& library, int64_t t) {
    QVTzTm record{};
    if (library.LocalTime(t, record) != nullptr) {
        QVTzTm copy = record;
        copy.tm_isdst = -1;
        (void)library.MakeTime(copy);
        (void)library.MakeTime(record);
    }
    (void)library.UniversalTime(t, record);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    static QVTzLibrary* library = [] {
        auto* made = new QVTzLibrary;
        // No rule file and no zone files: only the input is read.
        if (!made->SetDataFolder("/nonexistent/zq-fuzz-zones")) std::abort();
        return made;
    }();
    if (data[0] == 0) {
        library->SetLocalZoneBytes(data + 1, size - 1);
    } else {
        std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
        library->SetLocalZone("");
        library->SetLocalZone(text.c_str());
    }
    const QVTzZone& zone = library->LocalZone();
    for (int32_t i = 0; i < zone.time_count; i += 1 + zone.time_count / 8) {
        Convert(*library, zone.times[i] - 1);
        Convert(*library, zone.times[i]);
    }
    Convert(*library, 0);
    Convert(*library, std::numeric_limits<int64_t>::min());
    Convert(*library, std::numeric_limits<int64_t>::max());
    Convert(*library, int64_t{1} << 40);
    Convert(*library, -(int64_t{1} << 40));
    return 0;
}
