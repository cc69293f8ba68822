// The Windows platform player over a DirectShow filter graph: the ASF reader or the graph's own
// source for the file, the Video Mixing Renderer 9 for the picture in a child window of the
// stack window, and whatever decoders the graph inserts. Graph events and a 100 ms tick reach
// the player through a message-only window on the engine thread. Times are the seeking
// interface's media time, in units of 100 ns.
#pragma once

#include <windows.h>
// The display's own CreateWindow is no Windows call.
#undef CreateWindow
#include <dshow.h>

#include <cstdint>

#include "engine/platform/desktop_player.h"

// What the graph's notify window receives; its parameter is the player.
constexpr UINT kQVDSPlayerGraphEvent = WM_APP + 1;
constexpr UINT_PTR kQVDSPlayerTimer = 1;

// The loudness (0..100) as DirectShow volume (hundredths of a decibel, -7000 silent), and back.
int32_t QVDSPlayerVolumeFromLoudness(uint32_t loudness);
uint16_t QVDSPlayerLoudnessFromVolume(int32_t volume);

class QVWin32DSPlayer : public QVDesktopPlayer {
public:
    // None when COM cannot start or the event window cannot be made.
    static QVWin32DSPlayer* Create();
    ~QVWin32DSPlayer() override;

    using QVPlatformPlayer::GetNativeView;
    bool GetNativeView(void*& r_view) override;
    bool AttachToWindow(void* window) override;
    void Start(double rate) override;
    bool Step(int32_t frames) override;
    bool LockBitmap(const QVPlatformPlayerSize& size, QVImageBitmap*& r_bitmap) override;

    // What the event window's messages do: the graph's queued events, and one 100 ms tick.
    void HandleGraphEvents();
    void Tick();
    // The video window took a new client size.
    void VideoWindowSized(int32_t width, int32_t height);

    HWND GetEventWindow() const { return event_window_; }
    // The graph, for tests that look at its filters; none without a movie.
    IGraphBuilder* GetGraph() const { return graph_; }

private:
    explicit QVWin32DSPlayer(bool uninitialize_com)
        : QVDesktopPlayer(false), uninitialize_com_(uninitialize_com) {}

    void Open(bool url, QVStringRef name) override;
    bool Load(const char16_t* name);
    bool BuildGraph(const char16_t* name, IGraphBuilder*& r_graph);
    bool AdoptGraph(IGraphBuilder* graph);
    void ReleaseGraph();
    bool BindVideoWindow();
    bool Play();
    bool Pause(bool stop) override;
    bool Seek(uint64_t time) override;
    bool ApplySelection() override;
    void SetRate(double rate) override;
    bool SetLoudness(uint16_t loudness) override;
    bool SetMirrored(bool mirrored) override;
    // The picture's size; 0 by 0 without one.
    bool GetMovieRect(QVRectangle& r_rectangle) override;
    bool GetDuration(uint64_t& r_time) override;
    bool GetLoadedTime(uint64_t& r_time) override;
    bool GetTimeScale(uint64_t& r_scale) override;
    bool GetPosition(uint64_t& r_time) override;
    bool GetRate(double& r_rate) override;
    bool GetLoudness(uint16_t& r_loudness) override;

    HWND video_window_ = nullptr;
    HWND event_window_ = nullptr;
    int64_t frame_duration_ = 0;
    IGraphBuilder* graph_ = nullptr;
    IMediaEventEx* events_ = nullptr;
    IMediaControl* control_ = nullptr;
    IMediaSeeking* seeking_ = nullptr;
    bool uninitialize_com_ = false;
};
