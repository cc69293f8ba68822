// The sound device audio clips play through: one stream of interleaved samples in the layout
// it was opened with (8-bit unsigned or 16-bit little-endian), fed as the device takes them
// from the engine thread's poll. Linux plays through ALSA, Windows through the wave-out device.
#pragma once

#include <cstdint>

struct QVSoundLayout {
    uint16_t channels = 1;
    uint16_t sample_size = 1;
    uint32_t rate = 8000;
};

class QVSoundOutput {
public:
    virtual ~QVSoundOutput() = default;
    // Hands over as many whole frames of the bytes as the device takes now (none when it is
    // full); false when the device failed.
    [[nodiscard]] virtual bool Write(const uint8_t* bytes, uint32_t size, uint32_t& r_taken) = 0;
    // Everything is written: lets it play out, true once it has (or the device failed).
    [[nodiscard]] virtual bool Drain() = 0;
};

extern "C" {

// The default device opened for the layout, without waiting; none when no device opens (or
// the layout is one it cannot play). Deleting it stops the sound at once.
QVSoundOutput* QVSoundOutputOpen(const QVSoundLayout& layout);
// The device's configuration is read again at the next open, where the platform keeps one
// (ALSA reads it once a process): for a program that has just pointed the device elsewhere.
void QVSoundOutputReloadConfiguration(void);

// The process's play level, 0 to 100, starting at 100: the samples are scaled by it, since a
// stream has no volume of its own and no mixer is changed.
uint16_t QVSoundGetSystemLoudness(void);
void QVSoundSetSystemLoudness(uint16_t loudness);
// Whether sounds may play at all: set when the engine opens; until then the play command does
// nothing.
bool QVSoundIsAvailable(void);
void QVSoundSetAvailable(bool available);
// Whether sound goes to the external destination; both devices play it the same.
bool QVSoundGetExternalDestination(void);
void QVSoundSetExternalDestination(bool external);

}  // extern "C"
