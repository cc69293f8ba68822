// The keys of the clipboard and the drag board. The boards here hold objects, styled text and
// images, so the keys follow from those; the raw view has no platform items to list.
#include "engine/exec/transfer_data.h"

#include <string>

#include "engine/platform/clipboard.h"
#include "engine/script/exec_context.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "foundation/string.h"

namespace {

constexpr uint32_t kExecErrorRawNotLocked = 876;

// The transfer data by the odd form of the key tests.
enum : uint32_t {
    kDragData = 9,
    kClipboardData = 11,
    kRawClipboardData = 13,
    kRawDragData = 15,
    kFullClipboardData = 17,
    kFullDragData = 19,
};

// The legacy format numbers.
enum : uint32_t {
    kFormatNone = 0,
    kFormatText = 1,
    kFormatHtmlText = 6,
    kFormatImage = 7,
    kFormatFiles = 8,
    kFormatObjects = 10,
};

enum Content { kText, kStyled, kImage, kPng, kGif, kJpeg, kBmp, kObjects, kNever };

// The keys of the full view in the order they are listed, each with the content it needs.
const struct {
    const char* key;
    Content content;
} kFullKeys[] = {
    {"text", kText},
    {"rtftext", kStyled},
    {"htmltext", kStyled},
    {"styles", kStyled},
    {"styledtext", kStyled},
    {"image", kImage},
    {"png", kPng},
    {"gif", kGif},
    {"jpeg", kJpeg},
    {"windows bitmap", kBmp},
    {"windows metafile", kNever},
    {"windows enhanced metafile", kNever},
    {"rtf", kNever},
    {"html", kNever},
    {"objects", kObjects},
    {"files", kNever},
    {"private", kNever},
};

// The keys the legacy view lists for each principal format.
const char* LegacyKeys(uint32_t format) {
    switch (format) {
        case kFormatText:
            return "text\nunicode\nstyles\nrtf\nhtml";
        case kFormatImage:
            return "image";
        case kFormatFiles:
            return "files\ntext";
        case kFormatObjects:
            return "objects";
        default:
            return "";
    }
}

bool Has(const QVClipboard& board, QVClipboardFormat format) {
    QVAutoDataRef data;
    return board.Fetch(format, data.Out());
}

bool HoldsContent(const QVClipboard& board, Content content) {
    switch (content) {
        case kText:
        case kStyled:
            // Styled text is the text these boards hold; it reads as plain text too.
            return Has(board, kQVClipboardStyledText);
        case kImage:
            return board.HasImage();
        case kPng:
            return Has(board, kQVClipboardImagePNG);
        case kGif:
            return Has(board, kQVClipboardImageGIF);
        case kJpeg:
            return Has(board, kQVClipboardImageJPEG);
        case kBmp:
            return Has(board, kQVClipboardImageBMP);
        case kObjects:
            return Has(board, kQVClipboardObjects);
        case kNever:
            break;
    }
    return false;
}

// Objects first, then text, then an image (these boards keep no file lists or private data).
uint32_t PrincipalFormat(const QVClipboard& board) {
    if (HoldsContent(board, kObjects)) return kFormatObjects;
    if (HoldsContent(board, kText)) return kFormatText;
    if (HoldsContent(board, kImage)) return kFormatImage;
    return kFormatNone;
}

// The legacy format of a key ("rtf" and "html" are the converted forms), 0 for other keys.
uint32_t LegacyFormatOfKey(QVNameRef key) {
    static const char* const kKeys[] = {"text",     "unicode", "styles", "styledtext", "rtftext",
                                        "htmltext", "image",   "files",  "private",    "objects"};
    QVStringRef text = QVNameGetString(key);
    for (uint32_t i = 0; i < sizeof kKeys / sizeof kKeys[0]; ++i)
        if (QVStringIsEqualToCString(text, kKeys[i], kQVStringCompareCaseless)) return i + 1;
    if (QVStringIsEqualToCString(text, "rtf", kQVStringCompareCaseless)) return 5;
    if (QVStringIsEqualToCString(text, "html", kQVStringCompareCaseless)) return kFormatHtmlText;
    return kFormatNone;
}

bool IsDrag(uint32_t data) {
    return data == kDragData || data == kRawDragData || data == kFullDragData;
}

// Locks the board for a query; false with the result set when it cannot be locked.
QVClipboard* LockForQuery(QVExecContext& context, uint32_t data) {
    QVClipboard* board = IsDrag(data) ? gQVDragBoard : gQVClipboard;
    if (board != nullptr && board->Lock()) return board;
    context.SetTheResultToStaticCString("unable to query clipboard");
    return nullptr;
}

// The raw view needs a lock the script took.
bool RawAllowed(QVExecContext& context, uint32_t data) {
    QVClipboard* board = IsDrag(data) ? gQVDragBoard : gQVClipboard;
    if (board != nullptr && board->GetLockDepth() != 0) return true;
    context.Throw(kExecErrorRawNotLocked);
    return false;
}

bool IsRaw(uint32_t data) {
    return data == kRawClipboardData || data == kRawDragData;
}

bool IsFull(uint32_t data) {
    return data == kFullClipboardData || data == kFullDragData;
}

}  // namespace

