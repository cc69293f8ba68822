#include "engine/syntax/messaging.h"

#include <memory>
#include <new>

#include "engine/exec/engine_settings.h"
#include "engine/exec/message_sending.h"
#include "engine/exec/messages.h"
#include "engine/script/chunk.h"
#include "engine/script/container.h"
#include "engine/script/edit_calls.h"
#include "engine/script/error_list.h"
#include "engine/script/exec_context.h"
#include "engine/script/expression.h"
#include "engine/script/handler.h"
#include "engine/script/handler_call.h"
#include "engine/script/keywords.h"
#include "engine/script/layer_calls.h"
#include "engine/script/object_kinds.h"
#include "engine/script/parameter.h"
#include "engine/script/printing_host.h"
#include "engine/script/script_host.h"
#include "engine/script/tokenizer.h"
#include "engine/script/variable.h"
#include "engine/syntax/parse_words.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "foundation/string.h"

namespace {

// Words of the repeat table that begin a wait.
enum : uint16_t {
    kWaitFor = 2,
    kWaitUntil = 5,
    kWaitWhile = 6,
};
// The "messages" word of the wait table.
constexpr uint16_t kWaitMessages = 1;
constexpr uint16_t kSecondOrdinalId = 12;

// Errors of remove, in the same enumeration as those of insert.
enum : uint32_t {
    kParseErrorRemoveChunk = 315,
    kParseErrorRemoveFrom = 316,
    kParseErrorRemoveLayer = 317,
    kExecErrorRemoveObject = 483,
    kExecErrorRemoveNotGroup = 484,
    kExecErrorRemoveNotCard = 485,
    kExecErrorDispatchNoMemory = 1,
};

// A unit word after a time (none: ticks); a word that is none is left unread.
uint16_t ParseUnit(QVTokenizer& tokenizer) {
    uint32_t token_class;
    if (tokenizer.NextToken(token_class) != kQVTokenStatusToken) return kQVDelayUnitTicks;
    const QVKeywordEntry* entry;
    if (tokenizer.LookupKeyword(kQVKeywordTableFactor, entry) == kQVTokenStatusToken) {
        if (entry->keyword_class == kQVKeywordClassFunction &&
            (entry->id == kQVDelayUnitMilliseconds || entry->id == kQVDelayUnitSeconds ||
             entry->id == kQVDelayUnitTicks))
            return entry->id;
        if (entry->keyword_class == kQVKeywordClassChunk && entry->id == kSecondOrdinalId)
            return kQVDelayUnitSeconds;
    }
    tokenizer.Backup();
    return kQVDelayUnitTicks;
}

// The object a chunk names, or the context's object without one; false with the code raised.
bool ResolveTarget(QVExecContext& context, QVChunk* chunk, uint32_t code, QVObject*& r_object) {
    r_object = nullptr;
    if (chunk == nullptr) return true;
    QVObjectRef ref;
    if (!chunk->GetObjectRef(context, ref, true) || ref.object == nullptr) {
        context.Throw(code);
        return false;
    }
    r_object = ref.object;
    return true;
}

// The parameters evaluated with their containers, which live as long as the holder.
class EvaluatedParameters {
public:
    EvaluatedParameters(QVParameter* parameters) : parameters_(parameters) {}
    ~EvaluatedParameters() { QVParameterListClearValues(parameters_); }
    EvaluatedParameters(const EvaluatedParameters&) = delete;
    EvaluatedParameters& operator=(const EvaluatedParameters&) = delete;

    // As the host evaluates a call's parameters, but each value is kept aside until all are
    // evaluated and only then given to the parameters: a call made meanwhile may run the same
    // statement again over them.
    bool Evaluate(QVExecContext& context, uint16_t, uint16_t) {
        uint32_t count = QVParameterListCountVariables(parameters_);
        uint32_t total = 0;
        for (QVParameter* p = parameters_; p != nullptr; p = p->next)
            ++total;
        if (count != 0) containers_.reset(new (std::nothrow) QVContainer[count]);
        std::unique_ptr<Given[]> given(total != 0 ? new (std::nothrow) Given[total] : nullptr);
        if ((count != 0 && containers_ == nullptr) || (total != 0 && given == nullptr)) {
            context.Throw(kExecErrorDispatchNoMemory);
            return false;
        }
        uint32_t next = 0, i = 0;
        auto fail = [&]() {
            for (uint32_t j = 0; j < i; ++j)
                QVExecValueRelease(given[j].value);
            return false;
        };
        for (QVParameter* p = parameters_; p != nullptr; p = p->next, ++i) {
            QVExpression* expression = p->GetExpression();
            if (expression != nullptr && expression->GetRootVariable() != nullptr &&
                containers_ != nullptr) {
                QVContainer& container = containers_[next];
                if (expression->EvalContainer(context, container)) {
                    given[i].container = &container;
                    ++next;
                    continue;
                }
                if (context.HasError()) {
                    context.Throw(kQVExecErrorMessageParameter);
                    return fail();
                }
            }
            if (expression == nullptr) {
                given[i].value = QVExecValueEmptyText();
            } else if (!context.EvalExpr(expression, kQVExecErrorMessageParameter,
                                         given[i].value)) {
                return fail();
            }
        }
        i = 0;
        for (QVParameter* p = parameters_; p != nullptr; p = p->next, ++i) {
            p->Clear();
            if (given[i].container != nullptr)
                p->SetContainer(given[i].container);
            else
                p->SetExecValue(given[i].value);
        }
        return true;
    }

private:
    // What one parameter is given.
    struct Given {
        QVExecValue value = QVExecValueEmpty();
        QVContainer* container = nullptr;
    };

