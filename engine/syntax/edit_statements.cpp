// The object-editing statements: each resolves its chunks, then hands the objects to the
// editing routines (engine/script/edit_calls.h).
#include "engine/syntax/edit_statements.h"

#include <memory>
#include <new>

#include "engine/exec/engine_settings.h"
#include "engine/script/chunk.h"
#include "engine/script/edit_calls.h"
#include "engine/script/error_list.h"
#include "engine/script/exec_context.h"
#include "engine/script/exec_errors.h"
#include "engine/script/expression.h"
#include "engine/script/keywords.h"
#include "engine/script/layer_calls.h"
#include "engine/script/object_kinds.h"
#include "engine/script/script_host.h"
#include "engine/script/tokenizer.h"
#include "engine/script/variable.h"
#include "engine/syntax/parse_words.h"
#include "foundation/auto_ref.h"

namespace {

// Turns object-editing commands into calls on the script host. Parse stores chunks and expressions
// in the statement and returns 1 on success; Exec first sets the status to normal, then resolves
// what Parse stored, checks object kinds and hands the result to QVHost(). The helpers in the
// first unnamed namespace hold the shared steps: trying an optional chunk with rollback, resolving
// one object or a whole list, and marking a text range. A null chunk after Parse has a meaning:
// the selection in copy, group and ungroup, nothing in select, no named stack in revert.
enum : uint32_t {
    kErrorCloneName = 103,
    kErrorCloneObject = 106,
    kErrorCompactObject = 110,
    kErrorCompactNotStack = 111,
    kErrorSetFlagObject = 145,
    kErrorSelectNoObject = 524,
    kErrorTypeText = 605,
    kErrorBeepCount = 44,
    kErrorGrabNotControl = 232,
    kErrorPlaceNoGroup = 387,
    kErrorPlaceNoCard = 388,
    kErrorPlaceNotCard = 390,
    kErrorSaveFile = 517,
    kErrorSaveNoStack = 519,
    kErrorSaveNotStack = 520,
    kErrorUngroupNoGroup = 606,
    kErrorCopyTextChunks = 640,
    kErrorCopyNoText = 641,
    kErrorNotField = 65,
    kErrorSaveFormat = 883,
    // Shares its number with kErrorSaveNoStack, so save and revert report an unresolved stack
    // under the same code.
    kErrorRevertNoStack = 519,
};

// Parses a chunk list that may be left out: nothing is reported and nothing kept when none
// parses.
void TryChunkList(QVStatement& statement, QVTokenizer& tokenizer, QVChunk*& r_chunks,
                  bool destination) {
    // This copy is the way back: a failed attempt may already have read tokens, and the caller
    // still has to parse them as something else, such as the "to" of copy.
    QVTokenizer before;
    before.Assign(tokenizer);
    // A counter rather than a flag, so attempts can nest; each increment needs its decrement
    // before any return, or later parse errors would stay silent.
    ++gQVSuppressErrors;
    uint32_t parsed = statement.ParseChunkList(tokenizer, r_chunks, destination);
    --gQVSuppressErrors;
    if (parsed == 1) return;
    // A list can fail after some chunks were linked. They are freed and the pointer cleared,
    // because Exec takes a null list as the form without chunks and the destructor would otherwise
    // free them twice.
    QVChunkListDelete(r_chunks);
    r_chunks = nullptr;
    tokenizer.Assign(before);
}

// A chunk that may be left out, tried in the same way.
void TryChunk(QVTokenizer& tokenizer, QVChunk*& r_chunk) {
    // The tokenizer goes back to this copy on failure, so the words read by the attempt remain for
    // whatever is parsed next.
    QVTokenizer before;
    before.Assign(tokenizer);
    ++gQVSuppressErrors;
    bool parsed = QVSyntaxParseChunk(tokenizer, r_chunk);
    --gQVSuppressErrors;
    if (!parsed) tokenizer.Assign(before);
}

// Follows the next links to the end, so a null list counts 0. GatherObjects sizes its array with
// this and then walks the same links, which keeps its index in range.
uint32_t ChunkCount(const QVChunk* chunks) {
    uint32_t count = 0;
    for (const QVChunk* chunk = chunks; chunk != nullptr; chunk = chunk->next)
        count += 1;
    return count;
}

// The objects of every chunk in order; a chunk that names none raises the code (0: the
// chunk's own failure stops the statement).
bool GatherObjects(QVExecContext& context, QVChunk* chunks, uint32_t code,
                   std::unique_ptr<QVObjectRef[]>& r_objects, uint32_t& r_count) {
    r_count = ChunkCount(chunks);
    // The nothrow form returns null when memory runs out, which is turned into a script error
    // below instead of a C++ exception.
    r_objects.reset(new (std::nothrow) QVObjectRef[r_count]);
    if (r_objects == nullptr) {
        context.Throw(kQVExecErrorNoMemory);
        return false;
    }
    uint32_t i = 0;
    for (QVChunk* chunk = chunks; chunk != nullptr; chunk = chunk->next, ++i) {
        // On success, continue still runs the loop's ++i, so slot i belongs to chunk i. With three
        // chunks of which the second fails, slot 0 is filled, the function returns false and the
        // callers use none of the array.
        if (chunk->GetObjectRef(context, r_objects[i], true)) continue;
        if (code != 0) context.Throw(code);
        return false;
    }
    return true;
}

// The first chunk's object; false (the statement stops, an error only when the chunk raised
// one) when it names none.
bool ResolveFirst(QVExecContext& context, QVChunk* chunk, QVObjectRef& r_ref) {
    // Success needs both a true result and an object, since a chunk may resolve without error and
    // still name nothing. That case ends the statement with normal status; an error already raised
    // is left in place.
    if (chunk->Resolve(context, r_ref, true) && r_ref.object != nullptr) return true;
    if (!context.HasError()) context.SetStatus(kQVExecStatusNormal);
    return false;
}

// The object the chunk names, else the code raised.
bool ResolveObject(QVExecContext& context, QVChunk* chunk, uint32_t code, QVObjectRef& r_ref) {
    if (chunk->GetObjectRef(context, r_ref, true)) return true;
    context.Throw(code);
    return false;
}

uint32_t KindOf(QVObject* object) {
    return QVHost().GetKind(object);
}

// Relies on the order of the kind constants: the control kinds must lie together from group to
// field, both ends included. A kind inserted between them would count as a control here.
bool IsControlKind(uint32_t kind) {
    return kind >= kQVObjectKindGroup && kind <= kQVObjectKindField;
}

// The character range of a text chunk, with the delimiter a deletion takes.
bool ResolveTextRange(QVExecContext& context, QVChunk* chunk, QVEditTextRange& r_range,
                      bool take_delimiter = true) {
    // Marks into a local first, so r_range is untouched on failure. No code is thrown here; each
    // caller throws its own.
    QVObjectChunk text;
    if (!chunk->MarkObjectText(context, take_delimiter, false, text)) return false;
    r_range.object = text.object;
    r_range.part_id = text.part_id;
    r_range.start = text.mark.start;
    r_range.finish = text.mark.finish;
    return true;
}

}  // namespace

