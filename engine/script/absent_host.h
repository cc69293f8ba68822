// The stand-in host that answers until the engine installs its own: as if no layer were above
// the script core. Its members are defined with the stand-ins of each group; a test's fake host
// may derive from it to answer a few calls of its own.
#pragma once

#include "engine/script/exec_context.h"
#include "engine/script/script_host.h"
#include "engine/script/statement.h"
#include "foundation/assert.h"
#include "foundation/name.h"

// Only a script core declared alone may reach the stand-in.
inline void QVAbsentCall() {
    // Runs first in nearly every inline override below, so a call that lands here while the flag
    // is clear trips the assertion instead of passing off a made-up answer as a real one.
    QV_ASSERT(gQVScriptLinks.absent);
}

// The empty list a query answers with nothing there.
inline bool QVAbsentEmptyList(QVStringRef& r_list) {
    // The retain gives the caller a reference of its own to release, as with a list built afresh.
    // Without it, that release would eat into the count of the shared constant.
    r_list = static_cast<QVStringRef>(QVValueRetain(kQVEmptyString));
    // True with an empty list means there was nothing to list, not that the query failed. The old
    // value of r_list is overwritten without a release, so it must not own anything on entry.
    return true;
}

// The inline overrides share one pattern: check that the core is alone, then give the answer that
// means nothing found or nothing done, which is null, zero, false or a status. Where the return
// type is void and failure matters, the status goes into the context instead. The class keeps no
// data members, so no answer depends on an earlier call. A derived test host still hits the
// assertion in each inherited override that makes the check, unless the absent flag is set.
class QVAbsentScriptHost : public QVScriptHost {
public:
    QVHandler* FindHandler(QVExecContext&, QVNameRef, bool) override {
        QVAbsentCall();
        return nullptr;
    }
    void SendMessage(QVExecContext& context, QVHandler*, QVParameter*, QVNameRef, uint16_t,
                     uint16_t, bool, bool) override {
        QVAbsentCall();
        // With a void return the outcome can travel only through the context. It is the same
        // status that HandleMessage returns directly, so both ways of sending end with a message
        // nobody took.
        context.SetStatus(kQVExecStatusNotHandled);
    }
    bool ProviderAnswers(QVNameRef) override {
        QVAbsentCall();
        return false;
    }
    const QVPropertyEntry* LookupGlobalProperty(uint32_t, bool, bool) override {
        QVAbsentCall();
        return nullptr;
    }
    // The value argument is left unwritten when this answers false, so a caller must look at the
    // result before it reads the value.
    bool EvalModifiedFunction(QVExecContext&, uint16_t, uint32_t, QVExecValue&) override {
        QVAbsentCall();
        return false;
    }

    QVObjectHandle* GetHandle(QVObject*) override {
        QVAbsentCall();
        return nullptr;
    }
    uint32_t HandleMessage(QVObject*, uint32_t, QVNameRef, QVParameter*, QVObject*) override {
        QVAbsentCall();
        return kQVExecStatusNotHandled;
    }
    uint32_t RunHandler(QVObject*, QVHandler*, QVParameter*) override {
        QVAbsentCall();
        // An error rather than not handled: the caller already holds the handler to run, so not
        // running it is a failure, whereas a message may go through unclaimed.
        return kQVExecStatusError;
    }
    uint32_t SendHandlerCall(QVObject*, uint32_t, QVNameRef, QVParameter*) override {
        QVAbsentCall();
        return kQVExecStatusNotHandled;
    }
    // Only the null result is meaningful here. The byte passed by reference is not written, so it
    // holds whatever the caller put there.
    QVHandler* DirectHandler(uint32_t, QVNameRef, uint8_t&, QVObject*) override {
        QVAbsentCall();
        return nullptr;
    }
    uint32_t FinishDirectCall(QVObject*, QVHandler*, QVNameRef, QVParameter*, uint32_t result,
                              uint8_t) override {
        QVAbsentCall();
        // The status of the finished call passes through unchanged: kQVExecStatusNotHandled in
        // gives kQVExecStatusNotHandled out. A fixed status here would hide how the call really
        // ended.
        return result;
    }
    bool CommandHookHandles(QVNameRef) override {
        QVAbsentCall();
        return false;
    }
    // False agrees with CommandHookHandles, which claims no command. The status reference stays
    // unwritten, so it must not be read after a false result.
    bool CommandHookExecute(QVNameRef, QVParameter*, uint32_t&) override {
        QVAbsentCall();
        return false;
    }
    void RunDeferredActions(uint32_t) override { QVAbsentCall(); }
    void ResetGlobals() override { QVAbsentCall(); }
    QVVariable* BehaviorVariable(QVParentScriptUse*, uint16_t) override {
        QVAbsentCall();
        return nullptr;
    }
    void ScriptLocalsChanged(QVObject*, QVHandlerList*, const uint32_t*, uint16_t) override {
        QVAbsentCall();
    }

