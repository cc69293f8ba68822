// Buttons: their hilite on each card and their record, so far without their menus.
#include "engine/controls/button.h"

#include <cstring>
#include <iterator>
#include <new>

#include "engine/controls/control_copy.h"
#include "engine/controls/group.h"
#include "engine/objects/card.h"
#include "engine/objects/object_pointer.h"
#include "engine/objects/object_record.h"
#include "engine/objects/object_stream.h"
#include "engine/objects/property_access.h"
#include "engine/objects/property_types.h"
#include "engine/objects/record_state.h"
#include "engine/objects/visitor.h"
#include "engine/script/exec_context.h"
#include "engine/script/property_ids.h"
#include "engine/script/static_names.h"
#include "engine/stacks/stack.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/string.h"
#include "foundation/string_convert.h"

namespace {

constexpr uint8_t kCardDataTag = 9;
constexpr uint32_t kUnicodeVersion = 7000;
constexpr uint32_t kOldIconsVersion = 2300;
constexpr int16_t kDefaultMargin = 4;
constexpr uint8_t kMenuModeTabbed = 1;
constexpr uint8_t kMenuModeOption = 9;

template <typename T>
T* RetainIfAny(T* value) {
    return value != nullptr ? static_cast<T*>(QVValueRetain(value)) : nullptr;
}

void ReleaseIfAny(QVValueRef value) {
    if (value != nullptr) QVValueRelease(value);
}

// The card the object's stack shows, or none.
QVObject* CurrentCardOf(QVObject* object) {
    QVObjectHandle* handle = object->GetStackHandle();
    QVObject* stack = handle != nullptr ? handle->Get() : nullptr;
    if (handle != nullptr) handle->Release();
    return stack != nullptr && stack->GetType() == kQVObjectKindStack
               ? static_cast<QVStack*>(stack)->GetCurrentCard()
               : nullptr;
}

}  // namespace

QVButton::QVButton(const QVButton& source)
    : QVButtonBase(source),
      family_(source.family_),
      menu_text_(RetainIfAny(source.menu_text_)),
      label_(RetainIfAny(source.label_)),
      label_width_(source.label_width_),
      menu_name_(RetainIfAny(source.menu_name_)),
      menu_mode_(source.menu_mode_),
      menu_mouse_button_(source.menu_mouse_button_),
      menu_history_(source.menu_history_),
      menu_lines_(source.menu_lines_),
      accelerator_text_(RetainIfAny(source.accelerator_text_)),
      accelerator_key_(source.accelerator_key_),
      accelerator_modifiers_(source.accelerator_modifiers_),
      mnemonic_(source.mnemonic_),
      gravity_(source.gravity_) {
    std::memcpy(icons_, source.icons_, sizeof icons_);
    QVButtonCardData** tail = &card_data_;
    for (QVButtonCardData* node = source.card_data_; node != nullptr; node = node->next) {
        auto copy = new (std::nothrow) QVButtonCardData{nullptr, node->card_id, node->hilite};
        if (copy == nullptr) break;
        *tail = copy;
        tail = &copy->next;
    }
}

QVButton::~QVButton() {
    ReleaseIfAny(menu_text_);
    ReleaseIfAny(label_);
    ReleaseIfAny(menu_name_);
    ReleaseIfAny(accelerator_text_);
    FreeCardData();
}

uint32_t QVButton::GetType() const {
    return kQVObjectKindButton;
}

const char* QVButton::GetTypeName() const {
    return "button";
}

bool QVButton::VisitSelf(QVObjectVisitor& visitor) {
    return visitor.OnButton(this);
}

QVControl* QVButton::Clone(QVObject* owner) {
    return QVControlCopyFor(*this, owner);
}

bool QVButton::Activate(QVStringRef) {
    // STAND-IN(buttons): activating only sends the click until buttons keep their states.
    return SendMessageWithNumber(gQVNameMouseUp, 1) != kQVExecStatusError;
}

// ---- Hilite on each card ------------------------------------------------------------------

