// The engine's clipboards: what goes together on a clipboard and how it is read back.
#include "engine/platform/clipboard.h"

#include <new>
#include <type_traits>

#include "engine/platform/image_data.h"
#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/string.h"
#include "foundation/string_convert.h"

namespace {

// A conversion of styled text by the installed converter; with none there is nothing to convert
// with.
template <typename In, typename Out>
bool ConvertStyled(bool (QVStyledTextConverter::*conversion)(In, Out&),
                   std::type_identity_t<In> value, std::type_identity_t<Out>& r_value) {
    // With no converter installed the result is null and the return value still true, so a caller
    // has to look at both. The type_identity parameters leave In and Out to be deduced from the
    // member pointer alone, which lets callers pass their auto references directly.
    QVStyledTextConverter* converter = gQVClipboardConverters.styled_text;
    if (converter == nullptr) {
        QVClipboardConverterMissing();
        r_value = nullptr;
        return true;
    }
    return (converter->*conversion)(value, r_value);
}

// The text types in the order they are written and read, with their encodings.
const struct {
    // A type the platform has no name for is skipped in writing and in reading. The order is also
    // the priority in reading: with both UTF-8 and MacRoman on an item, UTF-8 is used.
    uint32_t type;
    QVStringEncoding encoding;
} kTextTypes[] = {
    {kQVClipboardTypeUTF8Text, kQVStringEncodingUTF8},
    {kQVClipboardTypeUTF16Text, kQVStringEncodingUTF16},
    {kQVClipboardTypeLatin1Text, kQVStringEncodingISO8859_1},
    {kQVClipboardTypeMacRomanText, kQVStringEncodingMacRoman},
    {kQVClipboardTypeNativeText, kQVStringEncodingNative},
};

// Line ends as line feeds, the line separator as a vertical tab.
bool NormalizeLineEnds(QVStringRef text, QVStringRef& r_text) {
    // Each pass takes one or two units and appends one, so the result is never longer than the
    // text: a, CR, LF, b is 4 units and comes out as the 3 units a, LF, b.
    uint32_t length = QVStringGetLength(text);
    QVAutoStringRef result;
    if (!QVStringCreateMutable(length, result.Out())) return false;
    for (uint32_t i = 0; i < length; ++i) {
        char16_t unit = QVStringGetCharAtIndex(text, i);
        if (unit == u'\r') {
            // The line feed of a CR LF pair is skipped so that the pair does not become two line
            // ends. The bound check keeps a CR at the very end from reading past the text.
            if (i + 1 < length && QVStringGetCharAtIndex(text, i + 1) == u'\n') ++i;
            unit = u'\n';
        } else if (unit == 0x2029) {
            unit = u'\n';
        } else if (unit == 0x2028) {
            unit = 0x0B;
        }
        if (!QVStringAppendChar(result, unit)) return false;
    }
    return QVStringCopyAndRelease(result.Take(), r_text);
}

// The bytes are borrowed from data and last no longer than it does. With null data neither output
// is set.
bool DataBytes(QVDataRef data, const uint8_t*& r_bytes, uint32_t& r_length) {
    if (data == nullptr) return false;
    r_bytes = QVDataGetBytePtr(data);
    r_length = QVDataGetLength(data);
    return true;
}

}  // namespace

extern "C" {

// constinit puts these values in place before any code runs, so static initialisers already see a
// defined state. ConvertStyled takes a null styled_text to mean that no converter is installed.
constinit QVClipboardConverters gQVClipboardConverters = {
    .styled_text = nullptr,
    .images = nullptr,
    .absent = false,
};

QVClipboard* gQVClipboard = nullptr;
QVClipboard* gQVDragboard = nullptr;
QVClipboard* gQVSelectionClipboard = nullptr;
uint32_t gQVClipboardLockCount = 0;

}  // extern "C"

// ---- Items and platform defaults ------------------------------------------------------------

QVPlatformClipboardRep* QVPlatformClipboardItem::FindRepresentation(QVStringRef type) {
    if (type == nullptr) return nullptr;
    uint32_t count = CountRepresentations();
    for (uint32_t i = 0; i < count; ++i) {
        QVPlatformClipboardRep* rep = GetRepresentation(i);
        // A fresh name is copied for each representation and released at the end of the pass. Null
        // representations and those that give no name are passed over.
        QVAutoStringRef name;
        if (rep != nullptr && rep->CopyTypeString(name.Out()) && name.Get() != nullptr &&
            QVStringIsEqualTo(name, type, kQVStringCompareExact))
            return rep;
    }
    return nullptr;
}

// The bytes are handed on unchanged, with a new reference rather than a copy. This and UnpackBMP
// have to stay each other's inverse, since CopyAsBMP undoes what AddBMP did.
bool QVPlatformClipboard::PackBMP(QVDataRef data, QVDataRef& r_data) {
    r_data = QVValueRetain(data);
    return true;
}

