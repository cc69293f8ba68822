/*
 * Parses and runs "answer" and "ask", which share one base class. Parse picks a dialog type from
 * the first word and stores the prompt, the "with" operand, the filter, the title and a list of
 * buttons or file types as owned expressions. At run time EvalTexts turns these into strings held
 * by the statement, ResolvePath makes a file or folder default absolute, and the dialog call for
 * the type receives them. ReleaseTexts then drops the strings, while the expressions stay for the
 * next run.
 */
#include "engine/syntax/dialogs.h"

#include <new>

#include "engine/exec/dialogs.h"
#include "engine/platform/geometry.h"
#include "engine/platform/system.h"
#include "engine/script/exec_context.h"
#include "engine/script/expression.h"
#include "engine/script/keywords.h"
#include "engine/script/printing_host.h"
#include "engine/script/tokenizer.h"
#include "engine/syntax/parse_words.h"
#include "foundation/auto_ref.h"
#include "foundation/string.h"

namespace {

// Words of the dialog table that name no dialog: read back as the start of the message.
bool IsDialogType(uint16_t word) {
    // Word 19 is accepted although it is only half of a two-word form; QVAnswer::Parse requires
    // word 20 right after it.
    return word <= 14 || word == kQVDialogFiles || word == 19;
}

constexpr uint16_t kPageWord = 19;
constexpr uint16_t kSetupWord = 20;
constexpr uint32_t kExecErrorPath = 1;

// The type word after answer or ask (none: plain, nothing taken).
uint32_t ParseType(QVTokenizer& tokenizer) {
    // A word that is in the table but names no dialog has already been consumed, so the copy is
    // needed to give it back to the prompt.
    QVTokenizer before;
    before.Assign(tokenizer);
    uint16_t word;
    if (!QVSyntaxSkipTableWord(tokenizer, kQVKeywordTableDialog, word)) return kQVDialogPlain;
    if (IsDialogType(word)) return word;
    tokenizer.Assign(before);
    return kQVDialogPlain;
}

// A path holding "/" is made absolute first.
bool ResolvePath(QVExecContext& context, QVStringRef& x_path) {
    // The reference is replaced in place: the old string is released only once the new one exists,
    // so on failure the caller still owns the old one. A null path or one without a slash is left
    // alone and counts as success.
    uint32_t slash;
    if (x_path == nullptr ||
        !QVStringFirstIndexOfChar(x_path, '/', 0, kQVStringCompareExact, slash))
        return true;
    QVStringRef resolved = nullptr;
    if (!QVPathResolve(x_path, resolved)) {
        context.Throw(kExecErrorPath);
        return false;
    }
    QVValueRelease(x_path);
    x_path = resolved;
    return true;
}

}  // namespace

QVDialogStatement::~QVDialogStatement() {
    // Has to run while list_count_ still describes list_texts_, since the count is shared by the
    // expressions and their strings.
    ReleaseTexts();
    delete title_;
    delete first_;
    delete second_;
    delete filter_;
    for (uint32_t i = 0; i < list_count_; ++i)
        delete list_[i];
    delete[] list_;
}

// Every pointer is reset after its release, so calling this again, as EvalTexts and the destructor
// do, finds nothing left to drop.
void QVDialogStatement::ReleaseTexts() {
    for (QVStringRef* text : {&title_text_, &first_text_, &second_text_, &filter_text_}) {
        if (*text != nullptr) QVValueRelease(*text);
        *text = nullptr;
    }
    if (list_texts_ != nullptr) {
        for (uint32_t i = 0; i < list_count_; ++i)
            if (list_texts_[i] != nullptr) QVValueRelease(list_texts_[i]);
        delete[] list_texts_;
        list_texts_ = nullptr;
    }
}

// Reads one or more operands separated by a joiner and appends them to list_. The optional lead
// word may be repeated before each later operand, as in: type "a" or type "b". On failure the
// operands already stored stay in list_ for the destructor.
bool QVDialogStatement::ParseFactors(QVTokenizer& tokenizer, const char* joiner, const char* other,
                                     const char* lead, const char* lead_other) {
    for (;;) {
        QVExpression* factor = nullptr;
        if (!QVSyntaxParseOperand(tokenizer, true, factor)) return false;
        // The array grows by one slot per operand. The old array is freed only after its pointers
        // are copied, so list_ and list_count_ agree whenever this returns.
        auto grown = new (std::nothrow) QVExpression*[list_count_ + 1];
        if (grown == nullptr) {
            // The new operand is not in the list yet, so nothing else would free it.
            delete factor;
            return false;
        }
        for (uint32_t i = 0; i < list_count_; ++i)
            grown[i] = list_[i];
        grown[list_count_++] = factor;
        delete[] list_;
        list_ = grown;
        if (!QVSyntaxSkipWord(tokenizer, joiner, other)) return true;
        if (lead != nullptr) QVSyntaxSkipWord(tokenizer, lead, lead_other);
    }
}

