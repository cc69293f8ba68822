// The engine's OLE data object and the enumerator of its formats.
#include <cstring>
#include <new>

#include "engine/platform/windows/clipboard.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/string.h"

namespace {

// Walks the live list of the data object instead of a copy, so a type added during the walk is
// still reached. The reference taken here keeps that object alive for as long as the enumerator
// is. Since SetFormat replaces or appends and removes nothing, index_ cannot end up beyond the
// count.
class FormatEnumerator final : public IEnumFORMATETC {
public:
    FormatEnumerator(QVWinDataObject* object, uint32_t index) : object_(object), index_(index) {
        object_->AddRef();
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** r_object) override {
        if (r_object == nullptr) return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IEnumFORMATETC)) {
            AddRef();
            *r_object = static_cast<IEnumFORMATETC*>(this);
            return S_OK;
        }
        *r_object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override {
        references_ += 1;
        return 0;
    }
    ULONG STDMETHODCALLTYPE Release() override {
        // The destructor is private, so the last Release is the way an enumerator ends; it then
        // lets go of the data object.
        if (--references_ == 0) delete this;
        return 0;
    }

    HRESULT STDMETHODCALLTYPE Next(ULONG count, FORMATETC* r_formats, ULONG* r_fetched) override {
        uint32_t total = object_->GetCount();
        // COM lets the caller leave out the fetched count only when asking for a single format.
        if (r_formats == nullptr || (count >= 2 && r_fetched == nullptr) || index_ >= total)
            return S_FALSE;
        ULONG filled = 0;
        while (filled < count && index_ < total) {
            FORMATETC& format = r_formats[filled++];
            // Type strings become format ids only here. The remaining fields match what Lookup
            // accepts, content as one whole in global memory, so a format listed here can be
            // passed straight to GetData.
            format.cfFormat = CLIPFORMAT(QVWinClipboardFormatFromName(object_->GetType(index_++)));
            format.ptd = nullptr;
            format.dwAspect = DVASPECT_CONTENT;
            format.lindex = -1;
            format.tymed = TYMED_HGLOBAL;
        }
        if (r_fetched != nullptr) *r_fetched = filled;
        // S_FALSE tells of a short result: with three formats left and five asked for, three are
        // filled and the count says 3.
        return filled == count ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Skip(ULONG count) override {
        // Compares with what remains rather than adding to index_, which could overflow for a
        // large count. A step too far moves nothing: with 3 formats at index 2, Skip(2) stays at
        // 2.
        if (object_->GetCount() - index_ < count) return S_FALSE;
        index_ += count;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Reset() override {
        index_ = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Clone(IEnumFORMATETC** r_enum) override {
        if (r_enum == nullptr) return E_INVALIDARG;
        // The copy continues from the same position, with its own reference to the data object.
        auto* clone = new (std::nothrow) FormatEnumerator(object_, index_);
        *r_enum = clone;
        return clone != nullptr ? S_OK : E_OUTOFMEMORY;
    }

private:
    ~FormatEnumerator() { object_->Release(); }

    uint32_t references_ = 1;
    QVWinDataObject* object_;
    uint32_t index_;
};

// Text formats get a terminator the bytes do not carry.
uint32_t Terminator(CLIPFORMAT format) {
    if (format == CF_TEXT || format == CF_OEMTEXT) return 1;
    if (format == CF_UNICODETEXT) return 2;
    return 0;
}

}  // namespace

QVWinDataObject* QVWinDataObject::Create() {
    // The count starts at 1, so the caller already holds a reference and ends it with Release.
    return new (std::nothrow) QVWinDataObject;
}

QVWinDataObject::~QVWinDataObject() {
    // The two arrays run in parallel: entry i of each belongs together and holds one reference.
    for (uint32_t i = 0; i < count_; ++i) {
        QVValueRelease(types_[i]);
        QVValueRelease(data_[i]);
    }
    QVMemoryDeallocate(types_);
    QVMemoryDeallocate(data_);
}

bool QVWinDataObject::SetFormat(QVStringRef type, QVDataRef data) {
    if (type == nullptr || data == nullptr) return false;
    for (uint32_t i = 0; i < count_; ++i) {
        if (!QVStringIsEqualTo(types_[i], type, kQVStringCompareCaseless)) continue;
        QVDataRef old = data_[i];
        // The new bytes are retained before the old ones are released, because both may be the
        // same object and its last reference could otherwise go.
        data_[i] = QVValueRetain(data);
        QVValueRelease(old);
        return true;
    }
    void* types = nullptr;
    void* datas = nullptr;
    // Both arrays are obtained before anything is changed, so a failure leaves the object as it
    // was.
    if (!QVMemoryAllocate(sizeof(QVStringRef) * (size_t(count_) + 1), types) ||
        !QVMemoryAllocate(sizeof(QVDataRef) * (size_t(count_) + 1), datas)) {
        QVMemoryDeallocate(types);
        return false;
    }
    if (count_ != 0) {
        // Copying the pointers moves their references to the new arrays; the old blocks are then
        // freed without releasing the values.
        std::memcpy(types, types_, sizeof(QVStringRef) * count_);
        std::memcpy(datas, data_, sizeof(QVDataRef) * count_);
    }
    QVMemoryDeallocate(types_);
    QVMemoryDeallocate(data_);
    types_ = static_cast<QVStringRef*>(types);
    data_ = static_cast<QVDataRef*>(datas);
    types_[count_] = QVValueRetain(type);
    data_[count_] = QVValueRetain(data);
    count_ += 1;
    return true;
}

// Shared by GetData and QueryGetData, so that what one promises the other delivers. The data comes
// back without a new reference and is valid only while its entry stays unchanged.
HRESULT QVWinDataObject::Lookup(const FORMATETC* format, QVDataRef& r_data) {
    if (format == nullptr) return E_INVALIDARG;
    // tymed is a set of bits: a request for global memory or a stream (1 | 4) passes, a stream
    // alone (4) does not.
    if ((format->tymed & TYMED_HGLOBAL) == 0) return DV_E_TYMED;
    if (format->lindex != -1) return DV_E_LINDEX;
    QVAutoStringRef name;
    // The id is turned into its type string and compared without case, the way SetFormat tells
    // types apart.
    if (!QVWinClipboardFormatName(format->cfFormat, name.Out())) return DV_E_FORMATETC;
    for (uint32_t i = 0; i < count_; ++i) {
        if (!QVStringIsEqualTo(types_[i], name, kQVStringCompareCaseless)) continue;
        if (data_[i] == nullptr) return DV_E_FORMATETC;
        r_data = data_[i];
        return S_OK;
    }
    return DV_E_FORMATETC;
}

HRESULT QVWinDataObject::QueryInterface(REFIID iid, void** r_object) {
    if (r_object == nullptr) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDataObject)) {
        // The reference is added before the pointer goes out, since the caller will release it.
        AddRef();
        *r_object = static_cast<IDataObject*>(this);
        return S_OK;
    }
    *r_object = nullptr;
    return E_NOINTERFACE;
}

