// Chunk expressions: the node's parts, the parser of the chunk grammar, the small queries on
// a parsed chunk, and the chunk lists of statements.
#include <cstdio>
#include <new>

#include "engine/script/chunk.h"
#include "engine/script/container.h"
#include "engine/script/error_list.h"
#include "engine/script/handler.h"
#include "engine/script/keywords.h"
#include "engine/script/object_handle.h"
#include "engine/script/statement.h"
#include "engine/script/tokenizer.h"
#include "foundation/error.h"
#include "foundation/name.h"

namespace {

// Function ids of the factor table that a chunk takes as its source.
enum : uint16_t {
    kClickStackId = 33,
    kMeId = 124,
    kMenuObjectId = 126,
    kMouseStackId = 142,
    kOwnerId = 159,
    kSelectedObjectId = 200,
    kTargetId = 220,
    kFirstTemplateId = 222,
    kLastTemplateId = 233,
    kTopStackId = 242,
};

// The source kind of a template word is its function id minus this.
constexpr uint16_t kTemplateIdOffset = 215;

// Ids of the factor table the parser tests.
enum : uint16_t {
    kToId = 11,
    kAndId = 25,
    kMarkedId = 47,
};

// Ids accepted here have two uses in the parser: Function makes them the chunk's own source when
// text parts came before or the chunk is a destination, and otherwise parses them as an ordinary
// expression. IsObjectFunction and the switch in IsLineChunk pick subsets of this list, so an id
// added there must be added here too.
bool IsTextFunction(uint16_t id) {
    switch (id) {
        case 27:
        case 28:
        case 29:
        case 31:
        case 34:
        case 57:
        case 58:
        case 61:
        case 73:
        case 79:
        case 80:
        case 81:
        case 83:
        case 134:
        case 135:
        case 138:
        case 140:
        case 143:
        case 194:
        case 195:
        case 196:
        case 197:
        case 199:
            return true;
        default:
            return false;
    }
}

// The source kind a function word gives a chunk, 0 for none (the owner has its own form).
uint32_t SourceOfFunction(uint16_t id) {
    switch (id) {
        case kClickStackId:
            return kQVChunkSourceClickStack;
        case kMeId:
            return kQVChunkSourceMe;
        case kMenuObjectId:
            return kQVChunkSourceMenuObject;
        case kMouseStackId:
            return kQVChunkSourceMouseStack;
        case kSelectedObjectId:
            return kQVChunkSourceSelectedObject;
        case kTargetId:
            return kQVChunkSourceTarget;
        case kTopStackId:
            return kQVChunkSourceTopStack;
        default:
            // The template words form one unbroken id range, so subtraction gives their kind: 222
            // becomes 7 and 233 becomes 18. The ids and the source kinds must therefore keep the
            // same order and spacing.
            if (id >= kFirstTemplateId && id <= kLastTemplateId) return id - kTemplateIdOffset;
            return 0;
    }
}

// Frees a whole chain, and a null list is fine. The next pointer is read before the delete because
// a part's destructor frees its expressions and cache but does not follow next.
void DeletePartList(QVChunkPart* part) {
    while (part != nullptr) {
        QVChunkPart* next = part->next;
        delete part;
        part = next;
    }
}

}  // namespace

// ---- Records --------------------------------------------------------------------------------

QVChunkPartCache::~QVChunkPartCache() {
    if (text != nullptr) QVValueRelease(text);
    if (delimiter != nullptr) QVValueRelease(delimiter);
    QVMemoryDeallocate(marks);
}

// Strings are matched by reference, not by content, so an equal text held in another string counts
// as a miss. That comparison is sound because Reset retains both strings: neither can be freed,
// and its address reused, while the cache still names it.
bool QVChunkPartCache::Holds(QVStringRef a_text, QVStringRef a_delimiter, uint32_t an_option,
                             QVRange a_range) const {
    return text == a_text && delimiter == a_delimiter && option == an_option &&
           range.offset == a_range.offset && range.length == a_range.length;
}

// Points the cache at a new text, delimiter and range and starts the walk over: index 0, at the
// offset where the range begins, with nothing found yet. A string that is already held is left
// alone, so its reference count does not move.
void QVChunkPartCache::Reset(QVStringRef new_text, QVStringRef new_delimiter, uint32_t new_option,
                             QVRange new_range) {
    if (new_text != text) {
        QVValueRetain(new_text);
        if (text != nullptr) QVValueRelease(text);
        text = new_text;
    }
    if (new_delimiter != delimiter) {
        QVValueRetain(new_delimiter);
        if (delimiter != nullptr) QVValueRelease(delimiter);
        delimiter = new_delimiter;
    }
    option = new_option;
    range = new_range;
    index = 0;
    offset = new_range.offset;
    found = false;
    next_known = false;
    byte_delimited = false;
    if (QVStringIsNative(new_text) && QVStringIsNative(new_delimiter) &&
        QVStringGetLength(new_delimiter) == 1) {
        const char16_t byte = QVStringGetCharAtIndex(new_delimiter, 0);
        // Setting bit 0x20 folds both letter cases into one test: 'A' (0x41) becomes 0x61 and is
        // refused like 'a', while ',' (0x2C) stays 0x2C and passes. The flag thus needs native
        // strings and a single ASCII delimiter that is not a letter.
        const char16_t folded = byte | 0x20;
        byte_delimited = byte < 0x80 && !(folded >= u'a' && folded <= u'z');
    }
    // Only the count is cleared. The block and mark_capacity stay, so the next text fills the same
    // memory without allocating again.
    mark_count = 0;
    marks_complete = false;
}

