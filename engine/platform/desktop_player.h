// What the desktop players share: the load state, the media types, the selection, the markers,
// looping and mirroring, and the property rows that read and write them. Each platform opens the
// movie, seeks, plays and pauses, and answers for its times, rate, loudness and picture.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/platform/platform_player.h"
#include "foundation/value.h"

class QVDesktopPlayer : public QVPlatformPlayer {
public:
    // 100 ns units, as the time scale says.
    static constexpr uint64_t kTimeScale = 10000000;

    bool IsPlaying() final { return state_ == 2; }
    // Pauses, keeping the position.
    void Stop() final { (void)Pause(false); }
    void UnlockBitmap(QVImageBitmap*) override {}
    void SetProperty(uint32_t property, uint32_t type, void* value) final;
    void GetProperty(uint32_t property, uint32_t type, void* r_value) final;
    // The desktop players show no tracks.
    void CountTracks(uint32_t& r_count) final { r_count = 0; }
    bool FindTrackWithId(uint32_t, uint32_t&) final { return false; }
    void SetTrackProperty(uint32_t, uint32_t, uint32_t, void*) final {}
    void GetTrackProperty(uint32_t, uint32_t, uint32_t, void*) final {}

    // 0 stopped, 1 paused, 2 playing.
    int32_t GetState() const { return state_; }

protected:
    // An offscreen player lends its frames; the others show them in a view of their own.
    explicit QVDesktopPlayer(bool offscreen) : offscreen_(offscreen) {}

    // Opens the movie a URL or a file name names (the caller keeps the string, which may be
    // none); a movie that does not open leaves none loaded.
    virtual void Open(bool url, QVStringRef name) = 0;
    [[nodiscard]] virtual bool Seek(uint64_t time) = 0;
    // Takes a changed selection or play-selection flag to the movie.
    [[nodiscard]] virtual bool ApplySelection() = 0;
    // Pauses, or stops when asked: a stopped player plays again from the start of its range.
    [[nodiscard]] virtual bool Pause(bool stop) = 0;
    virtual void SetRate(double rate) = 0;
    [[nodiscard]] virtual bool SetLoudness(uint16_t loudness) = 0;
    [[nodiscard]] virtual bool SetMirrored(bool mirrored) = 0;
    // The left and right balance and the pan; a player that does not keep them ignores them
    // and answers none.
    virtual void SetBalance(uint32_t, double) {}
    [[nodiscard]] virtual bool GetBalance(uint32_t, double&) { return false; }

    // The answers of the rows that ask the movie; false leaves the caller's output untouched.
    [[nodiscard]] virtual bool GetMovieRect(QVRectangle& r_rectangle) = 0;
    [[nodiscard]] virtual bool GetDuration(uint64_t& r_time) = 0;
    [[nodiscard]] virtual bool GetLoadedTime(uint64_t& r_time) = 0;
    [[nodiscard]] virtual bool GetTimeScale(uint64_t& r_scale) = 0;
    [[nodiscard]] virtual bool GetPosition(uint64_t& r_time) = 0;
    [[nodiscard]] virtual bool GetRate(double& r_rate) = 0;
    [[nodiscard]] virtual bool GetLoudness(uint16_t& r_loudness) = 0;

    bool HasVideo() const { return (media_types_ & kQVPlatformMediaVideo) != 0; }
    // The range played of a movie that long: all of it, or the selection clipped to it when it
    // plays only the selection and the selection is not empty.
    void SelectedRange(uint64_t duration, uint64_t& r_start, uint64_t& r_end) const;
    // A copy of the list; one that cannot be copied leaves the markers as they were.
    void SetMarkers(const QVPlatformPlayerMarkers& markers);
    // Markers after the time are reached again.
    void RewindMarkers(uint64_t time);
    // Reports the latest marker passed at that time, once.
    void PassMarkers(uint64_t time);

    int32_t state_ = 0;
    bool loaded_ = false;
    uint32_t media_types_ = 0;
    bool play_selection_ = false;
    uint64_t selection_start_ = 0;
    uint64_t selection_end_ = 0;
    bool looping_ = false;
    bool mirrored_ = false;
    std::unique_ptr<uint64_t[]> markers_;
    uint32_t marker_count_ = 0;
    int32_t last_marker_ = -1;

private:
    const bool offscreen_;
};
