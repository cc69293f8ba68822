// The tables of upward calls and the stand-ins they start with.
#include "engine/script/layer_calls.h"

#include "engine/script/debugger.h"
#include "engine/script/edit_calls.h"
#include "engine/script/exec_context.h"
#include "engine/script/interface_calls.h"
#include "engine/script/navigation_calls.h"
#include "foundation/name.h"

namespace {

QVStatement* NoStatement(uint16_t) {
    return nullptr;
}

QVExpression* NoExpression(uint16_t) {
    return nullptr;
}

QVHandler* NoHandler(QVExecContext&, QVNameRef, bool) {
    return nullptr;
}

bool NoParameters(QVExecContext&, QVParameter*, QVContainer*, uint16_t, uint16_t, bool) {
    return true;
}

void NotSent(QVExecContext& context, QVHandler*, QVParameter*, QVNameRef, uint16_t, uint16_t, bool,
             bool) {
    context.SetStatus(kQVExecStatusNotHandled);
}

bool NoProvider(QVNameRef) {
    return false;
}

const QVPropertyEntry* NoProperty(uint32_t, bool, bool) {
    return nullptr;
}

bool NoModifiedFunction(QVExecContext&, uint16_t, uint32_t, QVExecValue&) {
    return false;
}

QVObjectHandle* NoHandle(QVObject*) {
    return nullptr;
}

uint32_t NotHandled(QVObject*, uint32_t, QVNameRef, QVParameter*, QVObject*) {
    return kQVExecStatusNotHandled;
}

uint32_t NotRun(QVObject*, QVHandler*, QVParameter*) {
    return kQVExecStatusError;
}

constexpr uint32_t kNothingPending = 0;

void RunNothing(uint32_t) {}

void ResetNothing() {}

bool NoObjectProperty(QVExecContext&, QVObject*, uint32_t, uint32_t, QVNameRef, bool,
                      QVExecValue&) {
    return false;
}

bool NoCustomProperty(QVExecContext&, QVObject*, QVNameRef, QVNameRef, QVProperListRef,
                      QVExecValue&) {
    return false;
}

QVNameRef NoSetName(QVObject*) {
    return kQVEmptyName;
}

bool NoStackAnswer(QVObject*) {
    return false;
}

bool NoFileName(QVObject*, QVStringRef&) {
    return false;
}

uint32_t NoObjectId(QVObject*) {
    return 0;
}

void NoControlChange(QVObject*, QVObject*) {}

uint32_t NoCardAdded(QVObject*, QVObject*) {
    return kQVExecStatusNotHandled;
}

QVObject* NoControl(QVObject*, uint32_t, uint32_t, bool) {
    return nullptr;
}

QVObject* NoObject(QVObject*) {
    return nullptr;
}

void NoCursorReset(QVObject*, bool) {}

bool NoCardsSorted(QVObject*, QVExecContext&, uint32_t, uint32_t, QVExpression*, bool) {
    return false;
}

uint32_t NoCardNumber(QVObject*, QVObject*) {
    return 0;
}

void NoCardMoved(QVObject*, QVObject*, uint32_t) {}

bool NoRecentCards(QVExecContext&, uint32_t, QVStringRef& r_list) {
    r_list = static_cast<QVStringRef>(QVValueRetain(kQVEmptyString));
    return true;
}

bool NoIdUsed(QVObject*, uint32_t) {
    return true;
}

// Without stacks nothing is protected.
bool NothingLocked(QVObject*) {
    return true;
}

void NoScriptShown(QVObject*, QVObject*, bool) {}

QVObject* NoCard(QVObject*, uint32_t) {
    return nullptr;
}

uint32_t NoHandlerCall(QVObject*, uint32_t, QVNameRef, QVParameter*) {
    return kQVExecStatusNotHandled;
}

bool NoHook(QVNameRef) {
    return false;
}

bool NoHookRun(QVNameRef, QVParameter*, uint32_t&) {
    return false;
}

QVObject* NoOwner(QVObject*) {
    return nullptr;
}

bool NoTarget(QVObject*&, uint32_t&) {
    return false;
}

QVVariable* NoBehaviorVariable(QVParentScriptUse*, uint16_t) {
    return nullptr;
}

void NoScriptLocalUsers(QVObject*, QVHandlerList*, const uint32_t*, uint16_t) {}

bool NoScript(QVObject*, QVObject*, QVDataRef&) {
    return false;
}

// Without stacks every object is in the browse tool.
uint32_t BrowseTool(QVObject*, QVObject*) {
    return 1;
}

void NoTooltip(QVStringRef) {}

QVObject* NoStackForWindow(QVObject*, void*) {
    return nullptr;
}

uint32_t NoStackFile(QVStringRef, QVObject*& r_stack) {
    r_stack = nullptr;
    return 2;
}

QVObject* NoStack(QVObject*, QVNameRef) {
    return nullptr;
}

uint32_t NoKind(QVObject*) {
    return 0;
}

QVObject* NoDefaultStack() {
    return nullptr;
}

QVObject* NoChild(QVObject*, uint32_t, uint32_t, uint32_t, QVStringRef) {
    return nullptr;
}

QVHandler* NoDirectHandler(QVObject*, uint32_t, QVNameRef, uint8_t&) {
    return nullptr;
}

uint32_t NoDirectCallFinish(QVObject*, QVHandler*, QVNameRef, QVParameter*, uint32_t result,
                            uint8_t) {
    return result;
}

uint32_t NoChildren(QVObject*, uint32_t, uint32_t) {
    return 0;
}

QVObject* NoObjectById(QVObject*, uint32_t, uint32_t) {
    return nullptr;
}

QVObject* NoObjectByName(QVObject*, uint32_t, QVStringRef) {
    return nullptr;
}

QVObject* NoSubstack(QVObject*, QVStringRef) {
    return nullptr;
}

QVObject* NoCardFound(QVObject*, uint32_t, QVStringRef, bool, QVObject*) {
    return nullptr;
}

QVObject* NoBackground(QVObject*, uint32_t, QVStringRef) {
    return nullptr;
}

QVObject* NoClip(QVObject*, uint32_t, uint32_t, QVStringRef) {
    return nullptr;
}

uint32_t NoObjectsCounted(QVObject*, uint32_t, uint32_t, bool, QVObject*) {
    return 0;
}

void NoNote(QVObject*) {}

constexpr QVSyntaxCalls kNoSyntax = {NoStatement, NoExpression, NoExpression};
constexpr QVExecCalls kNoExec = {NoHandler,  NoParameters, NotSent,
                                 NoProvider, NoProperty,   NoModifiedFunction};
constexpr QVObjectCalls kNoObjects = {NoHandle,
                                      NotHandled,
                                      NotRun,
                                      &kNothingPending,
                                      RunNothing,
                                      ResetNothing,
                                      NoObjectProperty,
                                      NoObjectProperty,
                                      NoCustomProperty,
                                      NoCustomProperty,
                                      NoSetName,
                                      NoHandlerCall,
                                      NoHook,
                                      NoHookRun,
                                      NoOwner,
                                      NoTarget,
                                      NoBehaviorVariable,
                                      NoScriptLocalUsers,
                                      NoKind,
                                      NoKind,
                                      NoDefaultStack,
                                      NoObject,
                                      NoChild,
                                      NoChildren,
                                      NoDirectHandler,
                                      NoDirectCallFinish};
constexpr QVStackCalls kNoStacks = {
    NoStackAnswer,   NoFileName,       NoStackAnswer, NoObjectId,      NoStackAnswer,
    NoControlChange, NoControlChange,  NoCardAdded,   NoControlChange, NoControl,
    NoObject,        NoObjectId,       NoIdUsed,      NoCard,          NoScript,
    BrowseTool,      NoStack,          NoTooltip,     NoCard,          NoControlChange,
    NoControlChange, NoCard,           NoObjectById,  NoObjectByName,  NoCard,
    NoSubstack,      NoCardFound,      NoBackground,  NoClip,          NoObjectsCounted,
    NoNote,          NoStackForWindow, NoStackFile,   NothingLocked,   NoScriptShown,
    NoStackAnswer,   NoCardsSorted,    NoCursorReset, NoCardNumber,    NoCardMoved,
    NoObjectByName,  NoRecentCards,    NoObject};

}  // namespace

extern "C" {

QVSyntaxCalls gQVSyntaxCalls = kNoSyntax;
QVExecCalls gQVExecCalls = kNoExec;
QVObjectCalls gQVObjectCalls = kNoObjects;
QVStackCalls gQVStackCalls = kNoStacks;

void QVLayerCallsReset(void) {
    gQVSyntaxCalls = kNoSyntax;
    gQVExecCalls = kNoExec;
    gQVObjectCalls = kNoObjects;
    gQVStackCalls = kNoStacks;
    QVDebuggerCallsReset();
    QVInterfaceCallsReset();
    QVEditCallsReset();
    QVNavigationCallsReset();
}

}  // extern "C"
