// Audio clips, video clips and players, so far with their defaults: sound is neither recorded
// nor played back yet.
#pragma once

#include <cstdint>

#include "engine/objects/control.h"
#include "engine/objects/object.h"

class QVContext;

// The flag word bit of a clip whose loudness is not 100 (the record holds it then).
constexpr uint32_t kQVAudioClipFlagLoudness = 0x4000;
// Video clip flag word bits: a frame rate is set, a scale is set.
constexpr uint32_t kQVVideoClipFlagFrameRate = 0x4000;
constexpr uint32_t kQVVideoClipFlagScale = 0x8000;

class QVAudioClip : public QVObject {
public:
    // No samples: format 0, one channel of 1-byte samples at 8000 a second, loudness 100.
    QVAudioClip() = default;
    QVAudioClip(const QVAudioClip& source);
    ~QVAudioClip() override;

    uint32_t GetType() const override;
    const char* GetTypeName() const override;
    bool VisitSelf(QVObjectVisitor& visitor) override;
    QVHandler* GetDirectHandler(uint32_t kind, QVNameRef name, uint8_t& r_finish) override {
        return GetOwnDirectHandler(kind, name, r_finish);
    }
    // Tag 20, the common record, the samples and their form, the loudness when it is not 100
    // and the property sets.
    [[nodiscard]] QVIOStatus Save(QVIOHandle* stream, uint32_t part_id, bool force_extended,
                                  uint32_t version, QVStackWriteState& x_state) override;
    [[nodiscard]] QVIOStatus Load(QVIOHandle* stream, uint32_t version,
                                  QVStackReadState& x_state) override;

    // Takes a copy of the samples; false when memory runs out.
    [[nodiscard]] bool SetSamples(const void* bytes, uint32_t size, uint32_t format,
                                  uint16_t channels, uint16_t sample_size, uint32_t rate);
    void SetLoudness(uint16_t loudness);
    const uint8_t* GetSamples() const { return samples_; }
    uint32_t GetSize() const { return size_; }

    // A temporary clip, deleted when it stops.
    void SetDisposable() { disposable_ = true; }
    bool IsDisposable() const { return disposable_; }
    uint32_t GetFormat() const { return format_; }
    uint16_t GetChannels() const { return channels_; }
    uint16_t GetSampleSize() const { return sample_size_; }
    uint32_t GetRate() const { return rate_; }
    uint16_t GetLoudness() const { return loudness_; }

private:
    uint8_t* samples_ = nullptr;
    uint32_t size_ = 0;
    uint32_t format_ = 0;
    uint16_t channels_ = 1;
    uint16_t sample_size_ = 1;
    uint32_t rate_ = 8000;
    uint16_t loudness_ = 100;
    bool disposable_ = false;
};

class QVVideoClip : public QVObject {
public:
    QVVideoClip() = default;
    QVVideoClip(const QVVideoClip& source);
    ~QVVideoClip() override;

    uint32_t GetType() const override;
    const char* GetTypeName() const override;
    bool VisitSelf(QVObjectVisitor& visitor) override;
    QVHandler* GetDirectHandler(uint32_t kind, QVNameRef name, uint8_t& r_finish) override {
        return GetOwnDirectHandler(kind, name, r_finish);
    }
    // Tag 21, the common record, the movie's bytes, the frame rate and scale when set (the
    // scale times 65535) and the property sets.
    [[nodiscard]] QVIOStatus Save(QVIOHandle* stream, uint32_t part_id, bool force_extended,
                                  uint32_t version, QVStackWriteState& x_state) override;
    [[nodiscard]] QVIOStatus Load(QVIOHandle* stream, uint32_t version,
                                  QVStackReadState& x_state) override;

    // Takes a copy of the movie's bytes; false when memory runs out.
    [[nodiscard]] bool SetData(const void* bytes, uint32_t size);
    void SetFrameRate(uint16_t rate);
    void SetScale(double scale);
    const uint8_t* GetData() const { return data_; }
    uint32_t GetSize() const { return size_; }
    uint16_t GetFrameRate() const { return frame_rate_; }
    double GetScale() const { return scale_; }

private:
    double scale_ = 1.0;
    uint16_t frame_rate_ = 0;
    uint8_t* data_ = nullptr;
    uint32_t size_ = 0;
};

class QVPlayer : public QVControl {
public:
    QVPlayer() = default;
    QVPlayer(const QVPlayer& source) = default;

    uint32_t GetType() const override;
    const char* GetTypeName() const override;
    bool VisitSelf(QVObjectVisitor& visitor) override;
    QVControl* Clone(QVObject* owner) override;
};

extern "C" {

// Gives the stacks the clips' factory.
void QVMediaRegisterCalls(void);

// Stops the audio clip now playing and ends it: the object waiting for it is sent
// "playStopped" with the clip's name and forgotten, and a temporary clip is deleted.
// The clip now playing has ended: it is forgotten (nothing more when it is gone), the object
// waiting for it (a stack through its current card) is sent "playStopped" with the clip's name
// and forgotten, and a disposable clip is deleted.
void QVAudioClipFinishPlaying(void);
void QVAudioClipStopCurrent(void);
// Ends the clip now playing once its playing has finished.
void QVAudioClipCheckCurrent(void);
// Each player of the stack (every player for none) learns whether its native view may show and
// gets the drawing context for its platform player.
void QVPlayerListSyncVisibility(QVObject* stack, QVContext* context);
// Every player of the stack gives up its native view layer; or every player with a platform
// player that is not hidden takes it again.
void QVPlayerListDetachViews(QVObject* stack);
void QVPlayerListAttachViews(QVObject* stack);

}  // extern "C"
