#include "externals/sdk/xj_interface.h"

#if !XJ_WINDOWS_FORM
#include <cstdio>
#include <cstdlib>
#include <string>

#include "externals/sdk/platform/runloop.h"
#endif

XJError XJInterfaceQueryViewScale(double* r_scale) {
    double scale = 1.0;
    if (s_interface->interface_query(kQVExternalInterfaceQueryViewScale, &scale) != kXJErrorNone)
        scale = 1.0;
    *r_scale = scale;
    return kXJErrorNone;
}

#if !XJ_WINDOWS_FORM
namespace {

enum : uint32_t { kQueryView = 1, kQueryRootViewController = 3 };

// The host's answer to a query for a platform object, or the simulated platform's own when the
// host has none (standalone refuses these queries).
XJError QueryObject(uint32_t question, void** r_object, void* own) {
    void* object = nullptr;
    XJError code = s_interface->interface_query(question, &object);
    if (code == kQVExternalUnknownInterfaceQuery) {
        object = own;
        code = kXJErrorNone;
    }
    if (code == kXJErrorNone) *r_object = object;
    return code;
}

XJError QueryRoot(ZPViewController** r_root) {
    void* root = nullptr;
    XJError code = QueryObject(kQueryRootViewController, &root, ZPWindow::RootViewController());
    if (code == kXJErrorNone) *r_root = static_cast<ZPViewController*>(root);
    return code;
}

class PresentBlock final : public XJBlock {
public:
    PresentBlock(ZPViewController* root, ZPViewController* controller, bool animated)
        : root_(root), controller_(controller), animated_(animated) {}
    void Invoke() override { root_->PresentViewController(controller_, animated_); }

private:
    ZPViewController* root_;
    ZPViewController* controller_;
    bool animated_;
};

class DismissBlock final : public XJBlock {
public:
    DismissBlock(ZPViewController* controller, bool animated)
        : controller_(controller), animated_(animated) {}
    void Invoke() override { controller_->DismissViewController(animated_); }

private:
    ZPViewController* controller_;
    bool animated_;
};

void perform_DismissBreak() {
    (void)s_interface->wait_break(nullptr);
}

}  // namespace

XJError XJInterfaceQueryView(ZPView** r_view) {
    void* view = nullptr;
    XJError code = QueryObject(kQueryView, &view, ZPWindow::MainView());
    if (code == kXJErrorNone) *r_view = static_cast<ZPView*>(view);
    return code;
}

ZPView* XJInterfaceMainView() {
    ZPView* view = nullptr;
    return XJInterfaceQueryView(&view) == kXJErrorNone ? view : nullptr;
}

bool XJInterfaceRectFromTargetOrString(const char* text, ZPRect& r_rect) {
    r_rect = {};
    std::string rect = text;
    if (rect.empty()) {
        XJObjectRef target = nullptr;
        if (XJContextTarget(&target) == kXJErrorNone && target != nullptr) {
            char* value = nullptr;
            if (XJObjectGet(target, kXJTypeNativeCString, "rect", nullptr, &value) ==
                    kXJErrorNone &&
                value != nullptr) {
                rect = value;
                free(value);
            }
            (void)XJObjectRelease(target);
        }
    }
    float left = 0, top = 0, right = 0, bottom = 0;
    if (sscanf(rect.c_str(), " %f , %f , %f , %f ", &left, &top, &right, &bottom) != 4)
        return false;
    double scale = 1.0;
    if (XJInterfaceQueryViewScale(&scale) != kXJErrorNone || scale <= 0) scale = 1.0;
    r_rect = {left / scale, top / scale, static_cast<double>(right - left) / scale,
              static_cast<double>(bottom - top) / scale};
    return true;
}

XJError XJInterfacePresentModalViewController(ZPViewController* controller, bool animated) {
    ZPViewController* root = nullptr;
    if (XJError code = QueryRoot(&root)) return code;
    PresentBlock block(root, controller, animated);
    // Version 4 on: on the system thread; before it, on the calling thread.
    return XJRunBlockOnSystemThread(block);
}

XJError XJInterfaceDismissModalViewController(ZPViewController* controller, bool animated) {
    ZPViewController* root = nullptr;
    if (XJError code = QueryRoot(&root)) return code;
    DismissBlock block(controller, animated);
    if (XJError code = XJRunBlockOnSystemThread(block)) return code;
    // Each engine wait returns within about 10 ms, so the end of the dismissal is seen promptly.
    ZPTimer* timer = ZPTimer::Make(10, 10, perform_DismissBreak);
    if (timer == nullptr) return kXJErrorOutOfMemory;
    timer->AddToMainRunLoop();
    while (controller->ParentViewController() != nullptr) {
        XJError code = s_interface->wait_run(nullptr, 0);
        if (code != kXJErrorNone) break;
    }
    timer->Invalidate();
    timer->Release();
    return kXJErrorNone;
}
#endif
