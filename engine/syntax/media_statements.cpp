// The sound and movie statements: they only parse and evaluate; the media layer plays.
#include "engine/syntax/media_statements.h"

#include "engine/platform/multimedia.h"
#include "engine/script/chunk.h"
#include "engine/script/exec_context.h"
#include "engine/script/expression.h"
#include "engine/script/keywords.h"
#include "engine/script/media_host.h"
#include "engine/script/object_kinds.h"
#include "engine/script/script_host.h"
#include "engine/script/tokenizer.h"
#include "engine/syntax/parse_words.h"
#include "foundation/auto_ref.h"

namespace {

// Words of the play table.
enum : uint16_t {
    // These numbers are compared with what the play keyword table yields, so they must stay in
    // step with that table.
    kPlayAudioClip = 1,
    kPlayBack = 2,
    kPlayForward = 3,
    kPlayLooping = 4,
    kPlayOptions = 5,
    kPlayPause = 6,
    kPlayPlayer = 7,
    kPlayResume = 8,
    kPlayStep = 9,
    kPlayStop = 10,
    kPlayTempo = 11,
    kPlayVideoClip = 12,
    kPlayVideo = 13,
};

// Words of the record table.
enum : uint16_t {
    // Only the record words that Parse treats specially are named; it gives back any other word of
    // that table.
    kRecordPause = 3,
    kRecordResume = 5,
    kRecordSound = 6,
};

bool SkipPlayWord(QVTokenizer& tokenizer, uint16_t wanted) {
    return QVSyntaxSkipTableWordIs(tokenizer, kQVKeywordTablePlay, wanted);
}

// An expression when one parses here; nothing is taken (and no error kept) otherwise.
bool ParseTentatively(QVTokenizer& tokenizer, QVExpression*& r_expression) {
    // The early test covers the end of the statement, where there is nothing to try.
    if (!QVSyntaxTokenFollows(tokenizer)) return false;
    QVTokenizer before;
    before.Assign(tokenizer);
    if (QVSyntaxParseOperand(tokenizer, false, r_expression)) return true;
    tokenizer.Assign(before);
    return false;
}

}  // namespace

QVPlay::~QVPlay() {
    delete name_;
    delete stack_;
    delete position_;
    delete options_;
    delete tempo_;
    delete notes_;
}

// The optional words are tried once each in a fixed order, so a word out of its place is not taken
// as an option. What was read decides which operands may still follow.
uint32_t QVPlay::Parse(QVTokenizer& tokenizer) {
    SetPosition(tokenizer);
    // "play video" takes just a name and ends here; none of the later options are read for it.
    if (SkipPlayWord(tokenizer, kPlayVideo)) {
        kind_ = Kind::kVideo;
        if (!QVSyntaxParseOperand(tokenizer, false, name_))
            return QVSyntaxFail(tokenizer, kQVParseErrorPlayName);
        return 1;
    }
    if (SkipPlayWord(tokenizer, kPlayStep)) {
        step_ = true;
        kind_ = Kind::kVideo;
        // Without a direction the step is forward, because back_ stays false. "play step back"
        // sets both step_ and back_.
        if (!SkipPlayWord(tokenizer, kPlayForward)) back_ = SkipPlayWord(tokenizer, kPlayBack);
    }
    // These three are independent tests, so more than one flag can be set, as in "play pause
    // stop". Action settles which one counts.
    pause_ = SkipPlayWord(tokenizer, kPlayPause);
    resume_ = SkipPlayWord(tokenizer, kPlayResume);
    stop_ = SkipPlayWord(tokenizer, kPlayStop);
    (void)SkipPlayWord(tokenizer, kPlayAudioClip);
    // The kind starts as audio, so "audioclip" above only has to be skipped, while this word
    // changes it.
    if (SkipPlayWord(tokenizer, kPlayVideoClip)) kind_ = Kind::kVideo;
    if (QVSyntaxSkipWord(tokenizer, "background", "bkgnd") || QVSyntaxSkipWord(tokenizer, "bg"))
        background_ = true;
    else
        (void)(QVSyntaxSkipWord(tokenizer, "card", "cd"));
    // Read last, so it overrides the video kind that "step" or "videoclip" has set.
    if (SkipPlayWord(tokenizer, kPlayPlayer)) kind_ = Kind::kPlayer;
    // Stopping the sound needs nothing more.
    if (stop_ && kind_ == Kind::kAudio) return 1;
    by_id_ = QVSyntaxSkipWord(tokenizer, "id");
    (void)QVSyntaxSkipWord(tokenizer, "url");
    if (!ParseTentatively(tokenizer, name_)) {
        // Only stop and step may go without a name; Exec then applies them to the last video clip.
        // A pause or resume without a name is a parse error.
        if (stop_ || step_) return 1;
        return QVSyntaxFail(tokenizer, kQVParseErrorPlayName);
    }
    if (QVSyntaxSkipWord(tokenizer, "of") && !QVSyntaxParseChunk(tokenizer, stack_))
        return QVSyntaxFail(tokenizer, kQVParseErrorPlayStack);
    looping_ = SkipPlayWord(tokenizer, kPlayLooping);
    // From here the kinds part ways: a position and options belong to clips and players, a tempo
    // and notes to sound.
    if (kind_ != Kind::kAudio) {
        if (QVSyntaxSkipWord(tokenizer, "at") && !QVSyntaxParseListOperand(tokenizer, position_))
            return QVSyntaxFail(tokenizer, kQVParseErrorPlayPosition);
        if (SkipPlayWord(tokenizer, kPlayOptions) &&
            !QVSyntaxParseOperand(tokenizer, false, options_))
            return QVSyntaxFail(tokenizer, kQVParseErrorPlayOptions);
        return 1;
    }
    // The tempo must parse once its word is there, while the notes after it are optional and
    // therefore only tried.
    if (SkipPlayWord(tokenizer, kPlayTempo)) {
        if (!QVSyntaxParseOperand(tokenizer, false, tempo_))
            return QVSyntaxFail(tokenizer, kQVParseErrorPlayTempo);
        (void)ParseTentatively(tokenizer, notes_);
    }
    return 1;
}

