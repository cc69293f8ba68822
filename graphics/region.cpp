/*
 * Keeps sets of whole pixels as heap blocks that each own one cairo region, behind a C interface.
 * New regions pass through Adopt, which checks cairo's status and allocates the block; new
 * contents for an existing region pass through Replace; unions, intersections and offsets change
 * the held cairo region in place. A copy under a transform either maps each rectangle by itself
 * or, when the transform mixes the axes, turns the rectangles into edges that ScanPolygons fills
 * row by row. Calls that make a region write their output reference only on success.
 */
#include "graphics/region.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "foundation/value.h"
#include "graphics/backend.h"

// Owns its cairo region, whose status Adopt or Replace has checked before storing it.
struct QVGRegion {
    cairo_region_t* region;
};

namespace {

// Scanlines beyond this many are refused rather than scanned for a very long time.
constexpr int64_t kMaxScanRows = int64_t{1} << 24;

bool Ok(cairo_status_t status) {
    return status == CAIRO_STATUS_SUCCESS;
}

// cairo's rectangle: the far edges kept within 32 bits.
cairo_rectangle_int_t ToCairo(QVGIntegerRectangle r) {
    // The sum is taken in 64 bits because x plus an unsigned width can pass INT32_MAX: x
    // 2147483600 with width 100 ends at 2147483647, which leaves a width of 47.
    int64_t right = std::min<int64_t>(int64_t{r.x} + r.width, INT32_MAX);
    int64_t bottom = std::min<int64_t>(int64_t{r.y} + r.height, INT32_MAX);
    return {r.x, r.y, static_cast<int>(right - r.x), static_cast<int>(bottom - r.y)};
}

QVGIntegerRectangle FromCairo(const cairo_rectangle_int_t& r) {
    return {r.x, r.y, static_cast<uint32_t>(r.width), static_cast<uint32_t>(r.height)};
}

// Takes ownership of made in every case: it ends up in the new block or is destroyed here, so
// callers pass a fresh cairo result straight in. cairo reports a failed allocation through the
// status of the object it returns, not through a null pointer. On failure r_region keeps its old
// value.
bool Adopt(cairo_region_t* made, QVGRegionRef& r_region) {
    if (!Ok(cairo_region_status(made))) {
        cairo_region_destroy(made);
        return false;
    }
    void* block = nullptr;
    if (!QVMemoryNew(sizeof(QVGRegion), block)) {
        cairo_region_destroy(made);
        return false;
    }
    QVGRegion* region = static_cast<QVGRegion*>(block);
    region->region = made;
    r_region = region;
    return true;
}

// Consumes made as Adopt does. The old cairo region is destroyed only once the new one is known to
// be good, so a failed set leaves the contents as they were.
bool Replace(QVGRegionRef region, cairo_region_t* made) {
    if (!Ok(cairo_region_status(made))) {
        cairo_region_destroy(made);
        return false;
    }
    cairo_region_destroy(region->region);
    region->region = made;
    return true;
}

// One side of a transformed rectangle; winding is 1 when y grows from the first end to the second
// and -1 when it shrinks. Level sides are not stored.
struct Edge {
    double x0, y0, x1, y1;
    int winding;
};

struct Crossing {
    double x;
    int winding;
};

// The pixels whose centres lie inside a set of closed quadrilaterals under non-zero winding,
// row by row; rows with the same spans as the row above extend its rectangles.
void ScanPolygons(const std::vector<Edge>& edges, int64_t top, int64_t bottom,
                  std::vector<cairo_rectangle_int_t>& r_rectangles) {
    std::vector<Crossing> crossings;
    std::vector<std::pair<int64_t, int64_t>> spans, previous;
    std::vector<size_t> open;  // the rectangles of the previous row's spans
    for (int64_t y = top; y < bottom; ++y) {
        double centre = static_cast<double>(y) + 0.5;
        crossings.clear();
        for (const Edge& e : edges) {
            // The smaller y counts and the larger does not, so a row centre exactly on a corner
            // where one edge continues another crosses one of them, not both. Level edges fail the
            // test too, which keeps the division below from being by zero.
            if (!(centre >= std::min(e.y0, e.y1) && centre < std::max(e.y0, e.y1))) continue;
            // An edge from (0, 0) to (4, 8) in row 2 has centre 2.5, so t is 0.3125 and the
            // crossing lies at x 1.25.
            double t = (centre - e.y0) / (e.y1 - e.y0);
            crossings.push_back({e.x0 + t * (e.x1 - e.x0), e.winding});
        }
        std::sort(crossings.begin(), crossings.end(),
                  [](const Crossing& a, const Crossing& b) { return a.x < b.x; });
        spans.clear();
        int winding = 0;
        double start = 0;
        for (const Crossing& c : crossings) {
            int before = winding;
            winding += c.winding;
            // A span opens when the sum leaves zero and closes when it returns there, so edges
            // crossed in between, as where quadrilaterals overlap, do not split it.
            if (before == 0 && winding != 0) start = c.x;
            if (before != 0 && winding == 0) {
                // Pixel x is inside when x + 0.5 lies in [start, c.x).
                int64_t first = static_cast<int64_t>(std::ceil(start - 0.5));
                // With start 1.25 and a crossing at 3.5, first is ceil(0.75) = 1 and end is
                // ceil(3.0) = 3, giving pixels 1 and 2; pixel 3 has its centre on the right side
                // and stays out.
                int64_t end = static_cast<int64_t>(std::ceil(c.x - 0.5));
                first = std::max<int64_t>(first, INT32_MIN);
                end = std::min<int64_t>(end, INT32_MAX);
                if (end > first) {
                    // Spans arrive from left to right, so only the last can touch the new one.
                    // Joining them gives equal rows equal span lists, which the comparison below
                    // relies on.
                    if (!spans.empty() && spans.back().second >= first)
                        spans.back().second = std::max(spans.back().second, end);
                    else
                        spans.push_back({first, end});
                }
            }
        }
        // open indexes the rectangles made for previous. An empty row after a filled one clears
        // open, so equal spans below a gap start new rectangles instead of stretching across it.
        if (spans == previous) {
            for (size_t index : open)
                ++r_rectangles[index].height;
            continue;
        }
        open.clear();
        for (const auto& span : spans) {
            open.push_back(r_rectangles.size());
            r_rectangles.push_back({static_cast<int>(span.first), static_cast<int>(y),
                                    static_cast<int>(span.second - span.first), 1});
        }
        previous.swap(spans);
    }
}

// Handles transforms with a b or c term. A quarter turn (a 0, b 1, c -1, d 0, no translation)
// sends the rectangle at (0, 0), 2 wide and 1 high, to x from -1 to 0 and y from 0 to 2, which
// scans to one rectangle at (-1, 0), 1 wide and 2 high.
bool CopyRotated(QVGRegionRef region, const QVGAffineTransform& t, QVGRegionRef& r_copy) {
    // The outline: each rectangle a clockwise contour, transformed.
    std::vector<Edge> edges;
    double top = 0, bottom = 0;
    bool any = false;
    int count = cairo_region_num_rectangles(region->region);
    // The vectors can throw, and no exception may leave through the C interface, so running out of
    // memory becomes a false result.
    try {
        edges.reserve(static_cast<size_t>(count) * 4);
        for (int i = 0; i < count; ++i) {
            cairo_rectangle_int_t r;
            cairo_region_get_rectangle(region->region, i, &r);
            double x0 = r.x, y0 = r.y, x1 = x0 + r.width, y1 = y0 + r.height;
            double xs[4] = {x0, x1, x1, x0};
            double ys[4] = {y0, y0, y1, y1};
            double mx[4], my[4];
            for (int k = 0; k < 4; ++k) {
                mx[k] = t.a * xs[k] + t.c * ys[k] + t.tx;
                my[k] = t.b * xs[k] + t.d * ys[k] + t.ty;
                if (!std::isfinite(mx[k]) || !std::isfinite(my[k])) return false;
                // The first corner seeds both bounds; starting from the initial zeros would
                // stretch the scan to row 0.
                top = any ? std::min(top, my[k]) : my[k];
                bottom = any ? std::max(bottom, my[k]) : my[k];
                any = true;
            }
            for (int k = 0; k < 4; ++k) {
                int n = (k + 1) % 4;
                if (my[k] == my[n]) continue;
                // A mirroring transform flips this sign for all edges alike, which the non-zero
                // rule does not notice.
                edges.push_back({mx[k], my[k], mx[n], my[n], my[n] > my[k] ? 1 : -1});
            }
        }
        std::vector<cairo_rectangle_int_t> rectangles;
        if (any) {
            // The rows of the bounds rounded out to whole pixels; spans are clipped to them by
            // construction.
            double row_top = std::max(std::floor(top), double{INT32_MIN});
            double row_bottom = std::min(std::ceil(bottom), double{INT32_MAX});
            // An outline wholly beyond the 32-bit rows leaves row_bottom below row_top in value;
            // that passes here, scans no rows and gives an empty region.
            if (row_bottom - row_top > kMaxScanRows) return false;
            ScanPolygons(edges, static_cast<int64_t>(row_top), static_cast<int64_t>(row_bottom),
                         rectangles);
        }
        cairo_region_t* made =
            cairo_region_create_rectangles(rectangles.data(), static_cast<int>(rectangles.size()));
        return Adopt(made, r_copy);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

}  // namespace

extern "C" {

bool QVGRegionCreate(QVGRegionRef& r_region) {
    return Adopt(cairo_region_create(), r_region);
}

void QVGRegionDestroy(QVGRegionRef region) {
    if (region == nullptr) return;
    // Released before the block, which holds the pointer to it.
    cairo_region_destroy(region->region);
    QVMemoryDelete(region);
}

bool QVGRegionIsEmpty(QVGRegionRef region) {
    return region == nullptr || cairo_region_is_empty(region->region);
}

QVGIntegerRectangle QVGRegionGetBounds(QVGRegionRef region) {
    if (QVGRegionIsEmpty(region)) return {0, 0, 0, 0};
    cairo_rectangle_int_t extents;
    cairo_region_get_extents(region->region, &extents);
    return FromCairo(extents);
}

bool QVGRegionSetEmpty(QVGRegionRef region) {
    return region != nullptr && Replace(region, cairo_region_create());
}

bool QVGRegionSetRect(QVGRegionRef region, QVGIntegerRectangle rectangle) {
    if (region == nullptr) return false;
    cairo_rectangle_int_t r = ToCairo(rectangle);
    return Replace(region, cairo_region_create_rectangle(&r));
}

bool QVGRegionSetRegion(QVGRegionRef region, QVGRegionRef other) {
    return region != nullptr && other != nullptr &&
           (region == other || Replace(region, cairo_region_copy(other->region)));
}

bool QVGRegionAddRect(QVGRegionRef region, QVGIntegerRectangle rectangle) {
    if (region == nullptr) return false;
    cairo_rectangle_int_t r = ToCairo(rectangle);
    return Ok(cairo_region_union_rectangle(region->region, &r));
}

bool QVGRegionAddRegion(QVGRegionRef region, QVGRegionRef other) {
    return region != nullptr && other != nullptr &&
           Ok(cairo_region_union(region->region, other->region));
}

bool QVGRegionIntersectRect(QVGRegionRef region, QVGIntegerRectangle rectangle) {
    if (region == nullptr) return false;
    cairo_rectangle_int_t r = ToCairo(rectangle);
    return Ok(cairo_region_intersect_rectangle(region->region, &r));
}

bool QVGRegionIntersectRegion(QVGRegionRef region, QVGRegionRef other) {
    return region != nullptr && other != nullptr &&
           Ok(cairo_region_intersect(region->region, other->region));
}

bool QVGRegionOffset(QVGRegionRef region, int32_t dx, int32_t dy) {
    if (region == nullptr) return false;
    cairo_region_translate(region->region, dx, dy);
    return true;
}

bool QVGRegionIterateRects(QVGRegionRef region, QVGRegionIterateCallback callback, void* context) {
    if (region == nullptr || callback == nullptr) return false;
    // The count is taken once, so the callback must not change this region while the loop runs.
    int count = cairo_region_num_rectangles(region->region);
    for (int i = 0; i < count; ++i) {
        cairo_rectangle_int_t r;
        cairo_region_get_rectangle(region->region, i, &r);
        if (!callback(context, FromCairo(r))) return false;
    }
    return true;
}

bool QVGRegionCopy(QVGRegionRef region, QVGRegionRef& r_copy) {
    return region != nullptr && Adopt(cairo_region_copy(region->region), r_copy);
}

bool QVGRegionCopyWithTransform(QVGRegionRef region, QVGAffineTransform transform,
                                QVGRegionRef& r_copy) {
    if (region == nullptr) return false;
    if (transform.b != 0 || transform.c != 0) return CopyRotated(region, transform, r_copy);
    // Built apart from r_copy, so a failure halfway can destroy the partial result without the
    // caller seeing it.
    QVGRegionRef copy = nullptr;
    if (!QVGRegionCreate(copy)) return false;
    int count = cairo_region_num_rectangles(region->region);
    for (int i = 0; i < count; ++i) {
        cairo_rectangle_int_t r;
        cairo_region_get_rectangle(region->region, i, &r);
        // Rounding outwards can make mapped rectangles overlap: scaled by 0.25, columns 0 to 1 and
        // 2 to 3 both land on pixel 0. Adding them as a union absorbs this.
        if (!QVGRegionAddRect(copy,
                              QVGIntegerRectangleApplyAffineTransform(FromCairo(r), transform))) {
            QVGRegionDestroy(copy);
            return false;
        }
    }
    r_copy = copy;
    return true;
}

}  // extern "C"
