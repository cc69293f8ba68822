// Paragraphs of styled runs: keeping the runs normalised, editing by offsets, and the packed
// byte form of a paragraph list that the clipboard carries.
#include "engine/text/paragraph_list.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "foundation/data.h"

namespace {

constexpr char16_t kLineFeed = 0x0A;
constexpr char16_t kParagraphSeparator = 0x2029;

int32_t Clamp(int32_t value, int32_t low, int32_t high) {
    return value < low ? low : (value > high ? high : value);
}

}  // namespace

// ---- Runs ---------------------------------------------------------------------------------

bool QVTextRun::SameStyle(const QVTextRun& other) const {
    return text_font == other.text_font && text_size == other.text_size &&
           text_style == other.text_style && text_color == other.text_color &&
           background_color == other.background_color && text_shift == other.text_shift &&
           link_text == other.link_text && image_source == other.image_source;
}

void QVTextParagraph::ResetBlocks() {
    if (!blocks.empty()) return;
    QVTextRun block;
    block.size = GetLength();
    blocks.push_back(block);
}

void QVTextParagraph::NormalizeBlocks() {
    ResetBlocks();
    std::vector<QVTextRun> kept;
    kept.reserve(blocks.size());
    for (const QVTextRun& block : blocks) {
        if (block.size <= 0) continue;
        if (!kept.empty() && kept.back().SameStyle(block)) {
            kept.back().size += block.size;
            continue;
        }
        kept.push_back(block);
    }
    // An empty paragraph keeps its first run, so that typing there keeps its style.
    if (kept.empty()) {
        kept.push_back(blocks.front());
        kept.back().size = GetLength();
    }
    int32_t index = 0;
    for (QVTextRun& block : kept) {
        block.index = index;
        index += block.size;
    }
    blocks = std::move(kept);
}

// ---- Editing ------------------------------------------------------------------------------

void QVTextParagraph::InsertText(int32_t offset, const std::u16string& units) {
    if (units.empty()) return;
    ResetBlocks();
    offset = Clamp(offset, 0, GetLength());
    text.insert(size_t(offset), units);
    int32_t added = int32_t(units.size());
    // The run that ends at the offset takes the text; at offset 0 the first run does.
    bool grown = false;
    for (QVTextRun& block : blocks) {
        if (grown) {
            block.index += added;
        } else if (offset >= block.index && offset <= block.index + block.size) {
            block.size += added;
            grown = true;
        }
    }
}

void QVTextParagraph::DeleteRange(int32_t start, int32_t end) {
    ResetBlocks();
    start = Clamp(start, 0, GetLength());
    end = Clamp(end, start, GetLength());
    if (end == start) return;
    text.erase(size_t(start), size_t(end - start));
    for (QVTextRun& block : blocks) {
        int32_t first = block.index, last = block.index + block.size;
        int32_t cut_first = std::max(first, start), cut_last = std::min(last, end);
        int32_t cut = cut_last > cut_first ? cut_last - cut_first : 0;
        block.size -= cut;
        if (first >= end)
            block.index = first - (end - start);
        else if (first > start)
            block.index = start;
    }
    NormalizeBlocks();
}

QVTextParagraph QVTextParagraph::CopyRange(int32_t start, int32_t end) const {
    start = Clamp(start, 0, GetLength());
    end = Clamp(end, start, GetLength());
    QVTextParagraph piece = *this;
    piece.text = text.substr(size_t(start), size_t(end - start));
    piece.blocks.clear();
    for (const QVTextRun& block : blocks) {
        int32_t first = std::max(block.index, start);
        int32_t last = std::min(block.index + block.size, end);
        if (last <= first) continue;
        QVTextRun copy = block;
        copy.index = first - start;
        copy.size = last - first;
        piece.blocks.push_back(copy);
    }
    // An empty piece keeps the style of the run the range lies in.
    if (piece.blocks.empty()) {
        for (const QVTextRun& block : blocks) {
            if (start < block.index || start > block.index + block.size) continue;
            piece.blocks.push_back(block);
            break;
        }
        if (!piece.blocks.empty()) piece.blocks.front().index = 0;
        if (!piece.blocks.empty()) piece.blocks.front().size = 0;
    }
    piece.NormalizeBlocks();
    return piece;
}

