// tambAnswerColor: a full-screen colour picker over the application; the calling script waits
// for the colour the user saves.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "externals/device/tambAnswerColor/color_model.h"
#include "externals/sdk/platform/controls.h"
#include "externals/sdk/xj.h"
#include "externals/sdk/xj_interface.h"
#include "externals/sdk/xj_stub.h"

namespace {

// Goes back to the script in place of six hex digits, so a caller tells a cancel from a choice by
// this text.
const char kCancelled[] = "tambAnswerColor: user cancelled";

// Makes an opaque colour the caller must release. A short or unreadable text does not fail: such a
// pair counts as 0, so "FF" gives full red without green or blue.
ZPColor* ColorFromHexValue(const std::string& text) {
    double c[3];
    AnswerColorComponentsFromHex(text, c);
    return ZPColor::MakeRgb(c[0], c[1], c[2], 1);
}

// Alpha is left out, and the integers are truncated: a component of 0.5 becomes 127.
AnswerColorRgb RgbColorFromColor(const ZPColor* color) {
    return AnswerColorRgbFromComponents(color->red, color->green, color->blue);
}

std::string HexValueFromColor(const ZPColor* color) {
    return AnswerColorHexFromRgb(RgbColorFromColor(color));
}

// An empty text passes as well, which lets a field be cleared while it is edited.
bool StringIsValid(const std::string& text, const char* set) {
    return text.find_first_not_of(set) == std::string::npos;
}

// Keeps a drag that leaves the hue-saturation field or the brightness bar acting at the nearest
// edge.
double Clamp(double value) {
    return value < 0 ? 0 : value > 1 ? 1 : value;
}

std::string IntText(int32_t value) {
    char text[16];
    snprintf(text, sizeof text, "%i", value);
    return text;
}

// The lookup goes by this function's own address; it runs at the first call and the result is
// kept.
std::string& ResourceFolder() {
    static std::string folder = ZPResourceFolder(reinterpret_cast<const void*>(&ResourceFolder));
    return folder;
}

// The brightness bar: its colours, evenly spaced from left to right.
class GradientView final : public ZPView {
public:
    std::string ClassName() const override { return "GradientView"; }
    // A list equal to the current one, pointer by pointer, or one with fewer than two colours
    // changes nothing.
    void setColors(const std::vector<ZPColor*>& colors) {
        if (colors == _colors || colors.size() < 2) return;
        for (ZPColor* color : _colors)
            color->Release();
        if (_gradient != nullptr) _gradient->Release();
        _colors = colors;
        for (ZPColor* color : _colors)
            color->Retain();
        // The gradient is made from opaque copies, so alpha in the given colours does not show in
        // the bar.
        std::vector<ZPColor*> opaque;
        for (ZPColor* color : _colors)
            opaque.push_back(static_cast<ZPColor*>(
                ZPColor::MakeRgb(color->red, color->green, color->blue, 1.0)->Autorelease()));
        _gradient = ZPGradient::Make(opaque);
    }
    const ZPGradient* gradient() const { return _gradient; }

protected:
    ~GradientView() override {
        for (ZPColor* color : _colors)
            color->Release();
        if (_gradient != nullptr) _gradient->Release();
    }

private:
    ZPGradient* _gradient = nullptr;
    std::vector<ZPColor*> _colors;
};

class ColorPickerController;

class ColorPickerDelegate {
public:
    virtual ~ColorPickerDelegate() = default;
    virtual void colorPickerSaved(ColorPickerController& picker) = 0;
    virtual void colorPickerCancelled(ColorPickerController& picker) = 0;
};

// Typing and touches both end in setSelectedColor, which swaps the colour and rewrites the fields,
// the preview and the bar; moveSelectors then places the two marks from _hsvColor. The view
// pointers are borrowed from the view tree and stay null until LoadView has run.
class ColorPickerController final : public ZPViewController, public ZPTextFieldDelegate {
public:
    ColorPickerController(ZPColor* color, const std::string& title) : title_(title) {
        _selectedColor = static_cast<ZPColor*>(color->Retain());
    }
    std::string ClassName() const override { return "ColorPickerController"; }
    ZPColor* selectedColor() const { return _selectedColor; }
    // Not owned. run() clears it before releasing the picker, so that a picker still alive after
    // the call has nobody to report to.
    ColorPickerDelegate* delegate = nullptr;

protected:
    ~ColorPickerController() override {
        // A field that outlives the controller must not call back into it. The pointers are null
        // when LoadView never ran.
        for (ZPTextField* field : Fields())
            if (field != nullptr) field->delegate = nullptr;
        if (_selectedColor != nullptr) _selectedColor->Release();
    }

