// What the object model asks of paragraphs and runs of styled text before their classes
// (engine/text) exist: the oldest format their records fit and the font a run's record names,
// for the version visitor and the font table.
#pragma once

#include <cstdint>

#include "engine/objects/ring_list.h"
#include "foundation/name.h"

class QVParagraphBase : public QVRingListNode {
public:
    virtual uint32_t GetRequiredVersion() const = 0;
};

class QVBlockBase : public QVRingListNode {
public:
    virtual uint32_t GetRequiredVersion() const = 0;
    // Whether the record names a font of the font table, and which one.
    virtual bool GetRecordFont(QVNameRef& r_name, uint16_t& r_size, uint16_t& r_style) const = 0;
};
