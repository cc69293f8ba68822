// The in-process platform clipboard.
#include "engine/platform/local_clipboard.h"

#include <new>

#include "engine/platform/clipboard_formats.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/string.h"

namespace {

// Keeps one clipboard item in memory as a growing array of type and data pairs, with types matched
// without regard to case. A caller gets the item from NewItem, fills it through AddRepresentation,
// which adds the companion formats some types need, and hands it back to AttachItem. The clipboard
// holds one reference of its own to the item and gives out a further one with each successful
// NewItem or GetItem. A changed flag, raised by adding data, attaching or resetting, and a foreign
// flag, raised by SetForeignItem, tell derived clipboards what has happened. The pack and unpack
// methods forward to shared converters.
bool IsType(QVStringRef type, const char* name) {
    return QVStringIsEqualToCString(type, name, kQVStringCompareCaseless);
}

// Writes the value low byte first whatever the machine's byte order: 1033 (0x0409) becomes the
// bytes 09 04 00 00.
bool Data32(uint32_t value, QVAutoDataRef& r_data) {
    uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16),
                        uint8_t(value >> 24)};
    return QVDataCreateWithBytes(bytes, 4, r_data.Out());
}

constexpr uint32_t kEnglishUnitedStates = 1033;
constexpr uint32_t kDropEffectCopy = 1;

}  // namespace

// ---- Representations -------------------------------------------------------------------------

QVLocalClipboardRep::QVLocalClipboardRep(QVStringRef type, QVDataRef data)
    : type_(QVValueRetain(type)), data_(QVValueRetain(data)) {}

QVLocalClipboardRep::~QVLocalClipboardRep() {
    QVValueRelease(type_);
    QVValueRelease(data_);
}

bool QVLocalClipboardRep::CopyTypeString(QVStringRef& r_type) {
    r_type = QVValueRetain(type_);
    return true;
}

bool QVLocalClipboardRep::CopyData(QVDataRef& r_data) {
    r_data = QVValueRetain(data_);
    return true;
}

// Retains the new data before releasing the old, so passing the data already held does not free it
// in between.
void QVLocalClipboardRep::SetData(QVDataRef data) {
    QVDataRef old = data_;
    data_ = QVValueRetain(data);
    QVValueRelease(old);
}

// ---- Items -----------------------------------------------------------------------------------

QVLocalClipboardItem::~QVLocalClipboardItem() {
    for (uint32_t i = 0; i < count_; ++i)
        delete reps_[i];
    QVMemoryDeallocate(reps_);
}

// Hands out the item's own pointer, which stays the item's to delete; an index past the end gives
// null.
QVPlatformClipboardRep* QVLocalClipboardItem::GetRepresentation(uint32_t index) {
    return index < count_ ? reps_[index] : nullptr;
}

// Replaces the data of a type already present, keeping its place and its first spelling, or
// appends a new entry. Companions are not made here, so AddRepresentation and AddCompanion can
// call it without recursion.
bool QVLocalClipboardItem::SetRepresentation(QVStringRef type, QVDataRef data) {
    if (type == nullptr || data == nullptr) return false;
    // Marked before the allocations below, so the clipboard counts as changed even when the add
    // then fails.
    owner_->MarkChanged();
    uint32_t index = 0;
    while (index < count_ &&
           !QVStringIsEqualTo(reps_[index]->GetType(), type, kQVStringCompareCaseless))
        ++index;
    if (index < count_) {
        reps_[index]->SetData(data);
    } else {
        // The array grows by exactly one slot. The old array stays in place until both allocations
        // have succeeded, so a failure leaves the item as it was.
        void* grown = nullptr;
        if (!QVMemoryAllocate(sizeof(QVLocalClipboardRep*) * (size_t(count_) + 1), grown))
            return false;
        auto* rep = new (std::nothrow) QVLocalClipboardRep(type, data);
        if (rep == nullptr) {
            QVMemoryDeallocate(grown);
            return false;
        }
        auto** reps = static_cast<QVLocalClipboardRep**>(grown);
        for (uint32_t i = 0; i < count_; ++i)
            reps[i] = reps_[i];
        reps[count_] = rep;
        QVMemoryDeallocate(reps_);
        reps_ = reps;
        count_ += 1;
    }
    // Runs after the entry is in the array: when a derived class fails to store its copy, the call
    // returns false but the entry remains.
    return StoreRepresentation(type, data);
}

// A companion already present is left alone and counts as success, so a locale or drop effect the
// caller set earlier is not overwritten by the default.
bool QVLocalClipboardItem::AddCompanion(const char* type, QVDataRef data) {
    for (uint32_t i = 0; i < count_; ++i)
        if (IsType(reps_[i]->GetType(), type)) return true;
    QVAutoStringRef name;
    return QVStringCreateWithCString(type, name.Out()) && SetRepresentation(name, data);
}