    // Stacks the parts with gaps of 10 between the areas. With H at 460 the preview ends at 113,
    // the hue-saturation container spans 123 to 353, the brightness bar 363 to 400 and the toolbar
    // 410 to 460.
    void LoadView() override {
        ZPRect frame = ZPScreen::ApplicationFrame();
        double W = frame.width, H = frame.height;
        // The controller keeps the reference Make gives.
        ZPView* root = ZPView::Make(frame);
        root->SetBackgroundColor(
            static_cast<ZPColor*>(ZPColor::MakeRgb(0.9f, 0.9f, 0.9f, 1)->Autorelease()));
        SetView(root);

        toolbar = new ZPToolbar;
        toolbar->SetFrame({0, H - 50, W, 50});
        // The actions capture this, so the toolbar must not fire them once the controller is gone.
        toolbar->SetItems(
            {{ZPBarButtonItem::System::kCancel, "", [this] { cancelButtonPressed(); }},
             {ZPBarButtonItem::System::kFlexibleSpace, "", {}},
             {ZPBarButtonItem::System::kSave, "", [this] { saveButtonPressed(); }}},
            false);
        Add(root, toolbar);

        AddLabel(root, "HSV", {10, 15, 35, 21});
        _hueField = AddField(root, {50, 10, 35, 31});
        _saturationField = AddField(root, {90, 10, 35, 31});
        _brightnessField = AddField(root, {130, 10, 35, 31});
        _colorView = ZPView::Make({175, 10, W - 185, 103});
        _colorView->Layer().corner_radius = 5;
        Add(root, _colorView);
        AddLabel(root, "RGB", {10, 51, 35, 21});
        _redField = AddField(root, {50, 46, 35, 31});
        _greenField = AddField(root, {90, 46, 35, 31});
        _blueField = AddField(root, {130, 46, 35, 31});
        AddLabel(root, "Hex", {10, 87, 35, 21});
        _hexField = AddField(root, {50, 82, 75, 31});

        _brightnessView = new GradientView;
        _brightnessView->SetFrame({10, H - 97, W - 20, 37});
        Add(root, _brightnessView);
        _horizontalSelector = new ZPImageView;
        ZPImage* mark = ZPImageNamed(ResourceFolder(), "HorizontalSelector.png");
        _horizontalSelector->SetImage(mark);
        // A missing image gives a mark of zero size instead of a failure. The position is
        // provisional until moveSelectors runs.
        _horizontalSelector->SetFrame({10, H - 97, mark != nullptr ? double(mark->Width()) : 0,
                                       mark != nullptr ? double(mark->Height()) : 0});
        if (mark != nullptr) mark->Release();
        _horizontalSelector->user_interaction_enabled = false;
        Add(root, _horizontalSelector);

        // Black lies behind the hue-saturation image because setColorValues uses the brightness as
        // the image's alpha: at 0.25 a quarter of the image shows and the rest is black.
        _container = ZPView::Make({10, 123, W - 20, H - 230});
        _container->SetBackgroundColor(
            static_cast<ZPColor*>(ZPColor::MakeRgb(0, 0, 0, 1)->Autorelease()));
        Add(root, _container);
        _hueSaturationView = new ZPImageView;
        _hueSaturationView->SetFrame(_container->Bounds());
        ZPImage* field = ZPImageNamed(ResourceFolder(), "HueSaturationGradient.png");
        _hueSaturationView->SetImage(field);
        if (field != nullptr) field->Release();
        _hueSaturationView->user_interaction_enabled = false;
        Add(_container, _hueSaturationView);
        _crosshairSelector = new ZPImageView;
        ZPImage* crosshair = ZPImageNamed(ResourceFolder(), "CrosshairSelector.png");
        _crosshairSelector->SetImage(crosshair);
        _crosshairSelector->SetFrame({0, 0, crosshair != nullptr ? double(crosshair->Width()) : 0,
                                      crosshair != nullptr ? double(crosshair->Height()) : 0});
        if (crosshair != nullptr) crosshair->Release();
        _crosshairSelector->user_interaction_enabled = false;
        Add(_container, _crosshairSelector);
        // Has to come last, as it writes to the fields and views made above.
        setColorValues();
    }

    void DidAppear() override {
        moveSelectors();
        ZPViewController::DidAppear();
    }
    // The simulated user gave no answer: the platform's cancel is the toolbar's.
    void UserCancelled() override { cancelButtonPressed(); }

