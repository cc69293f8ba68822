// "answer" and "ask": the dialogs of scripts.
#pragma once

#include <cstdint>

#include "engine/script/statement.h"

class QVExpression;

// Parse errors of answer and ask.
enum : uint32_t {
    kQVParseErrorAnswerPage = 11,
    kQVParseErrorAnswer = 12,
    kQVParseErrorDialogTitled = 13,
    kQVParseErrorAskQuestion = 19,
    kQVParseErrorAsk = 20,
};

// The expressions of one dialog statement, owned by it.
class QVDialogStatement : public QVStatement {
public:
    ~QVDialogStatement() override;
    uint32_t GetType() const { return type_; }

protected:
    // A list of single factors joined by the words; false at the first that fails.
    [[nodiscard]] bool ParseFactors(QVTokenizer& tokenizer, const char* joiner, const char* other,
                                    const char* lead, const char* lead_other);
    // "with" [initial], then "with" "filter" <expression>, "with" "type" <types>, or, with
    // of_type, "of" "type" <expression> as the filter.
    [[nodiscard]] bool ParseFileClauses(QVTokenizer& tokenizer, bool of_type);
    // "titled" <title> and "as" "sheet".
    uint32_t ParseTail(QVTokenizer& tokenizer);
    // The title, then the texts of the first expressions and of the list; false with the code
    // raised when one fails. Absent expressions give none.
    [[nodiscard]] bool EvalTexts(QVExecContext& context, uint32_t code);

    uint32_t type_ = 0;
    QVExpression* title_ = nullptr;
    // Message, question or prompt; default answer, initial path or colour; filter.
    QVExpression* first_ = nullptr;
    QVExpression* second_ = nullptr;
    QVExpression* filter_ = nullptr;
    // Buttons or types.
    QVExpression** list_ = nullptr;
    uint32_t list_count_ = 0;
    bool as_sheet_ = false;
    bool hint_ = false;

    // What EvalTexts leaves.
    QVStringRef title_text_ = nullptr;
    QVStringRef first_text_ = nullptr;
    QVStringRef second_text_ = nullptr;
    QVStringRef filter_text_ = nullptr;
    QVStringRef* list_texts_ = nullptr;
    void ReleaseTexts();
};

class QVAnswer final : public QVDialogStatement {
public:
    uint32_t Parse(QVTokenizer& tokenizer) override;
    void Exec(QVExecContext& context) override;
};

class QVAsk final : public QVDialogStatement {
public:
    uint32_t Parse(QVTokenizer& tokenizer) override;
    void Exec(QVExecContext& context) override;
};
