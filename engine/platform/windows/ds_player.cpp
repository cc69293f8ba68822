// The DirectShow player. Every COM failure shows as a false answer or an output left as it was;
// nothing is shown to the user. The graph's notifications and the tick arrive as messages of the
// event window, so every report to the engine comes from the message pump.
#include "engine/platform/windows/ds_player.h"

// The mixing renderer's interfaces need the Direct3D types.
#include <d3d9.h>
#include <vmr9.h>
// VIDEOINFOHEADER2.
#include <dvdmedia.h>

#include <algorithm>
#include <new>

#include "engine/platform/display.h"
#include "engine/platform/neutral/program_entry.h"
#include "engine/platform/platform_player_native.h"
#include "engine/platform/windows/com_ref.h"
#include "engine/platform/windows/video_window.h"
#include "foundation/string.h"
#include "foundation/string_convert.h"
#include "foundation/value.h"

namespace {

// Two windows serve a player: a message-only one of this class takes the graph's notifications and
// the timer, and a child window of the video class below holds the picture.
const char kEventClass[] = "DSEVENTWINDOWCLASS";
const char kVideoClass[] = "DSVIDEOWINDOWCLASS";
const wchar_t kReaderName[] = L"QVWin32DSASFReaderFilter";
const wchar_t kSourceName[] = L"QVWin32DSSourceFilter";
// SetMirrored finds the renderer again by this name, so BuildGraph must add the filter under the
// same one.
const wchar_t kRendererName[] = L"QVWin32DSVMR9Filter";
constexpr UINT kClassStyles = CS_SAVEBITS | CS_OWNDC | CS_HREDRAW | CS_VREDRAW;
// A state change that never settles (a source that stalls) ends the wait for it after so many
// polls of 10 ms; the graph finishes the change on its own.
constexpr int kMostStatePolls = 500;

// The slot owns one reference of its own; the caller keeps the one it came with. AddRef comes
// before Release so that storing the object the slot already holds cannot destroy it in between.
// Either side may be null.
template <typename T>
void Replace(T*& r_slot, T* object) {
    if (object != nullptr) object->AddRef();
    if (r_slot != nullptr) r_slot->Release();
    r_slot = object;
}

// Frees what the structure owns but not the structure, as for the local ones that
// ConnectionMediaType fills. The fields are cleared, so a second call does nothing.
void FreeMediaTypeContents(AM_MEDIA_TYPE& type) {
    if (type.cbFormat != 0 && type.pbFormat != nullptr) CoTaskMemFree(type.pbFormat);
    type.cbFormat = 0;
    type.pbFormat = nullptr;
    if (type.pUnk != nullptr) type.pUnk->Release();
    type.pUnk = nullptr;
}

// For types handed out by an enumerator, where the structure itself is task memory too.
void DeleteMediaType(AM_MEDIA_TYPE* type) {
    if (type == nullptr) return;
    FreeMediaTypeContents(*type);
    CoTaskMemFree(type);
}

HINSTANCE ProgramInstance() {
    return gQVInstance != nullptr ? static_cast<HINSTANCE>(gQVInstance) : GetModuleHandleA(nullptr);
}

// ---- The windows ----

LRESULT CALLBACK EventWindowProc(HWND window, UINT message, WPARAM first, LPARAM second) {
    // The last argument of CreateWindowExA arrives here as lpCreateParams. Messages sent before
    // WM_CREATE find no player in the user data and fall through to the default procedure.
    if (message == WM_CREATE) {
        const auto* creation = reinterpret_cast<const CREATESTRUCTA*>(second);
        SetWindowLongPtrA(window, GWLP_USERDATA, LONG_PTR(creation->lpCreateParams));
        return 0;
    }
    // Cleared as the player goes: a late notification finds nobody.
    auto* player = reinterpret_cast<QVWin32DSPlayer*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (message == kQVDSPlayerGraphEvent) {
        // The graph sends back the value given to SetNotifyWindow as the LPARAM, which Load sets
        // to the player. A notification meant for another player does not match and is dropped.
        if (player != nullptr && LPARAM(player) == second) player->HandleGraphEvents();
        return 0;
    }
    if (message == WM_TIMER && first == kQVDSPlayerTimer) {
        if (player != nullptr) player->Tick();
        return 0;
    }
    return DefWindowProcA(window, message, first, second);
}

ATOM sVideoClassAtom = 0;

// Only the player's own video windows carry a player in their user data.
bool VideoWindowHook(const QVVideoWindowMessage& message, LRESULT&) {
    // Each path answers false and leaves the result unwritten, so the hook only listens. An atom
    // of zero means the class is not registered yet and matches no window.
    if (message.message != WM_SIZE || message.player == nullptr || sVideoClassAtom == 0 ||
        GetClassWord(message.window, GCW_ATOM) != sVideoClassAtom)
        return false;
    // WM_SIZE packs the client width in the low word and the height in the high word: 0x01E00280
    // is 640 by 480.
    static_cast<QVWin32DSPlayer*>(message.player)
        ->VideoWindowSized(LOWORD(message.second), HIWORD(message.second));
    return false;
}

bool RegisterEventClass() {
    // A window class can be registered only once in a process, so success is remembered. A failure
    // is not, and the next call tries again.
    static bool registered = false;
    if (registered) return true;
    WNDCLASSA window_class{};
    window_class.style = kClassStyles;
    window_class.lpfnWndProc = EventWindowProc;
    window_class.hInstance = ProgramInstance();
    window_class.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
    window_class.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    window_class.lpszClassName = kEventClass;
    registered = RegisterClassA(&window_class) != 0;
    return registered;
}

bool RegisterVideoClass() {
    static bool registered = false;
    if (registered) return true;
    WNDCLASSEXA window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.style = kClassStyles;
    // The video window's own procedure paints it black where no picture covers it and hands
    // each message to the player's hook first.
    window_class.lpfnWndProc = QVWindowsVideoWindowProc;
    window_class.hInstance = ProgramInstance();
    window_class.lpszClassName = kVideoClass;
    sVideoClassAtom = RegisterClassExA(&window_class);
    registered = sVideoClassAtom != 0;
    // Installed only once the atom is known, as the hook tells the player's windows from others by
    // it.
    if (registered) gQVVideoWindowHook = VideoWindowHook;
    return registered;
}

// ---- Graph building ----

bool ForEachPin(IBaseFilter* filter, bool (*visit)(IPin* pin, void* context), void* context) {
    // True means that every pin was visited. A visitor that answers false ends the walk and fails
    // it, so visitors that merely collect facts must answer true even for pins they skip.
    QVComRef<IEnumPins> pins;
    if (FAILED(filter->EnumPins(pins.Out())) || !pins) return false;
    for (;;) {
        QVComRef<IPin> pin;
        HRESULT next = pins->Next(1, pin.Out(), nullptr);
        // S_FALSE marks the end of the list. Any other answer but S_OK, such as a list that
        // changed during the walk, is a failure.
        if (next == S_FALSE) return true;
        if (next != S_OK || !pin) return false;
        if (!visit(pin.Get(), context)) return false;
    }
}

// Gives the first input pin that has a partner, or false with r_pin untouched. BuildGraph also
// uses it to learn whether the renderer got any video at all.
bool FirstConnectedInput(IBaseFilter* filter, QVComRef<IPin>& r_pin) {
    QVComRef<IEnumPins> pins;
    if (FAILED(filter->EnumPins(pins.Out())) || !pins) return false;
    for (;;) {
        QVComRef<IPin> pin;
        if (pins->Next(1, pin.Out(), nullptr) != S_OK || !pin) return false;
        PIN_DIRECTION direction;
        if (FAILED(pin->QueryDirection(&direction)) || direction != PINDIR_INPUT) continue;
        QVComRef<IPin> other;
        if (pin->ConnectedTo(other.Out()) == S_OK && other) {
            *r_pin.Out() = pin.Get();
            // The local reference gives up its count at the end of the round, so the caller's
            // needs one of its own.
            pin.Get()->AddRef();
            return true;
        }
    }
}

// The renderer takes 32-bit pictures where the decoder offers them; the outcome does not
// matter to the load.
void Force32BitVideo(IGraphBuilder* graph, IBaseFilter* renderer) {
    // Looks through the types offered by the pin that feeds the renderer and reconnects the two
    // with the first ARGB32 one. Each early return leaves the existing connection in place.
    QVComRef<IPin> input;
    if (!FirstConnectedInput(renderer, input)) return;
    AM_MEDIA_TYPE connected{};
    if (FAILED(input->ConnectionMediaType(&connected))) return;
    bool already = connected.subtype == MEDIASUBTYPE_ARGB32;
    FreeMediaTypeContents(connected);
    if (already) return;
    QVComRef<IPin> upstream;
    if (FAILED(input->ConnectedTo(upstream.Out())) || !upstream) return;
    QVComRef<IEnumMediaTypes> types;
    if (FAILED(upstream->EnumMediaTypes(types.Out())) || !types) return;
    for (;;) {
        AM_MEDIA_TYPE* offered = nullptr;
        if (types->Next(1, &offered, nullptr) != S_OK || offered == nullptr) return;
        if (offered->subtype != MEDIASUBTYPE_ARGB32) {
            DeleteMediaType(offered);
            continue;
        }
        // A partial type: only the kind of data and the sample flags are copied, and the format
        // block stays empty. The copy is made before the offered type is freed.
        AM_MEDIA_TYPE wanted{};
        wanted.majortype = offered->majortype;
        wanted.subtype = offered->subtype;
        wanted.bFixedSizeSamples = offered->bFixedSizeSamples;
        wanted.bTemporalCompression = offered->bTemporalCompression;
        DeleteMediaType(offered);
        QVComRef<IFilterGraph2> graph2;
        // ReconnectEx accepts a wanted type, which the plain Reconnect of the older graph
        // interface does not.
        if (SUCCEEDED(graph->QueryInterface(IID_IFilterGraph2, graph2.OutVoid())))
            (void)graph2->ReconnectEx(input.Get(), &wanted);
        return;
    }
}

// What AdoptGraph learns about a graph: the kinds of media that reach a renderer, as flags, and
// the time of one frame in units of 100 ns. Both stay zero when nothing is found.
struct GraphFacts {
    uint32_t media_types = 0;
    int64_t frame_duration = 0;
};

struct PinVisit {
    GraphFacts* facts;
    bool renderer;
};

// The finding goes out through context; the answer is true in every case so that the walk does not
// stop early.
bool HasConnectedOutput(IPin* pin, void* context) {
    PIN_DIRECTION direction;
    QVComRef<IPin> other;
    if (SUCCEEDED(pin->QueryDirection(&direction)) && direction == PINDIR_OUTPUT &&
        pin->ConnectedTo(other.Out()) == S_OK)
        *static_cast<bool*>(context) = true;
    return true;
}

// Pins that are outputs, are unconnected or do not tell their type are passed over without failing
// the walk.
bool ReadInputPin(IPin* pin, void* context) {
    auto* visit = static_cast<PinVisit*>(context);
    PIN_DIRECTION direction;
    QVComRef<IPin> other;
    if (FAILED(pin->QueryDirection(&direction)) || direction != PINDIR_INPUT ||
        pin->ConnectedTo(other.Out()) != S_OK)
        return true;
    AM_MEDIA_TYPE type{};
    if (FAILED(pin->ConnectionMediaType(&type))) return true;
    // A decoder's input carries video as well, but only a filter that feeds no other shows that
    // the stream reached its end. Only those set the media flags.
    if (visit->renderer) {
        if (type.majortype == MEDIATYPE_Audio) visit->facts->media_types |= kQVPlatformMediaAudio;
        if (type.majortype == MEDIATYPE_Video) visit->facts->media_types |= kQVPlatformMediaVideo;
    }
    if (type.majortype == MEDIATYPE_Video && type.pbFormat != nullptr) {
        // The size is checked before the cast, since a shorter block does not hold the whole
        // header. At 25 frames a second AvgTimePerFrame is 400000. With several video connections
        // the last one visited gives the value.
        if (type.formattype == FORMAT_VideoInfo && type.cbFormat >= sizeof(VIDEOINFOHEADER))
            visit->facts->frame_duration =
                reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat)->AvgTimePerFrame;
        else if (type.formattype == FORMAT_VideoInfo2 && type.cbFormat >= sizeof(VIDEOINFOHEADER2))
            visit->facts->frame_duration =
                reinterpret_cast<const VIDEOINFOHEADER2*>(type.pbFormat)->AvgTimePerFrame;
    }
    FreeMediaTypeContents(type);
    return true;
}

