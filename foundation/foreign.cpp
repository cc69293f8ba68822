// Foreign values and the built-in foreign types: their descriptors, the conversions to and from
// numbers and booleans, aggregates made from layout strings, and the conversion error types.
#include "foundation/foreign.h"

#include <cinttypes>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>
#include <type_traits>

#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/init_steps.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/proper_list.h"
#include "foundation/string.h"
#include "foundation/value_private.h"

extern "C" {
// These variables are null until QVForeignTypesInitialize fills them and null again after
// QVForeignTypesFinalize. Each holds one reference to its type, which the finalizer gives back.
// Code that reads one earlier, such as MakeBuiltin choosing a promoted type, gets null.
QVTypeInfoRef kQVBoolTypeInfo = nullptr;
QVTypeInfoRef kQVCBoolTypeInfo = nullptr;
QVTypeInfoRef kQVUInt8TypeInfo = nullptr;
QVTypeInfoRef kQVSInt8TypeInfo = nullptr;
QVTypeInfoRef kQVUInt16TypeInfo = nullptr;
QVTypeInfoRef kQVSInt16TypeInfo = nullptr;
QVTypeInfoRef kQVUInt32TypeInfo = nullptr;
QVTypeInfoRef kQVSInt32TypeInfo = nullptr;
QVTypeInfoRef kQVUInt64TypeInfo = nullptr;
QVTypeInfoRef kQVSInt64TypeInfo = nullptr;
QVTypeInfoRef kQVFloatTypeInfo = nullptr;
QVTypeInfoRef kQVDoubleTypeInfo = nullptr;
QVTypeInfoRef kQVPointerTypeInfo = nullptr;
QVTypeInfoRef kQVUIntSizeTypeInfo = nullptr;
QVTypeInfoRef kQVSIntSizeTypeInfo = nullptr;
QVTypeInfoRef kQVUIntPtrTypeInfo = nullptr;
QVTypeInfoRef kQVSIntPtrTypeInfo = nullptr;
QVTypeInfoRef kQVNaturalUIntTypeInfo = nullptr;
QVTypeInfoRef kQVNaturalSIntTypeInfo = nullptr;
QVTypeInfoRef kQVNaturalFloatTypeInfo = nullptr;
QVTypeInfoRef kQVCCharTypeInfo = nullptr;
QVTypeInfoRef kQVCSCharTypeInfo = nullptr;
QVTypeInfoRef kQVCUCharTypeInfo = nullptr;
QVTypeInfoRef kQVCSShortTypeInfo = nullptr;
QVTypeInfoRef kQVCUShortTypeInfo = nullptr;
QVTypeInfoRef kQVCSIntTypeInfo = nullptr;
QVTypeInfoRef kQVCUIntTypeInfo = nullptr;
QVTypeInfoRef kQVCSLongTypeInfo = nullptr;
QVTypeInfoRef kQVCULongTypeInfo = nullptr;
QVTypeInfoRef kQVCSLongLongTypeInfo = nullptr;
QVTypeInfoRef kQVCULongLongTypeInfo = nullptr;
QVTypeInfoRef kQVSIntTypeInfo = nullptr;
QVTypeInfoRef kQVUIntTypeInfo = nullptr;
// The error types are made after the built-in types. ThrowConversion and AggregateExport raise
// them, so a conversion can report its failure properly only once start-up has finished.
QVTypeInfoRef kQVForeignImportErrorTypeInfo = nullptr;
QVTypeInfoRef kQVForeignExportErrorTypeInfo = nullptr;
QVTypeInfoRef kQVForeignAggregateExportErrorTypeInfo = nullptr;
}

