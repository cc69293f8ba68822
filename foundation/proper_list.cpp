// Proper lists. A mutable list is direct (its own element array) or indirect (a reference to
// an immutable list whose elements it shares); copying a direct mutable list freezes its
// elements and moves them into a new immutable list, and the next change takes them back or
// copies the array.
#include "foundation/proper_list.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "foundation/array.h"
#include "foundation/error.h"
#include "foundation/foreign.h"
#include "foundation/init_steps.h"
#include "foundation/value_private.h"

extern "C" {
// The shared empty list. It stays null until QVProperListInitialize has run, and
// QVProperListCreate builds an ordinary list for a zero count while it is null.
QVProperListRef kQVEmptyProperList = nullptr;
}

namespace {

// Both bits live in the value header's flags. Indirect is set on mutable lists alone, so an
// immutable list holds its own elements and one step through a target is enough to reach them.
enum : uint32_t {
    kFlagMutable = 0x1,
    kFlagIndirect = 0x2,
};

// The two pointers share storage, so kFlagIndirect must be tested before either is read. An
// indirect record keeps its own length at 0; the true length is the target's, which is why readers
// go through Direct.
struct ListRecord {
    QVValueHeader header;
    union {
        QVValueRef* elements;
        QVProperListRef target;  // indirect: the immutable list holding the elements
    };
    uint32_t length;
};

ListRecord* Rec(QVProperListRef list) {
    return QVValueRecord<ListRecord>(list);
}

bool IsMutable(const ListRecord* record) {
    return (record->header.flags & kFlagMutable) != 0;
}

bool IsIndirect(const ListRecord* record) {
    return (record->header.flags & kFlagIndirect) != 0;
}

// Gives the record that really holds the elements and length. The pointer is good until the list
// changes or is copied, since both can move the elements to another record.
const ListRecord* Direct(QVProperListRef list) {
    const ListRecord* record = Rec(list);
    return IsIndirect(record) ? Rec(record->target) : record;
}

// True when nobody else can see a change made to the value in place. An interned value is refused
// even at one reference, because the flag marks it as shareable beyond its reference count.
bool IsSoleOwner(QVValueRef value) {
    const QVValueHeader* header = QVValueGetHeader(value);
    return header->references == 1 && (header->flags & kQVValueFlagInterned) == 0;
}

// Takes over the element array on success. On failure the array still belongs to the caller, who
// must free it or leave it where it was.
bool NewRecord(QVValueRef* elements, uint32_t length, uint32_t flags, QVProperListRef& r_list) {
    QVValueRef value;
    if (!QVValueAllocate(kQVValueTypeCodeProperList, sizeof(ListRecord), value)) return false;
    ListRecord* record = QVValueRecord<ListRecord>(value);
    // The flags are added to the header with |= so that bits set by the allocation survive.
    record->header.flags |= flags;
    record->elements = elements;
    record->length = length;
    r_list = static_cast<QVProperListRef>(value);
    return true;
}

// Makes a mutable list that shares the target's elements and costs one record, whatever the
// length. The target must be an immutable list; the new list holds its own reference to it, and
// the first change goes through Materialise.
bool NewIndirect(QVProperListRef target, QVProperListRef& r_list) {
    QVProperListRef list;
    if (!NewRecord(nullptr, 0, kFlagMutable | kFlagIndirect, list)) return false;
    Rec(list)->target = QVValueRetain(target);
    r_list = list;
    return true;
}

// A new array holding the values, each retained.
bool RetainedArray(const QVValueRef* values, uint32_t count, QVValueRef*& r_array) {
    void* block;
    if (!QVMemoryNewArrayNoCount(count, sizeof(QVValueRef), block)) return false;
    auto array = static_cast<QVValueRef*>(block);
    for (uint32_t i = 0; i < count; ++i)
        array[i] = QVValueRetain(values[i]);
    r_array = array;
    return true;
}

// Turns every element of a direct mutable list immutable.
bool Freeze(ListRecord* record) {
    for (uint32_t i = 0; i < record->length; ++i) {
        QVValueRef frozen;
        // The old reference is overwritten below without a release, so this call, with true, has
        // to consume it. If it fails midway, the earlier slots hold frozen values and the rest
        // their old ones, so the list is still complete.
        if (!QVValueImmutableCopy(record->elements[i], true, frozen)) return false;
        record->elements[i] = frozen;
    }
    return true;
}

// Moves a direct mutable list's elements into a new immutable list it then refers to.
bool MakeIndirect(QVProperListRef list) {
    ListRecord* record = Rec(list);
    QVProperListRef target;
    if (!NewRecord(record->elements, record->length, 0, target)) return false;
    record->header.flags |= kFlagIndirect;
    // This overwrites the elements pointer through the union, which is fine because the new record
    // already has it. The list keeps the single reference that NewRecord created.
    record->target = target;
    record->length = 0;
    return true;
}

// Gives an indirect list its own elements before a change.
bool Materialise(QVProperListRef list) {
    ListRecord* record = Rec(list);
    if (!IsIndirect(record)) return true;
    QVProperListRef target = record->target;
    ListRecord* source = Rec(target);
    QVValueRef* elements;
    uint32_t length = source->length;
    // If this list holds the last reference, the array is taken as it is; otherwise another holder
    // still reads it, so it is duplicated with a reference for each element.
    if (IsSoleOwner(target)) {
        elements = source->elements;
        // The source is emptied before its release below, because that release destroys it, and
        // Destroy would otherwise free the array and elements just taken.
        source->elements = nullptr;
        source->length = 0;
    } else if (!RetainedArray(source->elements, length, elements)) {
        return false;
    }
    QVValueRelease(target);
    record->header.flags &= ~kFlagIndirect;
    record->elements = elements;
    record->length = length;
    return true;
}

// A mutable list ready to change in place; null for an immutable one.
ListRecord* BeginChange(QVProperListRef list) {
    ListRecord* record = Rec(list);
    if (!IsMutable(record) || !Materialise(list)) return nullptr;
    return record;
}

// Cuts a range down to the list. With length 5, offset 2 and range length 0xFFFFFFFF give start 2
// and count 3; offset 9 gives start 5 and count 0.
void Clamp(QVRange range, uint32_t length, uint32_t& r_start, uint32_t& r_count) {
    uint32_t start = std::min(range.offset, length);
    // The sum is made in 64 bits, since in 32 bits offset 2 plus 0xFFFFFFFF would wrap to 1 and
    // the range would come out empty.
    uint64_t end = std::min<uint64_t>(uint64_t(range.offset) + range.length, 0xFFFFFFFF);
    end = std::min<uint64_t>(end, length);
    r_start = start;
    r_count = end > start ? uint32_t(end) - start : 0;
}

// All insertions end here. The values are retained, so the caller keeps its own references, and
// they must lie outside this list's own array, which may move before they are read. An index equal
// to the length appends; a larger one fails.
bool InsertValues(QVProperListRef list, const QVValueRef* values, uint32_t count, uint32_t index) {
    ListRecord* record = Rec(list);
    if (!IsMutable(record) || index > Direct(list)->length) return false;
    // Nothing to insert counts as success, and leaving before Materialise keeps an indirect list
    // sharing its target.
    if (count == 0) return true;
    if (uint64_t(Direct(list)->length) + count > 0xFFFFFFFF) return QVErrorThrowOutOfMemory();
    if (!Materialise(list)) return false;
    uint32_t length = record->length;
    void* block = record->elements;
    // On failure record->elements still names the old block and the length is unchanged, so the
    // list stays usable. A new mutable list arrives here with a null block.
    if (!QVMemoryReallocate(block, (size_t(length) + count) * sizeof(QVValueRef), block))
        return false;
    auto elements = static_cast<QVValueRef*>(block);
    // Opens the gap from the old contents. With length 3, index 1 and count 2, slots 1 and 2 move
    // to 3 and 4, and the new values fill 1 and 2. The regions can overlap, hence memmove.
    std::memmove(elements + index + count, elements + index, (length - index) * sizeof(QVValueRef));
    for (uint32_t i = 0; i < count; ++i)
        elements[index + i] = QVValueRetain(values[i]);
    record->elements = elements;
    record->length = length + count;
    return true;
}

// The mutability test comes first so that a call bound to fail does not freeze the other list.
bool InsertList(QVProperListRef list, QVProperListRef other, uint32_t index) {
    if (!IsMutable(Rec(list))) return false;
    // A list inserted into itself is read from an immutable copy taken first.
    QVProperListRef source;
    // With [a, b] inserted into itself at 1, the list now refers to a target that source holds
    // too. Materialise therefore duplicates the array instead of taking it, source stays readable,
    // and the result is [a, a, b, b].
    if (!QVProperListCopy(other, source)) return false;
    const ListRecord* record = Direct(source);
    bool ok = InsertValues(list, record->elements, record->length, index);
    QVValueRelease(source);
    return ok;
}

// Takes `count` elements out at `start`; with `r_taken` their references go to the caller,
// otherwise they are released. Never fails once the list is its own.
bool RemoveValues(QVProperListRef list, uint32_t start, uint32_t count, QVValueRef* r_taken) {
    ListRecord* record = Rec(list);
    if (!IsMutable(record) || uint64_t(start) + count > Direct(list)->length) return false;
    if (count == 0) return true;
    if (!Materialise(list)) return false;
    QVValueRef* elements = record->elements;
    uint32_t length = record->length;
    // The removed references go to the end, so the list is whole before any is released.
    std::rotate(elements + start, elements + start + count, elements + length);
    record->length = length - count;
    for (uint32_t i = 0; i < count; ++i) {
        if (r_taken != nullptr)
            r_taken[i] = elements[record->length + i];
        else
            QVValueRelease(elements[record->length + i]);
    }
    void* block;
    // Shrinking is a saving of space, not a condition for success: if it fails, the old, larger
    // block stays in use.
    if (QVMemoryReallocate(elements, size_t(record->length) * sizeof(QVValueRef), block))
        record->elements = static_cast<QVValueRef*>(block);
    return true;
}

// The caller guarantees that at least needle->length elements are readable at `at`. The direction
// changes which pair is compared first, not the answer, and an empty needle matches.
bool Matches(const QVValueRef* at, const ListRecord* needle, bool backwards) {
    uint32_t n = needle->length;
    for (uint32_t k = 0; k < n; ++k) {
        uint32_t i = backwards ? n - 1 - k : k;
        if (!QVValueIsEqualTo(at[i], needle->elements[i])) return false;
    }
    return true;
}

// A merge sort over one scratch array shared by all levels of the recursion. The scratch must hold
// as many slots as the whole list; a level uses it only after both of its halves are sorted.
struct StableSorter {
    QVProperListStableCompareCallback compare;
    void* context;
    bool descending;
    QVValueRef* scratch;

