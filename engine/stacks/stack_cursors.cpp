// The cursor of a stack's window: the tool's cursor, the watch and script cursors over it, and
// the I-beam requests of fields under the mouse.
#include "engine/exec/watch_cursor.h"
#include "engine/objects/control.h"
#include "engine/objects/globals.h"
#include "engine/platform/cursors.h"
#include "engine/platform/display.h"
#include "engine/stacks/stack.h"

namespace {

QVWindow* WindowOf(void* window) {
    return static_cast<QVWindow*>(window);
}

// The cursor of each tool that has its own; 0 for none.
uint32_t OwnToolCursor(uint32_t tool) {
    switch (tool) {
        case 2:
            return kQVCursorBrush;
        case 3:
            return kQVCursorBucket;
        case 6:
            return kQVCursorDropper;
        case 7:
            return kQVCursorEraser;
        case 10:
            return kQVCursorHelp;
        case 15:
            return kQVCursorPencil;
        case 16:
            return kQVCursorArrow;
        case 25:
            return kQVCursorSpray;
        default:
            // The other tools from 2 to 26 share the plus, except 23. Tool 5 gives the plus; 23
            // and 27 give 0, which sends GetToolCursor on to its later choices.
            return tool >= 2 && tool <= 26 && tool != 23 ? uint32_t(kQVCursorPlus) : 0;
    }
}

}  // namespace

QVCursor* QVStack::GetToolCursor() {
    if (gQVDisplay == nullptr) return nullptr;
    // A magnifier on top of the stack sees the tool as it is.
    bool magnifier = controls_ != nullptr && controls_->GetType() == kQVObjectKindMagnifier;
    uint32_t tool = magnifier ? gQVCurrentTool : GetEffectiveTool(this);
    // A tool's own cursor wins over the I-beam, the I-beam over the default cursor, and the hand
    // is what remains.
    if (uint32_t own = OwnToolCursor(tool)) return gQVDisplay->GetStandardCursor(own);
    if (gQVTextCursorCount > 0) return gQVDisplay->GetStandardCursor(kQVCursorIBeam);
    if (gQVDefaultCursorSet && gQVDefaultCursor != nullptr) return gQVDefaultCursor;
    return gQVDisplay->GetStandardCursor(kQVCursorHand);
}

void QVStack::SetCursor(QVCursor* cursor, bool force) {
    if (window_ == nullptr || gQVDisplay == nullptr) return;
    // The watch beats the script cursor, and both beat the one asked for. cursor_ records what is
    // shown, not what was requested, so a repeated request is dropped unless forced.
    QVCursor* shown = gQVWatchCursor               ? gQVDisplay->GetStandardCursor(kQVCursorWatch)
                      : gQVScriptCursor != nullptr ? gQVScriptCursor
                                                   : cursor;
    if (shown == cursor_ && !force) return;
    cursor_ = shown;
    gQVDisplay->ApplyCursor(WindowOf(window_), shown);
}

void QVStack::ResetCursor(bool force) {
    SetCursor(GetToolCursor(), force);
}

void QVStack::RaiseTextCursorCount() {
    if (open_count_ == 0) return;
    // The count is global, shared by the stacks, and stops at 32767 instead of overflowing.
    if (gQVTextCursorCount < INT16_MAX) gQVTextCursorCount += 1;
    ResetCursor(true);
}

void QVStack::RefreshCursor() {
    if (open_count_ == 0) return;
    // Besides refreshing, this takes back one RaiseTextCursorCount, stopping at 0. Use ResetCursor
    // where the count must stay as it is.
    if (gQVTextCursorCount > 0) gQVTextCursorCount -= 1;
    ResetCursor(true);
}

void QVStack::SetTextPointer(QVTextPointer pointer) {
    switch (pointer) {
        case QVTextPointer::kEnterText:
            RaiseTextCursorCount();
            break;
        case QVTextPointer::kLeaveText:
            RefreshCursor();
            break;
        case QVTextPointer::kOverSelection:
        case QVTextPointer::kBesideSelection:
            // These two requests set the cursor directly and leave the count alone, so the next
            // ResetCursor replaces it.
            selection_pointer_ = pointer == QVTextPointer::kOverSelection;
            if (gQVDisplay != nullptr)
                SetCursor(gQVDisplay->GetStandardCursor(selection_pointer_ ? kQVCursorArrow
                                                                           : kQVCursorIBeam),
                          false);
            break;
    }
}

void QVStack::ForgetStandardCursor() {
    // Clearing the record makes the next SetCursor see a difference and apply its cursor again
    // even without force. The window itself is not touched here.
    if (gQVDisplay != nullptr && gQVDisplay->IsStandardCursor(cursor_)) cursor_ = nullptr;
}
