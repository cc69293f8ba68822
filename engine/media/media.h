// Audio clips, video clips and players. Players play through the platform player (on Linux
// GStreamer's); audio clips play through the platform's sound device (ALSA, wave-out) and
// are not recorded.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/objects/control.h"
#include "engine/objects/object.h"
#include "engine/script/object_handle.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "foundation/string.h"

class QVContext;
class QVExecContext;
class QVPlatformPlayer;
struct QVMediaTarget;
class QVSoundOutput;
struct QVPlatformPlayerConstraints;

// One callbacks line: the message, its parameter (the time text when the line gives none) and
// the marker time.
struct QVPlayerCallback {
    QVAutoNameRef message;
    QVAutoNameRef parameter;
    uint64_t time = 0;
};

// The flag word bit of a clip whose loudness is not 100 (the record holds it then), and of one
// played to the external destination.
constexpr uint32_t kQVAudioClipFlagLoudness = 0x4000;
constexpr uint32_t kQVAudioClipFlagExternal = 0x8000;
// Video clip flag word bits: a frame rate is set, a scale is set, no refresh.
constexpr uint32_t kQVVideoClipFlagFrameRate = 0x4000;
constexpr uint32_t kQVVideoClipFlagScale = 0x8000;
constexpr uint32_t kQVVideoClipFlagDontRefresh = 0x10000;

class QVAudioClip : public QVObject {
public:
    // No samples: format 0, one channel of 1-byte samples at 8000 a second, loudness 100.
    QVAudioClip() = default;
    QVAudioClip(const QVAudioClip& source);
    ~QVAudioClip() override;

    uint32_t GetType() const override;
    const char* GetTypeName() const override;
    // "size", "playdestination" and "playloudness"; the video clip's "dontrefresh",
    // "framerate", "scale", "size" and "text".
    const QVPropertyTable* GetPropertyTable() const override;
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
    // Its stack lets it go (sending "deleteAudioclip" first); false when it may not go or went
    // meanwhile.
    [[nodiscard]] bool Delete() override;
    // Joins the default stack with a new id, sending "newAudioclip".
    void Paste() override;

    // Takes a copy of the samples; false when memory runs out.
    [[nodiscard]] bool SetSamples(const void* bytes, uint32_t size, uint32_t format,
                                  uint16_t channels, uint16_t sample_size, uint32_t rate);
    void SetLoudness(uint16_t loudness);
    // Reads a sound file: its samples and their layout, and the name after the path's last
    // "/"; false refuses it (the clip is unchanged then).
    [[nodiscard]] bool ImportFromStream(QVStringRef path, QVIOHandle* stream);
    // The samples in the device's layout: mu-law expanded into a new buffer (the imported bytes
    // kept for saving), linear samples changed in place; false when memory runs out.
    [[nodiscard]] bool ConvertForPlayback();
    const uint8_t* GetSamples() const { return samples_; }
    uint32_t GetSize() const { return size_; }

    // The play step: true while the clip is still playing. The first step opens the sound
    // device (the default stack then waits for "playStopped" unless another object does);
    // every step writes what the device takes, and the clip is over once all of it (every
    // loop) is written and has played out. Where no device opens, "playStopped" goes to the
    // default stack's current card when the samples would have played, and the answer is false.
    [[nodiscard]] bool Play();
    // Stops the clip now: the device is closed and its pending messages are cancelled.
    void Stop();
    // Whether the next start plays the samples 65535 times.
    void SetLooping(bool looping) { looping_ = looping; }
    bool IsLooping() const { return looping_; }
    // The playback poll: while the play step goes on it comes again in 250 ms; then the clip
    // ends as the current clip.
    void Timer(QVNameRef message, QVParameter* parameters) override;
    // How long the samples play, in seconds; 0 for a layout without a rate.
    double GetDuration() const;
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
    bool looping_ = false;
    // While it plays: the device, how far into the samples it has written and the loops not
    // yet written (the one under way counts).
    QVSoundOutput* output_ = nullptr;
    uint32_t written_ = 0;
    uint16_t loops_left_ = 0;
    // The imported mu-law samples while the converted ones play; saving puts them back.
    struct Kept {
        uint8_t* samples = nullptr;
        uint32_t size = 0;
        uint32_t format = 0;
        uint16_t channels = 1;
        uint16_t sample_size = 1;
        uint32_t rate = 8000;
    };
    Kept kept_;
    void RestoreKept();
    // Opens the device for the converted samples; false when none opens.
    bool StartOutput();
    // Writes what the device takes now; false once everything has played (or it failed).
    bool FeedOutput();
    void CloseOutput();
};