void QVTextParagraph::Append(const QVTextParagraph& other) {
    ResetBlocks();
    int32_t length = GetLength();
    text += other.text;
    if (other.blocks.empty()) {
        if (!other.text.empty()) {
            QVTextRun block;
            block.index = length;
            block.size = other.GetLength();
            blocks.push_back(block);
        }
    } else {
        for (QVTextRun block : other.blocks) {
            block.index += length;
            blocks.push_back(block);
        }
    }
    NormalizeBlocks();
}

QVTextParagraph QVTextParagraph::Split(int32_t offset) {
    offset = Clamp(offset, 0, GetLength());
    QVTextParagraph tail = CopyRange(offset, GetLength());
    DeleteRange(offset, GetLength());
    return tail;
}

// ---- Lists --------------------------------------------------------------------------------

int32_t QVParagraphListCountChars(const QVParagraphList& paragraphs) {
    int64_t count = 0;
    for (const QVTextParagraph& paragraph : paragraphs)
        count += paragraph.GetLength() + 1;
    return int32_t(std::min<int64_t>(count, std::numeric_limits<int32_t>::max()));
}

void QVParagraphListLocate(const QVParagraphList& paragraphs, int32_t offset, int32_t& r_paragraph,
                           int32_t& r_offset) {
    int32_t start = 0;
    int32_t last = int32_t(paragraphs.size()) - 1;
    for (int32_t i = 0; i < last; ++i) {
        int32_t length = paragraphs[size_t(i)].GetLength();
        if (offset <= start + length) {
            r_paragraph = i;
            r_offset = std::max(offset - start, 0);
            return;
        }
        start += length + 1;
    }
    r_paragraph = std::max(last, 0);
    r_offset = last < 0 ? 0 : Clamp(offset - start, 0, paragraphs[size_t(last)].GetLength());
}

int32_t QVParagraphListStartOf(const QVParagraphList& paragraphs, int32_t paragraph) {
    int32_t start = 0;
    for (int32_t i = 0; i < paragraph && size_t(i) < paragraphs.size(); ++i)
        start += paragraphs[size_t(i)].GetLength() + 1;
    return start;
}

QVParagraphList QVParagraphListCopyRange(const QVParagraphList& paragraphs, int32_t start,
                                         int32_t end) {
    QVParagraphList pieces;
    if (paragraphs.empty() || end < start) return pieces;
    int32_t first, first_offset, last, last_offset;
    QVParagraphListLocate(paragraphs, start, first, first_offset);
    QVParagraphListLocate(paragraphs, end, last, last_offset);
    for (int32_t i = first; i <= last; ++i) {
        const QVTextParagraph& paragraph = paragraphs[size_t(i)];
        int32_t from = i == first ? first_offset : 0;
        int32_t to = i == last ? last_offset : paragraph.GetLength();
        pieces.push_back(paragraph.CopyRange(from, to));
    }
    return pieces;
}

void QVParagraphListDeleteRange(QVParagraphList& x_paragraphs, int32_t start, int32_t end) {
    if (x_paragraphs.empty() || end <= start) return;
    int32_t first, first_offset, last, last_offset;
    QVParagraphListLocate(x_paragraphs, start, first, first_offset);
    QVParagraphListLocate(x_paragraphs, end, last, last_offset);
    if (first == last) {
        x_paragraphs[size_t(first)].DeleteRange(first_offset, last_offset);
        return;
    }
    QVTextParagraph& head = x_paragraphs[size_t(first)];
    head.DeleteRange(first_offset, head.GetLength());
    const QVTextParagraph& tail = x_paragraphs[size_t(last)];
    head.Append(tail.CopyRange(last_offset, tail.GetLength()));
    x_paragraphs.erase(x_paragraphs.begin() + first + 1, x_paragraphs.begin() + last + 1);
}

