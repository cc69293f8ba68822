// The object model's script host: what the script core asks of objects, messages, properties
// and the steps of chunk resolution. The engine owns one and installs it when it registers the
// layers.
#pragma once

#include "engine/exec/exec_host.h"

// The set of virtual calls through which the script core reaches the object model without knowing
// its classes. The class declares no data of its own: answers come from the objects passed in and
// from state kept elsewhere. Parameters named r_ are filled for the caller, and x_ marks values
// the caller passes in to be stored. Many calls answer false, null or zero when the object is of
// the wrong kind, so a plain failure and a wrong object often look alike to the caller.
class QVModelScriptHost : public QVExecScriptHost {
public:
    QVObjectHandle* GetHandle(QVObject* object) override;
    uint32_t HandleMessage(QVObject* object, uint32_t kind, QVNameRef name, QVParameter* parameters,
                           QVObject* passing) override;
    uint32_t RunHandler(QVObject* object, QVHandler* handler, QVParameter* parameters) override;
    // Offers the message to the front scripts before the object, unlike HandleMessage. The object
    // is not asked when their status ends the message.
    uint32_t SendHandlerCall(QVObject* object, uint32_t kind, QVNameRef name,
                             QVParameter* parameters) override;
    // Null means that the call has to take the message path. That is the answer whenever the front
    // script list exists, even if its scripts were removed.
    QVHandler* DirectHandler(uint32_t kind, QVNameRef name, uint8_t& r_finish,
                             QVObject* object) override;
    // Call it once the handler has run, with the handler's result and finish byte.
    uint32_t FinishDirectCall(QVObject* object, QVHandler* handler, QVNameRef name,
                              QVParameter* parameters, uint32_t result, uint8_t finish) override;
    [[nodiscard]] bool CommandHookHandles(QVNameRef name) override;
    // The status of the command is in r_status; the bool is a separate answer and does not stand
    // for the status.
    [[nodiscard]] bool CommandHookExecute(QVNameRef name, QVParameter* parameters,
                                          uint32_t& r_status) override;
    void RunDeferredActions(uint32_t mask) override;
    void ResetGlobals() override;
    QVVariable* BehaviorVariable(QVParentScriptUse* use, uint16_t index) override;
    // A null mapping clears the users' variables, and old_count is then ignored. Objects that are
    // not behavior scripts are left alone.
    void ScriptLocalsChanged(QVObject* object, QVHandlerList* list, const uint32_t* mapping,
                             uint16_t old_count) override;

    // The key goes to the object just as it came; only the chunk calls turn an empty key into
    // null.
    [[nodiscard]] bool GetProperty(QVExecContext& context, QVObject* object, uint32_t part_id,
                                   uint32_t property, QVNameRef key, bool effective,
                                   QVExecValue& r_value) override;
    // Signals the change itself after a successful write, so a caller need not do it again.
    [[nodiscard]] bool SetProperty(QVExecContext& context, QVObject* object, uint32_t part_id,
                                   uint32_t property, QVNameRef key, bool effective,
                                   QVExecValue& x_value) override;
    // Buttons' lines take their rows; fields' text chunks do not yet.
    [[nodiscard]] bool TakesChunkProperties(QVObject* object) override;
    // The value is set to empty before the search, and so is defined after a failure too. The
    // whole_lines flag sets which kind of row is tried first; the other kind still serves when
    // that one is missing.
    [[nodiscard]] bool GetChunkProperty(QVExecContext& context, const QVObjectChunk& chunk,
                                        bool whole_lines, uint32_t property, QVNameRef key,
                                        bool effective, QVExecValue& r_value) override;
    // The value is given up whatever the result: it is released when no row can store it and
    // handed to the store otherwise.
    [[nodiscard]] bool SetChunkProperty(QVExecContext& context, const QVObjectChunk& chunk,
                                        bool whole_lines, uint32_t property, QVNameRef key,
                                        bool effective, QVExecValue& x_value) override;
    [[nodiscard]] bool GetCustomProperty(QVExecContext& context, QVObject* object, QVNameRef set,
                                         QVNameRef property, QVProperListRef key_path,
                                         QVExecValue& r_value) override;
    // A successful write is signalled as kQVPropertyCustom, whichever property was written.
    [[nodiscard]] bool SetCustomProperty(QVExecContext& context, QVObject* object, QVNameRef set,
                                         QVNameRef property, QVProperListRef key_path,
                                         QVExecValue& x_value) override;
    QVNameRef GetCustomPropertySetName(QVObject* object) override;

