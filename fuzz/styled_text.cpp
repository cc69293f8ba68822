// Styled text as other programs hand it over: the engine's pickle, HTML and RTF. The first byte
// chooses the form. What reads is written out and read again; a pickle that reads must pickle
// to bytes that read back to the same pickle.
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/text/field.h"
#include "engine/text/field_html.h"
#include "engine/text/field_rtf.h"
#include "engine/text/styled_text.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "fuzz/fuzz_script.h"

namespace {

bool SameData(QVDataRef a, QVDataRef b) {
    uint32_t length = QVDataGetLength(a);
    return length == QVDataGetLength(b) &&
           (length == 0 || std::memcmp(QVDataGetBytePtr(a), QVDataGetBytePtr(b), length) == 0);
}

// Paragraphs read from any form pickle and unpickle to the same pickle.
void PickleTwice(const QVParagraph* ring) {
    QVAutoDataRef pickled, again;
    QVParagraph* reread = nullptr;
    if (!QVStyledTextPickle(ring, pickled.Out())) return;
    if (!QVStyledTextUnpickle(pickled, nullptr, reread)) return;  // out of memory
    QVParagraphRing held(reread);
    if (!QVStyledTextPickle(held.Get(), again.Out())) return;
    if (!SameData(pickled, again)) std::abort();
}

void Packed(const uint8_t* data, size_t size) {
    QVAutoDataRef bytes;
    if (!QVDataCreateWithBytes(data, uint32_t(size), bytes.Out())) return;
    QVParagraph* ring = nullptr;
    if (!QVStyledTextUnpickle(bytes, nullptr, ring)) return;
    QVParagraphRing held(ring);
    PickleTwice(held.Get());
}

void Html(const uint8_t* data, size_t size, bool utf8) {
    QVField field;
    QVParagraph* read = nullptr;
    if (!QVHtmlReadParagraphs(field, data, size, utf8, !utf8, read)) return;
    QVParagraphRing paragraphs(read);
    PickleTwice(paragraphs.Get());
    for (bool effective : {false, true}) {
        QVAutoDataRef html;
        if (!field.ExportHtmlOf(paragraphs.Get(), 0, INT32_MAX, effective, html.Out())) return;
        QVParagraph* again = nullptr;
        if (QVHtmlReadParagraphs(field, QVDataGetBytePtr(html), QVDataGetLength(html), false, true,
                                 again))
            QVRingListDeleteAll(again);
    }
}

void Rtf(const uint8_t* data, size_t size) {
    QVField field;
    QVParagraph* read = nullptr;
    if (!field.ParagraphsFromRTFBytes(data, size, read, nullptr)) return;
    QVParagraphRing paragraphs(read);
    PickleTwice(paragraphs.Get());
    QVAutoStringRef rtf;
    if (!field.ExportRtfOf(paragraphs.Get(), 0, INT32_MAX, rtf.Out())) return;
    QVParagraph* again = nullptr;
    if (field.ParagraphsFromRTF(rtf, again)) QVRingListDeleteAll(again);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The pickles read through the engine's record classes.
    FuzzStartEngine();
    if (size == 0 || size > UINT32_MAX) return 0;
    switch (data[0] % 4) {
        case 0:
            Packed(data + 1, size - 1);
            break;
        case 1:
            Html(data + 1, size - 1, false);
            break;
        case 2:
            Html(data + 1, size - 1, true);
            break;
        default:
            Rtf(data + 1, size - 1);
            break;
    }
    QVErrorReset();
    return 0;
}
