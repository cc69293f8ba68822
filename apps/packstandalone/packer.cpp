/*
 * Builds a project payload from stacks, externals, modules, a start-up script and mappings, then
 * has objcopy place it in the ".project" section of a copied runtime image. PackStandalone drives
 * the whole: ProjectBuilder assembles the payload in memory, SectionCommand chooses the tool's
 * arguments from the image's format, and RunTool executes them on temporary files beside the
 * output. The results are renamed into place as the last step, so earlier failures leave the
 * output path alone. Helpers report failure by returning false, and those that take r_error also
 * fill in the message shown to the user.
 */
#include "apps/packstandalone/packer.h"

#include <cstdint>
#include <cstring>

#include "apps/common/engine_session.h"
#include "apps/common/script_file.h"
#include "engine/platform/io_handle.h"
#include "engine/platform/neutral/program_file.h"
#include "engine/platform/run_program.h"
#include "engine/platform/system.h"
#include "engine/stacks/payload_writer.h"
#include "engine/stacks/script_only.h"
#include "engine/stacks/stack.h"
#include "engine/stacks/stack_file.h"
#include "foundation/error.h"
#include "foundation/string_convert.h"
#include "foundation/system/system.h"

namespace {

// The section types the packer writes.
enum : uint32_t {
    kEpilogue = 0,
    kPrologue = 1,
    kMainStack = 3,
    kMainScriptOnlyStack = 4,
    kExternalReference = 5,
    kModule = 6,
    kAuxiliaryStack = 7,
    kAuxiliaryScriptOnlyStack = 8,
    kStartupScript = 10,
    kLibraryMapping = 12,
};

// Exactly eight characters, which fills the name field of a PE section entry with no terminator.
// FindPeRoom relies on that length when it compares eight raw bytes.
constexpr const char* kSectionName = ".project";

bool EngineString(const std::string& text, QVAutoStringRef& r_string) {
    return CreateUtf8String(text.c_str(), r_string);
}

// ---- What goes into the project ---------------------------------------------------------------

enum class StackKind { kNone, kBinary, kScriptOnly };

// Tries the binary header first and the script-only parser second. Input that neither accepts is
// kNone, which AddStack turns into an error.
StackKind KindOfStack(const std::string& bytes) {
    QVIOHandle* handle = QVIOCreateMemoryReader(bytes.data(), bytes.size());
    if (handle == nullptr) return StackKind::kNone;
    uint32_t version = 0;
    bool binary = QVStackFileCheckHeader(handle, version) == kQVIOStatusOk;
    QVIOClose(handle);
    if (binary) return StackKind::kBinary;
    // The standalone reads a script-only body as text whose header line the parser must find.
    QVAutoStringRef text;
    QVStack* stack = nullptr;
    // The size test comes first because the length is narrowed to 32 bits in the next call; a
    // longer body would otherwise be checked only in part.
    if (bytes.size() > 0xFFFFFFFFu ||
        !QVScriptOnlyTextFromBytes(bytes.data(), uint32_t(bytes.size()), text.Out()) ||
        QVScriptOnlyStackParseText(text, stack) != 0 || stack == nullptr)
        return StackKind::kNone;
    // The parsed stack serves only to prove that the text parses. The section later receives the
    // original bytes, not this object.
    delete stack;
    return StackKind::kScriptOnly;
}

// The text in the native encoding, zero-terminated as the reader's strings are.
bool NativeText(QVStringRef text, std::string& r_bytes) {
    char* bytes = nullptr;
    uint32_t count = 0;
    if (!QVStringConvertToNative(text, bytes, count)) return false;
    r_bytes.assign(bytes, count);
    // The terminator is part of the string's size, so it is counted in the section length: "abc"
    // becomes a body of four bytes.
    r_bytes.push_back('\0');
    // The converter hands over its buffer, so it is freed here once the bytes have been copied.
    QVMemoryDeallocate(bytes);
    return true;
}

bool NativeTextOfUtf8(const std::string& utf8, std::string& r_bytes) {
    QVAutoStringRef text;
    return EngineString(utf8, text) && NativeText(text, r_bytes);
}

// Owns the payload writer from Build until destruction, which is why copying is disabled: two
// builders would destroy the same writer.
class ProjectBuilder {
public:
    ProjectBuilder() = default;
    ProjectBuilder(const ProjectBuilder&) = delete;
    ProjectBuilder& operator=(const ProjectBuilder&) = delete;
    ~ProjectBuilder() { QVPayloadWriterDestroy(writer_); }