bool QVPlatformClipboard::UnpackBMP(QVDataRef data, QVDataRef& r_data) {
    r_data = QVValueRetain(data);
    return true;
}

// ---- Creation and locks ---------------------------------------------------------------------

QVClipboard* QVClipboard::Create(QVPlatformClipboard* platform, bool dragboard) {
    // Create takes over the caller's reference to platform: it is released below when the
    // allocation fails, and otherwise by the destructor. A null platform gives a null clipboard.
    if (platform == nullptr) return nullptr;
    auto* clipboard = new (std::nothrow) QVClipboard(platform, dragboard);
    if (clipboard == nullptr) {
        platform->Release();
        return nullptr;
    }
    // The drag board is never pulled from or published to the system by its locks.
    if (dragboard) {
        // Locked without a pull, it neither pulls nor publishes: neither can fail.
        (void)clipboard->Lock(true);
        (void)clipboard->Clear();
    }
    // The drag board leaves here with its lock count at 1: Lock(true) raised it, and Clear went to
    // 2 and back. Balanced locks after that never reach the pull or the publish, so a drag has to
    // call Refresh and Publish itself.
    return clipboard;
}

QVClipboard* QVClipboard::CreateSystemClipboard() {
    return Create(QVPlatformCreateSystemClipboard(), false);
}

// Uses the same kind of platform clipboard as the drag board but with ordinary locking, so its
// outermost unlock publishes.
QVClipboard* QVClipboard::CreateSelectionClipboard() {
    return Create(QVPlatformCreateLocalClipboard(), false);
}

QVClipboard* QVClipboard::CreateDragboard() {
    return Create(QVPlatformCreateLocalClipboard(), true);
}

QVClipboard::~QVClipboard() {
    if (private_data_ != nullptr) QVValueRelease(private_data_);
    platform_->Release();
}

void QVClipboard::Release() {
    if (--references_ == 0) delete this;
}

// Private data is current only while the platform still holds our own data; once something else
// has taken the clipboard, the value is stale and is released. The drag board keeps its value
// whoever holds the data.
void QVClipboard::DropPrivateDataUnlessOwned() {
    if (dragboard_ || private_data_ == nullptr || platform_->HoldsOwnData()) return;
    QVValueRelease(private_data_);
    private_data_ = nullptr;
}

bool QVClipboard::Lock(bool skip_pull) {
    // Locks nest, and the step from 0 to 1 is the one that pulls, so everything inside the
    // outermost lock sees the same contents. The count goes up even when the pull fails, so a
    // false result still needs its Unlock.
    locks_ += 1;
    if (locks_ != 1 || skip_pull) return true;
    DropPrivateDataUnlessOwned();
    return platform_->Refresh();
}

bool QVClipboard::Unlock() {
    // An unlock without a lock does nothing; without this check the count would drop below zero
    // and later locks would miss their pull.
    if (locks_ == 0) return true;
    locks_ -= 1;
    // Publishing waits for the outermost unlock, so several additions made inside one lock reach
    // the system together.
    if (locks_ != 0 || !changed_) return true;
    // Dropped before the attempt, so a publish that fails is not repeated by the next unlock;
    // Publish(true) can still force one.
    changed_ = false;
    return platform_->Publish();
}

bool QVClipboard::IsOwned() {
    return platform_->HoldsOwnData();
}

// Private data alone makes the clipboard count as filled, even with no items.
bool QVClipboard::IsEmpty() {
    return platform_->CountItems() == 0 && private_data_ == nullptr;
}

bool QVClipboard::Clear() {
    if (private_data_ != nullptr) QVValueRelease(private_data_);
    private_data_ = nullptr;
    (void)Lock();  // what the pull would bring goes anyway
    platform_->Reset();
    // Being empty is a change too, and has to be published for the system's clipboard to be
    // emptied. Inside an outer lock the Unlock below goes from 2 to 1 and leaves the publishing to
    // the outer one.
    changed_ = true;
    return Unlock();
}

void QVClipboard::ClearIfForeign() {
    // Resets the platform alone: the private data stays, and changed_ is not set, so this by
    // itself causes no publish.
    if (platform_->HoldsForeignData()) platform_->Reset();
}

void QVClipboard::Refresh() {
    // Pulls whatever the lock count is, which the drag board needs because its standing lock keeps
    // Lock from pulling.
    DropPrivateDataUnlessOwned();
    // A pull that fails leaves the previous contents, which is all a drag can use then.
    (void)platform_->Refresh();
}

bool QVClipboard::Publish(bool force) {
    // Does not look at the lock count, unlike Unlock, so a drag can hand over its contents while
    // the board stays locked.
    if (!changed_ && !force) return true;
    changed_ = false;
    return platform_->Publish();
}

void QVClipboard::Persist() {
    // Called on the way out: nobody is left to tell when the system keeps nothing.
    (void)platform_->Persist();
}

// ---- Adding ---------------------------------------------------------------------------------

