// The stack's property table: its own rows before the base object's, and the stack's forms of
// the base setters.
#include <cmath>
#include <cstring>
#include <iterator>

#include "engine/exec/engine_settings.h"
#include "engine/images/tile_cache.h"
#include "engine/objects/card.h"
#include "engine/objects/control.h"
#include "engine/objects/globals.h"
#include "engine/objects/parent_script.h"
#include "engine/objects/property_access.h"
#include "engine/objects/screen_lock.h"
#include "engine/platform/display.h"
#include "engine/platform/system.h"
#include "engine/script/colors.h"
#include "engine/script/exec_context.h"
#include "engine/script/exec_errors.h"
#include "engine/script/number_scan.h"
#include "engine/script/object_kinds.h"
#include "engine/script/property_ids.h"
#include "engine/script/property_value.h"
#include "engine/stacks/stack.h"
#include "engine/stacks/stack_list.h"
#include "engine/vm/externals.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/string_convert.h"

namespace {

// The chunk ordinal "first".
constexpr uint32_t kFirstOrdinal = 11;

// Property ids of the stack's rows (the keyword ids of the language).
enum : uint32_t {
    // Rows in kStackEntries are found by these numbers, so a wrong or repeated one answers for
    // another property without any compile error. The list is not strictly sorted, as 474 between
    // 370 and 371 shows, and the order carries no meaning.
    kPropertyEditBackground = 25,
    kPropertyLockScreen = 35,
    kPropertyIgnoreMouseEvents = 48,
    kPropertyMinStackFileVersion = 144,
    kPropertyShowInvisibles = 159,
    kPropertyLinkColor = 174,
    kPropertyLinkHiliteColor = 175,
    kPropertyLinkVisitedColor = 176,
    kPropertyUnderlineLinks = 177,
    kPropertyNumber = 226,
    kPropertyShowBorder = 227,
    kPropertyLockLocation = 260,
    kPropertyDisabled = 261,
    kPropertyEnabled = 262,
    kPropertyThreeD = 268,
    kPropertyBorderWidth = 275,
    kPropertyFullscreen = 306,
    kPropertyFullscreenMode = 307,
    kPropertyScaleFactor = 308,
    kPropertyScriptOnly = 309,
    kPropertySaveCompressed = 311,
    kPropertyCantAbort = 313,
    kPropertyAlwaysTrue = 314,
    kPropertyCantDelete = 315,
    kPropertyCantModify = 317,
    kPropertyCloseBox = 320,
    kPropertyDraggable = 321,
    kPropertyResizable = 322,
    kPropertyZoomBox = 323,
    kPropertyMinWidth = 324,
    kPropertyMinHeight = 325,
    kPropertyMaxWidth = 326,
    kPropertyMaxHeight = 327,
    kPropertyIconic = 328,
    kPropertyStartUpIconic = 329,
    kPropertyRecentCards = 330,
    kPropertyRecentNames = 331,
    kPropertyMainStack = 332,
    kPropertySubstacks = 333,
    kPropertyBackgroundIds = 334,
    kPropertyBackgroundNames = 335,
    kPropertyCardIds = 336,
    kPropertyCardNames = 337,
    kPropertyExternals = 338,
    kPropertyExternalPackages = 339,
    kPropertyExternalCommands = 340,
    kPropertyExternalFunctions = 341,
    kPropertyDestroyStack = 342,
    kPropertyDestroyWindow = 343,
    kPropertyAlwaysBuffer = 344,
    kPropertyPassword = 345,
    kPropertyPassKey = 346,
    kPropertyMode = 347,
    kPropertyWindowManagerPlace = 348,
    kPropertyPixmapId = 349,
    kPropertyWindowId = 350,
    kPropertyHcAddressing = 351,
    kPropertyHcStack = 352,
    kPropertyDynamicPaths = 353,
    kPropertyDecorations = 354,
    kPropertySize = 355,
    kPropertyFreeSize = 356,
    kPropertyMainStackId = 357,
    kPropertyToolTip = 366,
    kPropertyUnicodeToolTip = 367,
    kPropertyCharset = 370,
    kPropertyIcon = 474,
    kPropertyFormatForPrinting = 371,
    kPropertyWindowShape = 372,
    kPropertyMetal = 373,
    kPropertySystemWindow = 374,
    kPropertyLiveResizing = 375,
    kPropertyMinimizeBox = 376,
    kPropertyMaximizeBox = 377,
    kPropertyCollapseBox = 378,
    kPropertyScreen = 379,
    kPropertyCurrentCard = 383,
    kPropertyModifiedMark = 384,
    kPropertyCompositorType = 385,
    kPropertyCompositorCacheLimit = 386,
    kPropertyCompositorTileSize = 387,
    kPropertyAcceleratedRendering = 389,
    kPropertyUnicodeTitle = 399,
    kPropertySharedGroupIds = 407,
    kPropertySharedGroupNames = 408,
    kPropertyTitle = 497,
    kPropertyScroll = 565,
    kPropertyDeferScreenUpdates = 630,
    kPropertyDocumentFileName = 650,
};

// Stack flags this file reads and writes.
enum : uint32_t {
    // The prefix tells which word a bit belongs to: kFlag for flags_, kFlags2 for flags2_ and
    // kState for state_. GetFlag, GetFlag2 and their setters take a bare number and cannot notice
    // a bit meant for another word.
    kFlagCantAbort = kQVStackFlagCantAbort,
    kFlagMenubar = 0x20000,
    kFlagWindowManagerPlace = kQVStackFlagWindowManagerPlace,
    kFlagStartUpIconic = 0x4000000,
    kFlagFormatForPrinting = 0x8000000,
    kFlags2IgnoreMouseEvents = kQVStackFlags2IgnoreMouseEvents,
    kFlags2ModifiedMark = 0x200000,
    kStateCharsetMac = 0x10000000,
};

// Decoration bits.
enum : uint16_t {
    // These bits fill decorations_, which counts only while kQVStackFlagDecorationsSet is set in
    // flags_. The explicit start value 31 is 1 + 2 + 4 + 8 + 16, that is title, menu, minimize,
    // maximize and close.
    kDecorationTitle = 1,
    kDecorationMenu = 2,
    kDecorationMinimize = 4,
    kDecorationMaximize = 8,
    kDecorationClose = 16,
    kDecorationShape = 32,
    kDecorationMetal = 64,
    kDecorationNoShadow = 128,
    kDecorationSystem = 256,
    kDecorationLiveResizing = 512,
    kDecorationForceTaskbar = 1024,
    kDecorationNumber = 0x8000,
    // What a boolean decoration property starts from when the decorations were the default.
    kDecorationsExplicitStart = 31,
};

// Values of mode_. SetStyle puts an open stack back to 1, and SetCantModify switches between 1 and
// 2 but leaves a stack in any other mode alone.
enum : uint32_t {
    kModeEditable = 1,
    kModeLocked = 2,
    kModePulldown = 7,
};

enum : uint32_t {
    kErrorStackNoValue = 354,
    kErrorDecorations = 556,
    kErrorStackIdBelow = 557,
    kErrorFileNameNotMain = 566,
    kErrorTileSize = 744,
    kErrorCompositorType = 746,
    kErrorScaleFactor = 802,
    kErrorDocumentFileName = 882,
    kErrorScriptOnlyProtected = 887,
    kErrorPasswordRow = 904,
};

// Sets a bare error status when a call has failed without saying why. An error already in the
// context is kept, so a specific code thrown deeper down is not overwritten and callers may call
// this after any failure.
void Fail(QVExecContext& context) {
    if (!context.HasError()) context.SetStatus(kQVExecStatusError);
}

// ---- Decorations ------------------------------------------------------------------------------

struct DecorationsValue {
    // Zero means the decorations are the default, one means the word was chosen by a script. Two
    // values with the same word but different flags are therefore different settings.
    uint16_t explicit_flag;
    uint16_t word;
};

// One text name with two masks. The parsed mask is what reading the name adds, the formatted mask
// is the bit that makes the name appear when written. Reading menu adds 2 and 1, so it is written
// back as title,menu.
struct DecorationName {
    const char* name;
    uint16_t parsed;
    uint16_t formatted;
};

// The text names in the order they are written.
const DecorationName kDecorationNames[] = {
    {"title", kDecorationTitle, kDecorationTitle},
    {"menu", kDecorationMenu | kDecorationTitle, kDecorationMenu},
    {"minimize", kDecorationMinimize | kDecorationTitle, kDecorationMinimize},
    {"maximize", kDecorationMaximize | kDecorationTitle, kDecorationMaximize},
    {"close", kDecorationClose | kDecorationTitle, kDecorationClose},
    {"metal", kDecorationMetal, kDecorationMetal},
    {"system", kDecorationSystem, kDecorationSystem},
    {"noshadow", kDecorationNoShadow, kDecorationNoShadow},
    {"forcetaskbar", kDecorationForceTaskbar, kDecorationForceTaskbar},
};

// Covers only these four characters. ParseDecorations uses it to skip blanks in front of an item.
bool IsSpace(char16_t c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Accepts three forms, tried in this order: the word default, a plain number, and a comma list of
// names. The list title,close gives 1 | (16 | 1) = 17. The result is written to r_value only at
// the end, so a refused text leaves the storage as it was.
bool ParseDecorations(QVExecContext& context, QVStringRef text, void* r_value) {
    DecorationsValue value = {1, 0};
    uint16_t number = 0;
    if (QVStringIsEqualToCString(text, "default", kQVStringCompareCaseless)) {
        value = {0, 0};
    } else if (QVStringToUInt16(text, number)) {
        // The top bit remembers that the word came as a number, so that it is written back as one:
        // the text 5 is kept as 0x8005 and FormatDecorations prints 5 again, not a list of names.
        value.word = uint16_t(number | kDecorationNumber);
    } else {
        uint32_t length = QVStringGetLength(text);
        uint32_t start = 0;
        while (start < length) {
            uint32_t end = start;
            while (end < length && QVStringGetCharAtIndex(text, end) != ',')
                end += 1;
            // Blanks are dropped only in front of an item. In the text title, menu the second item
            // is menu, while a blank before a comma stays part of the item and makes the name
            // unknown.
            uint32_t first = start;
            while (first < end && IsSpace(QVStringGetCharAtIndex(text, first)))
                first += 1;
            QVAutoStringRef item;
            if (!QVStringCopySubstring(text, QVRange{first, end - first}, item.Out())) {
                Fail(context);
                return false;
            }
            bool known = false;
            for (const DecorationName& entry : kDecorationNames) {
                if (QVStringIsEqualToCString(item, entry.name, kQVStringCompareCaseless)) {
                    value.word |= entry.parsed;
                    known = true;
                    break;
                }
            }
            // One unknown item refuses the whole text. An empty item between two commas matches no
            // name either, so title,,menu throws.
            if (!known) {
                context.Throw(kErrorDecorations);
                return false;
            }
            // Steps over the comma. After a trailing comma start equals the length and the loop
            // ends, so title, with nothing behind it is read as title alone.
            start = end + 1;
        }
    }
    // The storage is untyped, so the value is copied as bytes instead of through a cast pointer,
    // which would need the right alignment and type.
    std::memcpy(r_value, &value, sizeof value);
    return true;
}

// Reverses ParseDecorations: default when the flag is zero, the number when it came as one, else
// the names in table order. The word 17 gives title,close. The shape bit and the live resizing bit
// have no name and are left out of the text.
bool FormatDecorations(QVExecContext&, const void* storage, QVStringRef& r_text) {
    DecorationsValue value;
    std::memcpy(&value, storage, sizeof value);
    if (value.explicit_flag == 0) return QVStringCreateWithCString("default", r_text);
    // Tested before the names, because the lower bits of a number would otherwise be spelled out
    // as decorations. The mask takes the mark away again, so 0x8005 prints as 5.
    if ((value.word & kDecorationNumber) != 0)
        return QVStringFormat(r_text, "%d", int32_t(value.word & 0x7FFF));
    QVAutoStringRef list;
    if (!QVStringCreateMutable(0, list.Out())) return false;
    for (const DecorationName& entry : kDecorationNames) {
        if ((value.word & entry.formatted) == 0) continue;
        // A separator goes in front of each name but the first, and the length of the list so far
        // tells which is the first. This way skipped entries leave no stray commas.
        if (QVStringGetLength(list) != 0 && !QVStringAppendChar(list, ',')) return false;
        if (!QVStringAppendNativeChars(list, entry.name, std::strlen(entry.name))) return false;
    }
    return list.HandTo(QVStringCopyAndRelease, r_text);
}

// The values stored by these custom types are plain numbers or untouched bytes that own no memory,
// so there is nothing to release.
void FreeNothing(QVExecContext&, void*) {}

// The size must stay that of DecorationsValue, since the parser, the formatter, GetDecorations and
// SetDecorations each copy that many bytes to or from the storage.
const QVPropertyCustomDescriptor kDecorationType = {"Interface.Decoration",
                                                    sizeof(DecorationsValue), ParseDecorations,
                                                    FormatDecorations, FreeNothing};

// The password rows' values: answered by the password-capable stack's own table.
bool ParseNothing(QVExecContext&, QVStringRef, void*) {
    // Takes any text and leaves the storage untouched. The refusal comes afterwards from
    // SetPasswordRow, so the error a script sees is the row's own and not one about the format of
    // the text.
    return true;
}
bool FormatNothing(QVExecContext&, const void*, QVStringRef& r_text) {
    // The caller receives a reference of its own, hence the retain even on a shared constant.
    r_text = QVValueRetain(kQVEmptyString);
    return true;
}

// ---- Enumerations -----------------------------------------------------------------------------

const QVExecEnumEntry kStyles[] = {
    {"toplevel", 1, 0},  {"modeless", 3, 0}, {"palette", 4, 0}, {"shadow", 4, 0},
    {"roundrect", 4, 0}, {"modal", 5, 0},    {"dialog", 5, 0},  {"movable", 5, 0},
    {"sheet", 6, 0},     {"drawer", 13, 1},
};
// The numbers are modes, not the bits kept in flags_; GetStyle and SetStyle translate. Palette,
// shadow and roundrect share 4, and modal, dialog and movable share 5, so which of these names was
// set cannot be told from the value.
const QVExecEnumDescriptor kStyleType = {"Interface.StackStyle", uint32_t(std::size(kStyles)),
                                         kStyles};

const QVExecEnumEntry kCharsets[] = {{"ISO", 0, 0}, {"MacOS", 1, 0}};
// The two values are those GetCharset answers: 0 for ISO and 1 for MacOS. The row that uses this
// type has no setter.
const QVExecEnumDescriptor kCharsetType = {"Interface.Charset", uint32_t(std::size(kCharsets)),
                                           kCharsets};

const QVExecEnumEntry kFullscreenModes[] = {
    {"", 0, 1},         {"", 1, 0},        {"exactfit", 2, 0}, {"letterbox", 3, 0},
    {"noborder", 4, 0}, {"noscale", 5, 0}, {"showAll", 6, 0},
};
const QVExecEnumDescriptor kFullscreenModeType = {
    "Interface.StackFullscreenMode", uint32_t(std::size(kFullscreenModes)), kFullscreenModes};

const QVExecEnumEntry kCompositorTypes[] = {
    {"", 0, 0},       {"none", 0, 1},          {"Software", 1, 0},       {"CoreGraphics", 2, 0},
    {"opengl", 3, 0}, {"Static OpenGL", 4, 0}, {"Dynamic OpenGL", 5, 0},
};
// The name opengl stands for either OpenGL kind. SetCompositorType replaces it with the dynamic or
// the static one before handing it to the stack.
const QVExecEnumDescriptor kCompositorType = {
    "Interface.CompositorType", uint32_t(std::size(kCompositorTypes)), kCompositorTypes};

// The sixteen bytes are only room for a value. Neither the conversions here nor the getters of the
// two password rows read or write them.
const QVPropertyCustomDescriptor kPasswordType = {"Interface.StackPassword", 16, ParseNothing,
                                                  FormatNothing, FreeNothing};

}  // namespace

// The accessors that the rows of kStackEntries point to. An optional getter receives a pointer to
// a slot: it fills the slot, or sets the pointer to null to answer that there is no value. Strings
// are handed out with a retained reference, and errors travel only through the context.
struct QVStackPropertyAccess {
    // Neither cast is checked. They hold because this table is handed out by
    // QVStack::GetPropertyTable, so the target's object is a stack. The first cast must name
    // QVPropertyTarget, since the stack pointer sits inside that record.
    static QVStack* Of(void* target) {
        return static_cast<QVStack*>(static_cast<QVPropertyTarget*>(target)->object);
    }
    // Many setters store their value on any stack and then stop here for a closed one, because
    // only an open stack has a window in use that must follow at once.
    static bool IsOpen(QVStack* stack) { return stack->open_count_ != 0; }

