/*
 * Turns "convert", "start" and "stop" into statements that are parsed once and can then be run.
 * Parse stores what it read as owned expressions and chunks plus a few codes and flags, and Exec
 * evaluates them and passes the work to the date, font, stack, media or host calls. For "convert",
 * two format pairs travel from ParsePair to the date calls. For "start" and "stop", the fields
 * that Parse fills decide which branch Exec takes, so a new form has to be added to both in step.
 */
#include "engine/syntax/dates.h"

#include <new>

#include "engine/exec/dates.h"
#include "engine/exec/fonts.h"
#include "engine/exec/message_sending.h"
#include "engine/script/chunk.h"
#include "engine/script/error_list.h"
#include "engine/script/exec_context.h"
#include "engine/script/expression.h"
#include "engine/script/keywords.h"
#include "engine/script/layer_calls.h"
#include "engine/script/media_host.h"
#include "engine/script/navigation_calls.h"
#include "engine/script/object_kinds.h"
#include "engine/script/script_host.h"
#include "engine/script/tokenizer.h"
#include "engine/syntax/parse_words.h"
#include "engine/syntax/statements.h"
#include "foundation/auto_ref.h"
#include "foundation/string.h"

namespace {

// Ids of the date-format table.
enum : uint16_t {
    kModifierLast = 4,
    kSecondsWord = 5,
    kDateItemsWord = 6,
    // "time" and "date" are bases to which a modifier of 1 to 4 is added: 7 gives codes 8 to 11
    // and 11 gives 12 to 15. The two ranges touch but don't overlap, so changing either base or
    // adding a fifth modifier would make codes collide.
    kTimeWord = 7,
    kDateWord = 11,
};

// Codes 5 and above are whole formats; 1 to 4 are modifiers waiting for "date" or "time".
bool IsComplete(uint32_t code) {
    // The remainder leaves out thousands that an "english" or "system" offset may have added. An
    // empty slot (0) and a lone modifier such as 3 fail the test, while a finished code such as 12
    // passes.
    return code % 1000 >= kSecondsWord;
}

}  // namespace

// ---- convert --------------------------------------------------------------------------------

QVConvert::~QVConvert() {
    // At most one of the two is set, since Parse reads an expression only after the chunk attempt
    // has been given up; deleting the null one does nothing.
    delete container_;
    delete value_;
}

// One or two formats joined by "and": modifiers, "english" and "system", then "date" or
// "time"; "seconds" and "dateitems" stand alone and end the pair.
uint32_t QVConvert::ParsePair(QVTokenizer& tokenizer, uint32_t (&r_pair)[2]) {
    auto fail = [&](uint32_t code) {
        gQVParseErrors->AddAtToken(code, tokenizer);
        return 0u;
    };
    // The slot is the half of the pair being filled. The offset holds the id of a pending
    // "english" or "system" until a "date" or "time" uses it.
    uint32_t slot = 0, offset = 0;
    for (;;) {
        uint32_t token_class;
        uint32_t status = tokenizer.NextToken(token_class);
        if (status != kQVTokenStatusToken) {
            // The end of the tokens is a valid end of the pair only if the current half is
            // finished. After a trailing "and" the second slot is still 0, so that fails.
            return IsComplete(r_pair[slot]) ? 1 : fail(kQVParseErrorConvertFormat);
        }
        if (token_class == kQVTokenClassWord && tokenizer.TokenIs("and")) {
            if (!IsComplete(r_pair[slot])) return fail(kQVParseErrorConvertAnd);
            // A pair has room for two formats, so an "and" after the second belongs to whatever
            // follows and is put back.
            if (slot == 1) {
                tokenizer.Backup();
                return 1;
            }
            slot = 1;
            // The calendar word of the first format must not carry over the "and": in "english
            // date and time" the time gets no offset.
            offset = 0;
            continue;
        }
        const QVKeywordEntry* entry;
        if (token_class != kQVTokenClassWord ||
            tokenizer.LookupKeyword(kQVKeywordTableConvert, entry) != kQVTokenStatusToken) {
            // A word outside the format table ends a finished pair. Putting it back is what lets
            // Parse find the "to" that follows a "from" pair.
            if (IsComplete(r_pair[slot])) {
                tokenizer.Backup();
                return 1;
            }
            return fail(kQVParseErrorConvertWord);
        }
        uint32_t id = entry->id;
        if (id == kQVDateFormatEnglish || id == kQVDateFormatSystem) {
            offset = id;
            continue;
        }
        // The slot is already full, so this word opens the second format, or ends the pair if both
        // halves are full.
        if (IsComplete(r_pair[slot])) {
            // A second format without "and".
            if (slot == 1) {
                tokenizer.Backup();
                return 1;
            }
            slot = 1;
        }
        if (id >= 1 && id <= kModifierLast) {
            // The modifier is only parked in the slot; a second modifier before "date" or "time"
            // replaces it.
            r_pair[slot] = id;
        } else if (id == kSecondsWord || id == kDateItemsWord) {
            // These formats take no modifier, so one waiting in the slot makes the statement fail.
            if (r_pair[slot] != 0) return fail(kQVParseErrorConvertFormat);
            r_pair[slot] = id;
            return 1;
        } else if (id == kTimeWord || id == kDateWord) {
            // A missing modifier counts as 1, so plain "date" gives 11 + 1 = 12, and "date" after
            // modifier 2 gives 11 + 2 = 13; the offset is added on top.
            r_pair[slot] = id + (r_pair[slot] == 0 ? 1 : r_pair[slot]) + offset;
        } else {
            return fail(kQVParseErrorConvertWord);
        }
    }
}

