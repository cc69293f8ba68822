/*
 * Parses and runs the open, close, read, write, seek and kill statements for files, drivers,
 * processes, sockets, printing and the standard streams. Parse consumes the tokens of one
 * statement into expression nodes that the statement owns, plus small type, form and flag fields,
 * and returns 1 or the result of QVSyntaxFail. Exec later evaluates those nodes, gives up as soon
 * as one fails, and forwards the values to the file, network, printing or stack calls. The
 * statements keep no handle to what they open: a later read or write finds its target by
 * evaluating a name again. Read, write and seek share ParsePosition, but each turns its answer
 * into an offset by its own rule.
 */
#include "engine/syntax/file_statements.h"

#include <cmath>

#include "engine/exec/files.h"
#include "engine/exec/network.h"
#include "engine/script/chunk.h"
#include "engine/script/error_list.h"
#include "engine/script/exec_context.h"
#include "engine/script/expression.h"
#include "engine/script/keywords.h"
#include "engine/script/layer_calls.h"
#include "engine/script/navigation_calls.h"
#include "engine/script/object_kinds.h"
#include "engine/script/printing_host.h"
#include "engine/script/script_host.h"
#include "engine/script/tokenizer.h"
#include "engine/syntax/factories.h"
#include "engine/syntax/parse_words.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"

namespace {

// These codes accompany an operand into its evaluation, or go straight to Throw. Several serve
// more than one operand: kErrorName covers the names of open and read, kErrorSeekName covers both
// operands of seek, and kErrorWrite covers every operand of write and also the message of a socket
// read.
enum : uint32_t {
    kErrorName = 368,
    kErrorPrintingOptions = 707,
    kErrorEncoding = 842,
    kErrorCloseName = 107,
    kErrorReadPosition = 471,
    kErrorReadForm = 472,
    kErrorReadTimeout = 473,
    kErrorReadSentinel = 476,
    kErrorReadCount = 478,
    kErrorWrite = 629,
    kErrorSeekName = 521,
    kErrorKillName = 278,
    kErrorKillSignal = 279,
    kErrorSocketMessage = 367,
    kErrorSocketHost = 809,
    kErrorSocketFrom = 900,
};

// The kForm values are compared with the id that read takes from the repeat keyword table, so they
// have to match that table. The kSeek values are set by the parser of seek itself. kFormUntil and
// kSeekFrom are both 5, which does no harm because they are stored in different classes.
enum : uint16_t {
    kFormFor = 2,
    kFormUntil = 5,
    kFormWith = 7,
    kSeekFrom = 5,
    kSeekRelative = 10,
    kSeekTo = 11,
    // Must equal the go id that QVNewStatement switches on, because open builds its go statement
    // through that factory.
    kGoId = 47,
};

// These bits share the one-byte flags_ of open, and seven of the eight are taken. The printing
// path reads dialog and sheet, sockets read datagram, secure and verify, processes read elevated,
// and text chooses the starting encoding.
enum : uint8_t {
    kFlagDialog = 1 << 0,
    kFlagDatagram = 1 << 1,
    kFlagSheet = 1 << 2,
    kFlagSecure = 1 << 3,
    kFlagVerify = 1 << 4,
    kFlagText = 1 << 5,
    kFlagElevated = 1 << 6,
};

// A position text: the end ("eof" or one that starts with character 4), or a number.
enum class Position { kEnd, kNumber, kBad };

// Sorts a position operand into end, number or neither, and sets r_number to something meaningful
// only for kNumber. For example "EOF" gives kEnd, "12.5" gives kNumber with 12.5, and a word such
// as "middle" gives kBad. Rounding and the meaning of the sign are left to the caller.
Position ParsePosition(QVExecContext& context, QVStringRef text, double& r_number) {
    // The length test comes first so that an empty text is never indexed. Only the first character
    // counts, so text after a leading character 4 is ignored.
    if (QVStringGetLength(text) > 0 && QVStringGetCharAtIndex(text, 0) == 4) return Position::kEnd;
    QVAutoStringRef eof;
    if (QVStringCreateWithCString("eof", eof.Out()) &&
        QVStringIsEqualTo(text, eof, kQVStringCompareCaseless))
        return Position::kEnd;
    if (context.ConvertToReal(text, r_number)) return Position::kNumber;
    // The failed conversion is not reported as an error from here. Clearing the error state leaves
    // the response to the caller: read and write set the result, seek throws.
    QVErrorReset();
    return Position::kBad;
}

}  // namespace

// ---- open -----------------------------------------------------------------------------------

QVOpen::~QVOpen() {
    // The statement owns its operand nodes, and delete ignores the ones that the parsed form
    // didn't use. destination_ is a retained value and not a node, so it is released instead,
    // behind its own null test.
    delete name_;
    delete message_;
    delete encoding_;
    delete options_;
    delete go_;
    delete host_;
    delete local_address_;
    if (destination_ != nullptr) QVValueRelease(destination_);
}

