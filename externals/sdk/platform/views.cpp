#include "externals/sdk/platform/views.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

#include "externals/sdk/platform/runloop.h"

ZPColor* ZPColor::MakeRgb(double red, double green, double blue, double alpha) {
    ZPColor* color = new (std::nothrow) ZPColor;
    if (color == nullptr) return nullptr;
    color->red = red;
    color->green = green;
    color->blue = blue;
    color->alpha = alpha;
    return color;
}

void ZPColor::HsbToRgb(double hue, double saturation, double brightness, double& r_red,
                       double& r_green, double& r_blue) {
    double h6 = hue * 6;
    int i = static_cast<int>(std::floor(h6)) % 6;
    if (i < 0) i += 6;
    double f = h6 - std::floor(h6);
    double v = brightness;
    double p = v * (1 - saturation);
    double q = v * (1 - saturation * f);
    double t = v * (1 - saturation * (1 - f));
    const double sectors[6][3] = {{v, t, p}, {q, v, p}, {p, v, t}, {p, q, v}, {t, p, v}, {v, p, q}};
    r_red = sectors[i][0];
    r_green = sectors[i][1];
    r_blue = sectors[i][2];
}

ZPColor* ZPColor::MakeHsb(double hue, double saturation, double brightness, double alpha) {
    double red = 0, green = 0, blue = 0;
    HsbToRgb(hue, saturation, brightness, red, green, blue);
    return MakeRgb(red, green, blue, alpha);
}

std::string ZPColor::Description() const {
    char text[96];
    snprintf(text, sizeof text, "<color %g %g %g %g>", red, green, blue, alpha);
    return text;
}

ZPView* ZPView::Make(ZPRect frame) {
    ZPView* view = new (std::nothrow) ZPView;
    if (view != nullptr) view->frame_ = frame;
    return view;
}

ZPView::~ZPView() {
    for (ZPView* view : subviews_) {
        view->superview_ = nullptr;
        view->Release();
    }
    if (background_ != nullptr) background_->Release();
    if (layer_.border_color != nullptr) layer_.border_color->Release();
}

void ZPView::AddSubview(ZPView* view) {
    if (view == nullptr || view == this) return;
    view->Retain();
    view->RemoveFromSuperview();
    view->superview_ = this;
    subviews_.push_back(view);
}

void ZPView::RemoveFromSuperview() {
    ZPView* parent = superview_;
    if (parent == nullptr) return;
    auto found = std::find(parent->subviews_.begin(), parent->subviews_.end(), this);
    if (found != parent->subviews_.end()) parent->subviews_.erase(found);
    superview_ = nullptr;
    Release();
}

void ZPView::SetBackgroundColor(ZPColor* color) {
    if (color != nullptr) color->Retain();
    if (background_ != nullptr) background_->Release();
    background_ = color;
}

ZPView* ZPView::HitTest(ZPPoint point) {
    if (hidden || alpha < 0.01 || !user_interaction_enabled || !Bounds().Contains(point.x, point.y))
        return nullptr;
    for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
        ZPRect frame = (*it)->frame_;
        if (ZPView* found = (*it)->HitTest({point.x - frame.x, point.y - frame.y})) return found;
    }
    return this;
}

ZPPoint ZPView::ConvertTo(ZPPoint point, const ZPView* other) const {
    for (const ZPView* view = this; view != nullptr && view != other; view = view->superview_) {
        point.x += view->frame_.x;
        point.y += view->frame_.y;
    }
    return point;
}

ZPPoint ZPView::ConvertFrom(ZPPoint point, const ZPView* other) const {
    ZPPoint origin = ConvertTo({0, 0}, other);
    return {point.x - origin.x, point.y - origin.y};
}

void ZPView::TouchesBegan(ZPPoint point) {
    if (controller_ != nullptr)
        controller_->TouchesBegan(point);
    else if (superview_ != nullptr)
        superview_->TouchesBegan({point.x + frame_.x, point.y + frame_.y});
}

void ZPView::TouchesMoved(ZPPoint point) {
    if (controller_ != nullptr)
        controller_->TouchesMoved(point);
    else if (superview_ != nullptr)
        superview_->TouchesMoved({point.x + frame_.x, point.y + frame_.y});
}

void ZPView::TouchesEnded(ZPPoint point) {
    if (controller_ != nullptr)
        controller_->TouchesEnded(point);
    else if (superview_ != nullptr)
        superview_->TouchesEnded({point.x + frame_.x, point.y + frame_.y});
}

bool ZPView::TapTitled(const std::string& title) {
    for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it)
        if (!(*it)->hidden && (*it)->TapTitled(title)) return true;
    return false;
}

ZPViewController* ZPViewController::Make() {
    return new (std::nothrow) ZPViewController;
}

ZPViewController::~ZPViewController() {
    if (presented_ != nullptr) {
        presented_->parent_ = nullptr;
        presented_->Release();
    }
    SetView(nullptr);
}

void ZPViewController::LoadView() {
    ZPRect frame = ZPScreen::ApplicationFrame();
    SetView(ZPView::Make({0, 0, frame.width, frame.height}));
}

void ZPViewController::SetView(ZPView* view) {
    if (view_ != nullptr) {
        view_->controller_ = nullptr;
        view_->Release();
    }
    view_ = view;
    if (view_ != nullptr) view_->controller_ = this;
}

