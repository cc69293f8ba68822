// Widgets shown as popups: a widget of a kind opened in a window of its own at a point of the
// current widget, waited for in a nested event loop until it closes with its result.
#pragma once

#include "engine/stacks/stack.h"
#include "foundation/array.h"
#include "foundation/value.h"

class QVWidget;

// The stack "Popup Widget": one card holding the one popup widget control.
class QVPopupWidgetStack : public QVStack {
public:
    QVPopupWidgetStack();
    ~QVPopupWidgetStack() override;

    void Close() override;
    // A press outside the control closes the popup and is consumed.
    bool MouseDown(uint16_t button) override;
    // Transparent behind the control.
    void Render(QVContext* context, const QVRectangle& rectangle) override;

    QVWidget* GetControl() const { return control_; }
    void SetControl(QVWidget* control) { control_ = control; }
    // Not retained.
    QVValueRef GetResult() const { return result_; }
    // Takes one more reference of the value.
    void SetResult(QVValueRef value);

private:
    QVWidget* control_ = nullptr;
    QVValueRef result_;
};

extern "C" {

[[nodiscard]] bool QVWidgetPopupInitialize(void);
void QVWidgetPopupFinalize(void);

// The popup's result, null when it closed without one; none when the host's stack is closed
// or hidden, or when the popup's host or stack went away while it ran.
void QVWidgetExecPopupAtLocationWithProperties(QVStringRef kind, QVValueRef point,
                                               QVArrayRef properties, QVValueRef* r_result);
void QVWidgetExecPopupAtLocation(QVStringRef kind, QVValueRef point, QVValueRef* r_result);
void QVWidgetEvalIsPopup(bool* r_popup);
void QVWidgetExecClosePopupWithResult(QVValueRef value);
void QVWidgetExecClosePopup(void);

}  // extern "C"