// Parses an optional prefix word, then the target, then the clauses that belong to it. The
// prefixes are alternatives, so at most one is consumed. Printing is finished here, a missing
// target word turns the statement into go, and everything else continues in ParseTarget.
uint32_t QVOpen::Parse(QVTokenizer& tokenizer) {
    SetPosition(tokenizer);
    if (QVSyntaxSkipWord(tokenizer, "secure"))
        flags_ |= kFlagSecure;
    else if (QVSyntaxSkipWord(tokenizer, "datagram"))
        flags_ |= kFlagDatagram;
    else if (QVSyntaxSkipWord(tokenizer, "elevated"))
        flags_ |= kFlagElevated;
    if (!QVSyntaxTokenFollows(tokenizer)) return QVSyntaxFail(tokenizer, kQVParseErrorOpenType);
    uint16_t type;
    if (!QVSyntaxSkipTableWord(tokenizer, kQVKeywordTableOpenTarget, type)) {
        // "open" with a stack is "go".
        go_ = QVNewStatement(kGoId);
        // A null node and a failed parse take the same exit. The node stays in go_ even after a
        // failure, and the destructor frees it.
        if (go_ == nullptr || go_->Parse(tokenizer) != 1)
            return QVSyntaxFail(tokenizer, kQVParseErrorOpenGo);
        return 1;
    }
    // One byte holds two values: the target type in the low four bits and the open mode in the
    // high four. Type 3 with mode 2 is stored as 0x23. The type isn't masked, so a table id above
    // 15 would spill into the mode.
    type_mode_ = uint8_t((type_mode_ & 0xF0) | type);
    if (type == kQVOpenTypePrinting) {
        if (QVSyntaxSkipWord(tokenizer, "with")) {
            // Once "with" has been consumed, only "dialog" may follow, and "as" must likewise be
            // followed by "sheet". Anything else fails the statement.
            if (!QVSyntaxSkipWord(tokenizer, "dialog"))
                return QVSyntaxFail(tokenizer, kQVParseErrorOpenMalformed);
            flags_ |= kFlagDialog;
            if (QVSyntaxSkipWord(tokenizer, "as")) {
                if (!QVSyntaxSkipWord(tokenizer, "sheet"))
                    return QVSyntaxFail(tokenizer, kQVParseErrorOpenMalformed);
                flags_ |= kFlagSheet;
            }
            return 1;
        }
        if (QVSyntaxSkipWord(tokenizer, "to")) {
            uint32_t token_class;
            if (tokenizer.NextToken(token_class) != kQVTokenStatusToken)
                return QVSyntaxFail(tokenizer, kQVParseErrorOpenMalformed);
            // The destination is the literal token and not an expression, so it is never
            // evaluated. The extra reference keeps it alive after the tokenizer moves on, and the
            // destructor gives it back.
            destination_ = QVValueRetain(tokenizer.GetTokenString());
            // For printing, host_ holds the output path. Exec relies on that reuse and evaluates
            // it as a string, while for a socket the same field is the host name to verify.
            if (!QVSyntaxParseOperand(tokenizer, false, host_))
                return QVSyntaxFail(tokenizer, kQVParseErrorOpenPrinting);
            if (QVSyntaxSkipWord(tokenizer, "with")) {
                if (!QVSyntaxSkipWord(tokenizer, "options") ||
                    !QVSyntaxParseOperand(tokenizer, false, options_))
                    return QVSyntaxFail(tokenizer, kQVParseErrorOpenOptions);
            }
        }
        return 1;
    }
    return ParseTarget(tokenizer);
}

