// The open-socket scans over the list as it stands.
#include "engine/platform/sockets.h"

#include <algorithm>

#include "engine/platform/notify.h"
#include "engine/platform/system.h"

namespace {

constexpr double kLongestSocketWait = 60;

}  // namespace

extern "C" {

QVSocket** gQVOpenSockets = nullptr;
uint32_t gQVOpenSocketCount = 0;

double QVOpenSocketsCheckTimeouts(double now) {
    return now + kLongestSocketWait;
}

bool QVOpenSocketsFind(QVStringRef, uint32_t&) {
    QVOpenSocketsCheckTimeouts(QVSystemGetCurrentTime());
    return false;
}

void QVOpenSocketsCloseForObject(QVObject*) {
    QVOpenSocketsCheckTimeouts(QVSystemGetCurrentTime());
}

bool QVSocketPoll(double seconds) {
    QVNotifyWaitForWake(std::max(seconds, 0.0));
    return false;
}

void QVSocketHandleNotification(int32_t, uint32_t) {}

}  // extern "C"
