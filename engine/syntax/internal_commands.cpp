/*
 * Parses "_internal" by looking up its sub-command in a table, and implements the one that
 * measures SVG path data. The outer node owns the statement the table makes, lets it parse the
 * remaining words, and passes Exec straight on to it. The sub-command puts its answer into the
 * result, or sets the error status on failure.
 */
#include "engine/syntax/internal_commands.h"

#include <new>
#include <string>

#include "engine/script/exec_context.h"
#include "engine/script/expression.h"
#include "engine/script/tokenizer.h"
#include "engine/syntax/parse_words.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "graphics/svg_path.h"

namespace {

// One row of the lookup: the word or two words that select a sub-command, and the function that
// makes its node. To add a sub-command, add a row with its maker.
struct SubCommand {
    const char* first;
    const char* second;  // none when the first word is enough
    QVStatement* (*make)();
};

// This build has its sub-commands in the second table only; the first is searched first.
const SubCommand kSubCommands[] = {
    {"vectorpath", "getbbox",
     []() -> QVStatement* { return new (std::nothrow) QVInternalVectorPathGetBBox; }},
};

QVStatement* MatchSubCommand(QVTokenizer& tokenizer) {
    // Rows are tried in order and the first match wins, so a row needing only its first word would
    // hide later rows that start with the same word.
    for (const SubCommand& row : kSubCommands) {
        QVTokenizer before;
        before.Assign(tokenizer);
        if (!QVSyntaxSkipWord(tokenizer, row.first)) continue;
        if (row.second == nullptr || QVSyntaxSkipWord(tokenizer, row.second)) return row.make();
        // The first word is given back for the next row.
        tokenizer.Assign(before);
    }
    return nullptr;
}

}  // namespace

QVInternal::~QVInternal() {
    delete command_;
}

uint32_t QVInternal::Parse(QVTokenizer& tokenizer) {
    SetPosition(tokenizer);
    command_ = MatchSubCommand(tokenizer);
    if (command_ == nullptr) return QVSyntaxFail(tokenizer, kQVParseErrorInternalCommand);
    // The sub-command reports its own parse error, so only the 0 is passed on.
    if (command_->Parse(tokenizer) == 0) return 0;
    // A sub-command stops after its own operands; anything left on the line is refused here, for
    // all of them.
    if (QVSyntaxTokenFollows(tokenizer)) return QVSyntaxFail(tokenizer, kQVParseErrorInternalExtra);
    return 1;
}

void QVInternal::Exec(QVExecContext& context) {
    // No null test is needed after a successful Parse, which fails when no command was made.
    command_->Exec(context);
}

QVInternalVectorPathGetBBox::~QVInternalVectorPathGetBBox() {
    delete path_;
}

uint32_t QVInternalVectorPathGetBBox::Parse(QVTokenizer& tokenizer) {
    SetPosition(tokenizer);
    if (!QVSyntaxParseOperand(tokenizer, false, path_))
        return QVSyntaxFail(tokenizer, kQVParseErrorGetBBoxPath);
    return 1;
}

// A text that is no path data leaves its reason as the pending error, which fails the
// statement with that message.
void QVInternalVectorPathGetBBox::Exec(QVExecContext& context) {
    QVAutoStringRef text;
    if (!context.EvalExprAsStringRef(path_, kQVExecErrorGetBBoxPath, text.Out())) return;
    // The path parser takes native characters and a length, so the text is first copied into a
    // buffer of that size.
    uint32_t length = QVStringGetLength(text.Get());
    std::string native(length, '\0');
    QVStringGetNativeChars(text.Get(), QVRange{0, length}, native.data());
    QVGPathRef path = nullptr;
    QVGSvgPathError error;
    if (!QVGPathCreateWithSvgData(native.data(), length, path, error)) {
        QVAutoStringRef message;
        // The message is added only when the parser gave a reason and the text could be formatted.
        // The error status below is set in either case.
        if (error.reason != nullptr &&
            QVStringFormat(message.Out(), "Unable to parse path data: \"%s\" at position %u",
                           error.reason, error.position))
            QVErrorThrowGenericWithMessage(message.Get(), nullptr);
        context.SetStatus(kQVExecStatusError);
        return;
    }
    QVGRectangle bounds;
    bool bounded = QVGPathGetBounds(path, bounds);
    // The bounds are already in a local rectangle, so one release here serves both the success and
    // the failure path.
    QVGPathRelease(path);
    QVAutoStringRef result;
    // The result is left, top, right, bottom rather than a width and height. Bounds at 10,20 with
    // width 30 and height 40 give 10,20,40,60, each written with ten decimals.
    if (!bounded || !QVStringFormat(result.Out(), "%.10lf,%.10lf,%.10lf,%.10lf", double(bounds.x),
                                    double(bounds.y), double(bounds.x + bounds.width),
                                    double(bounds.y + bounds.height))) {
        context.SetStatus(kQVExecStatusError);
        return;
    }
    context.SetTheResultToValue(result.Get());
}