void QVChunkPartCache::AddMark(uint32_t mark) {
    if (mark_count == mark_capacity) {
        // The marks only save walking: running out of memory leaves them as they are.
        bool grown = false;
        QVErrorWithoutNewError([&] {
            // Growth works on a local pointer, and marks changes only on success, so a failed
            // resize leaves the old block in use. The requested sizes run 64, 128, 256 and so on.
            void* block = marks;
            uint32_t capacity = mark_capacity == 0 ? 64 : mark_capacity * 2;
            grown = QVMemoryResizeArray(capacity, sizeof(uint32_t), block, mark_capacity);
            if (grown) marks = static_cast<uint32_t*>(block);
            return grown;
        });
        if (!grown) return;
    }
    marks[mark_count++] = mark;
}

// A part owns its two expressions and its cache, but not the part after it. PutTextPart relies on
// this when it deletes one part out of the middle of a list; whole lists go through
// DeletePartList.
QVChunkPart::~QVChunkPart() {
    delete start;
    delete end;
    delete cache;
}

QVUrlChunk::~QVUrlChunk() {
    if (url != nullptr) QVValueRelease(url);
}

bool QVChunkTextParts::Any() const {
    for (const QVChunkPart* part : parts)
        if (part != nullptr) return true;
    return false;
}

uint32_t QVChunkTextParts::InnermostKind() const {
    // Items are reported before true words, words and tokens.
    static const uint32_t kOrder[] = {
        kQVChunkKindByte,     kQVChunkKindCodeunit,  kQVChunkKindCodepoint, kQVChunkKindChar,
        kQVChunkKindItem,     kQVChunkKindTrueword,  kQVChunkKindWord,      kQVChunkKindToken,
        kQVChunkKindSentence, kQVChunkKindParagraph, kQVChunkKindLine,
    };
    for (uint32_t kind : kOrder)
        if (parts[kind - kQVChunkFirstTextKind] != nullptr) return kind;
    return 0;
}

// ---- The node -------------------------------------------------------------------------------

QVChunk::QVChunk(bool destination)
    : source_kind_(destination ? kQVChunkSourceDestination : kQVChunkSourceParts) {}

// The chunk owns its part lists, text parts, source and variable, while me_ is a counted handle
// and is released rather than deleted. The next chunk of a statement's list is not freed here;
// QVChunkListDelete walks that chain.
QVChunk::~QVChunk() {
    if (me_ != nullptr) me_->Release();
    if (lists_ != nullptr) {
        DeletePartList(lists_->url);
        DeletePartList(lists_->stacks);
        DeletePartList(lists_->background);
        DeletePartList(lists_->card);
        DeletePartList(lists_->groups);
        DeletePartList(lists_->objects);
        DeletePartList(lists_->elements);
        delete lists_;
    }
    DeletePartList(texts_);
    delete source_;
    delete variable_;
}

const QVChunk::PartLists QVChunk::kNoPartLists;

// The lists are made on first need and kept, so later calls return the same block. Null means that
// memory ran out, and ChunkWord checks for it before it files a part.
QVChunk::PartLists* QVChunk::MakeLists() {
    if (lists_ == nullptr) lists_ = new (std::nothrow) PartLists;
    return lists_;
}

// Takes ownership of the part and keeps texts_ sorted by rising kind with at most one part per
// kind. The kind must be a text kind, since the index is taken relative to the first one. With
// indexes 0 and 3 present, adding index 1 links it between them and turns the mask from binary
// 1001 into 1011.
void QVChunk::PutTextPart(QVChunkPart* part) {
    uint32_t index = part->kind - kQVChunkFirstTextKind;
    QVChunkPart** link = &texts_;
    while (*link != nullptr && uint32_t((*link)->kind - kQVChunkFirstTextKind) < index)
        link = &(*link)->next;
    // The walk stopped at the first part whose kind is not lower, so a part of the same kind can
    // only be here. It is unlinked and freed before the new one takes its place.
    if (*link != nullptr && (*link)->kind == part->kind) {
        QVChunkPart* old = *link;
        *link = old->next;
        delete old;
    }
    part->next = *link;
    *link = part;
    text_mask_ |= 1u << index;
}

