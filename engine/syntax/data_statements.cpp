/*
 * Parses and runs encryption and decryption, with a named cipher or with RSA. Parse reads the data
 * and the word "using", then hands the rest to ParseRsa or ParseCipher, which fill separate sets
 * of members. Exec takes the branch chosen by rsa_, evaluates the operands to strings, a name and
 * a number, and calls the matching QVExec function. Exec expects a successful Parse, since the
 * data, key and cipher operands are used as if present.
 */
#include "engine/syntax/data_statements.h"

#include "engine/exec/security.h"
#include "engine/script/error_list.h"
#include "engine/script/exec_context.h"
#include "engine/script/expression.h"
#include "engine/script/keywords.h"
#include "engine/script/tokenizer.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"

namespace {

// The words of the encrypt table.
enum : uint16_t {
    kIvWord = 1,
    kKeyWord = 2,
    kPasswordWord = 3,
    kSaltWord = 4,
    kUsingWord = 5,
    kRsaWord = 9,
    kPublicWord = 10,
    kPrivateWord = 11,
    kPassphraseWord = 12,
};

// Consumes the word only on a match in the encrypt table, so callers can try several words in
// turn.
bool SkipCipherWord(QVTokenizer& tokenizer, uint16_t id) {
    return tokenizer.SkipToken(kQVKeywordTableEncrypt, kQVKeywordClassPlain, id) ==
           kQVTokenStatusToken;
}

// Reads the next token when it is the plain word; otherwise leaves the tokenizer as it was.
bool SkipPlainWord(QVTokenizer& tokenizer, const char* word) {
    QVTokenizer before;
    // The whole tokenizer state is copied because a token must be read before it can be compared.
    // In "with key k at 128" the try for "and" reads "at"; restoring the copy lets the later test
    // for "at" still find it.
    before.Assign(tokenizer);
    uint32_t token_class;
    if (tokenizer.NextToken(token_class) == kQVTokenStatusToken && tokenizer.TokenIs(word))
        return true;
    tokenizer.Assign(before);
    return false;
}

// Returns 0, the failure result of Parse, so callers can record the error and leave in one
// statement.
uint32_t Fail(QVTokenizer& tokenizer, uint32_t code) {
    gQVParseErrors->AddAtToken(code, tokenizer);
    return 0;
}

// A single factor before a clause that "and" could join, else a whole expression.
bool ParseOperand(QVTokenizer& tokenizer, bool single_factor, QVExpression*& r_expression) {
    QVExpression* expression = nullptr;
    if (tokenizer.ParseExpression(single_factor, false, expression) != kQVTokenStatusToken) {
        // A failed parse may leave a partial expression. It is freed here and the caller's member
        // stays null, so the destructor does not meet it.
        delete expression;
        return false;
    }
    r_expression = expression;
    return true;
}

}  // namespace

QVCipherStatement::~QVCipherStatement() {
    delete cipher_;
    delete data_;
    delete key_;
    delete bits_;
    delete salt_;
    delete iv_;
    delete rsa_key_;
    delete passphrase_;
}

// "rsa" is tested before a cipher expression is parsed; otherwise the word would be read as the
// start of the cipher name.
uint32_t QVCipherStatement::Parse(QVTokenizer& tokenizer) {
    SetPosition(tokenizer);
    if (!ParseOperand(tokenizer, false, data_)) return Fail(tokenizer, kQVParseErrorCipherData);
    if (!SkipCipherWord(tokenizer, kUsingWord)) return Fail(tokenizer, kQVParseErrorCipherUsing);
    if (SkipCipherWord(tokenizer, kRsaWord)) return ParseRsa(tokenizer);
    if (!ParseOperand(tokenizer, false, cipher_)) return Fail(tokenizer, kQVParseErrorCipherName);
    return ParseCipher(tokenizer);
}

uint32_t QVCipherStatement::ParseRsa(QVTokenizer& tokenizer) {
    rsa_ = true;
    if (!SkipPlainWord(tokenizer, "with")) return Fail(tokenizer, kQVParseErrorCipherWith);
    // One of the two words is required, there is no default: 0 is stored for public and 2 for
    // private. Exec compares only with 0.
    if (SkipCipherWord(tokenizer, kPublicWord))
        rsa_key_kind_ = 0;
    else if (SkipCipherWord(tokenizer, kPrivateWord))
        rsa_key_kind_ = 2;
    else
        return Fail(tokenizer, kQVParseErrorCipherWord);
    if (!SkipCipherWord(tokenizer, kKeyWord)) return Fail(tokenizer, kQVParseErrorCipherWord);
    // A single factor stops before "and", leaving that word for the passphrase clause.
    if (!ParseOperand(tokenizer, true, rsa_key_)) return Fail(tokenizer, kQVParseErrorCipherKey);
    if (SkipPlainWord(tokenizer, "and")) {
        if (!SkipCipherWord(tokenizer, kPassphraseWord))
            return Fail(tokenizer, kQVParseErrorCipherWord);
        if (!ParseOperand(tokenizer, true, passphrase_))
            return Fail(tokenizer, kQVParseErrorCipherKey);
    }
    return 1;
}

