// The object model's answers to the platform. The stacks derive from these and add what only
// they know; each layer installs its own as it registers.
#pragma once

#include "engine/platform/display.h"
#include "engine/platform/platform_clients.h"
#include "engine/platform/window_input.h"

// "the result" goes into the result variable; a shell command waits in the display.
class QVObjectsEngineClient : public QVEngineClient {
public:
    void SetResult(const char* text) override;
    [[nodiscard]] bool ShellWait(double seconds) override;
};

// The display holds the objects' handles, delivers timed messages to them and moves them.
class QVObjectsDisplayClient : public QVDisplayClient {
public:
    QVObjectHandle* HandleOf(QVObject* object) override;
    void Retain(QVObjectHandle* handle) override;
    void Release(QVObjectHandle* handle) override;
    QVObject* ObjectOf(QVObjectHandle* handle) override;
    void Deliver(QVObject* object, QVNameRef message, QVValueRef first, QVValueRef second) override;
    void PushDeletionPool(bool enabled) override;
    void PopDeletionPool(bool enabled) override;
    [[nodiscard]] bool CopyLongId(QVObject* object, QVStringRef& r_id) override;
    [[nodiscard]] bool FormatNumber(QVExecContext* context, double number,
                                    QVStringRef& r_text) override;
    uint32_t Send(QVObject* object, QVNameRef message, QVValueRef value) override;
    QVObject* GetCurrentCard() override;
    [[nodiscard]] bool MessagesLocked() override;
    [[nodiscard]] bool DispatchNextEvent() override;
    bool IsStack(QVObject* object) override;
    QVRectangle GetRect(QVObject* object) override;
    void ApplyRect(QVObject* object, const QVRectangle& rectangle) override;
    void RunDeferredRedraw() override;
    void UpdateMenubar() override;
    [[nodiscard]] bool TakeClick(uint16_t button) override;
    void ResetStackCursors() override;
};

// Window input goes to the dispatcher; the settings are the engine's.
class QVObjectsWindowInputClient : public QVWindowInputClient {
public:
    QVObject* FindStack(void* native_window) override;
    [[nodiscard]] bool KeyDown(QVWindow* window, QVStringRef text, uint32_t code) override;
    [[nodiscard]] bool KeyUp(QVWindow* window, QVStringRef text, uint32_t code) override;
    void MouseMove(QVWindow* window, int16_t x, int16_t y) override;
    void MouseDown(QVWindow* window, uint16_t button) override;
    void MouseUp(QVWindow* window, uint16_t button) override;
    void DoubleDown(QVWindow* window, uint16_t button) override;
    void DoubleUp(QVWindow* window, uint16_t button) override;
    void FocusIn(QVWindow* window) override;
    void FocusOut(QVWindow* window) override;
    void CloseRequest(QVWindow* window) override;
    void Configure(QVWindow* window) override;
    void StartDrag(QVWindow* window, uint16_t button) override;
    void DragEnter(QVWindow* window) override;
    uint32_t DragMove(QVWindow* window, int16_t x, int16_t y) override;
    void DragLeave(QVWindow* window) override;
    uint32_t DragDrop(QVWindow* window) override;
    [[nodiscard]] bool LockMessages(bool locked) override;
    void ReadSettings(QVWindowInputSettings& r_settings) override;
    [[nodiscard]] bool MouseGrabbed() override;
    QVObject* DebuggedStack() override;
    void RecomputeFonts() override;
    void ThemeChanged() override;
};
