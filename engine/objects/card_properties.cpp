// The card's own property table: its number, flags, formatted rectangle, the lists of what it
// shows and the default button; the base rows that mean nothing for a card are hidden, its
// geometry only read. A change of colour, pattern or theme redraws the whole stack, since every
// control inherits them.
#include <iterator>

#include <algorithm>

#include "engine/objects/card.h"
#include "engine/objects/control.h"
#include "engine/objects/group_base.h"
#include "engine/objects/object_pointer.h"
#include "engine/objects/property_access.h"
#include "engine/objects/property_types.h"
#include "engine/objects/redraw.h"
#include "engine/objects/stack_base.h"
#include "engine/script/exec_context.h"
#include "engine/script/layer_calls.h"
#include "engine/script/object_handle.h"
#include "foundation/auto_ref.h"
#include "foundation/string.h"

namespace {

enum : uint32_t {
    kNumber = 226,
    kCantDelete = 315,
    kShowPict = 395,
    kMark = 403,
    kDefaultButton = 404,
    kGroupIds = 405,
    kGroupNames = 406,
    kSharedGroupIds = 407,
    kSharedGroupNames = 408,
    kBackgroundIds = 334,
    kBackgroundNames = 335,
    kLayer = 459,
    kDontSearch = 551,
    kFormattedLeft = 559,
    kFormattedTop = 560,
    kFormattedWidth = 561,
    kFormattedHeight = 562,
    kFormattedRect = 563,
    kControlIds = 634,
    kControlNames = 635,
    kChildControlIds = 636,
    kChildControlNames = 637,
    // Base rows a card hides.
    kDisabled = 261,
    kEnabled = 262,
    kLockLocation = 260,
    kShadow = 266,
    kInvisible = 272,
    kVisible = 273,
    kTraversalOn = 461,
    kToolTip = 366,
    kUnicodeToolTip = 367,
};

// The sense is inverted: a group counts as a background while this bit is clear. Flags of 0 make a
// group a background that is not shared, and 0x41000000 makes it shared but no background.
constexpr uint32_t kGroupFlagNotBackground = 0x1000000;
constexpr uint32_t kGroupFlagShared = 0x40000000;

// Sets the general error only if nothing has been reported yet, so a more precise error raised
// deeper down is the one the script sees.
void Fail(QVExecContext& context) {
    if (!context.HasError()) context.SetStatus(kQVExecStatusError);
}

// Both casts are unchecked. The accessors below may therefore only run for a target whose object
// really is a card, which holds as long as this table is handed out by QVCard alone.
QVCard* CardOf(void* target) {
    return static_cast<QVCard*>(static_cast<QVPropertyTarget*>(target)->object);
}

// Which controls a list names, and whether by name.
enum List : uint32_t {
    kListBackgrounds,
    kListSharedGroups,
    kListGroups,
    kListChildren,
    kListControls,
};

// Decides on one control by itself and never looks inside a group. The children and controls lists
// both land in the default case and accept everything; what sets them apart is the descent that
// CopyControlList adds for kListControls.
bool Listed(List list, QVObject* control) {
    bool group = control->GetType() == kQVObjectKindGroup;
    switch (list) {
        case kListBackgrounds:
            return group && (control->GetFlags() & kGroupFlagNotBackground) == 0;
        case kListSharedGroups:
            return group && (control->GetFlags() & kGroupFlagShared) != 0;
        case kListGroups:
            return group;
        default:
            return true;
    }
}

// The separator goes in front of a line, and only when something is there already, so the ids 1003
// and 1005 give "1003", a newline, "1005" with none at the end. The text is made first, so if that
// fails the list gets no stray newline.
bool AppendLine(QVStringRef lines, QVObject* control, bool names) {
    QVAutoStringRef text;
    bool made = names ? control->GetShortName(text.Out())
                      : QVStringFormat(text.Out(), "%u", control->GetId());
    return made && (QVStringIsEmpty(lines) || QVStringAppendChar(lines, '\n')) &&
           QVStringAppend(lines, text);
}

// Every control inside the group, at any depth, after its group's own line.
bool AppendDescendants(QVStringRef lines, QVObject* group, bool names) {
    QVGroupBase* as_group = QVAsGroup(group);
    QVObject* first = as_group != nullptr ? as_group->GetControls() : nullptr;
    // An object that is not a group, or a group with no controls, adds nothing and counts as
    // success.
    if (first == nullptr) return true;
    QVObject* at = first;
    // The controls form a ring, so the end is the return to the first one and not a null pointer.
    // Nothing in the loop may add to or take from the ring.
    do {
        if (!AppendLine(lines, at, names)) return false;
        // A nested group is entered right after its own line; a failure at any depth stops the
        // whole walk.
        if (at->GetType() == kQVObjectKindGroup && !AppendDescendants(lines, at, names))
            return false;
        at = static_cast<QVObject*>(at->next);
    } while (at != first);
    return true;
}

}  // namespace

