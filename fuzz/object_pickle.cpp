// Object pickles over any bytes, as the clipboard and drag data may hold them. What reads is
// pickled again in the old format, read back and deleted.
#include "engine/stacks/object_pickle.h"
#include "engine/objects/ring_list.h"
#include "foundation/data.h"
#include "fuzz/fuzz_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzStartEngine();
    QVDataRef bytes = nullptr;
    if (size > UINT32_MAX || !QVDataCreateWithBytes(data, uint32_t(size), bytes)) return 0;
    QVObject* objects = QVObjectUnpickle(bytes, nullptr);
    QVValueRelease(bytes);
    if (objects != nullptr) {
        QVObjectPickle* pickle = QVObjectPickleCreate(true);
        QVRingListEach(objects, [&](QVObject* object) {
            QVObjectPickleAddObject(pickle, object, 0);
            return true;
        });
        QVDataRef again = nullptr;
        QVObjectPickleFinish(pickle, again);
        if (again != nullptr) {
            QVObject* reread = QVObjectUnpickle(again, nullptr);
            QVObjectPickleDeleteObjects(reread);
            QVValueRelease(again);
        }
        QVObjectPickleDeleteObjects(objects);
    }
    QVErrorReset();
    return 0;
}
