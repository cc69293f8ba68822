/*
 * Checks the pickle format byte for byte in both directions and shows that failed reads leave
 * nothing behind. Field tables describe plain structs; Read decodes a byte vector into such a
 * struct and Write turns the struct back into bytes, so most tests compare a literal encoding with
 * the result of each. Read can work over a memory stream, which knows its length, or over an
 * opaque one, which does not, because the reader treats arrays differently in the two cases.
 * Records filled by Read own what they point to and must be released.
 */
#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/pickle.h"
#include "pickle_records.h"
#include "value_text.h"

namespace {

using namespace pickle_records;
using PickleTest = FoundationTest;
using Bytes = std::vector<uint8_t>;

// A stream over bytes that cannot say how many are left: arrays are read element by element.
struct Opaque {
    // Borrowed from the test's vector, which has to outlive the stream.
    const uint8_t* bytes;
    size_t length;
    size_t position;
};

bool OpaqueRead(QVStreamRef stream, void* buffer, size_t count) {
    // The state lives in the extra bytes that QVStreamCreate reserved inside the stream, so it
    // goes away with the stream.
    auto& opaque = *static_cast<Opaque*>(QVStreamGetExtraBytesPtr(stream));
    // position never passes length, so the subtraction cannot wrap, whereas position + count could
    // overflow for a huge count. A short read fails as a whole and moves nothing.
    if (opaque.length - opaque.position < count) return false;
    std::memcpy(buffer, opaque.bytes + opaque.position, count);
    opaque.position += count;
    return true;
}

// Nothing to free: the state is part of the stream and the bytes belong to the test.
bool OpaqueDestroy(QVStreamRef) {
    return true;
}

// Only destroy and read are supplied. The null entries are what keep the reader from learning how
// much is left.
const QVStreamCallbacks kOpaqueCallbacks = {OpaqueDestroy, nullptr, nullptr, OpaqueRead,
                                            nullptr,       nullptr, nullptr, nullptr,
                                            nullptr,       nullptr, nullptr};

// Gives the caller a reference to release. The stream must not be used after bytes is gone, since
// the opaque kind reads straight from the vector.
QVStreamRef Input(const Bytes& bytes, bool can_tell = true) {
    QVStreamRef stream = nullptr;
    if (can_tell) {
        Made(QVMemoryInputStreamCreate(bytes.data(), bytes.size(), stream));
    } else {
        // The extra bytes exist only once the stream does, so they are filled in after creation.
        Made(QVStreamCreate(&kOpaqueCallbacks, sizeof(Opaque), stream));
        *static_cast<Opaque*>(QVStreamGetExtraBytesPtr(stream)) = {bytes.data(), bytes.size(), 0};
    }
    return stream;
}

template <typename Record>
bool Read(const QVPickleRecordInfo& info, const Bytes& bytes, Record& r_record,
          bool can_tell = true) {
    Owned<QVStreamRef> stream(Input(bytes, can_tell));
    // Clears the record without releasing what it held, so a caller that reuses one must release
    // its contents first. Starting from null also means a null seen after a failure is not left
    // over from an earlier read.
    std::memset(&r_record, 0, sizeof r_record);
    return QVPickleRead(stream, &info, &r_record);
}

// The bytes a write gives, or {0xEE} when it fails.
template <typename Record>
Bytes Write(const QVPickleRecordInfo& info, Record& record) {
    Owned<QVStreamRef> stream;
    if (!QVMemoryOutputStreamCreate(stream.out())) return {0xEE};
    if (!QVPickleWrite(stream, &info, &record)) return {0xEE};
    void* block;
    size_t length;
    // Finishing hands the block to this function, which copies it into the vector and then has to
    // free it itself.
    if (!QVMemoryOutputStreamFinish(stream, block, length)) return {0xEE};
    Bytes bytes(static_cast<uint8_t*>(block), static_cast<uint8_t*>(block) + length);
    QVMemoryDeallocate(block);
    return bytes;
}

// ---- Single fields --------------------------------------------------------------------------

struct OneIndex {
    uint32_t value;
};
// Tables with a single field put one encoding on the wire with nothing around it, so a test can
// compare the whole output.
const QVPickleFieldInfo kOneIndexFields[] = {
    {kQVPickleFieldKindUIndex, "value", offsetof(OneIndex, value), 0, nullptr},
    {kQVPickleFieldKindEnd, nullptr, 0, 0, nullptr}};
const QVPickleRecordInfo kOneIndex = {sizeof(OneIndex), kOneIndexFields};

struct OneValue {
    QVValueRef value;
};
const QVPickleFieldInfo kOneValueFields[] = {
    {kQVPickleFieldKindValue, "value", offsetof(OneValue, value), 0, nullptr},
    {kQVPickleFieldKindEnd, nullptr, 0, 0, nullptr}};
const QVPickleRecordInfo kOneValue = {sizeof(OneValue), kOneValueFields};

struct OneType {
    QVTypeInfoRef type;
};
const QVPickleFieldInfo kOneTypeFields[] = {
    {kQVPickleFieldKindTypeInfo, "type", offsetof(OneType, type), 0, nullptr},
    {kQVPickleFieldKindEnd, nullptr, 0, 0, nullptr}};
const QVPickleRecordInfo kOneType = {sizeof(OneType), kOneTypeFields};

// A varint holds seven bits a byte, lowest group first, with the top bit set on every byte but the
// last. For 300 the low group is 0x2C, sent as AC, and the rest is 2, sent as 02. 0xFFFFFFFF fills
// four groups and leaves four bits for the fifth byte, 0F.
TEST_F(PickleTest, Varints) {
    const std::pair<uint32_t, Bytes> cases[] = {
        {0, {0x00}},
        {127, {0x7F}},
        {128, {0x80, 0x01}},
        {300, {0xAC, 0x02}},
        {0xFFFFFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}},
    };
    for (const auto& [value, bytes] : cases) {
        OneIndex record = {value};
        EXPECT_EQ(Write(kOneIndex, record), bytes) << value;
        OneIndex read;
        ASSERT_TRUE(Read(kOneIndex, bytes, read));
        EXPECT_EQ(read.value, value);
    }
    // Groups beyond 32 bits wrap around: the shift is taken modulo 32.
    OneIndex read;
    // The sixth byte would be shifted by 35, which is 3 modulo 32, so its 1 lands on bit 3 and the
    // result is 8.
    ASSERT_TRUE(Read(kOneIndex, {0x80, 0x80, 0x80, 0x80, 0x80, 0x01}, read));
    EXPECT_EQ(read.value, 1u << 3);
    // The top bit promises another byte that never comes.
    EXPECT_FALSE(Read(kOneIndex, {0x80}, read));
}