class QVVideoClip : public QVObject {
public:
    QVVideoClip() = default;
    QVVideoClip(const QVVideoClip& source);
    ~QVVideoClip() override;

    uint32_t GetType() const override;
    const char* GetTypeName() const override;
    // "size", "playdestination" and "playloudness"; the video clip's "dontrefresh",
    // "framerate", "scale", "size" and "text".
    const QVPropertyTable* GetPropertyTable() const override;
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
    // Its stack lets it go (sending "deleteVideoclip" first); false when it may not go or went
    // meanwhile.
    [[nodiscard]] bool Delete() override;
    // Joins the default stack with a new id, sending "newVideoclip".
    void Paste() override;

    // Takes a copy of the movie's bytes; false when memory runs out.
    [[nodiscard]] bool SetData(const void* bytes, uint32_t size);
    // The stream's bytes whole, named after the path's last "/"; false (the clip unchanged) when
    // they cannot be read.
    [[nodiscard]] bool ImportFromStream(QVStringRef path, QVIOHandle* stream);
    // The bytes into a new temporary file (made by the system, so no other process has it) and
    // its engine path; false without data, or when the file cannot be made or written (then it
    // is deleted). r_opened tells the last two apart.
    [[nodiscard]] bool WriteToTempFile(QVStringRef& r_path, bool* r_opened = nullptr);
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

// Player flag word bits (traversalOn and lockLocation are the object's own).
constexpr uint32_t kQVPlayerFlagAlwaysBuffer = 1u << 15;
constexpr uint32_t kQVPlayerFlagDontRefresh = 1u << 16;
constexpr uint32_t kQVPlayerFlagShowController = 1u << 17;
constexpr uint32_t kQVPlayerFlagShowBadge = 1u << 18;
constexpr uint32_t kQVPlayerFlagLooping = 1u << 19;
constexpr uint32_t kQVPlayerFlagPlaySelection = 1u << 20;
constexpr uint32_t kQVPlayerFlagShowSelection = 1u << 21;
constexpr uint32_t kQVPlayerFlagMirrored = 1u << 23;

// Only the low 32 bits of a time mark an unset selection end, so every test compares with this.
constexpr uint64_t kQVPlayerTimeUnset = 4294967295u;

class QVPlayer : public QVControl {
public:
    // 128 by 128, traversalOn, loudness 100, rate 1, no selection; the new head of the player
    // list.
    QVPlayer();
    // The settings (not the platform player, the formatted size or the temporary marks); the
    // copy joins the player list too.
    QVPlayer(const QVPlayer& source);
    ~QVPlayer() override;

    uint32_t GetType() const override;
    const char* GetTypeName() const override;
    const QVPropertyTable* GetPropertyTable() const override;
    bool VisitSelf(QVObjectVisitor& visitor) override;
    QVControl* Clone(QVObject* owner) override;
    // Tag 23, the common record, the file name, the selection ends in 32 bits, the rate as a
    // 32-bit fraction of 10, the callbacks and the property sets; a temporary player writes
    // only its property sets.
    [[nodiscard]] QVIOStatus Save(QVIOHandle* stream, uint32_t part_id, bool force_extended,
                                  uint32_t version, QVStackWriteState& x_state) override;
    [[nodiscard]] QVIOStatus Load(QVIOHandle* stream, uint32_t version,
                                  QVStackReadState& x_state) override;
    // No class block of its own.
    [[nodiscard]] QVIOStatus SaveExtendedData(QVObjectOutputStream& stream, uint32_t part_id,
                                              uint32_t version) override {
        return SaveExtendedDataNoClassBlock(stream, part_id, version);
    }
    [[nodiscard]] QVIOStatus LoadExtendedData(QVObjectInputStream& stream, uint32_t version,
                                              uint32_t length) override {
        return LoadExtendedDataNoClassBlock(stream, version, length);
    }