// Spreads the sorted list into slots indexed by kind, so callers can ask for one kind directly.
// The pointers are borrowed: the chunk still owns the parts, and they go stale once a part is
// replaced or adopted.
QVChunkTextParts QVChunk::GetTextParts() const {
    QVChunkTextParts parts;
    for (const QVChunkPart* part = texts_; part != nullptr; part = part->next)
        parts.parts[part->kind - kQVChunkFirstTextKind] = part;
    return parts;
}

namespace {

// These ids all pass IsTextFunction as well and so can be stored as a text function source, but
// DesignatesText answers false for them unless the chunk also has text parts.
bool IsObjectFunction(uint32_t id) {
    switch (id) {
        case 29:
        case 57:
        case 58:
        case 73:
        case 80:
        case 138:
        case 195:
        case 196:
            return true;
        default:
            return false;
    }
}

}  // namespace

bool QVChunk::DesignatesText() const {
    if (texts_ != nullptr) return true;
    return source_kind_ == kQVChunkSourceTextFunction && !IsObjectFunction(function_id_);
}

bool QVChunk::IsLineChunk() const {
    if (source_kind_ == kQVChunkSourceTextFunction) {
        switch (function_id_) {
            case 31:
            case 81:
            case 140:
            case 197:
                return true;
            default:
                break;
        }
    }
    return texts_ != nullptr && texts_->kind == kQVChunkKindLine && texts_->next == nullptr;
}

bool QVChunk::IsWholeVariable() const {
    return variable_ != nullptr && GetTextParts().InnermostKind() == 0 && source_ == nullptr;
}

// Parts that came in through AdoptTextParts do not count: once that flag is set the answer is
// false, even for a chunk with a variable and text parts.
bool QVChunk::IsVariableTextChunk() const {
    return variable_ != nullptr && HasAnyTextPart() && (flags_ & kQVChunkFlagTextPartsAdopted) == 0;
}

uint32_t QVChunk::GetInnermostTextKind() const {
    return GetTextParts().InnermostKind();
}

// Moves the text parts of the other chunk into this one. Each part is unhooked first, because
// PutTextPart overwrites its next pointer. A part here of the same kind is freed and replaced, and
// the other chunk ends with no text parts and an empty mask. The flag is set even when there was
// nothing to move.
bool QVChunk::AdoptTextParts(QVChunk& other) {
    while (other.texts_ != nullptr) {
        QVChunkPart* part = other.texts_;
        other.texts_ = part->next;
        PutTextPart(part);
    }
    other.text_mask_ = 0;
    flags_ |= kQVChunkFlagTextPartsAdopted;
    return true;
}

// Follows nested sources inwards until one has a variable, and gives null when none does. The
// reference stays the property of the chunk that holds it.
QVVariableReference* QVChunk::GetRootVariable() {
    if (variable_ != nullptr) return variable_;
    if (source_ != nullptr) return source_->GetRootVariable();
    return nullptr;
}

// ---- Parsing --------------------------------------------------------------------------------

class QVChunkParser {
public:
    QVChunkParser(QVChunk& chunk, QVTokenizer& tokenizer) : chunk_(chunk), tokenizer_(tokenizer) {}

    uint32_t Run();

private:
    // What a handler tells Run: kNext reads another token, kFinish ends the parse with 1, and
    // kFail ends it with 0.
    enum Step { kNext, kFinish, kFail };

    // Code 0 fails without adding an entry to the error list; it is used when memory runs out and
    // when the keys of a variable do not parse.
    Step Fail(uint32_t code) {
        if (code != 0) gQVParseErrors->AddAtToken(code, tokenizer_);
        return kFail;
    }
    // Leaves the current token unread.
    Step StepBack() {
        tokenizer_.Assign(before_token_);
        return kFinish;
    }
    // Back before the current token, and before "the" when it came just before.
    void StepBackOverThe() { tokenizer_.Assign(the_seen_ ? before_the_ : before_token_); }
    Step ParseSource(bool single_factor, uint32_t source_kind);
    // Whether the next word begins the parts of a chunk, so a "the" before it is only a word.
    bool PartFollows();
    // Reads the next token and keeps it read when it is a factor keyword that accept takes
    // (a word, with words_only); otherwise leaves it unread. The entry kept, or null.
    template <typename Accept>
    const QVKeywordEntry* TakeFactorKeyword(Accept accept, bool words_only = false) {
        QVTokenizer after;
        after.Assign(tokenizer_);
        uint32_t token_class;
        const QVKeywordEntry* entry;
        // The order of these tests matters: entry has no value until the lookup finds a keyword,
        // so accept must come last.
        if (tokenizer_.NextToken(token_class) == kQVTokenStatusToken &&
            (!words_only || token_class == kQVTokenClassWord) &&
            tokenizer_.LookupKeyword(kQVKeywordTableFactor, entry) == kQVTokenStatusToken &&
            accept(*entry))
            return entry;
        tokenizer_.Assign(after);
        return nullptr;
    }

