// The input rules of the windowing display and the base answers of its client.
#include "engine/platform/window_input.h"

#include <new>

#include "engine/platform/platform_clients.h"
#include "foundation/string.h"

namespace {

// The shifted symbols of the digit keys, "0" to "9".
constexpr char kShiftedDigits[] = ")!@#$%^&*(";
// Virtual keys 186 to 192 and 219 to 222: unshifted, shifted.
constexpr char kPunctuation[][2] = {{';', ':'}, {'=', '+'}, {',', '<'}, {'-', '_'},
                                    {'.', '>'}, {'/', '?'}, {'`', '~'}};
constexpr char kBrackets[][2] = {{'[', '{'}, {'\\', '|'}, {']', '}'}, {'\'', '"'}};
// The keypad digits with Shift (Num Lock off): insert, end, down, page down, left, begin,
// right, home, up, page up.
constexpr uint32_t kShiftedKeypad[] = {0xFF9E, 0xFF9C, 0xFF99, 0xFF9B, 0xFF96,
                                       0xFF9D, 0xFF98, 0xFF95, 0xFF97, 0xFF9A};

}  // namespace

// Each base method calls QVPlatformClientMissing first and then gives an empty answer (null, false
// or 0 where it returns something), so a display that runs on a partly overridden client still
// gets a defined value if that call returns.
QVObject* QVWindowInputClient::FindStack(void*) {
    QVPlatformClientMissing();
    return nullptr;
}

bool QVWindowInputClient::KeyDown(QVWindow*, QVStringRef, uint32_t) {
    QVPlatformClientMissing();
    return false;
}

bool QVWindowInputClient::KeyUp(QVWindow*, QVStringRef, uint32_t) {
    QVPlatformClientMissing();
    return false;
}

void QVWindowInputClient::MouseMove(QVWindow*, int16_t, int16_t) {
    QVPlatformClientMissing();
}

void QVWindowInputClient::MouseDown(QVWindow*, uint16_t) {
    QVPlatformClientMissing();
}

void QVWindowInputClient::MouseUp(QVWindow*, uint16_t) {
    QVPlatformClientMissing();
}

void QVWindowInputClient::DoubleDown(QVWindow*, uint16_t) {
    QVPlatformClientMissing();
}

void QVWindowInputClient::DoubleUp(QVWindow*, uint16_t) {
    QVPlatformClientMissing();
}

void QVWindowInputClient::FocusIn(QVWindow*) {
    QVPlatformClientMissing();
}

void QVWindowInputClient::FocusOut(QVWindow*) {
    QVPlatformClientMissing();
}

void QVWindowInputClient::CloseRequest(QVWindow*) {
    QVPlatformClientMissing();
}

void QVWindowInputClient::Configure(QVWindow*) {
    QVPlatformClientMissing();
}

void QVWindowInputClient::StartDrag(QVWindow*, uint16_t) {
    QVPlatformClientMissing();
}

void QVWindowInputClient::DragEnter(QVWindow*) {
    QVPlatformClientMissing();
}

uint32_t QVWindowInputClient::DragMove(QVWindow*, int16_t, int16_t) {
    QVPlatformClientMissing();
    return 0;
}

void QVWindowInputClient::DragLeave(QVWindow*) {
    QVPlatformClientMissing();
}

uint32_t QVWindowInputClient::DragDrop(QVWindow*) {
    QVPlatformClientMissing();
    return 0;
}

void QVWindowInputClient::LoseMouse(QVObject*) {
    QVPlatformClientMissing();
}

void QVWindowInputClient::MouseEnter(QVObject*) {
    QVPlatformClientMissing();
}

void QVWindowInputClient::ResetCursor(QVObject*) {
    QVPlatformClientMissing();
}

void QVWindowInputClient::Iconify(QVObject*) {
    QVPlatformClientMissing();
}

void QVWindowInputClient::Uniconify(QVObject*) {
    QVPlatformClientMissing();
}

bool QVWindowInputClient::IsIconified(QVObject*) {
    QVPlatformClientMissing();
    return false;
}

uint32_t QVWindowInputClient::WindowMode(QVObject*) {
    QVPlatformClientMissing();
    return 0;
}

void QVWindowInputClient::Paint(QVObject*, QVGContextRef, QVGRegionRef) {
    QVPlatformClientMissing();
}

void QVWindowInputClient::Wheel(QVObject*, uint32_t) {
    QVPlatformClientMissing();
}

bool QVWindowInputClient::MouseGrabbed() {
    QVPlatformClientMissing();
    return false;
}

QVObject* QVWindowInputClient::DebuggedStack() {
    QVPlatformClientMissing();
    return nullptr;
}

