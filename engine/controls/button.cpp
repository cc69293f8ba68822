// Buttons, so far without their states and menus.
#include "engine/controls/button.h"

#include "engine/controls/control_copy.h"
#include "engine/objects/visitor.h"
#include "engine/script/exec_context.h"
#include "engine/script/static_names.h"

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
    return SendMessageWithNumber(gQVNameMouseUp, 1) != kQVExecStatusError;
}

bool QVButton::IsHilited(uint32_t) const {
    // STAND-IN(controls): no button is hilited until buttons keep their states.
    return false;
}

bool QVButton::GetLabel(QVStringRef& r_label) const {
    // STAND-IN(controls): no menu label is kept until buttons have menus, so the name stands.
    return QVStringCopy(QVNameGetString(GetName()), r_label);
}

QVObject* QVButton::GetMenuStack() const {
    // STAND-IN(controls): no button shows its menu in a stack until buttons have menus.
    return nullptr;
}

bool QVButton::GetMenuItem(QVButtonMenuItem& r_item) const {
    QVStringRef label = nullptr;
    if (!GetLabel(label)) return false;
    r_item = QVButtonMenuItem{};
    r_item.label = label;
    r_item.menu_stack = GetMenuStack();
    r_item.hilited = IsHilited(0);
    // STAND-IN(controls): no menu mode, accelerator or menu built from text until buttons have
    // menus.
    return true;
}
