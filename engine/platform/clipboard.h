// The engine's lockable clipboards over the platform's raw clipboards. A platform clipboard holds
// items made of typed representations (a type string and its bytes); QVClipboard decides which
// representations go together when something is put on a clipboard and in which order they are
// read back. Locks nest: only the outermost lock pulls the system's contents and only the
// outermost unlock publishes changed ones.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "foundation/assert.h"
#include "foundation/value.h"

class QVField;
class QVParagraph;

// The content types a clipboard knows; the platform names each it has a form for.
enum QVClipboardTypeId : uint32_t {
    kQVClipboardTypeUTF8Text = 0,
    kQVClipboardTypeUTF16Text = 1,
    kQVClipboardTypeLatin1Text = 2,
    kQVClipboardTypeMacRomanText = 3,
    kQVClipboardTypeNativeText = 4,
    kQVClipboardTypeRTF = 5,
    kQVClipboardTypeHTML = 6,
    kQVClipboardTypePNG = 7,
    kQVClipboardTypeGIF = 8,
    kQVClipboardTypeJPEG = 9,
    kQVClipboardTypeTIFF = 10,
    kQVClipboardTypeWinMetafile = 11,
    kQVClipboardTypeWinEnhMetafile = 12,
    kQVClipboardTypeDIB = 13,
    kQVClipboardTypeDIBV5 = 14,
    kQVClipboardTypeObjects = 15,
    kQVClipboardTypeStyledText = 16,
    kQVClipboardTypeFile = 17,
    kQVClipboardTypeFileList = 18,
    kQVClipboardTypeCount = 21,
};

// One representation of an item.
class QVPlatformClipboardRep {
public:
    virtual ~QVPlatformClipboardRep() = default;
    // A new reference to its type string; false when it has none.
    [[nodiscard]] virtual bool CopyTypeString(QVStringRef& r_type) = 0;
    // A new reference to its bytes; false when they cannot be had.
    [[nodiscard]] virtual bool CopyData(QVDataRef& r_data) = 0;
};

// An item: a list of representations, reference counted.
class QVPlatformClipboardItem {
public:
    QVPlatformClipboardItem() = default;
    QVPlatformClipboardItem(const QVPlatformClipboardItem&) = delete;
    QVPlatformClipboardItem& operator=(const QVPlatformClipboardItem&) = delete;

    void Retain() { references_ += 1; }
    void Release() {
        if (--references_ == 0) delete this;
    }

    virtual uint32_t CountRepresentations() = 0;
    // Lent; none beyond the count.
    virtual QVPlatformClipboardRep* GetRepresentation(uint32_t index) = 0;
    // A type equal caselessly to one held replaces that one's bytes.
    [[nodiscard]] virtual bool AddRepresentation(QVStringRef type, QVDataRef data) = 0;

    // The first representation whose type string equals the type exactly; a type of none
    // finds nothing.
    QVPlatformClipboardRep* FindRepresentation(QVStringRef type);
    [[nodiscard]] bool HasRepresentation(QVStringRef type) {
        return FindRepresentation(type) != nullptr;
    }

protected:
    virtual ~QVPlatformClipboardItem() = default;

private:
    uint32_t references_ = 1;
};

// Holds one reference to an item (or none) and releases it with the scope.
class QVHeldClipboardItem {
public:
    explicit QVHeldClipboardItem(QVPlatformClipboardItem* item) : item_(item) {}
    ~QVHeldClipboardItem() {
        if (item_ != nullptr) item_->Release();
    }
    QVHeldClipboardItem(const QVHeldClipboardItem&) = delete;
    QVHeldClipboardItem& operator=(const QVHeldClipboardItem&) = delete;
    QVPlatformClipboardItem* Get() const { return item_; }

private:
    QVPlatformClipboardItem* item_;
};

// The platform's raw clipboard, reference counted.
class QVPlatformClipboard {
public:
    QVPlatformClipboard() = default;
    QVPlatformClipboard(const QVPlatformClipboard&) = delete;
    QVPlatformClipboard& operator=(const QVPlatformClipboard&) = delete;

    void Retain() { references_ += 1; }
    void Release() {
        if (--references_ == 0) delete this;
    }

