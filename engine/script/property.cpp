// Property references: parsing the forms after "the" (and after "set"), and reading and
// assigning global properties, properties of objects and text chunks, custom properties and
// counts. The built-in functions an adjective modifies (*the long date*) parse fully; their
// evaluators belong to the date, file and screen routines of the execution library.
#include "engine/script/property.h"

#include <cstdio>
#include <new>

#include "engine/script/chunk.h"
#include "engine/script/container.h"
#include "engine/script/error_list.h"
#include "engine/script/exec_context.h"
#include "engine/script/exec_value.h"
#include "engine/script/handler.h"
#include "engine/script/interface_calls.h"
#include "engine/script/keywords.h"
#include "engine/script/layer_calls.h"
#include "engine/script/property_value.h"
#include "engine/script/script_host.h"
#include "engine/script/tokenizer.h"
#include "engine/script/variable.h"
#include "foundation/name.h"
#include "foundation/string.h"

extern "C" {

// Words the factor table classes as something other than a property, but which also name one. A
// row ties the keyword's class and id to the property id, and the table is searched in both
// directions.
const QVPropertyChunkWord kQVPropertyChunkWordTable[] = {
    {"url", kQVKeywordClassChunk, uint16_t(kQVChunkKindUrl), kQVPropertyUrl},
};
const uint32_t kQVPropertyChunkWordTableCount =
    sizeof kQVPropertyChunkWordTable / sizeof *kQVPropertyChunkWordTable;

// Zero means no match, so a row must not use 0 as its property id. Class and id are compared
// together because an id alone is unique only within its keyword class.
uint32_t QVPropertyMatchChunkWord(uint32_t token_class, uint16_t token_id) {
    for (const QVPropertyChunkWord& row : kQVPropertyChunkWordTable)
        if (row.token_class == token_class && row.token_id == token_id) return row.property_id;
    return 0;
}

const char* QVPropertyChunkWordName(uint32_t property_id) {
    for (const QVPropertyChunkWord& row : kQVPropertyChunkWordTable)
        if (row.property_id == property_id) return row.name;
    return nullptr;
}

// The slot owns its expression, and this takes ownership of the new one. Storing the pointer
// already held must return early, or the delete would leave the slot dangling. Passing null just
// empties the slot.
void QVExpressionReplace(QVExpression*& x_slot, QVExpression* expression) {
    if (x_slot == expression) return;
    delete x_slot;
    x_slot = expression;
}

}  // extern "C"

