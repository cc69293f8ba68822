// What the sound and movie statements do: which clip or player they play, where a clip comes
// from, and what the script sees.
#include <new>

#include "engine/exec/watch_cursor.h"
#include "engine/media/media.h"
#include "engine/objects/card.h"
#include "engine/objects/globals.h"
#include "engine/objects/templates.h"
#include "engine/platform/display.h"
#include "engine/platform/io_handle.h"
#include "engine/platform/sound_output.h"
#include "engine/platform/system.h"
#include "engine/script/exec_context.h"
#include "engine/script/expression.h"
#include "engine/script/media_host.h"
#include "engine/script/number_scan.h"
#include "engine/script/object_kinds.h"
#include "engine/script/script_host.h"
#include "engine/script/static_names.h"
#include "engine/stacks/stack.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/string.h"

namespace {

// The first two tell FindClip how to read the name it is given: as an id or as a name. Both
// lookups pass target.name, so an id travels as its digits in text.
enum : uint32_t {
    kChunkById = 27,
    kChunkByName = 28,
    kExecErrorBadClip = 391,
};

// A stack named by the target wins, and the default stack serves only when the target names none.
// A target object of another kind gives null rather than falling back to the default, so callers
// must test the result before using it.
QVStack* StackOf(const QVMediaTarget& target) {
    QVObject* stack = target.stack;
    if (stack == nullptr && gQVDefaultStack != nullptr) stack = gQVDefaultStack->Get();
    if (stack == nullptr || stack->GetType() != kQVObjectKindStack) return nullptr;
    return static_cast<QVStack*>(stack);
}

// An id that is no number is an execution error.
bool CheckId(QVExecContext& context, const QVMediaTarget& target, uint32_t& r_id) {
    // Zero also stands for "by name". The lookups read the id only when by_id is set, so that zero
    // is never matched against a real object.
    r_id = 0;
    if (!target.by_id) return true;
    int32_t id;
    // The sign is tested before the cast, since -1 would otherwise become 4294967295. Negative
    // numbers therefore throw just as text like "abc" does, while "12" gives 12.
    if (QVStringToInt32(target.name, id) && id >= 0) {
        r_id = uint32_t(id);
        return true;
    }
    context.Throw(kExecErrorBadClip);
    return false;
}

// A sound file or URL as a new disposable clip; none (the result saying why) when there is no
// data, or when it cannot be read (the statement failing then).
QVAudioClip* LoadAudioClip(QVExecContext& context, QVStringRef name) {
    QVIOHandle* stream = nullptr;
    QVAutoDataRef bytes;
    // A file is tried first. A name that is no existing path, or a file that will not open, leaves
    // stream null and so goes on to be fetched as a URL.
    if (QVPathExists(name, true)) stream = QVIOOpenFile(name, kQVOpenModeRead, false, false, 0);
    if (stream == nullptr) {
        QVAutoValueRef value;
        // Only fetched but empty data gets the "no data" text below. A failed fetch or conversion
        // returns null with no result text set here.
        if (!context.GetUrl(name, value.Out()) || !context.ConvertToData(value, bytes.Out()))
            return nullptr;
        if (QVDataGetLength(bytes) == 0) {
            QVSystemSetResultText("no data in audioClip");
            return nullptr;
        }
        // The reader runs over the buffer of bytes, which is declared at function level so that it
        // is still held when ImportFromStream reads below.
        stream = QVIOCreateMemoryReader(QVDataGetBytePtr(bytes), QVDataGetLength(bytes));
        if (stream == nullptr) {
            context.Throw(kQVExecErrorNoMemory);
            return nullptr;
        }
    }
    // A failed allocation counts as a failed import. The stream is closed before the outcome is
    // looked at, so both ways out release it, and deleting a null clip does nothing.
    auto clip = new (std::nothrow) QVAudioClip;
    bool imported = clip != nullptr && clip->ImportFromStream(name, stream);
    QVIOClose(stream);
    if (!imported) {
        delete clip;
        // The statement fails too: a script that goes on cannot take it for played.
        QVSystemSetResultText("error reading audioClip");
        context.SetStatus(kQVExecStatusError);
        return nullptr;
    }
    // Only clips loaded from a file or URL get this mark. Those found in a stack belong to it and
    // stay unmarked.
    clip->SetDisposable();
    return clip;
}

// The player of the stack's current card named by the target (its id or its name), in the
// target's layer.
QVPlayer* FindPlayer(QVStack* stack, const QVMediaTarget& target, uint32_t id) {
    // Only the current card is searched, and on it only one layer: a background player is not
    // found by a target that means the card layer, even when the name matches.
    QVCard* card = stack->GetCurrentCard();
    if (card == nullptr) return nullptr;
    uint32_t layer = target.background ? kQVCardLayerBackground : kQVCardLayerCard;
    QVControl* found = target.by_id ? card->GetChildById(id, kQVObjectKindPlayer, layer)
                                    : card->GetChildByName(target.name, kQVObjectKindPlayer, layer);
    // The kind is checked again before the cast, so a control of another type counts as not found.
    if (found == nullptr || found->GetType() != kQVObjectKindPlayer) return nullptr;
    return static_cast<QVPlayer*>(found);
}

// Starting a player can end with the player destroyed, so the handle is taken beforehand and asked
// before the pointer is used again. A player that fails to start but still lives has its movie
// closed.
void PlayerPlays(QVPlayer* player) {
    QVHeldObjectHandle held(player->GetHandle());
    if (!player->Start() && held.IsLive()) (void)player->CloseMovie();
}

// Play and resume are the same act here. Any value without a case of its own pauses the player. A
// stop meant for a clip player does not arrive here, because ControlClipPlayer handles it first.
void ControlPlayerWith(QVPlayer* player, uint32_t action) {
    switch (action) {
        case kQVMediaActionPlay:
        case kQVMediaActionResume:
            PlayerPlays(player);
            break;
        case kQVMediaActionStepBack:
            (void)player->StepBy(-1);
            break;
        case kQVMediaActionStepForward:
            (void)player->StepBy(1);
            break;
        default:
            // Pause, and stop of a player that is not a clip's.
            (void)player->PlayPause(true);
            break;
    }
}

// The clip player of that name (ignoring case) or id; with neither the newest one.
QVPlayer* FindClipPlayer(const QVMediaTarget* target, uint32_t id) {
    QVPlayer* found = nullptr;
    QVPlayerListWalk([&](QVPlayer* player) {
        // The callback has no way to end the walk, so once a match is stored the remaining players
        // are passed over. The first match in list order wins, and players that are not temporary
        // never count.
        if (found != nullptr || !player->IsTemporary()) return;
        if (target == nullptr) {
            found = player;
            return;
        }
        // The name compared is the one QVExecPlayVideoClip gave the player: the stored clip's own
        // name, or else the path or URL the script wrote.
        bool match = target->by_id ? player->GetId() == id
                                   : QVStringIsEqualTo(QVNameGetString(player->GetName()),
                                                       target->name, kQVStringCompareCaseless);
        if (match) found = player;
    });
    return found;
}

// A null player is an expected input: callers pass the result of FindClipPlayer straight on. It is
// reported in the result text only, without throwing, so the script carries on.
void ControlClipPlayer(QVPlayer* player, uint32_t action) {
    if (player == nullptr) {
        QVSystemSetResultText("videoClip is not playing");
        return;
    }
    // A clip player stopped is closed, and so gone.
    if (action == kQVMediaActionStop) {
        (void)player->CloseMovie();
        return;
    }
    ControlPlayerWith(player, action);
}

// The bytes into a temporary file for a clip player; false (the result saying why) when it
// cannot be made or written.
bool WriteMovie(QVVideoClip& clip, QVAutoStringRef& r_path) {
    // opened separates the two later failures, no file or a file that could not be filled. An
    // empty clip is reported first, whatever opened says. After a failure r_path may already name
    // a file, which the caller has to delete.
    bool opened = false;
    if (clip.WriteToTempFile(r_path.Out(), &opened)) return true;
    QVSystemSetResultText(clip.GetSize() == 0 ? "no data in videoClip"
                          : opened            ? "error writing videoClip"
                                              : "error opening temp file");
    return false;
}

// Where the movie of a clip player comes from: a file to play as it is, or one written for it.
struct MovieSource {
    // When temporary is set, someone must delete the file at this path: QVExecPlayVideoClip until
    // the player has been given it, the player's side afterwards. A file of the user's keeps
    // temporary false and is left alone.
    QVAutoStringRef path;
    bool temporary = false;
    // This becomes the player's name, and so the name by which later statements find it.
    QVAutoNameRef name;
    // What a stored clip keeps for its player: the scale it is shown at, and no refresh.
    double scale = 1.0;
    bool dont_refresh = false;
};

// The sources are tried in order: a clip of the stack, a clip found by name through
// FindObjectByNameInFamily, an existing file, then data or a URL. A stored clip thus hides a file
// of the same name. On false, r_source can be partly filled, and the caller must clean up from
// temporary and path.
bool FindMovie(QVExecContext& context, QVStack* stack, const QVMediaTarget& target,
               MovieSource& r_source) {
    QVObject* found = stack->FindClip(target.by_id ? kChunkById : kChunkByName, target.name,
                                      kQVObjectKindVideoClip);
    if (found == nullptr && !target.by_id)
        found = stack->FindObjectByNameInFamily(kQVObjectKindVideoClip, target.name);
    if (found != nullptr && found->GetType() == kQVObjectKindVideoClip) {
        auto clip = static_cast<QVVideoClip*>(found);
        r_source.name = QVAutoNameRef::Retained(clip->GetName());
        // Set before the write, so that a write that fails halfway still tells the caller there is
        // a file to remove.
        r_source.temporary = true;
        r_source.scale = clip->GetScale();
        r_source.dont_refresh = (clip->GetFlags() & kQVVideoClipFlagDontRefresh) != 0;
        return WriteMovie(*clip, r_source.path);
    }
    // An id that matched no clip also arrives here, and its digits are then taken as a name: id 12
    // looks for a file called "12" and then a URL.
    if (!QVNameCreate(target.name, r_source.name.Out())) {
        context.Throw(kQVExecErrorNoMemory);
        return false;
    }
    // A name this long is the movie itself.
    if (QVStringGetLength(target.name) <= 4095 && QVPathExists(target.name, true)) {
        r_source.path = QVAutoStringRef::Retained(target.name);
        return true;
    }
    QVAutoDataRef bytes;
    if (QVStringGetLength(target.name) > 4095) {
        if (!context.ConvertToData(target.name, bytes.Out())) return false;
    } else {
        QVAutoValueRef value;
        if (!context.GetUrl(target.name, value.Out()) || !context.ConvertToData(value, bytes.Out()))
            return false;
    }
    // This clip exists only to get the bytes written to a file and goes when the function returns.
    // Scale and dont_refresh keep their defaults, as there is no stored clip to take them from.
    QVVideoClip data;
    if (!data.SetData(QVDataGetBytePtr(bytes), QVDataGetLength(bytes))) {
        context.Throw(kQVExecErrorNoMemory);
        return false;
    }
    r_source.temporary = true;
    return WriteMovie(data, r_source.path);
}

// The script side calls media through this interface, and each call is passed on to the matching
// QVExec function. The object holds no state of its own; the play destination is kept as a flag on
// the template audio clip.
class MediaHost final : public QVMediaHost {
public:
    void PlayAudioClip(QVExecContext& context, const QVMediaTarget& target, bool looping) override {
        QVExecPlayAudioClip(context, target, looping);
    }
    void StopPlayingAudio(QVExecContext&) override { QVExecStopPlayingAudio(); }
    void ControlPlayer(QVExecContext& context, const QVMediaTarget& target,
                       uint32_t action) override {
        QVExecControlPlayer(context, target, action);
    }
    void StartPlayer(QVExecContext& context, QVObject* player) override {
        QVExecStartPlayer(context, player);
    }
    void StopPlayer(QVExecContext& context, QVObject* object) override {
        QVExecStopPlayer(context, object);
    }
    void PlayVideoClip(QVExecContext& context, const QVVideoClipRequest& request) override {
        QVExecPlayVideoClip(context, request);
    }
    void ControlVideoClip(QVExecContext& context, const QVMediaTarget& target,
                          uint32_t action) override {
        QVExecControlVideoClip(context, target, action);
    }
    void ControlLastVideoClip(QVExecContext& context, uint32_t action) override {
        QVExecControlLastVideoClip(context, action);
    }
    bool ListMovies(QVExecContext& context, QVStringRef& r_list) override {
        return QVExecListMovies(context, r_list);
    }
    void ImportClip(QVExecContext& context, QVStringRef path, bool video) override {
        if (video)
            QVExecImportVideoClip(context, path);
        else
            QVExecImportAudioClip(context, path);
    }
    bool PlayEffectSound(QVObject* stack, QVStringRef name) override {
        return QVExecPlayEffectSound(stack, name);
    }
    bool GetPlayDestinationExternal() override {
        // Without a template audio clip the base class answers. The setter makes the same choice,
        // so a value is read back from where it was put.
        auto* clip = static_cast<QVAudioClip*>(QVTemplateGet(kQVTemplateAudioClip));
        if (clip == nullptr) return QVMediaHost::GetPlayDestinationExternal();
        return (clip->GetFlags() & kQVAudioClipFlagExternal) != 0;
    }
    void SetPlayDestinationExternal(bool external) override {
        auto* clip = static_cast<QVAudioClip*>(QVTemplateGet(kQVTemplateAudioClip));
        if (clip == nullptr) return QVMediaHost::SetPlayDestinationExternal(external);
        clip->SetFlags(external, kQVAudioClipFlagExternal);
    }
};

// Constant initialisation makes the object ready before any dynamic initialiser runs. It lasts as
// long as the program, which matters because QVMediaHostRegister hands out its address.
constinit MediaHost sMediaHost;

}  // namespace