    // Writes the sections in a fixed order, with the prologue first and the epilogue last, and
    // stops at the first failure with r_error set. The payload is complete only when this returns
    // true, because Finish is the last call.
    bool Build(const PackOptions& options, std::string& r_error) {
        if (!QVPayloadWriterCreate(writer_)) return OutOfMemory(r_error);
        const uint8_t prologue[8] = {};
        if (!Add(kPrologue, prologue, sizeof prologue, r_error) ||
            !AddStack(options.main_stack, kMainStack, kMainScriptOnlyStack, r_error))
            return false;
        for (const std::string& stack : options.auxiliary_stacks)
            if (!AddStack(stack, kAuxiliaryStack, kAuxiliaryScriptOnlyStack, r_error)) return false;
        for (const std::string& name : options.externals)
            if (!AddText(kExternalReference, name, r_error)) return false;
        for (const std::string& module : options.modules) {
            std::string bytes;
            if (!ReadInput(module, bytes, r_error) || !Add(kModule, bytes, r_error)) return false;
        }
        if (!options.startup.empty() && !AddStartupScript(options.startup, r_error)) return false;
        for (const std::string& mapping : options.mappings) {
            // Only the presence of a colon is checked, so "NAME:" and ":VALUE" both pass; the text
            // is stored unsplit.
            if (mapping.find(':') == std::string::npos) {
                r_error = "a mapping is NAME:VALUE: " + mapping;
                return false;
            }
            if (!AddText(kLibraryMapping, mapping, r_error)) return false;
        }
        // The checksum is added after the content sections and before the epilogue. Moving a
        // content section below this line would change what precedes the checksum.
        if (!writer_->AddChecksum() || !Add(kEpilogue, nullptr, 0, r_error) || !writer_->Finish())
            return OutOfMemory(r_error);
        return true;
    }

    // The pointer belongs to the writer, so the builder must outlive its use. Call this after a
    // successful Build; before that writer_ is still null.
    const uint8_t* GetPayload() const { return writer_->GetPayload(); }
    uint32_t GetPayloadLength() const { return writer_->GetPayloadLength(); }

private:
    static bool OutOfMemory(std::string& r_error) {
        r_error = "the project is too large for memory";
        return false;
    }

    static bool ReadInput(const std::string& path, std::string& r_bytes, std::string& r_error) {
        // The limit keeps the length within 32 bits, so the narrowing in Add loses nothing for
        // bodies read here.
        if (ReadFileBytes(path.c_str(), r_bytes) && r_bytes.size() <= 0x7FFFFFF0u) return true;
        r_error = "cannot read " + path;
        return false;
    }

    bool Add(uint32_t type, const void* body, size_t length, std::string& r_error) {
        // OutOfMemory returns false, so a refused section sets the message and makes the whole
        // expression false. AddText uses the same idiom.
        return writer_->AddSection(type, body, uint32_t(length)) || OutOfMemory(r_error);
    }
    bool Add(uint32_t type, const std::string& body, std::string& r_error) {
        return Add(type, body.data(), body.size(), r_error);
    }

    bool AddText(uint32_t type, const std::string& utf8, std::string& r_error) {
        std::string native;
        return (NativeTextOfUtf8(utf8, native) || OutOfMemory(r_error)) &&
               Add(type, native, r_error);
    }

    // Lets the content, not the file's name, pick the section type. A main stack becomes type 3
    // when binary and 4 when script-only; an auxiliary one becomes 7 or 8.
    bool AddStack(const std::string& path, uint32_t binary_type, uint32_t script_only_type,
                  std::string& r_error) {
        std::string bytes;
        if (!ReadInput(path, bytes, r_error)) return false;
        StackKind kind = KindOfStack(bytes);
        if (kind == StackKind::kNone) {
            r_error = "not a stack: " + path;
            return false;
        }
        return Add(kind == StackKind::kBinary ? binary_type : script_only_type, bytes, r_error);
    }

