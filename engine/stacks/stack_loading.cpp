// Finding stacks by name and reading them from the search path, streams and the project.
#include "engine/stacks/stack_loading.h"

#include <cstring>
#include <initializer_list>

#include "engine/objects/dispatcher.h"
#include "engine/objects/globals.h"
#include "engine/platform/environment.h"
#include "engine/platform/system.h"
#include "engine/stacks/script_only.h"
#include "engine/stacks/stack.h"
#include "engine/stacks/stack_file.h"
#include "foundation/auto_ref.h"
#include "foundation/string.h"

namespace {

// Walks the dispatcher's ring once from its head and returns the first non-null answer of visit,
// so the visitor both tests a stack and chooses what is returned. No dispatcher or no stacks gives
// null.
template <typename Visit>
QVStack* EachMainStack(Visit visit) {
    QVDispatcher* dispatcher = QVDispatcherGet();
    QVObject* head = dispatcher != nullptr ? dispatcher->GetStacks() : nullptr;
    if (head == nullptr) return nullptr;
    QVObject* at = head;
    do {
        // The successor is read before the visit, so stepping on never touches a node the visitor
        // has already had. The loop ends on meeting head again, so head has to stay in the ring
        // during the walk.
        QVObject* next = static_cast<QVObject*>(at->next);
        if (QVStack* found = visit(static_cast<QVStack*>(at))) return found;
        at = next;
    } while (at != head);
    return nullptr;
}

// Folds status and stack into one pointer, for callers that simply go on to the next candidate on
// failure.
QVStack* LoadNamed(QVStringRef path) {
    QVStack* loaded = nullptr;
    return QVStackLoadFile(path, loaded) == kQVIOStatusOk ? loaded : nullptr;
}

// The candidate opens for reading and has an absolute engine path.
QVIOHandle* OpenCandidate(QVStringRef path, QVAutoStringRef& r_resolved) {
    if (path == nullptr || QVStringIsEmpty(path)) return nullptr;
    // A failed open can leave this candidate's path in r_resolved, so its value counts only
    // together with a non-null handle.
    if (!QVPathResolve(path, r_resolved.Out())) return nullptr;
    return QVIOOpenBufferedFile(r_resolved, kQVOpenModeRead);
}

// Tries "folder/leaf"; true (with the stream) when it opens.
QVIOHandle* TryIn(QVStringRef folder, const char* middle, QVStringRef leaf,
                  QVAutoStringRef& r_resolved) {
    QVAutoStringRef candidate;
    // Folder "/home/a", middle "/stacks/" and leaf "x.qv" give "/home/a/stacks/x.qv". The middle
    // brings its own slashes, so the folder must come without a trailing one.
    if (!QVStringFormat(candidate.Out(), "%@%s%@", folder, middle, leaf)) return nullptr;
    return OpenCandidate(candidate, r_resolved);
}

QVIOHandle* TryInNative(const char* folder, QVStringRef leaf, QVAutoStringRef& r_resolved) {
    QVAutoStringRef candidate;
    if (!QVStringFormat(candidate.Out(), "%s/%@", folder, leaf)) return nullptr;
    return OpenCandidate(candidate, r_resolved);
}

// Each folder of the variable's value in turn; an empty remainder ends the list.
QVIOHandle* TryEachFolderOf(const char* variable, QVStringRef leaf, QVAutoStringRef& r_resolved) {
    QVAutoStringRef value;
    if (!QVSystemGetEnvironmentVariable(QVSTR(variable), value.Out())) return nullptr;
    uint32_t separator = uint8_t(QVSystemPathListSeparator());
    uint32_t length = QVStringGetLength(value);
    uint32_t start = 0;
    while (start < length) {
        uint32_t end;
        // With ":" as separator, "/a:/b" gives the range 0 to 2, then start 3 and no further
        // separator, so the end becomes the length 5. The next start is 6 and the loop stops.
        if (!QVStringFirstIndexOfChar(value, separator, start, kQVStringCompareExact, end))
            end = length;
        QVAutoStringRef folder;
        if (!QVStringCopySubstring(value, QVRange{start, end - start}, folder.Out()))
            return nullptr;
        if (QVIOHandle* found = TryIn(folder, "/", leaf, r_resolved)) return found;
        start = end + 1;
    }
    return nullptr;
}

QVIOHandle* TryHome(QVStringRef leaf, QVAutoStringRef& r_resolved) {
    QVAutoStringRef home;
    if (!QVSystemGetEnvironmentVariable(QVSTR("HOME"), home.Out()) || QVStringIsEmpty(home))
        return nullptr;
    // The check for an empty value above keeps length - 1 from wrapping below zero.
    uint32_t length = QVStringGetLength(home);
    // One trailing "/" goes.
    if (QVStringGetCharAtIndex(home, length - 1) == u'/') {
        // "/home/a/" becomes "/home/a". A plain "/" becomes empty, and the middles below then
        // still form paths from the root, such as "/stacks/x.qv".
        QVAutoStringRef trimmed;
        if (!QVStringCopySubstring(home, QVRange{0, length - 1}, trimmed.Out())) return nullptr;
        home.Reset(trimmed.Take());
    }
    for (const char* middle : {"/", "/stacks/", "/components/"})
        if (QVIOHandle* found = TryIn(home, middle, leaf, r_resolved)) return found;
    return nullptr;
}

// The path is tried as given, then only its last part is looked for: by itself, in the current
// folder, the program folder, the folders of the two variables, and the home folders. The first
// that opens wins, so the order decides which of several files with the same name is loaded.
QVIOHandle* FindOnSearchPath(QVStringRef path, QVAutoStringRef& r_resolved) {
    if (QVIOHandle* found = OpenCandidate(path, r_resolved)) return found;
    QVAutoStringRef leaf;
    uint32_t slash;
    uint32_t length = QVStringGetLength(path);
    if (QVStringLastIndexOfChar(path, '/', length, kQVStringCompareExact, slash)) {
        // For "a/b.qv" the length is 6 and the slash is at 1, so the range starts at 2 with 4
        // characters: "b.qv".
        if (!QVStringCopySubstring(path, QVRange{slash + 1, length - slash - 1}, leaf.Out()))
            return nullptr;
    } else {
        // The path is borrowed from the caller while leaf releases what it holds, so it needs a
        // reference of its own.
        leaf.Reset(QVValueRetain(path));
    }
    if (QVIOHandle* found = OpenCandidate(leaf, r_resolved)) return found;
    QVDispatcher* dispatcher = QVDispatcherGet();
    // Without a program folder the current folder is passed over too.
    if (dispatcher != nullptr && *dispatcher->GetProgramFolder() != '\0') {
        if (QVIOHandle* found = TryInNative(dispatcher->GetCurrentFolder(), leaf, r_resolved))
            return found;
        if (QVIOHandle* found = TryInNative(dispatcher->GetProgramFolder(), leaf, r_resolved))
            return found;
    }
    for (const char* variable : {"QVPATH", "PATH"})
        if (QVIOHandle* found = TryEachFolderOf(variable, leaf, r_resolved)) return found;
    return TryHome(leaf, r_resolved);
}

bool IsFileNameBreaker(char16_t c) {
    // Iterating over the literal also yields its closing zero, and the second test keeps a zero
    // character from counting as a breaker.
    for (char16_t breaker : u"\r\n\t *?<>/\\()[]{}|'`\"")
        if (c == breaker && breaker != 0) return true;
    return false;
}

// The stack becomes the head of the main stacks.
// The embedded project's main stack comes first, and is marked as the project's.
void MakeFirstMainStack(QVStack* stack) {
    QVDispatcher* dispatcher = QVDispatcherGet();
    if (dispatcher == nullptr) return;
    // A stack that is already a main stack is not linked into the ring a second time. One that is
    // not must be appended before it is moved to the front.
    if (!dispatcher->IsMainStack(stack)) dispatcher->AppendStack(stack);
    dispatcher->MakeFirstStack(stack);
    dispatcher->SetProjectStack(stack);
}

}  // namespace

