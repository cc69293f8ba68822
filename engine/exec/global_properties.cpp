// The global property table and the accessors of the execution-context, engine and
// compatibility rows.
#include "engine/exec/global_properties.h"

#include <iterator>
#include <type_traits>

#include "engine/exec/context_properties.h"
#include "engine/exec/dates.h"
#include "engine/exec/debugger_support.h"
#include "engine/exec/digests.h"
#include "engine/exec/engine_settings.h"
#include "engine/exec/folders.h"
#include "engine/exec/fonts.h"
#include "engine/exec/math.h"
#include "engine/exec/message_sending.h"
#include "engine/exec/multimedia.h"
#include "engine/exec/network.h"
#include "engine/exec/print_properties.h"
#include "engine/exec/regex.h"
#include "engine/exec/security.h"
#include "engine/exec/server_hooks.h"
#include "engine/exec/transfer_data.h"
#include "engine/platform/display.h"
#include "engine/script/debugger.h"
#include "engine/script/error_list.h"
#include "engine/script/exec_context.h"
#include "engine/script/handler.h"
#include "engine/script/navigation_calls.h"
#include "engine/script/object_handle.h"
#include "engine/script/property.h"
#include "engine/script/script_host.h"
#include "engine/script/security.h"
#include "engine/script/variable.h"
#include "foundation/name.h"
#include "foundation/string.h"

extern "C" {
// A second table, searched by QVGlobalPropertyLookup after the built-in one has no match. While it
// is null, only the built-in rows can be found.
const QVPropertyTable* gQVInterfacePropertyTable = nullptr;
// Apart from gQVScriptStackSize, the starting values from here to gQVMultiSpace are repeated in
// QVEngineResetGlobalProperties. Change a default in both places, or a reset engine will behave
// differently from a newly started one.
bool gQVAllowInterrupts = true;
uint32_t gQVStackLimit = kQVDefaultStackLimit;
// Has no property row. SetRecursionLimit reads it as the size of the script stack and derives its
// ceiling from it. It starts equal to gQVStackLimit, but a script that sets that property does not
// change this one, and neither does a reset.
uint32_t gQVScriptStackSize = kQVDefaultStackLimit;
uint16_t gQVZrqRuntimeBehaviour = 0;
uint16_t gQVScriptTextSize = 0;
uint16_t gQVUserLevel = 8;
// The getter reads this directly, but the property's setter stores true whatever it is given, so a
// script cannot make it false.
bool gQVUserModify = true;
bool gQVLongWindowTitles = false;
bool gQVBlindTyping = true;
bool gQVPowerKeys = true;
bool gQVTextArrows = true;
bool gQVScreenNoPixmaps = false;
bool gQVLowResolutionTimers = false;
bool gQVScreenVCSharedMemory = false;
uint16_t gQVSoundChannel = 0;
bool gQVMultiple = false;
uint16_t gQVMultiSpace = 1;
}

