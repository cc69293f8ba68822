// The resource fork of a HyperCard stack: icons, cursors and sounds; the rest is reported.
#include <cmath>
#include <cstring>

#include "engine/import/hc_import.h"

namespace {

// Reads the resource map and turns icons, cursors and sounds into import records.
// ParseResourceFork lays one Fork view over the whole fork, then narrower ones over the map, the
// data area and each resource, so that a length is checked against the part it belongs to. Sounds
// go on to ParseSound; kept records raise highest_id. MapIconId looks through the icons gathered
// here, so it gives the right answer only after the parse. A Fork does not own its bytes, and its
// readers check nothing: call Has first.
class Fork {
public:
    Fork(const uint8_t* bytes, size_t count) : bytes_(bytes), count_(count) {}
    // Subtracting after the first test avoids a sum that could overflow with a huge offset or
    // length.
    bool Has(uint64_t at, uint64_t length) const { return at <= count_ && length <= count_ - at; }
    uint16_t U16(size_t at) const { return uint16_t(bytes_[at] << 8 | bytes_[at + 1]); }
    uint32_t U32(size_t at) const {
        return uint32_t(bytes_[at]) << 24 | uint32_t(bytes_[at + 1]) << 16 |
               uint32_t(bytes_[at + 2]) << 8 | bytes_[at + 3];
    }
    const uint8_t* At(size_t at) const { return bytes_ + at; }
    size_t Size() const { return count_; }

private:
    const uint8_t* bytes_;
    size_t count_;
};

// The sound's samples and rate; false when it is not 8-bit uncompressed or runs past its bytes.
bool ParseSound(const Fork& data, QVHcSound& r_sound) {
    if (!data.Has(0, 2)) return false;
    uint16_t format = data.U16(0);
    uint32_t header = 0, rate = 0, count = 0;
    uint8_t encoding = 0;
    int8_t base_note = 0;
    // Format 1 is read at fixed places, those of a sound header that starts at byte 20: the count
    // at 24 is 20 + 4 and the encoding at 40 is 20 + 20. Other formats go through the header
    // offset at byte 10.
    if (format == 1) {
        if (!data.Has(0, 42)) return false;
        encoding = data.At(40)[0];
        header = data.U32(16) & 0xFFFF;
        rate = data.U16(28);
        count = data.U32(24);
        base_note = int8_t(data.At(41)[0]);
    } else {
        if (!data.Has(0, 14)) return false;
        header = data.U32(10) & 0xFFFF;
        if (!data.Has(header, 22)) return false;
        encoding = data.At(header + 20)[0];
        // Only the upper half of the 16.16 fixed-point rate is read, so a fraction of a hertz is
        // lost.
        rate = data.U16(header + 8);
        count = data.U32(header + 4);
        base_note = int8_t(data.At(header + 21)[0]);
    }
    if (encoding != 0) return false;
    // The header offset is widened first so the sum is made in 64 bits. This check must precede
    // the resize, which would otherwise trust a damaged count.
    if (!data.Has(uint64_t(header) + 22, count)) return false;
    r_sound.samples.resize(count);
    const uint8_t* samples = data.At(header + 22);
    for (uint32_t i = 0; i < count; ++i)
        r_sound.samples[i] = int8_t(samples[i] - 128);
    // A base note far below middle C asks for more than 16 bits hold: the fastest rate then.
    double scaled = std::trunc(rate / std::pow(1.05946309434, base_note - 60));
    // Note 60 leaves the rate alone and each octave above halves it: 22254 with base note 72
    // becomes 11127.
    r_sound.rate = scaled < 65535.0 ? uint16_t(scaled) : uint16_t(65535);
    return true;
}

}  // namespace

