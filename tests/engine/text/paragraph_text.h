// Paragraphs described by hand, made into rings and read back from them as short texts, for the
// text-form tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/text/field_html.h"
#include "engine/text/paragraph.h"
#include "foundation/auto_ref.h"

// A run of a described paragraph: its range and style.
struct TextRun : QVTextRunStyle {
    int32_t index = 0;
    int32_t size = 0;
};

// A paragraph described by hand: its text, its runs (none for a plain one) and its style.
struct TextParagraph : QVTextParagraphStyle {
    std::u16string text;
    std::vector<TextRun> blocks;
    int32_t GetLength() const { return int32_t(text.size()); }
};

using TextParagraphs = std::vector<TextParagraph>;

// A ring of the described paragraphs, deleted with it.
class TestRing {
public:
    // Each paragraph and block is linked in before anything that can fail is done to it. A failure
    // returns from the constructor early but normally, so the destructor still runs and deletes
    // whatever was built by then.
    TestRing(const TextParagraphs& paragraphs) {
        // Running out of memory (the allocation-failure runs) stops the building.
        for (const TextParagraph& from : paragraphs) {
            auto paragraph = new QVParagraph;
            QVRingListAppend(paragraph, head_);
            QVAutoRef<QVStringRef> text;
            if (!QVStringCreateWithChars(from.text.data(), from.text.size(), text.Out()) ||
                !paragraph->SetText(text) || (from.blocks.empty() && !paragraph->ResetBlocks())) {
                Fail();
                return;
            }
            for (const TextRun& run : from.blocks) {
                auto block = new QVBlock;
                paragraph->AppendBlock(block);
                block->SetRange(run.index, run.size);
                if (!QVFieldApplyRunStyle(run, *block)) {
                    Fail();
                    return;
                }
            }
            if (!QVFieldApplyParagraphStyle(from, *paragraph)) {
                Fail();
                return;
            }
        }
    }
    TestRing(std::initializer_list<TextParagraph> paragraphs)
        : TestRing(TextParagraphs(paragraphs)) {}
    // A copy would share head_, and both destructors would delete the same ring.
    TestRing(const TestRing&) = delete;
    TestRing& operator=(const TestRing&) = delete;
    ~TestRing() { QVRingListDeleteAll(head_); }
    QVParagraph* Get() const { return head_; }

private:
    // ADD_FAILURE marks the test as failed without leaving it, so the constructor has to return by
    // itself after this call.
    void Fail() { ADD_FAILURE() << "the ring could not be made"; }

    QVParagraph* head_ = nullptr;
};

// The described paragraphs of a ring, which goes; a paragraph whose runs carry nothing is
// plain.
inline TextParagraphs ParagraphsOf(QVParagraph* ring) {
    // The ring is deleted at the end, so the caller must own it and not use it afterwards. The
    // ring from a TestRing's Get() must not be passed, since its destructor would delete it again.
    TextParagraphs paragraphs;
    (void)QVRingListEach(ring, [&](QVParagraph* paragraph) {
        TextParagraph& to = paragraphs.emplace_back();
        static_cast<QVTextParagraphStyle&>(to) = QVFieldParagraphStyleOf(*paragraph);
        uint32_t length = QVStringGetLength(paragraph->GetText());
        to.text.resize(length);
        if (length != 0) QVStringGetChars(paragraph->GetText(), QVRange{0, length}, to.text.data());
        bool styled = false;
        (void)QVRingListEach(paragraph->GetBlocks(), [&](QVBlock* block) {
            TextRun& run = to.blocks.emplace_back();
            static_cast<QVTextRunStyle&>(run) = QVFieldRunStyleOf(*block);
            run.index = block->GetIndex();
            run.size = block->GetSize();
            styled = styled || QVFieldBlockHasAttributes(run);
            return true;
        });
        // A single run with attributes keeps the whole list, unstyled runs included. With none,
        // the list is emptied and the paragraph reads like one made by Plain.
        if (!styled) to.blocks.clear();
        return true;
    });
    QVRingListDeleteAll(ring);
    return paragraphs;
}

// UTF-16 of an ASCII or UTF-8 literal.
inline std::u16string U16(const std::string& utf8) {
    std::u16string units;
    for (size_t i = 0; i < utf8.size();) {
        unsigned char c = utf8[i];
        uint32_t codepoint = c;
        size_t count = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        // Keeps the payload bits of the lead byte: the mask is 0x1F for two bytes, 0x0F for three
        // and 0x07 for four. For C3 A9 this leaves 3, and the loop makes 3 << 6 | 0x29 = 0xE9.
        if (count > 1) codepoint = c & (0xFF >> (count + 1));
        // A sequence cut off by the end of the string stops at the last byte instead of reading
        // past it.
        for (size_t k = 1; k < count && i + k < utf8.size(); ++k)
            codepoint = codepoint << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        i += count;
        if (codepoint >= 0x10000) {
            // U+1F600 leaves 0xF600 here, whose upper ten bits 0x3D give D83D and whose lower ten
            // 0x200 give DE00.
            codepoint -= 0x10000;
            units += char16_t(0xD800 + (codepoint >> 10));
            units += char16_t(0xDC00 + (codepoint & 0x3FF));
        } else {
            units += char16_t(codepoint);
        }
    }
    return units;
}

