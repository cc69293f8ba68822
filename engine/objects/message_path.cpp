// Front and back scripts, library stacks and command hooks.
#include "engine/objects/message_path.h"

#include <new>

#include "engine/objects/globals.h"
#include "engine/objects/object.h"
#include "engine/script/error_list.h"
#include "engine/script/handler.h"
#include "engine/script/object_handle.h"
#include "engine/script/static_names.h"
#include "engine/vm/extensions.h"
#include "engine/vm/externals.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "foundation/string.h"

extern "C" {
// Carries a message past the scripts that lie outside its target's owners. Front and back scripts
// sit in ring lists, library stacks in an array with the newest last, and command hooks in a
// linked list. Removing a script only marks its entry, so a walk in progress can go on;
// QVMessagePurgeRemovedScripts frees marked entries later. QVMessageSendAtPathEnd runs the closing
// stages in order, with one tally remembering whether a library or back script passed.
bool gQVAbortAll = false;
QVObjectHandle* gQVErrorDialogObject = nullptr;
QVObjectHandle* gQVDynamicPathCard = nullptr;
bool gQVDynamicPathActive = false;
bool gQVMessageMessages = false;
bool gQVLockErrorDialogs = false;

QVMessagePathEntry* gQVFrontScripts = nullptr;
QVMessagePathEntry* gQVBackScripts = nullptr;
}

namespace {

QVObjectHandle** s_libraries = nullptr;
uint16_t s_library_count = 0;
uint16_t s_library_capacity = 0;

// The list owns the node but not the calls table, which is kept by pointer and has to stay valid
// until QVMessagePathReset drops the hook.
struct CommandHook {
    CommandHook* next;
    int32_t kind;
    const QVCommandHookCalls* calls;
};
CommandHook* s_hooks = nullptr;

QVMessagePathEntry*& ListOf(bool front) {
    return front ? gQVFrontScripts : gQVBackScripts;
}

// The number of entries, so that a walk visits each entry that was there when it began once
// even when a handler inserts scripts meanwhile (insertions go before the head).
uint32_t CountEntries(QVMessagePathEntry* head) {
    if (head == nullptr) return 0;
    uint32_t count = 0;
    QVRingListNode* node = head;
    do {
        ++count;
        node = node->next;
    } while (node != head);
    return count;
}

// The count is fixed at the start and the next node is read before the visit. With A and B listed
// and A's handler inserting C, the walk still visits A and B, and C waits for the next walk. A
// visit that frees its entry must return false, as in PurgeList.
template <typename Visit>
void ForEachEntry(QVMessagePathEntry* head, Visit visit) {
    uint32_t count = CountEntries(head);
    QVRingListNode* node = head;
    for (uint32_t i = 0; i < count; ++i) {
        QVRingListNode* next = node->next;
        if (!visit(*static_cast<QVMessagePathEntry*>(node))) return;
        node = next;
    }
}

QVMessagePathEntry* FindLiveEntry(QVMessagePathEntry* head, QVObject* object) {
    QVMessagePathEntry* found = nullptr;
    ForEachEntry(head, [&](QVMessagePathEntry& entry) {
        if (entry.GetLiveObject() != object) return true;
        found = &entry;
        return false;
    });
    return found;
}

// A null object marks the whole list. Nothing is freed, because the caller may be a handler that a
// walk of this same list is running.
void MarkAllRemoved(QVMessagePathEntry* head, QVObject* object) {
    ++gQVScriptGeneration;
    ForEachEntry(head, [&](QVMessagePathEntry& entry) {
        if (object == nullptr || entry.GetLiveObject() == object) entry.removed = 1;
        return true;
    });
}

// Offers the message to each live entry alone, the dynamic path in force for the call while the
// dynamic-path card exists.
uint32_t SendToEntries(QVMessagePathEntry* head, uint32_t kind, QVNameRef name,
                       QVParameter* parameters, QVMessagePassTally& x_tally) {
    uint32_t answer = x_tally.Running();
    ForEachEntry(head, [&](QVMessagePathEntry& entry) {
        QVObject* object = entry.GetLiveObject();
        if (object == nullptr) return true;
        // Saved and restored around each call, so the flag holds for this delivery only and the
        // caller's value comes back afterwards.
        bool saved = gQVDynamicPathActive;
        gQVDynamicPathActive = gQVDynamicPathCard != nullptr && gQVDynamicPathCard->IsValid();
        uint32_t status = object->HandleMessage(kind, name, parameters, nullptr);
        gQVDynamicPathActive = saved;
        // The answers not handled, pass, not handled give a pass (8) for the whole walk; a normal
        // status from the second entry would end the walk there and be returned as it is.
        if (x_tally.Ends(status)) {
            answer = status;
            return false;
        }
        answer = x_tally.Running();
        return true;
    });
    return answer;
}

// Must not run while a walk of the same list is under way, since it frees nodes that the walk may
// still hold.
void PurgeList(QVMessagePathEntry*& x_head) {
    ++gQVScriptGeneration;
    for (bool again = true; again && x_head != nullptr;) {
        again = false;
        ForEachEntry(x_head, [&](QVMessagePathEntry& entry) {
            if (entry.removed == 0 && entry.GetLiveObject() != nullptr) return true;
            // Each deletion ends the walk and a new one starts from the head: in a ring of one
            // entry the saved next node is the freed one, and the head itself may have changed.
            // The loop stops after a walk that frees nothing, or once the list is empty.
            delete QVRingListRemove(&entry, x_head);
            again = true;
            return false;
        });
    }
}

int32_t FindLibrary(QVObject* stack) {
    for (uint16_t i = 0; i < s_library_count; ++i)
        if (s_libraries[i]->Get() == stack) return i;
    return -1;
}

// Shifts the later handles down one slot, because their order decides who is offered a message
// first. Taking slot 1 out of A, B, C leaves A, C.
void RemoveLibraryAt(uint16_t index) {
    ++gQVScriptGeneration;
    s_libraries[index]->Release();
    for (uint16_t i = index; i + 1 < s_library_count; ++i)
        s_libraries[i] = s_libraries[i + 1];
    --s_library_count;
}

// Lines of a name form of each object the visit yields.
template <typename Each>
bool ListNames(uint32_t form, Each each, QVStringRef& r_list) {
    // The line break goes before every line but the first, so none ends the list and a walk
    // without objects gives an empty string. After a failure ok keeps the remaining names from
    // being appended, and r_list is not written.
    QVAutoStringRef list;
    if (!QVStringCreateMutable(0, list.Out())) return false;
    bool ok = true;
    bool first = true;
    each([&](QVObject* object) {
        QVAutoStringRef text;
        ok = ok && object->FormatNameOrId(form, text.Out()) &&
             (first || QVStringAppendChar(list, u'\n')) && QVStringAppend(list, text);
        first = false;
    });
    return ok && list.HandTo(QVStringCopyAndRelease, r_list);
}

}  // namespace