extern "C" {

bool QVEvalClipboard(QVExecContext& context, QVNameRef& r_value) {
    QVClipboard* board = gQVClipboard;
    if (board == nullptr || !board->Lock()) {
        context.SetTheResultToStaticCString("unable to access clipboard");
        r_value = QVValueRetain(kQVEmptyName);
        return true;
    }
    const char* key;
    switch (PrincipalFormat(*board)) {
        case kFormatObjects:
            key = "objects";
            break;
        case kFormatText:
            key = "text";
            break;
        case kFormatImage:
            key = "image";
            break;
        default:
            key = "empty";
            break;
    }
    board->Unlock();
    return QVNameCreateWithNativeChars(key, std::char_traits<char>::length(key), r_value);
}

bool QVExecTransferDataKeys(QVExecContext& context, uint32_t data, QVStringRef& r_keys) {
    std::string keys;
    if (IsRaw(data)) {
        if (!RawAllowed(context, data)) return false;
    } else if (QVClipboard* board = LockForQuery(context, data)) {
        if (IsFull(data)) {
            for (const auto& row : kFullKeys)
                if (HoldsContent(*board, row.content))
                    keys += (keys.empty() ? "" : "\n") + std::string(row.key);
        } else {
            keys = LegacyKeys(PrincipalFormat(*board));
        }
        board->Unlock();
    }
    return QVStringCreateWithNativeChars(keys.data(), keys.size(), r_keys);
}

bool QVExecTransferDataHasKey(QVExecContext& context, uint32_t data, QVNameRef key,
                              bool& r_answer) {
    r_answer = false;
    if (IsRaw(data)) return RawAllowed(context, data);
    QVClipboard* board = LockForQuery(context, data);
    if (board == nullptr) return true;
    if (IsFull(data)) {
        // "unicode" is never a full key; every other key is among them when it is listed.
        QVStringRef text = QVNameGetString(key);
        for (const auto& row : kFullKeys)
            if (QVStringIsEqualToCString(text, row.key, kQVStringCompareCaseless))
                r_answer = HoldsContent(*board, row.content);
    } else {
        uint32_t wanted = LegacyFormatOfKey(key);
        uint32_t principal = PrincipalFormat(*board);
        if (wanted != kFormatNone && principal != kFormatNone)
            r_answer = wanted == principal ||
                       (principal == kFormatFiles && wanted == kFormatText) ||
                       (principal == kFormatText && wanted >= 2 && wanted <= kFormatHtmlText);
    }
    board->Unlock();
    return true;
}

}  // extern "C"