namespace {

// Function ids of the factor table that an adjective can modify.
enum : uint16_t {
    kDateId = 50,
    kDateFormatId = 51,
    kDirectoriesId = 54,
    kFilesId = 70,
    kMillisecondsId = 129,
    kMonthNamesId = 131,
    kOwnerFunctionId = 159,
    kScreenRectId = 187,
    kScreenRectsId = 188,
    kSecondsId = 192,
    kTicksId = 237,
    kTimeId = 238,
    kWeekdayNamesId = 256,
};

constexpr uint16_t kToolId = 147;
// Above this id a property of both scopes is an object property whenever anything follows.
constexpr uint32_t kObjectFormAboveId = 650;

// The functions an adjective modifies, by the name their evaluator's report gives.
const char* AdjectiveFunctionName(uint16_t id) {
    // Also serves as the membership test behind IsAdjectiveFunction, so adding a case here makes
    // the parser accept the adjective too. The owner and screen rectangle functions stay out
    // because Adjective gives them rules of their own.
    switch (id) {
        case kDateId:
            return "date";
        case kDateFormatId:
            return "dateFormat";
        case kDirectoriesId:
            return "directories";
        case kFilesId:
            return "files";
        case kMillisecondsId:
            return "milliseconds";
        case kMonthNamesId:
            return "monthNames";
        case kSecondsId:
            return "seconds";
        case kTicksId:
            return "ticks";
        case kTimeId:
            return "time";
        case kWeekdayNamesId:
            return "weekdayNames";
        default:
            return nullptr;
    }
}

bool IsAdjectiveFunction(uint16_t id) {
    return AdjectiveFunctionName(id) != nullptr;
}

// Both ends are included, so a single id is written with first equal to last.
struct IdRange {
    uint16_t first;
    uint16_t last;
};

// Properties that exist only globally.
constexpr IdRange kGlobalOnly[] = {
    {9, 16},    {18, 24},   {26, 26},   {28, 34},   {37, 40},   {43, 47},   {49, 56},
    {58, 117},  {119, 122}, {124, 143}, {145, 146}, {149, 150}, {153, 158}, {160, 162},
    {164, 165}, {167, 169}, {171, 173}, {178, 216}, {277, 277}, {281, 282}, {284, 285},
    {287, 288}, {294, 295}, {312, 312}, {318, 318}, {368, 368}, {588, 588}, {616, 616},
    {618, 619}, {621, 623}, {625, 629}, {631, 633}, {638, 643}, {735, 735}, {748, 748},
};
// Global properties that take a key: dragData, clipboardData and their raw and full forms,
// and the library mapping.
constexpr IdRange kKeyedGlobal[] = {{118, 118}, {123, 123}, {736, 739}, {746, 746}};
// Properties of both scopes: the global one unless "of" follows.
constexpr IdRange kBothScopes[] = {
    {17, 17},   {25, 25},   {27, 27},   {35, 35},   {41, 42},   {57, 57},   {148, 148},
    {151, 152}, {159, 159}, {163, 163}, {166, 166}, {170, 170}, {174, 177}, {241, 241},
    {278, 280}, {283, 283}, {286, 286}, {289, 291}, {293, 293}, {296, 300}, {330, 331},
    {369, 369}, {474, 474}, {525, 527}, {533, 533}, {661, 661},
};

// A linear search with inclusive ends. For example, id 19 falls in {18, 24} of kGlobalOnly, while
// 17 lies in the gap after {9, 16} and is found in kBothScopes instead.
template <size_t N>
bool InRanges(const IdRange (&ranges)[N], uint32_t id) {
    for (const IdRange& range : ranges)
        if (id >= range.first && id <= range.last) return true;
    return false;
}

enum class Scope { kGlobal, kKeyedGlobal, kTool, kBoth, kObject };

// The lists do not overlap, so the order of the tests does not affect the answer. An id in none of
// them, such as 217, counts as an object property, so a new global property has to be added to a
// list.
Scope ScopeOf(uint32_t id) {
    if (InRanges(kGlobalOnly, id)) return Scope::kGlobal;
    if (InRanges(kKeyedGlobal, id)) return Scope::kKeyedGlobal;
    if (id == kToolId) return Scope::kTool;
    if (InRanges(kBothScopes, id)) return Scope::kBoth;
    return Scope::kObject;
}

// The error goes at the node's own position; the context's is put back afterwards.
void ThrowAt(QVExecContext& context, uint32_t code, uint16_t line, uint16_t column) {
    uint16_t saved_line = context.GetLine(), saved_column = context.GetColumn();
    context.SetLineAndColumn(line, column);
    context.Throw(code);
    context.SetLineAndColumn(saved_line, saved_column);
}

// The node's position is the context's while it runs, and the statement's again after.
class PositionScope {
public:
    // The old position is copied in the initialiser list, before the body overwrites it in the
    // context.
    PositionScope(QVExecContext& context, uint16_t line, uint16_t column)
        : context_(context), line_(context.GetLine()), column_(context.GetColumn()) {
        context.SetLineAndColumn(line, column);
    }
    // Being a destructor, this restores the position on each return path of Eval and Set,
    // including those that throw a script error.
    ~PositionScope() { context_.SetLineAndColumn(line_, column_); }
    // A copy would put the position back a second time, at the wrong moment.
    PositionScope(const PositionScope&) = delete;
    PositionScope& operator=(const PositionScope&) = delete;

private:
    QVExecContext& context_;
    uint16_t line_;
    uint16_t column_;
};

// Accepts null and leaves null behind, so a cleanup path can call it whether or not a name was
// made.
void ReleaseName(QVNameRef& x_name) {
    if (x_name != nullptr) QVValueRelease(x_name);
    x_name = nullptr;
}

// A name made from a range of a string; false when memory runs out.
bool NameOfRange(QVStringRef string, QVRange range, QVNameRef& r_name) {
    QVStringRef part;
    if (!QVStringCopySubstring(string, range, part)) return false;
    // On success the substring is consumed by the name creation; on failure it is still owned here
    // and has to be released.
    if (QVNameCreateAndRelease(part, r_name)) return true;
    QVValueRelease(part);
    return false;
}

// The property id of a text that is exactly one property word, else 0.
uint32_t PropertyWordOf(QVStringRef text) {
    // Runs a tokenizer of its own over the text, so the result follows the same keyword table as
    // parsed script. A failure to start the tokenizer also gives 0, which ResolveName treats as a
    // custom name.
    QVTokenizer tokenizer;
    if (!tokenizer.InitWithString(text)) return 0;
    uint32_t token_class;
    if (tokenizer.NextToken(token_class) != kQVTokenStatusToken || token_class != kQVTokenClassWord)
        return 0;
    const QVKeywordEntry* entry;
    if (tokenizer.LookupKeyword(kQVKeywordTableFactor, entry) != kQVTokenStatusToken ||
        entry->keyword_class != kQVKeywordClassProperty)
        return 0;
    uint32_t id = entry->id;
    // A second token rules the text out: "short name" gives 0 although each of its words is known
    // to the parser.
    if (tokenizer.NextToken(token_class) == kQVTokenStatusToken) return 0;
    return id;
}

}  // namespace

// ---- Parsing ----------------------------------------------------------------------------------

class QVPropertyParser {
public:
    // Works directly on the caller's node and tokenizer and holds both by reference for one parse.
    // The parse methods answer 1 for success and 0 for failure; whatever was stored in the node
    // before a failure is freed by the node's destructor.
    QVPropertyParser(QVProperty& node, QVTokenizer& tokenizer, bool the)
        : node_(node), tokenizer_(tokenizer), the_(the) {}

