// The data commands: "encrypt" and "decrypt" with a cipher or with RSA.
#pragma once

#include <cstdint>

#include "engine/script/statement.h"

class QVExpression;

enum : uint32_t {
    kQVParseErrorCipherUsing = 460,
    kQVParseErrorCipherWith = 461,
    kQVParseErrorCipherBit = 462,
    kQVParseErrorCipherData = 463,
    kQVParseErrorCipherName = 464,
    kQVParseErrorCipherKey = 465,
    kQVParseErrorCipherSalt = 466,
    kQVParseErrorCipherIv = 467,
    kQVParseErrorCipherBits = 468,
    kQVParseErrorCipherWord = 469,
    kQVExecErrorCipherOperand = 368,
    kQVExecErrorCipherData = 471,
};

// (encrypt | decrypt) data "using" (cipher | "rsa") "with" ...
class QVCipherStatement final : public QVStatement {
public:
    explicit QVCipherStatement(bool decrypt) : decrypt_(decrypt) {}
    ~QVCipherStatement() override;
    uint32_t Parse(QVTokenizer& tokenizer) override;
    void Exec(QVExecContext& context) override;

private:
    uint32_t ParseCipher(QVTokenizer& tokenizer);
    uint32_t ParseRsa(QVTokenizer& tokenizer);

    bool decrypt_;
    QVExpression* cipher_ = nullptr;
    QVExpression* data_ = nullptr;
    QVExpression* key_ = nullptr;
    QVExpression* bits_ = nullptr;
    QVExpression* salt_ = nullptr;
    QVExpression* iv_ = nullptr;
    bool password_ = true;  // a key kind of 1; 0 for a raw key
    bool rsa_ = false;
    uint8_t rsa_key_kind_ = 0;  // 0 public, 2 private
    QVExpression* rsa_key_ = nullptr;
    QVExpression* passphrase_ = nullptr;
};
