// filter, sort, replace, combine, split and the set operations.
#include "engine/syntax/text_statements.h"

#include <new>

#include "engine/exec/arrays.h"
#include "engine/exec/filter.h"
#include "engine/exec/sort.h"
#include "engine/exec/strings.h"
#include "engine/script/chunk.h"
#include "engine/script/container.h"
#include "engine/script/error_list.h"
#include "engine/script/exec_context.h"
#include "engine/script/expression.h"
#include "engine/script/handler.h"
#include "engine/script/interface_calls.h"
#include "engine/script/keywords.h"
#include "engine/script/layer_calls.h"
#include "engine/script/object_kinds.h"
#include "engine/script/script_host.h"
#include "engine/script/tokenizer.h"
#include "engine/syntax/parse_words.h"
#include "engine/syntax/statements.h"
#include "foundation/auto_ref.h"
#include "foundation/string.h"

namespace {

// The keyword table of sort and its ids.
enum : uint16_t {
    kSortTable = 24,
    // QVSort::Parse switches on these ids and on the kQVSort direction and type ids in one switch,
    // since both come from the same keyword table. An id added here must differ from all of those.
    kSortOf = 1,
    kSortBy = 2,
    kSortLines = 3,
    kSortItems = 4,
    kSortMarked = 5,
    kSortCards = 6,
};

// The chunk kinds that the parsers of filter and sort store and their Exec methods branch on.
// SortField also receives the sort kind as it stands, so the numbers are shared with code outside
// these two statements.
enum : uint32_t {
    // No kind word was read. QVSort::Parse turns it into cards for a bare "sort by", and
    // QVSort::Exec sorts a variable's text by lines when it finds it.
    kChunkKindNotGiven = 60,
    kChunkKindLines = 61,
    kChunkKindItems = 64,
    kChunkKindCards = 46,
    kChunkKindMarkedCards = 47,
    kChunkKindElements = 72,
    kChunkKindKeys = 74,
};

// Reads the next token when it is one of the words; otherwise leaves the tokenizer where it
// was.
bool SkipWord(QVTokenizer& tokenizer, const char* word, const char* other = nullptr) {
    // The copy makes a miss free of effect, so callers can try one word after another, as
    // QVFilter::Parse does with "with", "without", "not" and "where". Callers that ignore the
    // result treat the word as optional.
    QVTokenizer before;
    before.Assign(tokenizer);
    uint32_t token_class;
    if (tokenizer.NextToken(token_class) == kQVTokenStatusToken &&
        (tokenizer.TokenIs(word) || (other != nullptr && tokenizer.TokenIs(other))))
        return true;
    tokenizer.Assign(before);
    return false;
}

// Records the error at the current token and returns 0, the failure result of Parse, so that a
// parser can write "return Fail(...)". Operands parsed before that stay in the statement, and its
// destructor frees them.
uint32_t Fail(QVTokenizer& tokenizer, uint32_t code) {
    gQVParseErrors->AddAtToken(code, tokenizer);
    return 0;
}

// r_expression is written only on success, so a member passed in keeps its old value after a
// failure. A partly built tree is deleted here and never reaches the caller. With single_factor
// the parse stops after one factor, which leaves a following "and" to the statement.
bool ParseExpression(QVTokenizer& tokenizer, bool single_factor, QVExpression*& r_expression) {
    QVExpression* expression = nullptr;
    if (tokenizer.ParseExpression(single_factor, false, expression) != kQVTokenStatusToken) {
        delete expression;
        return false;
    }
    r_expression = expression;
    return true;
}

// A chunk in its destination form that names a place to store into (a variable, an object or
// a url), or none.
QVChunk* ParseDestinationChunk(QVTokenizer& tokenizer) {
    // The chunk parses itself and is then checked for a root that can be stored into. Failed
    // allocation, failed parsing and an unsuitable root all give null, and the caller picks the
    // error code to report.
    auto chunk = new (std::nothrow) QVChunk(true);
    if (chunk != nullptr && chunk->Parse(tokenizer, false) == 1 &&
        (chunk->GetRootVariable() != nullptr || chunk->HasObjectPart() || chunk->IsUrl()))
        return chunk;
    delete chunk;
    return nullptr;
}

// A word naming a variable visible here, with its keys; with `create` a word that is no keyword
// or constant is declared as put declares it, unless variables must be explicit. The tokenizer
// stays where it was when the word is none.
bool ParseVariable(QVTokenizer& tokenizer, QVVariableReference*& r_variable, bool create) {
    QVTokenizer before;
    before.Assign(tokenizer);
    uint32_t token_class;
    QVVariableReference* reference = nullptr;
    auto found = [&]() {
        // An existing variable wins over everything else. Only an unknown name goes on to the
        // create steps, where a factor keyword or a constant is refused before anything is
        // declared.
        QVNameRef name = tokenizer.GetTokenName();
        if (tokenizer.FindVariableReference(name, reference) == kQVTokenStatusToken) return true;
        reference = nullptr;
        if (!create || gQVExplicitVariables) return false;
        const QVKeywordEntry* keyword;
        if (tokenizer.LookupKeyword(kQVKeywordTableFactor, keyword) == kQVTokenStatusToken)
            return false;
        // LookupConstant hands over an expression, but only its existence matters here, so it is
        // deleted at once, found or not.
        QVExpression* constant = nullptr;
        bool is_constant = tokenizer.LookupConstant(constant) == kQVTokenStatusToken;
        delete constant;
        if (!is_constant &&
            tokenizer.FindOrCreateVariable(name, kQVEmptyString, reference) == kQVTokenStatusToken)
            return true;
        reference = nullptr;
        return false;
    };
    if (tokenizer.NextToken(token_class) == kQVTokenStatusToken &&
        token_class == kQVTokenClassWord && found()) {
        // The keys belong to the reference, so "tData[1]" yields one reference that carries its
        // key. The reference is owned here until it is handed to r_variable, hence the delete when
        // the keys do not parse.
        if (reference->ParseKeys(tokenizer) == 1) {
            r_variable = reference;
            return true;
        }
        delete reference;
        return false;
    }
    tokenizer.Assign(before);
    return false;
}

// A value handed to a chunk's put, "into".
bool PutInto(QVExecContext& context, QVChunk* chunk, QVValueRef value) {
    QVExecValue stored = QVExecValueEmpty();
    // The QVExecValue adopts a reference, so one is retained for it first. The caller's own
    // reference is untouched, and its auto ref still releases that one.
    QVExecValueAdoptValueRef(stored, QVValueRetain(value));
    return chunk->PutValue(context, kQVPutKindInto, stored, false);
}

// What the object model answers for sorting objects: nothing yet.
void ObjectsNotBuilt(QVExecContext& context) {
    // STAND-IN(loose-ends, field-text): sorting the text of other objects fails cleanly until
    // the object model sorts them.
    QVStatement plain;
    plain.Exec(context);
}

// Whether the chunk names an object, found with every error kept out of the lists.
bool NamesObject(QVExecContext& context, QVChunk* chunk) {
    // Without an object part there is nothing to resolve, so plain variables and urls leave here
    // at once.
    if (!chunk->HasObjectPart()) return false;
    QVObjectRef ref;
    // A counter rather than a flag, so that suppression already in force around this call is still
    // in force after it.
    ++gQVSuppressErrors;
    bool resolved = chunk->Resolve(context, ref, false);
    --gQVSuppressErrors;
    // A failed Resolve can leave the context in error. That has to be cleared, because callers
    // take false as an ordinary answer and go on executing.
    context.IgnoreErrors();
    return resolved && ref.object != nullptr;
}

}  // namespace

