// The tables of upward calls that remain, and the stand-ins they start with.
#include "engine/script/layer_calls.h"

#include "engine/script/absent_host.h"
#include "engine/script/exec_context.h"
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

// Without stacks nothing is protected.
bool NothingLocked(QVObject*) {
    return true;
}

QVObject* NoCard(QVObject*, uint32_t) {
    return nullptr;
}

QVObject* NoStack(QVObject*, QVNameRef) {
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

constexpr QVSyntaxCalls kNoSyntax = {
    .new_statement = NoStatement, .new_function = NoExpression, .new_operator = NoExpression};
constexpr QVStackCalls kNoStacks = {NoFileName,    NoControl,     NoObject,      NoCard,
                                    NoStack,       NoCard,        NoCard,        NoSubstack,
                                    NoCardFound,   NoBackground,  NoClip,        NoObjectsCounted,
                                    NothingLocked, NoStackAnswer, NoCardsSorted, NoCursorReset};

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