// Reads the clauses in a fixed order: "from" for a socket, an optional "to", the name, "for" with
// encoding and mode, "with" and "without". Each clause is looked for once, so one that comes out
// of order is left in the tokenizer for the caller.
uint32_t QVOpen::ParseTarget(QVTokenizer& tokenizer) {
    // The chain reaches the final test only for a socket whose "from" was found, so it fails just
    // when the operand after "from" is bad. For other targets "from" isn't even looked at.
    if ((type_mode_ & 0x0F) == kQVOpenTypeSocket && QVSyntaxSkipWord(tokenizer, "from") &&
        !QVSyntaxParseOperand(tokenizer, true, local_address_))
        return QVSyntaxFail(tokenizer, kQVParseErrorOpenFrom);
    QVSyntaxSkipWord(tokenizer, "to");
    if (!QVSyntaxParseOperand(tokenizer, false, name_))
        return QVSyntaxFail(tokenizer, kQVParseErrorOpenName);
    if (QVSyntaxSkipWord(tokenizer, "for")) {
        uint16_t word;
        // The mode table is tried first, so a mode word is never taken for an encoding. Only when
        // the next word isn't in the table is it parsed as an encoding expression, and then a word
        // from the table must follow.
        if (!QVSyntaxSkipTableWord(tokenizer, kQVKeywordTableOpenMode, word)) {
            if (!QVSyntaxParseOperand(tokenizer, true, encoding_))
                return QVSyntaxFail(tokenizer, kQVParseErrorOpenEncoding);
            if (!QVSyntaxTokenFollows(tokenizer))
                return QVSyntaxFail(tokenizer, kQVParseErrorOpenModeEnd);
            if (!QVSyntaxSkipTableWord(tokenizer, kQVKeywordTableOpenMode, word))
                return QVSyntaxFail(tokenizer, kQVParseErrorOpenMode);
        }
        // Words 6 and 7 are the text and binary markers and not modes, so one real mode word must
        // come after them. An encoding may be combined with text but not with binary, which
        // already fixes the encoding.
        if (word == 6 || word == 7) {
            if (word == 7 && encoding_ != nullptr)
                return QVSyntaxFail(tokenizer, kQVParseErrorOpenBinaryEncoding);
            flags_ = uint8_t(word == 6 ? flags_ | kFlagText : flags_ & ~kFlagText);
            if (!QVSyntaxTokenFollows(tokenizer))
                return QVSyntaxFail(tokenizer, kQVParseErrorOpenModeEnd);
            // The real mode overwrites word here, and a second marker is rejected. Otherwise 6 or
            // 7 would be stored below as if it were a mode.
            if (!QVSyntaxSkipTableWord(tokenizer, kQVKeywordTableOpenMode, word) || word == 6 ||
                word == 7)
                return QVSyntaxFail(tokenizer, kQVParseErrorOpenMode);
        }
        // Replaces the high half and keeps the type: type 1 with mode word 3 becomes 0x31. A mode
        // above 15 would lose its upper bits in the cast to one byte.
        type_mode_ = uint8_t((type_mode_ & 0x0F) | (word << 4));
    }
    if (QVSyntaxSkipWord(tokenizer, "with")) {
        // Looking for "verification" first keeps that word from being parsed as the message
        // expression. After a message a second "with verification" is still accepted, so both
        // orders of thought end in the same flag.
        bool verification = QVSyntaxSkipWord(tokenizer, "verification");
        if (!verification) {
            QVSyntaxSkipMessageWord(tokenizer);
            if (!QVSyntaxParseOperand(tokenizer, true, message_))
                return QVSyntaxFail(tokenizer, kQVParseErrorOpenMessage);
            if (QVSyntaxSkipWord(tokenizer, "with")) {
                if (!QVSyntaxSkipWord(tokenizer, "verification"))
                    return QVSyntaxFail(tokenizer, kQVParseErrorOpenMessage);
                verification = true;
            }
        }
        if (verification) {
            flags_ |= kFlagVerify;
            if (QVSyntaxSkipWord(tokenizer, "for")) {
                if (!QVSyntaxSkipWord(tokenizer, "host"))
                    return QVSyntaxFail(tokenizer, kQVParseErrorOpenNoHost);
                if (!QVSyntaxParseOperand(tokenizer, false, host_))
                    return QVSyntaxFail(tokenizer, kQVParseErrorOpenHost);
            }
        }
    }
    // Checked apart from "with", so it can also follow a message. It runs last and therefore wins
    // over an earlier "with verification".
    if (QVSyntaxSkipWord(tokenizer, "without")) {
        if (!QVSyntaxSkipWord(tokenizer, "verification"))
            return QVSyntaxFail(tokenizer, kQVParseErrorOpenMessage);
        flags_ = uint8_t(flags_ & ~kFlagVerify);
    }
    return 1;
}