    // ---- Plain flags ----
    template <uint32_t kBit>
    static void GetFlag(QVExecContext&, void* target, bool& r_value) {
        r_value = (Of(target)->flags_ & kBit) != 0;
    }
    // Writes the bit and nothing more. Where the flag also affects the window or the fonts, a
    // setter of its own wraps this one and does the refresh, as SetCantModify, SetStartUpIconic
    // and SetFormatForPrinting do.
    template <uint32_t kBit>
    static void SetFlag(QVExecContext&, void* target, bool value) {
        QVStack* stack = Of(target);
        stack->flags_ = value ? stack->flags_ | kBit : stack->flags_ & ~kBit;
    }
    template <uint32_t kBit>
    static void GetFlag2(QVExecContext&, void* target, bool& r_value) {
        r_value = (Of(target)->flags2_ & kBit) != 0;
    }
    template <uint32_t kBit>
    static void SetFlag2(QVExecContext&, void* target, bool value) {
        Of(target)->SetFlags2Bit(kBit, value);
    }
    // The stack's window lets mouse events through, or takes them again: also the hidden
    // window a closed stack keeps, which its next open shows as it is.
    static void SetIgnoreMouseEvents(QVExecContext&, void* target, bool value) {
        QVStack* stack = Of(target);
        if (stack->SetFlags2Bit(kFlags2IgnoreMouseEvents, value)) stack->ApplyIgnoreMouseEvents();
    }
    // Together with IgnoreBool this serves rows that read as true and accept any value without
    // storing it, so a script that sets them gets no error and sees no change.
    static void GetTrue(QVExecContext&, void*, bool& r_value) { r_value = true; }
    static void IgnoreBool(QVExecContext&, void*, bool) {}
    static void GetZeroU16(QVExecContext&, void*, uint16_t& r_value) { r_value = 0; }
    // A fixed answer, the same for every stack. It does not measure anything.
    static void GetSize(QVExecContext&, void*, uint16_t& r_value) { r_value = 10000; }
    static void GetScroll(QVExecContext&, void* target, int32_t& r_value) {
        r_value = Of(target)->GetScroll();
    }

