// The commands that make, launch and rename: "create" (also "new"), "launch" and "rename".
#pragma once

#include <cstdint>

#include "engine/script/statement.h"

// Forward declarations are enough for pointers. The destructors that delete them are defined in
// create.cpp, which includes the full types.
class QVChunk;
class QVExpression;

// Codes recorded by the Parse methods, at the token where parsing stopped.
enum : uint32_t {
    kQVParseErrorCreateContainer = 65,
    kQVParseErrorCreateTarget = 66,
    kQVParseErrorCreateWord = 67,
    kQVParseErrorCreateTo = 68,
    kQVParseErrorCreatePath = 69,
    kQVParseErrorCreateNotFactor = 70,
    kQVParseErrorCreateNothing = 71,
    kQVParseErrorLaunch = 212,
    kQVParseErrorRename = 318,
    kQVParseErrorLaunchWidget = 568,
};

class QVCreate final : public QVStatement {
public:
    ~QVCreate() override;
    uint32_t Parse(QVTokenizer& tokenizer) override;
    void Exec(QVExecContext& context) override;

    // Bits of flags_. The folder, alias and script only stack bits replace kind_ as the selector
    // in Exec.
    enum : uint8_t {
        kFolder = 1 << 0,
        kVisible = 1 << 1,
        kAlias = 1 << 2,
        kScriptOnlyStack = 1 << 3,
    };

private:
    // An object kind, or 0 when a flag selects the form.
    uint32_t kind_ = 0;
    QVExpression* name_ = nullptr;
    QVExpression* target_ = nullptr;
    QVExpression* widget_kind_ = nullptr;
    // Null when no container was named.
    QVChunk* container_ = nullptr;
    uint8_t flags_ = kVisible;
};

class QVLaunch final : public QVStatement {
public:
    ~QVLaunch() override;
    uint32_t Parse(QVTokenizer& tokenizer) override;
    void Exec(QVExecContext& context) override;

private:
    // For the url form this holds the URL.
    QVExpression* document_ = nullptr;
    QVExpression* application_ = nullptr;
    // Set only with url_, by an "in" clause.
    QVChunk* widget_ = nullptr;
    uint8_t url_ = 0;
};

class QVRename final : public QVStatement {
public:
    ~QVRename() override;
    uint32_t Parse(QVTokenizer& tokenizer) override;
    void Exec(QVExecContext& context) override;

private:
    QVExpression* from_ = nullptr;
    QVExpression* to_ = nullptr;
};
