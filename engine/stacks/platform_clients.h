// The stacks' answers to the platform, on top of the object model's. The controls derive from
// the display client to add their images.
#pragma once

#include "engine/objects/platform_clients.h"

// A stack maps the points between its window and itself.
class QVStacksDisplayClient : public QVObjectsDisplayClient {
public:
    QVPoint WindowToStack(QVObject* stack, QVPoint point) override;
    QVPoint StackToWindow(QVObject* stack, QVPoint point) override;
};

// What the window procedure asks of a stack and of the open stacks. The fields derive from it
// to take input-method text.
class QVStacksWindowInputClient : public QVObjectsWindowInputClient {
public:
    void LoseMouse(QVObject* stack) override;
    void MouseEnter(QVObject* stack) override;
    void ResetCursor(QVObject* stack) override;
    void Iconify(QVObject* stack) override;
    void Uniconify(QVObject* stack) override;
    bool IsIconified(QVObject* stack) override;
    uint32_t WindowMode(QVObject* stack) override;
    void Paint(QVObject* stack, QVGContextRef graphics, QVGRegionRef region) override;
    void Wheel(QVObject* stack, uint32_t code) override;
    void SetApplicationActive(bool active) override;
    [[nodiscard]] bool Relaunch(const QVStringRef* arguments, uint32_t count,
                                bool& r_background) override;
    void* DefaultStackWindow() override;
    void* StackWindow(QVObject* stack) override;
    void* DialogOwnerWindow() override;
    void* SuccessorWindow(QVObject* stack) override;
    uint32_t WindowOrder(void* window, bool activates, QVWindowOrderEntry* r_entries,
                         uint32_t capacity, uint32_t& r_own) override;
    // The object model's settings, with the default stack's "cantabort".
    void ReadSettings(QVWindowInputSettings& r_settings) override;
    void RedrawStack(QVObject* stack) override;
};