template <typename F>
bool QVClipboard::Add(F add, bool reset_styled) {
    (void)Lock();  // what the pull would bring is replaced or kept beside the addition
    // Foreign contents go first, so that the addition does not end up beside another program's
    // data.
    if (platform_->HoldsForeignData()) (void)Clear();  // inside the lock: publishes nothing
    // AddText asks for this: older styled text would otherwise win over the new plain text in
    // CopyAsStyledText. Reset is used and not Clear, so the private data survives.
    if (reset_styled && HasStyledTextOrCompatible()) platform_->Reset();
    // Additions share item 0, which makes them several forms of one content. When there is no such
    // item a new one is made, and given up again if it cannot be attached.
    QVPlatformClipboardItem* item = platform_->GetItem(0);
    if (item == nullptr) {
        item = platform_->NewItem();
        if (item != nullptr && !platform_->AttachItem(item)) {
            item->Release();
            item = nullptr;
        }
    }
    bool added = false;
    if (item != nullptr) {
        // Set before the addition is tried, because one that fails halfway may already have stored
        // some types. Those are still published, though the result is false.
        changed_ = true;
        added = add(item);
        item->Release();
    }
    // An addition the system did not get is no success.
    bool published = Unlock();
    return added && published;
}

bool QVClipboard::AddType(QVPlatformClipboardItem* item, uint32_t type, QVDataRef data) {
    // A type without a name on this platform counts as a failure here, so methods that write
    // several types test the name first and skip it.
    QVStringRef name = platform_->GetTypeName(type);
    return name != nullptr && data != nullptr && item->AddRepresentation(name, data);
}

// Takes the lock itself by way of Add, unlike the reading methods that end in Unlocked, which
// leave it to their caller.
bool QVClipboard::AddTypeUnlocked(uint32_t type, QVDataRef data) {
    if (data == nullptr) return false;
    return Add([&](QVPlatformClipboardItem* item) { return AddType(item, type, data); });
}

bool QVClipboard::AddTextToItem(QVPlatformClipboardItem* item, QVStringRef text) {
    for (const auto& row : kTextTypes) {
        // An unsupported type is skipped, but a supported one that cannot be encoded or stored
        // fails the whole call. The rows written before it stay on the item.
        if (platform_->GetTypeName(row.type) == nullptr) continue;
        QVAutoDataRef bytes;
        if (!QVStringEncode(text, row.encoding, false, bytes.Out()) ||
            !AddType(item, row.type, bytes))
            return false;
    }
    return true;
}

bool QVClipboard::AddText(QVStringRef text) {
    if (text == nullptr) return false;
    return Add([&](QVPlatformClipboardItem* item) { return AddTextToItem(item, text); }, true);
}

bool QVClipboard::AddFileList(QVStringRef list) {
    if (list == nullptr) return false;
    // With room for one item the whole list is packed under the FileList type; with room for more,
    // each path gets its own item under the File type. CopyAsFileListUnlocked makes the same test,
    // and the two have to agree.
    if (platform_->GetMaxItems() < 2) {
        return Add([&](QVPlatformClipboardItem* item) {
            QVAutoDataRef packed;
            if (!platform_->PackFileList(list, packed.Out()) ||
                !AddType(item, kQVClipboardTypeFileList, packed))
                return false;
            // Text that is already there is kept, so the paths do not replace it.
            return HasText() || AddTextToItem(item, list);
        });
    }
    // One path an item, the first item carrying the whole list as text too.
    return Add([&](QVPlatformClipboardItem* first) {
        // Asked before anything is added, so that the answer describes the contents as they were.
        bool had_text = HasText();
        uint32_t length = QVStringGetLength(list);
        uint32_t start = 0, index = 0;
        // Runs one step past the end, so that the last path is taken although no line feed follows
        // it. For a, line feed, b the length is 3, and the ranges are {0, 1} at i = 1 and {2, 1}
        // at i = 3.
        for (uint32_t i = 0; i <= length; ++i) {
            if (i < length && QVStringGetCharAtIndex(list, i) != u'\n') continue;
            QVAutoStringRef path;
            QVAutoDataRef packed;
            if (!QVStringCopySubstring(list, QVRange{start, i - start}, path.Out()) ||
                !platform_->PackFileList(path, packed.Out()))
                return false;
            // An item that already exists at this index gets the path added to it; beyond the last
            // one, new items are made and attached.
            QVPlatformClipboardItem* target = index == 0 ? first : platform_->GetItem(index);
            bool made = target == nullptr;
            if (made) target = platform_->NewItem();
            // GetItem and NewItem hand over a reference; the first item is the frame's.
            QVHeldClipboardItem held(index == 0 ? nullptr : target);
            if (target == nullptr || (made && !platform_->AttachItem(target)) ||
                !AddType(target, kQVClipboardTypeFile, packed))
                return false;
            start = i + 1;
            index += 1;
        }
        return had_text || AddTextToItem(first, list);
    });
}