    void TouchesBegan(ZPPoint location) override {
        // During an entry a touch picks up no selector. Outside the field it only ends the entry;
        // inside it does nothing.
        if (_entryField != nullptr) {
            ZPRect frame = _entryField->Frame();
            if (!frame.Contains(location.x, location.y)) _entryField->ResignFirstResponder();
            return;
        }
        if (_container->Frame().Contains(location.x, location.y)) {
            // The drag stays with the selector it began on, even when the finger leaves that area.
            _movingView = _crosshairSelector;
            evaluateTouchForHueSaturation(location);
        } else if (_brightnessView->Frame().Contains(location.x, location.y)) {
            _movingView = _horizontalSelector;
            evaluateTouchForBrightness(location);
        } else {
            return;
        }
        moveSelectors();
    }
    void TouchesMoved(ZPPoint location) override {
        // The null test keeps a move without a drag from matching a selector that has not been
        // made yet.
        if (_movingView == _crosshairSelector && _movingView != nullptr)
            evaluateTouchForHueSaturation(location);
        else if (_movingView == _horizontalSelector && _movingView != nullptr)
            evaluateTouchForBrightness(location);
        else
            return;
        moveSelectors();
    }
    void TouchesEnded(ZPPoint location) override {
        TouchesMoved(location);
        _movingView = nullptr;
    }

    void DidBeginEditing(ZPTextField& field) override { _entryField = &field; }
    bool ShouldChange(ZPTextField& field, size_t start, size_t length,
                      const std::string& replacement) override {
        // The text as it would read after the edit is tested, not the typed part alone.
        // std::string::replace throws when the start lies past the end, hence the min; it shortens
        // an overlong length itself.
        std::string text = field.text;
        text.replace(std::min(start, text.size()), length, replacement);
        if (&field == _hexField) return text.size() <= 6 && StringIsValid(text, "0123456789ABCDEF");
        if (text.size() > 3 || !StringIsValid(text, "0123456789")) return false;
        int limit = &field == _hueField                                        ? 360
                    : &field == _saturationField || &field == _brightnessField ? 100
                                                                               : 255;
        // An empty text converts to 0 and passes. In the hue field "36" may become "360" but not
        // "361".
        return atoi(text.c_str()) <= limit;
    }
    bool ShouldReturn(ZPTextField& field) override {
        field.ResignFirstResponder();
        return false;
    }
    // Rebuilds the colour from the group the edited field belongs to: hex alone, the three RGB
    // fields or the three HSV fields. The other groups are then rewritten from the result.
    void DidEndEditing(ZPTextField& field) override {
        ZPColor* color = nullptr;
        // An unusable entry is undone by setting the current colour again, which rewrites the
        // fields. The selectors can stay where they are.
        if (field.text.empty() || (&field == _hexField && !AnswerColorIsValidHex(field.text))) {
            setSelectedColor(_selectedColor);
            _entryField = nullptr;
            return;
        }
        if (&field == _hexField) {
            color = ColorFromHexValue(field.text);
        } else if (&field == _redField || &field == _greenField || &field == _blueField) {
            color = ZPColor::MakeRgb(atof(_redField->text.c_str()) / 255.0f,
                                     atof(_greenField->text.c_str()) / 255.0f,
                                     atof(_blueField->text.c_str()) / 255.0f, 1);
        } else {
            // Scaled to 0 to 1: hue 180, saturation 50 and brightness 100 go in as 0.5, 0.5 and 1.
            color = ZPColor::MakeHsb(atof(_hueField->text.c_str()) / 360.0f,
                                     atof(_saturationField->text.c_str()) / 100.0f,
                                     atof(_brightnessField->text.c_str()) / 100.0f, 1);
        }
        setSelectedColor(color);
        color->Release();
        moveSelectors();
        _entryField = nullptr;
    }

private:
    // Drops the creating reference, so afterwards the parent is what keeps the view alive.
    void Add(ZPView* parent, ZPView* view) {
        parent->AddSubview(view);
        view->Release();
    }
    void AddLabel(ZPView* root, const char* text, ZPRect frame) {
        auto* label = new ZPLabel;
        label->text = text;
        label->alignment = ZPTextAlignment::kRight;
        label->SetFrame(frame);
        Add(root, label);
    }
    ZPTextField* AddField(ZPView* root, ZPRect frame) {
        auto* field = new ZPTextField;
        field->SetFrame(frame);
        field->alignment = ZPTextAlignment::kCenter;
        field->SetBackgroundColor(
            static_cast<ZPColor*>(ZPColor::MakeRgb(1, 1, 1, 1)->Autorelease()));
        field->delegate = this;
        Add(root, field);
        return field;
    }
    std::vector<ZPTextField*> Fields() const {
        return {_hueField,   _saturationField, _brightnessField, _redField,
                _greenField, _blueField,       _hexField};
    }

