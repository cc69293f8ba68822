// The PDF printer library: the engine's custom printer back end over cairo's PDF surface. It
// knows the engine only through the shared back-end header.
#ifdef _WIN32
#include <windows.h>
// After windows.h, which it needs.
#include <cairo-win32.h>
#else
#include <cairo-ft.h>
#endif
#include <cairo-pdf.h>
#include <cairo.h>
#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "engine/media/printing/custom_printer_backend.h"

namespace {

// Cairo refuses a document whose texts are not UTF-8; they are checked before they reach it.
bool IsUtf8(const char* text, size_t length) {
    // Read as unsigned, so that bytes from 80 up compare as 128 to 255 and not as negative
    // numbers.
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    for (size_t i = 0; i < length;) {
        unsigned lead = bytes[i];
        size_t extra = 0;
        unsigned low = 0x80, high = 0xBF;  // the second byte's range
        // The lead byte tells how many bytes follow. C0 and C1 could only start overlong forms and
        // F5 upwards would pass U+10FFFF, so they fall through to the refusal, as do stray
        // continuation bytes.
        if (lead < 0x80) {
            extra = 0;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            extra = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            extra = 2;
            // Below A0, the second byte would make an overlong form: E0 9F BF would spell U+07FF,
            // which fits in two bytes. After ED, a second byte above 9F would give a surrogate, as
            // ED A0 80 would give U+D800.
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            extra = 3;
            // F0 90 80 80 is U+10000, the first character that needs four bytes, and F4 8F BF BF
            // is U+10FFFF, the last one there is.
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        // A sequence cut off by the end is refused before its missing bytes are read: with E2 82
        // as the last two bytes, 2 bytes remain and 2 more than the lead are needed.
        if (length - i <= extra) return false;
        for (size_t k = 1; k <= extra; ++k) {
            unsigned byte = bytes[i + k];
            if (k == 1 ? byte < low || byte > high : (byte & 0xC0) != 0x80) return false;
        }
        i += extra + 1;
    }
    return true;
}

// Null is refused but an empty text passes, so callers that need a name or a target test the first
// character as well, after this call.
bool IsText(const char* text) {
    return text != nullptr && IsUtf8(text, std::strlen(text));
}

// A text inside single quotes as cairo's tag attributes read it.
std::string Quoted(const char* text) {
    // A quote or backslash inside the text gets a backslash before it, or it would end the
    // attribute early: it's becomes 'it\'s'.
    std::string quoted = "'";
    for (const char* c = text; *c != 0; ++c) {
        if (*c == '\'' || *c == '\\') quoted += '\\';
        quoted += *c;
    }
    return quoted + "'";
}

// Gives six significant digits without trailing zeros: 612.0 becomes 612 and 1234.5678 becomes
// 1234.57.
std::string Number(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

// Cairo takes the two x-axis factors first, then the two y-axis factors, then the offset. A point
// maps to (xx * x + xy * y + tx, yx * x + yy * y + ty).
cairo_matrix_t Matrix(const QVCustomPrinterTransform& t) {
    cairo_matrix_t matrix;
    cairo_matrix_init(&matrix, t.xx, t.yx, t.xy, t.yy, t.tx, t.ty);
    return matrix;
}

// A matrix that cannot be inverted would put the cairo context into an error state that lasts, so
// callers ask here before using a transform. The offset plays no part in the determinant and is
// tested on its own. The inversion works on a local copy.
bool Invertible(const QVCustomPrinterTransform& t) {
    cairo_matrix_t matrix = Matrix(t);
    return std::isfinite(t.tx) && std::isfinite(t.ty) &&
           cairo_matrix_invert(&matrix) == CAIRO_STATUS_SUCCESS;
}

// The cairo operator of each blend mode, in the blend modes' order.
constexpr cairo_operator_t kOperators[] = {
    CAIRO_OPERATOR_SOURCE,     CAIRO_OPERATOR_DEST,       CAIRO_OPERATOR_OVER,
    CAIRO_OPERATOR_DEST_OVER,  CAIRO_OPERATOR_IN,         CAIRO_OPERATOR_DEST_IN,
    CAIRO_OPERATOR_OUT,        CAIRO_OPERATOR_DEST_OUT,   CAIRO_OPERATOR_ATOP,
    CAIRO_OPERATOR_DEST_ATOP,  CAIRO_OPERATOR_XOR,        CAIRO_OPERATOR_ADD,
    CAIRO_OPERATOR_MULTIPLY,   CAIRO_OPERATOR_SCREEN,     CAIRO_OPERATOR_OVERLAY,
    CAIRO_OPERATOR_DARKEN,     CAIRO_OPERATOR_LIGHTEN,    CAIRO_OPERATOR_COLOR_DODGE,
    CAIRO_OPERATOR_COLOR_BURN, CAIRO_OPERATOR_HARD_LIGHT, CAIRO_OPERATOR_SOFT_LIGHT,
    CAIRO_OPERATOR_DIFFERENCE, CAIRO_OPERATOR_EXCLUSION,
};
// Blend modes index kOperators directly. CanGroup compares with this count, and BeginGroup asks it
// before storing a group, so EndGroup can look up the operator without another test.
constexpr uint32_t kBlendModeCount = sizeof kOperators / sizeof kOperators[0];

// The place reached in PNG bytes that belong to the caller. at never passes size.
struct PngReader {
    const unsigned char* bytes;
    size_t size, at;
};

cairo_status_t ReadPng(void* closure, unsigned char* data, unsigned int length) {
    auto& reader = *static_cast<PngReader*>(closure);
    // As at stays within size, the subtraction cannot wrap. Cairo wants exactly the length it asks
    // for, so a short rest is an error and nothing is copied.
    if (reader.size - reader.at < length) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(data, reader.bytes + reader.at, length);
    reader.at += length;
    return CAIRO_STATUS_SUCCESS;
}

#ifndef _WIN32
// Cairo calls this when it drops its last use of the font face; it gives back the reference taken
// in DrawGlyphs.
void DoneFace(void* face) {
    FT_Done_Face(static_cast<FT_Face>(face));
}
#endif

// Cairo calls this when it is done with the bytes that Attach allocated with new[], so the array
// form of delete is required.
void FreeBytes(void* bytes) {
    delete[] static_cast<unsigned char*>(bytes);
}

// Writes one document at a time: BeginDocument opens the surface and context, the page and drawing
// calls use them, and EndDocument or AbandonDocument lets them go. The first failure is kept in
// error_ and is never cleared, so from then on the calls that need a document, and BeginDocument
// too, return false until the object is destroyed.
class PdfPrinter final : public QVCustomPrinterBackend {
public:
    // The class has no destructor that frees cairo's objects, so Close has to run before the
    // delete. The object must come from new, as QVCustomPrinterCreate makes it.
    void Destroy() override {
        Close();
        delete this;
    }
    // The answer has to match what SetPaint can build: of the gradients, the linear and the radial
    // kinds.
    bool CanPaint(const QVCustomPrinterPaint& paint) override {
        if (paint.kind == kQVCustomPrinterPaintGradient)
            return paint.gradient.kind == kQVCustomPrinterGradientLinear ||
                   paint.gradient.kind == kQVCustomPrinterGradientRadial;
        return paint.kind <= kQVCustomPrinterPaintGradient;
    }
    // GIF data arrives as pixels: PDF has no place for it.
    bool CanDrawImage(const QVCustomPrinterImage& image) override {
        return image.kind >= kQVCustomPrinterImageOpaque &&
               image.kind <= kQVCustomPrinterImagePng && image.kind != kQVCustomPrinterImageGif;
    }
    bool CanGroup(const QVCustomPrinterGroup& group) override {
        // Written as two positive comparisons, so an opacity that is not a number is refused too.
        return group.blend_mode < kBlendModeCount && group.opacity >= 0.0 && group.opacity <= 1.0;
    }
    // The text is set once and kept, so the pointer stays good until the object is destroyed.
    const char* GetError() override { return error_.empty() ? nullptr : error_.c_str(); }

    bool BeginDocument(const QVCustomPrinterDocument& document) override {
        if (!error_.empty()) return false;
        if (surface_ != nullptr) return Fail("a document is already open");
        // All texts are checked before the surface is made, because creating it opens the output
        // file. A refused option or title therefore leaves an existing file untouched.
        for (uint32_t i = 0; i < document.option_count; ++i)
            if (!IsText(document.option_keys[i]) || !IsText(document.option_values[i]))
                return Fail("an option is not text");
        if (document.title != nullptr && !IsText(document.title))
            return Fail("the title is not text");
        // Letter until the first page gives its size.
        surface_ = cairo_pdf_surface_create(document.output_file, 612, 792);
        // Cairo returns an error surface rather than null, so the status is what tells of a
        // failure, such as a path that cannot be written.
        if (!Check(cairo_surface_status(surface_))) return false;
        if (document.title != nullptr && document.title[0] != 0)
            cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_TITLE, document.title);
        // Option keys match these without regard to case, so "Author" works as "author" does.
        // Options with other keys are passed over without an error.
        static const struct {
            const char* key;
            cairo_pdf_metadata_t metadata;
        } kKeys[] = {{"author", CAIRO_PDF_METADATA_AUTHOR},
                     {"subject", CAIRO_PDF_METADATA_SUBJECT},
                     {"keywords", CAIRO_PDF_METADATA_KEYWORDS},
                     {"creator", CAIRO_PDF_METADATA_CREATOR}};
        for (uint32_t i = 0; i < document.option_count; ++i)
            for (const auto& key : kKeys)
                if (strcasecmp(document.option_keys[i], key.key) == 0)
                    cairo_pdf_surface_set_metadata(surface_, key.metadata,
                                                   document.option_values[i]);
        cr_ = cairo_create(surface_);
        return CheckContext();
    }
    void AbandonDocument() override { Close(); }
    bool EndDocument() override {
        if (!Ready()) return false;
        // The context goes before the surface is finished, since nothing may be drawn after that.
        cairo_destroy(cr_);
        cr_ = nullptr;
        // The outline and the links to anchors are written here.
        cairo_surface_finish(surface_);
        // The status is read between finishing and Close: earlier it would miss errors from the
        // final writing, and later the surface is gone.
        bool written = Check(cairo_surface_status(surface_));
        Close();
        return written;
    }
    bool BeginPage(const QVCustomPrinterPage& page) override {
        if (!Ready()) return false;
        // The negated form also refuses sizes that are not numbers.
        if (!(page.width > 0 && page.height > 0)) return Fail("the page has no size");
        // Cairo takes a new size only before anything is drawn on the page, so this comes first.
        // The page count starts at 1 with the first page, and MakeBookmark uses it for its links.
        cairo_pdf_surface_set_size(surface_, page.width, page.height);
        ++page_number_;
        return Check(cairo_surface_status(surface_));
    }
    bool EndPage() override {
        if (!Ready()) return false;
        // Writes the page out and leaves an empty one for the next BeginPage.
        cairo_show_page(cr_);
        return CheckContext();
    }
    bool BeginGroup(const QVCustomPrinterGroup& group) override {
        if (!Ready()) return false;
        if (!CanGroup(group)) return Fail("the group's blend mode has no operator");
        // This save is undone by the restore in EndGroup. The clip is set before the group is
        // pushed, so it bounds both the group's own surface and the later painting of the result.
        // The description is stored because the blend mode and opacity are needed at the end.
        cairo_save(cr_);
        Clip(group.region);
        cairo_push_group(cr_);
        groups_.push_back(group);
        return CheckContext();
    }
    bool EndGroup() override {
        if (!Ready()) return false;
        // Popping without a matching push would put the context into a lasting error, so an
        // unmatched call is caught here.
        if (groups_.empty()) return Fail("no group is open");
        QVCustomPrinterGroup group = groups_.back();
        groups_.pop_back();
        // Popping brings back the state from before the push and makes the group's drawing the
        // source. The operator is set after that, or it would be lost. The restore then removes
        // the operator and the clip together.
        cairo_pop_group_to_source(cr_);
        cairo_set_operator(cr_, kOperators[group.blend_mode]);
        cairo_paint_with_alpha(cr_, group.opacity);
        cairo_restore(cr_);
        return CheckContext();
    }
    bool FillPath(const QVCustomPrinterPath& path, bool even_odd, const QVCustomPrinterPaint& paint,
                  const QVCustomPrinterTransform& transform,
                  const QVCustomPrinterRectangle& clip) override {
        if (!Ready()) return false;
        // Nothing would be visible, so this counts as success and the document goes on. A
        // transform without an inverse flattens the shape to a line or a point.
        if (paint.kind == kQVCustomPrinterPaintNone || !Invertible(transform)) return true;
        // The scope must exist before the path is added, because cairo transforms points as they
        // arrive. Its destructor also cleans up on the early return below.
        Scope scope(*this, transform, clip);
        if (!AddPath(path) || !SetPaint(paint)) return false;
        cairo_set_fill_rule(cr_, even_odd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
        cairo_fill(cr_);
        return CheckContext();
    }
    bool StrokePath(const QVCustomPrinterPath& path, const QVCustomPrinterStroke& stroke,
                    const QVCustomPrinterPaint& paint, const QVCustomPrinterTransform& transform,
                    const QVCustomPrinterRectangle& clip) override {
        if (!Ready()) return false;
        if (paint.kind == kQVCustomPrinterPaintNone || !Invertible(transform)) return true;
        Scope scope(*this, transform, clip);
        if (!AddPath(path) || !SetPaint(paint)) return false;
        // The engine's cap and join numbers index these tables. Numbers above 2 are taken as 2,
        // which gives a square cap and a mitred join.
        static const cairo_line_cap_t kCaps[] = {CAIRO_LINE_CAP_BUTT, CAIRO_LINE_CAP_ROUND,
                                                 CAIRO_LINE_CAP_SQUARE};
        static const cairo_line_join_t kJoins[] = {CAIRO_LINE_JOIN_BEVEL, CAIRO_LINE_JOIN_ROUND,
                                                   CAIRO_LINE_JOIN_MITER};
        cairo_set_line_width(cr_, stroke.width);
        cairo_set_line_cap(cr_, kCaps[std::min<uint32_t>(stroke.cap, 2)]);
        cairo_set_line_join(cr_, kJoins[std::min<uint32_t>(stroke.join, 2)]);
        cairo_set_miter_limit(cr_, stroke.miter_limit);
        // Without dashes nothing needs resetting: the scope's restore has already removed the
        // dashes of an earlier stroke.
        if (stroke.dash_count > 0 && stroke.dashes != nullptr)
            cairo_set_dash(cr_, stroke.dashes, int(stroke.dash_count), stroke.dash_offset);
        cairo_stroke(cr_);
        return CheckContext();
    }
    bool DrawImage(const QVCustomPrinterImage& image, const QVCustomPrinterTransform& transform,
                   const QVCustomPrinterRectangle& clip) override {
        if (!Ready()) return false;
        if (!Invertible(transform)) return true;
        // The surface belongs to images_ and must not be destroyed here. It is fetched before the
        // scope opens, as making it does not touch the context.
        cairo_surface_t* surface = Surface(image);
        if (surface == nullptr) return false;
        Scope scope(*this, transform, clip);
        cairo_set_source_surface(cr_, surface, 0, 0);
        // One unit is one pixel, and the transform gives the image its place and size on the page.
        // The rectangle keeps the fill to the image's area.
        cairo_rectangle(cr_, 0, 0, image.width, image.height);
        cairo_fill(cr_);
        return CheckContext();
    }
    bool DrawGlyphs(const QVCustomPrinterGlyph* glyphs, uint32_t glyph_count, const char* text,
                    uint32_t text_length, const uint32_t* clusters, const QVCustomPrinterFont& font,
                    const QVCustomPrinterPaint& paint, const QVCustomPrinterTransform& transform,
                    const QVCustomPrinterRectangle& clip) override {
        if (!Ready()) return false;
        if (glyph_count == 0 || paint.kind == kQVCustomPrinterPaintNone || !Invertible(transform))
            return true;
        if (font.handle == nullptr) return Fail("the glyphs have no font");
        // A reference into the map: a new handle starts with a null entry, which the code below
        // fills. The size is set on every call, so one face serves a handle at all sizes. A face
        // that fails stays in the map, and Close destroys it.
        cairo_font_face_t*& face = faces_[font.handle];
        if (face == nullptr) {
#ifdef _WIN32
            // The engine keeps its layout fonts until the printing device ends, after the
            // document is finished.
            face = cairo_win32_font_face_create_for_hfont(static_cast<HFONT>(font.handle));
            if (!Check(cairo_font_face_status(face))) return false;
#else
            auto ft_face = static_cast<FT_Face>(font.handle);
            face = cairo_ft_font_face_create_for_ft_face(ft_face, 0);
            if (!Check(cairo_font_face_status(face))) return false;
            // Cairo's caches may keep the face after the document: it holds its own reference.
            static const cairo_user_data_key_t kFaceKey{};
            // The reference is taken before the callback is registered. If registering fails,
            // cairo will not call DoneFace, so the reference is given back by hand.
            FT_Reference_Face(ft_face);
            if (!Check(cairo_font_face_set_user_data(face, &kFaceKey, ft_face, DoneFace))) {
                FT_Done_Face(ft_face);
                return false;
            }
#endif
        }
        Scope scope(*this, transform, clip);
        if (!SetPaint(paint)) return false;
        cairo_set_font_face(cr_, face);
        cairo_set_font_size(cr_, font.size);
        std::vector<cairo_glyph_t> placed(glyph_count);
        for (uint32_t i = 0; i < glyph_count; ++i)
            placed[i] = {glyphs[i].index, glyphs[i].x, glyphs[i].y};
        // With text and clusters, cairo can record which characters the glyphs stand for, so the
        // PDF's text can be searched and copied. When the text is missing, is not UTF-8 or cannot
        // be matched, the glyphs are drawn alone and look the same.
        std::vector<cairo_text_cluster_t> runs;
        cairo_text_cluster_flags_t flags{};
        if (text != nullptr && clusters != nullptr && IsUtf8(text, text_length) &&
            Clusters(clusters, text_length, glyph_count, runs, flags))
            cairo_show_text_glyphs(cr_, text, int(text_length), placed.data(), int(glyph_count),
                                   runs.data(), int(runs.size()), flags);
        else
            cairo_show_glyphs(cr_, placed.data(), int(glyph_count));
        return CheckContext();
    }
    bool MakeAnchor(const QVCustomPrinterPoint& point, const char* name) override {
        if (!Ready()) return false;
        // IsText comes first because it refuses null, which name[0] could not take.
        if (!IsText(name) || name[0] == 0) return Fail("the anchor has no name");
        std::string attributes =
            "name=" + Quoted(name) + " x=" + Number(point.x) + " y=" + Number(point.y);
        // The tag encloses no drawing, since the attributes already give the position.
        cairo_tag_begin(cr_, CAIRO_TAG_DEST, attributes.c_str());
        cairo_tag_end(cr_, CAIRO_TAG_DEST);
        return CheckContext();
    }
    bool MakeLink(const QVCustomPrinterRectangle& area, const char* target,
                  uint32_t kind) override {
        if (!Ready()) return false;
        if (!IsText(target) || target[0] == 0) return Fail("the link has no target");
        // Without a kind, a target with a scheme is a URL and anything else an anchor.
        if (kind == 0) kind = std::strchr(target, ':') != nullptr ? 2 : 1;
        // Cairo wants a corner with a width and a height, so the far edges are turned into sizes:
        // left 10, top 20, right 110 and bottom 40 become rect=[10 20 100 20].
        std::string attributes = std::string(kind == 2 ? "uri=" : "dest=") + Quoted(target) +
                                 " rect=[" + Number(area.left) + " " + Number(area.top) + " " +
                                 Number(area.right - area.left) + " " +
                                 Number(area.bottom - area.top) + "]";
        cairo_tag_begin(cr_, CAIRO_TAG_LINK, attributes.c_str());
        cairo_tag_end(cr_, CAIRO_TAG_LINK);
        return CheckContext();
    }
    // Depths 0 and 1 are top-level entries; a deeper one goes under the last entry one level up.
    bool MakeBookmark(const QVCustomPrinterPoint& point, const char* title, uint32_t depth,
                      uint8_t closed) override {
        if (!Ready()) return false;
        if (!IsText(title)) return Fail("the bookmark's title is not text");
        // With entries open at levels 0 and 1, depth 2 gives level 1 under outline_[0]. Depth 5
        // would skip levels, so it is cut to 2 and goes under outline_[1].
        size_t level = depth <= 1 ? 0 : std::min<size_t>(depth - 1, outline_.size());
        int parent = level == 0 ? CAIRO_PDF_OUTLINE_ROOT : outline_[level - 1];
        // A bookmark made before the first page points to page 1, as cairo counts pages from
        // there.
        std::string link = "page=" + std::to_string(std::max(page_number_, 1)) + " pos=[" +
                           Number(point.x) + " " + Number(point.y) + "]";
        int id = cairo_pdf_surface_add_outline(
            surface_, parent, title, link.c_str(),
            closed ? cairo_pdf_outline_flags_t(0) : CAIRO_PDF_OUTLINE_FLAG_OPEN);
        // Drops the last entry of this level and those below it, so a later, deeper bookmark goes
        // under the new entry. level is at most the present size, so this never grows the list.
        outline_.resize(level);
        outline_.push_back(id);
        return Check(cairo_surface_status(surface_));
    }

private:
    // The transform and clip of one drawing call, undone when it ends.
    class Scope {
    public:
        // The clip is set before the transform, so its rectangle is in the coordinates of the page
        // or group and not in those of the shape being drawn.
        Scope(PdfPrinter& printer, const QVCustomPrinterTransform& transform,
              const QVCustomPrinterRectangle& clip)
            : cr_(printer.cr_) {
            cairo_save(cr_);
            printer.Clip(clip);
            cairo_matrix_t matrix = Matrix(transform);
            cairo_transform(cr_, &matrix);
        }
        ~Scope() {
            // Cairo's save and restore do not cover the current path, so a path left by an early
            // return would run into the next call.
            cairo_new_path(cr_);
            cairo_restore(cr_);
        }
        // A copy would restore the context twice for one save.
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        cairo_t* cr_;
    };

    bool Ready() {
        // After a failure this returns false with the first error still in place, because Fail
        // does not overwrite it.
        return error_.empty() && cr_ != nullptr ? true : Fail("no document is open");
    }
    bool Fail(const char* text) {
        // Later failures are often results of the first one, so the first text is kept. Returning
        // false lets callers fail and report in one statement.
        if (error_.empty()) error_ = text;
        return false;
    }
    bool Check(cairo_status_t status) {
        return status == CAIRO_STATUS_SUCCESS || Fail(cairo_status_to_string(status));
    }
    bool CheckContext() {
        // A cairo context holds on to its first error and ignores the calls after it, so one test
        // at the end covers a whole run of drawing calls.
        return Check(cairo_status(cr_));
    }

    // Narrows the clip already in force rather than replacing it. A rectangle with its edges
    // swapped gets zero size and so hides everything. cairo_clip also clears the path it used.
    void Clip(const QVCustomPrinterRectangle& clip) {
        cairo_rectangle(cr_, clip.left, clip.top, std::max(0.0, clip.right - clip.left),
                        std::max(0.0, clip.bottom - clip.top));
        cairo_clip(cr_);
    }

    bool AddPath(const QVCustomPrinterPath& path) {
        cairo_new_path(cr_);
        if (path.commands == nullptr) return true;
        // p moves through the points in step with the commands: a move or line takes one, a
        // quadratic curve two, a cubic three, and a close none. The list of commands must end with
        // the end mark.
        const QVCustomPrinterPoint* p = path.points;
        for (const int32_t* command = path.commands; *command != kQVCustomPrinterPathEnd;
             ++command) {
            switch (*command) {
                case kQVCustomPrinterPathClose:
                    cairo_close_path(cr_);
                    break;
                case kQVCustomPrinterPathMoveTo:
                    cairo_move_to(cr_, p[0].x, p[0].y);
                    p += 1;
                    break;
                case kQVCustomPrinterPathLineTo:
                    cairo_line_to(cr_, p[0].x, p[0].y);
                    p += 1;
                    break;
                case kQVCustomPrinterPathCubicTo:
                    cairo_curve_to(cr_, p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y);
                    p += 3;
                    break;
                case kQVCustomPrinterPathQuadraticTo: {
                    // The start is the current point, or the control point when there is none yet.
                    // From (0,0) with control (3,3) and end (6,0), the cubic's controls become
                    // (2,2) and (4,2).
                    double x = p[0].x, y = p[0].y;
                    if (cairo_has_current_point(cr_)) cairo_get_current_point(cr_, &x, &y);
                    // The cubic through the same control point.
                    cairo_curve_to(cr_, x + 2.0 / 3.0 * (p[0].x - x), y + 2.0 / 3.0 * (p[0].y - y),
                                   p[1].x + 2.0 / 3.0 * (p[0].x - p[1].x),
                                   p[1].y + 2.0 / 3.0 * (p[0].y - p[1].y), p[1].x, p[1].y);
                    p += 2;
                    break;
                }
                default:
                    return Fail("the path has an unknown command");
            }
        }
        return CheckContext();
    }

    // Solid colours are set at once and return. Patterns and gradients build a cairo pattern and
    // its matrix, which the shared end of the method places and sets. It must run inside the
    // caller's scope, whose transform then applies to the paint as well.
    bool SetPaint(const QVCustomPrinterPaint& paint) {
        cairo_pattern_t* pattern = nullptr;
        cairo_matrix_t matrix;
        switch (paint.kind) {
            case kQVCustomPrinterPaintSolid:
                cairo_set_source_rgb(cr_, paint.solid.red, paint.solid.green, paint.solid.blue);
                return CheckContext();
            case kQVCustomPrinterPaintPattern: {
                if (!Invertible(paint.pattern.transform))
                    return Fail("the pattern cannot be placed");
                cairo_surface_t* surface = Surface(paint.pattern.image);
                if (surface == nullptr) return false;
                // The pattern takes its own reference to the surface, and images_ keeps the other
                // for later use.
                pattern = cairo_pattern_create_for_surface(surface);
                cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
                // Patterns are small tiles drawn crisp, as the engine draws them on screen.
                cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
                matrix = Matrix(paint.pattern.transform);
                break;
            }
            case kQVCustomPrinterPaintGradient: {
                const auto& gradient = paint.gradient;
                if (!CanPaint(paint)) return Fail("the gradient's kind is not drawn");
                if (!Invertible(gradient.transform)) return Fail("the gradient cannot be placed");
                // The ramp is built at unit size, from (0,0) to (1,0) or from the centre out to
                // radius 1. The gradient's transform stretches it into place.
                pattern = gradient.kind == kQVCustomPrinterGradientLinear
                              ? cairo_pattern_create_linear(0, 0, 1, 0)
                              : cairo_pattern_create_radial(0, 0, 0, 0, 0, 1);
                // The ramp repeats within the span, every other time reversed when mirrored.
                uint32_t repeat = std::clamp<uint32_t>(gradient.repeat, 1, 256);
                for (uint32_t r = 0; r < repeat; ++r)
                    for (uint32_t i = 0; i < gradient.stop_count; ++i) {
                        // With two mirrored passes over red at 0 and blue at 1, the first gives
                        // red at 0 and blue at 0.5, and the second gives blue at 0.5 and red at 1.
                        // Odd passes read the stops from the last to the first, so the offsets
                        // still rise.
                        bool back = gradient.mirror && r % 2 == 1;
                        const auto& stop = gradient.stops[back ? gradient.stop_count - 1 - i : i];
                        double offset = back ? 1.0 - stop.offset : stop.offset;
                        cairo_pattern_add_color_stop_rgba(pattern, (r + offset) / repeat, stop.red,
                                                          stop.green, stop.blue, stop.alpha);
                    }
                // Decides what lies beyond the ramp's ends. wrap takes precedence over mirror, and
                // without either the end colours continue.
                cairo_pattern_set_extend(pattern, gradient.wrap     ? CAIRO_EXTEND_REPEAT
                                                  : gradient.mirror ? CAIRO_EXTEND_REFLECT
                                                                    : CAIRO_EXTEND_PAD);
                matrix = Matrix(gradient.transform);
                break;
            }
            default:
                return Fail("the paint has an unknown kind");
        }
        // A pattern's matrix goes from user space to pattern space.
        cairo_matrix_invert(&matrix);
        cairo_pattern_set_matrix(pattern, &matrix);
        cairo_set_source(cr_, pattern);
        // The context holds its own reference to the pattern, so the one from creating it is given
        // up here.
        cairo_pattern_destroy(pattern);
        return CheckContext();
    }

    // The image as a surface, made once per identity and document so the file holds it once.
    cairo_surface_t* Surface(const QVCustomPrinterImage& image) {
        // A match on kind and identity is enough: the data is not compared, so different pictures
        // of one kind need different identities.
        auto found = images_.find({image.kind, image.identity});
        if (found != images_.end()) return found->second;
        cairo_surface_t* surface = MakeSurface(image);
        if (surface == nullptr) return nullptr;
        // A failed surface is destroyed and kept out of the map. The surfaces that are returned
        // stay owned by images_ until Close.
        if (!Check(cairo_surface_status(surface))) {
            cairo_surface_destroy(surface);
            return nullptr;
        }
        images_[{image.kind, image.identity}] = surface;
        return surface;
    }
    cairo_surface_t* MakeSurface(const QVCustomPrinterImage& image) {
        // 32767 is the largest side of a cairo image surface. The limit also keeps the row size of
        // width times 4 within 32 bits.
        if (image.data == nullptr || image.width == 0 || image.height == 0 || image.width > 32767 ||
            image.height > 32767) {
            Fail("the image has no pixels");
            return nullptr;
        }
        const auto* bytes = static_cast<const unsigned char*>(image.data);
        switch (image.kind) {
            case kQVCustomPrinterImageOpaque:
            case kQVCustomPrinterImageMasked:
            case kQVCustomPrinterImageAlpha: {
                // The row length comes from the data's size, so padded rows work: 4160 bytes in 10
                // rows give 416 bytes a row, enough for 100 pixels of 4 bytes.
                uint32_t stride = image.data_size / image.height;
                if (stride < image.width * 4) {
                    Fail("the image's rows are too short");
                    return nullptr;
                }
                // The pixels are copied unchanged, so they must already have cairo's 32-bit
                // layout, with colours premultiplied where alpha is used. The opaque format
                // ignores the fourth byte.
                cairo_surface_t* surface = cairo_image_surface_create(
                    image.kind == kQVCustomPrinterImageOpaque ? CAIRO_FORMAT_RGB24
                                                              : CAIRO_FORMAT_ARGB32,
                    int(image.width), int(image.height));
                // The failed surface is returned as it is, and Surface reports its status and
                // destroys it.
                if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) return surface;
                // Cairo asks for a flush before its pixels are written directly and for the dirty
                // mark afterwards, or it may go on using older contents.
                cairo_surface_flush(surface);
                unsigned char* to = cairo_image_surface_get_data(surface);
                // Cairo chooses its own row length, which may differ from the image's, so the rows
                // are copied one by one.
                int to_stride = cairo_image_surface_get_stride(surface);
                for (uint32_t y = 0; y < image.height; ++y)
                    std::memcpy(to + size_t(y) * to_stride, bytes + size_t(y) * stride,
                                size_t(image.width) * 4);
                cairo_surface_mark_dirty(surface);
                return surface;
            }
            case kQVCustomPrinterImagePng: {
                // The reader can live on the stack because cairo reads the whole stream before the
                // call returns.
                PngReader reader{bytes, image.data_size, 0};
                cairo_surface_t* surface =
                    cairo_image_surface_create_from_png_stream(ReadPng, &reader);
                if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS)
                    Attach(surface, CAIRO_MIME_TYPE_PNG, image);
                return surface;
            }
            case kQVCustomPrinterImageJpeg: {
                // The file embeds the JPEG bytes themselves; the surface only gives the size.
                cairo_surface_t* surface = cairo_image_surface_create(
                    CAIRO_FORMAT_RGB24, int(image.width), int(image.height));
                if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS)
                    Attach(surface, CAIRO_MIME_TYPE_JPEG, image);
                return surface;
            }
            default:
                Fail("the image's kind is not drawn");
                return nullptr;
        }
    }
    static void Attach(cairo_surface_t* surface, const char* type,
                       const QVCustomPrinterImage& image) {
        // Cairo may need the bytes until the document is written, while the image's data belongs
        // to the caller, so a copy is handed over. FreeBytes releases it later; if cairo refuses
        // it, the callback does not run and the copy is deleted here.
        auto* copy = new unsigned char[image.data_size];
        std::memcpy(copy, image.data, image.data_size);
        if (cairo_surface_set_mime_data(surface, type, copy, image.data_size, FreeBytes, copy) !=
            CAIRO_STATUS_SUCCESS)
            delete[] copy;
    }