namespace {

// Multiplied into an integer and cut to 32 bits, so the product wraps modulo 2^32. BuiltinHash and
// the QVHashInt and QVHashUInt functions share it, which keeps a number's hash the same whichever
// of them computes it.
constexpr uint32_t kHashFactor = 2654435761u;
// 2^53, the bound up to which a double holds each whole number exactly. BuiltinExport uses it as
// its limit, and BuiltinImport applies the same bound in integer form.
constexpr double kTwoTo53 = 9007199254740992.0;

// The record in front of the data of a foreign value. It owns a reference to its type, taken by
// MakeForeignValue and given back by QVForeignValueDestroy. Size, hash, equality and description
// are all looked up through that type, so it has to be set before the value is handed out.
struct ForeignValueRecord {
    QVValueHeader header;
    QVTypeInfoRef type;
    // The contents follow inline, at an offset aligned for every primitive.
};
constexpr size_t kContentsOffset = sizeof(ForeignValueRecord);
// A change to the header that moves the contents stops the build here. An offset of 16 keeps
// 8-byte primitives aligned as long as the record itself is.
static_assert(kContentsOffset == 16);

// Plain address arithmetic with no check of the kind: the caller must already know that the value
// is a foreign one.
void* ContentsOf(QVValueRef value) {
    return reinterpret_cast<unsigned char*>(value) + kContentsOffset;
}

// The descriptor is reached through the type held in the record, so the result must not be used
// once the record has released that type.
const QVForeignTypeDescriptor* DescriptorOfValue(QVValueRef value) {
    return QVForeignTypeInfoGetDescriptor(QVValueRecord<ForeignValueRecord>(value)->type);
}

// A new foreign value of the type whose contents fill() writes; a failing fill leaves its
// error pending and no value.
template <typename Fill>
bool MakeForeignValue(QVTypeInfoRef type, Fill&& fill, QVValueRef& r_value) {
    const QVForeignTypeDescriptor* descriptor = QVForeignTypeInfoGetDescriptor(type);
    QVValueRef value;
    // The contents share one allocation with the record. A one-byte type asks for 16 + 1 = 17
    // bytes, and the next line raises that when it is below the small-record minimum.
    // QVForeignValueGetRecordSize repeats this sum and must be changed together with it.
    size_t size = kContentsOffset + descriptor->size;
    if (size < kQVValueSmallForeignRecordSize) size = kQVValueSmallForeignRecordSize;
    if (!QVValueAllocate(kQVValueTypeCodeForeignValue, size, value)) return false;
    if (!fill(descriptor, ContentsOf(value))) {
        // The memory is freed directly instead of releasing the value: the type field is not set
        // yet, and QVForeignValueDestroy would read it to find a finalizer. It also means that a
        // failing fill must clean up whatever it had already put in the contents.
        QVMemoryDelete(value);
        return false;
    }
    // The reference is taken only after fill has succeeded, so the failure path above has none to
    // give back. While fill runs, the record has no type, which is why the descriptor is passed to
    // it as an argument.
    QVValueRecord<ForeignValueRecord>(value)->type = QVValueRetain(type);
    r_value = value;
    return true;
}

bool MakeText(const char* text, QVStringRef& r_string) {
    return QVStringCreateWithNativeChars(text, std::strlen(text), r_string);
}

// Returns what QVErrorCreateAndThrow returns, so that a converter can throw and leave in one
// statement. The keys "type" and "reason" are the placeholders in the messages of kErrorTypes, and
// the null ends the argument list.
bool ThrowConversion(QVTypeInfoRef error_type, QVTypeInfoRef type, const char* reason) {
    return QVErrorCreateAndThrow(error_type, "type", type, "reason", QVSTR(reason), nullptr);
}

// ---- The rules of the built-in types ------------------------------------------------------

// How a built-in type converts: its bridge, its import and export rules, its hash.
enum class Rule { kBool, kSigned, kUnsigned, kSigned64, kUnsigned64, kReal, kPointer };

// What the data widens to as a variadic argument.
enum class Widen { kNone, kToUInt32, kToSInt32, kToDouble };

// One built-in type: its C type, rule, layout code, widening and variable. Each type adds its
// name and description template (one "%s" for the value's text).
template <typename T, Rule R, QVForeignPrimitiveType Code, Widen W, QVTypeInfoRef* Variable>
struct Builtin {
    using Type = T;
    static constexpr Rule kRule = R;
    static constexpr QVForeignPrimitiveType kCode = Code;
    static constexpr Widen kWiden = W;
    // The address of the variable is a template argument, so it is fixed at compile time, while
    // the type stored there appears only at start-up.
    static constexpr QVTypeInfoRef* kVariable = Variable;
    // Reads the variable at the time of the call. The converters use it to name their type in an
    // error, which works because they run after MakeBuiltin has filled the variable.
    static QVTypeInfoRef Named() { return *Variable; }
};

// Copies through memcpy so that the address needs no particular alignment and the bytes may have
// been written as another C type, as with a promoted slot.
template <typename T>
T Load(const void* contents) {
    T value;
    std::memcpy(&value, contents, sizeof value);
    return value;
}

// The counterpart of Load. It writes exactly sizeof(T) bytes, so the template argument, and not
// the size of the slot, decides how much is overwritten.
template <typename T>
void Store(void* contents, T value) {
    std::memcpy(contents, &value, sizeof value);
}

// The scalar sizes are read whole before they are written, as memmove would have them.
template <typename Word>
void MoveWord(void* source, void* target) {
    Word word;
    std::memcpy(&word, source, sizeof word);
    std::memcpy(target, &word, sizeof word);
}

// Serves as both the move and the copy of the built-in types and the aggregates. The two can be
// the same because the contents are plain bytes that own nothing, so the source needs no clearing
// after a move. It cannot fail.
bool PlainMove(const QVForeignTypeDescriptor* descriptor, void* source, void* target) {
    // Nearly every foreign value is one scalar, which a call of memmove would cost more than.
    switch (descriptor->size) {
        case 1:
            MoveWord<uint8_t>(source, target);
            break;
        case 2:
            MoveWord<uint16_t>(source, target);
            break;
        case 4:
            MoveWord<uint32_t>(source, target);
            break;
        case 8:
            MoveWord<uint64_t>(source, target);
            break;
        default:
            // Reached by aggregates of other sizes, for example 12 or 16 bytes. memmove allows
            // source and target to overlap, as the scalar cases do, and a size of 0 copies
            // nothing.
            std::memmove(target, source, descriptor->size);
            break;
    }
    return true;
}

// The contents hold no references, so there is nothing to give back. A pointer type's target is
// not freed either: the value holds the address and does not own what it points to.
void FinalizeNothing(void*) {}

template <typename S>
bool BuiltinEqual(const QVForeignTypeDescriptor*, void* left, void* right, bool& r_equal) {
    using T = typename S::Type;
    // Reals are compared as numbers, so 0.0 equals -0.0 although their bytes differ. The other
    // rules compare bytes. The return value says that the comparison took place, and the answer is
    // in r_equal.
    if constexpr (S::kRule == Rule::kReal)
        r_equal = Load<T>(left) == Load<T>(right);  // a NaN equals nothing
    else
        r_equal = std::memcmp(left, right, sizeof(T)) == 0;
    return true;
}

// Hashes the absolute value, so 5 and -5 collide on purpose of the arithmetic: both give 5 *
// 2654435761 mod 2^32 = 387276917. A non-negative value hashes as the unsigned types hash it.
template <typename T>
uint32_t HashMagnitude(T value) {
    using U = std::make_unsigned_t<T>;
    // The negation is done in the unsigned type, because negating the lowest signed value would
    // overflow. For an int8_t of -128, U(value) is 128 and 0 - 128 cut back to eight bits is 128
    // again.
    U magnitude = value < 0 ? U(U(0) - U(value)) : U(value);
    return uint32_t(uint64_t(magnitude) * kHashFactor);
}

template <typename S>
bool BuiltinHash(const QVForeignTypeDescriptor*, void* contents, uint32_t& r_hash) {
    using T = typename S::Type;
    // The hash follows the rule and not the C type, so types with the same rule agree on the same
    // number. A uint8 and a uint32 holding 5 both hash to 387276917.
    T value = Load<T>(contents);
    if constexpr (S::kRule == Rule::kBool)
        r_hash = QVHashBool(value != 0);
    else if constexpr (S::kRule == Rule::kSigned)
        r_hash = HashMagnitude(std::make_signed_t<T>(value));
    else if constexpr (S::kRule == Rule::kUnsigned)
        r_hash = uint32_t(uint64_t(value) * kHashFactor);
    else if constexpr (S::kRule == Rule::kSigned64)
        r_hash = QVHashInt64(int64_t(value));
    else if constexpr (S::kRule == Rule::kUnsigned64)
        r_hash = QVHashUInt64(uint64_t(value));
    else if constexpr (S::kRule == Rule::kReal)
        r_hash = QVHashDouble(double(value));
    else
        r_hash = QVHashPointer(value);
    return true;
}

// Turns the contents into a boolean or a number that the caller then owns. The unnamed flag is
// ignored, as a scalar holds nothing to release. On failure r_value is left alone. Pointer types
// never get this function: MakeBuiltin leaves their doimport null.
template <typename S>
bool BuiltinImport(const QVForeignTypeDescriptor*, void* contents, bool, QVValueRef& r_value) {
    using T = typename S::Type;
    // Marked as maybe unused because the boolean branch reads its byte itself.
    [[maybe_unused]] T value = Load<T>(contents);
    QVNumberRef number = nullptr;
    bool made = false;
    if constexpr (S::kRule == Rule::kBool) {
        // The shared boolean is retained so that the caller receives a reference of its own, just
        // as it does with a newly made number. A nonzero byte counts as true.
        r_value = QVValueRetain(Load<uint8_t>(contents) != 0 ? kQVTrue : kQVFalse);
        return true;
    } else if constexpr (S::kRule == Rule::kSigned) {
        made = QVNumberCreateWithInteger(int32_t(value), number);
    } else if constexpr (S::kRule == Rule::kUnsigned) {
        made = QVNumberCreateWithUnsignedInteger(uint32_t(value), number);
    } else if constexpr (S::kRule == Rule::kReal) {
        made = QVNumberCreateWithReal(double(value), number);
    } else if constexpr (S::kRule == Rule::kSigned64) {
        int64_t v = int64_t(value);
        // A 64-bit integer takes one of three ways: within 32 bits it becomes an integer number,
        // within ±2^53 a real one, and beyond that it is refused instead of being rounded. So 7
        // stays an integer, 3000000000 becomes the real 3000000000.0, and 9007199254740993 throws
        // "numeric overflow".
        constexpr int64_t kLimit = int64_t(1) << 53;
        if (v >= INT32_MIN && v <= INT32_MAX)
            made = QVNumberCreateWithInteger(int32_t(v), number);
        else if (v >= -kLimit && v <= kLimit)
            made = QVNumberCreateWithReal(double(v), number);
        else
            return ThrowConversion(kQVForeignImportErrorTypeInfo, S::Named(), "numeric overflow");
    } else if constexpr (S::kRule == Rule::kUnsigned64) {
        uint64_t v = uint64_t(value);
        // The same three ways without a lower bound: 4294967295 is still an integer number,
        // 4294967296 is the first to become a real.
        if (v <= UINT32_MAX)
            made = QVNumberCreateWithUnsignedInteger(uint32_t(v), number);
        else if (v <= (uint64_t(1) << 53))
            made = QVNumberCreateWithReal(double(v), number);
        else
            return ThrowConversion(kQVForeignImportErrorTypeInfo, S::Named(), "numeric overflow");
    }
    if (!made) return false;
    r_value = number;
    return true;
}

// Writes the value into the contents as the C type. The value is released only when release is set
// and the export succeeded, so after a failure it still belongs to the caller. In that case the
// contents have not been written.
template <typename S>
bool BuiltinExport(const QVForeignTypeDescriptor*, QVValueRef value, bool release, void* contents) {
    using T = typename S::Type;
    if constexpr (S::kRule == Rule::kBool) {
        // Compares with the shared true object itself, with no test of the kind: a value other
        // than kQVTrue is stored as 0.
        Store<uint8_t>(contents, value == kQVTrue ? 1 : 0);
    } else {
        // Only a number can be read as one; anything else would be read past its record.
        if (QVValueGetTypeCode(value) != kQVValueTypeCodeNumber)
            return ThrowConversion(kQVForeignExportErrorTypeInfo, S::Named(), "type mismatch");
        // The number is read as a double even for integer targets, so one range test serves them
        // all.
        double x = QVNumberFetchAsReal(static_cast<QVNumberRef>(value));
        if constexpr (S::kRule == Rule::kReal) {
            // Has no range test. A float target rounds to its own precision, so 0.1 does not come
            // back as the same double.
            Store<T>(contents, T(x));
        } else {
            // Beyond ±2^53 a double no longer holds every integer; a NaN holds none.
            if (std::isnan(x) || x < -kTwoTo53 || x > kTwoTo53 ||
                x < double(std::numeric_limits<T>::min()) ||
                x > double(std::numeric_limits<T>::max()))
                return ThrowConversion(kQVForeignExportErrorTypeInfo, S::Named(),
                                       "numeric overflow");
            // The cast drops the fraction, and the range test has come before it: for a uint8,
            // 254.9 is stored as 254, while 255.5 and 256 are above 255 and throw. A negative
            // fraction such as -0.5 lies below the minimum of 0 and throws for an unsigned type
            // too.
            Store<T>(contents, T(x));
        }
    }
    if (release) QVValueRelease(value);
    return true;
}

// The text of the value that the description template takes.
template <typename S>
void ValueText(void* contents, char* text, size_t size) {
    using T = typename S::Type;
    // The branch for char stands before the signed ones because the plain char type has the signed
    // rule as well. That makes a char of 65 read as 'A', while a signed char of 65 reads as 65.
    // Reals are printed with six significant digits, so 3.14159265 reads 3.14159.
    T value = Load<T>(contents);
    if constexpr (S::kRule == Rule::kBool)
        std::snprintf(text, size, "%s", value != 0 ? "true" : "false");
    else if constexpr (std::is_same_v<T, char>)
        std::snprintf(text, size, "'%c'", value);
    else if constexpr (S::kRule == Rule::kSigned || S::kRule == Rule::kSigned64)
        std::snprintf(text, size, "%" PRId64, int64_t(value));
    else if constexpr (S::kRule == Rule::kUnsigned || S::kRule == Rule::kUnsigned64)
        std::snprintf(text, size, "%" PRIu64, uint64_t(value));
    else if constexpr (S::kRule == Rule::kReal)
        std::snprintf(text, size, "%g", double(value));
    else
        std::snprintf(text, size, "%p", value);
}

// Formats in two steps: ValueText writes the bare value, then the type's template is put around
// it, so a sint32 of -5 becomes "<foreign 32-bit signed integer -5>". The longest 64-bit integer
// takes 20 characters, well within the first buffer, and the second must hold that plus the
// template.
template <typename S>
bool BuiltinDescribe(const QVForeignTypeDescriptor*, void* contents, QVStringRef& r_string) {
    char value[64];
    ValueText<S>(contents, value, sizeof value);
    char text[128];
    std::snprintf(text, sizeof text, S::kFormat, value);
    return MakeText(text, r_string);
}

// Widens a value in place, the way C passes small types to a variadic function. The slot must have
// room for the wider type: 4 bytes for the small integers and 8 for a float. The old value is
// loaded before the store, since both use the same bytes.
template <typename S>
void BuiltinPromote(void* slot) {
    using T = typename S::Type;
    T value = Load<T>(slot);
    // The value passes through the type of matching signedness first, which settles how the upper
    // bytes are filled: a uint8 of 255 widens to 255, an sint8 of -1 to -1.
    if constexpr (S::kWiden == Widen::kToUInt32)
        Store<uint32_t>(slot, uint32_t(std::make_unsigned_t<T>(value)));
    else if constexpr (S::kWiden == Widen::kToSInt32)
        Store<int32_t>(slot, int32_t(std::make_signed_t<T>(value)));
    else if constexpr (S::kWiden == Widen::kToDouble)
        Store<double>(slot, double(value));
}

// A new pointer slot starts as null, which PointerDefined reports as undefined.
bool PointerInitialize(void* contents) {
    Store<void*>(contents, nullptr);
    return true;
}

// Looks at the address alone and never follows it. AggregateImport relies on this to turn a null
// pointer field into kQVNull.
bool PointerDefined(void* contents) {
    return Load<void*>(contents) != nullptr;
}

// Builds the descriptor of one built-in type, names the type and stores it in the type's variable.
// It reads the variables of uint32, sint32 and double, so the steps that create those must have
// run before a type that widens to them.
template <typename S>
bool MakeBuiltin(void) {
    // Static, so the address put into the descriptor outlives this call.
    static constexpr QVForeignPrimitiveType kLayout[] = {S::kCode};
    QVTypeInfoRef promoted = kQVNullTypeInfo;
    if (S::kWiden == Widen::kToUInt32) promoted = kQVUInt32TypeInfo;
    if (S::kWiden == Widen::kToSInt32) promoted = kQVSInt32TypeInfo;
    if (S::kWiden == Widen::kToDouble) promoted = kQVDoubleTypeInfo;
    // The members are given by position and must follow the order of QVForeignTypeDescriptor. The
    // null entries are the hooks that most scalars do without. Some are filled in by name below,
    // and the type is created from the finished descriptor.
    QVForeignTypeDescriptor descriptor = {
        sizeof(typename S::Type),
        kQVNullTypeInfo,
        S::kRule == Rule::kBool ? kQVBooleanTypeInfo : kQVNumberTypeInfo,
        kLayout,
        1,
        nullptr,
        FinalizeNothing,
        nullptr,
        PlainMove,
        PlainMove,
        BuiltinEqual<S>,
        BuiltinHash<S>,
        nullptr,
        nullptr,
        BuiltinDescribe<S>,
        promoted,
        nullptr,
    };
    // Pointers have no bridge: they stay foreign values, and null counts as undefined.
    if constexpr (S::kRule == Rule::kPointer) {
        // Replaces the number bridge that the initializer chose for every rule but the boolean
        // one. With a null bridge, QVForeignTypeExportValue accepts kQVNull for a pointer field
        // and writes a null address.
        descriptor.bridgetype = kQVNullTypeInfo;
        descriptor.initialize = PointerInitialize;
        descriptor.defined = PointerDefined;
    } else {
        descriptor.doimport = BuiltinImport<S>;
        descriptor.doexport = BuiltinExport<S>;
    }
    // Types that need no widening keep a null promote function, in step with their promoted type
    // of kQVNullTypeInfo.
    if constexpr (S::kWiden != Widen::kNone) descriptor.promote = BuiltinPromote<S>;
    // The name is made plainly, not kept among the literals: the type holds it, and a later
    // QVNAME of the text finds the same name.
    QVAutoNameRef type_name;
    // The type is created only if the name could be made. A false result leaves the error to
    // QVForeignTypesInitialize, which stops there. type_name gives back this function's own
    // reference on leaving.
    return QVNameCreateWithNativeChars(S::kName, std::strlen(S::kName), type_name.Out()) &&
           QVNamedForeignTypeInfoCreate(type_name, &descriptor, *S::kVariable);
}

}  // namespace

