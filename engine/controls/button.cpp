// Buttons, so far without their states and menus.
#include "engine/controls/button.h"

#include "engine/controls/control_copy.h"
#include "engine/objects/visitor.h"
#include "engine/script/exec_context.h"

uint32_t QVButton::GetType() const {
    return kQVObjectKindButton;
}

const char* QVButton::GetTypeName() const {
    return "button";
}

bool QVButton::VisitSelf(QVObjectVisitor& visitor) {
    return visitor.OnButton(this);
}

QVControl* QVButton::Clone(QVObject* owner) {
    return QVControlCopyFor(*this, owner);
}

bool QVButton::Activate(QVStringRef) {
    // STAND-IN(controls): activating only sends the click until buttons keep their states.
    return SendMessageWithNumber(QVNAME("mouseUp"), 1) != kQVExecStatusError;
}

bool QVButton::IsHilited(uint32_t) const {
    // STAND-IN(controls): no button is hilited until buttons keep their states.
    return false;
}