    virtual uint32_t CountItems() = 0;
    // Retained; none beyond the count.
    virtual QVPlatformClipboardItem* GetItem(uint32_t index) = 0;
    virtual QVPlatformClipboardItem* GetItemForReading(uint32_t index) = 0;
    // Removes every item and marks the clipboard changed.
    virtual void Reset() = 0;
    // Whether the system still holds this clipboard's own data.
    [[nodiscard]] virtual bool HoldsOwnData() = 0;
    // Whether the item came from the system rather than from the engine.
    [[nodiscard]] virtual bool HoldsForeignData() = 0;
    // A new empty item, retained, when there is none; none when one exists.
    virtual QVPlatformClipboardItem* NewItem() = 0;
    // Accepts the item NewItem made and marks the clipboard changed.
    [[nodiscard]] virtual bool AttachItem(QVPlatformClipboardItem* item) = 0;
    [[nodiscard]] virtual bool Publish() = 0;
    // Pulls the system's contents when they are not this clipboard's own.
    [[nodiscard]] virtual bool Refresh() = 0;
    // Makes the contents outlive the program.
    [[nodiscard]] virtual bool Persist() = 0;
    virtual uint32_t GetMaxItems() = 0;
    // The platform's interned type string for a content type (never released by the caller),
    // or none when it has no form for it.
    virtual QVStringRef GetTypeName(uint32_t type) = 0;
    // A newline-separated list of paths to the transfer form and back (to engine paths).
    [[nodiscard]] virtual bool PackFileList(QVStringRef list, QVDataRef& r_data) = 0;
    [[nodiscard]] virtual bool UnpackFileList(QVDataRef data, QVStringRef& r_list) = 0;
    // UTF-8 HTML bytes to the transfer form and back.
    [[nodiscard]] virtual bool PackHTML(QVDataRef data, QVDataRef& r_data) = 0;
    [[nodiscard]] virtual bool UnpackHTML(QVDataRef data, QVDataRef& r_data) = 0;
    // A BMP file to the platform's bitmap form and back; unchanged unless the platform has one.
    [[nodiscard]] virtual bool PackBMP(QVDataRef data, QVDataRef& r_data);
    [[nodiscard]] virtual bool UnpackBMP(QVDataRef data, QVDataRef& r_data);

protected:
    virtual ~QVPlatformClipboard() = default;

private:
    uint32_t references_ = 1;
};

class QVClipboard {
public:
    // One reference to the platform clipboard is taken over; the drag board holds one lock
    // from its creation on.
    static QVClipboard* Create(QVPlatformClipboard* platform, bool dragboard);
    static QVClipboard* CreateSystemClipboard();
    static QVClipboard* CreateSelectionClipboard();
    static QVClipboard* CreateDragboard();

    QVClipboard(const QVClipboard&) = delete;
    QVClipboard& operator=(const QVClipboard&) = delete;

    void Retain() { references_ += 1; }
    void Release();

    // Raises the lock count; the outermost lock (unless told to skip the pull) drops private
    // data the system no longer holds and pulls, answering whether the pull succeeded. Every
    // lock is balanced by an Unlock, a failed one too.
    [[nodiscard]] bool Lock(bool skip_pull = false);
    // The outermost unlock publishes a change; false when the publish failed.
    [[nodiscard]] bool Unlock();
    [[nodiscard]] bool IsLocked() const { return locks_ != 0; }
    uint32_t GetLockCount() const { return locks_; }
    [[nodiscard]] bool IsOwned();
    // No item and no private data.
    [[nodiscard]] bool IsEmpty();
    QVPlatformClipboard* GetPlatformClipboard() const { return platform_; }

    [[nodiscard]] bool Clear();
    // Empties data pulled from elsewhere (a drag leaving a window).
    void ClearIfForeign();
    // Pulls the system's contents (a drag entering a window).
    void Refresh();
    [[nodiscard]] bool Publish(bool force);
    void Persist();
    // Changes made to the platform clipboard directly reach the system at the last unlock.
    void MarkChanged() { changed_ = true; }

    [[nodiscard]] bool AddText(QVStringRef text);
    [[nodiscard]] bool AddFileList(QVStringRef list);
    [[nodiscard]] bool AddObjects(QVDataRef pickles);
    [[nodiscard]] bool AddStyledText(QVDataRef styled);
    [[nodiscard]] bool AddStyledTextArray(QVArrayRef array);
    [[nodiscard]] bool AddRTFText(QVDataRef rtf);
    [[nodiscard]] bool AddHTMLText(QVStringRef html);
    [[nodiscard]] bool AddRTF(QVDataRef rtf);
    [[nodiscard]] bool AddHTML(QVStringRef html);
    [[nodiscard]] bool AddPNG(QVDataRef data);
    [[nodiscard]] bool AddGIF(QVDataRef data);
    [[nodiscard]] bool AddJPEG(QVDataRef data);
    [[nodiscard]] bool AddBMP(QVDataRef data);
    [[nodiscard]] bool AddWinMetafile(QVDataRef data);
    [[nodiscard]] bool AddWinEnhMetafile(QVDataRef data);
    // By signature: PNG, GIF, JPEG or BMP; anything else is refused.
    [[nodiscard]] bool AddImage(QVDataRef data);
    // Held by the clipboard, never transferred; always true.
    [[nodiscard]] bool AddPrivateData(QVValueRef value);