    uint32_t Run();

private:
    // Code 0 fails without recording an error, which is how failed allocations are passed up.
    uint32_t Fail(uint32_t code) {
        if (code != 0) gQVParseErrors->AddAtToken(code, tokenizer_);
        return 0;
    }
    // Reads a token; r_entry is its factor-table row, or none.
    uint32_t Next(const QVKeywordEntry*& r_entry, uint32_t& r_token_class);
    // Takes the next token when it is a factor keyword of the class; otherwise reads nothing.
    bool Skip(uint32_t keyword_class);
    // Whether the next token is a factor keyword of the class; nothing is read.
    bool NextIs(uint32_t keyword_class);
    // Takes the next token when it has the token class; otherwise reads nothing.
    bool SkipTokenClass(uint32_t token_class);
    // An optional "[" expression "]" into the node's key.
    uint32_t ParseKey(uint32_t bad_key, uint32_t no_bracket);

    uint32_t NameOrVariable(uint32_t token_class);
    uint32_t Folder();
    uint32_t Adjective();
    uint32_t ByScope();
    uint32_t ObjectProperty();
    uint32_t Variable(const QVTokenizer& after_word);
    uint32_t Target(bool parenthesis);
    // "the number of <chunks>": r_counting false when the words after "of" count nothing
    // (the tokenizer is then where it was).
    uint32_t Count(bool& r_counting);

    QVProperty& node_;
    QVTokenizer& tokenizer_;
    // Whether "the" came before. Without it, "url" is not taken as a property, and a property word
    // with no target is tried as a variable.
    bool the_;
};

// The status describes the token, not the keyword lookup: an unknown word still returns the token
// status, with r_entry null. Callers therefore check both before using the entry.
uint32_t QVPropertyParser::Next(const QVKeywordEntry*& r_entry, uint32_t& r_token_class) {
    r_entry = nullptr;
    uint32_t status = tokenizer_.NextToken(r_token_class);
    if (status == kQVTokenStatusToken &&
        tokenizer_.LookupKeyword(kQVKeywordTableFactor, r_entry) != kQVTokenStatusToken)
        r_entry = nullptr;
    return status;
}

// The tokenizer's state is copied first and put back on any mismatch, including the end of the
// script, so a failed try costs the caller nothing.
bool QVPropertyParser::Skip(uint32_t keyword_class) {
    QVTokenizer before;
    before.Assign(tokenizer_);
    const QVKeywordEntry* entry;
    uint32_t token_class;
    if (Next(entry, token_class) == kQVTokenStatusToken && entry != nullptr &&
        entry->keyword_class == keyword_class)
        return true;
    tokenizer_.Assign(before);
    return false;
}

bool QVPropertyParser::NextIs(uint32_t keyword_class) {
    QVTokenizer before;
    before.Assign(tokenizer_);
    bool is = Skip(keyword_class);
    // Needed because Skip leaves the token consumed when it matches.
    tokenizer_.Assign(before);
    return is;
}

bool QVPropertyParser::SkipTokenClass(uint32_t wanted) {
    QVTokenizer before;
    before.Assign(tokenizer_);
    uint32_t token_class;
    if (tokenizer_.NextToken(token_class) == kQVTokenStatusToken && token_class == wanted)
        return true;
    tokenizer_.Assign(before);
    return false;
}

// The key is optional: without "[" this answers 1 and reads nothing, so 1 means no error rather
// than that a key was found. Callers choose the error codes for a bad key and for a missing "]".
uint32_t QVPropertyParser::ParseKey(uint32_t bad_key, uint32_t no_bracket) {
    if (!SkipTokenClass(kQVTokenClassOpenBracket)) return 1;
    QVExpression* key = nullptr;
    if (tokenizer_.ParseExpression(false, false, key) != 1) {
        delete key;
        return Fail(bad_key);
    }
    // The node owns the key from here on, so failing on the missing "]" below does not leak it.
    QVExpressionReplace(node_.key_, key);
    if (!SkipTokenClass(kQVTokenClassCloseBracket)) return Fail(no_bracket);
    return 1;
}

uint32_t QVPropertyParser::Run() {
    const QVKeywordEntry* entry;
    uint32_t token_class;
    uint32_t status = Next(entry, token_class);
    // Recorded once the first token has been read and before "effective" is passed over. Eval and
    // Set later report errors at this position.
    node_.SetPosition(tokenizer_);
    // "effective" becomes a flag, and the word after it is then parsed as the property proper.
    if (status == kQVTokenStatusToken && entry != nullptr &&
        entry->keyword_class == kQVKeywordClassProperty && entry->id == kQVPropertyEffective) {
        node_.effective_ = 1;
        status = Next(entry, token_class);
    }
    if (status != kQVTokenStatusToken) return Fail(kQVParseErrorPropertyNoToken);
    uint32_t chunk_word =
        entry != nullptr ? QVPropertyMatchChunkWord(entry->keyword_class, entry->id) : 0;
    // A token missing from the factor table is no built-in property, so it can only be a custom
    // property or a variable.
    if (entry == nullptr) return NameOrVariable(token_class);
    // Three kinds of keyword can name a property: a property word, the word for marked cards,
    // which becomes the mark property, and a word of the chunk word table, the last one only after
    // "the".
    if (entry->keyword_class == kQVKeywordClassProperty)
        node_.property_id_ = entry->id;
    else if (entry->keyword_class == kQVKeywordClassPluralChunk &&
             entry->id == kQVChunkKindMarkedCards)
        node_.property_id_ = kQVPropertyMark;
    else if (the_ && chunk_word != 0)
        node_.property_id_ = chunk_word;
    else
        return Fail(kQVParseErrorPropertyNotProperty);

    uint32_t id = node_.property_id_;
    // These two tests depend on the folder ids and the adjective ids each forming an unbroken run.
    // "effective" is kept out of the adjectives because it has been handled as a flag above.
    if (id >= kQVPropertyEngineFolder && id <= kQVPropertyHomeFolder) return Folder();
    if (id >= kQVPropertyShort && id <= kQVPropertyWorking && id != kQVPropertyEffective)
        return Adjective();
    return ByScope();
}

