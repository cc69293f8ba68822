// Property fetch and store through typed test accessors: every value type code's fetch and
// store, optional and mixed forms, read-only codes, the conversion errors, the ownership of
// what accessors hand over and receive, and the list formatters and parsers.
#include "engine/script/property_value.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/script/number_lists.h"
#include "exec_fixture.h"
#include "foundation/array.h"
#include "foundation/data.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/proper_list.h"
#include "foundation/string.h"

namespace {

// True for types that convert implicitly to QVValueRef, and the compile-time switch that decides
// whether a helper counts references or just copies. A reference type for which it came out false
// would be treated as a plain number: nothing retained, nothing released.
template <typename T>
constexpr bool kIsReference = std::is_convertible_v<T, QVValueRef>;

// The code accessors raise when told to fail.
constexpr uint32_t kAccessorError = 1;

// ---- What the accessors give and what they received ---------------------------------------

struct Probe {
    bool fail = false;   // the accessor raises kAccessorError (after writing its value)
    bool mixed = false;  // mixed getters report a value that differs along the chunk
    bool none = false;   // optional getters clear the pointer
    // The pointer the latest accessor call was handed. Tests compare it with the address of the
    // fixture's own target, which proves the dispatcher passes it through unchanged.
    void* target = nullptr;
    // Counts failing calls too, because Enter increments it before it looks at the fail flag. A
    // test that expects zero therefore proves that the accessor was not entered at all.
    int calls = 0;
    // Stays empty when a setter fails, since setters render only after Enter has let them through.
    // An optional setter given no value writes "none", which keeps that case apart from an empty
    // string.
    std::string received;  // what the last setter got, rendered
    int custom_frees = 0;
};
// Global because the accessors are plain functions that receive only a context and a target, so
// there is no other channel for telling them how to behave or for reading back what they saw.
Probe g_probe;

// What the plain and optional getters give; setters keep what they receive here too, so a
// fetch after a store reads it back. References are held by the probe.
template <typename T>
T g_value{};
// For reference types the list owns one reference on each element. KeepList maintains that count,
// so such a list must not be assigned or cleared directly; the lists of numbers and points may be.
template <typename T>
std::vector<T> g_list;
// The string behind the custom type's accessors, kept apart from the plain string slot. The probe
// owns one reference on it, so it is changed through Keep or Hold.
QVStringRef g_custom_text = nullptr;
// Given out by GetRecord only. SetRecord renders what it receives but does not write here, so a
// stored record does not fetch back the way the other types do.
QVExecValue g_record = QVExecValueEmpty();

// Replaces a slot's content while the slot keeps owning exactly one reference. The caller's own
// reference is left alone, so code that has just created an object must still release it after
// calling this.
template <typename T>
void Keep(T& slot, T value) {
    if constexpr (kIsReference<T>) {
        // The new value is retained before the old one is released. When both are the same object,
        // the reverse order could drop its last reference and leave the slot pointing at a
        // destroyed object.
        if (value != nullptr) QVValueRetain(value);
        QVValueRelease(slot);
    }
    slot = value;
}

// Replaces the whole list by a copy of the given items, retaining references. The old elements are
// released first, so the items must not live inside the list itself and the caller must hold its
// own references to them. With a count of zero the pointer is never read and may be null.
template <typename T>
void KeepList(uint32_t count, const T* items) {
    // For plain types the loop body compiles to nothing; for references it gives up the list's
    // share in each element before the clear on the next line forgets the pointers.
    for (T& item : g_list<T>)
        if constexpr (kIsReference<T>) QVValueRelease(item);
    g_list<T>.clear();
    for (uint32_t i = 0; i < count; ++i) {
        if constexpr (kIsReference<T>) QVValueRetain(items[i]);
        g_list<T>.push_back(items[i]);
    }
}

// Returns every slot and flag to its zero state. Reference slots go through Keep so that their
// objects are released, while plain values are simply overwritten. A test that uses a new value
// type needs a line here, or its value carries over into later rows and tests.
void ResetProbe() {
    Keep(g_value<QVValueRef>, QVValueRef(nullptr));
    Keep(g_value<QVStringRef>, QVStringRef(nullptr));
    Keep(g_value<QVDataRef>, QVDataRef(nullptr));
    Keep(g_value<QVArrayRef>, QVArrayRef(nullptr));
    Keep(g_value<QVNameRef>, QVNameRef(nullptr));
    Keep(g_value<QVProperListRef>, QVProperListRef(nullptr));
    Keep(g_custom_text, QVStringRef(nullptr));
    KeepList<QVStringRef>(0, nullptr);
    g_value<bool> = false;
    g_value<char> = 0;
    g_value<uint8_t> = 0;
    g_value<int16_t> = 0;
    g_value<uint16_t> = 0;
    g_value<int32_t> = 0;
    g_value<uint32_t> = 0;
    g_value<double> = 0;
    g_value<QVColor> = {};
    g_value<QVPoint> = {};
    g_value<QVRectangle> = {};
    g_value<QVPoint32> = {};
    g_value<QVRectangle32> = {};
    g_value<QVInt32Quad> = {};
    g_list<int32_t>.clear();
    g_list<double>.clear();
    g_list<QVPoint>.clear();
    // The record may own a reference, as it does after the row that puts a string literal in it,
    // so it is released as an execution value instead of being overwritten.
    QVExecValueRelease(g_record);
    // This also clears the fail, mixed and none flags, which Restart deliberately leaves standing.
    g_probe = Probe();
}

// Puts a new string in a slot. The creation reference is released at the end, so the slot's own
// reference is the one that remains.
void Hold(QVStringRef& slot, const char* text) {
    QVStringRef string;
    // A fatal assertion returns from this helper only. The slot then keeps its old content and the
    // calling test goes on.
    ASSERT_TRUE(QVStringCreateWithCString(text, string));
    Keep(slot, string);
    QVValueRelease(string);
}

// The list counterpart of Hold: each string is created, KeepList retains them all, and the
// creation references are then given up, leaving the list as the owner.
void HoldStrings(std::initializer_list<const char*> texts) {
    std::vector<QVStringRef> strings;
    for (const char* text : texts) {
        QVStringRef string = nullptr;
        EXPECT_TRUE(QVStringCreateWithCString(text, string));
        strings.push_back(string);
    }
    KeepList<QVStringRef>(uint32_t(strings.size()), strings.data());
    for (QVStringRef string : strings)
        QVValueRelease(string);
}

// ---- Rendering ----------------------------------------------------------------------------

std::string Render(bool value) {
    // Being a plain overload, this is preferred over the integral template for a bool, which would
    // otherwise render as 1 or 0.
    return value ? "true" : "false";
}
std::string Render(char value) {
    // Renders the character itself. Through the integral template 'x' would come out as its
    // character code.
    return std::string(1, value);
}
std::string Render(double value) {
    // With its default six significant digits %g gives at most about a dozen characters, so the
    // buffer has ample room. It drops trailing zeros: 2.0 renders as "2", whereas the list
    // formatters under test write "2.000000".
    char text[64];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}
// Covers the integer types that have no overload of their own. Widening to 64 signed bits keeps
// both ends of the 32-bit types exact: 4000000000 stays positive and -70000 stays negative. An
// 8-bit value prints as a number, not as a character.
template <typename T>
std::enable_if_t<std::is_integral_v<T>, std::string> Render(T value) {
    return std::to_string(int64_t(value));
}
std::string Render(const QVPoint& p) {
    return std::to_string(p.x) + "," + std::to_string(p.y);
}
std::string Render(const QVPoint32& p) {
    return std::to_string(p.x) + "," + std::to_string(p.y);
}
// Shows origin and size, not edges. A script text of "1,2,31,42" is therefore expected here as
// "1,2,30,40", because the text form gives the right and bottom edges.
std::string Render(const QVRectangle& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) + "," +
           std::to_string(r.height);
}
// Also origin and size. It renders what a setter received, while a fetched rectangle of this type
// arrives as text with edges, so the same rectangle reads "10,20,20,20" on the store side and
// "10,20,30,40" on the fetch side.
std::string Render(const QVRectangle32& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) + "," +
           std::to_string(r.height);
}
std::string Render(const QVInt32Quad& q) {
    return std::to_string(q.values[0]) + "," + std::to_string(q.values[1]) + "," +
           std::to_string(q.values[2]) + "," + std::to_string(q.values[3]);
}
// Channels print in decimal, so 0x1111 appears in the expectations as 4369 and 0xFFFF as 65535.
std::string Render(const QVColor& c) {
    return std::to_string(c.red) + "," + std::to_string(c.green) + "," + std::to_string(c.blue);
}
// Strings as their text, other values tagged by their type.
std::string RenderRef(QVValueRef value) {
    if (value == nullptr) return "<none>";
    switch (QVValueGetTypeCode(value)) {
        case kQVValueTypeCodeNull:
            return "null";
        case kQVValueTypeCodeString:
            return Utf8(static_cast<QVStringRef>(value));
        case kQVValueTypeCodeName:
            return "name:" + Utf8(QVNameGetString(static_cast<QVNameRef>(value)));
        case kQVValueTypeCodeArray:
            return "array:" + std::to_string(QVArrayGetCount(static_cast<QVArrayRef>(value)));
        case kQVValueTypeCodeData: {
            auto data = static_cast<QVDataRef>(value);
            // The length is passed explicitly, so bytes after an embedded zero would still be
            // shown.
            return "data:" + std::string(reinterpret_cast<const char*>(QVDataGetBytePtr(data)),
                                         QVDataGetLength(data));
        }
        // Any other type is rendered through the %@ format, with a tag in front so that it can't
        // be mistaken for a string holding the same text.
        default: {
            Owned<QVStringRef> text;
            if (!QVStringFormat(text.out(), "%@", value)) return "<unformattable>";
            return "value:" + Utf8(text);
        }
    }
}
// Applies to the reference types alone; the condition keeps it out of overload resolution for
// numbers and structures.
template <typename T>
std::enable_if_t<kIsReference<T>, std::string> Render(T value) {
    return RenderRef(value);
}

// Writes items as "[a|b]". The bar keeps items apart even when they contain commas themselves, as
// points do: two points with a break between them read "[1,2|break|3,4]".
template <typename T>
std::string RenderList(uint32_t count, const T* items) {
    std::string text = "[";
    for (uint32_t i = 0; i < count; ++i) {
        // The separator goes before each item except the first, so a trailing empty string stays
        // visible: "a" followed by "" gives "[a|]".
        if (i != 0) text += "|";
        if constexpr (std::is_same_v<T, QVPoint>) {
            // A break is an ordinary point with reserved coordinates, recognised only when both
            // match. Writing it as a word keeps the expected texts independent of those
            // coordinates.
            if (items[i].x == kQVPropertyBreakPoint.x && items[i].y == kQVPropertyBreakPoint.y) {
                text += "break";
                continue;
            }
        }
        text += Render(items[i]);
    }
    return text + "]";
}

