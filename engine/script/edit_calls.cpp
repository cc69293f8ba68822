// The stand-in host's editing routines: nothing is made, changed or saved, and the statement fails.
#include "engine/script/edit_calls.h"

#include "engine/script/absent_host.h"

#include "engine/script/exec_context.h"

namespace {

// Answers the editing calls of a script host that cannot edit. Each host method first calls
// QVAbsentCall, then sets the error status on the context, either directly through Unbuilt or
// through a helper matching its parameters. Undo is the exception: it returns false and leaves the
// status alone. Arguments are passed along at most and never read, so null objects, empty lists
// and zero counts give the same result as valid ones.
void Unbuilt(QVExecContext& context) {
    context.SetStatus(kQVExecStatusError);
}

void NoClone(QVExecContext& context, QVObject*, QVStringRef, bool) {
    Unbuilt(context);
}

// Neither the array nor its count is looked at, and cut makes no difference: a cut fails just as a
// copy does and removes nothing.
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

// Shared by the calls that take a plain list of objects: deleting, grouping and selecting. A count
// of 0 fails too rather than passing as a list with nothing to do.
void NoObjects(QVExecContext& context, const QVObjectRef*, uint32_t) {
    Unbuilt(context);
}

void NoText(QVExecContext& context, const QVEditTextRange*, uint32_t) {
    Unbuilt(context);
}

// Shared by the calls about a single object, including the image calls, which drop their extra
// argument before coming here. The pointer is not dereferenced, so null is accepted.
void NoObject(QVExecContext& context, QVObject*) {
    Unbuilt(context);
}

void NoPair(QVExecContext& context, QVObject*, QVObject*) {
    Unbuilt(context);
}

void NoRemove(QVExecContext& context, const QVObjectRef&, QVObject*) {
    Unbuilt(context);
}

// The property number is not examined, so known and unknown properties fail alike, whether the
// flag is being set or cleared.
void NoFlag(QVExecContext& context, const QVObjectRef&, uint32_t, bool) {
    Unbuilt(context);
}

void NoMenuItemFlag(QVExecContext& context, const QVEditTextRange&, uint32_t, bool) {
    Unbuilt(context);
}

// The context is left untouched: the result alone says that nothing was undone, and a caller that
// looks only at the status sees no change from this call.
bool NoUndo(QVExecContext&) {
    return false;
}

// Neither string is retained or released, so both stay entirely the caller's.
void NoSave(QVExecContext& context, QVObject*, QVStringRef, QVStringRef, bool) {
    Unbuilt(context);
}

}  // namespace

// The pattern for the methods below: QVAbsentCall comes first, and the outcome is set after it, so
// the error status is the last thing written here.
void QVAbsentScriptHost::Clone(QVExecContext& context, QVObject* object, QVStringRef name,
                               bool invisible) {
    QVAbsentCall();
    NoClone(context, object, name, invisible);
}

void QVAbsentScriptHost::CopyObjectsTo(QVExecContext& context, const QVObjectRef* objects,
                                       uint32_t count, const QVObjectRef& target, bool cut) {
    QVAbsentCall();
    NoCopyTo(context, objects, count, target, cut);
}

void QVAbsentScriptHost::CopyObjects(QVExecContext& context, const QVObjectRef* objects,
                                     uint32_t count, bool cut) {
    QVAbsentCall();
    NoCopy(context, objects, count, cut);
}

void QVAbsentScriptHost::CopySelection(QVExecContext& context, bool cut) {
    QVAbsentCall();
    NoSelectionCopy(context, cut);
}

void QVAbsentScriptHost::CopyText(QVExecContext& context, const QVEditTextRange& range, bool cut) {
    QVAbsentCall();
    NoTextCopy(context, range, cut);
}

// With no arguments to pass along, this goes straight to Unbuilt, as do the other calls that take
// only the context.
void QVAbsentScriptHost::Paste(QVExecContext& context) {
    QVAbsentCall();
    Unbuilt(context);
}

void QVAbsentScriptHost::DeleteSelection(QVExecContext& context) {
    QVAbsentCall();
    Unbuilt(context);
}

void QVAbsentScriptHost::DeleteObjects(QVExecContext& context, const QVObjectRef* objects,
                                       uint32_t count) {
    QVAbsentCall();
    NoObjects(context, objects, count);
}

void QVAbsentScriptHost::DeleteText(QVExecContext& context, const QVEditTextRange* ranges,
                                    uint32_t count) {
    QVAbsentCall();
    NoText(context, ranges, count);
}

void QVAbsentScriptHost::GroupControls(QVExecContext& context, const QVObjectRef* controls,
                                       uint32_t count) {
    QVAbsentCall();
    NoObjects(context, controls, count);
}

void QVAbsentScriptHost::GroupSelection(QVExecContext& context) {
    QVAbsentCall();
    Unbuilt(context);
}

void QVAbsentScriptHost::Ungroup(QVExecContext& context, QVObject* group) {
    QVAbsentCall();
    NoObject(context, group);
}

void QVAbsentScriptHost::UngroupSelection(QVExecContext& context) {
    QVAbsentCall();
    Unbuilt(context);
}

void QVAbsentScriptHost::PlaceGroup(QVExecContext& context, QVObject* group, QVObject* card) {
    QVAbsentCall();
    NoPair(context, group, card);
}