struct QVCardPropertyAccess {
    static void GetNumber(QVExecContext&, void* target, void* r_storage) {
        QVCard* card = CardOf(target);
        QVStackBase* stack = QVAsStack(card->GetOwner());
        // A card without a stack as its owner reads as number 0, which SetNumber never passes on.
        int32_t number = stack != nullptr ? int32_t(stack->GetCardNumber(card)) : 0;
        *static_cast<int32_t*>(r_storage) = number;
    }
    static void SetNumber(QVExecContext&, void* target, const void* storage) {
        QVCard* card = CardOf(target);
        QVStackBase* stack = QVAsStack(card->GetOwner());
        if (stack == nullptr) return;
        int32_t number = *static_cast<const int32_t*>(storage);
        // Anything below 1 means the first place, so both 0 and -3 move the card to 1. The clamp
        // comes before the cast, since a negative number made unsigned would turn into a huge
        // position.
        stack->MoveCard(card, number < 1 ? 1u : uint32_t(number));
    }

    // The card's member function is a template argument, so each use becomes a plain static
    // function with the signature a table row takes, and a new flag needs only a row and no new
    // accessor.
    template <bool (QVCard::*kGet)() const>
    static void GetFlag(QVExecContext&, void* target, bool& r_value) {
        r_value = (CardOf(target)->*kGet)();
    }
    template <void (QVCard::*kSet)(bool)>
    static void SetFlag(QVExecContext&, void* target, bool value) {
        (CardOf(target)->*kSet)(value);
    }
    // With IgnoreBool this makes a property that reads as true and accepts a write without effect
    // or error, so scripts that set it keep running.
    static void GetTrue(QVExecContext&, void*, bool& r_value) { r_value = true; }
    static void IgnoreBool(QVExecContext&, void*, bool) {}

    template <uint32_t kPart>
    static void GetFormatted(QVExecContext&, void* target, int16_t& r_value) {
        QVRectangle r = CardOf(target)->GetFormattedRect();
        // The order of this array fixes the meaning of kPart: 0 is x, 1 is y, 2 is width and 3 is
        // height. A formatted rectangle of 10, 20, 300, 200 gives 200 for part 3. Changing the
        // order means changing the rows in kCardEntries too.
        int32_t parts[] = {r.x, r.y, r.width, r.height};
        r_value = int16_t(parts[kPart]);
    }
    static void GetFormattedRect(QVExecContext&, void* target, QVRectangle& r_value) {
        r_value = CardOf(target)->GetFormattedRect();
    }

    // One function for each pair of list and form, both fixed at compile time. The result starts
    // as null and is null again on failure, so the caller never receives a partial list.
    template <List kList, bool kNames>
    static void GetList(QVExecContext& context, void* target, QVStringRef& r_value) {
        r_value = nullptr;
        if (!CardOf(target)->CopyControlList(kList, kNames, r_value)) {
            r_value = nullptr;
            Fail(context);
        }
    }

    static void GetDefaultButton(QVExecContext& context, void* target, QVStringRef*& x_value) {
        QVCard* card = CardOf(target);
        QVObject* button = card->GetDefaultButton();
        // The current default button is preferred, and the remembered one serves only when there
        // is none.
        if (button == nullptr) button = card->GetRememberedDefaultButton();
        if (button == nullptr) {
            // Clearing the pointer itself, not the string it points to, is how an optional string
            // says that it has no value. This is no error, unlike the failure below, which clears
            // the pointer and also reports.
            x_value = nullptr;
            return;
        }
        if (!button->GetLongId(*x_value)) {
            x_value = nullptr;
            Fail(context);
        }
    }
};

