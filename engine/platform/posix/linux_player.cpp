// The Linux platform player over GStreamer (see linux_player.h).
#if defined(ZQ_HAVE_GSTREAMER)

#include "engine/platform/posix/linux_player.h"

#include "engine/platform/posix/gst_library.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/platform/display.h"
#include "engine/platform/platform_player_native.h"
#include "engine/platform/posix/gstreamer_start.h"
#include "engine/platform/system.h"
#include "foundation/string_convert.h"
#include "foundation/value.h"

namespace {

// Plays a movie through GStreamer's playbin, with the picture going to an appsink that the engine
// reads frames from and the sound to a device or a timed sink. Load prepares the pipeline in the
// paused state and reads the stream facts, Play and Pause move it between states, and Seek carries
// the position, rate and selected range. state_ is 0 for stopped, 1 for paused and 2 for playing.
// While playing, a run loop action calls Tick, which reads the bus for the end or an error and
// reports progress to the engine. kSettleWait limits each wait for a state change to 5 seconds.
constexpr GstClockTime kSettleWait = 5 * GST_SECOND;
constexpr double kTickSeconds = 0.1;

// An audio device is there when ALSA lists a card; without one the sound goes to a sink that
// keeps time by the clock (ALSA's null device swallows samples at once, so a clock driven by it
// would race to the end).
bool HasAudioDevice() {
    // A missing file counts as no device. Otherwise the first line decides, as ALSA writes "no
    // soundcards" there when it has none.
    FILE* cards = std::fopen("/proc/asound/cards", "r");
    if (cards == nullptr) return false;
    char line[128] = {};
    bool any = std::fgets(line, sizeof line, cards) != nullptr &&
               std::strstr(line, "no soundcards") == nullptr;
    std::fclose(cards);
    return any;
}

// Falls through to the timed sink when the automatic one cannot be made. Null is left only if
// fakesink is missing too, and Load then fails.
GstElement* MakeAudioSink() {
    if (HasAudioDevice()) {
        if (GstElement* sink = QVGst().gst_element_factory_make("autoaudiosink", nullptr))
            return sink;
    }
    GstElement* sink = QVGst().gst_element_factory_make("fakesink", nullptr);
    if (sink != nullptr) QVGst().g_object_set(sink, "sync", TRUE, nullptr);
    return sink;
}

// One unit is 100 ns, so a second of 1000000000 ns gives 10000000 units. Fractions are cut off,
// and a negative time becomes 0.
uint64_t ToUnits(gint64 nanoseconds) {
    return nanoseconds > 0 ? uint64_t(nanoseconds) / 100 : 0;
}

gint64 ToNanoseconds(uint64_t units) {
    // Times too large for the multiplication become INT64_MAX. Without this check the product
    // could wrap round and give a seek target that is far too early.
    return units > uint64_t(INT64_MAX) / 100 ? INT64_MAX : gint64(units * 100);
}

}  // namespace

QVLinuxPlayer* QVLinuxPlayer::Create() {
    if (!QVPosixStartGStreamer()) return nullptr;
    // Looks for playbin up front, so no player is made where Load could never work. The lookup
    // returns a reference that must be given back.
    GstElementFactory* factory = QVGst().gst_element_factory_find("playbin");
    if (factory == nullptr) return nullptr;
    QVGst().gst_object_unref(factory);
    return new (std::nothrow) QVLinuxPlayer;
}

QVLinuxPlayer::~QVLinuxPlayer() {
    StopTicking();
    ReleasePipeline();
}

// Brings the player back to its unloaded state and may run with nothing loaded. Ticking stops
// first, so no tick meets a half-released player. The pipeline goes to NULL before its reference
// is dropped, as GStreamer requires. rate_ and mirrored_ stay; Load applies the mirroring to the
// next movie.
void QVLinuxPlayer::ReleasePipeline() {
    StopTicking();
    if (pipeline_ != nullptr) {
        QVGst().gst_element_set_state(pipeline_, GST_STATE_NULL);
        QVGst().gst_object_unref(pipeline_);
    }
    if (bus_ != nullptr) QVGst().gst_object_unref(bus_);
    pipeline_ = nullptr;
    bus_ = nullptr;
    // The sink and the filter are borrowed from the pipeline, so they are cleared and not
    // released. LockBitmap and SetMirrored take null here as nothing loaded.
    video_sink_ = nullptr;
    flip_ = nullptr;
    loaded_ = false;
    state_ = 0;
    media_types_ = 0;
    width_ = height_ = 0;
    frame_duration_ = 0;
}

