// Chunk expressions: the node that names an object, a text part of a container or a run of
// text chosen by a built-in function (*word 2 of line 4 of tVar*, *button 3 of card Main*,
// *char 1 to 3 of "abc"*). Parsing builds an ordered set of parts; running resolves the object
// parts, marks the text parts inside the text of a variable, an expression or an object, and
// evaluates, puts into, deletes from and counts what the chunk names.
#pragma once

#include <cstdint>

#include "engine/script/expression.h"
#include "foundation/value.h"

class QVObject;
class QVObjectHandle;
class QVTokenizer;
class QVExecContext;
class QVVariableReference;
class QVVariable;
struct QVExecValue;

// Chunk kinds: the ids of the chunk words (keyword class 13) and of their plurals (class 28).
enum QVChunkKind : uint32_t {
    kQVChunkKindNone = 0,
    kQVChunkKindUrl = 30,
    kQVChunkKindUrlHeader = 31,
    kQVChunkKindAlias = 32,
    kQVChunkKindDocument = 33,
    kQVChunkKindStack = 41,
    kQVChunkKindAudioClip = 43,
    kQVChunkKindVideoClip = 44,
    kQVChunkKindBackground = 45,
    kQVChunkKindCard = 46,
    kQVChunkKindMarkedCards = 47,
    kQVChunkKindGroup = 48,
    kQVChunkKindControl = 49,
    kQVChunkKindButton = 50,
    kQVChunkKindMenu = 51,
    kQVChunkKindScrollbar = 52,
    kQVChunkKindPlayer = 53,
    kQVChunkKindImage = 54,
    kQVChunkKindGraphic = 55,
    kQVChunkKindEps = 56,
    kQVChunkKindMagnifier = 57,
    kQVChunkKindColorPalette = 58,
    kQVChunkKindWidget = 59,
    kQVChunkKindField = 60,
    kQVChunkKindLine = 61,
    kQVChunkKindParagraph = 62,
    kQVChunkKindSentence = 63,
    kQVChunkKindItem = 64,
    kQVChunkKindWord = 65,
    kQVChunkKindTrueword = 66,
    kQVChunkKindToken = 67,
    kQVChunkKindChar = 68,
    kQVChunkKindCodepoint = 69,
    kQVChunkKindCodeunit = 70,
    kQVChunkKindByte = 71,
    kQVChunkKindElement = 72,
};

// The text kinds, from the outermost to the innermost: the order in which text parts mark.
constexpr uint32_t kQVChunkFirstTextKind = kQVChunkKindLine;
constexpr uint32_t kQVChunkLastTextKind = kQVChunkKindByte;
constexpr uint32_t kQVChunkTextKindCount = kQVChunkLastTextKind - kQVChunkFirstTextKind + 1;

[[nodiscard]] inline bool QVChunkKindIsText(uint32_t kind) {
    return kind >= kQVChunkFirstTextKind && kind <= kQVChunkLastTextKind;
}

enum QVChunkForm : uint32_t {
    kQVChunkFormNone = 0,
    kQVChunkFormRecent = 9,
    kQVChunkFormThis = 10,
    kQVChunkFormFirst = 11,
    kQVChunkFormTenth = 20,
    kQVChunkFormLast = 21,
    kQVChunkFormNext = 22,
    kQVChunkFormPrevious = 23,
    kQVChunkFormMiddle = 24,
    kQVChunkFormAny = 25,
    kQVChunkFormById = 27,
    kQVChunkFormByExpression = 28,
    kQVChunkFormRange = 29,
};

// Where the chunk's object or text comes from when not from its object parts.
enum QVChunkSourceKind : uint32_t {
    kQVChunkSourceParts = 0,
    kQVChunkSourceDestination = 1,
    kQVChunkSourceVariable = 2,
    kQVChunkSourceExpression = 3,
    kQVChunkSourceMe = 4,
    kQVChunkSourceMenuObject = 5,
    kQVChunkSourceTarget = 6,
    kQVChunkSourceFirstTemplate = 7,  // button, card, field, group, image, graphic, eps,
    kQVChunkSourceLastTemplate = 18,  // scrollbar, audioclip, videoclip, player, stack
    kQVChunkSourceSelectedObject = 20,
    kQVChunkSourceTopStack = 22,
    kQVChunkSourceClickStack = 23,
    kQVChunkSourceMouseStack = 24,
    kQVChunkSourceTextFunction = 25,
    kQVChunkSourceOwner = 26,
    kQVChunkSourceThisMe = 27,
};

