#include "engine/syntax/network_statements.h"

#include "engine/exec/network.h"
#include "engine/script/exec_context.h"
#include "engine/script/expression.h"
#include "engine/script/keywords.h"
#include "engine/script/script_host.h"
#include "engine/script/tokenizer.h"
#include "engine/syntax/parse_words.h"
#include "foundation/auto_ref.h"

namespace {

enum : uint32_t {
    kErrorAccept = 4,
    kErrorLoadUrl = 288,
    kErrorLoadMessage = 289,
    kErrorLoadSource = 867,
    kErrorLoadResourcePath = 868,
    kErrorPostUrl = 398,
    kErrorPostData = 399,
    kErrorSecureName = 805,
    kErrorSecureHost = 808,
};

enum : uint16_t {
    kSocketWordConnections = 0,
    kSocketWordOn = 1,
    kSocketWordPort = 2,
    kSocketWordDatagram = 3,
    kSocketWordSecure = 4,
};

bool SkipSocketWord(QVTokenizer& tokenizer, uint16_t wanted) {
    return QVSyntaxSkipTableWordIs(tokenizer, kQVKeywordTableSocket, wanted);
}

}  // namespace

// ---- accept ---------------------------------------------------------------------------------

QVAccept::~QVAccept() {
    delete port_;
    delete message_;
}

uint32_t QVAccept::Parse(QVTokenizer& tokenizer) {
    SetPosition(tokenizer);
    if (SkipSocketWord(tokenizer, kSocketWordSecure))
        secure_ = true;
    else if (SkipSocketWord(tokenizer, kSocketWordDatagram))
        datagram_ = true;
    // "connections" or "datagrams" after the prefix, or in place of it.
    if (!SkipSocketWord(tokenizer, kSocketWordConnections) &&
        !SkipSocketWord(tokenizer, kSocketWordDatagram) && !datagram_ && !secure_)
        return QVSyntaxFail(tokenizer, kQVParseErrorAccept);
    if (!SkipSocketWord(tokenizer, kSocketWordOn) || !SkipSocketWord(tokenizer, kSocketWordPort) ||
        !QVSyntaxParseOperand(tokenizer, false, port_) || !QVSyntaxSkipWord(tokenizer, "with") ||
        !QVSyntaxSkipMessageWord(tokenizer) || !QVSyntaxParseOperand(tokenizer, true, message_))
        return QVSyntaxFail(tokenizer, kQVParseErrorAccept);
    if (QVSyntaxSkipWord(tokenizer, "with")) {
        if (!QVSyntaxSkipWord(tokenizer, "verification"))
            return QVSyntaxFail(tokenizer, kQVParseErrorAcceptVerification);
        verify_ = true;
    }
    if (QVSyntaxSkipWord(tokenizer, "without")) {
        if (!QVSyntaxSkipWord(tokenizer, "verification"))
            return QVSyntaxFail(tokenizer, kQVParseErrorAccept);
        verify_ = false;
    }
    return 1;
}

void QVAccept::Exec(QVExecContext& context) {
    context.SetStatus(kQVExecStatusNormal);
    uint32_t port;
    if (!context.EvalExprAsUInt(port_, kErrorAccept, port)) return;
    if (port > 65535) {
        context.Throw(kErrorAccept);
        return;
    }
    QVAutoNameRef message;
    if (!context.EvalExprAsNameRef(message_, kErrorAccept, message.Out())) return;
    QVNetworkExecAcceptConnections(context, port, message, datagram_, secure_);
}

// ---- secure ---------------------------------------------------------------------------------

QVSecure::~QVSecure() {
    delete name_;
    delete host_;
}

uint32_t QVSecure::Parse(QVTokenizer& tokenizer) {
    SetPosition(tokenizer);
    if (!QVSyntaxSkipWord(tokenizer, "socket"))
        return QVSyntaxFail(tokenizer, kQVParseErrorSecureSocket);
    if (!QVSyntaxParseOperand(tokenizer, false, name_))
        return QVSyntaxFail(tokenizer, kQVParseErrorSecureName);
    if (QVSyntaxSkipWord(tokenizer, "with")) {
        if (!QVSyntaxSkipWord(tokenizer, "verification"))
            return QVSyntaxFail(tokenizer, kQVParseErrorSecureVerification);
        flags_ |= 1;
        if (QVSyntaxSkipWord(tokenizer, "for")) {
            if (!QVSyntaxSkipWord(tokenizer, "host"))
                return QVSyntaxFail(tokenizer, kQVParseErrorSecureNoHost);
            if (!QVSyntaxParseOperand(tokenizer, false, host_))
                return QVSyntaxFail(tokenizer, kQVParseErrorSecureHost);
        }
    }
    if (QVSyntaxSkipWord(tokenizer, "without")) {
        if (!QVSyntaxSkipWord(tokenizer, "verification"))
            return QVSyntaxFail(tokenizer, kQVParseErrorSecureVerification);
        flags_ = uint8_t(flags_ & ~1);
    }
    return 1;
}

void QVSecure::Exec(QVExecContext& context) {
    context.SetStatus(kQVExecStatusNormal);
    QVAutoNameRef name, host;
    if (!context.EvalExprAsNameRef(name_, kErrorSecureName, name.Out()) ||
        !context.EvalOptionalExprAsNameRef(host_, kQVEmptyName, kErrorSecureHost, host.Out()))
        return;
    QVNetworkExecSecureSocket(context, name, (flags_ & 1) != 0, host);
}

// ---- load -----------------------------------------------------------------------------------

