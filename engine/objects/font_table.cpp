// The stack-file font table.
#include "engine/objects/font_table.h"

#include <cstring>
#include <utility>

#include "engine/objects/io_primitives.h"
#include "engine/objects/object.h"
#include "engine/objects/visitor.h"
#include "engine/script/static_names.h"
#include "foundation/auto_ref.h"
#include "foundation/string.h"

namespace {

constexpr uint32_t kFirstCapacity = 32;
constexpr uint32_t kMaximumEntries = 65535;

QVFontTableEntry* gEntries = nullptr;
uint32_t gCount = 0;
uint32_t gCapacity = 0;

bool Matches(const QVFontTableEntry& entry, QVNameRef name, uint16_t style, uint16_t size) {
    return entry.name == name && entry.style == style && entry.size == size;
}

uint16_t WithMark(uint16_t size, bool unicode) {
    return uint16_t((size & ~kQVFontTableUnicodeBit) | (unicode ? kQVFontTableUnicodeBit : 0));
}

bool Reserve(uint32_t count) {
    if (count <= gCapacity) return true;
    uint32_t capacity = gCapacity == 0 ? kFirstCapacity : gCapacity * 2;
    if (capacity < count) capacity = count;
    void* block = gEntries;
    if (!QVMemoryReallocate(block, capacity * sizeof(QVFontTableEntry), block)) return false;
    gEntries = static_cast<QVFontTableEntry*>(block);
    gCapacity = capacity;
    return true;
}

// Adds the effective font of every object that sets a text attribute of its own.
class FontTableVisitor : public QVObjectVisitor {
public:
    bool OnObject(QVObject* object) override {
        if (!object->NeedsTextAttributeBlock()) return true;
        QVNameRef name;
        uint16_t size, style;
        object->GetEffectiveTextAttributes(name, size, style);
        bool unicode = (object->GetTextAttributeBits() & kQVObjectTextWriteUnicode) != 0;
        uint16_t index;
        return QVFontTableAdd(name, style, size, unicode, true, index);
    }
};

}  // namespace

extern "C" {

bool QVFontTableInitialize(void) {
    QVFontTableClear();
    return true;
}

void QVFontTableFinalize(void) {
    QVFontTableClear();
    QVMemoryDeallocate(gEntries);
    gEntries = nullptr;
    gCapacity = 0;
}

void QVFontTableClear(void) {
    for (uint32_t i = 0; i < gCount; ++i)
        QVValueRelease(gEntries[i].name);
    gCount = 0;
}

bool QVFontTableAdd(QVNameRef name, uint16_t style, uint16_t size, bool unicode, bool create,
                    uint16_t& r_index) {
    uint16_t marked = WithMark(size, unicode);
    for (uint32_t i = 0; i < gCount; ++i) {
        if (Matches(gEntries[i], name, style, marked)) {
            r_index = uint16_t(i);
            return true;
        }
    }
    if (!create || gCount == kMaximumEntries) {
        r_index = uint16_t(gCount - 1);
        return true;
    }
    if (!Reserve(gCount + 1)) return false;
    gEntries[gCount] = {static_cast<QVNameRef>(QVValueRetain(name)), style, marked};
    r_index = uint16_t(gCount++);
    return true;
}

uint16_t QVFontTableLookup(QVNameRef name, uint16_t style, uint16_t size, bool unicode) {
    uint16_t index;
    QVFontTableAdd(name, style, size, unicode, false, index);
    return index;
}

void QVFontTableGetEntry(uint16_t index, QVNameRef& r_name, uint16_t& r_style, uint16_t& r_size,
                         bool& r_unicode) {
    if (index >= gCount) {
        r_name = QVFontTableDefaultName();
        r_style = kQVFontTableDefaultStyle;
        r_size = kQVFontTableDefaultSize;
        r_unicode = false;
        return;
    }
    const QVFontTableEntry& entry = gEntries[index];
    r_name = entry.name;
    r_style = entry.style;
    r_size = uint16_t(entry.size & ~kQVFontTableUnicodeBit);
    r_unicode = (entry.size & kQVFontTableUnicodeBit) != 0;
}

uint32_t QVFontTableGetCount(void) {
    return gCount;
}

QVIOStatus QVFontTableWrite(QVIOHandle* handle, uint32_t version) {
    bool unicode = version >= 7000;
    QVIOStatus status = QVIOWriteUInt16(uint16_t(gCount), handle);
    for (uint32_t i = 0; status == kQVIOStatusOk && i < gCount; ++i) {
        const QVFontTableEntry& entry = gEntries[i];
        if ((status = QVIOWriteUInt16(uint16_t(entry.size & ~kQVFontTableUnicodeBit), handle)) !=
                kQVIOStatusOk ||
            (status = QVIOWriteUInt16(entry.style, handle)) != kQVIOStatusOk)
            break;
        QVAutoStringRef name = QVAutoStringRef::Retained(QVNameGetString(entry.name));
        if ((entry.size & kQVFontTableUnicodeBit) != 0) {
            QVAutoStringRef marked;
            if (!QVStringFormat(marked.Out(), "%@,unicode", name.Get())) return kQVIOStatusError;
            name = std::move(marked);
        }
        status = QVIOWriteString(name, handle, unicode, 2);
    }
    return status;
}

QVIOStatus QVFontTableRead(QVIOHandle* handle, uint32_t version) {
    QVFontTableClear();
    uint16_t count;
    QVIOStatus status = QVIOReadUInt16(count, handle);
    if (status != kQVIOStatusOk) return status;
    // Each entry takes six bytes at least.
    if (!QVIOHolds(handle, uint64_t(count) * 6) || !Reserve(count)) return kQVIOStatusError;
    for (uint32_t i = 0; i < count; ++i) {
        uint16_t size, style;
        QVAutoStringRef text;
        if ((status = QVIOReadUInt16(size, handle)) != kQVIOStatusOk ||
            (status = QVIOReadUInt16(style, handle)) != kQVIOStatusOk ||
            (status = QVIOReadString(text.Out(), handle, version >= 7000, 2)) != kQVIOStatusOk)
            return status;
        // A comma ends the name and marks the font as Unicode, whatever follows it.
        uint32_t comma;
        bool unicode = QVStringFirstIndexOfChar(text, u',', 0, kQVStringCompareExact, comma);
        if (unicode) {
            QVAutoStringRef cut;
            if (!QVStringCopySubstring(text, {0, comma}, cut.Out())) return kQVIOStatusError;
            text = std::move(cut);
        }
        QVNameRef name;
        if (!QVNameCreate(text, name)) return kQVIOStatusError;
        gEntries[gCount++] = {name, style, WithMark(size, unicode)};
    }
    return kQVIOStatusOk;
}

bool QVFontTableBuild(QVObject* object) {
    QVFontTableClear();
    FontTableVisitor visitor;
    return object->Visit(kQVVisitRecurse, 0, visitor);
}

QVNameRef QVFontTableDefaultName(void) {
    return gQVNameHelvetica;
}

}  // extern "C"