    // Cairo's clusters from one entry per byte: bytes of one value form a cluster, whose glyphs
    // run up to the next larger value. False when the values run neither forwards nor backwards.
    static bool Clusters(const uint32_t* values, uint32_t length, uint32_t glyph_count,
                         std::vector<cairo_text_cluster_t>& r_runs,
                         cairo_text_cluster_flags_t& r_flags) {
        if (length == 0) return false;
        bool forwards = true, backwards = true;
        for (uint32_t i = 0; i < length; ++i) {
            // The values are glyph indices, so one at or beyond the glyph count fits no glyph, and
            // the caller draws without text.
            if (values[i] >= glyph_count) return false;
            if (i > 0 && values[i] < values[i - 1]) forwards = false;
            if (i > 0 && values[i] > values[i - 1]) backwards = false;
        }
        // In a mixed order, one value could occur in two separate runs and its glyphs would be
        // counted twice.
        if (!forwards && !backwards) return false;
        std::vector<uint32_t> starts(values, values + length);
        std::sort(starts.begin(), starts.end());
        starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
        // Glyphs before the first value belong to its cluster.
        auto glyphs_of = [&](uint32_t value) {
            // The value is one of starts, so the search finds it exactly and at + 1 is at most the
            // end.
            auto at = std::lower_bound(starts.begin(), starts.end(), value);
            uint32_t first = at == starts.begin() ? 0 : value;
            uint32_t end = at + 1 == starts.end() ? glyph_count : *(at + 1);
            return int(end - first);
        };
        r_runs.clear();
        // Values 0 0 2 3 with 5 glyphs give clusters of 2 bytes and 2 glyphs, 1 and 1, and 1 and
        // 2. The bytes add up to length and the glyphs to glyph_count, as cairo requires.
        for (uint32_t i = 0; i < length;) {
            uint32_t j = i;
            while (j < length && values[j] == values[i])
                ++j;
            r_runs.push_back({int(j - i), glyphs_of(values[i])});
            i = j;
        }
        // When all values are equal both directions hold, and forwards is taken.
        r_flags = forwards ? cairo_text_cluster_flags_t(0) : CAIRO_TEXT_CLUSTER_FLAG_BACKWARD;
        return true;
    }