// ---- filter ---------------------------------------------------------------------------------

QVFilter::~QVFilter() {
    // The statement owns all four. Parse fills either source_chunk_ or source_, so at least one of
    // them is null here, which delete accepts.
    delete source_chunk_;
    delete destination_;
    delete source_;
    delete pattern_;
}

// Reads an optional kind with "of", the source, the matching words, the pattern and an optional
// "into" destination, in that order. "filter lines of tList without regex tPattern into tResult"
// sets what_ to lines, without_ to true, kind_ to kRegex and destination_ to the chunk for
// tResult.
uint32_t QVFilter::Parse(QVTokenizer& tokenizer) {
    SetPosition(tokenizer);
    static const struct {
        const char* word;
        uint32_t what;
    } kWhats[] = {{"lines", kChunkKindLines},
                  {"items", kChunkKindItems},
                  {"keys", kChunkKindKeys},
                  {"elements", kChunkKindElements}};
    for (const auto& row : kWhats) {
        if (!SkipWord(tokenizer, row.word)) continue;
        // A kind word commits the parser: after "lines" only "of" is accepted. When none of the
        // four words is there, what_ keeps its initial value.
        if (!SkipWord(tokenizer, "of")) return Fail(tokenizer, kQVParseErrorFilterSource);
        what_ = row.what;
        break;
    }
    // The source is a container when it parses as one, else any expression.
    QVTokenizer before;
    before.Assign(tokenizer);
    // The container parse is only a trial. Its errors are suppressed because the same tokens may
    // still be a good expression, and the tokenizer goes back to the saved place before that
    // second try.
    ++gQVSuppressErrors;
    source_chunk_ = ParseDestinationChunk(tokenizer);
    --gQVSuppressErrors;
    if (source_chunk_ == nullptr) {
        tokenizer.Assign(before);
        if (!ParseExpression(tokenizer, false, source_))
            return Fail(tokenizer, kQVParseErrorFilterSource);
    }

    if (SkipWord(tokenizer, "with", "matching")) {
        without_ = false;
    } else if (SkipWord(tokenizer, "without")) {
        without_ = true;
    } else if (SkipWord(tokenizer, "not")) {
        if (!SkipWord(tokenizer, "matching")) return Fail(tokenizer, kQVParseErrorFilterMatching);
        without_ = true;
    } else if (SkipWord(tokenizer, "where")) {
        // "where" takes a condition and not a pattern, so the "regex" and "wildcard" words below
        // are not looked for, and without_ stays as it was.
        kind_ = kWhere;
    } else {
        return Fail(tokenizer, kQVParseErrorFilterMatching);
    }
    if (kind_ != kWhere) {
        if (SkipWord(tokenizer, "regex")) {
            kind_ = kRegex;
            // "pattern" may be left out, so the result is ignored here and after "wildcard".
            SkipWord(tokenizer, "pattern");
        } else if (SkipWord(tokenizer, "wildcard")) {
            SkipWord(tokenizer, "pattern");
        }
    }
    if (!ParseExpression(tokenizer, false, pattern_))
        return Fail(tokenizer, kQVParseErrorFilterPattern);
    if (SkipWord(tokenizer, "into")) {
        destination_ = ParseDestinationChunk(tokenizer);
        // Unlike the source, a destination has no expression to fall back on: after "into" there
        // must be something to store into.
        if (destination_ == nullptr) return Fail(tokenizer, kQVParseErrorFilterSource);
    }
    return 1;
}

