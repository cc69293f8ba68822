/*
 * Converts between a Windows driver's units, codes and memory blocks and the printer object's
 * points, codes and strings. The functions keep no state between calls, so they can be called in
 * any order. Integer conversions multiply in 64 bits and clamp on the way out, so extreme input
 * saturates instead of wrapping. The functions that answer a bool write their outputs only on
 * success, which lets a caller keep its old values on failure. The settings blob travels through a
 * tagged record list, and decoding checks the driver's block before handing it out.
 */
#include "engine/media/printing/windows_printer_settings.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/objects/tagged_records.h"
#include "foundation/value.h"

namespace {

// Both keys pack four characters with the first in the highest byte. They are part of the stored
// format: decoding needs both records, so changing a key makes blobs already saved unreadable.
constexpr uint32_t kKeyDeviceMode =
    uint32_t('W') << 24 | uint32_t('3') << 16 | uint32_t('2') << 8 | uint32_t('A');
constexpr uint32_t kKeyName =
    uint32_t('N') << 24 | uint32_t('M') << 16 | uint32_t('E') << 8 | uint32_t('A');

int32_t Clamp32(int64_t value) {
    if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return int32_t(value);
}

int16_t Clamp16(int64_t value) {
    if (value > std::numeric_limits<int16_t>::max()) return std::numeric_limits<int16_t>::max();
    if (value < std::numeric_limits<int16_t>::min()) return std::numeric_limits<int16_t>::min();
    return int16_t(value);
}

// Built from single bytes, so the source needs no alignment and the host's byte order does not
// matter.
uint16_t ReadLittle16(const uint8_t* bytes) {
    return uint16_t(bytes[0] | bytes[1] << 8);
}

// Lists are freed on every path out.
struct RecordList {
    QVTaggedRecords list;
    RecordList() { QVTaggedRecordsInit(list); }
    ~RecordList() { QVTaggedBlobFree(list); }
    // Copying is barred so that exactly one destructor frees the list.
    RecordList(const RecordList&) = delete;
    RecordList& operator=(const RecordList&) = delete;
};

}  // namespace

// Adding half the divisor rounds non-negative values to the nearest point: 2100 tenths give 151327
// / 254 = 595, and 2970 give 842.
int32_t QVWindowsPointsFromTenths(int32_t tenths) {
    return Clamp32((int64_t(tenths) * 72 + 127) / 254);
}

// The 16-bit limit is reached near 129 inches: 9288 points still give 32766, while 9289 would give
// 32770 and are held at 32767.
int16_t QVWindowsTenthsFromPoints(int32_t points) {
    return Clamp16((int64_t(points) * 254 + 36) / 72);
}

int32_t QVWindowsThousandthsFromPoints(int32_t points) {
    return Clamp32((int64_t(points) * 1000 + 36) / 72);
}

int32_t QVWindowsPointsFromThousandths(int32_t thousandths) {
    return Clamp32((int64_t(thousandths) * 72 + 500) / 1000);
}

int32_t QVWindowsFindPaper(const QVWindowsPaperSize* papers, size_t count, int32_t width,
                           int32_t height) {
    // Sizes are compared in points because the trip through points loses tenths: 595 points
    // convert back to 2099 tenths, which would miss a paper listed as 2100. Width and length are
    // not swapped, so a landscape size does not match a portrait entry. The bound on i keeps the
    // index within the result type.
    for (size_t i = 0; i < count && i < size_t(std::numeric_limits<int32_t>::max()); ++i)
        if (QVWindowsPointsFromTenths(papers[i].width) == width &&
            QVWindowsPointsFromTenths(papers[i].length) == height)
            return int32_t(i);
    return -1;
}

QVRectangle QVWindowsDeviceRectangle(int32_t offset_x, int32_t offset_y, int32_t width,
                                     int32_t height, int32_t dpi_x, int32_t dpi_y, int32_t scale) {
    if (scale == 0) scale = 100;
    // The factor 7200 below is 72 points times 100 percent. At 600 dpi, 4800 pixels give 4800 ×
    // 7200 / 60000 = 576 points at scale 100, and 1152 at scale 50.
    int64_t across = int64_t(dpi_x) * scale, down = int64_t(dpi_y) * scale;
    // A driver answering no resolution would divide by zero.
    if (across == 0 || down == 0) return {0, 0, 0, 0};
    auto x = [](int64_t value) { return int16_t(Clamp16(value)); };
    auto extent = [](int64_t value) {
        return uint16_t(value < 0 ? 0 : value > 0xFFFF ? 0xFFFF : value);
    };
    return {x(int64_t(offset_x) * 7200 / across), x(int64_t(offset_y) * 7200 / down),
            extent(int64_t(width) * 7200 / across), extent(int64_t(height) * 7200 / down)};
}