// ---- clone ----------------------------------------------------------------------------------

QVClone::~QVClone() {
    // Either pointer may still be null, when Parse stopped early or no "as" was written; delete
    // accepts that.
    delete object_;
    delete name_;
}

uint32_t QVClone::Parse(QVTokenizer& tokenizer) {
    SetPosition(tokenizer);
    // Must be tried before the chunk, since the word stands in front of it: "clone invisible
    // button 1" clears visible_ and then reads "button 1" as the object.
    if (QVSyntaxSkipWord(tokenizer, "invisible")) visible_ = 0;
    if (!QVSyntaxParseChunk(tokenizer, object_)) return QVSyntaxFail(tokenizer, kQVParseErrorClone);
    // Without "as" the second test is not run and name_ stays null. With "as" an operand is
    // required.
    if (QVSyntaxSkipWord(tokenizer, "as") && !QVSyntaxParseOperand(tokenizer, false, name_))
        return QVSyntaxFail(tokenizer, kQVParseErrorCloneName);
    return 1;
}

void QVClone::Exec(QVExecContext& context) {
    context.SetStatus(kQVExecStatusNormal);
    QVObjectRef object;
    // The object is resolved before the name is evaluated, so when both would fail the script gets
    // kErrorCloneObject, and the name expression has not run.
    if (!ResolveObject(context, object_, kErrorCloneObject, object)) return;
    QVAutoStringRef name;
    if (!context.EvalOptionalExprAsNullableStringRef(name_, kErrorCloneName, name.Out())) return;
    // The host takes an "invisible" flag, the reverse of visible_, hence the comparison with 0.
    QVHost().Clone(context, object.object, name, visible_ == 0);
}