    QVParameter* parameters_;
    std::unique_ptr<QVContainer[]> containers_;
};

}  // namespace

// ---- wait -----------------------------------------------------------------------------------

QVWait::~QVWait() {
    delete expression_;
}

uint32_t QVWait::Parse(QVTokenizer& tokenizer) {
    SetPosition(tokenizer);
    if (!QVSyntaxTokenFollows(tokenizer)) return QVSyntaxFail(tokenizer, kQVParseErrorWaitNothing);
    uint16_t word;
    if (QVSyntaxSkipTableWord(tokenizer, kQVKeywordTableRepeat, word)) form_ = word;
    if (QVSyntaxSkipTableWord(tokenizer, kQVKeywordTableWait, word)) {
        if (word != kWaitMessages) return QVSyntaxFail(tokenizer, kQVParseErrorWaitExpression);
        with_messages_ = true;
        return 1;
    }
    if (!QVSyntaxParseOperand(tokenizer, false, expression_))
        return QVSyntaxFail(tokenizer, kQVParseErrorWaitExpression);
    if (form_ == kWaitFor) unit_ = ParseUnit(tokenizer);
    if (QVSyntaxSkipWord(tokenizer, "with")) {
        with_messages_ = true;
        QVSyntaxSkipTableWord(tokenizer, kQVKeywordTableWait, word);
    }
    return 1;
}

void QVWait::Exec(QVExecContext& context) {
    if (expression_ == nullptr) {
        context.WaitFor(0, 0, with_messages_);
        return;
    }
    switch (form_) {
        case kWaitUntil:
        case kWaitWhile:
            if (form_ == kWaitUntil)
                context.WaitUntil(expression_, with_messages_);
            else
                context.WaitWhile(expression_, with_messages_);
            return;
        case kWaitFor: {
            double duration;
            if (!context.EvalExprAsDouble(expression_, kQVExecErrorWaitCondition, duration)) return;
            context.WaitFor(duration, unit_, with_messages_);
            return;
        }
        default:
            context.SetStatus(kQVExecStatusNormal);
            return;
    }
}

// ---- send and call --------------------------------------------------------------------------

QVSend::~QVSend() {
    delete message_;
    delete target_;
    delete program_;
    delete event_type_;
    delete delay_;
}

uint32_t QVSend::Parse(QVTokenizer& tokenizer) {
    SetPosition(tokenizer);
    QVTokenizer before;
    before.Assign(tokenizer);
    if (is_send_ && QVSyntaxSkipWord(tokenizer, "script")) {
        // Tried quietly: "script" may begin the message itself.
        gQVSuppressErrors += 1;
        script_ = QVSyntaxParseOperand(tokenizer, false, message_);
        gQVSuppressErrors -= 1;
        if (!script_) tokenizer.Assign(before);
    }
    if (message_ == nullptr && !QVSyntaxParseOperand(tokenizer, false, message_))
        return QVSyntaxFail(tokenizer, kQVParseErrorSendMessage);
    if (QVSyntaxSkipWord(tokenizer, "to", "of")) {
        if (!script_ && QVSyntaxSkipWord(tokenizer, "program")) {
            if (!QVSyntaxParseOperand(tokenizer, false, program_))
                return QVSyntaxFail(tokenizer, kQVParseErrorSendTarget);
            if (QVSyntaxSkipWord(tokenizer, "with")) {
                if (!QVSyntaxSkipWord(tokenizer, "reply") &&
                    !QVSyntaxParseOperand(tokenizer, false, event_type_))
                    return QVSyntaxFail(tokenizer, kQVParseErrorSendEventType);
            }
            if (QVSyntaxSkipWord(tokenizer, "without")) {
                if (QVSyntaxSkipWord(tokenizer, "reply")) reply_ = false;
                QVSyntaxSkipWord(tokenizer, "waiting");
            }
            return 1;
        }
        if (!QVSyntaxParseChunk(tokenizer, target_))
            return QVSyntaxFail(tokenizer, kQVParseErrorSendTarget);
    }
    if (script_) return 1;
    return ParseDelayClause(tokenizer, delay_, unit_);
}

