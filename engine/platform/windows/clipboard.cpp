// The system clipboard over the OLE clipboard, and the Windows form of the in-process ones.
#include "engine/platform/windows/clipboard.h"

#include <cstring>
#include <new>

#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/string.h"

namespace {

// An item the engine made: its data object follows every representation added.
class OwnItem final : public QVLocalClipboardItem {
public:
    explicit OwnItem(QVLocalClipboard* owner) : QVLocalClipboardItem(owner) {}

    // Made on first use and lent without a new reference; the item keeps its own until it is
    // destroyed. Null when memory runs out, and the next call tries again.
    QVWinDataObject* GetDataObject() {
        if (object_ == nullptr) object_ = QVWinDataObject::Create();
        return object_;
    }

protected:
    ~OwnItem() override {
        if (object_ != nullptr) object_->Release();
    }
    // Mirrors the representation into the data object, so OLE readers see the same types and bytes
    // as the engine does.
    bool StoreRepresentation(QVStringRef type, QVDataRef data) override {
        QVWinDataObject* object = GetDataObject();
        return object != nullptr && object->SetFormat(type, data);
    }

private:
    QVWinDataObject* object_ = nullptr;
};

// The bytes of a block in global memory or a stream; false for any other medium.
bool ReadMedium(const STGMEDIUM& medium, QVDataRef& r_data) {
    if (medium.tymed == TYMED_HGLOBAL) {
        SIZE_T size = GlobalSize(medium.hGlobal);
        // Data lengths are 32-bit here, so a larger block is refused instead of being cut by the
        // cast below.
        if (size > UINT32_MAX) return false;
        void* bytes = GlobalLock(medium.hGlobal);
        // An empty block may have no address to lock; only a block with a size must yield a
        // pointer.
        if (bytes == nullptr && size != 0) return false;
        bool made = QVDataCreateWithBytes(bytes, uint32_t(size), r_data);
        GlobalUnlock(medium.hGlobal);
        return made;
    }
    if (medium.tymed != TYMED_ISTREAM || medium.pstm == nullptr) return false;
    IStream* stream = medium.pstm;
    LARGE_INTEGER start = {};
    STATSTG stat = {};
    // The position is moved to the start because whoever wrote the stream may have left it at the
    // end. STATFLAG_NONAME spares a name string that would have to be freed.
    if (FAILED(stream->Seek(start, STREAM_SEEK_SET, nullptr)) ||
        FAILED(stream->Stat(&stat, STATFLAG_NONAME)) || stat.cbSize.QuadPart > UINT32_MAX)
        return false;
    uint32_t size = uint32_t(stat.cbSize.QuadPart);
    void* buffer = nullptr;
    // An empty stream still asks for one byte, so that there is a buffer to hand over.
    if (!QVMemoryAllocate(size != 0 ? size : 1, buffer)) return false;
    uint32_t read = 0;
    while (read < size) {
        ULONG got = 0;
        HRESULT result = stream->Read(static_cast<uint8_t*>(buffer) + read, size - read, &got);
        read += got;
        if (result != S_FALSE) break;
        if (got == 0) break;
    }
    // On success the new data takes over the buffer; on either failure it is still ours and is
    // freed here.
    if (read != size || !QVDataCreateWithBytesAndRelease(buffer, size, r_data)) {
        QVMemoryDeallocate(buffer);
        return false;
    }
    return true;
}

// Text ends at its terminator: blocks from elsewhere are often larger than their text.
uint32_t TextLength(CLIPFORMAT format, const uint8_t* bytes, uint32_t length) {
    if (format == CF_TEXT || format == CF_OEMTEXT) {
        const void* nul = std::memchr(bytes, 0, length);
        return nul != nullptr ? uint32_t(static_cast<const uint8_t*>(nul) - bytes) : length;
    }
    // Steps by whole UTF-16 units, so two zero bytes that belong to neighbouring characters do not
    // count as a terminator. The bytes 41 00 42 00 00 00 give a length of 4.
    if (format == CF_UNICODETEXT) {
        for (uint32_t at = 0; at + 1 < length; at += 2)
            if (bytes[at] == 0 && bytes[at + 1] == 0) return at;
    }
    return length;
}

// A representation of data from elsewhere, fetched once when first wanted.
class ForeignRep final : public QVPlatformClipboardRep {
public:
    ForeignRep(IDataObject* object, const FORMATETC& format) : object_(object), format_(format) {}
    ~ForeignRep() override {
        if (data_ != nullptr) QVValueRelease(data_);
    }

