/*
 * Reads the text image formats XBM and XPM line by line into 32-bit ARGB bitmaps. In both loaders
 * LoadHeader checks the size and leaves the stream just before the pixel lines, so LoadFrames must
 * follow it and relies on the sizes it kept. XBM has define lines and then hex bytes with a bit
 * for each pixel; XPM first fills a table from key to colour, in which the keys of each row are
 * then looked up. Each loader reuses one line buffer, so a pointer or view into it lasts only
 * until the next read.
 */
#include "engine/images/codecs/x_codecs.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/images/image_codecs.h"
#include "engine/platform/io_handle.h"
#include "engine/script/colors.h"
#include "engine/script/number_scan.h"
#include "foundation/string.h"

namespace {

bool ReadLine(QVIOHandle* stream, char* line, uint32_t size) {
    if (QVIOReadLine(line, size, stream) == kQVIOStatusOk) return true;
    // The last line may end without a line feed.
    return line[0] != '\0';
}

// Takes over the bitmap: it ends up in the frame array or is destroyed, so callers return this
// result without any clean-up of their own.
bool MakeFrame(QVImageBitmap* bitmap, QVImageFrame*& r_frames, uint32_t& r_count) {
    void* block = nullptr;
    if (!QVMemoryNewArrayNoCount(1, sizeof(QVImageFrame), block)) {
        QVImageBitmapDestroy(bitmap);
        return false;
    }
    auto* frames = static_cast<QVImageFrame*>(block);
    frames[0] = {bitmap, 0, 1, 1};
    r_frames = frames;
    r_count = 1;
    return true;
}

// The stride counts bytes, so the step to the row is made on a byte pointer before the cast to
// pixels.
uint32_t* Row(QVImageBitmap* bitmap, uint32_t y) {
    return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(bitmap->data) +
                                       size_t{y} * bitmap->stride);
}

// Gives -1 for anything else, the terminating zero included, so a scan over digits stops at the
// end of the line by itself.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The quoted part of a line, first to last double quote.
bool Quoted(const char* line, std::string_view& r_text) {
    // Taking the last quote and not the next one keeps an XPM key that is itself a double quote. A
    // lone quote fails, while two in a row give an empty text.
    const char* first = std::strchr(line, '"');
    const char* last = std::strrchr(line, '"');
    if (first == nullptr || last == first) return false;
    r_text = std::string_view(first + 1, size_t(last - first - 1));
    return true;
}

constexpr const char* kContexts[] = {"s", "m", "g4", "g", "c"};  // rising preference

// The rank of a context word, from 0 for "s" to 4 for "c", or -1 for a word that is none, such as
// a part of a colour name.
int Context(std::string_view word) {
    for (int i = 0; i < 5; ++i)
        if (word == kContexts[i]) return i;
    return -1;
}

}  // namespace

// Splits a define line into name, kind and value: "#define cursor_x_hot 7" gives "cursor",
// kQVXBMDefineHotX and 7. The outputs are set only on success.
bool QVXBMParseDefine(const char* line, std::string& r_name, QVXBMDefine& r_code,
                      int32_t& r_value) {
    if (std::strncmp(line, "#define ", 8) != 0) return false;
    const char* at = line + 8;
    while (*at == ' ')
        ++at;
    const char* end = std::strchr(at, ' ');
    if (end == nullptr || end == at) return false;
    std::string name(at, end);
    while (*end == ' ')
        ++end;
    uint32_t length = uint32_t(std::strlen(end));
    bool ok = false;
    int32_t value = QVTextScanInteger(end, length, 0, false, true, ok);
    // Text left over after the number refuses the line.
    if (!ok || length != 0) return false;
    static const struct {
        const char* suffix;
        QVXBMDefine code;
    } suffixes[] = {
        {"_width", kQVXBMDefineWidth},
        {"_height", kQVXBMDefineHeight},
        {"_x_hot", kQVXBMDefineHotX},
        {"_y_hot", kQVXBMDefineHotY},
        {"_format", kQVXBMDefineFormat},
        {"_ncolors", kQVXBMDefineColorCount},
        {"_chars_per_pixel", kQVXBMDefineCharsPerPixel},
    };
    r_code = kQVXBMDefineOther;
    // No suffix here is the ending of another, so their order does not matter. A name with none of
    // them is kept whole, as kQVXBMDefineOther.
    for (const auto& s : suffixes) {
        size_t n = std::strlen(s.suffix);
        if (name.size() >= n && name.compare(name.size() - n, n, s.suffix) == 0) {
            name.resize(name.size() - n);
            r_code = s.code;
            break;
        }
    }
    r_name = std::move(name);
    r_value = value;
    return true;
}