// Order of clauses: key or password, then "and" clauses for salt and IV, then "at" with the key
// size. All but the first are optional.
uint32_t QVCipherStatement::ParseCipher(QVTokenizer& tokenizer) {
    if (!SkipPlainWord(tokenizer, "with")) return Fail(tokenizer, kQVParseErrorCipherWith);
    // With neither word the operand counts as a password, because password_ starts out true; the
    // result of the second skip is ignored for that reason.
    if (SkipCipherWord(tokenizer, kKeyWord))
        password_ = false;
    else
        SkipCipherWord(tokenizer, kPasswordWord);
    if (!ParseOperand(tokenizer, true, key_)) return Fail(tokenizer, kQVParseErrorCipherKey);
    // A salt goes only with a password. "with key k and salt s" matches neither branch below and
    // fails with code 469.
    bool salt_allowed = password_;
    while (SkipPlainWord(tokenizer, "and")) {
        // The null checks allow each clause once and a salt only before an IV. They come before
        // the skip, so a word that is not allowed is not consumed as one.
        if (salt_allowed && salt_ == nullptr && iv_ == nullptr &&
            SkipCipherWord(tokenizer, kSaltWord)) {
            if (!ParseOperand(tokenizer, true, salt_))
                return Fail(tokenizer, kQVParseErrorCipherSalt);
        } else if (iv_ == nullptr && SkipCipherWord(tokenizer, kIvWord)) {
            if (!ParseOperand(tokenizer, true, iv_)) return Fail(tokenizer, kQVParseErrorCipherIv);
        } else {
            return Fail(tokenizer, kQVParseErrorCipherWord);
        }
    }
    if (SkipPlainWord(tokenizer, "at")) {
        if (!ParseOperand(tokenizer, true, bits_)) return Fail(tokenizer, kQVParseErrorCipherBits);
        // Any word of the table stands for "bit".
        if (!SkipCipherWord(tokenizer, 0)) return Fail(tokenizer, kQVParseErrorCipherBit);
    }
    return 1;
}

void QVCipherStatement::Exec(QVExecContext& context) {
    context.SetStatus(kQVExecStatusNormal);
    constexpr uint32_t kOperand = kQVExecErrorCipherOperand;
    // RSA uses its own operands and returns before the cipher ones, which are null in this form,
    // are evaluated.
    if (rsa_) {
        QVAutoStringRef key, passphrase, data;
        if (!context.EvalExprAsStringRef(rsa_key_, kOperand, key.Out()) ||
            !context.EvalOptionalExprAsStringRef(passphrase_, kQVEmptyString, kOperand,
                                                 passphrase.Out()) ||
            !context.EvalExprAsStringRef(data_, kOperand, data.Out()))
            return;
        bool public_key = rsa_key_kind_ == 0;
        if (decrypt_)
            QVExecRsaDecrypt(context, data, public_key, key, passphrase);
        else
            QVExecRsaEncrypt(context, data, public_key, key, passphrase);
        return;
    }
    QVAutoNameRef cipher;
    QVAutoStringRef key, salt, iv, data;
    // Stays 0 when no "at" clause was given.
    uint32_t bits = 0;
    if (!context.EvalExprAsNameRef(cipher_, kOperand, cipher.Out()) ||
        !context.EvalExprAsStringRef(key_, kOperand, key.Out()) ||
        !context.EvalOptionalExprAsUInt(bits_, 0, kOperand, bits))
        return;
    // A key size the library cannot take is refused in so many words, never taken for
    // success with an empty "it".
    if (bits > 65535) {
        // The check precedes the salt, IV and data, so those expressions are not evaluated for a
        // refused size. 65535 still passes and 65536 does not.
        QVExecRefuseKeySize(context);
        return;
    }
    // A clause that was left out gives a null string here, so the calls below can tell it from an
    // operand that evaluated to empty.
    if (!context.EvalOptionalExprAsNullableStringRef(salt_, kOperand, salt.Out()) ||
        !context.EvalOptionalExprAsNullableStringRef(iv_, kOperand, iv.Out()) ||
        !context.EvalExprAsStringRef(data_, kQVExecErrorCipherData, data.Out()))
        return;
    QVStringRef name = QVNameGetString(cipher);
    if (decrypt_)
        QVExecDecrypt(context, name, data, key, password_, salt.Get(), iv.Get(), bits);
    else
        QVExecEncrypt(context, name, data, key, password_, salt.Get(), iv.Get(), bits);
}