void QVHcImport::ParseResourceFork(const uint8_t* bytes, size_t count) {
    Fork fork(bytes, count);
    if (!fork.Has(0, 16)) {
        Report("Error: damaged resource fork");
        return;
    }
    uint64_t data_at = fork.U32(0);
    uint64_t data_length = fork.U32(8);
    // The map is taken to begin right where the data area ends; the map offset in the header is
    // not used.
    uint64_t map_at = data_at + data_length;
    if (!fork.Has(map_at, 30) || !fork.Has(data_at, data_length)) {
        Report("Error: damaged resource map");
        return;
    }
    Fork map(fork.At(map_at), fork.Size() - map_at);
    Fork data(fork.At(data_at), data_length);
    uint16_t names_at = map.U16(26);
    uint32_t type_count = uint32_t(map.U16(28)) + 1;
    // The count is stored less one, so 0xFFFF means no types, not 65536.
    if (map.U16(28) == 0xFFFF) type_count = 0;
    if (!map.Has(30, uint64_t(type_count) * 8)) {
        Report("Error: damaged resource map");
        return;
    }
    // The reference lists follow the type list back to back, in type order.
    uint64_t reference_at = 30 + uint64_t(type_count) * 8;
    for (uint32_t t = 0; t < type_count; ++t) {
        const uint8_t* type = map.At(30 + t * 8);
        uint32_t resources = uint32_t(map.U16(30 + t * 8 + 4)) + 1;
        // The step sits in the loop head so that a skipped resource still moves on to the next
        // reference.
        for (uint32_t r = 0; r < resources; ++r, reference_at += 12) {
            if (!map.Has(reference_at, 12)) {
                Report("Error: damaged resource map");
                return;
            }
            int16_t id = int16_t(map.U16(reference_at));
            uint16_t name_at = map.U16(reference_at + 2);
            // The top byte holds the resource's attributes; the lower three are its offset in the
            // data area.
            uint32_t offset = map.U32(reference_at + 4) & 0xFFFFFF;
            std::string name;
            if (name_at != 0xFFFF) {
                uint64_t at = uint64_t(names_at) + name_at;
                // Names are a length byte and then the characters. One that runs past the map is
                // left empty and the resource is still kept.
                if (map.Has(at, 1) && map.Has(at + 1, map.At(at)[0]))
                    name.assign(reinterpret_cast<const char*>(map.At(at + 1)), map.At(at)[0]);
            }
            if (!data.Has(offset, 4) || !data.Has(uint64_t(offset) + 4, data.U32(offset))) {
                Report("Error: damaged resource %4.4s id %d", reinterpret_cast<const char*>(type),
                       id);
                continue;
            }
            Fork resource(data.At(offset + 4), data.U32(offset));
            if (std::memcmp(type, "ICON", 4) == 0 || std::memcmp(type, "CURS", 4) == 0) {
                QVHcPicture picture;
                // Going through uint16_t stops sign extension: id -1 is kept as 65535, so
                // highest_id does not jump to the top of its range.
                picture.id = uint32_t(uint16_t(id));
                picture.name = name;
                picture.bytes.assign(resource.At(0), resource.At(0) + resource.Size());
                // Its image keeps the id, which later ids must follow.
                if (picture.id > highest_id) highest_id = picture.id;
                (type[0] == 'I' ? icons : cursors).push_back(std::move(picture));
            } else if (std::memcmp(type, "snd ", 4) == 0) {
                QVHcSound sound;
                sound.id = uint16_t(id);
                sound.name = name;
                if (ParseSound(resource, sound)) {
                    if (sound.id > highest_id) highest_id = sound.id;
                    sounds.push_back(std::move(sound));
                }
            } else {
                Report("Not converting %4.4s id %5d \"%s\"", reinterpret_cast<const char*>(type),
                       id, name.c_str());
            }
        }
    }
}

bool QVHcImport::HasIcon(int32_t number) const {
    for (const QVHcPicture& icon : icons)
        if (int32_t(icon.id) == number) return true;
    return false;
}

uint32_t QVHcImport::MapIconId(int32_t number) const {
    if (number == 0) return 0;
    // The stack's own icon wins over the table: 1006 stays 1006 if the stack has it, otherwise it
    // becomes 359. A number found in neither place gets 330.
    if (HasIcon(number)) return uint32_t(number);
    // The stack's old built-in icons and the ones of ours that stand for them.
    static constexpr int32_t kBuiltIn[][2] = {
        {1000, 344},  {1001, 344},  {1002, 379},  {1003, 379},  {1004, 342}, {1005, 343},
        {1006, 359},  {1007, 335},  {1008, 336},  {1019, 359},  {2002, 361}, {24694, 330},
        {26884, 379}, {18814, 339}, {27056, 356}, {15420, 320},
    };
    for (const auto& row : kBuiltIn)
        if (row[0] == number) return uint32_t(row[1]);
    return 330;
}
