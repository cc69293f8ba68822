// The object model's answers to waiting, timed messages and the scripts of the message path.
#include "engine/exec/message_sending.h"
#include "engine/objects/dispatcher.h"
#include "engine/objects/execution_globals.h"
#include "engine/objects/globals.h"
#include "engine/objects/message_path.h"
#include "engine/objects/object.h"
#include "engine/objects/script_host.h"
#include "engine/platform/display.h"
#include "engine/platform/system.h"
#include "engine/script/statement.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "foundation/proper_list.h"

// Answers the script host's calls by forwarding them: waits and timed messages go to the display,
// script runs and compiles to the object itself, and front, back and library scripts to the
// message path. No state is kept here. Calls that need the display test gQVDisplay first, since it
// may be null, and then fall back on a sleep, an empty list or a refusal. Lists come back through
// r_list, and the bool beside them tells whether making them succeeded.
bool QVModelScriptHost::AbortKeyPressed() {
    return gQVDisplay != nullptr ? gQVDisplay->AbortKeyPressed() : QVExecAbortRequested();
}

// True means that an abort was requested, not that the time ran out. Without a display, dispatch
// and any_event have no effect.
bool QVModelScriptHost::Wait(double seconds, bool dispatch, bool any_event) {
    if (gQVAudioClipCheck != nullptr) gQVAudioClipCheck();
    if (gQVDisplay == nullptr) {
        QVSystemSleep(seconds);
        return QVExecAbortRequested();
    }
    return gQVDisplay->Wait(seconds, dispatch, any_event) || QVExecAbortRequested();
}

// Up to two values travel as they are; more travel as one proper list that delivery spreads
// out again.
bool QVModelScriptHost::AddTimedMessage(QVObject* object, QVNameRef name, double fire_time,
                                        QVProperListRef values) {
    if (gQVDisplay == nullptr) return false;
    uint32_t count = QVProperListGetLength(values);
    // Values a and b travel as first = a and second = b; three values travel as first = the whole
    // list and second = null; no values leave both null.
    QVValueRef first = count == 0   ? nullptr
                       : count <= 2 ? QVProperListFetchElementAtIndex(values, 0)
                                    : static_cast<QVValueRef>(values);
    QVValueRef second = count == 2 ? QVProperListFetchElementAtIndex(values, 1) : nullptr;
    return gQVDisplay->AddTimedMessage(object, name, fire_time, first, second);
}

void QVModelScriptHost::CancelMessage(uint32_t id) {
    if (gQVDisplay != nullptr) gQVDisplay->CancelPendingMessageById(id);
}

bool QVModelScriptHost::ListPendingMessages(QVExecContext& context, QVStringRef& r_list) {
    if (gQVDisplay == nullptr) {
        // Retained because the caller receives a reference of its own, even to this shared
        // constant.
        r_list = static_cast<QVStringRef>(QVValueRetain(kQVEmptyString));
        return true;
    }
    return gQVDisplay->ListPendingMessages(&context, r_list);
}

uint32_t QVModelScriptHost::DoScript(QVObject* object, QVStringRef text, QVParameter* parameters) {
    return object->DoScript(text, parameters, false);
}

bool QVModelScriptHost::CompileScript(QVObject* object) {
    return object->ParseScript(false, false);
}

bool QVModelScriptHost::ListLibraries(QVStringRef& r_list) {
    return QVLibraryStacksListInForm(kQVNameFormLongId, r_list);
}

// "releaseStack" goes to the stack whether it was in use or not.
void QVModelScriptHost::StopUsing(QVObject* stack) {
    // A count that drops from 3 to 2 means QVLibraryStacksStop found the stack and sent the
    // message itself; a count still at 3 means it returned without sending, so the message is sent
    // here.
    uint32_t before = QVLibraryStacksCount();
    QVLibraryStacksStop(stack);
    if (QVLibraryStacksCount() == before)
        stack->SendMessage(QVNAME("releaseStack"), nullptr, true, true, false);
}

QVObject* QVModelScriptHost::FindStackByText(QVStringRef text) {
    QVAutoNameRef name;
    if (!QVNameCreate(text, name.Out())) return nullptr;
    return QVDispatcherGet()->FindStackByName(name);
}

bool QVModelScriptHost::InsertScript(QVObject* object, bool front) {
    return QVMessagePathInsertScript(object, front);
}

void QVModelScriptHost::RemoveScript(QVObject* object, bool front) {
    QVMessagePathRemoveScript(object, front);
}

void QVModelScriptHost::RemoveAllScripts(bool front) {
    QVMessagePathRemoveAll(front);
}

bool QVModelScriptHost::ListScripts(bool front, QVStringRef& r_list) {
    return QVMessagePathListScripts(front, r_list);
}

bool QVModelScriptHost::StartUsing(QVObject* stack) {
    return QVLibraryStacksStart(stack);
}

QVDisplay* QVModelScriptHost::GetDisplay() {
    return gQVDisplay;
}
