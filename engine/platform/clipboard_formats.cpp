// The transfer forms of clipboard data.
#include "engine/platform/clipboard_formats.h"

#include <cstdio>
#include <cstring>

#include "engine/platform/clipboard.h"
#include "engine/platform/system.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/string.h"
#include "foundation/string_convert.h"

namespace {

const char* const kTypeStrings[kQVClipboardTypeCount] = {nullptr,
                                                         "CF_UNICODETEXT",
                                                         nullptr,
                                                         nullptr,
                                                         "CF_TEXT",
                                                         "Rich Text Format",
                                                         "HTML Format",
                                                         "PNG",
                                                         "GIF",
                                                         "JFIF",
                                                         "CF_TIFF",
                                                         "CF_METAFILEPICT",
                                                         "CF_ENHMETAFILE",
                                                         "CF_DIB",
                                                         "CF_DIBV5",
                                                         "com.holtmar.zorquine.objects/1",
                                                         "com.holtmar.zorquine.text/styled/1",
                                                         nullptr,
                                                         "CF_HDROP",
                                                         nullptr,
                                                         nullptr};

constexpr uint32_t kDropListHeader = 20;
constexpr uint32_t kHTMLHeaderLength = 105;
constexpr char kHTMLPrefix[] = "<html><body><!--StartFragment -->";
constexpr char kHTMLSuffix[] = "<!--EndFragment --></body></html>";
constexpr uint32_t kHTMLWrapperLength = 33;
static_assert(sizeof kHTMLPrefix - 1 == kHTMLWrapperLength, "the prefix is 33 bytes");
static_assert(sizeof kHTMLSuffix - 1 == kHTMLWrapperLength, "the suffix is 33 bytes");

constexpr uint32_t kFileHeader = 14;
constexpr uint32_t kDIBV5Header = 124;

uint32_t Read32(const uint8_t* bytes) {
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
           uint32_t(bytes[3]) << 24;
}

uint16_t Read16(const uint8_t* bytes) {
    return uint16_t(bytes[0] | bytes[1] << 8);
}

void Write32(uint8_t* bytes, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[i] = uint8_t(value >> (8 * i));
}

void Write16(uint8_t* bytes, uint16_t value) {
    bytes[0] = uint8_t(value);
    bytes[1] = uint8_t(value >> 8);
}

bool IsLineEnd(uint8_t byte) {
    return byte == '\r' || byte == '\n';
}

// A header value as a number: decimal digits after optional spaces and a sign.
bool ParseNumber(const uint8_t* bytes, uint32_t length, int64_t& r_value) {
    uint32_t at = 0;
    while (at < length && bytes[at] == ' ')
        ++at;
    bool negative = at < length && bytes[at] == '-';
    if (at < length && (bytes[at] == '-' || bytes[at] == '+')) ++at;
    if (at == length) return false;
    int64_t value = 0;
    for (; at < length; ++at) {
        if (bytes[at] < '0' || bytes[at] > '9') return false;
        if (value < (int64_t(1) << 40)) value = value * 10 + (bytes[at] - '0');
    }
    r_value = negative ? -value : value;
    return true;
}

// The size of the colour table and masks between a DIB's header and its pixels.
uint64_t TableSize(const uint8_t* dib, uint32_t header) {
    if (header < 40) {
        uint16_t bits = Read16(dib + 10);
        return bits <= 8 ? uint64_t(3) << bits : 0;
    }
    uint16_t bits = Read16(dib + 14);
    uint32_t compression = Read32(dib + 16);
    uint32_t used = Read32(dib + 32);
    uint64_t size = 0;
    if (header == 40 && compression == 3) size += 12;
    if (header == 40 && compression == 6) size += 16;
    if (used != 0)
        size += uint64_t(used) * 4;
    else if (bits <= 8)
        size += uint64_t(4) << bits;
    return size;
}

}  // namespace

