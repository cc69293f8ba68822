// The base object: construction, copying, destruction, open and close, names, flags and the base
// behaviour of the virtual operations.
#include "engine/objects/object.h"
#include "engine/objects/selection.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

#include "engine/exec/sockets.h"
#include "engine/objects/control.h"
#include "engine/objects/deferred_actions.h"
#include "engine/objects/deletion_pool.h"
#include "engine/objects/font.h"
#include "engine/objects/globals.h"
#include "engine/objects/message_path.h"
#include "engine/objects/parent_script.h"
#include "engine/objects/redraw.h"
#include "engine/objects/stack_base.h"
#include "engine/objects/visitor.h"
#include "engine/platform/display.h"
#include "engine/platform/native_layer.h"
#include "engine/script/debugger.h"
#include "engine/script/error_list.h"
#include "engine/script/handler.h"
#include "engine/script/layer_calls.h"
#include "engine/script/object_handle.h"
#include "engine/script/static_names.h"
#include "foundation/name.h"
#include "foundation/string.h"

namespace {

constexpr uint32_t kColorIndexCount = 8;

// Gives the array slot of a sparse index, since the arrays hold entries for set bits alone. With
// mask 0b1011, from 0 and index 3, bits 0 and 1 are set, so the slot is 2.
uint32_t BitsBelow(uint16_t mask, uint32_t from, uint32_t index) {
    uint32_t count = 0;
    for (uint32_t bit = from; bit < from + index; ++bit)
        count += (mask >> bit) & 1;
    return count;
}

// Objects can be made before the foundation's constants exist (test fixtures' members).
template <typename T>
T RetainIfAny(T value) {
    return value != nullptr ? QVValueRetain(value) : nullptr;
}

template <typename T>
void ReleaseIfAny(T value) {
    if (value != nullptr) QVValueRelease(value);
}

// Takes 64 bits so that callers can pass sums and differences that have not yet been cut: 40000
// becomes 32767 instead of wrapping to a negative number.
int16_t ClampCoordinate(int64_t value) {
    return int16_t(value < INT16_MIN ? INT16_MIN : value > INT16_MAX ? INT16_MAX : value);
}

uint16_t ClampExtent(int64_t value) {
    return uint16_t(value < 0 ? 0 : value > UINT16_MAX ? UINT16_MAX : value);
}

// A float coordinate as a whole number: NaN is 0 and infinities saturate.
int64_t WholeOrZero(double value) {
    // All tests come before the cast, because converting a NaN or an out-of-range double to an
    // integer is undefined in C++.
    if (std::isnan(value)) return 0;
    if (value <= double(INT32_MIN)) return INT32_MIN;
    if (value >= double(INT32_MAX)) return INT32_MAX;
    return int64_t(value);
}

}  // namespace

// ---- Construction, copying and destruction ------------------------------------------------

QVObject::QVObject()
    : name_(RetainIfAny(kQVEmptyName)),
      script_(RetainIfAny(kQVEmptyString)),
      tool_tip_(RetainIfAny(kQVEmptyString)),
      handle_(QVObjectHandle::Create(this)) {
    BindToDeletionPool();
}

// The copy is a new, closed, unselected object with its own handle. The id, the open count and the
// compiled handlers are not taken over, and color_mask_ is rebuilt below piece by piece as each
// array is really copied.
QVObject::QVObject(const QVObject& source)
    : QVRingListNode(source),
      flags_(source.flags_),
      name_(RetainIfAny(source.name_)),
      rect_(source.rect_),
      state_(source.state_ & ~kQVObjectStateSelected),
      script_(RetainIfAny(source.script_)),
      tool_tip_(RetainIfAny(source.tool_tip_)),
      handle_(QVObjectHandle::Create(this)),
      theme_(source.theme_),
      theme_class_(source.theme_class_),
      text_height_(source.text_height_),
      alt_id_(source.alt_id_),
      border_width_(source.border_width_),
      shadow_offset_(source.shadow_offset_),
      ink_(source.ink_),
      extra_flags_(source.extra_flags_),
      opacity_(source.opacity_),
      text_bits_(source.text_bits_),
      internal_(uint8_t(source.internal_ & kQVObjectInternalHiddenScript)) {
    // When the source's owner is gone, the default stack stands in. Either way the reference is to
    // the handle, not to the owner object.
    if (source.owner_ != nullptr && source.owner_->IsValid()) {
        owner_ = source.owner_;
        owner_->Retain();
    } else if (gQVDefaultStack != nullptr) {
        owner_ = gQVDefaultStack;
        owner_->Retain();
    }
    // Colours and patterns that cannot be copied for want of memory are left out, mask bits too.
    if (source.color_count_ != 0) {
        colors_ = new (std::nothrow) QVColor[source.color_count_];
        color_names_ = new (std::nothrow) QVStringRef[source.color_count_];
        // Count and mask bits are set after both arrays exist, because GetColor indexes the array
        // for any bit it finds set.
        if (colors_ != nullptr && color_names_ != nullptr) {
            color_count_ = source.color_count_;
            color_mask_ |= source.color_mask_ & 0xFF;
            for (uint32_t i = 0; i < color_count_; ++i) {
                colors_[i] = source.colors_[i];
                color_names_[i] = source.color_names_[i] != nullptr
                                      ? QVValueRetain(source.color_names_[i])
                                      : nullptr;
            }
        } else {
            // One of the two may have been allocated; deleting the null one is harmless.
            delete[] colors_;
            delete[] color_names_;
            colors_ = nullptr;
            color_names_ = nullptr;
        }
    }
    if (source.pattern_count_ != 0 &&
        QVObjectAllocatePatternArray(source.pattern_count_, patterns_)) {
        pattern_count_ = source.pattern_count_;
        // The high byte of the mask belongs to the patterns, the low byte to the colours.
        color_mask_ |= source.color_mask_ & 0xFF00;
        // Just the image ids are copied. The patterns themselves stay null until Open acquires
        // them, which suits a copy that starts closed.
        for (uint32_t i = 0; i < pattern_count_; ++i)
            patterns_[i].image_id = source.patterns_[i].image_id;
    }
    // A behaviour that cannot be copied for want of memory is left out.
    if (source.behavior_ != nullptr) behavior_ = source.behavior_->Clone(this);
    if ((text_bits_ & kQVObjectTextOwnAny) != 0 && source.text_attributes_ != nullptr) {
        text_attributes_ = new (std::nothrow) QVObjectTextAttributes{nullptr, 0, 0};
        if (text_attributes_ != nullptr) {
            const QVObjectTextAttributes& from = *source.text_attributes_;
            text_attributes_->font_name =
                from.font_name != nullptr ? QVValueRetain(from.font_name) : nullptr;
            // Style and size are copied when the object has its own; otherwise they keep the 0
            // from the initialisation above.
            if ((text_bits_ & kQVObjectTextOwnStyle) != 0)
                text_attributes_->text_style = from.text_style;
            if ((text_bits_ & kQVObjectTextOwnSize) != 0)
                text_attributes_->text_size = from.text_size;
        } else {
            // Without the record no bit may claim an own attribute, or readers would follow a null
            // pointer.
            text_bits_ &= uint8_t(~kQVObjectTextOwnAny);
        }
    }
    CopyCustomPropertySets(source);
    BindToDeletionPool();
}