    Step NotWord();
    Step Word(const QVKeywordEntry* entry);
    Step ChunkWord(uint16_t kind);
    Step Function(uint16_t id);
    Step To();
    bool IsDestination() const { return chunk_.source_kind_ == kQVChunkSourceDestination; }
    bool FilePart(QVChunkPart* part);
    // After a source that ends the chunk: "(" must be closed by ")".
    Step SkipEmptyParentheses();

    // The parser fills this chunk in place, so a failed parse leaves it partly built. Whoever made
    // the chunk must still delete it.
    QVChunk& chunk_;
    QVTokenizer& tokenizer_;
    QVTokenizer before_token_;
    QVTokenizer before_the_;
    bool the_seen_ = false;
    // True while the grammar still needs something: at the start, after a text part and after
    // "of". An object part clears it. Handlers use it to decide whether a strange word starts a
    // source or belongs to whatever follows the chunk.
    bool open_ = true;
    // The kind of the last part filed, 0 before the first. ChunkWord compares against it to keep
    // the parts going from the inside out.
    uint32_t previous_kind_ = 0;
    // An ordinal word waiting for the chunk word it applies to; 0 when none is waiting.
    uint32_t pending_ordinal_ = 0;
    // Borrowed from the chunk, for To to extend. It stays valid because the order check in
    // ChunkWord refuses a second text part of the same kind, so PutTextPart has no reason to free
    // it during one parse.
    QVChunkPart* last_part_ = nullptr;
};

uint32_t QVChunk::Parse(QVTokenizer& tokenizer, bool) {
    QVChunkParser parser(*this, tokenizer);
    return parser.Run();
}

// Reads one token per turn and hands it to NotWord or Word until one of them finishes or fails.
// The position before each token is saved first, since StepBack and StepBackOverThe can only
// return to what was saved here.
uint32_t QVChunkParser::Run() {
    bool first = true;
    for (;;) {
        before_token_.Assign(tokenizer_);
        uint32_t token_class;
        uint32_t status = tokenizer_.NextToken(token_class);
        if (first) {
            first = false;
            // Done after the first token is read, so the chunk takes its position from that token,
            // whatever the handlers read later.
            chunk_.SetPosition(tokenizer_);
        }
        Step step;
        if (status == kQVTokenStatusError) {
            return 0;
        } else if (status != kQVTokenStatusToken) {
            // Running out of tokens is fine only when nothing is owed: "field 1" ends well, while
            // "field 1 of" has set open_ again and is an error.
            if (open_) {
                Fail(kQVParseErrorChunkUnexpected);
                return 0;
            }
            StepBack();
            return 1;
        } else if (token_class != kQVTokenClassWord) {
            step = NotWord();
        } else {
            const QVKeywordEntry* entry = nullptr;
            if (tokenizer_.LookupKeyword(kQVKeywordTableFactor, entry) != kQVTokenStatusToken)
                entry = nullptr;
            step = Word(entry);
        }
        if (step == kFail) return 0;
        if (step == kFinish) return 1;
    }
}

// Parses an expression from the current position and makes it the chunk's source, freeing an
// earlier one. A source is the outermost thing a chunk can name, so success ends the parse. The
// kind is stored only after the expression parsed.
QVChunkParser::Step QVChunkParser::ParseSource(bool single_factor, uint32_t source_kind) {
    QVExpression* source = nullptr;
    if (tokenizer_.ParseExpression(single_factor, false, source) != 1) {
        delete source;
        return Fail(kQVParseErrorChunkBadExpression);
    }
    delete chunk_.source_;
    chunk_.source_ = source;
    chunk_.source_kind_ = source_kind;
    return kFinish;
}

// A look ahead only: the tokenizer is put back on both outcomes. Quoted text cannot match, because
// only tokens of the word class are taken.
bool QVChunkParser::PartFollows() {
    QVTokenizer after;
    after.Assign(tokenizer_);
    bool follows =
        TakeFactorKeyword(
            [](const QVKeywordEntry& entry) {
                if (entry.keyword_class == kQVKeywordClassChunk)
                    // "the url" is the url property.
                    return entry.id != kQVChunkKindUrl && entry.id != kQVChunkKindUrlHeader;
                if (entry.keyword_class == kQVKeywordClassFunction)
                    return entry.id == kOwnerId || IsTextFunction(entry.id) ||
                           SourceOfFunction(entry.id) != 0;
                return false;
            },
            true) != nullptr;
    tokenizer_.Assign(after);
    return follows;
}

