// The Linux platform player: one GStreamer playbin per player, its video into an appsink of
// 32-bit frames that the engine draws (Linux has no native views, so it is always offscreen),
// its sound into the audio device or, where there is none, a sink paced by the clock. Times
// are in units of 100 ns. While it plays a 100 ms tick on the engine thread drains the bus and
// reports markers, time changes and the end; no other thread calls the engine.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/platform/desktop_player.h"
#include "engine/platform/pixel_bitmap.h"

typedef struct _GstElement GstElement;
typedef struct _GstBus GstBus;
struct QVRunloopAction;

class QVLinuxPlayer : public QVDesktopPlayer {
public:
    // None when GStreamer cannot start or lacks playbin.
    static QVLinuxPlayer* Create();
    ~QVLinuxPlayer() override;

    bool GetNativeView(void*& r_view) override;
    bool AttachToWindow(void* window) override;
    void Start(double rate) override;
    bool Step(int32_t frames) override;
    bool LockBitmap(const QVPlatformPlayerSize& size, QVImageBitmap*& r_bitmap) override;

    // One turn of the 100 ms tick: the bus (end of stream, errors), the latest marker passed and
    // the time change. The display's run-loop action calls it; tests may too.
    void Tick();

private:
    QVLinuxPlayer() : QVDesktopPlayer(true) {}
    void Open(bool url, QVStringRef name) override;
    bool Load(const char* uri);
    void ReleasePipeline();
    // Waits (5 s at most) for the pipeline to settle after a state change or a flushing seek.
    bool Settle();
    bool Play();
    bool Pause(bool stop) override;
    // Moves to the time (100 ns), the stop position at the selection's end when it plays only
    // the selection; then, unless playing, the new frame shows.
    bool Seek(uint64_t time) override;
    bool ApplySelection() override;
    void SetRate(double rate) override;
    bool SetLoudness(uint16_t loudness) override;
    bool SetMirrored(bool mirrored) override;
    void SetBalance(uint32_t property, double value) override;
    bool GetBalance(uint32_t property, double& r_value) override;
    bool GetMovieRect(QVRectangle& r_rectangle) override;
    bool GetDuration(uint64_t& r_time) override;
    bool GetLoadedTime(uint64_t& r_time) override;
    bool GetTimeScale(uint64_t& r_scale) override;
    bool GetPosition(uint64_t& r_time) override;
    bool GetRate(double& r_rate) override;
    bool GetLoudness(uint16_t& r_loudness) override;
    // The range played: 0 to the duration, or the selection when it plays only that.
    void Range(uint64_t& r_start, uint64_t& r_end);
    uint64_t Position();
    uint64_t Duration();
    void StartTicking();
    void StopTicking();
    static void TickAction(void* context);

    GstElement* pipeline_ = nullptr;
    GstElement* video_sink_ = nullptr;
    GstElement* flip_ = nullptr;
    GstBus* bus_ = nullptr;
    uint16_t width_ = 0;
    uint16_t height_ = 0;
    uint64_t frame_duration_ = 0;  // 100 ns units; 0 when unknown
    double rate_ = 1.0;
    double left_balance_ = 100.0;
    double right_balance_ = 100.0;
    double pan_ = 0.0;
    QVRunloopAction* tick_ = nullptr;
    double next_tick_ = 0;
    // The frame lent by LockBitmap, scaled to the size asked for.
    QVImageBitmap lent_{};
    std::vector<uint32_t> lent_pixels_;
};
