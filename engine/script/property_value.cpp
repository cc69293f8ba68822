// Property fetch and store: each value type code calls its row's accessors with storage of its
// shape, and the list formatters and parsers of the list types.
#include "engine/script/property_value.h"

#include <cstring>
#include <type_traits>

#include "engine/script/exec_context.h"
#include "engine/script/number_lists.h"
#include "foundation/convert.h"
#include "foundation/data.h"
#include "foundation/list.h"
#include "foundation/name.h"
#include "foundation/proper_list.h"
#include "foundation/string.h"

namespace {

// Both directions take a code's storage type from its accessor traits, so FetchValue and
// StoreValue cannot disagree about it. Giving a code another storage means changing the traits and
// then the wrap and conversion named for it in DispatchType.
template <QVPropertyType kType>
using StorageOf = typename QVPropertyAccessorTraits<kType>::Storage;

// Decides at compile time whether a storage owns something. A type that converts to QVValueRef,
// such as QVStringRef, is released by Dispose, HeapArray and FreeList; an int32_t or a QVPoint is
// plain bytes and needs nothing.
template <typename T>
constexpr bool kIsReference = std::is_convertible_v<T, QVValueRef>;

// Releases what a storage of the type owns.
template <typename T>
void Dispose(T& x_value) {
    if constexpr (kIsReference<T>) {
        QVValueRelease(x_value);
        // Clearing the reference keeps a second Dispose of the same storage from releasing the
        // object twice.
        x_value = nullptr;
    }
}

// A failure that raised nothing of its own still ends in status error.
void Fail(QVExecContext& context) {
    // An error that is already there is kept, so code that has just thrown a specific code can
    // still return through here. StoreValue does that after a converter has raised a range error.
    if (!context.HasError()) context.SetStatus(kQVExecStatusError);
}

// ---- Growing heap arrays ------------------------------------------------------------------

// The arrays that parsers hand over: QVMemoryAllocate blocks, none while empty.
template <typename T>
class HeapArray {
public:
    HeapArray() = default;
    // The destructor frees the block and releases its items, so a copy sharing the pointer would
    // do both twice.
    HeapArray(const HeapArray&) = delete;
    HeapArray& operator=(const HeapArray&) = delete;
    // This matters on the failure paths of ParseList, where the items read so far have to go.
    // After Hand there are no items left to release.
    ~HeapArray() {
        if constexpr (kIsReference<T>)
            for (uint32_t i = 0; i < count_; ++i)
                QVValueRelease(items_[i]);
        QVMemoryDeallocate(items_);
    }

    // Takes over the item's reference when it answers true. After false the item is still the
    // caller's, which is why ParseList disposes of it. The capacity goes 8, 16, 32 and so on.
    bool Push(T item) {
        if (count_ == capacity_) {
            uint32_t grown = capacity_ != 0 ? capacity_ * 2 : 8;
            // Doubling a capacity of 2147483648 wraps to 0 in 32 bits; this comparison turns that
            // into a failure instead of a block that is too small.
            if (grown <= capacity_) return false;
            void* block;
            size_t size = size_t(grown) * sizeof(T);
            bool ok = items_ == nullptr ? QVMemoryAllocate(size, block)
                                        : QVMemoryReallocate(items_, size, block);
            // The members change after the allocation has succeeded, so on failure the destructor
            // still finds the old block with its old count.
            if (!ok) return false;
            items_ = static_cast<T*>(block);
            capacity_ = grown;
        }
        items_[count_++] = item;
        return true;
    }

