// Reading HyperCard stacks: the containers, the blocks of the data fork and the resource fork,
// kept as records that the builder turns into a stack of our own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The parts of a card or background: a button (1), a field (2).
enum : uint8_t {
    kQVHcPartButton = 1,
    kQVHcPartField = 2,
};

// The high byte of a card's or background's flags.
enum : uint8_t {
    kQVHcCardCantDelete = 0x40,
    kQVHcCardPictureHidden = 0x20,
    kQVHcCardDontSearch = 0x08,
};

// The text of one part on one card (card id 0: a background's own text).
struct QVHcContents {
    uint32_t card_id = 0;
    bool card_part = false;
    uint16_t part_number = 0;
    // Start offset and style number pairs, then the text length; empty for plain text.
    std::vector<uint16_t> runs;
    std::string text;
};

// A button or a field (the line height is a field's, the title width and icon a button's).
struct QVHcPart {
    uint8_t type = 0;
    uint16_t part_id = 0;
    int16_t left = 0, top = 0, width = 0, height = 0;
    uint16_t flags = 0;
    uint8_t style = 0;
    uint16_t title_width = 0;
    int16_t icon = 0;
    uint16_t font = 0;
    uint16_t text_size = 0;
    uint16_t hc_text_style = 0;
    uint16_t text_style = 0;
    uint8_t text_align = 0;
    uint16_t line_height = 0;
    std::string name;
    std::string script;
    std::vector<QVHcContents> contents;
};

// A card, or a background (no background id).
struct QVHcCard {
    uint32_t id = 0;
    uint32_t bitmap_id = 0;
    uint32_t background_id = 0;
    uint8_t flags = 0;
    std::vector<QVHcPart> parts;
    std::vector<QVHcContents> contents;
    std::string name;
    std::string script;
};

// An encoded picture of a card or background, an icon or a cursor, kept for the decoder.
struct QVHcPicture {
    uint32_t id = 0;
    bool visible = true;
    std::vector<uint8_t> bytes;
    std::string name;
};

struct QVHcSound {
    uint16_t id = 0;
    std::string name;
    std::vector<int8_t> samples;
    uint16_t rate = 0;
};

struct QVHcFont {
    uint16_t number = 0;
    std::string name;
};

struct QVHcStyle {
    uint16_t number = 0;
    uint16_t font = 0;
    uint16_t size = 0;
    uint16_t text_style = 0;
};

// The forks a container holds (a bare data fork has no resource fork).
struct QVHcForks {
    const uint8_t* data = nullptr;
    size_t data_size = 0;
    const uint8_t* resources = nullptr;
    size_t resources_size = 0;
    // The name a MacBinary or BinHex header gives; empty for a bare fork.
    std::string name;
    bool binhex = false;
    // What a BinHex text decodes to; the forks point into it.
    std::vector<uint8_t> decoded;
};

// Finds the forks of a bare data fork, a MacBinary file or a BinHex 4.0 text, every length
// checked against the bytes; false with the reason when the container is not one of them.
[[nodiscard]] bool QVHcOpenContainer(const uint8_t* bytes, size_t count, QVHcForks& r_forks,
                                     std::string& r_error);

// One import's records, in file order.
struct QVHcImport {
    uint16_t card_width = 0, card_height = 0;
    // The path given, or the name a MacBinary or BinHex header carries.
    std::string stack_name;
    std::string stack_script;
    uint8_t version = 0;
    // The highest id met: cards, backgrounds, bitmaps and sounds.
    uint32_t highest_id = 0;
    std::vector<uint32_t> card_ids;
    std::vector<uint8_t> card_marks;
    std::vector<QVHcFont> fonts;
    std::vector<QVHcStyle> styles;
    std::vector<QVHcCard> backgrounds, cards;
    std::vector<QVHcPicture> bitmaps, icons, cursors;
    std::vector<QVHcSound> sounds;
    // The report lines, "Loading stack ..." first.
    std::vector<std::string> report;

    // Container, blocks and resource fork; false (with a report line) for a structural fault.
    [[nodiscard]] bool ParseFile(const uint8_t* bytes, size_t count);
    // The resource fork alone: a damaged resource is reported and skipped.
    void ParseResourceFork(const uint8_t* bytes, size_t count);

    void Report(const char* format, ...) __attribute__((format(printf, 2, 3)));

    const QVHcFont* FindFont(uint16_t number) const;
    const QVHcStyle* FindStyle(uint16_t number) const;
    bool HasIcon(int32_t number) const;
    // 0 for 0, the number itself for an ICON resource read, else the built-in icon.
    uint32_t MapIconId(int32_t number) const;
};

// Mac OS Roman bytes to native text: a carriage return becomes a line feed; a script also
// spells the signs the old language had as two characters.
std::string QVHcConvertScript(const char* bytes, size_t count);
std::string QVHcConvertText(const char* bytes, size_t count);
// The HyperCard style word as a native text style.
uint16_t QVHcConvertTextStyle(uint16_t style);
