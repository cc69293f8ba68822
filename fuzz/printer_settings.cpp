// The Windows printer's settings blob over any bytes: what reads as sound is written again and
// must read back as the same name and driver settings.
#include <cstdlib>

#include "engine/media/printing/windows_printer_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string name;
    std::vector<uint8_t> mode;
    if (!QVWindowsPrinterSettingsDecode(data, size, name, mode)) return 0;
    std::vector<uint8_t> blob;
    if (!QVWindowsPrinterSettingsEncode(name, mode, blob)) return 0;
    std::string name_again;
    std::vector<uint8_t> mode_again;
    if (!QVWindowsPrinterSettingsDecode(blob.data(), blob.size(), name_again, mode_again) ||
        name_again != name || mode_again != mode)
        std::abort();
    return 0;
}
