/*
 * Puts the platform's modal choices before a simulated user and turns the scripted answer back
 * into a callback. Action sheets, the edit menu and activity sheets go through Ask, which hands
 * the current simulator one function for an answer and one for its absence, so the outcome arrives
 * by callback and not as a return value. The action sheet and the activity controller hold a
 * reference to themselves while an answer is pending. Popovers ask nothing themselves; they show
 * and hide a content controller, which may ask in turn.
 */
#include "externals/sdk/platform/sheets.h"

#include <new>

#include "externals/sdk/platform/device.h"
#include "externals/sdk/platform/simulator.h"

namespace {

// The user's answer of a kind, or the platform's cancel when there is none.
void Ask(const char* kind, std::function<void(const std::string& choice)> act,
         std::function<void()> cancel) {
    ZPSimulator* simulator = ZPSimulator::Current();
    if (simulator == nullptr) return;
    // Reading steps[0] relies on the scenario parser, which stores exactly one step for an answer
    // of the kinds asked here.
    simulator->Interact(
        kind, [act = std::move(act)](const ZPAnswer& answer) { act(answer.steps[0].text); },
        std::move(cancel));
}

}  // namespace

ZPURL* ZPURL::MakeWithString(const std::string& text) {
    if (text.empty()) return nullptr;
    // The loop variable is unsigned so that bytes from 0x80 up compare as large and are refused
    // along with blanks and control characters. A percent sign passes without a look at what
    // follows it.
    for (unsigned char c : text)
        if (c <= ' ' || c >= 0x7F ||
            std::string("\"<>\\^`{|}").find(static_cast<char>(c)) != std::string::npos)
            return nullptr;
    ZPURL* url = new (std::nothrow) ZPURL;
    if (url != nullptr) url->text_ = text;
    return url;
}

ZPActionSheet* ZPActionSheet::Make(const std::string*, const std::string* destructive) {
    ZPActionSheet* sheet = new (std::nothrow) ZPActionSheet;
    // The destructive button takes index 0, so the next button added gets index 1.
    if (sheet != nullptr && destructive != nullptr) sheet->AddButton(*destructive);
    return sheet;
}

int ZPActionSheet::AddButton(const std::string& title) {
    ZPRecord("sheet button " + title);
    buttons_.push_back(title);
    return NumberOfButtons() - 1;
}

void ZPActionSheet::ShowInView(ZPView*) {
    in_popover_ = false;
    Show();
}

void ZPActionSheet::ShowFromRect(ZPRect rect, ZPView*, bool) {
    in_popover_ = true;
    pointed_at_ = rect;
    Show();
}

void ZPActionSheet::Show() {
    ZPRecord(in_popover_ ? "present ActionSheet in popover" : "present ActionSheet");
    // Keeps the sheet alive until finish releases it. Release stands last in finish because the
    // handler before it is a member and may drop other references.
    Retain();
    auto finish = [this](int index) {
        ZPRecord("dismiss ActionSheet");
        if (dismissed_) dismissed_(index);
        Release();
    };
    Ask(
        "sheet",
        [this, finish](const std::string& choice) {
            // With the buttons Delete and Cancel and cancel_ at 1, the choice Cancel gives 1, and
            // "outside" gives -1, which becomes 1 over a view and stays -1 in a popover. Of equal
            // titles the first wins. An unknown title is complained about and then handled like
            // "outside".
            int index = -1;
            if (choice != "outside") {
                for (int i = 0; i < NumberOfButtons() && index < 0; ++i)
                    if (buttons_[static_cast<size_t>(i)] == choice) index = i;
                if (index < 0) ZPComplain("simulator: no sheet button " + choice);
            }
            // Outside a popover is the cancel button; on a phone there is no outside.
            if (index < 0 && !in_popover_) index = cancel_;
            finish(index);
        },
        [this, finish] { finish(in_popover_ ? -1 : cancel_); });
}

ZPMenuController& ZPMenuController::Shared() {
    static ZPMenuController* const shared = new ZPMenuController;
    return *shared;
}

void ZPMenuController::SetMenuItems(std::vector<Item> items) {
    for (const Item& item : items)
        ZPRecord("menu item " + item.title);
    items_ = std::move(items);
}

void ZPMenuController::SetTargetRect(ZPRect rect, ZPView*) {
    target_ = rect;
}

bool ZPMenuController::IsMenuVisible() const {
    if (visible_) return true;
    ZPSimulator* simulator = ZPSimulator::Current();
    // The scenario can claim that a menu already shows; the first Hide ends that claim for the
    // rest of the process.
    return !hidden_once_ && simulator != nullptr && simulator->Fact("menu.visible") == "true";
}

