// Finding the ".project" section in the program's own file.
#include "engine/platform/neutral/program_file.h"

#include <cstring>

#include "engine/platform/io_handle.h"
#include "engine/platform/system.h"
#include "foundation/error.h"

namespace {

constexpr uint32_t kElfSectionNoBits = 8;
// More section headers than any linker writes: a larger count is a corrupt file.
constexpr uint32_t kMaximumSections = 65536;

uint64_t Little(const uint8_t* bytes, uint32_t count) {
    uint64_t value = 0;
    for (uint32_t i = count; i > 0; --i)
        value = (value << 8) | bytes[i - 1];
    return value;
}

struct Image {
    QVProgramFileReader read;
    void* context;
    uint64_t length;

    bool Read(uint64_t offset, void* buffer, uint32_t count) const {
        return offset <= length && count <= length - offset && read(context, offset, buffer, count);
    }
    bool Number(uint64_t offset, uint32_t count, uint64_t& r_value) const {
        uint8_t bytes[8];
        if (!Read(offset, bytes, count)) return false;
        r_value = Little(bytes, count);
        return true;
    }
    bool Holds(uint64_t offset, uint64_t size) const {
        return offset <= length && size <= length - offset;
    }
};

bool Found(const Image& image, uint64_t offset, uint64_t size, QVProgramSection& r_section) {
    if (size == 0 || !image.Holds(offset, size)) return false;
    r_section.offset = offset;
    r_section.size = size;
    return true;
}

// ELF: the section header table and the names in the section the header names.
bool FindElf(const Image& image, bool wide, const char* name, QVProgramSection& r_section) {
    const uint32_t word = wide ? 8 : 4;
    uint64_t table, entry_size, count, names_index;
    if (!image.Number(wide ? 0x28 : 0x20, word, table) ||
        !image.Number(wide ? 0x3A : 0x2E, 2, entry_size) ||
        !image.Number(wide ? 0x3C : 0x30, 2, count) ||
        !image.Number(wide ? 0x3E : 0x32, 2, names_index))
        return false;
    const uint64_t minimum_entry = wide ? 64 : 40;
    if (table == 0 || entry_size < minimum_entry) return false;
    // Offsets within an entry: type, file offset, size, link.
    const uint64_t at_type = 4, at_offset = wide ? 24 : 16, at_size = wide ? 32 : 20,
                   at_link = wide ? 40 : 24;
    // Extended numbering: the first entry holds the count and the names' index.
    if (count == 0 && !image.Number(table + at_size, word, count)) return false;
    if (names_index == 0xFFFF && !image.Number(table + at_link, 4, names_index)) return false;
    if (count > kMaximumSections || names_index >= count || !image.Holds(table, count * entry_size))
        return false;
    uint64_t names_offset, names_size;
    if (!image.Number(table + names_index * entry_size + at_offset, word, names_offset) ||
        !image.Number(table + names_index * entry_size + at_size, word, names_size) ||
        !image.Holds(names_offset, names_size))
        return false;
    const size_t name_length = std::strlen(name);
    for (uint64_t index = 1; index < count; ++index) {
        uint64_t entry = table + index * entry_size, name_at;
        if (!image.Number(entry, 4, name_at)) return false;
        if (name_at >= names_size || names_size - name_at < name_length + 1) continue;
        char text[64];
        if (name_length + 1 > sizeof text ||
            !image.Read(names_offset + name_at, text, uint32_t(name_length + 1)))
            return false;
        if (std::memcmp(text, name, name_length + 1) != 0) continue;
        uint64_t type, offset, size;
        if (!image.Number(entry + at_type, 4, type) ||
            !image.Number(entry + at_offset, word, offset) ||
            !image.Number(entry + at_size, word, size))
            return false;
        return type != kElfSectionNoBits && Found(image, offset, size, r_section);
    }
    return false;
}

// PE: the section table after the COFF header and the optional header. Names of at most eight
// characters are kept in the entry itself.
bool FindPe(const Image& image, const char* name, QVProgramSection& r_section) {
    uint64_t header;
    uint8_t signature[4];
    if (!image.Number(0x3C, 4, header) || !image.Read(header, signature, 4) ||
        std::memcmp(signature, "PE\0\0", 4) != 0)
        return false;
    uint64_t count, optional_size;
    if (!image.Number(header + 6, 2, count) || !image.Number(header + 20, 2, optional_size))
        return false;
    const size_t name_length = std::strlen(name);
    if (name_length > 8) return false;
    uint64_t table = header + 24 + optional_size;
    for (uint64_t index = 0; index < count; ++index) {
        uint8_t entry[40];
        if (!image.Read(table + index * 40, entry, sizeof entry)) return false;
        if (std::memcmp(entry, name, name_length) != 0 ||
            (name_length < 8 && entry[name_length] != 0))
            continue;
        return Found(image, Little(entry + 20, 4), Little(entry + 16, 4), r_section);
    }
    return false;
}

bool ReadHandle(void* context, uint64_t offset, void* buffer, uint32_t count) {
    auto handle = static_cast<QVIOHandle*>(context);
    return QVIOSeekSet(int64_t(offset), handle) == kQVIOStatusOk &&
           QVIOReadExact(buffer, count, handle) == kQVIOStatusOk;
}

}  // namespace

extern "C" {

bool QVProgramFindSection(QVProgramFileReader read, void* context, uint64_t file_length,
                          const char* name, QVProgramSection& r_section) {
    Image image{read, context, file_length};
    uint8_t magic[6];
    if (!image.Read(0, magic, sizeof magic)) return false;
    if (std::memcmp(magic,
                    "\x7f"
                    "ELF",
                    4) == 0)
        return (magic[4] == 1 || magic[4] == 2) && magic[5] == 1 &&
               FindElf(image, magic[4] == 2, name, r_section);
    if (magic[0] == 'M' && magic[1] == 'Z') return FindPe(image, name, r_section);
    return false;
}

QVProjectLocation QVProjectLocationFromSection(const QVProgramSection& section,
                                               const uint8_t size_field[4]) {
    QVProjectLocation location;
    auto size = int32_t(uint32_t(Little(size_field, 4)));
    if (size == 0) return location;
    if (size < 0) {
        location.source = kQVProjectDatFile;
        return location;
    }
    // The size counts itself; a size the section cannot hold would read past it.
    if (size < 4 || uint64_t(size) > section.size) {
        location.source = kQVProjectUnreadable;
        return location;
    }
    location.source = kQVProjectInSection;
    location.offset = section.offset + 4;
    location.length = uint64_t(size) - 4;
    return location;
}

bool QVProjectLocate(QVStringRef program_path, QVProjectLocation& r_location) {
    QVIOHandle* handle = QVIOOpenFile(program_path, kQVOpenModeRead, false, false, 0);
    if (handle == nullptr) {
        QVErrorReset();
        return false;
    }
    QVProjectLocation location;
    location.source = kQVProjectUnreadable;
    QVProgramSection section;
    uint8_t size_field[4];
    if (QVProgramFindSection(ReadHandle, handle, QVIOGetLength(handle), ".project", section) &&
        section.size >= 4 && ReadHandle(handle, section.offset, size_field, 4))
        location = QVProjectLocationFromSection(section, size_field);
    QVIOClose(handle);
    QVErrorReset();
    r_location = location;
    return true;
}

}  // extern "C"
