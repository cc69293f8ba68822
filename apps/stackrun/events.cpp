/*
 * Turns a text file of input events into dispatcher calls, one line at a time. ReplayEvents reads
 * a line, ParseReplayLine turns it into a ReplayEvent, and Replay acts on it before the next line
 * is read, so a bad line stops the run only after the earlier ones have taken effect. State
 * carries from line to line in the engine's globals and display: a press uses the position left by
 * an earlier move, and buttons and modifiers last until another line changes them. The stack is
 * held by its handle, because an event's handlers may remove it.
 */
#include "apps/stackrun/events.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "apps/common/engine_session.h"
#include "engine/objects/card.h"
#include "engine/objects/dispatcher.h"
#include "engine/objects/event_queue.h"
#include "engine/objects/globals.h"
#include "engine/objects/selection.h"
#include "engine/platform/display.h"
#include "engine/platform/platform_clients.h"
#include "engine/script/debugger.h"
#include "engine/script/error_list.h"
#include "engine/script/exec_context.h"
#include "engine/script/object_handle.h"
#include "engine/stacks/stack.h"

namespace {

// A whole decimal number, in the range.
bool ReadNumber(std::istringstream& in, int64_t low, int64_t high, int32_t& r_number) {
    // Leaves r_number alone on failure. The callers' limits all fit in 32 bits, which keeps the
    // final cast lossless.
    std::string word;
    if (!(in >> word)) return false;
    char* end = nullptr;
    // strtoll sets errno on overflow but doesn't reset it on success, so a stale value would
    // reject a good number.
    errno = 0;
    long long value = std::strtoll(word.c_str(), &end, 10);
    // The test of *end refuses a number with a tail: "12px" stops at 'p' and fails, as does "1.5".
    if (errno != 0 || end == word.c_str() || *end != '\0' || value < low || value > high)
        return false;
    r_number = int32_t(value);
    return true;
}

// One word, or a double-quoted text ("" for none) without quotes inside.
bool ReadText(std::istringstream& in, std::string& r_text) {
    in >> std::ws;
    // An unquoted word can't be empty: at the end of the line the extraction fails. Empty text has
    // to be written as "".
    if (in.peek() != '"') return bool(in >> r_text);
    in.get();
    r_text.clear();
    // c is an int so that EOF stays distinct from every byte value; UTF-8 bytes pass through
    // unchanged.
    for (int c = in.get(); c != EOF; c = in.get()) {
        if (c == '"') return true;
        r_text += char(c);
    }
    // The line ended before the closing quote.
    return false;
}

// Skipping white space first lets trailing blanks pass; std::ws sets the end flag when it runs out
// of characters.
bool AtEnd(std::istringstream& in) {
    in >> std::ws;
    return in.eof();
}

// Reads one word of names joined by commas without spaces, and combines their bits: "shift,alt"
// gives 0x1 | 0x4 = 0x5. "none" counts only as the whole word, so "shift,none" fails.
bool ReadModifiers(std::istringstream& in, int32_t& r_bits) {
    std::string names;
    if (!(in >> names)) return false;
    r_bits = 0;
    if (names == "none") return true;
    std::istringstream list(names);
    std::string name;
    while (std::getline(list, name, ',')) {
        if (name == "shift")
            r_bits |= 0x1;
        else if (name == "control")
            r_bits |= 0x2;
        else if (name == "alt")
            r_bits |= 0x4;
        else if (name == "capslock")
            r_bits |= 0x80;
        else
            return false;
    }
    // getline yields no empty last item for "shift,", so the trailing comma is refused here. An
    // empty item elsewhere, as in ",shift", has already failed in the loop.
    return !names.empty() && names.back() != ',';
}

}  // namespace

