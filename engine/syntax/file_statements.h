// The commands that open, read, write, position and close files, drivers, processes, sockets
// and the standard streams, and kill processes.
#pragma once

#include <cstdint>

#include "engine/script/statement.h"
#include "foundation/name.h"

class QVExpression;
class QVChunk;

// The values are written out one by one and do not follow numeric order, as 357 stands after 363
// and 483 after 485, so look through the whole list for a clash before adding a number.
enum : uint32_t {
    kQVParseErrorCloseChunk = 50,
    kQVParseErrorCloseName = 51,
    kQVParseErrorCloseNothing = 52,
    kQVParseErrorKillName = 210,
    kQVParseErrorKillProcess = 211,
    kQVParseErrorOpenMessage = 259,
    kQVParseErrorOpenMode = 260,
    kQVParseErrorOpenName = 261,
    kQVParseErrorOpenGo = 262,
    kQVParseErrorOpenModeEnd = 263,
    kQVParseErrorOpenType = 264,
    kQVParseErrorReadPosition = 305,
    kQVParseErrorReadCount = 306,
    kQVParseErrorReadMessage = 307,
    kQVParseErrorReadName = 308,
    kQVParseErrorReadType = 309,
    kQVParseErrorReadNoForm = 310,
    kQVParseErrorReadFrom = 311,
    kQVParseErrorReadForm = 312,
    kQVParseErrorReadNoType = 313,
    kQVParseErrorSeekFile = 358,
    kQVParseErrorSeekNotFile = 359,
    kQVParseErrorSeekPosition = 360,
    kQVParseErrorSeekIn = 361,
    kQVParseErrorSeekNothing = 362,
    kQVParseErrorSeekNoFile = 363,
    kQVParseErrorSeekForm = 357,
    kQVParseErrorReadDelay = 449,
    kQVParseErrorWritePosition = 453,
    kQVParseErrorWriteData = 454,
    kQVParseErrorWriteName = 455,
    kQVParseErrorWriteType = 456,
    kQVParseErrorWriteTo = 457,
    kQVParseErrorWriteNothing = 458,
    kQVParseErrorOpenPrinting = 484,
    kQVParseErrorOpenOptions = 485,
    kQVParseErrorOpenMalformed = 483,
    kQVParseErrorOpenEncoding = 546,
    kQVParseErrorOpenBinaryEncoding = 547,
    kQVParseErrorOpenHost = 550,
    kQVParseErrorOpenNoHost = 551,
    kQVParseErrorOpenFrom = 577,
};

// The open types of the table of open targets.
enum : uint8_t {
    // Numbering starts at 1, which leaves 0 free as the initial type_ of QVRead and QVWrite, a
    // value that matches no open type.
    kQVOpenTypeFolder = 1,
    kQVOpenTypeDriver = 2,
    kQVOpenTypeFile = 3,
    kQVOpenTypeStack = 4,
    kQVOpenTypePrinting = 5,
    kQVOpenTypeProcess = 6,
    kQVOpenTypeSocket = 7,
    kQVOpenTypeStderr = 8,
    kQVOpenTypeStdin = 9,
    kQVOpenTypeStdout = 10,
};

// Keeps the clauses of one command from Parse until Exec, with a null pointer for each clause not
// filled in. The initial flags_ of 0x30 has bits 4 and 5 set, so verify and text start on and the
// other five flags start off.
class QVOpen final : public QVStatement {
public:
    ~QVOpen() override;
    uint32_t Parse(QVTokenizer& tokenizer) override;
    void Exec(QVExecContext& context) override;

private:
    uint32_t ParseTarget(QVTokenizer& tokenizer);

    QVExpression* name_ = nullptr;
    QVExpression* message_ = nullptr;
    QVExpression* encoding_ = nullptr;
    // The byte starts at 0x50, with 5 in the upper four bits and 0 in the lower four, so a change
    // to one half has to mask and keep the other.
    uint8_t type_mode_ = 5 << 4;
    // Bit 0 with dialog, 1 datagram, 2 as sheet, 3 secure, 4 verify, 5 text, 6 elevated.
    uint8_t flags_ = 0x30;
    QVExpression* options_ = nullptr;
    QVStatement* go_ = nullptr;
    QVStringRef destination_ = nullptr;
    QVExpression* host_ = nullptr;
    QVExpression* local_address_ = nullptr;
};

class QVClose final : public QVStatement {
public:
    ~QVClose() override;
    uint32_t Parse(QVTokenizer& tokenizer) override;
    void Exec(QVExecContext& context) override;

private:
    void CloseStack(QVExecContext& context);

    // Starts as a stack, while the type of QVRead and QVWrite starts at 0.
    uint8_t type_ = kQVOpenTypeStack;
    QVExpression* name_ = nullptr;
    QVChunk* stack_ = nullptr;
};

class QVRead final : public QVStatement {
public:
    ~QVRead() override;
    uint32_t Parse(QVTokenizer& tokenizer) override;
    void Exec(QVExecContext& context) override;

private:
    // Takes the name as a ready QVNameRef, so the caller has to evaluate it first.
    void ReadFromSocket(QVExecContext& context, QVNameRef name);

    uint8_t type_ = 0;
    QVExpression* name_ = nullptr;
    uint16_t form_ = 0;  // 2 for, 5 until, 7 with
    // What this holds depends on form_: a count after "for", whose code is 2, and a sentinel after
    // "until", whose code is 5.
    QVExpression* count_or_sentinel_ = nullptr;
    uint32_t unit_ = 2;
    QVExpression* timeout_ = nullptr;
    uint16_t time_unit_ = 0;
    QVExpression* position_or_message_ = nullptr;
};

class QVWrite final : public QVStatement {
public:
    ~QVWrite() override;
    uint32_t Parse(QVTokenizer& tokenizer) override;
    void Exec(QVExecContext& context) override;

private:
    QVExpression* data_ = nullptr;
    uint8_t type_ = 0;
    QVExpression* name_ = nullptr;
    uint32_t unit_ = 2;
    // One slot serves two clauses, so a write carries a position or a message but not both at
    // once.
    QVExpression* position_or_message_ = nullptr;
};

class QVSeek final : public QVStatement {
public:
    ~QVSeek() override;
    uint32_t Parse(QVTokenizer& tokenizer) override;
    void Exec(QVExecContext& context) override;

private:
    // The codes are local to each command: 5 is "from" here but "until" in QVRead, so a form must
    // not be carried from one class to the other.
    uint16_t form_ = 0;  // 11 to, 10 relative, 5 from
    QVExpression* position_ = nullptr;
    QVExpression* file_ = nullptr;
};

class QVKill final : public QVStatement {
public:
    ~QVKill() override;
    uint32_t Parse(QVTokenizer& tokenizer) override;
    void Exec(QVExecContext& context) override;

private:
    QVExpression* signal_ = nullptr;
    QVExpression* process_ = nullptr;
};
