// The sorting engine: lists of values against Python's sorted and `LC_ALL=C sort -s` (the
// tables of scripts/gen_text_reference.py), keyed items, container text and the dateTime key.
#include "engine/exec/sort.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/script/chunk.h"
#include "foundation/auto_ref.h"
#include "tests/engine/exec/zone_scope.h"
#include "tests/engine/script/exec_fixture.h"

namespace {

std::string Bytes(const std::string& hex) {
    std::string bytes;
    if (hex == "-") return bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

std::vector<std::string> Split(const std::string& list) {
    std::vector<std::string> items;
    std::istringstream in(list);
    for (std::string item; std::getline(in, item, ',');)
        items.push_back(Bytes(item));
    return items;
}

class SortTest : public ExecTest {
protected:
    static QVStringRef Utf8(const std::string& bytes) {
        QVStringRef text = nullptr;
        EXPECT_TRUE(QVStringCreateWithBytes(bytes.data(), bytes.size(), kQVStringEncodingUTF8,
                                            false, text));
        return text;
    }
    static std::string Utf8Of(QVValueRef value) {
        QVAutoDataRef data;
        EXPECT_TRUE(QVStringEncode(static_cast<QVStringRef>(value), kQVStringEncodingUTF8, false,
                                   data.Out()));
        return std::string(reinterpret_cast<const char*>(QVDataGetBytePtr(data)),
                           QVDataGetLength(data));
    }
    std::vector<std::string> Sort(const std::vector<std::string>& texts, uint32_t direction,
                                  uint32_t type) {
        std::vector<QVAutoStringRef> values;
        std::vector<QVValueRef> refs;
        for (const std::string& text : texts) {
            values.emplace_back(Utf8(text));
            refs.push_back(values.back().Get());
        }
        std::vector<QVValueRef> sorted(refs.size());
        EXPECT_TRUE(QVSortValues(*context, direction, type, refs.data(), uint32_t(refs.size()),
                                 nullptr, sorted.data()));
        std::vector<std::string> result;
        for (QVValueRef value : sorted) {
            result.push_back(Utf8Of(value));
            QVValueRelease(value);
        }
        return result;
    }
    std::string SortText(const std::string& text, uint32_t kind, uint32_t direction,
                         uint32_t type) {
        QVAutoStringRef source(Utf8(text)), sorted;
        if (!QVSortText(*context, source, kind, direction, type, nullptr, sorted.Out()))
            return "failed";
        return Utf8Of(sorted);
    }
};

TEST_F(SortTest, ListsAsPythonAndTheCSort) {
    std::ifstream file(std::string(ZQ_TEST_DATA_DIR) + "/text/sort.txt");
    ASSERT_TRUE(file.good());
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string kind, direction, values, expected;
        fields >> kind >> direction >> values >> expected;
        uint32_t type = kind == "numeric"  ? kQVSortTypeNumeric
                        : kind == "binary" ? kQVSortTypeBinary
                                           : kQVSortTypeText;
        uint32_t order = direction == "descending" ? kQVSortDescending : kQVSortAscending;
        EXPECT_EQ(Sort(Split(values), order, type), Split(expected)) << kind << " " << direction;
    }
}

TEST_F(SortTest, NumericKeysOfTextsWithNumbersInThem) {
    // Leading white space is passed over and the run of digits, signs and points taken.
    EXPECT_EQ(Sort({"10", "9", "x", "", " 7 apples", "3rd"}, kQVSortAscending, kQVSortTypeNumeric),
              (std::vector<std::string>{"x", "", "3rd", " 7 apples", "9", "10"}));
}

// Accents come second to letters, and caselessly Eve and eve are equal, so they keep their order.
TEST_F(SortTest, InternationalByTheCollator) {
    EXPECT_EQ(Sort({"zebra", "\xC3\xA9t\xC3\xA9", "Eve", "apple", "eve"}, kQVSortAscending,
                   kQVSortTypeInternational),
              (std::vector<std::string>{"apple", "\xC3\xA9t\xC3\xA9", "Eve", "eve", "zebra"}));
}

TEST_F(SortTest, ContainerTextByLinesAndItems) {
    EXPECT_EQ(SortText("c\nb\na\n", kQVChunkKindLine, kQVSortAscending, kQVSortTypeText),
              "a\nb\nc\n");
    EXPECT_EQ(SortText("c,b,,a", kQVChunkKindItem, kQVSortDescending, kQVSortTypeText), "c,b,a,");
    EXPECT_EQ(SortText("b,a,", kQVChunkKindItem, kQVSortAscending, kQVSortTypeText), ",a,b");
    EXPECT_EQ(SortText("", kQVChunkKindLine, kQVSortAscending, kQVSortTypeText), "");
    QVAutoStringRef empty(QVValueRetain(kQVEmptyString));
    context->SetItemDelimiter(empty);
    EXPECT_EQ(SortText("b,a", kQVChunkKindItem, kQVSortAscending, kQVSortTypeText), "failed");
}

TEST_F(SortTest, KeyedItemsStableInBothDirections) {
    int items[5];
    const char* keys[] = {"b", "A", "a", "c", "B"};
    QVSortKeyedItem entries[5];
    uint32_t count = 0;
    for (int i = 0; i < 5; ++i) {
        QVAutoStringRef key(Utf8(keys[i]));
        ASSERT_TRUE(
            QVSortAddItemKey(*context, entries, count, kQVSortTypeText, key, nullptr, &items[i]));
    }
    ASSERT_TRUE(QVSortKeyedItems(*context, entries, count, kQVSortDescending, kQVSortTypeText,
                                 kQVStringCompareCaseless));
    const int expected[] = {3, 0, 4, 1, 2};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(entries[i].item, &items[expected[i]]) << i;
        QVValueRelease(entries[i].key);
    }
}

// Keys are recognised dates in seconds: forms mix, texts that are no date come first in their
// order, and equal instants keep theirs.
TEST_F(SortTest, DateTimeKeysOrderByInstant) {
    std::vector<std::string> texts = {"3/2/2000",
                                      "not a date",
                                      "Wed, 1 Mar 2000 12:00:00 +0000",
                                      "2000,3,1,0,0,0,1",
                                      "",
                                      "March 1, 2000",
                                      "951868800",
                                      "2/29/2000 23:59"};
    std::vector<std::string> ascending = {"not a date",
                                          "",
                                          "2/29/2000 23:59",
                                          "2000,3,1,0,0,0,1",
                                          "March 1, 2000",
                                          "951868800",
                                          "Wed, 1 Mar 2000 12:00:00 +0000",
                                          "3/2/2000"};
    ZoneScope zone("UTC0");
    EXPECT_EQ(Sort(texts, kQVSortAscending, kQVSortTypeDateTime), ascending);
    std::vector<std::string> descending = {"3/2/2000",         "Wed, 1 Mar 2000 12:00:00 +0000",
                                           "2000,3,1,0,0,0,1", "March 1, 2000",
                                           "951868800",        "2/29/2000 23:59",
                                           "not a date",       ""};
    EXPECT_EQ(Sort(texts, kQVSortDescending, kQVSortTypeDateTime), descending);
}

}  // namespace
