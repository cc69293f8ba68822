// The expression parser: reads one expression from the tokenizer and builds its tree of nodes
// by binding strength. Operands hang as the right operand of the operator or group that awaits
// them; a binary operator takes the operand before it as its left operand.
#include <new>

#include "engine/script/chunk.h"
#include "engine/script/container.h"
#include "engine/script/error_list.h"
#include "engine/script/expression.h"
#include "engine/script/handler.h"
#include "engine/script/handler_call.h"
#include "engine/script/keywords.h"
#include "engine/script/layer_calls.h"
#include "engine/script/property.h"
#include "engine/script/tokenizer.h"
#include "foundation/convert.h"
#include "foundation/name.h"
#include "foundation/string.h"

namespace {

enum : uint32_t {
    kParseErrorBadChunk = 109,
    kParseErrorBadFunction = 110,
    kParseErrorOperandExpected = 112,
    kParseErrorMisplacedUnary = 113,
    kParseErrorIncomplete = 114,
    kParseErrorOpenParenthesis = 116,
    kParseErrorBadOperand = 117,
    kParseErrorBadNumber = 118,
    kParseErrorBadContinuation = 119,
    kParseErrorBadProperty = 297,
};

constexpr uint32_t kRankGroup = 1;
constexpr uint32_t kRankPower = 12;
constexpr uint32_t kRankUnary = 13;
constexpr uint32_t kRankOperand = 14;
// An operator whose parse took the operand that follows it.
constexpr uint32_t kParseTookOperand = 5;

class ExpressionParser {
public:
    ExpressionParser(QVTokenizer& tokenizer, bool single_factor, bool comma_allowed)
        : tokenizer_(tokenizer),
          single_factor_(single_factor),
          comma_allowed_(comma_allowed),
          comma_(comma_allowed) {}

    uint32_t Run(QVExpression*& r_root);

private:
    enum Step { kNext, kDone, kFailed };

    Step Token(uint32_t token_class);
    Step Keyword(const QVKeywordEntry& entry, uint32_t token_class);
    Step Word(uint32_t token_class);
    Step Number();
    Step CloseParenthesis();
    Step Function(const QVKeywordEntry& entry);
    // A property reference tried at the word just read. A property word that is none here
    // becomes an unquoted literal (or an error after "the"); any other word after "the" is a
    // call of a function handler of that name.
    Step Property(bool property_word);
    Step Chunk();
    Step UnaryOperator(QVExpression* node);
    Step BinaryOperator(uint16_t id);
    Step Comma();

    Step Fail(uint32_t code) {
        if (code != 0) gQVParseErrors->AddAtToken(code, tokenizer_);
        return kFailed;
    }
    Step Done() {
        tokenizer_.Backup();
        return kDone;
    }
    // A node that becomes the operand awaited. The node is deleted when it cannot be placed.
    bool PlaceOperand(QVExpression* node);
    void InsertBinary(QVExpression* node);