// An execution value by its payload, so inline kinds are checked exactly.
std::string RenderExec(const QVExecValue& value) {
    // The kind decides which member may be read. A new kind with an inline payload needs its own
    // case here, or the default branch would treat its payload as a pointer.
    switch (value.kind) {
        case kQVExecValueKindUInt:
            return Render(value.uint_value);
        case kQVExecValueKindInt:
            return Render(value.int_value);
        case kQVExecValueKindBool:
            return Render(value.bool_value);
        case kQVExecValueKindDouble:
            return Render(value.double_value);
        case kQVExecValueKindChar:
            return Render(value.char_value);
        case kQVExecValueKindPoint:
            return Render(value.point_value);
        case kQVExecValueKindColor:
            return Render(value.color_value);
        case kQVExecValueKindRectangle:
            return Render(value.rectangle_value);
        default:
            // Strings, names, arrays and data all land here. Reading them through the general
            // reference member relies on the typed reference members sharing its storage:
            // OneElementArray fills the array member and this line reads it back.
            return RenderRef(value.valueref_value);
    }
}

// ---- Accessors ----------------------------------------------------------------------------

bool Enter(QVExecContext& context, void* target) {
    // The shared first step of the accessors. Target and count are recorded before the fail flag
    // is tested, so a failing call leaves the same traces as a good one. A false result tells the
    // accessor to stop without touching its value further.
    g_probe.target = target;
    ++g_probe.calls;
    if (!g_probe.fail) return true;
    // The context adds its current line and column to the error. With the position set in SetUp, a
    // test sees this failure as "1,12,5".
    context.Throw(kAccessorError);
    return false;
}

// A fresh value for a getter to hand over.
template <typename T>
T Give() {
    // A reference is handed over with a retain of its own, so the receiver can release it while
    // the probe's slot stays valid for the next call. An empty slot gives null and retains
    // nothing.
    if constexpr (kIsReference<T>)
        return g_value<T> != nullptr ? QVValueRetain(g_value<T>) : nullptr;
    else
        return g_value<T>;
}

// Getters write their value before they fail, so a failing getter that leaves a reference
// behind shows whether the dispatcher drops it.
template <typename T>
void Get(QVExecContext& context, void* target, T& r_value) {
    r_value = Give<T>();
    // The result is ignored because nothing is left to skip: by now the output has been written
    // whether or not the getter fails.
    Enter(context, target);
}
// The pointer comes in aimed at the caller's storage. The getter either writes through it or sets
// the pointer itself to null to say there is no value. Unlike Get, it writes nothing when it
// fails.
template <typename T>
void GetOptional(QVExecContext& context, void* target, T*& x_value) {
    if (!Enter(context, target)) return;
    // For strings there is a second way to have no value: leave the pointer set and write a null
    // reference through it. The row "optional string left none" covers that way, and both must
    // fetch as an empty string.
    if (g_probe.none)
        x_value = nullptr;
    else
        *x_value = Give<T>();
}
// Mixed getters write the value even when it is mixed.
template <typename T>
void GetMixed(QVExecContext& context, void* target, bool& r_mixed, T& r_value) {
    if (!Enter(context, target)) return;
    // Flag and value are both filled in, so the dispatcher has to let the flag win. With a mixed
    // int16 whose value is 0, the fetch must give "mixed" and not 0.
    r_mixed = g_probe.mixed;
    r_value = Give<T>();
}
// Combines the two protocols: a flag for mixed and a cleared pointer for no value. The tests
// expect "mixed" when the flag is set, an empty string when the pointer is cleared, and the value
// otherwise.
template <typename T>
void GetMixedOptional(QVExecContext& context, void* target, bool& r_mixed, T*& x_value) {
    if (!Enter(context, target)) return;
    r_mixed = g_probe.mixed;
    if (g_probe.none)
        x_value = nullptr;
    else
        *x_value = Give<T>();
}

// Hands over a newly allocated copy of the list. The block and one reference on each element pass
// to the receiver; the probe's own list is unaffected and can be given again.
template <typename T>
void GiveList(uint32_t& r_count, T*& r_items) {
    const std::vector<T>& items = g_list<T>;
    r_count = uint32_t(items.size());
    r_items = nullptr;
    // An empty list is a count of zero with a null pointer and no allocation, a form the
    // dispatcher has to accept.
    if (items.empty()) return;
    void* block;
    if (!QVMemoryAllocate(items.size() * sizeof(T), block)) return;
    r_items = static_cast<T*>(block);
    for (size_t i = 0; i < items.size(); ++i) {
        r_items[i] = items[i];
        // Each copied pointer needs its own retain, since the receiver releases the elements
        // independently of the probe's list.
        if constexpr (kIsReference<T>) QVValueRetain(items[i]);
    }
}
// Fills its outputs before it enters, as Get does. When told to fail it leaves behind a block and
// retained strings, which the dispatcher has to dispose of.
template <typename T>
void GetList(QVExecContext& context, void* target, uint32_t& r_count, T*& r_items) {
    GiveList(r_count, r_items);
    Enter(context, target);
}
// Enters first, so a failure leaves count and items untouched. When the value is mixed, the list
// is still allocated and handed over, and has to be freed although its content goes unused.
template <typename T>
void GetMixedList(QVExecContext& context, void* target, bool& r_mixed, uint32_t& r_count,
                  T*& r_items) {
    if (!Enter(context, target)) return;
    r_mixed = g_probe.mixed;
    GiveList(r_count, r_items);
}

// The value is only borrowed for the duration of the call. It is rendered at once for the test to
// check, and Keep takes a reference of its own so that a later fetch can give it back.
template <typename T>
void Set(QVExecContext& context, void* target, T value) {
    if (!Enter(context, target)) return;
    g_probe.received = Render(value);
    Keep(g_value<T>, value);
}
template <typename T>
void SetPointer(QVExecContext& context, void* target, T* value) {
    if (!Enter(context, target)) return;
    // A null pointer is how the store says "no value". The slot keeps its previous content in that
    // case; only the rendered text records the call.
    if (value == nullptr) {
        g_probe.received = "none";
        return;
    }
    g_probe.received = Render(*value);
    Keep(g_value<T>, *value);
}
// Needed because this setter takes its colour through a pointer to const, which neither Set nor
// SetPointer matches. The pointer is followed without a check, so here it must always point at a
// colour.
void SetColor(QVExecContext& context, void* target, const QVColor* value) {
    if (!Enter(context, target)) return;
    g_probe.received = Render(*value);
    g_value<QVColor> = *value;
}
// The array belongs to the caller. KeepList copies the elements and retains the references among
// them, so the caller may free its array and strings after the return.
template <typename T>
void SetList(QVExecContext& context, void* target, uint32_t count, T* items) {
    if (!Enter(context, target)) return;
    g_probe.received = RenderList(count, items);
    KeepList(count, items);
}

// A custom type whose storage holds a string, so its free matters.
struct TestCustom {
    // Owned by the storage: the parse and the getters put a retained reference here and FreeCustom
    // gives it up. It may be null when a getter had no text to give.
    QVStringRef text;
};
// Offers the three outcomes a parse can have: "bad" is refused with no error raised, "worse" is
// refused after raising one, and other text is accepted. The storage is written only on success,
// so after a refusal there is nothing to free.
bool ParseCustom(QVExecContext& context, QVStringRef string, void* r_value) {
    if (QVStringIsEqualToCString(string, "bad", kQVStringCompareExact)) return false;
    if (QVStringIsEqualToCString(string, "worse", kQVStringCompareExact)) {
        // The store table expects this same number for the row whose parse raises, which shows
        // that the parser's own error is the one reported. The two places have to change together.
        context.Throw(77);
        return false;
    }
    // The string is the caller's, so the storage takes its own reference, to be released by
    // FreeCustom.
    static_cast<TestCustom*>(r_value)->text = QVValueRetain(string);
    return true;
}
// The angle brackets prove that the text went through this function: a held "red" must be fetched
// as "<red>".
bool FormatCustom(QVExecContext&, const void* value, QVStringRef& r_string) {
    QVStringRef text = static_cast<const TestCustom*>(value)->text;
    // The cast gives both branches of the conditional one common type, and a storage without text
    // is formatted as the null object instead of passing a null pointer to the format.
    return QVStringFormat(r_string, "<%@>", text != nullptr ? QVValueRef(text) : kQVNull);
}
// Balances the retain made by the parse or by a getter. The count goes up even when the text is
// null, so tests can check the number of frees separately from the content.
void FreeCustom(QVExecContext&, void* value) {
    auto custom = static_cast<TestCustom*>(value);
    QVValueRelease(custom->text);
    // Clearing the pointer means a second free of the same storage would not release the string
    // again, while the counter would still reveal the extra call.
    custom->text = nullptr;
    ++g_probe.custom_frees;
}
// The size tells the dispatcher how much storage to provide, since the accessors and the three
// functions see it only as an untyped pointer.
const QVPropertyCustomDescriptor kCustom = {"Test.Custom", sizeof(TestCustom), ParseCustom,
                                            FormatCustom, FreeCustom};

void GetCustom(QVExecContext& context, void* target, void* r_storage) {
    if (!Enter(context, target)) return;
    // Leaves a retained reference in the storage. When the getter fails it has returned before
    // this point, so storage that is then not freed holds nothing that needs releasing.
    static_cast<TestCustom*>(r_storage)->text =
        g_custom_text != nullptr ? QVValueRetain(g_custom_text) : nullptr;
}
void GetMixedCustom(QVExecContext& context, void* target, bool& r_mixed, void* r_storage) {
    if (!Enter(context, target)) return;
    r_mixed = g_probe.mixed;
    // The text is written even for a mixed value, so skipping the free on the mixed path would
    // leak a reference.
    static_cast<TestCustom*>(r_storage)->text =
        g_custom_text != nullptr ? QVValueRetain(g_custom_text) : nullptr;
}
void SetCustom(QVExecContext& context, void* target, const void* storage) {
    if (!Enter(context, target)) return;
    QVStringRef text = static_cast<const TestCustom*>(storage)->text;
    g_probe.received = "custom:" + RenderRef(text);
    // Retaining is essential here: the storage is freed once the setter has returned, and that
    // free releases the storage's own reference.
    Keep(g_custom_text, text);
}

void GetRecord(QVExecContext& context, void* target, QVExecValue& r_value) {
    if (!Enter(context, target)) return;
    // A copy leaves the probe's record intact, so the fetched value and the record can each be
    // released in their own turn.
    EXPECT_TRUE(QVExecValueCopy(g_record, r_value));
}
// Renders the kind number along with the payload, which shows that a record is stored without
// conversion: a literal arrives as "kind 1 rec" and a colour keeps its inline kind.
void SetRecord(QVExecContext& context, void* target, const QVExecValue* value) {
    if (!Enter(context, target)) return;
    g_probe.received = "kind " + std::to_string(value->kind) + " " + RenderExec(*value);
}

// For a set these values are bit positions. The number 5 has bits 0 and 2 on and therefore fetches
// as "a,c"; storing "a,c,zz" gives 5 again, because the unknown tag is ignored.
const QVExecEnumEntry kLetterEntries[] = {{"a", 0, 0}, {"b", 1, 0}, {"c", 2, 0}};
const QVExecEnumDescriptor kLetters = {"Test.Letters", 3, kLetterEntries};
// Two tags share the value 1 on purpose. Fetching 1 must give the earlier one, "one", while
// storing "uno" must still give 1. As an enumeration these are whole values, not bit positions.
const QVExecEnumEntry kNumberEntries[] = {{"one", 1, 0}, {"two", 2, 0}, {"uno", 1, 0}};
const QVExecEnumDescriptor kNumbers = {"Test.Numbers", 3, kNumberEntries};