bool QVClipboard::AddObjects(QVDataRef pickles) {
    return AddTypeUnlocked(kQVClipboardTypeObjects, pickles);
}

bool QVClipboard::AddStyledTextToItem(QVPlatformClipboardItem* item, QVDataRef styled) {
    // The styled form is stored as given, and RTF, HTML and plain text are derived from it for
    // readers that do not know this type. With no converter the derived forms come out null and
    // are left out, and the call can still succeed.
    if (platform_->GetTypeName(kQVClipboardTypeStyledText) != nullptr &&
        !AddType(item, kQVClipboardTypeStyledText, styled))
        return false;
    // RTF that cannot be made is only skipped.
    if (platform_->GetTypeName(kQVClipboardTypeRTF) != nullptr) {
        QVAutoDataRef rtf;
        if (ConvertStyled(&QVStyledTextConverter::ToRTF, styled, rtf.Out()) && rtf.Get() != nullptr)
            (void)AddType(item, kQVClipboardTypeRTF, rtf);
    }
    if (platform_->GetTypeName(kQVClipboardTypeHTML) != nullptr) {
        QVAutoStringRef html;
        // A conversion to HTML that fails ends the call, unlike one to RTF, while a null result
        // only leaves HTML out.
        if (!ConvertStyled(&QVStyledTextConverter::ToHTML, styled, html.Out())) return false;
        if (html.Get() != nullptr) {
            QVAutoDataRef bytes, packed;
            if (!QVStringEncode(html, kQVStringEncodingUTF8, false, bytes.Out()) ||
                !platform_->PackHTML(bytes, packed.Out()) ||
                !AddType(item, kQVClipboardTypeHTML, packed))
                return false;
        }
    }
    QVAutoStringRef text;
    if (!ConvertStyled(&QVStyledTextConverter::ToText, styled, text.Out())) return false;
    return text.Get() == nullptr || AddTextToItem(item, text);
}

bool QVClipboard::AddStyledText(QVDataRef styled) {
    if (styled == nullptr) return false;
    return Add([&](QVPlatformClipboardItem* item) { return AddStyledTextToItem(item, styled); });
}

bool QVClipboard::AddStyledTextArray(QVArrayRef array) {
    QVAutoDataRef styled;
    // The null test on styled catches the missing converter, for which ConvertStyled returns true.
    return array != nullptr &&
           ConvertStyled(&QVStyledTextConverter::FromArray, array, styled.Out()) &&
           styled.Get() != nullptr && AddStyledText(styled);
}

// Converts to styled text and stores the forms derived from that, where AddRTF stores the given
// bytes alone under the RTF type. AddHTMLText and AddHTML differ in the same way.
bool QVClipboard::AddRTFText(QVDataRef rtf) {
    QVAutoDataRef styled;
    return rtf != nullptr && ConvertStyled(&QVStyledTextConverter::FromRTF, rtf, styled.Out()) &&
           styled.Get() != nullptr && AddStyledText(styled);
}

bool QVClipboard::AddHTMLText(QVStringRef html) {
    QVAutoDataRef styled;
    return html != nullptr && ConvertStyled(&QVStyledTextConverter::FromHTML, html, styled.Out()) &&
           styled.Get() != nullptr && AddStyledText(styled);
}

bool QVClipboard::AddRTF(QVDataRef rtf) {
    return AddTypeUnlocked(kQVClipboardTypeRTF, rtf);
}

bool QVClipboard::AddHTML(QVStringRef html) {
    QVAutoDataRef bytes;
    // Encoded before Add is called, so a string that cannot be encoded leaves the clipboard
    // untouched.
    if (html == nullptr || !QVStringEncode(html, kQVStringEncodingUTF8, false, bytes.Out()))
        return false;
    return Add([&](QVPlatformClipboardItem* item) {
        QVAutoDataRef packed;
        return platform_->PackHTML(bytes, packed.Out()) &&
               AddType(item, kQVClipboardTypeHTML, packed);
    });
}

bool QVClipboard::AddPNG(QVDataRef data) {
    return AddTypeUnlocked(kQVClipboardTypePNG, data);
}

bool QVClipboard::AddGIF(QVDataRef data) {
    return AddTypeUnlocked(kQVClipboardTypeGIF, data);
}

bool QVClipboard::AddJPEG(QVDataRef data) {
    return AddTypeUnlocked(kQVClipboardTypeJPEG, data);
}

bool QVClipboard::AddBMP(QVDataRef data) {
    if (data == nullptr) return false;
    return Add([&](QVPlatformClipboardItem* item) {
        // Written as DIBV5 alone, the type that CopyAsBMPUnlocked looks for first.
        QVAutoDataRef dib;
        return platform_->PackBMP(data, dib.Out()) && AddType(item, kQVClipboardTypeDIBV5, dib);
    });
}

bool QVClipboard::AddWinMetafile(QVDataRef data) {
    return AddTypeUnlocked(kQVClipboardTypeWinMetafile, data);
}