    // Neither the context nor the value is touched, so the false result is the only sign of
    // failure. The other property getters and setters below behave the same way.
    bool GetProperty(QVExecContext&, QVObject*, uint32_t, uint32_t, QVNameRef, bool,
                     QVExecValue&) override {
        QVAbsentCall();
        return false;
    }
    bool SetProperty(QVExecContext&, QVObject*, uint32_t, uint32_t, QVNameRef, bool,
                     QVExecValue&) override {
        QVAbsentCall();
        return false;
    }
    // False keeps this in step with GetChunkProperty and SetChunkProperty, which both refuse. A
    // derived host that answers true here needs to override those two as well.
    bool TakesChunkProperties(QVObject*) override {
        QVAbsentCall();
        return false;
    }
    bool GetChunkProperty(QVExecContext&, const QVObjectChunk&, bool, uint32_t, QVNameRef, bool,
                          QVExecValue&) override {
        QVAbsentCall();
        return false;
    }
    bool SetChunkProperty(QVExecContext&, const QVObjectChunk&, bool, uint32_t, QVNameRef, bool,
                          QVExecValue&) override {
        QVAbsentCall();
        return false;
    }
    bool GetCustomProperty(QVExecContext&, QVObject*, QVNameRef, QVNameRef, QVProperListRef,
                           QVExecValue&) override {
        QVAbsentCall();
        return false;
    }
    bool SetCustomProperty(QVExecContext&, QVObject*, QVNameRef, QVNameRef, QVProperListRef,
                           QVExecValue&) override {
        QVAbsentCall();
        return false;
    }
    QVNameRef GetCustomPropertySetName(QVObject*) override {
        QVAbsentCall();
        // Handed back without a retain, unlike the list from QVAbsentEmptyList, so no reference
        // passes to the caller.
        return kQVEmptyName;
    }

