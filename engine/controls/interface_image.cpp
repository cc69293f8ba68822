// The image commands: which image is flipped, cropped, turned or prepared, and when that is
// refused; and the resets of the cursors, the paint settings and the templates.
#include <iterator>

#include "engine/controls/image.h"
#include "engine/controls/interface.h"
#include "engine/controls/script_host.h"
#include "engine/images/image_rep.h"
#include "engine/images/image_sources.h"
#include "engine/objects/globals.h"
#include "engine/objects/interface_properties.h"
#include "engine/objects/templates.h"
#include "engine/platform/system.h"
#include "engine/script/edit_calls.h"
#include "engine/script/exec_context.h"
#include "engine/script/printing_host.h"
#include "engine/stacks/mode_answers.h"
#include "foundation/auto_ref.h"

namespace {

// Images with this flag take a separate path: a named one is flipped through Flip rather than
// FlipBitmap, and cropping it or turning it by name raises an error.
bool ShowsFile(const QVImage& image) {
    return (image.GetFlags() & kQVImageFlagFileName) != 0;
}

// Brings an angle into 0 to 359. The remainder keeps the sign of the angle, so -90 stays -90 and
// becomes 270, while 450 gives 90 and -720 gives 0. Callers take 0 as nothing to turn.
int32_t Normalised(int32_t angle) {
    int32_t turned = angle % 360;
    return turned < 0 ? turned + 360 : turned;
}

}  // namespace

void QVExecFlipEditedImage(QVExecContext& context, bool horizontal) {
    QVImage* image = QVImageGetEdited();
    if (image == nullptr) return;
    if (ShowsFile(*image)) {
        context.Throw(kQVExecErrorFlipImage);
        return;
    }
    // An image that cannot be edited is silently left alone.
    (void)image->FlipBitmap(horizontal);
}

// The image must not be null, as its flags are read at once. One that shows a file needs no
// editing session; for others the bitmap is flipped between StartEditing and EndSelection.
void QVExecFlipImage(QVExecContext&, QVImage* image, bool horizontal) {
    if (ShowsFile(*image)) {
        image->Flip(horizontal);
        return;
    }
    // The current tool is global state, so it is kept here and put back after the flip; the
    // script's choice of tool then outlasts the editing session.
    uint32_t tool = gQVCurrentTool;
    if (!image->StartEditing()) return;
    (void)image->FlipBitmap(horizontal);
    gQVCurrentTool = tool;
    image->EndSelection();
}

// Unlike the flip and the turn of a named image, this accepts null and then does nothing.
void QVExecCropImage(QVExecContext& context, QVImage* image, const QVRectangle& rectangle) {
    if (image == nullptr) return;
    if (ShowsFile(*image)) {
        context.Throw(kQVExecErrorCropImage);
        return;
    }
    (void)image->Crop(rectangle);
}

void QVExecRotateEditedImage(int32_t angle) {
    int32_t turned = Normalised(angle);
    QVImage* image = QVImageGetEdited();
    if (turned == 0 || image == nullptr) return;
    (void)image->RotateBitmap(turned);
}

// The angle is tested before the file flag, so a full turn such as 360 raises no error even on an
// image that shows a file.
void QVExecRotateImage(QVExecContext& context, QVImage* image, int32_t angle) {
    int32_t turned = Normalised(angle);
    if (turned == 0) return;
    if (ShowsFile(*image)) {
        context.Throw(kQVExecErrorRotateImage);
        return;
    }
    (void)image->RotateBitmap(turned);
}

void QVExecPrepareImage(QVExecContext&, QVImage* image) {
    image->PrepareFrame();
}

// Raises no script error: a path that can't be resolved, or one that yields no representation,
// just ends the command.
void QVExecPrepareImageFile(QVExecContext&, QVStringRef path) {
    QVAutoStringRef resolved;
    if (!QVPathResolve(path, resolved.Out())) return;
    QVImageRepRef rep = nullptr;
    if (!QVImageRepFindOrCreateWithPath(resolved, rep)) return;
    // Reading the size reads the header; a file that is no picture just tells nothing.
    uint32_t width = 0, height = 0;
    (void)QVImageRepGetGeometry(rep, width, height);
    // Gives back the reference obtained from the lookup above, whether or not the geometry could
    // be read.
    QVImageRepRelease(rep);
}

void QVExecResetPaint(QVExecContext& context) {
    QVInterfaceResetPaint(context);
}

void QVExecResetCursors(QVExecContext&) {
    QVModeResetCursors();
}

void QVExecResetTemplate(QVExecContext&, uint32_t which) {
    // The reset words in their order, 4 to 15.
    static constexpr QVTemplateKind kKinds[] = {
        kQVTemplateAudioClip, kQVTemplateButton,    kQVTemplateCard,  kQVTemplateEPS,
        kQVTemplateField,     kQVTemplateGraphic,   kQVTemplateGroup, kQVTemplateImage,
        kQVTemplatePlayer,    kQVTemplateScrollbar, kQVTemplateStack, kQVTemplateVideoClip,
    };
    // Word 4 maps to index 0 and word 15 to index 11; 16 would give 12, the table's size, and is
    // turned away. Without a remake hook the reset does nothing.
    if (which < 4 || which - 4 >= std::size(kKinds) || gQVTemplateRemake == nullptr) return;
    gQVTemplateRemake(kKinds[which - 4]);
}

// With no object, or one that is no image, only the edited image is flipped. With a named image, a
// different image under edit is flipped as well, unless the first flip raised an error.
void QVEngineScriptHost::FlipImage(QVExecContext& context, QVObject* object, bool horizontal) {
    QVImage* image = object != nullptr ? static_cast<QVImage*>(QVAsImage(object)) : nullptr;
    if (image != nullptr) {
        QVExecFlipImage(context, image, horizontal);
        if (context.HasError()) return;
    }
    // The named image became the one being edited: flipping it again would undo the flip.
    if (image == nullptr || QVImageGetEdited() != image) QVExecFlipEditedImage(context, horizontal);
}

void QVEngineScriptHost::CropImage(QVExecContext& context, QVObject* object,
                                   const QVRectangle& rectangle) {
    QVExecCropImage(context, static_cast<QVImage*>(QVAsImage(object)), rectangle);
}

// A null object stands for the image being edited; that path takes no context and so reports no
// error.
void QVEngineScriptHost::RotateImage(QVExecContext& context, QVObject* object, int32_t angle) {
    if (object == nullptr) {
        QVExecRotateEditedImage(angle);
        return;
    }
    QVExecRotateImage(context, static_cast<QVImage*>(QVAsImage(object)), angle);
}

void QVEngineScriptHost::PrepareImage(QVExecContext& context, QVObject* object) {
    QVExecPrepareImage(context, static_cast<QVImage*>(QVToImage(object)));
}

void QVEngineScriptHost::PrepareImageFile(QVExecContext& context, QVStringRef path) {
    QVExecPrepareImageFile(context, path);
}

void QVEngineScriptHost::ResetSettings(QVExecContext& context, uint32_t what) {
    switch (what) {
        case 1:
            QVExecResetCursors(context);
            return;
        case 2:
            QVExecResetPaint(context);
            return;
        case 3:
            QVPrinting().ResetPrinting(context);
            return;
        default:
            // Every other number lands here, and those outside 4 to 15, such as 0 or 16, are
            // ignored without an error.
            QVExecResetTemplate(context, what);
    }
}
