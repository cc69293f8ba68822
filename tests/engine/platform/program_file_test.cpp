// The ".project" section of the program's own file: the ELF and PE section tables, what the size
// field says, and the file read through the engine's paths.
#include "engine/platform/neutral/program_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/auto_ref.h"
#include "tests/engine/platform/system_fixture.h"

namespace {

// Writes the low count bytes of value, lowest first, and grows the string with zeros if the field
// ends past it. Put(bytes, 0x3C, 0x80, 4) writes 80 00 00 00.
void Put(std::string& bytes, size_t at, uint64_t value, int count) {
    if (bytes.size() < at + size_t(count)) bytes.resize(at + size_t(count), '\0');
    for (int i = 0; i < count; ++i)
        bytes[at + size_t(i)] = char((value >> (8 * i)) & 0xFF);
}

struct Section {
    const char* name;
    uint32_t type;  // ELF only: 1 bits, 8 no bits
    uint64_t offset;
    uint64_t size;
};

// An ELF file: the header, the section header table at 0x100, the names at 0x80, and whatever
// the sections say about themselves; the file is `length` bytes.
std::string Elf(bool wide, const std::vector<Section>& sections, size_t length = 0x400,
                uint8_t byte_order = 1) {
    // Built at full size and cut to length only at the end, so a short file still has a header
    // that points at the table it lost.
    std::string bytes(0x400, '\0');
    // The literal is split because a hexadecimal escape takes every hex digit that follows, and
    // the E of ELF is one.
    std::memcpy(bytes.data(),
                "\x7f"
                "ELF",
                4);
    bytes[4] = char(wide ? 2 : 1);
    // Only the mark changes with byte_order; the fields are still written lowest byte first.
    bytes[5] = char(byte_order);
    // A section header takes 64 bytes in a 64-bit file and 40 in a 32-bit one, and its offsets and
    // sizes take 8 or 4.
    const size_t entry = wide ? 64 : 40, word = wide ? 8 : 4;
    const size_t table = 0x100, names = 0x80;
    Put(bytes, wide ? 0x28 : 0x20, table, int(word));
    Put(bytes, wide ? 0x3A : 0x2E, entry, 2);
    // Two more than the caller's sections: the empty entry at index 0 and the name table at index
    // 1, which the next field points to.
    Put(bytes, wide ? 0x3C : 0x30, sections.size() + 2, 2);
    Put(bytes, wide ? 0x3E : 0x32, 1, 2);
    // The leading zero byte makes name offset 0 the empty name. ".shstrtab" then starts at 1, a
    // following ".text" at 11 and ".project" after it at 17.
    std::string text(1, '\0');
    text += ".shstrtab";
    text += '\0';
    std::vector<size_t> at;
    for (const Section& section : sections) {
        at.push_back(text.size());
        text += section.name;
        text += '\0';
    }
    // The names have to fit in the 0x80 bytes before the section header table at 0x100, which is
    // written afterwards and would overwrite the rest.
    bytes.replace(names, text.size(), text);
    auto header = [&](size_t index, uint64_t name, uint32_t type, uint64_t offset, uint64_t size) {
        size_t base = table + index * entry;
        Put(bytes, base, name, 4);
        Put(bytes, base + 4, type, 4);
        Put(bytes, base + (wide ? 24 : 16), offset, int(word));
        Put(bytes, base + (wide ? 32 : 20), size, int(word));
    };
    // Type 3 marks a string table; the section names itself through offset 1.
    header(1, 1, 3, names, text.size());
    for (size_t i = 0; i < sections.size(); ++i)
        header(i + 2, at[i], sections[i].type, sections[i].offset, sections[i].size);
    bytes.resize(length);
    return bytes;
}

// A PE file: the MS-DOS stub's pointer, the signature at 0x80, an optional header of 0xF0 bytes
// and the section table after it.
std::string Pe(const std::vector<Section>& sections, size_t length = 0x600) {
    std::string bytes(0x600, '\0');
    bytes[0] = 'M';
    bytes[1] = 'Z';
    Put(bytes, 0x3C, 0x80, 4);
    std::memcpy(bytes.data() + 0x80, "PE\0\0", 4);
    // The section count lies 6 bytes after the signature's start, and the size of the optional
    // header 20 bytes after it.
    Put(bytes, 0x86, sections.size(), 2);
    Put(bytes, 0x94, 0xF0, 2);
    // The 24 bytes are the signature's 4 and the file header's 20, which puts the table at 0x188.
    // A file cut to 0x180 therefore ends before it.
    size_t table = 0x80 + 24 + 0xF0;
    for (size_t i = 0; i < sections.size(); ++i) {
        size_t base = table + i * 40;
        // The name field is 8 bytes and needs no terminator when full, as with ".project". Shorter
        // names are ended by the zeros already there.
        std::memcpy(bytes.data() + base, sections[i].name, std::strlen(sections[i].name));
        Put(bytes, base + 16, sections[i].size, 4);
        Put(bytes, base + 20, sections[i].offset, 4);
    }
    bytes.resize(length);
    return bytes;
}

bool ReadBytes(void* context, uint64_t offset, void* buffer, uint32_t count) {
    auto bytes = static_cast<const std::string*>(context);
    // The offset is compared first so that the subtraction cannot wrap; adding offset and count
    // instead could overflow.
    if (offset > bytes->size() || count > bytes->size() - offset) return false;
    std::memcpy(buffer, bytes->data() + offset, count);
    return true;
}

// Each refused file breaks one thing. A section at 0x3F8 of 16 bytes would end at 0x408 in a file
// of 0x400. With the file cut to 0x120, three headers of 64 bytes from 0x100 would need 0x1C0.
TEST(ProgramFileTest, FindsTheSectionInEitherTable) {
    const Section project{".project", 1, 0x300, 16};
    struct Case {
        const char* what;
        std::string file;
        bool found;
        uint64_t offset, size;
    } cases[] = {
        {"64-bit ELF", Elf(true, {{".text", 1, 0x200, 8}, project}), true, 0x300, 16},
        {"32-bit ELF", Elf(false, {project}), true, 0x300, 16},
        {"PE", Pe({{".text", 0, 0x400, 0x100}, {".project", 0, 0x500, 0x100}}), true, 0x500, 0x100},
        {"a longer name", Elf(true, {{".projects", 1, 0x300, 16}}), false, 0, 0},
        {"a shorter PE name", Pe({{".projec", 0, 0x500, 0x100}}), false, 0, 0},
        {"no bits in the file", Elf(true, {{".project", 8, 0x300, 16}}), false, 0, 0},
        {"past the end", Elf(true, {{".project", 1, 0x3F8, 16}}), false, 0, 0},
        {"empty", Elf(true, {{".project", 1, 0x300, 0}}), false, 0, 0},
        {"big-endian ELF", Elf(true, {project}, 0x400, 2), false, 0, 0},
        {"a table past the end", Elf(true, {project}, 0x120), false, 0, 0},
        {"a PE table past the end", Pe({{".project", 0, 0x500, 0x100}}, 0x180), false, 0, 0},
        {"neither", std::string(0x400, 'x'), false, 0, 0},
        {"too short to tell",
         std::string("\x7f"
                     "EL"),
         false, 0, 0},
    };
    for (const Case& test : cases) {
        QVProgramSection section;
        // The reader's context is a plain void pointer, so the const has to be cast away;
        // ReadBytes does not write through it.
        EXPECT_EQ(QVProgramFindSection(ReadBytes, const_cast<std::string*>(&test.file),
                                       test.file.size(), ".project", section),
                  test.found)
            << test.what;
        if (!test.found) continue;
        EXPECT_EQ(section.offset, test.offset) << test.what;
        EXPECT_EQ(section.size, test.size) << test.what;
    }
}

// The section begins with a signed 4-byte size. Zero means no project, a negative value the
// separate file, and 4 up to the section's 64 bytes a project inside. A size of 20 leaves 16 bytes
// from 0x1004, just after the field.
TEST(ProgramFileTest, TheSizeFieldSaysWhereTheProjectIs) {
    const QVProgramSection section{0x1000, 64};
    struct Case {
        int32_t size;
        QVProjectSource source;
        uint64_t offset, length;
    } cases[] = {
        {0, kQVProjectNone, 0, 0},
        {-1, kQVProjectDatFile, 0, 0},
        {INT32_MIN, kQVProjectDatFile, 0, 0},
        {4, kQVProjectInSection, 0x1004, 0},  // the size counts itself
        {20, kQVProjectInSection, 0x1004, 16},
        {64, kQVProjectInSection, 0x1004, 60},
        // Sizes that would read outside the section.
        {3, kQVProjectUnreadable, 0, 0},
        {65, kQVProjectUnreadable, 0, 0},
        {INT32_MAX, kQVProjectUnreadable, 0, 0},
    };
    for (const Case& test : cases) {
        uint8_t field[4];
        // Shifting the unsigned value keeps negative sizes well defined: -1 becomes four bytes of
        // 0xFF.
        for (int i = 0; i < 4; ++i)
            field[i] = uint8_t(uint32_t(test.size) >> (8 * i));
        QVProjectLocation location = QVProjectLocationFromSection(section, field);
        EXPECT_EQ(location.source, test.source) << test.size;
        EXPECT_EQ(location.offset, test.offset) << test.size;
        EXPECT_EQ(location.length, test.length) << test.size;
    }
}

class ProgramFileOnDiskTest : public SystemTest {};

TEST_F(ProgramFileOnDiskTest, ReadsTheProgramFile) {
    struct Case {
        const char* what;
        std::string file;
        int32_t size;
        QVProjectSource source;
    } cases[] = {
        {"built", Elf(true, {{".project", 1, 0x300, 16}}), 0, kQVProjectNone},
        {"beside", Elf(true, {{".project", 1, 0x300, 16}}), -1, kQVProjectDatFile},
        {"inside", Pe({{".project", 0, 0x500, 0x100}}), 0x40, kQVProjectInSection},
        {"no section", Elf(true, {}), 0, kQVProjectUnreadable},
        {"a section too short for the size", Elf(true, {{".project", 1, 0x300, 3}}), 0,
         kQVProjectUnreadable},
    };
    for (const Case& test : cases) {
        std::string file = test.file;
        // Must match the section offsets in the rows above: 0x500 for the PE file, known by its
        // first letter, and 0x300 for the ELF ones.
        uint64_t offset = file[0] == 'M' ? 0x500 : 0x300;
        for (int i = 0; i < 4; ++i)
            file[offset + uint64_t(i)] = char(uint32_t(test.size) >> (8 * i));
        WriteFile("program", file);
        QVAutoStringRef path(Str("program"));
        QVProjectLocation location;
        // Locating succeeds for any program file that can be read, even when its section is
        // missing or too short; that shows only in the source. False is left for a file that is
        // not there, as tested at the end.
        ASSERT_TRUE(QVProjectLocate(path, location)) << test.what;
        EXPECT_EQ(location.source, test.source) << test.what;
        // The size 0x40 counts its own 4 bytes, so the project is the 60 bytes from 0x504.
        if (test.source == kQVProjectInSection) {
            EXPECT_EQ(location.offset, offset + 4);
            EXPECT_EQ(location.length, uint64_t(test.size) - 4);
        }
    }
    QVAutoStringRef missing(Str("missing"));
    QVProjectLocation location;
    EXPECT_FALSE(QVProjectLocate(missing, location));
}

}  // namespace
