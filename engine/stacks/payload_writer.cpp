#include "engine/stacks/payload_writer.h"

#include <cstring>
#include <new>

#include "engine/stacks/payload_format.h"
#include "foundation/value.h"

namespace {

constexpr uint32_t kOutputStep = 65536;
constexpr uint32_t kChecksumType = 2;
constexpr uint8_t kZeros[4] = {};

}  // namespace

extern "C" const uint8_t kQVPayloadPartnerWord[4] = {0x5a, 0xc3, 0x3c, 0xa5};

QVPayloadWriter::~QVPayloadWriter() {
    if (deflater_ready_) deflateEnd(&deflater_);
    QVMemoryDeallocate(output_);
}

bool QVPayloadWriter::Initialize() {
    QVMD5Init(digest_);
    if (deflateInit2(&deflater_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) !=
        Z_OK)
        return false;
    deflater_ready_ = true;
    return Reserve(kOutputStep);
}

bool QVPayloadWriter::Reserve(uint64_t count) {
    uint64_t wanted = uint64_t(output_fill_) + count;
    if (wanted <= output_capacity_) return true;
    // The payload's length is a 32-bit number in the program's section.
    if (wanted > 0x7FFFFFF0u) return false;
    uint64_t capacity = output_capacity_ == 0 ? kOutputStep : output_capacity_;
    while (capacity < wanted)
        capacity *= 2;
    if (capacity > 0x7FFFFFF0u) capacity = 0x7FFFFFF0u;
    void* grown = nullptr;
    if (!QVMemoryReallocate(output_, uint32_t(capacity), grown)) return false;
    output_ = static_cast<uint8_t*>(grown);
    output_capacity_ = uint32_t(capacity);
    return true;
}

bool QVPayloadWriter::Deflate(const void* bytes, uint32_t count, int flush) {
    if (finished_ || failed_) return false;
    // The digest takes at most a signed 32-bit count at a time.
    for (uint32_t done = 0; done < count;) {
        uint32_t part = count - done < 0x40000000u ? count - done : 0x40000000u;
        QVMD5Update(digest_, static_cast<const uint8_t*>(bytes) + done, int32_t(part));
        done += part;
    }
    deflater_.next_in = static_cast<Bytef*>(const_cast<void*>(bytes));
    deflater_.avail_in = count;
    while (true) {
        if (output_fill_ == output_capacity_ && !Reserve(kOutputStep)) {
            failed_ = true;
            return false;
        }
        deflater_.next_out = output_ + output_fill_;
        deflater_.avail_out = output_capacity_ - output_fill_;
        int status = deflate(&deflater_, flush);
        output_fill_ = output_capacity_ - deflater_.avail_out;
        if (status == Z_STREAM_END) return true;
        if (status != Z_OK && status != Z_BUF_ERROR) {
            failed_ = true;
            return false;
        }
        // Without a flush the deflater is done once it has taken every byte and has room left.
        if (flush == Z_NO_FLUSH && deflater_.avail_in == 0 && deflater_.avail_out != 0) return true;
    }
}

bool QVPayloadWriter::AddSection(uint32_t type, const void* body, uint32_t length) {
    uint8_t header[8];
    uint32_t header_size = QVPayloadEncodeSectionHeader(type, length, header);
    if (header_size == 0 || (length != 0 && body == nullptr)) return false;
    return Deflate(header, header_size, Z_NO_FLUSH) &&
           (length == 0 || Deflate(body, length, Z_NO_FLUSH)) &&
           Deflate(kZeros, (4 - length % 4) % 4, Z_NO_FLUSH);
}

bool QVPayloadWriter::AddChecksum() {
    // The reader compares a first section with 16 zero bytes, not with the digest of nothing.
    uint8_t digest[16] = {};
    if (deflater_.total_in != 0) QVMD5Snapshot(digest_, digest);
    return AddSection(kChecksumType, digest, sizeof digest);
}

bool QVPayloadWriter::Finish() {
    if (!Deflate(nullptr, 0, Z_FINISH)) return false;
    uint32_t padding = (4 - output_fill_ % 4) % 4;
    if (!Reserve(padding + 4)) {
        failed_ = true;
        return false;
    }
    std::memset(output_ + output_fill_, 0, padding);
    output_fill_ += padding;
    std::memcpy(output_ + output_fill_, kQVPayloadPartnerWord, 4);
    output_fill_ += 4;
    QVPayloadChainWords(output_, output_fill_ / 4, QVPayloadChaining::kChain);
    finished_ = true;
    return true;
}

extern "C" {

bool QVPayloadWriterCreate(QVPayloadWriter*& r_writer) {
    QVPayloadWriter* writer = new (std::nothrow) QVPayloadWriter;
    if (writer == nullptr) return false;
    if (!writer->Initialize()) {
        delete writer;
        return false;
    }
    r_writer = writer;
    return true;
}

void QVPayloadWriterDestroy(QVPayloadWriter* writer) {
    delete writer;
}

}  // extern "C"