    // Moves the array out: the caller now owns the block and the references in it, and frees them
    // with FreeList. With nothing pushed it gives a count of 0 and a null pointer. The members are
    // reset so that the destructor does not free what was handed over.
    void Hand(uint32_t& r_count, T*& r_items) {
        r_count = count_;
        r_items = items_;
        items_ = nullptr;
        count_ = capacity_ = 0;
    }

private:
    T* items_ = nullptr;
    uint32_t count_ = 0;
    uint32_t capacity_ = 0;
};

// Frees an array a getter handed over, with the strings it holds.
template <typename T>
void FreeList(uint32_t count, T* items) {
    // References are released one by one before the block that holds them goes. For arrays of
    // numbers or points the loop is not compiled.
    if constexpr (kIsReference<T>)
        for (uint32_t i = 0; i < count && items != nullptr; ++i)
            QVValueRelease(items[i]);
    QVMemoryDeallocate(items);
}

// ---- Formatting and splitting lists -------------------------------------------------------

// Calls append(list, i) for each item of a list delimited by the character.
template <typename Append>
bool FormatList(uint32_t count, char delimiter, QVStringRef& r_string, Append append) {
    // No items give the empty string, retained because the caller owns the result here as it does
    // below. A list of one empty item formats to the same text, and ParseList reads that text back
    // as no items.
    if (count == 0) {
        r_string = QVValueRetain(kQVEmptyString);
        return true;
    }
    QVListRef list;
    if (!QVListCreateMutable(delimiter, list)) return false;
    for (uint32_t i = 0; i < count; ++i) {
        if (!append(list, i)) {
            QVValueRelease(list);
            return false;
        }
    }
    // A successful copy consumes the list. After a failed one the list is still held here and has
    // to be released.
    if (QVListCopyAsStringAndRelease(list, r_string)) return true;
    QVValueRelease(list);
    return false;
}

// A null string becomes an empty item instead of being skipped, so positions are kept: "a", null
// and "b" joined by commas give "a,,b".
bool AppendString(QVListRef& x_list, QVStringRef string) {
    return string != nullptr ? QVListAppend(x_list, string)
                             : QVListAppendNativeChars(x_list, "", 0);
}

// Has the signature that FetchList calls as its format: count, items, delimiter and the resulting
// text. FormatIntegers, FormatDoubles and FormatPoints share it.
bool FormatStringList(uint32_t count, const QVStringRef* strings, char delimiter,
                      QVStringRef& r_string) {
    return FormatList(count, delimiter, r_string,
                      [&](QVListRef& list, uint32_t i) { return AppendString(list, strings[i]); });
}

// The items of a walk over delimited text; the parse of one item gives false to fail the list.
// With keep_final_empty every piece counts, the one after a final delimiter too; otherwise the
// walk ends at the end of the text.
template <typename T, typename ParseItem>
bool ParseList(QVStringRef text, char delimiter, bool keep_final_empty, ParseItem parse_item,
               uint32_t& r_count, T*& r_items) {
    // Items gather here and are handed over once the whole text has been read. A false return
    // before that leaves r_count and r_items untouched, and the destructor frees what was read so
    // far.
    HeapArray<T> items;
    uint32_t length = QVStringGetLength(text);
    uint32_t offset = 0;
    // For "a,b," (length 4) the offsets are 0, 2 and 4. At 4 the text is used up, so the walk
    // stops with two items, unless keep_final_empty lets it in once more for an empty third one.
    // The test of length keeps an empty text at no items in both modes.
    while (offset < length || (keep_final_empty && offset == length && length != 0)) {
        uint32_t end;
        // The cast keeps a delimiter above 127 from being sign-extended into a different character
        // where char is signed.
        bool found =
            QVStringFirstIndexOfChar(text, uint8_t(delimiter), offset, kQVStringCompareExact, end);
        if (!found) end = length;
        // Left uninitialised, so parse_item has to set it before answering true. When it answers
        // false it must leave nothing owned here, because the item is not disposed of on that
        // path.
        T item;
        if (!parse_item(QVRange{offset, end - offset}, item)) return false;
        if (!items.Push(item)) {
            Dispose(item);
            return false;
        }
        if (!found) break;
        offset = end + 1;
    }
    items.Hand(r_count, r_items);
    return true;
}

// Parses one non-empty item of the text with the parse, through a substring.
template <typename T, typename Parse>
bool ParseSubstring(QVStringRef text, QVRange range, T& r_item, Parse parse) {
    // The parse reads a whole string, so the piece is copied out of the text first. The copy is
    // released whatever the parse answers, so r_item must not borrow from it.
    QVStringRef item;
    if (!QVStringCopySubstring(text, range, item)) return false;
    bool ok = parse(item, r_item);
    QVValueRelease(item);
    return ok;
}

// ---- Making execution values --------------------------------------------------------------

void SetReference(QVExecValue& r_value, QVValueRef reference, uint32_t kind) {
    // Takes over the caller's reference. What r_value held before is overwritten without a
    // release, so it must not own anything when it comes in.
    r_value = QVExecValueEmpty();
    r_value.valueref_value = reference;
    r_value.kind = kind;
}

void SetString(QVExecValue& r_value, QVStringRef string) {
    SetReference(r_value, string, kQVExecValueKindStringRef);
}

void SetEmptyText(QVExecValue& r_value) {
    // SetString takes over a reference, so the shared constant is retained first; otherwise
    // releasing the value would give up a reference that belongs to the constant.
    SetString(r_value, QVValueRetain(kQVEmptyString));
}

// Stands in for the value when a getter reports mixed. False means that the string could not be
// made, and r_value is untouched then.
bool SetMixed(QVExecValue& r_value) {
    QVStringRef text;
    if (!QVStringCreateWithCString("mixed", text)) return false;
    SetString(r_value, text);
    return true;
}

template <typename T>
void SetInline(QVExecValue& r_value, uint32_t kind, T payload) {
    // The assertion stops the build for a payload larger than the bits it is copied into. The copy
    // goes byte by byte, so it works for a number, a colour or a point alike.
    static_assert(sizeof(T) <= sizeof r_value.bits);
    r_value = QVExecValueEmpty();
    std::memcpy(&r_value.bits, &payload, sizeof payload);
    r_value.kind = kind;
}

// The wrapping of a getter's value: each consumes the value and answers false when memory runs
// out.
struct WrapBool {
    bool operator()(QVExecContext&, bool& value, QVExecValue& r_value) const {
        SetInline(r_value, kQVExecValueKindBool, value);
        return true;
    }
};
struct WrapInteger {
    template <typename T>
    bool operator()(QVExecContext&, T& value, QVExecValue& r_value) const {
        // Narrower integers are widened before they are stored, because the payload is later read
        // by its kind. Copying an int16_t as it is would set just two of the bytes.
        SetInline(r_value, kQVExecValueKindInt, int32_t(value));
        return true;
    }
};
struct WrapUnsigned {
    template <typename T>
    bool operator()(QVExecContext&, T& value, QVExecValue& r_value) const {
        SetInline(r_value, kQVExecValueKindUInt, uint32_t(value));
        return true;
    }
};
// Payloads that execution values carry as they are.
template <uint32_t kKind>
struct WrapInline {
    template <typename T>
    bool operator()(QVExecContext&, T& value, QVExecValue& r_value) const {
        // The bytes are copied unconverted, so the code's storage type has to be the very type
        // that the kind stands for.
        SetInline(r_value, kKind, value);
        return true;
    }
};
// A reference of the kind; none gives the fallback.
template <uint32_t kKind>
struct WrapReference {
    QVValueRef fallback;
    uint32_t fallback_kind;
    template <typename T>
    bool operator()(QVExecContext&, T& value, QVExecValue& r_value) const {
        // A null reference reads as the fallback, retained because r_value owns what it carries.
        // The fallback brings its own kind: a missing array, for instance, reads as the empty
        // string with the string kind, not as an array.
        if (value == nullptr)
            SetReference(r_value, QVValueRetain(fallback), fallback_kind);
        else
            SetReference(r_value, value, kKind);
        // The reference now belongs to r_value, so the storage must no longer name it.
        value = nullptr;
        return true;
    }
};
struct WrapRectangle32 {
    bool operator()(QVExecContext&, QVRectangle32& value, QVExecValue& r_value) const {
        // The right and bottom sides are summed wide so that no side overflows.
        QVStringRef text;
        // The text gives the four sides, not a size: x 10, y 20, width 100 and height 50 read as
        // "10,20,110,70". ToRectangle32 turns such a text back.
        if (!QVStringFormat(text, "%lld,%lld,%lld,%lld", (long long)value.x, (long long)value.y,
                            (long long)value.x + value.width, (long long)value.y + value.height))
            return false;
        SetString(r_value, text);
        return true;
    }
};
struct WrapPoint32 {
    bool operator()(QVExecContext&, QVPoint32& value, QVExecValue& r_value) const {
        QVStringRef text;
        if (!QVStringFormat(text, "%d,%d", int(value.x), int(value.y))) return false;
        SetString(r_value, text);
        return true;
    }
};
struct WrapQuad {
    bool operator()(QVExecContext&, QVInt32Quad& value, QVExecValue& r_value) const {
        const int32_t* v = value.values;
        QVStringRef text;
        if (!QVStringFormat(text, "%d,%d,%d,%d", int(v[0]), int(v[1]), int(v[2]), int(v[3])))
            return false;
        SetString(r_value, text);
        return true;
    }
};
struct WrapSet {
    const QVExecEnumDescriptor* descriptor;
    bool operator()(QVExecContext&, uint32_t& bits, QVExecValue& r_value) const {
        return QVExecFormatSetValue(*descriptor, bits, r_value);
    }
};
struct WrapEnum {
    const QVExecEnumDescriptor* descriptor;
    bool operator()(QVExecContext&, uint32_t& value, QVExecValue& r_value) const {
        // The value is looked up among the entries first, so QVExecFormatEnumValue is called just
        // for one that has an entry.
        for (uint32_t i = 0; i < descriptor->count; ++i)
            if (descriptor->entries[i].value == value)
                return QVExecFormatEnumValue(*descriptor, value, r_value);
        // A value that no tag names reads as empty rather than failing the script.
        SetEmptyText(r_value);
        return true;
    }
};
struct WrapProperList {
    char delimiter;
    bool operator()(QVExecContext&, QVProperListRef& list, QVExecValue& r_value) const {
        if (list == nullptr) {
            SetEmptyText(r_value);
            return true;
        }
        QVStringRef text;
        bool ok = FormatList(
            QVProperListGetLength(list), delimiter, text, [&](QVListRef& items, uint32_t i) {
                return QVListAppend(items, QVProperListFetchElementAtIndex(list, i));
            });
        // The list is released whether or not the text was made. It is also cleared, because
        // FetchValue calls Dispose on the storage when this wrap answers false.
        QVValueRelease(list);
        list = nullptr;
        if (ok) SetString(r_value, text);
        return ok;
    }
};

// ---- Fetching -----------------------------------------------------------------------------

// Calls the getter in the shape of the row's type.
template <QVPropertyType kType, typename Wrap>
void FetchValue(QVExecContext& context, const QVPropertyEntry& entry, void* target, Wrap wrap,
                QVExecValue& r_value) {
    using T = StorageOf<kType>;
    using Getter = QVPropertyGetterOf<kType>;
    const Getter getter = QVPropertyGetter<kType>(entry);
    // Value-initialised, so a getter that raises an error or reports mixed without filling it
    // leaves no stray reference for Dispose.
    T storage{};
    T* pointer = &storage;
    bool mixed = false;
    // The traits name one of four getter shapes: plain, optional, mixed, and both together. An
    // optional getter can fill the storage, set the pointer to null for no value, or aim it at a
    // value of its own. A shape not handled here stops the build at the assertion.
    if constexpr (std::is_same_v<Getter, QVPropertyPlainGetter<T>>) {
        getter(context, target, storage);
    } else if constexpr (std::is_same_v<Getter, QVPropertyOptionalGetter<T>>) {
        getter(context, target, pointer);
    } else if constexpr (std::is_same_v<Getter, QVPropertyMixedGetter<T>>) {
        getter(context, target, mixed, storage);
    } else {
        static_assert(std::is_same_v<Getter, QVPropertyMixedOptionalGetter<T>>);
        getter(context, target, mixed, pointer);
    }
    // An error comes first and leaves r_value alone, then mixed, then no value, which reads as
    // empty. The storage is disposed of in these cases too, since the getter may have filled it
    // before it raised or reported anything.
    if (context.HasError() || mixed || pointer == nullptr) {
        Dispose(storage);
        if (context.HasError()) return;
        if (!mixed)
            SetEmptyText(r_value);
        else if (!SetMixed(r_value))
            Fail(context);
        return;
    }
    // A getter may point at a value of its own instead of filling the storage; a reference
    // found that way is borrowed.
    if (pointer != &storage) {
        // Anything the getter left in the storage would be lost by the assignment below, so it
        // goes first. The borrowed reference is then retained, because the wrap passes a reference
        // on to r_value for good.
        Dispose(storage);
        if constexpr (kIsReference<T>)
            storage = *pointer != nullptr ? QVValueRetain(*pointer) : nullptr;
        else
            storage = *pointer;
    }
    // A wrap that consumed a reference has cleared it, so Dispose releases just what is left when
    // the wrap fails.
    if (!wrap(context, storage, r_value)) {
        Dispose(storage);
        Fail(context);
    }
}

template <QVPropertyType kType, typename Format>
void FetchList(QVExecContext& context, const QVPropertyEntry& entry, void* target, char delimiter,
               Format format, QVExecValue& r_value) {
    using T = StorageOf<kType>;
    using Getter = QVPropertyGetterOf<kType>;
    const Getter getter = QVPropertyGetter<kType>(entry);
    uint32_t count = 0;
    T* items = nullptr;
    bool is_mixed = false;
    if constexpr (std::is_same_v<Getter, QVPropertyListGetter<T>>) {
        getter(context, target, count, items);
    } else {
        static_assert(std::is_same_v<Getter, QVPropertyMixedListGetter<T>>);
        getter(context, target, is_mixed, count, items);
    }
    // A count without an array is taken as an empty list, so neither the format nor FreeList reads
    // through a null pointer.
    if (items == nullptr) count = 0;
    if (!context.HasError()) {
        bool ok;
        if (is_mixed) {
            ok = SetMixed(r_value);
        } else {
            QVStringRef text;
            ok = format(count, items, delimiter, text);
            if (ok) SetString(r_value, text);
        }
        if (!ok) Fail(context);
    }
    // The getter hands its array over, strings included, so it is freed here after an error, a
    // mixed answer and a failed format as well.
    FreeList(count, items);
}

template <QVPropertyType kType>
void FetchCustom(QVExecContext& context, const QVPropertyEntry& entry, void* target,
                 QVExecValue& r_value) {
    using Getter = QVPropertyGetterOf<kType>;
    // The descriptor supplies the size of the storage and the functions that format, parse and
    // free it, so the type is handled without knowledge of its layout. A row without one fails
    // before anything is allocated.
    auto descriptor = static_cast<const QVPropertyCustomDescriptor*>(entry.type_descriptor);
    if (descriptor == nullptr) return Fail(context);
    void* storage;
    if (!QVMemoryAllocate(descriptor->size, storage)) return Fail(context);
    // Cleared so that the format and free functions find zeros where the getter wrote nothing.
    std::memset(storage, 0, descriptor->size);
    bool is_mixed = false;
    const Getter getter = QVPropertyGetter<kType>(entry);
    if constexpr (std::is_same_v<Getter, QVPropertyCustomGetter>) {
        getter(context, target, storage);
    } else {
        static_assert(std::is_same_v<Getter, QVPropertyMixedCustomGetter>);
        getter(context, target, is_mixed, storage);
    }
    if (!context.HasError()) {
        bool ok;
        if (is_mixed) {
            ok = SetMixed(r_value);
        } else {
            QVStringRef text = nullptr;
            // A format function that answers true but gives no string counts as a failure too, so
            // r_value does not end up carrying a null string.
            ok = descriptor->format(context, storage, text) && text != nullptr;
            if (ok) SetString(r_value, text);
        }
        // Releases what the storage holds, after a mixed answer or a failed format too; the block
        // itself goes below. When the getter raised an error this function is not called.
        if (descriptor->free != nullptr) descriptor->free(context, storage);
        if (!ok) Fail(context);
    }
    QVMemoryDeallocate(storage);
}

bool FormatIntegers(uint32_t count, const int32_t* values, char delimiter, QVStringRef& r_text) {
    return QVExecFormatIntegerList(count, values, delimiter, r_text);
}
bool FormatDoubles(uint32_t count, const double* values, char delimiter, QVStringRef& r_text) {
    return QVExecFormatDoubleList(count, values, delimiter, r_text);
}
bool FormatPoints(uint32_t count, const QVPoint* points, char delimiter, QVStringRef& r_text) {
    return QVExecFormatPointList(count, points, delimiter, r_text);
}

// The cast has a meaning for the set and enumeration codes. DispatchType makes it for rows of
// other codes as well, but does not use the result there.
const QVExecEnumDescriptor* EnumDescriptor(const QVPropertyEntry& entry) {
    return static_cast<const QVExecEnumDescriptor*>(entry.type_descriptor);
}

// ---- Converting for a setter --------------------------------------------------------------
// Each consumes the execution value and raises the type's error where it has one.

template <uint32_t kKind>
struct ToKind {
    template <typename T>
    bool operator()(QVExecContext& context, QVExecValue& x_value, T& r_value) const {
        // The context writes its result straight into r_value, so T has to be the type that the
        // kind stands for.
        return context.ConvertExecValue(x_value, kKind, &r_value);
    }
};

struct ToInt16 {
    bool operator()(QVExecContext& context, QVExecValue& x_value, int16_t& r_value) const {
        // Converted as 32 bits first and checked afterwards: 40000 raises the range error, where a
        // direct cast would store -25536.
        int32_t value;
        if (!context.ConvertExecValue(x_value, kQVExecValueKindInt, &value)) return false;
        if (value < INT16_MIN || value > INT16_MAX) {
            context.Throw(kQVExecErrorPropertyRange);
            return false;
        }
        r_value = int16_t(value);
        return true;
    }
};

template <uint32_t kMaximum>
struct ToUnsigned {
    template <typename T>
    bool operator()(QVExecContext& context, QVExecValue& x_value, T& r_value) const {
        // The limit is the template argument. With UINT8_MAX a value of 300 raises the range
        // error, where the bare cast would store 44.
        uint32_t value;
        if (!context.ConvertExecValue(x_value, kQVExecValueKindUInt, &value)) return false;
        if (value > kMaximum) {
            context.Throw(kQVExecErrorPropertyRange);
            return false;
        }
        r_value = T(value);
        return true;
    }
};

// The value as text, read by the parse; a text that does not parse raises the code.
template <typename T, typename Parse>
bool ParseText(QVExecContext& context, QVExecValue& x_value, uint32_t code, T& r_value,
               Parse parse) {
    // The two failures differ. A value that does not convert to text returns without raising the
    // code, leaving the error to the conversion or to Fail in StoreValue; a text that the parse
    // refuses raises the code given here.
    QVStringRef text;
    if (!context.ConvertExecValue(x_value, kQVExecValueKindStringRef, &text)) return false;
    bool ok = parse(text, r_value);
    QVValueRelease(text);
    if (!ok) context.Throw(code);
    return ok;
}

struct ToRectangle32 {
    bool operator()(QVExecContext& context, QVExecValue& x_value, QVRectangle32& r_value) const {
        return ParseText(context, x_value, kQVExecErrorPropertyQuad, r_value,
                         [](QVStringRef text, QVRectangle32& r_rectangle) {
                             // The text "10,20,110,70" becomes x 10, y 20, width 100 and height
                             // 50. A right side smaller than the left one is accepted and gives a
                             // negative width.
                             int32_t left, top, right, bottom;
                             if (!QVStringToInt32Quad(text, left, top, right, bottom)) return false;
                             // A side whose extent does not fit 32 bits is refused, not wrapped.
                             int64_t width = int64_t(right) - left;
                             int64_t height = int64_t(bottom) - top;
                             // With left -2000000000 and right 2000000000 the width is 4000000000,
                             // above INT32_MAX, so the text is refused and raises the quad error.
                             if (width < INT32_MIN || width > INT32_MAX || height < INT32_MIN ||
                                 height > INT32_MAX)
                                 return false;
                             r_rectangle = {left, top, int32_t(width), int32_t(height)};
                             return true;
                         });
    }
};

struct ToPoint32 {
    bool operator()(QVExecContext& context, QVExecValue& x_value, QVPoint32& r_value) const {
        return ParseText(context, x_value, kQVExecErrorPropertyPoint, r_value,
                         [](QVStringRef text, QVPoint32& r_point) {
                             int16_t x, y;
                             if (!QVStringToInt16Pair(text, x, y)) return false;
                             r_point = {x, y};
                             return true;
                         });
    }
};

struct ToInt16Quad {
    bool operator()(QVExecContext& context, QVExecValue& x_value, QVInt32Quad& r_value) const {
        return ParseText(context, x_value, kQVExecErrorPropertyQuad, r_value,
                         [](QVStringRef text, QVInt32Quad& r_quad) {
                             // The numbers are read into 16-bit variables and then widened,
                             // because both quad codes use the same 32-bit quad as storage.
                             int16_t a, b, c, d;
                             if (!QVStringToInt16Quad(text, a, b, c, d)) return false;
                             r_quad = {{a, b, c, d}};
                             return true;
                         });
    }
};

struct ToInt32Quad {
    bool operator()(QVExecContext& context, QVExecValue& x_value, QVInt32Quad& r_value) const {
        return ParseText(context, x_value, kQVExecErrorPropertyQuad, r_value,
                         [](QVStringRef text, QVInt32Quad& r_quad) {
                             int32_t* v = r_quad.values;
                             return QVStringToInt32Quad(text, v[0], v[1], v[2], v[3]);
                         });
    }
};

struct ToSet {
    const QVExecEnumDescriptor* descriptor;
    bool operator()(QVExecContext& context, QVExecValue& x_value, uint32_t& r_bits) const {
        return context.ParseSetValue(*descriptor, x_value, r_bits);
    }
};

struct ToEnum {
    const QVExecEnumDescriptor* descriptor;
    bool operator()(QVExecContext& context, QVExecValue& x_value, uint32_t& r_value) const {
        return context.ParseEnumValue(*descriptor, x_value, r_value);
    }
};

// ---- Storing ------------------------------------------------------------------------------

// An empty value given to an optional type: no value.
bool IsNoValue(const QVExecValue& value) {
    // Looks at two kinds: none, and a value reference that is null or empty. A value of another
    // kind goes on to the conversion.
    if (value.kind == kQVExecValueKindNone) return true;
    return value.kind == kQVExecValueKindValueRef &&
           (value.valueref_value == nullptr || QVExecValueRefIsEmpty(value.valueref_value));
}

// Calls the setter in the shape of the row's type: the value itself or a pointer to it, which
// with kEmptyIsNone is none for an empty value.
template <QVPropertyType kType, bool kEmptyIsNone = false, typename Convert>
void StoreValue(QVExecContext& context, const QVPropertyEntry& entry, void* target, Convert convert,
                QVExecValue& x_value) {
    using T = StorageOf<kType>;
    using Setter = QVPropertySetterOf<kType>;
    // The setter takes either the value itself, a pointer or a const pointer; the assertion below
    // stops the build for another shape.
    constexpr bool kByValue = std::is_same_v<Setter, QVPropertyPlainSetter<T>>;
    static_assert(kByValue || std::is_same_v<Setter, QVPropertyPointerSetter<T>> ||
                  std::is_same_v<Setter, QVPropertyConstPointerSetter<T>>);
    // No value reaches the setter as a null pointer, so an optional store needs a setter that
    // takes a pointer.
    static_assert(!kEmptyIsNone || !kByValue);
    const Setter setter = QVPropertySetter<kType>(entry);
    if constexpr (kEmptyIsNone) {
        // Tested ahead of the conversion, which would otherwise be asked to make, say, a number
        // out of an empty value. The value is released here too, since this function consumes it
        // on every path.
        if (IsNoValue(x_value)) {
            QVExecValueRelease(x_value);
            setter(context, target, nullptr);
            return;
        }
    }
    T value{};
    bool converted = convert(context, x_value, value);
    // The execution value is finished with once it has been converted, so it is released before
    // the result is looked at, and no path below has to deal with it.
    QVExecValueRelease(x_value);
    if (!converted) return Fail(context);
    if constexpr (kByValue)
        setter(context, target, value);
    else
        setter(context, target, &value);
    // The setter borrows the value. Its reference is released as soon as the setter returns, so a
    // setter that keeps a string must retain it.
    Dispose(value);
}

template <QVPropertyType kType, typename Parse>
void StoreList(QVExecContext& context, const QVPropertyEntry& entry, void* target, char delimiter,
               uint32_t code, Parse parse, QVExecValue& x_value) {
    using T = StorageOf<kType>;
    QVStringRef text;
    bool converted = context.ConvertExecValue(x_value, kQVExecValueKindStringRef, &text);
    QVExecValueRelease(x_value);
    if (!converted) return Fail(context);
    uint32_t count = 0;
    T* items = nullptr;
    bool parsed = parse(text, delimiter, count, items);
    QVValueRelease(text);
    // A failed parse has handed nothing over, so count and items are still 0 and null and there is
    // no array to free.
    if (!parsed) return context.Throw(code);
    QVPropertySetter<kType>(entry)(context, target, count, items);
    // The array and the strings in it live as long as the setter call, so a setter must copy or
    // retain what it keeps.
    FreeList(count, items);
}

template <QVPropertyType kType>
void StoreCustom(QVExecContext& context, const QVPropertyEntry& entry, void* target,
                 QVExecValue& x_value) {
    auto descriptor = static_cast<const QVPropertyCustomDescriptor*>(entry.type_descriptor);
    QVStringRef text;
    // Without a descriptor the conversion is skipped and text stays unset; the return below comes
    // before text is used. The value is released in either case.
    bool converted = descriptor != nullptr &&
                     context.ConvertExecValue(x_value, kQVExecValueKindStringRef, &text);
    QVExecValueRelease(x_value);
    if (!converted) return Fail(context);
    void* storage;
    if (!QVMemoryAllocate(descriptor->size, storage)) {
        QVValueRelease(text);
        return Fail(context);
    }
    std::memset(storage, 0, descriptor->size);
    bool parsed = descriptor->parse(context, text, storage);
    QVValueRelease(text);
    if (parsed) {
        QVPropertySetter<kType>(entry)(context, target, storage);
        // The setter borrows the storage as well. What the storage holds is released through the
        // descriptor, then the block itself. After a failed parse the descriptor's free function
        // is not called.
        if (descriptor->free != nullptr) descriptor->free(context, storage);
    } else {
        Fail(context);
    }
    QVMemoryDeallocate(storage);
}

// Bad lines become break points, as they always have for point paths: the setter gets every
// line. Only running out of memory fails.
void StorePointPath(QVExecContext& context, const QVPropertyEntry& entry, void* target,
                    QVExecValue& x_value) {
    QVStringRef text;
    bool converted = context.ConvertExecValue(x_value, kQVExecValueKindStringRef, &text);
    QVExecValueRelease(x_value);
    if (!converted) return Fail(context);
    uint32_t count = 0;
    QVPoint* points = nullptr;
    bool parsed = QVStringToPointList(text, count, points);
    // Three cases go on to the setter: a text that parsed, a text with bad lines whose points were
    // still made, and an empty text, which may come without an array. No array for a text that is
    // not empty is the failure that raises the list error.
    bool made = parsed || points != nullptr || QVStringIsEmpty(text);
    QVValueRelease(text);
    if (!made) return context.Throw(kQVExecErrorPropertyList);
    QVPropertySetter<kQVPropertyTypePointListWithBreaks>(entry)(context, target, count, points);
    QVMemoryDeallocate(points);
}

// The counterpart of FormatIntegers, in the form that StoreList calls: text and delimiter in,
// count and array out. The three functions after it have the same form for their item types.
bool ParseIntegers(QVStringRef text, char delimiter, uint32_t& r_count, int32_t*& r_items) {
    return QVExecParseIntegerList(text, delimiter, r_count, r_items);
}
bool ParseDoubles(QVStringRef text, char delimiter, uint32_t& r_count, double*& r_items) {
    return QVExecParseDoubleList(text, delimiter, r_count, r_items);
}
bool ParsePoints(QVStringRef text, char delimiter, uint32_t& r_count, QVPoint*& r_items) {
    return QVExecParsePointList(text, delimiter, r_count, r_items);
}
bool ParseStrings(QVStringRef text, char delimiter, uint32_t& r_count, QVStringRef*& r_items) {
    return QVExecParseStringList(text, delimiter, r_count, r_items);
}

// ---- The type codes ----------------------------------------------------------------------

// The codes whose rows carry an enumeration descriptor refuse rows without one.
template <QVPropertyType kType>
bool HasDescriptor(const QVPropertyEntry& entry) {
    // The wraps and conversions of these codes use the descriptor without testing it, so Fetch and
    // Store ask here before they call an accessor.
    if constexpr (std::is_same_v<QVPropertyDescriptorOf<kType>, QVPropertyEnumDescriptor>)
        return entry.type_descriptor != nullptr;
    else
        return true;
}

// Stands for the conversion of a code that is never stored.
struct NoConversion {};

// The one switch over the type codes. Each case gives its code's conversions both ways to the
// access (a fetch or a store), which calls the row's accessors in the shapes of the code's
// QVPropertyAccessorTraits; a value of kNone has an empty value store as none.
template <typename Access>
void DispatchType(const QVPropertyEntry& entry, Access& access) {
    // The value type is known at run time, while the accessor shapes are template arguments; a
    // case turns one into the other. Fetch uses the wrap or format of a case, Store its conversion
    // or parse. A new type code needs its traits and a case here, or it ends in Unassigned.
    constexpr bool kNone = true;
    const QVExecEnumDescriptor* enums = EnumDescriptor(entry);
    const WrapReference<kQVExecValueKindStringRef> string = {kQVEmptyString,
                                                             kQVExecValueKindStringRef};
    const WrapInline<kQVExecValueKindDouble> real;
    const WrapInline<kQVExecValueKindColor> color;
    const WrapInline<kQVExecValueKindRectangle> rectangle;
    const WrapInline<kQVExecValueKindPoint> point;
    const ToKind<kQVExecValueKindBool> to_bool;
    const ToKind<kQVExecValueKindUInt> to_uint32;
    const ToKind<kQVExecValueKindDouble> to_double;
    const ToKind<kQVExecValueKindStringRef> to_string;
    const ToKind<kQVExecValueKindColor> to_color;
    const ToKind<kQVExecValueKindRectangle> to_rectangle;
    const ToKind<kQVExecValueKindPoint> to_point;
    const ToUnsigned<UINT8_MAX> to_uint8;
    const ToUnsigned<UINT16_MAX> to_uint16;
    const NoConversion none;
    // A bad item in a list of integers or doubles raises the range error; one in a list of strings
    // or points raises the list error.
    const uint32_t list_error = kQVExecErrorPropertyList;
    const uint32_t range_error = kQVExecErrorPropertyRange;
    switch (entry.value_type) {
        case kQVPropertyTypeAny:
            return access.template Value<kQVPropertyTypeAny>(
                WrapReference<kQVExecValueKindValueRef>{kQVNull, kQVExecValueKindValueRef},
                ToKind<kQVExecValueKindValueRef>{});
        case kQVPropertyTypeBool:
            return access.template Value<kQVPropertyTypeBool>(WrapBool{}, to_bool);
        case kQVPropertyTypeInt16:
            return access.template Value<kQVPropertyTypeInt16>(WrapInteger{}, ToInt16{});
        case kQVPropertyTypeInt32:
            return access.template Value<kQVPropertyTypeInt32>(WrapInteger{},
                                                               ToKind<kQVExecValueKindInt>{});
        case kQVPropertyTypeUInt:
            // No conversion is named because the code is read-only. NoConversion cannot be called,
            // so if the traits gave this code a setter, Store would no longer compile.
            return access.template Value<kQVPropertyTypeUInt>(WrapUnsigned{}, none);
        case kQVPropertyTypeUInt16:
            return access.template Value<kQVPropertyTypeUInt16>(WrapUnsigned{}, to_uint16);
        case kQVPropertyTypeUInt32:
            return access.template Value<kQVPropertyTypeUInt32>(WrapUnsigned{}, to_uint32);
        case kQVPropertyTypeDouble:
            return access.template Value<kQVPropertyTypeDouble>(real, to_double);
        case kQVPropertyTypeChar:
            return access.template Value<kQVPropertyTypeChar>(WrapInline<kQVExecValueKindChar>{},
                                                              ToKind<kQVExecValueKindChar>{});
        case kQVPropertyTypeString:
            return access.template Value<kQVPropertyTypeString>(string, to_string);
        case kQVPropertyTypeData:
            return access.template Value<kQVPropertyTypeData>(
                WrapReference<kQVExecValueKindDataRef>{kQVEmptyData, kQVExecValueKindDataRef},
                ToKind<kQVExecValueKindDataRef>{});
        case kQVPropertyTypeColor:
            return access.template Value<kQVPropertyTypeColor>(color, to_color);
        case kQVPropertyTypeRectangle:
            return access.template Value<kQVPropertyTypeRectangle>(rectangle, to_rectangle);
        case kQVPropertyTypeRectangle32:
            return access.template Value<kQVPropertyTypeRectangle32>(WrapRectangle32{},
                                                                     ToRectangle32{});
        case kQVPropertyTypePoint:
            return access.template Value<kQVPropertyTypePoint>(point, to_point);
        case kQVPropertyTypePoint32:
            return access.template Value<kQVPropertyTypePoint32>(WrapPoint32{}, ToPoint32{});
        case kQVPropertyTypeInt16Quad:
            return access.template Value<kQVPropertyTypeInt16Quad>(WrapQuad{}, ToInt16Quad{});
        case kQVPropertyTypeInt32Quad:
            return access.template Value<kQVPropertyTypeInt32Quad>(WrapQuad{}, ToInt32Quad{});
        case kQVPropertyTypeArray:
            return access.template Value<kQVPropertyTypeArray>(
                WrapReference<kQVExecValueKindArrayRef>{kQVEmptyString, kQVExecValueKindStringRef},
                ToKind<kQVExecValueKindArrayRef>{});
        case kQVPropertyTypeSet:
            return access.template Value<kQVPropertyTypeSet>(WrapSet{enums}, ToSet{enums});
        case kQVPropertyTypeEnum:
            return access.template Value<kQVPropertyTypeEnum>(WrapEnum{enums}, ToEnum{enums});
        case kQVPropertyTypeCustom:
            return access.template Custom<kQVPropertyTypeCustom>();
        case kQVPropertyTypeOptionalBool:
            return access.template Value<kQVPropertyTypeOptionalBool, kNone>(WrapBool{}, to_bool);
        case kQVPropertyTypeOptionalUInt8:
            return access.template Value<kQVPropertyTypeOptionalUInt8, kNone>(WrapUnsigned{},
                                                                              to_uint8);
        case kQVPropertyTypeOptionalInt16:
            return access.template Value<kQVPropertyTypeOptionalInt16, kNone>(WrapInteger{},
                                                                              ToInt16{});
        case kQVPropertyTypeOptionalUInt16:
            return access.template Value<kQVPropertyTypeOptionalUInt16, kNone>(WrapUnsigned{},
                                                                               to_uint16);
        case kQVPropertyTypeOptionalUInt32:
            return access.template Value<kQVPropertyTypeOptionalUInt32, kNone>(WrapUnsigned{},
                                                                               to_uint32);
        case kQVPropertyTypeOptionalDouble:
            return access.template Value<kQVPropertyTypeOptionalDouble, kNone>(real, to_double);
        case kQVPropertyTypeOptionalString:
            // Never none: an empty value is an empty string.
            return access.template Value<kQVPropertyTypeOptionalString>(string, to_string);
        case kQVPropertyTypeOptionalRectangle:
            return access.template Value<kQVPropertyTypeOptionalRectangle, kNone>(rectangle,
                                                                                  to_rectangle);
        case kQVPropertyTypeOptionalPoint:
            return access.template Value<kQVPropertyTypeOptionalPoint, kNone>(point, to_point);
        case kQVPropertyTypeOptionalColor:
            return access.template Value<kQVPropertyTypeOptionalColor, kNone>(color, to_color);
        case kQVPropertyTypeOptionalEnum:
            return access.template Value<kQVPropertyTypeOptionalEnum, kNone>(WrapEnum{enums},
                                                                             ToEnum{enums});
        case kQVPropertyTypeName:
            return access.template Value<kQVPropertyTypeName>(
                WrapReference<kQVExecValueKindNameRef>{kQVEmptyName, kQVExecValueKindNameRef},
                ToKind<kQVExecValueKindNameRef>{});
        case kQVPropertyTypeProperListLines:
            // The two proper list codes share one wrap and differ in the delimiter. Neither can be
            // stored.
            return access.template Value<kQVPropertyTypeProperListLines>(WrapProperList{'\n'},
                                                                         none);
        case kQVPropertyTypeProperListCommas:
            return access.template Value<kQVPropertyTypeProperListCommas>(WrapProperList{','},
                                                                          none);
        case kQVPropertyTypeStringListLines:
            return access.template List<kQVPropertyTypeStringListLines>('\n', FormatStringList,
                                                                        ParseStrings, list_error);
        case kQVPropertyTypeStringListCommas:
            return access.template List<kQVPropertyTypeStringListCommas>(',', FormatStringList,
                                                                         ParseStrings, list_error);
        case kQVPropertyTypeIntegerListLines:
            return access.template List<kQVPropertyTypeIntegerListLines>(
                '\n', FormatIntegers, ParseIntegers, range_error);
        case kQVPropertyTypeIntegerListCommas:
            return access.template List<kQVPropertyTypeIntegerListCommas>(
                ',', FormatIntegers, ParseIntegers, range_error);
        case kQVPropertyTypeDoubleListLines:
            return access.template List<kQVPropertyTypeDoubleListLines>('\n', FormatDoubles,
                                                                        ParseDoubles, range_error);
        case kQVPropertyTypePointListLines:
            return access.template List<kQVPropertyTypePointListLines>('\n', FormatPoints,
                                                                       ParsePoints, list_error);
        case kQVPropertyTypePointListWithBreaks:
            // Read like the point list above, joined by line feeds, but stored by StorePointPath,
            // which lets bad lines through to the setter where ParsePoints would refuse the whole
            // text.
            return access.template PointPath<kQVPropertyTypePointListWithBreaks>();
        // The wraps know nothing of mixed values: FetchValue, FetchList and FetchCustom answer a
        // mixed report themselves before a wrap or format is called. Storing has no mixed case.
        case kQVPropertyTypeMixedBool:
            return access.template Value<kQVPropertyTypeMixedBool>(WrapBool{}, to_bool);
        case kQVPropertyTypeMixedInt16:
            return access.template Value<kQVPropertyTypeMixedInt16>(WrapInteger{}, ToInt16{});
        case kQVPropertyTypeMixedUInt:
            return access.template Value<kQVPropertyTypeMixedUInt>(WrapUnsigned{}, none);
        case kQVPropertyTypeMixedUInt16:
            return access.template Value<kQVPropertyTypeMixedUInt16>(WrapUnsigned{}, to_uint16);
        case kQVPropertyTypeMixedUInt32:
            return access.template Value<kQVPropertyTypeMixedUInt32>(WrapUnsigned{}, none);
        case kQVPropertyTypeMixedOptionalBool:
            return access.template Value<kQVPropertyTypeMixedOptionalBool, kNone>(WrapBool{},
                                                                                  to_bool);
        case kQVPropertyTypeMixedOptionalInt16:
            return access.template Value<kQVPropertyTypeMixedOptionalInt16, kNone>(WrapInteger{},
                                                                                   ToInt16{});
        case kQVPropertyTypeMixedOptionalInt32:
            return access.template Value<kQVPropertyTypeMixedOptionalInt32>(WrapInteger{}, none);
        case kQVPropertyTypeMixedOptionalUInt8:
            return access.template Value<kQVPropertyTypeMixedOptionalUInt8, kNone>(WrapUnsigned{},
                                                                                   to_uint8);
        case kQVPropertyTypeMixedOptionalUInt16:
            return access.template Value<kQVPropertyTypeMixedOptionalUInt16, kNone>(WrapUnsigned{},
                                                                                    to_uint16);
        case kQVPropertyTypeMixedOptionalUInt32:
            return access.template Value<kQVPropertyTypeMixedOptionalUInt32, kNone>(WrapUnsigned{},
                                                                                    to_uint32);
        case kQVPropertyTypeMixedString:
            return access.template Value<kQVPropertyTypeMixedString>(string, to_string);
        case kQVPropertyTypeMixedCustom:
            return access.template Custom<kQVPropertyTypeMixedCustom>();
        case kQVPropertyTypeMixedEnum:
            return access.template Value<kQVPropertyTypeMixedEnum>(WrapEnum{enums}, ToEnum{enums});
        case kQVPropertyTypeMixedOptionalEnum:
            return access.template Value<kQVPropertyTypeMixedOptionalEnum, kNone>(WrapEnum{enums},
                                                                                  ToEnum{enums});
        case kQVPropertyTypeMixedIntegerListCommas:
            return access.template List<kQVPropertyTypeMixedIntegerListCommas>(
                ',', FormatIntegers, ParseIntegers, range_error);
        case kQVPropertyTypeMixedStringListCommas:
            return access.template List<kQVPropertyTypeMixedStringListCommas>(
                ',', FormatStringList, ParseStrings, list_error);
        case kQVPropertyTypeMixedIntegerListLines:
            return access.template List<kQVPropertyTypeMixedIntegerListLines>(
                '\n', FormatIntegers, ParseIntegers, range_error);
        case kQVPropertyTypeRecord:
            return access.template Record<kQVPropertyTypeRecord>();
        default:
            // No accessor is called here, since the shape of an unknown code's accessors is not
            // known either.
            return access.Unassigned();
    }
}

// Calls the getter and wraps what it gives.
struct Fetch {
    // Refers to the caller's arguments and owns none of them, so an object of this type must not
    // outlive the call that made it.
    QVExecContext& context;
    const QVPropertyEntry& entry;
    void* target;
    QVExecValue& r_value;

