// The script's views of the clipboard and the drag board, and the drag properties.
#include "engine/exec/transfer_data.h"

#include <iterator>

#include "engine/exec/engine_settings.h"
#include "engine/platform/clipboard.h"
#include "engine/script/exec_context.h"
#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/string_convert.h"

namespace {

// The transfer data by the odd form of the key tests.
enum : uint32_t {
    // The three tests IsDrag, IsRaw and IsFull split these values by board and by view. A value
    // that none of them accepts is treated as the clipboard's legacy view.
    kDragData = 9,
    kClipboardData = 11,
    kRawClipboardData = 13,
    kRawDragData = 15,
    kFullClipboardData = 17,
    kFullDragData = 19,
};

// The keys by format number, from 1; "rtf" and "html" name the converted forms in the legacy
// view and the representations in the full view.
const char* const kKeys[] = {"text",
                             "unicode",
                             "styles",
                             "styledtext",
                             "rtftext",
                             "htmltext",
                             "image",
                             "files",
                             "private",
                             "objects",
                             "rtf",
                             "html",
                             "png",
                             "gif",
                             "jpeg",
                             "windows bitmap",
                             "windows metafile",
                             "windows enhanced metafile"};
// Format n has its key at kKeys[n - 1], so the order of the keys must follow the format constants.
constexpr uint32_t kFormatCount = uint32_t(std::size(kKeys));

using Query = bool (QVClipboard::*)();

bool HasTextOrFiles(QVClipboard& board) {
    return board.HasTextOrCompatible() || board.HasFileList();
}

// Whether the full view lists a format's key.
bool HasFull(QVClipboard& board, uint32_t format) {
    // Indexed by format - 1 like the keys. A null entry is either answered before the table is
    // used or means that the key is never listed.
    static const Query kQueries[] = {
        nullptr,  // text: text, compatible or files
        nullptr,  // unicode: never
        &QVClipboard::HasStyledTextOrCompatible,
        &QVClipboard::HasStyledTextOrCompatible,
        &QVClipboard::HasStyledTextOrCompatible,
        &QVClipboard::HasStyledTextOrCompatible,
        &QVClipboard::HasImage,
        &QVClipboard::HasFileList,
        nullptr,  // private
        &QVClipboard::HasObjects,
        &QVClipboard::HasRTF,
        &QVClipboard::HasHTML,
        &QVClipboard::HasPNG,
        &QVClipboard::HasGIF,
        &QVClipboard::HasJPEG,
        &QVClipboard::HasBMP,
        &QVClipboard::HasWinMetafile,
        &QVClipboard::HasWinEnhMetafile,
    };
    static_assert(std::size(kQueries) == kFormatCount, "a query for every format");
    // Text and private data have no entry in the table, so they must be answered before the null
    // test below.
    if (format == kQVClipboardFormatText) return HasTextOrFiles(board);
    if (format == kQVClipboardFormatPrivate) return board.HasPrivateData();
    // The format 0 has to be refused before the subtraction, which would wrap.
    if (format == 0 || format > kFormatCount || kQueries[format - 1] == nullptr) return false;
    return (board.*kQueries[format - 1])();
}

// The full keys in the order they are listed.
const uint32_t kFullOrder[] = {
    kQVClipboardFormatText,
    kQVClipboardFormatRTFText,
    kQVClipboardFormatHTMLText,
    kQVClipboardFormatStyles,
    kQVClipboardFormatStyledText,
    kQVClipboardFormatImage,
    kQVClipboardFormatPNG,
    kQVClipboardFormatGIF,
    kQVClipboardFormatJPEG,
    kQVClipboardFormatWindowsBitmap,
    kQVClipboardFormatWindowsMetafile,
    kQVClipboardFormatWindowsEnhancedMetafile,
    kQVClipboardFormatRTF,
    kQVClipboardFormatHTML,
    kQVClipboardFormatObjects,
    kQVClipboardFormatFiles,
    kQVClipboardFormatPrivate,
};

// Chooses the board; the two tests after it choose the view.
bool IsDrag(uint32_t data) {
    return data == kDragData || data == kRawDragData || data == kFullDragData;
}

bool IsRaw(uint32_t data) {
    return data == kRawClipboardData || data == kRawDragData;
}

bool IsFull(uint32_t data) {
    return data == kFullClipboardData || data == kFullDragData;
}

// Either board may be null, which the callers have to test before they use it.
QVClipboard* Board(bool drag) {
    return drag ? gQVDragboard : gQVClipboard;
}

// Failed writes through the legacy view only set the error status, where the full and raw views
// throw.
void Fail(QVExecContext& context) {
    context.SetStatus(kQVExecStatusError);
}

// The legacy view answers empty data rather than no value when it has nothing to give. Only a
// failed allocation leaves the value null.
void GiveEmptyData(QVValueRef& r_value) {
    QVDataRef data = nullptr;
    r_value = QVDataCreateWithBytes(nullptr, 0, data) ? data : nullptr;
}

// The property functions receive their key as an untyped pointer; null means that the script gave
// no key.
QVNameRef KeyOf(void* target) {
    return static_cast<QVNameRef>(target);
}

// Hands the reference over to the caller, or leaves the holder to release it. The holder is taken
// by reference and read only in the body, so it is seen after the copy in the first argument has
// filled it. A copy that succeeds but gives null counts as a failure.
template <typename T>
bool Give(bool made, QVAutoRef<T>& x_value, QVValueRef& r_value) {
    if (!made || x_value.Get() == nullptr) return false;
    r_value = x_value.Take();
    return true;
}

// ---- The legacy view ---------------------------------------------------------------------------

void GetLegacy(QVExecContext& context, QVClipboard* board, QVNameRef key, QVValueRef& r_value) {
    // Reading through this view never throws. Every failure gives empty data and puts a message in
    // the result.
    r_value = nullptr;
    if (board == nullptr) {
        GiveEmptyData(r_value);
        context.SetTheResultToStaticCString("unable to query clipboard");
        return;
    }
    QVClipboardLock lock(board);
    if (!lock.Pulled()) {
        GiveEmptyData(r_value);
        context.SetTheResultToStaticCString("unable to query clipboard");
        return;
    }
    // No key means text. The true asks for the legacy meaning of the keys, in which "rtf" and
    // "html" name the converted text formats.
    uint32_t format =
        key != nullptr ? QVClipboardKeyToFormat(key, true) : uint32_t(kQVClipboardFormatText);
    if (!board->CopyLegacyData(format, r_value)) {
        GiveEmptyData(r_value);
        context.SetTheResultToStaticCString("format not available");
    }
}

// Adds the value in the format; false when it does not convert or cannot be added.
bool AddLegacy(QVExecContext& context, QVClipboard* board, uint32_t format, QVValueRef value) {
    QVAutoStringRef text;
    QVAutoDataRef data;
    switch (format) {
        case kQVClipboardFormatText:
            return context.ConvertToString(value, text.Out()) && board->AddText(text);
        // The value's bytes are decoded as UTF-16 and added as ordinary text; the board gets no
        // separate Unicode format.
        case kQVClipboardFormatUnicode:
            return context.ConvertToData(value, data.Out()) &&
                   QVStringDecode(data, kQVStringEncodingUTF16, false, text.Out()) &&
                   board->AddText(text);
        case kQVClipboardFormatStyles:
            return context.ConvertToData(value, data.Out()) && board->AddStyledText(data);
        case kQVClipboardFormatStyledText: {
            // Anything but an array counts as the empty array.
            QVAutoArrayRef array;
            if (QVValueGetTypeCode(value) == kQVValueTypeCodeArray)
                array.Reset(QVValueRetain(static_cast<QVArrayRef>(value)));
            else if (!QVArrayCreateMutable(array.Out()))
                return false;
            return board->AddStyledTextArray(array);
        }
        case kQVClipboardFormatRTFText:
            return context.ConvertToData(value, data.Out()) && board->AddRTFText(data);
        case kQVClipboardFormatHTMLText:
            return context.ConvertToString(value, text.Out()) && board->AddHTMLText(text);
        case kQVClipboardFormatImage:
            return context.ConvertToData(value, data.Out()) && board->AddImage(data);
        case kQVClipboardFormatFiles:
            return context.ConvertToString(value, text.Out()) && board->AddFileList(text);
        case kQVClipboardFormatPrivate:
            return context.ConvertToData(value, data.Out()) && board->AddPrivateData(data);
        case kQVClipboardFormatObjects:
            return context.ConvertToData(value, data.Out()) && board->AddObjects(data);
        default:
            // The remaining keys, such as "png", are accepted without adding anything, so setting
            // one leaves the clipboard empty and reports no error.
            return true;
    }
}

// Every write through this view replaces the whole clipboard, before it is known whether the
// value can be added.
void SetLegacy(QVExecContext& context, QVClipboard* board, QVNameRef key, QVValueRef value) {
    if (board == nullptr) return Fail(context);
    // The lock spans both the clearing and the adding, so the two belong to one change.
    QVClipboardLock lock(board);
    if (!lock.Pulled()) return Fail(context);
    (void)board->Clear();  // inside the lock: publishes nothing, cannot fail
    uint32_t format =
        key != nullptr ? QVClipboardKeyToFormat(key, true) : uint32_t(kQVClipboardFormatText);
    // An empty value or an unknown key stops after the clearing, so setting the clipboard to empty
    // is a way to clear it and not an error.
    if (format != kQVClipboardFormatNone && !QVExecValueRefIsEmpty(value) &&
        !AddLegacy(context, board, format, value))
        Fail(context);
}

// ---- The full view -----------------------------------------------------------------------------

bool ReadFull(QVClipboard* board, uint32_t format, QVValueRef& r_value) {
    // The copy lands in one of these holders, and Give takes it out on success. Otherwise the
    // holder releases what it has.
    QVAutoStringRef text;
    QVAutoDataRef data;
    switch (format) {
        case kQVClipboardFormatText:
            return Give(board->CopyAsText(text.Out()), text, r_value);
        case kQVClipboardFormatStyles:
            return Give(board->CopyAsStyledText(data.Out()), data, r_value);
        case kQVClipboardFormatStyledText: {
            QVAutoArrayRef array;
            return Give(board->CopyAsStyledTextArray(array.Out()), array, r_value);
        }
        case kQVClipboardFormatRTFText:
            return Give(board->CopyAsRTFText(data.Out()), data, r_value);
        case kQVClipboardFormatHTMLText:
            return Give(board->CopyAsHTMLText(text.Out()), text, r_value);
        case kQVClipboardFormatImage:
            return Give(board->CopyAsImage(data.Out()), data, r_value);
        case kQVClipboardFormatFiles:
            return Give(board->CopyAsFileList(text.Out()), text, r_value);
        case kQVClipboardFormatPrivate: {
            // Private data comes back as a general value, so it needs a holder for any type.
            QVAutoValueRef held;
            return Give(board->CopyPrivateData(held.Out()), held, r_value);
        }
        case kQVClipboardFormatObjects:
            return Give(board->CopyAsObjects(data.Out()), data, r_value);
        case kQVClipboardFormatRTF:
            return Give(board->CopyAsRTF(data.Out()), data, r_value);
        case kQVClipboardFormatHTML:
            return Give(board->CopyAsHTML(text.Out()), text, r_value);
        case kQVClipboardFormatPNG:
            return Give(board->CopyAsPNG(data.Out()), data, r_value);
        case kQVClipboardFormatGIF:
            return Give(board->CopyAsGIF(data.Out()), data, r_value);
        case kQVClipboardFormatJPEG:
            return Give(board->CopyAsJPEG(data.Out()), data, r_value);
        case kQVClipboardFormatWindowsBitmap:
            return Give(board->CopyAsBMP(data.Out()), data, r_value);
        case kQVClipboardFormatWindowsMetafile:
            return Give(board->CopyAsWinMetafile(data.Out()), data, r_value);
        case kQVClipboardFormatWindowsEnhancedMetafile:
            return Give(board->CopyAsWinEnhMetafile(data.Out()), data, r_value);
        default:
            // The "unicode" key ends here along with unknown keys, as the full view offers
            // neither.
            return false;
    }
}

void GetFull(QVExecContext& context, QVClipboard* board, QVNameRef key, QVValueRef& r_value) {
    r_value = nullptr;
    // Unlike the legacy view, a read here needs a key; there is no default format.
    if (key == nullptr || board == nullptr) return context.Throw(kQVExecErrorClipboardData);
    QVClipboardLock lock(board);
    // An unknown key and a format that the board does not hold end in the same error.
    if (!ReadFull(board, QVClipboardKeyToFormat(key, false), r_value))
        context.Throw(kQVExecErrorClipboardData);
}

// Adds one value in the exact format named. It is stricter than AddLegacy: "unicode" and unknown
// keys fail, and a styled text value that does not convert to an array is refused instead of
// becoming an empty one.
bool AddFull(QVExecContext& context, QVClipboard* board, uint32_t format, QVValueRef value) {
    QVAutoStringRef text;
    QVAutoDataRef data;
    // The conversions run only in the case that is chosen, so a value is never converted to a form
    // that its format does not use.
    auto as_data = [&] { return context.ConvertToData(value, data.Out()); };
    auto as_text = [&] { return context.ConvertToString(value, text.Out()); };
    switch (format) {
        case kQVClipboardFormatText:
            return as_text() && board->AddText(text);
        case kQVClipboardFormatStyles:
            return as_data() && board->AddStyledText(data);
        case kQVClipboardFormatStyledText: {
            QVAutoArrayRef array;
            return context.ConvertToArray(value, false, array.Out()) &&
                   board->AddStyledTextArray(array);
        }
        case kQVClipboardFormatRTFText:
            return as_data() && board->AddRTFText(data);
        case kQVClipboardFormatHTMLText:
            return as_text() && board->AddHTMLText(text);
        case kQVClipboardFormatImage:
            return as_data() && board->AddImage(data);
        case kQVClipboardFormatFiles:
            return as_text() && board->AddFileList(text);
        case kQVClipboardFormatPrivate:
            return as_data() && board->AddPrivateData(data);
        case kQVClipboardFormatObjects:
            return as_data() && board->AddObjects(data);
        case kQVClipboardFormatRTF:
            return as_data() && board->AddRTF(data);
        case kQVClipboardFormatHTML:
            return as_text() && board->AddHTML(text);
        case kQVClipboardFormatPNG:
            return as_data() && board->AddPNG(data);
        case kQVClipboardFormatGIF:
            return as_data() && board->AddGIF(data);
        case kQVClipboardFormatJPEG:
            return as_data() && board->AddJPEG(data);
        case kQVClipboardFormatWindowsBitmap:
            return as_data() && board->AddBMP(data);
        case kQVClipboardFormatWindowsMetafile:
            return as_data() && board->AddWinMetafile(data);
        case kQVClipboardFormatWindowsEnhancedMetafile:
            return as_data() && board->AddWinEnhMetafile(data);
        default:
            return false;
    }
}

// Unlike the legacy view, a write adds to what the clipboard holds.
void SetFullElement(QVExecContext& context, QVClipboard* board, QVNameRef key, QVValueRef value) {
    // The board must not be null; SetFull tests it for both of its paths. Elements of an array
    // arrive with SetWholeArray's lock already held, so locks on one board nest.
    QVClipboardLock lock(board);
    // Inside the lock: publishes nothing, cannot fail.
    if (board->GetPlatformClipboard()->HoldsForeignData()) (void)board->Clear();
    // A failed element throws, and that error is what stops the loop in SetWholeArray.
    if (!AddFull(context, board, QVClipboardKeyToFormat(key, false), value))
        context.Throw(kQVExecErrorClipboardData);
}

// Each element of an array in turn, up to the first error; the clipboard is emptied before
// and, after an error, again.
template <typename F>
void SetWholeArray(QVExecContext& context, QVClipboard* board, QVValueRef value, F set_element) {
    QVAutoArrayRef array;
    // Converted before the lock and the clearing, so a value that is not an array leaves the
    // clipboard as it was.
    if (!context.ConvertToArray(value, false, array.Out()))
        return context.Throw(kQVExecErrorClipboardData);
    QVClipboardLock lock(board);
    (void)board->Clear();  // inside the lock: publishes nothing, cannot fail
    // The iteration keeps its place here, and it has to start from 0.
    uintptr_t position = 0;
    QVNameRef element_key;
    QVValueRef element;
    // The error is tested before the next element is fetched, so nothing is added after a failure.
    while (!context.HasError() && QVArrayIterate(array, position, element_key, element))
        set_element(element_key, element);
    // The array goes in whole or not at all; the elements added before the error are dropped as
    // well.
    if (context.HasError()) (void)board->Clear();  // as above
}

void SetFull(QVExecContext& context, QVClipboard* board, QVNameRef key, QVValueRef value) {
    // Tested ahead of both paths, since neither of them tests the board again.
    if (board == nullptr) return context.Throw(kQVExecErrorClipboardData);
    if (key != nullptr) return SetFullElement(context, board, key, value);
    // The elements go through the same function as a single key. The clearing happens once, before
    // the first of them, so they add up.
    SetWholeArray(context, board, value, [&](QVNameRef element_key, QVValueRef element) {
        SetFullElement(context, board, element_key, element);
    });
}

// ---- The raw view ------------------------------------------------------------------------------

bool RawAllowed(QVExecContext& context, QVClipboard* board) {
    // The raw view works only while the script itself holds the board locked. A missing board
    // gives the same error as an unlocked one.
    if (board != nullptr && board->IsLocked()) return true;
    context.Throw(kQVExecErrorClipboardNotLocked);
    return false;
}

void GetRaw(QVExecContext& context, QVClipboard* board, QVNameRef key, QVValueRef& r_value) {
    r_value = nullptr;
    if (!RawAllowed(context, board)) return;
    if (key == nullptr) return context.Throw(kQVExecErrorClipboardData);
    // The raw view reads the first item only.
    QVHeldClipboardItem item(board->GetPlatformClipboard()->GetItemForReading(0));
    QVPlatformClipboardRep* rep =
        item.Get() != nullptr ? item.Get()->FindRepresentation(QVNameGetString(key)) : nullptr;
    QVAutoDataRef data;
    if (rep == nullptr || !Give(rep->CopyData(data.Out()), data, r_value))
        context.Throw(kQVExecErrorClipboardData);
}

void SetRawElement(QVExecContext& context, QVClipboard* board, QVNameRef key, QVValueRef value) {
    if (!RawAllowed(context, board)) return;
    QVPlatformClipboard* platform = board->GetPlatformClipboard();
    // Another program's data makes a raw write fail, where the full view would clear it and go on.
    if (platform->HoldsForeignData()) return context.Throw(kQVExecErrorClipboardForeign);
    QVHeldClipboardItem item(platform->GetItem(0));
    // A new item is made only when the board has none, so later keys join the first item as
    // further representations.
    QVHeldClipboardItem made(item.Get() == nullptr ? platform->NewItem() : nullptr);
    QVPlatformClipboardItem* target = item.Get() != nullptr ? item.Get() : made.Get();
    // Only a newly made item needs attaching; one that was found already belongs to the board.
    if (target == nullptr || (made.Get() != nullptr && !platform->AttachItem(target)))
        return context.Throw(kQVExecErrorClipboardNoItem);
    QVAutoDataRef data;
    if (!context.ConvertToData(value, data.Out()) ||
        !target->AddRepresentation(QVNameGetString(key), data))
        return context.Throw(kQVExecErrorClipboardData);
    // The script's own unlock publishes what it wrote.
    board->MarkChanged();
}

void SetRaw(QVExecContext& context, QVClipboard* board, QVNameRef key, QVValueRef value) {
    if (key != nullptr) return SetRawElement(context, board, key, value);
    // SetWholeArray uses the board without testing it, so the test has to come first.
    // SetRawElement makes it again for each element.
    if (!RawAllowed(context, board)) return;
    // An error from any element makes SetWholeArray clear the board again, just as in the full
    // view.
    SetWholeArray(context, board, value, [&](QVNameRef element_key, QVValueRef element) {
        SetRawElement(context, board, element_key, element);
    });
}

bool ListRawKeys(QVClipboard* board, QVStringRef& r_keys) {
    QVAutoStringRef keys;
    if (!QVStringCreateMutable(0, keys.Out())) return false;
    QVHeldClipboardItem item(board->GetPlatformClipboard()->GetItemForReading(0));
    // A board without an item lists no keys, which is an empty text and not an error.
    uint32_t count = item.Get() != nullptr ? item.Get()->CountRepresentations() : 0;
    for (uint32_t i = 0; i < count; ++i) {
        QVPlatformClipboardRep* rep = item.Get()->GetRepresentation(i);
        QVAutoStringRef type;
        // A representation that cannot name its type is left out of the list rather than failing
        // it.
        if (rep == nullptr || !rep->CopyTypeString(type.Out()) || type.Get() == nullptr) continue;
        // The line feed goes before every key but the first, so two keys give one separator and
        // none at the end.
        if ((!QVStringIsEmpty(keys) && !QVStringAppendChar(keys, u'\n')) ||
            !QVStringAppend(keys, type))
            return false;
    }
    return QVStringCopyAndRelease(keys.Take(), r_keys);
}

bool ListFullKeys(QVClipboard* board, QVStringRef& r_keys) {
    QVAutoStringRef keys;
    if (!QVStringCreateMutable(0, keys.Out())) return false;
    QVClipboardLock lock(board);
    for (uint32_t format : kFullOrder) {
        // The same test answers whether a single key is present, so the list and that answer
        // agree.
        if (!HasFull(*board, format)) continue;
        if ((!QVStringIsEmpty(keys) && !QVStringAppendChar(keys, u'\n')) ||
            !QVStringAppendNativeChars(keys, kKeys[format - 1],
                                       std::char_traits<char>::length(kKeys[format - 1])))
            return false;
    }
    return QVStringCopyAndRelease(keys.Take(), r_keys);
}

// Answers from the board's one principal format and the formats that it can be converted to.
bool IsAmongLegacyKeys(QVClipboard* board, QVNameRef key) {
    uint32_t wanted = QVClipboardKeyToFormat(key, true);
    uint32_t principal = board->GetLegacyFormat();
    if (wanted == kQVClipboardFormatNone || principal == kQVClipboardFormatNone) return false;
    if (wanted == principal) return true;
    // A list of files can also be read as text, but in no other form.
    if (principal == kQVClipboardFormatFiles) return wanted == kQVClipboardFormatText;
    if (principal == kQVClipboardFormatText)
        return wanted >= kQVClipboardFormatUnicode && wanted <= kQVClipboardFormatHTMLText;
    return false;
}

// These numbers are what the drag action holds, and QVSetAcceptDrop writes the one for "copy"
// directly.
const QVExecEnumEntry kDragActions[] = {
    {"none", 0, 0}, {"move", 1, 0}, {"copy", 2, 0}, {"link", 4, 0}};
// Numbered differently from the actions above: "copy" is 1 here and 2 there. Shifting 1 left by a
// number in this table gives the action's number.
const QVExecEnumEntry kAllowableDragActions[] = {{"move", 0, 0}, {"copy", 1, 0}, {"link", 2, 0}};

}  // namespace