// The renderers' connections give the media types; any video connection the frame duration.
bool ReadGraphFacts(IGraphBuilder* graph, GraphFacts& r_facts) {
    // Each filter's pins are walked twice: whether it is a renderer must be known before its
    // inputs are read, and the pins come in no promised order.
    QVComRef<IEnumFilters> filters;
    if (FAILED(graph->EnumFilters(filters.Out())) || !filters) return false;
    for (;;) {
        QVComRef<IBaseFilter> filter;
        HRESULT next = filters->Next(1, filter.Out(), nullptr);
        if (next == S_FALSE) return true;
        if (next != S_OK || !filter) return false;
        bool feeds_another = false;
        if (!ForEachPin(filter.Get(), HasConnectedOutput, &feeds_another)) return false;
        PinVisit visit{&r_facts, !feeds_another};
        if (!ForEachPin(filter.Get(), ReadInputPin, &visit)) return false;
    }
}

struct RenderVisit {
    IGraphBuilder* graph;
};

// One output that cannot be rendered ends the walk and fails BuildGraph. Success codes that report
// a partly rendered stream still count as success.
bool RenderOutputPin(IPin* pin, void* context) {
    PIN_DIRECTION direction;
    if (FAILED(pin->QueryDirection(&direction))) return false;
    if (direction != PINDIR_OUTPUT) return true;
    return SUCCEEDED(static_cast<RenderVisit*>(context)->graph->Render(pin));
}

}  // namespace