// Chunk flags.
enum : uint8_t {
    kQVChunkFlagMarked = 1u << 0,
    kQVChunkFlagTextPartsAdopted = 1u << 1,
};

// Parse errors of chunk expressions.
enum : uint32_t {
    kQVParseErrorChunkBadOrdinal = 34,
    kQVParseErrorChunkSourceSet = 35,
    kQVParseErrorChunkBadExpression = 36,
    kQVParseErrorChunkOrder = 37,
    kQVParseErrorChunkPreposition = 38,
    kQVParseErrorChunkToAfterOrdinal = 39,
    kQVParseErrorChunkUnexpected = 41,
    kQVParseErrorChunkBadEnd = 42,
    kQVParseErrorChunkBadStart = 43,
    kQVParseErrorChunkNoVariable = 44,
    kQVParseErrorChunkBadOwner = 290,
    kQVParseErrorChunkOwnerWithoutOf = 297,
    // Chunk lists of statements.
    kQVParseErrorChunkListBadChunk = 391,
    kQVParseErrorChunkListBadSeparator = 398,
};

// Execution errors of chunk expressions.
enum : uint32_t {
    kQVExecErrorChunkBackground = 62,
    kQVExecErrorChunkCard = 63,
    kQVExecErrorChunkNoTextProperty = 65,
    kQVExecErrorChunkCount = 66,
    kQVExecErrorChunkObjectReference = 69,
    kQVExecErrorChunkEnd = 70,
    kQVExecErrorChunkStart = 71,
    kQVExecErrorChunkStack = 72,
    kQVExecErrorChunkNoObject = 77,
    kQVExecErrorChunkVariable = 79,
    kQVExecErrorChunkSource = 81,
    kQVExecErrorChunkMark = 83,
    kQVExecErrorChunkPut = 85,
    kQVExecErrorChunkNoGroup = 87,
    kQVExecErrorChunkNoCard = 88,
    kQVExecErrorChunkNoControl = 89,
    kQVExecErrorChunkCustomPropertyOfText = 90,
    kQVExecErrorChunkNoStack = 91,
    kQVExecErrorChunkNoSpecialObject = 92,
    kQVExecErrorChunkNoText = 94,
    kQVExecErrorChunkPutNoText = 97,
    kQVExecErrorChunkNoGetter = 348,
    kQVExecErrorChunkNoSetter = 361,
    kQVExecErrorChunkPutData = 766,
    kQVExecErrorChunkBadOrdinal = 810,
};

// A finish that stands for the end of the text.
constexpr uint32_t kQVMarkToEnd = 2147483647;

// Where a line or item part last found its chunk when evaluated: the next evaluation in the
// same text, with the same delimiter and compare options, walks on from there instead of from
// the start (*line i of t* for i = 1, 2, ...). Walks that go back or jump about start from the
// nearest of the marks, the offsets of every kQVChunkMarkStride-th chunk, gathered as far as
// the walks have reached. Only immutable text is remembered, retained, so the positions can
// never go stale: a changed variable yields another text.
constexpr uint32_t kQVChunkMarkStride = 32;

struct QVChunkPartCache {
    QVChunkPartCache() = default;
    ~QVChunkPartCache();
    QVChunkPartCache(const QVChunkPartCache&) = delete;
    QVChunkPartCache& operator=(const QVChunkPartCache&) = delete;

    [[nodiscard]] bool Holds(QVStringRef text, QVStringRef delimiter, uint32_t option,
                             QVRange range) const;
    // Retains both strings and forgets every position remembered before.
    void Reset(QVStringRef text, QVStringRef delimiter, uint32_t option, QVRange range);
    // Notes where chunk number mark_count * kQVChunkMarkStride starts; a mark that cannot be
    // stored is simply not kept.
    void AddMark(uint32_t offset);