QVLoad::~QVLoad() {
    delete source_;
    delete second_;
}

uint32_t QVLoad::Parse(QVTokenizer& tokenizer) {
    SetPosition(tokenizer);
    if (QVSyntaxSkipWord(tokenizer, "extension")) {
        flags_ |= 1;
        if (!QVSyntaxSkipWord(tokenizer, "from"))
            return QVSyntaxFail(tokenizer, kQVParseErrorLoadFrom);
        if (QVSyntaxSkipWord(tokenizer, "data"))
            flags_ |= 4;
        else if (!QVSyntaxSkipWord(tokenizer, "file"))
            return QVSyntaxFail(tokenizer, kQVParseErrorLoadDataOrFile);
        if (!QVSyntaxParseOperand(tokenizer, false, source_))
            return QVSyntaxFail(tokenizer, kQVParseErrorLoadSource);
        if (QVSyntaxSkipWord(tokenizer, "with")) {
            if (!QVSyntaxSkipWord(tokenizer, "resource"))
                return QVSyntaxFail(tokenizer, kQVParseErrorLoadResource);
            if (!QVSyntaxSkipWord(tokenizer, "path"))
                return QVSyntaxFail(tokenizer, kQVParseErrorLoadPath);
            flags_ |= 2;
            if (!QVSyntaxParseOperand(tokenizer, false, second_))
                return QVSyntaxFail(tokenizer, kQVParseErrorLoadResourcePath);
        }
        return 1;
    }
    QVSyntaxSkipWord(tokenizer, "url");
    if (!QVSyntaxParseOperand(tokenizer, false, source_))
        return QVSyntaxFail(tokenizer, kQVParseErrorLoadUrl);
    if (QVSyntaxSkipWord(tokenizer, "with")) {
        QVSyntaxSkipMessageWord(tokenizer);
        if (!QVSyntaxParseOperand(tokenizer, false, second_))
            return QVSyntaxFail(tokenizer, kQVParseErrorLoadMessage);
    }
    return 1;
}

void QVLoad::Exec(QVExecContext& context) {
    context.SetStatus(kQVExecStatusNormal);
    if ((flags_ & 1) != 0) {
        QVAutoStringRef resource_path;
        if ((flags_ & 2) != 0 &&
            !context.EvalExprAsStringRef(second_, kErrorLoadResourcePath, resource_path.Out()))
            return;
        bool from_data = (flags_ & 4) != 0;
        QVAutoRef<QVDataRef> data;
        QVAutoStringRef path;
        if (from_data ? !context.EvalExprAsDataRef(source_, kErrorLoadSource, data.Out())
                      : !context.EvalExprAsStringRef(source_, kErrorLoadSource, path.Out()))
            return;
        QVHost().LoadExtension(context, from_data ? QVValueRef(data.Get()) : path.Get(), from_data,
                               resource_path);
        return;
    }
    QVAutoNameRef message;
    QVAutoStringRef url;
    if (!context.EvalOptionalExprAsNameRef(second_, kQVEmptyName, kErrorLoadMessage,
                                           message.Out()) ||
        !context.EvalExprAsStringRef(source_, kErrorLoadUrl, url.Out()))
        return;
    QVNetworkExecLoadUrl(context, url, message);
}

// ---- unload ---------------------------------------------------------------------------------

QVUnload::~QVUnload() {
    delete source_;
}

uint32_t QVUnload::Parse(QVTokenizer& tokenizer) {
    SetPosition(tokenizer);
    if (QVSyntaxSkipWord(tokenizer, "extension"))
        flags_ |= 1;
    else
        QVSyntaxSkipWord(tokenizer, "url");
    if (!QVSyntaxParseOperand(tokenizer, false, source_))
        return QVSyntaxFail(tokenizer, kQVParseErrorUnload);
    return 1;
}

void QVUnload::Exec(QVExecContext& context) {
    context.SetStatus(kQVExecStatusNormal);
    if ((flags_ & 1) != 0) {
        QVAutoStringRef name;
        if (!context.EvalExprAsStringRef(source_, kErrorLoadUrl, name.Out())) return;
        QVHost().UnloadExtension(context, name);
        return;
    }
    QVAutoStringRef url;
    if (!context.EvalExprAsStringRef(source_, kErrorLoadUrl, url.Out())) return;
    QVNetworkExecUnloadUrl(context, url);
}

// ---- post -----------------------------------------------------------------------------------

QVPost::~QVPost() {
    delete data_;
    delete url_;
}

uint32_t QVPost::Parse(QVTokenizer& tokenizer) {
    SetPosition(tokenizer);
    if (!QVSyntaxParseOperand(tokenizer, false, data_))
        return QVSyntaxFail(tokenizer, kQVParseErrorPostData);
    if (!QVSyntaxSkipWord(tokenizer, "to")) return QVSyntaxFail(tokenizer, kQVParseErrorPostTo);
    QVSyntaxSkipWord(tokenizer, "url");
    if (!QVSyntaxParseOperand(tokenizer, false, url_))
        return QVSyntaxFail(tokenizer, kQVParseErrorPostUrl);
    return 1;
}

void QVPost::Exec(QVExecContext& context) {
    context.SetStatus(kQVExecStatusNormal);
    QVAutoValueRef data;
    QVAutoStringRef url;
    if (!context.EvalExprAsValueRef(data_, kErrorPostData, data.Out()) ||
        !context.EvalExprAsStringRef(url_, kErrorPostUrl, url.Out()))
        return;
    QVNetworkExecPostToUrl(context, data, url);
}