// Reads the clauses after a file prompt in a fixed order: a default path, then a filter or a list
// of types, then "of type" where the caller allows it. A filter or type list ends the clauses, so
// no "of type" is looked for after it.
bool QVDialogStatement::ParseFileClauses(QVTokenizer& tokenizer, bool of_type) {
    QVTokenizer before;
    before.Assign(tokenizer);
    if (QVSyntaxSkipWord(tokenizer, "with")) {
        if (QVSyntaxSkipWord(tokenizer, "filter", "type") || QVSyntaxSkipWord(tokenizer, "types")) {
            // This "with" introduces a filter or types rather than a default. Going back to before
            // it lets the next test read the same "with" again.
            tokenizer.Assign(before);
        } else if (!QVSyntaxParseOperand(tokenizer, false, second_)) {
            return false;
        }
    }
    if (QVSyntaxSkipWord(tokenizer, "with")) {
        if (QVSyntaxSkipWord(tokenizer, "filter"))
            return QVSyntaxParseOperand(tokenizer, false, filter_);
        if (QVSyntaxSkipWord(tokenizer, "type", "types"))
            return ParseFactors(tokenizer, "or", nullptr, "type", "types");
        // A "with" at this point must be followed by a filter or types; a second default is not
        // accepted.
        return false;
    }
    if (of_type) {
        before.Assign(tokenizer);
        if (QVSyntaxSkipWord(tokenizer, "of")) {
            if (QVSyntaxSkipWord(tokenizer, "type"))
                return QVSyntaxParseOperand(tokenizer, false, filter_);
            // An "of" without "type" is not part of this clause and is put back.
            tokenizer.Assign(before);
        }
    }
    return true;
}

// Reads the endings that both statements share. "titled" has to come before "as sheet", and an
// "as" followed by anything else is an error.
uint32_t QVDialogStatement::ParseTail(QVTokenizer& tokenizer) {
    if (QVSyntaxSkipWord(tokenizer, "titled") && !QVSyntaxParseOperand(tokenizer, false, title_))
        return QVSyntaxFail(tokenizer, kQVParseErrorDialogTitled);
    if (QVSyntaxSkipWord(tokenizer, "as")) {
        if (!QVSyntaxSkipWord(tokenizer, "sheet"))
            return QVSyntaxFail(tokenizer, kQVParseErrorAnswer);
        as_sheet_ = true;
    }
    return 1;
}

// Evaluates the stored expressions afresh for this run, dropping strings left from an earlier one.
// Omitted operands give null strings, which the callers either pass on as "not given" or replace
// with the empty string. A failure can leave some strings filled, so callers still have to release
// them.
bool QVDialogStatement::EvalTexts(QVExecContext& context, uint32_t code) {
    ReleaseTexts();
    if (!context.EvalOptionalExprAsNullableStringRef(title_, kQVExecErrorDialogTitle,
                                                     title_text_) ||
        !context.EvalOptionalExprAsNullableStringRef(first_, code, first_text_) ||
        !context.EvalOptionalExprAsNullableStringRef(second_, code, second_text_) ||
        !context.EvalOptionalExprAsNullableStringRef(filter_, code, filter_text_))
        return false;
    if (list_count_ == 0) return true;
    // The trailing parentheses set every entry to null. ReleaseTexts walks the full count, so it
    // would otherwise read garbage if an evaluation fails halfway.
    list_texts_ = new (std::nothrow) QVStringRef[list_count_]();
    if (list_texts_ == nullptr) {
        context.SetStatus(kQVExecStatusError);
        return false;
    }
    for (uint32_t i = 0; i < list_count_; ++i)
        if (!context.EvalOptionalExprAsNullableStringRef(list_[i], code, list_texts_[i]))
            return false;
    return true;
}

// ---- answer ---------------------------------------------------------------------------------