bool QVWindowInputClient::LockMessages(bool) {
    QVPlatformClientMissing();
    return false;
}

void QVWindowInputClient::SetApplicationActive(bool) {
    QVPlatformClientMissing();
}

// The bool reference is not written here: the caller reads it only after setting it itself, or
// after a true result from an override.
bool QVWindowInputClient::Relaunch(const QVStringRef*, uint32_t, bool&) {
    QVPlatformClientMissing();
    return false;
}

void* QVWindowInputClient::DefaultStackWindow() {
    QVPlatformClientMissing();
    return nullptr;
}

void* QVWindowInputClient::StackWindow(QVObject*) {
    QVPlatformClientMissing();
    return nullptr;
}

void* QVWindowInputClient::DialogOwnerWindow() {
    QVPlatformClientMissing();
    return nullptr;
}

void* QVWindowInputClient::SuccessorWindow(QVObject*) {
    QVPlatformClientMissing();
    return nullptr;
}

// An own index of 0 with a count of 0 is a usable answer: QVPlanWindowOrder then finds own >=
// count and places just the window itself.
uint32_t QVWindowInputClient::WindowOrder(void*, bool, QVWindowOrderEntry*, uint32_t,
                                          uint32_t& r_own) {
    QVPlatformClientMissing();
    r_own = 0;
    return 0;
}

// The whole struct is replaced by its defaults, so no value the caller left in it survives.
void QVWindowInputClient::ReadSettings(QVWindowInputSettings& r_settings) {
    QVPlatformClientMissing();
    r_settings = QVWindowInputSettings{};
}

void QVWindowInputClient::RecomputeFonts() {
    QVPlatformClientMissing();
}

void QVWindowInputClient::ThemeChanged() {
    QVPlatformClientMissing();
}

void QVWindowInputClient::RedrawStack(QVObject*) {
    QVPlatformClientMissing();
}

bool QVWindowInputClient::Compose(uint32_t, QVStringRef, QVStringRef) {
    QVPlatformClientMissing();
    return false;
}

// On false the rectangle keeps whatever the caller had in it.
bool QVWindowInputClient::CompositionRect(QVRectangle&) {
    QVPlatformClientMissing();
    return false;
}

// Maps a Windows virtual key to an X11-style key symbol, or to the ASCII character for printing
// keys. The ranges are disjoint and index their tables by the offset from the first key. For
// example 65 gives 97 ("a") unshifted and 65 shifted, and 50 gives "2" or "@". Keys above 222 pass
// through unchanged; a key that no range or case covers, such as 200, gives 0.
uint32_t QVVirtualKeyCode(uint32_t key, bool shifted) {
    if (key > 222) return key;
    if (key >= 'A' && key <= 'Z') return shifted ? key : key + 32;
    if (key >= '0' && key <= '9') return shifted ? uint8_t(kShiftedDigits[key - '0']) : key;
    // Key 101 gives 0xFFB5 unshifted and, through index 5 of the table, 0xFF9D shifted.
    if (key >= 96 && key <= 105) return shifted ? kShiftedKeypad[key - 96] : 0xFFB0 + (key - 96);
    if (key >= 106 && key <= 111) return 0xFFAA + (key - 106);
    if (key >= 112 && key <= 135) return 0xFFBE + (key - 112);
    if (key >= 33 && key <= 40) {
        constexpr uint32_t kMoves[] = {0xFF55, 0xFF56, 0xFF57, 0xFF50,
                                       0xFF51, 0xFF52, 0xFF53, 0xFF54};
        return kMoves[key - 33];
    }
    // Keys 42 and 44 share the symbol 0xFF61, so the mapping cannot be reversed.
    if (key >= 41 && key <= 47) {
        constexpr uint32_t kEditing[] = {0xFF60, 0xFF61, 0xFF62, 0xFF61, 0xFF63, 0xFFFF, 0xFF6A};
        return kEditing[key - 41];
    }
    if (key >= 186 && key <= 192) return uint8_t(kPunctuation[key - 186][shifted ? 1 : 0]);
    // The first test has already returned for keys above 222, which keeps this index within the
    // four rows.
    if (key >= 219) return uint8_t(kBrackets[key - 219][shifted ? 1 : 0]);
    switch (key) {
        case 8:
            return 0xFF08;
        case 9:
            return 0xFF09;
        case 12:
            return shifted ? 0xFFB5 : 0xFFBD;
        case 13:
            return 0xFF0D;
        case 16:
            return 0xFFE1;
        case 17:
            return 0xFFE3;
        case 18:
            return 0xFFE9;
        case 19:
            return shifted ? 0xFF6B : 0xFF13;
        case 20:
            return 0xFFE5;
        case 27:
            return 0xFF1B;
        case 32:
            return 0x20;
        case 91:
            return 0xFF6C;
        case 92:
            return 0xFF6D;
        case 93:
            return 0xFF67;
        case 144:
            return 0xFF7F;
        case 145:
            return shifted ? 0xFF20 : 0xFF14;
        default:
            return 0;
    }
}