// A blank or comment line succeeds with kind kNone. On false, r_event may be partly filled and
// must not be replayed.
bool ParseReplayLine(const std::string& line, ReplayEvent& r_event) {
    r_event = ReplayEvent();
    // Without a '#', find returns npos and substr keeps the whole line. The cut comes before
    // quotes are looked at.
    std::string text = line.substr(0, line.find('#'));
    std::istringstream in(text);
    std::string word;
    if (!(in >> word)) return true;
    // Stays false for an unknown first word, which makes the final return refuse the line.
    bool read = false;
    if (word == "move") {
        r_event.kind = ReplayEvent::kMove;
        read = ReadNumber(in, INT16_MIN, INT16_MAX, r_event.first) &&
               ReadNumber(in, INT16_MIN, INT16_MAX, r_event.second);
    } else if (word == "down" || word == "up" || word == "doubledown" || word == "doubleup" ||
               word == "tripledown") {
        r_event.kind = word == "down"         ? ReplayEvent::kDown
                       : word == "up"         ? ReplayEvent::kUp
                       : word == "doubledown" ? ReplayEvent::kDoubleDown
                       : word == "tripledown" ? ReplayEvent::kTripleDown
                                              : ReplayEvent::kDoubleUp;
        // The range 1 to 16 keeps the shift in SetButton inside its 16-bit mask.
        read = ReadNumber(in, 1, 16, r_event.first);
    } else if (word == "key" || word == "keyup") {
        r_event.kind = word == "key" ? ReplayEvent::kKey : ReplayEvent::kKeyUp;
        // The upper limit is 2147483647, the largest value that int32_t first can hold.
        read = ReadText(in, r_event.text) && ReadNumber(in, 0, UINT32_MAX >> 1, r_event.first);
    } else if (word == "modifiers") {
        r_event.kind = ReplayEvent::kModifiers;
        read = ReadModifiers(in, r_event.first);
    } else if (word == "tool") {
        r_event.kind = ReplayEvent::kTool;
        read = ReadText(in, r_event.text);
    } else if (word == "wait") {
        r_event.kind = ReplayEvent::kWait;
        read = ReadNumber(in, 0, 3600000, r_event.first);
    } else if (word == "focus") {
        std::string which;
        // Any other word also sets kFocusOut below, but read is then false and the line is
        // refused.
        read = bool(in >> which) && (which == "in" || which == "out");
        r_event.kind = which == "in" ? ReplayEvent::kFocusIn : ReplayEvent::kFocusOut;
    } else if (word == "close") {
        r_event.kind = ReplayEvent::kClose;
        read = true;
    } else if (word == "paste") {
        r_event.kind = ReplayEvent::kPaste;
        std::string force;
        // The word is optional: without it first stays 0, "force" gives 1, and anything else gives
        // -1, which the next line refuses.
        if (in >> force) r_event.first = force == "force" ? 1 : -1;
        read = r_event.first >= 0;
    } else if (word == "undo") {
        r_event.kind = ReplayEvent::kUndo;
        read = true;
    } else if (word == "wheel") {
        r_event.kind = ReplayEvent::kWheel;
        read = ReadNumber(in, 65308, 65311, r_event.first);
    } else if (word == "abortkey") {
        // One press, which the next check of the key takes.
        r_event.kind = ReplayEvent::kAbortKey;
        read = true;
    }
    // Arguments left over refuse the line: "move 10 20 30" reads two numbers and then fails here.
    return read && AtEnd(in);
}