uint32_t QVAnswer::Parse(QVTokenizer& tokenizer) {
    SetPosition(tokenizer);
    type_ = ParseType(tokenizer);
    if (type_ == kPageWord) {
        // "page" alone is not a dialog; it must be followed by "setup", and the pair is then
        // stored under its own type.
        uint16_t word;
        if (!QVSyntaxSkipTableWord(tokenizer, kQVKeywordTableDialog, word) || word != kSetupWord)
            return QVSyntaxFail(tokenizer, kQVParseErrorAnswerPage);
        type_ = kQVDialogPageSetup;
    }
    switch (type_) {
        case kQVDialogColor:
            // The operand is the colour to start from and shares second_ with the default path of
            // the file and folder forms.
            if (QVSyntaxSkipWord(tokenizer, "with") &&
                !QVSyntaxParseOperand(tokenizer, false, second_))
                return QVSyntaxFail(tokenizer, kQVParseErrorAnswer);
            break;
        case kQVDialogEffect:
        case kQVDialogPrinter:
        case kQVDialogRecord:
        case kQVDialogPageSetup:
            break;
        case kQVDialogFile:
        case kQVDialogFiles:
            if (!QVSyntaxParseOperand(tokenizer, false, first_) ||
                !ParseFileClauses(tokenizer, true))
                return QVSyntaxFail(tokenizer, kQVParseErrorAnswer);
            break;
        case kQVDialogFolder:
            if (!QVSyntaxParseOperand(tokenizer, false, first_) ||
                (QVSyntaxSkipWord(tokenizer, "with") &&
                 !QVSyntaxParseOperand(tokenizer, false, second_)))
                return QVSyntaxFail(tokenizer, kQVParseErrorAnswer);
            break;
        // Everything else is a message with optional buttons: answer "Save?" with "Yes" or "No"
        // puts the prompt in first_ and two entries in list_.
        default:
            // The prompt takes a comma list, as a put's value does.
            if (!QVSyntaxParseListOperand(tokenizer, first_) ||
                (QVSyntaxSkipWord(tokenizer, "with") &&
                 !ParseFactors(tokenizer, "or", "and", nullptr, nullptr)))
                return QVSyntaxFail(tokenizer, kQVParseErrorAnswer);
            break;
    }
    return ParseTail(tokenizer);
}

void QVAnswer::Exec(QVExecContext& context) {
    switch (type_) {
        case kQVDialogEffect:
        case kQVDialogRecord:
            // No visual-effect or recording dialog exists on this platform: nothing is chosen.
            if (!context.EvalOptionalExprAsNullableStringRef(title_, kQVExecErrorDialogTitle,
                                                             title_text_))
                return;
            // The title was evaluated only so that an error in it still surfaces; its text is not
            // needed.
            ReleaseTexts();
            context.SetTheResultToEmpty();
            // Only the effect form empties "it"; the recording form leaves it as it was.
            if (type_ == kQVDialogEffect) context.SetItToEmpty();
            context.SetStatus(kQVExecStatusNormal);
            return;
        case kQVDialogPrinter:
        case kQVDialogPageSetup:
            // Set before the call, so a status that the printing host sets is not overwritten.
            context.SetStatus(kQVExecStatusNormal);
            QVPrinting().AnswerPrintDialog(context, type_ == kQVDialogPageSetup, as_sheet_);
            return;
        case kQVDialogColor: {
            if (!context.EvalOptionalExprAsNullableStringRef(title_, kQVExecErrorDialogTitle,
                                                             title_text_))
                return;
            // A value that is no colour counts as none.
            QVColor colour;
            // Stays false both without a "with" and with a value that is not a colour; either way
            // a null colour is passed below.
            bool given = false;
            if (second_ != nullptr) {
                QVAutoValueRef value;
                if (!context.EvalExprAsValueRef(second_, kQVExecErrorDialogMessage, value.Out()))
                    return;
                bool converted = false;
                // Two outcomes are kept apart here: a false return stops the statement, while a
                // true return with converted still false just means that no colour was given.
                if (!context.TryToConvertToColor(value, converted, colour)) return;
                given = converted;
            }
            QVExecAnswerColor(context, given ? &colour : nullptr, title_text_, as_sheet_);
            ReleaseTexts();
            return;
        }
        case kQVDialogFile:
        case kQVDialogFiles:
            // ResolvePath works on second_text_, so EvalTexts has to come first. If either fails,
            // no dialog is shown and the break leads to the release at the end.
            if (!EvalTexts(context, kQVExecErrorDialogFile) || !ResolvePath(context, second_text_))
                break;
            // A missing prompt or filter becomes the empty string, while a missing default path or
            // title is passed as null.
            QVExecAnswerFile(context, type_ == kQVDialogFiles,
                             first_text_ != nullptr ? first_text_ : kQVEmptyString, second_text_,
                             filter_text_ != nullptr ? filter_text_ : kQVEmptyString, list_texts_,
                             list_count_, title_text_, as_sheet_);
            break;
        case kQVDialogFolder:
            if (!EvalTexts(context, kQVExecErrorDialogFile) || !ResolvePath(context, second_text_))
                break;
            QVExecAnswerFolder(context, false, first_text_, second_text_, title_text_, as_sheet_);
            break;
        default:
            if (!EvalTexts(context, kQVExecErrorDialogMessage)) break;
            QVExecAnswerMessage(context, type_,
                                first_text_ != nullptr ? first_text_ : kQVEmptyString, list_texts_,
                                list_count_, title_text_, as_sheet_);
            break;
    }
    // Reached from the file, folder and message cases through their breaks, after success and
    // failure alike.
    ReleaseTexts();
}

