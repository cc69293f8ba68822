// The interface rows of the global property table and their engine state.
#include "engine/objects/interface_properties.h"

#include <iterator>
#include <type_traits>

#include "engine/exec/engine_settings.h"
#include "engine/exec/global_properties.h"
#include "engine/images/image_rep.h"
#include "engine/images/pattern_cache.h"
#include "engine/objects/dispatcher.h"
#include "engine/objects/event_queue.h"
#include "engine/objects/globals.h"
#include "engine/objects/image_base.h"
#include "engine/objects/native_theme.h"
#include "engine/objects/object.h"
#include "engine/objects/property_access.h"
#include "engine/objects/redraw.h"
#include "engine/objects/selection.h"
#include "engine/objects/stack_base.h"
#include "engine/platform/cursors.h"
#include "engine/platform/engine_services.h"
#include "engine/platform/file_dialogs.h"
#include "engine/platform/pixel_scale.h"
#include "engine/platform/platform_clients.h"
#include "engine/platform/system.h"
#include "engine/script/chunk.h"
#include "engine/script/colors.h"
#include "engine/script/exec_context.h"
#include "engine/script/layer_calls.h"
#include "engine/script/number_scan.h"
#include "engine/script/object_handle.h"
#include "engine/script/object_kinds.h"
#include "engine/script/property_ids.h"
#include "engine/script/script_host.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/string.h"

