// Scrollbars, so far without drawing, input or properties.
#include "engine/controls/scrollbar.h"

#include "engine/controls/control_copy.h"
#include "engine/objects/visitor.h"

namespace {

constexpr uint16_t kDefaultSize = 20;

}  // namespace

QVScrollbar::QVScrollbar() {
    flags_ |= kQVObjectFlagTraversalOn | kQVScrollbarFlagHorizontal;
    rect_.width = rect_.height = kDefaultSize;
}

uint32_t QVScrollbar::GetType() const {
    return kQVObjectKindScrollbar;
}

const char* QVScrollbar::GetTypeName() const {
    return "scrollbar";
}

bool QVScrollbar::VisitSelf(QVObjectVisitor& visitor) {
    return visitor.OnScrollbar(this);
}

QVControl* QVScrollbar::Clone(QVObject* owner) {
    return QVControlCopyFor(*this, owner);
}