    // The object is never looked at, here or in the other inline object queries, so a null or
    // made-up pointer gets the same answer as any other. A test can therefore pass dummy objects.
    uint32_t GetKind(QVObject*) override {
        QVAbsentCall();
        return 0;
    }
    uint32_t GetId(QVObject*) override {
        QVAbsentCall();
        return 0;
    }
    QVObject* GetOwner(QVObject*) override {
        QVAbsentCall();
        return nullptr;
    }
    // Both references stay unwritten on false, so the caller may use the object and the number
    // only after a true result.
    bool GetTarget(QVObject*&, uint32_t&) override {
        QVAbsentCall();
        return false;
    }
    QVObject* GetDefaultStack() override {
        QVAbsentCall();
        return nullptr;
    }
    QVObject* GetStack(QVObject*) override {
        QVAbsentCall();
        return nullptr;
    }
    // The inline lookups answer null whatever selector they are given, by number, id or name. This
    // matches the zero from CountChildren and CountObjects: a loop from 1 to the count runs no
    // times, and a direct lookup finds nothing either. A fake host that overrides one side should
    // keep the other in step.
    QVObject* FindChild(QVObject*, uint32_t, uint32_t, uint32_t, QVStringRef) override {
        QVAbsentCall();
        return nullptr;
    }
    uint32_t CountChildren(QVObject*, uint32_t, uint32_t) override {
        QVAbsentCall();
        return 0;
    }
    QVObject* FindGroupChild(QVObject*, uint32_t, uint32_t, QVStringRef) override {
        QVAbsentCall();
        return nullptr;
    }
    QVObject* GetCurrentCard(QVObject*) override {
        QVAbsentCall();
        return nullptr;
    }
    QVObject* FindCardById(QVObject*, uint32_t) override {
        QVAbsentCall();
        return nullptr;
    }
    QVObject* FindCard(QVObject*, uint32_t, QVStringRef, bool, QVObject*) override {
        QVAbsentCall();
        return nullptr;
    }
    QVObject* FindBackground(QVObject*, uint32_t, QVStringRef) override {
        QVAbsentCall();
        return nullptr;
    }
    QVObject* FindClip(QVObject*, uint32_t, uint32_t, QVStringRef) override {
        QVAbsentCall();
        return nullptr;
    }
    QVObject* FindControlById(QVObject*, uint32_t, uint32_t, bool) override {
        QVAbsentCall();
        return nullptr;
    }
    QVObject* FindStackById(QVObject*, uint32_t) override {
        QVAbsentCall();
        return nullptr;
    }
    QVObject* FindSubstackById(QVObject*, uint32_t) override {
        QVAbsentCall();
        return nullptr;
    }
    QVObject* FindStackByName(QVObject*, QVNameRef) override {
        QVAbsentCall();
        return nullptr;
    }
    QVObject* FindSubstack(QVObject*, QVStringRef) override {
        QVAbsentCall();
        return nullptr;
    }
    uint32_t CountObjects(QVObject*, uint32_t, uint32_t, bool, QVObject*) override {
        QVAbsentCall();
        return 0;
    }
    // False with the string unwritten, in contrast to the list queries, which answer true and
    // supply an empty string. The caller gets no reference to release from this call.
    bool CopyFileName(QVObject*, QVStringRef&) override {
        QVAbsentCall();
        return false;
    }
    // Without stacks nothing is protected.
    bool IsUnlocked(QVObject*) override {
        QVAbsentCall();
        return true;
    }
    bool IsEditingBackground(QVObject*) override {
        QVAbsentCall();
        return false;
    }
    // The sort expression is never evaluated, so anything its evaluation would do, such as calling
    // a function or raising an error, does not happen. SortField leaves its expression alone too.
    bool SortCards(QVObject*, QVExecContext&, uint32_t, uint32_t, QVExpression*, bool) override {
        QVAbsentCall();
        return false;
    }
    bool SortField(QVObject*, uint32_t, QVExecContext&, uint32_t, uint32_t, uint32_t,
                   QVExpression*) override {
        QVAbsentCall();
        return false;
    }
    // The two results are not set on false; a caller that reads them anyway sees its own earlier
    // values.
    bool FindFieldLines(QVObject*, uint32_t, uint32_t, uint32_t, uint32_t&, uint32_t&) override {
        QVAbsentCall();
        return false;
    }
    bool ReplaceFieldText(QVObject*, uint32_t, int32_t, int32_t, QVStringRef, uint32_t) override {
        QVAbsentCall();
        return false;
    }
    void ResetCursor(QVObject*, bool) override { QVAbsentCall(); }

    uint32_t SendDebuggerMessage(QVObject*, QVNameRef, QVParameter*) override {
        QVAbsentCall();
        return kQVExecStatusNotHandled;
    }
    // Nothing is kept, but the send must not take the token for running out of memory.
    void* SaveExecutionGlobals() override {
        QVAbsentCall();
        // Static, so the address stays valid after the return and is never null. Each save hands
        // out the same address, so nested saves can't be told apart by their tokens. The byte
        // itself is never read or written.
        static char token;
        return &token;
    }
    // The pointer is ignored and above all not freed: SaveExecutionGlobals gave out the address of
    // a static, not a block from the heap.
    void RestoreExecutionGlobals(void*) override { QVAbsentCall(); }
    void ResetExecutionGlobals() override { QVAbsentCall(); }
    // Without a display nothing can end a wait.
    bool WaitForDebugger(double) override {
        QVAbsentCall();
        // Comes back at once whatever the duration. Unlike Wait, it does not consult the abort
        // flag.
        return true;
    }
    void BreakModalLoops() override { QVAbsentCall(); }
    void SuspendDeletionPools() override { QVAbsentCall(); }
    void ResumeDeletionPools() override { QVAbsentCall(); }
    bool CopyLongId(QVObject*, QVStringRef&) override {
        QVAbsentCall();
        return false;
    }
    QVObject* BehaviorObject(QVParentScriptUse*) override {
        QVAbsentCall();
        return nullptr;
    }
    bool ErrorsAllowed() override {
        QVAbsentCall();
        // One of the few answers here that is true: a false would tell the core that errors are to
        // be held back.
        return true;
    }
    // The requested state is not stored, so the answer is false even straight after a call with
    // true. A test that depends on the lock has to keep the state in its own host.
    bool SetMessagesLocked(bool) override {
        QVAbsentCall();
        return false;
    }
    void ShowMessageBox(QVStringRef) override { QVAbsentCall(); }