// Rows of the test accessors; the id does not matter to the dispatcher.
template <QVPropertyType kType>
QVPropertyEntry Reads(QVPropertyGetterOf<kType> getter) {
    // The type code is a template argument, so the compiler checks that the accessor has the
    // signature this code calls for. Having no setter makes the row read-only.
    return QVPropertyRow<kType>(1, getter, nullptr);
}
// The store-side counterpart of Reads. With no getter in the row, a fetch through it has to be
// refused.
template <QVPropertyType kType>
QVPropertyEntry Writes(QVPropertySetterOf<kType> setter) {
    return QVPropertyRow<kType>(1, nullptr, setter);
}
// Getter and setter of a matching type work on the same global slot, which is what lets a round
// trip read back the stored value.
template <QVPropertyType kType>
QVPropertyEntry Both(QVPropertyGetterOf<kType> getter, QVPropertySetterOf<kType> setter) {
    return QVPropertyRow<kType>(1, getter, setter);
}
// The row with the case's descriptor, which may be missing or of the wrong kind.
QVPropertyEntry Described(QVPropertyEntry row, const void* descriptor) {
    // The row arrives as a copy, so the constant tables stay unchanged.
    row.type_descriptor = descriptor;
    return row;
}
// The row with a code that no row of the tables has or that takes no setter.
QVPropertyEntry Retyped(QVPropertyEntry row, int32_t type) {
    // Only the code changes; the accessor keeps the signature of the original type. That is
    // acceptable because each test using this expects the row to be refused before its accessor is
    // called.
    row.value_type = type;
    return row;
}

// ---- Execution values to store ------------------------------------------------------------

// What a literal of the script gives: the text as any value (kind 1).
QVExecValue Literal(const char* text) {
    QVStringRef string = nullptr;
    EXPECT_TRUE(QVStringCreateWithCString(text, string));
    QVExecValue value = QVExecValueEmpty();
    // The creation reference moves into the value without a retain. Whoever consumes the value
    // releases it, which in these tests is the store, or ResetProbe for a literal placed in the
    // record.
    value.valueref_value = string;
    value.kind = kQVExecValueKindValueRef;
    return value;
}
// An execution value of kind none, as opposed to an empty string. An optional setter must be told
// "none" for either.
QVExecValue Nothing() {
    return QVExecValueEmpty();
}
// A colour carried inline, with no text to parse. Its channels are 4369, 8738 and 65535 in
// decimal, the figures that the store rows expect.
QVExecValue Colour() {
    QVExecValue value = QVExecValueEmpty();
    value.color_value = QVColor{0x1111, 0x2222, 0xFFFF};
    value.kind = kQVExecValueKindColor;
    return value;
}
QVExecValue OneElementArray() {
    QVArrayRef array = nullptr;
    EXPECT_TRUE(QVArrayCreateMutable(array));
    EXPECT_TRUE(QVArrayStoreValue(array, false, QVNAME("k"), kQVTrue));
    QVExecValue value = QVExecValueEmpty();
    // The new array's creation reference moves into the value, so a caller that also wants to keep
    // the array must retain it before releasing the value.
    value.arrayref_value = array;
    value.kind = kQVExecValueKindArrayRef;
    return value;
}

// Fixture with a script context at a known position and a clean probe. Fetch and Store run one row
// against the dispatcher; Restart goes between rows and ResetProbe goes around whole tests, the
// difference being that Restart keeps the held values and the behaviour flags.
class PropertyValueTest : public ExecTest {
protected:
    void SetUp() override {
        // The base has to be ready before the context is used below. If its setup fails fatally,
        // this stops the setup here instead of going on with an unusable context.
        ASSERT_NO_FATAL_FAILURE(ExecTest::SetUp());
        ResetProbe();
        // The position that appears in the expected error texts: an error 1 raised by an accessor
        // is listed as "1,12,5".
        context->SetLineAndColumn(12, 5);
    }
    void TearDown() override {
        // The probe's references are dropped before the base takes down what it set up.
        ResetProbe();
        ExecTest::TearDown();
    }

    // Back to a clean state between the rows of a table.
    void Restart() {
        // Clears results only. The flags fail, mixed and none survive, as do the held values, so a
        // test may set them either before or after calling this.
        gQVExecErrors->Clear();
        context->SetStatus(kQVExecStatusNormal);
        g_probe.calls = 0;
        g_probe.received.clear();
        g_probe.custom_frees = 0;
    }

    // Fetches into a value that starts as the integer 4242.
    struct Fetched {
        // Kind and rendered text are copied out, so they stay usable after the fetched value has
        // been released.
        uint32_t kind;
        std::string text;
    };
    Fetched Fetch(const QVPropertyEntry& row) {
        QVExecValue value = QVExecValueEmpty();
        // A recognisable starting value shows whether a failed fetch really left the output alone.
        // As an inline integer it owns nothing, so overwriting it loses no reference.
        value.int_value = 4242;
        value.kind = kQVExecValueKindInt;
        QVPropertyFetchValue(*context, row, &target, value);
        // Must come before the release on the next line, since the text is read from the object
        // that the value refers to.
        Fetched fetched{value.kind, RenderExec(value)};
        QVExecValueRelease(value);
        return fetched;
    }

    // Stores and checks that the value was consumed.
    void Store(const QVPropertyEntry& row, QVExecValue value) {
        QVPropertyStoreValue(*context, row, &target, value);
        // Checked after every store, whether it succeeded or not: the store takes over the value
        // in both cases and must leave an empty one behind.
        EXPECT_EQ(value.kind, kQVExecValueKindNone);
        EXPECT_EQ(value.valueref_value, nullptr);
        // When the expectations above hold there is nothing left to release. Otherwise this drops
        // the leftover, so that a failed check does not also leak.
        QVExecValueRelease(value);
    }

    int target = 0;  // what every accessor must be handed
};

// ---- Fetching -----------------------------------------------------------------------------