void ZPMenuController::SetMenuVisible(bool visible, bool) {
    if (!visible) {
        // Asks IsMenuVisible and not visible_, so that hiding the scenario's menu tells the
        // observers too.
        if (IsMenuVisible()) Hide();
        return;
    }
    if (items_.empty() || visible_) return;
    visible_ = true;
    uint64_t shown = ++shown_;
    ZPRecord("present Menu");
    // Each answer is for the menu shown when it was asked: a later menu asks again.
    Ask(
        "menu",
        [this, shown](const std::string& choice) {
            if (shown != shown_ || !visible_) return;
            if (choice != "dismiss") {
                bool found = false;
                for (const Item& item : items_) {
                    // Of two items with the same title only the first is performed. The menu still
                    // counts as visible during the action.
                    if (item.title == choice && !found) {
                        found = true;
                        auto action = item.action;
                        action();
                    }
                }
                if (!found) ZPComplain("simulator: no menu item " + choice);
            }
            Hide();
        },
        [this, shown] {
            if (shown == shown_ && visible_) Hide();
        });
}

void ZPMenuController::Hide() {
    bool was_visible = visible_;
    visible_ = false;
    hidden_once_ = true;
    if (was_visible) ZPRecord("dismiss Menu");
    // Calls a copy of the list, so an observer may add or remove observers while it runs; the
    // change counts from the next hide.
    auto observers = observers_;
    for (auto& [key, observer] : observers)
        observer();
}

void ZPMenuController::AddHideObserver(const void* key, std::function<void()> observer) {
    observers_.emplace_back(key, std::move(observer));
}

void ZPMenuController::RemoveHideObserver(const void* key) {
    // Removes each entry of the key, since the same key can have been added more than once.
    for (auto it = observers_.begin(); it != observers_.end();)
        it = it->first == key ? observers_.erase(it) : it + 1;
}

ZPActivityViewController* ZPActivityViewController::Make(std::vector<ZPObject*> items) {
    auto* controller = new (std::nothrow) ZPActivityViewController;
    if (controller == nullptr) return nullptr;
    // The items must not be null; each reference taken here is given back by the destructor.
    for (ZPObject* item : items)
        controller->items_.push_back(item->Retain());
    return controller;
}

ZPActivityViewController::~ZPActivityViewController() {
    for (ZPObject* item : items_)
        item->Release();
}

void ZPActivityViewController::DidAppear() {
    // Balanced by the Release that follows Finish in both callbacks.
    Retain();
    Ask(
        "activity",
        [this](const std::string& choice) {
            if (choice == "cancel")
                Finish(nullptr, false);
            else
                Finish(&choice, true);
            Release();
        },
        [this] {
            Finish(nullptr, false);
            Release();
        });
}

void ZPActivityViewController::Finish(const std::string* type, bool completed) {
    // Presented modally, the sheet takes itself away and tells its owner once it has gone; in
    // a popover its owner takes it away.
    auto done = [this, chosen = type != nullptr ? *type : std::string(), typed = type != nullptr,
                 completed] {
        if (completion_) completion_(typed ? &chosen : nullptr, completed);
    };
    if (ParentViewController() != nullptr)
        DismissViewController(true, std::move(done));
    else
        done();
}

ZPPopoverController* ZPPopoverController::Make(ZPViewController* content) {
    auto* popover = new (std::nothrow) ZPPopoverController;
    if (popover != nullptr && content != nullptr)
        popover->content_ = static_cast<ZPViewController*>(content->Retain());
    return popover;
}

ZPPopoverController::~ZPPopoverController() {
    if (content_ != nullptr) content_->Release();
}

void ZPPopoverController::Present(ZPRect rect, ZPView*, bool) {
    if (visible_ || content_ == nullptr) return;
    // Set before DidAppear, so a Present made from inside it returns at once.
    visible_ = true;
    pointed_at_ = rect;
    ZPRecord("present " + content_->ClassName() + " in popover");
    (void)content_->View();
    content_->DidAppear();
}

void ZPPopoverController::Dismiss(bool) {
    // Present sets visible_ only when there is content, so content_ needs no null check below.
    if (!visible_) return;
    visible_ = false;
    ZPRecord("dismiss " + content_->ClassName() + " in popover");
}

void ZPPopoverController::DismissByUser() {
    if (!visible_) return;
    // Hidden first, so the handler finds the popover gone and can present it again.
    Dismiss(true);
    if (did_dismiss_) did_dismiss_();
}