    // ---- Full screen and view ----
    static void SetFullscreen(QVExecContext&, void* target, bool value) {
        QVStack* stack = Of(target);
        // Needed for more than speed: setting true a second time would store the full-screen
        // rectangle over the saved one, and leaving full screen could not return to the old place.
        if (value == stack->IsFullscreen()) return;
        if (value) {
            // Must happen before the call to SetFullscreen below, while rect_ is still that of the
            // ordinary window. Leaving full screen asks for this saved rectangle again.
            stack->saved_fullscreen_rect_ = stack->rect_;
            stack->requested_rect_ = stack->rect_;
        } else {
            stack->requested_rect_ = stack->saved_fullscreen_rect_;
        }
        // Asked before and after the switch, because the answer may differ between the two states.
        // Only a real difference on an open stack makes the text be laid out anew.
        bool printer_fonts = stack->UsesPrinterFonts();
        stack->SetFullscreen(value);
        if (printer_fonts != stack->UsesPrinterFonts() && IsOpen(stack)) stack->OwnerFontChanged();
    }
    static void GetFullscreenMode(QVExecContext&, void* target, uint32_t& r_value) {
        r_value = Of(target)->GetFullscreenMode();
    }
    static void SetFullscreenMode(QVExecContext&, void* target, uint32_t value) {
        Of(target)->SetFullscreenMode(value);
    }
    static void GetScaleFactor(QVExecContext&, void* target, double& r_value) {
        r_value = Of(target)->GetScaleFactor();
    }
    // The negated comparison also catches a value that is not a number, since each comparison with
    // it is false. Finiteness is tested after narrowing, because the stack takes a float: 1e300 is
    // finite as a double but infinite as a float.
    static void SetScaleFactor(QVExecContext& context, void* target, double value) {
        // Neither 0, a negative nor a value without a size can scale a view.
        if (!(value > 0) || !std::isfinite(float(value))) return context.Throw(kErrorScaleFactor);
        Of(target)->SetScaleFactor(float(value));
    }
    static void GetAccelerated(QVExecContext&, void* target, bool& r_value) {
        // There is no separate flag to read: the property is true exactly while the stack has a
        // tile cache.
        r_value = Of(target)->HasTileCache();
    }
    static void SetAccelerated(QVExecContext&, void* target, bool value) {
        Of(target)->SetAcceleratedRendering(value);
    }
    static void GetCompositorType(QVExecContext&, void* target, uint32_t& r_value) {
        r_value = Of(target)->GetCompositorType();
    }
    static void SetCompositorType(QVExecContext& context, void* target, uint32_t value) {
        // The generic OpenGL kind is made concrete first: dynamic where the tile cache supports
        // it, otherwise static. Whether the stack accepts the chosen kind is decided by the call
        // below, and a refusal throws.
        if (value == kQVCompositorOpenGL)
            value = QVTileCache::IsCompositorTypeSupported(kQVCompositorDynamicOpenGL)
                        ? kQVCompositorDynamicOpenGL
                        : kQVCompositorStaticOpenGL;
        if (!Of(target)->SetCompositorType(value)) context.Throw(kErrorCompositorType);
    }
    static void GetCacheLimit(QVExecContext&, void* target, uint32_t*& x_value) {
        // The pointer comes in aimed at a slot for the number. Turning it to null reports that
        // there is no limit to tell, which is not an error.
        if (!Of(target)->GetCompositorCacheLimit(*x_value)) x_value = nullptr;
    }
    static void SetCacheLimit(QVExecContext& context, void* target, uint32_t* value) {
        // Although the value is optional when read, it cannot be cleared: setting nothing throws.
        // The optional rows for underlining and invisibles differ, since there no value removes
        // the stack's own setting.
        if (value == nullptr) return context.Throw(kErrorStackNoValue);
        Of(target)->SetCompositorCacheLimit(*value);
    }
    static void GetTileSize(QVExecContext&, void* target, uint32_t*& x_value) {
        if (!Of(target)->GetCompositorTileSize(*x_value)) x_value = nullptr;
    }
    static void SetTileSize(QVExecContext& context, void* target, uint32_t* value) {
        if (value == nullptr) return context.Throw(kErrorStackNoValue);
        // Checked before the stack is touched, so a refused size leaves the old one in force.
        if (!QVStack::IsValidTileSize(*value)) return context.Throw(kErrorTileSize);
        Of(target)->SetCompositorTileSize(*value);
    }
    static void GetDefer(QVExecContext&, void* target, bool& r_value) {
        r_value = Of(target)->GetDeferScreenUpdates();
    }
    static void GetEffectiveDefer(QVExecContext&, void* target, bool& r_value) {
        // The plain row tells what was set, this one whether it takes effect: deferring counts
        // only together with a tile cache. A stack with the setting on but no cache answers true
        // there and false here.
        r_value = Of(target)->GetDeferScreenUpdates() && Of(target)->HasTileCache();
    }
    static void SetDefer(QVExecContext&, void* target, bool value) {
        Of(target)->SetDeferScreenUpdates(value);
    }
    static void GetScreen(QVExecContext&, void* target, int16_t& r_value) {
        QVDisplayInfo screen = gQVDisplay != nullptr
                                   ? gQVDisplay->FindScreenForRect(Of(target)->rect_)
                                   : kQVNeutralScreen;
        // Scripts count screens from one while the display counts from zero, so index 0 is
        // answered as 1.
        r_value = int16_t(screen.index + 1);
    }

    // ---- Position in the family ----
    static void GetNumber(QVExecContext&, void* target, uint16_t& r_value) {
        // Answers the stack's place among the substacks of its owner, counted from one: the third
        // in the ring gives 3. A main stack, and a stack whose owner is missing or is not a stack,
        // answers 0.
        QVStack* stack = Of(target);
        r_value = 0;
        QVObject* owner = stack->GetOwner();
        if (stack->IsMainStack() || owner == nullptr || owner->GetType() != kQVObjectKindStack)
            return;
        QVStack* head = static_cast<QVStack*>(owner)->substacks_;
        uint16_t position = 0;
        QVRingListEach(head, [&](QVStack* substack) {
            position += 1;
            // Returning true goes on to the next substack. The position is counted before this
            // test so that the first one gets 1, and the walk ends as soon as the stack itself is
            // met.
            if (substack != stack) return true;
            r_value = position;
            return false;
        });
    }
    static void GetFileName(QVExecContext&, void* target, QVStringRef*& x_value) {
        // Looks only at the stack's own field, so a substack is not answered with the file of its
        // main stack here; the effective form does that. An empty name counts as no value.
        QVStringRef name = Of(target)->file_name_;
        if (name == nullptr || QVStringIsEmpty(name)) {
            x_value = nullptr;
            return;
        }
        *x_value = QVValueRetain(name);
    }
    static void GetEffectiveFileName(QVExecContext&, void* target, QVStringRef*& x_value) {
        QVStack* stack = Of(target);
        QVStack* main = stack->IsMainStack() ? stack : stack->GetMainStack();
        // Owners that never reach a main stack have no file.
        QVStringRef name = main != nullptr && main->IsMainStack() ? main->file_name_ : nullptr;
        if (name == nullptr || QVStringIsEmpty(name)) {
            x_value = nullptr;
            return;
        }
        *x_value = QVValueRetain(name);
    }
    static void SetFileName(QVExecContext& context, void* target, QVStringRef* value) {
        QVStack* stack = Of(target);
        if (!stack->IsMainStack()) return context.Throw(kErrorFileNameNotMain);
        // Setting no value is the same as setting an empty name. A failure is marked only if
        // SetFileName left no error of its own.
        if (!stack->SetFileName(value != nullptr ? *value : kQVEmptyString)) Fail(context);
    }
    static void GetMainStackId(QVExecContext& context, void* target, QVStringRef*& x_value) {
        QVStack* stack = Of(target);
        // A main stack answers no value, since it does not belong to another one. The test against
        // the stack itself keeps a stack from being reported as its own main stack.
        QVStack* main = stack->IsMainStack() ? nullptr : stack->GetMainStack();
        if (main == nullptr || main == stack) {
            x_value = nullptr;
            return;
        }
        // After a failure the slot may hold no usable string, so the pointer is set to null before
        // the error is marked.
        if (!main->GetLongId(*x_value)) {
            x_value = nullptr;
            Fail(context);
        }
    }
    static void GetMainStackName(QVExecContext&, void* target, QVStringRef& r_value) {
        QVStack* stack = Of(target);
        QVStack* main = stack->IsMainStack() ? stack : stack->GetMainStack();
        // Unlike the id row, this one always has a name to give: a main stack, or a substack with
        // no main stack to be found, answers with its own.
        if (main == nullptr) main = stack;
        r_value = QVValueRetain(QVNameGetString(main->GetName()));
    }
    static void SetMainStackName(QVExecContext& context, void* target, QVStringRef value) {
        if (!Of(target)->SetMainStack(context, value)) Fail(context);
    }
    static void GetSubstacks(QVExecContext& context, void* target, QVStringRef*& x_value) {
        // A null head means there are no substacks, which is answered as no value and not as an
        // empty text.
        QVStack* head = Of(target)->substacks_;
        if (head == nullptr) {
            x_value = nullptr;
            return;
        }
        QVAutoStringRef list;
        // The comma puts both steps into one return: the status is set, then the pointer is
        // cleared so that the unfilled slot is not taken for a string.
        if (!QVStringCreateMutable(0, list.Out())) return Fail(context), void(x_value = nullptr);
        bool ok = true;
        QVRingListEach(head, [&](QVStack* substack) {
            // Plain assignment is enough here, without looking at the old result: the callback
            // returns ok and the walk stops at the first failure, so ok is true whenever this line
            // is reached.
            if (QVStringGetLength(list) != 0) ok = QVStringAppendChar(list, '\n');
            ok = ok && QVStringAppend(list, QVNameGetString(substack->GetName()));
            return ok;
        });
        if (!ok || !list.HandTo(QVStringCopyAndRelease, *x_value)) {
            x_value = nullptr;
            Fail(context);
        }
    }
    static void SetSubstacks(QVExecContext& context, void* target, QVStringRef* value) {
        if (!Of(target)->SetSubstacks(context, value != nullptr ? *value : kQVEmptyString))
            Fail(context);
    }