void QVFilter::Exec(QVExecContext& context) {
    QVAutoValueRef source;
    if (!context.EvalExprAsValueRef(source_chunk_ != nullptr ? source_chunk_ : source_,
                                    kQVExecErrorFilterSource, source.Out()))
        return;
    QVAutoStringRef pattern;
    // For "where" the pattern is an expression that the filter routines receive unevaluated.
    // Evaluating it here, before there is an element to test, would be too early.
    if (kind_ != kWhere &&
        !context.EvalExprAsStringRef(pattern_, kQVExecErrorFilterPattern, pattern.Out()))
        return;
    QVAutoValueRef result;
    bool filtered;
    // Lines and items are filtered as text and give a string. Every other kind goes through the
    // array branch and gives an array. The source is converted to match, and a source that cannot
    // be converted raises the source error.
    if (what_ == kChunkKindLines || what_ == kChunkKindItems) {
        QVAutoStringRef text;
        if (!context.ConvertToString(source, text.Out())) {
            context.Throw(kQVExecErrorFilterSource);
            return;
        }
        bool lines = what_ == kChunkKindLines;
        QVStringRef out = nullptr;
        filtered = kind_ == kWhere
                       ? QVStringsExecFilterWhere(context, text, pattern_, without_, lines, out)
                   : kind_ == kRegex
                       ? QVStringsExecFilterRegex(context, text, pattern, without_, lines, out)
                       : QVStringsExecFilterWildcard(context, text, pattern, without_, lines, out);
        // Reset takes over the reference that the routine returned in out, so out is not released
        // separately.
        if (filtered) result.Reset(out);
    } else {
        QVAutoArrayRef array;
        if (!context.ConvertToArray(source, true, array.Out())) {
            context.Throw(kQVExecErrorFilterSource);
            return;
        }
        bool keys = what_ == kChunkKindKeys;
        QVArrayRef out = nullptr;
        filtered = kind_ == kWhere
                       ? QVExecFilterArrayWhere(context, array, pattern_, without_, keys, out)
                   : kind_ == kRegex
                       ? QVExecFilterArrayRegex(context, array, pattern, without_, keys, out)
                       : QVExecFilterArrayWildcard(context, array, pattern, without_, keys, out);
        if (filtered) result.Reset(out);
    }
    // The context is checked as well as the result, so that nothing is stored once an error has
    // been raised, even if the routine returned true.
    if (!filtered || context.HasError()) {
        context.Throw(kQVExecErrorFilterStore);
        return;
    }
    // Without "into" the result replaces the source itself: "filter tList with tPattern" changes
    // tList. A source that is a plain expression cannot be stored into, so its result goes to
    // "it".
    QVChunk* target = destination_ != nullptr ? destination_ : source_chunk_;
    bool stored;
    if (target != nullptr) {
        stored = PutInto(context, target, result);
    } else {
        // "it" holds its own name until something is stored into it.
        if (QVVariableReference* it = context.GetItVariable()) it->ClearLiteralMark();
        stored = context.SetItToValue(result);
    }
    if (!stored) context.Throw(kQVExecErrorFilterStore);
}