    // No display, no path.
    bool Wait(double, bool, bool) override {
        QVAbsentCall();
        // No time passes: Wait(5.0, false, false) returns immediately. The result is true only if
        // an abort has been requested, so a script loop built around waits can still be stopped.
        return QVExecAbortRequested();
    }
    // Asked before every handler call, so not an absent call: only the flag answers.
    bool AbortKeyPressed() override { return QVExecAbortRequested(); }
    // Nothing is queued, which is why ListPendingMessages can answer with an empty list and
    // CancelMessage has nothing to do for any id.
    bool AddTimedMessage(QVObject*, QVNameRef, double, QVProperListRef) override {
        QVAbsentCall();
        return false;
    }
    void CancelMessage(uint32_t) override { QVAbsentCall(); }
    bool ListPendingMessages(QVExecContext&, QVStringRef& r_list) override {
        QVAbsentCall();
        return QVAbsentEmptyList(r_list);
    }
    uint32_t DoScript(QVObject*, QVStringRef, QVParameter*) override {
        QVAbsentCall();
        // The text is neither compiled nor run, so the status is an error and not merely not
        // handled, which would suggest that the script had been tried.
        return kQVExecStatusError;
    }
    bool CompileScript(QVObject*) override {
        QVAbsentCall();
        return false;
    }
    bool InsertScript(QVObject*, bool) override {
        QVAbsentCall();
        return false;
    }
    void RemoveScript(QVObject*, bool) override { QVAbsentCall(); }
    void RemoveAllScripts(bool) override { QVAbsentCall(); }
    // InsertScript refuses every object, so the list is empty for either value of the flag.
    // ListLibraries stands in the same relation to StartUsing.
    bool ListScripts(bool, QVStringRef& r_list) override {
        QVAbsentCall();
        return QVAbsentEmptyList(r_list);
    }
    bool StartUsing(QVObject*) override {
        QVAbsentCall();
        return false;
    }
    void StopUsing(QVObject*) override { QVAbsentCall(); }
    bool ListLibraries(QVStringRef& r_list) override {
        QVAbsentCall();
        return QVAbsentEmptyList(r_list);
    }
    QVObject* FindStackByText(QVStringRef) override {
        QVAbsentCall();
        return nullptr;
    }
    void SendText(QVExecContext& context, QVStringRef, QVObject*, bool) override {
        QVAbsentCall();
        // The text is not parsed, so even malformed text ends as not handled and raises no syntax
        // error.
        context.SetStatus(kQVExecStatusNotHandled);
    }
    // The status is the return value and the context is left alone, whereas SendText has no return
    // value and must set the status in the context. Callers of the two look for the outcome in
    // different places.
    uint32_t Dispatch(QVExecContext&, uint32_t, QVNameRef, QVObject*, uint32_t,
                      QVParameter*) override {
        QVAbsentCall();
        return kQVExecStatusNotHandled;
    }