uint32_t QVButton::HiliteCardId(uint32_t card_id) const {
    if ((flags_ & kQVButtonFlagSharedHilite) != 0) return 0;
    if (card_id != 0) return card_id;
    QVObject* card = CurrentCardOf(const_cast<QVButton*>(this));
    return card != nullptr ? card->GetId() : 0;
}

QVButtonCardData* QVButton::FindCardData(uint32_t card_id) const {
    for (QVButtonCardData* node = card_data_; node != nullptr; node = node->next)
        if (node->card_id == card_id) return node;
    return nullptr;
}

void QVButton::FreeCardData() {
    while (card_data_ != nullptr) {
        QVButtonCardData* node = card_data_;
        card_data_ = node->next;
        delete node;
    }
}

bool QVButton::IsHilited(uint32_t card_id) const {
    QVButtonCardData* node = FindCardData(HiliteCardId(card_id));
    return node != nullptr && node->hilite != 0;
}

void QVButton::SetHilite(uint32_t card_id, uint8_t value) {
    uint8_t stored = value != 0 ? 1 : 0;
    uint32_t id = HiliteCardId(card_id);
    QVButtonCardData* node = FindCardData(id);
    if (node == nullptr) {
        // Off is what a card without a node reads already.
        if (stored == 0) return;
        node = new (std::nothrow) QVButtonCardData{card_data_, id, 0};
        if (node == nullptr) return;
        card_data_ = node;
    }
    if (node->hilite == stored) return;
    node->hilite = stored;
    if (stored != 0) UnhiliteFamily();
    if (GetOpenCount() != 0) RedrawAll();
}

void QVButton::UnhiliteFamily() {
    if (family_ == 0) return;
    QVObject* owner = GetOwner();
    auto unhilite = [&](QVControl* control) {
        if (control != this && control->GetType() == kQVObjectKindButton &&
            static_cast<QVButton*>(control)->family_ == family_)
            static_cast<QVButton*>(control)->SetHilite(0, 0);
        return true;
    };
    if (owner != nullptr && owner->GetType() == kQVObjectKindGroup) {
        QVRingListEach(static_cast<QVGroup*>(owner)->GetControls(), unhilite);
    } else if (owner != nullptr && owner->GetType() == kQVObjectKindCard) {
        QVObjectPointer* head = static_cast<QVCard*>(owner)->GetObjectPointers();
        for (QVObjectPointer* pointer = head; pointer != nullptr;) {
            if (QVControl* control = pointer->Get()) unhilite(control);
            pointer = pointer->Next();
            if (pointer == head) break;
        }
    }
}

void* QVButton::GetCardData(uint32_t card_id, bool take) {
    uint32_t id = (flags_ & kQVButtonFlagSharedHilite) != 0 ? 0 : card_id;
    QVButtonCardData* node = FindCardData(id);
    if (node != nullptr && take) {
        QVButtonCardData** link = &card_data_;
        while (*link != node)
            link = &(*link)->next;
        *link = node->next;
        node->next = nullptr;
        return node;
    }
    return new (std::nothrow)
        QVButtonCardData{nullptr, id, uint8_t(node != nullptr ? node->hilite : 0)};
}

void QVButton::SetCardData(uint32_t card_id, void* data) {
    auto node = static_cast<QVButtonCardData*>(data);
    if (node == nullptr) return;
    uint32_t id = (flags_ & kQVButtonFlagSharedHilite) != 0 ? 0 : card_id;
    if (QVButtonCardData* old = FindCardData(id)) {
        old->hilite = node->hilite;
        delete node;
    } else {
        node->card_id = id;
        node->next = card_data_;
        card_data_ = node;
    }
    if (GetOpenCount() != 0) RedrawAll();
}

void QVButton::PurgeCardData() {
    // A card that no longer shows the button's outermost group keeps no hilite for it.
    QVObject* outer = this;
    while (outer->GetOwner() != nullptr && outer->GetOwner()->GetType() == kQVObjectKindGroup)
        outer = outer->GetOwner();
    QVObjectHandle* handle = GetStackHandle();
    QVObject* stack = handle != nullptr ? handle->Get() : nullptr;
    if (handle != nullptr) handle->Release();
    bool shared = (flags_ & kQVButtonFlagSharedHilite) != 0;
    for (QVButtonCardData** link = &card_data_; *link != nullptr;) {
        QVButtonCardData* node = *link;
        bool keep =
            shared ? node->card_id == 0
                   : stack != nullptr && stack->GetType() == kQVObjectKindStack &&
                         static_cast<QVStack*>(stack)->CardHasObject(node->card_id, outer->GetId());
        if (keep) {
            link = &node->next;
        } else {
            *link = node->next;
            delete node;
        }
    }
}