uint32_t QVPropertyParser::NameOrVariable(uint32_t token_class) {
    // Only a word can name a custom property or a variable holding a property's name.
    if (token_class != kQVTokenClassWord) return 0;
    // This reference has one of two ends: released once a variable is found, or handed to the node
    // as custom_name_.
    QVNameRef name = static_cast<QVNameRef>(QVValueRetain(tokenizer_.GetTokenName()));
    QVVariableReference* reference = nullptr;
    if (tokenizer_.FindVariableReference(name, reference) == kQVTokenStatusToken) {
        QVValueRelease(name);
        // A variable reference keeps the base's parse, which only records the position.
        (void)reference->Parse(tokenizer_, false);
        // Stored before the keys are parsed, so that the node frees the reference if they fail.
        node_.variable_ = reference;
        node_.property_id_ = kQVPropertyNamedByVariable;
        if (reference->ParseKeys(tokenizer_) != 1) return 0;
    } else {
        node_.property_id_ = kQVPropertyCustom;
        node_.custom_name_ = name;
        // The key comes before "of", as in the uList["a"] of button 1. It is read here, and
        // ObjectProperty must not look for another.
        if (ParseKey(kQVParseErrorPropertyBadKey, kQVParseErrorPropertyBadKey) != 1) return 0;
    }
    // Any other word after "the" may still be a function handler's name.
    if (!the_ || !NextIs(kQVKeywordClassOf)) return 0;
    // Reached only with "the" in front and "of" next. Otherwise the parse gives 0 without
    // recording an error, leaving the caller free to try another reading.
    return ObjectProperty();
}

// The adjective read by Run already tells which folder is meant, so property_id_ stays as it is
// and the word "folder" is merely checked. No target is set, which sends Eval to GetGlobal.
uint32_t QVPropertyParser::Folder() {
    const QVKeywordEntry* entry;
    uint32_t token_class;
    if (Next(entry, token_class) != kQVTokenStatusToken)
        return Fail(kQVParseErrorPropertyNothingAfterAdjective);
    if (entry == nullptr || entry->keyword_class != kQVKeywordClassProperty ||
        entry->id != kQVPropertyFolder)
        return Fail(kQVParseErrorPropertyNoFunction);
    return 1;
}

// Folds a run of adjectives into one property id by adding offsets, then lets the following word
// decide between a modified function and a property of an object. "the long system date" gives
// kQVPropertyLong + kQVPropertySystemOffset with function id 50.
uint32_t QVPropertyParser::Adjective() {
    uint32_t adjective = node_.property_id_;
    uint32_t id = adjective;
    bool system = false, english = false, working = false;
    bool internet = adjective == kQVPropertyInternet;
    if (id == kQVPropertySystem) {
        id = kQVPropertySystemOffset + kQVPropertySystem;
        system = true;
    } else if (id == kQVPropertyEnglish || id == kQVPropertyWorking) {
        // "working" shares the offset and the flag of "english", so the two cannot be combined.
        // The separate working flag remembers which was said, for the screen rectangles.
        id += kQVPropertyEnglishOffset;
        english = true;
        working = adjective == kQVPropertyWorking;
    }
    const QVKeywordEntry* entry;
    uint32_t token_class;
    uint32_t status;
    // "system", "english", "working" and "internet" may follow the first adjective.
    for (;;) {
        status = Next(entry, token_class);
        if (status != kQVTokenStatusToken || entry == nullptr ||
            entry->keyword_class != kQVKeywordClassProperty)
            break;
        if (entry->id == kQVPropertySystem && !system) {
            id += kQVPropertySystemOffset;
            system = true;
        } else if ((entry->id == kQVPropertyEnglish || entry->id == kQVPropertyWorking) &&
                   !english) {
            id += kQVPropertyEnglishOffset;
            english = true;
            working = entry->id == kQVPropertyWorking;
        } else if (entry->id == kQVPropertyInternet && !internet) {
            id = kQVPropertyInternet;
            internet = true;
        } else {
            // A repeated or unsuitable adjective ends the loop with its entry still set. Being a
            // property word, it is then refused by the checks below.
            break;
        }
    }
    // Offsets may have been added after "internet", as in "internet system", so the id is set back
    // here. "internet" overrides the other adjectives.
    if (internet) id = kQVPropertyInternet;
    // Short, abbreviated and long alone modify names, ids and owners.
    bool plain = adjective <= kQVPropertyLong && id == adjective;
    if (status != kQVTokenStatusToken) return Fail(kQVParseErrorPropertyNothingAfterAdjective);
    if (entry == nullptr) return Fail(kQVParseErrorPropertyNoFunction);
    node_.property_id_ = id;
    if (entry->keyword_class == kQVKeywordClassFunction) {
        if (IsAdjectiveFunction(entry->id)) {
            // Of the functions, "internet" goes with the date alone.
            if (internet && entry->id != kDateId) return Fail(kQVParseErrorPropertyBadAdjective);
            node_.function_id_ = entry->id;
            return 1;
        }
        if (entry->id == kScreenRectId || entry->id == kScreenRectsId) {
            // Both screen functions need "working" among the adjectives. They share one function
            // id, and the plural is told apart by its property id, which is what
            // EvalModifiedFunction looks at.
            if (!working) return Fail(kQVParseErrorPropertyBadAdjective);
            if (entry->id == kScreenRectsId) node_.property_id_ = kQVPropertyScreenRects;
            node_.function_id_ = kScreenRectId;
            return 1;
        }
        if (entry->id == kOwnerFunctionId && plain) {
            // The long, short and abbreviated owner have ids of their own at the owner's id plus
            // the adjective's, so those ids must keep this spacing. Names and ids below follow the
            // same scheme.
            node_.property_id_ = kQVPropertyOwner + adjective;
            return ByScope();
        }
        return Fail(kQVParseErrorPropertyFunctionAdjective);
    }
    if (entry->keyword_class == kQVKeywordClassProperty) {
        if (plain && (entry->id == kQVPropertyName || entry->id == kQVPropertyId)) {
            node_.property_id_ = entry->id + adjective;
            return ByScope();
        }
        return Fail(kQVParseErrorPropertyNoAdjective);
    }
    return Fail(kQVParseErrorPropertyNoFunction);
}

