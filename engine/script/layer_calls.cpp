// The tables of upward calls and the stand-ins they start with.
#include "engine/script/layer_calls.h"

#include "engine/script/absent_host.h"
#include "engine/script/debugger.h"
#include "engine/script/edit_calls.h"
#include "engine/script/exec_context.h"
#include "engine/script/interface_calls.h"
#include "engine/script/navigation_calls.h"
#include "foundation/name.h"

namespace {

// Parsing without the syntax layer is only for a script core declared alone.
QVStatement* NoStatement(uint16_t) {
    QVAbsentCall();
    return nullptr;
}

QVExpression* NoExpression(uint16_t) {
    QVAbsentCall();
    return nullptr;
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

constexpr QVSyntaxCalls kNoSyntax = {
    .new_statement = NoStatement, .new_function = NoExpression, .new_operator = NoExpression};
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
QVStackCalls gQVStackCalls = kNoStacks;

void QVLayerCallsReset(void) {
    gQVSyntaxCalls = kNoSyntax;
    QVScriptHostReset();
    gQVStackCalls = kNoStacks;
}

}  // extern "C"
