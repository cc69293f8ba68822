// Drag and drop through OLE: the drop target every stack window registers, whose notifications
// put the dragged data on the drag board and go to the dispatcher, and the drop source of the
// engine's own drags.
#pragma once

#include <windows.h>

#include <ole2.h>

#include <cstdint>

struct QVWindow;
struct QVWindowsStackWindow;

// The drop target of one stack window.
class QVWinDropTarget final : public IDropTarget {
public:
    // One reference; none when memory runs out.
    static QVWinDropTarget* Create();
    // The window record whose stack the drags go to; none once the window is gone.
    void SetWindow(QVWindow* window) { window_ = window; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** r_object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* object, DWORD keys, POINTL point,
                                        DWORD* x_effect) override;
    HRESULT STDMETHODCALLTYPE DragOver(DWORD keys, POINTL point, DWORD* x_effect) override;
    HRESULT STDMETHODCALLTYPE DragLeave() override;
    HRESULT STDMETHODCALLTYPE Drop(IDataObject* object, DWORD keys, POINTL point,
                                   DWORD* x_effect) override;

private:
    QVWinDropTarget();
    ~QVWinDropTarget();
    HWND Handle() const;
    // The point of the screen in the window's logical coordinates.
    POINT ToWindow(POINTL point) const;

    ULONG references_ = 1;
    QVWindow* window_ = nullptr;
};

// The drop source of the engine's drags.
class QVWinDropSource final : public IDropSource {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** r_object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escape, DWORD keys) override;
    HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD effect) override;

private:
    ~QVWinDropSource() = default;
    ULONG references_ = 1;
};

// The drop targets alive.
extern uint32_t gQVWinDropTargetCount;

// A new stack window takes a drop target, locked and registered for its handle; without OLE on
// the thread it goes on without one.
void QVWinDropTargetAttach(QVWindowsStackWindow* record);
// Before the window is destroyed: the registration withdrawn and the target let go.
void QVWinDropTargetDetach(QVWindowsStackWindow* record);
// The window was made again under a new handle: the registration moves from the old one.
void QVWinDropTargetMove(QVWindowsStackWindow* record, HWND old_window);
