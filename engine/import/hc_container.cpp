// The three containers of a HyperCard stack: a bare data fork, MacBinary and BinHex 4.0.
#include <cstring>

#include "engine/import/hc_import.h"

namespace {

// Works out which container wraps the stack and points the forks at its bytes. QVHcOpenContainer
// resets the result, then tries the bare fork, the MacBinary header and last the BinHex text,
// which DecodeBinHex unpacks before OpenBinHex reads the header from the result. In the first two
// cases the forks point into the caller's buffer, which must outlive them. For BinHex they point
// into the decoded vector of the same QVHcForks, so a copy would still point at the original's
// buffer.
uint32_t Be32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// A BinHex text's runs may not make more than this (a stack file is far smaller).
constexpr size_t kLargestDecoded = 256u * 1024 * 1024;

// A character's position is its six-bit value: "!" is 0 and "r" is 63.
constexpr char kBinHexAlphabet[] =
    "!\"#$%&'()*+,-012345689@ABCDEFGHIJKLMNPQRSTUVXYZ[`abcdefhijklmpqr";

int BinHexValue(uint8_t c) {
    const char* at = std::strchr(kBinHexAlphabet, c);
    // strchr also finds the terminating zero, so without the test a zero byte would count as value
    // 64.
    return c != 0 && at != nullptr ? int(at - kBinHexAlphabet) : -1;
}

// The six-bit characters up to the closing ":", then the runs (0x90 and a count) undone.
bool DecodeBinHex(const uint8_t* text, size_t count, std::vector<uint8_t>& r_bytes,
                  std::string& r_error) {
    std::vector<uint8_t> packed;
    uint32_t bits = 0;
    int held = 0;
    size_t at = 0;
    bool closed = false;
    for (; at < count; ++at) {
        uint8_t c = text[at];
        if (c == ':') {
            closed = true;
            break;
        }
        if (c == '\r' || c == '\n') continue;
        int value = BinHexValue(c);
        if (value < 0) {
            r_error = "Error: bad BinHex character";
            return false;
        }
        bits = bits << 6 | uint32_t(value);
        held += 6;
        // Four characters give three bytes: held goes 6, 12 to 4, 10 to 2, 8 to 0. Bits already
        // written are shifted out of the top or cut off by the cast, and bits left over at the
        // colon are dropped.
        if (held >= 8) {
            held -= 8;
            packed.push_back(uint8_t(bits >> held));
        }
    }
    if (!closed) {
        r_error = "Error: BinHex data has no end";
        return false;
    }
    r_bytes.clear();
    r_bytes.reserve(packed.size());
    bool have_last = false;
    uint8_t last = 0;
    for (size_t i = 0; i < packed.size(); ++i) {
        if (packed[i] != 0x90) {
            last = packed[i];
            have_last = true;
            r_bytes.push_back(last);
            continue;
        }
        if (i + 1 >= packed.size()) {
            r_error = "Error: BinHex run has no count";
            return false;
        }
        uint8_t repeat = packed[++i];
        // A zero count stands for a literal 0x90, which a following run can repeat in turn: 90 00
        // 90 03 gives three 0x90 bytes.
        if (repeat == 0) {
            last = 0x90;
            have_last = true;
            r_bytes.push_back(last);
        } else if (!have_last) {
            r_error = "Error: BinHex run has nothing to repeat";
            return false;
        } else if (r_bytes.size() + repeat > kLargestDecoded) {
            r_error = "Error: BinHex data is too large";
            return false;
        } else {
            // The count includes the byte already written, so 41 90 05 adds four more 0x41 to make
            // five.
            r_bytes.insert(r_bytes.end(), repeat - 1u, last);
        }
    }
    return true;
}

bool OpenBinHex(const uint8_t* bytes, size_t count, QVHcForks& r_forks, std::string& r_error) {
    size_t window = count < 255 ? count : 255;
    const uint8_t* found = nullptr;
    // Adding to the index instead of subtracting from the window keeps inputs shorter than six
    // bytes from wrapping around.
    for (size_t at = 0; at + 6 <= window; ++at)
        if (std::memcmp(bytes + at, "BinHex", 6) == 0) {
            found = bytes + at;
            break;
        }
    if (found == nullptr) {
        r_error = "Error: not a HyperCard stack";
        return false;
    }
    const uint8_t* end = bytes + count;
    const uint8_t* colon = found + 6;
    while (colon < end && *colon != ':' && *colon != 0)
        ++colon;
    if (colon >= end || *colon != ':') {
        r_error = "Error: BinHex data has no start";
        return false;
    }
    ++colon;
    std::vector<uint8_t>& decoded = r_forks.decoded;
    if (!DecodeBinHex(colon, size_t(end - colon), decoded, r_error)) return false;
    if (decoded.empty()) {
        r_error = "Error: BinHex header is damaged";
        return false;
    }
    size_t name_length = decoded[0];
    // The name is followed by 21 bytes: a version byte, type, creator, flags, two fork lengths and
    // a CRC. With the length byte that makes 22, so a five-letter name puts the data fork at 27.
    size_t data_start = name_length + 22;
    if (decoded.size() < data_start) {
        r_error = "Error: BinHex header is damaged";
        return false;
    }
    if (std::memcmp(decoded.data() + name_length + 2, "STAK", 4) != 0) {
        r_error = "Error: not a HyperCard stack";
        return false;
    }
    uint64_t data_size = Be32(decoded.data() + name_length + 12);
    uint64_t resources_size = Be32(decoded.data() + name_length + 16);
    // The data fork, its CRC and the resource fork must all be there.
    uint64_t available = decoded.size() - data_start;
    // The first test must come first, as it keeps the subtraction in the second from wrapping
    // below zero.
    if (data_size + 2 > available || resources_size > available - data_size - 2) {
        r_error = "Error: BinHex forks run past the data";
        return false;
    }
    r_forks.name.assign(reinterpret_cast<const char*>(decoded.data() + 1), name_length);
    r_forks.binhex = true;
    r_forks.data = decoded.data() + data_start;
    r_forks.data_size = size_t(data_size);
    r_forks.resources = resources_size != 0 ? r_forks.data + data_size + 2 : nullptr;
    r_forks.resources_size = size_t(resources_size);
    return true;
}

}  // namespace

