// Audio clips, video clips and players.
#include "engine/media/media.h"

#include "engine/controls/control_copy.h"
#include "engine/objects/globals.h"
#include "engine/objects/visitor.h"

uint32_t QVAudioClip::GetType() const {
    return kQVObjectKindAudioClip;
}

const char* QVAudioClip::GetTypeName() const {
    return "audioClip";
}

bool QVAudioClip::VisitSelf(QVObjectVisitor& visitor) {
    return visitor.OnAudioClip(this);
}

uint32_t QVVideoClip::GetType() const {
    return kQVObjectKindVideoClip;
}

const char* QVVideoClip::GetTypeName() const {
    return "videoClip";
}

bool QVVideoClip::VisitSelf(QVObjectVisitor& visitor) {
    return visitor.OnVideoClip(this);
}

uint32_t QVPlayer::GetType() const {
    return kQVObjectKindPlayer;
}

const char* QVPlayer::GetTypeName() const {
    return "player";
}

bool QVPlayer::VisitSelf(QVObjectVisitor& visitor) {
    return visitor.OnPlayer(this);
}

QVControl* QVPlayer::Clone(QVObject* owner) {
    return QVControlCopyFor(*this, owner);
}

extern "C" {

void QVAudioClipStopCurrent(void) {
    QVObjectHandleClear(gQVPlayStoppedObject);
    auto clip = static_cast<QVAudioClip*>(gQVCurrentAudioClip);
    gQVCurrentAudioClip = nullptr;
    // STAND-IN(media): nothing plays, so there is no sound to stop.
    if (clip != nullptr && clip->IsDisposable()) delete clip;
}

// STAND-IN(platform): players have no platform player or native view yet, so there is nothing
// to show, hide or hand the context to.
void QVPlayerListSyncVisibility(QVObject*, QVContext*) {}

}  // extern "C"