// Handles literals, parentheses and other tokens that are not words. In "char 1 of "abc"" the
// chunk is still open, so the tokenizer returns to before the literal and the expression parser
// reads it as the source. A destination starts with another source kind and is refused.
QVChunkParser::Step QVChunkParser::NotWord() {
    if (!open_) return StepBack();
    if (chunk_.Lists().objects != nullptr) return Fail(kQVParseErrorChunkUnexpected);
    if (chunk_.source_kind_ != kQVChunkSourceParts) return Fail(kQVParseErrorChunkSourceSet);
    tokenizer_.Assign(before_token_);
    return ParseSource(true, kQVChunkSourceExpression);
}

QVChunkParser::Step QVChunkParser::Word(const QVKeywordEntry* entry) {
    // An unknown word or a property name. It is a variable for a destination and the start of an
    // expression otherwise; once the chunk is closed it belongs to the caller and is left unread.
    if (entry == nullptr || entry->keyword_class == kQVKeywordClassProperty) {
        if (!open_) return StepBack();
        if (IsDestination()) {
            if (chunk_.HasObjectPart()) return Fail(kQVParseErrorChunkNoVariable);
            QVVariableReference* reference = nullptr;
            if (!the_seen_) {
                QVNameRef name = tokenizer_.GetTokenName();
                uint32_t found = tokenizer_.FindVariableReference(name, reference);
                // A name that is not yet a variable may be created, but only when explicit
                // variables are off and the name is no constant. The constant is looked up just
                // for that answer and then freed. After "the" no variable is tried at all, so the
                // parse fails below.
                if (found != kQVTokenStatusToken) {
                    reference = nullptr;
                    QVExpression* constant = nullptr;
                    bool is_constant = tokenizer_.LookupConstant(constant) == kQVTokenStatusToken;
                    delete constant;
                    if (!gQVExplicitVariables && !is_constant &&
                        tokenizer_.FindOrCreateVariable(name, kQVEmptyName, reference) !=
                            kQVTokenStatusToken)
                        reference = nullptr;
                }
            }
            if (reference == nullptr) return Fail(kQVParseErrorChunkNoVariable);
            // The reference still belongs to this function here, so it is freed on failure; the
            // chunk takes it over only once its keys have been read.
            if (reference->ParseKeys(tokenizer_) != 1) {
                delete reference;
                return Fail(0);
            }
            delete chunk_.variable_;
            chunk_.variable_ = reference;
            chunk_.source_kind_ = kQVChunkSourceVariable;
            return kFinish;
        }
        // In "char 1 of the name" the word "the" was only noted, because a text part came before
        // it. Going back over it lets the expression parser see "the name" as a whole.
        StepBackOverThe();
        return ParseSource(true, kQVChunkSourceExpression);
    }

    switch (entry->keyword_class) {
        case kQVKeywordClassThe:
            // With nothing parsed yet and no part after it, "the" opens an ordinary expression. It
            // is read again from "the" itself, and the source kind stays kQVChunkSourceParts
            // although a source is now set.
            if (!IsDestination() && !chunk_.HasAnyTextPart() && !chunk_.HasObjectPart() &&
                chunk_.Lists().url == nullptr && chunk_.Lists().elements == nullptr &&
                !PartFollows()) {
                tokenizer_.Assign(before_token_);
                return ParseSource(true, kQVChunkSourceParts);
            }
            the_seen_ = true;
            before_the_.Assign(before_token_);
            return kNext;
        case kQVKeywordClassChunk:
            return ChunkWord(entry->id);
        case kQVKeywordClassFunction:
            return Function(entry->id);
        case kQVKeywordClassPreposition:
            if (open_) return Fail(kQVParseErrorChunkPreposition);
            return StepBack();
        case kQVKeywordClassOf:
            open_ = true;
            return kNext;
        case kQVKeywordClassIn:
            // "in" joins only while something is still owed, as in "char 1 in x". After an object
            // part the chunk is closed and "in" is left for the caller, whereas "of" opens it
            // again.
            if (!open_) return StepBack();
            return kNext;
        case kQVKeywordClassTo:
            return To();
        case kQVKeywordClassPluralChunk:
            if (entry->id != kMarkedId) return Fail(kQVParseErrorChunkUnexpected);
            chunk_.flags_ |= kQVChunkFlagMarked;
            return kNext;
        default:
            // Any other keyword class starts a full expression when the chunk is open, has no
            // object part and has no source yet. Unlike the other sources read from here, it is
            // not limited to a single factor.
            if (!open_) return StepBack();
            if (!chunk_.HasObjectPart()) {
                if (chunk_.source_kind_ != kQVChunkSourceParts)
                    return Fail(kQVParseErrorChunkSourceSet);
                StepBackOverThe();
                return ParseSource(false, kQVChunkSourceExpression);
            }
            return Fail(kQVParseErrorChunkUnexpected);
    }
}

