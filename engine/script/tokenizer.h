// The script tokenizer: reads UTF-16 script text one token at a time for the parsers, keeps the
// line and column every node and parse error records, skips white space, comments and
// continuation lines, and answers keyword and constant questions about the current token.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/script/keywords.h"
#include "engine/script/script_position.h"
#include "foundation/value.h"

class QVObject;
class QVHandlerList;
class QVHandler;
class QVExpression;
class QVExecContext;
class QVVariableReference;

// Read statuses; 4 is the answer of a lookup that finds nothing.
enum QVTokenStatus : uint32_t {
    kQVTokenStatusError = 0,
    kQVTokenStatusToken = 1,
    kQVTokenStatusLineEnd = 2,  // a line end, a ";" or the end of a one-line comment
    kQVTokenStatusEndOfScript = 3,
    kQVTokenStatusNoMatch = 4,
};

// The class handed back with each token.
enum QVTokenClass : uint32_t {
    kQVTokenClassOther = 0,  // one character that cannot start an identifier
    kQVTokenClassOperator = 6,
    kQVTokenClassMinus = 7,
    kQVTokenClassNumber = 8,
    kQVTokenClassOpenParenthesis = 9,
    kQVTokenClassCloseParenthesis = 10,
    kQVTokenClassOpenBracket = 11,
    kQVTokenClassCloseBracket = 12,
    kQVTokenClassComma = 13,
    kQVTokenClassWord = 15,
    kQVTokenClassLiteral = 17,
    kQVTokenClassOpenBrace = 18,
    kQVTokenClassCloseBrace = 19,
    // In tag mode, the text outside the script tags.
    kQVTokenClassLiteralText = 20,
};

// Character classes of the tokenizer.
enum QVCharClass : uint8_t {
    kQVCharClassUnicode = 0,  // decided by the identifier properties
    kQVCharClassEnd = 2,
    kQVCharClassLineEnd = 3,
    kQVCharClassSpace = 4,
    kQVCharClassComment = 5,
    kQVCharClassOperator = 6,
    kQVCharClassMinus = 7,
    kQVCharClassNumber = 8,
    kQVCharClassOpenParenthesis = 9,
    kQVCharClassCloseParenthesis = 10,
    kQVCharClassOpenBracket = 11,
    kQVCharClassCloseBracket = 12,
    kQVCharClassComma = 13,
    kQVCharClassSeparator = 14,
    kQVCharClassWord = 15,
    kQVCharClassContinuation = 16,
    kQVCharClassQuote = 17,
    kQVCharClassOpenBrace = 18,
    kQVCharClassCloseBrace = 19,
    kQVCharClassQuestion = 21,
};

// Parse errors the tokenizer reports itself.
enum : uint32_t {
    kQVParseErrorUnclosedComment = 267,
    kQVParseErrorUnclosedLiteral = 268,
};

uint8_t QVTokenizerGetCharClass(uint32_t codepoint);

class QVTokenizer {
public:
    // An empty tokenizer: no text, every read is the end of the script.
    QVTokenizer();
    ~QVTokenizer();
    QVTokenizer(const QVTokenizer&) = delete;
    QVTokenizer& operator=(const QVTokenizer&) = delete;

    // Construction. Each starts with an empty token and the position at the first character;
    // a tokenizer may be initialised again. False when memory runs out (then empty).
    // A whole script as UTF-16 data ending in one zero unit: line 1, column 1. Data without
    // that zero is read from a terminated copy.
    [[nodiscard]] bool InitWithData(QVDataRef data, QVObject* object, QVHandlerList* handler_list);
    // A whole script of an object: line 1, column 1.
    [[nodiscard]] bool InitWithObjectAndString(QVObject* object, QVHandlerList* handler_list,
                                               QVStringRef string);
    // A plain string: no object, handler list or handler; line 0, column 0.
    [[nodiscard]] bool InitWithString(QVStringRef string);
    // Bound to the context's object, handler list and handler; line 0, column 0. The empty
    // form has no text.
    [[nodiscard]] bool InitForContext(const QVExecContext& context, QVStringRef string);
    void InitEmptyForContext(const QVExecContext& context);
    // The other's text (shared) and whole state, except an empty token name and last token
    // class 0.
    void InitCopy(const QVTokenizer& other);
    // The other's text and whole state, token name included: returns to a saved state.
    void Assign(const QVTokenizer& other);