void QVButton::CollapseCardData() {
    if (card_data_ == nullptr) return;
    while (card_data_->next != nullptr) {
        QVButtonCardData* node = card_data_->next;
        card_data_->next = node->next;
        delete node;
    }
    card_data_->card_id = HiliteCardId(0);
}

bool QVButton::GetLabel(QVStringRef& r_label) const {
    // STAND-IN(buttons): no menu label is kept until buttons have menus, so the name stands.
    return QVStringCopy(QVNameGetString(GetName()), r_label);
}

QVObject* QVButton::GetMenuStack() const {
    // STAND-IN(buttons): no button shows its menu in a stack until buttons have menus.
    return nullptr;
}

bool QVButton::GetMenuItem(QVButtonMenuItem& r_item) const {
    QVStringRef label = nullptr;
    if (!GetLabel(label)) return false;
    r_item = QVButtonMenuItem{};
    r_item.label = label;
    r_item.menu_stack = GetMenuStack();
    r_item.hilited = IsHilited(0);
    // STAND-IN(buttons): no menu mode, accelerator or menu built from text until buttons have
    // menus.
    return true;
}

void QVButton::SetMenuText(QVStringRef text) {
    if (QVStringIsEqualTo(GetMenuText(), text, kQVStringCompareExact)) return;
    QVValueRetain(text);
    if (menu_text_ != nullptr) QVValueRelease(menu_text_);
    menu_text_ = text;
    // STAND-IN(buttons): the menu built from the text and the label of option menus follow
    // once buttons have menus.
    if (GetOpenCount() != 0) RedrawAll();
}

// ---- Properties -------------------------------------------------------------------------------

struct QVButtonPropertyAccess {
    static QVButton* Of(void* target) {
        return static_cast<QVButton*>(static_cast<QVPropertyTarget*>(target)->object);
    }
    static void GetText(QVExecContext&, void* target, QVStringRef& r_value) {
        r_value = QVValueRetain(Of(target)->GetMenuText());
    }
    static void SetText(QVExecContext&, void* target, QVStringRef value) {
        Of(target)->SetMenuText(value);
    }
    static void GetUnicodeText(QVExecContext& context, void* target, QVDataRef& r_value) {
        if (!QVStringEncode(Of(target)->GetMenuText(), kQVStringEncodingUTF16, false, r_value)) {
            r_value = nullptr;
            if (!context.HasError()) context.SetStatus(kQVExecStatusError);
        }
    }
    static void SetUnicodeText(QVExecContext& context, void* target, QVDataRef value) {
        QVAutoStringRef text;
        if (!QVStringDecode(value, kQVStringEncodingUTF16, false, text.Out())) {
            if (!context.HasError()) context.SetStatus(kQVExecStatusError);
            return;
        }
        Of(target)->SetMenuText(text);
    }
    static void GetFamily(QVExecContext&, void* target, uint16_t& r_value) {
        r_value = Of(target)->family_;
    }
    static void SetFamily(QVExecContext&, void* target, uint16_t value) {
        Of(target)->family_ = value;
    }
    static void GetSharedHilite(QVExecContext&, void* target, bool& r_value) {
        r_value = (Of(target)->GetFlags() & kQVButtonFlagSharedHilite) != 0;
    }
    static void SetSharedHilite(QVExecContext&, void* target, bool value) {
        QVButton* button = Of(target);
        button->SetFlags(value, kQVButtonFlagSharedHilite);
        if (button->GetOpenCount() != 0) button->RedrawAll();
    }
    static uint32_t PartOf(void* target) { return static_cast<QVPropertyTarget*>(target)->part_id; }
    static void GetHilite(QVExecContext&, void* target, void* r_storage) {
        int32_t state = Of(target)->IsHilited(PartOf(target)) ? 1 : 0;
        std::memcpy(r_storage, &state, sizeof state);
    }
    static void SetHilite(QVExecContext&, void* target, const void* storage) {
        int32_t state;
        std::memcpy(&state, storage, sizeof state);
        Of(target)->SetHilite(PartOf(target), uint8_t(state));
    }
};