// Picks the target from what Parse stored. In the go form the nested statement does everything,
// and the result isn't cleared here first.
void QVOpen::Exec(QVExecContext& context) {
    context.SetStatus(kQVExecStatusNormal);
    if (go_ != nullptr) {
        go_->Exec(context);
        return;
    }
    context.SetTheResultToEmpty();
    uint8_t type = type_mode_ & 0x0F;
    uint32_t mode = type_mode_ >> 4;
    if (type == kQVOpenTypePrinting) {
        if (destination_ != nullptr) {
            QVAutoStringRef path;
            QVAutoArrayRef options;
            // The operands are evaluated before any printing call, so a failed one leaves printing
            // unopened.
            if (!context.EvalExprAsStringRef(host_, kErrorName, path.Out()) ||
                !context.EvalOptionalExprAsArrayRef(options_, nullptr, kErrorPrintingOptions,
                                                    options.Out()))
                return;
            QVPrinting().OpenPrintingToCustomPrinter(context, destination_, path, options);
        } else if ((flags_ & kFlagDialog) != 0) {
            QVPrinting().OpenPrintingWithDialog(context, (flags_ & kFlagSheet) != 0);
        } else {
            QVPrinting().OpenPrinting(context);
        }
        return;
    }
    // A target word that can't be opened, such as a standard stream, ends here without an error
    // and with the result already empty.
    if (type != kQVOpenTypeDriver && type != kQVOpenTypeFile && type != kQVOpenTypeProcess &&
        type != kQVOpenTypeSocket)
        return;
    QVAutoNameRef name;
    if (!context.EvalExprAsNameRef(name_, kErrorName, name.Out())) return;
    if (type == kQVOpenTypeSocket) {
        // A socket takes neither mode nor encoding, so that part of the statement plays no role
        // here. The message, local address and host are optional and may be passed on as null.
        QVAutoNameRef message, from, host;
        if (!context.EvalOptionalExprAsNullableNameRef(message_, kErrorSocketMessage,
                                                       message.Out()) ||
            !context.EvalOptionalExprAsNullableNameRef(local_address_, kErrorSocketFrom,
                                                       from.Out()) ||
            !context.EvalOptionalExprAsNullableNameRef(host_, kErrorSocketHost, host.Out()))
            return;
        QVNetworkExecOpenSocket(context, name, from, message, (flags_ & kFlagDatagram) != 0,
                                (flags_ & kFlagSecure) != 0, (flags_ & kFlagVerify) != 0, host);
        return;
    }
    // The text flag gives only the starting value. An encoding expression overrides it below,
    // where "binary" in any letter case is handled directly and other names go through
    // QVExecFileEncodingFromName. If that call fails, nothing is opened.
    uint32_t encoding = (flags_ & kFlagText) != 0 ? kQVFileEncodingDecide : kQVFileEncodingBinary;
    if (encoding_ != nullptr) {
        QVAutoStringRef text, binary;
        if (!context.EvalExprAsStringRef(encoding_, kErrorEncoding, text.Out())) return;
        if (QVStringCreateWithCString("binary", binary.Out()) &&
            QVStringIsEqualTo(text, binary, kQVStringCompareCaseless))
            encoding = kQVFileEncodingBinary;
        else if (!QVExecFileEncodingFromName(context, text, encoding))
            return;
    }
    if (type == kQVOpenTypeDriver)
        QVExecOpenDriver(context, name, mode, encoding);
    else if (type == kQVOpenTypeFile)
        QVExecOpenFile(context, name, mode, encoding);
    else if ((flags_ & kFlagElevated) != 0)
        QVExecOpenElevatedProcess(context, name, mode, encoding);
    else
        QVExecOpenProcess(context, name, mode, encoding);
}

// ---- close ----------------------------------------------------------------------------------

QVClose::~QVClose() {
    delete name_;
    delete stack_;
}

// Accepts three forms: a target type with a name, a word from the visual effect table with an
// optional "window", or a chunk that refers to a stack. Printing is the one target type that takes
// no name.
uint32_t QVClose::Parse(QVTokenizer& tokenizer) {
    SetPosition(tokenizer);
    if (!QVSyntaxTokenFollows(tokenizer)) return QVSyntaxFail(tokenizer, kQVParseErrorCloseNothing);
    uint16_t id;
    if (QVSyntaxSkipTableWord(tokenizer, kQVKeywordTableOpenTarget, id)) {
        type_ = uint8_t(id);
        if (type_ == kQVOpenTypePrinting) return 1;
        if (!QVSyntaxParseOperand(tokenizer, false, name_))
            return QVSyntaxFail(tokenizer, kQVParseErrorCloseName);
        return 1;
    }
    // The id found here is dropped, and neither type_ nor stack_ is set. CloseStack reads a null
    // stack_ as a close that names no stack.
    if (QVSyntaxSkipTableWord(tokenizer, kQVKeywordTableVisualEffect, id)) {
        QVSyntaxSkipWord(tokenizer, "window");
        return 1;
    }
    // The chunk is stored in the member before it is parsed, so a failed parse doesn't leak it.
    stack_ = new (std::nothrow) QVChunk(false);
    if (stack_ == nullptr || stack_->Parse(tokenizer, false) != 1)
        return QVSyntaxFail(tokenizer, kQVParseErrorCloseChunk);
    return 1;
}

// Dispatches on type_, where the stack type stands for both forms without a target word. Unlike
// open and read, close doesn't clear the result itself.
void QVClose::Exec(QVExecContext& context) {
    context.SetStatus(kQVExecStatusNormal);
    if (type_ == kQVOpenTypeStack) {
        CloseStack(context);
        return;
    }
    if (type_ == kQVOpenTypePrinting) {
        QVPrinting().ClosePrinting(context);
        return;
    }
    if (type_ != kQVOpenTypeDriver && type_ != kQVOpenTypeFile && type_ != kQVOpenTypeProcess &&
        type_ != kQVOpenTypeSocket)
        return;
    QVAutoNameRef name;
    if (!context.EvalExprAsNameRef(name_, kErrorCloseName, name.Out())) return;
    if (type_ == kQVOpenTypeSocket)
        QVNetworkExecCloseSocket(context, name);
    else if (type_ == kQVOpenTypeDriver)
        QVExecCloseDriver(context, name);
    else if (type_ == kQVOpenTypeFile)
        QVExecCloseFile(context, name);
    else
        QVExecCloseProcess(context, name);
}