    // The start-up script is read as the developer programs read a script file.
    bool AddStartupScript(const std::string& path, std::string& r_error) {
        // ReadScriptFile yields UTF-16 units, which are made into an engine string and then
        // converted to zero-terminated native text, the same form as the other text sections.
        std::u16string units;
        if (!ReadScriptFile(path.c_str(), units)) {
            r_error = "cannot read " + path;
            return false;
        }
        QVAutoStringRef text;
        std::string native;
        if (!QVStringCreateWithChars(units.data(), units.size(), text.Out()) ||
            !NativeText(text, native))
            return OutOfMemory(r_error);
        return Add(kStartupScript, native, r_error);
    }

    QVPayloadWriter* writer_ = nullptr;
};

// ---- The runtime ------------------------------------------------------------------------------

uint32_t Little(const std::string& bytes, size_t at, uint32_t size) {
    uint64_t value = 0;
    // Bytes past the end of the input count as zero instead of being read, so a truncated image
    // gives small values that the callers' checks can reject. The bytes 34 12 read with size 2
    // give 0x1234.
    for (uint32_t i = 0; i < size && at + i < bytes.size(); ++i)
        value |= uint64_t(uint8_t(bytes[at + i])) << (8 * i);
    return uint32_t(value);
}

uint64_t Little64(const std::string& bytes, size_t at) {
    return uint64_t(Little(bytes, at, 4)) | uint64_t(Little(bytes, at + 4, 4)) << 32;
}

bool ReadRuntime(void* context, uint64_t offset, void* buffer, uint32_t count) {
    auto bytes = static_cast<const std::string*>(context);
    // The offset is tested first so that the subtraction cannot wrap. With 100 bytes, offset 90
    // and count 20, the remaining 10 are too few and the read is refused.
    if (offset > bytes->size() || bytes->size() - offset < count) return false;
    std::memcpy(buffer, bytes->data() + offset, count);
    return true;
}

// Where a PE image has room for the project: the project's own place while the bytes fit
// below the next section's address, else a new place after the image's last section.
struct PeRoom {
    // True when the new content fits where the section already lies; address is then not used by
    // SectionCommand.
    bool in_place = false;
    // An absolute virtual address, with the image base already added, as --change-section-address
    // expects.
    uint64_t address = 0;
    // Where the section's entry lies in the section table.
    uint64_t entry = 0;
};

bool FindPeRoom(const std::string& image, uint64_t project_size, PeRoom& r_room) {
    // The field at 0x3C holds the offset of the PE header. The section count, the optional
    // header's size and the section table are all located from it.
    uint32_t header = Little(image, 0x3C, 4);
    uint32_t count = Little(image, header + 6, 2);
    uint32_t optional_size = Little(image, header + 20, 2);
    size_t optional = header + 24;
    uint32_t magic = Little(image, optional, 2);
    // 0x10B marks a 32-bit image and 0x20B a 64-bit one. They differ below in the place and width
    // of the image base, while the section alignment is at offset 32 in both.
    if (magic != 0x10B && magic != 0x20B) return false;
    uint64_t base =
        magic == 0x20B ? Little64(image, optional + 24) : Little(image, optional + 28, 4);
    uint64_t alignment = Little(image, optional + 32, 4);
    // The alignment is a divisor further down, so zero must be refused here.
    if (alignment == 0) return false;
    size_t table = optional + optional_size;
    // Each table entry takes 40 bytes. Checking the whole table now keeps the memcmp in is_project
    // inside the image.
    if (table + uint64_t(count) * 40 > image.size()) return false;
    auto is_project = [&](uint32_t index) {
        return std::memcmp(image.data() + table + index * 40, kSectionName, 8) == 0;
    };
    uint32_t project = 0;
    while (project < count && !is_project(project))
        ++project;
    if (project == count) return false;
    r_room.entry = table + project * 40;
    uint64_t project_start = Little(image, r_room.entry + 12, 4);
    uint64_t next_start = UINT64_MAX, end = 0;
    // Looks at every section but the project's own: end becomes the highest virtual end,
    // next_start the lowest address above the project. The table need not be sorted for this.
    for (uint32_t index = 0; index < count; ++index) {
        if (index == project) continue;
        uint64_t start = Little(image, table + index * 40 + 12, 4);
        end = std::max(end, start + Little(image, table + index * 40 + 8, 4));
        if (start > project_start) next_start = std::min(next_start, start);
    }
    // With the project at 0x4000 and the next section at 0x6000, up to 0x2000 bytes fit in place.
    // When no section follows, next_start keeps its initial value and the section is placed anew.
    r_room.in_place = next_start != UINT64_MAX && project_size <= next_start - project_start;
    // Rounds the end up to the section alignment. With end 0x5234, alignment 0x1000 and base
    // 0x140000000, the address is 0x140006000; an end already on a boundary stays there.
    r_room.address = base + (end + alignment - 1) / alignment * alignment;
    return true;
}

// A path as an argument of a tool: never one that the tool could take for an option.
std::string AsOperand(const std::string& path) {
    // A path "-out" becomes "./-out", which names the same file.
    return !path.empty() && path[0] == '-' ? "./" + path : path;
}

// The objcopy command that puts the section file into the program.
// A PE section replaced in place keeps the virtual size it had; r_grown says it must be given
// the new one.
bool SectionCommand(const std::string& image, const std::string& section_file,
                    uint64_t section_size, const std::string& program,
                    std::vector<std::string>& r_command, bool& r_grown, std::string& r_error) {
    r_grown = false;
    QVProgramSection section;
    // The const_cast only satisfies the callback's untyped context; ReadRuntime casts it back to
    // const and just copies from it.
    if (!QVProgramFindSection(ReadRuntime, const_cast<std::string*>(&image), image.size(),
                              kSectionName, section)) {
        r_error = "no .project section in the runtime";
        return false;
    }
    std::string update = std::string(kSectionName) + "=" + section_file;
    const std::string operand = AsOperand(program);
    // The literal is split because E is a hexadecimal digit: joined up, the escape would take it
    // in as part of its number.
    if (image.compare(0, 4,
                      "\x7f"
                      "ELF") == 0) {
        r_command = {"objcopy", "--update-section", update, operand};
        return true;
    }
    PeRoom room;
    if (!FindPeRoom(image, section_size, room)) {
        r_error = "the runtime's section table cannot be read";
        return false;
    }
    const std::string tool = "x86_64-w64-mingw32-objcopy";
    if (room.in_place) {
        r_command = {tool, "--update-section", update, operand};
        // Tells PackStandalone to call SetPeVirtualSize once the tool has run.
        r_grown = true;
        return true;
    }
    char address[32];
    std::snprintf(address, sizeof address, "0x%llx", static_cast<unsigned long long>(room.address));
    // The section is removed and added again in one run, so its flags and address have to be given
    // afresh.
    r_command = {tool,
                 "--remove-section",
                 kSectionName,
                 "--add-section",
                 update,
                 "--set-section-flags",
                 std::string(kSectionName) + "=contents,alloc,load,readonly,data",
                 "--change-section-address",
                 std::string(kSectionName) + "=" + address,
                 operand};
    return true;
}

// The virtual size of the program's ".project" section becomes the size of its content, so
// that the image describes the section as it now is.
bool SetPeVirtualSize(const std::string& path, uint32_t size) {
    std::string image;
    PeRoom room;
    // The image is read again because objcopy has rewritten the file, so the entry's offset must
    // come from the new section table. The in-place test is repeated with the same size.
    if (!ReadFileBytes(path.c_str(), image) || !FindPeRoom(image, size, room) || !room.in_place)
        return false;
    QVAutoStringRef engine_path;
    if (!EngineString(path, engine_path)) return false;
    QVIOHandle* file = QVIOOpenFile(engine_path, kQVOpenModeUpdate, false, false, 0);
    if (file == nullptr) return false;
    uint8_t bytes[4] = {uint8_t(size), uint8_t(size >> 8), uint8_t(size >> 16),
                        uint8_t(size >> 24)};
    // The virtual size is the four-byte little-endian field at offset 8 of the section's entry,
    // the one FindPeRoom reads. The flush is checked so that a late write error is not missed.
    bool written = QVIOWriteAt(bytes, 4, room.entry + 8, file) == kQVIOStatusOk &&
                   QVIOFlush(file) == kQVIOStatusOk;
    QVIOClose(file);
    return written;
}

// The standalone beside this program.
bool DefaultRuntime(std::string& r_path) {
    QVSLibraryRef program = nullptr;
    QVAutoStringRef path;
    // The address of a function in this program identifies the loaded module, whose path then
    // gives the directory to look in.
    if (!QVSLibraryCreateWithAddress(reinterpret_cast<const void*>(&DefaultRuntime), program))
        return false;
    bool copied = QVSLibraryCopyNativePath(program, path.Out());
    QVValueRelease(program);
    std::string text;
    if (!copied || (text = Utf8(path)).empty()) return false;
    // Keeps everything up to the last separator of either kind: "/opt/app/packer" gives
    // "/opt/app/standalone". Without a separator the bare name remains.
    size_t slash = text.find_last_of("/\\");
    r_path =
        (slash == std::string::npos ? std::string() : text.substr(0, slash + 1)) + "standalone";
#if defined(_WIN32)
    r_path += ".exe";
#endif
    return true;
}

// ---- Files --------------------------------------------------------------------------------------

bool WriteWhole(const std::string& path, const void* bytes, size_t count) {
    QVAutoStringRef engine_path;
    if (!EngineString(path, engine_path)) return false;
    QVIOHandle* file = QVIOOpenFile(engine_path, kQVOpenModeWrite, false, false, 0);
    if (file == nullptr) return false;
    bool written = true;
    for (size_t done = 0; written && done < count;) {
        // The write call takes a 32-bit count, so large content goes out in pieces of at most 1
        // GiB; 2.5 GiB takes three writes. Empty content skips the loop and still creates the
        // file.
        uint32_t part = uint32_t(std::min<size_t>(count - done, 1u << 30));
        written =
            QVIOWrite(static_cast<const uint8_t*>(bytes) + done, 1, part, file) == kQVIOStatusOk;
        done += part;
    }
    written = written && QVIOFlush(file) == kQVIOStatusOk;
    QVIOClose(file);
    return written;
}

bool Rename(const std::string& from, const std::string& to) {
    QVAutoStringRef old_path, new_path;
    if (!EngineString(from, old_path) || !EngineString(to, new_path)) return false;
    bool renamed = QVFileRename(old_path, new_path);
    // Failure is reported by the return value alone, so a pending engine error is cleared here.
    // Delete does the same.
    QVErrorReset();
    return renamed;
}

void Delete(const std::string& path) {
    QVAutoStringRef engine_path;
    if (EngineString(path, engine_path) && QVPathExists(engine_path, true))
        (void)QVFileDelete(engine_path);  // best effort: nothing to delete is fine
    QVErrorReset();
}

// The files made beside the output, deleted unless they were moved into place.
class TemporaryFiles {
public:
    explicit TemporaryFiles(const std::string& output) {
        char suffix[32];
        // The process id keeps two packers with the same output from sharing temporary files. For
        // process 42 and output "app", the program is "app.packing-42".
        std::snprintf(suffix, sizeof suffix, ".packing-%u",
                      unsigned(gQVSystem != nullptr ? gQVSystem->GetProcessId() : 0));
        program = output + suffix;
        section = output + suffix + ".section";
        dat = output + suffix + ".dat";
    }
    TemporaryFiles(const TemporaryFiles&) = delete;
    TemporaryFiles& operator=(const TemporaryFiles&) = delete;
    ~TemporaryFiles() {
        // A file already renamed into place no longer exists under its temporary name, so Delete
        // finds nothing and the finished output stays.
        for (const std::string* path : {&program, &section, &dat})
            Delete(*path);
    }

