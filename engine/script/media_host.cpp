// The stand-in answers of the media host, and the one installed.
#include "engine/script/media_host.h"

#include "engine/platform/sound_output.h"
#include "engine/platform/system.h"
#include "engine/script/exec_context.h"
#include "engine/script/script_host.h"
#include "foundation/string.h"

namespace {

// Only sets the result text and touches no context, so the three control calls that end here raise
// no error, unlike ImportClip.
void NotPlaying() {
    QVSystemSetResultText("videoClip is not playing");
}

}  // namespace

void QVMediaHost::PlayAudioClip(QVExecContext&, const QVMediaTarget&, bool) {}
void QVMediaHost::StopPlayingAudio(QVExecContext&) {}
// False tells the caller there was no sound to play; no error is raised.
bool QVMediaHost::PlayEffectSound(QVObject*, QVStringRef) {
    return false;
}
// The base keeps no flag: getter and setter both go through the sound output.
bool QVMediaHost::GetPlayDestinationExternal() {
    return QVSoundGetExternalDestination();
}
void QVMediaHost::SetPlayDestinationExternal(bool external) {
    QVSoundSetExternalDestination(external);
}
void QVMediaHost::PlayVideoClip(QVExecContext&, const QVVideoClipRequest&) {}
void QVMediaHost::ControlVideoClip(QVExecContext&, const QVMediaTarget&, uint32_t) {
    NotPlaying();
}
void QVMediaHost::ControlLastVideoClip(QVExecContext&, uint32_t) {
    NotPlaying();
}
void QVMediaHost::ControlPlayer(QVExecContext&, const QVMediaTarget&, uint32_t) {
    NotPlaying();
}
void QVMediaHost::StartPlayer(QVExecContext&, QVObject*) {}
void QVMediaHost::StopPlayer(QVExecContext&, QVObject*) {}
// The return value only says whether the string could be made; having no players still counts as
// success.
bool QVMediaHost::ListMovies(QVExecContext&, QVStringRef& r_list) {
    return QVStringCreateWithCString("done", r_list);
}
// Throws without looking at the path, so even a missing file gives 263 here, not 262.
void QVMediaHost::ImportClip(QVExecContext& context, QVStringRef, bool) {
    context.Throw(kQVExecErrorImportUnreadable);
}

namespace {

// Constant-initialized, so QVMedia() can hand it out even while other static objects are being
// constructed.
constinit QVMediaHost sNothingPlays;

}  // namespace

QVMediaHost& QVMedia() {
    return gQVScriptLinks.media != nullptr ? *gQVScriptLinks.media : sNothingPlays;
}

// Stores the bare pointer without taking ownership: the host must outlive its installation.
void QVMediaHostInstall(QVMediaHost* host) {
    gQVScriptLinks.media = host;
}
