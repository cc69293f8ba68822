/*
 * Reduces 32-bit bitmaps to at most 256 colours, and builds or parses the palettes used for that.
 * Palette building counts the distinct colours, cuts them into boxes when there are too many, and
 * averages each box. Mapping then looks up the nearest entry for each pixel through one
 * process-wide table of squared differences, which has to exist before any lookup. Palette entries
 * hold 16 bits a channel, but matching uses the high byte alone. Results reach the caller's output
 * pointers only on success; intermediate blocks are freed on the way out.
 */
#include "engine/images/paint/palette.h"

#include <algorithm>
#include <cstring>

#include "engine/script/colors.h"
#include "foundation/value.h"

namespace {

// Made on first use and kept for the process: every quantiser shares it.
const uint32_t* gDistanceTable = nullptr;

// The stride counts bytes, so the row offset is added to a byte pointer before the cast back to
// pixels.
const uint32_t* Row(const QVImageBitmap* bitmap, uint32_t y) {
    return reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(bitmap->data) +
                                             size_t{y} * bitmap->stride);
}

// Shifts of 16, 8 and 0 give red, green and blue; 24 would give alpha.
uint32_t Channel(uint32_t pixel, uint32_t shift) {
    return (pixel >> shift) & 0xFF;
}

// The current and next rows of error terms, three channels a pixel.
class ErrorRows {
public:
    explicit ErrorRows(uint32_t width) : m_width(width) {}
    ~ErrorRows() {
        QVMemoryDeallocate(m_current);
        QVMemoryDeallocate(m_next);
    }
    // The object owns two raw blocks, so a copy would free them a second time.
    ErrorRows(const ErrorRows&) = delete;
    ErrorRows& operator=(const ErrorRows&) = delete;

    // Has to succeed before Current, Next or Advance is used. The members are set only once both
    // blocks exist, so a failure leaves them null.
    bool Make() {
        size_t bytes = Bytes();
        void* current = nullptr;
        void* next = nullptr;
        if (!QVMemoryAllocate(bytes, current)) return false;
        if (!QVMemoryAllocate(bytes, next)) {
            QVMemoryDeallocate(current);
            return false;
        }
        std::memset(current, 0, bytes);
        std::memset(next, 0, bytes);
        m_current = static_cast<int32_t*>(current);
        m_next = static_cast<int32_t*>(next);
        return true;
    }
    int32_t* Current(uint32_t x) { return m_current + size_t{x} * 3; }
    int32_t* Next(uint32_t x) { return m_next + size_t{x} * 3; }
    // What was gathered for the row below becomes the current row. The old current row is reused
    // as the next one and has to be cleared, or its spent errors would be added again two rows
    // down.
    void Advance() {
        std::swap(m_current, m_next);
        std::memset(m_next, 0, Bytes());
    }

private:
    // A width of 0 is sized as one pixel, so a block of zero bytes is never requested.
    size_t Bytes() const { return size_t{m_width == 0 ? 1 : m_width} * 3 * sizeof(int32_t); }

    uint32_t m_width;
    int32_t* m_current = nullptr;
    int32_t* m_next = nullptr;
};

// The four shares need not add up to the error. For 10, the weights 7, 3, 5 and 1 give 4, 2, 3 and
// 1; for -10 they give -3, -1, -2 and 0. An error of 1 gives 0 for all four and goes no further.
int32_t Share(int32_t weight, int32_t error) {
    return (weight * error + 8) / 16;  // truncating toward zero
}

// A palette passed in is used as it is and must already hold count entries; only a null pointer
// gets a new block. Callers that must free on failure therefore compare pointers to tell whose
// block it is.
bool AllocateColours(uint32_t count, QVColor*& x_palette) {
    if (x_palette != nullptr) return true;
    void* block = nullptr;
    if (!QVMemoryAllocate(sizeof(QVColor) * (count == 0 ? 1 : count), block)) return false;
    x_palette = static_cast<QVColor*>(block);
    return true;
}

// Multiplying by 257 repeats the byte in both halves, so 255 becomes 65535 and 0x80 becomes
// 0x8080. Shifting right by 8 gives the exact byte back, which the nearest-colour search relies
// on.
QVColor Scaled(uint32_t red, uint32_t green, uint32_t blue) {
    return {uint16_t(red * 257), uint16_t(green * 257), uint16_t(blue * 257)};
}

