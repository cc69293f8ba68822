// Clipboard format ids by type string and back.
#include <cwchar>

#include "engine/platform/windows/clipboard.h"
#include "foundation/auto_ref.h"
#include "foundation/string.h"

namespace {

// Translates clipboard type strings into Windows format ids and back through one table that both
// directions share. A lookup by name returns the id of a matching row and, where that id is still
// 0, registers the name and keeps the result in the row. Names outside the table are registered on
// each call. The reverse lookup scans the same rows, so it finds ids filled in earlier, and
// otherwise asks the system for the name.
struct FormatRow {
    UINT id;  // 0 with a name: registered, filled in at first use
    const char* name;
};

// Rows 0-20 by content type; the rest name further standard formats.
FormatRow sFormats[35] = {
    {0, nullptr},
    {13, "CF_UNICODETEXT"},
    {0, nullptr},
    {0, nullptr},
    {1, "CF_TEXT"},
    {0, "Rich Text Format"},
    {0, "HTML Format"},
    {0, "PNG"},
    {0, "GIF"},
    {0, "JFIF"},
    {6, "CF_TIFF"},
    {3, "CF_METAFILEPICT"},
    {14, "CF_ENHMETAFILE"},
    {8, "CF_DIB"},
    {17, "CF_DIBV5"},
    {0, "com.holtmar.zorquine.objects/1"},
    {0, "com.holtmar.zorquine.text/styled/1"},
    {0, nullptr},
    {15, "CF_HDROP"},
    {0, nullptr},
    {0, nullptr},
    {2, "CF_BITMAP"},
    {5, "CF_DIF"},
    {130, "CF_DSPBITMAP"},
    {142, "CF_DSPENHMETAFILE"},
    {131, "CF_DSPMETAFILEPICT"},
    {129, "CF_DSPTEXT"},
    {16, "CF_LOCALE"},
    {7, "CF_OEMTEXT"},
    {128, "CF_OWNERDISPLAY"},
    {9, "CF_PALETTE"},
    {10, "CF_PENDATA"},
    {11, "CF_RIFF"},
    {4, "CF_SYLK"},
    {12, "CF_WAVE"},
};

UINT Register(QVStringRef type) {
    char16_t* owned = nullptr;
    const char16_t* units = QVStringGetCharPtr(type, owned);
    // Windows gives the same id for the same name, compared without case, so registering twice
    // does no harm.
    UINT id =
        units != nullptr ? RegisterClipboardFormatW(reinterpret_cast<const wchar_t*>(units)) : 0;
    QVMemoryDeallocate(owned);
    return id;
}

}  // namespace

UINT QVWinClipboardFormatFromName(QVStringRef type) {
    if (type == nullptr || QVStringIsEmpty(type)) return 0;
    for (FormatRow& row : sFormats) {
        // Nameless rows only hold their index and never match.
        if (row.name == nullptr ||
            !QVStringIsEqualToCString(type, row.name, kQVStringCompareCaseless))
            continue;
        // A failed registration is tried again next time.
        if (row.id == 0) row.id = Register(type);
        return row.id;
    }
    return Register(type);
}

bool QVWinClipboardFormatName(UINT id, QVStringRef& r_name) {
    // Id 0 must stop here, or it would match the first named row not yet registered.
    if (id == 0) return false;
    for (const FormatRow& row : sFormats)
        if (row.name != nullptr && row.id == id) return QVStringCreateWithCString(row.name, r_name);
    int capacity = 256;
    for (;;) {
        void* block = nullptr;
        if (!QVMemoryAllocate(sizeof(wchar_t) * size_t(capacity), block)) return false;
        auto* buffer = static_cast<wchar_t*>(block);
        int length = GetClipboardFormatNameW(id, buffer, capacity);
        // A name that fills the buffer may be cut short: 255 units in 256 lead to a second try
        // with 512. Doubling ends at 1 << 20.
        if (length >= capacity - 1 && capacity < (1 << 20)) {
            QVMemoryDeallocate(block);
            capacity *= 2;
            continue;
        }
        bool made;
        // A format without a registered name is given as its decimal number, such as "512".
        if (length <= 0)
            made = QVStringFormat(r_name, "%u", unsigned(id));
        else
            made = QVStringCreateWithChars(reinterpret_cast<const char16_t*>(buffer),
                                           size_t(length), r_name);
        QVMemoryDeallocate(block);
        return made;
    }
}