// DirectShow counts volume in hundredths of a decibel, with 0 as full. Loudness 0 to 100 is spread
// evenly over -7000 to 0, 70 a step: 50 gives -3500, which is -35 dB.
int32_t QVDSPlayerVolumeFromLoudness(uint32_t loudness) {
    if (loudness == 0) return -7000;
    if (loudness >= 100) return 0;
    return int32_t(loudness) * 70 - 7000;
}

// The inverse of the function above, exact for what it gives: 33 becomes -4690, and 2310 * 100 /
// 7000 is 33 again. Volumes below -7000 come out negative and are clamped to 0.
uint16_t QVDSPlayerLoudnessFromVolume(int32_t volume) {
    int64_t loudness = (int64_t(volume) + 7000) * 100 / 7000;
    return uint16_t(std::clamp<int64_t>(loudness, 0, 100));
}

// ---- The player ----

QVWin32DSPlayer* QVWin32DSPlayer::Create() {
    HRESULT started = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // Another mode already set on this thread serves as well; it is not ours to end.
    if (FAILED(started) && started != RPC_E_CHANGED_MODE) return nullptr;
    // S_FALSE, COM already started here in the same mode, counts as success too and needs its own
    // CoUninitialize. The flag passed on tells the destructor whether to make that call.
    auto* player = new (std::nothrow) QVWin32DSPlayer(SUCCEEDED(started));
    if (player == nullptr) {
        // With no player there is no destructor to balance the start of COM. The failure below
        // needs no such line, because deleting the player does it.
        if (SUCCEEDED(started)) CoUninitialize();
        return nullptr;
    }
    if (RegisterEventClass())
        player->event_window_ = CreateWindowExA(0, kEventClass, "EventWindow", 0, 0, 0, 0, 0,
                                                HWND_MESSAGE, nullptr, ProgramInstance(), player);
    if (player->event_window_ == nullptr) {
        delete player;
        return nullptr;
    }
    return player;
}