// Decides whether a property is complete as it stands or needs an object. A global one returns
// without reading further, so what follows is left to the caller.
uint32_t QVPropertyParser::ByScope() {
    uint32_t id = node_.property_id_;
    switch (ScopeOf(id)) {
        case Scope::kGlobal:
            return 1;
        case Scope::kKeyedGlobal:
            return ParseKey(kQVParseErrorBadKey, kQVParseErrorNoClosingBracket);
        case Scope::kTool:
            // The tool may be written like a function call with empty parentheses. Without them it
            // follows the rules for properties of both scopes.
            if (Skip(kQVKeywordClassOpenParenthesis)) {
                if (!Skip(kQVKeywordClassCloseParenthesis))
                    return Fail(kQVParseErrorNoCloseParenthesis);
                return 1;
            }
            [[fallthrough]];
        case Scope::kBoth: {
            QVTokenizer before;
            before.Assign(tokenizer_);
            uint32_t token_class;
            bool anything = tokenizer_.NextToken(token_class) == kQVTokenStatusToken;
            tokenizer_.Assign(before);
            if (!anything) return 1;
            // Id 533 becomes an object property only when "of" is next, and otherwise stays
            // global. Id 661 is above the limit, so any following token sends it to
            // ObjectProperty.
            if (id <= kObjectFormAboveId && !NextIs(kQVKeywordClassOf)) return 1;
            return ObjectProperty();
        }
        case Scope::kObject:
            return ObjectProperty();
    }
    return 0;
}

uint32_t QVPropertyParser::ObjectProperty() {
    // Keeps the place just after the property word, before any key is read, so that Variable can
    // start again from there.
    QVTokenizer after_word;
    after_word.Assign(tokenizer_);
    uint32_t id = node_.property_id_;
    // Custom and variable-named properties had their keys parsed in NameOrVariable.
    if (id != kQVPropertyCustom && id != kQVPropertyNamedByVariable &&
        ParseKey(kQVParseErrorPropertyBadKey, kQVParseErrorPropertyBadKey) != 1)
        return 0;
    bool parenthesis = Skip(kQVKeywordClassOpenParenthesis);
    // After "the", neither "(" nor "of" is required: the code goes on to Target and parses the
    // object directly.
    bool of = !parenthesis && Skip(kQVKeywordClassOf);
    // A property word with nothing to belong to is a variable of that name.
    if (!parenthesis && !of && !the_) return Variable(after_word);
    // "number" has two meanings after "of". "the number of cards" is a count, while in "the number
    // of button 1" Count backs out and the button is parsed as the target.
    if (of && id == kQVPropertyNumber) {
        bool counting;
        uint32_t result = Count(counting);
        if (counting) return result;
    }
    return Target(parenthesis);
}

// Rereads the property word as a variable. The tokenizer goes back to that word, and the property
// key is dropped because the same brackets are parsed again as the variable's keys.
uint32_t QVPropertyParser::Variable(const QVTokenizer& after_word) {
    tokenizer_.Assign(after_word);
    QVExpressionReplace(node_.key_, nullptr);
    QVNameRef name = static_cast<QVNameRef>(QVValueRetain(tokenizer_.GetTokenName()));
    QVVariableReference* reference = nullptr;
    // An undeclared word creates a variable only when explicit variables are off; otherwise the
    // failed search becomes a parse error.
    bool found = tokenizer_.FindVariableReference(name, reference) == kQVTokenStatusToken ||
                 (!gQVExplicitVariables &&
                  tokenizer_.FindOrCreateUnquotedVariable(name, reference) == kQVTokenStatusToken);
    QVValueRelease(name);
    if (!found) return Fail(kQVParseErrorPropertyNoVariable);
    (void)reference->Parse(tokenizer_, false);
    // property_id_ keeps the property word's id. Since it is not kQVPropertyNamedByVariable,
    // GetRootVariable and Eval see a plain variable here.
    node_.variable_ = reference;
    return reference->ParseKeys(tokenizer_);
}