    QVStringRef text = nullptr;
    QVStringRef delimiter = nullptr;
    uint32_t option = 0;
    QVRange range = {0, 0};
    uint32_t index = 0;  // the 0-based number of the chunk that starts at the offset
    uint32_t offset = 0;
    bool found = false;  // whether index and offset hold a position
    // Whether one plain byte (an ASCII character that is no letter) delimits native text, so
    // that the chunk after a delimiter starts one past it.
    bool byte_delimited = false;
    bool next_known = false;  // whether chunk index + 1 starts at next_offset
    uint32_t next_offset = 0;
    uint32_t* marks = nullptr;  // marks[k]: where chunk k * kQVChunkMarkStride starts
    uint32_t mark_count = 0;
    uint32_t mark_capacity = 0;
    bool marks_complete = false;  // the last chunk lies before the next mark
};

// One chunk word of a chunk expression.
struct QVChunkPart {
    QVChunkPart() = default;
    // Deletes both expressions, never the next part.
    ~QVChunkPart();
    QVChunkPart(const QVChunkPart&) = delete;
    QVChunkPart& operator=(const QVChunkPart&) = delete;

    QV_PARSE_NODE_ALLOCATION(QVChunkPart)

    uint16_t form = kQVChunkFormNone;
    uint16_t kind = kQVChunkKindNone;
    uint16_t outer_kind = 0;  // 45 or 46 for *bg field*, *card button*

private:
    bool in_arena_ = QVParseNodeInArena(this);

public:
    QVExpression* start = nullptr;
    QVExpression* end = nullptr;  // form 29 only
    QVChunkPart* next = nullptr;
    // Where a line or item walk found its chunk, made at the first such walk: most parts
    // never walk.
    mutable QVChunkPartCache* cache = nullptr;
};

// A resolved object and the card it was found on (0: the current card).
struct QVObjectRef {
    QVObject* object = nullptr;
    uint32_t part_id = 0;
};

// A marked range of a text (code units) or of data (bytes). The text is retained.
struct QVMarkedText {
    QVMarkedText() = default;
    ~QVMarkedText();
    QVMarkedText(const QVMarkedText&) = delete;
    QVMarkedText& operator=(const QVMarkedText&) = delete;

    // Retains the new text and releases the old one.
    void SetText(QVValueRef value);
    // Releases the text and clears every field.
    void Reset();

    QVValueRef text = nullptr;
    uint32_t start = 0;
    uint32_t finish = 0;
    uint32_t added = 0;  // code units (or bytes) of delimiters marking inserted
};

// Made and dropped on every chunk read, so kept inline.
inline QVMarkedText::~QVMarkedText() {
    if (text != nullptr) QVValueRelease(text);
}

inline void QVMarkedText::SetText(QVValueRef value) {
    if (value != nullptr) QVValueRetain(value);
    if (text != nullptr) QVValueRelease(text);
    text = value;
}

inline void QVMarkedText::Reset() {
    SetText(nullptr);
    start = finish = added = 0;
}

struct QVObjectChunk {
    QVObject* object = nullptr;
    uint32_t part_id = 0;
    uint32_t kind = 0;  // the innermost text kind; 0 for the whole object
    QVMarkedText mark;
};

struct QVVariableChunk {
    QVVariableReference* variable = nullptr;  // borrowed from the chunk
    uint32_t kind = 0;
    QVMarkedText mark;
};

struct QVUrlChunk {
    QVUrlChunk() = default;
    ~QVUrlChunk();
    QVUrlChunk(const QVUrlChunk&) = delete;
    QVUrlChunk& operator=(const QVUrlChunk&) = delete;

    QVStringRef url = nullptr;  // retained
    uint32_t kind = 0;
    QVMarkedText mark;
};

// The text parts an operation marks with, one slot per text kind (line first).
struct QVChunkTextParts {
    const QVChunkPart* parts[kQVChunkTextKindCount] = {};
    [[nodiscard]] bool Any() const;
    // The innermost kind present, or 0.
    uint32_t InnermostKind() const;
};

class QVChunk : public QVExpression {
public:
    // Source kind 1 when made as a destination (a container to put into).
    explicit QVChunk(bool destination);
    ~QVChunk() override;

    // ---- Parsing ----------------------------------------------------------------------------

    [[nodiscard]] uint32_t Parse(QVTokenizer& tokenizer, bool the) override;

    // ---- Queries on the parsed chunk (none fails) -------------------------------------------