// Blue sits in the highest bits, so it decides the order first, then green, then red. Equal keys
// mean equal colours.
uint32_t SortKey(const QVImageColorEntry& entry) {
    return entry.red | uint32_t{entry.green} << 8 | uint32_t{entry.blue} << 16;
}

uint8_t EntryChannel(const QVImageColorEntry& entry, uint32_t channel) {
    return channel == 0 ? entry.red : channel == 1 ? entry.green : entry.blue;
}

// A contiguous run of the entry array, from first to last, and its measurements. A box is never
// empty. It sits on one list at a time, work or done, linked through next.
struct Box {
    uint32_t population;
    uint32_t first;
    uint32_t last;  // inclusive
    uint8_t minimum[3];
    uint8_t maximum[3];
    uint8_t widest_range;
    uint8_t widest_channel;
    uint32_t volume;
    Box* next;
};

// Recomputes everything derived from the run after first or last has changed. The run must hold at
// least one entry.
void Measure(const QVImageColorEntry* entries, Box& box) {
    box.population = 0;
    for (uint32_t c = 0; c < 3; ++c) {
        box.minimum[c] = 255;
        box.maximum[c] = 0;
    }
    for (uint32_t i = box.first; i <= box.last; ++i) {
        box.population += entries[i].count;
        for (uint32_t c = 0; c < 3; ++c) {
            uint8_t value = EntryChannel(entries[i], c);
            box.minimum[c] = std::min(box.minimum[c], value);
            box.maximum[c] = std::max(box.maximum[c], value);
        }
    }
    // The volume counts the colour positions the bounds enclose: ranges of 3, 0 and 1 give 4 * 1 *
    // 2 = 8. It is at most 256 cubed, which fits in 32 bits. As the entries are distinct, a volume
    // of 1 means a single colour.
    box.volume = 1;
    box.widest_range = 0;
    box.widest_channel = 0;
    for (uint32_t c = 0; c < 3; ++c) {
        uint8_t range = uint8_t(box.maximum[c] - box.minimum[c]);
        box.volume *= uint32_t{range} + 1;
        // Strictly greater: ties go to red, then green.
        if (range > box.widest_range) {
            box.widest_range = range;
            box.widest_channel = uint8_t(c);
        }
    }
}

// The pair's weights share one scale, the larger population; 32-bit unsigned throughout.
bool GoesBefore(const Box& placed, const Box& incoming) {
    // True means the incoming box goes in front of the placed one. With population 100 and volume
    // 8 placed, and 50 and 64 incoming, the scale is 100 and the weights are 255 * 8 / 256 = 7 and
    // 127 * 64 / 256 = 31, so the incoming box goes first.
    uint32_t scale = std::max(placed.population, incoming.population);
    auto weight = [scale](const Box& box) {
        return uint32_t(uint32_t(box.population * 255u) / scale * box.volume) / 256u;
    };
    return weight(placed) <= weight(incoming);
}

// Puts the box in front of the first one that weighs no more than it, so the box to split next is
// at the head and a newcomer precedes its equals.
void InsertWork(Box*& x_work, Box* box) {
    Box** link = &x_work;
    while (*link != nullptr && !GoesBefore(**link, *box))
        link = &(*link)->next;
    box->next = *link;
    *link = box;
}

// A box of one colour cannot be split, so it goes straight to done. That leaves only boxes with a
// range above 0 on the work list, as Split requires.
void Place(Box*& x_work, Box*& x_done, Box* box) {
    if (box->volume == 1) {
        box->next = x_done;
        x_done = box;
    } else {
        InsertWork(x_work, box);
    }
}

