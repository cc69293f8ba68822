/*
 * Checks the stream calls: typed numbers and values in their byte encoding, the memory input and
 * output streams, and streams built on a client's own callback table. Most reading tests follow
 * one path: hex text becomes bytes, the bytes become an input stream, and a typed read is compared
 * with an expected value. The same bytes are then cut short to show that a failed read leaves its
 * output alone and raises no error. Small callback tables defined here stand in for streams that
 * lack some operation. State of such client streams lives in the extra bytes that the library
 * allocates with the stream.
 */
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "foundation/stream.h"
#include "foundation_fixture.h"

namespace {

using StreamTest = FoundationTest;

// "01 02 ff" as bytes.
std::string Bytes(const std::string& hex) {
    std::string bytes;
    // The step varies, so the loop header has none: a space advances by one, a pair of digits by
    // two. "01 ff" gives the two bytes 1 and 255.
    for (size_t i = 0; i < hex.size();) {
        if (hex[i] == ' ') {
            ++i;
            continue;
        }
        bytes.push_back(char(std::stoi(hex.substr(i, 2), nullptr, 16)));
        i += 2;
    }
    return bytes;
}

std::string Hex(const std::string& bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    // Taking each byte as unsigned matters: with a signed char, 0xff would be -1 and the shift
    // would give a negative index into the digits.
    for (unsigned char byte : bytes) {
        if (!hex.empty()) hex += ' ';
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 15];
    }
    return hex;
}

// What the memory output stream's extra bytes hold.
struct OutputState {
    // StateOf casts the stream's extra bytes to this struct, so the order and size of these fields
    // must match what the memory output stream keeps there.
    void* buffer;
    uint64_t length;
    uint64_t capacity;
};

// Valid for memory output streams only, and only while the stream lives, because the reference
// points into the stream's own storage.
OutputState& StateOf(QVStreamRef stream) {
    return *static_cast<OutputState*>(QVStreamGetExtraBytesPtr(stream));
}

// The bytes written so far; the stream is empty afterwards.
std::string Finish(QVStreamRef stream) {
    void* bytes = nullptr;
    size_t length = 0;
    if (!QVMemoryOutputStreamFinish(stream, bytes, length)) return "(failed)";
    std::string text(static_cast<const char*>(bytes), length);
    // Finishing hands the buffer to the caller, so it is freed here after its bytes are copied.
    // The stream no longer refers to it.
    QVMemoryDeallocate(bytes);
    return text;
}

// Every test keeps the bytes in a string that outlives the stream. Keep to that in new tests, and
// do not pass a temporary. The caller owns the stream.
QVStreamRef Input(const std::string& bytes) {
    QVStreamRef stream = nullptr;
    Made(QVMemoryInputStreamCreate(bytes.data(), bytes.size(), stream));
    return stream;
}

uint64_t Tell(QVStreamRef stream) {
    // Starts from a value that the tests do not expect, so a failed call cannot pass for position
    // 0.
    uint64_t position = UINT64_MAX;
    Made(QVStreamTell(stream, position));
    return position;
}

// Goes straight to the callback table, so the stream must supply is_finished. The memory streams
// do.
bool IsFinished(QVStreamRef stream) {
    bool finished = false;
    Made(QVStreamGetCallbacks(stream)->is_finished(stream, finished));
    return finished;
}

std::string Text(QVStringRef string) {
    if (Missing(string)) return {};
    std::string text(QVStringGetLength(string), '\0');
    QVStringGetNativeChars(string, {0, uint32_t(text.size())}, text.data());
    return text;
}

// ---- Typed numbers --------------------------------------------------------------------------

struct NumberCase {
    // Labels the case in failure messages, since the loop runs many cases through the same checks.
    const char* what;
    std::function<bool(QVStreamRef)> write;
    std::function<bool(QVStreamRef)> read_matches;  // reads and compares with the written value
    // The expected encoding serves both directions: the writer must produce it and the reader is
    // fed it directly. A mistake shared by writer and reader therefore cannot cancel out.
    std::string bytes;
};

template <typename T>
NumberCase Number(const char* what, bool (*write)(QVStreamRef, T), bool (*read)(QVStreamRef, T&),
                  T value, const char* hex) {
    // Wraps the typed calls in closures that take only a stream, so cases of different number
    // types fit in one array. Everything is captured by value, because the closures outlive this
    // call.
    return {what, [=](QVStreamRef stream) { return write(stream, value); },
            [=](QVStreamRef stream) {
                T got{};
                // Comparing the raw bytes tells -0.0 from 0.0, which == would treat as equal.
                return read(stream, got) && std::memcmp(&got, &value, sizeof value) == 0;
            },
            Bytes(hex)};
}