    void LoadExtension(QVExecContext& context, QVValueRef, bool, QVStringRef) override {
        QVAbsentCall();
        // Set explicitly because a void call that merely returned would leave the context's status
        // as it was, and the script would carry on as if the extension had been loaded.
        // UnloadExtension does the same.
        context.SetStatus(kQVExecStatusError);
    }
    void UnloadExtension(QVExecContext& context, QVStringRef) override {
        QVAbsentCall();
        context.SetStatus(kQVExecStatusError);
    }
    // Unlike ListScripts and ListLibraries, this fails instead of giving an empty list. The string
    // is not set, so it must not be used or released on the strength of this call.
    bool ListLoadedExtensions(QVExecContext&, QVStringRef&) override {
        QVAbsentCall();
        return false;
    }
    // Makes no absent check, so it answers false whether or not the flag is set. A host derived
    // from this one can inherit it without tripping the assertion.
    bool GetRunningModuleResourceFolder(QVStringRef&) override { return false; }

    bool RunModal(QVObject*, QVObject*, bool) override {
        QVAbsentCall();
        return false;
    }
    // Null means there is no display, so code that draws or measures has to test the pointer
    // before using it.
    QVDisplay* GetDisplay() override {
        QVAbsentCall();
        return nullptr;
    }

    // Answered in edit_calls.cpp, interface_calls.cpp and navigation_calls.cpp.
    void Clone(QVExecContext& context, QVObject* object, QVStringRef name, bool invisible) override;
    // The objects come as a pointer and a count that must agree, as in CopyObjects, DeleteObjects,
    // GroupControls and SelectObjects; DeleteText takes its ranges the same way. With a void
    // return, these commands can report failure only through the context.
    void CopyObjectsTo(QVExecContext& context, const QVObjectRef* objects, uint32_t count,
                       const QVObjectRef& target, bool cut) override;
    void CopyObjects(QVExecContext& context, const QVObjectRef* objects, uint32_t count,
                     bool cut) override;
    void CopySelection(QVExecContext& context, bool cut) override;
    void CopyText(QVExecContext& context, const QVEditTextRange& range, bool cut) override;
    void Paste(QVExecContext& context) override;
    void DeleteSelection(QVExecContext& context) override;
    void DeleteObjects(QVExecContext& context, const QVObjectRef* objects, uint32_t count) override;
    void DeleteText(QVExecContext& context, const QVEditTextRange* ranges, uint32_t count) override;
    void GroupControls(QVExecContext& context, const QVObjectRef* controls,
                       uint32_t count) override;
    void GroupSelection(QVExecContext& context) override;
    void Ungroup(QVExecContext& context, QVObject* group) override;
    void UngroupSelection(QVExecContext& context) override;
    void PlaceGroup(QVExecContext& context, QVObject* group, QVObject* card) override;
    void RemoveGroup(QVExecContext& context, const QVObjectRef& group, QVObject* card) override;
    void SetFlag(QVExecContext& context, const QVObjectRef& object, uint32_t property,
                 bool value) override;
    void SetMenuItemFlag(QVExecContext& context, const QVEditTextRange& item, uint32_t property,
                         bool value) override;
    void ReplaceInField(QVExecContext& context, QVStringRef pattern, QVStringRef replacement,
                        const QVEditTextRange& range, bool preserve_styles) override;
    void SelectEmpty(QVExecContext& context) override;
    void SelectAllText(QVExecContext& context, QVObject* object) override;
    void SelectTextChunk(QVExecContext& context, uint32_t preposition,
                         const QVEditTextRange& range) override;
    void SelectObjects(QVExecContext& context, const QVObjectRef* objects, uint32_t count) override;
    void Type(QVExecContext& context, QVStringRef text, uint16_t modifiers) override;
    void Beep(QVExecContext& context, uint32_t count) override;
    bool Undo(QVExecContext& context) override;
    void Grab(QVExecContext& context, QVObject* control) override;
    void Revert(QVExecContext& context, QVObject* object) override;
    void Save(QVExecContext& context, QVObject* stack, QVStringRef file, QVStringRef format,
              bool newest) override;
    void Compact(QVExecContext& context, QVObject* stack) override;
    void FlipImage(QVExecContext& context, QVObject* image, bool horizontal) override;
    void CropImage(QVExecContext& context, QVObject* image, const QVRectangle& rectangle) override;
    void RotateImage(QVExecContext& context, QVObject* image, int32_t angle) override;
    void PrepareImage(QVExecContext& context, QVObject* image) override;
    void PrepareImageFile(QVExecContext& context, QVStringRef path) override;
    void ResetSettings(QVExecContext& context, uint32_t what) override;
    void ImportPicture(QVExecContext& context, const QVPictureRequest& request) override;
    void ImportEPS(QVExecContext& context, QVStringRef path) override;
    // The data comes back through r_data while the return is void, so only the context can tell a
    // failed export from a good one. ExportWidget has the same shape.
    void ExportPicture(QVExecContext& context, const QVPictureRequest& request,
                       QVDataRef& r_data) override;
    void ImportStack(QVExecContext& context, QVStringRef path) override;
    void ImportWidget(QVExecContext& context, QVArrayRef array, QVObject* container) override;
    void ExportWidget(QVExecContext& context, QVObject* object, QVArrayRef& r_array) override;

