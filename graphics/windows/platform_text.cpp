// Platform text through DirectWrite: the shared factory, the private font collection made from
// the process's font files, family names, text formats from GDI fonts, layout and measuring. The
// glyph runs a layout hands to our renderer are filled by the raster library from the faces'
// own font files, opened with FreeType.
#include <dwrite.h>
#include <ft2build.h>
#include <windows.h>
#include FT_FREETYPE_H
#include <cairo-ft.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "foundation/proper_list.h"
#include "foundation/string.h"
#include "graphics/backend.h"
#include "graphics/context.h"
#include "graphics/font.h"

namespace {

// Nulling the caller's pointer after the release makes a second call harmless, so cleanup code can
// call it on paths where the object was never made.
template <typename T>
void ReleaseCom(T*& x_object) {
    if (x_object != nullptr) x_object->Release();
    x_object = nullptr;
}

// A COM object with an atomic count, freed at zero.
template <typename Interface>
class ComObject : public Interface {
public:
    // Virtual so that the delete in Release runs the derived destructor, where FileEnumerator
    // gives back what it holds.
    virtual ~ComObject() = default;
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        // The new count is kept in a local because no member may be read once the object has
        // deleted itself.
        ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }

protected:
    // Shared body of the QueryInterface overrides: the derived class says whether it knows the id,
    // and IUnknown is accepted here for all of them. Success hands out a counted reference; a
    // refusal nulls the result, as COM requires.
    HRESULT Answer(REFIID iid, void** r_object, bool known) {
        if (!known && iid != __uuidof(IUnknown)) {
            *r_object = nullptr;
            return E_NOINTERFACE;
        }
        *r_object = this;
        AddRef();
        return S_OK;
    }

private:
    // Starts at 1: whoever creates the object owns that reference and must Release it or pass it
    // on.
    std::atomic<ULONG> references_{1};
};