extern "C" {

// Called without a null check by QVStackLoadFile and QVStackLoadFromStream, so a replacement must
// be a real function. It takes effect from the next load.
QVStackFileReader gQVStackFileReader = QVDispatcherReadStackFromHandle;
QVScriptOnlyStackParser gQVScriptOnlyStackParser = QVScriptOnlyStackParseText;

// All open families are searched before any stackFiles list, so an open stack wins over a listed
// one even when the list belongs to an earlier main stack. The disk is reached only when both
// passes find nothing.
QVStack* QVStackFindByName(QVNameRef name) {
    if (name == nullptr || QVNameIsEmpty(name)) return nullptr;
    QVStringRef text = QVNameGetString(name);
    if (QVStack* found = EachMainStack([&](QVStack* stack) { return stack->FindSubstack(text); }))
        return found;
    QVStack* listed =
        EachMainStack([&](QVStack* stack) { return stack->FindStackInStackFiles(text); });
    if (listed != nullptr) return listed;
    if (QVStack* found = LoadNamed(text)) return found;
    for (const char* extension : {".qv", ".zrq"}) {
        QVAutoStringRef file;
        // "My Tools" is looked for as "my_tools.qv" and then "my_tools.zrq". Failing to build a
        // name ends the whole search instead of moving to the next extension.
        if (!QVStackFileNameFromName(text, extension, file.Out())) return nullptr;
        if (QVStack* found = LoadNamed(file)) return found;
    }
    return nullptr;
}

// Works on a lowered copy, so the caller's name stays as it was. "Sales/2 (New)" with ".qv" gives
// "sales_2__new_.qv". Different names can meet in one file name: "a b" and "a_b" both give
// "a_b.qv".
bool QVStackFileNameFromName(QVStringRef name, const char* extension, QVStringRef& r_file) {
    QVAutoStringRef lowered;
    if (!QVStringMutableCopy(name, lowered.Out()) || !QVStringLowercase(lowered, nullptr))
        return false;
    uint32_t length = QVStringGetLength(lowered);
    QVAutoStringRef file;
    if (!QVStringMutableCopy(kQVEmptyString, file.Out())) return false;
    for (uint32_t i = 0; i < length; ++i) {
        char16_t c = QVStringGetCharAtIndex(lowered, i);
        if (IsFileNameBreaker(c)) c = u'_';
        if (!QVStringAppendChars(file, &c, 1)) return false;
    }
    // Appended after the loop, so the extension is neither lowercased nor has characters replaced.
    if (!QVStringAppendNativeChars(file, extension, std::strlen(extension))) return false;
    return QVStringCopyAndRelease(file.Take(), r_file);
}

uint32_t QVStackLoadFile(QVStringRef path, QVStack*& r_stack) {
    r_stack = nullptr;
    if (path == nullptr || QVStringIsEmpty(path)) return kQVIOStatusError;
    QVAutoStringRef resolved;
    QVIOHandle* stream = FindOnSearchPath(path, resolved);
    if (stream == nullptr) return kQVIOStatusError;
    // The reader gets the path that was actually opened as the file name, and the path as asked
    // for as the name.
    uint32_t status = gQVStackFileReader(stream, resolved, path, r_stack);
    // This function opened the stream, so it closes it whatever the status. The reader must leave
    // it open.
    stream->Close();
    return status;
}

// The stream stays the caller's and is not closed here. Absent strings are replaced by the empty
// string, so the reader need not expect null from this call.
uint32_t QVStackLoadFromStream(QVStringRef name, QVStringRef file_name, QVIOHandle* stream,
                               QVStack*& r_stack) {
    r_stack = nullptr;
    return gQVStackFileReader(stream, file_name != nullptr ? file_name : kQVEmptyString,
                              name != nullptr ? name : kQVEmptyString, r_stack);
}

uint32_t QVStackLoadMainStackFromProject(QVIOHandle* stream, QVStack*& r_stack) {
    QVAutoStringRef program;
    if (!QVStringCreateWithCString(gQVProgramPath, program.Out())) return kQVIOStatusError;
    QVStack* stack = nullptr;
    // An ok status without a stack counts as a failure too, because the next step hands the stack
    // straight to the dispatcher.
    if (QVStackLoadFromStream(nullptr, program, stream, stack) != kQVIOStatusOk || stack == nullptr)
        return kQVIOStatusError;
    MakeFirstMainStack(stack);
    r_stack = stack;
    return kQVIOStatusOk;
}

bool QVStackReadProjectBody(QVIOHandle* stream, uint32_t length, QVDataRef& r_data) {
    // Grown as bytes arrive, so a length the project cannot hold is never allocated.
    constexpr uint32_t kStep = 65536;
    uint8_t* bytes = nullptr;
    uint32_t have = 0;
    // Captures the pointer by reference, so each way out frees the block that is current at that
    // moment.
    QVScopeExit free_bytes([&] { QVMemoryDeallocate(bytes); });
    while (have < length) {
        // The size doubles from one step up to the length: 200000 bytes are read at sizes 65536,
        // 131072 and 200000. Doubling in 64 bits keeps sizes from 2 GiB up from wrapping to a
        // small number.
        uint64_t want = have < kStep ? kStep : uint64_t(have) * 2;
        uint32_t grown = uint32_t(want < length ? want : length);
        void* block = nullptr;
        // The new block goes to a separate variable, so on failure bytes still names the old one
        // and it is freed on the way out.
        if (!QVMemoryReallocate(bytes, grown, block)) return false;
        bytes = static_cast<uint8_t*>(block);
        if (QVIOReadExact(bytes + have, grown - have, stream) != kQVIOStatusOk) return false;
        have = grown;
    }
    return QVDataCreateWithBytes(bytes, have, r_data);
}

uint32_t QVStackReadScriptOnlyFromProject(QVIOHandle* stream, uint32_t length, QVStack*& r_stack) {
    r_stack = nullptr;
    QVAutoRef<QVDataRef> data;
    if (!QVStackReadProjectBody(stream, length, data.Out())) return kQVIOStatusError;
    const uint8_t* bytes = QVDataGetBytePtr(data);
    QVAutoStringRef text;
    // The body was read in full or not at all, so length is also the size of the data here. The
    // bytes belong to data, which must outlive this call.
    if (!QVScriptOnlyTextFromBytes(bytes, length, text.Out())) return kQVIOStatusError;
    QVStack* stack = nullptr;
    if (gQVScriptOnlyStackParser(text, stack) != kQVIOStatusOk || stack == nullptr)
        return kQVIOStatusError;
    QVAutoStringRef program;
    // Without memory the stack keeps no file name, as without a program path.
    if (QVStringCreateWithCString(gQVProgramPath, program.Out())) (void)stack->SetFileName(program);
    // The stack is handed back hidden, with the dispatcher as owner. Entering it among the main
    // stacks is left to the caller, as QVStackLoadScriptOnlyMainStackFromProject does.
    stack->SetFlags(false, kQVObjectFlagVisible);
    stack->SetOwner(QVDispatcherGet());
    r_stack = stack;
    return kQVIOStatusOk;
}

uint32_t QVStackLoadScriptOnlyMainStackFromProject(QVIOHandle* stream, uint32_t length,
                                                   QVStack*& r_stack) {
    QVStack* stack = nullptr;
    uint32_t status = QVStackReadScriptOnlyFromProject(stream, length, stack);
    if (status != kQVIOStatusOk) {
        r_stack = nullptr;
        return status;
    }
    MakeFirstMainStack(stack);
    r_stack = stack;
    return kQVIOStatusOk;
}

// The order matters: some platforms refuse to delete or replace a file that is still open, and the
// deletion clears the path for the rename. Without a backup the file is just removed.
void QVDispatcherRestoreFromBackup(QVIOHandle* stream, QVStringRef path, QVStringRef backup) {
    if (stream != nullptr) stream->Close();
    (void)QVFileDelete(path);  // best effort: nothing to delete is fine
    if (backup != nullptr)
        (void)QVFileRename(backup, path);  // best effort: the backup stays beside it
}

}  // extern "C"