    bool ResolveSpecial(QVExecContext& context, uint32_t source, uint32_t function_id,
                        QVObjectRef& r_ref) override;
    bool ResolveOwner(QVExecContext& context, const QVObjectRef& object,
                      QVObjectRef& r_ref) override;
    // This and the next few lookups take no context, so finding nothing can show only in the
    // returned pointer.
    QVObject* RecentCard(QVObject* stack) override;
    QVObject* Menubar() override;
    QVObject* CurrentMenubar() override;
    QVObject* PlayingClip(uint32_t kind, QVStringRef name) override;
    QVObject* LoadStackFromText(QVStringRef text) override;
    void MarkCard(QVExecContext& context, const QVObjectRef& card, bool mark) override;
    // The condition arrives as an unevaluated expression, not as a value, so that it can be worked
    // out separately for each card. MarkCardsByFinding likewise takes its field as an expression.
    void MarkCards(QVExecContext& context, QVExpression* condition, bool mark) override;
    void MarkCardsByFinding(QVExecContext& context, uint32_t mode, QVStringRef text,
                            QVExpression* field, bool mark) override;
    // Leaves the status as it was, so a script goes on after a search, whereas Click, Drag and
    // DoMenu below put an error into the context.
    void Find(QVExecContext&, uint32_t, QVStringRef, QVExpression*) override { QVAbsentCall(); }
    void Click(QVExecContext& context, uint32_t, QVPoint, uint16_t) override {
        QVAbsentCall();
        // The click did not take place, and with no return value the status is the only way to say
        // so. Without it a script would go on as though the click had been delivered.
        context.SetStatus(kQVExecStatusError);
    }
    void Drag(QVExecContext& context, uint32_t, QVPoint, QVPoint, uint16_t) override {
        QVAbsentCall();
        context.SetStatus(kQVExecStatusError);
    }
    void DoMenu(QVExecContext& context, QVStringRef) override {
        QVAbsentCall();
        context.SetStatus(kQVExecStatusError);
    }
    // The control is a reference and must exist, while the target is a pointer, which leaves room
    // for a call that has only a layer number to go by.
    void Relayer(QVExecContext& context, uint32_t relation, const QVObjectRef& control,
                 const QVObjectRef* target, uint32_t layer) override;
    void ResolveImage(QVExecContext& context, QVObject* object, bool by_id, uint32_t id,
                      QVStringRef name) override;
    void CreateStack(QVExecContext& context, QVObject* container, QVStringRef name,
                     bool invisible) override;
    void CreateScriptOnlyStack(QVExecContext& context, QVStringRef name) override;
    void CreateCard(QVExecContext& context, QVStringRef name, QVObject* stack) override;
    void CreateControl(QVExecContext& context, QVStringRef name, uint32_t kind, QVObject* container,
                       bool invisible) override;
    void CreateWidget(QVExecContext& context, QVStringRef name, QVNameRef kind, QVObject* container,
                      bool invisible) override;
    void CallWidgetHandler(QVExecContext& context, QVObject* widget, QVNameRef handler,
                           QVStringRef argument) override;
    bool EvalValueOfObject(QVExecContext& context, QVStringRef text, QVObject* object,
                           QVValueRef& r_value) override;
    // Both ends of the range stay unwritten on false, so they must not be used as an empty range.
    bool GetChunkFunctionRange(QVObject*, uint32_t, uint32_t&, uint32_t&) override {
        QVAbsentCall();
        return false;
    }
    // The object pointer is not followed and the string is not set; false is the whole answer.
    bool EvalSelection(QVExecContext&, uint32_t, const QVObjectRef*, QVStringRef&) override {
        QVAbsentCall();
        return false;
    }
    bool SelectedButton(QVExecContext& context, int32_t family, bool background,
                        const QVObjectRef* object, QVStringRef& r_text) override;
    bool EvalTextQuery(QVExecContext& context, uint32_t function_id, QVStringRef& r_text) override;
    uint32_t ScreenDepth() override;
    bool ChangeNativeTheme(bool native) override;
    uint32_t WaitDepth() override;
    bool ScreenRects(QVExecContext& context, bool all, bool working, bool effective,
                     QVStringRef& r_text) override;
    bool EvalTopStack(QVExecContext& context, uint32_t number, QVStringRef& r_text) override;
    void FlushEvents(QVStringRef name) override;
    // The point is both input and output: the converted coordinates replace the ones passed in. A
    // caller that still needs the original must copy it first.
    bool MapPoint(QVExecContext& context, bool to_screen, QVPoint& x_point) override;
    bool Intersects(QVObject* first, QVObject* second, uint32_t threshold) override;
    // Coordinates are 16 bits wide, from -32768 to 32767. A wider value has to be checked before
    // the call, since narrowing would turn 40000 into -25536 and test a different place. ControlAt
    // has the same limit.
    bool Within(QVObject* object, int16_t x, int16_t y) override;
    void MeasureText(QVObject* object, QVStringRef text, QVRectangle32& r_bounds) override;
    bool ControlAt(QVExecContext& context, bool screen, int16_t x, int16_t y,
                   QVStringRef& r_text) override;

