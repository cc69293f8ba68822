// The neutral decisions of a native layer.
#include "engine/platform/native_layer.h"

#include <new>

#include "engine/platform/platform_clients.h"
#include "engine/platform/recording_native_layer.h"

namespace {

// Decides when a hosted window is shown and when its geometry is applied, leaving the real window
// work to the Do methods of a derived class. Events update the stored flags and rectangles, and a
// change in the combined visibility goes through UpdateLayer. While the layer is hidden and cannot
// be drawn into a context, rectangles are held as pending, and ApplyPending delivers them later.
constexpr uint32_t kBrowseTool = 1;
constexpr uint32_t kAlwaysShownTool = 10;

}  // namespace

// The base client's methods report that no client is installed and then return a neutral value, so
// the caller can carry on.
uint32_t QVNativeLayerClient::GetEffectiveTool(QVObject*) {
    QVPlatformClientMissing();
    return kBrowseTool;
}

void QVNativeLayerClient::Redraw(QVObject*) {
    QVPlatformClientMissing();
}

void* QVNativeLayerClient::GetStackWindow(QVObject*) {
    QVPlatformClientMissing();
    return nullptr;
}

QVRectangle QVNativeLayerClient::StackToDevice(QVObject*, const QVRectangle& rectangle) {
    QVPlatformClientMissing();
    return rectangle;
}

QVNativeLayer* QVNativeLayerClient::GetLayerBelow(QVObject*) {
    QVPlatformClientMissing();
    return nullptr;
}

void QVNativeLayer::OnOpen() {
    opened_ = true;
    DoAttach();
}

void QVNativeLayer::OnClose() {
    opened_ = false;
    DoDetach();
}

void QVNativeLayer::OnPaint(QVGContext* context) {
    // A drawable layer may be painted while geometry is still held back, so the pending rectangles
    // are applied before drawing.
    if (GetCanRenderToContext() && deferring_) ApplyPending();
    DoPaint(context);
}

void QVNativeLayer::OnGeometryChanged(const QVRectangle& rectangle) {
    if (deferring_) {
        // Just the latest rectangle is kept: moves to A, B and C while deferring lead to one
        // DoSetGeometry with C. GetRect goes on giving the last applied one.
        pending_rect_ = rectangle;
        return;
    }
    DoSetGeometry(rectangle);
    rect_ = rectangle;
}

void QVNativeLayer::OnViewTransformChanged() {
    // The rectangle is the same but its device position may not be, so the last applied one is
    // sent again.
    DoSetGeometry(rect_);
}

void QVNativeLayer::OnViewportGeometryChanged(const QVRectangle& rectangle) {
    if (deferring_) {
        pending_viewport_rect_ = rectangle;
        return;
    }
    DoSetViewportGeometry(rectangle);
    viewport_rect_ = rectangle;
}

void QVNativeLayer::OnVisibilityChanged(bool visible) {
    // Compares the combined state before and after: a control made visible under a tool that hides
    // the layer causes no update.
    bool showed = ShouldShowLayer();
    visible_ = visible;
    if (ShouldShowLayer() != showed) UpdateLayer();
}

void QVNativeLayer::OnToolChanged() {
    bool showed = ShouldShowLayer();
    // The tool's answer is cached here and nowhere else. It starts false, so the layer stays
    // hidden until this has been called once under a suitable tool.
    shown_for_tool_ = ComputeShownForTool();
    if (ShouldShowLayer() != showed) UpdateLayer();
    gQVPlatformClients.native_layer->Redraw(object_);
}

void QVNativeLayer::OnLayerOrderChanged() {
    DoRelayer();
}

bool QVNativeLayer::GetCanRenderToContext() {
    return can_render_to_context_;
}

bool QVNativeLayer::ShouldShowLayer() {
    return shown_for_tool_ && visible_;
}

void QVNativeLayer::SetCanRenderToContext(bool can_render) {
    if (can_render == can_render_to_context_) return;
    can_render_to_context_ = can_render;
    UpdateLayer();
}

void QVNativeLayer::UpdateLayer() {
    bool show = ShouldShowLayer();
    if (show || GetCanRenderToContext()) {
        // Deferring starts out true, so the first update that shows the layer or finds it drawable
        // delivers the initial rectangles.
        if (deferring_) ApplyPending();
    } else if (!deferring_) {
        // Hidden and not drawable: later changes are kept until the layer shows again.
        pending_rect_ = rect_;
        pending_viewport_rect_ = viewport_rect_;
        deferring_ = true;
    }
    // Comes after the geometry, so a window being shown is already in its place.
    DoSetVisible(show);
}

void QVNativeLayer::ApplyPending() {
    DoSetViewportGeometry(pending_viewport_rect_);
    DoSetGeometry(pending_rect_);
    viewport_rect_ = pending_viewport_rect_;
    rect_ = pending_rect_;
    deferring_ = false;
}

bool QVNativeLayer::ComputeShownForTool() {
    uint32_t tool = gQVPlatformClients.native_layer->GetEffectiveTool(object_);
    return tool == kBrowseTool || tool == kAlwaysShownTool;
}

QVNativeLayer* QVNativeLayerCreateRecording(QVObject* object, void* view) {
    return new (std::nothrow) QVRecordingNativeLayer(object, view);
}
