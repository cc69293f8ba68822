// What a message meets besides its target's owners: the front scripts (before the target), the
// library stacks and back scripts (at the end of the path), and the command hooks that answer
// commands no script handles; with the statuses every stage of the path combines and the
// engine state the path reads.
#pragma once

#include <cstdint>

#include "engine/objects/ring_list.h"
#include "engine/script/exec_context.h"
#include "foundation/value.h"

class QVExternalRegistry;
class QVObject;
class QVObjectHandle;
class QVParameter;

// Execution errors of the path.
enum : uint32_t {
    kQVExecErrorScriptDoesNotCompile = 265,
    kQVExecErrorHandlerFailedInObject = 353,
    kQVExecErrorHandlerFailedWithOrigin = 728,
};

// The message travels on after these statuses.
inline bool QVMessageStatusTravelsOn(uint32_t status) {
    return status == kQVExecStatusPass || status == kQVExecStatusNotHandled;
}

// The status after a later stage answered: a pass followed by "not handled" stays a pass.
inline uint32_t QVMessageStatusFollow(uint32_t earlier, uint32_t later) {
    return earlier == kQVExecStatusPass && later == kQVExecStatusNotHandled ? kQVExecStatusPass
                                                                            : later;
}

// The tally of a stage that offers a message to several objects in turn, each alone (the front
// scripts, the library stacks, the back scripts): a pass is remembered and the offer goes on;
// any other answer but "not handled" ends it.
struct QVMessagePassTally {
    bool passed = false;

    // True when the answer ends the stage as it is.
    bool Ends(uint32_t answer) {
        if (answer == kQVExecStatusPass) passed = true;
        return !QVMessageStatusTravelsOn(answer);
    }
    // The stage's status when nothing ended it.
    uint32_t Running() const {
        return passed ? uint32_t(kQVExecStatusPass) : uint32_t(kQVExecStatusNotHandled);
    }
};

// One inserted script: the object through its handle, so a walk never meets a freed object.
class QVMessagePathEntry : public QVRingListNode {
public:
    explicit QVMessagePathEntry(QVObject* object);
    ~QVMessagePathEntry() override;

    // The object while the entry is live and the object exists, else none.
    QVObject* GetLiveObject() const;

    QVObjectHandle* handle = nullptr;
    uint8_t removed = 0;
};

// A table of operations a built-in command set registers (kind 0).
struct QVCommandHookCalls {
    bool (*handles)(QVNameRef name);
    // True when the set ran the command; its status then goes into r_status.
    bool (*execute)(QVNameRef name, QVParameter* parameters, uint32_t& r_status);
};

extern "C" {

// ---- Engine state of the path ----

// The quit command's flag: while set nothing is delivered.
extern bool gQVAbortAll;
// The object that set lockErrorDialogs; it receives "errorDialog" while it exists.
extern QVObjectHandle* gQVErrorDialogObject;
// The current card of the last opened stack with dynamicPaths, and whether the message being
// delivered takes its path.
extern QVObjectHandle* gQVDynamicPathCard;
extern bool gQVDynamicPathActive;
// messageMessages: "messageHandled" and "messageNotHandled" are sent.
extern bool gQVMessageMessages;
// Set while "do" text or an expression of EvalScript runs.
extern bool gQVLockErrorDialogs;

// ---- Front and back scripts ----

extern QVMessagePathEntry* gQVFrontScripts;
extern QVMessagePathEntry* gQVBackScripts;

// Inserts the object's script at the head of the front or back list, marking its old live entry
// removed; execution error 265 (false) when the script does not compile, false when memory runs
// out.
[[nodiscard]] bool QVMessagePathInsertScript(QVObject* object, bool front);
// Marks the object's first live entry of the list removed.
void QVMessagePathRemoveScript(QVObject* object, bool front);
void QVMessagePathRemoveAll(bool front);
// Marks the object's live entries of both lists removed (its deletion).
void QVMessagePathForgetObject(QVObject* object);
// The long ids of the live entries, one a line.
[[nodiscard]] bool QVMessagePathListScripts(bool front, QVStringRef& r_list);
// Offers the message to each front script alone: the first status that is neither a pass nor
// "not handled" ends the offer; 8 once any passed, else 10.
uint32_t QVMessageSendToFrontScripts(uint32_t kind, QVNameRef name, QVParameter* parameters);
// Offers the message to each live back script alone, by the tally's rule.
uint32_t QVMessageSendToBackScripts(uint32_t kind, QVNameRef name, QVParameter* parameters,
                                    QVMessagePassTally& x_tally);
// Frees the removed entries (and those whose object is gone) of both lists.
void QVMessagePurgeRemovedScripts(void);

// ---- Library stacks ----

// Moves the stack to the end of the library stacks and sends it "libraryStack"; false when that
// send failed or memory ran out.
[[nodiscard]] bool QVLibraryStacksStart(QVObject* stack);
// Takes the stack out and sends it "releaseStack"; nothing when it is not a library stack.
void QVLibraryStacksStop(QVObject* stack);
// Takes the stack out without a message (its deletion).
void QVLibraryStacksRemove(QVObject* stack);
// The short names (or the name form given), the one started last first, one a line.
[[nodiscard]] bool QVLibraryStacksList(QVStringRef& r_list);
[[nodiscard]] bool QVLibraryStacksListInForm(uint32_t form, QVStringRef& r_list);
// Offers the message to each library stack alone, the one started last first.
uint32_t QVLibraryStacksSend(uint32_t kind, QVNameRef name, QVParameter* parameters,
                             QVMessagePassTally& x_tally);
uint32_t QVLibraryStacksCount(void);
// The library stack at the index in the order messages reach them (the one started last first),
// or none when it is gone.
QVObject* QVLibraryStacksGet(uint32_t index);

// ---- Command hooks ----

[[nodiscard]] bool QVEngineRegisterHook(int32_t kind, const QVCommandHookCalls* calls);
bool QVEngineHookHasHandler(QVNameRef name);
[[nodiscard]] bool QVEngineHookHandle(QVNameRef name, QVParameter* parameters, uint32_t& r_status);

// ---- The end of the path ----

// What the dispatcher offers a message that no object handled: the library stacks, the back
// scripts, the engine's externals (none for no registry) and the builder extensions, then
// "messageNotHandled" to the target while messageMessages is set. A pass by a library stack or
// back script makes the answer 8 whatever follows; an external's pass is not remembered. The
// error object of a recursion that went too deep is the one given (the first main stack).
uint32_t QVMessageSendAtPathEnd(QVExternalRegistry* externals, uint32_t kind, QVNameRef name,
                                QVParameter* parameters, QVObject* error_object);

// Forgets the lists, the library stacks and the hooks (engine close); the path state goes back
// to its defaults.
void QVMessagePathReset(void);

}  // extern "C"