// The derived part is already destroyed here, so a virtual call made from this body or from Close
// runs the QVObject version; work that needs an override must be done in the derived destructor.
QVObject::~QVObject() {
    ++gQVScriptGeneration;
    // Each call lowers the count by one, and the one that reaches 0 does the real closing, so an
    // object opened three times takes three rounds.
    while (open_count_ != 0)
        Close();
    delete native_layer_;
    native_layer_ = nullptr;
    ReleaseFont();
    if (text_attributes_ != nullptr) {
        if (text_attributes_->font_name != nullptr) QVValueRelease(text_attributes_->font_name);
        delete text_attributes_;
        text_attributes_ = nullptr;
        // The bits go with the record, so nothing called later in the destructor looks for own
        // attributes.
        text_bits_ &= uint8_t(~kQVObjectTextOwnAny);
    }
    ReleaseBehavior();
    QVObjectHandleClearIfGoneOrObject(gQVErrorObject, this);
    state_ &= ~kQVObjectStateSelected;
    QVUndoListRemoveObject(gQVUndoList, this);
    QVSocketsCloseForObject(this);
    if (handlers_ != nullptr) handlers_->Release();
    handlers_ = nullptr;
    FreeAppearance();
    FreeCustomPropertySets();
    ReleaseIfAny(script_);
    ReleaseIfAny(tool_tip_);
    // Behaviour entries that refer to this script are flushed while the handle still leads here;
    // ClearReferences keeps the same order.
    if ((internal_ & kQVObjectInternalBehaviorScript) != 0) QVParentScriptFlushObject(this);
    ReleaseHandle();
    UnbindFromDeletionPool();
    ReleaseIfAny(name_);
    // The owner's handle goes last, so GetOwner works for all the steps above.
    if (owner_ != nullptr) owner_->Release();
}

void QVObject::FreeAppearance() {
    // Most objects, and every one being read, have nothing to free.
    if (colors_ == nullptr && color_names_ == nullptr && patterns_ == nullptr &&
        color_count_ == 0 && pattern_count_ == 0) {
        color_mask_ = 0;
        return;
    }
    // The colour names are counted references and must be released one by one before their array
    // goes.
    for (uint32_t i = 0; i < color_count_; ++i)
        if (color_names_[i] != nullptr) QVValueRelease(color_names_[i]);
    delete[] colors_;
    delete[] color_names_;
    for (uint32_t i = 0; i < pattern_count_; ++i)
        QVPatternCacheRelease(gQVPatternCache, patterns_[i].pattern);
    delete[] patterns_;
    colors_ = nullptr;
    color_names_ = nullptr;
    patterns_ = nullptr;
    color_count_ = pattern_count_ = 0;
    // The mask must fall to 0 together with the arrays, since every set bit promises a slot in
    // them.
    color_mask_ = 0;
}

void QVObject::ReleaseHandle() {
    // The handle is invalidated just when it still leads to this object. Others may go on holding
    // it, so they must ask it for the object each time.
    if (handle_ != nullptr && handle_->Get() == this) handle_->Invalidate();
    handle_ = nullptr;
}

QVObjectHandle* QVObject::GetHandle() {
    // Made on demand, but not after ClearReferences, so the result can be null. No reference is
    // added for the caller: whoever keeps the handle retains it, as SetOwner does.
    if (handle_ == nullptr && !handle_cleared_) handle_ = QVObjectHandle::Create(this);
    return handle_;
}

// ---- Identity and names -------------------------------------------------------------------

bool QVObject::HasName(QVNameRef name) const {
    return QVNameIsEqualToCaseless(GetName(), name);
}

void QVObject::SetName(QVNameRef name) {
    QVNameRef old = name_;
    // The new name is retained before the old one is released, so setting the name the object
    // already has is harmless. Null stands for the empty name.
    name_ = RetainIfAny(name != nullptr ? name : kQVEmptyName);
    ReleaseIfAny(old);
}

bool QVObject::SetNameCString(const char* text) {
    QVNameRef name;
    if (!QVNameCreateWithNativeChars(text, std::strlen(text), name)) return false;
    SetName(name);
    // SetName took its own reference, so the one from the creation is given back.
    QVValueRelease(name);
    return true;
}

bool QVObject::GetNameString(QVStringRef& r_name) const {
    r_name = QVValueRetain(QVNameGetString(GetName()));
    return true;
}

QVObject* QVObject::GetOwner() const {
    // Null has two meanings: no owner was set, or the owner's handle no longer has an object.
    return owner_ != nullptr ? owner_->Get() : nullptr;
}

void QVObject::SetOwner(QVObject* owner) {
    // The owner's handle straight from the owner: every object read sets one, and the script
    // core's way round through the host costs more than the rest of the assignment.
    QVObjectHandle* handle = owner != nullptr ? owner->GetHandle() : nullptr;
    // Setting the same owner again returns early, so the script generation is not raised without a
    // change.
    if (handle == owner_) return;
    ++gQVScriptGeneration;
    // Retained before the old one is released. The object holds its owner's handle and does not
    // keep the owner itself alive.
    if (handle != nullptr) handle->Retain();
    if (owner_ != nullptr) owner_->Release();
    owner_ = handle;
}

namespace {

// The words joined by a space into the buffer, cut to its size (made for every long id, where
// a general format costs more than the rest of the name).
void JoinWords(char* buffer, size_t size, const char* first, const char* second) {
    // The test "at + 1 < size" reserves the last byte for the terminator: "card" and "button" in a
    // buffer of 6 give "card " with the zero after it.
    size_t at = 0;
    for (const char* word : {first, second}) {
        if (word == nullptr) continue;
        if (word != first && at + 1 < size) buffer[at++] = ' ';
        for (; *word != '\0' && at + 1 < size; ++word)
            buffer[at++] = *word;
    }
    if (size != 0) buffer[at] = '\0';
}

}  // namespace

