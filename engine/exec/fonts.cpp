/*
 * Answers script queries about fonts and text measurement, and loads or unloads font files on the
 * host's display. A query returns false with the error status set when it fails and raises no
 * error code of its own; the two font file commands report through the result instead. Without a
 * font system the name, size and style lists succeed as empty text. Both measuring functions end
 * in one shared routine, which picks the output form from the mode and asks the host for a box.
 */
#include "engine/exec/fonts.h"

#include "engine/exec/dialogs.h"
#include "engine/platform/font_files.h"
#include "engine/platform/fonts.h"
#include "engine/platform/system.h"
#include "engine/script/chunk.h"
#include "engine/script/exec_context.h"
#include "engine/script/property_value.h"
#include "engine/script/script_host.h"
#include "engine/script/security.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/string_convert.h"

namespace {

// Always false, so a caller can write "return made || Failed(context)" and set the status only on
// the failing path.
bool Failed(QVExecContext& context) {
    context.SetStatus(kQVExecStatusError);
    return false;
}

// The shared empty string is retained, so the receiver owns a reference just as it does for a
// newly made list.
bool Empty(QVStringRef& r_text) {
    r_text = static_cast<QVStringRef>(QVValueRetain(kQVEmptyString));
    return true;
}

bool IsMode(QVStringRef mode, const char* word) {
    return QVStringIsEqualToCString(mode, word, kQVStringCompareCaseless);
}

bool MeasureText(QVExecContext& context, QVStringRef text, const QVObjectRef* object,
                 QVStringRef mode, QVStringRef& r_measure) {
    // The mode is settled before anything is measured, so an unknown word fails with r_measure
    // untouched.
    enum { kWidth, kSize, kBounds } form;
    if (mode == nullptr || IsMode(mode, "width"))
        form = kWidth;
    else if (IsMode(mode, "size"))
        form = kSize;
    else if (IsMode(mode, "bounds"))
        form = kBounds;
    else
        return Failed(context);
    // Without an object the box stays zero and the call still succeeds: the width form gives "0"
    // and the size form "0,0".
    QVRectangle32 box{0, 0, 0, 0};
    if (object != nullptr) QVHost().MeasureText(object->object, text, box);
    bool made = false;
    switch (form) {
        case kWidth:
            made = QVStringFormat(r_measure, "%d", box.width);
            break;
        case kSize:
            made = QVStringFormat(r_measure, "%d,%d", box.width, box.height);
            break;
        case kBounds:
            // The last two numbers are edges, not sizes: x 0, y -12, width 40 and height 15 give
            // "0,-12,40,3".
            made = QVStringFormat(r_measure, "%d,%d,%d,%d", box.x, box.y, box.x + box.width,
                                  box.y + box.height);
            break;
    }
    return made || Failed(context);
}

}  // namespace

extern "C" {

bool QVFontsEvalFontNames(QVExecContext& context, QVStringRef, QVStringRef& r_names) {
    if (!QVFontSystemIsAvailable()) return Empty(r_names);
    QVAutoStringRef families;
    if (!QVFontListGetFontNames(families.Out())) return Failed(context);
    const char* pseudo = "(Default)\n(Styled Text)\n(Menu)\n(Text)\n(Message)\n(Tooltip)\n(System)";
    // The line break is added only when there are families, so the list does not end in an empty
    // line.
    bool made = QVStringIsEmpty(families)
                    ? QVStringCreateWithCString(pseudo, r_names)
                    : QVStringFormat(r_names, "%s\n%@", pseudo, families.Get());
    return made || Failed(context);
}

bool QVFontsEvalFontLanguage(QVExecContext& context, QVStringRef font, QVNameRef& r_language) {
    // For "Helvetica,Bold" the scan stops at 9 and the family is "Helvetica"; without a comma the
    // whole text is the family.
    uint32_t length = QVStringGetLength(font), comma = 0;
    while (comma < length && QVStringGetCharAtIndex(font, comma) != u',')
        ++comma;
    QVAutoStringRef family;
    if (!QVStringCopySubstring(font, QVRange{0, comma}, family.Out())) return Failed(context);
    QVAutoStringRef name;
    if (!QVStringCreateWithCString(QVFontCharsetName(QVFontGetLanguage(family)), name.Out()) ||
        !QVNameCreate(name, r_language))
        return Failed(context);
    return true;
}

bool QVFontsEvalFontSizes(QVExecContext& context, QVStringRef, QVStringRef& r_sizes) {
    if (!QVFontSystemIsAvailable()) return Empty(r_sizes);
    return QVFontListGetFontSizes(r_sizes) || Failed(context);
}

bool QVFontsEvalFontStyles(QVExecContext& context, QVStringRef, uint32_t, QVStringRef& r_styles) {
    if (!QVFontSystemIsAvailable()) return Empty(r_styles);
    return QVFontListGetFontStyles(r_styles) || Failed(context);
}

bool QVFontsEvalMeasureText(QVExecContext& context, QVStringRef text, const QVObjectRef* object,
                            QVStringRef mode, QVStringRef& r_measure) {
    return MeasureText(context, text, object, mode, r_measure);
}

bool QVFontsEvalMeasureUnicodeText(QVExecContext& context, QVStringRef text,
                                   const QVObjectRef* object, QVStringRef mode,
                                   QVStringRef& r_measure) {
    void* bytes = nullptr;
    size_t count = 0;
    if (!QVStringConvertToBytes(text, kQVStringEncodingNative, false, bytes, count))
        return Failed(context);
    QVAutoStringRef units;
    // UTF-16 needs whole two-byte units, so the mask drops an odd last byte: 5 bytes are read as
    // 4, giving two units.
    bool made = QVStringCreateWithBytes(bytes, count & ~size_t(1), kQVStringEncodingUTF16, false,
                                        units.Out());
    // Freed before the result is tested, so the failing path does not leak the buffer.
    QVMemoryDeallocate(bytes);
    if (!made) return Failed(context);
    return MeasureText(context, units, object, mode, r_measure);
}

void QVFontsExecStartUsingFont(QVExecContext& context, QVStringRef path, bool globally) {
    // Checked before the path is resolved; a refusal raises an error and leaves the result as it
    // was.
    if (!QVSecurityCanAccessDisk()) {
        context.Throw(kQVExecErrorDiskForbidden);
        return;
    }
    QVDisplay* display = QVHost().GetDisplay();
    QVAutoStringRef resolved;
    // The tests run in order, so the loader gets neither a null display nor an unresolved path;
    // whichever test fails, the script sees the same message.
    if (display != nullptr && QVPathResolve(path, resolved.Out()) &&
        QVFontLoadFile(*display, resolved, globally))
        context.SetTheResultToEmpty();
    else
        context.SetTheResultToStaticCString("can't load font file");
}

void QVFontsExecStopUsingFont(QVExecContext& context, QVStringRef path) {
    QVDisplay* display = QVHost().GetDisplay();
    QVAutoStringRef resolved;
    if (display != nullptr && QVPathResolve(path, resolved.Out()) &&
        QVFontUnloadFile(*display, resolved, false))
        context.SetTheResultToEmpty();
    else
        context.SetTheResultToStaticCString("can't unload font file");
}

bool QVFontsListFontFilesInUse(QVExecContext& context, QVStringRef& r_files) {
    return QVFontListLoadedFiles(r_files) || Failed(context);
}

}  // extern "C"