bool QVClipboard::AddWinEnhMetafile(QVDataRef data) {
    return AddTypeUnlocked(kQVClipboardTypeWinEnhMetafile, data);
}

bool QVClipboard::AddImage(QVDataRef data) {
    const uint8_t* bytes;
    uint32_t length;
    if (!DataBytes(data, bytes, length)) return false;
    // The bytes themselves decide the type. Data of no recognised format is refused before the
    // clipboard is touched.
    if (QVImageDataIsPNG(bytes, length)) return AddPNG(data);
    if (QVImageDataIsGIF(bytes, length)) return AddGIF(data);
    if (QVImageDataIsJPEG(bytes, length)) return AddJPEG(data);
    if (QVImageDataIsBMP(bytes, length)) return AddBMP(data);
    return false;
}

bool QVClipboard::AddPrivateData(QVValueRef value) {
    // The private data is kept whether or not the system took the emptied clipboard.
    if (platform_->HoldsForeignData()) (void)Clear();
    // Compared after Clear, which may have set private_data_ to null. The new value is retained
    // before the old one is released, the same value again changes nothing, and null removes the
    // private data.
    if (value != private_data_) {
        QVValueRef old = private_data_;
        private_data_ = value != nullptr ? QVValueRetain(value) : nullptr;
        if (old != nullptr) QVValueRelease(old);
    }
    // An item of our own, so that the clipboard owns what the system holds.
    if (platform_->CountItems() == 0) {
        QVHeldClipboardItem item(platform_->NewItem());
        // The private data stands without the item; only the system's view of it is missing.
        if (item.Get() != nullptr) (void)platform_->AttachItem(item.Get());
    }
    return true;
}

// ---- Querying ------------------------------------------------------------------------------

bool QVClipboard::Has(uint32_t type) {
    // Looks at the first item alone and takes no lock; HasAny adds one, so that its types are all
    // tested against the same contents.
    QVStringRef name = platform_->GetTypeName(type);
    if (name == nullptr) return false;
    QVHeldClipboardItem item(platform_->GetItemForReading(0));
    return item.Get() != nullptr && item.Get()->HasRepresentation(name);
}

bool QVClipboard::HasAny(std::initializer_list<uint32_t> types) {
    QVClipboardLock lock(this);
    for (uint32_t type : types)
        if (Has(type)) return true;
    return false;
}

bool QVClipboard::HasText() {
    return HasAny({kQVClipboardTypeUTF8Text, kQVClipboardTypeUTF16Text, kQVClipboardTypeLatin1Text,
                   kQVClipboardTypeMacRomanText, kQVClipboardTypeNativeText});
}

bool QVClipboard::HasFileList() {
    // Either type will do, since AddFileList writes File or FileList depending on how many items
    // the platform can hold.
    return Has(kQVClipboardTypeFile) || Has(kQVClipboardTypeFileList);
}

bool QVClipboard::HasObjects() {
    return HasAny({kQVClipboardTypeObjects});
}

bool QVClipboard::HasStyledText() {
    return HasAny({kQVClipboardTypeStyledText});
}

bool QVClipboard::HasRTF() {
    return HasAny({kQVClipboardTypeRTF});
}

bool QVClipboard::HasHTML() {
    return HasAny({kQVClipboardTypeHTML});
}

bool QVClipboard::HasPNG() {
    return HasAny({kQVClipboardTypePNG});
}

bool QVClipboard::HasGIF() {
    return HasAny({kQVClipboardTypeGIF});
}

bool QVClipboard::HasJPEG() {
    return HasAny({kQVClipboardTypeJPEG});
}

bool QVClipboard::HasBMP() {
    // Plain DIB counts as well, because CopyAsBMPUnlocked can read either.
    return HasAny({kQVClipboardTypeDIB, kQVClipboardTypeDIBV5});
}

bool QVClipboard::HasWinMetafile() {
    return HasAny({kQVClipboardTypeWinMetafile});
}

bool QVClipboard::HasWinEnhMetafile() {
    return HasAny({kQVClipboardTypeWinEnhMetafile});
}

bool QVClipboard::HasImage() {
    // Under this lock the nested ones only count. Without it each test could pull again and see
    // different contents.
    QVClipboardLock lock(this);
    return HasPNG() || HasGIF() || HasJPEG() || HasBMP();
}

bool QVClipboard::HasStyledTextOrCompatible() {
    QVClipboardLock lock(this);
    return HasStyledText() || HasRTF() || HasHTML();
}

bool QVClipboard::HasTextOrCompatible() {
    QVClipboardLock lock(this);
    // A file list counts as text because CopyAsTextUnlocked falls back to it.
    return HasText() || HasStyledTextOrCompatible() || HasFileList();
}

// ---- Reading ------------------------------------------------------------------------------