// Picks the word that stands for the object in a name: its type name, "bkgnd" for a group named as
// an owner directly in a stack, or a "card" or "bkgnd" prefix before the type in stacks with HC
// addressing.
void QVObject::FormatTypeWord(uint32_t, bool as_owner, char* buffer, size_t size) const {
    const char* type = GetTypeName();
    QVObject* owner = GetOwner();
    if (as_owner && GetType() == kQVObjectKindGroup && owner != nullptr &&
        owner->GetType() == kQVObjectKindStack) {
        JoinWords(buffer, size, "bkgnd", nullptr);
        return;
    }
    if (GetType() >= kQVObjectKindButton && owner != nullptr) {
        // The const_cast is needed because GetStackHandle is not const. It returns a retained
        // handle, so the release below comes after the stack has been asked.
        QVObjectHandle* stack = const_cast<QVObject*>(this)->GetStackHandle();
        QVStackBase* as_stack = stack != nullptr ? QVAsStack(stack->Get()) : nullptr;
        bool hc = as_stack != nullptr && as_stack->UsesHCAddressing();
        if (stack != nullptr) stack->Release();
        if (hc) {
            // A button in a group becomes "bkgnd button", and one directly on a card "card
            // button".
            JoinWords(buffer, size, owner->GetType() == kQVObjectKindGroup ? "bkgnd" : "card",
                      type);
            return;
        }
    }
    JoinWords(buffer, size, type, nullptr);
}

// The short forms are formatted here; the three long ones are built in a mutable text by
// AppendNameOrId, which climbs through the owners. An unknown form returns false.
bool QVObject::FormatNameOrId(uint32_t form, QVStringRef& r_text) {
    char type[64];
    bool unnamed = QVNameIsEmpty(GetName());
    switch (form) {
        case kQVNameFormName:
        case kQVNameFormAbbreviatedName:
            // An unnamed object has no name to show, so the name forms fall back to the id, such
            // as "button id 1005".
            if (unnamed) return FormatNameOrId(kQVNameFormAbbreviatedId, r_text);
            FormatTypeWord(form, false, type, sizeof type);
            return QVStringFormat(r_text, "%s \"%@\"", type, GetName());
        case kQVNameFormShortName:
            if (unnamed) return FormatNameOrId(kQVNameFormAbbreviatedId, r_text);
            return GetNameString(r_text);
        case kQVNameFormId:
        case kQVNameFormShortId:
            return QVStringFormat(r_text, "%u", id_);
        case kQVNameFormAbbreviatedId:
            FormatTypeWord(form, false, type, sizeof type);
            return QVStringFormat(r_text, "%s id %d", type, int32_t(id_));
        case kQVNameFormLongName:
        case kQVNameFormLongId:
        case kQVNameFormLongNameByStackName: {
            // Room for "button id 1234 of card id 1002 of stack" and a short path.
            QVStringRef text;
            if (!QVStringCreateMutable(96, text)) return false;
            // The text is consumed by the copy when that succeeds; if either step fails it is
            // still held here and has to be released.
            if (!AppendNameOrId(form, text) || !QVStringCopyAndRelease(text, r_text)) {
                QVValueRelease(text);
                return false;
            }
            return true;
        }
        default:
            return false;
    }
}

// The long forms climb: each object appends its own part and then calls this method on its owner,
// until a stack ends the chain. The other forms are formatted apart and then appended.
bool QVObject::AppendNameOrId(uint32_t form, QVStringRef x_text) {
    if (form == kQVNameFormLongName || form == kQVNameFormLongId ||
        form == kQVNameFormLongNameByStackName)
        return GetType() == kQVObjectKindStack ? AppendStack(form, x_text)
                                               : AppendOwned(form, x_text);
    QVStringRef text;
    if (!FormatNameOrId(form, text)) return false;
    bool ok = QVStringAppend(x_text, text);
    QVValueRelease(text);
    return ok;
}

namespace {

// The name's text as the formats insert a value: "(null)" for none.
bool AppendNameText(QVStringRef x_text, QVNameRef name) {
    if (name == nullptr) return QVStringAppendNativeChars(x_text, "(null)", 6);
    return QVStringAppend(x_text, QVNameGetString(name));
}

}  // namespace

// A stack is written by its file name, except in the by-stack-name form, and otherwise by its
// name. It has no id form, even when ids were asked for.
bool QVObject::AppendStack(uint32_t form, QVStringRef x_text) {
    QVStringRef file_name;
    QVStackBase* as_stack = QVAsStack(this);
    if (form != kQVNameFormLongNameByStackName && as_stack != nullptr &&
        as_stack->CopyFileName(file_name)) {
        bool ok = QVStringAppendNativeChars(x_text, "stack \"", 7) &&
                  QVStringAppend(x_text, file_name) && QVStringAppendNativeChar(x_text, '"');
        QVValueRelease(file_name);
        return ok;
    }
    if (as_stack != nullptr && as_stack->IsMainStack())
        return QVStringAppendNativeChars(x_text, "stack \"", 7) &&
               AppendNameText(x_text, GetName()) && QVStringAppendNativeChar(x_text, '"');
    // An unnamed stack that is no main stack adds nothing.
    if (QVNameIsEmpty(GetName())) return true;
    // A named substack is written like an owned object and is followed by its owner. The form
    // passed on is the long name, so that owner is given by its file name if it has one, whatever
    // form was asked for.
    return AppendOwned(kQVNameFormLongName, x_text);
}