uint32_t QVPropertyParser::Target(bool parenthesis) {
    auto chunk = new (std::nothrow) QVChunk(false);
    if (chunk == nullptr) return Fail(0);
    // The chunk belongs to this function until it parses, so a failure deletes it here. The node
    // takes it over before the closing parenthesis is checked.
    if (chunk->Parse(tokenizer_, the_) != 1) {
        delete chunk;
        return Fail(kQVParseErrorPropertyBadTarget);
    }
    QVExpressionReplace(node_.target_, chunk);
    if (parenthesis && !Skip(kQVKeywordClassCloseParenthesis))
        return Fail(kQVParseErrorNoCloseParenthesis);
    return 1;
}

// On false in r_counting the return value means nothing and the caller goes on to Target. On true
// the result is final, even when it is a failure.
uint32_t QVPropertyParser::Count(bool& r_counting) {
    r_counting = false;
    QVTokenizer start;
    start.Assign(tokenizer_);
    auto not_counting = [&]() {
        tokenizer_.Assign(start);
        return 0u;
    };
    const QVKeywordEntry* entry;
    uint32_t token_class;
    if (Next(entry, token_class) != kQVTokenStatusToken || entry == nullptr) return not_counting();
    uint32_t outer = 0;
    if (entry->keyword_class == kQVKeywordClassChunk &&
        (entry->id == kQVChunkKindCard || entry->id == kQVChunkKindBackground)) {
        // "card buttons", "bg fields": the layer of the controls counted.
        outer = entry->id;
        if (Next(entry, token_class) != kQVTokenStatusToken) {
            // "the number of card" with nothing after it is an error in itself, so the caller must
            // not try it again as a target.
            r_counting = true;
            return Fail(kQVParseErrorPropertyCountNoPlural);
        }
        // Only plurals with ids above kQVChunkKindGroup may follow the layer word. In "the number
        // of card 3" the next token is not a plural, so this is the number of one card.
        if (entry == nullptr || entry->keyword_class != kQVKeywordClassPluralChunk ||
            entry->id <= kQVChunkKindGroup)
            return not_counting();
    } else if (entry->keyword_class != kQVKeywordClassPluralChunk) {
        return not_counting();
    }
    r_counting = true;
    // Saved now because the next read replaces entry.
    uint32_t kind = entry->id;
    // "marked" counts only when "cards" follows it.
    if (kind == kQVChunkKindMarkedCards &&
        (Next(entry, token_class) != kQVTokenStatusToken || entry == nullptr ||
         entry->keyword_class != kQVKeywordClassPluralChunk || entry->id != kQVChunkKindCard))
        return Fail(kQVParseErrorPropertyCountNoPlural);
    // A non-zero kind is what makes Eval treat the node as a count and Set refuse it.
    node_.count_kind_ = kind;
    node_.count_outer_kind_ = outer;
    QVTokenizer before;
    before.Assign(tokenizer_);
    uint32_t status = Next(entry, token_class);
    bool of =
        status == kQVTokenStatusToken && entry != nullptr &&
        (entry->keyword_class == kQVKeywordClassOf || entry->keyword_class == kQVKeywordClassIn);
    if (of) return Target(false);
    // Without "of", objects are counted in the default stack; text has nothing to count in.
    if (QVChunkKindIsText(kind) || kind == kQVChunkKindElement)
        return Fail(status == kQVTokenStatusToken ? kQVParseErrorPropertyCountTextWithoutOf
                                                  : kQVParseErrorPropertyCountNoTarget);
    // The token read while looking for "of" or "in" belongs to whatever comes next, so it is given
    // back.
    tokenizer_.Assign(before);
    auto chunk = new (std::nothrow) QVChunk(false);
    if (chunk == nullptr) return Fail(0);
    // This chunk is never parsed and gets just a position. It still has to exist, because Eval
    // takes a node without a target for a global property before it looks at count_kind_.
    chunk->SetPosition(tokenizer_);
    QVExpressionReplace(node_.target_, chunk);
    return 1;
}

// The node owns all four parts, and any of them may be null after a partial or failed parse.
QVProperty::~QVProperty() {
    delete key_;
    if (custom_name_ != nullptr) QVValueRelease(custom_name_);
    delete variable_;
    delete target_;
}

uint32_t QVProperty::Parse(QVTokenizer& tokenizer, bool the) {
    QVPropertyParser parser(*this, tokenizer, the);
    return parser.Run();
}

// The cast relies on target_ holding a QVChunk, which is what Target and Count store in it.
QVChunk* QVProperty::GetTarget() const {
    return static_cast<QVChunk*>(target_);
}

// Gives null when the variable merely holds a property's name, since assigning to that reference
// must change the property and not the variable.
QVVariableReference* QVProperty::GetRootVariable() {
    return property_id_ != kQVPropertyNamedByVariable ? variable_ : nullptr;
}