    // None reads as the empty string.
    QVStringRef GetFileName() const;
    QVStringRef GetCallbacks() const;
    void SetFileNameText(QVStringRef name);
    void SetCallbacksText(QVStringRef callbacks);
    uint64_t GetSelectionStart() const { return selection_start_; }
    uint64_t GetSelectionEnd() const { return selection_end_; }
    void SetSelectionTimes(uint64_t start, uint64_t end) {
        selection_start_ = start;
        selection_end_ = end;
    }
    double GetPlayRate() const { return play_rate_; }
    void SetPlayRateValue(double rate) { play_rate_ = rate; }
    uint16_t GetLoudness() const { return loudness_; }
    // Stores the loudness (100 at most) without applying it.
    virtual void SetLoudnessValue(uint16_t loudness) {
        loudness_ = loudness > 100 ? 100 : loudness;
    }
    uint64_t GetLastTime() const { return last_time_; }
    bool GetDontUseQT() const { return dont_use_qt_; }
    double GetLeftBalance() const { return left_balance_; }
    double GetRightBalance() const { return right_balance_; }
    double GetAudioPan() const { return audio_pan_; }
    bool IsTemporary() const { return temporary_; }
    void SetTemporary(bool temporary) { temporary_ = temporary; }
    // A clip player: temporary, playing the file (none: empty), which is deleted when its
    // movie closes when asked. The clip's name is not kept here.
    void SetTemporaryFile(QVStringRef name, QVStringRef file, bool delete_when_closed);
    // With delete-when-closed: the file of the file name is deleted and the name emptied.
    void DeleteTemporaryFile();
    // The scale of the video clip a clip player shows: the movie's natural size times it.
    void SetClipScale(double scale) { clip_scale_ = scale > 0 ? scale : 1.0; }
    double GetClipScale() const { return clip_scale_; }

    // ---- The movie ----
    uint32_t Open() override;
    void Close() override;
    void ClearReferences() override;
    // The name as opened: absolute paths and URLs unchanged, else beside the stack's file, else
    // in the current folder, when a file is there; false when none is.
    [[nodiscard]] bool ResolveFileName(QVStringRef name, QVStringRef& r_resolved);
    // The "filename" setter: a new name (or one that now resolves) closes the movie, forgets the
    // selection and opens the new one; the same unresolvable name again only sets the result.
    void SetFileName(QVStringRef name);
    // Opens the movie of an open player and pushes the stored settings to it; false (the result
    // "could not create movie reference" when it would not load) when no movie is ready.
    bool Prepare();
    // Prepared, the native view attached and playing; false when no movie is ready or there is
    // no file name.
    bool Start();
    // False when no movie was open. A temporary player is gone afterwards.
    bool CloseMovie();
    // The formatted size from the natural rectangle (times a clip player's scale) and, unless
    // lockLocation, the player's rectangle fitted around it (26 high for a sound).
    QVRectangle ApplyMovieRect(const QVRectangle& natural);
    void ApplySelection(bool notify);
    void ApplyPlaySelection(bool play_selection);
    void ApplyLoudness();
    // The callbacks text into entries; the markers go to the platform player.
    void ParseCallbacks();
    void SetCallbacks(QVStringRef callbacks);
    // Plays (false) or pauses (true) the open movie, sending "playStarted" or "playPaused" when
    // that changes; false without an open movie.
    bool PlayPause(bool pause);
    // The rate the "playrate" setter stored, applied.
    void ApplyPlayRate();
    // Platform properties 10, 8 and 9; 0 without a movie.
    uint64_t GetCurrentTime();
    uint64_t GetDuration();
    uint64_t GetTimeScale();
    // Clamped to the duration and kept as the last time; given to the movie when there is one.
    void SetCurrentTime(uint64_t time, bool notify);
    // True without a movie, else while the platform player is not playing.
    bool IsPaused();
    void SetDontUseQT(bool dont) { dont_use_qt_ = dont; }
    // Platform properties 22 and 20.
    void ApplyLooping(bool looping);
    void ApplyShowSelection(bool show);
    // With a platform player the rectangle grows (or shrinks) by the controller's 26.
    void ShowControllerChanged(bool grow);
    // The loudness, read back from an open movie first.
    uint16_t ReadLoudness();
    // Without an open movie 0, 0 and the formatted size; else the movie's rectangle with the
    // controller and the border around it.
    QVRectangle GetMovieRect();
    // What the platform player answers, 0, false or empty without a movie: how far the movie
    // is available, its media types, whether the engine draws it, the panorama's node and pan,
    // tilt and zoom (platform properties 26 to 28), the tracks.
    uint64_t GetLoadedTime();
    uint32_t GetMediaTypes();
    bool IsOffscreen();
    uint16_t GetCurrentNode();
    // True when a platform player took it.
    bool SetCurrentNode(uint16_t node);
    double GetPanoramaValue(uint32_t property);
    // Whether the engine draws the movie, so the new view needs a redraw.
    bool SetPanoramaValue(uint32_t property, double value);
    uint32_t CountTracks();
    // One line "id,name,offset,duration" a track; empty without an open movie.
    [[nodiscard]] bool GetTracks(QVStringRef& r_text);
    void GetConstraints(QVPlatformPlayerConstraints& r_constraints);
    void GetEnabledTracks(std::vector<uint32_t>& r_ids);
    // Every track off, then the tracks of the ids on (an unknown id ends it there), then the
    // player fitted to the movie's new size.
    void SetEnabledTracks(const uint32_t* ids, uint32_t count);
    // The left balance, right balance or audio pan (platform properties 17 to 19), read back
    // from an open movie first; the setter stores and passes it on.
    double ReadBalance(uint32_t property);
    void SetBalance(uint32_t property, double value);
    // The mirrored flag to the movie.
    void ApplyMirrored();
    // One frame on (1) or back (-1); false without an open movie.
    bool StepBy(int32_t frames);

