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

// The copies of the texts, packed into blocks freed together at shut-down: one allocation
// serves many literals, and none is freed before the end.
struct TextBlock {
    TextBlock* next;
    size_t used;
    size_t capacity;
    char* Bytes() { return reinterpret_cast<char*>(this + 1); }
};
constexpr size_t kTextBlockSize = 4096 - sizeof(TextBlock);
TextBlock* s_texts = nullptr;

// A zero-terminated copy of the text; null (out-of-memory error pending) when no room can be
// made.
char* CopyText(const char* text, size_t length) {
    size_t size = length + 1;
    if (s_texts == nullptr || s_texts->capacity - s_texts->used < size) {
        size_t capacity = size > kTextBlockSize ? size : kTextBlockSize;
        void* block;
        if (!QVMemoryAllocate(sizeof(TextBlock) + capacity, block)) return nullptr;
        auto fresh = static_cast<TextBlock*>(block);
        *fresh = TextBlock{s_texts, 0, capacity};
        s_texts = fresh;
    }
    char* copy = s_texts->Bytes() + s_texts->used;
    std::memcpy(copy, text, length);
    copy[length] = '\0';
    s_texts->used += size;
    return copy;
}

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
    // The string's own exact hash: the uniquing table takes it without hashing the text again.
    uint32_t hash = QVNativeCharsHash(text, length, kQVStringCompareExact);
    if (s_capacity != 0) {
        Literal& slot = SlotFor(s_slots, s_capacity, text, length, hash);
        if (slot.text != nullptr) return &slot;
    }
    if ((s_count + 1) * 2 > s_capacity && !Grow()) return nullptr;
    QVAutoStringRef created;
    if (!QVStringCreateWithNativeChars(text, length, created.Out())) return nullptr;
    QVAutoValueRef unique;
    if (!QVValueInterWithHash(created, hash, unique.Out())) return nullptr;
    char* copy = CopyText(text, length);
    if (copy == nullptr) return nullptr;
    Literal& slot = SlotFor(s_slots, s_capacity, text, length, hash);
    slot.text = copy;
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
    }
    while (s_texts != nullptr) {
        TextBlock* next = s_texts->next;
        QVMemoryDeallocate(s_texts);
        s_texts = next;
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
