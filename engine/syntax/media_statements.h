// The sound and movie statements: "play" (and the clip and player forms of "prepare"), and
// "record".
#pragma once

#include <cstdint>

#include "engine/script/statement.h"
#include "foundation/value.h"

class QVChunk;
class QVExpression;

enum : uint32_t {
    kQVParseErrorPlayName = 274,
    kQVParseErrorPlayPosition = 275,
    kQVParseErrorPlayOptions = 276,
    kQVParseErrorPlayTempo = 277,
    kQVParseErrorPlayStack = 278,
    kQVParseErrorRecordPath = 314,
    kQVExecErrorPlayClip = 391,
    kQVExecErrorPlayPosition = 392,
    kQVExecErrorPlayOptions = 393,
    kQVExecErrorRecordPath = 480,
};

// "play" [step [forward | back]] [pause] [resume] [stop] [audioclip | videoclip] [layer]
// [player] [id] [url] <name> [of <stack>] [looping] [at <point>] [options <text>]
// [tempo <tempo> [<notes>]], or "play video <name>". "prepare" takes the same words.
class QVPlay final : public QVStatement {
public:
    explicit QVPlay(bool prepare) : prepare_(prepare) {}
    ~QVPlay() override;
    uint32_t Parse(QVTokenizer& tokenizer) override;
    void Exec(QVExecContext& context) override;

private:
    enum class Kind : uint8_t { kAudio, kVideo, kPlayer };
    bool prepare_;
    Kind kind_ = Kind::kAudio;
    bool stop_ = false;
    bool pause_ = false;
    bool resume_ = false;
    bool step_ = false;
    bool back_ = false;
    bool by_id_ = false;
    bool looping_ = false;
    bool background_ = false;
    QVExpression* name_ = nullptr;
    QVChunk* stack_ = nullptr;
    QVExpression* position_ = nullptr;
    QVExpression* options_ = nullptr;
    // Kept but not played.
    QVExpression* tempo_ = nullptr;
    QVExpression* notes_ = nullptr;
    uint32_t Action() const;
};

// "record pause", "record resume", "record [sound] [file] <path>": nothing records here.
class QVRecord final : public QVStatement {
public:
    ~QVRecord() override;
    uint32_t Parse(QVTokenizer& tokenizer) override;
    void Exec(QVExecContext& context) override;

private:
    QVExpression* path_ = nullptr;
    bool pause_ = false;
};

// "movies": the names of the clip players, one a line; "done" when none plays.
[[nodiscard]] bool QVEvalMovies(QVExecContext& context, QVStringRef& r_value);
