// Reading sound files into audio clips.
#include "engine/media/sound_file.h"

#include <cmath>
#include <cstring>

#include "engine/script/number_scan.h"

namespace {

// Turns the bytes of a sound file into a layout record, and converts or scales sample bytes for
// the sound device. QVSoundFileParse picks a parser by the tags near the start, and the byte-order
// readers serve those parsers. Each parser checks that the bytes are there before it reads them,
// and fills a working copy that reaches the caller only when parsing succeeds. The sample
// functions keep no state between calls.
uint32_t ReadBig32(const uint8_t* bytes) {
    return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
}

uint16_t ReadBig16(const uint8_t* bytes) {
    return uint16_t(bytes[0] << 8 | bytes[1]);
}

uint32_t ReadLittle32(const uint8_t* bytes) {
    return uint32_t(bytes[3]) << 24 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[1]) << 8 | bytes[0];
}

uint16_t ReadLittle16(const uint8_t* bytes) {
    return uint16_t(bytes[1] << 8 | bytes[0]);
}

bool HasTag(const uint8_t* bytes, uint32_t length, uint32_t at, const char* tag) {
    return length >= at + 4 && std::memcmp(bytes + at, tag, 4) == 0;
}

// The record keeps the rate in 16 bits: a faster file would play at the wrong speed.
bool TakeRate(uint64_t rate, QVSoundFileLayout& x_layout) {
    if (rate == 0 || rate > 65535) return false;
    x_layout.rate = uint32_t(rate);
    return true;
}

// Reads the fixed 24-byte header. The samples are taken to run from the stored offset to the end
// of the file, so an offset equal to length gives an empty clip, not a refusal.
bool ParseSnd(const uint8_t* bytes, uint32_t length, QVSoundFileLayout& x_layout) {
    if (length < 24) return false;
    uint32_t offset = ReadBig32(bytes + 4);
    if (offset > length) return false;
    uint32_t encoding = ReadBig32(bytes + 12);
    if (!TakeRate(ReadBig32(bytes + 16), x_layout)) return false;
    x_layout.channels = uint16_t(ReadBig32(bytes + 20));
    switch (encoding) {
        case 0:
        case 1:
            x_layout.format = kQVSoundFormatMuLaw;
            x_layout.sample_size = 1;
            break;
        case 2:
        case 3:
        case 4:
        case 5:
            // Encodings 2 to 5 are linear samples of 1 to 4 bytes, so 3 gives 2. The format stays
            // as the caller set it.
            x_layout.sample_size = uint16_t(encoding - 1);
            break;
        default:
            break;
    }
    x_layout.offset = offset;
    x_layout.size = length - offset;
    return true;
}

bool ParseAiff(const uint8_t* bytes, uint32_t length, QVSoundFileLayout& x_layout) {
    // Positions are 64-bit so that a chunk length near the 32-bit limit cannot wrap the sum and
    // slip past the length check.
    uint64_t at = 12;
    while (at + 8 <= length) {
        const uint8_t* chunk = bytes + at;
        uint64_t chunk_length = ReadBig32(chunk + 4);
        uint64_t data = at + 8;
        if (data + chunk_length > length) return false;
        if (std::memcmp(chunk, "COMM", 4) == 0) {
            if (chunk_length < 18) return false;
            x_layout.channels = ReadBig16(bytes + data);
            x_layout.sample_size = uint16_t(ReadBig16(bytes + data + 6) / 8);
            // A rate of 44100.5 becomes 44100. The test below is written negated so that NaN is
            // refused too.
            double rate = std::trunc(QVExtendedToDouble(bytes + data + 8));
            if (!(rate >= 1 && rate <= 65535)) return false;
            x_layout.rate = uint32_t(rate);
        } else if (std::memcmp(chunk, "SSND", 4) == 0) {
            if (chunk_length < 8) return false;
            // Two 32-bit fields come before the samples. The walk ends here, so a COMM chunk
            // counts only when it came earlier.
            x_layout.offset = uint32_t(data + 8);
            x_layout.size = uint32_t(chunk_length - 8);
            return true;
        }
        // An odd length is followed by one pad byte that the length does not include.
        at = data + chunk_length + (chunk_length & 1);
    }
    return false;
}

// The next chunk of the given tag from at, with its data's start and length; false when the walk
// runs past the end first.
bool FindWaveChunk(const uint8_t* bytes, uint32_t length, const char* tag, uint64_t& x_at,
                   uint64_t& r_data, uint64_t& r_length) {
    for (;;) {
        if (x_at + 8 > length) return false;
        const uint8_t* chunk = bytes + x_at;
        r_length = ReadLittle32(chunk + 4);
        r_data = x_at + 8;
        if (r_data + r_length > length) return false;
        // Moved on before the tag is compared, so the next search starts behind the chunk just
        // found.
        x_at = r_data + r_length + (r_length & 1);
        if (std::memcmp(chunk, tag, 4) == 0) return true;
    }
}