    void setSelectedColor(ZPColor* color) {
        // Retain comes first because DidEndEditing may pass the current colour itself.
        // Autorelease, unlike Release, also leaves the old colour usable until the pool drains.
        color->Retain();
        if (_selectedColor != nullptr) _selectedColor->Autorelease();
        _selectedColor = color;
        setColorValues();
    }

    void setColorValues() {
        if (_colorView == nullptr) return;
        _colorView->SetBackgroundColor(_selectedColor);
        AnswerColorRgb rgb = RgbColorFromColor(_selectedColor);
        _redField->text = IntText(rgb.red);
        _greenField->text = IntText(rgb.green);
        _blueField->text = IntText(rgb.blue);
        _hexField->text = AnswerColorHexFromRgb(rgb);
        // Stored rounded to whole degrees and per cent, so the selectors and later touches work
        // from the values the fields show. Full red gives 0, 100 and 100.
        _hsvColor = AnswerColorHsvFromRgb(rgb);
        _hueField->text = IntText(_hsvColor.hueValue);
        _saturationField->text = IntText(_hsvColor.saturationValue);
        _brightnessField->text = IntText(_hsvColor.brightnessValue);
        // The bar runs from the current hue and saturation at full brightness on the left to black
        // on the right.
        ZPColor* top = ZPColor::MakeHsb(_hsvColor.hue, _hsvColor.saturation, 1, 1);
        ZPColor* black = ZPColor::MakeRgb(0, 0, 0, 1);
        _brightnessView->setColors({top, black});
        top->Release();
        black->Release();
        _hueSaturationView->alpha = _hsvColor.brightness;
    }

    void moveSelectors() {
        if (_colorView == nullptr) return;
        ZPRect field = _hueSaturationView->Bounds();
        ZPRect cross = _crosshairSelector->Frame();
        // Centres the crosshair on the colour, with full saturation at the top. In a field 300
        // wide, hue 0.5 puts the left edge of a mark 15 wide at 142.5.
        _crosshairSelector->SetFrame({field.width * _hsvColor.hue - cross.width / 2,
                                      (1 - _hsvColor.saturation) * field.height - cross.height / 2,
                                      cross.width, cross.height});
        ZPRect bar = _brightnessView->Frame();
        ZPRect mark = _horizontalSelector->Frame();
        // Brightness falls to the right: for a bar at x 10 and 300 wide, 0.75 centres the mark at
        // 85. evaluateTouchForBrightness is the inverse and must change with it.
        _horizontalSelector->SetFrame(
            {bar.x + (1 - _hsvColor.brightness) * bar.width - mark.width / 2,
             bar.y + bar.height * 0.5 - mark.height / 2, mark.width, mark.height});
    }

    void evaluateTouchForHueSaturation(ZPPoint location) {
        ZPRect container = _container->Frame();
        ZPRect bounds = _hueSaturationView->Bounds();
        double x = location.x - container.x, y = location.y - container.y;
        double hue = Clamp(x / bounds.width);
        double saturation = Clamp((bounds.height - y) / bounds.height);
        // Only hue and saturation come from the touch; the brightness is carried over.
        ZPColor* color = ZPColor::MakeHsb(hue, saturation, _hsvColor.brightness, 1);
        setSelectedColor(color);
        color->Release();
    }

    void evaluateTouchForBrightness(ZPPoint location) {
        ZPRect bar = _brightnessView->Frame();
        double x = location.x - bar.x;
        double brightness = Clamp((bar.width - x) / bar.width);
        ZPColor* color = ZPColor::MakeHsb(_hsvColor.hue, _hsvColor.saturation, brightness, 1);
        setSelectedColor(color);
        color->Release();
    }

    void cancelButtonPressed() {
        if (delegate != nullptr) delegate->colorPickerCancelled(*this);
    }
    void saveButtonPressed() {
        if (delegate != nullptr) delegate->colorPickerSaved(*this);
    }

