// STAND-IN(phone-platform): views, view controllers and the main window. Views keep their
// frame, subviews in order and drawing attributes and answer hit-tests; view controllers load
// their view lazily and present and dismiss modally, an animated change completing 30 ms later.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "externals/sdk/platform/device.h"
#include "externals/sdk/platform/objects.h"
#include "externals/sdk/platform/simulator.h"

class ZPViewController;

struct ZPPoint {
    double x = 0, y = 0;
};

// Components are doubles from 0 to 1.
class ZP_EXPORT ZPColor final : public ZPObject {
public:
    static ZPColor* MakeRgb(double red, double green, double blue, double alpha);
    // Hue, saturation and brightness by the sector rule.
    static ZPColor* MakeHsb(double hue, double saturation, double brightness, double alpha);
    static void HsbToRgb(double hue, double saturation, double brightness, double& r_red,
                         double& r_green, double& r_blue);
    ZPKind Kind() const override { return ZPKind::kNull; }
    std::string Description() const override;
    double red = 0, green = 0, blue = 0, alpha = 1;
};

struct ZP_EXPORT ZPLayer {
    double corner_radius = 0;
    double border_width = 0;
    // Retained; none is no border colour.
    ZPColor* border_color = nullptr;
};

class ZP_EXPORT ZPView : public ZPObject {
public:
    static ZPView* Make(ZPRect frame);
    ZPKind Kind() const override { return ZPKind::kNull; }
    std::string Description() const override { return "<" + ClassName() + ">"; }
    virtual std::string ClassName() const { return "View"; }

    ZPRect Frame() const { return frame_; }
    virtual void SetFrame(ZPRect frame) { frame_ = frame; }
    // The view's own coordinates: origin 0, 0 and the frame's size.
    ZPRect Bounds() const { return {0, 0, frame_.width, frame_.height}; }
    ZPView* Superview() const { return superview_; }
    const std::vector<ZPView*>& Subviews() const { return subviews_; }
    // Retains the view and puts it in front of the others, taking it from its old superview.
    void AddSubview(ZPView* view);
    void RemoveFromSuperview();
    bool hidden = false;
    double alpha = 1;
    ZPLayer& Layer() { return layer_; }
    ZPColor* BackgroundColor() const { return background_; }
    void SetBackgroundColor(ZPColor* color);

    // The frontmost visible view under the point (in this view's coordinates), or none.
    ZPView* HitTest(ZPPoint point);
    // A point of this view in the coordinates of `other` (an ancestor or the top).
    ZPPoint ConvertTo(ZPPoint point, const ZPView* other) const;
    ZPPoint ConvertFrom(ZPPoint point, const ZPView* other) const;

    // Touches in the view's own coordinates. A view that does not take them hands them on: to
    // its controller when it is one's view, else to its superview.
    virtual void TouchesBegan(ZPPoint point);
    virtual void TouchesMoved(ZPPoint point);
    virtual void TouchesEnded(ZPPoint point);
    // Hit-testing passes over a view that takes no touches.
    bool user_interaction_enabled = true;
    // The simulated user's "tap TITLE": the view (or item) of that title acts and answers
    // true; the search goes through the subviews, front first.
    virtual bool TapTitled(const std::string& title);
    // The simulated user's typing on a text field at that view; false when it is none.
    virtual bool TypeText(const std::string&) { return false; }

protected:
    ~ZPView() override;

private:
    ZPRect frame_;
    ZPView* superview_ = nullptr;
    std::vector<ZPView*> subviews_;
    ZPLayer layer_;
    ZPColor* background_ = nullptr;
    // Not retained: the controller whose view this is.
    friend class ZPViewController;
    ZPViewController* controller_ = nullptr;
};

class ZP_EXPORT ZPViewController : public ZPObject {
public:
    static ZPViewController* Make();
    ZPKind Kind() const override { return ZPKind::kNull; }
    std::string Description() const override { return "<" + ClassName() + ">"; }
    virtual std::string ClassName() const { return "ViewController"; }

    // Loaded on first use.
    ZPView* View();
    bool IsViewLoaded() const { return view_ != nullptr; }
    // The controller that presented this one; none when it is not presented.
    ZPViewController* ParentViewController() const { return parent_; }
    ZPViewController* PresentedViewController() const { return presented_; }

    // Shows `controller` over this one: its parent is set at once, the completion runs when the
    // change is over (at once, or 30 ms later when animated).
    void PresentViewController(ZPViewController* controller, bool animated,
                               std::function<void()> completion = {});
    // Sent to a presented controller, dismisses it; sent to a presenter, dismisses what it
    // presented. The parent is cleared when the change is over.
    void DismissViewController(bool animated, std::function<void()> completion = {});

    static constexpr uint64_t kAnimationMs = 30;

    // Touches its view hands on, in the view's coordinates; the default takes none.
    virtual void TouchesBegan(ZPPoint) {}
    virtual void TouchesMoved(ZPPoint) {}
    virtual void TouchesEnded(ZPPoint) {}

protected:
    ~ZPViewController() override;
    // Makes the view; the default is a plain view filling the application frame.
    virtual void LoadView();
    void SetView(ZPView* view);
    // The presentation is over: the simulated user answers what the controller shows. The
    // default, for a controller of an external's own, takes an answer of kind "present" and
    // runs its steps on the view; without one, UserCancelled.
    virtual void DidAppear();
    virtual void UserCancelled() {}
    // The steps of a "present" answer on the view.
    void RunSteps(const ZPAnswer& answer);

private:
    // A popover shows its content without presenting it.
    friend class ZPPopoverController;

    ZPView* view_ = nullptr;
    ZPViewController* parent_ = nullptr;
    ZPViewController* presented_ = nullptr;
    // Set while an animated dismissal runs; a presentation asked meanwhile waits for its end.
    bool dismissing_ = false;
    std::function<void()> pending_;
};

// The main window: its root view controller shows the engine's main view, filling the
// application frame.
class ZP_EXPORT ZPWindow {
public:
    static ZPViewController* RootViewController();
    static ZPView* MainView();
    // A tap at a point of the main view, to the view hit-testing finds there.
    static void Tap(ZPPoint point);
};

// The simulated user's touches on a view: begins and ends at a point of `top`.
ZP_EXPORT void ZPSimulateTouch(ZPView* top, ZPPoint point);
ZP_EXPORT void ZPSimulateDrag(ZPView* top, ZPPoint from, ZPPoint to);
