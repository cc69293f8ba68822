// Drag and drop through OLE: stack windows' drop targets and the engine's drags with their image.
#include "engine/platform/windows/ole_drag_drop.h"

#include <shlobj.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/platform/clipboard.h"
#include "engine/platform/drag_drop.h"
#include "engine/platform/platform_clients.h"
#include "engine/platform/window_input.h"
#include "engine/platform/windows/clipboard.h"
#include "engine/platform/windows/display.h"
#include "engine/platform/windows/stack_window.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"

uint32_t gQVWinDropTargetCount = 0;

namespace {

// The system's drag images over drop targets: made at the first drag that enters one, kept
// while any drop target lives.
IDropTargetHelper* sImageHelper = nullptr;
bool sImageHelperTried = false;

QVWinPlatformClipboard* DragboardPlatform() {
    if (gQVDragboard == nullptr) return nullptr;
    return dynamic_cast<QVWinPlatformClipboard*>(gQVDragboard->GetPlatformClipboard());
}

// The modifiers of a drag's key state for one notification, those of the keyboard again after.
class DragModifiers {
public:
    explicit DragModifiers(DWORD keys) : saved_(gQVModifierState) {
        gQVModifierState = QVDragKeyStateToModifiers(keys);
    }
    ~DragModifiers() { gQVModifierState = saved_; }
    DragModifiers(const DragModifiers&) = delete;
    DragModifiers& operator=(const DragModifiers&) = delete;

private:
    uint32_t saved_;
};

// A target's own reference for one notification, which may take its window away.
class HeldTarget {
public:
    explicit HeldTarget(IUnknown* target) : target_(target) { target_->AddRef(); }
    ~HeldTarget() { target_->Release(); }
    HeldTarget(const HeldTarget&) = delete;
    HeldTarget& operator=(const HeldTarget&) = delete;

private:
    IUnknown* target_;
};

int16_t Clamp16(LONG value) {
    return int16_t(std::clamp<LONG>(value, INT16_MIN, INT16_MAX));
}

}  // namespace

// ---- The drop target ----------------------------------------------------------------------

QVWinDropTarget* QVWinDropTarget::Create() {
    return new (std::nothrow) QVWinDropTarget;
}

QVWinDropTarget::QVWinDropTarget() {
    gQVWinDropTargetCount += 1;
}

QVWinDropTarget::~QVWinDropTarget() {
    gQVWinDropTargetCount -= 1;
    if (gQVWinDropTargetCount != 0) return;
    if (sImageHelper != nullptr) sImageHelper->Release();
    sImageHelper = nullptr;
    // Tried again once a drop target lives again.
    sImageHelperTried = false;
}

HRESULT QVWinDropTarget::QueryInterface(REFIID iid, void** r_object) {
    if (r_object == nullptr) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDropTarget)) {
        *r_object = static_cast<IDropTarget*>(this);
        AddRef();
        return S_OK;
    }
    *r_object = nullptr;
    return E_NOINTERFACE;
}

ULONG QVWinDropTarget::AddRef() {
    return ++references_;
}

ULONG QVWinDropTarget::Release() {
    ULONG left = --references_;
    if (left == 0) delete this;
    return left;
}

HWND QVWinDropTarget::Handle() const {
    return window_ != nullptr ? static_cast<HWND>(window_->native) : nullptr;
}

POINT QVWinDropTarget::ToWindow(POINTL point) const {
    POINT at = {point.x, point.y};
    if (HWND window = Handle()) ScreenToClient(window, &at);
    QVPoint device = {Clamp16(at.x), Clamp16(at.y)};
    if (QVWindowsDisplay* display = QVWindowsDisplay::Get())
        device = display->ScreenToLogicalPoint(device);
    return {device.x, device.y};
}

HRESULT QVWinDropTarget::DragEnter(IDataObject* object, DWORD keys, POINTL point, DWORD* x_effect) {
    if (x_effect == nullptr) return E_INVALIDARG;
    HeldTarget held(this);
    if (!sImageHelperTried) {
        sImageHelperTried = true;
        if (FAILED(CoCreateInstance(CLSID_DragDropHelper, nullptr, CLSCTX_INPROC_SERVER,
                                    IID_IDropTargetHelper,
                                    reinterpret_cast<void**>(&sImageHelper))))
            sImageHelper = nullptr;
    }
    POINT screen = {point.x, point.y};
    if (sImageHelper != nullptr && Handle() != nullptr)
        sImageHelper->DragEnter(Handle(), object, &screen, *x_effect);
    // A drag whose data cannot be taken offers nothing.
    if (QVWinPlatformClipboard* board = DragboardPlatform()) (void)board->AdoptDataObject(object);
    if (window_ != nullptr) {
        DragModifiers modifiers(keys);
        gQVPlatformClients.window_input->DragEnter(window_);
    }
    // The first move over the window gives the real effect.
    *x_effect = DROPEFFECT_NONE;
    return S_OK;
}

