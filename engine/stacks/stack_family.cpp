// A stack's family: changing its main stack and substacks, its audio and video clips, the stacks
// its stackFiles list names, and the check of a script-only stack's script.
#include <cstdio>

#include "engine/exec/environment.h"
#include "engine/exec/watch_cursor.h"
#include "engine/objects/dispatcher.h"
#include "engine/script/error_list.h"
#include "engine/script/exec_context.h"
#include "engine/script/handler.h"
#include "engine/script/static_names.h"
#include "engine/stacks/stack.h"
#include "foundation/auto_ref.h"
#include "foundation/string.h"

namespace {

// These are the codes passed to Throw. 566 serves two cases: a stack asked to join a substack, and
// a substack asked to take substacks of its own.
enum : uint32_t {
    kNoSuchSubstack = 559,
    kCantChangeMainStack = 560,
    kNoSuchMainStack = 565,
    kNotAMainStack = 566,
};

// Looks a stack up through the dispatcher, which searches by name and not by text, so the text is
// made into a name first. No dispatcher and no memory for the name both come out as null, the same
// as a stack not found.
QVStack* FindByText(QVStringRef text) {
    QVDispatcher* dispatcher = QVDispatcherGet();
    QVAutoNameRef name;
    if (dispatcher == nullptr || !QVNameCreate(text, name.Out())) return nullptr;
    return static_cast<QVStack*>(dispatcher->FindStackByName(name));
}

void SendMainStackChanged(QVStack* stack, QVStack* former, QVStack* main) {
    stack->SendMessageWithTwoValues(gQVNameMainStackChanged, QVNameGetString(former->GetName()),
                                    QVNameGetString(main->GetName()));
}

}  // namespace

// ---- Main stack and substacks -------------------------------------------------------------

bool QVStack::SetMainStack(QVExecContext& context, QVStringRef name) {
    QVStack* target = FindByText(name);
    if (target == nullptr) {
        context.Throw(kNoSuchMainStack);
        return false;
    }
    // The stack itself passes as target even while it is a substack: naming itself is how a
    // substack becomes a main stack.
    if (target != this && !target->IsMainStack()) {
        context.Throw(kNotAMainStack);
        return false;
    }
    QVDispatcher* dispatcher = QVDispatcherGet();
    // The first stack in the dispatcher's ring can't be moved, nor can a stack without an owner. A
    // stack with substacks can't go under another one, since that would nest families two deep.
    if (GetOwner() == nullptr || dispatcher == nullptr || dispatcher->GetStacks() == this ||
        (substacks_ != nullptr && target != this)) {
        context.Throw(kCantChangeMainStack);
        return false;
    }
    // Read before Detach and the new owner, so that the message at the end can still name the main
    // stack that was left.
    QVStack* former = GetMainStack();
    Detach();
    if (target == this) {
        dispatcher->AppendStack(this);
        // A main stack is owned by the first main stack, or by the dispatcher when it is itself
        // the first, so that no stack owns itself.
        SetOwner(dispatcher->GetStacks() != this ? dispatcher->GetStacks() : dispatcher);
    } else {
        target->AppendSubstack(this);
    }
    SendMainStackChanged(this, former, target);
    return true;
}

// Rebuilds the ring from a list of names, one a line. The present substacks are set aside; a name
// found among them moves that substack back, another open stack's name adds a copy, and those
// still aside at the end are deleted. An unknown name throws and makes the result false, but the
// lines after it are still worked through.
bool QVStack::SetSubstacks(QVExecContext& context, QVStringRef text) {
    if (!IsMainStack()) {
        context.Throw(kNotAMainStack);
        return false;
    }
    QVStack* aside = substacks_;
    bool had_substacks = aside != nullptr;
    substacks_ = nullptr;
    bool ok = true;
    // Goes false when memory runs out, which ends the loop at once, unlike an unknown name, which
    // clears ok alone.
    bool cut = true;
    uint32_t length = QVStringGetLength(text);
    for (uint32_t at = 0; at < length && cut;) {
        uint32_t end = at;
        while (end < length && QVStringGetCharAtIndex(text, end) != '\n')
            end += 1;
        QVAutoStringRef line;
        cut = QVStringCopySubstring(text, QVRange{at, end - at}, line.Out());
        // Steps over the line feed. For "A\n\nB" the ranges start at 0, 2 and 3, and the empty one
        // at 2 is skipped.
        at = end + 1;
        if (!cut || QVStringIsEmpty(line)) continue;
        QVStack* taken = nullptr;
        QVStack* former = this;
        QVRingListEach(aside, [&](QVStack* substack) {
            if (QVStringIsEqualTo(QVNameGetString(substack->GetName()), line,
                                  kQVStringCompareCaseless))
                taken = substack;
            return taken == nullptr;
        });
        if (taken != nullptr) {
            QVRingListRemove(taken, aside);
        } else if (QVStack* found = FindByText(line)) {
            // The stack named stays where it is; a copy joins.
            found->StopEditingBackground();
            if (!QVStackCreateCopy(*found, taken)) {
                cut = false;
                continue;
            }
            // A copy of a main stack had no main stack but itself, so it is named as its own
            // former one; a copy of a substack names the main stack of the original.
            former = found->IsMainStack() ? taken : found->GetMainStack();
        } else {
            context.Throw(kNoSuchSubstack);
            ok = false;
            continue;
        }
        taken->SetOwner(this);
        QVRingListAppend(taken, substacks_);
        SendMainStackChanged(taken, former, this);
    }
    if (!cut) {
        // Nothing set aside is lost when memory runs out.
        if (aside != nullptr) QVRingListAppend(aside, substacks_);
        context.SetStatus(kQVExecStatusError);
        return false;
    }
    while (aside != nullptr) {
        // Each turn takes the head off, and a substack that refuses to go is put in substacks_ and
        // not back in this ring, so the loop ends.
        QVStack* substack = QVRingListRemove(aside, aside);
        if (substack->Delete()) {
            substack->ScheduleDelete(false);
        } else {
            // A substack whose script runs stays.
            QVRingListAppend(substack, substacks_);
            ok = false;
        }
    }
    // Preparation follows the change between having no substacks and having some; going from two
    // to three, say, touches neither call.
    if (had_substacks && substacks_ == nullptr) UnprepareAsMainStack(false);
    if (!had_substacks && substacks_ != nullptr) PrepareAsMainStack(false);
    if (!ok) context.SetStatus(kQVExecStatusError);
    return ok;
}

