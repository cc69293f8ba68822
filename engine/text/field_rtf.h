// The RTF form of a field's text: the writer of the paragraphs and the reader that makes them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/text/field_html.h"

// Why a read stopped early.
enum QVRtfError : int {
    kQVRtfErrorNone = 0,
    kQVRtfErrorMemory = 1,
    kQVRtfErrorUnbalancedGroup = 2,
    kQVRtfErrorGroupDepth = 3,
    kQVRtfErrorBadHex = 4,
    kQVRtfErrorEndOfInput = 5,
    kQVRtfErrorLongWord = 6,
    kQVRtfErrorLongParameter = 8,
};

// What the reader tells of a paragraph that starts. Measures are pixels; colours have red in
// bits 0-7, green in 8-15 and blue in 16-23, -1 for none.
struct QVRtfParagraphEvent {
    uint32_t alignment = 0;   // 0 left, 1 center, 2 right
    uint32_t list_style = 0;  // QVListStyle
    uint32_t list_depth = 0;  // from 1; 0 without a list
    int64_t border_width = 0;
    int64_t padding = 0;
    int64_t first_indent = 0;
    int64_t left_indent = 0;
    int64_t right_indent = 0;
    int64_t space_above = 0;
    int64_t space_below = 0;
    int64_t background_color = -1;
    int64_t border_color = -1;
    const std::string* metadata = nullptr;  // native bytes, none for none
};

// A piece of text with its formatting; the strings are native bytes, none for none.
struct QVRtfRunEvent {
    int64_t text_color = -1;
    int64_t background_color = -1;
    const std::string* font_name = nullptr;
    uint32_t size = 0;  // pixels; 0 for none
    uint16_t style = 0x55;
    int16_t shift = 0;  // -4 raised, 4 lowered
    const std::string* link_text = nullptr;
    const std::string* metadata = nullptr;
    const char16_t* text = nullptr;
    size_t length = 0;
};

// What an RTF read reports to, in text order.
class QVRtfReceiver {
public:
    virtual ~QVRtfReceiver() = default;
    virtual void OnRtfParagraph(const QVRtfParagraphEvent& paragraph) = 0;
    virtual void OnRtfRun(const QVRtfRunEvent& run) = 0;
};

// Reads RTF bytes, telling the receiver each paragraph that starts and each run; what is still
// pending at the end is told when no error stopped the read. An error stops it at once: what
// was told stays told, text still buffered is dropped.
QVRtfError QVRtfRead(const uint8_t* bytes, size_t length, QVRtfReceiver& receiver);