    bool CopyTypeString(QVStringRef& r_type) override {
        return QVWinClipboardFormatName(format_.cfFormat, r_type);
    }
    bool CopyData(QVDataRef& r_data) override {
        if (!fetched_) {
            // Set before the attempt, so a fetch that fails is not repeated and later calls report
            // no data.
            fetched_ = true;
            Fetch();
        }
        if (data_ == nullptr) return false;
        // The caller gets a reference of its own; the cached one is released with this object.
        r_data = QVValueRetain(data_);
        return true;
    }

private:
    void Fetch() {
        STGMEDIUM medium = {};
        if (object_ == nullptr || FAILED(object_->GetData(&format_, &medium))) return;
        QVAutoDataRef data;
        if (ReadMedium(medium, data.Out())) {
            uint32_t length = QVDataGetLength(data);
            uint32_t text = TextLength(format_.cfFormat, QVDataGetBytePtr(data), length);
            // Data without a terminator is kept as it is; otherwise a shorter copy is made, which
            // drops the terminator and whatever follows it.
            if (text == length)
                data_ = data.Take();
            else
                (void)QVDataCopyRange(data, QVRange{0, text}, data_);  // no memory: no data
        }
        // Runs whether or not the medium could be read, since after a successful GetData the
        // receiver has to release it.
        ReleaseStgMedium(&medium);
    }

    // Held without a reference: valid because the item deletes its representations before it
    // releases the object.
    IDataObject* object_;  // the item's
    FORMATETC format_;
    QVDataRef data_ = nullptr;
    bool fetched_ = false;
};

// An item over a data object from elsewhere (none for a drag without one); its formats are
// listed when first asked for.
class ForeignItem final : public QVPlatformClipboardItem {
public:
    ForeignItem(QVLocalClipboard* owner, IDataObject* object) : owner_(owner), object_(object) {
        if (object_ != nullptr) object_->AddRef();
    }

    IDataObject* GetDataObject() const { return object_; }

    uint32_t CountRepresentations() override {
        Load();
        return count_;
    }
    // An index past the end gives null. The representation stays the item's and is deleted with
    // it.
    QVPlatformClipboardRep* GetRepresentation(uint32_t index) override {
        Load();
        return index < count_ ? reps_[index] : nullptr;
    }
    // Data from elsewhere takes nothing of the engine's.
    bool AddRepresentation(QVStringRef, QVDataRef) override { return false; }

protected:
    ~ForeignItem() override {
        for (uint32_t i = 0; i < count_; ++i)
            delete reps_[i];
        QVMemoryDeallocate(reps_);
        if (object_ != nullptr) object_->Release();
    }

private:
    void Load() {
        if (loaded_ || object_ == nullptr) return;
        // Set before the listing begins, so formats are asked for at most once, even when that
        // fails.
        loaded_ = true;
        IEnumFORMATETC* formats = nullptr;
        if (FAILED(object_->EnumFormatEtc(DATADIR_GET, &formats)) || formats == nullptr) {
            // The clipboard lets go of this item; its readers still hold it.
            owner_->Reset();
            return;
        }
        FORMATETC format;
        while (formats->Next(1, &format, nullptr) == S_OK) {
            // Our copy keeps no target device.
            if (format.ptd != nullptr) {
                // The enumerator allocates the target device with the COM task allocator and
                // leaves it to the caller to free.
                CoTaskMemFree(format.ptd);
                format.ptd = nullptr;
            }
            void* grown = nullptr;
            // The list grows by one in a new array. The old one is freed only after the
            // representation exists and the pointers are copied, so running out of memory ends the
            // list early but leaves the earlier entries usable.
            if (!QVMemoryAllocate(sizeof(ForeignRep*) * (size_t(count_) + 1), grown)) break;
            auto* rep = new (std::nothrow) ForeignRep(object_, format);
            if (rep == nullptr) {
                QVMemoryDeallocate(grown);
                break;
            }
            auto** reps = static_cast<ForeignRep**>(grown);
            if (count_ != 0) std::memcpy(reps, reps_, sizeof(ForeignRep*) * count_);
            reps[count_] = rep;
            QVMemoryDeallocate(reps_);
            reps_ = reps;
            count_ += 1;
        }
        formats->Release();
    }

    // The clipboard this item was made for, kept without a reference and used only when listing
    // the formats fails.
    QVLocalClipboard* owner_;
    IDataObject* object_;
    ForeignRep** reps_ = nullptr;
    uint32_t count_ = 0;
    bool loaded_ = false;
};

}  // namespace

// ---- The in-process clipboards -------------------------------------------------------------

QVPlatformClipboardItem* QVWinPlatformClipboard::MakeItem() {
    return new (std::nothrow) OwnItem(this);
}

