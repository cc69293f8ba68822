#include "engine/syntax/navigation.h"

#include <new>

#include "engine/script/chunk.h"
#include "engine/script/error_list.h"
#include "engine/script/exec_context.h"
#include "engine/script/expression.h"
#include "engine/script/handler.h"
#include "engine/script/interface_calls.h"
#include "engine/script/keywords.h"
#include "engine/script/layer_calls.h"
#include "engine/script/number_scan.h"
#include "engine/script/object_kinds.h"
#include "engine/script/script_host.h"
#include "engine/script/tokenizer.h"
#include "engine/syntax/parse_words.h"
#include "engine/syntax/visual_effect.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"

namespace {

enum : uint32_t {
    // Chunk kinds of destinations and words.
    kKindStack = 41,
    kKindBackground = 45,
    kKindCard = 46,
    kKindMarked = 47,
    kKindUrl = 30,
    kKindFirstText = 60,
    kKindWidget = 59,
    // Prepositions.
    kPrepositionAfter = 1,
    kPrepositionAs = 2,
    kPrepositionBefore = 4,
    kPrepositionInto = 7,
    // Property words.
    kPropertyInvisible = 272,
    kPropertyVisible = 273,
    // Words of the show table.
    kShowAll = 1,
    kShowBreak = 4,
    kShowBackground = 3,
    kShowCard = 5,
    kShowMarked = 7,
    kShowPicture = 11,
    kShowPattern = 10,
    kShowTitlebar = 13,
    kShowWindow = 14,
    kShowObject = 2,
    // The "with" of the repeat table.
    kRepeatWith = 7,
};

// The next token's entry in the factor table, taking the token; none (nothing taken) when it
// is no keyword there or a quoted literal.
const QVKeywordEntry* NextFactorWord(QVTokenizer& tokenizer) {
    QVTokenizer before;
    before.Assign(tokenizer);
    uint32_t token_class;
    const QVKeywordEntry* entry;
    if (tokenizer.NextToken(token_class) == kQVTokenStatusToken &&
        token_class == kQVTokenClassWord &&
        tokenizer.LookupKeyword(kQVKeywordTableFactor, entry) == kQVTokenStatusToken)
        return entry;
    tokenizer.Assign(before);
    return nullptr;
}

// Takes a factor word of the class (and id, unless 0xFFFF); false with nothing taken.
bool SkipFactorWord(QVTokenizer& tokenizer, uint32_t keyword_class, uint32_t id = 0xFFFF) {
    QVTokenizer before;
    before.Assign(tokenizer);
    const QVKeywordEntry* entry = NextFactorWord(tokenizer);
    if (entry != nullptr && entry->keyword_class == keyword_class &&
        (id == 0xFFFF || entry->id == id))
        return true;
    tokenizer.Assign(before);
    return false;
}

// A trailing "without" ["dialog"] says nothing here.
void SkipWithoutDialog(QVTokenizer& tokenizer) {
    if (QVSyntaxSkipWord(tokenizer, "without")) QVSyntaxSkipWord(tokenizer, "dialog");
}

// The effect clause after "with" [visual].
bool ParseEffect(QVTokenizer& tokenizer, QVVisualEffectCommand*& r_effect) {
    QVSyntaxSkipWord(tokenizer, "visual");
    auto effect = new (std::nothrow) QVVisualEffectCommand;
    if (effect == nullptr || effect->Parse(tokenizer) != 1) {
        delete effect;
        return false;
    }
    r_effect = effect;
    return true;
}

bool NextIsRepeatWith(QVTokenizer& tokenizer) {
    uint16_t id;
    return QVSyntaxSkipTableWord(tokenizer, kQVKeywordTableRepeat, id);
}

void DeleteDestinations(QVGoDestination* list) {
    while (list != nullptr) {
        QVGoDestination* next = list->next;
        delete list->expression;
        delete list;
        list = next;
    }
}

}  // namespace

// ---- lock and unlock ------------------------------------------------------------------------

QVLock::~QVLock() {
    delete rectangle_;
    delete effect_;
}