    [[nodiscard]] bool HasText();
    [[nodiscard]] bool HasFileList();
    [[nodiscard]] bool HasObjects();
    [[nodiscard]] bool HasStyledText();
    [[nodiscard]] bool HasRTF();
    [[nodiscard]] bool HasHTML();
    [[nodiscard]] bool HasPNG();
    [[nodiscard]] bool HasGIF();
    [[nodiscard]] bool HasJPEG();
    [[nodiscard]] bool HasBMP();
    [[nodiscard]] bool HasWinMetafile();
    [[nodiscard]] bool HasWinEnhMetafile();
    [[nodiscard]] bool HasPrivateData() const { return private_data_ != nullptr; }
    [[nodiscard]] bool HasImage();
    [[nodiscard]] bool HasStyledTextOrCompatible();
    [[nodiscard]] bool HasTextOrCompatible();

    // Line ends come back as line feeds (CR LF, CR and U+2029), U+2028 as a vertical tab.
    [[nodiscard]] bool CopyAsText(QVStringRef& r_text);
    [[nodiscard]] bool CopyAsFileList(QVStringRef& r_list);
    [[nodiscard]] bool CopyAsObjects(QVDataRef& r_pickles);
    [[nodiscard]] bool CopyAsStyledText(QVDataRef& r_styled);
    [[nodiscard]] bool CopyAsStyledTextArray(QVArrayRef& r_array);
    [[nodiscard]] bool CopyAsRTFText(QVDataRef& r_rtf);
    [[nodiscard]] bool CopyAsHTMLText(QVStringRef& r_html);
    [[nodiscard]] bool CopyAsRTF(QVDataRef& r_rtf);
    [[nodiscard]] bool CopyAsHTML(QVStringRef& r_html);
    [[nodiscard]] bool CopyAsPNG(QVDataRef& r_data);
    [[nodiscard]] bool CopyAsGIF(QVDataRef& r_data);
    [[nodiscard]] bool CopyAsJPEG(QVDataRef& r_data);
    [[nodiscard]] bool CopyAsBMP(QVDataRef& r_data);
    [[nodiscard]] bool CopyAsWinMetafile(QVDataRef& r_data);
    [[nodiscard]] bool CopyAsWinEnhMetafile(QVDataRef& r_data);
    // PNG, else JPEG, else GIF, else a BMP file.
    [[nodiscard]] bool CopyAsImage(QVDataRef& r_data);
    // A ring of paragraphs for pasting into the field, the caller's: the styled text's, else
    // the plain text's. The fields define it (engine/text); nothing of this layer calls it.
    [[nodiscard]] bool CopyAsParagraphs(QVField* field, QVParagraph*& r_ring);
    [[nodiscard]] bool CopyPrivateData(QVValueRef& r_value);

    // The bytes of item 0's representation of a type; false when absent or without bytes.
    [[nodiscard]] bool CopyRepresentation(uint32_t type, QVDataRef& r_data);
    [[nodiscard]] static bool CopyTextFromItem(QVPlatformClipboard* platform,
                                               QVPlatformClipboardItem* item, uint32_t type,
                                               uint32_t encoding, QVStringRef& r_text);
    [[nodiscard]] bool AddTextToItem(QVPlatformClipboardItem* item, QVStringRef text);

    // The script layer's principal format (10 objects, 8 files, 1 text or compatible, 7 image,
    // 9 private, 0 nothing) and the legacy reads by it.
    uint32_t GetLegacyFormat();
    [[nodiscard]] bool CopyLegacyData(uint32_t format, QVValueRef& r_value);
    // The legacy keys of the principal format, one a line.
    [[nodiscard]] bool ListLegacyKeys(QVStringRef& r_keys);

private:
    QVClipboard(QVPlatformClipboard* platform, bool dragboard)
        : platform_(platform), dragboard_(dragboard) {}
    ~QVClipboard();