    [[nodiscard]] bool DesignatesText() const;
    [[nodiscard]] bool IsLineChunk() const;
    [[nodiscard]] bool IsWholeVariable() const;
    [[nodiscard]] bool IsVariableTextChunk() const;
    [[nodiscard]] bool IsUrl() const { return Lists().url != nullptr; }
    // Any text part other than byte.
    [[nodiscard]] bool HasTextPart() const;
    // Any text part at all, byte included.
    [[nodiscard]] bool HasAnyTextPart() const { return text_mask_ != 0; }
    // Byte, codeunit, codepoint, char, item, trueword, word, token, sentence, paragraph, line:
    // the first one present in that order, else 0.
    uint32_t GetInnermostTextKind() const;
    // Moves every text part of the other chunk here, replacing the part of the same kind, and
    // sets flag bit 1.
    // False, moving nothing, when memory runs out.
    [[nodiscard]] bool AdoptTextParts(QVChunk& other);

    QVVariableReference* GetRootVariable() override;

    uint32_t GetSourceKind() const { return source_kind_; }
    uint32_t GetFunctionId() const { return function_id_; }
    uint8_t GetFlags() const { return flags_; }
    QVExpression* GetSource() const { return source_; }
    QVVariableReference* GetVariable() const { return variable_; }
    const QVChunkPart* GetTextPart(uint32_t kind) const {
        return QVChunkKindIsText(kind) ? TextPartAt(kind - kQVChunkFirstTextKind) : nullptr;
    }
    const QVChunkPart* GetUrlPart() const { return Lists().url; }
    const QVChunkPart* GetStackParts() const { return Lists().stacks; }
    const QVChunkPart* GetBackgroundPart() const { return Lists().background; }
    const QVChunkPart* GetCardPart() const { return Lists().card; }
    const QVChunkPart* GetGroupParts() const { return Lists().groups; }
    const QVChunkPart* GetObjectParts() const { return Lists().objects; }
    const QVChunkPart* GetElementParts() const { return Lists().elements; }
    [[nodiscard]] bool HasObjectPart() const;

    // ---- Running ----------------------------------------------------------------------------

    void Eval(QVExecContext& context, QVExecValue& r_value) override;
    // With a text part other than byte: the text parts marked in the base's text, which Eval
    // would copy out.
    [[nodiscard]] bool EvalMarkedText(QVExecContext& context, QVMarkedText& r_mark) override;
    // The marked range as its own string (or data): what Eval gives. False with the status at
    // error when memory runs out.
    [[nodiscard]] static bool CopyMarked(QVExecContext& context, const QVMarkedText& mark,
                                         QVExecValue& r_value);

    // The object the chunk names; the reference stays empty (without error) when it names
    // none. With the recursion flag, a variable or expression source is read as an object
    // reference; the text parts of that reference come back in r_adopted (owned by the
    // caller, may be null), so that no run leaves parts behind in the node for the next one.
    [[nodiscard]] bool Resolve(QVExecContext& context, QVObjectRef& r_ref, bool recursion,
                               QVChunk** r_adopted = nullptr);
    [[nodiscard]] bool GetObjectAndPartId(QVExecContext& context, QVObject*& r_object,
                                          uint32_t& r_part_id, bool recursion);
    [[nodiscard]] bool GetObjectRef(QVExecContext& context, QVObjectRef& r_ref, bool recursion);
    [[nodiscard]] bool GetObjectQuietly(QVExecContext& context, QVObject*& r_object,
                                        uint32_t& r_part_id, bool recursion);

    // The text parts this node marks with.
    QVChunkTextParts GetTextParts() const;

    // Text_unneeded: the caller reads only the range of a field's chunk (and the text the
    // mark added), so the field may mark it without making its text.
    [[nodiscard]] bool MarkObjectText(QVExecContext& context, bool take_delimiter,
                                      bool add_delimiters, QVObjectChunk& r_chunk,
                                      bool text_unneeded = false);
    [[nodiscard]] bool MarkVariableText(QVExecContext& context, bool take_delimiter,
                                        bool add_delimiters, QVVariableChunk& r_chunk);
    [[nodiscard]] bool MarkUrlText(QVExecContext& context, bool take_delimiter, bool add_delimiters,
                                   uint32_t preposition, QVUrlChunk& r_chunk);
    // A put into, before or after a whole url.
    [[nodiscard]] bool PutWholeUrl(QVExecContext& context, uint32_t preposition,
                                   QVExecValue& x_value);
    [[nodiscard]] bool MarkTextParts(QVExecContext& context, bool add_delimiters,
                                     bool take_delimiter, QVMarkedText& x_mark);
    [[nodiscard]] bool MarkTextPartsForEval(QVExecContext& context, QVMarkedText& x_mark);

