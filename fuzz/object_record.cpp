// The readers of stored objects over any bytes: the first byte chooses the reader (a common
// record, a card with its pointers, a tagged value, the two array encodings, the font table, an
// image with its stored pixels), the second the file version. What a record reader takes is
// written again and read back. Selector 6 reads a control of any class through the registry, its
// tag first; 7 an image with its stored pixels.
#include "engine/objects/object_record.h"
#include "engine/controls/image.h"
#include "engine/objects/array_encoding.h"
#include "engine/objects/card.h"
#include "engine/objects/control.h"
#include "engine/objects/io_primitives.h"
#include "engine/objects/record_state.h"
#include "fuzz/fuzz_script.h"

namespace {

class FuzzObject : public QVObject {
public:
    bool VisitSelf(QVObjectVisitor& visitor) override { return visitor.OnObject(this); }
    QVIOStatus SaveExtendedData(QVObjectOutputStream& stream, uint32_t part_id,
                                uint32_t version) override {
        return SaveExtendedDataNoClassBlock(stream, part_id, version);
    }
    QVIOStatus LoadExtendedData(QVObjectInputStream& stream, uint32_t version,
                                uint32_t length) override {
        return LoadExtendedDataNoClassBlock(stream, version, length);
    }
};

// The older button formats last, so earlier inputs keep their versions.
const uint32_t kVersions[] = {1300, 2400, 2700, 5500, 7000, 8000, 8100, 2000, 2300};

template <typename T>
void ReadAndWriteAgain(QVIOHandle* in, uint32_t version) {
    T object;
    QVStackReadState read;
    if (object.Load(in, version, read) != kQVIOStatusOk) return;
    QVIOHandle* out = QVIOCreateMemoryWriter();
    if (out == nullptr) return;
    QVStackWriteState written;
    if (object.Save(out, 0, false, version, written) == kQVIOStatusOk && QVIOSeekSet(0, out) == 0) {
        T back;
        QVStackReadState again;
        // Only the run matters here, not what it answers.
        (void)back.Load(out, version, again);
    }
    QVIOClose(out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzStartEngine();
    if (size < 2) return 0;
    uint32_t version = kVersions[data[1] % std::size(kVersions)];
    QVIOHandle* in = QVIOCreateMemoryReader(data + 2, size - 2);
    if (in == nullptr) return 0;
    switch (data[0] % 8) {
        case 0:
            ReadAndWriteAgain<FuzzObject>(in, version);
            break;
        case 1:
            ReadAndWriteAgain<QVCard>(in, version);
            break;
        case 2: {
            QVAutoValueRef value;
            // Likewise.
            (void)QVIOReadValue(value.Out(), in);
            break;
        }
        case 3:
        case 4: {
            QVAutoArrayRef array;
            if (!QVArrayCreateMutable(array.Out())) break;
            if (data[0] % 7 == 3) {
                (void)QVArrayLoadLegacy(in, array, false);
            } else {
                QVObjectInputStream stream(in, uint32_t(size - 2), true);
                (void)QVArrayLoad(stream, array);
            }
            break;
        }
        case 6: {
            uint8_t tag;
            QVControl* control = nullptr;
            QVStackReadState read;
            if (QVIOReadUInt8(tag, in) != kQVIOStatusOk ||
                QVObjectRecordLoadControl(tag, in, version, read, control) != kQVIOStatusOk) {
                delete control;
                break;
            }
            QVIOHandle* out = QVIOCreateMemoryWriter();
            QVStackWriteState written;
            if (out != nullptr && control != nullptr)
                // Only the run matters here, not what it answers.
                (void)control->Save(out, 0, false, version, written);
            if (out != nullptr) QVIOClose(out);
            delete control;
            break;
        }
        case 7:
            ReadAndWriteAgain<QVImage>(in, version);
            break;
        default: {
            QVFontTable table;
            (void)table.Read(in, version, false);
            break;
        }
    }
    QVIOClose(in);
    QVErrorReset();
    return 0;
}
