// The embedded project as the program's own file holds it: the ".project" section of its
// section table (ELF section headers, or the PE section table), whose first four bytes are a
// little-endian signed size that counts itself. The file is read, never the loaded image, so the
// section need not be loaded and may be replaced at any size after the program is built.
#pragma once

#include <cstdint>

#include "foundation/value.h"

// Reads exactly count bytes at the offset; false when the file does not hold them.
typedef bool (*QVProgramFileReader)(void* context, uint64_t offset, void* buffer, uint32_t count);

// Where a section's bytes lie in the file.
struct QVProgramSection {
    uint64_t offset = 0;
    uint64_t size = 0;
};

enum QVProjectSource : uint8_t {
    // The size is 0: the program as built, "no stackfile to run".
    kQVProjectNone = 0,
    // The bytes after the size field in the program file: offset and length.
    kQVProjectInSection = 1,
    // A negative size: the file named by the program path with ".dat" appended.
    kQVProjectDatFile = 2,
    // No readable section, or a size below 4 or beyond the section: the project is corrupt.
    kQVProjectUnreadable = 3,
};

struct QVProjectLocation {
    QVProjectSource source = kQVProjectNone;
    uint64_t offset = 0;
    uint64_t length = 0;
};

extern "C" {

// The section of that name in an ELF (32- or 64-bit, little-endian) or PE file of the length;
// false when the file is neither, has no such section, or the section lies outside the file or
// holds no bytes of its own.
[[nodiscard]] bool QVProgramFindSection(QVProgramFileReader read, void* context,
                                        uint64_t file_length, const char* name,
                                        QVProgramSection& r_section);
// Where the project of the program file at the path is. False only when the file cannot be
// opened; a file without the section answers kQVProjectUnreadable.
[[nodiscard]] bool QVProjectLocate(QVStringRef program_path, QVProjectLocation& r_location);
// The same decision over a section already found, given its first four bytes.
QVProjectLocation QVProjectLocationFromSection(const QVProgramSection& section,
                                               const uint8_t size_field[4]);

}  // extern "C"