// Cuts the box in two along its widest channel; box keeps the lower part and upper receives the
// rest. Entries move only within the box's own run, so the indices held by other boxes stay valid.
void Split(QVImageColorEntry* entries, Box& box, Box& upper) {
    uint32_t channel = box.widest_channel;
    QVImageColorEntry* begin = entries + box.first;
    QVImageColorEntry* end = entries + box.last + 1;
    std::sort(begin, end, [channel](const QVImageColorEntry& a, const QVImageColorEntry& b) {
        return EntryChannel(a, channel) < EntryChannel(b, channel);
    });
    // The median is counted in pixels, not entries: with a population of 5 the rank is 2, and the
    // walk stops at the entry holding the third pixel.
    uint32_t rank = (box.population - 1) / 2, seen = 0;
    uint32_t median = EntryChannel(*begin, channel);
    for (QVImageColorEntry* at = begin; at != end; ++at) {
        seen += at->count;
        median = EntryChannel(*at, channel);
        if (seen > rank) break;
    }
    uint32_t low = box.minimum[channel], high = box.maximum[channel];
    // The cut falls midway through the longer side of the median. With low 10, median 20 and high
    // 100 it is (20 + 100) / 2 = 60. Since low is below high, the cut is at least low and below
    // high, so both parts receive an entry.
    uint32_t cut = median - low > high - median ? (low + median) / 2 : (median + high) / 2;
    QVImageColorEntry* middle =
        std::partition(begin, end, [channel, cut](const QVImageColorEntry& entry) {
            return EntryChannel(entry, channel) <= cut;
        });
    uint32_t split = box.first + uint32_t(middle - begin);
    // The upper box has to take the old last index before the lower box's is overwritten.
    upper.first = split;
    upper.last = box.last;
    box.last = split - 1;
    Measure(entries, box);
    Measure(entries, upper);
}

}  // namespace

