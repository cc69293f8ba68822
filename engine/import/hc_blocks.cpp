// The blocks of a HyperCard data fork and the records they give.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine/import/hc_import.h"
#include "engine/objects/io_primitives.h"

namespace {

// A block's bytes with reads that never leave it: a read past the end marks the view bad.
class Bytes {
public:
    // The view borrows the bytes and neither copies nor frees them, so the buffer must outlive it.
    // Copying a view copies its bad mark too, and from then on each copy keeps its own.
    Bytes(const uint8_t* bytes, size_t count) : bytes_(bytes), count_(count) {}
    size_t Size() const { return count_; }
    bool Bad() const { return bad_; }
    // Written as a subtraction because at + length could wrap round. With a count of 10, four
    // bytes at 8 fail since 4 > 2, and zero bytes at 10 pass.
    bool Has(size_t at, size_t length) const { return at <= count_ && length <= count_ - at; }
    uint8_t U8(size_t at) {
        if (!Has(at, 1)) return Fail();
        return bytes_[at];
    }
    uint16_t U16(size_t at) {
        if (!Has(at, 2)) return Fail();
        return uint16_t(bytes_[at] << 8 | bytes_[at + 1]);
    }
    uint32_t U32(size_t at) {
        if (!Has(at, 4)) return Fail();
        return uint32_t(bytes_[at]) << 24 | uint32_t(bytes_[at + 1]) << 16 |
               uint32_t(bytes_[at + 2]) << 8 | bytes_[at + 3];
    }
    // The zero-terminated text at the offset; r_next is past its zero byte.
    std::string Text(size_t at, size_t& r_next) {
        if (at >= count_) {
            Fail();
            r_next = count_;
            return {};
        }
        const void* zero = std::memchr(bytes_ + at, 0, count_ - at);
        // Text with no zero byte before the end counts as damage instead of running to the end.
        // r_next is then the end of the view, so a following read fails as well.
        if (zero == nullptr) {
            Fail();
            r_next = count_;
            return {};
        }
        size_t end = size_t(static_cast<const uint8_t*>(zero) - bytes_);
        r_next = end + 1;
        return std::string(reinterpret_cast<const char*>(bytes_ + at), end - at);
    }
    // Unchecked, unlike the reads above: the caller must have tested the range with Has first.
    const uint8_t* At(size_t at) const { return bytes_ + at; }

private:
    // The mark is never taken back, and the failed read gives 0. A caller can therefore read a row
    // of fields and test Bad once after the last, before it trusts any of them.
    uint8_t Fail() {
        bad_ = true;
        return 0;
    }
    const uint8_t* bytes_;
    size_t count_;
    bool bad_ = false;
};

std::string Script(const std::string& bytes) {
    return QVHcConvertScript(bytes.data(), bytes.size());
}

// One part entry; false when it runs past its block or is not a part.
bool ParsePart(Bytes& block, size_t at, QVHcPart& r_part) {
    r_part.type = block.U8(at + 4);
    r_part.part_id = block.U16(at + 2);
    // Two separate bytes make one word, the byte at 5 high and the byte at 14 low: 0x80 and 0x23
    // give 0x8023. The builder's rule tables test bits of this word.
    r_part.flags = uint16_t(block.U8(at + 5) << 8 | block.U8(at + 14));
    int16_t top = int16_t(block.U16(at + 6));
    int16_t left = int16_t(block.U16(at + 8));
    int16_t bottom = int16_t(block.U16(at + 10));
    int16_t right = int16_t(block.U16(at + 12));
    r_part.left = left;
    r_part.top = top;
    // Both edges are counted, so left 10 and right 109 give a width of 100. Edges stored the wrong
    // way round give zero or less here; RectOf in the builder raises a negative size to zero.
    r_part.width = int16_t(right - left + 1);
    r_part.height = int16_t(bottom - top + 1);
    r_part.style = block.U8(at + 15);
    r_part.title_width = block.U16(at + 16);
    r_part.icon = int16_t(block.U16(at + 18));
    // Only the low byte is kept, so a stored 0xFFFF becomes 0xFF, the value the builder takes as
    // right-aligned.
    r_part.text_align = uint8_t(block.U16(at + 20));
    r_part.font = block.U16(at + 22);
    r_part.text_size = block.U16(at + 24);
    r_part.hc_text_style = block.U16(at + 26);
    r_part.text_style = QVHcConvertTextStyle(r_part.hc_text_style);
    r_part.line_height = block.U16(at + 28);
    size_t next = 0;
    r_part.name = block.Text(at + 30, next);
    // The name has no stored length, so the script can only be found from the name's end. One byte
    // after the name's zero byte is stepped over.
    std::string script = block.Text(next + 1, next);
    r_part.script = Script(script);
    return !block.Bad();
}

// One contents entry of the version; r_next is where the next begins.
bool ParseContents(Bytes& block, size_t at, uint8_t version, uint32_t card_id,
                   QVHcContents& r_contents, size_t& r_next) {
    // The sign tells the two layers apart: -3 is part 3 of the card, 3 is part 3 of the
    // background.
    int16_t number = int16_t(block.U16(at));
    r_contents.card_id = card_id;
    r_contents.card_part = number < 0;
    r_contents.part_number = uint16_t(number < 0 ? -number : number);
    // Version 1 entries have neither a length nor style runs. The text's zero byte is the only
    // thing that tells where the next entry lies.
    if (version == 1) {
        size_t end = 0;
        std::string text = block.Text(at + 2, end);
        r_contents.text = QVHcConvertText(text.data(), text.size());
        r_next = end + 2;
        return !block.Bad();
    }
    size_t length = block.U16(at + 2);
    if (block.Bad() || !block.Has(at + 4, length)) return false;
    // Entries are padded to an even length: with a length of 5 the next one starts 6 bytes after
    // the text area's start. It is set before the early return so that the caller can step over an
    // empty entry.
    r_next = at + 4 + ((length + 1) & ~size_t(1));
    if (length == 0) return true;
    uint16_t head = block.U16(at + 4);
    size_t text_at = 0, text_length = 0;
    // With the high bit clear there are no runs, and only the first byte of the area stands before
    // the text, which is why one is taken off the length.
    if ((head & 0x8000) == 0) {
        text_at = at + 5;
        text_length = length - 1;
    } else {
        size_t format_length = head & 0x7FFF;
        // The format length counts its own two bytes, so less than 2 is impossible. More than the
        // whole length would make the subtraction for text_length wrap round.
        if (format_length < 2 || format_length > length) return false;
        // A head of 0x800A means 10 bytes of format: 2 for the head and 8 for four words, that is
        // two pairs of text offset and style number.
        for (size_t k = 0; k + 1 < format_length / 2; ++k)
            r_contents.runs.push_back(block.U16(at + 6 + 2 * k));
        text_at = at + 4 + format_length;
        text_length = length - format_length;
    }
    // The text ends at its first zero byte, if it has one.
    const uint8_t* text = block.At(text_at);
    const void* zero = std::memchr(text, 0, text_length);
    if (zero != nullptr) text_length = size_t(static_cast<const uint8_t*>(zero) - text);
    r_contents.text = QVHcConvertText(reinterpret_cast<const char*>(text), text_length);
    // The text's length closes the list, so a list of whole pairs ends up with an odd count and
    // BuildText can tell where the last run stops. QVHcConvertText gives one character for each
    // byte, which keeps the stored offsets valid.
    if (!r_contents.runs.empty()) r_contents.runs.push_back(uint16_t(r_contents.text.size()));
    return !block.Bad();
}

// Where the fixed fields of a card or background block lie, which depends on the version and the
// kind. The background offset is 0 for a background block and is not read there.
struct Offsets {
    size_t bitmap, flags, background, parts, contents, entries;
};

}  // namespace

