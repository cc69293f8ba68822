// The stack-file reader over any bytes: a whole file with its header, stack record, children
// and substacks, plain or password-protected. A stack it reads is written again and read back.
#include "engine/stacks/stack_file.h"
#include "engine/objects/dispatcher.h"
#include "engine/objects/io_primitives.h"
#include "engine/objects/record_state.h"
#include "engine/stacks/stack.h"
#include "fuzz/fuzz_script.h"

namespace {

// Reads a file's bytes; the stack belongs to the dispatcher, outside its main stacks.
QVStack* Read(QVIOHandle* in) {
    QVStack* stack = nullptr;
    const char* message = nullptr;
    // A failed read leaves no stack, which the caller meets.
    (void)QVStackFileReadStack(in, nullptr, QVDispatcherGet(), stack, message);
    return stack;
}

// The whole file of the stack, as the writer frames it.
QVIOHandle* Write(QVStack* stack, uint32_t version) {
    QVIOHandle* out = QVIOCreateMemoryWriter();
    if (out == nullptr) return nullptr;
    const uint8_t* header;
    uint32_t length;
    QVStackFileHeaderForVersion(version, header, length);
    QVStackWriteState state;
    bool written = QVIOWrite(header, 1, length, out) == kQVIOStatusOk &&
                   QVIOWriteUInt8(0, out) == kQVIOStatusOk &&
                   QVIOWriteUInt8(2, out) == kQVIOStatusOk &&
                   QVIOWritePrefixedBytes(nullptr, 0, out, 2, false) == kQVIOStatusOk &&
                   stack->Save(out, 0, false, version, state) == kQVIOStatusOk &&
                   QVIOWriteUInt8(0, out) == kQVIOStatusOk && QVIOSeekSet(0, out) == 0;
    if (written) return out;
    QVIOClose(out);
    return nullptr;
}

void Destroy(QVStack* stack) {
    if (stack != nullptr) QVDispatcherGet()->DestroyStack(stack, true);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzStartEngine();
    QVIOHandle* in = QVIOCreateMemoryReader(data, size);
    if (in == nullptr) return 0;
    QVStack* stack = Read(in);
    QVIOClose(in);
    if (stack != nullptr) {
        uint32_t version = 0;
        QVIOHandle* header = QVIOCreateMemoryReader(data, size);
        if (header != nullptr && QVStackFileCheckHeader(header, version) == kQVIOStatusOk) {
            if (QVIOHandle* out = Write(stack, version)) {
                Destroy(Read(out));
                QVIOClose(out);
            }
        }
        if (header != nullptr) QVIOClose(header);
        Destroy(stack);
    }
    QVErrorReset();
    return 0;
}