// Two traces: -2 as a 16-bit integer is 0xfffe and is written ff fe. The double -2.5 is -1.25 * 2,
// so its sign and exponent give c00 and the fraction .25 gives 4, written c0 04 and six zero
// bytes.
TEST_F(StreamTest, TypedNumbersAreMostSignificantByteFirst) {
    const NumberCase cases[] = {
        Number<uint8_t>("u8", QVStreamWriteUInt8, QVStreamReadUInt8, 0xAB, "ab"),
        Number<int8_t>("i8 -1", QVStreamWriteInt8, QVStreamReadInt8, -1, "ff"),
        Number<uint16_t>("u16", QVStreamWriteUInt16, QVStreamReadUInt16, 0x0102, "01 02"),
        Number<int16_t>("i16 -2", QVStreamWriteInt16, QVStreamReadInt16, -2, "ff fe"),
        Number<uint32_t>("u32", QVStreamWriteUInt32, QVStreamReadUInt32, 0x01020304, "01 02 03 04"),
        Number<int32_t>("i32 -2", QVStreamWriteInt32, QVStreamReadInt32, -2, "ff ff ff fe"),
        Number<int32_t>("i32 min", QVStreamWriteInt32, QVStreamReadInt32, INT32_MIN, "80 00 00 00"),
        Number<uint64_t>("u64", QVStreamWriteUInt64, QVStreamReadUInt64, 0x0102030405060708u,
                         "01 02 03 04 05 06 07 08"),
        Number<int64_t>("i64 1", QVStreamWriteInt64, QVStreamReadInt64, 1,
                        "00 00 00 00 00 00 00 01"),
        Number<int64_t>("i64 -1", QVStreamWriteInt64, QVStreamReadInt64, -1,
                        "ff ff ff ff ff ff ff ff"),
        Number<double>("double 1", QVStreamWriteDouble, QVStreamReadDouble, 1.0,
                       "3f f0 00 00 00 00 00 00"),
        Number<double>("double -0", QVStreamWriteDouble, QVStreamReadDouble, -0.0,
                       "80 00 00 00 00 00 00 00"),
        Number<double>("double -2.5", QVStreamWriteDouble, QVStreamReadDouble, -2.5,
                       "c0 04 00 00 00 00 00 00"),
    };
    for (const NumberCase& c : cases) {
        Owned<QVStreamRef> output;
        ASSERT_TRUE(QVMemoryOutputStreamCreate(output.out()));
        ASSERT_TRUE(c.write(output)) << c.what;
        EXPECT_EQ(Hex(Finish(output)), Hex(c.bytes)) << c.what;

        Owned<QVStreamRef> input(Input(c.bytes));
        EXPECT_TRUE(c.read_matches(input)) << c.what;
        EXPECT_TRUE(IsFinished(input)) << c.what;

        // One byte short: the read fails and consumes nothing.
        std::string short_bytes = c.bytes.substr(0, c.bytes.size() - 1);
        Owned<QVStreamRef> truncated(Input(short_bytes));
        EXPECT_FALSE(c.read_matches(truncated)) << c.what;
        EXPECT_EQ(Tell(truncated), 0u) << c.what;
        EXPECT_FALSE(QVErrorIsPending()) << c.what;

        // Streams without the operation fail without an error.
        EXPECT_FALSE(c.write(input)) << c.what;
        EXPECT_FALSE(c.read_matches(output)) << c.what;
        EXPECT_FALSE(QVErrorIsPending()) << c.what;
    }
}

// ---- Typed values ---------------------------------------------------------------------------

enum Reader { kString, kName, kBoolean, kNumber, kSet, kArray, kValue };

// Lets a table of cases choose the typed read. Each reference type is a pointer, so the casts have
// the typed call write straight into the caller's variable, and a failed read that leaves its
// output alone leaves r_value alone too.
bool ReadWith(Reader reader, QVStreamRef stream, QVValueRef& r_value) {
    switch (reader) {
        case kString:
            return QVStreamReadString(stream, reinterpret_cast<QVStringRef&>(r_value));
        case kName:
            return QVStreamReadName(stream, reinterpret_cast<QVNameRef&>(r_value));
        case kBoolean:
            return QVStreamReadBoolean(stream, reinterpret_cast<QVBooleanRef&>(r_value));
        case kNumber:
            return QVStreamReadNumber(stream, reinterpret_cast<QVNumberRef&>(r_value));
        case kSet:
            return QVStreamReadSet(stream, reinterpret_cast<QVSetRef&>(r_value));
        case kArray:
            return QVStreamReadArray(stream, reinterpret_cast<QVArrayRef&>(r_value));
        case kValue:
            return QVStreamReadValue(stream, r_value);
    }
    // Reached only for a number outside the enumeration. Having no default case in the switch
    // allows compilers to warn when a new reader is not handled.
    return false;
}

// Length comes from strlen, so the text ends at its first zero byte. The caller owns the string,
// as with the other value makers below.
QVValueRef String(const char* native) {
    QVStringRef string = nullptr;
    Made(QVStringCreateWithNativeChars(native, std::strlen(native), string));
    return string;
}

QVValueRef Integer(int32_t value) {
    QVNumberRef number = nullptr;
    Made(QVNumberCreateWithInteger(value, number));
    return number;
}

