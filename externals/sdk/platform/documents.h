// STAND-IN(phone-platform): the document interaction controller: a file's preview, its open-in
// and options menus and its icons, as the scenario's facts say which types have them.
#pragma once

#include <string>
#include <vector>

#include "externals/sdk/platform/images.h"
#include "externals/sdk/platform/views.h"

class ZPDocumentInteractionController;

class ZP_EXPORT ZPDocumentInteractionDelegate {
public:
    virtual ~ZPDocumentInteractionDelegate() = default;
    virtual ZPViewController* ViewControllerForPreview(ZPDocumentInteractionController&) {
        return nullptr;
    }
    virtual void WillBeginPreview(ZPDocumentInteractionController&) {}
    virtual void DidEndPreview(ZPDocumentInteractionController&) {}
    virtual void WillPresentOpenInMenu(ZPDocumentInteractionController&) {}
    virtual void DidDismissOpenInMenu(ZPDocumentInteractionController&) {}
    virtual void WillPresentOptionsMenu(ZPDocumentInteractionController&) {}
    virtual void DidDismissOptionsMenu(ZPDocumentInteractionController&) {}
};

class ZP_EXPORT ZPDocumentInteractionController final : public ZPObject {
public:
    static ZPDocumentInteractionController* Make(const std::string& path);
    ZPKind Kind() const override { return ZPKind::kNull; }
    std::string Description() const override { return "<document " + path_ + ">"; }
    // Not retained.
    ZPDocumentInteractionDelegate* delegate = nullptr;

    // False when the file's type has no previewer (doc.previewable) or no application opens it
    // (doc.openers); the options menu always has something to offer.
    bool PresentPreview(bool animated);
    bool PresentOpenInMenu(ZPRect rect, ZPView* view, bool animated);
    bool PresentOptionsMenu(ZPRect rect, ZPView* view, bool animated);
    void DismissMenu(bool animated);
    // One image per size doc.icons gives the file's type, in that order.
    std::vector<ZPImage*> Icons() const;
    ZPRect MenuRect() const { return menu_rect_; }

protected:
    ~ZPDocumentInteractionController() override;

private:
    enum class Menu : uint8_t { kNone, kOpenIn, kOptions };
    std::string Extension() const;
    bool Listed(const char* fact) const;
    void ShowMenu(Menu menu, ZPRect rect);
    void EndMenu(Menu menu);

    std::string path_;
    Menu menu_ = Menu::kNone;
    uint64_t shown_ = 0;
    ZPRect menu_rect_;
    mutable std::vector<ZPImage*> icons_;
};