// Turns single blocks into records of the import. Pages and list references are held back until
// OrderCards, because the order can only be worked out once all of them are in. The card and list
// layouts depend on the version, which ParseStack sets, so the stack block has to be read before
// those.
class QVHcBlockReader {
public:
    QVHcBlockReader(QVHcImport& import) : import_(import) {}

    bool ParseCard(Bytes block, bool is_card, QVHcCard& r_card) {
        bool v1 = import_.version == 1;
        Offsets at = is_card
                         ? (v1 ? Offsets{12, 18, 32, 36, 44, 50} : Offsets{16, 20, 36, 40, 48, 54})
                         : (v1 ? Offsets{12, 18, 0, 32, 40, 46} : Offsets{16, 20, 0, 36, 44, 50});
        r_card.id = block.U32(8);
        r_card.bitmap_id = block.U32(at.bitmap);
        r_card.flags = block.U8(at.flags);
        if (is_card) r_card.background_id = block.U32(at.background);
        uint16_t part_count = block.U16(at.parts);
        uint16_t contents_count = block.U16(at.contents);
        if (block.Bad()) return Damaged(is_card);
        // The builder numbers new objects upward from highest_id, so every stored card, background
        // and bitmap id must be counted in or a new object could take an id already in use.
        Raise(r_card.id);
        size_t offset = at.entries;
        for (uint16_t i = 0; i < part_count; ++i) {
            uint16_t size = block.U16(offset);
            // Each part gives its own size, and the next part is found by adding it. A size of
            // zero would leave the offset standing still, so it is refused as damage.
            if (block.Bad() || size == 0 || !block.Has(offset, size)) return Damaged(is_card);
            // The part gets a view of just its own bytes, so a name or script that lacks its zero
            // byte fails instead of running on into the next part.
            Bytes entry(block.At(offset), size);
            uint8_t type = entry.U8(4);
            if (type != kQVHcPartButton && type != kQVHcPartField) {
                if (is_card)
                    import_.Report("Error: Unknown object type %x", type);
                else
                    import_.Report("Error: bad object type %x", type);
                // The entry keeps its place in the part order as an unknown part.
                QVHcPart unknown;
                unknown.type = type;
                r_card.parts.push_back(std::move(unknown));
            } else {
                QVHcPart part;
                if (!ParsePart(entry, 0, part)) return Damaged(is_card);
                r_card.parts.push_back(std::move(part));
            }
            offset += size;
        }
        for (uint16_t i = 0; i < contents_count; ++i) {
            QVHcContents contents;
            size_t next = 0;
            if (!ParseContents(block, offset, import_.version, is_card ? r_card.id : 0, contents,
                               next))
                return Damaged(is_card);
            r_card.contents.push_back(std::move(contents));
            offset = next;
        }
        size_t next = 0;
        r_card.name = block.Text(offset, next);
        // The same variable can be both arguments, since the offset is passed by value before Text
        // writes the new one.
        r_card.script = Script(block.Text(next, next));
        if (block.Bad()) return Damaged(is_card);
        return true;
    }

