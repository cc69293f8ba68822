// The platform player's factory: a test's, else the platform's own.
#include "engine/platform/platform_player.h"

#include "engine/platform/platform_clients.h"
#include "engine/platform/platform_player_native.h"

namespace {

// Routes player traffic both ways: creation goes down to an installed factory or the native maker,
// and reports go up to the client in gQVPlatformClients. The C entry points look the client up on
// each call, so replacing it redirects later reports, even from players that already exist. They
// do not test the slot for null, so it must always hold a client. Changing the factory affects
// only players created afterwards.
QVPlatformPlayerFactory*& InstalledFactory() {
    static QVPlatformPlayerFactory* factory = nullptr;
    return factory;
}

}  // namespace

void QVPlatformPlayerSetFactory(QVPlatformPlayerFactory* factory) {
    InstalledFactory() = factory;
}

// Like the other base reports below, this drops its arguments and only asserts that the engine was
// declared absent.
void QVPlayerClient::MarkerChanged(QVPlatformPlayer*, uint64_t) {
    QVPlatformClientMissing();
}

void QVPlayerClient::CurrentTimeChanged(QVPlatformPlayer*) {
    QVPlatformClientMissing();
}

void QVPlayerClient::Finished(QVPlatformPlayer*) {
    QVPlatformClientMissing();
}

void QVPlayerClient::FrameChanged(QVPlatformPlayer*) {
    QVPlatformClientMissing();
}

void QVPlayerClient::RateChanged(QVPlatformPlayer*) {
    QVPlatformClientMissing();
}

void QVPlayerClient::DesktopChanged() {
    QVPlatformClientMissing();
}

void QVPlayerClient::SystemAppearanceChanged() {
    QVPlatformClientMissing();
}

extern "C" {

void QVPlatformCallbackSendPlayerMarkerChanged(QVPlatformPlayer* player, uint64_t time) {
    gQVPlatformClients.player->MarkerChanged(player, time);
}

void QVPlatformCallbackSendPlayerCurrentTimeChanged(QVPlatformPlayer* player) {
    gQVPlatformClients.player->CurrentTimeChanged(player);
}

void QVPlatformCallbackSendPlayerFinished(QVPlatformPlayer* player) {
    gQVPlatformClients.player->Finished(player);
}

void QVPlatformCallbackSendPlayerFrameChanged(QVPlatformPlayer* player) {
    gQVPlatformClients.player->FrameChanged(player);
}

void QVPlatformCallbackSendPlayerRateChanged(QVPlatformPlayer* player) {
    gQVPlatformClients.player->RateChanged(player);
}

void QVPlatformCallbackSendDesktopChanged(void) {
    gQVPlatformClients.player->DesktopChanged();
}

void QVPlatformCallbackSendSystemAppearanceChanged(void) {
    gQVPlatformClients.player->SystemAppearanceChanged();
}

void QVPlatformCreatePlayer(bool dont_use_qt, QVPlatformPlayer*& r_player) {
    QVPlatformPlayerFactory* factory = InstalledFactory();
    // r_player is overwritten in either case, without releasing what it held, so a caller must
    // give up an earlier player first.
    r_player = factory != nullptr ? factory->Create(dont_use_qt)
                                  : QVPlatformNativePlayerCreate(dont_use_qt);
}

// The result and r_player are the same pointer and share one reference, so release it once, not
// once for each.
QVPlatformPlayer* QVPlatformPlayerCreate(bool dont_use_qt, QVPlatformPlayer*& r_player) {
    QVPlatformCreatePlayer(dont_use_qt, r_player);
    return r_player;
}

}  // extern "C"