QVWin32DSPlayer::~QVWin32DSPlayer() {
    // The graph goes first, while the windows it draws in and reports to still exist.
    ReleaseGraph();
    // Notifications still queued for either window find no player.
    if (event_window_ != nullptr) {
        // Destroying a window sends it messages at once, so the pointer to the half-destroyed
        // player is cleared before that.
        SetWindowLongPtrA(event_window_, GWLP_USERDATA, 0);
        DestroyWindow(event_window_);
        event_window_ = nullptr;
    }
    // The stack window may have taken its child with it already.
    if (video_window_ != nullptr && IsWindow(video_window_)) {
        SetWindowLongPtrA(video_window_, GWLP_USERDATA, 0);
        DestroyWindow(video_window_);
    }
    video_window_ = nullptr;
    Replace<IGraphBuilder>(graph_, nullptr);
    Replace<IMediaEventEx>(events_, nullptr);
    Replace<IMediaControl>(control_, nullptr);
    Replace<IMediaSeeking>(seeking_, nullptr);
    // Must come last: the interfaces above have to be released while COM is still running on this
    // thread.
    if (uninitialize_com_) CoUninitialize();
}

bool QVWin32DSPlayer::GetNativeView(void*& r_view) {
    if (video_window_ == nullptr) return false;
    r_view = video_window_;
    return true;
}

// A second call keeps the first window, whatever parent it names. The window starts at 1 by 1 and
// hidden; its later sizes reach the picture through the WM_SIZE hook.
bool QVWin32DSPlayer::AttachToWindow(void* window) {
    if (video_window_ != nullptr) return true;
    if (!RegisterVideoClass()) return false;
    video_window_ =
        CreateWindowExA(0, kVideoClass, "VideoWindow", WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                        0, 0, 1, 1, static_cast<HWND>(window), nullptr, ProgramInstance(), this);
    if (video_window_ == nullptr) return false;
    // A movie may be loaded before there is a window, and is then bound to it here. If that fails
    // the window is taken away again, so a later call starts afresh.
    if (graph_ != nullptr && HasVideo() && !BindVideoWindow()) {
        SetWindowLongPtrA(video_window_, GWLP_USERDATA, 0);
        DestroyWindow(video_window_);
        video_window_ = nullptr;
        return false;
    }
    return true;
}

void QVWin32DSPlayer::Start(double rate) {
    // The rate is set before playing. If the graph refuses it, the player stays as it was.
    if (seeking_ == nullptr || FAILED(seeking_->SetRate(rate))) return;
    (void)Play();
}

// The frame duration is in 100 ns units while the position is in the graph's current time format,
// so the sum is made in media time and converted back. At 25 frames a second, three frames back
// from 20000000 is 20000000 - 3 * 400000 = 18800000.
bool QVWin32DSPlayer::Step(int32_t frames) {
    if (seeking_ == nullptr) return false;
    LONGLONG current = 0;
    if (FAILED(seeking_->GetCurrentPosition(&current))) return false;
    LONGLONG media = 0;
    if (FAILED(seeking_->ConvertTimeFormat(&media, &TIME_FORMAT_MEDIA_TIME, current, nullptr)))
        return false;
    media += LONGLONG(frames) * frame_duration_;
    LONGLONG target = 0;
    // A null format stands for the one the graph currently uses.
    if (FAILED(seeking_->ConvertTimeFormat(&target, nullptr, media, &TIME_FORMAT_MEDIA_TIME)))
        return false;
    HRESULT set = seeking_->SetPositions(&target, AM_SEEKING_AbsolutePositioning, nullptr,
                                         AM_SEEKING_NoPositioning);
    return set == S_OK || set == S_FALSE;
}

// The graph's own window draws the picture, so there is no bitmap to lend.
bool QVWin32DSPlayer::LockBitmap(const QVPlatformPlayerSize&, QVImageBitmap*&) {
    return false;
}

