// Native fonts and the character sets of faces through GDI.
#include <windows.h>
// The font list's CreateFont is no Windows call.
#undef CreateFont

#include <algorithm>
#include <string>
#include <vector>

#include "engine/platform/fonts_native.h"
#include "engine/platform/system.h"
#include "engine/platform/system_text.h"

namespace {

// The memory device context fonts are selected into to read them back, kept for the process.
HDC MemoryContext() {
    // Made on first use; if that fails, the null stays for good, so callers must check it. Since
    // the context is shared, each caller selects the old font back before it leaves.
    static HDC context = CreateCompatibleDC(nullptr);
    return context;
}

void SetFace(LOGFONTW& x_font, const std::u16string& face) {
    // LF_FACESIZE is 32 and counts the terminator, so a face of 40 units is cut to 31.
    size_t count = face.size() < LF_FACESIZE ? face.size() : LF_FACESIZE - 1;
    face.copy(reinterpret_cast<char16_t*>(x_font.lfFaceName), count);
    x_font.lfFaceName[count] = 0;
}

// The face the system chose for the font selected into the context.
std::u16string ChosenFace(HDC context) {
    wchar_t face[LF_FACESIZE] = {};
    int count = GetTextFaceW(context, LF_FACESIZE, face);
    // The count from GetTextFaceW includes the terminator; a failure gives 0 and so an empty face.
    return std::u16string(reinterpret_cast<const char16_t*>(face), count > 0 ? count - 1 : 0);
}

bool EqualCaseless(const std::u16string& left, const std::u16string& right) {
    // Ordinal comparison does not depend on the user's locale, and the explicit lengths mean no
    // terminator is needed.
    return CompareStringOrdinal(reinterpret_cast<LPCWCH>(left.data()), int(left.size()),
                                reinterpret_cast<LPCWCH>(right.data()), int(right.size()),
                                TRUE) == CSTR_EQUAL;
}

}  // namespace

namespace qv_fonts {

// Lets GDI realize a font with any character set for the face and reads back the set it settled
// on. For a face that is not installed this is the set of GDI's replacement.
uint32_t FaceCharset(const std::u16string& face) {
    HDC context = MemoryContext();
    LOGFONTW logical = {};
    logical.lfCharSet = DEFAULT_CHARSET;
    SetFace(logical, face);
    HFONT font = CreateFontIndirectW(&logical);
    if (context == nullptr || font == nullptr) {
        if (font != nullptr) DeleteObject(font);
        return DEFAULT_CHARSET;
    }
    HGDIOBJ old = SelectObject(context, font);
    int charset = GetTextCharset(context);
    // A font must not be deleted while it is selected into a context.
    SelectObject(context, old);
    DeleteObject(font);
    return charset >= 0 ? uint32_t(charset) : DEFAULT_CHARSET;
}

// Reads the three faces once and keeps them, so later changes to the system settings do not show.
// No lock guards the cache.
std::u16string SystemFontFace(QVSystemFontKind kind) {
    struct Faces {
        bool known = false;
        std::u16string message, menu, status;
    };
    static Faces faces;
    if (!faces.known) {
        NONCLIENTMETRICSW metrics = {};
        metrics.cbSize = sizeof metrics;
        if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
            auto face = [](const LOGFONTW& font) {
                return std::u16string(reinterpret_cast<const char16_t*>(font.lfFaceName));
            };
            faces.message = face(metrics.lfMessageFont);
            faces.menu = face(metrics.lfMenuFont);
            faces.status = face(metrics.lfStatusFont);
        }
        // Set after a failed query too: the faces then stay empty and the query is not repeated.
        faces.known = true;
    }
    switch (kind) {
        case QVSystemFontKind::kMessage:
            return faces.message;
        case QVSystemFontKind::kMenu:
            return faces.menu;
        case QVSystemFontKind::kStatus:
            return faces.status;
        default:
            return std::u16string();
    }
}

// Tries the face as asked and, when GDI quietly picks another, takes the font list's own
// substitute. If no font can be made, x_font is left as it was.
void CreateFont(const std::u16string& face, uint16_t size, uint16_t style, bool printer,
                QVPlatformFont& x_font) {
    HDC context = MemoryContext();
    if (context == nullptr) return;
    LOGFONTW logical = {};
    logical.lfCharSet = DEFAULT_CHARSET;
    SetFace(logical, face);
    logical.lfHeight = QVFontListCellHeight(size);
    // The low four bits of style select the weight. A style of 0x301 gives weight code 1, italic
    // and an orientation of 3450 tenths of a degree, which is 345 degrees.
    logical.lfWeight = QVFontListWeight(style & 0xF);
    logical.lfItalic = (style & 0x100) != 0 ? 1 : 0;
    if ((style & 0x200) != 0) logical.lfOrientation = 3450;
    HFONT font = CreateFontIndirectW(&logical);
    HGDIOBJ old = nullptr;
    if (font != nullptr) old = SelectObject(context, font);
    // The null test comes first, because ChosenFace would otherwise report the font selected
    // before.
    if (font == nullptr || !EqualCaseless(ChosenFace(context), face)) {
        if (font != nullptr) {
            SelectObject(context, old);
            DeleteObject(font);
        }
        SetFace(logical, QVFontListSubstituteFace(face, printer));
        // Height, weight, slant and orientation carry over; just the face, character set and
        // precision change. The face GDI picks for the substitute is not checked again.
        logical.lfCharSet = ANSI_CHARSET;
        logical.lfOutPrecision = OUT_TT_ONLY_PRECIS;
        font = CreateFontIndirectW(&logical);
        if (font == nullptr) return;
        old = SelectObject(context, font);
    }
    TEXTMETRICW metrics = {};
    if (GetTextMetricsW(context, &metrics))
        QVFontListSetMetrics(x_font, metrics.tmAscent, metrics.tmDescent, metrics.tmInternalLeading,
                             metrics.tmExternalLeading, metrics.tmAveCharWidth);
    // Deselected again, so that the font can be deleted whenever its entry goes.
    SelectObject(context, old);
    x_font.handle = font;
}

void DestroyFont(QVPlatformFont& x_font) {
    if (x_font.handle != nullptr) DeleteObject(static_cast<HFONT>(x_font.handle));
    // Cleared so that a second call does nothing.
    x_font.handle = nullptr;
}

// Without a user interface fonts have no handle and measure 0.
bool Available() {
    return !gQVNoUserInterface;
}

void ArrangeFamilies(std::vector<std::u16string>& x_families) {
    // Sorts by code unit, so "Zebra" comes before "apple".
    std::sort(x_families.begin(), x_families.end());
}

// The windowing display loads font files itself; without it there are none.
bool LoadFile(QVStringRef) {
    return false;
}

bool UnloadFile(QVStringRef) {
    return false;
}

}  // namespace qv_fonts
