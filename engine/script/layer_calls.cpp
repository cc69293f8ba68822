// The tables of upward calls and the stand-ins they start with.
#include "engine/script/layer_calls.h"

#include "engine/script/exec_context.h"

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

bool NoStackAnswer(QVObject*) {
    return false;
}

bool NoFileName(QVObject*, QVStringRef&) {
    return false;
}

uint32_t NoObjectId(QVObject*) {
    return 0;
}

constexpr QVSyntaxCalls kNoSyntax = {NoStatement, NoExpression, NoExpression};
constexpr QVExecCalls kNoExec = {NoHandler, NoParameters, NotSent, NoProvider, NoProperty};
constexpr QVObjectCalls kNoObjects = {NoHandle,         NotHandled, NotRun,
                                      &kNothingPending, RunNothing, ResetNothing};
constexpr QVStackCalls kNoStacks = {NoStackAnswer, NoFileName, NoStackAnswer, NoObjectId,
                                    NoStackAnswer};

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
}

}  // extern "C"