// ---- sort -----------------------------------------------------------------------------------

// ---- find ------------------------------------------------------------------------------------

QVFind::~QVFind() {
    delete text_;
    delete field_;
}

// Reads an optional mode word, the text to find, and an optional "in" with the field. Without a
// mode word mode_ keeps its initial value, and without "in" field_ is not set.
uint32_t QVFind::Parse(QVTokenizer& tokenizer) {
    SetPosition(tokenizer);
    uint16_t mode;
    if (QVSyntaxSkipTableWord(tokenizer, kQVKeywordTableFind, mode)) mode_ = mode;
    // Checked before the operand is parsed, so that a find with nothing after it gets an error of
    // its own and not the one for a bad text.
    if (!QVSyntaxTokenFollows(tokenizer)) return QVSyntaxFail(tokenizer, kQVParseErrorFindNothing);
    if (!QVSyntaxParseOperand(tokenizer, false, text_))
        return QVSyntaxFail(tokenizer, kQVParseErrorFindText);
    if (QVSyntaxSkipWord(tokenizer, "in") && !QVSyntaxParseChunk(tokenizer, field_))
        return QVSyntaxFail(tokenizer, kQVParseErrorFindField);
    return 1;
}

void QVFind::Exec(QVExecContext& context) {
    QVAutoStringRef text;
    if (!context.EvalExprAsStringRef(text_, kQVExecErrorFindText, text.Out())) return;
    // Only the text is evaluated here. The field goes to the host as a parsed chunk, for the host
    // to resolve.
    QVHost().Find(context, mode_, text, field_);
    // Set after the call, so the statement ends with the normal status whatever status the search
    // left.
    context.SetStatus(kQVExecStatusNormal);
}

QVSort::~QVSort() {
    delete container_;
    delete key_;
}