void QVExecPlayAudioClip(QVExecContext& context, const QVMediaTarget& target, bool looping) {
    // The old sound stops before anything is checked, so a statement that then fails, or finds no
    // sound device, still silences what was playing.
    QVAudioClipStopCurrent();
    QVStack* stack = StackOf(target);
    if (stack == nullptr || !QVSoundIsAvailable()) return;
    uint32_t id;
    if (!CheckId(context, target, id)) return;
    // The stack's own clips come first, then, for names only, the wider search by family, and last
    // a file or URL. An id that finds nothing goes to LoadAudioClip as its digits.
    QVObject* found = stack->FindClip(target.by_id ? kChunkById : kChunkByName, target.name,
                                      kQVObjectKindAudioClip);
    if (found == nullptr && !target.by_id)
        found = stack->FindObjectByNameInFamily(kQVObjectKindAudioClip, target.name);
    QVAudioClip* clip = found != nullptr && found->GetType() == kQVObjectKindAudioClip
                            ? static_cast<QVAudioClip*>(found)
                            : LoadAudioClip(context, target.name);
    if (clip == nullptr) return;
    QVObjectHandleAssignObject(gQVCurrentAudioClip, clip);
    // Looping is set on each play, true or false, so a stored clip does not keep the setting of an
    // earlier one. It has to precede the check below, which starts the sound.
    clip->SetLooping(looping);
    // The first step starts it; the poll does the rest.
    QVAudioClipCheckCurrent();
    // The step above may already have finished or dropped the clip. The pointer is therefore only
    // compared with the current handle, and the message is queued only if the clip is still the
    // current one.
    if (gQVCurrentAudioClip != nullptr && gQVCurrentAudioClip->Get() == clip &&
        gQVDisplay != nullptr)
        (void)gQVDisplay->ReplacePendingMessage(clip, gQVNameInternal, 250);
}

