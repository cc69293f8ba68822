// The clipboards of Windows: the engine's data goes to OLE as a data object that renders each
// representation into global memory when asked (delayed rendering); data from elsewhere comes
// back as the system's data object, whose formats are read when first wanted.
#pragma once

#include <windows.h>

#include <ole2.h>

#include <cstdint>

#include "engine/platform/local_clipboard.h"

// Type strings and clipboard format ids: the standard formats by their CF_ names, the others by
// their registered names; a registered id of the table is kept once it is known.
UINT QVWinClipboardFormatFromName(QVStringRef type);
// A new type string for a format id (its name, else its decimal id); none for 0.
[[nodiscard]] bool QVWinClipboardFormatName(UINT id, QVStringRef& r_name);

// The engine's OLE data object: its representations by type string, each with its bytes.
class QVWinDataObject final : public IDataObject {
public:
    // One reference; null when memory runs out.
    static QVWinDataObject* Create();

    // Replaces the bytes of the type (caselessly) or appends it.
    [[nodiscard]] bool SetFormat(QVStringRef type, QVDataRef data);
    uint32_t GetCount() const { return count_; }
    QVStringRef GetType(uint32_t index) const { return types_[index]; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** r_object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* r_medium) override;
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC* format, STGMEDIUM* x_medium) override;
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override;
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC* format,
                                                    FORMATETC* r_format) override;
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC* format, STGMEDIUM* medium, BOOL release) override;
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD direction, IEnumFORMATETC** r_enum) override;
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC* format, DWORD flags, IAdviseSink* sink,
                                      DWORD* r_connection) override;
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD connection) override;
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA** r_enum) override;

private:
    QVWinDataObject() = default;
    ~QVWinDataObject();
    // The bytes asked for, or the reason why there are none.
    HRESULT Lookup(const FORMATETC* format, QVDataRef& r_data);

    uint32_t references_ = 1;
    QVStringRef* types_ = nullptr;
    QVDataRef* data_ = nullptr;
    uint32_t count_ = 0;
};

// The Windows form of the in-process clipboards (the selection clipboard and the drag board):
// its items keep a data object in step for OLE drag and drop.
class QVWinPlatformClipboard : public QVLocalClipboard {
public:
    // The drop target hands over the data object of a drag: nothing changes for the one already
    // held, nor for none while the clipboard holds its own data; otherwise what it held goes and
    // the data object, if any, becomes a foreign item.
    [[nodiscard]] bool AdoptDataObject(IDataObject* object);
    // The data object of the engine's own item 0, made when missing; none otherwise (lent).
    IDataObject* GetOwnDataObject();

protected:
    QVPlatformClipboardItem* MakeItem() override;
    // The data object of the item: its own one or the system's; none for an item without.
    static IDataObject* DataObjectOf(QVPlatformClipboardItem* item, bool foreign);
    void TakeForeignDataObject(IDataObject* object);
};

// The system clipboard over the OLE clipboard.
class QVWinSystemClipboard final : public QVWinPlatformClipboard {
public:
    [[nodiscard]] bool HoldsOwnData() override;
    QVPlatformClipboardItem* NewItem() override;
    [[nodiscard]] bool Publish() override;
    [[nodiscard]] bool Refresh() override;
    [[nodiscard]] bool Persist() override;
};
