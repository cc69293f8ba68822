// Chunks of variables: the variable's text marked whole, and puts and deletions of a marked
// range that edit the variable's own text in place.
#include "engine/script/chunk_variables.h"

#include <algorithm>

#include "engine/script/chunk.h"
#include "engine/script/container.h"
#include "engine/script/exec_context.h"
#include "engine/script/expression.h"
#include "engine/script/variable.h"
#include "foundation/data.h"
#include "foundation/string.h"

namespace {

// Preposition ids of the factor table.
enum : uint32_t {
    // There is no id for "into": PutRange takes whatever is neither of these two as a plain
    // replacement of the mark.
    kAfterId = 1,
    kBeforeId = 4,
};

bool IsData(QVValueRef value) {
    return value != nullptr && QVValueGetTypeCode(value) == kQVValueTypeCodeData;
}

// The range the put replaces: the mark for "into", its finish for "after", its start for
// "before".
QVRange PutRange(const QVMarkedText& mark, uint32_t preposition) {
    // A finish before the start is raised to it, because finish - start is unsigned and would
    // wrap. A mark from 4 to 9 gives offset 4, length 5 for "into", 9 and 0 for "after", 4 and 0
    // for "before"; a mark from 6 to 3 gives 6 and 0 in all three cases.
    uint32_t start = mark.start, finish = std::max(mark.start, mark.finish);
    if (preposition == kAfterId) return QVRange{finish, 0};
    if (preposition == kBeforeId) return QVRange{start, 0};
    return QVRange{start, finish - start};
}

// Data with the range replaced by the addition.
bool EditedData(QVDataRef data, QVRange range, QVDataRef addition, QVDataRef& r_data) {
    // The edit is made on a mutable copy, so the mark's data stays as it was. A null addition
    // stands for empty data, which makes the replacement a deletion. r_data is set on success
    // alone, and the caller then releases it.
    QVDataRef copy;
    if (!QVDataMutableCopy(data, copy)) return false;
    if (!QVDataReplace(copy, range, addition != nullptr ? addition : kQVEmptyData)) {
        QVValueRelease(copy);
        return false;
    }
    r_data = copy;
    return true;
}

}  // namespace

// The finish is set to the length in bytes or in characters, depending on as_data, so later ranges
// count in that same unit. Failure is reported through the status, where the put below throws.
bool QVExecContext::FetchVariableText(QVVariableReference* variable, bool as_data,
                                      QVMarkedText& r_mark) {
    r_mark.Reset();
    QVContainer container;
    QVValueRef value;
    if (variable == nullptr || !variable->EvalContainer(*this, container) ||
        !container.CopyValue(*this, value)) {
        status_ = kQVExecStatusError;
        return false;
    }
    bool ok;
    if (as_data) {
        QVDataRef data;
        ok = ConvertToData(value, data);
        if (ok) {
            r_mark.SetText(data);
            r_mark.finish = QVDataGetLength(data);
            QVValueRelease(data);
        }
    } else {
        QVStringRef string;
        ok = ConvertToString(value, string);
        if (ok) {
            r_mark.SetText(string);
            r_mark.finish = QVStringGetLength(string);
            QVValueRelease(string);
        }
    }
    QVValueRelease(value);
    if (!ok) status_ = kQVExecStatusError;
    return ok;
}

bool QVExecContext::PutIntoVariableChunk(QVExecValue& x_value, uint32_t preposition,
                                         QVVariableChunk& x_chunk) {
    QVContainer container;
    if (x_chunk.variable == nullptr || !x_chunk.variable->EvalContainer(*this, container)) {
        // No conversion has run on the value yet, so it is released here; the failure paths after
        // ConvertExecValue do not release it again.
        QVExecValueRelease(x_value);
        Throw(kQVExecErrorPutFailed);
        return false;
    }
    QVMarkedText& mark = x_chunk.mark;
    if (IsData(mark.text)) {
        // Bytes: the edited data replaces the whole value.
        QVDataRef addition, edited = nullptr;
        if (!ConvertExecValue(x_value, kQVExecValueKindDataRef, &addition)) {
            Throw(kQVExecErrorPutFailed);
            return false;
        }
        // The edit reads mark.text, so it has to come before the reset. PutRange has already
        // placed the addition, which is why the store below is a replacement even for "after" and
        // "before".
        bool ok = EditedData(static_cast<QVDataRef>(mark.text), PutRange(mark, preposition),
                             addition, edited);
        QVValueRelease(addition);
        mark.Reset();
        ok = ok && container.PutValue(*this, edited, kQVPutModeReplace);
        if (edited != nullptr) QVValueRelease(edited);
        if (!ok) Throw(kQVExecErrorPutFailed);
        return ok;
    }
    QVStringRef addition;
    if (!ConvertExecValue(x_value, kQVExecValueKindStringRef, &addition)) {
        Throw(kQVExecErrorPutFailed);
        return false;
    }
    QVRange range = PutRange(mark, preposition);
    QVStringRef replacement = addition;
    if (mark.added != 0 && mark.text != nullptr) {
        // Marking added delimiters to its copy of the text; they go in before the value, where
        // the variable's text ended.
        uint32_t at = mark.start >= mark.added ? mark.start - mark.added : 0;
        QVStringRef joined;
        // With marked text "a,b,,", start 5 and added 2, at is 3: joined starts as ",," and the
        // addition "z" makes it ",,z". Inserted at 3 into the variable's "a,b", that gives
        // "a,b,,z". The preposition plays no part here, since the range from PutRange is
        // overwritten.
        if (!QVStringMutableCopySubstring(static_cast<QVStringRef>(mark.text),
                                          QVRange{at, mark.added}, joined) ||
            !QVStringAppend(joined, addition)) {
            QVValueRelease(addition);
            Throw(kQVExecErrorPutFailed);
            return false;
        }
        QVValueRelease(addition);
        replacement = joined;
        range = QVRange{at, 0};
    }
    // The mark's copy goes first, so the variable's text is edited where it lies.
    mark.Reset();
    bool ok = container.ReplaceRange(*this, replacement, range);
    // This is either the addition itself or the joined string; in the second case the addition was
    // released above, so one release is enough.
    QVValueRelease(replacement);
    if (!ok) Throw(kQVExecErrorPutFailed);
    return ok;
}

