// The platform-neutral base of the object that hosts a platform child window for one control:
// when the window shows (the control open, visible and in a tool that shows it), the rectangles
// last applied, geometry kept back while the window is hidden and cannot be drawn into a
// context, and the neighbouring layers the platform uses to keep windows in layer order. A
// platform layer derives from it and supplies the operations that touch real windows.
#pragma once

#include <cstdint>

#include "engine/platform/geometry.h"

class QVObject;
struct QVGContext;

class QVNativeLayer;

// What a layer asks of its control; the object model's client answers. The base answers as a
// control without a stack: the browse tool, no window, no transform and no layer below.
class QVNativeLayerClient {
public:
    constexpr QVNativeLayerClient() = default;
    virtual ~QVNativeLayerClient() = default;
    // The tool in effect for the control in its stack (1 browse).
    virtual uint32_t GetEffectiveTool(QVObject* object);
    // Invalidates the control when it is open.
    virtual void Redraw(QVObject* object);
    // The platform window of the control's stack, none without one.
    virtual void* GetStackWindow(QVObject* object);
    // The rectangle through the stack's stack-to-device transform, covered by whole pixels.
    virtual QVRectangle StackToDevice(QVObject* object, const QVRectangle& rectangle);
    // The layer of the nearest sibling below the control in its owner's layer order that has
    // one.
    virtual QVNativeLayer* GetLayerBelow(QVObject* object);
};

class QVNativeLayer {
public:
    explicit QVNativeLayer(QVObject* object) : object_(object) {}
    virtual ~QVNativeLayer() = default;
    QVNativeLayer(const QVNativeLayer&) = delete;
    QVNativeLayer& operator=(const QVNativeLayer&) = delete;

    virtual void OnOpen();
    virtual void OnClose();
    virtual void OnPaint(QVGContext* context);
    virtual void OnGeometryChanged(const QVRectangle& rectangle);
    virtual void OnViewTransformChanged();
    virtual void OnViewportGeometryChanged(const QVRectangle& rectangle);
    virtual void OnVisibilityChanged(bool visible);
    virtual void OnToolChanged();
    virtual void OnLayerOrderChanged();
    // The platform view the layer hosts.
    [[nodiscard]] virtual bool GetNativeView(void*& r_view) = 0;
    [[nodiscard]] virtual bool GetCanRenderToContext();

    [[nodiscard]] bool IsOpen() const { return opened_; }
    // Stores the flag; a change updates the layer.
    void SetCanRenderToContext(bool can_render);
    // Applies or keeps back the geometry as the layer shows or hides, then shows or hides it.
    void UpdateLayer();
    QVObject* GetObject() const { return object_; }
    const QVRectangle& GetRect() const { return rect_; }
    const QVRectangle& GetViewportRect() const { return viewport_rect_; }
    [[nodiscard]] bool IsDeferring() const { return deferring_; }

protected:
    virtual void DoAttach() = 0;
    virtual void DoDetach() = 0;
    virtual void DoPaint(QVGContext* context) = 0;
    virtual void DoSetVisible(bool show) = 0;
    virtual void DoSetGeometry(const QVRectangle& rectangle) = 0;
    virtual void DoSetViewportGeometry(const QVRectangle& rectangle) = 0;
    virtual void DoRelayer() = 0;
    // Shown for the tool and visible.
    [[nodiscard]] virtual bool ShouldShowLayer();

private:
    void ApplyPending();
    [[nodiscard]] bool ComputeShownForTool();

    QVObject* object_;
    bool opened_ = false;
    bool visible_ = false;
    bool shown_for_tool_ = false;
    bool can_render_to_context_ = true;
    bool deferring_ = true;
    QVRectangle rect_ = {0, 0, 0, 0};
    QVRectangle viewport_rect_ = {0, 0, 0, 0};
    QVRectangle pending_rect_ = {0, 0, 0, 0};
    QVRectangle pending_viewport_rect_ = {0, 0, 0, 0};
};

// The layer for a platform view: on Windows one hosting the window in a child window of the
// stack's (a view that is no window gets a recording layer); elsewhere a recording layer
// (engine/platform/recording_native_layer.h). None when memory runs out.
QVNativeLayer* QVNativeLayerCreate(QVObject* object, void* view);
// The recording layer, for views no platform layer can host.
QVNativeLayer* QVNativeLayerCreateRecording(QVObject* object, void* view);