// Turns the last text part into a range: "char 2 to 5" was filed with start 2 and now gets end 5
// and the range form. A second "to" finds that form and fails, as does one after an ordinal, which
// has no start. Without a text part the "to" is left for the caller.
QVChunkParser::Step QVChunkParser::To() {
    if (last_part_ == nullptr || !QVChunkKindIsText(last_part_->kind)) return StepBack();
    // Only the part just made takes a "to".
    if (last_part_->form != kQVChunkFormByExpression || last_part_->end != nullptr)
        return Fail(kQVParseErrorChunkToAfterOrdinal);
    QVExpression* end = nullptr;
    if (tokenizer_.ParseExpression(false, false, end) != 1) {
        delete end;
        return Fail(kQVParseErrorChunkBadEnd);
    }
    last_part_->end = end;
    last_part_->form = kQVChunkFormRange;
    return kNext;
}

// Takes ownership of the part in both outcomes: it is linked into the chunk, or deleted with a
// false result, after which the caller must not touch it. Kinds with a single slot free the old
// part, while stacks, groups, controls and elements are put in front, so "group 1 of group 2" is
// held as 2, then 1.
bool QVChunkParser::FilePart(QVChunkPart* part) {
    uint32_t kind = part->kind;
    // The caller made the lists.
    QVChunk::PartLists* lists = chunk_.lists_;
    switch (kind) {
        case kQVChunkKindUrl:
        case kQVChunkKindUrlHeader:
            DeletePartList(lists->url);
            lists->url = part;
            return true;
        case kQVChunkKindStack:
            // Parts come from the inside out; the lists hold the outermost first.
            part->next = lists->stacks;
            lists->stacks = part;
            return true;
        case kQVChunkKindBackground:
            DeletePartList(lists->background);
            lists->background = part;
            return true;
        case kQVChunkKindCard:
            DeletePartList(lists->card);
            lists->card = part;
            return true;
        case kQVChunkKindGroup:
            part->next = lists->groups;
            lists->groups = part;
            return true;
        case kQVChunkKindControl:
            part->next = lists->objects;
            lists->objects = part;
            return true;
        case kQVChunkKindElement:
            part->next = lists->elements;
            lists->elements = part;
            return true;
        default:
            break;
    }
    if (kind == kQVChunkKindAudioClip || kind == kQVChunkKindVideoClip ||
        (kind >= kQVChunkKindButton && kind <= kQVChunkKindField)) {
        // An outer object that is no control replaces whatever the list held.
        DeletePartList(lists->objects);
        lists->objects = part;
        return true;
    }
    if (QVChunkKindIsText(kind)) {
        chunk_.PutTextPart(part);
        return true;
    }
    std::fprintf(stderr, "QVChunk: ERROR bad chunk type %d\n", int(kind));
    delete part;
    return false;
}

// One id space serves both ordinals and part kinds, so the ranges are sorted out first. Ids 8 to
// 25 are ordinals that wait for the next chunk word, and what gets past these tests becomes a
// part.
QVChunkParser::Step QVChunkParser::ChunkWord(uint16_t id) {
    uint32_t kind = id;
    if (kind == kQVChunkFormThis) {
        // "this me": the object whose script is being parsed, even inside a behaviour.
        if (TakeFactorKeyword([](const QVKeywordEntry& entry) {
                return entry.keyword_class == kQVKeywordClassFunction && entry.id == kMeId;
            })) {
            chunk_.source_kind_ = kQVChunkSourceThisMe;
            QVObjectHandle::AssignFromObject(chunk_.me_, tokenizer_.GetObject());
            return kFinish;
        }
    }
    if (kind <= 7 || kind == kQVChunkFormById || kind == kQVChunkFormByExpression)
        return Fail(kQVParseErrorChunkBadOrdinal);
    if (kind >= 8 && kind <= 25) {
        pending_ordinal_ = kind;
        return kNext;
    }
    auto part = new (std::nothrow) QVChunkPart;
    // Text parts need no lists: most chunks have only those.
    if (part == nullptr || (!QVChunkKindIsText(kind) && chunk_.MakeLists() == nullptr)) {
        delete part;
        return Fail(0);
    }
    part->kind = kind;
    if (kind == kQVChunkKindBackground || kind == kQVChunkKindCard) {
        // "card button", "background field": a control of that layer.
        if (const QVKeywordEntry* entry = TakeFactorKeyword([](const QVKeywordEntry& entry) {
                return entry.keyword_class == kQVKeywordClassChunk &&
                       entry.id >= kQVChunkKindControl && entry.id <= kQVChunkKindField;
            })) {
            // For "card button 3" the part gets the button kind with card as its outer kind. It is
            // filed among the objects, not as a card, and the order check below also sees a
            // button.
            part->outer_kind = kind;
            part->kind = entry->id;
        }
    }
    uint32_t final_kind = part->kind;
    // Parts go from the inside out, each at most once, except nested stacks, groups,
    // controls and elements.
    bool repeatable = final_kind == kQVChunkKindStack || final_kind == kQVChunkKindGroup ||
                      final_kind == kQVChunkKindControl || final_kind == kQVChunkKindElement;
    if (previous_kind_ != 0 &&
        (previous_kind_ < final_kind || (previous_kind_ == final_kind && !repeatable))) {
        delete part;
        return Fail(kQVParseErrorChunkOrder);
    }
    if (pending_ordinal_ != 0) {
        part->form = pending_ordinal_;
        pending_ordinal_ = 0;
    } else {
        // A property word right after the kind, as in "field id 5", selects the form by id. Only
        // its class is tested, not which property it is. An ordinal skips this branch and leaves
        // the part without a start expression.
        part->form = TakeFactorKeyword([](const QVKeywordEntry& entry) {
            return entry.keyword_class == kQVKeywordClassProperty;
        })
                         ? kQVChunkFormById
                         : kQVChunkFormByExpression;
        QVExpression* start = nullptr;
        // Object parts take a single factor, so what follows it is left to the parser or the
        // caller. Text parts take a longer expression as their start.
        bool single = final_kind <= kQVChunkKindField;
        if (tokenizer_.ParseExpression(single, false, start) != 1) {
            delete start;
            delete part;
            return Fail(kQVParseErrorChunkBadStart);
        }
        part->start = start;
    }
    if (!FilePart(part)) {
        // The word is skipped: the parser goes on as if it had not been there.
        return kNext;
    }
    last_part_ = part;
    previous_kind_ = final_kind;
    // An object part can stand alone and closes the chunk. A text part leaves it open, because it
    // needs something to be a part of.
    if (final_kind <= kQVChunkKindField) open_ = false;
    // The "the" before this part has been used up; left set, it would make a later StepBackOverThe
    // return to a position before the part.
    the_seen_ = false;
    return kNext;
}

