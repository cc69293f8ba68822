// What the script core asks of the layers above it: one host object, installed by the engine.
//
// The execution layer answers the handler calls (finding a private handler, evaluating the
// parameters, sending) and the global property table; the object model answers the rest
// (objects, messages, properties and the steps of chunk resolution). Until a host is installed
// the stand-in answers as if there were no layer above (no node, nothing handled, no property,
// no handle); a debug or sanitizer build aborts on such a call unless the layers were declared
// absent, so that a call nobody answers is not taken for "nothing there".
#pragma once

#include <cstdint>

#include "engine/script/edit_calls.h"
#include "engine/script/interface_calls.h"
#include "engine/script/navigation_calls.h"
#include "foundation/value.h"

class QVContainer;
class QVDisplay;
class QVExecContext;
class QVExpression;
class QVHandler;
class QVHandlerList;
class QVObject;
class QVObjectHandle;
class QVParameter;
class QVParentScriptUse;
class QVPrintingHost;
class QVMediaHost;
class QVVariable;
struct QVExecValue;
struct QVObjectChunk;
struct QVPropertyEntry;

// The finish bit of a direct call that the object refused before the handler ran (it reported
// why): the call fails without running the handler, and still ends through FinishDirectCall.
constexpr uint8_t kQVDirectCallRefused = 0x80;

// The editing, interface and navigation routines are grouped in their own bases, a chain
// rather than siblings: every host then has a single table of virtual members.
class QVScriptHost : public QVNavigationHost {
public:
    // ---- Handler calls (the execution layer) ----
    // The private handler of that name in the running script, or none.
    virtual QVHandler* FindHandler(QVExecContext& context, QVNameRef name, bool is_function) = 0;
    // Runs the handler, or sends the call along the object's message path; the outcome is
    // left in the context's status.
    virtual void SendMessage(QVExecContext& context, QVHandler* handler, QVParameter* parameters,
                             QVNameRef name, uint16_t line, uint16_t column, bool use_providers,
                             bool is_function) = 0;
    // Whether a loaded provider answers the name.
    [[nodiscard]] virtual bool ProviderAnswers(QVNameRef name) = 0;
    // The row of a global property, or none.
    virtual const QVPropertyEntry* LookupGlobalProperty(uint32_t property_id, bool effective,
                                                        bool indexed) = 0;
    // A function that an adjective modifies (*the long date*), by its function id and format
    // code; false when the layer has no routine for it. The outcome is left in the status.
    [[nodiscard]] virtual bool EvalModifiedFunction(QVExecContext& context, uint16_t function_id,
                                                    uint32_t code, QVExecValue& r_value) = 0;

    // ---- Objects, handlers and messages (the object model) ----
    // The object's own handle (no new reference), or none when memory runs out.
    virtual QVObjectHandle* GetHandle(QVObject* object) = 0;
    // Offers a message to the object: 1 handled, 8 passed, 10 not handled, 0 error.
    virtual uint32_t HandleMessage(QVObject* object, uint32_t kind, QVNameRef name,
                                   QVParameter* parameters, QVObject* passing) = 0;
    // Runs one of the object's handlers in a context made for it, and answers its status.
    virtual uint32_t RunHandler(QVObject* object, QVHandler* handler, QVParameter* parameters) = 0;
    // Offers a script's own handler call to the front scripts, then along the path of the
    // running object: the status of the path.
    virtual uint32_t SendHandlerCall(QVObject* object, uint32_t kind, QVNameRef name,
                                     QVParameter* parameters) = 0;
    // The handler of the object's own script that a handler call would run, when running it
    // in a context of its own is all the path would do before it (no front script, nothing
    // before or around it); none otherwise, and the call takes the path. A nonzero r_finish
    // (left alone otherwise) asks that the call end through FinishDirectCall. The object comes
    // last: the other arguments are then already where the object's own lookup takes them.
    virtual QVHandler* DirectHandler(uint32_t kind, QVNameRef name, uint8_t& r_finish,
                                     QVObject* object) = 0;
    // What the path does after the handler a call ran directly, which ended with the result:
    // the status the path leaves.
    virtual uint32_t FinishDirectCall(QVObject* object, QVHandler* handler, QVNameRef name,
                                      QVParameter* parameters, uint32_t result, uint8_t finish) = 0;
    // Whether a built-in command set answers the command, and running it there: false when
    // none ran it.
    [[nodiscard]] virtual bool CommandHookHandles(QVNameRef name) = 0;
    [[nodiscard]] virtual bool CommandHookExecute(QVNameRef name, QVParameter* parameters,
                                                  uint32_t& r_status) = 0;
    // Runs the pending deferred actions that the mask selects.
    virtual void RunDeferredActions(uint32_t mask) = 0;
    // Puts the object model's engine globals back to their defaults, releasing what they held.
    virtual void ResetGlobals() = 0;
    // The script local of a behaviour's script for the object using it, or none.
    virtual QVVariable* BehaviorVariable(QVParentScriptUse* use, uint16_t index) = 0;
    // The object's script was compiled again: the mapping gives each old script local its new
    // index (0xFFFFFFFF when it went); none when the script did not compile.
    virtual void ScriptLocalsChanged(QVObject* object, QVHandlerList* list, const uint32_t* mapping,
                                     uint16_t old_count) = 0;

