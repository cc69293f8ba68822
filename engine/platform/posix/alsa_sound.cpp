// Audio clips play through ALSA's "default" PCM, opened without blocking so that the engine's
// poll writes what the device takes and never waits for it.
#include "engine/platform/sound_output.h"

#if defined(ZQ_HAVE_ALSA)

#include <alsa/asoundlib.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <new>

#include "foundation/system/system.h"

namespace {

// The library's entries, bound when the first clip opens the device: a program that plays no
// sound starts without loading ALSA.
struct AlsaEntries {
    decltype(&::snd_config_update_free_global) snd_config_update_free_global;
    decltype(&::snd_lib_error_set_handler) snd_lib_error_set_handler;
    decltype(&::snd_pcm_close) snd_pcm_close;
    decltype(&::snd_pcm_drain) snd_pcm_drain;
    decltype(&::snd_pcm_drop) snd_pcm_drop;
    decltype(&::snd_pcm_open) snd_pcm_open;
    decltype(&::snd_pcm_recover) snd_pcm_recover;
    decltype(&::snd_pcm_set_params) snd_pcm_set_params;
    decltype(&::snd_pcm_state) snd_pcm_state;
    decltype(&::snd_pcm_writei) snd_pcm_writei;
};

struct AlsaEntry {
    const char* name;
    size_t offset;
};

#define QV_ALSA_ENTRY(name) \
    { #name, offsetof(AlsaEntries, name) }
constexpr AlsaEntry kAlsaEntries[] = {
    QV_ALSA_ENTRY(snd_config_update_free_global),
    QV_ALSA_ENTRY(snd_lib_error_set_handler),
    QV_ALSA_ENTRY(snd_pcm_close),
    QV_ALSA_ENTRY(snd_pcm_drain),
    QV_ALSA_ENTRY(snd_pcm_drop),
    QV_ALSA_ENTRY(snd_pcm_open),
    QV_ALSA_ENTRY(snd_pcm_recover),
    QV_ALSA_ENTRY(snd_pcm_set_params),
    QV_ALSA_ENTRY(snd_pcm_state),
    QV_ALSA_ENTRY(snd_pcm_writei),
};
#undef QV_ALSA_ENTRY

AlsaEntries sAlsa = {};
// 0 not tried, 1 bound, -1 missing.
int sAlsaState = 0;

// The entries once the library is loaded and has them all; none otherwise (tried once).
const AlsaEntries* BindAlsa() {
    if (sAlsaState == 0) {
        sAlsaState = -1;
        const char* reason = nullptr;
        void* library = QVSSystemLibraryOpen("libasound.so.2", reason);
        if (library == nullptr) return nullptr;
        AlsaEntries entries = {};
        for (const AlsaEntry& entry : kAlsaEntries) {
            void* address = QVSSystemLibraryLookup(library, entry.name);
            if (address == nullptr) return nullptr;
            std::memcpy(reinterpret_cast<char*>(&entries) + entry.offset, &address, sizeof address);
        }
        sAlsa = entries;
        sAlsaState = 1;
    }
    return sAlsaState == 1 ? &sAlsa : nullptr;
}

// A missing card is an ordinary answer here (the clip plays on the clock then), so the
// library's own report of it stays off the error stream.
void QuietErrors(const char*, int, const char*, int, const char*, ...) {}

// Room for a second of sound: more than the 250 ms between two writes.
constexpr unsigned kLatencyMicroseconds = 1000000;

class AlsaOutput final : public QVSoundOutput {
public:
    AlsaOutput(snd_pcm_t* pcm, uint32_t frame_bytes) : pcm_(pcm), frame_bytes_(frame_bytes) {}
    ~AlsaOutput() override {
        (void)sAlsa.snd_pcm_drop(pcm_);
        (void)sAlsa.snd_pcm_close(pcm_);
    }

    bool Write(const uint8_t* bytes, uint32_t size, uint32_t& r_taken) override {
        r_taken = 0;
        snd_pcm_uframes_t frames = size / frame_bytes_;
        if (frames == 0) return true;
        snd_pcm_sframes_t written = sAlsa.snd_pcm_writei(pcm_, bytes, frames);
        if (written == -EAGAIN) return true;
        if (written < 0) {
            // An underrun (the poll came late) starts the stream again; anything else ends it.
            return sAlsa.snd_pcm_recover(pcm_, int(written), 1) == 0;
        }
        r_taken = uint32_t(written) * frame_bytes_;
        return true;
    }

    bool Drain() override {
        if (draining_) return sAlsa.snd_pcm_state(pcm_) != SND_PCM_STATE_DRAINING;
        draining_ = true;
        // Without blocking the drain only begins (a stream still below its start threshold
        // is started by it); the state tells when it is over.
        int status = sAlsa.snd_pcm_drain(pcm_);
        return status != -EAGAIN || sAlsa.snd_pcm_state(pcm_) != SND_PCM_STATE_DRAINING;
    }

private:
    snd_pcm_t* pcm_;
    uint32_t frame_bytes_;
    bool draining_ = false;
};

bool FormatOf(uint16_t sample_size, snd_pcm_format_t& r_format) {
    switch (sample_size) {
        case 1:
            r_format = SND_PCM_FORMAT_U8;
            return true;
        case 2:
            r_format = SND_PCM_FORMAT_S16_LE;
            return true;
        case 3:
            r_format = SND_PCM_FORMAT_S24_3LE;
            return true;
        case 4:
            r_format = SND_PCM_FORMAT_S32_LE;
            return true;
        default:
            return false;
    }
}

}  // namespace

extern "C" QVSoundOutput* QVSoundOutputOpen(const QVSoundLayout& layout) {
    snd_pcm_format_t format;
    if (layout.channels == 0 || layout.rate == 0 || !FormatOf(layout.sample_size, format) ||
        BindAlsa() == nullptr)
        return nullptr;
    (void)sAlsa.snd_lib_error_set_handler(QuietErrors);
    snd_pcm_t* pcm = nullptr;
    if (sAlsa.snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0)
        return nullptr;
    if (sAlsa.snd_pcm_set_params(pcm, format, SND_PCM_ACCESS_RW_INTERLEAVED, layout.channels,
                                 layout.rate, 1, kLatencyMicroseconds) < 0) {
        (void)sAlsa.snd_pcm_close(pcm);
        return nullptr;
    }
    auto output =
        new (std::nothrow) AlsaOutput(pcm, uint32_t(layout.channels) * layout.sample_size);
    if (output == nullptr) (void)sAlsa.snd_pcm_close(pcm);
    return output;
}

extern "C" void QVSoundOutputReloadConfiguration(void) {
    // A library never loaded has no configuration to forget.
    if (sAlsaState == 1) (void)sAlsa.snd_config_update_free_global();
}

#else

// Built without ALSA: no device opens, so clips play on the clock.
extern "C" QVSoundOutput* QVSoundOutputOpen(const QVSoundLayout&) {
    return nullptr;
}

extern "C" void QVSoundOutputReloadConfiguration(void) {}

#endif
