// Between the paragraph list of vectors and paragraph rings: what the readers and writers that
// still take the list (HTML, RTF, styled arrays, the clipboard's packing) go through while the
// field's text moves onto rings, one of them at a time.
#pragma once

#include "engine/text/paragraph.h"
#include "engine/text/paragraph_list.h"

class QVField;

// A ring of the list's paragraphs with their runs and attributes, their parent the field
// (none for none). False when memory runs out (nothing is made then).
[[nodiscard]] bool QVParagraphRingFromList(const QVParagraphList& list, QVField* parent,
                                           QVParagraph*& r_ring);
// The list of a ring's paragraphs; what the list cannot hold (metadata, list indexes, tabs,
// borders, grid switches, flags) is left out.
[[nodiscard]] bool QVParagraphListFromRing(QVParagraph* ring, QVParagraphList& r_list);