QVValueRef Real(double value) {
    QVNumberRef number = nullptr;
    Made(QVNumberCreateWithReal(value, number));
    return number;
}

QVValueRef Set(std::vector<uint32_t> indices) {
    QVSetRef set = nullptr;
    Made(QVSetCreateWithIndices(indices.data(), uint32_t(indices.size()), set));
    return set;
}

// Shared constants and names from MadeName are not owned by the test, while the loop wraps each
// expected value in Owned. The extra reference taken here balances that release.
QVValueRef Retained(QVValueRef value) {
    return QVValueRetain(value);
}

struct ValueCase {
    const char* what;
    Reader reader;
    std::string bytes;
    // A function rather than a value, so that each expected value is made when its case runs and
    // is released with it.
    std::function<QVValueRef()> expected;
    bool identical;  // the very record expected, not only an equal one
};

// Strings and names are a four-byte count and then their bytes. A number starts with a kind byte:
// 00 means a 32-bit integer follows, and the other kinds tried, 01 and 07, mean a double. A value
// read with kValue starts with a tag from 00 to 06. Note that a bare boolean uses 01 for true and
// 00 for false, whereas the tags are 01 for true and 02 for false.
TEST_F(StreamTest, TypedValuesReadBackAndTruncationsFailCleanly) {
    const ValueCase cases[] = {
        {"string", kString, Bytes("00 00 00 03 61 62 63"), [] { return String("abc"); }, false},
        {"native text", kString, Bytes("00 00 00 02 80 e9"), [] { return String("\x80\xe9"); },
         false},
        {"empty string", kString, Bytes("00 00 00 00"), [] { return Retained(kQVEmptyString); },
         true},
        {"name", kName, Bytes("00 00 00 03 4b 65 79"), [] { return Retained(MadeName("Key")); },
         true},
        {"false", kBoolean, Bytes("00"), [] { return Retained(kQVFalse); }, true},
        {"true", kBoolean, Bytes("01"), [] { return Retained(kQVTrue); }, true},
        {"true from any byte", kBoolean, Bytes("ff"), [] { return Retained(kQVTrue); }, true},
        {"integer", kNumber, Bytes("00 ff ff ff fb"), [] { return Integer(-5); }, false},
        {"real", kNumber, Bytes("01 40 04 00 00 00 00 00 00"), [] { return Real(2.5); }, false},
        {"real of another kind", kNumber, Bytes("07 3f f0 00 00 00 00 00 00"),
         [] { return Real(1.0); }, false},
        {"set", kSet, Bytes("00 00 00 02 02 00 00 00 01 00 00 00"),
         [] {
             // The count says two limbs follow. They are least significant byte first, unlike the
             // count: 02 00 00 00 is 2, or bit 1, and 01 00 00 00 in the second limb is bit 0, or
             // index 32.
             return Set({1, 32});
         },
         false},
        {"empty set", kSet, Bytes("00 00 00 00"), [] { return Retained(kQVEmptySet); }, true},
        {"empty array", kArray, Bytes("00 00 00 00"), [] { return Retained(kQVEmptyArray); }, true},
        {"null", kValue, Bytes("00"), [] { return Retained(kQVNull); }, true},
        {"tagged true", kValue, Bytes("01"), [] { return Retained(kQVTrue); }, true},
        {"tagged false", kValue, Bytes("02"), [] { return Retained(kQVFalse); }, true},
        {"tagged integer", kValue, Bytes("03 00 00 01 00"), [] { return Integer(256); }, false},
        {"tagged string", kValue, Bytes("04 00 00 00 01 78"), [] { return String("x"); }, false},
        {"tagged name", kValue, Bytes("05 00 00 00 01 78"), [] { return Retained(MadeName("x")); },
         true},
        {"tagged set", kValue, Bytes("06 00 00 00 01 01 00 00 00"), [] { return Set({0}); }, false},
    };
    // Put in the output before each failing read; finding it there afterwards proves that the read
    // did not write.
    Owned<QVValueRef> sentinel(String("untouched"));
    for (const ValueCase& c : cases) {
        Owned<QVStreamRef> input(Input(c.bytes));
        Owned<QVValueRef> got;
        ASSERT_TRUE(ReadWith(c.reader, input, got.out())) << c.what;
        Owned<QVValueRef> expected(c.expected());
        // Comparing type codes as well catches a string returned where a name is due, whatever
        // equality makes of the pair.
        EXPECT_EQ(QVValueGetTypeCode(got), QVValueGetTypeCode(expected)) << c.what;
        EXPECT_TRUE(QVValueIsEqualTo(got, expected)) << c.what;
        if (c.identical) {
            EXPECT_EQ(got.get(), expected.get()) << c.what;
        }
        EXPECT_TRUE(IsFinished(input)) << c.what;

        // Tries each proper prefix, the empty one included. The tagged integer of five bytes, for
        // example, is cut to lengths 0 to 4.
        for (size_t length = 0; length < c.bytes.size(); ++length) {
            std::string prefix = c.bytes.substr(0, length);
            Owned<QVStreamRef> truncated(Input(prefix));
            // A plain pointer with no reference of its own: the read is expected to fail and leave
            // it, so there is nothing to release.
            QVValueRef value = sentinel;
            EXPECT_FALSE(ReadWith(c.reader, truncated, value)) << c.what << " of " << length;
            EXPECT_EQ(value, sentinel.get()) << c.what << " of " << length;
            EXPECT_FALSE(QVErrorIsPending()) << c.what << " of " << length;
        }
    }
}

