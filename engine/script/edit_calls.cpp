// The editing table's stand-ins: nothing is made, changed or saved, and the statement fails.
#include "engine/script/edit_calls.h"

#include "engine/script/exec_context.h"

namespace {

void Unbuilt(QVExecContext& context) {
    context.SetStatus(kQVExecStatusError);
}

void NoClone(QVExecContext& context, QVObject*, QVStringRef, bool) {
    Unbuilt(context);
}

void NoCopyTo(QVExecContext& context, const QVObjectRef*, uint32_t, const QVObjectRef&, bool) {
    Unbuilt(context);
}

void NoCopy(QVExecContext& context, const QVObjectRef*, uint32_t, bool) {
    Unbuilt(context);
}

void NoSelectionCopy(QVExecContext& context, bool) {
    Unbuilt(context);
}

void NoTextCopy(QVExecContext& context, const QVEditTextRange&, bool) {
    Unbuilt(context);
}

void NoObjects(QVExecContext& context, const QVObjectRef*, uint32_t) {
    Unbuilt(context);
}

void NoText(QVExecContext& context, const QVEditTextRange*, uint32_t) {
    Unbuilt(context);
}

void NoObject(QVExecContext& context, QVObject*) {
    Unbuilt(context);
}

void NoPair(QVExecContext& context, QVObject*, QVObject*) {
    Unbuilt(context);
}

void NoRemove(QVExecContext& context, const QVObjectRef&, QVObject*) {
    Unbuilt(context);
}

void NoFlag(QVExecContext& context, const QVObjectRef&, uint32_t, bool) {
    Unbuilt(context);
}

void NoMenuItemFlag(QVExecContext& context, const QVEditTextRange&, uint32_t, bool) {
    Unbuilt(context);
}

bool NoUndo(QVExecContext&) {
    return false;
}

void NoSave(QVExecContext& context, QVObject*, QVStringRef, int32_t) {
    Unbuilt(context);
}

constexpr QVEditCalls kNoEdit = {
    NoClone,        NoCopyTo,  NoCopy,   NoSelectionCopy, NoTextCopy, Unbuilt,  Unbuilt,  NoObjects,
    NoText,         NoObjects, Unbuilt,  NoObject,        Unbuilt,    NoPair,   NoRemove, NoFlag,
    NoMenuItemFlag, NoUndo,    NoObject, NoObject,        NoSave,     NoObject,
};

}  // namespace

extern "C" {

QVEditCalls gQVEditCalls = kNoEdit;

void QVEditCallsReset(void) {
    gQVEditCalls = kNoEdit;
}

}  // extern "C"