    // ---- Properties ----
    // A built-in property of the object through its table (the key selects the arrayed rows);
    // false, with 348 or 361 recorded, when no row serves the request. Setting consumes the
    // value and marks the object changed once it is set.
    [[nodiscard]] virtual bool GetProperty(QVExecContext& context, QVObject* object,
                                           uint32_t part_id, uint32_t property, QVNameRef key,
                                           bool effective, QVExecValue& r_value) = 0;
    [[nodiscard]] virtual bool SetProperty(QVExecContext& context, QVObject* object,
                                           uint32_t part_id, uint32_t property, QVNameRef key,
                                           bool effective, QVExecValue& x_value) = 0;
    // Whether the object's text chunks have properties of their own; error 65 when not.
    [[nodiscard]] virtual bool TakesChunkProperties(QVObject* object) = 0;
    // A property of the marked text chunk of the object through the chunk rows of its table,
    // the line rows first when the chunk is whole lines; false, with 348 or 361 recorded, when
    // no row serves the request. Setting consumes the value and marks the object changed.
    [[nodiscard]] virtual bool GetChunkProperty(QVExecContext& context, const QVObjectChunk& chunk,
                                                bool whole_lines, uint32_t property, QVNameRef key,
                                                bool effective, QVExecValue& r_value) = 0;
    [[nodiscard]] virtual bool SetChunkProperty(QVExecContext& context, const QVObjectChunk& chunk,
                                                bool whole_lines, uint32_t property, QVNameRef key,
                                                bool effective, QVExecValue& x_value) = 0;
    // A custom property of a set of the object, after its getProp or setProp handlers; setting
    // consumes the value.
    [[nodiscard]] virtual bool GetCustomProperty(QVExecContext& context, QVObject* object,
                                                 QVNameRef set, QVNameRef property,
                                                 QVProperListRef key_path,
                                                 QVExecValue& r_value) = 0;
    [[nodiscard]] virtual bool SetCustomProperty(QVExecContext& context, QVObject* object,
                                                 QVNameRef set, QVNameRef property,
                                                 QVProperListRef key_path,
                                                 QVExecValue& x_value) = 0;
    // The name of the object's current custom property set (not retained).
    virtual QVNameRef GetCustomPropertySetName(QVObject* object) = 0;