TEST_F(StreamTest, EmptyStringConsumesOnlyItsCount) {
    std::string bytes = Bytes("00 00 00 00 04");
    Owned<QVStreamRef> input(Input(bytes));
    Owned<QVStringRef> string;
    ASSERT_TRUE(QVStreamReadString(input, string.out()));
    EXPECT_EQ(string.get(), kQVEmptyString);
    // The count takes four bytes and the trailing 04 must be left for the next read.
    EXPECT_EQ(Tell(input), 4u);
}

TEST_F(StreamTest, ArraysKeepKeysCaseSensitiveAndAreImmutable) {
    // An entry count comes first, then for each entry a counted key without a tag and a tagged
    // value. The keys a and A differ only in case and must stay two entries.
    std::string bytes = Bytes(
        "00 00 00 03"
        " 00 00 00 01 61 03 00 00 00 01"     // "a": 1
        " 00 00 00 01 41 04 00 00 00 01 78"  // "A": "x"
        " 00 00 00 02 6e 6e 00");            // "nn": null
    Owned<QVStreamRef> input(Input(bytes));
    Owned<QVArrayRef> array;
    ASSERT_TRUE(QVStreamReadArray(input, array.out()));
    EXPECT_TRUE(IsFinished(input));
    EXPECT_FALSE(QVArrayIsMutable(array));
    EXPECT_EQ(QVArrayGetCount(array), 3u);
    QVValueRef value = nullptr;
    ASSERT_TRUE(QVArrayFetchValue(array, true, MadeName("a"), value));
    EXPECT_EQ(QVNumberFetchAsInteger(static_cast<QVNumberRef>(value)), 1);
    ASSERT_TRUE(QVArrayFetchValue(array, true, MadeName("A"), value));
    EXPECT_EQ(Text(static_cast<QVStringRef>(value)), "x");
    ASSERT_TRUE(QVArrayFetchValue(array, true, MadeName("nn"), value));
    EXPECT_EQ(value, kQVNull);

    // Every truncation, and a bad tag in the last entry, fail and leave nothing behind.
    std::string bad = bytes;
    // The last byte is the tag of the null value. Turning it into an unknown tag makes the read
    // fail after two whole entries and the third key, when a partly filled array has to be given
    // up.
    bad[bad.size() - 1] = 7;
    std::vector<std::string> failing = {bad};
    for (size_t length = 0; length < bytes.size(); ++length)
        failing.push_back(bytes.substr(0, length));
    for (const std::string& text : failing) {
        Owned<QVStreamRef> truncated(Input(text));
        // Serves as the marker here: the output must still be this array after the failure.
        QVArrayRef untouched = kQVEmptyArray;
        EXPECT_FALSE(QVStreamReadArray(truncated, untouched)) << Hex(text);
        EXPECT_EQ(untouched, kQVEmptyArray) << Hex(text);
    }
}

TEST_F(StreamTest, UnknownTagsFail) {
    // The byte after 08 shows that the tag itself is refused, and not merely that the stream has
    // run out.
    for (const char* hex : {"07", "ff", "08 00"}) {
        std::string bytes = Bytes(hex);
        Owned<QVStreamRef> input(Input(bytes));
        QVValueRef value = nullptr;
        EXPECT_FALSE(QVStreamReadValue(input, value)) << hex;
        EXPECT_EQ(value, nullptr) << hex;
        EXPECT_FALSE(QVErrorIsPending()) << hex;
    }
}

// A read-only stream over a block that cannot say how much is left, as a pipe cannot.
struct OpaqueInput {
    const uint8_t* bytes;
    size_t length;
    size_t position;
};

// The bytes belong to the test's string, so there is nothing to free.
bool OpaqueDestroy(QVStreamRef) {
    return true;
}

bool OpaqueRead(QVStreamRef stream, void* buffer, size_t count) {
    auto& input = *static_cast<OpaqueInput*>(QVStreamGetExtraBytesPtr(stream));
    // Subtracting first avoids the overflow that position + count could have for a huge count. The
    // position never passes the length, so the difference cannot wrap. A failed read moves
    // nothing.
    if (input.length - input.position < count) return false;
    std::memcpy(buffer, input.bytes + input.position, count);
    input.position += count;
    return true;
}

// Entries are matched by position. Only destroy and read are given; with the others null the
// library has no way to ask how many bytes are left.
const QVStreamCallbacks kOpaqueCallbacks = {
    OpaqueDestroy, nullptr, nullptr, OpaqueRead, nullptr, nullptr,
    nullptr,       nullptr, nullptr, nullptr,    nullptr,
};

