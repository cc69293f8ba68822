// The controls layer's entries in the tables of upward calls.
#include "engine/controls/register_calls.h"

#include <new>

#include "engine/controls/button.h"
#include "engine/controls/color_palette.h"
#include "engine/controls/eps.h"
#include "engine/controls/graphic.h"
#include "engine/controls/group.h"
#include "engine/controls/image.h"
#include "engine/controls/interface.h"
#include "engine/controls/magnifier.h"
#include "engine/controls/scrollbar.h"
#include "engine/controls/widget.h"
#include "engine/images/image_bitmap.h"
#include "engine/images/pattern_cache.h"
#include "engine/objects/dispatcher.h"
#include "engine/objects/globals.h"
#include "engine/objects/selection.h"
#include "engine/objects/stack_base.h"
#include "engine/platform/display.h"
#include "engine/script/edit_calls.h"
#include "engine/script/interface_calls.h"
#include "engine/script/layer_calls.h"
#include "engine/script/navigation_calls.h"
#include "engine/script/object_handle.h"
#include "engine/stacks/platform_clients.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"

namespace {

// The images of the objects' stacks make their patterns.
class PatternImages final : public QVPatternImageFinder {
public:
    // The stack's handle is held until the search is over and then released once, whether or not
    // an image was found. A null object and a missing stack both give null.
    QVObject* FindImage(QVObject* object, uint32_t image_id) override {
        QVObjectHandle* stack = object != nullptr ? object->GetStackHandle() : nullptr;
        QVStackBase* as_stack = stack != nullptr ? QVAsStack(stack->Get()) : nullptr;
        QVObject* found = as_stack != nullptr
                              ? as_stack->FindControlById(kQVObjectKindImage, image_id, true)
                              : nullptr;
        if (stack != nullptr) stack->Release();
        return found;
    }
    bool MakePattern(QVObject* object, QVPatternRef& r_pattern) override {
        QVImageBase* image = QVAsImage(object);
        return image != nullptr && image->MakePattern(r_pattern);
    }
};

// Initialized at compile time, so its address can be handed out whatever order other globals start
// up in.
constinit PatternImages sPatternImages;

// The bitmap of the image of the id in the open main stacks, locked while `use` runs.
bool WithImageRaster(uint32_t image_id,
                     void (*use)(const QVGRaster& raster, int32_t hot_x, int32_t hot_y,
                                 void* context),
                     void* context) {
    // The result is true exactly when `use` was called. A missing image, a failed open and a
    // failed lock all give false and cannot be told apart by the caller.
    QVDispatcher* dispatcher = QVDispatcherGet();
    QVObject* found =
        dispatcher != nullptr ? dispatcher->FindObjectById(kQVObjectKindImage, image_id) : nullptr;
    // A dynamic_cast of null is null, so the one test after it covers no dispatcher, no such
    // object and an object of another class.
    auto image = dynamic_cast<QVImage*>(found);
    if (image == nullptr) return false;
    // Opened even when it holds nothing, so it is closed either way.
    bool opened = image->OpenRep();
    QVImageBitmap* bitmap = nullptr;
    // The lock is tried only on an opened image, and its outcome is kept because CloseRep has to
    // follow UnlockBitmap.
    bool locked = opened && image->LockBitmap(true, true, bitmap);
    if (locked) {
        QVGRaster raster;
        // The raster describes the locked bitmap, so `use` must copy what it wants to keep past
        // its return.
        QVImageBitmapGetRaster(bitmap, true, raster);
        use(raster, image->GetHotSpotX(), image->GetHotSpotY(), context);
        image->UnlockBitmap(bitmap);
    }
    image->CloseRep();
    return locked;
}

// A cursor from the image of the id in the open main stacks.
QVCursor* MakeImageCursor(uint32_t image_id) {
    QVDispatcher* dispatcher = QVDispatcherGet();
    QVObject* found =
        dispatcher != nullptr ? dispatcher->FindObjectById(kQVObjectKindImage, image_id) : nullptr;
    auto image = dynamic_cast<QVImage*>(found);
    // A cursor is made for a display, so with no display the answer is null, as it is for a
    // missing image.
    if (image == nullptr || gQVDisplay == nullptr) return nullptr;
    return image->CreateCursor(*gQVDisplay);
}

// An image object's bitmap for a drag image; its representation opened for the copy.
bool CopyDragImage(QVObject* object, uint32_t system_version, QVDataRef& r_dib) {
    auto image = dynamic_cast<QVImage*>(object);
    if (image == nullptr) return false;
    // CopyDragImageDIB is skipped when the open fails, yet CloseRep runs in both cases, as in
    // WithImageRaster.
    bool copied = image->OpenRep() && image->CopyDragImageDIB(system_version, r_dib);
    image->CloseRep();
    return copied;
}

// Images made from encoded bytes, as a plain image control would be.
class ImageMaker final : public QVImageMaker {
public:
    QVImageBase* NewWithData(QVDataRef data, QVStringRef name) override {
        auto image = new (std::nothrow) QVImage;
        bool made = image != nullptr &&
                    image->SetEncodedData(QVDataGetBytePtr(data), QVDataGetLength(data));
        // The caller's reference to the data is used up here on success and on failure alike, and
        // only after SetEncodedData has read the bytes. The name is not released.
        if (data != nullptr) QVValueRelease(data);
        QVAutoNameRef image_name;
        // Deleting null does nothing, so this one exit serves a failed allocation, refused bytes
        // and a failed name.
        if (!made || !QVNameCreate(name, image_name.Out())) {
            delete image;
            return nullptr;
        }
        image->SetName(image_name);
        return image;
    }
    void LoadPaintImages() override { QVImageLoadPaintImages(); }
};

constinit ImageMaker sImageMaker;

// The images a display makes cursors, drag images and icons of are image controls.
class DisplayClient final : public QVStacksDisplayClient {
public:
    bool WithImageRaster(uint32_t image_id,
                         void (*use)(const QVGRaster& raster, int32_t hot_x, int32_t hot_y,
                                     void* context),
                         void* context) override {
        // The leading :: picks the function above; without it the name would find this member and
        // call itself without end. The same holds for the two calls below.
        return ::WithImageRaster(image_id, use, context);
    }
    bool CopyDragImage(QVObject* image, uint32_t system_version, QVDataRef& r_dib) override {
        return ::CopyDragImage(image, system_version, r_dib);
    }
    QVCursor* MakeImageCursor(uint32_t image_id) override { return ::MakeImageCursor(image_id); }
};

constinit DisplayClient sDisplayClient;

}  // namespace

// The pointer is to a static object, so callers must not delete it.
QVImageMaker* QVControlsImageMaker() {
    return &sImageMaker;
}

QVPatternImageFinder* QVControlsPatternImages() {
    return &sPatternImages;
}

extern "C" {

void QVControlsRegisterCalls(void) {
    // Stored as a bare pointer, which stays good because the client is static.
    gQVPlatformClients.display = &sDisplayClient;
    QVButtonRegisterRecordClass();
    QVColorPaletteRegisterRecordClass();
    QVGraphicRegisterRecordClass();
    QVGroupRegisterRecordClass();
    QVImageRegisterRecordClass();
    QVMagnifierRegisterRecordClass();
    QVEPSRegisterRecordClass();
    QVScrollbarRegisterRecordClass();
    QVWidgetRegisterRecordClass();
}

}  // extern "C"