    // ---- Chunk resolution ----
    // The object's kind (41 stack, 46 card, 48 group, 50 button ...) and id.
    virtual uint32_t GetKind(QVObject* object) = 0;
    virtual uint32_t GetId(QVObject* object) = 0;
    // The object's live owner, or none.
    virtual QVObject* GetOwner(QVObject* object) = 0;
    // The message target and the card meant; false when there is none.
    [[nodiscard]] virtual bool GetTarget(QVObject*& r_object, uint32_t& r_part_id) = 0;
    // The default stack, or none.
    virtual QVObject* GetDefaultStack() = 0;
    // The stack that holds the object (a stack is its own), or none.
    virtual QVObject* GetStack(QVObject* object) = 0;
    // A control of a card (in the layer: 0 both, 45 background, 46 card) or of a group, by
    // chunk type (ordinals 11 to 25, 27 id, 28 number or name) and text; none when absent.
    virtual QVObject* FindChild(QVObject* container, uint32_t kind, uint32_t layer, uint32_t type,
                                QVStringRef text) = 0;
    // The controls of the kind on a card (in the layer) or inside a group (not the group).
    virtual uint32_t CountChildren(QVObject* container, uint32_t kind, uint32_t layer) = 0;
    // A control inside the group by chunk type and text, or none.
    virtual QVObject* FindGroupChild(QVObject* group, uint32_t kind, uint32_t type,
                                     QVStringRef text) = 0;
    // The card the stack shows, or none; the stack's card of that id, or none.
    virtual QVObject* GetCurrentCard(QVObject* stack) = 0;
    virtual QVObject* FindCardById(QVObject* stack, uint32_t id) = 0;
    // A card by chunk type (10 to 25, 27 id, 28 number or name) and text, among the marked
    // cards only or the cards showing the background when asked.
    virtual QVObject* FindCard(QVObject* stack, uint32_t type, QVStringRef text, bool marked,
                               QVObject* background) = 0;
    // A background group of the stack by chunk type and text, or none.
    virtual QVObject* FindBackground(QVObject* stack, uint32_t type, QVStringRef text) = 0;
    // An audio (43) or video (44) clip by chunk type and text, or none.
    virtual QVObject* FindClip(QVObject* stack, uint32_t kind, uint32_t type, QVStringRef text) = 0;
    // A control of the stack by kind (49 any control) and id, or none; with inside groups the
    // children of groups are searched too.
    virtual QVObject* FindControlById(QVObject* stack, uint32_t kind, uint32_t id,
                                      bool inside_groups) = 0;
    // The stack of that id found from the stack (its family, then the open stacks; from the
    // open stacks alone for none); the stack of its family whose alternate id it is.
    virtual QVObject* FindStackById(QVObject* stack, uint32_t id) = 0;
    virtual QVObject* FindSubstackById(QVObject* stack, uint32_t id) = 0;
    // The stack of that name found from the stack (its family, the open stacks, the disk); the
    // stack itself or a substack of its family by name or number.
    virtual QVObject* FindStackByName(QVObject* stack, QVNameRef name) = 0;
    virtual QVObject* FindSubstack(QVObject* stack, QVStringRef name) = 0;
    // The stack's substacks, clips, cards (marked only, or showing the background, when asked)
    // or groups, else the controls of the kind on its current card in the layer.
    virtual uint32_t CountObjects(QVObject* stack, uint32_t kind, uint32_t layer, bool marked,
                                  QVObject* background) = 0;
    // The stack's file name (a new reference), false when it has none.
    [[nodiscard]] virtual bool CopyFileName(QVObject* stack, QVStringRef& r_name) = 0;
    // Whether scripts of the stack's objects may be read and set (a locked protected stack
    // refuses; anything but a stack does not).
    [[nodiscard]] virtual bool IsUnlocked(QVObject* stack) = 0;
    [[nodiscard]] virtual bool IsEditingBackground(QVObject* stack) = 0;
    // Sorts the stack's cards by the key (12 ascending, 13 descending); false without a key or
    // when the sort could not be made.
    [[nodiscard]] virtual bool SortCards(QVObject* stack, QVExecContext& context,
                                         uint32_t direction, uint32_t type, QVExpression* key,
                                         bool marked_only) = 0;
    // Sorts a field's text on the card (0: the one shown) by the chunk kind; lines and
    // paragraphs keep their styles. False when the field could not be sorted.
    [[nodiscard]] virtual bool SortField(QVObject* field, uint32_t part_id, QVExecContext& context,
                                         uint32_t chunk_kind, uint32_t direction, uint32_t type,
                                         QVExpression* key) = 0;
    // The code units [start, end) of lines first to last (from 1, first <= last) of a field's
    // text on the card (0: the one shown), its lines ended by line feeds, without making the
    // text; false when the first line lies past its end or the object is no field.
    [[nodiscard]] virtual bool FindFieldLines(QVObject* field, uint32_t part_id, uint32_t first,
                                              uint32_t last, uint32_t& r_start,
                                              uint32_t& r_end) = 0;
    // Replaces [start, end) of a field's text on the card (0: the one shown), code units of its
    // text (a start of the largest integer: its end), keeping the styles around the range.
    [[nodiscard]] virtual bool ReplaceFieldText(QVObject* field, uint32_t part_id, int32_t start,
                                                int32_t end, QVStringRef text,
                                                uint32_t delete_mode) = 0;
    // Applies the stack's tool cursor anew (none: the stack under the mouse, else the default
    // stack), after forgetting a built-in cursor it shows when the display is making them again.
    virtual void ResetCursor(QVObject* stack, bool forget_built_in) = 0;

