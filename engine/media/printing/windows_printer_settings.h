// The Windows printer's arithmetic and its settings blob, kept apart from the spooler and GDI
// calls so that every platform builds and tests them: paper sizes in tenths of a millimetre and
// in points, page-setup values in thousandths of an inch, the printable rectangle from a
// device's metrics, the print dialog's page ranges, and the "QDCT" blob holding a driver's
// DEVMODEW ("W32A") and the printer's name ("NMEA").
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/objects/engine_routines.h"
#include "engine/platform/geometry.h"

// Offsets in a DEVMODEW: its leading part ends with dmSize and dmDriverExtra, both 16 bits.
constexpr size_t kQVDevModeSizeOffset = 68;
constexpr size_t kQVDevModeExtraOffset = 70;
constexpr size_t kQVDevModeLeadingSize = 72;

// A paper a printer lists, in tenths of a millimetre.
struct QVWindowsPaperSize {
    int32_t width;
    int32_t length;
};

// One range of the print dialog, as it hands it back.
struct QVWindowsDialogRange {
    uint32_t from;
    uint32_t to;
};

constexpr uint32_t kQVWindowsDialogRangeCapacity = 64;

// (v × 72 + 127) / 254.
int32_t QVWindowsPointsFromTenths(int32_t tenths);
// (v × 254 + 36) / 72, held to the 16 bits a DEVMODEW field has.
int16_t QVWindowsTenthsFromPoints(int32_t points);
// (v × 1000 + 36) / 72 and back as (v × 72 + 500) / 1000.
int32_t QVWindowsThousandthsFromPoints(int32_t points);
int32_t QVWindowsPointsFromThousandths(int32_t thousandths);

// The index of the first listed paper whose size in points is the given one exactly, or -1.
int32_t QVWindowsFindPaper(const QVWindowsPaperSize* papers, size_t count, int32_t width,
                           int32_t height);

// The printable area in points at the device's scale (a scale of 0 is 100); all zero for a
// device that reports no resolution.
QVRectangle QVWindowsDeviceRectangle(int32_t offset_x, int32_t offset_y, int32_t width,
                                     int32_t height, int32_t dpi_x, int32_t dpi_y, int32_t scale);

// The dialog's ranges, each with to ≥ from and to ≠ 0, joined into a fresh sorted list (a
// QVMemoryAllocate block, null for none); at most the array's capacity is read. False, nothing
// handed out, when memory runs out.
[[nodiscard]] bool QVWindowsRangesFromDialog(const QVWindowsDialogRange* ranges, uint32_t count,
                                             QVPageRange*& r_list, uint32_t& r_count);

// The blob of a printer's name (native characters, no terminator) and its DEVMODEW (dmSize +
// dmDriverExtra bytes); false when memory runs out or the records do not fit 32-bit lengths.
[[nodiscard]] bool QVWindowsPrinterSettingsEncode(const std::string& name,
                                                  const std::vector<uint8_t>& device_mode,
                                                  std::vector<uint8_t>& r_blob);
// The name and DEVMODEW a blob holds. False for a blob that is not whole and sound, that lacks
// either record, whose name is empty or holds a NUL, or whose DEVMODEW record is shorter than
// the leading part or than the dmSize + dmDriverExtra bytes that part announces; the DEVMODEW
// handed out is exactly the announced bytes.
[[nodiscard]] bool QVWindowsPrinterSettingsDecode(const void* blob, size_t length,
                                                  std::string& r_name,
                                                  std::vector<uint8_t>& r_device_mode);

// The driver's orientation (1 portrait) and duplex (1 none, 2 long edge, 3 short edge) codes and
// the printer object's (orientation 0 portrait, 2 and 3 landscape; duplex 0 none, 1 short edge,
// 2 long edge).
int32_t QVWindowsOrientationFromDevice(int32_t orientation);
int16_t QVWindowsOrientationToDevice(int32_t orientation);
int32_t QVWindowsDuplexFromDevice(int32_t duplex);
int16_t QVWindowsDuplexToDevice(int32_t duplex);
// The driver's scale in percent, floor(scale × 100), held to its 16 bits.
int16_t QVWindowsScaleToDevice(double scale);

// The dialogs' DEVNAMES block in 16-bit units: four offsets {driver, device 4, output, default
// 0}, the device name, a NUL, "FILE:", a NUL and a final NUL, the driver's offset at the final
// NUL and the output's at "FILE:" for file output, else at the final NUL. False for a name that
// does not fit the block's 16-bit offsets.
[[nodiscard]] bool QVWindowsDevNamesBuild(const std::u16string& device, bool file_output,
                                          std::vector<char16_t>& r_block);
// The device name and whether the output is "FILE:" from a block of the given units; strings
// end at a NUL or at the block's end, and an offset outside the block reads as empty.
void QVWindowsDevNamesRead(const char16_t* block, size_t units, std::u16string& r_device,
                           bool& r_file_output);

// The paper in points a device's settings give: the listed paper (numbers and sizes side by
// side) when the settings name one that is listed, else their width and length in tenths of a
// millimetre; 612 × 792 when both come out 0.
struct QVWindowsPaperPoints {
    int32_t width;
    int32_t height;
};
QVWindowsPaperPoints QVWindowsPaperFromDevice(int32_t width, int32_t length, bool has_paper,
                                              int32_t paper, const int16_t* numbers,
                                              const QVWindowsPaperSize* sizes, size_t count);

// How a card's area reaches its place on the page: the window in card units and the viewport
// in device pixels, less the device's unprintable offsets.
struct QVWindowsCardMapping {
    int32_t window_x, window_y, window_width, window_height;
    int32_t viewport_x, viewport_y, viewport_width, viewport_height;
};
QVWindowsCardMapping QVWindowsMapCard(double source_left, double source_top, double source_right,
                                      double source_bottom, double destination_left,
                                      double destination_top, double destination_right,
                                      double destination_bottom, int32_t dpi_x, int32_t dpi_y,
                                      int32_t offset_x, int32_t offset_y);

// The side of a tile holding the smallest whole number of pattern repeats of the given side
// that reaches 32 units; 0 for a side that is not above 0.
int32_t QVWindowsTileSide(double side);
