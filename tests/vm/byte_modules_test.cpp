// The data modules' routines, called by builder code through their foreign handlers: the
// code-unit plan over bytes, byte codes, membership and the ordering of data.
#include "tests/vm/routine_kit.h"
#include "vm/modules/bytes.h"

namespace {

class ByteTables : public RoutineTest {
public:
    void Run(const char* module, const std::vector<QVRoutineCase>& cases) {
        for (const QVRoutineCase& c : cases)
            EXPECT_EQ(CallRoutine(module, c.routine, c.arguments), c.expected) << c.routine;
    }
};

const std::string kOut = "error: chunk index out of range";

TEST_F(ByteTables, ByteChunks) {
    Run("com.tessaly.byte",
        {
            {"QVByteFetchByteOf", {I(0), D("ab")}, kOut},
            {"QVByteFetchByteOf", {I(1), D("")}, kOut},
            {"QVByteFetchByteOf", {I(-1), D("ab")}, "Value=<62>"},
            {"QVByteFetchByteRangeOf", {I(2), I(-1), D("abcd")}, "Value=<62 63 64>"},
            {"QVByteFetchByteRangeOf", {I(2), I(9), D("abcd")}, kOut},
            {"QVByteFetchFirstByteOf", {D("\x01\x02")}, "Value=<01>"},
            {"QVByteFetchLastByteOf", {D("")}, kOut},
            {"QVByteEvalNumberOfBytesIn", {D("abc")}, "Count=3"},
            {"QVByteExecDeleteByteRangeOf", {I(1), I(-1), D("abcd")}, "Target=<>"},
            {"QVByteExecDeleteByteOf", {I(2), D("abc")}, "Target=<61 63>"},
            {"QVByteExecDeleteLastByteOf", {D("abc")}, "Target=<61 62>"},
            {"QVByteStoreByteOf", {D("xyz"), I(2), D("abcd")}, "Target=<61 78 79 7a 63 64>"},
            {"QVByteStoreByteOf", {D("x"), I(5), D("abcd")}, kOut},
            {"QVByteStoreByteRangeOf", {D("x"), I(4), I(2), D("abcd")}, "Target=<61 62 63 78 64>"},
            {"QVByteStoreFirstByteOf", {D(""), D("abc")}, "Target=<62 63>"},
            {"QVDataExecReverseBytesOf", {D("\x01\x02\x03")}, "Target=<03 02 01>"},
            {"QVDataExecReverseBytesOf", {D("")}, "Target=<>"},
        });
}

TEST_F(ByteTables, ByteOffsetsCodesAndContainment) {
    Run("com.tessaly.byte",
        {
            {"QVByteEvalOffsetOfBytes", {B(false), D(""), D("abcb")}, "Offset=0"},
            {"QVByteEvalOffsetOfBytes", {B(false), D("b"), D("abcb")}, "Offset=2"},
            {"QVByteEvalOffsetOfBytes", {B(true), D("b"), D("abcb")}, "Offset=4"},
            {"QVByteEvalOffsetOfBytes", {B(false), D("cb"), D("abcb")}, "Offset=3"},
            {"QVByteEvalOffsetOfBytesAfter", {B(false), D("b"), I(2), D("abcb")}, "Offset=4"},
            {"QVByteEvalOffsetOfBytesAfter", {B(false), D("b"), I(4), D("abcb")}, "Offset=0"},
            {"QVByteEvalOffsetOfBytesAfter", {B(false), D("b"), I(5), D("abcb")}, kOut},
            {"QVByteEvalOffsetOfBytesBefore", {B(false), D("b"), I(4), D("abcb")}, "Offset=2"},
            {"QVByteEvalOffsetOfBytesBefore", {B(false), D("b"), I(0), D("abcb")}, "Offset=4"},
            {"QVByteEvalOffsetOfBytesBefore", {B(true), D("b"), I(4), D("bbcb")}, "Offset=1"},
            {"QVByteEvalOffsetOfBytesBefore", {B(false), D("b"), I(6), D("abcb")}, kOut},
            {"QVByteEvalContainsBytes", {D("abc"), D("bc")}, "Value=true"},
            {"QVByteEvalBeginsWithBytes", {D("abc"), D("b")}, "Value=false"},
            {"QVByteEvalEndsWithBytes", {D("abc"), D("c")}, "Value=true"},
            {"QVByteEvalByteWithCode", {I(255)}, "Value=<ff>"},
            {"QVByteEvalByteWithCode", {I(0)}, "Value=<00>"},
            {"QVByteEvalByteWithCode", {I(256)}, "error: overflow in byte operation"},
            {"QVByteEvalCodeOfByte", {D("")}, "error: not a single byte"},
            {"QVByteEvalCodeOfByte", {D("ab")}, "error: not a single byte"},
            {"QVByteEvalCodeOfByte", {D("\xfe")}, "Count=254"},
        });
}

TEST_F(ByteTables, DataAsWholes) {
    Run("com.tessaly.binary",
        {
            {"QVBinaryExecPutBytesBefore", {D("ab"), Nothing()}, "Target=<61 62>"},
            {"QVBinaryExecPutBytesBefore", {D("ab"), D("c")}, "Target=<61 62 63>"},
            {"QVBinaryExecPutBytesAfter", {D("ab"), D("c")}, "Target=<63 61 62>"},
            {"QVBinaryEvalConcatenateBytes", {D("a"), D("")}, "Result=<61>"},
            {"QVBinaryEvalIsEqualTo", {D("a"), D("a")}, "Value=true"},
            {"QVBinaryEvalIsNotEqualTo", {D("a"), D("A")}, "Value=true"},
            // The common prefix first, then the shorter.
            {"QVBinaryEvalIsLessThan", {D("\x01"), D(std::string("\x01\x00", 2))}, "Value=true"},
            {"QVBinaryEvalIsGreaterThan", {D("\x02"), D("\x01\xff")}, "Value=true"},
            {"QVBinaryEvalIsLessThan", {D("\x80"), D("\x7f")}, "Value=false"},
            {"QVDataEvalEmpty", {}, "Value=<>"},
        });
}

using ByteRoutineTest = RoutineTest;

QVDataRef Bytes(const std::string& bytes) {
    QVDataRef data = nullptr;
    if (!QVDataCreateWithBytes(bytes.data(), uint32_t(bytes.size()), data)) return nullptr;
    return data;
}

TEST_F(ByteRoutineTest, MembershipNeedsOneByteAndMayBeNegated) {
    QVDataRef target = Bytes("abc");
    QVDataRef b = Bytes("b"), z = Bytes("z"), two = Bytes("bc");
    bool among = false;
    QVByteEvalIsAmongTheBytesOf(b, target, false, &among);
    EXPECT_TRUE(among);
    QVByteEvalIsAmongTheBytesOf(z, target, true, &among);
    EXPECT_TRUE(among);
    QVByteEvalIsAmongTheBytesOf(b, target, true, &among);
    EXPECT_FALSE(among);
    among = true;
    QVByteEvalIsAmongTheBytesOf(two, target, false, &among);
    EXPECT_TRUE(among);
    EXPECT_EQ(PendingMessage(), "needle must be a single byte");
    for (QVDataRef d : {target, b, z, two})
        QVValueRelease(d);
}

// The common search's range is in bytes and its answer a position in the whole data.
TEST_F(ByteRoutineTest, TheCommonSearchAnswersWholeDataPositions) {
    QVDataRef target = Bytes("abab");
    QVDataRef needle = Bytes("ab");
    uint32_t offset = 99;
    QVByteEvalOffsetOfBytesInRange(needle, target, false, QVRange{1, 3}, &offset);
    EXPECT_EQ(offset, 3u);
    QVByteEvalOffsetOfBytesInRange(needle, target, true, QVRange{0, 3}, &offset);
    EXPECT_EQ(offset, 1u);
    QVValueRelease(target);
    QVValueRelease(needle);
}

TEST_F(ByteRoutineTest, RepeatForEachWalksBytes) {
    QVDataRef data = Bytes("xyz");
    void* iterator = nullptr;
    QVDataRef iterand = nullptr;
    std::string walked;
    while (QVByteRepeatForEachByte(&iterator, &iterand, data)) {
        walked += char(QVDataGetByteAtIndex(iterand, 0));
        QVValueRelease(iterand);
        iterand = nullptr;
    }
    EXPECT_EQ(walked, "xyz");
    EXPECT_EQ(reinterpret_cast<uintptr_t>(iterator), 3u);
    iterator = nullptr;
    EXPECT_FALSE(QVByteRepeatForEachByte(&iterator, &iterand, kQVEmptyData));
    QVValueRelease(data);
}

TEST_F(ByteRoutineTest, RandomBytesHaveTheirCount) {
    for (uint32_t count : {0u, 1u, 64u}) {
        QVDataRef data = nullptr;
        QVDataExecRandomBytes(count, &data);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(QVDataGetLength(data), count);
        QVValueRelease(data);
    }
}

}  // namespace
