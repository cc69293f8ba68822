// What the sound and movie statements do: which clip or player they play, where a clip comes
// from, and what the script sees.
#include <new>

#include "engine/media/media.h"
#include "engine/objects/globals.h"
#include "engine/platform/display.h"
#include "engine/platform/io_handle.h"
#include "engine/platform/system.h"
#include "engine/script/exec_context.h"
#include "engine/script/expression.h"
#include "engine/script/media_host.h"
#include "engine/script/number_scan.h"
#include "engine/script/object_kinds.h"
#include "engine/script/static_names.h"
#include "engine/stacks/stack.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/string.h"

namespace {

enum : uint32_t {
    kChunkById = 27,
    kChunkByName = 28,
    kExecErrorBadClip = 391,
};

QVStack* StackOf(const QVMediaTarget& target) {
    QVObject* stack = target.stack;
    if (stack == nullptr && gQVDefaultStack != nullptr) stack = gQVDefaultStack->Get();
    if (stack == nullptr || stack->GetType() != kQVObjectKindStack) return nullptr;
    return static_cast<QVStack*>(stack);
}

// An id that is no number is an execution error.
bool CheckId(QVExecContext& context, const QVMediaTarget& target, uint32_t& r_id) {
    r_id = 0;
    if (!target.by_id) return true;
    int32_t id;
    if (QVStringToInt32(target.name, id) && id >= 0) {
        r_id = uint32_t(id);
        return true;
    }
    context.Throw(kExecErrorBadClip);
    return false;
}

// A sound file or URL as a new disposable clip; none (the result saying why) when there is no
// data or it cannot be read.
QVAudioClip* LoadAudioClip(QVExecContext& context, QVStringRef name) {
    QVIOHandle* stream = nullptr;
    QVAutoDataRef bytes;
    if (QVPathExists(name, true)) stream = QVIOOpenFile(name, kQVOpenModeRead, false, false, 0);
    if (stream == nullptr) {
        QVAutoValueRef value;
        if (!context.GetUrl(name, value.Out()) || !context.ConvertToData(value, bytes.Out()))
            return nullptr;
        if (QVDataGetLength(bytes) == 0) {
            QVSystemSetResultText("no data in audioClip");
            return nullptr;
        }
        stream = QVIOCreateMemoryReader(QVDataGetBytePtr(bytes), QVDataGetLength(bytes));
        if (stream == nullptr) {
            context.Throw(kQVExecErrorNoMemory);
            return nullptr;
        }
    }
    auto clip = new (std::nothrow) QVAudioClip;
    bool imported = clip != nullptr && clip->ImportFromStream(name, stream);
    QVIOClose(stream);
    if (!imported) {
        delete clip;
        QVSystemSetResultText("error reading audioClip");
        return nullptr;
    }
    clip->SetDisposable();
    return clip;
}

// The player of the stack named by the target (its id or its name, ignoring case).
QVPlayer* FindPlayer(QVStack* stack, const QVMediaTarget& target, uint32_t id) {
    QVPlayer* found = nullptr;
    QVPlayerListWalk([&](QVPlayer* player) {
        if (found != nullptr || !player->IsOfStack(stack)) return;
        bool match = target.by_id ? player->GetId() == id
                                  : QVStringIsEqualTo(QVNameGetString(player->GetName()),
                                                      target.name, kQVStringCompareCaseless);
        if (match) found = player;
    });
    return found;
}

void PlayerPlays(QVPlayer* player) {
    QVHeldObjectHandle held(player->GetHandle());
    if (!player->Prepare() || !held.IsLive() || !player->PlayPause(false)) {
        if (held.IsLive()) (void)player->CloseMovie();
    }
}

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
};

constinit MediaHost sMediaHost;

}  // namespace

void QVExecPlayAudioClip(QVExecContext& context, const QVMediaTarget& target, bool looping) {
    QVAudioClipStopCurrent();
    QVStack* stack = StackOf(target);
    if (stack == nullptr) return;
    uint32_t id;
    if (!CheckId(context, target, id)) return;
    QVObject* found = stack->FindClip(target.by_id ? kChunkById : kChunkByName, target.name,
                                      kQVObjectKindAudioClip);
    if (found == nullptr && !target.by_id)
        found = stack->FindObjectByNameInFamily(kQVObjectKindAudioClip, target.name);
    QVAudioClip* clip = found != nullptr && found->GetType() == kQVObjectKindAudioClip
                            ? static_cast<QVAudioClip*>(found)
                            : LoadAudioClip(context, target.name);
    if (clip == nullptr) return;
    QVObjectHandleAssignObject(gQVCurrentAudioClip, clip);
    clip->SetLooping(looping);
    // The first step starts it; the poll does the rest.
    QVAudioClipCheckCurrent();
    if (gQVCurrentAudioClip != nullptr && gQVCurrentAudioClip->Get() == clip &&
        gQVDisplay != nullptr)
        (void)gQVDisplay->ReplacePendingMessage(clip, gQVNameInternal, 250);
}

void QVExecStopPlayingAudio(void) {
    QVAudioClipStopCurrent();
}

void QVExecControlPlayer(QVExecContext& context, const QVMediaTarget& target, uint32_t action) {
    uint32_t id;
    if (!CheckId(context, target, id)) return;
    QVStack* stack = StackOf(target);
    QVPlayer* player = stack != nullptr ? FindPlayer(stack, target, id) : nullptr;
    if (player == nullptr) {
        QVSystemSetResultText("videoClip is not playing");
        return;
    }
    ControlPlayerWith(player, action);
}

void QVExecStartPlayer(QVExecContext&, QVObject* player) {
    if (player == nullptr || player->GetType() != kQVObjectKindPlayer) return;
    PlayerPlays(static_cast<QVPlayer*>(player));
}

void QVExecStopPlayer(QVExecContext&, QVObject* object) {
    if (object == nullptr || object->GetType() != kQVObjectKindPlayer) {
        QVAudioClipStopCurrent();
        return;
    }
    (void)static_cast<QVPlayer*>(object)->PlayPause(true);
}

void QVMediaHostRegister(void) {
    QVMediaHostInstall(&sMediaHost);
}