    uint32_t GetKind(QVObject* object) override;
    uint32_t GetId(QVObject* object) override;
    QVObject* GetOwner(QVObject* object) override;
    [[nodiscard]] bool GetTarget(QVObject*& r_object, uint32_t& r_part_id) override;
    QVObject* GetDefaultStack() override;
    // Borrowed pointer, or null when the object has no stack handle. A caller that keeps it longer
    // needs a handle of its own.
    QVObject* GetStack(QVObject* object) override;
    // Takes cards and groups; the layer matters only for a card.
    QVObject* FindChild(QVObject* container, uint32_t kind, uint32_t layer, uint32_t type,
                        QVStringRef text) override;
    // A group is not counted among its own children, and containers other than cards and groups
    // give 0.
    uint32_t CountChildren(QVObject* container, uint32_t kind, uint32_t layer) override;
    // Takes groups alone, where FindChild also accepts a card.
    QVObject* FindGroupChild(QVObject* group, uint32_t kind, uint32_t type,
                             QVStringRef text) override;
    QVObject* GetCurrentCard(QVObject* stack) override;
    QVObject* FindCardById(QVObject* stack, uint32_t id) override;
    QVObject* FindCard(QVObject* stack, uint32_t type, QVStringRef text, bool marked,
                       QVObject* background) override;
    QVObject* FindBackground(QVObject* stack, uint32_t type, QVStringRef text) override;
    QVObject* FindClip(QVObject* stack, uint32_t kind, uint32_t type, QVStringRef text) override;
    QVObject* FindControlById(QVObject* stack, uint32_t kind, uint32_t id,
                              bool inside_groups) override;
    QVObject* FindStackById(QVObject* stack, uint32_t id) override;
    QVObject* FindSubstackById(QVObject* stack, uint32_t id) override;
    QVObject* FindStackByName(QVObject* stack, QVNameRef name) override;
    QVObject* FindSubstack(QVObject* stack, QVStringRef name) override;
    // Zero stands both for a stack without matches and for an object that is no stack.
    uint32_t CountObjects(QVObject* stack, uint32_t kind, uint32_t layer, bool marked,
                          QVObject* background) override;
    [[nodiscard]] bool CopyFileName(QVObject* stack, QVStringRef& r_name) override;
    // True also for an object that is no stack, so true does not show that there is a stack to
    // change.
    bool IsUnlocked(QVObject* stack) override;
    bool IsEditingBackground(QVObject* stack) override;
    // False for an object that is no stack, in which case the key expression is not evaluated.
    [[nodiscard]] bool SortCards(QVObject* stack, QVExecContext& context, uint32_t direction,
                                 uint32_t type, QVExpression* key, bool marked_only) override;
    [[nodiscard]] bool SortField(QVObject* field, uint32_t part_id, QVExecContext& context,
                                 uint32_t chunk_kind, uint32_t direction, uint32_t type,
                                 QVExpression* key) override;
    // The two positions may be read only after true; an object that is no field leaves them
    // unwritten.
    [[nodiscard]] bool FindFieldLines(QVObject* field, uint32_t part_id, uint32_t first,
                                      uint32_t last, uint32_t& r_start, uint32_t& r_end) override;
    [[nodiscard]] bool ReplaceFieldText(QVObject* field, uint32_t part_id, int32_t start,
                                        int32_t end, QVStringRef text,
                                        uint32_t delete_mode) override;
    void ResetCursor(QVObject* stack, bool forget_built_in) override;

    // The debugger's part (debugger_calls.cpp).
    uint32_t SendDebuggerMessage(QVObject* object, QVNameRef message,
                                 QVParameter* parameters) override;
    // The state comes back as an untyped pointer, and RestoreExecutionGlobals is the only call of
    // this class that accepts one.
    void* SaveExecutionGlobals() override;
    void RestoreExecutionGlobals(void* saved) override;
    void ResetExecutionGlobals() override;
    [[nodiscard]] bool WaitForDebugger(double seconds) override;
    void BreakModalLoops() override;
    void SuspendDeletionPools() override;
    void ResumeDeletionPools() override;
    [[nodiscard]] bool CopyLongId(QVObject* object, QVStringRef& r_id) override;
    // Takes the same use as BehaviorVariable but answers with an object instead of a variable.
    QVObject* BehaviorObject(QVParentScriptUse* use) override;
    [[nodiscard]] bool ErrorsAllowed() override;
    [[nodiscard]] bool SetMessagesLocked(bool locked) override;
    void ShowMessageBox(QVStringRef text) override;

    // Waiting, timed messages and the message path's scripts (message_calls.cpp), the send
    // and dispatch commands (message_send.cpp).
    [[nodiscard]] bool Wait(double seconds, bool dispatch, bool any_event) override;
    [[nodiscard]] bool AbortKeyPressed() override;
    // Reports success only. The id that CancelMessage takes is not returned from here.
    [[nodiscard]] bool AddTimedMessage(QVObject* object, QVNameRef name, double fire_time,
                                       QVProperListRef values) override;
    void CancelMessage(uint32_t id) override;
    [[nodiscard]] bool ListPendingMessages(QVExecContext& context, QVStringRef& r_list) override;
    uint32_t DoScript(QVObject* object, QVStringRef text, QVParameter* parameters) override;
    [[nodiscard]] bool CompileScript(QVObject* object) override;
    // The front flag chooses between two sets of scripts. RemoveScript, RemoveAllScripts and
    // ListScripts take the same flag, so a script has to be removed with the value it was inserted
    // with.
    [[nodiscard]] bool InsertScript(QVObject* object, bool front) override;
    void RemoveScript(QVObject* object, bool front) override;
    void RemoveAllScripts(bool front) override;
    [[nodiscard]] bool ListScripts(bool front, QVStringRef& r_list) override;
    [[nodiscard]] bool StartUsing(QVObject* stack) override;
    void StopUsing(QVObject* stack) override;
    [[nodiscard]] bool ListLibraries(QVStringRef& r_list) override;
    QVObject* FindStackByText(QVStringRef name) override;
    // Returns nothing, so a failure can reach the caller only through the context; Dispatch
    // returns a status besides.
    void SendText(QVExecContext& context, QVStringRef text, QVObject* target,
                  bool retarget) override;
    uint32_t Dispatch(QVExecContext& context, uint32_t kind, QVNameRef name, QVObject* target,
                      uint32_t part_id, QVParameter* parameters) override;
    QVDisplay* GetDisplay() override;
    // Answered in extension_calls.cpp.
    void LoadExtension(QVExecContext& context, QVValueRef source, bool from_data,
                       QVStringRef resource_path) override;
    void UnloadExtension(QVExecContext& context, QVStringRef name) override;
    [[nodiscard]] bool ListLoadedExtensions(QVExecContext& context, QVStringRef& r_list) override;
    // Takes no context, unlike its neighbours, so false is all that tells the caller of a failure.
    [[nodiscard]] bool GetRunningModuleResourceFolder(QVStringRef& r_folder) override;
};
