// The layout of the Windows build: the platform's Uniscribe layout, its runs handed on with the
// requested font's size.
#ifdef _WIN32

#include <string>
#include <vector>

#include "engine/media/printing/glyph_layout.h"
#include "engine/objects/font.h"
#include "engine/platform/glyph_runs.h"
#include "foundation/name.h"
#include "foundation/string.h"

namespace {

// QVTextLayoutGlyphRuns makes one of these on its stack for each layout, and the platform layout
// calls TakeRun once per run.
class RunForwarder final : public QVPlatformGlyphRunSink {
public:
    RunForwarder(QVGlyphRunCallback callback, void* user_data, double size)
        : callback_(callback), user_data_(user_data), size_(size) {}

    // The glyph array handed to the callback lives in glyphs_, which the next run overwrites, so a
    // callback that needs the glyphs later must copy them. Its answer is passed straight back,
    // which is how false stops the platform layout.
    bool TakeRun(const QVPlatformGlyphRun& run) override {
        glyphs_.resize(run.glyph_count);
        for (uint32_t i = 0; i < run.glyph_count; ++i)
            glyphs_[i] = {run.glyphs[i].index, run.glyphs[i].x, run.glyphs[i].y};
        QVGlyphRun record{run.characters, run.clusters,    run.character_count,
                          glyphs_.data(), run.glyph_count, run.font,
                          size_};
        return callback_(user_data_, record);
    }

private:
    QVGlyphRunCallback callback_;
    void* user_data_;
    double size_;
    // Kept between runs so that later runs can reuse the storage.
    std::vector<QVCustomPrinterGlyph> glyphs_;
};

}  // namespace

extern "C" {

void QVFontLinksLoad() {
    QVPlatformGlyphLinksLoad();
}

void QVFontLinksRelease() {
    QVPlatformGlyphLinksRelease();
}

bool QVTextLayoutGlyphRuns(const char16_t* text, uint32_t length, const QVFont* font,
                           QVGlyphRunCallback callback, void* user_data) {
    if (text == nullptr || length == 0) return true;
    // A font without a native one (no user interface) is made again from its face and style.
    std::u16string face;
    QVNameRef name = font != nullptr ? QVFontGetName(font) : nullptr;
    QVStringRef string = name != nullptr ? QVNameGetString(name) : nullptr;
    for (uint32_t i = 0, count = string != nullptr ? QVStringGetLength(string) : 0; i < count; ++i)
        face.push_back(QVStringGetCharAtIndex(string, i));
    uint32_t style = font != nullptr ? QVFontGetStyle(font) : 0;
    // A missing font or a size of 0 gives 12 points, so the layout and the size reported with each
    // run always agree.
    double size = font != nullptr && QVFontGetSize(font) != 0 ? QVFontGetSize(font) : 12;
    // The request only borrows the characters of face, so face must stay alive and unchanged until
    // the layout returns.
    QVPlatformGlyphFont request{font != nullptr ? QVFontGetNativeHandle(font) : nullptr,
                                face.c_str(), (style & kQVFontFlagBold) != 0,
                                (style & kQVFontFlagItalic) != 0, size};
    RunForwarder forwarder(callback, user_data, size);
    return QVPlatformLayoutGlyphRuns(text, length, request, forwarder);
}

}  // extern "C"

#endif
