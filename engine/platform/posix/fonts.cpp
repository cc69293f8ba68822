// Native fonts over the graphics library's own font system (fontconfig, FreeType, HarfBuzz),
// with the metrics GDI would give the same face, so that a stack made on Windows wraps the same
// here; and the default theme font.
#include <cmath>
#include <string>
#include <vector>

#include "engine/platform/fonts.h"
#include "engine/platform/fonts_native.h"
#include "foundation/string.h"
#include "graphics/font.h"
#include "graphics/posix/font_face.h"

namespace {

int32_t Round(double value) {
    return int32_t(std::floor(value + 0.5));
}

}  // namespace

namespace qv_fonts {

// The default character set.
uint32_t FaceCharset(const std::u16string&) {
    return 1;
}

// Every special name is fontconfig's sans-serif.
std::u16string SystemFontFace(QVSystemFontKind kind) {
    struct Face {
        bool known = false;
        std::u16string family;
    };
    static Face face;
    if (kind == QVSystemFontKind::kNone) return std::u16string();
    if (!face.known && QVGFontLibrariesAvailable()) {
        std::u16string family;
        if (QVGFaceMatchFamily(u"sans-serif", family)) face.family.swap(family);
        face.known = true;
    }
    return face.family;
}

// The face's cell is the cell height of the size: the win ascent and descent scaled to it, the
// em's share of it the internal leading, as GDI makes them. Text is shaped and drawn with an em
// of the size in pixels, the size the Windows text layout is given, so a stack wraps alike on
// both (the cell's own em would be up to a tenth wider at 10 and 12 points).
void CreateFont(const std::u16string& face, uint16_t size, uint16_t style, bool,
                QVPlatformFont& x_font) {
    QVGFace* native = nullptr;
    QVGFaceDesign design{};
    if (!QVGFaceCreate(face, QVFontListWeight(style & 0xF), (style & 0x100) != 0,
                       (style & 0x200) != 0, native, design))
        return;
    int32_t cell = QVFontListCellHeight(size);
    double scale = double(cell) / double(design.ascent + design.descent);
    int32_t ascent = Round(design.ascent * scale);
    int32_t internal = cell - Round(design.units_per_em * scale);
    int32_t external = Round(design.line_gap * scale);
    QVFontListSetMetrics(x_font, ascent, cell - ascent, internal, external > 0 ? external : 0,
                         Round(design.average_width * scale));
    QVGFaceSetPixelsPerEm(native, size);
    x_font.handle = native;
}

void DestroyFont(QVPlatformFont& x_font) {
    QVGFaceDestroy(static_cast<QVGFace*>(x_font.handle));
    x_font.handle = nullptr;
}

bool Available() {
    return QVGFontLibrariesAvailable();
}

// The platform text lists the system's families sorted, then the private files'.
void ArrangeFamilies(std::vector<std::u16string>&) {}

bool LoadFile(QVStringRef path) {
    return QVGFontLibrariesAvailable() && QVGFontAddFontFile(path);
}

bool UnloadFile(QVStringRef path) {
    return QVGFontRemoveFontFile(path);
}

}  // namespace qv_fonts

extern "C" {

// No system metrics: the default of systems from version 6.0.
bool QVWindowsGetThemeFont(uint32_t, uint32_t, uint32_t, uint32_t use_default, QVStringRef& r_name,
                           uint16_t& r_size) {
    if (use_default != 0) return false;
    if (!QVStringCreateWithCString("Segoe UI", r_name)) return false;
    r_size = 12;
    return true;
}

bool QVWindowsGetThemeFontSize(uint32_t, uint32_t, int32_t, uint32_t which, uint16_t& r_size) {
    if (which != 2) return false;
    r_size = 12;
    return true;
}

}  // extern "C"