namespace {

// Property ids of the rows.
enum : uint32_t {
    // These numbers do more than label the rows of the table below. Some are passed on as
    // arguments: kEditBackground goes to the default stack, kBrush, kEraser and kSpray go to the
    // image that becomes a paint cursor, and kBeepPitch and kBeepDuration go to the display as
    // beep attributes. Changing one changes what is asked there too.
    kCursor = 21,
    kDefaultCursor = 22,
    kDragSpeed = 23,
    kMoveSpeed = 24,
    kBeepLoudness = 37,
    kBeepPitch = 38,
    kBeepDuration = 39,
    kBeepSound = 40,
    kIdleRate = 46,
    kIdleTicks = 47,
    kBlinkRate = 49,
    kRepeatRate = 51,
    kRepeatDelay = 52,
    kTypingRate = 53,
    kSyncRate = 54,
    kEffectRate = 55,
    kDontUseNS = 56,
    kDoubleClickInterval = 59,
    kDoubleClickDelta = 60,
    kNavigationArrows = 64,
    kExtendKey = 66,
    kPointerFocus = 69,
    kRaiseMenus = 71,
    kActivatePalettes = 72,
    kHidePalettes = 73,
    kRaisePalettes = 74,
    kProportionalThumbs = 75,
    kScreenSharedMemory = 76,
    kDragDelta = 119,
    kLookAndFeel = 127,
    kScreenMouseLoc = 128,
    kScreenGamma = 129,
    kBufferHiddenImages = 132,
    kBackdrop = 133,
    kSystemFileSelector = 138,
    kSystemColorSelector = 139,
    kSystemPrintSelector = 140,
    kEditBackground = 25,
    kDefaultStack = 26,
    kDefaultMenubar = 162,
    kRecentCards = 330,
    kBackList = 331,
    kStackFileType = 142,
    kTool = 147,
    kPenWidth = 151,
    kPenHeight = 152,
    kShowInvisibles = 159,
    kToolTipDelay = 368,
    kAccentColor = 163,
    kJpegQuality = 164,
    kPaintCompression = 166,
    kImageCacheLimit = 211,
    kImageCacheUsage = 212,
    kEmacsKeyBindings = 167,
    kRelayerGroupedControls = 169,
    kSelectGroupedControls = 170,
    kSelectionHandleColor = 171,
    kSelectionMode = 172,
    kWindowBoundingRect = 173,
    kLinkColor = 174,
    kLinkHiliteColor = 175,
    kLinkVisitedColor = 176,
    kShowGroups = 177,
    kAllowInlineInput = 191,
    kHideBackdrop = 193,
    kRaiseWindows = 195,
    kProcessType = 196,
    kIconMenu = 198,
    kStatusIcon = 199,
    kStatusIconMenu = 200,
    kStatusIconTooltip = 201,
    kHiliteColor = 241,
    kBrush = 277,
    kBrushColor = 278,
    kBrushPattern = 279,
    kEraser = 282,
    kPenPattern = 290,
    kSpray = 295,
    kFillBack = 280,
    kCentered = 281,
    kFilled = 283,
    kGrid = 284,
    kGridSize = 285,
    kLineSize = 286,
    kPenColor = 289,
    kPenBack = 291,
    kPolySides = 293,
    kSlices = 294,
    kRoundEnds = 296,
    kIcon = 474,
    kStartAngle = 525,
    kArcAngle = 526,
    kRoundHeight = 527,
    kDashes = 533,
    kColorDialogColors = 638,
    kPixelScale = 639,
    kSystemPixelScale = 640,
    kUsePixelScaling = 641,
    kScreenPixelScale = 642,
    kScreenPixelScales = 643,
    kSystemAppearance = 748,
};

// The busy cursor turns through the standard cursors 16 to 23. SetCursor adds the current frame, 0
// to 7, to this first one.
constexpr uint32_t kBusyFrameFirst = 16;
constexpr uint32_t kBusyFrameCount = 8;
// An image id that names no image still gives the arrow.
constexpr uint32_t kImageCursorFallback = 29;
// Has the same number as kBeepLoudness, as the display's beep attributes are numbered like the
// properties that set them.
constexpr uint32_t kBeepAttributeLoudness = 37;
// Must stay equal to the "Appearance Manager" entry of kLooks, since GetLookAndFeel reports it
// while a theme is loaded and SetLookAndFeel tests for it.
constexpr uint32_t kLookAndFeelNative = 1;
// Sizes the colour arrays handed to the dialog functions, the list the getter returns and the
// number of lines the setter reads.
constexpr uint32_t kCustomColorCount = 16;

// ---- Engine state kept here ----------------------------------------------------------------

// The cursor a script set: its id, and whether one was set.
uint32_t s_cursor_id = 0;
// Kept apart from the id because 0 is the starting id and would otherwise read as a cursor that a
// script chose.
bool s_cursor_set = false;
// Stays within 0 to 7. It moves on each time a script sets the busy cursor, so a script that sets
// it again and again in a loop turns it.
uint32_t s_busy_frame = 0;
uint32_t s_default_cursor_id = 0;
// The cursors made last from images for the cursor and the defaultCursor.
QVCursor* s_image_cursor = nullptr;
// One slot per property. MakeImageCursor frees the slot's old cursor when it makes a new one, and
// FreeImageCursors empties both slots at the end.
QVCursor* s_default_image_cursor = nullptr;

// Owns a reference to the colour's name when there is one. SetBackdrop therefore frees the old
// value before it copies a new one in, and retains the new name.
QVBackdrop s_backdrop = {{nullptr, {0, 0, 0}}, kQVBackdropNone, 0};
// Held while a pattern backdrop is in use and given back to the cache when the backdrop is applied
// again or the interface is finalized.
QVPatternRef s_backdrop_pattern = nullptr;
// The patterns the paint tools fill and draw with, from the shared cache.
QVPatternRef s_brush_pattern = nullptr;
// Null means the pen paints with its plain colour. The chosen pattern id lives separately in
// gQVPenPattern and can outlast this reference, because setting a colour drops the pattern but not
// the id.
QVPatternRef s_pen_pattern = nullptr;
uint32_t s_icon = 0;
uint32_t s_status_icon = 0;
QVEngineText s_icon_menu;
QVEngineText s_status_icon_menu;
QVEngineText s_status_icon_tooltip;

// ---- Helpers -------------------------------------------------------------------------------

void Fail(QVExecContext& context) {
    // Marks the context as failed without naming an error, for failures such as memory running
    // out. Where the script's value is at fault, the setters call Throw with an error code
    // instead.
    context.SetStatus(kQVExecStatusError);
}

// Every open stack draws itself again.
void RedrawOpenStacks() {
    for (QVObject* stack = QVStackNextOpen(nullptr); stack != nullptr;
         stack = QVStackNextOpen(stack))
        QVStackRequestRedrawAll(stack);
}

// The cursor of the stack under the mouse, else the default stack, applied anew.
void ResetMouseStackCursor() {
    QVStackResetCursor(nullptr, false);
}

// The type of the variable behind the pointer, which lets one setter template store into globals
// of different widths and enum types.
template <auto* kGlobal>
using GlobalType = std::remove_pointer_t<decltype(kGlobal)>;

// Reads any global through the type of its row, with an explicit conversion, so the global's own
// type need not match the property type.
template <auto* kGlobal, typename T>
void GetAs(QVExecContext&, void*, T& r_value) {
    r_value = T(*kGlobal);
}

// Stores the value as it comes, with a conversion to the global's type and no range check. Rows
// with limits use SetAtLeast or a setter of their own.
template <auto* kGlobal, typename T>
void SetAs(QVExecContext&, void*, T value) {
    *kGlobal = GlobalType<kGlobal>(value);
}

// Values below kBelow become kBecomes.
template <auto* kGlobal, uint16_t kBelow, uint16_t kBecomes>
void SetAtLeast(QVExecContext&, void*, uint16_t value) {
    *kGlobal = GlobalType<kGlobal>(value < kBelow ? kBecomes : value);
}

template <auto* kGlobal>
void SetAndRedraw(QVExecContext&, void*, bool value) {
    *kGlobal = value;
    // The flag is stored first, so the redraw asked for here already follows the new setting.
    RedrawOpenStacks();
}

// On success the caller gets a string of its own. On failure it gets null together with the error
// status, so the result is never left unset.
void GetEngineText(QVExecContext& context, const QVEngineText& text, QVStringRef& r_value) {
    if (!text.Copy(r_value)) {
        r_value = nullptr;
        Fail(context);
    }
}

template <QVEngineText* kText>
void GetText(QVExecContext& context, void*, QVStringRef& r_value) {
    GetEngineText(context, *kText, r_value);
}

template <QVEngineText* kText>
void SetText(QVExecContext& context, void*, QVStringRef value) {
    if (!kText->Set(value)) Fail(context);
}

// Retains the shared empty string, because a getter hands its caller a reference to release, as
// the getters that build new strings do.
void GetEmptyText(QVExecContext&, void*, QVStringRef& r_value) {
    r_value = static_cast<QVStringRef>(QVValueRetain(kQVEmptyString));
}

// Paired with GetEmptyText for the fillBack and penBack rows: scripts may set them without an
// error, but the value is dropped and they still read as empty.
void IgnoreText(QVExecContext&, void*, QVStringRef) {}

// ---- The tool ------------------------------------------------------------------------------

void GetTool(QVExecContext& context, void*, QVStringRef& r_value) {
    // The name is followed by the word "tool", so a tool called "browse" would read as "browse
    // tool".
    if (!QVStringFormat(r_value, "%s tool", QVToolGetName(gQVCurrentTool))) {
        r_value = nullptr;
        Fail(context);
    }
}

void SetTool(QVExecContext& context, void*, QVStringRef value) {
    // The context makes the choice; gQVCurrentTool is not written here. A null text is passed on
    // as the empty string.
    context.ChooseTool(value != nullptr ? value : kQVEmptyString, 0);
}

// ---- The default stack ---------------------------------------------------------------------

QVObject* DefaultStack() {
    // Gives null both when no handle was ever set and when the handle no longer leads to an
    // object, so callers need a single test.
    return gQVDefaultStack != nullptr ? gQVDefaultStack->Get() : nullptr;
}

// The object's name in the form the property asks for; empty for none.
void GetNameOf(QVExecContext& context, QVObject* object, uint32_t property, QVStringRef& r_value) {
    // Set to null first, so that the early return on an error leaves a defined result.
    r_value = nullptr;
    QVExecValue name = QVExecValueEmpty();
    QVStringRef text = nullptr;
    if (object != nullptr &&
        QVHost().GetProperty(context, object, 0, property, nullptr, false, name) &&
        context.ConvertExecValue(name, kQVExecValueKindStringRef, &text)) {
        r_value = text;
        return;
    }
    // Having no object, or a name that cannot be read without raising an error, gives empty text.
    // A real error returns with null instead and stays in the context.
    if (context.HasError()) return;
    r_value = static_cast<QVStringRef>(QVValueRetain(kQVEmptyString));
}

// The stack's short name; empty without a default stack.
void GetDefaultStack(QVExecContext& context, void*, QVStringRef& r_value) {
    GetNameOf(context, DefaultStack(), kQVPropertyShortName, r_value);
}

// The stack of that name, looked for from the default stack, becomes the default and the top
// stack.
void SetDefaultStack(QVExecContext& context, void*, QVStringRef value) {
    QVAutoNameRef name;
    if (!QVNameCreate(value != nullptr ? value : kQVEmptyString, name.Out())) {
        Fail(context);
        return;
    }
    // Both handles are assigned after the search has succeeded, so an unknown name leaves the
    // default stack and the top stack as they were.
    QVObject* stack = QVStackFindByNameFrom(DefaultStack(), name.Get());
    if (stack == nullptr) {
        context.Throw(kQVExecErrorNoDefaultStack, value);
        return;
    }
    QVObjectHandleAssign(gQVDefaultStack, stack);
    QVObjectHandleAssign(gQVTopStack, stack);
}

// The long name of the default menubar group; empty when there is none or it is gone.
void GetDefaultMenubar(QVExecContext& context, void*, QVStringRef& r_value) {
    GetNameOf(context, gQVDefaultMenubar != nullptr ? gQVDefaultMenubar->Get() : nullptr,
              kQVPropertyLongName, r_value);
}

// A group of that name in the default stack, else a group the text refers to.
void SetDefaultMenubar(QVExecContext& context, void*, QVStringRef value) {
    QVStringRef text = value != nullptr ? value : kQVEmptyString;
    // With no default stack this is null and the search by name is skipped, but the text can still
    // resolve as an object reference below.
    QVStackBase* stack = QVAsStack(DefaultStack());
    QVObject* group =
        stack != nullptr ? stack->FindObjectByName(kQVObjectKindGroup, text) : nullptr;
    QVObjectRef reference;
    // The kind is checked because the text may refer to any sort of object. A reference to a
    // button, for instance, counts as no menubar and leads to the error.
    if (group == nullptr && QVChunkResolveObjectReference(context, text, reference) &&
        reference.object != nullptr && QVHost().GetKind(reference.object) == kQVObjectKindGroup)
        group = reference.object;
    if (group == nullptr) {
        context.Throw(kQVExecErrorNoSuchMenubar, text);
        return;
    }
    QVObjectHandleAssign(gQVDefaultMenubar, group);
    // Comes after the assignment, so that the display builds the menubar from the new group.
    if (gQVDisplay != nullptr) gQVDisplay->UpdateMenubar();
}

// The recent cards, newest first: long ids (recentCards) or short names (backList).
template <uint32_t kForm>
void GetRecentCards(QVExecContext& context, void*, QVStringRef& r_value) {
    QVStackService* service = QVStackServiceGet();
    // Without a stack service there are no recent cards to list, so the result is empty text
    // rather than an error.
    bool copied = service != nullptr ? service->CopyRecentCards(context, kForm, r_value)
                                     : QVStringCopy(kQVEmptyString, r_value);
    if (!copied) {
        r_value = nullptr;
        Fail(context);
    }
}

// The default stack's own editBackground.
void GetEditBackground(QVExecContext& context, void*, bool& r_value) {
    // False is the answer whenever the stack cannot be asked: no default stack, a failed property
    // read, or a value that does not convert to a boolean.
    r_value = false;
    QVObject* stack = DefaultStack();
    QVExecValue value = QVExecValueEmpty();
    bool flag = false;
    if (stack != nullptr &&
        QVHost().GetProperty(context, stack, 0, kEditBackground, nullptr, false, value) &&
        context.ConvertExecValue(value, kQVExecValueKindBool, &flag))
        r_value = flag;
}

void SetEditBackground(QVExecContext& context, void*, bool value) {
    QVObject* stack = DefaultStack();
    // With no default stack there is nowhere to keep the setting, so it is ignored without an
    // error. No engine-wide copy exists.
    if (stack == nullptr) return;
    QVExecValue flag = QVExecValueEmpty();
    flag.kind = kQVExecValueKindBool;
    flag.bool_value = value;
    (void)QVHost().SetProperty(context, stack, 0, kEditBackground, nullptr, false, flag);
}

// ---- Colours -------------------------------------------------------------------------------

template <QVColor* kColor, QVEngineText* kName>
void GetColor(QVExecContext& context, void*, void* r_storage) {
    // The storage is a QVNamedColor because the rows that use this getter carry kQVNamedColorType.
    // A row with another descriptor must not use it.
    auto& color = *static_cast<QVNamedColor*>(r_storage);
    color.color = *kColor;
    // A null name tells the formatter to go by the channels. When the script gave a name, the copy
    // made below is reported along with them.
    color.name = nullptr;
    if (!kName->IsEmpty() && !kName->Copy(color.name)) {
        color.name = nullptr;
        Fail(context);
    }
}

// The name is kept when one was given; an empty text keeps the channels.
template <QVColor* kColor, QVEngineText* kName>
bool StoreColor(QVExecContext& context, const void* storage) {
    const auto& color = *static_cast<const QVNamedColor*>(storage);
    // An empty value counts as success with nothing changed, so callers still do their follow-up
    // work: a link colour redraws the stacks and a paint colour still drops its pattern.
    if (QVNamedColorIsEmpty(color)) return true;
    // The name goes first because storing it can fail. In that case the channels have not been
    // touched yet.
    if (!kName->Set(color.name)) {
        Fail(context);
        return false;
    }
    *kColor = color.color;
    return true;
}

template <QVColor* kColor, QVEngineText* kName>
void SetColor(QVExecContext& context, void*, const void* storage) {
    StoreColor<kColor, kName>(context, storage);
}

template <QVColor* kColor, QVEngineText* kName>
void SetLinkColor(QVExecContext& context, void*, const void* storage) {
    // Link colours show in text already drawn, so the open stacks are redrawn. Accent and hilite
    // colours use SetColor, which stores the value and asks for no redraw.
    if (StoreColor<kColor, kName>(context, storage)) RedrawOpenStacks();
}

void SetSelectionHandleColor(QVExecContext& context, void*, const void* storage) {
    // Handles are drawn for selected objects, so redrawing the selection is enough and the open
    // stacks are left alone.
    if (StoreColor<&gQVSelectionHandleColor, &gQVSelectionHandleColorName>(context, storage))
        gQVSelection.RedrawAll();
}

// ---- Shapes and lines ----------------------------------------------------------------------

void SetPolySides(QVExecContext&, void*, uint16_t value) {
    // Without a display the value serves as its own upper limit, so only the lower one applies.
    // With a display limit of 1000, 5000 becomes 1000.
    uint16_t most = gQVDisplay != nullptr ? gQVDisplay->GetMaxPoints() : value;
    if (value > most) value = most;
    // Applied after the upper limit, so the result has at least the three sides a polygon needs:
    // 0, 1 and 2 all become 3.
    gQVPolySides = value < 3 ? 3 : value;
}

void SetStartAngle(QVExecContext&, void*, uint16_t value) {
    // Wraps to 0 through 359: 360 is the same direction as 0, and 450 becomes 90.
    gQVStartAngle = value % 360;
}

void SetArcAngle(QVExecContext&, void*, uint16_t value) {
    // Taken modulo 361 rather than 360 so that a full circle survives: 360 stays 360, where modulo
    // 360 would turn it into an empty arc. 361 becomes 0.
    gQVArcAngle = value % 361;
}

// A new limit applies at the next frame conversion; nothing is purged now.
void GetImageCacheLimit(QVExecContext&, void*, uint32_t& r_value) {
    r_value = QVImageRepCacheGet().limit;
}

void SetImageCacheLimit(QVExecContext&, void*, uint32_t value) {
    QVImageRepCacheGet().limit = value;
}

void GetImageCacheUsage(QVExecContext&, void*, uint32_t& r_value) {
    // The cache counts in 64 bits and the property holds 32, so a larger total reads as the
    // highest 32-bit value instead of wrapping to a small one.
    uint64_t total = QVImageRepCacheGet().total;
    r_value = total > UINT32_MAX ? UINT32_MAX : uint32_t(total);
}

void SetJpegQuality(QVExecContext&, void*, uint16_t value) {
    // Quality is a percentage. Higher values are lowered to 100 without an error.
    gQVJpegQuality = value > 100 ? 100 : value;
}

// Widens the stored bytes into a new array of 32-bit integers, which passes to the caller. With no
// dashes the caller gets a null array and a count of 0.
void GetDashes(QVExecContext& context, void*, uint32_t& r_count, int32_t*& r_array) {
    r_count = 0;
    r_array = nullptr;
    if (gQVDashCount == 0) return;
    void* block;
    if (!QVMemoryAllocate(sizeof(int32_t) * gQVDashCount, block)) {
        Fail(context);
        return;
    }
    r_array = static_cast<int32_t*>(block);
    for (uint32_t i = 0; i < gQVDashCount; ++i)
        r_array[i] = gQVDashes[i];
    // Set last, so a failed allocation returns with a count of 0 beside the null array.
    r_count = gQVDashCount;
}

// Every length below 256, or nothing changes; only zeros mean no dashes.
void SetDashes(QVExecContext& context, void*, uint32_t count, int32_t* values) {
    // Tells a real pattern from a list of zeros. "4,0" keeps both entries because one is not zero,
    // while "0,0" and an empty list both remove the dashes.
    bool any = false;
    // The whole list is checked before anything is stored. "4,300" raises the error for 300 and
    // the old dashes stay.
    for (uint32_t i = 0; i < count; ++i) {
        if (values[i] < 0 || values[i] > 255) {
            context.ThrowWithNumber(kQVExecErrorDashes, uint32_t(values[i]));
            return;
        }
        any = any || values[i] != 0;
    }
    uint8_t* dashes = nullptr;
    if (any) {
        // The count is kept in 16 bits, so a longer list is refused here rather than cut short.
        if (count > UINT16_MAX) {
            context.Throw(kQVExecErrorDashes);
            return;
        }
        void* block;
        if (!QVMemoryAllocate(count, block)) {
            Fail(context);
            return;
        }
        dashes = static_cast<uint8_t*>(block);
        for (uint32_t i = 0; i < count; ++i)
            dashes[i] = uint8_t(values[i]);
    }
    // The old array is freed only now, when the checks and the allocation have succeeded. The
    // pointer and the count must change together, since GetDashes reads as many bytes as the count
    // says.
    QVMemoryDeallocate(gQVDashes);
    gQVDashes = dashes;
    gQVDashCount = any ? uint16_t(count) : 0;
}

// Pairs the words scripts use with the numbers kept in gQVPaintCompression. The order of the
// entries does not follow the numbers.
const QVExecEnumEntry kPaintCompressions[] = {
    {"png", 7, 0},
    {"jpeg", 5, 0},
    {"gif", 4, 0},
    {"rle", 6, 0},
};
const QVExecEnumDescriptor kPaintCompressionType = {
    "Interface.PaintCompression", uint32_t(std::size(kPaintCompressions)), kPaintCompressions};

const QVExecEnumEntry kSelectionModes[] = {{"surround", 0, 0}, {"intersect", 1, 0}};
const QVExecEnumDescriptor kSelectionModeType = {
    "Interface.ProcessType", uint32_t(std::size(kSelectionModes)), kSelectionModes};

const QVExecEnumEntry kAppearances[] = {{"light", 0, 0}, {"dark", 1, 0}};
const QVExecEnumDescriptor kAppearanceType = {"Interface.ProcessType",
                                              uint32_t(std::size(kAppearances)), kAppearances};

// These take the platform's own constants, as the value goes straight to and from the system calls
// in GetProcessType and SetProcessType.
const QVExecEnumEntry kProcessTypes[] = {{"background", kQVProcessTypeBackground, 0},
                                         {"foreground", kQVProcessTypeForeground, 0}};
const QVExecEnumDescriptor kProcessTypeType = {"Interface.ProcessType",
                                               uint32_t(std::size(kProcessTypes)), kProcessTypes};

// The first entry is the native look, equal to kLookAndFeelNative. Choosing it asks for a theme,
// while the other entries store their number in gQVLookAndFeel.
const QVExecEnumEntry kLooks[] = {
    {"Appearance Manager", 1, 0},
    {"Motif", 2, 0},
    {"Macintosh", 4, 0},
    {"Windows 95", 5, 0},
};
const QVExecEnumDescriptor kLookAndFeelType = {"Interface.LookAndFeel", uint32_t(std::size(kLooks)),
                                               kLooks};

// ---- Cursors -------------------------------------------------------------------------------

// A new cursor from the image of the id for the cursor or the defaultCursor, in place of the
// one made for it before, which the property lets go of first. The new one is made before the
// old one goes, so no holder can take the new one for the old.
QVCursor* MakeImageCursor(uint32_t id, bool for_default) {
    // The cursor and the defaultCursor have separate slots, so a new image cursor for one never
    // frees the cursor in use by the other.
    QVCursor*& slot = for_default ? s_default_image_cursor : s_image_cursor;
    QVCursor* made = gQVPlatformClients.display->MakeImageCursor(id);
    // Without a new one the old one stays.
    if (made == nullptr) return nullptr;
    if (slot != nullptr) {
        QVCursor*& current = for_default ? gQVDefaultCursor : gQVScriptCursor;
        // The property may already point at a standard cursor. It is cleared only when it still
        // holds the one about to be freed, which would otherwise leave it pointing at freed
        // memory.
        if (current == slot) current = nullptr;
        gQVDisplay->FreeCursor(slot);
    }
    // Remembering the new cursor here is what lets the next call, or FreeImageCursors, free it.
    slot = made;
    return made;
}

// The property pointers are cleared before the cursors are freed, so neither is left pointing at a
// freed one. Without a display the slots are just emptied, as there is nothing to free them with.
void FreeImageCursors() {
    for (QVCursor** slot : {&s_image_cursor, &s_default_image_cursor}) {
        if (*slot == nullptr) continue;
        if (gQVScriptCursor == *slot) gQVScriptCursor = nullptr;
        if (gQVDefaultCursor == *slot) gQVDefaultCursor = nullptr;
        if (gQVDisplay != nullptr) gQVDisplay->FreeCursor(*slot);
        *slot = nullptr;
    }
}

// The cursor an id names: a standard one up to 28, else one made from the image of that id,
// where 29 without such an image is the arrow. None when nothing is named.
QVCursor* ResolveCursor(uint32_t id, bool for_default) {
    if (gQVDisplay == nullptr) return nullptr;
    if (id < kQVStandardCursorCount) return gQVDisplay->GetStandardCursor(id);
    // The image comes before the arrow. For id 29 an image with that id wins and the arrow is used
    // only without one; id 30 without an image gives null, which both setters report as an error.
    if (QVCursor* made = MakeImageCursor(id, for_default)) return made;
    if (id == kImageCursorFallback) return gQVDisplay->GetStandardCursor(kQVCursorArrow);
    return nullptr;
}

// A cursor the engine let go of (the display made its cursors again) reads as none.
void GetCursor(QVExecContext&, void*, uint32_t*& x_value) {
    // The caller passes a pointer to its own storage. Setting that pointer to null says there is
    // no value, while writing through it gives one.
    if (!s_cursor_set || gQVScriptCursor == nullptr)
        x_value = nullptr;
    else
        *x_value = s_cursor_id;
}

void SetCursor(QVExecContext& context, void*, uint32_t* value) {
    uint32_t id = value != nullptr ? *value : kQVCursorNone;
    uint32_t entry = id;
    if (id == kQVCursorBusy) {
        // Moves on before use: from frame 0 the first busy cursor is entry 17, and after frame 7
        // it comes round to entry 16.
        s_busy_frame = (s_busy_frame + 1) % kBusyFrameCount;
        entry = kBusyFrameFirst + s_busy_frame;
    }
    QVCursor* cursor = ResolveCursor(entry, false);
    // The error is for ids in the image range, where the script named an image that is not there.
    // The test uses the id asked for, not the busy frame it was turned into.
    if (cursor == nullptr && id >= kQVStandardCursorCount) {
        context.ThrowWithNumber(kQVExecErrorNoSuchCursor, id);
        return;
    }
    // A standard cursor that cannot be had, as with no display, changes nothing and raises no
    // error. The stored id and the cursor in use stay in step.
    if (cursor == nullptr || context.HasError()) return;
    gQVScriptCursor = cursor;
    // Keeps the id the script gave and not the busy frame, so the property reads back as the busy
    // cursor whichever frame is showing.
    s_cursor_id = id;
    s_cursor_set = true;
    ResetMouseStackCursor();
}

void GetDefaultCursor(QVExecContext&, void*, uint32_t& r_value) {
    r_value = s_default_cursor_id;
}

void SetDefaultCursor(QVExecContext& context, void*, uint32_t id) {
    // Passing true puts an image cursor in the slot of the defaultCursor. Unlike SetCursor, this
    // setter reports a missing standard cursor as an error too, and it does not animate the busy
    // cursor.
    QVCursor* cursor = ResolveCursor(id, true);
    if (cursor == nullptr) {
        context.ThrowWithNumber(kQVExecErrorNoSuchCursor, id);
        return;
    }
    gQVDefaultCursor = cursor;
    // The flag says whether a script has a default cursor in force, so choosing the none cursor
    // lowers it even though a cursor was resolved.
    gQVDefaultCursorSet = id != kQVCursorNone;
    s_default_cursor_id = id;
    ResetMouseStackCursor();
}

// ---- Timing --------------------------------------------------------------------------------

void GetIdleTicks(QVExecContext&, void*, uint16_t& r_value) {
    // The rate is kept in milliseconds and this property counts sixtieths of a second: a rate of
    // 200 reads as 12 ticks.
    r_value = uint16_t(gQVIdleRate * 60 / 1000);
}

void SetIdleTicks(QVExecContext&, void*, uint16_t value) {
    // The reverse of GetIdleTicks: 12 ticks give 200 milliseconds. The product is taken in 32
    // bits, where even 65535 times 1000 fits. Zero ticks would give a rate of 0, which the next
    // line raises to 1.
    uint32_t rate = uint32_t(value) * 1000 / 60;
    gQVIdleRate = rate < 1 ? 1 : rate;
}

// ---- Windows and the screen ----------------------------------------------------------------

void SetRaiseWindows(QVExecContext&, void*, bool value) {
    gQVRaiseWindows = value;
    // The display is told as well as the global, since the setting affects windows that are
    // already open. The plain boolean rows just store their value.
    if (gQVDisplay != nullptr) gQVDisplay->SetRaiseWindows(value);
}

void GetScreenMouseLoc(QVExecContext&, void*, QVPoint& r_point) {
    int16_t x = 0;
    int16_t y = 0;
    if (gQVDisplay != nullptr) (void)gQVDisplay->QueryMouse(x, y);  // unanswered: 0,0
    r_point = QVPoint{x, y};
}

void SetScreenMouseLoc(QVExecContext&, void*, QVPoint point) {
    if (gQVDisplay != nullptr) gQVDisplay->SetMouse(point.x, point.y);
}

void GetSystemAppearance(QVExecContext&, void*, uint32_t& r_value) {
    int32_t appearance = 0;
    if (gQVDisplay != nullptr) gQVDisplay->GetSystemAppearance(appearance);
    // The answer must be one of the entries of kAppearances, so 1 is dark and whatever else the
    // display reports, or having no display, is light.
    r_value = appearance == 1 ? 1 : 0;
}

// A native theme stands for the look it draws ("Appearance Manager").
void GetLookAndFeel(QVExecContext&, void*, uint32_t& r_value) {
    r_value = gQVTheme != nullptr ? kLookAndFeelNative : gQVLookAndFeel;
}

// Asking for the native look keeps the theme there is, or has the controls make the platform's
// (the old look kept when its styles do not load), which stores the look it draws; any other
// look lets the theme go.
void SetLookAndFeel(QVExecContext&, void*, uint32_t value) {
    // Both are noted before the host is called, because the change of theme alters gQVTheme and
    // can alter gQVLookAndFeel. The comparison at the end needs the old state.
    bool had_theme = gQVTheme != nullptr;
    uint32_t old_look = gQVLookAndFeel;
    if (value == kLookAndFeelNative) {
        if (had_theme || !QVHost().ChangeNativeTheme(true)) return;
    } else {
        if (had_theme) (void)QVHost().ChangeNativeTheme(false);
        // Set after the theme has been let go, so the script's choice is what remains in the end.
        gQVLookAndFeel = value;
    }
    // Skips the redraw when neither the look nor the presence of a theme has changed, as when a
    // script sets "Motif" while it is in use with no theme loaded.
    if (gQVLookAndFeel == old_look && had_theme == (gQVTheme != nullptr)) return;
    RedrawOpenStacks();
}

// ---- The process type ----------------------------------------------------------------------

void GetProcessType(QVExecContext&, void*, uint32_t& r_value) {
    // A platform that cannot tell its process type counts as a foreground one.
    if (!QVSystemGetProcessType(r_value)) r_value = kQVProcessTypeForeground;
}

void SetProcessType(QVExecContext& context, void*, uint32_t value) {
    // Nothing is stored here. The next read asks the system again, so a refused change is never
    // reported as made.
    if (!QVSystemSetProcessType(value)) context.Throw(kQVExecErrorProcessType);
}

// ---- Paint images and patterns ----------------------------------------------------------------

// The built-in brush, eraser and spray shapes 1 to 36 are images 101 to 136.
constexpr uint32_t kPaintImageFirst = 100;
// The shapes are counted from 1, so the first id above is an offset and not a shape itself: shape
// 1 is 100 + 1 and shape 36 is 100 + 36.
constexpr uint32_t kPaintImageShapes = 36;

// The image of the id as the running object's stack finds it, else any open stack's.
QVObject* ImageForRunning(QVExecContext& context, uint32_t id) {
    if (QVObject* object = context.GetObject()) {
        QVHeldObjectHandle held = QVHeldObjectHandle::Adopt(object->GetStackHandle());
        // When the running object has a stack, that stack's answer is final, even if it is null.
        // The dispatcher is asked only when no object is running or no stack comes of its handle.
        if (QVStackBase* stack = QVAsStack(held.Get())) return stack->ResolveImageById(id);
    }
    QVDispatcher* dispatcher = QVDispatcherGet();
    return dispatcher != nullptr ? dispatcher->FindObjectById(kQVObjectKindImage, id) : nullptr;
}

// Stores the image id and makes the tool's cursor of the image; false when there is none.
bool TakePaintImage(QVExecContext& context, uint16_t& x_slot, uint32_t property, uint32_t id) {
    QVImageBase* image = QVAsImage(ImageForRunning(context, id));
    // The kind is checked before the slot is written, so on failure the tool keeps its old image
    // and the caller decides what to do: SetPaintImage raises an error, QVInterfaceResetPaint
    // stores the id itself.
    if (image == nullptr) return false;
    x_slot = uint16_t(id);
    image->SetAsPaintCursor(property);
    // Has to follow the line above, so that the stack under the mouse picks up the tool's new
    // cursor and not the old one.
    ResetMouseStackCursor();
    return true;
}

template <uint16_t* kSlot>
void GetPaintImage(QVExecContext&, void*, uint32_t& r_value) {
    // Undoes the offset that SetPaintImage added: a stored 108 reads as 8. Ids outside 101 to 136
    // are a script's own images and read unchanged.
    uint32_t id = *kSlot;
    r_value = id > kPaintImageFirst && id <= kPaintImageFirst + kPaintImageShapes
                  ? id - kPaintImageFirst
                  : id;
}

template <uint16_t* kSlot, uint32_t kProperty>
void SetPaintImage(QVExecContext& context, void*, uint32_t value) {
    // 8 becomes image 108 and 36 becomes 136, while 37 and above are taken as image ids as they
    // stand.
    uint32_t id = value <= kPaintImageShapes ? kPaintImageFirst + value : value;
    if (!TakePaintImage(context, *kSlot, kProperty, id)) context.Throw(kQVExecErrorNoPaintImage);
}

template <uint32_t* kSlot>
void GetPaintPattern(QVExecContext&, void*, uint16_t*& x_value) {
    // Built-in patterns are stored with kQVPatternIdNone added and read back without it, so the
    // fifth reads as 5. A script's own pattern id reads as it is, and the none id itself reads as
    // no value.
    uint32_t id = *kSlot;
    if (id == kQVPatternIdNone) {
        x_value = nullptr;
        return;
    }
    *x_value = uint16_t(
        id > kQVPatternIdNone && id <= kQVPatternIdLastBuiltIn ? id - kQVPatternIdNone : id);
}

// The pointer is cleared even when the cache is gone, so a later drop or paint cannot meet the old
// reference.
void DropPattern(QVPatternRef& x_pattern) {
    if (gQVPatternCache != nullptr) QVPatternCacheRelease(gQVPatternCache, x_pattern);
    x_pattern = nullptr;
}

}  // namespace