extern "C" {

const char* QVClipboardTypeString(uint32_t type) {
    return type < kQVClipboardTypeCount ? kTypeStrings[type] : nullptr;
}

bool QVClipboardPackFileList(QVStringRef list, QVDataRef& r_data) {
    // Native paths, so that a list read back gives the engine paths it was made of.
    QVAutoStringRef native;
    if (!QVStringCreateMutable(0, native.Out())) return false;
    uint32_t total = list != nullptr ? QVStringGetLength(list) : 0;
    // An empty line is no name: its NUL beside another would end the list there.
    for (uint32_t start = 0, i = 0; i <= total; ++i) {
        if (i < total && QVStringGetCharAtIndex(list, i) != u'\n') continue;
        QVAutoStringRef path, converted;
        if (!QVStringCopySubstring(list, QVRange{start, i - start}, path.Out())) return false;
        start = i + 1;
        if (QVStringIsEmpty(path)) continue;
        if (!QVPathToNative(path, converted.Out()) ||
            (!QVStringIsEmpty(native) && !QVStringAppendChar(native, u'\n')) ||
            !QVStringAppend(native, converted))
            return false;
    }
    uint32_t length = QVStringGetLength(native);
    uint64_t bytes = kDropListHeader + (uint64_t(length) + 2) * 2;
    if (bytes > UINT32_MAX) return false;
    uint8_t* block = nullptr;
    if (!QVMemoryAllocate(size_t(bytes), reinterpret_cast<void*&>(block))) return false;
    std::memset(block, 0, size_t(bytes));
    Write32(block, kDropListHeader);
    Write32(block + 16, 1);
    // Host order, which is little-endian on every system the engine runs on.
    for (uint32_t i = 0; i < length; ++i) {
        char16_t unit = QVStringGetCharAtIndex(native, i);
        Write16(block + kDropListHeader + 2 * uint64_t(i), unit == u'\n' ? 0 : uint16_t(unit));
    }
    if (QVDataCreateWithBytesAndRelease(block, uint32_t(bytes), r_data)) return true;
    QVMemoryDeallocate(block);
    return false;
}

bool QVClipboardUnpackFileList(QVDataRef data, QVStringRef& r_list) {
    const uint8_t* bytes = QVDataGetBytePtr(data);
    uint32_t length = QVDataGetLength(data);
    QVAutoStringRef names;
    if (length >= kDropListHeader && Read32(bytes) < length) {
        uint32_t offset = Read32(bytes);
        bool wide = Read32(bytes + 16) != 0;
        uint32_t unit = wide ? 2 : 1;
        uint32_t count = 0;
        // Up to two NULs in a row, or one at the start; never past the end of the bytes.
        auto at = [&](uint32_t index) {
            const uint8_t* p = bytes + offset + uint64_t(index) * unit;
            return wide ? uint32_t(Read16(p)) : uint32_t(*p);
        };
        uint32_t available = (length - offset) / unit;
        while (count < available) {
            if (at(count) == 0 && (count == 0 || at(count - 1) == 0)) break;
            ++count;
        }
        bool made = wide ? QVStringCreateWithBytes(bytes + offset, size_t(count) * 2,
                                                   kQVStringEncodingUTF16LE, false, names.Out())
                         : QVStringCreateWithNativeChars(
                               reinterpret_cast<const char*>(bytes + offset), count, names.Out());
        if (!made) return false;
    }
    QVAutoStringRef list;
    if (!QVStringCreateMutable(0, list.Out())) return false;
    uint32_t total = names.Get() != nullptr ? QVStringGetLength(names) : 0;
    uint32_t start = 0;
    for (uint32_t i = 0; i <= total; ++i) {
        if (i < total && QVStringGetCharAtIndex(names, i) != 0) continue;
        if (i > start) {
            QVAutoStringRef native, path;
            if (!QVStringCopySubstring(names, QVRange{start, i - start}, native.Out()) ||
                !QVPathFromNative(native, path.Out()))
                return false;
            if (!QVStringIsEmpty(list) && !QVStringAppendChar(list, u'\n')) return false;
            if (!QVStringAppend(list, path)) return false;
        }
        start = i + 1;
    }
    return QVStringCopyAndRelease(list.Take(), r_list);
}

bool QVClipboardPackHTML(QVDataRef fragment, QVDataRef& r_data) {
    uint32_t n = QVDataGetLength(fragment);
    if (n > uint32_t(INT32_MAX) - kHTMLHeaderLength - 2 * kHTMLWrapperLength) return false;
    char header[kHTMLHeaderLength + 1];
    int written = std::snprintf(header, sizeof header,
                                "Version:0.9\r\nStartHTML:%010d\r\nEndHTML:%010d\r\n"
                                "StartFragment:%010d\r\nEndFragment:%010d\r\n",
                                int(kHTMLHeaderLength), int(n + 171), int(kHTMLHeaderLength + 33),
                                int(n + 138));
    if (written != int(kHTMLHeaderLength)) return false;
    QVAutoDataRef data;
    return QVDataCreateMutable(0, data.Out()) &&
           QVDataAppendBytes(data, header, kHTMLHeaderLength) &&
           QVDataAppendBytes(data, kHTMLPrefix, kHTMLWrapperLength) &&
           QVDataAppendBytes(data, QVDataGetBytePtr(fragment), n) &&
           QVDataAppendBytes(data, kHTMLSuffix, kHTMLWrapperLength) &&
           QVDataCopyAndRelease(data.Take(), r_data);
}

bool QVClipboardUnpackHTML(QVDataRef data, QVDataRef& r_html) {
    const uint8_t* bytes = QVDataGetBytePtr(data);
    uint32_t length = QVDataGetLength(data);
    int64_t start = 0, end = 0;
    bool has_start = false, has_end = false;
    uint32_t at = 0;
    while (at < length) {
        uint32_t key = at;
        while (at < length && bytes[at] != ':' && !IsLineEnd(bytes[at]) && bytes[at] != '<')
            ++at;
        if (at == length || bytes[at] != ':') break;
        uint32_t key_end = at++;
        uint32_t value = at;
        while (at < length && !IsLineEnd(bytes[at]))
            ++at;
        if (at == length) break;
        uint32_t value_end = at;
        if (bytes[at] == '\r' && at + 1 < length && bytes[at + 1] == '\n') ++at;
        ++at;
        auto is = [&](const char* name) {
            size_t size = std::strlen(name);
            if (key_end - key != size) return false;
            for (size_t i = 0; i < size; ++i) {
                uint8_t c = bytes[key + i];
                if (c >= 'A' && c <= 'Z') c = uint8_t(c - 'A' + 'a');
                if (c != uint8_t(name[i])) return false;
            }
            return true;
        };
        int64_t number;
        if (!ParseNumber(bytes + value, value_end - value, number)) continue;
        if (is("starthtml")) {
            start = number;
            has_start = true;
        } else if (is("endhtml")) {
            end = number;
            has_end = true;
        }
    }
    if (!has_start || !has_end) return QVDataCreateWithBytes(nullptr, 0, r_html);
    if (end > int64_t(length)) end = length;
    if (end < 0) end = 0;
    if (start > end) start = end;
    if (start < 0) start = 0;
    return QVDataCreateWithBytes(bytes + start, uint32_t(end - start), r_html);
}

bool QVClipboardPackBMP(QVDataRef file, QVDataRef& r_dib) {
    uint32_t length = QVDataGetLength(file);
    if (length <= kFileHeader) return QVDataCreateWithBytes(nullptr, 0, r_dib);
    return QVDataCreateWithBytes(QVDataGetBytePtr(file) + kFileHeader, length - kFileHeader, r_dib);
}

bool QVClipboardUnpackBMP(QVDataRef dib, QVDataRef& r_file) {
    const uint8_t* bytes = QVDataGetBytePtr(dib);
    uint32_t length = QVDataGetLength(dib);
    if (length < 40 || length > UINT32_MAX - kFileHeader) return false;
    uint32_t header = Read32(bytes);
    if (header < 12 || header > length) return false;
    uint64_t offset = kFileHeader + uint64_t(header) + TableSize(bytes, header);
    if (offset > UINT32_MAX) return false;
    uint8_t file_header[kFileHeader] = {'B', 'M'};
    Write32(file_header + 2, length + kFileHeader);
    Write32(file_header + 10, uint32_t(offset));
    QVAutoDataRef file;
    return QVDataCreateMutable(0, file.Out()) &&
           QVDataAppendBytes(file, file_header, kFileHeader) &&
           QVDataAppendBytes(file, bytes, length) && QVDataCopyAndRelease(file.Take(), r_file);
}

bool QVClipboardMakeDIBV5(uint32_t width, uint32_t height, uint32_t stride, const uint32_t* pixels,
                          QVDataRef& r_dib) {
    if (width == 0 || height == 0 || pixels == nullptr || width > uint32_t(INT32_MAX) / 4 ||
        height > uint32_t(INT32_MAX) || stride < width * 4)
        return false;
    uint64_t row = uint64_t(width) * 4;
    uint64_t size = kDIBV5Header + row * height;
    if (size > UINT32_MAX) return false;
    uint8_t* block = nullptr;
    if (!QVMemoryAllocate(size_t(size), reinterpret_cast<void*&>(block))) return false;
    std::memset(block, 0, kDIBV5Header);
    Write32(block, kDIBV5Header);
    Write32(block + 4, width);
    Write32(block + 8, height);
    Write16(block + 12, 1);
    Write16(block + 14, 32);
    Write32(block + 40, 0x00FF0000);
    Write32(block + 44, 0x0000FF00);
    Write32(block + 48, 0x000000FF);
    Write32(block + 52, 0xFF000000);
    Write32(block + 56, 0x57696E20);
    const uint8_t* source = reinterpret_cast<const uint8_t*>(pixels);
    for (uint32_t i = 0; i < height; ++i)
        std::memcpy(block + kDIBV5Header + row * i, source + uint64_t(stride) * (height - 1 - i),
                    size_t(row));
    if (QVDataCreateWithBytesAndRelease(block, uint32_t(size), r_dib)) return true;
    QVMemoryDeallocate(block);
    return false;
}

}  // extern "C"