    std::string program, section, dat;
};

// Skips leading line breaks, so "\r\nbad file\nmore" gives "bad file". Text with nothing but line
// breaks gives an empty string, for which RunTool reports the exit status instead.
std::string FirstLine(const std::string& text) {
    size_t start = text.find_first_not_of("\r\n");
    if (start == std::string::npos) return std::string();
    size_t end = text.find_first_of("\r\n", start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Separates a tool that could not be started from one that ran and failed. In the second case the
// first line of its output becomes the error.
bool RunTool(const std::vector<std::string>& command, std::string& r_error) {
    QVProgramRun run;
    if (!QVRunProgram(command, run)) {
        r_error = "cannot run " + command[0] + ": " + run.failure;
        return false;
    }
    if (run.exit_status == 0) return true;
    std::string said = FirstLine(run.output);
    r_error =
        said.empty() ? command[0] + " failed with status " + std::to_string(run.exit_status) : said;
    return false;
}

}  // namespace

bool PackStandalone(const PackOptions& options, std::string& r_error) {
    ProjectBuilder project;
    if (!project.Build(options, r_error)) return false;
    std::string runtime = options.runtime;
    if (runtime.empty() && !DefaultRuntime(runtime)) {
        r_error = "cannot find the standalone beside this program";
        return false;
    }
    std::string image;
    if (!ReadFileBytes(runtime.c_str(), image)) {
        r_error = "cannot read " + runtime;
        return false;
    }
    // The section's size field counts itself; a negative one sends the standalone to OUTPUT.dat.
    uint32_t payload_length = project.GetPayloadLength();
    std::string section(4, '\0');
    // The length includes these four bytes: a payload of 100 gives 104, stored as 68 00 00 00.
    // With the dat option, -1 is stored as FF FF FF FF.
    int32_t size = options.dat ? -1 : int32_t(payload_length + 4);
    for (int i = 0; i < 4; ++i)
        section[i] = char(uint32_t(size) >> (8 * i));
    // With the dat option the section is 16 bytes, the size field and 12 zeros, and the payload
    // goes to its own file.
    if (options.dat)
        section.append(12, '\0');
    else
        section.append(reinterpret_cast<const char*>(project.GetPayload()), payload_length);

    // Declared before the first write, so each return below removes whatever temporary files are
    // left.
    TemporaryFiles files(options.output);
    std::vector<std::string> command;
    bool grown = false;
    const std::string cannot_write = "cannot write " + options.output;
    // The command is worked out before anything is written, so an unsuitable runtime is refused
    // without touching the disk.
    if (!SectionCommand(image, files.section, section.size(), files.program, command, grown,
                        r_error))
        return false;
    if (!WriteWhole(files.program, image.data(), image.size()) ||
        !WriteWhole(files.section, section.data(), section.size()) ||
        (options.dat && !WriteWhole(files.dat, project.GetPayload(), payload_length))) {
        r_error = cannot_write;
        return false;
    }
    if (!RunTool(command, r_error)) return false;
    // This must follow the tool, which would otherwise work on a header already patched for
    // content not yet in the file.
    if (grown && !SetPeVirtualSize(files.program, uint32_t(section.size()))) {
        r_error = cannot_write;
        return false;
    }
    QVAutoStringRef program_path;
    if (!EngineString(files.program, program_path) ||
        !QVFileChangePermissions(program_path, 0755)) {
        QVErrorReset();
        r_error = cannot_write;
        return false;
    }
    // Memory that ran out on the way may have cost something the checks did not see.
    if (QVMemoryExhaustionCount() != 0) {
        r_error = "out of memory";
        return false;
    }
    const std::string dat_output = options.output + ".dat";
    // The data file moves first and the program last, so a failure here leaves any existing
    // program at the output path as it was.
    if (options.dat && !Rename(files.dat, dat_output)) {
        r_error = "cannot write " + dat_output;
        return false;
    }
    if (!Rename(files.program, options.output)) {
        // Without its program the data file is of no use, so it is taken away again.
        if (options.dat) Delete(dat_output);
        r_error = cannot_write;
        return false;
    }
    return true;
}