bool QVLinuxPlayer::Load(const char* uri) {
    ReleasePipeline();
    GstElement* pipeline = QVGst().gst_element_factory_make("playbin", nullptr);
    if (pipeline == nullptr) return false;
    // A new element has a floating reference; sinking it makes it the player's own, which
    // ReleasePipeline gives back.
    pipeline_ = GST_ELEMENT(QVGst().gst_object_ref_sink(pipeline));
    bus_ = QVGst().gst_element_get_bus(pipeline_);
    // Frames as host-order 0xAARRGGBB pixels, the latest kept for the lock-bitmap operation.
    GstElement* sink = QVGst().gst_element_factory_make("appsink", nullptr);
    GstElement* flip = QVGst().gst_element_factory_make("videoflip", nullptr);
    GstElement* audio = MakeAudioSink();
    if (sink == nullptr || flip == nullptr || audio == nullptr) {
        // These elements have no owner yet. Their floating references are sunk first, so that the
        // unref really frees them.
        for (GstElement* element : {sink, flip, audio})
            if (element != nullptr) QVGst().gst_object_unref(QVGst().gst_object_ref_sink(element));
        ReleasePipeline();
        return false;
    }
    GstCaps* caps = QVGst().gst_caps_from_string(
        G_BYTE_ORDER == G_LITTLE_ENDIAN ? "video/x-raw,format=BGRA" : "video/x-raw,format=ARGB");
    // Nobody pulls the samples (the last one is read), so the end must not wait for that.
    QVGst().g_object_set(sink, "caps", caps, "max-buffers", guint(1), "drop", TRUE, "sync", TRUE,
                         "enable-last-sample", TRUE, "wait-on-eos", FALSE, nullptr);
    QVGstUnref(caps);
    QVGst().gst_util_set_object_arg(G_OBJECT(flip), "video-direction",
                                    mirrored_ ? "horiz" : "identity");
    video_sink_ = sink;
    flip_ = flip;
    QVGst().g_object_set(pipeline_, "uri", uri, "video-sink", sink, "audio-sink", audio,
                         "video-filter", flip, nullptr);
    // No subtitles: the picture is the movie's own.
    gint flags = 0;
    // The flags are read first and only one bit is cleared, so playbin's other defaults stay in
    // force.
    QVGst().g_object_get(pipeline_, "flags", &flags, nullptr);
    QVGst().g_object_set(pipeline_, "flags", flags & ~0x4, nullptr);

    // Pausing makes playbin open the movie and decode up to the first frame. The stream counts and
    // the caps read below exist only after that, so Settle has to succeed first.
    if (QVGst().gst_element_set_state(pipeline_, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE ||
        !Settle()) {
        ReleasePipeline();
        return false;
    }
    gint videos = 0, audios = 0;
    QVGst().g_object_get(pipeline_, "n-video", &videos, "n-audio", &audios, nullptr);
    media_types_ = (videos > 0 ? uint32_t(kQVPlatformMediaVideo) : 0u) |
                   (audios > 0 ? uint32_t(kQVPlatformMediaAudio) : 0u);
    if (videos > 0) {
        GstPad* pad = nullptr;
        // The signal returns the pad of the first video stream with a reference, released below.
        // Only this stream gives the movie its size and frame rate.
        QVGst().g_signal_emit_by_name(pipeline_, "get-video-pad", 0, &pad);
        if (pad != nullptr) {
            if (GstCaps* current = QVGst().gst_pad_get_current_caps(pad)) {
                const GstStructure* format = QVGst().gst_caps_get_structure(current, 0);
                gint width = 0, height = 0, numerator = 0, denominator = 0;
                if (QVGst().gst_structure_get_int(format, "width", &width) &&
                    QVGst().gst_structure_get_int(format, "height", &height)) {
                    // The size is kept in 16 bits, so a width of 70000 is held at 65535 and does
                    // not wrap to 4464.
                    width_ = uint16_t(std::clamp(width, 0, 65535));
                    height_ = uint16_t(std::clamp(height, 0, 65535));
                }
                // Without a fixed rate, such as 0/1 for a variable one, frame_duration_ stays 0
                // and Step cannot move by a seek.
                if (QVGst().gst_structure_get_fraction(format, "framerate", &numerator,
                                                       &denominator) &&
                    numerator > 0 && denominator > 0)
                    frame_duration_ =
                        uint64_t(kTimeScale) * uint64_t(denominator) / uint64_t(numerator);
                QVGstUnref(current);
            }
            QVGst().gst_object_unref(pad);
        }
    }
    loaded_ = true;
    state_ = 1;
    // A volume already asked for holds for the new movie.
    return true;
}

// Waits until the state change is done. Unlike the camera's start, a change still running after
// the wait is a failure here, as the callers need the preroll to be complete.
bool QVLinuxPlayer::Settle() {
    GstState state;
    GstStateChangeReturn answer =
        QVGst().gst_element_get_state(pipeline_, &state, nullptr, kSettleWait);
    if (answer == GST_STATE_CHANGE_FAILURE || answer == GST_STATE_CHANGE_ASYNC) return false;
    // An error posted while prerolling is a failed load too.
    if (GstMessage* error = QVGst().gst_bus_pop_filtered(bus_, GST_MESSAGE_ERROR)) {
        QVGstUnref(error);
        return false;
    }
    return true;
}

uint64_t QVLinuxPlayer::Position() {
    gint64 position = 0;
    // Also answers 0 when the pipeline cannot tell yet, so a 0 does not prove that the movie is at
    // its start. Duration does the same.
    if (pipeline_ == nullptr ||
        !QVGst().gst_element_query_position(pipeline_, GST_FORMAT_TIME, &position))
        return 0;
    return ToUnits(position);
}

uint64_t QVLinuxPlayer::Duration() {
    gint64 duration = 0;
    if (pipeline_ == nullptr ||
        !QVGst().gst_element_query_duration(pipeline_, GST_FORMAT_TIME, &duration))
        return 0;
    return ToUnits(duration);
}

void QVLinuxPlayer::Range(uint64_t& r_start, uint64_t& r_end) {
    SelectedRange(Duration(), r_start, r_end);
}

// Each seek sends the rate and the range's limits along, so it also serves to apply a new rate or
// selection in place. It works only on a loaded movie and waits for the new frame unless the movie
// is playing.
bool QVLinuxPlayer::Seek(uint64_t time) {
    if (pipeline_ == nullptr || !loaded_) return false;
    uint64_t start, end;
    Range(start, end);
    // Taken before the seek because a playing movie just runs on: there is no wait for a preroll,
    // and state_ stays 2.
    bool playing = state_ == 2;
    gboolean done;
    auto flags = GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE);
    // Backwards the range runs from its start to the time.
    if (rate_ < 0)
        done =
            QVGst().gst_element_seek(pipeline_, rate_, GST_FORMAT_TIME, flags, GST_SEEK_TYPE_SET,
                                     ToNanoseconds(start), GST_SEEK_TYPE_SET, ToNanoseconds(time));
    else
        done = QVGst().gst_element_seek(pipeline_, rate_ == 0 ? 1.0 : rate_, GST_FORMAT_TIME, flags,
                                        GST_SEEK_TYPE_SET, ToNanoseconds(time), GST_SEEK_TYPE_SET,
                                        ToNanoseconds(end));
    if (!done) return false;
    // Done only after the seek has gone through, so a refused one leaves the markers as they were.
    RewindMarkers(time);
    if (playing) return true;
    if (!Settle()) return false;
    // A stopped player shows the new frame and is paused.
    state_ = 1;
    return true;
}