namespace {

// Looks the stack up through its handle on each call, so a stack that is gone gives a null window.
QVWindow* WindowOf(QVObjectHandle* stack) {
    QVObject* object = stack != nullptr ? stack->Get() : nullptr;
    return object != nullptr
               ? static_cast<QVWindow*>(static_cast<QVStack*>(object)->GetWindowRecord())
               : nullptr;
}

// The buttons down, as the window procedure keeps them.
void SetButton(int32_t button, bool down) {
    // Button 1 is bit 0x1, button 3 is 0x4 and button 16 is 0x8000.
    uint16_t bit = uint16_t(1u << (button - 1));
    gQVButtonsDown = down ? uint16_t(gQVButtonsDown | bit) : uint16_t(gQVButtonsDown & ~bit);
}

// 0, or 1 when the event's handlers left execution errors (printed).
int Replay(const ReplayEvent& event, QVObjectHandle* held) {
    QVDispatcher* dispatcher = QVDispatcherGet();
    QVWindow* window = WindowOf(held);
    QVObject* stack = held->Get();
    if (dispatcher == nullptr) return 1;
    gQVMessageBoxObserver = ShowMessageBox;
    switch (event.kind) {
        // Nothing is sent, but the error check and EndEvent after the switch still run.
        case ReplayEvent::kNone:
            break;
        case ReplayEvent::kMove: {
            QVPoint at = {int16_t(event.first), int16_t(event.second)};
            if (gQVDisplay != nullptr && stack != nullptr) {
                // The position is stored before the dispatcher call, so that handlers asking for
                // the mouse during the move find the new one. The display's mouse position is in
                // stack coordinates, while MouseMove takes the window's.
                gQVDisplay->SetMouseStackAndLocation(stack, at);
                gQVDisplay->SetMousePosition(static_cast<QVStack*>(stack)->WindowToStackPoint(at));
            }
            dispatcher->MouseMove(window, at.x, at.y);
            break;
        }
        case ReplayEvent::kDown:
        case ReplayEvent::kDoubleDown:
            SetButton(event.first, true);
            // A press carries no coordinates; it lands where the last move left the mouse.
            if (gQVDisplay != nullptr) gQVDisplay->SetClickPosition(gQVDisplay->GetMousePosition());
            if (event.kind == ReplayEvent::kDown)
                dispatcher->MouseDown(window, uint16_t(event.first));
            else
                dispatcher->DoubleDown(window, uint16_t(event.first));
            break;
        case ReplayEvent::kTripleDown:
            SetButton(event.first, true);
            if (gQVDisplay != nullptr) {
                gQVDisplay->SetClickPosition(gQVDisplay->GetMousePosition());
                // The mark is set just around this MouseDown and taken back after it, so later
                // presses don't count as third clicks.
                gQVDisplay->NoteThirdClick(true);
            }
            dispatcher->MouseDown(window, uint16_t(event.first));
            if (gQVDisplay != nullptr) gQVDisplay->NoteThirdClick(false);
            break;
        case ReplayEvent::kUp:
        case ReplayEvent::kDoubleUp:
            // The bit is cleared before the call, so handlers of the release already see the
            // button as up.
            SetButton(event.first, false);
            if (event.kind == ReplayEvent::kUp)
                dispatcher->MouseUp(window, uint16_t(event.first));
            else
                dispatcher->DoubleUp(window, uint16_t(event.first));
            break;
        case ReplayEvent::kKey:
        case ReplayEvent::kKeyUp: {
            QVAutoStringRef text;
            if (!CreateUtf8String(event.text.c_str(), text)) return 1;
            if (event.kind == ReplayEvent::kKey)
                dispatcher->KeyDown(window, text.Get(), uint32_t(event.first));
            else
                dispatcher->KeyUp(window, text.Get(), uint32_t(event.first));
            break;
        }
        case ReplayEvent::kModifiers:
            // Replaces the whole state rather than adding to it, and sends nothing by itself;
            // following events see it.
            gQVModifierState = uint32_t(event.first);
            break;
        case ReplayEvent::kTool: {
            QVObject* card =
                stack != nullptr ? static_cast<QVStack*>(stack)->GetCurrentCard() : nullptr;
            QVAutoStringRef name;
            if (card == nullptr || !CreateUtf8String(event.text.c_str(), name)) return 1;
            QVExecContext context(card, nullptr, nullptr);
            context.ChooseTool(name.Get(), 0);
            break;
        }
        case ReplayEvent::kWait:
            // The line gives milliseconds and Wait takes seconds: 250 becomes 0.25. The parser's
            // limit of 3600000 is one hour.
            if (gQVDisplay != nullptr) gQVDisplay->Wait(event.first / 1000.0, true, false);
            break;
        case ReplayEvent::kFocusIn:
            dispatcher->FocusIn(window);
            break;
        case ReplayEvent::kFocusOut:
            dispatcher->FocusOut(window);
            break;
        case ReplayEvent::kClose:
            dispatcher->CloseRequest(window);
            break;
        case ReplayEvent::kPaste: {
            QVObject* pasted = nullptr;
            // A replayed paste with nothing to paste changes nothing, as the key would.
            (void)dispatcher->Paste(pasted, event.first != 0);
            break;
        }
        case ReplayEvent::kUndo:
            // Likewise an undo with nothing to undo.
            (void)QVUndoListUndoAll(gQVUndoList);
            break;
        case ReplayEvent::kAbortKey:
            if (gQVDisplay != nullptr) gQVDisplay->SimulateAbortKeyPress();
            break;
        case ReplayEvent::kWheel:
            if (stack != nullptr)
                gQVPlatformClients.window_input->Wheel(stack, uint32_t(event.first));
            break;
    }
    gQVMessageBoxObserver = nullptr;
    std::fflush(stdout);
    int status = 0;
    if (gQVExecErrors->GetCount() != 0) {
        PrintErrors(*gQVExecErrors);
        status = 1;
    }
    // Emptied after printing, so that the next event is judged by its own errors.
    gQVExecErrors->Clear();
    EndEvent();
    return status;
}

}  // namespace

int ReplayEvents(const char* path, QVStack* stack) {
    std::ifstream file(path);
    if (!file) {
        std::fprintf(stderr, "%s: cannot read the events file %s\n", gAppProgramName, path);
        return 2;
    }
    QVObjectHandle* held = stack != nullptr ? stack->GetHandle() : nullptr;
    if (held == nullptr) return 1;
    // Keeps the handle itself valid through the loop even if an event deletes the stack; the
    // Release after the loop balances it, and the exits inside the loop use break to reach it.
    held->Retain();
    std::string line;
    uint32_t number = 0;
    int status = 0;
    while (status == 0 && std::getline(file, line)) {
        // Blank and comment lines count too, so the number printed matches the line in the file.
        number += 1;
        ReplayEvent event;
        if (!ParseReplayLine(line, event)) {
            std::fprintf(stderr, "%s: line %u of the events is no event: %s\n", gAppProgramName,
                         unsigned(number), line.c_str());
            status = 2;
            break;
        }
        // A quit ends the replay with what came before it.
        if (gQVQuitting != 0) break;
        status = Replay(event, held);
    }
    held->Release();
    return status;
}