TEST_F(StreamTest, CountsLargerThanTheStreamFailWithoutAllocatingThem) {
    // Four gigabytes claimed, a few bytes there: no block of the claimed size is asked for,
    // so the failure is the stream's and not the allocator's.
    struct Case {
        const char* what;
        Reader reader;
        std::string bytes;
    };
    const Case cases[] = {
        {"string", kString, Bytes("ff ff ff ff 61 62 63")},
        {"set", kSet, Bytes("ff ff ff ff 01 00 00 00")},
        {"array", kArray, Bytes("ff ff ff ff 00 00 00 01 61 00")},
    };
    std::string long_text(200000, 'q');
    for (const Case& c : cases) {
        Owned<QVStreamRef> memory(Input(c.bytes));
        QVValueRef value = nullptr;
        EXPECT_FALSE(ReadWith(c.reader, memory, value)) << c.what;
        // A refused allocation would leave an out-of-memory error pending, so silence here shows
        // that the huge count never reached the allocator.
        EXPECT_FALSE(QVErrorIsPending()) << c.what;

        OpaqueInput state = {reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), 0};
        Owned<QVStreamRef> opaque;
        // The extra bytes belong to the stream and exist only once it is created, so the state is
        // copied in afterwards and before the first read.
        ASSERT_TRUE(QVStreamCreate(&kOpaqueCallbacks, sizeof state, opaque.out()));
        *static_cast<OpaqueInput*>(QVStreamGetExtraBytesPtr(opaque)) = state;
        EXPECT_FALSE(ReadWith(c.reader, opaque, value)) << c.what;
        EXPECT_EQ(value, nullptr) << c.what;
        EXPECT_FALSE(QVErrorIsPending()) << c.what;
    }

    // A long string read in growing pieces arrives whole.
    std::string bytes = Bytes("00 03 0d 40") + long_text;
    OpaqueInput state = {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), 0};
    Owned<QVStreamRef> opaque;
    ASSERT_TRUE(QVStreamCreate(&kOpaqueCallbacks, sizeof state, opaque.out()));
    *static_cast<OpaqueInput*>(QVStreamGetExtraBytesPtr(opaque)) = state;
    Owned<QVStringRef> string;
    ASSERT_TRUE(QVStreamReadString(opaque, string.out()));
    EXPECT_EQ(Text(string), long_text);
}

// ---- Memory streams -------------------------------------------------------------------------

TEST_F(StreamTest, MemoryInputReadsMarksAndSeeks) {
    const std::string bytes = "abc";
    Owned<QVStreamRef> input(Input(bytes));
    char buffer[4] = {'-', '-', '-', '-'};
    size_t available = 0;

    // Three bytes are there and four are asked for. Reads are all or nothing, so the position and
    // the dashes in the buffer stay as they were.
    EXPECT_FALSE(QVStreamRead(input, buffer, 4));
    EXPECT_EQ(Tell(input), 0u);
    EXPECT_EQ(std::string(buffer, 4), "----");
    ASSERT_TRUE(QVStreamRead(input, buffer, 2));
    EXPECT_FALSE(IsFinished(input));
    ASSERT_TRUE(QVStreamRead(input, buffer + 2, 1));
    EXPECT_EQ(std::string(buffer, 3), "abc");
    EXPECT_TRUE(IsFinished(input));
    ASSERT_TRUE(QVStreamGetAvailableForRead(input, available));
    EXPECT_EQ(available, 0u);

    ASSERT_TRUE(QVStreamSeek(input, 1));
    // The mark is set at position 1 with a count larger than the two bytes left, which is
    // accepted. Reset later returns to 1 although the stream has since been read to its end.
    ASSERT_TRUE(QVStreamMark(input, 100));
    ASSERT_TRUE(QVStreamRead(input, buffer, 2));
    EXPECT_EQ(std::string(buffer, 2), "bc");
    ASSERT_TRUE(QVStreamReset(input));
    EXPECT_EQ(Tell(input), 1u);
    ASSERT_TRUE(QVStreamGetAvailableForRead(input, available));
    EXPECT_EQ(available, 2u);

    ASSERT_TRUE(QVStreamSkip(input, 2));
    EXPECT_EQ(Tell(input), 3u);
    // At the end a skip of one byte fails and the position stays at 3.
    EXPECT_FALSE(QVStreamSkip(input, 1));
    EXPECT_EQ(Tell(input), 3u);

    // Past the end nothing is left to read, skip or be finished with.
    ASSERT_TRUE(QVStreamSeek(input, 10));
    EXPECT_EQ(Tell(input), 10u);
    ASSERT_TRUE(QVStreamGetAvailableForRead(input, available));
    EXPECT_EQ(available, 0u);
    EXPECT_FALSE(QVStreamRead(input, buffer, 1));
    EXPECT_FALSE(QVStreamSkip(input, 1));
    EXPECT_TRUE(QVStreamRead(input, buffer, 0));
    EXPECT_TRUE(QVStreamSkip(input, 0));
    EXPECT_TRUE(IsFinished(input));

    // Positions that are negative as signed 64-bit numbers are refused.
    EXPECT_FALSE(QVStreamSeek(input, uint64_t(INT64_MAX) + 1));
    EXPECT_FALSE(QVStreamSeek(input, UINT64_MAX));
    EXPECT_EQ(Tell(input), 10u);
    // The largest position accepted. The read after it checks that the count of bytes left does
    // not wrap round to something large.
    EXPECT_TRUE(QVStreamSeek(input, uint64_t(INT64_MAX)));
    EXPECT_FALSE(QVStreamRead(input, buffer, 1));
    EXPECT_FALSE(QVErrorIsPending());

    size_t writable;
    EXPECT_FALSE(QVStreamGetAvailableForWrite(input, writable));
    EXPECT_FALSE(QVStreamWrite(input, "x", 1));
}