// Collects the defines until the first line that does not start with '#', which must open the bits
// array. A blank or comment line before the array therefore fails the load, as does a define that
// cannot be parsed.
bool QVXBMImageLoader::LoadHeader(uint32_t& r_width, uint32_t& r_height, int32_t& r_hot_x,
                                  int32_t& r_hot_y, QVStringRef& r_name, uint32_t& r_frame_count,
                                  QVImageMetadata&) {
    std::string image;
    int32_t width = 0, height = 0, hot_x = 0, hot_y = 0;
    while (ReadLine(GetStream(), m_line, kLineSize)) {
        if (m_line[0] == '#') {
            std::string name;
            QVXBMDefine code = kQVXBMDefineOther;
            int32_t value = 0;
            if (!QVXBMParseDefine(m_line, name, code, value)) return false;
            if (code == kQVXBMDefineOther) continue;
            // The first define with a known suffix names the image; those of other names are
            // passed over.
            if (image.empty()) image = name;
            if (name != image) continue;
            switch (code) {
                case kQVXBMDefineWidth:
                    width = value;
                    // The hot spot starts at the centre, so a width of 16 gives 8, and a later
                    // _x_hot line replaces it. The height does the same for hot_y.
                    hot_x = value / 2;
                    break;
                case kQVXBMDefineHeight:
                    height = value;
                    hot_y = value / 2;
                    break;
                case kQVXBMDefineHotX:
                    hot_x = value;
                    break;
                case kQVXBMDefineHotY:
                    hot_y = value;
                    break;
                default:
                    break;
            }
            continue;
        }
        if (image.empty() || width <= 0 || height <= 0) return false;
        // The type words before the name are not checked, but the text after it must match to the
        // space.
        const char* found = std::strstr(m_line, image.c_str());
        if (found == nullptr || std::strncmp(found + image.size(), "_bits[] = {", 11) != 0)
            return false;
        // Both sides are positive 32-bit values here, so the product fits in 64 bits.
        if (uint64_t(width) * 4 * uint64_t(height) > kQVImageDecodeByteLimit) return false;
        // Created after all the checks, so a header refused by them leaves no string to release.
        if (!QVStringCreateWithNativeChars(image.data(), image.size(), r_name)) return false;
        m_width = uint32_t(width);
        m_height = uint32_t(height);
        r_width = m_width;
        r_height = m_height;
        r_hot_x = hot_x;
        r_hot_y = hot_y;
        r_frame_count = 1;
        return true;
    }
    return false;
}

bool QVXBMImageLoader::LoadFrames(QVImageFrame*& r_frames, uint32_t& r_count) {
    QVIOHandle* stream = GetStream();
    // Each byte takes two characters at least: a short file does not make a huge bitmap.
    uint32_t row_bytes = (m_width + 7) / 8;
    if (uint64_t{row_bytes} * m_height * 2 > QVIOGetLength(stream) - QVIOTell(stream)) return false;
    QVImageBitmap* bitmap = nullptr;
    if (!QVImageBitmapCreate(m_width, m_height, bitmap)) return false;
    // The values are read from the line after the one with the opening brace.
    bool read = ReadLine(stream, m_line, kLineSize);
    const char* at = m_line;
    for (uint32_t y = 0; read && y < m_height; ++y) {
        uint32_t* out = Row(bitmap, y);
        for (uint32_t i = 0; read && i < row_bytes; ++i) {
            uint32_t value = 0;
            // Finds the next number, going on to further lines while the current one has no digits
            // at this point. The digits are hex with or without "0x".
            for (;;) {
                while (*at == ' ' || *at == '\t' || *at == '\r')
                    ++at;
                // The prefix is skipped only with a digit behind it; otherwise its zero is read as
                // the number.
                if (at[0] == '0' && (at[1] == 'x' || at[1] == 'X') && HexDigit(at[2]) >= 0) at += 2;
                int digits = 0;
                for (; HexDigit(*at) >= 0; ++at, ++digits)
                    value = value << 4 | uint32_t(HexDigit(*at));
                if (digits > 0) break;
                read = ReadLine(stream, m_line, kLineSize);
                at = m_line;
                if (!read) break;
            }
            // Steps over one character, whatever it is, but never past the end of the line.
            if (*at != '\0') ++at;  // the comma
            // A 1 bit is black, as X draws it.
            for (uint32_t bit = 0; bit < 8 && i * 8 + bit < m_width; ++bit)
                out[i * 8 + bit] = (value >> bit) & 1 ? 0xFF000000u : 0xFFFFFFFFu;
        }
    }
    if (!read) {
        QVImageBitmapDestroy(bitmap);
        return false;
    }
    return MakeFrame(bitmap, r_frames, r_count);
}