uint32_t QVLock::Parse(QVTokenizer& tokenizer) {
    SetPosition(tokenizer);
    SkipFactorWord(tokenizer, kQVKeywordClassThe);
    if (!QVSyntaxTokenFollows(tokenizer))
        return QVSyntaxFail(tokenizer, lock_ ? uint32_t(kQVParseErrorLockNothing)
                                             : uint32_t(kQVParseErrorUnlockNothing));
    uint16_t id;
    if (!QVSyntaxSkipTableWord(tokenizer, kQVKeywordTableLock, id))
        return QVSyntaxFail(
            tokenizer, lock_ ? uint32_t(kQVParseErrorLockWord) : uint32_t(kQVParseErrorUnlockWord));
    which_ = id;
    if (which_ == kQVLockErrorDialogs) {
        uint16_t second;
        QVSyntaxSkipTableWord(tokenizer, kQVKeywordTableLock, second);
    }
    if (which_ != kQVLockScreen) return 1;
    if (lock_) {
        if (!QVSyntaxSkipWord(tokenizer, "for")) return 1;
        if (!QVSyntaxSkipWord(tokenizer, "visual") || !QVSyntaxSkipWord(tokenizer, "effect"))
            return QVSyntaxFail(tokenizer, kQVParseErrorLockWord);
        which_ = kQVLockScreenForEffect;
        if (!QVSyntaxSkipWord(tokenizer, "in")) return 1;
        if (!QVSyntaxSkipWord(tokenizer, "rect", "rectangle"))
            return QVSyntaxFail(tokenizer, kQVParseErrorLockIn);
        if (!QVSyntaxParseListOperand(tokenizer, rectangle_))
            return QVSyntaxFail(tokenizer, kQVParseErrorLockRect);
        return 1;
    }
    if (NextIsRepeatWith(tokenizer) && !ParseEffect(tokenizer, effect_))
        return QVSyntaxFail(tokenizer, kQVParseErrorUnlockEffect);
    return 1;
}

void QVLock::Exec(QVExecContext& context) {
    context.SetStatus(kQVExecStatusNormal);
    if (which_ == kQVLockScreenForEffect) {
        QVRectangle rectangle;
        if (rectangle_ != nullptr &&
            !context.EvalExprAsRectangle(rectangle_, kQVExecErrorLockRect, rectangle))
            return;
        QVHost().LockScreenForEffect(context, rectangle_ != nullptr ? &rectangle : nullptr);
        return;
    }
    if (effect_ != nullptr) {
        QVHost().UnlockScreenWithEffect(context, effect_);
        return;
    }
    QVHost().SetLock(context, which_, lock_);
}

// ---- go -------------------------------------------------------------------------------------

QVGo::~QVGo() {
    DeleteDestinations(stacks_);
    DeleteDestinations(background_);
    DeleteDestinations(card_);
    delete window_;
    delete widget_;
}

bool QVGo::AddDestination(uint32_t kind, uint32_t how, QVExpression* expression) {
    auto destination = new (std::nothrow) QVGoDestination;
    if (destination == nullptr) {
        delete expression;
        return false;
    }
    destination->how = how;
    destination->kind = kind;
    destination->expression = expression;
    if (kind == kKindStack) {
        destination->next = stacks_;
        stacks_ = destination;
    } else {
        QVGoDestination*& slot = kind == kKindCard ? card_ : background_;
        DeleteDestinations(slot);
        slot = destination;
    }
    return true;
}

// The kinds nest outwards: a card, then its background, then its stacks.
static uint32_t DeepestKind(const QVGo& go) {
    if (go.GetStacks() != nullptr) return kKindStack;
    if (go.GetBackground() != nullptr) return kKindBackground;
    if (go.GetCard() != nullptr) return kKindCard;
    return 0;
}

uint32_t QVGo::ParseNamed(QVTokenizer& tokenizer, uint32_t kind) {
    uint32_t outer = DeepestKind(*this);
    if (outer != 0 && kind > outer) return QVSyntaxFail(tokenizer, kQVParseErrorGoOrder);
    QVExpression* expression = nullptr;
    if (!QVSyntaxParseOperand(tokenizer, false, expression))
        return QVSyntaxFail(tokenizer, kQVParseErrorGoExpression);
    if (!AddDestination(kind, kQVGoByExpression, expression))
        return QVSyntaxFail(tokenizer, kQVParseErrorGoExpression);
    return 1;
}

uint32_t QVGo::ParseDestination(QVTokenizer& tokenizer, uint32_t kind, uint32_t pending) {
    uint32_t outer = DeepestKind(*this);
    if (outer != 0 && kind > outer) return QVSyntaxFail(tokenizer, kQVParseErrorGoOrder);
    if (pending != kQVGoNone) {
        if (!AddDestination(kind, pending, nullptr))
            return QVSyntaxFail(tokenizer, kQVParseErrorGoExpression);
        return 1;
    }
    uint32_t how =
        SkipFactorWord(tokenizer, kQVKeywordClassProperty) ? kQVGoById : kQVGoByExpression;
    QVExpression* expression = nullptr;
    if (!QVSyntaxParseOperand(tokenizer, false, expression))
        return QVSyntaxFail(tokenizer, kQVParseErrorGoExpression);
    if (!AddDestination(kind, how, expression))
        return QVSyntaxFail(tokenizer, kQVParseErrorGoExpression);
    return 1;
}