bool QVProperty::EvalContainer(QVExecContext& context, QVContainer& r_container) {
    // Anything but a plain variable answers false here without throwing.
    QVVariableReference* variable = GetRootVariable();
    return variable != nullptr && variable->EvalContainer(context, r_container);
}

// ---- Running ----------------------------------------------------------------------------------

bool QVProperty::EvalKey(QVExecContext& context, QVNameRef& r_key) {
    // No key is a success with r_key null. A key that is returned belongs to the caller, who
    // releases it.
    r_key = nullptr;
    if (key_ == nullptr) return true;
    return context.EvalExprAsNameRef(key_, kQVExecErrorPropertyName, r_key);
}

void QVProperty::Eval(QVExecContext& context, QVExecValue& r_value) {
    r_value = QVExecValueEmpty();
    PositionScope position(context, line, column);
    // The order of the tests matters: a plain variable still carries a property id, and a modified
    // function has no target, so both must be recognised before the global case.
    if (variable_ != nullptr && property_id_ != kQVPropertyNamedByVariable)
        variable_->Eval(context, r_value);
    else if (function_id_ != 0)
        EvalModifiedFunction(context, r_value);
    else if (target_ == nullptr)
        GetGlobal(context, r_value);
    else if (count_kind_ != 0)
        EvalCount(context, r_value);
    else
        GetOfChunk(context, r_value);
}

void QVProperty::Set(QVExecContext& context, QVExecValue& x_value) {
    PositionScope position(context, line, column);
    if (variable_ != nullptr && property_id_ != kQVPropertyNamedByVariable) {
        // A failed store that left no error behind is still marked as one, so the statement cannot
        // carry on as if it had worked.
        if (!variable_->SetContainerExecValue(context, x_value, kQVPutModeReplace) &&
            !context.HasError())
            context.SetStatus(kQVExecStatusError);
        return;
    }
    if (function_id_ != 0) {
        // A function's value cannot be assigned.
        QVExecValueRelease(x_value);
        context.Throw(kQVExecErrorPropertyNoSetter);
        return;
    }
    if (count_kind_ != 0) {
        // Nor can a count.
        QVExecValueRelease(x_value);
        context.Throw(kQVExecErrorPropertySet);
        return;
    }
    if (target_ == nullptr)
        SetGlobal(context, x_value);
    else
        SetOfChunk(context, x_value);
}

// Turns the node into a property id, a custom name and a key for GetOfChunk and SetOfChunk. The
// two names belong to the caller and may be null; on failure both are null and nothing needs
// releasing.
bool QVProperty::ResolveName(QVExecContext& context, uint32_t& r_property_id,
                             QVNameRef& r_custom_name, QVNameRef& r_key) {
    r_property_id = property_id_;
    r_custom_name = nullptr;
    r_key = nullptr;
    if (property_id_ != kQVPropertyNamedByVariable) {
        if (!EvalKey(context, r_key)) return false;
        // An empty key means the whole property, the same as no key.
        if (r_key != nullptr && QVNameIsEmpty(r_key)) ReleaseName(r_key);
        if (property_id_ == kQVPropertyCustom)
            r_custom_name = static_cast<QVNameRef>(QVValueRetain(custom_name_));
        return true;
    }
    QVStringRef text;
    if (!context.EvalExprAsStringRef(variable_, kQVExecErrorPropertyName, text)) return false;
    // "name[key]": the part before the first "[" names the property, the part up to the last
    // "]" (the text's last character) is the key, without the double quotes around it.
    uint32_t length = QVStringGetLength(text);
    QVRange name_range{0, length};
    bool made = true;
    uint32_t open = 0;
    while (open < length && QVStringGetCharAtIndex(text, open) != u'[')
        ++open;
    // For uList["ab"], 11 characters, open is 5 and the name is the first 5. The key range starts
    // as 6 to 10, and dropping the quotes makes it 7 to 9, which is ab. For a[] the range is empty
    // and the key is dropped. As the last character is "]", the first "[" lies before it, so end -
    // start cannot wrap below zero.
    if (open < length && length >= 2 && QVStringGetCharAtIndex(text, length - 1) == u']') {
        name_range.length = open;
        uint32_t start = open + 1, end = length - 1;
        if (end - start >= 2 && QVStringGetCharAtIndex(text, start) == u'"' &&
            QVStringGetCharAtIndex(text, end - 1) == u'"') {
            ++start;
            --end;
        }
        made = NameOfRange(text, QVRange{start, end - start}, r_key);
        if (made && QVNameIsEmpty(r_key)) ReleaseName(r_key);
    }
    QVStringRef name_text = nullptr;
    made = made && QVStringCopySubstring(text, name_range, name_text);
    QVValueRelease(text);
    if (made) {
        // A single built-in property word takes precedence; any other text is used as a custom
        // property's name. The key found above goes with either.
        uint32_t word = PropertyWordOf(name_text);
        if (word != 0) {
            r_property_id = word;
            QVValueRelease(name_text);
            return true;
        }
        r_property_id = kQVPropertyCustom;
        made = QVNameCreateAndRelease(name_text, r_custom_name);
        if (!made) QVValueRelease(name_text);
    }
    if (made) return true;
    // Shared exit for failed allocations: the key may already exist by now, while the custom name
    // does not.
    ReleaseName(r_key);
    context.Throw(kQVExecErrorPropertyName);
    return false;
}