void QVAbsentScriptHost::RemoveGroup(QVExecContext& context, const QVObjectRef& group,
                                     QVObject* card) {
    QVAbsentCall();
    NoRemove(context, group, card);
}

void QVAbsentScriptHost::SetFlag(QVExecContext& context, const QVObjectRef& object,
                                 uint32_t property, bool value) {
    QVAbsentCall();
    NoFlag(context, object, property, value);
}

void QVAbsentScriptHost::SetMenuItemFlag(QVExecContext& context, const QVEditTextRange& item,
                                         uint32_t property, bool value) {
    QVAbsentCall();
    NoMenuItemFlag(context, item, property, value);
}

// The strings and the range are unnamed because nothing reads them; the field's text stays as it
// was and only the status changes.
void QVAbsentScriptHost::ReplaceInField(QVExecContext& context, QVStringRef, QVStringRef,
                                        const QVEditTextRange&, bool) {
    QVAbsentCall();
    Unbuilt(context);
}

void QVAbsentScriptHost::SelectEmpty(QVExecContext& context) {
    QVAbsentCall();
    Unbuilt(context);
}

void QVAbsentScriptHost::SelectAllText(QVExecContext& context, QVObject* object) {
    QVAbsentCall();
    NoObject(context, object);
}

// The mode number and the range are dropped, so an existing selection is not altered here.
void QVAbsentScriptHost::SelectTextChunk(QVExecContext& context, uint32_t, const QVEditTextRange&) {
    QVAbsentCall();
    Unbuilt(context);
}

void QVAbsentScriptHost::SelectObjects(QVExecContext& context, const QVObjectRef* objects,
                                       uint32_t count) {
    QVAbsentCall();
    NoObjects(context, objects, count);
}

// Even a call with no result to deliver sets the error status, so a script statement that beeps
// fails rather than passing silently.
void QVAbsentScriptHost::Beep(QVExecContext& context, uint32_t) {
    QVAbsentCall();
    Unbuilt(context);
}

void QVAbsentScriptHost::Type(QVExecContext& context, QVStringRef, uint16_t) {
    QVAbsentCall();
    Unbuilt(context);
}

// The only method here that reports through its return value instead of the status.
bool QVAbsentScriptHost::Undo(QVExecContext& context) {
    QVAbsentCall();
    return NoUndo(context);
}

void QVAbsentScriptHost::Grab(QVExecContext& context, QVObject* control) {
    QVAbsentCall();
    NoObject(context, control);
}

void QVAbsentScriptHost::Revert(QVExecContext& context, QVObject* object) {
    QVAbsentCall();
    NoObject(context, object);
}

void QVAbsentScriptHost::Save(QVExecContext& context, QVObject* stack, QVStringRef file,
                              QVStringRef format, bool newest) {
    QVAbsentCall();
    NoSave(context, stack, file, format, newest);
}

void QVAbsentScriptHost::Compact(QVExecContext& context, QVObject* stack) {
    QVAbsentCall();
    NoObject(context, stack);
}

void QVAbsentScriptHost::FlipImage(QVExecContext& context, QVObject* image, bool) {
    QVAbsentCall();
    NoObject(context, image);
}

// The rectangle is dropped unchecked, so an empty one or one outside the image fails in the same
// way as a usable one.
void QVAbsentScriptHost::CropImage(QVExecContext& context, QVObject* image, const QVRectangle&) {
    QVAbsentCall();
    NoObject(context, image);
}

void QVAbsentScriptHost::RotateImage(QVExecContext& context, QVObject* image, int32_t) {
    QVAbsentCall();
    NoObject(context, image);
}

void QVAbsentScriptHost::PrepareImage(QVExecContext& context, QVObject* image) {
    QVAbsentCall();
    NoObject(context, image);
}

// Takes a string rather than an object, so it cannot share the helper of PrepareImage; the string
// is not used to open anything.
void QVAbsentScriptHost::PrepareImageFile(QVExecContext& context, QVStringRef) {
    QVAbsentCall();
    Unbuilt(context);
}

void QVAbsentScriptHost::ResetSettings(QVExecContext& context, uint32_t) {
    QVAbsentCall();
    Unbuilt(context);
}

void QVAbsentScriptHost::ImportPicture(QVExecContext& context, const QVPictureRequest&) {
    QVAbsentCall();
    Unbuilt(context);
}

void QVAbsentScriptHost::ImportEPS(QVExecContext& context, QVStringRef) {
    QVAbsentCall();
    Unbuilt(context);
}

// The output reference is not assigned and keeps what the caller put there. Callers must look at
// the status before using it, and should initialise it beforehand.
void QVAbsentScriptHost::ExportPicture(QVExecContext& context, const QVPictureRequest&,
                                       QVDataRef&) {
    QVAbsentCall();
    Unbuilt(context);
}

void QVAbsentScriptHost::ImportStack(QVExecContext& context, QVStringRef) {
    QVAbsentCall();
    Unbuilt(context);
}

void QVAbsentScriptHost::ImportWidget(QVExecContext& context, QVArrayRef, QVObject*) {
    QVAbsentCall();
    Unbuilt(context);
}

// As with the picture export, the array reference is left as passed in, so only the status tells
// that no array was made.
void QVAbsentScriptHost::ExportWidget(QVExecContext& context, QVObject*, QVArrayRef&) {
    QVAbsentCall();
    Unbuilt(context);
}