namespace {

// ---- The built-in table -------------------------------------------------------------------

// C long is the platform's own: 4 bytes on Windows, 8 on Linux, so calls into the C library
// pass it at its real width.
constexpr bool kLongIs64 = sizeof(long) == 8;
// The rule and the layout code of the C long types are chosen by the same flag and must stay in
// step. The rule picks the conversion path for the width, and the code tells the layout functions
// how many bytes to take.
constexpr Rule kCSLongRule = kLongIs64 ? Rule::kSigned64 : Rule::kSigned;
constexpr Rule kCULongRule = kLongIs64 ? Rule::kUnsigned64 : Rule::kUnsigned;
constexpr QVForeignPrimitiveType kCSLongCode =
    kLongIs64 ? kQVForeignPrimitiveTypeSInt64 : kQVForeignPrimitiveTypeSInt32;
constexpr QVForeignPrimitiveType kCULongCode =
    kLongIs64 ? kQVForeignPrimitiveTypeUInt64 : kQVForeignPrimitiveTypeUInt32;
// The size and intptr types below are declared as 64-bit integers, so they match size_t and
// pointers only where those have 8 bytes.
static_assert(sizeof(void*) == 8 && sizeof(size_t) == 8, "the foreign types assume 64 bits");
// The plain char type is given the signed rule and the signed 8-bit code, which would disagree
// with the C type where char is unsigned.
static_assert(CHAR_MIN < 0, "C char is signed on the supported platforms");

// Passes the address of the variable, not its value, to the template. Format goes straight to
// snprintf with a single string argument, so it must contain exactly one "%s" and no other
// conversion.
#define ZQ_FOREIGN_BUILTIN(Tag, CType, RuleValue, Code, WidenValue, Variable, Name, Format) \
    struct Tag : Builtin<CType, RuleValue, Code, WidenValue, &Variable> {                   \
        static constexpr const char* kName = Name;                                          \
        static constexpr const char* kFormat = Format;                                      \
    };

// Several types share a C type, rule and layout code, for instance uint32, cuint and uint, and
// differ in their variable, name and description. Each needs a variable of its own, so a new type
// must also be added to kMakeBuiltins and kVariables.
ZQ_FOREIGN_BUILTIN(UInt32, uint32_t, Rule::kUnsigned, kQVForeignPrimitiveTypeUInt32, Widen::kNone,
                   kQVUInt32TypeInfo, "__builtin__.uint32", "<foreign 32-bit unsigned integer %s>")
ZQ_FOREIGN_BUILTIN(SInt32, int32_t, Rule::kSigned, kQVForeignPrimitiveTypeSInt32, Widen::kNone,
                   kQVSInt32TypeInfo, "__builtin__.sint32", "<foreign 32-bit signed integer %s>")
ZQ_FOREIGN_BUILTIN(Double, double, Rule::kReal, kQVForeignPrimitiveTypeDouble, Widen::kNone,
                   kQVDoubleTypeInfo, "__builtin__.double", "<foreign double %s>")
ZQ_FOREIGN_BUILTIN(Bool, uint8_t, Rule::kBool, kQVForeignPrimitiveTypeBool, Widen::kToUInt32,
                   kQVBoolTypeInfo, "__builtin__.bool", "<foreign bool %s>")
ZQ_FOREIGN_BUILTIN(Float, float, Rule::kReal, kQVForeignPrimitiveTypeFloat, Widen::kToDouble,
                   kQVFloatTypeInfo, "__builtin__.float", "<foreign float %s>")
ZQ_FOREIGN_BUILTIN(UInt8, uint8_t, Rule::kUnsigned, kQVForeignPrimitiveTypeUInt8, Widen::kToUInt32,
                   kQVUInt8TypeInfo, "__builtin__.uint8", "<foreign 8-bit unsigned integer %s>")
ZQ_FOREIGN_BUILTIN(SInt8, int8_t, Rule::kSigned, kQVForeignPrimitiveTypeSInt8, Widen::kToSInt32,
                   kQVSInt8TypeInfo, "__builtin__.sint8", "<foreign 8-bit signed integer %s>")
ZQ_FOREIGN_BUILTIN(UInt16, uint16_t, Rule::kUnsigned, kQVForeignPrimitiveTypeUInt16,
                   Widen::kToUInt32, kQVUInt16TypeInfo, "__builtin__.uint16",
                   "<foreign 16-bit unsigned integer %s>")
ZQ_FOREIGN_BUILTIN(SInt16, int16_t, Rule::kSigned, kQVForeignPrimitiveTypeSInt16, Widen::kToSInt32,
                   kQVSInt16TypeInfo, "__builtin__.sint16", "<foreign 16-bit signed integer %s>")
ZQ_FOREIGN_BUILTIN(UInt64, uint64_t, Rule::kUnsigned64, kQVForeignPrimitiveTypeUInt64, Widen::kNone,
                   kQVUInt64TypeInfo, "__builtin__.uint64", "<foreign 64-bit unsigned integer %s>")
ZQ_FOREIGN_BUILTIN(SInt64, int64_t, Rule::kSigned64, kQVForeignPrimitiveTypeSInt64, Widen::kNone,
                   kQVSInt64TypeInfo, "__builtin__.sint64", "<foreign 64-bit signed integer %s>")
ZQ_FOREIGN_BUILTIN(UIntSize, uint64_t, Rule::kUnsigned64, kQVForeignPrimitiveTypeUInt64,
                   Widen::kNone, kQVUIntSizeTypeInfo, "__builtin__.uintsize",
                   "<foreign unsigned size %s>")
ZQ_FOREIGN_BUILTIN(SIntSize, int64_t, Rule::kSigned64, kQVForeignPrimitiveTypeSInt64, Widen::kNone,
                   kQVSIntSizeTypeInfo, "__builtin__.sintsize", "<foreign signed size %s>")
ZQ_FOREIGN_BUILTIN(UIntPtr, uint64_t, Rule::kUnsigned64, kQVForeignPrimitiveTypeUInt64,
                   Widen::kNone, kQVUIntPtrTypeInfo, "__builtin__.uintptr",
                   "<foreign unsigned intptr %s>")
ZQ_FOREIGN_BUILTIN(SIntPtr, int64_t, Rule::kSigned64, kQVForeignPrimitiveTypeSInt64, Widen::kNone,
                   kQVSIntPtrTypeInfo, "__builtin__.sintptr", "<foreign signed intptr %s>")
ZQ_FOREIGN_BUILTIN(Pointer, void*, Rule::kPointer, kQVForeignPrimitiveTypePointer, Widen::kNone,
                   kQVPointerTypeInfo, "__builtin__.pointer", "<foreign pointer %s>")
ZQ_FOREIGN_BUILTIN(NaturalUInt, uint64_t, Rule::kUnsigned64, kQVForeignPrimitiveTypeUInt64,
                   Widen::kNone, kQVNaturalUIntTypeInfo, "__builtin__.naturaluint",
                   "<foreign natural unsigned integer %s>")
ZQ_FOREIGN_BUILTIN(NaturalSInt, int64_t, Rule::kSigned64, kQVForeignPrimitiveTypeSInt64,
                   Widen::kNone, kQVNaturalSIntTypeInfo, "__builtin__.naturalsint",
                   "<foreign natural signed integer %s>")
ZQ_FOREIGN_BUILTIN(NaturalFloat, double, Rule::kReal, kQVForeignPrimitiveTypeDouble, Widen::kNone,
                   kQVNaturalFloatTypeInfo, "__builtin__.naturalfloat",
                   "<foreign natural float %s>")
ZQ_FOREIGN_BUILTIN(CBool, uint8_t, Rule::kBool, kQVForeignPrimitiveTypeBool, Widen::kToUInt32,
                   kQVCBoolTypeInfo, "__builtin__.cbool", "<foreign c bool %s>")
ZQ_FOREIGN_BUILTIN(CUChar, unsigned char, Rule::kUnsigned, kQVForeignPrimitiveTypeUInt8,
                   Widen::kToUInt32, kQVCUCharTypeInfo, "__builtin__.cuchar",
                   "<foreign c unsigned char %s>")
ZQ_FOREIGN_BUILTIN(CSChar, signed char, Rule::kSigned, kQVForeignPrimitiveTypeSInt8,
                   Widen::kToSInt32, kQVCSCharTypeInfo, "__builtin__.cschar",
                   "<foreign c signed char %s>")
ZQ_FOREIGN_BUILTIN(CChar, char, Rule::kSigned, kQVForeignPrimitiveTypeSInt8, Widen::kToSInt32,
                   kQVCCharTypeInfo, "__builtin__.cchar", "<foreign c char %s>")
ZQ_FOREIGN_BUILTIN(CUShort, unsigned short, Rule::kUnsigned, kQVForeignPrimitiveTypeUInt16,
                   Widen::kToUInt32, kQVCUShortTypeInfo, "__builtin__.cushort",
                   "<foreign c unsigned short %s>")
ZQ_FOREIGN_BUILTIN(CSShort, short, Rule::kSigned, kQVForeignPrimitiveTypeSInt16, Widen::kToSInt32,
                   kQVCSShortTypeInfo, "__builtin__.csshort", "<foreign c signed short %s>")
ZQ_FOREIGN_BUILTIN(CUInt, unsigned int, Rule::kUnsigned, kQVForeignPrimitiveTypeUInt32,
                   Widen::kNone, kQVCUIntTypeInfo, "__builtin__.cuint",
                   "<foreign c unsigned int %s>")
ZQ_FOREIGN_BUILTIN(CSInt, int, Rule::kSigned, kQVForeignPrimitiveTypeSInt32, Widen::kNone,
                   kQVCSIntTypeInfo, "__builtin__.csint", "<foreign c signed int %s>")
ZQ_FOREIGN_BUILTIN(CULong, unsigned long, kCULongRule, kCULongCode, Widen::kNone, kQVCULongTypeInfo,
                   "__builtin__.culong", "<foreign c unsigned long %s>")
ZQ_FOREIGN_BUILTIN(CSLong, long, kCSLongRule, kCSLongCode, Widen::kNone, kQVCSLongTypeInfo,
                   "__builtin__.cslong", "<foreign c signed long %s>")
ZQ_FOREIGN_BUILTIN(CULongLong, unsigned long long, Rule::kUnsigned64, kQVForeignPrimitiveTypeUInt64,
                   Widen::kNone, kQVCULongLongTypeInfo, "__builtin__.culonglong",
                   "<foreign c unsigned long long %s>")
ZQ_FOREIGN_BUILTIN(CSLongLong, long long, Rule::kSigned64, kQVForeignPrimitiveTypeSInt64,
                   Widen::kNone, kQVCSLongLongTypeInfo, "__builtin__.cslonglong",
                   "<foreign c signed long long %s>")
ZQ_FOREIGN_BUILTIN(UInt, uint32_t, Rule::kUnsigned, kQVForeignPrimitiveTypeUInt32, Widen::kNone,
                   kQVUIntTypeInfo, "__builtin__.uint", "<foreign unsigned integer %s>")
ZQ_FOREIGN_BUILTIN(SInt, int32_t, Rule::kSigned, kQVForeignPrimitiveTypeSInt32, Widen::kNone,
                   kQVSIntTypeInfo, "__builtin__.sint", "<foreign signed integer %s>")

#undef ZQ_FOREIGN_BUILTIN

// Creation order: uint32, sint32 and double first, as later types widen to them.
using MakeStep = bool (*)(void);
// If Float stood before Double, its promoted type would be read while kQVDoubleTypeInfo is still
// null. The same holds for the small integers and the two 32-bit types. After the first three the
// order carries no such dependency.
constexpr MakeStep kMakeBuiltins[] = {
    MakeBuiltin<UInt32>,       MakeBuiltin<SInt32>,      MakeBuiltin<Double>,
    MakeBuiltin<Bool>,         MakeBuiltin<Float>,       MakeBuiltin<UInt8>,
    MakeBuiltin<SInt8>,        MakeBuiltin<UInt16>,      MakeBuiltin<SInt16>,
    MakeBuiltin<UInt64>,       MakeBuiltin<SInt64>,      MakeBuiltin<UIntSize>,
    MakeBuiltin<SIntSize>,     MakeBuiltin<UIntPtr>,     MakeBuiltin<SIntPtr>,
    MakeBuiltin<Pointer>,      MakeBuiltin<NaturalUInt>, MakeBuiltin<NaturalSInt>,
    MakeBuiltin<NaturalFloat>, MakeBuiltin<CBool>,       MakeBuiltin<CUChar>,
    MakeBuiltin<CSChar>,       MakeBuiltin<CChar>,       MakeBuiltin<CUShort>,
    MakeBuiltin<CSShort>,      MakeBuiltin<CUInt>,       MakeBuiltin<CSInt>,
    MakeBuiltin<CULong>,       MakeBuiltin<CSLong>,      MakeBuiltin<CULongLong>,
    MakeBuiltin<CSLongLong>,   MakeBuiltin<UInt>,        MakeBuiltin<SInt>,
};

// Every variable the start-up fills, released in the reverse order.
QVTypeInfoRef* const kVariables[] = {
    &kQVUInt32TypeInfo,
    &kQVSInt32TypeInfo,
    &kQVDoubleTypeInfo,
    &kQVBoolTypeInfo,
    &kQVFloatTypeInfo,
    &kQVUInt8TypeInfo,
    &kQVSInt8TypeInfo,
    &kQVUInt16TypeInfo,
    &kQVSInt16TypeInfo,
    &kQVUInt64TypeInfo,
    &kQVSInt64TypeInfo,
    &kQVUIntSizeTypeInfo,
    &kQVSIntSizeTypeInfo,
    &kQVUIntPtrTypeInfo,
    &kQVSIntPtrTypeInfo,
    &kQVPointerTypeInfo,
    &kQVNaturalUIntTypeInfo,
    &kQVNaturalSIntTypeInfo,
    &kQVNaturalFloatTypeInfo,
    &kQVCBoolTypeInfo,
    &kQVCUCharTypeInfo,
    &kQVCSCharTypeInfo,
    &kQVCCharTypeInfo,
    &kQVCUShortTypeInfo,
    &kQVCSShortTypeInfo,
    &kQVCUIntTypeInfo,
    &kQVCSIntTypeInfo,
    &kQVCULongTypeInfo,
    &kQVCSLongTypeInfo,
    &kQVCULongLongTypeInfo,
    &kQVCSLongLongTypeInfo,
    &kQVUIntTypeInfo,
    &kQVSIntTypeInfo,
    &kQVForeignImportErrorTypeInfo,
    &kQVForeignExportErrorTypeInfo,
    &kQVForeignAggregateExportErrorTypeInfo,
};

// The variable is held by address, as the type is stored there at start-up. The message is a
// template whose %{...} placeholders are filled from the keys given when the error is thrown.
struct ErrorTypeEntry {
    QVTypeInfoRef* variable;
    const char* name;
    const char* message;
};

// The placeholder names must match the keys at the throwing side: ThrowConversion passes "type"
// and "reason", AggregateExport passes "field" and "reason". A refused uint64 import ends in
// "value: numeric overflow".
constexpr ErrorTypeEntry kErrorTypes[] = {
    {&kQVForeignImportErrorTypeInfo, "tessaly.lang.ForeignTypeImportError",
     "error importing foreign '%{type}' value: %{reason}"},
    {&kQVForeignExportErrorTypeInfo, "tessaly.lang.ForeignTypeExportError",
     "error exporting foreign '%{type}' value: %{reason}"},
    {&kQVForeignAggregateExportErrorTypeInfo, "tessaly.lang.ForeignAggregateExportError",
     "error exporting aggregate field %{field}: %{reason}"},
};

// ---- Aggregates ---------------------------------------------------------------------------

bool AggregateCode(char16_t character, QVForeignPrimitiveType& r_code) {
    // Translates one layout character. The case of a letter does not settle the sign: 'b' is
    // signed like 'C' and 'H', while 'c' and 'h' are unsigned. An unknown character answers false
    // and leaves r_code unset, which makes QVAggregateTypeInfo reject the whole layout.
    switch (character) {
        case u'a':
            r_code = kQVForeignPrimitiveTypeBool;
            return true;
        case u'b':
        case u'C':
        case u'H':
            r_code = kQVForeignPrimitiveTypeSInt8;
            return true;
        case u'c':
        case u'h':
            r_code = kQVForeignPrimitiveTypeUInt8;
            return true;
        case u'D':
        case u'I':
            r_code = kQVForeignPrimitiveTypeSInt16;
            return true;
        case u'd':
        case u'i':
            r_code = kQVForeignPrimitiveTypeUInt16;
            return true;
        case u'E':
        case u'F':
        case u'J':
        case u'O':
            r_code = kQVForeignPrimitiveTypeSInt32;
            return true;
        case u'e':
        case u'f':
        case u'j':
        case u'o':
            r_code = kQVForeignPrimitiveTypeUInt32;
            return true;
        case u'G':
        case u'K':
        case u'L':
        case u'M':
        case u'P':
            r_code = kQVForeignPrimitiveTypeSInt64;
            return true;
        case u'g':
        case u'k':
        case u'l':
        case u'm':
        case u'p':
            r_code = kQVForeignPrimitiveTypeUInt64;
            return true;
        case u'n':
            r_code = kQVForeignPrimitiveTypeFloat;
            return true;
        case u'N':
        case u'q':
            r_code = kQVForeignPrimitiveTypeDouble;
            return true;
        case u'r':
            r_code = kQVForeignPrimitiveTypePointer;
            return true;
        default:
            return false;
    }
}

// Walks the fields of an aggregate at their C offsets (each primitive aligned to its own
// alignment), calling visit(index, code, offset, size) until it answers false.
template <typename Visit>
bool ForEachField(const QVForeignTypeDescriptor* descriptor, Visit&& visit) {
    size_t offset = 0;
    for (uint32_t i = 0; i < descriptor->layout_size; ++i) {
        // Size and alignment come from libffi, the same source that AggregateSize uses for the
        // whole structure, so the offsets found here fit within the size stored in the descriptor.
        ffi_type* primitive = QVForeignPrimitiveGetLayoutType(descriptor->layout[i]);
        size_t alignment = primitive->alignment;
        // Rounds up to the next multiple of the alignment. After a one-byte field the offset is 1,
        // and a 4-byte field then starts at (1 + 3) / 4 * 4 = 4. An offset that is already a
        // multiple stays as it is.
        offset = (offset + alignment - 1) / alignment * alignment;
        // Stops at once and passes the refusal on. The callers use this both for an early answer,
        // as in AggregateEqual, and for an error. With no fields the walk visits nothing and
        // answers true.
        if (!visit(i, descriptor->layout[i], offset, primitive->size)) return false;
        offset += primitive->size;
    }
    return true;
}

// The padding between and after the fields takes no part in equality or the hash.
bool AggregateEqual(const QVForeignTypeDescriptor* descriptor, void* left, void* right,
                    bool& r_equal) {
    // Fields are compared as bytes, reals included, so unlike BuiltinEqual a NaN field equals one
    // with the same bits, and 0.0 differs from -0.0. This agrees with AggregateHash, which also
    // works on the bytes. Padding has to be skipped because AggregateExport writes the fields
    // alone and leaves the gaps as they were.
    auto a = static_cast<unsigned char*>(left), b = static_cast<unsigned char*>(right);
    r_equal =
        ForEachField(descriptor, [&](uint32_t, QVForeignPrimitiveType, size_t offset, size_t size) {
            // Answering false ends the walk at the first field that differs, and that answer
            // becomes r_equal.
            return std::memcmp(a + offset, b + offset, size) == 0;
        });
    return true;
}

bool AggregateHash(const QVForeignTypeDescriptor* descriptor, void* contents, uint32_t& r_hash) {
    auto bytes = static_cast<unsigned char*>(contents);
    uint32_t hash = 0;
    ForEachField(descriptor, [&](uint32_t, QVForeignPrimitiveType, size_t offset, size_t size) {
        // The running hash is fed back in for each field, so the order of the fields counts as
        // well as their bytes. An aggregate without fields hashes to 0.
        hash = QVHashBytesStream(hash, bytes + offset, size);
        return true;
    });
    r_hash = hash;
    return true;
}

// Gives neither the fields nor their values, so the text is the same for all aggregates.
bool AggregateDescribe(const QVForeignTypeDescriptor*, void*, QVStringRef& r_string) {
    return MakeText("<foreign aggregate>", r_string);
}

// Makes an immutable list with one element for each field, in layout order. A field is converted
// through its type's doimport where there is one, becomes a foreign value otherwise, or becomes
// kQVNull if it is undefined. If one field fails, such as a 64-bit integer beyond 2^53, the whole
// import fails and the partly filled list is released.
bool AggregateImport(const QVForeignTypeDescriptor* descriptor, void* contents, bool,
                     QVValueRef& r_value) {
    auto bytes = static_cast<unsigned char*>(contents);
    QVAutoProperListRef list;
    if (!QVProperListCreateMutable(list.Out())) return false;
    bool imported =
        ForEachField(descriptor, [&](uint32_t, QVForeignPrimitiveType code, size_t offset, size_t) {
            QVTypeInfoRef type = nullptr;
            size_t size = 0, alignment = 0;
            // ForEachField has taken the field's layout: its code is a known primitive.
            (void)QVForeignPrimitiveGetTypeInfo(code, type, size, alignment);
            const QVForeignTypeDescriptor* field = QVForeignTypeInfoGetDescriptor(type);
            void* data = bytes + offset;
            QVAutoValueRef element;
            if (field->doimport != nullptr) {
                if (!field->doimport(field, data, false, element.Out())) return false;
            } else if (field->defined == nullptr || field->defined(data)) {
                // This is the path of a non-null pointer: with no bridge to import through, the
                // address is wrapped in a foreign value of its own.
                if (!QVForeignValueCreate(type, data, element.Out())) return false;
            } else {
                // Null pointers end here. QVForeignTypeExportValue accepts kQVNull for a pointer
                // field and writes zero bytes, so the round trip gives null again.
                element = QVAutoValueRef::Retained(kQVNull);
            }
            // The list is given the element while the auto reference still holds it. That
            // reference is dropped when the visit ends.
            return QVProperListPushElementOntoBack(list, element);
        });
    if (!imported) return false;
    QVProperListRef immutable;
    // On success this call has used up the reference to the mutable list, so Take then detaches it
    // from the auto reference, which would otherwise release it a second time. On failure the auto
    // reference still holds the list and releases it.
    if (!QVProperListCopyAndRelease(list, immutable)) return false;
    (void)list.Take();
    r_value = immutable;
    return true;
}

}  // namespace

