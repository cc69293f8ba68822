#include "engine/syntax/print.h"

#include "engine/script/exec_context.h"
#include "engine/script/printing_host.h"
#include "engine/script/tokenizer.h"
#include "engine/syntax/parse_words.h"

uint32_t QVPrint::Parse(QVTokenizer& tokenizer) {
    SetPosition(tokenizer);
    QVTokenizer start;
    start.Assign(tokenizer);
    if (QVSyntaxSkipWord(tokenizer, "break") ||
        (QVSyntaxSkipWord(tokenizer, "page") && QVSyntaxSkipWord(tokenizer, "break"))) {
        which_ = 2;
        return 1;
    }
    tokenizer.Assign(start);
    if (QVSyntaxSkipWord(tokenizer, "card") && !QVSyntaxTokenFollows(tokenizer)) {
        which_ = 3;
        return 1;
    }
    // Left to the plain statement, as before this class parsed anything.
    tokenizer.Assign(start);
    which_ = 0;
    return 1;
}

void QVPrint::Exec(QVExecContext& context) {
    context.SetStatus(kQVExecStatusNormal);
    switch (which_) {
        case 2:
            QVPrinting().PrintBreak(context);
            return;
        case 3:
            QVPrinting().PrintCurrentCard(context);
            return;
        default:
            // STAND-IN(loose-ends): the print forms of stacks, counts of cards, areas, anchors,
            // links and bookmarks are not parsed yet.
            QVStatement::Exec(context);
    }
}