int32_t QVParagraphListInsert(QVParagraphList& x_paragraphs, int32_t offset,
                              const QVParagraphList& pieces) {
    if (x_paragraphs.empty()) x_paragraphs.emplace_back().ResetBlocks();
    int32_t at, at_offset;
    QVParagraphListLocate(x_paragraphs, offset, at, at_offset);
    int32_t start = QVParagraphListStartOf(x_paragraphs, at) + at_offset;
    if (pieces.empty()) return start;
    QVTextParagraph& target = x_paragraphs[size_t(at)];
    if (pieces.size() == 1) {
        const QVTextParagraph& piece = pieces.front();
        QVTextParagraph tail = target.Split(at_offset);
        target.Append(piece);
        target.Append(tail);
        return start + piece.GetLength();
    }
    QVTextParagraph tail = target.Split(at_offset);
    target.Append(pieces.front());
    std::vector<QVTextParagraph> middle(pieces.begin() + 1, pieces.end());
    int32_t end = start + pieces.front().GetLength() + 1;
    for (size_t i = 1; i + 1 < pieces.size(); ++i)
        end += pieces[i].GetLength() + 1;
    end += pieces.back().GetLength();
    middle.back().Append(tail);
    x_paragraphs.insert(x_paragraphs.begin() + at + 1, middle.begin(), middle.end());
    return end;
}

QVParagraphList QVParagraphListFromText(const std::u16string& text) {
    QVParagraphList paragraphs;
    size_t start = 0;
    for (;;) {
        size_t end = start;
        while (end < text.size() && text[end] != kLineFeed && text[end] != kParagraphSeparator)
            end += 1;
        QVTextParagraph& paragraph = paragraphs.emplace_back();
        paragraph.text = text.substr(start, end - start);
        paragraph.ResetBlocks();
        if (end == text.size()) break;
        start = end + 1;
    }
    return paragraphs;
}

// ---- The packed form ----------------------------------------------------------------------
//
// "ZQST", a version byte (1), the paragraph count, then each paragraph: its text (a count of
// UTF-16 units and the units), a mask of the attributes present and their values, its direction
// and its runs (a count, then each run's index, size, mask and values). Integers are
// little-endian; a string is a byte count and its native bytes.

namespace {

constexpr char kPackMagic[4] = {'Z', 'Q', 'S', 'T'};
constexpr uint8_t kPackVersion = 1;

enum : uint16_t {
    kHasTextAlign = 0x001,
    kHasFirstIndent = 0x002,
    kHasLeftIndent = 0x004,
    kHasRightIndent = 0x008,
    kHasSpaceAbove = 0x010,
    kHasSpaceBelow = 0x020,
    kHasListStyle = 0x040,
    kHasListDepth = 0x080,
    kHasParagraphBackground = 0x100,
    kParagraphMask = 0x1FF,
};

enum : uint8_t {
    kHasTextFont = 0x01,
    kHasTextSize = 0x02,
    kHasTextStyle = 0x04,
    kHasTextColor = 0x08,
    kHasBackgroundColor = 0x10,
    kHasTextShift = 0x20,
    kHasLinkText = 0x40,
    kHasImageSource = 0x80,
};

// The smallest a paragraph and a run can be packed in.
constexpr size_t kParagraphMinimum = 4 + 2 + 1 + 4;
constexpr size_t kBlockMinimum = 4 + 4 + 1;

class Writer {
public:
    void Bytes(const void* bytes, size_t count) {
        auto from = static_cast<const uint8_t*>(bytes);
        out.insert(out.end(), from, from + count);
    }
    void U8(uint8_t value) { out.push_back(value); }
    void U16(uint16_t value) {
        for (int i = 0; i < 2; ++i)
            out.push_back(uint8_t(value >> (8 * i)));
    }
    void U32(uint32_t value) {
        for (int i = 0; i < 4; ++i)
            out.push_back(uint8_t(value >> (8 * i)));
    }
    void String(const std::string& text) {
        U32(uint32_t(text.size()));
        Bytes(text.data(), text.size());
    }

    std::vector<uint8_t> out;
};

class Reader {
public:
    Reader(const uint8_t* bytes, size_t count) : at_(bytes), left_(count) {}

