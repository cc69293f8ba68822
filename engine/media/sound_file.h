// Reading sound files into audio clips: ".snd", AIFF and WAVE headers, anything else as raw
// samples; and turning the samples into the layout the sound device takes.
#pragma once

#include <cstdint>

// Where a file's samples are and how they are laid out. The caller fills in the clip's own
// fields first: a header that does not name one leaves it as it was.
struct QVSoundFileLayout {
    uint32_t offset = 0;
    uint32_t size = 0;
    uint32_t format = 0;
    uint16_t channels = 1;
    uint16_t sample_size = 1;
    uint32_t rate = 8000;
};

// Sample formats: linear signed (16-bit big-endian), G.711 mu-law, and the device's own layout
// (8-bit unsigned, 16-bit little-endian).
constexpr uint32_t kQVSoundFormatLinear = 0;
constexpr uint32_t kQVSoundFormatMuLaw = 1;
constexpr uint32_t kQVSoundFormatDevice = 2;

// The layout of the file's bytes. False refuses the file: an empty file, a header or chunk
// shorter than the fields read from it, samples said to lie past the end, no sample chunk, a
// WAVE chunk walk past the end, or a rate (or channel count, or sample size) that a clip cannot
// play. Nothing beyond length is read.
[[nodiscard]] bool QVSoundFileParse(const uint8_t* bytes, uint32_t length,
                                    QVSoundFileLayout& x_layout);

// A mu-law byte as G.711 expands it to 16-bit linear.
int16_t QVSoundMuLawToLinear(uint8_t byte);
// Mu-law bytes as 8-bit unsigned samples: the high byte of each expansion, offset by 128.
void QVSoundMuLawToUnsigned8(const uint8_t* bytes, uint32_t size, uint8_t* r_samples);
// Linear signed samples into the device's layout in place: 1-byte samples get their top bit
// flipped, wider ones have each pair of bytes swapped.
void QVSoundLinearToDevice(uint8_t* x_samples, uint32_t size, uint16_t sample_size);
// Device-layout samples (8-bit unsigned or 16-bit little-endian) at volume / 10000 of their
// level, into r_scaled (size bytes); samples of other sizes are copied unchanged.
void QVSoundScaleDevice(const uint8_t* samples, uint32_t size, uint16_t sample_size,
                        uint32_t volume, uint8_t* r_scaled);