uint32_t QVGo::ParseIn(QVTokenizer& tokenizer) {
    SkipFactorWord(tokenizer, kQVKeywordClassThe);
    if (SkipFactorWord(tokenizer, kQVKeywordClassChunk, kKindStack)) {
        SkipFactorWord(tokenizer, kQVKeywordClassOf);
        if (SkipFactorWord(tokenizer, kQVKeywordClassChunk, kQVGoThis)) {
            SkipFactorWord(tokenizer, kQVKeywordClassChunk, kKindStack);
            this_stack_window_ = true;
            return 1;
        }
        SkipFactorWord(tokenizer, kQVKeywordClassChunk, kKindStack);
        if (!QVSyntaxParseOperand(tokenizer, false, window_))
            return QVSyntaxFail(tokenizer, kQVParseErrorGoWindow);
        return 1;
    }
    // "in a new window" and the like open nothing of their own.
    QVSyntaxSkipWord(tokenizer, "a", "an");
    QVSyntaxSkipWord(tokenizer, "new");
    SkipFactorWord(tokenizer, kQVKeywordClassChunk, kKindStack);
    SkipWithoutDialog(tokenizer);
    return 1;
}

uint32_t QVGo::ParseAs(QVTokenizer& tokenizer) {
    uint32_t token_class;
    if (tokenizer.NextToken(token_class) != kQVTokenStatusToken)
        return QVSyntaxFail(tokenizer, kQVParseErrorGoMode);
    const QVKeywordEntry* entry;
    if (token_class == kQVTokenClassWord &&
        tokenizer.LookupKeyword(kQVKeywordTableCommand, entry) == kQVTokenStatusToken &&
        entry->keyword_class == kQVKeywordClassCommand) {
        static const struct {
            uint16_t command;
            uint32_t mode;
        } kModes[] = {
            {122, kQVWindowModeToplevel}, {67, kQVWindowModeModeless}, {73, kQVWindowModePalette},
            {66, kQVWindowModeModal},     {112, kQVWindowModeSheet},   {83, kQVWindowModePulldown},
            {79, kQVWindowModePopup},     {72, kQVWindowModeOption},   {34, kQVWindowModeDrawer}};
        for (const auto& row : kModes) {
            if (row.command != entry->id) continue;
            mode_ = row.mode;
            SkipWithoutDialog(tokenizer);
            return 1;
        }
        return QVSyntaxFail(tokenizer, kQVParseErrorGoMode);
    }
    int32_t mode = 0;
    if (token_class != kQVTokenClassNumber || !QVStringToInt32(tokenizer.GetTokenString(), mode) ||
        mode < 1 || mode > 15)
        return QVSyntaxFail(tokenizer, kQVParseErrorGoMode);
    mode_ = uint32_t(mode);
    SkipWithoutDialog(tokenizer);
    return 1;
}

