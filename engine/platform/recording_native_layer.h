// A native layer without a window: it keeps the state a child window would have (attached,
// shown, its rectangles) and a log of the operations it was asked for, so the neutral decisions
// can run and be seen before the Windows layer makes real child windows.
#pragma once

#include <string>

#include "engine/platform/native_layer.h"

class QVRecordingNativeLayer : public QVNativeLayer {
public:
    QVRecordingNativeLayer(QVObject* object, void* view) : QVNativeLayer(object), view_(view) {}

    [[nodiscard]] bool GetNativeView(void*& r_view) override {
        r_view = view_;
        return true;
    }

    bool attached = false;
    bool shown = false;
    QVRectangle geometry = {0, 0, 0, 0};
    QVRectangle viewport = {0, 0, 0, 0};
    // One word per operation, separated by spaces: "attach", "detach", "paint", "show",
    // "hide", "geometry X,Y,W,H", "viewport X,Y,W,H", "relayer".
    std::string log;

protected:
    void DoAttach() override;
    void DoDetach() override;
    void DoPaint(QVGContext* context) override;
    void DoSetVisible(bool show) override;
    void DoSetGeometry(const QVRectangle& rectangle) override;
    void DoSetViewportGeometry(const QVRectangle& rectangle) override;
    void DoRelayer() override;

private:
    void Note(const std::string& word);

    void* view_;
};