TEST_F(PropertyValueTest, FetchEveryType) {
    // One row per type code and variant. Each pairs a getter with a setup that fills the probe,
    // then states the kind and text the fetch must give. Types without an inline kind of their own
    // come back as strings, as do the "no value" and "mixed" answers.
    const struct {
        const char* name;
        QVPropertyEntry row;
        // Lambdas without captures convert to this pointer type. They run after the probe has been
        // reset, so a row states only what differs from zero, null and false.
        void (*setup)();
        uint32_t kind;
        const char* text;
        // Last, with a default, so that only set, enumeration and custom rows need to name one.
        const void* descriptor = nullptr;
    } cases[] = {
        {"any", Reads<kQVPropertyTypeAny>(Get<QVValueRef>),
         [] {
             // The string is built in a local because Hold takes a string slot, while this getter
             // reads the separate slot for general references. The local's reference is released
             // once the slot has its own.
             QVStringRef s = nullptr;
             Hold(s, "anything");
             Keep(g_value<QVValueRef>, QVValueRef(s));
             QVValueRelease(s);
         },
         kQVExecValueKindValueRef, "anything"},
        {"any none", Reads<kQVPropertyTypeAny>(Get<QVValueRef>), [] {}, kQVExecValueKindValueRef,
         "null"},
        {"bool", Reads<kQVPropertyTypeBool>(Get<bool>), [] { g_value<bool> = true; },
         kQVExecValueKindBool, "true"},
        {"int16", Reads<kQVPropertyTypeInt16>(Get<int16_t>), [] { g_value<int16_t> = -32768; },
         kQVExecValueKindInt, "-32768"},
        {"int32", Reads<kQVPropertyTypeInt32>(Get<int32_t>), [] { g_value<int32_t> = -70000; },
         kQVExecValueKindInt, "-70000"},
        {"uint", Reads<kQVPropertyTypeUInt>(Get<uint32_t>), [] { g_value<uint32_t> = 4000000000u; },
         kQVExecValueKindUInt, "4000000000"},
        {"uint16", Reads<kQVPropertyTypeUInt16>(Get<uint16_t>), [] { g_value<uint16_t> = 65535; },
         kQVExecValueKindUInt, "65535"},
        {"uint32", Reads<kQVPropertyTypeUInt32>(Get<uint32_t>),
         [] { g_value<uint32_t> = 4294967295u; }, kQVExecValueKindUInt, "4294967295"},
        {"double", Reads<kQVPropertyTypeDouble>(Get<double>), [] { g_value<double> = 2.5; },
         kQVExecValueKindDouble, "2.5"},
        {"char", Reads<kQVPropertyTypeChar>(Get<char>), [] { g_value<char> = 'x'; },
         kQVExecValueKindChar, "x"},
        {"string", Reads<kQVPropertyTypeString>(Get<QVStringRef>),
         [] { Hold(g_value<QVStringRef>, "abc"); }, kQVExecValueKindStringRef, "abc"},
        {"string none", Reads<kQVPropertyTypeString>(Get<QVStringRef>), [] {},
         kQVExecValueKindStringRef, ""},
        {"data", Reads<kQVPropertyTypeData>(Get<QVDataRef>),
         [] {
             QVDataRef data = nullptr;
             EXPECT_TRUE(QVDataCreateWithBytes("dyz", 3, data));
             Keep(g_value<QVDataRef>, data);
             // Keep has retained the data, so the creation reference is given up here; without
             // this the object would outlive the reset of the probe.
             QVValueRelease(data);
         },
         kQVExecValueKindDataRef, "data:dyz"},
        {"data none", Reads<kQVPropertyTypeData>(Get<QVDataRef>), [] {}, kQVExecValueKindDataRef,
         "data:"},
        {"colour", Reads<kQVPropertyTypeColor>(Get<QVColor>),
         [] {
             // In decimal the channels are 4660, 22136 and 39612, the text expected below.
             g_value<QVColor> = QVColor{0x1234, 0x5678, 0x9ABC};
         },
         kQVExecValueKindColor, "4660,22136,39612"},
        {"rectangle", Reads<kQVPropertyTypeRectangle>(Get<QVRectangle>),
         [] {
             g_value<QVRectangle> = QVRectangle{1, -2, 30, 40};
         },
         kQVExecValueKindRectangle, "1,-2,30,40"},
        {"rectangle32", Reads<kQVPropertyTypeRectangle32>(Get<QVRectangle32>),
         [] {
             // Held as origin and size but fetched as edges: 10 + 20 = 30 and 20 + 20 = 40, hence
             // "10,20,30,40".
             g_value<QVRectangle32> = QVRectangle32{10, 20, 20, 20};
         },
         kQVExecValueKindStringRef, "10,20,30,40"},
        {"rectangle32 at the limits", Reads<kQVPropertyTypeRectangle32>(Get<QVRectangle32>),
         [] {
             // The edges leave the 32-bit range: 2147483647 + 10 = 2147483657 and -2147483648 - 1
             // = -2147483649. The expected text holds only if the sums are made in a wider type.
             g_value<QVRectangle32> = QVRectangle32{INT32_MAX, INT32_MIN, 10, -1};
         },
         kQVExecValueKindStringRef, "2147483647,-2147483648,2147483657,-2147483649"},
        {"point", Reads<kQVPropertyTypePoint>(Get<QVPoint>),
         [] {
             g_value<QVPoint> = QVPoint{-3, 4};
         },
         kQVExecValueKindPoint, "-3,4"},
        {"point32", Reads<kQVPropertyTypePoint32>(Get<QVPoint32>),
         [] {
             g_value<QVPoint32> = QVPoint32{100000, -5};
         },
         kQVExecValueKindStringRef, "100000,-5"},
        {"int16 quad", Reads<kQVPropertyTypeInt16Quad>(Get<QVInt32Quad>),
         [] {
             g_value<QVInt32Quad> = QVInt32Quad{{1, -2, 3, -4}};
         },
         kQVExecValueKindStringRef, "1,-2,3,-4"},
        {"int32 quad", Reads<kQVPropertyTypeInt32Quad>(Get<QVInt32Quad>),
         [] {
             g_value<QVInt32Quad> = QVInt32Quad{{1, 2, 3, 100000}};
         },
         kQVExecValueKindStringRef, "1,2,3,100000"},
        {"array", Reads<kQVPropertyTypeArray>(Get<QVArrayRef>),
         [] {
             QVExecValue value = OneElementArray();
             Keep(g_value<QVArrayRef>, value.arrayref_value);
             // Releases the creation reference carried by the value; the array lives on through
             // the slot.
             QVExecValueRelease(value);
         },
         kQVExecValueKindArrayRef, "array:1"},
        {"array none", Reads<kQVPropertyTypeArray>(Get<QVArrayRef>), [] {},
         kQVExecValueKindStringRef, ""},
        {"set", Reads<kQVPropertyTypeSet>(Get<uint32_t>), [] { g_value<uint32_t> = 5; },
         kQVExecValueKindStringRef, "a,c", &kLetters},
        {"set empty", Reads<kQVPropertyTypeSet>(Get<uint32_t>), [] { g_value<uint32_t> = 0; },
         kQVExecValueKindStringRef, "", &kLetters},
        {"enum", Reads<kQVPropertyTypeEnum>(Get<uint32_t>), [] { g_value<uint32_t> = 1; },
         kQVExecValueKindStringRef, "one", &kNumbers},
        {"enum without a tag", Reads<kQVPropertyTypeEnum>(Get<uint32_t>),
         [] { g_value<uint32_t> = 9; }, kQVExecValueKindStringRef, "", &kNumbers},
        {"custom", Reads<kQVPropertyTypeCustom>(GetCustom), [] { Hold(g_custom_text, "red"); },
         kQVExecValueKindStringRef, "<red>", &kCustom},
        {"optional bool", Reads<kQVPropertyTypeOptionalBool>(GetOptional<bool>),
         [] { g_value<bool> = true; }, kQVExecValueKindBool, "true"},
        {"optional bool none", Reads<kQVPropertyTypeOptionalBool>(GetOptional<bool>),
         [] { g_probe.none = true; }, kQVExecValueKindStringRef, ""},
        {"optional uint8", Reads<kQVPropertyTypeOptionalUInt8>(GetOptional<uint8_t>),
         [] { g_value<uint8_t> = 255; }, kQVExecValueKindUInt, "255"},
        {"optional uint8 none", Reads<kQVPropertyTypeOptionalUInt8>(GetOptional<uint8_t>),
         [] { g_probe.none = true; }, kQVExecValueKindStringRef, ""},
        {"optional int16", Reads<kQVPropertyTypeOptionalInt16>(GetOptional<int16_t>),
         [] { g_value<int16_t> = -1; }, kQVExecValueKindInt, "-1"},
        {"optional int16 none", Reads<kQVPropertyTypeOptionalInt16>(GetOptional<int16_t>),
         [] { g_probe.none = true; }, kQVExecValueKindStringRef, ""},
        {"optional uint16", Reads<kQVPropertyTypeOptionalUInt16>(GetOptional<uint16_t>),
         [] { g_value<uint16_t> = 65535; }, kQVExecValueKindUInt, "65535"},
        {"optional uint16 none", Reads<kQVPropertyTypeOptionalUInt16>(GetOptional<uint16_t>),
         [] { g_probe.none = true; }, kQVExecValueKindStringRef, ""},
        {"optional uint32", Reads<kQVPropertyTypeOptionalUInt32>(GetOptional<uint32_t>),
         [] { g_value<uint32_t> = 7; }, kQVExecValueKindUInt, "7"},
        {"optional uint32 none", Reads<kQVPropertyTypeOptionalUInt32>(GetOptional<uint32_t>),
         [] { g_probe.none = true; }, kQVExecValueKindStringRef, ""},
        {"optional double", Reads<kQVPropertyTypeOptionalDouble>(GetOptional<double>),
         [] { g_value<double> = 0.25; }, kQVExecValueKindDouble, "0.25"},
        {"optional double none", Reads<kQVPropertyTypeOptionalDouble>(GetOptional<double>),
         [] { g_probe.none = true; }, kQVExecValueKindStringRef, ""},
        {"optional string", Reads<kQVPropertyTypeOptionalString>(GetOptional<QVStringRef>),
         [] { Hold(g_value<QVStringRef>, "s"); }, kQVExecValueKindStringRef, "s"},
        {"optional string none", Reads<kQVPropertyTypeOptionalString>(GetOptional<QVStringRef>),
         [] { g_probe.none = true; }, kQVExecValueKindStringRef, ""},
        {"optional string left none",
         Reads<kQVPropertyTypeOptionalString>(GetOptional<QVStringRef>), [] {},
         kQVExecValueKindStringRef, ""},
        {"optional rectangle", Reads<kQVPropertyTypeOptionalRectangle>(GetOptional<QVRectangle>),
         [] {
             g_value<QVRectangle> = QVRectangle{0, 0, 10, 10};
         },
         kQVExecValueKindRectangle, "0,0,10,10"},
        {"optional rectangle none",
         Reads<kQVPropertyTypeOptionalRectangle>(GetOptional<QVRectangle>),
         [] { g_probe.none = true; }, kQVExecValueKindStringRef, ""},
        {"optional point", Reads<kQVPropertyTypeOptionalPoint>(GetOptional<QVPoint>),
         [] {
             g_value<QVPoint> = QVPoint{1, 2};
         },
         kQVExecValueKindPoint, "1,2"},
        {"optional point none", Reads<kQVPropertyTypeOptionalPoint>(GetOptional<QVPoint>),
         [] { g_probe.none = true; }, kQVExecValueKindStringRef, ""},
        {"optional colour", Reads<kQVPropertyTypeOptionalColor>(GetOptional<QVColor>),
         [] {
             g_value<QVColor> = QVColor{1, 2, 3};
         },
         kQVExecValueKindColor, "1,2,3"},
        {"optional colour none", Reads<kQVPropertyTypeOptionalColor>(GetOptional<QVColor>),
         [] { g_probe.none = true; }, kQVExecValueKindStringRef, ""},
        {"optional enum", Reads<kQVPropertyTypeOptionalEnum>(GetOptional<uint32_t>),
         [] { g_value<uint32_t> = 2; }, kQVExecValueKindStringRef, "two", &kNumbers},
        {"optional enum none", Reads<kQVPropertyTypeOptionalEnum>(GetOptional<uint32_t>),
         [] { g_probe.none = true; }, kQVExecValueKindStringRef, "", &kNumbers},
        {"name", Reads<kQVPropertyTypeName>(Get<QVNameRef>),
         [] { Keep(g_value<QVNameRef>, QVNAME("Nm")); }, kQVExecValueKindNameRef, "name:Nm"},
        {"name none", Reads<kQVPropertyTypeName>(Get<QVNameRef>), [] {}, kQVExecValueKindNameRef,
         "name:"},
        {"proper list, lines", Reads<kQVPropertyTypeProperListLines>(Get<QVProperListRef>),
         [] {
             QVStringRef a = nullptr;
             Hold(a, "a");
             // Three different value types in one list show that each element is turned into text.
             // The name comes out as plain "n", without the tag that RenderRef would add, since
             // the fetch yields a single string.
             QVValueRef values[] = {a, kQVTrue, QVNAME("n")};
             QVProperListRef list = nullptr;
             EXPECT_TRUE(QVProperListCreate(values, 3, list));
             Keep(g_value<QVProperListRef>, list);
             QVValueRelease(list);
             // Both creation references are given up before the fetch, so the list has to keep its
             // elements alive by itself.
             QVValueRelease(a);
         },
         kQVExecValueKindStringRef, "a\ntrue\nn"},
        {"proper list, commas", Reads<kQVPropertyTypeProperListCommas>(Get<QVProperListRef>),
         [] {
             QVValueRef values[] = {QVNAME("x"), kQVFalse};
             QVProperListRef list = nullptr;
             EXPECT_TRUE(QVProperListCreate(values, 2, list));
             Keep(g_value<QVProperListRef>, list);
             QVValueRelease(list);
         },
         kQVExecValueKindStringRef, "x,false"},
        {"proper list none", Reads<kQVPropertyTypeProperListLines>(Get<QVProperListRef>), [] {},
         kQVExecValueKindStringRef, ""},
        {"string list, lines", Reads<kQVPropertyTypeStringListLines>(GetList<QVStringRef>),
         [] {
             // The empty middle string must survive as an empty line, giving "a\n\nb".
             HoldStrings({"a", "", "b"});
         },
         kQVExecValueKindStringRef, "a\n\nb"},
        {"string list, commas", Reads<kQVPropertyTypeStringListCommas>(GetList<QVStringRef>),
         [] {
             HoldStrings({"a", "b"});
         },
         kQVExecValueKindStringRef, "a,b"},
        {"integer list, lines", Reads<kQVPropertyTypeIntegerListLines>(GetList<int32_t>),
         [] {
             g_list<int32_t> = {1, -2, 3};
         },
         kQVExecValueKindStringRef, "1\n-2\n3"},
        {"integer list empty", Reads<kQVPropertyTypeIntegerListLines>(GetList<int32_t>), [] {},
         kQVExecValueKindStringRef, ""},
        {"integer list, commas", Reads<kQVPropertyTypeIntegerListCommas>(GetList<int32_t>),
         [] {
             g_list<int32_t> = {1, 2};
         },
         kQVExecValueKindStringRef, "1,2"},
        {"double list", Reads<kQVPropertyTypeDoubleListLines>(GetList<double>),
         [] {
             // The list formatter writes six decimals, so 1.5 becomes "1.500000" and 2 becomes
             // "2.000000", unlike a single double, which stays a number.
             g_list<double> = {1.5, 2};
         },
         kQVExecValueKindStringRef, "1.500000\n2.000000"},
        {"point list", Reads<kQVPropertyTypePointListLines>(GetList<QVPoint>),
         [] {
             // A break is written as an empty line, which yields two line feeds in a row between
             // its neighbours.
             g_list<QVPoint> = {{1, 2}, kQVPropertyBreakPoint, {3, 4}};
         },
         kQVExecValueKindStringRef, "1,2\n\n3,4"},
        {"point path", Reads<kQVPropertyTypePointListWithBreaks>(GetList<QVPoint>),
         [] {
             g_list<QVPoint> = {{-1, 2}, kQVPropertyBreakPoint, {3, 4}};
         },
         kQVExecValueKindStringRef, "-1,2\n\n3,4"},
        {"mixed bool, mixed", Reads<kQVPropertyTypeMixedBool>(GetMixed<bool>),
         [] { g_probe.mixed = true; }, kQVExecValueKindStringRef, "mixed"},
        {"mixed bool", Reads<kQVPropertyTypeMixedBool>(GetMixed<bool>), [] {}, kQVExecValueKindBool,
         "false"},
        {"mixed int16", Reads<kQVPropertyTypeMixedInt16>(GetMixed<int16_t>),
         [] { g_value<int16_t> = 12; }, kQVExecValueKindInt, "12"},
        {"mixed int16, mixed", Reads<kQVPropertyTypeMixedInt16>(GetMixed<int16_t>),
         [] { g_probe.mixed = true; }, kQVExecValueKindStringRef, "mixed"},
        {"mixed uint", Reads<kQVPropertyTypeMixedUInt>(GetMixed<uint32_t>),
         [] { g_value<uint32_t> = 3; }, kQVExecValueKindUInt, "3"},
        {"mixed uint16", Reads<kQVPropertyTypeMixedUInt16>(GetMixed<uint16_t>),
         [] { g_value<uint16_t> = 14; }, kQVExecValueKindUInt, "14"},
        {"mixed uint32, mixed", Reads<kQVPropertyTypeMixedUInt32>(GetMixed<uint32_t>),
         [] { g_probe.mixed = true; }, kQVExecValueKindStringRef, "mixed"},
        {"mixed optional bool", Reads<kQVPropertyTypeMixedOptionalBool>(GetMixedOptional<bool>),
         [] { g_value<bool> = true; }, kQVExecValueKindBool, "true"},
        {"mixed optional bool none",
         Reads<kQVPropertyTypeMixedOptionalBool>(GetMixedOptional<bool>),
         [] { g_probe.none = true; }, kQVExecValueKindStringRef, ""},
        {"mixed optional bool, mixed",
         Reads<kQVPropertyTypeMixedOptionalBool>(GetMixedOptional<bool>),
         [] { g_probe.mixed = true; }, kQVExecValueKindStringRef, "mixed"},
        {"mixed optional int16",
         Reads<kQVPropertyTypeMixedOptionalInt16>(GetMixedOptional<int16_t>),
         [] { g_value<int16_t> = -9; }, kQVExecValueKindInt, "-9"},
        {"mixed optional int32",
         Reads<kQVPropertyTypeMixedOptionalInt32>(GetMixedOptional<int32_t>),
         [] { g_value<int32_t> = -100000; }, kQVExecValueKindInt, "-100000"},
        {"mixed optional int32 none",
         Reads<kQVPropertyTypeMixedOptionalInt32>(GetMixedOptional<int32_t>),
         [] { g_probe.none = true; }, kQVExecValueKindStringRef, ""},
        {"mixed optional uint8",
         Reads<kQVPropertyTypeMixedOptionalUInt8>(GetMixedOptional<uint8_t>),
         [] { g_value<uint8_t> = 200; }, kQVExecValueKindUInt, "200"},
        {"mixed optional uint16, mixed",
         Reads<kQVPropertyTypeMixedOptionalUInt16>(GetMixedOptional<uint16_t>),
         [] { g_probe.mixed = true; }, kQVExecValueKindStringRef, "mixed"},
        {"mixed optional uint32",
         Reads<kQVPropertyTypeMixedOptionalUInt32>(GetMixedOptional<uint32_t>),
         [] { g_value<uint32_t> = 99; }, kQVExecValueKindUInt, "99"},
        {"mixed string", Reads<kQVPropertyTypeMixedString>(GetMixedOptional<QVStringRef>),
         [] { Hold(g_value<QVStringRef>, "Helvetica"); }, kQVExecValueKindStringRef, "Helvetica"},
        {"mixed string, mixed", Reads<kQVPropertyTypeMixedString>(GetMixedOptional<QVStringRef>),
         [] {
             g_probe.mixed = true;
             // The getter hands over a retained string although the answer is "mixed", so the
             // dispatcher has to release a value it does not use.
             Hold(g_value<QVStringRef>, "dropped");
         },
         kQVExecValueKindStringRef, "mixed"},
        {"mixed string none", Reads<kQVPropertyTypeMixedString>(GetMixedOptional<QVStringRef>),
         [] { g_probe.none = true; }, kQVExecValueKindStringRef, ""},
        {"mixed custom", Reads<kQVPropertyTypeMixedCustom>(GetMixedCustom),
         [] { Hold(g_custom_text, "blue"); }, kQVExecValueKindStringRef, "<blue>", &kCustom},
        {"mixed custom, mixed", Reads<kQVPropertyTypeMixedCustom>(GetMixedCustom),
         [] {
             g_probe.mixed = true;
             Hold(g_custom_text, "dropped");
         },
         kQVExecValueKindStringRef, "mixed", &kCustom},
        {"mixed enum", Reads<kQVPropertyTypeMixedEnum>(GetMixed<uint32_t>),
         [] { g_value<uint32_t> = 2; }, kQVExecValueKindStringRef, "two", &kNumbers},
        {"mixed enum, mixed", Reads<kQVPropertyTypeMixedEnum>(GetMixed<uint32_t>),
         [] { g_probe.mixed = true; }, kQVExecValueKindStringRef, "mixed", &kNumbers},
        {"mixed optional enum none",
         Reads<kQVPropertyTypeMixedOptionalEnum>(GetMixedOptional<uint32_t>),
         [] { g_probe.none = true; }, kQVExecValueKindStringRef, "", &kNumbers},
        {"mixed optional enum", Reads<kQVPropertyTypeMixedOptionalEnum>(GetMixedOptional<uint32_t>),
         [] { g_value<uint32_t> = 1; }, kQVExecValueKindStringRef, "one", &kNumbers},
        {"mixed integer list, commas",
         Reads<kQVPropertyTypeMixedIntegerListCommas>(GetMixedList<int32_t>),
         [] {
             g_list<int32_t> = {8, 16};
         },
         kQVExecValueKindStringRef, "8,16"},
        {"mixed integer list, commas, mixed",
         Reads<kQVPropertyTypeMixedIntegerListCommas>(GetMixedList<int32_t>),
         [] {
             g_probe.mixed = true;
             g_list<int32_t> = {8};
         },
         kQVExecValueKindStringRef, "mixed"},
        {"mixed string list, commas",
         Reads<kQVPropertyTypeMixedStringListCommas>(GetMixedList<QVStringRef>),
         [] {
             HoldStrings({"p", "q"});
         },
         kQVExecValueKindStringRef, "p,q"},
        {"mixed string list, commas, mixed",
         Reads<kQVPropertyTypeMixedStringListCommas>(GetMixedList<QVStringRef>),
         [] {
             g_probe.mixed = true;
             // Here a block and two retained strings are handed over for nothing and must all be
             // given back.
             HoldStrings({"dropped", "too"});
         },
         kQVExecValueKindStringRef, "mixed"},
        {"mixed integer list, lines",
         Reads<kQVPropertyTypeMixedIntegerListLines>(GetMixedList<int32_t>),
         [] {
             g_list<int32_t> = {8, 16};
         },
         kQVExecValueKindStringRef, "8\n16"},
        {"record", Reads<kQVPropertyTypeRecord>(GetRecord),
         [] {
             // Set directly without releasing the old content: the probe has just been reset, and
             // an inline rectangle owns no reference.
             g_record.rectangle_value = QVRectangle{1, 2, 3, 4};
             g_record.kind = kQVExecValueKindRectangle;
         },
         kQVExecValueKindRectangle, "1,2,3,4"},
        {"record of a reference", Reads<kQVPropertyTypeRecord>(GetRecord),
         [] { g_record = Literal("meta"); }, kQVExecValueKindValueRef, "meta"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The order matters: the reset clears the flags and slots of the previous row, and only
        // then may the setup fill them. Setting up first would have its work wiped out.
        ResetProbe();
        Restart();
        c.setup();
        Fetched fetched = Fetch(Described(c.row, c.descriptor));
        EXPECT_EQ(context->GetStatus(), kQVExecStatusNormal);
        EXPECT_EQ(Errors(), "");
        // Exactly one call: a dispatcher that asked twice, say once for the flag and once for the
        // value, would fail here.
        EXPECT_EQ(g_probe.calls, 1);
        EXPECT_EQ(g_probe.target, &target);
        EXPECT_EQ(fetched.kind, c.kind);
        EXPECT_EQ(fetched.text, c.text);
    }
}

// Checks that the free runs exactly once for each storage a getter filled, also when the value
// turns out to be mixed, and not at all when the getter failed.
TEST_F(PropertyValueTest, CustomStorageIsFreedAfterEverySuccessfulGetter) {
    Hold(g_custom_text, "red");
    EXPECT_EQ(Fetch(QVPropertyRow<kQVPropertyTypeCustom>(1, GetCustom, nullptr, &kCustom)).text,
              "<red>");
    EXPECT_EQ(g_probe.custom_frees, 1);
    g_probe.mixed = true;
    // Resets the free count to zero but keeps the mixed flag set just above.
    Restart();
    EXPECT_EQ(
        Fetch(QVPropertyRow<kQVPropertyTypeMixedCustom>(1, GetMixedCustom, nullptr, &kCustom)).text,
        "mixed");
    EXPECT_EQ(g_probe.custom_frees, 1);
    // A failing getter's storage is not handed to the free.
    g_probe.fail = true;
    Restart();
    // The mixed flag is still set at this point, which has no effect because the plain custom
    // getter does not look at it.
    Fetch(QVPropertyRow<kQVPropertyTypeCustom>(1, GetCustom, nullptr, &kCustom));
    EXPECT_EQ(g_probe.custom_frees, 0);
}

// A getter that fails keeps the output as it was, and the dispatcher adds nothing of its own;
// references and arrays the getter wrote before failing are dropped.
TEST_F(PropertyValueTest, FailingGetterLeavesTheOutput) {
    const struct {
        const char* name;
        QVPropertyEntry row;
        const void* descriptor = nullptr;
    } cases[] = {
        {"int16", Reads<kQVPropertyTypeInt16>(Get<int16_t>)},
        {"string", Reads<kQVPropertyTypeString>(Get<QVStringRef>)},
        {"optional string", Reads<kQVPropertyTypeOptionalString>(GetOptional<QVStringRef>)},
        {"mixed bool", Reads<kQVPropertyTypeMixedBool>(GetMixed<bool>)},
        {"string list", Reads<kQVPropertyTypeStringListLines>(GetList<QVStringRef>)},
        {"mixed string list",
         Reads<kQVPropertyTypeMixedStringListCommas>(GetMixedList<QVStringRef>)},
        {"custom", Reads<kQVPropertyTypeCustom>(GetCustom), &kCustom},
        {"record", Reads<kQVPropertyTypeRecord>(GetRecord)},
        {"proper list", Reads<kQVPropertyTypeProperListLines>(Get<QVProperListRef>)},
    };
    // The values are placed once, before the loop, and serve all rows because Restart leaves them
    // alone. They give failing getters something to leave behind.
    Hold(g_value<QVStringRef>, "left behind");
    HoldStrings({"left", "behind"});
    Hold(g_custom_text, "kept");
    // The slot is empty after SetUp, so it can be assigned directly; the retain supplies the
    // reference that the reset will later release.
    g_value<QVProperListRef> = QVValueRetain(kQVEmptyProperList);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        g_probe.fail = true;
        Fetched fetched = Fetch(Described(c.row, c.descriptor));
        EXPECT_EQ(context->GetStatus(), kQVExecStatusError);
        // A single entry, the accessor's own. Any error added by the dispatcher would make this
        // text longer.
        EXPECT_EQ(Errors(), "1,12,5");
        EXPECT_EQ(fetched.kind, kQVExecValueKindInt);
        EXPECT_EQ(fetched.text, "4242");
    }
}