// ---- copy and cut ---------------------------------------------------------------------------

QVCopy::~QVCopy() {
    // A list built by ParseChunkList is freed link by link through QVChunkListDelete, while a
    // single chunk from QVSyntaxParseChunk takes a plain delete. Keep the pairs matched when
    // adding members.
    QVChunkListDelete(chunks_);
    delete target_;
}

uint32_t QVCopy::Parse(QVTokenizer& tokenizer) {
    SetPosition(tokenizer);
    // The list is optional, so a bare "copy" parses with chunks_ null. The target is a different
    // matter: once "to" is read, a chunk must follow.
    TryChunkList(*this, tokenizer, chunks_, false);
    if (QVSyntaxSkipWord(tokenizer, "to") && !QVSyntaxParseChunk(tokenizer, target_))
        return QVSyntaxFail(tokenizer, kQVParseErrorCopyTarget);
    return 1;
}

void QVCopy::Exec(QVExecContext& context) {
    context.SetStatus(kQVExecStatusNormal);
    // Asks the virtual method, so QVCut runs this same body and differs only in the flag handed to
    // the host.
    bool cut = IsCut();
    if (chunks_ == nullptr) {
        QVHost().CopySelection(context, cut);
        return;
    }
    // This first resolution is a gate: a first chunk that names no object ends the statement
    // quietly instead of raising the copy error. The reference itself is not used further; the
    // objects are gathered again below.
    QVObjectRef first;
    if (!ResolveFirst(context, chunks_, first)) return;
    if (chunks_->DesignatesText()) {
        // Text is copied one range at a time, so a text chunk followed by any other chunk is
        // refused.
        if (chunks_->next != nullptr) {
            context.Throw(kErrorCopyTextChunks);
            return;
        }
        // Leaves take_delimiter at its default of true, so the range includes the delimiter that a
        // cut has to remove along with the text.
        QVEditTextRange range;
        if (!ResolveTextRange(context, chunks_, range)) {
            context.Throw(kErrorCopyNoText);
            return;
        }
        if (KindOf(range.object) != kQVObjectKindField) {
            context.Throw(kErrorNotField);
            return;
        }
        QVHost().CopyText(context, range, cut);
        return;
    }
    // The first chunk is known to name an object here, so this looks for text later in the list. A
    // button followed by a line of a field raises kErrorCopyTextChunks before anything is copied.
    for (QVChunk* chunk = chunks_; chunk != nullptr; chunk = chunk->next)
        if (chunk->DesignatesText()) {
            context.Throw(kErrorCopyTextChunks);
            return;
        }
    std::unique_ptr<QVObjectRef[]> objects;
    uint32_t count;
    if (!GatherObjects(context, chunks_, kQVExecErrorCopyObject, objects, count)) return;
    if (target_ == nullptr) {
        QVHost().CopyObjects(context, objects.get(), count, cut);
        return;
    }
    // The target is resolved only after all sources, so a bad source is reported before a bad
    // target, both under the same code.
    QVObjectRef target;
    if (!ResolveObject(context, target_, kQVExecErrorCopyObject, target)) return;
    QVHost().CopyObjectsTo(context, objects.get(), count, target, cut);
}