// Reads the operand, an optional "from" pair and a required "to" pair. ParsePair records its own
// error, so its failure is passed on as 0 without a second entry. Without "from", both entries of
// from_ stay 0.
uint32_t QVConvert::Parse(QVTokenizer& tokenizer) {
    SetPosition(tokenizer);
    auto fail = [&](uint32_t code) {
        gQVParseErrors->AddAtToken(code, tokenizer);
        return 0u;
    };
    // A container first, quietly; otherwise an expression.
    QVTokenizer before;
    // The chunk attempt may consume tokens before it fails, so the expression parse has to restart
    // from this copy.
    before.Assign(tokenizer);
    // A counter rather than a flag, so suppression can nest. It must drop again before the
    // expression is parsed, or real errors would be lost.
    ++gQVSuppressErrors;
    auto chunk = new (std::nothrow) QVChunk(true);
    // If the allocation fails, this counts as "no container" and the expression route is tried.
    bool contained = chunk != nullptr && chunk->Parse(tokenizer, false) == 1;
    --gQVSuppressErrors;
    if (contained) {
        container_ = chunk;
    } else {
        delete chunk;
        tokenizer.Assign(before);
        if (tokenizer.ParseExpression(false, false, value_) != kQVTokenStatusToken)
            return fail(kQVParseErrorConvertValue);
    }
    if (tokenizer.SkipToken(kQVKeywordTableFactor, kQVKeywordClassFrom, 0) == kQVTokenStatusToken &&
        ParsePair(tokenizer, from_) != 1)
        return 0;
    if (tokenizer.SkipToken(kQVKeywordTableFactor, kQVKeywordClassTo, 0) != kQVTokenStatusToken)
        return fail(kQVParseErrorConvertTo);
    return ParsePair(tokenizer, to_);
}

void QVConvert::Exec(QVExecContext& context) {
    // A container is also an expression, so its present contents are read the same way as a plain
    // value.
    QVExpression* source = container_ != nullptr ? container_ : value_;
    QVAutoStringRef text;
    if (!context.EvalExprAsStringRef(source, kQVExecErrorConvertValue, text.Out())) return;
    // A plain value has nowhere to be written back to, so its result goes into "it".
    if (container_ == nullptr) {
        QVDateExecConvertIntoIt(context, text, from_, to_);
        return;
    }
    QVStringRef converted;
    if (!QVDateExecConvert(context, text, from_, to_, converted)) return;
    QVExecValue value = QVExecValueEmpty();
    value.stringref_value = converted;
    value.kind = kQVExecValueKindStringRef;
    // The converted text replaces the container's contents. This is reached only after a
    // successful conversion, so a failed one leaves the container unchanged.
    if (!container_->PutValue(context, kQVPutKindInto, value, false))
        context.Throw(kQVExecErrorConvertStore);
}

// ---- start and stop using font file ---------------------------------------------------------

QVStartStop::~QVStartStop() {
    // Parse fills only the pointers of the form it read; the others are null here.
    delete object_;
    delete font_file_;
    delete stack_;
    delete stack_name_;
}