    std::string title_;
    ZPColor* _selectedColor = nullptr;
    ZPView* _colorView = nullptr;
    ZPImageView* _hueSaturationView = nullptr;
    GradientView* _brightnessView = nullptr;
    ZPImageView* _horizontalSelector = nullptr;
    ZPImageView* _crosshairSelector = nullptr;
    ZPTextField* _hueField = nullptr;
    ZPTextField* _saturationField = nullptr;
    ZPTextField* _brightnessField = nullptr;
    ZPTextField* _redField = nullptr;
    ZPTextField* _greenField = nullptr;
    ZPTextField* _blueField = nullptr;
    ZPTextField* _hexField = nullptr;
    AnswerColorHsv _hsvColor;
    ZPTextField* _entryField = nullptr;
    ZPView* _movingView = nullptr;
    ZPView* _container = nullptr;
    ZPToolbar* toolbar = nullptr;
};

// Joins the blocking script call to the picker: run() presents it and waits, and either delegate
// call sets the result and breaks the wait.
class com_tamb_AnswerColor_ModalAnswerColor final : public ColorPickerDelegate {
public:
    // Holds its own reference to the wait until the destructor, beside the one tambAnswerColor
    // keeps.
    explicit com_tamb_AnswerColor_ModalAnswerColor(XJWaitRef wait) : tBlockingWait(wait) {
        (void)XJWaitRetain(tBlockingWait);
    }
    ~com_tamb_AnswerColor_ModalAnswerColor() override { (void)XJWaitRelease(tBlockingWait); }
    com_tamb_AnswerColor_ModalAnswerColor(const com_tamb_AnswerColor_ModalAnswerColor&) = delete;
    com_tamb_AnswerColor_ModalAnswerColor& operator=(const com_tamb_AnswerColor_ModalAnswerColor&) =
        delete;

    // Carries the starting hex digits into run() and the chosen digits or the cancel text out of
    // it.
    std::string color;

    std::string run() {
        ColorPickerController* picker = nullptr;
        // The block captures locals by reference and picker is used straight after, so the block
        // must have finished when the call that runs it returns.
        XJFunctionBlock make([&] {
            ZPColor* start = ColorFromHexValue(color);
            picker = new ColorPickerController(start, "Color Picker");
            start->Release();
            picker->delegate = this;
        });
        (void)XJRunBlockOnSystemThread(make);
        (void)XJInterfacePresentModalViewController(picker, true);
        (void)XJWaitRun(tBlockingWait);
        (void)XJInterfaceDismissModalViewController(picker, true);
        picker->delegate = nullptr;
        picker->Release();
        return color;
    }

    void colorPickerSaved(ColorPickerController& picker) override {
        // Set before the wait is broken, because run() returns it once the wait ends.
        color = HexValueFromColor(picker.selectedColor());
        (void)XJWaitBreak(tBlockingWait);
    }
    void colorPickerCancelled(ColorPickerController&) override {
        color = kCancelled;
        (void)XJWaitBreak(tBlockingWait);
    }

private:
    XJWaitRef tBlockingWait;
};

// The result comes from strdup on both paths, so it must be freed by whoever ends up with it.
char* tambAnswerColor(const char* pColor) {
    XJWaitRef wait = nullptr;
    if (XJWaitCreate(0, &wait) != kXJErrorNone) {
        XJExceptionRaise("out of memory");
        return strdup("");
    }
    com_tamb_AnswerColor_ModalAnswerColor* modal = nullptr;
    XJFunctionBlock make([&] {
        modal = new com_tamb_AnswerColor_ModalAnswerColor(wait);
        modal->color = pColor;
    });
    (void)XJRunBlockOnSystemThread(make);
    // Called outside the block above, since it waits for the user on the calling thread.
    std::string result = modal->run();
    delete modal;
    (void)XJWaitRelease(wait);
    return strdup(result.c_str());
}

// The colour may be left out; the picker then starts from white.
const XJParam kParams[] = {{"pColor", XJParamType::kCString, true, 0, "FFFFFF", nullptr}};
const XJHandlerDecl kDecl = {kParams, 1, XJResultType::kCString, nullptr};

void do_handler__tambAnswerColor(XJStubCall* call) {
    XJArg args[2];
    if (!XJStubBegin(*call, kDecl, args)) return;
    XJArg value;
    value.text = tambAnswerColor(args[0].text);
    XJStubEnd(*call, kDecl, args, &value);
}

// It runs the engine's loop while the picker shows, so on the calling thread.
bool handler__tambAnswerColor(__QVVariable** argv, uint32_t argc, __QVVariable* result) {
    return XJStubOuter(argv, argc, result, do_handler__tambAnswerColor, false);
}

const QVExternalHandler kQVExternalHandlers[] = {
    {kQVExternalHandlerFunction, "tambAnswerColor", handler__tambAnswerColor},
    {kQVExternalHandlerEnd, nullptr, nullptr},
};

}  // namespace

bool tambAnswerColorStartup(void) {
    return true;
}

void tambAnswerColorShutdown(void) {}

XJ_DEFINE_EXTERNAL(tambAnswerColor, kQVExternalHandlers)
