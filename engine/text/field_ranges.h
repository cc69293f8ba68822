// The walks behind the chunk properties of a field: reading one attribute over the runs or the
// paragraphs of a range of a card's text, and writing one through a range update.
#pragma once

#include <algorithm>
#include <cstdint>

#include "engine/script/exec_context.h"
#include "engine/text/field.h"

// How a writer's range update lays the text out again: the whole field once at the end, or
// only the paragraphs it changed.
enum class QVRangeUpdateMode : uint8_t { kFull, kLocal };

namespace QVFieldRanges {

// Every paragraph needs its runs before they are walked.
inline bool EnsureRuns(QVParagraph& paragraph) {
    return paragraph.GetBlocks() != nullptr || paragraph.ResetBlocks();
}

inline void Fail(QVExecContext& context) {
    if (!context.HasError()) context.SetStatus(kQVExecStatusError);
}

// One more run's or paragraph's value in a reading: the first is kept as the answer (x_have
// then set), an equal one is let go of, and a different one lets go of both and makes the
// reading mixed. kFailed when the context failed, nothing kept then.
enum class Step : uint8_t { kNext, kFailed, kMixed };

template <typename T, typename Item, typename Read, typename Same, typename Release>
Step Take(QVExecContext& context, Item& item, Read& read, Same& same, Release& release,
          bool& x_have, bool& r_mixed, T& x_value) {
    T value{};
    read(item, value);
    if (context.HasError()) {
        release(value);
        if (x_have) release(x_value);
        return Step::kFailed;
    }
    if (!x_have) {
        x_value = value;
        x_have = true;
        return Step::kNext;
    }
    if (!same(x_value, value)) {
        release(value);
        release(x_value);
        x_value = T{};
        r_mixed = true;
        return Step::kMixed;
    }
    release(value);
    return Step::kNext;
}

// Reads the runs of [start, finish): read(run, value) gives one run's value, same(a, b) tells
// whether two agree. The first run's value is the answer unless a later one differs, which
// sets r_mixed and stops the walk; release(value) lets go of a value no longer kept. False
// when the context failed (no value then).
template <typename T, typename Read, typename Same, typename Release>
bool ReadRuns(QVExecContext& context, QVField& field, uint32_t card_id, int32_t start,
              int32_t finish, bool skip_empty, Read read, Same same, Release release, bool& r_mixed,
              T& r_value) {
    r_mixed = false;
    QVParagraph* ring = field.GetParagraphsForCard(card_id);
    QVParagraph* paragraph = field.LocateRange(card_id, start, finish);
    if (ring == nullptr || paragraph == nullptr) {
        Fail(context);
        return false;
    }
    bool have = false;
    for (bool first_paragraph = true;; first_paragraph = false) {
        if (!EnsureRuns(*paragraph)) {
            if (have) release(r_value);
            Fail(context);
            return false;
        }
        QVBlock* head = paragraph->GetBlocks();
        QVBlock* run = first_paragraph ? paragraph->GetBlockForIndex(start, false, false) : head;
        if (run == nullptr) run = head;
        while (skip_empty && run->GetSize() == 0 && run->Next() != head)
            run = run->Next();
        for (;;) {
            Step step = Take(context, *run, read, same, release, have, r_mixed, r_value);
            if (step != Step::kNext) return step == Step::kMixed;
            run = run->Next();
            if (run == head || run->GetIndex() >= finish) break;
        }
        finish -= paragraph->GetLength() + 1;
        if (finish <= 0 || paragraph->Next() == ring) break;
        paragraph = paragraph->Next();
    }
    return true;
}

// Reads the paragraphs of [start, finish) as ReadRuns reads runs.
template <typename T, typename Read, typename Same, typename Release>
bool ReadParagraphs(QVExecContext& context, QVField& field, uint32_t card_id, int32_t start,
                    int32_t finish, Read read, Same same, Release release, bool& r_mixed,
                    T& r_value) {
    r_mixed = false;
    QVParagraph* ring = field.GetParagraphsForCard(card_id);
    QVParagraph* paragraph = field.LocateRange(card_id, start, finish);
    if (ring == nullptr || paragraph == nullptr) {
        Fail(context);
        return false;
    }
    bool have = false;
    for (;;) {
        Step step = Take(context, *paragraph, read, same, release, have, r_mixed, r_value);
        if (step != Step::kNext) return step == Step::kMixed;
        finish -= paragraph->GetLength() + 1;
        if (finish <= 0 || paragraph->Next() == ring) break;
        paragraph = paragraph->Next();
    }
    return true;
}

// The paragraph was written: laid out at once in the local mode when it shows, the band to
// redraw growing by it (or everything below it when its line count changed).
inline void LayOutWritten(QVField& field, QVParagraph& paragraph, QVRangeUpdateMode mode,
                          QVFieldRangeUpdate& x_update) {
    if (mode != QVRangeUpdateMode::kLocal || !paragraph.IsOpen()) return;
    bool failed = false;
    if (paragraph.Layout(false, true, failed) || failed) {
        x_update.height_changed = true;
        return;
    }
    int32_t height = int32_t(x_update.redraw.height) + paragraph.GetHeight(field.GetLineHeight());
    x_update.redraw.height = uint16_t(std::clamp(height, 0, 65535));
}

// Writes the runs of [start, finish) with setter(run), which answers false when it failed. The
// runs are cut at the range's ends and each is closed around its setter so that its font
// resolves again. False when memory ran out or the setter failed; the range update is closed
// either way.
template <typename Setter>
bool WriteRuns(QVExecContext& context, QVField& field, uint32_t card_id, int32_t start,
               int32_t finish, QVRangeUpdateMode mode, Setter setter) {
    QVParagraph* ring = field.GetParagraphsForCard(card_id);
    if (ring == nullptr) {
        Fail(context);
        return false;
    }
    QVFieldRangeUpdate update;
    QVParagraph* paragraph =
        field.BeginRangeUpdate(mode == QVRangeUpdateMode::kFull, card_id, start, finish, update);
    bool ok = paragraph != nullptr;
    int64_t remaining = finish;
    int64_t from = start;
    while (ok) {
        int32_t length = paragraph->GetLength();
        if (from > length) from = remaining = length;
        if (from < int64_t(length) + 1) {
            paragraph->SetParent(&field);
            auto end = int32_t(std::min<int64_t>(remaining, length));
            auto at = int32_t(from);
            paragraph->CoalesceBlocks();
            if (!EnsureRuns(*paragraph)) {
                ok = false;
                break;
            }
            QVBlock* run = paragraph->GetBlockForIndex(at, false, false);
            bool cut = false;
            while (run != nullptr) {
                if (run->GetIndex() < at) {
                    if (!run->Split(at)) {
                        ok = false;
                        break;
                    }
                    run = run->Next();
                    cut = true;
                }
                if (run->GetEnd() > end) {
                    if (!run->Split(end)) {
                        ok = false;
                        break;
                    }
                    cut = true;
                }
                bool was_open = run->GetOpenCount() > 0;
                if (was_open) run->Close();
                bool set = setter(*run);
                run->DropEmptyAttributes();
                if (was_open && !run->Open(field.GetFont())) set = false;
                if (!set) {
                    ok = false;
                    break;
                }
                if (run->GetEnd() >= length || run->GetEnd() >= end) break;
                run = run->Next();
            }
            if (run == nullptr) ok = false;
            paragraph->MarkForLayout(cut);
            LayOutWritten(field, *paragraph, mode, update);
        }
        from = std::max<int64_t>(0, from - (int64_t(length) + 1));
        remaining -= int64_t(length) + 1;
        if (!ok || paragraph->Next() == ring || remaining <= 0) break;
        paragraph = paragraph->Next();
    }
    field.EndRangeUpdate(update);
    if (!ok) Fail(context);
    return ok;
}

// Writes the paragraphs of [start, finish) with setter(paragraph); the walk goes on while
// finish is not negative, so a range that ends just after a line break reaches the next
// paragraph too. The range update is closed also after a failure.
template <typename Setter>
bool WriteParagraphs(QVExecContext& context, QVField& field, uint32_t card_id, int32_t start,
                     int32_t finish, QVRangeUpdateMode mode, Setter setter) {
    QVParagraph* ring = field.GetParagraphsForCard(card_id);
    if (ring == nullptr) {
        Fail(context);
        return false;
    }
    QVFieldRangeUpdate update;
    QVParagraph* paragraph =
        field.BeginRangeUpdate(mode == QVRangeUpdateMode::kFull, card_id, start, finish, update);
    bool ok = paragraph != nullptr;
    int64_t remaining = finish;
    while (ok) {
        paragraph->CoalesceBlocks();
        bool set = setter(*paragraph);
        paragraph->DropEmptyAttributes();
        paragraph->MarkForLayout(false);
        LayOutWritten(field, *paragraph, mode, update);
        if (!set) {
            ok = false;
            break;
        }
        remaining -= int64_t(paragraph->GetLength()) + 1;
        if (remaining < 0 || paragraph->Next() == ring) break;
        paragraph = paragraph->Next();
    }
    field.EndRangeUpdate(update);
    if (!ok) Fail(context);
    return ok;
}

}  // namespace QVFieldRanges