uint32_t QVPlay::Action() const {
    // The order of the tests is the precedence: step, pause, stop, resume, then plain play. With
    // pause_ and stop_ both set, the action is pause.
    if (step_) return back_ ? kQVMediaActionStepBack : kQVMediaActionStepForward;
    if (pause_) return kQVMediaActionPause;
    if (stop_) return kQVMediaActionStop;
    if (resume_) return kQVMediaActionResume;
    return kQVMediaActionPlay;
}

void QVPlay::Exec(QVExecContext& context) {
    context.SetStatus(kQVExecStatusNormal);
    // Cleared before anything can fail, so a result from an earlier statement is not mistaken for
    // one of this statement.
    context.SetTheResultToEmpty();
    // Parse leaves the name out only for stop and step. For sound that can only be a bare stop;
    // for the other kinds Action gives the stop or the step.
    if (name_ == nullptr) {
        if (kind_ == Kind::kAudio)
            QVMedia().StopPlayingAudio(context);
        else
            QVMedia().ControlLastVideoClip(context, Action());
        return;
    }
    QVMediaTarget target;
    target.by_id = by_id_;
    target.background = background_;
    if (stack_ != nullptr) {
        QVObjectRef stack;
        // The chunk must resolve to a stack; another kind of object raises the same code as a name
        // that does not evaluate.
        if (!stack_->GetObjectRef(context, stack, true) || stack.object == nullptr ||
            QVHost().GetKind(stack.object) != kQVObjectKindStack) {
            context.Throw(kQVExecErrorPlayClip);
            return;
        }
        target.stack = stack.object;
    }
    QVAutoStringRef name;
    if (!context.EvalExprAsStringRef(name_, kQVExecErrorPlayClip, name.Out())) return;
    target.name = name;
    // A player takes each action, plain play included, through one call, so it is dealt with
    // before the clip cases split up.
    if (kind_ == Kind::kPlayer) {
        QVMedia().ControlPlayer(context, target, Action());
        return;
    }
    if (kind_ == Kind::kAudio) {
        QVMedia().PlayAudioClip(context, target, looping_);
        return;
    }
    // An action on a clip needs only the target. The full request below is built just for starting
    // or preparing one.
    if (step_ || pause_ || stop_ || resume_) {
        QVMedia().ControlVideoClip(context, target, Action());
        return;
    }
    QVVideoClipRequest request;
    request.target = target;
    request.looping = looping_;
    request.prepare = prepare_;
    if (position_ != nullptr) {
        if (!context.EvalExprAsPoint(position_, kQVExecErrorPlayPosition, request.position)) return;
        // Set only after the point has been evaluated, so the flag and a usable position go
        // together.
        request.has_position = true;
    }
    // Declared outside the block below so that the text request.options refers to is still held
    // when the clip is played.
    QVAutoStringRef options;
    if (options_ != nullptr) {
        if (!context.EvalExprAsStringRef(options_, kQVExecErrorPlayOptions, options.Out())) return;
        request.options = options;
    }
    QVMedia().PlayVideoClip(context, request);
}

QVRecord::~QVRecord() {
    delete path_;
}

uint32_t QVRecord::Parse(QVTokenizer& tokenizer) {
    SetPosition(tokenizer);
    QVTokenizer before;
    before.Assign(tokenizer);
    uint16_t word;
    if (QVSyntaxSkipTableWord(tokenizer, kQVKeywordTableRecord, word)) {
        // Pause and resume take no operand; path_ stays null, and Exec recognises them by that.
        if (word == kRecordPause || word == kRecordResume) {
            pause_ = word == kRecordPause;
            return 1;
        }
        // Another word of the table may be the start of the path, so it is given back and read
        // again as part of the operand.
        if (word != kRecordSound) tokenizer.Assign(before);
    }
    (void)QVSyntaxSkipWord(tokenizer, "file");
    if (!QVSyntaxParseOperand(tokenizer, false, path_))
        return QVSyntaxFail(tokenizer, kQVParseErrorRecordPath);
    return 1;
}

void QVRecord::Exec(QVExecContext& context) {
    context.SetStatus(kQVExecStatusNormal);
    // Nothing records, so there is nothing to pause or resume.
    if (path_ == nullptr) return;
    QVAutoStringRef path;
    if (!context.EvalExprAsStringRef(path_, kQVExecErrorRecordPath, path.Out())) return;
    // Permission is asked for after the path has been evaluated, so a bad path fails first, and
    // before the platform is called, so a refusal starts no recording.
    if (!context.EnsurePrivacyIsAllowed()) return;
    QVPlatformRecordSound(path);
}

bool QVEvalMovies(QVExecContext& context, QVStringRef& r_value) {
    if (QVMedia().ListMovies(context, r_value)) return true;
    // An error the media layer has raised itself is kept; the out-of-memory code stands in only
    // when it gave none.
    if (!context.HasError()) context.Throw(kQVExecErrorNoMemory);
    return false;
}
