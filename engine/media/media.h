// Audio clips, video clips and players, so far with their defaults: sound is neither recorded
// nor played back yet.
#pragma once

#include <cstdint>

#include "engine/objects/control.h"
#include "engine/objects/object.h"

class QVContext;

class QVAudioClip : public QVObject {
public:
    // No samples: format 0, one channel of 1-byte samples at 8000 a second, loudness 100.
    QVAudioClip() = default;
    QVAudioClip(const QVAudioClip& source) = default;

    uint32_t GetType() const override;
    const char* GetTypeName() const override;
    bool VisitSelf(QVObjectVisitor& visitor) override;

    // A temporary clip, deleted when it stops.
    void SetDisposable() { disposable_ = true; }
    bool IsDisposable() const { return disposable_; }
    uint32_t GetFormat() const { return format_; }
    uint16_t GetChannels() const { return channels_; }
    uint16_t GetSampleSize() const { return sample_size_; }
    uint32_t GetRate() const { return rate_; }
    uint16_t GetLoudness() const { return loudness_; }

private:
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
    QVVideoClip(const QVVideoClip& source) = default;

    uint32_t GetType() const override;
    const char* GetTypeName() const override;
    bool VisitSelf(QVObjectVisitor& visitor) override;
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

// Stops the audio clip now playing: the object waiting for its "playStopped" is forgotten and
// a temporary clip is deleted.
void QVAudioClipStopCurrent(void);
// Each player of the stack (every player for none) learns whether its native view may show and
// gets the drawing context for its platform player.
void QVPlayerListSyncVisibility(QVObject* stack, QVContext* context);

}  // extern "C"