void QVSend::ExecToProgram(QVExecContext& context) {
    QVAutoStringRef message, program, event_type;
    if (!context.EvalExprAsStringRef(message_, kQVExecErrorSendProgramMessage, message.Out()) ||
        !context.EvalExprAsStringRef(program_, kQVExecErrorSendProgram, program.Out()) ||
        !context.EvalOptionalExprAsNullableStringRef(event_type_, kQVExecErrorSendProgramMessage,
                                                     event_type.Out()))
        return;
    QVAppMessagesExecSend(context, message, program, event_type, reply_);
}

void QVSend::Exec(QVExecContext& context) {
    if (program_ != nullptr) {
        ExecToProgram(context);
        return;
    }
    QVAutoStringRef message;
    if (!context.EvalExprAsStringRef(message_, kQVExecErrorSendProgramMessage, message.Out()))
        return;
    QVObject* target;
    if (!ResolveTarget(context, target_, kQVExecErrorSendTarget, target)) return;
    if (delay_ != nullptr) {
        double delay;
        if (!context.EvalExprAsDouble(delay_, kQVExecErrorSendDelay, delay)) return;
        QVExecSendInTime(context, message, target, delay, unit_);
        return;
    }
    context.SetLineAndColumn(line, column);
    if (script_)
        QVEngineExecSendScript(context, message, target);
    else if (is_send_)
        QVEngineExecSend(context, message, target);
    else
        QVEngineExecCall(context, message, target);
}

// ---- cancel ---------------------------------------------------------------------------------

QVCancel::~QVCancel() {
    delete id_;
}

uint32_t QVCancel::Parse(QVTokenizer& tokenizer) {
    SetPosition(tokenizer);
    if (QVSyntaxSkipWord(tokenizer, "printing")) {
        printing_ = true;
        return 1;
    }
    if (!QVSyntaxParseOperand(tokenizer, false, id_))
        return QVSyntaxFail(tokenizer, kQVParseErrorCancelId);
    return 1;
}

void QVCancel::Exec(QVExecContext& context) {
    if (printing_) {
        context.SetStatus(kQVExecStatusNormal);
        QVPrinting().CancelPrinting(context);
        return;
    }
    int32_t id;
    if (!context.EvalExprAsInt(id_, kQVExecErrorCancelId, id)) return;
    QVEngineExecCancelMessage(context, id);
}

// ---- dispatch -------------------------------------------------------------------------------

QVDispatch::~QVDispatch() {
    delete message_;
    delete target_;
    QVParameterListDelete(parameters_);
}

uint32_t QVDispatch::Parse(QVTokenizer& tokenizer) {
    SetPosition(tokenizer);
    if (QVSyntaxSkipWord(tokenizer, "function"))
        is_function_ = true;
    else
        QVSyntaxSkipWord(tokenizer, "command");
    if (!QVSyntaxParseOperand(tokenizer, false, message_))
        return QVSyntaxFail(tokenizer, kQVParseErrorDispatchMessage);
    if (QVSyntaxSkipWord(tokenizer, "to") && !QVSyntaxParseChunk(tokenizer, target_))
        return QVSyntaxFail(tokenizer, kQVParseErrorDispatchTarget);
    if (QVSyntaxSkipWord(tokenizer, "with")) {
        if (!QVSyntaxTokenFollows(tokenizer) || ParseParameterList(tokenizer, parameters_) != 1)
            return QVSyntaxFail(tokenizer, kQVParseErrorDispatchParameters);
    }
    return 1;
}

void QVDispatch::Exec(QVExecContext& context) {
    QVAutoNameRef message;
    if (!context.EvalExprAsNameRef(message_, kQVExecErrorDispatchMessage, message.Out())) return;
    QVObject* target;
    if (!ResolveTarget(context, target_, kQVExecErrorDispatchTarget, target)) return;
    EvaluatedParameters evaluated(parameters_);
    if (!evaluated.Evaluate(context, line, column)) return;
    context.SetLineAndColumn(line, column);
    QVEngineExecDispatch(context, is_function_ ? kQVHandlerKindFunction : kQVHandlerKindMessage,
                         message, target, parameters_);
}