void QVWin32DSPlayer::Open(bool, QVStringRef name) {
    char16_t* units = nullptr;
    if (name == nullptr || !QVStringConvertToWString(name, units)) {
        // Without a usable name the previous movie goes as well, just as Load drops it before it
        // builds a new one.
        ReleaseGraph();
        loaded_ = false;
        return;
    }
    (void)Load(units);
    // Can be freed here because BuildGraph works on its own BSTR copy of the name.
    QVMemoryDeallocate(units);
}

void QVWin32DSPlayer::SetRate(double rate) {
    if (seeking_ != nullptr) (void)seeking_->SetRate(rate);
}

bool QVWin32DSPlayer::GetDuration(uint64_t& r_time) {
    LONGLONG duration = 0;
    if (seeking_ == nullptr || FAILED(seeking_->GetDuration(&duration))) return false;
    r_time = uint64_t(duration);
    return true;
}

bool QVWin32DSPlayer::GetLoadedTime(uint64_t& r_time) {
    LONGLONG earliest = 0, latest = 0;
    if (seeking_ == nullptr || FAILED(seeking_->GetAvailable(&earliest, &latest))) return false;
    // The latest time that can be sought to now stands for how much is loaded; the earliest is not
    // used.
    r_time = uint64_t(latest);
    return true;
}

// Asks how many media time units make one unit of the current format and divides the scale by
// that. In media time itself the answer is 1 and the scale is kTimeScale. Zero or less is refused
// before the division.
bool QVWin32DSPlayer::GetTimeScale(uint64_t& r_scale) {
    LONGLONG unit = 0;
    if (seeking_ == nullptr ||
        FAILED(seeking_->ConvertTimeFormat(&unit, &TIME_FORMAT_MEDIA_TIME, 1, nullptr)) ||
        unit <= 0)
        return false;
    r_scale = kTimeScale / uint64_t(unit);
    return true;
}

bool QVWin32DSPlayer::GetPosition(uint64_t& r_time) {
    LONGLONG current = 0;
    if (seeking_ == nullptr || FAILED(seeking_->GetCurrentPosition(&current))) return false;
    r_time = uint64_t(current);
    return true;
}

bool QVWin32DSPlayer::GetRate(double& r_rate) {
    double rate = 0;
    if (seeking_ == nullptr || FAILED(seeking_->GetRate(&rate))) return false;
    r_rate = rate;
    return true;
}

// On success the caller owns one reference to r_graph; on failure it is null. The local references
// drop a half-built graph on each early return.
bool QVWin32DSPlayer::BuildGraph(const char16_t* name, IGraphBuilder*& r_graph) {
    r_graph = nullptr;
    QVComRef<IGraphBuilder> graph;
    if (FAILED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_ALL, IID_IGraphBuilder,
                                graph.OutVoid())) ||
        !graph)
        return false;
    BSTR file = SysAllocString(reinterpret_cast<const OLECHAR*>(name));
    if (file == nullptr) return false;
    QVComRef<IBaseFilter> source;
    QVComRef<IFileSourceFilter> reader;
    // The Windows Media reader gets the first try. Only if it cannot load the file or join the
    // graph does the graph choose a source filter itself.
    if (SUCCEEDED(CoCreateInstance(CLSID_WMAsfReader, nullptr, CLSCTX_ALL, IID_IFileSourceFilter,
                                   reader.OutVoid())) &&
        reader && SUCCEEDED(reader->Load(file, nullptr))) {
        QVComRef<IBaseFilter> reader_filter;
        if (SUCCEEDED(reader->QueryInterface(IID_IBaseFilter, reader_filter.OutVoid())) &&
            SUCCEEDED(graph->AddFilter(reader_filter.Get(), kReaderName))) {
            *source.Out() = reader_filter.Get();
            // The source keeps the filter after the local reference ends, so it takes its own
            // count.
            reader_filter.Get()->AddRef();
        }
    }
    bool built = true;
    if (!source && FAILED(graph->AddSourceFilter(file, kSourceName, source.Out()))) built = false;
    SysFreeString(file);
    if (!built || !source) return false;

    QVComRef<IBaseFilter> renderer;
    // The renderer is added before any pin is rendered, because the graph tries the filters it
    // already holds first. If it cannot be created the load goes on, and the graph picks a
    // renderer of its own.
    if (SUCCEEDED(CoCreateInstance(CLSID_VideoMixingRenderer9, nullptr, CLSCTX_ALL, IID_IBaseFilter,
                                   renderer.OutVoid())) &&
        renderer) {
        QVComRef<IVMRFilterConfig9> config;
        // Setting the number of streams puts the renderer into mixing mode, which the mixer
        // control in SetMirrored depends on. It has to be done before an input is connected.
        if (FAILED(renderer->QueryInterface(IID_IVMRFilterConfig9, config.OutVoid())) ||
            FAILED(config->SetNumberOfStreams(1)) ||
            FAILED(graph->AddFilter(renderer.Get(), kRendererName)))
            return false;
    }
    RenderVisit visit{graph.Get()};
    if (!ForEachPin(source.Get(), RenderOutputPin, &visit)) return false;
    if (renderer) {
        QVComRef<IPin> input;
        // A file without video leaves the renderer unconnected, and it is then taken out of the
        // graph.
        if (FirstConnectedInput(renderer.Get(), input))
            Force32BitVideo(graph.Get(), renderer.Get());
        else if (FAILED(graph->RemoveFilter(renderer.Get())))
            return false;
    }
    r_graph = graph.Get();
    r_graph->AddRef();
    return true;
}