namespace {

// A chunk of close that names no stack.
constexpr uint32_t kQVExecErrorCloseNotStack = 108;

}  // namespace

void QVClose::CloseStack(QVExecContext& context) {
    // With no chunk the host receives a null stack and decides what to close.
    if (stack_ == nullptr) {
        QVHost().CloseStack(context, nullptr);
        return;
    }
    QVObjectRef stack;
    // The order matters: the object is tested for null before its kind is asked for. A chunk that
    // resolves to something other than a stack throws, just like one that doesn't resolve.
    if (!stack_->GetObjectRef(context, stack, false) || stack.object == nullptr ||
        QVHost().GetKind(stack.object) != kQVObjectKindStack) {
        context.Throw(kQVExecErrorCloseNotStack);
        return;
    }
    QVHost().CloseStack(context, stack.object);
}

// ---- read -----------------------------------------------------------------------------------

QVRead::~QVRead() {
    delete name_;
    delete count_or_sentinel_;
    delete timeout_;
    delete position_or_message_;
}

// Expects "from", a target, an optional "at" position, then a form word with its operand, and
// finally an optional delay and message. The "at" position and the message share
// position_or_message_, so a message given later replaces the position.
uint32_t QVRead::Parse(QVTokenizer& tokenizer) {
    SetPosition(tokenizer);
    if (!QVSyntaxSkipWord(tokenizer, "from")) return QVSyntaxFail(tokenizer, kQVParseErrorReadFrom);
    if (!QVSyntaxTokenFollows(tokenizer)) return QVSyntaxFail(tokenizer, kQVParseErrorReadNoType);
    uint16_t id;
    if (!QVSyntaxSkipTableWord(tokenizer, kQVKeywordTableOpenTarget, id))
        return QVSyntaxFail(tokenizer, kQVParseErrorReadType);
    type_ = uint8_t(id);
    // Standard input is the only target without a name, so name_ stays unset for it and Exec skips
    // the evaluation.
    if (type_ != kQVOpenTypeStdin && !QVSyntaxParseOperand(tokenizer, true, name_))
        return QVSyntaxFail(tokenizer, kQVParseErrorReadName);
    if (QVSyntaxSkipWord(tokenizer, "at") &&
        !QVSyntaxParseOperand(tokenizer, true, position_or_message_))
        return QVSyntaxFail(tokenizer, kQVParseErrorReadPosition);
    if (!QVSyntaxTokenFollows(tokenizer)) return QVSyntaxFail(tokenizer, kQVParseErrorReadNoForm);
    if (!QVSyntaxSkipTableWord(tokenizer, kQVKeywordTableRepeat, form_))
        return QVSyntaxFail(tokenizer, kQVParseErrorReadForm);
    if (form_ == kFormWith) {
        // The expression is used only for its short circuit: "box" is tried when neither "message"
        // nor "msg" was found. All of these words are optional.
        QVSyntaxSkipWord(tokenizer, "message", "msg") || QVSyntaxSkipWord(tokenizer, "box");
        // The old node is deleted and the pointer cleared before the new parse. If that parse
        // fails without storing a node, the destructor would otherwise delete the old one a second
        // time.
        delete position_or_message_;
        position_or_message_ = nullptr;
        if (!QVSyntaxParseOperand(tokenizer, true, position_or_message_))
            return QVSyntaxFail(tokenizer, kQVParseErrorReadMessage);
    } else if (QVSyntaxSkipWord(tokenizer, "not", "no")) {
        // Nothing is stored for this wording, so count_or_sentinel_ stays null. For an until read,
        // Exec passes that on as a null sentinel.
        QVSyntaxSkipMessageWord(tokenizer);
    } else if (!QVSyntaxParseOperand(tokenizer, true, count_or_sentinel_)) {
        return QVSyntaxFail(tokenizer, kQVParseErrorReadCount);
    }
    // A unit word is looked for only after a count. An until read passes on whatever unit_ started
    // with.
    if (form_ == kFormFor) {
        uint16_t unit;
        if (QVSyntaxSkipTableWord(tokenizer, kQVKeywordTableUnit, unit)) unit_ = unit;
    }
    // ParseDelayClause starts from the word "in", but testing for that word consumes it. The copy
    // lets the parser look ahead and then go back, so the clause is read whole.
    QVTokenizer before;
    before.Assign(tokenizer);
    if (QVSyntaxSkipWord(tokenizer, "in")) {
        tokenizer.Assign(before);
        if (ParseDelayClause(tokenizer, timeout_, time_unit_) != 1)
            return QVSyntaxFail(tokenizer, kQVParseErrorReadDelay);
    }
    if (QVSyntaxSkipWord(tokenizer, "with")) {
        QVSyntaxSkipWord(tokenizer, "message", "msg") || QVSyntaxSkipWord(tokenizer, "box");
        delete position_or_message_;
        position_or_message_ = nullptr;
        if (!QVSyntaxParseOperand(tokenizer, true, position_or_message_))
            return QVSyntaxFail(tokenizer, kQVParseErrorReadMessage);
    }
    return 1;
}