    size_t Left() const { return left_; }
    bool Bytes(void* r_bytes, size_t count) {
        if (count > left_) return false;
        if (count != 0) std::memcpy(r_bytes, at_, count);
        at_ += count;
        left_ -= count;
        return true;
    }
    bool U8(uint8_t& r_value) { return Bytes(&r_value, 1); }
    bool U16(uint16_t& r_value) {
        uint8_t b[2];
        if (!Bytes(b, 2)) return false;
        r_value = uint16_t(b[0] | (b[1] << 8));
        return true;
    }
    bool U32(uint32_t& r_value) {
        uint8_t b[4];
        if (!Bytes(b, 4)) return false;
        r_value = uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) |
                  (uint32_t(b[3]) << 24);
        return true;
    }
    bool I32(int32_t& r_value) {
        uint32_t value;
        if (!U32(value)) return false;
        r_value = int32_t(value);
        return true;
    }
    // A count of items of at least `minimum` bytes each that the rest can hold.
    bool Count(size_t minimum, uint32_t& r_count) {
        return U32(r_count) && r_count <= left_ / minimum;
    }
    bool String(std::string& r_text) {
        uint32_t count;
        if (!U32(count) || count > left_) return false;
        r_text.assign(reinterpret_cast<const char*>(at_), count);
        at_ += count;
        left_ -= count;
        return true;
    }
    bool Colour(uint32_t& r_colour) { return U32(r_colour) && r_colour <= 0xFFFFFF; }

private:
    const uint8_t* at_;
    size_t left_;
};

void PackParagraph(Writer& w, const QVTextParagraph& p) {
    w.U32(uint32_t(p.text.size()));
    for (char16_t unit : p.text)
        w.U16(uint16_t(unit));
    uint16_t mask = (p.text_align ? kHasTextAlign : 0) | (p.first_indent ? kHasFirstIndent : 0) |
                    (p.left_indent ? kHasLeftIndent : 0) | (p.right_indent ? kHasRightIndent : 0) |
                    (p.space_above ? kHasSpaceAbove : 0) | (p.space_below ? kHasSpaceBelow : 0) |
                    (p.list_style ? kHasListStyle : 0) | (p.list_depth ? kHasListDepth : 0) |
                    (p.background_color ? kHasParagraphBackground : 0);
    w.U16(mask);
    if (p.text_align) w.U8(*p.text_align);
    for (const std::optional<int32_t>* value :
         {&p.first_indent, &p.left_indent, &p.right_indent, &p.space_above, &p.space_below})
        if (*value) w.U32(uint32_t(**value));
    if (p.list_style) w.U8(*p.list_style);
    if (p.list_depth) w.U8(*p.list_depth);
    if (p.background_color) w.U32(*p.background_color);
    w.U8(uint8_t(p.direction));
    w.U32(uint32_t(p.blocks.size()));
    for (const QVTextRun& b : p.blocks) {
        w.U32(uint32_t(b.index));
        w.U32(uint32_t(b.size));
        uint8_t bits = (b.text_font ? kHasTextFont : 0) | (b.text_size ? kHasTextSize : 0) |
                       (b.text_style ? kHasTextStyle : 0) | (b.text_color ? kHasTextColor : 0) |
                       (b.background_color ? kHasBackgroundColor : 0) |
                       (b.text_shift ? kHasTextShift : 0) | (b.link_text ? kHasLinkText : 0) |
                       (b.image_source ? kHasImageSource : 0);
        w.U8(bits);
        if (b.text_font) w.String(*b.text_font);
        if (b.text_size) w.U16(*b.text_size);
        if (b.text_style) w.U16(*b.text_style);
        if (b.text_color) w.U32(*b.text_color);
        if (b.background_color) w.U32(*b.background_color);
        if (b.text_shift) w.U16(uint16_t(*b.text_shift));
        if (b.link_text) w.String(*b.link_text);
        if (b.image_source) w.String(*b.image_source);
    }
}