// Hands out the reference held here without adding one. It lasts until the pattern or the paint
// colour is set again or the paint settings are reset. Null means painting uses the plain colour.
QVPatternRef QVInterfaceGetPaintPattern(bool pen) {
    return pen ? s_pen_pattern : s_brush_pattern;
}

namespace {

// Painting takes the colour from now on: the pattern goes, its setting stays.
template <QVColor* kColor, QVEngineText* kName, QVPatternRef* kPattern>
void SetPaintColor(QVExecContext& context, void*, const void* storage) {
    // Leaves the pattern alone when the colour could not be stored, so painting carries on as
    // before.
    if (!StoreColor<kColor, kName>(context, storage)) return;
    DropPattern(*kPattern);
    // Setting the handle to null ends the hold on the image being edited. SetPaintPattern and
    // QVInterfaceResetPaint do the same when they change what is painted with.
    QVObjectHandleAssign(gQVEditedImage, nullptr);
}

template <uint32_t* kSlot, QVPatternRef* kPattern, uint32_t kError>
void SetPaintPattern(QVExecContext& context, void*, uint16_t* value) {
    // No value and 0 both mean no pattern, so painting goes back to the plain colour.
    if (value == nullptr || *value == 0) {
        *kSlot = kQVPatternIdNone;
        DropPattern(*kPattern);
        return;
    }
    // Numbers in the built-in range get the offset: 5 becomes kQVPatternIdNone + 5. Larger numbers
    // are taken as the ids of a script's own pattern images.
    uint32_t id =
        *value <= kQVPatternIdLastBuiltIn - kQVPatternIdNone ? kQVPatternIdNone + *value : *value;
    // The running object is passed along so the search for a pattern image can begin from it. The
    // new pattern is acquired before the old one is dropped, so if it cannot be had the old
    // pattern and its id both stay in use.
    QVPatternRef pattern = gQVPatternCache != nullptr
                               ? QVPatternCacheAcquire(gQVPatternCache, id, context.GetObject())
                               : nullptr;
    if (pattern == nullptr) {
        context.Throw(kError);
        return;
    }
    *kSlot = id;
    QVObjectHandleAssign(gQVEditedImage, nullptr);
    DropPattern(*kPattern);
    *kPattern = pattern;
}

// ---- The backdrop --------------------------------------------------------------------------

void ApplyBackdrop(QVExecContext& context) {
    if (gQVPatternCache != nullptr) QVPatternCacheRelease(gQVPatternCache, s_backdrop_pattern);
    // Without a display nothing is shown, but s_backdrop has already been stored by the caller, so
    // the property still reads back correctly.
    if (gQVDisplay == nullptr) return;
    switch (s_backdrop.kind) {
        case kQVBackdropColor:
            gQVDisplay->ConfigureBackdrop(s_backdrop.color.color, nullptr,
                                          QVGAffineTransformMakeIdentity(), nullptr);
            gQVDisplay->EnableBackdrop(false);
            break;
        case kQVBackdropPattern: {
            if (gQVPatternCache != nullptr)
                s_backdrop_pattern = QVPatternCacheAcquire(gQVPatternCache, s_backdrop.pattern_id,
                                                           context.GetObject());
            // The display keeps its own reference to the image it tiles.
            QVGImageRef image = nullptr;
            QVGAffineTransform transform = QVGAffineTransformMakeIdentity();
            // Without a cache, a pattern or a lock, the image stays null and the backdrop falls
            // back to the plain standard colour instead of failing.
            bool locked = s_backdrop_pattern != nullptr &&
                          QVPatternLockImage(s_backdrop_pattern, QVGAffineTransformMakeIdentity(),
                                             image, transform);
            // The pattern tiles through its own transform.
            gQVDisplay->ConfigureBackdrop(gQVDisplay->GetStandardColor(1), locked ? image : nullptr,
                                          transform, nullptr);
            // The lock has to last through the configure call above, which is where the display
            // takes hold of the image.
            if (locked) QVPatternUnlockImage(s_backdrop_pattern, image);
            gQVDisplay->EnableBackdrop(false);
            break;
        }
        default:
            // Turned off first, so that the plain colour configured next is not shown for a moment
            // as a backdrop.
            gQVDisplay->DisableBackdrop(false);
            gQVDisplay->ConfigureBackdrop(gQVDisplay->GetStandardColor(1), nullptr,
                                          QVGAffineTransformMakeIdentity(), nullptr);
            break;
    }
}

void GetBackdrop(QVExecContext& context, void*, void* r_storage) {
    auto& backdrop = *static_cast<QVBackdrop*>(r_storage);
    backdrop = s_backdrop;
    // The struct copy shares the name pointer, so it needs a reference of its own. The receiver
    // frees its copy through FreeBackdrop, which would otherwise release the name s_backdrop still
    // holds.
    if (backdrop.color.name != nullptr) QVValueRetain(backdrop.color.name);
    (void)context;
}

void SetBackdrop(QVExecContext& context, void*, const void* storage) {
    const auto& backdrop = *static_cast<const QVBackdrop*>(storage);
    // Setting the same backdrop again does nothing, which spares the display a new configuration
    // and the cache a fresh request for the pattern.
    if (QVBackdropEqual(backdrop, s_backdrop)) return;
    QVBackdropFree(s_backdrop);
    s_backdrop = backdrop;
    // The incoming storage stays with the caller, who frees it later, so the copy kept here takes
    // its own reference to the name.
    if (s_backdrop.color.name != nullptr) QVValueRetain(s_backdrop.color.name);
    ApplyBackdrop(context);
}

// This and the next two functions adapt the typed backdrop functions to the untyped pointers of a
// custom property. The casts hold because kQVBackdropType gives sizeof(QVBackdrop) as the storage
// size.
bool ParseBackdrop(QVExecContext& context, QVStringRef string, void* r_value) {
    return QVBackdropParse(context, string, *static_cast<QVBackdrop*>(r_value));
}

bool FormatBackdrop(QVExecContext&, const void* value, QVStringRef& r_string) {
    return QVBackdropFormat(*static_cast<const QVBackdrop*>(value), r_string);
}

void FreeBackdrop(QVExecContext&, void* value) {
    QVBackdropFree(*static_cast<QVBackdrop*>(value));
}

// ---- Icons ---------------------------------------------------------------------------------

void ConfigureStatusIcon() {
    // The three settings are still kept in their variables without a display, so the properties
    // read back what was set.
    if (gQVDisplay == nullptr) return;
    QVAutoStringRef menu;
    QVAutoStringRef tooltip;
    if (!s_status_icon_menu.Copy(menu.Out()) || !s_status_icon_tooltip.Copy(tooltip.Out())) return;
    // The display takes icon, menu and tooltip in one call, so a change to one of them sends the
    // other two again as they are.
    gQVDisplay->ConfigureStatusIcon(s_status_icon, menu.Get(), tooltip.Get());
}

void GetIcon(QVExecContext&, void*, uint32_t& r_value) {
    r_value = s_icon;
}

void SetIcon(QVExecContext& context, void*, uint32_t value) {
    QVAutoNumberRef number;
    // The display takes the id as a number object. It is made before the id is stored, so if that
    // fails the property keeps its old value.
    if (!QVNumberCreateWithUnsignedInteger(value, number.Out())) {
        Fail(context);
        return;
    }
    s_icon = value;
    if (gQVDisplay != nullptr) gQVDisplay->SetApplicationIcon(number.Get());
}

void GetIconMenu(QVExecContext& context, void*, QVStringRef& r_value) {
    GetEngineText(context, s_icon_menu, r_value);
}

void SetIconMenu(QVExecContext& context, void*, QVStringRef value) {
    // Stored before the display is told, so a failure to keep the text leaves the menu on screen
    // matching the property.
    if (!s_icon_menu.Set(value)) {
        Fail(context);
        return;
    }
    if (gQVDisplay != nullptr) gQVDisplay->SetIconMenu(value != nullptr ? value : kQVEmptyString);
}

void GetStatusIcon(QVExecContext&, void*, uint32_t& r_value) {
    r_value = s_status_icon;
}

void SetStatusIcon(QVExecContext&, void*, uint32_t value) {
    // The same id again would only send the display settings it already has.
    if (value == s_status_icon) return;
    s_status_icon = value;
    ConfigureStatusIcon();
}

template <QVEngineText* kText>
void SetStatusIconText(QVExecContext& context, void*, QVStringRef value) {
    if (!kText->Set(value)) {
        Fail(context);
        return;
    }
    ConfigureStatusIcon();
}

void GetStatusIconMenu(QVExecContext& context, void*, QVStringRef& r_value) {
    GetEngineText(context, s_status_icon_menu, r_value);
}

void GetStatusIconTooltip(QVExecContext& context, void*, QVStringRef& r_value) {
    GetEngineText(context, s_status_icon_tooltip, r_value);
}

// ---- Beeps ---------------------------------------------------------------------------------

template <uint32_t kAttribute>
void GetBeepAttribute(QVExecContext&, void*, int16_t& r_value) {
    // The values live in the display and not in a global here, so without one they read as 0 and
    // the setter has no effect.
    r_value = gQVDisplay != nullptr ? int16_t(gQVDisplay->GetBeepAttribute(kAttribute)) : 0;
}

template <uint32_t kAttribute>
void SetBeepAttribute(QVExecContext&, void*, int16_t value) {
    if (gQVDisplay != nullptr) gQVDisplay->SetBeepAttribute(kAttribute, value);
}

void GetBeepSound(QVExecContext&, void*, QVStringRef& r_value) {
    QVStringRef sound = gQVDisplay != nullptr ? gQVDisplay->GetBeepSound() : nullptr;
    // The string belongs to the display, so the getter retains it before handing it on. No sound,
    // or no display, reads as empty.
    r_value = static_cast<QVStringRef>(QVValueRetain(sound != nullptr ? sound : kQVEmptyString));
}

void SetBeepSound(QVExecContext& context, void*, QVStringRef value) {
    // Unlike the other beep rows, this one reports an error when there is no display or when the
    // display refuses the sound.
    if (gQVDisplay == nullptr || !gQVDisplay->SetBeepSound(value)) Fail(context);
}

// ---- Pixel scaling -------------------------------------------------------------------------

void GetPixelScale(QVExecContext&, void*, double& r_value) {
    r_value = QVPixelScaleGet();
}

void SetPixelScale(QVExecContext& context, void*, double value) {
    // Written as a negated test so that a value that is not a number is refused along with 0 and
    // negative ones: every comparison with it is false.
    if (!(value > 0))
        context.Throw(kQVExecErrorPixelScale);
    else if (!QVPlatformCanSetPixelScale())
        context.Throw(kQVExecErrorPixelScaleFixed);
    else
        QVPixelScaleSet(value);
}

void GetUsePixelScaling(QVExecContext&, void*, bool& r_value) {
    r_value = QVPixelScalingIsEnabled();
}

void SetUsePixelScaling(QVExecContext& context, void*, bool value) {
    // Whether scaling can be switched is the platform's decision. Where it is fixed, the setter
    // raises an error even for the value already in force.
    if (!QVPlatformCanSetPixelScaling())
        context.Throw(kQVExecErrorPixelScalingFixed);
    else
        QVPixelScalingSetEnabled(value);
}

void GetSystemPixelScale(QVExecContext&, void*, double& r_value) {
    float scale = 1;
    // The scale is set to 1 again on failure, in case the call wrote something before it gave up.
    if (gQVDisplay == nullptr || !gQVDisplay->GetMaxPixelScale(scale)) scale = 1;
    r_value = scale;
}

void GetScreenPixelScale(QVExecContext&, void*, double& r_value) {
    uint32_t count = 0;
    double* scales = nullptr;
    // Asks for the first display alone. With no displays the list call succeeds with a count of 0,
    // so the count is tested before the first element is read, and the answer is then 1.0.
    r_value = QVDisplayListPixelScales(false, count, scales) && count != 0 ? scales[0] : 1.0;
    QVMemoryDeallocate(scales);
}

void GetScreenPixelScales(QVExecContext& context, void*, uint32_t& r_count, double*& r_array) {
    if (!QVDisplayListPixelScales(true, r_count, r_array)) Fail(context);
}

// ---- The colour dialog's custom colours ----------------------------------------------------

// Black is an empty line.
void GetColorDialogColors(QVExecContext& context, void*, uint32_t& r_count, QVStringRef*& r_array) {
    r_count = 0;
    r_array = nullptr;
    QVColor colors[kCustomColorCount];
    QVDialogGetCustomColors(colors);
    void* block;
    if (!QVMemoryAllocate(sizeof(QVStringRef) * kCustomColorCount, block)) {
        Fail(context);
        return;
    }
    // The array and its strings pass to the caller once the loop is done. Until then this function
    // has to free them itself.
    auto* lines = static_cast<QVStringRef*>(block);
    for (uint32_t i = 0; i < kCustomColorCount; ++i) {
        const QVColor& c = colors[i];
        // Red with full channels gives "65535,0,0". Black gives an empty line, which
        // SetColorDialogColors reads back as black, so the list survives a round trip.
        bool made = c.red == 0 && c.green == 0 && c.blue == 0
                        ? QVStringCreateWithCString("", lines[i])
                        : QVStringFormat(lines[i], "%u,%u,%u", uint32_t(c.red), uint32_t(c.green),
                                         uint32_t(c.blue));
        if (!made) {
            for (uint32_t j = 0; j < i; ++j)
                QVValueRelease(lines[j]);
            QVMemoryDeallocate(block);
            Fail(context);
            return;
        }
    }
    r_array = lines;
    r_count = kCustomColorCount;
}

// All sixteen colours are read before the dialog's table changes, so a line that is no colour
// changes none of them. Missing and empty lines are black.
void SetColorDialogColors(QVExecContext& context, void*, uint32_t count, QVStringRef* lines) {
    // Starts out black throughout, which is what makes missing and empty lines black. With 3 lines
    // given, entries 3 to 15 stay black; lines after the sixteenth are neither read nor checked.
    QVColor colors[kCustomColorCount] = {};
    for (uint32_t i = 0; i < kCustomColorCount && i < count; ++i) {
        if (lines[i] == nullptr || QVStringIsEmpty(lines[i])) continue;
        if (!QVDisplayParseColor(lines[i], colors[i])) {
            context.Throw(kQVExecErrorNotAColor, lines[i]);
            return;
        }
    }
    QVDialogSetCustomColors(colors);
}

// ---- The table -----------------------------------------------------------------------------

using QVPropertyRows::Row;

// Passes a null setter, which marks the property as one that scripts can read but not set. The
// descriptor is needed for enum rows alone, so it may be left out.
template <QVPropertyType kType>
constexpr QVPropertyEntry ReadOnlyRow(uint32_t id, QVPropertyGetterOf<kType> getter,
                                      QVPropertyDescriptorOf<kType> descriptor = nullptr) {
    return QVPropertyRow<kType>(id, getter, nullptr, descriptor);
}

// The pointer is a template argument, so each global gets a getter and setter of its own and a row
// needs no context data to find its variable.
template <auto* kGlobal>
QVPropertyEntry BoolRow(uint32_t id) {
    return Row<kQVPropertyTypeBool>(id, GetAs<kGlobal, bool>, SetAs<kGlobal, bool>);
}

template <auto* kGlobal>
QVPropertyEntry UInt16Row(uint32_t id) {
    return Row<kQVPropertyTypeUInt16>(id, GetAs<kGlobal, uint16_t>, SetAs<kGlobal, uint16_t>);
}

// With limits 2 and 1, both 0 and 1 are stored as 1, which keeps rates and the grid size above
// zero. With 2 and 2, as for slices, both become 2. Larger values pass unchanged.
template <auto* kGlobal, uint16_t kBelow, uint16_t kBecomes>
QVPropertyEntry AtLeastRow(uint32_t id) {
    return Row<kQVPropertyTypeUInt16>(id, GetAs<kGlobal, uint16_t>,
                                      SetAtLeast<kGlobal, kBelow, kBecomes>);
}

template <QVColor* kColor, QVEngineText* kName>
QVPropertyEntry ColorRow(uint32_t id) {
    return Row<kQVPropertyTypeCustom>(id, GetColor<kColor, kName>, SetColor<kColor, kName>,
                                      &kQVNamedColorType);
}

// Differs from ColorRow in its setter alone, which redraws the open stacks after the colour is
// stored.
template <QVColor* kColor, QVEngineText* kName>
QVPropertyEntry LinkColorRow(uint32_t id) {
    return Row<kQVPropertyTypeCustom>(id, GetColor<kColor, kName>, SetLinkColor<kColor, kName>,
                                      &kQVNamedColorType);
}

// Several rows may share one global: lineSize, penWidth and penHeight all use gQVLineSize, so
// setting one changes what the other two read. A row's type must match the argument types of its
// getter and setter, and custom and enum rows also need their descriptor.
const QVPropertyEntry kInterfaceProperties[] = {
    // The tool.
    Row<kQVPropertyTypeString>(kTool, GetTool, SetTool),

    // Colours.
    Row<kQVPropertyTypeString>(kFillBack, GetEmptyText, IgnoreText),
    Row<kQVPropertyTypeString>(kPenBack, GetEmptyText, IgnoreText),
    Row<kQVPropertyTypeCustom>(kBrushColor, GetColor<&gQVBrushColor, &gQVBrushColorName>,
                               SetPaintColor<&gQVBrushColor, &gQVBrushColorName, &s_brush_pattern>,
                               &kQVNamedColorType),
    Row<kQVPropertyTypeCustom>(kPenColor, GetColor<&gQVPenColor, &gQVPenColorName>,
                               SetPaintColor<&gQVPenColor, &gQVPenColorName, &s_pen_pattern>,
                               &kQVNamedColorType),
    ColorRow<&gQVAccentColor, &gQVAccentColorName>(kAccentColor),
    ColorRow<&gQVHiliteColor, &gQVHiliteColorName>(kHiliteColor),
    LinkColorRow<&gQVLinkColor, &gQVLinkColorName>(kLinkColor),
    LinkColorRow<&gQVLinkHiliteColor, &gQVLinkHiliteColorName>(kLinkHiliteColor),
    LinkColorRow<&gQVLinkVisitedColor, &gQVLinkVisitedColorName>(kLinkVisitedColor),
    Row<kQVPropertyTypeCustom>(kSelectionHandleColor,
                               GetColor<&gQVSelectionHandleColor, &gQVSelectionHandleColorName>,
                               SetSelectionHandleColor, &kQVNamedColorType),

    // Paint images and patterns.
    Row<kQVPropertyTypeUInt32>(kBrush, GetPaintImage<&gQVBrush>, SetPaintImage<&gQVBrush, kBrush>),
    Row<kQVPropertyTypeUInt32>(kEraser, GetPaintImage<&gQVEraser>,
                               SetPaintImage<&gQVEraser, kEraser>),
    Row<kQVPropertyTypeUInt32>(kSpray, GetPaintImage<&gQVSpray>, SetPaintImage<&gQVSpray, kSpray>),
    Row<kQVPropertyTypeOptionalUInt16>(
        kBrushPattern, GetPaintPattern<&gQVBrushPattern>,
        SetPaintPattern<&gQVBrushPattern, &s_brush_pattern, kQVExecErrorNoBrushPattern>),
    Row<kQVPropertyTypeOptionalUInt16>(
        kPenPattern, GetPaintPattern<&gQVPenPattern>,
        SetPaintPattern<&gQVPenPattern, &s_pen_pattern, kQVExecErrorNoPenPattern>),

    // Shapes and lines.
    BoolRow<&gQVFilled>(kFilled),
    Row<kQVPropertyTypeUInt16>(kPolySides, GetAs<&gQVPolySides, uint16_t>, SetPolySides),
    UInt16Row<&gQVLineSize>(kLineSize),
    UInt16Row<&gQVLineSize>(kPenWidth),
    UInt16Row<&gQVLineSize>(kPenHeight),
    UInt16Row<&gQVRoundRadius>(kRoundHeight),
    Row<kQVPropertyTypeUInt16>(kStartAngle, GetAs<&gQVStartAngle, uint16_t>, SetStartAngle),
    Row<kQVPropertyTypeUInt16>(kArcAngle, GetAs<&gQVArcAngle, uint16_t>, SetArcAngle),
    BoolRow<&gQVRoundEnds>(kRoundEnds),
    Row<kQVPropertyTypeIntegerListCommas>(kDashes, GetDashes, SetDashes),
    BoolRow<&gQVCentered>(kCentered),
    BoolRow<&gQVGrid>(kGrid),
    AtLeastRow<&gQVGridSize, 2, 1>(kGridSize),
    AtLeastRow<&gQVSlices, 2, 2>(kSlices),
    Row<kQVPropertyTypeEnum>(kPaintCompression, GetAs<&gQVPaintCompression, uint32_t>,
                             SetAs<&gQVPaintCompression, uint32_t>, &kPaintCompressionType),
    Row<kQVPropertyTypeUInt16>(kJpegQuality, GetAs<&gQVJpegQuality, uint16_t>, SetJpegQuality),
    Row<kQVPropertyTypeUInt32>(kImageCacheLimit, GetImageCacheLimit, SetImageCacheLimit),
    ReadOnlyRow<kQVPropertyTypeUInt32>(kImageCacheUsage, GetImageCacheUsage),
    Row<kQVPropertyTypeString>(kStackFileType, GetText<&gQVStackFileType>,
                               SetText<&gQVStackFileType>),

    // The default stack.
    Row<kQVPropertyTypeString>(kDefaultStack, GetDefaultStack, SetDefaultStack),
    Row<kQVPropertyTypeBool>(kEditBackground, GetEditBackground, SetEditBackground),
    Row<kQVPropertyTypeString>(kDefaultMenubar, GetDefaultMenubar, SetDefaultMenubar),
    ReadOnlyRow<kQVPropertyTypeString>(kRecentCards, GetRecentCards<kQVPropertyLongId>),
    ReadOnlyRow<kQVPropertyTypeString>(kBackList, GetRecentCards<kQVPropertyShortName>),

    // Cursors.
    Row<kQVPropertyTypeOptionalUInt32>(kCursor, GetCursor, SetCursor),
    Row<kQVPropertyTypeUInt32>(kDefaultCursor, GetDefaultCursor, SetDefaultCursor),

    // Timing.
    AtLeastRow<&gQVIdleRate, 2, 1>(kIdleRate),
    Row<kQVPropertyTypeUInt16>(kIdleTicks, GetIdleTicks, SetIdleTicks),
    AtLeastRow<&gQVBlinkRate, 2, 1>(kBlinkRate),
    AtLeastRow<&gQVRepeatRate, 2, 1>(kRepeatRate),
    UInt16Row<&gQVRepeatDelay>(kRepeatDelay),
    UInt16Row<&gQVTypingRate>(kTypingRate),
    AtLeastRow<&gQVSyncRate, 2, 1>(kSyncRate),
    UInt16Row<&gQVEffectRate>(kEffectRate),
    UInt16Row<&gQVDoubleClickDelta>(kDoubleClickDelta),
    UInt16Row<&gQVDoubleClickInterval>(kDoubleClickInterval),
    UInt16Row<&gQVToolTipDelay>(kToolTipDelay),
    UInt16Row<&gQVMoveSpeed>(kMoveSpeed),
    UInt16Row<&gQVDragSpeed>(kDragSpeed),
    UInt16Row<&gQVDragDelta>(kDragDelta),
    UInt16Row<&gQVExtendKey>(kExtendKey),

    // Windows, the screen and the keyboard.
    BoolRow<&gQVNavigationArrows>(kNavigationArrows),
    BoolRow<&gQVPointerFocus>(kPointerFocus),
    BoolRow<&gQVEmacsKeyBindings>(kEmacsKeyBindings),
    BoolRow<&gQVRaiseMenus>(kRaiseMenus),
    BoolRow<&gQVActivatePalettes>(kActivatePalettes),
    BoolRow<&gQVHidePalettes>(kHidePalettes),
    BoolRow<&gQVRaisePalettes>(kRaisePalettes),
    Row<kQVPropertyTypeBool>(kRaiseWindows, GetAs<&gQVRaiseWindows, bool>, SetRaiseWindows),
    BoolRow<&gQVHideBackdrop>(kHideBackdrop),
    BoolRow<&gQVDontUseNS>(kDontUseNS),
    Row<kQVPropertyTypeBool>(kProportionalThumbs, GetAs<&gQVProportionalThumbs, bool>,
                             SetAndRedraw<&gQVProportionalThumbs>),
    BoolRow<&gQVScreenSharedMemory>(kScreenSharedMemory),
    Row<kQVPropertyTypeDouble>(kScreenGamma, GetAs<&gQVScreenGamma, double>,
                               SetAs<&gQVScreenGamma, double>),
    Row<kQVPropertyTypeEnum>(kSelectionMode, GetAs<&gQVSelectionMode, uint32_t>,
                             SetAs<&gQVSelectionMode, uint32_t>, &kSelectionModeType),
    BoolRow<&gQVSelectGroupedControls>(kSelectGroupedControls),
    BoolRow<&gQVRelayerGroupedControls>(kRelayerGroupedControls),
    Row<kQVPropertyTypeBool>(kShowInvisibles, GetAs<&gQVShowInvisibles, bool>,
                             SetAndRedraw<&gQVShowInvisibles>),
    Row<kQVPropertyTypeBool>(kShowGroups, GetAs<&gQVUnderlineLinks, bool>,
                             SetAndRedraw<&gQVUnderlineLinks>),
    BoolRow<&gQVBufferHiddenImages>(kBufferHiddenImages),
    BoolRow<&gQVAllowInlineInput>(kAllowInlineInput),
    BoolRow<&gQVSystemFileSelector>(kSystemFileSelector),
    BoolRow<&gQVSystemColorSelector>(kSystemColorSelector),
    BoolRow<&gQVSystemPrintSelector>(kSystemPrintSelector),
    Row<kQVPropertyTypeRectangle>(kWindowBoundingRect, GetAs<&gQVWindowBoundingRect, QVRectangle>,
                                  SetAs<&gQVWindowBoundingRect, QVRectangle>),
    Row<kQVPropertyTypePoint>(kScreenMouseLoc, GetScreenMouseLoc, SetScreenMouseLoc),
    ReadOnlyRow<kQVPropertyTypeEnum>(kSystemAppearance, GetSystemAppearance, &kAppearanceType),
    Row<kQVPropertyTypeEnum>(kLookAndFeel, GetLookAndFeel, SetLookAndFeel, &kLookAndFeelType),
    Row<kQVPropertyTypeEnum>(kProcessType, GetProcessType, SetProcessType, &kProcessTypeType),

    // The backdrop and the icons.
    Row<kQVPropertyTypeCustom>(kBackdrop, GetBackdrop, SetBackdrop, &kQVBackdropType),
    Row<kQVPropertyTypeUInt32>(kIcon, GetIcon, SetIcon),
    Row<kQVPropertyTypeString>(kIconMenu, GetIconMenu, SetIconMenu),
    Row<kQVPropertyTypeUInt32>(kStatusIcon, GetStatusIcon, SetStatusIcon),
    Row<kQVPropertyTypeString>(kStatusIconMenu, GetStatusIconMenu,
                               SetStatusIconText<&s_status_icon_menu>),
    Row<kQVPropertyTypeString>(kStatusIconTooltip, GetStatusIconTooltip,
                               SetStatusIconText<&s_status_icon_tooltip>),

    // Beeps.
    Row<kQVPropertyTypeInt16>(kBeepLoudness, GetBeepAttribute<kBeepAttributeLoudness>,
                              SetBeepAttribute<kBeepAttributeLoudness>),
    Row<kQVPropertyTypeInt16>(kBeepPitch, GetBeepAttribute<kBeepPitch>,
                              SetBeepAttribute<kBeepPitch>),
    Row<kQVPropertyTypeInt16>(kBeepDuration, GetBeepAttribute<kBeepDuration>,
                              SetBeepAttribute<kBeepDuration>),
    Row<kQVPropertyTypeString>(kBeepSound, GetBeepSound, SetBeepSound),

    // Pixel scaling.
    Row<kQVPropertyTypeDouble>(kPixelScale, GetPixelScale, SetPixelScale),
    Row<kQVPropertyTypeBool>(kUsePixelScaling, GetUsePixelScaling, SetUsePixelScaling),
    ReadOnlyRow<kQVPropertyTypeDouble>(kSystemPixelScale, GetSystemPixelScale),
    ReadOnlyRow<kQVPropertyTypeDouble>(kScreenPixelScale, GetScreenPixelScale),
    ReadOnlyRow<kQVPropertyTypeDoubleListLines>(kScreenPixelScales, GetScreenPixelScales),

    // The colour dialog.
    Row<kQVPropertyTypeStringListLines>(kColorDialogColors, GetColorDialogColors,
                                        SetColorDialogColors),
};

// The count comes from the array itself, so adding or removing a row needs no change here.
const QVPropertyTable kInterfaceTable = {nullptr, uint32_t(std::size(kInterfaceProperties)),
                                         kInterfaceProperties};

}  // namespace