bool QVLinuxPlayer::ApplySelection() {
    if (pipeline_ == nullptr || !loaded_) return false;
    uint64_t start, end;
    Range(start, end);
    uint64_t position = Position();
    int32_t state = state_;
    // A position before the selection moves to its start: with a start of 20000000, 5000000 goes
    // there and 30000000 stays. Even an unmoved position needs the seek, as that is what hands the
    // new limits to the pipeline.
    if (!Seek(std::max(position, start))) return false;
    // Seeking leaves a stopped player paused; the state stays as it was.
    if (state == 0) state_ = 0;
    return true;
}

bool QVLinuxPlayer::Play() {
    if (pipeline_ == nullptr || !loaded_) return false;
    // A stopped player starts over at the beginning of its range; a paused one goes on from where
    // it is.
    if (state_ == 0) {
        uint64_t start, end;
        Range(start, end);
        if (!Seek(start)) return false;
    }
    if (QVGst().gst_element_set_state(pipeline_, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
        return false;
    // Set before ticking starts, as Tick does nothing in other states.
    state_ = 2;
    StartTicking();
    return true;
}

// Stopping and pausing do the same to the pipeline. They differ only in state_, which makes the
// next Play start over or go on.
bool QVLinuxPlayer::Pause(bool stop) {
    if (pipeline_ == nullptr || !loaded_) return false;
    if (QVGst().gst_element_set_state(pipeline_, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE)
        return false;
    (void)Settle();
    StopTicking();
    state_ = stop ? 0 : 1;
    return true;
}

void QVLinuxPlayer::StartTicking() {
    QVDisplay* display = QVDisplay::GetCurrent();
    // Moved on even when the action is already registered, as after a restart in a loop. Without a
    // display no action is added, and then no ticks come.
    next_tick_ = QVSystemGetCurrentTime() + kTickSeconds;
    if (display == nullptr || tick_ != nullptr) return;
    tick_ = display->AddRunloopAction(TickAction, this);
    display->WakeRunloopBy(next_tick_);
}

void QVLinuxPlayer::StopTicking() {
    if (tick_ == nullptr) return;
    if (QVDisplay* display = QVDisplay::GetCurrent()) display->RemoveRunloopAction(tick_);
    tick_ = nullptr;
}

// The run loop may call this more often than ten times a second. A call before next_tick_ does no
// work and only asks to be woken at that time.
void QVLinuxPlayer::TickAction(void* context) {
    auto self = static_cast<QVLinuxPlayer*>(context);
    double now = QVSystemGetCurrentTime();
    if (now >= self->next_tick_) {
        self->next_tick_ = now + kTickSeconds;
        // Still ticking afterwards: ask the wait for the next turn (read before the tick, which
        // may stop it or, through the engine, release the player).
        self->Retain();
        self->Tick();
        bool ticking = self->tick_ != nullptr;
        double next = self->next_tick_;
        self->Release();
        if (!ticking) return;
        if (QVDisplay* display = QVDisplay::GetCurrent()) display->WakeRunloopBy(next);
        return;
    }
    if (QVDisplay* display = QVDisplay::GetCurrent()) display->WakeRunloopBy(self->next_tick_);
}

// Works through the bus first, then markers and progress. The engine's callbacks may drop the last
// outside reference to the player, so one is held until the end.
void QVLinuxPlayer::Tick() {
    if (state_ != 2 || bus_ == nullptr) return;
    Retain();
    while (GstMessage* message = QVGst().gst_bus_pop_filtered(
               bus_, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR))) {
        bool error = GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR;
        QVGstUnref(message);
        // Setting 0 first makes Play seek back to the range's start, which is how a loop begins
        // again. An error does not loop, as the movie would probably fail again at once.
        state_ = 0;
        if (looping_ && !error && Play()) continue;
        (void)Pause(true);
        // Sent after the player has stopped, so an engine that starts it again from this callback
        // is not undone by the Pause above.
        QVPlatformCallbackSendPlayerFinished(this);
        Release();
        return;
    }
    PassMarkers(Position());
    // state_ is tested again before each callback, because the engine may have paused or released
    // the movie in the one before.
    if (state_ == 2) QVPlatformCallbackSendPlayerCurrentTimeChanged(this);
    // The engine draws the picture, so a playing movie asks for it to be drawn again.
    if (state_ == 2 && HasVideo()) QVPlatformCallbackSendPlayerFrameChanged(this);
    Release();
}

bool QVLinuxPlayer::GetNativeView(void*& r_view) {
    r_view = nullptr;
    return false;
}

bool QVLinuxPlayer::AttachToWindow(void*) {
    // The engine draws the frames: there is no window to join.
    return true;
}

void QVLinuxPlayer::Start(double rate) {
    if (pipeline_ == nullptr || !loaded_) return;
    // An unchanged rate needs no seek. A changed one seeks to the current position, which turns a
    // stopped player into a paused one, so Play goes on from there and not from the range's start.
    if (rate != rate_) {
        rate_ = rate;
        if (!Seek(Position())) return;
    }
    (void)Play();
}

bool QVLinuxPlayer::Step(int32_t frames) {
    if (pipeline_ == nullptr || !loaded_ || frames == 0) return false;
    // A step event shows the next frames without the cost of a seek, but it goes forward only and
    // suits a pipeline that is not running. The wait lets the new frame arrive in the sink.
    if (frames > 0 && state_ != 2) {
        if (!QVGst().gst_element_send_event(
                pipeline_,
                QVGst().gst_event_new_step(GST_FORMAT_BUFFERS, guint64(frames), 1.0, TRUE, FALSE)))
            return false;
        (void)Settle();
        return true;
    }
    // Backwards (and while playing) by a seek of whole frames; nothing moves without a frame
    // duration.
    uint64_t position = Position();
    // Widened to 64 bits before the sign changes, as the lowest int32_t has no positive
    // counterpart. With a frame duration of 400000, three frames back from 2000000 lead to 800000,
    // and from 1000000 to 0.
    uint64_t delta = frame_duration_ * uint64_t(frames < 0 ? -int64_t(frames) : frames);
    uint64_t target = frames < 0 ? (position > delta ? position - delta : 0) : position + delta;
    return Seek(target);
}

// Copies the sink's last frame, scaled to the size asked for, into lent_pixels_. The bitmap
// returned is lent: the next call may resize and overwrites those pixels. Without a frame it
// returns false and a null bitmap.
bool QVLinuxPlayer::LockBitmap(const QVPlatformPlayerSize& size, QVImageBitmap*& r_bitmap) {
    r_bitmap = nullptr;
    if (video_sink_ == nullptr || size.width <= 0 || size.height <= 0) return false;
    GstSample* sample = nullptr;
    QVGst().g_object_get(video_sink_, "last-sample", &sample, nullptr);
    if (sample == nullptr) return false;
    bool lent = false;
    GstBuffer* buffer = QVGst().gst_sample_get_buffer(sample);
    const GstStructure* format =
        QVGst().gst_caps_get_structure(QVGst().gst_sample_get_caps(sample), 0);
    gint width = 0, height = 0;
    GstMapInfo map;
    if (buffer != nullptr && format != nullptr &&
        QVGst().gst_structure_get_int(format, "width", &width) &&
        QVGst().gst_structure_get_int(format, "height", &height) && width > 0 && height > 0 &&
        QVGst().gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        // The row length follows from the buffer's size: 1920 × 1080 takes 8294400 bytes, so 7680
        // a row. Rows shorter than 4 bytes a pixel would be read past their end, so such a frame
        // is refused.
        size_t stride = map.size / size_t(height);
        if (stride >= size_t(width) * 4) {
            uint32_t w = uint32_t(size.width), h = uint32_t(size.height);
            lent_pixels_.resize(size_t(w) * h);
            // Nearest pixels: the engine scales again into its movie area anyway.
            for (uint32_t y = 0; y < h; ++y) {
                // Each target row takes the source row at the same proportion: from 400 rows to
                // 100, row 10 reads row 40. The 64-bit product cannot overflow, and the result
                // stays below the source height.
                const uint8_t* row = map.data + stride * (uint64_t(y) * uint32_t(height) / h);
                uint32_t* out = lent_pixels_.data() + size_t(y) * w;
                for (uint32_t x = 0; x < w; ++x) {
                    uint32_t pixel;
                    std::memcpy(&pixel, row + 4 * (uint64_t(x) * uint32_t(width) / w), 4);
                    // Forces full opacity, so the picture covers what is behind it whatever alpha
                    // the frame carries.
                    out[x] = pixel | 0xFF000000u;
                }
            }
            lent_ = QVImageBitmap{w, h, w * 4, lent_pixels_.data(), false, false, false};
            r_bitmap = &lent_;
            lent = true;
        }
        QVGst().gst_buffer_unmap(buffer, &map);
    }
    QVGstUnref(sample);
    return lent;
}

// A URL, or a name that already is a valid URI, is loaded as it stands; other text is taken as a
// file name and converted. No result is returned: after a failure nothing is loaded, and loaded_
// stays false.
void QVLinuxPlayer::Open(bool url, QVStringRef string) {
    char* name = nullptr;
    if (!QVStringConvertToUTF8String(string, name)) {
        ReleasePipeline();
        return;
    }
    if (url || QVGst().gst_uri_is_valid(name)) {
        (void)Load(name);
    } else if (gchar* uri = QVGst().gst_filename_to_uri(name, nullptr)) {
        (void)Load(uri);
        QVGst().g_free(uri);
    } else {
        ReleasePipeline();
    }
    QVMemoryDeallocate(name);
    last_marker_ = -1;
}

void QVLinuxPlayer::SetRate(double rate) {
    if (rate == rate_) return;
    rate_ = rate;
    // A rate of 0 is only stored, since Seek would run it as 1.0. Other rates take effect by
    // seeking to the current position.
    if (rate != 0 && loaded_) (void)Seek(Position());
}

bool QVLinuxPlayer::SetLoudness(uint16_t loudness) {
    if (pipeline_ == nullptr) return false;
    // Loudness 35 becomes a volume of 0.35, and values above 100 count as 100, so the sound is
    // never amplified.
    QVGst().g_object_set(pipeline_, "volume", std::min<double>(loudness, 100) / 100.0, nullptr);
    return true;
}

bool QVLinuxPlayer::SetMirrored(bool mirrored) {
    mirrored_ = mirrored;
    // With nothing loaded the wish is just stored, and Load sets up its filter from it.
    if (flip_ == nullptr) return true;
    QVGst().gst_util_set_object_arg(G_OBJECT(flip_), "video-direction",
                                    mirrored_ ? "horiz" : "identity");
    // A paused picture shows the change at once.
    if (state_ != 2) (void)Seek(Position());
    return true;
}

// Any property other than the two balances counts as the pan. GetBalance sorts them the same way,
// so both must change together.
void QVLinuxPlayer::SetBalance(uint32_t property, double value) {
    if (property == kQVPlatformPlayerPropertyLeftBalance)
        left_balance_ = value;
    else if (property == kQVPlatformPlayerPropertyRightBalance)
        right_balance_ = value;
    else
        pan_ = value;
}

bool QVLinuxPlayer::GetBalance(uint32_t property, double& r_value) {
    if (property == kQVPlatformPlayerPropertyLeftBalance)
        r_value = left_balance_;
    else if (property == kQVPlatformPlayerPropertyRightBalance)
        r_value = right_balance_;
    else
        r_value = pan_;
    return true;
}

bool QVLinuxPlayer::GetMovieRect(QVRectangle& r_rectangle) {
    if (!loaded_) return false;
    // A movie with sound alone has a width and height of 0 and still returns true.
    r_rectangle = QVRectangle{0, 0, width_, height_};
    return true;
}

bool QVLinuxPlayer::GetDuration(uint64_t& r_time) {
    if (!loaded_) return false;
    r_time = Duration();
    return true;
}

bool QVLinuxPlayer::GetLoadedTime(uint64_t& r_time) {
    // The whole movie counts as loaded as soon as Load has succeeded.
    return GetDuration(r_time);
}

bool QVLinuxPlayer::GetTimeScale(uint64_t& r_scale) {
    r_scale = kTimeScale;
    return true;
}

bool QVLinuxPlayer::GetPosition(uint64_t& r_time) {
    if (!loaded_) return false;
    r_time = Position();
    return true;
}

bool QVLinuxPlayer::GetRate(double& r_rate) {
    r_rate = rate_;
    return true;
}

bool QVLinuxPlayer::GetLoudness(uint16_t& r_loudness) {
    if (pipeline_ == nullptr) return false;
    gdouble volume = 1.0;
    QVGst().g_object_get(pipeline_, "volume", &volume, nullptr);
    // Rounded and not cut off, so that a value set comes back the same: 0.29 * 100 is slightly
    // below 29 in floating point and would be read as 28.
    r_loudness = uint16_t(std::clamp(std::lround(volume * 100.0), 0L, 100L));
    return true;
}

QVPlatformPlayer* QVPlatformNativePlayerCreate(bool) {
    return QVLinuxPlayer::Create();
}

#endif  // ZQ_HAVE_GSTREAMER
