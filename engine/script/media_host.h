// What the sound and movie commands ask of the media layer, which lives above the script core.
// The base answers as if nothing played: clips and players are never found.
#pragma once

#include <cstdint>

#include "engine/platform/geometry.h"
#include "foundation/value.h"

class QVExecContext;
class QVObject;

// What a play statement does to a video clip or player.
enum : uint32_t {
    kQVMediaActionPlay = 0,
    kQVMediaActionStepBack = 2,
    kQVMediaActionStepForward = 3,
    kQVMediaActionPause = 6,
    kQVMediaActionResume = 8,
    kQVMediaActionStop = 10,
};

// What importing a clip raises: the file does not open, it is no clip of that kind, the
// default stack cannot be modified.
enum : uint32_t {
    kQVExecErrorImportOpen = 262,
    kQVExecErrorImportUnreadable = 263,
    kQVExecErrorImportCantModify = 264,
};

// A clip or player named by a play statement, its operands evaluated. Strings are lent.
struct QVMediaTarget {
    // None: the default stack.
    QVObject* stack = nullptr;
    bool by_id = false;
    QVStringRef name = nullptr;
    // A player's layer: the background's (else the card's).
    bool background = false;
};

// A video clip to play or prepare.
struct QVVideoClipRequest {
    QVMediaTarget target;
    bool looping = false;
    bool prepare = false;
    bool has_position = false;
    QVPoint position = {0, 0};
    // None: no options.
    QVStringRef options = nullptr;
};

class QVMediaHost {
public:
    constexpr QVMediaHost() = default;
    virtual ~QVMediaHost() = default;
    // The clip of the stack (or its family), else a file, else a URL, played once or looping.
    virtual void PlayAudioClip(QVExecContext& context, const QVMediaTarget& target, bool looping);
    virtual void StopPlayingAudio(QVExecContext& context);
    virtual void PlayVideoClip(QVExecContext& context, const QVVideoClipRequest& request);
    // The action to the clip player of the target, or to the newest one; the base has none
    // ("videoClip is not playing").
    virtual void ControlVideoClip(QVExecContext& context, const QVMediaTarget& target,
                                  uint32_t action);
    virtual void ControlLastVideoClip(QVExecContext& context, uint32_t action);
    // The action to the player of the stack's current card.
    virtual void ControlPlayer(QVExecContext& context, const QVMediaTarget& target,
                               uint32_t action);
    // "start player": the player (known to be one) plays.
    virtual void StartPlayer(QVExecContext& context, QVObject* player);
    // "stop player": a player stops; anything else stops the audio clip playing.
    virtual void StopPlayer(QVExecContext& context, QVObject* object);
    // The names of the clip players, one a line; "done" when there are none.
    [[nodiscard]] virtual bool ListMovies(QVExecContext& context, QVStringRef& r_list);
    // "import audioclip" and "import videoclip": the file read whole into a new clip of the
    // default stack. The base makes no clips: every file is unreadable as one.
    virtual void ImportClip(QVExecContext& context, QVStringRef path, bool video);
    // A visual effect's sound: the stack's audio clip of that name, else a sound file read as
    // a temporary clip, made current and started; false when there is none to play.
    [[nodiscard]] virtual bool PlayEffectSound(QVObject* stack, QVStringRef name);
    // The global play destination, which is the template audio clip's; the base keeps it with
    // the sound output.
    [[nodiscard]] virtual bool GetPlayDestinationExternal();
    virtual void SetPlayDestinationExternal(bool external);
};

// The media layer's host, or the base when none is installed.
QVMediaHost& QVMedia();
// The host of the media layer; none puts the base back.
void QVMediaHostInstall(QVMediaHost* host);