    void Sort(QVValueRef* elements, uint32_t count) {
        if (count < 2) return;
        uint32_t left = count / 2;
        Sort(elements, left);
        Sort(elements + left, count - left);
        uint32_t i = 0, j = left, k = 0;
        while (i < left && j < count) {
            int32_t order = compare(context, elements[i], elements[j]);
            // On a tie the left element goes first in both directions, and this is what keeps
            // equal elements in their original order. Reversing an ascending result instead would
            // reverse the ties.
            bool take_left = descending ? order >= 0 : order <= 0;
            scratch[k++] = take_left ? elements[i++] : elements[j++];
        }
        while (i < left)
            scratch[k++] = elements[i++];
        // Leftovers of the right half need no copying, as they already sit in place. Merging [1,
        // 3] with [2, 9] writes 1, 2, 3 to scratch, so k is 3 and the 9 stays in slot 3.
        // References just move, so no counts change.
        std::memcpy(elements, scratch, k * sizeof(QVValueRef));
    }
};

// ---- Answers to the value core ------------------------------------------------------------

void Destroy(QVValueRef value) {
    ListRecord* record = QVValueRecord<ListRecord>(value);
    if (IsIndirect(record)) {
        QVValueRelease(record->target);
        return;
    }
    for (uint32_t i = 0; i < record->length; ++i)
        QVValueRelease(record->elements[i]);
    QVMemoryDeallocate(record->elements);
}

bool Equal(QVValueRef left, QVValueRef right) {
    return QVProperListIsEqualTo(static_cast<QVProperListRef>(left),
                                 static_cast<QVProperListRef>(right));
}

// Equal lists have equal lengths, so they hash alike as equality requires. Lists of the same
// length collide, and are told apart by Equal.
uint32_t Hash(QVValueRef value) {
    return QVProperListGetLength(static_cast<QVProperListRef>(value));
}

// "[1, "a", true]": the elements' descriptions joined by ", ".
bool Describe(QVValueRef value, QVStringRef& r_description) {
    const ListRecord* record = Direct(static_cast<QVProperListRef>(value));
    QVStringRef text;
    if (!QVStringCreateMutable(0, text)) return false;
    bool ok = QVStringAppendNativeChar(text, '[');
    for (uint32_t i = 0; ok && i < record->length; ++i) {
        QVStringRef element;
        ok = (i == 0 || QVStringAppendNativeChars(text, ", ", 2)) &&
             QVValueCopyDescription(record->elements[i], element);
        if (ok) {
            ok = QVStringAppend(text, element);
            QVValueRelease(element);
        }
    }
    ok = ok && QVStringAppendNativeChar(text, ']');
    // A failed QVStringCopyAndRelease leaves the text with this function, so both kinds of failure
    // release it here.
    if (!ok || !QVStringCopyAndRelease(text, r_description)) {
        QVValueRelease(text);
        return false;
    }
    return true;
}

}  // namespace

