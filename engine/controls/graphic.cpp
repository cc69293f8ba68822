// Graphics, so far without points, drawing or properties.
#include "engine/controls/graphic.h"

#include "engine/controls/control_copy.h"
#include "engine/objects/visitor.h"

QVGraphic::QVGraphic() {
    flags_ &= ~(kQVObjectFlagShowBorder | kQVObjectFlagOpaque | kQVObjectFlagTraversalOn |
                kQVObjectFlagTextAlign | kQVGraphicFlagStyle);
    // 0x200 of the text alignment centres the label.
    flags_ |=
        kQVGraphicFlagAntialiased | kQVGraphicFlagRoundEnds | 0x200 | kQVGraphicFlagFillRuleNone;
}

uint32_t QVGraphic::GetType() const {
    return kQVObjectKindGraphic;
}

const char* QVGraphic::GetTypeName() const {
    return "graphic";
}

bool QVGraphic::VisitSelf(QVObjectVisitor& visitor) {
    return visitor.OnGraphic(this);
}

QVControl* QVGraphic::Clone(QVObject* owner) {
    return QVControlCopyFor(*this, owner);
}