bool QVClipboard::CopyTypeUnlocked(uint32_t type, QVDataRef& r_data) {
    QVStringRef name = platform_->GetTypeName(type);
    QVHeldClipboardItem item(platform_->GetItemForReading(0));
    // FindRepresentation adds no reference, so the held item has to stay alive until the data has
    // been copied.
    QVPlatformClipboardRep* rep =
        item.Get() != nullptr && name != nullptr ? item.Get()->FindRepresentation(name) : nullptr;
    QVAutoDataRef data;
    // r_data is written on success alone, which lets CopyAsImage and CopyAsStyledTextUnlocked try
    // one type after another with the same output.
    if (rep == nullptr || !rep->CopyData(data.Out()) || data.Get() == nullptr) return false;
    r_data = data.Take();
    return true;
}

bool QVClipboard::CopyRepresentation(uint32_t type, QVDataRef& r_data) {
    QVClipboardLock lock(this);
    return CopyTypeUnlocked(type, r_data);
}

bool QVClipboard::CopyTextFromItem(QVPlatformClipboard* platform, QVPlatformClipboardItem* item,
                                   uint32_t type, uint32_t encoding, QVStringRef& r_text) {
    QVStringRef name = platform->GetTypeName(type);
    QVPlatformClipboardRep* rep = name != nullptr ? item->FindRepresentation(name) : nullptr;
    QVAutoDataRef data;
    QVAutoStringRef text;
    // Line ends are normalised last, on the decoded text, so the result has the same form whatever
    // encoding it was stored in.
    return rep != nullptr && rep->CopyData(data.Out()) && data.Get() != nullptr &&
           QVStringDecode(data, QVStringEncoding(encoding), false, text.Out()) &&
           NormalizeLineEnds(text, r_text);
}

bool QVClipboard::CopyAsTextUnlocked(QVStringRef& r_text) {
    QVHeldClipboardItem item(platform_->GetItemForReading(0));
    if (item.Get() != nullptr) {
        for (const auto& row : kTextTypes) {
            QVStringRef name = platform_->GetTypeName(row.type);
            // The first type present decides, whether or not its bytes can be had.
            if (name != nullptr && item.Get()->HasRepresentation(name))
                return CopyTextFromItem(platform_, item.Get(), row.type, row.encoding, r_text);
        }
    }
    // Reached when no text type is present at all: a list of files then reads as its paths, one to
    // a line.
    return CopyAsFileListUnlocked(r_text);
}

bool QVClipboard::CopyAsText(QVStringRef& r_text) {
    QVClipboardLock lock(this);
    return CopyAsTextUnlocked(r_text);
}

bool QVClipboard::CopyAsFileListUnlocked(QVStringRef& r_list) {
    if (platform_->GetMaxItems() < 2) {
        QVAutoDataRef packed;
        return CopyTypeUnlocked(kQVClipboardTypeFileList, packed.Out()) &&
               platform_->UnpackFileList(packed, r_list);
    }
    QVAutoStringRef list;
    if (!QVStringCreateMutable(0, list.Out())) return false;
    uint32_t count = platform_->CountItems();
    QVStringRef name = platform_->GetTypeName(kQVClipboardTypeFile);
    // Each item has to be a file. One without a File representation fails the whole read instead
    // of giving a shorter list.
    for (uint32_t i = 0; i < count; ++i) {
        QVHeldClipboardItem item(platform_->GetItemForReading(i));
        QVPlatformClipboardRep* rep = item.Get() != nullptr && name != nullptr
                                          ? item.Get()->FindRepresentation(name)
                                          : nullptr;
        QVAutoDataRef packed;
        QVAutoStringRef path;
        if (rep == nullptr || !rep->CopyData(packed.Out()) || packed.Get() == nullptr ||
            !platform_->UnpackFileList(packed, path.Out()))
            return false;
        // The line feed goes before each path but the first, so none trails at the end;
        // AddFileList splits this same form.
        if ((i != 0 && !QVStringAppendChar(list, u'\n')) || !QVStringAppend(list, path))
            return false;
    }
    // With no items the loop did not run, and that is reported as no file list rather than as an
    // empty one.
    return count != 0 && QVStringCopyAndRelease(list.Take(), r_list);
}

bool QVClipboard::CopyAsFileList(QVStringRef& r_list) {
    QVClipboardLock lock(this);
    return CopyAsFileListUnlocked(r_list);
}

bool QVClipboard::CopyAsObjects(QVDataRef& r_pickles) {
    return CopyRepresentation(kQVClipboardTypeObjects, r_pickles);
}

bool QVClipboard::CopyAsHTMLUnlocked(QVStringRef& r_html) {
    QVAutoDataRef packed, html;
    // Undoes AddHTML in reverse order: the platform's packing comes off first, then the bytes are
    // decoded as UTF-8.
    return CopyTypeUnlocked(kQVClipboardTypeHTML, packed.Out()) &&
           platform_->UnpackHTML(packed, html.Out()) &&
           QVStringDecode(html, kQVStringEncodingUTF8, false, r_html);
}