// Reads words in a loop, so that kind, container, direction and type may come in varying order.
// "sort lines of tList descending numeric by tKey" passes through kSortLines, kSortOf, the
// direction case and the type case, and ends at kSortBy.
uint32_t QVSort::Parse(QVTokenizer& tokenizer) {
    SetPosition(tokenizer);
    auto parse_container = [&]() {
        // A second "of" names the container again; the first one goes.
        delete container_;
        // The old chunk is already deleted, and the assignment replaces the pointer even when
        // parsing fails, because the function then returns null. The destructor therefore never
        // meets a stale pointer.
        container_ = ParseDestinationChunk(tokenizer);
        return container_ != nullptr;
    };
    for (;;) {
        uint32_t token_class;
        if (tokenizer.NextToken(token_class) != kQVTokenStatusToken) break;
        const QVKeywordEntry* entry;
        if (tokenizer.LookupKeyword(kSortTable, entry) != kQVTokenStatusToken) {
            const QVKeywordEntry* command;
            // An "else" ends the sort, as in "if tFlag then sort tList else beep". Without this
            // test a sort that has no container yet would try to parse "else" as one.
            bool is_else =
                tokenizer.LookupKeyword(kQVKeywordTableCommand, command) == kQVTokenStatusToken &&
                command->keyword_class == kQVKeywordClassElse;
            // The token belongs to the container or to whatever follows the statement, so it is
            // given back before either reads it.
            tokenizer.Backup();
            // A container is already known, so an unknown word cannot be a second one and the
            // statement ends here. Only an explicit "of" replaces the container.
            if (container_ != nullptr || is_else) break;
            if (!parse_container()) return Fail(tokenizer, kQVParseErrorSortContainer);
            continue;
        }
        switch (entry->id) {
            case kSortOf:
                if (!parse_container()) return Fail(tokenizer, kQVParseErrorSortContainer);
                break;
            case kSortLines:
                chunk_kind_ = kChunkKindLines;
                break;
            case kSortItems:
                chunk_kind_ = kChunkKindItems;
                break;
            case kSortMarked:
                chunk_kind_ = kChunkKindMarkedCards;
                break;
            case kSortCards:
                // In "sort marked cards" the kind was set by "marked" already, and "cards" must
                // not widen it to all cards.
                if (chunk_kind_ != kChunkKindMarkedCards) chunk_kind_ = kChunkKindCards;
                break;
            case kQVSortAscending:
            case kQVSortDescending:
                direction_ = entry->id;
                break;
            case kQVSortTypeText:
            case kQVSortTypeBinary:
            case kQVSortTypeNumeric:
            case kQVSortTypeInternational:
            case kQVSortTypeDateTime:
                type_ = entry->id;
                break;
            case kSortBy:
                // "sort by" with neither a container nor a kind before it sorts cards.
                if (container_ == nullptr && chunk_kind_ == kChunkKindNotGiven)
                    chunk_kind_ = kChunkKindCards;
                if (!ParseExpression(tokenizer, false, key_))
                    return Fail(tokenizer, kQVParseErrorSortKey);
                // The key ends the statement, so direction and type words are recognised only
                // before "by".
                return 1;
            default:
                // A word that is in the table but has no case above is treated like one outside
                // it: it starts the container if there is none yet, otherwise it ends the
                // statement.
                tokenizer.Backup();
                if (container_ != nullptr) return 1;
                if (!parse_container()) return Fail(tokenizer, kQVParseErrorSortContainer);
                break;
        }
    }
    // Reached when the words ran out or an "else" followed. A kind alone is enough, as in "sort
    // cards"; with no container either, there is nothing to sort.
    if (container_ == nullptr && chunk_kind_ == kChunkKindNotGiven)
        return Fail(tokenizer, kQVParseErrorSortNothing);
    return 1;
}

// Picks the route by what is sorted: cards, a whole field, a whole variable, or some other chunk
// of text. The order matters, since for cards the container names a stack and must not be taken
// for text.
void QVSort::Exec(QVExecContext& context) {
    if (chunk_kind_ == kChunkKindCards || chunk_kind_ == kChunkKindMarkedCards) {
        SortCards(context);
        return;
    }
    // A whole field sorts its own paragraphs; other objects' text belongs to the object model.
    if (container_ != nullptr && !container_->HasAnyTextPart() &&
        NamesObject(context, container_)) {
        QVObjectRef ref;
        // Resolved again with errors let through, because NamesObject keeps both the object and
        // any error to itself.
        if (!container_->Resolve(context, ref, false)) return;
        if (QVHost().GetKind(ref.object) == kQVObjectKindField) {
            // SortField may fail without raising an error. The container error is added only then,
            // so that a more exact one, such as from the key, is not buried.
            if (!QVHost().SortField(ref.object, ref.part_id, context, chunk_kind_, direction_,
                                    type_, key_) &&
                !context.HasError())
                context.Throw(kQVExecErrorSortContainer);
            return;
        }
    }
    if (container_ == nullptr || NamesObject(context, container_)) {
        ObjectsNotBuilt(context);
        return;
    }
    // Anything but items is sorted by lines, including a sort that named no kind.
    uint32_t kind = chunk_kind_ == kChunkKindItems ? kChunkKindItems : kChunkKindLines;
    // A variable named alone is sorted through its container, which skips the evaluation as text
    // and the separate store used below for a part of a variable.
    if (container_->IsWholeVariable()) {
        QVContainer container;
        if (!container_->GetRootVariable()->EvalContainer(context, container)) {
            context.Throw(kQVExecErrorSortText);
            return;
        }
        // A failure has raised its error in the context already.
        (void)QVExecSortContainer(context, container, kind, direction_, type_, key_);
        return;
    }
    QVAutoStringRef text, sorted;
    if (!context.EvalExprAsStringRef(container_, kQVExecErrorSortText, text.Out())) return;
    // Text that was already in order is not stored again. The exact comparison matters: a looser
    // one could take a changed order of "a" and "A" for no change and drop the result.
    if (!QVSortText(context, text, kind, direction_, type_, key_, sorted.Out()) ||
        (!QVStringIsEqualTo(text, sorted, kQVStringCompareExact) &&
         !container_->PutString(context, kQVPutKindInto, sorted, false)))
        context.Throw(kQVExecErrorSortContainer);
}

