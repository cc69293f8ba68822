/*
 * Turns touches and simulated taps or typing into control events, delegate calls and item actions.
 * Touch handlers keep the highlighted flag and pass the event to SendActions, which runs the
 * actions whose mask has its bit. Buttons and gradients hold counted references to the objects
 * they show and release them in their destructors. Text fields share one static pointer to the
 * field being edited, so at most one is edited at a time.
 */
#include "externals/sdk/platform/controls.h"

#include <new>

void ZPControl::AddAction(uint32_t events, std::function<void(uint32_t)> action) {
    actions_.emplace_back(events, std::move(action));
}

void ZPControl::SendActions(uint32_t event) {
    // Held while the actions run: one may delete the control.
    Retain();
    // Runs over a copy, so an action may add or remove actions without upsetting the loop; such
    // changes count from the next event on.
    auto actions = actions_;
    for (auto& [mask, action] : actions)
        if ((mask & event) != 0) action(event);
    Release();
}

void ZPControl::TouchesBegan(ZPPoint) {
    if (!enabled) return;
    highlighted = true;
    SendActions(kZPControlEventTouchDown);
}

void ZPControl::TouchesEnded(ZPPoint point) {
    // The highlight marks a touch that began here, so an end without a beginning sends nothing.
    if (!enabled || !highlighted) return;
    highlighted = false;
    SendActions(Bounds().Contains(point.x, point.y) ? kZPControlEventTouchUpInside
                                                    : kZPControlEventTouchUpOutside);
}

ZPButton* ZPButton::Make(int type) {
    ZPButton* button = new (std::nothrow) ZPButton;
    if (button != nullptr) {
        button->type_ = type >= 0 && type <= 5 ? type : 0;
        button->font_ = ZPFont::SystemFont(15);
    }
    return button;
}

ZPButton::~ZPButton() {
    // SetFor never leaves a null pointer in these maps, so the entries need no check, unlike the
    // font and tint.
    for (auto* map : {&title_colors_})
        for (auto& [state, color] : *map)
            color->Release();
    for (auto* map : {&images_, &background_images_})
        for (auto& [state, image] : *map)
            image->Release();
    if (font_ != nullptr) font_->Release();
    if (tint_ != nullptr) tint_->Release();
}

namespace {

// Replaces the object of one state and erases the entry when the new one is null. The count test
// keeps map[state] from inserting an empty entry, and ZPAssign retains before it releases, so
// setting the same object again does not free it.
template <typename T>
void SetFor(std::map<uint32_t, T*>& map, uint32_t state, T* object) {
    T* old = map.count(state) != 0 ? map[state] : nullptr;
    ZPAssign(old, object);
    if (old != nullptr)
        map[state] = old;
    else
        map.erase(state);
}

template <typename T>
T* GetFor(const std::map<uint32_t, T*>& map, uint32_t state) {
    auto found = map.find(state);
    return found != map.end() ? found->second : nullptr;
}

}  // namespace

void ZPButton::SetTitle(uint32_t state, const std::string* title) {
    if (title != nullptr)
        titles_[state] = *title;
    else
        titles_.erase(state);
}

// The pointer leads into the map: a later title for the state changes the text behind it, and
// setting null ends it.
const std::string* ZPButton::Title(uint32_t state) const {
    auto found = titles_.find(state);
    return found != titles_.end() ? &found->second : nullptr;
}

void ZPButton::SetTitleColor(uint32_t state, ZPColor* color) {
    SetFor(title_colors_, state, color);
}
ZPColor* ZPButton::TitleColor(uint32_t state) const {
    return GetFor(title_colors_, state);
}
void ZPButton::SetImage(uint32_t state, ZPImage* image) {
    SetFor(images_, state, image);
}
ZPImage* ZPButton::Image(uint32_t state) const {
    return GetFor(images_, state);
}
void ZPButton::SetBackgroundImage(uint32_t state, ZPImage* image) {
    SetFor(background_images_, state, image);
}
ZPImage* ZPButton::BackgroundImage(uint32_t state) const {
    return GetFor(background_images_, state);
}