    // Preposition ids of the factor table: 7 into, 1 after, 4 before. The value is consumed.
    [[nodiscard]] bool PutValue(QVExecContext& context, uint32_t preposition, QVExecValue& x_value,
                                bool as_data);
    // The variable a put stores into as a whole, with no chunk of its text and no list element
    // around it; none for the other destinations.
    QVVariableReference* GetPutVariable() const {
        return Lists().elements == nullptr && !HasAnyTextPart() ? variable_ : nullptr;
    }
    [[nodiscard]] bool PutString(QVExecContext& context, uint32_t preposition, QVStringRef value,
                                 bool as_data);

    // The number of chunks (61 to 72) or objects of a kind in what the chunk names.
    [[nodiscard]] bool Count(QVExecContext& context, uint32_t kind, uint32_t outer_kind,
                             uint32_t& r_count);

    // ---- Properties -------------------------------------------------------------------------
    // Each resolves the object the chunk names (77 when it names none). The object model gives
    // objects no property tables and no custom property sets yet, so once the object is found
    // these fail: a property of a whole object or of its text with 348 (no getter) or 361 (no
    // setter), a custom property of a text chunk with 90 (at the chunk's position), any other
    // custom property with 348 or 361 too. A text chunk of an object without text fails while
    // marking (94, 83), and one of an object that is neither field nor button with 65.

    // A property of the object, or of the text chunk the text parts mark in it; the key is
    // the empty name when none is given.
    [[nodiscard]] bool GetProperty(QVExecContext& context, uint32_t property_id, QVNameRef key,
                                   bool effective, QVExecValue& r_value);
    // The value is consumed.
    [[nodiscard]] bool SetProperty(QVExecContext& context, uint32_t property_id, QVNameRef key,
                                   bool effective, QVExecValue& x_value);
    // Without a key, the property of that name in the object's current custom property set;
    // with one, property `key` of the set of that name. Element parts give a key path below.
    [[nodiscard]] bool GetCustomProperty(QVExecContext& context, QVNameRef name, QVNameRef key,
                                         QVExecValue& r_value);
    [[nodiscard]] bool SetCustomProperty(QVExecContext& context, QVNameRef name, QVNameRef key,
                                         QVExecValue& x_value);
    // The object, when the chunk names a whole one (no text part, or a text-chunk function
    // that names an object); else 90.
    [[nodiscard]] bool GetObjectForCustomProperty(QVExecContext& context, QVObject*& r_object,
                                                  uint32_t& r_part_id);

    [[nodiscard]] bool EvalElementKeys(QVExecContext& context, QVProperListRef& r_keys);

    // Marks with the given text parts inside the mark (the parts of several chunks can mix).
    [[nodiscard]] static bool MarkWithParts(QVExecContext& context, const QVChunkTextParts& parts,
                                            bool add_delimiters, bool take_delimiter,
                                            QVMarkedText& x_mark);
    [[nodiscard]] static bool MarkWithPartsForEval(QVExecContext& context,
                                                   const QVChunkTextParts& parts,
                                                   QVMarkedText& x_mark);

    // The variable a put after or before this chunk edits whole (a variable named alone,
    // without keys or text parts), its literal mark cleared as the put clears it; none for any
    // other chunk.
    QVVariable* ClearLiteralMarkOfWholeVariable(QVExecContext& context);

private:
    friend class QVChunkParser;

    // The base value of an evaluation, or none (r_has_base false).
    [[nodiscard]] bool EvalBase(QVExecContext& context, QVExecValue& r_base, bool& r_has_base);
    // The text of the base variable as EvalBase would give it, read where the variable holds
    // it without converting a copy; false (nothing made) when the base is anything else.
    [[nodiscard]] bool CopyVariableText(QVExecContext& context, QVStringRef& r_text);
    // With a text part other than byte: the base as text (empty without one), marked by the
    // parts. False with the status at error.
    [[nodiscard]] bool MarkForReading(QVExecContext& context, QVMarkedText& r_mark);
    [[nodiscard]] bool ResolveSpecial(QVExecContext& context, QVObjectRef& r_ref, bool recursion,
                                      QVChunk** r_adopted, bool& r_done);
    // The stack, background, card, group and control parts below the object found so far.
    [[nodiscard]] bool ResolveObjectParts(QVExecContext& context, QVObjectRef& x_ref);
    // The node's text parts, with those of an object reference read at run time in their
    // place.
    QVChunkTextParts GetTextPartsWith(const QVChunk* adopted) const;
    [[nodiscard]] bool GetOrSetProperty(QVExecContext& context, uint32_t property_id, QVNameRef key,
                                        bool effective, bool setting, QVExecValue& x_value);
    [[nodiscard]] bool GetOrSetCustomProperty(QVExecContext& context, QVNameRef name, QVNameRef key,
                                              bool setting, QVExecValue& x_value);