    // Reading.
    [[nodiscard]] uint32_t NextToken(uint32_t& r_token_class);
    [[nodiscard]] uint32_t NextTokenSkippingLineEnds(uint32_t& r_token_class);
    // Past the rest of the statement and its line end or ";": 1, or 3 at the end.
    uint32_t SkipLineEnd();
    // Moves back so that the current token is read again, or right after a read that gave no
    // token, so that the previous token is; clears the token.
    void Backup();
    void ClearToken();

    // The current token. The name and string are created on first request and belong to the
    // tokenizer (no new reference); they stay valid until the next read or backup. When memory
    // runs out the name is the empty one and every later read fails.
    QVNameRef GetTokenName();
    QVStringRef GetTokenString();
    // The token's text equals the native text caselessly.
    [[nodiscard]] bool TokenIs(const char* native) const;
    // 1 and the row, or 4; always 4 after a quoted literal or for an empty token.
    uint32_t LookupKeyword(uint16_t table, const QVKeywordEntry*& r_entry) const;
    // Takes the next token when it is a word or operator of the table with that keyword class
    // and the id (any id when 0): 1; otherwise backs up and answers 4, or answers the read
    // status when no token was read.
    uint32_t SkipToken(uint16_t table, uint32_t keyword_class, uint16_t id);
    // A literal node for the constant the token names: 1, or 4 when it names none (always
    // after a quoted literal). The caller owns the node.
    uint32_t LookupConstant(QVExpression*& r_expression);
    // The token is a constant whose text is its own value: the string constants done, down,
    // left, right and up, or true, false and infinity, written exactly so.
    [[nodiscard]] bool IsLiteralConstant() const;

    // Variables at the parse position, asked of the handler being parsed or, without one, of
    // the handler list. Each answers 1 with a new reference expression the caller owns.
    // 4 when the name is not declared.
    [[nodiscard]] uint32_t FindVariableReference(QVNameRef name, QVVariableReference*& r_reference);
    // 1 found or declared (a new local of the handler, else a script local of the list, with
    // the initial value); 0 when it can be declared nowhere.
    [[nodiscard]] uint32_t FindOrCreateVariable(QVNameRef name, QVValueRef initial_value,
                                                QVVariableReference*& r_reference);
    // The same, a new variable holding its own name as an unquoted literal.
    [[nodiscard]] uint32_t FindOrCreateUnquotedVariable(QVNameRef name,
                                                        QVVariableReference*& r_reference);

    // One expression (single factor: one complete operand; comma allowed: a comma at depth 0
    // builds a comma list). 1, or 0 with a parse error added. The caller owns the root.
    [[nodiscard]] uint32_t ParseExpression(bool single_factor, bool comma_allowed,
                                           QVExpression*& r_root);

    // Position primitives, in code points; the column counts code units.
    void Advance(uint32_t count);
    // Moves to an offset in code units (clamped to the end) and re-reads the character there;
    // line and column are left to the caller.
    void SetPosition(uint32_t offset);
    uint32_t PeekChar() const;
    uint32_t PeekChar(uint32_t ahead) const;
    [[nodiscard]] static bool IsIdentifierChar(uint32_t codepoint, bool first);

    // The position every node and parse error records: the current line and the column at
    // which the token before the current one began, at least 1.
    void GetRecordedPosition(uint16_t& r_line, uint16_t& r_column) const;

    uint16_t GetLine() const { return line_; }
    // Before the first read: the text's first line counts as this line (text run by "do").
    void SetLine(uint16_t line) { line_ = token_start_.line = previous_token_start_.line = line; }
    uint16_t GetColumn() const { return column_; }
    uint32_t GetLastTokenClass() const { return last_token_class_; }
    // The token's characters (for a quoted literal, those between the quotes).
    const char16_t* GetTokenChars() const { return units_ + token_offset_; }
    uint32_t GetTokenLength() const { return token_length_; }
    // Offsets in code units from the start of the text.
    uint32_t GetTokenOffset() const { return token_offset_; }
    uint32_t GetTokenStart() const { return token_start_.offset; }
    uint32_t GetPosition() const { return position_; }
    uint32_t GetLength() const { return length_; }
    uint32_t GetCurrentChar() const { return char_; }