void ZPButton::SetFont(ZPFont* font) {
    ZPAssign(font_, font);
}

void ZPButton::SetTintColor(ZPColor* color) {
    ZPAssign(tint_, color);
}

bool ZPButton::TapTitled(const std::string& title) {
    const std::string* own = Title(kZPControlStateNormal);
    if (own == nullptr || *own != title || !enabled) return ZPView::TapTitled(title);
    highlighted = true;
    SendActions(kZPControlEventTouchDown);
    highlighted = false;
    SendActions(kZPControlEventTouchUpInside);
    return true;
}

ZPTextField*& ZPTextField::First() {
    static ZPTextField* first = nullptr;
    return first;
}

// The shared pointer holds no reference, so it must be cleared here or it would outlive the field.
ZPTextField::~ZPTextField() {
    if (First() == this) First() = nullptr;
}

void ZPTextField::BecomeFirstResponder() {
    if (First() == this) return;
    // The old field resigns first, so its delegate hears the end of editing before the new field's
    // delegate hears the beginning.
    if (First() != nullptr) First()->ResignFirstResponder();
    First() = this;
    if (delegate != nullptr) delegate->DidBeginEditing(*this);
}

void ZPTextField::ResignFirstResponder() {
    if (First() != this) return;
    // Cleared before the delegate is told, so IsEditing is already false there and a nested call
    // returns at once.
    First() = nullptr;
    if (delegate != nullptr) delegate->DidEndEditing(*this);
}

void ZPTextField::TouchesEnded(ZPPoint point) {
    ZPControl::TouchesEnded(point);
    if (enabled && Bounds().Contains(point.x, point.y)) BecomeFirstResponder();
}

bool ZPTextField::TypeText(const std::string& typed) {
    Retain();
    BecomeFirstResponder();
    // Set after editing begins, since the delegate may change the text then. Typing "ab" over
    // "xyz" replaces all three characters with "a", then inserts "b" at 1; a refused character
    // leaves the selection for the next one.
    selection_start_ = 0;
    selection_length_ = text.size();
    for (char c : typed) {
        std::string replacement(1, c);
        if (delegate == nullptr ||
            delegate->ShouldChange(*this, selection_start_, selection_length_, replacement)) {
            text.replace(selection_start_, selection_length_, replacement);
            selection_start_ += 1;
            selection_length_ = 0;
        }
    }
    // The delegate may have ended editing during the typing; then the return key is not offered.
    if (IsEditing() && (delegate == nullptr || delegate->ShouldReturn(*this)))
        ResignFirstResponder();
    Release();
    return true;
}

std::string ZPBarButtonItem::TapTitle() const {
    switch (system) {
        case System::kCancel:
            return "Cancel";
        case System::kSave:
            return "Save";
        case System::kDone:
            return "Done";
        default:
            return title;
    }
}

bool ZPToolbar::TapTitled(const std::string& title) {
    for (const ZPBarButtonItem& item : items_) {
        if (item.system != ZPBarButtonItem::System::kFlexibleSpace && item.TapTitle() == title) {
            Retain();
            // A copy, because the action may replace the toolbar's items and so destroy the one it
            // came from. An item without an action still takes the tap.
            auto action = item.action;
            if (action) action();
            Release();
            return true;
        }
    }
    return ZPView::TapTitled(title);
}

ZPGradient* ZPGradient::Make(std::vector<ZPColor*> colors) {
    auto* gradient = new (std::nothrow) ZPGradient;
    if (gradient == nullptr) return nullptr;
    for (ZPColor* color : colors)
        gradient->colors_.push_back(static_cast<ZPColor*>(color->Retain()));
    return gradient;
}

ZPGradient::~ZPGradient() {
    for (ZPColor* color : colors_)
        color->Release();
}