void QVSort::SortCards(QVExecContext& context) {
    // The cards of the stack named, else of the default stack.
    QVObject* stack = nullptr;
    if (container_ != nullptr) {
        QVObjectRef ref;
        if (!container_->Resolve(context, ref, false)) return;
        // Resolve can succeed without giving an object. Passing that null on would mean the
        // default stack, so a named stack that was not found raises an error here.
        if (ref.object == nullptr) {
            context.Throw(kQVExecErrorSortContainer);
            return;
        }
        stack = ref.object;
    }
    // A failure has raised its error in the context already.
    (void)QVExecSortCards(context, stack, direction_, type_, key_,
                          chunk_kind_ == kChunkKindMarkedCards);
}

// ---- replace --------------------------------------------------------------------------------

QVReplace::~QVReplace() {
    delete pattern_;
    delete replacement_;
    delete container_;
}

// Reads the pattern, the replacement, the container and an optional "replacing styles" or
// "preserving styles". style_mode_ becomes 1 or 2 for these and otherwise keeps its initial value.
uint32_t QVReplace::Parse(QVTokenizer& tokenizer) {
    SetPosition(tokenizer);
    if (!ParseExpression(tokenizer, false, pattern_))
        return Fail(tokenizer, kQVParseErrorReplaceExpression);
    SkipWord(tokenizer, "with");
    if (!ParseExpression(tokenizer, false, replacement_))
        return Fail(tokenizer, kQVParseErrorReplaceExpression);
    SkipWord(tokenizer, "in");
    container_ = ParseDestinationChunk(tokenizer);
    if (container_ == nullptr) return Fail(tokenizer, kQVParseErrorReplaceContainer);
    if (SkipWord(tokenizer, "replacing"))
        style_mode_ = 1;
    else if (SkipWord(tokenizer, "preserving"))
        style_mode_ = 2;
    // "styles" is required only once one of the two words before it has been read.
    if (style_mode_ != 0 && !SkipWord(tokenizer, "styles"))
        return Fail(tokenizer, kQVParseErrorReplaceStyles);
    return 1;
}

void QVReplace::Exec(QVExecContext& context) {
    QVAutoStringRef pattern, replacement;
    if (!context.EvalExprAsStringRef(pattern_, kQVExecErrorReplacePattern, pattern.Out())) return;
    // An empty pattern is refused before the replacement is evaluated, so a function call in the
    // replacement does not run in that case.
    if (QVStringIsEmpty(pattern)) {
        context.Throw(kQVExecErrorReplacePattern);
        return;
    }
    if (!context.EvalExprAsStringRef(replacement_, kQVExecErrorReplaceReplacement,
                                     replacement.Out()))
        return;
    if (style_mode_ != 0) {
        // Only a field's text has styles to replace or keep.
        QVObjectChunk chunk;
        // The tests run from left to right and each relies on the one before: chunk.object is set
        // by MarkObjectText, and GetKind is asked only about an object that is not null.
        if (!NamesObject(context, container_) ||
            !container_->MarkObjectText(context, false, false, chunk, true) ||
            chunk.object == nullptr || QVHost().GetKind(chunk.object) != kQVObjectKindField) {
            context.Throw(kQVExecErrorReplaceField);
            return;
        }
        QVEditTextRange range;
        range.object = chunk.object;
        range.part_id = chunk.part_id;
        range.start = chunk.mark.start;
        range.finish = chunk.mark.finish;
        // Set before the call, so that a status set by ReplaceInField is the one that stays.
        context.SetStatus(kQVExecStatusNormal);
        QVHost().ReplaceInField(context, pattern, replacement, range, style_mode_ == 2);
        return;
    }
    QVAutoStringRef text, changed;
    if (!context.EvalExprAsStringRef(container_, kQVExecErrorReplaceContainer, text.Out())) return;
    // The replacement is made inside a mutable copy. The evaluated text may be shared with the
    // variable it came from, and the container should change only through PutString.
    if (!QVStringMutableCopy(text, changed.Out())) {
        context.Throw(kQVExecErrorNoMemory);
        return;
    }
    // After a failure the container keeps its old text, because the store comes last.
    if (!QVStringsExecReplace(context, pattern, replacement, changed)) return;
    (void)container_->PutString(context, kQVPutKindInto, changed,
                                false);  // failed: status at error
}

