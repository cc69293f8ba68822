// Buttons, so far without their states and menus.
#include "engine/controls/button.h"

#include <iterator>

#include "engine/controls/control_copy.h"
#include "engine/objects/property_access.h"
#include "engine/objects/visitor.h"
#include "engine/script/exec_context.h"
#include "engine/script/property_ids.h"
#include "engine/script/static_names.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/string.h"
#include "foundation/string_convert.h"

QVButton::QVButton(const QVButton& source)
    : QVControl(source),
      family_(source.family_),
      menu_text_(source.menu_text_ != nullptr ? QVValueRetain(source.menu_text_) : nullptr) {}

QVButton::~QVButton() {
    if (menu_text_ != nullptr) QVValueRelease(menu_text_);
}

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

void QVButton::SetMenuText(QVStringRef text) {
    if (QVStringIsEqualTo(GetMenuText(), text, kQVStringCompareExact)) return;
    QVValueRetain(text);
    if (menu_text_ != nullptr) QVValueRelease(menu_text_);
    menu_text_ = text;
    // STAND-IN(controls): the menu built from the text and the label of option menus follow
    // once buttons have menus.
    if (GetOpenCount() != 0) RedrawAll();
}

// ---- Properties -------------------------------------------------------------------------------

struct QVButtonPropertyAccess {
    static QVButton* Of(void* target) {
        return static_cast<QVButton*>(static_cast<QVPropertyTarget*>(target)->object);
    }
    static void GetText(QVExecContext&, void* target, QVStringRef& r_value) {
        r_value = QVValueRetain(Of(target)->GetMenuText());
    }
    static void SetText(QVExecContext&, void* target, QVStringRef value) {
        Of(target)->SetMenuText(value);
    }
    static void GetUnicodeText(QVExecContext& context, void* target, QVDataRef& r_value) {
        if (!QVStringEncode(Of(target)->GetMenuText(), kQVStringEncodingUTF16, false, r_value)) {
            r_value = nullptr;
            if (!context.HasError()) context.SetStatus(kQVExecStatusError);
        }
    }
    static void SetUnicodeText(QVExecContext& context, void* target, QVDataRef value) {
        QVAutoStringRef text;
        if (!QVStringDecode(value, kQVStringEncodingUTF16, false, text.Out())) {
            if (!context.HasError()) context.SetStatus(kQVExecStatusError);
            return;
        }
        Of(target)->SetMenuText(text);
    }
};

namespace {

using A = QVButtonPropertyAccess;
using namespace QVPropertyRows;

const QVPropertyEntry kButtonEntries[] = {
    Row(kQVPropertyText, kQVPropertyTypeString, Of(A::GetText), Of(A::SetText)),
    Row(kQVPropertyUnicodeText, kQVPropertyTypeData, Of(A::GetUnicodeText), Of(A::SetUnicodeText)),
};

}  // namespace

extern "C" {

const QVPropertyTable kQVButtonPropertyTable = {
    &kQVControlPropertyTable, uint32_t(std::size(kButtonEntries)), kButtonEntries};

}  // extern "C"

const QVPropertyTable* QVButton::GetPropertyTable() const {
    return &kQVButtonPropertyTable;
}
