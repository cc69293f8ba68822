// The magnifier control: hands the mouse over to the image in magnify mode and shows it.
#include "engine/controls/magnifier.h"

#include <new>

#include "engine/controls/control_copy.h"
#include "engine/controls/image.h"
#include "engine/objects/io_primitives.h"
#include "engine/objects/object_record.h"
#include "engine/objects/visitor.h"
#include "engine/script/object_handle.h"
#include "engine/script/object_kinds.h"
#include "engine/stacks/stack.h"

// Passes mouse events and drawing on to the image being magnified, which QVImageGetMagnified
// supplies afresh for each event. Opening registers the control with the image code, and closing
// ends the magnifying and withdraws it. While no image is magnified, the mouse methods return
// false and nothing is drawn. The control adds no data of its own to a saved stack beyond its
// record tag.
uint32_t QVMagnifier::GetType() const {
    return kQVObjectKindMagnifier;
}

bool QVMagnifier::VisitSelf(QVObjectVisitor& visitor) {
    return visitor.OnControl(this);
}

QVControl* QVMagnifier::Clone(QVObject* owner) {
    return QVControlCopyFor(*this, owner);
}

uint32_t QVMagnifier::Open() {
    uint32_t opened = QVControl::Open();
    QVImageSetMagnifier(this);
    // Makes the first mouse move after opening set the cursor.
    cursor_set_ = 0;
    return opened;
}

void QVMagnifier::Close() {
    QVControl::Close();
    // Magnifying ends while this control is still registered; the pointer is cleared last, so none
    // to a closed magnifier stays behind.
    if (QVImage* image = QVImageGetMagnified()) image->EndMagnify(false);
    QVImageSetMagnifier(nullptr);
}

// Returning false both here and in FocusPrevious keeps the control out of the focus order.
bool QVMagnifier::FocusNext(bool) {
    return false;
}

bool QVMagnifier::FocusPrevious(bool) {
    return false;
}

bool QVMagnifier::MouseMove(int16_t x, int16_t y) {
    QVImage* image = QVImageGetMagnified();
    if (image == nullptr) return false;
    // The cursor is set once per visit of the mouse, not on each move; LoseMouseFocus clears the
    // mark for the next visit.
    if (cursor_set_ == 0) {
        // Adopt takes over the handle that GetStackHandle returns, so it is released at the end of
        // this block.
        QVHeldObjectHandle stack = QVHeldObjectHandle::Adopt(GetStackHandle());
        if (stack.Get() != nullptr && stack.Get()->GetType() == kQVObjectKindStack) {
            auto* own = static_cast<QVStack*>(stack.Get());
            own->SetCursor(own->GetToolCursor(), true);
        }
        // Marked even when no stack was found, so the search is not repeated on each move.
        cursor_set_ = 1;
    }
    return image->MagnifyMouseMove(x, y);
}

void QVMagnifier::LoseMouseFocus() {
    cursor_set_ = 0;
}

bool QVMagnifier::MouseDown(uint16_t button) {
    QVImage* image = QVImageGetMagnified();
    return image != nullptr && image->MagnifyMouseDown(button);
}

bool QVMagnifier::MouseUp(uint16_t button, bool) {
    QVImage* image = QVImageGetMagnified();
    return image != nullptr && image->MagnifyMouseUp(button);
}

bool QVMagnifier::DoubleDown(uint16_t button) {
    QVImage* image = QVImageGetMagnified();
    return image != nullptr && image->MagnifyDoubleDown(button);
}

bool QVMagnifier::DoubleUp(uint16_t button) {
    QVImage* image = QVImageGetMagnified();
    return image != nullptr && image->MagnifyDoubleUp(button);
}

void QVMagnifier::Draw(QVContext& context, const QVRectangle& dirty, bool, bool) {
    if (QVImage* image = QVImageGetMagnified()) image->DrawMagnified(context, dirty);
}

QVIOStatus QVMagnifier::Save(QVIOHandle* stream, uint32_t part_id, bool force_extended,
                             uint32_t version, QVStackWriteState& x_state) {
    // The tag must come first, since it is the key under which the class is registered for
    // reading.
    QV_TRY_IO(QVIOWriteUInt8(kQVRecordTagMagnifier, stream));
    return QVObject::Save(stream, part_id, force_extended, version, x_state);
}

QVIOStatus QVMagnifier::SaveExtendedData(QVObjectOutputStream& stream, uint32_t part_id,
                                         uint32_t version) {
    return SaveExtendedDataNoClassBlock(stream, part_id, version);
}

QVIOStatus QVMagnifier::Load(QVIOHandle* stream, uint32_t version, QVStackReadState& x_state) {
    // Reads what Save wrote after the tag; the tag itself is not read here.
    return QVObject::Load(stream, version, x_state);
}

QVIOStatus QVMagnifier::LoadExtendedData(QVObjectInputStream& stream, uint32_t version,
                                         uint32_t length) {
    // Must stay the counterpart of SaveExtendedData: both leave out the class block.
    return LoadExtendedDataNoClassBlock(stream, version, length);
}

void QVMagnifierRegisterRecordClass() {
    // Has to run before a stack holding a magnifier is read. The factory returns null when memory
    // runs out, as new is told not to throw.
    QVObjectRecordRegisterClass(QVObjectRecordClass{
        kQVRecordTagMagnifier, []() -> QVControl* { return new (std::nothrow) QVMagnifier; },
        nullptr, 0});
}