ULONG QVWinDataObject::AddRef() {
    references_ += 1;
    return 0;
}

ULONG QVWinDataObject::Release() {
    if (--references_ == 0) delete this;
    return 0;
}

// Here the delayed rendering happens: the bytes are copied into a new block for each request, so a
// receiver may change or free its copy without touching the stored data.
HRESULT QVWinDataObject::GetData(FORMATETC* format, STGMEDIUM* r_medium) {
    QVDataRef data = nullptr;
    HRESULT found = Lookup(format, data);
    if (found != S_OK) return found;
    if (r_medium == nullptr) return E_INVALIDARG;
    uint32_t length = QVDataGetLength(data);
    uint32_t extra = Terminator(format->cfFormat);
    // The zeroed block supplies the terminator, as the copy covers only the data itself: "abc" as
    // CF_TEXT takes 3 + 1 bytes and ends in 0. Movable memory is what the clipboard requires.
    UINT flags = GMEM_MOVEABLE | (extra != 0 ? GMEM_ZEROINIT : 0);
    HGLOBAL block = GlobalAlloc(flags, SIZE_T(length) + extra);
    void* bytes = block != nullptr ? GlobalLock(block) : nullptr;
    if (bytes == nullptr) {
        if (block != nullptr) GlobalFree(block);
        return E_OUTOFMEMORY;
    }
    if (length != 0) std::memcpy(bytes, QVDataGetBytePtr(data), length);
    GlobalUnlock(block);
    r_medium->tymed = TYMED_HGLOBAL;
    r_medium->hGlobal = block;
    // Null hands the block to the receiver, whose ReleaseStgMedium then frees it.
    r_medium->pUnkForRelease = nullptr;
    return S_OK;
}

HRESULT QVWinDataObject::GetDataHere(FORMATETC*, STGMEDIUM*) {
    // Filling a medium supplied by the caller is refused; the bytes go out through GetData.
    return DV_E_TYMED;
}

HRESULT QVWinDataObject::QueryGetData(FORMATETC* format) {
    QVDataRef data = nullptr;
    return Lookup(format, data);
}

HRESULT QVWinDataObject::GetCanonicalFormatEtc(FORMATETC* format, FORMATETC* r_format) {
    if (format == nullptr || r_format == nullptr) return E_INVALIDARG;
    *r_format = *format;
    // The bytes do not depend on a target device, and clearing the pointer keeps the copy from
    // sharing memory with the caller's structure. The result code says that the format is
    // otherwise the same.
    r_format->ptd = nullptr;
    return DATA_S_SAMEFORMATETC;
}

HRESULT QVWinDataObject::SetData(FORMATETC*, STGMEDIUM*, BOOL) {
    // Other programs cannot store into the object; its representations come in through SetFormat.
    return E_NOTIMPL;
}

HRESULT QVWinDataObject::EnumFormatEtc(DWORD direction, IEnumFORMATETC** r_enum) {
    if (r_enum == nullptr) return E_INVALIDARG;
    *r_enum = nullptr;
    // Only formats that can be read are listed, in keeping with SetData taking none.
    if (direction != DATADIR_GET) return E_NOTIMPL;
    auto* enumerator = new (std::nothrow) FormatEnumerator(this, 0);
    if (enumerator == nullptr) return E_OUTOFMEMORY;
    *r_enum = enumerator;
    return S_OK;
}

HRESULT QVWinDataObject::DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) {
    // Change notices are not offered, so there are no connections to end or list below either.
    return OLE_E_ADVISENOTSUPPORTED;
}

HRESULT QVWinDataObject::DUnadvise(DWORD) {
    return OLE_E_ADVISENOTSUPPORTED;
}

HRESULT QVWinDataObject::EnumDAdvise(IEnumSTATDATA** r_enum) {
    // The output is cleared even though the call fails, so the caller does not see a stale
    // pointer.
    if (r_enum != nullptr) *r_enum = nullptr;
    return OLE_E_ADVISENOTSUPPORTED;
}