namespace {

using A = QVButtonPropertyAccess;
using namespace QVPropertyRows;

constexpr uint32_t kHiliteProperty = 470;
constexpr uint32_t kSharedHiliteProperty = 477;
constexpr uint32_t kFamilyProperty = 499;

const QVPropertyEntry kButtonEntries[] = {
    Row<kQVPropertyTypeString>(kQVPropertyText, A::GetText, A::SetText),
    Row<kQVPropertyTypeData>(kQVPropertyUnicodeText, A::GetUnicodeText, A::SetUnicodeText),
    Row<kQVPropertyTypeCustom>(kHiliteProperty, A::GetHilite, A::SetHilite, &kQVTriStateType),
    Row<kQVPropertyTypeUInt16>(kFamilyProperty, A::GetFamily, A::SetFamily),
    Row<kQVPropertyTypeBool>(kSharedHiliteProperty, A::GetSharedHilite, A::SetSharedHilite),
};

}  // namespace

extern "C" {

const QVPropertyTable kQVButtonPropertyTable = {
    &kQVControlPropertyTable, uint32_t(std::size(kButtonEntries)), kButtonEntries};

}  // extern "C"

const QVPropertyTable* QVButton::GetPropertyTable() const {
    return &kQVButtonPropertyTable;
}

// ---- The record --------------------------------------------------------------------------

QVIOStatus QVButton::Save(QVIOHandle* stream, uint32_t part_id, bool force_extended,
                          uint32_t version, QVStackWriteState& x_state) {
    bool unicode = version >= kUnicodeVersion;
    QV_TRY_IO(QVIOWriteUInt8(kQVRecordTagButton, stream));
    if (left_margin_ != kDefaultMargin || right_margin_ != kDefaultMargin ||
        top_margin_ != kDefaultMargin || bottom_margin_ != kDefaultMargin)
        flags_ &= ~kQVButtonFlagDefaultMargins;
    bool icons = false;
    for (uint32_t icon : icons_)
        icons = icons || icon != 0;
    SetFlags(icons, kQVButtonFlagHasIcons);
    SetFlags(!QVStringIsEmpty(GetMenuText()), kQVButtonFlagHasMenuText);
    SetFlags(label_ != nullptr && !QVStringIsEmpty(label_), kQVButtonFlagHasLabel);
    SetFlags(label_width_ != 0, kQVButtonFlagHasLabelWidth);
    bool extended = gravity_ != 0 || icons_[5] != 0 || force_extended;
    QV_TRY_IO(QVObject::Save(stream, part_id, extended, version, x_state));
    if (icons)
        for (uint32_t i = 0; i < 5; ++i)
            QV_TRY_IO(QVIOWriteUInt32(icons_[i], stream));
    if ((flags_ & kQVButtonFlagHasLabel) != 0)
        QV_TRY_IO(QVIOWriteString(label_, stream, unicode, 2));
    if ((flags_ & kQVButtonFlagHasLabelWidth) != 0)
        QV_TRY_IO(QVIOWriteUInt16(label_width_, stream));
    if ((flags_ & kQVButtonFlagDefaultMargins) == 0)
        for (int16_t margin : {left_margin_, right_margin_, top_margin_, bottom_margin_})
            QV_TRY_IO(QVIOWriteUInt16(uint16_t(margin), stream));
    QV_TRY_IO(QVIOWriteName(menu_name_ != nullptr ? menu_name_ : kQVEmptyName, stream, unicode, 2));
    if ((flags_ & kQVButtonFlagHasMenuText) != 0)
        QV_TRY_IO(QVIOWriteString(GetMenuText(), stream, unicode, 2));
    QV_TRY_IO(QVIOWriteUInt8(uint8_t((family_ & 0xF) << 4 | (menu_mouse_button_ & 0xF)), stream));
    QV_TRY_IO(QVIOWriteUInt8(menu_mode_ > 5 ? uint8_t(menu_mode_ - 1) : menu_mode_, stream));
    bool has_menu =
        (menu_name_ != nullptr && !QVNameIsEmpty(menu_name_)) || !QVStringIsEmpty(GetMenuText());
    if ((menu_mode_ == kMenuModeTabbed || menu_mode_ == kMenuModeOption) && has_menu)
        QV_TRY_IO(QVIOWriteUInt16(menu_history_, stream));
    if ((flags_ & kQVButtonFlagHasMenuLines) != 0) QV_TRY_IO(QVIOWriteUInt16(menu_lines_, stream));
    QV_TRY_IO(QVIOWriteString(accelerator_text_ != nullptr ? accelerator_text_ : kQVEmptyString,
                              stream, unicode, 2));
    QV_TRY_IO(QVIOWriteUInt16(accelerator_key_, stream));
    QV_TRY_IO(QVIOWriteUInt8(accelerator_modifiers_, stream));
    QV_TRY_IO(QVIOWriteUInt8(mnemonic_, stream));
    QV_TRY_IO(SavePropertySets(stream, version));
    auto write_node = [&](uint32_t card_id, uint8_t hilite) {
        QV_TRY_IO(QVIOWriteUInt8(kCardDataTag, stream));
        QV_TRY_IO(QVIOWriteUInt32(card_id, stream));
        return QVIOWriteUInt8(hilite, stream);
    };
    if (part_id != 0) {
        if ((flags_ & kQVButtonFlagSharedHilite) != 0) return kQVIOStatusOk;
        QVButtonCardData* node = FindCardData(part_id);
        return node != nullptr ? write_node(0, node->hilite) : kQVIOStatusOk;
    }
    for (QVButtonCardData* node = card_data_; node != nullptr; node = node->next)
        QV_TRY_IO(write_node(node->card_id, node->hilite));
    return kQVIOStatusOk;
}