    // The conversion and kEmptyIsNone concern storing. They are accepted and ignored so that one
    // case in DispatchType serves both directions.
    template <QVPropertyType kType, bool kEmptyIsNone = false, typename Wrap, typename Convert>
    void Value(Wrap wrap, Convert) {
        if (!HasDescriptor<kType>(entry)) return Fail(context);
        FetchValue<kType>(context, entry, target, wrap, r_value);
    }
    template <QVPropertyType kType, typename Format, typename Parse>
    void List(char delimiter, Format format, Parse, uint32_t) {
        FetchList<kType>(context, entry, target, delimiter, format, r_value);
    }
    template <QVPropertyType kType>
    void Custom() {
        FetchCustom<kType>(context, entry, target, r_value);
    }
    template <QVPropertyType kType>
    void PointPath() {
        FetchList<kType>(context, entry, target, '\n', FormatPoints, r_value);
    }
    template <QVPropertyType kType>
    void Record() {
        // The getter fills r_value itself, kind included, so nothing is wrapped and no storage has
        // to be disposed of.
        QVPropertyGetter<kType>(entry)(context, target, r_value);
    }
    void Unassigned() { Fail(context); }
};

// Converts the value and calls the setter; codes without a setter refuse it.
struct Store {
    QVExecContext& context;
    const QVPropertyEntry& entry;
    void* target;
    QVExecValue& x_value;