// ---- paste ----------------------------------------------------------------------------------

void QVPaste::Exec(QVExecContext& context) {
    context.SetStatus(kQVExecStatusNormal);
    QVHost().Paste(context);
}

// ---- group and ungroup ----------------------------------------------------------------------

QVGroupStatement::~QVGroupStatement() {
    QVChunkListDelete(chunks_);
}

uint32_t QVGroupStatement::Parse(QVTokenizer& tokenizer) {
    SetPosition(tokenizer);
    // A list that does not parse is no error: the tokens are given back and chunks_ is null, which
    // Exec reads as the selection.
    TryChunkList(*this, tokenizer, chunks_, false);
    return 1;
}

void QVGroupStatement::Exec(QVExecContext& context) {
    context.SetStatus(kQVExecStatusNormal);
    if (chunks_ == nullptr) {
        QVHost().GroupSelection(context);
        return;
    }
    std::unique_ptr<QVObjectRef[]> controls;
    uint32_t count;
    // Code 0 means no extra error is thrown, so whatever the failing chunk raised is what the
    // script sees.
    if (!GatherObjects(context, chunks_, 0, controls, count)) return;
    // Only controls group; anything else fails the statement without a code of its own.
    for (uint32_t i = 0; i < count; ++i)
        if (!IsControlKind(KindOf(controls[i].object))) {
            context.SetStatus(kQVExecStatusError);
            return;
        }
    QVHost().GroupControls(context, controls.get(), count);
}

QVUngroup::~QVUngroup() {
    delete group_;
}

uint32_t QVUngroup::Parse(QVTokenizer& tokenizer) {
    SetPosition(tokenizer);
    TryChunk(tokenizer, group_);
    return 1;
}

void QVUngroup::Exec(QVExecContext& context) {
    context.SetStatus(kQVExecStatusNormal);
    if (group_ == nullptr) {
        QVHost().UngroupSelection(context);
        return;
    }
    QVObjectRef group;
    if (!ResolveObject(context, group_, kErrorUngroupNoGroup, group)) return;
    // The kind is checked here rather than in Parse because a chunk is only known to name a group
    // once it is resolved at run time.
    if (KindOf(group.object) != kQVObjectKindGroup) {
        context.Throw(kQVExecErrorUngroupNotGroup);
        return;
    }
    QVHost().Ungroup(context, group.object);
}

// ---- place ----------------------------------------------------------------------------------

QVPlace::~QVPlace() {
    delete group_;
    delete card_;
}

uint32_t QVPlace::Parse(QVTokenizer& tokenizer) {
    SetPosition(tokenizer);
    if (!QVSyntaxParseChunk(tokenizer, group_))
        return QVSyntaxFail(tokenizer, kQVParseErrorPlaceGroup);
    // Any of the prepositions, as often as written.
    for (;;) {
        // Saved afresh on each turn, so that only the last token read, the one that is not a
        // preposition, is given back. Each further turn has used up one token, so the loop ends at
        // the latest when none is left.
        QVTokenizer before;
        before.Assign(tokenizer);
        const QVKeywordEntry* entry;
        uint32_t token_class;
        // The tests depend on their order: a token must exist before its class is looked at, a
        // literal is excluded before the lookup, and entry is read only once the lookup has set
        // it.
        if (tokenizer.NextToken(token_class) == kQVTokenStatusToken &&
            token_class != kQVTokenClassLiteral &&
            tokenizer.LookupKeyword(kQVKeywordTableFactor, entry) == kQVTokenStatusToken &&
            entry->keyword_class == kQVKeywordClassPreposition)
            continue;
        tokenizer.Assign(before);
        break;
    }
    if (!QVSyntaxParseChunk(tokenizer, card_))
        return QVSyntaxFail(tokenizer, kQVParseErrorPlaceCard);
    return 1;
}