    bool ParseStack(Bytes block) {
        uint8_t version = block.U8(108);
        if (block.Bad()) return Damaged("stack");
        if (version == 0) version = 1;
        if (version > 2) {
            import_.Report("Error: stack format version %d is not known", version);
            return false;
        }
        import_.version = version;
        uint16_t height = block.U16(440);
        uint16_t width = block.U16(442);
        if (block.Bad()) return Damaged("stack");
        // Version 1 stacks, and those with a zero in either dimension, get 512 by 342, the size of
        // the original Macintosh screen.
        if (version == 1 || width == 0 || height == 0) {
            width = 512;
            height = 342;
        }
        import_.card_width = width;
        import_.card_height = height;
        // The script starts at byte 1536. A block that ends there or earlier has no script, which
        // is not an error.
        if (block.Size() > 1536) {
            size_t next = 0;
            import_.stack_script = Script(block.Text(1536, next));
            if (block.Bad()) return Damaged("stack");
        }
        return true;
    }

    bool ParseStyles(Bytes block) {
        uint16_t count = uint16_t(block.U32(16));
        for (uint16_t i = 0; i < count; ++i) {
            // Records are 24 bytes long after a 24 byte head, so the third one starts at 72.
            size_t at = 24 + size_t(i) * 24;
            QVHcStyle style;
            style.number = uint16_t(block.U32(at));
            style.font = block.U16(at + 12);
            style.text_style = QVHcConvertTextStyle(block.U16(at + 14));
            style.size = block.U16(at + 16);
            if (block.Bad()) return Damaged("style table");
            import_.styles.push_back(style);
        }
        return true;
    }

    bool ParseFonts(Bytes block) {
        uint16_t count = block.U16(18);
        size_t at = 24;
        for (uint16_t i = 0; i < count; ++i) {
            QVHcFont font;
            font.number = block.U16(at);
            size_t next = 0;
            font.name = block.Text(at + 2, next);
            if (block.Bad()) return Damaged("font table");
            import_.fonts.push_back(std::move(font));
            // Entries start at even offsets. For an entry at 24 named "Geneva" the name fills 26
            // to 31, its zero byte is at 32, next is 33 and the following entry starts at 34.
            at = (next + 1) & ~size_t(1);
        }
        return true;
    }

