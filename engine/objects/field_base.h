// What the object model and the stacks ask of a field before the field class (engine/text)
// exists: the find, the text selection and the drag and drop of text.
#pragma once

#include <cstdint>

#include "engine/objects/control.h"
#include "engine/script/object_kinds.h"
#include "foundation/assert.h"
#include "foundation/data.h"
#include "foundation/string.h"

class QVExecContext;
class QVExpression;

class QVFieldBase : public QVControl {
public:
    QVFieldBase() = default;
    QVFieldBase(const QVFieldBase& source) = default;

    // Searches the field's text on the card for the text; true when found.
    [[nodiscard]] virtual bool Find(QVExecContext& context, uint32_t card_id, uint32_t mode,
                                    QVStringRef text, uint32_t options) = 0;
    // Forgets the found text; the engine forgets the field as the one found.
    virtual void ClearFound() = 0;
    // Scrolls the found text into view and marks it.
    virtual void ShowFound() = 0;
    // Gives up the text selection.
    virtual void Unselect() = 0;
    // The selected text (a list field's hilited lines), false when memory runs out.
    [[nodiscard]] virtual bool CopySelectedText(QVStringRef& r_text) const = 0;
    // Sorts the card's text (0: the one shown) by the chunk kind, direction and sort type, with
    // the key expression; false when it could not be sorted.
    [[nodiscard]] virtual bool SortLines(QVExecContext& context, uint32_t card_id,
                                         uint32_t chunk_kind, uint32_t direction, uint32_t type,
                                         QVExpression* key) {
        (void)context, (void)card_id, (void)chunk_kind, (void)direction, (void)type, (void)key;
        return false;
    }
    // Replaces [start, end) of the card's text (0: the one shown), code units with one break
    // after each paragraph, keeping the styles around it; false when it could not.
    [[nodiscard]] virtual bool ReplaceText(uint32_t card_id, int32_t start, int32_t end,
                                           QVStringRef text, uint32_t delete_mode) {
        (void)card_id, (void)start, (void)end, (void)text, (void)delete_mode;
        return false;
    }
    // The code units [start, end) of lines first to last (from 1, first <= last) of the card's
    // text (0: the one shown), its lines ended by line feeds, found from its paragraphs without
    // making the text; false when the first line lies past the text's end.
    [[nodiscard]] virtual bool FindLines(uint32_t card_id, uint32_t first, uint32_t last,
                                         uint32_t& r_start, uint32_t& r_end) {
        (void)card_id, (void)first, (void)last, (void)r_start, (void)r_end;
        return false;
    }
    // The first hilited line from 1; the line count when none is.
    virtual uint32_t GetFirstHilitedLine() const = 0;

    // ---- Text selection and drops ----
    // Gives up the engine's text selection when it holds it (and is no list).
    virtual void UnselectIfActive() = 0;
    // The selected range [start, end) of the text, and selecting one (clamped, in order).
    virtual void GetSelectedRange(int32_t& r_start, int32_t& r_end) const = 0;
    virtual void SelectRange(int32_t start, int32_t end) = 0;
    // Styled text in the clipboard's format replaces the selection.
    virtual void ReplaceSelection(QVDataRef styled_text) = 0;
    // The selected text moves to the index.
    virtual void MoveSelection(int32_t index) = 0;
    virtual void DeleteRange(int32_t start, int32_t end) = 0;
    // The character position under the mouse.
    virtual int32_t GetIndexAtMouse() = 0;
    // A drag of the selected text ended.
    virtual void EndTextDrag() = 0;
    // While dropped text may land in the field, the cursor shows where (and chooses the drag
    // action); hidden again when the drop leaves.
    virtual void ShowDropPosition(bool show) = 0;
    // Scrolls the selection into view.
    virtual void ShowSelection() = 0;
    // Input-method text: still being composed (the cursor inside it), or committed and typed.
    virtual void ComposeText(bool ongoing, int32_t cursor, QVStringRef text) = 0;
};

// The object as a field, or none when it is none or of another kind.
inline QVFieldBase* QVAsField(QVObject* object) {
    return object != nullptr && object->GetType() == kQVObjectKindField
               ? static_cast<QVFieldBase*>(object)
               : nullptr;
}

// For callers that tested the kind already.
inline QVFieldBase* QVToField(QVObject* object) {
    QV_ASSERT(object != nullptr && object->GetType() == kQVObjectKindField);
    return static_cast<QVFieldBase*>(object);
}
