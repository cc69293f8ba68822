// The text layer's entries in the tables of upward calls.
#include "engine/text/register_calls.h"

#include "engine/objects/event_queue.h"
#include "engine/objects/input_calls.h"
#include "engine/objects/input_state.h"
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

bool FieldFind(QVObject* object, QVExecContext& context, uint32_t card_id, uint32_t mode,
               QVStringRef text, uint32_t options) {
    return object->GetType() == kQVObjectKindField &&
           static_cast<QVField*>(object)->Find(context, card_id, mode, text, options);
}

// The field operations that need nothing but the field.
template <void (QVField::*operation)()>
void OnField(QVObject* object) {
    if (object != nullptr && object->GetType() == kQVObjectKindField)
        (static_cast<QVField*>(object)->*operation)();
}

bool CopySelectedText(QVObject* object, QVStringRef& r_text) {
    return object != nullptr && object->GetType() == kQVObjectKindField &&
           static_cast<QVField*>(object)->CopySelectedText(r_text);
}

uint32_t GetFirstHilitedLine(QVObject* object) {
    return object != nullptr && object->GetType() == kQVObjectKindField
               ? static_cast<QVField*>(object)->GetFirstHilitedLine()
               : 0;
}

QVField* AsField(QVObject* object) {
    return object != nullptr && object->GetType() == kQVObjectKindField
               ? static_cast<QVField*>(object)
               : nullptr;
}

QVField* ActiveField() {
    return AsField(gQVActiveField != nullptr ? gQVActiveField->Get() : nullptr);
}

// ---- What window input asks of fields ----

void UnselectIfActive(QVObject* object) {
    if (QVField* field = AsField(object); field != nullptr && field == ActiveField())
        field->Unselect();
}

void GetSelection(QVObject* object, int32_t& r_start, int32_t& r_end) {
    r_start = r_end = 0;
    if (QVField* field = AsField(object)) field->GetSelectedRange(r_start, r_end);
}

void SetSelection(QVObject* object, int32_t start, int32_t end) {
    if (QVField* field = AsField(object)) field->SelectRange(start, end);
}

void ReplaceSelection(QVObject* object, QVDataRef styled) {
    QVField* field = AsField(object);
    QVStyledText container(field);
    if (field == nullptr || !container.Unpack(styled)) return;
    field->InsertParagraphs(container.GetParagraphs());
}

void MoveSelection(QVObject* object, int32_t index) {
    QVField* field = AsField(object);
    if (field == nullptr || !field->HasSelection()) return;
    int32_t start, end;
    field->GetSelectedRange(start, end);
    if (index >= start && index <= end) return;
    QVParagraphList moved = field->CopySelectedParagraphs();
    field->DeleteSelection();
    if (index > end) index -= end - start;
    field->SelectRange(index, index);
    field->InsertParagraphs(moved);
    int32_t after, unused;
    field->GetSelectedRange(after, unused);
    field->SelectRange(index, after);
}

void DeleteRange(QVObject* object, int32_t start, int32_t end) {
    if (QVField* field = AsField(object)) {
        field->SelectRange(start, end);
        field->DeleteSelection();
    }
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

bool ComposeQueued(bool ongoing, int32_t cursor, QVStringRef text) {
    QVField* field = ActiveField();
    if (field == nullptr) return false;
    if (ongoing)
        Compose(field, nullptr, text != nullptr ? text : kQVEmptyString, cursor);
    else
        Compose(field, text != nullptr ? text : kQVEmptyString, nullptr, 0);
    return true;
}

bool ComposeFromWindow(uint32_t cursor, QVStringRef result, QVStringRef composition) {
    QVField* field = ActiveField();
    if (field == nullptr) return false;
    Compose(field, result, composition, int32_t(cursor / 2));
    return true;
}

bool CompositionRect(QVRectangle& r_rect) {
    QVField* field = ActiveField();
    // STAND-IN(text): stack coordinates stand for the window's client pixels until fields
    // draw at the window's pixel scale.
    return field != nullptr && field->GetCompositionRect(r_rect, -1);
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
    gQVTextCalls = {FieldFind,
                    OnField<&QVField::ClearFound>,
                    OnField<&QVField::ShowFound>,
                    OnField<&QVField::Unselect>,
                    CopySelectedText,
                    GetFirstHilitedLine};
    gQVClipboardStyledTextCalls.to_text = QVFieldStyledDataToText;
    gQVClipboardStyledTextCalls.to_array = QVFieldStyledDataToArray;
    gQVClipboardStyledTextCalls.from_text = QVFieldStyledDataFromText;
    gQVClipboardStyledTextCalls.from_array = QVFieldStyledDataFromArray;
    QVFieldRegisterClipboardConversions();
    gQVInputCalls.field_unselect_if_active = UnselectIfActive;
    gQVInputCalls.field_get_selection = GetSelection;
    gQVInputCalls.field_set_selection = SetSelection;
    gQVInputCalls.field_replace_selection = ReplaceSelection;
    gQVInputCalls.field_move_selection = MoveSelection;
    gQVInputCalls.field_delete_range = DeleteRange;
    gQVEventQueueCalls.compose = ComposeQueued;
    gQVPlatformClients.window_input = &sWindowInput;
}

}  // extern "C"