// The bytes left at the position, and none past the end; only a memory input has them.
TEST_F(StreamTest, MemoryInputLendsTheBytesLeft) {
    const std::string bytes = "abc";
    Owned<QVStreamRef> input(Input(bytes));
    struct Case {
        uint64_t position;
        std::string left;
    };
    for (const Case& c : {Case{0, "abc"}, Case{1, "bc"}, Case{3, ""}, Case{10, ""}}) {
        SCOPED_TRACE(c.position);
        ASSERT_TRUE(QVStreamSeek(input, c.position));
        const void* at = nullptr;
        // No case expects 99, so a matching size proves that the call wrote the count, even when
        // it is 0.
        size_t count = 99;
        ASSERT_TRUE(QVStreamGetInPlaceBytes(input, at, count));
        ASSERT_EQ(count, c.left.size());
        EXPECT_EQ(std::string(static_cast<const char*>(at), count), c.left);
        // Lending the bytes does not consume them; the position is where the seek put it.
        EXPECT_EQ(Tell(input), c.position);
    }
    Owned<QVStreamRef> output;
    ASSERT_TRUE(QVMemoryOutputStreamCreate(output.out()));
    const void* at = nullptr;
    size_t count = 0;
    EXPECT_FALSE(QVStreamGetInPlaceBytes(output, at, count));
}

// Capacity grows only when the total exceeds it, and then to (total / 0x10000 + 1) steps of
// 0x10000. A first write of 0x10000 bytes therefore gets 0x20000, while 1 and then 0xFFFF bytes
// exactly fill the first step and need no more. For 70000 bytes the quotient is 1, giving two
// steps or 131072.
TEST_F(StreamTest, MemoryOutputGrowsInSteps) {
    struct Case {
        std::vector<size_t> writes;
        uint64_t capacity;
    };
    const Case cases[] = {
        {{0}, 0},
        {{1}, 0x10000},
        {{0xFFFF}, 0x10000},
        {{0x10000}, 0x20000},
        {{70000}, 131072},
        {{1, 0xFFFF}, 0x10000},
        {{1, 0x10000}, 0x20000},
        {{0x10000, 0x10000}, 0x20000},
        {{0x10000, 0x10000, 1}, 0x30000},
    };
    for (const Case& c : cases) {
        Owned<QVStreamRef> output;
        ASSERT_TRUE(QVMemoryOutputStreamCreate(output.out()));
        std::string expected;
        for (size_t count : c.writes) {
            // The letter depends on the offset, so a piece that was lost or put in the wrong place
            // changes the text. After one byte the next piece is all b, after 0x10000 bytes all q.
            std::string bytes(count, char('a' + expected.size() % 26));
            ASSERT_TRUE(QVStreamWrite(output, bytes.data(), bytes.size()));
            expected += bytes;
        }
        EXPECT_EQ(StateOf(output).length, expected.size());
        EXPECT_EQ(StateOf(output).capacity, c.capacity) << expected.size();
        EXPECT_EQ(Finish(output), expected);
        // Zero length and capacity show that the stream has let go of the buffer, which Finish has
        // already freed.
        EXPECT_EQ(StateOf(output).length, 0u);
        EXPECT_EQ(StateOf(output).capacity, 0u);

        // Empty and writable again.
        EXPECT_EQ(Finish(output), "");
        ASSERT_TRUE(QVStreamWrite(output, "xy", 2));
        EXPECT_EQ(Finish(output), "xy");
    }
}