    // The platform reports: the callback messages of a marker, one pending "currentTimeChanged"
    // at most, "playStopped" at the end.
    void MarkerChanged(uint64_t time);
    void CurrentTimeChanged();
    void MovieFinished();
    void RedrawController();
    void Timer(QVNameRef message, QVParameter* parameters) override;
    // Any tool but browse and help pauses the movie.
    void ToolChanged(uint32_t tool) override;
    // A selected player's movie is drawn by the engine.
    void Select() override;
    void Deselect() override;
    bool KeyUp(QVStringRef, uint32_t) override { return false; }
    // Presses: the controller's in browse (Shift picks the selection press), then "mouseDown"
    // and the controller's repeat after the blink rate; the editing tools edit and pause.
    bool MouseDown(uint16_t button) override;
    bool MouseUp(uint16_t button, bool release) override;
    // On a controller part the press or release is the controller's; elsewhere the control's.
    bool DoubleDown(uint16_t button) override;
    bool DoubleUp(uint16_t button) override;
    bool MouseMove(int16_t x, int16_t y) override;
    void LoseMouseFocus() override;
    // The controller strip: the part under the point (0 none), presses, releases, drags and the
    // repeat of a held part, and its drawing.
    uint32_t HitTestController(int16_t x, int16_t y);
    void ControllerMouseDown();
    void ControllerShiftMouseDown();
    void ControllerMouseUp();
    void ControllerMouseMove(int16_t x, int16_t y);
    void ControllerAutoRepeat();
    void DrawController(QVContext& context);
    // The controller strip: the bottom 26 of the player (inside the border when it shows).
    QVRectangle GetControllerRect() const;
    // A part's rectangle within the strip; empty for a part the strip does not have.
    QVRectangle GetControllerPartRect(const QVRectangle& strip, uint32_t part);
    // Records the selection from the current time while the movie plays.
    void StartSelectionRecording();
    // The platform player's rate, kept for the release of a step button.
    void SaveRate();
    uint32_t GetControllerState() const { return controller_state_; }
    void ClearControllerState(uint32_t bits) { controller_state_ &= ~bits; }
    uint32_t GetPressedPart() const { return pressed_part_; }
    // The border moves the movie area: the rectangle goes again to the native layer.
    void SetShowBorder(QVExecContext& context, bool value) override;
    void SetBorderWidth(QVExecContext& context, uint16_t value) override;
    // The controller's keys (with Shift: space records a selection, nothing else is sent);
    // always handled.
    bool KeyDown(QVStringRef text, uint32_t key) override;
    // Space and Return toggle playing, Left and Right step (pausing a playing movie), then the
    // usual key messages.
    void ControllerKeyDown(QVStringRef text, uint32_t key);
    void ControllerShiftKeyDown(uint32_t key);
    bool IsSelectionRecording() const { return selection_recording_; }
    // The movie area: less the controller strip and the border.
    QVRectangle MapRectForNativeLayer(const QVRectangle& rectangle) const override;
    // The focus border, the movie area (the platform player's frame when the engine draws the
    // movie, else black), then the border.
    void Draw(QVContext& context, const QVRectangle& dirty, bool isolated, bool sprite) override;
    // The movie area: the rectangle less the controller strip and the border.
    QVRectangle GetMovieArea() const;
    // The frame the platform player lends, scaled into the movie area, or black; false when
    // this player is gone afterwards.
    bool DrawMovie(QVContext& context);
    bool IsTimeMessagePending() const { return time_message_pending_; }
    // Whether the engine draws the movie (platform property 3): selected, alwaysBuffer, a
    // recording or printing context, no platform windows, or a tool other than browse.
    void SyncOffscreen(QVContext* context);
    // The platform player's view as the native layer, unless alwaysBuffer or one is there.
    void AttachNativeView();
    void DetachNativeView();
    bool IsOfStack(QVObject* stack);
    bool IsMovieOpen() const { return movie_open_; }
    bool IsPausedMark() const { return paused_; }
    uint16_t GetFormattedWidth() const { return formatted_width_; }
    uint16_t GetFormattedHeight() const { return formatted_height_; }
    QVStringRef GetResolvedPath() const;
    const std::vector<QVPlayerCallback>& GetCallbackEntries() const { return entries_; }
    QVPlatformPlayer* GetPlatformPlayer() const { return platform_; }

