// The stack-file font table.
#include "engine/objects/font_table.h"

#include <cstring>
#include <utility>

#include "engine/objects/io_primitives.h"
#include "engine/objects/object.h"
#include "engine/objects/styled_text_base.h"
#include "engine/objects/visitor.h"
#include "engine/script/static_names.h"
#include "foundation/auto_ref.h"
#include "foundation/string.h"

namespace {

constexpr uint32_t kFirstCapacity = 32;
// The count is stored in 16 bits. With this limit the highest index is 65534, so 65535 always lies
// past the end and can stand for "no entry".
constexpr uint32_t kMaximumEntries = 65535;

// The size is compared together with its Unicode mark, so callers pass one made by WithMark.
bool Matches(const QVFontTableEntry& entry, QVNameRef name, uint16_t style, uint16_t size) {
    return entry.name == name && entry.style == style && entry.size == size;
}

// Clears the bit before setting it, so a size that happens to carry it cannot pass for a marked
// one.
uint16_t WithMark(uint16_t size, bool unicode) {
    return uint16_t((size & ~kQVFontTableUnicodeBit) | (unicode ? kQVFontTableUnicodeBit : 0));
}

// Adds the effective font of every object that sets a text attribute of its own.
class FontTableVisitor : public QVObjectVisitor {
public:
    explicit FontTableVisitor(QVFontTable& table) : table_(table) {}
    bool OnObject(QVObject* object) override {
        // An object without text attributes of its own adds nothing, and the walk goes on.
        if (!object->NeedsTextAttributeBlock()) return true;
        QVNameRef name;
        uint16_t size, style;
        object->GetEffectiveTextAttributes(name, size, style);
        bool unicode = (object->GetTextAttributeBits() & kQVObjectTextWriteUnicode) != 0;
        uint16_t index;
        // Only the entry matters here, so the index is dropped. False, when memory runs out, stops
        // the walk and makes Build fail.
        return table_.Add(name, style, size, unicode, true, index);
    }
    // Runs name their fonts as Unicode ones.
    bool OnBlock(QVBlockBase* block) override {
        QVNameRef name;
        uint16_t size, style, index;
        return !block->GetRecordFont(name, size, style) ||
               table_.Add(name, style, size, true, true, index);
    }

private:
    QVFontTable& table_;
};

// The font table's walk, with every object it meets, and the walked object's substacks, counted
// for the file version as well.
class FontTableAndVersionVisitor : public FontTableVisitor {
public:
    FontTableAndVersionVisitor(QVFontTable& table, QVObject* root)
        : FontTableVisitor(table), root_(root) {}
    // The version count stops early once nothing higher can be needed; the table's walk goes on.
    bool OnObject(QVObject* object) override {
        (void)versions_.OnObject(object);
        return FontTableVisitor::OnObject(object);
    }
    // Both counts are fed from one walk, but only the table's answer is returned, so the version
    // count cannot end the walk.
    bool OnStack(QVObject* stack) override {
        // The table leaves substacks out; the version counts them, walked whole.
        if (stack == root_)
            (void)versions_.OnStack(stack);
        else
            (void)versions_.OnObject(stack);
        return FontTableVisitor::OnObject(stack);
    }
    bool OnParagraph(QVParagraphBase* paragraph) override {
        (void)versions_.OnParagraph(paragraph);
        return FontTableVisitor::OnParagraph(paragraph);
    }
    bool OnBlock(QVBlockBase* block) override {
        (void)versions_.OnBlock(block);
        return FontTableVisitor::OnBlock(block);
    }
    uint32_t GetVersion() const { return versions_.GetVersion(); }

private:
    // Not owned; it is only compared with the stacks met, to tell the walked one from its
    // substacks.
    QVObject* root_;
    QVFileVersionVisitor versions_;
};

}  // namespace

// The names are released first, as they are reached through the block freed after them.
QVFontTable::~QVFontTable() {
    Clear();
    QVMemoryDeallocate(entries_);
}

bool QVFontTable::Reserve(uint32_t count) {
    if (count <= capacity_) return true;
    // Doubles from 32, or goes straight to the count when that is larger: with room for 32, a need
    // of 33 gives 64 and a need of 100 gives 100.
    uint32_t capacity = capacity_ == 0 ? kFirstCapacity : capacity_ * 2;
    if (capacity < count) capacity = count;
    void* block = entries_;
    if (!QVMemoryReallocate(block, capacity * sizeof(QVFontTableEntry), block)) return false;
    // The members change only once the block has grown, so after a failure they still describe the
    // old one.
    entries_ = static_cast<QVFontTableEntry*>(block);
    capacity_ = capacity;
    return true;
}

// Keeps the block and its capacity for the next filling.
void QVFontTable::Clear() {
    for (uint32_t i = 0; i < count_; ++i)
        QVValueRelease(entries_[i].name);
    count_ = 0;
}