// Recognises AltGr as Windows reports it, a plain Control followed at once by an extended Alt.
// State 1 is the Control seen, 2 the Alt right after it, and 3 any key after that pair. A
// different second key drops back to 0. State 3 is left only through Filter, so Step must see each
// key in order.
void QVAltGr::Step(uint32_t key, bool extended) {
    constexpr uint32_t kControl = 17, kAlt = 18;
    if (state == 0)
        state = key == kControl && !extended ? 1 : 0;
    else if (state == 1)
        state = key == kAlt && extended ? 2 : 0;
    else
        state = 3;
}

// Acts only in state 3, so the Control and Alt presses themselves keep their modifiers. While bits
// 2 and 4 are both set they are removed together, 7 becoming 1, and the key types its character
// instead of acting as a shortcut. Once either bit is missing AltGr counts as released and the
// state starts over.
uint32_t QVAltGr::Filter(uint32_t modifiers) {
    if (state != 3) return modifiers;
    if ((modifiers & 6) == 6) return modifiers & ~6u;
    state = 0;
    return modifiers;
}

// Bit 24 of the parameter is Windows' extended-key flag. Step has to run before Filter: the first
// key after AltGr moves the state from 2 to 3, and only then are its modifiers filtered. The
// filtered modifiers go back to the caller.
uint32_t QVTranslateKey(uint32_t key, uint64_t parameter, QVAltGr& x_altgr, uint32_t& x_modifiers) {
    bool extended = (parameter & (1u << 24)) != 0;
    x_altgr.Step(key, extended);
    x_modifiers = x_altgr.Filter(x_modifiers);
    // The flag is all that tells the keypad's Enter from the main one, since both arrive as key
    // 13.
    if (key == 13 && extended) return 0xFF8D;
    // Either of the bits 1 and 128 selects the shifted symbol.
    return QVVirtualKeyCode(key, (x_modifiers & (1 | 128)) != 0);
}

// Kind 0 matches every message; a kind without a case, such as 5 or 6, matches none.
bool QVFlushKindRemoves(uint32_t kind, uint32_t message) {
    namespace m = qv_window_message;
    switch (kind) {
        case 0:
            return true;
        case 1:
            return message == m::kLeftDown || message == m::kLeftDouble ||
                   message == m::kRightDown || message == m::kRightDouble ||
                   message == m::kMiddleDown || message == m::kMiddleDouble;
        case 2:
            return message == m::kLeftUp || message == m::kRightUp || message == m::kMiddleUp;
        // Character messages go with the key presses, since Windows derives them from those;
        // leaving them queued would still deliver the text of a removed press.
        case 3:
            return message == m::kKeyDown || message == m::kSystemKeyDown || message == m::kChar ||
                   message == m::kSystemChar || message == m::kImeChar;
        case 4:
            return message == m::kKeyUp || message == m::kSystemKeyUp;
        case 7:
            return message == m::kSetFocus;
        default:
            return false;
    }
}

// False only for the last repetition of a key that was up before and is no dead key. With a count
// of 3 and the key up before, indexes 0 and 1 give true and index 2 false.
bool QVKeyRepetitionReleases(uint32_t index, uint32_t count, bool was_down, bool dead_key) {
    bool last = index + 1 == count;
    return !(last && !was_down && !dead_key);
}

// Both limits are strict, so a delta or an interval of 0 rules out any third click. A press at
// tick 5 after a click at 0xFFFFFFF0 counts as 21 ticks later.
bool QVIsThirdClick(bool armed, uint32_t press_time, uint32_t last_click_time, QVPoint last_click,
                    QVPoint point, const QVWindowInputSettings& settings) {
    if (!armed) return false;
    auto distance = [](int16_t a, int16_t b) { return uint32_t(a > b ? a - b : b - a); };
    // Tick counts wrap; the difference is taken modulo 2^32.
    return press_time - last_click_time < settings.double_click_interval &&
           distance(last_click.x, point.x) < settings.double_click_delta &&
           distance(last_click.y, point.y) < settings.double_click_delta;
}