// Takes over a new graph, or clears everything for null. All that can fail is done on the new
// graph first, so on false the old one is still whole and in use.
bool QVWin32DSPlayer::AdoptGraph(IGraphBuilder* graph) {
    QVComRef<IMediaEventEx> events;
    QVComRef<IMediaControl> control;
    QVComRef<IMediaSeeking> seeking;
    GraphFacts facts;
    if (graph != nullptr) {
        if (FAILED(graph->QueryInterface(IID_IMediaEventEx, events.OutVoid())) ||
            FAILED(graph->QueryInterface(IID_IMediaControl, control.OutVoid())) ||
            FAILED(graph->QueryInterface(IID_IMediaSeeking, seeking.OutVoid())))
            return false;
        if (!ReadGraphFacts(graph, facts)) return false;
    }
    // The old graph is stopped and its window hidden and disowned before its references go.
    // media_types_ still describes the old graph here and is overwritten only below.
    if (graph_ != nullptr) {
        Stop();
        if (HasVideo()) {
            QVComRef<IVideoWindow> video;
            if (SUCCEEDED(graph_->QueryInterface(IID_IVideoWindow, video.OutVoid()))) {
                (void)video->put_Visible(OAFALSE);
                (void)video->put_Owner(0);
            }
        }
    }
    Replace(graph_, graph);
    Replace(events_, events.Get());
    Replace(control_, control.Get());
    Replace(seeking_, seeking.Get());
    media_types_ = facts.media_types;
    frame_duration_ = facts.frame_duration;
    return true;
}

// Cuts the graph's ties to the windows before letting it go: the message drain, then the
// notifications, then the owner. With no graph it only clears the remaining state, so it can be
// called at any time.
void QVWin32DSPlayer::ReleaseGraph() {
    if (graph_ != nullptr) {
        QVComRef<IVideoWindow> video;
        bool has_window = SUCCEEDED(graph_->QueryInterface(IID_IVideoWindow, video.OutVoid()));
        if (has_window && HasVideo()) (void)video->put_MessageDrain(0);
        if (events_ != nullptr) (void)events_->SetNotifyWindow(0, 0, 0);
        if (has_window && HasVideo() && SUCCEEDED(video->put_Owner(0)))
            (void)video->put_WindowStyle(WS_CHILD | WS_CLIPSIBLINGS);
    }
    (void)AdoptGraph(nullptr);
}

// Needs a graph. Without a video window yet, the owner is set to none and no size is given;
// AttachToWindow calls this again once the window exists.
bool QVWin32DSPlayer::BindVideoWindow() {
    QVComRef<IVideoWindow> video;
    if (FAILED(graph_->QueryInterface(IID_IVideoWindow, video.OutVoid())) ||
        FAILED(video->put_Owner(OAHWND(video_window_))) ||
        FAILED(video->put_WindowStyle(WS_CHILD | WS_CLIPSIBLINGS)))
        return false;
    if (video_window_ != nullptr) {
        RECT client{};
        GetClientRect(video_window_, &client);
        if (FAILED(video->SetWindowPosition(0, 0, client.right, client.bottom))) return false;
    }
    return true;
}

// The old movie is released before the new one is built, so a failed load leaves no movie. The new
// graph is adopted, bound to its windows, made visible and then paused; the result of that pause
// does not change the answer.
bool QVWin32DSPlayer::Load(const char16_t* name) {
    ReleaseGraph();
    IGraphBuilder* graph = nullptr;
    loaded_ = BuildGraph(name, graph) && AdoptGraph(graph);
    // AdoptGraph took its own references, so the one from BuildGraph is given back whether or not
    // it succeeded.
    if (graph != nullptr) graph->Release();
    // A source that gave nothing to render (a reader that takes any name, even of a file that
    // is not there) is no movie.
    if (loaded_ && media_types_ == 0) {
        (void)AdoptGraph(nullptr);
        loaded_ = false;
    }
    if (!loaded_) {
        (void)AdoptGraph(nullptr);
        return false;
    }
    // Sound alone needs no window and skips the binding, but it still needs the notifications to
    // report its end.
    bool bound = !HasVideo() || BindVideoWindow();
    QVComRef<IVideoWindow> video;
    if (bound && HasVideo())
        bound = SUCCEEDED(graph_->QueryInterface(IID_IVideoWindow, video.OutVoid())) &&
                SUCCEEDED(video->put_MessageDrain(OAHWND(event_window_)));
    bound = bound && SUCCEEDED(events_->SetNotifyWindow(OAHWND(event_window_),
                                                        kQVDSPlayerGraphEvent, LONG_PTR(this)));
    // Shown only after the owner, the size and the notifications are set, so the picture does not
    // appear in a window of its own.
    if (bound && HasVideo()) bound = SUCCEEDED(video->put_Visible(OATRUE));
    if (!bound) {
        // A movie that cannot show or report is no movie: the control says it did not open.
        ReleaseGraph();
        loaded_ = false;
        (void)Pause(false);
        return false;
    }
    (void)Pause(false);
    return true;
}

