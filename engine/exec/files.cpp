// The registries of open files and processes, and the readers and writers of the read, write,
// seek, close and kill commands.
#include "engine/exec/files.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "engine/exec/strings.h"
#include "engine/platform/open_processes.h"
#include "engine/platform/system.h"
#include "engine/script/exec_context.h"
#include "engine/script/security.h"
#include "engine/script/statement.h"
#include "foundation/auto_ref.h"
#include "foundation/codepage.h"
#include "foundation/list.h"
#include "foundation/string_convert.h"
#include "foundation/string_index.h"
#include "foundation/unicode.h"

namespace {

// Thrown only by QVExecFileEncodingFromName: the first when the name is no known text encoding,
// the second when the encoding is known but has no file encoding to match.
enum : uint32_t {
    kErrorEncodingName = 842,
    kErrorEncodingNoFile = 843,
};

// Before the object model installs the display's wait the thread sleeps and only the abort flag
// ends the wait early.
bool SleepWait(double seconds) {
    QVSystemSleep(seconds);
    return QVExecAbortRequested();
}

// Entries allocated in gQVOpenFiles, never less than gQVOpenFileCount. AppendFile raises it and
// QVOpenFilesClose sets it back to 0 together with the null array, so files can be opened again
// afterwards.
uint32_t gOpenFileCapacity = 0;

// The units whose size in bytes is fixed. The range tests lean on the order of the unit constants,
// so a unit added between byte and int8, or between uInt1 and uInt8, becomes a binary unit without
// any change here.
bool IsBinaryUnit(uint32_t unit) {
    return (unit >= kQVFileUnitByte && unit <= kQVFileUnitInt8) || unit == kQVFileUnitReal4 ||
           unit == kQVFileUnitReal8 || (unit >= kQVFileUnitUInt1 && unit <= kQVFileUnitUInt8);
}

// Of the binary units, those up to kQVFileUnitCodeunit stand for plain bytes and those above it
// for numbers. This split decides whether a read gives raw data or a comma list, and whether a
// write parses its text as numbers.
bool IsNumericUnit(uint32_t unit) {
    return IsBinaryUnit(unit) && unit > kQVFileUnitCodeunit;
}

// The element size of the binary readers.
uint32_t UnitSize(uint32_t unit) {
    switch (unit) {
        case kQVFileUnitInt2:
        case kQVFileUnitUInt2:
            return 2;
        case kQVFileUnitInt4:
        case kQVFileUnitUInt4:
        case kQVFileUnitReal4:
            return 4;
        case kQVFileUnitInt8:
        case kQVFileUnitUInt8:
        case kQVFileUnitReal8:
            return 8;
        default:
            return 1;
    }
}

// Any unit other than milliseconds and ticks counts as seconds already. A tick is a sixtieth of a
// second: 90 ticks give 1.5, as 1500 milliseconds do.
double TimeoutSeconds(double timeout, uint16_t time_unit) {
    if (time_unit == kQVDelayUnitMilliseconds) return timeout / 1000;
    if (time_unit == kQVDelayUnitTicks) return timeout / 60;
    return timeout;
}

// ---- The file registry ----------------------------------------------------------------------

bool FindFile(QVNameRef name, uint32_t& r_index) {
    for (uint32_t i = gQVOpenFileCount; i-- > 0;) {
        if (QVNameIsEqualTo(gQVOpenFiles[i].name, name, kQVStringCompareExact)) {
            r_index = i;
            return true;
        }
    }
    return false;
}

// Drops the entry with all it owns: the handles, the retained name and the held bytes. The later
// entries move down one place, which keeps the opening order but makes earlier indices and entry
// pointers stale.
void CloseFileEntry(uint32_t index) {
    QVOpenFileEntry& entry = gQVOpenFiles[index];
    // A file opened for update has one handle in both fields. The comparison keeps it from being
    // closed twice; the read side then closes it.
    if (entry.write_handle != nullptr && entry.write_handle != entry.read_handle)
        entry.write_handle->Close();
    if (entry.read_handle != nullptr) entry.read_handle->Close();
    QVValueRelease(entry.name);
    if (entry.held != nullptr) QVValueRelease(entry.held);
    for (uint32_t i = index + 1; i < gQVOpenFileCount; ++i)
        gQVOpenFiles[i - 1] = gQVOpenFiles[i];
    gQVOpenFileCount -= 1;
}

// Takes over the entry's name and handles only on true. On false the caller still owns them and
// must close and release them itself.
bool AppendFile(const QVOpenFileEntry& entry) {
    // The count is 16 bits wide, so one more entry after 65535 would wrap it to 0.
    if (gQVOpenFileCount == UINT16_MAX) return false;
    if (gQVOpenFileCount == gOpenFileCapacity) {
        // Capacity doubles from 8: 8, 16, 32 and so on up to 32768, where the next doubling,
        // 65536, is cut to 65535 to match the limit of the count. Growing may move the array, so
        // pointers to entries do not survive an append.
        uint32_t capacity = gOpenFileCapacity < 8 ? 8 : gOpenFileCapacity * 2;
        if (capacity > UINT16_MAX) capacity = UINT16_MAX;
        void* block;
        if (!QVMemoryReallocate(gQVOpenFiles, capacity * sizeof(QVOpenFileEntry), block))
            return false;
        gQVOpenFiles = static_cast<QVOpenFileEntry*>(block);
        gOpenFileCapacity = capacity;
    }
    gQVOpenFiles[gQVOpenFileCount++] = entry;
    return true;
}

// ---- Reading --------------------------------------------------------------------------------

// What a read takes its bytes from, with the time it may still wait.
struct Source {
    QVExecContext& context;
    QVIOHandle* handle;
    QVDataRef* held;
    bool is_process = false;
    // In seconds. Shortfall counts it down by a fixed step for each wait and does not look at a
    // clock, so time spent inside the reads themselves is not charged.
    double timeout = 0;
    uint32_t status = kQVReadStatusOk;
    // The byte-sentinel reader ends at a time-out of 0 already.
    bool end_at_zero = false;

    Source(QVExecContext& c, QVIOHandle* h, QVDataRef* kept) : context(c), handle(h), held(kept) {}