    // ---- Style and editing ----
    static void GetStyle(QVExecContext&, void* target, uint32_t& r_value) {
        // Turns the style number into the mode a script sees: 0 to 4 become 1, 3, 4, 5 and 6. A
        // larger number has no entry and reads as 1, so the index never leaves the array.
        static const uint32_t kByBits[] = {1, 3, 4, 5, 6};
        uint32_t bits = Of(target)->GetStyle();
        r_value = bits < std::size(kByBits) ? kByBits[bits] : 1;
    }
    static void SetStyle(QVExecContext&, void* target, uint32_t value) {
        QVStack* stack = Of(target);
        // The way back from the mode to the stored bits. Palette, mode 4, is stored as 2, and
        // sheet is stored as 3 just like modal. Modes without a branch, such as toplevel with 1
        // and drawer with 13, become 0.
        uint32_t bits = value == 3 ? 1 : value == 4 ? 2 : value == 5 || value == 6 ? 3 : 0;
        stack->flags_ = (stack->flags_ & ~kQVStackFlagWindowStyle) | bits;
        if (IsOpen(stack)) {
            // The mode is reset before the window is rebuilt, so RecreateWindow runs with the
            // editable mode and not with one left over from the old style.
            stack->mode_ = kModeEditable;
            stack->RecreateWindow();
        }
    }
    static void SetCantModify(QVExecContext& context, void* target, bool value) {
        QVStack* stack = Of(target);
        // Remembered before the flag is written, both to notice a set that changes nothing and to
        // be able to undo one that is refused. On a closed stack only the flag changes.
        bool was = stack->GetCantModify();
        SetFlag<kQVStackFlagCantModify>(context, target, value);
        if (was == value || !IsOpen(stack)) return;
        if (!stack->IsUnlocked()) {
            // The flag was already written above, so it is put back before the error is thrown; a
            // refused set leaves the stack as it was.
            SetFlag<kQVStackFlagCantModify>(context, target, was);
            return context.Throw(kQVExecErrorScriptLocked);
        }
        // Only the editable and the locked mode follow the flag. A stack open in another mode,
        // such as a palette, keeps its mode but still goes through the steps below.
        if (stack->mode_ == kModeEditable || stack->mode_ == kModeLocked) {
            stack->mode_ = value ? kModeLocked : kModeEditable;
            // Both modes have the same window styles: the window is only told.
            if (stack->window_ != nullptr && gQVDisplay != nullptr)
                gQVDisplay->SetWindowMode(static_cast<QVWindow*>(stack->window_), stack->mode_);
        }
        stack->StopEditingBackground();
        stack->InvalidateTitle();
        stack->ResetCursor(true);
        if (gQVOpenStacks != nullptr) gQVOpenStacks->BringToFront(stack);
    }
    static void GetEditBackground(QVExecContext&, void* target, bool& r_value) {
        r_value = Of(target)->IsEditingBackground();
    }
    // True edits the current card's first group, else the stack's first background.
    static void SetEditBackground(QVExecContext& context, void* target, bool value) {
        QVStack* stack = Of(target);
        if (!IsOpen(stack)) return Fail(context);
        if (!value) {
            stack->StopEditingBackground();
        } else if (!stack->IsEditingBackground()) {
            // There may be no current card, and a card may hold no group. The search then goes on
            // to the stack's backgrounds; if none is found either, editing does not start and no
            // error is raised.
            QVCard* card = stack->GetCurrentCard();
            QVControl* group = card != nullptr
                                   ? card->GetChildByOrdinal(kFirstOrdinal, kQVObjectKindGroup, 0)
                                   : nullptr;
            if (group == nullptr) group = stack->FindBackgroundByOrdinal(kFirstOrdinal);
            if (group != nullptr) stack->StartEditingBackground(group);
        }
        stack->InvalidateTitle();
    }
    static void GetResizable(QVExecContext& context, void* target, bool& r_value) {
        GetFlag<kQVStackFlagResizable>(context, target, r_value);
    }
    static void SetResizable(QVExecContext& context, void* target, bool value) {
        QVStack* stack = Of(target);
        // The window is rebuilt only when the value really changes, so setting the same value
        // again on an open stack leaves its window alone.
        bool was = (stack->flags_ & kQVStackFlagResizable) != 0;
        SetFlag<kQVStackFlagResizable>(context, target, value);
        if (was != value && IsOpen(stack)) stack->RecreateWindow();
    }

    // ---- Title ----
    static void GetTitle(QVExecContext&, void* target, QVStringRef& r_value) {
        // A null field means no title was set and reads as an empty text. The retain gives the
        // caller a reference of its own, so a later SetTitle cannot take the string away from it.
        QVStringRef title = Of(target)->title_;
        r_value = QVValueRetain(title != nullptr ? title : kQVEmptyString);
    }
    static void SetTitle(QVExecContext& context, void* target, QVStringRef value) {
        QVStack* stack = Of(target);
        // The copy is made before the old title is released. If copying fails the old title stays,
        // and the order also holds when the given string is the very one stored.
        QVStringRef copy = nullptr;
        if (!QVStringCopy(value, copy)) return Fail(context);
        if (stack->title_ != nullptr) QVValueRelease(stack->title_);
        stack->title_ = copy;
        stack->InvalidateTitle();
    }
    static void GetUnicodeTitle(QVExecContext& context, void* target, QVDataRef& r_value) {
        QVStringRef title = Of(target)->title_;
        // The title is kept as a string and encoded on each read, so both title rows share one
        // field and cannot disagree.
        if (!QVStringEncode(title != nullptr ? title : kQVEmptyString, kQVStringEncodingUTF16,
                            false, r_value)) {
            r_value = nullptr;
            Fail(context);
        }
    }
    static void SetUnicodeTitle(QVExecContext& context, void* target, QVDataRef value) {
        // The decoded text lives only until the end of this call. That is enough because SetTitle
        // stores a copy of its own.
        QVAutoStringRef text;
        if (!QVStringDecode(value, kQVStringEncodingUTF16, false, text.Out())) return Fail(context);
        SetTitle(context, target, text);
    }

    // ---- Decorations ----
    static void GetDecorations(QVExecContext&, void* target, void* r_storage) {
        // The word is answered even while the decorations are the default. FormatDecorations looks
        // at the flag first and then writes default without reading it.
        QVStack* stack = Of(target);
        DecorationsValue value = {uint16_t((stack->flags_ & kQVStackFlagDecorationsSet) != 0),
                                  stack->decorations_};
        std::memcpy(r_storage, &value, sizeof value);
    }
    static void SetDecorations(QVExecContext&, void* target, const void* storage) {
        DecorationsValue value;
        std::memcpy(&value, storage, sizeof value);
        QVStack* stack = Of(target);
        bool was_explicit = (stack->flags_ & kQVStackFlagDecorationsSet) != 0;
        bool now_explicit = value.explicit_flag != 0;
        // Both parts must match for the set to be skipped. Going from the default to an explicit
        // list is a change even when the word is the same, because the word counts only when
        // explicit.
        if (was_explicit == now_explicit && stack->decorations_ == value.word) return;
        stack->flags_ = now_explicit ? stack->flags_ | kQVStackFlagDecorationsSet
                                     : stack->flags_ & ~kQVStackFlagDecorationsSet;
        stack->decorations_ = value.word;
        RebuildForDecorations(stack);
    }
    static void RebuildForDecorations(QVStack* stack) {
        // An open stack gets a new window at once. A closed one may still keep its hidden window,
        // built with the old decorations, so that window is destroyed and cannot be shown again at
        // the next open.
        if (IsOpen(stack)) {
            stack->RecreateWindow();
        } else if (stack->window_ != nullptr) {
            stack->DestroyWindow();
            // The record of the title last shown belonged to the destroyed window. It is reset to
            // empty, so it does not claim that a later window already shows that title.
            if (stack->shown_title_ != nullptr) QVValueRelease(stack->shown_title_);
            stack->shown_title_ = QVValueRetain(kQVEmptyString);
        }
    }
    // Bits of a word that is not explicit do not count. With default decorations this answers
    // false for each bit, so closeBox and its like read false although the window may show the
    // parts.
    static bool ExplicitBit(QVStack* stack, uint16_t bit) {
        return (stack->flags_ & kQVStackFlagDecorationsSet) != 0 &&
               (stack->decorations_ & bit) != 0;
    }
    // The boolean decoration properties make the decorations explicit first.
    static void ChangeDecoration(QVStack* stack, uint16_t bit, bool set) {
        // A stack with default decorations has no meaningful word to change, so it starts from 31.
        // Setting closeBox to false then gives 31 & ~16 = 15, and setting metal to true gives 31 |
        // 64 = 95.
        if ((stack->flags_ & kQVStackFlagDecorationsSet) == 0) {
            stack->flags_ |= kQVStackFlagDecorationsSet;
            stack->decorations_ = kDecorationsExplicitStart;
        }
        // SetDraggable passes 0, which asks only for the step above. The word is then left as it
        // is.
        if (bit != 0)
            stack->decorations_ =
                uint16_t(set ? stack->decorations_ | bit : stack->decorations_ & ~bit);
        if (IsOpen(stack)) stack->RecreateWindow();
    }
    // The bit is fixed by the row. Two pairs of rows share one: zoomBox and maximizeBox use 8,
    // collapseBox and minimizeBox use 4, so setting one of a pair also changes what the other
    // reads.
    template <uint16_t kBit>
    static void GetDecoration(QVExecContext&, void* target, bool& r_value) {
        r_value = ExplicitBit(Of(target), kBit);
    }
    template <uint16_t kBit>
    static void SetDecoration(QVExecContext&, void* target, bool value) {
        ChangeDecoration(Of(target), kBit, value);
    }
    static void GetShadow(QVExecContext&, void* target, bool& r_value) {
        // The stored bit means no shadow, so the answer is turned round, as is the value in
        // SetShadow. With default decorations ExplicitBit is false and the shadow reads as true.
        r_value = !ExplicitBit(Of(target), kDecorationNoShadow);
    }
    static void SetShadow(QVExecContext&, void* target, bool value) {
        ChangeDecoration(Of(target), kDecorationNoShadow, !value);
    }
    // The value changes no bit: only the decorations become explicit.
    static void SetDraggable(QVExecContext&, void* target, bool) {
        // Reading this property looks at the title bit. After a set on default decorations it
        // reads true, whichever value was given, because the start value 31 contains that bit.
        ChangeDecoration(Of(target), 0, false);
    }

    // ---- Size limits ----
    static void GetMinWidth(QVExecContext&, void* target, uint16_t& r_value) {
        r_value = Of(target)->min_width_;
    }
    static void GetMaxWidth(QVExecContext&, void* target, uint16_t& r_value) {
        r_value = Of(target)->max_width_;
    }
    static void GetMinHeight(QVExecContext&, void* target, uint16_t& r_value) {
        r_value = Of(target)->min_height_;
    }
    static void GetMaxHeight(QVExecContext&, void* target, uint16_t& r_value) {
        r_value = Of(target)->max_height_;
    }
    // The common end of the four limit setters. A closed stack only keeps the new numbers; an open
    // one has its window brought in line at once.
    static void Constrained(QVStack* stack) {
        if (!IsOpen(stack)) return;
        stack->SetOwnerWindowLink();
        stack->ApplyRectToWindow();
    }
    static void SetMinWidth(QVExecContext&, void* target, uint16_t value) {
        QVStack* stack = Of(target);
        stack->min_width_ = value;
        // The smaller limit must not exceed the larger, and the one set last wins by moving the
        // other. With a maximum of 400, a minimum of 500 makes both 500.
        if (stack->max_width_ < value) stack->max_width_ = value;
        Constrained(stack);
    }
    static void SetMaxWidth(QVExecContext&, void* target, uint16_t value) {
        QVStack* stack = Of(target);
        stack->max_width_ = value;
        // The same rule from the other side: with a minimum of 400, a maximum of 300 makes both
        // 300. Neither setter refuses a value.
        if (stack->min_width_ > value) stack->min_width_ = value;
        Constrained(stack);
    }
    static void SetMinHeight(QVExecContext&, void* target, uint16_t value) {
        QVStack* stack = Of(target);
        stack->min_height_ = value;
        // Heights are kept in order among themselves exactly as widths are; a change here never
        // touches the width limits.
        if (stack->max_height_ < value) stack->max_height_ = value;
        Constrained(stack);
    }
    static void SetMaxHeight(QVExecContext&, void* target, uint16_t value) {
        QVStack* stack = Of(target);
        stack->max_height_ = value;
        if (stack->min_height_ > value) stack->min_height_ = value;
        Constrained(stack);
    }