// ---- combine and split ----------------------------------------------------------------------

QVCombineSplitStatement::~QVCombineSplitStatement() {
    delete variable_;
    delete primary_;
    delete secondary_;
}

// Shared by combine and split, which split_ tells apart in Exec. Reads the variable, then "row",
// "column" or one or two delimiters, then an optional "as set".
uint32_t QVCombineSplitStatement::Parse(QVTokenizer& tokenizer) {
    SetPosition(tokenizer);
    // An unknown name is declared, unless variables must be explicit, so that the result has a
    // variable to go to.
    if (!ParseVariable(tokenizer, variable_, true))
        return Fail(tokenizer, kQVParseErrorArrayVariable);
    if (!SkipWord(tokenizer, "with", "by") && !SkipWord(tokenizer, "using", "library"))
        return Fail(tokenizer, kQVParseErrorArrayPreposition);
    if (SkipWord(tokenizer, "row")) {
        mode_ = kByRow;
    } else if (SkipWord(tokenizer, "column")) {
        mode_ = kByColumn;
    } else {
        // Single factors, so that "comma and colon" names two delimiters.
        if (!ParseExpression(tokenizer, true, primary_))
            return Fail(tokenizer, kQVParseErrorArrayOperand);
        if (SkipWord(tokenizer, "and") && !ParseExpression(tokenizer, true, secondary_))
            return Fail(tokenizer, kQVParseErrorArrayOperand);
    }
    if (SkipWord(tokenizer, "as")) {
        // A set takes one delimiter, so "as set" is refused after "comma and colon". It is
        // accepted after "row" or "column", where Exec uses that delimiter as the primary one.
        if (secondary_ != nullptr || !SkipWord(tokenizer, "set"))
            return Fail(tokenizer, kQVParseErrorCombineAsSet);
        as_set_ = true;
    }
    return 1;
}

void QVCombineSplitStatement::Exec(QVExecContext& context) {
    QVAutoStringRef primary, secondary;
    if (mode_ == kDelimiters) {
        if (!context.EvalExprAsStringRef(primary_, kQVExecErrorArrayCommand, primary.Out()) ||
            (secondary_ != nullptr &&
             !context.EvalExprAsStringRef(secondary_, kQVExecErrorArrayCommand, secondary.Out())))
            return;
    } else {
        // The context's delimiter is only borrowed, while Reset takes over a reference, so one is
        // retained for it.
        primary.Reset(static_cast<QVStringRef>(QVValueRetain(
            mode_ == kByRow ? context.GetRowDelimiter() : context.GetColumnDelimiter())));
    }
    // The same container serves the read here and the store at the end, so the variable and its
    // keys are evaluated once and both act on the same place.
    QVContainer container;
    QVAutoValueRef value;
    if (!variable_->EvalContainer(context, container) ||
        !container.CopyValue(context, value.Out())) {
        context.Throw(kQVExecErrorArrayCommand);
        return;
    }
    QVAutoValueRef result;
    bool made;
    if (!split_) {
        QVAutoArrayRef array;
        if (!context.ConvertToArray(value, false, array.Out())) {
            context.Throw(kQVExecErrorArrayCommand);
            return;
        }
        QVStringRef out = nullptr;
        // as_set_ is tested first because it can go together with a row or column mode; primary
        // then holds the row or column delimiter.
        made = as_set_           ? QVExecCombineAsSet(context, array, primary, out)
               : mode_ == kByRow ? QVExecCombineByRow(context, array, out)
               : mode_ == kByColumn
                   ? QVExecCombineByColumn(context, array, out)
                   : QVExecCombineByDelimiters(context, array, primary, secondary.Get(), out);
        if (made) result.Reset(out);
    } else {
        QVAutoStringRef text;
        if (!context.ConvertToString(value, text.Out())) {
            context.Throw(kQVExecErrorArrayCommand);
            return;
        }
        QVArrayRef out = nullptr;
        // Split has no branch for rows: "split tData by row" goes to the delimiter routine with
        // the row delimiter as primary and no secondary.
        made = as_set_ ? QVExecSplitAsSet(context, text, primary, out)
               : mode_ == kByColumn
                   ? QVExecSplitByColumn(context, text, out)
                   : QVExecSplitByDelimiters(context, text, primary, secondary.Get(), out);
        if (made) result.Reset(out);
    }
    // The routines fail with the status only, or with a code of their own (1): 23 follows.
    if (!made || !container.PutValue(context, result, 0)) context.Throw(kQVExecErrorArrayCommand);
}