QVIOStatus QVButton::SaveExtendedData(QVObjectOutputStream& stream, uint32_t part_id,
                                      uint32_t version) {
    QV_TRY_IO(stream.WriteUInt32(icons_[5]));
    if (gravity_ != 0) {
        QV_TRY_IO(stream.WriteTag(1, 4));
        QV_TRY_IO(stream.WriteUInt32(gravity_));
    } else {
        QV_TRY_IO(stream.WriteTag(0, 0));
    }
    return QVObject::SaveExtendedData(stream, part_id, version);
}

QVIOStatus QVButton::LoadExtendedData(QVObjectInputStream& stream, uint32_t version,
                                      uint32_t length) {
    if (length < 4) return QVObject::LoadExtendedData(stream, version, length);
    QV_TRY_IO(stream.ReadUInt32(icons_[5]));
    length -= 4;
    if (length == 0) return kQVIOStatusOk;
    uint32_t kind, size, header;
    QV_TRY_IO(stream.ReadTag(kind, size, header));
    if (uint64_t(header) + size > length) return kQVIOStatusError;
    stream.Mark();
    if ((kind & 1) != 0 && size >= 4) {
        uint32_t gravity;
        QV_TRY_IO(stream.ReadUInt32(gravity));
        gravity_ = uint8_t(gravity & 0x1F);
    }
    QV_TRY_IO(stream.SkipToRecordEnd(size));
    return QVObject::LoadExtendedData(stream, version, length - header - size);
}