extern "C" {

const QVExecEnumDescriptor kQVDragActionDescriptor = {
    "Pasteboard.DragAction", uint32_t(std::size(kDragActions)), kDragActions};
const QVExecEnumDescriptor kQVAllowableDragActionsDescriptor = {
    "Pasteboard.AllowableDragActions", uint32_t(std::size(kAllowableDragActions)),
    kAllowableDragActions};

// Case is ignored, and null or an unknown key gives kQVClipboardFormatNone. The flag matters for
// two keys only: "rtf" means the RTF representation in the full view and the converted styled text
// in the legacy view, and "html" likewise.
uint32_t QVClipboardKeyToFormat(QVNameRef key, bool legacy) {
    if (key == nullptr) return kQVClipboardFormatNone;
    QVStringRef text = QVNameGetString(key);
    for (uint32_t i = 0; i < kFormatCount; ++i) {
        if (!QVStringIsEqualToCString(text, kKeys[i], kQVStringCompareCaseless)) continue;
        uint32_t format = i + 1;
        if (legacy && format == kQVClipboardFormatRTF) return kQVClipboardFormatRTFText;
        if (legacy && format == kQVClipboardFormatHTML) return kQVClipboardFormatHTMLText;
        return format;
    }
    return kQVClipboardFormatNone;
}

// The reverse of QVClipboardKeyToFormat, except that the legacy view calls the converted formats
// "rtf" and "html" although "rtftext" and "htmltext" are accepted too. The name is not retained
// for the caller.
QVNameRef QVClipboardFormatToKey(uint32_t format, bool legacy) {
    if (format == 0 || format > kFormatCount) return kQVEmptyName;
    if (legacy && format == kQVClipboardFormatRTFText) return QVNAME("rtf");
    if (legacy && format == kQVClipboardFormatHTMLText) return QVNAME("html");
    return QVNAME(kKeys[format - 1]);
}

// Gives the name of what the clipboard mainly holds, or "empty".
bool QVEvalClipboard(QVExecContext& context, QVNameRef& r_value) {
    QVClipboard* board = gQVClipboard;
    uint32_t format = kQVClipboardFormatNone;
    bool pulled = false;
    if (board != nullptr) {
        // The lock covers only the reading of the format and is gone before the answer is put
        // together.
        QVClipboardLock lock(board);
        pulled = lock.Pulled();
        if (pulled) format = board->GetLegacyFormat();
    }
    // An unreachable clipboard is not a script error: the call succeeds with an empty name and a
    // message in the result.
    if (!pulled) {
        context.SetTheResultToStaticCString("unable to access clipboard");
        r_value = QVValueRetain(kQVEmptyName);
        return true;
    }
    QVNameRef key =
        format == kQVClipboardFormatNone ? QVNAME("empty") : QVClipboardFormatToKey(format, true);
    // The first use of a literal name may find memory gone.
    if (key == nullptr) return false;
    // Retained because the conversion to a key hands out a name that the caller does not own.
    r_value = QVValueRetain(key);
    return true;
}

bool QVExecTransferDataKeys(QVExecContext& context, uint32_t data, QVStringRef& r_keys) {
    QVClipboard* board = Board(IsDrag(data));
    if (IsRaw(data)) {
        // The raw view throws when the board is missing or unlocked, whereas the other two views
        // fall through to the message at the end.
        if (!RawAllowed(context, board)) return false;
        return ListRawKeys(board, r_keys);
    }
    if (board != nullptr && IsFull(data)) return ListFullKeys(board, r_keys);
    if (board != nullptr) {
        QVClipboardLock lock(board);
        // When the contents could not be fetched, control drops out of the block to the message
        // below.
        if (lock.Pulled()) return board->ListLegacyKeys(r_keys);
    }
    context.SetTheResultToStaticCString("unable to query clipboard");
    r_keys = QVValueRetain(kQVEmptyString);
    return true;
}

// Sets the answer to false first, so a missing board simply has no keys outside the raw view, with
// neither an error nor a message.
bool QVExecTransferDataHasKey(QVExecContext& context, uint32_t data, QVNameRef key,
                              bool& r_answer) {
    r_answer = false;
    QVClipboard* board = Board(IsDrag(data));
    if (IsRaw(data)) {
        if (!RawAllowed(context, board)) return false;
        QVHeldClipboardItem item(board->GetPlatformClipboard()->GetItemForReading(0));
        // Looks at the same first item that raw reads use, again by the platform's type string.
        r_answer = item.Get() != nullptr && item.Get()->HasRepresentation(QVNameGetString(key));
        return true;
    }
    if (board == nullptr) return true;
    QVClipboardLock lock(board);
    if (IsFull(data)) {
        // Exactly the keys the full view lists.
        r_answer = HasFull(*board, QVClipboardKeyToFormat(key, false));
    } else {
        r_answer = IsAmongLegacyKeys(board, key);
    }
    return true;
}

// This function and the eleven after it only pair a board with a view. Null boards and null keys
// are left to the view's own functions.
void QVGetLegacyClipboardData(QVExecContext& context, void* key, QVValueRef& r_value) {
    GetLegacy(context, gQVClipboard, KeyOf(key), r_value);
}

void QVSetLegacyClipboardData(QVExecContext& context, void* key, QVValueRef value) {
    SetLegacy(context, gQVClipboard, KeyOf(key), value);
}

void QVGetLegacyDragData(QVExecContext& context, void* key, QVValueRef& r_value) {
    GetLegacy(context, gQVDragboard, KeyOf(key), r_value);
}

void QVSetLegacyDragData(QVExecContext& context, void* key, QVValueRef value) {
    SetLegacy(context, gQVDragboard, KeyOf(key), value);
}

void QVGetFullClipboardData(QVExecContext& context, void* key, QVValueRef& r_value) {
    GetFull(context, gQVClipboard, KeyOf(key), r_value);
}

void QVSetFullClipboardData(QVExecContext& context, void* key, QVValueRef value) {
    SetFull(context, gQVClipboard, KeyOf(key), value);
}

void QVGetFullDragData(QVExecContext& context, void* key, QVValueRef& r_value) {
    GetFull(context, gQVDragboard, KeyOf(key), r_value);
}

void QVSetFullDragData(QVExecContext& context, void* key, QVValueRef value) {
    SetFull(context, gQVDragboard, KeyOf(key), value);
}

void QVGetRawClipboardData(QVExecContext& context, void* key, QVValueRef& r_value) {
    GetRaw(context, gQVClipboard, KeyOf(key), r_value);
}

void QVSetRawClipboardData(QVExecContext& context, void* key, QVValueRef value) {
    SetRaw(context, gQVClipboard, KeyOf(key), value);
}

void QVGetRawDragData(QVExecContext& context, void* key, QVValueRef& r_value) {
    GetRaw(context, gQVDragboard, KeyOf(key), r_value);
}

void QVSetRawDragData(QVExecContext& context, void* key, QVValueRef value) {
    SetRaw(context, gQVDragboard, KeyOf(key), value);
}

void QVGetDragAction(QVExecContext&, void*, uint32_t& r_value) {
    r_value = gQVDragAction;
}

void QVSetDragAction(QVExecContext&, void*, uint32_t value) {
    gQVDragAction = value;
}

// There is no separate flag for accepting: any action but "none" counts as accepting the drop.
void QVGetAcceptDrop(QVExecContext&, void*, bool& r_value) {
    r_value = gQVDragAction != 0;
}

void QVSetAcceptDrop(QVExecContext&, void*, bool value) {
    // Accepting sets the action to "copy" whatever it was before, so a script that wants "move" or
    // "link" has to set the action afterwards.
    gQVDragAction = value ? 2 : 0;
}

void QVGetAllowableDragActions(QVExecContext&, void*, uint32_t& r_value) {
    r_value = gQVAllowableDragActions;
}

void QVSetAllowableDragActions(QVExecContext&, void*, uint32_t value) {
    gQVAllowableDragActions = value;
}

void QVGetDragImage(QVExecContext&, void*, uint32_t& r_value) {
    r_value = gQVDragImage;
}

void QVSetDragImage(QVExecContext&, void*, uint32_t value) {
    // The offset is left as it was, so the image and its offset can be set in either order.
    gQVDragImage = value;
}

void QVGetDragImageOffset(QVExecContext&, void*, QVPoint*& x_value) {
    // An offset means nothing without an image, so the pointer is set to null to say that there is
    // no value. Otherwise the point it leads to is filled in, which the caller must supply.
    if (gQVDragImage == 0) {
        x_value = nullptr;
        return;
    }
    *x_value = gQVDragImageOffset;
}

void QVSetDragImageOffset(QVExecContext&, void*, QVPoint* value) {
    // A null value leaves the earlier offset in place instead of resetting it.
    if (value != nullptr) gQVDragImageOffset = *value;
}

}  // extern "C"
