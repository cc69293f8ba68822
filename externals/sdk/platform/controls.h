// STAND-IN(phone-platform): controls and their events, and buttons with per-state titles,
// colours and images.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "externals/sdk/platform/fonts.h"
#include "externals/sdk/platform/images.h"
#include "externals/sdk/platform/views.h"

enum : uint32_t {
    kZPControlEventTouchDown = 1,
    kZPControlEventTouchDownRepeat = 2,
    kZPControlEventTouchUpInside = 64,
    kZPControlEventTouchUpOutside = 128,
    kZPControlEventTouchCancel = 256,
};

enum : uint32_t {
    kZPControlStateNormal = 0,
    kZPControlStateHighlighted = 1,
    kZPControlStateDisabled = 2,
    kZPControlStateSelected = 4,
};

struct ZPEdgeInsets {
    double top = 0, left = 0, bottom = 0, right = 0;
};

class ZP_EXPORT ZPControl : public ZPView {
public:
    std::string ClassName() const override { return "Control"; }
    // The action runs for each event of the mask, in the order the actions were added.
    void AddAction(uint32_t events, std::function<void(uint32_t event)> action);
    void RemoveActions() { actions_.clear(); }
    void SendActions(uint32_t event);

    bool enabled = true;
    bool highlighted = false;
    bool selected = false;

    // A disabled control takes no touches; one that ends outside its bounds is touch up
    // outside.
    void TouchesBegan(ZPPoint point) override;
    void TouchesEnded(ZPPoint point) override;

private:
    std::vector<std::pair<uint32_t, std::function<void(uint32_t)>>> actions_;
};

class ZP_EXPORT ZPButton final : public ZPControl {
public:
    // Types 0 (custom) to 5 (system, detail disclosure, info light, info dark, contact add).
    static ZPButton* Make(int type);
    std::string ClassName() const override { return "Button"; }
    int Type() const { return type_; }

    // Per state: none when the state has none of its own.
    void SetTitle(uint32_t state, const std::string* title);
    const std::string* Title(uint32_t state) const;
    void SetTitleColor(uint32_t state, ZPColor* color);
    ZPColor* TitleColor(uint32_t state) const;
    void SetImage(uint32_t state, ZPImage* image);
    ZPImage* Image(uint32_t state) const;
    void SetBackgroundImage(uint32_t state, ZPImage* image);
    ZPImage* BackgroundImage(uint32_t state) const;

    // The title label's font; retained.
    ZPFont* Font() const { return font_; }
    void SetFont(ZPFont* font);
    ZPColor* TintColor() const { return tint_; }
    void SetTintColor(ZPColor* color);

    bool reverses_title_shadow_when_highlighted = false;
    bool adjusts_image_when_highlighted = true;
    bool adjusts_image_when_disabled = true;
    bool shows_touch_when_highlighted = false;
    ZPEdgeInsets content_edge_insets;
    ZPEdgeInsets title_edge_insets;
    ZPEdgeInsets image_edge_insets;

    // The simulated user's "tap TITLE": a button whose normal title it is gets touch down and
    // touch up inside.
    bool TapTitled(const std::string& title) override;

protected:
    ~ZPButton() override;

private:
    int type_ = 0;
    std::map<uint32_t, std::string> titles_;
    std::map<uint32_t, ZPColor*> title_colors_;
    std::map<uint32_t, ZPImage*> images_;
    std::map<uint32_t, ZPImage*> background_images_;
    ZPFont* font_ = nullptr;
    ZPColor* tint_ = nullptr;
};

// Swaps a retained reference: retains the new object, releases the old.
template <typename T>
void ZPAssign(T*& slot, T* object) {
    if (object != nullptr) object->Retain();
    if (slot != nullptr) slot->Release();
    slot = object;
}

enum class ZPTextAlignment : uint8_t { kLeft, kCenter, kRight };

class ZP_EXPORT ZPLabel final : public ZPView {
public:
    std::string ClassName() const override { return "Label"; }
    std::string text;
    ZPTextAlignment alignment = ZPTextAlignment::kLeft;
};

class ZPTextField;

// What a text field asks of its delegate as it is edited.
class ZP_EXPORT ZPTextFieldDelegate {
public:
    virtual ~ZPTextFieldDelegate() = default;
    virtual void DidBeginEditing(ZPTextField&) {}
    virtual void DidEndEditing(ZPTextField&) {}
    // The characters from `start` (`length` of them) are to become `replacement`.
    virtual bool ShouldChange(ZPTextField&, size_t, size_t, const std::string&) { return true; }
    virtual bool ShouldReturn(ZPTextField&) { return true; }
};

class ZP_EXPORT ZPTextField final : public ZPControl {
public:
    std::string ClassName() const override { return "TextField"; }
    std::string text;
    ZPTextAlignment alignment = ZPTextAlignment::kLeft;
    // Not retained.
    ZPTextFieldDelegate* delegate = nullptr;

    bool IsEditing() const { return First() == this; }
    void BecomeFirstResponder();
    void ResignFirstResponder();
    // The simulated user taps the field (which begins editing with its whole text selected),
    // offers each character through the delegate, then presses the return key.
    bool TypeText(const std::string& typed) override;
    // A tap on the field begins editing.
    void TouchesEnded(ZPPoint point) override;

protected:
    ~ZPTextField() override;

private:
    static ZPTextField*& First();
    size_t selection_start_ = 0;
    size_t selection_length_ = 0;
};

class ZP_EXPORT ZPImageView final : public ZPView {
public:
    std::string ClassName() const override { return "ImageView"; }
    ZPImage* GetImage() const { return image_; }
    void SetImage(ZPImage* image) { ZPAssign(image_, image); }

protected:
    ~ZPImageView() override {
        if (image_ != nullptr) image_->Release();
    }

private:
    ZPImage* image_ = nullptr;
};

// A toolbar's item: a system item (Cancel, Save, Done), a flexible space, or a titled one.
struct ZP_EXPORT ZPBarButtonItem {
    enum class System : uint8_t { kNone, kCancel, kSave, kDone, kFlexibleSpace };
    System system = System::kNone;
    std::string title;
    std::function<void()> action;
    // The title the user taps it by: its own, or the system item's name.
    std::string TapTitle() const;
};

class ZP_EXPORT ZPToolbar final : public ZPView {
public:
    std::string ClassName() const override { return "Toolbar"; }
    void SetItems(std::vector<ZPBarButtonItem> items, bool) { items_ = std::move(items); }
    const std::vector<ZPBarButtonItem>& Items() const { return items_; }
    bool TapTitled(const std::string& title) override;

private:
    std::vector<ZPBarButtonItem> items_;
};

// A linear gradient's colours, evenly spaced; recorded, not drawn.
class ZP_EXPORT ZPGradient final : public ZPObject {
public:
    static ZPGradient* Make(std::vector<ZPColor*> colors);
    ZPKind Kind() const override { return ZPKind::kNull; }
    std::string Description() const override { return "<gradient>"; }
    const std::vector<ZPColor*>& Colors() const { return colors_; }

protected:
    ~ZPGradient() override;

private:
    std::vector<ZPColor*> colors_;
};
