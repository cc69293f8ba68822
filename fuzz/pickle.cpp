// The pickle reader over one record with a field of every kind, nested records and variants
// (the tests' sample layout); a record it reads writes out again, and the stream's own bytes are
// read once more.
#include <cstddef>
#include <cstring>

#include "foundation/auto_ref.h"
#include "fuzz/fuzz_input.h"
#include "tests/foundation/pickle_records.h"

namespace {

using namespace pickle_records;

bool Read(const void* bytes, size_t size, Everything& r_record) {
    std::memset(&r_record, 0, sizeof r_record);
    QVAutoRef<QVStreamRef> stream;
    return QVMemoryInputStreamCreate(bytes, size, stream.Out()) &&
           QVPickleRead(stream, &kEverything, &r_record);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzStartFoundation();
    Everything record;
    if (Read(data, size, record)) {
        QVAutoRef<QVStreamRef> output;
        void* bytes = nullptr;
        size_t length = 0;
        if (QVMemoryOutputStreamCreate(output.Out()) &&
            QVPickleWrite(output, &kEverything, &record) &&
            QVMemoryOutputStreamFinish(output, bytes, length)) {
            Everything again;
            if (Read(bytes, length, again)) QVPickleRelease(&kEverything, &again);
        }
        QVMemoryDeallocate(bytes);
        QVPickleRelease(&kEverything, &record);
    }
    QVErrorReset();
    return 0;
}
