/*
 * Builds the strings that native file dialogs take and keeps the colour chooser's custom colours
 * for the process. Filters are UTF-16 texts with embedded zeros, so their extent is the string's
 * size and not the distance to the first zero, and the description lookup walks that same layout.
 * The start-path function turns an initial path into a resolved folder and, when saving, a
 * proposed name. The filter builders assign their result as the last step, so a failed text
 * conversion leaves the caller's string as it was.
 */
#include "engine/platform/file_dialogs.h"

#include "engine/platform/system.h"
#include "engine/platform/system_text.h"
#include "foundation/auto_ref.h"

#include <utility>

namespace {

uint8_t gCustomColors[16][3] = {};

// Starts with the zero that ends the description the caller has just appended, and adds none at
// the end: the caller writes that one before the next pair or after the last. "txt,rtf" appends a
// zero and "*.txt;*.rtf".
void AppendPatterns(const std::u16string& extensions, std::u16string& x_filter) {
    if (extensions.empty()) {
        x_filter += u'\0';
        x_filter += u"*.*";
        return;
    }
    size_t start = 0;
    for (bool first = true;; first = false) {
        size_t comma = extensions.find(u',', start);
        x_filter += first ? u'\0' : u';';
        x_filter += u"*.";
        // For the last extension comma is npos, and the oversized count makes substr take the rest
        // of the text.
        x_filter += extensions.substr(start, comma - start);
        if (comma == std::u16string::npos) break;
        start = comma + 1;
    }
}

}  // namespace

bool QVDialogFilterFromText(QVStringRef filter, std::u16string& r_filter) {
    std::u16string text;
    if (filter != nullptr && !qv_system::Units(filter, text)) return false;
    return qv_system::Guarded([&] {
        if (text.empty()) {
            // The explicit length keeps the embedded zeros; built from the bare literal, the
            // string would end after the description.
            r_filter = std::u16string(u"All Files (*.*)\0*.*\0", 20);
            return true;
        }
        // Text with neither a newline nor a comma is a lone pattern that also serves as its own
        // description: "*.txt" becomes "*.txt", zero, "*.txt", zero.
        if (text.find_first_of(u"\n,") == std::u16string::npos) text = text + u'\0' + text;
        text += u'\0';
        for (char16_t& unit : text)
            if (unit == u'\n' || unit == u',') unit = u'\0';
        r_filter = text;
        return true;
    });
}

bool QVDialogFilterFromTypes(const QVStringRef* types, uint32_t count, std::u16string& r_filter) {
    std::u16string filter;
    bool any = false;
    for (uint32_t i = 0; i < count; ++i) {
        std::u16string type;
        if (!qv_system::Units(types[i], type)) return false;
        if (type.empty()) continue;
        bool ok = qv_system::Guarded([&] {
            size_t bar = type.find(u'|');
            std::u16string extensions;
            if (bar != std::u16string::npos) {
                // A second bar ends the extensions, and whatever follows it is ignored.
                size_t next = type.find(u'|', bar + 1);
                extensions = type.substr(bar + 1, next - bar - 1);
            }
            // The zero goes in only once a type has been written, so skipped empty types leave no
            // gap: "Text|txt", "" and "All|" give the four texts "Text", "*.txt", "All" and "*.*".
            if (any) filter += u'\0';
            filter += type.substr(0, bar);
            AppendPatterns(extensions, filter);
            return true;
        });
        if (!ok) return false;
        any = true;
    }
    return qv_system::Guarded([&] {
        if (!any)
            filter = std::u16string(u"All Files\0*.*\0\0", 15);
        else
            filter += u'\0';
        r_filter = filter;
        return true;
    });
}

// Index 2 skips two texts, the first description and its patterns. Index 0 skips nothing and so
// gives the same text as index 1; an index past the last pair gives an empty string.
std::u16string QVDialogFilterDescription(const std::u16string& filter, uint32_t index) {
    size_t at = 0;
    for (uint32_t skipped = 0; index > 0 && skipped < index * 2 - 2; ++skipped) {
        at = filter.find(u'\0', at);
        if (at == std::u16string::npos) return std::u16string();
        at += 1;
    }
    if (at >= filter.size()) return std::u16string();
    return filter.substr(at, filter.find(u'\0', at) - at);
}

bool QVDialogStartFromPath(QVStringRef path, bool saving, QVDialogStart& r_start) {
    r_start = QVDialogStart();
    if (path == nullptr || QVStringIsEmpty(path)) return true;
    std::u16string units;
    if (!qv_system::Units(path, units)) return false;
    for (char16_t& unit : units)
        if (unit == u'\\') unit = u'/';
    QVAutoStringRef slashed, normal, folder;
    if (!qv_system::FromUnits(units, slashed.Out()) || !QVPathNormalize(slashed, normal.Out()) ||
        !qv_system::Units(normal, units))
        return false;
    if (QVPathExists(normal, false)) {
        folder = std::move(normal);
    } else {
        // From here units holds the normalized path. Saving to "/docs/new.txt" proposes "new.txt"
        // and tries "/docs" as the folder.
        size_t slash = units.rfind(u'/');
        std::u16string name = slash == std::u16string::npos ? units : units.substr(slash + 1);
        if (saving) r_start.file_name = name;
        if (slash != std::u16string::npos) {
            QVAutoStringRef before;
            // A slash at position 0 is kept, so "/new.txt" looks in "/" and not in an empty path.
            if (!qv_system::FromUnits(units.substr(0, slash == 0 ? 1 : slash), before.Out()))
                return false;
            if (QVPathExists(before, false)) folder = std::move(before);
        }
        // Reached without a folder when the path has no slash or the part before it does not
        // exist; a name proposed above still stands.
        if (folder == nullptr && !QVFolderGetCurrent(folder.Out())) return false;
    }
    QVAutoStringRef resolved;
    return QVPathResolve(folder, resolved.Out()) && qv_system::Units(resolved, r_start.folder);
}

extern "C" {

void QVDialogGetCustomColors(QVColor r_colors[16]) {
    for (int i = 0; i < 16; ++i)
        r_colors[i] = {gCustomColors[i][0], gCustomColors[i][1], gCustomColors[i][2]};
}

void QVDialogSetCustomColors(const QVColor colors[16]) {
    for (int i = 0; i < 16; ++i) {
        // A component of 0xAB12 is kept as 0xAB and read back as 0x00AB.
        gCustomColors[i][0] = uint8_t(colors[i].red >> 8);
        gCustomColors[i][1] = uint8_t(colors[i].green >> 8);
        gCustomColors[i][2] = uint8_t(colors[i].blue >> 8);
    }
}

}  // extern "C"
