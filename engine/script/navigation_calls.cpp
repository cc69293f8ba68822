// The stand-in host's navigation routines: without the layers that hold stacks nothing can be gone
// to, shown or locked, and each statement fails cleanly.
#include "engine/script/navigation_calls.h"

#include "engine/script/absent_host.h"

#include "engine/script/exec_context.h"

namespace {

// The shared failure: it marks the context's status as an error and throws no error code, so the
// routines below differ only in the arguments they drop.
void Unbuilt(QVExecContext& context) {
    context.SetStatus(kQVExecStatusError);
}

// The request is never read, so none of its destination or window expressions is evaluated and
// they have no side effects.
void NoGo(QVExecContext& context, const QVGoRequest&) {
    Unbuilt(context);
}

void NoPush(QVExecContext& context, bool, QVObject*) {
    Unbuilt(context);
}

void NoPop(QVExecContext& context, uint32_t) {
    Unbuilt(context);
}

// Returns false besides setting the error status, and leaves the string reference as the caller
// passed it, so it holds no card id afterwards.
bool NoPopInto(QVExecContext& context, uint32_t, QVStringRef&) {
    Unbuilt(context);
    return false;
}

void NoWindow(QVExecContext& context, const QVWindowRequest&) {
    Unbuilt(context);
}

// The object is neither moved to the point nor shown or hidden, and the effect statement is not
// run. Null for the point or the effect is therefore harmless.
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

// Has no context to mark, so this is the one answer here that sets no error status; it is false
// for every lock word.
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

// Serves the five members that take just an object. The pointer is not read, so a null one, which
// for Focus, StopEditing and CloseStack has a meaning of its own, fails the same way.
void NoObjectCall(QVExecContext& context, QVObject*) {
    Unbuilt(context);
}

void NoTool(QVExecContext& context, QVStringRef, uint32_t) {
    Unbuilt(context);
}

}  // namespace

// Like each member below, it reports the absent call first and only then sets the error status, so
// the report comes before the context changes.
void QVAbsentScriptHost::Go(QVExecContext& context, const QVGoRequest& request) {
    QVAbsentCall();
    NoGo(context, request);
}

void QVAbsentScriptHost::PushCard(QVExecContext& context, bool recent, QVObject* card) {
    QVAbsentCall();
    NoPush(context, recent, card);
}

void QVAbsentScriptHost::PopCard(QVExecContext& context, uint32_t preposition) {
    QVAbsentCall();
    NoPop(context, preposition);
}

bool QVAbsentScriptHost::PopCardInto(QVExecContext& context, uint32_t preposition,
                                     QVStringRef& r_long_id) {
    QVAbsentCall();
    return NoPopInto(context, preposition, r_long_id);
}

void QVAbsentScriptHost::OpenStackWindow(QVExecContext& context, const QVWindowRequest& request) {
    QVAbsentCall();
    NoWindow(context, request);
}

// Calls Unbuilt directly, as PopupWidget does, having no helper of its own; neither button nor
// point is used.
void QVAbsentScriptHost::PopupButton(QVExecContext& context, QVObject*, const QVPoint*) {
    QVAbsentCall();
    Unbuilt(context);
}

void QVAbsentScriptHost::PopupWidget(QVExecContext& context, QVNameRef, const QVPoint*,
                                     QVArrayRef) {
    QVAbsentCall();
    Unbuilt(context);
}

void QVAbsentScriptHost::SetObjectVisible(QVExecContext& context, QVObject* object, bool visible,
                                          const QVPoint* at, QVStatement* effect) {
    QVAbsentCall();
    NoVisible(context, object, visible, at, effect);
}

void QVAbsentScriptHost::ShowScreenPart(QVExecContext& context, uint32_t which, bool visible) {
    QVAbsentCall();
    NoScreenPart(context, which, visible);
}

// With kQVShowCount (5) and a count of 3, for example, no card is walked and the status becomes
// error.
void QVAbsentScriptHost::ShowCards(QVExecContext& context, uint32_t which, uint32_t count) {
    QVAbsentCall();
    NoShowCards(context, which, count);
}

// Nothing is stored: after SetLock(context, kQVLockScreen, true), IsLocked(kQVLockScreen) still
// answers false. Unlocking sets the error status just as locking does.
void QVAbsentScriptHost::SetLock(QVExecContext& context, uint32_t which, bool locked) {
    QVAbsentCall();
    NoLock(context, which, locked);
}

bool QVAbsentScriptHost::IsLocked(uint32_t which) {
    QVAbsentCall();
    return NotLocked(which);
}

void QVAbsentScriptHost::LockScreenForEffect(QVExecContext& context, const QVRectangle* rectangle) {
    QVAbsentCall();
    NoLockForEffect(context, rectangle);
}

// The effect statement is not executed, so nothing reaches QueueVisualEffect from here.
void QVAbsentScriptHost::UnlockScreenWithEffect(QVExecContext& context, QVStatement* effect) {
    QVAbsentCall();
    NoUnlockWithEffect(context, effect);
}

void QVAbsentScriptHost::QueueVisualEffect(QVExecContext& context,
                                           const QVVisualEffectArgs& effect) {
    QVAbsentCall();
    NoEffect(context, effect);
}

// The points are never walked, so a count of 0 or a kQVMoveBreak among them makes no difference.
void QVAbsentScriptHost::Move(QVExecContext& context, const QVMoveRequest& request) {
    QVAbsentCall();
    NoMove(context, request);
}

void QVAbsentScriptHost::StopMoving(QVExecContext& context, QVObject* object) {
    QVAbsentCall();
    NoObjectCall(context, object);
}

void QVAbsentScriptHost::Focus(QVExecContext& context, QVObject* object) {
    QVAbsentCall();
    NoObjectCall(context, object);
}

void QVAbsentScriptHost::StartEditing(QVExecContext& context, QVObject* group) {
    QVAbsentCall();
    NoObjectCall(context, group);
}

void QVAbsentScriptHost::StopEditing(QVExecContext& context, QVObject* object) {
    QVAbsentCall();
    NoObjectCall(context, object);
}

void QVAbsentScriptHost::CloseStack(QVExecContext& context, QVObject* stack) {
    QVAbsentCall();
    NoObjectCall(context, stack);
}

// The name is not looked up even when the number is 0, so known and unknown tools fail alike.
void QVAbsentScriptHost::ChooseTool(QVExecContext& context, QVStringRef name, uint32_t number) {
    QVAbsentCall();
    NoTool(context, name, number);
}