void QVPlace::Exec(QVExecContext& context) {
    context.SetStatus(kQVExecStatusNormal);
    QVObjectRef group, card;
    // The group is fully checked before the card is touched. "place button 1" with any card thus
    // raises kQVExecErrorPlaceInGroup, even if the card does not exist.
    if (!ResolveObject(context, group_, kErrorPlaceNoGroup, group)) return;
    if (KindOf(group.object) != kQVObjectKindGroup) {
        context.Throw(kQVExecErrorPlaceInGroup);
        return;
    }
    if (!ResolveObject(context, card_, kErrorPlaceNoCard, card)) return;
    if (KindOf(card.object) != kQVObjectKindCard) {
        context.Throw(kErrorPlaceNotCard);
        return;
    }
    QVHost().PlaceGroup(context, group.object, card.object);
}

// ---- disable, enable, hilite and unhilite ---------------------------------------------------

QVSetFlag::~QVSetFlag() {
    QVChunkListDelete(chunks_);
}

uint32_t QVSetFlag::Parse(QVTokenizer& tokenizer) {
    SetPosition(tokenizer);
    // A null list is refused even when the parser reports success, because Exec uses chunks_
    // without a null test.
    if (ParseChunkList(tokenizer, chunks_, false) != 1 || chunks_ == nullptr)
        return QVSyntaxFail(tokenizer, kQVParseErrorSetFlag);
    return 1;
}

void QVSetFlag::Exec(QVExecContext& context) {
    context.SetStatus(kQVExecStatusNormal);
    // Only the first object of the list.
    if (chunks_->DesignatesText()) {
        QVEditTextRange item;
        // Passes false for the delimiter, since the item is only marked, not deleted. The null
        // test must stand before KindOf, which is asked only about a real object. Text in anything
        // but a button is refused, as only buttons have menu items here.
        if (!ResolveTextRange(context, chunks_, item, false) || item.object == nullptr ||
            KindOf(item.object) != kQVObjectKindButton) {
            context.Throw(kErrorSetFlagObject);
            return;
        }
        QVHost().SetMenuItemFlag(context, item, property_, value_ != 0);
        return;
    }
    QVObjectRef object;
    if (!ResolveObject(context, chunks_, kErrorSetFlagObject, object)) return;
    QVHost().SetFlag(context, object, property_, value_ != 0);
}

// ---- select -------------------------------------------------------------------------------

namespace {

// Compared with preposition_, which Parse fills from the id of a keyword entry, so these values
// must agree with the ids in the factor table. The default must also equal the initial value of
// preposition_ in the header.
constexpr uint32_t kSelectDefault = 3;
constexpr uint32_t kSelectAfter = 1;
constexpr uint32_t kSelectBefore = 4;

// Whether the next word is one (not a literal) of the factor table's class; its id taken.
bool SkipFactorClassWord(QVTokenizer& tokenizer, uint32_t keyword_class, uint16_t& r_id) {
    // Restored at the end when the word does not fit, so a caller can probe for a class without
    // losing the token.
    QVTokenizer before;
    before.Assign(tokenizer);
    const QVKeywordEntry* entry;
    uint32_t token_class;
    if (tokenizer.NextToken(token_class) == kQVTokenStatusToken &&
        token_class != kQVTokenClassLiteral &&
        tokenizer.LookupKeyword(kQVKeywordTableFactor, entry) == kQVTokenStatusToken &&
        entry->keyword_class == keyword_class) {
        // Written only on a match; the caller must not read the id after a false result.
        r_id = entry->id;
        return true;
    }
    tokenizer.Assign(before);
    return false;
}

}  // namespace

QVSelect::~QVSelect() {
    QVChunkListDelete(chunks_);
}