extern "C" {

bool QVImageEnsureDistanceTable() {
    if (gDistanceTable != nullptr) return true;
    void* block = nullptr;
    if (!QVMemoryAllocate(sizeof(uint32_t) * 65536, block)) return false;
    auto* table = static_cast<uint32_t*>(block);
    // Row a holds the squared distance from a to each byte value, so 10 against 13 gives 9 at
    // index 10 * 256 + 13.
    for (int32_t a = 0; a < 256; ++a)
        for (int32_t b = 0; b < 256; ++b)
            table[a * 256 + b] = uint32_t((a - b) * (a - b));
    // Published only after it is filled, since a non-null pointer is taken to mean a finished
    // table.
    gDistanceTable = table;
    return true;
}

uint32_t QVImageFindNearestColor(uint32_t pixel, const QVColor* palette, uint32_t count) {
    const uint32_t* red = gDistanceTable + Channel(pixel, 16) * 256;
    const uint32_t* green = gDistanceTable + Channel(pixel, 8) * 256;
    const uint32_t* blue = gDistanceTable + Channel(pixel, 0) * 256;
    // No real distance reaches this start value, as the largest is 3 * 255 * 255 = 195075; the
    // first entry is therefore always accepted.
    uint32_t best = UINT32_MAX, found = 0;
    for (uint32_t i = 0; i < count && best != 0; ++i) {
        uint32_t distance = red[palette[i].red >> 8];
        // Squares only add to the sum, so an entry that already equals or exceeds the best after
        // one or two channels can be dropped.
        if (distance >= best) continue;
        distance += green[palette[i].green >> 8];
        if (distance >= best) continue;
        distance += blue[palette[i].blue >> 8];
        if (distance < best) {
            best = distance;
            found = i;
        }
    }
    return found;
}

bool QVImageBitmapQuantize(const QVImageBitmap* bitmap, const QVColor* palette, uint32_t count,
                           bool dither, bool keep_transparency, QVImageIndexedBitmap*& r_indexed) {
    if (!QVImageEnsureDistanceTable()) return false;
    // Indices are stored as bytes, so entries past the 256th could not be addressed.
    count = std::min<uint32_t>(count, 256);
    ErrorRows errors(bitmap->width);
    QVImageIndexedBitmap* indexed = nullptr;
    if (!errors.Make()) return false;
    if (!QVImageIndexedBitmapCreate(bitmap->width, bitmap->height, indexed)) return false;
    std::copy(palette, palette + count, indexed->palette);
    indexed->palette_count = count;
    uint32_t width = bitmap->width;
    for (uint32_t y = 0; y < bitmap->height; ++y) {
        const uint32_t* row = Row(bitmap, y);
        uint8_t* out = indexed->data + size_t{y} * indexed->stride;
        // Without dithering no error is carried, so the direction does not matter and the rows
        // simply run from the left.
        bool forward = !dither || y % 2 == 0;
        bool last_row = y + 1 == bitmap->height;
        for (uint32_t step = 0; step < width; ++step) {
            uint32_t x = forward ? step : width - 1 - step;
            uint32_t pixel = row[x];
            if (keep_transparency && pixel >> 24 == 0) {
                // The index is appended to the bitmap's palette while count stays as it was, so
                // the search never gives an opaque pixel the transparent entry.
                if (!QVImageIndexedBitmapHasTransparentIndex(indexed) &&
                    !QVImageIndexedBitmapAddTransparentIndex(indexed)) {
                    QVImageIndexedBitmapDestroy(indexed);
                    return false;
                }
                out[x] = uint8_t(indexed->transparent_index);
                // The errors this pixel received are dropped and it passes none on, so colour does
                // not bleed across transparent areas.
                continue;
            }
            if (!dither) {
                out[x] = uint8_t(QVImageFindNearestColor(pixel, palette, count));
                continue;
            }
            int32_t* error = errors.Current(x);
            int32_t wanted[3];
            // Clamping keeps the value a valid table index and limits the error passed on to 255
            // either way. A channel of 250 with an error of 20 is matched as 255, not 270.
            for (uint32_t c = 0; c < 3; ++c)
                wanted[c] = std::clamp(int32_t(Channel(pixel, 16 - 8 * c)) + error[c], 0, 255);
            uint32_t index = QVImageFindNearestColor(
                uint32_t(wanted[0]) << 16 | uint32_t(wanted[1]) << 8 | uint32_t(wanted[2]), palette,
                count);
            out[x] = uint8_t(index);
            // With an empty palette the index is 0 but there is no entry to measure an error
            // against.
            if (count == 0) continue;
            const QVColor& entry = palette[index];
            int32_t got[3] = {entry.red >> 8, entry.green >> 8, entry.blue >> 8};
            // Adding -1 to the unsigned column wraps round to x - 1. The first and last tests
            // below keep the neighbours inside the row, and with a width of 1 both are true.
            int32_t direction = forward ? 1 : -1;
            bool first = step == 0, last = step + 1 == width;
            for (uint32_t c = 0; c < 3; ++c) {
                int32_t e = wanted[c] - got[c];
                if (!last) errors.Current(x + direction)[c] += Share(7, e);
                if (last_row) continue;
                if (!first) errors.Next(x - direction)[c] += Share(3, e);
                errors.Next(x)[c] += Share(5, e);
                if (!last) errors.Next(x + direction)[c] += Share(1, e);
            }
        }
        errors.Advance();
    }
    r_indexed = indexed;
    return true;
}

bool QVImageMakeWebPalette(uint32_t& r_count, QVColor*& x_palette) {
    if (!AllocateColours(216, x_palette)) return false;
    // The steps are 51 apart and blue changes fastest, so the index is 36 * red + 6 * green + blue
    // in positions of this list. Pure red is at positions 0, 5 and 5, which gives 35.
    static constexpr uint32_t kLevels[6] = {255, 204, 153, 102, 51, 0};
    uint32_t i = 0;
    for (uint32_t red : kLevels)
        for (uint32_t green : kLevels)
            for (uint32_t blue : kLevels)
                x_palette[i++] = Scaled(red, green, blue);
    r_count = 216;
    return true;
}

bool QVImageBitmapMakeOptimalPalette(const QVImageBitmap* bitmap, uint32_t count,
                                     QVColor*& x_palette) {
    uint64_t pixels = uint64_t{bitmap->width} * bitmap->height;
    void* block = nullptr;
    // One entry a pixel is the worst case, when no two pixels share a colour.
    if (!QVMemoryAllocate(sizeof(QVImageColorEntry) * (pixels == 0 ? 1 : pixels), block))
        return false;
    auto* entries = static_cast<QVImageColorEntry*>(block);
    uint32_t collected = 0;
    for (uint32_t y = 0; y < bitmap->height; ++y) {
        const uint32_t* row = Row(bitmap, y);
        for (uint32_t x = 0; x < bitmap->width; ++x) {
            if (row[x] >> 24 == 0) continue;
            entries[collected++] = {uint8_t(Channel(row[x], 16)), uint8_t(Channel(row[x], 8)),
                                    uint8_t(Channel(row[x], 0)), 0, 0};
        }
    }
    uint32_t distinct = collected;
    // A single pixel skips the merge and keeps a count of 0, which the direct copy below does not
    // read.
    if (collected > 1) {
        std::sort(entries, entries + collected,
                  [](const QVImageColorEntry& a, const QVImageColorEntry& b) {
                      return SortKey(a) < SortKey(b);
                  });
        // Merges runs of equal keys in place. The write position never passes the read position,
        // so no unread entry is overwritten.
        distinct = 0;
        for (uint32_t i = 0; i < collected; ++i) {
            if (distinct > 0 && SortKey(entries[distinct - 1]) == SortKey(entries[i])) {
                entries[distinct - 1].count += 1;
            } else {
                entries[distinct] = entries[i];
                entries[distinct++].count = 1;
            }
        }
    }
    // Works on a local pointer so that the caller's is not changed when a later step fails.
    QVColor* palette = x_palette;
    if (!AllocateColours(count, palette)) {
        QVMemoryDeallocate(entries);
        return false;
    }
    bool made = true;
    if (distinct <= count) {
        for (uint32_t i = 0; i < count; ++i)
            palette[i] = i < distinct ? Scaled(entries[i].red, entries[i].green, entries[i].blue)
                                      : QVColor{0, 0, 0};
    } else {
        void* cut = nullptr;
        made = QVMemoryAllocate(sizeof(QVImageCutColor) * count, cut) &&
               QVImageMedianCut(entries, distinct, count, static_cast<QVImageCutColor*>(cut));
        if (made) {
            auto* colours = static_cast<QVImageCutColor*>(cut);
            for (uint32_t i = 0; i < count; ++i)
                palette[i] = Scaled(colours[i].red, colours[i].green, colours[i].blue);
        }
        QVMemoryDeallocate(cut);
    }
    QVMemoryDeallocate(entries);
    if (!made) {
        // Only a block allocated here is freed; a palette the caller supplied stays the caller's.
        if (palette != x_palette) QVMemoryDeallocate(palette);
        return false;
    }
    x_palette = palette;
    return true;
}

// Splits the head of the work list until there are enough boxes or no box can be split, then
// averages each box. The boxes come from raw memory: first and last are set here or by Split, the
// measurements by Measure and next by Place.
bool QVImageMedianCut(QVImageColorEntry* entries, uint32_t entry_count, uint32_t colour_count,
                      QVImageCutColor* r_colours) {
    if (entry_count == 0 || colour_count == 0) return false;
    // Each split makes one box; there are never more than the colours asked for.
    void* block = nullptr;
    if (!QVMemoryAllocate(sizeof(Box) * colour_count, block)) return false;
    Box* boxes = static_cast<Box*>(block);
    Box* work = nullptr;
    Box* done = nullptr;
    uint32_t made = 1;
    boxes[0].first = 0;
    boxes[0].last = entry_count - 1;
    Measure(entries, boxes[0]);
    Place(work, done, &boxes[0]);
    while (made < colour_count && work != nullptr) {
        Box* box = work;
        work = box->next;
        Box* upper = &boxes[made++];
        Split(entries, *box, *upper);
        Place(work, done, box);
        Place(work, done, upper);
    }
    // Boxes still on the work list count as finished too. They are pushed on one by one from the
    // head, so the last one taken supplies the first colour and the single-colour boxes follow.
    while (work != nullptr) {
        Box* box = work;
        work = box->next;
        box->next = done;
        done = box;
    }
    uint32_t i = 0;
    for (Box* box = done; box != nullptr && i < colour_count; box = box->next, ++i) {
        uint32_t sums[3] = {0, 0, 0};
        for (uint32_t e = box->first; e <= box->last; ++e)
            for (uint32_t c = 0; c < 3; ++c)
                sums[c] += entries[e].count * EntryChannel(entries[e], c);
        // Adding half the population rounds the mean to nearest. Three pixels of 10 and one of 13
        // sum to 43, and (43 + 2) / 4 gives 11.
        uint32_t half = box->population / 2;
        r_colours[i] = {uint8_t((sums[0] + half) / box->population),
                        uint8_t((sums[1] + half) / box->population),
                        uint8_t((sums[2] + half) / box->population)};
    }
    // When the boxes ran out before the colours did, the remaining colours are black.
    for (; i < colour_count; ++i)
        r_colours[i] = {0, 0, 0};
    QVMemoryDeallocate(boxes);
    return true;
}

bool QVImageParsePaletteColors(QVStringRef text, uint32_t& r_count, QVColor*& r_colours) {
    uint32_t length = QVStringGetLength(text);
    if (length == 0) return false;
    // A line more than there are newlines, so a text ending in a newline has an empty last line,
    // which is parsed like the others.
    uint32_t lines = 1;
    for (uint32_t at = 0, found = 0;
         QVStringFirstIndexOfChar(text, '\n', at, kQVStringCompareExact, found); at = found + 1)
        ++lines;
    QVColor* colours = nullptr;
    if (!AllocateColours(lines, colours)) return false;
    uint32_t start = 0;
    for (uint32_t line = 0; line < lines; ++line) {
        uint32_t end = length;
        // The last line has no newline after it, so its end is set to the text's length whatever
        // the failed search left there.
        if (!QVStringFirstIndexOfChar(text, '\n', start, kQVStringCompareExact, end)) end = length;
        QVStringRef piece = nullptr;
        bool parsed = QVStringCopySubstring(text, {start, end - start}, piece) &&
                      QVDisplayParseColor(piece, colours[line]);
        // Released before the result is tested, so that both outcomes let go of the piece.
        QVValueRelease(piece);
        if (!parsed) {
            QVMemoryDeallocate(colours);
            return false;
        }
        start = end + 1;
    }
    r_count = lines;
    r_colours = colours;
    return true;
}

bool QVImageBitmapToIndexedForExport(const QVImageBitmap* bitmap, bool dither,
                                     QVImageIndexedBitmap*& r_indexed) {
    if (QVImageBitmapToIndexed(bitmap, r_indexed)) return true;
    // 255 colours leave one of the 256 places free for the transparent index the quantiser may
    // append.
    QVColor palette[255];
    for (uint32_t i = 0; i < 255; ++i)
        QVDisplayGetPaletteColor(i, palette[i]);
    return QVImageBitmapQuantize(bitmap, palette, 255, dither, true, r_indexed);
}

bool QVImageBitmapToIndexedWithSettings(const QVImageBitmap* bitmap, uint32_t kind,
                                        const QVColor* custom, uint32_t count, bool dither,
                                        bool keep_transparency, QVImageIndexedBitmap*& r_indexed) {
    if (kind != kQVImagePaletteWeb && kind != kQVImagePaletteOptimal &&
        kind != kQVImagePaletteCustom)
        return false;
    // Flattening changes pixels, so it is done on a copy and the caller's bitmap stays as it was.
    QVImageBitmap* copy = nullptr;
    if (!QVImageBitmapCopy(bitmap, copy)) return false;
    QVImageBitmapFlattenAlpha(copy, keep_transparency);
    // Read after flattening, so a place is reserved only if the flattened copy still has
    // transparency.
    uint32_t reserved = keep_transparency && copy->has_transparency ? 1 : 0;
    uint32_t bits = count <= 2 ? 1 : count <= 4 ? 2 : count <= 16 ? 4 : 8;
    // With a count of 16 and a reserved place, 4 bits give 16 - 1 = 15 colours; a count of 10
    // keeps all 10, as 15 is more than enough.
    uint32_t wanted = std::min((1u << bits) - reserved, count);
    QVColor* palette = nullptr;
    bool made = false;
    if (kind == kQVImagePaletteWeb) {
        // The web palette sets wanted to 216 whatever count was given, which still leaves room for
        // a transparent index.
        made = QVImageMakeWebPalette(wanted, palette);
    } else if (kind == kQVImagePaletteOptimal) {
        made = wanted > 0 && QVImageBitmapMakeOptimalPalette(copy, wanted, palette);
    } else {
        made = custom != nullptr && AllocateColours(wanted, palette);
        if (made) std::copy(custom, custom + wanted, palette);
    }
    made = made && QVImageBitmapQuantize(copy, palette, wanted, dither, reserved != 0, r_indexed);
    // The indexed bitmap has its own copy of the entries, so the palette can go whether or not the
    // mapping succeeded.
    QVMemoryDeallocate(palette);
    QVImageBitmapDestroy(copy);
    return made;
}

}  // extern "C"