// ---- union, intersect, difference, symmetric difference -------------------------------------

QVSetOperationStatement::~QVSetOperationStatement() {
    delete variable_;
    delete first_;
    delete second_;
}

// Reads the first operand as a variable if it can, else as an expression, then the second operand,
// an optional "recursively" and an optional target. Without a target the first operand is also
// where the result goes, so it has to be a variable.
uint32_t QVSetOperationStatement::Parse(QVTokenizer& tokenizer) {
    SetPosition(tokenizer);
    if (operation_ == kSymmetricDifference && !SkipWord(tokenizer, "difference"))
        return Fail(tokenizer, kQVParseErrorSymmetricDifference);
    if (!ParseVariable(tokenizer, variable_, true) && !ParseExpression(tokenizer, false, first_))
        return Fail(tokenizer, kQVParseErrorArrayVariable);
    if (!SkipWord(tokenizer, "with", "by")) return Fail(tokenizer, kQVParseErrorArrayPreposition);
    if (!ParseExpression(tokenizer, false, second_))
        return Fail(tokenizer, kQVParseErrorArrayOperand);
    if (SkipWord(tokenizer, "recursively")) {
        if (operation_ != kUnion && operation_ != kIntersect)
            return Fail(tokenizer, kQVParseErrorSetRecursively);
        // Relies on each recursive operation having the id right after its plain one, as in the
        // table in Exec.
        ++operation_;
    }
    if (SkipWord(tokenizer, "into", "onto")) {
        // The first operand is then read as a value; the target is the variable after.
        if (variable_ != nullptr) {
            // Ownership moves with the pointer. variable_ must be cleared, or the destructor would
            // delete the reference twice when the target does not parse.
            first_ = variable_;
            variable_ = nullptr;
        }
        if (!ParseVariable(tokenizer, variable_, true))
            return Fail(tokenizer, kQVParseErrorArrayVariable);
        into_ = true;
    }
    // Reached when the first operand was an expression and no target followed, so there is nowhere
    // to store the result.
    if (variable_ == nullptr) return Fail(tokenizer, kQVParseErrorSetNoVariable);
    return 1;
}

void QVSetOperationStatement::Exec(QVExecContext& context) {
    QVAutoValueRef second, first;
    // The second operand is evaluated first, then the target container, then the first operand.
    // Function calls in the operands run in that order.
    if (!context.EvalExprAsValueRef(second_, kQVExecErrorArrayCommand, second.Out())) return;
    QVContainer container;
    if (!variable_->EvalContainer(context, container)) {
        context.Throw(kQVExecErrorArrayCommand);
        return;
    }
    // With a target, the container's old value is not read and is simply replaced. Otherwise that
    // value is the first operand.
    if (into_) {
        if (!context.EvalExprAsValueRef(first_, kQVExecErrorArrayCommand, first.Out())) return;
    } else if (!container.CopyValue(context, first.Out())) {
        context.Throw(kQVExecErrorArrayCommand);
        return;
    }
    using Operate = bool (*)(QVExecContext&, QVValueRef, QVValueRef, QVValueRef&);
    // Indexed by operation_, so the order must match the operation ids. Slot 0 is no operation and
    // holds null, which must never be called.
    static const Operate kOperations[] = {nullptr,
                                          QVExecUnion,
                                          QVExecUnionRecursively,
                                          QVExecIntersect,
                                          QVExecIntersectRecursively,
                                          QVExecDifference,
                                          QVExecSymmetricDifference};
    QVAutoValueRef result;
    // The result is built in a value of its own and stored only on success, so a failed operation
    // leaves the target as it was.
    if (!kOperations[operation_](context, first, second, result.Out()) ||
        !container.PutValue(context, result, 0))
        context.Throw(kQVExecErrorArrayCommand);
}