// Codes no row uses, and rows without a getter, fail without calling anything.
TEST_F(PropertyValueTest, FetchWithoutAGetterOrOfAnUnassignedCode) {
    // These codes belong to no row type. The row does have a working getter, so the refusal can
    // only come from the code itself.
    for (int32_t type : {6, 7, 19, 40, 45, 67, -1}) {
        SCOPED_TRACE(type);
        Restart();
        Fetched fetched = Fetch(Retyped(Reads<kQVPropertyTypeUInt32>(Get<uint32_t>), type));
        EXPECT_EQ(context->GetStatus(), kQVExecStatusError);
        EXPECT_EQ(g_probe.calls, 0);
        EXPECT_EQ(fetched.text, "4242");
    }
    Restart();
    Fetch(QVPropertyRow<kQVPropertyTypeBool>(1, nullptr, Set<bool>));
    EXPECT_EQ(context->GetStatus(), kQVExecStatusError);
    // A set or enumeration row without its descriptor.
    Restart();
    Fetch(QVPropertyRow<kQVPropertyTypeEnum>(1, Get<uint32_t>, nullptr));
    EXPECT_EQ(context->GetStatus(), kQVExecStatusError);
    EXPECT_EQ(g_probe.calls, 0);
}

// ---- Storing ------------------------------------------------------------------------------

