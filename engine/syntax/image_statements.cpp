/*
 * Parses and runs the statements that crop, flip, rotate or prepare an image, and the one that
 * resets settings. Each Parse stores its operands in the node, which owns them and deletes them in
 * its destructor, also after a parse that failed halfway. Exec relies on a Parse that returned 1:
 * it evaluates the operands, turns the image chunk into an object and hands both to the script
 * host, which does the work. An operand that does not evaluate ends Exec before the host is
 * called.
 */
#include "engine/syntax/image_statements.h"

#include <new>

#include "engine/script/chunk.h"
#include "engine/script/edit_calls.h"
#include "engine/script/exec_context.h"
#include "engine/script/keywords.h"
#include "engine/script/object_kinds.h"
#include "engine/script/script_host.h"
#include "engine/script/tokenizer.h"
#include "engine/syntax/media_statements.h"
#include "engine/syntax/parse_words.h"
#include "foundation/auto_ref.h"

namespace {

// Codes raised while a statement runs, apart from the parse codes of the header. The prepare code
// has the same number as kQVExecErrorPlayClip, so both forms of prepare report an unusable target
// alike.
enum : uint32_t {
    kErrorFlipNoImage = 210,
    kErrorCropRectangle = 137,
    kErrorRotateAngle = 515,
    kErrorPrepare = 391,
};

// Whether the next word is "image", which is left for the chunk to read.
bool ImageWordFollows(QVTokenizer& tokenizer) {
    QVTokenizer probe;
    probe.Assign(tokenizer);
    return QVSyntaxSkipWord(probe, "image", "img");
}

// The image the chunk names; the code raised when it names none or another kind.
bool ResolveImage(QVExecContext& context, QVChunk* chunk, uint32_t unresolved, uint32_t not_image,
                  QVObject*& r_image) {
    // r_image is written only on success, so a caller's null stays null on failure. A chunk that
    // resolves but yields no object counts as unresolved.
    QVObjectRef ref;
    if (!chunk->GetObjectRef(context, ref, true) || ref.object == nullptr) {
        context.Throw(unresolved);
        return false;
    }
    if (QVHost().GetKind(ref.object) != kQVObjectKindImage) {
        context.Throw(not_image);
        return false;
    }
    r_image = ref.object;
    return true;
}

}  // namespace

// ---- crop -----------------------------------------------------------------------------------

QVCrop::~QVCrop() {
    delete rectangle_;
    delete image_;
}

uint32_t QVCrop::Parse(QVTokenizer& tokenizer) {
    SetPosition(tokenizer);
    if (ImageWordFollows(tokenizer) && !QVSyntaxParseChunk(tokenizer, image_))
        return QVSyntaxFail(tokenizer, kQVParseErrorCropImage);
    (void)QVSyntaxSkipWord(tokenizer, "to");
    if (!QVSyntaxParseListOperand(tokenizer, rectangle_))
        return QVSyntaxFail(tokenizer, kQVParseErrorCropRectangle);
    return 1;
}

void QVCrop::Exec(QVExecContext& context) {
    context.SetStatus(kQVExecStatusNormal);
    // Parse accepts a crop without an image, and such a statement ends here with normal status.
    // Flip and rotate differ: they go on and pass a null image to the host.
    if (image_ == nullptr) return;
    QVObject* image = nullptr;
    if (!ResolveImage(context, image_, kQVExecErrorCropImage, kQVExecErrorCropImage, image)) return;
    QVRectangle rectangle;
    if (!context.EvalExprAsRectangle(rectangle_, kErrorCropRectangle, rectangle)) return;
    QVHost().CropImage(context, image, rectangle);
}

// ---- flip -----------------------------------------------------------------------------------

QVFlip::~QVFlip() {
    delete image_;
}

uint32_t QVFlip::Parse(QVTokenizer& tokenizer) {
    SetPosition(tokenizer);
    uint16_t direction = 0;
    // The direction is tried first, so "flip horizontal" needs no image. Any other word is taken
    // as the start of an image chunk, after which the direction must follow, as in "flip image 1
    // vertical".
    if (!QVSyntaxSkipTableWord(tokenizer, kQVKeywordTableFlip, direction)) {
        if (!QVSyntaxParseChunk(tokenizer, image_))
            return QVSyntaxFail(tokenizer, kQVParseErrorFlipImage);
        if (!QVSyntaxSkipTableWord(tokenizer, kQVKeywordTableFlip, direction))
            return QVSyntaxFail(tokenizer, kQVParseErrorFlipDirection);
    }
    direction_ = direction;
    return 1;
}