uint32_t QVSelect::Parse(QVTokenizer& tokenizer) {
    SetPosition(tokenizer);
    QVSyntaxSkipWord(tokenizer, "the");
    if (QVSyntaxSkipWord(tokenizer, "text")) {
        // Here preposition_ keeps its default, so "select the text of field 1" reaches the
        // SelectAllText branch of Exec.
        text_ = 1;
    } else {
        // Tells a bare "select" from one with a bad chunk, which get different codes.
        if (!QVSyntaxTokenFollows(tokenizer)) return QVSyntaxFail(tokenizer, kQVParseErrorSelect);
        // Returns with chunks_ null, the only successful way to do so, and Exec takes that as
        // deselecting.
        if (QVSyntaxSkipWord(tokenizer, "empty")) return 1;
        uint16_t preposition;
        if (SkipFactorClassWord(tokenizer, kQVKeywordClassPreposition, preposition)) {
            preposition_ = preposition;
            // "select before text of field 1" sets both members: the preposition is no longer the
            // default, so Exec takes the text range branch and not SelectAllText.
            if (QVSyntaxSkipWord(tokenizer, "text")) text_ = 1;
        }
    }
    // Optional and with its result ignored: "select field 1" has no such word and goes straight on
    // to the chunk.
    QVSyntaxSkipWord(tokenizer, "of", "on");
    if (ParseChunkList(tokenizer, chunks_, true) != 1 || chunks_ == nullptr)
        return QVSyntaxFail(tokenizer, kQVParseErrorSelectChunk);
    return 1;
}

void QVSelect::Exec(QVExecContext& context) {
    context.SetStatus(kQVExecStatusNormal);
    if (chunks_ == nullptr) {
        QVHost().SelectEmpty(context);
        return;
    }
    // The order of the branches matters from here on. Whole text comes first; what remains is
    // several objects, a range or place in text, and last a single object.
    if (text_ != 0 && preposition_ == kSelectDefault) {
        QVObjectRef object;
        if (!ResolveObject(context, chunks_, kErrorSelectNoObject, object)) return;
        uint32_t kind = KindOf(object.object);
        if (kind != kQVObjectKindField && kind != kQVObjectKindButton) {
            context.Throw(kErrorNotField);
            return;
        }
        QVHost().SelectAllText(context, object.object);
        return;
    }
    // A list without "text" is handled as objects throughout, before the text test below, which
    // looks at the first chunk alone.
    if (text_ == 0 && chunks_->next != nullptr) {
        std::unique_ptr<QVObjectRef[]> objects;
        uint32_t count;
        if (!GatherObjects(context, chunks_, kErrorSelectNoObject, objects, count)) return;
        QVHost().SelectObjects(context, objects.get(), count);
        return;
    }
    // With before or after, even a plain "field 1" is a place in its text, so it takes this route
    // although the chunk itself designates an object.
    if (chunks_->DesignatesText() || preposition_ == kSelectAfter ||
        preposition_ == kSelectBefore) {
        QVEditTextRange range;
        // The delimiter is left out, so a selected line does not extend over its line end.
        if (!ResolveTextRange(context, chunks_, range, false) || range.object == nullptr) {
            context.Throw(kErrorSelectNoObject);
            return;
        }
        uint32_t kind = KindOf(range.object);
        if (kind != kQVObjectKindField && kind != kQVObjectKindButton) {
            context.Throw(kErrorNotField);
            return;
        }
        QVHost().SelectTextChunk(context, preposition_, range);
        return;
    }
    QVObjectRef object;
    if (!ResolveObject(context, chunks_, kErrorSelectNoObject, object)) return;
    // A single object goes through the same host call as a list, as an array of one.
    QVHost().SelectObjects(context, &object, 1);
}

// ---- beep ---------------------------------------------------------------------------------

QVBeep::~QVBeep() {
    delete count_;
}

uint32_t QVBeep::Parse(QVTokenizer& tokenizer) {
    SetPosition(tokenizer);
    // A count that does not parse is left to what follows.
    QVSyntaxParseOptionalExpression(tokenizer, count_);
    return 1;
}