    // ---- Recent cards, iconic, icon ----
    static void GetRecent(QVExecContext& context, QVStack* stack, uint32_t property,
                          QVStringRef& r_value) {
        // Two cases end in an empty text. Without a list of recent cards that is simply the
        // answer, while a list that fails to produce its text also marks an error.
        if (gQVRecentCards == nullptr ||
            !gQVRecentCards->GetList(context, stack, property, r_value)) {
            r_value = QVValueRetain(kQVEmptyString);
            if (gQVRecentCards != nullptr) Fail(context);
        }
    }
    static void GetRecentNames(QVExecContext& context, void* target, QVStringRef& r_value) {
        // The property id passed here decides how each card is written: short names for this row,
        // long ids for the next one.
        GetRecent(context, Of(target), kQVPropertyShortName, r_value);
    }
    static void GetRecentCards(QVExecContext& context, void* target, QVStringRef& r_value) {
        GetRecent(context, Of(target), kQVPropertyLongId, r_value);
    }
    static void GetIconic(QVExecContext&, void* target, bool& r_value) {
        r_value = Of(target)->IsIconic();
    }
    static void SetIconic(QVExecContext&, void* target, bool value) {
        QVStack* stack = Of(target);
        // Stops a repeated set from reaching the window. On a closed stack the state is still
        // recorded below, but no window is told.
        if (stack->IsIconic() == value) return;
        stack->SetIconic(value);
        if (!IsOpen(stack)) return;
        stack->SetOwnerWindowLink();
        if (gQVDisplay == nullptr || stack->window_ == nullptr) return;
        auto window = static_cast<QVWindow*>(stack->window_);
        if (value) {
            gQVDisplay->IconifyWindow(window);
        } else {
            gQVDisplay->UniconifyWindow(window);
        }
    }
    static void SetStartUpIconic(QVExecContext& context, void* target, bool value) {
        QVStack* stack = Of(target);
        // The flag itself is stored by the plain setter. The old value is read first, since
        // afterwards nothing would show whether an open stack has to refresh its window.
        bool was = (stack->flags_ & kFlagStartUpIconic) != 0;
        SetFlag<kFlagStartUpIconic>(context, target, value);
        if (was != value && IsOpen(stack)) stack->SetOwnerWindowLink();
    }
    static void GetIcon(QVExecContext&, void* target, uint16_t& r_value) {
        r_value = uint16_t(Of(target)->icon_);
    }
    // A closed stack ignores the setting.
    static void SetIcon(QVExecContext&, void* target, uint16_t value) {
        QVStack* stack = Of(target);
        if (!IsOpen(stack) || stack->icon_ == value) return;
        stack->icon_ = value;
    }

    // ---- Group and card lists ----
    template <bool kShared, bool kIds>
    static void GetGroups(QVExecContext& context, void* target, QVStringRef& r_value) {
        // Cleared first because the early return below leaves without a text. The four rows using
        // this differ by two switches: kShared picks the test a group must pass, kIds picks ids or
        // short names.
        r_value = nullptr;
        QVAutoStringRef list;
        if (!QVStringCreateMutable(0, list.Out())) return Fail(context);
        bool ok = true;
        QVRingListEach(Of(target)->GetControlsInEffect(), [&](QVControl* control) {
            if (control->GetType() != kQVObjectKindGroup) return true;
            uint32_t flags = control->GetFlags();
            // The two tests look at different flags and do not exclude each other. A group with
            // neither flag is listed as a background but not as shared; one with both is listed as
            // shared but not as a background.
            bool takes = kShared ? (flags & kQVObjectFlagSharedBehavior) != 0
                                 : (flags & kQVObjectFlagNoBackgroundBehavior) == 0;
            if (!takes) return true;
            // The separator is written only in front of a group that is taken and is not the
            // first, so skipped controls leave no empty lines. As the walk stops at the first
            // failure, ok is still true here.
            if (QVStringGetLength(list) != 0) ok = QVStringAppendChar(list, '\n');
            if (kIds) {
                QVAutoStringRef id;
                ok = ok && QVStringFormat(id.Out(), "%d", int32_t(control->GetId())) &&
                     QVStringAppend(list, id);
            } else {
                QVAutoStringRef name;
                ok = ok && control->GetShortName(name.Out()) && QVStringAppend(list, name);
            }
            return ok;
        });
        // A half-built list is never answered: on failure the text becomes empty and the error is
        // marked.
        if (!ok || !list.HandTo(QVStringCopyAndRelease, r_value)) {
            r_value = QVValueRetain(kQVEmptyString);
            Fail(context);
        }
    }
    static void GetCardIds(QVExecContext& context, void* target, uint32_t& r_count,
                           int32_t*& r_ids) {
        // The list is produced as unsigned numbers and handed on without a copy. Reading the same
        // array as signed is allowed by the language, as the two types differ only in sign.
        uint32_t* ids = nullptr;
        if (!QVCardListGetIds(Of(target)->GetCardsInEffect(), false, 0, r_count, ids))
            return Fail(context);
        // Card ids stay below 2^31: the row lists them as integers.
        r_ids = reinterpret_cast<int32_t*>(ids);
    }
    static void GetCardNames(QVExecContext& context, void* target, uint32_t& r_count,
                             QVStringRef*& r_names) {
        if (!QVCardListGetNames(context, Of(target)->GetCardsInEffect(), false, 0, r_count,
                                r_names))
            Fail(context);
    }

    // ---- Externals, mode and window ----
    static void GetExternals(QVExecContext&, void* target, QVStringRef& r_value) {
        QVStringRef text = Of(target)->externals_;
        r_value = QVValueRetain(text != nullptr ? text : kQVEmptyString);
    }
    static void SetExternals(QVExecContext&, void* target, QVStringRef value) {
        Of(target)->SetExternals(value);
    }
    // What the externals registry tells: none without one.
    template <int kWhat>
    static void GetExternalNames(QVExecContext& context, void* target, QVStringRef*& x_value) {
        QVExternalRegistry* registry = Of(target)->externals_registry_;
        if (registry == nullptr) {
            x_value = nullptr;
            return;
        }
        // The row's number selects the list: 0 asks for the externals themselves, 1 and 2 are
        // passed on as the kind of handler, for the command row and the function row.
        bool listed = kWhat == 0 ? registry->ListExternals(*x_value)
                                 : registry->ListHandlers(uint32_t(kWhat), *x_value);
        if (!listed) {
            x_value = nullptr;
            Fail(context);
        }
    }
    static void GetMode(QVExecContext&, void* target, int16_t& r_value) {
        r_value = int16_t(Of(target)->GetMode());
    }
    static void GetWindowId(QVExecContext&, void* target, uint16_t& r_value) {
        void* window = Of(target)->window_;
        // Zero means there is no window or no display to ask. The row is 16 bits wide, so only the
        // low 16 bits of the window's id are answered.
        r_value = window != nullptr && gQVDisplay != nullptr
                      ? uint16_t(gQVDisplay->GetWindowId(static_cast<QVWindow*>(window)))
                      : 0;
    }
    static void GetLockScreen(QVExecContext&, void*, bool& r_value) {
        // The lock belongs to the whole engine, not to one stack: the target is not used, and each
        // stack answers the same.
        r_value = QVRedrawIsScreenLocked();
    }
    static void SetLockScreen(QVExecContext&, void*, bool value) {
        if (value) {
            QVRedrawLockScreen();
        } else {
            QVRedrawUnlockScreenWithEffect();
        }
    }
    static void GetStackFiles(QVExecContext& context, void* target, QVStringRef& r_value) {
        // On failure the answer is replaced by an empty text, so the caller still receives a
        // string it can release, along with the error.
        if (!Of(target)->GetStackFiles(r_value)) {
            r_value = QVValueRetain(kQVEmptyString);
            Fail(context);
        }
    }
    static void SetStackFiles(QVExecContext& context, void* target, QVStringRef value) {
        if (!Of(target)->SetStackFiles(value)) Fail(context);
    }
    static void GetMenubar(QVExecContext&, void* target, QVStringRef& r_value) {
        QVNameRef name = Of(target)->menubar_;
        r_value = QVValueRetain(name != nullptr ? QVNameGetString(name) : kQVEmptyString);
    }
    static void SetMenubar(QVExecContext& context, void* target, QVStringRef value) {
        QVStack* stack = Of(target);
        QVAutoNameRef name;
        if (!QVNameCreate(value, name.Out())) return Fail(context);
        // A stack without a menu bar holds null, which is compared as the empty name. Setting an
        // empty name on such a stack is thus seen as no change.
        QVNameRef old = stack->menubar_ != nullptr ? stack->menubar_ : kQVEmptyName;
        // Letter case does not count: setting the same name in other capitals returns here and the
        // old spelling stays.
        if (QVNameIsEqualTo(old, name, kQVStringCompareCaseless)) return;
        stack->SetMenubarName(QVNameIsEmpty(name) ? nullptr : name.Get());
        // The flag must agree with menubar_: it is set exactly when a name is stored. An empty
        // name is stored as null above and clears it.
        SetFlag<kFlagMenubar>(context, target, !QVNameIsEmpty(name));
        if (!IsOpen(stack)) return;
        stack->ApplyRectToWindow();
        stack->UpdateMenubar();
        stack->DirtyAll();
    }
    static void GetEditMenus(QVExecContext&, void* target, bool& r_value) {
        r_value = (Of(target)->state_ & kQVStackStateEditMenus) != 0;
    }
    static void SetEditMenus(QVExecContext&, void* target, bool value) {
        QVStack* stack = Of(target);
        // The earlier state is taken before the bit is overwritten. Without a real change on an
        // open stack, the window's rectangle and the menu bar are left alone.
        bool was = (stack->state_ & kQVStackStateEditMenus) != 0;
        stack->state_ = value ? stack->state_ | kQVStackStateEditMenus
                              : stack->state_ & ~kQVStackStateEditMenus;
        if (was == value || !IsOpen(stack)) return;
        stack->ApplyRectToWindow();
        stack->UpdateMenubar();
    }
    static void GetCharset(QVExecContext&, void* target, uint32_t& r_value) {
        r_value = (Of(target)->state_ & kStateCharsetMac) != 0 ? 1 : 0;
    }
    static void SetFormatForPrinting(QVExecContext& context, void* target, bool value) {
        QVStack* stack = Of(target);
        // The fonts are compared, not the flag, because UsesPrinterFonts gives the final answer.
        // If it stays the same before and after, the costly layout is skipped even though the flag
        // changed.
        bool before = stack->UsesPrinterFonts();
        SetFlag<kFlagFormatForPrinting>(context, target, value);
        // The text is laid out again with the other fonts.
        if (before != stack->UsesPrinterFonts() && IsOpen(stack)) stack->OwnerFontChanged();
    }