ZPView* ZPViewController::View() {
    if (view_ == nullptr) LoadView();
    return view_;
}

void ZPViewController::PresentViewController(ZPViewController* controller, bool animated,
                                             std::function<void()> completion) {
    if (controller != nullptr && presented_ != nullptr && presented_->dismissing_ && !pending_) {
        controller->Retain();
        pending_ = [this, controller, animated, completion = std::move(completion)]() mutable {
            PresentViewController(controller, animated, std::move(completion));
            controller->Release();
        };
        return;
    }
    // One presented controller at a time, and a controller shown once.
    if (controller == nullptr || presented_ != nullptr || controller->parent_ != nullptr) return;
    presented_ = static_cast<ZPViewController*>(controller->Retain());
    controller->parent_ = this;
    ZPRecord("present " + controller->ClassName());
    (void)controller->View();
    controller->Retain();
    auto finish = [controller, completion = std::move(completion)] {
        if (completion) completion();
        if (controller->parent_ != nullptr) controller->DidAppear();
        controller->Release();
    };
    if (animated)
        ZPAfter(kAnimationMs, std::move(finish));
    else
        finish();
}

void ZPViewController::DismissViewController(bool animated, std::function<void()> completion) {
    ZPViewController* target = presented_ != nullptr ? presented_
                               : parent_ != nullptr  ? this
                                                     : nullptr;
    if (target == nullptr) {
        if (completion) completion();
        return;
    }
    ZPViewController* presenter = target->parent_;
    if (target->dismissing_) return;
    target->dismissing_ = true;
    ZPRecord("dismiss " + target->ClassName());
    presenter->Retain();
    target->Retain();
    auto finish = [presenter, target, completion = std::move(completion)] {
        target->dismissing_ = false;
        if (presenter->presented_ == target) {
            presenter->presented_ = nullptr;
            target->parent_ = nullptr;
            target->Release();
        }
        if (completion) completion();
        if (presenter->pending_) {
            auto pending = std::move(presenter->pending_);
            presenter->pending_ = nullptr;
            pending();
        }
        target->Release();
        presenter->Release();
    };
    if (animated)
        ZPAfter(kAnimationMs, std::move(finish));
    else
        finish();
}

void ZPViewController::DidAppear() {
    ZPSimulator* simulator = ZPSimulator::Current();
    if (simulator == nullptr) return;
    Retain();
    // Each callback holds its own reference; the one taken here is handed to whichever runs.
    simulator->Interact(
        "present",
        [this](const ZPAnswer& answer) {
            if (parent_ != nullptr) RunSteps(answer);
            Release();
        },
        [this] {
            if (parent_ != nullptr) UserCancelled();
            Release();
        });
}

void ZPViewController::RunSteps(const ZPAnswer& answer) {
    ZPView* top = View();
    for (const ZPStep& step : answer.steps) {
        // A step that ended the presentation ends the answer.
        if (parent_ == nullptr) return;
        const auto& n = step.numbers;
        if (step.verb == "touch") {
            ZPSimulateTouch(top, {n[0], n[1]});
        } else if (step.verb == "drag") {
            ZPSimulateDrag(top, {n[0], n[1]}, {n[2], n[3]});
        } else if (step.verb == "type") {
            ZPView* field = top->HitTest({n[0], n[1]});
            if (field == nullptr || !field->TypeText(step.text)) {
                char where[64];
                snprintf(where, sizeof where, "%g %g", n[0], n[1]);
                ZPComplain(std::string("simulator: no text field at ") + where);
            }
        } else if (step.verb == "tap") {
            if (!top->TapTitled(step.text)) ZPComplain("simulator: nothing titled " + step.text);
        }
    }
}

namespace {

class MainView final : public ZPView {
public:
    std::string ClassName() const override { return "MainView"; }
};

class MainViewController final : public ZPViewController {
public:
    std::string ClassName() const override { return "RootViewController"; }

protected:
    void LoadView() override {
        auto* view = new MainView;
        ZPRect frame = ZPScreen::ApplicationFrame();
        view->SetFrame({0, 0, frame.width, frame.height});
        SetView(view);
    }
    // The engine's own view answers nothing of the simulated user's.
    void DidAppear() override {}
};

}  // namespace

ZPViewController* ZPWindow::RootViewController() {
    static ZPViewController* const root = new MainViewController;
    return root;
}

ZPView* ZPWindow::MainView() {
    return RootViewController()->View();
}

void ZPWindow::Tap(ZPPoint point) {
    ZPSimulateTouch(MainView(), point);
}

void ZPSimulateTouch(ZPView* top, ZPPoint point) {
    ZPSimulateDrag(top, point, point);
}

void ZPSimulateDrag(ZPView* top, ZPPoint from, ZPPoint to) {
    ZPView* view = top->HitTest(from);
    if (view == nullptr) return;
    // Held while its handlers run: one may take it from the screen.
    view->Retain();
    ZPPoint start = view->ConvertFrom(from, top);
    ZPPoint end = view->ConvertFrom(to, top);
    view->TouchesBegan(start);
    if (to.x != from.x || to.y != from.y) view->TouchesMoved(end);
    view->TouchesEnded(end);
    view->Release();
}