void QVFlip::Exec(QVExecContext& context) {
    context.SetStatus(kQVExecStatusNormal);
    QVObject* image = nullptr;
    // With no chunk the image stays null, which stands for the image being edited. Unlike crop and
    // rotate, flip has separate codes for a chunk that names nothing and one that names another
    // kind of object.
    if (image_ != nullptr &&
        !ResolveImage(context, image_, kErrorFlipNoImage, kQVExecErrorFlipImage, image))
        return;
    // Direction 1 passes true, for horizontal; 2 passes false, for vertical.
    QVHost().FlipImage(context, image, direction_ == 1);
}

// ---- rotate ---------------------------------------------------------------------------------

QVRotate::~QVRotate() {
    delete angle_;
    delete image_;
}

uint32_t QVRotate::Parse(QVTokenizer& tokenizer) {
    SetPosition(tokenizer);
    // The image is optional and is parsed only when its word follows; otherwise the next words are
    // read as the angle, as in "rotate by 90".
    if (ImageWordFollows(tokenizer) && !QVSyntaxParseChunk(tokenizer, image_))
        return QVSyntaxFail(tokenizer, kQVParseErrorRotateImage);
    (void)QVSyntaxSkipWord(tokenizer, "by");
    if (!QVSyntaxParseOperand(tokenizer, false, angle_))
        return QVSyntaxFail(tokenizer, kQVParseErrorRotateAngle);
    return 1;
}

void QVRotate::Exec(QVExecContext& context) {
    context.SetStatus(kQVExecStatusNormal);
    QVObject* image = nullptr;
    if (image_ != nullptr &&
        !ResolveImage(context, image_, kQVExecErrorRotateImage, kQVExecErrorRotateImage, image))
        return;
    int32_t angle = 0;
    if (!context.EvalExprAsInt(angle_, kErrorRotateAngle, angle)) return;
    QVHost().RotateImage(context, image, angle);
}

// ---- prepare --------------------------------------------------------------------------------

QVPrepare::~QVPrepare() {
    delete file_;
    delete image_;
    delete clip_;
}

uint32_t QVPrepare::Parse(QVTokenizer& tokenizer) {
    SetPosition(tokenizer);
    // Without the image word this is a clip statement, so a play node made with its prepare flag
    // set parses the rest and later runs in place of this one.
    if (!ImageWordFollows(tokenizer)) {
        clip_ = new (std::nothrow) QVPlay(true);
        // Running out of memory returns 0 without adding a parse error.
        if (clip_ == nullptr) return 0;
        return clip_->Parse(tokenizer);
    }
    // The probe looks one word past "image" for "file". Only if it is there does the real
    // tokenizer move on; otherwise it still stands before "image", which the chunk parser has to
    // read itself.
    QVTokenizer probe;
    probe.Assign(tokenizer);
    (void)QVSyntaxSkipWord(probe, "image", "img");
    if (QVSyntaxSkipWord(probe, "file")) {
        tokenizer.Assign(probe);
        if (!QVSyntaxParseOperand(tokenizer, false, file_))
            return QVSyntaxFail(tokenizer, kQVParseErrorPrepare);
        return 1;
    }
    if (!QVSyntaxParseChunk(tokenizer, image_))
        return QVSyntaxFail(tokenizer, kQVParseErrorPrepare);
    return 1;
}

void QVPrepare::Exec(QVExecContext& context) {
    // A successful Parse sets just one of clip_, file_ and image_. That is why image_ can be used
    // below without a null test once the other two are ruled out.
    if (clip_ != nullptr) {
        clip_->Exec(context);
        return;
    }
    context.SetStatus(kQVExecStatusNormal);
    if (file_ != nullptr) {
        QVAutoStringRef path;
        if (!context.EvalExprAsStringRef(file_, kErrorPrepare, path.Out())) return;
        QVHost().PrepareImageFile(context, path);
        return;
    }
    QVObject* image = nullptr;
    if (!ResolveImage(context, image_, kErrorPrepare, kErrorPrepare, image)) return;
    QVHost().PrepareImage(context, image);
}

// ---- reset ----------------------------------------------------------------------------------

uint32_t QVReset::Parse(QVTokenizer& tokenizer) {
    SetPosition(tokenizer);
    (void)QVSyntaxSkipWord(tokenizer, "the");
    // Tested apart from the table lookup so that a bare "reset" gets its own error rather than the
    // one for an unknown word.
    if (!QVSyntaxTokenFollows(tokenizer)) return QVSyntaxFail(tokenizer, kQVParseErrorResetEmpty);
    uint16_t what = 0;
    if (!QVSyntaxSkipTableWord(tokenizer, kQVKeywordTableReset, what))
        return QVSyntaxFail(tokenizer, kQVParseErrorResetWord);
    what_ = what;
    return 1;
}

void QVReset::Exec(QVExecContext& context) {
    context.SetStatus(kQVExecStatusNormal);
    QVHost().ResetSettings(context, what_);
}