// Stores the representation first and then its companion. A false return can therefore mean that
// the main data is in the item and just the companion is missing.
bool QVLocalClipboardItem::AddRepresentation(QVStringRef type, QVDataRef data) {
    if (!SetRepresentation(type, data)) return false;
    QVAutoDataRef companion;
    if (IsType(type, "CF_TEXT"))
        return Data32(kEnglishUnitedStates, companion) && AddCompanion("CF_LOCALE", companion);
    if (IsType(type, "CF_HDROP"))
        return Data32(kDropEffectCopy, companion) &&
               AddCompanion("Preferred DropEffect", companion);
    if (IsType(type, "PNG") || IsType(type, "GIF") || IsType(type, "JFIF")) {
        // The image stays when its bitmap cannot be made; the add still fails.
        QVAutoStringRef name;
        QVClipboardImageConverter* images = gQVClipboardConverters.images;
        if (images == nullptr) QVClipboardConverterMissing();
        // Goes through SetRepresentation and not AddCompanion, so a bitmap already in the item is
        // replaced and keeps matching the image added last.
        return images != nullptr && images->MakeDIB(data, companion.Out()) &&
               QVStringCreateWithCString("CF_DIBV5", name.Out()) &&
               SetRepresentation(name, companion);
    }
    return true;
}

// ---- The clipboard ---------------------------------------------------------------------------

QVLocalClipboard::~QVLocalClipboard() {
    if (item_ != nullptr) item_->Release();
}

// The caller receives a reference of its own and must release it; index 0 is the one position that
// can hold an item.
QVPlatformClipboardItem* QVLocalClipboard::GetItem(uint32_t index) {
    if (index != 0 || item_ == nullptr) return nullptr;
    item_->Retain();
    return item_;
}

// Marks the clipboard changed even when it was already empty, which DropItem does not do.
void QVLocalClipboard::Reset() {
    changed_ = true;
    foreign_ = false;
    if (item_ != nullptr) item_->Release();
    item_ = nullptr;
}

QVPlatformClipboardItem* QVLocalClipboard::MakeItem() {
    return new (std::nothrow) QVLocalClipboardItem(this);
}

// Refuses while an item is held, so Reset or DropItem has to come first. The changed flag is left
// alone until data is added or the item is attached.
QVPlatformClipboardItem* QVLocalClipboard::NewItem() {
    if (item_ != nullptr) return nullptr;
    item_ = MakeItem();
    if (item_ == nullptr) return nullptr;
    foreign_ = false;
    // One reference stays with item_ and this second one goes to the caller, so the clipboard can
    // drop the item while the caller still uses it.
    item_->Retain();
    return item_;
}

// The item is already held since NewItem, so attaching just checks that it is the current one and
// raises the changed flag. An item from before a Reset is refused.
bool QVLocalClipboard::AttachItem(QVPlatformClipboardItem* item) {
    if (item == nullptr || item != item_) return false;
    changed_ = true;
    return true;
}

void QVLocalClipboard::DropItem() {
    if (item_ != nullptr) item_->Release();
    item_ = nullptr;
    foreign_ = false;
}

void QVLocalClipboard::SetForeignItem(QVPlatformClipboardItem* item) {
    if (item_ != nullptr) item_->Release();
    item_ = item;
    foreign_ = true;
}

// Gives null for a type number that has no name, so callers must check before using it.
QVStringRef QVLocalClipboard::GetTypeName(uint32_t type) {
    const char* name = QVClipboardTypeString(type);
    return name != nullptr ? QVSTR(name) : nullptr;
}

bool QVLocalClipboard::PackFileList(QVStringRef list, QVDataRef& r_data) {
    return QVClipboardPackFileList(list, r_data);
}

bool QVLocalClipboard::UnpackFileList(QVDataRef data, QVStringRef& r_list) {
    return QVClipboardUnpackFileList(data, r_list);
}

bool QVLocalClipboard::PackHTML(QVDataRef data, QVDataRef& r_data) {
    return QVClipboardPackHTML(data, r_data);
}

bool QVLocalClipboard::UnpackHTML(QVDataRef data, QVDataRef& r_data) {
    return QVClipboardUnpackHTML(data, r_data);
}

bool QVLocalClipboard::PackBMP(QVDataRef data, QVDataRef& r_data) {
    return QVClipboardPackBMP(data, r_data);
}

bool QVLocalClipboard::UnpackBMP(QVDataRef data, QVDataRef& r_data) {
    return QVClipboardUnpackBMP(data, r_data);
}

extern "C" {

QVPlatformClipboard* QVLocalClipboardCreate(void) {
    // Gives null when memory runs out instead of throwing through the C interface.
    return new (std::nothrow) QVLocalClipboard;
}

}  // extern "C"