bool UnpackBlock(Reader& r, QVTextRun& b) {
    uint8_t bits;
    if (!r.I32(b.index) || !r.I32(b.size) || !r.U8(bits)) return false;
    std::string text;
    uint16_t u16;
    uint32_t u32;
    if (bits & kHasTextFont) {
        if (!r.String(text)) return false;
        b.text_font = text;
    }
    if (bits & kHasTextSize) {
        if (!r.U16(u16)) return false;
        b.text_size = u16;
    }
    if (bits & kHasTextStyle) {
        if (!r.U16(u16)) return false;
        b.text_style = u16;
    }
    if (bits & kHasTextColor) {
        if (!r.Colour(u32)) return false;
        b.text_color = u32;
    }
    if (bits & kHasBackgroundColor) {
        if (!r.Colour(u32)) return false;
        b.background_color = u32;
    }
    if (bits & kHasTextShift) {
        if (!r.U16(u16)) return false;
        b.text_shift = int16_t(u16);
    }
    if (bits & kHasLinkText) {
        if (!r.String(text)) return false;
        b.link_text = text;
    }
    if (bits & kHasImageSource) {
        if (!r.String(text)) return false;
        b.image_source = text;
    }
    return true;
}

bool UnpackParagraph(Reader& r, QVTextParagraph& p) {
    uint32_t length;
    if (!r.U32(length) || length > r.Left() / 2 ||
        length >= uint32_t(std::numeric_limits<int32_t>::max()))
        return false;
    p.text.resize(length);
    for (char16_t& unit : p.text) {
        uint16_t value;
        if (!r.U16(value) || value == kLineFeed || value == kParagraphSeparator) return false;
        unit = char16_t(value);
    }
    uint16_t mask;
    if (!r.U16(mask) || (mask & ~kParagraphMask) != 0) return false;
    uint8_t u8;
    uint32_t u32;
    if (mask & kHasTextAlign) {
        if (!r.U8(u8) || u8 > 3) return false;
        p.text_align = u8;
    }
    const uint16_t indents[] = {kHasFirstIndent, kHasLeftIndent, kHasRightIndent, kHasSpaceAbove,
                                kHasSpaceBelow};
    std::optional<int32_t>* values[] = {&p.first_indent, &p.left_indent, &p.right_indent,
                                        &p.space_above, &p.space_below};
    for (size_t i = 0; i < std::size(indents); ++i) {
        if ((mask & indents[i]) == 0) continue;
        int32_t value;
        if (!r.I32(value)) return false;
        *values[i] = value;
    }
    if (mask & kHasListStyle) {
        if (!r.U8(u8)) return false;
        p.list_style = u8;
    }
    if (mask & kHasListDepth) {
        if (!r.U8(u8)) return false;
        p.list_depth = u8;
    }
    if (mask & kHasParagraphBackground) {
        if (!r.Colour(u32)) return false;
        p.background_color = u32;
    }
    if (!r.U8(u8) || (int8_t(u8) < -1 || int8_t(u8) > 1)) return false;
    p.direction = int8_t(u8);
    uint32_t count;
    if (!r.Count(kBlockMinimum, count)) return false;
    p.blocks.resize(count);
    // The runs tile the text in order, from 0 to its end.
    int64_t next = 0;
    for (QVTextRun& block : p.blocks) {
        if (!UnpackBlock(r, block) || block.index != next || block.size < 0) return false;
        next += block.size;
    }
    return count == 0 || next == int64_t(length);
}

}  // namespace

bool QVStyledTextPack(const QVParagraphList& paragraphs, QVDataRef& r_data) {
    Writer w;
    w.Bytes(kPackMagic, sizeof kPackMagic);
    w.U8(kPackVersion);
    w.U32(uint32_t(paragraphs.size()));
    for (const QVTextParagraph& paragraph : paragraphs)
        PackParagraph(w, paragraph);
    return QVDataCreateWithBytes(w.out.data(), uint32_t(w.out.size()), r_data);
}

bool QVStyledTextUnpack(QVDataRef data, QVParagraphList& r_paragraphs) {
    if (data == nullptr) return false;
    Reader r(QVDataGetBytePtr(data), QVDataGetLength(data));
    char magic[sizeof kPackMagic];
    uint8_t version;
    uint32_t count;
    if (!r.Bytes(magic, sizeof magic) || std::memcmp(magic, kPackMagic, sizeof magic) != 0 ||
        !r.U8(version) || version != kPackVersion || !r.Count(kParagraphMinimum, count))
        return false;
    QVParagraphList paragraphs(count);
    for (QVTextParagraph& paragraph : paragraphs)
        if (!UnpackParagraph(r, paragraph)) return false;
    if (r.Left() != 0) return false;
    r_paragraphs = std::move(paragraphs);
    return true;
}