// Without "(" the token is left unread and the source stands as it is. Once "(" has been read the
// only way on is ")", so an argument makes the chunk fail.
QVChunkParser::Step QVChunkParser::SkipEmptyParentheses() {
    QVTokenizer after;
    after.Assign(tokenizer_);
    uint32_t token_class;
    if (tokenizer_.NextToken(token_class) != kQVTokenStatusToken ||
        token_class != kQVTokenClassOpenParenthesis) {
        tokenizer_.Assign(after);
        return kFinish;
    }
    if (tokenizer_.NextToken(token_class) != kQVTokenStatusToken ||
        token_class != kQVTokenClassCloseParenthesis)
        return Fail(kQVParseErrorChunkBadExpression);
    return kFinish;
}

QVChunkParser::Step QVChunkParser::Function(uint16_t id) {
    // Stored even when the word turns out to start an expression. DesignatesText and IsLineChunk
    // therefore look at it only when the source kind is kQVChunkSourceTextFunction.
    chunk_.function_id_ = id;
    if (IsTextFunction(id)) {
        if (IsDestination() || chunk_.HasAnyTextPart()) {
            chunk_.source_kind_ = kQVChunkSourceTextFunction;
            return SkipEmptyParentheses();
        }
        StepBackOverThe();
        return ParseSource(true, kQVChunkSourceExpression);
    }
    uint32_t source = SourceOfFunction(id);
    if (id == kOwnerId) {
        bool of = TakeFactorKeyword([](const QVKeywordEntry& entry) {
                      return entry.keyword_class == kQVKeywordClassOf;
                  }) != nullptr;
        // "owner" needs an "of" after it or a "the" before it. The chunk after that is parsed by a
        // parser of its own, which reads all that remains, so this chunk ends as soon as the inner
        // one does.
        if (!of && !the_seen_) return Fail(kQVParseErrorChunkOwnerWithoutOf);
        auto inner = new (std::nothrow) QVChunk(false);
        if (inner == nullptr) return Fail(0);
        if (inner->Parse(tokenizer_, false) != 1) {
            delete inner;
            return Fail(kQVParseErrorChunkBadOwner);
        }
        delete chunk_.source_;
        chunk_.source_ = inner;
        chunk_.source_kind_ = kQVChunkSourceOwner;
        return kFinish;
    }
    if (source != 0) {
        chunk_.source_kind_ = source;
        // Binds the object being parsed now, so the chunk does not have to find out later whose
        // script it came from.
        if (source == kQVChunkSourceMe)
            QVObjectHandle::AssignFromObject(chunk_.me_, tokenizer_.GetObject());
        return SkipEmptyParentheses();
    }
    if (!open_) return StepBack();
    if (IsDestination()) {
        tokenizer_.Assign(before_token_);
        // No error is added here, but the tokenizer is back at the function word, so the entry
        // ParseChunkList adds for the failed chunk is placed from there.
        return kFail;
    }
    StepBackOverThe();
    return ParseSource(true, kQVChunkSourceExpression);
}

// ---- Chunk lists ----------------------------------------------------------------------------