// In state_, 0 is stopped or at the end, 1 paused and 2 running. From 0 playing begins again at
// the start; from 1 it goes on where it was.
bool QVWin32DSPlayer::Play() {
    if (control_ == nullptr) return false;
    if (state_ == 0) {
        // A graph at the end of its media leaves its renderers there until it stops; stopped
        // first, the seek to the start takes.
        (void)control_->Stop();
        // With play_selection_ on, a selection of 5000 to 9000 starts at 5000; an empty one, 5000
        // to 5000, starts at 0.
        uint64_t start =
            play_selection_ && selection_start_ < selection_end_ ? selection_start_ : 0;
        // As state_ is not 2, Seek also pauses the graph and sets state_ to 1, so the graph is at
        // its new position before Run.
        if (!Seek(start)) return false;
    }
    HRESULT run = control_->Run();
    if (run != S_OK && run != S_FALSE) return false;
    // Setting a timer with the same identifier replaces it, so repeated calls do not add up. It
    // ticks about ten times a second.
    SetTimer(event_window_, kQVDSPlayerTimer, 100, nullptr);
    state_ = 2;
    return true;
}

// The graph is paused in both cases, which keeps the last picture on show. The flag only chooses
// the state kept: 0 makes the next Play start over, 1 lets it go on.
bool QVWin32DSPlayer::Pause(bool stop) {
    if (control_ == nullptr) return false;
    HRESULT answer = control_->Pause();
    // S_FALSE says that the change is still under way. Each round can spend 10 ms in GetState and
    // 10 ms in the wait, so 500 rounds take about 10 seconds.
    if (answer == S_FALSE) {
        OAFilterState state;
        QVDisplay* display = QVDisplay::GetCurrent();
        for (int poll = 0; poll < kMostStatePolls; ++poll) {
            answer = control_->GetState(10, &state);
            if (answer != VFW_S_STATE_INTERMEDIATE) break;
            // Engine events stay queued meanwhile: nothing can run a script that deletes the
            // player inside this call.
            if (display != nullptr)
                (void)display->Wait(0.01, false, true);
            else
                Sleep(10);
            // Checked again after each wait, before the next round uses it.
            if (control_ == nullptr) return false;
        }
    }
    // If the polls run out, the answer is still the intermediate code. That is a success code, so
    // the player counts as paused while the graph finishes.
    if (FAILED(answer)) return false;
    KillTimer(event_window_, kQVDSPlayerTimer);
    state_ = stop ? 0 : 1;
    return true;
}

bool QVWin32DSPlayer::Seek(uint64_t time) {
    if (seeking_ == nullptr) return false;
    LONGLONG current = LONGLONG(time);
    HRESULT set = seeking_->SetPositions(&current, AM_SEEKING_AbsolutePositioning, nullptr,
                                         AM_SEEKING_NoPositioning);
    if (set != S_OK && set != S_FALSE) return false;
    // A running graph plays on from the new place. Otherwise the pause below brings up the picture
    // there and turns state 0 into 1, so that the next Play does not go back to the start.
    if (state_ == 2) return true;
    return Pause(false);
}

bool QVWin32DSPlayer::ApplySelection() {
    if (seeking_ == nullptr) return false;
    LONGLONG current = 0, duration = 0;
    if (FAILED(seeking_->GetCurrentPosition(&current)) || FAILED(seeking_->GetDuration(&duration)))
        return false;
    uint64_t start, end;
    SelectedRange(uint64_t(duration), start, end);
    LONGLONG new_current = LONGLONG(start), new_stop = LONGLONG(end);
    // The position moves only when it lies before the selection; the stop is set in both cases.
    // For 5000 to 9000, a position of 2000 goes to 5000 while 7000 stays.
    bool before = uint64_t(current) < start;
    HRESULT set = seeking_->SetPositions(
        &new_current, before ? AM_SEEKING_AbsolutePositioning : AM_SEEKING_NoPositioning, &new_stop,
        AM_SEEKING_AbsolutePositioning);
    if (FAILED(set)) return false;
    if (state_ == 2) return true;
    // Unlike Seek, this keeps a stopped player stopped: 0 stays 0 and 1 stays 1.
    return Pause(state_ == 0);
}

bool QVWin32DSPlayer::SetLoudness(uint16_t loudness) {
    QVComRef<IBasicAudio> audio;
    if (graph_ == nullptr || FAILED(graph_->QueryInterface(IID_IBasicAudio, audio.OutVoid())))
        return false;
    return SUCCEEDED(audio->put_Volume(QVDSPlayerVolumeFromLoudness(loudness)));
}

