// Typed and composed text of a field.
#include <algorithm>

#include "engine/objects/font.h"
#include "engine/objects/input_state.h"
#include "engine/script/object_handle.h"
#include "engine/stacks/stack.h"
#include "engine/text/field.h"
#include "engine/text/field_strings.h"
#include "engine/text/styled_text.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "graphics/geometry.h"

QVComposition gQVComposition;

bool QVField::IsComposing() const {
    return gQVComposition.active && gQVComposition.field == this;
}

void QVField::InsertText(QVStringRef text) {
    // Typed text would land in the ring the import is replacing.
    if (text == nullptr || QVStringIsEmpty(text) || importing_) return;
    EnsureText();
    if (GetParagraphs() == nullptr) return;
    DeleteSelection();
    DeleteComposition();
    ForgetPositions();
    int32_t s0 = OffsetOf(selection_end_);
    // Typed text takes the style of the run at the cursor; line breaks start new paragraphs.
    QVParagraph* paragraph = ParagraphAt(selection_end_.paragraph);
    paragraph->SetCursor(selection_end_.offset);
    const int32_t typed_in = selection_end_.paragraph;
    const int32_t old_height = paragraph->GetHeight(line_height_);
    bool split = false;
    if (!paragraph->InsertText(text, split)) return;
    TextPosition at = selection_end_;
    uint32_t length = QVStringGetLength(text);
    for (uint32_t i = 0; i < length; ++i) {
        char16_t unit = QVStringGetCharAtIndex(text, i);
        if (unit != u'\n' && unit != u'\u2029') continue;
        paragraph = paragraph->Next();
        at.paragraph += 1;
    }
    at.offset = paragraph->GetCursor();
    selection_start_ = selection_end_ = at;
    int32_t s1 = OffsetOf(at);
    if (IsComposing()) {
        gQVComposition.start = s0;
        gQVComposition.length = s1 - s0;
        return;
    }
    state_ |= kQVFieldStateChanged;
    RecordTyping(s0, s1 - s0);
    // Text without line breaks changes one paragraph: only that one is laid out again.
    if (split)
        RelayoutEdited();
    else
        RelayoutParagraph(typed_in, old_height);
    UpdateCursor(true, true);
    SendMessage(QVNAME("textChanged"), nullptr);
}

void QVField::StartComposition() {
    if (IsComposing()) return;
    // Another field's composition is given up: its composed text stays as typed.
    gQVComposition = QVComposition{};
    gQVComposition.active = true;
    gQVComposition.field = this;
    gQVComposition.start = OffsetOf(selection_end_);
}

void QVField::StopComposition(bool remove, bool cancel_window) {
    if (!IsComposing()) return;
    if (cancel_window) {
        QVHeldObjectHandle stack = QVHeldObjectHandle::Adopt(GetStackHandle());
        if (stack.Get() != nullptr) static_cast<QVStack*>(stack.Get())->EndTextComposition(false);
    }
    if (IsComposing() && remove) DeleteComposition();
    gQVComposition = QVComposition{};
}

void QVField::SetCompositionCursor(int32_t offset) {
    if (IsComposing()) gQVComposition.cursor = offset;
}

void QVField::DeleteComposition() {
    if (!IsComposing() || gQVComposition.length <= 0) return;
    int32_t start = gQVComposition.start;
    // Running out of memory leaves the composed text as typed.
    (void)DeleteTextRange(start, start + gQVComposition.length);
    EnsureText();
    selection_start_ = selection_end_ = PositionOf(start);
    gQVComposition.length = 0;
    gQVComposition.cursor = 0;
}

bool QVField::GetCompositionRect(QVRectangle& r_rect, int32_t offset) const {
    if (!IsComposing() || offset > gQVComposition.length) return false;
    int32_t at = offset < 0 ? gQVComposition.cursor : offset;
    TextPosition position =
        gQVComposition.length > 0 ? PositionOf(gQVComposition.start + at) : selection_end_;
    QVParagraph* paragraph = ParagraphAt(position.paragraph);
    QVRectangle cursor{};
    if (paragraph == nullptr ||
        !paragraph->GetCursorRect(cursor, std::min(position.offset, paragraph->GetLength()),
                                  line_height_, false, 0))
        return false;
    // The paragraph's cursor, where the field shows it on the card.
    r_rect = cursor;
    r_rect.x = int16_t(cursor.x + GetTextOriginX());
    r_rect.y = int16_t(cursor.y + GetParagraphTop(position.paragraph) + GetTextOriginY());
    return true;
}

// ---- What window input and drops ask ----

void QVField::UnselectIfActive() {
    if (gQVActiveField != nullptr && gQVActiveField->Get() == this) Unselect(true, true);
}

void QVField::ReplaceSelection(QVDataRef styled_text) {
    if (importing_) return;
    QVParagraph* head = nullptr;
    if (!QVStyledTextUnpickle(styled_text, this, head)) return;
    (void)PasteParagraphs(head, true);
}

void QVField::MoveSelection(int32_t index) {
    if (!HasSelection()) return;
    int32_t start, end;
    GetSelectedRange(start, end);
    if (index >= start && index <= end) return;
    QVParagraph* copied = nullptr;
    if (!CopySelectedParagraphs(copied) || copied == nullptr) return;
    const int32_t length = RingLength(copied);
    MoveDroppedParagraphs(copied, index);
    // The moved text stays selected where it went.
    int32_t at, unused;
    GetSelectedRange(at, unused);
    SelectRange(at - length, at);
}

void QVField::DeleteRange(int32_t start, int32_t end) {
    DeleteRangeWithUndo(start, end);
}
