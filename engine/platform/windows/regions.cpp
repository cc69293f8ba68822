/*
 * Converts between GDI regions and the graphics library's regions, and builds the regions used for
 * window shapes, clips and image outlines. Reading a GDI region goes through ReadRegion, whose
 * copy of the data frees itself; the rectangles then pass one at a time through a callback into
 * the region being built. Image runs instead gather in a RunRegion, which hands them to GDI in
 * batches. Functions that answer a region through a reference write it only on success, and the
 * caller then owns it.
 */
#include "engine/platform/windows/regions.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "engine/platform/draw_conversions.h"
#include "foundation/value.h"

namespace {

constexpr uint32_t kRectanglesPerBatch = 2000;
// Twenty growths reach the 2000 of a batch. The block gets no larger, because Add flushes at that
// count and the emptied block is reused.
constexpr uint32_t kGrowth = 100;

// The block comes from QVMemoryAllocate, so the pointer's default delete would be the wrong way to
// free it.
struct RegionData {
    void operator()(RGNDATA* data) const { QVMemoryDeallocate(data); }
};
using RegionDataPointer = std::unique_ptr<RGNDATA, RegionData>;

// The first call asks for the size, the second fills the block. An empty region still has a
// header, so it gives data with a count of 0, while null means a failure.
RegionDataPointer ReadRegion(HRGN region) {
    DWORD size = GetRegionData(region, 0, nullptr);
    if (size == 0) return nullptr;
    void* block = nullptr;
    if (!QVMemoryAllocate(size, block)) return nullptr;
    RegionDataPointer data(static_cast<RGNDATA*>(block));
    if (GetRegionData(region, size, data.get()) == 0) return nullptr;
    return data;
}

// 40000 becomes 32767 and -40000 becomes -32768.
int32_t Clamp16(int64_t value) {
    return int32_t(std::clamp<int64_t>(value, -32768, 32767));
}

// Rectangles gathered for ExtCreateRegion, made into a region every batch.
class RunRegion {
public:
    ~RunRegion() {
        QVMemoryDeallocate(data_);
        if (region_ != nullptr) DeleteObject(region_);
    }
    bool Start() { return Grow(); }
    bool Add(uint32_t x, uint32_t y, uint32_t width) {
        if (count_ == capacity_ && !Grow()) return false;
        RECT* rects = reinterpret_cast<RECT*>(data_->Buffer);
        // Right and bottom are exclusive in GDI: x 3, y 7 and width 4 give left 3, top 7, right 7,
        // bottom 8.
        LONG left = LONG(x), top = LONG(y), right = LONG(x + width), bottom = LONG(y + 1);
        rects[count_++] = {left, top, right, bottom};
        RECT& bounds = data_->rdh.rcBound;
        // The header's bounds must enclose every rectangle of the batch, so they widen with each
        // one.
        bounds = {std::min(bounds.left, left), std::min(bounds.top, top),
                  std::max(bounds.right, right), std::max(bounds.bottom, bottom)};
        return count_ < kRectanglesPerBatch || Flush();
    }
    bool Flush() {
        if (count_ == 0) return true;
        data_->rdh.nCount = count_;
        HRGN part =
            ExtCreateRegion(nullptr, DWORD(sizeof(RGNDATAHEADER) + count_ * sizeof(RECT)), data_);
        if (part == nullptr) return false;
        // ExtCreateRegion has copied the rectangles, so the block can take the next batch whatever
        // the combining below answers.
        Reset();
        if (region_ == nullptr) {
            region_ = part;
            return true;
        }
        bool combined = CombineRgn(region_, region_, part, RGN_OR) != ERROR;
        DeleteObject(part);
        return combined;
    }
    // Passes ownership to the caller and keeps the destructor from deleting the region. Null when
    // no run was ever flushed.
    HRGN Take() {
        HRGN region = region_;
        region_ = nullptr;
        return region;
    }

private:
    void Reset() {
        count_ = 0;
        // The bounds start inverted, so the first rectangle sets all four sides.
        data_->rdh = {sizeof(RGNDATAHEADER), RDH_RECTANGLES, 0, 0, {0x7FFFFFFF, 0x7FFFFFFF, 0, 0}};
    }
    bool Grow() {
        uint32_t capacity = capacity_ + kGrowth;
        void* grown = nullptr;
        if (!QVMemoryReallocate(data_, sizeof(RGNDATAHEADER) + capacity * sizeof(RECT), grown))
            return false;
        bool first = data_ == nullptr;
        data_ = static_cast<RGNDATA*>(grown);
        capacity_ = capacity;
        // Only a new block is reset; a later growth must keep the rectangles and bounds gathered
        // so far.
        if (first) Reset();
        return true;
    }
    RGNDATA* data_ = nullptr;
    uint32_t count_ = 0;
    uint32_t capacity_ = 0;
    HRGN region_ = nullptr;
};

}  // namespace

bool QVWinRegionCreateEmpty(HRGN& r_region) {
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    if (region == nullptr) return false;
    r_region = region;
    return true;
}