TEST_F(StreamTest, MemoryOutputOperations) {
    Owned<QVStreamRef> output;
    ASSERT_TRUE(QVMemoryOutputStreamCreate(output.out()));
    size_t count = 0;
    ASSERT_TRUE(QVStreamGetAvailableForWrite(output, count));
    // An output stream that grows on demand reports the greatest count as its room.
    EXPECT_EQ(uint64_t(count), UINT64_MAX);
    EXPECT_FALSE(IsFinished(output));

    // A count that no buffer could hold fails before anything is copied.
    ASSERT_TRUE(QVStreamWrite(output, "abc", 3));
    // With the three bytes already written the total is SIZE_MAX - 7, which rounding up to a
    // growth step would carry past the range of size_t. Only one byte stands behind the pointer,
    // so the failure has to come before the copy.
    EXPECT_FALSE(QVStreamWrite(output, "x", SIZE_MAX - 10));
    // Peeking leaves the error pending, hence the reset that follows.
    EXPECT_EQ(QVValueGetTypeInfo(QVErrorPeek()), kQVOutOfMemoryErrorTypeInfo);
    QVErrorReset();
    EXPECT_EQ(Finish(output), "abc");

    char byte;
    uint64_t position;
    EXPECT_FALSE(QVStreamRead(output, &byte, 1));
    EXPECT_FALSE(QVStreamGetAvailableForRead(output, count));
    EXPECT_FALSE(QVStreamSkip(output, 1));
    EXPECT_FALSE(QVStreamMark(output, 0));
    EXPECT_FALSE(QVStreamReset(output));
    EXPECT_FALSE(QVStreamTell(output, position));
    EXPECT_FALSE(QVStreamSeek(output, 0));
    EXPECT_FALSE(QVErrorIsPending());

    // Only memory output streams can be finished.
    const std::string text = "abc";
    Owned<QVStreamRef> input(Input(text));
    void* bytes = nullptr;
    // An arbitrary start value that must survive the failed call, as the null pointer must.
    size_t length = 7;
    EXPECT_FALSE(QVMemoryOutputStreamFinish(input, bytes, length));
    EXPECT_EQ(bytes, nullptr);
    EXPECT_EQ(length, 7u);

    // Unfinished bytes are freed with the stream (the leak checker sees it).
    ASSERT_TRUE(QVStreamWrite(output, "left behind", 11));
}

// ---- The stream type and client streams -----------------------------------------------------

TEST_F(StreamTest, StreamsAreCustomValuesOfTheStreamType) {
    EXPECT_NE(kQVStreamTypeInfo, nullptr);
    EXPECT_EQ(QVStreamTypeInfo(), kQVStreamTypeInfo);
    ASSERT_TRUE(QVTypeInfoIsNamed(kQVStreamTypeInfo));
    EXPECT_EQ(QVNamedTypeInfoGetName(kQVStreamTypeInfo), MadeName("tessaly.lang.Stream"));
    // The public type is a name bound to a custom type. Streams report the named type, not the
    // bound one, as the checks below show.
    QVTypeInfoRef bound = QVNamedTypeInfoGetBoundTypeInfo(kQVStreamTypeInfo);
    ASSERT_TRUE(QVTypeInfoIsCustom(bound));
    EXPECT_EQ(QVCustomTypeInfoGetBaseTypeInfo(bound), kQVNullTypeInfo);

    const std::string bytes = "abc";
    Owned<QVStreamRef> first(Input(bytes)), second(Input(bytes)), output;
    ASSERT_TRUE(QVMemoryOutputStreamCreate(output.out()));
    EXPECT_EQ(QVValueGetTypeCode(first), kQVValueTypeCodeCustom);
    EXPECT_EQ(QVValueGetTypeInfo(first), kQVStreamTypeInfo);
    EXPECT_EQ(QVValueGetTypeInfo(output), kQVStreamTypeInfo);

    Owned<QVValueRef> copy;
    // Copying a stream only adds a reference to the same object, which raises the count to 2.
    ASSERT_TRUE(QVValueCopy(first, copy.out()));
    EXPECT_EQ(copy.get(), static_cast<QVValueRef>(first.get()));
    EXPECT_EQ(QVValueGetRetainCount(first), 2u);
    EXPECT_TRUE(QVValueIsEqualTo(first, copy));
    // Both streams hold the same bytes, yet they differ: equality goes by identity, and the hash
    // agrees with it by using the address.
    EXPECT_FALSE(QVValueIsEqualTo(first, second));
    EXPECT_FALSE(QVValueIsMutable(first));
    EXPECT_EQ(QVValueHash(first), QVHashPointer(first.get()));
    QVStringRef description = nullptr;
    EXPECT_FALSE(QVValueCopyDescription(first, description));
    EXPECT_EQ(description, nullptr);

    struct Abilities {
        QVStreamRef stream;
        bool readable, writable, markable, seekable;
    };
    for (const Abilities& a : {Abilities{first, true, false, true, true},
                               Abilities{output, false, true, false, false}}) {
        EXPECT_EQ(QVStreamIsReadable(a.stream), a.readable);
        EXPECT_EQ(QVStreamIsWritable(a.stream), a.writable);
        EXPECT_EQ(QVStreamIsMarkable(a.stream), a.markable);
        EXPECT_EQ(QVStreamIsSeekable(a.stream), a.seekable);
    }
}

// A client stream that counts its destruction and moves a position by seeking or skipping.
struct Counter {
    // Points to a counter in the test, because anything kept in the extra bytes is gone once the
    // stream has been destroyed.
    int* destroyed;
    uint64_t position;
    uint64_t skipped;
};