    // The part lists, kept apart from the node: most chunks (a whole variable a put writes)
    // have none, and the node stays small.
    struct PartLists {
        QVChunkPart* url = nullptr;
        QVChunkPart* stacks = nullptr;
        QVChunkPart* background = nullptr;
        QVChunkPart* card = nullptr;
        QVChunkPart* groups = nullptr;
        QVChunkPart* objects = nullptr;
        QVChunkPart* elements = nullptr;
    };
    static const PartLists kNoPartLists;
    const PartLists& Lists() const { return lists_ != nullptr ? *lists_ : kNoPartLists; }
    // The lists to fill, made when first needed; none when memory runs out.
    PartLists* MakeLists();
    // The text part of index kind - kQVChunkFirstTextKind, or none.
    const QVChunkPart* TextPartAt(uint32_t index) const {
        if ((text_mask_ & (1u << index)) == 0) return nullptr;
        for (const QVChunkPart* part = texts_; part != nullptr; part = part->next)
            if (part->kind - kQVChunkFirstTextKind == index) return part;
        return nullptr;
    }
    // Holds the text part in place of the one of its kind, which is deleted.
    void PutTextPart(QVChunkPart* part);

    // The small fields first, in the room the base leaves.
    uint8_t flags_ = 0;
    uint8_t source_kind_;
    // Bit i set while text part i is held: every put asks whether there is any.
    uint32_t text_mask_ = 0;
    uint32_t function_id_ = 0;
    PartLists* lists_ = nullptr;
    // The text parts, at most one of each kind, linked in kind order (line first): most chunks
    // have one or two, and keep no lists for them.
    QVChunkPart* texts_ = nullptr;
    QVExpression* source_ = nullptr;  // an expression, or an inner QVChunk for "owner"
    QVVariableReference* variable_ = nullptr;
    // The object whose script holds the chunk, for "me": a handle (retained), so that a chunk
    // of a script still running after its object was deleted finds none.
    QVObjectHandle* me_ = nullptr;

public:
    QVChunk* next = nullptr;  // the next chunk of a statement's chunk list
};

// Asked on every read of a chunk, so kept inline.
[[nodiscard]] inline bool QVChunk::HasObjectPart() const {
    const PartLists& lists = Lists();
    return lists.stacks != nullptr || lists.background != nullptr || lists.card != nullptr ||
           lists.groups != nullptr || lists.objects != nullptr;
}

[[nodiscard]] inline bool QVChunk::HasTextPart() const {
    for (const QVChunkPart* part = texts_; part != nullptr; part = part->next)
        if (part->kind != kQVChunkKindByte) return true;
    return false;
}

extern "C" {

// The text chunk iterator type of a chunk kind (61 line ... 71 byte), 0 for any other kind.
// How a put with the preposition (7 into, 1 after, 4 before) stores into a variable: replaced,
// appended or prepended.
uint32_t QVChunkPutMode(uint32_t preposition);

uint32_t QVChunkTypeToTextChunkType(uint32_t kind);
// 0 → 0; 1 to 7 → 8; 8 to 25 → 26 (ordinal); 27 → 27; 28 → 28; anything else → 73.
uint32_t QVChunkFormClass(uint32_t form);
// Deletes every chunk of a list.
void QVChunkListDelete(QVChunk* first);
// The object a text names as a chunk expression (*field "Notes" of card 2*), read with the
// context's object and handlers and no error recorded; false when the text is no chunk taking
// the whole text or names no object.
[[nodiscard]] bool QVChunkResolveObjectReference(QVExecContext& context, QVStringRef text,
                                                 QVObjectRef& r_ref);

}  // extern "C"
