// The navigation table's stand-ins: without the layers that hold stacks nothing can be gone to,
// shown or locked, and each statement fails cleanly.
#include "engine/script/navigation_calls.h"

#include "engine/script/exec_context.h"

namespace {

void Unbuilt(QVExecContext& context) {
    context.SetStatus(kQVExecStatusError);
}

void NoGo(QVExecContext& context, const QVGoRequest&) {
    Unbuilt(context);
}

void NoPush(QVExecContext& context, bool, QVObject*) {
    Unbuilt(context);
}

void NoPop(QVExecContext& context, uint32_t) {
    Unbuilt(context);
}

bool NoPopInto(QVExecContext& context, uint32_t, QVStringRef&) {
    Unbuilt(context);
    return false;
}

void NoWindow(QVExecContext& context, const QVWindowRequest&) {
    Unbuilt(context);
}

void NoVisible(QVExecContext& context, QVObject*, bool, const QVPoint*, QVStatement*) {
    Unbuilt(context);
}

void NoScreenPart(QVExecContext& context, uint32_t, bool) {
    Unbuilt(context);
}

void NoShowCards(QVExecContext& context, uint32_t, uint32_t) {
    Unbuilt(context);
}

void NoLock(QVExecContext& context, uint32_t, bool) {
    Unbuilt(context);
}

bool NotLocked(uint32_t) {
    return false;
}

void NoLockForEffect(QVExecContext& context, const QVRectangle*) {
    Unbuilt(context);
}

void NoUnlockWithEffect(QVExecContext& context, QVStatement*) {
    Unbuilt(context);
}

void NoEffect(QVExecContext& context, const QVVisualEffectArgs&) {
    Unbuilt(context);
}

void NoMove(QVExecContext& context, const QVMoveRequest&) {
    Unbuilt(context);
}

void NoObjectCall(QVExecContext& context, QVObject*) {
    Unbuilt(context);
}

void NoTool(QVExecContext& context, QVStringRef, uint32_t) {
    Unbuilt(context);
}

constexpr QVNavigationCalls kNoNavigation = {
    NoGo,         NoPush,      NoPop,        NoPopInto,    NoWindow,        NoVisible,
    NoScreenPart, NoShowCards, NoLock,       NotLocked,    NoLockForEffect, NoUnlockWithEffect,
    NoEffect,     NoMove,      NoObjectCall, NoObjectCall, NoObjectCall,    NoObjectCall,
    NoObjectCall, NoTool,
};

}  // namespace

extern "C" {

QVNavigationCalls gQVNavigationCalls = kNoNavigation;

void QVNavigationCallsReset(void) {
    gQVNavigationCalls = kNoNavigation;
}

}  // extern "C"