    bool ParseList(Bytes block) {
        entry_size_ = block.U16(import_.version == 1 ? 24 : 28);
        have_list_ = true;
        // A reference is a page id and a count of cards. The list ends at a zero id or where fewer
        // than six bytes are left, so a full block needs no end mark.
        for (size_t at = 48; block.Has(at, 6); at += 6) {
            uint32_t page = block.U32(at);
            if (page == 0) break;
            references_.push_back({page, block.U16(at + 4)});
        }
        return !block.Bad() || Damaged("page list");
    }

    void KeepPage(const uint8_t* bytes, size_t size) {
        // The bytes are copied so that the page can be walked after the whole file has been read.
        // ParseFile refuses blocks under 12 bytes, so the id at 8 is there.
        pages_.push_back({Bytes(bytes, size).U32(8), std::vector<uint8_t>(bytes, bytes + size)});
    }

    // The card order: the pages the list names in its order, then the others in file order.
    // Without pages, or without the entry size to read them by, every card in file order.
    void OrderCards() {
        if (pages_.empty() || !have_list_ || entry_size_ < 5) {
            for (const QVHcCard& card : import_.cards) {
                import_.card_ids.push_back(card.id);
                import_.card_marks.push_back(0);
            }
            return;
        }
        // Keeps a page from being walked twice when the list names it twice. If two pages share an
        // id, the second reference to that id takes the second page.
        std::vector<bool> walked(pages_.size(), false);
        for (const Reference& reference : references_)
            for (size_t i = 0; i < pages_.size(); ++i)
                if (!walked[i] && pages_[i].id == reference.page) {
                    walked[i] = true;
                    WalkPage(pages_[i].bytes, reference.cards);
                    break;
                }
        for (size_t i = 0; i < pages_.size(); ++i)
            if (!walked[i]) WalkPage(pages_[i].bytes, UINT32_MAX);
    }

    // Both forms report and give false, so that a parser can return the call itself. A string
    // literal picks the other form, as a pointer fits it better than a bool.
    bool Damaged(bool is_card) { return Damaged(is_card ? "card" : "background"); }
    bool Damaged(const char* what) {
        import_.Report("Error: damaged %s block", what);
        return false;
    }
    void Raise(uint32_t id) {
        if (id > import_.highest_id) import_.highest_id = id;
    }

private:
    struct Reference {
        uint32_t page;
        uint32_t cards;
    };
    struct Page {
        uint32_t id;
        std::vector<uint8_t> bytes;
    };

    // Entries start at 24 and are entry_size_ apart: with a size of 16 the third is at 56. The
    // walk ends at the limit, at a zero id or at the end of the page, whichever comes first.
    void WalkPage(const std::vector<uint8_t>& bytes, uint32_t limit) {
        Bytes page(bytes.data(), bytes.size());
        for (size_t j = 0; j < limit; ++j) {
            size_t at = 24 + j * entry_size_;
            if (!page.Has(at, 5)) break;
            uint32_t id = page.U32(at);
            if (id == 0) break;
            import_.card_ids.push_back(id);
            // Marks and ids are pushed together because Build reads both lists by the same index.
            // Any value but zero means a marked card.
            import_.card_marks.push_back(page.U8(at + 4) & 0x10);
        }
    }

    QVHcImport& import_;
    uint16_t entry_size_ = 0;
    bool have_list_ = false;
    std::vector<Reference> references_;
    std::vector<Page> pages_;
};

void QVHcImport::Report(const char* format, ...) {
    char line[512];
    va_list args;
    va_start(args, format);
    // A longer line is cut to 511 characters; vsnprintf still ends it with a zero byte.
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    report.emplace_back(line);
}