extern "C" {

// The size tells the property code how much storage a value takes. The free function must run on
// each parsed or fetched value, since a backdrop colour can own a reference to its name.
const QVPropertyCustomDescriptor kQVBackdropType = {"Interface.Backdrop", sizeof(QVBackdrop),
                                                    ParseBackdrop, FormatBackdrop, FreeBackdrop};

bool QVBackdropParse(QVExecContext& context, QVStringRef text, QVBackdrop& r_backdrop) {
    // Filled in before the text is looked at, so the early returns for empty text, "none" and 0
    // already carry the right result.
    r_backdrop = QVBackdrop{{nullptr, {0, 0, 0}}, kQVBackdropNone, 0};
    if (text == nullptr || QVStringIsEmpty(text) ||
        QVStringIsEqualToCString(text, "none", kQVStringCompareCaseless))
        return true;
    int32_t number;
    // Numbers are tried before colours: "5" is a pattern. Negative numbers fall through to the
    // colour parser, which decides whether they mean anything.
    if (QVStringToInt32(text, number) && number >= 0) {
        if (number == 0) return true;
        r_backdrop.kind = kQVBackdropPattern;
        // The same offset as in SetPaintPattern, so that a number names the same pattern for the
        // backdrop as for the brush and the pen.
        r_backdrop.pattern_id = uint32_t(number) <= kQVPatternIdLastBuiltIn - kQVPatternIdNone
                                    ? kQVPatternIdNone + uint32_t(number)
                                    : uint32_t(number);
        return true;
    }
    // The kind is still none here and changes only after the colour has been read, so a text that
    // is no colour does not leave a colour backdrop behind.
    if (!QVNamedColorParse(context, text, r_backdrop.color)) return false;
    r_backdrop.kind = kQVBackdropColor;
    return true;
}

bool QVBackdropFormat(const QVBackdrop& backdrop, QVStringRef& r_text) {
    switch (backdrop.kind) {
        case kQVBackdropColor:
            return QVNamedColorFormat(backdrop.color, r_text);
        case kQVBackdropPattern: {
            uint32_t id = backdrop.pattern_id;
            // Takes off the offset that QVBackdropParse added, so "5" is written out as "5" again.
            // Other ids are written as they are.
            if (id > kQVPatternIdNone && id <= kQVPatternIdLastBuiltIn) id -= kQVPatternIdNone;
            return QVStringFormat(r_text, "%u", id);
        }
        default:
            return QVStringCreateWithCString("none", r_text);
    }
}

void QVBackdropFree(QVBackdrop& x_backdrop) {
    // The colour's name is the one thing a backdrop owns. Kind and pattern id are left as they
    // were, so a caller that goes on using the struct must set them itself.
    QVNamedColorFree(x_backdrop.color);
}

bool QVBackdropEqual(const QVBackdrop& first, const QVBackdrop& second) {
    // After the kinds match, only the field that kind uses is compared. Two pattern backdrops with
    // the same id are equal whatever their colour fields hold, and two of kind none are always
    // equal.
    if (first.kind != second.kind) return false;
    switch (first.kind) {
        case kQVBackdropColor:
            return QVNamedColorEqual(first.color, second.color);
        case kQVBackdropPattern:
            return first.pattern_id == second.pattern_id;
        default:
            return true;
    }
}

// Turns a list of numbers into tab stops in a new array that passes to the caller. The outputs are
// written at the very end, so after a false return they still hold what they held before.
bool QVInterfaceParseTabStops(QVExecContext& context, bool relative, const uint32_t* values,
                              uint32_t count, uint16_t*& r_stops, uint16_t& r_count) {
    if (count > UINT16_MAX) {
        context.Throw(kQVExecErrorTabStop);
        return false;
    }
    // The values are checked before memory is allocated, so neither error return has anything to
    // free.
    for (uint32_t i = 0; i < count; ++i)
        if (values[i] > UINT16_MAX) {
            context.ThrowWithNumber(kQVExecErrorTabStop, values[i]);
            return false;
        }
    uint16_t* stops = nullptr;
    // An empty list is valid and gives a null array with a count of 0.
    if (count != 0) {
        void* block;
        if (!QVMemoryAllocate(sizeof(uint16_t) * count, block)) {
            context.SetStatus(kQVExecStatusError);
            return false;
        }
        stops = static_cast<uint16_t*>(block);
    }
    uint32_t previous = 0;
    for (uint32_t i = 0; i < count; ++i) {
        // Relative values add up: 10, 10, 10 gives stops at 10, 20, 30. Absolute values are taken
        // as they are until one is smaller than the stop before it, which is then added to that
        // stop: 50, 100, 20 gives 50, 100, 120. Equal values stay equal.
        uint32_t stop = relative || values[i] < previous ? previous + values[i] : values[i];
        stops[i] = uint16_t(stop);
        previous = stops[i];
    }
    r_stops = stops;
    r_count = uint16_t(count);
    return true;
}

void QVInterfaceInitialize(void) {
    // Overwrites the old values without releasing them, so this belongs before first use or after
    // QVInterfaceFinalize. Called in between, it would lose the references to a colour name and a
    // pattern.
    s_backdrop = QVBackdrop{{nullptr, {0, 0, 0}}, kQVBackdropNone, 0};
    s_backdrop_pattern = nullptr;
    s_icon = 0;
    s_status_icon = 0;
    s_icon_menu.Clear();
    s_status_icon_menu.Clear();
    s_status_icon_tooltip.Clear();
    s_cursor_id = 0;
    s_cursor_set = false;
    s_busy_frame = 0;
    s_default_cursor_id = 0;
}

// Puts the paint tools back to their starting images, shapes, colours and patterns. It needs a
// context because the images are searched for from the running object.
void QVInterfaceResetPaint(QVExecContext& context) {
    QVObjectHandleAssign(gQVEditedImage, nullptr);
    // Ids are kept even where the built-in images do not exist (no development environment).
    const struct {
        uint16_t* slot;
        uint32_t property;
        uint32_t shape;
    } kTools[] = {{&gQVBrush, kBrush, 8}, {&gQVSpray, kSpray, 34}, {&gQVEraser, kEraser, 2}};
    for (const auto& tool : kTools) {
        // The starting shapes resolve to image 108 for the brush, 134 for the spray and 102 for
        // the eraser, which read back as 8, 34 and 2.
        uint32_t id = kPaintImageFirst + tool.shape;
        if (!TakePaintImage(context, *tool.slot, tool.property, id)) *tool.slot = uint16_t(id);
    }
    gQVCentered = false;
    gQVLineSize = 1;
    gQVMultiSpace = 1;
    gQVPolySides = 4;
    gQVSlices = 16;
    gQVFilled = false;
    gQVGrid = false;
    gQVGridSize = 8;
    gQVMultiple = false;
    gQVRoundEnds = false;
    // The ids and the held patterns are reset together. With the ids alone cleared,
    // QVInterfaceGetPaintPattern would go on returning the old patterns.
    gQVBrushPattern = gQVPenPattern = kQVPatternIdNone;
    DropPattern(s_brush_pattern);
    DropPattern(s_pen_pattern);
    gQVPenColor = {0, 0, 0};
    gQVBrushColor = {0xFFFF, 0xFFFF, 0xFFFF};
    // Without this the colour properties would still give the old names for the new black and
    // white.
    gQVPenColorName.Clear();
    gQVBrushColorName.Clear();
}

// Has to run while the pattern cache and the display still exist: the patterns go back to the
// first and the image cursors are freed by the second. Once they are gone, the references here can
// only be forgotten.
void QVInterfaceFinalize(void) {
    DropPattern(s_brush_pattern);
    DropPattern(s_pen_pattern);
    QVBackdropFree(s_backdrop);
    // Freeing the backdrop leaves its kind in place, so it is set to none to keep a later read or
    // comparison from using the freed colour.
    s_backdrop.kind = kQVBackdropNone;
    if (gQVPatternCache != nullptr) QVPatternCacheRelease(gQVPatternCache, s_backdrop_pattern);
    s_backdrop_pattern = nullptr;
    s_icon_menu.Clear();
    s_status_icon_menu.Clear();
    s_status_icon_tooltip.Clear();
    FreeImageCursors();
}

void QVObjectsRegisterInterfaceProperties(void) {
    // Stores a pointer and copies nothing, which works because the table is a constant that lasts
    // as long as the program.
    gQVInterfacePropertyTable = &kInterfaceTable;
}

// Lists the scale of the first display or of them all. The array passes to the caller, who frees
// it with QVMemoryDeallocate, as GetScreenPixelScale does.
bool QVDisplayListPixelScales(bool all, uint32_t& r_count, double*& r_scales) {
    r_count = 0;
    r_scales = nullptr;
    const QVDisplayInfo* displays = nullptr;
    uint32_t count = gQVDisplay != nullptr ? gQVDisplay->GetDisplays(displays, false) : 0;
    // Having no displays is a success with an empty list. False is kept for a failed allocation,
    // so callers must look at the count before they read the array.
    if (count == 0) return true;
    if (!all) count = 1;
    void* block = nullptr;
    if (!QVMemoryAllocate(sizeof(double) * count, block)) return false;
    r_scales = static_cast<double*>(block);
    for (uint32_t i = 0; i < count; ++i)
        r_scales[i] = displays[i].pixel_scale;
    r_count = count;
    return true;
}

}  // extern "C"
