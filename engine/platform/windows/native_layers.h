// The Windows native layer: the control's window inside a container child window of the
// stack's window.
#pragma once

#include <windows.h>

#include "engine/platform/native_layer.h"

class QVNativeLayerWin32 : public QVNativeLayer {
public:
    QVNativeLayerWin32(QVObject* object, HWND view) : QVNativeLayer(object), view_(view) {}
    ~QVNativeLayerWin32() override;

    [[nodiscard]] bool GetNativeView(void*& r_view) override {
        r_view = view_;
        return true;
    }
    HWND GetContainer() const { return container_; }
    // The container when there is one, else the view: what sits among the stack's children.
    HWND GetHostWindow() const;
    // The container's rectangle (stack coordinates): the viewport's part of the layer.
    const QVRectangle& GetContainerRect() const { return container_rect_; }
    [[nodiscard]] bool HasSnapshot() const { return snapshot_ != nullptr; }
    // An attached layer is detached and attached again, so that it follows the window its
    // stack shows in now.
    void Reattach();

protected:
    void DoAttach() override;
    void DoDetach() override;
    void DoPaint(QVGContext* context) override;
    void DoSetVisible(bool show) override;
    void DoSetGeometry(const QVRectangle& rectangle) override;
    void DoSetViewportGeometry(const QVRectangle& rectangle) override;
    void DoRelayer() override;

private:
    void Place();
    void DropSnapshot();

    HWND view_;
    HBITMAP snapshot_ = nullptr;
    HWND container_ = nullptr;
    QVRectangle container_rect_ = {0, 0, 0, 0};
    QVRectangle rect_ = {0, 0, 0, 0};
    QVRectangle viewport_ = {0, 0, 0, 0};
};

// A layer hosting the window; none when memory runs out.
QVNativeLayer* QVNativeLayerWin32Create(QVObject* object, void* view);
// Every attached layer hosted in the window attached again to its stack's window, before a
// window made in its place takes over.
void QVNativeLayerWin32ReattachChildren(HWND window);
// A container child window of the object's stack window, of the class "XJCONTAINER"; none
// when the class cannot be registered or the window not made.
HWND QVNativeLayerWin32CreateContainer(QVObject* object);
