/*
 * Turns the name of an image into a representation that can be drawn. QVImageRepFromSource strips
 * a prefix and separates urls from paths; QVImageRepFromPath makes a path complete and passes it
 * to QVImageRepCreateWithResolvedPath. That cuts the path with Split and asks FindVariant for one
 * row of the density table or for each row in turn. The variants found for a plain name are
 * gathered in a DensitySetRep, which passes each request on to one of them, chosen by
 * QVImageDensityChooseVariant. The table is shared by the suffix lookups, the file search and the
 * array sizes of the set, and its rows must stay in ascending scale.
 */
#include "engine/images/image_sources.h"

#include <iterator>
#include <new>

#include "engine/platform/system.h"
#include "engine/script/script_host.h"
#include "foundation/assert.h"
#include "foundation/auto_ref.h"
#include "foundation/string.h"
#include "graphics/image.h"

namespace {

struct DensityRow {
    float scale;
    // How many entries of suffixes are in use; loops stop here, so the nullptr after a single
    // suffix is never read.
    uint32_t count;
    const char* suffixes[2];
};

// The first suffix of a row keys its variant; the others are only looked for on disk.
constexpr DensityRow kDensityRows[] = {
    {0.25f, 1, {"@ultra-low", nullptr}}, {0.5f, 1, {"@extra-low", nullptr}},
    {0.75f, 1, {"@low", nullptr}},       {1.0f, 2, {"@medium", ""}},
    {1.5f, 1, {"@high", nullptr}},       {2.0f, 2, {"@extra-high", "@2x"}},
    {4.0f, 1, {"@ultra-high", nullptr}},
};

// A path cut into base, density suffix and extension.
struct SplitPath {
    // Both ranges index the path given to Split, so a SplitPath is useful only together with that
    // same string.
    QVRange base;
    QVRange extension;
    // True only when the text from the last "@" to the extension is a suffix from the table; scale
    // is 1 otherwise.
    bool names_variant;
    float scale;
};

[[nodiscard]] bool Split(QVStringRef path, SplitPath& r_split) {
    uint32_t length = QVStringGetLength(path);
    if (length == 0) return false;
    uint32_t name = 0;
    for (uint32_t i = 0; i < length; ++i)
        if (QVStringGetCharAtIndex(path, i) == '/') name = i + 1;
    // The extension runs from the first dot of the file name: "photo.old.png" has ".old.png".
    uint32_t dot = length;
    for (uint32_t i = name; i < length && dot == length; ++i)
        if (QVStringGetCharAtIndex(path, i) == '.') dot = i;
    // Starting at the dot makes "no @ found" the same as at == dot, which the early return below
    // tests.
    uint32_t at = dot;
    for (uint32_t i = name; i < dot; ++i)
        if (QVStringGetCharAtIndex(path, i) == '@') at = i;
    r_split.extension = {dot, length - dot};
    r_split.base = {0, dot};
    r_split.names_variant = false;
    r_split.scale = 1;
    if (at == dot) return true;
    QVAutoStringRef suffix;
    if (!QVStringCopySubstring(path, {at, dot - at}, suffix.Out())) return false;
    float scale = 1;
    if (QVImageDensityScaleForSuffix(suffix, scale)) {
        r_split.base = {0, at};
        r_split.names_variant = true;
        r_split.scale = scale;
    }
    return true;
}

[[nodiscard]] bool Compose(QVStringRef path, const SplitPath& split, const char* suffix,
                           QVStringRef& r_text) {
    return QVStringFormat(r_text, "%*@%s%*@", &split.base, path, suffix, &split.extension, path);
}

// The variant of a row: listed under its key, else the first of its files that exists. False
// only when memory runs out; none when no file exists.
[[nodiscard]] bool FindVariant(QVStringRef path, const SplitPath& split, const DensityRow& row,
                               QVImageRepRef& r_rep) {
    r_rep = nullptr;
    QVAutoStringRef key;
    if (!Compose(path, split, row.suffixes[0], key.Out())) return false;
    if (QVImageRep* listed = QVImageRepFind(key)) {
        r_rep = listed->Retain();
        return true;
    }
    for (uint32_t i = 0; i < row.count; ++i) {
        QVAutoStringRef file;
        if (i == 0)
            file.Reset(QVValueRetain(key.Get()));
        else if (!Compose(path, split, row.suffixes[i], file.Out()))
            return false;
        if (QVPathExists(file, true)) return QVImageRepCreateWithPathAndKey(file, key, r_rep);
    }
    return true;
}

// One picture at several densities: each request goes to the variant that suits it.
class DensitySetRep : public QVPurgeableImageRep {
public:
    // The set holds its own reference to the key and one to each variant, all given back in the
    // destructor. Every request goes through Choose, which needs at least one variant: with none,
    // index 0 would hold a null pointer. The creator therefore builds a set only after finding a
    // file.
    explicit DensitySetRep(QVStringRef key) : m_key(QVValueRetain(key)) {}
    ~DensitySetRep() override {
        for (uint32_t i = 0; i < m_count; ++i)
            m_variants[i]->Release();
        QVValueRelease(m_key);
    }
    // Takes the reference.
    void Add(QVImageRepRef variant, float scale) {
        // The arrays have one slot for each table row, so adding at most one variant per row
        // cannot overrun them.
        QV_ASSERT(m_count < std::size(m_variants));
        m_variants[m_count] = variant;
        m_scales[m_count] = scale;
        ++m_count;
    }
    uint32_t GetType() override { return kQVImageRepPath; }
    QVStringRef GetSearchKey() override { return m_key; }
    // The pixels belong to the variants, so the set itself has no bytes to report.
    uint64_t GetFrameByteCount() override { return 0; }
    // The variants are listed and purged themselves.
    void ReleaseFrames() override {}