void QVBeep::Exec(QVExecContext& context) {
    context.SetStatus(kQVExecStatusNormal);
    // Stands when no count was written. A count that fails to evaluate ends the statement before
    // any beep.
    uint32_t count = 1;
    if (count_ != nullptr && !context.EvalExprAsUInt(count_, kErrorBeepCount, count)) return;
    QVHost().Beep(context, count);
}

// ---- type ---------------------------------------------------------------------------------

QVType::~QVType() {
    delete text_;
}

uint32_t QVType::Parse(QVTokenizer& tokenizer) {
    SetPosition(tokenizer);
    if (!QVSyntaxParseOperand(tokenizer, false, text_))
        return QVSyntaxFail(tokenizer, kQVParseErrorType);
    // The key names are read only after "with". Their failure returns 0 directly, with no code
    // raised at this point.
    if (QVSyntaxSkipWord(tokenizer, "with") && ParseModifierKeys(tokenizer, modifiers_) != 1)
        return 0;
    return 1;
}

void QVType::Exec(QVExecContext& context) {
    context.SetStatus(kQVExecStatusNormal);
    QVAutoStringRef text;
    if (!context.EvalExprAsStringRef(text_, kErrorTypeText, text.Out())) return;
    QVHost().Type(context, text, modifiers_);
}

// ---- grab -----------------------------------------------------------------------------------

QVGrab::~QVGrab() {
    QVChunkListDelete(chunks_);
}

uint32_t QVGrab::Parse(QVTokenizer& tokenizer) {
    SetPosition(tokenizer);
    if (ParseChunkList(tokenizer, chunks_, false) != 1 || chunks_ == nullptr)
        return QVSyntaxFail(tokenizer, kQVParseErrorGrab);
    return 1;
}

void QVGrab::Exec(QVExecContext& context) {
    context.SetStatus(kQVExecStatusNormal);
    QVObjectRef control;
    // Only the head of the list is resolved; further chunks are parsed but not used. An unresolved
    // chunk and an object of the wrong kind give the same code.
    if (!ResolveObject(context, chunks_, kErrorGrabNotControl, control)) return;
    if (KindOf(control.object) < kQVObjectKindGroup) {
        context.Throw(kErrorGrabNotControl);
        return;
    }
    QVHost().Grab(context, control.object);
}

// ---- undo and redo --------------------------------------------------------------------------

void QVUndo::Exec(QVExecContext& context) {
    context.SetStatus(kQVExecStatusNormal);
    (void)QVHost().Undo(context);
}

// Only reports normal status: the command is accepted in scripts and changes nothing.
void QVRedo::Exec(QVExecContext& context) {
    context.SetStatus(kQVExecStatusNormal);
}

// ---- revert ---------------------------------------------------------------------------------

QVRevert::~QVRevert() {
    delete stack_;
}

uint32_t QVRevert::Parse(QVTokenizer& tokenizer) {
    SetPosition(tokenizer);
    // Looks for a token first, so a bare "revert" is valid while "revert" followed by something
    // that is no chunk is an error, unlike the optional chunks above, which roll back.
    if (QVSyntaxTokenFollows(tokenizer) && !QVSyntaxParseChunk(tokenizer, stack_))
        return QVSyntaxFail(tokenizer, kQVParseErrorRevert);
    return 1;
}

void QVRevert::Exec(QVExecContext& context) {
    context.SetStatus(kQVExecStatusNormal);
    if (stack_ == nullptr) {
        // Null tells the host that the script named no stack.
        QVHost().Revert(context, nullptr);
        return;
    }
    QVObjectRef stack;
    if (!ResolveObject(context, stack_, kErrorRevertNoStack, stack)) return;
    QVHost().Revert(context, stack.object);
}

// ---- define and undefine --------------------------------------------------------------------

QVDefine::~QVDefine() {
    delete object_;
}

