/*
 * Parses the statements that mark cards, move objects between layers and resolve image references,
 * and runs them through the object that QVHost() returns. A Parse stores operands as owned nodes
 * and the chosen form of the command in small members; Exec reads those members to decide which
 * nodes to evaluate, so it relies on a Parse that succeeded. Nodes parsed before a syntax error
 * stay in the members, and the destructors delete them. Each Exec first sets the normal status and
 * returns before its host call when an operand cannot be evaluated.
 */
#include "engine/syntax/object_statements.h"

#include "engine/script/chunk.h"
#include "engine/script/error_list.h"
#include "engine/script/exec_context.h"
#include "engine/script/expression.h"
#include "engine/script/interface_calls.h"
#include "engine/script/keywords.h"
#include "engine/script/script_host.h"
#include "engine/script/tokenizer.h"
#include "engine/syntax/parse_words.h"
#include "foundation/auto_ref.h"

namespace {

// The words of the mark table.
enum : uint16_t {
    kMarkAll = 1,
    kMarkBy = 2,
    kMarkCards = 3,
    kMarkFinding = 4,
    kMarkWhere = 5,
};

}  // namespace

// ---- mark and unmark ------------------------------------------------------------------------

QVMark::~QVMark() {
    // A parse fills the nodes of one form at most; deleting the null ones does nothing, so no form
    // test is needed here.
    delete where_;
    delete find_text_;
    delete field_;
    delete card_;
}

// Reads "all cards", "cards where" with a condition, "cards by finding" with an optional mode, a
// text and an optional "in" field, or else a chunk naming one card. Success is 1.
uint32_t QVMark::Parse(QVTokenizer& tokenizer) {
    SetPosition(tokenizer);
    if (!QVSyntaxTokenFollows(tokenizer)) return QVSyntaxFail(tokenizer, kQVParseErrorMarkNothing);
    uint16_t word;
    if (!QVSyntaxSkipTableWord(tokenizer, kQVKeywordTableMark, word)) {
        // Anything else names one card.
        if (!QVSyntaxParseChunk(tokenizer, card_))
            return QVSyntaxFail(tokenizer, kQVParseErrorMarkCard);
        return 1;
    }
    // "all" has to be followed by "cards"; the same variable receives the second word, which is
    // compared only if a table word was there.
    if (word == kMarkAll) {
        if (!QVSyntaxSkipTableWord(tokenizer, kQVKeywordTableMark, word) || word != kMarkCards)
            return QVSyntaxFail(tokenizer, kQVParseErrorMarkNothing);
        all_ = true;
        return 1;
    }
    // "by", "finding" and "where" are in the table too, but cannot begin the statement.
    if (word != kMarkCards) return QVSyntaxFail(tokenizer, kQVParseErrorMarkNothing);
    if (!QVSyntaxTokenFollows(tokenizer)) return QVSyntaxFail(tokenizer, kQVParseErrorMarkNoCards);
    if (!QVSyntaxSkipTableWord(tokenizer, kQVKeywordTableMark, word) ||
        (word != kMarkWhere && word != kMarkBy))
        return QVSyntaxFail(tokenizer, kQVParseErrorMarkCardsWord);
    if (word == kMarkWhere) {
        if (!QVSyntaxParseOperand(tokenizer, false, where_))
            return QVSyntaxFail(tokenizer, kQVParseErrorMarkWhere);
        return 1;
    }
    if (!QVSyntaxSkipTableWord(tokenizer, kQVKeywordTableMark, word) || word != kMarkFinding)
        return QVSyntaxFail(tokenizer, kQVParseErrorMarkNoFinding);
    if (!QVSyntaxTokenFollows(tokenizer))
        return QVSyntaxFail(tokenizer, kQVParseErrorMarkNoFindText);
    uint16_t mode;
    // The mode word is optional: without one find_mode_ keeps its initial 1.
    if (QVSyntaxSkipTableWord(tokenizer, kQVKeywordTableFind, mode)) find_mode_ = mode;
    if (!QVSyntaxParseOperand(tokenizer, false, find_text_))
        return QVSyntaxFail(tokenizer, kQVParseErrorMarkText);
    // Without "in", field_ stays null, and Exec passes that null on to the host.
    if (QVSyntaxSkipWord(tokenizer, "in") && !QVSyntaxParseChunk(tokenizer, field_))
        return QVSyntaxFail(tokenizer, kQVParseErrorMarkField);
    // Set once the whole form has parsed; it is what separates this form from "where" in Exec.
    by_finding_ = true;
    return 1;
}

// A card chunk is tested first, then the finding form; what remains is "all" or "where". mark_
// goes along with each host call, so unmarking takes the same paths.
void QVMark::Exec(QVExecContext& context) {
    context.SetStatus(kQVExecStatusNormal);
    if (card_ != nullptr) {
        QVObjectRef card;
        if (!card_->GetObjectRef(context, card, true)) return;
        QVHost().MarkCard(context, card, mark_ != 0);
        return;
    }
    if (by_finding_) {
        QVAutoStringRef text;
        if (!context.EvalExprAsStringRef(find_text_, kQVExecErrorMarkCondition, text.Out())) return;
        QVHost().MarkCardsByFinding(context, find_mode_, text, field_, mark_ != 0);
        // The status is set to normal again after the search, whatever the search left there; the
        // other forms keep the status the host call leaves.
        context.SetStatus(kQVExecStatusNormal);
    } else {
        // "all" passes a null condition, while "where" hands its expression over unevaluated.
        QVHost().MarkCards(context, all_ ? nullptr : where_, mark_ != 0);
    }
}

