// Clipboard transfer forms that other programs fill. The first byte chooses the form: 0 a drop
// list, 1 the HTML clipboard form, 2 a DIB, 3 a frame made into a version-5 DIB (a width and a
// height byte, then the pixels). Whatever reads is written back and read again, and must give
// the same.
#include <cstring>
#include <string_view>
#include <vector>

#include "engine/platform/clipboard_formats.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/string.h"
#include "fuzz/fuzz_input.h"

namespace {

bool SameData(QVDataRef a, QVDataRef b) {
    uint32_t length = QVDataGetLength(a);
    return length == QVDataGetLength(b) &&
           (length == 0 || std::memcmp(QVDataGetBytePtr(a), QVDataGetBytePtr(b), length) == 0);
}

// The list a list packs and unpacks into, or null when memory ran out.
QVStringRef RoundTrip(QVStringRef list) {
    QVAutoDataRef packed;
    QVAutoStringRef again;
    if (!QVClipboardPackFileList(list, packed.Out()) ||
        !QVClipboardUnpackFileList(packed, again.Out()))
        return nullptr;
    return again.Take();
}

// A list without empty lines comes back as it went; any list comes back the same the second
// time (a name holding a line feed splits into two).
void FileList(QVDataRef bytes) {
    QVAutoStringRef list;
    if (!QVClipboardUnpackFileList(bytes, list.Out())) return;
    QVAutoStringRef once(RoundTrip(list)), twice;
    if (once.Get() == nullptr) return;
    twice = QVAutoStringRef(RoundTrip(once));
    if (twice.Get() == nullptr) return;
    if (!QVStringIsEqualTo(once, twice, kQVStringCompareExact)) std::abort();
    uint32_t length = QVStringGetLength(list);
    bool plain = length == 0 || (QVStringGetCharAtIndex(list, 0) != u'\n' &&
                                 QVStringGetCharAtIndex(list, length - 1) != u'\n');
    for (uint32_t i = 1; plain && i < length; ++i)
        plain = QVStringGetCharAtIndex(list, i) != u'\n' ||
                QVStringGetCharAtIndex(list, i - 1) != u'\n';
    if (plain && !QVStringIsEqualTo(list, once, kQVStringCompareExact)) std::abort();
}

void HTML(QVDataRef bytes) {
    QVAutoDataRef html, packed, unpacked;
    if (!QVClipboardUnpackHTML(bytes, html.Out())) return;
    if (QVDataGetLength(html) > QVDataGetLength(bytes)) std::abort();
    // A fragment of ours comes back inside its document, the fragment's bytes unchanged.
    if (!QVClipboardPackHTML(html, packed.Out()) || !QVClipboardUnpackHTML(packed, unpacked.Out()))
        return;
    auto view = [](QVDataRef data) {
        return std::string_view(reinterpret_cast<const char*>(QVDataGetBytePtr(data)),
                                QVDataGetLength(data));
    };
    if (QVDataGetLength(html) != 0 && view(unpacked).find(view(html)) == std::string_view::npos)
        std::abort();
}

void DIB(QVDataRef bytes) {
    QVAutoDataRef file, dib;
    if (!QVClipboardUnpackBMP(bytes, file.Out())) return;
    if (!QVClipboardPackBMP(file, dib.Out())) return;
    if (!SameData(bytes, dib)) std::abort();
}

void Frame(const uint8_t* data, size_t size) {
    if (size < 2) return;
    uint32_t width = data[0], height = data[1];
    size_t count = size_t(width) * height;
    if ((size - 2) / 4 < count) return;
    std::vector<uint32_t> pixels(count + 1);
    std::memcpy(pixels.data(), data + 2, count * 4);
    QVAutoDataRef dib, file;
    if (!QVClipboardMakeDIBV5(width, height, width * 4, pixels.data(), dib.Out())) return;
    if (QVDataGetLength(dib) != 124 + count * 4) std::abort();
    // Only the run matters here, not what it answers.
    (void)QVClipboardUnpackBMP(dib, file.Out());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzStartFoundation();
    if (size == 0) return 0;
    QVAutoDataRef bytes;
    if (!QVDataCreateWithBytes(data + 1, uint32_t(size - 1), bytes.Out())) return 0;
    switch (data[0] % 4) {
        case 0:
            FileList(bytes);
            break;
        case 1:
            HTML(bytes);
            break;
        case 2:
            DIB(bytes);
            break;
        default:
            Frame(data + 1, size - 1);
            break;
    }
    QVErrorReset();
    return 0;
}