// Evaluates the timeout, then the name, the position and the count or sentinel, and picks a call
// by target and form. A failed timeout returns before the result is cleared, while later failures
// find it already empty.
void QVRead::Exec(QVExecContext& context) {
    context.SetStatus(kQVExecStatusNormal);
    // 4294967295 is the largest 32-bit unsigned value and is what the read calls receive when no
    // delay was written. The time unit travels beside the number and isn't applied here.
    double timeout = 4294967295.0;
    if (!context.EvalOptionalExprAsDouble(timeout_, 4294967295.0, kErrorReadTimeout, timeout))
        return;
    context.SetTheResultToEmpty();
    // Drivers take the same path as files, including the position. For a process or standard input
    // an "at" operand is neither evaluated nor used.
    bool file = type_ == kQVOpenTypeFile || type_ == kQVOpenTypeDriver;
    if (!file && type_ != kQVOpenTypeProcess && type_ != kQVOpenTypeStdin &&
        type_ != kQVOpenTypeSocket)
        return;
    QVAutoNameRef name;
    if (type_ != kQVOpenTypeStdin && !context.EvalExprAsNameRef(name_, kErrorName, name.Out()))
        return;
    // Sockets leave before the position is looked at, because for them position_or_message_ is the
    // name of a message. The timeout isn't passed to the socket calls.
    if (type_ == kQVOpenTypeSocket) {
        ReadFromSocket(context, name);
        return;
    }
    uint32_t position_kind = kQVFilePositionCurrent;
    int64_t offset = 0;
    if (file && position_or_message_ != nullptr) {
        QVAutoStringRef text;
        if (!context.EvalExprAsStringRef(position_or_message_, kErrorReadPosition, text.Out()))
            return;
        double number = 0;
        Position position = ParsePosition(context, text, number);
        if (position == Position::kBad) {
            // A bad position is reported through the result and not thrown, so the script goes on
            // and can test it. Nothing is read.
            context.SetTheResultToStaticCString("error seeking in file");
            return;
        }
        if (position == Position::kEnd) {
            position_kind = kQVFilePositionFromEnd;
        } else if (number < 0) {
            // A negative number counts back from the end and is not shifted: "at -5" gives offset
            // -5 from the end. The end itself uses the same kind with offset 0.
            position_kind = kQVFilePositionFromEnd;
            offset = int64_t(std::trunc(number));
        } else {
            // Read positions count from 1.
            position_kind = kQVFilePositionAbsolute;
            // The fraction is dropped before the shift, so "at 11.7" becomes 11 and then offset
            // 10, and "at 1" is the first position, offset 0.
            offset = int64_t(std::trunc(number)) - 1;
        }
    }
    if (form_ == kFormFor) {
        uint32_t count;
        if (!context.EvalExprAsUInt(count_or_sentinel_, kErrorReadCount, count)) return;
        if (file)
            QVExecReadFromFileFor(context, name, position_kind, offset, count, unit_, timeout,
                                  time_unit_);
        else if (type_ == kQVOpenTypeProcess)
            QVExecReadFromProcessFor(context, name, count, unit_, timeout, time_unit_);
        else
            QVExecReadFromStdinFor(context, count, unit_, timeout, time_unit_);
        return;
    }
    // Parse accepts any word of the repeat table as the form, so the check that only "for" and
    // "until" go further is made here.
    if (form_ != kFormUntil) {
        context.Throw(kErrorReadForm);
        return;
    }
    QVAutoStringRef sentinel;
    if (!context.EvalOptionalExprAsNullableStringRef(count_or_sentinel_, kErrorReadSentinel,
                                                     sentinel.Out()))
        return;
    if (file)
        QVExecReadFromFileUntil(context, name, position_kind, offset, sentinel, unit_, timeout,
                                time_unit_);
    else if (type_ == kQVOpenTypeProcess)
        QVExecReadFromProcessUntil(context, name, sentinel, unit_, timeout, time_unit_);
    else
        QVExecReadFromStdinUntil(context, sentinel, unit_, timeout, time_unit_);
}

// Chooses between the same two forms as Exec, but with a message name in place of the position.
// The message is optional, and an omitted one is passed on as null. The until call takes no unit.
void QVRead::ReadFromSocket(QVExecContext& context, QVNameRef name) {
    QVAutoNameRef message;
    if (!context.EvalOptionalExprAsNullableNameRef(position_or_message_, kErrorWrite,
                                                   message.Out()))
        return;
    if (form_ == kFormFor) {
        uint32_t count;
        if (!context.EvalExprAsUInt(count_or_sentinel_, kErrorReadCount, count)) return;
        QVNetworkExecReadFromSocketFor(context, name, count, unit_, message);
        return;
    }
    if (form_ != kFormUntil) {
        context.Throw(kErrorReadForm);
        return;
    }
    QVAutoStringRef sentinel;
    if (!context.EvalOptionalExprAsNullableStringRef(count_or_sentinel_, kErrorReadSentinel,
                                                     sentinel.Out()))
        return;
    QVNetworkExecReadFromSocketUntil(context, name, sentinel, message);
}