// Gives an opaque ARGB pixel for "#RRGGBB" or a colour name, and 0, fully transparent, for "none"
// in any case. "#FF8000" becomes 0xFFFF8000. A '#' text of another length is tried as a name.
bool QVXPMParseColor(std::string_view text, uint32_t& r_pixel) {
    if (text.size() == 7 && text[0] == '#') {
        uint32_t pixel = 0;
        for (size_t i = 1; i < 7; ++i) {
            int d = HexDigit(text[i]);
            if (d < 0) return false;
            pixel = pixel << 4 | uint32_t(d);
        }
        r_pixel = 0xFF000000u | pixel;
        return true;
    }
    QVStringRef string = nullptr;
    if (!QVStringCreateWithNativeChars(text.data(), text.size(), string)) return false;
    QVColor color = {};
    bool named = QVDisplayLookupColorName(string, color);
    QVValueRelease(string);
    if (named) {
        // Named colours have 16 bits a channel, of which the high byte is kept.
        r_pixel = 0xFF000000u | uint32_t(color.red >> 8) << 16 | uint32_t(color.green >> 8) << 8 |
                  uint32_t(color.blue >> 8);
        return true;
    }
    auto lower = [](char c) { return char(std::tolower(static_cast<unsigned char>(c))); };
    if (text.size() == 4 && lower(text[0]) == 'n' && lower(text[1]) == 'o' &&
        lower(text[2]) == 'n' && lower(text[3]) == 'e') {
        r_pixel = 0;
        return true;
    }
    return false;
}

// Reads one colour line: with one character a key, "a m white c #FF0000" gives key "a" and opaque
// red, as "c" ranks above "m".
bool QVXPMParseColorLine(const char* line, uint32_t chars_per_pixel, std::string& r_key,
                         uint32_t& r_pixel) {
    std::string_view text;
    if (!Quoted(line, text) || text.size() < chars_per_pixel) return false;
    // The key is cut off by length before any splitting, since it may itself hold spaces or
    // commas.
    std::string key(text.substr(0, chars_per_pixel));
    text.remove_prefix(chars_per_pixel);
    auto separator = [](char c) { return c == '\t' || c == ' ' || c == '"' || c == ','; };
    // Gives an empty word only when the text is used up, which is what ends both loops below.
    auto next_word = [&]() {
        while (!text.empty() && separator(text[0]))
            text.remove_prefix(1);
        size_t n = 0;
        while (n < text.size() && text[n] != '\t' && text[n] != ' ' && text[n] != '"')
            ++n;
        std::string_view word = text.substr(0, n);
        text.remove_prefix(n);
        return word;
    };
    int accepted = -1;
    uint32_t pixel = 0;
    std::string_view word = next_word();
    while (!word.empty()) {
        int context = Context(word);
        if (context < 0) break;
        // The value: the words up to the next context, so names may hold spaces.
        std::string value;
        for (word = next_word(); !word.empty() && Context(word) < 0; word = next_word()) {
            if (!value.empty()) value += ' ';
            value += word;
        }
        // With equal rank the later one wins. A lower rank than the accepted one is skipped
        // unparsed, so an unknown colour there does not fail the line.
        if (context >= accepted) {
            if (!QVXPMParseColor(value, pixel)) return false;
            accepted = context;
        }
    }
    if (accepted < 0) return false;
    r_key = std::move(key);
    r_pixel = pixel;
    return true;
}

bool QVXPMImageLoader::ReadLine() {
    // The leading colons are needed: without them the name would find this member and not the
    // function above.
    return ::ReadLine(GetStream(), m_line, kLineSize);
}