uint32_t QVDefine::Parse(QVTokenizer& tokenizer) {
    SetPosition(tokenizer);
    uint32_t token_class;
    const QVKeywordEntry* entry;
    // The word being defined must be a literal or a word unknown to the factor table; a known
    // keyword is refused. It is checked and then dropped, as nothing stores it.
    if (tokenizer.NextToken(token_class) != kQVTokenStatusToken ||
        (token_class != kQVTokenClassLiteral &&
         tokenizer.LookupKeyword(kQVKeywordTableFactor, entry) == kQVTokenStatusToken))
        return QVSyntaxFail(tokenizer, kQVParseErrorDefineWord);
    QVSyntaxSkipWord(tokenizer, "of", "on");
    if (!QVSyntaxParseChunk(tokenizer, object_))
        return QVSyntaxFail(tokenizer, kQVParseErrorDefineObject);
    return 1;
}

// The chunk from Parse is not resolved, so even one naming a missing object raises no error.
void QVDefine::Exec(QVExecContext& context) {
    context.SetStatus(kQVExecStatusNormal);
}

// ---- save -----------------------------------------------------------------------------------

QVSave::~QVSave() {
    delete stack_;
    delete file_;
    delete format_;
}

uint32_t QVSave::Parse(QVTokenizer& tokenizer) {
    SetPosition(tokenizer);
    if (!QVSyntaxParseChunk(tokenizer, stack_)) return QVSyntaxFail(tokenizer, kQVParseErrorSave);
    // The clauses have a fixed order, "as" before "with", because each is tried once.
    if (QVSyntaxSkipWord(tokenizer, "as") && !QVSyntaxParseOperand(tokenizer, false, file_))
        return QVSyntaxFail(tokenizer, kQVParseErrorSaveFile);
    if (QVSyntaxSkipWord(tokenizer, "with")) {
        // "with newest format" sets newest_ alone and "with format" followed by an operand sets
        // format_ alone, so the two are not set together.
        if (QVSyntaxSkipWord(tokenizer, "newest")) {
            if (!QVSyntaxSkipWord(tokenizer, "format"))
                return QVSyntaxFail(tokenizer, kQVParseErrorSaveFormat);
            newest_ = true;
        } else if (!QVSyntaxSkipWord(tokenizer, "format") ||
                   !QVSyntaxParseOperand(tokenizer, false, format_)) {
            return QVSyntaxFail(tokenizer, kQVParseErrorSaveFormat);
        }
    }
    return 1;
}

void QVSave::Exec(QVExecContext& context) {
    context.SetStatus(kQVExecStatusNormal);
    QVObjectRef stack;
    if (!ResolveObject(context, stack_, kErrorSaveNoStack, stack)) return;
    if (KindOf(stack.object) != kQVObjectKindStack) {
        context.Throw(kErrorSaveNotStack);
        return;
    }
    // These hold their strings until Exec returns, on the early returns too. One that is not
    // filled, because its clause was left out, is passed on as it was constructed.
    QVAutoStringRef file, format;
    if (file_ != nullptr && !context.EvalExprAsStringRef(file_, kErrorSaveFile, file.Out())) return;
    if (format_ != nullptr && !context.EvalExprAsStringRef(format_, kErrorSaveFormat, format.Out()))
        return;
    QVHost().Save(context, stack.object, file, format, newest_);
}

// ---- compact --------------------------------------------------------------------------------

QVCompactStatement::~QVCompactStatement() {
    delete object_;
}

uint32_t QVCompactStatement::Parse(QVTokenizer& tokenizer) {
    SetPosition(tokenizer);
    if (!QVSyntaxParseChunk(tokenizer, object_))
        return QVSyntaxFail(tokenizer, kQVParseErrorCompact);
    return 1;
}

void QVCompactStatement::Exec(QVExecContext& context) {
    context.SetStatus(kQVExecStatusNormal);
    QVObjectRef stack;
    if (!ResolveObject(context, object_, kErrorCompactObject, stack)) return;
    // Any object can follow "compact" in the syntax, so a card or button gets this far and is
    // turned away by its kind.
    if (KindOf(stack.object) != kQVObjectKindStack) {
        context.Throw(kErrorCompactNotStack);
        return;
    }
    QVHost().Compact(context, stack.object);
}
