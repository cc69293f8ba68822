#include "engine/stacks/payload_reader.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/platform/system.h"
#include "engine/stacks/payload_format.h"
#include "foundation/value.h"

namespace {

constexpr uint32_t kInputSize = 4096;
constexpr uint32_t kOutputStep = 4096;
constexpr uint32_t kSkipChunk = 4096;

}  // namespace

// ---- The body handle -------------------------------------------------------------------------

void QVPayloadBodyHandle::Close() {
    reader_.CloseBody();
}

bool QVPayloadBodyHandle::IsExhausted() {
    return reader_.IsBodyExhausted();
}

bool QVPayloadBodyHandle::Read(void* buffer, uint32_t count, uint32_t& r_read) {
    return reader_.ReadBody(buffer, count, r_read);
}

bool QVPayloadBodyHandle::Seek(int64_t offset, int32_t origin) {
    if (origin > 0) return offset >= 0 && reader_.SkipBodyTo(uint64_t(offset));
    if (origin == 0 && offset == -1) return reader_.StepBackOneByte();
    return false;
}

uint64_t QVPayloadBodyHandle::Tell() {
    return reader_.GetBodyConsumed();
}

// ---- The reader ------------------------------------------------------------------------------

QVPayloadReader::QVPayloadReader(QVPayloadSectionCallback callback, void* context)
    : callback_(callback), context_(context) {
    QVMD5Init(digest_);
}

QVPayloadReader::~QVPayloadReader() {
    while (first_ != nullptr)
        DropBlock();
    if (inflater_ready_) inflateEnd(&inflater_);
    QVMemoryDeallocate(input_);
    QVMemoryDeallocate(output_);
}

bool QVPayloadReader::Initialize() {
    void* input = nullptr;
    void* output = nullptr;
    if (!QVMemoryAllocate(kInputSize, input)) return false;
    input_ = static_cast<uint8_t*>(input);
    if (!QVMemoryAllocate(kOutputStep, output)) return false;
    output_ = static_cast<uint8_t*>(output);
    output_capacity_ = kOutputStep;
    if (inflateInit2(&inflater_, -15) != Z_OK) return false;
    inflater_ready_ = true;
    return true;
}

bool QVPayloadReader::Queue(const uint8_t* bytes, QVIOHandle* file, uint64_t offset,
                            uint64_t length) {
    Block* block = new (std::nothrow) Block{nullptr, bytes, file, offset, length};
    if (block == nullptr) {
        if (file != nullptr) file->Close();
        return false;
    }
    if (last_ != nullptr)
        last_->next = block;
    else
        first_ = block;
    last_ = block;
    queued_ += length;
    return true;
}

bool QVPayloadReader::AddMemoryBlock(const void* bytes, uint32_t length, bool streamed) {
    streamed_ = streamed;
    if (length == 0) return true;
    if (bytes == nullptr) return false;
    return Queue(static_cast<const uint8_t*>(bytes), nullptr, 0, length);
}

bool QVPayloadReader::AddFile(QVStringRef path, uint64_t offset, bool streamed) {
    QVIOHandle* file = QVIOOpenFile(path, kQVOpenModeRead, true, false, 0);
    if (file == nullptr) return false;
    uint64_t length = file->GetLength();
    streamed_ = streamed;
    if (offset >= length) {
        file->Close();
        return offset == length;
    }
    return Queue(nullptr, file, offset, length - offset);
}

bool QVPayloadReader::AddFileRange(QVStringRef path, uint64_t offset, uint64_t length,
                                   bool streamed) {
    QVIOHandle* file = QVIOOpenFile(path, kQVOpenModeRead, true, false, 0);
    if (file == nullptr) return false;
    uint64_t file_length = file->GetLength();
    streamed_ = streamed;
    if (offset > file_length || file_length - offset < length) {
        file->Close();
        return false;
    }
    if (length == 0) {
        file->Close();
        return true;
    }
    return Queue(nullptr, file, offset, length);
}

void QVPayloadReader::DropBlock() {
    Block* block = first_;
    first_ = block->next;
    if (first_ == nullptr) last_ = nullptr;
    queued_ -= block->remaining;
    if (block->file != nullptr) block->file->Close();
    delete block;
}

bool QVPayloadReader::TakeQueued(uint8_t* buffer, uint32_t count) {
    while (count != 0 && first_ != nullptr) {
        Block* block = first_;
        uint32_t part = uint32_t(std::min<uint64_t>(count, block->remaining));
        if (block->bytes != nullptr) {
            std::memcpy(buffer, block->bytes + block->offset, part);
        } else if (!block->file->Seek(int64_t(block->offset), 1) ||
                   QVIOReadExact(buffer, part, block->file) != kQVIOStatusOk) {
            return false;
        }
        block->offset += part;
        block->remaining -= part;
        queued_ -= part;
        buffer += part;
        count -= part;
        if (block->remaining == 0) DropBlock();
    }
    return count == 0;
}

bool QVPayloadReader::Refill() {
    // What the inflater left (the held-back word) moves to the front.
    uint32_t kept = 0;
    if (input_fill_ != 0) {
        uint8_t* left = inflater_.next_in;
        kept = uint32_t(input_ + input_fill_ - left);
        std::memmove(input_, left, kept);
    }
    uint32_t space = kInputSize - kept;
    uint32_t count = queued_ >= space ? space : uint32_t(queued_) & ~3u;
    if (count == 0) return false;
    if (count < space && streamed_) input_ended_ = true;
    if (!TakeQueued(input_ + kept, count)) return false;
    input_fill_ = kept + count;
    // Each word takes the exclusive-or of the one after it; the new last word is held back.
    uint32_t held = kept >= 4 ? kept - 4 : 0;
    QVPayloadChainWords(input_ + held, (input_fill_ - held) / 4, QVPayloadChaining::kUnchain);
    inflater_.next_in = input_;
    inflater_.avail_in = input_fill_ >= 4 ? input_fill_ - 4 : 0;
    return true;
}