    void Go(QVExecContext& context, const QVGoRequest& request) override;
    void PushCard(QVExecContext& context, bool recent, QVObject* card) override;
    void PopCard(QVExecContext& context, uint32_t preposition) override;
    bool PopCardInto(QVExecContext& context, uint32_t preposition, QVStringRef& r_long_id) override;
    void OpenStackWindow(QVExecContext& context, const QVWindowRequest& request) override;
    // The position is a pointer so that null can stand for no position given; a reference could
    // not express that. PopupWidget and SetObjectVisible pass theirs in the same way.
    void PopupButton(QVExecContext& context, QVObject* button, const QVPoint* at) override;
    void PopupWidget(QVExecContext& context, QVNameRef kind, const QVPoint* at,
                     QVArrayRef properties) override;
    void SetObjectVisible(QVExecContext& context, QVObject* object, bool visible, const QVPoint* at,
                          QVStatement* effect) override;
    void ShowScreenPart(QVExecContext& context, uint32_t which, bool visible) override;
    void ShowCards(QVExecContext& context, uint32_t which, uint32_t count) override;
    void SetLock(QVExecContext& context, uint32_t which, bool locked) override;
    // Takes the same selector as SetLock, so a host has to read the number alike in both. There is
    // no context here, so an unknown selector can't be reported as an error.
    bool IsLocked(uint32_t which) override;
    void LockScreenForEffect(QVExecContext& context, const QVRectangle* rectangle) override;
    void UnlockScreenWithEffect(QVExecContext& context, QVStatement* effect) override;
    void QueueVisualEffect(QVExecContext& context, const QVVisualEffectArgs& effect) override;
    void Move(QVExecContext& context, const QVMoveRequest& request) override;
    void StopMoving(QVExecContext& context, QVObject* object) override;
    void Focus(QVExecContext& context, QVObject* object) override;
    void StartEditing(QVExecContext& context, QVObject* group) override;
    void StopEditing(QVExecContext& context, QVObject* object) override;
    void CloseStack(QVExecContext& context, QVObject* stack) override;
    void ChooseTool(QVExecContext& context, QVStringRef name, uint32_t number) override;
};