uint32_t QVGo::Parse(QVTokenizer& tokenizer) {
    SetPosition(tokenizer);
    if (SkipFactorWord(tokenizer, kQVKeywordClassProperty, kPropertyInvisible)) visibility_ = 2;
    if (SkipFactorWord(tokenizer, kQVKeywordClassProperty, kPropertyVisible)) visibility_ = 1;
    bool expect_object = true;
    uint32_t pending = kQVGoNone;
    bool any = false;
    for (;;) {
        QVTokenizer before;
        before.Assign(tokenizer);
        uint32_t token_class;
        if (tokenizer.NextToken(token_class) != kQVTokenStatusToken) {
            tokenizer.Assign(before);
            break;
        }
        const QVKeywordEntry* entry = nullptr;
        if (token_class == kQVTokenClassWord &&
            tokenizer.LookupKeyword(kQVKeywordTableGo, entry) == kQVTokenStatusToken) {
            uint32_t how = entry->id;
            switch (how) {
                case kQVGoStart:
                case kQVGoFinish:
                    SkipFactorWord(tokenizer, kQVKeywordClassChunk, kKindCard);
                    return AddDestination(kKindCard, how, nullptr)
                               ? 1
                               : QVSyntaxFail(tokenizer, kQVParseErrorGoExpression);
                case kQVGoBack:
                case kQVGoForth: {
                    if (SkipFactorWord(tokenizer, kQVKeywordClassIn)) {
                        if (!QVSyntaxParseChunk(tokenizer, widget_))
                            return QVSyntaxFail(tokenizer, kQVParseErrorGoWidget);
                        widget_direction_ = how;
                        return 1;
                    }
                    QVExpression* count = nullptr;
                    QVSyntaxParseOptionalExpression(tokenizer, count);
                    return AddDestination(kKindCard, how, count)
                               ? 1
                               : QVSyntaxFail(tokenizer, kQVParseErrorGoExpression);
                }
                case kQVGoHome:
                case kQVGoHelp:
                    return AddDestination(kKindStack, how, nullptr)
                               ? 1
                               : QVSyntaxFail(tokenizer, kQVParseErrorGoExpression);
                default:
                    pending = how;
                    any = true;
                    continue;
            }
        }
        if (token_class == kQVTokenClassWord &&
            tokenizer.LookupKeyword(kQVKeywordTableFactor, entry) != kQVTokenStatusToken)
            entry = nullptr;
        if (token_class == kQVTokenClassLiteral) entry = nullptr;
        if (entry == nullptr) {
            // A name, number or variable names a stack.
            if (!expect_object) {
                tokenizer.Assign(before);
                break;
            }
            if (card_ != nullptr || background_ != nullptr || stacks_ != nullptr)
                return QVSyntaxFail(tokenizer, kQVParseErrorGoTwice);
            tokenizer.Assign(before);
            if (ParseNamed(tokenizer, kKindStack) != 1) return 0;
            expect_object = false;
            any = true;
            continue;
        }
        switch (entry->keyword_class) {
            case kQVKeywordClassThe:
            case kQVKeywordClassTo:
                continue;
            case kQVKeywordClassChunk: {
                uint32_t kind = entry->id;
                if (kind >= kQVGoThis && kind <= kQVGoAny) {
                    pending = kind;
                    any = true;
                    continue;
                }
                if (kind == kKindStack || kind == kKindBackground || kind == kKindCard) {
                    if (ParseDestination(tokenizer, kind, pending) != 1) return 0;
                    pending = kQVGoNone;
                    expect_object = false;
                    any = true;
                    continue;
                }
                if (kind == kKindUrl || kind >= kKindFirstText) {
                    tokenizer.Assign(before);
                    if (ParseNamed(tokenizer, kKindCard) != 1) return 0;
                    expect_object = false;
                    any = true;
                    continue;
                }
                return QVSyntaxFail(tokenizer, kQVParseErrorGoNotCardWord);
            }
            case kQVKeywordClassPluralChunk:
                if (entry->id != kKindMarked) return QVSyntaxFail(tokenizer, kQVParseErrorGoTwice);
                marked_only_ = true;
                continue;
            case kQVKeywordClassOf:
                expect_object = true;
                continue;
            case kQVKeywordClassPreposition:
                if (expect_object) return QVSyntaxFail(tokenizer, kQVParseErrorGoPreposition);
                if (entry->id == kPrepositionAs) {
                    if (ParseAs(tokenizer) != 1) return 0;
                    goto done;
                }
                tokenizer.Assign(before);
                SkipWithoutDialog(tokenizer);
                goto done;
            case kQVKeywordClassIn:
                if (ParseIn(tokenizer) != 1) return 0;
                goto done;
            default:
                // A function or property word begins an expression that names a card.
                if (!expect_object) {
                    tokenizer.Assign(before);
                    goto done;
                }
                if (card_ != nullptr || background_ != nullptr || stacks_ != nullptr)
                    return QVSyntaxFail(tokenizer, kQVParseErrorGoTwice);
                tokenizer.Assign(before);
                if (ParseNamed(tokenizer, kKindCard) != 1) return 0;
                expect_object = false;
                any = true;
                continue;
        }
    }
done:
    // "go next" is "go next card".
    if (pending != kQVGoNone && !AddDestination(kKindCard, pending, nullptr))
        return QVSyntaxFail(tokenizer, kQVParseErrorGoExpression);
    if (!any && card_ == nullptr && background_ == nullptr && stacks_ == nullptr)
        return QVSyntaxFail(tokenizer, kQVParseErrorGoNothing);
    SkipWithoutDialog(tokenizer);
    return 1;
}

