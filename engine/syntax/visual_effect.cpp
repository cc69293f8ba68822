/*
 * Turns an effect name and the words after it into direction, speed, image, sound and options, and
 * queues the result with the host. The same clause parser runs twice: over the script when the
 * statement is parsed, and in Exec over the evaluated text of the name, using a temporary command.
 * That lets a name computed at run time carry its own effect words. Exec then merges the two
 * results, preferring what the text says, and hands them over in one call. Options form a linked
 * list owned by the command that parsed them.
 */
#include "engine/syntax/visual_effect.h"

#include <new>

#include "engine/script/error_list.h"
#include "engine/script/exec_context.h"
#include "engine/script/expression.h"
#include "engine/script/handler.h"
#include "engine/script/keywords.h"
#include "engine/script/navigation_calls.h"
#include "engine/script/script_host.h"
#include "engine/script/tokenizer.h"
#include "engine/syntax/parse_words.h"
#include "foundation/auto_ref.h"
#include "foundation/string.h"

namespace {

// Ids of the visual-effect table.
enum : uint32_t {
    kEffectWord = 1,
    // Directions, speeds and images are recognised by comparing against the ends of their ranges,
    // so the ids within each range must stay contiguous.
    kFirstDirection = 3,
    kLastDirection = 13,
    kVery = 29,
    kVerySlow = 30,
    kSlow = 31,
    kNormal = 32,
    kFast = 33,
    kVeryFast = 34,
    kFirstImage = 37,
    kLastImage = 41,
    kWith = 42,
    kSound = 43,
    kIdProperty = 221,
};

}  // namespace

QVVisualEffectCommand::~QVVisualEffectCommand() {
    delete name_;
    delete sound_;
    // The next pointer is read before its node is deleted. The key gives back the reference taken
    // in ParseWith, while the value is an expression the option owns.
    while (options_ != nullptr) {
        Option* next = options_->next;
        QVValueRelease(options_->key);
        delete options_->value;
        delete options_;
        options_ = next;
    }
}

uint32_t QVVisualEffectCommand::CountOptions() const {
    uint32_t count = 0;
    for (const Option* option = options_; option != nullptr; option = option->next)
        count += 1;
    return count;
}

uint32_t QVVisualEffectCommand::Parse(QVTokenizer& tokenizer) {
    SetPosition(tokenizer);
    return ParseClause(tokenizer);
}

uint32_t QVVisualEffectCommand::ParseClause(QVTokenizer& tokenizer) {
    uint16_t id;
    QVTokenizer before;
    // Looks ahead for the optional word "effect". Only that word moves the restart point forward;
    // another table word is left to be read again as the name.
    before.Assign(tokenizer);
    if (QVSyntaxSkipTableWord(tokenizer, kQVKeywordTableVisualEffect, id) && id == kEffectWord)
        before.Assign(tokenizer);
    tokenizer.Assign(before);
    // A table word that names the effect is its keyword as well as its name.
    if (QVSyntaxSkipTableWord(tokenizer, kQVKeywordTableVisualEffect, id)) {
        // Going back lets the operand parse below read the same word, so name_ is filled whether
        // or not the name is a keyword.
        effect_ = id;
        tokenizer.Assign(before);
    }
    if (!QVSyntaxParseOperand(tokenizer, false, name_))
        return QVSyntaxFail(tokenizer, kQVParseErrorEffect);
    for (;;) {
        before.Assign(tokenizer);
        uint32_t token_class;
        // The end of the line or a token that cannot be an effect word ends the clause
        // successfully. The token is put back for whoever parses next.
        if (tokenizer.NextToken(token_class) != kQVTokenStatusToken) {
            tokenizer.Assign(before);
            return 1;
        }
        if (token_class != kQVTokenClassWord && token_class != kQVTokenClassLiteral) {
            tokenizer.Assign(before);
            return 1;
        }
        const QVKeywordEntry* entry;
        if (tokenizer.LookupKeyword(kQVKeywordTableVisualEffect, entry) != kQVTokenStatusToken)
            return QVSyntaxFail(tokenizer, kQVParseErrorEffect);
        uint32_t word = entry->id;
        if (word >= kFirstDirection && word <= kLastDirection) {
            if (direction_ != 0) return QVSyntaxFail(tokenizer, kQVParseErrorEffectDirection);
            direction_ = word;
        } else if (word >= kVery && word <= kFast) {
            // "very" is held as a speed of its own until the next speed word settles it: "very
            // fast" goes 29, then 34, and "very slow" goes 29, then 30. Without "very" before it,
            // a later speed word replaces an earlier one.
            if (speed_ == kVery)
                speed_ = word == kFast ? kVeryFast : kVerySlow;
            else
                speed_ = word;
        } else if (word >= kFirstImage && word <= kLastImage) {
            image_ = word;
        } else if (word == kWith) {
            // "with" is the last part of the clause, so the loop is not resumed after it.
            return ParseWith(tokenizer);
        }
    }
}

