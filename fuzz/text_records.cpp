// The readers of stored paragraphs, runs and attribute blocks over any bytes: the first byte
// chooses the file version, and with bit 6 paragraph records, with bit 7 one attribute block,
// else run records; records are led by their tag byte and read while the tag is theirs. What
// was read is written again and read back.
#include "engine/objects/io_primitives.h"
#include "engine/objects/record_state.h"
#include "engine/text/block.h"
#include "engine/text/paragraph.h"
#include "fuzz/fuzz_script.h"

namespace {

// The remainder of the first byte picks an entry here, so the order and number of entries decide
// which version a given input runs under.
const uint32_t kVersions[] = {2400, 5500, 6999, 7000, 8100, 5499};

// Takes a run that has loaded in full. The seek and tag read put the stream just past the tag,
// where Load starts, and the form flag comes from the tag Save wrote, not from the input's.
void WriteAndReadAgain(const QVBlock& run, uint32_t version) {
    QVIOHandle* out = QVIOCreateMemoryWriter();
    if (out == nullptr) return;
    QVStackWriteState written;
    uint8_t tag = 0;
    if (run.Save(out, version, written) == kQVIOStatusOk && QVIOSeekSet(0, out) == 0 &&
        QVIOReadUInt8(tag, out) == kQVIOStatusOk) {
        QVBlock back;
        QVStackReadState again;
        (void)back.Load(out, version, tag == 27, again);
    }
    QVIOClose(out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzStartEngine();
    if (size < 1) return 0;
    // Bit 7 is masked off but bit 6 still counts towards the index: 0x00 gives runs at 2400, while
    // 0x40 gives paragraphs at 8100, as 64 % 6 is 4. Paragraphs at 2400 need 0x42.
    uint32_t version = kVersions[(data[0] & 0x7F) % std::size(kVersions)];
    QVIOHandle* in = QVIOCreateMemoryReader(data + 1, size - 1);
    if (in == nullptr) return 0;
    QVParagraph paragraph;
    // Bit 7 is tested first, so it wins when bit 6 is set too. An attribute block has no tag byte,
    // and loading starts at the first byte after the selector.
    if ((data[0] & 0x80) != 0) {
        if (paragraph.LoadAttributes(in, version, false) == kQVIOStatusOk) {
            QVIOHandle* out = QVIOCreateMemoryWriter();
            if (out != nullptr && paragraph.SaveAttributes(out, version) == kQVIOStatusOk &&
                QVIOSeekSet(0, out) == 0) {
                QVParagraph back;
                (void)back.LoadAttributes(out, version, false);
            }
            if (out != nullptr) QVIOClose(out);
        }
        QVIOClose(in);
        return 0;
    }
    // One read state is carried through all records of the input, whereas each read-back starts
    // with a fresh one.
    QVStackReadState read;
    uint8_t tag = 0;
    if ((data[0] & 0x40) != 0) {
        QVParagraph* ring = nullptr;
        while (QVIOReadUInt8(tag, in) == kQVIOStatusOk && (tag == 12 || tag == 26)) {
            auto read_paragraph = new (std::nothrow) QVParagraph;
            if (read_paragraph == nullptr) break;
            // Joined to the ring before loading, so that a paragraph whose Load fails is still
            // deleted with the ring below.
            QVRingListAppend(read_paragraph, ring);
            if (read_paragraph->Load(in, version, tag == 26, read) != kQVIOStatusOk) break;
            QVIOHandle* out = QVIOCreateMemoryWriter();
            QVStackWriteState written;
            // This overwrites the input's tag, which is harmless because the loop condition reads
            // a new one before testing it.
            if (out != nullptr && read_paragraph->Save(out, version, written) == kQVIOStatusOk &&
                QVIOSeekSet(0, out) == 0 && QVIOReadUInt8(tag, out) == kQVIOStatusOk) {
                QVParagraph back;
                QVStackReadState again;
                (void)back.Load(out, version, tag == 26, again);
            }
            if (out != nullptr) QVIOClose(out);
        }
        QVRingListDeleteAll(ring);
        QVIOClose(in);
        return 0;
    }
    while (QVIOReadUInt8(tag, in) == kQVIOStatusOk && (tag == 13 || tag == 27)) {
        auto run = new (std::nothrow) QVBlock;
        if (run == nullptr) break;
        // The paragraph gets the run before it loads; no path here deletes the run itself, even
        // when Load fails.
        paragraph.AppendBlock(run);
        if (run->Load(in, version, tag == 27, read) != kQVIOStatusOk) break;
        WriteAndReadAgain(*run, version);
    }
    QVIOClose(in);
    return 0;
}