bool QVWindowsRangesFromDialog(const QVWindowsDialogRange* ranges, uint32_t count,
                               QVPageRange*& r_list, uint32_t& r_count) {
    if (count > kQVWindowsDialogRangeCapacity) count = kQVWindowsDialogRangeCapacity;
    QVPageRange* list = nullptr;
    uint32_t listed = 0;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t from = ranges[i].from, to = ranges[i].to;
        // Pages past what a range list holds cannot be printed by number.
        if (to < from || to == 0 || to > uint32_t(std::numeric_limits<int32_t>::max())) continue;
        // On failure the list built so far still belongs to this function and must be freed here;
        // on success it passes to the caller.
        if (!QVRangeListInsert(list, listed, int32_t(from), int32_t(to))) {
            QVMemoryDeallocate(list);
            return false;
        }
    }
    r_list = list;
    r_count = listed;
    return true;
}

bool QVWindowsPrinterSettingsEncode(const std::string& name,
                                    const std::vector<uint8_t>& device_mode,
                                    std::vector<uint8_t>& r_blob) {
    // Checked before the casts to 32 bits below, which would otherwise cut a length short.
    if (name.size() > UINT32_MAX || device_mode.size() > UINT32_MAX) return false;
    RecordList records;
    // The name goes in first so that the settings, added last, are written first.
    if (!QVTaggedBlobAddRecord(records.list, kKeyName, name.data(), uint32_t(name.size())) ||
        !QVTaggedBlobAddRecord(records.list, kKeyDeviceMode, device_mode.data(),
                               uint32_t(device_mode.size())))
        return false;
    void* block = nullptr;
    uint32_t length = 0;
    if (!QVTaggedBlobEncode(records.list, QVAdler32, block, length)) return false;
    auto* bytes = static_cast<const uint8_t*>(block);
    r_blob.assign(bytes, bytes + length);
    QVMemoryDelete(block);
    return true;
}

bool QVWindowsPrinterSettingsDecode(const void* blob, size_t length, std::string& r_name,
                                    std::vector<uint8_t>& r_device_mode) {
    RecordList records;
    if (!QVTaggedBlobDecode(records.list, blob, length, QVAdler32)) return false;
    const uint8_t* name = nullptr;
    const uint8_t* mode = nullptr;
    uint32_t name_length = 0, mode_length = 0;
    if (!QVTaggedBlobFindRecord(records.list, kKeyName, name, name_length) ||
        !QVTaggedBlobFindRecord(records.list, kKeyDeviceMode, mode, mode_length))
        return false;
    // An empty name would open the print server rather than a printer, and one with a NUL a
    // printer whose name is only its first part.
    if (name_length == 0 || std::memchr(name, 0, name_length) != nullptr) return false;
    // The driver reads as many bytes as the leading part announces: they must all be here.
    if (mode_length < kQVDevModeLeadingSize) return false;
    // With a size of 220 and 1000 extra bytes, 1220 are announced: a record of 1219 is refused,
    // and one of 1300 is cut to 1220. The sum of two 16-bit values cannot overflow here.
    size_t size = ReadLittle16(mode + kQVDevModeSizeOffset);
    size_t announced = size + ReadLittle16(mode + kQVDevModeExtraOffset);
    if (size < kQVDevModeLeadingSize || announced > mode_length) return false;
    r_name.assign(reinterpret_cast<const char*>(name), name_length);
    r_device_mode.assign(mode, mode + announced);
    return true;
}

// Landscape comes back as 2 whatever its direction, so an object's 3 sent to the device and read
// again becomes 2.
int32_t QVWindowsOrientationFromDevice(int32_t orientation) {
    return orientation == 1 ? 0 : 2;
}

int16_t QVWindowsOrientationToDevice(int32_t orientation) {
    return orientation == 2 || orientation == 3 ? 2 : 1;
}

// Codes other than 1 and 3 read as long edge.
int32_t QVWindowsDuplexFromDevice(int32_t duplex) {
    return duplex == 1 ? 0 : duplex == 3 ? 1 : 2;
}

int16_t QVWindowsDuplexToDevice(int32_t duplex) {
    return duplex == 0 ? 1 : duplex == 1 ? 3 : 2;
}

int16_t QVWindowsScaleToDevice(double scale) {
    double percent = std::floor(scale * 100);
    // NaN and scales beyond the field would convert to nonsense.
    if (!(percent >= std::numeric_limits<int16_t>::min()))
        return std::numeric_limits<int16_t>::min();
    if (percent > std::numeric_limits<int16_t>::max()) return std::numeric_limits<int16_t>::max();
    return int16_t(percent);
}