// Writes one element into a field, trying three ways in turn: a byte copy for the same foreign
// type, the field's own export for its bridge type, and import followed by export for another
// foreign type with the same bridge. The element stays with the caller. False may come with a
// pending error from a conversion, or with none if no way fits, and AggregateExport handles both.
bool QVForeignTypeExportValue(QVTypeInfoRef field_type, QVValueRef element, void* data) {
    const QVForeignTypeDescriptor* field = QVForeignTypeInfoGetDescriptor(field_type);
    QVTypeInfoRef type = QVValueGetTypeInfo(element);
    bool foreign = QVValueGetTypeCode(element) == kQVValueTypeCodeForeignValue;
    // Names are stripped from both types, so a type and a named form of it count as one. The
    // contents then have the same layout and can be copied without a conversion, which also spares
    // 64-bit integers the 2^53 limit.
    if (foreign && QVTypeInfoSkipNamed(type) == QVTypeInfoSkipNamed(field_type)) {
        std::memcpy(data, QVForeignValueGetContentsPtr(element), field->size);
        return true;
    }
    if (type == field->bridgetype) {
        // A field type without a bridge, such as pointer, takes kQVNull here and is cleared to
        // zero bytes. It has no doexport to call, so this test has to come first.
        if (field->bridgetype == kQVNullTypeInfo) {
            std::memset(data, 0, field->size);
            return true;
        }
        return field->doexport != nullptr && field->doexport(field, element, false, data);
    }
    if (foreign) {
        const QVForeignTypeDescriptor* other = QVForeignTypeInfoGetDescriptor(type);
        // The two types must meet in the same bridge. A foreign uint8 of 7 fits a double field,
        // going through the number 7 to 7.0. A foreign boolean does not fit an integer field,
        // because one bridges to a boolean and the other to a number.
        if (other->bridgetype == field->bridgetype && other->doimport != nullptr &&
            field->doexport != nullptr) {
            QVAutoValueRef bridged;
            if (!other->doimport(other, QVForeignValueGetContentsPtr(element), false,
                                 bridged.Out()))
                return false;
            // The range rules of the field still apply on this second step: a foreign uint32 of
            // 300 imports well, but its export to a uint8 field throws "numeric overflow".
            return field->doexport(field, bridged, false, data);
        }
    }
    return false;
}

