// The visitor's forwarding, the walk of the base object and the file-version visitor.
#include "engine/objects/visitor.h"

#include "engine/objects/styled_text_base.h"

#include <algorithm>

#include "engine/objects/object.h"
#include "engine/objects/stack_base.h"
#include "engine/script/layer_calls.h"

namespace {

// The newest stack-file version: nothing asks for more.
constexpr uint32_t kNewestFileVersion = 8100;

}  // namespace

bool QVObjectVisitor::OnObject(QVObject*) {
    return true;
}

bool QVObjectVisitor::OnControl(QVObject* control) {
    return OnObject(control);
}

#define QV_FORWARD(name, to)                       \
    bool QVObjectVisitor::name(QVObject* object) { \
        return to(object);                         \
    }
QV_FORWARD(OnStack, OnObject)
QV_FORWARD(OnAudioClip, OnObject)
QV_FORWARD(OnVideoClip, OnObject)
QV_FORWARD(OnCard, OnObject)
QV_FORWARD(OnStyledText, OnObject)
QV_FORWARD(OnGroup, OnControl)
QV_FORWARD(OnField, OnControl)
QV_FORWARD(OnButton, OnControl)
QV_FORWARD(OnImage, OnControl)
QV_FORWARD(OnScrollbar, OnControl)
QV_FORWARD(OnPlayer, OnControl)
QV_FORWARD(OnGraphic, OnControl)
QV_FORWARD(OnEPS, OnControl)
QV_FORWARD(OnWidget, OnControl)
#undef QV_FORWARD

bool QVObjectVisitor::OnParagraph(QVParagraphBase*) {
    return true;
}

bool QVObjectVisitor::OnBlock(QVBlockBase*) {
    return true;
}

bool QVObject::Visit(uint32_t options, uint32_t part_id, QVObjectVisitor& visitor) {
    bool post_order = (options & kQVVisitPostOrder) != 0;
    bool result = true;
    if (!post_order && !(result = VisitSelf(visitor))) return false;
    if ((options & kQVVisitRecurse) != 0) result = VisitChildren(options, part_id, visitor);
    if (post_order && result) return VisitSelf(visitor);
    return result;
}

bool QVObject::VisitChildren(uint32_t, uint32_t, QVObjectVisitor&) {
    return true;
}

uint32_t QVObject::ComputeMinimumFileVersion() {
    QVFileVersionVisitor visitor;
    Visit(kQVVisitRecurse, 0, visitor);
    return visitor.GetVersion();
}

bool QVFileVersionVisitor::Raise(uint32_t version) {
    version_ = std::max(version_, version);
    return version_ < kNewestFileVersion;
}

bool QVFileVersionVisitor::OnObject(QVObject* object) {
    return Raise(object->GetMinimumFileVersion());
}

// The walk reaches substacks only through here: each is walked whole before the stack counts.
bool QVFileVersionVisitor::OnStack(QVObject* stack) {
    QVStackBase* as_stack = QVAsStack(stack);
    QVObject* first = as_stack != nullptr ? as_stack->GetSubstacks() : nullptr;
    for (QVObject* substack = first; substack != nullptr;) {
        if (!substack->Visit(kQVVisitRecurse, 0, *this)) return false;
        substack = static_cast<QVObject*>(substack->next);
        if (substack == first) break;
    }
    return OnObject(stack);
}

bool QVFileVersionVisitor::OnParagraph(QVParagraphBase* paragraph) {
    return Raise(paragraph->GetRequiredVersion());
}

bool QVFileVersionVisitor::OnBlock(QVBlockBase* block) {
    return Raise(block->GetRequiredVersion());
}