namespace {

// Whether the next token is "else"; nothing is read either way.
bool NextIsElse(QVTokenizer& tokenizer) {
    QVTokenizer before;
    before.Assign(tokenizer);
    uint32_t token_class;
    bool is_else = false;
    if (tokenizer.NextToken(token_class) == kQVTokenStatusToken) {
        const QVKeywordEntry* entry;
        is_else = tokenizer.LookupKeyword(kQVKeywordTableCommand, entry) == kQVTokenStatusToken &&
                  entry->keyword_class == kQVKeywordClassElse;
    }
    tokenizer.Assign(before);
    return is_else;
}

}  // namespace

// Appends to the list at r_first, keeping the chunks already in it. On failure the chunks parsed
// so far stay linked, so the caller must free the list on both results. With no tokens at all it
// returns 1 and adds nothing.
uint32_t QVStatement::ParseChunkList(QVTokenizer& tokenizer, QVChunk*& r_first, bool destination) {
    QVChunk** tail = &r_first;
    while (*tail != nullptr)
        tail = &(*tail)->next;
    bool after_and = false;
    for (;;) {
        if (NextIsElse(tokenizer)) return 1;
        QVTokenizer before;
        before.Assign(tokenizer);
        uint32_t token_class;
        uint32_t status = tokenizer.NextToken(token_class);
        if (status == kQVTokenStatusError) return 0;
        if (status != kQVTokenStatusToken) {
            // An empty rest is allowed before the first chunk, but an "and" promises another one.
            if (after_and) {
                gQVParseErrors->AddAtToken(kQVParseErrorChunkListBadChunk, tokenizer);
                return 0;
            }
            tokenizer.Assign(before);
            return 1;
        }
        tokenizer.Assign(before);
        auto chunk = new (std::nothrow) QVChunk(destination);
        if (chunk == nullptr) return 0;
        if (chunk->Parse(tokenizer, false) != 1) {
            // The failed chunk is not linked yet, so it is freed here and the list keeps only
            // complete chunks.
            delete chunk;
            gQVParseErrors->AddAtToken(kQVParseErrorChunkListBadChunk, tokenizer);
            return 0;
        }
        *tail = chunk;
        tail = &chunk->next;
        if (NextIsElse(tokenizer)) return 1;
        before.Assign(tokenizer);
        status = tokenizer.NextToken(token_class);
        if (status == kQVTokenStatusError) return 0;
        if (status != kQVTokenStatusToken) {
            tokenizer.Assign(before);
            return 1;
        }
        const QVKeywordEntry* entry;
        bool keyword = tokenizer.LookupKeyword(kQVKeywordTableFactor, entry) == kQVTokenStatusToken;
        // "to" ends the list and is put back, so the statement can read it itself.
        if (keyword && entry->keyword_class == kQVKeywordClassTo && entry->id == kToId) {
            tokenizer.Assign(before);
            return 1;
        }
        if (keyword && entry->keyword_class == kQVKeywordClassBinaryOperator &&
            entry->id == kAndId) {
            after_and = true;
            continue;
        }
        gQVParseErrors->AddAtToken(kQVParseErrorChunkListBadSeparator, tokenizer);
        return 0;
    }
}

extern "C" {

// The results rise from larger units to smaller ones, with true words (4) before words (5). A kind
// that is no text kind gives 0, the same as a line, so callers must check the kind beforehand if
// they need to tell them apart.
uint32_t QVChunkTypeToTextChunkType(uint32_t kind) {
    switch (kind) {
        case kQVChunkKindLine:
            return 0;
        case kQVChunkKindParagraph:
            return 1;
        case kQVChunkKindSentence:
            return 2;
        case kQVChunkKindItem:
            return 3;
        case kQVChunkKindWord:
            return 5;
        case kQVChunkKindTrueword:
            return 4;
        case kQVChunkKindToken:
            return 6;
        case kQVChunkKindChar:
            return 7;
        case kQVChunkKindCodepoint:
            return 8;
        case kQVChunkKindCodeunit:
            return 9;
        case kQVChunkKindByte:
            return 10;
        default:
            return 0;
    }
}

// Folds forms into classes with the same borders as ChunkWord uses: 1 to 7 become 8, and the
// ordinals 8 to 25 become 26, so 3 gives 8 and 12 gives 26. The forms by id and by expression
// stand for themselves.
uint32_t QVChunkFormClass(uint32_t form) {
    if (form == 0) return 0;
    if (form <= 7) return 8;
    if (form <= 25) return 26;
    if (form == kQVChunkFormById || form == kQVChunkFormByExpression) return form;
    return 73;
}

// Frees a list as built by ParseChunkList; null is an empty list. The next pointer is saved first,
// because deleting a chunk does not free its successors and makes the pointer unreadable.
void QVChunkListDelete(QVChunk* first) {
    while (first != nullptr) {
        QVChunk* next = first->next;
        delete first;
        first = next;
    }
}

}  // extern "C"
