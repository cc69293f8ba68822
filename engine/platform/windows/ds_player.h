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

#include "engine/platform/platform_player.h"

// What the graph's notify window receives; its parameter is the player.
constexpr UINT kQVDSPlayerGraphEvent = WM_APP + 1;
constexpr UINT_PTR kQVDSPlayerTimer = 1;

// The loudness (0..100) as DirectShow volume (hundredths of a decibel, -7000 silent), and back.
int32_t QVDSPlayerVolumeFromLoudness(uint32_t loudness);
uint16_t QVDSPlayerLoudnessFromVolume(int32_t volume);

class QVWin32DSPlayer : public QVPlatformPlayer {
public:
    // 100 ns units.
    static constexpr uint64_t kTimeScale = 10000000;

    // None when COM cannot start or the event window cannot be made.
    static QVWin32DSPlayer* Create();
    ~QVWin32DSPlayer() override;

    using QVPlatformPlayer::GetNativeView;
    bool GetNativeView(void*& r_view) override;
    bool AttachToWindow(void* window) override;
    bool IsPlaying() override;
    void Start(double rate) override;
    void Stop() override;
    bool Step(int32_t frames) override;
    bool LockBitmap(const QVPlatformPlayerSize& size, QVImageBitmap*& r_bitmap) override;
    void UnlockBitmap(QVImageBitmap* bitmap) override;
    void SetProperty(uint32_t property, uint32_t type, void* value) override;
    void GetProperty(uint32_t property, uint32_t type, void* r_value) override;
    void CountTracks(uint32_t& r_count) override;
    bool FindTrackWithId(uint32_t id, uint32_t& r_index) override;
    void SetTrackProperty(uint32_t index, uint32_t property, uint32_t type, void* value) override;
    void GetTrackProperty(uint32_t index, uint32_t property, uint32_t type, void* r_value) override;

    // What the event window's messages do: the graph's queued events, and one 100 ms tick.
    void HandleGraphEvents();
    void Tick();
    // The video window took a new client size.
    void VideoWindowSized(int32_t width, int32_t height);

    // 0 stopped, 1 paused, 2 playing.
    int32_t GetState() const { return state_; }
    HWND GetEventWindow() const { return event_window_; }
    // The graph, for tests that look at its filters; none without a movie.
    IGraphBuilder* GetGraph() const { return graph_; }

private:
    explicit QVWin32DSPlayer(bool uninitialize_com) : uninitialize_com_(uninitialize_com) {}

    bool Load(const char16_t* name);
    bool BuildGraph(const char16_t* name, IGraphBuilder*& r_graph);
    bool AdoptGraph(IGraphBuilder* graph);
    void ReleaseGraph();
    bool BindVideoWindow();
    bool Play();
    bool Pause(bool stop);
    bool Seek(uint64_t time);
    bool ApplySelection();
    bool SetLoudness(uint16_t loudness);
    bool GetLoudness(uint16_t& r_loudness);
    bool SetMirrored(bool mirrored);
    void GetNaturalSize(QVRectangle& r_rectangle);
    void SetMarkers(const QVPlatformPlayerMarkers& markers);
    bool HasVideo() const { return (media_types_ & kQVPlatformMediaVideo) != 0; }

    int32_t state_ = 0;
    bool loaded_ = false;
    HWND video_window_ = nullptr;
    HWND event_window_ = nullptr;
    uint32_t media_types_ = 0;
    int64_t frame_duration_ = 0;
    bool play_selection_ = false;
    uint64_t selection_start_ = 0;
    uint64_t selection_end_ = 0;
    uint64_t* markers_ = nullptr;
    uint32_t marker_count_ = 0;
    int32_t last_marker_ = -1;
    bool looping_ = false;
    bool mirrored_ = false;
    IGraphBuilder* graph_ = nullptr;
    IMediaEventEx* events_ = nullptr;
    IMediaControl* control_ = nullptr;
    IMediaSeeking* seeking_ = nullptr;
    bool uninitialize_com_ = false;
};