    // Looked up by handle on each call, not kept, because the process table can change while the
    // read waits. Null means that no entry has this handle any more, which Shortfall takes as the
    // process being gone.
    QVOpenProcess* Process() const {
        for (uint32_t i = 0; i < gQVOpenProcessCount; ++i)
            if (gQVOpenProcesses[i].read_handle == handle) return &gQVOpenProcesses[i];
        return nullptr;
    }
};

// The held data is created only when bytes are first given back, so null and empty both mean that
// nothing is held.
uint32_t HeldLength(const Source& source) {
    return *source.held == nullptr ? 0 : QVDataGetLength(*source.held);
}

// Gives bytes back to the next read, before any already held.
// The held data is a mutable one of its own: removing from it needs no memory and cannot fail.
bool GiveBack(Source& source, const uint8_t* bytes, uint32_t count) {
    if (count == 0) return true;
    QVAutoDataRef joined;
    if (!QVDataCreateMutable(0, joined.Out()) || !QVDataAppendBytes(joined, bytes, count) ||
        (*source.held != nullptr && !QVDataAppend(joined, *source.held)))
        return false;
    if (*source.held != nullptr) QVValueRelease(*source.held);
    *source.held = joined.Take();
    return true;
}

// One attempt without waiting: held bytes first, then the handle for whatever is still wanted.
// With 3 bytes held and 8 asked for, it copies the 3 and reads up to 5 more behind them. r_read
// can therefore be above 0 even when the status is not ok, and callers must count those bytes
// before they look at the status.
QVIOStatus RawRead(Source& source, uint8_t* buffer, uint32_t count, uint32_t& r_read) {
    r_read = 0;
    uint32_t kept = HeldLength(source);
    if (kept != 0) {
        uint32_t taken = kept < count ? kept : count;
        std::memcpy(buffer, QVDataGetBytePtr(*source.held), taken);
        (void)QVDataRemove(*source.held, QVRange{0, taken});  // see GiveBack
        r_read = taken;
        if (taken == count) return kQVIOStatusOk;
    }
    // Without a handle, as when standard input could not be opened, the held bytes are all there
    // is and the source counts as ended.
    if (source.handle == nullptr) return kQVIOStatusEndOfStream;
    uint32_t got = 0;
    QVIOStatus status = QVIOReadUpTo(buffer + r_read, count - r_read, source.handle, got);
    r_read += got;
    return status;
}

// After a short read: false when the read ends (the status says why), true to try again.
bool Shortfall(Source& source, QVIOStatus io_status) {
    QVOpenProcess* process = nullptr;
    if (source.is_process) {
        // The check comes before the lookup so that the entry's process id is up to date; an id of
        // 0 marks a process that has ended.
        if (QVSystemCreate()) gQVSystem->CheckProcesses();
        process = source.Process();
    }
    // End of stream is final for a file, but for a process only once it has ended. While the
    // process still lives, an empty pipe only means that more may come, and the read goes on to
    // the time-out.
    bool gone = !source.is_process || process == nullptr || process->process_id == 0;
    if (io_status != kQVIOStatusOk && gone) {
        source.status = kQVReadStatusEnd;
        return false;
    }
    // The time is charged before the wait. A time-out of 1 second goes 0.75, 0.5, 0.25, 0 with a
    // wait after each, and ends at -0.25 after four waits. With end_at_zero it ends on reaching 0,
    // after three. A time-out of 0 ends at the first shortfall without waiting.
    source.timeout -= 0.25;
    if (source.timeout < 0 || (source.end_at_zero && source.timeout <= 0)) {
        source.status = kQVReadStatusTimedOut;
        return false;
    }
    // The wait returns true when the script was aborted. The error is thrown here, and the status
    // makes the readers above stop at once.
    if (gQVExecWait(0.25)) {
        source.context.Throw(kQVExecErrorReadAborted);
        source.status = kQVReadStatusError;
        return false;
    }
    return true;
}

// Up to count bytes; fewer only when the read ended. Without waiting, only what is there.
bool ReadBytes(Source& source, uint8_t* buffer, uint32_t count, uint32_t& r_read, bool wait) {
    r_read = 0;
    while (r_read < count) {
        uint32_t got = 0;
        QVIOStatus status = RawRead(source, buffer + r_read, count - r_read, got);
        r_read += got;
        if (r_read == count) break;
        if (!wait) return false;
        // A short read that brought some bytes with an ok status is simply tried again; only an
        // empty or failed one costs time.
        if (got == 0 || status != kQVIOStatusOk) {
            if (!Shortfall(source, status)) return false;
        }
    }
    return true;
}

// One code point of the file encoding, and the bytes it took. Invalid UTF-8 gives U+FFFD.
bool ReadCodepoint(Source& source, uint32_t encoding, bool wait, uint32_t& r_codepoint,
                   std::string& r_bytes) {
    r_bytes.clear();
    uint8_t unit[4];
    uint32_t got;
    // The bytes that did arrive are recorded even when the read falls short, because fail returns
    // whatever is in r_bytes to the source.
    auto take = [&](uint32_t count) {
        bool ok = ReadBytes(source, unit, count, got, wait);
        r_bytes.append(reinterpret_cast<char*>(unit), got);
        return ok;
    };
    auto fail = [&]() {
        // A partial code point goes back for a later read.
        GiveBack(source, reinterpret_cast<const uint8_t*>(r_bytes.data()), r_bytes.size());
        r_bytes.clear();
        return false;
    };
    switch (encoding) {
        case kQVFileEncodingUTF8: {
            uint8_t lead;
            do {
                // Skipped bytes leave r_bytes at once, so they are gone for good and a later
                // give-back does not bring them back.
                if (!take(1)) return fail();
                lead = unit[0];
                // Lone continuation bytes and FE, FF are skipped.
                if ((lead >= 0x80 && lead < 0xC0) || lead >= 0xFE) r_bytes.clear();
            } while ((lead >= 0x80 && lead < 0xC0) || lead >= 0xFE);
            if (lead < 0x80) {
                r_codepoint = lead;
                return true;
            }
            // The lead byte alone fixes how many continuation bytes follow. The old five- and
            // six-byte forms are still read whole, so that they give one U+FFFD and not one for
            // each byte.
            uint32_t more = lead < 0xE0   ? 1
                            : lead < 0xF0 ? 2
                            : lead < 0xF8 ? 3
                            : lead < 0xFC ? 4
                                          : 5;
            // The mask keeps the payload bits of the lead: 0x1F for one more byte, 0x0F for two,
            // 0x07 for three. For E2 82 AC the value goes 2, then 2 * 64 + 2 = 130, then 130 * 64
            // + 44 = 8364, which is U+20AC.
            uint32_t value = lead & (0x3F >> more);
            for (uint32_t i = 0; i < more; ++i) {
                if (!take(1)) return fail();
                if ((unit[0] & 0xC0) != 0x80) {
                    // The sequence ends early: the stray byte starts the next read.
                    r_bytes.pop_back();
                    // The stray byte leaves r_bytes before it goes back to the source. Left in, it
                    // would be read twice whenever the caller gives the whole code point back.
                    GiveBack(source, unit, 1);
                    r_codepoint = 0xFFFD;
                    return true;
                }
                value = (value << 6) | (unit[0] & 0x3F);
            }
            // The least value that needs each number of continuation bytes; below it the form is
            // overlong. C0 80 decodes to 0, under 0x80, and so gives U+FFFD. The test of more
            // against 3 must come first, as the table has no entry for 4 or 5.
            static const uint32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
            bool valid = more <= 3 && value >= kLeast[more] && value <= 0x10FFFF &&
                         (value < 0xD800 || value > 0xDFFF);
            r_codepoint = valid ? value : 0xFFFD;
            return true;
        }
        case kQVFileEncodingUTF16:
        case kQVFileEncodingUTF16LE:
        case kQVFileEncodingUTF16BE: {
            // Only the BE constant reads the high byte first; plain UTF-16 is taken as
            // little-endian.
            bool big = encoding == kQVFileEncodingUTF16BE;
            auto read_unit = [&](uint32_t& r_unit) {
                if (!take(2)) return false;
                r_unit =
                    big ? (uint32_t(unit[0]) << 8 | unit[1]) : (uint32_t(unit[1]) << 8 | unit[0]);
                return true;
            };
            uint32_t first;
            if (!read_unit(first)) return fail();
            r_codepoint = first;
            // A high surrogate needs its partner: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
            // U+1F600. If the second unit is not there yet, fail puts both back, so the pair is
            // not split between two reads.
            if (first >= 0xD800 && first <= 0xDBFF) {
                uint32_t second;
                if (!read_unit(second)) return fail();
                if (second >= 0xDC00 && second <= 0xDFFF) {
                    r_codepoint = 0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00);
                } else {
                    // The second unit may begin a character of its own, so only the first is used
                    // up. It is given back before r_bytes shrinks, since the pointer reads from
                    // r_bytes.
                    GiveBack(source, reinterpret_cast<const uint8_t*>(r_bytes.data()) + 2, 2);
                    r_bytes.resize(2);
                    r_codepoint = 0xFFFD;
                }
            }
            return true;
        }
        case kQVFileEncodingUTF32:
        case kQVFileEncodingUTF32LE:
        case kQVFileEncodingUTF32BE: {
            if (!take(4)) return fail();
            uint32_t value = encoding == kQVFileEncodingUTF32BE
                                 ? (uint32_t(unit[0]) << 24 | uint32_t(unit[1]) << 16 |
                                    uint32_t(unit[2]) << 8 | unit[3])
                                 : (uint32_t(unit[3]) << 24 | uint32_t(unit[2]) << 16 |
                                    uint32_t(unit[1]) << 8 | unit[0]);
            // Values above U+10FFFF and surrogate values are no code points and become U+FFFD, so
            // AppendCodepoint gets nothing from here that it could not split into UTF-16.
            r_codepoint = value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF) ? 0xFFFD : value;
            return true;
        }
        default:
            // Native text and the remaining encodings take one byte for each character, mapped
            // through the platform's native character set.
            if (!take(1)) return fail();
            r_codepoint = QVUnicodeMapFromNativeChar(char(unit[0]));
            return true;
    }
}