// ---- log ------------------------------------------------------------------------------------

QVLog::~QVLog() {
    QVParameterListDelete(parameters_);
}

uint32_t QVLog::Parse(QVTokenizer& tokenizer) {
    SetPosition(tokenizer);
    if (ParseParameterList(tokenizer, parameters_) != 1)
        return QVSyntaxFail(tokenizer, kQVParseErrorLogParameters);
    return 1;
}

void QVLog::Exec(QVExecContext& context) {
    context.SetStatus(kQVExecStatusNormal);
    if (gQVLogMessage.IsEmpty()) return;
    QVAutoStringRef text;
    QVAutoNameRef name;
    if (!gQVLogMessage.Copy(text.Out()) || !QVNameCreate(text, name.Out())) {
        context.SetStatus(kQVExecStatusError);
        return;
    }
    EvaluatedParameters evaluated(parameters_);
    if (!evaluated.Evaluate(context, line, column)) return;
    QVHandler* handler = QVExecFindHandler(context, name, false);
    uint32_t mode_before = gQVResultMode;
    gQVResultMode = kQVResultModePlain;
    QVExecSendMessage(context, handler, parameters_, name, line, column, true, false);
    if (context.HasError() && context.GetStatus() == kQVExecStatusError) return;
    context.SetStatus(kQVExecStatusNormal);
    // What the handler returned for the caller goes into "it".
    if (gQVResultMode == kQVResultModeReturnValue) {
        context.SetItToValue(gQVResultVariable->GetValueRef());
        context.SetTheResultToEmpty();
        gQVResultMode = kQVResultModePlain;
    } else if (gQVResultMode == kQVResultModeReturnError) {
        context.SetItToEmpty();
        gQVResultMode = kQVResultModePlain;
    } else {
        gQVResultMode = mode_before;
    }
}

// ---- insert and remove scripts --------------------------------------------------------------

QVScriptLayerStatement::~QVScriptLayerStatement() {
    delete object_;
    delete card_;
}

uint32_t QVScriptLayerStatement::Parse(QVTokenizer& tokenizer) {
    SetPosition(tokenizer);
    uint32_t chunk_code = insert_ ? uint32_t(kQVParseErrorInsertObject) : kParseErrorRemoveChunk;
    uint32_t preposition_code = insert_ ? uint32_t(kQVParseErrorInsertInto) : kParseErrorRemoveFrom;
    uint32_t layer_code = insert_ ? uint32_t(kQVParseErrorInsertLayer) : kParseErrorRemoveLayer;
    if (!insert_ && QVSyntaxSkipWord(tokenizer, "all")) {
        all_ = true;
        // The word after "all" is read whatever it is.
        uint32_t token_class;
        if (tokenizer.NextToken(token_class) != kQVTokenStatusToken)
            return QVSyntaxFail(tokenizer, preposition_code);
    } else {
        QVTokenizer before;
        before.Assign(tokenizer);
        QVSyntaxSkipWord(tokenizer, "the");
        if (!QVSyntaxSkipWord(tokenizer, "script")) {
            if (insert_) return QVSyntaxFail(tokenizer, kQVParseErrorInsertScript);
            // A group taken off a card: the group, any number of "from", the card.
            tokenizer.Assign(before);
            if (!QVSyntaxParseChunk(tokenizer, object_)) return QVSyntaxFail(tokenizer, chunk_code);
            while (QVSyntaxSkipWord(tokenizer, "from")) {
            }
            if (!QVSyntaxParseChunk(tokenizer, card_)) return QVSyntaxFail(tokenizer, chunk_code);
            return 1;
        }
        if (!QVSyntaxSkipWord(tokenizer, "of", insert_ ? nullptr : "on") && insert_)
            return QVSyntaxFail(tokenizer, kQVParseErrorInsertScript);
        if (!QVSyntaxParseChunk(tokenizer, object_)) return QVSyntaxFail(tokenizer, chunk_code);
    }
    if (!QVSyntaxSkipWord(tokenizer, insert_ ? "into" : "from"))
        return QVSyntaxFail(tokenizer, preposition_code);
    uint16_t layer;
    if (!QVSyntaxSkipTableWord(tokenizer, kQVKeywordTableInsert, layer))
        return QVSyntaxFail(tokenizer, layer_code);
    back_ = layer == 0;
    return 1;
}

