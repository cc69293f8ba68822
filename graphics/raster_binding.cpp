// cairo's entry points where the programs do not link it (every system but Windows, which links
// cairo statically and calls it directly). The first call binds every entry from the shared
// library, so that a run that never draws never maps cairo and the two dozen libraries it needs;
// the loader's work for them was most of a short run's start-up.
//
// The definitions are hidden: programs export their symbols, and a module they load that links
// cairo itself must find cairo's own entries, not these.
// FreeType's and fontconfig's own declarations keep their visibility (and the C library's, which
// they include): only cairo's entries are ours.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#pragma GCC visibility push(hidden)
#include <cairo-ft.h>
#include <cairo.h>
#pragma GCC visibility pop

#include <atomic>
#include <cstdio>
#include <type_traits>

#include "foundation/system/system.h"
#include "graphics/library.h"

namespace {

// Defines cairo's entry points as thin forwarders over one table of function pointers. A call
// enters a forwarder, which asks Bound() for the table and calls the slot of the same name. Bind()
// fills the table once, either with addresses from the shared library or with the answers of
// Unloaded, so a forwarder need not test whether cairo is there. The QVG_RASTER_ENTRIES list
// generates the slots, the lookups and the fallbacks, while the forwarders are written by hand and
// must be kept in step with it. After the first call the table is constant, so threads read it
// without a lock.
constexpr const char* kLibraryFileName = "libcairo.so.2";

// Kept apart from the table so that the question of whether cairo is loaded can be answered
// without going through Bound(), which would load it.
std::atomic<bool> s_loaded{false};

// Every entry the library and its tests call.
#define QVG_RASTER_ENTRIES(X)                \
    X(cairo_arc)                             \
    X(cairo_clip)                            \
    X(cairo_clip_extents)                    \
    X(cairo_close_path)                      \
    X(cairo_create)                          \
    X(cairo_curve_to)                        \
    X(cairo_destroy)                         \
    X(cairo_fill)                            \
    X(cairo_fill_extents)                    \
    X(cairo_font_face_destroy)               \
    X(cairo_font_face_set_user_data)         \
    X(cairo_format_stride_for_width)         \
    X(cairo_ft_font_face_create_for_ft_face) \
    X(cairo_get_current_point)               \
    X(cairo_glyph_path)                      \
    X(cairo_identity_matrix)                 \
    X(cairo_image_surface_create)            \
    X(cairo_image_surface_create_for_data)   \
    X(cairo_image_surface_get_data)          \
    X(cairo_image_surface_get_format)        \
    X(cairo_image_surface_get_height)        \
    X(cairo_image_surface_get_stride)        \
    X(cairo_image_surface_get_width)         \
    X(cairo_line_to)                         \
    X(cairo_mask)                            \
    X(cairo_mask_surface)                    \
    X(cairo_matrix_init)                     \
    X(cairo_matrix_invert)                   \
    X(cairo_move_to)                         \
    X(cairo_new_path)                        \
    X(cairo_paint)                           \
    X(cairo_paint_with_alpha)                \
    X(cairo_pattern_add_color_stop_rgb)      \
    X(cairo_pattern_add_color_stop_rgba)     \
    X(cairo_pattern_create_for_surface)      \
    X(cairo_pattern_create_linear)           \
    X(cairo_pattern_create_radial)           \
    X(cairo_pattern_create_rgb)              \
    X(cairo_pattern_create_rgba)             \
    X(cairo_pattern_destroy)                 \
    X(cairo_pattern_get_extend)              \
    X(cairo_pattern_get_rgba)                \
    X(cairo_pattern_reference)               \
    X(cairo_pattern_set_extend)              \
    X(cairo_pattern_set_filter)              \
    X(cairo_pattern_set_matrix)              \
    X(cairo_pattern_status)                  \
    X(cairo_rectangle)                       \
    X(cairo_region_copy)                     \
    X(cairo_region_create)                   \
    X(cairo_region_create_rectangle)         \
    X(cairo_region_create_rectangles)        \
    X(cairo_region_destroy)                  \
    X(cairo_region_get_extents)              \
    X(cairo_region_get_rectangle)            \
    X(cairo_region_intersect)                \
    X(cairo_region_intersect_rectangle)      \
    X(cairo_region_is_empty)                 \
    X(cairo_region_num_rectangles)           \
    X(cairo_region_status)                   \
    X(cairo_region_translate)                \
    X(cairo_region_union)                    \
    X(cairo_region_union_rectangle)          \
    X(cairo_reset_clip)                      \
    X(cairo_restore)                         \
    X(cairo_save)                            \
    X(cairo_scale)                           \
    X(cairo_set_antialias)                   \
    X(cairo_set_dash)                        \
    X(cairo_set_fill_rule)                   \
    X(cairo_set_font_face)                   \
    X(cairo_set_font_size)                   \
    X(cairo_set_line_cap)                    \
    X(cairo_set_line_join)                   \
    X(cairo_set_line_width)                  \
    X(cairo_set_matrix)                      \
    X(cairo_set_miter_limit)                 \
    X(cairo_set_operator)                    \
    X(cairo_set_source)                      \
    X(cairo_set_source_rgb)                  \
    X(cairo_set_source_rgba)                 \
    X(cairo_set_source_surface)              \
    X(cairo_status)                          \
    X(cairo_stroke)                          \
    X(cairo_stroke_extents)                  \
    X(cairo_surface_destroy)                 \
    X(cairo_surface_flush)                   \
    X(cairo_surface_get_type)                \
    X(cairo_surface_mark_dirty)              \
    X(cairo_surface_reference)               \
    X(cairo_surface_set_user_data)           \
    X(cairo_surface_status)                  \
    X(cairo_translate)                       \
    X(cairo_user_to_device)

// What an entry answers when cairo could not be loaded: what cairo's own objects in an error
// state answer (no object, nothing drawn, zero), with "no memory" for every status, so callers
// fail as they do when cairo runs out of memory.
template <typename Function>
struct Unloaded;
// Takes a slot's pointer type apart into its result and arguments, so that one template yields a
// replacement for every signature in the list. The primary template has no body, so a slot of a
// type that does not match this pattern fails to compile.
template <typename Result, typename... Arguments>
struct Unloaded<Result (*)(Arguments...)> {
    // The arguments are ignored, so nothing is written through output pointers; callers that read
    // such outputs need a starting value or must check a status first. Entries with the same
    // signature, such as cairo_clip and cairo_fill, share one Answer.
    static Result Answer(Arguments...) {
        // Status needs its own case because Result{} would be 0, which is CAIRO_STATUS_SUCCESS.
        // Other results become a null pointer, a zero or the enum value 0, and void returns
        // nothing. The choice has to be made at compile time, since a status constant cannot be
        // returned where the result is a pointer.
        if constexpr (std::is_same_v<Result, cairo_status_t>)
            return CAIRO_STATUS_NO_MEMORY;
        else if constexpr (!std::is_void_v<Result>)
            return Result{};
    }
};

// One pointer for each listed entry. The members have no initialisers, so a fresh Entries holds
// indeterminate pointers until either BindFrom succeeds or Bind stores the fallbacks.
struct Entries {
// The type comes from cairo's own header, so a slot cannot drift from the declared signature. The
// leading :: names the global function rather than the member being declared. A forwarder for a
// name that is not in the list does not compile, because its slot does not exist.
#define QVG_RASTER_SLOT(name) decltype(&::name) name;
    QVG_RASTER_ENTRIES(QVG_RASTER_SLOT)
#undef QVG_RASTER_SLOT
};

// Binds every entry or none: a library without one of them is not used.
bool BindFrom(void* library, Entries& r_entries) {
    // A library that could not be opened arrives here as null and takes the same fallback path as
    // one that lacks an entry.
    if (library == nullptr) return false;
// #name turns the entry's name into the string to look up. The return at the first missing name
// leaves earlier slots bound and later ones unset, so after a false result r_entries must not be
// used until every slot has been overwritten. The global function appears only inside decltype, so
// its address, which is that of the forwarder here, is never taken.
#define QVG_RASTER_BIND(name)                                                                     \
    r_entries.name = reinterpret_cast<decltype(&::name)>(QVSSystemLibraryLookup(library, #name)); \
    if (r_entries.name == nullptr) return false;
    QVG_RASTER_ENTRIES(QVG_RASTER_BIND)
#undef QVG_RASTER_BIND
    return true;
}

// Runs while the static in Bound() is being initialised, so it must call cairo only through its
// local table. A plain cairo_surface_destroy here would go to the forwarder, which would enter
// Bound() again before its static is ready. On success the library stays open, because the table
// points into it.
Entries Bind() {
    Entries entries;
    const char* reason = "";
    void* library = QVSSystemLibraryOpen(kLibraryFileName, reason);
    if (BindFrom(library, entries)) {
        // cairo starts its locks on the first surface made; the binding runs once, under the
        // guard of the static that holds it, so no two threads make that first surface.
        entries.cairo_surface_destroy(entries.cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1));
        // Stored only once every entry is bound and the first surface has been made. The release
        // pairs with the acquire in QVGRasterBackEndIsLoaded, so a thread that reads true also
        // sees the work done before it.
        s_loaded.store(true, std::memory_order_release);
        return entries;
    }
    // Printed at most once in a process, as Bind does not run again. The text in brackets
    // separates a library that did not open from one that opened but lacks an entry.
    std::fprintf(stderr, "graphics: cannot load %s (%s): nothing can be drawn\n", kLibraryFileName,
                 library == nullptr ? reason : "an entry point is missing");
// Overwrites every slot, including those BindFrom managed to bind, so that real and substitute
// entries are never mixed.
#define QVG_RASTER_UNLOADED(name) entries.name = &Unloaded<decltype(&::name)>::Answer;
    QVG_RASTER_ENTRIES(QVG_RASTER_UNLOADED)
#undef QVG_RASTER_UNLOADED
    // cairo's answer for a width it cannot take: a stride of 0 would size rows of no bytes.
    entries.cairo_format_stride_for_width = [](cairo_format_t, int) { return -1; };
    return entries;
}

// The language guarantees that a function's static is initialised once: threads that arrive during
// the first call wait for Bind to finish. A failed load is kept as well, so a later call gets the
// same fallbacks and does not try again.
const Entries& Bound() {
    static const Entries s_entries = Bind();
    return s_entries;
}

}  // namespace

extern "C" {

// Does not start the load. False therefore means either that no cairo entry has been called yet or
// that the load failed; only after a first cairo call does it tell which.
bool QVGRasterBackEndIsLoaded(void) {
    return s_loaded.load(std::memory_order_acquire);
}

// The pattern for all the forwarders below: the name after Bound() is the member pointer, not this
// function. Without Bound() the call would be to itself and would recurse without end.
void cairo_arc(cairo_t* cr, double xc, double yc, double radius, double angle1, double angle2) {
    Bound().cairo_arc(cr, xc, yc, radius, angle1, angle2);
}

void cairo_clip(cairo_t* cr) {
    Bound().cairo_clip(cr);
}

// Without cairo the four outputs are left as they were, so a caller that reads them needs its own
// starting values.
void cairo_clip_extents(cairo_t* cr, double* x1, double* y1, double* x2, double* y2) {
    Bound().cairo_clip_extents(cr, x1, y1, x2, y2);
}

void cairo_close_path(cairo_t* cr) {
    Bound().cairo_close_path(cr);
}

// Null without cairo. Passing that null to cairo_status then answers CAIRO_STATUS_NO_MEMORY, so
// code that creates a context and checks its status sees the failure without a separate null test.
cairo_t* cairo_create(cairo_surface_t* target) {
    return Bound().cairo_create(target);
}

void cairo_curve_to(cairo_t* cr, double x1, double y1, double x2, double y2, double x3, double y3) {
    Bound().cairo_curve_to(cr, x1, y1, x2, y2, x3, y3);
}

void cairo_destroy(cairo_t* cr) {
    Bound().cairo_destroy(cr);
}

void cairo_fill(cairo_t* cr) {
    Bound().cairo_fill(cr);
}

void cairo_fill_extents(cairo_t* cr, double* x1, double* y1, double* x2, double* y2) {
    Bound().cairo_fill_extents(cr, x1, y1, x2, y2);
}

void cairo_font_face_destroy(cairo_font_face_t* font_face) {
    Bound().cairo_font_face_destroy(font_face);
}

// Without cairo the answer is CAIRO_STATUS_NO_MEMORY and destroy is not called, so user_data still
// belongs to the caller, who must release it.
cairo_status_t cairo_font_face_set_user_data(cairo_font_face_t* font_face,
                                             const cairo_user_data_key_t* key, void* user_data,
                                             cairo_destroy_func_t destroy) {
    return Bound().cairo_font_face_set_user_data(font_face, key, user_data, destroy);
}

// Without cairo this answers -1 instead of the usual zero. QVGRasterToBitmap tests for a negative
// stride and gives up before it allocates; a stride of 0 would pass that test and lead to a block
// of no bytes.
int cairo_format_stride_for_width(cairo_format_t format, int width) {
    return Bound().cairo_format_stride_for_width(format, width);
}

// The FT_Face is FreeType's own object and is passed straight through, so the loaded cairo must
// use the same FreeType that made it.
cairo_font_face_t* cairo_ft_font_face_create_for_ft_face(FT_Face face, int load_flags) {
    return Bound().cairo_ft_font_face_create_for_ft_face(face, load_flags);
}

void cairo_get_current_point(cairo_t* cr, double* x, double* y) {
    Bound().cairo_get_current_point(cr, x, y);
}

void cairo_glyph_path(cairo_t* cr, const cairo_glyph_t* glyphs, int num_glyphs) {
    Bound().cairo_glyph_path(cr, glyphs, num_glyphs);
}

void cairo_identity_matrix(cairo_t* cr) {
    Bound().cairo_identity_matrix(cr);
}

cairo_surface_t* cairo_image_surface_create(cairo_format_t format, int width, int height) {
    return Bound().cairo_image_surface_create(format, width, height);
}

// MakeSurface gets null from here when cairo is missing; the status of that null is
// CAIRO_STATUS_NO_MEMORY, which sends it to the branch that frees owned pixels.
cairo_surface_t* cairo_image_surface_create_for_data(unsigned char* data, cairo_format_t format,
                                                     int width, int height, int stride) {
    return Bound().cairo_image_surface_create_for_data(data, format, width, height, stride);
}

// Null without cairo, so the result needs a check before rows are addressed from it.
unsigned char* cairo_image_surface_get_data(cairo_surface_t* surface) {
    return Bound().cairo_image_surface_get_data(surface);
}

// Without cairo this is 0, which is CAIRO_FORMAT_ARGB32 and so a valid format; the surface's
// status, not its format, shows the failure.
cairo_format_t cairo_image_surface_get_format(cairo_surface_t* surface) {
    return Bound().cairo_image_surface_get_format(surface);
}

// Zero without cairo, as are the stride and the width, so loops over rows or pixels do not run.
int cairo_image_surface_get_height(cairo_surface_t* surface) {
    return Bound().cairo_image_surface_get_height(surface);
}

int cairo_image_surface_get_stride(cairo_surface_t* surface) {
    return Bound().cairo_image_surface_get_stride(surface);
}

int cairo_image_surface_get_width(cairo_surface_t* surface) {
    return Bound().cairo_image_surface_get_width(surface);
}

void cairo_line_to(cairo_t* cr, double x, double y) {
    Bound().cairo_line_to(cr, x, y);
}

void cairo_mask(cairo_t* cr, cairo_pattern_t* pattern) {
    Bound().cairo_mask(cr, pattern);
}

void cairo_mask_surface(cairo_t* cr, cairo_surface_t* surface, double surface_x, double surface_y) {
    Bound().cairo_mask_surface(cr, surface, surface_x, surface_y);
}

// yx comes before xy, the order in which QVGTransformToRaster hands over a, b, c and d.
void cairo_matrix_init(cairo_matrix_t* matrix, double xx, double yx, double xy, double yy,
                       double x0, double y0) {
    Bound().cairo_matrix_init(matrix, xx, yx, xy, yy, x0, y0);
}

// The matrix is both input and output. Without cairo it is left unchanged and the status is
// CAIRO_STATUS_NO_MEMORY, so the result must be checked before the matrix is used as an inverse.
cairo_status_t cairo_matrix_invert(cairo_matrix_t* matrix) {
    return Bound().cairo_matrix_invert(matrix);
}

void cairo_move_to(cairo_t* cr, double x, double y) {
    Bound().cairo_move_to(cr, x, y);
}

void cairo_new_path(cairo_t* cr) {
    Bound().cairo_new_path(cr);
}

void cairo_paint(cairo_t* cr) {
    Bound().cairo_paint(cr);
}

void cairo_paint_with_alpha(cairo_t* cr, double alpha) {
    Bound().cairo_paint_with_alpha(cr, alpha);
}

void cairo_pattern_add_color_stop_rgb(cairo_pattern_t* pattern, double offset, double red,
                                      double green, double blue) {
    Bound().cairo_pattern_add_color_stop_rgb(pattern, offset, red, green, blue);
}

void cairo_pattern_add_color_stop_rgba(cairo_pattern_t* pattern, double offset, double red,
                                       double green, double blue, double alpha) {
    Bound().cairo_pattern_add_color_stop_rgba(pattern, offset, red, green, blue, alpha);
}

cairo_pattern_t* cairo_pattern_create_for_surface(cairo_surface_t* surface) {
    return Bound().cairo_pattern_create_for_surface(surface);
}

cairo_pattern_t* cairo_pattern_create_linear(double x0, double y0, double x1, double y1) {
    return Bound().cairo_pattern_create_linear(x0, y0, x1, y1);
}

cairo_pattern_t* cairo_pattern_create_radial(double cx0, double cy0, double radius0, double cx1,
                                             double cy1, double radius1) {
    return Bound().cairo_pattern_create_radial(cx0, cy0, radius0, cx1, cy1, radius1);
}

cairo_pattern_t* cairo_pattern_create_rgb(double red, double green, double blue) {
    return Bound().cairo_pattern_create_rgb(red, green, blue);
}

cairo_pattern_t* cairo_pattern_create_rgba(double red, double green, double blue, double alpha) {
    return Bound().cairo_pattern_create_rgba(red, green, blue, alpha);
}

void cairo_pattern_destroy(cairo_pattern_t* pattern) {
    Bound().cairo_pattern_destroy(pattern);
}

// Without cairo the answer is 0, which is CAIRO_EXTEND_NONE.
cairo_extend_t cairo_pattern_get_extend(cairo_pattern_t* pattern) {
    return Bound().cairo_pattern_get_extend(pattern);
}

// The colour outputs are meaningful only when the status is success; without cairo they are not
// written.
cairo_status_t cairo_pattern_get_rgba(cairo_pattern_t* pattern, double* red, double* green,
                                      double* blue, double* alpha) {
    return Bound().cairo_pattern_get_rgba(pattern, red, green, blue, alpha);
}

// Returns null without cairo rather than its argument. The creating entries answer null then too,
// so there is no pattern whose reference could be lost.
cairo_pattern_t* cairo_pattern_reference(cairo_pattern_t* pattern) {
    return Bound().cairo_pattern_reference(pattern);
}

void cairo_pattern_set_extend(cairo_pattern_t* pattern, cairo_extend_t extend) {
    Bound().cairo_pattern_set_extend(pattern, extend);
}

void cairo_pattern_set_filter(cairo_pattern_t* pattern, cairo_filter_t filter) {
    Bound().cairo_pattern_set_filter(pattern, filter);
}

void cairo_pattern_set_matrix(cairo_pattern_t* pattern, const cairo_matrix_t* matrix) {
    Bound().cairo_pattern_set_matrix(pattern, matrix);
}

cairo_status_t cairo_pattern_status(cairo_pattern_t* pattern) {
    return Bound().cairo_pattern_status(pattern);
}

void cairo_rectangle(cairo_t* cr, double x, double y, double width, double height) {
    Bound().cairo_rectangle(cr, x, y, width, height);
}

cairo_region_t* cairo_region_copy(const cairo_region_t* original) {
    return Bound().cairo_region_copy(original);
}

// The one listed entry with no arguments, for which Unloaded is instantiated with an empty
// Arguments pack.
cairo_region_t* cairo_region_create() {
    return Bound().cairo_region_create();
}

cairo_region_t* cairo_region_create_rectangle(const cairo_rectangle_int_t* rectangle) {
    return Bound().cairo_region_create_rectangle(rectangle);
}

cairo_region_t* cairo_region_create_rectangles(const cairo_rectangle_int_t* rects, int count) {
    return Bound().cairo_region_create_rectangles(rects, count);
}

void cairo_region_destroy(cairo_region_t* region) {
    Bound().cairo_region_destroy(region);
}

void cairo_region_get_extents(const cairo_region_t* region, cairo_rectangle_int_t* extents) {
    Bound().cairo_region_get_extents(region, extents);
}

// Without cairo the rectangle is not written, but cairo_region_num_rectangles answers 0, so a loop
// bounded by that count does not get here.
void cairo_region_get_rectangle(const cairo_region_t* region, int nth,
                                cairo_rectangle_int_t* rectangle) {
    Bound().cairo_region_get_rectangle(region, nth, rectangle);
}

// The result replaces dst, and the status tells whether that worked; without cairo dst is
// untouched.
cairo_status_t cairo_region_intersect(cairo_region_t* dst, const cairo_region_t* other) {
    return Bound().cairo_region_intersect(dst, other);
}

cairo_status_t cairo_region_intersect_rectangle(cairo_region_t* dst,
                                                const cairo_rectangle_int_t* rectangle) {
    return Bound().cairo_region_intersect_rectangle(dst, rectangle);
}

cairo_bool_t cairo_region_is_empty(const cairo_region_t* region) {
    return Bound().cairo_region_is_empty(region);
}

int cairo_region_num_rectangles(const cairo_region_t* region) {
    return Bound().cairo_region_num_rectangles(region);
}

// Answers CAIRO_STATUS_NO_MEMORY for the null region that the creating entries return without
// cairo, so one status check after creation covers both cases.
cairo_status_t cairo_region_status(const cairo_region_t* region) {
    return Bound().cairo_region_status(region);
}

void cairo_region_translate(cairo_region_t* region, int dx, int dy) {
    Bound().cairo_region_translate(region, dx, dy);
}

cairo_status_t cairo_region_union(cairo_region_t* dst, const cairo_region_t* other) {
    return Bound().cairo_region_union(dst, other);
}

cairo_status_t cairo_region_union_rectangle(cairo_region_t* dst,
                                            const cairo_rectangle_int_t* rectangle) {
    return Bound().cairo_region_union_rectangle(dst, rectangle);
}

void cairo_reset_clip(cairo_t* cr) {
    Bound().cairo_reset_clip(cr);
}

void cairo_restore(cairo_t* cr) {
    Bound().cairo_restore(cr);
}

void cairo_save(cairo_t* cr) {
    Bound().cairo_save(cr);
}

void cairo_scale(cairo_t* cr, double sx, double sy) {
    Bound().cairo_scale(cr, sx, sy);
}

void cairo_set_antialias(cairo_t* cr, cairo_antialias_t antialias) {
    Bound().cairo_set_antialias(cr, antialias);
}

void cairo_set_dash(cairo_t* cr, const double* dashes, int num_dashes, double offset) {
    Bound().cairo_set_dash(cr, dashes, num_dashes, offset);
}

void cairo_set_fill_rule(cairo_t* cr, cairo_fill_rule_t fill_rule) {
    Bound().cairo_set_fill_rule(cr, fill_rule);
}

void cairo_set_font_face(cairo_t* cr, cairo_font_face_t* font_face) {
    Bound().cairo_set_font_face(cr, font_face);
}

void cairo_set_font_size(cairo_t* cr, double size) {
    Bound().cairo_set_font_size(cr, size);
}

void cairo_set_line_cap(cairo_t* cr, cairo_line_cap_t line_cap) {
    Bound().cairo_set_line_cap(cr, line_cap);
}

void cairo_set_line_join(cairo_t* cr, cairo_line_join_t line_join) {
    Bound().cairo_set_line_join(cr, line_join);
}

void cairo_set_line_width(cairo_t* cr, double width) {
    Bound().cairo_set_line_width(cr, width);
}

// cairo puts the context into a lasting error state when the matrix has no inverse;
// QVGTransformIsDrawable is the test that rules such a transform out beforehand.
void cairo_set_matrix(cairo_t* cr, const cairo_matrix_t* matrix) {
    Bound().cairo_set_matrix(cr, matrix);
}

void cairo_set_miter_limit(cairo_t* cr, double limit) {
    Bound().cairo_set_miter_limit(cr, limit);
}

void cairo_set_operator(cairo_t* cr, cairo_operator_t op) {
    Bound().cairo_set_operator(cr, op);
}

void cairo_set_source(cairo_t* cr, cairo_pattern_t* source) {
    Bound().cairo_set_source(cr, source);
}

void cairo_set_source_rgb(cairo_t* cr, double red, double green, double blue) {
    Bound().cairo_set_source_rgb(cr, red, green, blue);
}

void cairo_set_source_rgba(cairo_t* cr, double red, double green, double blue, double alpha) {
    Bound().cairo_set_source_rgba(cr, red, green, blue, alpha);
}

void cairo_set_source_surface(cairo_t* cr, cairo_surface_t* surface, double x, double y) {
    Bound().cairo_set_source_surface(cr, surface, x, y);
}

// An error stays with its context, so one check after a run of drawing calls is enough to learn
// that one of them failed.
cairo_status_t cairo_status(cairo_t* cr) {
    return Bound().cairo_status(cr);
}

void cairo_stroke(cairo_t* cr) {
    Bound().cairo_stroke(cr);
}

void cairo_stroke_extents(cairo_t* cr, double* x1, double* y1, double* x2, double* y2) {
    Bound().cairo_stroke_extents(cr, x1, y1, x2, y2);
}

// Dropping the last reference runs the destroy callbacks of the user data; for a surface that
// MakeSurface made with owned pixels, this is when FreePixels releases them.
void cairo_surface_destroy(cairo_surface_t* surface) {
    Bound().cairo_surface_destroy(surface);
}

// Needed before pixels are touched directly, so that pending drawing has reached them;
// cairo_surface_mark_dirty follows after a direct write, so that cairo drops what it has cached.
void cairo_surface_flush(cairo_surface_t* surface) {
    Bound().cairo_surface_flush(surface);
}

// Without cairo the answer is 0, which is CAIRO_SURFACE_TYPE_IMAGE, so the type alone does not
// prove that there is a surface.
cairo_surface_type_t cairo_surface_get_type(cairo_surface_t* surface) {
    return Bound().cairo_surface_get_type(surface);
}

void cairo_surface_mark_dirty(cairo_surface_t* surface) {
    Bound().cairo_surface_mark_dirty(surface);
}

cairo_surface_t* cairo_surface_reference(cairo_surface_t* surface) {
    return Bound().cairo_surface_reference(surface);
}

// MakeSurface relies on the status: a failure means the callback was not attached, so the pixels
// are still its own to free.
cairo_status_t cairo_surface_set_user_data(cairo_surface_t* surface,
                                           const cairo_user_data_key_t* key, void* user_data,
                                           cairo_destroy_func_t destroy) {
    return Bound().cairo_surface_set_user_data(surface, key, user_data, destroy);
}

// Works as the test for a null surface when cairo is missing, since the fallback answers
// CAIRO_STATUS_NO_MEMORY whatever it is given.
cairo_status_t cairo_surface_status(cairo_surface_t* surface) {
    return Bound().cairo_surface_status(surface);
}

void cairo_translate(cairo_t* cr, double tx, double ty) {
    Bound().cairo_translate(cr, tx, ty);
}

// x and y are both input and output: the point goes in and its transformed position replaces it.
// Without cairo they keep the values they came with.
void cairo_user_to_device(cairo_t* cr, double* x, double* y) {
    Bound().cairo_user_to_device(cr, x, y);
}

}  // extern "C"