// A run of the paragraph's end, styled as the block says.
inline void AddRun(TextParagraph& x_paragraph, const std::string& utf8, TextRun block = TextRun()) {
    std::u16string text = U16(utf8);
    // Taken before the text is appended, so the run starts where the old text ended. A range the
    // caller put in block is replaced; only its style counts. After "ab", adding "é" gives index 2
    // and size 1, though it is two bytes of UTF-8.
    block.index = int32_t(x_paragraph.text.size());
    block.size = int32_t(text.size());
    x_paragraph.text += text;
    x_paragraph.blocks.push_back(block);
}

inline TextParagraph Plain(const std::string& utf8) {
    TextParagraph paragraph;
    paragraph.text = U16(utf8);
    return paragraph;
}

inline std::string Hex(uint32_t value) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%X", unsigned(value));
    return buffer;
}

inline std::string Utf8Of(const std::u16string& units) {
    std::string out;
    for (size_t i = 0; i < units.size(); ++i) {
        uint32_t c = units[i];
        // A high surrogate that is the last unit has nothing to join with and goes through the
        // three-byte branch as it is.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < units.size()) {
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The ++i uses up the second unit,
            // so the loop does not write it again.
            c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
        }
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6)), out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12)), out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18)), out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F)), out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Items come in this fixed order, so equal styles give equal strings. An attribute is tested for
// presence, not value: a shift of 0 that is set prints "shift=0". A run with nothing set gives an
// empty string, which Describe takes as unstyled.
inline std::string DescribeBlock(const TextRun& block) {
    std::string out;
    auto add = [&](const std::string& item) { out += (out.empty() ? "" : " ") + item; };
    if (block.text_font) add("font=" + *block.text_font);
    if (block.text_size) add("size=" + std::to_string(*block.text_size));
    if (block.text_style) add("style=" + Hex(*block.text_style));
    if (block.text_color) add("color=" + Hex(*block.text_color));
    if (block.background_color) add("bg=" + Hex(*block.background_color));
    if (block.text_shift) add("shift=" + std::to_string(*block.text_shift));
    if (block.link_text) add("link=" + *block.link_text);
    if (block.image_source) add("img=" + *block.image_source);
    if (block.metadata) add("meta=" + *block.metadata);
    return out;
}

// "[attributes]text" per paragraph, runs with attributes as "(text|attributes)", joined by " / ".
inline std::string Describe(const TextParagraphs& paragraphs) {
    std::string out;
    for (size_t p = 0; p < paragraphs.size(); ++p) {
        const TextParagraph& paragraph = paragraphs[p];
        if (p != 0) out += " / ";
        std::string attributes;
        auto add = [&](const std::string& item) {
            attributes += (attributes.empty() ? "" : " ") + item;
        };
        if (paragraph.text_align) add("align=" + std::to_string(*paragraph.text_align));
        if (paragraph.first_indent) add("first=" + std::to_string(*paragraph.first_indent));
        if (paragraph.left_indent) add("left=" + std::to_string(*paragraph.left_indent));
        if (paragraph.right_indent) add("right=" + std::to_string(*paragraph.right_indent));
        if (paragraph.space_above) add("above=" + std::to_string(*paragraph.space_above));
        if (paragraph.space_below) add("below=" + std::to_string(*paragraph.space_below));
        if (paragraph.list_style) add("list=" + std::to_string(*paragraph.list_style));
        if (paragraph.list_depth) add("depth=" + std::to_string(*paragraph.list_depth));
        if (paragraph.background_color) add("bg=" + Hex(*paragraph.background_color));
        if (paragraph.metadata) add("meta=" + *paragraph.metadata);
        if (paragraph.border_width) add("border=" + std::to_string(*paragraph.border_width));
        if (paragraph.padding) add("padding=" + std::to_string(*paragraph.padding));
        if (paragraph.border_color) add("bordercolor=" + Hex(*paragraph.border_color));
        // Not tested for presence like the others: -1 stands for no direction, so a direction of 0
        // is printed.
        if (paragraph.direction != -1) add("dir=" + std::to_string(paragraph.direction));
        if (!attributes.empty()) out += "[" + attributes + "]";
        if (paragraph.blocks.empty()) {
            out += Utf8Of(paragraph.text);
            continue;
        }
        // Only text that a run covers is printed here, so text put in the paragraph ahead of the
        // first AddRun would not show.
        for (const TextRun& block : paragraph.blocks) {
            // substr throws when it starts past the end of the text. The clamp turns such a run
            // into an empty one, and a size running past the end is cut by substr itself.
            std::u16string text = paragraph.text.substr(
                std::min<size_t>(size_t(block.index), paragraph.text.size()), size_t(block.size));
            std::string style = DescribeBlock(block);
            // A plain run "ab" and a run "cd" of size 18 give "ab(cd|size=18)".
            out += style.empty() ? Utf8Of(text) : "(" + Utf8Of(text) + "|" + style + ")";
        }
    }
    return out;
}
