// The print command: page breaks and the current card; its other forms are not parsed yet.
#pragma once

#include <cstdint>

#include "engine/script/statement.h"

class QVPrint final : public QVStatement {
public:
    uint32_t Parse(QVTokenizer& tokenizer) override;
    void Exec(QVExecContext& context) override;

private:
    // 2 a page break, 3 the current card; 0 a form not parsed yet.
    uint32_t which_ = 0;
};