    // Returns to the state without a document, and may be called again or with nothing open.
    // error_ is left alone, so GetError still answers after the document is closed.
    void Close() {
        for (auto& [key, surface] : images_)
            cairo_surface_destroy(surface);
        images_.clear();
        for (auto& [handle, face] : faces_)
            cairo_font_face_destroy(face);
        faces_.clear();
        if (cr_ != nullptr) cairo_destroy(cr_);
        cr_ = nullptr;
        if (surface_ != nullptr) cairo_surface_destroy(surface_);
        surface_ = nullptr;
        groups_.clear();
        outline_.clear();
        page_number_ = 0;
    }

    cairo_surface_t* surface_ = nullptr;
    cairo_t* cr_ = nullptr;
    std::string error_;  // the first failure's text
    int page_number_ = 0;
    // The open groups, the innermost last.
    std::vector<QVCustomPrinterGroup> groups_;
    std::vector<int> outline_;  // the last entry's id at each level
    // Owned surfaces by image kind and identity, kept for the length of a document.
    std::map<std::pair<uint32_t, uint32_t>, cairo_surface_t*> images_;
    // Owned cairo faces by the engine's font handle, a FreeType face or a Windows font.
    std::map<void*, cairo_font_face_t*> faces_;
};

}  // namespace

#ifdef _WIN32
#define ZQ_PDF_EXPORT __declspec(dllexport)
#else
#define ZQ_PDF_EXPORT __attribute__((visibility("default")))
#endif

// C linkage keeps the name unmangled, so it can be looked up in the loaded library. Without memory
// the result is null. The caller ends the object through Destroy.
extern "C" ZQ_PDF_EXPORT QVCustomPrinterBackend* QVCustomPrinterCreate() {
    return new (std::nothrow) PdfPrinter;
}