    // ---- The debugger ----
    // Sends the message to the object as a script's send does: 1 handled, 8 passed, 10 not
    // handled, 0 error.
    virtual uint32_t SendDebuggerMessage(QVObject* object, QVNameRef message,
                                         QVParameter* parameters) = 0;
    // Sets the per-execution globals aside and resets them; none when memory runs out. Putting
    // what was set aside back frees it.
    virtual void* SaveExecutionGlobals() = 0;
    virtual void RestoreExecutionGlobals(void* saved) = 0;
    virtual void ResetExecutionGlobals() = 0;
    // One turn of the debugger's modal wait, dispatching events: true when no more waiting can
    // happen (the engine quits, or there is nothing to wait on).
    [[nodiscard]] virtual bool WaitForDebugger(double seconds) = 0;
    virtual void BreakModalLoops() = 0;
    virtual void SuspendDeletionPools() = 0;
    virtual void ResumeDeletionPools() = 0;
    [[nodiscard]] virtual bool CopyLongId(QVObject* object, QVStringRef& r_id) = 0;
    // The object whose script the behaviour use runs, or none.
    virtual QVObject* BehaviorObject(QVParentScriptUse* use) = 0;
    // Whether a failing statement may go to the debugger now: no "try" runs and error dialogs
    // are not locked.
    [[nodiscard]] virtual bool ErrorsAllowed() = 0;
    // Locks or unlocks messages; answers the old state.
    [[nodiscard]] virtual bool SetMessagesLocked(bool locked) = 0;
    // Shows the text in the message box.
    virtual void ShowMessageBox(QVStringRef text) = 0;

