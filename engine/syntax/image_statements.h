// The image commands "crop", "flip" and "rotate" (each names an image or, for flip and rotate,
// works on the image being edited), the image forms of "prepare", and "reset".
#pragma once

#include <cstdint>

#include "engine/script/statement.h"

class QVChunk;
class QVExpression;

enum : uint32_t {
    kQVParseErrorCropImage = 72,
    kQVParseErrorCropRectangle = 73,
    kQVParseErrorFlipImage = 133,
    kQVParseErrorFlipDirection = 134,
    kQVParseErrorRotateImage = 352,
    kQVParseErrorRotateAngle = 353,
    kQVParseErrorPrepare = 278,
    kQVParseErrorResetEmpty = 33,
    kQVParseErrorResetWord = 349,
};

class QVCrop final : public QVStatement {
public:
    ~QVCrop() override;
    uint32_t Parse(QVTokenizer& tokenizer) override;
    void Exec(QVExecContext& context) override;

private:
    QVExpression* rectangle_ = nullptr;
    QVChunk* image_ = nullptr;
};

class QVFlip final : public QVStatement {
public:
    ~QVFlip() override;
    uint32_t Parse(QVTokenizer& tokenizer) override;
    void Exec(QVExecContext& context) override;

private:
    // 1 horizontal, 2 vertical.
    uint32_t direction_ = 0;
    QVChunk* image_ = nullptr;
};

class QVRotate final : public QVStatement {
public:
    ~QVRotate() override;
    uint32_t Parse(QVTokenizer& tokenizer) override;
    void Exec(QVExecContext& context) override;

private:
    QVExpression* angle_ = nullptr;
    QVChunk* image_ = nullptr;
};

class QVPlay;

// "prepare image [file] ..."; the other forms prepare a video clip as "play" would.
class QVPrepare final : public QVStatement {
public:
    ~QVPrepare() override;
    uint32_t Parse(QVTokenizer& tokenizer) override;
    void Exec(QVExecContext& context) override;

private:
    QVExpression* file_ = nullptr;
    QVChunk* image_ = nullptr;
    QVPlay* clip_ = nullptr;
};

class QVReset final : public QVStatement {
public:
    uint32_t Parse(QVTokenizer& tokenizer) override;
    void Exec(QVExecContext& context) override;

private:
    // 1 cursors, 2 paint, 3 printing, 4 to 15 a template.
    uint32_t what_ = 0;
};