bool QVWin32DSPlayer::GetLoudness(uint16_t& r_loudness) {
    QVComRef<IBasicAudio> audio;
    long volume = 0;
    if (graph_ == nullptr || FAILED(graph_->QueryInterface(IID_IBasicAudio, audio.OutVoid())) ||
        FAILED(audio->get_Volume(&volume)))
        return false;
    r_loudness = QVDSPlayerLoudnessFromVolume(int32_t(volume));
    return true;
}

// Needs the mixing renderer under its own name, so it fails for a graph without it. The new
// setting is kept only after the mixer took it.
bool QVWin32DSPlayer::SetMirrored(bool mirrored) {
    if (mirrored == mirrored_) return true;
    if (graph_ == nullptr) return false;
    QVComRef<IBaseFilter> renderer;
    QVComRef<IVMRMixerControl9> mixer;
    if (FAILED(graph_->FindFilterByName(kRendererName, renderer.Out())) || !renderer ||
        FAILED(renderer->QueryInterface(IID_IVMRMixerControl9, mixer.OutVoid())))
        return false;
    // The fields are left, top, right and bottom. With left at 1 and right at 0 the picture is
    // drawn from right to left.
    VMR9NormalizedRect rectangle =
        mirrored ? VMR9NormalizedRect{1, 0, 0, 1} : VMR9NormalizedRect{0, 0, 1, 1};
    if (FAILED(mixer->SetOutputRect(0, &rectangle))) return false;
    mirrored_ = mirrored;
    // With no new frames coming, the old picture would stay on show. Seeking to the current
    // position makes the graph deliver that frame again.
    if (state_ != 2 && seeking_ != nullptr) {
        LONGLONG current = 0;
        if (SUCCEEDED(seeking_->GetCurrentPosition(&current)))
            (void)seeking_->SetPositions(&current, AM_SEEKING_AbsolutePositioning, nullptr,
                                         AM_SEEKING_NoPositioning);
        if (state_ != 2) (void)Pause(false);
    }
    return true;
}

// Answers true in every case. Sound alone is 0 by 0 without asking the graph, and sizes are
// clamped to 16 bits, so 70000 becomes 65535.
bool QVWin32DSPlayer::GetMovieRect(QVRectangle& r_rectangle) {
    long width = 0, height = 0;
    bool audio_only = !HasVideo() && (media_types_ & kQVPlatformMediaAudio) != 0;
    if (!audio_only) {
        QVComRef<IBasicVideo> video;
        // No picture to measure answers 0 by 0 rather than whatever the caller's buffer held.
        if (graph_ == nullptr || FAILED(graph_->QueryInterface(IID_IBasicVideo, video.OutVoid())) ||
            FAILED(video->get_VideoWidth(&width)) || FAILED(video->get_VideoHeight(&height))) {
            width = 0;
            height = 0;
        }
    }
    r_rectangle = QVRectangle{0, 0, uint16_t(std::clamp<long>(width, 0, 65535)),
                              uint16_t(std::clamp<long>(height, 0, 65535))};
    return true;
}

void QVWin32DSPlayer::Tick() {
    // Stopping a timer does not remove a tick already in the queue, so one may still arrive after
    // a pause.
    if (state_ != 2 || seeking_ == nullptr) return;
    LONGLONG position = 0;
    if (FAILED(seeking_->GetCurrentPosition(&position))) return;
    // A report may end the control's hold on the player; it lives to the end of the tick.
    Retain();
    PassMarkers(uint64_t(position));
    QVPlatformCallbackSendPlayerCurrentTimeChanged(this);
    Release();
}

// One notification may stand for several events, so the queue is read until GetEvent, which is
// told not to wait, finds none. The player is retained because a report may drop its last other
// reference.
void QVWin32DSPlayer::HandleGraphEvents() {
    Retain();
    for (;;) {
        // Read anew each round, since what ran in the round before may have released the graph.
        if (events_ == nullptr) break;
        long code = 0;
        LONG_PTR first = 0, second = 0;
        if (FAILED(events_->GetEvent(&code, &first, &second, 0))) break;
        (void)events_->FreeEventParams(code, first, second);
        if (code != EC_COMPLETE && code != EC_USERABORT && code != EC_ERRORABORT) continue;
        // Set before Play, which goes back to the start only from state 0.
        state_ = 0;
        if (looping_) {
            (void)Play();
        } else {
            (void)Pause(true);
            // Sent after the pause, so whoever receives it finds the player stopped with its last
            // picture on show.
            QVPlatformCallbackSendPlayerFinished(this);
        }
    }
    Release();
}

// Keeps the graph's window as large as the video window around it. Sizes that arrive with no video
// loaded are ignored, as BindVideoWindow reads the size afresh.
void QVWin32DSPlayer::VideoWindowSized(int32_t width, int32_t height) {
    if (graph_ == nullptr || !HasVideo()) return;
    QVComRef<IVideoWindow> video;
    if (SUCCEEDED(graph_->QueryInterface(IID_IVideoWindow, video.OutVoid())))
        (void)video->SetWindowPosition(0, 0, width, height);
}

// The argument has no effect here. The result is null when the player could not be made.
QVPlatformPlayer* QVPlatformNativePlayerCreate(bool) {
    return QVWin32DSPlayer::Create();
}
