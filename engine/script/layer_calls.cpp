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

void NoControlChange(QVObject*, QVObject*) {}

QVObject* NoControl(QVObject*, uint32_t, uint32_t, bool) {
    return nullptr;
}

QVObject* NoObject(QVObject*) {
    return nullptr;
}

bool NothingFound(QVObject*, QVExecContext&, uint32_t, uint32_t, QVStringRef, uint32_t) {
    return false;
}

void NoFieldChange(QVObject*) {}

void NoCursorReset(QVObject*, bool) {}

bool NoCardsSorted(QVObject*, QVExecContext&, uint32_t, uint32_t, QVExpression*, bool) {
    return false;
}

bool NoSelectedText(QVObject*, QVStringRef&) {
    return false;
}

uint32_t NoHilitedLine(QVObject*) {
    return 0;
}

bool NoMenuItem(QVObject*, QVButtonMenuItem&) {
    return false;
}

void NoInsertion(QVObject*, QVObject*, QVObject*) {}

void NoRemoval(QVObject*, QVObject*, bool) {}

void NoRect(QVObject*, bool) {}

bool NoGroupClose(QVObject*) {
    return true;
}

bool NoGroupMessages(QVObject*, bool) {
    return true;
}

bool NoButton(QVObject*, QVStringRef) {
    return false;
}

bool NoHilite(QVObject*, uint16_t, uint32_t) {
    return false;
}

// Without stacks nothing is protected.
bool NothingLocked(QVObject*) {
    return true;
}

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

QVObject* NoImage(QVDataRef data, QVStringRef) {
    if (data != nullptr) QVValueRelease(data);
    return nullptr;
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

QVObject* NoGroupChild(QVObject*, uint32_t, uint32_t, QVStringRef) {
    return nullptr;
}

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
constexpr QVStackCalls kNoStacks = {NoFileName,    NoControl,     NoObject,      NoCard,
                                    NoStack,       NoCard,        NoCard,        NoSubstack,
                                    NoCardFound,   NoBackground,  NoClip,        NoObjectsCounted,
                                    NothingLocked, NoStackAnswer, NoCardsSorted, NoCursorReset};
constexpr QVTextCalls kNoText = {NothingFound,  NoFieldChange,  NoFieldChange,
                                 NoFieldChange, NoSelectedText, NoHilitedLine};
constexpr QVControlCalls kNoControls = {NoObject, NoControlChange, NoInsertion,  NoRemoval,
                                        NoRect,   NoGroupMessages, NoGroupClose, NoButton,
                                        NoHilite, NoGroupChild,    NoImage,      NoMenuItem};

}  // namespace

extern "C" {

QVSyntaxCalls gQVSyntaxCalls = kNoSyntax;
QVExecCalls gQVExecCalls = kNoExec;
QVObjectCalls gQVObjectCalls = kNoObjects;
QVStackCalls gQVStackCalls = kNoStacks;
QVTextCalls gQVTextCalls = kNoText;
QVControlCalls gQVControlCalls = kNoControls;

void QVLayerCallsReset(void) {
    gQVSyntaxCalls = kNoSyntax;
    gQVExecCalls = kNoExec;
    gQVObjectCalls = kNoObjects;
    gQVStackCalls = kNoStacks;
    gQVTextCalls = kNoText;
    gQVControlCalls = kNoControls;
    QVDebuggerCallsReset();
    QVInterfaceCallsReset();
    QVEditCallsReset();
    QVNavigationCallsReset();
}

}  // extern "C"