void QVGo::Exec(QVExecContext& context) {
    context.SetStatus(kQVExecStatusNormal);
    context.SetTheResultToEmpty();
    if (widget_ != nullptr) {
        QVObjectRef widget;
        if (!widget_->GetObjectRef(context, widget, true) || widget.object == nullptr ||
            QVHost().GetKind(widget.object) != kQVObjectKindWidget) {
            context.SetStatus(kQVExecStatusNormal);
            context.Throw(kQVExecErrorGoWidget);
            return;
        }
        QVHost().CallWidgetHandler(
            context, widget.object,
            widget_direction_ == kQVGoBack ? QVNAME("OnGoBack") : QVNAME("OnGoForward"), nullptr);
        return;
    }
    if (stacks_ == nullptr && background_ == nullptr && card_ == nullptr) {
        context.Throw(kQVExecErrorGoNoDestination);
        return;
    }
    QVGoRequest request = {stacks_, background_, card_,        window_,
                           mode_,   visibility_, marked_only_, this_stack_window_};
    QVHost().Go(context, request);
}

// ---- push and pop ---------------------------------------------------------------------------

QVPush::~QVPush() {
    delete card_;
}

uint32_t QVPush::Parse(QVTokenizer& tokenizer) {
    SetPosition(tokenizer);
    QVTokenizer start;
    start.Assign(tokenizer);
    recent_ = SkipFactorWord(tokenizer, kQVKeywordClassChunk, kQVGoRecent);
    SkipFactorWord(tokenizer, kQVKeywordClassChunk, kKindCard);
    if (!QVSyntaxTokenFollows(tokenizer)) return 1;
    recent_ = false;
    tokenizer.Assign(start);
    if (!QVSyntaxParseChunk(tokenizer, card_))
        return QVSyntaxFail(tokenizer, kQVParseErrorPushChunk);
    return 1;
}

void QVPush::Exec(QVExecContext& context) {
    context.SetStatus(kQVExecStatusNormal);
    if (card_ == nullptr) {
        QVHost().PushCard(context, recent_, nullptr);
        return;
    }
    QVObjectRef card;
    if (!card_->GetObjectRef(context, card, false) || card.object == nullptr) {
        context.Throw(kQVExecErrorPushNoCard);
        return;
    }
    if (QVHost().GetKind(card.object) != kQVObjectKindCard) {
        context.Throw(kQVExecErrorPushNotCard);
        return;
    }
    QVHost().PushCard(context, false, card.object);
}

QVPop::~QVPop() {
    delete destination_;
}

uint32_t QVPop::Parse(QVTokenizer& tokenizer) {
    SetPosition(tokenizer);
    const QVKeywordEntry* entry = NextFactorWord(tokenizer);
    if (entry == nullptr || entry->keyword_class != kQVKeywordClassChunk)
        return QVSyntaxFail(tokenizer, kQVParseErrorPopCard);
    QVTokenizer before;
    before.Assign(tokenizer);
    uint32_t token_class;
    if (tokenizer.NextToken(token_class) != kQVTokenStatusToken) {
        tokenizer.Assign(before);
        return 1;
    }
    tokenizer.Assign(before);
    entry = NextFactorWord(tokenizer);
    if (entry == nullptr || entry->keyword_class != kQVKeywordClassPreposition) {
        tokenizer.Assign(before);
        return 1;
    }
    if (entry->id != kPrepositionAfter && entry->id != kPrepositionBefore &&
        entry->id != kPrepositionInto)
        return QVSyntaxFail(tokenizer, kQVParseErrorPopPreposition);
    preposition_ = entry->id;
    destination_ = new (std::nothrow) QVChunk(true);
    if (destination_ == nullptr || destination_->Parse(tokenizer, false) != 1)
        return QVSyntaxFail(tokenizer, kQVParseErrorPopChunk);
    return 1;
}

void QVPop::Exec(QVExecContext& context) {
    context.SetStatus(kQVExecStatusNormal);
    if (destination_ == nullptr) {
        QVHost().PopCard(context, preposition_);
        return;
    }
    QVAutoStringRef long_id;
    if (!QVHost().PopCardInto(context, preposition_, long_id.Out())) return;
    if (!destination_->PutString(context, preposition_, long_id, false))
        context.Throw(kQVExecErrorPopInto);
}

// ---- hide and show --------------------------------------------------------------------------

QVHideShow::~QVHideShow() {
    delete object_;
    delete count_;
    delete at_;
    delete effect_;
}