namespace {

// Fills an aggregate from a list with exactly one element for each field; another kind of value or
// another length is refused before anything is written. A failure in a later field leaves the
// earlier ones already stored, so the contents count only if the result is true. The list is
// released only on success and when release is set.
bool AggregateExport(const QVForeignTypeDescriptor* descriptor, QVValueRef value, bool release,
                     void* contents) {
    if (QVValueGetTypeCode(value) != kQVValueTypeCodeProperList) return false;
    auto list = static_cast<QVProperListRef>(value);
    if (QVProperListGetLength(list) != descriptor->layout_size) return false;
    auto bytes = static_cast<unsigned char*>(contents);
    bool exported = ForEachField(
        descriptor, [&](uint32_t index, QVForeignPrimitiveType code, size_t offset, size_t) {
            QVTypeInfoRef type = nullptr;
            size_t size = 0, alignment = 0;
            // ForEachField has taken the field's layout: its code is a known primitive.
            (void)QVForeignPrimitiveGetTypeInfo(code, type, size, alignment);
            // Hands over the field's address within the aggregate, so the converted value is
            // stored straight into place.
            if (QVForeignTypeExportValue(type, QVProperListFetchElementAtIndex(list, index),
                                         bytes + offset))
                return true;
            QVAutoErrorRef caught;
            // The fallback for an element that no way of export accepts, as then there is no
            // pending error to take a message from.
            QVValueRef reason = QVSTR("type mismatch");
            // Takes the field's own error off the pending state, so that the aggregate error below
            // can be thrown in its place with the first message as its reason. The caught error
            // has to stay in scope while its message is in use.
            if (QVErrorCatch(caught.Out())) reason = QVErrorGetMessage(caught);
            QVAutoNumberRef field_number;
            // Fields are counted from 1 in the message. With the layout "Ec" and the list 1, 300,
            // the second element exceeds 255 and the error names field 2.
            if (!QVNumberCreateWithUnsignedInteger(index + 1, field_number.Out())) return false;
            return QVErrorCreateAndThrow(kQVForeignAggregateExportErrorTypeInfo, "field",
                                         field_number.Get(), "reason", reason, nullptr);
        });
    if (!exported) return false;
    // Done after the last field, since the elements are read out of the list throughout the walk.
    if (release) QVValueRelease(value);
    return true;
}

// The size of a structure of the codes as libffi lays it out (C's layout, tail padding
// included); 0 for no fields.
bool AggregateSize(const QVForeignPrimitiveType* codes, uint32_t count, size_t& r_size) {
    r_size = 0;
    if (count == 0) return true;
    void* block;
    // libffi finds the end of the element list by a null entry, which is what the extra slot is
    // for.
    if (!QVMemoryNewArrayNoCount(count + 1, sizeof(ffi_type*), block)) return false;
    auto elements = static_cast<ffi_type**>(block);
    for (uint32_t i = 0; i < count; ++i)
        elements[i] = QVForeignPrimitiveGetLayoutType(codes[i]);
    // Size and alignment start at 0 because libffi computes them from the elements. The null
    // offsets argument below asks for that computation without a list of offsets, which
    // ForEachField works out for itself.
    ffi_type structure = {0, 0, FFI_TYPE_STRUCT, elements};
    ffi_status status = ffi_get_struct_offsets(FFI_DEFAULT_ABI, &structure, nullptr);
    // Freed before the status is looked at, so success and failure share one clean-up. Afterwards
    // only the size is read from the structure, not its element pointer.
    QVMemoryDeleteArray(elements);
    if (status != FFI_OK) return QVErrorThrowGeneric(QVSTR("unexpected libffi failure"));
    // Includes the tail padding, which ForEachField does not count: a 4-byte field followed by a
    // 1-byte one ends at 5, but the size is 8.
    r_size = structure.size;
    return true;
}

}  // namespace