bool QVHcOpenContainer(const uint8_t* bytes, size_t count, QVHcForks& r_forks,
                       std::string& r_error) {
    r_forks = QVHcForks();
    if (count >= 8 && std::memcmp(bytes + 4, "STAK", 4) == 0) {
        r_forks.data = bytes;
        r_forks.data_size = count;
        return true;
    }
    // These three bytes are zero in a MacBinary header. Once they match, a wrong file type is
    // final and BinHex is not tried.
    if (count >= 128 && bytes[0] == 0 && bytes[74] == 0 && bytes[82] == 0) {
        if (std::memcmp(bytes + 65, "STAK", 4) != 0) {
            r_error = "Error: not a HyperCard stack";
            return false;
        }
        size_t name_end = 2;
        while (name_end < 65 && bytes[name_end] != 0)
            ++name_end;
        uint64_t data_size = Be32(bytes + 83);
        uint64_t resources_size = Be32(bytes + 87);
        // The resource fork starts on the next 128-byte boundary after the header and data: a data
        // fork of 300 bytes ends at 428, and (300 + 255) & ~127 gives 512.
        uint64_t resources_at = (data_size + 255) & ~uint64_t(127);
        if (128 + data_size > count ||
            (resources_size != 0 && resources_at + resources_size > count)) {
            r_error = "Error: MacBinary forks run past the file";
            return false;
        }
        r_forks.name.assign(reinterpret_cast<const char*>(bytes + 2), name_end - 2);
        r_forks.data = bytes + 128;
        r_forks.data_size = size_t(data_size);
        r_forks.resources = resources_size != 0 ? bytes + resources_at : nullptr;
        r_forks.resources_size = size_t(resources_size);
        return true;
    }
    return OpenBinHex(bytes, count, r_forks, r_error);
}