Counter& CounterOf(QVStreamRef stream) {
    return *static_cast<Counter*>(QVStreamGetExtraBytesPtr(stream));
}

bool CounterDestroy(QVStreamRef stream) {
    // Extra bytes start as zero, so a test that does not count destructions can leave this pointer
    // null.
    if (CounterOf(stream).destroyed != nullptr) *CounterOf(stream).destroyed += 1;
    return true;
}

bool CounterTell(QVStreamRef stream, uint64_t& r_position) {
    r_position = CounterOf(stream).position;
    return true;
}

bool CounterSeek(QVStreamRef stream, uint64_t position) {
    CounterOf(stream).position = position;
    return true;
}

bool CounterSkip(QVStreamRef stream, size_t count) {
    // Leaves the position alone on purpose, so that a test can tell a skip from a seek by which of
    // the two fields changed.
    CounterOf(stream).skipped += count;
    return true;
}

// Has tell and seek but no skip. The next table adds a skip to these, and the last one has nothing
// but destroy.
const QVStreamCallbacks kSeekingCallbacks = {
    CounterDestroy, nullptr, nullptr, nullptr,     nullptr,     nullptr,
    nullptr,        nullptr, nullptr, CounterTell, CounterSeek,
};
const QVStreamCallbacks kSkippingCallbacks = {
    CounterDestroy, nullptr, nullptr, nullptr,     nullptr,     nullptr,
    CounterSkip,    nullptr, nullptr, CounterTell, CounterSeek,
};
const QVStreamCallbacks kBareCallbacks = {
    CounterDestroy, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr,        nullptr, nullptr, nullptr, nullptr,
};

TEST_F(StreamTest, ClientStreamsGetZeroedExtraBytesAndTheirOwnDestroy) {
    int destroyed = 0;
    QVStreamRef stream = nullptr;
    // Asks for 40 bytes more than the struct, so the check for zeros covers the whole size
    // requested and not just the fields.
    ASSERT_TRUE(QVStreamCreate(&kSeekingCallbacks, sizeof(Counter) + 40, stream));
    // The stream keeps the pointer it was given, so a callback table must live at least as long as
    // its streams.
    EXPECT_EQ(QVStreamGetCallbacks(stream), &kSeekingCallbacks);
    auto extra = static_cast<const uint8_t*>(QVStreamGetExtraBytesPtr(stream));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(extra) % alignof(uint64_t), 0u);
    EXPECT_EQ(std::vector<uint8_t>(extra, extra + sizeof(Counter) + 40),
              std::vector<uint8_t>(sizeof(Counter) + 40, 0));
    CounterOf(stream).destroyed = &destroyed;

    QVValueRef copy = nullptr;
    ASSERT_TRUE(QVValueCopy(stream, copy));
    // The copy is a second reference to the same stream, so dropping it destroys nothing. The
    // callback runs once, on the last release.
    QVValueRelease(copy);
    EXPECT_EQ(destroyed, 0);
    QVValueRelease(stream);
    EXPECT_EQ(destroyed, 1);

    Owned<QVStreamRef> empty;
    // No extra bytes are needed because the stream is never read and its destroy callback does not
    // touch them. What it can do follows from which callbacks are set.
    ASSERT_TRUE(QVStreamCreate(&kOpaqueCallbacks, 0, empty.out()));
    EXPECT_TRUE(QVStreamIsReadable(empty));
    EXPECT_FALSE(QVStreamIsWritable(empty));
    EXPECT_FALSE(QVStreamIsSeekable(empty));
}

TEST_F(StreamTest, SkipSeeksWhenTheStreamCannotSkip) {
    struct Case {
        const char* what;
        const QVStreamCallbacks* callbacks;
        uint64_t start;
        size_t count;
        bool skips;
        uint64_t position;  // afterwards
        uint64_t skipped;
    };
    // Without a skip the library tells and then seeks: 5 + 3 = 8. A skip of its own takes
    // precedence, leaving the position at 5 and recording 3. In the last case UINT64_MAX - 1 + 2
    // would wrap to 0, so the call must fail before seeking.
    const Case cases[] = {
        {"seek from the told position", &kSeekingCallbacks, 5, 3, true, 8, 0},
        {"its own skip", &kSkippingCallbacks, 5, 3, true, 5, 3},
        {"neither", &kBareCallbacks, 5, 3, false, 5, 0},
        {"a position past 64 bits", &kSeekingCallbacks, UINT64_MAX - 1, 2, false, UINT64_MAX - 1,
         0},
    };
    for (const Case& c : cases) {
        Owned<QVStreamRef> stream;
        ASSERT_TRUE(QVStreamCreate(c.callbacks, sizeof(Counter), stream.out()));
        CounterOf(stream).position = c.start;
        EXPECT_EQ(QVStreamSkip(stream, c.count), c.skips) << c.what;
        EXPECT_EQ(CounterOf(stream).position, c.position) << c.what;
        EXPECT_EQ(CounterOf(stream).skipped, c.skipped) << c.what;
    }
}

}  // namespace
