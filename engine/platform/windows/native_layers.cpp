// Native layers on Windows: a control's platform window hosted in a container child window of
// its stack's window, placed through the stack's transform, clipped to the enclosing viewport,
// kept in the controls' layer order and printed into a context for off-screen renders.
#include "engine/platform/windows/native_layers.h"

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "engine/platform/platform_clients.h"
#include "engine/platform/system_text.h"
#include "engine/platform/windows/display.h"
#include "graphics/context.h"
#include "graphics/image.h"

namespace {

// The overlap, the empty rectangle when either side does not meet.
QVRectangle Intersect(const QVRectangle& a, const QVRectangle& b) {
    int32_t left = std::max<int32_t>(a.x, b.x), top = std::max<int32_t>(a.y, b.y);
    // The far edges are held in 32 bits because they can exceed the 16-bit fields: x 32000 with
    // width 1000 ends at 33000.
    int32_t right = std::min<int32_t>(a.x + a.width, b.x + b.width);
    int32_t bottom = std::min<int32_t>(a.y + a.height, b.y + b.height);
    // Rectangles that only touch count as not meeting. For {0, 0, 100, 100} and {60, 80, 100, 100}
    // the edges are 60, 80, 100 and 100, giving {60, 80, 40, 20}.
    if (right <= left || bottom <= top) return {0, 0, 0, 0};
    return {int16_t(left), int16_t(top), uint16_t(right - left), uint16_t(bottom - top)};
}

// The container's property naming its layer.
constexpr wchar_t kLayerProperty[] = L"QVNativeLayer";

}  // namespace