// Code points from 0x10000 up become a surrogate pair: for U+1F600 the difference is 0xF600, whose
// upper bits give D83D and whose low ten bits, 0x200, give DE00.
void AppendCodepoint(std::u16string& x_text, uint32_t codepoint) {
    if (codepoint >= 0x10000) {
        x_text += char16_t(0xD800 + ((codepoint - 0x10000) >> 10));
        x_text += char16_t(0xDC00 + ((codepoint - 0x10000) & 0x3FF));
    } else {
        x_text += char16_t(codepoint);
    }
}

// ReadCharacter asks this of the text with one more code point added; false means that the added
// one begins the next character.
bool CountsAsOneCharacter(const std::u16string& text) {
    QVAutoStringRef string;
    if (!QVStringCreateWithChars(text.data(), text.size(), string.Out())) return true;
    return QVStringCountGraphemes(string, QVRange{0, uint32_t(text.size())}) <= 1;
}

// One character (grapheme) appended to the text; the code point after it is read only when
// it is there already, and given back when it begins the next character.
bool ReadCharacter(Source& source, uint32_t encoding, std::u16string& x_text) {
    uint32_t codepoint;
    std::string bytes;
    if (!ReadCodepoint(source, encoding, true, codepoint, bytes)) return false;
    std::u16string character;
    AppendCodepoint(character, codepoint);
    for (;;) {
        // This try does not wait, so at the end of the file the finished character is still
        // returned with an ok status; the next read is the one that reports the end.
        if (!ReadCodepoint(source, encoding, false, codepoint, bytes)) break;
        std::u16string longer = character;
        AppendCodepoint(longer, codepoint);
        if (!CountsAsOneCharacter(longer)) {
            GiveBack(source, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
            break;
        }
        character = longer;
    }
    x_text += character;
    return true;
}

// The read's outcome: "it" and the result.
void SetResult(QVExecContext& context, uint32_t status, QVValueRef value, bool binary) {
    switch (status) {
        case kQVReadStatusError:
            context.SetTheResultToStaticCString("error reading file");
            break;
        case kQVReadStatusEnd:
            context.SetTheResultToStaticCString("eof");
            break;
        case kQVReadStatusTimedOut:
            context.SetTheResultToStaticCString("timed out");
            break;
        default:
            context.SetTheResultToEmpty();
            break;
    }
    if (value == nullptr) {
        context.SetItToEmpty();
        return;
    }
    // Data goes through byte for byte. Only strings of a non-binary read have their line endings
    // turned into line feeds, since doing so to data would alter it.
    if (binary || QVValueGetTypeCode(value) != kQVValueTypeCodeString) {
        context.SetItToValue(value);
        return;
    }
    QVAutoStringRef text;
    if (!QVStringNormalizeLineEndings(static_cast<QVStringRef>(value), kQVLineEndingLineFeed, 0,
                                      text.Out(), nullptr)) {
        // The pending error is cleared because the failure is reported through the result, which
        // replaces the status text set above.
        QVErrorReset();
        context.SetTheResultToStaticCString("error normalizing line endings");
        context.SetItToEmpty();
        return;
    }
    context.SetItToValue(text);
}

bool MakeText(const std::u16string& text, QVAutoStringRef& r_string) {
    return QVStringCreateWithChars(text.data(), text.size(), r_string.Out());
}

bool MakeNative(const std::string& bytes, QVAutoStringRef& r_string) {
    return QVStringCreateWithNativeChars(bytes.data(), bytes.size(), r_string.Out());
}

// Binary units: the bytes themselves, or numbers in host byte order as a comma list.
void ReadBinaryUnits(Source& source, uint32_t encoding, uint32_t count, uint32_t unit,
                     QVAutoValueRef& r_value) {
    // Other encodings have no fixed width to count by and are refused here; ReadFor sends them to
    // ReadTextUnits.
    if ((encoding != kQVFileEncodingNative && encoding != kQVFileEncodingBinary) ||
        !IsBinaryUnit(unit)) {
        source.status = kQVReadStatusError;
        return;
    }
    uint32_t size = UnitSize(unit);
    // The product is made in 64 bits so that it cannot wrap: 0x40000000 units of 8 bytes are
    // 0x200000000 bytes, which is refused, while in 32 bits it would come out as 0.
    uint64_t total = uint64_t(count) * size;
    if (total > UINT32_MAX) {
        source.status = kQVReadStatusError;
        return;
    }
    std::string bytes(size_t(total), '\0');
    uint32_t got = 0;
    // The return value is not needed. A read that ended early has set the status, and the bytes
    // that did arrive are still turned into a value.
    ReadBytes(source, reinterpret_cast<uint8_t*>(bytes.data()), uint32_t(total), got, true);
    bytes.resize(got);
    if (!IsNumericUnit(unit)) {
        if (encoding == kQVFileEncodingBinary) {
            QVDataRef data;
            if (QVDataCreateWithBytes(bytes.data(), got, data)) r_value = QVAutoValueRef(data);
        } else {
            QVAutoStringRef text;
            if (MakeNative(bytes, text)) r_value = QVAutoValueRef(text.Take());
        }
        return;
    }
    QVAutoListRef list;
    if (!QVListCreateMutable(',', list.Out())) return;
    // Only whole elements are converted. Seven bytes read as int2 give three numbers, and the
    // seventh byte is used up without appearing in the list.
    for (uint32_t at = 0; at + size <= got; at += size) {
        const char* p = bytes.data() + at;
        char number[64];
        switch (unit) {
            case kQVFileUnitInt1:
                std::snprintf(number, sizeof number, "%d", int(int8_t(p[0])));
                break;
            case kQVFileUnitUInt1:
                std::snprintf(number, sizeof number, "%u", unsigned(uint8_t(p[0])));
                break;
            case kQVFileUnitInt2:
            case kQVFileUnitUInt2: {
                uint16_t v;
                // The bytes are copied into a variable because p may have any alignment; this also
                // applies to the wider cases below.
                std::memcpy(&v, p, 2);
                std::snprintf(number, sizeof number, "%d",
                              unit == kQVFileUnitInt2 ? int(int16_t(v)) : int(v));
                break;
            }
            case kQVFileUnitInt4:
            case kQVFileUnitUInt4: {
                uint32_t v;
                std::memcpy(&v, p, 4);
                if (unit == kQVFileUnitInt4)
                    std::snprintf(number, sizeof number, "%d", int(int32_t(v)));
                else
                    std::snprintf(number, sizeof number, "%u", unsigned(v));
                break;
            }
            case kQVFileUnitInt8:
            case kQVFileUnitUInt8: {
                uint64_t v;
                std::memcpy(&v, p, 8);
                if (unit == kQVFileUnitInt8)
                    std::snprintf(number, sizeof number, "%lld", (long long)int64_t(v));
                else
                    std::snprintf(number, sizeof number, "%llu", (unsigned long long)v);
                break;
            }
            case kQVFileUnitReal4: {
                float v;
                std::memcpy(&v, p, 4);
                std::snprintf(number, sizeof number, "%f", double(v));
                break;
            }
            default: {
                double v;
                std::memcpy(&v, p, 8);
                std::snprintf(number, sizeof number, "%lf", v);
                break;
            }
        }
        if (!QVListAppendNativeChars(list.InOut(), number, std::strlen(number))) return;
    }
    QVStringRef text;
    if (QVListCopyAsString(list, text)) r_value = QVAutoValueRef(text);
}

// Text units decoded from the file encoding: code units, code points or characters.
void ReadTextUnits(Source& source, uint32_t encoding, uint32_t count, uint32_t unit,
                   QVAutoValueRef& r_value) {
    if (unit != kQVFileUnitChar && unit != kQVFileUnitCodepoint && unit != kQVFileUnitCodeunit) {
        source.status = kQVReadStatusError;
        return;
    }
    // Relies on the UTF-16 constants being neighbours, with the plain one first and BE last.
    bool utf16 = encoding >= kQVFileEncodingUTF16 && encoding <= kQVFileEncodingUTF16BE;
    std::u16string text;
    for (uint32_t i = 0; i < count; ++i) {
        if (unit == kQVFileUnitChar) {
            if (!ReadCharacter(source, encoding, text)) break;
            continue;
        }
        if (unit == kQVFileUnitCodeunit && utf16) {
            // A code unit of UTF-16 is its two bytes, a surrogate alone included.
            uint8_t pair[2];
            uint32_t got;
            if (!ReadBytes(source, pair, 2, got, true)) {
                // Half a unit goes back to the source, so that a later read starts on a unit
                // boundary. With nothing read, the give-back does nothing.
                GiveBack(source, pair, got);
                break;
            }
            text += encoding == kQVFileEncodingUTF16BE ? char16_t(pair[0] << 8 | pair[1])
                                                       : char16_t(pair[1] << 8 | pair[0]);
            continue;
        }
        uint32_t codepoint;
        std::string bytes;
        if (!ReadCodepoint(source, encoding, true, codepoint, bytes)) break;
        AppendCodepoint(text, codepoint);
    }
    QVAutoStringRef string;
    if (MakeText(text, string)) r_value = QVAutoValueRef(string.Take());
}

// Composed form, so that "e" followed by U+0301 compares equal to the single code point U+00E9.
// Used for comparing only; the script gets the text as it was read.
bool NfcUnits(const std::u16string& text, std::u16string& r_units) {
    QVAutoStringRef string, normal;
    if (!MakeText(text, string) || !QVStringNormalizedCopyNFC(string, normal.Out())) return false;
    uint32_t length = QVStringGetLength(normal);
    r_units.assign(length, u'\0');
    if (length != 0) QVStringGetChars(normal, QVRange{0, length}, r_units.data());
    return true;
}

// An empty tail matches any text, so a text read until an empty sentinel ends after its first
// character.
bool EndsWith(const std::u16string& text, const std::u16string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Characters until the sentinel was read that many times, or in word mode until that many
// words ended with their white space.
void ReadTextUntil(Source& source, uint32_t encoding, QVStringRef sentinel, uint32_t times,
                   bool words, std::u16string& x_text) {
    if (encoding == kQVFileEncodingDecide || encoding == kQVFileEncodingBinary) {
        source.status = kQVReadStatusError;
        return;
    }
    std::u16string raw, wanted;
    uint32_t length = QVStringGetLength(sentinel);
    raw.assign(length, u'\0');
    if (length != 0) QVStringGetChars(sentinel, QVRange{0, length}, raw.data());
    if (!NfcUnits(raw, wanted)) {
        source.status = kQVReadStatusError;
        return;
    }
    bool line_feed_first = !wanted.empty() && wanted[0] == u'\n';
    bool just_line_feed = wanted == u"\n";
    std::u16string compared;
    bool in_word = false;
    while (times > 0) {
        std::u16string character;
        if (!ReadCharacter(source, encoding, character)) return;
        if (words) {
            // The first code point decides whether a character is white space. A surrogate pair is
            // joined first, because half of one says nothing about the whole.
            uint32_t first = character[0];
            if (first >= 0xD800 && first <= 0xDBFF && character.size() > 1)
                first = 0x10000 + ((first - 0xD800) << 10) + (character[1] - 0xDC00);
            bool space = QVUnicodeIsWhitespace(first);
            x_text += character;
            // A word counts when white space follows it, so leading white space is taken without
            // counting. One word from "  ab cd" gives "  ab " and leaves "cd" for the next read.
            if (space && in_word) times -= 1;
            in_word = !space;
            continue;
        }
        std::u16string normal;
        if (!NfcUnits(character, normal)) {
            source.status = kQVReadStatusError;
            return;
        }
        compared += normal;
        bool matched = EndsWith(compared, wanted);
        bool carriage_return = character.size() >= 1 && character[0] == u'\r';
        if (!matched && line_feed_first && carriage_return) matched = true;
        // When lines are read, CR LF, a lone CR and a lone LF all end one line and enter the text
        // as LF: "a\r\nb" gives "a\n", and the next read begins at "b".
        if (just_line_feed && carriage_return) {
            // A lone carriage return, or one whose line feed arrives next, ends a line.
            character = u"\n";
            uint32_t codepoint;
            std::string bytes;
            // Needed only when the character was a CR alone. A following LF is looked for without
            // waiting and swallowed, or it would count as an empty line next time; any other code
            // point goes back.
            if (compared.back() == u'\r' &&
                ReadCodepoint(source, encoding, false, codepoint, bytes) && codepoint != '\n')
                GiveBack(source, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        }
        x_text += character;
        if (matched) times -= 1;
    }
}

// Bytes until the sentinel's bytes were read that many times; an empty sentinel takes what
// there is and ends at the first short read.
void ReadBinaryUntil(Source& source, const std::string& sentinel, uint32_t times, bool words,
                     std::string& x_bytes) {
    source.end_at_zero = true;
    if (sentinel.empty() && !words) {
        char piece[512];
        // Takes pieces of 512 bytes until one comes back short and never calls Shortfall, so this
        // path does not wait, even for a live process. Its status is the end, whatever the reason
        // for the short piece.
        for (;;) {
            uint32_t got = 0;
            QVIOStatus status = RawRead(source, reinterpret_cast<uint8_t*>(piece), 512, got);
            x_bytes.append(piece, got);
            if (got < 512) {
                (void)status;
                source.status = kQVReadStatusEnd;
                return;
            }
        }
    }
    bool in_word = false;
    while (times > 0) {
        uint8_t byte;
        uint32_t got;
        if (!ReadBytes(source, &byte, 1, got, true)) return;
        x_bytes += char(byte);
        if (words) {
            // The same word rule as in ReadTextUntil, but each byte is judged alone by the C
            // library's isspace.
            bool space = std::isspace(byte) != 0;
            if (space && in_word) times -= 1;
            in_word = !space;
        } else if (x_bytes.size() >= sentinel.size() &&
                   x_bytes.compare(x_bytes.size() - sentinel.size(), sentinel.size(), sentinel) ==
                       0) {
            times -= 1;
        }
    }
}

// "for" N units.
void ReadFor(Source& source, uint32_t encoding, uint32_t count, uint32_t unit) {
    QVAutoValueRef value;
    bool binary = encoding == kQVFileEncodingBinary;
    if (unit == kQVFileUnitItem || unit == kQVFileUnitLine || unit == kQVFileUnitWord) {
        const char* separator = unit == kQVFileUnitItem   ? ","
                                : unit == kQVFileUnitLine ? "\n"
                                                          : " ";
        bool words = unit == kQVFileUnitWord;
        if (binary) {
            std::string bytes;
            if (count != 0) ReadBinaryUntil(source, separator, count, words, bytes);
            QVDataRef data;
            if (QVDataCreateWithBytes(bytes.data(), bytes.size(), data))
                value = QVAutoValueRef(data);
        } else {
            std::u16string text;
            QVAutoStringRef wanted;
            if (QVStringCreateWithCString(separator, wanted.Out()) && count != 0)
                ReadTextUntil(source, encoding, wanted, count, words, text);
            QVAutoStringRef string;
            if (MakeText(text, string)) value = QVAutoValueRef(string.Take());
        }
    } else if (encoding == kQVFileEncodingNative || binary) {
        ReadBinaryUnits(source, encoding, count, unit, value);
    } else {
        ReadTextUnits(source, encoding, count, unit, value);
    }
    SetResult(source.context, source.status, value, binary);
}

// The character code 4 alone means the rest of the input. In any longer sentinel it is an ordinary
// character.
bool IsEofSentinel(QVStringRef sentinel) {
    return sentinel != nullptr && QVStringGetLength(sentinel) == 1 &&
           QVStringGetCharAtIndex(sentinel, 0) == 4;
}

// "until" a sentinel; none means "end".
void ReadUntil(Source& source, uint32_t encoding, QVStringRef sentinel) {
    bool binary = encoding == kQVFileEncodingBinary;
    QVAutoStringRef end;
    if (sentinel == nullptr) {
        // Without a sentinel the read looks for the literal text "end"; to read the rest of the
        // input the caller must pass the character code 4.
        if (!QVStringCreateWithCString("end", end.Out())) return;
        sentinel = end;
    }
    QVAutoValueRef value;
    if (IsEofSentinel(sentinel)) {
        // The rest of the file, or all the process writes until it ends.
        std::string bytes;
        char piece[512];
        for (;;) {
            uint32_t got = 0;
            QVIOStatus status = RawRead(source, reinterpret_cast<uint8_t*>(piece), 512, got);
            bytes.append(piece, got);
            // A full piece goes straight to the next read. A short one with an ok status is also
            // tried again without charge, and only an empty or failed one asks Shortfall whether
            // to wait or stop.
            if (got < 512 && (got == 0 || status != kQVIOStatusOk) && !Shortfall(source, status))
                break;
        }
        // For a file the result is "eof" however the loop stopped. A process keeps the status from
        // Shortfall, so a time-out can be told from its end.
        if (!source.is_process) source.status = kQVReadStatusEnd;
        if (binary) {
            QVDataRef data;
            if (QVDataCreateWithBytes(bytes.data(), bytes.size(), data))
                value = QVAutoValueRef(data);
        } else {
            // Decoding waits until all bytes are in, so a code point split between two pieces does
            // no harm.
            QVAutoStringRef text;
            bool ok = encoding == kQVFileEncodingNative
                          ? MakeNative(bytes, text)
                          : QVStringCreateWithBytes(bytes.data(), bytes.size(),
                                                    QVFileEncodingToStringEncoding(encoding), false,
                                                    text.Out());
            if (ok) value = QVAutoValueRef(text.Take());
        }
    } else if (binary) {
        std::string bytes;
        {
            // The sentinel is compared as native bytes, since binary input has no encoding to
            // decode it by. The converted buffer belongs to this block and is freed once it is
            // copied.
            char* native = nullptr;
            uint32_t count = 0;
            if (!QVStringConvertToNative(sentinel, native, count)) return;
            bytes.assign(native, count);
            QVMemoryDeallocate(native);
        }
        std::string read;
        ReadBinaryUntil(source, bytes, 1, false, read);
        QVDataRef data;
        if (QVDataCreateWithBytes(read.data(), read.size(), data)) value = QVAutoValueRef(data);
    } else {
        std::u16string text;
        ReadTextUntil(source, encoding, sentinel, 1, false, text);
        QVAutoStringRef string;
        if (MakeText(text, string)) value = QVAutoValueRef(string.Take());
    }
    SetResult(source.context, source.status, value, binary);
}

// The open file with a read handle, positioned; null after setting the result.
QVOpenFileEntry* FileForRead(QVExecContext& context, QVNameRef name, uint32_t position_kind,
                             int64_t offset) {
    uint32_t index;
    if (!FindFile(name, index)) {
        context.SetTheResultToStaticCString("file is not open");
        return nullptr;
    }
    QVOpenFileEntry& entry = gQVOpenFiles[index];
    if (entry.read_handle == nullptr) {
        context.SetTheResultToStaticCString("file is not open for read");
        return nullptr;
    }
    if (position_kind != kQVFilePositionCurrent) {
        // Held bytes come from the old position and would turn up in front of the data at the new
        // one, so they are dropped before the seek. A read at the current position keeps them,
        // because the handle already stands behind them.
        if (entry.held != nullptr)
            (void)QVDataRemove(entry.held, QVRange{0, QVDataGetLength(entry.held)});  // (GiveBack)
        // The second argument of Seek is the origin: 1 counts from the start, -1 from the end and
        // 0 from the current position.
        bool moved = position_kind == kQVFilePositionFromEnd ? entry.read_handle->Seek(offset, -1)
                                                             : entry.read_handle->Seek(offset, 1);
        if (!moved) {
            context.SetTheResultToStaticCString("error seeking in file");
            return nullptr;
        }
    }
    return &entry;
}

QVOpenProcess* ProcessForRead(QVExecContext& context, QVNameRef name) {
    uint32_t index;
    if (!QVOpenProcessesFind(QVNameGetString(name), index)) {
        context.SetTheResultToStaticCString("process is not open");
        return nullptr;
    }
    QVOpenProcess& entry = gQVOpenProcesses[index];
    // The mode is tested besides the handle, because closing a process sets its mode to neither
    // while its entry stays in the table.
    if ((entry.mode != kQVFileModeRead && entry.mode != kQVFileModeUpdate) ||
        entry.read_handle == nullptr) {
        context.SetTheResultToStaticCString("process is not open for read");
        return nullptr;
    }
    return &entry;
}

// Standard opens each of these at its first use and QVOpenFilesClose closes them. gStdinHeld does
// for standard input what the held field does for an open file.
QVIOHandle* gStdin = nullptr;
QVIOHandle* gStdout = nullptr;
QVIOHandle* gStderr = nullptr;
QVDataRef gStdinHeld = nullptr;

// A handle that could not be opened stays null, so the next command tries again; callers must cope
// with null.
QVIOHandle* Standard(QVIOHandle*& x_handle, int32_t which) {
    if (x_handle == nullptr && QVSystemCreate()) x_handle = gQVSystem->OpenStdFile(which);
    return x_handle;
}

// Standard input of an interactive program at a terminal reads nothing.
bool StdinIsSilent() {
    return !gQVNoUserInterface && QVSystemCreate() && gQVSystem->IsInteractiveConsole(0);
}

// ---- Writing --------------------------------------------------------------------------------

bool WriteNumbers(QVExecContext& context, QVStringRef text, uint32_t unit, QVDataRef data) {
    uint32_t length = QVStringGetLength(text);
    uint32_t start = 0;
    while (start <= length && length != 0) {
        uint32_t end = start;
        while (end < length && QVStringGetCharAtIndex(text, end) != u',')
            ++end;
        QVAutoStringRef piece;
        double number = 0;
        if (!QVStringCopySubstring(text, QVRange{start, end - start}, piece.Out())) return false;
        if (!context.ConvertToReal(piece, number)) {
            QVErrorReset();
            context.Throw(kQVExecErrorBadBinaryNumber, piece);
            return false;
        }
        uint8_t bytes[8];
        uint32_t size = UnitSize(unit);
        if (unit == kQVFileUnitReal4) {
            float v = float(number);
            std::memcpy(bytes, &v, 4);
        } else if (unit == kQVFileUnitReal8) {
            std::memcpy(bytes, &number, 8);
        } else {
            // Big-endian, the whole width (64 bits for int8 and uint8).
            uint64_t v = number < 0 ? uint64_t(int64_t(number)) : uint64_t(number);
            for (uint32_t i = 0; i < size; ++i)
                bytes[i] = uint8_t(v >> (8 * (size - 1 - i)));
        }
        if (!QVDataAppendBytes(data, bytes, size)) return false;
        start = end + 1;
    }
    return true;
}

// True only when the bytes were also flushed, so a refused write is reported by the command that
// made it. Without bytes the handle is still flushed.
bool WriteBytes(QVIOHandle* handle, QVDataRef bytes) {
    return handle != nullptr &&
           (QVDataGetLength(bytes) == 0 ||
            handle->Write(QVDataGetBytePtr(bytes), QVDataGetLength(bytes))) &&
           handle->Flush();
}

void WriteStandard(QVExecContext& context, QVIOHandle*& x_handle, int32_t which, QVStringRef text,
                   uint32_t unit) {
    QVAutoDataRef bytes;
    if (!QVWriteUnits(context, text, unit, kQVFileEncodingNative, bytes.Out())) return;
    QVIOHandle* handle = Standard(x_handle, which);
    if (handle == nullptr || (QVDataGetLength(bytes) != 0 &&
                              !handle->Write(QVDataGetBytePtr(bytes), QVDataGetLength(bytes)))) {
        context.SetTheResultToStaticCString("error writing file");
        return;
    }
    // A buffered handle reports a refused write only when it flushes.
    if (!handle->Flush()) {
        context.SetTheResultToStaticCString("error writing file");
        return;
    }
    context.SetTheResultToEmpty();
}

// On false the error is already thrown, and the caller must return without touching the result.
// DiskAllowed works the same way.
bool ProcessAllowed(QVExecContext& context) {
    if ((gQVSecureModeMask & kQVSecurityProcess) == 0) return true;
    context.Throw(kQVExecErrorProcessForbidden);
    return false;
}

bool DiskAllowed(QVExecContext& context) {
    if (QVSecurityCanAccessDisk()) return true;
    context.Throw(kQVExecErrorDiskForbidden);
    return false;
}

// Opens the file and registers it under its name, which is also its path. The result is empty on
// success and "can't open that file" on failure; only a forbidden disk throws.
void OpenFileOrDriver(QVExecContext& context, QVNameRef name, uint32_t mode, uint32_t encoding,
                      bool driver) {
    if (!DiskAllowed(context)) return;
    uint32_t index;
    // Opening a name again replaces its entry. The old one is closed before the new open is tried,
    // so when that fails the name is no longer open at all.
    if (FindFile(name, index)) CloseFileEntry(index);
    QVStringRef path = QVNameGetString(name);
    bool skip_mark = false;
    // The encoding is found through a handle of its own, so that it also works for modes without a
    // read handle. A driver is not probed, and a file that cannot be opened for reading, such as
    // one about to be created, counts as native.
    if (encoding == kQVFileEncodingDecide) {
        encoding = kQVFileEncodingNative;
        if (!driver) {
            if (QVIOHandle* probe = QVIOOpenFile(path, kQVOpenModeRead, false, false, 0)) {
                uint32_t mark = 0;
                encoding = QVIODetectByteOrderMark(probe, mark);
                skip_mark = mark != 0;
                probe->Close();
            }
        }
    }
    // The entry retains the name for as long as it is registered; each failure below must release
    // it again.
    QVOpenFileEntry entry = {QVValueRetain(name), mode, encoding, nullptr, nullptr, nullptr};
    bool ok = true;
    auto open = [&](uint32_t how) { return QVIOOpenFile(path, how, false, driver, 0); };
    switch (mode) {
        case kQVFileModeAppend:
            ok = (entry.write_handle = open(kQVOpenModeAppend)) != nullptr;
            break;
        case kQVFileModeRead:
            ok = (entry.read_handle = open(kQVOpenModeRead)) != nullptr;
            break;
        case kQVFileModeWrite:
            ok = (entry.write_handle = open(kQVOpenModeWrite)) != nullptr;
            break;
        case kQVFileModeUpdate:
            ok = (entry.read_handle = entry.write_handle = open(kQVOpenModeUpdate)) != nullptr;
            break;
        // Any other mode registers an entry without handles, and reads and writes then say that
        // the file is not open for them.
        default:
            break;
    }
    // Text decided by its mark starts after it.
    if (ok && skip_mark && entry.read_handle != nullptr) {
        uint32_t mark = 0;
        QVIODetectByteOrderMark(entry.read_handle, mark);
        ok = entry.read_handle->Seek(mark, 1);
    }
    // When only the append fails, the handles are open but belong to nobody, so they are closed
    // here, a shared update handle once.
    if (!ok || !AppendFile(entry)) {
        QVErrorReset();
        if (entry.read_handle != nullptr) entry.read_handle->Close();
        if (entry.write_handle != nullptr && entry.write_handle != entry.read_handle)
            entry.write_handle->Close();
        QVValueRelease(entry.name);
        context.SetTheResultToStaticCString("can't open that file");
        return;
    }
    context.SetTheResultToEmpty();
}

void OpenProcess(QVExecContext& context, QVNameRef name, uint32_t mode, uint32_t encoding,
                 bool elevated) {
    if (!ProcessAllowed(context)) return;
    uint32_t index;
    QVStringRef command = QVNameGetString(name);
    // Unlike a file, a process that is already open is left running and the new request is
    // refused.
    if (QVOpenProcessesFind(command, index)) {
        context.SetTheResultToStaticCString("process is already open");
        return;
    }
    if (!QVSystemCreate() || !gQVSystem->StartProcess(command, nullptr, mode, elevated)) {
        QVErrorReset();
        context.SetTheResultToStaticCString("not opened");
        return;
    }
    context.SetTheResultToEmpty();
    // StartProcess is not given the encoding, so it is stored in the entry afterwards. The search
    // runs from the end of the table, where a newly added entry would stand.
    for (uint32_t i = gQVOpenProcessCount; i-- > 0;) {
        if (QVStringIsEqualTo(gQVOpenProcesses[i].name, command, kQVStringCompareExact)) {
            gQVOpenProcesses[i].encoding =
                encoding == kQVFileEncodingDecide ? kQVFileEncodingNative : encoding;
            break;
        }
    }
}

// Finished processes are purged first, so the list is made from what the table holds after that.
// An id of 0 would mark a process that has ended.
bool ListProcesses(bool ids, QVStringRef& r_list) {
    QVOpenProcessesPurgeFinished();
    QVAutoListRef list;
    if (!QVListCreateMutable('\n', list.Out())) return false;
    for (uint32_t i = 0; i < gQVOpenProcessCount; ++i) {
        bool ok = ids ? QVListAppendFormat(list.InOut(), "%d", int(gQVOpenProcesses[i].process_id))
                      : QVListAppend(list.InOut(), gQVOpenProcesses[i].name);
        if (!ok) return false;
    }
    return QVListCopyAsString(list, r_list);
}

}  // namespace

// Waits the given number of seconds and returns true when the script should stop. Reads and the
// kill command wait through this pointer, so a replacement must keep that meaning of the return
// value.
QVExecWaitFunction gQVExecWait = SleepWait;

extern "C" {

QVOpenFileEntry* gQVOpenFiles = nullptr;
uint16_t gQVOpenFileCount = 0;

// r_encoding is set only on true; on false an error is already thrown.
bool QVExecFileEncodingFromName(QVExecContext& context, QVStringRef name, uint32_t& r_encoding) {
    bool found = false;
    QVStringEncoding encoding = QVTextEncodingFromName(name, found);
    if (!found) {
        context.Throw(kErrorEncodingName, name);
        return false;
    }
    switch (encoding) {
        case kQVStringEncodingNative:
            r_encoding = kQVFileEncodingNative;
            return true;
        case kQVStringEncodingUTF8:
            r_encoding = kQVFileEncodingUTF8;
            return true;
        case kQVStringEncodingUTF16:
            r_encoding = kQVFileEncodingUTF16;
            return true;
        case kQVStringEncodingUTF16LE:
            r_encoding = kQVFileEncodingUTF16LE;
            return true;
        case kQVStringEncodingUTF16BE:
            r_encoding = kQVFileEncodingUTF16BE;
            return true;
        case kQVStringEncodingUTF32:
            r_encoding = kQVFileEncodingUTF32;
            return true;
        case kQVStringEncodingUTF32LE:
            r_encoding = kQVFileEncodingUTF32LE;
            return true;
        case kQVStringEncodingUTF32BE:
            r_encoding = kQVFileEncodingUTF32BE;
            return true;
        default:
            context.Throw(kErrorEncodingNoFile, name);
            return false;
    }
}

void QVExecOpenFile(QVExecContext& context, QVNameRef name, uint32_t mode, uint32_t encoding) {
    OpenFileOrDriver(context, name, mode, encoding, false);
}

void QVExecOpenDriver(QVExecContext& context, QVNameRef name, uint32_t mode, uint32_t encoding) {
    OpenFileOrDriver(context, name, mode, encoding, true);
}

void QVExecOpenProcess(QVExecContext& context, QVNameRef name, uint32_t mode, uint32_t encoding) {
    OpenProcess(context, name, mode, encoding, false);
}

void QVExecOpenElevatedProcess(QVExecContext& context, QVNameRef name, uint32_t mode,
                               uint32_t encoding) {
    OpenProcess(context, name, mode, encoding, true);
}

void QVExecCloseFile(QVExecContext& context, QVNameRef name) {
    uint32_t index;
    if (!FindFile(name, index)) {
        context.SetTheResultToStaticCString("file is not open");
        return;
    }
    CloseFileEntry(index);
    context.SetTheResultToEmpty();
}

void QVExecCloseDriver(QVExecContext& context, QVNameRef name) {
    QVExecCloseFile(context, name);
}

// Closes the pipes but neither ends the process nor removes its entry. With the mode set to
// neither, later reads and writes report that it is not open for them.
void QVExecCloseProcess(QVExecContext& context, QVNameRef name) {
    uint32_t index;
    if (!QVOpenProcessesFind(QVNameGetString(name), index)) {
        context.SetTheResultToStaticCString("process is not open");
        return;
    }
    QVOpenProcess& entry = gQVOpenProcesses[index];
    QVOpenProcessClosePipes(entry);
    entry.mode = kQVFileModeNeither;
    context.SetTheResultToEmpty();
}

// Closes from the last entry down, so that nothing has to be shifted. Array, count and capacity
// are all reset together, which lets a later open start again from an empty registry.
void QVOpenFilesClose(void) {
    while (gQVOpenFileCount > 0)
        CloseFileEntry(gQVOpenFileCount - 1);
    QVMemoryDeallocate(gQVOpenFiles);
    gQVOpenFiles = nullptr;
    gOpenFileCapacity = 0;
    for (QVIOHandle** handle : {&gStdin, &gStdout, &gStderr})
        QVIOClose(*handle);
    if (gStdinHeld != nullptr) QVValueRelease(gStdinHeld);
    gStdinHeld = nullptr;
}

// The source points at the entry's own held bytes, so what this read takes too far goes first to
// the next read of the same file.
void QVExecReadFromFileFor(QVExecContext& context, QVNameRef name, uint32_t position_kind,
                           int64_t offset, uint32_t count, uint32_t unit, double timeout,
                           uint16_t time_unit) {
    QVOpenFileEntry* entry = FileForRead(context, name, position_kind, offset);
    if (entry == nullptr) return;
    Source source(context, entry->read_handle, &entry->held);
    source.timeout = TimeoutSeconds(timeout, time_unit);
    ReadFor(source, entry->encoding, count, unit);
}

void QVExecReadFromFileUntil(QVExecContext& context, QVNameRef name, uint32_t position_kind,
                             int64_t offset, QVStringRef sentinel, uint32_t, double timeout,
                             uint16_t time_unit) {
    QVOpenFileEntry* entry = FileForRead(context, name, position_kind, offset);
    if (entry == nullptr) return;
    Source source(context, entry->read_handle, &entry->held);
    source.timeout = TimeoutSeconds(timeout, time_unit);
    ReadUntil(source, entry->encoding, sentinel);
}

void QVExecReadFromProcessFor(QVExecContext& context, QVNameRef name, uint32_t count, uint32_t unit,
                              double timeout, uint16_t time_unit) {
    QVOpenProcess* entry = ProcessForRead(context, name);
    if (entry == nullptr) return;
    Source source(context, entry->read_handle, &entry->held);
    source.is_process = true;
    source.timeout = TimeoutSeconds(timeout, time_unit);
    ReadFor(source, entry->encoding, count, unit);
}

void QVExecReadFromProcessUntil(QVExecContext& context, QVNameRef name, QVStringRef sentinel,
                                uint32_t, double timeout, uint16_t time_unit) {
    QVOpenProcess* entry = ProcessForRead(context, name);
    if (entry == nullptr) return;
    Source source(context, entry->read_handle, &entry->held);
    source.is_process = true;
    source.timeout = TimeoutSeconds(timeout, time_unit);
    // An empty sentinel leads to the branch of ReadBinaryUntil that does not wait, while the code
    // 4 would wait in ReadUntil for the process to end. The string is declared out here because
    // the sentinel points at it until the call returns.
    QVAutoStringRef empty;
    // A binary process read until its end takes what is there.
    if (IsEofSentinel(sentinel) && entry->encoding == kQVFileEncodingBinary &&
        QVStringCreateWithChars(nullptr, 0, empty.Out()))
        sentinel = empty;
    ReadUntil(source, entry->encoding, sentinel);
}

void QVExecReadFromStdinFor(QVExecContext& context, uint32_t count, uint32_t unit, double timeout,
                            uint16_t time_unit) {
    // Reported at once as the end, with "it" empty, so that the script does not hang on a terminal
    // nobody types into.
    if (StdinIsSilent()) {
        SetResult(context, kQVReadStatusEnd, nullptr, false);
        return;
    }
    Source source(context, Standard(gStdin, kQVStdInput), &gStdinHeld);
    source.timeout = TimeoutSeconds(timeout, time_unit);
    ReadFor(source, kQVFileEncodingNative, count, unit);
}

void QVExecReadFromStdinUntil(QVExecContext& context, QVStringRef sentinel, uint32_t,
                              double timeout, uint16_t time_unit) {
    if (StdinIsSilent()) {
        SetResult(context, kQVReadStatusEnd, nullptr, false);
        return;
    }
    Source source(context, Standard(gStdin, kQVStdInput), &gStdinHeld);
    source.timeout = TimeoutSeconds(timeout, time_unit);
    ReadUntil(source, kQVFileEncodingNative, sentinel);
}

// Turns text into the bytes to write. Numeric units ignore the encoding and write each number at
// its width. Otherwise line endings become the system's own, except in binary, and the text is
// encoded. False can come with or without a thrown error, so callers ask HasError before they set
// a result of their own.
bool QVWriteUnits(QVExecContext& context, QVStringRef text, uint32_t unit, uint32_t encoding,
                  QVDataRef& r_bytes) {
    QVAutoDataRef data;
    if (!QVDataCreateMutable(0, data.Out())) return false;
    if (IsNumericUnit(unit)) {
        if (!WriteNumbers(context, text, unit, data)) return false;
        r_bytes = data.Take();
        return true;
    }
    QVAutoStringRef native_lines;
    if (encoding != kQVFileEncodingBinary) {
        if (!QVStringNormalizeLineEndings(text, QVSystemNativeLineEnding(), 0, native_lines.Out(),
                                          nullptr))
            return false;
        // The text now points into native_lines, which must therefore live until the encoding
        // below is done.
        text = native_lines;
    }
    switch (encoding) {
        case kQVFileEncodingNative:
        case kQVFileEncodingBinary:
        case kQVFileEncodingDecide: {
            char* bytes = nullptr;
            uint32_t count = 0;
            if (!QVStringConvertToNative(text, bytes, count)) return false;
            // The data takes over the converted buffer, so it is not freed here.
            return QVDataCreateWithBytesAndRelease(bytes, count, r_bytes);
        }
        default:
            return QVStringEncode(text, QVFileEncodingToStringEncoding(encoding), false, r_bytes);
    }
}

void QVExecWriteToFile(QVExecContext& context, QVNameRef name, QVStringRef text, uint32_t unit,
                       uint32_t position_kind, int64_t offset) {
    uint32_t index;
    if (!FindFile(name, index)) {
        context.SetTheResultToStaticCString("file is not open");
        return;
    }
    QVOpenFileEntry& entry = gQVOpenFiles[index];
    if (entry.write_handle == nullptr) {
        context.SetTheResultToStaticCString("file is not open for write");
        return;
    }
    QVAutoDataRef bytes;
    // The bytes are made before the file is touched, so a number that does not convert leaves
    // position, held bytes and contents as they were.
    if (!QVWriteUnits(context, text, unit, entry.encoding, bytes.Out())) {
        if (!context.HasError()) context.SetTheResultToStaticCString("error writing file");
        return;
    }
    QVIOHandle* handle = entry.write_handle;
    bool ok = true;
    uint32_t held = entry.held != nullptr ? QVDataGetLength(entry.held) : 0;
    if (held != 0) {
        // Bytes read ahead were not taken: the write goes where the reader stopped.
        (void)QVDataRemove(entry.held, QVRange{0, held});  // cannot fail (GiveBack)
        // The handle stands behind the held bytes, but for the script they are still unread. With
        // 3 held, a seek of -3 puts the write where the script's last read stopped. With an
        // explicit position the held bytes are only dropped, since the seek below does not depend
        // on them.
        if (position_kind == kQVFilePositionCurrent) ok = handle->Seek(-int64_t(held), 0);
    }
    if (ok && position_kind == kQVFilePositionAbsolute) ok = handle->Seek(offset, 1);
    if (ok && position_kind == kQVFilePositionFromEnd) ok = handle->Seek(offset, -1);
    if (!ok || !WriteBytes(handle, bytes)) {
        context.SetTheResultToStaticCString("error writing file");
        return;
    }
    context.SetTheResultToEmpty();
}

void QVExecWriteToProcess(QVExecContext& context, QVNameRef name, QVStringRef text, uint32_t unit) {
    uint32_t index;
    if (!QVOpenProcessesFind(QVNameGetString(name), index)) {
        context.SetTheResultToStaticCString("process is not open");
        return;
    }
    QVOpenProcess& entry = gQVOpenProcesses[index];
    if (entry.mode == kQVFileModeNeither || entry.mode == kQVFileModeRead ||
        entry.write_handle == nullptr) {
        context.SetTheResultToStaticCString("process is not open for write");
        return;
    }
    // The character code 4 ends the child's input.
    uint32_t length = QVStringGetLength(text);
    uint32_t end = 0;
    while (end < length && QVStringGetCharAtIndex(text, end) != 4)
        ++end;
    QVAutoStringRef part;
    if (!QVStringCopySubstring(text, QVRange{0, end}, part.Out())) return;
    QVAutoDataRef bytes;
    if (!QVWriteUnits(context, part, unit, entry.encoding, bytes.Out())) {
        if (!context.HasError()) context.SetTheResultToStaticCString("error writing to process");
        return;
    }
    if (!WriteBytes(entry.write_handle, bytes)) {
        context.SetTheResultToStaticCString("error writing to process");
        return;
    }
    // The pipe is closed only after the text was written and flushed. The mode loses its write
    // half: update becomes read, so output can still be read, and write becomes neither.
    if (end < length) {
        QVIOClose(entry.write_handle);
        entry.mode = entry.mode == kQVFileModeUpdate ? kQVFileModeRead : kQVFileModeNeither;
    }
    context.SetTheResultToEmpty();
}

void QVExecWriteToStandardOutput(QVExecContext& context, QVStringRef text, uint32_t unit) {
    WriteStandard(context, gStdout, kQVStdOutput, text, unit);
}

void QVExecWriteToStandardError(QVExecContext& context, QVStringRef text, uint32_t unit) {
    WriteStandard(context, gStderr, kQVStdError, text, unit);
}

namespace {

// Shared by the three seek commands, with the same origin values as Seek on a handle. Unlike the
// read and write commands it throws its errors and leaves the result alone.
void Seek(QVExecContext& context, QVNameRef name, int64_t offset, int32_t origin) {
    uint32_t index;
    if (!FindFile(name, index)) {
        context.Throw(kQVExecErrorSeekNotOpen);
        return;
    }
    QVOpenFileEntry& entry = gQVOpenFiles[index];
    QVIOHandle* handle = entry.read_handle != nullptr ? entry.read_handle : entry.write_handle;
    if (handle == nullptr) {
        context.Throw(kQVExecErrorSeekNotOpen);
        return;
    }
    uint32_t held = entry.held != nullptr ? QVDataGetLength(entry.held) : 0;
    if (held != 0) (void)QVDataRemove(entry.held, QVRange{0, held});  // cannot fail (GiveBack)
    // The script's position lies before the held bytes and the handle's behind them. With 3 bytes
    // held, a move by 10 becomes 7 for the handle. Offsets from the start or the end need no such
    // change.
    if (origin == 0) offset -= int64_t(held);
    if (!handle->Seek(offset, origin)) context.Throw(kQVExecErrorSeekFailed);
}

}  // namespace

void QVExecSeekToEof(QVExecContext& context, QVNameRef name) {
    Seek(context, name, 0, -1);
}

void QVExecSeekAbsolute(QVExecContext& context, QVNameRef name, int64_t position) {
    // A negative position counts back from the end: -5 goes to five bytes before it.
    Seek(context, name, position, position < 0 ? -1 : 1);
}

void QVExecSeekRelative(QVExecContext& context, QVNameRef name, int64_t offset) {
    Seek(context, name, offset, 0);
}

// The name is tried as an open process first and as a process id after that. For a named process,
// the signals 15 and 9 also close its pipes and wait for it to end; other signals are only sent.
void QVExecKillProcess(QVExecContext& context, QVStringRef signal_text, QVStringRef name) {
    if (!ProcessAllowed(context)) return;
    // The default when no signal is given. A sign is dropped, so "-9" and "9" both mean 9.
    int32_t signal = 15;
    if (signal_text != nullptr && !QVStringIsEmpty(signal_text)) {
        double number;
        if (context.ConvertToReal(signal_text, number)) {
            signal = int32_t(std::fabs(number));
        } else {
            QVErrorReset();
            QVAutoStringRef xfsz;
            if (QVStringCreateWithCString("xfsz", xfsz.Out()) &&
                QVStringIsEqualTo(signal_text, xfsz, kQVStringCompareCaseless))
                signal = 1;
        }
    }
    if (!QVSystemCreate()) return;
    uint32_t index;
    if (!QVOpenProcessesFind(name, index)) {
        // Only a child of this engine is killed by its id.
        double number;
        if (!context.ConvertToReal(name, number)) {
            QVErrorReset();
            return;
        }
        int32_t id = int32_t(number);
        // An id of 0 marks an ended process in the table, so it cannot name a running one, and the
        // engine does not signal itself.
        if (id == 0 || uint32_t(id) == gQVSystem->GetProcessId()) return;
        for (uint32_t i = 0; i < gQVOpenProcessCount; ++i)
            if (gQVOpenProcesses[i].process_id == id) gQVSystem->Kill(id, signal);
        return;
    }
    bool ending = signal == 15 || signal == 9;
    // The name is retained because the entry, which owns it, can vanish or move once
    // CheckProcesses or the wait has run. From there on the process is looked up again by this
    // name, not by its index.
    auto own = QVAutoStringRef::Retained(gQVOpenProcesses[index].name);
    if (ending) QVOpenProcessClosePipes(gQVOpenProcesses[index]);
    gQVSystem->Kill(gQVOpenProcesses[index].process_id, signal);
    if (ending) {
        auto entry = [&]() -> QVOpenProcess* {
            for (uint32_t i = gQVOpenProcessCount; i-- > 0;)
                if (QVStringIsEqualTo(gQVOpenProcesses[i].name, own, kQVStringCompareExact))
                    return &gQVOpenProcesses[i];
            return nullptr;
        };
        // At most 19 waits of 0.05 seconds, a little under one second in all. The loop ends early
        // once the entry is gone or its id is 0, and an abort leaves through a thrown error.
        for (int round = 0; round < 19; ++round) {
            gQVSystem->CheckProcesses();
            QVOpenProcess* process = entry();
            if (process == nullptr || process->process_id == 0) break;
            if (gQVExecWait(0.05)) {
                context.Throw(kQVExecErrorProcessWaitAborted);
                return;
            }
        }
        // One more check, since the last wait may have been the one in which the process ended.
        gQVSystem->CheckProcesses();
        QVOpenProcess* process = entry();
        if (process != nullptr && process->process_id != 0) {
            context.SetTheResultToStaticCString("process didn't die");
            // The process may still be running, but the engine lets go of it: the entry is marked
            // as ended just before the purge, and its id no longer matches a kill by id.
            process->process_id = 0;
            process->ended = true;
        }
    }
    QVOpenProcessesPurgeFinished();
}

// One name to a line, in the order the files were opened. Drivers appear too, as they share the
// registry.
bool QVExecEvalOpenFiles(QVExecContext&, QVStringRef& r_list) {
    QVAutoListRef list;
    if (!QVListCreateMutable('\n', list.Out())) return false;
    for (uint32_t i = 0; i < gQVOpenFileCount; ++i)
        if (!QVListAppend(list.InOut(), QVNameGetString(gQVOpenFiles[i].name))) return false;
    return QVListCopyAsString(list, r_list);
}

bool QVExecEvalOpenProcesses(QVExecContext&, QVStringRef& r_list) {
    return ListProcesses(false, r_list);
}

bool QVExecEvalOpenProcessIds(QVExecContext&, QVStringRef& r_list) {
    return ListProcesses(true, r_list);
}

// False means that an error was thrown because processes are forbidden, not that the process is
// missing; r_found is set only on true.
bool QVExecThereIsProcess(QVExecContext& context, QVStringRef name, bool& r_found) {
    if (!ProcessAllowed(context)) return false;
    uint32_t index;
    r_found = QVOpenProcessesFind(name, index);
    return true;
}

}  // extern "C"