void QVProperty::GetGlobal(QVExecContext& context, QVExecValue& r_value) {
    r_value = QVExecValueEmpty();
    QVNameRef key;
    if (!EvalKey(context, key)) return;
    bool indexed = key != nullptr && !QVNameIsEmpty(key);
    // The lookup depends on whether a key was given, so the keyed and the plain form of one
    // property can have different entries. A missing entry and an entry without a getter raise the
    // same error.
    const QVPropertyEntry* entry =
        QVHost().LookupGlobalProperty(property_id_, effective_ != 0, indexed);
    if (entry == nullptr || entry->getter == nullptr)
        context.Throw(kQVExecErrorPropertyGet);
    else
        QVPropertyFetchValue(context, *entry, indexed ? key : nullptr, r_value);
    ReleaseName(key);
}

void QVProperty::SetGlobal(QVExecContext& context, QVExecValue& x_value) {
    QVNameRef key;
    if (!EvalKey(context, key)) {
        // The value is owned here, so each path that does not reach QVPropertyStoreValue has to
        // release it.
        QVExecValueRelease(x_value);
        return;
    }
    bool indexed = key != nullptr && !QVNameIsEmpty(key);
    const QVPropertyEntry* entry =
        QVHost().LookupGlobalProperty(property_id_, effective_ != 0, indexed);
    if (entry == nullptr || entry->setter == nullptr) {
        QVExecValueRelease(x_value);
        context.Throw(kQVExecErrorPropertyNoSetter);
    } else {
        QVPropertyStoreValue(context, *entry, indexed ? key : nullptr, x_value);
    }
    ReleaseName(key);
}

void QVProperty::GetOfChunk(QVExecContext& context, QVExecValue& r_value) {
    r_value = QVExecValueEmpty();
    uint32_t id;
    QVNameRef custom_name, key;
    bool read = false;
    if (ResolveName(context, id, custom_name, key)) {
        if (id == kQVPropertyCustom)
            read = GetTarget()->GetCustomProperty(context, custom_name, key, r_value);
        else
            read = GetTarget()->GetProperty(context, id, key != nullptr ? key : kQVEmptyName,
                                            effective_ != 0, r_value);
        ReleaseName(custom_name);
        ReleaseName(key);
    }
    // An unresolved name arrives here too, with read still false. The result is released even
    // after a successful read if an error is pending, so the caller does not receive a half-made
    // value.
    if (!read || context.HasError()) {
        QVExecValueRelease(r_value);
        ThrowAt(context, kQVExecErrorPropertyGet, line, column);
    }
}

void QVProperty::SetOfChunk(QVExecContext& context, QVExecValue& x_value) {
    uint32_t id;
    QVNameRef custom_name, key;
    bool stored = false;
    if (ResolveName(context, id, custom_name, key)) {
        if (id == kQVPropertyCustom)
            stored = GetTarget()->SetCustomProperty(context, custom_name, key, x_value);
        else
            stored = GetTarget()->SetProperty(context, id, key != nullptr ? key : kQVEmptyName,
                                              effective_ != 0, x_value);
        ReleaseName(custom_name);
        ReleaseName(key);
    } else {
        // Released here only because the name did not resolve; otherwise the value has been passed
        // to the chunk's setter.
        QVExecValueRelease(x_value);
    }
    if (!stored || context.HasError()) ThrowAt(context, kQVExecErrorPropertySet, line, column);
}

void QVProperty::EvalCount(QVExecContext& context, QVExecValue& r_value) {
    r_value = QVExecValueEmpty();
    uint32_t count;
    if (target_ == nullptr || !GetTarget()->Count(context, count_kind_, count_outer_kind_, count)) {
        // Marks the run as failed without throwing an error code of its own. A count of zero is an
        // ordinary result and does not come this way.
        context.SetStatus(kQVExecStatusError);
        return;
    }
    r_value.uint_value = count;
    r_value.kind = kQVExecValueKindUInt;
}

void QVProperty::EvalModifiedFunction(QVExecContext& context, QVExecValue& r_value) {
    r_value = QVExecValueEmpty();
    if (function_id_ == kScreenRectId) {
        // The working areas: of every screen for screenRects, from the effective layout after
        // "effective".
        QVStringRef text = nullptr;
        bool effective = property_id_ == kQVPropertyEffective + kQVPropertyEnglishOffset;
        if (QVHost().ScreenRects(context, property_id_ == kQVPropertyScreenRects, true, effective,
                                 text))
            QVExecValueAdoptValueRef(r_value, text);
        return;
    }
    // The host receives the combined adjective id beside the function id, and true means it has
    // dealt with the request.
    if (QVHost().EvalModifiedFunction(context, function_id_, property_id_, r_value)) return;
    const char* name = AdjectiveFunctionName(function_id_);
    if (name != nullptr) {
        // STAND-IN(loose-ends): the adjective forms of these functions have no routine in the
        // execution library yet; the run fails cleanly, as a node without its evaluator does.
        std::fprintf(stderr, "ERROR: eval method for function %s not implemented properly\n", name);
    } else {
        std::fputs("QVProperty: ERROR bad function in eval\n", stderr);
    }
    context.SetStatus(kQVExecStatusError);
}