namespace {

// Reached in two ways: through the property accessors below, and through QVEngineSetHCImportStat
// and QVEngineCopyHCImportStat at the end. Both work on this one text, so a value set by the
// engine is what a script reads.
QVEngineText s_hc_import_stat;

// Named arrays, because a string literal cannot be a template argument, while an array with static
// storage can. GetNamedFolder takes their addresses.
constexpr char kEngineFolder[] = "engine";
constexpr char kHomeFolder[] = "home";
constexpr char kDocumentsFolder[] = "documents";
constexpr char kDesktopFolder[] = "desktop";
constexpr char kTemporaryFolder[] = "temporary";

// A row's getter has no parameter for a folder name, so the name is fixed as a template argument
// and each folder row gets an instantiation of its own with the ordinary getter signature.
template <const char* kName>
void GetNamedFolder(QVExecContext& context, void*, QVStringRef& r_value) {
    QVExecGetNamedFolder(context, kName, r_value);
}
QVEngineText s_script_text_font;
QVEngineText s_video_clip_player;

// ---- Accessor helpers -------------------------------------------------------------------

// A failure without an error code of its own (memory ran out): the caller adds its code.
void Fail(QVExecContext& context) {
    context.SetStatus(kQVExecStatusError);
}

// Hands over a string of the native text.
void GetConstantText(QVExecContext& context, const char* text, QVStringRef& r_value) {
    // On failure the reference is set to null next to the error status, so the receiver is not
    // left holding an uninitialised value that it might release. The other text getters below
    // follow the same rule.
    if (!QVStringCreateWithCString(text, r_value)) {
        r_value = nullptr;
        Fail(context);
    }
}

// Serves rows whose text is constant and empty. The shared string is retained because the receiver
// releases what it gets, as it would a newly made string.
void GetEmptyText(QVExecContext&, void*, QVStringRef& r_value) {
    r_value = static_cast<QVStringRef>(QVValueRetain(kQVEmptyString));
}

// Paired with a constant getter, this makes an assignment succeed without any effect. That differs
// from ReadOnlyRow, which leaves the setter null so that there is nothing to call.
void IgnoreText(QVExecContext&, void*, QVStringRef) {}
void IgnoreBool(QVExecContext&, void*, bool) {}

// Shared by the rows whose text lives in a QVEngineText. The caller receives a reference of its
// own through Copy, or null and the error status when the copy cannot be made.
void GetEngineText(QVExecContext& context, const QVEngineText& text, QVStringRef& r_value) {
    if (!text.Copy(r_value)) {
        r_value = nullptr;
        Fail(context);
    }
}

// The value is passed on as it came, null included. A failed Set becomes the error status alone,
// without an error code.
void SetEngineText(QVExecContext& context, QVEngineText& text, QVStringRef value) {
    if (!text.Set(value)) Fail(context);
}

void GetFileType(QVExecContext& context, void*, QVStringRef& r_value) {
    GetEngineText(context, gQVFileType, r_value);
}

void SetFileType(QVExecContext& context, void*, QVStringRef value) {
    SetEngineText(context, gQVFileType, value);
}

// A delimiter is kept unchanged (any length, empty too); the context holds its own copy so a
// text changed later by its maker leaves the delimiter alone.
template <void (QVExecContext::*kSet)(QVStringRef)>
void SetDelimiter(QVExecContext& context, void*, QVStringRef value) {
    // A null value is taken as empty text, so the copy always has a source. If the copy fails, the
    // context keeps its former delimiter, because the setter has not been called yet.
    QVStringRef copy;
    if (!QVStringCopy(value == nullptr ? kQVEmptyString : value, copy)) {
        Fail(context);
        return;
    }
    (context.*kSet)(copy);
    // Drops the reference this function made. The context's setter must have taken its own by now,
    // otherwise the delimiter would be left dangling.
    QVValueRelease(copy);
}

// The context's delimiter getters return a bool, while a row's getter returns nothing. This turns
// a false into a null reference and the error status.
template <bool (*kGet)(QVExecContext&, QVStringRef&)>
void GetDelimiter(QVExecContext& context, void*, QVStringRef& r_value) {
    if (!kGet(context, r_value)) {
        r_value = nullptr;
        Fail(context);
    }
}

// The context's flags and sensitivities never fail to read or set.
template <bool (*kGet)(QVExecContext&, bool&)>
void GetContextBool(QVExecContext& context, void*, bool& r_value) {
    (void)kGet(context, r_value);
}

// The bool that the setter returns is dropped, so a row built on this cannot tell a script that a
// value was refused. Use it only with setters that accept every bool.
template <bool (*kSet)(QVExecContext&, bool)>
void SetContextBool(QVExecContext& context, void*, bool value) {
    (void)kSet(context, value);
}

// The parameter type is taken from the global itself, so the row's property type has to match the
// variable: a uint16_t global placed in a bool row does not compile.
template <auto* kGlobal>
void GetGlobal(QVExecContext&, void*, std::remove_pointer_t<decltype(kGlobal)>& r_value) {
    r_value = *kGlobal;
}

// Stores the value unchecked, so a script can set anything the type holds, such as 65535 for
// gQVUserLevel. A property that needs a limit or a side effect must have a setter of its own, as
// the recursion limit and the cursor lock do.
template <auto* kGlobal>
void SetGlobal(QVExecContext&, void*, std::remove_pointer_t<decltype(kGlobal)> value) {
    *kGlobal = value;
}

// ---- Execution-context rows -------------------------------------------------------------

void GetCenturyCutoff(QVExecContext& context, void*, int16_t& r_value) {
    // The context's cutoff passes through a signed 16-bit property here and through an unsigned
    // cast in the setter. The two casts undo each other: -1 is stored as 65535 and reads back as
    // -1.
    r_value = int16_t(context.GetCenturyCutoff());
}

void SetCenturyCutoff(QVExecContext& context, void*, int16_t value) {
    context.SetCenturyCutoff(uint16_t(value));
}

void GetNumberFormat(QVExecContext& context, void*, void* r_storage) {
    // The context's fields are signed and the property's are unsigned. A negative field reads as
    // 0; a plain cast would turn -1 into 65535.
    auto clamp = [](int16_t field) { return uint16_t(field < 0 ? 0 : field); };
    *static_cast<QVNumberFormat*>(r_storage) = QVNumberFormat{
        clamp(context.GetNumberFormatWidth()), clamp(context.GetNumberFormatDecimals()),
        clamp(context.GetNumberFormatForcedDecimals())};
}

void SetNumberFormat(QVExecContext& context, void*, const void* storage) {
    // The property system passes custom values as untyped storage. Reading it as QVNumberFormat is
    // valid because kNumberFormatDescriptor gives that type's size and functions, so the row must
    // keep that descriptor.
    const auto& format = *static_cast<const QVNumberFormat*>(storage);
    // The reverse of the getter's clamp: values above the signed 16-bit maximum are held at it. A
    // width of 40000 is stored as 32767, where a plain cast would make it negative and it would
    // then read back as 0.
    auto clamp = [](uint16_t field) { return int16_t(field > INT16_MAX ? INT16_MAX : field); };
    context.SetNumberFormat(clamp(format.width), clamp(format.decimals), clamp(format.forced));
}

// Turns a script's text into the storage that SetNumberFormat later receives. Text that does not
// parse raises the property range error, and the false return tells the property system that there
// is no value to set.
bool ParseNumberFormat(QVExecContext& context, QVStringRef string, void* r_value) {
    if (QVNumberFormatParse(string, *static_cast<QVNumberFormat*>(r_value))) return true;
    context.Throw(kQVExecErrorPropertyRange);
    return false;
}

bool FormatNumberFormat(QVExecContext&, const void* value, QVStringRef& r_string) {
    return QVNumberFormatToString(*static_cast<const QVNumberFormat*>(value), r_string);
}

// The format is three plain integers that own nothing, so there is nothing to release; the
// descriptor still has a slot for this function.
void FreeNumberFormat(QVExecContext&, void*) {}

// Ties together the parts that handle the untyped storage: its size, then parsing, formatting and
// freeing. All of them, like the row's getter and setter, must agree that the storage holds a
// QVNumberFormat.
const QVPropertyCustomDescriptor kNumberFormatDescriptor = {
    "Engine.NumberFormat", sizeof(QVNumberFormat), ParseNumberFormat, FormatNumberFormat,
    FreeNumberFormat};
// Breaks the build if a field is added, removed or widened. Whoever changes the structure then has
// to revisit both clamps and the getter's initialiser, which go field by field.
static_assert(sizeof(QVNumberFormat) == 6, "the number format is three 16-bit fields");

// ---- Engine rows ------------------------------------------------------------------------

void GetExplicitVariables(QVExecContext&, void*, bool& r_value) {
    // Any nonzero stored value reads as true, while the setter stores just 1 or 0. The
    // preserve-variables pair below works in the same way.
    r_value = gQVExplicitVariables != 0;
}

void SetExplicitVariables(QVExecContext&, void*, bool value) {
    gQVExplicitVariables = value ? 1 : 0;
}

void GetPreserveVariables(QVExecContext&, void*, bool& r_value) {
    r_value = gQVPreserveVariables != 0;
}

void SetPreserveVariables(QVExecContext&, void*, bool value) {
    gQVPreserveVariables = value ? 1 : 0;
}

// Reads back the limit in force, which may differ from the number a script assigned, because the
// setter moves it into range.
void GetRecursionLimit(QVExecContext&, void*, uint32_t& r_value) {
    r_value = gQVRecursionLimit;
}

// At least 64 KiB and three times the stack already in use, so the handler that sets it can
// go on; then at most the stack the script fiber has, less 64 KiB, and never so much that the
// levels, with the margin evaluation checks against, could pass the end of the stack they
// really run on (a main thread whose limit is smaller, a thread of its own).
void SetRecursionLimit(QVExecContext&, void*, uint32_t value) {
    constexpr uint64_t kMargin = 65536;
    // The lower bounds come first. With 100000 bytes in use, a request for 1000 is raised to 65536
    // here and then to 300000 by the next test.
    uint64_t limit = value < kMargin ? kMargin : value;
    // Widened to 64 bits before multiplying, so the product cannot wrap: 1500000000 in use gives
    // 4500000000, which is more than 32 bits can hold.
    uint64_t in_use = 3 * uint64_t(QVRecursionStackInUse());
    if (limit < in_use) limit = in_use;
    // The size is compared before subtracting because the values are unsigned, and a stack smaller
    // than the margin would otherwise give a huge ceiling. A stack of 8388608 bytes gives 8323072.
    uint64_t ceiling = gQVScriptStackSize > kMargin ? gQVScriptStackSize - kMargin : 0;
    uint64_t available = QVRecursionStackAvailable();
    uint64_t reserved = kMargin + kQVRecursionRunMargin;
    // A zero is not treated as an empty stack: the second bound is skipped and the ceiling from
    // the script stack's size stands alone.
    if (available != 0) {
        // The same guard against unsigned wrap. When no more is available than is reserved, the
        // room is 0 and so is the ceiling.
        uint64_t room = available > reserved ? available - reserved : 0;
        if (room < ceiling) ceiling = room;
    }
    // Applied last, so the ceiling wins over both lower bounds. With a ceiling of 8323072 and
    // 3000000 bytes in use, the lower bound of 9000000 is cut back to 8323072.
    if (limit > ceiling) limit = ceiling;
    // The narrowing loses nothing, because the ceiling is below gQVScriptStackSize, itself a
    // 32-bit value.
    gQVRecursionLimit = uint32_t(limit);
}

void GetStackFileVersion(QVExecContext& context, void*, QVStringRef& r_value) {
    // The version is kept as a number and turned into text on each read, so a script sees the
    // formatted version and not necessarily the exact text it assigned.
    if (!QVStackFileVersionFormat(gQVStackFileVersion, r_value)) {
        r_value = nullptr;
        Fail(context);
    }
}

void SetStackFileVersion(QVExecContext& context, void*, QVStringRef value) {
    uint32_t version;
    // Parsed into a local first, so text that is not a version raises the error and leaves the
    // version in force unchanged.
    if (!QVStackFileVersionParse(value, version)) {
        context.Throw(kQVExecErrorStackFileVersion);
        return;
    }
    gQVStackFileVersion = version;
}

void GetSecureMode(QVExecContext&, void*, bool& r_value) {
    // True only when every category is forbidden; a mask that forbids just some of them reads as
    // false. Masking with kQVSecurityAll first keeps other bits in the mask from affecting the
    // comparison.
    r_value = (gQVSecureModeMask & kQVSecurityAll) == kQVSecurityAll;
}

// Any value turns it on, as the "-f" option does; nothing turns it off.
void SetSecureMode(QVExecContext&, void*, bool) {
    QVExecSetSecureMode();
}

void GetSecurityCategories(QVExecContext&, void*, uint32_t& r_bits) {
    // The full set of categories, whatever is forbidden at the moment. The names come from the
    // descriptor that this row shares with the permissions row.
    r_bits = kQVSecurityAll;
}

void GetSecurityPermissions(QVExecContext&, void*, uint32_t& r_bits) {
    // The mask records what is forbidden, so the permissions are its complement, cut down to the
    // known categories. Out of three categories with one forbidden, the other two are listed.
    r_bits = kQVSecurityAll & ~gQVSecureModeMask;
}

// Every category not named is forbidden from now on; none is ever allowed again.
void SetSecurityPermissions(QVExecContext&, void*, uint32_t bits) {
    QVSecurityRestrictTo(bits);
}

void GetHCImportStat(QVExecContext& context, void*, QVStringRef& r_value) {
    GetEngineText(context, s_hc_import_stat, r_value);
}

void SetHCImportStat(QVExecContext& context, void*, QVStringRef value) {
    SetEngineText(context, s_hc_import_stat, value);
}

void GetScriptTextFont(QVExecContext& context, void*, QVStringRef& r_value) {
    GetEngineText(context, s_script_text_font, r_value);
}

void SetScriptTextFont(QVExecContext& context, void*, QVStringRef value) {
    SetEngineText(context, s_script_text_font, value);
}

void GetVideoClipPlayer(QVExecContext& context, void*, QVStringRef& r_value) {
    GetEngineText(context, s_video_clip_player, r_value);
}

void SetVideoClipPlayer(QVExecContext& context, void*, QVStringRef value) {
    SetEngineText(context, s_video_clip_player, value);
}

// Reading gives the last seed set, so a seed read back gives the same sequence again.
void GetRandomSeed(QVExecContext&, void*, int32_t& r_value) {
    // After QVEngineResetGlobalProperties this reads 0, the seed set there.
    r_value = QVRandomGetSeed();
}

void SetRandomSeed(QVExecContext&, void*, int32_t value) {
    QVRandomSetSeed(value);
}

// Whatever a script sets, the user may modify.
void SetUserModify(QVExecContext&, void*, bool) {
    gQVUserModify = true;
}

void GetFontFilesInUse(QVExecContext& context, void*, QVStringRef& r_value) {
    // The listing function has already set the error status when it returns false, so Fail only
    // sets it again. What this branch adds is the null reference.
    if (!QVFontsListFontFilesInUse(context, r_value)) {
        r_value = nullptr;
        Fail(context);
    }
}

// ---- The debugger --------------------------------------------------------------------------

void GetLogMessage(QVExecContext& context, void*, QVStringRef& r_value) {
    // gQVLogMessage is a global of the debugger, so what a script sets here is the very text that
    // the debugger's own code holds.
    GetEngineText(context, gQVLogMessage, r_value);
}

void SetLogMessage(QVExecContext& context, void*, QVStringRef value) {
    SetEngineText(context, gQVLogMessage, value);
}

void GetDebugContext(QVExecContext& context, void*, QVStringRef& r_value) {
    if (!QVExecGetDebugContext(context, r_value)) {
        r_value = nullptr;
        Fail(context);
    }
}

void SetDebugContext(QVExecContext& context, void*, QVStringRef value) {
    // Nothing is checked here: the function is given the context, so reporting a bad value is left
    // to it.
    QVExecSetDebugContext(context, value);
}

void GetExecutionContexts(QVExecContext& context, void*, QVStringRef& r_value) {
    if (!QVExecGetExecutionContexts(context, r_value)) {
        r_value = nullptr;
        Fail(context);
    }
}

void GetDialogData(QVExecContext& context, void*, QVValueRef& r_value) {
    // The variable keeps its own reference to the value, so another is retained for the caller.
    // Without it the caller's release would take away the variable's reference.
    r_value = QVValueRetain(gQVDialogDataVariable->GetValueRef());
    (void)context;
}

void SetDialogData(QVExecContext& context, void*, QVValueRef value) {
    // Replace mode makes the new value take the place of the old one. The variable can refuse it,
    // and that shows as the error status.
    if (!gQVDialogDataVariable->PutValue(context, value, kQVPutModeReplace)) Fail(context);
}

// The session and output settings of a server run mode, through the server hooks.
template <typename T, T (*kGet)(QVExecContext&)>
void GetServer(QVExecContext& context, void*, T& r_value) {
    // The result is handed on as it comes. For the text settings this means that the hook's
    // reference goes to the caller without a retain here, so such a hook must return one that the
    // caller may release.
    r_value = kGet(context);
}

// For settings whose hook returns nothing. A hook that has to refuse a value can do so only
// through the context it is given.
template <typename T, void (*kSet)(QVExecContext&, T)>
void SetServer(QVExecContext& context, void*, T value) {
    kSet(context, value);
}

// Kept apart from SetServer because the text hooks return a bool: storing a text can fail, and
// false becomes the error status.
template <bool (*kSet)(QVExecContext&, QVStringRef)>
void SetServerText(QVExecContext& context, void*, QVStringRef value) {
    if (!kSet(context, value)) Fail(context);
}

// The numbers are what QVServerGetErrorMode and QVServerSetErrorMode exchange with this row, so an
// entry cannot be renumbered here without changing the hooks as well.
const QVExecEnumEntry kErrorModes[] = {
    {"", 0, 0}, {"quiet", 1, 0}, {"inline", 2, 0}, {"stderr", 3, 0}, {"debugger", 4, 0},
};
const QVExecEnumDescriptor kErrorModeType = {"Server.ErrorMode", uint32_t(std::size(kErrorModes)),
                                             kErrorModes};
// The same agreement with the line ending hooks: setting "crlf" passes 2 to
// QVServerSetOutputLineEndings.
const QVExecEnumEntry kLineEndings[] = {{"lf", 0, 0}, {"cr", 1, 0}, {"crlf", 2, 0}};
const QVExecEnumDescriptor kLineEndingsType = {"Server.OutputLineEndings",
                                               uint32_t(std::size(kLineEndings)), kLineEndings};
// Names that share a number are aliases. "iso-8859-1" and "linux" both pass 2 to the hook, which
// therefore cannot tell which word the script used. A new alias needs only another entry, because
// the descriptor takes its count from the array.
const QVExecEnumEntry kTextEncodings[] = {
    {"windows-1252", 0, 0}, {"windows", 0, 0}, {"native", 0, 0},     {"macintosh", 1, 0},
    {"macroman", 1, 0},     {"mac", 1, 0},     {"iso-8859-1", 2, 0}, {"linux", 2, 0},
    {"utf-8", 3, 0},        {"utf8", 3, 0},
};
const QVExecEnumDescriptor kTextEncodingType = {
    "Server.OutputTextEncoding", uint32_t(std::size(kTextEncodings)), kTextEncodings};

void GetStacksInUse(QVExecContext& context, void*, QVStringRef& r_value) {
    if (!QVEngineEvalStacksInUse(context, r_value)) {
        r_value = nullptr;
        Fail(context);
    }
}

// A list that cannot be made reads as empty.
template <bool (*kGet)(QVStringRef&)>
void GetDebuggerList(QVExecContext&, void*, QVStringRef& r_value) {
    // No status is set here, unlike in the getters that call Fail, so a script reading breakpoints
    // or watched variables goes on with an empty list.
    if (!kGet(r_value)) r_value = static_cast<QVStringRef>(QVValueRetain(kQVEmptyString));
}

// The setters are members of the context, so the template takes a member pointer and calls it on
// the context that runs the assignment.
template <bool (QVExecContext::*kSet)(QVStringRef)>
void SetDebuggerList(QVExecContext& context, void*, QVStringRef value) {
    // Null is passed on as empty text, so the member functions do not have to handle a null list.
    if (!(context.*kSet)(value != nullptr ? value : kQVEmptyString)) Fail(context);
}

// The stack's short name while it exists.
void GetTraceStack(QVExecContext& context, void*, QVStringRef& r_value) {
    // The empty answer is put in place first, so each early return below leaves a valid reference
    // that the caller can release.
    r_value = static_cast<QVStringRef>(QVValueRetain(kQVEmptyString));
    // Two cases end in the same empty answer: no handle was ever assigned, or the handle no longer
    // leads to a stack.
    QVObject* stack = gQVTraceStack != nullptr ? gQVTraceStack->Get() : nullptr;
    if (stack == nullptr) return;
    // The name is read in a second context made from the caller's. If the read or the conversion
    // fails, the status lands there, and the script asking for the property gets empty text and
    // not an error.
    QVExecContext reader(context);
    QVExecValue name = QVExecValueEmpty();
    QVStringRef text;
    if (!QVHost().GetProperty(reader, stack, 0, kQVPropertyShortName, nullptr, false, name) ||
        !reader.ConvertExecValue(name, kQVExecValueKindStringRef, &text))
        return;
    // Gives back the empty string retained at the top before the reference is overwritten, since
    // overwriting it alone would leak it.
    QVValueRelease(r_value);
    r_value = text;
}

// Empty stops tracing a stack; otherwise the stack is found from the default stack.
void SetTraceStack(QVExecContext& context, void*, QVStringRef value) {
    if (value == nullptr || QVStringIsEmpty(value)) {
        // Clearing also stops tracing through gQVTracing. The assignment at the end of this
        // function does not touch that flag, so naming a stack selects it without switching
        // tracing on.
        QVObjectHandleAssign(gQVTraceStack, nullptr);
        gQVTracing = 0;
        return;
    }
    QVNameRef name;
    if (!QVNameCreate(value, name)) {
        Fail(context);
        return;
    }
    QVObject* stack = QVHost().FindStackByName(QVHost().GetDefaultStack(), name);
    // Released straight after the search, the name's only use, so neither the error path nor the
    // successful one has to do it.
    QVValueRelease(name);
    // An unknown name raises an error and returns before the handle is assigned, so the stack
    // traced so far stays selected.
    if (stack == nullptr) {
        context.Throw(kQVExecErrorNoTraceStack);
        return;
    }
    QVObjectHandleAssign(gQVTraceStack, stack);
}

// ---- Compatibility rows -----------------------------------------------------------------

// ---- Lock rows --------------------------------------------------------------------------

// The locks the object model keeps are read and set through the navigation routines.
template <uint32_t kWhich>
void GetLock(QVExecContext&, void*, bool& r_value) {
    // The state is asked of the host at each read and no copy is kept here, so a lock changed
    // outside this property is seen too.
    r_value = QVHost().IsLocked(kWhich);
}

// The context goes along with the value, so the host can report a failure to the script that set
// the lock.
template <uint32_t kWhich>
void SetLock(QVExecContext& context, void*, bool value) {
    QVHost().SetLock(context, kWhich, value);
}

// The lock is set in either case and then taken off again for false. The host therefore gets a set
// before every clear, even when the dialogs were not locked.
void SetLockErrorDialogs(QVExecContext& context, void*, bool value) {
    QVHost().SetLock(context, kQVLockErrorDialogs, true);
    if (!value) QVHost().SetLock(context, kQVLockErrorDialogs, false);
}

// This lock is a plain global, read by the row through GetGlobal and not asked of the host.
// Locking only stores the flag.
void SetLockCursor(QVExecContext& context, void*, bool value) {
    gQVLockCursor = value;
    // On unlocking, the cursor that the lock was holding has to be worked out again, so the host
    // is asked to reset it for the stack of the running object. Without an object the host is
    // given a null stack.
    if (!value) {
        QVObject* object = context.GetObject();
        QVHost().ResetCursor(object != nullptr ? QVHost().GetStack(object) : nullptr, false);
    }
}

// Together with IgnoreBool this makes editMenus read as true after any assignment; GetFalse does
// the opposite for multiEffect.
void GetTrue(QVExecContext&, void*, bool& r_value) {
    r_value = true;
}

void GetFalse(QVExecContext&, void*, bool& r_value) {
    r_value = false;
}

// The row pairs this fixed word with IgnoreText, so a script may assign another value without an
// error but will read the same word back. The colormap row works alike.
void GetBufferMode(QVExecContext& context, void*, QVStringRef& r_value) {
    GetConstantText(context, "millions", r_value);
}

void GetColormap(QVExecContext& context, void*, QVStringRef& r_value) {
    GetConstantText(context, "fixed", r_value);
}

// The default stack's own editBackground; none to set it on is the error status.
constexpr uint32_t kEditBackgroundProperty = 25;

void GetEditBackground(QVExecContext&, void*, bool& r_value) {
    // Without a default stack the answer is false and no error is set, whereas the setter below
    // reports the missing stack.
    QVObject* stack = QVHost().GetDefaultStack();
    r_value = stack != nullptr && QVHost().IsEditingBackground(stack);
}

void SetEditBackground(QVExecContext& context, void*, bool value) {
    QVObject* stack = QVHost().GetDefaultStack();
    // The host takes property values in their general form, so the bool is wrapped by hand. The
    // kind must be set along with the field, since it tells the host which field to read.
    QVExecValue flag = QVExecValueEmpty();
    flag.kind = kQVExecValueKindBool;
    flag.bool_value = value;
    // The null test comes first, so the host is not called without a stack. The plain status is
    // set only when the host has raised nothing itself, which keeps its more precise error.
    if (stack == nullptr ||
        !QVHost().SetProperty(context, stack, 0, kEditBackgroundProperty, nullptr, false, flag))
        if (!context.HasError()) context.SetStatus(kQVExecStatusError);
}

void GetLoadedExtensions(QVExecContext& context, void*, QVStringRef& r_value) {
    // The reference is left as the host returned it. An error that the host has already raised is
    // kept; the bare status only fills in when there is none.
    if (!QVHost().ListLoadedExtensions(context, r_value) && !context.HasError())
        context.SetStatus(kQVExecStatusError);
}

// The long name of the menubar group of the stack in front; empty when there is none.
void GetMenubar(QVExecContext& context, void*, QVStringRef& r_value) {
    // Built like GetTraceStack: the empty string goes in first and is released only once the long
    // name has been converted, so the caller gets exactly one reference on each path.
    r_value = static_cast<QVStringRef>(QVValueRetain(kQVEmptyString));
    QVObject* group = QVHost().CurrentMenubar();
    if (group == nullptr) return;
    // A separate context takes the errors of the read, so a menubar whose name cannot be read
    // shows as empty and not as a failure of the script.
    QVExecContext reader(context);
    QVExecValue name = QVExecValueEmpty();
    QVStringRef text;
    if (!QVHost().GetProperty(reader, group, 0, kQVPropertyLongName, nullptr, false, name) ||
        !reader.ConvertExecValue(name, kQVExecValueKindStringRef, &text))
        return;
    QVValueRelease(r_value);
    r_value = text;
}

// ---- The table --------------------------------------------------------------------------

template <QVPropertyType kType>
constexpr QVPropertyEntry Row(uint32_t id, QVPropertyGetterOf<kType> getter,
                              QVPropertySetterOf<kType> setter,
                              QVPropertyDescriptorOf<kType> descriptor = nullptr) {
    // The accessor types follow from the property type, so a getter or setter with the wrong
    // signature fails to compile. Types with named values or untyped storage, such as enums, sets
    // and custom values, also pass their descriptor.
    return QVPropertyRow<kType>(id, getter, setter, descriptor);
}

// Leaves the setter null, which is what sets a read-only row apart. Use Row with one of the
// ignoring setters when an assignment should be accepted without effect.
template <QVPropertyType kType>
constexpr QVPropertyEntry ReadOnlyRow(uint32_t id, QVPropertyGetterOf<kType> getter,
                                      QVPropertyDescriptorOf<kType> descriptor = nullptr) {
    return QVPropertyRow<kType>(id, getter, nullptr, descriptor);
}

// A row of the indexed form name[key]; its accessors receive the key.
constexpr QVPropertyEntry KeyedRow(uint32_t id, QVPropertyGetterOf<kQVPropertyTypeAny> getter,
                                   QVPropertySetterOf<kQVPropertyTypeAny> setter) {
    // The arrayed flag is what tells this row from the plain row of the same id. The clipboard and
    // drag properties have both, and the lookup's indexed argument chooses between them.
    return QVPropertyRow<kQVPropertyTypeAny>(id, getter, setter, nullptr, {.arrayed = true});
}

// Only the address of the variable is needed, since both accessors are made from it. It suits
// properties that need no check, conversion or side effect, because a script's value goes straight
// into the global.
template <QVPropertyType kType, auto* kGlobal>
constexpr QVPropertyEntry GlobalRow(uint32_t id) {
    return Row<kType>(id, GetGlobal<kGlobal>, SetGlobal<kGlobal>);
}

// In table order: among rows of one id the first that matches a reference's form wins.
const QVPropertyEntry kGlobalProperties[] = {
    // The running handler's execution context.
    Row<kQVPropertyTypeBool>(kQVPropertyCaseSensitive, GetContextBool<QVExecGetCaseSensitive>,
                             SetContextBool<QVExecSetCaseSensitive>),
    Row<kQVPropertyTypeBool>(kQVPropertyFormSensitive, GetContextBool<QVExecGetFormSensitive>,
                             SetContextBool<QVExecSetFormSensitive>),
    Row<kQVPropertyTypeInt16>(kQVPropertyCenturyCutoff, GetCenturyCutoff, SetCenturyCutoff),
    Row<kQVPropertyTypeBool>(kQVPropertyConvertOctals, GetContextBool<QVExecGetConvertOctals>,
                             SetContextBool<QVExecSetConvertOctals>),
    Row<kQVPropertyTypeString>(kQVPropertyItemDelimiter, GetDelimiter<QVExecGetItemDelimiter>,
                               SetDelimiter<&QVExecContext::SetItemDelimiter>),
    Row<kQVPropertyTypeString>(kQVPropertyColumnDelimiter, GetDelimiter<QVExecGetColumnDelimiter>,
                               SetDelimiter<&QVExecContext::SetColumnDelimiter>),
    Row<kQVPropertyTypeString>(kQVPropertyRowDelimiter, GetDelimiter<QVExecGetRowDelimiter>,
                               SetDelimiter<&QVExecContext::SetRowDelimiter>),
    Row<kQVPropertyTypeString>(kQVPropertyLineDelimiter, GetDelimiter<QVExecGetLineDelimiter>,
                               SetDelimiter<&QVExecContext::SetLineDelimiter>),
    Row<kQVPropertyTypeBool>(kQVPropertyWholeMatches, GetContextBool<QVExecGetWholeMatches>,
                             SetContextBool<QVExecSetWholeMatches>),
    Row<kQVPropertyTypeBool>(kQVPropertyUseSystemDate, GetContextBool<QVExecGetUseSystemDate>,
                             SetContextBool<QVExecSetUseSystemDate>),
    Row<kQVPropertyTypeBool>(kQVPropertyUseUnicode, GetContextBool<QVExecGetUseUnicode>,
                             SetContextBool<QVExecSetUseUnicode>),
    Row<kQVPropertyTypeCustom>(kQVPropertyNumberFormat, GetNumberFormat, SetNumberFormat,
                               &kNumberFormatDescriptor),

    // The engine.
    ReadOnlyRow<kQVPropertyTypeString>(kQVPropertyScriptExecutionErrors, GetEmptyText),
    ReadOnlyRow<kQVPropertyTypeString>(kQVPropertyScriptParsingErrors, GetEmptyText),
    GlobalRow<kQVPropertyTypeUInt16, &gQVZrqRuntimeBehaviour>(kQVPropertyZrqRuntimeBehaviour),
    Row<kQVPropertyTypeString>(kQVPropertyHCImportStat, GetHCImportStat, SetHCImportStat),
    Row<kQVPropertyTypeString>(kQVPropertyScriptTextFont, GetScriptTextFont, SetScriptTextFont),
    GlobalRow<kQVPropertyTypeUInt16, &gQVScriptTextSize>(kQVPropertyScriptTextSize),
    GlobalRow<kQVPropertyTypeBool, &gQVAllowInterrupts>(kQVPropertyAllowInterrupts),
    Row<kQVPropertyTypeBool>(kQVPropertyExplicitVariables, GetExplicitVariables,
                             SetExplicitVariables),
    Row<kQVPropertyTypeBool>(kQVPropertyPreserveVariables, GetPreserveVariables,
                             SetPreserveVariables),
    GlobalRow<kQVPropertyTypeUInt32, &gQVStackLimit>(kQVPropertyStackLimit),
    // Recording and the platform player.
    Row<kQVPropertyTypeUInt16>(kQVPropertyRecordSampleSize, QVMultimediaGetRecordSampleSize,
                               QVMultimediaSetRecordSampleSize),
    Row<kQVPropertyTypeDouble>(kQVPropertyRecordRate, QVMultimediaGetRecordRate,
                               QVMultimediaSetRecordRate),
    Row<kQVPropertyTypeUInt16>(kQVPropertyRecordChannels, QVMultimediaGetRecordChannels,
                               QVMultimediaSetRecordChannels),
    Row<kQVPropertyTypeString>(kQVPropertyRecordCompression, QVMultimediaGetRecordCompression,
                               QVMultimediaSetRecordCompression),
    Row<kQVPropertyTypeString>(kQVPropertyRecordInput, QVMultimediaGetRecordInput,
                               QVMultimediaSetRecordInput),
    Row<kQVPropertyTypeBool>(kQVPropertyRecording, QVMultimediaGetRecording,
                             QVMultimediaSetRecording),
    Row<kQVPropertyTypeEnum>(kQVPropertyPlayDestination, QVMultimediaGetPlayDestination,
                             QVMultimediaSetPlayDestination, &kQVPlayDestinationType),
    Row<kQVPropertyTypeInt32>(kQVPropertyPlayLoudness, QVMultimediaGetPlayLoudness,
                              QVMultimediaSetPlayLoudness),
    Row<kQVPropertyTypeUInt16>(kQVPropertyQTIdleRate, QVMultimediaGetQTIdleRate,
                               QVMultimediaSetQTIdleRate),
    GlobalRow<kQVPropertyTypeBool, &gQVDontUseQT>(kQVPropertyDontUseQT),
    GlobalRow<kQVPropertyTypeBool, &gQVDontUseQTEffects>(kQVPropertyDontUseQTEffects),

    // Compatibility: constants.
    ReadOnlyRow<kQVPropertyTypeString>(kQVPropertyTextAlign, GetEmptyText),
    Row<kQVPropertyTypeString>(kQVPropertyTextFont, GetEmptyText, IgnoreText),
    Row<kQVPropertyTypeString>(kQVPropertyTextHeight, GetEmptyText, IgnoreText),
    Row<kQVPropertyTypeString>(kQVPropertyTextSize, GetEmptyText, IgnoreText),
    Row<kQVPropertyTypeString>(kQVPropertyTextStyle, GetEmptyText, IgnoreText),
    // The printer's settings.
    Row<kQVPropertyTypeString>(kQVPropertyPrintTitle,
                               qv_print_properties::GetText<kQVPropertyPrintTitle>,
                               qv_print_properties::SetText<kQVPropertyPrintTitle>),
    Row<kQVPropertyTypeString>(kQVPropertyPrintCommand,
                               qv_print_properties::GetText<kQVPropertyPrintCommand>,
                               qv_print_properties::SetText<kQVPropertyPrintCommand>),
    Row<kQVPropertyTypeString>(kQVPropertyPrintFontTable,
                               qv_print_properties::GetText<kQVPropertyPrintFontTable>,
                               qv_print_properties::SetText<kQVPropertyPrintFontTable>),
    Row<kQVPropertyTypeString>(kQVPropertyPrinterName,
                               qv_print_properties::GetText<kQVPropertyPrinterName>,
                               qv_print_properties::SetText<kQVPropertyPrinterName>),
    Row<kQVPropertyTypeString>(kQVPropertyPrinterOutput,
                               qv_print_properties::GetText<kQVPropertyPrinterOutput>,
                               qv_print_properties::SetText<kQVPropertyPrinterOutput>),
    Row<kQVPropertyTypeString>(kQVPropertyPrintRanges,
                               qv_print_properties::GetText<kQVPropertyPrintRanges>,
                               qv_print_properties::SetText<kQVPropertyPrintRanges>),
    Row<kQVPropertyTypeString>(kQVPropertyPrintPaperOrientation,
                               qv_print_properties::GetText<kQVPropertyPrintPaperOrientation>,
                               qv_print_properties::SetText<kQVPropertyPrintPaperOrientation>),
    Row<kQVPropertyTypeString>(kQVPropertyPrintDuplex,
                               qv_print_properties::GetText<kQVPropertyPrintDuplex>,
                               qv_print_properties::SetText<kQVPropertyPrintDuplex>),
    ReadOnlyRow<kQVPropertyTypeString>(kQVPropertyPrintPageNumber,
                                       qv_print_properties::GetText<kQVPropertyPrintPageNumber>),
    ReadOnlyRow<kQVPropertyTypeString>(kQVPropertyPrinterFeatures,
                                       qv_print_properties::GetText<kQVPropertyPrinterFeatures>),
    Row<kQVPropertyTypeData>(kQVPropertyPrinterSettings,
                             qv_print_properties::GetData<kQVPropertyPrinterSettings>,
                             qv_print_properties::SetData<kQVPropertyPrinterSettings>),
    ReadOnlyRow<kQVPropertyTypeString>(kQVPropertyAvailablePrinters,
                                       qv_print_properties::GetText<kQVPropertyAvailablePrinters>),
    Row<kQVPropertyTypeDouble>(kQVPropertyPrintCopies,
                               qv_print_properties::GetNumber<kQVPropertyPrintCopies>,
                               qv_print_properties::SetNumber<kQVPropertyPrintCopies>),
    Row<kQVPropertyTypeDouble>(kQVPropertyPrintScale,
                               qv_print_properties::GetNumber<kQVPropertyPrintScale>,
                               qv_print_properties::SetNumber<kQVPropertyPrintScale>),
    Row<kQVPropertyTypeDouble>(kQVPropertyPrintPaperScale,
                               qv_print_properties::GetNumber<kQVPropertyPrintPaperScale>,
                               qv_print_properties::SetNumber<kQVPropertyPrintPaperScale>),
    Row<kQVPropertyTypeBool>(kQVPropertyPrintRotated,
                             qv_print_properties::GetFlag<kQVPropertyPrintRotated>,
                             qv_print_properties::SetFlag<kQVPropertyPrintRotated>),
    Row<kQVPropertyTypeBool>(kQVPropertyPrintCollate,
                             qv_print_properties::GetFlag<kQVPropertyPrintCollate>,
                             qv_print_properties::SetFlag<kQVPropertyPrintCollate>),
    Row<kQVPropertyTypeBool>(kQVPropertyPrintColors,
                             qv_print_properties::GetFlag<kQVPropertyPrintColors>,
                             qv_print_properties::SetFlag<kQVPropertyPrintColors>),
    Row<kQVPropertyTypeBool>(kQVPropertyPrintCardBorders,
                             qv_print_properties::GetFlag<kQVPropertyPrintCardBorders>,
                             qv_print_properties::SetFlag<kQVPropertyPrintCardBorders>),
    Row<kQVPropertyTypeBool>(kQVPropertyPrintRowsFirst,
                             qv_print_properties::GetFlag<kQVPropertyPrintRowsFirst>,
                             qv_print_properties::SetFlag<kQVPropertyPrintRowsFirst>),
    Row<kQVPropertyTypeIntegerListCommas>(
        kQVPropertyPrintMargins, qv_print_properties::GetIntegers<kQVPropertyPrintMargins>,
        qv_print_properties::SetIntegers<kQVPropertyPrintMargins>),
    Row<kQVPropertyTypeIntegerListCommas>(
        kQVPropertyPrintPaperSize, qv_print_properties::GetIntegers<kQVPropertyPrintPaperSize>,
        qv_print_properties::SetIntegers<kQVPropertyPrintPaperSize>),
    Row<kQVPropertyTypeIntegerListCommas>(
        kQVPropertyPrintGutters, qv_print_properties::GetIntegers<kQVPropertyPrintGutters>,
        qv_print_properties::SetIntegers<kQVPropertyPrintGutters>),
    ReadOnlyRow<kQVPropertyTypeRectangle>(kQVPropertyPrintRect,
                                          qv_print_properties::GetRectangle<kQVPropertyPrintRect>),
    ReadOnlyRow<kQVPropertyTypeRectangle>(
        kQVPropertyPrintPaperRect, qv_print_properties::GetRectangle<kQVPropertyPrintPaperRect>),
    Row<kQVPropertyTypeString>(kQVPropertyPrintTextAlign, GetEmptyText, IgnoreText),
    Row<kQVPropertyTypeString>(kQVPropertyPrintTextFont, GetEmptyText, IgnoreText),
    Row<kQVPropertyTypeString>(kQVPropertyPrintTextHeight, GetEmptyText, IgnoreText),
    Row<kQVPropertyTypeString>(kQVPropertyPrintTextSize, GetEmptyText, IgnoreText),
    Row<kQVPropertyTypeString>(kQVPropertyPrintTextStyle, GetEmptyText, IgnoreText),
    Row<kQVPropertyTypeString>(kQVPropertyStackFiles, GetEmptyText, IgnoreText),
    Row<kQVPropertyTypeString>(kQVPropertyMenubar, GetMenubar, IgnoreText),
    Row<kQVPropertyTypeBool>(kQVPropertyEditMenus, GetTrue, IgnoreBool),
    Row<kQVPropertyTypeString>(kQVPropertyBufferMode, GetBufferMode, IgnoreText),
    Row<kQVPropertyTypeBool>(kQVPropertyMultiEffect, GetFalse, IgnoreBool),

    // The engine.
    GlobalRow<kQVPropertyTypeUInt16, &gQVUserLevel>(kQVPropertyUserLevel),
    Row<kQVPropertyTypeBool>(kQVPropertyUserModify, GetGlobal<&gQVUserModify>, SetUserModify),
    Row<kQVPropertyTypeBool>(kQVPropertySecureMode, GetSecureMode, SetSecureMode),
    ReadOnlyRow<kQVPropertyTypeSet>(kQVPropertySecurityCategories, GetSecurityCategories,
                                    &kQVSecurityCategoriesDescriptor),
    Row<kQVPropertyTypeSet>(kQVPropertySecurityPermissions, GetSecurityPermissions,
                            SetSecurityPermissions, &kQVSecurityCategoriesDescriptor),
    Row<kQVPropertyTypeInt32>(kQVPropertyRandomSeed, GetRandomSeed, SetRandomSeed),
    Row<kQVPropertyTypeUInt32>(kQVPropertyRecursionLimit, GetRecursionLimit, SetRecursionLimit),
    Row<kQVPropertyTypeString>(kQVPropertyStackFileVersion, GetStackFileVersion,
                               SetStackFileVersion),
    GlobalRow<kQVPropertyTypeBool, &gQVLongWindowTitles>(kQVPropertyLongWindowTitles),
    GlobalRow<kQVPropertyTypeBool, &gQVBlindTyping>(kQVPropertyBlindTyping),
    GlobalRow<kQVPropertyTypeBool, &gQVPowerKeys>(kQVPropertyPowerKeys),
    GlobalRow<kQVPropertyTypeBool, &gQVTextArrows>(kQVPropertyTextArrows),
    GlobalRow<kQVPropertyTypeBool, &gQVScreenNoPixmaps>(kQVPropertyScreenNoPixmaps),
    GlobalRow<kQVPropertyTypeBool, &gQVLowResolutionTimers>(kQVPropertyLowResolutionTimers),
    Row<kQVPropertyTypeString>(kQVPropertyColormap, GetColormap, IgnoreText),
    GlobalRow<kQVPropertyTypeBool, &gQVScreenVCSharedMemory>(kQVPropertyScreenVCSharedMemory),
    Row<kQVPropertyTypeString>(kQVPropertyVideoClipPlayer, GetVideoClipPlayer, SetVideoClipPlayer),
    GlobalRow<kQVPropertyTypeUInt16, &gQVSoundChannel>(kQVPropertySoundChannel),
    GlobalRow<kQVPropertyTypeBool, &gQVMultiple>(kQVPropertyMultiple),
    GlobalRow<kQVPropertyTypeUInt16, &gQVMultiSpace>(kQVPropertyMultiSpace),
    Row<kQVPropertyTypeString>(kQVPropertySslCertificates, QVExecGetSslCertificates,
                               QVExecSetSslCertificates),
    ReadOnlyRow<kQVPropertyTypeString>(kQVPropertyNetworkInterfaces, QVExecGetNetworkInterfaces),

    // The network.
    Row<kQVPropertyTypeDouble>(kQVPropertySocketTimeoutInterval, QVNetworkGetSocketTimeout,
                               QVNetworkSetSocketTimeout),
    Row<kQVPropertyTypeString>(kQVPropertyDefaultNetworkInterface, QVNetworkGetDefaultInterface,
                               QVNetworkSetDefaultInterface),
    GlobalRow<kQVPropertyTypeBool, &gQVAllowDatagramBroadcasts>(kQVPropertyAllowDatagramBroadcasts),
    Row<kQVPropertyTypeString>(kQVPropertyHttpProxy, QVNetworkGetHttpProxy, QVNetworkSetHttpProxy),
    Row<kQVPropertyTypeString>(kQVPropertyHttpHeaders, QVNetworkGetHttpHeaders,
                               QVNetworkSetHttpHeaders),
    Row<kQVPropertyTypeString>(kQVPropertyFtpProxy, QVNetworkGetFtpProxy, QVNetworkSetFtpProxy),
    ReadOnlyRow<kQVPropertyTypeString>(kQVPropertyUrlResponse, QVNetworkGetUrlResponse),

    // The debugger.
    GlobalRow<kQVPropertyTypeBool, &gQVDebugAbort>(kQVPropertyTraceAbort),
    GlobalRow<kQVPropertyTypeUInt16, &gQVTraceDelay>(kQVPropertyTraceDelay),
    GlobalRow<kQVPropertyTypeBool, &gQVDebugContinue>(kQVPropertyTraceReturn),
    Row<kQVPropertyTypeString>(kQVPropertyTraceStack, GetTraceStack, SetTraceStack),
    GlobalRow<kQVPropertyTypeUInt32, &gQVTraceUntil>(kQVPropertyTraceUntil),
    Row<kQVPropertyTypeString>(kQVPropertyBreakpoints, GetDebuggerList<QVGetBreakpoints>,
                               SetDebuggerList<&QVExecContext::SetBreakpoints>),
    Row<kQVPropertyTypeString>(kQVPropertyWatchedVariables, GetDebuggerList<QVGetWatchedVariables>,
                               SetDebuggerList<&QVExecContext::SetWatchedVariables>),
    Row<kQVPropertyTypeString>(kQVPropertyLogMessage, GetLogMessage, SetLogMessage),
    ReadOnlyRow<kQVPropertyTypeString>(kQVPropertyStacksInUse, GetStacksInUse),
    ReadOnlyRow<kQVPropertyTypeString>(kQVPropertyLoadedExtensions, GetLoadedExtensions),
    Row<kQVPropertyTypeString>(kQVPropertyDebugContext, GetDebugContext, SetDebugContext),
    ReadOnlyRow<kQVPropertyTypeString>(kQVPropertyExecutionContexts, GetExecutionContexts),
    Row<kQVPropertyTypeAny>(kQVPropertyDialogData, GetDialogData, SetDialogData),

    // What a server run mode sets; fixed here.
    Row<kQVPropertyTypeEnum>(kQVPropertyErrorMode, GetServer<uint32_t, QVServerGetErrorMode>,
                             SetServer<uint32_t, QVServerSetErrorMode>, &kErrorModeType),
    Row<kQVPropertyTypeEnum>(kQVPropertyOutputLineEndings,
                             GetServer<uint32_t, QVServerGetOutputLineEndings>,
                             SetServer<uint32_t, QVServerSetOutputLineEndings>, &kLineEndingsType),
    Row<kQVPropertyTypeEnum>(
        kQVPropertyOutputTextEncoding, GetServer<uint32_t, QVServerGetOutputTextEncoding>,
        SetServer<uint32_t, QVServerSetOutputTextEncoding>, &kTextEncodingType),
    Row<kQVPropertyTypeInt32>(kQVPropertySessionLifetime,
                              GetServer<int32_t, QVServerGetSessionLifetime>,
                              SetServer<int32_t, QVServerSetSessionLifetime>),
    Row<kQVPropertyTypeString>(kQVPropertySessionSavePath,
                               GetServer<QVStringRef, QVServerGetSessionSavePath>,
                               SetServerText<QVServerSetSessionSavePath>),
    Row<kQVPropertyTypeString>(kQVPropertySessionCookieName,
                               GetServer<QVStringRef, QVServerGetSessionCookieName>,
                               SetServerText<QVServerSetSessionCookieName>),
    Row<kQVPropertyTypeString>(kQVPropertySessionId, GetServer<QVStringRef, QVServerGetSessionId>,
                               SetServerText<QVServerSetSessionId>),

    // Files, folders and the shell.
    Row<kQVPropertyTypeUInt16>(kQVPropertyUmask, QVExecGetUmask, QVExecSetUmask),
    Row<kQVPropertyTypeString>(kQVPropertyFileType, GetFileType, SetFileType),
    Row<kQVPropertyTypeString>(kQVPropertySerialControlString, QVExecGetSerialControlString,
                               QVExecSetSerialControlString),
    GlobalRow<kQVPropertyTypeBool, &gQVHideConsoleWindows>(kQVPropertyHideConsoleWindows),
    Row<kQVPropertyTypeString>(kQVPropertyShellCommand, QVExecGetShellCommand,
                               QVExecSetShellCommand),
    Row<kQVPropertyTypeString>(kQVPropertyDefaultFolder, QVExecGetDefaultFolder,
                               QVExecSetDefaultFolder),
    ReadOnlyRow<kQVPropertyTypeString>(kQVPropertyEngineFolder, GetNamedFolder<kEngineFolder>),
    ReadOnlyRow<kQVPropertyTypeString>(kQVPropertyHomeFolder, GetNamedFolder<kHomeFolder>),
    ReadOnlyRow<kQVPropertyTypeString>(kQVPropertyDocumentsFolder,
                                       GetNamedFolder<kDocumentsFolder>),
    ReadOnlyRow<kQVPropertyTypeString>(kQVPropertyDesktopFolder, GetNamedFolder<kDesktopFolder>),
    ReadOnlyRow<kQVPropertyTypeString>(kQVPropertyTemporaryFolder,
                                       GetNamedFolder<kTemporaryFolder>),

    Row<kQVPropertyTypeBool>(kEditBackgroundProperty, GetEditBackground, SetEditBackground),

    // Locks.
    Row<kQVPropertyTypeBool>(kQVPropertyLockScreen, GetLock<kQVLockScreen>, SetLock<kQVLockScreen>),
    Row<kQVPropertyTypeBool>(kQVPropertyLockCursor, GetGlobal<&gQVLockCursor>, SetLockCursor),
    Row<kQVPropertyTypeBool>(kQVPropertyLockErrorDialogs, GetLock<kQVLockErrorDialogs>,
                             SetLockErrorDialogs),
    Row<kQVPropertyTypeBool>(kQVPropertyLockMenus, GetGlobal<&gQVLockMenus>, SetLock<kQVLockMenus>),
    Row<kQVPropertyTypeBool>(kQVPropertyLockMessages, GetLock<kQVLockMessages>,
                             SetLock<kQVLockMessages>),
    Row<kQVPropertyTypeBool>(kQVPropertyLockMoves, GetLock<kQVLockMoves>, SetLock<kQVLockMoves>),
    GlobalRow<kQVPropertyTypeBool, &gQVLockRecent>(kQVPropertyLockRecent),

    // Dates and fonts.
    GlobalRow<kQVPropertyTypeBool, &gQVTwelveHourTime>(kQVPropertyTwelveHourTime),
    ReadOnlyRow<kQVPropertyTypeString>(kQVPropertyFontFilesInUse, GetFontFilesInUse),

    // The clipboard and drags: each data row as a whole, then by key.
    Row<kQVPropertyTypeAny>(kQVPropertyClipboardData, QVGetLegacyClipboardData,
                            QVSetLegacyClipboardData),
    KeyedRow(kQVPropertyClipboardData, QVGetLegacyClipboardData, QVSetLegacyClipboardData),
    Row<kQVPropertyTypeAny>(kQVPropertyDragData, QVGetLegacyDragData, QVSetLegacyDragData),
    KeyedRow(kQVPropertyDragData, QVGetLegacyDragData, QVSetLegacyDragData),
    Row<kQVPropertyTypeAny>(kQVPropertyFullClipboardData, QVGetFullClipboardData,
                            QVSetFullClipboardData),
    KeyedRow(kQVPropertyFullClipboardData, QVGetFullClipboardData, QVSetFullClipboardData),
    Row<kQVPropertyTypeAny>(kQVPropertyFullDragData, QVGetFullDragData, QVSetFullDragData),
    KeyedRow(kQVPropertyFullDragData, QVGetFullDragData, QVSetFullDragData),
    Row<kQVPropertyTypeAny>(kQVPropertyRawClipboardData, QVGetRawClipboardData,
                            QVSetRawClipboardData),
    KeyedRow(kQVPropertyRawClipboardData, QVGetRawClipboardData, QVSetRawClipboardData),
    Row<kQVPropertyTypeAny>(kQVPropertyRawDragData, QVGetRawDragData, QVSetRawDragData),
    KeyedRow(kQVPropertyRawDragData, QVGetRawDragData, QVSetRawDragData),
    Row<kQVPropertyTypeEnum>(kQVPropertyDragAction, QVGetDragAction, QVSetDragAction,
                             &kQVDragActionDescriptor),
    Row<kQVPropertyTypeBool>(kQVPropertyAcceptDrop, QVGetAcceptDrop, QVSetAcceptDrop),
    Row<kQVPropertyTypeSet>(kQVPropertyAllowableDragActions, QVGetAllowableDragActions,
                            QVSetAllowableDragActions, &kQVAllowableDragActionsDescriptor),
    Row<kQVPropertyTypeUInt32>(kQVPropertyDragImage, QVGetDragImage, QVSetDragImage),
    Row<kQVPropertyTypeOptionalPoint>(kQVPropertyDragImageOffset, QVGetDragImageOffset,
                                      QVSetDragImageOffset),
};

}  // namespace