// A value is a tag byte followed by whatever that tag needs. Common constants are a tag alone,
// integers are split into 06 for positive and 07 for negative with the magnitude as a varint, and
// containers give a count and then their elements.
TEST_F(PickleTest, TaggedValuesByteForByte) {
    struct Case {
        const char* what;
        Bytes bytes;
        std::string description;  // of the value read back
        bool same_bytes_back;     // reals 0, 1 and -1 come back as the shared integers
    };
    // The most negative integer has magnitude 0x80000000: four empty groups, then 8 shifted by 28.
    // Reals are eight bytes, highest first. An array key is a bare name without a tag, so 0F 01 01
    // 6B 04 maps k to 1.
    const Case cases[] = {
        {"null", {0x00}, "<null>", true},
        {"true", {0x01}, "true", true},
        {"false", {0x02}, "false", true},
        {"0", {0x03}, "0", true},
        {"1", {0x04}, "1", true},
        {"-1", {0x05}, "-1", true},
        {"42", {0x06, 0x2A}, "42", true},
        {"-42", {0x07, 0x2A}, "-42", true},
        {"most negative", {0x07, 0x80, 0x80, 0x80, 0x80, 0x08}, "-2147483648", true},
        {"real 1.0", {0x09}, "1", false},
        {"real 2.5", {0x0B, 0x40, 0x04, 0, 0, 0, 0, 0, 0}, "2.500000", true},
        {"name", {0x0C, 0x02, 0x68, 0x69}, "hi", true},
        {"string", {0x0D, 0x03, 0x61, 0x62, 0x63}, "\"abc\"", true},
        {"utf-8 string", {0x0D, 0x02, 0xC3, 0xA9}, "\"\xE9\"", true},
        {"data", {0x0E, 0x02, 0x01, 0x02}, "", true},
        {"empty array", {0x0F, 0x00}, "", true},
        {"array", {0x0F, 0x01, 0x01, 0x6B, 0x04}, "", true},
        {"list", {0x10, 0x03, 0x04, 0x01, 0x10, 0x00}, "[1, true, []]", true},
        {"named type", {0x12, 0x01, 0x54}, "<type: T>", true},
        {"string type", {0x19}, "<type: tessaly.lang.string>", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OneValue record;
        ASSERT_TRUE(Read(kOneValue, c.bytes, record));
        // Takes over the reference the read made before any check can leave the loop body.
        // record.value stays usable for the write below.
        Owned<QVValueRef> value(record.value);
        // An empty description turns off the text check for its case.
        if (!c.description.empty()) {
            EXPECT_EQ(Description(value), c.description);
        }
        if (c.same_bytes_back) {
            EXPECT_EQ(Write(kOneValue, record), c.bytes);
        }
    }
    // Arrays and lists come back mutable, as built.
    OneValue list;
    ASSERT_TRUE(Read(kOneValue, {0x10, 0x00}, list));
    Owned<QVValueRef> held(list.value);
    EXPECT_TRUE(QVProperListIsMutable(static_cast<QVProperListRef>(list.value)));
}

TEST_F(PickleTest, NumbersAreWrittenInTheirShortestForm) {
    struct Case {
        double real;
        bool integer;
        Bytes bytes;
    };
    // The number's type decides the form, not its size alone: the real 1.0 is 09, though the
    // integer 1 would be 04. Negative zero shares the form of 0.0, so its sign does not survive.
    const Case cases[] = {
        {1.0, false, {0x09}},
        {0.0, false, {0x08}},
        {-0.0, false, {0x08}},
        {-1.0, false, {0x0A}},
        {2.5, false, {0x0B, 0x40, 0x04, 0, 0, 0, 0, 0, 0}},
        {2, true, {0x06, 0x02}},
        {-2, true, {0x07, 0x02}},
        {-2147483648.0, true, {0x07, 0x80, 0x80, 0x80, 0x80, 0x08}},
    };
    for (const Case& c : cases) {
        QVNumberRef number;
        // The cast is exact for the integer rows, the lowest 32-bit value included.
        ASSERT_TRUE(c.integer ? QVNumberCreateWithInteger(int32_t(c.real), number)
                              : QVNumberCreateWithReal(c.real, number));
        Owned<QVNumberRef> held(number);
        // The record only borrows the number; held keeps it alive during the write.
        OneValue record = {number};
        EXPECT_EQ(Write(kOneValue, record), c.bytes) << c.real;
    }
    // Kinds without a form fail the write.
    Owned<QVSetRef> set(QVValueRetain(kQVEmptySet));
    OneValue record = {set.get()};
    EXPECT_EQ(Write(kOneValue, record), Bytes{0xEE});
}

// Types nest by prefix: 13 makes the type after it optional. The handler reads as 1E, two
// parameters, mode 00 with 17, mode 02 with the optional string 13 19, and last the return type
// 15.
TEST_F(PickleTest, TypeEncodings) {
    struct Case {
        const char* what;
        Bytes bytes;
    };
    // Each reads as a kind-7 field and as a tagged value, and writes back the same bytes.
    const Case cases[] = {
        {"alias", {0x11, 0x01, 0x41, 0x17}},
        {"named", {0x12, 0x01, 0x4E}},
        {"optional", {0x13, 0x19}},
        {"any", {0x14}},
        {"null", {0x15}},
        {"proper list", {0x1C}},
        {"handler", {0x1E, 0x02, 0x00, 0x17, 0x02, 0x13, 0x19, 0x15}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OneType field;
        ASSERT_TRUE(Read(kOneType, c.bytes, field));
        Owned<QVTypeInfoRef> type(field.type);
        ASSERT_NE(type.get(), nullptr);
        EXPECT_EQ(Write(kOneType, field), c.bytes);
        OneValue value;
        ASSERT_TRUE(Read(kOneValue, c.bytes, value));
        // The second read made a reference of its own, so it needs its own owner even though both
        // point to the same type.
        Owned<QVValueRef> held(value.value);
        EXPECT_EQ(value.value, static_cast<QVValueRef>(type.get()));  // interned alike
    }
    // Record and error types are written as one byte and read back as nothing.
    QVRecordTypeFieldInfo no_fields[] = {{nullptr, nullptr}};
    Owned<QVTypeInfoRef> record_type;
    // The count of 0 is what makes the record type empty; the one array entry is there because C++
    // has no arrays of length zero.
    ASSERT_TRUE(QVRecordTypeInfoCreate(no_fields, 0, record_type.out()));
    // Borrowed from record_type, so the next read may overwrite the field without releasing it.
    OneType field = {record_type};
    EXPECT_EQ(Write(kOneType, field), Bytes{0x1D});
    ASSERT_TRUE(Read(kOneType, {0x1D}, field));
    // A null type here comes with a successful read, so the return value is the only way to tell
    // it from a failure. An alias to such a type does fail, as the bad cases show.
    EXPECT_EQ(field.type, nullptr);
    ASSERT_TRUE(Read(kOneType, {0x1F}, field));
    EXPECT_EQ(field.type, nullptr);
    // Unknown tags, an alias whose target is nothing, and a bad mode fail.
    for (const Bytes& bad :
         {Bytes{0x20}, Bytes{0x11, 0x01, 0x41, 0x1D}, Bytes{0x1E, 0x01, 0x07, 0x17, 0x15}}) {
        EXPECT_FALSE(Read(kOneType, bad, field));
        EXPECT_EQ(field.type, nullptr);
    }
    OneValue value;
    EXPECT_FALSE(Read(kOneValue, {0x20}, value));
}

// ---- Whole records ----------------------------------------------------------------------

struct Block {
    // Followed by four bytes of padding, because the pointer after it must be aligned to 8.
    uint32_t number;
    uint8_t* bytes;
    uint32_t count;
};
const QVPickleFieldInfo kBlockFields[] = {
    {kQVPickleFieldKindUIndex, "number", offsetof(Block, number), 0, nullptr},
    {kQVPickleFieldKindBytes, "bytes", offsetof(Block, bytes), offsetof(Block, count), nullptr},
    {kQVPickleFieldKindEnd, nullptr, 0, 0, nullptr}};
const QVPickleRecordInfo kBlock = {sizeof(Block), kBlockFields};

TEST_F(PickleTest, AByteBlockRecord) {
    // Fixes the padded layout on 64-bit platforms, so the test is known to cover fields that do
    // not sit next to each other.
    static_assert(offsetof(Block, bytes) == 8 && offsetof(Block, count) == 16);
    const Bytes bytes = {0x05, 0x03, 0x41, 0x42, 0x43};
    Block block;
    ASSERT_TRUE(Read(kBlock, bytes, block));
    EXPECT_EQ(block.number, 5u);
    ASSERT_EQ(block.count, 3u);
    EXPECT_EQ(std::memcmp(block.bytes, "ABC", 3), 0);
    EXPECT_EQ(Write(kBlock, block), bytes);
    // Release walks the same table as the read, so it must be given the matching record info.
    QVPickleRelease(&kBlock, &block);
    EXPECT_EQ(block.bytes, nullptr);
}

// Single fields carry no tag, since the table already says what they are; only the value field and
// the elements of value arrays do. Arrays start with their count.
const Bytes kEverythingBytes = {
    0x01,                                      // flag
    0xAC, 0x02,                                // index 300
    0x02,                                      // choice
    0x10, 0x02, 0x06, 0x07, 0x0D, 0x01, 0x7A,  // value [7, "z"]
    0x02, 0x6F, 0x6B,                          // string "ok"
    0x01, 0x6E,                                // name "n"
    0x13, 0x17,                                // type: optional number
    0x02, 0xFF, 0x00,                          // bytes
    0x03, 0x01, 0x80, 0x01, 0x00,              // indices 1, 128, 0
    0x02, 0x01, 0x0A,                          // values true, -1.0 read as -1
    0x02, 0x01, 0x61, 0x01, 0x62,              // names a, b
    0x01, 0x18,                                // types: name
    0x02, 0x05, 0x01, 0x70, 0x06, 0x00,        // points {5, "p"}, {6, ""}
    0x02, 0x03, 0x04, 0x07, 0x01,              // variants: shape 1, mark true
};

// Reads every field kind at once, checks a sample of the members, writes the record back and
// releases it. The write has to come before the release, which empties the record.
TEST_F(PickleTest, ARecordWithEveryFieldKindRoundTrips) {
    Everything record;
    ASSERT_TRUE(Read(kEverything, kEverythingBytes, record));
    EXPECT_EQ(record.flag, 1);
    EXPECT_EQ(record.index, 300u);
    EXPECT_EQ(Description(record.value), "[7, \"z\"]");
    EXPECT_EQ(Text(record.string), "ok");
    EXPECT_EQ(Text(QVNameGetString(record.name)), "n");
    EXPECT_TRUE(QVTypeInfoIsOptional(record.type));
    ASSERT_EQ(record.index_count, 3u);
    EXPECT_EQ(record.indices[1], 128u);
    ASSERT_EQ(record.point_count, 2u);
    EXPECT_EQ(record.points[1].x, 6u);
    EXPECT_EQ(Text(record.points[0].label), "p");
    ASSERT_EQ(record.variant_count, 2u);
    // The elements are untyped pointers, so the cast relies on the tag: 3 was read first, hence
    // Shape.
    auto shape = static_cast<Shape*>(record.variants[0]);
    EXPECT_EQ(shape->tag, 3u);
    // Compared by address: the value 1 comes back as the shared constant, not as a new number.
    EXPECT_EQ(shape->value, static_cast<QVValueRef>(kQVOne));
    EXPECT_EQ(static_cast<Mark*>(record.variants[1])->flag, 1);
    // The real -1.0 comes back as the shared integer, which writes 05.
    Bytes expected = kEverythingBytes;
    // Byte 28 is the second element of the values array: the fields up to the indices take bytes 0
    // to 25, the count is 26 and true is 27. Adding bytes earlier in the constant moves this
    // position.
    expected[28] = 0x05;
    EXPECT_EQ(Write(kEverything, record), expected);
    QVPickleRelease(&kEverything, &record);
    EXPECT_EQ(record.value, nullptr);
    EXPECT_EQ(record.points, nullptr);
    EXPECT_EQ(record.point_count, 0u);
    EXPECT_EQ(record.variants, nullptr);
}

// Several records follow one another on a stream: a read leaves it just after its record,
// the fields read through the stream's own typed calls included.
TEST_F(PickleTest, AReadLeavesTheStreamJustAfterItsRecord) {
    Bytes real_then_string = {0x0B, 0x40, 0x04, 0, 0, 0, 0, 0, 0};
    Bytes data = {0x0E, 0x03, 0x01, 0x02, 0x03};
    struct Case {
        const char* what;
        const QVPickleRecordInfo* info;
        Bytes bytes;
    };
    const Case cases[] = {
        {"every field", &kEverything, kEverythingBytes},
        {"a real", &kOneValue, real_then_string},
        {"data", &kOneValue, data},
        {"an index", &kOneIndex, {0xAC, 0x02}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes twice = c.bytes;
        twice.insert(twice.end(), c.bytes.begin(), c.bytes.end());
        // A marker after the two copies. Finding it intact at the end shows that the second read
        // took nothing beyond its record.
        twice.push_back(0x2A);
        Owned<QVStreamRef> stream(Input(twice));
        for (int round = 0; round < 2; ++round) {
            // Raw storage big enough for the largest record in the table and aligned for its
            // pointers, cleared anew in each round because the read is called directly here.
            alignas(8) unsigned char record[sizeof(Everything)] = {};
            ASSERT_TRUE(QVPickleRead(stream, c.info, record));
            uint64_t position = 0;
            ASSERT_TRUE(QVStreamTell(stream, position));
            // Two bytes of index give 2 after the first round and 4 after the second.
            EXPECT_EQ(position, (round + 1) * c.bytes.size());
            QVPickleRelease(c.info, record);
        }
        uint8_t last = 0;
        ASSERT_TRUE(QVStreamRead(stream, &last, 1));
        EXPECT_EQ(last, 0x2A);
    }
}

// ---- Failures ---------------------------------------------------------------------------

TEST_F(PickleTest, EveryTruncationFailsWithTheRecordEmptied) {
    // Cut anywhere, through a stream that tells its length and through one that cannot, the
    // read fails and releases what it made (the sanitizer build checks for leaks).
    for (bool can_tell : {true, false}) {
        // Stops one short of the full length, so each cut lacks at least the final byte. A cut at
        // 11, for instance, ends after a complete value and before the string, so a value already
        // made has to be released again.
        for (size_t length = 0; length < kEverythingBytes.size(); ++length) {
            SCOPED_TRACE(std::to_string(length) + (can_tell ? " told" : " opaque"));
            Bytes cut(kEverythingBytes.begin(), kEverythingBytes.begin() + length);
            Everything record;
            EXPECT_FALSE(Read(kEverything, cut, record, can_tell));
            EXPECT_EQ(record.value, nullptr);
            EXPECT_EQ(record.string, nullptr);
            EXPECT_EQ(record.type, nullptr);
            EXPECT_EQ(record.values, nullptr);
            EXPECT_EQ(record.points, nullptr);
            EXPECT_EQ(record.variants, nullptr);
        }
    }
}

struct Points {
    Point* points;
    uint32_t count;
};
const QVPickleFieldInfo kPointsFields[] = {
    {kQVPickleFieldKindRecordArray, "points", offsetof(Points, points), offsetof(Points, count),
     &kPoint},
    {kQVPickleFieldKindEnd, nullptr, 0, 0, nullptr}};
const QVPickleRecordInfo kPoints = {sizeof(Points), kPointsFields};

TEST_F(PickleTest, OversizedCountsFailBeforeAllocating) {
    // A count of four thousand million elements with nothing after it.
    const Bytes huge = {0xFF, 0xFF, 0xFF, 0xFF, 0x0F};
    Points points;
    // The memory stream knows that nothing follows, so the count can be refused at once.
    EXPECT_FALSE(Read(kPoints, huge, points));
    EXPECT_EQ(points.points, nullptr);
    // A stream that cannot tell grows the array as elements arrive, and fails when they stop.
    Bytes some = huge;
    // Each pair is one point, x of 1 and an empty label. The 600 points already built must be
    // released when the 601st is missing.
    for (int i = 0; i < 600; ++i) {
        some.push_back(0x01);
        some.push_back(0x00);
    }
    EXPECT_FALSE(Read(kPoints, some, points, false));
    EXPECT_EQ(points.points, nullptr);
    OneValue value;
    // String, data, array and list each put a count right after the tag, so the same huge count is
    // tried on all four and on both kinds of stream.
    for (uint8_t tag : {0x0D, 0x0E, 0x0F, 0x10}) {
        Bytes bytes = huge;
        bytes.insert(bytes.begin(), tag);
        EXPECT_FALSE(Read(kOneValue, bytes, value)) << int(tag);
        EXPECT_FALSE(Read(kOneValue, bytes, value, false)) << int(tag);
    }
    OneType type;
    // The same count as the number of a handler's parameters.
    EXPECT_FALSE(Read(kOneType, {0x1E, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F}, type));
}

struct Names {
    QVNameRef* names;
    uint32_t count;
};
const QVPickleFieldInfo kNamesFields[] = {
    {kQVPickleFieldKindNameArray, "names", offsetof(Names, names), offsetof(Names, count), nullptr},
    {kQVPickleFieldKindEnd, nullptr, 0, 0, nullptr}};
const QVPickleRecordInfo kNames = {sizeof(Names), kNamesFields};

// A name read from bytes is the very record the table holds for its text, whatever the text
// and however the name was first made; case variants stay apart within one group.
TEST_F(PickleTest, NamesReadAreTheTablesNames) {
    // A group keyed by a name first stored as UTF-16, one made from a native string, an index.
    Owned<QVStringRef> utf16;
    // The text would fit a native string too, but is deliberately stored in the other form to show
    // that lookup goes by characters, not by storage.
    ASSERT_TRUE(QVStringCreateUnicodeWithChars(u"Gizmo", 5, utf16.out()));
    Owned<QVNameRef> gizmo, widget, twelve;
    ASSERT_TRUE(QVNameCreate(utf16, gizmo.out()));
    ASSERT_TRUE(QVNameCreateWithNativeChars("widget", 6, widget.out()));
    ASSERT_TRUE(QVNameCreateWithIndex(12, twelve.out()));
    // Long enough for its length to need two varint bytes.
    const std::string long_text(300, 'q');
    struct Case {
        std::string utf8;      // the bytes on the wire
        std::u16string chars;  // the name's text
        QVNameRef existing;    // the record expected, or null for a new one
    };
    // The expected records are borrowed from the owners above. "012" must not be taken for the
    // index 12, as the leading zero is part of its text. The arrow literal is split because a hex
    // escape would swallow the b as another digit.
    const Case cases[] = {
        {"Gizmo", u"Gizmo", gizmo},
        {"widget", u"widget", widget},
        {"12", u"12", twelve},
        {"gizmo", u"gizmo", nullptr},
        {"012", u"012", nullptr},
        {"", u"", kQVEmptyName},
        {"caf\xC3\xA9", u"caf\u00E9", nullptr},
        {"a\xE2\x86\x92"
         "b",
         u"a\u2192b", nullptr},
        {long_text, std::u16string(300, u'q'), nullptr},
    };
    // The count is written as a single byte, which holds as long as there are fewer than 128
    // cases.
    Bytes bytes = {uint8_t(std::size(cases))};
    for (const Case& c : cases) {
        // Two groups of seven bits reach 0x3FFF, the most the branch below can write.
        ASSERT_LT(c.utf8.size(), 0x4000u);
        if (c.utf8.size() < 0x80) {
            bytes.push_back(uint8_t(c.utf8.size()));
        } else {
            // For 300 this gives 0x2C with the top bit set, AC, and the next line adds 02.
            bytes.push_back(uint8_t(0x80 | (c.utf8.size() & 0x7F)));
            bytes.push_back(uint8_t(c.utf8.size() >> 7));
        }
        bytes.insert(bytes.end(), c.utf8.begin(), c.utf8.end());
    }
    for (bool can_tell : {true, false}) {
        SCOPED_TRACE(can_tell ? "told" : "opaque");
        // Released however the case ends, so a check failing under an allocation failure
        // leaks nothing.
        struct Held {
            // Cleared at the start, so the destructor never follows a stray pointer.
            Names names{};
            ~Held() { QVPickleRelease(&kNames, &names); }
        } held;
        Names& names = held.names;
        ASSERT_TRUE(Read(kNames, bytes, names, can_tell));
        ASSERT_EQ(names.count, std::size(cases));
        for (uint32_t i = 0; i < names.count; ++i) {
            const Case& c = cases[i];
            SCOPED_TRACE(c.utf8);
            // Borrowed from the array, which held releases; an owner here would release it twice.
            QVNameRef name = names.names[i];
            Owned<QVNameRef> made;
            // Making the name again from its UTF-16 text must lead to the same record, so
            // addresses are compared.
            ASSERT_TRUE(QVNameCreateWithChars(c.chars.data(), c.chars.size(), made.out()));
            EXPECT_EQ(name, made.get());
            if (c.existing != nullptr) {
                EXPECT_EQ(name, c.existing);
            }
            Owned<QVStringRef> text;
            ASSERT_TRUE(QVStringCreateWithChars(c.chars.data(), c.chars.size(), text.out()));
            // The comparison has to be exact, or Gizmo would pass for gizmo.
            EXPECT_TRUE(QVStringIsEqualTo(QVNameGetString(name), text, kQVStringCompareExact));
        }
        // Element 3 is "gizmo", so this index depends on the order of the cases. It is a record
        // apart from Gizmo, yet its search key is Gizmo, the name its group was first made with.
        EXPECT_NE(names.names[3], gizmo.get());
        EXPECT_EQ(QVNameGetCaselessSearchKey(names.names[3]), gizmo.get());
    }
}

struct Empties {
    void* records;
    uint32_t count;
};
const QVPickleFieldInfo kNoFields[] = {{kQVPickleFieldKindEnd, nullptr, 0, 0, nullptr}};
// Each element takes 4 bytes in memory and none on the wire.
const QVPickleRecordInfo kEmpty = {4, kNoFields};
const QVPickleFieldInfo kEmptiesFields[] = {
    {kQVPickleFieldKindRecordArray, "records", offsetof(Empties, records), offsetof(Empties, count),
     &kEmpty},
    {kQVPickleFieldKindEnd, nullptr, 0, 0, nullptr}};
const QVPickleRecordInfo kEmpties = {sizeof(Empties), kEmptiesFields};

TEST_F(PickleTest, RecordsWithoutBytesNeedNoneOnTheWire) {
    Empties empties;
    // A count of ten with nothing after it is valid here, so the check against the bytes left must
    // not assume that an element needs at least one.
    ASSERT_TRUE(Read(kEmpties, {0x0A}, empties));
    EXPECT_EQ(empties.count, 10u);
    EXPECT_EQ(Write(kEmpties, empties), Bytes{0x0A});
    QVPickleRelease(&kEmpties, &empties);
}

TEST_F(PickleTest, DeepNestingFails) {
    Bytes nested;
    // Each pair opens a list with one element, the next list, and the null pushed after the loop
    // would be the innermost value. The input is complete, so it is the depth alone that makes it
    // fail.
    for (int i = 0; i < 100000; ++i) {
        nested.push_back(0x10);
        nested.push_back(0x01);
    }
    nested.push_back(0x00);
    OneValue value;
    EXPECT_FALSE(Read(kOneValue, nested, value));
    // Types nest as well, so a long run of optionals must be refused in the same way.
    Bytes optionals(100000, 0x13);
    optionals.push_back(0x17);
    EXPECT_FALSE(Read(kOneValue, optionals, value));
    // Modest nesting reads.
    Bytes shallow = {0x10, 0x01, 0x10, 0x01, 0x10, 0x00};
    // Two lists of one element around an empty one.
    ASSERT_TRUE(Read(kOneValue, shallow, value));
    EXPECT_EQ(Description(value.value), "[[[]]]");
    // No owner took this value, so it is released by hand.
    QVValueRelease(value.value);
}

struct Variants {
    // Each entry points to a record of its own, whose kind depends on its tag.
    void** elements;
    uint32_t count;
};
const QVPickleFieldInfo kVariantsFields[] = {
    {kQVPickleFieldKindVariantArray, "elements", offsetof(Variants, elements),
     offsetof(Variants, count), &kVariants},
    {kQVPickleFieldKindEnd, nullptr, 0, 0, nullptr}};
const QVPickleRecordInfo kVariantsInfo = {sizeof(Variants), kVariantsFields};

TEST_F(PickleTest, VariantTags) {
    Variants variants;
    // One element with tag 7, a Mark whose flag is false.
    ASSERT_TRUE(Read(kVariantsInfo, {0x01, 0x07, 0x00}, variants));
    EXPECT_EQ(variants.count, 1u);
    QVPickleRelease(&kVariantsInfo, &variants);
    // No case, a case without a record, and a tag at or above 0x7FFFFFFF.
    for (const Bytes& bad :
         {Bytes{0x01, 0x05}, Bytes{0x01, 0x09}, Bytes{0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x07},
          Bytes{0x02, 0x03, 0x04, 0x05}}) {
        // The last case fails on its second element, tag 5, after a Shape has been read, so the
        // array and that Shape must be released too.
        EXPECT_FALSE(Read(kVariantsInfo, bad, variants));
        EXPECT_EQ(variants.elements, nullptr);
    }
    // Writing an element whose tag has no case fails.
    Mark mark = {5, 1};
    // The array and its element are locals here, so this record must never be passed to
    // QVPickleRelease.
    void* element = &mark;
    Variants unknown = {&element, 1};
    EXPECT_EQ(Write(kVariantsInfo, unknown), Bytes{0xEE});
}

}  // namespace
