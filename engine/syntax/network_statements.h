// The network commands beside open, read, write and close: accepting connections, securing a
// socket, and loading, unloading and posting to urls (and the extension forms of load and
// unload).
#pragma once

#include <cstdint>

#include "engine/script/statement.h"

class QVExpression;

enum : uint32_t {
    kQVParseErrorAccept = 4,
    kQVParseErrorAcceptVerification = 259,
    kQVParseErrorLoadUrl = 216,
    kQVParseErrorLoadMessage = 217,
    kQVParseErrorPostData = 282,
    kQVParseErrorPostTo = 283,
    kQVParseErrorPostUrl = 284,
    kQVParseErrorUnload = 433,
    kQVParseErrorSecureSocket = 539,
    kQVParseErrorSecureName = 540,
    kQVParseErrorSecureVerification = 541,
    kQVParseErrorSecureHost = 548,
    kQVParseErrorSecureNoHost = 549,
    kQVParseErrorLoadResource = 557,
    kQVParseErrorLoadPath = 558,
    kQVParseErrorLoadResourcePath = 559,
    kQVParseErrorLoadSource = 556,
    kQVParseErrorLoadDataOrFile = 560,
    kQVParseErrorLoadFrom = 561,
};

class QVAccept final : public QVStatement {
public:
    ~QVAccept() override;
    uint32_t Parse(QVTokenizer& tokenizer) override;
    void Exec(QVExecContext& context) override;

private:
    QVExpression* port_ = nullptr;
    QVExpression* message_ = nullptr;
    bool datagram_ = false;
    bool secure_ = false;
    bool verify_ = false;
};

class QVSecure final : public QVStatement {
public:
    ~QVSecure() override;
    uint32_t Parse(QVTokenizer& tokenizer) override;
    void Exec(QVExecContext& context) override;

private:
    QVExpression* name_ = nullptr;
    // Bit 0: verify the peer.
    uint8_t flags_ = 1;
    QVExpression* host_ = nullptr;
};

class QVLoad final : public QVStatement {
public:
    ~QVLoad() override;
    uint32_t Parse(QVTokenizer& tokenizer) override;
    void Exec(QVExecContext& context) override;

private:
    QVExpression* source_ = nullptr;
    // The message of a url, or the resource path of an extension.
    QVExpression* second_ = nullptr;
    // Bit 0 extension, bit 1 with a resource path, bit 2 from data.
    uint8_t flags_ = 0;
};

class QVUnload final : public QVStatement {
public:
    ~QVUnload() override;
    uint32_t Parse(QVTokenizer& tokenizer) override;
    void Exec(QVExecContext& context) override;

private:
    QVExpression* source_ = nullptr;
    // Bit 0 extension.
    uint8_t flags_ = 0;
};

class QVPost final : public QVStatement {
public:
    ~QVPost() override;
    uint32_t Parse(QVTokenizer& tokenizer) override;
    void Exec(QVExecContext& context) override;

private:
    QVExpression* data_ = nullptr;
    QVExpression* url_ = nullptr;
};