// ---- write ----------------------------------------------------------------------------------

QVWrite::~QVWrite() {
    delete data_;
    delete name_;
    delete position_or_message_;
}

// The data comes before the target, so it is parsed first. One field serves both "at" and "with",
// and only the target type tells Exec whether it holds a position or a message.
uint32_t QVWrite::Parse(QVTokenizer& tokenizer) {
    SetPosition(tokenizer);
    if (!QVSyntaxParseOperand(tokenizer, false, data_))
        return QVSyntaxFail(tokenizer, kQVParseErrorWriteData);
    if (!QVSyntaxSkipWord(tokenizer, "to")) return QVSyntaxFail(tokenizer, kQVParseErrorWriteTo);
    if (!QVSyntaxTokenFollows(tokenizer)) return QVSyntaxFail(tokenizer, kQVParseErrorWriteNothing);
    uint16_t id;
    if (!QVSyntaxSkipTableWord(tokenizer, kQVKeywordTableOpenTarget, id))
        return QVSyntaxFail(tokenizer, kQVParseErrorWriteType);
    type_ = uint8_t(id);
    // The two output streams are complete without a name. Any other target must have one.
    if (type_ != kQVOpenTypeStderr && type_ != kQVOpenTypeStdout &&
        !QVSyntaxParseOperand(tokenizer, true, name_))
        return QVSyntaxFail(tokenizer, kQVParseErrorWriteName);
    // "at" is remembered because the word "message" may be skipped only after "with". After "at"
    // the operand starts at once.
    bool at = QVSyntaxSkipWord(tokenizer, "at");
    if (at || QVSyntaxSkipWord(tokenizer, "with")) {
        if (!at) QVSyntaxSkipWord(tokenizer, "message");
        if (!QVSyntaxParseOperand(tokenizer, true, position_or_message_))
            return QVSyntaxFail(tokenizer, kQVParseErrorWritePosition);
    }
    // A preposition and a unit word; without the unit only the preposition is read back.
    QVTokenizer before;
    before.Assign(tokenizer);
    uint32_t token_class;
    const QVKeywordEntry* entry;
    // The tests run in order because entry may be read only after the lookup succeeded. The copy
    // taken before covers every way of failing, so a word that isn't part of this clause stays
    // available to whoever reads next.
    if (tokenizer.NextToken(token_class) == kQVTokenStatusToken &&
        tokenizer.LookupKeyword(kQVKeywordTableFactor, entry) == kQVTokenStatusToken &&
        entry->keyword_class == kQVKeywordClassPreposition) {
        uint16_t unit;
        if (QVSyntaxSkipTableWord(tokenizer, kQVKeywordTableUnit, unit))
            unit_ = unit;
        else
            tokenizer.Assign(before);
    } else {
        tokenizer.Assign(before);
    }
    return 1;
}

// The data is evaluated before the target is looked at, so a failure there stops the statement for
// every target. The two output streams return before the name is evaluated, since Parse stored
// none for them.
void QVWrite::Exec(QVExecContext& context) {
    context.SetStatus(kQVExecStatusNormal);
    QVAutoStringRef data;
    if (!context.EvalExprAsStringRef(data_, kErrorWrite, data.Out())) return;
    if (type_ == kQVOpenTypeStderr) {
        QVExecWriteToStandardError(context, data, unit_);
        return;
    }
    if (type_ == kQVOpenTypeStdout) {
        QVExecWriteToStandardOutput(context, data, unit_);
        return;
    }
    QVAutoNameRef name;
    if (!context.EvalExprAsNameRef(name_, kErrorWrite, name.Out())) return;
    if (type_ == kQVOpenTypeSocket) {
        QVAutoNameRef message;
        // For a socket the shared operand is the message name, and leaving it out gives null. The
        // unit isn't passed to the socket call.
        if (!context.EvalOptionalExprAsNullableNameRef(position_or_message_, kErrorWrite,
                                                       message.Out()))
            return;
        QVNetworkExecWriteToSocket(context, name, data, message);
        return;
    }
    if (type_ == kQVOpenTypeProcess) {
        QVExecWriteToProcess(context, name, data, unit_);
        return;
    }
    if (type_ != kQVOpenTypeFile && type_ != kQVOpenTypeDriver) return;
    uint32_t position_kind = kQVFilePositionCurrent;
    int64_t offset = 0;
    // Without a position the write goes to the current place, offset 0 from it.
    if (position_or_message_ != nullptr) {
        QVAutoStringRef text;
        if (!context.EvalExprAsStringRef(position_or_message_, kErrorWrite, text.Out())) return;
        double number = 0;
        Position position = ParsePosition(context, text, number);
        if (position == Position::kBad) {
            context.SetTheResultToStaticCString("error seeking in file");
            return;
        }
        // Write positions are offsets from 0.
        offset = position == Position::kEnd ? 0 : int64_t(std::trunc(number));
        position_kind = position == Position::kEnd || offset < 0 ? kQVFilePositionFromEnd
                                                                 : kQVFilePositionAbsolute;
    }
    // Serves drivers as well as files; the two aren't told apart from here on.
    QVExecWriteToFile(context, name, data, unit_, position_kind, offset);
}

