// Literal strings and names (QVSTR, QVNAME): each text is made once and held until shut-down in
// one table keyed by the text, so asking for a literal again allocates nothing and cannot fail.
#include <cstring>

#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/value_private.h"

namespace {

struct Literal {
    char* text;  // a zero-terminated copy; null for an empty slot
    size_t length;
    uint32_t hash;
    QVStringRef string;
    QVNameRef name;  // made by the first QVNAME of the text
};

// Open addressing with linear probing, at most half full; nothing is ever removed.
Literal* s_slots = nullptr;
uint32_t s_capacity = 0;  // a power of two, or 0
uint32_t s_count = 0;

Literal& SlotFor(Literal* slots, uint32_t capacity, const char* text, size_t length,
                 uint32_t hash) {
    uint32_t i = hash & (capacity - 1);
    while (slots[i].text != nullptr && (slots[i].hash != hash || slots[i].length != length ||
                                        std::memcmp(slots[i].text, text, length) != 0))
        i = (i + 1) & (capacity - 1);
    return slots[i];
}

bool Grow() {
    // Start-up alone asks for over a hundred literals: the first table holds them unmoved.
    uint32_t capacity = s_capacity == 0 ? 256 : s_capacity * 2;
    void* block;
    if (!QVMemoryNewArrayNoCount(capacity, sizeof(Literal), block)) return false;
    auto slots = static_cast<Literal*>(block);
    for (uint32_t i = 0; i < s_capacity; ++i) {
        const Literal& old = s_slots[i];
        if (old.text != nullptr) SlotFor(slots, capacity, old.text, old.length, old.hash) = old;
    }
    QVMemoryDeleteArray(s_slots);
    s_slots = slots;
    s_capacity = capacity;
    return true;
}

// The entry of the text, made when it is missing; null (out-of-memory error pending) when it
// cannot be made, and then nothing is kept.
Literal* Find(const char* text) {
    size_t length = std::strlen(text);
    uint32_t hash = QVHashNativeChars(text, length);
    if (s_capacity != 0) {
        Literal& slot = SlotFor(s_slots, s_capacity, text, length, hash);
        if (slot.text != nullptr) return &slot;
    }
    if ((s_count + 1) * 2 > s_capacity && !Grow()) return nullptr;
    QVAutoStringRef created;
    if (!QVStringCreateWithNativeChars(text, length, created.Out())) return nullptr;
    QVAutoValueRef unique;
    if (!QVValueInter(created, unique.Out())) return nullptr;
    void* copy;
    if (!QVMemoryAllocateCopy(text, length + 1, copy)) return nullptr;
    Literal& slot = SlotFor(s_slots, s_capacity, text, length, hash);
    slot.text = static_cast<char*>(copy);
    slot.length = length;
    slot.hash = hash;
    slot.string = static_cast<QVStringRef>(unique.Take());
    slot.name = nullptr;
    QVValueGetHeader(slot.string)->flags |= kQVValueFlagLiteral;
    s_count += 1;
    return &slot;
}

}  // namespace

void QVValueReleaseLiteralNames(void) {
    for (uint32_t i = 0; i < s_capacity; ++i) {
        QVValueRelease(s_slots[i].name);
        s_slots[i].name = nullptr;
    }
}

void QVValueReleaseLiterals(void) {
    QVValueReleaseLiteralNames();
    for (uint32_t i = s_capacity; i > 0; --i) {
        Literal& slot = s_slots[i - 1];
        if (slot.text == nullptr) continue;
        QVValueGetHeader(slot.string)->flags &= ~kQVValueFlagLiteral;
        QVValueRelease(slot.string);
        QVMemoryDeallocate(slot.text);
    }
    QVMemoryDeleteArray(s_slots);
    s_slots = nullptr;
    s_capacity = 0;
    s_count = 0;
}

extern "C" {

QVStringRef QVSTR(const char* native_text) {
    Literal* literal = Find(native_text);
    return literal == nullptr ? nullptr : literal->string;
}

QVNameRef QVNAME(const char* literal) {
    Literal* entry = Find(literal);
    if (entry == nullptr) return nullptr;
    if (entry->name == nullptr) {
        QVNameRef name;
        if (!QVNameCreate(entry->string, name)) return nullptr;
        entry->name = name;
    }
    return entry->name;
}

}  // extern "C"