QVIOStatus QVButton::Load(QVIOHandle* stream, uint32_t version, QVStackReadState& x_state) {
    bool unicode = version >= kUnicodeVersion;
    bool from_mac = x_state.translate_from_mac;
    QV_TRY_IO(QVObject::Load(stream, version, x_state));
    if (version <= kOldIconsVersion) {
        QV_TRY_IO(QVIOReadUInt32(icons_[3], stream));
        if ((flags_ & kQVButtonFlagHasIcons) != 0) QV_TRY_IO(QVIOReadUInt32(icons_[2], stream));
        SetFlags(icons_[2] != 0 || icons_[3] != 0, kQVButtonFlagHasIcons);
    } else if ((flags_ & kQVButtonFlagHasIcons) != 0) {
        for (uint32_t i = 0; i < 5; ++i)
            QV_TRY_IO(QVIOReadUInt32(icons_[i], stream));
    }
    if ((flags_ & kQVButtonFlagHasLabel) != 0) {
        ReleaseIfAny(label_);
        label_ = nullptr;
        QV_TRY_IO(QVIOReadString(label_, stream, unicode, 2, from_mac));
    }
    if ((flags_ & kQVButtonFlagHasLabelWidth) != 0) QV_TRY_IO(QVIOReadUInt16(label_width_, stream));
    if ((flags_ & kQVButtonFlagDefaultMargins) == 0) {
        for (int16_t* margin : {&left_margin_, &right_margin_, &top_margin_, &bottom_margin_}) {
            uint16_t value;
            QV_TRY_IO(QVIOReadUInt16(value, stream));
            *margin = int16_t(value);
        }
        if (left_margin_ == kDefaultMargin && right_margin_ == kDefaultMargin &&
            top_margin_ == kDefaultMargin && bottom_margin_ == kDefaultMargin)
            flags_ |= kQVButtonFlagDefaultMargins;
    }
    ReleaseIfAny(menu_name_);
    menu_name_ = nullptr;
    QV_TRY_IO(QVIOReadName(menu_name_, stream, unicode, 2, from_mac));
    if ((flags_ & kQVButtonFlagHasMenuText) != 0) {
        QVAutoStringRef text;
        QV_TRY_IO(QVIOReadString(text.Out(), stream, unicode, 2, from_mac));
        ReleaseIfAny(menu_text_);
        menu_text_ = text.Take();
    }
    uint8_t byte;
    QV_TRY_IO(QVIOReadUInt8(byte, stream));
    family_ = byte >> 4;
    menu_mouse_button_ = byte & 0xF;
    QV_TRY_IO(QVIOReadUInt8(byte, stream));
    menu_mode_ = byte > 5 ? uint8_t(byte + 1) : byte;
    bool has_menu =
        (menu_name_ != nullptr && !QVNameIsEmpty(menu_name_)) || !QVStringIsEmpty(GetMenuText());
    if ((menu_mode_ == kMenuModeTabbed || menu_mode_ == kMenuModeOption) && has_menu)
        QV_TRY_IO(QVIOReadUInt16(menu_history_, stream));
    if ((flags_ & kQVButtonFlagHasMenuLines) != 0) QV_TRY_IO(QVIOReadUInt16(menu_lines_, stream));
    ReleaseIfAny(accelerator_text_);
    accelerator_text_ = nullptr;
    QV_TRY_IO(QVIOReadString(accelerator_text_, stream, unicode, 2, from_mac));
    QV_TRY_IO(QVIOReadUInt16(accelerator_key_, stream));
    if (accelerator_key_ != 0 && accelerator_key_ < 256 && from_mac)
        accelerator_key_ = QVMacToNativeTable[accelerator_key_];
    QV_TRY_IO(QVIOReadUInt8(accelerator_modifiers_, stream));
    QV_TRY_IO(QVIOReadUInt8(mnemonic_, stream));
    QV_TRY_IO(LoadPropertySets(stream, version, x_state));
    FreeCardData();
    QVButtonCardData** tail = &card_data_;
    for (;;) {
        QV_TRY_IO(QVIOReadUInt8(byte, stream));
        if (byte != kCardDataTag) return QVIOPutBack(byte, stream);
        auto node = new (std::nothrow) QVButtonCardData{nullptr, 0, 0};
        if (node == nullptr) return kQVIOStatusError;
        *tail = node;
        tail = &node->next;
        QV_TRY_IO(QVIOReadUInt32(node->card_id, stream));
        QV_TRY_IO(QVIOReadUInt8(node->hilite, stream));
    }
}

void QVButtonRegisterRecordClass() {
    QVObjectRecordRegisterClass(QVObjectRecordClass{
        kQVRecordTagButton, []() -> QVControl* { return new (std::nothrow) QVButton; }, nullptr,
        0});
}