// ---- ask ------------------------------------------------------------------------------------

uint32_t QVAsk::Parse(QVTokenizer& tokenizer) {
    SetPosition(tokenizer);
    QVTokenizer before;
    // ParseType already gives back words that name no dialog. This copy is for words that do name
    // one but have no "ask" form, and it is used in the default case below.
    before.Assign(tokenizer);
    type_ = ParseType(tokenizer);
    // "clear" counts only straight after "password" and turns it into a type of its own.
    if (type_ == kQVDialogPassword && QVSyntaxSkipWord(tokenizer, "clear")) type_ = kQVDialogClear;
    switch (type_) {
        case kQVDialogPlain:
        case kQVDialogPassword:
        case kQVDialogClear:
        case 4:
        case 7:
        case kQVDialogQuestion:
        case 14:
            break;
        case kQVDialogFile:
            if (!QVSyntaxParseOperand(tokenizer, false, first_))
                return QVSyntaxFail(tokenizer, kQVParseErrorAskQuestion);
            if (!ParseFileClauses(tokenizer, false))
                return QVSyntaxFail(tokenizer, kQVParseErrorAsk);
            // The file form has its own clauses, so it goes straight to the shared ending and
            // skips the question parsing below.
            return ParseTail(tokenizer);
        default:
            // Any other word begins the question.
            tokenizer.Assign(before);
            type_ = kQVDialogQuestion;
            break;
    }
    if (!QVSyntaxParseListOperand(tokenizer, first_))
        return QVSyntaxFail(tokenizer, kQVParseErrorAskQuestion);
    if (QVSyntaxSkipWord(tokenizer, "with")) {
        hint_ = QVSyntaxSkipWord(tokenizer, "hint");
        if (!QVSyntaxParseListOperand(tokenizer, second_))
            return QVSyntaxFail(tokenizer, kQVParseErrorAsk);
    }
    return ParseTail(tokenizer);
}

void QVAsk::Exec(QVExecContext& context) {
    // The code is chosen before evaluating, because EvalTexts reports a failure in any operand but
    // the title under it.
    uint32_t code = type_ == kQVDialogFile ? kQVExecErrorDialogFile : kQVExecErrorDialogQuestion;
    if (!EvalTexts(context, code)) {
        ReleaseTexts();
        return;
    }
    if (type_ == kQVDialogFile) {
        // ResolvePath throws its own error, so on failure the dialog is simply skipped and the
        // strings are released below.
        if (ResolvePath(context, second_text_))
            QVExecAskFile(context, first_text_, second_text_, filter_text_, list_texts_,
                          list_count_, title_text_, as_sheet_);
    } else if (type_ == kQVDialogPassword || type_ == kQVDialogClear) {
        QVExecAskPassword(context, type_ == kQVDialogClear, first_text_, second_text_, title_text_,
                          as_sheet_);
    } else {
        // Covers all remaining types; the type is passed along because it is the only thing that
        // sets them apart here.
        QVExecAskQuestion(context, type_, first_text_, second_text_, title_text_, as_sheet_);
    }
    ReleaseTexts();
}