// Copies a string into 16-bit Windows characters. Running out of memory becomes false, because the
// caller is a COM method and no exception may leave it. The result is NUL-terminated by
// std::wstring, so c_str() can go straight to DirectWrite.
bool Wide(QVStringRef string, std::wstring& r_wide) {
    try {
        uint32_t length = QVStringGetLength(string);
        r_wide.resize(length);
        QVStringGetChars(string, QVRange{0, length}, reinterpret_cast<char16_t*>(r_wide.data()));
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// Null until QVGPlatformTextInitialize succeeds in making it and again after
// QVGPlatformTextFinalize; the functions below test it to learn whether platform text is
// available.
IDWriteFactory* sFactory = nullptr;
IDWriteGdiInterop* sInterop = nullptr;
IDWriteTextAnalyzer* sAnalyzer = nullptr;
// Set only once the factory has accepted the registration, so a non-null loader is one that must
// be unregistered.
IDWriteFontCollectionLoader* sLoader = nullptr;
// The private collection, null until the first successful QVGFontRebuildCollection.
// CreateTextFormat looks here before the system fonts.
IDWriteFontCollection* sCollection = nullptr;
// Collections are keyed by a serial number, never reused while the process runs: the factory
// may keep a collection for a key it saw, and a list freed and made again at the same address
// would otherwise bring back a collection with the fonts of the old one. The list of each key
// is kept beside it for the enumerator.
uint64_t sLastKey = 0;
// The key and list behind sCollection. The list is retained here, and both change together after a
// build has succeeded.
uint64_t sCurrentKey = 0;
QVProperListRef sCurrentFiles = nullptr;
// Set only while QVGFontRebuildCollection is inside CreateCustomFontCollection, so that the loader
// can find the new list before it becomes the current one. This list is borrowed, not retained.
uint64_t sPendingKey = 0;
QVProperListRef sPendingFiles = nullptr;

// Walks a list of font file paths for DirectWrite. It stands before the first file until MoveNext
// is called, and turns one path at a time into a file reference.
class FileEnumerator final : public ComObject<IDWriteFontFileEnumerator> {
public:
    // Takes its own references to the factory and the list, because DirectWrite decides how long
    // the enumerator lives.
    FileEnumerator(IDWriteFactory* factory, QVProperListRef files)
        : factory_(factory), files_(static_cast<QVProperListRef>(QVValueRetain(files))) {
        factory_->AddRef();
    }
    ~FileEnumerator() override {
        factory_->Release();
        QVValueRelease(files_);
        ReleaseCom(current_);
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** r_object) override {
        return Answer(iid, r_object, iid == __uuidof(IDWriteFontFileEnumerator));
    }
    // Reaching the end is a success with the flag left FALSE, not an error. A list of two files
    // gives TRUE, TRUE, FALSE. On a failure the index stays put and the previous file remains
    // current.
    HRESULT STDMETHODCALLTYPE MoveNext(BOOL* r_has_current) override {
        *r_has_current = FALSE;
        if (index_ >= QVProperListGetLength(files_)) return S_OK;
        auto path = static_cast<QVStringRef>(QVProperListFetchElementAtIndex(files_, index_));
        std::wstring wide;
        if (!Wide(path, wide)) return E_OUTOFMEMORY;
        IDWriteFontFile* file = nullptr;
        // The null argument is the optional last write time; DirectWrite then reads it from the
        // file itself.
        HRESULT result = factory_->CreateFontFileReference(wide.c_str(), nullptr, &file);
        if (FAILED(result)) return result;
        index_ += 1;
        // The old file is let go only after the new reference exists, so current_ is replaced in
        // one step.
        ReleaseCom(current_);
        current_ = file;
        *r_has_current = TRUE;
        return S_OK;
    }
    // Fails before the first successful MoveNext. The caller gets a reference of its own, separate
    // from the one held in current_.
    HRESULT STDMETHODCALLTYPE GetCurrentFontFile(IDWriteFontFile** r_file) override {
        *r_file = current_;
        if (current_ == nullptr) return E_FAIL;
        current_->AddRef();
        return S_OK;
    }

private:
    IDWriteFactory* factory_;
    QVProperListRef files_;
    uint32_t index_ = 0;
    IDWriteFontFile* current_ = nullptr;
};

// DirectWrite calls this back with the key bytes passed to CreateCustomFontCollection, and it
// answers with an enumerator over the list filed under that key. It keeps no state itself: the
// lists are in the file's static variables.
class CollectionLoader final : public ComObject<IDWriteFontCollectionLoader> {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** r_object) override {
        return Answer(iid, r_object, iid == __uuidof(IDWriteFontCollectionLoader));
    }
    HRESULT STDMETHODCALLTYPE
    CreateEnumeratorFromKey(IDWriteFactory* factory, const void* key, UINT32 size,
                            IDWriteFontFileEnumerator** r_enumerator) override {
        *r_enumerator = nullptr;
        uint64_t serial = 0;
        // A key is exactly the eight bytes of a serial number; any other size cannot have come
        // from QVGFontRebuildCollection.
        if (key == nullptr || size != sizeof serial) return E_INVALIDARG;
        // Copied out rather than cast, since the key arrives as an untyped pointer with no promise
        // of alignment.
        std::memcpy(&serial, key, sizeof serial);
        // The build in progress is looked up before the current collection. A key older than both
        // finds nothing and is refused below.
        QVProperListRef files = serial == sPendingKey   ? sPendingFiles
                                : serial == sCurrentKey ? sCurrentFiles
                                                        : nullptr;
        // Serial 0 marks an empty slot, so it would match sPendingKey between builds; it is
        // refused explicitly.
        if (serial == 0 || files == nullptr) return E_INVALIDARG;
        // The enumerator is born with a count of 1, and that reference passes to the caller.
        auto enumerator = new (std::nothrow) FileEnumerator(factory, files);
        if (enumerator == nullptr) return E_OUTOFMEMORY;
        *r_enumerator = enumerator;
        return S_OK;
    }
};

// The family of the face in a collection, as an index; false when it has none.
bool FindFamily(IDWriteFontCollection* collection, const wchar_t* face, UINT32& r_index) {
    BOOL exists = FALSE;
    return collection != nullptr &&
           SUCCEEDED(collection->FindFamilyName(face, &r_index, &exists)) && exists;
}

// The text format of a GDI font, none on any failure.
IDWriteTextFormat* CreateTextFormat(const QVGFont& font) {
    if (sFactory == nullptr || font.handle == nullptr) return nullptr;
    LOGFONTW logical = {};
    // GetObjectW answers 0 when the handle cannot be read as a font. No format is made from a
    // zeroed description.
    if (GetObjectW(static_cast<HFONT>(font.handle), sizeof logical, &logical) == 0) return nullptr;
    // GDI's "don't care" weight is the normal one.
    DWRITE_FONT_WEIGHT weight =
        DWRITE_FONT_WEIGHT(logical.lfWeight > 0 ? logical.lfWeight : FW_NORMAL);
    // Italic wins over the orientation; the orientation is looked at only for a font that is not
    // italic.
    DWRITE_FONT_STYLE style = logical.lfItalic != 0       ? DWRITE_FONT_STYLE_ITALIC
                              : logical.lfOrientation > 0 ? DWRITE_FONT_STYLE_OBLIQUE
                                                          : DWRITE_FONT_STYLE_NORMAL;
    IDWriteTextFormat* format = nullptr;
    UINT32 index = 0;
    // The private collection is used only when it really has the family. Otherwise, or if making
    // the format fails, the same request goes to the system collection, which the null collection
    // argument below stands for.
    if (FindFamily(sCollection, logical.lfFaceName, index) &&
        SUCCEEDED(sFactory->CreateTextFormat(logical.lfFaceName, sCollection, weight, style,
                                             DWRITE_FONT_STRETCH_NORMAL, float(font.size), L"en-us",
                                             &format)))
        return format;
    format = nullptr;
    if (FAILED(sFactory->CreateTextFormat(logical.lfFaceName, nullptr, weight, style,
                                          DWRITE_FONT_STRETCH_NORMAL, float(font.size), L"en-us",
                                          &format)))
        return nullptr;
    return format;
}

// The layout of a text with no bounds, none on any failure or for no text.
IDWriteTextLayout* CreateLayout(const char16_t* text, uint32_t length, const QVGFont& font) {
    // The length counts bytes, two to a UTF-16 unit: 10 bytes are 5 units, and a length of 1 holds
    // none and gives no layout.
    if (text == nullptr || length / 2 == 0) return nullptr;
    IDWriteTextFormat* format = CreateTextFormat(font);
    if (format == nullptr) return nullptr;
    IDWriteTextLayout* layout = nullptr;
    // With no limit on width nothing wraps, so only line breaks in the text itself can start a new
    // line.
    float infinite = std::numeric_limits<float>::infinity();
    if (FAILED(sFactory->CreateTextLayout(reinterpret_cast<const wchar_t*>(text), length / 2,
                                          format, infinite, infinite, &layout)))
        layout = nullptr;
    // The layout has taken what it needs from the format, so the format is released whether or not
    // the layout was made.
    format->Release();
    return layout;
}

// The FreeType faces of font files, kept per DirectWrite face for the process.
struct RasterFace {
    // Retained by RasterFaceOf. Faces are matched by address, so the reference also stops another
    // face from appearing at the same address while the entry exists.
    IDWriteFontFace* key;
    // Not freed through this field: the raster face owns it by way of DoneFace.
    FT_Face face;
    cairo_font_face_t* raster;
};
// Opened by RasterFaceOf on first need rather than at initialisation, and closed by
// ForgetRasterFaces.
FT_Library sFreeType = nullptr;
// The cache exists between initialise and finalise; when it is null RasterFaceOf answers none and
// glyphs are not filled.
std::vector<RasterFace>* sRasterFaces = nullptr;

// Cairo tells user data apart by the address of the key, so its content does not matter, but it
// must be one object with static lifetime.
const cairo_user_data_key_t kFaceKey = {};

// Cairo calls this when the last reference to a raster face goes, which ties the FreeType face's
// life to it.
void DoneFace(void* face) {
    FT_Done_Face(static_cast<FT_Face>(face));
}

// The raster face of a DirectWrite face, from its file's local path; none when its file is not
// a local one.
cairo_font_face_t* RasterFaceOf(IDWriteFontFace* face) {
    if (sRasterFaces == nullptr) return nullptr;
    for (const RasterFace& known : *sRasterFaces)
        if (known.key == face) return known.raster;
    // There is room for a single file pointer, so only one file is asked for.
    UINT32 count = 1;
    IDWriteFontFile* file = nullptr;
    if (FAILED(face->GetFiles(&count, &file)) || file == nullptr) return nullptr;
    const void* key = nullptr;
    UINT32 key_size = 0;
    IDWriteFontFileLoader* loader = nullptr;
    IDWriteLocalFontFileLoader* local = nullptr;
    std::wstring path;
    // Each step needs the one before it. The query for the local loader interface is what tells a
    // file on disk from one supplied some other way.
    bool found = SUCCEEDED(file->GetReferenceKey(&key, &key_size)) &&
                 SUCCEEDED(file->GetLoader(&loader)) &&
                 SUCCEEDED(loader->QueryInterface(__uuidof(IDWriteLocalFontFileLoader),
                                                  reinterpret_cast<void**>(&local)));
    UINT32 length = 0;
    if (found) found = SUCCEEDED(local->GetFilePathLengthFromKey(key, key_size, &length));
    if (found) {
        try {
            // The reported length leaves out the terminating NUL, but GetFilePathFromKey writes
            // it, hence the extra unit here and the trim back to length afterwards.
            path.resize(length + 1);
        } catch (const std::bad_alloc&) {
            found = false;
        }
    }
    if (found) found = SUCCEEDED(local->GetFilePathFromKey(key, key_size, path.data(), length + 1));
    // Released only now because the key belongs to the file object and was needed by both path
    // calls above. ReleaseCom accepts the ones that were never obtained.
    ReleaseCom(local);
    ReleaseCom(loader);
    ReleaseCom(file);
    if (!found) return nullptr;
    path.resize(length);
    // FreeType opens files by narrow path: the UTF-8 form.
    int bytes = WideCharToMultiByte(CP_UTF8, 0, path.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string narrow;
    try {
        // Passing -1 made the count include the NUL: "a.ttf" needs 6 bytes. A failed conversion
        // reports 0, and the single zero byte then stands for an empty path.
        narrow.resize(bytes > 0 ? bytes : 1);
        // Room for the entry is reserved before anything is opened, so the push_back at the end
        // cannot throw and leak the faces.
        sRasterFaces->reserve(sRasterFaces->size() + 1);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    WideCharToMultiByte(CP_UTF8, 0, path.c_str(), -1, narrow.data(), bytes, nullptr, nullptr);
    FT_Face ft_face = nullptr;
    // A library that fails to start is left null, so the next face tries again.
    if (sFreeType == nullptr && FT_Init_FreeType(&sFreeType) != 0) sFreeType = nullptr;
    if (sFreeType == nullptr ||
        FT_New_Face(sFreeType, narrow.c_str(), FT_Long(face->GetIndex()), &ft_face) != 0)
        return nullptr;
    cairo_font_face_t* raster = cairo_ft_font_face_create_for_ft_face(ft_face, 0);
    // From success on, the raster face frees ft_face through DoneFace. On failure no such link
    // exists, so both are freed by hand, the cairo object first because it refers to the FreeType
    // face.
    if (cairo_font_face_set_user_data(raster, &kFaceKey, ft_face, DoneFace) !=
        CAIRO_STATUS_SUCCESS) {
        cairo_font_face_destroy(raster);
        FT_Done_Face(ft_face);
        return nullptr;
    }
    face->AddRef();
    sRasterFaces->push_back(RasterFace{face, ft_face, raster});
    return raster;
}

// Raster faces go before the FreeType library, since DoneFace needs the library still open. Each
// entry also gives back the DirectWrite reference taken in RasterFaceOf.
void ForgetRasterFaces() {
    if (sRasterFaces != nullptr)
        for (RasterFace& known : *sRasterFaces) {
            cairo_font_face_destroy(known.raster);
            known.key->Release();
        }
    delete sRasterFaces;
    sRasterFaces = nullptr;
    if (sFreeType != nullptr) FT_Done_FreeType(sFreeType);
    sFreeType = nullptr;
}

// Draws a layout's glyph runs on one baseline through the origin, each run after the last on
// one pen.
class TextRenderer final : public ComObject<IDWriteTextRenderer> {
public:
    // Keeps the context and the pen pointer without retaining either. The pen is a local of
    // QVGContextDrawPlatformText, which stays alive until Draw has returned.
    TextRenderer(QVGContextRef context, QVGAffineTransform device, bool right_to_left,
                 QVGPoint origin, float* x_pen)
        : context_(context),
          device_(device),
          factor_(right_to_left ? -1.0f : 1.0f),
          right_to_left_(right_to_left),
          origin_(origin),
          pen_(x_pen) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** r_object) override {
        return Answer(
            iid, r_object,
            iid == __uuidof(IDWritePixelSnapping) || iid == __uuidof(IDWriteTextRenderer));
    }
    // Reporting snapping as disabled lets glyph positions stay fractional.
    HRESULT STDMETHODCALLTYPE IsPixelSnappingDisabled(void*, BOOL* r_disabled) override {
        *r_disabled = TRUE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetCurrentTransform(void*, DWRITE_MATRIX* r_transform) override {
        *r_transform =
            DWRITE_MATRIX{device_.a, device_.b, device_.c, device_.d, device_.tx, device_.ty};
        return S_OK;
    }
    // The root mean square of the lengths of the transform's two axes, which stays the same under
    // rotation. A plain scale by 2 gives sqrt((4 + 4) / 2) = 2.
    HRESULT STDMETHODCALLTYPE GetPixelsPerDip(void*, FLOAT* r_pixels) override {
        *r_pixels = std::sqrt((device_.a * device_.a + device_.b * device_.b +
                               device_.c * device_.c + device_.d * device_.d) /
                              2);
        return S_OK;
    }
    // Ignores the baseline position DirectWrite offers and places glyphs from the origin and the
    // shared pen, which carries on from run to run.
    HRESULT STDMETHODCALLTYPE DrawGlyphRun(void*, FLOAT, FLOAT, DWRITE_MEASURING_MODE,
                                           const DWRITE_GLYPH_RUN* run,
                                           const DWRITE_GLYPH_RUN_DESCRIPTION*,
                                           IUnknown*) override {
        if (run == nullptr || run->glyphCount == 0) return S_OK;
        cairo_font_face_t* face = RasterFaceOf(run->fontFace);
        std::vector<cairo_glyph_t> glyphs;
        try {
            glyphs.resize(run->glyphCount);
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        for (UINT32 i = 0; i < run->glyphCount; ++i) {
            float advance = run->glyphAdvances != nullptr ? run->glyphAdvances[i] : 0;
            // Right to left, the pen steps back before the glyph is placed; left to right, it
            // steps on afterwards. With advances 5 and 7, left to right from 0 places glyphs at 0
            // and 5; right to left from 12 places them at 7 and 0.
            if (right_to_left_) *pen_ += advance * factor_;
            double x = origin_.x + *pen_, y = origin_.y;
            if (run->glyphOffsets != nullptr) {
                x += factor_ * run->glyphOffsets[i].advanceOffset;
                y += run->glyphOffsets[i].ascenderOffset;
            }
            glyphs[i] = cairo_glyph_t{run->glyphIndices[i], x, y};
            if (!right_to_left_) *pen_ += advance * factor_;
        }
        // Without a raster face the run is not filled, but the pen has already moved, so later
        // runs keep their places.
        if (face != nullptr)
            QVGContextFillGlyphs(context_, face, run->fontEmSize, glyphs.data(),
                                 int(glyphs.size()));
        return S_OK;
    }
    // Nothing is drawn for an underline. Success is returned so that the layout goes on to its
    // remaining runs.
    HRESULT STDMETHODCALLTYPE DrawUnderline(void*, FLOAT, FLOAT, const DWRITE_UNDERLINE*,
                                            IUnknown*) override {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DrawStrikethrough(void*, FLOAT, FLOAT, const DWRITE_STRIKETHROUGH*,
                                                IUnknown*) override {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DrawInlineObject(void*, FLOAT, FLOAT, IDWriteInlineObject*, BOOL,
                                               BOOL, IUnknown*) override {
        return S_OK;
    }

private:
    QVGContextRef context_;
    QVGAffineTransform device_;
    float factor_;
    bool right_to_left_;
    QVGPoint origin_;
    float* pen_;
};

// Appends the family names of a collection: the "en-us" name, else the first.
bool AppendFamilies(IDWriteFontCollection* collection, QVProperListRef list) {
    UINT32 count = collection->GetFontFamilyCount();
    for (UINT32 i = 0; i < count; ++i) {
        IDWriteFontFamily* family = nullptr;
        IDWriteLocalizedStrings* names = nullptr;
        bool made = SUCCEEDED(collection->GetFontFamily(i, &family)) &&
                    SUCCEEDED(family->GetFamilyNames(&names));
        UINT32 index = 0, length = 0;
        BOOL exists = FALSE;
        // A failed lookup leaves index unusable, so both that and a missing name fall back to
        // entry 0.
        if (made && (FAILED(names->FindLocaleName(L"en-us", &index, &exists)) || !exists))
            index = 0;
        made = made && SUCCEEDED(names->GetStringLength(index, &length));
        std::wstring name;
        if (made) {
            try {
                // GetStringLength leaves out the NUL that GetString writes, so the buffer is one
                // unit longer than the name.
                name.resize(length + 1);
            } catch (const std::bad_alloc&) {
                made = false;
            }
        }
        made = made && SUCCEEDED(names->GetString(index, name.data(), length + 1));
        QVStringRef string = nullptr;
        // Only length units are taken, so the NUL does not become part of the family name.
        made = made &&
               QVStringCreateWithChars(reinterpret_cast<const char16_t*>(name.data()), length,
                                       string) &&
               QVProperListPushElementOntoBack(list, string);
        if (string != nullptr) QVValueRelease(string);
        ReleaseCom(names);
        ReleaseCom(family);
        // Cleanup has already run, so stopping here leaks nothing. Names added earlier remain in
        // the list, and QVGFontListFamilies discards it whole.
        if (!made) return false;
    }
    return true;
}

}  // namespace

extern "C" {

// Does nothing while a factory exists. A failure after the factory is made leaves it in place, so
// system fonts can still be measured; QVGFontRebuildCollection checks for the loader separately.
void QVGPlatformTextInitialize(void) {
    if (sFactory != nullptr) return;
    if (FAILED(DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory),
                                   reinterpret_cast<IUnknown**>(&sFactory)))) {
        sFactory = nullptr;
        return;
    }
    if (FAILED(sFactory->GetGdiInterop(&sInterop))) {
        sInterop = nullptr;
        return;
    }
    if (FAILED(sFactory->CreateTextAnalyzer(&sAnalyzer))) {
        sAnalyzer = nullptr;
        return;
    }
    auto loader = new (std::nothrow) CollectionLoader;
    if (loader == nullptr) return;
    // The factory refuses to build a collection with a loader it has not registered, so this comes
    // before any rebuild.
    if (FAILED(sFactory->RegisterFontCollectionLoader(loader))) {
        loader->Release();
        return;
    }
    // The creator's reference moves to sLoader; QVGPlatformTextFinalize releases it.
    sLoader = loader;
    sRasterFaces = new (std::nothrow) std::vector<RasterFace>;
}

// Takes things down from users to owners: raster faces and the collection first, the factory last.
// sLastKey is deliberately not part of the reset, so a later start continues with unused keys.
void QVGPlatformTextFinalize(void) {
    QVGFontForgetFontFiles();
    ForgetRasterFaces();
    ReleaseCom(sCollection);
    if (sCurrentFiles != nullptr) QVValueRelease(sCurrentFiles);
    sCurrentFiles = nullptr;
    sCurrentKey = 0;
    // Unregistering goes through the factory, so it must come before the factory is released.
    if (sLoader != nullptr && sFactory != nullptr)
        sFactory->UnregisterFontCollectionLoader(sLoader);
    ReleaseCom(sLoader);
    ReleaseCom(sAnalyzer);
    ReleaseCom(sInterop);
    ReleaseCom(sFactory);
}

// Builds a new private collection and swaps it in only on success; after a failure the previous
// collection, key and list are untouched.
bool QVGFontRebuildCollection(QVProperListRef files) {
    if (sFactory == nullptr || sLoader == nullptr || files == nullptr) return false;
    // Incremented first, so the first key is 1 and 0 stays free to mean none. A failed build uses
    // up its number too.
    uint64_t key = ++sLastKey;
    sPendingKey = key;
    sPendingFiles = files;
    IDWriteFontCollection* collection = nullptr;
    // DirectWrite may call CreateEnumeratorFromKey during this call, which is why the pending pair
    // is set before it and cleared right after.
    HRESULT result = sFactory->CreateCustomFontCollection(sLoader, &key, sizeof key, &collection);
    sPendingKey = 0;
    sPendingFiles = nullptr;
    if (FAILED(result)) return false;
    // Retained before the old list is released: when the same list is passed again, the other
    // order could free it in between.
    QVValueRetain(files);
    if (sCurrentFiles != nullptr) QVValueRelease(sCurrentFiles);
    sCurrentFiles = files;
    sCurrentKey = key;
    ReleaseCom(sCollection);
    sCollection = collection;
    return true;
}

// Lists system families first, then the private ones if there are any. r_families is written only
// on success, and the caller then owns the list.
bool QVGFontListFamilies(QVProperListRef& r_families) {
    if (sFactory == nullptr) return false;
    IDWriteFontCollection* system = nullptr;
    // FALSE skips the check for newly installed fonts and takes the collection as DirectWrite has
    // it.
    if (FAILED(sFactory->GetSystemFontCollection(&system, FALSE))) return false;
    QVProperListRef list = nullptr;
    bool made = QVProperListCreateMutable(list) && AppendFamilies(system, list) &&
                (sCollection == nullptr || AppendFamilies(sCollection, list));
    system->Release();
    if (!made) {
        if (list != nullptr) QVValueRelease(list);
        return false;
    }
    r_families = list;
    return true;
}

// Answers 0 for empty text and for a failure alike. Trailing spaces count, so "a " measures wider
// than "a".
float QVGMeasureTextUncached(const char16_t* text, uint32_t length, const QVGFont& font) {
    IDWriteTextLayout* layout = CreateLayout(text, length, font);
    if (layout == nullptr) return 0;
    DWRITE_TEXT_METRICS metrics = {};
    float width =
        SUCCEEDED(layout->GetMetrics(&metrics)) ? metrics.widthIncludingTrailingWhitespace : 0;
    layout->Release();
    return width;
}

bool QVGMeasureTextBounds(const char16_t* text, uint32_t length, const QVGFont& font,
                          QVGRectangle& r_bounds) {
    IDWriteTextLayout* layout = CreateLayout(text, length, font);
    if (layout == nullptr) return false;
    DWRITE_TEXT_METRICS metrics = {};
    DWRITE_LINE_METRICS line = {};
    UINT32 lines = 0;
    bool made = SUCCEEDED(layout->GetMetrics(&metrics)) &&
                SUCCEEDED(layout->GetLineMetrics(&line, 1, &lines)) && lines >= 1;
    layout->Release();
    if (!made) return false;
    // The rectangle is relative to a baseline at y = 0, so its top is negative: baseline 12 and
    // height 15 span from -12 to 3. This width, unlike QVGMeasureTextUncached's, leaves out
    // trailing spaces.
    r_bounds = QVGRectangle{metrics.left, -line.baseline, metrics.width, metrics.height};
    return true;
}

void QVGContextDrawPlatformText(QVGContextRef context, const char16_t* text, uint32_t length,
                                QVGPoint point, const QVGFont& font, bool right_to_left) {
    if (!QVGContextIsValid(context)) return;
    QVGAffineTransform device = QVGContextGetDeviceTransform(context);
    IDWriteTextLayout* layout = CreateLayout(text, length, font);
    if (layout == nullptr) return;
    float pen = 0;
    DWRITE_TEXT_METRICS metrics = {};
    // Right-to-left text starts with the pen at the right edge of its width and walks back towards
    // the point. If the width cannot be had, the pen stays at 0.
    if (right_to_left && SUCCEEDED(layout->GetMetrics(&metrics))) pen = metrics.width;
    auto renderer = new (std::nothrow) TextRenderer(context, device, right_to_left, point, &pen);
    if (renderer != nullptr) {
        // Draw calls the renderer back before it returns, so the pen and the renderer need to live
        // only this long.
        layout->Draw(context, renderer, 0, 0);
        renderer->Release();
    }
    layout->Release();
}

}  // extern "C"
