// STAND-IN(phone-platform): action sheets, the edit menu, activity sheets and popovers, each
// answered by the simulated user.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "externals/sdk/platform/views.h"

// A web address; none for a text that is no URL.
class ZP_EXPORT ZPURL final : public ZPObject {
public:
    static ZPURL* MakeWithString(const std::string& text);
    ZPKind Kind() const override { return ZPKind::kNull; }
    std::string Description() const override { return text_; }

private:
    std::string text_;
};

// Buttons in a list; the user's choice reaches the dismissal handler as the button's index,
// -1 for a tap outside a tablet's popover.
class ZP_EXPORT ZPActionSheet final : public ZPObject {
public:
    static ZPActionSheet* Make(const std::string* title, const std::string* destructive);
    ZPKind Kind() const override { return ZPKind::kNull; }
    std::string Description() const override { return "<ActionSheet>"; }

    // The new button's index.
    int AddButton(const std::string& title);
    int NumberOfButtons() const { return static_cast<int>(buttons_.size()); }
    const std::string& ButtonTitle(int index) const { return buttons_[static_cast<size_t>(index)]; }
    void SetCancelButtonIndex(int index) { cancel_ = index; }
    void SetStyle(int style) { style_ = style; }
    int Style() const { return style_; }
    void SetDismissHandler(std::function<void(int index)> handler) {
        dismissed_ = std::move(handler);
    }
    // On a phone, over the view; on a tablet, in a popover pointing at the rectangle.
    void ShowInView(ZPView* view);
    void ShowFromRect(ZPRect rect, ZPView* view, bool animated);
    ZPRect PointedAt() const { return pointed_at_; }

private:
    void Show();

    std::vector<std::string> buttons_;
    int cancel_ = -1;
    int style_ = 0;
    bool in_popover_ = false;
    ZPRect pointed_at_;
    std::function<void(int)> dismissed_;
};

// The shared edit menu: its items, the rectangle it points at, and whether it shows.
class ZP_EXPORT ZPMenuController {
public:
    struct Item {
        std::string title;
        // Performed when the user chooses the item.
        std::function<void()> action;
    };
    static ZPMenuController& Shared();
    void SetMenuItems(std::vector<Item> items);
    void SetTargetRect(ZPRect rect, ZPView* view);
    ZPRect TargetRect() const { return target_; }
    // The menu shows when it has items; the user answers it. A hidden menu tells the observers.
    void SetMenuVisible(bool visible, bool animated);
    bool IsMenuVisible() const;
    // The did-hide notification, to each observer by its key.
    void AddHideObserver(const void* key, std::function<void()> observer);
    void RemoveHideObserver(const void* key);

private:
    void Hide();

    std::vector<Item> items_;
    ZPRect target_;
    bool visible_ = false;
    // Set by the scenario's menu.visible until the run hides it.
    bool hidden_once_ = false;
    uint64_t shown_ = 0;
    std::vector<std::pair<const void*, std::function<void()>>> observers_;
};

// A controller the platform presents over the user's sharing choices: its completion hears the
// activity type chosen, or nothing and false when the user cancels.
class ZP_EXPORT ZPActivityViewController final : public ZPViewController {
public:
    static ZPActivityViewController* Make(std::vector<ZPObject*> items);
    std::string ClassName() const override { return "ActivityViewController"; }
    void SetCompletionHandler(
        std::function<void(const std::string* type, bool completed)> handler) {
        completion_ = std::move(handler);
    }
    size_t ItemCount() const { return items_.size(); }

protected:
    ~ZPActivityViewController() override;
    void DidAppear() override;

private:
    void Finish(const std::string* type, bool completed);

    std::vector<ZPObject*> items_;
    std::function<void(const std::string*, bool)> completion_;
};

// A tablet's popover: shows a controller pointing at a rectangle; a tap outside dismisses it
// and tells the delegate.
class ZP_EXPORT ZPPopoverController final : public ZPObject {
public:
    static ZPPopoverController* Make(ZPViewController* content);
    ZPKind Kind() const override { return ZPKind::kNull; }
    std::string Description() const override { return "<PopoverController>"; }
    void SetDidDismiss(std::function<void()> handler) { did_dismiss_ = std::move(handler); }
    void Present(ZPRect rect, ZPView* view, bool animated);
    bool IsPopoverVisible() const { return visible_; }
    // Dismissed by the program: the delegate is not told.
    void Dismiss(bool animated);
    ZPViewController* Content() const { return content_; }
    // The user's tap outside.
    void DismissByUser();
    ZPRect PointedAt() const { return pointed_at_; }

protected:
    ~ZPPopoverController() override;

private:
    ZPViewController* content_ = nullptr;
    bool visible_ = false;
    ZPRect pointed_at_;
    std::function<void()> did_dismiss_;
};