extern "C" {

// Finds the row for one form of a property reference. The result points into a table and is not
// owned by the caller; null means that neither table has a matching row.
const QVPropertyEntry* QVGlobalPropertyLookup(uint32_t property_id, bool effective, bool indexed) {
    // Made once and kept for the whole run, so the entries returned stay valid. The count is taken
    // from the array, so adding a row needs no change here.
    static const QVPropertyTable table = {nullptr, uint32_t(std::size(kGlobalProperties)),
                                          kGlobalProperties};
    const QVPropertyEntry* entry =
        QVPropertyTableFindEntry(&table, property_id, effective, indexed, 0);
    // Searched second, so a built-in row hides an interface row that matches the same reference.
    // The interface table still answers when the built-in one has the id but not in the form asked
    // for.
    if (entry == nullptr && gQVInterfacePropertyTable != nullptr)
        entry =
            QVPropertyTableFindEntry(gQVInterfacePropertyTable, property_id, effective, indexed, 0);
    return entry;
}

// Puts the engine's settings back to their starting values. A new global property needs a line
// here as well as its initial value, or its last setting will survive a reset. The settings of the
// running handler, such as its delimiters and number format, belong to the execution context and
// are not touched.
void QVEngineResetGlobalProperties(void) {
    // Drops the cached patterns along with the settings, so nothing compiled before the reset is
    // reused after it.
    QVRegexCacheClear();
    gQVAllowInterrupts = true;
    gQVExplicitVariables = 0;
    gQVPreserveVariables = 0;
    gQVStackLimit = kQVDefaultStackLimit;
    // Assigned directly, so the bounds that SetRecursionLimit applies to a script's value are not
    // applied to the default.
    gQVRecursionLimit = kQVDefaultRecursionLimit;
    // Allows every category again. The property setters can only forbid more, so this assignment
    // is what brings the permissions back to the full set.
    gQVSecureModeMask = 0;
    gQVNoFiles = false;
    gQVZrqRuntimeBehaviour = 0;
    // The stored texts are cleared through their own method, which gives up what they hold; the
    // plain globals around them only need an assignment.
    s_hc_import_stat.Clear();
    s_script_text_font.Clear();
    gQVScriptTextSize = 0;
    gQVUserLevel = 8;
    gQVUserModify = true;
    gQVLongWindowTitles = false;
    gQVBlindTyping = true;
    gQVPowerKeys = true;
    gQVTextArrows = true;
    gQVScreenNoPixmaps = false;
    gQVLowResolutionTimers = false;
    gQVScreenVCSharedMemory = false;
    s_video_clip_player.Clear();
    gQVSoundChannel = 0;
    gQVMultiple = false;
    gQVMultiSpace = 1;
    // The certificates and the proxy script are kept by the network code, so they are reset
    // through its functions and not by assigning a variable here.
    QVExecResetSslCertificates();
    QVNetworkReleaseProxyScript();
    gQVTwelveHourTime = true;
    gQVRecursionCheck = 1;
    gQVIdleRate = 200;
    gQVMoveSpeed = 200;
    gQVPenColor = gQVBrushColor = gQVAccentColor = gQVSelectionHandleColor = QVColor{0, 0, 0};
    gQVHiliteColor = QVColor{0, 0, 0x8080};
    gQVQuitting = 0;
    // The generator starts from a fixed seed, so scripts draw the same sequence of random numbers
    // after each reset until one of them sets another seed.
    QVRandomSetSeed(0);
    // The remaining settings are reset by the code that holds them: first the engine settings,
    // then the state kept by the host.
    QVEngineResetSettings();
    QVHost().ResetGlobals();
}

// Sets the text behind the property without an execution context, so a failure comes back as false
// and no status is set. The caller must check the result.
bool QVEngineSetHCImportStat(QVStringRef text) {
    return s_hc_import_stat.Set(text);
}

// The counterpart for reading. On success the caller owns the reference it receives; on failure,
// unlike the property getter, this does not set r_text to null, so the caller must not use it.
bool QVEngineCopyHCImportStat(QVStringRef& r_text) {
    return s_hc_import_stat.Copy(r_text);
}

}  // extern "C"