    // Properties that do not depend on a density are read from the variant chosen for density 1.
    uint32_t GetCompression() override { return Choose(1)->GetCompression(); }
    uint32_t GetFrameCount() override { return Choose(1)->GetFrameCount(); }
    bool GetFrameDuration(uint32_t frame, uint32_t& r_milliseconds) override {
        return Choose(1)->GetFrameDuration(frame, r_milliseconds);
    }
    bool GetMetadata(QVImageMetadata& r_metadata) override {
        return Choose(1)->GetMetadata(r_metadata);
    }
    // The size is in logical pixels: the variant's size divided by its scale, fractions cut off.
    // If only a "@2x" file of 200 by 100 exists, the picture is 100 by 50. The scale must come
    // from the same index as the variant, hence Index(1) for both.
    bool GetGeometry(uint32_t& r_width, uint32_t& r_height) override {
        float scale = m_scales[Index(1)];
        uint32_t width = 0, height = 0;
        if (!Choose(1)->GetGeometry(width, height)) return false;
        r_width = uint32_t(float(width) / scale);
        r_height = uint32_t(float(height) / scale);
        return true;
    }
    bool LockBitmap(uint32_t frame, float density, QVImageBitmap*& r_bitmap) override {
        uint32_t width = 0, height = 0;
        if (!GetGeometry(width, height)) return false;
        // UnlockBitmap is not told the density, so the index is kept here to send the unlock to
        // the variant that was locked. There is room for one such lock at a time.
        m_locked_index = Index(density);
        m_locked = m_variants[m_locked_index]->LockBitmap(frame, density, r_bitmap);
        return m_locked;
    }
    void UnlockBitmap(uint32_t frame, QVImageBitmap* bitmap) override {
        if (!m_locked) return;
        m_variants[m_locked_index]->UnlockBitmap(frame, bitmap);
        m_locked = false;
    }
    bool LockImageFrame(uint32_t frame, float density, QVGImageFrame& r_frame) override {
        uint32_t width = 0, height = 0;
        // A zero size is refused here because the scales below divide by it.
        if (!GetGeometry(width, height) || width == 0 || height == 0) return false;
        if (!Choose(density)->LockImageFrame(frame, density, r_frame)) return false;
        // The variant's pixels per logical pixel.
        r_frame.x_scale = float(QVGImageGetWidth(r_frame.image)) / float(width);
        r_frame.y_scale = float(QVGImageGetHeight(r_frame.image)) / float(height);
        return true;
    }

    uint32_t Count() const { return m_count; }
    const QVImageRepRef* Variants() const { return m_variants; }
    const float* Scales() const { return m_scales; }

private:
    uint32_t Index(float density) const {
        return QVImageDensityChooseVariant(m_scales, m_count, density);
    }
    QVImageRep* Choose(float density) const { return m_variants[Index(density)]; }

    QVStringRef m_key;
    QVImageRepRef m_variants[std::size(kDensityRows)] = {};
    float m_scales[std::size(kDensityRows)] = {};
    uint32_t m_count = 0;
    uint32_t m_locked_index = 0;
    bool m_locked = false;
};

[[nodiscard]] bool IsAbsolute(QVStringRef path) {
    uint32_t length = QVStringGetLength(path);
    // Either a leading "/" or a colon as the second character, as in "C:/photo.png". The length
    // tests come first so that no character past the end is read.
    return (length > 0 && QVStringGetCharAtIndex(path, 0) == '/') ||
           (length > 1 && QVStringGetCharAtIndex(path, 1) == ':');
}

[[nodiscard]] bool IsUrl(QVStringRef text) {
    return QVStringBeginsWithCString(text, "http://", kQVStringCompareCaseless) ||
           QVStringBeginsWithCString(text, "https://", kQVStringCompareCaseless) ||
           QVStringBeginsWithCString(text, "ftp://", kQVStringCompareCaseless);
}

}  // namespace