// The order of the entries is fixed by QVValueKindOperations: destroy, copy, equality, hash,
// description.
const QVValueKindOperations kQVProperListKindOperations = {
    Destroy, QVValueKindCopy<QVProperListRef, QVProperListCopy, QVProperListCopyAndRelease>, Equal,
    Hash, Describe};

extern "C" {

// A repeated call adds a reference to the existing empty list instead of building a second one.
bool QVProperListInitialize(void) {
    if (kQVEmptyProperList != nullptr) {
        QVValueRetain(kQVEmptyProperList);
        return true;
    }
    void* block;
    if (!QVMemoryNewArrayNoCount(0, sizeof(QVValueRef), block)) return false;
    // Built directly with NewRecord, since QVProperListCreate hands out this very list for a zero
    // count.
    if (!NewRecord(static_cast<QVValueRef*>(block), 0, 0, kQVEmptyProperList)) {
        QVMemoryDeleteArray(block);
        return false;
    }
    return true;
}

void QVProperListFinalize(void) {
    QVValueRelease(kQVEmptyProperList);
    kQVEmptyProperList = nullptr;
}

// ---- Creation and copies --------------------------------------------------------------------

bool QVProperListCreate(const QVValueRef* values, uint32_t count, QVProperListRef& r_list) {
    if (count == 0 && kQVEmptyProperList != nullptr) {
        r_list = QVValueRetain(kQVEmptyProperList);
        return true;
    }
    QVValueRef* elements;
    if (!RetainedArray(values, count, elements)) return false;
    // NewRecord did not take the array, so both the references and the block are undone here.
    if (!NewRecord(elements, count, 0, r_list)) {
        for (uint32_t i = 0; i < count; ++i)
            QVValueRelease(elements[i]);
        QVMemoryDeallocate(elements);
        return false;
    }
    return true;
}

bool QVProperListCreateMutable(QVProperListRef& r_list) {
    return NewRecord(nullptr, 0, kFlagMutable, r_list);
}

// Adopts the array itself along with the references in it, so it must be a block that
// QVMemoryDeallocate can free. On failure the caller still owns everything.
bool QVProperListCreateWithValuesAndRelease(QVValueRef* values, uint32_t count,
                                            QVProperListRef& r_list) {
    if (values == nullptr && count != 0) return false;
    return NewRecord(values, count, 0, r_list);
}

// Copying a mutable list changes its inner form though not its length or order: it becomes
// indirect, and a second copy before the next change is just a retain. An immutable list is its
// own copy.
bool QVProperListCopy(QVProperListRef list, QVProperListRef& r_copy) {
    ListRecord* record = Rec(list);
    if (!IsMutable(record)) {
        r_copy = QVValueRetain(list);
        return true;
    }
    if (!IsIndirect(record) && !(Freeze(record) && MakeIndirect(list))) return false;
    r_copy = QVValueRetain(record->target);
    return true;
}

// Consumes the caller's reference on success only; after a failure the caller must still release
// the list.
bool QVProperListCopyAndRelease(QVProperListRef list, QVProperListRef& r_copy) {
    ListRecord* record = Rec(list);
    if (!IsMutable(record)) {
        r_copy = list;
        return true;
    }
    if (!IsIndirect(record)) {
        if (!Freeze(record)) return false;
        if (IsSoleOwner(list)) {
            // With no other holder, the frozen list becomes the immutable result by dropping its
            // mutable bit, which saves a new record. It is direct here, so immutable lists stay
            // direct.
            record->header.flags &= ~kFlagMutable;
            r_copy = list;
            return true;
        }
        if (!MakeIndirect(list)) return false;
    }
    // The target is retained before the list is released, because releasing the list may destroy
    // it and drop its reference to that target.
    r_copy = QVValueRetain(record->target);
    QVValueRelease(list);
    return true;
}

// Source and copy end up sharing one immutable target, and whichever changes first makes its own
// array. An already immutable source can serve as the target itself.
bool QVProperListMutableCopy(QVProperListRef list, QVProperListRef& r_copy) {
    ListRecord* record = Rec(list);
    if (!IsMutable(record)) return NewIndirect(list, r_copy);
    if (!IsIndirect(record) && !(Freeze(record) && MakeIndirect(list))) return false;
    return NewIndirect(record->target, r_copy);
}

bool QVProperListMutableCopyAndRelease(QVProperListRef list, QVProperListRef& r_copy) {
    // A sole owner can turn the list mutable in place, whether it was immutable or mutable
    // already. Interned values fail this test and are copied instead.
    if (IsSoleOwner(list)) {
        Rec(list)->header.flags |= kFlagMutable;
        r_copy = list;
        return true;
    }
    if (!QVProperListMutableCopy(list, r_copy)) return false;
    QVValueRelease(list);
    return true;
}

// Reads count items laid out back to back, descriptor->size bytes apart. Types with an import
// function become their bridged value, others a foreign value of the given type.
bool QVProperListCreateWithForeignValues(QVTypeInfoRef type, const void* contents, uint32_t count,
                                         QVProperListRef& r_list) {
    const QVForeignTypeDescriptor* descriptor = QVForeignTypeInfoGetDescriptor(type);
    QVProperListRef list;
    if (!QVProperListCreateMutable(list)) return false;
    auto data = static_cast<unsigned char*>(const_cast<void*>(contents));
    for (uint32_t i = 0; i < count; ++i, data += descriptor->size) {
        QVValueRef value;
        bool made = descriptor->doimport != nullptr
                        ? descriptor->doimport(descriptor, data, false, value)
                        : QVForeignValueCreate(type, data, value);
        bool pushed = made && QVProperListPushElementOntoBack(list, value);
        // Pushing retained the value, so the reference made in this round is dropped whether or
        // not the push worked.
        if (made) QVValueRelease(value);
        if (!pushed) {
            QVValueRelease(list);
            return false;
        }
    }
    // The list has one owner here, so this normally freezes it in place. On failure it was not
    // consumed and must be released.
    if (!QVProperListCopyAndRelease(list, r_list)) {
        QVValueRelease(list);
        return false;
    }
    return true;
}

// The inverse of the import above. The caller receives the block and must free it; the outputs are
// set only when all elements converted.
bool QVProperListConvertToForeignValues(QVProperListRef list, QVTypeInfoRef type, void*& r_contents,
                                        uint32_t& r_count) {
    const QVForeignTypeDescriptor* descriptor = QVForeignTypeInfoGetDescriptor(type);
    uint32_t length = QVProperListGetLength(list);
    size_t size = descriptor->size;
    // Guards the product below against wrapping. With a 32-bit size_t, size 8 and length
    // 0x20000000 would multiply to 0, but that length exceeds SIZE_MAX / 8, which is 0x1FFFFFFF.
    if (size != 0 && length > SIZE_MAX / size) return QVErrorThrowOutOfMemory();
    void* block;
    if (!QVMemoryNew(size * length, block)) return false;
    auto data = static_cast<unsigned char*>(block);
    for (uint32_t i = 0; i < length; ++i, data += size) {
        QVValueRef element = QVProperListFetchElementAtIndex(list, i);
        QVTypeInfoRef element_type = QVValueGetTypeInfo(element);
        bool converted = false;
        // An element already of the foreign type is copied byte for byte, one of the bridge type
        // goes through the export function, and any other type fails the whole conversion.
        if (element_type == type) {
            std::memcpy(data, QVForeignValueGetContentsPtr(element), size);
            converted = true;
        } else if (element_type == descriptor->bridgetype) {
            // Null into a type without a bridge leaves the zero bytes.
            converted = descriptor->doexport != nullptr
                            ? descriptor->doexport(descriptor, element, false, data)
                            : descriptor->bridgetype == kQVNullTypeInfo;
        }
        if (!converted) {
            QVMemoryDelete(block);
            return false;
        }
    }
    r_contents = block;
    r_count = length;
    return true;
}

bool QVProperListConvertToArray(QVProperListRef list, QVArrayRef& r_array) {
    const ListRecord* record = Direct(list);
    QVArrayRef array;
    if (!QVArrayCreateMutable(array)) return false;
    for (uint32_t i = 0; i < record->length; ++i) {
        // Array indexes are signed and start at 1, so element i goes to key i + 1. The last
        // allowed i is 0x7FFFFFFE, whose key is exactly INT32_MAX.
        if (i >= uint32_t(INT32_MAX) ||
            !QVArrayStoreValueAtIndex(array, int32_t(i + 1), record->elements[i])) {
            QVValueRelease(array);
            return false;
        }
    }
    if (!QVArrayCopyAndRelease(array, r_array)) {
        QVValueRelease(array);
        return false;
    }
    return true;
}

// ---- Queries --------------------------------------------------------------------------------

bool QVProperListIsMutable(QVProperListRef list) {
    return IsMutable(Rec(list));
}

uint32_t QVProperListGetLength(QVProperListRef list) {
    return Direct(list)->length;
}

bool QVProperListIsEmpty(QVProperListRef list) {
    return Direct(list)->length == 0;
}

QVValueRef QVProperListFetchHead(QVProperListRef list) {
    return QVProperListFetchElementAtIndex(list, 0);
}

// Returns a borrowed reference, or kQVNull for an empty list. A list that really ends in null
// looks the same, so callers who care must check the length.
QVValueRef QVProperListFetchTail(QVProperListRef list) {
    const ListRecord* record = Direct(list);
    return record->length != 0 ? record->elements[record->length - 1] : kQVNull;
}

// The element is borrowed, not retained, and an index past the end gives kQVNull instead of
// failing.
QVValueRef QVProperListFetchElementAtIndex(QVProperListRef list, uint32_t index) {
    const ListRecord* record = Direct(list);
    return index < record->length ? record->elements[index] : kQVNull;
}

// A range reaching past the end is cut short and one wholly outside gives an empty list, so a bad
// range is not an error.
bool QVProperListCopySublist(QVProperListRef list, QVRange range, QVProperListRef& r_list) {
    const ListRecord* record = Direct(list);
    uint32_t start, count;
    Clamp(range, record->length, start, count);
    return QVProperListCreate(record->elements + start, count, r_list);
}

// The position is the index of the next element: start it at 0 and pass it back unchanged. At the
// end it returns false and leaves r_element as it was; the elements are borrowed.
bool QVProperListIterate(QVProperListRef list, uintptr_t& x_position, QVValueRef& r_element) {
    const ListRecord* record = Direct(list);
    if (x_position >= record->length) return false;
    r_element = record->elements[x_position++];
    return true;
}

// A false from the callback ends the walk and becomes the result, so false means stopped early and
// an empty list gives true.
bool QVProperListApply(QVProperListRef list, QVProperListApplyCallback callback, void* context) {
    const ListRecord* record = Direct(list);
    for (uint32_t i = 0; i < record->length; ++i)
        if (!callback(context, record->elements[i])) return false;
    return true;
}

// The callback must hand over a reference in its output when it returns true, since the new list
// adopts those references without retaining them.
bool QVProperListMap(QVProperListRef list, QVProperListMapCallback callback,
                     QVProperListRef& r_list, void* context) {
    // The source is held for the walk: a callback may drop the caller's other references.
    QVProperListRef source;
    if (!QVProperListCopy(list, source)) return false;
    const ListRecord* record = Direct(source);
    uint32_t length = record->length;
    void* block;
    if (!QVMemoryNewArrayNoCount(length, sizeof(QVValueRef), block)) {
        QVValueRelease(source);
        return false;
    }
    auto values = static_cast<QVValueRef*>(block);
    uint32_t made = 0;
    bool ok = true;
    for (; ok && made < length; ++made)
        ok = callback(context, record->elements[made], values[made]);
    // The loop steps made past the failing call as well. If the callback fails at index 2, made is
    // 3 and drops to 2, so just values 0 and 1 are released.
    if (!ok) --made;
    if (ok) ok = QVProperListCreateWithValuesAndRelease(values, length, r_list);
    if (!ok) {
        for (uint32_t i = 0; i < made; ++i)
            QVValueRelease(values[i]);
        QVMemoryDeallocate(values);
    }
    QVValueRelease(source);
    return ok;
}

bool QVProperListIsEqualTo(QVProperListRef left, QVProperListRef right) {
    const ListRecord* a = Direct(left);
    const ListRecord* b = Direct(right);
    // Two mutable lists sharing one target land on the same record here, so they compare equal
    // without visiting elements.
    if (a == b) return true;
    if (a->length != b->length) return false;
    return Matches(a->elements, b, false);
}

bool QVProperListBeginsWithList(QVProperListRef list, QVProperListRef prefix) {
    const ListRecord* a = Direct(list);
    const ListRecord* b = Direct(prefix);
    return b->length <= a->length && Matches(a->elements, b, false);
}

// The length test must come first: it keeps the start, a->length - b->length, from falling before
// the array. An empty suffix matches.
bool QVProperListEndsWithList(QVProperListRef list, QVProperListRef suffix) {
    const ListRecord* a = Direct(list);
    const ListRecord* b = Direct(suffix);
    return b->length <= a->length && Matches(a->elements + a->length - b->length, b, false);
}

bool QVProperListIsListOfType(QVProperListRef list, uint32_t type_code) {
    const ListRecord* record = Direct(list);
    for (uint32_t i = 0; i < record->length; ++i)
        if (QVValueGetTypeCode(record->elements[i]) != type_code) return false;
    return true;
}

// An empty list counts as homogeneous with type code 0. On a mixed list r_type_code is left
// untouched.
bool QVProperListIsHomogeneous(QVProperListRef list, uint32_t& r_type_code) {
    const ListRecord* record = Direct(list);
    if (record->length == 0) {
        r_type_code = 0;
        return true;
    }
    uint32_t type_code = QVValueGetTypeCode(record->elements[0]);
    if (!QVProperListIsListOfType(list, type_code)) return false;
    r_type_code = type_code;
    return true;
}

// The result counts from start, not from the head of the list, as in the range search it calls.
// The huge length is cut to the list's end by Clamp.
bool QVProperListFirstIndexOfElement(QVProperListRef list, QVValueRef value, uint32_t start,
                                     uint32_t& r_index) {
    return QVProperListFirstIndexOfElementInRange(list, value, QVRange{start, 0xFFFFFFFF}, r_index);
}

bool QVProperListFirstIndexOfElementInRange(QVProperListRef list, QVValueRef value, QVRange range,
                                            uint32_t& r_index) {
    const ListRecord* record = Direct(list);
    uint32_t start, count;
    Clamp(range, record->length, start, count);
    for (uint32_t i = 0; i < count; ++i) {
        if (QVValueIsEqualTo(record->elements[start + i], value)) {
            // Relative to the clamped start: in [7, 8, 9, 8], looking for 8 from offset 2 gives 1,
            // not 3.
            r_index = i;
            return true;
        }
    }
    return false;
}

bool QVProperListLastIndexOfElementInRange(QVProperListRef list, QVValueRef value, QVRange range,
                                           uint32_t& r_index) {
    const ListRecord* record = Direct(list);
    uint32_t start, count;
    Clamp(range, record->length, start, count);
    // The counter runs one above the slot it tests, so the unsigned loop can end at 0 after
    // testing the first slot.
    for (uint32_t i = count; i > 0; --i) {
        if (QVValueIsEqualTo(record->elements[start + i - 1], value)) {
            r_index = i - 1;
            return true;
        }
    }
    return false;
}

bool QVProperListFirstOffsetOfList(QVProperListRef list, QVProperListRef needle, uint32_t start,
                                   uint32_t& r_offset) {
    return QVProperListFirstOffsetOfListInRange(list, needle, QVRange{start, 0xFFFFFFFF}, r_offset);
}

bool QVProperListFirstOffsetOfListInRange(QVProperListRef list, QVProperListRef needle,
                                          QVRange range, uint32_t& r_offset) {
    const ListRecord* record = Direct(list);
    const ListRecord* part = Direct(needle);
    uint32_t start, count;
    Clamp(range, record->length, start, count);
    // An empty needle is not found, unlike in the prefix and suffix tests. The second test also
    // keeps count - part->length from wrapping below zero.
    if (part->length == 0 || count < part->length) return false;
    for (uint32_t at = 0; at <= count - part->length; ++at) {
        if (Matches(record->elements + start + at, part, true)) {
            r_offset = at;
            return true;
        }
    }
    return false;
}

bool QVProperListLastOffsetOfListInRange(QVProperListRef list, QVProperListRef needle,
                                         QVRange range, uint32_t& r_offset) {
    const ListRecord* record = Direct(list);
    const ListRecord* part = Direct(needle);
    uint32_t start, count;
    Clamp(range, record->length, start, count);
    if (part->length == 0 || count < part->length) return false;
    // With count 5 and a needle of 2, at runs from 4 down to 1 and tests offsets 3 to 0. The
    // offset returned is relative to the range's start.
    for (uint32_t at = count - part->length + 1; at > 0; --at) {
        if (Matches(record->elements + start + at - 1, part, false)) {
            r_offset = at - 1;
            return true;
        }
    }
    return false;
}

// ---- Changes --------------------------------------------------------------------------------

bool QVProperListPushElementOntoFront(QVProperListRef list, QVValueRef value) {
    return InsertValues(list, &value, 1, 0);
}

bool QVProperListPushElementOntoBack(QVProperListRef list, QVValueRef value) {
    return InsertValues(list, &value, 1, Direct(list)->length);
}

bool QVProperListPushElementsOntoFront(QVProperListRef list, const QVValueRef* values,
                                       uint32_t count) {
    return InsertValues(list, values, count, 0);
}

bool QVProperListPushElementsOntoBack(QVProperListRef list, const QVValueRef* values,
                                      uint32_t count) {
    return InsertValues(list, values, count, Direct(list)->length);
}

bool QVProperListAppendList(QVProperListRef list, QVProperListRef other) {
    return InsertList(list, other, Direct(list)->length);
}

bool QVProperListInsertElement(QVProperListRef list, QVValueRef value, uint32_t index) {
    return InsertValues(list, &value, 1, index);
}

bool QVProperListInsertElements(QVProperListRef list, const QVValueRef* values, uint32_t count,
                                uint32_t index) {
    return InsertValues(list, values, count, index);
}

bool QVProperListInsertList(QVProperListRef list, QVProperListRef other, uint32_t index) {
    return InsertList(list, other, index);
}

// The list's reference passes to the caller, who must release the value. An empty or immutable
// list fails and leaves r_value alone.
bool QVProperListPopFront(QVProperListRef list, QVValueRef& r_value) {
    if (Direct(list)->length == 0) return false;
    return RemoveValues(list, 0, 1, &r_value);
}

bool QVProperListPopBack(QVProperListRef list, QVValueRef& r_value) {
    uint32_t length = Direct(list)->length;
    if (length == 0) return false;
    return RemoveValues(list, length - 1, 1, &r_value);
}

bool QVProperListRemoveElement(QVProperListRef list, uint32_t index) {
    return RemoveValues(list, index, 1, nullptr);
}

bool QVProperListRemoveElements(QVProperListRef list, uint32_t start, uint32_t count) {
    return RemoveValues(list, start, count, nullptr);
}

bool QVProperListReverse(QVProperListRef list) {
    ListRecord* record = BeginChange(list);
    if (record == nullptr) return false;
    std::reverse(record->elements, record->elements + record->length);
    return true;
}

// The callback receives the addresses of two slots, as qsort does it, not the values themselves.
// Equal elements may end up in any order.
bool QVProperListSort(QVProperListRef list, bool, QVProperListCompareCallback compare) {
    if (!IsMutable(Rec(list))) return false;
    // A list of fewer than two elements is already sorted, so it is left as it is and may go on
    // sharing its target.
    if (Direct(list)->length < 2) return true;
    ListRecord* record = BeginChange(list);
    if (record == nullptr) return false;
    std::qsort(record->elements, record->length, sizeof(QVValueRef), compare);
    return true;
}

bool QVProperListStableSort(QVProperListRef list, bool descending,
                            QVProperListStableCompareCallback compare, void* context) {
    if (!IsMutable(Rec(list))) return false;
    uint32_t length = Direct(list)->length;
    if (length < 2) return true;
    void* scratch;
    // The scratch is obtained before BeginChange, so running out of memory here leaves the list
    // still sharing its target.
    if (!QVMemoryNewArrayNoCount(length, sizeof(QVValueRef), scratch)) return false;
    ListRecord* record = BeginChange(list);
    if (record != nullptr) {
        StableSorter sorter{compare, context, descending, static_cast<QVValueRef*>(scratch)};
        sorter.Sort(record->elements, record->length);
    }
    // The scratch is freed on both paths; it holds bare pointers left from merging, not
    // references, so no element is released.
    QVMemoryDeleteArray(scratch);
    return record != nullptr;
}

}  // extern "C"