// Unlike the play statement this takes no URL, sets no result text and throws nothing: false means
// no sound was found. True means a clip was made current, not that it is still playing on return.
bool QVExecPlayEffectSound(QVObject* object, QVStringRef name) {
    if (object == nullptr || object->GetType() != kQVObjectKindStack || name == nullptr)
        return false;
    auto stack = static_cast<QVStack*>(object);
    QVObject* found = stack->FindObjectByName(kQVObjectKindAudioClip, name);
    QVAudioClip* clip = found != nullptr && found->GetType() == kQVObjectKindAudioClip
                            ? static_cast<QVAudioClip*>(found)
                            : nullptr;
    if (clip == nullptr) {
        // A file that cannot be read is no sound: the effect plays without one.
        QVIOHandle* stream = QVPathExists(name, true)
                                 ? QVIOOpenFile(name, kQVOpenModeRead, false, false, 0)
                                 : nullptr;
        if (stream == nullptr) return false;
        clip = new (std::nothrow) QVAudioClip;
        bool imported = clip != nullptr && clip->ImportFromStream(name, stream);
        QVIOClose(stream);
        if (!imported) {
            delete clip;
            return false;
        }
        clip->SetDisposable();
    }
    // Stopped only now that a clip is in hand, so an effect whose sound is missing leaves the
    // current sound running.
    QVAudioClipStopCurrent();
    QVObjectHandleAssignObject(gQVCurrentAudioClip, clip);
    QVAudioClipCheckCurrent();
    if (gQVCurrentAudioClip != nullptr && gQVCurrentAudioClip->Get() == clip &&
        gQVDisplay != nullptr)
        (void)gQVDisplay->ReplacePendingMessage(clip, gQVNameInternal, 250);
    return true;
}