HRESULT QVWinDropTarget::DragOver(DWORD keys, POINTL point, DWORD* x_effect) {
    if (x_effect == nullptr) return E_INVALIDARG;
    HeldTarget held(this);
    POINT screen = {point.x, point.y};
    if (sImageHelper != nullptr) sImageHelper->DragOver(&screen, *x_effect);
    if (window_ == nullptr) {
        *x_effect = DROPEFFECT_NONE;
        return S_OK;
    }
    POINT at = ToWindow(point);
    uint32_t action;
    {
        DragModifiers modifiers(keys);
        action = gQVPlatformClients.window_input->DragMove(window_, int16_t(at.x), int16_t(at.y));
    }
    *x_effect = QVDragOverEffect(action, *x_effect, *x_effect);
    return S_OK;
}

HRESULT QVWinDropTarget::DragLeave() {
    HeldTarget held(this);
    if (sImageHelper != nullptr) sImageHelper->DragLeave();
    if (window_ != nullptr) gQVPlatformClients.window_input->DragLeave(window_);
    // Letting go of the data cannot fail.
    if (QVWinPlatformClipboard* board = DragboardPlatform()) (void)board->AdoptDataObject(nullptr);
    return S_OK;
}

HRESULT QVWinDropTarget::Drop(IDataObject* object, DWORD keys, POINTL point, DWORD* x_effect) {
    if (x_effect == nullptr) return E_INVALIDARG;
    HeldTarget held(this);
    POINT screen = {point.x, point.y};
    if (sImageHelper != nullptr) sImageHelper->Drop(object, &screen, *x_effect);
    if (window_ == nullptr) {
        *x_effect = DROPEFFECT_NONE;
        return S_OK;
    }
    POINT at = ToWindow(point);
    DragModifiers modifiers(keys);
    gQVPlatformClients.window_input->DragMove(window_, int16_t(at.x), int16_t(at.y));
    // The move may have closed the window.
    uint32_t action = window_ != nullptr ? gQVPlatformClients.window_input->DragDrop(window_) : 0;
    *x_effect = QVDragDropEffect(action, *x_effect);
    return S_OK;
}

// ---- Registration on stack windows ----------------------------------------------------------

void QVWinDropTargetAttach(QVWindowsStackWindow* record) {
    HWND window = static_cast<HWND>(record->native);
    QVWinDropTarget* target = QVWinDropTarget::Create();
    if (target == nullptr) return;
    target->SetWindow(record);
    CoLockObjectExternal(target, TRUE, FALSE);
    if (FAILED(RegisterDragDrop(window, target))) {
        // Without OLE on the thread nothing can be dropped on the window.
        target->SetWindow(nullptr);
        CoLockObjectExternal(target, FALSE, TRUE);
        target->Release();
        return;
    }
    record->drop_target = target;
}

void QVWinDropTargetDetach(QVWindowsStackWindow* record) {
    QVWinDropTarget* target = record->drop_target;
    if (target == nullptr) return;
    record->drop_target = nullptr;
    RevokeDragDrop(static_cast<HWND>(record->native));
    // A drag under way may still hold the target: it then reaches no window.
    target->SetWindow(nullptr);
    CoLockObjectExternal(target, FALSE, TRUE);
    target->Release();
}

void QVWinDropTargetMove(QVWindowsStackWindow* record, HWND old_window) {
    QVWinDropTarget* target = record->drop_target;
    if (target == nullptr) return;
    RevokeDragDrop(old_window);
    CoLockObjectExternal(target, FALSE, TRUE);
    target->SetWindow(record);
    CoLockObjectExternal(target, TRUE, FALSE);
    if (FAILED(RegisterDragDrop(static_cast<HWND>(record->native), target))) {
        record->drop_target = nullptr;
        target->SetWindow(nullptr);
        CoLockObjectExternal(target, FALSE, TRUE);
        target->Release();
    }
}

// ---- The drop source ----------------------------------------------------------------------