// The casts are unchecked: foreign must say truly which of the two item types this is. That is why
// callers pass HoldsForeignData() for the current item, or false for one just made by MakeItem.
IDataObject* QVWinPlatformClipboard::DataObjectOf(QVPlatformClipboardItem* item, bool foreign) {
    if (item == nullptr) return nullptr;
    return foreign ? static_cast<ForeignItem*>(item)->GetDataObject()
                   : static_cast<OwnItem*>(item)->GetDataObject();
}

IDataObject* QVWinPlatformClipboard::GetOwnDataObject() {
    if (HoldsForeignData()) return nullptr;
    return DataObjectOf(PeekItem(), false);
}

void QVWinPlatformClipboard::TakeForeignDataObject(IDataObject* object) {
    // The item adds its own reference to the object, so the caller keeps and releases the one it
    // came with. If the item cannot be made, the clipboard is left as it was.
    auto* item = new (std::nothrow) ForeignItem(this, object);
    if (item != nullptr) SetForeignItem(item);
}

bool QVWinPlatformClipboard::AdoptDataObject(IDataObject* object) {
    QVPlatformClipboardItem* item = PeekItem();
    // Catches the engine's own drag coming back to it: its item stays an own one, instead of being
    // wrapped as foreign data and read through OLE.
    if (item != nullptr && DataObjectOf(item, HoldsForeignData()) == object) return true;
    if (!HoldsForeignData() && object == nullptr) return true;
    Reset();
    // A drag without data leaves the clipboard empty rather than holding an item of nothing.
    if (object != nullptr) TakeForeignDataObject(object);
    return true;
}

// ---- The system clipboard ------------------------------------------------------------------

// Without OLE on the thread no other program reaches the clipboard through it: the engine's
// data then stays its own, within the process.
static bool OleReady() {
    APTTYPE type;
    APTTYPEQUALIFIER qualifier;
    // The apartment type itself is not used; the call merely fails on a thread where COM is not
    // initialised.
    return CoGetApartmentType(&type, &qualifier) == S_OK;
}

bool QVWinSystemClipboard::HoldsOwnData() {
    QVPlatformClipboardItem* item = PeekItem();
    if (item == nullptr) return true;
    IDataObject* object = DataObjectOf(item, HoldsForeignData());
    // After another program has taken the clipboard, our object is no longer the current one and
    // the answer becomes false, which makes Refresh drop the item. Without an object or without
    // OLE there is nothing to lose it to.
    return object == nullptr || !OleReady() || OleIsCurrentClipboard(object) == S_OK;
}

QVPlatformClipboardItem* QVWinSystemClipboard::NewItem() {
    QVPlatformClipboardItem* item = QVWinPlatformClipboard::NewItem();
    if (item != nullptr) {
        IDataObject* object = DataObjectOf(item, false);
        // Claims the clipboard while the item is still empty; otherwise HoldsOwnData would be
        // false and a Refresh before Publish would drop the new item. The result is not needed
        // here, because Publish sets the object again and reports failure.
        if (object != nullptr && OleReady()) OleSetClipboard(object);
    }
    return item;
}

// OLE offers the formats an object has when it is set, so the object is set again here, once
// representations have been added. With no item a null object is passed, which empties the
// clipboard.
bool QVWinSystemClipboard::Publish() {
    if (!IsChanged()) return true;
    QVPlatformClipboardItem* item = PeekItem();
    IDataObject* object = item != nullptr ? DataObjectOf(item, HoldsForeignData()) : nullptr;
    // Returning before ClearChanged leaves the change pending, so a later call tries again.
    if (OleReady() && OleSetClipboard(object) != S_OK) return false;
    ClearChanged();
    return true;
}

bool QVWinSystemClipboard::Refresh() {
    // Nothing is fetched while the engine still owns the clipboard or when OLE cannot be reached.
    // An empty clipboard is always asked for, since another program may have filled it.
    if (!OleReady() || (PeekItem() != nullptr && HoldsOwnData())) return true;
    DropItem();
    IDataObject* object = nullptr;
    if (FAILED(OleGetClipboard(&object)) || object == nullptr) return false;
    TakeForeignDataObject(object);
    // OleGetClipboard returned a reference and the item has added its own, so ours is given back.
    object->Release();
    // Null here means that the foreign item could not be allocated.
    return PeekItem() != nullptr;
}

bool QVWinSystemClipboard::Persist() {
    // Flushing renders the delayed formats into the clipboard, so they outlive the data object and
    // the process. Without OLE there is nothing to keep, which counts as success.
    return !OleReady() || OleFlushClipboard() == S_OK;
}

extern "C" {

QVPlatformClipboard* QVPlatformCreateSystemClipboard(void) {
    return new (std::nothrow) QVWinSystemClipboard;
}

QVPlatformClipboard* QVPlatformCreateLocalClipboard(void) {
    return new (std::nothrow) QVWinPlatformClipboard;
}

}  // extern "C"