    // The traits mark a code that cannot be stored by giving std::nullptr_t as its setter type.
    template <QVPropertyType kType>
    static constexpr bool kReadOnly = std::is_null_pointer_v<QVPropertySetterOf<kType>>;

    template <QVPropertyType kType, bool kEmptyIsNone = false, typename Wrap, typename Convert>
    void Value(Wrap, Convert convert) {
        // This has to be settled at compile time. For a read-only code the setter type cannot be
        // called, so StoreValue must not even be instantiated.
        if constexpr (kReadOnly<kType>) {
            Refuse();
        } else {
            if (!HasDescriptor<kType>(entry)) return Refuse();
            StoreValue<kType, kEmptyIsNone>(context, entry, target, convert, x_value);
        }
    }
    template <QVPropertyType kType, typename Format, typename Parse>
    void List(char delimiter, Format, Parse parse, uint32_t code) {
        if constexpr (kReadOnly<kType>)
            Refuse();
        else
            StoreList<kType>(context, entry, target, delimiter, code, parse, x_value);
    }
    template <QVPropertyType kType>
    void Custom() {
        StoreCustom<kType>(context, entry, target, x_value);
    }
    template <QVPropertyType kType>
    void PointPath() {
        StorePointPath(context, entry, target, x_value);
    }
    template <QVPropertyType kType>
    void Record() {
        // The setter borrows the bytes; the reference they hold is released after it.
        QVExecValue copy = x_value;
        // The copy is shallow and takes over the reference. Emptying x_value leaves one owner, so
        // a later release by the caller does not repeat the one below.
        x_value = QVExecValueEmpty();
        QVPropertySetter<kType>(entry)(context, target, &copy);
        QVExecValueRelease(copy);
    }
    void Unassigned() { Refuse(); }
    // Consumes the value although nothing is stored, so the caller is left in the same position by
    // a refusal as by a store.
    void Refuse() {
        QVExecValueRelease(x_value);
        Fail(context);
    }
};

}  // namespace