bool QVClipboard::CopyAsHTML(QVStringRef& r_html) {
    QVClipboardLock lock(this);
    return CopyAsHTMLUnlocked(r_html);
}

bool QVClipboard::CopyAsStyledTextUnlocked(QVDataRef& r_styled) {
    // Styled text needs no conversion. After it the first form that can be read decides, in the
    // order RTF, HTML, plain text or file list. If RTF is read but its conversion fails, the call
    // fails and HTML is not tried.
    if (CopyTypeUnlocked(kQVClipboardTypeStyledText, r_styled)) return true;
    QVAutoDataRef styled;
    QVAutoDataRef rtf;
    QVAutoStringRef text;
    if (CopyTypeUnlocked(kQVClipboardTypeRTF, rtf.Out())) {
        if (!ConvertStyled(&QVStyledTextConverter::FromRTF, rtf, styled.Out())) return false;
    } else if (CopyAsHTMLUnlocked(text.Out())) {
        if (!ConvertStyled(&QVStyledTextConverter::FromHTML, text, styled.Out())) return false;
    } else if (CopyAsTextUnlocked(text.Out())) {
        if (!ConvertStyled(&QVStyledTextConverter::FromText, text, styled.Out())) return false;
    }
    // Null when no form was found, and also when no converter is installed.
    if (styled.Get() == nullptr) return false;
    r_styled = styled.Take();
    return true;
}

bool QVClipboard::CopyAsStyledText(QVDataRef& r_styled) {
    QVClipboardLock lock(this);
    return CopyAsStyledTextUnlocked(r_styled);
}

bool QVClipboard::CopyAsStyledTextArray(QVArrayRef& r_array) {
    QVAutoDataRef styled;
    QVAutoArrayRef array;
    if (!CopyAsStyledText(styled.Out()) ||
        !ConvertStyled(&QVStyledTextConverter::ToArray, styled, array.Out()) ||
        array.Get() == nullptr)
        return false;
    r_array = array.Take();
    return true;
}

bool QVClipboard::CopyAsRTFText(QVDataRef& r_rtf) {
    QVAutoDataRef styled, rtf;
    // Going by way of styled text lets this answer for a clipboard with just HTML or plain text,
    // where CopyAsRTF needs an RTF representation.
    if (!CopyAsStyledText(styled.Out()) ||
        !ConvertStyled(&QVStyledTextConverter::ToRTF, styled, rtf.Out()) || rtf.Get() == nullptr)
        return false;
    r_rtf = rtf.Take();
    return true;
}

bool QVClipboard::CopyAsHTMLText(QVStringRef& r_html) {
    QVAutoDataRef styled;
    QVAutoStringRef html;
    if (!CopyAsStyledText(styled.Out()) ||
        !ConvertStyled(&QVStyledTextConverter::ToHTML, styled, html.Out()) || html.Get() == nullptr)
        return false;
    r_html = html.Take();
    return true;
}

bool QVClipboard::CopyAsRTF(QVDataRef& r_rtf) {
    return CopyRepresentation(kQVClipboardTypeRTF, r_rtf);
}

bool QVClipboard::CopyAsPNG(QVDataRef& r_data) {
    return CopyRepresentation(kQVClipboardTypePNG, r_data);
}

bool QVClipboard::CopyAsGIF(QVDataRef& r_data) {
    return CopyRepresentation(kQVClipboardTypeGIF, r_data);
}

bool QVClipboard::CopyAsJPEG(QVDataRef& r_data) {
    return CopyRepresentation(kQVClipboardTypeJPEG, r_data);
}

bool QVClipboard::CopyAsBMPUnlocked(QVDataRef& r_data) {
    QVAutoDataRef dib;
    return (CopyTypeUnlocked(kQVClipboardTypeDIBV5, dib.Out()) ||
            CopyTypeUnlocked(kQVClipboardTypeDIB, dib.Out())) &&
           platform_->UnpackBMP(dib, r_data);
}

bool QVClipboard::CopyAsBMP(QVDataRef& r_data) {
    QVClipboardLock lock(this);
    return CopyAsBMPUnlocked(r_data);
}

bool QVClipboard::CopyAsWinMetafile(QVDataRef& r_data) {
    return CopyRepresentation(kQVClipboardTypeWinMetafile, r_data);
}

bool QVClipboard::CopyAsWinEnhMetafile(QVDataRef& r_data) {
    return CopyRepresentation(kQVClipboardTypeWinEnhMetafile, r_data);
}

bool QVClipboard::CopyAsImage(QVDataRef& r_data) {
    QVClipboardLock lock(this);
    // The first format that can be read wins, so PNG is preferred when several are offered.
    // Nothing tells the caller which one it was except the bytes themselves.
    return CopyTypeUnlocked(kQVClipboardTypePNG, r_data) ||
           CopyTypeUnlocked(kQVClipboardTypeJPEG, r_data) ||
           CopyTypeUnlocked(kQVClipboardTypeGIF, r_data) || CopyAsBMPUnlocked(r_data);
}