// ---- relayer --------------------------------------------------------------------------------

QVRelayer::~QVRelayer() {
    delete object_;
    delete layer_;
    delete target_;
}

// Reads an object, then a relation ("before", "after", "to front of", "to back of"), then a
// destination: a layer number, "owner" or another object.
uint32_t QVRelayer::Parse(QVTokenizer& tokenizer) {
    SetPosition(tokenizer);
    if (!QVSyntaxParseChunk(tokenizer, object_))
        return QVSyntaxFail(tokenizer, kQVParseErrorRelayerObject);
    if (QVSyntaxSkipWord(tokenizer, "before")) {
        relation_ = kQVRelayerBefore;
    } else if (QVSyntaxSkipWord(tokenizer, "after")) {
        relation_ = kQVRelayerAfter;
    } else if (QVSyntaxSkipWord(tokenizer, "to")) {
        if (QVSyntaxSkipWord(tokenizer, "front"))
            relation_ = kQVRelayerFront;
        else if (QVSyntaxSkipWord(tokenizer, "back"))
            relation_ = kQVRelayerBack;
        else
            return QVSyntaxFail(tokenizer, kQVParseErrorRelayerTo);
    }
    // Just the front and back relations need an "of" before the destination, as in "to front of
    // owner"; "before" and "after" are followed by it directly.
    if ((relation_ == kQVRelayerFront || relation_ == kQVRelayerBack) &&
        !QVSyntaxSkipWord(tokenizer, "of"))
        return QVSyntaxFail(tokenizer, kQVParseErrorRelayerTarget);
    if (QVSyntaxSkipWord(tokenizer, "layer", "partnumber")) {
        form_ = kFormLayer;
        if (!QVSyntaxParseOperand(tokenizer, false, layer_))
            return QVSyntaxFail(tokenizer, kQVParseErrorRelayerTarget);
    } else if (QVSyntaxSkipWord(tokenizer, "owner")) {
        form_ = kFormOwner;
    } else {
        form_ = kFormObject;
        if (!QVSyntaxParseChunk(tokenizer, target_))
            return QVSyntaxFail(tokenizer, kQVParseErrorRelayerTarget);
    }
    return 1;
}

// The object is resolved before the destination. The three forms differ in what the host receives:
// a null target and a number, a target and kQVRelayerNoLayer, or neither for the owner form.
void QVRelayer::Exec(QVExecContext& context) {
    context.SetStatus(kQVExecStatusNormal);
    QVObjectRef object;
    if (!object_->GetObjectRef(context, object, true)) {
        context.Throw(kQVExecErrorRelayerNoObject);
        return;
    }
    if (form_ == kFormLayer) {
        uint32_t layer;
        if (!context.EvalExprAsUInt(layer_, kQVExecErrorRelayerLayer, layer)) return;
        QVHost().Relayer(context, relation_, object, nullptr, layer);
        return;
    }
    if (form_ == kFormObject) {
        QVObjectRef target;
        if (!target_->GetObjectRef(context, target, true)) {
            context.Throw(kQVExecErrorRelayerNoLayer);
            return;
        }
        QVHost().Relayer(context, relation_, object, &target, kQVRelayerNoLayer);
        return;
    }
    QVHost().Relayer(context, relation_, object, nullptr, kQVRelayerNoLayer);
}

// ---- resolve --------------------------------------------------------------------------------

QVResolve::~QVResolve() {
    delete object_;
    delete name_or_id_;
}

// Reads "image", an optional "id", the name or id, "relative to", and the object the reference is
// resolved against.
uint32_t QVResolve::Parse(QVTokenizer& tokenizer) {
    SetPosition(tokenizer);
    if (!QVSyntaxSkipWord(tokenizer, "image", "img"))
        return QVSyntaxFail(tokenizer, kQVParseErrorResolveImage);
    // The operand is parsed alike in both cases; this flag later decides whether it is evaluated
    // as a number or as a string.
    by_id_ = QVSyntaxSkipWord(tokenizer, "id");
    if (!QVSyntaxParseOperand(tokenizer, false, name_or_id_))
        return QVSyntaxFail(tokenizer, kQVParseErrorResolveImage);
    if (!QVSyntaxSkipWord(tokenizer, "relative", "rel") || !QVSyntaxSkipWord(tokenizer, "to"))
        return QVSyntaxFail(tokenizer, kQVParseErrorResolveRelative);
    // A chunk that does not parse has said why.
    if (!QVSyntaxParseChunk(tokenizer, object_)) return 0;
    return 1;
}

void QVResolve::Exec(QVExecContext& context) {
    context.SetStatus(kQVExecStatusNormal);
    QVObjectRef object;
    if (!object_->GetObjectRef(context, object, true)) return;
    uint32_t id = 0;
    QVAutoStringRef name;
    // One of the two evaluations runs. The other variable keeps its starting value, and by_id_
    // tells the host which one to read.
    if (by_id_ ? !context.EvalExprAsUInt(name_or_id_, kQVExecErrorResolveValue, id)
               : !context.EvalExprAsStringRef(name_or_id_, kQVExecErrorResolveValue, name.Out()))
        return;
    QVHost().ResolveImage(context, object.object, by_id_, id, name);
}
