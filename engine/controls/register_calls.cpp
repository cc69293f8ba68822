// The controls layer's entries in the tables of upward calls.
#include "engine/controls/register_calls.h"

#include <new>

#include "engine/controls/button.h"
#include "engine/controls/group.h"
#include "engine/controls/image_control.h"
#include "engine/controls/interface.h"
#include "engine/images/image_bitmap.h"
#include "engine/images/pattern_cache.h"
#include "engine/objects/dispatcher.h"
#include "engine/objects/globals.h"
#include "engine/objects/input_calls.h"
#include "engine/objects/selection.h"
#include "engine/platform/display.h"
#include "engine/script/edit_calls.h"
#include "engine/script/interface_calls.h"
#include "engine/script/layer_calls.h"
#include "engine/script/navigation_calls.h"
#include "engine/script/number_scan.h"
#include "engine/script/object_handle.h"
#include "engine/stacks/platform_clients.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"

namespace {

enum : uint32_t {
    kChunkById = 27,
    kChunkByExpression = 28,
};

QVGroup* AsGroup(QVObject* object) {
    return object != nullptr && object->GetType() == kQVObjectKindGroup
               ? static_cast<QVGroup*>(object)
               : nullptr;
}

QVButton* AsButton(QVObject* object) {
    return object != nullptr && object->GetType() == kQVObjectKindButton
               ? static_cast<QVButton*>(object)
               : nullptr;
}

QVObject* GetControls(QVObject* object) {
    QVGroup* group = AsGroup(object);
    return group != nullptr ? group->GetControls() : nullptr;
}

void SetControls(QVObject* object, QVObject* ring) {
    if (QVGroup* group = AsGroup(object)) group->SetControls(static_cast<QVControl*>(ring));
}

void InsertControl(QVObject* object, QVObject* control, QVObject* after) {
    if (QVGroup* group = AsGroup(object))
        group->InsertControl(static_cast<QVControl*>(control), static_cast<QVControl*>(after));
}

void RemoveControl(QVObject* object, QVObject* control, bool deleting) {
    if (QVGroup* group = AsGroup(object))
        group->RemoveControl(static_cast<QVControl*>(control), deleting);
}

void ComputeMinRect(QVObject* object, bool forced) {
    if (QVGroup* group = AsGroup(object)) group->ComputeMinRect(forced);
}

bool OpenChildren(QVObject* object, bool pre) {
    QVGroup* group = AsGroup(object);
    return group == nullptr || group->OpenNestedGroups(pre);
}

bool CloseChildren(QVObject* object) {
    QVGroup* group = AsGroup(object);
    return group == nullptr || group->CloseNestedGroups();
}

bool Activate(QVObject* object, QVStringRef key) {
    QVButton* button = AsButton(object);
    return button != nullptr && button->Activate(key);
}

bool IsHilitedInFamily(QVObject* object, uint16_t family, uint32_t card_id) {
    QVButton* button = AsButton(object);
    return button != nullptr && button->GetFamily() == family && button->IsHilited(card_id);
}

QVObject* FindChild(QVObject* object, uint32_t kind, uint32_t type, QVStringRef text) {
    QVGroup* group = AsGroup(object);
    if (group == nullptr) return nullptr;
    if (type == kChunkById) {
        int32_t id;
        return text != nullptr && QVStringToInt32(text, id)
                   ? group->FindChildById(uint32_t(id), kind)
                   : nullptr;
    }
    if (type == kChunkByExpression) return group->FindChildByName(text, kind);
    return group->FindChildByOrdinal(type, kind);
}

QVObject* NewImageWithData(QVDataRef data, QVStringRef name) {
    auto image = new (std::nothrow) QVImageControl;
    if (image == nullptr) {
        if (data != nullptr) QVValueRelease(data);
        return nullptr;
    }
    QVAutoNameRef image_name;
    if (!image->SetImageData(data) || !QVNameCreate(name, image_name.Out())) {
        delete image;
        return nullptr;
    }
    image->SetName(image_name);
    return image;
}

bool GetMenuItem(QVObject* object, QVButtonMenuItem& r_item) {
    QVButton* button = AsButton(object);
    return button != nullptr && button->GetMenuItem(r_item);
}

bool GetImageData(QVObject* object, QVDataRef& r_data) {
    if (object == nullptr || object->GetType() != kQVObjectKindImage) return false;
    auto image = dynamic_cast<QVImageControl*>(object);
    return image != nullptr && image->GetImageData(r_data);
}

// The image of the id in the object's stack.
QVObject* FindPatternImage(QVObject* object, uint32_t image_id) {
    QVObjectHandle* stack = object != nullptr ? object->GetStackHandle() : nullptr;
    QVObject* found = nullptr;
    if (stack != nullptr && stack->Get() != nullptr)
        found = gQVStackCalls.find_control_by_id(stack->Get(), kQVObjectKindImage, image_id, true);
    if (stack != nullptr) stack->Release();
    return found;
}

bool MakeImagePattern(QVObject* object, QVPatternRef& r_pattern) {
    auto image = dynamic_cast<QVImageControl*>(object);
    return image != nullptr && image->MakePattern(r_pattern);
}

QVImage* ImageOf(QVObject* object) {
    auto image = dynamic_cast<QVImageControl*>(object);
    return image != nullptr ? &image->GetImage() : nullptr;
}

// The bitmap of the image of the id in the open main stacks, locked while `use` runs.
bool WithImageRaster(uint32_t image_id,
                     void (*use)(const QVGRaster& raster, int32_t hot_x, int32_t hot_y,
                                 void* context),
                     void* context) {
    QVDispatcher* dispatcher = QVDispatcherGet();
    QVObject* found =
        dispatcher != nullptr ? dispatcher->FindObjectById(kQVObjectKindImage, image_id) : nullptr;
    auto image = dynamic_cast<QVImageControl*>(found);
    if (image == nullptr) return false;
    // Opened even when it holds nothing, so it is closed either way.
    bool opened = image->GetImage().OpenRep();
    QVImageBitmap* bitmap = nullptr;
    bool locked = opened && image->GetImage().LockBitmap(false, bitmap) && bitmap != nullptr;
    if (locked) {
        QVGRaster raster;
        QVImageBitmapGetRaster(bitmap, raster);
        use(raster, image->GetImage().GetHotSpotX(), image->GetImage().GetHotSpotY(), context);
        image->GetImage().UnlockBitmap(bitmap);
    }
    image->GetImage().CloseRep();
    return locked;
}

// A cursor from the image of the id in the open main stacks.
QVCursor* MakeImageCursor(uint32_t image_id) {
    QVDispatcher* dispatcher = QVDispatcherGet();
    QVObject* found =
        dispatcher != nullptr ? dispatcher->FindObjectById(kQVObjectKindImage, image_id) : nullptr;
    auto image = dynamic_cast<QVImageControl*>(found);
    if (image == nullptr || gQVDisplay == nullptr) return nullptr;
    return image->GetImage().CreateCursor(*gQVDisplay);
}

// An image object's bitmap for a drag image; its representation opened for the copy.
bool CopyDragImage(QVObject* object, uint32_t system_version, QVDataRef& r_dib) {
    auto image = dynamic_cast<QVImageControl*>(object);
    if (image == nullptr) return false;
    bool copied =
        image->GetImage().OpenRep() && image->GetImage().CopyDragImageDIB(system_version, r_dib);
    image->GetImage().CloseRep();
    return copied;
}

// The images a display makes cursors, drag images and icons of are image controls.
class DisplayClient final : public QVStacksDisplayClient {
public:
    bool WithImageRaster(uint32_t image_id,
                         void (*use)(const QVGRaster& raster, int32_t hot_x, int32_t hot_y,
                                     void* context),
                         void* context) override {
        return ::WithImageRaster(image_id, use, context);
    }
    bool CopyDragImage(QVObject* image, uint32_t system_version, QVDataRef& r_dib) override {
        return ::CopyDragImage(image, system_version, r_dib);
    }
    QVCursor* MakeImageCursor(uint32_t image_id) override { return ::MakeImageCursor(image_id); }
};

constinit DisplayClient sDisplayClient;

}  // namespace