uint32_t QVVisualEffectCommand::ParseWith(QVTokenizer& tokenizer) {
    uint16_t id;
    QVTokenizer before;
    before.Assign(tokenizer);
    if (QVSyntaxSkipTableWord(tokenizer, kQVKeywordTableVisualEffect, id) && id == kSound) {
        if (!QVSyntaxParseOperand(tokenizer, true, sound_))
            return QVSyntaxFail(tokenizer, kQVParseErrorEffect);
        // After a sound, options follow only if "and" joins them on; otherwise the clause is
        // complete.
        if (!QVSyntaxSkipWord(tokenizer, "and")) return 1;
    } else {
        tokenizer.Assign(before);
    }
    // A bad option fails the statement, so no run starts with an error left in the list.
    do {
        uint32_t token_class;
        if (tokenizer.NextToken(token_class) != kQVTokenStatusToken ||
            token_class != kQVTokenClassWord)
            return QVSyntaxFail(tokenizer, kQVParseErrorEffectOption);
        auto option = new (std::nothrow) Option{options_, nullptr, nullptr, false};
        if (option == nullptr) return QVSyntaxFail(tokenizer, kQVParseErrorEffectOption);
        option->key = static_cast<QVStringRef>(QVValueRetain(tokenizer.GetTokenString()));
        // The option joins the list before its value is parsed, so on a failure below the
        // destructor still frees it and its key.
        options_ = option;
        // An "id" between key and value is optional. Any other token is put back, to be read as
        // the start of the value.
        before.Assign(tokenizer);
        const QVKeywordEntry* entry;
        if (tokenizer.NextToken(token_class) == kQVTokenStatusToken &&
            tokenizer.LookupKeyword(kQVKeywordTableFactor, entry) == kQVTokenStatusToken &&
            entry->keyword_class == kQVKeywordClassProperty && entry->id == kIdProperty)
            option->is_id = true;
        else
            tokenizer.Assign(before);
        if (!QVSyntaxParseOperand(tokenizer, true, option->value))
            return QVSyntaxFail(tokenizer, kQVParseErrorEffectOption);
    } while (QVSyntaxSkipWord(tokenizer, "and"));
    return 1;
}

void QVVisualEffectCommand::Exec(QVExecContext& context) {
    QVAutoStringRef name, sound;
    if (!context.EvalExprAsStringRef(name_, kQVExecErrorEffect, name.Out()) ||
        !context.EvalOptionalExprAsStringRef(sound_, kQVEmptyString, kQVExecErrorEffect,
                                             sound.Out()))
        return;
    // The text of the name is read again as effect words for this run only; the statement
    // keeps what it parsed.
    QVVisualEffectCommand named;
    // Effect and image are copied in, so they change only if the text names others. Direction and
    // speed keep their defaults, which is how the merge below tells whether the text gave them.
    named.effect_ = effect_;
    named.image_ = image_;
    QVTokenizer tokenizer;
    if (tokenizer.InitForContext(context, name)) {
        ++gQVSuppressErrors;
        // The outcome is not checked: if the text stops making sense partway, the words read
        // before that point still count.
        named.ParseClause(tokenizer);
        --gQVSuppressErrors;
    }
    uint32_t direction = named.direction_ != 0 ? named.direction_ : direction_;
    // Normal is also the default, so it counts as not given. With "fast" in the statement and no
    // speed word in the text, 32 gives way to 33; "very slow" in the text gives 30 and wins.
    uint32_t speed = named.speed_ != kNormal ? named.speed_ : speed_;
    uint32_t count = named.CountOptions() + CountOptions();
    QVVisualEffectParam* params = nullptr;
    if (count != 0) {
        // The parentheses zero the array, so an early return never leaves the cleanup with
        // uninitialised values.
        params = new (std::nothrow) QVVisualEffectParam[count]();
        if (params == nullptr) {
            context.Throw(kQVExecErrorEffect);
            return;
        }
    }
    QVScopeExit free_params([&] {
        for (uint32_t i = 0; i < count; ++i) {
            QVValueRelease(params[i].value);
        }
        delete[] params;
    });
    uint32_t index = 0;
    // Options from the text go before those of the statement. Both lists were counted above, so
    // index stays below count.
    for (const Option* list : {named.options_, options_}) {
        for (const Option* option = list; option != nullptr; option = option->next) {
            QVAutoStringRef value;
            if (!context.EvalExprAsStringRef(option->value, kQVExecErrorEffect, value.Out()))
                return;
            QVVisualEffectParam& param = params[index++];
            // The key is borrowed from the option, which outlives the call below; only the value
            // is owned by the array and released by the cleanup.
            param.key = option->key;
            if (option->is_id) {
                if (!QVStringFormat(param.value, "id %@", value.Get())) {
                    param.value = nullptr;
                    context.Throw(kQVExecErrorEffect);
                    return;
                }
            } else {
                param.value = value.Take();
            }
        }
    }
    QVVisualEffectArgs args = {name,          sound,     params, count,
                               named.effect_, direction, speed,  named.image_};
    QVHost().QueueVisualEffect(context, args);
}