bool QVXPMImageLoader::LoadHeader(uint32_t& r_width, uint32_t& r_height, int32_t& r_hot_x,
                                  int32_t& r_hot_y, QVStringRef&, uint32_t& r_frame_count,
                                  QVImageMetadata&) {
    if (!ReadLine() || std::strncmp(m_line, "/* XPM", 6) != 0 ||
        std::strstr(m_line + 6, " */") == nullptr)
        return false;
    // "static", an optional "const", then "char", as most writers put it.
    if (!ReadLine()) return false;
    const char* at = m_line;
    if (std::strncmp(at, "static ", 7) != 0) return false;
    at += 7;
    while (*at == ' ')
        ++at;
    if (std::strncmp(at, "const ", 6) == 0) at += 6;
    while (*at == ' ')
        ++at;
    if (std::strncmp(at, "char", 4) != 0) return false;
    // Skips comments ahead of the size line. A comment counts only when it starts its line, and
    // the line that closes it is dropped whole.
    bool comment = false;
    for (;;) {
        if (!ReadLine()) return false;
        if (!comment && std::strncmp(m_line, "/*", 2) == 0) comment = true;
        if (comment) {
            comment = std::strstr(m_line, "*/") == nullptr;
            continue;
        }
        break;
    }
    int width = 0, height = 0, colors = 0, chars = 0;
    // Four numbers are enough: sscanf returns 4 whatever follows them, so further fields are
    // ignored and the hot spot stays at 0, 0.
    if (std::sscanf(m_line, "\"%d %d %d %d\",", &width, &height, &colors, &chars) != 4)
        return false;
    // A row of keys must fit the line, and each colour takes a line of the stream.
    uint64_t left = QVIOGetLength(GetStream()) - QVIOTell(GetStream());
    if (width <= 0 || height <= 0 || colors <= 0 || chars <= 0 ||
        uint64_t(width) * uint64_t(chars) > kLineSize - 3 || uint64_t(colors) > left ||
        uint64_t(width) * 4 * uint64_t(height) > kQVImageDecodeByteLimit)
        return false;
    for (int i = 0; i < colors; ++i) {
        if (!ReadLine()) return false;
        // One comment line may stand before each colour; the test itself reads the line after it.
        if (std::strncmp(m_line, "/*", 2) == 0 && !ReadLine()) return false;
        std::string key;
        uint32_t pixel = 0;
        if (!QVXPMParseColorLine(m_line, uint32_t(chars), key, pixel)) return false;
        m_colors.emplace(std::move(key), pixel);
    }
    m_width = uint32_t(width);
    m_height = uint32_t(height);
    m_chars_per_pixel = uint32_t(chars);
    r_width = m_width;
    r_height = m_height;
    r_hot_x = 0;
    r_hot_y = 0;
    r_frame_count = 1;
    return true;
}

bool QVXPMImageLoader::LoadFrames(QVImageFrame*& r_frames, uint32_t& r_count) {
    // Each row takes a line: a short file does not make a huge bitmap.
    if (m_height > QVIOGetLength(GetStream()) - QVIOTell(GetStream())) return false;
    QVImageBitmap* bitmap = nullptr;
    if (!QVImageBitmapCreate(m_width, m_height, bitmap)) return false;
    bool read = true;
    for (uint32_t y = 0; read && y < m_height; ++y) {
        // Comment lines between the rows are skipped without counting as rows.
        do
            read = ReadLine();
        while (read && std::strncmp(m_line, "/*", 2) == 0);
        std::string_view text;
        // A longer row is accepted and its surplus ignored; a shorter one fails the whole image.
        read = read && Quoted(m_line, text) && text.size() >= size_t{m_chars_per_pixel} * m_width;
        if (!read) break;
        uint32_t* out = Row(bitmap, y);
        for (uint32_t x = 0; x < m_width; ++x) {
            // Keys have a fixed length, so pixel 3 with two characters a key starts at character
            // 6. A key that is not in the table gives opaque black.
            auto found =
                m_colors.find(text.substr(size_t{x} * m_chars_per_pixel, m_chars_per_pixel));
            out[x] = found != m_colors.end() ? found->second : 0xFF000000u;
        }
    }
    if (!read) {
        QVImageBitmapDestroy(bitmap);
        return false;
    }
    // A colour of "none" puts pixels with alpha 0 in the bitmap, so its transparency is settled
    // after the last row.
    QVImageBitmapCheckTransparency(bitmap);
    return MakeFrame(bitmap, r_frames, r_count);
}
