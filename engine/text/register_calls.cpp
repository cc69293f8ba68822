// The text layer's entries in the tables of upward calls.
#include "engine/text/register_calls.h"

#include "engine/script/layer_calls.h"
#include "engine/text/field.h"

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

}  // namespace

extern "C" {

void QVTextRegisterCalls(void) {
    gQVTextCalls = {FieldFind,
                    OnField<&QVField::ClearFound>,
                    OnField<&QVField::ShowFound>,
                    OnField<&QVField::Unselect>,
                    CopySelectedText,
                    GetFirstHilitedLine};
}

}  // extern "C"
