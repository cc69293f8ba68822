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

// The RTF of the paragraphs, written with the effective attributes over defaults. False when
// memory runs out.
[[nodiscard]] bool QVRtfWriteParagraphs(const QVParagraph* ring, int32_t start, int32_t end,
                                        const QVFieldTextDefaults& defaults, std::string& r_rtf);
// Reads RTF bytes into a ring of paragraphs. An error stops the read: what was read before it
// is kept and the error given back. An empty result is one empty paragraph; running out of
// memory gives none.
QVRtfError QVRtfReadParagraphs(const uint8_t* bytes, size_t length, QVParagraph*& r_ring);