    void DropPrivateDataUnlessOwned();
    [[nodiscard]] bool Has(uint32_t type);
    [[nodiscard]] bool HasAny(std::initializer_list<uint32_t> types);
    // The common frame of every add: the lock, no mixing with pulled data, item 0, the
    // changed flag; `reset_styled` empties a clipboard holding styled text first.
    template <typename F>
    [[nodiscard]] bool Add(F add, bool reset_styled = false);
    [[nodiscard]] bool AddType(QVPlatformClipboardItem* item, uint32_t type, QVDataRef data);
    [[nodiscard]] bool AddTypeUnlocked(uint32_t type, QVDataRef data);
    [[nodiscard]] bool AddStyledTextToItem(QVPlatformClipboardItem* item, QVDataRef styled);
    [[nodiscard]] bool CopyTypeUnlocked(uint32_t type, QVDataRef& r_data);
    [[nodiscard]] bool CopyAsTextUnlocked(QVStringRef& r_text);
    [[nodiscard]] bool CopyAsFileListUnlocked(QVStringRef& r_list);
    [[nodiscard]] bool CopyAsHTMLUnlocked(QVStringRef& r_html);
    [[nodiscard]] bool CopyAsStyledTextUnlocked(QVDataRef& r_styled);
    [[nodiscard]] bool CopyAsBMPUnlocked(QVDataRef& r_data);

    uint32_t references_ = 1;
    QVPlatformClipboard* platform_;
    uint32_t locks_ = 0;
    QVValueRef private_data_ = nullptr;
    bool changed_ = false;
    bool dragboard_;
};

// A lock of a clipboard for a scope; it is given back however the pull went.
class QVClipboardLock {
public:
    explicit QVClipboardLock(QVClipboard* clipboard)
        : clipboard_(clipboard), pulled_(clipboard->Lock()) {}
    ~QVClipboardLock() { (void)clipboard_->Unlock(); }  // the publish has nobody to tell
    QVClipboardLock(const QVClipboardLock&) = delete;
    QVClipboardLock& operator=(const QVClipboardLock&) = delete;
    [[nodiscard]] bool Pulled() const { return pulled_; }

private:
    QVClipboard* clipboard_;
    bool pulled_;
};

// The conversions of styled text (the private type-16 pickles), which the fields make. Each
// answers false when the conversion failed.
class QVStyledTextConverter {
public:
    virtual ~QVStyledTextConverter() = default;
    [[nodiscard]] virtual bool ToText(QVDataRef styled, QVStringRef& r_text) = 0;
    [[nodiscard]] virtual bool ToRTF(QVDataRef styled, QVDataRef& r_rtf) = 0;
    [[nodiscard]] virtual bool ToHTML(QVDataRef styled, QVStringRef& r_html) = 0;
    [[nodiscard]] virtual bool ToArray(QVDataRef styled, QVArrayRef& r_array) = 0;
    [[nodiscard]] virtual bool FromRTF(QVDataRef rtf, QVDataRef& r_styled) = 0;
    [[nodiscard]] virtual bool FromHTML(QVStringRef html, QVDataRef& r_styled) = 0;
    [[nodiscard]] virtual bool FromArray(QVArrayRef array, QVDataRef& r_styled) = 0;
    [[nodiscard]] virtual bool FromText(QVStringRef text, QVDataRef& r_styled) = 0;
};

// The images a clipboard converts, which the image layer decodes.
class QVClipboardImageConverter {
public:
    virtual ~QVClipboardImageConverter() = default;
    // The version-5 DIB of the first frame of encoded image data; false when it cannot be
    // decoded.
    [[nodiscard]] virtual bool MakeDIB(QVDataRef encoded, QVDataRef& r_dib) = 0;
};

// The converters every clipboard uses, installed as the text layer and the object model
// register. Without a styled-text converter there is nothing to convert with (each conversion
// answers true with none); without an image converter no image is decoded. A missing converter
// stops the debug builds unless the layers were declared absent.
struct QVClipboardConverters {
    QVStyledTextConverter* styled_text = nullptr;
    QVClipboardImageConverter* images = nullptr;
    // Set by programs that run the clipboard without the layers that convert.
    bool absent = false;
};

extern "C" {

extern QVClipboardConverters gQVClipboardConverters;

// Called where a converter is missing: with the layers present it is a missed installation.
inline void QVClipboardConverterMissing() {
    QV_ASSERT(gQVClipboardConverters.absent);
}

extern QVClipboard* gQVClipboard;
extern QVClipboard* gQVDragboard;
extern QVClipboard* gQVSelectionClipboard;
// How many clipboard locks the running scripts hold.
extern uint32_t gQVClipboardLockCount;

// The platform clipboard behind the system clipboard (the local clipboard where the system
// has none), and the in-process one behind the selection clipboard and the drag board.
QVPlatformClipboard* QVPlatformCreateSystemClipboard(void);
QVPlatformClipboard* QVPlatformCreateLocalClipboard(void);

}  // extern "C"
