// The in-process platform clipboard: at most one item whose representations are kept as bytes.
// The selection clipboard and the drag board are local everywhere, and so is the system
// clipboard where there is no window system. The system clipboard of Windows derives from it
// and adds the system's own data.
#pragma once

#include <cstdint>

#include "engine/platform/clipboard.h"

class QVLocalClipboard;

class QVLocalClipboardRep final : public QVPlatformClipboardRep {
public:
    QVLocalClipboardRep(QVStringRef type, QVDataRef data);
    ~QVLocalClipboardRep() override;
    [[nodiscard]] bool CopyTypeString(QVStringRef& r_type) override;
    [[nodiscard]] bool CopyData(QVDataRef& r_data) override;

    QVStringRef GetType() const { return type_; }
    void SetData(QVDataRef data);

private:
    QVStringRef type_;
    QVDataRef data_;
};

// An item the engine made. Beside text in the native code page goes its locale, beside a file
// list the drop effect it prefers, and beside a PNG, GIF or JPEG image the version-5 DIB of its
// first frame, for programs that read only those.
class QVLocalClipboardItem : public QVPlatformClipboardItem {
public:
    explicit QVLocalClipboardItem(QVLocalClipboard* owner) : owner_(owner) {}

    uint32_t CountRepresentations() override { return count_; }
    QVPlatformClipboardRep* GetRepresentation(uint32_t index) override;
    [[nodiscard]] bool AddRepresentation(QVStringRef type, QVDataRef data) override;

protected:
    ~QVLocalClipboardItem() override;
    // Keeps the system's copy of a representation in step; true where there is none.
    [[nodiscard]] virtual bool StoreRepresentation(QVStringRef, QVDataRef) { return true; }

private:
    [[nodiscard]] bool SetRepresentation(QVStringRef type, QVDataRef data);
    [[nodiscard]] bool AddCompanion(const char* type, QVDataRef data);

    QVLocalClipboard* owner_;
    QVLocalClipboardRep** reps_ = nullptr;
    uint32_t count_ = 0;
};

class QVLocalClipboard : public QVPlatformClipboard {
public:
    uint32_t CountItems() override { return item_ != nullptr ? 1 : 0; }
    QVPlatformClipboardItem* GetItem(uint32_t index) override;
    QVPlatformClipboardItem* GetItemForReading(uint32_t index) override { return GetItem(index); }
    void Reset() override;
    [[nodiscard]] bool HoldsOwnData() override { return false; }
    [[nodiscard]] bool HoldsForeignData() override { return foreign_; }
    QVPlatformClipboardItem* NewItem() override;
    [[nodiscard]] bool AttachItem(QVPlatformClipboardItem* item) override;
    [[nodiscard]] bool Publish() override { return true; }
    [[nodiscard]] bool Refresh() override { return true; }
    [[nodiscard]] bool Persist() override { return true; }
    uint32_t GetMaxItems() override { return 1; }
    QVStringRef GetTypeName(uint32_t type) override;
    [[nodiscard]] bool PackFileList(QVStringRef list, QVDataRef& r_data) override;
    [[nodiscard]] bool UnpackFileList(QVDataRef data, QVStringRef& r_list) override;
    [[nodiscard]] bool PackHTML(QVDataRef data, QVDataRef& r_data) override;
    [[nodiscard]] bool UnpackHTML(QVDataRef data, QVDataRef& r_data) override;
    [[nodiscard]] bool PackBMP(QVDataRef data, QVDataRef& r_data) override;
    [[nodiscard]] bool UnpackBMP(QVDataRef data, QVDataRef& r_data) override;

    void MarkChanged() { changed_ = true; }
    [[nodiscard]] bool IsChanged() const { return changed_; }

protected:
    ~QVLocalClipboard() override;
    // The item NewItem makes.
    virtual QVPlatformClipboardItem* MakeItem();
    // Takes over one reference to an item pulled from the system.
    void SetForeignItem(QVPlatformClipboardItem* item);
    // Lets go of the item without marking the clipboard changed.
    void DropItem();
    QVPlatformClipboardItem* PeekItem() const { return item_; }
    void ClearChanged() { changed_ = false; }

private:
    QVPlatformClipboardItem* item_ = nullptr;
    bool changed_ = false;
    bool foreign_ = false;
};

extern "C" {

QVPlatformClipboard* QVLocalClipboardCreate(void);

}  // extern "C"