int64_t QVPayloadReader::Inflate(uint8_t* destination, uint32_t count) {
    inflater_.next_out = destination;
    inflater_.avail_out = count;
    while (true) {
        if (!stream_ended_) {
            // Called without input too: the inflater may hold output from the last round.
            int status = inflate(&inflater_, Z_NO_FLUSH);
            if (status == Z_STREAM_END)
                stream_ended_ = true;
            else if (status != Z_OK && status != Z_BUF_ERROR)
                return -1;
        }
        if (inflater_.avail_out == 0 || stream_ended_ || queued_ < 4) break;
        if (!Refill()) return -1;
    }
    uint32_t made = count - inflater_.avail_out;
    QVMD5Update(digest_, destination, int32_t(made));
    return made;
}

bool QVPayloadReader::MakeAvailable(uint32_t count) {
    if (output_fill_ >= count) return true;
    if (output_capacity_ < count) {
        uint32_t capacity = (count + kOutputStep - 1) / kOutputStep * kOutputStep;
        void* grown = nullptr;
        if (!QVMemoryReallocate(output_, capacity, grown)) return false;
        output_ = static_cast<uint8_t*>(grown);
        output_capacity_ = capacity;
    }
    int64_t made = Inflate(output_ + output_fill_, count - output_fill_);
    if (made < 0) return false;
    output_fill_ += uint32_t(made);
    return true;
}

bool QVPayloadReader::ReadBody(void* buffer, uint32_t count, uint32_t& r_read) {
    r_read = 0;
    if (body_closed_ || failed_) return false;
    uint64_t left = length_ - consumed_;
    if (count > left) count = uint32_t(left);
    uint8_t* to = static_cast<uint8_t*>(buffer);
    uint32_t done = 0;
    if (count != 0 && put_back_pending_) {
        to[done++] = last_byte_;
        put_back_pending_ = false;
    }
    if (done < count && output_fill_ != 0) {
        uint32_t part = std::min(count - done, output_fill_);
        std::memcpy(to + done, output_, part);
        std::memmove(output_, output_ + part, output_fill_ - part);
        output_fill_ -= part;
        done += part;
    }
    if (done < count) {
        int64_t made = Inflate(to + done, count - done);
        if (made < 0) {
            failed_ = true;
            consumed_ += done;
            r_read = done;
            return false;
        }
        done += uint32_t(made);
    }
    if (done != 0) {
        last_byte_ = to[done - 1];
        has_last_byte_ = true;
    }
    consumed_ += done;
    r_read = done;
    return true;
}

bool QVPayloadReader::Discard(uint64_t count) {
    uint8_t scratch[kSkipChunk];
    while (count != 0) {
        uint32_t part = uint32_t(std::min<uint64_t>(count, kSkipChunk));
        uint32_t read = 0;
        if (!ReadBody(scratch, part, read) || read != part) return false;
        count -= part;
    }
    return true;
}

bool QVPayloadReader::SkipBodyTo(uint64_t position) {
    if (body_closed_ || position < consumed_ || position > length_) return false;
    return Discard(position - consumed_);
}

bool QVPayloadReader::StepBackOneByte() {
    if (body_closed_ || !has_last_byte_ || put_back_pending_) return false;
    put_back_pending_ = true;
    consumed_ -= 1;
    return true;
}

bool QVPayloadReader::ReadSections() {
    while (true) {
        if (!MakeAvailable(4)) return false;
        if (output_fill_ < 4) break;
        uint32_t header = kQVPayloadShortHeaderSize;
        if (QVPayloadHeaderIsLong(output_)) {
            header = kQVPayloadLongHeaderSize;
            if (!MakeAvailable(header) || output_fill_ < header) return false;
        }
        uint32_t type, length;
        QVPayloadDecodeSectionHeader(output_, output_ + 4, type, length);
        output_fill_ -= header;
        std::memmove(output_, output_ + header, output_fill_);
        length_ = length;
        consumed_ = 0;
        has_last_byte_ = put_back_pending_ = body_closed_ = false;
        bool go_on = callback_(context_, snapshot_, type, length, &body_);
        if (go_on) {
            // Unread body bytes and the padding go; the body handle stops at the body's end.
            uint64_t padded = (uint64_t(length) + 3) & ~uint64_t(3);
            body_closed_ = false;
            if (put_back_pending_) {
                put_back_pending_ = false;
                consumed_ += 1;
            }
            length_ = padded;
            go_on = Discard(padded - consumed_);
            if (go_on) QVMD5Snapshot(digest_, snapshot_);
            output_fill_ = 0;
        }
        body_closed_ = true;
        if (!go_on) return false;
    }
    if (output_fill_ != 0 || failed_) return false;
    // The stream must have ended with at most a partial word of input after it; input too
    // short to hold a word for the inflater is no stream and no section.
    if (!stream_ended_) return inflater_.total_in == 0 && inflater_.avail_in == 0;
    return inflater_.avail_in < 4 && queued_ < 4;
}

// ---- Making and freeing ------------------------------------------------------------------------

extern "C" {

bool QVPayloadReaderCreate(QVPayloadSectionCallback callback, void* context,
                           QVPayloadReader*& r_reader) {
    QVPayloadReader* reader = new (std::nothrow) QVPayloadReader(callback, context);
    if (reader == nullptr) return false;
    if (!reader->Initialize()) {
        delete reader;
        return false;
    }
    r_reader = reader;
    return true;
}

void QVPayloadReaderDestroy(QVPayloadReader* reader) {
    delete reader;
}

}  // extern "C"