void QVScriptLayerStatement::Exec(QVExecContext& context) {
    if (all_) {
        QVEngineExecRemoveAllScripts(context, back_);
        return;
    }
    if (card_ != nullptr) {
        QVObjectRef group, card;
        if (!object_->GetObjectRef(context, group, true)) {
            context.Throw(kExecErrorRemoveObject);
            return;
        }
        if (QVHost().GetKind(group.object) != kQVObjectKindGroup) {
            context.Throw(kExecErrorRemoveNotGroup);
            return;
        }
        if (!card_->GetObjectRef(context, card, true)) {
            context.Throw(kExecErrorRemoveObject);
            return;
        }
        if (QVHost().GetKind(card.object) != kQVObjectKindCard) {
            context.Throw(kExecErrorRemoveNotCard);
            return;
        }
        QVHost().RemoveGroup(context, group, card.object);
        return;
    }
    if (object_ == nullptr) {
        QVStatement::Exec(context);
        return;
    }
    QVObject* object;
    uint32_t code = insert_ ? uint32_t(kQVExecErrorInsertObject) : kExecErrorRemoveObject;
    if (!ResolveTarget(context, object_, code, object)) return;
    if (insert_)
        QVEngineExecInsertScript(context, object, back_);
    else
        QVEngineExecRemoveScript(context, object, back_);
}

// ---- reply and request ----------------------------------------------------------------------

QVReply::~QVReply() {
    delete reply_;
    delete keyword_;
}

uint32_t QVReply::Parse(QVTokenizer& tokenizer) {
    SetPosition(tokenizer);
    error_ = QVSyntaxSkipWord(tokenizer, "error");
    if (!QVSyntaxParseOperand(tokenizer, false, reply_))
        return QVSyntaxFail(tokenizer, kParseErrorReply);
    if (QVSyntaxSkipWord(tokenizer, "with")) {
        QVSyntaxSkipWord(tokenizer, "keyword");
        if (!QVSyntaxParseOperand(tokenizer, false, keyword_))
            return QVSyntaxFail(tokenizer, kParseErrorReplyKeyword);
    }
    return 1;
}

void QVReply::Exec(QVExecContext& context) {
    QVAutoStringRef reply, keyword;
    if (!context.EvalExprAsStringRef(reply_, kExecErrorReply, reply.Out()) ||
        !context.EvalOptionalExprAsNullableStringRef(keyword_, kExecErrorReplyKeyword,
                                                     keyword.Out()))
        return;
    QVAppMessagesExecReply(context, error_, reply, keyword);
}

QVRequest::~QVRequest() {
    delete expression_;
    delete program_;
    delete keyword_;
}

uint32_t QVRequest::Parse(QVTokenizer& tokenizer) {
    SetPosition(tokenizer);
    if (QVSyntaxSkipWord(tokenizer, "appleevent", "ae")) {
        if (!QVSyntaxTokenFollows(tokenizer))
            return QVSyntaxFail(tokenizer, kParseErrorRequestNothing);
        if (!QVSyntaxSkipTableWord(tokenizer, kQVKeywordTableRequest, word_))
            return QVSyntaxFail(tokenizer, kParseErrorRequestWord);
        if (QVSyntaxSkipWord(tokenizer, "with")) {
            QVSyntaxSkipWord(tokenizer, "keyword");
            if (!QVSyntaxParseOperand(tokenizer, false, keyword_))
                return QVSyntaxFail(tokenizer, kParseErrorRequestEvent);
        }
        return 1;
    }
    if (!QVSyntaxParseOperand(tokenizer, false, expression_))
        return QVSyntaxFail(tokenizer, kParseErrorRequestProgram);
    QVSyntaxSkipWord(tokenizer, "from");
    QVSyntaxSkipWord(tokenizer, "of");
    QVSyntaxSkipWord(tokenizer, "program");
    if (!QVSyntaxParseOperand(tokenizer, false, program_))
        return QVSyntaxFail(tokenizer, kParseErrorRequestProgram);
    return 1;
}

void QVRequest::Exec(QVExecContext& context) {
    if (expression_ == nullptr) {
        QVAutoStringRef keyword;
        if (!context.EvalOptionalExprAsNullableStringRef(keyword_, kExecErrorRequestKeyword,
                                                         keyword.Out()))
            return;
        QVAppMessagesExecRequest(context, word_, keyword, nullptr);
        return;
    }
    QVAutoStringRef expression, program;
    if (!context.EvalExprAsStringRef(expression_, kExecErrorRequestExpression, expression.Out()) ||
        !context.EvalExprAsStringRef(program_, kExecErrorRequestProgram, program.Out()))
        return;
    QVAppMessagesExecRequest(context, 0, expression, program);
}