bool QVExecContext::DeleteVariableChunk(QVVariableChunk& x_chunk) {
    QVContainer container;
    if (x_chunk.variable == nullptr || !x_chunk.variable->EvalContainer(*this, container)) {
        status_ = kQVExecStatusError;
        return false;
    }
    QVMarkedText& mark = x_chunk.mark;
    // The range is taken out of the mark now because both branches reset the mark before they
    // touch the container.
    QVRange range{mark.start, mark.finish > mark.start ? mark.finish - mark.start : 0};
    bool ok;
    // Byte offsets cannot be applied to a value that is not data, so this case edits the marked
    // bytes and stores them whole. In the other cases the mark counts in the value's own unit and
    // the range is deleted in place.
    if (IsData(mark.text) && !IsData(container.GetValueRef())) {
        // Bytes of a text: the data without them replaces the value.
        QVDataRef edited = nullptr;
        ok = EditedData(static_cast<QVDataRef>(mark.text), range, nullptr, edited);
        mark.Reset();
        ok = ok && container.PutValue(*this, edited, kQVPutModeReplace);
        if (edited != nullptr) QVValueRelease(edited);
    } else {
        mark.Reset();
        ok = container.DeleteRange(*this, range);
    }
    if (!ok) status_ = kQVExecStatusError;
    return ok;
}

namespace {

void PutFailed(QVExecContext& context) {
    // An error that was already raised is kept, and only the status is set, so the script sees the
    // first cause and not the general put error.
    if (!context.HasError())
        context.Throw(kQVExecErrorPutFailed);
    else
        context.SetStatus(kQVExecStatusError);
}

}  // namespace

extern "C" {

void QVEngineExecPutExecValueIntoVariable(QVExecContext& context, QVExecValue& x_value,
                                          uint32_t mode, QVExpression* target) {
    // A variable that still holds its own name is empty to whoever stores into it.
    QVVariableReference* root = target->GetRootVariable();
    bool stored;
    // This branch and the next handle a target that is the variable itself. A chunk or other
    // expression built on a variable has a root that differs from the target and goes through the
    // last branch, as does a target with no root.
    if (root != nullptr && static_cast<QVExpression*>(root) == target && root->HasOneOwnKey()) {
        root->ClearLiteralMark();
        stored = root->PutExecValueAtOneKey(context, x_value, mode);
    } else if (root != nullptr && static_cast<QVExpression*>(root) == target) {
        QVVariable* whole = root->ClearLiteralMarkOfWhole(context);
        stored = whole != nullptr
                     ? whole->PutExecValueOnPath(context, x_value, kQVEmptyKeyPath, mode)
                     : target->SetContainerExecValue(context, x_value, mode);
    } else {
        if (root != nullptr) root->ClearLiteralMark();
        stored = target->SetContainerExecValue(context, x_value, mode);
    }
    if (stored) return;
    // Reached only when the store failed; after a successful store the value is not released here.
    QVExecValueRelease(x_value);
    PutFailed(context);
}

void QVEngineExecAppendTextToVariable(QVExecContext& context, QVStringRef text,
                                      QVVariableReference* target) {
    if (target->GetRootVariable() == target && !target->HasOneOwnKey()) {
        if (QVVariable* whole = target->ClearLiteralMarkOfWhole(context)) {
            if (!whole->EditWholeText(context, text, kQVPutModeAppend)) PutFailed(context);
            return;
        }
    }
    QVExecValue value;
    // The put routine takes over the value it is given, so the text is retained first and the
    // caller's reference stays its own.
    QVExecValueAdoptValueRef(value, QVValueRetain(text));
    QVEngineExecPutExecValueIntoVariable(context, value, kQVPutModeAppend, target);
}

void QVEngineExecDeleteVariable(QVExecContext& context, QVVariableReference* variable) {
    if (variable == nullptr || !variable->Remove(context)) context.SetStatus(kQVExecStatusError);
}

void QVEngineExecDeleteVariableChunks(QVExecContext& context, QVChunk* chunks) {
    // The whole list is checked before the first deletion, so a mixed list throws with no variable
    // changed. An empty list does nothing.
    for (QVChunk* chunk = chunks; chunk != nullptr; chunk = chunk->next)
        if (!chunk->IsVariableTextChunk()) {
            context.Throw(kQVExecErrorDeleteMixedChunks);
            return;
        }
    for (QVChunk* chunk = chunks; chunk != nullptr; chunk = chunk->next) {
        QVVariableReference* root = chunk->GetVariable();
        root->ClearLiteralMark();
        QVVariableChunk target;
        // Marking has to happen inside the loop: for items 1 and 2 of "a,b,c", the first deletion
        // leaves "b,c", and item 2 is then "c". A failure ends the loop, and the deletions already
        // made stay.
        if (!chunk->MarkVariableText(context, true, false, target)) return;
        if (!context.DeleteVariableChunk(target)) return;
    }
}

}  // extern "C"