QVMessagePathEntry::QVMessagePathEntry(QVObject* object) {
    QVObjectHandleAssign(handle, object);
}

QVMessagePathEntry::~QVMessagePathEntry() {
    QVObjectHandleClear(handle);
}

QVObject* QVMessagePathEntry::GetLiveObject() const {
    return removed == 0 && handle != nullptr ? handle->Get() : nullptr;
}

extern "C" {

// ---- Front and back scripts -----------------------------------------------------------------

bool QVMessagePathInsertScript(QVObject* object, bool front) {
    // Compiled before the list is touched, so a script that does not compile leaves an earlier
    // insertion of the object in force.
    if (!object->ParseScript(true, false)) {
        gQVExecErrors->Add(kQVExecErrorScriptDoesNotCompile, 0, 0);
        return false;
    }
    QVMessagePathEntry*& head = ListOf(front);
    // Inserting an object again moves it to the head: A, B followed by inserting B gives B, A,
    // with the old B marked and skipped until a purge.
    if (QVMessagePathEntry* old = FindLiveEntry(head, object)) old->removed = 1;
    auto entry = new (std::nothrow) QVMessagePathEntry(object);
    if (entry == nullptr) return false;
    // The constructor cannot return a failure, so a handle left null is the sign of one; such an
    // entry would never have a live object.
    if (entry->handle == nullptr) {
        delete entry;
        return false;
    }
    QVRingListInsertAtFront(entry, head);
    ++gQVScriptGeneration;
    return true;
}

void QVMessagePathRemoveScript(QVObject* object, bool front) {
    ++gQVScriptGeneration;
    if (QVMessagePathEntry* entry = FindLiveEntry(ListOf(front), object)) entry->removed = 1;
}

void QVMessagePathRemoveAll(bool front) {
    MarkAllRemoved(ListOf(front), nullptr);
}

void QVMessagePathForgetObject(QVObject* object) {
    MarkAllRemoved(gQVFrontScripts, object);
    MarkAllRemoved(gQVBackScripts, object);
}

bool QVMessagePathListScripts(bool front, QVStringRef& r_list) {
    return ListNames(
        kQVNameFormLongId,
        [&](auto add) {
            ForEachEntry(ListOf(front), [&](QVMessagePathEntry& entry) {
                if (QVObject* object = entry.GetLiveObject()) add(object);
                return true;
            });
        },
        r_list);
}

uint32_t QVMessageSendToFrontScripts(uint32_t kind, QVNameRef name, QVParameter* parameters) {
    QVMessagePassTally tally;
    return SendToEntries(gQVFrontScripts, kind, name, parameters, tally);
}

uint32_t QVMessageSendToBackScripts(uint32_t kind, QVNameRef name, QVParameter* parameters,
                                    QVMessagePassTally& x_tally) {
    bool saved = gQVDynamicPathActive;
    // Back scripts are reached from the dispatcher, where no dynamic path is in force.
    uint32_t status = x_tally.Running();
    ForEachEntry(gQVBackScripts, [&](QVMessagePathEntry& entry) {
        QVObject* object = entry.GetLiveObject();
        if (object == nullptr) return true;
        status = object->HandleMessage(kind, name, parameters, nullptr);
        if (x_tally.Ends(status)) return false;
        status = x_tally.Running();
        return true;
    });
    gQVDynamicPathActive = saved;
    return status;
}

void QVMessagePurgeRemovedScripts(void) {
    PurgeList(gQVBackScripts);
    PurgeList(gQVFrontScripts);
}

// ---- Library stacks -------------------------------------------------------------------------

bool QVLibraryStacksStart(QVObject* stack) {
    // Taking out an earlier listing first makes a repeated start move the stack to the newest
    // place instead of listing it twice.
    int32_t at = FindLibrary(stack);
    if (at >= 0) RemoveLibraryAt(uint16_t(at));
    if (s_library_count == UINT16_MAX) return false;
    if (s_library_count == s_library_capacity) {
        // The doubling is done in 32 bits: 4, 8 and so on up to 32768, then 65536 is cut to 65535
        // so that it fits the 16-bit capacity.
        uint32_t capacity = s_library_capacity == 0 ? 4u : s_library_capacity * 2u;
        if (capacity > UINT16_MAX) capacity = UINT16_MAX;
        void* block;
        if (!QVMemoryReallocate(s_libraries, capacity * sizeof(QVObjectHandle*), block))
            return false;
        s_libraries = static_cast<QVObjectHandle**>(block);
        s_library_capacity = uint16_t(capacity);
    }
    QVObjectHandle* handle = nullptr;
    QVObjectHandleAssign(handle, stack);
    if (handle == nullptr) return false;
    s_libraries[s_library_count++] = handle;
    ++gQVScriptGeneration;
    // The stack is already listed when it gets this message, and a failed send does not take it
    // out again.
    return stack->SendMessage(gQVNameLibraryStack, nullptr, true, true, false) !=
           kQVExecStatusError;
}

void QVLibraryStacksStop(QVObject* stack) {
    int32_t at = FindLibrary(stack);
    if (at < 0) return;
    // Taken out before the message goes out, so the handler runs with the stack no longer listed.
    RemoveLibraryAt(uint16_t(at));
    stack->SendMessage(gQVNameReleaseStack, nullptr, true, true, false);
}

void QVLibraryStacksRemove(QVObject* stack) {
    int32_t at = FindLibrary(stack);
    if (at >= 0) RemoveLibraryAt(uint16_t(at));
}

bool QVLibraryStacksList(QVStringRef& r_list) {
    return QVLibraryStacksListInForm(kQVNameFormShortName, r_list);
}

bool QVLibraryStacksListInForm(uint32_t form, QVStringRef& r_list) {
    return ListNames(
        form,
        [&](auto add) {
            for (uint16_t i = s_library_count; i-- > 0;)
                if (QVObject* stack = s_libraries[i]->Get()) add(stack);
        },
        r_list);
}

uint32_t QVLibraryStacksSend(uint32_t kind, QVNameRef name, QVParameter* parameters,
                             QVMessagePassTally& x_tally) {
    // A library handler may start or stop libraries: the index is checked again each turn.
    for (uint32_t i = s_library_count; i-- > 0;) {
        // With three libraries, a handler in slot 2 that stops two of them leaves a count of 1:
        // slot 1 is skipped and slot 0 is still offered the message.
        if (i >= s_library_count) continue;
        QVObject* stack = s_libraries[i]->Get();
        if (stack == nullptr) continue;
        uint32_t status = stack->HandleMessage(kind, name, parameters, nullptr);
        if (x_tally.Ends(status)) return status;
    }
    return x_tally.Running();
}

QVObject* QVLibraryStacksGet(uint32_t index) {
    return index < s_library_count ? s_libraries[s_library_count - 1 - index]->Get() : nullptr;
}

uint32_t QVLibraryStacksCount(void) {
    return s_library_count;
}

// ---- The end of the path -------------------------------------------------------------------

uint32_t QVMessageSendAtPathEnd(QVExternalRegistry* externals, uint32_t kind, QVNameRef name,
                                QVParameter* parameters, QVObject* error_object) {
    // 1.
    if (gQVRecursionCheck && !QVRecursionHasRoom(0)) {
        gQVExecErrors->Add(kQVExecErrorRecursionLimit, 0, 0);
        QVObjectHandleAssign(gQVErrorObject, error_object);
        return kQVExecStatusError;
    }
    // 2. and 3.
    QVMessagePassTally tally;
    // Both stages share the tally, so a pass from a library survives back scripts that do not
    // handle the message. A status that does not travel on returns at once, skipping the later
    // stages and the watcher.
    uint32_t status = QVLibraryStacksSend(kind, name, parameters, tally);
    if (!QVMessageStatusTravelsOn(status)) return status;
    status = QVMessageSendToBackScripts(kind, name, parameters, tally);
    if (!QVMessageStatusTravelsOn(status)) return status;
    // 4. An external that deleted the target handled the message.
    bool target_gone = false;
    if (externals != nullptr && !externals->IsEmpty()) {
        // Noted beforehand, because a target that was already missing must not count as deleted by
        // the external.
        bool existed = gQVTarget.GetObject() != nullptr;
        uint32_t answer = externals->Handle(gQVDispatcher, kind, name, parameters);
        if (!QVMessageStatusTravelsOn(answer)) return answer;
        status = QVMessageStatusFollow(status, answer);
        if (existed && gQVTarget.GetObject() == nullptr) {
            // Without clearing the pass, the return at the end would answer pass for a message
            // that counts as handled.
            tally.passed = false;
            status = kQVExecStatusNormal;
            target_gone = true;
        }
    }
    // 5. The extensions' answer replaces the status.
    if (!target_gone && QVMessageStatusTravelsOn(status)) {
        bool existed = gQVTarget.GetObject() != nullptr;
        // After a library passed, status can go from 8 to 10 here when the extensions do not
        // handle the message; the tally still makes the final answer 8.
        status = QVExtensionHandleMessage(name, parameters);
        if (QVMessageStatusTravelsOn(status) && existed && gQVTarget.GetObject() == nullptr) {
            tally.passed = false;
            status = kQVExecStatusNormal;
        }
    }
    // 6.
    QVObject* target = gQVTarget.GetObject();
    if (gQVMessageMessages && status != kQVExecStatusPass && target != nullptr)
        target->NotifyMessageWatcher(kind, name, false);
    // 7.
    return tally.passed ? uint32_t(kQVExecStatusPass) : status;
}

// ---- Command hooks --------------------------------------------------------------------------

bool QVEngineRegisterHook(int32_t kind, const QVCommandHookCalls* calls) {
    // New hooks go to the head, so the one registered last is asked first.
    auto hook = new (std::nothrow) CommandHook{s_hooks, kind, calls};
    if (hook == nullptr) return false;
    s_hooks = hook;
    return true;
}

bool QVEngineHookHasHandler(QVNameRef name) {
    for (CommandHook* hook = s_hooks; hook != nullptr; hook = hook->next)
        if (hook->kind == 0 && hook->calls->handles(name)) return true;
    return false;
}

bool QVEngineHookHandle(QVNameRef name, QVParameter* parameters, uint32_t& r_status) {
    // A hook that declines gives the next one its turn, and r_status counts only when the result
    // is true.
    for (CommandHook* hook = s_hooks; hook != nullptr; hook = hook->next)
        if (hook->kind == 0 && hook->calls->execute(name, parameters, r_status)) return true;
    return false;
}

void QVMessagePathReset(void) {
    // Deletes entries outright, marked or not, so no walk may be under way.
    QVRingListDeleteAll(gQVFrontScripts);
    QVRingListDeleteAll(gQVBackScripts);
    // Taking the last slot each time needs no shifting, and the stacks get no releaseStack
    // message.
    while (s_library_count > 0)
        RemoveLibraryAt(uint16_t(s_library_count - 1));
    QVMemoryDeallocate(s_libraries);
    s_libraries = nullptr;
    s_library_capacity = 0;
    while (s_hooks != nullptr) {
        CommandHook* next = s_hooks->next;
        delete s_hooks;
        s_hooks = next;
    }
    QVObjectHandleClear(gQVErrorDialogObject);
    QVObjectHandleClear(gQVDynamicPathCard);
    gQVAbortAll = false;
    gQVDynamicPathActive = false;
    gQVMessageMessages = false;
    gQVLockErrorDialogs = false;
}

}  // extern "C"