extern "C" {

// Finds the row that serves a property for one combination of effective, arrayed and chunk kind. A
// table is searched before its parent, so its rows hide matching rows further up the chain; within
// a table the first match wins. The result points into the table, and null means that no table in
// the chain has such a row.
const QVPropertyEntry* QVPropertyTableFindEntry(const QVPropertyTable* table, uint32_t property_id,
                                                bool effective, bool arrayed, int32_t chunk_kind) {
    for (; table != nullptr; table = table->parent) {
        for (uint32_t i = 0; i < table->count; ++i) {
            const QVPropertyEntry& entry = table->entries[i];
            // A row without has_effective matches whether or not the effective value is asked for,
            // while a row with it matches just its own setting. Such a pair of rows can thus give
            // a property and its effective form different accessors. The other fields must be
            // equal.
            if (entry.property_id == property_id &&
                (!entry.has_effective || entry.effective == effective) &&
                entry.arrayed == arrayed && entry.chunk_kind == chunk_kind)
                return &entry;
        }
    }
    return nullptr;
}

// DispatchType picks the case for the row's type code and calls back into Fetch, which runs the
// getter and wraps its result. A row without a getter ends in status error with r_value untouched.
void QVPropertyFetchValue(QVExecContext& context, const QVPropertyEntry& entry, void* target,
                          QVExecValue& r_value) {
    if (entry.getter == nullptr) return Fail(context);
    Fetch fetch = {context, entry, target, r_value};
    DispatchType(entry, fetch);
}

// The counterpart of the fetch: Store converts the value and then calls the setter. The value is
// consumed on every path, a refusal included, so the caller must not use it afterwards.
void QVPropertyStoreValue(QVExecContext& context, const QVPropertyEntry& entry, void* target,
                          QVExecValue& x_value) {
    // Made before the setter is tested, because Refuse is what releases the value of a row that
    // has none.
    Store store = {context, entry, target, x_value};
    if (entry.setter == nullptr) return store.Refuse();
    DispatchType(entry, store);
}

bool QVExecFormatValueList(QVExecContext& context, uint32_t count, const QVValueRef* values,
                           char delimiter, QVStringRef& r_string) {
    return FormatList(count, delimiter, r_string, [&](QVListRef& list, uint32_t i) {
        QVValueRef value = values[i];
        // Strings are appended as they are, and a null goes the same way because AppendString
        // turns it into an empty item. The type code must not be asked of a null, hence the order
        // of the two tests.
        if (value == nullptr || QVValueGetTypeCode(value) == kQVValueTypeCodeString)
            return AppendString(list, static_cast<QVStringRef>(value));
        QVStringRef text;
        // Other types are converted through the context, and the text made for the item is
        // released once it is in the list. One value that does not convert fails the whole list.
        if (!context.ConvertToString(value, text)) return false;
        bool ok = QVListAppend(list, text);
        QVValueRelease(text);
        return ok;
    });
}

bool QVExecFormatIntegerList(uint32_t count, const int32_t* values, char delimiter,
                             QVStringRef& r_string) {
    return FormatList(count, delimiter, r_string, [&](QVListRef& list, uint32_t i) {
        return QVListAppendFormat(list, "%d", int(values[i]));
    });
}

bool QVExecFormatDoubleList(uint32_t count, const double* values, char delimiter,
                            QVStringRef& r_string) {
    return FormatList(count, delimiter, r_string, [&](QVListRef& list, uint32_t i) {
        return QVListAppendFormat(list, "%f", values[i]);
    });
}

// The points (1,2), a break and (3,4) joined by line feeds give three lines, the middle one empty.
// The delimiter must not be a comma, which already separates the two coordinates of a point.
bool QVExecFormatPointList(uint32_t count, const QVPoint* points, char delimiter,
                           QVStringRef& r_string) {
    return FormatList(count, delimiter, r_string, [&](QVListRef& list, uint32_t i) {
        const QVPoint& point = points[i];
        // The break is a reserved pair of coordinates, not a flag, so a point that happens to have
        // both of them is written as a break too.
        if (point.x == kQVPropertyBreakPoint.x && point.y == kQVPropertyBreakPoint.y)
            return QVListAppendNativeChars(list, "", 0);
        return QVListAppendFormat(list, "%d,%d", int(point.x), int(point.y));
    });
}

// Empty items count as 0 and a final delimiter adds no item: "1,,3," gives 1, 0 and 3. One item
// that is no integer fails the whole list, and nothing is handed over.
bool QVExecParseIntegerList(QVStringRef text, char delimiter, uint32_t& r_count,
                            int32_t*& r_values) {
    return ParseList<int32_t>(
        text, delimiter, false,
        [&](QVRange range, int32_t& r_item) {
            // Set first because ParseList passes the item uninitialised; for an empty item this is
            // the value that stays.
            r_item = 0;
            return range.length == 0 || ParseSubstring(text, range, r_item, QVStringToInt32);
        },
        r_count, r_values);
}

// Follows the rules of the integer list: an empty item is 0, a final delimiter adds nothing, and a
// bad item fails the list.
bool QVExecParseDoubleList(QVStringRef text, char delimiter, uint32_t& r_count, double*& r_values) {
    return ParseList<double>(
        text, delimiter, false,
        [&](QVRange range, double& r_item) {
            r_item = 0;
            return range.length == 0 ||
                   ParseSubstring(text, range, r_item, [](QVStringRef item, double& r_real) {
                       return QVTypeConvertStringToReal(item, r_real, false);
                   });
        },
        r_count, r_values);
}

// The reverse of QVExecFormatPointList: an empty item becomes the break point. An item that is not
// empty must be a pair of numbers, or the whole list fails, unlike the point path, whose bad lines
// are let through.
bool QVExecParsePointList(QVStringRef text, char delimiter, uint32_t& r_count, QVPoint*& r_points) {
    return ParseList<QVPoint>(
        text, delimiter, false,
        [&](QVRange range, QVPoint& r_item) {
            r_item = kQVPropertyBreakPoint;
            return range.length == 0 ||
                   ParseSubstring(text, range, r_item, [](QVStringRef item, QVPoint& r_point) {
                       return QVStringToInt16Pair(item, r_point.x, r_point.y);
                   });
        },
        r_count, r_points);
}

// Unlike the number lists, the piece after a final delimiter counts: "a,b," gives "a", "b" and an
// empty string, which formats back to the same text. An empty text still gives no strings. The
// caller owns the array and a reference to each string in it.
bool QVExecParseStringList(QVStringRef text, char delimiter, uint32_t& r_count,
                           QVStringRef*& r_strings) {
    return ParseList<QVStringRef>(
        text, delimiter, true,
        [&](QVRange range, QVStringRef& r_item) {
            return QVStringCopySubstring(text, range, r_item);
        },
        r_count, r_strings);
}

}  // extern "C"