void QVExecStopPlayingAudio(void) {
    QVAudioClipStopCurrent();
}

void QVExecControlPlayer(QVExecContext& context, const QVMediaTarget& target, uint32_t action) {
    uint32_t id;
    if (!CheckId(context, target, id)) return;
    QVStack* stack = StackOf(target);
    // The search covers any player on the current card, not just clip players. No stack, no card
    // and no such player all end in the same result text.
    QVPlayer* player = stack != nullptr ? FindPlayer(stack, target, id) : nullptr;
    if (player == nullptr) {
        QVSystemSetResultText("videoClip is not playing");
        return;
    }
    ControlPlayerWith(player, action);
}

void QVExecPlayVideoClip(QVExecContext& context, const QVVideoClipRequest& request) {
    const QVMediaTarget& target = request.target;
    uint32_t id;
    if (!CheckId(context, target, id)) return;
    // A clip that already has a player gets no second one. For example, a prepare request makes a
    // hidden player "intro"; a later play of "intro" finds it here, shows it and resumes it.
    if (QVPlayer* playing = FindClipPlayer(&target, id)) {
        // One that was only prepared shows as it starts.
        if (!request.prepare && (playing->GetFlags() & kQVObjectFlagVisible) == 0) {
            // Showing the player can lead to its destruction, so it is resumed only if the handle
            // is still live.
            QVHeldObjectHandle held(playing->GetHandle());
            playing->SetVisible(context, true);
            if (!held.IsLive()) return;
        }
        ControlClipPlayer(playing, kQVMediaActionResume);
        return;
    }
    QVStack* stack = StackOf(target);
    QVCard* card = stack != nullptr ? stack->GetCurrentCard() : nullptr;
    // New players are copies of the template player, so whatever is not overridden below comes
    // from the template. With no card or no template the statement ends quietly.
    auto source = static_cast<QVPlayer*>(QVTemplateGet(kQVTemplatePlayer));
    if (card == nullptr || source == nullptr) return;
    MovieSource movie;
    if (!FindMovie(context, stack, target, movie)) {
        // The path is null when the failure came before a file was made, as with a URL that could
        // not be fetched.
        if (movie.temporary && movie.path != nullptr) (void)QVFileDelete(movie.path);
        return;
    }
    // The template has the card as owner only while it is being cloned. It is cleared straight
    // after, before the result is tested, so a failed clone does not leave the template attached
    // to a card.
    source->SetOwner(card);
    QVControl* control = source->Clone(card);
    source->SetOwner(nullptr);
    if (control == nullptr) {
        if (movie.temporary) (void)QVFileDelete(movie.path);
        context.Throw(kQVExecErrorNoMemory);
        return;
    }
    auto player = static_cast<QVPlayer*>(control);
    QVHeldObjectHandle held(player->GetHandle());
    player->SetId(0);
    // The file and the duty recorded in temporary pass to the player here. The failure paths above
    // this point delete the file themselves; the one below removes the player instead.
    player->SetTemporaryFile(QVNameGetString(movie.name), movie.path, movie.temporary);
    player->SetFlags(false, kQVObjectFlagShowBorder);
    player->SetFlags(request.looping, kQVPlayerFlagLooping);
    // A prepared player stays hidden until a play request finds it at the top of this function.
    player->SetFlags(!request.prepare, kQVObjectFlagVisible);
    player->SetFlags(movie.dont_refresh, kQVPlayerFlagDontRefresh);
    player->SetClipScale(movie.scale);
    // FindClipPlayer and QVExecListMovies both go by this name.
    player->SetName(movie.name);
    // One pixel at the point (or the card's centre): the movie sizes it.
    QVPoint at = request.position;
    if (!request.has_position) {
        // The centre is worked out in the stack's own coordinates with whole-number division: a
        // stack of 641 by 480 gives the point 320, 240.
        const QVRectangle& area = stack->GetRect();
        at = {int16_t(area.width / 2), int16_t(area.height / 2)};
    }
    player->SetRect({at.x, at.y, 1, 1});
    player->PlaceNew(3, false);
    if (!held.IsLive()) return;
    // The order counts. Prepare must succeed and leave the player alive before PlayPause may touch
    // it, and a request that only prepares skips starting. PlayPause takes true for pause, so
    // false sets it running.
    if (!player->Prepare() || !held.IsLive() || (!request.prepare && !player->PlayPause(false))) {
        // Liveness is asked again because PlayPause may have destroyed the player. The deletion is
        // scheduled only when Delete has accepted it.
        if (held.IsLive() && player->Delete()) player->ScheduleDelete(false);
    }
}