TEST_F(PropertyValueTest, StoreEveryType) {
    const struct {
        const char* name;
        QVPropertyEntry row;
        // A function and not a value, because each store consumes its input; the value is created
        // only when its row runs.
        QVExecValue (*input)();
        // What the setter received, or none when it must not be called.
        const char* received;
        // The error added, or 0; with none received and no error the status is still error.
        uint32_t error = 0;
        const void* descriptor = nullptr;
    } cases[] = {
        {"any", Writes<kQVPropertyTypeAny>(Set<QVValueRef>), [] { return Literal("v"); }, "v"},
        {"bool", Writes<kQVPropertyTypeBool>(Set<bool>), [] { return Literal("TRUE"); }, "true"},
        {"bool from a non-boolean", Writes<kQVPropertyTypeBool>(Set<bool>),
         [] { return Literal("maybe"); }, nullptr},
        {"int16 lowest", Writes<kQVPropertyTypeInt16>(Set<int16_t>),
         [] { return Literal("-32768"); }, "-32768"},
        {"int16 below", Writes<kQVPropertyTypeInt16>(Set<int16_t>),
         [] { return Literal("-32769"); }, nullptr, kQVExecErrorPropertyRange},
        {"int16 highest", Writes<kQVPropertyTypeInt16>(Set<int16_t>),
         [] { return Literal("32767"); }, "32767"},
        {"int16 above", Writes<kQVPropertyTypeInt16>(Set<int16_t>), [] { return Literal("32768"); },
         nullptr, kQVExecErrorPropertyRange},
        {"int16 from text", Writes<kQVPropertyTypeInt16>(Set<int16_t>),
         [] { return Literal("ten"); }, nullptr},
        {"int32", Writes<kQVPropertyTypeInt32>(Set<int32_t>), [] { return Literal("-70000"); },
         "-70000"},
        {"uint16 highest", Writes<kQVPropertyTypeUInt16>(Set<uint16_t>),
         [] { return Literal("65535"); }, "65535"},
        {"uint16 above", Writes<kQVPropertyTypeUInt16>(Set<uint16_t>),
         [] { return Literal("70000"); }, nullptr, kQVExecErrorPropertyRange},
        {"uint32", Writes<kQVPropertyTypeUInt32>(Set<uint32_t>),
         [] { return Literal("4000000000"); }, "4000000000"},
        {"double", Writes<kQVPropertyTypeDouble>(Set<double>), [] { return Literal("2.5"); },
         "2.5"},
        {"char", Writes<kQVPropertyTypeChar>(Set<char>), [] { return Literal("x"); }, "x"},
        {"string", Writes<kQVPropertyTypeString>(Set<QVStringRef>), [] { return Literal("abc"); },
         "abc"},
        {"data", Writes<kQVPropertyTypeData>(Set<QVDataRef>), [] { return Literal("xyz"); },
         "data:xyz"},
        {"colour", Writes<kQVPropertyTypeColor>(SetColor), Colour, "4369,8738,65535"},
        {"rectangle", Writes<kQVPropertyTypeRectangle>(Set<QVRectangle>),
         [] { return Literal("1,2,31,42"); }, "1,2,30,40"},
        {"rectangle32", Writes<kQVPropertyTypeRectangle32>(Set<QVRectangle32>),
         [] { return Literal("10,20,30,40"); }, "10,20,20,20"},
        {"rectangle32 of three", Writes<kQVPropertyTypeRectangle32>(Set<QVRectangle32>),
         [] { return Literal("10,20,30"); }, nullptr, kQVExecErrorPropertyQuad},
        {"rectangle32 too wide", Writes<kQVPropertyTypeRectangle32>(Set<QVRectangle32>),
         [] { return Literal("-2147483648,0,2147483647,0"); }, nullptr, kQVExecErrorPropertyQuad},
        {"point", Writes<kQVPropertyTypePoint>(Set<QVPoint>), [] { return Literal("3,-4"); },
         "3,-4"},
        {"point32", Writes<kQVPropertyTypePoint32>(Set<QVPoint32>), [] { return Literal("3,4"); },
         "3,4"},
        {"point32 of one", Writes<kQVPropertyTypePoint32>(Set<QVPoint32>),
         [] { return Literal("3"); }, nullptr, kQVExecErrorPropertyPoint},
        {"point32 beyond 16 bits", Writes<kQVPropertyTypePoint32>(Set<QVPoint32>),
         [] { return Literal("40000,1"); }, nullptr, kQVExecErrorPropertyPoint},
        {"int16 quad", Writes<kQVPropertyTypeInt16Quad>(Set<QVInt32Quad>),
         [] { return Literal("1,2,3,4"); }, "1,2,3,4"},
        {"int16 quad beyond 16 bits", Writes<kQVPropertyTypeInt16Quad>(Set<QVInt32Quad>),
         [] { return Literal("1,2,3,40000"); }, nullptr, kQVExecErrorPropertyQuad},
        {"int32 quad", Writes<kQVPropertyTypeInt32Quad>(Set<QVInt32Quad>),
         [] { return Literal("1,2,3,40000"); }, "1,2,3,40000"},
        {"int32 quad of three", Writes<kQVPropertyTypeInt32Quad>(Set<QVInt32Quad>),
         [] { return Literal("1,2,3"); }, nullptr, kQVExecErrorPropertyQuad},
        {"array", Writes<kQVPropertyTypeArray>(Set<QVArrayRef>), OneElementArray, "array:1"},
        {"set", Writes<kQVPropertyTypeSet>(Set<uint32_t>), [] { return Literal("a,c,zz"); }, "5", 0,
         &kLetters},
        {"enum", Writes<kQVPropertyTypeEnum>(Set<uint32_t>), [] { return Literal("TWO"); }, "2", 0,
         &kNumbers},
        {"enum unknown", Writes<kQVPropertyTypeEnum>(Set<uint32_t>),
         [] { return Literal("three"); }, nullptr, kQVExecErrorPropertyEnum, &kNumbers},
        {"custom", Writes<kQVPropertyTypeCustom>(SetCustom), [] { return Literal("red"); },
         "custom:red", 0, &kCustom},
        {"custom that does not parse", Writes<kQVPropertyTypeCustom>(SetCustom),
         [] { return Literal("bad"); }, nullptr, 0, &kCustom},
        {"custom whose parse raises", Writes<kQVPropertyTypeCustom>(SetCustom),
         [] { return Literal("worse"); }, nullptr, 77, &kCustom},
        {"optional bool empty", Writes<kQVPropertyTypeOptionalBool>(SetPointer<bool>),
         [] { return Literal(""); }, "none"},
        {"optional bool nothing", Writes<kQVPropertyTypeOptionalBool>(SetPointer<bool>), Nothing,
         "none"},
        {"optional bool", Writes<kQVPropertyTypeOptionalBool>(SetPointer<bool>),
         [] { return Literal("true"); }, "true"},
        {"optional uint8 above", Writes<kQVPropertyTypeOptionalUInt8>(SetPointer<uint8_t>),
         [] { return Literal("256"); }, nullptr, kQVExecErrorPropertyRange},
        {"optional uint8 highest", Writes<kQVPropertyTypeOptionalUInt8>(SetPointer<uint8_t>),
         [] { return Literal("255"); }, "255"},
        {"optional uint8 empty", Writes<kQVPropertyTypeOptionalUInt8>(SetPointer<uint8_t>),
         [] { return Literal(""); }, "none"},
        {"optional int16 below", Writes<kQVPropertyTypeOptionalInt16>(SetPointer<int16_t>),
         [] { return Literal("-32769"); }, nullptr, kQVExecErrorPropertyRange},
        {"optional int16", Writes<kQVPropertyTypeOptionalInt16>(SetPointer<int16_t>),
         [] { return Literal("-5"); }, "-5"},
        {"optional int16 empty", Writes<kQVPropertyTypeOptionalInt16>(SetPointer<int16_t>),
         [] { return Literal(""); }, "none"},
        {"optional uint16 above", Writes<kQVPropertyTypeOptionalUInt16>(SetPointer<uint16_t>),
         [] { return Literal("65536"); }, nullptr, kQVExecErrorPropertyRange},
        {"optional uint16", Writes<kQVPropertyTypeOptionalUInt16>(SetPointer<uint16_t>),
         [] { return Literal("65535"); }, "65535"},
        {"optional uint32 empty", Writes<kQVPropertyTypeOptionalUInt32>(SetPointer<uint32_t>),
         [] { return Literal(""); }, "none"},
        {"optional uint32", Writes<kQVPropertyTypeOptionalUInt32>(SetPointer<uint32_t>),
         [] { return Literal("7"); }, "7"},
        {"optional double empty", Writes<kQVPropertyTypeOptionalDouble>(SetPointer<double>),
         [] { return Literal(""); }, "none"},
        {"optional double", Writes<kQVPropertyTypeOptionalDouble>(SetPointer<double>),
         [] { return Literal("0.25"); }, "0.25"},
        {"optional string is never none",
         Writes<kQVPropertyTypeOptionalString>(SetPointer<QVStringRef>), [] { return Literal(""); },
         ""},
        {"optional string", Writes<kQVPropertyTypeOptionalString>(SetPointer<QVStringRef>),
         [] { return Literal("s"); }, "s"},
        {"optional rectangle empty",
         Writes<kQVPropertyTypeOptionalRectangle>(SetPointer<QVRectangle>),
         [] { return Literal(""); }, "none"},
        {"optional rectangle", Writes<kQVPropertyTypeOptionalRectangle>(SetPointer<QVRectangle>),
         [] { return Literal("0,0,10,10"); }, "0,0,10,10"},
        {"optional point empty", Writes<kQVPropertyTypeOptionalPoint>(SetPointer<QVPoint>),
         [] { return Literal(""); }, "none"},
        {"optional point", Writes<kQVPropertyTypeOptionalPoint>(SetPointer<QVPoint>),
         [] { return Literal("1,2"); }, "1,2"},
        {"optional colour empty", Writes<kQVPropertyTypeOptionalColor>(SetPointer<QVColor>),
         [] { return Literal(""); }, "none"},
        {"optional colour", Writes<kQVPropertyTypeOptionalColor>(SetPointer<QVColor>), Colour,
         "4369,8738,65535"},
        {"optional enum empty", Writes<kQVPropertyTypeOptionalEnum>(SetPointer<uint32_t>),
         [] { return Literal(""); }, "none", 0, &kNumbers},
        {"optional enum", Writes<kQVPropertyTypeOptionalEnum>(SetPointer<uint32_t>),
         [] { return Literal("uno"); }, "1", 0, &kNumbers},
        {"optional enum unknown", Writes<kQVPropertyTypeOptionalEnum>(SetPointer<uint32_t>),
         [] { return Literal("nine"); }, nullptr, kQVExecErrorPropertyEnum, &kNumbers},
        {"name", Writes<kQVPropertyTypeName>(Set<QVNameRef>), [] { return Literal("nm"); },
         "name:nm"},
        {"string list, lines", Writes<kQVPropertyTypeStringListLines>(SetList<QVStringRef>),
         [] { return Literal("a\n"); }, "[a|]"},
        {"string list empty", Writes<kQVPropertyTypeStringListLines>(SetList<QVStringRef>),
         [] { return Literal(""); }, "[]"},
        {"string list, commas", Writes<kQVPropertyTypeStringListCommas>(SetList<QVStringRef>),
         [] { return Literal("a,b"); }, "[a|b]"},
        {"integer list, lines", Writes<kQVPropertyTypeIntegerListLines>(SetList<int32_t>),
         [] { return Literal("1\n\n3"); }, "[1|0|3]"},
        {"integer list with a word", Writes<kQVPropertyTypeIntegerListLines>(SetList<int32_t>),
         [] { return Literal("1\nx"); }, nullptr, kQVExecErrorPropertyRange},
        {"integer list, commas", Writes<kQVPropertyTypeIntegerListCommas>(SetList<int32_t>),
         [] { return Literal("1,,3"); }, "[1|0|3]"},
        {"integer list, final comma", Writes<kQVPropertyTypeIntegerListCommas>(SetList<int32_t>),
         [] { return Literal("1,2,"); }, "[1|2]"},
        {"double list", Writes<kQVPropertyTypeDoubleListLines>(SetList<double>),
         [] { return Literal("1.5\n\n2"); }, "[1.5|0|2]"},
        {"double list with a word", Writes<kQVPropertyTypeDoubleListLines>(SetList<double>),
         [] { return Literal("1.5\nabc"); }, nullptr, kQVExecErrorPropertyRange},
        {"point list", Writes<kQVPropertyTypePointListLines>(SetList<QVPoint>),
         [] { return Literal("1,2\n\n3,4\n"); }, "[1,2|break|3,4]"},
        {"point list with a bad line", Writes<kQVPropertyTypePointListLines>(SetList<QVPoint>),
         [] { return Literal("1,2\nx\n3,4"); }, nullptr, kQVExecErrorPropertyList},
        {"point list with a short line", Writes<kQVPropertyTypePointListLines>(SetList<QVPoint>),
         [] { return Literal("1,2\n3"); }, nullptr, kQVExecErrorPropertyList},
        {"point path", Writes<kQVPropertyTypePointListWithBreaks>(SetList<QVPoint>),
         [] { return Literal("1,2\n\n3,4"); }, "[1,2|break|3,4]"},
        {"point path with a bad line", Writes<kQVPropertyTypePointListWithBreaks>(SetList<QVPoint>),
         [] { return Literal("1,2\nx\n3,4"); }, "[1,2|break|3,4]"},
        {"point path empty", Writes<kQVPropertyTypePointListWithBreaks>(SetList<QVPoint>),
         [] { return Literal(""); }, "[]"},
        {"mixed bool", Writes<kQVPropertyTypeMixedBool>(Set<bool>), [] { return Literal("false"); },
         "false"},
        {"mixed int16 below", Writes<kQVPropertyTypeMixedInt16>(Set<int16_t>),
         [] { return Literal("-32769"); }, nullptr, kQVExecErrorPropertyRange},
        {"mixed uint16 above", Writes<kQVPropertyTypeMixedUInt16>(Set<uint16_t>),
         [] { return Literal("70000"); }, nullptr, kQVExecErrorPropertyRange},
        {"mixed optional bool empty", Writes<kQVPropertyTypeMixedOptionalBool>(SetPointer<bool>),
         [] { return Literal(""); }, "none"},
        {"mixed optional int16", Writes<kQVPropertyTypeMixedOptionalInt16>(SetPointer<int16_t>),
         [] { return Literal("5"); }, "5"},
        {"mixed optional uint8 above",
         Writes<kQVPropertyTypeMixedOptionalUInt8>(SetPointer<uint8_t>),
         [] { return Literal("300"); }, nullptr, kQVExecErrorPropertyRange},
        {"mixed optional uint16 empty",
         Writes<kQVPropertyTypeMixedOptionalUInt16>(SetPointer<uint16_t>),
         [] { return Literal(""); }, "none"},
        {"mixed optional uint32", Writes<kQVPropertyTypeMixedOptionalUInt32>(SetPointer<uint32_t>),
         [] { return Literal("9"); }, "9"},
        {"mixed string", Writes<kQVPropertyTypeMixedString>(Set<QVStringRef>),
         [] { return Literal("abc"); }, "abc"},
        {"mixed custom", Writes<kQVPropertyTypeMixedCustom>(SetCustom),
         [] { return Literal("blue"); }, "custom:blue", 0, &kCustom},
        {"mixed enum", Writes<kQVPropertyTypeMixedEnum>(Set<uint32_t>),
         [] { return Literal("one"); }, "1", 0, &kNumbers},
        {"mixed optional enum empty",
         Writes<kQVPropertyTypeMixedOptionalEnum>(SetPointer<uint32_t>), [] { return Literal(""); },
         "none", 0, &kNumbers},
        {"mixed integer list, commas",
         Writes<kQVPropertyTypeMixedIntegerListCommas>(SetList<int32_t>),
         [] { return Literal("4,5"); }, "[4|5]"},
        {"mixed string list, commas",
         Writes<kQVPropertyTypeMixedStringListCommas>(SetList<QVStringRef>),
         [] { return Literal("x,,y"); }, "[x||y]"},
        {"record", Writes<kQVPropertyTypeRecord>(SetRecord), [] { return Literal("rec"); },
         "kind 1 rec"},
        {"record of a colour", Writes<kQVPropertyTypeRecord>(SetRecord), Colour,
         "kind 15 4369,8738,65535"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The values kept by earlier setters may remain, since the check reads the rendered text,
        // which this clears.
        Restart();
        Store(Described(c.row, c.descriptor), c.input());
        // The pointer decides, not the content: an expected empty string still means a successful
        // store, as for the optional string, which receives "" instead of no value.
        if (c.received != nullptr) {
            EXPECT_EQ(context->GetStatus(), kQVExecStatusNormal);
            EXPECT_EQ(Errors(), "");
            EXPECT_EQ(g_probe.calls, 1);
            EXPECT_EQ(g_probe.target, &target);
            EXPECT_EQ(g_probe.received, c.received);
        } else {
            EXPECT_EQ(context->GetStatus(), kQVExecStatusError);
            // Some refusals set only the error status, such as "maybe" for a bool, and then the
            // list must be empty. Others name an error: a rectangle from -2147483648 to 2147483647
            // has a width of 4294967295, which does not fit 32 signed bits.
            EXPECT_EQ(Errors(), c.error != 0 ? std::to_string(c.error) + ",12,5" : "");
            // Conversion comes before the call, so a value that cannot be converted must never
            // reach the setter.
            EXPECT_EQ(g_probe.calls, 0);
        }
    }
}

// Separates three cases by the free count: a good store frees once, a refused parse frees nothing
// because it filled nothing, and a failing setter still frees once because the parse had already
// succeeded.
TEST_F(PropertyValueTest, CustomStorageIsFreedAfterTheSetterOnly) {
    const QVPropertyEntry row =
        QVPropertyRow<kQVPropertyTypeCustom>(1, nullptr, SetCustom, &kCustom);
    Store(row, Literal("red"));
    EXPECT_EQ(g_probe.custom_frees, 1);
    Restart();
    Store(row, Literal("bad"));
    EXPECT_EQ(g_probe.custom_frees, 0);
    // A failing setter still has its storage freed.
    Restart();
    // Set after the parse refusal has been checked, so that this last store gets past the parser
    // and fails in the setter.
    g_probe.fail = true;
    Store(row, Literal("green"));
    EXPECT_EQ(context->GetStatus(), kQVExecStatusError);
    EXPECT_EQ(g_probe.custom_frees, 1);
}

// What the store made for a setter is freed even when the setter fails.
TEST_F(PropertyValueTest, FailingSetterLeavesNothingBehind) {
    // Picks inputs for which the store has to make something first: a string, an array, a split
    // list, a point block or a record value.
    const struct {
        const char* name;
        QVPropertyEntry row;
        QVExecValue (*input)();
    } cases[] = {
        {"string", Writes<kQVPropertyTypeString>(Set<QVStringRef>), [] { return Literal("abc"); }},
        {"optional string", Writes<kQVPropertyTypeOptionalString>(SetPointer<QVStringRef>),
         [] { return Literal("abc"); }},
        {"array", Writes<kQVPropertyTypeArray>(Set<QVArrayRef>), OneElementArray},
        {"string list", Writes<kQVPropertyTypeStringListCommas>(SetList<QVStringRef>),
         [] { return Literal("a,b,c"); }},
        {"point path", Writes<kQVPropertyTypePointListWithBreaks>(SetList<QVPoint>),
         [] { return Literal("1,2"); }},
        {"record", Writes<kQVPropertyTypeRecord>(SetRecord), [] { return Literal("rec"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        g_probe.fail = true;
        // Store itself also checks that the input was consumed, which is the part of the promise
        // visible from here.
        Store(c.row, c.input());
        EXPECT_EQ(context->GetStatus(), kQVExecStatusError);
        // Only the setter's own error may be listed; the dispatcher must not add another for the
        // same failure.
        EXPECT_EQ(Errors(), "1,12,5");
    }
}

// Read-only and unassigned codes refuse to store even with a setter, and drop the value.
TEST_F(PropertyValueTest, ReadOnlyCodesDoNotStore) {
    // The named codes can be fetched but have no store. The bare numbers are the unassigned codes
    // that the fetch test uses too.
    const int32_t codes[] = {kQVPropertyTypeUInt,
                             kQVPropertyTypeProperListLines,
                             kQVPropertyTypeProperListCommas,
                             kQVPropertyTypeMixedUInt,
                             kQVPropertyTypeMixedUInt32,
                             kQVPropertyTypeMixedOptionalInt32,
                             kQVPropertyTypeMixedIntegerListLines,
                             6,
                             7,
                             19,
                             40,
                             45,
                             67,
                             -1};
    for (int32_t type : codes) {
        SCOPED_TRACE(type);
        Restart();
        // A setter is present and "1" would convert without trouble, so neither can be the reason
        // for the refusal; the code alone must be.
        Store(Retyped(Writes<kQVPropertyTypeUInt32>(Set<uint32_t>), type), Literal("1"));
        EXPECT_EQ(context->GetStatus(), kQVExecStatusError);
        // The refusal shows in the status only, with no entry in the error list.
        EXPECT_EQ(Errors(), "");
        EXPECT_EQ(g_probe.calls, 0);
    }
    Restart();
    Store(QVPropertyRow<kQVPropertyTypeString>(1, Get<QVStringRef>, nullptr), Literal("x"));
    EXPECT_EQ(context->GetStatus(), kQVExecStatusError);
    EXPECT_EQ(g_probe.calls, 0);
}

// ---- Round trips --------------------------------------------------------------------------

TEST_F(PropertyValueTest, StoredValuesFetchBack) {
    // Stores a text and fetches it through the same row. The two texts may differ where the store
    // normalises: "3,,-4" is kept as 3, 0 and -4 and so comes back as "3,0,-4".
    const struct {
        QVPropertyEntry row;
        const char* text;
        const char* fetched;
    } cases[] = {
        {Both<kQVPropertyTypeRectangle32>(Get<QVRectangle32>, Set<QVRectangle32>), "10,20,30,40",
         "10,20,30,40"},
        {Both<kQVPropertyTypeStringListCommas>(GetList<QVStringRef>, SetList<QVStringRef>), "a,,b,",
         "a,,b,"},
        {Both<kQVPropertyTypeStringListLines>(GetList<QVStringRef>, SetList<QVStringRef>),
         "one\ntwo", "one\ntwo"},
        {Both<kQVPropertyTypeIntegerListCommas>(GetList<int32_t>, SetList<int32_t>), "3,,-4",
         "3,0,-4"},
        {Both<kQVPropertyTypePointListLines>(GetList<QVPoint>, SetList<QVPoint>), "1,2\n\n-3,4",
         "1,2\n\n-3,4"},
        {Both<kQVPropertyTypePointListWithBreaks>(GetList<QVPoint>, SetList<QVPoint>), "5,6\n\n7,8",
         "5,6\n\n7,8"},
        {Both<kQVPropertyTypeInt16Quad>(Get<QVInt32Quad>, Set<QVInt32Quad>), "-1,2,-3,4",
         "-1,2,-3,4"},
        {Both<kQVPropertyTypePoint32>(Get<QVPoint32>, Set<QVPoint32>), "-7,8", "-7,8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Restart();
        const QVPropertyEntry& row = c.row;
        Store(row, Literal(c.text));
        // Fatal on purpose: after a refused store the fetch would read a value left from an
        // earlier row and could mislead.
        ASSERT_EQ(context->GetStatus(), kQVExecStatusNormal);
        Fetched fetched = Fetch(row);
        EXPECT_EQ(fetched.kind, kQVExecValueKindStringRef);
        EXPECT_EQ(fetched.text, c.fetched);
    }
}

// ---- List formatters and parsers ----------------------------------------------------------

TEST_F(PropertyValueTest, ListFormatters) {
    Owned<QVStringRef> empty;
    ASSERT_TRUE(QVExecFormatIntegerList(0, nullptr, ',', empty.out()));
    // Compares the references themselves: an empty list must give the shared empty string, not
    // merely an equal one.
    EXPECT_EQ(empty.get(), kQVEmptyString);

    const int32_t integers[] = {1, -2, 300};
    Owned<QVStringRef> integer_text;
    ASSERT_TRUE(QVExecFormatIntegerList(3, integers, '\n', integer_text.out()));
    EXPECT_EQ(Utf8(integer_text), "1\n-2\n300");

    const double doubles[] = {0.5, -3};
    Owned<QVStringRef> double_text;
    ASSERT_TRUE(QVExecFormatDoubleList(2, doubles, ',', double_text.out()));
    // Always six decimals, also for whole numbers.
    EXPECT_EQ(Utf8(double_text), "0.500000,-3.000000");

    const QVPoint points[] = {kQVPropertyBreakPoint, {1, 2}, kQVPropertyBreakPoint, {-3, 4}};
    Owned<QVStringRef> point_text;
    ASSERT_TRUE(QVExecFormatPointList(4, points, '\n', point_text.out()));
    // A break contributes no characters of its own, only its delimiter. The leading one therefore
    // gives a line feed at the start, and the middle one gives two in a row.
    EXPECT_EQ(Utf8(point_text), "\n1,2\n\n-3,4");

    Owned<QVStringRef> a(Text("a"));
    Owned<QVNumberRef> two(Integer(2));
    // A null entry is allowed and formats as nothing between its delimiters. The array only
    // borrows its elements: the string and the number stay with their owners above.
    const QVValueRef values[] = {a, two, kQVTrue, nullptr, QVNAME("n")};
    Owned<QVStringRef> value_text;
    ASSERT_TRUE(QVExecFormatValueList(*context, 5, values, ',', value_text.out()));
    EXPECT_EQ(Utf8(value_text), "a,2,true,,n");
}

TEST_F(PropertyValueTest, ListParsers) {
    // Each text goes through all four parsers, which differ in how they treat a final delimiter.
    // Numbers and points ignore it, so "1,2," gives two integers, while the string parser keeps
    // the empty piece after it and gives three strings. An empty piece counts as 0 for numbers and
    // as a break for points.
    const struct {
        const char* text;
        char delimiter;
        const char* integers;  // none when the list fails
        const char* doubles;
        const char* points;
        const char* strings;
    } cases[] = {
        {"", ',', "[]", "[]", "[]", "[]"},
        {"1,,3", ',', "[1|0|3]", "[1|0|3]", nullptr, "[1||3]"},
        {"1,2,", ',', "[1|2]", "[1|2]", nullptr, "[1|2|]"},
        {",1", ',', "[0|1]", "[0|1]", nullptr, "[|1]"},
        {",", ',', "[0]", "[0]", "[break]", "[|]"},
        {"a\n", '\n', nullptr, nullptr, nullptr, "[a|]"},
        {"1,2\n\n3,4", '\n', nullptr, nullptr, "[1,2|break|3,4]", "[1,2||3,4]"},
        {"\n1,2", '\n', nullptr, nullptr, "[break|1,2]", "[|1,2]"},
        {"1,2\n", '\n', nullptr, nullptr, "[1,2]", "[1,2|]"},
        {"40000,1", '\n', nullptr, nullptr, nullptr, "[40000,1]"},
        {"010\n-2.5", '\n', nullptr, "[10|-2.5]", nullptr, "[010|-2.5]"},
        {"7\n-8", '\n', "[7|-8]", "[7|-8]", nullptr, "[7|-8]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Owned<QVStringRef> text(Text(c.text));
        // A value no row produces, so that a count left untouched by a failed parse can be
        // recognised.
        uint32_t count = 99;
        // Starts as null because the deallocation below runs whether or not the parse succeeded.
        int32_t* integers = nullptr;
        bool parsed = QVExecParseIntegerList(text, c.delimiter, count, integers);
        EXPECT_EQ(parsed, c.integers != nullptr);
        // The second condition matters when a parse succeeds unexpectedly: the expected text is
        // null then and must not be compared with a string.
        if (parsed && c.integers != nullptr) {
            EXPECT_EQ(RenderList(count, integers), c.integers);
        }
        if (!parsed) {
            EXPECT_EQ(count, 99u);
        }
        QVMemoryDeallocate(integers);

        double* doubles = nullptr;
        // Set again because the previous parse may have changed it.
        count = 99;
        parsed = QVExecParseDoubleList(text, c.delimiter, count, doubles);
        EXPECT_EQ(parsed, c.doubles != nullptr);
        if (parsed && c.doubles != nullptr) {
            EXPECT_EQ(RenderList(count, doubles), c.doubles);
        }
        QVMemoryDeallocate(doubles);

        QVPoint* points = nullptr;
        count = 99;
        parsed = QVExecParsePointList(text, c.delimiter, count, points);
        EXPECT_EQ(parsed, c.points != nullptr);
        if (parsed && c.points != nullptr) {
            EXPECT_EQ(RenderList(count, points), c.points);
        }
        QVMemoryDeallocate(points);

        QVStringRef* strings = nullptr;
        count = 99;
        // Fatal, since the lines below read the array. Splitting into strings has no malformed
        // input in this table, so there is no column for failure.
        ASSERT_TRUE(QVExecParseStringList(text, c.delimiter, count, strings));
        EXPECT_EQ(RenderList(count, strings), c.strings);
        // The parser gives the caller both the block and a reference on each string. The strings
        // go first, because their pointers are stored in the block.
        for (uint32_t i = 0; i < count; ++i)
            QVValueRelease(strings[i]);
        QVMemoryDeallocate(strings);
    }
}

// This parser is lenient: it gives a list for every row and uses its result to say whether each
// line was a proper point. A malformed line becomes a break, so "1,2\nbad\n3,4" yields three
// entries and a false result, where QVExecParsePointList would fail.
TEST_F(PropertyValueTest, StringToPointList) {
    const struct {
        const char* text;
        // False also for a blank line, although a blank line is the written form of a break. A
        // single final line feed does not count as one: "1,2\n" is good, but "\n" alone gives one
        // break and false.
        bool good;
        const char* points;
    } cases[] = {
        {"", true, "[]"},
        {"1,2\n\n3,4", false, "[1,2|break|3,4]"},
        {"10,20\n30,40\n\n50,60", false, "[10,20|30,40|break|50,60]"},
        {"1,2\n", true, "[1,2]"},
        {"\n", false, "[break]"},
        {" 5 , -6 \n7,8", true, "[5,-6|7,8]"},
        {"1,2\nbad\n3,4", false, "[1,2|break|3,4]"},
        {"40000,0", false, "[break]"},
        {"1,2,3\n4,5", false, "[break|4,5]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Owned<QVStringRef> text(Text(c.text));
        uint32_t count = 99;
        QVPoint* points = nullptr;
        EXPECT_EQ(QVStringToPointList(text, count, points), c.good);
        // Checked without looking at the result first, because the points must be there in either
        // case.
        EXPECT_EQ(RenderList(count, points), c.points);
        QVMemoryDeallocate(points);
    }
}

}  // namespace