namespace {

using A = QVCardPropertyAccess;
using namespace QVPropertyRows;

// A row with neither getter nor setter. It takes up the id in the card's own table, so that the
// row of the same id further down the chain is not used.
constexpr QVPropertyEntry Hidden(uint32_t id) {
    return Row<kQVPropertyTypeAny>(id, nullptr, nullptr);
}

// A null setter makes a row read only, as for the formatted rectangle, the lists and the default
// button. Layer and number share their accessors, so setting either one moves the card within its
// stack.
const QVPropertyEntry kCardEntries[] = {
    Row<kQVPropertyTypeCustom>(kLayer, A::GetNumber, A::SetNumber, &kQVLayerType),
    Row<kQVPropertyTypeCustom>(kNumber, A::GetNumber, A::SetNumber, &kQVLayerType),
    Row<kQVPropertyTypeBool>(kCantDelete, A::GetFlag<&QVCard::GetCantDelete>,
                             A::SetFlag<&QVCard::SetCantDelete>),
    Row<kQVPropertyTypeBool>(kDontSearch, A::GetFlag<&QVCard::GetDontSearch>,
                             A::SetFlag<&QVCard::SetDontSearch>),
    Row<kQVPropertyTypeBool>(kMark, A::GetFlag<&QVCard::GetMark>, A::SetFlag<&QVCard::SetMark>),
    Row<kQVPropertyTypeBool>(kShowPict, A::GetTrue, A::IgnoreBool),
    Row<kQVPropertyTypeInt16>(kFormattedLeft, A::GetFormatted<0>, nullptr),
    Row<kQVPropertyTypeInt16>(kFormattedTop, A::GetFormatted<1>, nullptr),
    Row<kQVPropertyTypeInt16>(kFormattedHeight, A::GetFormatted<3>, nullptr),
    Row<kQVPropertyTypeInt16>(kFormattedWidth, A::GetFormatted<2>, nullptr),
    Row<kQVPropertyTypeRectangle>(kFormattedRect, A::GetFormattedRect, nullptr),
    Row<kQVPropertyTypeString>(kBackgroundNames, A::GetList<kListBackgrounds, true>, nullptr),
    Row<kQVPropertyTypeString>(kBackgroundIds, A::GetList<kListBackgrounds, false>, nullptr),
    Row<kQVPropertyTypeString>(kSharedGroupNames, A::GetList<kListSharedGroups, true>, nullptr),
    Row<kQVPropertyTypeString>(kSharedGroupIds, A::GetList<kListSharedGroups, false>, nullptr),
    Row<kQVPropertyTypeString>(kGroupIds, A::GetList<kListGroups, false>, nullptr),
    Row<kQVPropertyTypeString>(kGroupNames, A::GetList<kListGroups, true>, nullptr),
    Row<kQVPropertyTypeString>(kControlIds, A::GetList<kListControls, false>, nullptr),
    Row<kQVPropertyTypeString>(kControlNames, A::GetList<kListControls, true>, nullptr),
    Row<kQVPropertyTypeString>(kChildControlIds, A::GetList<kListChildren, false>, nullptr),
    Row<kQVPropertyTypeString>(kChildControlNames, A::GetList<kListChildren, true>, nullptr),
    Row<kQVPropertyTypeOptionalString>(kDefaultButton, A::GetDefaultButton, nullptr),
    Hidden(kVisible),
    Hidden(kInvisible),
    Hidden(kEnabled),
    Hidden(kDisabled),
    Hidden(kTraversalOn),
    Hidden(kShadow),
    Hidden(kLockLocation),
    Hidden(kToolTip),
    Hidden(kUnicodeToolTip),
};

// The first member links to the table that comes after this one. The count is taken from the
// array, so a row added above needs no change here.
const QVPropertyTable kCardPropertyTable = {&kQVCardGeometryPropertyTable,
                                            uint32_t(std::size(kCardEntries)), kCardEntries};

}  // namespace

const QVPropertyTable* QVCard::GetPropertyTable() const {
    return &kCardPropertyTable;
}