    // ---- Link colours ----
    static QVColor* EngineColor(uint32_t index) {
        // The order is link, hilite, visited. It must agree with EngineColorName, with the arrays
        // in QVStackLinkColors and with the indexes 0, 1 and 2 used by the rows; no bounds are
        // checked.
        QVColor* colors[] = {&gQVLinkColor, &gQVLinkHiliteColor, &gQVLinkVisitedColor};
        return colors[index];
    }
    static QVEngineText& EngineColorName(uint32_t index) {
        QVEngineText* names[] = {&gQVLinkColorName, &gQVLinkHiliteColorName,
                                 &gQVLinkVisitedColorName};
        return *names[index];
    }
    static bool FormatLinkColor(QVExecContext& context, const QVColor& color, QVStringRef name,
                                QVStringRef& r_value) {
        // A colour stored with a name reads back as that name. Only without one is the text made
        // from the colour value.
        if (name != nullptr && !QVStringIsEmpty(name)) {
            r_value = QVValueRetain(name);
            return true;
        }
        return context.FormatColor(color, r_value);
    }
    template <uint32_t kIndex>
    static void GetLinkColor(QVExecContext& context, void* target, QVStringRef& r_value) {
        // Without a record the stack has no colours of its own and the plain form reads as empty.
        // The effective form goes on to the engine-wide colours.
        const QVStackLinkColors* colors = Of(target)->link_colors_;
        if (colors == nullptr) {
            r_value = QVValueRetain(kQVEmptyString);
            return;
        }
        if (!FormatLinkColor(context, colors->colors[kIndex], colors->names[kIndex], r_value)) {
            r_value = nullptr;
            Fail(context);
        }
    }
    template <uint32_t kIndex>
    static void GetEffectiveLinkColor(QVExecContext& context, void* target, QVStringRef& r_value) {
        // The record decides for all three colours together: once it exists, the engine-wide
        // settings are no longer looked at, whichever colour is asked for.
        if (Of(target)->link_colors_ != nullptr)
            return GetLinkColor<kIndex>(context, target, r_value);
        QVAutoStringRef name;
        // An empty engine name leaves the local name null, which FormatLinkColor takes as no name
        // and writes the colour value instead. Only a copy that was tried and failed is an error.
        if (!EngineColorName(kIndex).IsEmpty() && !EngineColorName(kIndex).Copy(name.Out()))
            return Fail(context);
        if (!FormatLinkColor(context, *EngineColor(kIndex), name, r_value)) {
            r_value = nullptr;
            Fail(context);
        }
    }
    // A record starts as a copy of the engine-wide settings.
    static bool EnsureLinkColors(QVStack* stack) {
        // One record holds three colours and the underline setting. Setting a single colour
        // therefore also fixes the other values as they are at that moment, and later changes to
        // the engine-wide settings no longer reach this stack until the record is freed.
        if (stack->link_colors_ != nullptr) return true;
        auto colors = new (std::nothrow) QVStackLinkColors;
        if (colors == nullptr) return false;
        for (uint32_t i = 0; i < 3; ++i) {
            colors->colors[i] = *EngineColor(i);
            // If one name cannot be copied, those already copied are released and the record is
            // dropped, so the stack goes on using the engine-wide settings.
            if (!EngineColorName(i).IsEmpty() && !EngineColorName(i).Copy(colors->names[i])) {
                for (QVStringRef name : colors->names)
                    if (name != nullptr) QVValueRelease(name);
                delete colors;
                return false;
            }
        }
        colors->underline = gQVUnderlineLinks;
        // Attached only when complete, so the stack never points to a half-filled record.
        stack->link_colors_ = colors;
        return true;
    }
    template <uint32_t kIndex>
    static void SetLinkColor(QVExecContext& context, void* target, QVStringRef value) {
        QVStack* stack = Of(target);
        // An empty colour gives the whole record back to the engine-wide settings.
        if (value == nullptr || QVStringIsEmpty(value)) {
            stack->FreeLinkColors();
            stack->DirtyAll();
            return;
        }
        // The text is parsed before the record is made. A text that is no colour thus throws
        // without cutting the stack off from the engine-wide settings.
        QVColor color = {};
        QVStringRef name = nullptr;
        if (!QVDisplayParseColorAndName(value, color, &name)) return context.Throw(kErrorColor);
        if (!EnsureLinkColors(stack)) {
            // The parser may hand back a name that this method then owns. Here it must be
            // released, while on success it moves into the record, which keeps the reference.
            if (name != nullptr) QVValueRelease(name);
            return Fail(context);
        }
        QVStackLinkColors* colors = stack->link_colors_;
        colors->colors[kIndex] = color;
        // The old name goes even when the new colour has none. If it stayed, FormatLinkColor would
        // answer with the name of the former colour.
        if (colors->names[kIndex] != nullptr) QVValueRelease(colors->names[kIndex]);
        colors->names[kIndex] = name;
        stack->DirtyAll();
    }
    static void GetUnderline(QVExecContext&, void* target, bool*& x_value) {
        const QVStackLinkColors* colors = Of(target)->link_colors_;
        if (colors == nullptr) {
            x_value = nullptr;
            return;
        }
        *x_value = colors->underline;
    }
    static void GetEffectiveUnderline(QVExecContext&, void* target, bool& r_value) {
        const QVStackLinkColors* colors = Of(target)->link_colors_;
        // Uses the stack's own setting if there is a record, else the engine-wide one, so this
        // form always has an answer while the plain one may have none.
        r_value = colors != nullptr ? colors->underline : gQVUnderlineLinks;
    }
    static void SetUnderline(QVExecContext& context, void* target, bool* value) {
        QVStack* stack = Of(target);
        if (value == nullptr) {
            // Clearing the underline setting frees the whole record, so link colours set on this
            // stack go with it.
            stack->FreeLinkColors();
        } else {
            if (!EnsureLinkColors(stack)) return Fail(context);
            stack->link_colors_->underline = *value;
        }
        stack->DirtyAll();
    }

    // ---- Window shape, current card, files ----
    static void GetWindowShape(QVExecContext&, void* target, uint32_t& r_value) {
        r_value = Of(target)->window_shape_;
    }
    static void SetWindowShape(QVExecContext&, void* target, uint32_t value) {
        QVStack* stack = Of(target);
        // Looks at the loaded shape, not at the number: a shape number may be set while no shape
        // was loaded.
        bool had_shape = stack->window_shape_record_ != nullptr;
        stack->window_shape_ = value;
        if (value != 0) {
            // A shaped window takes over the decorations: they become explicit, and of the old
            // word only the no-shadow bit is kept. The word 31 becomes 32, and 159, which includes
            // 128, becomes 160.
            stack->flags_ |= kQVStackFlagDecorationsSet;
            stack->decorations_ =
                uint16_t((stack->decorations_ & kDecorationNoShadow) | kDecorationShape);
            // A window that already has a shape can take the new one in place. If the new shape
            // did not load, the method goes on and rebuilds the window of an open stack.
            if (had_shape) {
                stack->LoadWindowShape();
                if (stack->window_shape_record_ != nullptr) return;
            }
        } else {
            // Taking the shape away returns the stack to default decorations. The other bits stay
            // in the word but do not count while the flag is clear.
            stack->decorations_ = uint16_t(stack->decorations_ & ~kDecorationShape);
            stack->flags_ &= ~kQVStackFlagDecorationsSet;
        }
        if (!IsOpen(stack)) return;
        stack->RecreateWindow();
        if (stack->window_shape_record_ != nullptr) stack->DirtyAll();
    }
    static void GetCurrentCard(QVExecContext&, void* target, QVStringRef*& x_value) {
        QVCard* card = Of(target)->current_card_;
        if (card == nullptr) {
            x_value = nullptr;
            return;
        }
        *x_value = QVValueRetain(QVNameGetString(card->GetName()));
    }
    // A text that names no card changes nothing.
    static void SetCurrentCard(QVExecContext& context, void* target, QVStringRef* value) {
        // No value is ignored without an error, so the current card cannot be cleared this way.
        if (value == nullptr) return;
        QVStack* stack = Of(target);
        QVCard* card = stack->FindCard(28, *value, kQVObjectKindCard);
        if (card != nullptr && !stack->SetCurrentCard(card, false, false)) Fail(context);
    }
    static void GetScriptOnly(QVExecContext&, void* target, bool& r_value) {
        r_value = Of(target)->script_only_;
    }
    static void SetScriptOnly(QVExecContext& context, void* target, bool value) {
        QVStack* stack = Of(target);
        // Tested before the value is looked at, so a password-protected stack refuses even a set
        // that would change nothing.
        if (stack->IsPasswordProtected()) return context.Throw(kErrorScriptOnlyProtected);
        stack->script_only_ = value;
    }
    static void GetDocumentFileName(QVExecContext&, void* target, QVStringRef& r_value) {
        QVStringRef name = Of(target)->document_file_name_;
        r_value = QVValueRetain(name != nullptr ? name : kQVEmptyString);
    }
    static void SetDocumentFileName(QVExecContext& context, void* target, QVStringRef value) {
        QVStack* stack = Of(target);
        QVStringRef stored = nullptr;
        // An empty text is stored as given, since there is no path to resolve; it clears the name.
        // Other texts are stored in resolved form, so the property may read back differently from
        // what was set.
        if (QVStringIsEmpty(value)) {
            stored = QVValueRetain(value);
        } else if (!QVPathResolve(value, stored)) {
            return context.Throw(kErrorDocumentFileName);
        }
        // The old name is released only once its replacement exists. A path that cannot be
        // resolved has already thrown above and leaves the old name in place.
        if (stack->document_file_name_ != nullptr) QVValueRelease(stack->document_file_name_);
        stack->document_file_name_ = stored;
    }
    static void GetShowInvisibles(QVExecContext&, void* target, bool*& x_value) {
        // Three states in one number: 0 for not set, 1 for true and 2 for false. Not set reads as
        // no value here, and SetShowInvisibles translates the same way back.
        uint32_t setting = Of(target)->show_invisibles_;
        if (setting == 0) {
            x_value = nullptr;
            return;
        }
        *x_value = setting == 1;
    }
    static void GetEffectiveShowInvisibles(QVExecContext&, void* target, bool& r_value) {
        r_value = Of(target)->ShowsInvisibleObjects();
    }
    static void SetShowInvisibles(QVExecContext&, void* target, bool* value) {
        Of(target)->SetShowInvisiblesSetting(value == nullptr ? 0 : *value ? 1 : 2);
    }
    static void GetMinFileVersion(QVExecContext& context, void* target, QVStringRef& r_value) {
        // The answer is never below 7.0. The number is thousands, hundreds and tens: 8150 becomes
        // 8.1.5, while 8100 is a multiple of 100 and becomes just 8.1. The last digit is not
        // shown.
        uint32_t version = std::max<uint32_t>(Of(target)->ComputeMinimumFileVersion(), 7000);
        bool made = version % 100 != 0
                        ? QVStringFormat(r_value, "%d.%d.%d", int32_t(version / 1000),
                                         int32_t(version / 100 % 10), int32_t(version / 10 % 10))
                        : QVStringFormat(r_value, "%d.%d", int32_t(version / 1000),
                                         int32_t(version / 100 % 10));
        if (!made) {
            r_value = nullptr;
            Fail(context);
        }
    }