HWND QVNativeLayerWin32CreateContainer(QVObject* object) {
    // Nonzero once the class is known to exist, so registration is attempted again only after a
    // failure.
    static ATOM sClass = 0;
    HINSTANCE instance = GetModuleHandleW(nullptr);
    if (sClass == 0) {
        WNDCLASSA container = {};
        container.lpfnWndProc = DefWindowProcA;
        container.hInstance = instance;
        container.lpszClassName = "XJCONTAINER";
        sClass = RegisterClassA(&container);
        if (sClass == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return nullptr;
        // The class was already registered, and its atom is not returned here. The 1 merely marks
        // it as present; windows are created by class name, so the value is not used as an atom.
        if (sClass == 0) sClass = ATOM(1);
    }
    auto parent = static_cast<HWND>(gQVPlatformClients.native_layer->GetStackWindow(object));
    // Starts as a hidden 1 by 1 window, since WS_VISIBLE is not given; Place sizes it and
    // DoSetVisible shows it.
    return CreateWindowExA(0, "XJCONTAINER", "Container",
                           WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, 1, 1, parent,
                           nullptr, instance, nullptr);
}

QVNativeLayerWin32::~QVNativeLayerWin32() {
    if (container_ != nullptr) {
        // The property holds a bare pointer to this layer, so it goes first:
        // QVNativeLayerWin32ReattachChildren must not find a layer being destroyed.
        RemovePropW(container_, kLayerProperty);
        ShowWindow(view_, SW_HIDE);
        // The view is taken out before DestroyWindow, which would destroy it along with the
        // container's other children.
        SetParent(view_, nullptr);
        ShowWindow(container_, SW_HIDE);
        SetParent(container_, nullptr);
        DestroyWindow(container_);
    }
    DropSnapshot();
}

// Makes the next DoPaint print the view afresh. The bitmap is not selected into any context here,
// because DoPaint deselects it before returning.
void QVNativeLayerWin32::DropSnapshot() {
    if (snapshot_ != nullptr) DeleteObject(snapshot_);
    snapshot_ = nullptr;
}

HWND QVNativeLayerWin32::GetHostWindow() const {
    return container_ != nullptr ? container_ : view_;
}

void QVNativeLayerWin32::DoAttach() {
    // The container survives DoDetach, so a later attach reuses it and only changes its parent.
    if (container_ == nullptr) {
        container_ = QVNativeLayerWin32CreateContainer(GetObject());
        if (container_ != nullptr) SetPropW(container_, kLayerProperty, this);
    }
    if (container_ != nullptr) {
        SetParent(container_,
                  static_cast<HWND>(gQVPlatformClients.native_layer->GetStackWindow(GetObject())));
        SetParent(view_, container_);
    }
    // Each of the two setters runs Place, so the placement is right after the second, when both
    // rectangles are current. Showing comes last, so that the view does not appear at its former
    // position.
    DoSetViewportGeometry(GetViewportRect());
    DoSetGeometry(GetRect());
    DoSetVisible(ShouldShowLayer());
}

void QVNativeLayerWin32::DoDetach() {
    // Hidden before losing its parent, because a visible window with a null parent would show up
    // on the desktop.
    DoSetVisible(false);
    SetParent(view_, nullptr);
    if (container_ != nullptr) SetParent(container_, nullptr);
}

void QVNativeLayerWin32::Reattach() {
    if (!IsOpen()) return;
    DoDetach();
    DoAttach();
}

void QVNativeLayerWin32ReattachChildren(HWND window) {
    // Collected first: attaching again changes the children being listed.
    std::vector<QVNativeLayerWin32*> layers;
    struct Walk {
        HWND window;
        std::vector<QVNativeLayerWin32*>* layers;
    } walk = {window, &layers};
    EnumChildWindows(
        window,
        [](HWND child, LPARAM data) -> BOOL {
            auto* walk = reinterpret_cast<Walk*>(data);
            auto* layer = static_cast<QVNativeLayerWin32*>(GetPropW(child, kLayerProperty));
            // EnumChildWindows also visits deeper descendants. Only direct children of the window
            // that carry the property are taken; the others are skipped with TRUE.
            if (layer == nullptr || GetParent(child) != walk->window) return TRUE;
            // If the list cannot grow, FALSE ends the enumeration, and the layers collected until
            // then are still reattached.
            return qv_system::Guarded([&] {
                walk->layers->push_back(layer);
                return true;
            })
                       ? TRUE
                       : FALSE;
        },
        LPARAM(&walk));
    for (QVNativeLayerWin32* layer : layers)
        layer->Reattach();
}

void QVNativeLayerWin32::DoSetVisible(bool show) {
    // SW_SHOWNA shows the window without activating it, so the active window stays as it is.
    int command = show ? SW_SHOWNA : SW_HIDE;
    ShowWindow(view_, command);
    if (container_ != nullptr) ShowWindow(container_, command);
}

void QVNativeLayerWin32::DoSetGeometry(const QVRectangle& rectangle) {
    rect_ = rectangle;
    Place();
}

void QVNativeLayerWin32::DoSetViewportGeometry(const QVRectangle& rectangle) {
    viewport_ = rectangle;
    Place();
}

// The container covers the visible part and crops the view, which keeps its full size. If device
// and stack coordinates agree, a viewport {0, 0, 200, 100} and a layer {-30, 0, 100, 50} give a
// container {0, 0, 70, 50} with the view at x -30 inside it.
void QVNativeLayerWin32::Place() {
    container_rect_ = Intersect(viewport_, rect_);
    QVRectangle container =
        gQVPlatformClients.native_layer->StackToDevice(GetObject(), container_rect_);
    QVRectangle view = gQVPlatformClients.native_layer->StackToDevice(GetObject(), rect_);
    BOOL repaint = ShouldShowLayer() ? TRUE : FALSE;
    if (container_ != nullptr) {
        MoveWindow(container_, container.x, container.y, container.width, container.height,
                   repaint);
        // The view's own origin stays where the control is.
        MoveWindow(view_, view.x - container.x, view.y - container.y, view.width, view.height,
                   repaint);
    } else {
        MoveWindow(view_, view.x, view.y, view.width, view.height, repaint);
    }
    // The picture was made for the former size, and DoPaint would otherwise keep reusing it.
    DropSnapshot();
}

void QVNativeLayerWin32::DoRelayer() {
    if (!IsOpen()) return;
    // Above the nearest lower sibling's window (which sits behind the one before it in the
    // system's order), at the bottom without one.
    HWND after = HWND_BOTTOM;
    if (QVNativeLayer* below = gQVPlatformClients.native_layer->GetLayerBelow(GetObject())) {
        auto* hosted = dynamic_cast<QVNativeLayerWin32*>(below);
        void* view = nullptr;
        // The layer below may be of another kind without a container; its native view then stands
        // for it, if it has one.
        HWND sibling = hosted != nullptr            ? hosted->GetHostWindow()
                       : below->GetNativeView(view) ? static_cast<HWND>(view)
                                                    : nullptr;
        if (sibling != nullptr) {
            HWND above = GetWindow(sibling, GW_HWNDPREV);
            // No window before the sibling means it is topmost, so this layer goes to the top.
            after = above != nullptr ? above : HWND_TOP;
            // Already directly above the sibling, and a window cannot be inserted after itself.
            if (after == GetHostWindow()) return;
        }
    }
    SetWindowPos(GetHostWindow(), after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void QVNativeLayerWin32::DoPaint(QVGContext* context) {
    int32_t width = rect_.width, height = rect_.height;
    if (context == nullptr || width == 0 || height == 0) return;
    HDC view_context = GetDC(view_);
    HDC memory = CreateCompatibleDC(view_context);
    bool printed = snapshot_ != nullptr;
    // Made compatible with the view's context, not the memory one: a new memory context holds a
    // monochrome bitmap, and a bitmap compatible with it would be monochrome too.
    if (snapshot_ == nullptr && view_context != nullptr)
        snapshot_ = CreateCompatibleBitmap(view_context, width, height);
    size_t count = size_t(width) * size_t(height);
    std::unique_ptr<uint32_t[]> pixels(new (std::nothrow) uint32_t[count]);
    if (memory != nullptr && snapshot_ != nullptr && pixels != nullptr) {
        HGDIOBJ previous = SelectObject(memory, snapshot_);
        // Printed once; later renders reuse the picture until the layer moves.
        if (!printed)
            SendMessageW(view_, WM_PRINT, WPARAM(memory),
                         PRF_CLIENT | PRF_CHILDREN | PRF_ERASEBKGND);
        // GetDIBits requires that the bitmap not be selected into a context, so it is deselected
        // before the pixels are read.
        SelectObject(memory, previous);
        BITMAPINFO header = QVWindowsTopDownHeader(width, height);
        if (GetDIBits(memory, snapshot_, 0, UINT(height), pixels.get(), &header, DIB_RGB_COLORS) ==
            height) {
            // GDI drawing does not maintain alpha, so each pixel is made opaque: 0x00336699
            // becomes 0xFF336699. At full alpha the colours also are valid premultiplied values as
            // they stand.
            for (size_t i = 0; i < count; ++i)
                pixels[i] |= 0xFF000000;
            // The raster points into the pixel buffer without copying it; the image is released
            // while that buffer is still alive.
            QVGRaster raster = {kQVGRasterFormatPremultiplied, uint32_t(width), uint32_t(height),
                                uint32_t(width) * 4, pixels.get()};
            QVGImageRef image = nullptr;
            if (QVGImageCreateWithRasterNoCopy(raster, image)) {
                QVGContextDrawImage(context, image, {0, 0, float(width), float(height)},
                                    kQVGImageFilterNone);
                QVGImageRelease(image);
            }
        }
    }
    // Reached after failed steps too, so each context that was obtained is given back.
    if (memory != nullptr) DeleteDC(memory);
    if (view_context != nullptr) ReleaseDC(view_, view_context);
}

QVNativeLayer* QVNativeLayerWin32Create(QVObject* object, void* view) {
    return new (std::nothrow) QVNativeLayerWin32(object, static_cast<HWND>(view));
}

QVNativeLayer* QVNativeLayerCreate(QVObject* object, void* view) {
    // Null and handles that name no existing window get a recording layer instead of a hosted one.
    if (view != nullptr && IsWindow(static_cast<HWND>(view)))
        return QVNativeLayerWin32Create(object, view);
    return QVNativeLayerCreateRecording(object, view);
}