bool QVObject::AppendOwned(uint32_t form, QVStringRef x_text) {
    // The by-stack-name form names the stack so even past an unnamed object.
    uint32_t owner_form = form;
    // An unnamed object is written by id and, in the long name form, so are its owners: "button id
    // 5 of card id 3 of" the stack. In the by-stack-name form a card named Home above it is still
    // written as card "Home".
    if (form != kQVNameFormLongId && QVNameIsEmpty(GetName())) {
        if (form != kQVNameFormLongNameByStackName) owner_form = kQVNameFormLongId;
        form = kQVNameFormLongId;
    }
    char type[64];
    FormatTypeWord(form, true, type, sizeof type);
    QVObject* owner = GetOwner();
    char words[96];
    if (owner == nullptr) {
        // Without an owner the object is named as a template with a capital: "button" gives "the
        // templateButton". The range test leaves a type that does not start with a lowercase
        // letter as it is.
        char first = type[0] >= 'a' && type[0] <= 'z' ? char(type[0] - 'a' + 'A') : type[0];
        int count = std::snprintf(words, sizeof words, "the template%c%s", first,
                                  type[0] != '\0' ? type + 1 : "");
        // snprintf returns the length it wanted to write, not what fitted, so it is capped before
        // being used as a size.
        return count >= 0 &&
               QVStringAppendNativeChars(x_text, words, std::min(size_t(count), sizeof words - 1));
    }
    if (form == kQVNameFormLongId) {
        // The id as "%d" writes it: a signed decimal.
        char digits[16];
        // The digits are written from the end of the buffer towards its start. Sixteen places are
        // enough, as the longest value, -2147483648, needs 11.
        char* p = digits + sizeof digits;
        int64_t id = int32_t(id_);
        // Widened to 64 bits first, because the lowest 32-bit value has no positive counterpart in
        // 32 bits.
        uint64_t magnitude = id < 0 ? uint64_t(-id) : uint64_t(id);
        // A do loop, so that id 0 still writes one digit.
        do {
            *--p = char('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        if (id < 0) *--p = '-';
        if (!QVStringAppendNativeChars(x_text, type, std::strlen(type)) ||
            !QVStringAppendNativeChars(x_text, " id ", 4) ||
            !QVStringAppendNativeChars(x_text, p, size_t(digits + sizeof digits - p)) ||
            !QVStringAppendNativeChars(x_text, " of ", 4))
            return false;
    } else if (!QVStringAppendNativeChars(x_text, type, std::strlen(type)) ||
               !QVStringAppendNativeChars(x_text, " \"", 2) || !AppendNameText(x_text, GetName()) ||
               !QVStringAppendNativeChars(x_text, "\" of ", 5)) {
        return false;
    }
    // The owner appends the rest after " of ", so the recursion is as deep as the chain of owners.
    return owner->AppendNameOrId(owner_form, x_text);
}

// ---- Geometry -----------------------------------------------------------------------------

void QVObject::ApplyRect(const QVRectangle& rectangle) {
    SetRect(rectangle);
    // Passes on rect_ and not the argument, so that an override of SetRect that stores another
    // rectangle has the stored one reported.
    GeometryChanged(rect_);
}

// Moves the object against r: horizontal 1 to 5 puts it left of, left-aligned, centred,
// right-aligned or right of r, and vertical 6 to 10 does the same from above to below. Other
// values leave that axis alone.
void QVObject::PlaceRelativeToRect(const QVRectangle& r, uint32_t horizontal, uint32_t vertical) {
    // Worked out in 32 bits, since adding 16-bit coordinates and extents can leave the 16-bit
    // range; the clamp comes at the end.
    int32_t w = rect_.width;
    int32_t h = rect_.height;
    int32_t left = rect_.x;
    int32_t top = rect_.y;
    switch (horizontal) {
        case 1:
            left = r.x - w;
            break;
        case 2:
            left = r.x;
            break;
        // With r at x 100 and 50 wide, an object 80 wide moves by 30 >> 1 to x 85, while one 45
        // wide gives -5 >> 1, which is -3, and lands at 103.
        case 3:
            // An arithmetic shift: a negative odd difference rounds down.
            left = r.x - ((w - int32_t(r.width)) >> 1);
            break;
        case 4:
            left = r.x + r.width - w;
            break;
        case 5:
            left = r.x + r.width;
            break;
        default:
            break;
    }
    switch (vertical) {
        case 6:
            top = r.y - h;
            break;
        case 7:
            top = r.y;
            break;
        case 8:
            top = r.y - ((h - int32_t(r.height)) >> 1);
            break;
        case 9:
            top = r.y + r.height - h;
            break;
        case 10:
            top = r.y + r.height;
            break;
        default:
            break;
    }
    // Just the position changes, and no notification is sent, unlike in ApplyRect; a caller that
    // needs one has to send it.
    rect_.x = ClampCoordinate(left);
    rect_.y = ClampCoordinate(top);
}

bool QVObject::IsSelfOrAncestorOf(QVObject* object) const {
    // Starts at the object itself, so an object counts as its own ancestor here. Null gives false.
    for (QVObject* at = object; at != nullptr; at = at->GetOwner())
        if (at == this) return true;
    return false;
}

// ---- Flags, visibility and changes ----------------------------------------------------------

bool QVObject::ChangeFlags(bool set, uint32_t bits) {
    // The result tells whether anything changed: setting a bit that is already set returns false,
    // so callers can skip follow-up work.
    uint32_t old = flags_;
    flags_ = set ? flags_ | bits : flags_ & ~bits;
    return flags_ != old;
}

bool QVObject::ChangeStateFlags(bool set, uint32_t bits) {
    uint32_t old = state_;
    state_ = set ? state_ | bits : state_ & ~bits;
    return state_ != old;
}

bool QVObject::ChangeExtraFlags(bool set, uint8_t bits) {
    uint8_t old = extra_flags_;
    // The operands are promoted to int, so the result is cut back to 8 bits on purpose.
    extra_flags_ = uint8_t(set ? extra_flags_ | bits : extra_flags_ & ~bits);
    return extra_flags_ != old;
}

void QVObject::SetReceivesMessages(bool receives) {
    // The flag is stored the other way round: a cleared bit means that the object receives
    // messages.
    ChangeStateFlags(!receives, kQVObjectStateNoMessages);
}

bool QVObject::IsVisible(bool effective) const {
    if ((flags_ & kQVObjectFlagVisible) == 0) return false;
    if (!effective) return true;
    // Climbs while the owners are groups and stops at the first other kind, so a hidden card or
    // stack does not make its controls count as invisible.
    for (QVObject* owner = GetOwner(); owner != nullptr && owner->GetType() == kQVObjectKindGroup;
         owner = owner->GetOwner())
        if ((owner->flags_ & kQVObjectFlagVisible) == 0) return false;
    return true;
}

bool QVObject::IsSelectable(bool own_only) const {
    if (own_only) return (extra_flags_ & kQVObjectExtraCantSelect) == 0;
    // One ancestor with the bit set is enough to refuse. The climb ends with true at an object
    // without an owner or at an owner whose kind is below 45, and that owner's own bit is not
    // looked at.
    for (const QVObject* at = this;;) {
        if ((at->extra_flags_ & kQVObjectExtraCantSelect) != 0) return false;
        QVObject* owner = at->GetOwner();
        if (owner == nullptr || owner->GetType() < 45) return true;
        at = owner;
    }
}

void QVObject::SignalChanged(uint32_t property) {
    // Does nothing unless tracking is on, and a change of the current custom property set does not
    // count as a change of the object.
    if ((change_tracking_ & kQVObjectTracksChanges) == 0 ||
        property == kQVPropertyCustomPropertySet)
        return;
    change_tracking_ |= 0x2;
    gQVEngineChanged = true;
}

void QVObject::SetChangedFlags(uint8_t bits) {
    if ((change_tracking_ & kQVObjectTracksChanges) == 0) return;
    // The six low bits land in bits 1 to 6, leaving bits 0 and 7 as they are. Passing 1 therefore
    // sets the same 0x2 that SignalChanged sets.
    change_tracking_ |= uint8_t((bits & 0x3F) << 1);
    gQVEngineChanged = true;
}

void QVObject::SetTracksChanges(bool tracks) {
    // Turning tracking off leaves the change bits gathered so far in place.
    change_tracking_ = uint8_t(tracks ? change_tracking_ | kQVObjectTracksChanges
                                      : change_tracking_ & ~kQVObjectTracksChanges);
}

// ---- Colours, patterns and text attributes -------------------------------------------------

uint32_t QVObject::ColorSlot(uint32_t index) const {
    // For an index that is not set, this is the slot where it has to be inserted to keep the
    // arrays in index order; SetColor depends on that.
    return BitsBelow(color_mask_, 0, index);
}

uint32_t QVObject::PatternSlot(uint32_t index) const {
    return BitsBelow(color_mask_, 8, index);
}

bool QVObject::GetColor(uint32_t index, QVColor& r_color) const {
    // The mask must be tested before the slot is used: for an unset index the slot is that of
    // another colour or past the end.
    if (index >= kColorIndexCount || (color_mask_ & (1u << index)) == 0) return false;
    r_color = colors_[ColorSlot(index)];
    return true;
}

bool QVObject::SetColor(uint32_t index, const QVColor& color, QVStringRef name) {
    if (index >= kColorIndexCount) return false;
    uint32_t slot = ColorSlot(index);
    if ((color_mask_ & (1u << index)) == 0) {
        // Both arrays are made before anything is changed, so when memory runs out the old colours
        // stay intact.
        auto* colors = new (std::nothrow) QVColor[color_count_ + 1];
        auto* names = new (std::nothrow) QVStringRef[color_count_ + 1];
        if (colors == nullptr || names == nullptr) {
            delete[] colors;
            delete[] names;
            return false;
        }
        // i runs over the new array and j over the old one, with a gap left at the new slot. With
        // colours 1 and 4 present, adding 2 gives slot 1: old entry 0 stays at 0 and old entry 1
        // moves to 2.
        for (uint32_t i = 0, j = 0; i <= color_count_; ++i) {
            if (i == slot) continue;
            colors[i] = colors_[j];
            names[i] = color_names_[j++];
        }
        // The moved names keep the references they had. The new slot must be null because the code
        // below releases whatever it finds there.
        names[slot] = nullptr;
        delete[] colors_;
        delete[] color_names_;
        colors_ = colors;
        color_names_ = names;
        color_count_ += 1;
        // Set after the new arrays are in place, so mask, count and arrays agree again at this
        // point.
        color_mask_ |= uint16_t(1u << index);
    }
    colors_[slot] = color;
    if (color_names_[slot] != nullptr) QVValueRelease(color_names_[slot]);
    color_names_[slot] = name != nullptr ? QVValueRetain(name) : nullptr;
    return true;
}

bool QVObject::GetPatternId(uint32_t index, uint32_t& r_image_id) const {
    // Pattern bits start at 0x100, so index 2 is tested with 0x400, while its slot counts the bits
    // from 8 upwards.
    if (index >= kColorIndexCount || (color_mask_ & (0x100u << index)) == 0) return false;
    r_image_id = patterns_[PatternSlot(index)].image_id;
    return true;
}

QVPatternRef QVObject::GetPattern(uint32_t index) const {
    if (index >= kColorIndexCount || (color_mask_ & (0x100u << index)) == 0) return nullptr;
    return patterns_[PatternSlot(index)].pattern;
}

bool QVObject::SetPatternId(uint32_t index, uint32_t image_id) {
    if (index >= kColorIndexCount) return false;
    uint32_t slot;
    // Gives the slot for the index; when it fails, the object's patterns have not been touched by
    // the steps below.
    if (!AddPattern(index, slot)) return false;
    QVObjectPattern& record = patterns_[slot];
    QVPatternCacheRelease(gQVPatternCache, record.pattern);
    record.image_id = image_id;
    // Patterns are held while the object is open. For a closed object Open acquires it later and
    // overwrites the field, so a pattern acquired here would lose its reference.
    if (open_count_ != 0) record.pattern = QVPatternCacheAcquire(gQVPatternCache, image_id, this);
    return true;
}

bool QVObject::SetTextFontName(QVNameRef font) {
    if (text_attributes_ == nullptr) {
        text_attributes_ = new (std::nothrow) QVObjectTextAttributes{nullptr, 0, 0};
        if (text_attributes_ == nullptr) return false;
    }
    if (text_attributes_->font_name != nullptr) QVValueRelease(text_attributes_->font_name);
    text_attributes_->font_name = font != nullptr ? QVValueRetain(font) : nullptr;
    // The own-font bit follows the font: null clears both, and the record stays for the style and
    // size.
    text_bits_ = uint8_t(font != nullptr ? text_bits_ | kQVObjectTextOwnFont
                                         : text_bits_ & ~kQVObjectTextOwnFont);
    return true;
}

// ---- Script -------------------------------------------------------------------------------

void QVObject::SetScriptString(QVStringRef script) {
    QVStringRef old = script_;
    // Retained before the old script is released, so passing the current script again is harmless.
    // Null stands for the empty script.
    script_ = RetainIfAny(script != nullptr ? script : kQVEmptyString);
    ReleaseIfAny(old);
    // A changed script is compiled on the next message, even one that failed before, into the
    // same list so that its users' script locals follow.
    handler_presence_ = 0;
    script_changed_ = true;
}

// Takes over the caller's reference instead of retaining, so the caller must not release the text.
// It does not mark the script as changed, so compiled handlers are kept: the new text has to mean
// the same script.
void QVObject::ReplaceScriptForm(QVStringRef script, bool hidden) {
    QVStringRef old = script_;
    script_ = script;
    ReleaseIfAny(old);
    SetInternalBits(hidden, kQVObjectInternalHiddenScript);
}

// ---- Behaviour ----------------------------------------------------------------------------

bool QVObject::SetBehaviorReference(uint32_t button_id, QVNameRef stack_name) {
    // Acquired before the old use is released, so a failure leaves the present behaviour as it
    // was.
    QVParentScriptUse* use = QVParentScriptAcquire(this, button_id, stack_name);
    if (use == nullptr) return false;
    ReleaseBehavior();
    behavior_ = use;
    return true;
}

QVParentScript* QVObject::GetBehaviorParentScript() const {
    return behavior_ != nullptr ? behavior_->GetParentScript() : nullptr;
}

void QVObject::ReleaseBehavior() {
    QVParentScriptUse* use = behavior_;
    // The field is cleared first, so code that runs during the release sees an object without a
    // behaviour.
    behavior_ = nullptr;
    if (use != nullptr) use->Release();
}

bool QVObject::ResolveBehavior() {
    // 1. and 2.
    QVParentScript* entry = GetBehaviorParentScript();
    // No behaviour, or one already blocked, leaves nothing to do and counts as success.
    if (entry == nullptr || entry->IsBlocked()) return true;
    // Resolved already: also what ends a loop of behaviours naming each other.
    if (entry->GetObject() != nullptr) return true;
    // 3. Only buttons can be behaviours besides stacks.
    QVObjectHandle* stack_handle = GetStackHandle();
    QVObject* stack = stack_handle != nullptr ? stack_handle->Get() : nullptr;
    QVObject* found =
        stack != nullptr ? QVStackFindByNameFrom(stack, entry->GetStackName()) : nullptr;
    // The handle was needed for the lookup alone, and it came retained, so it is released here on
    // every path.
    if (stack_handle != nullptr) stack_handle->Release();
    // An id of 0 means that the stack itself is the behaviour; any other id is looked up among its
    // buttons.
    if (found != nullptr && entry->GetObjectId() != 0) {
        QVStackBase* found_stack = QVAsStack(found);
        found = found_stack != nullptr
                    ? found_stack->FindControlById(kQVObjectKindButton, entry->GetObjectId(), true)
                    : nullptr;
    }
    // 5. A reference that leads nowhere, or back to the object, is blocked, not followed.
    if (found == nullptr || found == this) {
        // Blocking lasts in the entry, so later calls return at the top without searching again.
        entry->Block();
        return true;
    }
    // 4.
    entry->Resolve(found);
    // Called after the entry was resolved, which is what stops a loop: if A uses B and B uses A,
    // the second visit to A finds its entry resolved and returns.
    bool resolved = found->ResolveBehavior();
    // Inherit stands first so that it runs even when resolving further up failed; the && would
    // skip it the other way round.
    return behavior_->Inherit() && resolved;
}

// ---- Open and close -----------------------------------------------------------------------

uint32_t QVObject::Open() {
    // Openings nest. Later ones raise the count and return it, and the work below is done by the
    // first alone.
    if (open_count_++ != 0) return open_count_;
    // An object without an id gets one from its stack when it is first opened, provided it has an
    // owner and its stack can be reached; otherwise it stays 0.
    if (id_ == 0 && GetOwner() != nullptr) {
        QVObjectHandle* stack = GetStackHandle();
        if (stack != nullptr) {
            if (stack->Get() != nullptr) {
                QVStackBase* as_stack = QVAsStack(stack->Get());
                id_ = as_stack != nullptr ? as_stack->AllocateObjectId() : 0;
            }
            stack->Release();
        }
    }
    for (uint32_t i = 0; i < pattern_count_; ++i)
        patterns_[i].pattern = QVPatternCacheAcquire(gQVPatternCache, patterns_[i].image_id, this);
    NativeLayerOpen();
    return open_count_;
}

void QVObject::Close() {
    // A call on a closed object is ignored, so the count cannot fall below 0, and the steps below
    // run when the last opening is undone.
    if (open_count_ == 0 || --open_count_ != 0) return;
    // The native layer is closed first, the reverse of Open, where it comes last.
    NativeLayerClose();
    if ((state_ & kQVObjectStateMenuOpen) != 0) CloseMenu(true, true);
    for (uint32_t i = 0; i < pattern_count_; ++i)
        QVPatternCacheRelease(gQVPatternCache, patterns_[i].pattern);
    QVObjectHandleClearIfGoneOrObject(gQVDragSource, this);
    QVObjectHandleClearIfGoneOrObject(gQVDropTarget, this);
    // A script whose handlers keep script locals stays compiled, or they would be lost.
    if (script_use_count_ == 0 && handlers_ != nullptr && handlers_->GetScriptLocalCount() == 0) {
        handlers_->Release();
        handlers_ = nullptr;
    }
}

// ---- Deletion -----------------------------------------------------------------------------

void QVObject::UncacheFromStack() {
    // The early test saves the climb to the stack for the objects that are not in its cache.
    if (!IsInIdCache()) return;
    QVObjectHandle* stack = GetStackHandle();
    if (stack == nullptr) return;
    if (QVStackBase* object = QVAsStack(stack->Get())) object->UncacheObject(this);
    stack->Release();
}

// Cuts the object off from everything that could still lead to it while its memory stays valid:
// the id cache, pending messages, the message path, the library stacks, breakpoints and
// behaviours.
void QVObject::ClearReferences() {
    UncacheFromStack();
    if (gQVDisplay != nullptr) gQVDisplay->CancelPendingMessages(this, nullptr);
    QVMessagePathForgetObject(this);
    QVLibraryStacksRemove(this);
    QVClearBreakpoints(this);
    if ((internal_ & kQVObjectInternalBehaviorScript) != 0) QVParentScriptFlushObject(this);
    ReleaseHandle();
    // Without this mark the next GetHandle would make a fresh handle and the object could be
    // referred to again.
    handle_cleared_ = true;
}

bool QVObject::IsDeletable() {
    bool menu_owner = (gQVPopupMenuOwner != nullptr && gQVPopupMenuOwner->Get() == this) ||
                      (gQVOpenMenuObject != nullptr && gQVOpenMenuObject->Get() == this);
    // Refused for an object without an owner, one whose script is in use, and one whose menu is
    // open. A refusal adds the error itself, so callers need not report it again.
    if (GetOwner() != nullptr && script_use_count_ == 0 && !menu_owner) return true;
    ReportInUse(kQVNameFormLongName);
    return false;
}

void QVObject::ReportInUse(uint32_t form) {
    QVStringRef name = nullptr;
    // If the name cannot be made, the error is still added, with null for its hint.
    bool named = FormatNameOrId(form, name);
    if (gQVExecErrors != nullptr)
        gQVExecErrors->AddWithHint(kQVExecErrorObjectInUse, 0, 0, named ? name : nullptr);
    if (named) QVValueRelease(name);
}

void QVObject::ScheduleDelete(bool keep) {
    if (!keep) QueueForDeletion();
}

void QVObject::BindToDeletionPool() {
    pool_ = QVDeletionPoolGetCurrent();
    QVDeletionPoolBind(pool_);
    internal_ &= uint8_t(~kQVObjectInternalOuterPool);
}

void QVObject::UnbindFromDeletionPool() {
    QVDeletionPool* pool = pool_;
    // Cleared before the pool is told, because dropping the binding may free the pool.
    pool_ = nullptr;
    QVDeletionPoolUnbind(pool);
}

void QVObject::QueueForDeletion() {
    // Found before the binding goes: dropping it may free the finished pools on the way.
    QVDeletionPool* target = QVDeletionPoolFindUnfinished(pool_);
    UnbindFromDeletionPool();
    if (target == nullptr) {
        // No pools: nothing can still run on the object.
        delete this;
        return;
    }
    // The object leaves its sibling ring and becomes a ring of one, so that appending it to the
    // queue does not drag its former neighbours along.
    if (!IsAlone()) {
        QVRingListUnlink(this);
        next = prev = this;
    }
    QVRingListAppend(this, target->queue);
    // The pending action is raised for the current pool alone; a queue in another pool is left for
    // later.
    if (target == QVDeletionPoolGetCurrent()) QVEnginePendingActions |= kQVEngineActionDeletions;
}

// Moves the object to the next pool for a while, so that a deletion asked for meanwhile is queued
// there. r_saved is null when nothing was moved: already moved, no pool, or no next one.
void QVObject::EnterOuterDeletionPool(QVDeletionPool*& r_saved) {
    r_saved = nullptr;
    if ((internal_ & kQVObjectInternalOuterPool) != 0 || pool_ == nullptr || pool_->next == nullptr)
        return;
    // The binding to the saved pool is kept beside the new one, so that pool cannot go away before
    // LeaveOuterDeletionPool.
    r_saved = pool_;
    pool_ = pool_->next;
    QVDeletionPoolBind(pool_);
    internal_ |= kQVObjectInternalOuterPool;
}

void QVObject::LeaveOuterDeletionPool(QVDeletionPool* saved) {
    if (saved != nullptr) {
        // A null pool_ means that QueueForDeletion ran in between and dropped the outer binding;
        // then just the saved binding is left to undo.
        if (pool_ != nullptr) {
            UnbindFromDeletionPool();
            // The saved pool kept its binding all along.
            pool_ = saved;
        } else {
            QVDeletionPoolUnbind(saved);
        }
    }
    internal_ &= uint8_t(~kQVObjectInternalOuterPool);
}

// ---- Native layer -------------------------------------------------------------------------

bool QVObject::SetNativeView(void* view) {
    // The old layer goes before the new one is made, so a failure below leaves the object with no
    // layer rather than the old one. A null view is the way to remove it.
    delete native_layer_;
    native_layer_ = nullptr;
    if (view == nullptr) return true;
    native_layer_ = QVNativeLayerCreate(this, view);
    if (native_layer_ == nullptr) return false;
    // A fresh layer has missed the earlier notifications, so it is given the present state step by
    // step, starting with the opening if the object is open.
    if (open_count_ != 0) native_layer_->OnOpen();
    native_layer_->OnGeometryChanged(MapRectForNativeLayer(rect_));
    // Only a group clips its controls.
    QVObject* owner = GetOwner();
    // For an owner that is no group, the viewport runs from -32768 to 32767 on both axes, the
    // whole coordinate range, so nothing is clipped.
    native_layer_->OnViewportGeometryChanged(
        owner != nullptr && owner->GetType() == kQVObjectKindGroup
            ? owner->GetRect()
            : QVRectangle{INT16_MIN, INT16_MIN, UINT16_MAX, UINT16_MAX});
    native_layer_->OnToolChanged();
    native_layer_->OnVisibilityChanged(IsVisible(false));
    return true;
}

bool QVObject::GetNativeLayerView(void*& r_view) const {
    return native_layer_ != nullptr && native_layer_->GetNativeView(r_view);
}

namespace {

// Walks the owner's children in layer order, noting the layered ones before and after one.
class NativeNeighbours : public QVObjectVisitor {
public:
    explicit NativeNeighbours(QVObject* object) : object_(object) {}
    // Returning true continues the walk. Until the object is met, previous is overwritten each
    // time and so ends as the nearest layered one below; the first layered one after it becomes
    // next and stops the walk.
    bool OnObject(QVObject* child) override {
        if (child == object_) {
            passed_ = true;
            return true;
        }
        // Siblings without a native layer are passed over, since they have no place in the native
        // order.
        if (child->GetNativeLayer() == nullptr) return true;
        if (!passed_) {
            previous = child;
            return true;
        }
        next = child;
        return false;
    }
    QVObject* previous = nullptr;
    QVObject* next = nullptr;

private:
    QVObject* object_;
    bool passed_ = false;
};

NativeNeighbours FindNeighbours(QVObject* object) {
    NativeNeighbours neighbours(object);
    // Without an owner there are no siblings, and both neighbours stay null.
    if (QVObject* owner = object->GetOwner()) owner->VisitChildren(0, 0, neighbours);
    return neighbours;
}

}  // namespace

QVObject* QVObject::FindPreviousNativeLayerObject() {
    return FindNeighbours(this).previous;
}

QVObject* QVObject::FindNextNativeLayerObject() {
    return FindNeighbours(this).next;
}

// ---- Base behaviour of the virtual operations ---------------------------------------------

uint32_t QVObject::GetType() const {
    return kQVObjectKindBase;
}

const char* QVObject::GetTypeName() const {
    return "control";
}

// A plain object shows no focus; the classes that take it override these.
void QVObject::KeyFocusIn() {}

bool QVObject::FocusNext(bool) {
    // An object that already has the focus answers false, so a walk over the controls moves past
    // it. A hidden object can still qualify when its stack shows invisible objects.
    return (flags_ & kQVObjectFlagTraversalOn) != 0 && (state_ & kQVObjectStateFocused) == 0 &&
           ((flags_ & kQVObjectFlagVisible) != 0 || QVStackShowsInvisibleObjects(this)) &&
           (flags_ & kQVObjectFlagDisabled) == 0;
}

bool QVObject::FocusPrevious(bool restart) {
    // A single object has nothing to order, so both directions ask the same question.
    return FocusNext(restart);
}

void QVObject::KeyFocusOut() {}

void QVObject::TakeMouseFocus() {
    // Passed up the owners until a class that overrides it takes the focus; with no owner left,
    // nothing happens.
    if (QVObject* owner = GetOwner()) owner->TakeMouseFocus();
}

void QVObject::LoseMouseFocus() {}

bool QVObject::DoubleDown(uint16_t) {
    return false;
}

bool QVObject::DoubleUp(uint16_t) {
    return false;
}

uint16_t QVObject::GetFocusBorderWidth() const {
    return 0;
}

void QVObject::SetRect(const QVRectangle& rectangle) {
    rect_ = rectangle;
}

void QVObject::Select() {
    state_ |= kQVObjectStateSelected;
}

void QVObject::Deselect() {
    state_ &= ~kQVObjectStateSelected;
}

bool QVObject::Delete() {
    return true;
}

void QVObject::Paste() {}

void QVObject::Undo(QVUndoRecord*) {}

void QVObject::FreeUndo(QVUndoRecord*) {}

// Climbs to the stack, whose class overrides this, and falls back to the default stack at the top.
// The result may be null and is otherwise retained for the caller, who must release it.
QVObjectHandle* QVObject::GetStackHandle() {
    if (QVObject* owner = GetOwner()) return owner->GetStackHandle();
    if (gQVDefaultStack != nullptr) gQVDefaultStack->Retain();
    return gQVDefaultStack;
}

void QVObject::DirtyStackRect(const QVRectangle& rectangle) {
    QVObjectHandle* handle = GetStackHandle();
    if (handle == nullptr) return;
    // The handle can outlive its stack, so the object is asked for separately, and the handle is
    // released either way.
    if (QVObject* stack = handle->Get()) QVStackRequestRedraw(stack, rectangle);
    handle->Release();
}

void QVObject::Recompute() {}

// The object's notifications reach its native layer.
void QVObject::ToolChanged(uint32_t) {
    if (native_layer_ != nullptr) native_layer_->OnToolChanged();
}

void QVObject::LayerOrderChanged() {
    if (native_layer_ != nullptr) native_layer_->OnLayerOrderChanged();
}

void QVObject::VisibilityChanged(bool visible) {
    if (native_layer_ != nullptr) native_layer_->OnVisibilityChanged(visible);
}

void QVObject::GeometryChanged(const QVRectangle& rectangle) {
    // The layer covers what the kind leaves its view (a player keeps its controller and border).
    if (native_layer_ != nullptr)
        native_layer_->OnGeometryChanged(MapRectForNativeLayer(rectangle));
}

void QVObject::ViewportChanged(const QVRectangle& viewport) {
    if (native_layer_ != nullptr) native_layer_->OnViewportGeometryChanged(viewport);
}

void QVObject::ViewTransformChanged() {
    if (native_layer_ != nullptr) native_layer_->OnViewTransformChanged();
}

void QVObject::NativeLayerOpen() {
    if (native_layer_ != nullptr) native_layer_->OnOpen();
}

void QVObject::NativeLayerClose() {
    if (native_layer_ != nullptr) native_layer_->OnClose();
}

void QVObject::StackWindowCreated() {}

void QVObject::StackWindowDestroyed() {}

bool QVObject::GetShape(QVObjectShape& r_shape) {
    // Reset first so that no field keeps a value from an earlier use. The plain rectangle
    // allocates nothing, which is why the base ReleaseShape is empty.
    r_shape = QVObjectShape{};
    r_shape.kind = kQVObjectShapeDrawnRect;
    r_shape.rectangle = rect_;
    return true;
}

void QVObject::ReleaseShape(QVObjectShape&) {}

QVRectangle QVObject::GetEffectiveRect(bool) const {
    return rect_;
}

void QVObject::RelayerChild(QVObject*, QVObject*) {}

void QVObject::RemoveChild(QVObject*) {}

void QVObject::InsertChild(QVObject*, QVObject*) {}

QVRectangle QVObject::MapRectForNativeLayer(const QVRectangle& rectangle) const {
    return rectangle;
}

bool QVObject::ImageSourceChanged(QVObject*, bool) {
    return false;
}

uint32_t QVObject::GetMinimumFileVersion() const {
    return kQVFileVersionOldest;
}

uint32_t QVObject::GetThemeControlType() const {
    return theme_class_;
}

uint32_t QVObject::GetThemeControlPart() const {
    return 0;
}

// ---- Shared geometry helpers --------------------------------------------------------------

extern "C" {

bool QVObjectAllocatePatternArray(uint32_t count, QVObjectPattern*& r_patterns) {
    // The "()" value-initialises the records, so their patterns start as null; SetPatternId passes
    // that field to the cache release before it has set it.
    QVObjectPattern* patterns = new (std::nothrow) QVObjectPattern[count]();
    if (patterns == nullptr) return false;
    r_patterns = patterns;
    return true;
}

QVRectangle QVRectFromGRectangle(QVGRectangle rectangle) {
    QVGIntegerRectangle bounds = QVGRectangleGetIntegerBounds(rectangle);
    return {ClampCoordinate(bounds.x), ClampCoordinate(bounds.y), ClampExtent(bounds.width),
            ClampExtent(bounds.height)};
}

// Rounds outwards so that the result covers the whole area: x 1.5 with width 2.2 runs from 1 to 4
// and is 3 wide. The sums are made in double to keep float rounding out of the far edges.
QVRectangle QVRectCoveringGRectangle(QVGRectangle rectangle) {
    int64_t left = WholeOrZero(std::floor(double(rectangle.x)));
    int64_t top = WholeOrZero(std::floor(double(rectangle.y)));
    int64_t right = WholeOrZero(std::ceil(double(rectangle.x) + double(rectangle.width)));
    int64_t bottom = WholeOrZero(std::ceil(double(rectangle.y) + double(rectangle.height)));
    // Without this, a rectangle of width 0 at x 1.5 would come out 1 wide, from 1 to 2. If either
    // side is 0 both extents become 0, and the position is kept.
    bool empty = rectangle.width == 0 || rectangle.height == 0;
    return {ClampCoordinate(left), ClampCoordinate(top), ClampExtent(empty ? 0 : right - left),
            ClampExtent(empty ? 0 : bottom - top)};
}

}  // extern "C"