    // ---- The password rows, hidden by the password-capable stack's table ----
    static void GetPassword(QVExecContext&, void*, void*) {}
    // Writes nothing into the storage. The row still reads as an empty text, because FormatNothing
    // answers without looking at it.
    static void GetPassKey(QVExecContext&, void*, void*) {}
    // Serves both password rows and throws for any value, so neither can be set through this
    // table.
    static void SetPasswordRow(QVExecContext& context, void*, const void*) {
        context.Throw(kErrorPasswordRow);
    }

    // May stand below its use in SetLinkColor, because the bodies of member functions see the
    // whole class.
    static constexpr uint32_t kErrorColor = 415;
};

namespace {

using A = QVStackPropertyAccess;
using namespace QVPropertyRows;

// A row without accessors hides the base row: neither reading nor setting it works.
constexpr QVPropertyEntry Hidden(uint32_t id) {
    return Row<kQVPropertyTypeAny>(id, nullptr, nullptr);
}

constexpr QVPropertyEntry Flag(uint32_t id, QVPropertyGetterOf<kQVPropertyTypeBool> getter,
                               QVPropertySetterOf<kQVPropertyTypeBool> setter) {
    return Row<kQVPropertyTypeBool>(id, getter, setter);
}

// A row without a setter is read-only. Where a property also has an effective form, two rows share
// one id: the plain one reads and sets the stack's own value, and the effective one only reads the
// value that applies.
const QVPropertyEntry kStackEntries[] = {
    Flag(kPropertyFullscreen, A::GetFlag2<kQVStackFlags2Fullscreen>, A::SetFullscreen),
    Row<kQVPropertyTypeUInt16>(kPropertyNumber, A::GetNumber, nullptr),
    Plain<kQVPropertyTypeOptionalString>(kQVPropertyFileName, A::GetFileName, A::SetFileName),
    Effective<kQVPropertyTypeOptionalString>(kQVPropertyFileName, A::GetEffectiveFileName),
    Flag(kPropertySaveCompressed, A::GetTrue, A::IgnoreBool),
    Flag(kPropertyCantAbort, A::GetFlag<kFlagCantAbort>, A::SetFlag<kFlagCantAbort>),
    Flag(kPropertyCantDelete, A::GetFlag<kQVStackFlagCantDelete>,
         A::SetFlag<kQVStackFlagCantDelete>),
    Row<kQVPropertyTypeEnum>(kQVPropertyStyle, A::GetStyle, A::SetStyle, &kStyleType),
    Flag(kPropertyCantModify, A::GetFlag<kQVStackFlagCantModify>, A::SetCantModify),
    Flag(kPropertyAlwaysTrue, A::GetTrue, A::IgnoreBool),
    Flag(kPropertyDestroyStack, A::GetFlag<kQVStackFlagDestroyStack>,
         A::SetFlag<kQVStackFlagDestroyStack>),
    Flag(kPropertyDestroyWindow, A::GetFlag<kQVStackFlagDestroyWindow>,
         A::SetFlag<kQVStackFlagDestroyWindow>),
    Flag(kPropertyDynamicPaths, A::GetFlag<kQVStackFlagDynamicPaths>,
         A::SetFlag<kQVStackFlagDynamicPaths>),
    Flag(kPropertyAlwaysBuffer, A::GetFlag<kQVStackFlagAlwaysBuffer>,
         A::SetFlag<kQVStackFlagAlwaysBuffer>),
    Row<kQVPropertyTypeString>(kPropertyTitle, A::GetTitle, A::SetTitle),
    Row<kQVPropertyTypeData>(kPropertyUnicodeTitle, A::GetUnicodeTitle, A::SetUnicodeTitle),
    Flag(kPropertyCloseBox, A::GetDecoration<kDecorationClose>, A::SetDecoration<kDecorationClose>),
    Flag(kPropertyZoomBox, A::GetDecoration<kDecorationMaximize>,
         A::SetDecoration<kDecorationMaximize>),
    Flag(kPropertyDraggable, A::GetDecoration<kDecorationTitle>, A::SetDraggable),
    Flag(kPropertyCollapseBox, A::GetDecoration<kDecorationMinimize>,
         A::SetDecoration<kDecorationMinimize>),
    Flag(kPropertyLiveResizing, A::GetDecoration<kDecorationLiveResizing>,
         A::SetDecoration<kDecorationLiveResizing>),
    Flag(kPropertySystemWindow, A::GetDecoration<kDecorationSystem>,
         A::SetDecoration<kDecorationSystem>),
    Flag(kPropertyMetal, A::GetDecoration<kDecorationMetal>, A::SetDecoration<kDecorationMetal>),
    Flag(kQVPropertyShadow, A::GetShadow, A::SetShadow),
    Flag(kPropertyResizable, A::GetResizable, A::SetResizable),
    Flag(kPropertyMaximizeBox, A::GetDecoration<kDecorationMaximize>,
         A::SetDecoration<kDecorationMaximize>),
    Flag(kPropertyMinimizeBox, A::GetDecoration<kDecorationMinimize>,
         A::SetDecoration<kDecorationMinimize>),
    Row<kQVPropertyTypeUInt16>(kPropertyMinWidth, A::GetMinWidth, A::SetMinWidth),
    Row<kQVPropertyTypeUInt16>(kPropertyMaxWidth, A::GetMaxWidth, A::SetMaxWidth),
    Row<kQVPropertyTypeUInt16>(kPropertyMinHeight, A::GetMinHeight, A::SetMinHeight),
    Row<kQVPropertyTypeUInt16>(kPropertyMaxHeight, A::GetMaxHeight, A::SetMaxHeight),
    Row<kQVPropertyTypeString>(kPropertyRecentNames, A::GetRecentNames, nullptr),
    Row<kQVPropertyTypeString>(kPropertyRecentCards, A::GetRecentCards, nullptr),
    Flag(kPropertyIconic, A::GetIconic, A::SetIconic),
    Flag(kPropertyStartUpIconic, A::GetFlag<kFlagStartUpIconic>, A::SetStartUpIconic),
    Row<kQVPropertyTypeUInt16>(kPropertyIcon, A::GetIcon, A::SetIcon),
    Row<kQVPropertyTypeOptionalString>(kPropertyMainStackId, A::GetMainStackId, nullptr),
    Row<kQVPropertyTypeString>(kPropertyMainStack, A::GetMainStackName, A::SetMainStackName),
    Row<kQVPropertyTypeOptionalString>(kPropertySubstacks, A::GetSubstacks, A::SetSubstacks),
    Row<kQVPropertyTypeString>(kPropertyBackgroundNames, A::GetGroups<false, false>, nullptr),
    Row<kQVPropertyTypeString>(kPropertyBackgroundIds, A::GetGroups<false, true>, nullptr),
    Row<kQVPropertyTypeString>(kPropertySharedGroupNames, A::GetGroups<true, false>, nullptr),
    Row<kQVPropertyTypeString>(kPropertySharedGroupIds, A::GetGroups<true, true>, nullptr),
    Row<kQVPropertyTypeIntegerListLines>(kPropertyCardIds, A::GetCardIds, nullptr),
    Row<kQVPropertyTypeStringListLines>(kPropertyCardNames, A::GetCardNames, nullptr),
    Flag(kPropertyEditBackground, A::GetEditBackground, A::SetEditBackground),
    Row<kQVPropertyTypeString>(kPropertyExternals, A::GetExternals, A::SetExternals),
    Row<kQVPropertyTypeOptionalString>(kPropertyExternalCommands, A::GetExternalNames<1>, nullptr),
    Row<kQVPropertyTypeOptionalString>(kPropertyExternalFunctions, A::GetExternalNames<2>, nullptr),
    Row<kQVPropertyTypeOptionalString>(kPropertyExternalPackages, A::GetExternalNames<0>, nullptr),
    Row<kQVPropertyTypeInt16>(kPropertyMode, A::GetMode, nullptr),
    Flag(kPropertyWindowManagerPlace, A::GetFlag<kFlagWindowManagerPlace>,
         A::SetFlag<kFlagWindowManagerPlace>),
    Row<kQVPropertyTypeUInt16>(kPropertyWindowId, A::GetWindowId, nullptr),
    Row<kQVPropertyTypeUInt16>(kPropertyPixmapId, A::GetZeroU16, nullptr),
    Flag(kPropertyHcAddressing, A::GetFlag<kQVStackFlagHCAddressing>,
         A::SetFlag<kQVStackFlagHCAddressing>),
    Flag(kPropertyHcStack, A::GetFlag<kQVStackFlagHCStack>, nullptr),
    Row<kQVPropertyTypeUInt16>(kPropertySize, A::GetSize, nullptr),
    Row<kQVPropertyTypeUInt16>(kPropertyFreeSize, A::GetZeroU16, nullptr),
    Flag(kPropertyLockScreen, A::GetLockScreen, A::SetLockScreen),
    Row<kQVPropertyTypeString>(kQVPropertyStackFiles, A::GetStackFiles, A::SetStackFiles),
    Row<kQVPropertyTypeString>(kQVPropertyMenubar, A::GetMenubar, A::SetMenubar),
    Flag(kQVPropertyEditMenus, A::GetEditMenus, A::SetEditMenus),
    Row<kQVPropertyTypeInt32>(kPropertyScroll, A::GetScroll, nullptr),
    Row<kQVPropertyTypeEnum>(kPropertyCharset, A::GetCharset, nullptr, &kCharsetType),
    Flag(kPropertyFormatForPrinting, A::GetFlag<kFlagFormatForPrinting>, A::SetFormatForPrinting),
    Plain<kQVPropertyTypeString>(kPropertyLinkColor, A::GetLinkColor<0>, A::SetLinkColor<0>),
    Effective<kQVPropertyTypeString>(kPropertyLinkColor, A::GetEffectiveLinkColor<0>),
    Plain<kQVPropertyTypeString>(kPropertyLinkHiliteColor, A::GetLinkColor<1>, A::SetLinkColor<1>),
    Effective<kQVPropertyTypeString>(kPropertyLinkHiliteColor, A::GetEffectiveLinkColor<1>),
    Plain<kQVPropertyTypeString>(kPropertyLinkVisitedColor, A::GetLinkColor<2>, A::SetLinkColor<2>),
    Effective<kQVPropertyTypeString>(kPropertyLinkVisitedColor, A::GetEffectiveLinkColor<2>),
    Plain<kQVPropertyTypeOptionalBool>(kPropertyUnderlineLinks, A::GetUnderline, A::SetUnderline),
    Effective<kQVPropertyTypeBool>(kPropertyUnderlineLinks, A::GetEffectiveUnderline),
    Row<kQVPropertyTypeUInt32>(kPropertyWindowShape, A::GetWindowShape, A::SetWindowShape),
    Row<kQVPropertyTypeInt16>(kPropertyScreen, A::GetScreen, nullptr),
    Row<kQVPropertyTypeOptionalString>(kPropertyCurrentCard, A::GetCurrentCard, A::SetCurrentCard),
    Flag(kPropertyModifiedMark, A::GetFlag2<kFlags2ModifiedMark>, A::SetFlag2<kFlags2ModifiedMark>),
    Flag(kPropertyAcceleratedRendering, A::GetAccelerated, A::SetAccelerated),
    Row<kQVPropertyTypeEnum>(kPropertyCompositorType, A::GetCompositorType, A::SetCompositorType,
                             &kCompositorType),
    Row<kQVPropertyTypeOptionalUInt32>(kPropertyCompositorCacheLimit, A::GetCacheLimit,
                                       A::SetCacheLimit),
    Row<kQVPropertyTypeOptionalUInt32>(kPropertyCompositorTileSize, A::GetTileSize, A::SetTileSize),
    Plain<kQVPropertyTypeBool>(kPropertyDeferScreenUpdates, A::GetDefer, A::SetDefer),
    Effective<kQVPropertyTypeBool>(kPropertyDeferScreenUpdates, A::GetEffectiveDefer),
    Flag(kPropertyIgnoreMouseEvents, A::GetFlag2<kFlags2IgnoreMouseEvents>,
         A::SetIgnoreMouseEvents),
    Row<kQVPropertyTypeCustom>(kPropertyDecorations, A::GetDecorations, A::SetDecorations,
                               &kDecorationType),
    Hidden(kPropertyShowBorder),
    Hidden(kPropertyBorderWidth),
    Hidden(kPropertyEnabled),
    Hidden(kPropertyDisabled),
    Hidden(kPropertyThreeD),
    Hidden(kPropertyLockLocation),
    Hidden(kPropertyToolTip),
    Hidden(kPropertyUnicodeToolTip),
    Hidden(kQVPropertyLayer),
    Row<kQVPropertyTypeEnum>(kPropertyFullscreenMode, A::GetFullscreenMode, A::SetFullscreenMode,
                             &kFullscreenModeType),
    Row<kQVPropertyTypeCustom>(kPropertyPassKey, A::GetPassKey, A::SetPasswordRow, &kPasswordType),
    Row<kQVPropertyTypeCustom>(kPropertyPassword, A::GetPassword, A::SetPasswordRow,
                               &kPasswordType),
    Row<kQVPropertyTypeDouble>(kPropertyScaleFactor, A::GetScaleFactor, A::SetScaleFactor),
    Flag(kPropertyScriptOnly, A::GetScriptOnly, A::SetScriptOnly),
    Row<kQVPropertyTypeString>(kPropertyDocumentFileName, A::GetDocumentFileName,
                               A::SetDocumentFileName),
    Plain<kQVPropertyTypeOptionalBool>(kPropertyShowInvisibles, A::GetShowInvisibles,
                                       A::SetShowInvisibles),
    Effective<kQVPropertyTypeBool>(kPropertyShowInvisibles, A::GetEffectiveShowInvisibles),
    Row<kQVPropertyTypeString>(kPropertyMinStackFileVersion, A::GetMinFileVersion, nullptr),
};

// The first member links to the base object's table for properties not listed here. The count
// comes from the array itself, so added rows need no second change.
const QVPropertyTable kStackPropertyTable = {&kQVObjectPropertyTable,
                                             uint32_t(std::size(kStackEntries)), kStackEntries};

}  // namespace

const QVPropertyTable* QVStack::GetPropertyTable() const {
    // One constant table serves the stacks that use this method. It holds no state; which stack is
    // meant comes with the target passed to each accessor.
    return &kStackPropertyTable;
}

// ---- The stack's forms of the base setters -----------------------------------------------------

void QVStack::SetIdProperty(QVExecContext& context, uint32_t id) {
    // An id may only grow. From 1005, setting 1004 throws, 1005 does nothing, and 1010 is taken
    // and sends idChanged with 1005 and 1010.
    uint32_t old = id_;
    if (id < old) return context.Throw(kErrorStackIdBelow);
    if (id == old) return;
    // Stored before the message is sent, so a handler that asks for the id gets the new one. A
    // handler that fails marks the error, but the new id stays.
    id_ = id;
    QVAutoNameRef message = QVAutoNameRef::Retained(QVNAME("idChanged"));
    if (message.Get() == nullptr) return Fail(context);
    if (SendMessageWithTwoNumbers(message, int32_t(old), int32_t(id)) == kQVExecStatusError)
        Fail(context);
}

void QVStack::SetNameProperty(QVExecContext& context, QVStringRef value) {
    QVAutoStringRef text;
    // Works on a copy, so the caller's string keeps its commas. The name a,b becomes a_b.
    if (!QVStringMutableCopy(value, text.Out()) ||
        !QVStringFindAndReplaceChar(text, ',', '_', kQVStringCompareExact))
        return Fail(context);
    // A stack is not left without a name: an empty text becomes Untitled. The holder is emptied
    // first, so that its old string is released before a new one is put in its place.
    if (QVStringIsEmpty(text)) {
        text.Reset(nullptr);
        if (!QVStringCreateWithCString("Untitled", text.Out())) return Fail(context);
    }
    // Held with a reference of its own, because the base setter replaces the stack's name and the
    // old one is still needed for the comparison below.
    QVAutoNameRef before = QVAutoNameRef::Retained(GetName());
    QVObject::SetNameProperty(context, text);
    // The base form may refuse the name. The title and the behaviours are then left alone, since
    // nothing was renamed.
    if (context.HasError()) return;
    InvalidateTitle();
    // Names are compared without regard to case, so a rename that changes only capitals keeps what
    // has been resolved. Stacks without the flag skip the flush altogether.
    if ((flags2_ & kQVStackFlags2RegistersBehavior) != 0 &&
        !QVNameIsEqualTo(before, GetName(), kQVStringCompareCaseless)) {
        // Behaviours name their stack: what resolved under the old name looks again.
        QVParentScriptFlushStack(this);
        // Cleared after the flush, so a further rename does not flush again unless the flag has
        // been set once more in between.
        flags2_ &= ~kQVStackFlags2RegistersBehavior;
    }
}

void QVStack::SetVisible(QVExecContext& context, bool visible) {
    QVObject::SetVisible(context, visible);
    // The base form has already stored the setting. A closed or deleted stack has no window to
    // show or hide now, so the rest is skipped.
    if (context.HasError() || open_count_ == 0 || (state_ & kQVStackStateDeleted) != 0) return;
    // The window follows what IsVisible answers after the base call, not the argument itself. The
    // title is refreshed before the window appears.
    if (IsVisible(false)) {
        InvalidateTitle();
        ShowWindow();
    } else if (window_ != nullptr && gQVDisplay != nullptr) {
        gQVDisplay->HideWindow(static_cast<QVWindow*>(window_));
    }
    if (window_shape_record_ != nullptr) DirtyAll();
}

void QVStack::SetBlendLevel(QVExecContext& context, uint16_t level) {
    // The base form checks and stores the level. Only if it raised no error is an update
    // requested.
    QVObject::SetBlendLevel(context, level);
    // The window takes the new opacity when the updates are pushed.
    if (!context.HasError()) QVRedrawRequestUpdate();
}

// Everything in the stack and its substacks inherits these.
#define QV_STACK_REDRAWING_SETTER(name, type)                \
    void QVStack::name(QVExecContext& context, type value) { \
        QVObject::name(context, value);                      \
        if (!context.HasError()) QVRedrawAllStacks();        \
    }
// Expands to one method for each name and type in the list. Each calls the base form first and
// redraws all stacks only when that raised no error, so a refused value costs no redraw.
QV_STACK_APPEARANCE_SETTERS(QV_STACK_REDRAWING_SETTER)
#undef QV_STACK_REDRAWING_SETTER