extern "C" {

bool QVImageDensityScaleForSuffix(QVStringRef suffix, float& r_scale) {
    // The table holds an empty suffix for the plain name; without this test an empty text would
    // match it and count as scale 1.
    if (QVStringIsEmpty(suffix)) return false;
    for (const DensityRow& row : kDensityRows)
        for (uint32_t i = 0; i < row.count; ++i)
            if (QVStringIsEqualToCString(suffix, row.suffixes[i], kQVStringCompareExact)) {
                r_scale = row.scale;
                return true;
            }
    return false;
}

bool QVImageDensitySuffixesForScale(float scale, const char* const*& r_suffixes,
                                    uint32_t& r_count) {
    for (const DensityRow& row : kDensityRows)
        if (row.scale == scale) {
            // Points into the constant table, so the caller has nothing to free.
            r_suffixes = row.suffixes;
            r_count = row.count;
            return true;
        }
    return false;
}

// Climbs while the choice is below the wanted scale and steps down only to one that still reaches
// it. With 0.5, 1 and 2, wanting 1.5 goes from 0.5 to 1 to 2; wanting 3 ends at 2, the largest. A
// count of 0 also returns 0, so callers must know that there is an entry.
uint32_t QVImageDensityChooseVariant(const float* scales, uint32_t count, float wanted) {
    uint32_t chosen = 0;
    for (uint32_t i = 1; i < count; ++i) {
        float now = scales[chosen], s = scales[i];
        if ((now < wanted && s > now) || (now > wanted && s < now && s >= wanted)) chosen = i;
    }
    return chosen;
}

bool QVImageRepFindOrCreateWithPath(QVStringRef path, QVImageRepRef& r_rep) {
    if (QVImageRep* listed = QVImageRepFind(path)) {
        r_rep = listed->Retain();
        return true;
    }
    return QVImageRepCreateWithPathAndKey(path, path, r_rep);
}

bool QVImageRepCreateWithResolvedPath(QVStringRef path, QVImageRepRef& r_rep) {
    r_rep = nullptr;
    SplitPath split;
    if (path == nullptr || !Split(path, split)) return false;
    if (split.names_variant) {
        for (const DensityRow& row : kDensityRows)
            if (row.scale == split.scale) return FindVariant(path, split, row, r_rep);
        return false;
    }
    if (QVImageRep* listed = QVImageRepFind(path)) {
        r_rep = listed->Retain();
        return true;
    }
    QVImageRepRef found[std::size(kDensityRows)] = {};
    uint32_t count = 0;
    bool ok = true;
    // Stops at the first failure, but variants found before it still hold references that the last
    // loop has to settle.
    for (uint32_t i = 0; i < std::size(kDensityRows) && ok; ++i) {
        QVImageRepRef variant = nullptr;
        ok = FindVariant(path, split, kDensityRows[i], variant);
        if (variant != nullptr) found[i] = variant, ++count;
    }
    DensitySetRep* set = nullptr;
    void* block = nullptr;
    if (ok && count != 0 && QVMemoryNew(sizeof(DensitySetRep), block))
        set = new (block) DensitySetRep(path);
    ok = ok && (count == 0 || set != nullptr);
    // Each reference found is handed to the set or released, never both. Going in table order also
    // gives the set its scales in ascending order, as the choice of a variant expects.
    for (uint32_t i = 0; i < std::size(kDensityRows); ++i) {
        if (found[i] == nullptr) continue;
        if (set != nullptr)
            set->Add(found[i], kDensityRows[i].scale);
        else
            found[i]->Release();
    }
    r_rep = set;
    return ok && set != nullptr;
}

bool QVImageRepFromPath(QVStringRef path, QVObject* stack, QVImageRepRef& r_rep) {
    r_rep = nullptr;
    if (QVStringIsEmpty(path)) return false;
    if (IsAbsolute(path)) return QVImageRepCreateWithResolvedPath(path, r_rep) && r_rep != nullptr;
    QVAutoStringRef file;
    uint32_t slash = 0;
    if (stack == nullptr || !QVHost().CopyFileName(stack, file.Out()) ||
        !QVStringLastIndexOfChar(file, '/', QVStringGetLength(file), kQVStringCompareExact, slash))
        return false;
    // The folder ends before its last "/", which the format puts back: "/app/main" and "img/a.png"
    // give "/app/img/a.png".
    QVRange folder = {0, slash};
    QVAutoStringRef joined;
    if (!QVStringFormat(joined.Out(), "%*@/%@", &folder, file.Get(), path)) return false;
    // The joined name itself must exist before its variants are searched; otherwise the path is
    // resolved without the stack.
    if (QVPathExists(joined, true) && QVImageRepCreateWithResolvedPath(joined, r_rep) &&
        r_rep != nullptr)
        return true;
    QVAutoStringRef resolved;
    return QVPathResolve(path, resolved.Out()) &&
           QVImageRepCreateWithResolvedPath(resolved, r_rep) && r_rep != nullptr;
}

bool QVImageRepFromSource(QVStringRef text, QVObject* stack, QVImageRepRef& r_rep) {
    r_rep = nullptr;
    if (text == nullptr) return false;
    // The number is the length of the prefix to cut: "file:/a/b.png" becomes "/a/b.png". What
    // remains is tested for a url afterwards, so a url behind a prefix is still taken as one.
    uint32_t prefix = QVStringBeginsWithCString(text, "file:", kQVStringCompareCaseless)      ? 5
                      : QVStringBeginsWithCString(text, "binfile:", kQVStringCompareCaseless) ? 8
                                                                                              : 0;
    QVAutoStringRef rest;
    if (!QVStringCopySubstring(text, {prefix, QVStringGetLength(text) - prefix}, rest.Out()))
        return false;
    if (IsUrl(rest)) return QVImageRepFindOrCreateWithPath(rest, r_rep);
    return QVImageRepFromPath(rest, stack, r_rep);
}

bool QVWidgetResolveResourcePath(QVStringRef folder, QVStringRef path, QVStringRef& r_path) {
    uint32_t length = QVStringGetLength(path), skip = 0;
    // All leading slashes go, not just one: "res" with "//a.png" gives "res/a.png".
    while (skip < length && QVStringGetCharAtIndex(path, skip) == '/')
        ++skip;
    QVAutoStringRef rest;
    if (!QVStringCopySubstring(path, {skip, length - skip}, rest.Out())) return false;
    uint32_t folder_length = QVStringGetLength(folder);
    if (folder_length == 0) return QVStringCopy(rest, r_path);
    if (QVStringIsEmpty(rest)) return QVStringCopy(folder, r_path);
    char16_t last = QVStringGetCharAtIndex(folder, folder_length - 1);
    // A drive gets no slash, so "C:" and "a.png" give "C:a.png".
    bool joined = last == '/' || (folder_length == 2 && last == ':');
    return QVStringFormat(r_path, joined ? "%@%@" : "%@/%@", folder, rest.Get());
}

bool QVImageRepResolveResourcePath(QVStringRef path, QVStringRef& r_path) {
    QVAutoStringRef folder;
    // The system is asked only when the host has no folder for the running module, and an empty
    // answer from it counts as none.
    if (!QVHost().GetRunningModuleResourceFolder(folder.Out()) &&
        (!QVSystemResolveAndQuery(QVSTR("resources"), folder.Out()) || QVStringIsEmpty(folder)))
        return false;
    return QVWidgetResolveResourcePath(folder, path, r_path);
}

bool QVImageRepFromResourcePath(QVStringRef path, QVImageRepRef& r_rep) {
    r_rep = nullptr;
    QVAutoStringRef resolved;
    // An empty path is refused first because it would resolve to the folder itself.
    return !QVStringIsEmpty(path) && QVImageRepResolveResourcePath(path, resolved.Out()) &&
           QVImageRepCreateWithResolvedPath(resolved, r_rep) && r_rep != nullptr;
}

void QVImageRepPrepareAtDensity(QVImageRepRef rep, float density) {
    QVGImageFrame frame{};
    // A frame that could not be locked must not be unlocked, so a failure ends here silently.
    if (QVImageRepLockImageFrame(rep, 0, density, frame)) QVImageRepUnlockImageFrame(rep, 0, frame);
}

bool QVImageRepGetVariants(QVImageRepRef rep, const QVImageRepRef*& r_variants,
                           const float*& r_scales, uint32_t& r_count) {
    // The arrays belong to the set, so they can be read only while the caller keeps rep alive. A
    // null rep gives false as well.
    auto* set = dynamic_cast<DensitySetRep*>(rep);
    if (set == nullptr) return false;
    r_variants = set->Variants();
    r_scales = set->Scales();
    r_count = set->Count();
    return true;
}

}  // extern "C"
