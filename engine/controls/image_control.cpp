// Images on cards, so far holding their data.
#include "engine/controls/image_control.h"

#include "engine/controls/control_copy.h"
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