// The entries are given by position and tie foreign values to the value core, which reaches the
// functions at the end through this table. Those functions in turn call the hooks of the type's
// descriptor.
const QVValueKindOperations kQVForeignValueKindOperations = {
    QVForeignValueDestroy, nullptr, QVForeignValueIsEqualTo, QVForeignValueHash,
    QVForeignValueCopyDescription};

extern "C" {

// ---- Start-up and shut-down ---------------------------------------------------------------

bool QVForeignTypesInitialize(void) {
    // Stops at the first failure. The types made until then stay in their variables, and the later
    // variables are still null.
    for (MakeStep make : kMakeBuiltins)
        if (!make()) return false;
    for (const ErrorTypeEntry& entry : kErrorTypes) {
        // The type holds its name, made plainly rather than kept among the literals.
        QVAutoNameRef name;
        // Both the domain and the message can come back null on failure, so they are tested
        // together with the name before the type is created.
        QVNameRef domain = QVNAME("runtime");
        QVStringRef message = QVSTR(entry.message);
        if (!QVNameCreateWithNativeChars(entry.name, std::strlen(entry.name), name.Out()) ||
            domain == nullptr || message == nullptr ||
            !QVNamedErrorTypeInfoCreate(name, domain, message, *entry.variable))
            return false;
    }
    return true;
}

void QVForeignTypesFinalize(void) {
    // The index runs from the size down to 1 and is used as i - 1, because an unsigned counter
    // could never fall below 0 to end the loop. Going backwards releases the types that widen to
    // uint32, sint32 or double before those three.
    for (size_t i = std::size(kVariables); i > 0; --i) {
        QVValueRelease(*kVariables[i - 1]);
        *kVariables[i - 1] = nullptr;
    }
}

// ---- Getters ------------------------------------------------------------------------------

QVTypeInfoRef QVForeignBoolTypeInfo(void) {
    // The reference is returned without being retained: it belongs to the variable and lasts until
    // QVForeignTypesFinalize. Before start-up the result is null, and the getters below work in
    // the same way.
    return kQVBoolTypeInfo;
}
QVTypeInfoRef QVForeignCBoolTypeInfo(void) {
    return kQVCBoolTypeInfo;
}
QVTypeInfoRef QVForeignUInt8TypeInfo(void) {
    return kQVUInt8TypeInfo;
}
QVTypeInfoRef QVForeignSInt8TypeInfo(void) {
    return kQVSInt8TypeInfo;
}
QVTypeInfoRef QVForeignUInt16TypeInfo(void) {
    return kQVUInt16TypeInfo;
}
QVTypeInfoRef QVForeignSInt16TypeInfo(void) {
    return kQVSInt16TypeInfo;
}
QVTypeInfoRef QVForeignUInt32TypeInfo(void) {
    return kQVUInt32TypeInfo;
}
QVTypeInfoRef QVForeignSInt32TypeInfo(void) {
    return kQVSInt32TypeInfo;
}
QVTypeInfoRef QVForeignUInt64TypeInfo(void) {
    return kQVUInt64TypeInfo;
}
QVTypeInfoRef QVForeignSInt64TypeInfo(void) {
    return kQVSInt64TypeInfo;
}
QVTypeInfoRef QVForeignFloatTypeInfo(void) {
    return kQVFloatTypeInfo;
}
QVTypeInfoRef QVForeignDoubleTypeInfo(void) {
    return kQVDoubleTypeInfo;
}
QVTypeInfoRef QVForeignPointerTypeInfo(void) {
    return kQVPointerTypeInfo;
}
QVTypeInfoRef QVForeignUIntSizeTypeInfo(void) {
    return kQVUIntSizeTypeInfo;
}
QVTypeInfoRef QVForeignSIntSizeTypeInfo(void) {
    return kQVSIntSizeTypeInfo;
}
QVTypeInfoRef QVForeignUIntPtrTypeInfo(void) {
    return kQVUIntPtrTypeInfo;
}
QVTypeInfoRef QVForeignSIntPtrTypeInfo(void) {
    return kQVSIntPtrTypeInfo;
}
QVTypeInfoRef QVForeignNaturalUIntTypeInfo(void) {
    return kQVNaturalUIntTypeInfo;
}
QVTypeInfoRef QVForeignNaturalSIntTypeInfo(void) {
    return kQVNaturalSIntTypeInfo;
}
QVTypeInfoRef QVForeignNaturalFloatTypeInfo(void) {
    return kQVNaturalFloatTypeInfo;
}
QVTypeInfoRef QVForeignCCharTypeInfo(void) {
    return kQVCSCharTypeInfo;
}
QVTypeInfoRef QVForeignCSCharTypeInfo(void) {
    return kQVCSCharTypeInfo;
}
QVTypeInfoRef QVForeignCUCharTypeInfo(void) {
    return kQVCUCharTypeInfo;
}
QVTypeInfoRef QVForeignCSShortTypeInfo(void) {
    return kQVCSShortTypeInfo;
}
QVTypeInfoRef QVForeignCUShortTypeInfo(void) {
    return kQVCUShortTypeInfo;
}
QVTypeInfoRef QVForeignCSIntTypeInfo(void) {
    return kQVCSIntTypeInfo;
}
QVTypeInfoRef QVForeignCUIntTypeInfo(void) {
    return kQVCUIntTypeInfo;
}
QVTypeInfoRef QVForeignCSLongTypeInfo(void) {
    return kQVCSLongTypeInfo;
}
QVTypeInfoRef QVForeignCULongTypeInfo(void) {
    return kQVCULongTypeInfo;
}
QVTypeInfoRef QVForeignCSLongLongTypeInfo(void) {
    return kQVCSLongLongTypeInfo;
}
QVTypeInfoRef QVForeignCULongLongTypeInfo(void) {
    return kQVCULongLongTypeInfo;
}
QVTypeInfoRef QVForeignSIntTypeInfo(void) {
    return kQVSIntTypeInfo;
}
QVTypeInfoRef QVForeignUIntTypeInfo(void) {
    return kQVUIntTypeInfo;
}

bool QVForeignPrimitiveGetTypeInfo(QVForeignPrimitiveType code, QVTypeInfoRef& r_type,
                                   size_t& r_size, size_t& r_alignment) {
    // Indexed directly by the code, so the order must be that of the QVForeignPrimitiveType
    // values. The table holds addresses instead of types because it is set up once, while the
    // variables are filled at start-up and cleared at shut-down.
    static QVTypeInfoRef* const kTypes[] = {
        nullptr,
        &kQVBoolTypeInfo,
        &kQVUInt8TypeInfo,
        &kQVSInt8TypeInfo,
        &kQVUInt16TypeInfo,
        &kQVSInt16TypeInfo,
        &kQVUInt32TypeInfo,
        &kQVSInt32TypeInfo,
        &kQVUInt64TypeInfo,
        &kQVSInt64TypeInfo,
        &kQVFloatTypeInfo,
        &kQVDoubleTypeInfo,
        &kQVPointerTypeInfo,
    };
    // Void has no type to give, and a code past the table would read beyond its end. Both answer
    // false and leave the three results untouched.
    if (code == kQVForeignPrimitiveTypeVoid || code >= std::size(kTypes)) return false;
    ffi_type* layout = QVForeignPrimitiveGetLayoutType(code);
    r_type = *kTypes[code];
    r_size = layout->size;
    r_alignment = layout->alignment;
    return true;
}

// ---- Foreign values -----------------------------------------------------------------------

bool QVForeignValueCreate(QVTypeInfoRef type, void* contents, QVValueRef& r_value) {
    // The contents are copied with the type's copy hook, so the caller keeps its own. A type
    // without that hook, or a hook that fails, gives no value.
    return MakeForeignValue(
        type,
        [&](const QVForeignTypeDescriptor* descriptor, void* target) {
            return descriptor->copy != nullptr && descriptor->copy(descriptor, contents, target);
        },
        r_value);
}

// Uses the type's move hook in place of copy, handing the contents over to the new value. For the
// types built here the two hooks are the same function. If it fails, no value has been made.
bool QVForeignValueCreateAndRelease(QVTypeInfoRef type, void* contents, QVValueRef& r_value) {
    return MakeForeignValue(
        type,
        [&](const QVForeignTypeDescriptor* descriptor, void* target) {
            return descriptor->move != nullptr && descriptor->move(descriptor, contents, target);
        },
        r_value);
}

// Makes a foreign value from an ordinary one, for example a number exported to sint32. The release
// flag is passed as false, so the caller keeps its reference to the value. If the conversion
// throws, the new record is freed and the error stays pending.
bool QVForeignValueExport(QVTypeInfoRef type, QVValueRef value, QVValueRef& r_value) {
    return MakeForeignValue(
        type,
        [&](const QVForeignTypeDescriptor* descriptor, void* target) {
            return descriptor->doexport != nullptr &&
                   descriptor->doexport(descriptor, value, false, target);
        },
        r_value);
}

// Points into the record itself, so the address is good only while the value is alive, and a write
// through it changes the value.
void* QVForeignValueGetContentsPtr(QVValueRef value) {
    return ContentsOf(value);
}

// Makes a type from a layout string with one character for each field. With "Ec" the codes are a
// signed 32-bit and an unsigned 8-bit integer, the fields lie at offsets 0 and 4, and the size is
// 8. The list bridge lets such a value be imported to and exported from a list of two elements.
bool QVAggregateTypeInfo(QVStringRef layout, QVTypeInfoRef& r_type) {
    uint32_t count = QVStringGetLength(layout);
    void* block;
    if (!QVMemoryAllocate(count, block)) return false;
    // Runs on every way out below, success included, so the codes in the descriptor are valid only
    // until this function returns.
    QVScopeExit free_codes([block] { QVMemoryDeallocate(block); });
    auto codes = static_cast<QVForeignPrimitiveType*>(block);
    // Characters are translated one by one, and the first unknown one rejects the whole string
    // before a size is worked out.
    for (uint32_t i = 0; i < count; ++i)
        if (!AggregateCode(QVStringGetCharAtIndex(layout, i), codes[i])) return false;
    size_t size;
    if (!AggregateSize(codes, count, size)) return false;
    // Filled by position like the descriptor in MakeBuiltin. Plain moves and an empty finalizer
    // suffice because the fields are primitives that own nothing. There is no defined hook and no
    // promotion, so an aggregate is not widened as a variadic argument.
    QVForeignTypeDescriptor descriptor = {
        size,
        kQVNullTypeInfo,
        kQVProperListTypeInfo,
        codes,
        count,
        nullptr,
        FinalizeNothing,
        nullptr,
        PlainMove,
        PlainMove,
        AggregateEqual,
        AggregateHash,
        AggregateImport,
        AggregateExport,
        AggregateDescribe,
        kQVNullTypeInfo,
        nullptr,
    };
    // Created without a name, unlike the built-in types, so nothing is registered in a variable
    // and the caller receives the new type through r_type.
    return QVForeignTypeInfoCreate(&descriptor, r_type);
}

// ---- Hashes of the integer widths ---------------------------------------------------------

uint32_t QVHashInt8(int8_t value) {
    // Goes through the absolute value, as BuiltinHash does for the signed rule, so -1 and 1 both
    // hash to 2654435761.
    return HashMagnitude(value);
}
uint32_t QVHashInt16(int16_t value) {
    return HashMagnitude(value);
}
uint32_t QVHashInt32(int32_t value) {
    return HashMagnitude(value);
}
uint32_t QVHashUInt8(uint8_t value) {
    // The small operand is converted to unsigned for the product, so the multiplication wraps and
    // does not overflow a signed int.
    return uint32_t(value * kHashFactor);
}
uint32_t QVHashUInt16(uint16_t value) {
    return uint32_t(value * kHashFactor);
}
uint32_t QVHashUInt32(uint32_t value) {
    // Equal to QVHashInt32 for numbers that fit both types: 5 gives 387276917 from either.
    return value * kHashFactor;
}

// ---- Value-core entries -------------------------------------------------------------------

size_t QVForeignValueGetRecordSize(QVValueRef value) {
    // Must give the size that MakeForeignValue allocated, including the small-record minimum. It
    // reads the type from the record, so it has to be called while the record still holds that
    // type.
    size_t size = kContentsOffset + DescriptorOfValue(value)->size;
    return size < kQVValueSmallForeignRecordSize ? kQVValueSmallForeignRecordSize : size;
}

// The type goes last, since the descriptor and its finalizer are reached through it. The memory of
// the record is not freed here.
void QVForeignValueDestroy(QVValueRef value) {
    const QVForeignTypeDescriptor* descriptor = DescriptorOfValue(value);
    if (descriptor->finalize != nullptr) descriptor->finalize(ContentsOf(value));
    QVValueRelease(QVValueRecord<ForeignValueRecord>(value)->type);
}

uint32_t QVForeignValueHash(QVValueRef value) {
    const QVForeignTypeDescriptor* descriptor = DescriptorOfValue(value);
    uint32_t hash;
    // A type without a hash hook, or one whose hook fails, hashes to 0. Equal values still agree
    // then, at the price of collisions. The local hash is read only after the hook has set it.
    if (descriptor->hash == nullptr || !descriptor->hash(descriptor, ContentsOf(value), hash))
        return 0;
    return hash;
}

bool QVForeignValueIsEqualTo(QVValueRef left, QVValueRef right) {
    // Names are stripped first, so a named type and the type under it can hold equal values.
    // Values of different underlying types are unequal even if they stand for the same number, and
    // no conversion is tried. Past the test one descriptor serves both sides.
    QVTypeInfoRef type = QVTypeInfoSkipNamed(QVValueRecord<ForeignValueRecord>(left)->type);
    if (type != QVTypeInfoSkipNamed(QVValueRecord<ForeignValueRecord>(right)->type)) return false;
    const QVForeignTypeDescriptor* descriptor = QVForeignTypeInfoGetDescriptor(type);
    bool equal;
    // Without an equality hook, or if the hook fails, two values count as unequal, and the unset
    // local is not read.
    if (descriptor->equal == nullptr ||
        !descriptor->equal(descriptor, ContentsOf(left), ContentsOf(right), equal))
        return false;
    return equal;
}

bool QVForeignValueCopyDescription(QVValueRef value, QVStringRef& r_description) {
    const QVForeignTypeDescriptor* descriptor = DescriptorOfValue(value);
    if (descriptor->describe != nullptr)
        return descriptor->describe(descriptor, ContentsOf(value), r_description);
    // The fallback for a type without a describe hook. It shows the address of the value record,
    // not its contents, so two values with the same contents read differently.
    char text[64];
    std::snprintf(text, sizeof text, "<foreign: %p>", static_cast<void*>(value));
    return MakeText(text, r_description);
}

}  // extern "C"