bool QVHcImport::ParseFile(const uint8_t* bytes, size_t count) {
    QVHcForks forks;
    std::string error;
    if (!QVHcOpenContainer(bytes, count, forks, error)) {
        report.push_back(error);
        return false;
    }
    if (!forks.name.empty()) stack_name = forks.name;
    QVHcBlockReader reader(*this);
    // Holds until a stack block gives the real version.
    version = 2;
    size_t at = 0;
    bool tail = false;
    while (!tail) {
        Bytes rest(forks.data + at, forks.data_size - at);
        if (rest.Size() < 12) {
            Report("Error: the stack ends before its last block");
            return false;
        }
        uint32_t size = rest.U32(0);
        uint32_t type = rest.U32(4);
        // The stored size is not used for this type. The replacement is still tested against the
        // bytes that are left.
        if (type == 0xFFFF5354) size = 512;
        if (size < 12 || size > rest.Size()) {
            Report("Error: damaged block at offset %u", uint32_t(at));
            return false;
        }
        Bytes block(rest.At(0), size);
        char name[5];
        std::memcpy(name, block.At(4), 4);
        name[4] = 0;
        bool ok = true;
        if (std::strcmp(name, "STAK") == 0) {
            ok = reader.ParseStack(block);
        } else if (std::strcmp(name, "STBL") == 0) {
            ok = reader.ParseStyles(block);
        } else if (std::strcmp(name, "FTBL") == 0) {
            ok = reader.ParseFonts(block);
        } else if (std::strcmp(name, "LIST") == 0) {
            ok = reader.ParseList(block);
        } else if (std::strcmp(name, "PAGE") == 0) {
            reader.KeepPage(block.At(0), size);
        } else if (std::strcmp(name, "CARD") == 0 || std::strcmp(name, "BKGD") == 0) {
            bool is_card = name[0] == 'C';
            QVHcCard card;
            ok = reader.ParseCard(block, is_card, card);
            (is_card ? cards : backgrounds).push_back(std::move(card));
        } else if (std::strcmp(name, "BMAP") == 0) {
            QVHcPicture bitmap;
            bitmap.id = block.U32(8);
            bitmap.bytes.assign(block.At(0), block.At(0) + size);
            reader.Raise(bitmap.id);
            bitmaps.push_back(std::move(bitmap));
        } else if (std::strcmp(name, "TAIL") == 0) {
            tail = true;
        } else if (std::strcmp(name, "FREE") != 0 && std::strcmp(name, "PRNT") != 0 &&
                   std::strcmp(name, "PRFT") != 0 && std::strcmp(name, "PRST") != 0 &&
                   std::strcmp(name, "MAST") != 0) {
            Report("Error: unknown section type -> %x", type);
            // A type not known here is reported either way, but it stops the import only for a
            // BinHex container; otherwise the block is skipped by its size.
            if (forks.binhex) return false;
        }
        if (!ok) return false;
        at += size;
    }
    // Has to wait for the last block, since pages, list and cards are all needed for the order.
    reader.OrderCards();
    if (forks.resources != nullptr && forks.resources_size != 0)
        ParseResourceFork(forks.resources, forks.resources_size);
    return true;
}

// The first font with the number wins. The pointer goes into the vector, so it is good only until
// fonts are added. Null means there is no such font.
const QVHcFont* QVHcImport::FindFont(uint16_t number) const {
    for (const QVHcFont& font : fonts)
        if (font.number == number) return &font;
    return nullptr;
}

const QVHcStyle* QVHcImport::FindStyle(uint16_t number) const {
    for (const QVHcStyle& style : styles)
        if (style.number == number) return &style;
    return nullptr;
}

// Some characters become two, as 0xAD, the not-equal sign of Mac Roman, becomes "<>". The result
// can thus be longer than the input, and offsets into the script do not carry over.
std::string QVHcConvertScript(const char* bytes, size_t count) {
    std::string out;
    out.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        uint8_t c = uint8_t(bytes[i]);
        switch (c) {
            case '\r':
                out += '\n';
                break;
            case 0xAD:
                out += "<>";
                break;
            case 0xB2:
                out += "<=";
                break;
            case 0xB3:
                out += ">=";
                break;
            case 0xC2:
                out += '\\';
                break;
            default:
                out += char(QVMacToNativeTable[c]);
        }
    }
    return out;
}

// Gives exactly one character for each byte, unlike the script conversion. The style runs depend
// on this, as their offsets are counted in the stored text.
std::string QVHcConvertText(const char* bytes, size_t count) {
    std::string out;
    out.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        uint8_t c = uint8_t(bytes[i]);
        out += c == '\r' ? '\n' : char(QVMacToNativeTable[c]);
    }
    return out;
}

uint16_t QVHcConvertTextStyle(uint16_t style) {
    // 85 is 0x55, the plain style, so a style of 0xFFFF and a style with no bits come out alike.
    // For 0x0300 the result is 0x157. The outline bit 0x0800 is not carried over; SetOutline in
    // the builder looks at the unconverted style for it.
    if (style == 0xFFFF) return 85;
    // Weight in the low four bits, width 5 (normal) above it.
    uint16_t native = (style & 0x0100) != 0 ? 0x57 : 0x55;
    if (style & 0x0200) native |= 0x100;
    if (style & 0x0400) native |= 0x1000;
    if (style & 0x8000) native |= 0x4000;
    return native;
}
