/*
 * Checks the foreign types, which describe C data to the runtime, through their descriptors and
 * through the values made from them. Raw bytes travel in a Contents buffer: import turns them into
 * runtime values such as numbers, booleans and lists, and export writes such values back as C
 * data. One table drives the checks on the built-in types; later tests cover promotion, numeric
 * limits, comparison and aggregates built from a layout string. Failures may or may not leave an
 * error pending, and the tests check which.
 */
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "foundation/foreign.h"
#include "value_text.h"

namespace {

using ForeignTest = FoundationTest;

// Multiplier in the expected hashes of integers. An integer below 2^32 in magnitude hashes to that
// magnitude times K, wrapped to 32 bits, so 7 and -7 both give 7 * K.
constexpr uint32_t K = 2654435761u;
// 2^53, the largest magnitude that 64-bit integers may have on import and export. Above it a
// double can no longer hold every integer; 2^53 + 1 is the first it misses.
constexpr double kTwoTo53 = 9007199254740992.0;

// Eight bytes of C data holding a value of type T in its first bytes.
struct Contents {
    // Starts as zeros, so the bytes behind a short value are known. The alignment suits the 8-byte
    // types, whose descriptors are handed this buffer directly.
    alignas(8) unsigned char bytes[16] = {};
    template <typename T>
    static Contents Of(T value) {
        // T has to be trivially copyable and no larger than the buffer. Copying bytes avoids
        // reading or writing the array through a pointer of another type.
        Contents contents;
        std::memcpy(contents.bytes, &value, sizeof value);
        return contents;
    }
    template <typename T>
    T As() const {
        // The caller chooses T, and nothing records which type was stored. Reading eight bytes as
        // uint64_t is how the export test sees the whole pattern.
        T value;
        std::memcpy(&value, bytes, sizeof value);
        return value;
    }
};

// Builds the expected text with the platform's own %p, because the C standard leaves the printed
// form of a pointer to the implementation. The format has to contain exactly one %p.
std::string PointerDescription(const char* format, const void* pointer) {
    char text[64];
    std::snprintf(text, sizeof text, format, pointer);
    return text;
}

// Imports through the type's descriptor with the release flag off. A failed import gives null and
// leaves its error pending for the caller to examine; otherwise the caller owns the result.
QVValueRef Import(QVTypeInfoRef type, Contents contents) {
    const QVForeignTypeDescriptor* descriptor = QVForeignTypeInfoGetDescriptor(type);
    QVValueRef value = nullptr;
    if (!descriptor->doimport(descriptor, contents.bytes, false, value)) return nullptr;
    return value;
}

// The caller owns the number. Exports start from reals like this one, since a double can express
// both the limits and the fractions just beyond them.
QVNumberRef Real(double value) {
    QVNumberRef number = nullptr;
    Made(QVNumberCreateWithReal(value, number));
    return number;
}

QVStringRef String(const char* text) {
    QVStringRef string = nullptr;
    Made(QVStringCreateWithCString(text, string));
    return string;
}

// Gives null when the layout is refused, so that tests can check for refusal. The layout string is
// released on return, while the type lives on with the caller.
QVTypeInfoRef Aggregate(const char* layout) {
    Owned<QVStringRef> text(String(layout));
    QVTypeInfoRef type = nullptr;
    if (!QVAggregateTypeInfo(text, type)) return nullptr;
    return type;
}

// The list belongs to the caller, who also keeps the references to the elements passed in.
QVProperListRef List(std::initializer_list<QVValueRef> values) {
    QVProperListRef list = nullptr;
    Made(QVProperListCreate(values.begin(), uint32_t(values.size()), list));
    return list;
}

// ---- The built-in types -----------------------------------------------------------------

struct BuiltinCase {
    // The address of the global, so that the type is read when the test loop runs.
    QVTypeInfoRef* variable;
    // Null where no getter answers with this very type, which is the case for the C char entry.
    QVTypeInfoRef (*getter)(void);
    const char* name;
    size_t size;
    // The single primitive code that the type's layout has to consist of.
    QVForeignPrimitiveType code;
    // The runtime type that values cross over to: boolean, number, or the null type for pointers.
    QVTypeInfoRef* bridge;
    // Must not be a NaN, because the test expects two values made from these bytes to be equal.
    Contents sample;
    std::string description;
    // Written out for integers and booleans; for reals, pointers and one large integer it comes
    // from the runtime's own hash functions.
    uint32_t hash;
};

// The width of C long depends on the platform. It decides the primitive code expected for the two
// long types and whether -2147483649 fits one of them.
constexpr bool kLong64 = sizeof(long) == 8;

std::vector<BuiltinCase> BuiltinCases() {
    using C = Contents;
    const auto u32 = kQVForeignPrimitiveTypeUInt32, s32 = kQVForeignPrimitiveTypeSInt32;
    const auto u64 = kQVForeignPrimitiveTypeUInt64, s64 = kQVForeignPrimitiveTypeSInt64;
    // Many samples sit at a limit of their type, such as -128, 65535 and INT32_MIN. Hashes use the
    // magnitude, so -128 gives 128 * K and INT32_MIN gives 0x80000000 * K. A wider magnitude adds
    // its two 32-bit halves, each times K: 2^33 + 1 has the low half 1 and the high half 2, hence
    // K + 2K. Booleans hash to plain 0 or 1.
    return {
        {&kQVBoolTypeInfo, QVForeignBoolTypeInfo, "__builtin__.bool", 1,
         kQVForeignPrimitiveTypeBool, &kQVBooleanTypeInfo, C::Of<uint8_t>(1), "<foreign bool true>",
         1},
        {&kQVCBoolTypeInfo, QVForeignCBoolTypeInfo, "__builtin__.cbool", 1,
         kQVForeignPrimitiveTypeBool, &kQVBooleanTypeInfo, C::Of<uint8_t>(0),
         "<foreign c bool false>", 0},
        {&kQVUInt8TypeInfo, QVForeignUInt8TypeInfo, "__builtin__.uint8", 1,
         kQVForeignPrimitiveTypeUInt8, &kQVNumberTypeInfo, C::Of<uint8_t>(200),
         "<foreign 8-bit unsigned integer 200>", 200 * K},
        {&kQVSInt8TypeInfo, QVForeignSInt8TypeInfo, "__builtin__.sint8", 1,
         kQVForeignPrimitiveTypeSInt8, &kQVNumberTypeInfo, C::Of<int8_t>(-128),
         "<foreign 8-bit signed integer -128>", 128 * K},
        {&kQVUInt16TypeInfo, QVForeignUInt16TypeInfo, "__builtin__.uint16", 2,
         kQVForeignPrimitiveTypeUInt16, &kQVNumberTypeInfo, C::Of<uint16_t>(65535),
         "<foreign 16-bit unsigned integer 65535>", 65535 * K},
        {&kQVSInt16TypeInfo, QVForeignSInt16TypeInfo, "__builtin__.sint16", 2,
         kQVForeignPrimitiveTypeSInt16, &kQVNumberTypeInfo, C::Of<int16_t>(-300),
         "<foreign 16-bit signed integer -300>", 300 * K},
        {&kQVUInt32TypeInfo, QVForeignUInt32TypeInfo, "__builtin__.uint32", 4, u32,
         &kQVNumberTypeInfo, C::Of<uint32_t>(4294967295u),
         "<foreign 32-bit unsigned integer 4294967295>", 4294967295u * K},
        {&kQVSInt32TypeInfo, QVForeignSInt32TypeInfo, "__builtin__.sint32", 4, s32,
         &kQVNumberTypeInfo, C::Of<int32_t>(INT32_MIN),
         "<foreign 32-bit signed integer -2147483648>", 0x80000000u * K},
        {&kQVUInt64TypeInfo, QVForeignUInt64TypeInfo, "__builtin__.uint64", 8, u64,
         &kQVNumberTypeInfo, C::Of<uint64_t>(1ull << 40),
         "<foreign 64-bit unsigned integer 1099511627776>", QVHashUInt64(1ull << 40)},
        {&kQVSInt64TypeInfo, QVForeignSInt64TypeInfo, "__builtin__.sint64", 8, s64,
         &kQVNumberTypeInfo, C::Of<int64_t>(-(1ll << 33) - 1),
         "<foreign 64-bit signed integer -8589934593>", (1u * K) + (2u * K)},
        {&kQVFloatTypeInfo, QVForeignFloatTypeInfo, "__builtin__.float", 4,
         kQVForeignPrimitiveTypeFloat, &kQVNumberTypeInfo, C::Of<float>(1.5f),
         "<foreign float 1.5>", QVHashDouble(1.5)},
        {&kQVDoubleTypeInfo, QVForeignDoubleTypeInfo, "__builtin__.double", 8,
         kQVForeignPrimitiveTypeDouble, &kQVNumberTypeInfo, C::Of<double>(2.25),
         "<foreign double 2.25>", QVHashDouble(2.25)},
        {&kQVPointerTypeInfo, QVForeignPointerTypeInfo, "__builtin__.pointer", 8,
         kQVForeignPrimitiveTypePointer, &kQVNullTypeInfo, C::Of<void*>(nullptr),
         PointerDescription("<foreign pointer %p>", nullptr), QVHashPointer(nullptr)},
        {&kQVUIntSizeTypeInfo, QVForeignUIntSizeTypeInfo, "__builtin__.uintsize", 8, u64,
         &kQVNumberTypeInfo, C::Of<uint64_t>(7), "<foreign unsigned size 7>", 7 * K},
        {&kQVSIntSizeTypeInfo, QVForeignSIntSizeTypeInfo, "__builtin__.sintsize", 8, s64,
         &kQVNumberTypeInfo, C::Of<int64_t>(-7), "<foreign signed size -7>", 7 * K},
        {&kQVUIntPtrTypeInfo, QVForeignUIntPtrTypeInfo, "__builtin__.uintptr", 8, u64,
         &kQVNumberTypeInfo, C::Of<uint64_t>(8), "<foreign unsigned intptr 8>", 8 * K},
        {&kQVSIntPtrTypeInfo, QVForeignSIntPtrTypeInfo, "__builtin__.sintptr", 8, s64,
         &kQVNumberTypeInfo, C::Of<int64_t>(-8), "<foreign signed intptr -8>", 8 * K},
        {&kQVNaturalUIntTypeInfo, QVForeignNaturalUIntTypeInfo, "__builtin__.naturaluint", 8, u64,
         &kQVNumberTypeInfo, C::Of<uint64_t>(9), "<foreign natural unsigned integer 9>", 9 * K},
        {&kQVNaturalSIntTypeInfo, QVForeignNaturalSIntTypeInfo, "__builtin__.naturalsint", 8, s64,
         &kQVNumberTypeInfo, C::Of<int64_t>(-9), "<foreign natural signed integer -9>", 9 * K},
        {&kQVNaturalFloatTypeInfo, QVForeignNaturalFloatTypeInfo, "__builtin__.naturalfloat", 8,
         kQVForeignPrimitiveTypeDouble, &kQVNumberTypeInfo, C::Of<double>(0.5),
         "<foreign natural float 0.5>", QVHashDouble(0.5)},
        {&kQVCCharTypeInfo, nullptr, "__builtin__.cchar", 1, kQVForeignPrimitiveTypeSInt8,
         &kQVNumberTypeInfo, C::Of<char>('A'), "<foreign c char 'A'>", 65 * K},
        {&kQVCSCharTypeInfo, QVForeignCSCharTypeInfo, "__builtin__.cschar", 1,
         kQVForeignPrimitiveTypeSInt8, &kQVNumberTypeInfo, C::Of<signed char>(-1),
         "<foreign c signed char -1>", K},
        {&kQVCUCharTypeInfo, QVForeignCUCharTypeInfo, "__builtin__.cuchar", 1,
         kQVForeignPrimitiveTypeUInt8, &kQVNumberTypeInfo, C::Of<unsigned char>(255),
         "<foreign c unsigned char 255>", 255 * K},
        {&kQVCSShortTypeInfo, QVForeignCSShortTypeInfo, "__builtin__.csshort", 2,
         kQVForeignPrimitiveTypeSInt16, &kQVNumberTypeInfo, C::Of<short>(-2),
         "<foreign c signed short -2>", 2 * K},
        {&kQVCUShortTypeInfo, QVForeignCUShortTypeInfo, "__builtin__.cushort", 2,
         kQVForeignPrimitiveTypeUInt16, &kQVNumberTypeInfo, C::Of<unsigned short>(2),
         "<foreign c unsigned short 2>", 2 * K},
        {&kQVCSIntTypeInfo, QVForeignCSIntTypeInfo, "__builtin__.csint", 4, s32, &kQVNumberTypeInfo,
         C::Of<int>(-4), "<foreign c signed int -4>", 4 * K},
        {&kQVCUIntTypeInfo, QVForeignCUIntTypeInfo, "__builtin__.cuint", 4, u32, &kQVNumberTypeInfo,
         C::Of<unsigned>(4), "<foreign c unsigned int 4>", 4 * K},
        // C long: 8 bytes on Linux, 4 on Windows.
        {&kQVCSLongTypeInfo, QVForeignCSLongTypeInfo, "__builtin__.cslong", sizeof(long),
         kLong64 ? s64 : s32, &kQVNumberTypeInfo, C::Of<long>(-6), "<foreign c signed long -6>",
         6 * K},
        {&kQVCULongTypeInfo, QVForeignCULongTypeInfo, "__builtin__.culong", sizeof(long),
         kLong64 ? u64 : u32, &kQVNumberTypeInfo, C::Of<unsigned long>(6),
         "<foreign c unsigned long 6>", 6 * K},
        {&kQVCSLongLongTypeInfo, QVForeignCSLongLongTypeInfo, "__builtin__.cslonglong", 8, s64,
         &kQVNumberTypeInfo, C::Of<long long>(-10), "<foreign c signed long long -10>", 10 * K},
        {&kQVCULongLongTypeInfo, QVForeignCULongLongTypeInfo, "__builtin__.culonglong", 8, u64,
         &kQVNumberTypeInfo, C::Of<unsigned long long>(10), "<foreign c unsigned long long 10>",
         10 * K},
        {&kQVSIntTypeInfo, QVForeignSIntTypeInfo, "__builtin__.sint", 4, s32, &kQVNumberTypeInfo,
         C::Of<int32_t>(-11), "<foreign signed integer -11>", 11 * K},
        {&kQVUIntTypeInfo, QVForeignUIntTypeInfo, "__builtin__.uint", 4, u32, &kQVNumberTypeInfo,
         C::Of<uint32_t>(11), "<foreign unsigned integer 11>", 11 * K},
    };
}

TEST_F(ForeignTest, BuiltinTypesTheirSizesHashesAndDescriptions) {
    std::vector<BuiltinCase> cases = BuiltinCases();
    // Guards the table itself: an entry lost or added by accident shows up here.
    ASSERT_EQ(cases.size(), 33u);
    for (BuiltinCase& c : cases) {
        SCOPED_TRACE(c.name);
        QVTypeInfoRef type = *c.variable;
        ASSERT_NE(type, nullptr);
        // C char has no getter of its own, so it is skipped here and its getter is checked after
        // the loop.
        if (c.getter != nullptr) {
            EXPECT_EQ(c.getter(), type);
        }
        ASSERT_TRUE(QVTypeInfoIsNamed(type));
        EXPECT_EQ(Text(QVNameGetString(QVNamedTypeInfoGetName(type))), c.name);
        // A literal of the name is the very name the type holds.
        EXPECT_EQ(QVNamedTypeInfoGetName(type), QVNAME(c.name));
        const QVForeignTypeDescriptor* descriptor = QVForeignTypeInfoGetDescriptor(type);
        EXPECT_EQ(descriptor->size, c.size);
        // Stops the test on a mismatch, because the next line reads the first layout element.
        ASSERT_EQ(descriptor->layout_size, 1u);
        EXPECT_EQ(descriptor->layout[0], c.code);
        EXPECT_EQ(QVForeignTypeInfoGetLayoutType(type), QVForeignPrimitiveGetLayoutType(c.code));
        EXPECT_EQ(descriptor->bridgetype, *c.bridge);
        // The built-in types are not derived from another foreign type, and the null type says so.
        EXPECT_EQ(descriptor->basetype, kQVNullTypeInfo);
        Owned<QVValueRef> value;
        ASSERT_TRUE(QVForeignValueCreate(type, c.sample.bytes, value.out()));
        EXPECT_EQ(QVValueGetTypeInfo(value), type);
        // Only the type's own size is compared, since the sample buffer is longer than the value.
        EXPECT_EQ(std::memcmp(QVForeignValueGetContentsPtr(value), c.sample.bytes, c.size), 0);
        EXPECT_EQ(Description(value), c.description);
        EXPECT_EQ(QVValueHash(value), c.hash);
        // A second object from the same bytes shows that equality looks at contents and not at
        // identity.
        Owned<QVValueRef> same;
        ASSERT_TRUE(QVForeignValueCreate(type, c.sample.bytes, same.out()));
        EXPECT_TRUE(QVValueIsEqualTo(value, same));
    }
    // The C char getter answers the signed-char type.
    EXPECT_EQ(QVForeignCCharTypeInfo(), kQVCSCharTypeInfo);
}

TEST_F(ForeignTest, PromotionWidensForVariadicCalls) {
    struct Case {
        QVTypeInfoRef* type;
        QVTypeInfoRef* promoted;
        Contents before;
        Contents after;
    };
    // Integers narrower than 32 bits widen to 32 bits with their signedness kept, and float widens
    // to double. The signed cases use negative values so that a missing sign extension would show.
    const Case cases[] = {
        {&kQVBoolTypeInfo, &kQVUInt32TypeInfo, Contents::Of<uint8_t>(1), Contents::Of<uint32_t>(1)},
        {&kQVSInt8TypeInfo, &kQVSInt32TypeInfo, Contents::Of<int8_t>(-2),
         Contents::Of<int32_t>(-2)},
        {&kQVCUCharTypeInfo, &kQVUInt32TypeInfo, Contents::Of<uint8_t>(250),
         Contents::Of<uint32_t>(250)},
        {&kQVCSShortTypeInfo, &kQVSInt32TypeInfo, Contents::Of<int16_t>(-3),
         Contents::Of<int32_t>(-3)},
        {&kQVFloatTypeInfo, &kQVDoubleTypeInfo, Contents::Of<float>(0.25f),
         Contents::Of<double>(0.25)},
    };
    for (const Case& c : cases) {
        const QVForeignTypeDescriptor* descriptor = QVForeignTypeInfoGetDescriptor(*c.type);
        EXPECT_EQ(descriptor->promotedtype, *c.promoted);
        ASSERT_NE(descriptor->promote, nullptr);
        Contents slot = c.before;
        // Fills the rest of the eight-byte slot with junk, so promotion has to write the full
        // width itself. For the 8-bit -2 the byte FE is followed by seven bytes of EE, and the
        // first four must become FE FF FF FF on a little-endian machine.
        std::memset(slot.bytes + descriptor->size, 0xEE, 8 - descriptor->size);
        // Promotion works in place, so the slot has to have room for the wider type.
        descriptor->promote(slot.bytes);
        // Bytes past the promoted width may still hold junk and are not compared.
        size_t wide = QVForeignTypeInfoGetDescriptor(*c.promoted)->size;
        EXPECT_EQ(std::memcmp(slot.bytes, c.after.bytes, wide), 0);
    }
    const QVForeignTypeDescriptor* uint64 = QVForeignTypeInfoGetDescriptor(kQVUInt64TypeInfo);
    // A type that needs no widening has the null type here and a null function, so callers have to
    // check before they call promote.
    EXPECT_EQ(uint64->promotedtype, kQVNullTypeInfo);
    EXPECT_EQ(uint64->promote, nullptr);
}

// ---- Import and export at the bounds --------------------------------------------------------

TEST_F(ForeignTest, ImportFollowsThe32And64BitRules) {
    // kInteger means a number stored as a 32-bit integer, kReal one stored as a double, and kFails
    // an import refused for overflow.
    enum Expect { kInteger, kReal, kFails };
    struct Case {
        QVTypeInfoRef* type;
        Contents contents;
        Expect expect;
        double value;
    };
    // The entries step over each limit. 4294967295 is above INT32_MAX and becomes a real, while 5
    // stays an integer even from a 64-bit type. INT32_MIN is still an integer, and one less is a
    // real. 2^53 passes, and 2^53 + 1 is refused rather than rounded. A float always gives a real.
    const Case cases[] = {
        {&kQVUInt64TypeInfo, Contents::Of<uint64_t>(1ull << 53), kReal, kTwoTo53},
        {&kQVUInt64TypeInfo, Contents::Of<uint64_t>((1ull << 53) + 1), kFails, 0},
        {&kQVUInt64TypeInfo, Contents::Of<uint64_t>(4294967295u), kReal, 4294967295.0},
        {&kQVUInt64TypeInfo, Contents::Of<uint64_t>(5), kInteger, 5},
        {&kQVSInt64TypeInfo, Contents::Of<int64_t>(INT32_MIN), kInteger, -2147483648.0},
        {&kQVSInt64TypeInfo, Contents::Of<int64_t>(int64_t(INT32_MIN) - 1), kReal, -2147483649.0},
        {&kQVSInt64TypeInfo, Contents::Of<int64_t>(-(1ll << 53)), kReal, -kTwoTo53},
        {&kQVSInt64TypeInfo, Contents::Of<int64_t>(-(1ll << 53) - 1), kFails, 0},
        {&kQVSInt8TypeInfo, Contents::Of<int8_t>(-128), kInteger, -128},
        {&kQVUInt8TypeInfo, Contents::Of<uint8_t>(255), kInteger, 255},
        {&kQVUInt32TypeInfo, Contents::Of<uint32_t>(7), kInteger, 7},
        {&kQVCSLongTypeInfo, Contents::Of<long>(-6), kInteger, -6},
        {&kQVFloatTypeInfo, Contents::Of<float>(0.5f), kReal, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Description(*c.type) + " " + std::to_string(c.value));
        Owned<QVValueRef> value(Import(*c.type, c.contents));
        if (c.expect == kFails) {
            EXPECT_EQ(value.get(), nullptr);
            EXPECT_EQ(PendingErrorType(), kQVForeignImportErrorTypeInfo);
            EXPECT_NE(CaughtMessage().find("numeric overflow"), std::string::npos);
            // There is no number to look at after a refused import.
            continue;
        }
        ASSERT_NE(value.get(), nullptr);
        ASSERT_EQ(QVValueGetTypeCode(value), kQVValueTypeCodeNumber);
        auto number = static_cast<QVNumberRef>(value.get());
        EXPECT_EQ(QVNumberIsInteger(number), c.expect == kInteger);
        // Exact comparison is right here, because every expected value can be held by a double
        // without rounding.
        EXPECT_EQ(QVNumberFetchAsReal(number), c.value);
    }
    // The byte 2 counts as true, and the result is the shared true object itself.
    Owned<QVValueRef> yes(Import(kQVBoolTypeInfo, Contents::Of<uint8_t>(2)));
    EXPECT_EQ(yes.get(), kQVTrue);
}

TEST_F(ForeignTest, ExportChecksTheRangeAndTruncatesTowardZero) {
    struct Case {
        QVTypeInfoRef* type;
        double number;
        bool fits;
        Contents stored;
    };
    using C = Contents;
    // The number is checked before its fraction is cut off: 126.9 is within the limit of 127 and
    // stores 126, but 127.9 is refused although cutting it would give 127. In the same way -0.5 is
    // refused for unsigned types. The 64-bit cases step by 2 past 2^53, because the double sum
    // with 1 would round back to the limit. NaN is in no range.
    const Case cases[] = {
        {&kQVSInt8TypeInfo, 126.9, true, C::Of<int8_t>(126)},
        {&kQVSInt8TypeInfo, 127.9, false, {}},
        {&kQVSInt8TypeInfo, 128, false, {}},
        {&kQVSInt8TypeInfo, -128, true, C::Of<int8_t>(-128)},
        {&kQVSInt8TypeInfo, -128.5, false, {}},
        {&kQVUInt8TypeInfo, 255.9, false, {}},
        {&kQVUInt8TypeInfo, 255, true, C::Of<uint8_t>(255)},
        {&kQVUInt8TypeInfo, 0.5, true, C::Of<uint8_t>(0)},
        {&kQVUInt8TypeInfo, -0.5, false, {}},
        {&kQVUInt32TypeInfo, 4294967295.0, true, C::Of<uint32_t>(4294967295u)},
        {&kQVUInt32TypeInfo, 4294967296.0, false, {}},
        {&kQVSInt32TypeInfo, -2147483648.0, true, C::Of<int32_t>(INT32_MIN)},
        {&kQVSInt32TypeInfo, -2147483649.0, false, {}},
        {&kQVUInt64TypeInfo, kTwoTo53, true, C::Of<uint64_t>(1ull << 53)},
        {&kQVUInt64TypeInfo, kTwoTo53 + 2, false, {}},
        {&kQVSInt64TypeInfo, -kTwoTo53, true, C::Of<int64_t>(-(1ll << 53))},
        {&kQVSInt64TypeInfo, -kTwoTo53 - 2, false, {}},
        {&kQVSInt64TypeInfo, -2.75, true, C::Of<int64_t>(-2)},
        {&kQVUInt64TypeInfo, std::nan(""), false, {}},
        // The 32-bit rule applies to C long where it is 4 bytes.
        {&kQVCSLongTypeInfo, -2147483649.0, kLong64, C::Of<int64_t>(-2147483649ll)},
        {&kQVFloatTypeInfo, 1.1, true, C::Of<float>(1.1f)},
        {&kQVDoubleTypeInfo, 1e300, true, C::Of<double>(1e300)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Description(*c.type) + " " + std::to_string(c.number));
        const QVForeignTypeDescriptor* descriptor = QVForeignTypeInfoGetDescriptor(*c.type);
        Owned<QVNumberRef> number(Real(c.number));
        // A recognisable pattern, so that a refused export can be shown to have written nothing.
        Contents target = C::Of<uint64_t>(0xABABABABABABABABull);
        // The release flag is off, so the number still belongs to its Owned whatever the outcome.
        bool exported = descriptor->doexport(descriptor, number, false, target.bytes);
        EXPECT_EQ(exported, c.fits);
        if (c.fits) {
            // Compares the type's own bytes only; those behind them still carry the pattern.
            EXPECT_EQ(std::memcmp(target.bytes, c.stored.bytes, descriptor->size), 0);
        } else {
            EXPECT_EQ(target.As<uint64_t>(), 0xABABABABABABABABull);  // untouched
            EXPECT_EQ(PendingErrorType(), kQVForeignExportErrorTypeInfo);
            EXPECT_NE(CaughtMessage().find("numeric overflow"), std::string::npos);
        }
    }
}

TEST_F(ForeignTest, ExportOfBooleansAndOtherKinds) {
    const QVForeignTypeDescriptor* boolean = QVForeignTypeInfoGetDescriptor(kQVBoolTypeInfo);
    // Only the true object stores 1. The number one and null are accepted as well, but both store
    // 0.
    const QVValueRef inputs[] = {kQVTrue, kQVFalse, kQVOne, kQVNull};
    const uint8_t stored[] = {1, 0, 0, 0};
    for (size_t i = 0; i < 4; ++i) {
        // Starts at neither 0 nor 1, so a stored 0 proves that the export wrote it.
        uint8_t byte = 9;
        ASSERT_TRUE(boolean->doexport(boolean, inputs[i], false, &byte));
        EXPECT_EQ(byte, stored[i]);
    }
    // A value that is not a number cannot be read as one.
    const QVForeignTypeDescriptor* uint32 = QVForeignTypeInfoGetDescriptor(kQVUInt32TypeInfo);
    // Text is not parsed, even when it spells a number.
    Owned<QVStringRef> text(String("12"));
    uint32_t target = 5;
    EXPECT_FALSE(uint32->doexport(uint32, text, false, &target));
    EXPECT_EQ(target, 5u);
    EXPECT_NE(CaughtMessage().find("type mismatch"), std::string::npos);

    // With the release flag the value is consumed only when the export succeeds.
    QVNumberRef big = Real(1e10);
    // A second reference makes the outcome visible: had the failed export consumed one, the count
    // below would be 1 and not 2.
    QVValueRetain(big);
    EXPECT_FALSE(uint32->doexport(uint32, big, true, &target));
    QVErrorReset();
    EXPECT_EQ(QVValueGetRetainCount(big), 2u);
    // The retain supplies the reference that the successful export consumes, so the shared number
    // one keeps its balance.
    EXPECT_TRUE(uint32->doexport(uint32, QVValueRetain(kQVOne), true, &target));
    // Both references are still held, because the failed export took neither.
    QVValueRelease(big);
    QVValueRelease(big);
}

// ---- Foreign values ---------------------------------------------------------------------

TEST_F(ForeignTest, ValuesCompareByTypeAndContents) {
    // Comparing bytes would call a NaN equal to itself, so this case shows that doubles are
    // compared as numbers.
    Contents nan = Contents::Of<double>(std::nan(""));
    Owned<QVValueRef> a, b, c, d;
    ASSERT_TRUE(QVForeignValueCreate(kQVDoubleTypeInfo, nan.bytes, a.out()));
    EXPECT_FALSE(QVForeignValueIsEqualTo(a, a));  // a NaN equals nothing, itself included
    Contents five = Contents::Of<int32_t>(5);
    ASSERT_TRUE(QVForeignValueCreate(kQVSInt32TypeInfo, five.bytes, b.out()));
    ASSERT_TRUE(QVForeignValueCreate(kQVCSIntTypeInfo, five.bytes, c.out()));
    // Same layout, different types.
    EXPECT_FALSE(QVValueIsEqualTo(b, c));
    // Made through the named type or through the type bound to it: the same type.
    ASSERT_TRUE(QVForeignValueCreate(QVTypeInfoSkipNamed(kQVSInt32TypeInfo), five.bytes, d.out()));
    EXPECT_TRUE(QVValueIsEqualTo(b, d));

    Owned<QVValueRef> exported;
    // Export into a foreign value wraps the converted data in a new object of the target type.
    ASSERT_TRUE(QVForeignValueExport(kQVUInt16TypeInfo, kQVOne, exported.out()));
    EXPECT_EQ(Description(exported), "<foreign 16-bit unsigned integer 1>");
    Owned<QVValueRef> none;
    // A number is not something a pointer can be made from, and this refusal raises no error. The
    // overflow below does raise one, so a false result alone does not mean that an error is
    // pending.
    EXPECT_FALSE(QVForeignValueExport(kQVPointerTypeInfo, kQVOne, none.out()));
    EXPECT_FALSE(QVErrorIsPending());
    Owned<QVNumberRef> too_big(Real(70000));
    EXPECT_FALSE(QVForeignValueExport(kQVUInt16TypeInfo, too_big, none.out()));
    EXPECT_EQ(PendingErrorType(), kQVForeignExportErrorTypeInfo);
    QVErrorReset();

    // A moved value takes over the data.
    Contents pointer = Contents::Of<void*>(&pointer);
    Owned<QVValueRef> moved;
    ASSERT_TRUE(QVForeignValueCreateAndRelease(kQVPointerTypeInfo, pointer.bytes, moved.out()));
    EXPECT_EQ(*static_cast<void**>(QVForeignValueGetContentsPtr(moved)), &pointer);
    const QVForeignTypeDescriptor* descriptor = QVForeignTypeInfoGetDescriptor(kQVPointerTypeInfo);
    // For a pointer, defined means not null. Initializing sets it to null, after which it counts
    // as undefined.
    EXPECT_TRUE(descriptor->defined(pointer.bytes));
    ASSERT_TRUE(descriptor->initialize(pointer.bytes));
    EXPECT_FALSE(descriptor->defined(pointer.bytes));
}

TEST_F(ForeignTest, TypesWithoutDescribeOrHash) {
    const QVForeignPrimitiveType layout[] = {kQVForeignPrimitiveTypeUInt32};
    // Starts from a working descriptor and removes just the two functions, so that everything else
    // about the type still behaves.
    QVForeignTypeDescriptor plain = *QVForeignTypeInfoGetDescriptor(kQVUInt32TypeInfo);
    plain.layout = layout;
    plain.describe = nullptr;
    plain.hash = nullptr;
    Owned<QVTypeInfoRef> type;
    ASSERT_TRUE(QVForeignTypeInfoCreate(&plain, type.out()));
    Contents one = Contents::Of<uint32_t>(1);
    Owned<QVValueRef> value;
    ASSERT_TRUE(QVForeignValueCreate(type, one.bytes, value.out()));
    // The general description names the address of the value object, not of its contents.
    EXPECT_EQ(Description(value), PointerDescription("<foreign: %p>", value.get()));
    // Without a hash function every value of the type hashes to zero, which still agrees with
    // equality.
    EXPECT_EQ(QVValueHash(value), 0u);
}

// ---- Aggregates ---------------------------------------------------------------------------

TEST_F(ForeignTest, AggregatesHaveTheCLayout) {
    struct Case {
        const char* layout;
        size_t size;  // C's, tail padding included
        uint32_t fields;
    };
    // Padding follows the C rules. In "qa" the 8-byte field and the 1-byte field take 9 bytes and
    // are rounded up to 16; in "aq" seven bytes of padding come before the second field, which
    // gives 16 again. "ccc" needs no padding and stays at 3.
    const Case cases[] = {
        {"qa", 16, 2}, {"aq", 16, 2}, {"ai", 4, 2}, {"", 0, 0}, {"rnE", 16, 3}, {"ccc", 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        Owned<QVTypeInfoRef> type(Aggregate(c.layout));
        ASSERT_NE(type.get(), nullptr);
        const QVForeignTypeDescriptor* descriptor = QVForeignTypeInfoGetDescriptor(type);
        EXPECT_EQ(descriptor->size, c.size);
        EXPECT_EQ(descriptor->layout_size, c.fields);
        // Whatever its fields, an aggregate crosses over as a list with one element for each
        // field.
        EXPECT_EQ(descriptor->bridgetype, kQVProperListTypeInfo);
    }
    // A refused layout gives no type and raises no error, even when an accepted letter comes
    // first.
    EXPECT_EQ(Aggregate("x"), nullptr);
    EXPECT_EQ(Aggregate("qx"), nullptr);
    EXPECT_FALSE(QVErrorIsPending());
}

TEST_F(ForeignTest, AggregatesImportAndExportLists) {
    Owned<QVTypeInfoRef> type(Aggregate("qar"));
    ASSERT_NE(type.get(), nullptr);
    const QVForeignTypeDescriptor* descriptor = QVForeignTypeInfoGetDescriptor(type);
    // 8 bytes for the double, 1 for the boolean, 7 of padding and 8 for the pointer.
    ASSERT_EQ(descriptor->size, 24u);
    struct {
        double q;
        uint8_t a;
        void* r;
    } data = {2.5, 1, nullptr};
    // Ties the struct to the size checked above, so its address can stand in for the aggregate's
    // contents.
    static_assert(sizeof data == 24);
    Owned<QVValueRef> list;
    // Each field is imported through its own type: the double becomes a number, the byte a boolean
    // and the null pointer the null value.
    ASSERT_TRUE(descriptor->doimport(descriptor, &data, false, list.out()));
    EXPECT_EQ(Description(list), "[2.500000, true, <null>]");
    EXPECT_FALSE(QVProperListIsMutable(static_cast<QVProperListRef>(list.get())));

    // Back again, and with an element that is itself a foreign value of the field's bridge.
    decltype(data) written = {0, 0, &written};
    ASSERT_TRUE(descriptor->doexport(descriptor, list, false, &written));
    EXPECT_EQ(written.q, 2.5);
    EXPECT_EQ(written.a, 1);
    EXPECT_EQ(written.r, nullptr);
    // A 32-bit integer going into a double field. It gets there by way of the number both types
    // bridge to and arrives as 7.0.
    Contents seven = Contents::Of<int32_t>(7);
    Owned<QVValueRef> foreign_seven;
    ASSERT_TRUE(QVForeignValueCreate(kQVSInt32TypeInfo, seven.bytes, foreign_seven.out()));
    // A foreign pointer value is the way to pass an address that is not null, as the bridge of the
    // pointer type has only null to offer.
    Contents here = Contents::Of<void*>(&written);
    Owned<QVValueRef> pointer;
    ASSERT_TRUE(QVForeignValueCreate(kQVPointerTypeInfo, here.bytes, pointer.out()));
    Owned<QVProperListRef> mixed(List({foreign_seven, kQVTrue, pointer}));
    ASSERT_TRUE(descriptor->doexport(descriptor, mixed, false, &written));
    EXPECT_EQ(written.q, 7.0);
    EXPECT_EQ(written.r, &written);

    // Whole values of the aggregate compare their fields.
    Owned<QVValueRef> a, b;
    // One value comes from the struct and one from the list. The padding bytes between their
    // fields need not match, which is why fields have to be compared and hashed, not the whole
    // block.
    ASSERT_TRUE(QVForeignValueCreate(type, &data, a.out()));
    ASSERT_TRUE(QVForeignValueExport(type, list, b.out()));
    EXPECT_TRUE(QVValueIsEqualTo(a, b));
    EXPECT_EQ(QVValueHash(a), QVValueHash(b));
    EXPECT_EQ(Description(a), "<foreign aggregate>");
}

TEST_F(ForeignTest, AggregateExportFailures) {
    Owned<QVTypeInfoRef> type(Aggregate("qe"));
    ASSERT_NE(type.get(), nullptr);
    const QVForeignTypeDescriptor* descriptor = QVForeignTypeInfoGetDescriptor(type);
    unsigned char target[16] = {};

    // One element for two fields. The length mismatch is refused without an error.
    Owned<QVProperListRef> short_list(List({kQVOne}));
    EXPECT_FALSE(descriptor->doexport(descriptor, short_list, false, target));
    EXPECT_FALSE(QVErrorIsPending());

    Owned<QVStringRef> text(String("two"));
    // Field 1 takes the number and is written as 1.0 before field 2 meets the text, so this
    // failure comes halfway through the aggregate.
    Owned<QVProperListRef> wrong(List({kQVOne, text}));
    EXPECT_FALSE(descriptor->doexport(descriptor, wrong, false, target));
    QVErrorRef error = nullptr;
    ASSERT_TRUE(QVErrorCatch(error));
    // The catch handed over the reference; holding it here releases it at the end of the test.
    Owned<QVErrorRef> held(error);
    EXPECT_EQ(QVValueGetTypeInfo(error), kQVForeignAggregateExportErrorTypeInfo);
    // Fields are counted from 1 in the message, so the second element is field 2.
    EXPECT_EQ(Text(QVErrorGetMessage(error)), "error exporting aggregate field 2: type mismatch");
    double first;
    std::memcpy(&first, target, sizeof first);
    EXPECT_EQ(first, 1.0);  // earlier fields stay written

    // A field export that fails passes its message on as the reason.
    Owned<QVNumberRef> negative(Real(-1));
    Owned<QVProperListRef> overflow(List({kQVOne, negative}));
    EXPECT_FALSE(descriptor->doexport(descriptor, overflow, false, target));
    std::string message = CaughtMessage();
    // Searching backwards from position 0 can only match at the start, so this tests for a prefix.
    // What follows the prefix is the field's own message.
    EXPECT_EQ(message.rfind("error exporting aggregate field 2: error exporting foreign", 0), 0u)
        << message;

    // A pointer field takes null as a null pointer.
    Owned<QVTypeInfoRef> pointers(Aggregate("r"));
    ASSERT_NE(pointers.get(), nullptr);
    descriptor = QVForeignTypeInfoGetDescriptor(pointers);
    // Points to itself so that it is not null before the export.
    void* slot = &slot;
    Owned<QVProperListRef> null_list(List({kQVNull}));
    ASSERT_TRUE(descriptor->doexport(descriptor, null_list, false, &slot));
    EXPECT_EQ(slot, nullptr);
}

TEST_F(ForeignTest, PrimitiveCodes) {
    QVTypeInfoRef type = nullptr;
    size_t size = 0, alignment = 0;
    // Void is a code but has no type to hold a value, so it is refused just like the number 13,
    // which is no code at all.
    EXPECT_FALSE(QVForeignPrimitiveGetTypeInfo(kQVForeignPrimitiveTypeVoid, type, size, alignment));
    EXPECT_FALSE(QVForeignPrimitiveGetTypeInfo(13, type, size, alignment));
    ASSERT_TRUE(
        QVForeignPrimitiveGetTypeInfo(kQVForeignPrimitiveTypeSInt16, type, size, alignment));
    EXPECT_EQ(type, kQVSInt16TypeInfo);
    EXPECT_EQ(size, 2u);
    // Size and alignment are reported separately, since laying out an aggregate needs both.
    EXPECT_EQ(alignment, 2u);
    // Void does have a libffi type, as a function's return type may need one. For the number 13
    // the answer is null, so a caller has to check before passing it on.
    EXPECT_EQ(QVForeignPrimitiveGetLayoutType(kQVForeignPrimitiveTypeVoid), &ffi_type_void);
    EXPECT_EQ(QVForeignPrimitiveGetLayoutType(13), nullptr);
}

}  // namespace