namespace {

// Words of the start and stop table.
enum : uint16_t {
    kStartEditing = 2,
    kStartMoving = 3,
    kStartPlayer = 4,
    kStartPlaying = 5,
    kStartRecording = 6,
    kStartSession = 7,
    kStartUsing = 8,
};

// Thrown when the object of an editing form is not a group; 570 also covers "start" on an object
// that is neither player nor group.
enum : uint32_t {
    kExecErrorStartNotGroup = 570,
    kExecErrorStopEditingNotGroup = 576,
};

}  // namespace

// Picks the form by its first word. The editing, moving, player and recording forms are marked by
// word_, the session form by session_, and the using forms by whichever of their pointers is set.
// Exec tests these in that order.
uint32_t QVStartStop::Parse(QVTokenizer& tokenizer) {
    SetPosition(tokenizer);
    if (using_read_) return ParseUsing(tokenizer);
    if (!QVSyntaxTokenFollows(tokenizer))
        return QVSyntaxFail(tokenizer, start_ ? uint32_t(kQVParseErrorStartNothing)
                                              : uint32_t(kQVParseErrorStopNothing));
    QVTokenizer before;
    // Kept so that the first word can be handed back when it belongs to a chunk or to the base
    // statement's parser.
    before.Assign(tokenizer);
    uint16_t word;
    if (!QVSyntaxSkipTableWord(tokenizer, kQVKeywordTableStart, word))
        return QVSyntaxFail(
            tokenizer, start_ ? uint32_t(kQVParseErrorStartWord) : uint32_t(kQVParseErrorStopWord));
    if (word == kStartSession) {
        session_ = true;
        return 1;
    }
    if (word == kStartUsing) return ParseUsing(tokenizer);
    if (word == kStartEditing || word == kStartMoving) {
        word_ = word;
        // Only "stop editing" may leave its group out: the default stack's editing ends.
        if (!start_ && word == kStartEditing && !QVSyntaxTokenFollows(tokenizer)) return 1;
        if (!QVSyntaxParseChunk(tokenizer, object_))
            return QVSyntaxFail(tokenizer, start_ ? uint32_t(kQVParseErrorStartObject)
                                                  : uint32_t(kQVParseErrorStopObject));
        return 1;
    }
    // Nothing records, so there is no recording to stop.
    if (word == kStartRecording) {
        word_ = word;
        return 1;
    }
    if (word == kStartPlayer || word == kStartPlaying) {
        // "playing" is just a lead-in and stays consumed, whereas the rewind below returns
        // "player" to the chunk parser as part of the object.
        word_ = word;
        // "player" and "me" begin the chunk themselves.
        if (word == kStartPlayer) tokenizer.Assign(before);
        if (!QVSyntaxParseChunk(tokenizer, object_))
            return QVSyntaxFail(tokenizer, start_ ? uint32_t(kQVParseErrorStartObject)
                                                  : uint32_t(kQVParseErrorStopObject));
        return 1;
    }
    // The table knows the word but no form here uses it, so the base class parses the statement
    // from that word again. No field is set, which later sends Exec to the base class too.
    tokenizer.Assign(before);
    return QVStatement::Parse(tokenizer);
}

// Reads what follows "using", for "start", "stop" and the form whose "using" was already read.
// Exactly one of font_file_, stack_ and stack_name_ is meant for Exec afterwards.
uint32_t QVStartStop::ParseUsing(QVTokenizer& tokenizer) {
    if (QVSyntaxSkipWord(tokenizer, "font")) {
        if (!QVSyntaxSkipWord(tokenizer, "file") ||
            tokenizer.ParseExpression(false, false, font_file_) != kQVTokenStatusToken)
            return QVSyntaxFail(tokenizer, kQVParseErrorUsingClause);
        // For "stop" the test ends at start_, so a following "globally" is not consumed.
        globally_ = start_ && QVSyntaxSkipWord(tokenizer, "globally");
        return 1;
    }
    // A chunk that begins with "stack" or "this" names the stack; anything else is its name.
    if (QVSyntaxSkipWord(tokenizer, "stack", "this")) {
        // The word was read only to look ahead; the chunk parser needs it as its first token.
        tokenizer.Backup();
        if (!QVSyntaxParseChunk(tokenizer, stack_))
            return QVSyntaxFail(tokenizer, kQVParseErrorUsingClause);
        return 1;
    }
    if (!QVSyntaxParseOperand(tokenizer, false, stack_name_))
        return QVSyntaxFail(tokenizer, kQVParseErrorUsingClause);
    return 1;
}