bool QVWindowsDevNamesBuild(const std::u16string& device, bool file_output,
                            std::vector<char16_t>& r_block) {
    constexpr size_t kHeader = 4;
    const std::u16string file = u"FILE:";
    // For a five-unit name the output string starts at 4 + 5 + 1 = 10 and the final NUL sits at
    // 16, making 17 units. The zero fill supplies all the terminators.
    size_t output = kHeader + device.size() + 1;
    size_t final_nul = output + file.size() + 1;
    if (final_nul > 0xFFFF) return false;
    std::vector<char16_t> block(final_nul + 1, u'\0');
    block[0] = char16_t(final_nul);
    block[1] = char16_t(kHeader);
    // "FILE:" is written either way; only this offset decides whether a reader sees it or an empty
    // string.
    block[2] = char16_t(file_output ? output : final_nul);
    block[3] = 0;
    std::copy(device.begin(), device.end(), block.begin() + kHeader);
    std::copy(file.begin(), file.end(), block.begin() + ptrdiff_t(output));
    r_block = std::move(block);
    return true;
}

void QVWindowsDevNamesRead(const char16_t* block, size_t units, std::u16string& r_device,
                           bool& r_file_output) {
    auto text = [&](size_t slot) {
        std::u16string read;
        // A block shorter than its four offsets reads as empty strings, and so as no file output.
        if (slot >= units || units < 4) return read;
        for (size_t at = block[slot]; at < units && block[at] != u'\0'; ++at)
            read += block[at];
        return read;
    };
    r_device = text(1);
    r_file_output = text(2) == u"FILE:";
}

QVWindowsPaperPoints QVWindowsPaperFromDevice(int32_t width, int32_t length, bool has_paper,
                                              int32_t paper, const int16_t* numbers,
                                              const QVWindowsPaperSize* sizes, size_t count) {
    QVWindowsPaperPoints points{QVWindowsPointsFromTenths(width),
                                QVWindowsPointsFromTenths(length)};
    // A listed paper overrides the width and length given; a number not in the list leaves them
    // standing. The first match wins.
    if (has_paper && paper != 0)
        for (size_t i = 0; i < count; ++i)
            if (numbers[i] == paper) {
                points = {QVWindowsPointsFromTenths(sizes[i].width),
                          QVWindowsPointsFromTenths(sizes[i].length)};
                break;
            }
    // Only a size with both sides 0 is replaced; a single 0 side is kept.
    if (points.width == 0 && points.height == 0) points = {612, 792};
    return points;
}

namespace {

int32_t Floor32(double value) {
    double floored = std::floor(value);
    // NaN and areas beyond 32 bits would convert to nonsense.
    if (!(floored >= std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    if (floored > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    return int32_t(floored);
}

}  // namespace

QVWindowsCardMapping QVWindowsMapCard(double source_left, double source_top, double source_right,
                                      double source_bottom, double destination_left,
                                      double destination_top, double destination_right,
                                      double destination_bottom, int32_t dpi_x, int32_t dpi_y,
                                      int32_t offset_x, int32_t offset_y) {
    QVWindowsCardMapping mapping;
    mapping.window_x = Floor32(source_left);
    mapping.window_y = Floor32(source_top);
    mapping.window_width = Clamp32(int64_t(Floor32(source_right)) - mapping.window_x);
    mapping.window_height = Clamp32(int64_t(Floor32(source_bottom)) - mapping.window_y);
    // Both edges are floored and the extent is their difference, so cards sharing an edge on the
    // page meet without gap or overlap. At 600 dpi, edges at 72 and 360 points fall on pixels 600
    // and 3000: the width is 2400, and an offset of 100 puts the origin at 500. The offset moves
    // only the origin, never the extent.
    int32_t left = Floor32(dpi_x * destination_left / 72);
    int32_t top = Floor32(dpi_y * destination_top / 72);
    mapping.viewport_x = Clamp32(int64_t(left) - offset_x);
    mapping.viewport_y = Clamp32(int64_t(top) - offset_y);
    mapping.viewport_width = Clamp32(int64_t(Floor32(dpi_x * destination_right / 72)) - left);
    mapping.viewport_height = Clamp32(int64_t(Floor32(dpi_y * destination_bottom / 72)) - top);
    return mapping;
}

// A side of 10 needs ceil(3.2) = 4 repeats, giving 40; a side of 40 already suffices and stays 40.
// The outer ceil makes a fractional total whole: 0.3 takes 107 repeats, 32.1, and gives 33. NaN
// fails the first test and gives 0.
int32_t QVWindowsTileSide(double side) {
    if (!(side > 0)) return 0;
    double tile = std::ceil(std::ceil(32 / side) * side);
    return tile > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
                                                      : int32_t(tile);
}