// ---- Clips --------------------------------------------------------------------------------

uint32_t QVStack::AddClip(QVObject* clip) {
    QVObject*& ring = clip->GetType() == kQVObjectKindAudioClip ? audio_clips_ : video_clips_;
    QVRingListAppend(clip, ring);
    clip->SetId(AllocateObjectId());
    clip->SetOwner(this);
    return clip->SendMessage(
        clip->GetType() == kQVObjectKindAudioClip ? gQVNameNewAudioclip : gQVNameNewVideoclip,
        nullptr);
}

QVObject* QVStack::RemoveClip(QVObject* clip) {
    bool audio = clip->GetType() == kQVObjectKindAudioClip;
    // The delete message runs script, which may destroy the clip. The handle tells afterwards
    // whether the pointer still holds, and null tells the caller that there is nothing left to
    // use.
    QVHeldObjectHandle held(clip->GetHandle());
    clip->SendMessage((audio ? gQVNameDeleteAudioclip : gQVNameDeleteVideoclip), nullptr);
    if (!held.IsLive()) return nullptr;
    QVObject*& ring = audio ? audio_clips_ : video_clips_;
    // The handler may already have taken the clip out of the ring, so membership is checked before
    // the removal.
    if (QVRingContains(ring, clip)) QVRingListRemove(clip, ring);
    return clip;
}

// ---- Stack files --------------------------------------------------------------------------

QVStack* QVStack::FindStackInStackFiles(QVStringRef name) {
    QVAutoStringRef file;
    if (name == nullptr || !GetStackFileFor(name, file.Out()) || QVStringIsEmpty(file))
        return nullptr;
    QVDispatcher* dispatcher = QVDispatcherGet();
    if (dispatcher == nullptr) return nullptr;
    QVShowWatchCursor(this);
    QVObject* loaded = nullptr;
    uint32_t status = dispatcher->LoadStackFile(file, loaded);
    QVHideWatchCursor(this);
    if (status != kQVIOStatusOk || loaded == nullptr) return nullptr;
    auto stack = static_cast<QVStack*>(loaded);
    QVStack* named = stack->FindSubstack(name);
    // When the file holds no substack of the name, the stack that was loaded from it is the
    // answer, even if it bears another name.
    return named != nullptr ? named : stack;
}

// ---- The script of a script-only stack ----------------------------------------------------

bool QVStack::SetScriptReportingErrors(QVStringRef script) {
    // The script is set before it is parsed and stays set when the parse fails; false tells the
    // caller that it has errors or no handlers.
    SetScriptString(script);
    char* owned = nullptr;
    const char* command =
        gQVCommandName != nullptr ? QVStringGetCString(gQVCommandName, owned) : nullptr;
    // QVStringGetCString may hand back a buffer in owned, and command may point into it, so it is
    // freed when the method returns and not before the messages are printed.
    QVScopeExit free_command([&] {
        if (owned != nullptr) QVMemoryDeallocate(owned);
    });
    if (command == nullptr) command = "";
    if (gQVParseErrors != nullptr) gQVParseErrors->Clear();
    if (!ParseScript(false, true)) {
        uint16_t line = 0;
        uint16_t column = 0;
        if (gQVParseErrors != nullptr) gQVParseErrors->GetFirstPosition(line, column);
        std::fprintf(stderr, "%s: Script parsing error at line %d, column %d\n", command, int(line),
                     int(column));
        return false;
    }
    uint32_t handlers = 0;
    // Handler kinds count from 1, so the loop runs up to and including kQVHandlerKindCount. A
    // script of nothing but comments parses, yet ends here with a count of 0.
    if (QVHandlerList* list = GetHandlers())
        for (uint32_t kind = 1; kind <= kQVHandlerKindCount; ++kind)
            handlers += list->GetHandlerCount(kind);
    if (handlers == 0) {
        std::fprintf(stderr, "%s: Script has no handlers\n", command);
        return false;
    }
    return true;
}