// A name is evaluated on each run and looked up by the engine, while a chunk is resolved here and
// must turn out to be a stack. A chunk that resolves to another kind of object throws the same
// code as one that doesn't resolve.
void QVStartStop::ExecUsingStack(QVExecContext& context) {
    if (stack_name_ != nullptr) {
        QVAutoStringRef name;
        if (!context.EvalExprAsStringRef(stack_name_, kQVExecErrorNoSuchLibrary, name.Out()))
            return;
        if (start_)
            QVEngineExecStartUsingStackByName(context, name);
        else
            QVEngineExecStopUsingStackByName(context, name);
        return;
    }
    uint32_t code =
        start_ ? uint32_t(kQVExecErrorNoSuchLibrary) : uint32_t(kQVExecErrorStopUsingStack);
    QVObjectRef stack;
    if (!stack_->GetObjectRef(context, stack, true) || stack.object == nullptr ||
        QVHost().GetKind(stack.object) != kQVObjectKindStack) {
        context.Throw(code);
        return;
    }
    if (start_)
        context.StartUsingStack(stack.object);
    else
        QVExecStopUsingStack(context, stack.object);
}

void QVStartStop::ExecEditingOrMoving(QVExecContext& context) {
    QVObjectRef object;
    // Only "stop editing" can arrive without an object. With one given, failing to resolve it is
    // an error and does not fall back to the default stack.
    if (object_ != nullptr &&
        (!object_->GetObjectRef(context, object, false) || object.object == nullptr)) {
        context.Throw(start_ ? uint32_t(kQVExecErrorNoSuchLibrary)
                             : uint32_t(kExecErrorStopEditingNotGroup));
        return;
    }
    if (word_ == kStartMoving) {
        if (!start_) QVHost().StopMoving(context, object.object);
        return;
    }
    bool group = object.object != nullptr && QVHost().GetKind(object.object) == kQVObjectKindGroup;
    if (start_) {
        if (!group) {
            context.Throw(kExecErrorStartNotGroup);
            return;
        }
        QVHost().StartEditing(context, object.object);
        return;
    }
    // A null object gets past this check on purpose, since it stands for the default stack in the
    // call below.
    if (object.object != nullptr && !group) {
        context.Throw(kExecErrorStopEditingNotGroup);
        return;
    }
    QVHost().StopEditing(context, object.object);
}

// Stopping passes the resolved object straight to the media host. Starting goes by its kind: a
// player is started, a group is opened for editing, and anything else throws.
void QVStartStop::ExecPlayer(QVExecContext& context) {
    QVObjectRef object;
    if (!object_->GetObjectRef(context, object, false) || object.object == nullptr) {
        context.Throw(start_ ? uint32_t(kQVExecErrorNoSuchLibrary)
                             : uint32_t(kQVExecErrorStopUsingStack));
        return;
    }
    if (!start_) {
        QVMedia().StopPlayer(context, object.object);
        return;
    }
    uint32_t kind = QVHost().GetKind(object.object);
    if (kind == kQVObjectKindPlayer) {
        QVMedia().StartPlayer(context, object.object);
    } else if (kind == kQVObjectKindGroup) {
        QVHost().StartEditing(context, object.object);
    } else {
        context.Throw(kExecErrorStartNotGroup);
    }
}

void QVStartStop::Exec(QVExecContext& context) {
    // Set before the branches, so a form with nothing to do, such as recording, still ends
    // normally.
    context.SetStatus(kQVExecStatusNormal);
    if (word_ == kStartRecording) return;
    if (word_ == kStartPlayer || word_ == kStartPlaying) {
        ExecPlayer(context);
        return;
    }
    // Parse stores no other words than those tested above and the editing and moving ones, so
    // these two are what is left.
    if (word_ != 0) {
        ExecEditingOrMoving(context);
        return;
    }
    if (session_) {
        context.Throw(kQVExecErrorSessionNotAvailable);
        return;
    }
    if (stack_ != nullptr || stack_name_ != nullptr) {
        ExecUsingStack(context);
        return;
    }
    if (font_file_ == nullptr) {
        QVStatement::Exec(context);
        return;
    }
    QVAutoStringRef path;
    if (!context.EvalExprAsStringRef(font_file_, kQVExecErrorFontFilePath, path.Out())) return;
    // Cleared only once the path has been evaluated, and before the font call, so anything that
    // call puts in the result survives.
    context.SetTheResultToEmpty();
    if (start_)
        QVFontsExecStartUsingFont(context, path, globally_);
    else
        QVFontsExecStopUsingFont(context, path);
}
