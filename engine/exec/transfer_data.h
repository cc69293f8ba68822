// The script's views of the transfer data (the clipboard and the drag board): the legacy view
// reads one principal format with conversions and replaces the whole clipboard when written, the
// full view reads and adds every kind of content apart, and the raw view reads and writes the
// platform's type strings and bytes, only while the clipboard is locked. Also the "clipboard"
// function, the keys of each view and the drag properties.
#pragma once

#include <cstdint>

#include "engine/platform/geometry.h"
#include "foundation/value.h"

class QVExecContext;
struct QVExecEnumDescriptor;

// The format numbers behind the keys.
enum : uint32_t {
    kQVClipboardFormatNone = 0,
    kQVClipboardFormatText = 1,
    kQVClipboardFormatUnicode = 2,
    kQVClipboardFormatStyles = 3,
    kQVClipboardFormatStyledText = 4,
    kQVClipboardFormatRTFText = 5,
    kQVClipboardFormatHTMLText = 6,
    kQVClipboardFormatImage = 7,
    kQVClipboardFormatFiles = 8,
    kQVClipboardFormatPrivate = 9,
    kQVClipboardFormatObjects = 10,
    kQVClipboardFormatRTF = 11,
    kQVClipboardFormatHTML = 12,
    kQVClipboardFormatPNG = 13,
    kQVClipboardFormatGIF = 14,
    kQVClipboardFormatJPEG = 15,
    kQVClipboardFormatWindowsBitmap = 16,
    kQVClipboardFormatWindowsMetafile = 17,
    kQVClipboardFormatWindowsEnhancedMetafile = 18,
};

// Execution errors of the full and raw views.
enum : uint32_t {
    kQVExecErrorClipboardData = 874,
    kQVExecErrorClipboardNoItem = 875,
    kQVExecErrorClipboardNotLocked = 876,
    kQVExecErrorClipboardForeign = 878,
};

extern "C" {

// The format of a key (caseless), 0 for any other; legacy "rtf" and "html" are the converted
// forms 5 and 6, otherwise 11 and 12.
uint32_t QVClipboardKeyToFormat(QVNameRef key, bool legacy);
// The key of a format, lent; the empty name for any other number.
QVNameRef QVClipboardFormatToKey(uint32_t format, bool legacy);

// The key of the principal format ("text", "image", "files", "private", "objects"), or
// "empty" when the clipboard holds nothing; the empty name and the result "unable to access
// clipboard" when it cannot be locked.
[[nodiscard]] bool QVEvalClipboard(QVExecContext& context, QVNameRef& r_value);

// The keys of the data named by the odd form of the key tests (9 drag data, 11 clipboard data,
// 13 raw clipboard, 15 raw drag, 17 full clipboard, 19 full drag), one a line.
[[nodiscard]] bool QVExecTransferDataKeys(QVExecContext& context, uint32_t data,
                                          QVStringRef& r_keys);
// Whether the key is among them.
[[nodiscard]] bool QVExecTransferDataHasKey(QVExecContext& context, uint32_t data, QVNameRef key,
                                            bool& r_answer);

// The accessors of the global property rows. The data rows take the key (a QVNameRef) or none
// as their target; the drag ones work on the drag board.
void QVGetLegacyClipboardData(QVExecContext& context, void* key, QVValueRef& r_value);
void QVSetLegacyClipboardData(QVExecContext& context, void* key, QVValueRef value);
void QVGetLegacyDragData(QVExecContext& context, void* key, QVValueRef& r_value);
void QVSetLegacyDragData(QVExecContext& context, void* key, QVValueRef value);
void QVGetFullClipboardData(QVExecContext& context, void* key, QVValueRef& r_value);
void QVSetFullClipboardData(QVExecContext& context, void* key, QVValueRef value);
void QVGetFullDragData(QVExecContext& context, void* key, QVValueRef& r_value);
void QVSetFullDragData(QVExecContext& context, void* key, QVValueRef value);
void QVGetRawClipboardData(QVExecContext& context, void* key, QVValueRef& r_value);
void QVSetRawClipboardData(QVExecContext& context, void* key, QVValueRef value);
void QVGetRawDragData(QVExecContext& context, void* key, QVValueRef& r_value);
void QVSetRawDragData(QVExecContext& context, void* key, QVValueRef value);

void QVGetDragAction(QVExecContext& context, void*, uint32_t& r_value);
void QVSetDragAction(QVExecContext& context, void*, uint32_t value);
void QVGetAcceptDrop(QVExecContext& context, void*, bool& r_value);
void QVSetAcceptDrop(QVExecContext& context, void*, bool value);
void QVGetAllowableDragActions(QVExecContext& context, void*, uint32_t& r_value);
void QVSetAllowableDragActions(QVExecContext& context, void*, uint32_t value);
void QVGetDragImage(QVExecContext& context, void*, uint32_t& r_value);
void QVSetDragImage(QVExecContext& context, void*, uint32_t value);
void QVGetDragImageOffset(QVExecContext& context, void*, QVPoint*& x_value);
void QVSetDragImageOffset(QVExecContext& context, void*, QVPoint* value);

// "Pasteboard.DragAction" (none 0, move 1, copy 2, link 4) and the set
// "Pasteboard.AllowableDragActions" (move bit 0, copy bit 1, link bit 2).
extern const QVExecEnumDescriptor kQVDragActionDescriptor;
extern const QVExecEnumDescriptor kQVAllowableDragActionsDescriptor;

}  // extern "C"