    // The next player of the list; none at its end or when the next handle is dead.
    QVPlayer* GetNextPlayer() const;
    QVObjectHandle* GetNextHandle() const { return next_; }

private:
    friend void QVPlayerListAdd(QVPlayer* player);
    void Unlink();
    // Runs the call with a reference to the platform player held: the engine may wait, send
    // messages or delete this player meanwhile. False when this player is gone afterwards.
    template <typename Call>
    bool CallPlatform(Call call);
    bool HasMovie() const;
    // Platform property 13 with a platform player; false when this player is gone afterwards.
    bool SetPlatformRate(double rate);

    QVAutoStringRef file_name_;
    QVAutoStringRef resolved_path_;
    bool temporary_ = false;
    double clip_scale_ = 1.0;
    bool delete_file_when_closed_ = false;
    double play_rate_ = 1.0;
    uint64_t selection_start_ = kQVPlayerTimeUnset;
    uint64_t selection_end_ = kQVPlayerTimeUnset;
    QVAutoStringRef callbacks_;
    uint16_t formatted_width_ = 0;
    uint16_t formatted_height_ = 0;
    uint16_t loudness_ = 100;
    uint64_t last_time_ = 0;
    bool dont_use_qt_;
    double left_balance_ = 100.0;
    double right_balance_ = 100.0;
    double audio_pan_ = 0.0;
    // The player's own handle record, held by the list (the head or the player before it).
    QVObjectHandle* self_ = nullptr;
    QVObjectHandle* next_ = nullptr;
    QVPlatformPlayer* platform_ = nullptr;
    std::vector<QVPlayerCallback> entries_;
    bool movie_open_ = false;
    bool paused_ = false;
    bool closing_ = false;
    bool time_message_pending_ = false;
    bool selection_recording_ = false;
    // The controller's bits (0 paused at the press, 1 pointer in the held step button, 2 volume
    // shown, 3 step back held, 4 step forward held), the part being dragged or held and the rate
    // a step button's release puts back.
    uint32_t controller_state_ = 0;
    uint32_t pressed_part_ = 0;
    double saved_rate_ = 1.0;
};

// The controller's parts.
enum : uint32_t {
    kQVPlayerPartVolumeButton = 1,
    kQVPlayerPartVolumeArea = 2,
    kQVPlayerPartVolumeBar = 3,
    kQVPlayerPartVolumeKnob = 4,
    kQVPlayerPartPlay = 8,
    kQVPlayerPartStepBack = 9,
    kQVPlayerPartStepForward = 10,
    kQVPlayerPartThumb = 11,
    kQVPlayerPartWell = 12,
    kQVPlayerPartSelectionStart = 13,
    kQVPlayerPartSelectionEnd = 14,
    kQVPlayerPartSelectedBand = 15,
    kQVPlayerPartVolumeLevel = 16,
    kQVPlayerPartPlayedBand = 17,
    kQVPlayerPartLoadedBand = 18,
};
constexpr uint32_t kQVPlayerControllerPausedAtPress = 1u << 0;
constexpr uint32_t kQVPlayerControllerInStep = 1u << 1;
constexpr uint32_t kQVPlayerControllerVolumeShown = 1u << 2;
constexpr uint32_t kQVPlayerControllerStepBackHeld = 1u << 3;
constexpr uint32_t kQVPlayerControllerStepForwardHeld = 1u << 4;

// The players, newest first: the head's handle (each player holds the next one's).
struct QVPlayerList {
    QVObjectHandle* head = nullptr;
};
QVPlayerList& QVPlayerListGet();

// The player whose platform player it is; none when a dead handle comes first.
QVPlayer* QVPlayerFindByPlatformPlayer(QVPlatformPlayer* platform);
// The player becomes the head of the list.
void QVPlayerListAdd(QVPlayer* player);
// The first player of that name (ignoring case) or id; none when a dead handle comes first.
QVPlayer* QVPlayerListFindByName(QVNameRef name);
QVPlayer* QVPlayerListFindById(uint32_t id);
// Calls the action for each player from the head, holding the one it stands on; a dead handle
// ends the walk.
template <typename Action>
void QVPlayerListWalk(Action action) {
    QVObjectHandle* handle = QVPlayerListGet().head;
    if (handle != nullptr) handle->Retain();
    while (handle != nullptr && handle->IsValid()) {
        auto player = static_cast<QVPlayer*>(handle->Get());
        QVObjectHandle* next = player->GetNextHandle();
        if (next != nullptr) next->Retain();
        action(player);
        handle->Release();
        handle = next;
    }
    if (handle != nullptr) handle->Release();
}

extern "C" {

// Gives the stacks the clips' factory.
void QVMediaRegisterCalls(void);

// Stops the audio clip now playing and ends it: the object waiting for it is sent
// "playStopped" with the clip's name and forgotten, and a temporary clip is deleted.
// The clip now playing has ended: it is forgotten (nothing more when it is gone), the object
// waiting for it (a stack through its current card) is sent "playStopped" with the clip's name
// and forgotten, and a disposable clip is deleted.
void QVAudioClipFinishPlaying(void);
// At engine open: the template clip takes the system loudness, and sounds may play.
void QVAudioClipOpenSound(void);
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
// Every player of the stack closes its movie (its window is going).
void QVPlayerListCloseMoviesOfStack(QVObject* stack);

}  // extern "C"

// The sound and movie statements' work (the media host answers with these).
// The clip of the stack (by id, else by name, then by name in its family), else a sound file,
// else a URL, made current and started; its poll comes 250 ms later. A clip that is read
// anew is deleted when it stops; "no data in audioClip" and "error reading audioClip" say why
// nothing plays. An id that is no number is error 391.
void QVExecPlayAudioClip(QVExecContext& context, const QVMediaTarget& target, bool looping);
void QVExecStopPlayingAudio(void);
// A visual effect's sound (the stack's clip of that name, else a readable sound file), made
// current and started; false when there is none.
[[nodiscard]] bool QVExecPlayEffectSound(QVObject* stack, QVStringRef name);
// The action to the stack's player (by id or name); "videoClip is not playing" for none.
void QVExecControlPlayer(QVExecContext& context, const QVMediaTarget& target, uint32_t action);
// The player plays its movie (closed when it cannot).
void QVExecStartPlayer(QVExecContext& context, QVObject* player);
// A player pauses; for anything else the audio clip playing stops.
void QVExecStopPlayer(QVExecContext& context, QVObject* object);
struct QVVideoClipRequest;
// A clip player of that name or id resumes; else a new one, made from the template player on
// the stack's current card, plays (or only prepares) the stack's video clip, a file, the data
// of a name longer than 4095 characters or of a URL: "no data in videoClip", "error opening
// temp file" and "error writing videoClip" say why nothing plays.
void QVExecPlayVideoClip(QVExecContext& context, const QVVideoClipRequest& request);
// The action to the clip player of the target, or to the newest one; "videoClip is not
// playing" for none. Stopping a clip player deletes it.
void QVExecControlVideoClip(QVExecContext& context, const QVMediaTarget& target, uint32_t action);
void QVExecControlLastVideoClip(QVExecContext& context, uint32_t action);
// The clip players' names, one a line; "done" for none.
[[nodiscard]] bool QVExecListMovies(QVExecContext& context, QVStringRef& r_list);
// "import audioclip" or "videoclip": disk access (679) and a default stack that can be modified
// (264) before the file is opened (262); the whole file read as a clip (263, the clip gone,
// when it is no clip of the kind), which joins the default stack with a new id and its
// new-clip message. The watch cursor shows over the running object's stack meanwhile.
void QVExecImportAudioClip(QVExecContext& context, QVStringRef path);
void QVExecImportVideoClip(QVExecContext& context, QVStringRef path);
// Installs the media layer's answers to the sound and movie statements.
void QVMediaHostRegister(void);
