// Audio clips play through the wave-out device (the mapper, no callback): each write from the
// engine's poll becomes a block of its own, and a block is done when the device marks it so.
#include <windows.h>

#include <mmsystem.h>

#include <memory>
#include <new>
#include <vector>

#include "engine/platform/sound_output.h"

namespace {

// Blocks queued at once: a second of sound each keeps the device fed between polls.
constexpr size_t kQueuedBlocks = 3;

struct Block {
    WAVEHDR header{};
    std::vector<uint8_t> bytes;
};

class WaveOutput final : public QVSoundOutput {
public:
    explicit WaveOutput(HWAVEOUT device) : device_(device) {}
    ~WaveOutput() override {
        (void)waveOutReset(device_);
        for (auto& block : blocks_)
            (void)waveOutUnprepareHeader(device_, &block->header, sizeof(WAVEHDR));
        (void)waveOutClose(device_);
    }

    bool Write(const uint8_t* bytes, uint32_t size, uint32_t& r_taken) override {
        r_taken = 0;
        Reclaim();
        if (size == 0 || blocks_.size() >= kQueuedBlocks) return true;
        auto block = std::unique_ptr<Block>(new (std::nothrow) Block);
        if (block == nullptr) return false;
        try {
            block->bytes.assign(bytes, bytes + size);
        } catch (const std::bad_alloc&) {
            return false;
        }
        block->header.lpData = reinterpret_cast<LPSTR>(block->bytes.data());
        block->header.dwBufferLength = size;
        if (waveOutPrepareHeader(device_, &block->header, sizeof(WAVEHDR)) != MMSYSERR_NOERROR)
            return false;
        if (waveOutWrite(device_, &block->header, sizeof(WAVEHDR)) != MMSYSERR_NOERROR) {
            (void)waveOutUnprepareHeader(device_, &block->header, sizeof(WAVEHDR));
            return false;
        }
        blocks_.push_back(std::move(block));
        r_taken = size;
        return true;
    }

    bool Drain() override {
        Reclaim();
        return blocks_.empty();
    }

private:
    // Blocks play in order, so the done ones are at the front.
    void Reclaim() {
        size_t done = 0;
        while (done < blocks_.size() && (blocks_[done]->header.dwFlags & WHDR_DONE) != 0) {
            (void)waveOutUnprepareHeader(device_, &blocks_[done]->header, sizeof(WAVEHDR));
            ++done;
        }
        blocks_.erase(blocks_.begin(), blocks_.begin() + ptrdiff_t(done));
    }

    HWAVEOUT device_;
    std::vector<std::unique_ptr<Block>> blocks_;
};

}  // namespace

extern "C" QVSoundOutput* QVSoundOutputOpen(const QVSoundLayout& layout) {
    if (layout.channels == 0 || layout.rate == 0 || layout.sample_size == 0) return nullptr;
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = layout.channels;
    format.nSamplesPerSec = layout.rate;
    format.wBitsPerSample = WORD(8 * layout.sample_size);
    format.nBlockAlign = WORD(layout.sample_size * layout.channels);
    format.nAvgBytesPerSec = format.nBlockAlign * layout.rate;
    HWAVEOUT device = nullptr;
    if (waveOutOpen(&device, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL | WAVE_ALLOWSYNC) !=
        MMSYSERR_NOERROR)
        return nullptr;
    auto output = new (std::nothrow) WaveOutput(device);
    if (output == nullptr) (void)waveOutClose(device);
    return output;
}

// The wave-out device has no configuration of its own to read.
extern "C" void QVSoundOutputReloadConfiguration(void) {}