HRESULT QVWinDropSource::QueryInterface(REFIID iid, void** r_object) {
    if (r_object == nullptr) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDropSource)) {
        *r_object = static_cast<IDropSource*>(this);
        AddRef();
        return S_OK;
    }
    *r_object = nullptr;
    return E_NOINTERFACE;
}

ULONG QVWinDropSource::AddRef() {
    return ++references_;
}

ULONG QVWinDropSource::Release() {
    ULONG left = --references_;
    if (left == 0) delete this;
    return left;
}

HRESULT QVWinDropSource::QueryContinueDrag(BOOL escape, DWORD keys) {
    if (escape) return DRAGDROP_S_CANCEL;
    if ((keys & MK_LBUTTON) == 0) return DRAGDROP_S_DROP;
    return S_OK;
}

HRESULT QVWinDropSource::GiveFeedback(DWORD) {
    return DRAGDROP_S_USEDEFAULTCURSORS;
}

// ---- The engine's drags ---------------------------------------------------------------------

namespace {

// The image object's bitmap handed to the system's drag-image object for the data object; none
// when any step fails, and the drag then goes without an image.
IDragSourceHelper* MakeDragImage(IDataObject* object, QVObject* image, QVPoint offset,
                                 HWND window) {
    IDragSourceHelper* helper = nullptr;
    if (FAILED(CoCreateInstance(CLSID_DragDropHelper, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IDragSourceHelper, reinterpret_cast<void**>(&helper))))
        return nullptr;
    QVAutoDataRef dib;
    if (!gQVPlatformClients.display->CopyDragImage(image, QVWindowsSystemVersion(), dib.Out()))
        return helper;
    const uint8_t* bytes = QVDataGetBytePtr(dib);
    uint32_t length = QVDataGetLength(dib);
    BITMAPINFOHEADER header;
    if (length < sizeof header) return helper;
    std::memcpy(&header, bytes, sizeof header);
    uint64_t rows = header.biHeight < 0 ? uint64_t(-int64_t(header.biHeight)) : header.biHeight;
    if (header.biSize < sizeof header || header.biSize > length || header.biWidth <= 0 ||
        header.biBitCount != 32 ||
        uint64_t(header.biWidth) * rows * 4 > uint64_t(length) - header.biSize)
        return helper;
    HDC context = GetDC(window);
    HBITMAP bitmap =
        context != nullptr
            ? CreateDIBitmap(context, reinterpret_cast<const BITMAPINFOHEADER*>(bytes), CBM_INIT,
                             bytes + header.biSize, reinterpret_cast<const BITMAPINFO*>(bytes),
                             DIB_RGB_COLORS)
            : nullptr;
    if (context != nullptr) ReleaseDC(window, context);
    if (bitmap == nullptr) return helper;
    SHDRAGIMAGE drag_image = {};
    drag_image.sizeDragImage = {header.biWidth, LONG(rows)};
    drag_image.ptOffset = {offset.x, offset.y};
    drag_image.hbmpDragImage = bitmap;
    drag_image.crColorKey = 0x010101;
    // The drag-image object owns the bitmap once it took it.
    if (FAILED(helper->InitializeFromBitmap(&drag_image, object))) DeleteObject(bitmap);
    return helper;
}

}  // namespace

uint32_t QVWindowsDisplay::RunDragDrop(QVWindow*, uint32_t allowed, QVObject* image,
                                       QVPoint offset) {
    QVWinPlatformClipboard* board = DragboardPlatform();
    IDataObject* object = board != nullptr ? board->GetOwnDataObject() : nullptr;
    if (object == nullptr) return 0;
    auto* source = new (std::nothrow) QVWinDropSource;
    if (source == nullptr) return 0;
    // The drop may empty the drag board while the system still reads the data.
    object->AddRef();
    IDragSourceHelper* helper =
        image != nullptr ? MakeDragImage(object, image, offset, hidden_window_) : nullptr;
    DWORD effect = DROPEFFECT_NONE;
    HRESULT result = ::DoDragDrop(object, source, QVDragActionsToEffects(allowed), &effect);
    // The drag ends when the left button is up; its release went to the drag's own window.
    QVWindowsButtonsDown() = uint16_t(QVWindowsButtonsDown() & ~1u);
    uint32_t action = result == DRAGDROP_S_DROP ? QVDragEffectToAction(effect) : 0;
    if (helper != nullptr) helper->Release();
    object->Release();
    source->Release();
    return action;
}