    QVObject* GetObject() const { return object_; }
    QVHandlerList* GetHandlerList() const { return handler_list_; }
    QVHandler* GetHandler() const { return handler_; }
    void SetHandler(QVHandler* handler) { handler_ = handler; }

    // While set, a backslash inside a quoted literal takes the next character into it, so a
    // quote after a backslash does not end the literal (the format and match functions).
    [[nodiscard]] bool GetBackslashMode() const { return backslash_mode_; }
    void SetBackslashMode(bool on) { backslash_mode_ = on; }

    // Tag mode: "?>" ends the statement before it, and the text from there to the next "<?"
    // (or the end) is one token of the literal-text class, a statement of its own. The script
    // starts inside the tags; an empty text between the tags makes no token.
    [[nodiscard]] bool GetTagMode() const { return tag_mode_; }
    void SetTagMode(bool on) { tag_mode_ = on; }

private:
    // A place in the text with its line and column, so backing up restores both exactly.
    struct Mark {
        uint32_t offset;
        uint16_t line;
        uint16_t column;
    };

    [[nodiscard]] bool InitWithUnits(QVStringRef string, uint16_t line, uint16_t column);
    [[nodiscard]] static bool AllocateText(uint32_t length, char16_t*& r_units);
    [[nodiscard]] static bool AdoptText(char16_t* units, uint32_t length, QVDataRef& r_text);
    void Start(QVDataRef text, uint16_t line, uint16_t column);
    void Reset();
    void CopyState(const QVTokenizer& other);
    // The code point at the position; the terminating zero stands at the end.
    void ReadChar() {
        char16_t unit = units_[position_];
        if (unit >= 0xD800 && unit <= 0xDBFF) return ReadSurrogate();
        char_ = unit;
        char_width_ = 1;
    }
    void ReadSurrogate();
    // One code point forward; the end of the text is never passed.
    void Step() {
        if (position_ >= length_) return;
        position_ += char_width_;
        column_ = QVScriptPositionSaturate(uint32_t(column_) + char_width_);
        ReadChar();
    }
    void NewLine();
    uint8_t CurrentClass() const;
    void SkipAscii(uint32_t end);
    [[nodiscard]] bool AtEnd() const { return CurrentClass() == kQVCharClassEnd; }
    void SkipToLineEnd();
    [[nodiscard]] bool SkipBlockComment();
    uint32_t NoToken(uint32_t status, uint32_t& r_token_class);
    void ReadNumber();
    void ReadWord();
    void ReadWordCharacters();
    [[nodiscard]] bool ReadLiteral();
    // At "?>" in tag mode.
    [[nodiscard]] bool AtCloseTag() const { return tag_mode_ && char_ == '?' && PeekChar() == '>'; }
    [[nodiscard]] uint32_t ReadLiteralText(uint32_t& r_token_class);
    void ResetTokenName();
    // The token as folded native bytes for a table search; false when it cannot match.
    [[nodiscard]] bool NativeToken(char* r_bytes, uint32_t& r_length) const;

    QVDataRef text_ = nullptr;  // UTF-16 units and a terminating zero
    const char16_t* units_;
    uint32_t length_ = 0;
    QVObject* object_ = nullptr;
    QVHandlerList* handler_list_ = nullptr;
    QVHandler* handler_ = nullptr;
    uint32_t position_ = 0;
    uint16_t line_ = 0;
    uint16_t column_ = 0;
    Mark token_start_{};
    Mark previous_token_start_{};
    uint32_t token_offset_ = 0;
    uint32_t token_length_ = 0;
    QVNameRef token_name_ = nullptr;  // null until asked for
    uint32_t last_token_class_ = 0;
    uint32_t char_ = 0;
    uint8_t char_width_ = 1;
    bool backslash_mode_ = false;
    bool tag_mode_ = false;
    // In tag mode: the position is where a literal text begins (just after "?>"); where the
    // last literal text began; and just after its "<?", where it ends its statement until
    // the line end is skipped. kNoOffset when none.
    bool literal_next_ = false;
    uint32_t literal_start_ = kNoOffset;
    uint32_t literal_end_ = kNoOffset;
    static constexpr uint32_t kNoOffset = 0xFFFFFFFF;
    // A token's name could not be made: every later token is an error, so that the parse
    // fails instead of going on with an empty name.
    bool out_of_memory_ = false;
};