void QVExecControlVideoClip(QVExecContext& context, const QVMediaTarget& target, uint32_t action) {
    uint32_t id;
    if (!CheckId(context, target, id)) return;
    ControlClipPlayer(FindClipPlayer(&target, id), action);
}

void QVExecControlLastVideoClip(QVExecContext&, uint32_t action) {
    // A null target asks for the first clip player in the list, and the id is then not read.
    ControlClipPlayer(FindClipPlayer(nullptr, 0), action);
}

// Messages that fell due run first, so that a clip player whose movie has ended is gone. Each
// pending one goes at most once: one that queues another due now leaves it for the next turn.
namespace {

// The pending count is read once, as the limit: with three waiting there are at most three
// deliveries, even if each handler queues another. The time is also fixed at the start, so a
// message falling due during the loop waits. The loop ends early once nothing is delivered.
void DeliverDueMessages() {
    if (gQVDisplay == nullptr) return;
    double now = QVSystemGetCurrentTime();
    for (uint32_t left = gQVDisplay->GetPendingCount(); left != 0; --left) {
        double next = now;
        if (!gQVDisplay->DeliverDueMessage(now, next, true)) break;
    }
}

}  // namespace

bool QVExecListMovies(QVExecContext&, QVStringRef& r_list) {
    DeliverDueMessages();
    QVAutoStringRef list;
    // ok carries a failure through the walk: after a failed append the later players are skipped,
    // and the function returns false without touching r_list.
    bool ok = QVStringCreateMutable(0, list.Out());
    QVPlayerListWalk([&](QVPlayer* player) {
        if (!ok || !player->IsTemporary()) return;
        // The newline goes before each name except the first, so players "a" and "b" give "a",
        // newline, "b" with none trailing.
        if (QVStringGetLength(list) != 0) ok = QVStringAppendChar(list, '\n');
        ok = ok && QVStringAppend(list, QVNameGetString(player->GetName()));
    });
    if (!ok) return false;
    // A script asking for the list gets the word "done" rather than an empty string when no clip
    // player is left.
    if (QVStringGetLength(list) == 0) return QVStringCreateWithCString("done", r_list);
    r_list = list.Take();
    return true;
}