bool QVClipboard::CopyPrivateData(QVValueRef& r_value) {
    // The lock does more than guard here: when it is the outermost, it first drops private data
    // that has gone stale, so the test below sees the current state.
    QVClipboardLock lock(this);
    if (private_data_ == nullptr) return false;
    r_value = QVValueRetain(private_data_);
    return true;
}

// ---- The legacy view ----------------------------------------------------------------------

namespace {

enum : uint32_t {
    // These numbers pass through GetLegacyFormat and CopyLegacyData as plain integers, so callers
    // can depend on them. GetLegacyFormat answers 0, 1 or 7 to 10; 2 to 6 are forms to ask for
    // when the clipboard holds text.
    kLegacyNone = 0,
    kLegacyText = 1,
    kLegacyUnicode = 2,
    kLegacyStyles = 3,
    kLegacyStyledText = 4,
    kLegacyRTFText = 5,
    kLegacyHTMLText = 6,
    kLegacyImage = 7,
    kLegacyFiles = 8,
    kLegacyPrivate = 9,
    kLegacyObjects = 10,
};

template <typename T>
bool Hand(bool made, QVAutoRef<T>& x_value, QVValueRef& r_value) {
    // The copy runs as the caller's first argument, before this body, so x_value is already filled
    // when it is read here. A copy that reports success but left null counts as a failure.
    if (!made || x_value.Get() == nullptr) return false;
    r_value = x_value.Take();
    return true;
}

}  // namespace

uint32_t QVClipboard::GetLegacyFormat() {
    QVClipboardLock lock(this);
    if (HasObjects()) return kLegacyObjects;
    // Files have to come before text: HasTextOrCompatible is true for a file list too, and
    // AddFileList stores the list as text besides, so in the other order files would be reported
    // as text.
    if (HasFileList()) return kLegacyFiles;
    if (HasTextOrCompatible()) return kLegacyText;
    if (HasImage()) return kLegacyImage;
    if (HasPrivateData()) return kLegacyPrivate;
    return kLegacyNone;
}

bool QVClipboard::CopyLegacyData(uint32_t format, QVValueRef& r_value) {
    // Held to the end, so that the format found and the data copied come from the same contents.
    QVClipboardLock lock(this);
    QVAutoStringRef text;
    QVAutoDataRef data;
    // The outer switch goes by what the clipboard holds, and each case names the requests it can
    // serve. With files held, format 8 or 1 gives the list of paths, while 2 gives false.
    switch (GetLegacyFormat()) {
        case kLegacyText:
            switch (format) {
                case kLegacyText:
                    return Hand(CopyAsText(text.Out()), text, r_value);
                case kLegacyUnicode:
                    // The text is decoded and its line ends normalised first, so the UTF-16 bytes
                    // are made anew and are not the ones stored on the clipboard.
                    return CopyAsText(text.Out()) &&
                           Hand(QVStringEncode(text, kQVStringEncodingUTF16, false, data.Out()),
                                data, r_value);
                case kLegacyStyles:
                    return Hand(CopyAsStyledText(data.Out()), data, r_value);
                case kLegacyStyledText: {
                    QVAutoArrayRef array;
                    return Hand(CopyAsStyledTextArray(array.Out()), array, r_value);
                }
                case kLegacyRTFText:
                    return Hand(CopyAsRTFText(data.Out()), data, r_value);
                case kLegacyHTMLText:
                    return Hand(CopyAsHTMLText(text.Out()), text, r_value);
                default:
                    return false;
            }
        case kLegacyImage:
            return format == kLegacyImage && Hand(CopyAsImage(data.Out()), data, r_value);
        case kLegacyFiles:
            return (format == kLegacyFiles || format == kLegacyText) &&
                   Hand(CopyAsFileList(text.Out()), text, r_value);
        case kLegacyPrivate: {
            QVAutoValueRef value;
            return format == kLegacyPrivate && Hand(CopyPrivateData(value.Out()), value, r_value);
        }
        case kLegacyObjects:
            return format == kLegacyObjects && Hand(CopyAsObjects(data.Out()), data, r_value);
        default:
            return false;
    }
}

bool QVClipboard::ListLegacyKeys(QVStringRef& r_keys) {
    const char* keys = "";
    // The keys follow from the kind of contents alone. Nothing is copied or converted here, so
    // reading a listed key can still fail, as html does without a converter.
    switch (GetLegacyFormat()) {
        case kLegacyText:
            keys = "text\nunicode\nstyles\nrtf\nhtml";
            break;
        case kLegacyImage:
            keys = "image";
            break;
        case kLegacyFiles:
            // Both keys lead to the same list of paths in CopyLegacyData.
            keys = "files\ntext";
            break;
        case kLegacyPrivate:
            keys = "private";
            break;
        case kLegacyObjects:
            keys = "objects";
            break;
        default:
            break;
    }
    return QVStringCreateWithCString(keys, r_keys);
}