    QVTokenizer& tokenizer_;
    bool single_factor_;
    bool comma_allowed_;
    bool comma_;
    bool expecting_ = true;
    bool the_ = false;
    uint32_t depth_ = 0;
    QVExpression* root_ = nullptr;
    QVExpression* current_ = nullptr;  // awaits the next operand as its right operand
    QVExpression* top_ = nullptr;      // the last operator inserted
};

bool ExpressionParser::PlaceOperand(QVExpression* node) {
    if (root_ == nullptr) {
        root_ = node;
        top_ = node;
    } else if (current_ != nullptr && current_->right == nullptr) {
        current_->right = node;
        node->root = current_;
    } else {
        delete node;
        return false;
    }
    expecting_ = false;
    the_ = false;
    return true;
}

void ExpressionParser::InsertBinary(QVExpression* node) {
    QVExpression* t = top_ != nullptr ? top_ : root_;
    if (t->rank < node->rank) {
        node->left = t->right;
        if (node->left != nullptr) node->left->root = node;
        node->root = t;
        t->right = node;
    } else {
        // "^" groups to the right: a power climbs over no other power, so that a ^ b ^ c ^ d
        // nests as a ^ (b ^ (c ^ d)).
        bool power = node->rank == kRankPower;
        while (t->root != nullptr &&
               (power ? t->root->rank > node->rank : t->root->rank >= node->rank))
            t = t->root;
        if (t->rank == kRankPower && power) {
            node->left = t->right;
            if (node->left != nullptr) node->left->root = node;
            node->root = t;
            t->right = node;
        } else {
            QVExpression* above = t->root;
            node->left = t;
            t->root = node;
            node->root = above;
            if (above != nullptr)
                above->right = node;
            else
                root_ = node;
        }
    }
    top_ = current_ = node;
}

uint32_t ExpressionParser::Run(QVExpression*& r_root) {
    // A copy of the tokenizer to return to, released on every path.
    QVTokenizer start;
    start.InitCopy(tokenizer_);
    uint32_t token_class;
    uint32_t status = tokenizer_.NextToken(token_class);
    Step step = status == kQVTokenStatusToken ? kNext : Fail(kParseErrorIncomplete);
    while (step == kNext) {
        step = Token(token_class);
        if (step != kNext) break;
        if (single_factor_ && depth_ == 0 && !expecting_) {
            step = kDone;
            break;
        }
        status = tokenizer_.NextToken(token_class);
        if (status != kQVTokenStatusToken) {
            if (expecting_)
                step = Fail(kParseErrorIncomplete);
            else if (depth_ == 0)
                step = kDone;
            else
                step = Fail(kParseErrorOpenParenthesis);
        }
    }
    if (step != kDone) {
        // A failed parse hands out nothing: the callers own only complete expressions.
        delete root_;
        root_ = nullptr;
    }
    r_root = root_;
    return step == kDone ? 1 : 0;
}

ExpressionParser::Step ExpressionParser::Token(uint32_t token_class) {
    if (!expecting_) {
        switch (token_class) {
            case kQVTokenClassOperator:
            case kQVTokenClassMinus:
            case kQVTokenClassCloseParenthesis:
                break;
            case kQVTokenClassComma:
                if (comma_) return Comma();
                return depth_ == 0 ? Done() : Fail(kParseErrorBadContinuation);
            case kQVTokenClassWord: {
                const QVKeywordEntry* entry;
                if (tokenizer_.LookupKeyword(kQVKeywordTableFactor, entry) == kQVTokenStatusToken &&
                    (entry->keyword_class == kQVKeywordClassUnaryOperator ||
                     entry->keyword_class == kQVKeywordClassBinaryOperator))
                    return Keyword(*entry, token_class);
                return depth_ == 0 ? Done() : Fail(kParseErrorBadContinuation);
            }
            default:
                return depth_ == 0 ? Done() : Fail(kParseErrorBadContinuation);
        }
    } else {
        switch (token_class) {
            case kQVTokenClassNumber:
                return Number();
            case kQVTokenClassComma:
                if (comma_) return Fail(kParseErrorOperandExpected);
                {
                    auto literal = new (std::nothrow) QVLiteral(kQVEmptyName);
                    if (literal == nullptr || !PlaceOperand(literal)) return Fail(0);
                }
                return Done();
            case kQVTokenClassLiteral: {
                auto literal = new (std::nothrow) QVLiteral(tokenizer_.GetTokenName());
                if (literal == nullptr || !PlaceOperand(literal)) return Fail(0);
                return kNext;
            }
            default:
                break;
        }
    }
    const QVKeywordEntry* entry;
    if (tokenizer_.LookupKeyword(kQVKeywordTableFactor, entry) == kQVTokenStatusToken)
        return Keyword(*entry, token_class);
    return Word(token_class);
}

ExpressionParser::Step ExpressionParser::Number() {
    QVStringRef text = tokenizer_.GetTokenString();
    double number;
    if (!QVTypeConvertStringToReal(text, number, false)) return Fail(kParseErrorBadNumber);
    // The literal keeps the text as written, with its number cached on it.
    (void)QVStringSetNumericValue(text, number);  // a hint: a mutable string keeps none
    auto literal = new (std::nothrow) QVLiteral(tokenizer_.GetTokenName());
    if (literal == nullptr || !PlaceOperand(literal)) return Fail(0);
    return kNext;
}

ExpressionParser::Step ExpressionParser::Keyword(const QVKeywordEntry& entry,
                                                 uint32_t token_class) {
    switch (entry.keyword_class) {
        case kQVKeywordClassThe:
            if (!expecting_) return depth_ == 0 ? Done() : Fail(kParseErrorBadContinuation);
            the_ = true;
            return kNext;
        case kQVKeywordClassChunk:
            if (!expecting_) return depth_ == 0 ? Done() : Fail(kParseErrorBadContinuation);
            // After "the", the chunk word url is the property of that name.
            if (the_ && QVPropertyMatchChunkWord(entry.keyword_class, entry.id) != 0)
                return Property(true);
            return Chunk();
        case kQVKeywordClassFunction:
            return Function(entry);
        case kQVKeywordClassOpenParenthesis:
        case kQVKeywordClassUnaryOperator: {
            QVExpression* node = gQVSyntaxCalls.new_operator(entry.id);
            if (node == nullptr) return Fail(0);
            if (entry.keyword_class == kQVKeywordClassOpenParenthesis) {
                comma_ = true;
                ++depth_;
            }
            return UnaryOperator(node);
        }
        case kQVKeywordClassPlusOrMinus: {
            bool unary =
                root_ == nullptr ||
                (current_ != nullptr && current_->rank == kRankGroup &&
                 current_->right == nullptr) ||
                (current_ != nullptr && current_->left != nullptr && current_->right == nullptr);
            if (!unary) return BinaryOperator(entry.id);
            QVExpression* node = gQVSyntaxCalls.new_operator(entry.id);
            if (node == nullptr) return Fail(0);
            if (node->Parse(tokenizer_, the_) == 0) {
                delete node;
                return Fail(0);
            }
            node->rank = kRankUnary;
            if (!PlaceOperand(node)) return Fail(kParseErrorMisplacedUnary);
            current_ = top_ = node;
            expecting_ = true;
            return kNext;
        }
        case kQVKeywordClassBinaryOperator:
            return BinaryOperator(entry.id);
        case kQVKeywordClassCloseParenthesis:
            return CloseParenthesis();
        case kQVKeywordClassProperty:
            if (!expecting_) return depth_ == 0 ? Done() : Fail(kParseErrorBadContinuation);
            return Property(true);
        default: {
            if (!expecting_) return depth_ == 0 ? Done() : Fail(kParseErrorBadContinuation);
            (void)token_class;
            Step step = Fail(kParseErrorBadOperand);
            tokenizer_.Backup();
            return step;
        }
    }
}

ExpressionParser::Step ExpressionParser::UnaryOperator(QVExpression* node) {
    uint32_t result = node->Parse(tokenizer_, the_);
    if (result == 0) {
        delete node;
        return Fail(0);
    }
    if (!PlaceOperand(node)) return Fail(kParseErrorMisplacedUnary);
    current_ = top_ = node;
    // An operator that took its operand leaves a complete operand behind.
    expecting_ = result != kParseTookOperand;
    return kNext;
}

ExpressionParser::Step ExpressionParser::BinaryOperator(uint16_t id) {
    if (expecting_) return Fail(kParseErrorOperandExpected);
    QVExpression* node = gQVSyntaxCalls.new_operator(id);
    if (node == nullptr) return Fail(0);
    uint32_t result = node->Parse(tokenizer_, the_);
    if (result == 0) {
        delete node;
        return Fail(0);
    }
    InsertBinary(node);
    if (result == kParseTookOperand) {
        node->right = node->left;
        node->left = nullptr;
        expecting_ = false;
    } else {
        expecting_ = true;
    }
    return kNext;
}

ExpressionParser::Step ExpressionParser::Comma() {
    auto node = new (std::nothrow) QVCommaExpression;
    if (node == nullptr) return Fail(0);
    // The comma keeps the base's parse, which only records the position.
    (void)node->Parse(tokenizer_, false);
    InsertBinary(node);
    expecting_ = true;
    return kNext;
}

ExpressionParser::Step ExpressionParser::CloseParenthesis() {
    if (depth_ == 0) return expecting_ ? Fail(kParseErrorIncomplete) : Done();
    if (current_ == nullptr || current_->right == nullptr) return Fail(kParseErrorIncomplete);
    QVExpression* group = current_;
    while (group != nullptr && group->rank != kRankGroup) {
        top_ = group;
        group = group->root;
    }
    if (group == nullptr) return Fail(kParseErrorIncomplete);
    group->rank = kRankOperand;
    if (--depth_ == 0) comma_ = comma_allowed_;
    if (group->root != nullptr) {
        current_ = top_ = group->root;
    } else {
        top_ = group;
        current_ = nullptr;
    }
    expecting_ = false;
    return kNext;
}

ExpressionParser::Step ExpressionParser::Function(const QVKeywordEntry& entry) {
    if (!expecting_) return depth_ == 0 ? Done() : Fail(kParseErrorBadContinuation);
    QVExpression* node = gQVSyntaxCalls.new_function(entry.id);
    if (node == nullptr) return Fail(kParseErrorBadFunction);
    // Where to go back to when the word turns out to be no call of the built-in function.
    QVTokenizer before;
    before.Assign(tokenizer_);
    // Only a call that failed without any error (even a suppressed one) is tried again as a
    // handler call: a nested failure retried at every level would take exponential time.
    uint32_t raised = gQVParseErrors->GetRaisedCount();
    bool the = the_;
    if (node->Parse(tokenizer_, the) == 1) {
        if (!PlaceOperand(node)) return Fail(0);
        return kNext;
    }
    delete node;
    if (the || gQVParseErrors->GetRaisedCount() != raised) return Fail(kParseErrorBadFunction);
    tokenizer_.Assign(before);
    return Word(kQVTokenClassWord);
}

ExpressionParser::Step ExpressionParser::Chunk() {
    tokenizer_.Backup();
    auto chunk = new (std::nothrow) QVChunk(false);
    if (chunk == nullptr) return Fail(0);
    if (chunk->Parse(tokenizer_, the_) != 1) {
        delete chunk;
        return Fail(kParseErrorBadChunk);
    }
    if (!PlaceOperand(chunk)) return Fail(0);
    return kNext;
}

ExpressionParser::Step ExpressionParser::Property(bool property_word) {
    QVTokenizer after_word;
    after_word.Assign(tokenizer_);
    tokenizer_.Backup();
    auto node = new (std::nothrow) QVProperty;
    if (node == nullptr) return Fail(0);
    // Where a failure is an error anyway, the reference's own errors say best what is wrong;
    // elsewhere the attempt is silent.
    bool report = property_word && (the_ || gQVExplicitVariables);
    uint16_t errors = gQVParseErrors->GetCount();
    if (!report) ++gQVSuppressErrors;
    uint32_t parsed = node->Parse(tokenizer_, the_);
    if (!report) --gQVSuppressErrors;
    if (parsed == 1) {
        if (!PlaceOperand(node)) return Fail(0);
        return kNext;
    }
    delete node;
    tokenizer_.Assign(after_word);
    if (report)
        return Fail(gQVParseErrors->GetCount() == errors ? uint32_t(kParseErrorBadProperty) : 0u);
    QVNameRef name = tokenizer_.GetTokenName();
    if (property_word) {
        auto literal = new (std::nothrow) QVLiteral(name);
        if (literal == nullptr || !PlaceOperand(literal)) return Fail(0);
        return kNext;
    }
    if (QVNameIsEmpty(name)) return Fail(kParseErrorBadOperand);
    // A function handler called in its "the" form.
    auto call = new (std::nothrow) QVFunctionCall(name);
    if (call == nullptr) return Fail(0);
    if (call->Parse(tokenizer_, true) != 1) {
        delete call;
        return Fail(0);
    }
    if (!PlaceOperand(call)) return Fail(0);
    return kNext;
}

ExpressionParser::Step ExpressionParser::Word(uint32_t token_class) {
    if (!expecting_ || token_class != kQVTokenClassWord) return Fail(kParseErrorBadOperand);
    QVNameRef name = tokenizer_.GetTokenName();
    QVExpression* node = nullptr;
    // After "the": a custom property, a property named by a variable, or a function handler.
    if (the_) return Property(false);
    if (tokenizer_.LookupConstant(node) == kQVTokenStatusToken) {
        if (!PlaceOperand(node)) return Fail(0);
        return kNext;
    }
    // The token after the word decides between a variable and a function call.
    QVNameRef held = static_cast<QVNameRef>(QVValueRetain(name));
    uint32_t next_class = 0;
    uint32_t next_status = tokenizer_.NextToken(next_class);
    if (next_status == kQVTokenStatusToken) tokenizer_.Backup();
    bool open_parenthesis =
        next_status == kQVTokenStatusToken && next_class == kQVTokenClassOpenParenthesis;
    bool open_bracket =
        next_status == kQVTokenStatusToken && next_class == kQVTokenClassOpenBracket;
    QVVariableReference* reference = nullptr;
    Step step = kNext;
    if (open_parenthesis) {
        node = new (std::nothrow) QVFunctionCall(held);
        if (node == nullptr) step = Fail(0);
    } else if (tokenizer_.FindVariableReference(held, reference) == kQVTokenStatusToken) {
        node = reference;
    } else if (open_bracket && !gQVExplicitVariables) {
        if (tokenizer_.FindOrCreateVariable(held, kQVEmptyString, reference) == kQVTokenStatusToken)
            node = reference;
        else
            step = Fail(kParseErrorBadOperand);
    } else if (gQVExplicitVariables) {
        step = Fail(kParseErrorBadNumber);
    } else if (tokenizer_.FindOrCreateUnquotedVariable(held, reference) == kQVTokenStatusToken) {
        node = reference;
    } else {
        step = Fail(kParseErrorBadOperand);
    }
    QVValueRelease(held);
    if (step != kNext) return step;
    uint32_t parsed = node->Parse(tokenizer_, false);
    if (parsed == 1 && node == reference) parsed = reference->ParseKeys(tokenizer_);
    if (parsed != 1) {
        delete node;
        return Fail(kParseErrorBadOperand);
    }
    if (!PlaceOperand(node)) return Fail(0);
    return kNext;
}

}  // namespace

extern "C" {
uint8_t gQVExplicitVariables = 0;
}

uint32_t QVTokenizer::ParseExpression(bool single_factor, bool comma_allowed,
                                      QVExpression*& r_root) {
    r_root = nullptr;
    // Nested calls and arguments recurse: a text nested too deep for the native stack is
    // refused instead of exhausting it.
    QVRecursionScope recursion;
    if (!recursion.Entered()) {
        gQVParseErrors->AddAtToken(kQVParseErrorStackExhausted, *this);
        return 0;
    }
    ExpressionParser parser(*this, single_factor, comma_allowed);
    return parser.Run(r_root);
}
