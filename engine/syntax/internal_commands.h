// "_internal": engine-internal sub-commands; "_internal vectorpath getbbox <path data>" puts the
// bounds of the path the SVG path data describes into the result.
#pragma once

#include <cstdint>

#include "engine/script/statement.h"

class QVExpression;

// Parse errors of _internal.
enum : uint32_t {
    kQVParseErrorGetBBoxPath = 301,
    kQVParseErrorInternalCommand = 494,
    kQVParseErrorInternalExtra = 496,
};
// The path data is no text.
constexpr uint32_t kQVExecErrorGetBBoxPath = 849;

class QVInternal final : public QVStatement {
public:
    ~QVInternal() override;
    uint32_t Parse(QVTokenizer& tokenizer) override;
    void Exec(QVExecContext& context) override;

private:
    QVStatement* command_ = nullptr;
};

class QVInternalVectorPathGetBBox final : public QVStatement {
public:
    ~QVInternalVectorPathGetBBox() override;
    uint32_t Parse(QVTokenizer& tokenizer) override;
    void Exec(QVExecContext& context) override;

private:
    QVExpression* path_ = nullptr;
};