void QVWinRegionDestroy(HRGN region) {
    if (region != nullptr) DeleteObject(region);
}

bool QVWinRegionOffset(HRGN region, int32_t dx, int32_t dy) {
    return OffsetRgn(region, dx, dy) != ERROR;
}

bool QVWinRegionAddRect(HRGN region, const QVRectangle& rectangle) {
    HRGN part = CreateRectRgn(rectangle.x, rectangle.y, rectangle.x + int32_t(rectangle.width),
                              rectangle.y + int32_t(rectangle.height));
    if (part == nullptr) return false;
    bool combined = CombineRgn(region, region, part, RGN_OR) != ERROR;
    // CombineRgn copies what it needs, so the part is deleted whether or not it succeeded.
    DeleteObject(part);
    return combined;
}

bool QVWinRegionForEachRect(HRGN region, QVWinRegionRectCallback callback, void* context) {
    RegionDataPointer data = ReadRegion(region);
    if (data == nullptr) return false;
    const RECT* rects = reinterpret_cast<const RECT*>(data->Buffer);
    bool answer = true;
    for (DWORD i = 0; i < data->rdh.nCount && answer; ++i) {
        const RECT& r = rects[i];
        // The casts keep 16 bits, so the region's corners must lie within -32768 to 32767.
        answer = callback(context, {int16_t(r.left), int16_t(r.top), uint16_t(r.right - r.left),
                                    uint16_t(r.bottom - r.top)});
    }
    return answer;
}

bool QVWinRegionToGraphicsRegion(HRGN region, QVGRegionRef& r_region) {
    QVGRegionRef made = nullptr;
    if (!QVGRegionCreate(made)) return false;
    auto add = [](void* context, const QVRectangle& r) {
        return QVGRegionAddRect(static_cast<QVGRegionRef>(context), {r.x, r.y, r.width, r.height});
    };
    if (!QVWinRegionForEachRect(region, add, made)) {
        QVGRegionDestroy(made);
        return false;
    }
    r_region = made;
    return true;
}

bool QVGraphicsRegionToWinRegion(QVGRegionRef region, HRGN& r_region) {
    HRGN made = nullptr;
    if (!QVWinRegionCreateEmpty(made)) return false;
    auto add = [](void* context, const QVGIntegerRectangle& r) {
        int32_t x = Clamp16(r.x);
        int32_t y = Clamp16(r.y);
        // With x at most 32767, the right edge is at most 32767 + 65535 = 98302, so the sum cannot
        // overflow.
        int32_t width = int32_t(std::min<uint32_t>(r.width, 65535));
        int32_t height = int32_t(std::min<uint32_t>(r.height, 65535));
        HRGN part = CreateRectRgn(x, y, x + width, y + height);
        if (part == nullptr) return false;
        HRGN into = static_cast<HRGN>(context);
        bool combined = CombineRgn(into, into, part, RGN_OR) != ERROR;
        DeleteObject(part);
        return combined;
    };
    // No region gives an empty one, not a failure.
    if (region != nullptr && !QVGRegionIterateRects(region, add, made)) {
        DeleteObject(made);
        return false;
    }
    r_region = made;
    return true;
}

bool QVWinSetWindowShape(HRGN region, HWND window) {
    SetWindowRgn(window, region, TRUE);
    return true;
}

bool QVWinSelectClipRegion(QVGRegionRef region, HDC context) {
    HRGN system = nullptr;
    if (region != nullptr && !QVGraphicsRegionToWinRegion(region, system)) system = nullptr;
    HRGN mapped = nullptr;
    if (system != nullptr) {
        if (RegionDataPointer data = ReadRegion(system)) {
            // SelectClipRgn expects device coordinates. A RECT is laid out as two POINTs, so the
            // bounds convert as 2 points and n rectangles as 2 * n.
            LPtoDP(context, reinterpret_cast<POINT*>(&data->rdh.rcBound), 2);
            LPtoDP(context, reinterpret_cast<POINT*>(data->Buffer), int(2 * data->rdh.nCount));
            mapped = ExtCreateRegion(nullptr,
                                     DWORD(sizeof(RGNDATAHEADER) + data->rdh.nCount * sizeof(RECT)),
                                     data.get());
        }
    }
    // GDI selects a copy, so both regions can be deleted afterwards; null removes the clip.
    SelectClipRgn(context, mapped);
    QVWinRegionDestroy(mapped);
    QVWinRegionDestroy(system);
    return true;
}

HRGN QVWinCreateRegionFromImage(const QVGRaster& image) {
    RunRegion runs;
    if (image.pixels == nullptr || !runs.Start()) return nullptr;
    auto add = [](void* context, uint32_t x, uint32_t y, uint32_t width) {
        return static_cast<RunRegion*>(context)->Add(x, y, width);
    };
    // The final Flush adds the last, partial batch: of 4500 runs, Add flushes 2000 twice and 500
    // are left for here. A fully transparent image has no runs and gives null.
    if (!QVRasterForEachAlphaRun(image, add, &runs) || !runs.Flush()) return nullptr;
    return runs.Take();
}