void QVExecStartPlayer(QVExecContext&, QVObject* player) {
    if (player == nullptr || player->GetType() != kQVObjectKindPlayer) return;
    PlayerPlays(static_cast<QVPlayer*>(player));
}

void QVExecStopPlayer(QVExecContext&, QVObject* object) {
    // Anything that is not a player, null included, means the current sound, so this call stops
    // audio instead of doing nothing.
    if (object == nullptr || object->GetType() != kQVObjectKindPlayer) {
        QVAudioClipStopCurrent();
        return;
    }
    auto player = static_cast<QVPlayer*>(object);
    // A clip player stopped is gone.
    if (player->IsTemporary())
        (void)player->CloseMovie();
    else
        (void)player->PlayPause(true);
}

namespace {

// There is no early return: each failure takes a branch of the chain below, so the watch cursor
// shown for the running object's stack is hidden again for that same stack.
void ImportClip(QVExecContext& context, QVStringRef path, bool video) {
    QVObject* running = context.GetObject();
    QVObject* own = running != nullptr ? QVHost().GetStack(running) : nullptr;
    QVShowWatchCursor(own);
    // Neither check opens the file, so neither failure is followed by one of opening it.
    QVObject* stack = gQVDefaultStack != nullptr ? gQVDefaultStack->Get() : nullptr;
    QVIOHandle* file = nullptr;
    // This branch is empty on purpose of control flow: refused disk access skips the import, and
    // nothing more is thrown here. The clip goes to the default stack, which can differ from the
    // stack whose script is running.
    if (!context.EnsureDiskAccessIsAllowed()) {
    } else if (stack == nullptr || stack->GetType() != kQVObjectKindStack ||
               static_cast<QVStack*>(stack)->GetCantModify()) {
        context.Throw(kQVExecErrorImportCantModify);
    } else if (path == nullptr ||
               (file = QVIOOpenFile(path, kQVOpenModeRead, true, false, 0)) == nullptr) {
        context.Throw(kQVExecErrorImportOpen);
    } else {
        QVObject* clip = nullptr;
        bool read = false;
        if (video) {
            auto made = new (std::nothrow) QVVideoClip;
            read = made != nullptr && made->ImportFromStream(path, file);
            clip = made;
        } else {
            auto made = new (std::nothrow) QVAudioClip;
            read = made != nullptr && made->ImportFromStream(path, file);
            clip = made;
        }
        // Closed before the outcomes are sorted out, so all three branches below leave no open
        // file.
        file->Close();
        if (clip == nullptr) {
            context.Throw(kQVExecErrorNoMemory);
        } else if (!read) {
            // Only a clip that could not be read is deleted here. One that was read is handed to
            // the stack by AddClip and must not be deleted afterwards.
            delete clip;
            context.Throw(kQVExecErrorImportUnreadable);
        } else {
            (void)static_cast<QVStack*>(stack)->AddClip(clip);  // its message's status is not ours
        }
    }
    QVHideWatchCursor(own);
}

}  // namespace

void QVExecImportAudioClip(QVExecContext& context, QVStringRef path) {
    ImportClip(context, path, false);
}

void QVExecImportVideoClip(QVExecContext& context, QVStringRef path) {
    ImportClip(context, path, true);
}

void QVMediaHostRegister(void) {
    QVMediaHostInstall(&sMediaHost);
}