// ---- seek -----------------------------------------------------------------------------------

QVSeek::~QVSeek() {
    delete position_;
    delete file_;
}

// Requires one of three form words, a position, "in", "file" and a name. Only the literal word
// "file" is accepted, since the target table isn't consulted.
uint32_t QVSeek::Parse(QVTokenizer& tokenizer) {
    SetPosition(tokenizer);
    if (!QVSyntaxTokenFollows(tokenizer)) return QVSyntaxFail(tokenizer, kQVParseErrorSeekNothing);
    if (QVSyntaxSkipWord(tokenizer, "to"))
        form_ = kSeekTo;
    else if (QVSyntaxSkipWord(tokenizer, "rel", "relative"))
        form_ = kSeekRelative;
    else if (QVSyntaxSkipWord(tokenizer, "from"))
        form_ = kSeekFrom;
    else
        return QVSyntaxFail(tokenizer, kQVParseErrorSeekForm);
    if (!QVSyntaxParseOperand(tokenizer, false, position_))
        return QVSyntaxFail(tokenizer, kQVParseErrorSeekPosition);
    if (!QVSyntaxSkipWord(tokenizer, "in")) return QVSyntaxFail(tokenizer, kQVParseErrorSeekIn);
    if (!QVSyntaxTokenFollows(tokenizer)) return QVSyntaxFail(tokenizer, kQVParseErrorSeekNoFile);
    if (!QVSyntaxSkipWord(tokenizer, "file"))
        return QVSyntaxFail(tokenizer, kQVParseErrorSeekNotFile);
    if (!QVSyntaxParseOperand(tokenizer, false, file_))
        return QVSyntaxFail(tokenizer, kQVParseErrorSeekFile);
    return 1;
}

// The name and the position are both evaluated before anything moves. A position at the end is
// handled first, so it goes to the end whichever form word was used.
void QVSeek::Exec(QVExecContext& context) {
    context.SetStatus(kQVExecStatusNormal);
    QVAutoNameRef name;
    QVAutoStringRef text;
    if (!context.EvalExprAsNameRef(file_, kErrorSeekName, name.Out()) ||
        !context.EvalExprAsStringRef(position_, kErrorSeekName, text.Out()))
        return;
    double number = 0;
    Position position = ParsePosition(context, text, number);
    if (position == Position::kEnd) {
        QVExecSeekToEof(context, name);
    } else if (position == Position::kBad) {
        // Seek throws on a bad position, while read and write only set the result.
        context.Throw(kQVExecErrorSeekFailed);
    } else if (form_ == kSeekTo) {
        // The number is used as it stands, counted from 0, so "seek to 10" passes 10.
        QVExecSeekAbsolute(context, name, int64_t(std::trunc(number)));
    } else {
        // The "from" and "relative" forms both land here and behave alike. Truncation is toward
        // zero, so -4.9 moves by -4.
        QVExecSeekRelative(context, name, int64_t(std::trunc(number)));
    }
}

// ---- kill -----------------------------------------------------------------------------------

QVKill::~QVKill() {
    delete signal_;
    delete process_;
}

// Accepts "kill process" with a name, or a signal expression between the two words.
uint32_t QVKill::Parse(QVTokenizer& tokenizer) {
    SetPosition(tokenizer);
    // "process" is tested first so that it isn't parsed as the signal. If it is missing, an
    // operand must come before it, and signal_ is set only in that case.
    if (!QVSyntaxSkipWord(tokenizer, "process")) {
        if (!QVSyntaxParseOperand(tokenizer, true, signal_) ||
            !QVSyntaxSkipWord(tokenizer, "process"))
            return QVSyntaxFail(tokenizer, kQVParseErrorKillProcess);
    }
    if (!QVSyntaxParseOperand(tokenizer, false, process_))
        return QVSyntaxFail(tokenizer, kQVParseErrorKillName);
    return 1;
}

// An omitted signal becomes a null string, and the meaning of null is left to QVExecKillProcess.
// The process operand is required, and if either evaluation fails the kill call isn't made.
void QVKill::Exec(QVExecContext& context) {
    context.SetStatus(kQVExecStatusNormal);
    QVAutoStringRef signal, name;
    if (!context.EvalOptionalExprAsNullableStringRef(signal_, kErrorKillSignal, signal.Out()) ||
        !context.EvalExprAsStringRef(process_, kErrorKillName, name.Out()))
        return;
    QVExecKillProcess(context, signal, name);
}