// The union of the rectangles of the visible controls. With none visible the result is an empty
// rectangle at half the card's size: 320, 240, 0, 0 for a card of 640 by 480.
QVRectangle QVCard::GetFormattedRect() {
    QVRectangle formatted = {int16_t(rect_.width / 2), int16_t(rect_.height / 2), 0, 0};
    QVObjectPointer* first = ResolveObjectPointers();
    if (first == nullptr) return formatted;
    QVObjectPointer* at = first;
    do {
        QVObject* control = static_cast<QVObject*>(at->Get());
        // A pointer may have no control behind it, so each one is tested before use.
        if (control != nullptr && control->IsVisible(true)) {
            const QVRectangle& r = control->GetRect();
            // A width of 0 means that nothing has been taken in yet. The control's rectangle then
            // replaces the centre point, which would otherwise stretch the union towards the
            // middle of the card.
            if (formatted.width == 0) {
                formatted = r;
            } else {
                // Worked on edges in 32 bits and turned back into a size at the end. Joining 10,
                // 10, 50, 20 with 40, 0, 100, 20 gives left 10, top 0, right 140 and bottom 30, so
                // 10, 0, 130, 30.
                int32_t left = std::min<int32_t>(formatted.x, r.x);
                int32_t top = std::min<int32_t>(formatted.y, r.y);
                int32_t right = std::max<int32_t>(formatted.x + formatted.width, r.x + r.width);
                int32_t bottom = std::max<int32_t>(formatted.y + formatted.height, r.y + r.height);
                formatted = {int16_t(left), int16_t(top), uint16_t(right - left),
                             uint16_t(bottom - top)};
            }
        }
        at = static_cast<QVObjectPointer*>(at->next);
    } while (at != first);
    // A card that is not open lets go of the pointers resolved for this call, while an open card
    // goes on using them. The early return above has none to let go.
    if (open_count_ == 0) UnbindObjectPointers();
    return formatted;
}

// Fills r_lines only when every line was made. Until then the text lives in a local reference that
// releases it on any failure.
bool QVCard::CopyControlList(uint32_t list, bool names, QVStringRef& r_lines) {
    // Comes before the resolving, so that the head of the ring taken below belongs to the purged
    // list.
    PurgeObjectPointers();
    QVAutoStringRef lines;
    if (!QVStringMutableCopy(kQVEmptyString, lines.Out())) return false;
    bool ok = true;
    QVObjectPointer* first = ResolveObjectPointers();
    QVObjectPointer* at = first;
    while (ok && at != nullptr) {
        QVObject* control = static_cast<QVObject*>(at->Get());
        if (control != nullptr && Listed(List(list), control)) {
            ok = AppendLine(lines, control, names);
            // Only the full controls list goes into groups; the other lists stop at what the card
            // itself points to.
            if (ok && list == kListControls && control->GetType() == kQVObjectKindGroup)
                ok = AppendDescendants(lines, control, names);
        }
        at = static_cast<QVObjectPointer*>(at->next);
        // The loop tests for null because the card may have no pointers at all. For a ring that
        // test never ends the walk, so the return to the head has to.
        if (at == first) break;
    }
    if (open_count_ == 0) UnbindObjectPointers();
    return ok && lines.HandTo(QVStringCopyAndRelease, r_lines);
}

// ---- Setters that redraw the whole stack -------------------------------------------------------

namespace {

// Does nothing for a card that has no owner, as there is no stack to redraw then.
void DirtyStack(QVCard& card) {
    if (QVObject* stack = card.GetOwner()) QVStackRequestRedrawAll(stack);
}

}  // namespace

// Each setter runs the base one first, so that the redraw is requested with the new value in
// place. The redraw follows even if the base setter reported an error.
#define QV_CARD_SETTER(name, type)                          \
    void QVCard::name(QVExecContext& context, type value) { \
        QVObject::name(context, value);                     \
        DirtyStack(*this);                                  \
    }
QV_CARD_REDRAWING_SETTERS(QV_CARD_SETTER)
#undef QV_CARD_SETTER

void QVCard::SetTextFont(QVExecContext& context, const QVStringRef* value) {
    // Written out by hand because its value is a pointer and because, unlike the setters above, it
    // redraws only if the font was accepted.
    QVObject::SetTextFont(context, value);
    if (!context.HasError()) DirtyStack(*this);
}