uint32_t QVHideShow::Parse(QVTokenizer& tokenizer) {
    SetPosition(tokenizer);
    QVTokenizer before;
    before.Assign(tokenizer);
    uint16_t id;
    if (QVSyntaxSkipTableWord(tokenizer, kQVKeywordTableShow, id)) {
        uint16_t next;
        switch (id) {
            case kQVShowGroups:
            case kQVShowMenubar:
            case kQVShowTaskbar:
                which_ = id;
                return 1;
            case kQVShowMessageBox:
                QVSyntaxSkipWord(tokenizer, "box");
                which_ = id;
                return 1;
            case kShowAll:
            case kShowMarked:
                which_ = id;
                while (QVSyntaxSkipTableWord(tokenizer, kQVKeywordTableShow, next)) {
                }
                return 1;
            case kShowBreak:
            case kShowPattern:
            case kShowTitlebar:
                which_ = id;
                while (QVSyntaxSkipTableWord(tokenizer, kQVKeywordTableShow, next)) {
                }
                if (show_ && SkipFactorWord(tokenizer, kQVKeywordClassPreposition, 3) &&
                    !QVSyntaxParseListOperand(tokenizer, at_))
                    return QVSyntaxFail(tokenizer, kQVParseErrorShowAt);
                return 1;
            case kShowPicture:
                which_ = id;
                if (SkipFactorWord(tokenizer, kQVKeywordClassOf) &&
                    !QVSyntaxParseChunk(tokenizer, object_))
                    return QVSyntaxFail(tokenizer, show_ ? uint32_t(kQVParseErrorShowChunk)
                                                         : uint32_t(kQVParseErrorHideChunk));
                return 1;
            case kShowBackground:
            case kShowCard: {
                QVTokenizer after;
                after.Assign(tokenizer);
                if (QVSyntaxSkipTableWord(tokenizer, kQVKeywordTableShow, next) &&
                    (next == kShowPicture || next == kShowWindow)) {
                    which_ = kShowPicture;
                    return 1;
                }
                break;
            }
            default:
                break;
        }
        tokenizer.Assign(before);
    }
    which_ = kShowObject;
    object_ = new (std::nothrow) QVChunk(false);
    if (object_ == nullptr || object_->Parse(tokenizer, false) != 1)
        return QVSyntaxFail(
            tokenizer, show_ ? uint32_t(kQVParseErrorShowChunk) : uint32_t(kQVParseErrorHideChunk));
    if (show_) {
        if (QVSyntaxSkipTableWord(tokenizer, kQVKeywordTableShow, id)) {
            if (id != kShowCard) return QVSyntaxFail(tokenizer, kQVParseErrorShowChunk);
            which_ = kQVShowCount;
            return 1;
        }
        if (SkipFactorWord(tokenizer, kQVKeywordClassPreposition, 3) &&
            !QVSyntaxParseListOperand(tokenizer, at_))
            return QVSyntaxFail(tokenizer, kQVParseErrorShowAt);
    }
    if (NextIsRepeatWith(tokenizer) && !ParseEffect(tokenizer, effect_))
        return QVSyntaxFail(tokenizer, show_ ? uint32_t(kQVParseErrorShowEffect)
                                             : uint32_t(kQVParseErrorHideEffect));
    return 1;
}

void QVHideShow::Exec(QVExecContext& context) {
    context.SetStatus(kQVExecStatusNormal);
    switch (which_) {
        case kShowObject: {
            QVObjectRef object;
            if (!object_->GetObjectRef(context, object, false) || object.object == nullptr) {
                context.Throw(show_ ? uint32_t(kQVExecErrorShowObject)
                                    : uint32_t(kQVExecErrorHideObject));
                return;
            }
            QVPoint at;
            if (at_ != nullptr && !context.EvalExprAsPoint(at_, kQVExecErrorShowAt, at)) return;
            QVHost().SetObjectVisible(context, object.object, show_, at_ != nullptr ? &at : nullptr,
                                      effect_);
            return;
        }
        case kQVShowGroups:
        case kQVShowMenubar:
        case kQVShowMessageBox:
        case kQVShowTaskbar:
            QVHost().ShowScreenPart(context, which_, show_);
            return;
        case kQVShowAllCards:
        case kQVShowMarkedCards:
            if (show_) QVHost().ShowCards(context, which_, 0);
            return;
        case kQVShowCount: {
            uint32_t count;
            if (!context.EvalExprAsUInt(object_, kQVExecErrorShowCount, count)) return;
            QVHost().ShowCards(context, which_, count);
            return;
        }
        default:
            // The accepted forms that change nothing.
            return;
    }
}
