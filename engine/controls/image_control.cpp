// Images on cards, so far holding their data.
#include "engine/controls/image_control.h"

#include "engine/controls/control_copy.h"
#include "engine/objects/globals.h"
#include "engine/objects/visitor.h"

uint32_t QVImageControl::GetType() const {
    return kQVObjectKindImage;
}

const char* QVImageControl::GetTypeName() const {
    return "image";
}

bool QVImageControl::VisitSelf(QVObjectVisitor& visitor) {
    return visitor.OnImage(this);
}

QVControl* QVImageControl::Clone(QVObject* owner) {
    return QVControlCopyFor(*this, owner);
}

bool QVImageControl::SetImageData(QVDataRef data) {
    return image_.SetData(data);
}

bool QVImageControl::StartEditing() {
    if (!image_.MakeEditable()) return false;
    QVObjectHandleAssign(gQVEditedImage, this);
    return true;
}

bool QVImageControl::EditSelection(uint32_t command) {
    bool done = command == kQVImageEditCopy  ? image_.CopySelection()
                : command == kQVImageEditCut ? image_.CutSelection()
                                             : image_.ClearSelection();
    if (done && command != kQVImageEditCopy) RedrawAll();
    return done;
}

QVImageControl* QVImageControlGetEdited() {
    QVObject* object = gQVEditedImage != nullptr ? gQVEditedImage->Get() : nullptr;
    return dynamic_cast<QVImageControl*>(object);
}
