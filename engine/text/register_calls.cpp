// The text layer's entries in the tables of upward calls.
#include "engine/text/register_calls.h"

#include "engine/objects/event_queue.h"
#include "engine/objects/input_state.h"
#include "engine/objects/object.h"
#include "engine/objects/stack_base.h"
#include "engine/platform/clipboard.h"
#include "engine/platform/window_input.h"
#include "engine/script/layer_calls.h"
#include "engine/script/object_handle.h"
#include "engine/stacks/platform_clients.h"
#include "engine/text/field.h"
#include "engine/text/field_html.h"
#include "engine/text/styled_conversions.h"
#include "engine/text/styled_text.h"
#include "foundation/string.h"

namespace {

QVField* AsField(QVObject* object) {
    return object != nullptr && object->GetType() == kQVObjectKindField
               ? static_cast<QVField*>(object)
               : nullptr;
}

QVField* ActiveField() {
    return AsField(gQVActiveField != nullptr ? gQVActiveField->Get() : nullptr);
}

// ---- Input-method composition into the active field ----

// Committed text is typed; text still being composed replaces the composition before it.
void Compose(QVField* field, QVStringRef result, QVStringRef composition, int32_t cursor) {
    if (result != nullptr) {
        field->StopComposition(true, false);
        field->InsertText(result);
    }
    if (composition == nullptr) return;
    if (QVStringIsEmpty(composition)) {
        field->StopComposition(true, false);
        return;
    }
    field->StartComposition();
    field->InsertText(composition);
    field->SetCompositionCursor(cursor);
}

bool ComposeFromWindow(uint32_t cursor, QVStringRef result, QVStringRef composition) {
    QVField* field = ActiveField();
    // A field that imports takes no keys, and so no composed text either.
    if (field == nullptr || field->IsImporting()) return false;
    Compose(field, result, composition, int32_t(cursor / 2));
    return true;
}

bool CompositionRect(QVRectangle& r_rect) {
    QVField* field = ActiveField();
    QVRectangle on_card{};
    if (field == nullptr || !field->GetCompositionRect(on_card, -1)) return false;
    // The window places its candidates in its client's device pixels.
    QVHeldObjectHandle stack = QVHeldObjectHandle::Adopt(field->GetStackHandle());
    r_rect = QVRectApplyAffineTransform(on_card, QVStackDeviceTransform(stack.Get()));
    return true;
}

// The active field takes the window's input-method text.
class WindowInputClient final : public QVStacksWindowInputClient {
public:
    bool Compose(uint32_t cursor, QVStringRef result, QVStringRef composition) override {
        return ComposeFromWindow(cursor, result, composition);
    }
    bool CompositionRect(QVRectangle& r_rect) override { return ::CompositionRect(r_rect); }
};

constinit WindowInputClient sWindowInput;

}  // namespace

extern "C" {

void QVTextRegisterCalls(void) {
    QVFieldRegisterClipboardConversions();
    QVStyledTextRegisterClass();
    QVFieldRegisterRecordClass();
    gQVPlatformClients.window_input = &sWindowInput;
}

}  // extern "C"

void QVField::ComposeText(bool ongoing, int32_t cursor, QVStringRef text) {
    if (ongoing)
        Compose(this, nullptr, text != nullptr ? text : kQVEmptyString, cursor);
    else
        Compose(this, text != nullptr ? text : kQVEmptyString, nullptr, 0);
}