    // ---- Waiting, timed messages and the scripts of the message path (the message commands) ----
    // The display's wait; true when the engine is quitting (or, without a display, aborting).
    [[nodiscard]] virtual bool Wait(double seconds, bool dispatch, bool any_event) = 0;
    // Whether the abort key was pressed (the display's poll; without one, the abort flag).
    [[nodiscard]] virtual bool AbortKeyPressed() = 0;
    // Queues the message with its values (a proper list, taken as it is), due at the time;
    // false when 65535 messages are pending or memory runs out. The new id goes into the
    // result.
    [[nodiscard]] virtual bool AddTimedMessage(QVObject* object, QVNameRef name, double fire_time,
                                               QVProperListRef values) = 0;
    virtual void CancelMessage(uint32_t id) = 0;
    // "id,time,message,long id" lines of the pending script messages.
    [[nodiscard]] virtual bool ListPendingMessages(QVExecContext& context, QVStringRef& r_list) = 0;
    // Runs the text as statements in the object's context, the parameters (none for none) the
    // handler's; the status.
    virtual uint32_t DoScript(QVObject* object, QVStringRef text, QVParameter* parameters) = 0;
    // Compiles the object's script; false when it does not compile.
    [[nodiscard]] virtual bool CompileScript(QVObject* object) = 0;
    // Front (or back) scripts; insert raises nothing of its own.
    [[nodiscard]] virtual bool InsertScript(QVObject* object, bool front) = 0;
    virtual void RemoveScript(QVObject* object, bool front) = 0;
    virtual void RemoveAllScripts(bool front) = 0;
    [[nodiscard]] virtual bool ListScripts(bool front, QVStringRef& r_list) = 0;
    // Library stacks: start sends "libraryStack" (false when that failed), stop "releaseStack"
    // whether the stack was in use or not.
    [[nodiscard]] virtual bool StartUsing(QVObject* stack) = 0;
    virtual void StopUsing(QVObject* stack) = 0;
    [[nodiscard]] virtual bool ListLibraries(QVStringRef& r_list) = 0;
    // A stack named by the text, relative to the default stack; none when there is none.
    virtual QVObject* FindStackByText(QVStringRef name) = 0;
    // The send command: the text's message to the target (none: the running object), which
    // becomes the target when asked; the outcome is left in the status.
    virtual void SendText(QVExecContext& context, QVStringRef text, QVObject* target,
                          bool retarget) = 0;
    // The dispatch command: the message to the target's front scripts and path; the status.
    virtual uint32_t Dispatch(QVExecContext& context, uint32_t kind, QVNameRef name,
                              QVObject* target, uint32_t part_id, QVParameter* parameters) = 0;

    // ---- Builder extensions ----
    // Loads an extension from the file at the path, or from the data, its resources in the
    // folder (none for none); what fails goes into the result.
    virtual void LoadExtension(QVExecContext& context, QVValueRef source, bool from_data,
                               QVStringRef resource_path) = 0;
    virtual void UnloadExtension(QVExecContext& context, QVStringRef name) = 0;
    // The loaded extensions' names, newest first, one a line.
    [[nodiscard]] virtual bool ListLoadedExtensions(QVExecContext& context,
                                                    QVStringRef& r_list) = 0;
    // The resource folder of the builder module whose code is running; false when none runs or
    // it was loaded without one.
    [[nodiscard]] virtual bool GetRunningModuleResourceFolder(QVStringRef& r_folder) = 0;

    // ---- Dialogs ----
    // Opens the stack modal, or as a sheet on the parent, and waits until it closes; false when
    // it does not open.
    [[nodiscard]] virtual bool RunModal(QVObject* stack, QVObject* parent, bool as_sheet) = 0;
    // The engine's display, whose own dialogs the choosers may use; none without one.
    virtual QVDisplay* GetDisplay() = 0;

protected:
    ~QVScriptHost() = default;
};

// The engine's links to the layers above the script core.
struct QVScriptLinks {
    // Never none: the stand-in until the engine installs its host.
    QVScriptHost* host;
    // The engine's deferred-action word (redraws, queued deletions); 0 while nothing is pending.
    const uint32_t* pending_actions;
    // Whoever runs the script core alone said so: the stand-in answers without complaint.
    bool absent;
    // The printing layer's answers; none until it registers (printing_host.h).
    QVPrintingHost* printing = nullptr;
    // The media layer's answers; none until it registers (media_host.h).
    QVMediaHost* media = nullptr;
};

extern QVScriptLinks gQVScriptLinks;

inline QVScriptHost& QVHost() {
    return *gQVScriptLinks.host;
}

// The engine's host and its deferred-action word; the layers then count as present.
void QVScriptHostInstall(QVScriptHost* host, const uint32_t* pending_actions);
// Puts another host in place (a test's fake), answering the one it replaces.
QVScriptHost* QVScriptHostSwap(QVScriptHost* host);
// Puts the stand-in back, as before any layer registered.
void QVScriptHostReset();
// The script core runs without the layers above it (tests of the core, tokenize): calls answer
// as if there were nothing there.
void QVScriptHostDeclareAbsent();

// After a statement: runs every deferred action when any is pending.
inline void QVEngineRunPendingActions() {
    if (*gQVScriptLinks.pending_actions != 0) QVHost().RunDeferredActions(~0u);
}