bool ParseWave(const uint8_t* bytes, uint32_t length, QVSoundFileLayout& x_layout) {
    uint64_t at = 12, data, chunk_length;
    if (!FindWaveChunk(bytes, length, "fmt ", at, data, chunk_length) || chunk_length < 16)
        return false;
    // Read out now, because the search for the samples overwrites data and chunk_length.
    uint16_t channels = ReadLittle16(bytes + data + 2);
    uint32_t rate = ReadLittle32(bytes + data + 4);
    uint16_t sample_size = uint16_t(ReadLittle16(bytes + data + 14) / 8);
    if (!TakeRate(rate, x_layout)) return false;
    if (!FindWaveChunk(bytes, length, "data", at, data, chunk_length)) return false;
    x_layout.channels = channels;
    x_layout.sample_size = sample_size;
    x_layout.offset = uint32_t(data);
    x_layout.size = uint32_t(chunk_length);
    x_layout.format = kQVSoundFormatDevice;
    return true;
}

}  // namespace

bool QVSoundFileParse(const uint8_t* bytes, uint32_t length, QVSoundFileLayout& x_layout) {
    if (length == 0) return false;
    // A parser may fill some fields before it fails; the copy keeps x_layout untouched then.
    QVSoundFileLayout layout = x_layout;
    bool parsed;
    if (HasTag(bytes, length, 0, ".snd")) {
        parsed = ParseSnd(bytes, length, layout);
    } else if (HasTag(bytes, length, 0, "FORM") || HasTag(bytes, length, 8, "AIFF")) {
        parsed = ParseAiff(bytes, length, layout);
    } else if (HasTag(bytes, length, 0, "RIFF") && HasTag(bytes, length, 8, "WAVE")) {
        parsed = ParseWave(bytes, length, layout);
    } else {
        layout.offset = 0;
        layout.size = length;
        layout.rate = 11000;
        parsed = true;
    }
    // Playing needs a whole frame of at least one byte.
    if (!parsed || layout.channels == 0 || layout.sample_size == 0) return false;
    x_layout = layout;
    return true;
}

int16_t QVSoundMuLawToLinear(uint8_t byte) {
    // Mu-law bytes are stored inverted. The low four bits are the step, the next three the shift,
    // and 0x84 is a bias taken off again at the end: 0xFF gives 0, 0x80 gives 32124 and 0x00 gives
    // -32124.
    uint8_t code = uint8_t(~byte);
    int32_t magnitude = ((int32_t(code & 0x0F) << 3) + 0x84) << ((code & 0x70) >> 4);
    return int16_t((code & 0x80) != 0 ? 0x84 - magnitude : magnitude - 0x84);
}

void QVSoundMuLawToUnsigned8(const uint8_t* bytes, uint32_t size, uint8_t* r_samples) {
    for (uint32_t i = 0; i < size; ++i) {
        auto linear = uint16_t(QVSoundMuLawToLinear(bytes[i]));
        // The sum wraps in 8 bits: -32124 has the high byte 130, and 130 + 128 leaves 2.
        r_samples[i] = uint8_t((linear >> 8) + 128);
    }
}

void QVSoundLinearToDevice(uint8_t* x_samples, uint32_t size, uint16_t sample_size) {
    if (sample_size == 1) {
        for (uint32_t i = 0; i < size; ++i)
            x_samples[i] ^= 0x80;
        return;
    }
    for (uint32_t i = 0; i + 1 < size; i += 2) {
        uint8_t first = x_samples[i];
        x_samples[i] = x_samples[i + 1];
        x_samples[i + 1] = first;
    }
}

void QVSoundScaleDevice(const uint8_t* samples, uint32_t size, uint16_t sample_size,
                        uint32_t volume, uint8_t* r_scaled) {
    if (sample_size == 1) {
        // Silence is 128, so the distance from it is scaled: 228 at volume 5000 gives 128 + 50 =
        // 178.
        for (uint32_t i = 0; i < size; ++i)
            r_scaled[i] = uint8_t(128 + (int32_t(samples[i]) - 128) * int32_t(volume) / 10000);
        return;
    }
    if (sample_size != 2) {
        // Wider samples are handed over as they are; how they should sound is open.
        std::memcpy(r_scaled, samples, size);
        return;
    }
    uint32_t i = 0;
    for (; i + 1 < size; i += 2) {
        auto sample = int16_t(uint16_t(samples[i] | (samples[i + 1] << 8)));
        auto scaled = uint16_t(int32_t(sample) * int32_t(volume) / 10000);
        r_scaled[i] = uint8_t(scaled);
        r_scaled[i + 1] = uint8_t(scaled >> 8);
    }
    // An odd last byte is copied so that all size bytes of r_scaled are written.
    if (i < size) r_scaled[i] = samples[i];
}