// Entries are only ever appended, so an index handed out stays good until the table is cleared. An
// equal entry is reused, not added twice.
bool QVFontTable::Add(QVNameRef name, uint16_t style, uint16_t size, bool unicode, bool create,
                      uint16_t& r_index) {
    uint16_t marked = WithMark(size, unicode);
    for (uint32_t i = 0; i < count_; ++i) {
        if (Matches(entries_[i], name, style, marked)) {
            r_index = uint16_t(i);
            return true;
        }
    }
    // Without a match and without a new entry the last index is given, and the call still
    // succeeds. In an empty table 0 - 1 wraps to 65535, for which GetEntry gives the default font.
    if (!create || count_ == kMaximumEntries) {
        r_index = uint16_t(count_ - 1);
        return true;
    }
    // Room is made before the name is retained, so a failure leaves no stray reference.
    if (!Reserve(count_ + 1)) return false;
    entries_[count_] = {static_cast<QVNameRef>(QVValueRetain(name)), style, marked};
    r_index = uint16_t(count_++);
    return true;
}

// Finds what Add would find without creating: with three entries and no match the answer is 2.
uint16_t QVFontTable::Lookup(QVNameRef name, uint16_t style, uint16_t size, bool unicode) const {
    uint16_t marked = WithMark(size, unicode);
    for (uint32_t i = 0; i < count_; ++i)
        if (Matches(entries_[i], name, style, marked)) return uint16_t(i);
    return uint16_t(count_ - 1);
}

// The name is lent, not retained. An index past the end, as from an empty table, gives the default
// font instead of failing.
void QVFontTable::GetEntry(uint16_t index, QVNameRef& r_name, uint16_t& r_style, uint16_t& r_size,
                           bool& r_unicode) const {
    if (index >= count_) {
        r_name = QVFontTableDefaultName();
        r_style = kQVFontTableDefaultStyle;
        r_size = kQVFontTableDefaultSize;
        r_unicode = false;
        return;
    }
    const QVFontTableEntry& entry = entries_[index];
    r_name = entry.name;
    r_style = entry.style;
    r_size = uint16_t(entry.size & ~kQVFontTableUnicodeBit);
    r_unicode = (entry.size & kQVFontTableUnicodeBit) != 0;
}

QVIOStatus QVFontTable::Write(QVIOHandle* handle, uint32_t version) const {
    bool unicode = version >= 7000;
    QVIOStatus status = QVIOWriteUInt16(uint16_t(count_), handle);
    for (uint32_t i = 0; status == kQVIOStatusOk && i < count_; ++i) {
        const QVFontTableEntry& entry = entries_[i];
        // The size goes out without its mark, which is carried by the stored name instead.
        if ((status = QVIOWriteUInt16(uint16_t(entry.size & ~kQVFontTableUnicodeBit), handle)) !=
                kQVIOStatusOk ||
            (status = QVIOWriteUInt16(entry.style, handle)) != kQVIOStatusOk)
            break;
        // Held in its own reference because the steps below may put a shortened or marked string
        // in its place.
        QVAutoStringRef name = QVAutoStringRef::Retained(QVNameGetString(entry.name));
        // A comma ends a stored name (what follows marks Unicode), so a name that holds one is
        // stored up to it: it reads back as what was written.
        uint32_t comma;
        if (QVStringFirstIndexOfChar(name, u',', 0, kQVStringCompareExact, comma)) {
            QVAutoStringRef cut;
            if (!QVStringCopySubstring(name, {0, comma}, cut.Out())) return kQVIOStatusError;
            name = std::move(cut);
        }
        if ((entry.size & kQVFontTableUnicodeBit) != 0) {
            QVAutoStringRef marked;
            // Must come after the cut, which would otherwise take the suffix off again. A marked
            // font named "Foo,Bar" is stored as "Foo,unicode".
            if (!QVStringFormat(marked.Out(), "%@,unicode", name.Get())) return kQVIOStatusError;
            name = std::move(marked);
        }
        status = QVIOWriteString(name, handle, unicode, 2);
    }
    return status;
}

QVIOStatus QVFontTable::Read(QVIOHandle* handle, uint32_t version, bool from_mac) {
    Clear();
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
            (status = QVIOReadString(text.Out(), handle, version >= 7000, 2, from_mac)) !=
                kQVIOStatusOk)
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
        // The entry takes over the reference from QVNameCreate, which Clear later releases. Equal
        // entries are not merged, so each index matches its place in the file. The count grows
        // only with a finished entry, so after a failed read Clear still releases just what was
        // read.
        entries_[count_++] = {name, style, WithMark(size, unicode)};
    }
    return kQVIOStatusOk;
}

// Starts from an empty table, so indexes from an earlier build no longer hold. False leaves the
// table partly filled.
bool QVFontTable::Build(QVObject* object) {
    Clear();
    FontTableVisitor visitor(*this);
    return object->Visit(kQVVisitRecurse, 0, visitor);
}

bool QVFontTable::BuildWithFileVersion(QVObject* object, uint32_t& r_version) {
    Clear();
    FontTableAndVersionVisitor visitor(*this, object);
    // When the walk fails r_version is left untouched, so it may be read only after success.
    if (!object->Visit(kQVVisitRecurse, 0, visitor)) return false;
    r_version = visitor.GetVersion();
    return true;
}

extern "C" {

// Lent without a reference; a caller that keeps it must retain it.
QVNameRef QVFontTableDefaultName(void) {
    return gQVNameHelvetica;
}

}  // extern "C"
