// The embedded project's reader over any bytes: with a first byte of 0 the rest are the stored
// words themselves; otherwise they are the sections, deflated and chained here so the fuzzer
// reaches the framing. Each body is read through its handle in steps the body's bytes choose
// (reads, forward seeks, steps back), as the section readers use it.
#include <zlib.h>

#include <string>
#include <vector>

#include "engine/stacks/payload_reader.h"
#include "fuzz/fuzz_input.h"

namespace {

bool ReadBodyInSteps(void*, const uint8_t*, uint32_t type, uint32_t length, QVIOHandle* body) {
    uint8_t buffer[64];
    for (int step = 0; step < 64 && body->Tell() < length; ++step) {
        uint32_t read = 0;
        switch ((type + step) % 4) {
            case 0:
                if (!body->Read(buffer, 1 + step % sizeof buffer, read)) return false;
                break;
            case 1:
                // Only the run matters here, not what it answers.
                (void)body->Seek(-1, 0);
                break;
            case 2:
                if (!body->Seek(int64_t(body->Tell()) + step, 1)) return type % 2 == 0;
                break;
            default:
                (void)body->Seek(int64_t(length) + 1, 1);
                break;
        }
    }
    return type != 0x7F;
}

std::vector<uint8_t> DeflateAndChain(const uint8_t* data, size_t size) {
    std::vector<uint8_t> out(compressBound(uLong(size)) + 64);
    z_stream stream = {};
    if (deflateInit2(&stream, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
    stream.next_in = const_cast<Bytef*>(data);
    stream.avail_in = uInt(size);
    stream.next_out = out.data();
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    size_t length = (stream.total_out + 3) / 4 * 4;
    deflateEnd(&stream);
    out.resize(length + 4);
    for (size_t i = length; i-- > 0;)
        out[i] ^= out[i + 4];
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzStartFoundation();
    if (size < 1) return 0;
    std::vector<uint8_t> payload = data[0] == 0 ? std::vector<uint8_t>(data + 1, data + size)
                                                : DeflateAndChain(data + 1, size - 1);
    QVPayloadReader* reader = nullptr;
    if (!QVPayloadReaderCreate(ReadBodyInSteps, nullptr, reader)) return 0;
    // Only the run matters here, not what it answers.
    if (reader->AddMemoryBlock(payload.data(), uint32_t(payload.size()), true))
        (void)reader->ReadSections();
    QVPayloadReaderDestroy(reader);
    return 0;
}