// Reaching the delta on one axis is enough: with a delta of 4, a move of 4 starts a drag and a
// move of 3 does not. A delta of 0 starts one without any movement.
bool QVDragStarts(QVPoint click, QVPoint point, uint32_t drag_delta) {
    auto distance = [](int16_t a, int16_t b) { return uint32_t(a > b ? a - b : b - a); };
    return distance(click.x, point.x) >= drag_delta || distance(click.y, point.y) >= drag_delta;
}

// Releases the strings and then the array, which must come from new[]. Null slots are skipped, and
// a null array is accepted.
void QVRelaunchArgumentsFree(QVStringRef* arguments, uint32_t count) {
    if (arguments == nullptr) return;
    for (uint32_t i = 0; i < count; ++i)
        if (arguments[i] != nullptr) QVValueRelease(arguments[i]);
    delete[] arguments;
}

// Splits at blanks, tabs and zero units outside quotes. Quotes are dropped wherever they stand,
// and backslashes become slashes: "C:\My Docs" in quotes followed by -x gives C:/My Docs and -x.
// On success the caller owns the array and frees it with QVRelaunchArgumentsFree; on failure
// neither result is written.
bool QVRelaunchArgumentsSplit(const char16_t* text, size_t length, QVStringRef*& r_arguments,
                              uint32_t& r_count) {
    // At most one argument for every two units (a unit and a blank), plus one.
    size_t most = length / 2 + 1;
    auto* arguments = new (std::nothrow) QVStringRef[most]();
    // One buffer serves all arguments in turn; none can be longer than the text.
    auto* unit = new (std::nothrow) char16_t[length + 1];
    if (arguments == nullptr || unit == nullptr) {
        delete[] arguments;
        delete[] unit;
        return false;
    }
    uint32_t count = 0;
    bool ok = true;
    for (size_t at = 0; at < length && ok;) {
        if (text[at] == u' ' || text[at] == u'\t' || text[at] == 0) {
            at += 1;
            continue;
        }
        size_t used = 0;
        bool quoted = false;
        for (; at < length; ++at) {
            char16_t c = text[at];
            if (c == u'"') {
                quoted = !quoted;
                continue;
            }
            if (!quoted && (c == u' ' || c == u'\t' || c == 0)) break;
            unit[used++] = c == u'\\' ? u'/' : c;
        }
        // Runs even when no unit was collected, so an empty pair of quotes yields an empty
        // argument.
        ok = QVStringCreateWithChars(unit, used, arguments[count]);
        // Counting only created strings lets the failure path below release exactly those.
        if (ok) count += 1;
    }
    delete[] unit;
    if (!ok) {
        QVRelaunchArgumentsFree(arguments, count);
        return false;
    }
    r_arguments = arguments;
    r_count = count;
    return true;
}

// 0 means not handled, 1 handled with no window to hand over; any other value is the window
// itself.
uintptr_t QVRelaunchReply(bool handled, bool background, void* default_window) {
    if (!handled) return 0;
    if (background || default_window == nullptr) return 1;
    return reinterpret_cast<uintptr_t>(default_window);
}

// Builds a chain in which each placement names its predecessor through "after". With A, own B and
// C eligible, a backdrop D and activation, it writes A, B after A, C after B and D after C. The
// output needs room for count + 1 placements.
uint32_t QVPlanWindowOrder(const QVWindowOrderEntry* list, uint32_t count, uint32_t own,
                           void* window, void* after, bool activates, void* backdrop,
                           bool raise_windows, QVWindowPlacement* r_out, bool& r_no_activate) {
    uint32_t written = 0;
    auto eligible = [](const QVWindowOrderEntry& entry) {
        return !entry.iconified && entry.visible && !entry.topmost;
    };
    uint32_t end = own < count ? own : count;
    for (uint32_t i = 0; i < end; ++i) {
        if (!eligible(list[i])) continue;
        // Without activation these windows stay where they are, but "after" still advances, so the
        // own window lands behind the last eligible one.
        if (activates) r_out[written++] = {list[i].window, after, false};
        after = list[i].window;
    }
    // An own index outside the list means the window is not among the stacks listed, and it goes
    // behind all eligible ones.
    bool own_is_backdrop = own >= count;
    if (own_is_backdrop || (backdrop == nullptr && !raise_windows)) {
        r_out[written++] = {window, after, false};
        r_no_activate = false;
        return written;
    }
    for (uint32_t i = own; i < count; ++i) {
        bool is_own = i == own;
        // The own window is placed even when iconified, hidden or topmost; the others must be
        // eligible.
        if (!is_own && !eligible(list[i])) continue;
        r_out[written++] = {list[i].window, after, is_own && activates};
        after = list[i].window;
    }
    if (backdrop != nullptr) r_out[written++] = {backdrop, after, false};
    r_no_activate = true;
    return written;
}
