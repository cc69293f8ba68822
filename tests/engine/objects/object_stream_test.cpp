#include "engine/objects/object_stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "engine/objects/globals.h"
#include "foundation/auto_ref.h"
#include "tests/engine/objects/object_fixture.h"
#include "tests/engine/objects/stream_vectors.h"

namespace {

using ObjectStreamTest = ObjectModelTest;

QVAutoStringRef Utf8(const char* text) {
    QVAutoStringRef string;
    EXPECT_TRUE(QVStringCreateWithBytes(text, std::strlen(text), kQVStringEncodingUTF8, false,
                                        string.Out()));
    return string;
}

// What a writer put into a memory handle once flushed for the last time.
template <typename F>
std::string Section(F write) {
    MemoryWriter out;
    QVObjectOutputStream stream(out.Get());
    EXPECT_EQ(write(stream), kQVIOStatusOk);
    EXPECT_EQ(stream.Flush(true), kQVIOStatusOk);
    return out.Bytes();
}

TEST_F(ObjectStreamTest, TagWordsTakeTheShortFormWhileTheyCan) {
    struct Case {
        uint32_t kind, length, header;
    } cases[] = {
        {7, 16, 4},         {300, 16, 8}, {1, 0x800000, 8},
        {255, 0x7FFFFF, 4}, {256, 0, 8},  {0x123456, 0x7FFFFFFF, 8},
    };
    for (const Case& c : cases) {
        std::string name = "tag-" + std::to_string(c.kind) + "-" + std::to_string(c.length);
        std::string bytes =
            Section([&](QVObjectOutputStream& s) { return s.WriteTag(c.kind, c.length); });
        EXPECT_EQ(Hex(bytes), Hex(Vector(name))) << name;
        EXPECT_EQ(QVObjectStreamMeasureTag(c.kind, c.length), c.header);
        MemoryReader in(bytes);
        QVObjectInputStream stream(in.Get(), uint32_t(bytes.size()), true);
        uint32_t kind, length, header;
        ASSERT_EQ(stream.ReadTag(kind, length, header), kQVIOStatusOk) << name;
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(length, c.length);
        EXPECT_EQ(header, c.header);
    }
}

TEST_F(ObjectStreamTest, NumbersAndStringsAreBigEndian) {
    QVAutoStringRef cafe = Utf8("caf\xC3\xA9");
    struct Case {
        const char* vector;
        std::function<QVIOStatus(QVObjectOutputStream&)> write;
    } cases[] = {
        {"stream-float64-1", [](QVObjectOutputStream& s) { return s.WriteFloat64(1.0); }},
        {"stream-float32-1.5", [](QVObjectOutputStream& s) { return s.WriteFloat32(1.5f); }},
        {"stream-string-native-empty",
         [](QVObjectOutputStream& s) { return s.WriteString(kQVEmptyString, false); }},
        {"stream-string-unicode-empty",
         [](QVObjectOutputStream& s) { return s.WriteString(nullptr, true); }},
        {"stream-string-unicode-cafe",
         [&](QVObjectOutputStream& s) { return s.WriteString(cafe, true); }},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Hex(Section(c.write)), Hex(Vector(c.vector))) << c.vector;
    QVAutoStringRef abc = Utf8("abc");
    EXPECT_EQ(QVObjectOutputStream::MeasureString(abc, false), 4u);
    EXPECT_EQ(QVObjectOutputStream::MeasureString(abc, true), 7u);
    EXPECT_EQ(QVObjectOutputStream::MeasureString(cafe, true), 9u);

    std::string bytes = Section([&](QVObjectOutputStream& s) {
        QVIOStatus status = s.WriteUInt8(0xFE);
        if (status == kQVIOStatusOk) status = s.WriteUInt16(0xFFFD);
        if (status == kQVIOStatusOk) status = s.WriteUInt32(0xFFFFFFFC);
        if (status == kQVIOStatusOk) status = s.WriteUInt64(0x0102030405060708);
        if (status == kQVIOStatusOk) status = s.WriteColor({1, 2, 3});
        if (status == kQVIOStatusOk) status = s.WriteFloat64(-2.5);
        if (status == kQVIOStatusOk) status = s.WriteString(cafe, false);
        if (status == kQVIOStatusOk) status = s.WriteName(QVNAME("Abc"), true);
        return status;
    });
    MemoryReader in(bytes);
    QVObjectInputStream stream(in.Get(), uint32_t(bytes.size()), true);
    int8_t a;
    int16_t b;
    int32_t c;
    uint64_t d;
    QVColor color;
    double real;
    QVAutoStringRef text;
    QVAutoNameRef name;
    EXPECT_EQ(stream.ReadInt8(a), kQVIOStatusOk);
    EXPECT_EQ(stream.ReadInt16(b), kQVIOStatusOk);
    EXPECT_EQ(stream.ReadInt32(c), kQVIOStatusOk);
    EXPECT_EQ(stream.ReadUInt64(d), kQVIOStatusOk);
    EXPECT_EQ(stream.ReadColor(color), kQVIOStatusOk);
    EXPECT_EQ(stream.ReadFloat64(real), kQVIOStatusOk);
    EXPECT_EQ(stream.ReadString(text.Out(), false), kQVIOStatusOk);
    EXPECT_EQ(stream.ReadName(name.Out(), true), kQVIOStatusOk);
    EXPECT_EQ(a, -2);
    EXPECT_EQ(b, -3);
    EXPECT_EQ(c, -4);
    EXPECT_EQ(d, 0x0102030405060708u);
    EXPECT_EQ(color.green, 2);
    EXPECT_EQ(real, -2.5);
    EXPECT_TRUE(QVStringIsEqualTo(text, cafe, kQVStringCompareExact));
    EXPECT_EQ(Text(QVNameGetString(name)), "Abc");
    uint8_t more;
    EXPECT_EQ(stream.ReadUInt8(more), kQVIOStatusEndOfStream);
}

TEST_F(ObjectStreamTest, ReadsStopAtTheSectionEnd) {
    // A section of 6 bytes followed by the next object's.
    MemoryReader in(
        std::string("\x00\x00\x00\x04"
                    "ab"
                    "NEXT",
                    10));
    {
        QVObjectInputStream stream(in.Get(), 6, true);
        uint32_t kind, length, header;
        ASSERT_EQ(stream.ReadTag(kind, length, header), kQVIOStatusOk);
        stream.Mark();
        char bytes[4];
        // The record claims 4 bytes; only 2 are in the section.
        EXPECT_EQ(stream.ReadBytes(bytes, 4), kQVIOStatusEndOfStream);
        EXPECT_EQ(stream.SkipRemaining(), kQVIOStatusOk);
    }
    EXPECT_EQ(QVIOTell(in.Get()), 6u);

    // A record of 4 bytes read for 6 cannot be skipped to its end.
    MemoryReader again(
        std::string("\x00\x00\x04\x01"
                    "abcdefgh",
                    12));
    QVObjectInputStream stream(again.Get(), 12, true);
    uint32_t kind, length, header;
    ASSERT_EQ(stream.ReadTag(kind, length, header), kQVIOStatusOk);
    stream.Mark();
    EXPECT_EQ(stream.ReadBytes(nullptr, 6), kQVIOStatusOk);
    EXPECT_EQ(stream.SkipToRecordEnd(length), kQVIOStatusError);

    // A Unicode count beyond the section fails before anything is sized from it.
    MemoryReader huge(
        std::string("\x7F\xFF\xFF\xFF"
                    "abc",
                    7));
    QVObjectInputStream strings(huge.Get(), 7, true);
    QVAutoStringRef text;
    EXPECT_EQ(strings.ReadString(text.Out(), true), kQVIOStatusError);
}

TEST_F(ObjectStreamTest, NativeStringsCrossTheBufferBoundary) {
    std::string bytes(kQVObjectStreamBufferSize - 3, 'x');
    bytes += "hello world";
    bytes += '\0';
    bytes += "tail";
    bytes += '\0';
    MemoryReader in(bytes);
    QVObjectInputStream stream(in.Get(), uint32_t(bytes.size()), true);
    stream.Mark();
    ASSERT_EQ(stream.ReadBytes(nullptr, kQVObjectStreamBufferSize - 3), kQVIOStatusOk);
    QVAutoStringRef text, tail;
    ASSERT_EQ(stream.ReadString(text.Out(), false), kQVIOStatusOk);
    EXPECT_EQ(Text(text), "hello world");
    // The mark moved with the bytes kept across the refill.
    EXPECT_EQ(stream.SkipToRecordEnd(uint32_t(kQVObjectStreamBufferSize - 3 + 12)), kQVIOStatusOk);
    ASSERT_EQ(stream.ReadString(tail.Out(), false), kQVIOStatusOk);
    EXPECT_EQ(Text(tail), "tail");
    // A section that ends before the zero byte.
    MemoryReader cut(std::string("abc", 3));
    QVObjectInputStream short_stream(cut.Get(), 3, true);
    EXPECT_EQ(short_stream.ReadString(text.Out(), false), kQVIOStatusEndOfStream);
}

TEST_F(ObjectStreamTest, OnlyTheFinalFlushWritesTheTail) {
    std::string big(kQVObjectStreamBufferSize + 100, 'q');
    MemoryWriter out;
    {
        QVObjectOutputStream stream(out.Get());
        ASSERT_EQ(stream.WriteBytes(big.data(), uint32_t(big.size())), kQVIOStatusOk);
        // A full buffer went out; the rest waits for the final flush, which is forgotten.
    }
    EXPECT_EQ(out.Bytes().size(), size_t(kQVObjectStreamBufferSize));
    MemoryWriter whole;
    QVObjectOutputStream stream(whole.Get());
    ASSERT_EQ(stream.WriteBytes(big.data(), uint32_t(big.size())), kQVIOStatusOk);
    ASSERT_EQ(stream.Flush(true), kQVIOStatusOk);
    EXPECT_EQ(whole.Bytes(), big);
    // A handle that takes no writes fails the flush.
    MemoryReader read_only("x");
    QVObjectOutputStream failing(read_only.Get());
    ASSERT_EQ(failing.WriteUInt8(1), kQVIOStatusOk);
    EXPECT_EQ(failing.Flush(true), kQVIOStatusError);
}

TEST_F(ObjectStreamTest, LegacyStringsComeFromTheMacSetWhenAsked) {
    std::string bytes("\x8E!\0", 3);
    for (bool translate : {false, true}) {
        MemoryReader in(bytes);
        QVObjectInputStream stream(in.Get(), 3, true);
        QVAutoStringRef text;
        ASSERT_EQ(stream.ReadLegacyString(text.Out(), translate), kQVIOStatusOk);
        EXPECT_EQ(uint32_t(QVStringGetCharAtIndex(text, 0)), translate ? 0xE9u : 0x17Du);
    }
}

}  // namespace