extern "C" {

void QVControlsRegisterCalls(void) {
    gQVPatternImageCalls = {FindPatternImage, MakeImagePattern, ImageOf};
    gQVSelectionCalls.get_image_data = GetImageData;
    gQVPlatformClients.display = &sDisplayClient;
    gQVInputCalls.get_edited_image = [] {
        return static_cast<QVObject*>(QVImageControlGetEdited());
    };
    gQVInputCalls.image_edit_selection = [](QVObject* object, uint32_t command) {
        auto image = dynamic_cast<QVImageControl*>(object);
        return image != nullptr && image->EditSelection(command);
    };
    gQVInputCalls.image_end_selection = [] {
        if (QVImageControl* image = QVImageControlGetEdited()) image->GetImage().EndSelection();
    };
    gQVControlCalls = {GetControls,       SetControls,  InsertControl,    RemoveControl,
                       ComputeMinRect,    OpenChildren, CloseChildren,    Activate,
                       IsHilitedInFamily, FindChild,    NewImageWithData, GetMenuItem};
    QVInterfaceRegisterReferenceCalls(gQVInterfaceCalls);
    QVInterfaceRegisterCreateCalls(gQVInterfaceCalls);
    QVInterfaceRegisterScreenCalls(gQVInterfaceCalls);
    QVInterfaceRegisterEditCalls(gQVEditCalls);
    QVInterfaceRegisterNavigationCalls(gQVNavigationCalls);
    QVInterfaceRegisterDisplayCalls(gQVNavigationCalls);
    QVButtonRegisterRecordClass();
    QVGroupRegisterRecordClass();
}

}  // extern "C"
